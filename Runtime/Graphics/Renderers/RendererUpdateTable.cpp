/*
 * Keeps renderers' world matrices in step with transform changes, one renderer kind at a time. A
 * registered kind becomes a system of the transform change dispatch, with a bit in the
 * per-transform change and interest masks. UpdateAll and UpdateType gather and clear the changed
 * transforms of a kind and hand them to its update function, while UpdateRendererNow does so for
 * one renderer. Renderers enter through SetTypeInterest, which also marks them so that a first
 * update happens without any movement. The frame counters decide when previous matrices are reset.
 */
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
// A borrowed pointer: setting another table neither frees nor unregisters the one before.
RendererTypeUpdateTable* g_Table = nullptr;

// World position, rotation and scale, and the renderers' own bit (3) that only marking sets.
constexpr TransformChangeMask kRendererChangeTypes = static_cast<TransformChangeMask>(15u);
// Registered as part of each kind's change types, this bit also serves to pick the renderer
// systems out of the dispatch, as RecomputeSystemsMask does.
constexpr TransformChangeMask kRendererOwnChangeType = static_cast<TransformChangeMask>(8u);

// The slot of the transform the renderer draws with; false without one.
bool RendererTransformAccess(const Renderer& renderer, TransformAccess& access)
{
    Transform* transform = renderer.GetTransformToDrawWith();
    if (transform == nullptr)
        return false;
    access = TransformGetTransformAccess(*transform);
    return TransformHierarchyIsValidSlot(access.hierarchy, access.index);
}

int TypeIndex(RendererType type)
{
    // The unsigned cast lets one comparison catch both ends: a negative value turns very large and
    // gives -1 as well.
    const uint32_t index = static_cast<uint32_t>(type);
    return index < uint32_t(kRendererTypeUsedCount) ? int(index) : -1;
}
} // namespace

RendererTypeUpdateTable* GetRendererUpdateTable()
{
    return g_Table;
}

void SetRendererUpdateTable(RendererTypeUpdateTable* table)
{
    g_Table = table;
}

// Works back from a changed transform to its game object and refreshes the renderers of the given
// kind on it. Other kinds are passed over because they have a system and a gather of their own.
void RendererDefaultTransformUpdate(const RendererUpdateJobData& data, RendererType type,
                                    const TransformAccess* transforms, const uint64_t* changeBits,
                                    size_t count)
{
    (void)changeBits;
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        if (!TransformHierarchyIsValidSlot(access.hierarchy, access.index))
            continue;
        Transform* transform = access.hierarchy->transforms[access.index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        for (const ComponentPair& pair : gameObject->GetComponentList())
        {
            if (pair.component == nullptr || !pair.component->Is<Renderer>())
                continue;
            auto* renderer = static_cast<Renderer*>(pair.component);
            if (renderer->GetRendererType() == type)
                RendererUpdateTransformData(*renderer, data.currentFrame);
        }
    }
}

// Keeps the matrix that was current before the frame's first update as the previous one. If frame
// 7 moves a renderer from A to B and then to C, the first call stores A and stamps 7; the second
// refreshes the current matrix but returns before touching A.
void RendererUpdateTransformData(Renderer& renderer, int32_t frame)
{
    const Matrix4x4f before = renderer.m_TransformInfo.worldMatrix;
    renderer.UpdateTransformInfo();
    const int32_t stamp = renderer.GetPreviousMatrixFrame();
    if (stamp == frame)
        return;
    // A stamp of -1 means no earlier matrix to compare with, so previous equals current and the
    // renderer shows no movement.
    renderer.m_TransformInfo.previousWorldMatrix =
        stamp == -1 ? renderer.m_TransformInfo.worldMatrix : before;
    renderer.SetPreviousMatrixFrame(frame);
}

RendererTypeUpdateTable::RendererTypeUpdateTable(TransformChangeDispatch* dispatch) : m_Dispatch(dispatch) {}

// Gives the system IDs back, so the dispatch must outlive a table that still has registered kinds.
RendererTypeUpdateTable::~RendererTypeUpdateTable()
{
    for (int i = 0; i < kRendererTypeUsedCount; ++i)
        UnregisterType(static_cast<RendererType>(i));
}

// The shared dispatch is looked up per call and not stored when the table was made without one.
TransformChangeDispatch& RendererTypeUpdateTable::Dispatch() const
{
    return m_Dispatch != nullptr ? *m_Dispatch : GetTransformChangeDispatch();
}

// Fails for a kind out of range, a missing update function, a kind already registered, or job data
// callbacks lacking create or destroy. The entry is written only once the dispatch has handed out
// a system ID, so a failure leaves the table as it was.
bool RendererTypeUpdateTable::RegisterType(RendererType type, RendererTransformUpdateFunc update,
                                           uint64_t extraMask, const RendererJobDataCallbacks* jobData)
{
    const int index = TypeIndex(type);
    const bool jobDataValid =
        jobData == nullptr || (jobData->create != nullptr && jobData->destroy != nullptr);
    if (index < 0 || update == nullptr || m_Entries[index].registered || !jobDataValid)
    {
        ErrorString("Renderer type registration refused");
        return false;
    }
    const int32_t system = Dispatch().RegisterSystem(GetRendererTypeName(type), kRendererChangeTypes);
    if (system < 0)
        return false;
    Entry& entry = m_Entries[index];
    entry.registered = true;
    entry.systemID = system;
    // The kind's own bit joins the caller's extra bits: system 5 with extra mask 0 gives 0x20.
    entry.interestMask = extraMask | (uint64_t(1) << system);
    entry.update = update;
    if (jobData != nullptr)
        entry.jobData = *jobData;
    // Without this, MarkTransformChanged would filter out the bit of the new kind.
    RecomputeSystemsMask();
    return true;
}

// Takes effect only after RegisterType; for an unregistered kind the hook is dropped.
// Unregistering clears it with the rest of the entry.
void RendererTypeUpdateTable::SetFrameHook(RendererType type, RendererFrameHook hook)
{
    const int index = TypeIndex(type);
    if (index >= 0 && m_Entries[index].registered)
        m_Entries[index].frameHook = hook;
}

void RendererTypeUpdateTable::RunFrameHooks(RendererRegistry& scene)
{
    for (const Entry& entry : m_Entries)
        if (entry.registered && entry.frameHook != nullptr)
            entry.frameHook(scene, m_CurrentFrame);
}

void RendererTypeUpdateTable::UnregisterType(RendererType type)
{
    const int index = TypeIndex(type);
    if (index < 0 || !m_Entries[index].registered)
        return;
    // Has to precede the reset of the entry, which holds the system ID being given back.
    Dispatch().UnregisterSystem(&m_Entries[index].systemID);
    m_Entries[index] = Entry();
    RecomputeSystemsMask();
}

bool RendererTypeUpdateTable::IsRegistered(RendererType type) const
{
    const int index = TypeIndex(type);
    return index >= 0 && m_Entries[index].registered;
}

int32_t RendererTypeUpdateTable::GetSystemID(RendererType type) const
{
    const int index = TypeIndex(type);
    return index >= 0 ? m_Entries[index].systemID : -1;
}

void RendererTypeUpdateTable::RecomputeSystemsMask()
{
    m_RendererSystemsMask = Dispatch().GetSystemsInterestedIn(kRendererOwnChangeType);
}

// The fallback lives in the caller's frame and serves kinds without a create callback. A create
// callback may return null, which makes RunType skip the kind. The common fields are filled in
// afterwards, over whatever the callback put there.
RendererUpdateJobData* RendererTypeUpdateTable::MakeJobData(int index, RendererUpdateJobData& fallback)
{
    const Entry& entry = m_Entries[index];
    RendererUpdateJobData* data = &fallback;
    if (entry.jobData.create != nullptr)
        data = entry.jobData.create(GetRendererRegistry(), kMemTempAlloc);
    if (data != nullptr)
    {
        data->scene = &GetRendererRegistry();
        data->currentFrame = m_CurrentFrame;
        data->systemMask = uint64_t(1) << entry.systemID;
    }
    return data;
}

void RendererTypeUpdateTable::FreeJobData(int index, RendererUpdateJobData* data,
                                          const RendererUpdateJobData& fallback)
{
    // Only data made by a callback goes to destroy; the fallback belongs to the caller's stack.
    if (data != nullptr && data != &fallback && m_Entries[index].jobData.destroy != nullptr)
        m_Entries[index].jobData.destroy(data, kMemTempAlloc);
}

void RendererTypeUpdateTable::RunType(int index, const RendererUpdateJobData* data)
{
    const Entry& entry = m_Entries[index];
    // Returns before the gather, so the pending bits of a kind without job data survive for a
    // later run.
    if (data == nullptr)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    const size_t count = Dispatch().GetAndClearChangedTransformsWithMasks(entry.interestMask, changed, masks);
    if (count > 0)
        entry.update(*data, static_cast<RendererType>(index), changed.data(), masks.data(), count);
}

void RendererTypeUpdateTable::UpdateAll()
{
    // Every kind's job data first, then the updates in kind order, then the job data freed.
    // With no hierarchy listed as changed no kind's update runs (each gather finds nothing), so no
    // kind's job data is made: the gathers still run and clear the kinds' pending bits.
    const bool anyChanged = Dispatch().GetChangedHierarchyCount() != 0;
    RendererUpdateJobData fallbacks[kRendererTypeUsedCount];
    RendererUpdateJobData* data[kRendererTypeUsedCount] = {};
    // On the quiet path the fallbacks are left unfilled. That is enough, because a non-null
    // pointer lets the gather run and an empty gather never passes the data on.
    for (int i = 0; i < kRendererTypeUsedCount; ++i)
        if (m_Entries[i].registered)
            data[i] = anyChanged ? MakeJobData(i, fallbacks[i]) : &fallbacks[i];
    for (int i = 0; i < kRendererTypeUsedCount; ++i)
        if (m_Entries[i].registered)
            RunType(i, data[i]);
    for (int i = 0; i < kRendererTypeUsedCount; ++i)
        if (m_Entries[i].registered)
            FreeJobData(i, data[i], fallbacks[i]);
    // True once per new frame. The reset follows the updates because they stamp moved renderers
    // with the current frame, which tells them from those that stood still. Clearing m_TypesDone
    // lets UpdateType do its resets again in the next frame.
    if (m_PreviousMatrixFrame < m_CurrentFrame)
    {
        GetRendererRegistry().ResetStalePreviousTransforms(m_PreviousMatrixFrame);
        m_PreviousMatrixFrame = m_CurrentFrame;
        m_TypesDone = 0;
    }
}

void RendererTypeUpdateTable::UpdateType(RendererType type)
{
    const int index = TypeIndex(type);
    if (index < 0 || !m_Entries[index].registered)
        return;
    RendererUpdateJobData fallback;
    RendererUpdateJobData* data = MakeJobData(index, fallback);
    RunType(index, data);
    FreeJobData(index, data, fallback);
    // The kind's bit keeps repeated calls in one frame to a single reset; index 2 uses bit value
    // 4. m_PreviousMatrixFrame is not advanced here, so UpdateAll still does the full reset for
    // the frame.
    if (m_PreviousMatrixFrame < m_CurrentFrame && (m_TypesDone & (1u << index)) == 0)
    {
        GetRendererRegistry().ResetStalePreviousTransforms(m_PreviousMatrixFrame, type);
        m_TypesDone |= 1u << index;
    }
}

void RendererTypeUpdateTable::UpdateRendererNow(Renderer& renderer)
{
    const int index = TypeIndex(renderer.GetRendererType());
    if (index < 0 || !m_Entries[index].registered)
        return;
    const Entry& entry = m_Entries[index];
    // A kind with its own job data and no single-renderer form is brought up to date only per frame.
    if (entry.jobData.create != nullptr && entry.jobData.createForOne == nullptr)
        return;
    TransformAccess access;
    if (!RendererTransformAccess(renderer, access))
        return;
    // A reference into the hierarchy, so its value changes once the bits are cleared below.
    uint64_t& pending = access.hierarchy->changedMasks[access.index];
    // No pending bits mean up to date only if the system was interested in this slot. Without
    // interest a change may have gone unrecorded, so the update runs anyway.
    if (Dispatch().GetSystemInterested(access.hierarchy, access.index, entry.systemID) &&
        (pending & entry.interestMask) == 0)
        return;
    RendererRegistry* scene = renderer.IsInScene() ? &GetRendererRegistry() : nullptr;
    RendererUpdateJobData fallback;
    RendererUpdateJobData* data = &fallback;
    // The result is later freed by the same destroy callback as create's, so both must allocate in
    // a way it can handle.
    if (entry.jobData.createForOne != nullptr)
        data = entry.jobData.createForOne(scene, renderer, kMemTempAlloc);
    if (data == nullptr)
        return;
    data->scene = scene;
    data->currentFrame = m_CurrentFrame;
    data->systemMask = uint64_t(1) << entry.systemID;
    // Read before the bits are cleared. The kind's own bit is always added, so the update function
    // gets a non-zero mask even when nothing was pending.
    const uint64_t cleared = (pending & entry.interestMask) | (uint64_t(1) << entry.systemID);
    // Clearing the bits keeps the next gather from handing over this slot again for the same
    // change.
    TransformHierarchySetChangedBits(access.hierarchy, access.index, entry.interestMask, false);
    entry.update(*data, renderer.GetRendererType(), &access, &cleared, 1);
    FreeJobData(index, data, fallback);
}

void RendererTypeUpdateTable::MarkTransformChanged(Renderer& renderer)
{
    TransformAccess access;
    if (!renderer.IsInScene() || !RendererTransformAccess(renderer, access))
        return;
    // Only systems interested in this slot are marked: a renderer mask of 0x60 and an interest of
    // 0x20 give 0x20.
    const uint64_t bits = m_RendererSystemsMask & access.hierarchy->interestMasks[access.index];
    if (bits == 0)
        return;
    TransformHierarchySetChangedBits(access.hierarchy, access.index, bits, true);
    // Setting bits is not enough, since UpdateAll looks at the list of changed hierarchies to
    // decide whether job data is needed.
    Dispatch().QueueHierarchy(access.hierarchy);
}

void RendererTypeUpdateTable::SetTypeInterest(Renderer& renderer)
{
    // Interest must be stored before marking, because marking filters by it. A renderer outside
    // the scene gets the interest but no mark.
    if (StoreTypeInterest(renderer, true))
        MarkTransformChanged(renderer);
}

// The slot is looked up at the time of the call, so this has to run while the renderer still draws
// with the transform the interest was set on.
void RendererTypeUpdateTable::ClearTypeInterest(Renderer& renderer)
{
    StoreTypeInterest(renderer, false);
}

// Returns false when nothing was stored: an unregistered kind, or a renderer without a valid
// transform slot.
bool RendererTypeUpdateTable::StoreTypeInterest(Renderer& renderer, bool interested)
{
    const int index = TypeIndex(renderer.GetRendererType());
    TransformAccess access;
    if (index < 0 || !m_Entries[index].registered || !RendererTransformAccess(renderer, access))
        return false;
    Dispatch().SetSystemInterested(access.hierarchy, access.index, m_Entries[index].systemID, interested);
    return true;
}
