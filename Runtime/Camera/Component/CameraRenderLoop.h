#pragma once
// A camera's render loops. The default render (RunCameraRenderLoop) hands the cull results' nodes to
// the render-loop driver, which draws the opaque and transparent queues with the forward loop and
// their lights. The least loop below draws without the driver: it clears the
// camera's target, takes the nodes of the cull results' shared scene and draws every (node,
// material) pair with pass 0 of its material. Queues up to 2500 (opaque and alpha-tested) draw front to back;
// later queues back to front by sorting key, then by distance. Consecutive pairs of one material whose nodes
// share one batched-draw callback and hold equal property sheets go to that callback as one run; every other
// pair goes to its node's own draw callback. A node's property sheet (its renderer's own values, such
// as a sprite's texture) is applied over the pass before the node, or its run, is drawn.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/ForwardShadowMaps.h"
#include "Runtime/Utilities/DynamicArray.h"

struct RenderNode;
struct SharedMaterialData;
struct Vector3f;
class Camera;
class CameraShadowMapCache;
struct CameraCullResults;
class Shader;
struct GlobalShaderPassState;

// Queues at or below this draw front to back.
inline constexpr int32_t kRenderLoopLastOpaqueQueue = 2500;

// One (node, material) pair of the loop, in draw order after SortRenderLoopItems.
struct RenderLoopItem
{
    int32_t node = 0;
    // The sub-mesh drawn: the material's index, or within a statically batched node's range of the
    // combined mesh.
    int32_t subMesh = 0;
    int32_t queue = 2000;
    uint32_t sortingKey = 0;
    float distance = 0.0f;
    SharedMaterialData* material = nullptr;
};

// The loop's pairs over `nodes`, each with its queue, sorting key, material and squared distance
// from `cameraPosition`.
void CollectRenderLoopItems(const RenderNode* nodes, size_t count, const Vector3f& cameraPosition,
                            dynamic_array<RenderLoopItem>& items);
// Queue ascending; within queues up to 2500 nearest first, above it by sorting key then farthest
// first. Stable for equal keys.
void SortRenderLoopItems(dynamic_array<RenderLoopItem>& items);
// The length of the run starting at `first`: the pairs of one material whose nodes share one
// non-null batched-draw callback and hold property sheets of equal values (1 for a pair without a
// batched callback).
size_t RenderLoopRunLength(const RenderNode* nodes, const dynamic_array<RenderLoopItem>& items, size_t first);

struct RenderLoopCameraInput;
// What the render-loop driver sorts with, from the camera: its world-to-camera matrix, position,
// pixel rectangle, type, projection and transparency sort mode and axis, with the graphics settings'
// mode and axis while the camera takes them from there.
void CameraGetRenderLoopInput(const Camera& camera, RenderLoopCameraInput& out);

struct RendererGeometryContext;
// The camera values of the per-camera geometry callbacks: its world-to-camera matrix (also the
// depth matrix), the view height at unit depth (perspective) or the view height (orthographic), the
// orthographic flag and its velocity.
void CameraGetRendererGeometryContext(const Camera& camera, RendererGeometryContext& out);
struct SharedRendererScene;
// The results' shared scene (GetSharedRendererScene); the first time, the per-camera geometry
// callbacks run with the camera's values before the scene's nodes are built.
SharedRendererScene* CameraSharedScene(const Camera& camera, CameraCullResults& results,
                                       int32_t renderingPath);

// The whole loop for one camera render.
void RunLeastRenderLoop(Camera& camera, CameraCullResults& results);
// One camera render through the render-loop driver: the cull results' nodes become the opaque and
// transparent queues, each drawn by the forward loop with its lights (the camera's default render).
void RunCameraRenderLoop(Camera& camera, CameraCullResults& results);
struct ShadowedLightEntry;
class RenderLoopContext;
// The forward loop's lookup in the context's shadow-map cache: true when the cache holds a shadow map
// for the record's light (keyed by the light's instance ID) this frame.
bool CameraFindCachedShadowMap(void* userData, const RenderLoopContext& context, ShadowedLightEntry& record);
// A numbered camera event of the loops: before the forward opaque queue (10) the camera's render
// callbacks of kind 1, before the transparent queue (16) those of kind 0, after it (17) those of
// kind 2; other events run none. Then the command buffers attached at the event, whose grab passes
// grab through the camera's grab record (Camera::GetCommandBufferGrabs).
void CameraFireEvent(Camera& camera, int32_t event);
// The camera's own events around its render: after everything it drew (20), and around its halos
// and lens flares (23 before, 24 after).
inline constexpr int32_t kCameraEventAfterEverything = 20;
inline constexpr int32_t kCameraEventBeforeHaloAndLensFlares = 23;
inline constexpr int32_t kCameraEventAfterHaloAndLensFlares = 24;
struct ScreenSpaceShadowCamera;
// The camera's shadow-map hook of the loops: the map is rendered from the cull's caster records and
// stored in the camera's cache, which then owns it (the loop returns it to the pool itself when the
// cache refuses).
struct CameraShadowMapHook
{
    ForwardShadowMapSource source;
    CameraShadowMapCache* cache = nullptr;
};
// Fills the hook (and the screen-space mask's view of the camera it points to) from the camera, its
// cull and the loop's context; false, nothing filled, when the context has no shadow-culling data.
bool FillCameraShadowMapHook(Camera& camera, CameraCullResults& results, RenderLoopContext& context,
                             CameraShadowMapHook& hook, ScreenSpaceShadowCamera& screenSpaceCamera);
// The hook's render (ForwardShadowMapFunc, userData the hook).
bool CameraRenderShadowMap(void* userData, ShadowedLightEntry& record);
// What the screen-space shadow mask reads of the camera: its projection, view, far corners and
// viewport (never stereo on this host, which has no XR device).
void FillScreenSpaceShadowCamera(const Camera& camera, ScreenSpaceShadowCamera& out);

// The depth pass over the results' visible nodes into the active target (which the caller cleared):
// every opaque pair (queue up to 2500) drawn with the shadow-caster pass of its sub-shader, chosen
// through the results' replacement shader and tag (the material's own shader without one), with the
// keywords of passState. Pairs without a sub-shader or a shadow-caster pass are left out.
void CameraRenderDepthPass(Camera& camera, CameraCullResults& results,
                           const GlobalShaderPassState& passState);
// The replacement pass over the results' visible nodes into the active target: every pair whose
// material matches a sub-shader of `replacement` by `tag` drawn with every pass of that sub-shader.
void CameraRenderReplacementPass(Camera& camera, CameraCullResults& results,
                                 const GlobalShaderPassState& passState, Shader* replacement,
                                 const char* tag);
