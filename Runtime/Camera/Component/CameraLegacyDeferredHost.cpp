/*
 * Draws a camera's opaque objects with legacy deferred lighting by carrying out, on the graphics
 * device, the steps RenderLegacyDeferredLoop asks for. RunCameraLegacyDeferredLoop first checks
 * material, camera and device, gathers the loop's input and then builds a host that lives for that
 * one run. The host's steps share the camera target's depth and stencil: the base pass fills them
 * beside the normals texture, the lights use them while filling the light buffer, and the final
 * pass draws colour into the target with that buffer bound. Normals and light buffer end with the
 * host, while the depth copy passes to the camera.
 */
#include "Runtime/Camera/Component/CameraLegacyDeferredHost.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraStackFormats.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraDeferredCommon.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/Component/SkyboxRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/RenderLoops/DeferredGBufferPass.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"

using namespace CameraDeferred;

namespace
{
// Process-wide: filled on first use, never released.
PPtr<Material> g_LegacyDeferredMaterial;

// Null when there are no graphics settings or the material could not be made.
// RunCameraLegacyDeferredLoop takes null as a refusal before it touches the device. Later calls go
// through the same global, so the material is shared by all cameras.
Material* LegacyDeferredMaterial()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    EnsureBuiltinShaderMaterial(settings->GetBuiltinShaderSetting(BuiltinShaderType::kLegacyDeferred),
                                g_LegacyDeferredMaterial, kLegacyDeferredMinimumPasses);
    return g_LegacyDeferredMaterial;
}

// Serves a single loop run and keeps references to the camera, context, material and input, which
// must all outlive it. It owns the normals texture and the light buffer; the depth copy is only
// recorded here, and the caller has to fetch it with DepthCopy() and then adopt it or give it
// back.
class CameraLegacyDeferredLoopHost final : public LegacyDeferredLoopHost
{
public:
    // The camera's current target is dereferenced here, so CameraCanRenderLegacyDeferred must have
    // accepted the camera first. The target is fixed for the host's life: a later change of the
    // camera's current target does not move these passes.
    CameraLegacyDeferredLoopHost(Camera& camera, CameraCullResults& results, SharedRendererScene* scene,
                                 RenderLoopContext& context, Material& material,
                                 const LegacyDeferredLoopInput& input)
        : m_Camera(camera), m_Scene(scene), m_Context(context), m_Material(material), m_Input(input),
          m_Device(GetGfxDevice()), m_Target(*camera.GetCurrentTargetTexture()),
          m_Lights(camera, results, context)
    {
    }
    // m_DepthCopy is absent here because it outlives the host; releasing it as well would hand the
    // camera a texture that is already back in the pool.
    ~CameraLegacyDeferredLoopHost() override
    {
        GiveBack(m_NormalsSpec);
        GiveBack(m_LightBuffer);
    }

    // ---- LegacyDeferredLightHost
    bool HasVolumeMesh(DeferredLightVolume volume) override { return m_Lights.HasVolumeMesh(volume); }
    // The constructor takes the material by reference, and the host is built only after the null
    // check in RunCameraLegacyDeferredLoop.
    bool HasLegacyDeferredMaterial() override { return true; }
    void FireCameraEvent(int32_t event) override { CameraFireEvent(m_Camera, event); }
    // On failure m_LightBuffer stays null; RenderLegacyDeferredLight then skips its lights and
    // BeginFinalPass binds a plain texture instead.
    bool CreateLightBuffer(bool fake, const ColorRGBAf& clear) override
    {
        const int width = fake ? kLegacyDeferredFakeLightBufferSize : m_Target.GetDataWidth();
        const int height = fake ? kLegacyDeferredFakeLightBufferSize : m_Target.GetDataHeight();
        m_LightBuffer = TakeTemporary(
            width, height, m_Input.hdr ? kRTFormatDefaultHDR : kRTFormatARGB32, kDepthFormatNone,
            fake ? kLegacyDeferredFakeLightBufferName : kLegacyDeferredLightBufferName);
        if (m_LightBuffer == nullptr)
            return false;
        // The fake buffer has a fixed size of its own, so it is bound alone. The real one matches
        // the camera target's size and is bound over that target's depth and stencil, which the
        // light draws need.
        if (fake)
            RenderTextureSetActive(m_LightBuffer);
        else
            BindColors(m_Device, &m_LightBuffer, 1, m_Target, 0);
        // Colour only: with the real buffer the bound depth and stencil are the camera target's
        // and hold what the base pass wrote.
        m_Device.Clear(kGfxClearColor, clear, 1.0f, 0);
        return true;
    }
    void RenderLegacyDeferredLight(const DeferredLightDraw& draw) override
    {
        if (m_LightBuffer != nullptr)
            m_Lights.DrawLight(draw, m_Material, m_Input.hdr ? 1 : 0, *m_LightBuffer, m_Target);
    }

    // ---- LegacyDeferredLoopHost
    void SetFrameValues() override
    {
        ShaderPropertySheet& globals = GetGlobalShaderProperties();
        globals.SetVector(Property("durez_LightmapFade"), &m_Input.fade.x);
        Vector4f center(0.0f, 0.0f, 0.0f, 0.0f);
        if (m_Context.hasShadowCullingData)
        {
            // Only the centre is used from this call; the fade itself comes from m_Input.fade.
            // Without shadow culling data the centre stays (0, 0, 0, 0).
            float distance = 0.0f, radius = 0.0f;
            GetShadowFadeParams(m_Context.shadowCullingData, center, distance, radius);
        }
        globals.SetVector(Property("durez_ShadowFadeCenterAndType"), &center.x);
        // Without render settings "durez_Ambient" is not written and keeps the value it had.
        if (const RenderSettings* settings = GetRenderSettingsPtr())
        {
            const Vector4f value =
                LegacyDeferredAmbient(settings->GetAmbientSkyColor(), PlayerSettingsGetColorSpace() == 1);
            globals.SetVector(Property("durez_Ambient"), &value.x);
        }
    }
    // The only place that sets m_NormalsMade, and only after the texture is bound and cleared.
    // RunCameraLegacyDeferredLoop does not count a run as drawn without it.
    bool SetupNormalsSpec(const DeferredGBufferClear& clear) override
    {
        m_Device.SetUserBackfaceMode(false);
        m_NormalsSpec = TakeTemporary(m_Target.GetDataWidth(), m_Target.GetDataHeight(), kRTFormatARGB32,
                                      kDepthFormatNone, kLegacyDeferredNormalsSpecName);
        if (m_NormalsSpec == nullptr)
            return false;
        // The texture takes the camera target's depth and stencil, so the base pass leaves its
        // depth and stencil references there for the later passes. The loop chooses both the
        // binding flags and what is cleared.
        BindColors(m_Device, &m_NormalsSpec, 1, m_Target, clear.targetFlags);
        m_Device.Clear(clear.clearFlags, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        m_Device.SetViewMatrix(m_Lights.View());
        m_NormalsMade = true;
        return true;
    }
    RenderTexture* NormalsSpecTexture() override { return m_NormalsSpec; }
    void DrawBasePass(const LegacyDeferredQueue& queue) override
    {
        DrawQueue(queue, ShaderPassType::PrePassBase, true, true);
    }
    RenderTexture* RenderDeferredBasePassDepth(const LegacyDeferredQueue& queue) override
    {
        // The lights read positions from this texture: OpenGL ES 2.0 cannot resolve the target's
        // depth into one. It becomes the camera's depth texture, as the depth copy does elsewhere.
        RenderTexture* depth =
            TakeTemporary(m_Target.GetDataWidth(), m_Target.GetDataHeight(), kRTFormatDepth, kDepthFormat24,
                          kLegacyDeferredBasePassDepthName);
        if (depth == nullptr)
            return nullptr;
        // Binding with kRTRequestNoViewport leaves the viewport alone, so the next line must set
        // it to the whole texture. The depth texture stays bound afterwards, until a later step
        // binds another target.
        RenderTextureSetActive(depth, 0, -1, 0, kRTRequestNoViewport);
        m_Device.SetViewport(RectInt{0, 0, depth->GetDataWidth(), depth->GetDataHeight()});
        m_Device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        m_Device.SetViewMatrix(m_Lights.View());
        // No stencil references are set: those the lights use are in the camera target's stencil,
        // not in this texture.
        DrawQueue(queue, ShaderPassType::PrePassBase, false, false);
        m_DepthCopy = depth;
        return depth;
    }
    // Works on a fresh pass state that starts from the global keywords, so the caller's pass state
    // is not changed. Missing build settings count as dynamic batching being on, as in DrawQueue.
    void DrawLeftoverDepth(const dynamic_array<RenderQueueEntry>& leftovers, bool) override
    {
        const BuildSettings* build = GetBuildSettingsPtr();
        GlobalShaderPassState pass;
        pass.keywords = GetGlobalShaderKeywords();
        ReplacementShader replacement;
        RenderDepthPassForQueue(leftovers, m_Scene, replacement, false, pass,
                                MakeDepthPassFrame(m_Camera.GetWorldToCameraMatrix(),
                                                   build == nullptr || build->enableDynamicBatching));
    }
    RenderTexture* CreateDeferredDepthTexture() override
    {
        m_DepthCopy = CameraDeferred::CreateDeferredDepthTexture(m_Device, m_Target);
        return m_DepthCopy;
    }
    // A depth source given by the loop wins over the host's own copy. If `depth` is false or
    // neither texture exists, the depth globals are left as they were; the normals are published
    // independently of that.
    void SetLightPassTextures(RenderTexture* depthSource, bool depth) override
    {
        ShaderPropertySheet& globals = GetGlobalShaderProperties();
        RenderTexture* source = depthSource != nullptr ? depthSource : m_DepthCopy;
        if (depth && source != nullptr)
        {
            globals.SetTextureObject(Property("_CameraDepthTexture"), source);
            globals.SetTextureObject(Property("_LastCameraDepthTexture"), source);
        }
        if (m_NormalsSpec != nullptr)
        {
            globals.SetTextureObject(Property("_CameraNormalsTexture"), m_NormalsSpec);
            globals.SetTextureObject(Property("_LastCameraNormalsTexture"), m_NormalsSpec);
        }
    }
    void ClearStencil() override
    {
        // With the stencil flag alone, the colour and the depth of 1 are ignored; the stencil of
        // the bound target becomes 0.
        m_Device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    }
    void BeginFinalPass(bool hasLightBuffer) override
    {
        // The camera target's colour with the base pass's depth: only the colour is cleared.
        RenderTextureSetActive(&m_Target, 0, -1, 0, kRTRequestNoViewport);
        m_Device.SetViewport(m_Lights.Viewport());
        m_Device.SetProjectionMatrix(m_Lights.Projection());
        m_Device.SetViewMatrix(m_Lights.View());
        const CameraClearValues clear =
            CameraComputeClearValues(m_Camera, m_Device.UsesLinearColorSpace(),
                                     CameraFindSkyboxMaterial(m_Camera) != nullptr, false, 0);
        // A camera whose clear values carry no colour flag keeps what its target already shows
        // beneath the final pass.
        if ((clear.gfxFlags & kGfxClearColor) != 0)
            m_Device.Clear(kGfxClearColor, clear.color, 1.0f, 0);
        Texture* lightBuffer = hasLightBuffer ? static_cast<Texture*>(m_LightBuffer) : nullptr;
        // Reached when the loop reports no light buffer or when none could be made. The choice
        // follows the same HDR flag that sets kHDROnKeyword in DrawQueue, so the texture and the
        // shader variant agree.
        if (lightBuffer == nullptr)
            lightBuffer = m_Input.hdr ? GetBlackTexture() : GetWhiteTexture();
        if (lightBuffer != nullptr)
            GetGlobalShaderProperties().SetTextureObject(Property("_LightBuffer"), lightBuffer);
        // DrawFinalPass sets no stencil state of its own, so the state left by the light draws has
        // to be switched off here or it would still apply to the objects.
        m_Device.SetStencilState(m_Device.CreateStencilState(DeferredStencilOffState()), 0);
    }
    void DrawFinalPass(const LegacyDeferredQueue& queue) override
    {
        DrawQueue(queue, ShaderPassType::PrePassFinal, false, true);
    }
    // Reads both the depth copy and the normals texture, so it has to run after they are made and
    // while the host still holds them.
    RenderTexture* CombineDepthNormals() override
    {
        return CameraDeferred::CombineDepthNormals(m_Device, m_Target, m_DepthCopy, m_NormalsSpec,
                                                   m_Lights.Projection(), m_Lights.View());
    }
    // Called by RunCameraLegacyDeferredLoop after the loop whether or not it drew, so that
    // whatever renders next finds the camera's target, viewport and matrices rather than those of
    // a temporary texture.
    void RestoreCameraTarget() override
    {
        RenderTextureSetActive(&m_Target);
        m_Device.SetViewport(m_Lights.Viewport());
        m_Device.SetProjectionMatrix(m_Lights.Projection());
        m_Device.SetViewMatrix(m_Lights.View());
    }

    RenderTexture* DepthCopy() const { return m_DepthCopy; }
    bool NormalsMade() const { return m_NormalsMade; }

private:
    // The drawn entries (a non-zero base-pass reference) with their passes of `type`, each with its
    // stencil reference in the base pass; without `batching` every node is drawn alone.
    void DrawQueue(const LegacyDeferredQueue& queue, ShaderPassType type, bool stencil, bool batching)
    {
        DeferredGBufferLoop loop(kMemTempAlloc);
        loop.nodes = m_Context.nodes;
        loop.entries.assign(queue.entries.begin(), queue.entries.end());
        loop.forms.assign(queue.forms.begin(), queue.forms.end());
        loop.infos.assign(queue.infos.begin(), queue.infos.end());
        loop.order.assign(queue.order.begin(), queue.order.end());
        // The arrays are parallel, one element per entry. If a length differs, for example 3
        // entries with 2 stencil references, nothing is drawn, which avoids reading past the
        // shorter array.
        if (queue.base.stencilRefs.size() != loop.entries.size() ||
            loop.forms.size() != loop.entries.size() || loop.infos.size() != loop.entries.size())
            return;
        loop.stencilState = DeferredGBufferStencilState();
        // Points into the queue rather than a copy, so the queue must stay unchanged during the
        // draw. It is passed even when `stencil` is false, because a zero reference also marks an
        // entry that is not to be drawn.
        loop.stencilRefs = queue.base.stencilRefs.data();
        loop.setStencil = stencil;
        loop.passType = type;
        // Only the final pass reads the light buffer, so only its shaders get the HDR variant.
        if (type == ShaderPassType::PrePassFinal && m_Input.hdr)
            ShaderKeywordSetEnable(loop.keywords, kHDROnKeyword);
        loop.lighting = m_Input.lighting;
        const BuildSettings* build = GetBuildSettingsPtr();
        loop.dynamicBatching = batching && (build == nullptr || build->enableDynamicBatching);
        DeferredGBufferChunk(loop, m_Device, 0, loop.order.size());
    }

    Camera& m_Camera;
    SharedRendererScene* m_Scene;
    RenderLoopContext& m_Context;
    Material& m_Material;
    // Refers to a local of RunCameraLegacyDeferredLoop, whose inner block ends the host first.
    const LegacyDeferredLoopInput& m_Input;
    GfxDevice& m_Device;
    RenderTexture& m_Target;
    LightBufferDrawer m_Lights;
    RenderTexture* m_NormalsSpec = nullptr;
    RenderTexture* m_LightBuffer = nullptr;
    // Filled by CreateDeferredDepthTexture or RenderDeferredBasePassDepth; null until then.
    RenderTexture* m_DepthCopy = nullptr;
    bool m_NormalsMade = false;
};

// The device's lights read the camera target's depth, or on OpenGL ES 2.0 the base pass's depth
// drawn into a depth texture, which needs the device to sample one.
bool DeviceDrawsLegacyDeferred()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Every renderer but OpenGL ES 2.0 passes without a look at the depth texture capability;
    // OpenGL ES 2.0 passes only with it.
    return caps.renderer != GfxDeviceRenderer::OpenGLES20 || caps.hasNativeDepthTexture;
}

// A target texture of its own with a depth surface (the loop's targets share its depth and stencil),
// on a device whose lights read the target's depth.
bool CameraCanRenderLegacyDeferred(const Camera& camera)
{
    return CameraHasOwnTargetWithDepth(camera) && DeviceDrawsLegacyDeferred();
}
} // namespace

// Uses the same device test as the draw, so culling and drawing agree about the device. Without
// depth textures on OpenGL ES 2.0, 2 becomes 1 while 3 stays 3; on other devices 2 stays 2.
int32_t CameraLegacyDeferredCulledPath(int32_t path)
{
    constexpr int32_t kLegacyDeferredPath = 2;
    constexpr int32_t kForwardPath = 1;
    return path == kLegacyDeferredPath && !DeviceDrawsLegacyDeferred() ? kForwardPath : path;
}

bool RunCameraLegacyDeferredLoop(Camera& camera, CameraCullResults& results, SharedRendererScene* scene,
                                 RenderLoopContext& context, dynamic_array<RenderQueueEntry>& leftovers)
{
    Material* material = LegacyDeferredMaterial();
    // All refusals come before the host is built, since its constructor needs the material, the
    // target and the device.
    if (material == nullptr || !CameraCanRenderLegacyDeferred(camera) || !IsGfxDeviceCreated())
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const ForwardLoopQuality quality = ReadForwardLoopQuality();
    LegacyDeferredLoopInput input;
    // Also fills input.lighting, which DrawQueue later hands to each object pass.
    input.lights = SyncSceneLighting(scene, input.lighting);
    // HDR where the camera's target is a floating-point one: the camera may allow HDR where the
    // device renders no such format (OpenGL ES 2.0's deferred paths, for one).
    input.hdr = camera.GetTargetIsHDR();
    input.cameraClearFlags = int32_t(camera.GetClearFlags());
    input.depthTextureMode = camera.GetDepthTextureMode();
    input.clearStencilAfterLighting = camera.GetClearStencilAfterLightingPass();
    input.deviceSamplesDepth = caps.hasNativeDepthTexture;
    input.deviceRenderer = int32_t(caps.renderer);
    input.shadowDistance = quality.shadowDistance;
    input.qualityShadows = quality.shadows;
    input.fade = FrameFade(context);

    DeferredLoopOutput output;
    bool drawn = false;
    RenderTexture* depthCopy = nullptr;
    {
        // The block ends the host, and with it the normals texture and light buffer, before the
        // result is judged. The depth copy must therefore be read and the camera target restored
        // inside it.
        CameraLegacyDeferredLoopHost host(camera, results, scene, context, *material, input);
        drawn = RenderLegacyDeferredLoop(context, context.opaqueQueue, leftovers, input, host, output) &&
                host.NormalsMade();
        depthCopy = host.DepthCopy();
        host.RestoreCameraTarget();
    }
    if (!drawn)
    {
        // The camera never took this texture over, so it has to go back here; a depth copy may
        // exist even though the run failed.
        GiveBack(depthCopy);
        return false;
    }
    // "Deferred NormalsSpec" goes back to the pool with the host: only the depth copy outlives it.
    if (output.depthTexture != depthCopy)
        output.depthTexture = nullptr;
    // Comes after the check above, so the camera cannot adopt a depth texture that the host has
    // already given back.
    AdoptLoopTextures(camera, output, depthCopy);
    return true;
}

// Example in linear space: (0.5, 0.5, 0.04, 1) becomes about (0.214, 0.214, 0.0031, 1); in gamma
// space it is returned unchanged.
Vector4f LegacyDeferredAmbient(const ColorRGBAf& ambient, bool linearColorSpace)
{
    if (!linearColorSpace)
        return Vector4f(ambient.r, ambient.g, ambient.b, ambient.a);
    return Vector4f(DecodeGammaToLinear(ambient.r), DecodeGammaToLinear(ambient.g),
                    DecodeGammaToLinear(ambient.b), ambient.a);
}
