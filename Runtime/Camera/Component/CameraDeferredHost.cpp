/*
 * Runs the deferred shading loop for one camera and supplies what the loop asks of its host.
 * RunCameraDeferredShadingLoop checks material, target and device, fills the input, and lets
 * RenderDeferredShadingLoop call back into CameraDeferredLoopHost. The host makes the G-buffer
 * over the camera target's depth and stencil, sends lights to its LightBufferDrawer, and copies
 * the lit result to the target in FinalPass. Textures made on the way belong to the host until
 * ReleaseTemporaries, except the depth copy and depth-normals, which go to the camera. A false
 * result tells the caller to draw the queue by the forward path.
 */
#include "Runtime/Camera/Component/CameraDeferredHost.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraStackFormats.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraBuiltinTargets.h"
#include "Runtime/Camera/Component/CameraDeferredCommon.h"
#include "Runtime/Camera/Component/CameraDeferredReflections.h"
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

using namespace CameraDeferred;

namespace
{
constexpr const char* kGBufferTextureName = "Deferred GBuffer";
// Pass indices within the deferred shading material: the first adds a light to the light buffer,
// the second copies that buffer to the camera's target.
constexpr int kLightPass = 0;
constexpr int kFinalPass = 1;
// The G-buffer's wide format (RGB10A2) and the format-usage bit of rendering, the bit's number as
// GraphicsCapsIsFormatSupported takes it (kFormatUsageRender is its mask).
constexpr int kWideGBufferGraphicsFormat = 75;
constexpr int kRenderUsageBit = 3;

// Process-wide: filled on first use, never released.
PPtr<Material> g_DeferredMaterial;

// Null without graphics settings or when no material could be made, and the caller then gives up
// on the deferred path.
Material* DeferredShadingMaterial()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    EnsureBuiltinShaderMaterial(settings->GetBuiltinShaderSetting(BuiltinShaderType::kDeferred),
                                g_DeferredMaterial, 2);
    return g_DeferredMaterial;
}

// SetupGBuffer uses one index for both the type table and the G-buffer array, so a change to only
// one of the lengths stops the build.
static_assert(sizeof(kCameraGBufferBuiltinTypes) / sizeof(kCameraGBufferBuiltinTypes[0]) ==
              size_t(kDeferredGBufferMaxTargets));

// Lives for one run of the loop. It expects a camera with a target texture, which
// RunCameraDeferredShadingLoop checks before constructing it, because the methods dereference
// m_Target without a test.
class CameraDeferredLoopHost final : public DeferredLoopHost
{
public:
    CameraDeferredLoopHost(Camera& camera, CameraCullResults& results, SharedRendererScene* scene,
                           RenderLoopContext& context, Material& material)
        : m_Camera(camera), m_Scene(scene), m_Material(material), m_Device(GetGfxDevice()),
          m_Target(camera.GetCurrentTargetTexture()), m_Lights(camera, results, context)
    {
        // Taken from the drawer, so that host and drawer restore the same captured state.
        m_Viewport = m_Lights.Viewport();
        m_View = m_Lights.View();
        m_Projection = m_Lights.Projection();
    }
    // Clears the built-in registrations even if the loop ended early, so the camera keeps no
    // pointer to a G-buffer texture. The textures themselves are returned by ReleaseTemporaries,
    // not here.
    ~CameraDeferredLoopHost() override
    {
        for (int32_t type : kCameraGBufferBuiltinTypes)
            CameraSetBuiltinTarget(m_Camera, type, nullptr);
    }

    // ---- DeferredLoopHost
    bool HasDeferredMaterial() override { return true; }
    bool HasDeferredReflections() override { return HasDeferredReflectionsMaterial(); }
    void FireCameraEvent(int32_t event) override { CameraFireEvent(m_Camera, event); }
    GfxDevice& Device() override { return m_Device; }
    RenderTexture* GBufferTexture(int32_t index) override
    {
        return index >= 0 && index < kDeferredGBufferMaxTargets ? m_GBuffer[index] : nullptr;
    }

    // Fills the slots, clears them and leaves the whole G-buffer bound for the object draws. False
    // means a texture could not be had: m_GBufferMade then stays false, and the slots taken so far
    // remain marked as owned for ReleaseTemporaries.
    bool SetupGBuffer(const DeferredGBufferSetup& setup) override
    {
        m_Device.SetUserBackfaceMode(false);
        m_Hdr = setup.hdr;
        m_Lights.SetHDRKeyword(setup.hdr);
        const int width = m_Target->GetDataWidth();
        const int height = m_Target->GetDataHeight();
        for (int32_t i = 0; i < kDeferredGBufferMaxTargets; ++i)
        {
            const DeferredGBufferTargetDesc& desc = setup.targets[i];
            if (!desc.exists)
                continue;
            if (desc.isCameraTarget)
            {
                // The camera's own target may serve as a slot. It is not marked as owned, which
                // keeps it from being released into the pool.
                m_GBuffer[i] = m_Target;
                continue;
            }
            // Made without depth, as all slots are bound with the camera target's depth and
            // stencil.
            m_GBuffer[i] =
                TakeTemporary(width, height, desc.colorFormat, kDepthFormatNone, kGBufferTextureName);
            m_Owned[i] = m_GBuffer[i] != nullptr;
            if (m_GBuffer[i] == nullptr)
                return false;
        }
        // When light gathers directly in the camera's target, the camera's clear has to happen
        // here, before anything is drawn. With a separate light buffer, FinalPass clears the
        // target's colour.
        if (m_GBuffer[kDeferredLightBufferTarget] == m_Target)
        {
            RenderTextureSetActive(m_Target);
            ClearCamera(m_Camera, 0);
        }
        // One clear call gives all bound targets the same colour. The fifth target needs white and
        // the others zero, so it is bound and cleared alone first.
        if (RenderTexture* mask = m_GBuffer[4])
        {
            BindColors(&mask, 1, setup.clear.targetFlags);
            m_Device.Clear(setup.clear.clearFlags, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
        }
        m_GBufferCount = m_GBuffer[4] != nullptr ? 5 : 4;
        // Slots 0 to 3 must exist at this point, since binding reads the colour surface of each.
        // The fifth joins only after this clear, which would otherwise overwrite its white with
        // zero.
        BindColors(m_GBuffer, 4, setup.clear.targetFlags);
        m_Device.Clear(setup.clear.clearFlags, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        if (m_GBufferCount == 5)
            BindColors(m_GBuffer, 5, setup.clear.targetFlags);
        m_Device.SetViewMatrix(m_View);
        // The only place that sets the flag, reached when every requested slot has a texture.
        m_GBufferMade = true;
        // Command buffers of the camera's events name the targets by built-in type while they exist.
        for (int32_t i = 0; i < kDeferredGBufferMaxTargets; ++i)
            CameraSetBuiltinTarget(m_Camera, kCameraGBufferBuiltinTypes[i], m_GBuffer[i]);
        return true;
    }

    // Writes the depth of objects that the G-buffer pass did not take, into the depth that the
    // deferred objects share. Dynamic batching counts as on when there are no build settings.
    void DrawLeftoverDepth(const dynamic_array<RenderQueueEntry>& leftovers, bool) override
    {
        const BuildSettings* build = GetBuildSettingsPtr();
        GlobalShaderPassState pass;
        pass.keywords = GetGlobalShaderKeywords();
        ReplacementShader replacement;
        RenderDepthPassForQueue(leftovers, m_Scene, replacement, false, pass,
                                MakeDepthPassFrame(m_Camera.GetWorldToCameraMatrix(),
                                                   build == nullptr || build->enableDynamicBatching));
        if (m_Hdr)
            BindColors(m_GBuffer, m_GBufferCount, kRTRequestNoViewport);
    }

    // The namespace has to be written out, because the member of the same name hides the shared
    // function. The copy is not among the textures ReleaseTemporaries returns; it leaves through
    // DepthCopy and AdoptLoopTextures.
    RenderTexture* CreateDeferredDepthTexture() override
    {
        m_DepthCopy = CameraDeferred::CreateDeferredDepthTexture(m_Device, *m_Target);
        return m_DepthCopy;
    }

    // Publishes the textures as global shader properties, with the slot number matching the number
    // in the name. An empty slot or a missing depth copy leaves the earlier global value in place.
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

    // The frame's ambient spherical harmonics (seven packed vectors) the reflections read.
    void SetAmbientSH(const Vector4f* ambientSH) { m_AmbientSH = ambientSH; }
    // Needs SetAmbientSH to have been called before the loop starts. The result is held until
    // ReleaseTemporaries.
    void RenderReflections() override
    {
        m_Reflections =
            RenderDeferredReflections(m_Camera, m_Device, *m_Target, m_GBuffer[kDeferredLightBufferTarget],
                                      m_Hdr, m_Projection, m_View, m_AmbientSH);
    }

    bool HasVolumeMesh(DeferredLightVolume volume) override { return m_Lights.HasVolumeMesh(volume); }

    void RenderDeferredLight(const DeferredLightDraw& draw) override
    {
        // Without a light buffer the light is skipped. The camera's target is passed as the depth
        // owner, so the stencil pre-pass works on the stencil the G-buffer pass wrote.
        if (RenderTexture* lightBuffer = m_GBuffer[kDeferredLightBufferTarget])
            m_Lights.DrawLight(draw, m_Material, kLightPass, *lightBuffer, *m_Target);
    }
    void FinalPass() override;
    RenderTexture* CombineDepthNormals() override;

    void RestoreCameraTarget(bool clearStencil) override
    {
        RenderTextureSetActive(m_Target);
        // Set after the bind, which may bring a viewport of its own; the camera's may cover only
        // part of the target.
        m_Device.SetViewport(m_Viewport);
        if (clearStencil)
            m_Device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetUserBackfaceMode(false);
        BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
        // The sign of this component tells shaders whether an object's scale mirrors it, -1
        // meaning mirrored. Back at 1, a mirrored last object does not affect the draws that
        // follow.
        builtins.vectors[size_t(kBuiltinVectorWorldTransformParams)].w = 1.0f;
        builtins.dirty = 1;
    }

    // Ends the life of the G-buffer. The registrations go first, so no camera event can name a
    // texture already back in the pool.
    void ReleaseTemporaries() override
    {
        for (int32_t type : kCameraGBufferBuiltinTypes)
            CameraSetBuiltinTarget(m_Camera, type, nullptr);
        for (int32_t i = 0; i < kDeferredGBufferMaxTargets; ++i)
        {
            // A slot that holds the camera's target is merely forgotten; only pooled textures are
            // given back.
            if (m_Owned[i])
                GiveBack(m_GBuffer[i]);
            m_GBuffer[i] = nullptr;
            m_Owned[i] = false;
        }
        GiveBack(m_Reflections);
    }

    RenderTexture* DepthCopy() const { return m_DepthCopy; }
    // The G-buffer's targets were made (else the loop drew nothing).
    bool GBufferMade() const { return m_GBufferMade; }

private:
    void BindColors(RenderTexture* const* textures, int count, uint32_t flags)
    {
        CameraDeferred::BindColors(m_Device, textures, count, *m_Target, flags);
    }
    void DrawFullTargetQuad() { CameraDeferred::DrawFullTargetQuad(m_Device, m_Projection, m_View); }

    Camera& m_Camera;
    SharedRendererScene* m_Scene;
    Material& m_Material;
    GfxDevice& m_Device;
    // Borrowed from the camera and never released here.
    RenderTexture* m_Target;
    CameraDeferred::LightBufferDrawer m_Lights;
    RectInt m_Viewport;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    RenderTexture* m_GBuffer[kDeferredGBufferMaxTargets] = {};
    // Parallel to m_GBuffer: true where the slot's texture came from the pool and has to return
    // there.
    bool m_Owned[kDeferredGBufferMaxTargets] = {};
    // Four, or five when the optional last target exists.
    int m_GBufferCount = 4;
    RenderTexture* m_DepthCopy = nullptr;
    RenderTexture* m_Reflections = nullptr;
    bool m_Hdr = false;
    // Points into the caller's loop input, which must outlive the host.
    const Vector4f* m_AmbientSH = nullptr;
    bool m_GBufferMade = false;
};

// Copies the light buffer to the camera's target, limited by stencil to pixels of deferred
// objects. The order matters: bind, clear the colour, publish the buffer, fire the event, then
// apply the pass and draw.
void CameraDeferredLoopHost::FinalPass()
{
    RenderTexture* lightBuffer = m_GBuffer[kDeferredLightBufferTarget];
    // The camera target's colour with its depth: the copy keeps to the deferred objects' pixels
    // (stencil 0x80), so the camera's clear stays in the background.
    RenderTextureSetActive(m_Target, 0, -1, 0, kRTRequestNoViewport);
    m_Device.SetViewport(m_Viewport);
    const bool sRGB = m_Device.GetSRGBWrite();
    // The conversion on write is off for the clear and the copy. The earlier setting is put back
    // at the end, whether or not the pass could be applied.
    m_Device.SetSRGBWrite(false);
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    globals.SetFloat(Property("_StencilNonBackground"), float(kDeferredStencilObject));
    // The camera's clear of the colour alone: depth and stencil are the G-buffer's.
    const CameraClearValues clear = CameraComputeClearValues(
        m_Camera, m_Device.UsesLinearColorSpace(), CameraFindSkyboxMaterial(m_Camera) != nullptr, false, 0);
    // Skipped when the camera's clear does not include colour, so that earlier contents stay
    // visible behind the deferred objects.
    if ((clear.gfxFlags & kGfxClearColor) != 0)
        m_Device.Clear(kGfxClearColor, clear.color, 1.0f, 0);
    // Without a light buffer the pass reads black, not a texture left in the global property by an
    // earlier camera.
    if (lightBuffer != nullptr)
        globals.SetTextureObject(Property("_LightBuffer"), lightBuffer);
    else if (Texture2D* black = GetBlackTexture())
        globals.SetTextureObject(Property("_LightBuffer"), black);
    CameraFireEvent(m_Camera, kCameraEventBeforeFinalPass);
    // Read after the event, so that global keywords changed by its command buffers take part in
    // the final pass.
    ShaderKeywordSet keywords = GetGlobalShaderKeywords();
    if (ApplyPass(m_Device, m_Material, kFinalPass, keywords) >= 0)
    {
        // Set after ApplyPass, so that this state and not the pass's own governs the quad. With
        // reference and read mask 0x80, a stencil value of 0xC1 passes (0xC1 & 0x80 = 0x80) and
        // 0x41 fails (result 0). The zero write mask leaves the stencil unchanged.
        GfxStencilState stencil = DeferredStencilOffState();
        stencil.enabled = true;
        stencil.readMask = kDeferredStencilObject;
        stencil.writeMask = 0;
        stencil.func = stencil.backFunc = kDeferredCompareEqual;
        m_Device.SetStencilState(m_Device.CreateStencilState(stencil), kDeferredStencilObject);
        DrawFullTargetQuad();
        // The test is switched off again, or later draws would be confined to the same pixels.
        m_Device.SetStencilState(m_Device.CreateStencilState(DeferredStencilOffState()), 0);
    }
    m_Device.SetSRGBWrite(sRGB);
}

RenderTexture* CameraDeferredLoopHost::CombineDepthNormals()
{
    // Slot 2 holds the world normals. A missing depth copy gives null, and the camera then keeps
    // its present depth-normals texture.
    return CameraDeferred::CombineDepthNormals(m_Device, *m_Target, m_DepthCopy, m_GBuffer[2], m_Projection,
                                               m_View);
}

// Whether the camera can draw the deferred loop: a target texture of its own with a depth surface
// (the G-buffer shares its depth and stencil) and four render targets.
bool CameraCanRenderDeferred(const Camera& camera)
{
    // Four is the smallest G-buffer SetupGBuffer binds at once.
    return CameraHasOwnTargetWithDepth(camera) && GetGraphicsCaps().maxRenderTargets >= 4;
}
} // namespace

bool CameraDeferredGBufferTakesWideFormat(const GraphicsCaps& caps)
{
    return GraphicsCapsIsFormatSupported(caps, kWideGBufferGraphicsFormat, kRenderUsageBit, 0);
}

// False means that nothing was drawn here and the forward loop must take the whole queue. True
// means that the opaque queue was handled and leftovers holds what the loop passed on for other
// drawing.
bool RunCameraDeferredShadingLoop(Camera& camera, CameraCullResults& results, SharedRendererScene* scene,
                                  RenderLoopContext& context, dynamic_array<RenderQueueEntry>& leftovers)
{
    Material* material = DeferredShadingMaterial();
    // All checks come before the host is built, because its constructor uses the device and its
    // methods dereference the target.
    if (material == nullptr || !CameraCanRenderDeferred(camera) || !IsGfxDeviceCreated())
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const ForwardLoopQuality quality = ReadForwardLoopQuality();
    // Declared before the host and so destroyed after it, which keeps the ambient vectors the host
    // points to alive.
    DeferredLoopInput input;
    // Without deferred reflections the objects take their own probes: their lists are final.
    input.lights = SyncSceneLighting(scene, input.gbuffer.lighting);
    const BuildSettings* build = GetBuildSettingsPtr();
    input.gbuffer.enableDynamicBatching = build == nullptr || build->enableDynamicBatching;
    input.gbuffer.shadowDistance = quality.shadowDistance;
    // HDR where the camera's target is a floating-point one: the camera may allow HDR where the
    // device renders no such format (OpenGL ES 2.0's deferred paths, for one).
    input.hdr = camera.GetTargetIsHDR();
    input.cameraClearFlags = int32_t(camera.GetClearFlags());
    input.depthTextureMode = camera.GetDepthTextureMode();
    input.clearStencilAfterLighting = camera.GetClearStencilAfterLightingPass();
    input.maxRenderTargets = caps.maxRenderTargets;
    input.supportsFormat75 = CameraDeferredGBufferTakesWideFormat(caps);
    input.deviceSamplesDepth = caps.hasNativeDepthTexture;
    input.deviceRenderer = int32_t(caps.renderer);
    input.qualityShadows = quality.shadows;
    input.fade = FrameFade(context);

    CameraDeferredLoopHost host(camera, results, scene, context, *material);
    // Has to follow SyncSceneLighting, which fills the lighting, and precede the loop, which may
    // render reflections from it.
    host.SetAmbientSH(input.gbuffer.lighting.ambientPacked);
    const dynamic_array<RenderQueueEntry>& queue = context.opaqueQueue;
    const DeferredLoopOutput output = RenderDeferredShadingLoop(context, queue, leftovers, input, host);
    // Without its targets the loop drew nothing: the forward loop draws the whole queue.
    if (!host.GBufferMade())
        return false;
    // Done only on success: the textures pass to the camera before the host goes out of scope.
    AdoptLoopTextures(camera, output, host.DepthCopy());
    return true;
}
