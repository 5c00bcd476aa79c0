#pragma once
// The camera's render entry: culling a camera, rendering it (from the render manager's walks or on
// its own), clearing its target, and the stages around the render loop (skybox, halos and flares,
// the GUI layer). It also installs the camera operations the render manager calls.
//
// Guards: a camera culls once at a time (m_IsCulling), renders once at a time (m_IsRendering) and runs
// one standalone render at a time (m_IsStandaloneRendering); every exit path clears the flag it set.
// Scripts are called in this order: "OnPreCull" (and Camera.FireOnPreCull) before the cull,
// "OnPreRender" (and Camera.FireOnPreRender) before the render, "OnPostRender" (and
// Camera.FireOnPostRender) after the render loop; replacement renders call none of the render ones.
//
// Under an active scriptable pipeline a camera is not culled or drawn here: it is handed to the
// pipeline (CameraRenderThroughPipeline). This host has no VR device and no global-illumination kit:
// their branches are never taken. The GUI-layer stage draws the camera's enabled GUI layer
// (GUILayer.h); the skybox stage draws the camera's sky (SkyboxRendering.h). A walk groups its
// cameras into camera stacks; a standalone render is a stack of its own.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "Runtime/Camera/CameraCullingData.h"
#include "Runtime/Camera/Component/CameraTypes.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowCasterCullJobs.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class Shader;
struct GlobalShaderPassState;

// Every camera that exists, in creation order.
const dynamic_array<Camera*>& AllCameras();

// Cull flags.
enum CameraCullFlags : uint32_t
{
    kCameraCullIfInactive = 1,
    kCameraCullOcclusion = 2,
    kCameraCullShadowCasters = 4,
    kCameraCullSceneFlag = 8,
    kCameraCullStereoCombined = 16,
};

// Render flags of a camera render (only the low 16 bits reach clears).
enum CameraRenderEntryFlags : uint32_t
{
    kCameraRenderIfInactive = 1,
    kCameraRenderSetupViewport = kCameraRenderFlagSetupViewport, // the same bit the render setup reads
    kCameraRenderStandalone = 0x10,
    kCameraRenderReplacement = 0x40,
};

// Flags of ClearCamera beyond the render flags.
inline constexpr uint32_t kCameraClearNoDepth = 0x10000u;

// What one cull is asked for.
struct CullingRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTagID = 0;
    uint32_t cullFlags = 0;
};

// The camera values a cull carries beyond the scene culling parameters.
struct CameraCullingParameters
{
    CullingParameters culling;
    int32_t renderingPath = 1;
    float farPlaneBase = 0.0f;
    bool cullShadowCasters = false;
    bool sceneFlag = false;
    bool stereoCombined = false;
    int32_t batchSize = 256;
    bool qualityAllowsSceneFeature = false;
};

// The cull results of a camera with what its cull stored for the render: the culling parameters
// (alive for the whole cull), the replacement shader and tag, and the rendering path.
struct CameraCullResults : CullResults
{
    CameraCullingParameters m_CameraParameters;
    Shader* m_ReplacementShader = nullptr;
    core::string m_ReplacementTag;
    int32_t m_RenderingPath = 1;
    // With shadow-casting lights: the camera's culling record the shadow-culling context was built
    // from (the caster records are the base's; they read it until their jobs complete, so they go
    // first).
    CameraCullingData m_ShadowCullingData;

    CameraCullResults() = default;
    ~CameraCullResults() { ForgetShadowCasterCulling(*this); }
    CameraCullResults(const CameraCullResults&) = delete;
    CameraCullResults& operator=(const CameraCullResults&) = delete;
};
// Brings used camera results back to what new ones hold (ResetCullResults, then the camera's values),
// so that one set serves camera after camera.
void ResetCameraCullResults(CameraCullResults& results);

// One render of a camera after its cull: perform(camera, rendering path, results).
class CameraPerformRenderFunction
{
public:
    virtual ~CameraPerformRenderFunction() = default;
    virtual void Perform(Camera& camera, int32_t renderingPath, CameraCullResults& results) = 0;
};
// The default render: the render-loop driver and the forward loop over the results' shared scene
// (RunCameraRenderLoop, CameraRenderLoop.h).
CameraPerformRenderFunction& CameraDefaultPerformRenderFunction();

// The culling parameters of the camera (PrepareCameraCullingParameters) with the flags of a cull.
void CameraPrepareCullingParameters(const Camera& camera, int32_t renderingPath, uint32_t cullFlags,
                                    CameraCullingParameters& parameters);

// Culls with flags 1|4|8 (plus 2 with occlusion culling) and the given replacement.
bool CameraCull(Camera& camera, Shader* replacementShader, const core::string& replacementTag,
                CameraCullResults& results);
// Culls with flags extra|4|8 (plus 2 with occlusion culling) and the camera's own replacement.
bool CameraCull(Camera& camera, CameraCullResults& results, uint32_t extraFlags);

// Called after a camera renders (when it is active and enabled, or rendered while inactive), after
// its GUI layer; set by the areas above the camera (the GI debug view). Null: nothing.
using CameraRenderedHook = void (*)();
void SetCameraRenderedHook(CameraRenderedHook hook);
CameraRenderedHook GetCameraRenderedHook();

// Whether the device holds what the current render of `camera` set up for it (targets, viewport, its
// own matrices and built-in values) and nothing has run since that could have changed it: true from
// that set-up until the render's perform function returns, for a render that set the viewport up
// with the camera's own matrices; any other camera render started meanwhile ends it. The render
// loop asks it before setting the same state up again.
bool CameraStateIsAsItsRenderSetItUp(const Camera& camera);

// The built-in render of a culled camera. `matrices` may be null (the camera's own are built).
void CameraRender(Camera& camera, CameraCullResults& results, GlobalShaderPassState& context,
                  const CameraRenderMatrices* matrices, uint32_t flags, CameraPerformRenderFunction& perform,
                  RenderManagerPostRenderCallback postRender);
void CameraRenderWithDefaultFunction(Camera& camera, CameraCullResults& results,
                                     GlobalShaderPassState& context, uint32_t flags,
                                     RenderManagerPostRenderCallback postRender);
// A render of one camera outside the frame walk (Camera.Render): pre-render scene update, cull and
// render with flags | 1 (| 0x41 with a replacement shader), with the caller's render state kept
// unless flags has 0x10. A null perform function takes the default one. Under an active scriptable
// pipeline the camera is not culled here: it goes through CameraRenderThroughPipeline instead, with
// flags | 1 and the pipeline callback and its data (the built-in render does not use them).
void CameraStandaloneRender(Camera& camera, uint32_t flags, Shader* replacementShader,
                            const core::string& replacementTag, CameraPerformRenderFunction* perform,
                            ScriptableRenderCallback pipelineCallback = nullptr,
                            void* pipelineCallbackData = nullptr);
// Keywords the pass context of every standalone render starts with (none by default): a cube-face
// render of one eye of an omni-directional stereo pair sets the eye keyword for its face. Indices
// outside the 256-keyword set are ignored.
void SetCameraStandaloneRenderKeyword(int keyword, bool enabled);
bool CameraStandaloneRenderHasKeyword(int keyword);
// One camera handed to the active scriptable pipeline: refused (with a warning) while the camera is
// rendering; the before-render callbacks, the pre-render scene update and the pipeline's render of
// the camera alone, then (rendering over) its GUI layer and the buffers of camera event 20. A camera
// the callbacks made invalid is warned about and not handed over. The callback and its data (either
// may be null) go to the pipeline's render call, whose context carries them while the pipeline
// renders. The flags are read as the built-in render reads them at its end: the GUI layer and the
// buffers of event 20 run when they hold kCameraRenderIfInactive or the camera is active and
// enabled, and the GUI layer not with kCameraRenderReplacement.
void CameraRenderThroughPipeline(Camera& camera, uint32_t flags, ScriptableRenderCallback callback,
                                 void* callbackData);

// The clear a camera asks for: the device's clear flags (kGfxClear...) and colour.
struct CameraClearValues
{
    uint32_t gfxFlags = 0;
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 0.0f};
};
CameraClearValues CameraComputeClearValues(const Camera& camera, bool linearColorSpace,
                                           bool hasSkyboxMaterial, bool prefersFullClear, uint32_t flags);
// Clears the camera's render rectangle (scissored) on the current device.
void ClearCamera(Camera& camera, uint32_t flags);
// The skybox stage (clear flags 1 with a skybox material): camera event 14, the sky, event 15.
void CameraRenderSkybox(Camera& camera);

// Completes pending particle jobs and applies the renderer scene's pending changes before a camera
// renders.
void CameraPreRenderSceneUpdate();

// The global callbacks run with each camera before its render.
using CameraGlobalCallback = void (*)(Camera& camera);
void SetCameraBeforeRenderCallback(CameraGlobalCallback callback);

// Installs (or removes) the camera operations of the render manager; the camera class does it when
// it initialises.
void InstallCameraRenderManagerHooks(bool install);
