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
RendererUpdateTable* g_Table = nullptr;

// World position, rotation and scale, and the renderers' own bit (3) that only marking sets.
constexpr TransformChangeMask kRendererChangeTypes = static_cast<TransformChangeMask>(15u);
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
    const uint32_t index = static_cast<uint32_t>(type);
    return index < uint32_t(kRendererTypeUsedCount) ? int(index) : -1;
}
} // namespace

RendererUpdateTable* GetRendererUpdateTable()
{
    return g_Table;
}

void SetRendererUpdateTable(RendererUpdateTable* table)
{
    g_Table = table;
}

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

void RendererUpdateTransformData(Renderer& renderer, int32_t frame)
{
    const Matrix4x4f before = renderer.m_TransformInfo.worldMatrix;
    renderer.UpdateTransformInfo();
    const int32_t stamp = renderer.GetPreviousMatrixFrame();
    if (stamp == frame)
        return;
    renderer.m_TransformInfo.previousWorldMatrix =
        stamp == -1 ? renderer.m_TransformInfo.worldMatrix : before;
    renderer.SetPreviousMatrixFrame(frame);
}

RendererUpdateTable::RendererUpdateTable(TransformChangeDispatch* dispatch) : m_Dispatch(dispatch) {}

RendererUpdateTable::~RendererUpdateTable()
{
    for (int i = 0; i < kRendererTypeUsedCount; ++i)
        UnregisterType(static_cast<RendererType>(i));
}

TransformChangeDispatch& RendererUpdateTable::Dispatch() const
{
    return m_Dispatch != nullptr ? *m_Dispatch : GetTransformChangeDispatch();
}

bool RendererUpdateTable::RegisterType(RendererType type, RendererTransformUpdateFunc update,
                                       uint64_t extraMask)
{
    const int index = TypeIndex(type);
    if (index < 0 || update == nullptr || m_Entries[index].registered)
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
    entry.interestMask = extraMask | (uint64_t(1) << system);
    entry.update = update;
    RecomputeSystemsMask();
    return true;
}

void RendererUpdateTable::UnregisterType(RendererType type)
{
    const int index = TypeIndex(type);
    if (index < 0 || !m_Entries[index].registered)
        return;
    Dispatch().UnregisterSystem(&m_Entries[index].systemID);
    m_Entries[index] = Entry();
    RecomputeSystemsMask();
}

bool RendererUpdateTable::IsRegistered(RendererType type) const
{
    const int index = TypeIndex(type);
    return index >= 0 && m_Entries[index].registered;
}

int32_t RendererUpdateTable::GetSystemID(RendererType type) const
{
    const int index = TypeIndex(type);
    return index >= 0 ? m_Entries[index].systemID : -1;
}

void RendererUpdateTable::RecomputeSystemsMask()
{
    m_RendererSystemsMask = Dispatch().GetSystemsInterestedIn(kRendererOwnChangeType);
}

void RendererUpdateTable::RunType(RendererType type)
{
    const Entry& entry = m_Entries[TypeIndex(type)];
    RendererUpdateJobData data;
    data.currentFrame = m_CurrentFrame;
    data.systemMask = uint64_t(1) << entry.systemID;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    const size_t count = Dispatch().GetAndClearChangedTransformsWithMasks(entry.interestMask, changed, masks);
    if (count > 0)
        entry.update(data, type, changed.data(), masks.data(), count);
}

void RendererUpdateTable::UpdateAll()
{
    for (int i = 0; i < kRendererTypeUsedCount; ++i)
        if (m_Entries[i].registered)
            RunType(static_cast<RendererType>(i));
    if (m_PreviousMatrixFrame < m_CurrentFrame)
    {
        GetRendererRegistry().ResetStalePreviousTransforms(m_PreviousMatrixFrame);
        m_PreviousMatrixFrame = m_CurrentFrame;
        m_TypesDone = 0;
    }
}

void RendererUpdateTable::UpdateType(RendererType type)
{
    const int index = TypeIndex(type);
    if (index < 0 || !m_Entries[index].registered)
        return;
    RunType(type);
    if (m_PreviousMatrixFrame < m_CurrentFrame && (m_TypesDone & (1u << index)) == 0)
    {
        GetRendererRegistry().ResetStalePreviousTransforms(m_PreviousMatrixFrame, type);
        m_TypesDone |= 1u << index;
    }
}

void RendererUpdateTable::UpdateRendererNow(Renderer& renderer)
{
    const int index = TypeIndex(renderer.GetRendererType());
    if (index < 0 || !m_Entries[index].registered)
        return;
    const Entry& entry = m_Entries[index];
    TransformAccess access;
    if (!RendererTransformAccess(renderer, access))
        return;
    uint64_t& pending = access.hierarchy->changedMasks[access.index];
    if (Dispatch().GetSystemInterested(access.hierarchy, access.index, entry.systemID) &&
        (pending & entry.interestMask) == 0)
        return;
    const uint64_t cleared = (pending & entry.interestMask) | (uint64_t(1) << entry.systemID);
    TransformHierarchySetChangedBits(access.hierarchy, access.index, entry.interestMask, false);
    RendererUpdateJobData data;
    data.currentFrame = m_CurrentFrame;
    data.systemMask = uint64_t(1) << entry.systemID;
    entry.update(data, renderer.GetRendererType(), &access, &cleared, 1);
}

void RendererUpdateTable::MarkTransformChanged(Renderer& renderer)
{
    TransformAccess access;
    if (!renderer.IsInScene() || !RendererTransformAccess(renderer, access))
        return;
    const uint64_t bits = m_RendererSystemsMask & access.hierarchy->interestMasks[access.index];
    if (bits == 0)
        return;
    TransformHierarchySetChangedBits(access.hierarchy, access.index, bits, true);
    Dispatch().QueueHierarchy(access.hierarchy);
}

void RendererUpdateTable::SetTypeInterest(Renderer& renderer)
{
    if (StoreTypeInterest(renderer, true))
        MarkTransformChanged(renderer);
}

void RendererUpdateTable::ClearTypeInterest(Renderer& renderer)
{
    StoreTypeInterest(renderer, false);
}

bool RendererUpdateTable::StoreTypeInterest(Renderer& renderer, bool interested)
{
    const int index = TypeIndex(renderer.GetRendererType());
    TransformAccess access;
    if (index < 0 || !m_Entries[index].registered || !RendererTransformAccess(renderer, access))
        return false;
    Dispatch().SetSystemInterested(access.hierarchy, access.index, m_Entries[index].systemID, interested);
    return true;
}
