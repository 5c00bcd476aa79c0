#pragma once
// SortingGroupManager: the engine-wide registry of sorting groups (components that make every
// renderer below them in the hierarchy sort as one unit). It keeps the groups, refreshes once per
// frame ("PostLateUpdate/SortingGroupsUpdate") one sort entry per top-level group (world position
// and sort key), and answers renderers asking which group they belong to. While it exists it is the
// source of the entries a render copies into its shared scene.
//
// No component of this system registers groups yet, so at run time the group list stays empty and
// the update returns at once; the groups (SortingGroup), the renderer side (SortingGroupMember) and
// the enclosing-group lookup are the seams the components fill.
//
// The manager is a runtime static: created at engine start (installing its player-loop step) and
// destroyed at shutdown. Main thread only; no locks.

#include <cstdint>

#include "Runtime/Graphics/SortingGroupEntry.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class GameObject;

inline constexpr uint32_t kNoSortingGroup = 0xFFFFFu;
inline constexpr uint32_t kSortingGroupIndexMask = 0xFFFFFu;

// Layer value in the high half, order in the low half, each moved so that unsigned comparison orders
// them as signed 16-bit numbers.
inline uint32_t SortingGroupSortKey(int16_t layerValue, int16_t order)
{
    return (uint32_t(uint16_t(layerValue)) ^ 0x8000u) << 16 | uint32_t(uint16_t(int32_t(order) + 0x8000));
}
// The same from a packed word: layer value in the low 16 bits, order (signed) in the high 16 bits.
inline uint32_t SortingGroupSortKeyFromPacked(uint32_t layerAndOrder)
{
    return SortingGroupSortKey(int16_t(layerAndOrder & 0xFFFFu), int16_t(layerAndOrder >> 16));
}

// A group registered with AddGroup is removed (RemoveGroup) before it is destroyed.
class SortingGroup
{
public:
    virtual ~SortingGroup() = default;
    // The group's own refresh (its members changed).
    virtual void RefreshSortingGroup() = 0;
    virtual Vector3f GetSortingWorldPosition() const = 0;
    virtual bool IsSortingGroupEnabledAndActive() const = 0;
    // Where the search for an enclosing group continues when this one does not serve.
    virtual GameObject* GetSortingGroupParentObject() const = 0;

    uint32_t GetSortingGroupIndex() const { return m_Index; }
    uint32_t m_ParentIndex = kNoSortingGroup; // 20 bits
    uint32_t m_LayerAndOrder = 0;             // layer value low 16 bits, order high 16 bits
    bool m_Dirty = false;

private:
    friend class SortingGroupManager;
    uint32_t m_Index = kNoSortingGroup;
    SortingGroup* m_Previous = nullptr;
    SortingGroup* m_Next = nullptr;
    bool m_Queued = false;
};

// What a renderer gives the manager.
class SortingGroupMember
{
public:
    virtual ~SortingGroupMember() = default;
    virtual uint32_t GetSortingGroupIndex() const = 0;
    // Sets the group index of every sub-element of the renderer.
    virtual void SetSubElementSortingGroupIndices(uint32_t index) = 0;
    virtual GameObject* GetSortingGameObject() const = 0;
};

// The nearest sorting-group component on a game object or its ancestors (the components' seam; none
// while unset).
using SortingGroupLookup = SortingGroup* (*)(GameObject& from);
void SetSortingGroupLookup(SortingGroupLookup lookup);

class SortingGroupManager
{
public:
    SortingGroupManager();
    ~SortingGroupManager();
    SortingGroupManager(const SortingGroupManager&) = delete;
    SortingGroupManager& operator=(const SortingGroupManager&) = delete;

    // Registration (the components' side): the index is the group's place in the list.
    void AddGroup(SortingGroup& group);
    void RemoveGroup(SortingGroup& group);
    size_t GetGroupCount() const { return m_Groups.size(); }

    void Update();
    void CopyEntries(dynamic_array<SortingGroupEntry>& destination) const;
    const dynamic_array<SortingGroupEntry>& GetEntries() const { return m_Entries; }

    SortingGroup* FindEnclosingGroup(const SortingGroupMember& renderer) const;
    // Marks the group dirty and queues it at the front of the update list when its root is valid.
    void GroupByIndex(uint32_t index);
    void RefreshRendererGroup(SortingGroupMember& renderer);
    bool IsQueued(const SortingGroup& group) const { return group.m_Queued; }
    SortingGroup* GetUpdateListFront() const { return m_Front; }

private:
    void Queue(SortingGroup& group);
    void Unqueue(SortingGroup& group);

    dynamic_array<SortingGroup*> m_Groups{kMemDynamicArray};
    dynamic_array<SortingGroupEntry> m_Entries{kMemDynamicArray};
    SortingGroup* m_Front = nullptr;
};

// The manager, or null before the runtime statics are created.
SortingGroupManager* GetSortingGroupManagerPtr();
