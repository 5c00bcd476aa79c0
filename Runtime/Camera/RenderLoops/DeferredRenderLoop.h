#pragma once
// The deferred shading loop of a camera whose rendering path is 3: the stages of a deferred frame in
// their fixed order around the G-buffer pass (DeferredGBufferPass.h). The camera supplies what
// touches its targets and materials through DeferredLoopHost: the G-buffer targets and their clears,
// the leftovers' depth, the "Deferred Depth" copy, the reflections, each light's draw, the final copy
// and the depth-normals combine. The loop decides which of them run, in which order and with what.
//
// Lights: the visible lights in the cull's order, the main light last. Each is drawn with the plan of
// DeferredLights.h: a volume mesh the host does not have falls back to a screen quad after the
// once-per-mesh warning.
//
// Threads: main thread; the G-buffer's sort and classification run on worker jobs and its chunks
// wherever the device runs its asynchronous commands.

#include <cstdint>

#include "Runtime/Camera/RenderLoops/DeferredGBufferPass.h"
#include "Runtime/Camera/RenderLoops/DeferredLights.h"
#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class RenderTexture;
struct CulledLight;
struct CulledLights;

// Camera events of the deferred frame.
enum DeferredCameraEvent : int32_t
{
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
};

// What the G-buffer set-up creates and how it clears.
struct DeferredGBufferSetup
{
    DeferredGBufferTargetDesc targets[kDeferredGBufferMaxTargets];
    DeferredGBufferClear clear;
    bool hdr = false;
};

// One light's draw as the loop planned it.
struct DeferredLightDraw
{
    const CulledLight* light = nullptr;
    DeferredLightPlan plan;
    DeferredLightVolume volume = DeferredLightVolume::ScreenQuad;
    // "_LightAsQuad".
    float lightAsQuad = 0.0f;
    DeferredBlendFactors blend;
    // With plan.twoPass: the pre-pass's states and reference.
    DeferredStencilPrepass prepass;
    // "durez_LightmapFade" and "_LightShadowData" (before the shadow map's own values).
    Vector4f lightmapFade{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f lightShadowData{0.0f, 0.0f, 0.0f, 0.0f};
    // The shadow type the keywords get (0: the light draws without shadows).
    int32_t shadowType = 0;
    bool mainLight = false;
    // "_LightPos" (position, 1 / range²), "_LightDir" (direction, 0) and "_LightColor".
    Vector4f lightPos{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f lightDir{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f lightColor{0.0f, 0.0f, 0.0f, 0.0f};
    // "durez_WorldToLight" (not written for an area light) and the volume mesh's world matrix.
    bool hasWorldToLight = false;
    Matrix4x4f worldToLight;
    Matrix4x4f volumeMatrix;
};

// Whether the built-in resources hold a light volume's mesh (both deferred paths ask).
class DeferredVolumeMeshSource
{
public:
    virtual ~DeferredVolumeMeshSource() = default;
    virtual bool HasVolumeMesh(DeferredLightVolume volume) = 0;
};

class DeferredLoopHost : public DeferredVolumeMeshSource
{
public:
    // The graphics settings' deferred shading material exists; without it the loop draws nothing.
    virtual bool HasDeferredMaterial() = 0;
    // The deferred reflections setting is on and its material exists.
    virtual bool HasDeferredReflections() = 0;
    virtual void FireCameraEvent(int32_t event) = 0;
    // Creates, binds and clears the targets; false when they cannot be made (nothing more is drawn).
    virtual bool SetupGBuffer(const DeferredGBufferSetup& setup) = 0;
    virtual GfxDevice& Device() = 0;
    // A G-buffer target made by SetupGBuffer (null when none).
    virtual RenderTexture* GBufferTexture(int32_t index) = 0;
    virtual void DrawLeftoverDepth(const dynamic_array<RenderQueueEntry>& leftovers, bool all) = 0;
    // Makes "Deferred Depth" from the G-buffer depth; the texture (null: none made).
    virtual RenderTexture* CreateDeferredDepthTexture() = 0;
    // Sets "_CameraDepthTexture", "_LastCameraDepthTexture" and "_CameraGBufferTexture0-4".
    virtual void SetGBufferTextures(bool depth) = 0;
    virtual void RenderReflections() = 0;
    virtual void RenderDeferredLight(const DeferredLightDraw& draw) = 0;
    virtual void FinalPass() = 0;
    virtual RenderTexture* CombineDepthNormals() = 0;
    // Binds the camera target again, clearing its stencil when the camera asks for it.
    virtual void RestoreCameraTarget(bool clearStencil) = 0;
    virtual void ReleaseTemporaries() = 0;
};

// What a light's draw needs of the camera besides the device: the two materials' passes and the
// geometry.
class DeferredLightDrawer
{
public:
    virtual ~DeferredLightDrawer() = default;
    // Applies pass 0 of the stencil-write material (the pre-pass).
    virtual void ApplyStencilPass() = 0;
    // Applies pass 0 of the deferred shading material with the light's values.
    virtual void ApplyLightPass(const DeferredLightDraw& draw) = 0;
    // The light's volume mesh with draw.volumeMatrix, or its screen quad for a quad.
    virtual void DrawLightVolume(const DeferredLightDraw& draw) = 0;
};
// One light on the device: the pre-pass when the plan has one (its states, the volume, then colour
// writes back on every target), the light pass with the plan's stencil, raster and depth states and
// the draw. A quad on a device whose front face is inverted is drawn with culling forced off.
void ExecuteDeferredLightDraw(GfxDevice& device, const DeferredLightDraw& draw, bool frontFaceInverted,
                              DeferredLightDrawer& drawer);

// What the loop reads of the camera, the device and the settings.
struct DeferredLoopInput
{
    DeferredGBufferInput gbuffer;
    const CulledLights* lights = nullptr;
    bool hdr = false;
    int32_t cameraClearFlags = 1;
    uint32_t depthTextureMode = 0;
    bool clearStencilAfterLighting = false;
    int32_t maxRenderTargets = 4;
    bool supportsFormat75 = false;
    bool deviceSamplesDepth = true;
    int32_t deviceRenderer = int32_t(GfxDeviceRenderer::OpenGLES3);
    int32_t qualityShadows = 0;
    // The frame's fade vector.
    Vector4f fade{0.0f, 0.0f, 0.0f, 0.0f};
};

struct DeferredLoopOutput
{
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthHasOwnBuffer = false;
};

// The layers at least one visible light leaves out (only they need a stencil bit); 0 without lights.
uint32_t VisibleLightsMaskUnion(const CulledLights* lights);

// One light's draw: keywords' shadow type, plan (with the mesh fallback), blend and fade vectors.
DeferredLightDraw PlanDeferredLightDraw(const CulledLight& light, const LightLayerStencilTable& table,
                                        bool hdr, int32_t qualityShadows, const Vector4f& fade,
                                        DeferredVolumeMeshSource& meshes);
// The lights of the list in order (the main light last) between camera events 6 and 7.
void RenderDeferredLights(const CulledLights& lights, const LightLayerStencilTable& table, bool hdr,
                          int32_t qualityShadows, const Vector4f& fade, DeferredLoopHost& host);

// The whole deferred frame; the leftovers are appended to `leftovers` for the forward loop.
DeferredLoopOutput RenderDeferredShadingLoop(const RenderLoopContext& context,
                                             const dynamic_array<RenderQueueEntry>& queue,
                                             dynamic_array<RenderQueueEntry>& leftovers,
                                             const DeferredLoopInput& input, DeferredLoopHost& host);
