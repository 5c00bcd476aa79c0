/*
 * Exercises the update, fixed and late behaviour managers through a test behaviour that joins all
 * three and records its calls by name in gCalls. Tests attach behaviours to a game object, run one
 * manager for one pass and compare the joined names with an expected string, so call order,
 * missing calls and double calls show up alike. Some tests change the lists from inside a running
 * Update. One swaps recording for plain counters and measures heap use around the passes. Classes
 * must be registered and type initializers run before an object is produced, and objects must go
 * before the type cleanups destroy the managers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SanitizerFeatures.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/LogCapture.h"

#if defined(ENGINE_ADDRESS_SANITIZER) || defined(ENGINE_THREAD_SANITIZER)
// The sanitizer runtimes' allocation hooks (the compiler ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace
{
enum class Pass
{
    kUpdate,
    kFixedUpdate,
    kLateUpdate,
};

// Calls of the latest pass in call order. Update adds the bare name and the other two add a
// suffix, so "a" and "a.late" also tell which manager made the call. RunPass empties it before it
// starts a manager.
std::vector<std::string> gCalls;

// A behaviour that joins all three managers with its sort key and records every call. `during`
// runs inside its Update, to change the managers mid-pass.
class TestBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(TestBehaviour, Behaviour)
public:
    // The nodes learn their behaviour here but stay unlinked until RegisterWithManagers runs.
    // AddBehaviour refuses a node that has no behaviour.
    TestBehaviour(MemLabelId label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }

    void Update() override
    {
        // Tested first so that a counting behaviour leaves gCalls alone: a push_back may allocate,
        // and PassesAllocateNothing would then count the test's own work.
        if (counting)
        {
            ++calls;
            return;
        }
        // Recorded before the action runs, because the action may destroy this object and `name`
        // with it. The self-destruction case still expects "a" in front of "b c".
        gCalls.push_back(name);
        // One shot, moved out first: the action may destroy this behaviour.
        if (during)
        {
            // The callable now lives on the stack and survives the destruction of the object that
            // held it.
            std::function<void(TestBehaviour&)> action = std::move(during);
            // A moved-from std::function has an unspecified value, so only this assignment ensures
            // that the next pass does not run the action again.
            during = nullptr;
            action(*this);
        }
    }
    void FixedUpdate() override
    {
        if (counting)
            ++fixedCalls;
        else
            gCalls.push_back(name + ".fixed");
    }
    void LateUpdate() override
    {
        if (counting)
            ++lateCalls;
        else
            gCalls.push_back(name + ".late");
    }

    std::string name;
    // Read when the behaviour registers, so it has to be set before the behaviour joins an active
    // game object. A later change takes effect only with the next registration.
    int32_t sortKey = 0;
    std::function<void(TestBehaviour&)> during;
    bool counting = false; // count the calls instead of recording them (records allocate)
    int calls = 0;
    int fixedCalls = 0;
    int lateCalls = 0;

protected:
    void RegisterWithManagers() override
    {
        EXPECT_TRUE(IsAddedToManager()) << "the flag changes before the call";
        // One key serves all three managers, so a single expected order, apart from the suffixes,
        // fits the three kinds of pass.
        GetBehaviourManager().AddBehaviour(m_UpdateNode, sortKey);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, sortKey);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, sortKey);
    }
    void UnregisterFromManagers() override
    {
        EXPECT_FALSE(IsAddedToManager());
        // Removal needs only the node and no manager, which is why a behaviour can still
        // unregister after DestroyBehaviourManagers has run.
        BaseBehaviourManagerRemoveBehaviour(m_UpdateNode);
        BaseBehaviourManagerRemoveBehaviour(m_FixedNode);
        BaseBehaviourManagerRemoveBehaviour(m_LateNode);
    }

private:
    // A node sits in one place at a time, since adding it again moves it. Membership in three
    // managers therefore takes three nodes.
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};
IMPLEMENT_OBJECT_CLASS(TestBehaviour, 9601, "", kObjectClassNone)

// Counts allocations while it lives: through the sanitizer's allocation hooks in sanitizer builds
// (where every label is served by the system heap), else by wrapping every label's allocator.
class AllocationCounter
{
public:
    AllocationCounter();
    // A failed ASSERT leaves the test early, so the destructor also puts the label allocators
    // back. Otherwise the memory manager would keep pointers to destroyed wrappers. Calling Stop
    // twice is harmless, as the second call only returns the count.
    ~AllocationCounter() { Stop(); }
    // Stops counting and restores the label allocators; returns the count.
    int Stop();
    // Whether any allocation can be seen at all.
    bool IsCounting() const { return m_Hooked || !m_Replaced.empty(); }

private:
    // Forwards each call to the wrapped allocator and adds nothing to the block, so memory
    // obtained before the wrapping can be freed through the wrapper, and the other way round.
    // Frees are not counted.
    class Wrapper : public BaseAllocator
    {
    public:
        Wrapper(BaseAllocator& inner, int& count) : BaseAllocator("counting"), m_Inner(inner), m_Count(count)
        {
        }
        void* Allocate(size_t size, size_t alignment) override
        {
            ++m_Count;
            return m_Inner.Allocate(size, alignment);
        }
        void* Reallocate(void* block, size_t size, size_t alignment) override
        {
            // Growing a block in place of allocating a new one counts as well, so a list that
            // enlarges its buffer during a pass cannot go unnoticed.
            ++m_Count;
            return m_Inner.Reallocate(block, size, alignment);
        }
        void Deallocate(void* block) override { m_Inner.Deallocate(block); }
        bool OwnsPointer(const void* pointer) override { return m_Inner.OwnsPointer(pointer); }
        size_t BlockSize(const void* block) override { return m_Inner.BlockSize(block); }

    private:
        BaseAllocator& m_Inner;
        // Refers to the owning counter's total, so the wrappers of all labels add to one number.
        int& m_Count;
    };

    // Held by pointer because the memory manager keeps the wrappers' addresses, which must not
    // change when this vector grows.
    std::vector<std::unique_ptr<Wrapper>> m_Wrappers;
    // Each replaced label with the allocator it had before, in the order of replacement, for Stop
    // to put back.
    std::vector<std::pair<MemLabelId, BaseAllocator*>> m_Replaced;
    int m_Count = 0;
    bool m_Hooked = false;
    bool m_Stopped = false;
};

#if defined(ENGINE_ADDRESS_SANITIZER) || defined(ENGINE_THREAD_SANITIZER)
// The hooks stay installed for the rest of the process once a counter has asked for them, so this
// flag decides whether they count. Both values are atomic because other threads may allocate at
// the same time.
std::atomic<bool> g_HookCounting{false};
std::atomic<int> g_HookCount{0};
// Runs inside the allocation itself, so it must not allocate. It touches nothing but the two
// atomics.
void OnMallocHook(const volatile void*, size_t)
{
    if (g_HookCounting.load(std::memory_order_relaxed))
        g_HookCount.fetch_add(1, std::memory_order_relaxed);
}
void OnFreeHook(const volatile void*) {}
bool InstallHooksOnce()
{
    // The function-local static installs the hooks once per process. Later counters get the stored
    // result, and a second installation that would count allocations twice cannot happen.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMallocHook, &OnFreeHook) != 0;
    return installed;
}
#endif

// Puts a wrapper in front of each regular label's allocator and then resets the count, since
// building the wrappers allocates too. In sanitizer builds the hooks start last, after the
// constructor's own allocations are over.
AllocationCounter::AllocationCounter()
{
    MemoryManager& manager = GetMemoryManager();
    for (int32_t id = kMemRegularLabelsId; id < kMemLabelCount; ++id)
    {
        const MemLabelId label = MakeMemLabel(id);
        BaseAllocator* inner = manager.GetAllocator(label);
        // A label without an allocator has nothing to forward to and is left as it is.
        if (inner == nullptr)
            continue;
        m_Wrappers.push_back(std::make_unique<Wrapper>(*inner, m_Count));
        // A null result means there is nothing to restore for this label, so it is not remembered.
        // If no label could be replaced and no hook is installed, IsCounting reports false and the
        // test stops instead of passing on a meaningless zero.
        if (BaseAllocator* previous = manager.ReplaceLabelAllocator(label, m_Wrappers.back().get()))
            m_Replaced.emplace_back(label, previous);
    }
    // The wrappers made after the new-and-delete label's own went through it: counting starts here.
    m_Count = 0;
#if defined(ENGINE_ADDRESS_SANITIZER) || defined(ENGINE_THREAD_SANITIZER)
    m_Hooked = InstallHooksOnce();
    // Drops what an earlier counter left behind, and does so before the flag goes up so that no
    // new allocation is lost.
    g_HookCount.store(0);
    g_HookCounting.store(m_Hooked);
#endif
}

int AllocationCounter::Stop()
{
    if (!m_Stopped)
    {
        m_Stopped = true;
#if defined(ENGINE_ADDRESS_SANITIZER) || defined(ENGINE_THREAD_SANITIZER)
        // Counting ends before the total is read. Hook and wrapper counts are added up, so a
        // result of zero means that neither saw an allocation.
        g_HookCounting.store(false);
        m_Count += g_HookCount.load();
#endif
        // Undoes the replacements last to first while the wrappers still exist. They are destroyed
        // only with the counter, when no label refers to them any more.
        for (auto it = m_Replaced.rbegin(); it != m_Replaced.rend(); ++it)
            GetMemoryManager().ReplaceLabelAllocator(it->first, it->second);
    }
    return m_Count;
}

class BehaviourManagerTest : public ::testing::Test
{
public:
    // Builds the object system in dependency order: tables, then classes with Behaviour ahead of
    // the TestBehaviour derived from it, then the type initializers. The managers must exist once
    // those have run.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Behaviour::RegisterBehaviourClass("Core"));
        ASSERT_TRUE(TestBehaviour::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        ASSERT_TRUE(AreBehaviourManagersCreated());
        gameObject = Produce<GameObject>();
        // The game object is active before anything is attached, so an enabled behaviour registers
        // at the moment Add attaches it.
        GameObjectSetActive(*gameObject, true);
        gCalls.clear();
    }
    void TearDown() override
    {
        // Goes backwards, so behaviours are destroyed before the fixture's game object, which was
        // produced first. Objects are looked up by ID because a test may already have destroyed
        // them, and a kept pointer would dangle.
        for (size_t i = ids.size(); i-- > 0;)
            if (Object* object = ObjectFromInstanceID(ids[i]))
                DestroyObjectForDelayedCall(object);
        CallRuntimeTypeCleanups();
        EXPECT_FALSE(AreBehaviourManagersCreated());
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
        // Swapping with an empty vector also gives the buffer back, where clear() would keep its
        // capacity past the end of the test.
        std::vector<std::string>().swap(gCalls);
    }

    template <class T>
    T* Produce()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        // TearDown finds the object through this ID, so whatever is produced here is cleaned up
        // even if the test stops early.
        if (object != nullptr)
            ids.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

    // A behaviour on the fixture's active game object (registered unless enabled is false).
    TestBehaviour* Add(const char* name, int32_t sortKey = 0, bool enabled = true,
                       GameObject* owner = nullptr)
    {
        TestBehaviour* behaviour = Produce<TestBehaviour>();
        behaviour->name = name;
        // Key and enabled state are set before the behaviour is attached below, because attaching
        // may register it at once, and registering reads the key.
        behaviour->sortKey = sortKey;
        if (!enabled)
            behaviour->SetEnabled(false);
        EXPECT_TRUE(GameObjectAddComponentInternal(owner != nullptr ? *owner : *gameObject, behaviour));
        return behaviour;
    }

    // Runs one manager once and returns the recorded names with single spaces between them, for
    // example "c e b d a". An empty string means that nothing was called.
    static std::string RunPass(Pass pass)
    {
        gCalls.clear();
        if (pass == Pass::kUpdate)
            GetBehaviourManager().Update();
        else if (pass == Pass::kFixedUpdate)
            GetFixedBehaviourManager().Update();
        else
            GetLateBehaviourManager().Update();
        std::string joined;
        for (const std::string& call : gCalls)
            joined += (joined.empty() ? "" : " ") + call;
        return joined;
    }

    GameObject* gameObject = nullptr;
    std::vector<int32_t> ids;
};

TEST_F(BehaviourManagerTest, KeysRunAscendingAndEachKeyInInsertionOrder)
{
    // Insertion order a to e differs from the key order on purpose. Key -1 holds c and e, key 0
    // holds b and d, and key 100 holds a, which gives "c e b d a".
    Add("a", 100);
    Add("b", 0);
    Add("c", -1);
    Add("d", 0);
    Add("e", -1);
    struct Case
    {
        Pass pass;
        const char* expected;
    };
    const Case cases[] = {
        {Pass::kUpdate, "c e b d a"},
        {Pass::kFixedUpdate, "c.fixed e.fixed b.fixed d.fixed a.fixed"},
        {Pass::kLateUpdate, "c.late e.late b.late d.late a.late"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(RunPass(c.pass), c.expected);
        EXPECT_EQ(RunPass(c.pass), c.expected) << "the order holds from pass to pass";
    }
    EXPECT_EQ(GetBehaviourManager().GetKeyCount(), 3u);
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 5u);
}

// Each case runs once from inside a's first Update; b and c follow a in key 0, n (disabled) after
// them.
TEST_F(BehaviourManagerTest, PassesStayCorrectUnderMutation)
{
    using Action = std::function<void(BehaviourManagerTest&, TestBehaviour&, TestBehaviour&, TestBehaviour&,
                                      TestBehaviour&)>;
    // The action runs inside a's Update, after "a" is recorded, so each first pass starts with
    // "a". firstPass shows what the change does to the pass already under way, secondPass what it
    // leaves for the next one.
    struct Case
    {
        const char* name;
        Action action;
        const char* firstPass;
        const char* secondPass;
    };
    const Case cases[] = {
        {"destroying the next behaviour prevents its call",
         [](BehaviourManagerTest&, TestBehaviour&, TestBehaviour& b, TestBehaviour&, TestBehaviour&)
         { DestroyObjectForDelayedCall(&b); },
         "a c", "a c"},
        {"disabling the next behaviour",
         [](BehaviourManagerTest&, TestBehaviour&, TestBehaviour& b, TestBehaviour&, TestBehaviour&)
         { b.SetEnabled(false); },
         "a c", "a c"},
        {"self-removal",
         [](BehaviourManagerTest&, TestBehaviour& a, TestBehaviour&, TestBehaviour&, TestBehaviour&)
         { a.SetEnabled(false); },
         "a b c", "b c"},
        {"self-destruction",
         [](BehaviourManagerTest&, TestBehaviour& a, TestBehaviour&, TestBehaviour&, TestBehaviour&)
         { DestroyObjectForDelayedCall(&a); },
         "a b c", "b c"},
        {"destroying the whole game object from its own callback",
         [](BehaviourManagerTest& test, TestBehaviour&, TestBehaviour&, TestBehaviour&, TestBehaviour&)
         { DestroyObjectForDelayedCall(test.gameObject); },
         "a", ""},
        {"enabling a behaviour mid-pass runs it next pass",
         [](BehaviourManagerTest&, TestBehaviour&, TestBehaviour&, TestBehaviour&, TestBehaviour& n)
         { n.SetEnabled(true); },
         "a b c", "a b c n"},
        {"removing and re-adding the next behaviour",
         [](BehaviourManagerTest&, TestBehaviour&, TestBehaviour& b, TestBehaviour&, TestBehaviour&)
         {
             // Switching b off and on does not give it its old place. It returns as a new entry
             // behind c that waits for the next pass, hence "a c" and then "a c b".
             b.SetEnabled(false);
             b.SetEnabled(true);
         },
         "a c", "a c b"},
        {"adding a behaviour of a new, larger key",
         [](BehaviourManagerTest& test, TestBehaviour&, TestBehaviour&, TestBehaviour&, TestBehaviour&)
         { test.Add("k", 5); },
         "a b c", "a b c k"},
        {"adding a behaviour of a new, smaller key",
         [](BehaviourManagerTest& test, TestBehaviour&, TestBehaviour&, TestBehaviour&, TestBehaviour&)
         { test.Add("m", -5); },
         "a b c", "m a b c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* owner = Produce<GameObject>();
        // Taken now because the case may destroy the owner, after which its pointer must not be
        // used.
        const int32_t ownerID = owner->GetInstanceID();
        GameObjectSetActive(*owner, true);
        // Add attaches to the fixture's current game object, so the behaviours that a case creates
        // mid-pass land on this owner and go away with it.
        gameObject = owner;
        TestBehaviour* a = Add("a");
        TestBehaviour* b = Add("b");
        TestBehaviour* cc = Add("c");
        TestBehaviour* n = Add("n", 0, false);
        // The pointers and the reference to the case are used only in the first pass. By the
        // second, b or even a may be gone, and the one-shot hook ensures that the action does not
        // run again.
        a->during = [this, &c, a, b, cc, n](TestBehaviour&) { c.action(*this, *a, *b, *cc, *n); };
        EXPECT_EQ(RunPass(Pass::kUpdate), c.firstPass);
        EXPECT_EQ(RunPass(Pass::kUpdate), c.secondPass);
        if (Object* stillThere = ObjectFromInstanceID(ownerID))
            DestroyObjectForDelayedCall(stillThere);
        EXPECT_EQ(RunPass(Pass::kUpdate), "") << "every behaviour of the case is gone";
    }
}

// Registration needs an enabled behaviour and an active game object together. The steps go through
// disabled on active, enabled on inactive, both, and back to inactive, checking the flag or the
// calls after each change.
TEST_F(BehaviourManagerTest, RegistrationFollowsEnabledAndActive)
{
    TestBehaviour* behaviour = Add("a", 0, false);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(RunPass(Pass::kUpdate), "");

    GameObjectSetActive(*gameObject, false);
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager()) << "enabled on an inactive game object: not registered";
    behaviour->SetEnabled(true);
    EXPECT_FALSE(behaviour->IsAddedToManager()) << "the same value changes nothing";
    EXPECT_EQ(RunPass(Pass::kUpdate), "");

    GameObjectSetActive(*gameObject, true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(RunPass(Pass::kUpdate), "a");

    GameObjectSetActive(*gameObject, false);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(RunPass(Pass::kUpdate), "");
    EXPECT_EQ(RunPass(Pass::kLateUpdate), "");
}

// A registered behaviour deleted without deactivation (here: taken off its game object, which does
// not deactivate it) must not stay in the lists.
TEST_F(BehaviourManagerTest, DeletingARegisteredBehaviourLeavesTheManagers)
{
    TestBehaviour* doomed = Add("a");
    Add("b");
    ASSERT_TRUE(doomed->IsAddedToManager());
    ASSERT_TRUE(
        GameObjectRemoveComponentAt(*gameObject, size_t(GameObjectFindComponentIndex(*gameObject, doomed))));
    DeleteObjectInternal(doomed);
    EXPECT_EQ(RunPass(Pass::kUpdate), "b");
    EXPECT_EQ(RunPass(Pass::kFixedUpdate), "b.fixed");
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 1u);
}

TEST_F(BehaviourManagerTest, NodesCanBeRemovedWithoutAManagerAndTwice)
{
    TestBehaviour* behaviour = Add("a");
    // A second node for a behaviour that already has its own, so one pass calls it twice and gives
    // "a a".
    BehaviourListNode node(behaviour);
    BaseBehaviourManagerRemoveBehaviour(node); // never linked: left alone
    EXPECT_FALSE(node.IsLinked());
    ASSERT_TRUE(GetBehaviourManager().AddBehaviour(node, 7));
    // Moves the node from key 7 to key 3. The count below is two, the behaviour's own node and
    // this one, and not three.
    ASSERT_TRUE(GetBehaviourManager().AddBehaviour(node, 3)) << "re-adding moves the node";
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 2u);
    EXPECT_EQ(RunPass(Pass::kUpdate), "a a");
    BaseBehaviourManagerRemoveBehaviour(node);
    BaseBehaviourManagerRemoveBehaviour(node);
    EXPECT_FALSE(node.IsLinked());
    EXPECT_EQ(RunPass(Pass::kUpdate), "a");

    LogCapture capture;
    BehaviourListNode orphan;
    EXPECT_FALSE(GetBehaviourManager().AddBehaviour(orphan, 0));
    EXPECT_EQ(capture.Count("without a behaviour"), 1u);
    EXPECT_FALSE(orphan.IsLinked());
}

TEST_F(BehaviourManagerTest, PassesAllocateNothing)
{
    // Twenty rounds over ten entries make 200 behaviours under eight distinct keys: 0 and 100
    // appear twice and get 40 behaviours each, the others 20.
    const int32_t keys[] = {-1, 0, 100, 3, 0, 100, 7, 8, 9, 10};
    std::vector<TestBehaviour*> behaviours;
    for (int i = 0; i < 200; ++i)
    {
        TestBehaviour* behaviour = Add("x", keys[i % 10]);
        behaviour->counting = true;
        behaviours.push_back(behaviour);
    }
    // The first pass integrates the pending behaviours, growing the call orders once.
    GetBehaviourManager().Update();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();

    // Created only after the warm-up passes and after `behaviours` is filled, so that neither is
    // counted.
    AllocationCounter counter;
    ASSERT_TRUE(counter.IsCounting());
    for (int pass = 0; pass < 3; ++pass)
    {
        GetBehaviourManager().Update();
        GetFixedBehaviourManager().Update();
        GetLateBehaviourManager().Update();
    }
    // Index 5 has key 100, which 39 other behaviours share, so the key stays in use while this one
    // is out.
    behaviours[5]->SetEnabled(false); // removal and re-adding into existing keys
    behaviours[5]->SetEnabled(true);
    GetBehaviourManager().Update();
    EXPECT_EQ(counter.Stop(), 0);
    for (TestBehaviour* behaviour : behaviours)
    {
        // Update ran once as warm-up, three times in the loop and once after the re-adding, which
        // makes 5. The other two managers missed that last round and stand at 4. The re-added
        // behaviour also reaches 5, so it lost no pass.
        EXPECT_EQ(behaviour->calls, 5);
        EXPECT_EQ(behaviour->fixedCalls, 4);
        EXPECT_EQ(behaviour->lateCalls, 4);
    }
    gCalls.clear();
}

TEST_F(BehaviourManagerTest, StoredFormIsTheComponentThenEnabledAndPadding)
{
    TestBehaviour* behaviour = Add("a");
    behaviour->SetEnabled(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*behaviour, bytes, kNoTransferInstructionFlags));
    // m_GameObject (file ID int, path ID SInt64), m_Enabled, three bytes of padding.
    ASSERT_EQ(bytes.size(), 4u + 8u + 4u);
    // Offset 12 follows the four bytes of file ID and eight of path ID. The OR of the next three
    // bytes is zero only if each of them is zero.
    EXPECT_EQ(bytes[12], 0u);
    EXPECT_EQ(bytes[13] | bytes[14] | bytes[15], 0u);

    TypeTree tree;
    BuildObjectTypeTree(*behaviour, tree, kNoTransferInstructionFlags);
    const TypeTreeIterator enabled = TypeTreeIterator(&tree, 0).FindChild("m_Enabled");
    ASSERT_FALSE(enabled.IsNull());
    EXPECT_STREQ(enabled.Type(), "UInt8");
    EXPECT_EQ(enabled.GetNode().m_ByteSize, 1);
    EXPECT_EQ(enabled.GetNode().m_MetaFlag & 0x101u, 0x101u);
    // The align flag explains the stored size: the data ends at byte 13 and is padded to 16.
    EXPECT_NE(enabled.GetNode().m_MetaFlag & kMetaAlignAfter, 0u);

    GameObjectSetActive(*gameObject, false);
    TestBehaviour* copy = Add("b", 0, true);
    // Only the enabled byte is patched. The first twelve bytes still name the game object that the
    // copy already sits on.
    bytes[12] = 1;
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, kNoTransferInstructionFlags));
    EXPECT_TRUE(copy->GetEnabled());
    bytes[12] = 0;
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, kNoTransferInstructionFlags));
    EXPECT_FALSE(copy->GetEnabled());
}
} // namespace

namespace
{
// Destroying the managers while behaviours are still registered leaves no node pointing into them.
TEST_F(BehaviourManagerTest, DestroyedManagersLeaveNoNodePointingIntoThem)
{
    TestBehaviour* active = Add("a");
    TestBehaviour* pending = Add("b");
    // This pass takes a and b into the call order, so the managers are destroyed while they hold
    // two settled entries and, with c, one that is waiting.
    EXPECT_EQ(RunPass(Pass::kUpdate), "a b");
    Add("c"); // still pending
    DestroyBehaviourManagers();
    DestroyObjectForDelayedCall(active); // unregisters through nodes that must be unlinked by now
    DestroyObjectForDelayedCall(pending);
    // c is still alive at this point, yet the new managers do not take it over, so the pass below
    // is empty.
    CreateBehaviourManagers();
    EXPECT_EQ(RunPass(Pass::kUpdate), "") << "the new managers start empty";
}
} // namespace
