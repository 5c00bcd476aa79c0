#pragma once
// RendererRegistry: every renderer that takes part in culling, as flat parallel arrays of nodes,
// world bounds and visibility state bytes indexed by scene handle. Culling jobs walk the arrays; the
// renderer keeps its own handle (BaseRenderer::GetSceneHandle), which the registry rewrites whenever
// it moves a node.
//
// Renderers known to the baked occlusion data (static occluders) take the first slots, in the order
// of the occlusion objects, so that occlusion object indices equal handles; a removed static
// occluder leaves a hole (a node without renderer) until the next occlusion rebuild. Every other
// renderer is dynamic and is removed by moving the last node into its slot. This host has no
// occlusion module: without an occlusion interface the static part is empty.
//
// While cameras cull and render (DeferRegistryChanges(true) ... (false)) additions and removals are
// recorded and applied afterwards (ApplyDeferredChanges), so no node moves under a culling job.
//
// Visibility: culling reports the visible nodes (NotifyBecameVisible, also reachable through the
// global callbacks' visibility array); the renderer of a node that was not visible the frame before
// hears it became visible once; at the end of the frame (NotifyBecameInvisible, the player loop's
// "EarlyUpdate/RendererNotifyInvisible") renderers visible last frame and not now hear they became
// invisible.
//
// What the registry asks of renderers beyond BaseRenderer (the visibility notifications, the
// motion-vector frame stamp) goes through RendererRegistryHooks, installed by the renderer layer.
//
// Threads: main thread; culling jobs read the arrays while changes are deferred.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RegistryNodeTypes.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/DynamicArray.h"

class BaseRenderer;

// State byte of a node.
enum : uint8_t
{
    kRendererVisibleThisFrame = 1 << 0,
    kRendererVisibleLastFrame = 1 << 1,
    kRendererBecameVisibleSent = 1 << 2,
};

struct RendererRegistryHooks
{
    void (*becameVisible)(BaseRenderer& renderer) = nullptr;
    void (*becameInvisible)(BaseRenderer& renderer) = nullptr;
    // The renderer update's motion-vector frame counter at the renderer's last transform change, -1
    // before any.
    int32_t (*motionVectorFrame)(const BaseRenderer& renderer) = nullptr;
    // Whether the renderer wants "OnWillRenderObject" (node flag 28).
    bool (*wantsWillRenderObject)(const BaseRenderer& renderer) = nullptr;
    // The renderer's node was just added (at once, or when deferred changes were applied) and its
    // handle stored: the renderer layer completes the node and starts the renderer's updates.
    void (*enteredScene)(BaseRenderer& renderer) = nullptr;
};
// The table must outlive its installation; null removes it.
void SetRendererRegistryHooks(const RendererRegistryHooks* hooks);

// The baked occlusion set of the loaded scenes as the registry reads it: the number of occlusion
// objects, each object's user index into the table of renderer instance IDs (one table built from
// every loaded scene sharing the data, each at its offset), and the size of the query data.
struct RendererOcclusionData
{
    const void* data = nullptr;
    int32_t objectCount = 0;
    const int32_t* userIndices = nullptr;
    const int32_t* rendererIDs = nullptr;
    size_t rendererIDCount = 0;
    size_t queryDataSize = 0;
};
// The occlusion module's side: the active scene's occlusion set (false: none) and the renderer of an
// instance ID (null when it does not resolve to a live renderer).
struct RendererOcclusionInterface
{
    bool (*resolveActiveScene)(RendererOcclusionData& out) = nullptr;
    BaseRenderer* (*rendererFromInstanceID)(int32_t instanceID) = nullptr;
};
void SetRendererOcclusionInterface(const RendererOcclusionInterface* occlusion);

class RendererRegistry
{
public:
    // Registers NotifyBecameVisible in the global callbacks' visibility array.
    RendererRegistry();
    ~RendererRegistry();
    RendererRegistry(const RendererRegistry&) = delete;
    RendererRegistry& operator=(const RendererRegistry&) = delete;

    // A new node (the renderer's layer, zero bounds, state 0) and its handle; -1 while deferred (the
    // addition is recorded; a renderer whose removal is pending re-enters after it).
    int32_t AddRenderer(BaseRenderer* renderer);
    // The renderer's entry into the scene: AddRenderer, the handle stored in the renderer, the node's
    // occlusion-test flag from the dynamic-occludee bit, flag 28 and the cast-shadows mode written.
    void AddRendererToScene(BaseRenderer& renderer);
    // The node's renderer; an out-of-range handle logs "Invalid SceneHandle" and answers null.
    BaseRenderer* RemoveRenderer(int32_t handle);
    // Drops the renderer from the pending additions (its destruction).
    void ForgetPendingRenderer(BaseRenderer* renderer);
    void DeferRegistryChanges(bool defer);
    bool IsDeferringChanges() const { return m_PreventCount > 0; }
    void ApplyDeferredChanges();
    // After the cameras of a frame: the deferred changes, then the occlusion rebuild when asked for.
    void EndFrameApply();
    void SetNeedsOcclusionRebuild() { m_NeedsOcclusionRebuild = true; }
    void RebuildOcclusionMapping();

    size_t GetNodeCount() const { return m_Nodes.size(); }
    size_t GetStaticNodeCount() const;
    size_t GetDynamicNodeCount() const { return m_Nodes.size() - GetStaticNodeCount(); }
    const RegistryNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    const RegistryNode* GetDynamicNodes() const { return m_Nodes.data() + GetStaticNodeCount(); }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + GetStaticNodeCount(); }
    const uint8_t* GetStates() const { return m_States.data(); }
    RegistryNode& GetNode(size_t handle) { return m_Nodes[handle]; }
    // The transform update's write of a node's world bounds; false for an invalid handle.
    bool SetBounds(int32_t handle, const AABB& bounds);

    // staticIndices index the static nodes, dynamicIndices count from the first dynamic node.
    void NotifyBecameVisible(const uint32_t* staticIndices, size_t staticCount,
                             const uint32_t* dynamicIndices, size_t dynamicCount);
    void NotifyBecameInvisible();
    // Renderers whose motion-vector frame stamp equals frameStamp (and, in the second form, whose
    // kind is type) copy their placement into the previous placement.
    void ResetStalePreviousTransforms(int32_t frameStamp);
    void ResetStalePreviousTransforms(int32_t frameStamp, RendererType type);

    // The one-frame intermediate renderers' nodes and bounds, and the count that refuses them while
    // changes are deferred.
    dynamic_array<RegistryNode>& GetIntermediateNodes() { return m_IntermediateNodes; }
    dynamic_array<AABB>& GetIntermediateBounds() { return m_IntermediateBounds; }
    int32_t GetIntermediateDeferCount() const { return m_IntermediateDeferCount; }
    const RendererOcclusionData* GetOcclusionData() const { return m_HasOcclusion ? &m_Occlusion : nullptr; }
    size_t GetOcclusionQueryDataSize() const { return m_OcclusionQueryData.size(); }

private:
    struct PendingAddition
    {
        BaseRenderer* renderer = nullptr;
        bool add = false;
    };
    int32_t AppendNode(BaseRenderer* renderer);
    void RemoveNow(int32_t handle);
    void MoveNode(size_t from, size_t to);
    void SwapNodes(size_t a, size_t b);
    bool IsPendingRemoval(int32_t handle) const;
    template <class Match>
    void ResetPreviousTransforms(int32_t frameStamp, Match match);

    dynamic_array<RegistryNode> m_IntermediateNodes{kMemDynamicArray};
    dynamic_array<AABB> m_IntermediateBounds{kMemDynamicArray};
    int32_t m_IntermediateDeferCount = 0;
    dynamic_array<PendingAddition> m_PendingAdditions{kMemDynamicArray};
    dynamic_array<int32_t> m_PendingRemovals{kMemDynamicArray};
    dynamic_array<RegistryNode> m_Nodes{kMemDynamicArray};
    dynamic_array<AABB> m_Bounds{kMemDynamicArray};
    dynamic_array<uint8_t> m_States{kMemDynamicArray};
    dynamic_array<uint8_t> m_OcclusionQueryData{kMemDynamicArray};
    RendererOcclusionData m_Occlusion;
    bool m_HasOcclusion = false;
    int32_t m_PreventCount = 0;
    bool m_NeedsOcclusionRebuild = false;
};

// What brings the renderers' matrices and bounds up to date before a camera culls: installed by the
// renderer layer (null removes it); RendererRegistryPrepareForCull runs it (nothing without one). A
// camera's culling calls it on the main thread before it reads the node arrays.
void SetRendererRegistryCullPreparation(void (*prepare)());
void RendererRegistryPrepareForCull();

// The engine's registry (a runtime static created on first use).
RendererRegistry& GetRendererRegistry();
// Destroys it (the runtime statics' release does too); the next use makes a new one.
void ReleaseRendererRegistry();
// The end-of-frame step of the player loop ("EarlyUpdate/RendererNotifyInvisible"); nothing before
// the registry exists.
void RendererRegistryNotifyInvisible();
