#include "Runtime/Camera/RenderLoops/ForwardShadowMaps.h"

#include <algorithm>

#include "Runtime/Camera/CameraStackFormats.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ShadowCasterCullJobs.h"
#include "Runtime/Camera/ShadowMaps/ShadowMapJobSteps.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderKeywords.h"

ShadowMapSettings ReadShadowMapSettings()
{
    ShadowMapSettings settings;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr)
    {
        settings.shadows = level->shadows;
        settings.shadowResolution = level->shadowResolution;
        settings.shadowProjection =
            level->shadowProjection == 1 ? ShadowProjection::kStableFit : ShadowProjection::kCloseFit;
        settings.shadowCascades = level->shadowCascades;
        settings.shadowDistance = quality->GetCurrentShadowDistance();
        settings.shadowNearPlaneOffset = level->shadowNearPlaneOffset;
        settings.shadowCascade2Split = level->shadowCascade2Split;
        settings.shadowCascade4Split = level->shadowCascade4Split;
    }
    const TierGraphicsSettings& tier = GetCurrentTierGraphicsSettings();
    settings.useCascadedShadowMaps = tier.useCascadedShadowMaps;
    settings.prefer32BitShadowMaps = tier.prefer32BitShadowMaps;
    return settings;
}

bool RenderForwardShadowMap(const ForwardShadowMapSource& source, ForwardShadowedLight& record)
{
    const CulledLight* light = record.light;
    if (light == nullptr || light->lightData == nullptr || source.cameraContext == nullptr)
        return false;
    SharedLightData& data = *light->lightData;
    if (data.m_Shadows.m_Type == 0 || light->shadowIndex < 0 ||
        size_t(light->shadowIndex) >= source.cullRecordCount || source.cullRecords == nullptr)
        return false;
    LightCasterCullRecord* cull = &source.cullRecords[light->shadowIndex];

    ShadowMapLightInput input;
    input.light = &data;
    input.cullRecord = cull;
    input.casterBounds = &cull->casterBounds;
    input.casterScene = source.casterScene;
    for (int eye = 0; eye < 2; ++eye)
    {
        input.screenExtent[eye][0] = light->screenRects[eye].width;
        input.screenExtent[eye][1] = light->screenRects[eye].height;
    }
    const JobFunc job = source.shadowMapJob != nullptr ? source.shadowMapJob : &ShadowMapJobEntry;
    ShadowMapJobHeader* header =
        PrepareShadowMap(*source.cameraContext, input, source.settings, source.caps, job);
    if (header == nullptr)
        return false;

    // The casters draw with the global keywords; the light's command buffers run against the global
    // keywords and properties.
    ShaderPassContext passContext;
    passContext.keywords = GetGlobalShaderKeywords();
    CommandBufferPassContext bufferContext;
    bufferContext.keywords = &GetGlobalShaderKeywords();
    bufferContext.properties = &GetGlobalShaderProperties();
    ShadowMapLightEvents events;
    events.events = &data.m_CommandBuffers;
    events.passContext = &bufferContext;
    RenderTexture* map = RenderShadowMap(*header, passContext, 0, source.settings, source.caps, events);
    if (map == nullptr)
    {
        header->Release();
        return false;
    }

    record.hasMap = true;
    record.shadowMap = map;
    record.mapTexture = map->GetTextureID();
    record.mapDimension = header->m_IsCube ? kTexDimCube : kTexDim2D;
    std::copy(std::begin(header->m_WorldToShadow), std::end(header->m_WorldToShadow),
              std::begin(record.worldToShadow));
    std::copy(std::begin(header->m_SplitDistances), std::end(header->m_SplitDistances),
              std::begin(record.splitDistances));
    std::copy(std::begin(header->m_SplitSpheres), std::end(header->m_SplitSpheres),
              std::begin(record.splitSpheres));
    record.cascadeCount = header->m_CascadeCount;
    record.shadowType = header->m_LightShadowType;
    Vector4f fadeCenter;
    float fadeDistance = 0.0f;
    float fadeRadius = 0.0f;
    GetShadowFadeParams(*source.cameraContext, fadeCenter, fadeDistance, fadeRadius);
    record.lightShadowData =
        ComputeLightShadowData(source.cameraFar, data.m_Shadows.m_Strength, fadeDistance, fadeRadius);
    record.job = header;
    record.ownsMap = true;
    return true;
}
