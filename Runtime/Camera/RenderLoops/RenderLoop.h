#pragma once
// The render-loop driver's records: the loop a camera keeps for its life, the context made anew for
// each of its renders (shared by reference count with the render jobs that read it), the flat draw
// entries of the opaque and transparent queues, and the steps that fill them: the camera data the
// sorting reads, the sort distance of a bounds centre, and the queues built from the frame's nodes.
//
// Threads: the context is filled on the main thread before any render job starts and is read-only
// afterwards; its reference count is changed atomically and whoever drops the last reference
// destroys it, on any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoopShaderHelpers.h"
#include "Runtime/Camera/SceneCullingTypes.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class CameraShadowMapCache;
class RenderNodeQueue;
class Shader;
struct SharedMaterialData;
struct SharedRendererScene;

// One visible (node, material) pair. The loops rely on these fields and their widths.
struct RenderQueueEntry
{
    // The replacement shader when one is active, else the material's.
    const Shader* shader = nullptr;
    // (shared-material sort identifier << 20) | the node's 20-bit material identifier; only the upper
    // part when the material has instancing enabled.
    uint32_t materialSortKey = 0;
    uint32_t nodeIndex = 0;
    int16_t renderQueue = 0;
    int16_t subMeshIndex = 0;
    // The replacement shader's matching sub-shader, -1 without replacement.
    int16_t subShaderIndex = -1;
    // Bits 1-15 the material's index in the node's list; bit 0 belongs to the consuming loop.
    uint16_t materialIndex = 0;
    float sortDistance = 0.0f;
    // Distance in front of the camera along its view axis.
    float cameraDepth = 0.0f;
    // With instancing: (mesh identifier << 16) | sub-mesh; else 0.
    uint32_t instancingKey = 0;
    uint32_t sortingValue = 0;
    // Upper 20 bits the sorting group (0xFFFFF none), lower 12 the order inside it.
    uint32_t sortingGroupKey = 0xFFFFF000u;
};
inline constexpr size_t kRenderQueueEntryMaxBytes = 48;
static_assert(sizeof(RenderQueueEntry) <= kRenderQueueEntryMaxBytes, "a queue entry grew");

// The last render queue value drawn as opaque.
inline constexpr int32_t kLastOpaqueRenderQueue = 2500;
inline constexpr uint32_t kNoSortingGroup = 0xFFFFFu;

enum TransparencySortMode : int32_t
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
    kTransparencySortCustomAxis = 3,
};

enum RenderingPathValue : int32_t
{
    kRenderingPathVertexLit = 0,
    kRenderingPathForward = 1,
    kRenderingPathDeferredLighting = 2,
    kRenderingPathDeferredShading = 3,
};

// The loop that draws a camera's opaque geometry on its actual rendering path (already reduced to
// what the device supports): deferred shading and legacy deferred lighting draw their own loops;
// every other path draws through the forward loop.
int32_t RenderLoopDrawnPath(int32_t renderingPath);

class RenderLoopContext;

// A callback placed in a queue's draw order. The forward loop invokes a node of kind
// kRenderLoopCallbackInQueue once the draws of every queue up to the node's have been made and before
// any draw of a higher queue, on the thread that draws that part of the queue; a render that skips
// callback nodes invokes none. Nodes of other kinds are passed over.
using RenderLoopCallbackFunc = void (*)(void* userData, const RenderLoopContext& context,
                                        int32_t renderQueue);
inline constexpr int32_t kRenderLoopCallbackInQueue = 1;
struct RenderLoopCallbackNode
{
    int32_t renderQueue = 2000;
    int32_t kind = kRenderLoopCallbackInQueue;
    RenderLoopCallbackFunc function = nullptr;
    void* userData = nullptr;
};

// What a camera keeps for its whole life: the context of its current render (null between renders)
// and its image filters, the opaque-only list (run after the opaque geometry) and the regular one
// (run at the end of the camera's render), which the camera code fills.
struct RenderLoop
{
    RenderLoopContext* context = nullptr;
    // The last render's context once nothing else held it, emptied and kept for the next render.
    RenderLoopContext* spareContext = nullptr;
    ImageFilterSet imageFilters;
};
RenderLoop* CreateRenderLoop();
// Releases the context still held and the spare one, then frees the loop with both filter lists.
void DestroyRenderLoop(RenderLoop* loop);
// The loop's opaque-only filter list, for the camera code.
dynamic_array<ImageFilter>& RenderLoopGetOpaqueImageFilters(RenderLoop& loop);

// What the camera data step reads of the camera and the graphics settings.
struct RenderLoopCameraInput
{
    Matrix4x4f worldToCamera{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    Vector3f position{0.0f, 0.0f, 0.0f};
    float targetPixelRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t cameraType = 0;
    bool orthographic = false;
    // The camera was never given its own sort mode: the graphics settings' mode and axis apply.
    bool followsDefaultSortMode = true;
    int32_t cameraSortMode = kTransparencySortDefault;
    Vector3f cameraSortAxis{0.0f, 0.0f, 1.0f};
    int32_t settingsSortMode = kTransparencySortDefault;
    Vector3f settingsSortAxis{0.0f, 0.0f, 1.0f};
};

class RenderLoopContext final
    : public ThreadSharedObject<RenderLoopContext, SharedObjectDeleteReleaseOp<RenderLoopContext>>
{
public:
    explicit RenderLoopContext(MemLabelId label);
    ~RenderLoopContext();
    // At the last reference: DestroyRenderLoopContext.
    void OnRelease();
    // Drops the scene reference and the node queues it pointed to.
    void DropScene();

    // Copies of the cull's shadow-culling data and of its scene-culling parameters, taken when the
    // render starts so that render jobs read them after the cull results are gone (zero until then).
    // What they point to inside the cull is not carried over: the camera's culling record and the
    // LOD visibility are null in the copies.
    ShadowCullContext shadowCullingData;
    SceneCullingParameters sceneCullingParameters;
    bool hasShadowCullingData = false;
    // The camera's per-light shadow-map cache (the camera owns it): the shadow code finds there the
    // maps already rendered for a light this frame, so the second eye of a stereo camera reuses them.
    CameraShadowMapCache* shadowMapCache = nullptr;

    Matrix4x4f worldToCameraMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    float targetPixelRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    Vector3f sortAxis{0.0f, 0.0f, 1.0f};
    int32_t cameraType = 0;
    // Always 1, 2 or 3 after the camera data step.
    int32_t transparencySortMode = kTransparencySortPerspective;
    bool skipCallbackNodes = false;
    bool hasReplacementShader = false;
    // The render manager's mode at creation; 2 until set.
    int32_t renderManagerMode = 2;
    // The frame's scene (one reference held) and its two node queues: the loops' nodes and those
    // handed to the camera's command buffers.
    SharedRendererScene* scene = nullptr;
    RenderNodeQueue* nodes = nullptr;
    RenderNodeQueue* commandBufferNodes = nullptr;
    dynamic_array<RenderQueueEntry> opaqueQueue;
    dynamic_array<RenderQueueEntry> transparentQueue;
    // The render's callback nodes, render queue ascending (nodes of one queue in the order given).
    dynamic_array<RenderLoopCallbackNode> callbackNodes;
    RenderLoop* owner = nullptr;
};

// The first step of a render: copies the shadow-culling data and the scene-culling parameters (either
// may be null: the copy stays zero), then stores the camera's shadow-map cache.
void CopyRenderLoopShadowData(RenderLoopContext& context, const ShadowCullContext* shadowCulling,
                              const SceneCullingParameters* sceneCulling,
                              CameraShadowMapCache* shadowMapCache);

// Copies the nodes into the context's callback nodes, ordered by render queue (stable). Nodes without
// a function are left out.
void SetRenderLoopCallbackNodes(RenderLoopContext& context, const RenderLoopCallbackNode* nodes,
                                size_t count);

// Allocates a context (per-frame label, 16-byte aligned, one reference) into the loop's slot, holding
// a reference to the frame's scene when one is given. A context still in the slot is released first.
RenderLoopContext* CreateRenderLoopContext(RenderLoop& loop, SharedRendererScene* scene,
                                           int32_t renderManagerMode);
// Drops the loop's reference to its context (destroying it at zero) and clears the slot.
void ReleaseRenderLoopContext(RenderLoop& loop);
// The last reference's work (OnRelease): the scene reference goes, then the queues (transparent first).
void DestroyRenderLoopContext(RenderLoopContext& context);

void SetupContextCameraData(RenderLoopContext& context, const RenderLoopCameraInput& camera,
                            bool skipCallbackNodes, bool hasReplacementShader);

// The sort distance of a centre (larger is nearer in modes 1 and 3) and its camera-space z. Answers
// false, writing nothing, for a mode other than 1, 2 or 3.
bool ComputeSortDistance(const RenderLoopContext& context, const Vector3f& center, float fudge,
                         float& distance, float& cameraSpaceZ);

// What the queue building reads of one node.
struct RenderQueueNodeInput
{
    // Bits 6 and 7 both set: the node is drawn by neither queue.
    uint32_t cullingFlags = 0;
    Vector3f boundsCenter{0.0f, 0.0f, 0.0f};
    uint32_t sortingValue = 0;
    uint32_t sortingGroupKey = 0xFFFFF000u;
    float sortingFudge = 0.0f;
    int32_t firstSubMesh = 0;
    int32_t subMeshCount = 0;
    uint32_t meshID = 0;
    int32_t materialCount = 0;
};
inline constexpr uint32_t kRenderNodeCulledBothBits = (1u << 6) | (1u << 7);

// What it reads of one of the node's materials.
struct RenderQueueMaterialInput
{
    const Shader* shader = nullptr;
    // The material's shared data (its own tag overrides), when the source has it.
    const SharedMaterialData* data = nullptr;
    uint32_t sharedSortID = 0;
    uint32_t materialID = 0; // the node's identifier for the material; the low 20 bits are used
    bool instancingEnabled = false;
    // Not negative: replaces the shader's queue.
    int32_t customRenderQueue = -1;
    int32_t shaderRenderQueue = 2000;
};

// One record of the frame's sorting-group table.
struct SortingGroupRecord
{
    Vector3f center{0.0f, 0.0f, 0.0f};
    Vector3f extents{0.0f, 0.0f, 0.0f};
    uint32_t sortingValue = 0;
};

// The frame's nodes as the queue building sees them.
class RenderQueueSource
{
public:
    virtual ~RenderQueueSource() = default;
    virtual size_t GetNodeCount() const = 0;
    virtual void GetNode(size_t index, RenderQueueNodeInput& out) const = 0;
    // False when the node has no material in that slot (nothing is drawn for it).
    virtual bool GetMaterial(size_t node, int32_t material, RenderQueueMaterialInput& out) const = 0;
    // With a replacement shader: the sub-shader whose replacement tag matches the material's
    // shader (negative: none matches) and that sub-shader's render queue.
    virtual int32_t FindReplacementSubShader(const RenderQueueMaterialInput& material) const = 0;
    virtual int32_t GetReplacementRenderQueue(int32_t subShader) const = 0;
};

struct RenderQueueBuildInput
{
    const RenderQueueSource* source = nullptr;
    const SortingGroupRecord* sortingGroups = nullptr;
    size_t sortingGroupCount = 0;
    // Non-null: every entry draws with it (materials without a matching sub-shader are left out).
    const Shader* replacementShader = nullptr;
};

// Appends one entry per (node, material) pair to the context's opaque or transparent queue.
void BuildRenderQueues(RenderLoopContext& context, const RenderQueueBuildInput& input);

struct RenderNode;
// The frame's render nodes as a queue source: culling flags from the node's flag word, its sorting
// fudge and its materials' sort identifiers. With a replacement shader and a tag, a material's
// sub-shader is the replacement's one whose tag value equals the material's (its own override
// first, then its shader's), and a material without the tag is left out; with no tag every
// material takes the replacement's first sub-shader.
class RenderNodeQueueSource final : public RenderQueueSource
{
public:
    RenderNodeQueueSource(const RenderNode* nodes, size_t count) : m_Nodes(nodes), m_Count(count) {}
    RenderNodeQueueSource(const RenderNode* nodes, size_t count, const ReplacementShader& replacement)
        : m_Nodes(nodes), m_Count(count), m_Replacement(replacement)
    {
    }
    size_t GetNodeCount() const override { return m_Count; }
    void GetNode(size_t index, RenderQueueNodeInput& out) const override;
    bool GetMaterial(size_t node, int32_t material, RenderQueueMaterialInput& out) const override;
    int32_t FindReplacementSubShader(const RenderQueueMaterialInput& material) const override;
    int32_t GetReplacementRenderQueue(int32_t subShader) const override;

private:
    const RenderNode* m_Nodes;
    size_t m_Count;
    ReplacementShader m_Replacement;
};

// What a camera render is made of beyond the queues, in the order RunRenderLoop calls them. The
// camera code supplies them; a test records them.
class RenderLoopSteps
{
public:
    virtual ~RenderLoopSteps() = default;
    virtual bool GetWireframe() const = 0;
    virtual void SetWireframe(bool on) = 0;
    // Draws a queue through the forward loop. flags: kRenderLoopNoXREyeViewport.
    virtual void RunForwardLoop(RenderLoopContext& context, dynamic_array<RenderQueueEntry>& queue,
                                bool opaque, bool dynamicBatching, bool clearFirst, uint32_t flags) = 0;
    // The camera's skybox with the command buffers around it, when it clears to one.
    virtual void DrawSkybox(RenderLoopContext& context) = 0;
    // Draws the opaque queue through the deferred shading loop and appends what that loop leaves to
    // the forward loop to `leftovers`; false when the camera cannot draw it, and the driver then draws
    // the whole opaque queue through the forward loop.
    virtual bool RunDeferredShadingLoop(RenderLoopContext& context,
                                        dynamic_array<RenderQueueEntry>& leftovers) = 0;
    // The same for the legacy deferred lighting loop (rendering path 2).
    virtual bool RunLegacyDeferredLoop(RenderLoopContext& context,
                                       dynamic_array<RenderQueueEntry>& leftovers) = 0;
    virtual void RenderMotionVectors(RenderLoopContext& context) = 0;
    virtual void RenderHalos(RenderLoopContext& context) = 0;
    // true: the temporary-texture pool takes the camera's stereo mode; false: back to none.
    virtual void SetTemporaryTextureStereo(RenderLoopContext& context, bool cameraMode) = 0;
    virtual void RenderImageEffects(RenderLoopContext& context, bool opaqueOnly) = 0;
    virtual void LoadCameraMatrices(RenderLoopContext& context, bool jittered) = 0;
};
inline constexpr uint32_t kRenderLoopNoXREyeViewport = 0x80u;

// One camera render as the driver sees it.
struct RenderLoopFrame
{
    int32_t renderingPath = kRenderingPathForward;
    RenderLoopCameraInput camera;
    RenderQueueBuildInput queues;
    bool skipCallbackNodes = false;
    bool jitteredTransparentProjection = false;
    // Callbacks placed in the queues' draw order (copied into the context).
    const RenderLoopCallbackNode* callbackNodes = nullptr;
    size_t callbackNodeCount = 0;
    // The cull's shadow-culling data and scene-culling parameters (copied into the context) and the
    // camera's shadow-map cache (handed over); each may be null.
    const ShadowCullContext* shadowCulling = nullptr;
    const SceneCullingParameters* sceneCulling = nullptr;
    CameraShadowMapCache* shadowMapCache = nullptr;
};

// Fills the loop's context (shadow copies and cache, camera data, callback nodes, queues) and runs the
// frame's steps in their fixed order: opaque geometry, skybox, motion vectors, halos, opaque-only image
// effects, transparent geometry, the jittered matrices again and the wireframe flag as it was. The context
// must have been made for this render (CreateRenderLoopContext); without one nothing runs.
void RunRenderLoop(RenderLoop& loop, const RenderLoopFrame& frame, RenderLoopSteps& steps);
