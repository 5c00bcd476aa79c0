// The clip object: range and length through the object, event firing through the sender, the human
// motion test with and without a constant, notifications to users and legacy states, curve edits,
// the constant's queries through its hooks, the controller base's relinking, and the stored form
// (stream bytes, type tree, older versions, renamed fields, the remap order).

#include "Runtime/Animation/Assets/AnimationClip.h"

#include <gtest/gtest.h>
#include "Runtime/Animation/Assets/Tests/ObjectBytes.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Assets/AnimationClipQueries.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// A controller that plays the clips it is given and counts the motion messages it receives.
class ProbeController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(ProbeController, RuntimeAnimatorController)
public:
    ProbeController(MemLabelId label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
    // Returned by value, so a test edits clips and then calls RebuildMotionDependencies for the
    // change to reach the links.
    AnimationClipReferences CopyAnimationClips() const override { return clips; }

    AnimationClipReferences clips{kMemAnimation};
    int modified = 0;
    int deleted = 0;
    int controllerModified = 0;
    int overrideClipModified = 0;
    // The number of links at the moment the message came in, which shows whether it was sent
    // before the unlinking.
    size_t usersWhenControllerModified = 0;
};
IMPLEMENT_OBJECT_CLASS(ProbeController, 1000091, "", kObjectClassNone)

void OnMotionModified(Object* receiver, int32_t, MessageData&)
{
    // The cast holds because the fixture registers these callbacks for ProbeController's type.
    ++static_cast<ProbeController*>(receiver)->modified;
}
void OnMotionDeleted(Object* receiver, int32_t, MessageData&)
{
    ++static_cast<ProbeController*>(receiver)->deleted;
}
void OnControllerModified(Object* receiver, int32_t, MessageData&)
{
    auto* probe = static_cast<ProbeController*>(receiver);
    ++probe->controllerModified;
    probe->usersWhenControllerModified = probe->GetUsers().size();
}
void OnOverrideClipModified(Object* receiver, int32_t, MessageData&)
{
    ++static_cast<ProbeController*>(receiver)->overrideClipModified;
}

struct HookCall
{
    AnimationClip* clip;
    size_t states;
};
// Filled by a plain function hook, which has no test object to write to; SetUp empties it so that
// counts start at 0 in each test.
std::vector<HookCall> g_HookCalls;
void RecordingClipChangedHook(AnimationClip* clip, AnimationStateList& states)
{
    // The list's size is copied now, since the states may be unlinked after the hook returns.
    g_HookCalls.push_back({clip, states.size()});
}

// One call of the sender. The name is copied, so the record does not depend on the event's own
// string; the pointers are kept for identity checks.
struct FiredEvent
{
    std::string name;
    Object* target;
    Object* extra;
    const void* stateInfo;
};
std::vector<FiredEvent> g_Fired;
void RecordingSender(const AnimationEvent& event, Object* target, Object* extra,
                     const AnimationEventContext& context)
{
    g_Fired.push_back({event.functionName.c_str(), target, extra, context.stateInfo});
}

// Builds the object, type and message systems around each test. Runtime statics come first, then
// class registration, type initialization, the message handler and its callbacks, which are
// resolved last. TearDown destroys leftover objects while messages can still be delivered, and
// then takes the systems down.
class AnimationClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The message identifiers are listed from here until ReleaseRuntimeStatics, and the
        // handler and callbacks below work with them.
        InitializeRuntimeStatics();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Motion::RegisterMotionClass("Animation"));
        ASSERT_TRUE(AnimationClip::RegisterAnimationClipClass("Animation"));
        ASSERT_TRUE(RuntimeAnimatorController::RegisterRuntimeAnimatorControllerClass("Animation"));
        ASSERT_TRUE(ProbeController::RegisterClass("Tests"));
        // All classes the tests create are registered by now; the steps after it ask for their
        // runtime types.
        InitializeAllRuntimeTypes();
        MessageHandler& messages = GetMessageHandler();
        InitializeMessageHandler(messages, Object::GetClassRuntimeType());
        CallRuntimeTypeInitializers();
        ASSERT_TRUE(RegisterMessageCallback(messages, ProbeController::GetClassRuntimeType(),
                                            kDidModifyMotionMessage, &OnMotionModified, nullptr));
        ASSERT_TRUE(RegisterMessageCallback(messages, ProbeController::GetClassRuntimeType(),
                                            kDidDeleteMotionMessage, &OnMotionDeleted, nullptr));
        ASSERT_TRUE(RegisterMessageCallback(messages, ProbeController::GetClassRuntimeType(),
                                            kDidModifyAnimatorControllerMessage, &OnControllerModified,
                                            nullptr));
        ASSERT_TRUE(RegisterMessageCallback(messages, ProbeController::GetClassRuntimeType(),
                                            kDidModifyOverrideClipMessage, &OnOverrideClipModified, nullptr));
        // Comes after the four registrations, so that they are part of what gets resolved.
        ResolveMessageHandlers(messages);
        InitMuscleCurveNames();
        g_HookCalls.clear();
        g_Fired.clear();
    }
    void TearDown() override
    {
        // Destroying a clip runs the hook, so it is taken off before the leftover objects go and
        // nothing more is recorded.
        SetClipChangedHook(nullptr);
        SetAnimationEventSender(nullptr);
        dynamic_array<Object*> live(kMemTempAlloc);
        // The objects are gathered first and destroyed afterwards, so the search is not running
        // while objects disappear. Their cleanup sends messages, which is why the message handler
        // is still up at this point.
        FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        for (Object* object : live)
            DestroyObjectImmediately(object);
        live.clear();
        ReleaseMuscleCurveNames();
        CallRuntimeTypeCleanups();
        CleanupMessageHandler(GetMessageHandler());
        DestroyObjectTablesAndTypeRegistry();
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity in a global beyond the test.
        std::vector<HookCall>().swap(g_HookCalls);
        std::vector<FiredEvent>().swap(g_Fired);
        ReleaseRuntimeStatics();
    }

    // Creates an object of the class under kMemAnimation. The result can be null, so the tests
    // check it before use; objects they leave behind are destroyed in TearDown.
    template <class T>
    T* New()
    {
        return static_cast<T*>(
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
    }
    AnimationClip* NewClip(const char* name = "Clip")
    {
        AnimationClip* clip = New<AnimationClip>();
        if (clip != nullptr)
            clip->SetName(name);
        return clip;
    }
    // A default constant in the clip's allocator with the given range and loop flag.
    static vovoraz::ClipMuscleConstant* GiveConstant(AnimationClip& clip, float start, float stop, bool loop)
    {
        vovoraz::ClipMuscleConstant* constant = vovoraz::CreateClipMuscleConstant(clip.GetClipAllocator());
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and null is returned for the caller to check.
        EXPECT_NE(constant, nullptr);
        if (constant == nullptr)
            return nullptr;
        constant->m_StartTime = start;
        constant->m_StopTime = stop;
        constant->m_LoopTime = loop;
        // The packed size must not be 0, or GetMuscleClip would answer null although the constant
        // is set.
        clip.SetMuscleClip(constant, 64);
        return constant;
    }
};

// Each key's value equals its time, so a single list describes the whole curve.
AnimationCurve FloatKeys(std::initializer_list<float> times)
{
    AnimationCurve curve;
    for (float t : times)
        curve.m_Curve.push_back(CurveKeyInit(t, t));
    return curve;
}

AnimationCurveVector3 VectorKeys(std::initializer_list<float> times)
{
    AnimationCurveVector3 curve;
    for (float t : times)
        curve.m_Curve.push_back(CurveKeyVector3Init(t, Vector3f(t, 0, 0)));
    return curve;
}

// Runs object keys, float keys and events through a new clip each, so that no cached range carries
// over from one case to the next.
TEST_F(AnimationClipTest, RangeAndLengthThroughTheObject)
{
    struct Case
    {
        const char* what;
        std::vector<float> pptrKeys;
        std::vector<float> floatKeys;
        std::vector<float> events;
        AnimationClipRange expected;
    };
    // Without usable times the range is 0 to 1, and an event at infinity does not change that.
    // Object keys hold their last value for a further 1/60, so keys at 0 and 1 end at 1 + 1/60.
    // Float keys end exactly at their last key.
    const Case cases[] = {
        {"nothing", {}, {}, {}, {0.0f, 1.0f}},
        {"object keys at 0 and 1", {0.0f, 1.0f}, {}, {}, {0.0f, 1.0f + 1.0f / 60.0f}},
        {"only an event at infinity", {}, {}, {kInf}, {0.0f, 1.0f}},
        {"keys from 0.5 to 2", {}, {0.5f, 2.0f}, {}, {0.5f, 2.0f}},
    };
    for (const Case& c : cases)
    {
        AnimationClip* clip = NewClip(c.what);
        ASSERT_NE(clip, nullptr);
        if (!c.pptrKeys.empty())
        {
            PPtrCurve curve;
            for (float t : c.pptrKeys)
                curve.curve.push_back(PPtrKeyframe{t, {}});
            ASSERT_TRUE(clip->AddPPtrCurve(curve));
        }
        if (!c.floatKeys.empty())
        {
            ASSERT_TRUE(clip->AddFloatCurve(FloatKeys({c.floatKeys.front(), c.floatKeys.back()}), "", nullptr,
                                            "m_Alpha", MonoScriptReference()));
        }
        for (float t : c.events)
            AddCurveRecord(clip->GetEvents())->time = t;
        const AnimationClipRange range = clip->GetRange();
        EXPECT_EQ(range.start, c.expected.start) << c.what;
        EXPECT_EQ(range.stop, c.expected.stop) << c.what;
        // For keys from 0.5 to 2 the length is therefore 2, not 1.5.
        EXPECT_EQ(clip->GetLength(), c.expected.stop) << c.what << ": the length is the end time";
    }
}

TEST_F(AnimationClipTest, RangeIsCachedUntilTheClipIsModified)
{
    AnimationClip* clip = NewClip();
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->AddPositionCurve(VectorKeys({0.0f, 2.0f}), "Arm"));
    // This call fills the cache. Without it the next length would be worked out with both curves
    // and give 3 at once.
    EXPECT_EQ(clip->GetLength(), 2.0f);
    ASSERT_TRUE(clip->AddPositionCurve(VectorKeys({0.0f, 3.0f}), "Leg"));
    EXPECT_EQ(clip->GetLength(), 2.0f) << "adding a curve does not notify";
    clip->NotifyClipModified(false);
    EXPECT_EQ(clip->GetLength(), 3.0f);

    // A constant widens the range, except for a legacy clip.
    ASSERT_NE(GiveConstant(*clip, 0.0f, 5.0f, false), nullptr);
    clip->NotifyClipModified(false);
    EXPECT_EQ(clip->GetLength(), 5.0f);
    // The constant reaching to 5 no longer counts, so the range falls back to the curves, whose
    // last key is at 3.
    clip->SetLegacy(true);
    clip->NotifyClipModified(false);
    EXPECT_EQ(clip->GetLength(), 3.0f);
}

// A clip without a constant answers with zeros and false. The fields are then set one at a time,
// so that each query can be tied to the field it reads.
TEST_F(AnimationClipTest, ConstantQueriesAndTheirNeutralValues)
{
    AnimationClip* clip = NewClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetClipDuration(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());
    EXPECT_TRUE(clip->IsEmpty());
    EXPECT_FALSE(clip->HasMuscleClip());
    EXPECT_EQ(clip->GetApparentSpeed(), 0.0f);

    vovoraz::ClipMuscleConstant* constant = GiveConstant(*clip, 0.5f, 2.0f, true);
    ASSERT_NE(constant, nullptr);
    // The speed (3, 0, 4) has length 5, and an angular speed of 2 doubles it to the 10 expected
    // below.
    constant->m_AverageSpeed.x = 3.0f;
    constant->m_AverageSpeed.z = 4.0f;
    constant->m_AverageAngularSpeed = 2.0f;
    // The duration is stop minus start, 2.0 - 0.5, unlike GetLength, which gives the end time.
    EXPECT_EQ(clip->GetClipDuration(), 1.5f);
    EXPECT_TRUE(clip->IsLooping());
    EXPECT_TRUE(clip->IsEmpty()) << "a constant without values is empty";
    constant->m_ValueArrayCount = 3;
    EXPECT_FALSE(clip->IsEmpty());
    // |(3, 0, 4)| * (1 + (0.5 * 2)^2)
    EXPECT_FLOAT_EQ(clip->GetApparentSpeed(), 10.0f);
    EXPECT_EQ(clip->GetMuscleClip(), constant);

    // The size alone decides here: the constant remains in the allocator, as the head check after
    // it shows, but GetMuscleClip hides it.
    clip->SetMuscleClip(constant, 0);
    EXPECT_EQ(clip->GetMuscleClip(), nullptr) << "a constant without a packed size is not handed out";
    ASSERT_NE(clip->GetClipAllocator().GetHead(), nullptr);
    // Frees the allocator's blocks, so the local constant pointer must not be used after this
    // line.
    clip->ClearMuscleClip();
    EXPECT_EQ(clip->GetClipAllocator().GetHead(), nullptr) << "the allocator's blocks go with the constant";
    EXPECT_EQ(clip->GetMuscleClipPointer(), nullptr);
    EXPECT_EQ(clip->GetClipDuration(), 0.0f);
}

// The playables' questions: a constant held without a packed size is no muscle clip, the length is
// the constant's own span whatever the clip's curves say, and one event makes an event list.
TEST_F(AnimationClipTest, PlayableQueriesOfLengthConstantAndEvents)
{
    // Both functions accept null and answer as for a clip without a constant.
    EXPECT_FALSE(AnimationClipHasMuscleClip(nullptr));
    EXPECT_EQ(AnimationClipGetLength(nullptr), 0.0f);
    AnimationClip* clip = NewClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(AnimationClipHasMuscleClip(clip));
    EXPECT_FALSE(AnimationClipHasEvents(*clip));
    vovoraz::ClipMuscleConstant* constant = GiveConstant(*clip, 0.75f, 2.0f, false);
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(AnimationClipHasMuscleClip(clip));
    EXPECT_EQ(AnimationClipGetLength(constant), 1.25f) << "stop minus start, not the stop time";
    clip->SetMuscleClip(constant, 0);
    EXPECT_FALSE(AnimationClipHasMuscleClip(clip)) << "no packed size, no muscle clip";
    AddCurveRecord(clip->GetEvents())->time = 0.5f;
    EXPECT_TRUE(AnimationClipHasEvents(*clip));
}

TEST_F(AnimationClipTest, FiringGoesThroughTheSenderWithTheStepsContext)
{
    AnimationClip* clip = NewClip();
    ProbeController* target = New<ProbeController>();
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(target, nullptr);
    for (auto [time, name] : {std::pair{0.0f, "Start"}, std::pair{0.5f, "Half"}})
    {
        AnimationEvent* event = AddCurveRecord(clip->GetEvents());
        event->time = time;
        event->functionName = name;
    }
    // Firing needs a looping range of 0 to 1 here, so that a step up to 2.1 passes the events more
    // than once.
    ASSERT_NE(GiveConstant(*clip, 0.0f, 1.0f, true), nullptr);

    // Its address is what matters: the sender must receive the very pointer put into the step's
    // context.
    int stateInfo = 0;
    AnimationEventRange step;
    step.previousTime = 0.9f;
    step.currentTime = 2.1f;
    step.context.stateInfo = &stateInfo;
    clip->FireAnimationEvents(step, target);
    EXPECT_TRUE(g_Fired.empty()) << "nothing fires without a sender";

    SetAnimationEventSender(&RecordingSender);
    struct Case
    {
        float previous, current, speed;
        bool keep;
        std::vector<std::string> fired;
    };
    // From 0.9 to 2.1 the loop passes Start at 1.0, Half at 1.5 and Start again at 2.0; the last
    // one fires when zero-time events are kept on the last loop. A step of no length fires
    // nothing. With negative speed, 0.2 to 0.7 fires nothing, while 0.7 down to 0.2 passes Half.
    const Case cases[] = {
        {0.9f, 2.1f, 1.0f, false, {"Start", "Half"}},
        {0.9f, 2.1f, 1.0f, true, {"Start", "Half", "Start"}},
        {0.5f, 0.5f, 1.0f, false, {}},
        {0.2f, 0.7f, -1.0f, false, {}},
        {0.7f, 0.2f, -1.0f, false, {"Half"}},
    };
    for (const Case& c : cases)
    {
        // The step and the list are reused, so the list is emptied to leave the names of one case.
        g_Fired.clear();
        step.previousTime = c.previous;
        step.currentTime = c.current;
        step.speed = c.speed;
        step.keepZeroTimeEventsOnLastLoop = c.keep;
        clip->FireAnimationEvents(step, target);
        std::vector<std::string> names;
        for (const FiredEvent& fired : g_Fired)
        {
            names.push_back(fired.name);
            EXPECT_EQ(fired.target, target);
            EXPECT_EQ(fired.extra, nullptr);
            EXPECT_EQ(fired.stateInfo, &stateInfo);
        }
        EXPECT_EQ(names, c.fired) << c.previous << " -> " << c.current;
    }
}

TEST_F(AnimationClipTest, HumanMotionFromCurvesOrFromTheConstantsIndexTable)
{
    AnimationClip* clip = NewClip();
    ASSERT_NE(clip, nullptr);
    const RuntimeTypeRecord* animator = GetAnimatorClassType();
    // Motion and root curves on the animator describe the root, so these two do not make the clip
    // human. The foot curve added below does.
    ASSERT_TRUE(clip->AddFloatCurve(FloatKeys({0.0f}), "", animator, "MotionT.x", MonoScriptReference()));
    ASSERT_TRUE(clip->AddFloatCurve(FloatKeys({0.0f}), "", animator, "RootQ.w", MonoScriptReference()));
    EXPECT_FALSE(clip->IsHumanMotion());
    ASSERT_TRUE(clip->AddFloatCurve(FloatKeys({0.0f}), "", animator, "LeftFootT.x", MonoScriptReference()));
    EXPECT_TRUE(clip->IsHumanMotion());

    // With a constant only its index table counts.
    vovoraz::ClipMuscleConstant* constant = GiveConstant(*clip, 0.0f, 1.0f, false);
    ASSERT_NE(constant, nullptr);
    constant->m_IndexArray[13] = 0;
    // The foot curve is still in the clip, so false here shows that the curves are no longer asked
    // once a constant is present.
    EXPECT_FALSE(clip->IsHumanMotion()) << "entry 13 is a root value";
    // An entry beyond the root values that refers to a value is enough for human motion.
    constant->m_IndexArray[199] = 4;
    EXPECT_TRUE(clip->IsHumanMotion());
}

// Follows one clip with two controllers and two legacy states through a rename, a load, a curve
// reset and its destruction, counting messages and hook calls separately because a rename causes
// the first without the second.
TEST_F(AnimationClipTest, NotificationsReachUsersAndLegacyStates)
{
    AnimationClip* clip = NewClip("Walk");
    ProbeController* first = New<ProbeController>();
    ProbeController* second = New<ProbeController>();
    ASSERT_TRUE(clip != nullptr && first != nullptr && second != nullptr);
    first->clips.push_back(PPtr<AnimationClip>(clip));
    second->clips.push_back(PPtr<AnimationClip>(clip));
    // Filling clips makes no link yet; the controllers become users of the clip through this call.
    first->RebuildMotionDependencies();
    second->RebuildMotionDependencies();
    ASSERT_EQ(clip->GetUsers().size(), 2u);

    // These states live on the stack while the clip's list links to them, so the clip is destroyed
    // inside the test, which unlinks them before they go out of scope.
    AnimationStateLink stateA, stateB;
    clip->GetAnimationStates().PushBack(stateA);
    clip->GetAnimationStates().PushBack(stateB);
    SetClipChangedHook(&RecordingClipChangedHook);

    clip->SetName("Walk");
    EXPECT_EQ(first->modified, 0) << "renaming to the same name sends nothing";
    clip->SetName("Run");
    EXPECT_EQ(first->modified, 1);
    EXPECT_EQ(second->modified, 1);
    EXPECT_TRUE(g_HookCalls.empty()) << "a rename does not run the legacy hook";

    clip->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(first->modified, 2);
    ASSERT_EQ(g_HookCalls.size(), 1u);
    EXPECT_EQ(g_HookCalls[0].clip, clip);
    EXPECT_EQ(g_HookCalls[0].states, 2u);

    clip->ClearCurves();
    // The third message after the rename and the load. The hook has run twice, since the rename
    // skipped it.
    EXPECT_EQ(second->modified, 3);
    EXPECT_EQ(g_HookCalls.size(), 2u);

    DestroyObjectImmediately(clip);
    EXPECT_EQ(first->deleted, 1);
    EXPECT_EQ(second->deleted, 1);
    ASSERT_EQ(g_HookCalls.size(), 3u);
    // For a destroyed clip the hook receives null in place of the clip, while the states are still
    // passed along.
    EXPECT_EQ(g_HookCalls[2].clip, nullptr) << "the hook detaches the states";
    EXPECT_FALSE(stateA.IsLinked());
    EXPECT_FALSE(stateB.IsLinked());
    EXPECT_EQ(first->GetUsedMotions().size(), 0u) << "the clip's links are gone with it";
}

// Sets up a chain of clip, controller and user to show that a message travels one link: the clip's
// message stops at the controller, and the controller's message goes to its user.
TEST_F(AnimationClipTest, ControllerMessagesReachItsUsersBeforeTheLinksGo)
{
    AnimationClip* clip = NewClip("Walk");
    ProbeController* controller = New<ProbeController>();
    ProbeController* user = New<ProbeController>();
    ASSERT_TRUE(clip != nullptr && controller != nullptr && user != nullptr);
    controller->clips.push_back(PPtr<AnimationClip>(clip));
    controller->RebuildMotionDependencies();
    // The second probe plays the part of an animator: its own user list is linked with the
    // controller's, so it is the owner the message finds.
    UserListLink(user->GetUsers(), controller->GetUsers());

    NotifyMotionUsers(*clip, kDidModifyMotionMessage);
    EXPECT_EQ(controller->modified, 1);
    EXPECT_EQ(user->modified, 0) << "the motion reaches the controller, not the controller's users";
    NotifyControllerUsers(*controller, kDidModifyOverrideClipMessage);
    EXPECT_EQ(user->overrideClipModified, 1) << "the override-clip message is listed and received";
    EXPECT_EQ(controller->overrideClipModified, 0);

    DestroyObjectImmediately(controller);
    EXPECT_EQ(user->controllerModified, 1);
    // The receiver saw one link during the message, and the next check finds none.
    // MainThreadCleanup has to send before it clears.
    EXPECT_EQ(user->usersWhenControllerModified, 1u) << "sent while the link still stood";
    EXPECT_EQ(user->GetUsers().size(), 0u);
    EXPECT_EQ(clip->GetUsers().size(), 0u);
}

TEST_F(AnimationClipTest, RelinkingReplacesTheLinksAndSkipsWhatDoesNotResolve)
{
    AnimationClip* a = NewClip("A");
    AnimationClip* b = NewClip("B");
    AnimationClip* gone = NewClip("Gone");
    ProbeController* controller = New<ProbeController>();
    ASSERT_TRUE(a != nullptr && b != nullptr && gone != nullptr && controller != nullptr);
    // The ID is taken while the clip lives; afterwards it names no object, which makes a reference
    // that is set but does not resolve.
    const int32_t goneID = gone->GetInstanceID();
    DestroyObjectImmediately(gone);
    PPtr<AnimationClip> stale;
    stale.SetInstanceID(goneID);
    controller->clips.push_back(PPtr<AnimationClip>(a));
    // An empty reference is skipped before any lookup, while the stale one after it is looked up
    // and gives null. Of the four references, two become links.
    controller->clips.push_back(PPtr<AnimationClip>());
    controller->clips.push_back(stale);
    controller->clips.push_back(PPtr<AnimationClip>(b));

    controller->RebuildMotionDependencies();
    EXPECT_EQ(controller->GetUsedMotions().size(), 2u);
    controller->RebuildMotionDependencies();
    EXPECT_EQ(controller->GetUsedMotions().size(), 2u) << "relinking replaces the links";
    // Two rebuilds leave a single link on the clip's side as well.
    EXPECT_EQ(a->GetUsers().size(), 1u);

    // Keeps the first reference, so the rebuild below drops the link with b, whose notification
    // then no longer arrives.
    controller->clips.resize(1);
    controller->RebuildMotionDependencies();
    EXPECT_EQ(b->GetUsers().size(), 0u);
    b->NotifyClipModified(false);
    EXPECT_EQ(controller->modified, 0);
    a->NotifyClipModified(false);
    EXPECT_EQ(controller->modified, 1);

    AnimationClipReferences playedByClip(kMemAnimation);
    // A clip is a motion that plays itself, so it appends its own reference.
    a->GetAnimationClips(playedByClip);
    ASSERT_EQ(playedByClip.size(), 1u);
    EXPECT_EQ(playedByClip[0].GetInstanceID(), a->GetInstanceID());

    DestroyObjectImmediately(controller);
    EXPECT_EQ(a->GetUsers().size(), 0u) << "a destroyed controller unlinks itself";
}

// ---- Stored form ----

struct ExpectedStream
{
    // The expected bytes, built by hand apart from the code under test, so that a change in order
    // or padding shows up as a difference.
    std::vector<uint8_t> bytes;
    void Word(uint32_t w)
    {
        // Lowest byte first, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    void Int(int32_t v) { Word(static_cast<uint32_t>(v)); }
    void Float(float f)
    {
        uint32_t w;
        // Copies the bit pattern, so floats are compared exactly as stored.
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Byte(uint8_t b) { bytes.push_back(b); }
    void Align()
    {
        // Padding counts from the start of the stream, so it fits the real layout as long as bytes
        // are added in stored order.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const char* s)
    {
        // The length leaves out the terminator. "E" becomes 4 length bytes, 1 character and 3
        // bytes of padding, 8 in all.
        Int(static_cast<int32_t>(std::strlen(s)));
        bytes.insert(bytes.end(), s, s + std::strlen(s));
        Align();
    }
};

template <class T>
std::vector<uint8_t> Streamed(T& value)
{
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(WriteValueToMemory(value, bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

using animtests::StreamOf;

// Lists the names alone, each followed by a space, so expected strings end in a space.
std::string ChildList(const TypeTreeIterator& node)
{
    std::string out;
    for (TypeTreeIterator it = node.FirstChild(); !it.IsNull(); it = it.Next())
        out += std::string(it.Name()) + " ";
    return out;
}

// Writes out the stream of a clip that has nothing but a name, which pins down the defaults, such
// as a sample rate of 60, along with the field order.
TEST_F(AnimationClipTest, AnEmptyClipStreamsItsCountsAroundTheConstant)
{
    AnimationClip* clip = NewClip("E");
    ASSERT_NE(clip, nullptr);
    ExpectedStream want;
    want.String("E");
    want.Byte(0); // m_Legacy
    want.Byte(0); // m_Compressed
    want.Byte(1); // m_UseHighQualityCurve
    // Three flag bytes are followed by one byte of padding.
    want.Align();
    for (int i = 0; i < 7; ++i)
        want.Int(0); // rotation, compressed rotation, Euler, position, scale, float and object curves
    want.Float(60.0f);
    want.Int(0);
    // The bounds, two vectors of three floats.
    for (int i = 0; i < 6; ++i)
        want.Float(0.0f);
    want.Int(0); // the constant's size, then a default constant (a written clip always carries one)
    vovoraz::ClipMuscleConstant defaults;
    // The constant is written alone and then inserted. This works because the fields before it end
    // on a 4-byte boundary, so its own padding falls in the same places.
    const std::vector<uint8_t> constant = Streamed(defaults);
    ASSERT_FALSE(constant.empty());
    want.bytes.insert(want.bytes.end(), constant.begin(), constant.end());
    want.Int(0); // generic bindings
    want.Int(0); // object-reference mapping
    want.Int(0); // events
    EXPECT_EQ(StreamOf(*clip), want.bytes);
}

// Fills each plain curve list, a binding and an event, reads the bytes into another clip and
// writes that one again. Sample rate 30 and a cleared quality flag differ from the defaults, so a
// field that was skipped by the read would show.
TEST_F(AnimationClipTest, StoredFormRoundTripsEveryList)
{
    AnimationClip* source = NewClip("Bounce");
    ASSERT_NE(source, nullptr);
    source->SetSampleRate(30.0f);
    source->SetWrapMode(2);
    source->SetUseHighQualityCurve(false);
    source->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    AnimationCurveQuaternion rotation;
    rotation.m_Curve.push_back(CurveKeyQuaternionInit(0.25f, Quaternionf(0, 0, 0, 1)));
    ASSERT_TRUE(source->AddRotationCurve(rotation, "Body"));
    ASSERT_TRUE(source->AddEulerCurve(VectorKeys({0.0f, 0.5f}), "Body/Arm"));
    ASSERT_TRUE(source->AddPositionCurve(VectorKeys({0.0f, 1.0f}), ""));
    ASSERT_TRUE(source->AddScaleCurve(VectorKeys({0.5f}), "Body"));
    ASSERT_TRUE(source->AddFloatCurve(FloatKeys({0.0f, 2.0f}), "Body", GetAnimatorClassType(), "RootT.y",
                                      MonoScriptReference()));
    PPtrCurve swap;
    swap.path = "Sign";
    swap.attribute = "m_Sprite";
    swap.curve.push_back(PPtrKeyframe{0.0f, {}});
    swap.curve.push_back(PPtrKeyframe{1.0f, {}});
    ASSERT_TRUE(source->AddPPtrCurve(swap));
    GenericBinding binding;
    binding.path = 77;
    binding.attribute = 88;
    binding.typeID = 4;
    source->GetClipBindingConstant().genericBindings.push_back(binding);
    AnimationEvent* event = AddCurveRecord(source->GetEvents());
    event->time = 0.75f;
    event->functionName = "OnLand";
    event->intParameter = 3;

    const std::vector<uint8_t> bytes = StreamOf(*source);
    // Starts with a different name, so the name check below cannot pass without the read.
    AnimationClip* copy = NewClip("other");
    ASSERT_NE(copy, nullptr);
    dynamic_array<uint8_t> stored;
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(ReadObjectFromMemory(*copy, stored, 0));

    EXPECT_STREQ(copy->GetName(), "Bounce");
    EXPECT_EQ(copy->GetSampleRate(), 30.0f);
    EXPECT_EQ(copy->GetWrapMode(), 2);
    EXPECT_FALSE(copy->GetUseHighQualityCurve());
    EXPECT_EQ(copy->GetBounds().m_Extent.z, 6.0f);
    ASSERT_EQ(copy->GetRotationCurves().size(), 1u);
    EXPECT_EQ(copy->GetRotationCurves()[0].curve.m_Curve[0].time, 0.25f);
    ASSERT_EQ(copy->GetEulerCurves().size(), 1u);
    EXPECT_STREQ(copy->GetEulerCurves()[0].path.c_str(), "Body/Arm");
    ASSERT_EQ(copy->GetPositionCurves().size(), 1u);
    ASSERT_EQ(copy->GetScaleCurves().size(), 1u);
    ASSERT_EQ(copy->GetFloatCurves().size(), 1u);
    EXPECT_EQ(copy->GetFloatCurves()[0].classID, GetAnimatorClassType());
    EXPECT_STREQ(copy->GetFloatCurves()[0].attribute.c_str(), "RootT.y");
    ASSERT_EQ(copy->GetPPtrCurves().size(), 1u);
    EXPECT_EQ(copy->GetPPtrCurves()[0].curve.size(), 2u);
    ASSERT_EQ(copy->GetClipBindingConstant().genericBindings.size(), 1u);
    EXPECT_EQ(copy->GetClipBindingConstant().genericBindings[0].attribute, 88u);
    ASSERT_EQ(copy->GetEvents().size(), 1u);
    EXPECT_STREQ(copy->GetEvents()[0].functionName.c_str(), "OnLand");
    // Comparing the whole stream also covers what is not checked one by one above, such as the
    // event's integer parameter and the remaining keys.
    EXPECT_EQ(StreamOf(*copy), bytes) << "written back byte for byte";
}

// The order of the names is the stored order, so moving a field in the clip's transfer changes
// this list and also the bytes checked in the empty-clip test.
TEST_F(AnimationClipTest, TypeTreeListsTheFieldsInStoredOrderAtVersionSix)
{
    AnimationClip* clip = NewClip();
    ASSERT_NE(clip, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*clip, tree, 0);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "AnimationClip");
    EXPECT_EQ(root.GetNode().m_Version, kAnimationClipVersion);
    EXPECT_EQ(
        ChildList(root),
        "m_Name m_Legacy m_Compressed m_UseHighQualityCurve m_RotationCurves "
        "m_CompressedRotationCurves m_EulerCurves m_PositionCurves m_ScaleCurves m_FloatCurves m_PPtrCurves "
        "m_SampleRate m_WrapMode m_Bounds m_MuscleClipSize m_MuscleClip "
        "m_ClipBindingConstant m_Events ");
    struct Meta
    {
        const char* field;
        uint32_t flags;
    };
    for (const Meta& m :
         {Meta{"m_Legacy", 0u}, Meta{"m_Compressed", 0x10u}, Meta{"m_UseHighQualityCurve", 0x10u},
          Meta{"m_RotationCurves", 1u}, Meta{"m_PPtrCurves", 1u}, Meta{"m_SampleRate", 0u},
          Meta{"m_Events", 1u}, Meta{"m_ClipBindingConstant", 0u}})
    {
        const TypeTreeIterator field = root.FindChild(m.field);
        ASSERT_FALSE(field.IsNull()) << m.field;
        // The mask keeps the low 14 bits; the alignment flag is left out of the table and checked
        // by itself below.
        EXPECT_EQ(field.GetNode().m_MetaFlag & 0x3FFFu, m.flags) << m.field;
    }
    EXPECT_NE(root.FindChild("m_UseHighQualityCurve").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
}

// Older stored forms, written from records of their own and read through the checked read.
struct StoredOldClip
{
    // The defaults describe a version 4 clip; each case changes the version and the two optional
    // differences, the compression field's name and the presence of the animation type.
    int16_t version = 4;
    bool compressedUnderOldName = false;
    bool storeAnimationType = true;
    int32_t animationType = 2;
    core::string name{kMemTempAlloc};
    FloatCurves floatCurves{kMemTempAlloc};

    // Gives the tree root the name of the real class, so the record passes for an older clip.
    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        // Stored as true in each case, so IsCompressed after the read proves that the field was
        // found under either name.
        bool compressed = true;
        transfer.Transfer(compressed, compressedUnderOldName ? "m_UseCompression" : "m_Compressed");
        transfer.Align();
        transfer.Transfer(floatCurves, "m_FloatCurves");
        transfer.Align();
        // Leaving the field out altogether differs from storing 0: a version 5 clip without it
        // becomes legacy.
        if (storeAnimationType)
            transfer.Transfer(animationType, "m_AnimationType");
    }
};

void CheckedReadInto(StoredOldClip& stored, AnimationClip& clip)
{
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteValueToMemory(stored, bytes));
    TypeTree tree;
    // The tree is built from the old record and not from the clip, so the reader learns the old
    // version and field names. Fields of the clip that the record lacks are simply absent from the
    // tree.
    BuildTypeTreeOf(stored, "Base", tree, 0);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    TypeTreeReaderTransferObject(reader, clip);
    EXPECT_FALSE(reader.IsFailed());
}

TEST_F(AnimationClipTest, OlderVersionsAreConvertedByTheCheckedRead)
{
    const RuntimeTypeRecord* animator = GetAnimatorClassType();
    const RuntimeTypeRecord* other = AnimationClip::GetClassRuntimeType();
    struct Case
    {
        const char* what;
        int16_t version;
        bool storeAnimationType;
        int32_t animationType;
        bool oldCompressionName;
        bool legacy;
        const char* animatorAttribute;
    };
    // Version 4 renames motion curves and later versions do not. The stored type sets the legacy
    // flag up to version 5, where 1 or a missing field means legacy; version 6 ignores it, so type
    // 1 there gives a clip that is not legacy.
    const Case cases[] = {
        {"version 4 renames motion curves", 4, true, 2, false, false, "RootQ.w"},
        {"version 5 keeps them", 5, true, 2, false, false, "MotionQ.w"},
        {"version 5 type 1 is legacy", 5, true, 1, false, true, "MotionQ.w"},
        {"version 5 without the type is legacy", 5, false, 0, false, true, "MotionQ.w"},
        {"version 6 ignores a stored type", 6, true, 1, false, false, "MotionQ.w"},
        {"the former compression name", 6, false, 0, true, false, "MotionQ.w"},
    };
    for (const Case& c : cases)
    {
        StoredOldClip stored;
        stored.version = c.version;
        stored.storeAnimationType = c.storeAnimationType;
        stored.animationType = c.animationType;
        stored.compressedUnderOldName = c.oldCompressionName;
        stored.name = "Old";
        FloatCurve* onAnimator = AddCurveRecord(stored.floatCurves);
        onAnimator->attribute = "MotionQ.w";
        onAnimator->classID = animator;
        // The same attribute on a class other than the animator keeps its name in every case,
        // including version 4.
        FloatCurve* onOther = AddCurveRecord(stored.floatCurves);
        onOther->attribute = "MotionQ.w";
        onOther->classID = other;

        AnimationClip* clip = NewClip();
        ASSERT_NE(clip, nullptr);
        CheckedReadInto(stored, *clip);
        EXPECT_STREQ(clip->GetName(), "Old") << c.what;
        EXPECT_TRUE(clip->IsCompressed()) << c.what;
        EXPECT_EQ(clip->IsLegacy(), c.legacy) << c.what;
        ASSERT_EQ(clip->GetFloatCurves().size(), 2u) << c.what;
        EXPECT_STREQ(clip->GetFloatCurves()[0].attribute.c_str(), c.animatorAttribute) << c.what;
        EXPECT_STREQ(clip->GetFloatCurves()[1].attribute.c_str(), "MotionQ.w") << c.what;
    }
}

// Gives each reference its own ID, rising in stored order, so the recorded list shows both the
// order of the visit and whether one was left out.
TEST_F(AnimationClipTest, RemappingVisitsReferencesInStoredOrder)
{
    AnimationClip* clip = NewClip();
    ASSERT_NE(clip, nullptr);
    auto id = [](int32_t value)
    {
        PPtr<Object> reference;
        reference.SetInstanceID(value);
        return reference;
    };
    ASSERT_TRUE(clip->AddFloatCurve(FloatKeys({0.0f}), "", nullptr, "a", MonoScriptReference()));
    // Set on the stored curve, because the curve was added with an empty script reference.
    clip->GetFloatCurves()[0].script.SetInstanceID(10);
    PPtrCurve curve;
    curve.curve.push_back(PPtrKeyframe{0.0f, id(20)});
    curve.curve.push_back(PPtrKeyframe{1.0f, id(22)});
    // Assigned after the keys and also visited after them: the keys' 20 and 22 come before the
    // script's 24.
    curve.script.SetInstanceID(24);
    ASSERT_TRUE(clip->AddPPtrCurve(curve));
    GenericBinding binding;
    binding.script = id(30);
    clip->GetClipBindingConstant().genericBindings.push_back(binding);
    clip->GetClipBindingConstant().pptrCurveMapping.push_back(id(40));
    AddCurveRecord(clip->GetEvents())->objectReferenceParameter = id(50);

    struct Recorder : GenerateIDFunctor
    {
        std::vector<std::pair<int32_t, uint32_t>> seen;
        int32_t GenerateInstanceID(int32_t value, uint32_t flags) override
        {
            // The flags are kept with the ID, since the references in the binding constant are
            // told apart by them.
            seen.push_back({value, flags});
            return value;
        }
    } recorder;
    ReferenceRemapTransfer remap(0, false, &recorder);
    clip->VirtualTransfer(remap);
    std::vector<int32_t> ids;
    for (const auto& [value, flags] : recorder.seen)
    {
        ids.push_back(value);
        // The low bit is clear for the two references inside the binding constant, 30 and 40, and
        // set for the others. The type tree test shows the same split between
        // m_ClipBindingConstant and the curve and event lists.
        EXPECT_EQ(flags & 1u, value == 30 || value == 40 ? 0u : 1u) << value;
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{10, 20, 22, 24, 30, 40, 50}));
}

// Reads two streams of one clip that differ in a single index of the constant, and checks that the
// bad index costs the clip its constant but neither the read nor the fields stored after it.
TEST_F(AnimationClipTest, AConstantTheEvaluationCouldNotTrustIsDroppedAfterTheRead)
{
    AnimationClip* source = NewClip("Crafted");
    ASSERT_NE(source, nullptr);
    vovoraz::ClipMuscleConstant* constant = GiveConstant(*source, 0.0f, 1.0f, false);
    ASSERT_NE(constant, nullptr);
    AddCurveRecord(source->GetEvents())->functionName = "OnKept";
    // Taken before the index is changed, so it serves as the counterpart that keeps its constant.
    const std::vector<uint8_t> sound = StreamOf(*source);
    // The default constant has a value count of 0, so an index of 7 points outside its values.
    constant->m_IndexArray[20] = 7; // a value the constant does not produce
    const std::vector<uint8_t> crafted = StreamOf(*source);

    struct Case
    {
        const std::vector<uint8_t>* bytes;
        bool keepsConstant;
    };
    for (const Case& c : {Case{&sound, true}, Case{&crafted, false}})
    {
        AnimationClip* read = NewClip("read");
        ASSERT_NE(read, nullptr);
        dynamic_array<uint8_t> stored;
        stored.assign(c.bytes->data(), c.bytes->data() + c.bytes->size());
        LogCapture log;
        EXPECT_TRUE(ReadObjectFromMemory(*read, stored, 0));
        EXPECT_EQ(read->GetMuscleClipPointer() != nullptr, c.keepsConstant);
        // The message carries the stored name, though the object was created as "read": the name
        // has been read before the constant is checked.
        EXPECT_EQ(log.Count("Crafted"), c.keepsConstant ? 0u : 1u) << "one error naming the clip";
        ASSERT_EQ(read->GetEvents().size(), 1u) << "the fields after the constant are still read";
        EXPECT_STREQ(read->GetEvents()[0].functionName.c_str(), "OnKept");
        if (!c.keepsConstant)
        {
            // The constant's memory goes too, not just the pointer to it.
            EXPECT_EQ(read->GetClipAllocator().GetHead(), nullptr);
        }
    }
}

// Identity rotations at the given times, so the tests can vary the number and times of keys while
// the values stay known.
AnimationCurveQuaternion TurnKeys(std::initializer_list<float> times)
{
    AnimationCurveQuaternion curve;
    for (float t : times)
        curve.m_Curve.push_back(CurveKeyQuaternionInit(t, Quaternionf(0, 0, 0, 1)));
    return curve;
}

// The options are passed on to the tree, since a transfer option can remove a field from it.
std::string FieldsOf(Object& object, uint32_t options)
{
    TypeTree tree;
    BuildObjectTypeTree(object, tree, options);
    return ChildList(TypeTreeIterator(&tree, 0));
}

TEST_F(AnimationClipTest, CompressedRotationsAreStoredPackedUnlessTheTransferLeavesThemOut)
{
    AnimationClip* clip = NewClip("Spin");
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->AddRotationCurve(TurnKeys({0.0f, 0.5f, 1.0f}), "Wheel"));
    // Written before the clip is set to compressed, for the comparison with an uncompressed clip
    // at the end.
    const std::vector<uint8_t> plain = StreamOf(*clip);
    clip->SetCompressed(true);
    struct Case
    {
        uint32_t options;
        bool hasCompressedList;
        size_t rotationsRead;
    };
    // Normally one packed curve is stored and comes back. With the option the compressed list is
    // missing and the plain list is empty, so no rotation is read.
    for (const Case& c : {Case{0, true, 1}, Case{kTransferLeaveOutCompressedRotations, false, 0}})
    {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(FieldsOf(*clip, c.options).find("m_CompressedRotationCurves") != std::string::npos,
                  c.hasCompressedList);
        const std::vector<uint8_t> bytes = StreamOf(*clip, c.options);
        // After the name (4 + 4) and the flags (4): an empty rotation list, then the compressed one.
        dynamic_array<uint8_t> stored;
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        int32_t rotations = -1, compressed = -1;
        // "Spin" takes 8 bytes and the flags 4, so the rotation count is at 12. As that list is
        // empty, the next list's count follows directly at 16.
        std::memcpy(&rotations, bytes.data() + 12, 4);
        std::memcpy(&compressed, bytes.data() + 16, 4);
        EXPECT_EQ(rotations, 0);
        EXPECT_EQ(compressed, c.hasCompressedList ? 1 : 0) << "the next count is the Euler list's";
        AnimationClip* read = NewClip("read");
        ASSERT_NE(read, nullptr);
        ASSERT_TRUE(ReadObjectFromMemory(*read, stored, c.options));
        EXPECT_TRUE(read->IsCompressed());
        ASSERT_EQ(read->GetRotationCurves().size(), c.rotationsRead);
        if (c.rotationsRead != 0)
        {
            const QuaternionCurve& curve = read->GetRotationCurves()[0];
            EXPECT_STREQ(curve.path.c_str(), "Wheel");
            ASSERT_EQ(curve.curve.m_Curve.size(), 3u);
            // Packing loses precision, so times and values are compared with a tolerance.
            EXPECT_NEAR(curve.curve.m_Curve[1].time, 0.5f, 0.01f);
            EXPECT_NEAR(curve.curve.m_Curve[2].value.w, 1.0f, 0.01f);
            // Written again, the clip compresses its curves anew.
            const std::vector<uint8_t> again = StreamOf(*read, c.options);
            // The sizes are compared and not the bytes, because packing curves that were already
            // unpacked once may round differently.
            EXPECT_EQ(again.size(), bytes.size());
        }
    }
    // An uncompressed clip stores its curves and an empty compressed list.
    int32_t compressedCount = -1;
    // The list count, the three keys of 22 words, the three infinity and order words, "Wheel".
    ASSERT_GT(plain.size(), 16u + 4 + 22 * 4 * 3 + 12 + 12 + 4);
    // The first curve starts at 16. Its key count (4), three keys (264), the three words after
    // them (12) and the path (12) end at 308, where the compressed list's count stands.
    std::memcpy(&compressedCount, plain.data() + 16 + 4 + 22 * 4 * 3 + 12 + 12, 4);
    EXPECT_EQ(compressedCount, 0);
}

// Reads into a clip that already holds a curve, so that replacing it and leaving it alone give
// different names.
TEST_F(AnimationClipTest, TheCheckedReadDecompressesOnlyAStoredCompressedList)
{
    AnimationClip* stored = NewClip("Spin");
    ASSERT_NE(stored, nullptr);
    stored->SetCompressed(true);
    ASSERT_TRUE(stored->AddRotationCurve(TurnKeys({0.0f, 1.0f}), "Wheel"));
    // The same options go into the write, the tree and the reader, since the three have to agree
    // on whether the compressed list exists.
    for (uint32_t options : {0u, uint32_t(kTransferLeaveOutCompressedRotations)})
    {
        SCOPED_TRACE(options);
        dynamic_array<uint8_t> bytes;
        ASSERT_TRUE(WriteObjectToMemory(*stored, bytes, options));
        TypeTree tree;
        BuildObjectTypeTree(*stored, tree, options);
        AnimationClip* read = NewClip("read");
        ASSERT_NE(read, nullptr);
        ASSERT_TRUE(read->AddRotationCurve(TurnKeys({0.0f, 0.25f, 0.5f}), "Kept"));
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), options,
                    kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *read);
        EXPECT_FALSE(reader.IsFailed());
        ASSERT_EQ(read->GetRotationCurves().size(), 1u);
        // With the list stored, the unpacked "Wheel" takes the place of the curve. With the list
        // left out, "Kept" stays as it was.
        EXPECT_STREQ(read->GetRotationCurves()[0].path.c_str(), options == 0 ? "Wheel" : "Kept");
    }
}

// Moves from keys at the limit, which log nothing, to two curves with clearly negative keys, which
// share one note.
TEST_F(AnimationClipTest, CompressingCurvesWithNegativeKeysLogsOneNotePerCompression)
{
    AnimationClip* clip = NewClip("Early");
    ASSERT_NE(clip, nullptr);
    clip->SetCompressed(true);
    // A curve without keys has no first key to test, and it still counts in the compressed output
    // below.
    ASSERT_TRUE(clip->AddRotationCurve(TurnKeys({}), "Empty"));
    ASSERT_TRUE(clip->AddRotationCurve(TurnKeys({-0.00001f, 1.0f}), "AtTheLimit"));
    {
        // This capture ends with the block, before the second one starts, so the two parts are
        // counted apart.
        LogCapture log;
        CompressedRotationCurves out(kMemTempAlloc);
        EXPECT_TRUE(clip->CompressRotationCurves(out));
        EXPECT_EQ(out.size(), 2u);
        EXPECT_EQ(log.Count("negative time keys"), 0u) << "-0.00001 is not below the limit";
    }
    ASSERT_TRUE(clip->AddRotationCurve(TurnKeys({-0.5f, 1.0f}), "Early"));
    // Two curves now have negative keys, while a count of 1 is expected: the note belongs to the
    // clip's compression, not to a curve.
    ASSERT_TRUE(clip->AddRotationCurve(TurnKeys({-1.0f, 1.0f}), "Earlier"));
    LogCapture log;
    const std::vector<uint8_t> bytes = StreamOf(*clip);
    EXPECT_FALSE(bytes.empty()) << "the write goes on";
    EXPECT_EQ(log.Count("Animation Clip Early contains negative time keys"), 1u);
    ASSERT_EQ(log.entries().size(), 1u);
    // The entry is tied to the clip by its ID and has the plain log bit set.
    EXPECT_EQ(log.entries()[0].instanceId, clip->GetInstanceID());
    EXPECT_EQ(log.entries()[0].mode & kLogModeLog, uint32_t(kLogModeLog));
}

#ifdef SERIALIZED_FILE_SEEDS
// The serialized-file fuzz target's clip seed: a file of the writer holding two clips (curves of
// every kind, events, a legacy flag). The test builds the file, compares it with the committed seed
// (leaving a fresh seed in its temporary folder when the format has moved) and reads each clip back
// through the reader.
TEST_F(AnimationClipTest, TheSerializedFileFuzzSeedIsTheWritersClipFile)
{
    // Both the name of the committed file and the name of the fresh copy in the temporary folder,
    // so the copy can replace it as it is.
    const char* const kSeed = "clips-v17t";
    AnimationClip* bounce = NewClip("Bounce");
    AnimationClip* old = NewClip("Old");
    ASSERT_TRUE(bounce != nullptr && old != nullptr);
    ASSERT_TRUE(bounce->AddPositionCurve(VectorKeys({0.0f, 0.5f, 1.0f}), "Ball"));
    ASSERT_TRUE(bounce->AddFloatCurve(FloatKeys({0.0f, 1.0f}), "Ball", GetAnimatorClassType(), "RootT.y",
                                      MonoScriptReference()));
    AnimationEvent* land = AddCurveRecord(bounce->GetEvents());
    land->time = 0.5f;
    land->functionName = "OnLand";
    AnimationCurveQuaternion turn;
    turn.m_Curve.push_back(CurveKeyQuaternionInit(0.0f, Quaternionf(0, 0, 0, 1)));
    ASSERT_TRUE(old->AddRotationCurve(turn, "Door"));
    ASSERT_TRUE(old->AddEulerCurve(VectorKeys({0.0f, 2.0f}), "Door"));
    old->SetLegacy(true);
    old->SetWrapMode(1);

    SerializedFileWriterSettings settings;
    settings.formatVersion = 17;
    settings.typeTrees = true;
    settings.transferOptions = kTransferFileReferences;
    SerializedFileWriter writer(settings);
    AnimationClip* clips[] = {bounce, old};
    // The objects get the file IDs 1 and 2, which the read loop below uses again as i + 1.
    for (size_t i = 0; i < 2; ++i)
        writer.AddObject(int64_t(i + 1), writer.AddTypeForObject(*clips[i]), *clips[i]);
    const std::vector<uint8_t> fresh = writer.Build();

    const std::string path = std::string(SERIALIZED_FILE_SEEDS) + "/" + kSeed;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which differs from the built bytes and
    // so takes the same path as an outdated seed.
    const std::vector<uint8_t> committed{std::istreambuf_iterator<char>(in), {}};
    if (committed != fresh)
    {
        const std::string written = std::string(testing::TempDir()) + kSeed;
        std::ofstream(written, std::ios::binary)
            .write(reinterpret_cast<const char*>(fresh.data()), std::streamsize(fresh.size()));
        // FAIL leaves the test, so the reading below runs only when the file on disk equals the
        // fresh bytes.
        FAIL() << "the seed differs from the writer's output, which is in " << written;
    }

    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    ASSERT_EQ(SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(),
                                           kSerializedFileCacheSize, 0),
              kSerializedFileOK);
    for (size_t i = 0; i < 2; ++i)
    {
        // The placeholder name must be replaced by the read, or the comparison with the source
        // clip's name fails.
        AnimationClip* read = NewClip("unread");
        ASSERT_NE(read, nullptr);
        bool checked = false;
        SerializedFileReadObject(*reader, int64_t(i + 1), ReadProduceMode::kProduceUnread, false, nullptr,
                                 &checked, *read);
        EXPECT_STREQ(read->GetName(), clips[i]->GetName());
        // The two clips differ in the flag, the curves and the events, so objects read under each
        // other's ID would be noticed.
        EXPECT_EQ(read->IsLegacy(), i == 1);
        EXPECT_EQ(read->GetPositionCurves().size(), i == 0 ? 1u : 0u);
        EXPECT_EQ(read->GetRotationCurves().size(), i == 1 ? 1u : 0u);
        EXPECT_EQ(read->GetEvents().size(), i == 0 ? 1u : 0u);
    }
    SerializedFileRelease(reader);
}
#endif
} // namespace
