/*
 * Keeps a component's stored LODs, its resolved renderer lists and its record in the LOD group
 * manager in step. The stored members are the source: ResolveRenderers turns them into m_Data,
 * RefreshRecord sends m_Data with the world point and size to the manager, and TellRenderers makes
 * the listed renderers update their registry nodes. m_Manager doubles as the membership flag, and
 * the setters do no manager work while it is null because joining resolves everything afresh.
 * Leaving the manager has to come before the renderers are released, since the list is needed to
 * tell them.
 */
#include "Runtime/Graphics/Renderers/LODGroup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

IMPLEMENT_OBJECT_CLASS(LODGroup, kLODGroupClassID, "", kObjectClassNone)

namespace
{
bool RegisterLODGroupEngineClass()
{
    return LODGroup::RegisterClass("Core");
}

Transform* TransformOf(const GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

// The lists hold BaseRenderer pointers, null ones included; whatever is not a Renderer comes back
// as null and the callers skip it.
Renderer* RendererOf(BaseRenderer* base)
{
    return base != nullptr ? dynamic_cast<Renderer*>(base) : nullptr;
}

// Every renderer listed by the group, each once, tells its registry node again.
void TellRenderers(LODGroupData& data)
{
    for (BaseRenderer* base : data.renderers)
        if (Renderer* renderer = RendererOf(base))
            renderer->UpdateNodeLOD();
}

// Maps any integer to a declared mode, so m_FadeMode cannot take an unknown value from stored data
// or from SetFadeMode; a 7 becomes kNone.
LODFadeMode FadeModeFromStored(int32_t stored)
{
    return stored == int32_t(LODFadeMode::kCrossFade)      ? LODFadeMode::kCrossFade
           : stored == int32_t(LODFadeMode::kInterpolated) ? LODFadeMode::kInterpolated
                                                           : LODFadeMode::kNone;
}
} // namespace

// After the renderer kinds, whose class records the LODs' references name.
REGISTER_ENGINE_CLASS("LODGroup", kEngineClassOrderBehaviours + 28, &RegisterLODGroupEngineClass);

LODGroup::LODGroup(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_LODs(label)
{
    m_Data.lods = dynamic_array<LODGroupLOD>(kMemRenderer);
    m_Data.renderers = dynamic_array<BaseRenderer*>(kMemRenderer);
}

LODGroup::~LODGroup()
{
    // RemoveFromManager tells the renderers through m_Data.renderers, which ReleaseRenderers
    // empties; in the other order nobody would be told.
    RemoveFromManager();
    ReleaseRenderers();
}

template <class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    // The mode travels as an int through a local, which is copied back to the member only when
    // reading.
    int32_t fadeMode = int32_t(m_FadeMode);
    transfer.Transfer(fadeMode, "m_FadeMode");
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        m_FadeMode = FadeModeFromStored(fadeMode);
    // The transfer checks the stored counts against the bytes left before it sizes the lists.
    transfer.Transfer(m_LODs, "m_LODs");
}

IMPLEMENT_OBJECT_TRANSFER(LODGroup)

void LODGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A read may have changed the LODs of a group that is already in the manager.
    if (m_Manager != nullptr)
    {
        ResolveRenderers();
        RefreshRecord();
    }
    UpdateMembership();
}

void LODGroup::Deactivate(DeactivationMode mode)
{
    Super::Deactivate(mode);
    RemoveFromManager();
}

void LODGroup::MainThreadCleanup()
{
    // Same order as in the destructor. Running both steps again does no harm: m_Manager is null
    // and the lists are empty by then.
    RemoveFromManager();
    ReleaseRenderers();
    Super::MainThreadCleanup();
}

bool LODGroup::ShouldBeInManager() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject) &&
           GetLODGroupManager() != nullptr;
}

void LODGroup::UpdateMembership()
{
    // Can be called in any state: a group already in the manager is not added twice, and one
    // outside it is not removed again.
    if (ShouldBeInManager())
    {
        if (m_Manager == nullptr)
            AddToManager();
    }
    else
        RemoveFromManager();
}

void LODGroup::AddToManager()
{
    LODGroupManager* manager = GetLODGroupManager();
    if (manager == nullptr)
        return;
    // The order matters. m_Data must be complete before the manager takes it, RefreshRecord
    // returns early until m_Manager and the index are set, and the renderers come last so that
    // their nodes read the final index.
    ResolveRenderers();
    m_Data.instanceID = GetInstanceID();
    m_Data.gameObject = GetGameObjectPtr();
    AddLODGroup(*manager, m_Data);
    m_Manager = manager;
    RefreshRecord();
    TellRenderers(m_Data);
}

// Taking out a record can renumber another group: with records 1 to 5, removing 2 moves 5 into its
// place, so that group's renderers are told as well. The own renderer list stays; ReleaseRenderers
// is what clears it.
void LODGroup::RemoveFromManager()
{
    if (m_Manager == nullptr)
        return;
    // The manager may have gone first at shutdown: then there is no record to take back.
    if (m_Manager == GetLODGroupManager() && m_Data.lodGroupIndex > 0)
        if (LODGroupData* moved = RemoveLODGroup(*m_Manager, m_Data.lodGroupIndex))
            TellRenderers(*moved);
    // Reset before TellRenderers, so that the nodes are updated from index 0 and not from a slot
    // that may now hold another group.
    m_Data.lodGroupIndex = 0;
    m_Manager = nullptr;
    TellRenderers(m_Data);
}

void LODGroup::ReleaseRenderers()
{
    // Only a renderer that still points at this group is reset; one that another group has taken
    // over keeps its new owner.
    for (BaseRenderer* base : m_Data.renderers)
        if (Renderer* renderer = RendererOf(base); renderer != nullptr && renderer->GetLODGroup() == &m_Data)
            renderer->SetLODGroup(nullptr);
    m_Data.renderers.clear();
    m_Data.lods.clear();
}

void LODGroup::ResolveRenderers()
{
    // Releasing first keeps a renderer that was dropped from the LODs from still pointing at
    // m_Data, and gives the refill below empty lists.
    ReleaseRenderers();
    m_Data.size = m_Size;
    m_Data.localReferencePoint = m_LocalReferencePoint;
    m_Data.fadeMode = m_FadeMode;
    m_Data.animateCrossFading = m_AnimateCrossFading;
    // On failure the group is left with no LODs and no renderers, not with a half-filled list.
    if (!m_Data.lods.resize(m_LODs.size()))
    {
        ErrorStringObject(GetInstanceID(), "LOD group: no memory for its LODs");
        m_Data.lods.clear();
        return;
    }
    for (size_t i = 0; i < m_LODs.size(); ++i)
    {
        const LOD& lod = m_LODs[i];
        LODGroupLOD& resolved = m_Data.lods[i];
        resolved.screenRelativeHeight = lod.screenRelativeHeight;
        resolved.fadeTransitionWidth = lod.fadeTransitionWidth;
        resolved.renderers = dynamic_array<BaseRenderer*>(kMemRenderer);
        for (const LODRenderer& entry : lod.renderers)
        {
            Renderer* renderer = entry.renderer;
            // Null entries are kept here, so a resolved list has the same length and order as the
            // stored one. The flat list takes each renderer once: LODs {A, B} and {B, null} give
            // the flat list {A, B}.
            resolved.renderers.push_back(renderer);
            if (renderer == nullptr || std::find(m_Data.renderers.begin(), m_Data.renderers.end(),
                                                 renderer) != m_Data.renderers.end())
                continue;
            // A renderer belongs to one group: another group that listed it lets it go.
            if (LODGroupData* previous = renderer->GetLODGroup(); previous != nullptr && previous != &m_Data)
                RemoveRendererFromLODGroup(*previous, renderer);
            m_Data.renderers.push_back(renderer);
        }
    }
    for (BaseRenderer* base : m_Data.renderers)
        if (Renderer* renderer = RendererOf(base))
            renderer->SetLODGroup(&m_Data);
}

void LODGroup::RefreshRecord()
{
    // Makes the call harmless for a group without a record, so setters need no test of their own.
    if (m_Manager == nullptr || m_Data.lodGroupIndex <= 0)
        return;
    m_Data.size = m_Size;
    m_Data.localReferencePoint = m_LocalReferencePoint;
    m_Data.fadeMode = m_FadeMode;
    m_Data.animateCrossFading = m_AnimateCrossFading;
    UpdateGroupData(*m_Manager, m_Data.lodGroupIndex, m_Data, GetWorldReferencePoint(), GetWorldSize());
    // The mask is written into the record separately from m_Data. Because joining also ends up
    // here, a LOD forced while the group was outside the manager takes effect once it joins.
    m_Manager->m_Groups[size_t(m_Data.lodGroupIndex)].forcedMask = m_ForcedMask;
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    // Without a transform the local point is used as the world point.
    Transform* transform = TransformOf(GetGameObjectPtr());
    return transform != nullptr ? TransformTransformPoint(transform->GetAccess(), m_LocalReferencePoint)
                                : m_LocalReferencePoint;
}

float LODGroup::GetWorldSize() const
{
    Transform* transform = TransformOf(GetGameObjectPtr());
    if (transform == nullptr)
        return m_Size;
    // The largest axis decides, without its sign, so mirroring does not matter: size 2 under scale
    // (1, -3, 2) gives 2 * 3 = 6.
    const Vector3f scale = transform->GetLossyScale();
    return m_Size * std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

void LODGroup::SetLODs(const dynamic_array<LOD>& lods)
{
    // Outside the manager storing the list is enough; AddToManager resolves it later.
    m_LODs = lods;
    if (m_Manager == nullptr)
        return;
    ResolveRenderers();
    RefreshRecord();
    TellRenderers(m_Data);
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    RefreshRecord();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    RefreshRecord();
}

void LODGroup::SetFadeMode(LODFadeMode mode)
{
    m_FadeMode = FadeModeFromStored(int32_t(mode));
    RefreshRecord();
    // The fade mode travels in the renderers' registry nodes.
    TellRenderers(m_Data);
}

void LODGroup::SetAnimateCrossFading(bool animate)
{
    m_AnimateCrossFading = animate;
    RefreshRecord();
}

void LODGroup::ForceLOD(int32_t index)
{
    // LODs past kMaximumLODLevels cannot be forced. With 3 LODs, assuming the limit is no lower,
    // -1 to 2 are accepted; an empty group accepts only -1.
    const int32_t evaluated = int32_t(std::min(m_LODs.size(), size_t(kMaximumLODLevels)));
    if (index < -1 || index >= evaluated)
    {
        ErrorStringObject(GetInstanceID(), "LOD group: ForceLOD index %d is outside the group's %d LODs",
                          index, evaluated);
        return;
    }
    // One bit per LOD: index 2 gives 4, and -1 gives 0, which hands the choice back to the
    // cameras. The 8-bit mask has room for indices 0 to 7.
    m_ForcedMask = index < 0 ? 0 : uint8_t(1u << index);
    RefreshRecord();
}
