#include "Runtime/Camera/Component/CameraDeferredHost.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraStackFormats.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/Component/SkyboxRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowMaps/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSubMeshDraw.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
constexpr const char* kCombineDepthNormalsShaderName = "Hidden/Internal-CombineDepthNormals";
constexpr const char* kGBufferTextureName = "Deferred GBuffer";
constexpr const char* kDeferredDepthName = "Deferred Depth";
constexpr const char* kDepthNormalsName = "Camera DepthNormals";
constexpr int kLightPass = 0;
constexpr int kFinalPass = 1;
// The vertex channels of the immediate quads: position and texture coordinate 0.
constexpr uint32_t kQuadChannels = (1u << 0) | (1u << 4);
// The light volumes' screen quad is drawn just beyond the near plane.
constexpr float kQuadNearFactor = 1.001f;

// Process-wide: filled on first use, never released.
PPtr<Material> g_DeferredMaterial;
PPtr<Material> g_CombineMaterial;
int32_t g_VolumeMeshes[4] = {0, 0, 0, 0};

int32_t Property(const char* name)
{
    return FastPropertyNameFromString(name);
}

Material* DeferredShadingMaterial()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    EnsureBuiltinShaderMaterial(settings->GetBuiltinShaderSetting(BuiltinShaderType::kDeferred),
                                g_DeferredMaterial, 2);
    return g_DeferredMaterial;
}

Material* CombineDepthNormalsMaterial()
{
    if (Material* material = g_CombineMaterial)
        return material;
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(kCombineDepthNormalsShaderName));
    if (shader == nullptr)
        return nullptr;
    g_CombineMaterial = PPtr<Material>(MaterialCreateWithShader(shader, kMaterialInternalHideFlags));
    return g_CombineMaterial;
}

// Looks each volume mesh up among the built-in resources while its cached ID does not resolve.
void LoadLightVolumeMeshes()
{
    for (DeferredLightVolume volume :
         {DeferredLightVolume::Icosahedron, DeferredLightVolume::Icosphere, DeferredLightVolume::Pyramid})
    {
        int32_t& id = g_VolumeMeshes[int(volume)];
        if (id != 0 && PPtr<Mesh>::FromInstanceID(id).Get() != nullptr)
            continue;
        id = GetBuiltinResourceManager().GetBuiltinResourceInstanceID(Mesh::GetClassRuntimeType(),
                                                                      DeferredLightVolumeMeshName(volume));
    }
}

Mesh* VolumeMesh(DeferredLightVolume volume)
{
    if (volume == DeferredLightVolume::ScreenQuad)
        return nullptr;
    return PPtr<Mesh>::FromInstanceID(g_VolumeMeshes[int(volume)]).Get();
}

// Applies a pass of the material's active sub-shader with the keywords; the vertex inputs the pass
// reads, -1 when it could not be set up.
int32_t ApplyPass(GfxDevice& device, Material& material, int pass, ShaderKeywordSet& keywords)
{
    if (pass < 0 || pass >= MaterialGetPassCount(material))
        return -1;
    Shader* shader = MaterialGetShaderOrError(material);
    ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || form->activeSubShader < 0 ||
        size_t(form->activeSubShader) >= form->subShaders.size())
        return -1;
    ShaderScript::SubShader* subShader = form->subShaders[size_t(form->activeSubShader)];
    if (subShader == nullptr || size_t(pass) >= subShader->passes.size() ||
        subShader->passes[size_t(pass)] == nullptr)
        return -1;
    return MaterialApplyPass(device, material, *subShader->passes[size_t(pass)], keywords, shader, pass);
}

void SetKeyword(ShaderKeywordSet& keywords, int index, bool on)
{
    if (on)
        ShaderKeywordSetEnable(keywords, index);
    else
        ShaderKeywordSetDisable(keywords, index);
}

// The light-type keywords of a deferred light (cookies are not read by the G-buffer lights here:
// point and directional lights take their plain keyword).
void SetDeferredLightKeywords(ShaderKeywordSet& keywords, LightType type)
{
    keywords.words[0] &= ~kForwardLightTypeKeywordMask;
    switch (type)
    {
        case LightType::kSpot:
            SetKeyword(keywords, kKeywordSpot, true);
            break;
        case LightType::kDirectional:
            SetKeyword(keywords, kKeywordDirectional, true);
            break;
        case LightType::kPoint:
            SetKeyword(keywords, kKeywordPoint, true);
            break;
        default:
            break;
    }
}

// One screen quad over the viewport rectangle (x, y, w, h) through the applied pass, each corner
// carrying its camera-space ray at distance z; the caller loaded the full-screen orthographic
// projection.
void DrawScreenQuad(GfxDevice& device, const Matrix4x4f& cameraProjection, const float rect[4], float z)
{
    float corners[4][2];
    DeferredScreenQuadCorners(rect, corners);
    Vector3f rays[4];
    DeferredScreenQuadRays(cameraProjection, rect, z, rays);
    device.ImmediateBegin(GfxPrimitiveType::Quads, kQuadChannels);
    for (int corner = 0; corner < 4; ++corner)
    {
        device.ImmediateTexCoord(0, rays[corner].x, rays[corner].y, rays[corner].z);
        device.ImmediateVertex(corners[corner][0], corners[corner][1], 0.0f);
    }
    device.ImmediateEnd();
}

RenderTexture* TakeTemporary(int width, int height, int colorFormat, int depthFormat, const char* name)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr || width <= 0 || height <= 0)
        return nullptr;
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    desc.flags = 0;
    RenderTexture* texture = pool->GetTemporary(desc);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    TextureSetFilterMode(*texture, kTexFilterPoint);
    if (!texture->Create())
    {
        pool->ReleaseTemporary(texture);
        return nullptr;
    }
    return texture;
}

void GiveBack(RenderTexture*& texture)
{
    if (texture != nullptr)
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTemporary(texture);
    texture = nullptr;
}

// The frame's fade vector from the camera's shadow-culling data: (1 - strength 1, distance terms).
Vector4f FrameFade(const RenderLoopContext& context)
{
    if (!context.hasShadowCullingData)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4f center;
    float distance = 0.0f;
    float radius = 0.0f;
    GetShadowFadeParams(context.shadowCullingData, center, distance, radius);
    return ComputeLightShadowData(context.shadowCullingData.camera.cameraFar, 1.0f, distance, radius);
}

class CameraDeferredLoopHost final : public DeferredLoopHost, public DeferredLightDrawer
{
public:
    CameraDeferredLoopHost(Camera& camera, CameraCullResults& results, SharedRendererScene* scene,
                           RenderLoopContext& context, Material& material)
        : m_Camera(camera), m_Scene(scene), m_Context(context), m_Material(material),
          m_Device(GetGfxDevice()), m_Target(camera.GetCurrentTargetTexture())
    {
        m_Viewport = m_Device.GetViewport();
        m_View = m_Device.GetViewMatrix();
        m_Projection = m_Device.GetProjectionMatrix();
        m_CameraProjection = camera.GetProjectionMatrix();
        m_HasShadows = FillCameraShadowMapHook(camera, results, context, m_Hook, m_ScreenSpaceCamera);
        m_Quality = ReadForwardLoopQuality();
    }

    // ---- DeferredLoopHost
    bool HasDeferredMaterial() override { return true; }
    bool HasDeferredReflections() override { return false; }
    void FireCameraEvent(int32_t event) override { CameraFireEvent(m_Camera, event); }
    GfxDevice& Device() override { return m_Device; }
    RenderTexture* GBufferTexture(int32_t index) override
    {
        return index >= 0 && index < kDeferredGBufferMaxTargets ? m_GBuffer[index] : nullptr;
    }

    bool SetupGBuffer(const DeferredGBufferSetup& setup) override
    {
        m_Device.SetUserBackfaceMode(false);
        m_Hdr = setup.hdr;
        const int width = m_Target->GetDataWidth();
        const int height = m_Target->GetDataHeight();
        for (int32_t i = 0; i < kDeferredGBufferMaxTargets; ++i)
        {
            const DeferredGBufferTargetDesc& desc = setup.targets[i];
            if (!desc.exists)
                continue;
            if (desc.isCameraTarget)
            {
                m_GBuffer[i] = m_Target;
                continue;
            }
            m_GBuffer[i] =
                TakeTemporary(width, height, desc.colorFormat, kDepthFormatNone, kGBufferTextureName);
            m_Owned[i] = m_GBuffer[i] != nullptr;
            if (m_GBuffer[i] == nullptr)
                return false;
        }
        if (m_GBuffer[kDeferredLightBufferTarget] == m_Target)
        {
            RenderTextureSetActive(m_Target);
            ClearCamera(m_Camera, 0);
        }
        if (RenderTexture* mask = m_GBuffer[4])
        {
            BindColors(&mask, 1, setup.clear.targetFlags);
            m_Device.Clear(setup.clear.clearFlags, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
        }
        m_GBufferCount = m_GBuffer[4] != nullptr ? 5 : 4;
        BindColors(m_GBuffer, 4, setup.clear.targetFlags);
        m_Device.Clear(setup.clear.clearFlags, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        if (m_GBufferCount == 5)
            BindColors(m_GBuffer, 5, setup.clear.targetFlags);
        m_Device.SetViewMatrix(m_View);
        m_GBufferMade = true;
        return true;
    }

    void DrawLeftoverDepth(const dynamic_array<RenderQueueEntry>& leftovers, bool) override
    {
        const BuildSettings* build = GetBuildSettingsPtr();
        ShaderPassContext pass;
        pass.keywords = GetGlobalShaderKeywords();
        ReplacementShader replacement;
        RenderDepthPassForQueue(leftovers, m_Scene, replacement, false, pass,
                                MakeDepthPassFrame(m_Camera.GetWorldToCameraMatrix(),
                                                   build == nullptr || build->enableDynamicBatching));
        if (m_Hdr)
            BindColors(m_GBuffer, m_GBufferCount, kRTRequestNoViewport);
    }

    RenderTexture* MakeDepthCopy() override
    {
        RenderSurfaceBase* depth = m_Target->GetDepthSurface();
        if (depth == nullptr)
            return nullptr;
        m_DepthCopy = TakeTemporary(m_Target->GetDataWidth(), m_Target->GetDataHeight(), kRTFormatDepth,
                                    kDepthFormat24, kDeferredDepthName);
        if (m_DepthCopy == nullptr)
            return nullptr;
        // The G-buffer is bound with the camera's depth: the device copies it out with a framebuffer
        // blit (its depth resolve operation).
        m_Device.ResolveDepthIntoTexture(m_Device.GetActiveRenderColorSurface(0),
                                         m_DepthCopy->GetDepthSurface());
        return m_DepthCopy;
    }

    void SetGBufferTextures(bool depth) override
    {
        ShaderPropertySheet& globals = GetGlobalShaderProperties();
        if (depth && m_DepthCopy != nullptr)
        {
            globals.SetTextureObject(Property("_CameraDepthTexture"), m_DepthCopy);
            globals.SetTextureObject(Property("_LastCameraDepthTexture"), m_DepthCopy);
        }
        static const char* const kNames[kDeferredGBufferMaxTargets] = {
            "_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
            "_CameraGBufferTexture3", "_CameraGBufferTexture4"};
        for (int32_t i = 0; i < kDeferredGBufferMaxTargets; ++i)
            if (m_GBuffer[i] != nullptr)
                globals.SetTextureObject(Property(kNames[i]), m_GBuffer[i]);
    }

    void RenderReflections() override {}

    bool HasVolumeMesh(DeferredLightVolume volume) override
    {
        if (!m_MeshesLoaded)
        {
            LoadLightVolumeMeshes();
            m_MeshesLoaded = true;
        }
        return VolumeMesh(volume) != nullptr;
    }

    void DrawLight(const DeferredLightDraw& draw) override;
    void FinalPass() override;
    RenderTexture* CombineDepthNormals() override;

    void RestoreCameraTarget(bool clearStencil) override
    {
        RenderTextureSetActive(m_Target);
        m_Device.SetViewport(m_Viewport);
        if (clearStencil)
            m_Device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetUserBackfaceMode(false);
        BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
        builtins.vectors[size_t(kBuiltinVectorWorldTransformParams)].w = 1.0f;
        builtins.dirty = 1;
    }

    void ReleaseTemporaries() override
    {
        for (int32_t i = 0; i < kDeferredGBufferMaxTargets; ++i)
        {
            if (m_Owned[i])
                GiveBack(m_GBuffer[i]);
            m_GBuffer[i] = nullptr;
            m_Owned[i] = false;
        }
    }

    // ---- DeferredLightDrawer
    void ApplyStencilPass() override
    {
        Material* stencil = MaterialGetStencilWrite();
        ShaderKeywordSet keywords = GetGlobalShaderKeywords();
        m_Channels = stencil != nullptr ? ApplyPass(m_Device, *stencil, 0, keywords) : -1;
    }
    void ApplyLightPass(const DeferredLightDraw& draw) override
    {
        MaterialSetFloatProperty(m_Material, Property("_SrcBlend"), draw.blend.src);
        MaterialSetFloatProperty(m_Material, Property("_DstBlend"), draw.blend.dst);
        m_Channels = ApplyPass(m_Device, m_Material, kLightPass, m_LightKeywords);
    }
    void DrawVolume(const DeferredLightDraw& draw) override
    {
        if (m_Channels < 0)
            return;
        Mesh* mesh = VolumeMesh(draw.volume);
        if (draw.plan.asQuad || mesh == nullptr)
        {
            const Rectf& r = draw.light->screenRects[0];
            const float rect[4] = {r.x, r.y, r.width, r.height};
            DrawScreenQuad(m_Device, m_CameraProjection, rect, kQuadNearFactor * m_Camera.GetNear());
            return;
        }
        const Matrix4x4f saved = m_Device.GetWorldMatrix();
        m_Device.SetWorldMatrix(draw.volumeMatrix);
        for (uint32_t i = 0, count = MeshGetSubMeshCount(*mesh); i < count; ++i)
            DrawMeshSubMesh(m_Device, *mesh, int32_t(i), uint32_t(m_Channels), false);
        m_Device.SetWorldMatrix(saved);
    }

    RenderTexture* DepthCopy() const { return m_DepthCopy; }
    // The G-buffer's targets were made (else the loop drew nothing).
    bool GBufferMade() const { return m_GBufferMade; }

private:
    void BindColors(RenderTexture* const* textures, int count, uint32_t flags)
    {
        RenderSurfaceBase* colors[kDeferredGBufferMaxTargets] = {};
        for (int i = 0; i < count; ++i)
            colors[i] = textures[i]->GetColorSurface();
        RenderTextureSetRenderTargets(count, colors, m_Target->GetDepthSurface(), textures[0], 0, -1, 0,
                                      flags | kRTRequestNoViewport);
        m_Device.SetViewport(RectInt{0, 0, m_Target->GetDataWidth(), m_Target->GetDataHeight()});
    }
    // One quad over the whole bound target through the applied pass, texture coordinates 0-1; the
    // camera's matrices come back afterwards.
    void DrawFullTargetQuad()
    {
        const Matrix4x4f savedWorld = m_Device.GetWorldMatrix();
        LoadFullScreenOrthoMatrix(0.0f, 1.0f, m_Device);
        const float full[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        float corners[4][2];
        DeferredScreenQuadCorners(full, corners);
        m_Device.ImmediateBegin(GfxPrimitiveType::Quads, kQuadChannels);
        for (int corner = 0; corner < 4; ++corner)
        {
            m_Device.ImmediateTexCoord(0, corners[corner][0], corners[corner][1], 0.0f);
            m_Device.ImmediateVertex(corners[corner][0], corners[corner][1], 0.0f);
        }
        m_Device.ImmediateEnd();
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(savedWorld);
    }
    bool RenderLightShadow(const DeferredLightDraw& draw, ForwardShadowedLight& record);
    void ReleaseShadow(ForwardShadowedLight& record);

    Camera& m_Camera;
    SharedRendererScene* m_Scene;
    RenderLoopContext& m_Context;
    Material& m_Material;
    GfxDevice& m_Device;
    RenderTexture* m_Target;
    RectInt m_Viewport;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    Matrix4x4f m_CameraProjection;
    CameraShadowMapHook m_Hook;
    ScreenSpaceShadowCamera m_ScreenSpaceCamera;
    bool m_HasShadows = false;
    ForwardLoopQuality m_Quality;
    RenderTexture* m_GBuffer[kDeferredGBufferMaxTargets] = {};
    bool m_Owned[kDeferredGBufferMaxTargets] = {};
    int m_GBufferCount = 4;
    RenderTexture* m_DepthCopy = nullptr;
    bool m_Hdr = false;
    bool m_GBufferMade = false;
    bool m_MeshesLoaded = false;
    ShaderKeywordSet m_LightKeywords;
    int32_t m_Channels = -1;
};

bool CameraDeferredLoopHost::RenderLightShadow(const DeferredLightDraw& draw, ForwardShadowedLight& record)
{
    record.light = draw.light;
    if (CameraFindCachedShadowMap(nullptr, m_Context, record))
        return true;
    if (!m_HasShadows)
        return false;
    // Every deferred object within the shadow distance receives.
    const Vector3f center = m_Camera.GetPosition();
    const float reach = std::max(m_Quality.shadowDistance, 0.0f);
    record.receiverMin = center - Vector3f(reach, reach, reach);
    record.receiverMax = center + Vector3f(reach, reach, reach);
    return CameraRenderShadowMap(&m_Hook, record);
}

void CameraDeferredLoopHost::ReleaseShadow(ForwardShadowedLight& record)
{
    if (record.job != nullptr)
        ReleaseShadowMapJobHeader(record.job);
    record.job = nullptr;
    if (record.ownsMap)
        GiveBack(record.shadowMap);
    if (record.ownsMask)
        GiveBack(record.screenSpaceMask);
    record.ownsMap = record.ownsMask = false;
}

void CameraDeferredLoopHost::DrawLight(const DeferredLightDraw& draw)
{
    if (draw.light == nullptr || draw.light->lightData == nullptr)
        return;
    const SharedLightData& light = *draw.light->lightData;
    const LightType type = LightType(light.m_Type);
    ShaderPassContext pass;
    pass.keywords = GetGlobalShaderKeywords();
    SetDeferredLightKeywords(pass.keywords, type);
    ClearShadowKeywords(pass);

    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    if (draw.hasWorldToLight)
        builtins.matrices[size_t(kBuiltinMatrixWorldToLight)] = draw.worldToLight;
    builtins.dirty = 1;

    Texture* cookie = nullptr;
    if (type == LightType::kSpot)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            cookie = settings->GetDefaultSpotCookie();
    if (cookie != nullptr)
        MaterialSetTextureProperty(m_Material, Property("_LightTexture0"), cookie);
    if (Texture2D* attenuation = GetAttenuationTexture())
        MaterialSetTextureProperty(m_Material, Property("_LightTextureB0"), attenuation);

    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    globals.SetFloat(Property("_LightAsQuad"), draw.lightAsQuad);
    globals.SetVector(Property("_LightPos"), &draw.lightPos.x);
    globals.SetVector(Property("_LightDir"), &draw.lightDir.x);
    globals.SetVector(Property("_LightColor"), &draw.lightColor.x);

    // Shadows: the map is drawn into its own target with the light's matrices; the light buffer and
    // the camera's matrices come back afterwards.
    ForwardShadowedLight record;
    bool shadowed = false;
    // The deferred shading shader reads 2D maps only (a screen-space mask, a spot light's map): a
    // point light, whose map is a cube, draws unshadowed.
    if (draw.shadowType != 0 && type != LightType::kPoint && RenderLightShadow(draw, record))
    {
        Texture* map = record.screenSpace && record.screenSpaceMask != nullptr
                           ? static_cast<Texture*>(record.screenSpaceMask)
                           : static_cast<Texture*>(record.shadowMap);
        if (map != nullptr)
        {
            shadowed = true;
            SetShadowKeywords(pass, type, draw.shadowType, m_Quality.shadowProjection == 1,
                              record.screenSpace, true);
            builtins.matrices[size_t(kShadowMatrixWorldToShadow0)] = record.worldToShadow[0];
            SetShadowOffsets(builtins, record.mapWidth, record.mapHeight);
            if (type == LightType::kDirectional)
                SetCascadeReceiverParams(m_Device, record.worldToShadow, record.cascadeCount,
                                         record.splitDistances, record.splitSpheres, pass);
            MaterialSetTextureProperty(m_Material, Property("_ShadowMapTexture"), map);
        }
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetUserBackfaceMode(false);
    }
    if (!shadowed)
        ClearShadowKeywords(pass);
    builtins.vectors[size_t(kShadowVectorLightShadowData)] = draw.lightShadowData;
    builtins.dirty = 1;
    globals.SetVector(Property("durez_LightmapFade"), &draw.lightmapFade.x);

    // The light buffer with the G-buffer depth and stencil.
    RenderTexture* lightBuffer = m_GBuffer[kDeferredLightBufferTarget];
    if (m_Device.GetActiveRenderColorSurface(0) != lightBuffer->GetColorSurface() ||
        m_Device.GetActiveRenderDepthSurface() != m_Target->GetDepthSurface() ||
        m_Device.GetActiveRenderTargetCount() != 1)
        BindColors(&lightBuffer, 1, 0);
    m_Device.SetViewport(RectInt{0, 0, m_Target->GetDataWidth(), m_Target->GetDataHeight()});

    const Matrix4x4f savedWorld = m_Device.GetWorldMatrix();
    if (draw.plan.asQuad)
    {
        LoadFullScreenOrthoMatrix(0.0f, m_Camera.GetFar(), m_Device);
    }
    m_LightKeywords = pass.keywords;
    ExecuteDeferredLightDraw(m_Device, draw, m_Device.GetInvertProjectionMatrix(), *this);
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(savedWorld);
    ReleaseShadow(record);
}

void CameraDeferredLoopHost::FinalPass()
{
    RenderTexture* lightBuffer = m_GBuffer[kDeferredLightBufferTarget];
    // The camera target's colour with its depth: the copy keeps to the deferred objects' pixels
    // (stencil 0x80), so the camera's clear stays in the background.
    RenderTextureSetActive(m_Target, 0, -1, 0, kRTRequestNoViewport);
    m_Device.SetViewport(m_Viewport);
    const bool sRGB = m_Device.GetSRGBWrite();
    m_Device.SetSRGBWrite(false);
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    globals.SetFloat(Property("_StencilNonBackground"), float(kDeferredStencilObject));
    // The camera's clear of the colour alone: depth and stencil are the G-buffer's.
    const CameraClearValues clear = CameraComputeClearValues(
        m_Camera, m_Device.UsesLinearColorSpace(), CameraFindSkyboxMaterial(m_Camera) != nullptr, false, 0);
    if ((clear.gfxFlags & kGfxClearColor) != 0)
        m_Device.Clear(kGfxClearColor, clear.color, 1.0f, 0);
    if (lightBuffer != nullptr)
        globals.SetTextureObject(Property("_LightBuffer"), lightBuffer);
    else if (Texture2D* black = GetBlackTexture())
        globals.SetTextureObject(Property("_LightBuffer"), black);
    CameraFireEvent(m_Camera, kCameraEventBeforeFinalPass);
    ShaderKeywordSet keywords = GetGlobalShaderKeywords();
    if (ApplyPass(m_Device, m_Material, kFinalPass, keywords) >= 0)
    {
        GfxStencilState stencil = DeferredStencilOffState();
        stencil.enabled = true;
        stencil.readMask = kDeferredStencilObject;
        stencil.writeMask = 0;
        stencil.func = stencil.backFunc = kDeferredCompareEqual;
        m_Device.SetStencilState(m_Device.CreateStencilState(stencil), kDeferredStencilObject);
        DrawFullTargetQuad();
        m_Device.SetStencilState(m_Device.CreateStencilState(DeferredStencilOffState()), 0);
    }
    m_Device.SetSRGBWrite(sRGB);
}

RenderTexture* CameraDeferredLoopHost::CombineDepthNormals()
{
    Material* material = CombineDepthNormalsMaterial();
    if (material == nullptr || m_DepthCopy == nullptr)
        return nullptr;
    RenderTexture* texture = TakeTemporary(m_Target->GetDataWidth(), m_Target->GetDataHeight(),
                                           kRTFormatARGB32, kDepthFormatNone, kDepthNormalsName);
    if (texture == nullptr)
        return nullptr;
    RenderTextureSetActive(texture);
    m_Device.SetViewport(RectInt{0, 0, texture->GetDataWidth(), texture->GetDataHeight()});
    m_Device.Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    ShaderKeywordSet keywords = GetGlobalShaderKeywords();
    if (ApplyPass(m_Device, *material, 0, keywords) >= 0)
    {
        DrawFullTargetQuad();
    }
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    globals.SetTextureObject(Property("_CameraDepthNormalsTexture"), texture);
    globals.SetTextureObject(Property("_LastCameraDepthNormalsTexture"), texture);
    return texture;
}

// Whether the camera can draw the deferred loop: a target texture of its own with a depth surface
// (the G-buffer shares its depth and stencil) and four render targets.
bool CameraCanRenderDeferred(const Camera& camera)
{
    const RenderTexture* target = camera.GetCurrentTargetTexture();
    return target != nullptr && target->GetColorSurface() != nullptr &&
           target->GetDepthSurface() != nullptr && GetGraphicsCaps().maxRenderTargets >= 4;
}
} // namespace

bool RunCameraDeferredShadingLoop(Camera& camera, CameraCullResults& results, SharedRendererScene* scene,
                                  RenderLoopContext& context, dynamic_array<RenderQueueEntry>& leftovers)
{
    Material* material = DeferredShadingMaterial();
    if (material == nullptr || !CameraCanRenderDeferred(camera) || !IsGfxDeviceCreated())
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const ForwardLoopQuality quality = ReadForwardLoopQuality();
    DeferredLoopInput input;
    if (scene != nullptr)
    {
        SyncFence(scene->m_PerObjectLightFence);
        // Without deferred reflections the objects take their own probes: their lists are final.
        SyncFence(scene->m_PerObjectProbeFence);
        input.lights = &scene->m_CulledLights;
    }
    BuildObjectLightingContext(
        input.gbuffer.lighting,
        MakeObjectLightingSources(scene != nullptr ? scene->m_LightmapSettings : nullptr,
                                  GetRenderSettingsPtr(), GetCurrentLightProbes()));
    const BuildSettings* build = GetBuildSettingsPtr();
    input.gbuffer.enableDynamicBatching = build == nullptr || build->enableDynamicBatching;
    input.gbuffer.shadowDistance = quality.shadowDistance;
    input.hdr = camera.GetAllowHDR() && GetCurrentTierGraphicsSettings().useHDR;
    input.cameraClearFlags = int32_t(camera.GetClearFlags());
    input.depthTextureMode = camera.GetDepthTextureMode();
    input.clearStencilAfterLighting = camera.GetClearStencilAfterLightingPass();
    input.maxRenderTargets = caps.maxRenderTargets;
    input.supportsFormat75 = GraphicsCapsIsFormatSupported(caps, 75, int(kFormatUsageRender), 0);
    input.deviceSamplesDepth = caps.hasNativeDepthTexture;
    input.deviceRenderer = int32_t(caps.renderer);
    input.qualityShadows = quality.shadows;
    input.fade = FrameFade(context);

    CameraDeferredLoopHost host(camera, results, scene, context, *material);
    const dynamic_array<RenderQueueEntry>& queue = context.opaqueQueue;
    const DeferredLoopOutput output = RenderDeferredShadingLoop(context, queue, leftovers, input, host);
    // Without its targets the loop drew nothing: the forward loop draws the whole queue.
    if (!host.GBufferMade())
        return false;
    // The loop's textures become the camera's, which gives them back after its render.
    if (output.depthTexture != nullptr && output.depthTexture == host.DepthCopy())
    {
        if (RenderTexture* previous = camera.GetDepthTexture();
            previous != nullptr && previous != output.depthTexture)
            if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
                pool->ReleaseTemporary(previous);
        camera.SetDepthTexture(output.depthTexture);
    }
    else if (RenderTexture* copy = host.DepthCopy())
    {
        RenderTexture* unused = copy;
        GiveBack(unused);
    }
    if (output.depthNormalsTexture != nullptr)
    {
        if (RenderTexture* previous = camera.GetDepthNormalsTexture(); previous != nullptr)
            if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
                pool->ReleaseTemporary(previous);
        camera.SetDepthNormalsTexture(output.depthNormalsTexture);
    }
    return true;
}
