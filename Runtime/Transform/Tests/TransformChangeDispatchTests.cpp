/*
 * Exercises two ways of hearing about transform changes. TransformChangeDispatch gives a system
 * one bit out of 64: writes set the bit on the slots they touch, the hierarchy joins a list, and a
 * later gather returns the marked transforms and clears their marks.
 * TransformHierarchyChangeDispatch instead calls back at once with the interested slots of a
 * subtree, of one slot or of a chain of ancestors. Tests use a dispatch of their own or the shared
 * one from GetTransformChangeDispatch, whose systems must be unregistered before the test ends.
 * Trees are made after the registrations, since a new hierarchy copies the system masks. Later
 * fixtures add real job workers, then game objects whose components decide what a system follows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Transform/Tests/TransformTestTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/LogCapture.h"

// Component classes for the class-filtered systems: an abstract base with two concrete kinds, one
// kind numbered only later, and an unrelated component.
class DispatchTestCollider : public Component
{
    DECLARE_OBJECT_CLASS(DispatchTestCollider, Component)
public:
    DispatchTestCollider(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(DispatchTestCollider, 9321, "", kObjectClassAbstract)

class DispatchTestBox : public DispatchTestCollider
{
    DECLARE_OBJECT_CLASS(DispatchTestBox, DispatchTestCollider)
public:
    DispatchTestBox(MemLabelId label, ObjectCreationMode mode) : DispatchTestCollider(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(DispatchTestBox, 9322, "", kObjectClassNone)

class DispatchTestSphere : public DispatchTestCollider
{
    DECLARE_OBJECT_CLASS(DispatchTestSphere, DispatchTestCollider)
public:
    DispatchTestSphere(MemLabelId label, ObjectCreationMode mode) : DispatchTestCollider(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(DispatchTestSphere, 9323, "", kObjectClassNone)

class DispatchTestLate : public DispatchTestCollider
{
    // The class fixture's SetUp leaves this class out; one test registers it itself, once its
    // systems already exist.
    DECLARE_OBJECT_CLASS(DispatchTestLate, DispatchTestCollider)
public:
    DispatchTestLate(MemLabelId label, ObjectCreationMode mode) : DispatchTestCollider(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(DispatchTestLate, 9324, "", kObjectClassNone)

class DispatchTestOther : public Component
{
    DECLARE_OBJECT_CLASS(DispatchTestOther, Component)
public:
    DispatchTestOther(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(DispatchTestOther, 9325, "", kObjectClassNone)

namespace
{
TEST(TransformChangeDispatch, SixtyFourSystemsAndTheNextIsRefused)
{
    const TransformChangeMask types[] = {TransformChangeMask::kWorldPosition,
                                         TransformChangeMask::kWorldRotation,
                                         TransformChangeMask::kWorldScale};
    TransformChangeDispatch dispatch;
    // Indices are handed out in order from 0, and the types repeat every three systems, so bits 2,
    // 5, 8 and so on up to 62 belong to world scale.
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ(dispatch.RegisterSystem("system", types[i % 3]), i);
    LogCapture capture;
    EXPECT_EQ(dispatch.RegisterSystem("one too many", TransformChangeMask::kWorldPosition),
              kTransformChangeSystemNone);
    EXPECT_TRUE(capture.Contains("Only up to 64 systems are supported in TransformChangeDispatch"));
    // Bits 2, 5, 8 and 11 give the low hex digits 924, and the pattern repeats up to bit 62, which
    // is the leading 4.
    EXPECT_EQ(dispatch.GetSystemsInterestedIn(TransformChangeMask::kWorldScale), 0x4924924924924924ull);
    // Unregistering resets the caller's variable and frees index 10. As the one free place in a
    // full table, it is what the next registration gets.
    int32_t released = 10;
    dispatch.UnregisterSystem(&released);
    EXPECT_EQ(released, kTransformChangeSystemNone);
    EXPECT_EQ(dispatch.RegisterSystem("again", TransformChangeMask::kWorldPosition), 10);
}

class TransformChangeDispatchQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dispatch is shared by the whole process, so whatever is set up here has to be undone
        // in TearDown. The trees come last so that they know the polled system too.
        systems.Register();
        polled = dispatch().RegisterSystem("polled", TransformChangeMask::kWorldPosition |
                                                         TransformChangeMask::kWorldRotation |
                                                         TransformChangeMask::kWorldScale);
        // Takes a mask of systems, not an index, hence the shift.
        dispatch().SetPolledSystems(uint64_t(1) << polled);
        h = MakeTestTree({-1, 0, 1});
        other = MakeTestTree({-1});
    }
    void TearDown() override
    {
        // Trees first, while the systems whose bits they carry are still registered; then the
        // polled mask is cleared before its system goes away.
        TransformHierarchyDestroy(h);
        TransformHierarchyDestroy(other);
        dispatch().SetPolledSystems(0);
        dispatch().UnregisterSystem(&polled);
        systems.Unregister();
    }
    static TransformChangeDispatch& dispatch() { return GetTransformChangeDispatch(); }

    TestChangeSystems systems;
    int32_t polled = -1;
    TransformHierarchy* h = nullptr;
    TransformHierarchy* other = nullptr;
};

TEST_F(TransformChangeDispatchQueue, PolledOnlyChangesAreNotListed)
{
    // Sets the bit by hand, as a write through a TransformAccess would mark other systems along
    // with it. A polled system learns of changes from the global mask, so its bit alone must not
    // put the tree on the list.
    TransformHierarchySetChangedBits(h, 1, uint64_t(1) << polled, true);
    dispatch().QueueHierarchy(h);
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 0u);
    EXPECT_NE(dispatch().GetGlobalChangedMask() & (uint64_t(1) << polled), 0u);
    TransformHierarchySetChangedBits(h, 1, systems.Bit(systems.position), true);
    dispatch().QueueHierarchy(h);
    // Queueing twice must leave one entry; the tree's stored list position is 0, the first place.
    dispatch().QueueHierarchy(h);
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 1u);
    EXPECT_EQ(h->dispatchListPosition, 0u);
}

TEST_F(TransformChangeDispatchQueue, GetAndClearCollectsEachSystemOnce)
{
    // Marks position on slots 1 and 2 but local on slot 1 alone, as the child's local values did
    // not change. The scale write marks both local and scale on the other tree.
    TransformSetLocalPosition(TransformAccess{h, 1}, Vector3f(1, 0, 0));
    TransformSetLocalScale(TransformAccess{other, 0}, Vector3f(2, 2, 2));
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 2u);

    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(systems.position, changed), 2u); // slot 1 and its child
    // Emptied between gathers so that the contents belong to the latest one.
    changed.resize(0);
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(systems.position, changed), 0u);
    // One transform from each tree. With this gone h has no bits left but those of the polled
    // system, and these do not keep it listed.
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(systems.local, changed), 2u);
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 1u); // other still carries its scale bit
    changed.resize(0);
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(systems.scale, changed), 1u);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], (TransformAccess{other, 0}));
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 0u);
    // Collecting the last pending bit both takes the tree off the list and resets the position it
    // stores.
    EXPECT_EQ(other->dispatchListPosition, kTransformHierarchyNotListed);
}

TEST_F(TransformChangeDispatchQueue, DestroyingAListedHierarchyUnlistsIt)
{
    TransformSetLocalPosition(TransformAccess{h, 0}, Vector3f(1, 0, 0));
    TransformSetLocalPosition(TransformAccess{other, 0}, Vector3f(1, 0, 0));
    // The order of the two writes gives h place 0 and other place 1, which the rest of the test
    // builds on.
    ASSERT_EQ(other->dispatchListPosition, 1u);
    TransformHierarchyDestroy(h);
    // Stops TearDown from destroying the tree again.
    h = nullptr;
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 1u);
    // The remaining tree moved from place 1 into the gap at 0, and its stored position followed. A
    // stale 1 would point past the end of a list of one.
    EXPECT_EQ(other->dispatchListPosition, 0u);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // The moved entry must still be usable: the gather reaches the tree at its new place and finds
    // its change.
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(systems.position, changed), 1u);
}

TEST(TransformChangeDispatch, TypeBoundSystemsFollowComponentsOfDerivedTypes)
{
    // Bare type records linked by hand are enough here, as the class filter follows base pointers;
    // no registry is set up.
    RuntimeTypeRecord base, derived, unrelated;
    derived.base = &base;
    TransformChangeDispatch dispatch;
    dispatch.RegisterSystem("plain", TransformChangeMask::kWorldPosition);
    const int32_t bound =
        dispatch.RegisterTypeBoundSystem("bound", &base, TransformChangeMask::kWorldPosition);
    // The plain system took index 0, so this one has index 1 and bit 2. Only it counts as bound to
    // a type.
    const uint64_t bit = uint64_t(1) << bound;
    EXPECT_EQ(dispatch.GetTypeBoundChangeSystems(), bit);
    TransformHierarchy* h = TransformHierarchyCreate(1, kMemTransform);
    dispatch.ComponentAdded(h, 0, &derived);
    EXPECT_EQ(h->interestMasks[0], bit);
    // Removing a component the system does not filter on must leave the interest alone.
    dispatch.ComponentRemoved(h, 0, &unrelated);
    EXPECT_EQ(h->interestMasks[0], bit);
    // Refreshing looks at the types still present; with just an unrelated one left, the bound
    // system's bit is dropped.
    const RuntimeTypeRecord* remaining[] = {&unrelated};
    dispatch.RefreshInterest(h, 0, remaining, 1);
    EXPECT_EQ(h->interestMasks[0], 0u);
    TransformHierarchyDestroy(h);
}

TEST(TransformHierarchyChangeDispatch, CallsInterestedSystemsWithTheirSlots)
{
    struct Seen
    {
        size_t calls = 0;
        std::vector<int32_t> slots;
        TransformHierarchyChangeKind kinds = TransformHierarchyChangeKind::kNone;
    } seen;
    auto callback =
        [](const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind kinds, void* user)
    {
        // The user pointer given at registration comes back with each call, which lets a callback
        // without captures reach the test's own data.
        Seen* s = static_cast<Seen*>(user);
        ++s->calls;
        s->kinds = kinds;
        for (size_t i = 0; i < count; ++i)
            s->slots.push_back(accesses[i].index);
    };
    TransformHierarchyChangeDispatch dispatch;
    int32_t system = dispatch.RegisterSystem(
        "seen", TransformHierarchyChangeKind::kSlotsReassigned | TransformHierarchyChangeKind::kChildren,
        callback, &seen);
    TransformHierarchy* h = MakeTestTree({-1, 0, 1, 0});
    // Slot 1 is left out on purpose: both dispatches below pass over it and must skip it.
    for (int32_t s : {0, 2, 3})
        TransformHierarchyChangeDispatch::SetInterest(h, s, system, true);
    // The subtree of slot 1 is slots 1 and 2, and only 2 is interested. One shared kind is enough
    // for the call, though the system did not ask for kParent.
    dispatch.DispatchSubtree(
        h, 1, TransformHierarchyChangeKind::kSlotsReassigned | TransformHierarchyChangeKind::kParent);
    EXPECT_EQ(seen.slots, (std::vector<int32_t>{2}));
    seen.slots.clear();
    // Visits 2, 1, 0 in that order, so the written slot comes first and the root last, with 1
    // skipped.
    dispatch.DispatchSelfAndAncestors(h, 2, TransformHierarchyChangeKind::kChildren);
    EXPECT_EQ(seen.slots, (std::vector<int32_t>{2, 0}));
    // The system did not register for this kind, so the number of calls stays at 2.
    dispatch.DispatchSelfAndAncestors(h, 2, TransformHierarchyChangeKind::kDestroyed);
    EXPECT_EQ(seen.calls, 2u);
    dispatch.UnregisterSystem(&system);
    TransformHierarchyDestroy(h);
}

struct HierarchyCalls
{
    // One inner list per call, so a test can tell one call with two slots from two calls with one
    // slot each.
    std::vector<std::vector<int32_t>> calls;
};

void RecordHierarchyCall(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind,
                         void* user)
{
    // Copies the slot numbers out, so nothing of the passed array is used after the call returns.
    std::vector<int32_t> slots;
    for (size_t i = 0; i < count; ++i)
        slots.push_back(accesses[i].index);
    static_cast<HierarchyCalls*>(user)->calls.push_back(slots);
}

TEST(TransformHierarchyChangeDispatch, ThirtyOneNamedSystemsAndTheNextIsRefused)
{
    HierarchyCalls calls;
    TransformHierarchyChangeDispatch dispatch;
    // The same name may be registered many times; systems are told apart by index. Indices 0 to 30
    // fill the low 31 bits, which makes 0x7FFFFFFF.
    for (int32_t i = 0; i < 31; ++i)
        ASSERT_EQ(dispatch.RegisterSystem("kTransformAccessArrayChangeHandle",
                                          TransformHierarchyChangeKind::kSlotsReassigned,
                                          &RecordHierarchyCall, &calls),
                  i);
    EXPECT_EQ(dispatch.GetRegisteredSystems(), 0x7FFFFFFFu);
    LogCapture capture;
    EXPECT_EQ(dispatch.RegisterSystem("one more", TransformHierarchyChangeKind::kParent, &RecordHierarchyCall,
                                      &calls),
              kTransformHierarchyChangeSystemNone);
    EXPECT_TRUE(capture.Contains("TransformHierarchyChangeDispatch only supports up to 31 systems"));
    EXPECT_STREQ(dispatch.GetSystemName(7), "kTransformAccessArrayChangeHandle");
    // A freed entry reads as an empty name and as unregistered, and its index 7 goes to the next
    // system.
    int32_t released = 7;
    dispatch.UnregisterSystem(&released);
    EXPECT_EQ(released, kTransformHierarchyChangeSystemNone);
    EXPECT_STREQ(dispatch.GetSystemName(7), "");
    EXPECT_FALSE(dispatch.IsRegistered(7));
    EXPECT_EQ(
        dispatch.RegisterSystem("again", TransformHierarchyChangeKind::kParent, &RecordHierarchyCall, &calls),
        7);
    // No kinds would read as a free entry; it is refused.
    EXPECT_EQ(
        dispatch.RegisterSystem("none", TransformHierarchyChangeKind::kNone, &RecordHierarchyCall, &calls),
        kTransformHierarchyChangeSystemNone);
}

TEST(TransformHierarchyChangeDispatch, IndexedSystemsAreNamedAndCalledWithTheirIndex)
{
    struct Seen
    {
        std::vector<intptr_t> indices;
    };
    // Here the user pointer carries the system's index and not an address, so the callback has no
    // way to a local object and writes to a static one, which a lambda can use without capturing
    // it.
    static Seen seen;
    // A static keeps its contents if the test is run again in the same process.
    seen.indices.clear();
    auto callback = [](const TransformAccess*, size_t, TransformHierarchyChangeKind, void* user)
    { seen.indices.push_back(reinterpret_cast<intptr_t>(user)); };
    TransformHierarchyChangeDispatch dispatch;
    int32_t systems[3] = {-1, -1, -1};
    // Fills the array with one handle per system. The names get the index appended, from s_Group0
    // to s_Group2, and the same index is what each callback receives.
    dispatch.RegisterIndexedSystems("s_Group", 3, TransformHierarchyChangeKind::kComponentReplaced, callback,
                                    systems);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(dispatch.IsRegistered(systems[i])) << i;
        EXPECT_STREQ(dispatch.GetSystemName(systems[i]), ("s_Group" + std::to_string(i)).c_str());
    }
    TransformHierarchy* h = MakeTestTree({-1, 0});
    // Interest is set for the third system before the first, yet the calls come in index order, 0
    // and then 2. The second has no interest in the slot and is not called.
    TransformHierarchyChangeDispatch::SetInterest(h, 1, systems[2], true);
    TransformHierarchyChangeDispatch::SetInterest(h, 1, systems[0], true);
    dispatch.DispatchSelf(h, 1, TransformHierarchyChangeKind::kComponentReplaced);
    EXPECT_EQ(seen.indices, (std::vector<intptr_t>{0, 2}));
    // Swapping with an empty temporary gives the storage back; clear() would keep the capacity
    // until the program exits.
    std::vector<intptr_t>().swap(seen.indices);
    // Releases the whole group and resets each handle in the array.
    dispatch.UnregisterSystems(systems, 3);
    for (int32_t system : systems)
        EXPECT_EQ(system, kTransformHierarchyChangeSystemNone);
    EXPECT_EQ(dispatch.GetRegisteredSystems(), 0u);
    TransformHierarchyDestroy(h);
}

TEST(TransformHierarchyChangeDispatch, OnlySystemsOfTheDispatchedKindsAreCalled)
{
    HierarchyCalls parentCalls, destroyCalls;
    TransformHierarchyChangeDispatch dispatch;
    int32_t parent =
        dispatch.RegisterSystem("gParentHierarchyChangeSystem", TransformHierarchyChangeKind::kParent,
                                &RecordHierarchyCall, &parentCalls);
    int32_t destroy = dispatch.RegisterSystem("kTransformAccessArrayDestroyHandle",
                                              TransformHierarchyChangeKind::kDestroyed, &RecordHierarchyCall,
                                              &destroyCalls);
    TransformHierarchy* h = MakeTestTree({-1, 0, 1});
    // Both systems follow all three slots, so any difference in who gets called comes from the
    // kinds alone.
    for (int32_t s = 0; s < 3; ++s)
    {
        TransformHierarchyChangeDispatch::SetSystemInterested(h, s, parent, true);
        TransformHierarchyChangeDispatch::SetSystemInterested(h, s, destroy, true);
    }
    dispatch.DispatchSubtree(h, 1, TransformHierarchyChangeKind::kDestroyed);
    EXPECT_TRUE(parentCalls.calls.empty());
    // Slots 1 and 2 arrive together in one call, not one call per slot.
    EXPECT_EQ(destroyCalls.calls, (std::vector<std::vector<int32_t>>{{1, 2}}));
    dispatch.DispatchSelf(h, 2, TransformHierarchyChangeKind::kParent);
    EXPECT_EQ(parentCalls.calls, (std::vector<std::vector<int32_t>>{{2}}));
    // Interest can be withdrawn for a single slot: the walk from 2 to the root now reports 2 and 0
    // and leaves out 1.
    TransformHierarchyChangeDispatch::SetSystemInterested(h, 1, parent, false);
    dispatch.DispatchSelfAndAncestors(h, 2, TransformHierarchyChangeKind::kParent);
    EXPECT_EQ(parentCalls.calls.back(), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(destroyCalls.calls.size(), 1u);
    dispatch.UnregisterSystem(&parent);
    dispatch.UnregisterSystem(&destroy);
    TransformHierarchyDestroy(h);
}

TEST(TransformHierarchyChangeDispatch, SubtreeDispatchCallsOnceWithTheInterestedSlots)
{
    const struct
    {
        size_t children;
        // Slot numbers, where 0 is the root and children start at 1. They are in ascending order
        // because that is how the call has to report them.
        std::vector<int32_t> interested;
    } cases[] = {
        {3, {2}},                  // three children, only the second follows the system
        {300, {1, 150, 299, 300}}, // beyond the stack buffer
        {3, {}},                   // nobody: no call
    };
    for (const auto& c : cases)
    {
        HierarchyCalls calls;
        TransformHierarchyChangeDispatch dispatch;
        int32_t system =
            dispatch.RegisterSystem("gParticleSystemHierarchyInterest",
                                    TransformHierarchyChangeKind::kChildren, &RecordHierarchyCall, &calls);
        // Builds a flat tree: all entries name slot 0 as parent, then the root's own entry is set
        // to -1. 300 children make 301 slots.
        std::vector<int32_t> parents(c.children + 1, 0);
        parents[0] = -1;
        TransformHierarchy* h = MakeTestTree(parents);
        for (int32_t s : c.interested)
            TransformHierarchyChangeDispatch::SetSystemInterested(h, s, system, true);
        // Passes two kinds of which the system wants one; that must still lead to a single call.
        dispatch.DispatchSubtree(
            h, 0, TransformHierarchyChangeKind::kChildren | TransformHierarchyChangeKind::kParent);
        // The empty case needs its own branch: the list below would hold one empty call, which is
        // not the same as no call at all.
        if (c.interested.empty())
            EXPECT_TRUE(calls.calls.empty());
        else
            EXPECT_EQ(calls.calls, (std::vector<std::vector<int32_t>>{c.interested}));
        TransformHierarchyDestroy(h);
    }
}
} // namespace

namespace
{
// Gathers with the job system's real workers: many small trees, so a gather splits into several
// batch jobs that run at once. Results are compared as sets; batches finish in any order.
class TransformChangeGather : public ::testing::Test
{
protected:
    static constexpr int kTrees = 40;

    void SetUp() override
    {
        // Workers have to exist before a gather can schedule jobs. TearDown goes the other way:
        // trees, then systems, and the job system last.
        JobSystemCreate();
        systems.Register();
        for (int i = 0; i < kTrees; ++i)
            trees.push_back(MakeTestTree({-1, 0, 1, 0}));
    }
    void TearDown() override
    {
        for (TransformHierarchy* h : trees)
            TransformHierarchyDestroy(h);
        systems.Unregister();
        JobSystemStop();
        JobSystemDestroy();
    }
    static TransformChangeDispatch& dispatch() { return GetTransformChangeDispatch(); }

    // Sorted (tree, slot) pairs of a gather for one system.
    std::vector<std::pair<int, int32_t>> Gather(int32_t system)
    {
        // A new array per gather, so the returned count and the array's size must agree.
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        const size_t n = dispatch().GetAndClearChangedTransforms(system, changed);
        EXPECT_EQ(n, changed.size());
        return Sorted(changed);
    }
    std::vector<std::pair<int, int32_t>> Sorted(const dynamic_array<TransformAccess>& changed) const
    {
        std::vector<std::pair<int, int32_t>> out;
        // Replaces pointers by the tree's number in creation order, which makes results sortable
        // and repeatable.
        for (const TransformAccess& a : changed)
            out.emplace_back(TreeIndex(a.hierarchy), a.index);
        std::sort(out.begin(), out.end());
        return out;
    }
    int TreeIndex(const TransformHierarchy* h) const
    {
        for (size_t i = 0; i < trees.size(); ++i)
            if (trees[i] == h)
                return static_cast<int>(i);
        // A hierarchy that is not one of the fixture's gets -1, so an unexpected tree shows up in
        // the comparison instead of being lost.
        return -1;
    }

    TestChangeSystems systems;
    std::vector<TransformHierarchy*> trees;
};

TEST_F(TransformChangeGather, ATransformChangedTwiceIsReportedOnce)
{
    std::vector<std::pair<int, int32_t>> expected;
    // Takes trees 0, 3 and so on up to 39, 14 in all. Slot 2 is a leaf, so no descendant adds to
    // the result, and the pairs are built already sorted.
    for (int i = 0; i < kTrees; i += 3)
    {
        // The two positions differ, as writing an equal value would not mark. Both set the same
        // bit, so one report remains.
        TransformSetLocalPosition(TransformAccess{trees[i], 2}, Vector3f(1, 0, 0));
        TransformSetLocalPosition(TransformAccess{trees[i], 2}, Vector3f(2, 0, 0));
        expected.emplace_back(i, 2);
    }
    EXPECT_EQ(Gather(systems.position), expected);
    // The first gather cleared the bits, so asking again gives nothing.
    EXPECT_TRUE(Gather(systems.position).empty());
}

TEST_F(TransformChangeGather, AGatherForOneSystemKeepsTheOthersBits)
{
    for (int i = 0; i < kTrees; ++i)
        TransformSetLocalPosition(TransformAccess{trees[i], 1}, Vector3f(float(i + 1), 0, 0));
    // Slot 1 and its child 2 moved; slot 1 alone changed its local values.
    EXPECT_EQ(Gather(systems.position).size(), 2u * kTrees);
    // All 40 trees stay listed, as slot 1 still has its local bit pending.
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), static_cast<size_t>(kTrees));

    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    // Asks for two systems at once, although position has already been collected. What comes back
    // is slot 1 of each tree with just the local bit; slot 2 had nothing but position and is no
    // longer reported.
    const uint64_t both = systems.Bit(systems.local) | systems.Bit(systems.position);
    ASSERT_EQ(dispatch().GetAndClearChangedTransformsWithMasks(both, changed, masks),
              static_cast<size_t>(kTrees));
    ASSERT_EQ(masks.size(), changed.size());
    for (size_t i = 0; i < changed.size(); ++i)
    {
        EXPECT_EQ(changed[i].index, 1);
        EXPECT_EQ(masks[i], systems.Bit(systems.local));
    }
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 0u);
    for (TransformHierarchy* h : trees)
        EXPECT_EQ(h->dispatchListPosition, kTransformHierarchyNotListed);
}

TEST_F(TransformChangeGather, SurvivorsStayListedContiguously)
{
    for (int i = 0; i < kTrees; ++i)
        TransformSetLocalPosition(TransformAccess{trees[i], 3}, Vector3f(1, 0, 0));
    // Ten trees, 0, 4 and so on up to 36, get a second kind of change that the two gathers below
    // do not collect.
    for (int i = 0; i < kTrees; i += 4)
        TransformSetLocalScale(TransformAccess{trees[i], 0}, Vector3f(2, 2, 2));
    EXPECT_FALSE(Gather(systems.local).empty());
    EXPECT_FALSE(Gather(systems.position).empty());
    // Only the trees with a pending scale change remain, each at its own position in the list.
    ASSERT_EQ(dispatch().GetChangedHierarchyCount(), static_cast<size_t>(kTrees / 4));
    // Ten trees with ten different positions, all below 10, must fill the places 0 to 9 without a
    // gap.
    std::vector<bool> taken(kTrees / 4, false);
    for (int i = 0; i < kTrees; ++i)
    {
        const size_t position = trees[i]->dispatchListPosition;
        if (i % 4 != 0)
        {
            EXPECT_EQ(position, kTransformHierarchyNotListed) << i;
            continue;
        }
        ASSERT_LT(position, taken.size()) << i;
        EXPECT_FALSE(taken[position]);
        taken[position] = true;
    }
    // The root's scale also turned its descendants' rotations.
    EXPECT_TRUE(dispatch().AnyTransformChanged(systems.Bit(systems.scale)));
    // Asking whether anything changed also clears the bit, so the same question now gets the
    // answer no. The trees stay listed because of their rotation bits.
    EXPECT_FALSE(dispatch().AnyTransformChanged(systems.Bit(systems.scale)));
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), static_cast<size_t>(kTrees / 4));
    // Slots 1, 2 and 3 in each of the ten trees, so 30 transforms; the root's own rotation was not
    // marked. With these gone the list is empty.
    EXPECT_EQ(Gather(systems.rotation).size(), 3u * (kTrees / 4));
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 0u);
}

TEST_F(TransformChangeGather, InterestOffStopsReports)
{
    for (int i = 0; i < kTrees; ++i)
    {
        // The change is made first and the interest removed afterwards, so this covers bits that
        // are already pending: the even trees drop theirs and 20 reports remain.
        TransformSetLocalPosition(TransformAccess{trees[i], 3}, Vector3f(1, 0, 0));
        if (i % 2 == 0)
            dispatch().SetSystemInterested(trees[i], 3, systems.position, false);
    }
    EXPECT_FALSE(dispatch().GetSystemInterested(trees[0], 3, systems.position));
    EXPECT_EQ(Gather(systems.position).size(), static_cast<size_t>(kTrees / 2));
    // With the interest off, a new change is not even marked, so switching it on later does not
    // bring this one back.
    TransformSetLocalPosition(TransformAccess{trees[0], 3}, Vector3f(5, 0, 0));
    EXPECT_TRUE(Gather(systems.position).empty());
    dispatch().SetSystemInterested(trees[0], 3, systems.position, true);
    // Needs a value other than 5, as an equal write marks nothing and the test would fail for the
    // wrong reason.
    TransformSetLocalPosition(TransformAccess{trees[0], 3}, Vector3f(6, 0, 0));
    EXPECT_EQ(Gather(systems.position), (std::vector<std::pair<int, int32_t>>{{0, 3}}));
}

TEST_F(TransformChangeGather, ClassInterestFollowsComponents)
{
    RuntimeTypeRecord base, derived, unrelated;
    derived.base = &base;
    // Goes into the shared dispatch, so it has to be unregistered at the end, after the tree that
    // carries its bit is gone.
    int32_t bound = dispatch().RegisterTypeBoundSystem("bound", &base, TransformChangeMask::kWorldPosition);
    ASSERT_NE(bound, kTransformChangeSystemNone);
    TransformHierarchy* h = TransformHierarchyCreate(2, kMemTransform); // after the registration
    // A tree made by hand: the claimed range includes both ends, so 0 to 0 is one slot, and its
    // subtree size is set to count itself.
    ASSERT_TRUE(TransformHierarchyClaimSlots(h, 0, 0));
    h->subtreeSizes[0] = 1;
    // A component of another type gives no interest, so the move that follows is not noticed.
    dispatch().ComponentAdded(h, 0, &unrelated);
    TransformSetLocalPosition(TransformAccess{h, 0}, Vector3f(1, 0, 0));
    EXPECT_FALSE(dispatch().AnyTransformChanged(uint64_t(1) << bound));
    dispatch().ComponentAdded(h, 0, &derived);
    // The positions 1, 2 and 3 used in this test differ so that each write counts as a change.
    TransformSetLocalPosition(TransformAccess{h, 0}, Vector3f(2, 0, 0));
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(bound, changed), 1u);
    // The slot has no other component that could hold the interest, so removing this one ends it.
    dispatch().ComponentRemoved(h, 0, &derived);
    TransformSetLocalPosition(TransformAccess{h, 0}, Vector3f(3, 0, 0));
    EXPECT_FALSE(dispatch().AnyTransformChanged(uint64_t(1) << bound));
    TransformHierarchyDestroy(h);
    dispatch().UnregisterSystem(&bound);
}

struct CallCounter
{
    // Callbacks can run on several workers at once, so a plain int would be a data race.
    std::atomic<int> calls{0};
};

void CountCall(void* user, int, const TransformAccess*, const uint64_t*, size_t)
{
    static_cast<CallCounter*>(user)->calls.fetch_add(1);
}

TEST_F(TransformChangeGather, NothingQueuedSchedulesNoJob)
{
    CallCounter counter;
    // The result is how many batch jobs were scheduled. With an empty list it is 0 and the
    // callback is not run.
    EXPECT_EQ(dispatch().GatherChangedTransforms(systems.Bit(systems.position), &CountCall, &counter), 0);
    // A change for other systems only (a leaf's scale): still nothing to do for this one.
    TransformSetLocalScale(TransformAccess{trees[0], 3}, Vector3f(2, 2, 2));
    // The tree is listed now, but slot 3 has no children to turn and its own rotation is
    // unaffected. The gather must look at the bits and not merely at the list.
    EXPECT_EQ(dispatch().GatherChangedTransforms(systems.Bit(systems.rotation), &CountCall, &counter), 0);
    EXPECT_EQ(counter.calls.load(), 0);
    EXPECT_GE(dispatch().GatherChangedTransforms(systems.Bit(systems.scale), &CountCall, &counter), 1);
    // Read straight after the gather without any waiting by the test, so the callbacks have to be
    // finished when the gather returns.
    EXPECT_GE(counter.calls.load(), 1);
}

TEST_F(TransformChangeGather, PendingBitsWithoutInterestAreDroppedUnreported)
{
    TransformHierarchy* h = TransformHierarchyCreate(3, kMemTransform); // nobody interested
    ASSERT_TRUE(TransformHierarchyClaimSlots(h, 0, 2));
    // Both remaining slots become children of the root before the counts are added.
    h->parentIndices[1] = h->parentIndices[2] = 0;
    for (int32_t s = 0; s < 3; ++s)
        TransformHierarchyAddToCounts(h, s, 1);
    // Sets the bits directly on slots that nobody follows, a state that ordinary writes do not
    // lead to. The change to tree 5 gives the gather something real to find beside it.
    for (int32_t s = 0; s < 3; ++s)
        TransformHierarchySetChangedBits(h, s, systems.Bit(systems.position), true);
    dispatch().QueueHierarchy(h);
    TransformSetLocalPosition(TransformAccess{trees[5], 3}, Vector3f(1, 0, 0));
    EXPECT_EQ(Gather(systems.position), (std::vector<std::pair<int, int32_t>>{{5, 3}}));
    // Not being reported is not enough: the bits have to be cleared and the tree taken off the
    // list, or it would turn up again in later gathers.
    EXPECT_EQ(h->combinedChangedMask, 0u);
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(h->changedMasks[s], 0u);
    EXPECT_EQ(h->dispatchListPosition, kTransformHierarchyNotListed);
    TransformHierarchyDestroy(h);
}

struct MarkJob
{
    TransformHierarchy* hierarchy;
    uint64_t bit;
};

void MarkSlotsJob(void* data)
{
    MarkJob* job = static_cast<MarkJob*>(data);
    // Starts at 1, leaving the root unmarked, so a tree gives three results if its job ran before
    // the gather.
    for (int32_t s = 1; s < 4; ++s)
        job->hierarchy->changedMasks[s] |= job->bit;
    // The combined mask is kept in step with the slots; it sums up what the tree has pending.
    job->hierarchy->combinedChangedMask |= job->bit;
}

TEST_F(TransformChangeGather, AGatherWaitsForJobsWritingItsHierarchies)
{
    // Sized up front, so the addresses passed to the jobs stay valid while these run.
    std::vector<MarkJob> jobs(kTrees);
    for (int i = 0; i < kTrees; ++i)
    {
        TransformSetLocalRotation(TransformAccess{trees[i], 0}, Quaternionf(0, 1, 0, 0)); // lists the tree
        // Wipes the marks of the write above but leaves the tree listed. Anything the gather now
        // finds was written by the job.
        ClearChanged(trees[i]);
        jobs[i] = MarkJob{trees[i], systems.Bit(systems.rotation)};
        // Ties the job to the tree's own fence, which is what the gather has to wait on before it
        // reads the masks.
        ScheduleJobWithFence(trees[i]->fence, &MarkSlotsJob, &jobs[i]);
    }
    // Slots 1 to 3 in 40 trees make 120. A gather that did not wait could read masks before the
    // jobs had set them.
    EXPECT_EQ(Gather(systems.rotation).size(), 3u * kTrees);
    for (TransformHierarchy* h : trees)
        EXPECT_EQ(h->fence.group, nullptr);
}
// Two queues of different sizes, and none: the gathers hand out the same transforms in the same
// order (list order, then depth-first), whatever the batches ran on.
TEST_F(TransformChangeGather, OutputOrderIsTheSameOnEveryWorkerCount)
{
    float round = 0;
    auto mark = [this, &round]
    {
        // Shifts all positions by 1000 per round. Repeating the earlier values would count as
        // equal writes and leave nothing to gather.
        round += 1000;
        for (int i = 0; i < kTrees; ++i)
            TransformSetLocalPosition(TransformAccess{trees[(i * 7) % kTrees], (i % 3) + 1},
                                      Vector3f(round + float(i), 0, 0));
    };
    auto run = [this]
    {
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        dynamic_array<uint64_t> masks(kMemTempAlloc);
        // Unlike Gather, this keeps the result unsorted, as the order is what the test compares.
        dispatch().GetAndClearChangedTransformsWithMasks(systems.Bit(systems.position), changed, masks);
        std::vector<std::pair<int, int32_t>> out;
        for (const TransformAccess& a : changed)
            out.emplace_back(TreeIndex(a.hierarchy), a.index);
        return out;
    };
    mark();
    const std::vector<std::pair<int, int32_t>> expected = run();
    ASSERT_EQ(expected.size(), 54u); // 14 trees moved at slot 1 (and its child), 13 at slot 2, 13 at slot 3
    for (int workers : {1, 3, 8})
    {
        // Batches may finish in a different order with 1, 3 or 8 workers, but the output has to
        // match the run on the default queue.
        JobQueue queue(workers, kJobWorkerTempAllocatorSize, kJobNoProcessorAffinity, JobQueueFlags::kNone,
                       "Gather Test", "Gather Worker");
        dispatch().SetJobQueue(&queue);
        mark();
        EXPECT_EQ(run(), expected) << workers;
        // The dispatch must let go of the queue before it is shut down and leaves scope at the end
        // of this pass.
        dispatch().SetJobQueue(nullptr);
        queue.Shutdown(JobQueueQuitMode::kStopNow);
    }
}

// A new hierarchy takes the per-type system masks of the registrations made before it.
TEST(TransformChangeDispatch, NewHierarchiesCopyTheSystemMasks)
{
    // The shared dispatch may hold systems registered elsewhere, so the checks below test single
    // bits and not whole masks.
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t moved = dispatch.RegisterSystem("moved", TransformChangeMask::kWorldPosition |
                                                         TransformChangeMask::kLocalValues);
    int32_t scaled = dispatch.RegisterSystem("scaled", TransformChangeMask::kWorldScale);
    TransformHierarchy* h = CreateTransformHierarchy(1, kMemTransform);
    ASSERT_NE(h, nullptr);
    // A single slot is a free list of one: it is the first entry and has no neighbour on either
    // side.
    EXPECT_EQ(h->firstFree, 0);
    EXPECT_EQ(h->nextIndices[0], -1);
    EXPECT_EQ(h->previousIndices[0], -1);
    EXPECT_EQ(h->dispatchListPosition, kTransformHierarchyNotListed);
    // Both masks have to be zero for their union to be zero, so one check covers the pair.
    EXPECT_EQ(h->combinedChangedMask | h->combinedInterestMask, 0u);
    EXPECT_NE(h->systemMasks[kSystemMaskPosition] & (uint64_t(1) << moved), 0u);
    EXPECT_NE(h->systemMasks[kSystemMaskLocal] & (uint64_t(1) << moved), 0u);
    // Neither system asked for rotation, so neither bit may appear in that mask.
    EXPECT_EQ(h->systemMasks[kSystemMaskRotation] & ((uint64_t(1) << moved) | (uint64_t(1) << scaled)), 0u);
    EXPECT_NE(h->systemMasks[kSystemMaskScale] & (uint64_t(1) << scaled), 0u);
    DestroyTransformHierarchy(h);
    dispatch.UnregisterSystem(&moved);
    dispatch.UnregisterSystem(&scaled);
}

TEST(TransformChangeDispatch, SystemsPerChangeTypeFollowRegistrations)
{
    TransformChangeDispatch dispatch;
    const int32_t a =
        dispatch.RegisterSystem("a", TransformChangeMask::kWorldPosition | TransformChangeMask::kParent);
    int32_t b = dispatch.RegisterSystem("b", TransformChangeMask::kSiblingOrder);
    const int32_t c =
        dispatch.RegisterSystem("c", TransformChangeMask::kLocalValues | TransformChangeMask::kParent);
    // The three systems get indices 0, 1 and 2, so the bits are 1, 2 and 4, and kParent is
    // answered by 1 | 4 = 5.
    const uint64_t bitA = uint64_t(1) << a, bitB = uint64_t(1) << b, bitC = uint64_t(1) << c;
    EXPECT_EQ(dispatch.GetSystemsInterestedIn(TransformChangeMask::kParent), bitA | bitC);
    // Asking for two types gives the union of their systems, not the systems that want both.
    EXPECT_EQ(dispatch.GetSystemsInterestedIn(TransformChangeMask::kSiblingOrder |
                                              TransformChangeMask::kWorldPosition),
              bitA | bitB);
    EXPECT_EQ(dispatch.GetSystemsInterestedIn(TransformChangeMask::kWorldScale), 0u);
    uint64_t masks[kSystemMaskCount];
    dispatch.GetHierarchySystemMasks(masks);
    EXPECT_EQ(masks[kSystemMaskLocal], bitC);
    EXPECT_EQ(masks[kSystemMaskPosition], bitA);
    dispatch.UnregisterSystem(&b);
    EXPECT_EQ(dispatch.GetSystemsInterestedIn(TransformChangeMask::kSiblingOrder), 0u);
    EXPECT_EQ(dispatch.RegisterSystem("d", TransformChangeMask::kWorldScale), 1);
    // The new system took over index 1, so the bit that stood for b now stands for d and answers
    // to world scale.
    EXPECT_EQ(dispatch.GetSystemsInterestedIn(TransformChangeMask::kWorldScale), bitB);
}

// Real classes in the type registry, game objects with components.
class TransformClassInterest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: tables first, then base classes before the classes derived from them,
        // and numbering and initializers once all are registered.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(DispatchTestCollider::RegisterClass("Core"));
        ASSERT_TRUE(DispatchTestBox::RegisterClass("Core"));
        ASSERT_TRUE(DispatchTestSphere::RegisterClass("Core"));
        ASSERT_TRUE(DispatchTestOther::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
    }
    void TearDown() override
    {
        // Deletes the newest first, so components go before the game object they were attached to,
        // and all objects before the type registry. The test on i-- also ends the loop correctly
        // for an empty list.
        for (size_t i = objects.size(); i-- > 0;)
            DeleteObjectInternal(objects[i]);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }
    template <class T>
    T* Produce()
    {
        T* object =
            static_cast<T*>(ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                                  kMemBaseObject, kCreateObjectDefault));
        // Recording the object hands its deletion to TearDown, so tests do not delete what they
        // produce.
        objects.push_back(object);
        return object;
    }
    // A game object with its transform (made after the systems, so its hierarchy copies their masks).
    Transform* Node()
    {
        GameObject* go = Produce<GameObject>();
        Transform* t = Produce<Transform>();
        t->Reset();
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, t));
        return t;
    }
    Component* Attach(Transform* t, Component* component)
    {
        // Gives the component back, so a test can produce and attach it in one expression. Class
        // interest is not set up here; tests that want it call AddClassInterest.
        EXPECT_TRUE(GameObjectAddComponentInternal(t->GetGameObject(), component));
        return component;
    }
    static bool Detach(Transform* t, Component* component)
    {
        GameObjectComponentList& list = t->GetGameObject().GetComponentList();
        // Removal works by place in the list, so the component is looked up first. False means it
        // was not attached or could not be removed.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].component == component)
                return GameObjectRemoveComponentAt(t->GetGameObject(), i);
        return false;
    }
    static size_t Moved(int32_t system, Transform* t, float x)
    {
        // Moves the transform and returns how many transforms the system gets told about. x has to
        // differ from the current position, or the write marks nothing and the count is 0 whatever
        // the interest.
        TransformSetLocalPosition(TransformAccess{t->GetHierarchyInternal(), t->GetSlotInternal()},
                                  Vector3f(x, 0, 0));
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        return GetTransformChangeDispatch().GetAndClearChangedTransforms(system, changed);
    }

    std::vector<Object*> objects;
};

TEST_F(TransformClassInterest, TableAnswersDerivedAndLaterNumberedClasses)
{
    TransformChangeDispatch dispatch;
    LogCapture capture;
    // A class filter needs a class: null is refused with one log entry and takes no index.
    EXPECT_EQ(dispatch.RegisterSystemForClass("nobody", TransformChangeMask::kWorldPosition, nullptr),
              kTransformChangeSystemNone);
    EXPECT_EQ(capture.entries().size(), 1u);
    int32_t colliders = dispatch.RegisterSystemForClass("colliders", TransformChangeMask::kWorldPosition,
                                                        DispatchTestCollider::GetClassRuntimeType());
    // The two ways of registering take type and change kinds in opposite order, but both end up in
    // the same set of class-bound systems.
    const int32_t boxes = dispatch.RegisterTypeBoundSystem("boxes", DispatchTestBox::GetClassRuntimeType(),
                                                           TransformChangeMask::kWorldScale);
    ASSERT_GE(colliders, 0);
    ASSERT_GE(boxes, 0);
    const uint64_t bitColliders = uint64_t(1) << colliders, bitBoxes = uint64_t(1) << boxes;
    EXPECT_EQ(dispatch.GetTypeBoundChangeSystems(), bitColliders | bitBoxes);
    EXPECT_EQ(dispatch.GetSystemsInterestedIn(TransformChangeMask::kWorldScale), bitBoxes);
    auto systemsOf = [&dispatch](const RuntimeTypeRecord* type)
    { return dispatch.GetTypeBoundSystemsFor(type); };
    // A box is also a collider, so it answers to both systems; a sphere answers to the collider
    // system alone. Unrelated classes and null give no systems.
    EXPECT_EQ(systemsOf(DispatchTestBox::GetClassRuntimeType()), bitColliders | bitBoxes);
    EXPECT_EQ(systemsOf(DispatchTestSphere::GetClassRuntimeType()), bitColliders);
    EXPECT_EQ(systemsOf(DispatchTestOther::GetClassRuntimeType()), 0u);
    EXPECT_EQ(systemsOf(Transform::GetClassRuntimeType()), 0u);
    EXPECT_EQ(systemsOf(nullptr), 0u);

    // A class registered and numbered after the systems (the registry renumbers every class).
    ASSERT_TRUE(DispatchTestLate::RegisterClass("Core"));
    InitializeAllRuntimeTypes();
    // The new class finds the system through its base, and the classes asked about earlier must
    // keep their answers although their numbers may have changed.
    EXPECT_EQ(systemsOf(DispatchTestLate::GetClassRuntimeType()), bitColliders);
    EXPECT_EQ(systemsOf(DispatchTestBox::GetClassRuntimeType()), bitColliders | bitBoxes);
    EXPECT_EQ(systemsOf(DispatchTestOther::GetClassRuntimeType()), 0u);

    // Unregistering has to take the bit away from all derived classes, including the one added
    // late, and leave the box system alone.
    dispatch.UnregisterSystem(&colliders);
    EXPECT_EQ(systemsOf(DispatchTestBox::GetClassRuntimeType()), bitBoxes);
    EXPECT_EQ(systemsOf(DispatchTestSphere::GetClassRuntimeType()), 0u);
    EXPECT_EQ(systemsOf(DispatchTestLate::GetClassRuntimeType()), 0u);
}

TEST_F(TransformClassInterest, ASecondWantedComponentKeepsTheInterestWhenOneLeaves)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t system = dispatch.RegisterSystemForClass("colliders", TransformChangeMask::kWorldPosition,
                                                     DispatchTestCollider::GetClassRuntimeType());
    ASSERT_GE(system, 0);
    // Both removal paths: by component, and by class (as the component-list message passes it).
    for (bool byComponent : {true, false})
    {
        // Each pass works on a new node, so nothing is left over from the other removal path.
        Transform* t = Node();
        TransformHierarchy* h = t->GetHierarchyInternal();
        const int32_t slot = t->GetSlotInternal();
        Component* box = Attach(t, Produce<DispatchTestBox>());
        Component* sphere = Attach(t, Produce<DispatchTestSphere>());
        Component* other = Attach(t, Produce<DispatchTestOther>());
        // Box and sphere ask for the same bit, so it is set once for two reasons; the third
        // component adds nothing.
        for (Component* c : {box, sphere, other})
            dispatch.AddClassInterest(h, slot, c);
        EXPECT_TRUE(dispatch.GetSystemInterested(h, slot, system));
        EXPECT_EQ(Moved(system, t, 1), 1u);

        auto remove = [&](Component* c)
        {
            // Detaches first, so the game object's list holds just the components that stay when
            // the dispatch is told. A failing ASSERT leaves this lambda and not the whole test.
            ASSERT_TRUE(Detach(t, c));
            if (byComponent)
                dispatch.RemoveClassInterest(h, slot, c);
            else
                dispatch.ComponentRemoved(h, slot, c->GetRuntimeType());
        };
        remove(other); // no system filters on it
        remove(box);
        // The box is gone but the sphere still wants the system, so simply clearing the bits of
        // the removed class would be wrong.
        EXPECT_TRUE(dispatch.GetSystemInterested(h, slot, system)) << byComponent;
        EXPECT_EQ(Moved(system, t, 2), 1u) << byComponent;
        // A change pending when the last wanted component leaves is dropped with the interest.
        TransformSetLocalPosition(TransformAccess{h, slot}, Vector3f(3, 0, 0));
        // With the last collider gone both the interest and the pending mark disappear, and a
        // further move is not noticed either.
        remove(sphere);
        EXPECT_FALSE(dispatch.GetSystemInterested(h, slot, system)) << byComponent;
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        EXPECT_EQ(dispatch.GetAndClearChangedTransforms(system, changed), 0u) << byComponent;
        EXPECT_EQ(Moved(system, t, 4), 0u) << byComponent;
    }
    dispatch.UnregisterSystem(&system);
}

TEST_F(TransformClassInterest, RecomputeRestoresInterestFromTheComponentsAndDropsTheRest)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t colliders = dispatch.RegisterSystemForClass("colliders", TransformChangeMask::kWorldPosition,
                                                        DispatchTestCollider::GetClassRuntimeType());
    int32_t others = dispatch.RegisterSystemForClass("others", TransformChangeMask::kWorldPosition,
                                                     DispatchTestOther::GetClassRuntimeType());
    int32_t plain = dispatch.RegisterSystem("plain", TransformChangeMask::kWorldPosition);
    Transform* t = Node();
    TransformHierarchy* h = t->GetHierarchyInternal();
    const int32_t slot = t->GetSlotInternal();
    Attach(t, Produce<DispatchTestSphere>());
    dispatch.SetSystemInterested(h, slot, plain, true);
    // Interest in "others" without such a component, and none in "colliders" despite the sphere.
    h->interestMasks[slot] = (h->interestMasks[slot] | (uint64_t(1) << others)) & ~(uint64_t(1) << colliders);
    // The slot's mask was written directly, so the tree's combined mask has to be brought in line
    // by hand.
    h->combinedInterestMask |= uint64_t(1) << others;
    // Marks the slot for the systems it follows at this moment, "others" and "plain", but not yet
    // for "colliders".
    TransformSetLocalPosition(TransformAccess{h, slot}, Vector3f(1, 0, 0));
    dispatch.RecomputeClassInterest(h, slot);
    EXPECT_TRUE(dispatch.GetSystemInterested(h, slot, colliders));
    EXPECT_FALSE(dispatch.GetSystemInterested(h, slot, others));
    EXPECT_TRUE(dispatch.GetSystemInterested(h, slot, plain)); // not class-filtered: kept
    // Dropping an interest also drops its pending mark, while the mark of "plain" survives and is
    // collected below.
    EXPECT_EQ(h->changedMasks[slot] & (uint64_t(1) << others), 0u);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    EXPECT_EQ(dispatch.GetAndClearChangedTransforms(plain, changed), 1u);
    EXPECT_EQ(Moved(colliders, t, 2), 1u);
    dispatch.QueueTransformChange(nullptr); // ignored
    // Goes through pointers because unregistering resets the variable that holds the index.
    for (int32_t* s : {&colliders, &others, &plain})
        dispatch.UnregisterSystem(s);
}
} // namespace
