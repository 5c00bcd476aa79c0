// Script behaviours, coroutines and scriptable objects of the core module alone, over recording
// natives: the Invoke family's rate check, the order of the coroutine checks (argument, then the
// receiver, before any native work), SetupCoroutine's two entry points, the coroutine handle's
// release, CreateInstance in every form, and the two script attributes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/Tests/RecordingNatives.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace behaviourstests
{
// The image name under which the test classes register. CreateInstanceInEveryForm spells the same
// assembly without ".dll" inside a type name, so a new name has to be changed there too.
inline constexpr const char* kAssembly = "CoreModuleBehavioursTests.dll";

// Counts as a script behaviour for the recording IsObjectMonoBehaviour because it derives from
// MonoBehaviour; Lamp stops at Behaviour and gets false.
struct Walker : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Walker, RazezAraruz::MonoBehaviour)
};
// A component the engine does not take for a script behaviour.
struct Lamp : RazezAraruz::Behaviour
{
    SCRIPTING_OBJECT(Lamp, RazezAraruz::Behaviour)
};
// Palette and Ledger must stay siblings: the failed-cast check in CreateInstanceInEveryForm hands
// back a Ledger where a Palette was asked for, and that only fails while neither derives from the
// other.
struct Palette : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Palette, RazezAraruz::ScriptableObject)
};
struct Ledger : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Ledger, RazezAraruz::ScriptableObject)
};
// Waits while m_Remaining is above zero, counting down on each keepWaiting.
struct Countdown : RazezAraruz::CustomYieldInstruction
{
    SCRIPTING_OBJECT(Countdown, RazezAraruz::CustomYieldInstruction)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/Countdown.members.inc"
};

// The old value is compared and the count drops even when the answer is false. Starting from 2,
// four calls give true, true, false, false and leave m_Remaining at -2, which lets a test count
// the calls made.
inline bool Countdown::KeepWaiting()
{
    return m_Remaining-- > 0;
}
// Records which Ping the reflective call reached (native counts: the collector never looks at them).
struct Pinger : scripting::Object
{
    SCRIPTING_OBJECT(Pinger, scripting::Object)
    static int s_Bare;
    static int s_WithValue;
    // Written by PingValue alone, so it shows which argument arrived as well as that one did.
    static std::int32_t s_Value;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/Pinger.members.inc"
};

// The test asks for this method and for PingValue under the one name "Ping", so the number of
// arguments has to pick between them.
inline void Pinger::Ping()
{
    ++s_Bare;
}
inline void Pinger::PingValue(std::int32_t value)
{
    ++s_WithValue;
    s_Value = value;
}
// These counters last for the whole process, so a test that reads them has to zero them first.
int Pinger::s_Bare = 0;
int Pinger::s_WithValue = 0;
std::int32_t Pinger::s_Value = 0;
} // namespace behaviourstests

// The empty body adds no members of the class's own; Countdown and Pinger fill theirs from a
// member list instead.
SCRIPTING_CLASS(behaviourstests::Walker, "BehavioursTests", "Walker", behaviourstests::kAssembly) {}
SCRIPTING_CLASS(behaviourstests::Lamp, "BehavioursTests", "Lamp", behaviourstests::kAssembly) {}
// Without a constructor of its own: ScriptableObject's runs.
SCRIPTING_CLASS(behaviourstests::Palette, "BehavioursTests", "Palette", behaviourstests::kAssembly) {}
SCRIPTING_CLASS(behaviourstests::Ledger, "BehavioursTests", "Ledger", behaviourstests::kAssembly) {}
namespace behaviourstests
{
// The same list is included three times: inside the struct to declare the members, here to define
// them, and in the class body below to register them. A member is therefore added in the list and
// not in one of the three places.
#define SCRIPTING_MEMBERS_DEFINE Countdown
#include "Managed/RazezAraruz.CoreModule/Tests/Countdown.members.inc"
} // namespace behaviourstests

// This body stands outside the namespace, so the using directive is what lets the list's
// unqualified names resolve.
SCRIPTING_CLASS(behaviourstests::Countdown, "BehavioursTests", "Countdown", behaviourstests::kAssembly)
{
    using namespace behaviourstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/Countdown.members.inc"
}
namespace behaviourstests
{
#define SCRIPTING_MEMBERS_DEFINE Pinger
#include "Managed/RazezAraruz.CoreModule/Tests/Pinger.members.inc"
} // namespace behaviourstests

SCRIPTING_CLASS(behaviourstests::Pinger, "BehavioursTests", "Pinger", behaviourstests::kAssembly)
{
    using namespace behaviourstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/Pinger.members.inc"
}

namespace behaviourstests
{
namespace
{
using RazezAraruz::Coroutine;
using recordingnatives::RaisedClass;
using recordingnatives::Utf8;

// A stand-in native object: wrappers only compare the pointer with null.
unsigned char g_NativeStandIn[16];

// What the recording natives saw.
struct Calls
{
    std::vector<std::string> names; // the natives reached, in order
    // Shared by InvokeDelayed and StartByName, so it holds the name from whichever ran last.
    std::string lastMethodName;
    float lastTime = 0.0f;
    float lastRate = 0.0f;
    // Keeps one entry per call, duplicates included, so a record released twice shows up as two
    // entries.
    std::vector<void*> released;
    // Stays null until CreateFromType is reached, so it also tells whether the engine was asked at
    // all.
    scripting::ClassRecord* requestedClass = nullptr;
    scripting::ClassRecord* answerClass = nullptr; // CreateScriptableObjectInstanceFromType's answer
    // Takes precedence over answerClass in CreateFromType.
    bool answerNull = false;
    const void* boundScriptableObject = nullptr;
};
// The natives are plain functions with no context argument, so they and the tests meet in this one
// object. Assigning Calls{} clears the recordings and the prepared answers together, so a test has
// to set answerClass or answerNull after the reset, not before it.
Calls& Seen()
{
    static Calls calls;
    return calls;
}

bool IsObjectMonoBehaviour(scripting::Object* object)
{
    // Recorded before the liveness check, so a destroyed receiver leaves this name in the list
    // although the call raises. The coroutine table depends on that to tell a receiver failure
    // from an argument failure.
    Seen().names.push_back("IsObjectMonoBehaviour");
    if (!RazezAraruz::Object::IsAlive(static_cast<RazezAraruz::Object*>(object)))
        scripting::RaiseNullReference();
    // A live wrapper of the wrong class gets false here rather than an exception; the
    // ArgumentException expected for Lamp is raised by the caller.
    return scripting::ObjectIsInstance(object, RazezAraruz::MonoBehaviour::ManagedClass()) != nullptr;
}
// Stores time and rate exactly as received, so a test can see whether the managed side altered
// them.
void InvokeDelayed(scripting::Object*, scripting::String* name, float time, float rate)
{
    Seen().names.push_back("InvokeDelayed");
    Seen().lastMethodName = Utf8(name);
    Seen().lastTime = time;
    Seen().lastRate = rate;
}
// Returns null in place of a coroutine, so the tests judge a start by the recorded name and not by
// its result.
scripting::Object* StartByName(scripting::Object*, scripting::String* name, scripting::Object*)
{
    Seen().names.push_back("StartCoroutineManaged");
    Seen().lastMethodName = Utf8(name);
    return nullptr;
}
// Records a different name from StartByName, which is how a test sees which overload was taken.
scripting::Object* StartByEnumerator(scripting::Object*, scripting::Object*)
{
    Seen().names.push_back("StartCoroutineManaged2");
    return nullptr;
}
// Ignores both arguments, so a handle without a native record is good enough for the stop tests.
void StopByHandle(scripting::Object*, scripting::Object*)
{
    Seen().names.push_back("StopCoroutineManaged");
}
void StopByEnumerator(scripting::Object*, scripting::Object*)
{
    Seen().names.push_back("StopCoroutineFromEnumeratorManaged");
}
// Writes to released and not to names, so the lists of names compared in the tests never contain a
// release.
void ReleaseCoroutine(void* record)
{
    Seen().released.push_back(record);
}
// Answers with the requested class unless a test prepared something else: answerNull or an
// unresolved type gives null, and answerClass swaps in another class to provoke a failing cast.
scripting::Object* CreateFromType(scripting::SystemType* type)
{
    Seen().names.push_back("CreateScriptableObjectInstanceFromType");
    // Stored before the null exit, so the request can be inspected even when nothing is made.
    Seen().requestedClass = scripting::ClassFromSystemType(type);
    if (Seen().answerNull || Seen().requestedClass == nullptr)
        return nullptr;
    scripting::ClassRecord* klass =
        Seen().answerClass != nullptr ? Seen().answerClass : Seen().requestedClass;
    auto* made = static_cast<RazezAraruz::Object*>(scripting::ObjectNew(klass));
    // IsAlive looks at this pointer; left null, the new object would count as destroyed.
    made->m_CachedPtr = g_NativeStandIn;
    return made;
}
void BindScriptableObject(scripting::Object* self)
{
    Seen().names.push_back("CreateScriptableObject");
    Seen().boundScriptableObject = self;
    static_cast<RazezAraruz::Object*>(self)->m_CachedPtr = g_NativeStandIn;
}

class Behaviours : public ::testing::Test
{
protected:
    // Runs once ahead of the suite's first test. The &= form does not short-circuit, so one failed
    // registration does not stop the later ones from being tried.
    static void SetUpTestSuite()
    {
        using recordingnatives::Register;
        bool all = Register("RazezAraruz.MonoBehaviour::IsObjectMonoBehaviour", &IsObjectMonoBehaviour);
        all &= Register("RazezAraruz.MonoBehaviour::InvokeDelayed", &InvokeDelayed);
        all &= Register("RazezAraruz.MonoBehaviour::StartCoroutineManaged", &StartByName);
        all &= Register("RazezAraruz.MonoBehaviour::StartCoroutineManaged2", &StartByEnumerator);
        all &= Register("RazezAraruz.MonoBehaviour::StopCoroutineManaged", &StopByHandle);
        all &= Register("RazezAraruz.MonoBehaviour::StopCoroutineFromEnumeratorManaged", &StopByEnumerator);
        all &= Register("RazezAraruz.Coroutine::ReleaseCoroutine", &ReleaseCoroutine);
        all &=
            Register("RazezAraruz.ScriptableObject::CreateScriptableObjectInstanceFromType", &CreateFromType);
        all &= Register("RazezAraruz.ScriptableObject::CreateScriptableObject", &BindScriptableObject);
        // Kept in a static so that SetUp can stop each test when a native is missing, instead of
        // letting it run against an incomplete set.
        s_Registered = all;
        recordingnatives::LogRecorder::Install();
        for (scripting::ClassRecord* klass :
             {Walker::ManagedClass(), Lamp::ManagedClass(), Palette::ManagedClass(), Ledger::ManagedClass(),
              Countdown::ManagedClass(), Pinger::ManagedClass()})
        {
            // Describing the classes and making their type objects here does that lasting work
            // once for the suite, before any single test needs it.
            scripting::EnsureClassDescribed(klass);
            scripting::ClassGetSystemType(klass);
        }
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Registered);
        // Clears the prepared answers as well as the recordings, so no test inherits the class or
        // null answer of the one before it.
        Seen() = Calls{};
    }
    // The records' memory goes with the test.
    void TearDown() override
    {
        // The object behind Seen is static; assigning a fresh one gives back the strings and
        // vectors it would otherwise hold past the end of the test.
        Seen() = Calls{};
        recordingnatives::LogRecorder::Release();
    }

    // Makes a wrapper without running a constructor and sets the native pointer by hand. Passing
    // false leaves that pointer null, which is the state of a destroyed object. T has to be a
    // class with m_CachedPtr.
    template <class T>
    static T* Wrapper(bool alive = true)
    {
        auto* wrapper = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
        wrapper->m_CachedPtr = alive ? g_NativeStandIn : nullptr;
        return wrapper;
    }
    // The cast leaves the address as it is: the interface reference is the Countdown object
    // itself. The recording natives never step it, so its count does not matter here.
    static scripting::IEnumerator* Routine()
    {
        return reinterpret_cast<scripting::IEnumerator*>(scripting::ObjectNew(Countdown::ManagedClass()));
    }

    static bool s_Registered;
};
bool Behaviours::s_Registered = false;

// The cases pin the rule that zero of either sign is accepted, while any other rate up to and
// including 0.00001 is refused, negative ones too. So 0.000005 and -1 raise, and 0.0001 passes.
TEST_F(Behaviours, InvokeRepeatingChecksTheRateBeforeTheEngine)
{
    struct Case
    {
        float rate;
        bool raises;
    };
    const Case cases[] = {
        {0.0f, false}, {-0.0f, false},   {0.00001f, true}, {0.000005f, true},
        {-1.0f, true}, {0.0001f, false}, {1.5f, false},
    };
    Walker* walker = Wrapper<Walker>();
    for (const Case& c : cases)
    {
        // Reset for each case, otherwise the names of an accepted rate would still be there when a
        // refused one is checked.
        Seen() = Calls{};
        // RaisedClass gives the name of the raised class, or an empty string when nothing was
        // raised.
        const std::string raised =
            RaisedClass([&] { walker->InvokeRepeating(scripting::StringNew("Tick"), 1.0f, c.rate); });
        EXPECT_EQ(raised, c.raises ? "DurezException" : "") << c.rate;
        if (c.raises)
        {
            EXPECT_TRUE(Seen().names.empty()) << c.rate << ": nothing reaches the engine";
            continue;
        }
        // Compares the whole list, so a second native call would fail the case as well as a
        // missing one.
        ASSERT_EQ(Seen().names, std::vector<std::string>{"InvokeDelayed"}) << c.rate;
        EXPECT_EQ(Seen().lastMethodName, "Tick");
        EXPECT_EQ(Seen().lastTime, 1.0f);
        // For -0.0 this comparison holds whichever sign arrives, since the two zeros compare
        // equal.
        EXPECT_EQ(Seen().lastRate, c.rate) << "the rate is passed on unchanged";
    }
    // Invoke is the same request with a rate of 0.
    Seen() = Calls{};
    walker->Invoke(scripting::StringNew("Tick"), 2.5f);
    ASSERT_EQ(Seen().names, std::vector<std::string>{"InvokeDelayed"});
    EXPECT_EQ(Seen().lastTime, 2.5f);
    EXPECT_EQ(Seen().lastRate, 0.0f);
}

TEST_F(Behaviours, CoroutineChecksRunInOrderBeforeAnyNativeWork)
{
    Walker* live = Wrapper<Walker>();
    // Its native pointer is null, so it fails the liveness check inside the recording
    // IsObjectMonoBehaviour.
    Walker* destroyed = Wrapper<Walker>(false);
    // Reached through the MonoBehaviour members, as a caller holding the wrong wrapper would.
    auto* lamp = reinterpret_cast<RazezAraruz::MonoBehaviour*>(Wrapper<Lamp>());
    scripting::IEnumerator* routine = Routine();
    // The engine record is never filled in. The stop checks only need a handle that is not null.
    auto* handle = static_cast<Coroutine*>(scripting::ObjectNew(Coroutine::ManagedClass()));
    using Names = std::vector<std::string>;
    // A null argument and a destroyed receiver both raise NullReferenceException, so the exception
    // alone cannot prove the order. The natives list does: it is empty when the argument was
    // refused first, and holds just IsObjectMonoBehaviour when the receiver was.
    struct Case
    {
        const char* label;
        // The calls capture the locals above by reference, so they may only run inside this test.
        std::function<void()> call;
        const char* exception;
        Names natives;
    };
    // The casts on nullptr choose the overload, as a bare null would fit more than one. Rows that
    // pair a null argument with a destroyed behaviour carry two faults at once, and the empty list
    // shows that the argument is looked at first.
    const Case cases[] = {
        {"null name on a destroyed behaviour",
         [&] { destroyed->StartCoroutine(static_cast<scripting::String*>(nullptr)); },
         "NullReferenceException",
         {}},
        {"empty name", [&] { live->StartCoroutine(scripting::StringNew("")); }, "NullReferenceException", {}},
        {"empty name with a value",
         [&] { live->StartCoroutine(scripting::StringNew(""), routine); },
         "NullReferenceException",
         {}},
        {"null enumerator on a destroyed behaviour",
         [&] { destroyed->StartCoroutine(static_cast<scripting::IEnumerator*>(nullptr)); },
         "NullReferenceException",
         {}},
        {"stop with a null enumerator",
         [&] { live->StopCoroutine(static_cast<scripting::IEnumerator*>(nullptr)); },
         "NullReferenceException",
         {}},
        {"stop with a null handle",
         [&] { destroyed->StopCoroutine(static_cast<Coroutine*>(nullptr)); },
         "NullReferenceException",
         {}},
        {"enumerator on a destroyed behaviour",
         [&] { destroyed->StartCoroutine(routine); },
         "NullReferenceException",
         {"IsObjectMonoBehaviour"}},
        {"name on a destroyed behaviour",
         [&] { destroyed->StartCoroutine(scripting::StringNew("Walk")); },
         "NullReferenceException",
         {"IsObjectMonoBehaviour"}},
        {"enumerator on another component",
         [&] { lamp->StartCoroutine(routine); },
         "ArgumentException",
         {"IsObjectMonoBehaviour"}},
        {"name on another component",
         [&] { lamp->StartCoroutine(scripting::StringNew("Walk")); },
         "ArgumentException",
         {"IsObjectMonoBehaviour"}},
        {"stop by handle on another component",
         [&] { lamp->StopCoroutine(handle); },
         "ArgumentException",
         {"IsObjectMonoBehaviour"}},
        {"start by name",
         [&] { live->StartCoroutine(scripting::StringNew("Walk")); },
         "",
         {"IsObjectMonoBehaviour", "StartCoroutineManaged"}},
        {"start by enumerator",
         [&] { live->StartCoroutine(routine); },
         "",
         {"IsObjectMonoBehaviour", "StartCoroutineManaged2"}},
        {"stop by enumerator",
         [&] { live->StopCoroutine(routine); },
         "",
         {"IsObjectMonoBehaviour", "StopCoroutineFromEnumeratorManaged"}},
        {"stop by handle",
         [&] { live->StopCoroutine(handle); },
         "",
         {"IsObjectMonoBehaviour", "StopCoroutineManaged"}},
    };
    for (const Case& c : cases)
    {
        Seen() = Calls{};
        std::string message;
        EXPECT_EQ(RaisedClass(c.call, &message), c.exception) << c.label;
        // An empty list means the managed side raised on its own account. The exception raised
        // inside the recording native carries no message argument, so its text is not checked.
        if (std::string(c.exception) == "NullReferenceException" && c.natives.empty())
        {
            EXPECT_FALSE(message.empty()) << c.label << ": the managed check gives a message";
        }
        // Order counts: for an accepted call the check has to come before the start or stop
        // native.
        EXPECT_EQ(Seen().names, c.natives) << c.label;
    }
}

TEST_F(Behaviours, InvokeMoveNextWritesOneByteAndRefusesAZeroAddress)
{
    scripting::ClassRecord* setup = scripting::ClassFromName(
        scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz", "SetupCoroutine");
    // The last argument is the parameter count, which is part of the lookup.
    scripting::MethodRecord* moveNext = scripting::ClassGetMethodFromName(setup, "InvokeMoveNext", 2);
    ASSERT_NE(moveNext, nullptr);
    auto* countdown = static_cast<Countdown*>(scripting::ObjectNew(Countdown::ManagedClass()));
    // With one step left the first call answers 1 and the second answers 0, so both values of the
    // byte are seen.
    countdown->m_Remaining = 1;
    const int expected[] = {1, 0};
    for (int answer : expected)
    {
        // 0xAA is neither 0 nor 1, so an answer that was never written shows. The bytes on either
        // side reveal a write wider than one byte, such as a four-byte bool.
        unsigned char bytes[3] = {0xAA, 0xAA, 0xAA};
        void* address = &bytes[1];
        // A reference argument goes in as the object itself and a value argument as a pointer to
        // the value. The address is a value, so the slot holds a pointer to the variable that
        // holds it.
        void* arguments[] = {countdown, &address};
        scripting::Exception* exception = nullptr;
        // The null receiver is right here because the method is static.
        scripting::RuntimeInvoke(moveNext, nullptr, arguments, 2, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(bytes[0], 0xAA);
        EXPECT_EQ(bytes[1], answer);
        EXPECT_EQ(bytes[2], 0xAA);
    }

    countdown->m_Remaining = 5;
    // The argument slot is still valid; it is the address stored in it that is zero. That way the
    // method's own check is reached.
    void* zero = nullptr;
    void* arguments[] = {countdown, &zero};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(moveNext, nullptr, arguments, 2, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(scripting::ClassGetName(scripting::ObjectGetClass(exception)), "ArgumentException");
    EXPECT_EQ(Utf8(scripting::ExceptionGetParamName(exception)), "returnValueAddress");
    EXPECT_FALSE(Utf8(scripting::ExceptionGetMessage(exception)).empty());
    // A check placed after MoveNext would leave 4 here.
    EXPECT_EQ(countdown->m_Remaining, 5) << "the enumerator was not stepped";
}

TEST_F(Behaviours, InvokeMemberPassesNoArgumentForNullAndOneOtherwise)
{
    scripting::ClassRecord* setup = scripting::ClassFromName(
        scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz", "SetupCoroutine");
    scripting::MethodRecord* invokeMember = scripting::ClassGetMethodFromName(setup, "InvokeMember", 3);
    ASSERT_NE(invokeMember, nullptr);
    // The counters are static and would otherwise carry over when the tests are repeated in one
    // process.
    Pinger::s_Bare = Pinger::s_WithValue = 0;
    Pinger::s_Value = 0;
    scripting::Object* pinger = scripting::ObjectNew(Pinger::ManagedClass());
    std::int32_t seven = 7;
    struct Case
    {
        const char* label;
        scripting::Object* variable;
        int bare;
        int withValue;
    };
    // The expected counts add up over the rows because nothing is reset between them. After the
    // second row Ping has still run once, which shows that the boxed 7 did not reach it too.
    const Case cases[] = {
        {"null variable: the private one without parameters", nullptr, 1, 0},
        {"a value: the one with a parameter", scripting::ValueBox(scripting::Int32Class(), &seven), 1, 1},
    };
    for (const Case& c : cases)
    {
        void* arguments[] = {pinger, scripting::StringNew("Ping"), c.variable};
        scripting::Exception* exception = nullptr;
        scripting::RuntimeInvoke(invokeMember, nullptr, arguments, 3, &exception);
        EXPECT_EQ(exception, nullptr) << c.label;
        EXPECT_EQ(Pinger::s_Bare, c.bare) << c.label;
        EXPECT_EQ(Pinger::s_WithValue, c.withValue) << c.label;
    }
    EXPECT_EQ(Pinger::s_Value, 7);

    // A null behaviour raises.
    void* arguments[] = {nullptr, scripting::StringNew("Ping"), nullptr};
    // The call is static, so a null behaviour is an ordinary null argument and not a missing
    // receiver.
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(invokeMember, nullptr, arguments, 3, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(scripting::ClassGetName(scripting::ObjectGetClass(exception)), "NullReferenceException");
}

TEST_F(Behaviours, CustomYieldInstructionAnswersKeepWaitingWithANullCurrent)
{
    auto* countdown = static_cast<Countdown*>(scripting::ObjectNew(Countdown::ManagedClass()));
    countdown->m_Remaining = 2;
    // Finds the method through the interface and then resolves it on the object's class, so the
    // code invoked is the one an IEnumerator caller would reach.
    scripting::MethodRecord* current = scripting::ObjectGetVirtualMethod(
        countdown, scripting::ClassGetMethodFromName(scripting::ManagedClassOf<scripting::IEnumerator>::Get(),
                                                     "get_Current", 0));
    ASSERT_NE(current, nullptr);
    // MoveNext hands on KeepWaiting's answer. Starting at 2 the comparisons are 2 > 0, 1 > 0, 0 >
    // 0 and -1 > 0.
    const bool steps[] = {true, true, false, false};
    for (bool step : steps)
    {
        EXPECT_EQ(scripting::RuntimeInvoke(current, countdown, nullptr, 0, nullptr), nullptr);
        EXPECT_EQ(countdown->MoveNext(), step);
    }
    countdown->Reset();
    // Four steps took the count from 2 to -2. A Reset that restored anything would change it.
    EXPECT_EQ(countdown->m_Remaining, -2) << "Reset does nothing";
}

TEST_F(Behaviours, TheCoroutineHandleReleasesItsRecordOnce)
{
    auto* handle = static_cast<Coroutine*>(scripting::ObjectNew(Coroutine::ManagedClass()));
    handle->m_Ptr = g_NativeStandIn;
    EXPECT_EQ(handle->GetCoroutinePtr(), g_NativeStandIn);
    handle->Finalize();
    // The first call clears m_Ptr, so this one finds nothing to release. Without that clearing the
    // engine would get the same record twice.
    handle->Finalize();
    EXPECT_EQ(Seen().released, std::vector<void*>{g_NativeStandIn});
    EXPECT_EQ(handle->GetCoroutinePtr(), nullptr);

    // A handle the engine never filled releases nothing.
    auto* empty = static_cast<Coroutine*>(scripting::ObjectNew(Coroutine::ManagedClass()));
    empty->Finalize();
    // The count still includes the release of the first handle, as nothing was reset in between.
    EXPECT_EQ(Seen().released.size(), 1u);
}

TEST_F(Behaviours, CreateInstanceInEveryForm)
{
    // Generic: the native object of T comes back as a live T.
    Palette* palette = RazezAraruz::ScriptableObject::CreateInstance<Palette>();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(palette), Palette::ManagedClass());
    // True only because the native filled in m_CachedPtr; the class check above would pass for a
    // dead wrapper as well.
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(palette));
    EXPECT_EQ(Seen().requestedClass, Palette::ManagedClass());

    // By type, and by name with an assembly.
    Seen() = Calls{};
    RazezAraruz::ScriptableObject* byType =
        RazezAraruz::ScriptableObject::CreateInstance(scripting::ClassGetSystemType(Ledger::ManagedClass()));
    ASSERT_NE(byType, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(byType), Ledger::ManagedClass());
    Seen() = Calls{};
    // The name is the namespace-qualified class, a comma and the assembly without its extension.
    RazezAraruz::ScriptableObject* byName = RazezAraruz::ScriptableObject::CreateInstance(
        scripting::StringNew("BehavioursTests.Ledger, CoreModuleBehavioursTests"));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(Seen().requestedClass, Ledger::ManagedClass());

    // The engine answering another class: the generic cast names both types.
    Seen() = Calls{};
    // Set after the reset, which would have cleared it. The native now makes a Ledger although a
    // Palette is requested.
    Seen().answerClass = Ledger::ManagedClass();
    std::string message;
    EXPECT_EQ(RaisedClass([] { RazezAraruz::ScriptableObject::CreateInstance<Palette>(); }, &message),
              "InvalidCastException");
    EXPECT_NE(message.find("Ledger"), std::string::npos) << message;
    EXPECT_NE(message.find("Palette"), std::string::npos) << message;

    // Nothing made stays null, without an exception.
    Seen() = Calls{};
    Seen().answerNull = true;
    // Starts as a pointer that is not null and is never followed, so the null seen below must have
    // come from the assignment.
    Palette* none = reinterpret_cast<Palette*>(1);
    EXPECT_EQ(RaisedClass([&] { none = RazezAraruz::ScriptableObject::CreateInstance<Palette>(); }), "");
    EXPECT_EQ(none, nullptr);
}

TEST_F(Behaviours, CreateInstanceOfAnUnknownNameLogsAndMakesNothing)
{
    // Asked once before the loop. Without the log slot the return value and the untouched engine
    // are still checked, and only the log assertions are skipped.
    const bool logged = recordingnatives::LogRecorder::Active();
    // A name that resolves to no type and a null name have to end the same way: one error line, a
    // null result and no exception.
    for (scripting::String* name :
         {scripting::StringNew("BehavioursTests.NoSuchAsset"), static_cast<scripting::String*>(nullptr)})
    {
        Seen() = Calls{};
        // The recorder's lines are separate from Seen, so they need clearing of their own before
        // the count of one means anything.
        recordingnatives::LogRecorder::Lines().clear();
        EXPECT_EQ(RazezAraruz::ScriptableObject::CreateInstance(name), nullptr);
        EXPECT_TRUE(Seen().names.empty()) << "the engine is not asked";
        if (!logged)
            continue; // another suite's recorder took the log slot in this process
        ASSERT_EQ(recordingnatives::LogRecorder::Lines().size(), 1u);
        EXPECT_EQ(recordingnatives::LogRecorder::Lines().front().type, RazezAraruz::LogType::Error);
        EXPECT_NE(recordingnatives::LogRecorder::Lines().front().message.find("couldn't be created"),
                  std::string::npos);
    }
}

TEST_F(Behaviours, TheConstructorBindsANewNativeObject)
{
    scripting::Exception* exception = nullptr;
    // Palette declares no constructor, so running one here goes through ScriptableObject's.
    auto* palette =
        static_cast<Palette*>(scripting::ObjectNewConstructed(Palette::ManagedClass(), &exception));
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(palette, nullptr);
    // The constructor path must not also go through CreateScriptableObjectInstanceFromType, so the
    // list is compared as a whole.
    EXPECT_EQ(Seen().names, std::vector<std::string>{"CreateScriptableObject"});
    // The native has to receive the object under construction, not some other instance.
    EXPECT_EQ(Seen().boundScriptableObject, palette);
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(palette));
}

TEST_F(Behaviours, ScriptAttributesKeepWhatTheirConstructorsAndSettersGive)
{
    scripting::ClassRecord* contextMenu = RazezAraruz::ContextMenu::ManagedClass();
    struct Case
    {
        int parameters;
        bool validate;
        std::int32_t priority;
        bool expectedValidate;
        std::int32_t expectedPriority;
    };
    // The two shorter constructors are offered true and 5 as well, but must leave whatever they do
    // not take at its default. With one parameter validate ends as false, and priority changes
    // only with three.
    const Case cases[] = {
        {1, true, 5, false, RazezAraruz::kContextMenuDefaultPriority},
        {2, true, 5, true, RazezAraruz::kContextMenuDefaultPriority},
        {3, true, 5, true, 5},
    };
    for (const Case& c : cases)
    {
        scripting::MethodRecord* constructor =
            scripting::ClassGetMethodFromName(contextMenu, ".ctor", c.parameters);
        ASSERT_NE(constructor, nullptr) << c.parameters;
        auto* menu = static_cast<RazezAraruz::ContextMenu*>(scripting::ObjectNew(contextMenu));
        // Value arguments are passed by address, so they need variables that live until the call
        // returns.
        bool validate = c.validate;
        std::int32_t priority = c.priority;
        void* arguments[] = {scripting::StringNew("Reset Board"), &validate, &priority};
        scripting::Exception* exception = nullptr;
        // The array has three entries in every case; the count passed here says how many of them
        // belong to the chosen constructor.
        scripting::RuntimeInvoke(constructor, menu, arguments, static_cast<std::size_t>(c.parameters),
                                 &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(Utf8(menu->menuItem), "Reset Board");
        EXPECT_EQ(menu->validate, c.expectedValidate) << c.parameters;
        EXPECT_EQ(menu->priority, c.expectedPriority) << c.parameters;
    }

    scripting::Exception* exception = nullptr;
    auto* assetMenu = static_cast<RazezAraruz::CreateAssetMenuAttribute*>(
        scripting::ObjectNewConstructed(RazezAraruz::CreateAssetMenuAttribute::ManagedClass(), &exception));
    ASSERT_NE(assetMenu, nullptr);
    // Checked before any setter runs, so these are the values the constructor leaves behind.
    EXPECT_EQ(assetMenu->get_menuName(), nullptr);
    EXPECT_EQ(assetMenu->get_order(), 0);
    assetMenu->set_menuName(scripting::StringNew("Vantorel/New Palette"));
    assetMenu->set_fileName(scripting::StringNew("NewPalette"));
    assetMenu->set_order(3);
    EXPECT_EQ(Utf8(assetMenu->get_menuName()), "Vantorel/New Palette");
    EXPECT_EQ(Utf8(assetMenu->get_fileName()), "NewPalette");
    EXPECT_EQ(assetMenu->get_order(), 3);

    // The fields lie in the declared order.
    for (scripting::ClassRecord* klass : {RazezAraruz::CreateAssetMenuAttribute::ManagedClass(), contextMenu})
    {
        // Zero works as a lower bound because an object's fields begin after its header. The
        // strict comparison also catches two fields placed at the same offset.
        std::size_t previous = 0;
        ASSERT_EQ(scripting::ClassGetFieldCount(klass), 3u);
        for (std::size_t i = 0; i < 3; ++i)
        {
            const std::size_t offset = scripting::FieldGetOffset(scripting::ClassGetField(klass, i));
            EXPECT_GT(offset, previous) << scripting::ClassGetName(klass) << " field " << i;
            previous = offset;
        }
        EXPECT_TRUE(scripting::ClassIsSubclassOf(
            klass, scripting::ManagedClassOf<scripting::Attribute>::Get(), false));
    }
}
} // namespace
} // namespace behaviourstests
