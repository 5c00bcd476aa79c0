#pragma once
// The behaviour managers: each pass calls one operation (Update, FixedUpdate or LateUpdate) on every
// behaviour registered with the manager, ordered by an integer sort key (the script execution
// order, smallest first, negative keys before 0), and within a key in the order of registration.
//
// Each key has two intrusive circular lists: the active list, called in a pass, and the pending
// list of behaviours added since the last pass, which join the active list when the next pass
// starts. Beside the active list each key keeps its call order as a contiguous array (the list's
// behaviours, in list order), so a pass walks memory it can prefetch instead of chasing links;
// removing a behaviour clears its array entry at once and the next pass start closes the gaps. So
// a pass stays correct while behaviours are added, removed or destroyed during it: a behaviour
// removed before its turn is not called, one removing itself is simply unlinked, one added during
// the pass is first called in the next pass. A pass allocates nothing (the arrays grow only when a
// pass start integrates more behaviours than they ever held).
//
// Ownership: a behaviour owns its BehaviourListNode records (one per manager it can join); the
// manager owns the key table and the list heads, which it allocates when a key is first used and
// frees when it is destroyed (an emptied key keeps its heads). The four managers are process-wide;
// Behaviour's class initialisation creates them and its clean-up destroys them.
//
// Threads: main thread only; nothing is locked.

#include <cstdint>

#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Utilities/DynamicArray.h"

class Behaviour;

// One entry of a key's call order; behaviour is null once the node was removed.
struct BehaviourCallEntry
{
    Behaviour* behaviour;
    BehaviourListNode* node;
};

// The lists of one sort key and the active list's call order.
struct BehaviourListPair
{
    explicit BehaviourListPair(MemLabelId label) : callOrder(label) {}

    BehaviourListLinks active;
    BehaviourListLinks pending;
    dynamic_array<BehaviourCallEntry> callOrder;
    uint32_t clearedEntries = 0;
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager();
    // Frees every key's lists; nodes still in them are unlinked first, so none points at freed
    // heads.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // One pass over the registered behaviours.
    virtual void Update() = 0;

    // Appends the node to the pending list of the key (first unlinking it from any list). False
    // (logged) when the node has no behaviour or the key's heads cannot be allocated.
    bool AddBehaviour(BehaviourListNode& node, int32_t sortKey);
    // Moves every key's pending list, in order, to the end of its active list (and call order),
    // after closing the gaps removals left in the call orders.
    void IntegrateLists();

    // Number of keys in use (emptied keys included).
    size_t GetKeyCount() const { return m_Keys.size(); }
    // Behaviours in the active and pending lists of all keys.
    size_t GetBehaviourCount() const;

protected:
    // The pass: integrate, then each key from the smallest, calling Call(behaviour) per node.
    template <class Call>
    void RunPass(Call call);
    // The same pass with a plain callback, for managers whose units cannot instantiate RunPass (it
    // lives in this unit's source).
    using BehaviourVisitor = void (*)(Behaviour& behaviour, void* context);
    void RunPassWithVisitor(BehaviourVisitor visitor, void* context);

private:
    struct KeyEntry
    {
        int32_t key;
        BehaviourListPair* lists;
    };

    // Index of the first entry whose key is not below sortKey.
    size_t LowerBound(int32_t sortKey) const;
    BehaviourListPair* FindOrCreate(int32_t sortKey);

    dynamic_array<KeyEntry> m_Keys; // sorted by key
    int32_t m_RunningPasses = 0;    // a pass of this manager is under way: call orders keep their slots
};

// Unlinks the node from whatever list holds it and clears its links; an unlinked node is left
// alone. Needs no manager.
void BaseBehaviourManagerRemoveBehaviour(BehaviourListNode& node);

class BehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

// A fourth manager of the same kind; nothing registers with it.
class UpdateManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The managers exist between Behaviour's class initialisation and its clean-up.
bool AreBehaviourManagersCreated();
// The reference accessors are for callers that know the managers exist (the player loop between
// start-up and shutdown; asserted); the Ptr forms return null outside that time.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
BehaviourManager* GetBehaviourManagerPtr();
FixedBehaviourManager* GetFixedBehaviourManagerPtr();
LateBehaviourManager* GetLateBehaviourManagerPtr();

// Creates the four managers in order (nothing for those that exist) / destroys those that exist.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
