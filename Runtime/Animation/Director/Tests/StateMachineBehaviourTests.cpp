// State-machine behaviours: a message reaches the behaviours of its state's range in order, with the
// controller playable as a fourth (state) or third (sub-state machine) argument when the method takes
// it; destroyed, disabled and wrongly typed receivers are skipped; an unknown message id is reported
// once a behaviour with the animator as context; a throwing method does not count as delivered. The
// controller playable copies the behaviours that are not shared, hides the copies and destroys them
// with itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/StateMachineBehaviourSender.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace behaviourtests
{
using RazezAraruz::Animator;
using RazezAraruz::AnimatorStateInfo;
using ManagedControllerPlayable = RazezAraruz::Animations::AnimatorControllerPlayable;

// What the fixture behaviours were called with, in call order.
struct Call
{
    int32_t behaviour; // which fixture class: 1 three parameters, 2 four, 3 none, 5 machine 2, 6 machine 3
    // The defaults describe a receiver that got no arguments. Handlers fill in what they were
    // given, so a layer of 0 or a null playable can also mean that the handler takes no such
    // parameter.
    int32_t fullPath = 0;
    int32_t layer = 0;
    void* playable = nullptr;
    bool animatorNull = true;
};
// Shared by the fixture classes and the tests. It is emptied before each test, and within a test
// before a second message is sent, so indexes count from the latest send.
std::vector<Call> g_Calls;

// Takes the three-argument form of the message. Its member list, like those of the other fixture
// classes, is included here for the declarations and twice more below for the definitions and the
// registration.
struct EnterThree : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(EnterThree, RazezAraruz::StateMachineBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/EnterThree.members.inc"
};

// The playable is recorded as null because this form does not receive one.
inline void EnterThree::OnStateEnter(Animator* animator, AnimatorStateInfo info, std::int32_t layer)
{
    g_Calls.push_back(Call{1, info.get_fullPathHash(), layer, nullptr, animator == nullptr});
}
// Same message as EnterThree with the playable as an extra last parameter; the sender has to
// notice from the signature that it is wanted.
struct EnterFour : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(EnterFour, RazezAraruz::StateMachineBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/EnterFour.members.inc"
};

// The raw pointer inside the handle is recorded, so a test can compare it with the handle of its
// sender.
inline void EnterFour::OnStateEnter(Animator* animator, AnimatorStateInfo info, std::int32_t layer,
                                    ManagedControllerPlayable playable)
{
    g_Calls.push_back(
        Call{2, info.get_fullPathHash(), layer, playable.m_Handle.m_Pointer, animator == nullptr});
}
// Parameterless: kept and called. Three parameters of other types: left out.
struct EnterNone : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(EnterNone, RazezAraruz::StateMachineBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/EnterNone.members.inc"
};

// Records just its number; the remaining fields keep their defaults.
inline void EnterNone::OnStateEnter()
{
    g_Calls.push_back(Call{3});
}
// Has as many parameters as EnterThree, so a sender that only counted them would call it with
// arguments of the wrong types.
struct EnterWrong : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(EnterWrong, RazezAraruz::StateMachineBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/EnterWrong.members.inc"
};

// Not expected to run. If it did, the extra entry would break the count of calls in the test.
inline void EnterWrong::OnStateEnter(float, std::int32_t, std::int32_t)
{
    g_Calls.push_back(Call{4});
}
// The sub-state machine message in its short form, with animator and path hash.
struct MachineTwo : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(MachineTwo, RazezAraruz::StateMachineBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/MachineTwo.members.inc"
};

// The path goes into the field that state messages use for their full path. The message has no
// layer argument, so 0 is recorded.
inline void MachineTwo::OnStateMachineEnter(Animator* animator, std::int32_t path)
{
    g_Calls.push_back(Call{5, path, 0, nullptr, animator == nullptr});
}
// The same message with the playable as third argument, where a state message has it as fourth.
struct MachineThree : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(MachineThree, RazezAraruz::StateMachineBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/MachineThree.members.inc"
};

inline void MachineThree::OnStateMachineEnter(Animator* animator, std::int32_t path,
                                              ManagedControllerPlayable playable)
{
    g_Calls.push_back(Call{6, path, 0, playable.m_Handle.m_Pointer, animator == nullptr});
}
struct EnterThrows : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(EnterThrows, RazezAraruz::StateMachineBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/EnterThrows.members.inc"
};

// Raises before anything is recorded, so a call to it leaves no entry. The text is searched for in
// the log to show that the exception was reported.
inline void EnterThrows::OnStateEnter(Animator*, AnimatorStateInfo, std::int32_t)
{
    scripting::collections::RaiseInvalidOperation("the behaviour fails");
}
// It has no members of its own; what matters is the attribute given to it at registration.
struct SharedEnter : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(SharedEnter, RazezAraruz::StateMachineBehaviour)
};
// Empties the armed controller's behaviour list when it wakes (as a reset of the controller would).
AnimatorController* g_ResetOnAwake = nullptr;
struct ResetsOnAwake : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(ResetsOnAwake, RazezAraruz::StateMachineBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/ResetsOnAwake.members.inc"
};

// Does nothing while no controller is armed, so the behaviour itself can be created first. Once
// armed, it empties the list while the controller playable may still be walking it to make copies.
inline void ResetsOnAwake::Awake()
{
    if (g_ResetOnAwake != nullptr)
        g_ResetOnAwake->GetBehaviours().clear();
}
} // namespace behaviourtests

using namespace behaviourtests;

namespace behaviourtests
{
// The definitions have to be expanded inside the namespace of the class, whereas the registration
// that follows stands at global scope. This is why the namespace is opened and closed again for
// each class.
#define SCRIPTING_MEMBERS_DEFINE EnterThree
#include "Runtime/Animation/Director/Tests/EnterThree.members.inc"
} // namespace behaviourtests

// The class name needs no qualifier here thanks to the using directive above. The directive inside
// the body does the same for names in the member list.
SCRIPTING_CLASS(EnterThree, "BehaviourFixture", "EnterThree", enginetests::kExportTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/EnterThree.members.inc"
}
namespace behaviourtests
{
#define SCRIPTING_MEMBERS_DEFINE EnterFour
#include "Runtime/Animation/Director/Tests/EnterFour.members.inc"
} // namespace behaviourtests

SCRIPTING_CLASS(EnterFour, "BehaviourFixture", "EnterFour", enginetests::kExportTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/EnterFour.members.inc"
}
namespace behaviourtests
{
#define SCRIPTING_MEMBERS_DEFINE EnterNone
#include "Runtime/Animation/Director/Tests/EnterNone.members.inc"
} // namespace behaviourtests

SCRIPTING_CLASS(EnterNone, "BehaviourFixture", "EnterNone", enginetests::kExportTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/EnterNone.members.inc"
}
namespace behaviourtests
{
#define SCRIPTING_MEMBERS_DEFINE EnterWrong
#include "Runtime/Animation/Director/Tests/EnterWrong.members.inc"
} // namespace behaviourtests

SCRIPTING_CLASS(EnterWrong, "BehaviourFixture", "EnterWrong", enginetests::kExportTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/EnterWrong.members.inc"
}
namespace behaviourtests
{
#define SCRIPTING_MEMBERS_DEFINE MachineTwo
#include "Runtime/Animation/Director/Tests/MachineTwo.members.inc"
} // namespace behaviourtests

SCRIPTING_CLASS(MachineTwo, "BehaviourFixture", "MachineTwo", enginetests::kExportTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/MachineTwo.members.inc"
}
namespace behaviourtests
{
#define SCRIPTING_MEMBERS_DEFINE MachineThree
#include "Runtime/Animation/Director/Tests/MachineThree.members.inc"
} // namespace behaviourtests

SCRIPTING_CLASS(MachineThree, "BehaviourFixture", "MachineThree", enginetests::kExportTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/MachineThree.members.inc"
}
namespace behaviourtests
{
#define SCRIPTING_MEMBERS_DEFINE EnterThrows
#include "Runtime/Animation/Director/Tests/EnterThrows.members.inc"
} // namespace behaviourtests

SCRIPTING_CLASS(EnterThrows, "BehaviourFixture", "EnterThrows", enginetests::kExportTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/EnterThrows.members.inc"
}
namespace behaviourtests
{
#define SCRIPTING_MEMBERS_DEFINE ResetsOnAwake
#include "Runtime/Animation/Director/Tests/ResetsOnAwake.members.inc"
} // namespace behaviourtests

// Registered with its members like the others, which is what makes its Awake known to the
// scripting runtime.
SCRIPTING_CLASS(ResetsOnAwake, "BehaviourFixture", "ResetsOnAwake", enginetests::kExportTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/ResetsOnAwake.members.inc"
}
SCRIPTING_CLASS(SharedEnter, "BehaviourFixture", "SharedEnter", enginetests::kExportTestAssembly)
{
    // Marks the class as shared between animators. The controller playable must then list the
    // original behaviour instead of a copy.
    builder.Attribute<RazezAraruz::SharedBetweenAnimatorsAttribute>();
}

namespace
{
// The animation module's classes (the behaviour base, the argument types) resolve once it is loaded.
[[maybe_unused]] const bool g_AnimationModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kAnimationModuleFileName);

// Keys for the ranges, which are also sent as path hashes. They differ, so a state and a sub-state
// machine cannot find each other's range.
constexpr uint32_t kState = 0x5000;
constexpr uint32_t kMachine = 0x6000;
// Not 0, because 0 is the default in a recorded call and would hide a layer that was not passed
// on.
constexpr int32_t kLayer = 1;

// A sender over a hand-made list and description.
class FakeSender final : public IStateMachineBehaviourSender
{
public:
    // Can be switched off by a test to act as a sender whose controller has gone.
    bool IsValid() const override { return valid; }
    bool HasStateMachineBehaviours() const override { return !behaviours.empty(); }
    const dynamic_array<int32_t>& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const override
    {
        return description;
    }
    Object* GetBehaviourAnimator() const override { return animator; }
    HPlayable GetBehaviourPlayableHandle() override { return handle; }

    // The behaviours listed (positions in order) under the key.
    void Range(uint32_t key, int32_t layer, const std::vector<uint32_t>& positions)
    {
        // Taken before the positions are added. With {0, 1, 2, 3, 9} first and {4} second, the
        // ranges are start 0 with 5 entries and start 5 with 1 entry, both in the one index array.
        const uint32_t start = uint32_t(description.m_StateMachineBehaviourIndices.size());
        for (uint32_t p : positions)
            description.m_StateMachineBehaviourIndices.push_back(p);
        // Ranges are appended in the order of the calls and not sorted by key or layer. Positions
        // are stored unchecked, which lets a test list one past the end of the behaviours.
        description.m_StateMachineBehaviourRanges.push_back(
            {StateKey{key, layer}, StateRange{start, uint32_t(positions.size())}});
    }

    bool valid = true;
    dynamic_array<int32_t> behaviours{kMemTempAlloc};
    StateMachineBehaviourVectorDescription description;
    // Null unless a test sets it; receivers then see a null animator and record that.
    Object* animator = nullptr;
    // The pointer is made up and belongs to no node. It may be passed on and compared but not
    // resolved.
    HPlayable handle{reinterpret_cast<HandleNode*>(0x1230), 7, 0};
};

class StateMachineBehaviourTest : public enginetests::EngineTest
{
protected:
    // Calls left by an earlier test are dropped here, so each test counts from an empty record.
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and method tables made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_Calls.clear();
    }
    // The armed controller is forgotten first, before the base class cleans up, so no Awake can
    // reach it through a stale pointer. Clearing the record keeps its capacity, hence the shrink,
    // which asks for the storage to be released ahead of the leak check. The director manager also
    // goes before the base teardown.
    void TearDown() override
    {
        g_ResetOnAwake = nullptr;
        g_Calls.clear();
        g_Calls.shrink_to_fit();
        DestroyDirectorManager();
        EngineTest::TearDown();
    }
    // A controller with an empty constant and the given behaviours. It returns null if the object
    // cannot be made, and callers assert on that.
    AnimatorController* NewController(const std::vector<int32_t>& behaviours)
    {
        auto* controller =
            static_cast<AnimatorController*>(NewObjectOfType(AnimatorController::GetClassRuntimeType()));
        if (controller == nullptr)
            return nullptr;
        controller->SetControllerConstant(
            vovoraz::CreateControllerConstant(controller->GetControllerAllocator()), 36);
        // The IDs are listed without being looked up, so a test can include one that belongs to no
        // object.
        for (int32_t id : behaviours)
            controller->GetBehaviours().push_back(PPtrByName<"MonoBehaviour">::FromInstanceID(id));
        return controller;
    }
    // A new behaviour of the fixture class; its instance ID.
    template <class T>
    int32_t NewBehaviour()
    {
        // The managed instance is made first and the native object is then taken from it. A
        // failure in either step ends as a null native pointer, so one check covers both.
        auto* managed = RazezAraruz::ScriptableObject::CreateInstance<T>();
        Object* native =
            managed != nullptr ? NativePtrFromManagedObject(ScriptingObjectPtr(managed)) : nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function that returns an ID. The 0 below stands for the failure.
        EXPECT_NE(native, nullptr);
        if (native == nullptr)
            return 0;
        // Registered for cleanup at once, so tests need not destroy the behaviour even when they
        // end early.
        DestroyAtTearDown(native->GetInstanceID());
        return native->GetInstanceID();
    }
};

::AnimatorStateInfo StateInfo(uint32_t fullPath)
{
    ::AnimatorStateInfo info;
    // Nothing but the full path is set, as it is what the receivers record and what the range is
    // listed under. The leading :: picks the engine's own struct over the managed one of the same
    // name brought in by the using declarations.
    info.m_FullPath = fullPath;
    return info;
}

TEST_F(StateMachineBehaviourTest, AStateMessageReachesItsRangeWithThePlayableWhenAsked)
{
    FakeSender sender;
    // Positions 0 to 4: four parameters, three, none, wrong types and three again. The last is
    // listed for another layer only, so a lookup that ignored the layer would show up as an extra
    // call.
    for (int32_t id : {NewBehaviour<EnterFour>(), NewBehaviour<EnterThree>(), NewBehaviour<EnterNone>(),
                       NewBehaviour<EnterWrong>(), NewBehaviour<EnterThree>()})
        sender.behaviours.push_back(id);
    sender.Range(kState, kLayer, {0, 1, 2, 3, 9}); // 9 is past the list: skipped
    sender.Range(kState, 0, {4});                  // the same state on another layer

    // Message 1 is the enter message of a state. The result is true as soon as some behaviour
    // received it, although the range also holds one with wrong types and a position past the end.
    EXPECT_TRUE(SendStateMachineBehaviourMessage(sender, StateInfo(kState), kLayer, 1));
    ASSERT_EQ(g_Calls.size(), 3u) << "four, three and no parameters; wrong types left out";
    // The calls come in the order of the range: 2, then 1, then 3.
    EXPECT_EQ(g_Calls[0].behaviour, 2);
    EXPECT_EQ(g_Calls[0].playable, reinterpret_cast<void*>(0x1230));
    EXPECT_EQ(g_Calls[0].fullPath, int32_t(kState));
    EXPECT_EQ(g_Calls[0].layer, kLayer);
    EXPECT_TRUE(g_Calls[0].animatorNull);
    EXPECT_EQ(g_Calls[1].behaviour, 1);
    EXPECT_EQ(g_Calls[1].layer, kLayer);
    EXPECT_EQ(g_Calls[2].behaviour, 3);

    g_Calls.clear();
    EXPECT_FALSE(SendStateMachineBehaviourMessage(sender, StateInfo(kState), 2, 1)) << "no range for layer 2";
    // Message 2 is a valid one and the range exists, but no behaviour has the method, so nothing
    // is delivered.
    EXPECT_FALSE(SendStateMachineBehaviourMessage(sender, StateInfo(kState), kLayer, 2))
        << "no OnStateExit anywhere";
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(StateMachineBehaviourTest, DestroyedDisabledAndThrowingBehaviours)
{
    FakeSender sender;
    // Four behaviours in one range, of which the last can receive the message. It stands behind
    // the three that cannot, so the walk has to go on past each of them.
    const int32_t gone = NewBehaviour<EnterThree>();
    const int32_t off = NewBehaviour<EnterThree>();
    const int32_t throws = NewBehaviour<EnterThrows>();
    const int32_t kept = NewBehaviour<EnterFour>();
    for (int32_t id : {gone, off, throws, kept})
        sender.behaviours.push_back(id);
    sender.Range(kState, kLayer, {0, 1, 2, 3});
    // The ID stays in the sender's list while its object is gone, so the sender has to cope with
    // an ID that finds nothing.
    DestroyObjectImmediately(InstanceIDMapFind(gone));
    static_cast<MonoBehaviour*>(InstanceIDMapFind(off))->SetEnabled(false);

    LogCapture capture;
    // One successful delivery is enough for true, even though another behaviour threw.
    EXPECT_TRUE(SendStateMachineBehaviourMessage(sender, StateInfo(kState), kLayer, 1));
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].behaviour, 2) << "the remaining behaviour still receives it";
    EXPECT_TRUE(capture.Contains("the behaviour fails")) << "the exception is logged";

    // Only the throwing one left: nothing delivered.
    g_Calls.clear();
    // Uses the same list under layer 0, with position 2 alone. The method is found and called, but
    // it throws, so the result is false.
    sender.Range(kState, 0, {2});
    EXPECT_FALSE(SendStateMachineBehaviourMessage(sender, StateInfo(kState), 0, 1));

    // A sender that is no longer valid stops the walk.
    sender.valid = false;
    // This range still holds the behaviour that received the message before. The empty record
    // shows that validity is checked before anything is called.
    EXPECT_FALSE(SendStateMachineBehaviourMessage(sender, StateInfo(kState), kLayer, 1));
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(StateMachineBehaviourTest, SubStateMachineMessagesAndUnknownIds)
{
    FakeSender sender;
    // EnterThree has no method for sub-state machines, so it is passed over without an entry and
    // two calls remain.
    for (int32_t id : {NewBehaviour<MachineThree>(), NewBehaviour<MachineTwo>(), NewBehaviour<EnterThree>()})
        sender.behaviours.push_back(id);
    sender.Range(kMachine, kLayer, {0, 1, 2});
    // Message 32 is the enter message of a sub-state machine. It is sent with the path hash in
    // place of a state info.
    EXPECT_TRUE(SendStateMachineBehaviourMessage(sender, kMachine, kLayer, 32));
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].behaviour, 6);
    EXPECT_EQ(g_Calls[0].playable, reinterpret_cast<void*>(0x1230));
    EXPECT_EQ(g_Calls[0].fullPath, int32_t(kMachine));
    EXPECT_EQ(g_Calls[1].behaviour, 5);
    EXPECT_EQ(g_Calls[1].playable, nullptr);

    g_Calls.clear();
    GameObject* animator = NewGameObject("animator"); // stands for the animator: the log context
    sender.animator = animator;
    LogCapture capture;
    // 3 combines the bits 1 and 2, and a message must be a single bit, so it names none.
    EXPECT_FALSE(SendStateMachineBehaviourMessage(sender, kMachine, kLayer, 3));
    EXPECT_TRUE(g_Calls.empty());
    // EnterThree counts here too: an unknown message is reported for each behaviour in the range,
    // whatever methods it has.
    ASSERT_EQ(capture.Count("Unknow Message ID: 3"), 3u) << "once a behaviour of the range";
    for (const CapturedLogEntry& entry : capture.entries())
        EXPECT_EQ(entry.instanceId, animator->GetInstanceID());
}

TEST_F(StateMachineBehaviourTest, MessageSlotsFollowTheBits)
{
    // A message is one bit, and bit n belongs to slot 20 + n: 1 gives 20, 8 gives 23 and 64 gives
    // 26. No bit, two bits at once, and 128, the first bit past the last message, give -1.
    const std::vector<std::pair<uint32_t, int32_t>> cases = {{1, 20},  {2, 21},  {4, 22}, {8, 23}, {16, 24},
                                                             {32, 25}, {64, 26}, {0, -1}, {3, -1}, {128, -1}};
    for (const auto& [bit, slot] : cases)
        EXPECT_EQ(StateMachineMessageSlot(bit), slot) << bit;
}

TEST_F(StateMachineBehaviourTest, TheControllerPlayableCopiesTheBehavioursThatAreNotShared)
{
    const int32_t own = NewBehaviour<EnterThree>();
    const int32_t shared = NewBehaviour<SharedEnter>();
    // Three kinds of entry in one list: a behaviour to copy, a shared one, and an ID without an
    // object.
    AnimatorController* controller = NewController({own, shared, -4242});
    ASSERT_NE(controller, nullptr);

    PlayableGraph* graph = PlayableGraph::Create("behaviours").Resolve();
    ASSERT_NE(graph, nullptr);
    AnimatorControllerPlayable* node = CreateAnimatorControllerPlayable(*graph, controller);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->IsValid());
    // A reference to the node's own list, not a copy of it, so it may not be read once the node is
    // destroyed.
    const dynamic_array<int32_t>& list = node->GetStateMachineBehaviours();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NE(list[0], own) << "copied";
    EXPECT_NE(list[0], 0);
    EXPECT_EQ(list[1], shared) << "shared between animators: not copied";
    EXPECT_EQ(list[2], -4242) << "unresolved: listed as it is";
    Object* copy = InstanceIDMapFind(list[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetHideFlags(), 61u);
    // Kept by value for the check after the node has gone, when the list can no longer be asked.
    const int32_t copyID = list[0];

    node->SetupStateMachineBehaviours(); // the list is not empty: nothing more
    EXPECT_EQ(node->GetStateMachineBehaviours().size(), 3u);

    // The node is destroyed through its graph and the pending destructions are then run, after
    // which the copy has to be gone. The original and the shared behaviour belong to the test and
    // must still be found.
    graph->DestroyPlayable(node->GetHandle());
    graph->DestroyPendingPlayables();
    graph->DestroyPendingPlayables();
    EXPECT_EQ(InstanceIDMapFind(copyID), nullptr) << "the copy goes with the node";
    EXPECT_NE(InstanceIDMapFind(own), nullptr);
    EXPECT_NE(InstanceIDMapFind(shared), nullptr) << "shared behaviours are never destroyed";
}

TEST_F(StateMachineBehaviourTest, AResetWhileACopyWakesDropsTheCopiesAndTheControllerData)
{
    const int32_t first = NewBehaviour<EnterThree>();
    const int32_t resets = NewBehaviour<ResetsOnAwake>();
    // The order matters: the copy of the first behaviour already exists when the copy of the
    // second wakes and empties the list, so there is finished work to undo.
    AnimatorController* controller = NewController({first, resets});
    ASSERT_NE(controller, nullptr);
    // Armed after both behaviours and the controller exist, so the reset can come only from the
    // copy that is about to be made.
    g_ResetOnAwake = controller;
    PlayableGraph* graph = PlayableGraph::Create("reset").Resolve();
    ASSERT_NE(graph, nullptr);
    // Counted just before the node is made, so a copy left behind would show as a difference.
    const size_t before = GetLiveObjectCount();
    LogCapture capture;
    AnimatorControllerPlayable* node = CreateAnimatorControllerPlayable(*graph, controller);
    // A node is still returned after the reset. What tells the caller is that it is not valid and
    // has an empty behaviour list.
    ASSERT_NE(node, nullptr);
    // The message names the class and method during which the reset happened, and must appear once
    // although two behaviours were to be copied.
    EXPECT_EQ(capture.Count("An animator Reset was caused during ResetsOnAwake::Awake. This will lead to "
                            "undefined behaviour"),
              1u);
    EXPECT_FALSE(node->IsValid()) << "the controller data is dropped";
    EXPECT_TRUE(node->GetStateMachineBehaviours().empty());
    EXPECT_EQ(GetLiveObjectCount(), before) << "both copies were destroyed";
}
} // namespace
