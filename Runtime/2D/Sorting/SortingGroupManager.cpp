/*
 * Keeps a flat array of registered groups, each storing its own slot number, and an intrusive
 * doubly linked list of groups waiting for a refresh. RefreshRendererGroup and GroupByIndex put
 * work on that list; Update drains it and then writes the sort entries, with entry i describing
 * group i. The constructor hooks Update into the player loop and offers the entries through
 * CopyEntries, and the destructor withdraws both. All of it goes through g_Manager, which the
 * static callbacks set and clear.
 */
#include "Runtime/2D/Sorting/SortingGroupManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
SortingGroupManager* g_Manager = nullptr;
SortingGroupLookup g_Lookup = nullptr;

void UpdateSortingGroups()
{
    if (g_Manager != nullptr)
        g_Manager->Update();
}

void CreateStatic(void*)
{
    if (g_Manager == nullptr)
        g_Manager = NEW_WITH_LABEL(SortingGroupManager, kMemManager)();
}

void DestroyStatic(void*)
{
    DeleteWithLabel(g_Manager, kMemManager);
    g_Manager = nullptr;
}

struct ManagerStaticRegistration
{
    ManagerStaticRegistration() { RegisterRuntimeStatic(&record, &CreateStatic, &DestroyStatic, 0, nullptr); }
    RuntimeStaticRecord record;
} g_Registration;
} // namespace

void SetSortingGroupLookup(SortingGroupLookup lookup)
{
    g_Lookup = lookup;
}

SortingGroupManager* GetSortingGroupManagerPtr()
{
    return g_Manager;
}

SortingGroupManager::SortingGroupManager()
{
    g_Manager = this;
    // The callback captures nothing and reads g_Manager at each call, so without a manager it
    // empties the destination.
    SetSortingGroupEntrySource(
        [](dynamic_array<SortingGroupEntry>& destination)
        {
            if (g_Manager != nullptr)
                g_Manager->CopyEntries(destination);
            else
                destination.resize_uninitialized(0);
        });
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_SortingGroupsUpdate) = &UpdateSortingGroups;
}

SortingGroupManager::~SortingGroupManager()
{
    // The slot is cleared only while it still holds this function, so a different one installed
    // since stays in place.
    if (PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_SortingGroupsUpdate) == &UpdateSortingGroups)
        PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_SortingGroupsUpdate) = nullptr;
    // Groups can outlive the manager. Resetting the index lets a later manager accept them, since
    // AddGroup ignores a group that has one.
    for (SortingGroup* group : m_Groups)
    {
        group->m_Index = kNoSortingGroup;
        group->m_Previous = group->m_Next = nullptr;
        group->m_Queued = false;
    }
    if (g_Manager == this)
    {
        g_Manager = nullptr;
        SetSortingGroupEntrySource(nullptr);
    }
}

void SortingGroupManager::AddGroup(SortingGroup& group)
{
    // The highest index handed out is 0xFFFFE, so no registered group carries the kNoSortingGroup
    // marker.
    if (group.m_Index != kNoSortingGroup || m_Groups.size() >= kNoSortingGroup)
        return;
    group.m_Index = uint32_t(m_Groups.size());
    m_Groups.push_back(&group);
}

void SortingGroupManager::RemoveGroup(SortingGroup& group)
{
    const uint32_t index = group.m_Index;
    if (index >= m_Groups.size() || m_Groups[index] != &group)
        return;
    Unqueue(group);
    // The last group fills the hole: removing index 0 of three moves the group at 2 to 0. If the
    // removed group is itself the last, these writes hit its own slot, so its m_Index must be
    // reset after them.
    m_Groups[index] = m_Groups.back();
    m_Groups[index]->m_Index = index;
    m_Groups.pop_back();
    group.m_Index = kNoSortingGroup;
}

void SortingGroupManager::Queue(SortingGroup& group)
{
    // Unlinking first moves an already queued group to the front instead of linking it twice, and
    // guarantees null links here.
    Unqueue(group);
    group.m_Next = m_Front;
    if (m_Front != nullptr)
        m_Front->m_Previous = &group;
    m_Front = &group;
    group.m_Queued = true;
}

void SortingGroupManager::Unqueue(SortingGroup& group)
{
    if (!group.m_Queued)
        return;
    if (group.m_Previous != nullptr)
        group.m_Previous->m_Next = group.m_Next;
    else
        m_Front = group.m_Next;
    if (group.m_Next != nullptr)
        group.m_Next->m_Previous = group.m_Previous;
    group.m_Previous = group.m_Next = nullptr;
    group.m_Queued = false;
}

void SortingGroupManager::Update()
{
    if (m_Groups.empty())
        return;
    // Each queued group is refreshed once; the list holds pending work only.
    while (SortingGroup* group = m_Front)
    {
        // The group leaves the list before its callback runs, so the loop continues from the
        // current m_Front whatever the callback queues.
        Unqueue(*group);
        group->RefreshSortingGroup();
    }
    m_Entries.resize(m_Groups.size());
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        const SortingGroup& group = *m_Groups[i];
        if (group.m_ParentIndex != kNoSortingGroup)
            continue; // nested groups sort within their root
        m_Entries[i].position = group.GetSortingWorldPosition();
        m_Entries[i].secondary = Vector3f();
        // Layer 2 with order -5 is packed as 0xFFFB0002 and becomes the key 0x80027FFB.
        m_Entries[i].sortKey = SortingGroupSortKeyFromPacked(group.m_LayerAndOrder);
    }
}

void SortingGroupManager::CopyEntries(dynamic_array<SortingGroupEntry>& destination) const
{
    destination.assign(m_Entries.begin(), m_Entries.end());
}

SortingGroup* SortingGroupManager::FindEnclosingGroup(const SortingGroupMember& renderer) const
{
    GameObject* from = renderer.GetSortingGameObject();
    // Each step climbs past the group it looked at, so the walk ends at the root.
    for (int guard = 0; from != nullptr && g_Lookup != nullptr && guard < 1 << 20; ++guard)
    {
        SortingGroup* group = g_Lookup(*from);
        if (group == nullptr)
            return nullptr;
        // Disabled groups are passed over, and so are unregistered ones, whose index 0xFFFFF is
        // never below the size.
        if (group->IsSortingGroupEnabledAndActive() && group->m_Index < m_Groups.size())
            return group;
        from = group->GetSortingGroupParentObject();
    }
    return nullptr;
}

void SortingGroupManager::GroupByIndex(uint32_t index)
{
    if (index == kNoSortingGroup || index >= m_Groups.size())
        return;
    SortingGroup& group = *m_Groups[index];
    group.m_Dirty = true;
    // The walk only validates the parent chain; the group itself is queued, not its root. The step
    // limit ends a cycle of parents, and a parent index past the end leaves the group dirty but
    // not queued.
    uint32_t root = index;
    for (size_t steps = 0; steps <= m_Groups.size() && root < m_Groups.size() &&
                           m_Groups[root]->m_ParentIndex != kNoSortingGroup;
         ++steps)
        root = m_Groups[root]->m_ParentIndex & kSortingGroupIndexMask;
    if (root < m_Groups.size())
        Queue(group);
}

void SortingGroupManager::RefreshRendererGroup(SortingGroupMember& renderer)
{
    // A renderer with an index requeues that group without a hierarchy search.
    const uint32_t index = renderer.GetSortingGroupIndex();
    if (index != kNoSortingGroup)
    {
        GroupByIndex(index);
        return;
    }
    if (SortingGroup* group = FindEnclosingGroup(renderer))
        GroupByIndex(group->m_Index);
    else
        renderer.SetSubElementSortingGroupIndices(kNoSortingGroup);
}
