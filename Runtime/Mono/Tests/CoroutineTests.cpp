/*
 * Runs scripted coroutines through the real time, behaviour and delayed-call managers and checks
 * in which frame, pass and order their steps run. A Recorder script's enumerator bodies call
 * Record, which stamps a tag with the current frame and pass into one shared Recording. The
 * fixture's Frame moves the clock, steps the managers in a fixed order and sets that pass before
 * each stage; tests then compare Tags() with the expected sequence. SetUp must come first, since
 * it resets the Recording, hooks the log and notes the baseline behind LiveRecords, which shows
 * whether coroutine records were freed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace coroutinetests
{
// Used three times: to register the test assembly here, to look up the class in SetUp, and in the
// SCRIPTING_CLASS registration at the end. All three must agree, or SetUp finds no Recorder class.
inline constexpr const char* kAssembly = "CoroutineTests.dll";
REGISTER_MONO_TEST_ASSEMBLY(kAssembly);

// The pass a step ran in, set by the test's frame driver.
enum class Pass
{
    // Seen by steps that run outside Frame, such as the first step, which runs inside the
    // StartCoroutine call made by a test.
    kNone,
    kStartup,
    kFixed,
    kUpdate,
    kLateUpdate,
    kEndOfFrame,
};

// One recorded step. The tag is a copy, while frame and pass are the values current when the step
// ran, so later frames don't change them.
struct Event
{
    std::string tag;
    int frame;
    Pass pass;
};

struct Recording
{
    std::vector<Event> events;
    // Counts calls of Frame since the last reset. SetUp resets it after its own warm-up frame, so
    // 0 means "during the start" and the first Frame() of a test is frame 1.
    int frame = 0;
    Pass pass = Pass::kNone;
    float seconds = 0.0f;                // what YieldSeconds waits
    const char* tag = "tagged";          // what the next TaggedTick records (a string literal)
    GameObject* destroyTarget = nullptr; // what DestroysOnResume destroys
};

// One instance per process, shared by the script bodies and the fixture, because the bodies are
// static and can't reach the fixture's members. SetUp and TearDown assign a fresh Recording so
// nothing carries over between tests.
Recording& Rec()
{
    static Recording recording;
    return recording;
}

void Record(const char* tag)
{
    Rec().events.push_back(Event{tag, Rec().frame, Rec().pass});
}

// Drops frame and pass, so a test can compare the whole order of steps in a single expectation.
std::vector<std::string> Tags()
{
    std::vector<std::string> tags;
    for (const Event& event : Rec().events)
        tags.push_back(event.tag);
    return tags;
}

// Returns the earliest event with the tag, or null if there is none. The pointer goes into the
// events vector, so a later Record or clear can leave it dangling; use it before running more
// frames.
const Event* FindEvent(const char* tag)
{
    for (const Event& event : Rec().events)
        if (event.tag == tag)
            return &event;
    return nullptr;
}

struct Recorder;
// Declared ahead because Recorder's bodies call it, while its definition reads a member and so
// needs the complete type.
MonoBehaviour& NativeOf(Recorder* self);

// The fixture script: each method returns an enumerator whose body records what it does.
struct Recorder : RazezAraruz::MonoBehaviour
{
    // The member list in Recorder.members.inc is included three times: here to declare, and near
    // the end to define and to register. A new script method needs its entry there as well as an
    // inline definition below. The Body functions are static, so a test can also build an
    // enumerator from one directly, without starting it by name.
    SCRIPTING_OBJECT(Recorder, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/Recorder.members.inc"

    static scripting::CoroutineBody NeverYieldsBody()
    {
        // The co_return makes this function a coroutine; without it there would be no suspension
        // keyword in the body and it would not compile as one.
        Record("a");
        co_return;
    }
    static scripting::CoroutineBody YieldNullBody()
    {
        Record("a");
        co_yield nullptr;
        Record("b");
    }
    // Shared by the yield kinds that need nothing but an instance of a class: the fixed-update,
    // end-of-frame and plain object cases differ just in klass.
    static scripting::CoroutineBody YieldObjectBody(scripting::ClassRecord* klass)
    {
        Record("a");
        co_yield scripting::ObjectNew(klass);
        Record("b");
    }
    static scripting::CoroutineBody YieldSecondsBody(float seconds)
    {
        Record("a");
        RazezAraruz::WaitForSeconds* wait = static_cast<RazezAraruz::WaitForSeconds*>(
            scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::WaitForSeconds>::Get()));
        wait->m_Seconds = seconds;
        co_yield wait;
        Record("b");
    }
    static scripting::CoroutineBody InnerBody()
    {
        Record("inner-a");
        co_yield nullptr;
        Record("inner-b");
    }
    static scripting::CoroutineBody OuterBody()
    {
        Record("outer-a");
        // The inner enumerator is yielded as a value, not started here. Its first step still runs
        // during the outer start, which gives "outer-a", "inner-a" before any frame.
        co_yield scripting::CoroutineEnumerator::Create(InnerBody());
        Record("outer-b");
    }
    // Has no end, so a test that starts it must stop it, or its record stays counted in
    // LiveRecords. The tag pointer is copied into the coroutine frame and must stay valid that
    // long, which the string literals passed in do.
    static scripting::CoroutineBody TickForeverBody(const char* tag)
    {
        for (;;)
        {
            Record(tag);
            co_yield nullptr;
        }
    }
    static scripting::CoroutineBody OuterForeverBody()
    {
        Record("outer");
        co_yield scripting::CoroutineEnumerator::Create(TickForeverBody("inner"));
        // Not reached, since the inner enumerator loops for ever; "outer-after" in a result would
        // mean the outer one was resumed too early.
        Record("outer-after");
    }
    static scripting::CoroutineBody WaitHeldBody(Recorder* self)
    {
        Record("wait-a");
        // m_Held is read when this step runs, that is, inside the start. A test has to set it
        // before starting WaitHeld and may clear it afterwards without changing what the coroutine
        // waits for.
        co_yield self->m_Held;
        Record("wait-b");
    }
    static scripting::CoroutineBody StopsItselfBody(Recorder* self)
    {
        Record("a");
        co_yield nullptr;
        Record("b");
        // The name must be the one the coroutine was started with. The body is still running here,
        // so it goes on to its next co_yield; the stop shows in that yield not being honoured, and
        // "c" is not recorded.
        MonoBehaviourStopCoroutine(NativeOf(self), "StopsItself");
        co_yield nullptr;
        Record("c");
    }
    static scripting::CoroutineBody ThrowsBody()
    {
        Record("a");
        co_yield nullptr;
        // Raised after the first yield, so the start itself succeeds and the exception comes out
        // of a resumed step.
        scripting::Raise(scripting::ExceptionNewArgument("broken step", "step"));
    }
    // Keeps a managed string and fresh yields alive across collections.
    static scripting::CoroutineBody KeepsLocalsBody()
    {
        // The string is referenced from this body's locals alone, so the collector has to find it
        // through the coroutine frame. Were it missed, the comparison after a collection could
        // fail and record "corrupt".
        scripting::String* text = scripting::StringNew("kept across steps");
        for (int i = 0; i < 4; ++i)
        {
            // Collections run on both sides of the yield: before it while the string is held by a
            // running step, and after it once the frame has been suspended and resumed. Record
            // comes after the yield, so the start records nothing and the four resumes give four
            // tags.
            scripting::CollectGarbage();
            co_yield scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::WaitForFixedUpdate>::Get());
            scripting::CollectGarbage();
            Record(scripting::StringEqualsUtf8(text, "kept across steps") ? "intact" : "corrupt");
        }
    }

    // Each step: records, stops every "Tick" coroutine of its behaviour, yields null.
    static scripting::CoroutineBody StopsTicksBody(Recorder* self)
    {
        for (;;)
        {
            Record("stopper");
            MonoBehaviourStopCoroutine(NativeOf(self), "Tick");
            co_yield nullptr;
        }
    }
    // Yields null once; the resumed step destroys the chosen game object.
    static scripting::CoroutineBody DestroysOnResumeBody()
    {
        co_yield nullptr;
        Record("destroyer");
        // Destroys the object while its own coroutine is in the middle of a step. The target must
        // be set in the Recording before the frame that resumes this body.
        monotests::MonoTest::Destroy(Rec().destroyTarget);
        co_yield nullptr;
        Record("destroyer-after");
    }
};

inline scripting::IEnumerator* Recorder::NeverYields()
{
    return scripting::CoroutineEnumerator::Start(NeverYieldsBody());
}
inline scripting::IEnumerator* Recorder::TaggedTick()
{
    // The tag is read when the method is called, not at each tick. Setting Rec().tag before every
    // start therefore gives several coroutines of one method their own tags.
    return scripting::CoroutineEnumerator::Start(TickForeverBody(Rec().tag));
}
inline scripting::IEnumerator* Recorder::StopsTicks()
{
    return scripting::CoroutineEnumerator::Start(StopsTicksBody(this));
}
inline scripting::IEnumerator* Recorder::DestroysOnResume()
{
    return scripting::CoroutineEnumerator::Start(DestroysOnResumeBody());
}
inline scripting::IEnumerator* Recorder::YieldNull()
{
    return scripting::CoroutineEnumerator::Start(YieldNullBody());
}
inline scripting::IEnumerator* Recorder::YieldZeroSeconds()
{
    return scripting::CoroutineEnumerator::Start(YieldSecondsBody(0.0f));
}
inline scripting::IEnumerator* Recorder::YieldSeconds()
{
    // Reads the wait at the call, so a test sets Rec().seconds before starting it; changing it
    // later has no effect on this coroutine.
    return scripting::CoroutineEnumerator::Start(YieldSecondsBody(Rec().seconds));
}
inline scripting::IEnumerator* Recorder::YieldFixed()
{
    return scripting::CoroutineEnumerator::Start(
        YieldObjectBody(scripting::ManagedClassOf<RazezAraruz::WaitForFixedUpdate>::Get()));
}
inline scripting::IEnumerator* Recorder::YieldEndOfFrame()
{
    return scripting::CoroutineEnumerator::Start(
        YieldObjectBody(scripting::ManagedClassOf<RazezAraruz::WaitForEndOfFrame>::Get()));
}
inline scripting::IEnumerator* Recorder::YieldOther()
{
    return scripting::CoroutineEnumerator::Start(YieldObjectBody(scripting::ObjectClass()));
}
inline scripting::IEnumerator* Recorder::Outer()
{
    return scripting::CoroutineEnumerator::Start(OuterBody());
}
inline scripting::IEnumerator* Recorder::OuterForever()
{
    return scripting::CoroutineEnumerator::Start(OuterForeverBody());
}
inline scripting::IEnumerator* Recorder::Tick()
{
    return scripting::CoroutineEnumerator::Start(TickForeverBody("tick"));
}
inline scripting::IEnumerator* Recorder::WaitHeld()
{
    return scripting::CoroutineEnumerator::Start(WaitHeldBody(this));
}
inline scripting::IEnumerator* Recorder::StopsItself()
{
    return scripting::CoroutineEnumerator::Start(StopsItselfBody(this));
}
inline scripting::IEnumerator* Recorder::Throws()
{
    return scripting::CoroutineEnumerator::Start(ThrowsBody());
}
inline scripting::IEnumerator* Recorder::KeepsLocals()
{
    return scripting::CoroutineEnumerator::Start(KeepsLocalsBody());
}
// Returns no enumerator. The tests pass its method record to the engine functions to check that
// they refuse it, so "plain" should not show up in their results.
inline void Recorder::NotACoroutine()
{
    Record("plain");
}

MonoBehaviour& NativeOf(Recorder* self)
{
    // The managed object carries its native behaviour in m_CachedPtr; the reference is valid while
    // that behaviour exists.
    return *static_cast<MonoBehaviour*>(self->m_CachedPtr);
}

// A native operation whose completion the test decides.
class TestOperation final : public AsyncOperation
{
public:
    // The label matches the one given to NEW_WITH_LABEL where the tests create the operation; keep
    // the two the same.
    TestOperation() : AsyncOperation(kMemDefault) {}
    bool IsDone() const override { return m_Done; }
    float GetProgress() const override { return m_Done ? 1.0f : 0.0f; }
    // Only feeds IsDone and GetProgress. Setting it resumes nobody; a test also has to call
    // InvokeCompletionEvent.
    bool m_Done = false;
};

struct CapturedLog
{
    std::string message;
    std::string strippedStackTrace;
    uint32_t mode;
    int32_t instanceID;
};

// Receives the fixture's logs vector as userData, so it must be registered with that same pointer.
// The text is copied, and null becomes an empty string because a std::string can't be built from a
// null pointer.
void CaptureLog(void* userData, const LogEntry& entry, LogType, bool)
{
    static_cast<std::vector<CapturedLog>*>(userData)->push_back(CapturedLog{
        entry.message != nullptr ? entry.message : "",
        entry.strippedStackTrace != nullptr ? entry.strippedStackTrace : "", entry.mode, entry.instanceId});
}

// Swallows console output, so the errors these tests provoke on purpose don't fill the test run's
// output. Checks on messages use the entries gathered by CaptureLog instead.
int QuietConsole(int, const char*, va_list)
{
    return 0;
}

class CoroutineTest : public monotests::MonoTest
{
protected:
    // Before the first test's memory baseline: the internal calls (the Coroutine finalizer's among
    // them) enter the runtime's table once for the process.
    static void SetUpTestSuite() { RegisterAllIcalls(); }

    // The base fixture comes first, since the steps after it use the runtime. A fatal failure here
    // makes googletest skip the test body, so tests can use klass, gameObject and behaviour
    // without checking them again.
    void SetUp() override
    {
        MonoTest::SetUp();
        Rec() = Recording{};
        SetConsoleHook(&QuietConsole);
        RegisterLogEntryCallback(&CaptureLog, &logs);
        // Taken before the test starts any coroutine, so records that already exist in the process
        // don't count against it.
        baseline = CoroutineLiveRecordCount();
        klass = monotests::FixtureClass(kAssembly, "CoroutineTests", "Recorder");
        ASSERT_NE(klass, nullptr);
        gameObject = NewGameObject("Runner");
        ASSERT_NE(gameObject, nullptr);
        behaviour = AddScript(*gameObject, klass);
        ASSERT_NE(behaviour, nullptr);
        // The clock is running from here: frame 1 is the first frame after the start.
        Frame();
        // Forgets the warm-up frame, which puts the counter back to 0. The captured logs are not
        // cleared here.
        Rec() = Recording{};
    }
    void TearDown() override
    {
        // What the test recorded is freed before the memory labels are compared.
        Rec() = Recording{};
        // Swapping with an empty vector gives the buffer back; clear() would keep the capacity
        // allocated and it would count in the comparison.
        std::vector<CapturedLog>().swap(logs);
        UnregisterLogEntryCallback(&CaptureLog, &logs);
        SetConsoleHook(nullptr);
        MonoTest::TearDown();
    }

    // One frame of the real managers, recording the pass each step ran in.
    void Frame(double seconds = 0.025)
    {
        ++Rec().frame;
        clock.Advance(seconds);
        TimeManager& time = GetTimeManager();
        DelayedCallManager& calls = GetDelayedCallManager();
        time.Update();
        Rec().pass = Pass::kStartup;
        calls.Update(DelayedCallMode::kStartup);
        // May run any number of times in a frame, depending on how much fixed time has built up,
        // so a coroutine waiting for a fixed step can advance more than once per frame.
        while (time.StepFixedTime())
        {
            Rec().pass = Pass::kFixed;
            GetFixedBehaviourManager().Update();
            calls.Update(DelayedCallMode::kFixedStep);
        }
        Rec().pass = Pass::kUpdate;
        GetBehaviourManager().Update();
        calls.Update(DelayedCallMode::kFrameRate);
        Rec().pass = Pass::kLateUpdate;
        GetLateBehaviourManager().Update();
        // Frame-rate calls are run a second time here. A resume expected in kUpdate must thus have
        // run in the earlier call, and a next-frame resume must not fire again in this one.
        calls.Update(DelayedCallMode::kFrameRate);
        Rec().pass = Pass::kEndOfFrame;
        calls.Update(DelayedCallMode::kEndOfFrame);
        // Steps started by the test between frames are then marked as outside the loop.
        Rec().pass = Pass::kNone;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    ScriptingObjectPtr Instance() { return behaviour->GetInstance(); }
    // The cast holds because SetUp attaches the script with Recorder's own class.
    Recorder* Script() { return reinterpret_cast<Recorder*>(Instance()); }
    ScriptingMethodPtr Method(const char* name) { return ScriptingFindMethodInClass(klass, name); }

    // What the collector does for an unreachable Coroutine object: its finalizer, through the internal
    // call (it clears the object's pointer, so a later collection finds nothing to release).
    static void Finalize(ScriptingObjectPtr managed)
    {
        scripting::MethodRecord* finalize =
            scripting::ClassGetMethodFromName(GetCoreScriptingClasses().coroutine, "Finalize", 0);
        ASSERT_NE(finalize, nullptr);
        scripting::Exception* exception = nullptr;
        scripting::RuntimeInvoke(finalize, managed, nullptr, 0, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(CoroutineFromManaged(managed), nullptr);
    }

    // Looks for a part of any message since SetUp. Because old entries stay, a test that needs to
    // know when a message appeared checks that it is absent first, as the second-waiter test does.
    bool Logged(const char* text) const
    {
        for (const CapturedLog& log : logs)
            if (log.message.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The difference is unsigned: with a baseline of 3 and a count of 2 it wraps to a huge number,
    // so freeing a record too many fails the checks as well as leaking one does.
    size_t LiveRecords() const { return CoroutineLiveRecordCount() - baseline; }

    std::vector<CapturedLog> logs;
    size_t baseline = 0;
    ScriptingClassPtr klass = nullptr;
    GameObject* gameObject = nullptr;
    MonoBehaviour* behaviour = nullptr;
};

// ---- Yield kinds ----

struct YieldCase
{
    const char* method;
    // Matters to YieldSeconds alone; YieldZeroSeconds passes its own zero.
    float seconds;
    int resumeFrame; // -1: finishes inside StartCoroutine
    Pass resumePass;
};

// Names the case in test listings (the default prints the bytes, pointers included).
void PrintTo(const YieldCase& c, std::ostream* out)
{
    *out << c.method;
}

class CoroutineYieldTest : public CoroutineTest, public ::testing::WithParamInterface<YieldCase>
{
};

// The start runs the body up to its first yield, so "a" is there before any frame. For
// YieldSeconds with 0.06 s, frames of 0.025 s bring the clock to 0.025, 0.05 and 0.075 past the
// start, so "b" is due in frame 3.
TEST_P(CoroutineYieldTest, ResumesInTheExpectedFrameAndPass)
{
    const YieldCase& c = GetParam();
    Rec().seconds = c.seconds;
    Coroutine* record = MonoBehaviourStartCoroutine(*behaviour, c.method, nullptr);
    ASSERT_EQ(Tags(), std::vector<std::string>{"a"});
    if (c.resumeFrame < 0)
    {
        EXPECT_EQ(record, nullptr);
        EXPECT_EQ(LiveRecords(), 0u);
        EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
        return;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(behaviour->GetActiveCoroutines().IsEmpty());
    // One frame more than needed, so that a second, unwanted resume would show up as a third event
    // in the count below.
    Frames(c.resumeFrame + 1);
    const Event* resumed = FindEvent("b");
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->frame, c.resumeFrame);
    EXPECT_EQ(resumed->pass, c.resumePass);
    EXPECT_EQ(Rec().events.size(), 2u);
    EXPECT_EQ(LiveRecords(), 0u);
    EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
}

// The method name also serves as the test name, so it must be unique in the list and made of
// characters googletest accepts.
INSTANTIATE_TEST_SUITE_P(Kinds, CoroutineYieldTest,
                         ::testing::Values(YieldCase{"NeverYields", 0.0f, -1, Pass::kNone},
                                           YieldCase{"YieldNull", 0.0f, 1, Pass::kUpdate},
                                           YieldCase{"YieldZeroSeconds", 0.0f, 1, Pass::kUpdate},
                                           YieldCase{"YieldSeconds", 0.06f, 3, Pass::kUpdate},
                                           YieldCase{"YieldFixed", 0.0f, 1, Pass::kFixed},
                                           YieldCase{"YieldEndOfFrame", 0.0f, 1, Pass::kEndOfFrame},
                                           YieldCase{"YieldOther", 0.0f, 1, Pass::kUpdate}),
                         [](const ::testing::TestParamInfo<YieldCase>& info)
                         { return std::string(info.param.method); });

TEST_F(CoroutineTest, ManagedStartOfACoroutineThatNeverYieldsAnswersNull)
{
    EXPECT_EQ(MonoBehaviourStartCoroutineManaged(*behaviour, "NeverYields", nullptr), nullptr);
    EXPECT_EQ(Tags(), std::vector<std::string>{"a"});
    EXPECT_EQ(LiveRecords(), 0u);
}

// Both first steps run in the start. In frame 1 the inner body ends and the outer one continues
// straight away, so the two extra frames should add nothing.
TEST_F(CoroutineTest, NestedEnumeratorRunsAndTheOuterResumesWhenItEnds)
{
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "Outer", nullptr), nullptr);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"outer-a", "inner-a"}));
    Frames(3);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"outer-a", "inner-a", "inner-b", "outer-b"}));
    // The outer coroutine goes on inside the inner one's last step.
    EXPECT_EQ(FindEvent("outer-b")->frame, FindEvent("inner-b")->frame);
    EXPECT_EQ(FindEvent("inner-b")->frame, 1);
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, FinishedCoroutineObjectResumesTheYielderAtOnce)
{
    ScriptingObjectPtr first = MonoBehaviourStartCoroutineManaged(*behaviour, "YieldNull", nullptr);
    ASSERT_NE(first, nullptr);
    Frames(2);
    ASSERT_NE(FindEvent("b"), nullptr);
    Coroutine* record = CoroutineFromManaged(first);
    ASSERT_NE(record, nullptr);
    // The run is over, yet the record can still be read, because the managed object returned by
    // the start keeps it alive.
    EXPECT_TRUE(record->m_DoneRunning);
    Script()->m_Held = first;
    // Both halves run inside the start: no record remains.
    EXPECT_EQ(MonoBehaviourStartCoroutine(*behaviour, "WaitHeld", nullptr), nullptr);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"a", "b", "wait-a", "wait-b"}));
    Script()->m_Held = nullptr;
    // The finished record is kept for the managed object and freed with it.
    EXPECT_EQ(LiveRecords(), 1u);
    Finalize(first);
    EXPECT_EQ(LiveRecords(), 0u);
}

// The awaited coroutine waits 0.06 s and ends in frame 3, which resumes the first waiter. The
// second has recorded "wait-a" but gets no "wait-b", so the result holds two of the former and one
// of the latter.
TEST_F(CoroutineTest, SecondWaiterOnOneCoroutineIsLoggedAndNeverResumes)
{
    Rec().seconds = 0.06f;
    ScriptingObjectPtr awaited = MonoBehaviourStartCoroutineManaged(*behaviour, "YieldSeconds", nullptr);
    ASSERT_NE(awaited, nullptr);
    Script()->m_Held = awaited;
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "WaitHeld", nullptr), nullptr);
    EXPECT_FALSE(Logged("Another coroutine is already waiting"));
    // Refused: it holds no way of resuming, so its record ends with the start.
    EXPECT_EQ(MonoBehaviourStartCoroutine(*behaviour, "WaitHeld", nullptr), nullptr);
    EXPECT_TRUE(
        Logged("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
               "wait for another coroutine!"));
    Script()->m_Held = nullptr;
    Frames(5);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"a", "wait-a", "wait-a", "b", "wait-b"}));
    EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
    // What remains is the awaited coroutine's record, held by its managed object; the records of
    // both waiters are gone.
    EXPECT_EQ(LiveRecords(), 1u);
    Finalize(awaited);
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, AsyncOperationYieldedTwiceResumesTheFirstOnCompletionAndTheSecondNextFrame)
{
    TestOperation* operation = NEW_WITH_LABEL(TestOperation, kMemDefault)();
    ScriptingObjectPtr managed = scripting::ObjectNew(GetCoreScriptingClasses().asyncOperation);
    ASSERT_NE(managed, nullptr);
    void* pointer = operation;
    // Ties the managed wrapper to the native operation by writing the pointer into the object's
    // first field, which is where the engine looks for it when the wrapper is yielded.
    std::memcpy(reinterpret_cast<unsigned char*>(managed) + kScriptingFirstFieldOffset, &pointer,
                sizeof pointer);
    Script()->m_Held = managed;

    Coroutine* first = MonoBehaviourStartCoroutine(*behaviour, "WaitHeld", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(operation->HasCompletionCallback());
    EXPECT_EQ(operation->GetRefCount(), 2); // the creator's and the waiting coroutine's
    // The operation has room for one waiter. The refused coroutine isn't dropped but falls back to
    // waiting one frame, so the "wait-b" after the next Frame() belongs to it.
    MonoBehaviourStartCoroutine(*behaviour, "WaitHeld", nullptr);
    EXPECT_TRUE(Logged("This asynchronous operation is already being yielded from another coroutine. An "
                       "asynchronous operation can only be yielded once."));
    Frame();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"wait-a", "wait-a", "wait-b"}));

    operation->m_Done = true;
    // Resumes the waiter during this call: the fourth tag is there without another frame.
    operation->InvokeCompletionEvent();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"wait-a", "wait-a", "wait-b", "wait-b"}));
    EXPECT_EQ(LiveRecords(), 0u);
    // The record's reference went with it.
    EXPECT_EQ(operation->GetRefCount(), 1);
    Script()->m_Held = nullptr;
    // Cleared before the operation is released, so the managed object, which may outlive it,
    // doesn't point to freed memory.
    std::memset(reinterpret_cast<unsigned char*>(managed) + kScriptingFirstFieldOffset, 0, sizeof pointer);
    operation->Release();
}

// Stopping has to undo both things the wait set up: the completion callback and the reference on
// the operation. The count of 1 left is the creator's, which the Release at the end gives up.
TEST_F(CoroutineTest, StoppingAWaiterOnAnOperationDropsItsCallbackOnce)
{
    TestOperation* operation = NEW_WITH_LABEL(TestOperation, kMemDefault)();
    ScriptingObjectPtr managed = scripting::ObjectNew(GetCoreScriptingClasses().asyncOperation);
    void* pointer = operation;
    std::memcpy(reinterpret_cast<unsigned char*>(managed) + kScriptingFirstFieldOffset, &pointer,
                sizeof pointer);
    Script()->m_Held = managed;
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "WaitHeld", nullptr), nullptr);
    MonoBehaviourStopCoroutine(*behaviour, "WaitHeld");
    EXPECT_FALSE(operation->HasCompletionCallback());
    EXPECT_EQ(LiveRecords(), 0u);
    EXPECT_EQ(operation->GetRefCount(), 1);
    // Completing later calls nothing.
    operation->m_Done = true;
    operation->InvokeCompletionEvent();
    EXPECT_EQ(Tags(), std::vector<std::string>{"wait-a"});
    Script()->m_Held = nullptr;
    std::memset(reinterpret_cast<unsigned char*>(managed) + kScriptingFirstFieldOffset, 0, sizeof pointer);
    operation->Release();
}

// ---- Stopping ----

TEST_F(CoroutineTest, StopByASharedNameCancelsBothPendingResumes)
{
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "Tick", nullptr), nullptr);
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "Tick", nullptr), nullptr);
    Frame();
    EXPECT_EQ(Tags().size(), 4u);
    MonoBehaviourStopCoroutine(*behaviour, "Tick");
    Frames(2);
    EXPECT_EQ(Tags().size(), 4u);
    EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
    EXPECT_EQ(LiveRecords(), 0u);
}

// Tries a null name, a name nobody uses, a null enumerator and a null record. The coroutine keeps
// ticking through all of them: one step in the start and two in the frames make three.
TEST_F(CoroutineTest, NullOrUnknownNameStopsNothing)
{
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "Tick", nullptr), nullptr);
    MonoBehaviourStopCoroutine(*behaviour, nullptr);
    MonoBehaviourStopCoroutine(*behaviour, "Tock");
    MonoBehaviourStopCoroutineFromEnumerator(*behaviour, nullptr);
    MonoBehaviourStopCoroutineManaged(*behaviour, nullptr);
    Frames(2);
    EXPECT_EQ(Tags().size(), 3u);
    MonoBehaviourStopAllCoroutines(*behaviour);
    Frame();
    EXPECT_EQ(Tags().size(), 3u);
    EXPECT_EQ(LiveRecords(), 0u);
}

// Only the start and frame 1 record anything. If the yield after the stop were still honoured, "c"
// would appear in frame 2, well within the four frames run.
TEST_F(CoroutineTest, StopInsideItsOwnStepIgnoresTheStepsYield)
{
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "StopsItself", nullptr), nullptr);
    Frames(4);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
    EXPECT_EQ(LiveRecords(), 0u);
}

// The inner coroutine has a record and a pending resume of its own, so stopping the outer one by
// name must cancel that too; otherwise "inner" would go on ticking.
TEST_F(CoroutineTest, StoppingAWaiterCancelsTheNestedCoroutine)
{
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "OuterForever", nullptr), nullptr);
    Frame();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"outer", "inner", "inner"}));
    MonoBehaviourStopCoroutine(*behaviour, "OuterForever");
    Frames(3);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"outer", "inner", "inner"}));
    EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, StopByEnumeratorAndByRecord)
{
    ScriptingObjectPtr enumerator = scripting::CoroutineEnumerator::Create(Recorder::TickForeverBody("e"));
    // An enumerator started directly has no method name to stop it by, so it is stopped through
    // the enumerator object. The other coroutine must go on, which is why frame 2 adds just one
    // "tick".
    ScriptingObjectPtr byEnumerator = MonoBehaviourStartCoroutineManaged2(*behaviour, enumerator);
    ASSERT_NE(byEnumerator, nullptr);
    ScriptingObjectPtr byRecord = MonoBehaviourStartCoroutineManaged(*behaviour, "Tick", nullptr);
    ASSERT_NE(byRecord, nullptr);
    Frame();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"e", "tick", "e", "tick"}));
    MonoBehaviourStopCoroutineFromEnumerator(*behaviour, enumerator);
    Frame();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"e", "tick", "e", "tick", "tick"}));
    MonoBehaviourStopCoroutineManaged(*behaviour, CoroutineFromManaged(byRecord));
    Frame();
    EXPECT_EQ(Tags().size(), 5u);
    EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
    // Both records wait for their managed objects.
    EXPECT_EQ(LiveRecords(), 2u);
    Finalize(byEnumerator);
    Finalize(byRecord);
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, DeactivatingTheGameObjectStopsItsCoroutines)
{
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "Tick", nullptr), nullptr);
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "OuterForever", nullptr), nullptr);
    GameObjectSetActive(*gameObject, false);
    EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
    // Counted after the deactivation: one "tick", one "outer" and one "inner" from the starts. The
    // frames that follow must not add to it.
    const size_t before = Tags().size();
    Frames(2);
    EXPECT_EQ(Tags().size(), before);
    EXPECT_EQ(LiveRecords(), 0u);
}

// ---- Next-frame resumes share delayed calls ----

// What a start step does: a tagged coroutine on behaviour x or y, or a plain next-frame delayed
// call (bound to x) that records its tag.
struct ResumeStep
{
    char owner; // 'x', 'y' or 'p' (plain call)
    const char* tag;
};

struct ResumeOrderCase
{
    const char* label;
    std::vector<ResumeStep> steps;
};

void PrintTo(const ResumeOrderCase& c, std::ostream* out)
{
    *out << c.label;
}

bool RecordPlainCall(Object*, void* userData)
{
    Record(static_cast<const char*>(userData));
    return false;
}

class CoroutineResumeOrderTest : public CoroutineTest, public ::testing::WithParamInterface<ResumeOrderCase>
{
};

// Resumes scheduled one after another run in that order next frame, whether they share a delayed
// call (same behaviour, nothing scheduled in between) or not, and keep it frame after frame.
TEST_P(CoroutineResumeOrderTest, ResumesRunInTheOrderTheyWereScheduled)
{
    const ResumeOrderCase& c = GetParam();
    GameObject* other = NewGameObject("Other");
    ASSERT_NE(other, nullptr);
    MonoBehaviour* y = AddScript(*other, klass);
    ASSERT_NE(y, nullptr);
    // Two expectations are built: first holds every step, while everyFrame leaves out plain calls,
    // which run once. For PlainCallBetween that is x1, x2, plain, x3 in the first frame and x1,
    // x2, x3 in the later ones.
    std::vector<std::string> everyFrame;
    std::vector<std::string> first;
    for (const ResumeStep& step : c.steps)
    {
        if (step.owner == 'p')
        {
            // Uses the next-frame and frame-rate modes so that it falls due together with the
            // coroutine resumes. The tag is a string literal and outlives the call; the const_cast
            // just fits it to void*, and RecordPlainCall reads it as const again.
            ASSERT_NE(GetDelayedCallManager().CallDelayed(
                          &RecordPlainCall, behaviour, 0.0f, const_cast<char*>(step.tag), 0.0f, nullptr,
                          DelayedCallMode::kFrameRate | DelayedCallMode::kNextFrame),
                      nullptr);
            first.push_back(step.tag);
            continue;
        }
        Rec().tag = step.tag;
        ASSERT_NE(MonoBehaviourStartCoroutine(step.owner == 'x' ? *behaviour : *y, "TaggedTick", nullptr),
                  nullptr);
        first.push_back(step.tag);
        everyFrame.push_back(step.tag);
    }
    // Starting the coroutines recorded their first ticks; these are dropped so that the comparison
    // covers resumes only.
    Rec().events.clear();
    Frame();
    EXPECT_EQ(Tags(), first) << c.label;
    for (const Event& event : Rec().events)
        EXPECT_EQ(event.pass, Pass::kUpdate) << c.label << ": " << event.tag;
    for (int frame = 0; frame < 2; ++frame)
    {
        Rec().events.clear();
        Frame();
        EXPECT_EQ(Tags(), everyFrame) << c.label << ", frame " << frame + 2;
    }
    // The second behaviour sits on another game object and needs its own stop. LiveRecords counts
    // the records of both.
    MonoBehaviourStopAllCoroutines(*y);
    MonoBehaviourStopAllCoroutines(*behaviour);
    Rec().events.clear();
    Frame();
    EXPECT_TRUE(Tags().empty()) << c.label;
    EXPECT_EQ(LiveRecords(), 0u) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Interleavings, CoroutineResumeOrderTest,
    ::testing::Values(
        ResumeOrderCase{"OneBehaviour", {{'x', "x1"}, {'x', "x2"}, {'x', "x3"}}},
        ResumeOrderCase{"Alternating", {{'x', "x1"}, {'y', "y1"}, {'x', "x2"}, {'y', "y2"}}},
        ResumeOrderCase{"OtherBehaviourBetween", {{'x', "x1"}, {'x', "x2"}, {'y', "y1"}, {'x', "x3"}}},
        ResumeOrderCase{"PlainCallBetween", {{'x', "x1"}, {'x', "x2"}, {'p', "plain"}, {'x', "x3"}}},
        ResumeOrderCase{"PlainCallFirst", {{'p', "plain"}, {'x', "x1"}, {'x', "x2"}}}),
    [](const ::testing::TestParamInfo<ResumeOrderCase>& info) { return std::string(info.param.label); });

// A resume made in a later frame does not join the resumes still pending from the frame before:
// it waits for its own next frame.
TEST_F(CoroutineTest, AResumeOfALaterFrameWaitsForItsOwnNextFrame)
{
    Rec().tag = "early";
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "TaggedTick", nullptr), nullptr);
    // The time moves on without a delayed-call pass: frame 1 starts.
    ++Rec().frame;
    clock.Advance(0.025);
    GetTimeManager().Update();
    Rec().tag = "late";
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "TaggedTick", nullptr), nullptr);
    Rec().events.clear();
    // Called directly instead of through Frame(), which would move the clock on and make "late"
    // due as well.
    GetDelayedCallManager().Update(DelayedCallMode::kFrameRate);
    EXPECT_EQ(Tags(), std::vector<std::string>{"early"});
    Rec().events.clear();
    Frame();
    // "late" was scheduled before "early" resumed and scheduled again, both for frame 2.
    EXPECT_EQ(Tags(), (std::vector<std::string>{"late", "early"}));
    EXPECT_EQ(Rec().events.back().frame, 2);
    MonoBehaviourStopAllCoroutines(*behaviour);
    EXPECT_EQ(LiveRecords(), 0u);
}

struct StopInBatchCase
{
    const char* label;
    bool stopperFirst;
    std::vector<std::string> nextFrame;
};

void PrintTo(const StopInBatchCase& c, std::ostream* out)
{
    *out << c.label;
}

class CoroutineStopInBatchTest : public CoroutineTest, public ::testing::WithParamInterface<StopInBatchCase>
{
};

// A step that stops coroutines whose resumes share its delayed call: those not yet run never run;
// those already run were stopped after their step and are not resumed again.
TEST_P(CoroutineStopInBatchTest, StoppedCoroutinesOfTheSameRunAreNotResumed)
{
    const StopInBatchCase& c = GetParam();
    if (c.stopperFirst)
    {
        ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "StopsTicks", nullptr), nullptr);
    }
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "Tick", nullptr), nullptr);
    Coroutine* tick = MonoBehaviourStartCoroutine(*behaviour, "Tick", nullptr);
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(CoroutineHasPendingResume(*behaviour, tick));
    if (!c.stopperFirst)
    {
        ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "StopsTicks", nullptr), nullptr);
    }
    // The stopper's first step ran before the ticks started, or stopped them as it ran (the record
    // is only compared, never read).
    EXPECT_EQ(CoroutineHasPendingResume(*behaviour, tick), c.stopperFirst);
    Rec().events.clear();
    Frame();
    EXPECT_EQ(Tags(), c.nextFrame) << c.label;
    Rec().events.clear();
    Frame();
    EXPECT_EQ(Tags(), std::vector<std::string>{"stopper"}) << c.label;
    MonoBehaviourStopAllCoroutines(*behaviour);
    EXPECT_EQ(LiveRecords(), 0u) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Orders, CoroutineStopInBatchTest,
                         ::testing::Values(StopInBatchCase{"StopperFirst", true, {"stopper"}},
                                           StopInBatchCase{"StopperLast", false, {"stopper"}}),
                         [](const ::testing::TestParamInfo<StopInBatchCase>& info)
                         { return std::string(info.param.label); });

// A step that destroys its own game object ends the run: the behaviour's other coroutines resumed
// by the same delayed call never run, and nothing is left behind.
TEST_F(CoroutineTest, DestroyingTheBehaviourInsideARunOfResumesEndsIt)
{
    // Uses a second game object, so the fixture's own behaviour survives to show that other
    // coroutines still run in the same frame.
    GameObject* doomed = NewGameObject("Doomed");
    ASSERT_NE(doomed, nullptr);
    MonoBehaviour* victim = AddScript(*doomed, klass);
    ASSERT_NE(victim, nullptr);
    Rec().destroyTarget = doomed;
    // The start order matters: the destroying coroutine must be resumed ahead of "after-destroyer"
    // on the same behaviour, so that the destruction leaves a resume still to be run in that
    // batch.
    ASSERT_NE(MonoBehaviourStartCoroutine(*victim, "DestroysOnResume", nullptr), nullptr);
    Rec().tag = "after-destroyer";
    ASSERT_NE(MonoBehaviourStartCoroutine(*victim, "TaggedTick", nullptr), nullptr);
    Rec().tag = "survivor";
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "TaggedTick", nullptr), nullptr);
    Rec().events.clear();
    Frame();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"destroyer", "survivor"}));
    Rec().events.clear();
    Frame();
    EXPECT_EQ(Tags(), std::vector<std::string>{"survivor"});
    MonoBehaviourStopAllCoroutines(*behaviour);
    EXPECT_EQ(LiveRecords(), 0u);
}

// ---- Managed references ----

TEST_F(CoroutineTest, ReleaseFromManagedWhileRunningLeavesTheRecordToItsLastReference)
{
    ScriptingObjectPtr managed = MonoBehaviourStartCoroutineManaged(*behaviour, "YieldNull", nullptr);
    Coroutine* record = CoroutineFromManaged(managed);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->m_IsReferencedByManaged);
    Finalize(managed);
    EXPECT_FALSE(record->m_IsReferencedByManaged);
    EXPECT_EQ(LiveRecords(), 1u);
    Frame();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, FramesAndYieldsSurviveACollectionBetweenEverySteps)
{
    ASSERT_NE(MonoBehaviourStartCoroutine(*behaviour, "KeepsLocals", nullptr), nullptr);
    // Adds a collection between frames, while the coroutine is suspended, to those the body makes
    // itself.
    for (int i = 0; i < 6; ++i)
    {
        scripting::CollectGarbage();
        Frame();
    }
    EXPECT_EQ(Tags(), (std::vector<std::string>{"intact", "intact", "intact", "intact"}));
    EXPECT_EQ(LiveRecords(), 0u);
}

// ---- Bad input ----

TEST_F(CoroutineTest, StartOnAnInactiveObjectIsLoggedAndAnswersNull)
{
    GameObjectSetActive(*gameObject, false);
    EXPECT_EQ(MonoBehaviourStartCoroutine(*behaviour, "YieldNull", nullptr), nullptr);
    EXPECT_TRUE(Logged(
        "Coroutine 'YieldNull' couldn't be started because the the game object 'Runner' is inactive!"));
    // The two ways of starting give different messages: by name the method is quoted, from an
    // enumerator there is no name to quote. The empty event list then shows that neither body ran
    // its first step.
    ScriptingObjectPtr enumerator = scripting::CoroutineEnumerator::Create(Recorder::YieldNullBody());
    EXPECT_EQ(MonoBehaviourStartCoroutineManaged2(*behaviour, enumerator), nullptr);
    EXPECT_TRUE(Logged("Coroutine couldn't be started because the the game object 'Runner' is inactive!"));
    EXPECT_TRUE(Rec().events.empty());
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, MissingMethodAndNonEnumeratorsAreRefused)
{
    EXPECT_EQ(MonoBehaviourStartCoroutine(*behaviour, "NoSuchMethod", nullptr), nullptr);
    EXPECT_TRUE(Logged("Coroutine 'NoSuchMethod' couldn't be started!"));
    EXPECT_EQ(MonoBehaviourStartCoroutine(*behaviour, nullptr, nullptr), nullptr);
    // Not an enumerator: nothing is started.
    Coroutine* record = reinterpret_cast<Coroutine*>(1);
    EXPECT_FALSE(CreateCoroutine(*behaviour, scripting::ObjectNew(scripting::ObjectClass()),
                                 Method("NotACoroutine"), record));
    EXPECT_EQ(record, nullptr);
    EXPECT_TRUE(Logged("Coroutine 'NotACoroutine' couldn't be started!"));
    // Without a method the message has no name in it. The earlier entries quote a name between
    // "Coroutine" and "couldn't", so they can't satisfy this search.
    EXPECT_FALSE(CreateCoroutine(*behaviour, nullptr, nullptr, record));
    EXPECT_TRUE(Logged("Coroutine couldn't be started!"));
    // A method that does not return IEnumerator starts nothing from its result.
    EXPECT_EQ(TryStartCoroutineFromResult(*behaviour, Method("NotACoroutine"),
                                          scripting::CoroutineEnumerator::Create(Recorder::YieldNullBody())),
              nullptr);
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, NaNSecondsAreLoggedAndWaitUntilStopped)
{
    Rec().seconds = std::numeric_limits<float>::quiet_NaN();
    Coroutine* record = MonoBehaviourStartCoroutine(*behaviour, "YieldSeconds", nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(
        Logged("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."));
    // The wait is still registered, it just doesn't come due. That is why the test has to stop the
    // coroutine before it expects the records to be gone.
    EXPECT_TRUE(CoroutineHasPendingResume(*behaviour, record));
    Frames(3);
    EXPECT_EQ(Tags(), std::vector<std::string>{"a"});
    MonoBehaviourStopCoroutine(*behaviour, "YieldSeconds");
    EXPECT_EQ(LiveRecords(), 0u);
}

// Both behaviours are on the same game object, but the record belongs to the first. The refused
// continuation must leave the record's own pending resume alone, so "b" still follows in the next
// frame.
TEST_F(CoroutineTest, ContinuationForAForeignRecordIsLoggedAndRunsNothing)
{
    MonoBehaviour* other = AddScript(*gameObject, klass);
    ASSERT_NE(other, nullptr);
    Coroutine* record = MonoBehaviourStartCoroutine(*behaviour, "YieldNull", nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(ContinueCoroutine(other, record));
    EXPECT_TRUE(Logged("Coroutine continue failure"));
    EXPECT_EQ(Tags(), std::vector<std::string>{"a"});
    Frame();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, ExceptionInAStepIsLoggedWithTheScriptAndEndsResumption)
{
    Coroutine* record = MonoBehaviourStartCoroutine(*behaviour, "Throws", nullptr);
    ASSERT_NE(record, nullptr);
    Frames(2);
    // The checks inside the loop run just for a matching entry, so without this flag the test
    // would pass when nothing was logged.
    bool found = false;
    for (const CapturedLog& log : logs)
        if (log.message.find("broken step") != std::string::npos)
        {
            found = true;
            // The log entry has to name the behaviour that ran the step, and the trace must lead
            // to the script's MoveNext, so that a user can find the failing script.
            EXPECT_EQ(log.instanceID, behaviour->GetInstanceID());
            EXPECT_NE(log.strippedStackTrace.find("CoroutineTests.Recorder:MoveNext"), std::string::npos)
                << log.strippedStackTrace;
        }
    EXPECT_TRUE(found);
    // Never resumed again: the step's resume was its last reference, so the record is gone.
    EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
    EXPECT_EQ(LiveRecords(), 0u);
    Frames(2);
    EXPECT_EQ(Tags(), std::vector<std::string>{"a"});
}
} // namespace coroutinetests

namespace coroutinetests
{
// Comes after the inline definitions above, as the second of the three uses of the member list.
#define SCRIPTING_MEMBERS_DEFINE Recorder
#include "Runtime/Mono/Tests/Recorder.members.inc"
} // namespace coroutinetests

// The namespace and class strings must match those SetUp passes to FixtureClass. The exception
// test also expects them in its stack trace as CoroutineTests.Recorder.
SCRIPTING_CLASS(coroutinetests::Recorder, "CoroutineTests", "Recorder", coroutinetests::kAssembly)
{
    using coroutinetests::Recorder;
    using namespace coroutinetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/Recorder.members.inc"
}
