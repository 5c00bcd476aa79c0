/*
 * Produces the shadow map a forward loop's shadowed light is drawn with, and the settings such
 * maps are made from. RenderForwardShadowMap prepares a job header for the light, renders its
 * casters into a map, and copies what receivers need into the ShadowedLightEntry. For a
 * directional light with cascaded maps enabled and a screen-space camera given,
 * ResolveScreenSpaceShadows then turns the map into a mask and points the record at it. Ownership
 * travels in the record: on success it holds the header reference and whichever of map and mask
 * must go back to the pool, and on failure it is left as it came in.
 */
#include "Runtime/Camera/RenderLoops/ForwardShadowMaps.h"

#include <algorithm>

#include "Runtime/Camera/CameraStackFormats.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ShadowCasterCullJobs.h"
#include "Runtime/Camera/ShadowMaps/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowMaps/ShadowMapJobSteps.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderKeywords.h"

// Without a current quality level the struct's own defaults stay in place, but the two tier values
// are read in either case.
ShadowMapSettings ReadShadowMapSettings()
{
    ShadowMapSettings settings;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr)
    {
        settings.shadows = level->shadows;
        settings.shadowResolution = level->shadowResolution;
        // Only the value 1 selects the stable fit; 0 and every other number fall to the close fit.
        settings.shadowProjection =
            level->shadowProjection == 1 ? ShadowProjection::kStableFit : ShadowProjection::kCloseFit;
        settings.shadowCascades = level->shadowCascades;
        // Unlike its neighbours, the distance is asked of the quality settings object, not read
        // from the level.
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

namespace
{
// The mask of a directional record's map: the receiver values the mask shader reads go on the device
// (cascade matrices, splits, shadow data, the map's soft-filter taps), then the mask is drawn. The
// record then reads the mask. False: no mask; the map is back in the pool (also in stereo, where the
// mask pass leaves it to the caller).
bool ResolveScreenSpaceShadows(const ForwardShadowMapSource& source, ShadowedLightEntry& record)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // These values must be set before the mask is drawn, because its shader reads them. The
    // offsets need the map's size, which the record still holds here; further down the same two
    // fields take the mask's size.
    builtins.matrices[size_t(kShadowMatrixWorldToShadow0)] = record.worldToShadow[0];
    builtins.vectors[size_t(kShadowVectorLightShadowData)] = record.lightShadowData;
    SetShadowOffsets(builtins, record.mapWidth, record.mapHeight);
    GlobalShaderPassState passContext;
    passContext.keywords = GetGlobalShaderKeywords();
    SetCascadeReceiverParams(device, record.worldToShadow, record.cascadeCount, record.splitDistances,
                             record.splitSpheres, passContext);
    CommandBufferPassContext bufferContext;
    bufferContext.keywords = &GetGlobalShaderKeywords();
    bufferContext.properties = &GetGlobalShaderProperties();
    ScreenSpaceShadowInput input;
    input.passContext = &passContext;
    input.events.events = &record.light->lightData->m_CommandBuffers;
    input.events.passContext = &bufferContext;
    input.settings = source.settings;
    input.caps = source.caps;
    input.renderTargetFlags = kScreenSpaceShadowsForwardTargetFlags;
    input.packedDepth = record.packedDepth;
    const ScreenSpaceShadowCamera& camera = *source.screenSpaceCamera;
    RenderTexture* mask = RenderScreenSpaceShadows(camera, record.shadowType,
                                                   source.settings.shadowProjection, record.shadowMap, input);
    if (mask == nullptr)
    {
        // In stereo the mask pass leaves the map to the caller.
        if (camera.stereo)
            if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
                pool->ReleaseTemporary(record.shadowMap);
        // Clearing the pointer and the ownership flag keeps the loop's later release from
        // returning the map a second time.
        record.shadowMap = nullptr;
        record.ownsMap = false;
        return false;
    }
    // Outside stereo the map went back to the pool; in stereo the record keeps it beside the mask.
    if (!camera.stereo)
    {
        record.shadowMap = nullptr;
        record.ownsMap = false;
    }
    record.screenSpace = true;
    record.screenSpaceMask = mask;
    record.ownsMask = true;
    // From here on the map fields describe the mask. With a 2048x2048 map and a 1920x1080 mask,
    // receivers get 1920 and 1080 as the size their shadow offsets follow.
    record.mapTexture = mask->GetTextureID();
    record.mapDimension = kTexDim2D;
    record.mapWidth = mask->GetDataWidth();
    record.mapHeight = mask->GetDataHeight();
    return true;
}
} // namespace

// True means the record is filled in and now owns its resources; false means the light draws
// without shadows and the record is unchanged. Each failure after the header exists has to release
// it here, since no record will.
bool RenderForwardShadowMap(const ForwardShadowMapSource& source, ShadowedLightEntry& record)
{
    const CulledLight* light = record.light;
    if (light == nullptr || light->lightData == nullptr || source.cameraContext == nullptr)
        return false;
    SharedLightData& data = *light->lightData;
    // The light's shadow index selects its cull record, so it must lie in 0 to cullRecordCount -
    // 1: with 3 records, index 2 passes while 3 and -1 are refused.
    if (data.m_Shadows.m_Type == 0 || light->shadowIndex < 0 ||
        size_t(light->shadowIndex) >= source.cullRecordCount || source.cullRecords == nullptr)
        return false;
    LightCasterCullRecord* cull = &source.cullRecords[light->shadowIndex];
    // Kept because the mask step can fail after the record has been filled in.
    const ShadowedLightEntry original = record;

    ShadowMapLightInput input;
    input.light = &data;
    input.cullRecord = cull;
    input.casterBounds = &cull->casterBounds;
    input.casterScene = source.casterScene;
    // One screen extent per eye, taken from the light's culled screen rectangles.
    for (int eye = 0; eye < 2; ++eye)
    {
        input.screenExtent[eye][0] = light->screenRects[eye].width;
        input.screenExtent[eye][1] = light->screenRects[eye].height;
    }
    // A source may bring its own job function; null selects the standard entry.
    const JobFunc job = source.shadowMapJob != nullptr ? source.shadowMapJob : &ShadowMapJobEntry;
    ShadowMapJobHeader* header =
        PrepareShadowMap(*source.cameraContext, input, source.settings, source.caps, job);
    if (header == nullptr)
        return false;

    // The casters draw with the global keywords; the light's command buffers run against the global
    // keywords and properties.
    GlobalShaderPassState passContext;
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
    record.packedDepth = ShadowMapHasPackedDepth(*header);
    record.mapWidth = header->m_Width;
    record.mapHeight = header->m_Height;
    // Whole header arrays are copied, so the record's arrays must be at least as long: four
    // matrices, five split distances, four spheres.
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
    // The record takes over the header reference and the map. Both are set before the mask step,
    // which clears ownsMap when the map has already gone back to the pool and leaves it set when
    // stereo keeps the map beside the mask.
    record.job = header;
    record.ownsMap = true;
    // The order of the tests matters: the mask is attempted only when the first three hold, so a
    // point light, or a directional one without a screen-space camera, skips it and returns true
    // with its plain map.
    if (source.settings.useCascadedShadowMaps && source.screenSpaceCamera != nullptr &&
        LightType(light->type) == LightType::kDirectional && !ResolveScreenSpaceShadows(source, record))
    {
        header->Release();
        // The mask step has already dealt with the map, so only the header is released. Restoring
        // the copy also removes the job pointer, which would otherwise be released again after
        // drawing, and sets hasMap back.
        record = original;
        return false;
    }
    return true;
}
