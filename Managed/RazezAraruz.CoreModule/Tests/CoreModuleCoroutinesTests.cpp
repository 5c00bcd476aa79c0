// The core module's coroutine classes: the fields the engine reads at the first-field offset, the
// custom yield instruction's MoveNext through its derived keepWaiting, and SetupCoroutine's two
// entry points.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace coremodulecoroutinetests
{
// Runs the core module's coroutine and asynchronous-operation classes against small managed
// classes registered here, without a real engine behind them. The listeners have no link to the
// running test, so they report through one global record that each operation test clears first. A
// fake native object supplies the done flag, so a test decides when an operation completes. The
// coroutine entry points are looked up by name and called through RuntimeInvoke, with raised
// exceptions read from its out parameter; the operation's methods are called directly and their
// exceptions caught as C++ ones.
inline constexpr const char* kAssembly = "CoreModuleCoroutinesTests.dll";

// Waits while m_Remaining is above zero, counting down on each keepWaiting.
struct Countdown : RazezAraruz::CustomYieldInstruction
{
    // The members come from an .inc file that is included three times: here to declare them, then
    // after the fixtures to define and to register them. A new member belongs in that list, so
    // that the three passes stay in step.
    SCRIPTING_OBJECT(Countdown, RazezAraruz::CustomYieldInstruction)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/CoreModuleCoroutinesTestsCountdown.members.inc"
};

inline bool Countdown::KeepWaiting()
{
    // The test is made before the decrement. Starting from 2 the calls return true, true, false
    // and leave 1, 0, -1; later calls stay false while the counter goes on falling.
    return m_Remaining-- > 0;
}

struct Target : scripting::Object
{
    SCRIPTING_OBJECT(Target, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/Target.members.inc"
};

inline void Target::TakeFloat(float value)
{
    // Keeps the argument so that the test can compare what arrived with what it boxed.
    m_Received = value;
}

// The operation's native side as these tests see it: m_Ptr points at one of these, and the recording
// native of "RazezAraruz.AsyncOperation::get_isDone" answers its flag.
struct FakeOperation
{
    bool done = false;
};
// Reads through m_Ptr without a null check, so it may only be reached while the operation points
// at a live FakeOperation, which the fixture arranges from SetUp to TearDown.
bool RecordedIsDone(RazezAraruz::AsyncOperation* self)
{
    return static_cast<const FakeOperation*>(self->m_Ptr)->done;
}

// What the completion callbacks saw, in call order (fixed storage: nothing allocated per test).
struct Completions
{
    // Calls beyond the eighth are not recorded and count stays at 8, so a test that expects more
    // callbacks has to raise this first.
    static constexpr int kCapacity = 8;
    int32_t tags[kCapacity] = {};
    RazezAraruz::AsyncOperation* operations[kCapacity] = {};
    int count = 0;
};
// Shared by every listener in the process; a test that skipped the reset in SetUp would see the
// callbacks of the one before.
Completions g_Completions;

// A completion listener: records its tag and the operation; a negative tag raises after recording.
struct CompletionListener : scripting::Object
{
    SCRIPTING_OBJECT(CompletionListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/CompletionListener.members.inc"
};

// Recording comes before the raise, so a failing listener still shows up in the tags: tag -1 is
// stored, then the exception leaves the callback.
inline void CompletionListener::Completed(RazezAraruz::AsyncOperation* operation)
{
    if (g_Completions.count < Completions::kCapacity)
    {
        g_Completions.tags[g_Completions.count] = m_Tag;
        g_Completions.operations[g_Completions.count] = operation;
        ++g_Completions.count;
    }
    if (m_Tag < 0)
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "listener failed"));
}
// The callback type of the event: one parameter, the operation.
struct CompletionHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(CompletionHandler, scripting::MulticastDelegate)
};
// Has the same shape as CompletionHandler but is a distinct class, which lets a test show that the
// delegate's class alone decides whether the event accepts it.
struct OtherHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(OtherHandler, scripting::MulticastDelegate)
};

scripting::ClassRecord* CoreClass(const char* name)
{
    return scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                    name);
}

// The parameter count of -1 does not select by count: the same call finds InvokeMoveNext, invoked
// with two arguments, and InvokeMember, invoked with three.
scripting::MethodRecord* SetupMethod(const char* name)
{
    return scripting::ClassGetMethodFromName(CoreClass("SetupCoroutine"), name, -1);
}

// Class members are built on first use and kept for the process; built here, before the first
// test's memory baseline.
class CoreModuleCoroutines : public ::testing::Test
{
protected:
    // Runs once per suite. A derived fixture that declares its own SetUpTestSuite hides this one
    // and must call it explicitly.
    static void SetUpTestSuite()
    {
        for (scripting::ClassRecord* klass :
             {scripting::ManagedClassOf<Countdown>::Get(), scripting::ManagedClassOf<Target>::Get(),
              scripting::ManagedClassOf<CompletionListener>::Get(),
              scripting::ManagedClassOf<CompletionHandler>::Get(),
              scripting::ManagedClassOf<OtherHandler>::Get(), CoreClass("AsyncOperation"),
              CoreClass("CustomYieldInstruction"), CoreClass("SetupCoroutine"),
              scripting::ManagedClassOf<scripting::IEnumerator>::Get()})
            scripting::EnsureClassDescribed(klass);
    }
};

// One row of the layout test; className is also used as the test's name suffix, so it must be
// unique and hold only characters valid in a test name.
struct FirstFieldCase
{
    const char* className;
    const char* fieldName;
};

class CoroutineClassLayout : public ::testing::TestWithParam<FirstFieldCase>
{
};

TEST_P(CoroutineClassLayout, EngineReadFieldIsTheFirstField)
{
    scripting::ClassRecord* klass = CoreClass(GetParam().className);
    ASSERT_NE(klass, nullptr);
    scripting::FieldRecord* field = scripting::ClassGetFieldFromName(klass, GetParam().fieldName);
    ASSERT_NE(field, nullptr);
    // The engine reads this field at a fixed offset, not by name, so a field placed ahead of it
    // would make the engine read the wrong data.
    EXPECT_EQ(scripting::FieldGetOffset(field), scripting::kFirstFieldOffset);
}

// The generator names each case after its class, giving for example
// Classes/CoroutineClassLayout.EngineReadFieldIsTheFirstField/WaitForSeconds.
INSTANTIATE_TEST_SUITE_P(Classes, CoroutineClassLayout,
                         ::testing::Values(FirstFieldCase{"WaitForSeconds", "m_WaitSeconds"},
                                           FirstFieldCase{"Coroutine", "m_Ptr"},
                                           FirstFieldCase{"AsyncOperation", "m_Ptr"}),
                         [](const ::testing::TestParamInfo<FirstFieldCase>& info)
                         { return std::string(info.param.className); });

class AsyncOperationCompletion : public CoreModuleCoroutines
{
protected:
    // The registration, the method lookup and the invocation-list array class stay for the process:
    // made here, before the first test's memory baseline.
    static void SetUpTestSuite()
    {
        // The base version is hidden by this one and would not run on its own, leaving the classes
        // to be built inside the first test.
        CoreModuleCoroutines::SetUpTestSuite();
        // Routes the done query to the fake, so setting native.done is all a test needs to finish
        // its operation.
        scripting::InternalCallRegisterFunction("RazezAraruz.AsyncOperation::get_isDone", &RecordedIsDone);
        // A warm-up: combining two listeners and removing one goes through the multi-entry path
        // once. Neither delegate is invoked, so tag 0 never reaches the record.
        scripting::Delegate* one = Listener(0);
        scripting::DelegateRemove(scripting::DelegateCombine(one, Listener(0), nullptr), one);
    }
    void SetUp() override
    {
        g_Completions = Completions{};
        operation = static_cast<RazezAraruz::AsyncOperation*>(
            scripting::ObjectNew(RazezAraruz::AsyncOperation::ManagedClass()));
        // A fatal failure here skips the test body but TearDown still runs, which is why that
        // checks operation for null.
        ASSERT_NE(operation, nullptr);
        // Must be set before any add_completed or InvokeCompletionEvent, since the done query
        // follows this pointer.
        operation->m_Ptr = &native;
    }
    void TearDown() override
    {
        // Nothing for the finaliser to release: the native side is this fixture's.
        if (operation != nullptr)
            operation->m_Ptr = nullptr;
    }

    // Static so that the suite set-up can use it before a fixture object exists. The tag
    // identifies the listener in the record, and a negative one makes it raise.
    static scripting::Delegate* Listener(int32_t tag)
    {
        auto* listener = static_cast<CompletionListener*>(
            scripting::ObjectNew(scripting::ManagedClassOf<CompletionListener>::Get()));
        listener->m_Tag = tag;
        scripting::MethodRecord* method = scripting::ClassGetMethodFromName(
            scripting::ManagedClassOf<CompletionListener>::Get(), "Completed", 1);
        return scripting::DelegateNew(scripting::ManagedClassOf<CompletionHandler>::Get(), listener, method,
                                      nullptr);
    }
    static std::vector<int32_t> Tags()
    {
        // Copies only the entries in use, so the zeros in the unused slots never appear: after
        // listeners 1 and 2 the result is {1, 2}, not eight values.
        return std::vector<int32_t>(g_Completions.tags, g_Completions.tags + g_Completions.count);
    }

    // Lives inside the fixture and dies with it, while the managed operation may be finalised
    // later; hence the pointer is cleared in TearDown.
    FakeOperation native;
    RazezAraruz::AsyncOperation* operation = nullptr;
};

TEST_F(AsyncOperationCompletion, CallbacksWaitForTheCompletionAndRunOnceInOrder)
{
    operation->add_completed(Listener(1));
    operation->add_completed(Listener(2));
    // Adding null is accepted and adds no callback: the tags below are still just {1, 2}.
    operation->add_completed(nullptr);
    EXPECT_EQ(g_Completions.count, 0) << "nothing runs before the operation is done";
    // The listeners are reachable only through the operation's field.
    scripting::CollectGarbage();

    native.done = true;
    operation->InvokeCompletionEvent();
    EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(g_Completions.operations[0], operation);
    EXPECT_EQ(g_Completions.operations[1], operation);
    // The field is emptied by the report, so the second InvokeCompletionEvent has nothing left to
    // call.
    EXPECT_EQ(operation->m_CompletionCallback, nullptr);

    operation->InvokeCompletionEvent();
    EXPECT_EQ(g_Completions.count, 2) << "a completion is reported once";
}

TEST_F(AsyncOperationCompletion, ACallbackAddedToAFinishedOperationRunsAtOnceAndIsNotKept)
{
    // The flag has to be set before the add; otherwise the listener would be stored and wait for
    // InvokeCompletionEvent.
    native.done = true;
    operation->add_completed(Listener(7));
    EXPECT_EQ(Tags(), std::vector<int32_t>{7});
    EXPECT_EQ(g_Completions.operations[0], operation);
    EXPECT_EQ(operation->m_CompletionCallback, nullptr);
    // Had the callback been stored as well as run, this call would raise the count to 2.
    operation->InvokeCompletionEvent();
    EXPECT_EQ(g_Completions.count, 1);
}

TEST_F(AsyncOperationCompletion, ARemovedCallbackIsNotCalled)
{
    // The delegate is kept in a variable because the removal below needs the one that was added.
    scripting::Delegate* first = Listener(1);
    operation->add_completed(first);
    operation->add_completed(Listener(2));
    operation->remove_completed(first);
    // Removing null leaves the list alone; listener 2 still runs.
    operation->remove_completed(nullptr);
    native.done = true;
    operation->InvokeCompletionEvent();
    EXPECT_EQ(Tags(), std::vector<int32_t>{2});
}

TEST_F(AsyncOperationCompletion, ARaisingCallbackStopsTheWalkButTheCompletionStaysReported)
{
    operation->add_completed(Listener(-1));
    operation->add_completed(Listener(2));
    native.done = true;
    std::string raised;
    try
    {
        // Listener -1 comes first and its exception ends the walk, so listener 2 is never called,
        // neither now nor by the later call.
        operation->InvokeCompletionEvent();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        raised = scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get()));
    }
    EXPECT_EQ(raised, "InvalidOperationException");
    EXPECT_EQ(Tags(), std::vector<int32_t>{-1});
    // Stands outside the try block: if listener -1 were still held, its exception would escape and
    // fail the test.
    operation->InvokeCompletionEvent();
    EXPECT_EQ(g_Completions.count, 1) << "the raise does not make the event fire again";
}

TEST_F(AsyncOperationCompletion, ACallbackOfAnotherDelegateClassIsRefused)
{
    operation->add_completed(Listener(1));
    // Uses the same listener class and method as Listener does, so only the delegate class differs
    // from an accepted callback.
    scripting::MethodRecord* method = scripting::ClassGetMethodFromName(
        scripting::ManagedClassOf<CompletionListener>::Get(), "Completed", 1);
    auto* listener = scripting::ObjectNew(scripting::ManagedClassOf<CompletionListener>::Get());
    scripting::Delegate* other =
        scripting::DelegateNew(scripting::ManagedClassOf<OtherHandler>::Get(), listener, method, nullptr);
    ASSERT_NE(other, nullptr);
    std::string raised;
    try
    {
        operation->add_completed(other);
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        raised = scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get()));
    }
    EXPECT_EQ(raised, "ArgumentException");
    // Completing after the refusal shows that the failed add neither dropped listener 1 nor left
    // the refused one behind.
    native.done = true;
    operation->InvokeCompletionEvent();
    EXPECT_EQ(Tags(), std::vector<int32_t>{1}) << "the held callbacks are untouched";
}

TEST_F(CoreModuleCoroutines, YieldInstructionsAndTheCustomOneAreWhatTheEngineTestsFor)
{
    scripting::ClassRecord* yield = CoreClass("YieldInstruction");
    for (const char* name :
         {"WaitForSeconds", "WaitForFixedUpdate", "WaitForEndOfFrame", "Coroutine", "AsyncOperation"})
        EXPECT_TRUE(scripting::ClassIsSubclassOf(CoreClass(name), yield, false)) << name;
    scripting::ClassRecord* custom = CoreClass("CustomYieldInstruction");
    ASSERT_NE(custom, nullptr);
    // The last argument is true here because IEnumerator is an interface; the other checks pass
    // false and look for a base class.
    EXPECT_TRUE(
        scripting::ClassIsSubclassOf(custom, scripting::ManagedClassOf<scripting::IEnumerator>::Get(), true));
    for (const char* name : {"ImageEffectAfterScale", "ImageEffectOpaque", "ImageEffectTransformsToLDR",
                             "ImageEffectAllowedInSceneView"})
        EXPECT_TRUE(scripting::ClassIsSubclassOf(
            CoreClass(name), scripting::ManagedClassOf<scripting::Attribute>::Get(), false))
            << name;
}

TEST_F(CoreModuleCoroutines, InvokeMoveNextStepsAnEnumeratorAndACustomYieldInstruction)
{
    auto* countdown =
        static_cast<Countdown*>(scripting::ObjectNew(scripting::ManagedClassOf<Countdown>::Get()));
    countdown->m_Remaining = 2;
    scripting::MethodRecord* moveNext = SetupMethod("InvokeMoveNext");
    ASSERT_NE(moveNext, nullptr);
    bool results[3] = {};
    for (bool& result : results)
    {
        bool* address = &result;
        // A reference argument is passed as the object itself, a value argument as a pointer to
        // the value. The value here is the address where the result is written, hence the pointer
        // to a pointer.
        void* arguments[] = {countdown, &address};
        scripting::Exception* exception = nullptr;
        scripting::RuntimeInvoke(moveNext, nullptr, arguments, 2, &exception);
        EXPECT_EQ(exception, nullptr);
    }
    // m_Remaining starts at 2, so two steps report more to come and the third reports the end.
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_FALSE(results[2]);

    // A null enumerator raises instead of stepping.
    bool ignored = true;
    bool* address = &ignored;
    void* arguments[] = {nullptr, &address};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(moveNext, nullptr, arguments, 2, &exception);
    EXPECT_NE(exception, nullptr);
}

TEST_F(CoreModuleCoroutines, InvokeMemberConvertsTheArgumentOrRaises)
{
    auto* target = static_cast<Target*>(scripting::ObjectNew(scripting::ManagedClassOf<Target>::Get()));
    scripting::MethodRecord* invokeMember = SetupMethod("InvokeMember");
    ASSERT_NE(invokeMember, nullptr);
    float value = 2.5f;
    scripting::Object* box = scripting::ValueBox(scripting::SingleClass(), &value);
    // The float travels boxed, as an object, and must reach TakeFloat as a plain float. 2.5 is
    // exact in binary, so the comparison below can be exact.
    void* arguments[] = {target, scripting::StringNew("TakeFloat"), box};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(invokeMember, nullptr, arguments, 3, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(target->m_Received, 2.5f);

    // Only the method name changes from the call that worked, so the exception can be put down to
    // the failed lookup.
    void* missing[] = {target, scripting::StringNew("NoSuchMethod"), box};
    scripting::RuntimeInvoke(invokeMember, nullptr, missing, 3, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(scripting::ClassGetName(scripting::ObjectGetClass(exception)), "MissingMethodException");
}
} // namespace coremodulecoroutinetests

namespace coremodulecoroutinetests
{
// The macro's value names the class whose members are defined. This pass has to follow the struct,
// which must be complete by then.
#define SCRIPTING_MEMBERS_DEFINE CompletionListener
#include "Managed/RazezAraruz.CoreModule/Tests/CompletionListener.members.inc"
} // namespace coremodulecoroutinetests

// Sits at global scope, so the class is written with its full name and the using directive lets
// the member list use short names. The tests find Completed by name and by its one parameter.
SCRIPTING_CLASS(coremodulecoroutinetests::CompletionListener, "CoreModuleCoroutinesTests",
                "CompletionListener", coremodulecoroutinetests::kAssembly)
{
    using namespace coremodulecoroutinetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/CompletionListener.members.inc"
}
// The body is empty because the delegate class adds no members of its own.
SCRIPTING_CLASS(coremodulecoroutinetests::CompletionHandler, "CoreModuleCoroutinesTests", "CompletionHandler",
                coremodulecoroutinetests::kAssembly)
{
}
SCRIPTING_CLASS(coremodulecoroutinetests::OtherHandler, "CoreModuleCoroutinesTests", "OtherHandler",
                coremodulecoroutinetests::kAssembly)
{
}
namespace coremodulecoroutinetests
{
#define SCRIPTING_MEMBERS_DEFINE Countdown
#include "Managed/RazezAraruz.CoreModule/Tests/CoreModuleCoroutinesTestsCountdown.members.inc"
} // namespace coremodulecoroutinetests

SCRIPTING_CLASS(coremodulecoroutinetests::Countdown, "CoreModuleCoroutinesTests", "Countdown",
                coremodulecoroutinetests::kAssembly)
{
    using namespace coremodulecoroutinetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/CoreModuleCoroutinesTestsCountdown.members.inc"
}
namespace coremodulecoroutinetests
{
#define SCRIPTING_MEMBERS_DEFINE Target
#include "Managed/RazezAraruz.CoreModule/Tests/Target.members.inc"
} // namespace coremodulecoroutinetests

// InvokeMember is given TakeFloat as a string, so renaming that member means changing the test's
// text too; the compiler will not catch a mismatch.
SCRIPTING_CLASS(coremodulecoroutinetests::Target, "CoreModuleCoroutinesTests", "Target",
                coremodulecoroutinetests::kAssembly)
{
    using namespace coremodulecoroutinetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/Target.members.inc"
}
