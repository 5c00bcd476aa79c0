// The legacy Animation component: states only for legacy clips, the default clip, queued clones and
// queued plays behind looping and once states, instant and faded cross-fades, stopping with queued
// clones, sampling onto the hierarchy, the stored culling types and the version-2 visibility flag,
// and the internal calls' receiver and index checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/Tests/ObjectBytes.h"
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Legacy/Tests/LegacyAnimationTest.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformBindings.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"

namespace
{
// Drives the legacy Animation component from native code and through its managed wrappers, and
// checks the states, queue, registration, bindings and root position that result. Tests build
// clips and a component with the fixture's helpers, fetch states by index in the order the clips
// were listed, then play, queue or fade them. Time is mostly moved by handing AdvanceAnimation
// absolute global times counted from a captured Now(), so no frame has to run; the visibility test
// runs real frames instead. States exist only after EnsureStates or a call that builds them, and a
// queued clone's pointer must not be used once an update has deleted it.
class AnimationComponentTest : public legacytests::LegacyAnimationTest
{
protected:
    // A legacy clip of the given length whose position curve on the root moves x from 0 to length.
    AnimationClip* NewClip(const char* name, float length = 1.0f, WrapMode wrap = WrapMode::Default,
                           bool legacy = true)
    {
        // The qualification is required: this helper hides the base class's function of the same
        // name, so a bare NewClip() would find only the version that needs a name and would not
        // compile.
        AnimationClip* clip = LegacyAnimationTest::NewClip();
        clip->SetName(name);
        clip->SetLegacy(legacy);
        clip->SetWrapMode(static_cast<int32_t>(wrap));
        AnimationCurveVector3 curve;
        // The keys sit at time 0 and at the clip's length, with x equal to the key's time. A clip
        // of length 2 therefore goes from x 0 to x 2, which lets a test tell a wrapped end from an
        // unwrapped one.
        curve.m_Curve.push_back(KeyframeVector3(0.0f, Vector3f(0.0f, 0.0f, 0.0f)));
        curve.m_Curve.push_back(KeyframeVector3(length, Vector3f(length, 0.0f, 0.0f)));
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // cannot be used in a function that returns a pointer. The same holds for NewAnimation
        // below.
        EXPECT_TRUE(clip->AddPositionCurve(curve, ""));
        return clip;
    }
    Animation* NewAnimation(const char* name, std::initializer_list<AnimationClip*> clips)
    {
        // The clips go into the component's list after it has been added, and no state is built
        // here. Tests that need to see the states being built start from this helper; the result
        // is null when the component could not be added, so callers assert on it.
        GameObject* gameObject = NewGameObject(name);
        core::string error(kMemString);
        Component* added = AddComponent(*gameObject, Animation::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        auto* animation = static_cast<Animation*>(added);
        // The failed EXPECT above does not stop the function, so null has to be checked again
        // before the list is touched.
        if (animation != nullptr)
            for (AnimationClip* clip : clips)
                animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        return animation;
    }
    // A component over the clips whose states are built.
    Animation* NewAnimationWithStates(const char* name, std::initializer_list<AnimationClip*> clips)
    {
        Animation* animation = NewAnimation(name, clips);
        if (animation != nullptr)
            animation->EnsureStates();
        return animation;
    }
    static double Now() { return GetTimeManager().GetCurTime(); }
    static float RootX(Animation& animation)
    {
        // The lookup result is used without a check, so the component's game object must have a
        // Transform. The value is the local x, the one channel that the test clips move away from
        // 0.
        auto* transform = static_cast<Transform*>(
            GameObjectQueryComponent(animation.GetGameObject(), Transform::GetClassRuntimeType()));
        return transform->GetLocalPosition().x;
    }
};

TEST_F(AnimationComponentTest, TheClassIsSealedBehaviourWithItsClassID)
{
    const RuntimeTypeRecord* type = Animation::GetClassRuntimeType();
    ASSERT_NE(type, nullptr);
    // Records are compared by address: the lookup by class ID must return the very record the
    // class reports, not an equal one.
    EXPECT_EQ(FindRuntimeTypeByID(kAnimationClassID), type);
    EXPECT_TRUE(type->isSealed);
    EXPECT_FALSE(type->isAbstract);
    // Fatal, because the next line reads through the base pointer.
    ASSERT_NE(type->base, nullptr);
    EXPECT_STREQ(type->base->className, "Behaviour");
}

TEST_F(AnimationComponentTest, ANonLegacyClipGetsNoStateAndWarnsEachTime)
{
    AnimationClip* clip = NewClip("Modern", 1.0f, WrapMode::Default, false);
    Animation* animation = NewAnimation("Holder", {clip});
    ASSERT_NE(animation, nullptr);
    LogCapture capture;
    // Two calls on an unchanged component. The refused clip leaves no state behind, so the second
    // call meets it again and must warn again, which makes the expected count 2; a warning given
    // once per clip would count 1.
    animation->EnsureStates();
    animation->EnsureStates();
    EXPECT_EQ(animation->GetAnimationStateCount(), 0u);
    EXPECT_EQ(
        capture.Count("The AnimationClip 'Modern' used by the Animation component 'Holder' must be marked "
                      "as Legacy."),
        2u);
}

TEST_F(AnimationComponentTest, TheDefaultClipMustBeInTheList)
{
    struct Case
    {
        const char* name;
        bool setDefault;
        bool inList;
        bool played;
        size_t messages;
    };
    // Having no default at all is a quiet false. A default that is set but not listed is a false
    // with one message, and only a listed default is played.
    const Case cases[] = {
        {"no default", false, true, false, 0},
        {"default absent from the list", true, false, false, 1},
        {"default in the list", true, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip* walk = NewClip("Walk");
        AnimationClip* run = NewClip("Run");
        Animation* animation = NewAnimation("Player", {run});
        ASSERT_NE(animation, nullptr);
        // Appended before anything builds the states. EnsureStates is never called in this test,
        // so an enabled state in the last case shows that PlayDefaultClip built the states by
        // itself.
        if (c.inList)
            animation->GetClips().push_back(PPtr<AnimationClip>(walk));
        if (c.setDefault)
            animation->SetDefaultClip(walk);
        LogCapture capture;
        EXPECT_EQ(animation->PlayDefaultClip(kPlayStopSameLayer), c.played);
        EXPECT_EQ(capture.Count(kDefaultClipMissingMessage), c.messages);
        AnimationState* state = animation->FindStateByClip(walk);
        // In the case of the unlisted default there is no state for the clip, so the null test
        // comes first and the comparison becomes false against false.
        EXPECT_EQ(state != nullptr && state->IsEnabled(), c.played);
    }
}

TEST_F(AnimationComponentTest, QueueingOneStateTwiceMakesTwoClones)
{
    Animation* animation = NewAnimationWithStates("Player", {NewClip("Walk")});
    ASSERT_NE(animation, nullptr);
    AnimationState* walk = animation->GetAnimationStateAt(0);
    ASSERT_NE(walk, nullptr);
    // Changed before queueing, so that the layer check on the clones shows the value being taken
    // from the source state at that moment.
    walk->m_Layer = 3;
    // Queue mode 0 makes the clone wait behind what is playing, while mode 1, used in later tests,
    // plays it at once. The returned pointer belongs to the component.
    AnimationState* first = animation->QueueState(*walk, 0.0f, 0, kPlayStopSameLayer);
    AnimationState* second = animation->QueueState(*walk, 0.0f, 0, kPlayStopSameLayer);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    for (AnimationState* clone : {first, second})
    {
        EXPECT_EQ(clone->m_Name, "Walk - Queued Clone");
        EXPECT_EQ(clone->m_ParentName, "Walk");
        EXPECT_EQ(clone->m_Layer, 3);
        EXPECT_TRUE(clone->HasFlag(AnimationState::kQueuedClone));
        EXPECT_EQ(clone->m_Clip, walk->m_Clip);
    }
    // The source state and its two clones make 3. Queueing does not merge requests for the same
    // state, so the queue holds both.
    EXPECT_EQ(animation->GetAnimationStateCount(), 3u);
    EXPECT_EQ(animation->GetQueue().size(), 2u);
    // The clones join the state list, so its order is marked as out of date.
    EXPECT_NE(animation->GetDirtyFlags() & AnimationState::kDirtyOrder, 0);

    // A state of another component is refused.
    AnimationState stranger;
    // A state built on the stack and never given to the component. Queueing it must return null
    // and leave one message, because a clone would otherwise be made from a state the component
    // does not hold.
    stranger.m_Name = "Stranger";
    LogCapture capture;
    EXPECT_EQ(animation->QueueState(stranger, 0.0f, 0, kPlayStopSameLayer), nullptr);
    EXPECT_EQ(capture.Count("The animation state Stranger could not be played because it is not attached"),
              1u);
}

TEST_F(AnimationComponentTest, AQueuedPlayWaitsForOnceStatesButNeverForLoopingOnes)
{
    struct Case
    {
        WrapMode wrap;
        bool startsAtEnd;
    };
    const Case cases[] = {{WrapMode::Once, true}, {WrapMode::Loop, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.wrap));
        Animation* animation =
            NewAnimationWithStates("Player", {NewClip("Lead", 1.0f, c.wrap), NewClip("Next")});
        ASSERT_NE(animation, nullptr);
        AnimationState* lead = animation->GetAnimationStateAt(0);
        AnimationState* next = animation->GetAnimationStateAt(1);
        // Captured once and used as the base for the absolute times below, so the lead's local
        // time is exactly the offset added to it.
        const double start = Now();
        animation->PlayState(*lead, kPlayStopSameLayer);
        AnimationState* clone = animation->QueueState(*next, 0.0f, 0, kPlayStopSameLayer);
        ASSERT_NE(clone, nullptr);
        // Half-way through the one-second lead, the clone has to wait in both cases.
        animation->AdvanceAnimation(start + 0.5);
        EXPECT_FALSE(clone->IsEnabled());
        // The lead reaches its length of 1 here. In the Once case the clone, queued with a fade of
        // 0, starts in this same update and leaves the queue; a looping lead has no end, so its
        // clone keeps waiting.
        animation->AdvanceAnimation(start + 1.0);
        EXPECT_EQ(clone->IsEnabled(), c.startsAtEnd);
        EXPECT_EQ(animation->GetQueue().empty(), c.startsAtEnd);
        // A clone that played to its end is deleted; one still waiting stays.
        animation->AdvanceAnimation(start + 5.0);
        // Behind the Once lead the one-second clone has long ended by 5 and is deleted, leaving
        // the 2 states of the clips. Behind the loop the waiting clone still counts, giving 2 + 1
        // = 3 and a queue of one.
        EXPECT_EQ(animation->GetAnimationStateCount(), c.startsAtEnd ? 2u : 3u);
        EXPECT_EQ(animation->GetQueue().size(), c.startsAtEnd ? 0u : 1u);
    }
}

TEST_F(AnimationComponentTest, FadesOfAThousandthOrLessSwitchAtOnce)
{
    struct Case
    {
        float fade;
        bool otherStopped;
    };
    // 0.001 and 0.0011 lie on either side of the limit, and 0.001 itself still belongs to the
    // instant switch.
    const Case cases[] = {{0.0f, true}, {0.001f, true}, {0.0011f, false}, {0.3f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fade);
        Animation* animation = NewAnimationWithStates("Player", {NewClip("A"), NewClip("B")});
        ASSERT_NE(animation, nullptr);
        AnimationState* a = animation->GetAnimationStateAt(0);
        AnimationState* b = animation->GetAnimationStateAt(1);
        // Something has to be playing on the layer first, otherwise there would be nothing to stop
        // or to fade out.
        animation->PlayState(*a, kPlayStopSameLayer);
        ASSERT_TRUE(a->IsEnabled());
        animation->CrossFadeState(*b, c.fade, kPlayStopSameLayer, true);
        EXPECT_TRUE(b->IsEnabled());
        EXPECT_EQ(!a->IsEnabled(), c.otherStopped);
        if (c.otherStopped)
        {
            // Compared exactly: an instant switch must leave the weights at 0 and 1 with no
            // remainder of a fade.
            EXPECT_EQ(a->m_Weight, 0.0f);
            EXPECT_EQ(b->m_Weight, 1.0f);
        }
        else
        {
            // In a real fade the outgoing state stays enabled and both states carry the fading
            // flag. No time has been advanced yet, so the weights are not checked here.
            EXPECT_TRUE(a->HasFlag(AnimationState::kFading));
            EXPECT_TRUE(b->HasFlag(AnimationState::kFading));
        }
    }
}

TEST_F(AnimationComponentTest, StopAllStatesDeletesQueuedClonesAtTheNextUpdate)
{
    Animation* animation = NewAnimationWithStates("Player", {NewClip("A"), NewClip("B")});
    ASSERT_NE(animation, nullptr);
    AnimationState* a = animation->GetAnimationStateAt(0);
    AnimationState* b = animation->GetAnimationStateAt(1);
    animation->PlayState(*a, kPlayStopSameLayer);
    AnimationState* playing = animation->QueueState(*b, 0.0f, 1, kPlayStopSameLayer); // plays at once
    // Waits in the queue, unlike the clone before it, so the stop below is tried on one playing
    // and one waiting clone.
    AnimationState* waiting = animation->QueueState(*a, 0.0f, 0, kPlayStopSameLayer);
    ASSERT_TRUE(playing && waiting);
    EXPECT_TRUE(playing->IsEnabled());
    // Two states from the clips plus the two clones.
    EXPECT_EQ(animation->GetAnimationStateCount(), 4u);
    animation->StopAllStates();
    // StopAllStates empties the queue at once but leaves deleting the clones to the next update.
    EXPECT_TRUE(animation->GetQueue().empty());
    // This update deletes both clones. The pointers playing and waiting dangle from here on, which
    // is why the loop below reads the remaining states by index.
    animation->AdvanceAnimation(Now() + 0.1);
    EXPECT_EQ(animation->GetAnimationStateCount(), 2u);
    for (size_t i = 0; i < animation->GetAnimationStateCount(); ++i)
    {
        EXPECT_FALSE(animation->GetAnimationStateAt(i)->IsEnabled());
        EXPECT_FALSE(animation->GetAnimationStateAt(i)->HasFlag(AnimationState::kQueuedClone));
    }
}

TEST_F(AnimationComponentTest, PlayingStateIsSampledOntoTheRoot)
{
    Animation* animation = NewAnimationWithStates("Player", {NewClip("Slide", 2.0f, WrapMode::Loop)});
    ASSERT_NE(animation, nullptr);
    AnimationState* slide = animation->GetAnimationStateAt(0);
    const double start = Now();
    animation->PlayState(*slide, kPlayStopAll);
    // The first advance after the play binds the curves and samples at local time 0, where the
    // first key gives x 0.
    animation->AdvanceAnimation(start);
    EXPECT_NEAR(RootX(*animation), 0.0f, 1e-5f);
    // Exactly one clip length later. Without wrapping, the sample would land on the last key and
    // give x 2.
    animation->AdvanceAnimation(start + 2.0);
    // The loop wraps to the start: the same pose as at 0.
    EXPECT_NEAR(RootX(*animation), 0.0f, 1e-5f);
    // The clip has a single position curve, so the table holds one target.
    EXPECT_EQ(animation->GetBinder().GetTargets().size(), 1u);
    // Deactivation stops the states and drops the bindings.
    animation->Deactivate(DeactivationMode::kNormal);
    // Deactivation disables the state but does not delete it, so the pointer is still good here.
    EXPECT_FALSE(slide->IsEnabled());
    EXPECT_TRUE(animation->GetBinder().IsEmpty());
    // The emptied table goes together with the dirty flag, which asks for a rebinding before the
    // component is sampled again.
    EXPECT_NE(animation->GetDirtyFlags() & AnimationState::kDirtyBindings, 0);
}

TEST_F(AnimationComponentTest, StoredCullingTypesTwoAndThreeReadAsOne)
{
    struct Case
    {
        int32_t stored;
        int32_t read;
    };
    // Only 2 and 3 are folded into 1. The 4 that comes back as 4 shows that the reader does not
    // simply limit the value to a range.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        Animation* source = NewAnimation("Source", {NewClip("A")});
        Animation* target = NewAnimation("Target", {});
        ASSERT_TRUE(source && target);
        source->SetCullingType(c.stored);
        source->SetWrapMode(2);
        source->SetAnimatePhysics(true);
        source->SetPlayAutomatically(false);
        // The source is written to a stream and read into a separate, empty component, so what is
        // checked below has passed through serialization.
        ASSERT_TRUE(animtests::ReadInto(*target, animtests::StreamOf(*source)));
        EXPECT_EQ(target->GetCullingType(), c.read);
        EXPECT_EQ(target->GetWrapMode(), 2);
        EXPECT_TRUE(target->GetAnimatePhysics());
        EXPECT_FALSE(target->GetPlayAutomatically());
        ASSERT_EQ(target->GetClips().size(), 1u);
        // The clip list is stored as references: both components must point to the same clip, not
        // to a copy.
        EXPECT_EQ(target->GetClips()[0], source->GetClips()[0]);
    }
}

// A version-2 component: the visibility flag before the play flag, perhaps a culling type after.
struct Version2Layout
{
    bool onlyIfVisible = false;
    // Not stored itself; it decides whether Transfer emits the culling type at all.
    bool storeCullingType = false;
    int32_t cullingType = 0;
    bool playAutomatically = false;

    static const char* GetTypeString() { return "Animation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the written data as version 2, which is what makes the component's reader take the
        // visibility flag into account.
        transfer.SetVersion(2);
        transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
        transfer.Transfer(playAutomatically, "m_PlayAutomatically");
        // Pads after the two one-byte flags, so that a culling type that follows starts on an
        // aligned offset.
        transfer.Align();
        // The same function describes the type tree and writes the bytes, so leaving the field out
        // removes it from both and the two stay in step. Both must be produced from the same
        // object.
        if (storeCullingType)
            transfer.Transfer(cullingType, "m_CullingType");
    }
};

TEST_F(AnimationComponentTest, AVersion2VisibilityFlagGivesTheCullingType)
{
    struct Case
    {
        bool onlyIfVisible;
        bool storeCullingType;
        int32_t cullingType;
        int32_t expected;
    };
    // The flag decides only when no culling type is stored: true gives 1 and false gives 0. In the
    // last case the stored 3 wins over the flag and is then folded to 1, as for current data.
    const Case cases[] = {
        {true, false, 0, 1},
        {false, false, 0, 0},
        {true, true, 0, 0}, // a stored culling type wins
        {false, true, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.onlyIfVisible << " " << c.storeCullingType);
        Animation* animation = NewAnimation("Old", {});
        ASSERT_NE(animation, nullptr);
        Version2Layout stored;
        stored.onlyIfVisible = c.onlyIfVisible;
        stored.storeCullingType = c.storeCullingType;
        stored.cullingType = c.cullingType;
        TypeTree tree;
        // The tree is built from the very value that is written below, because its fields depend
        // on storeCullingType. The reader then matches the component's fields against this tree
        // instead of the current layout.
        BuildTypeTreeOf(stored, "Base", tree, 0);
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(WriteValueToMemory(stored, data));
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, *animation);
        EXPECT_FALSE(reader.IsFailed());
        EXPECT_EQ(animation->GetCullingType(), c.expected);
        // Stored as false in each case. Where the visibility flag is true, mixing up the two
        // neighbouring flags would show up here.
        EXPECT_FALSE(animation->GetPlayAutomatically());
    }
}

TEST_F(AnimationComponentTest, SyncedLayerStatesShareTheirNormalisedTime)
{
    Animation* animation = NewAnimation(
        "Player", {NewClip("Short", 1.0f, WrapMode::Loop), NewClip("Long", 2.0f, WrapMode::Loop)});
    ASSERT_NE(animation, nullptr);
    animation->EnsureStates();
    AnimationState* shortState = animation->GetAnimationStateAt(0);
    AnimationState* longState = animation->GetAnimationStateAt(1);
    // Both states are enabled with the same weight, so the weighted average in SyncLayerTimes
    // becomes a plain one.
    for (AnimationState* state : {shortState, longState})
    {
        state->SetStateEnabled(true);
        state->m_Weight = 0.5f;
    }
    shortState->SetStateTime(0.5); // half-way
    longState->SetStateTime(0.0);  // at the start
    animation->SyncLayerTimes(0);
    // Normalised times 0.5 and 0 average to 0.25; speeds 1 and 0.5 per cycle to 0.75.
    EXPECT_NEAR(shortState->m_Time, 0.25, 1e-6);
    EXPECT_NEAR(longState->m_Time, 0.5, 1e-6);
    // The common rate of 0.75 cycles is scaled by each length: 0.75 * 1 = 0.75 and 0.75 * 2 = 1.5.
    // Both states then finish a cycle in the same time and stay in step.
    EXPECT_NEAR(shortState->m_EffectiveSpeed, 0.75f, 1e-6f);
    EXPECT_NEAR(longState->m_EffectiveSpeed, 1.5f, 1e-6f);
}
} // namespace

namespace
{
// The registered function of the managed member, null when none is registered.
void* IcallFunction(const char* name)
{
    // The registry returns a pointer to const; the const is dropped so that callers can cast the
    // result to a function type.
    return const_cast<void*>(FindIcallFunction(name));
}

TEST_F(AnimationComponentTest, TheInternalCallsCheckTheReceiverAndTheIndex)
{
    using Count = int32_t (*)(ScriptingObjectPtr);
    using At = ScriptingObjectPtr (*)(ScriptingObjectPtr, int32_t);
    using Stop = void (*)(ScriptingObjectPtr);
    using PlayDefault = bool (*)(ScriptingObjectPtr, int32_t);
    // The casts state the native signatures by hand and the compiler cannot check them. When a
    // registered function changes its parameters or its result, the matching alias above has to
    // change with it.
    const auto count = reinterpret_cast<Count>(IcallFunction("RazezAraruz.Animation::GetStateCount"));
    const auto at = reinterpret_cast<At>(IcallFunction("RazezAraruz.Animation::GetStateAtIndex"));
    const auto stop = reinterpret_cast<Stop>(IcallFunction("RazezAraruz.Animation::INTERNAL_CALL_Stop"));
    const auto play =
        reinterpret_cast<PlayDefault>(IcallFunction("RazezAraruz.Animation::PlayDefaultAnimation"));
    ASSERT_TRUE(count && at && stop && play);

    AnimationClip* walk = NewClip("Walk");
    Animation* animation = NewAnimation("Player", {walk, NewClip("Run")});
    ASSERT_NE(animation, nullptr);
    animation->SetDefaultClip(walk);
    ScriptingObjectPtr self = ManagedObjectForNative(animation);
    ASSERT_NE(self, nullptr);
    // The states are built by the first question.
    EXPECT_EQ(count(self), 2);
    for (int32_t index : {0, 1})
    {
        ScriptingObjectPtr state = at(self, index);
        ASSERT_NE(state, nullptr);
        // The internal call must hand out the wrapper the state already holds, so asking for the
        // same index again gives the same managed object.
        EXPECT_EQ(state, animation->GetAnimationStateAt(static_cast<size_t>(index))->GetManagedState());
    }
    // The nearest indexes outside the valid 0 and 1. Both must raise a managed exception instead
    // of reading past the state list.
    for (int32_t index : {-1, 2})
    {
        ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { at(self, index); });
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "RazezAraruz.DurezException") << index;
        EXPECT_EQ(enginetests::ExceptionMessage(raised), "Animation State out of bounds!") << index;
    }
    EXPECT_TRUE(play(self, kPlayStopAll));
    EXPECT_TRUE(animation->GetAnimationStateAt(0)->IsEnabled());
    stop(self);
    EXPECT_FALSE(animation->GetAnimationStateAt(0)->IsEnabled());

    // A null receiver and a live object of the wrong kind, a game object. The native side must
    // answer both with the same exception, because it cannot rely on the managed type of what it
    // is handed.
    for (ScriptingObjectPtr other :
         {ScriptingObjectPtr(nullptr), ManagedObjectForNative(NewGameObject("Other"))})
    {
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { count(other); })),
                  "System.NullReferenceException");
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { stop(other); })),
                  "System.NullReferenceException");
    }
}
} // namespace

namespace
{
TEST_F(AnimationComponentTest, ACulledComponentWaitsAndIsPosedInTheFrameItBecomesVisible)
{
    // One iteration of the player loop marks the game as playing for what follows.
    PlayerLoop();
    ASSERT_TRUE(GetPlayerLoopIsPlaying());
    AnimationClip* clip = NewClip("Slide", 1.0f, WrapMode::Loop);
    Animation* animation = NewAnimation("Player", {clip});
    ASSERT_NE(animation, nullptr);
    GameObject* body = NewGameObject("Body");
    ASSERT_NE(body, nullptr);
    core::string error(kMemString);
    auto* renderer =
        static_cast<Renderer*>(AddComponent(*body, MeshRenderer::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error.c_str();
    auto* bodyTransform =
        static_cast<Transform*>(GameObjectQueryComponent(*body, Transform::GetClassRuntimeType()));
    auto* rootTransform = static_cast<Transform*>(
        GameObjectQueryComponent(animation->GetGameObject(), Transform::GetClassRuntimeType()));
    // The renderer has to be below the component's transform, and the culling type set, before
    // EnsureStates runs; the watched list is expected to hold the renderer right after that call.
    ASSERT_TRUE(TransformBindings::SetParent(*bodyTransform, rootTransform, false));

    animation->SetCullingType(1);
    animation->EnsureStates();
    ASSERT_EQ(animation->GetWatchedRenderers().size(), 1u);
    EXPECT_EQ(animation->GetWatchedRenderers()[0], renderer);
    AnimationState* slide = animation->GetAnimationStateAt(0);
    animation->PlayState(*slide, kPlayStopAll);
    // With culling type 1 and no visible renderer, the playing state alone does not get the
    // component linked for updates.
    animation->ReevaluateRegistration();
    EXPECT_FALSE(animation->IsVisible());
    EXPECT_FALSE(animation->GetUpdateNode().IsLinked()) << "culled: not advanced";

    const double before = Now();
    // Game time moves on while the component is unlinked, so the state falls behind by the whole
    // step.
    RunFrame(0.25);
    // Fatal, because the checks on the caught-up time and on the pose mean nothing if the clock
    // has not moved.
    ASSERT_GT(Now(), before);
    // Nothing advances the component by hand after this call: the notification itself must link
    // it, bring the state up to date and write the pose.
    renderer->BecameVisible();
    EXPECT_TRUE(animation->IsVisible());
    EXPECT_TRUE(animation->GetUpdateNode().IsLinked());
    // Advanced at once to the current time and posed there.
    EXPECT_EQ(slide->m_LastGlobalTime, Now());
    // The state was played at the time held in before, so its local time must cover the whole
    // hidden span, not start from the moment it became visible.
    EXPECT_NEAR(slide->m_Time, Now() - before, 1e-5);
    Vector3f expected;
    // The expected x comes from evaluating the clip's own curve at the wrapped time, so the test
    // does not assume a straight line between the keys. The check above 0 keeps an untouched
    // transform from passing.
    AnimationCurveEvaluateWithoutCache(clip->GetPositionCurves()[0].curve, slide->m_WrappedTime, expected);
    EXPECT_GT(expected.x, 0.0f);
    EXPECT_NEAR(RootX(*animation), expected.x, 1e-5f);

    renderer->BecameInvisible();
    EXPECT_FALSE(animation->IsVisible());
    EXPECT_FALSE(animation->GetUpdateNode().IsLinked());

    // A destroyed renderer leaves the watched list.
    DestroyObjectImmediately(renderer, true);
    // The component holds plain renderer pointers, so an entry left behind would dangle after the
    // destruction.
    EXPECT_TRUE(animation->GetWatchedRenderers().empty());

    // Always-animate components are linked whatever they see.
    animation->SetCullingType(0);
    // Asked for explicitly after the change of culling type; disabling the component below unlinks
    // it without such a call.
    animation->ReevaluateRegistration();
    EXPECT_TRUE(animation->GetUpdateNode().IsLinked());
    animation->SetEnabled(false);
    EXPECT_FALSE(animation->GetUpdateNode().IsLinked());
    // Goes with the PlayerLoop call at the start of the test.
    FreePlayerLoopTables();
}
} // namespace

namespace
{
TEST_F(AnimationComponentTest, ACloneOfACloneOutlivesTheCurvesItShared)
{
    Animation* animation = NewAnimationWithStates("Player", {NewClip("A", 1.0f, WrapMode::Loop)});
    ASSERT_NE(animation, nullptr);
    AnimationState* a = animation->GetAnimationStateAt(0);
    const double start = Now();
    animation->PlayState(*a, kPlayStopSameLayer);
    // Playing at once also stops the source state on the same layer, which is why nothing is left
    // ahead of the second clone once this one is gone.
    AnimationState* first = animation->QueueState(*a, 0.0f, 1, kPlayStopSameLayer); // plays at once
    ASSERT_NE(first, nullptr);
    animation->AdvanceAnimation(start + 0.1); // binds: the first clone owns its curves
    ASSERT_TRUE(first->HasFlag(AnimationState::kOwnsCurves));
    AnimationState* second = animation->QueueState(*first, 0.0f, 0, kPlayStopSameLayer);
    ASSERT_NE(second, nullptr);
    // Until the next binding the second clone merely borrows the first one's curve array. It must
    // neither free that array nor be sampled through it after the owner is deleted.
    EXPECT_EQ(second->GetCurves(), first->GetCurves());
    first->StopState(); // an enabled queued clone: deleted at the next update
    // One update does several things whose order matters: the first clone and its array go away,
    // the second starts, and new curves must be bound before the second is sampled.
    animation->AdvanceAnimation(start + 0.2);
    // The first clone is gone; the second started (nothing plays ahead of it) and was sampled with
    // curves of its own.
    EXPECT_EQ(animation->GetAnimationStateCount(), 2u);
    EXPECT_TRUE(second->IsEnabled());
    EXPECT_TRUE(second->HasFlag(AnimationState::kOwnsCurves));
    animation->AdvanceAnimation(start + 0.3);
    // A tenth of a second after the second clone started, x must have left the first key's 0,
    // which shows that its new curves are really being read.
    EXPECT_GT(RootX(*animation), 0.0f);
}
} // namespace

namespace
{
TEST_F(AnimationComponentTest, TheManagedEnumeratorWalksTheComponentsStates)
{
    AnimationClip* walk = NewClip("Walk");
    Animation* animation = NewAnimation("Player", {walk, NewClip("Run")});
    ASSERT_NE(animation, nullptr);
    animation->SetDefaultClip(walk);
    auto* managed = reinterpret_cast<RazezAraruz::Animation*>(ManagedObjectForNative(animation));
    ASSERT_NE(managed, nullptr);
    // A new enumerator stands before the first state, at index -1, so MoveNext has to be called
    // before Current.
    RazezAraruz::Animation::Enumerator* states = managed->GetEnumerator();
    // Current before the first step: the component refuses index -1.
    ScriptingExceptionPtr early = enginetests::CatchManaged([&] { states->get_Current(); });
    EXPECT_EQ(enginetests::ExceptionMessage(early), "Animation State out of bounds!");
    std::vector<ScriptingObjectPtr> seen;
    while (states->MoveNext())
        seen.push_back(reinterpret_cast<ScriptingObjectPtr>(states->get_Current()));
    // Fatal: a loop that returned too many states would make the index in the next loop run past
    // the component's list.
    ASSERT_EQ(seen.size(), 2u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], animation->GetAnimationStateAt(i)->GetManagedState()) << i;
    EXPECT_TRUE(managed->Play());
    EXPECT_TRUE(animation->FindStateByClip(walk)->IsEnabled());
    managed->Stop();
    EXPECT_FALSE(animation->FindStateByClip(walk)->IsEnabled());
}
} // namespace

namespace
{
TEST_F(AnimationComponentTest, TheManagedStateReadsAndWritesItsNativeState)
{
    AnimationClip* walk = NewClip("Walk", 1.0f);
    // A length different from the other clip's, so that a wrapper connected to the wrong state is
    // noticed.
    AnimationClip* run = NewClip("Run", 2.5f);
    Animation* animation = NewAnimationWithStates("Player", {walk, run});
    ASSERT_NE(animation, nullptr);
    animation->SetDefaultClip(walk);
    auto* managed = reinterpret_cast<RazezAraruz::Animation*>(ManagedObjectForNative(animation));
    ASSERT_NE(managed, nullptr);
    struct Expected
    {
        const char* name;
        float length;
    };
    const Expected expected[] = {{"Walk", 1.0f}, {"Run", 2.5f}};
    for (int32_t index : {0, 1})
    {
        AnimationState* native = animation->GetAnimationStateAt(static_cast<size_t>(index));
        auto* state = managed->GetStateAtIndex(index);
        ASSERT_NE(state, nullptr);
        std::string name;
        scripting::StringToUtf8(state->get_name(), name);
        EXPECT_EQ(name, native->m_Name.c_str()) << index;
        EXPECT_EQ(name, expected[index].name) << index;
        EXPECT_FLOAT_EQ(state->get_length(), expected[index].length) << index;
        EXPECT_FALSE(state->get_enabled()) << index;
    }

    auto* state = managed->GetStateAtIndex(0);
    AnimationState* native = animation->GetAnimationStateAt(0);
    EXPECT_TRUE(managed->Play());
    EXPECT_TRUE(state->get_enabled());
    // The setter must update both the running time and the wrapped time that sampling uses. 0.25
    // is exact in binary, so widening the float to the native double loses nothing.
    state->set_time(0.25f);
    EXPECT_DOUBLE_EQ(native->m_Time, 0.25);
    EXPECT_FLOAT_EQ(native->m_WrappedTime, 0.25f);
    EXPECT_FLOAT_EQ(state->get_time(), 0.25f);
    // The time read is the unwrapped one.
    native->SetStateTime(3.5);
    EXPECT_FLOAT_EQ(state->get_time(), 3.5f);
    state->set_weight(0.4f);
    EXPECT_FLOAT_EQ(native->m_Weight, 0.4f);
    EXPECT_FLOAT_EQ(state->get_weight(), 0.4f);
    state->set_enabled(false);
    EXPECT_FALSE(native->IsEnabled());
    state->set_enabled(true);
    EXPECT_TRUE(native->IsEnabled());
    // Enabling the state again must leave its last global time at the current time, so that the
    // next advance measures from here.
    EXPECT_DOUBLE_EQ(native->m_LastGlobalTime, Now());
}

// The managed members are internal calls whose managed types match the natives registered here.
TEST_F(AnimationComponentTest, TheManagedStateMembersResolveWithTheirTypes)
{
    const std::string prefix = "RazezAraruz.AnimationState::";
    std::set<std::string> declared;
    for (std::size_t i = 0; i < scripting::InternalCallDeclarationCount(); ++i)
    {
        const scripting::InternalCallDeclaration declaration = scripting::InternalCallDeclarationAt(i);
        // Searching backwards from position 0 can match only at the start of the text, which makes
        // this a test for the prefix.
        if (std::string(declaration.signature).rfind(prefix, 0) != 0)
            continue;
        // The insertion reports false for a signature that is already in the set, so a member
        // declared twice fails here rather than vanishing in the set.
        EXPECT_TRUE(declared.insert(declaration.signature).second) << declaration.signature << " twice";
        EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << declaration.signature << " " << declaration.typeText();
    }
    // The sets must be equal, so both a missing and an additional member fail. A new internal call
    // on the managed state has to be added to this list as well.
    EXPECT_EQ(declared, (std::set<std::string>{"RazezAraruz.AnimationState::get_name()",
                                               "RazezAraruz.AnimationState::get_enabled()",
                                               "RazezAraruz.AnimationState::set_enabled(System.Boolean)",
                                               "RazezAraruz.AnimationState::get_time()",
                                               "RazezAraruz.AnimationState::set_time(System.Single)",
                                               "RazezAraruz.AnimationState::get_weight()",
                                               "RazezAraruz.AnimationState::set_weight(System.Single)",
                                               "RazezAraruz.AnimationState::get_length()"}));
}

TEST_F(AnimationComponentTest, TheManagedStateRefusesNonFiniteValuesAndAGoneState)
{
    Animation* animation = NewAnimationWithStates("Player", {NewClip("Walk")});
    ASSERT_NE(animation, nullptr);
    auto* managed = reinterpret_cast<RazezAraruz::Animation*>(ManagedObjectForNative(animation));
    ASSERT_NE(managed, nullptr);
    auto* state = managed->GetStateAtIndex(0);
    AnimationState* native = animation->GetAnimationStateAt(0);
    // Known good values are stored first, so the checks after the loop can show that the refused
    // calls left both fields as they were.
    state->set_time(0.5f);
    state->set_weight(0.75f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf})
    {
        ScriptingExceptionPtr time = enginetests::CatchManaged([&] { state->set_time(bad); });
        EXPECT_EQ(enginetests::ExceptionClassName(time), "System.ArgumentException") << bad;
        EXPECT_EQ(enginetests::ExceptionMessage(time), "AnimationState.time must be a finite number.");
        ScriptingExceptionPtr weight = enginetests::CatchManaged([&] { state->set_weight(bad); });
        EXPECT_EQ(enginetests::ExceptionClassName(weight), "System.ArgumentException") << bad;
        EXPECT_EQ(enginetests::ExceptionMessage(weight), "AnimationState.weight must be a finite number.");
    }
    EXPECT_DOUBLE_EQ(native->m_Time, 0.5);
    EXPECT_FLOAT_EQ(native->m_Weight, 0.75f);

    // Destroying the component deletes its states, which clears the wrapper's pointer.
    DestroyObjectImmediately(animation, true);
    // One entry for each of the eight members. The managed wrapper outlives its state, but the
    // pointer native dangles after the destruction and is not read again.
    const std::function<void()> members[] = {
        [&] { state->get_name(); },       [&] { state->get_enabled(); },  [&] { state->set_enabled(true); },
        [&] { state->get_time(); },       [&] { state->set_time(1.0f); }, [&] { state->get_weight(); },
        [&] { state->set_weight(1.0f); }, [&] { state->get_length(); },
    };
    for (const std::function<void()>& member : members)
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged(member)),
                  "System.NullReferenceException");
    // A null receiver reaching the native side.
    using GetTime = float (*)(ScriptingObjectPtr);
    // Called through the registered pointer, because calling a C++ member function on a null
    // wrapper would be undefined before the native check was reached.
    const auto getTime = reinterpret_cast<GetTime>(IcallFunction("RazezAraruz.AnimationState::get_time"));
    ASSERT_NE(getTime, nullptr);
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { getTime(nullptr); })),
              "System.NullReferenceException");
}
} // namespace

namespace
{
// The player's first scene is awoken before any loop iteration has run; the sample run's player test
// shows that case (PlayerSampleDirector), this one the rule itself.
TEST_F(AnimationComponentTest, AwakeFromLoadPlaysTheDefaultClipForLoadAddAndActivationOnly)
{
    struct Case
    {
        AwakeFromLoadMode mode;
        bool playAutomatically;
        bool active;
        bool plays;
    };
    // A case plays only when the mode, the automatic flag and the active game object all allow it.
    // Each of the last three cases changes one of these conditions from a playing case.
    const Case cases[] = {
        {kAwakeAfterLoading, true, true, true},   {kAwakeAfterAddOrClone, true, true, true},
        {kAwakeOnActivation, true, true, true},   {kAwakeFromCode, true, true, false},
        {kAwakeAfterLoading, false, true, false}, {kAwakeAfterLoading, true, false, false},
    };
    for (const Case& c : cases)
    {
        AnimationClip* walk = NewClip("Walk");
        AnimationClip* run = NewClip("Run");
        Animation* animation = NewAnimationWithStates("Player", {walk, run});
        ASSERT_NE(animation, nullptr);
        // Set after the component has been added, so adding it could not have started this clip
        // and an enabled state below comes from the AwakeFromLoad call of this case.
        animation->SetDefaultClip(walk);
        animation->SetPlayAutomatically(c.playAutomatically);
        if (!c.active)
            GameObjectSetActive(animation->GetGameObject(), false);
        animation->AwakeFromLoad(c.mode);
        EXPECT_EQ(animation->FindStateByClip(walk)->IsEnabled(), c.plays)
            << c.mode << " " << c.playAutomatically << " " << c.active;
        // Only the default clip may start; the other listed clip stays off whatever the mode.
        EXPECT_FALSE(animation->FindStateByClip(run)->IsEnabled()) << c.mode;
    }
}
} // namespace
