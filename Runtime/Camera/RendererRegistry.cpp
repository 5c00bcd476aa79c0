/*
 * Gives renderers dense handles into parallel node, bounds and state arrays, and tells them when
 * they start or stop being seen. Adding appends a node at the end, and removing moves the last
 * node into the gap, so a handle stays valid only until the next structural change. While the
 * defer count is above zero, both operations are queued and ApplyDeferredChanges replays them in
 * an order that keeps queued handles meaningful. NotifyBecameVisible sets state bits during the
 * frame, and NotifyBecameInvisible compares them with the frame before and ages them.
 * RebuildOcclusionMapping reorders the nodes so that the leading slots match the occlusion
 * objects.
 */
#include "Runtime/Camera/RendererRegistry.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
std::atomic<const RendererRegistryHooks*> g_Hooks{nullptr};
std::atomic<const RendererOcclusionInterface*> g_Occlusion{nullptr};
// A plain pointer, unlike the two atomics above, so setting it and running it need to happen on
// the same thread.
void (*g_CullPreparation)() = nullptr;

RuntimeStatic<RendererRegistry> s_Registry(kMemRenderer, "Rendering", "RendererRegistry");

const RendererRegistryHooks* Hooks()
{
    // The acquire load pairs with the release store in SetRendererRegistryHooks: a thread that
    // sees the new pointer also sees the table contents written before it was installed.
    return g_Hooks.load(std::memory_order_acquire);
}

void VisibleCallback(void* registry, const uint32_t* staticIndices, size_t staticCount,
                     const uint32_t* dynamicIndices, size_t dynamicCount)
{
    static_cast<RendererRegistry*>(registry)->NotifyBecameVisible(staticIndices, staticCount, dynamicIndices,
                                                                  dynamicCount);
}

CallbackArray& VisibilityArray()
{
    return GlobalCallbacksGet()[kGlobalCallbackRenderersVisible];
}
} // namespace

void SetRendererRegistryHooks(const RendererRegistryHooks* hooks)
{
    g_Hooks.store(hooks, std::memory_order_release);
}

void SetRendererRegistryCullPreparation(void (*prepare)())
{
    g_CullPreparation = prepare;
}

void RendererRegistryPrepareForCull()
{
    if (g_CullPreparation != nullptr)
        g_CullPreparation();
}

void SetRendererOcclusionInterface(const RendererOcclusionInterface* occlusion)
{
    g_Occlusion.store(occlusion, std::memory_order_release);
}

RendererRegistry::RendererRegistry()
{
    // The callback array keeps this address as its user pointer, so the destructor has to
    // unregister the same function and pointer pair.
    VisibilityArray().RegisterWith(&VisibleCallback, this);
}

RendererRegistry::~RendererRegistry()
{
    VisibilityArray().UnregisterWith(&VisibleCallback, this);
}

size_t RendererRegistry::GetStaticNodeCount() const
{
    if (!m_HasOcclusion || m_Occlusion.objectCount <= 0)
        return 0;
    // The set's object count is capped by the node count so that the dynamic part, which starts at
    // this index, never has a negative size.
    return std::min(size_t(m_Occlusion.objectCount), m_Nodes.size());
}

// Grows the three arrays together, since one handle indexes all of them. A null renderer makes a
// hole on layer 0, which RebuildOcclusionMapping uses for occlusion objects that have no renderer.
int32_t RendererRegistry::AppendNode(BaseRenderer* renderer)
{
    RegistryNode node;
    node.renderer = renderer;
    node.layer = renderer != nullptr ? renderer->GetLayer() : 0;
    m_Nodes.push_back(node);
    m_Bounds.push_back(AABB());
    m_States.push_back(0);
    return int32_t(m_Nodes.size() - 1);
}

bool RendererRegistry::IsPendingRemoval(int32_t handle) const
{
    return std::find(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) != m_PendingRemovals.end();
}

int32_t RendererRegistry::AddRenderer(BaseRenderer* renderer)
{
    if (renderer == nullptr)
        return -1;
    if (m_PreventCount == 0)
        return AppendNode(renderer);
    auto entry = std::find_if(m_PendingAdditions.begin(), m_PendingAdditions.end(),
                              [&](const PendingAddition& p) { return p.renderer == renderer; });
    // A renderer queued twice keeps one entry, otherwise the replay would give it two nodes.
    if (entry == m_PendingAdditions.end())
    {
        m_PendingAdditions.push_back(PendingAddition{renderer, true});
        entry = m_PendingAdditions.end() - 1;
    }
    // True means the addition is replayed before the removals. It is false when the renderer's old
    // node still waits for removal, and the renderer then enters again after that node is gone.
    entry->add = !IsPendingRemoval(renderer->GetSceneHandle());
    return -1;
}

void RendererRegistry::AddRendererToScene(BaseRenderer& renderer)
{
    const int32_t handle = AddRenderer(&renderer);
    // A deferred addition stops here with no handle stored. ApplyDeferredChanges calls this method
    // again later, and that call completes the steps below.
    if (handle < 0)
        return;
    renderer.SetSceneHandle(handle);
    RegistryNode& node = m_Nodes[size_t(handle)];
    node.occlusionTest = (renderer.m_Flags & kRendererFlagsDynamicOccludee) != 0 ? 1 : 0;
    const RendererRegistryHooks* hooks = Hooks();
    const bool wantsWillRender =
        hooks != nullptr && hooks->wantsWillRenderObject != nullptr && hooks->wantsWillRenderObject(renderer);
    // Clears the will-render bit and the two cast-shadow bits before writing them, and leaves the
    // node's other flags as they were.
    node.flags =
        (node.flags & ~(kRegistryNodeWantsWillRenderObject | (3u << kRegistryNodeCastShadowsShift))) |
        (wantsWillRender ? kRegistryNodeWantsWillRenderObject : 0u) |
        (RendererCastShadowsFromFlags(renderer.m_Flags) << kRegistryNodeCastShadowsShift);
    // Runs last so that the hook finds the handle and flags in place. A hook that adds renderers
    // can reallocate m_Nodes, so the node reference must not be used after this call.
    if (hooks != nullptr && hooks->enteredScene != nullptr)
        hooks->enteredScene(renderer);
}

BaseRenderer* RendererRegistry::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || size_t(handle) >= m_Nodes.size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[size_t(handle)].renderer;
    if (m_PreventCount == 0)
    {
        RemoveNow(handle);
        return renderer;
    }
    // Removing cancels an addition queued earlier for the same renderer. The entry is nulled
    // instead of erased, and the replay skips null entries.
    if (renderer != nullptr)
        for (PendingAddition& pending : m_PendingAdditions)
            if (pending.renderer == renderer)
                pending.renderer = nullptr;
    RegistryNodeMarkPendingRemoval(m_Nodes[size_t(handle)]);
    // A handle is queued once. With 2 queued twice, the first removal would move the last node
    // into slot 2 and the second would remove that unrelated node.
    if (!IsPendingRemoval(handle))
        m_PendingRemovals.push_back(handle);
    return renderer;
}

// Copies all three entries and tells the moved renderer its new handle. The source slot is left as
// it was, and RemoveNow pops it right after.
void RendererRegistry::MoveNode(size_t from, size_t to)
{
    m_Nodes[to] = m_Nodes[from];
    m_Bounds[to] = m_Bounds[from];
    m_States[to] = m_States[from];
    if (m_Nodes[to].renderer != nullptr)
        m_Nodes[to].renderer->SetSceneHandle(int32_t(to));
}

void RendererRegistry::SwapNodes(size_t a, size_t b)
{
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_States[a], m_States[b]);
    for (size_t i : {a, b})
        if (m_Nodes[i].renderer != nullptr)
            m_Nodes[i].renderer->SetSceneHandle(int32_t(i));
}

// Removes at once and does not check the handle, so callers must pass one that is in range.
void RendererRegistry::RemoveNow(int32_t handle)
{
    const size_t index = size_t(handle);
    BaseRenderer* renderer = m_Nodes[index].renderer;
    // The removed renderer's handle no longer names its node.
    if (renderer != nullptr && renderer->GetSceneHandle() == handle)
        renderer->SetSceneHandle(-1);
    // A static slot is emptied but kept, because moving another node into it would break the match
    // between occlusion object index and handle.
    if (m_HasOcclusion && index < size_t(std::max(m_Occlusion.objectCount, 0)))
    {
        m_Nodes[index].renderer = nullptr;
        m_Nodes[index].flags &= ~kRegistryNodeNoRenderNode;
        m_States[index] = 0;
        return;
    }
    // With five nodes, removing handle 1 moves node 4 into slot 1, sets its renderer's handle to 1
    // and leaves four nodes. Past the static branch the last node is dynamic too, so no static
    // node is moved here.
    const size_t last = m_Nodes.size() - 1;
    if (index != last)
        MoveNode(last, index);
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_States.pop_back();
}

void RendererRegistry::ForgetPendingRenderer(BaseRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    for (PendingAddition& pending : m_PendingAdditions)
        if (pending.renderer == renderer)
            pending.renderer = nullptr;
}

void RendererRegistry::DeferRegistryChanges(bool defer)
{
    // Calls nest, and changes stay deferred until each true has been matched by a false. Reaching
    // zero does not replay the queue; that takes a call to ApplyDeferredChanges.
    const int32_t step = defer ? 1 : -1;
    if (!defer && m_PreventCount == 0)
    {
        ErrorString("DeferRegistryChanges(false) without a matching DeferRegistryChanges(true)");
        return;
    }
    m_PreventCount += step;
    m_IntermediateDeferCount += step;
}

void RendererRegistry::ApplyDeferredChanges()
{
    // Taken out first: a renderer's entry into the scene may run while changes are still deferred
    // and record itself again.
    dynamic_array<PendingAddition> additions(kMemDynamicArray);
    additions.swap(m_PendingAdditions);
    dynamic_array<int32_t> removals(kMemDynamicArray);
    removals.swap(m_PendingRemovals);
    const int32_t prevent = m_PreventCount;
    // Set to zero so that AddRenderer below appends at once instead of queuing again. The
    // intermediate count is not touched, so it keeps its value during the replay.
    m_PreventCount = 0;
    // These additions append at the end and move no existing node, so the handles in the removal
    // list still name the right nodes.
    for (const PendingAddition& pending : additions)
        if (pending.add && pending.renderer != nullptr)
            AddRendererToScene(*pending.renderer);
    // Removal runs from the highest handle down. With five nodes and removals 1 and 4, node 4 is
    // popped first and node 3 then fills slot 1. In ascending order node 4 would move into slot 1,
    // handle 4 would be out of range, and that node would stay.
    std::sort(removals.begin(), removals.end());
    for (size_t i = removals.size(); i-- > 0;)
        if (removals[i] >= 0 && size_t(removals[i]) < m_Nodes.size())
            RemoveNow(removals[i]);
    for (const PendingAddition& pending : additions)
        if (!pending.add && pending.renderer != nullptr)
            AddRendererToScene(*pending.renderer);
    m_PreventCount = prevent;
}

void RendererRegistry::EndFrameApply()
{
    // Comes before the rebuild, which finds renderers by their scene handle: one still waiting in
    // the queue has no node to match.
    ApplyDeferredChanges();
    if (m_NeedsOcclusionRebuild)
    {
        m_NeedsOcclusionRebuild = false;
        RebuildOcclusionMapping();
    }
}

bool RendererRegistry::SetBounds(int32_t handle, const AABB& bounds)
{
    if (handle < 0 || size_t(handle) >= m_Bounds.size())
        return false;
    m_Bounds[size_t(handle)] = bounds;
    return true;
}

void RendererRegistry::RebuildOcclusionMapping()
{
    // 1. Forget the old mapping and remove the holes.
    m_HasOcclusion = false;
    // With the occlusion flag already off, RemoveNow compacts the arrays in the loop below instead
    // of leaving the holes in place.
    m_Occlusion = RendererOcclusionData();
    m_OcclusionQueryData.clear();
    for (RegistryNode& node : m_Nodes)
        node.occlusionIndex = -1;
    for (size_t i = m_Nodes.size(); i-- > 0;)
        if (m_Nodes[i].renderer == nullptr)
            RemoveNow(int32_t(i));

    // 2. The active scene's occlusion set.
    const RendererOcclusionInterface* occlusion = g_Occlusion.load(std::memory_order_acquire);
    RendererOcclusionData data;
    // Without a usable set the method ends with every remaining node dynamic.
    if (occlusion == nullptr || occlusion->resolveActiveScene == nullptr ||
        !occlusion->resolveActiveScene(data) || data.objectCount <= 0)
        return;

    // 3, 4. One node per occlusion object: the renderer's, or a hole.
    for (int32_t object = 0; object < data.objectCount; ++object)
    {
        // A missing or out-of-range user index gives instance ID 0, which leads to a null renderer
        // and so to a hole for this object.
        const int32_t user = data.userIndices != nullptr ? data.userIndices[object] : -1;
        const int32_t id = user >= 0 && size_t(user) < data.rendererIDCount && data.rendererIDs != nullptr
                               ? data.rendererIDs[user]
                               : 0;
        BaseRenderer* renderer = id != 0 && occlusion->rendererFromInstanceID != nullptr
                                     ? occlusion->rendererFromInstanceID(id)
                                     : nullptr;
        const int32_t handle = renderer != nullptr ? renderer->GetSceneHandle() : -1;
        size_t index;
        // A renderer named by two objects takes only the first; the second gets a hole, so that
        // every object keeps its own slot.
        if (handle >= 0 && size_t(handle) < m_Nodes.size() && m_Nodes[size_t(handle)].renderer == renderer &&
            m_Nodes[size_t(handle)].occlusionIndex == -1)
            index = size_t(handle);
        else
            index = size_t(AppendNode(nullptr));
        // Each object index is now on exactly one node, so the swap loop below ends, as every swap
        // puts one node in its final slot. For example, indices 2, -1, 0, 1 become 0, -1, 2, 1 and
        // then 0, 1, 2, -1.
        m_Nodes[index].occlusionIndex = object;
    }

    // 5. Node i carries occlusion object i.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        while (m_Nodes[i].occlusionIndex != -1 && size_t(m_Nodes[i].occlusionIndex) != i)
            SwapNodes(i, size_t(m_Nodes[i].occlusionIndex));

    // 6. The query data the occlusion system sizes for the set.
    m_Occlusion = data;
    // Set once the order is final, because GetStaticNodeCount and RemoveNow treat the leading
    // slots as static from here on.
    m_HasOcclusion = true;
    m_OcclusionQueryData.resize(data.queryDataSize, 0);
}

void RendererRegistry::NotifyBecameVisible(const uint32_t* staticIndices, size_t staticCount,
                                           const uint32_t* dynamicIndices, size_t dynamicCount)
{
    const size_t staticNodes = GetStaticNodeCount();
    for (size_t i = 0; i < staticCount; ++i)
        if (staticIndices[i] < staticNodes)
            m_States[staticIndices[i]] |= kRendererVisibleThisFrame;
    // Dynamic indices are offset by the static count: with 10 static nodes, dynamic index 3 is
    // node 13. Indices past the end are ignored.
    for (size_t i = 0; i < dynamicCount; ++i)
        if (staticNodes + dynamicIndices[i] < m_Nodes.size())
            m_States[staticNodes + dynamicIndices[i]] |= kRendererVisibleThisFrame;
    const RendererRegistryHooks* hooks = Hooks();
    // Hooks may add or remove renderers, and deferring keeps the nodes in place while the loop
    // walks them.
    DeferRegistryChanges(true);
    // A state of exactly 1 means seen now, not seen last frame and not yet told. Telling makes it
    // 5, so a second report in the same frame does not match. A renderer also seen last frame has
    // 3 and is not told again.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_States[i] == kRendererVisibleThisFrame)
        {
            m_States[i] |= kRendererBecameVisibleSent;
            // A node whose removal waits keeps its pointer for the jobs only: the renderer may be gone.
            if (m_Nodes[i].renderer != nullptr && !RegistryNodeIsPendingRemoval(m_Nodes[i]) &&
                hooks != nullptr && hooks->becameVisible != nullptr)
                hooks->becameVisible(*m_Nodes[i].renderer);
        }
    DeferRegistryChanges(false);
}

void RendererRegistry::NotifyBecameInvisible()
{
    const RendererRegistryHooks* hooks = Hooks();
    DeferRegistryChanges(true);
    // A state of exactly 2 means seen last frame and not in this one.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_States[i] == kRendererVisibleLastFrame && m_Nodes[i].renderer != nullptr &&
            !RegistryNodeIsPendingRemoval(m_Nodes[i]) && hooks != nullptr &&
            hooks->becameInvisible != nullptr)
            hooks->becameInvisible(*m_Nodes[i].renderer);
    // Ages the states after the hooks have read them: this frame's bit becomes last frame's and
    // the sent bit drops out. So 5 and 3 become 2, and 2 becomes 0.
    for (uint8_t& state : m_States)
        state = uint8_t((state & kRendererVisibleThisFrame) << 1);
    DeferRegistryChanges(false);
    ApplyDeferredChanges();
}

template <class Match>
void RendererRegistry::ResetPreviousTransforms(int32_t frameStamp, Match match)
{
    const RendererRegistryHooks* hooks = Hooks();
    if (hooks == nullptr || hooks->motionVectorFrame == nullptr)
        return;
    for (const RegistryNode& node : m_Nodes)
    {
        BaseRenderer* renderer = node.renderer;
        // Making the previous matrix equal to the current one leaves no movement between them for
        // the matching renderers.
        if (renderer != nullptr && match(*renderer) && hooks->motionVectorFrame(*renderer) == frameStamp)
            renderer->m_TransformInfo.previousWorldMatrix = renderer->m_TransformInfo.worldMatrix;
    }
}

void RendererRegistry::ResetStalePreviousTransforms(int32_t frameStamp)
{
    ResetPreviousTransforms(frameStamp, [](const BaseRenderer&) { return true; });
}

void RendererRegistry::ResetStalePreviousTransforms(int32_t frameStamp, RendererType type)
{
    ResetPreviousTransforms(frameStamp,
                            [type](const BaseRenderer& r) { return r.GetRendererType() == type; });
}

RendererRegistry& GetRendererRegistry()
{
    return *s_Registry;
}

void ReleaseRendererRegistry()
{
    s_Registry.Release();
}

void RendererRegistryNotifyInvisible()
{
    // No registry yet means no renderer to notify; the frame step does not make one.
    if (RendererRegistry* registry = s_Registry.GetIfCreated())
        registry->NotifyBecameInvisible();
}
