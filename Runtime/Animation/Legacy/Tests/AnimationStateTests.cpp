// Legacy animation states without events: WrapTime per mode, the automatic end of Once states with
// and without a fade-out, looping states that never stop, fades (the faster kept, short fades),
// enabling after a pause, stopping queued clones, the final sample, the mixing set, the curve array
// and the clip-change notification.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Animation/Legacy/Tests/LegacyAnimationTest.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformBindings.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace
{
TEST(WrapTimeTest, EachModeWrapsAsDocumented)
{
    struct Case
    {
        float t;
        float start;
        float stop;
        WrapMode mode;
        float expected;
    };
    // Loop treats the stop as the start, so 1.0 gives 0. PingPong has a period of twice the
    // length: 1.5 comes back down to 0.5, 2.5 is on its way up again at 0.5, and -0.25 is mirrored
    // to 0.25. For the range [1, 2], 3.5 lies 2.5 past the start, which leaves 0.5 and gives 1.5.
    // Default and the unknown mode return the time unchanged, even past the stop.
    const Case cases[] = {
        {2.5f, 0.0f, 1.0f, WrapMode::Loop, 0.5f},
        {-0.25f, 0.0f, 1.0f, WrapMode::Loop, 0.75f},
        {1.0f, 0.0f, 1.0f, WrapMode::Loop, 0.0f},
        {1.5f, 0.0f, 1.0f, WrapMode::PingPong, 0.5f},
        {2.5f, 0.0f, 1.0f, WrapMode::PingPong, 0.5f},
        {-0.25f, 0.0f, 1.0f, WrapMode::PingPong, 0.25f},
        {-1.0f, 0.0f, 1.0f, WrapMode::Once, 0.0f},
        {3.0f, 0.0f, 1.0f, WrapMode::Once, 1.0f},
        {3.0f, 0.0f, 1.0f, WrapMode::ClampForever, 1.0f},
        {0.4f, 0.0f, 1.0f, WrapMode::Once, 0.4f},
        {3.0f, 0.0f, 1.0f, WrapMode::Default, 3.0f},
        {3.5f, 1.0f, 2.0f, WrapMode::Loop, 1.5f},
        {3.0f, 0.0f, 1.0f, static_cast<WrapMode>(3), 3.0f},
        // An empty range cannot wrap: the start.
        {3.0f, 1.0f, 1.0f, WrapMode::Loop, 1.0f},
        {3.0f, 1.0f, 1.0f, WrapMode::PingPong, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.t << " mode " << static_cast<int>(c.mode));
        EXPECT_NEAR(WrapTime(c.t, c.start, c.stop, c.mode), c.expected, 1e-6f);
    }
}

// A state over [0, 1] without a clip, enabled at global time 0.
void Start(AnimationState& state, WrapMode mode)
{
    // There is no clip to take a range from, so the range is set by hand. The wrap mode is then
    // applied again so that the stop time is worked out from it.
    state.InitState("State", nullptr, 0.0, mode, false);
    state.m_Range = AnimationClipRange{0.0f, 1.0f};
    state.SetStateWrapMode(mode);
    state.SetFlag(AnimationState::kEnabled, true);
    // A full weight gives the fade-out tests something to come down from.
    state.m_Weight = 1.0f;
}

TEST(AnimationStateTest, InitialisedStateIsRewoundAndDirty)
{
    AnimationState state;
    state.InitState("Walk", nullptr, 5.0, WrapMode::Loop, true);
    // The global time passed in becomes the reference for the first update, so a state created at
    // 5 does not jump ahead by 5 seconds.
    EXPECT_EQ(state.m_LastGlobalTime, 5.0);
    EXPECT_EQ(state.m_Time, 0.0);
    EXPECT_EQ(state.m_EventIndex, -1);
    EXPECT_EQ(state.m_DirtyMask, 3);
    EXPECT_EQ(state.m_Speed, 1.0f);
    EXPECT_TRUE(state.HasFlag(AnimationState::kClone));
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(state.GetEventCursorState(), EventCursorState::NeedsSeek);
    // A looping state has no end of its own, and an infinite stop time is never reached.
    EXPECT_EQ(state.m_StopTime, std::numeric_limits<float>::infinity());
    state.m_Speed = -1.0f;
    // Writing the speed field alone leaves the stop time as it was. Setting the wrap mode
    // recomputes it, and a Once state that plays backwards ends at 0.
    state.SetStateWrapMode(WrapMode::Once);
    EXPECT_EQ(state.m_StopTime, 0.0f);
}

TEST(AnimationStateTest, OnceStateStopsAtTheEndOrFadesOutBeforeIt)
{
    struct Case
    {
        float fadeOut;
        double time;      // the update's global time
        bool stopped;     // stopped in that update
        float weightLeft; // weight after it
        // Compared only in the rows that stop, so the 0 in the other rows is a filler.
        float finalTime;  // the wrapped time it stopped at
    };
    // With a fade-out of 0.3 the fade begins at 1 - 0.3 = 0.7, so an update at 0.6 changes
    // nothing. In the last row the state ends because its weight has run out, and so it stops at
    // 0.8 instead of at the end of the range.
    const Case cases[] = {
        {0.0f, 0.9, false, 1.0f, 0.0f}, // before the stop: nothing
        {0.0f, 1.1, true, 0.0f, 1.0f},  // past it: the weight drops to 0 and the state rewinds
        {0.3f, 0.6, false, 1.0f, 0.0f}, // before the fade-out begins
        // 0.1 s into the 0.3 s fade-out, then the 0.8 s step's own fade step: it is fully faded.
        {0.3f, 0.8, true, 0.0f, 0.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fade " << c.fadeOut << " at " << c.time);
        AnimationState state;
        Start(state, WrapMode::Once);
        state.SetStateFadeOutLength(c.fadeOut);
        // The return value is true just for the update in which the state stops by itself.
        EXPECT_EQ(state.AdvanceState(c.time, nullptr), c.stopped);
        EXPECT_EQ(state.IsEnabled(), !c.stopped);
        EXPECT_FLOAT_EQ(state.m_Weight, c.weightLeft);
        if (c.stopped)
        {
            EXPECT_EQ(state.m_Time, 0.0);
            // The time has already been rewound to 0, so the place where the state stopped
            // survives only in this field.
            EXPECT_NEAR(state.m_FinalWrappedTime, c.finalTime, 1e-6f);
        }
    }
}

TEST(AnimationStateTest, FadeOutStartsItsLengthBeforeTheStop)
{
    AnimationState state;
    Start(state, WrapMode::Once);
    state.SetStateFadeOutLength(0.3f);
    // The last of these lies just short of the fade-out's start at 1 - 0.3 = 0.7.
    for (double time : {0.5, 0.6, 0.69})
        EXPECT_FALSE(state.AdvanceState(time, nullptr));
    EXPECT_FALSE(state.HasFlag(AnimationState::kFading));
    EXPECT_EQ(state.m_Weight, 1.0f);
    // 0.05 s past the fade-out's start, then the step's own 0.06 s: 0.11 s of the 0.3 s fade.
    EXPECT_FALSE(state.AdvanceState(0.75, nullptr));
    EXPECT_TRUE(state.HasFlag(AnimationState::kFading));
    EXPECT_TRUE(state.HasFlag(AnimationState::kEndFadeStarted));
    EXPECT_NEAR(state.m_Weight, 1.0f - 0.11f / 0.3f, 1e-4f);
    EXPECT_FALSE(state.AdvanceState(0.9, nullptr));
    // Another 0.15 s at the same rate: 0.11 + 0.15 = 0.26 s of the 0.3 s fade, which leaves a
    // weight of about 0.13.
    EXPECT_NEAR(state.m_Weight, 1.0f - 0.26f / 0.3f, 1e-4f);
    // The fade has 0.04 s left and the step is 0.1 s, so the weight is held at 0 instead of going
    // below it, and the state stops.
    EXPECT_TRUE(state.AdvanceState(1.0, nullptr));
    EXPECT_EQ(state.m_Weight, 0.0f);
    EXPECT_FALSE(state.IsEnabled());
}

TEST(AnimationStateTest, LoopNeverStopsByItself)
{
    AnimationState state;
    Start(state, WrapMode::Loop);
    // Forty steps of 0.25 make ten full cycles. The unwrapped time keeps growing to 10 while the
    // wrapped one is back at the start.
    for (int i = 1; i <= 40; ++i)
        EXPECT_FALSE(state.AdvanceState(i * 0.25, nullptr));
    EXPECT_TRUE(state.IsEnabled());
    EXPECT_NEAR(state.m_Time, 10.0, 1e-5);
    EXPECT_NEAR(state.m_WrappedTime, 0.0f, 1e-5f);
}

TEST(AnimationStateTest, FadingTwiceKeepsTheFasterFade)
{
    AnimationState state;
    Start(state, WrapMode::Loop);
    state.m_Weight = 0.0f;
    state.FadeStateTo(1.0f, 0.5f, false);
    // The speed is the distance to the target over the length: from 0 to 1 in 0.5 s is 2 per
    // second.
    EXPECT_FLOAT_EQ(state.m_FadeSpeed, 2.0f);
    state.FadeStateTo(1.0f, 2.0f, false);
    // The second request alone would give 1 / 2 = 0.5 per second. The target is the same, so the
    // faster fade already running is kept.
    EXPECT_FLOAT_EQ(state.m_FadeSpeed, 2.0f);
    // Another target takes the new speed.
    state.FadeStateTo(0.5f, 2.0f, false);
    // The weight is still 0, as no update has run: a distance of 0.5 over 2 s gives 0.25.
    EXPECT_FLOAT_EQ(state.m_FadeSpeed, 0.25f);
    // A short fade reaches its target at the next step.
    state.m_Weight = 1.0f;
    state.FadeStateTo(0.0f, 0.0005f, false);
    // Reaching weight 0 through this fade does not stop the state, so the update returns false and
    // only the fading flag is cleared.
    EXPECT_FALSE(state.AdvanceState(0.01, nullptr));
    EXPECT_EQ(state.m_Weight, 0.0f);
    EXPECT_FALSE(state.HasFlag(AnimationState::kFading));
    // Fading to the weight it has: reached at the next step.
    state.FadeStateTo(0.0f, 1.0f, false);
    // There is no distance to cover, so dividing by the length would give a speed of 0. A fixed
    // high speed is used instead, which lets the next step complete the fade.
    EXPECT_EQ(state.m_FadeSpeed, 100000.0f);
    EXPECT_FALSE(state.AdvanceState(0.02, nullptr));
    EXPECT_EQ(state.m_Weight, 0.0f);
}

TEST(AnimationStateTest, StoppingEnabledQueuedCloneMarksItForDeletion)
{
    for (bool enabled : {true, false})
    {
        AnimationState state;
        Start(state, WrapMode::Loop);
        state.SetFlag(AnimationState::kQueuedClone, true);
        // The flag is written directly, so the only stop in this test is the StopState call below.
        state.SetFlag(AnimationState::kEnabled, enabled);
        state.SetStateTime(0.5);
        state.StopState();
        // Only a clone that was still playing is marked. Stopping one that was already disabled
        // rewinds it and leaves the mark unset.
        EXPECT_EQ(state.HasFlag(AnimationState::kMarkedForDeletion), enabled);
        EXPECT_EQ(state.m_Time, 0.0);
        EXPECT_EQ(state.GetEventCursorState(), EventCursorState::NeedsSeek);
    }
}

TEST(AnimationStateTest, FinalSampleFreezesAndThaws)
{
    AnimationState state;
    Start(state, WrapMode::Once);
    state.m_Weight = 0.75f;
    state.m_WrappedTime = 0.25f;
    state.m_FinalWrappedTime = 1.0f;
    // Starting disabled makes it visible that freezing turns the state on and thawing turns it off
    // again.
    state.SetFlag(AnimationState::kEnabled, false);
    // Freezing puts the final wrapped time and a tiny weight in place of the current values, and
    // keeps the current ones for ThawFinalSample. The two calls belong together as a pair.
    state.FreezeFinalSample();
    EXPECT_EQ(state.m_WrappedTime, 1.0f);
    EXPECT_EQ(state.m_Weight, 0.0001001f);
    EXPECT_TRUE(state.IsEnabled());
    state.ThawFinalSample();
    EXPECT_EQ(state.m_WrappedTime, 0.25f);
    EXPECT_EQ(state.m_Weight, 0.75f);
    EXPECT_FALSE(state.IsEnabled());
}

TEST(AnimationStateTest, CurveArrayIsOwnedOrShared)
{
    AnimationState owner;
    owner.AllocateCurves(3);
    ASSERT_NE(owner.GetCurves(), nullptr);
    EXPECT_EQ(owner.GetCurveCount(), 3u);
    EXPECT_TRUE(owner.HasFlag(AnimationState::kOwnsCurves));
    // Each slot starts as null, so code that walks the array has to allow for entries without a
    // curve.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(owner.GetCurves()[i], nullptr);
    {
        // The inner scope ends the sharer's life before the owner's. Reading the owner's array
        // afterwards shows that the sharer's destructor left it alone.
        AnimationState sharer;
        sharer.ShareCurves(owner);
        EXPECT_EQ(sharer.GetCurves(), owner.GetCurves());
        EXPECT_FALSE(sharer.HasFlag(AnimationState::kOwnsCurves));
    } // the sharer frees nothing
    EXPECT_EQ(owner.GetCurves()[2], nullptr);
    owner.FreeCurves();
    // The pointer is reset along with the release, so the owner's destructor does not find the old
    // array again.
    EXPECT_EQ(owner.GetCurves(), nullptr);
}

// For the tests that need running frames, game objects or clips. The plain tests above use states
// with no engine behind them.
class AnimationStateEngineTest : public legacytests::LegacyAnimationTest
{
};

TEST_F(AnimationStateEngineTest, EnablingAfterAPauseDoesNotJumpTheTime)
{
    AnimationState state;
    // Initialised at the current time, so the engine's own start-up time does not count as
    // elapsed.
    state.InitState("State", nullptr, GetTimeManager().GetCurTime(), WrapMode::Default, false);
    state.m_Range = AnimationClipRange{0.0f, 100.0f};
    state.SetStateWrapMode(WrapMode::Default);
    state.SetStateEnabled(true);
    RunFrames(5, 0.1); // half a second disabled-equivalent: nothing advances it
    state.SetStateEnabled(false);
    // Enabling makes the current global time the new reference. Without that, the update below
    // would add the 0.5 s of frames that went by and reach 0.75 instead of 0.25.
    state.SetStateEnabled(true);
    RunFrame(0.25);
    state.AdvanceState(GetTimeManager().GetCurTime(), nullptr);
    EXPECT_NEAR(state.m_Time, 0.25, 1e-4);
}

TEST_F(AnimationStateEngineTest, ClipChangeAndDestructionReachItsStates)
{
    AnimationClip* clip = NewClip();
    ASSERT_NE(clip, nullptr);
    AnimationState first;
    AnimationState second;
    first.InitState("First", clip, 0.0, WrapMode::Loop, false);
    second.InitState("Second", clip, 0.0, WrapMode::Loop, false);
    // Initialising a state with a clip links it into the clip's list, and that list is how a
    // change to the clip finds the states playing it.
    EXPECT_EQ(clip->GetAnimationStates().size(), 2u);
    EXPECT_EQ(first.m_Name, "First");

    // Initialisation leaves the masks dirty. They are cleared so that a bit seen later comes from
    // the notification alone.
    first.m_DirtyMask = 0;
    second.m_DirtyMask = 0;
    AnimationEvent event;
    event.time = 0.5f;
    clip->GetEvents().push_back(event);
    // Appending to the event list notifies nobody by itself, so the states learn about the new
    // event through this call.
    AnimationState::ClipChanged(clip, clip->GetAnimationStates());
    EXPECT_TRUE(first.HasFlag(AnimationState::kHasEvents));
    EXPECT_EQ(first.m_DirtyMask, AnimationState::kDirtyBindings);
    EXPECT_EQ(second.m_DirtyMask, AnimationState::kDirtyBindings);
    EXPECT_EQ(first.m_Range.stop, clip->GetRange().stop);

    first.m_DirtyMask = 0;
    // With the hook in place, destroying the clip reaches its states and makes them drop their
    // pointer, which would otherwise dangle. The hook is global and is taken out again straight
    // afterwards.
    SetClipChangedHook(&AnimationState::ClipChanged);
    DestroyObjectImmediately(clip, true);
    SetClipChangedHook(nullptr);
    EXPECT_EQ(first.m_Clip, nullptr);
    EXPECT_EQ(second.m_Clip, nullptr);
    EXPECT_FALSE(first.HasFlag(AnimationState::kHasEvents));
    EXPECT_EQ(first.m_DirtyMask, AnimationState::kDirtyBindings);
    EXPECT_FALSE(first.GetClipLink().IsLinked());
    // Without a clip the time still advances.
    first.SetFlag(AnimationState::kEnabled, true);
    first.AdvanceState(0.5, nullptr);
    EXPECT_NEAR(first.m_Time, 0.5, 1e-6);
}

TEST_F(AnimationStateEngineTest, MixingSetNamesTransformsAndSubtrees)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = NewGameObject("Child");
    GameObject* other = NewGameObject("Other");
    ASSERT_TRUE(root && child && other);
    Transform* rootTransform = TransformOf(*root);
    Transform* childTransform = TransformOf(*child);
    Transform* otherTransform = TransformOf(*other);
    // The parent link decides the subtree checks below: Child is under Root, while Other is
    // unrelated to both.
    ASSERT_TRUE(TransformBindings::SetParent(*childTransform, rootTransform, false));

    AnimationState state;
    EXPECT_TRUE(state.StateMixesTransform(*otherTransform)); // empty: everything
    // With false, only the named transform is mixed and its children are left out.
    state.AddMixingTransform(*rootTransform, false);
    EXPECT_TRUE(state.StateMixesTransform(*rootTransform));
    EXPECT_FALSE(state.StateMixesTransform(*childTransform));
    EXPECT_FALSE(state.StateMixesTransform(*otherTransform));
    // Adding a transform that is already in the set updates its entry to cover the subtree. The
    // count stays at 1.
    state.AddMixingTransform(*rootTransform, true);
    EXPECT_EQ(state.GetMixingTransformCount(), 1u);
    EXPECT_TRUE(state.StateMixesTransform(*childTransform));
    EXPECT_FALSE(state.StateMixesTransform(*otherTransform));
    state.RemoveMixingTransform(*rootTransform);
    EXPECT_EQ(state.GetMixingTransformCount(), 0u);
    // Removing the last entry returns the set to its empty meaning, so a transform that was never
    // added is mixed again.
    EXPECT_TRUE(state.StateMixesTransform(*otherTransform));
}
} // namespace

namespace
{
TEST_F(AnimationStateEngineTest, DisorderlyEventTimesNeverStopTheWalk)
{
    AnimationClip* clip = NewClip();
    ASSERT_NE(clip, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN compares false with everything, the infinities lie outside any range, and 0.5 appears
    // twice and out of order. A search that relies on sorted times could loop forever or leave the
    // list.
    for (float time : {0.5f, nan, 0.1f, inf, -inf, 0.5f})
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = "Nothing";
        clip->GetEvents().push_back(event);
    }
    for (WrapMode mode :
         {WrapMode::Default, WrapMode::Once, WrapMode::Loop, WrapMode::PingPong, WrapMode::ClampForever})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        AnimationState state;
        state.InitState("State", clip, 0.0, mode, false);
        state.m_Range = AnimationClipRange{0.0f, 1.0f};
        state.SetStateWrapMode(mode);
        state.SetFlag(AnimationState::kEnabled, true);
        // The times include a repeated one for a step of 0, steps back in global time, and a jump
        // that spans a huge number of cycles.
        for (double time : {0.3, 0.9, 2.6, 2.6, 1.1, -3.0, 1e9})
        {
            state.AdvanceState(time, nullptr);
            // The direction is reversed after each update without asking for a new seek, so the
            // cursor left by a walk one way is picked up by a walk the other way.
            state.m_EffectiveSpeed = -state.m_EffectiveSpeed;
            const int32_t index = state.m_EventIndex;
            EXPECT_GE(index, -1);
            // The clip has six events, indices 0 to 5. The bounds allow one place on either side,
            // -1 and 6, and nothing beyond.
            EXPECT_LE(index, 6);
        }
        // Only these two modes fold the time back into the range, so the check is limited to them.
        if (mode == WrapMode::Loop || mode == WrapMode::PingPong)
        {
            EXPECT_GE(state.m_WrappedTime, 0.0f);
            EXPECT_LE(state.m_WrappedTime, 1.0f);
        }
    }
}
} // namespace
