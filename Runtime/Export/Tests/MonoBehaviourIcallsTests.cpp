// RazezAraruz.MonoBehaviour through its managed members (each call goes through the member's internal
// call slot): the Invoke family over real frames, coroutines started and stopped in every form, the
// managed checks that run before any native work, the receiver checks of the bindings, the
// use-GUI-layout switch, the script class name and print.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/MonoBehaviourIcalls.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// The fixture script: Tick counts its calls, Loop is a coroutine that counts its steps and yields null
// after each. The counts are native (the collector never looks at them).
struct MonoBehaviourProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MonoBehaviourProbe, RazezAraruz::MonoBehaviour)
    static int s_Ticks;
    // LoopBody raises this just before each yield, so the value equals the number of times a loop
    // body was entered or resumed, summed over all running loops of the class.
    static int s_Steps;
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/MonoBehaviourProbe.members.inc"
    // Endless on purpose: the sequence never finishes by itself, so a count that stops rising can
    // only mean the coroutine was stopped. It is static, so its frame holds no pointer to the
    // script object.
    static scripting::CoroutineBody LoopBody()
    {
        for (;;)
        {
            // Counted before the yield, so the count is already 1 when the starting step returns,
            // before any frame has run.
            ++s_Steps;
            co_yield nullptr;
        }
    }
};
int MonoBehaviourProbe::s_Ticks = 0;
int MonoBehaviourProbe::s_Steps = 0;

// The member list is included three times with a different switch: declarations inside the struct,
// definitions here, registration in the SCRIPTING_CLASS block further down. A member added to the
// list needs a body here as well, as Tick and Loop have.
#define SCRIPTING_MEMBERS_DEFINE MonoBehaviourProbe
#include "Runtime/Export/Tests/MonoBehaviourProbe.members.inc"
void MonoBehaviourProbe::Tick()
{
    ++s_Ticks;
}
// Each call wraps a new body, so two enumerators from here step independently of each other while
// adding to the same s_Steps.
scripting::IEnumerator* MonoBehaviourProbe::Loop()
{
    return scripting::CoroutineEnumerator::Start(LoopBody());
}

// A script whose coroutine yields each kind the engine reacts to, in turn, recording a stage after
// each resume (native records; the collector never looks at them).
struct Sequencer : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Sequencer, RazezAraruz::MonoBehaviour)
    static std::vector<int> s_Stages;

    // Allocates only. A wait that takes a time must still get its Construct call before it is
    // yielded, as SequenceBody does for both timed waits.
    template <class T>
    static T* Make()
    {
        return static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    }
    // Stages 10 and 11 lie outside the 1 to 6 used by the outer body, so one shared list shows how
    // the two are interleaved.
    static scripting::CoroutineBody NestedBody()
    {
        s_Stages.push_back(10);
        co_yield nullptr;
        s_Stages.push_back(11);
    }
    // Each stage is pushed right after the yield before it returns, so stage 3 marks the end of
    // the WaitForSeconds and stage 6 the end of the realtime wait. The times are parameters by
    // value and so live in the coroutine's own frame across the yields.
    static scripting::CoroutineBody SequenceBody(float seconds, float realSeconds)
    {
        s_Stages.push_back(1);
        co_yield nullptr;
        s_Stages.push_back(2);
        RazezAraruz::WaitForSeconds* wait = Make<RazezAraruz::WaitForSeconds>();
        wait->Construct(seconds);
        co_yield wait;
        s_Stages.push_back(3);
        co_yield Make<RazezAraruz::WaitForEndOfFrame>();
        s_Stages.push_back(4);
        // Yields an enumerator rather than an instruction: the outer body has to stay suspended
        // until the nested one has run out, which puts 10 and 11 between 4 and 5.
        co_yield scripting::CoroutineEnumerator::Start(NestedBody());
        s_Stages.push_back(5);
        RazezAraruz::WaitForSecondsRealtime* real = Make<RazezAraruz::WaitForSecondsRealtime>();
        real->Construct(realSeconds);
        co_yield real;
        s_Stages.push_back(6);
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/Sequencer.members.inc"
};
// The fixture's SetUp does not reset this list; the one test that uses it clears it first and
// releases its storage at the end.
std::vector<int> Sequencer::s_Stages;

#define SCRIPTING_MEMBERS_DEFINE Sequencer
#include "Runtime/Export/Tests/Sequencer.members.inc"
scripting::IEnumerator* Sequencer::Sequence()
{
    // With frames of 0.1 s these waits come to about five and about ten frames. The bounds of 4
    // and 9 in the sequence test are derived from them, so change both together.
    return scripting::CoroutineEnumerator::Start(SequenceBody(0.5f, 1.0f));
}

// A scriptable object class of the fixture assembly.
struct Logbook : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Logbook, RazezAraruz::ScriptableObject)
};
} // namespace enginetests

// Stands at global scope, outside enginetests, hence the qualified names and the using declaration
// for the member list. The class name given here is the text the tests expect back from
// GetScriptClassName.
SCRIPTING_CLASS(enginetests::MonoBehaviourProbe, "ExportFixture", "MonoBehaviourProbe",
                enginetests::kExportTestAssembly)
{
    using enginetests::MonoBehaviourProbe;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/MonoBehaviourProbe.members.inc"
}
SCRIPTING_CLASS(enginetests::Sequencer, "ExportFixture", "Sequencer", enginetests::kExportTestAssembly)
{
    using enginetests::Sequencer;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/Sequencer.members.inc"
}
// Registers the class without members. The last test asks for it as "ExportFixture.Logbook", so a
// change of namespace or name here has to be repeated in that string.
SCRIPTING_CLASS(enginetests::Logbook, "ExportFixture", "Logbook", enginetests::kExportTestAssembly) {}

namespace enginetests
{
namespace
{
using Probe = MonoBehaviourProbe;
using ManagedCoroutine = RazezAraruz::Coroutine;
using ManagedMonoBehaviour = RazezAraruz::MonoBehaviour;

// A null pointer stays a null managed string instead of becoming an empty one; the tests treat
// these as separate inputs. Every other call makes its string anew, so scheduling "Tick" and
// asking about "Tick" do not share one pointer held by the test.
ScriptingStringPtr Text(const char* text)
{
    return text != nullptr ? scripting::StringNew(text) : nullptr;
}
// Goes through core::string and then a C string, so the result would end at the first embedded
// null character.
std::string Utf8(ScriptingStringPtr string)
{
    core::string text;
    ManagedStringToUtf8(text, string);
    return std::string(text.c_str());
}
// F is a plain function type such as bool(ScriptingObjectPtr), not a pointer type. The cast checks
// nothing: F must match the signature of the registered function exactly, and callers assert that
// the result is not null before calling it.
template <class F>
F* Icall(const char* name)
{
    return reinterpret_cast<F*>(scripting::InternalCallLookup(name));
}

class MonoBehaviourIcalls : public ScriptedEngineTest
{
protected:
    // The counters are statics and outlive a single test, so they go back to zero here. Tests that
    // loop over cases must reset them again themselves.
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        Probe::s_Ticks = 0;
        Probe::s_Steps = 0;
    }
    // Returns the native side of a new probe on its own game object, or null if the object could
    // not be made. The failure is passed back because the ASSERT macros of gtest work only in
    // functions returning void; the callers assert instead.
    MonoBehaviour* NewNativeProbe(const char* name, bool active = true)
    {
        GameObject* gameObject = NewGameObject(name);
        if (gameObject == nullptr)
            return nullptr;
        // Deactivated before the script is added, so the behaviour is attached to an object that
        // is already inactive.
        if (!active)
            GameObjectSetActive(*gameObject, false);
        return AddScript(*gameObject, Probe::ManagedClass());
    }
    // The managed view of a new probe. The downcast holds because NewNativeProbe adds the script
    // with the Probe class.
    Probe* NewProbe(const char* name = "Probe")
    {
        MonoBehaviour* native = NewNativeProbe(name);
        return native != nullptr ? static_cast<Probe*>(native->GetInstance()) : nullptr;
    }
    // A probe whose behaviour was destroyed.
    Probe* DestroyedProbe()
    {
        MonoBehaviour* native = NewNativeProbe("gone");
        if (native == nullptr)
            return nullptr;
        // The wrapper has to be fetched before the destruction, since the native behaviour must
        // not be touched afterwards. What is returned is a managed object whose native half is
        // gone.
        auto* wrapper = static_cast<Probe*>(native->GetInstance());
        // Destroys the whole game object, and the behaviour goes with it.
        DestroyObjectImmediately(native->GetGameObjectPtr(), true);
        return wrapper;
    }
};

// ---- Invoke ----

TEST_F(MonoBehaviourIcalls, InvokeCallsOnceAfterTheDelay)
{
    Probe* probe = NewProbe();
    ASSERT_NE(probe, nullptr);
    // Due at 0.25 s. Two frames of 0.1 s reach only 0.2 s, so nothing has run yet; the third
    // reaches 0.3 s and makes the call.
    probe->Invoke(Text("Tick"), 0.25f);
    EXPECT_TRUE(probe->IsInvoking(Text("Tick")));
    EXPECT_TRUE(probe->IsInvoking());
    EXPECT_FALSE(probe->IsInvoking(Text("Other")));
    EXPECT_FALSE(probe->IsInvoking(nullptr)) << "a null name asks only about null-named calls";
    RunFrames(2, 0.1);
    EXPECT_EQ(Probe::s_Ticks, 0);
    RunFrame(0.1);
    EXPECT_EQ(Probe::s_Ticks, 1);
    // A single call leaves the schedule once it has run, and the further 0.5 s of frames confirm
    // that it does not come back.
    EXPECT_FALSE(probe->IsInvoking(Text("Tick")));
    RunFrames(5, 0.1);
    EXPECT_EQ(Probe::s_Ticks, 1);
}

TEST_F(MonoBehaviourIcalls, InvokeRepeatingRepeatsUntilCancelled)
{
    struct Case
    {
        const char* label;
        void (*cancel)(Probe*);
    };
    // Both ways of cancelling must leave the same state, so each runs through the same body with
    // its own new probe.
    const Case cases[] = {
        {"by name", [](Probe* p) { p->CancelInvoke(Text("Tick")); }},
        {"all", [](Probe* p) { p->CancelInvoke(); }},
    };
    for (const Case& c : cases)
    {
        Probe::s_Ticks = 0;
        Probe* probe = NewProbe();
        ASSERT_NE(probe, nullptr);
        // Due at 0.05, 0.30, 0.55 and 0.80 s: four calls in ten frames of 0.1 s.
        probe->InvokeRepeating(Text("Tick"), 0.05f, 0.25f);
        // The following call would be due at 1.05 s, after the tenth frame at 1.0 s. A call due
        // right on a frame edge, such as 0.30 or 0.80, may therefore slip by one frame without
        // changing the total of 4.
        RunFrames(10, 0.1);
        EXPECT_EQ(Probe::s_Ticks, 4) << c.label;
        EXPECT_TRUE(probe->IsInvoking(Text("Tick"))) << c.label;
        probe->CancelInvoke(Text("Other"));
        EXPECT_TRUE(probe->IsInvoking(Text("Tick"))) << c.label << ": another name cancels nothing";
        c.cancel(probe);
        EXPECT_FALSE(probe->IsInvoking(Text("Tick"))) << c.label;
        EXPECT_FALSE(probe->IsInvoking()) << c.label;
        RunFrames(10, 0.1);
        EXPECT_EQ(Probe::s_Ticks, 4) << c.label;
    }
}

TEST_F(MonoBehaviourIcalls, InvokeRepeatingChecksTheRate)
{
    struct Case
    {
        float rate;
        bool raises;
        bool repeats;
    };
    // Zero is a special value meaning no repeat, not a rate that is too small. Apart from it,
    // 0.00001 and negative rates are refused while 0.0001 is accepted, so the smallest usable rate
    // lies above 0.00001 and no higher than 0.0001.
    const Case cases[] = {
        {0.0f, false, false},   {0.00001f, true, false}, {-1.0f, true, false},
        {0.0001f, false, true}, {0.5f, false, true},
    };
    for (const Case& c : cases)
    {
        Probe::s_Ticks = 0;
        Probe* probe = NewProbe();
        ASSERT_NE(probe, nullptr);
        ScriptingExceptionPtr raised =
            CatchManaged([&] { probe->InvokeRepeating(Text("Tick"), 0.0f, c.rate); });
        // An empty class name stands for no exception, which lets the raising and the quiet cases
        // share one comparison.
        EXPECT_EQ(ExceptionClassName(raised), c.raises ? "RazezAraruz.DurezException" : "") << c.rate;
        RunFrames(3, 0.5);
        if (c.raises)
        {
            EXPECT_EQ(Probe::s_Ticks, 0) << c.rate << ": nothing was scheduled";
        }
        else if (c.repeats)
        {
            // Only a lower bound: at a rate of 0.5 three frames of 0.5 s give at least two calls,
            // while at 0.0001 the number depends on how many overdue calls a frame makes up for.
            EXPECT_GE(Probe::s_Ticks, 2) << c.rate;
        }
        else
        {
            EXPECT_EQ(Probe::s_Ticks, 1) << c.rate << ": a rate of 0 is a single call";
        }
        // Only a repeating call is still pending here: the single one has been used up and the
        // refused one was never entered.
        EXPECT_EQ(probe->IsInvoking(Text("Tick")), c.repeats) << c.rate;
        // Earlier probes stay alive during the loop and share s_Ticks, so a repeat left running
        // would add to the count of the next case.
        probe->CancelInvoke();
    }
}

TEST_F(MonoBehaviourIcalls, ANullMethodNameIsANameOfItsOwn)
{
    Probe* probe = NewProbe();
    ASSERT_NE(probe, nullptr);
    // Opened before the first call, so the check for an empty log further down covers scheduling,
    // cancelling and the frames in which the null-named call comes due.
    LogCapture capture;
    probe->Invoke(nullptr, 0.1f);
    EXPECT_TRUE(probe->IsInvoking(nullptr));
    EXPECT_FALSE(probe->IsInvoking(Text("Tick")));
    // Cancelling by a real name must not take the null-named entry with it, just as asking for
    // "Tick" does not find it.
    probe->CancelInvoke(Text("Tick"));
    EXPECT_TRUE(probe->IsInvoking(nullptr));
    probe->CancelInvoke(nullptr);
    EXPECT_FALSE(probe->IsInvoking(nullptr));
    probe->InvokeRepeating(nullptr, 0.0f, 0.1f);
    RunFrames(3, 0.1);
    EXPECT_EQ(Probe::s_Ticks, 0) << "a null name calls nothing";
    // The cast picks the overload taking a name; a bare nullptr would fit the handle and
    // enumerator overloads too.
    probe->StopCoroutine(static_cast<scripting::String*>(nullptr));
    EXPECT_TRUE(capture.entries().empty());
    probe->CancelInvoke();
}

// ---- Coroutines ----

struct Started
{
    // What a start function leaves for the matching stop function. The handle is set by all forms,
    // the enumerator only by the two cases that start from one they keep.
    ManagedCoroutine* handle = nullptr;
    scripting::IEnumerator* enumerator = nullptr;
};

TEST_F(MonoBehaviourIcalls, CoroutinesStartAndStopInEveryForm)
{
    struct Case
    {
        const char* label;
        void (*start)(Probe*, Started&);
        void (*stop)(Probe*, Started&);
    };
    // Pairs each way of starting with a way of stopping. The value in the fourth case is null and
    // Loop takes no parameter, so the same method serves the forms with and without a value.
    const Case cases[] = {
        {"enumerator, stopped by handle",
         [](Probe* p, Started& s)
         {
             s.enumerator = p->Loop();
             s.handle = p->StartCoroutine(s.enumerator);
         },
         [](Probe* p, Started& s) { p->StopCoroutine(s.handle); }},
        {"enumerator, stopped by enumerator",
         [](Probe* p, Started& s)
         {
             s.enumerator = p->Loop();
             s.handle = p->StartCoroutine(s.enumerator);
         },
         [](Probe* p, Started& s) { p->StopCoroutine(s.enumerator); }},
        {"name, stopped by name", [](Probe* p, Started& s) { s.handle = p->StartCoroutine(Text("Loop")); },
         [](Probe* p, Started&) { p->StopCoroutine(Text("Loop")); }},
        {"name with a value, stopped by handle",
         [](Probe* p, Started& s) { s.handle = p->StartCoroutine(Text("Loop"), nullptr); },
         [](Probe* p, Started& s) { p->StopCoroutine(s.handle); }},
        {"old form, stopped with the rest",
         [](Probe* p, Started& s) { s.handle = p->StartCoroutine_Auto(p->Loop()); },
         [](Probe* p, Started&) { p->StopAllCoroutines(); }},
    };
    for (const Case& c : cases)
    {
        // The count is shared by all probes, so it restarts with each case; the loop of the case
        // before has been stopped by then and adds nothing.
        Probe::s_Steps = 0;
        Probe* probe = NewProbe();
        ASSERT_NE(probe, nullptr);
        Started started;
        LogCapture capture;
        c.start(probe, started);
        ASSERT_NE(started.handle, nullptr) << c.label;
        EXPECT_NE(started.handle->m_Ptr, nullptr) << c.label;
        EXPECT_EQ(Probe::s_Steps, 1) << c.label << ": the first step runs at the start";
        RunFrames(2);
        // One step at the start plus one for each of the two frames gives 3. The same number after
        // two more frames shows that the stop took effect.
        EXPECT_EQ(Probe::s_Steps, 3) << c.label;
        c.stop(probe, started);
        RunFrames(2);
        EXPECT_EQ(Probe::s_Steps, 3) << c.label << ": stopped";
        EXPECT_TRUE(capture.entries().empty()) << c.label;
    }
}

TEST_F(MonoBehaviourIcalls, StopCoroutineManagedWithoutARecordDoesNothing)
{
    Probe* probe = NewProbe();
    ASSERT_NE(probe, nullptr);
    // This loop is the control: it is never stopped, so any stop that wrongly hits it shows up as
    // a missing step.
    ASSERT_NE(probe->StartCoroutine(probe->Loop()), nullptr);
    // Fetched directly because the public StopCoroutine raises on a null handle before it gets to
    // the internal call, so null could not be passed down through it.
    auto* stopManaged = Icall<void(ScriptingObjectPtr, ScriptingObjectPtr)>(
        "RazezAraruz.MonoBehaviour::StopCoroutineManaged");
    ASSERT_NE(stopManaged, nullptr);
    // A handle the engine never filled.
    auto* empty = static_cast<ManagedCoroutine*>(scripting::ObjectNew(ManagedCoroutine::ManagedClass()));
    ASSERT_EQ(empty->m_Ptr, nullptr);
    LogCapture capture;
    stopManaged(probe, nullptr);
    stopManaged(probe, empty);
    RunFrames(2);
    // One step at the start and two from the frames: neither the null nor the empty handle has
    // ended the loop.
    EXPECT_EQ(Probe::s_Steps, 3) << "the running coroutine goes on";
    EXPECT_TRUE(capture.entries().empty());

    // Another behaviour's handle leaves this one's coroutine alone, too.
    Probe* other = NewProbe("Other");
    ASSERT_NE(other, nullptr);
    ManagedCoroutine* othersHandle = other->StartCoroutine(other->Loop());
    ASSERT_NE(othersHandle, nullptr);
    stopManaged(probe, othersHandle);
    // Reset after the second loop has made its starting step, so the next frame alone is counted:
    // one step from each loop makes 2, and 1 would mean that one of them had been stopped.
    Probe::s_Steps = 0;
    RunFrame();
    EXPECT_EQ(Probe::s_Steps, 2) << "both coroutines step";
}

TEST_F(MonoBehaviourIcalls, CoroutinesThatCannotStartLogAndAnswerNull)
{
    // The object's name appears in the expected messages, so the two have to be changed together.
    MonoBehaviour* sleeper = NewNativeProbe("Sleeper", false);
    ASSERT_NE(sleeper, nullptr);
    auto* asleep = static_cast<Probe*>(sleeper->GetInstance());
    Probe* awake = NewProbe("Awake");
    ASSERT_NE(awake, nullptr);
    struct Case
    {
        const char* label;
        int which;
        const char* message;
    };
    // A start by enumerator has no method name to report, so its message differs from the start by
    // name, which quotes the method. The missing method is tried on an active object, so that
    // inactivity cannot be the cause.
    const Case cases[] = {
        {"enumerator on an inactive object", 0,
         "Coroutine couldn't be started because the the game object 'Sleeper' is inactive!"},
        {"name on an inactive object", 1,
         "Coroutine 'Loop' couldn't be started because the the game object 'Sleeper' is inactive!"},
        {"missing method", 2, "Coroutine 'Missing' couldn't be started!"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        ManagedCoroutine* handle = nullptr;
        switch (c.which)
        {
            case 0:
                handle = asleep->StartCoroutine(asleep->Loop());
                break;
            case 1:
                handle = asleep->StartCoroutine(Text("Loop"));
                break;
            case 2:
                handle = awake->StartCoroutine(Text("Missing"));
                break;
        }
        EXPECT_EQ(handle, nullptr) << c.label;
        EXPECT_EQ(capture.Count(c.message), 1u) << c.label;
        // Together with the count of the expected text, this rules out a second message for the
        // same failure.
        EXPECT_EQ(capture.entries().size(), 1u) << c.label;
    }
    // Case 0 does create an enumerator through Loop, yet the count stays at zero: making one does
    // not run its body, only starting it does.
    EXPECT_EQ(Probe::s_Steps, 0);
}

TEST_F(MonoBehaviourIcalls, TheManagedChecksRunBeforeAnyNativeWork)
{
    Probe* probe = NewProbe();
    ASSERT_NE(probe, nullptr);
    Probe* gone = DestroyedProbe();
    ASSERT_NE(gone, nullptr);
    GameObject* plain = NewGameObject("plain");
    // A wrapper the engine does not take for a script behaviour, reached through the managed members.
    auto* notAScript = static_cast<Probe*>(ManagedObjectForNative(GameObjectGetTransform(*plain)));
    // One enumerator serves all the cases that need one, which works because none of them gets as
    // far as starting it.
    scripting::IEnumerator* routine = probe->Loop();
    struct Case
    {
        const char* label;
        int which;
        const char* exception;
    };
    // An empty name is refused like a null one. A receiver that is destroyed raises
    // NullReferenceException, whereas a live object of the wrong kind, here a transform, raises
    // ArgumentException.
    const Case cases[] = {
        {"null name", 0, "System.NullReferenceException"},
        {"empty name", 1, "System.NullReferenceException"},
        {"null enumerator on a destroyed behaviour", 2, "System.NullReferenceException"},
        {"stop with a null handle", 3, "System.NullReferenceException"},
        {"stop with a null enumerator", 4, "System.NullReferenceException"},
        {"start on a destroyed behaviour", 5, "System.NullReferenceException"},
        {"start on a transform", 6, "System.ArgumentException"},
        {"start by name on a transform", 7, "System.ArgumentException"},
        {"stop on a transform", 8, "System.ArgumentException"},
    };
    for (const Case& c : cases)
    {
        // The log must stay empty because these failures are raised to the caller, unlike an
        // inactive object or a missing method, which are logged and answered with null.
        LogCapture capture;
        ScriptingExceptionPtr raised = CatchManaged(
            [&]
            {
                switch (c.which)
                {
                    case 0:
                        probe->StartCoroutine(static_cast<scripting::String*>(nullptr));
                        break;
                    case 1:
                        probe->StartCoroutine(Text(""));
                        break;
                    case 2:
                        gone->StartCoroutine(static_cast<scripting::IEnumerator*>(nullptr));
                        break;
                    case 3:
                        probe->StopCoroutine(static_cast<ManagedCoroutine*>(nullptr));
                        break;
                    case 4:
                        probe->StopCoroutine(static_cast<scripting::IEnumerator*>(nullptr));
                        break;
                    case 5:
                        gone->StartCoroutine(routine);
                        break;
                    case 6:
                        notAScript->StartCoroutine(routine);
                        break;
                    case 7:
                        notAScript->StartCoroutine(Text("Loop"));
                        break;
                    case 8:
                        notAScript->StopCoroutine(routine);
                        break;
                }
            });
        EXPECT_EQ(ExceptionClassName(raised), c.exception) << c.label;
        EXPECT_TRUE(capture.entries().empty()) << c.label;
    }
    EXPECT_EQ(Probe::s_Steps, 0) << "nothing started";
}

TEST_F(MonoBehaviourIcalls, EveryBindingChecksItsBehaviour)
{
    Probe* gone = DestroyedProbe();
    ASSERT_NE(gone, nullptr);
    using Member = void (*)(Probe*);
    // Lambdas without captures convert to plain function pointers, so members with different
    // signatures fit in one array. Results are dropped, as only the exception counts. The index is
    // printed on failure, so it helps to append new members at the end.
    const Member members[] = {
        [](Probe* p) { p->Invoke(Text("Tick"), 1.0f); },
        [](Probe* p) { p->InvokeRepeating(Text("Tick"), 1.0f, 1.0f); },
        [](Probe* p) { p->CancelInvoke(); },
        [](Probe* p) { p->CancelInvoke(Text("Tick")); },
        [](Probe* p) { p->IsInvoking(); },
        [](Probe* p) { p->IsInvoking(Text("Tick")); },
        [](Probe* p) { p->StopCoroutine(Text("Loop")); },
        [](Probe* p) { p->StopAllCoroutines(); },
        [](Probe* p) { p->get_useGUILayout(); },
        [](Probe* p) { p->set_useGUILayout(false); },
        [](Probe* p) { p->GetScriptClassName(); },
    };
    for (size_t i = 0; i < std::size(members); ++i)
    {
        EXPECT_EQ(ExceptionClassName(CatchManaged([&] { members[i](gone); })),
                  "System.NullReferenceException")
            << "member " << i;
    }
    // The static ones take the behaviour as an argument: null is refused the same way.
    auto* cancelAll = Icall<void(ScriptingObjectPtr)>("RazezAraruz.MonoBehaviour::Internal_CancelInvokeAll");
    // InvokeDelayed takes the behaviour, the name and two floats. It is called through its slot so
    // that null can be given as the behaviour.
    auto* invokeDelayed = Icall<void(ScriptingObjectPtr, ScriptingStringPtr, float, float)>(
        "RazezAraruz.MonoBehaviour::InvokeDelayed");
    ASSERT_NE(cancelAll, nullptr);
    ASSERT_NE(invokeDelayed, nullptr);
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { cancelAll(nullptr); })), "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { invokeDelayed(nullptr, Text("Tick"), 0.0f, 0.0f); })),
              "System.NullReferenceException");
}

TEST_F(MonoBehaviourIcalls, IsObjectMonoBehaviourAnswersOrRaises)
{
    MonoBehaviour* script = NewNativeProbe("scripted");
    ASSERT_NE(script, nullptr);
    GameObject* gameObject = script->GetGameObjectPtr();
    auto* isScript = Icall<bool(ScriptingObjectPtr)>("RazezAraruz.MonoBehaviour::IsObjectMonoBehaviour");
    ASSERT_NE(isScript, nullptr);
    // An engine object that belongs to no game object. Its wrapper is made by hand from the base
    // Object class and then tied to it, giving a live object that is not a script.
    Object* text = NewObjectOfType(TextAsset::GetClassRuntimeType());
    ScriptingObjectPtr textWrapper =
        BindManagedWrapper(scripting::ObjectNew(RazezAraruz::Object::ManagedClass()), text);
    struct Case
    {
        const char* label;
        ScriptingObjectPtr object;
        bool answer;
        const char* exception;
    };
    // Live objects of the wrong kind are answered with false; only null and destroyed ones raise.
    // A caller therefore cannot use this call to test whether an object still exists.
    const Case cases[] = {
        {"script behaviour", script->GetInstance(), true, ""},
        {"game object", ManagedObjectForNative(gameObject), false, ""},
        {"transform", ManagedObjectForNative(GameObjectGetTransform(*gameObject)), false, ""},
        {"asset", textWrapper, false, ""},
        {"destroyed", DestroyedProbe(), false, "System.NullReferenceException"},
        {"null", nullptr, false, "System.NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        // If the call raises, the assignment never happens and this stays false, which is the
        // answer the table lists for the raising cases.
        bool answer = false;
        ScriptingExceptionPtr raised = CatchManaged([&] { answer = isScript(c.object); });
        EXPECT_EQ(ExceptionClassName(raised), c.exception) << c.label;
        EXPECT_EQ(answer, c.answer) << c.label;
    }
}

// ---- The rest ----

TEST_F(MonoBehaviourIcalls, UseGUILayoutAndTheScriptClassName)
{
    // The native pointer is kept next to the managed one so that the switch can be read from both
    // sides: a write through the managed property has to show up in the native behaviour.
    MonoBehaviour* native = NewNativeProbe("gui");
    ASSERT_NE(native, nullptr);
    auto* probe = static_cast<Probe*>(native->GetInstance());
    EXPECT_TRUE(probe->get_useGUILayout());
    probe->set_useGUILayout(false);
    EXPECT_FALSE(probe->get_useGUILayout());
    EXPECT_FALSE(native->GetUseGUILayout());
    probe->set_useGUILayout(true);
    EXPECT_TRUE(native->GetUseGUILayout());
    // The bare class name as registered, without the "ExportFixture" namespace.
    EXPECT_EQ(Utf8(probe->GetScriptClassName()), "MonoBehaviourProbe");
}

TEST_F(MonoBehaviourIcalls, PrintLogsTheMessagesText)
{
    GameObject* cube = NewGameObject("Cube");
    // Needs an address because boxing reads the value through a pointer.
    int32_t seven = 7;
    struct Case
    {
        const char* label;
        scripting::Object* message;
        const char* text;
    };
    // Covers the kinds of message that turn into text differently: a string as it is, null as the
    // word "Null", an engine object as its name with its class, and a boxed number as its digits.
    const Case cases[] = {
        {"string", Text("lap 3"), "lap 3"},
        {"null", nullptr, "Null"},
        {"engine object", ManagedObjectForNative(cube), "Cube (RazezAraruz.GameObject)"},
        {"number", scripting::ValueBox(scripting::Int32Class(), &seven), "7"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        ManagedMonoBehaviour::print(c.message);
        // Has to be an ASSERT, since the lines below read the first entry and there is none in an
        // empty log.
        ASSERT_EQ(capture.entries().size(), 1u) << c.label;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: the log entry may carry more text after the message.
        EXPECT_EQ(capture.entries().front().message.rfind(c.text, 0), 0u)
            << c.label << ": " << capture.entries().front().message;
        EXPECT_EQ(capture.entries().front().type, kLogTypeLog) << c.label;
    }
}
// ---- Yield instructions and scriptable objects over the running engine ----

TEST_F(MonoBehaviourIcalls, WaitForSecondsRealtimeWaitsOnTheTimeManagersRealTime)
{
    // Read before the constructor runs. The exact comparison with m_ResumeTime holds only while
    // real time stands still between the two, that is, as long as no frame is run in between.
    const float start = static_cast<float>(GetTimeManager().GetRealtimeSinceStartup());
    auto* wait = static_cast<RazezAraruz::WaitForSecondsRealtime*>(
        scripting::ObjectNew(RazezAraruz::WaitForSecondsRealtime::ManagedClass()));
    // Looks up the constructor by name and parameter count and runs it through RuntimeInvoke,
    // whereas Sequencer calls Construct directly.
    scripting::MethodRecord* constructor =
        scripting::ClassGetMethodFromName(RazezAraruz::WaitForSecondsRealtime::ManagedClass(), ".ctor", 1);
    ASSERT_NE(constructor, nullptr);
    float seconds = 2.0f;
    // RuntimeInvoke takes a value-type argument by address, so the array holds a pointer to the
    // float and not the float itself.
    void* arguments[] = {&seconds};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(constructor, wait, arguments, 1, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(wait->m_ResumeTime, start + 2.0f);
    // The checks fall at 0, 0.75, 1.5 and 2.25 s after the start, since the frame runs at the end
    // of each pass. The first three lie before the 2.0 s limit and the last one beyond it.
    const bool waiting[] = {true, true, true, false};
    for (bool expected : waiting)
    {
        EXPECT_EQ(wait->get_keepWaiting(), expected)
            << "real time " << GetTimeManager().GetRealtimeSinceStartup() - start;
        // The wait can also be stepped as an enumerator: MoveNext gives the same answer as
        // keepWaiting, and the current value is null throughout.
        EXPECT_EQ(wait->MoveNext(), expected);
        EXPECT_EQ(wait->GetCurrent(), nullptr);
        RunFrame(0.75);
    }
}

TEST_F(MonoBehaviourIcalls, AScriptsCoroutineRunsEveryKindOfYieldToTheEndAcrossCollections)
{
    Sequencer::s_Stages.clear();
    GameObject* gameObject = NewGameObject("Sequenced");
    MonoBehaviour* native = AddScript(*gameObject, Sequencer::ManagedClass());
    ASSERT_NE(native, nullptr);
    auto* script = static_cast<Sequencer*>(native->GetInstance());
    LogCapture capture;
    ASSERT_NE(script->StartCoroutine(script->Sequence()), nullptr);
    // Drops the test's own pointer to the script, so that this variable does not keep the wrapper
    // alive through the collections below.
    script = nullptr;
    EXPECT_EQ(Sequencer::s_Stages, std::vector<int>{1}) << "the first step runs at the start";

    // Frames of 0.1 s, each followed by a full collection; the frame each stage was reached in.
    std::vector<int> reachedAt(12, -1);
    // Ends once all eight stages are recorded. The limit of 40 frames, 4 s of game time against
    // some 2 s needed, turns a coroutine that hangs into a failed comparison instead of an endless
    // loop.
    for (int frame = 0; frame < 40 && Sequencer::s_Stages.size() < 8; ++frame)
    {
        RunFrame(0.1);
        // Collects while the coroutine is suspended, so the yielded wait objects, the nested
        // enumerator and the outer one must be kept alive by the engine's own references.
        scripting::CollectGarbage();
        // Stores only the first frame in which a stage is seen. Stage 1 was recorded before the
        // loop and therefore gets frame 0. The vector has 12 places because the stage number is
        // the index and the highest is 11.
        for (int stage : Sequencer::s_Stages)
            if (reachedAt[static_cast<size_t>(stage)] < 0)
                reachedAt[static_cast<size_t>(stage)] = frame;
    }
    EXPECT_EQ(Sequencer::s_Stages, (std::vector<int>{1, 2, 3, 4, 10, 11, 5, 6}));
    // One frame of slack below the nominal five: if stage 2 comes in frame 0 and stage 3 in frame
    // 5, the difference is 5, and 4 still passes when rounding lets the wait end a frame early.
    EXPECT_GE(reachedAt[3] - reachedAt[2], 4) << "WaitForSeconds(0.5) holds about five frames";
    EXPECT_EQ(reachedAt[4], reachedAt[3]) << "the end of the same frame";
    EXPECT_GE(reachedAt[6] - reachedAt[5], 9) << "WaitForSecondsRealtime(1) holds about ten frames";
    EXPECT_TRUE(capture.entries().empty());
    // Swapping with an empty vector gives the storage back, which clear would not have to do; the
    // static itself lives until the program ends.
    std::vector<int>().swap(Sequencer::s_Stages);
}

TEST_F(MonoBehaviourIcalls, CreateInstanceOfTMakesALiveScriptableObject)
{
    Logbook* logbook = RazezAraruz::ScriptableObject::CreateInstance<Logbook>();
    ASSERT_NE(logbook, nullptr);
    Track(logbook);
    EXPECT_EQ(scripting::ObjectGetClass(logbook), Logbook::ManagedClass());
    // Followed in both directions: from the wrapper to its native object, and from there back to
    // the very same wrapper.
    Object* nativeObject = NativePtrFromManagedObject(logbook);
    ASSERT_NE(nativeObject, nullptr);
    EXPECT_TRUE(IsAlive(nativeObject->GetInstanceID()));
    EXPECT_EQ(ManagedObjectForNative(nativeObject), logbook) << "the native object is bound to this wrapper";

    // By name, with the fixture assembly.
    RazezAraruz::ScriptableObject* byName = RazezAraruz::ScriptableObject::CreateInstance(
        scripting::StringNew("ExportFixture.Logbook, ExportTests"));
    ASSERT_NE(byName, nullptr);
    Track(byName);
    EXPECT_EQ(scripting::ObjectGetClass(byName), Logbook::ManagedClass());
    // The second creation must give an object of its own, not the one made through the template
    // form.
    EXPECT_NE(byName, logbook);

    // Opened only now, so that the single expected entry can come from nothing but the failed
    // lookup.
    LogCapture capture;
    // An unknown class name raises no exception: the result is null and the log entry names the
    // class that was asked for.
    EXPECT_EQ(RazezAraruz::ScriptableObject::CreateInstance(scripting::StringNew("ExportFixture.Missing")),
              nullptr);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_NE(capture.entries().front().message.find("ExportFixture.Missing"), std::string::npos);
}
} // namespace
} // namespace enginetests
