// The animator's script-facing side: the name hash (stopping at a NUL), triggers by hash through
// every controller playable with the statuses the animator adds, the forwarding queries answering
// zeros without outputs or for a bad layer (which logs once), and the managed Animator's members over
// their internal calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Runtime/Animation/Animator/AnimatorQueries.h"
#include "Runtime/Animation/Animator/Tests/AnimatorTestSupport.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/Crc32.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

using namespace animatortests;

namespace
{
// Checks the animator functions by pairing them with direct reads of the controller playable: a
// trigger goes in through a free function or the managed wrapper, and GetBool on the playable
// shows whether it arrived. Transition checks need an order: set the trigger, advance the state
// machines, then query, because the query reports the state left by the last advance. Layer and
// slot checks go past both ends of the valid range, with a log capture counting the messages. Crc
// supplies expected hashes from the text without its terminator, independently of the animator's
// own hash function.
int32_t Crc(const char* text)
{
    // The cast keeps the 32 bits and changes only the sign, so a CRC of 0x80000000 or more
    // compares as a negative int32_t, as the animator's hash does.
    return int32_t(ComputeCrc32(text, std::strlen(text)));
}

TEST_F(AnimatorTest, NameHashStopsAtTheFirstNul)
{
    struct Case
    {
        const char* label;
        // A std::string rather than a literal pointer, because it keeps the bytes after a NUL.
        std::string bytes;
        int32_t expected;
    };
    // The explicit lengths matter: "Go\0Spin" is 2 + 1 + 4 = 7 bytes, and without the 7 the string
    // would be built as plain "Go" and the case would test nothing new.
    const Case cases[] = {{"empty", "", 0},
                          {"check value", "123456789", int32_t(0xCBF43926u)},
                          {"trigger", "Go", Crc("Go")},
                          {"embedded NUL", std::string("Go\0Spin", 7), Crc("Go")},
                          {"leading NUL", std::string("\0Go", 3), 0}};
    // c_str() passes no length, so the hash has to find the end itself: of the 7 bytes in the
    // embedded case it takes 2 and equals the hash of "Go".
    for (const Case& c : cases)
        EXPECT_EQ(AnimatorStringToHash(c.bytes.c_str()), c.expected) << c.label;
    // Null is accepted and hashes like the empty name.
    EXPECT_EQ(AnimatorStringToHash(nullptr), 0);
}

// The animator gets two playables from two graphs, its own and one bound through an output; one
// call must reach both, and the status is then checked for an unknown name and for animators with
// nothing bound.
TEST_F(AnimatorTest, TriggersReachEveryControllerPlayableWithTheirStatus)
{
    AnimatorController* controller = NewController();
    Animator* animator = NewAnimator("Cube", controller);
    // Valid only while the animator keeps this playable; a rebind replaces it.
    AnimatorControllerPlayable* own = animator->GetOwnControllerPlayable();
    ASSERT_NE(own, nullptr);

    // A second graph's controller bound to the same animator.
    PlayableGraph* other = PlayableGraph::Create("timeline").Resolve();
    ASSERT_NE(other, nullptr);
    AnimatorControllerPlayable* foreign = CreateAnimatorControllerPlayable(*other, controller);
    AnimationPlayableOutput* output = CreateAnimationOutput(*other, "timeline");
    output->SetSourcePlayable(foreign);
    // The source is set before the target, so the output already leads to the foreign playable
    // when the animator is attached; the count then goes from 1 to 2.
    output->SetTarget(animator);
    ASSERT_EQ(animator->GetControllerPlayables().size(), 2u);

    EXPECT_EQ(AnimatorSetTrigger(*animator, int32_t(kGo)), uint32_t(ControllerParameterResult::kDone));
    // Starts false, so a true after the first GetBool was written by the playable.
    bool set = false;
    EXPECT_EQ(own->GetBool(kGo, set), ControllerParameterResult::kDone);
    EXPECT_TRUE(set);
    EXPECT_EQ(foreign->GetBool(kGo, set), ControllerParameterResult::kDone);
    EXPECT_TRUE(set);
    EXPECT_EQ(AnimatorResetTrigger(*animator, int32_t(kGo)), uint32_t(ControllerParameterResult::kDone));
    EXPECT_EQ(own->GetBool(kGo, set), ControllerParameterResult::kDone);
    EXPECT_FALSE(set);
    // The hash names no parameter of the controller, so the status comes back as kNoParameter
    // instead of kDone.
    EXPECT_EQ(AnimatorSetTrigger(*animator, Crc("Missing")),
              uint32_t(ControllerParameterResult::kNoParameter));

    // An animator whose game object is inactive has no output: 64, and nothing changes.
    Animator* idle = NewAnimator("Idle", controller);
    GameObjectSetActive(idle->GetGameObject(), false);
    EXPECT_FALSE(idle->HasBoundPlayables());
    EXPECT_EQ(AnimatorSetTrigger(*idle, int32_t(kGo)), kAnimatorNoBoundOutput);
    // This object stays active but has no controller, which gives the same status as the inactive
    // one.
    Animator* plain = NewAnimator("Plain", nullptr);
    EXPECT_EQ(AnimatorSetTrigger(*plain, int32_t(kGo)), kAnimatorNoBoundOutput);
}

TEST_F(AnimatorTest, QueriesForwardToTheFirstControllerPlayable)
{
    Animator* animator = NewAnimator("Cube", NewController());
    AnimatorControllerPlayable* own = animator->GetOwnControllerPlayable();
    ASSERT_NE(own, nullptr);
    // Two layers make 0 and 1 the valid indices; the bad ones used further down are -1, 2, 5 and
    // 7.
    EXPECT_EQ(AnimatorGetLayerCount(*animator), 2);
    AnimatorStateInfo info;
    // The third argument picks the slot: 0 is the current state, and 1, used below, is the state
    // being entered.
    ASSERT_TRUE(AnimatorGetStateInfo(*animator, 0, 0, info));
    EXPECT_EQ(info.m_FullPath, kIdle);
    EXPECT_FALSE(AnimatorIsInTransition(*animator, 0));
    ASSERT_TRUE(AnimatorGetStateInfo(*animator, 1, 0, info));
    EXPECT_EQ(info.m_FullPath, kRest);

    // Setting the trigger only records it. The transition starts in the next state machine update,
    // and a step of 1/60 s is short enough to leave it still running for the queries.
    AnimatorSetTrigger(*animator, int32_t(kGo));
    own->UpdateStateMachines(1.0f / 60.0f);
    EXPECT_TRUE(AnimatorIsInTransition(*animator, 0));
    ASSERT_TRUE(AnimatorGetStateInfo(*animator, 0, 1, info));
    EXPECT_EQ(info.m_FullPath, kSpin);
    // Slots outside 0 to 3 have no answer.
    EXPECT_FALSE(AnimatorGetStateInfo(*animator, 0, 4, info));
    EXPECT_FALSE(AnimatorGetStateInfo(*animator, 0, -1, info));

    // A bad layer logs once per call and answers zeros.
    LogCapture capture;
    // Zeroed first, so the check on the full path fails if the rejected query writes a state into
    // it.
    AnimatorStateInfo untouched{};
    EXPECT_FALSE(AnimatorGetStateInfo(*animator, 5, 0, untouched));
    EXPECT_EQ(untouched.m_FullPath, 0u);
    EXPECT_FALSE(AnimatorIsInTransition(*animator, -1));
    // Layer 2 is the first index past the end, the boundary case.
    EXPECT_EQ(AnimatorGetClipInfoCount(*animator, 2, true), 0);
    dynamic_array<AnimatorClipInfo> clips(kMemTempAlloc);
    AnimatorGetClipInfo(*animator, 7, true, clips);
    EXPECT_TRUE(clips.empty());
    // Each bad index went into exactly one call, so a count of 1 per index shows one message per
    // call.
    EXPECT_EQ(capture.Count("Invalid Layer Index '5'"), 1u);
    EXPECT_EQ(capture.Count("Invalid Layer Index '-1'"), 1u);
    EXPECT_EQ(capture.Count("Invalid Layer Index '2'"), 1u);
    EXPECT_EQ(capture.Count("Invalid Layer Index '7'"), 1u);

    // Without a controller everything answers zeros, silently.
    Animator* plain = NewAnimator("Plain", nullptr);
    // Drops the four messages logged above, so that the count of zero below covers only the
    // animator without a controller.
    capture.Clear();
    EXPECT_EQ(AnimatorGetLayerCount(*plain), 0);
    EXPECT_FALSE(AnimatorGetStateInfo(*plain, 0, 0, info));
    EXPECT_FALSE(AnimatorIsInTransition(*plain, 0));
    EXPECT_EQ(AnimatorGetClipInfoCount(*plain, 0, true), 0);
    EXPECT_EQ(capture.entries().size(), 0u);
    EXPECT_FALSE(SendStateMachineMessages(*plain, 7));
}

TEST_F(AnimatorTest, ManagedMembersReachTheNativeAnimator)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    Animator* animator = NewAnimator("Cube", NewController());
    auto* wrapper = static_cast<RazezAraruz::Animator*>(ManagedObjectForNative(animator));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_TRUE(wrapper->get_isInitialized());
    EXPECT_TRUE(wrapper->get_hasBoundPlayables());
    const std::u16string go = u"Go";
    // CatchManaged hands back a managed exception as a value, null when none was raised, so a
    // failure is reported with its message.
    ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&] { wrapper->SetTrigger(scripting::StringNewUtf16(go.data(), go.size())); });
    EXPECT_EQ(raised, nullptr) << enginetests::ExceptionMessage(raised);
    bool set = false;
    animator->GetOwnControllerPlayable()->GetBool(kGo, set);
    EXPECT_TRUE(set);
    wrapper->ResetTrigger(scripting::StringNewUtf16(go.data(), go.size()));
    animator->GetOwnControllerPlayable()->GetBool(kGo, set);
    EXPECT_FALSE(set);
    // A name with a NUL in it hashes the part before.
    const std::u16string cut{u'G', u'o', u'\0', u'x'};
    // The reset above left the trigger off, so a true here can only come from this call. All four
    // characters are passed, and the hash must still be that of "Go".
    wrapper->SetTrigger(scripting::StringNewUtf16(cut.data(), cut.size()));
    animator->GetOwnControllerPlayable()->GetBool(kGo, set);
    EXPECT_TRUE(set);
    // The parameterless rebind writes the defaults and restarts the controller.
    const HPlayable before = animator->GetOwnControllerPlayable()->GetHandle();
    wrapper->Rebind();
    EXPECT_FALSE(Alive(before));
    ASSERT_NE(animator->GetOwnControllerPlayable(), nullptr);
    // The trigger was on before the rebind, so false shows that the new playable starts from the
    // controller's defaults. The playable has to be fetched again here.
    animator->GetOwnControllerPlayable()->GetBool(kGo, set);
    EXPECT_FALSE(set);
}
TEST_F(AnimatorTest, ManagedQueriesReadTheFirstControllerPlayable)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    Animator* animator = NewAnimator("Cube", NewController());
    auto* wrapper = static_cast<RazezAraruz::Animator*>(ManagedObjectForNative(animator));
    ASSERT_NE(wrapper, nullptr);
    ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&]
        {
            EXPECT_EQ(wrapper->get_layerCount(), 2);
            // The managed property is a signed int while the constants are unsigned, hence the
            // cast.
            EXPECT_EQ(uint32_t(wrapper->GetCurrentAnimatorStateInfo(0).get_fullPathHash()), kIdle);
            EXPECT_EQ(uint32_t(wrapper->GetCurrentAnimatorStateInfo(1).get_fullPathHash()), kRest);
            EXPECT_FALSE(wrapper->IsInTransition(0));
            // With no transition running there is no next state, and the hash reads 0.
            EXPECT_EQ(wrapper->GetNextAnimatorStateInfo(0).get_fullPathHash(), 0);
            EXPECT_EQ(wrapper->GetCurrentAnimatorClipInfoCount(0), 1);
            // Set natively and read back through the wrapper, so both sides must be looking at the
            // same playable.
            AnimatorSetTrigger(*animator, int32_t(kGo));
            animator->GetOwnControllerPlayable()->UpdateStateMachines(1.0f / 60.0f);
            EXPECT_TRUE(wrapper->IsInTransition(0));
            EXPECT_EQ(uint32_t(wrapper->GetNextAnimatorStateInfo(0).get_fullPathHash()), kSpin);
            // A bad layer answers zeros.
            LogCapture capture;
            EXPECT_EQ(wrapper->GetCurrentAnimatorStateInfo(9).get_fullPathHash(), 0);
            EXPECT_FALSE(wrapper->IsInTransition(9));
            EXPECT_EQ(wrapper->GetNextAnimatorClipInfoCount(9), 0);
            // Three queries used layer 9, each logging once.
            EXPECT_EQ(capture.Count("Invalid Layer Index '9'"), 3u);
        });
    EXPECT_EQ(raised, nullptr) << enginetests::ExceptionMessage(raised);
    // Without a controller: zeros, no message.
    auto* plain = static_cast<RazezAraruz::Animator*>(ManagedObjectForNative(NewAnimator("Plain", nullptr)));
    raised = enginetests::CatchManaged(
        [&]
        {
            EXPECT_EQ(plain->get_layerCount(), 0);
            EXPECT_EQ(plain->GetCurrentAnimatorStateInfo(0).get_fullPathHash(), 0);
        });
    EXPECT_EQ(raised, nullptr) << enginetests::ExceptionMessage(raised);
}
// The managed trigger members hash a name as the native StringToHash does its UTF-8 bytes: a short
// ASCII name, a long one, one with characters past ASCII and one cut at a NUL all reach their trigger.
TEST_F(AnimatorTest, ManagedTriggerNamesHashAsTheirUtf8)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    const std::string longName(100, 'L');
    // Entries pair by index with the hashes below. The last name is 10 UTF-16 units but 14 UTF-8
    // bytes, as each u-umlaut takes two bytes and the arrow three, so hashing the UTF-16 data
    // directly would not match.
    const std::u16string names[] = {u"Go", std::u16string(100, u'L'), u"Gr\u00fcn \u2192 T\u00fcr"};
    const uint32_t hashes[] = {kGo, uint32_t(AnimatorStringToHash(longName.c_str())),
                               uint32_t(AnimatorStringToHash("Gr\xc3\xbcn \xe2\x86\x92 T\xc3\xbcr"))};
    // The controller is built with these three hashes as its parameters; a name hashed differently
    // would find none and its trigger would stay off.
    ControllerData data({hashes[0], hashes[1], hashes[2]});
    auto* controller = Make<AnimatorController>();
    controller->SetControllerConstant(data.constant, 1);
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(Make<AnimationClip>()));
    Animator* animator = NewAnimator("Cube", controller);
    auto* wrapper = static_cast<RazezAraruz::Animator*>(ManagedObjectForNative(animator));
    ASSERT_NE(wrapper, nullptr);
    AnimatorControllerPlayable* playable = animator->GetOwnControllerPlayable();
    ASSERT_NE(playable, nullptr);
    for (size_t i = 0; i < 3; ++i)
    {
        bool set = false;
        wrapper->SetTrigger(scripting::StringNewUtf16(names[i].data(), names[i].size()));
        EXPECT_EQ(playable->GetBool(hashes[i], set), ControllerParameterResult::kDone) << i;
        EXPECT_TRUE(set) << i;
        // The same name with a NUL and more after it resets the same trigger.
        std::u16string cut = names[i];
        // For "Go" this makes "Go", a NUL and "tail", 7 units in all, of which only the first 2
        // may count.
        cut.push_back(u'\0');
        cut += u"tail";
        wrapper->ResetTrigger(scripting::StringNewUtf16(cut.data(), cut.size()));
        // The flag is still true from the set above, so the check passes only if the reset reached
        // this same trigger.
        playable->GetBool(hashes[i], set);
        EXPECT_FALSE(set) << i;
    }
}
} // namespace
