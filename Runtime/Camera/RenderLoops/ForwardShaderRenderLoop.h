#pragma once
// The forward loop: draws one queue of a camera render (opaque or transparent) with the forward and
// vertex-lit passes of its shaders. Prepare (main thread) chooses each entry's sub-shader, builds
// its light block (main directional light, additive per-pixel lights, up to four vertex lights,
// the spherical-harmonics remainder) from the node's per-object light list, expands the usable
// passes into 16-byte pass items and sorts them; the items are then drawn through the device's
// asynchronous commands in chunks, each chunk with its own batch renderer and per-draw state.
//
// The prepared loop is immutable once drawing starts: chunks read the entries, light blocks and
// items and write only their own scratch. The host (the camera) supplies what lies outside the
// loop: its events, the target clear, fog and the view matrix.
//
// Shadows: the loop asks its shadow hooks for a map per shadowed light (the camera's hook renders it,
// RenderForwardShadowMap); a light without one draws without shadows. The receivers of a light with a
// map are drawn with its shadow keywords, "_ShadowMapTexture", the world-to-shadow matrices and, for
// a directional light, the cascade values. After drawing, the loop drops the maps' job headers and
// returns the maps it owns (those in no cache) to the temporary-texture pool.
//
// Threads: prepare and the job set-up run on the main thread. Prepare ends by scheduling the sort of
// the pass items on a worker job (sortFence) and returns; the main thread renders the shadow maps
// meanwhile. With several drawing jobs and callback nodes, a second job chained on the sort's fence
// walks the sorted items for each chunk's callback-node cursor (chunkStartFence). The device runs the
// chunks once the last of these fences completes, wherever it runs its asynchronous commands (on the
// calling thread on every device here); it returns only once every chunk ran, so the loop lives on
// the caller's stack. Without a job system the sort and the walk run on the calling thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/ObjectLighting.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class RenderNodeQueue;
class RenderTexture;
class ShadowMapJobHeader;
struct CulledLights;
struct PerObjectLightLists;
struct RenderNode;
struct SharedMaterialData;
class Shader;
namespace ShaderScript
{
struct Pass;
struct SubShader;
struct IntShader;
} // namespace ShaderScript

// One pass of one queue entry to draw.
struct ForwardPassItem
{
    const ShaderScript::Pass* pass = nullptr;
    uint32_t entryIndex = 0;
    // ForwardPassItemBits.
    uint32_t word = 0;

    uint32_t PassIndex() const { return word & 0xFFu; }
    ShaderPassType PassType() const { return ShaderPassType((word >> 8) & 0xFFu); }
};
enum ForwardPassItemBits : uint32_t
{
    kForwardItemPassIndexMask = 0xFFu,
    kForwardItemPassTypeShift = 8,
    kForwardItemFirstPass = 1u << 24,
    kForwardItemMultiPass = 1u << 25,
    kForwardItemNewGrab = 1u << 26,
};
inline constexpr size_t kForwardPassItemBytes = 16;
static_assert(sizeof(ForwardPassItem) == kForwardPassItemBytes, "a pass item is 16 bytes");

// The loop's flag byte.
enum ForwardLoopFlags : uint8_t
{
    kForwardLoopShadows = 1u << 0,
    kForwardLoopDynamicBatching = 1u << 1,
    kForwardLoopInstancing = 1u << 2,
    kForwardLoopScreenSpaceShadows = 1u << 3,
    kForwardLoopGrabPass = 1u << 4,
};

// Render-queue ranges of the two queues the loop draws.
inline constexpr int32_t kForwardOpaqueQueueFirst = 0;
inline constexpr int32_t kForwardOpaqueQueueLast = 2501;
inline constexpr int32_t kForwardTransparentQueueLast = 5000;
// The fewest pass items a drawing job is given.
inline constexpr size_t kForwardLoopMinItemsPerJob = 64;
// Camera events around the two queues.
enum ForwardLoopCameraEvent : int32_t
{
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
};

// The pass filter: whether a pass of an entry is drawn. disabledTags are the material's disabled
// light-mode tags.
bool ForwardPassIsUsable(bool softVegetation, uint32_t passFlags, ShaderPassType passType, bool lightmapped,
                         bool vertexLit, bool hasAdditiveLights, ShaderTagID lightModeTag,
                         const int32_t* disabledTags, size_t disabledCount);

// What the two orders read of an entry besides the entry itself: its shader's instance identifier and
// its node's static batch, lightmaps and ordering value, gathered once by prepare so that sorting
// never reaches into the render nodes.
struct ForwardEntrySortKey
{
    int32_t shaderID = 0;
    // -1: the node is not statically batched.
    int32_t staticBatchIndex = -1;
    // Both 16-bit lightmap indices as one value.
    uint32_t lightmapIndices = 0;
    uint16_t staticBatchFirstSubMesh = 0;
    // The node's 16-bit ordering value.
    uint16_t nodeOrder = 0;
};
static_assert(sizeof(ForwardEntrySortKey) == 16, "an entry's sort key is 16 bytes");

// What the two orders read besides the items.
struct ForwardSortInput
{
    const RenderQueueEntry* entries = nullptr;
    // One per entry.
    const ForwardEntrySortKey* keys = nullptr;
    // Coarse near-to-far buckets in the opaque order.
    bool distanceSort = true;
};
// Whether the opaque order buckets by distance: camera opaque sort mode 1 on, 0 on unless the
// device removes hidden surfaces itself, any other mode off.
bool ForwardDistanceSortEnabled(int32_t opaqueSortMode, bool deviceHiddenSurfaceRemoval);

struct ForwardOpaqueLess
{
    const ForwardSortInput* input;
    bool operator()(const ForwardPassItem& a, const ForwardPassItem& b) const;
};
struct ForwardTransparentLess
{
    const ForwardSortInput* input;
    bool operator()(const ForwardPassItem& a, const ForwardPassItem& b) const;
};

// How the items are split over drawing jobs: the device's count for the items (1 with a grab
// pass), at least kForwardLoopMinItemsPerJob items each; chunks are the non-empty jobs.
struct ForwardJobSplit
{
    int jobs = 1;
    size_t itemsPerJob = 0;
};
ForwardJobSplit ForwardLoopSplitJobs(GfxDevice& device, size_t itemCount, bool grabPass);

// One drawing job's share of the items, and where the queue's callback nodes stand at its start.
struct BatchRendererStorage;

struct ForwardChunk
{
    size_t first = 0;
    size_t last = 0;
    // The first callback node of the context not yet passed, and the render queue drawn last before
    // the chunk (below the pass's first queue for the first chunk). Set by the chunk-start walk.
    size_t callbackCursor = 0;
    int32_t currentQueue = 0;
    // The pass's render queues: [firstQueue, lastQueue).
    int32_t firstQueue = 0;
    int32_t lastQueue = 0;
    bool lastChunk = false;
    // Storage kept for the chunk's batch renderer (null: its own).
    BatchRendererStorage* batchStorage = nullptr;
};

// The quality level's values the loop reads.
struct ForwardLoopQuality
{
    int32_t pixelLightCount = 4;
    int32_t shadows = 0;
    float shadowDistance = 0.0f;
    int32_t shadowProjection = 1;
    int32_t shadowmaskMode = 0;
    bool softVegetation = false;
};
// The current quality level's values (the defaults above without quality settings).
ForwardLoopQuality ReadForwardLoopQuality();

// One shadow-casting light that lights at least one receiver of the queue, with the bounds of its
// receivers. hasMap is set when a shadow map was rendered or found for it.
struct ShadowedLightEntry
{
    const CulledLight* light = nullptr;
    Vector3f receiverBoundsMin{0.0f, 0.0f, 0.0f};
    Vector3f receiverBoundsMax{0.0f, 0.0f, 0.0f};
    bool hasMap = false;
    // The map was found in the context's shadow-map cache (rendered earlier this frame).
    bool cached = false;
    // With hasMap: the map and what its receivers read of it (the screen-space mask in place of a
    // directional map resolved on screen; outside stereo the map itself has then gone back to the
    // pool and shadowMap is null).
    RenderTexture* shadowMap = nullptr;
    TextureID mapTexture = kNoTextureID;
    int32_t mapDimension = 2;
    // The 2D map keeps its depth packed into 8-bit colour (no depth textures on the device).
    bool packedDepth = false;
    // The size of the texture the receivers read ("_ShadowOffsets0-3" follow it).
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    // Receivers read the screen-space mask ("SHADOWS_SCREEN"); the record owns the mask while
    // ownsMask is set (it went into no cache).
    bool screenSpace = false;
    RenderTexture* screenSpaceMask = nullptr;
    bool ownsMask = false;
    Matrix4x4f worldToShadow[4] = {};
    float splitDistances[5] = {};
    Vector4f splitSpheres[4] = {};
    int32_t cascadeCount = 1;
    // The light's shadow type (1 hard, 2 soft) and "_LightShadowData".
    int32_t shadowType = 0;
    Vector4f lightShadowData{0.0f, 0.0f, 0.0f, 1.0f};
    // The map's job header when the loop prepared it (one reference, dropped after drawing), and
    // whether the loop returns the map to the pool after drawing (it went into no cache).
    ShadowMapJobHeader* job = nullptr;
    bool ownsMap = false;
};
// Renders (or finds) the shadow map of a record and binds it; false: no shadow map, the light draws
// without shadows. Null in the input answers false for every light.
using ForwardShadowMapFunc = bool (*)(void* userData, ShadowedLightEntry& record);
// Looks the record's light up in the context's shadow-map cache (context.shadowMapCache, not null
// when called) and binds a map found there; false: none cached.
using ForwardShadowCacheFindFunc = bool (*)(void* userData, const RenderLoopContext& context,
                                            ShadowedLightEntry& record);

// What lies outside the loop, supplied by the camera.
class ForwardLoopHost
{
public:
    virtual ~ForwardLoopHost() = default;
    virtual void FireCameraEvent(int32_t event) = 0;
    virtual void ClearTarget() = 0;
    virtual void ApplyFog() = 0;
    virtual void LoadViewMatrix() = 0;
    // Binds the camera's target again after shadow maps were drawn into their own.
    virtual void RestoreTarget() {}
};

// A queue entry's shader as the loop reads it: its runtime form and instance identifier. Null in the
// input: the shader's own.
struct ForwardShaderView
{
    const ShaderScript::IntShader* form = nullptr;
    int32_t instanceID = 0;
};
using ForwardShaderLookupFunc = ForwardShaderView (*)(void* userData, const Shader* shader);
// The lookup used when none is given: the shader's own runtime form and instance identifier.
ForwardShaderView OwnShaderForm(void* userData, const Shader* shader);

// Applies a pass of a material on the device; answers the pass handle, -1 when it cannot be set up.
// Null in the input: the material's own pass application.
using ForwardPassApplyFunc = int32_t (*)(void* userData, GfxDevice& device, SharedMaterialData& material,
                                         ShaderScript::Pass& pass, ShaderKeywordSet& keywords);

// One queue's inputs besides the context.
struct ForwardLoopInput
{
    int32_t renderingPath = kRenderingPathForward;
    ForwardLoopQuality quality;
    // Build and device settings.
    bool enableDynamicBatching = true;
    int32_t opaqueSortMode = 0;
    bool deviceHiddenSurfaceRemoval = false;
    // The frame's lights and the per-node lists into them (both may be null: no lights).
    const CulledLights* lights = nullptr;
    const PerObjectLightLists* lightLists = nullptr;
    ObjectLightingContext lighting;
    // The scene's lightmap settings the nodes' lightmap keywords and textures come from (null: no
    // node is drawn lightmapped). Held by the scene for the render.
    const SharedLightmapSettingsData* lightmaps = nullptr;
    ForwardLightDefaultTextures defaultTextures;
    ForwardLoopHost* host = nullptr;
    ForwardPassApplyFunc applyPass = nullptr;
    void* applyPassUserData = nullptr;
    // Shadows: the build's settings and the device's support; receivers are collected only when
    // all allow them and the quality level has shadows within a distance above 0.
    bool buildHasShadows = true;
    bool buildHasLocalLightShadows = true;
    bool buildHasSoftShadows = true;
    bool deviceSupportsShadows = true;
    // The device turns soft shadows off.
    bool deviceSoftShadowsOff = false;
    ForwardShadowMapFunc renderShadowMap = nullptr;
    void* renderShadowMapUserData = nullptr;
    // The camera's cache lookup; null: nothing is ever cached.
    ForwardShadowCacheFindFunc findCachedShadowMap = nullptr;
    void* findCachedShadowMapUserData = nullptr;
    ForwardShaderLookupFunc shaderLookup = nullptr;
    void* shaderLookupUserData = nullptr;
    // The device the loop draws on; null: the current one.
    GfxDevice* device = nullptr;
};

// What a prepared queue holds; chunks read it only.
struct ForwardShaderRenderLoop
{
    explicit ForwardShaderRenderLoop(MemLabelId label);
    // Completes the sort and chunk-start jobs still reading the loop, then releases what its shadow
    // records still hold (ForwardLoopReleaseShadowMaps).
    ~ForwardShaderRenderLoop();
    ForwardShaderRenderLoop(const ForwardShaderRenderLoop&) = delete;
    ForwardShaderRenderLoop& operator=(const ForwardShaderRenderLoop&) = delete;
    RenderLoopContext* context = nullptr;
    RenderNodeQueue* nodes = nullptr;
    const CulledLights* lights = nullptr;
    ForwardPassApplyFunc applyPass = nullptr;
    void* applyPassUserData = nullptr;
    dynamic_array<RenderQueueEntry> entries;
    // Per entry its shader's runtime form (null: the entry is skipped) and instance identifier.
    dynamic_array<const ShaderScript::IntShader*> entryForms;
    dynamic_array<ForwardEntrySortKey> entrySortKeys;
    dynamic_array<uint32_t> lightBlockOffsets;
    ForwardLightBlockArray lightBlocks;
    dynamic_array<ForwardPassItem> passItems;
    // The grab textures the queue's grab passes asked for (RegisterGrabPass).
    dynamic_array<int32_t> grabPasses;
    // The main directional shadow light (null when none), its record, and every other shadowed
    // light with receivers.
    const CulledLight* mainShadowLight = nullptr;
    ShadowedLightEntry mainShadow;
    dynamic_array<ShadowedLightEntry> otherShadows;
    ObjectLightingContext lighting;
    const SharedLightmapSettingsData* lightmaps = nullptr;
    ForwardLightDefaultTextures defaultTextures;
    int32_t shadowProjection = 1;
    float shadowDistance = 0.0f;
    // Soft shadow keywords are allowed (build, quality level and device).
    bool softShadows = false;
    bool vertexLit = false;
    bool opaque = true;
    uint8_t flags = 0;
    // What the sort job reads, its fence, and the chunk-start walk's.
    ForwardSortInput sortInput;
    JobFence sortFence;
    JobFence chunkStartFence;
};

inline constexpr uint32_t kNoLightBlock = 0xFFFFFFFFu;

// Prepare: entries, sub-shaders (stored back into the copied entries), light blocks and pass items,
// whose sort is then scheduled (loop.sortFence). Main thread.
void ForwardLoopPrepare(ForwardShaderRenderLoop& loop, RenderLoopContext& context,
                        const dynamic_array<RenderQueueEntry>& queue, const ForwardLoopInput& input,
                        bool opaque);
// Waits for the sort: the pass items are in draw order afterwards.
void ForwardLoopSyncSort(ForwardShaderRenderLoop& loop);
// The chunk-start walk over sorted items: for each chunk's first item, the callback-node cursor and
// the current render queue as drawing the items before it leaves them.
void ForwardLoopAssignChunkStarts(const ForwardShaderRenderLoop& loop, ForwardChunk* chunks, size_t count);
// The chunks of a split, each with the pass's queue range and the first chunk's start.
void ForwardLoopMakeChunks(const ForwardShaderRenderLoop& loop, const ForwardJobSplit& split,
                           dynamic_array<ForwardChunk>& chunks);
// The shadow map of the main shadow record and of every other record: one found in the context's
// shadow-map cache is bound as it is; otherwise the receiver bounds grow by 0.01 and the map is asked
// for. Loop flag kForwardLoopShadows is set when at least one exists.
void ForwardLoopRenderShadowMaps(ForwardShaderRenderLoop& loop, const ForwardLoopInput& input);
// Drops the job headers of the shadow records and returns the maps the loop owns to the pool.
void ForwardLoopReleaseShadowMaps(ForwardShaderRenderLoop& loop);
// The shadow record of a light for a draw: for a node that receives shadows within the shadow
// distance, the main record for the main shadow light, else the light's other record; only records
// with a map, else null.
const ShadowedLightEntry* ForwardLoopFindShadow(const ForwardShaderRenderLoop& loop, const CulledLight* light,
                                                bool receivesInRange);
// Draws a chunk's items of a prepared, sorted loop with its own batch renderer, invoking the callback
// nodes the chunk passes (and, for the last chunk, the rest of the pass's range).
void ForwardLoopExecuteChunk(const ForwardShaderRenderLoop& loop, GfxDevice& device,
                             const ForwardChunk& chunk);
// Splits the items over the device's jobs and runs them through its asynchronous commands once the
// sort (and the chunk-start walk) completed. Without items, the callback nodes of the pass's range
// are invoked here.
void ForwardLoopExecuteJobs(const ForwardShaderRenderLoop& loop, GfxDevice& device);

// Whether a pass over the queue has nothing to prepare: no entries and no callback nodes in the
// context. Such a pass still does everything a pass does around its draws (the shadow fade, the
// lightmap decode values, the view loads, the clear or the kept surfaces, fog, both camera events);
// only the input the prepare reads (quality, light textures, shadow hooks, lighting) is not needed.
bool ForwardPassPreparesNothing(const RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& queue);

// The whole queue: prepare, the events, the clear (or the bound surfaces kept), the jobs. A pass that
// prepares nothing (above) makes no loop record and reads of the input only its rendering path,
// host, device and batching setting.
void RenderForwardShaderLoop(RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& queue,
                             const ForwardLoopInput& input, bool opaque, bool noDynamicBatching,
                             bool clearFirst, uint32_t flags);
