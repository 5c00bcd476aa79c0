// The state-machine messages through the animator: the frame's update, enter and exit masks reach the
// behaviours of each layer's states with the layer index, a wrongly typed method is never called, an
// animator without behaviours answers false, and a behaviour that deactivates the animator's game
// object from "OnStateEnter" ends the pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Runtime/Animation/Animator/AnimatorQueries.h"
#include "Runtime/Animation/Animator/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Assets/AnimatorControllerRecords.h"
#include "Runtime/Animation/Director/StateMachineBehaviourSender.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace messagetests
{
using RazezAraruz::AnimatorStateInfo;

// One entry per behaviour call, in call order. The values are copied out of the call's arguments,
// so a test can inspect them after the pass is over. Besides the three listed kinds, -1 marks a
// call to WrongTypes.
struct Received
{
    int32_t kind; // 1 enter, 2 exit, 4 update
    uint32_t fullPath;
    int32_t layer;
};
// Global because the behaviours are made by CreateInstance and the tests keep only their instance
// IDs, so this list is how a callback reports back to a test.
std::vector<Received> g_Received;
// Not owned. While null, Recorder only records; when set, the next enter message deactivates this
// object from inside the callback.
GameObject* g_DeactivateOnEnter = nullptr;

struct Recorder : RazezAraruz::StateMachineBehaviour
{
    // The same member list is included three times, each time under a different macro: here to
    // declare, further down to define and then to register.
    SCRIPTING_OBJECT(Recorder, RazezAraruz::StateMachineBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Animator/Tests/Recorder.members.inc"
};

inline void Recorder::OnStateEnter(RazezAraruz::Animator*, AnimatorStateInfo info, std::int32_t layer)
{
    // Recorded before the deactivation below, so the enter that ends the pass still shows up in
    // the list. The cast gives the hash the unsigned type of the state constants it is compared
    // with.
    g_Received.push_back(Received{1, uint32_t(info.get_fullPathHash()), layer});
    if (g_DeactivateOnEnter != nullptr)
        GameObjectSetActive(*g_DeactivateOnEnter, false);
}
inline void Recorder::OnStateExit(RazezAraruz::Animator*, AnimatorStateInfo info, std::int32_t layer)
{
    g_Received.push_back(Received{2, uint32_t(info.get_fullPathHash()), layer});
}
inline void Recorder::OnStateUpdate(RazezAraruz::Animator*, AnimatorStateInfo info, std::int32_t layer)
{
    g_Received.push_back(Received{4, uint32_t(info.get_fullPathHash()), layer});
}
// Three parameters of other types: never called.
struct WrongTypes : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(WrongTypes, RazezAraruz::StateMachineBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Animator/Tests/WrongTypes.members.inc"
};

// Shares its name and parameter count with Recorder's method, but takes a float and an integer
// where the animator and the state info would be. Only the layer's type agrees, so matching on
// name or count alone would be caught by the -1 entry.
inline void WrongTypes::OnStateUpdate(float, std::int32_t, std::int32_t)
{
    g_Received.push_back(Received{-1, 0, 0});
}
} // namespace messagetests

using namespace messagetests;

namespace messagetests
{
#define SCRIPTING_MEMBERS_DEFINE Recorder
#include "Runtime/Animation/Animator/Tests/Recorder.members.inc"
} // namespace messagetests

SCRIPTING_CLASS(Recorder, "AnimatorFixture", "Recorder", enginetests::kExportTestAssembly)
{
    using namespace messagetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Animator/Tests/Recorder.members.inc"
}
namespace messagetests
{
#define SCRIPTING_MEMBERS_DEFINE WrongTypes
#include "Runtime/Animation/Animator/Tests/WrongTypes.members.inc"
} // namespace messagetests

SCRIPTING_CLASS(WrongTypes, "AnimatorFixture", "WrongTypes", enginetests::kExportTestAssembly)
{
    using namespace messagetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Animator/Tests/WrongTypes.members.inc"
}

using namespace animatortests;

namespace
{
// Exists for the side effect of its initialiser, which adds the module's assembly during static
// initialisation. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool g_AnimationModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kAnimationModuleFileName);

constexpr uint32_t kMask = uint32_t(StateMachineMessage::kStateEnter) |
                           uint32_t(StateMachineMessage::kStateExit) |
                           uint32_t(StateMachineMessage::kStateUpdate);

class AnimatorMessagesTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_Received.clear();
        g_DeactivateOnEnter = nullptr;
    }
    void TearDown() override
    {
        g_Received.clear();
        // clear() keeps the capacity, so this asks for the buffer to be given back as well instead
        // of letting the global hold it beyond the test.
        g_Received.shrink_to_fit();
        g_DeactivateOnEnter = nullptr;
        AnimatorTest::TearDown();
    }
    // Creates a managed behaviour and returns the instance ID of its native object, which is the
    // form ControllerWithBehaviours stores. A failure is reported with EXPECT and yields 0,
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    template <class T>
    int32_t NewBehaviour()
    {
        auto* managed = RazezAraruz::ScriptableObject::CreateInstance<T>();
        Object* native =
            managed != nullptr ? NativePtrFromManagedObject(ScriptingObjectPtr(managed)) : nullptr;
        EXPECT_NE(native, nullptr);
        if (native == nullptr)
            return 0;
        m_Objects.push_back(native->GetInstanceID());
        return native->GetInstanceID();
    }
    // A frame in Idle, then the trigger and a frame into the transition to Spin; null without a
    // controller playable.
    AnimatorControllerPlayable* StartTransition(Animator& animator)
    {
        AnimatorControllerPlayable* playable = animator.GetOwnControllerPlayable();
        if (playable == nullptr)
            return nullptr;
        // This frame runs before the trigger is set, so the animator is already in Idle when the
        // transition starts. The second frame is only 0.01 s long, which leaves the 0.1 s
        // transition still running. No messages are sent here; the caller sends those of the
        // second frame.
        playable->UpdateStateMachines(0.1f);
        AnimatorSetTrigger(animator, int32_t(kGo));
        playable->UpdateStateMachines(0.01f);
        return playable;
    }
    // The controller with one behaviour per listed (state, layer).
    AnimatorController* ControllerWithBehaviours(const std::vector<std::pair<StateKey, int32_t>>& behaviours)
    {
        AnimatorController* controller = NewController();
        StateMachineBehaviourVectorDescription& description = controller->GetBehaviourDescription();
        for (const auto& [key, id] : behaviours)
        {
            // Read before the push, so it is the new behaviour's own index. Starting from an empty
            // controller, the third entry gets index 2 and the range {2, 1}. A state listed twice
            // gets two ranges of length one under the same key.
            const uint32_t at = uint32_t(controller->GetBehaviours().size());
            controller->GetBehaviours().push_back(PPtrByName<"MonoBehaviour">::FromInstanceID(id));
            description.m_StateMachineBehaviourIndices.push_back(at);
            description.m_StateMachineBehaviourRanges.push_back({key, StateRange{at, 1}});
        }
        return controller;
    }
};

TEST_F(AnimatorMessagesTest, TheFrameMasksReachEachLayersStates)
{
    // Spin has a Recorder but is not playing in the first frame, so only Idle and Rest should
    // report. A call to WrongTypes on Rest would add a third entry.
    AnimatorController* controller =
        ControllerWithBehaviours({{StateKey{kIdle, 0}, NewBehaviour<Recorder>()},
                                  {StateKey{kSpin, 0}, NewBehaviour<Recorder>()},
                                  {StateKey{kRest, 1}, NewBehaviour<Recorder>()},
                                  {StateKey{kRest, 1}, NewBehaviour<WrongTypes>()}});
    Animator* animator = NewAnimator("Cube", controller);
    ASSERT_TRUE(animator->HasStateMachineBehaviours());
    AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable();
    ASSERT_NE(playable, nullptr);

    // A frame in the states: updates, layer by layer.
    playable->UpdateStateMachines(0.1f);
    EXPECT_TRUE(SendStateMachineMessages(*animator, kMask));
    // ASSERT rather than EXPECT, since the lines below index into the vector.
    ASSERT_EQ(g_Received.size(), 2u);
    EXPECT_EQ(g_Received[0].kind, 4);
    EXPECT_EQ(g_Received[0].fullPath, kIdle);
    EXPECT_EQ(g_Received[0].layer, 0);
    EXPECT_EQ(g_Received[1].kind, 4);
    EXPECT_EQ(g_Received[1].fullPath, kRest);
    EXPECT_EQ(g_Received[1].layer, 1);

    // A mask without the update bit sends nothing for it.
    g_Received.clear();
    // No new frame is evaluated in between. The states were only updating, so an exit-only mask
    // matches nothing and the call returns false.
    EXPECT_FALSE(SendStateMachineMessages(*animator, uint32_t(StateMachineMessage::kStateExit)));
    EXPECT_TRUE(g_Received.empty());

    // The trigger starts the transition: Spin, the next state, is entered.
    g_Received.clear();
    AnimatorSetTrigger(*animator, int32_t(kGo));
    playable->UpdateStateMachines(0.01f);
    EXPECT_TRUE(SendStateMachineMessages(*animator, kMask));
    bool enteredSpin = false;
    // Searches the list instead of indexing it, because other states may report in the same pass.
    for (const Received& r : g_Received)
        enteredSpin = enteredSpin || (r.kind == 1 && r.fullPath == kSpin && r.layer == 0);
    EXPECT_TRUE(enteredSpin);
    for (const Received& r : g_Received)
        EXPECT_NE(r.kind, -1) << "the wrongly typed method is never called";
}

TEST_F(AnimatorMessagesTest, DeactivationInOnStateEnterEndsThePass)
{
    // Idle has no behaviour, so Spin's enter is the first message on layer 0, and Rest on layer 1
    // is what would follow it.
    AnimatorController* controller = ControllerWithBehaviours(
        {{StateKey{kSpin, 0}, NewBehaviour<Recorder>()}, {StateKey{kRest, 1}, NewBehaviour<Recorder>()}});
    Animator* animator = NewAnimator("Cube", controller);
    AnimatorControllerPlayable* playable = StartTransition(*animator);
    ASSERT_NE(playable, nullptr);
    g_Received.clear();
    g_DeactivateOnEnter = &animator->GetGameObject();
    SendStateMachineMessages(*animator, kMask);
    // Spin's enter ran and cleared the animator; layer 1's update never came.
    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].kind, 1);
    EXPECT_EQ(g_Received[0].fullPath, kSpin);
    EXPECT_FALSE(animator->IsInitialized());
}

TEST_F(AnimatorMessagesTest, WithoutBehavioursNothingIsSent)
{
    Animator* animator = NewAnimator("Cube", NewController());
    EXPECT_FALSE(animator->HasStateMachineBehaviours());
    // A frame is evaluated all the same, so the false below comes from the missing behaviours and
    // not from a missing frame.
    animator->GetOwnControllerPlayable()->UpdateStateMachines(0.1f);
    EXPECT_FALSE(SendStateMachineMessages(*animator, kMask));
    EXPECT_TRUE(g_Received.empty());
}

TEST_F(AnimatorMessagesTest, ACompletedTransitionExitsTheStateItLeft)
{
    AnimatorController* controller = ControllerWithBehaviours(
        {{StateKey{kIdle, 0}, NewBehaviour<Recorder>()}, {StateKey{kSpin, 0}, NewBehaviour<Recorder>()}});
    Animator* animator = NewAnimator("Cube", controller);
    AnimatorControllerPlayable* playable = StartTransition(*animator);
    ASSERT_NE(playable, nullptr);
    ASSERT_TRUE(AnimatorIsInTransition(*animator, 0));
    // Past the transition's 0.1 s: the frame that completes it.
    bool completed = false;
    // StartTransition leaves the transition 0.01 s in, so steps of 0.02 s pass 0.1 s at about the
    // fifth one. The limit of 20 only keeps the loop finite if the transition never ends.
    for (int step = 0; step < 20 && !completed; ++step)
    {
        // Cleared at each step, so that after the loop the list holds only the messages of the
        // completing frame.
        g_Received.clear();
        playable->UpdateStateMachines(0.02f);
        SendStateMachineMessages(*animator, kMask);
        completed = !AnimatorIsInTransition(*animator, 0);
    }
    ASSERT_TRUE(completed);
    // The ending state's exit comes through the exit slot (Idle), the state entered through the
    // current slot (Spin).
    bool exitedIdle = false, spinAfter = false;
    for (const Received& r : g_Received)
    {
        exitedIdle = exitedIdle || (r.kind == 2 && r.fullPath == kIdle && r.layer == 0);
        // Either an enter or an update counts for Spin; only an exit is ruled out.
        spinAfter = spinAfter || (r.kind != 2 && r.fullPath == kSpin && r.layer == 0);
        EXPECT_FALSE(r.kind == 2 && r.fullPath == kSpin) << "Spin does not exit";
    }
    EXPECT_TRUE(exitedIdle);
    EXPECT_TRUE(spinAfter);
}
} // namespace
