// Animation events: one event fired at a game object's script behaviours (each parameter kind, the
// refused signatures, receivers in component order, inactive objects, coroutines, the immediate
// destruction guard, the managed record), and a legacy state's walks through its clip's events
// under each wrap mode (the end of a range, seeks, wrapping and bouncing at the ends, handlers that
// stop or turn the state).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Legacy/AnimationEventDispatch.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"

namespace legacyeventtests
{
// What a fixture method received.
struct Received
{
    // Handlers of SecondProbe store their name with a "Second." prefix, so a test can tell which
    // receiver ran from this field alone.
    std::string method;
    float number = 0.0f;
    int32_t integer = 0;
    std::string text;
    // Only HitEvent fills this in. The tests expect 0, 1 or 2 there, so -1 shows that no managed
    // record was read.
    int32_t source = -1;
    bool hasStateSender = false;
    // Sampled while the handler is running, because the guard is expected to be gone again by the
    // time FireEvent has returned.
    bool forbidsImmediateDestroy = false;
};
// Filled in call order by the handlers of both probe classes, so index 0 is the first receiver
// reached. It is global because the runtime creates the probes and a handler has no way to reach
// the fixture. SetUp empties it, and tests with several cases clear it between them.
std::vector<Received> g_Received;
// Run by Hit after recording (null: nothing).
void (*g_OnHit)(float value) = nullptr;
// g_OnHit is a plain function pointer and can capture nothing, so a callback that acts on the
// playing state finds it here. A test must set it before the walk starts.
AnimationState* g_State = nullptr;
// TurnState sets g_State's speed to this and asks for a new seek, as a script's speed change does.
float g_TurnSpeed = 0.0f;
// The event's value is ignored. g_State is dereferenced without a check, so it has to be set
// before this is installed as g_OnHit.
void TurnState(float)
{
    // Written straight into the field while AdvanceState is still on the stack, so the walk has to
    // notice the new speed when the handler returns.
    g_State->m_EffectiveSpeed = g_TurnSpeed;
    g_State->SetEventCursorState(EventCursorState::NeedsSeek);
}

bool ForbidsImmediateDestroy()
{
    return (GetGlobalStateFlags() & GlobalStateFlags::kForbidImmediateDestroy) != GlobalStateFlags::kNone;
}

// The text, source and sender fields keep their defaults. Handlers that have them to report write
// them into g_Received.back() right after this call, which works because the new record is always
// the last one.
void Record(const char* method, float number = 0.0f, int32_t integer = 0)
{
    Received received;
    received.method = method;
    received.number = number;
    received.integer = integer;
    received.forbidsImmediateDestroy = ForbidsImmediateDestroy();
    g_Received.push_back(received);
}

std::string Utf8(ScriptingStringPtr string)
{
    core::string text;
    ManagedStringToUtf8(text, string);
    return std::string(text.c_str(), text.size());
}

// The script methods are declared by the included member list, which is included again further
// down to define and to register them. A new handler needs its entry in that list as well as a
// body here.
struct EventProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(EventProbe, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Legacy/Tests/EventProbe.members.inc"

    static scripting::CoroutineBody RoutineBody()
    {
        // The two records lie on either side of the yield, so a test can tell a coroutine that was
        // only started from one that was also resumed.
        Record("RoutineStart");
        co_yield nullptr;
        Record("RoutineResumed");
    }
};

inline void EventProbe::Hit(float value)
{
    // Recording comes first, so the hit is kept even when the callback stops or turns the state
    // that is firing it.
    Record("Hit", value);
    if (g_OnHit != nullptr)
        g_OnHit(value);
}
inline void EventProbe::HitInt(std::int32_t value)
{
    Record("HitInt", 0.0f, value);
}
inline void EventProbe::HitString(scripting::String* value)
{
    Record("HitString");
    g_Received.back().text = Utf8(value);
}
inline void EventProbe::HitEvent(RazezAraruz::AnimationEvent* event)
{
    // The float and int parameters go through Record, and the fields that Record does not take are
    // added to the same entry below.
    Record("HitEvent", event->m_FloatParameter, event->m_IntParameter);
    Received& last = g_Received.back();
    // Both strings share one field with a bar between them: function "HitEvent" with the string
    // "words" is stored as "HitEvent|words".
    last.text = Utf8(event->m_FunctionName) + "|" + Utf8(event->m_StringParameter);
    last.source = static_cast<int32_t>(event->m_Source);
    last.hasStateSender = event->m_StateSender != nullptr;
}
inline void EventProbe::HitMode(RazezAraruz::PlayMode mode)
{
    // The enum is stored as its number, so the test can compare it with the event's int parameter.
    Record("HitMode", 0.0f, static_cast<int32_t>(mode));
}
inline void EventProbe::HitBool(bool)
{
    // A bool parameter is one of the refused kinds. The record exists so that a call made by
    // mistake shows up as a non-empty g_Received.
    Record("HitBool");
}
inline void EventProbe::HitTwo(float, float)
{
    Record("HitTwo");
}
inline void EventProbe::HitNone()
{
    Record("HitNone");
}
inline void EventProbe::HitTransform(RazezAraruz::Transform* transform)
{
    // Only the presence of the object is kept: 1 for a reference that arrived, 0 for null.
    Record("HitTransform", 0.0f, transform != nullptr ? 1 : 0);
}
inline void EventProbe::HitProbe(EventProbe* probe)
{
    // Serves two tests: a transform in the event must be refused for this parameter type, while an
    // empty reference must arrive here and be stored as 0.
    Record("HitProbe", 0.0f, probe != nullptr ? 1 : 0);
}
inline void EventProbe::Throws(float)
{
    // Nothing is recorded before the throw, so an entry after a "Throws" event can only come from
    // the second probe.
    scripting::collections::RaiseInvalidOperation("the handler fails");
}
inline scripting::IEnumerator* EventProbe::HitRoutine()
{
    // The returned enumerator is what makes the dispatch start a coroutine. The handler itself
    // records nothing, so the first entry comes from the coroutine body.
    return scripting::CoroutineEnumerator::Start(RoutineBody());
}
// A second receiver of Hit.
struct SecondProbe : RazezAraruz::MonoBehaviour
{
    // It has only Hit and Throws here, so events naming any other fixture method find one receiver
    // even when both probes are on the object.
    SCRIPTING_OBJECT(SecondProbe, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Legacy/Tests/SecondProbe.members.inc"
};

inline void SecondProbe::Hit(float value)
{
    Record("Second.Hit", value);
}
inline void SecondProbe::Throws(float value)
{
    Record("Second.Throws", value);
}
} // namespace legacyeventtests

using namespace legacyeventtests;

namespace legacyeventtests
{
// The same member list is expanded again with another macro, now that both classes are complete.
// It stays inside the namespace so that the unqualified class names resolve.
#define SCRIPTING_MEMBERS_DEFINE EventProbe
#include "Runtime/Animation/Legacy/Tests/EventProbe.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SecondProbe
#include "Runtime/Animation/Legacy/Tests/SecondProbe.members.inc"
} // namespace legacyeventtests

// Registration stands outside the namespace, hence the using directive in its body. The class name
// given here is the one the refusal message is expected to print.
SCRIPTING_CLASS(EventProbe, "LegacyEventFixture", "EventProbe", enginetests::kExportTestAssembly)
{
    using namespace legacyeventtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Legacy/Tests/EventProbe.members.inc"
}
SCRIPTING_CLASS(SecondProbe, "LegacyEventFixture", "SecondProbe", enginetests::kExportTestAssembly)
{
    using namespace legacyeventtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Legacy/Tests/SecondProbe.members.inc"
}

namespace
{
// The initialiser is there for its side effect: it adds the module to the test assemblies during
// static initialisation, before a test can start the engine. The value itself is not read.
[[maybe_unused]] const bool g_AnimationModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kAnimationModuleFileName);

AnimationEvent MakeEvent(const char* function, float time = 0.0f)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    // The time doubles as the float parameter, so a handler that records its float also records
    // which event fired. An event at 0.25 reaches Hit as 0.25, and Hits() can be compared directly
    // with event times.
    event.floatParameter = time;
    return event;
}

class AnimationEventTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function. Without this check
        // the code below would go on to create objects in an engine that failed to start.
        if (HasFatalFailure())
            return;
        g_Received.clear();
        g_OnHit = nullptr;
        g_State = nullptr;
        gameObject = NewGameObject("Animated");
        ASSERT_NE(gameObject, nullptr);
        // This probe is added before any SecondProbe a test may add, which fixes its place as the
        // first receiver in component order.
        probe = AddScript(*gameObject, scripting::ManagedClassOf<EventProbe>::Get());
        ASSERT_NE(probe, nullptr);
    }
    void TearDown() override
    {
        // Swapping with an empty vector releases the storage too, where clear() would keep the
        // capacity allocated past the engine's shutdown.
        std::vector<Received>().swap(g_Received);
        g_OnHit = nullptr;
        g_State = nullptr;
        ScriptedEngineTest::TearDown();
    }

    // Events are appended in the order given and are not sorted here, so a caller that wants an
    // ordinary clip passes ascending times.
    AnimationClip* NewClip(const std::vector<float>& eventTimes, const char* function = "Hit")
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
            nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        EXPECT_NE(clip, nullptr);
        if (clip == nullptr)
            return nullptr;
        Track(clip);
        for (float time : eventTimes)
            clip->GetEvents().push_back(MakeEvent(function, time));
        return clip;
    }
    // A state of the clip over [start, stop], playing from time 0 at global time 0.
    void StartState(AnimationState& state, AnimationClip* clip, WrapMode mode, float start = 0.0f,
                    float stop = 1.0f)
    {
        // The order matters: initialising with a clip comes first, the range is then replaced by
        // the test's own, and the wrap mode is set again afterwards because that call also
        // recomputes the stop time. Setting the time comes last, so playback begins from 0 with
        // everything else in place.
        state.InitState("State", clip, 0.0, mode, false);
        state.m_Range = AnimationClipRange{start, stop};
        state.SetStateWrapMode(mode);
        state.SetStateTime(0.0);
        state.SetFlag(AnimationState::kEnabled, true);
    }
    std::vector<float> Hits() const
    {
        std::vector<float> hits;
        // Compares the whole name, so "Second.Hit" entries are left out and the result holds the
        // first probe's hits in firing order.
        for (const Received& received : g_Received)
            if (received.method == "Hit")
                hits.push_back(received.number);
        return hits;
    }

    GameObject* gameObject = nullptr;
    MonoBehaviour* probe = nullptr;
};

// ---- FireEvent ----

TEST_F(AnimationEventTest, EachParameterKindReceivesItsValue)
{
    Transform* transform =
        static_cast<Transform*>(GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()));
    ASSERT_NE(transform, nullptr);
    struct Case
    {
        const char* function;
        const char* method; // what the fixture records
        float number;
        int32_t integer;
        const char* text;
    };
    // Every case fires an event with all parameters filled in, and the expected row has only the
    // one that the signature selects. HitInt and HitMode both take the int 7, HitNone takes
    // nothing, and HitTransform stores 1 for the reference it received.
    const Case cases[] = {
        {"Hit", "Hit", 2.5f, 0, ""},
        {"HitInt", "HitInt", 0.0f, 7, ""},
        {"HitString", "HitString", 0.0f, 0, "payload"},
        {"HitMode", "HitMode", 0.0f, 7, ""},
        {"HitNone", "HitNone", 0.0f, 0, ""},
        {"HitTransform", "HitTransform", 0.0f, 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        g_Received.clear();
        AnimationEvent event = MakeEvent(c.function);
        event.floatParameter = 2.5f;
        event.intParameter = 7;
        event.data = "payload";
        event.objectReferenceParameter = transform;
        LogCapture log;
        EXPECT_TRUE(FireEvent(event, probe, nullptr, nullptr, nullptr));
        ASSERT_EQ(g_Received.size(), 1u);
        EXPECT_EQ(g_Received[0].method, c.method);
        EXPECT_FLOAT_EQ(g_Received[0].number, c.number);
        EXPECT_EQ(g_Received[0].integer, c.integer);
        EXPECT_EQ(g_Received[0].text, c.text);
        EXPECT_TRUE(g_Received[0].forbidsImmediateDestroy);
        EXPECT_FALSE(log.Contains("Failed to call AnimationEvent"));
    }
    // Each handler saw the guard raised, so this checks that the dispatch lowered it again and did
    // not leave immediate destruction forbidden.
    EXPECT_FALSE(ForbidsImmediateDestroy());
}

TEST_F(AnimationEventTest, UnsupportedSignaturesAreRefusedAndOthersStillCalled)
{
    ASSERT_NE(AddScript(*gameObject, scripting::ManagedClassOf<SecondProbe>::Get()), nullptr);
    Transform* transform =
        static_cast<Transform*>(GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()));
    // A bool parameter, two parameters, and an object parameter whose type does not match the
    // object in the event.
    const char* refused[] = {"HitBool", "HitTwo", "HitProbe"};
    for (const char* function : refused)
    {
        SCOPED_TRACE(function);
        g_Received.clear();
        AnimationEvent event = MakeEvent(function);
        // HitProbe takes an EventProbe: a transform does not fit it.
        event.objectReferenceParameter = transform;
        LogCapture log;
        // True although no method ran: the result says that the target could be dispatched to, not
        // that a handler was called.
        EXPECT_TRUE(FireEvent(event, probe, nullptr, nullptr, nullptr));
        EXPECT_TRUE(g_Received.empty());
        const std::string expected = std::string("Failed to call AnimationEvent ") + function +
                                     " of class EventProbe.\nThe function must have either 0 or 1 parameters "
                                     "and the parameter can only be: string, float, int, enum, Object and "
                                     "AnimationEvent.";
        // Exactly one message is expected with two probes on the object, since the one without
        // such a method is passed over silently.
        ASSERT_EQ(log.Count(expected.c_str()), 1u);
        for (const CapturedLogEntry& entry : log.entries())
            if (entry.message == expected)
            {
                // The entry has to carry the id of the script component itself, not that of its
                // game object.
                EXPECT_EQ(entry.instanceId, probe->GetInstanceID());
            }
    }
    // The refused receiver does not stop the next one.
    g_Received.clear();
    AnimationEvent both = MakeEvent("Hit", 0.5f);
    EXPECT_TRUE(FireEvent(both, probe, nullptr, nullptr, nullptr));
    // The order of the entries is the order of the components: the probe from SetUp first, then
    // the one added by this test.
    ASSERT_EQ(g_Received.size(), 2u);
    EXPECT_EQ(g_Received[0].method, "Hit");
    EXPECT_EQ(g_Received[1].method, "Second.Hit");
}

TEST_F(AnimationEventTest, ExceptionIsLoggedAndTheNextReceiverStillCalled)
{
    ASSERT_NE(AddScript(*gameObject, scripting::ManagedClassOf<SecondProbe>::Get()), nullptr);
    AnimationEvent event = MakeEvent("Throws", 0.25f);
    LogCapture log;
    EXPECT_TRUE(FireEvent(event, probe, nullptr, nullptr, nullptr));
    EXPECT_TRUE(log.Contains("the handler fails"));
    // EventProbe throws before it records anything, so the single entry proves that the dispatch
    // went on to the second probe after logging the exception.
    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].method, "Second.Throws");
    // The guard has to be lowered on the exception path as well, or one failing handler would
    // leave it raised for later code.
    EXPECT_FALSE(ForbidsImmediateDestroy());
}

TEST_F(AnimationEventTest, EmptyObjectReferenceArrivesAsNull)
{
    // No object reference is set on this event. Null fits any object parameter, so HitProbe is
    // called here, whereas the transform in the refused-signature test is not accepted.
    AnimationEvent event = MakeEvent("HitProbe");
    LogCapture log;
    EXPECT_TRUE(FireEvent(event, probe, nullptr, nullptr, nullptr));
    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].integer, 0);
    EXPECT_FALSE(log.Contains("Failed to call"));
}

TEST_F(AnimationEventTest, InactiveObjectOrMissingMethodCallsNothing)
{
    AnimationEvent missing = MakeEvent("NoSuchMethod");
    {
        LogCapture log;
        // An unknown function name is no error: the call still returns true and nothing is logged.
        EXPECT_TRUE(FireEvent(missing, probe, nullptr, nullptr, nullptr));
        EXPECT_TRUE(log.entries().empty());
    }
    AnimationEvent hit = MakeEvent("Hit", 1.0f);
    // False is returned when there is nothing to dispatch to, either because the behaviour is null
    // or because its game object is inactive.
    EXPECT_FALSE(FireEvent(hit, nullptr, nullptr, nullptr, nullptr));
    GameObjectSetActive(*gameObject, false);
    EXPECT_FALSE(FireEvent(hit, probe, nullptr, nullptr, nullptr));
    EXPECT_TRUE(g_Received.empty());
}

TEST_F(AnimationEventTest, EnumeratorResultStartsCoroutine)
{
    AnimationEvent event = MakeEvent("HitRoutine");
    // The coroutine body runs up to its first yield inside this call, so RoutineStart is recorded
    // before a frame has passed.
    EXPECT_TRUE(FireEvent(event, probe, nullptr, nullptr, nullptr));
    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].method, "RoutineStart");
    // The suspended coroutine is held by the behaviour that received the event, and the next frame
    // resumes it from there.
    EXPECT_FALSE(probe->GetActiveCoroutines().IsEmpty());
    RunFrame();
    ASSERT_EQ(g_Received.size(), 2u);
    EXPECT_EQ(g_Received[1].method, "RoutineResumed");
}

TEST_F(AnimationEventTest, ManagedRecordCarriesTheEventAndItsSender)
{
    AnimationClip* clip = NewClip({});
    // The clip needs no events of its own, because the event is passed to FireEvent directly. It
    // only gives the state something to play.
    AnimationState state;
    state.InitState("State", clip, 0.0, WrapMode::Once, false);
    AnimationEvent event = MakeEvent("HitEvent", 0.75f);
    event.intParameter = 3;
    event.data = "words";
    // The same event is fired three times with different senders: a legacy state, then animator
    // information, then none. The expected sources are 1, 2 and 0 in that order, and only the
    // first call may deliver a state sender.
    EXPECT_TRUE(FireEvent(event, probe, &state, nullptr, nullptr));
    AnimatorStateInfo info;
    info.m_FullPath = 99;
    AnimatorClipInfo clipInfo;
    clipInfo.m_Weight = 0.5f;
    EXPECT_TRUE(FireEvent(event, probe, nullptr, &info, &clipInfo));
    EXPECT_TRUE(FireEvent(event, probe, nullptr, nullptr, nullptr));
    ASSERT_EQ(g_Received.size(), 3u);
    const int32_t sources[] = {1, 2, 0};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(g_Received[i].text, "HitEvent|words");
        // 0.75 is the event time, which MakeEvent also copied into the float parameter.
        EXPECT_FLOAT_EQ(g_Received[i].number, 0.75f);
        EXPECT_EQ(g_Received[i].integer, 3);
        EXPECT_EQ(g_Received[i].source, sources[i]);
        EXPECT_EQ(g_Received[i].hasStateSender, i == 0);
    }
    // The dispatch fields are cleared once the dispatch ends.
    EXPECT_EQ(event.stateSender, nullptr);
    EXPECT_EQ(event.animatorStateInfo, nullptr);
    EXPECT_EQ(event.animatorClipInfo, nullptr);
    // The state's wrapper points back at it, and no more once it is gone.
    ScriptingObjectPtr wrapper = state.GetManagedState();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(static_cast<RazezAraruz::AnimationState*>(wrapper)->m_Ptr, &state);
    // Asking again returns the same wrapper, so scripts that hold a state can compare references.
    EXPECT_EQ(state.GetManagedState(), wrapper);
}

TEST_F(AnimationEventTest, AnimatorSenderFiresWithItsContext)
{
    // Installing puts the dispatcher into the global sender slot. It is removed again below so
    // that later tests do not run with it.
    InstallAnimationEventDispatch();
    ASSERT_EQ(GetAnimationEventSender(), &SendAnimationEventToScripts);
    AnimatorClipInfo clipInfo;
    AnimationEventContext context;
    // Only the clip information is set by this test, and that is enough for the record to name the
    // animator as its source, number 2.
    context.clipInfo = &clipInfo;
    GetAnimationEventSender()(MakeEvent("HitEvent"), probe, nullptr, context);
    RemoveAnimationEventDispatch();
    EXPECT_EQ(GetAnimationEventSender(), nullptr);
    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].source, 2);
}

// ---- Walks ----

// Global times of successive updates and the event times fired, per wrap mode.
struct WalkCase
{
    const char* what;
    WrapMode mode;
    std::vector<float> events;
    float speed;
    // Absolute global times, not step lengths: 0.5 followed by 1.2 advances the state by 0.7 at
    // speed 1.
    std::vector<double> times;
    // In firing order, so an event that is passed in several cycles appears once for each pass.
    std::vector<float> fired;
};

TEST_F(AnimationEventTest, WalksFireWhatEachUpdatePasses)
{
    // In "loop backward" the state starts at 0.9. Global time 0.2 takes it to 0.7, past 0.75. At
    // 0.5 it is at 0.4 with nothing passed. At 1.2 it has crossed 0.25, wrapped from 0 to 1 and
    // come down past 0.75 again to 0.7. In "ping-pong start" the turn at global time 2 fires the
    // event at 0 once, between the downward and the upward pass of 0.5.
    const WalkCase cases[] = {
        // The end of a range is included, and not fired again by the next update.
        {"end inclusive", WrapMode::Default, {0.25f, 0.5f}, 1.0f, {0.25, 0.4, 0.5, 0.6}, {0.25f, 0.5f}},
        // Events at the loop's ends each fire once as it wraps.
        {"loop wrap", WrapMode::Loop, {0.0f, 1.0f}, 1.0f, {0.5, 1.2, 1.5}, {0.0f, 1.0f, 0.0f}},
        // Playing backwards, through the start into the previous cycle.
        {"loop backward", WrapMode::Loop, {0.25f, 0.75f}, -1.0f, {0.2, 0.5, 1.2, 1.4}, {0.75f, 0.25f, 0.75f}},
        // A bounce at the stop fires an event lying there once; back down the half cycle after it.
        {"ping-pong stop", WrapMode::PingPong, {0.5f, 1.0f}, 1.0f, {0.6, 1.2, 1.6}, {0.5f, 1.0f, 0.5f}},
        // A bounce at the start likewise.
        {"ping-pong start",
         WrapMode::PingPong,
         {0.0f, 0.5f},
         1.0f,
         {0.6, 1.2, 1.6, 2.2, 2.6},
         {0.0f, 0.5f, 0.5f, 0.0f, 0.5f}},
        // Past the stop the unclamped time decides.
        {"clamp forever", WrapMode::ClampForever, {0.5f, 1.2f}, 1.0f, {1.1, 1.3}, {0.5f, 1.2f}},
        {"once past stop", WrapMode::Once, {0.5f, 1.2f}, 1.0f, {1.1}, {0.5f}},
        // No wrap mode: nothing fires.
        {"unknown", static_cast<WrapMode>(3), {0.25f}, 1.0f, {0.5}, {}},
    };
    for (const WalkCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_Received.clear();
        // Clip and state are new for every case, so no cursor position or stop carries over from
        // the case before.
        AnimationClip* clip = NewClip(c.events);
        AnimationState state;
        StartState(state, clip, c.mode);
        if (c.speed < 0.0f)
        {
            // Backwards from 0.9.
            state.m_Speed = state.m_EffectiveSpeed = c.speed;
            // The global time stays at 0, so the first update at 0.2 moves the state from 0.9 to
            // 0.7. The time is set after the speed, so the cursor is looked up for backward play.
            state.SetStateTime(0.9);
        }
        for (double time : c.times)
            state.AdvanceState(time, probe);
        // Exact comparison is sound here: the values are the events' own float parameters passed
        // through, not times computed by the walk.
        EXPECT_EQ(Hits(), c.fired);
    }
}

TEST_F(AnimationEventTest, UnknownWrapModeLogsAndAdvancesUnwrapped)
{
    AnimationClip* clip = NewClip({0.25f});
    AnimationState state;
    StartState(state, clip, static_cast<WrapMode>(3));
    LogCapture log;
    state.AdvanceState(1.5, probe);
    state.AdvanceState(1.75, probe);
    // One message per update, not one per state.
    EXPECT_EQ(log.Count("Unknown wrapMode"), 2u);
    // In a loop over [0, 1] this would be 0.75. With a mode that is not known the time is left as
    // it is.
    EXPECT_FLOAT_EQ(state.m_WrappedTime, 1.75f);
    EXPECT_TRUE(g_Received.empty());
}

TEST_F(AnimationEventTest, SeeksFromTheTimeSetFromOutside)
{
    AnimationClip* clip = NewClip({0.2f, 0.4f});
    AnimationState state;
    StartState(state, clip, WrapMode::Default, 0.0f, 1.0f);
    state.AdvanceState(0.1, probe); // the cursor now on 0.2
    // Past the last event: nothing at the next update.
    state.SetStateTime(0.8);
    // The step is 0.1, from the 0.8 just set to 0.9. The cursor must not stay on 0.2 from the
    // earlier update, or both events would fire here.
    state.AdvanceState(0.2, probe);
    EXPECT_TRUE(Hits().empty());
    EXPECT_EQ(state.GetEventCursorState(), EventCursorState::Exhausted);
    // Exactly at an event: it fires at the next forward update.
    state.SetStateTime(0.4);
    // The step is 0.05, from 0.4 to 0.45. An event lying exactly on the time that was set counts
    // as still ahead.
    state.AdvanceState(0.25, probe);
    EXPECT_EQ(Hits(), std::vector<float>({0.4f}));
}

TEST_F(AnimationEventTest, HandlerThatStopsTheStateEndsTheWalk)
{
    AnimationClip* clip = NewClip({0.2f, 0.4f});
    AnimationState state;
    StartState(state, clip, WrapMode::Loop);
    g_State = &state;
    g_OnHit = [](float) { g_State->StopState(); };
    // The step to 0.5 would pass both events. The handler stops the state at the first one, so 0.4
    // must not fire.
    state.AdvanceState(0.5, probe);
    EXPECT_EQ(Hits(), std::vector<float>({0.2f}));
    EXPECT_FALSE(state.IsEnabled());
    // StopState rewinds to 0, and the interrupted update must not write its own target of 0.5 over
    // that.
    EXPECT_EQ(state.m_Time, 0.0);
    EXPECT_FLOAT_EQ(state.m_WrappedTime, 0.0f);
}

TEST_F(AnimationEventTest, HandlerThatTurnsTheStateRestsItOnTheEvent)
{
    AnimationClip* clip = NewClip({0.5f});
    AnimationState state;
    StartState(state, clip, WrapMode::Loop);
    g_State = &state;
    // As a speed change from a script: reversed, the cursor to be found again.
    g_TurnSpeed = -1.0f;
    g_OnHit = &TurnState;
    // The step would end at 0.7, but the handler reverses the state at 0.5. The remaining 0.2 is
    // dropped, neither played forwards nor backwards.
    state.AdvanceState(0.7, probe);
    EXPECT_EQ(Hits(), std::vector<float>({0.5f}));
    EXPECT_NEAR(state.m_Time, 0.5, 1e-6);
    EXPECT_FLOAT_EQ(state.m_WrappedTime, 0.5f);
    // TurnState asked for a new seek, and the same update has already carried it out.
    EXPECT_EQ(state.GetEventCursorState(), EventCursorState::Valid);
    // Going back from the event does not fire it again.
    g_OnHit = nullptr;
    state.AdvanceState(0.8, probe);
    EXPECT_EQ(Hits().size(), 1u);
    // The step from 0.7 to 0.8 at speed -1 goes from 0.5 down to 0.4.
    EXPECT_NEAR(state.m_WrappedTime, 0.4f, 1e-6);

    // Turned to a standstill instead, the cursor rests on the event.
    g_Received.clear();
    AnimationState resting;
    StartState(resting, clip, WrapMode::Loop);
    g_State = &resting;
    g_TurnSpeed = 0.0f;
    g_OnHit = &TurnState;
    resting.AdvanceState(0.7, probe);
    EXPECT_EQ(resting.GetEventCursorState(), EventCursorState::Resting);
    // At speed 0 there is no direction in which to pick a next event, so the cursor stays on the
    // one that fired, index 0 in this clip.
    EXPECT_EQ(resting.m_EventIndex, 0);
    EXPECT_FLOAT_EQ(resting.m_WrappedTime, 0.5f);
}

TEST_F(AnimationEventTest, InactiveOwnerFiresNothingAndTheWalkGoesOn)
{
    AnimationClip* clip = NewClip({0.2f});
    AnimationState state;
    StartState(state, clip, WrapMode::Default);
    GameObjectSetActive(*gameObject, false);
    // FireEvent refuses the inactive object at 0.2, and that refusal must not be taken for a stop:
    // the state still reaches 0.5.
    state.AdvanceState(0.5, probe);
    EXPECT_TRUE(g_Received.empty());
    EXPECT_FLOAT_EQ(state.m_WrappedTime, 0.5f);
}
} // namespace
