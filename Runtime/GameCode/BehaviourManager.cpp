/*
 * Stores behaviours per sort key and runs the per-frame passes over them. AddBehaviour puts a node
 * on its key's pending list; the next RunPass first calls IntegrateLists, which gives pending
 * nodes a slot in the key's call order and splices them onto the active list, then walks the call
 * orders from the smallest key up. Removal works from the node alone, through its lists pointer
 * and callSlot, and blanks the entry instead of moving others, which is what lets calls add and
 * remove behaviours during a pass. Four process-wide instances are created and destroyed together.
 */
#include "Runtime/GameCode/BehaviourManager.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void MakeEmpty(BehaviourListLinks& head)
{
    // A head linked to itself means that appending and unlinking need no special case for an empty
    // list.
    head.previous = &head;
    head.next = &head;
}

bool IsEmpty(const BehaviourListLinks& head)
{
    return head.next == &head;
}

void Unlink(BehaviourListLinks& node)
{
    // The node must be linked, since both neighbours are written through;
    // BaseBehaviourManagerRemoveBehaviour checks that before calling.
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = nullptr;
    node.next = nullptr;
}

void AppendNode(BehaviourListLinks& head, BehaviourListLinks& node)
{
    node.previous = head.previous;
    node.next = &head;
    // This needs the old head.previous, the last node or the head itself in an empty list, so it
    // comes before the line that replaces it.
    head.previous->next = &node;
    head.previous = &node;
}

// Moves all of from's nodes, in order, to the end of to; from is left empty.
void SpliceToEnd(BehaviourListLinks& from, BehaviourListLinks& to)
{
    // With an empty source, first and last would be the source head itself, and the splice would
    // link that head into the target list.
    if (IsEmpty(from))
        return;
    BehaviourListLinks* first = from.next;
    BehaviourListLinks* last = from.previous;
    first->previous = to.previous;
    to.previous->next = first;
    last->next = &to;
    to.previous = last;
    MakeEmpty(from);
}

size_t CountNodes(const BehaviourListLinks& head)
{
    size_t count = 0;
    for (const BehaviourListLinks* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

template <class T>
void CreateOne(T*& slot)
{
    // An existing manager is kept with its registrations, so creating twice is harmless to it.
    // After a failed allocation the slot stays null.
    if (slot != nullptr)
        return;
    void* memory = MALLOC_WITH_LABEL(kMemManager, sizeof(T));
    if (memory == nullptr)
        ErrorStringMsg("A behaviour manager could not be allocated.");
    else
        slot = new (memory) T;
}

template <class T>
void DestroyOne(T*& slot)
{
    if (slot != nullptr)
        DeleteWithLabel(slot, kMemManager);
    slot = nullptr;
}
} // namespace

BaseBehaviourManager::BaseBehaviourManager() : m_Keys(kMemManager) {}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (KeyEntry& entry : m_Keys)
    {
        // Nodes belong to their behaviours and outlive this manager, so both lists are emptied
        // through the normal removal. That resets lists and callSlot as well as the links, and it
        // has to happen while the call order still exists.
        for (BehaviourListLinks* head : {&entry.lists->active, &entry.lists->pending})
            while (!IsEmpty(*head))
                BaseBehaviourManagerRemoveBehaviour(*static_cast<BehaviourListNode*>(head->next));
        entry.lists->~BehaviourListPair();
        FREE_WITH_LABEL(kMemManager, entry.lists);
    }
    m_Keys.clear();
}

// Binary search over the sorted keys. With keys -100, 0 and 50, sort key 0 gives index 1, 10 gives
// 2, and 60 gives 3, the size, meaning that no such entry exists.
size_t BaseBehaviourManager::LowerBound(int32_t sortKey) const
{
    size_t low = 0;
    size_t high = m_Keys.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (m_Keys[middle].key < sortKey)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

BehaviourListPair* BaseBehaviourManager::FindOrCreate(int32_t sortKey)
{
    const size_t index = LowerBound(sortKey);
    if (index < m_Keys.size() && m_Keys[index].key == sortKey)
        return m_Keys[index].lists;
    void* memory = MALLOC_WITH_LABEL(kMemManager, sizeof(BehaviourListPair));
    if (memory == nullptr)
        return nullptr;
    BehaviourListPair* lists = new (memory) BehaviourListPair(kMemManager);
    MakeEmpty(lists->active);
    MakeEmpty(lists->pending);
    // Inserting at the lower bound keeps the table sorted. Entries may move here, but the list
    // pair is a separate allocation and stays put, so the self-linked heads and the nodes' lists
    // pointers remain valid.
    m_Keys.insert(m_Keys.begin() + index, KeyEntry{sortKey, lists});
    return lists;
}

bool BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t sortKey)
{
    if (node.behaviour == nullptr)
    {
        ErrorString("A behaviour list node without a behaviour cannot be added to a behaviour manager.");
        return false;
    }
    // The lists are obtained before the node leaves its old place, so a failure here keeps an
    // earlier registration intact.
    BehaviourListPair* lists = FindOrCreate(sortKey);
    if (lists == nullptr)
    {
        ErrorStringMsg("The behaviour manager could not add the lists of sort key %d.", sortKey);
        return false;
    }
    BaseBehaviourManagerRemoveBehaviour(node); // also steps a running pass over it
    AppendNode(lists->pending, node);
    return true;
}

void BaseBehaviourManagerRemoveBehaviour(BehaviourListNode& node)
{
    if (!node.IsLinked())
        return;
    // A pending node has no lists pointer and no slot yet, so it has no call entry to clear and is
    // just unlinked.
    if (node.lists != nullptr && node.callSlot < node.lists->callOrder.size())
    {
        node.lists->callOrder[node.callSlot].behaviour = nullptr;
        node.lists->clearedEntries += 1;
    }
    node.lists = nullptr;
    node.callSlot = kBehaviourNoCallSlot;
    Unlink(node);
}

namespace
{
// Drops the cleared entries, keeping the order; the moved nodes learn their new slots.
void CloseGaps(BehaviourListPair& lists)
{
    dynamic_array<BehaviourCallEntry>& order = lists.callOrder;
    size_t kept = 0;
    for (size_t i = 0; i < order.size(); ++i)
    {
        if (order[i].behaviour == nullptr)
            continue;
        // kept is never above i, so no unread entry is overwritten. From [A, empty, C], C moves to
        // slot 1, its node's callSlot becomes 1, and the array shrinks to 2.
        order[kept] = order[i];
        order[kept].node->callSlot = uint32_t(kept);
        ++kept;
    }
    order.resize(kept);
    lists.clearedEntries = 0;
}
} // namespace

void BaseBehaviourManager::IntegrateLists()
{
    for (KeyEntry& entry : m_Keys)
    {
        BehaviourListPair& lists = *entry.lists;
        // A pass under way walks the call orders by slot: the gaps wait for the next pass start.
        if (lists.clearedEntries != 0 && m_RunningPasses == 0)
            CloseGaps(lists);
        // Slots continue from the end of the call order: with three entries there, two pending
        // nodes get slots 3 and 4. The splice follows the loop because the loop walks the pending
        // links.
        for (BehaviourListLinks* link = lists.pending.next; link != &lists.pending; link = link->next)
        {
            BehaviourListNode& node = *static_cast<BehaviourListNode*>(link);
            node.lists = &lists;
            node.callSlot = uint32_t(lists.callOrder.size());
            lists.callOrder.push_back(BehaviourCallEntry{node.behaviour, &node});
        }
        SpliceToEnd(lists.pending, lists.active);
    }
}

size_t BaseBehaviourManager::GetBehaviourCount() const
{
    size_t count = 0;
    for (const KeyEntry& entry : m_Keys)
        count += CountNodes(entry.lists->active) + CountNodes(entry.lists->pending);
    return count;
}

namespace
{
// The walk's step: the next behaviour of a key's call order from `slot` on (the slot of a removed
// behaviour is empty and skipped), `slot` moved past it; null at the end. The array is read again
// at every step, so a walk sees what the calls before changed.
Behaviour* BehaviourListNext(const dynamic_array<BehaviourCallEntry>& order, size_t& slot)
{
    while (slot < order.size())
        if (Behaviour* behaviour = order[slot++].behaviour)
            return behaviour;
    return nullptr;
}
} // namespace

template <class Call>
void BaseBehaviourManager::RunPass(Call call)
{
    // Integration comes before the counter is raised, so an outermost pass can close gaps. A pass
    // started from within a call finds the counter above 0 and leaves the slots where the outer
    // walk expects them.
    IntegrateLists();
    ++m_RunningPasses;
    // Keys are visited by value: a call may add a key, which moves the entries of larger keys;
    // a key added above the current one is still visited.
    for (size_t index = 0; index < m_Keys.size();)
    {
        const int32_t key = m_Keys[index].key;
        // The reference survives a call that adds a key: the table's entries may move, the list
        // pair does not.
        const dynamic_array<BehaviourCallEntry>& order = m_Keys[index].lists->callOrder;
        // By slot, re-reading the array: a removal clears an entry, nothing moves one.
        size_t slot = 0;
        while (Behaviour* behaviour = BehaviourListNext(order, slot))
            call(*behaviour);
        // Finds the next larger key afresh. After key 0 in a table of 0 and 10, LowerBound(1)
        // gives 10, or 5 if a call has just added that key. INT32_MAX ends the pass, since key + 1
        // would overflow.
        index = key == INT32_MAX ? m_Keys.size() : LowerBound(key + 1);
    }
    --m_RunningPasses;
}

void BaseBehaviourManager::RunPassWithVisitor(BehaviourVisitor visitor, void* context)
{
    RunPass([visitor, context](Behaviour& behaviour) { visitor(behaviour, context); });
}

void BehaviourManager::Update()
{
    RunPass([](Behaviour& behaviour) { behaviour.Update(); });
}

void FixedBehaviourManager::Update()
{
    RunPass([](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    RunPass([](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

void UpdateManager::Update()
{
    RunPass([](Behaviour& behaviour) { behaviour.Update(); });
}

bool AreBehaviourManagersCreated()
{
    return s_BehaviourManager != nullptr;
}

BehaviourManager& GetBehaviourManager()
{
    AssertMsg(s_BehaviourManager != nullptr, "The behaviour managers are not created.");
    return *s_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    AssertMsg(s_FixedBehaviourManager != nullptr, "The behaviour managers are not created.");
    return *s_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    AssertMsg(s_LateBehaviourManager != nullptr, "The behaviour managers are not created.");
    return *s_LateBehaviourManager;
}

BehaviourManager* GetBehaviourManagerPtr()
{
    return s_BehaviourManager;
}

FixedBehaviourManager* GetFixedBehaviourManagerPtr()
{
    return s_FixedBehaviourManager;
}

LateBehaviourManager* GetLateBehaviourManagerPtr()
{
    return s_LateBehaviourManager;
}

void CreateBehaviourManagers()
{
    CreateOne(s_BehaviourManager);
    CreateOne(s_FixedBehaviourManager);
    CreateOne(s_LateBehaviourManager);
    CreateOne(s_UpdateManager);
}

void DestroyBehaviourManagers()
{
    DestroyOne(s_BehaviourManager);
    DestroyOne(s_FixedBehaviourManager);
    DestroyOne(s_LateBehaviourManager);
    DestroyOne(s_UpdateManager);
}
