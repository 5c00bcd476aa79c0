// Application's handler slots and entry points, the unhandled-exception catcher, BootConfigData,
// logging (the logger filter, the handlers, the stack-trace texts), Screen and Display, the
// keyboard, SystemInfo, PlayerPrefs and the editor connection, over recording natives.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerServices.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/Tests/RecordingNatives.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Guid.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StackFrames.h"
#include "ScriptingRuntime/Threading.h"
#include "ScriptingRuntime/UnhandledException.h"
#include "Tests/FreshProcess.h"

using namespace RazezAraruz;
using recordingnatives::LogRecorder;
using recordingnatives::RaisedClass;
using recordingnatives::Register;
using recordingnatives::Utf8;

namespace servicestests
{
// Everything the recording natives and fixture handlers saw, as plain text.
struct Seen
{
    // One list for natives and handlers alike, in the order they ran, so a test can compare a
    // whole sequence and also catch a call that should not have happened.
    std::vector<std::string> calls;
    std::vector<std::string> exceptions; // "Class: message" of each LogException
    void Clear() { *this = Seen{}; }
};
// A function-local static, so it exists on first use, whatever the order of static initialisation.
// It has no lock: a test that records from another thread joins that thread before it touches the
// record again.
Seen& Record()
{
    static Seen seen;
    return seen;
}

// An InvalidOperationException made with "no" gives "InvalidOperationException: no"; the class
// name comes without its namespace.
std::string ExceptionText(scripting::Exception* exception)
{
    return std::string(scripting::ClassGetName(scripting::ObjectGetClass(exception))) + ": " +
           Utf8(scripting::ExceptionGetMessage(exception));
}

// ---- Recording natives ----
void NativeLogException(scripting::Exception* exception, RazezAraruz::Object*)
{
    // Goes to the separate exceptions list, so a test can check what was logged as an exception
    // apart from the calls.
    Record().exceptions.push_back(ExceptionText(exception));
}
void NativeUnhandled(scripting::String* type, scripting::String* message, scripting::String* stack)
{
    // Null arguments are spelled "null", which keeps them apart from empty texts: a report with
    // three nulls reads "native(null|null|null)".
    Record().calls.push_back("native(" + (type ? Utf8(type) : "null") + "|" +
                             (message ? Utf8(message) : "null") + "|" + (stack ? Utf8(stack) : "null") + ")");
}
void NativeRequestOrientation(std::int32_t orientation)
{
    Record().calls.push_back("orientation " + std::to_string(orientation));
}
std::int32_t NativeRelativeMouseAt(std::int32_t x, std::int32_t y, std::int32_t* rx, std::int32_t* ry)
{
    // The answer is fixed whatever the position: DisplayListAndRelativeMouse expects 3 and 4 back
    // as x and y, and the returned 1 as z.
    Record().calls.push_back("mouse " + std::to_string(x) + "," + std::to_string(y));
    *rx = 3;
    *ry = 4;
    return 1;
}
std::int32_t NativePlatform()
{
    // QuitLowMemoryAndEmptySlotsDoWhatTheirHandlersSay expects this same number from
    // Application::get_platform.
    return 8;
}
// A copy of the last argument block, kept so a test can compare its bytes after the native call
// has returned.
TouchScreenKeyboard_InternalConstructorHelperArguments g_LastKeyboardArguments{};
// Only the address matters: it plays the native keyboard record, and NativeKeyboardDestroy
// compares what it is given against it.
int g_KeyboardRecord = 0;
void* NativeKeyboardCreate(TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
                           scripting::String*, scripting::String* placeholder)
{
    g_LastKeyboardArguments = *arguments;
    Record().calls.push_back("keyboard placeholder '" + Utf8(placeholder) + "'");
    return &g_KeyboardRecord;
}
// Writes a different text for any other pointer, so releasing the wrong record fails the
// comparison in the test instead of passing as a release.
void NativeKeyboardDestroy(void* record)
{
    Record().calls.push_back(record == &g_KeyboardRecord ? "keyboard released"
                                                         : "keyboard released (foreign)");
}
bool NativeSupportsTextureFormat(std::int32_t format)
{
    // Accepts every format, so a refusal seen by a test must have come from the managed side, and
    // the recorded call shows which formats got this far.
    Record().calls.push_back("texture format " + std::to_string(format));
    return true;
}
// What NativeTrySetInt answers. A test sets it to false to play a store that refuses writes; the
// fixture's SetUp puts it back to true.
bool g_AcceptWrites = true;
bool NativeTrySetInt(scripting::String* key, std::int32_t value)
{
    // Recorded before the answer is given, so a refused write still shows up in the calls.
    Record().calls.push_back("set " + Utf8(key) + "=" + std::to_string(value));
    return g_AcceptWrites;
}
scripting::String* NativeGetString(scripting::String* key, scripting::String* defaultValue)
{
    Record().calls.push_back("get " + Utf8(key) + " default '" +
                             (defaultValue ? Utf8(defaultValue) : "null") + "'");
    // Plays a store without the key: the caller gets its own default back, and the recorded text
    // shows whether that default was null or empty.
    return defaultValue;
}
void NativeRegisterInternal(scripting::String* id)
{
    Record().calls.push_back("register " + Utf8(id));
}
void NativeUnregisterInternal(scripting::String* id)
{
    Record().calls.push_back("unregister " + Utf8(id));
}
void NativePoll()
{
    // Recorded so that a test can show that no poll took place.
    Record().calls.push_back("poll");
}
// The notification releases: "local <address>" / "remote <address>" in the calls.
void NativeDestroyLocal(void* block)
{
    // The address is written in decimal, so 0x1230 appears as "local 4656"; the pointer is never
    // followed, and a test may pass any number.
    Record().calls.push_back("local " + std::to_string(reinterpret_cast<std::uintptr_t>(block)));
}
void NativeDestroyRemote(void* block)
{
    Record().calls.push_back("remote " + std::to_string(reinterpret_cast<std::uintptr_t>(block)));
}
void NativeWriteLog(scripting::String* text)
{
    Record().calls.push_back("write " + Utf8(text));
}

// ---- Fixture handlers (managed methods of a test class) ----
struct Handlers : scripting::Object
{
    // The members table is included three times: here for the declarations, after
    // SCRIPTING_MEMBERS_DEFINE, and in the class's registration below. A new handler needs an
    // entry in the table as well as a body, or Callback cannot find it by its function.
    SCRIPTING_OBJECT(Handlers, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/Handlers.members.inc"
};

// The type is written as its number, so a warning ends in 2 and a plain log in 3. The stack text
// is ignored.
inline void Handlers::MainLog(scripting::String* text, scripting::String*, LogType type)
{
    Record().calls.push_back("main " + Utf8(text) + " " + std::to_string(static_cast<int>(type)));
}
inline void Handlers::ThreadedLog(scripting::String* text, scripting::String*, LogType type)
{
    Record().calls.push_back("threaded " + Utf8(text) + " " + std::to_string(static_cast<int>(type)));
}
inline bool Handlers::Agree()
{
    Record().calls.push_back("agree");
    return true;
}
inline bool Handlers::Refuse()
{
    Record().calls.push_back("refuse");
    return false;
}
// Records first and then leaves by the raise, so it never gives an answer; the quit test uses it
// to see what a predicate without an answer counts as.
inline bool Handlers::Fail()
{
    Record().calls.push_back("fail");
    scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "no"));
}
inline void Handlers::Quitting()
{
    Record().calls.push_back("quitting");
}
inline void Handlers::LowMemory()
{
    Record().calls.push_back("low memory");
}
inline void Handlers::First()
{
    Record().calls.push_back("first");
}
inline void Handlers::Second()
{
    Record().calls.push_back("second");
}
// Records nothing, since its test looks only at the class of the exception that comes out.
inline void Handlers::Raising()
{
    scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "render"));
}
// Writes the player's id and the length of the data, not the bytes themselves.
inline void Handlers::Message(PlayerMessage* message)
{
    Record().calls.push_back("message " + std::to_string(message->m_PlayerId) + " " +
                             std::to_string(scripting::ArrayLength(message->m_Data)));
}
// Does nothing on purpose: it gives a test a second callback that differs from Message, so that
// one can be unregistered while the other stays.
inline void Handlers::Other(PlayerMessage*) {}
inline scripting::String* Handlers::Trace()
{
    return StackTraceUtility::ExtractStackTrace();
}
// Calls Trace through RuntimeInvoke and not as a plain C++ function, so that Trace is an invoked
// method with a line of its own in the stack text, above the line of Traced.
inline scripting::String* Handlers::Traced()
{
    return static_cast<scripting::String*>(scripting::RuntimeInvoke(
        scripting::ClassGetMethodFromName(ManagedClass(), "Trace", 0), nullptr, nullptr, 0, nullptr));
}

// A log handler of the test's own: records what reaches it through the interface.
struct RecordingHandler : scripting::Object
{
    // Handed to a Logger in place of the engine's handler, so a test sees what the logger passes
    // on before any text is formatted.
    SCRIPTING_OBJECT(RecordingHandler, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/RecordingHandler.members.inc"
};

// Keeps the raw format and the number of arguments: a warning with one argument is recorded as
// "format 2 ", the format, then " 1".
inline void RecordingHandler::LogFormat(LogType type, RazezAraruz::Object*, scripting::String* format,
                                        scripting::Array* args)
{
    Record().calls.push_back("format " + std::to_string(static_cast<int>(type)) + " " + Utf8(format) + " " +
                             std::to_string(scripting::ArrayLength(args)));
}
// Goes into the calls and not the exceptions list, so its place among the formatted messages can
// be checked too.
inline void RecordingHandler::LogException(scripting::Exception* exception, RazezAraruz::Object*)
{
    Record().calls.push_back("exception " + ExceptionText(exception));
}

// Counts what reaches it; safe from any thread.
std::atomic<int> g_Counted{0};
// Used where several threads log at once, because the vectors behind Record have no lock; the
// atomic counter needs none.
struct CountingHandler : scripting::Object
{
    SCRIPTING_OBJECT(CountingHandler, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/CountingHandler.members.inc"
};

inline void CountingHandler::LogFormat(LogType, RazezAraruz::Object*, scripting::String*, scripting::Array*)
{
    ++g_Counted;
}
inline void CountingHandler::LogException(scripting::Exception*, RazezAraruz::Object*)
{
    ++g_Counted;
}
} // namespace servicestests

namespace servicestests
{
#define SCRIPTING_MEMBERS_DEFINE CountingHandler
#include "Managed/RazezAraruz.CoreModule/Tests/CountingHandler.members.inc"
} // namespace servicestests

SCRIPTING_CLASS(servicestests::CountingHandler, "Tests", "CountingHandler", "ApplicationServicesTests.dll")
{
    // The tests pass the object to Logger::New with a reinterpret_cast, which checks nothing. This
    // entry is what makes the class implement the interface the logger calls through, so it must
    // stay.
    builder.Implements<ILogHandler>();
    using namespace servicestests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/CountingHandler.members.inc"
}

namespace servicestests
{
#define SCRIPTING_MEMBERS_DEFINE Handlers
#include "Managed/RazezAraruz.CoreModule/Tests/Handlers.members.inc"
} // namespace servicestests

// Implements no interface: the handlers are reached through delegates, which find them by function
// in the members registered here.
SCRIPTING_CLASS(servicestests::Handlers, "Tests", "Handlers", "ApplicationServicesTests.dll")
{
    using namespace servicestests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/Handlers.members.inc"
}
namespace servicestests
{
#define SCRIPTING_MEMBERS_DEFINE RecordingHandler
#include "Managed/RazezAraruz.CoreModule/Tests/RecordingHandler.members.inc"
} // namespace servicestests

SCRIPTING_CLASS(servicestests::RecordingHandler, "Tests", "RecordingHandler", "ApplicationServicesTests.dll")
{
    // Needed for the same reason as in CountingHandler: the logger reaches LogFormat and
    // LogException through the interface.
    builder.Implements<ILogHandler>();
    using namespace servicestests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/RecordingHandler.members.inc"
}

namespace
{
using servicestests::Handlers;
using servicestests::Record;

// A delegate of the class over the handler function F (no target).
template <auto F>
scripting::Delegate* Callback(scripting::ClassRecord* delegateClass)
{
    // The method record is looked up by the function's address, so F must be one of the methods in
    // the Handlers table. The null target fits because the handlers are called without an object.
    // Callback<&Handlers::First>(scripting::Action::ManagedClass()) gives an Action that records
    // "first".
    return scripting::DelegateNew(delegateClass, nullptr,
                                  scripting::ClassFindMethodOf<F>(Handlers::ManagedClass()), nullptr);
}

// Builds an exception as if it had been thrown: the inner exception and the trace are written
// straight into the fields, so a test controls the exact text. A null trace leaves the field null.
scripting::Exception* NewException(scripting::ClassRecord* klass, const char* message,
                                   scripting::Exception* inner, const char* trace)
{
    scripting::Exception* exception = scripting::ExceptionNew(klass, message);
    exception->m_InnerException = inner;
    exception->m_StackTrace = trace != nullptr ? scripting::StringNew(trace) : nullptr;
    return exception;
}

// Registers every recording native of this suite (the same functions every time).
bool RegisterNatives()
{
    // Stops at the first registration that fails and returns false, leaving the later natives
    // unregistered. It runs once from the environment and again before every test, so registering
    // the same function a second time has to succeed.
    LogRecorder::Install();
    if (!Register("RazezAraruz.DebugLogHandler::Internal_LogException", &servicestests::NativeLogException))
        return false;
    if (!Register("RazezAraruz.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                  &servicestests::NativeUnhandled))
        return false;
    if (!Register("RazezAraruz.Screen::RequestOrientation", &servicestests::NativeRequestOrientation))
        return false;
    if (!Register("RazezAraruz.Display::RelativeMouseAtImpl", &servicestests::NativeRelativeMouseAt))
        return false;
    if (!Register("RazezAraruz.Application::get_platform", &servicestests::NativePlatform))
        return false;
    if (!Register("RazezAraruz.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                  &servicestests::NativeKeyboardCreate))
        return false;
    if (!Register("RazezAraruz.TouchScreenKeyboard::Internal_Destroy", &servicestests::NativeKeyboardDestroy))
        return false;
    if (!Register("RazezAraruz.SystemInfo::SupportsTextureFormatNative",
                  &servicestests::NativeSupportsTextureFormat))
        return false;
    if (!Register("RazezAraruz.PlayerPrefs::TrySetInt", &servicestests::NativeTrySetInt))
        return false;
    if (!Register("RazezAraruz.PlayerPrefs::GetString", &servicestests::NativeGetString))
        return false;
    if (!Register("RazezAraruz.PlayerConnectionInternal::RegisterInternal",
                  &servicestests::NativeRegisterInternal))
        return false;
    if (!Register("RazezAraruz.PlayerConnectionInternal::UnregisterInternal",
                  &servicestests::NativeUnregisterInternal))
        return false;
    if (!Register("RazezAraruz.PlayerConnectionInternal::PollInternal", &servicestests::NativePoll))
        return false;
    // LocalNotification and RemoteNotification each have their own entry, so the recorded word
    // shows which release a finaliser reached.
    if (!Register("RazezAraruz.iOS.NotificationHelper::DestroyLocal", &servicestests::NativeDestroyLocal))
        return false;
    if (!Register("RazezAraruz.iOS.NotificationHelper::DestroyRemote", &servicestests::NativeDestroyRemote))
        return false;
    if (!Register("RazezAraruz.DurezLogWriter::WriteStringToDurezLogImpl", &servicestests::NativeWriteLog))
        return false;
    return true;
}

// First uses that stay for the process (registrations, class statics, described records) happen
// before any test, so each test's memory baseline holds them.
class ServicesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The result is not looked at here; the fixture's SetUp makes the same call under
        // ASSERT_TRUE, and a failure is reported there.
        RegisterNatives();
        for (scripting::ClassRecord* klass :
             {Handlers::ManagedClass(), servicestests::RecordingHandler::ManagedClass(),
              servicestests::CountingHandler::ManagedClass(),
              scripting::UnhandledExceptionEventArgs::ManagedClass(),
              scripting::UnhandledExceptionEventHandler::ManagedClass(),
              PlayerMessageCallback::ManagedClass()})
        {
            // Describing a class and making its system type are both done now, so neither is
            // charged to the first test that happens to need them.
            scripting::EnsureClassDescribed(klass);
            scripting::ClassGetSystemType(klass);
        }
        // Array classes and monitor records the tests make first are kept by the runtime.
        for (scripting::ClassRecord* element :
             {scripting::IntPtrClass(), scripting::CharClass(), scripting::ObjectClass(),
              scripting::ByteClass(), Display::ManagedClass(), BeforeRenderOrderBlock::ManagedClass(),
              MessageTypeSubscribers::ManagedClass(), scripting::Int32Class()})
            scripting::ArrayClassOf(element, 1);
        // The closed list classes have records of their own, apart from those of their elements,
        // so they are described separately.
        scripting::EnsureClassDescribed(scripting::List<MessageTypeSubscribers*>::ManagedClass());
        scripting::EnsureClassDescribed(scripting::List<std::int32_t>::ManagedClass());
        // Entered and left once only to have the list's monitor record made; the lock is free
        // again before the first test.
        scripting::MonitorEnter(Application::GetBeforeRenderList());
        scripting::MonitorExit(Application::GetBeforeRenderList());
        // These calls are made for what they leave behind, so their results are dropped.
        // CallLowMemory finds no handlers yet and has nobody to call.
        Debug::get_defaultLogger();
        Display::get_displays();
        Application::GetBeforeRenderList();
        Application::CallLowMemory();
        StackTraceUtility::GetProjectFolder();
        DurezLogWriter::GetConsoleOut();
        TouchScreenKeyboard::set_hideInput(false);
        // Installs the catcher and takes it off again. What its first use creates stays, but no
        // test starts with a catcher it did not ask for; the test that needs one registers it
        // itself.
        UnhandledExceptionHandler::RegisterUECatcher();
        scripting::DomainRemoveUnhandledExceptionHandler(
            scripting::DomainGet(), scripting::DomainGetUnhandledExceptionHandlers(scripting::DomainGet()));
        // One connection is taken through EnsureEvents here, as NewConnection does later in the
        // tests.
        auto* connection =
            static_cast<PlayerConnection*>(scripting::ObjectNew(PlayerConnection::ManagedClass()));
        connection->EnsureEvents();
        PlayerConnection::SetConnectionNative(nullptr);
    }
};
// The variable exists only for its initialiser, which registers the environment while statics are
// being set up, before the tests run. GoogleTest takes ownership of the object, so nothing here
// deletes it.
[[maybe_unused]] ::testing::Environment* const g_ServicesEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServicesEnvironment);

class ApplicationServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied before anything else, so a test that compares the whole list sees its own calls
        // only.
        Record().Clear();
        // A fatal failure in SetUp keeps the test body from running, so no test works with half of
        // its natives.
        ASSERT_TRUE(RegisterNatives());
        servicestests::g_AcceptWrites = true;
        // If another suite's function holds the log slot, Lines stays empty and the logging tests
        // would fail for a misleading reason; the test stops here with the cause spelled out.
        ASSERT_TRUE(LogRecorder::Active()) << "another suite resolved the log slot first";
        LogRecorder::Lines().clear();
    }
    void TearDown() override
    {
        // The default logger belongs to the whole process, so a filter left by one test would
        // silence the next. Enabled with LogType::Log is the widest setting: it is the "default"
        // row of the filter table, which passes all five types.
        Logger* logger = Debug::get_defaultLogger();
        logger->set_logEnabled(true);
        logger->set_filterLogType(LogType::Log);
        // Takes off the catcher a test may have registered, so later tests start without one, as
        // they do after the environment's SetUp.
        scripting::DomainRemoveUnhandledExceptionHandler(
            scripting::DomainGet(), scripting::DomainGetUnhandledExceptionHandlers(scripting::DomainGet()));
        Record().Clear();
        // Give the recorders' storage back, so the test ends with the memory it started with.
        std::vector<recordingnatives::LogLine>().swap(LogRecorder::Lines());
    }
};

// ---- Application ----

TEST_F(ApplicationServices, LogCallbacksRunMainThreadFirstAndOnlyTheThreadedOneElsewhere)
{
    scripting::Delegate* main = Callback<&Handlers::MainLog>(LogCallback::ManagedClass());
    scripting::Delegate* threaded = Callback<&Handlers::ThreadedLog>(LogCallback::ManagedClass());
    Application::add_logMessageReceived(main);
    Application::add_logMessageReceivedThreaded(threaded);
    // The last argument decides whether the main-thread callbacks run. With true, "a" reaches both
    // handlers, the main one first, although the two sit in separate slots.
    Application::CallLogCallback(scripting::StringNew("a"), scripting::StringNew(""), 2, true);
    // Still on the main thread, but with false: only the threaded handler gets "b".
    Application::CallLogCallback(scripting::StringNew("b"), scripting::StringNew(""), 0, false);
    std::thread other(
        []
        {
            // The thread is attached before it makes a managed string or runs a managed handler.
            scripting::ThreadAttach(scripting::DomainGet());
            Application::CallLogCallback(scripting::StringNew("c"), nullptr, 3, false);
        });
    // Joined before the handlers are removed and before the next call, which fixes the place of
    // "c" in the list and keeps the two threads from using Record at once.
    other.join();
    Application::remove_logMessageReceived(main);
    Application::remove_logMessageReceivedThreaded(threaded);
    // Both slots are empty again, so "d" must not appear in the expected list, even though the
    // last argument is true.
    Application::CallLogCallback(scripting::StringNew("d"), nullptr, 3, true);
    EXPECT_EQ(Record().calls,
              (std::vector<std::string>{"main a 2", "threaded a 2", "threaded b 0", "threaded c 3"}));
}

TEST_F(ApplicationServices, WantsToQuitStopsAtTheFirstRefusalAndCountsARaiseAsAgreeing)
{
    // With nobody to object, the answer is to quit.
    EXPECT_TRUE(Application::Internal_ApplicationWantsToQuit()) << "no predicates";
    scripting::Delegate* agree = Callback<&Handlers::Agree>(WantsToQuitPredicate::ManagedClass());
    scripting::Delegate* refuse = Callback<&Handlers::Refuse>(WantsToQuitPredicate::ManagedClass());
    scripting::Delegate* fail = Callback<&Handlers::Fail>(WantsToQuitPredicate::ManagedClass());
    // The same delegate goes in on both sides of the refusal: a walk that did not stop would
    // record "agree" a second time.
    Application::add_wantsToQuit(agree);
    Application::add_wantsToQuit(refuse);
    Application::add_wantsToQuit(agree);
    EXPECT_FALSE(Application::Internal_ApplicationWantsToQuit());
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"agree", "refuse"})) << "the third is never called";
    // Added twice, so it has to be removed twice; otherwise the next part would start with an
    // agreeing predicate left in the slot.
    Application::remove_wantsToQuit(agree);
    Application::remove_wantsToQuit(refuse);
    Application::remove_wantsToQuit(agree);

    Record().Clear();
    Application::add_wantsToQuit(fail);
    Application::add_wantsToQuit(agree);
    // Fail raises, the exception is logged, and the walk goes on to the next predicate. The raise
    // neither reaches the caller nor blocks quitting, so the result is true.
    EXPECT_TRUE(Application::Internal_ApplicationWantsToQuit());
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"fail", "agree"}));
    EXPECT_EQ(Record().exceptions, (std::vector<std::string>{"InvalidOperationException: no"}));
    Application::remove_wantsToQuit(fail);
    Application::remove_wantsToQuit(agree);

    // An entry of another delegate class is not a predicate.
    scripting::Delegate* action = Callback<&Handlers::First>(scripting::Action::ManagedClass());
    // Adding an Action is accepted; the wrong class is noticed only when the predicates are asked.
    // The low-memory slot differs, refusing a wrong delegate as it is added.
    Application::add_wantsToQuit(action);
    EXPECT_EQ(RaisedClass([] { Application::Internal_ApplicationWantsToQuit(); }), "InvalidCastException");
    Application::remove_wantsToQuit(action);
    // Removing the entry makes the question answerable again, so the failed call left nothing
    // behind in the slot.
    EXPECT_TRUE(Application::Internal_ApplicationWantsToQuit());
}

TEST_F(ApplicationServices, QuitLowMemoryAndEmptySlotsDoWhatTheirHandlersSay)
{
    Application::CallLowMemory();
    Application::Internal_ApplicationQuit();
    EXPECT_TRUE(Record().calls.empty()) << "empty slots do nothing";
    scripting::Delegate* quitting = Callback<&Handlers::Quitting>(scripting::Action::ManagedClass());
    scripting::Delegate* lowMemory = Callback<&Handlers::LowMemory>(LowMemoryCallback::ManagedClass());
    Application::add_quitting(quitting);
    Application::add_lowMemory(lowMemory);
    // A collection between adding and calling: the delegates in the slots must still be usable
    // afterwards.
    scripting::CollectGarbage();
    // Called in the opposite order to the adding, so the recorded order follows the calls and not
    // the registration.
    Application::CallLowMemory();
    Application::Internal_ApplicationQuit();
    Application::remove_quitting(quitting);
    Application::remove_lowMemory(lowMemory);
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"low memory", "quitting"}));
    // The quitting delegate is an Action, not a LowMemoryCallback, and the add itself raises.
    EXPECT_EQ(RaisedClass([&] { Application::add_lowMemory(quitting); }), "InvalidCastException");
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_EQ(Application::get_platform(), 8);
}

// The before-render list is the process's and keeps what is registered in it: this runs in a fresh
// run of the program.
TEST_F(ApplicationServices, BeforeRenderRunsInOrderAndReleasesItsMonitorWhenACallbackRaises)
{
    // The first call runs over an empty list. Then orders 5 and 1 are registered in that sequence
    // and run as 1, 5, so "first" comes before "second"; the null callback at order 2 is passed
    // over. Raising sits last at order 9, and its exception leaves InvokeOnBeforeRender, which
    // must have given up the list's monitor by then, or other threads would wait on it for good.
    EXPECT_IN_FRESH_PROCESS({
        Application::InvokeOnBeforeRender();
        Application::RegisterOnBeforeRender(5,
                                            Callback<&Handlers::Second>(scripting::Action::ManagedClass()));
        Application::RegisterOnBeforeRender(1, Callback<&Handlers::First>(scripting::Action::ManagedClass()));
        Application::RegisterOnBeforeRender(2, nullptr);
        Application::InvokeOnBeforeRender();
        EXPECT_EQ(Record().calls, (std::vector<std::string>{"first", "second"}));
        Application::RegisterOnBeforeRender(9,
                                            Callback<&Handlers::Raising>(scripting::Action::ManagedClass()));
        EXPECT_EQ(RaisedClass([] { Application::InvokeOnBeforeRender(); }), "InvalidOperationException");
        EXPECT_FALSE(scripting::MonitorIsEntered(Application::GetBeforeRenderList()));
    });
}

TEST_F(ApplicationServices, AnUnhandledExceptionLogsEachLevelOutermostFirstThenReportsOnce)
{
    // The environment removed the catcher after its first use and TearDown removes it after each
    // test, so it has to be installed here.
    UnhandledExceptionHandler::RegisterUECatcher();
    // The chain is built from the inside out, since each exception needs the one it wraps:
    // DurezException holds InvalidOperationException, which holds ArgumentException.
    scripting::Exception* inner =
        NewException(scripting::ArgumentException::ManagedClass(), "inner", nullptr, "in");
    scripting::Exception* middle =
        NewException(scripting::InvalidOperationException::ManagedClass(), "middle", inner, "mid");
    scripting::Exception* outer =
        NewException(DurezException::ManagedClass(), "outer", middle, "outer trace");
    EXPECT_TRUE(scripting::DomainRaiseUnhandledException(scripting::DomainGet(), outer, true));
    // One log entry for each level, from the exception that was raised down to the one at the
    // bottom of the chain.
    EXPECT_EQ(Record().exceptions,
              (std::vector<std::string>{"DurezException: outer", "InvalidOperationException: middle",
                                        "ArgumentException: inner"}));
    // The native report is made once, with the class, message and trace of the outermost exception
    // only.
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"native(DurezException|outer|outer trace)"}));

    Record().Clear();
    // Any object can be raised, here a string. The handler still runs and the native is still
    // told, but with no class, message or trace to give.
    EXPECT_TRUE(
        scripting::DomainRaiseUnhandledException(scripting::DomainGet(), scripting::StringNew("x"), true));
    EXPECT_TRUE(Record().exceptions.empty()) << "a non-exception is not logged";
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"native(null|null|null)"}));
}

TEST_F(ApplicationServices, BootConfigDataRefusesAZeroHandle)
{
    // Only its address is used, as a handle that is not null; the wrapper must keep exactly that
    // address.
    int native = 0;
    BootConfigData* data = BootConfigData::WrapBootConfigData(&native);
    EXPECT_EQ(data->m_Ptr, &native);
    EXPECT_EQ(RaisedClass([] { BootConfigData::WrapBootConfigData(nullptr); }), "ArgumentException");
}

// ---- Logging ----

struct FilterCase
{
    // Printed when a row fails, since one test runs the whole table.
    const char* name;
    bool enabled;
    LogType filter;
    // Must be listed in the order the test logs the types, because the two vectors are compared
    // element by element.
    std::vector<LogType> passing; // of Error, Assert, Warning, Log, Exception
};

TEST_F(ApplicationServices, TheLoggerFilterTable)
{
    // With logging on, a filter drops the types below it: Warning drops only Log, and Exception
    // drops everything but exceptions, which pass each of the three filters. With logging off
    // nothing passes, exceptions included, even under the widest filter.
    const std::vector<FilterCase> cases = {
        {"default",
         true,
         LogType::Log,
         {LogType::Error, LogType::Assert, LogType::Warning, LogType::Log, LogType::Exception}},
        {"warning",
         true,
         LogType::Warning,
         {LogType::Error, LogType::Assert, LogType::Warning, LogType::Exception}},
        {"exception", true, LogType::Exception, {LogType::Exception}},
        {"disabled", false, LogType::Log, {}},
    };
    // The process's own logger, because Debug::LogException below goes through it; TearDown
    // restores its settings.
    Logger* logger = Debug::get_defaultLogger();
    for (const FilterCase& c : cases)
    {
        logger->set_logEnabled(c.enabled);
        logger->set_filterLogType(c.filter);
        LogRecorder::Lines().clear();
        Record().Clear();
        std::vector<LogType> passed;
        for (LogType type :
             {LogType::Error, LogType::Assert, LogType::Warning, LogType::Log, LogType::Exception})
        {
            // The logger's own answer is compared with what really arrives, so the check and the
            // logging path cannot drift apart.
            const bool allowed = logger->IsLogTypeAllowed(type);
            // Exceptions take their own path and end in NativeLogException, while the other types
            // end as lines in LogRecorder; that is why the next step looks in two places.
            if (type == LogType::Exception)
                Debug::LogException(scripting::ExceptionNew(DurezException::ManagedClass(), "e"));
            else
                logger->Log(type, scripting::StringNew("m"));
            // Exactly one entry counts as reached, so a message logged twice fails the comparison
            // as well.
            const bool reached = type == LogType::Exception ? Record().exceptions.size() == 1
                                                            : LogRecorder::Lines().size() == 1;
            EXPECT_EQ(allowed, reached) << c.name << " type " << static_cast<int>(type);
            if (reached)
                passed.push_back(type);
            // Cleared after each type, since the test above is for a size of one.
            LogRecorder::Lines().clear();
            Record().Clear();
        }
        EXPECT_EQ(passed, c.passing) << c.name;
    }
}

TEST_F(ApplicationServices, DebugMembersPassTypeTextAndNullText)
{
    // A null message is not an error: it is logged as the fixed text kLogNullMessageText.
    Debug::Log(nullptr);
    Debug::LogWarning(scripting::StringNew("careful"));
    const std::int32_t answer = 42;
    // A boxed number is logged through its text, so the recorder gets "42".
    Debug::LogError(scripting::ValueBox(scripting::Int32Class(), &answer));
    Debug::LogErrorFormat(scripting::StringNew("{0}-{1}"),
                          []
                          {
                              scripting::Array* args =
                                  scripting::ArrayNew(scripting::ObjectClass(), 2, nullptr);
                              scripting::ArrayData<scripting::Object*>(args)[0] = scripting::StringNew("x");
                              // A null argument formats as nothing: "{0}-{1}" with "x" and null
                              // gives "x-".
                              scripting::ArrayData<scripting::Object*>(args)[1] = nullptr;
                              return args;
                          }());
    // Fatal on purpose: the lines are indexed below, which must not happen with fewer than four.
    ASSERT_EQ(LogRecorder::Lines().size(), 4u);
    EXPECT_EQ(LogRecorder::Lines()[0].message, kLogNullMessageText);
    EXPECT_EQ(LogRecorder::Lines()[0].type, LogType::Log);
    EXPECT_EQ(LogRecorder::Lines()[1].type, LogType::Warning);
    EXPECT_EQ(LogRecorder::Lines()[2].message, "42");
    EXPECT_EQ(LogRecorder::Lines()[3].message, "x-");
    EXPECT_EQ(LogRecorder::Lines()[3].type, LogType::Error);
}

TEST_F(ApplicationServices, AFormatErrorReachesTheCaller)
{
    // With no arguments, "{1}" names one that does not exist. The exception comes out to the
    // caller and no half-made line is written.
    scripting::Array* none = scripting::ArrayNew(scripting::ObjectClass(), 0, nullptr);
    EXPECT_EQ(RaisedClass([&] { Debug::LogFormat(scripting::StringNew("{1}"), none); }), "FormatException");
    EXPECT_TRUE(LogRecorder::Lines().empty());
}

TEST_F(ApplicationServices, AHandlerOfItsOwnGetsTheSingleMessageFormatThroughTheInterface)
{
    // A logger of its own around the recording handler, so the default logger keeps its handler.
    Logger* logger = Logger::New(reinterpret_cast<ILogHandler*>(
        scripting::ObjectNew(servicestests::RecordingHandler::ManagedClass())));
    logger->Log(LogType::Warning, scripting::StringNew("w"));
    // A tagged message uses a different format with two arguments, the tag and the message, and is
    // logged as type 3; the null message still counts as an argument.
    logger->LogTagged(scripting::StringNew("tag"), nullptr);
    logger->LogException(scripting::ExceptionNew(DurezException::ManagedClass(), "boom"), nullptr);
    EXPECT_EQ(Record().calls,
              (std::vector<std::string>{std::string("format 2 ") + kLogSingleMessageFormat + " 1",
                                        std::string("format 3 ") + kLogTagMessageFormat + " 2",
                                        "exception DurezException: boom"}));
    // Taking the handler away is accepted; the next message is what raises.
    logger->set_logHandler(nullptr);
    EXPECT_EQ(RaisedClass([&] { logger->Log(LogType::Log, nullptr); }), "NullReferenceException");
}

TEST_F(ApplicationServices, AThreadTheRuntimeDoesNotKnowAttachesBeforeItLogs)
{
    bool attachedAfter = false;
    std::thread worker(
        [&]
        {
            // Unlike the other threaded tests, this one does not attach first: logging itself has
            // to do it.
            Debug::Log(nullptr);
            // Asked on the worker, because attachment belongs to a thread and the main thread's
            // answer would prove nothing.
            attachedAfter = scripting::ThreadIsAttached();
        });
    // After the join, both the flag and the recorded lines can be read without a race.
    worker.join();
    EXPECT_TRUE(attachedAfter);
    ASSERT_EQ(LogRecorder::Lines().size(), 1u);
    EXPECT_EQ(LogRecorder::Lines()[0].message, kLogNullMessageText);
}

TEST_F(ApplicationServices, TheLogWriterIgnoresNullTexts)
{
    // Null is dropped before the native, here and in WriteString below, so neither leaves an entry
    // in the expected calls.
    DurezLogWriter::WriteStringToDurezLog(nullptr);
    ClassLibraryInitializer::Init();
    DurezLogWriter* writer = DurezLogWriter::GetConsoleOut();
    ASSERT_NE(writer, nullptr);
    writer->WriteString(nullptr);
    writer->WriteString(scripting::StringNew("text"));
    writer->WriteChar(u'c');
    scripting::Array* chars = scripting::ArrayNew(scripting::CharClass(), 3, nullptr);
    // Three UTF-16 units of two bytes each make the 6 bytes.
    std::memcpy(scripting::ArrayData<char16_t>(chars), u"xyz", 6);
    // Start 1, count 2: "xyz" gives "yz".
    writer->WriteRange(chars, 1, 2);
    // Start 2 with count 2 would need four characters and the array has three. The range is
    // refused as a whole, with nothing written.
    EXPECT_EQ(RaisedClass([&] { writer->WriteRange(chars, 2, 2); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"write text", "write c", "write yz"}));
}

TEST_F(ApplicationServices, ExtractStringFromExceptionWithAnInnerException)
{
    scripting::Exception* inner =
        NewException(scripting::ArgumentException::ManagedClass(), "bad value", nullptr, "Inner.Stack()");
    // A message of blanks counts as no message: the rethrow line reads "Rethrow as
    // InvalidOperationException" with no colon after it.
    scripting::Exception* outer =
        NewException(scripting::InvalidOperationException::ManagedClass(), "  ", inner, "Outer.Stack()");
    scripting::String* message = nullptr;
    scripting::String* trace = nullptr;
    // The message comes from the innermost exception. The trace starts with the innermost stack
    // too, and each outer level adds a "Rethrow as" line followed by its own stack.
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, &message, &trace);
    EXPECT_EQ(Utf8(message), "ArgumentException: bad value");
    EXPECT_EQ(Utf8(trace), "Inner.Stack()\nRethrow as InvalidOperationException\nOuter.Stack()\n");

    EXPECT_EQ(RaisedClass(
                  [&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, &message, &trace); }),
              "ArgumentException");
    // An object that is not an exception is refused with the same class as null, not with a cast
    // error.
    EXPECT_EQ(RaisedClass(
                  [&] {
                      StackTraceUtility::ExtractStringFromExceptionInternal(scripting::StringNew("x"),
                                                                            &message, &trace);
                  }),
              "ArgumentException");
}

TEST_F(ApplicationServices, ExtractStackTraceListsTheInvokedFramesWithoutItself)
{
    // Entered through RuntimeInvoke so that Traced is a managed frame as well. The text lists the
    // innermost frame first and leaves out ExtractStackTrace itself.
    auto* trace = static_cast<scripting::String*>(
        scripting::RuntimeInvoke(scripting::ClassGetMethodFromName(Handlers::ManagedClass(), "Traced", 0),
                                 nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(Utf8(trace), "Tests.Handlers:Trace()\nTests.Handlers:Traced()\n");
    // Puts a frame on the stack that carries a file and a line; it stays there until the end of
    // the test, so the extraction below finds it.
    scripting::ManagedFrameScope located(
        scripting::ClassGetMethodFromName(Handlers::ManagedClass(), "First", 0),
        "C:\\Project\\Assets\\Game.cs", 12);
    StackTraceUtility::SetProjectFolder(scripting::StringNew("C:\\Project\\"));
    EXPECT_EQ(Utf8(StackTraceUtility::ExtractFormattedStackTrace(0)),
              "Tests.Handlers:First() (at Assets/Game.cs:12)\n");
    // The folder is kept between calls, so it is replaced here to stop later traces from being cut
    // by this test's path.
    StackTraceUtility::SetProjectFolder(scripting::StringNew(""));
}

struct PostprocessCase
{
    const char* input;
    // Passed as the second argument; true asks for the engine's own lines to be taken out.
    bool strip;
    const char* expected;
};

TEST_F(ApplicationServices, PostprocessStacktraceTable)
{
    // A null trace gives an empty text and does not raise.
    EXPECT_EQ(Utf8(StackTraceUtility::PostprocessStacktrace(nullptr, true)), "");
    // With stripping, a first line of CallLogCallback empties the whole text, even though a game
    // line follows; without it both lines stay and gain a final line break. The third row loses
    // "at", the code offset and the blank lines, and its "in C:\Game\Board.cs:40" becomes "(at
    // C:/Game/Board.cs:40)". Of two System lines in a row only the second stays, without its
    // location.
    const PostprocessCase cases[] = {
        {"RazezAraruz.Application:CallLogCallback(String, String, LogType, Boolean)\nGame.Board:Move()", true,
         ""},
        {"RazezAraruz.Application:CallLogCallback(String, String, LogType, Boolean)\nGame.Board:Move()",
         false,
         "RazezAraruz.Application:CallLogCallback(String, String, LogType, Boolean)\nGame.Board:Move()\n"},
        {"  at Game.Board:Move () [0x00012]  in C:\\Game\\Board.cs:40  \n\n", true,
         "Game.Board:Move ()  (at C:/Game/Board.cs:40)\n"},
        {"(wrapper managed-to-native) RazezAraruz.Debug:Internal_Log()\nGame.A:B()", true, "Game.A:B()\n"},
        {"System.Foo:Bar()\nSystem.Foo:Baz() (at x.cs:1)\nGame.A:B()", true,
         "System.Foo:Baz()\nGame.A:B()\n"},
        {"RazezAraruz.DebugLogHandler:Internal_Log(LogType)\nGame.A:B()", false, "Game.A:B()\n"},
    };
    // The wrapper line in the fourth row is dropped with stripping on, while the last row shows
    // that the log handler's own line goes even with stripping off.
    for (const PostprocessCase& c : cases)
        EXPECT_EQ(Utf8(StackTraceUtility::PostprocessStacktrace(scripting::StringNew(c.input), c.strip)),
                  c.expected)
            << c.input;
    EXPECT_TRUE(StackTraceUtility::IsSystemStacktraceType(scripting::StringNew("System.Object:Equals()")));
    EXPECT_FALSE(StackTraceUtility::IsSystemStacktraceType(scripting::StringNew("Game.A:B()")));
    // The argument is a plain object, so something other than a string is not answered with false:
    // it raises.
    EXPECT_EQ(RaisedClass(
                  [] {
                      StackTraceUtility::IsSystemStacktraceType(
                          scripting::ExceptionNew(DurezException::ManagedClass(), "x"));
                  }),
              "InvalidCastException");
}

// ---- Screen, Display, keyboard, SystemInfo ----

TEST_F(ApplicationServices, OrientationZeroRequestsAutoRotationAndLogsOnce)
{
    // Zero is not handed on: the native gets 5 and one line is logged. The 3 after it arrives
    // unchanged and logs nothing, which keeps the count at one.
    Screen::set_orientation(0);
    Screen::set_orientation(3);
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"orientation 5", "orientation 3"}));
    EXPECT_EQ(LogRecorder::Lines().size(), 1u);
}

TEST_F(ApplicationServices, DisplayListAndRelativeMouse)
{
    // Before any handles are given the list already holds one display, whose native pointer is
    // null; get_main returns that same object.
    scripting::Array* before = Display::get_displays();
    ASSERT_EQ(scripting::ArrayLength(before), 1u);
    Display* placeholder = scripting::ArrayData<Display*>(before)[0];
    EXPECT_EQ(placeholder->m_DisplayPtr, nullptr);
    // Neither an empty nor a null array may empty the list. The check compares pointers, so the
    // very same array must still be in place.
    Display::RecreateDisplayList(scripting::ArrayNew(scripting::IntPtrClass(), 0, nullptr));
    Display::RecreateDisplayList(nullptr);
    EXPECT_EQ(Display::get_displays(), before);
    EXPECT_EQ(Display::get_main(), placeholder);

    // The fractions are cut off before the native call, so 10.7 and 20.2 arrive as 10 and 20. The
    // result is built from the native's outputs, with its return value as z.
    const Vector3 mapped = Display::RelativeMouseAt(Vector3{10.7f, 20.2f, 0.0f});
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"mouse 10,20"}));
    EXPECT_EQ(mapped.x, 3.0f);
    EXPECT_EQ(mapped.y, 4.0f);
    EXPECT_EQ(mapped.z, 1.0f);

    // Two addresses that differ are enough to tell the displays apart; they are only compared.
    int first = 0, second = 0;
    scripting::Array* handles = scripting::ArrayNew(scripting::IntPtrClass(), 2, nullptr);
    scripting::ArrayData<scripting::IntPtr>(handles)[0].m_Value = &first;
    scripting::ArrayData<scripting::IntPtr>(handles)[1].m_Value = &second;
    // Replaces the list with one display for each handle, in order, and the first becomes the main
    // one.
    Display::RecreateDisplayList(handles);
    ASSERT_EQ(scripting::ArrayLength(Display::get_displays()), 2u);
    EXPECT_EQ(Display::get_main()->m_DisplayPtr, &first);
    EXPECT_EQ(scripting::ArrayData<Display*>(Display::get_displays())[1]->m_DisplayPtr, &second);
    // A single null handle gives a list of one display without a native pointer again, so the
    // addresses of the two locals do not outlive the test inside the list.
    scripting::Array* restore = scripting::ArrayNew(scripting::IntPtrClass(), 1, nullptr);
    Display::RecreateDisplayList(restore);
}

// The displays-updated slot holds callbacks of the display's own delegate type, which
// FireDisplaysUpdated calls; an empty slot calls nothing. The statics and the handle keep the names
// the engine and scripts know them by.
TEST_F(ApplicationServices, DisplaysUpdatedCallsItsCallbacks)
{
    Display::FireDisplaysUpdated();
    EXPECT_TRUE(Record().calls.empty());
    scripting::ClassRecord* callbackClass = DisplaysUpdatedCallback::ManagedClass();
    // The delegate class is nested in Display, which is how a lookup through the declaring type
    // finds it.
    EXPECT_EQ(scripting::ClassGetDeclaringType(callbackClass), Display::ManagedClass());
    scripting::Delegate* first = Callback<&Handlers::First>(callbackClass);
    scripting::Delegate* second = Callback<&Handlers::Second>(callbackClass);
    Display::add_onDisplaysUpdated(first);
    Display::add_onDisplaysUpdated(second);
    Display::FireDisplaysUpdated();
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"first", "second"}));
    Display::remove_onDisplaysUpdated(first);
    Display::remove_onDisplaysUpdated(second);
    // Only the calls recorded before the removal are dropped, so whatever shows up next comes from
    // the last firing.
    Record().calls.clear();
    Display::FireDisplaysUpdated();
    EXPECT_TRUE(Record().calls.empty());
    // The lookup goes by text at run time, so a renamed field would still compile and only fail
    // here.
    for (const char* name : {"m_DisplayPtr", "s_MainDisplay", "s_DisplaysUpdated", "displays"})
        EXPECT_NE(scripting::ClassGetFieldFromName(Display::ManagedClass(), name), nullptr) << name;
}

TEST_F(ApplicationServices, KeyboardRecordBytesAndASingleRelease)
{
    // A value the enumeration does not name is handed on unchanged.
    TouchScreenKeyboard* keyboard = TouchScreenKeyboard::Open(
        scripting::StringNew("t"), static_cast<TouchScreenKeyboardType>(3), true, false);
    // Bytes 0 to 3 hold the type, 3, lowest byte first. The 1 at byte 4 comes from the true passed
    // as third argument, and the remaining bytes must be zero, so stray values in the block fail
    // the comparison.
    const std::uint8_t expected[24] = {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&servicestests::g_LastKeyboardArguments, expected, sizeof(expected)), 0);
    EXPECT_FALSE(keyboard->get_canGetSelection());
    EXPECT_FALSE(keyboard->get_canSetSelection());
    EXPECT_TRUE(TouchScreenKeyboard::get_isSupported());
    // The first call releases the record and nulls m_Ptr; the second Destroy and the finaliser
    // then find nothing to release, which leaves one release in the calls.
    keyboard->Destroy();
    keyboard->Destroy();
    keyboard->Finalize();
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"keyboard placeholder ''", "keyboard released"}));
    EXPECT_EQ(keyboard->m_Ptr, nullptr);

    TouchScreenKeyboard* email = TouchScreenKeyboard::Open(
        scripting::StringNew(""), TouchScreenKeyboardType::EmailAddress, false, false);
    // A named type is passed on as its number, just as the unnamed 3 was.
    EXPECT_EQ(servicestests::g_LastKeyboardArguments.keyboardType, 7u);
    // Released here, so the finaliser has no record left to hand to the native during some later
    // test.
    email->Destroy();
    // Scripts see the keyboard type as an enum, so it must be found by name in the image that
    // holds TouchScreenKeyboard.
    scripting::ClassRecord* type =
        scripting::ClassFromName(scripting::ClassGetImage(TouchScreenKeyboard::ManagedClass()), "RazezAraruz",
                                 "TouchScreenKeyboardType");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(scripting::ClassIsEnum(type));
}

TEST_F(ApplicationServices, AnUndefinedTextureFormatIsRefusedBeforeTheNativeCall)
{
    // 4 is a defined format and goes to the native.
    EXPECT_TRUE(SystemInfo::SupportsTextureFormat(static_cast<TextureFormat>(4)));
    // 35 names no format, so the exception comes first and the list at the end holds only "texture
    // format 4".
    EXPECT_EQ(RaisedClass([] { SystemInfo::SupportsTextureFormat(static_cast<TextureFormat>(35)); }),
              "ArgumentException");
    EXPECT_EQ(
        RaisedClass([] { SystemInfo::SupportsRenderTextureFormat(static_cast<RenderTextureFormat>(21)); }),
        "ArgumentException");
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"texture format 4"}));
}

// ---- PlayerPrefs ----

// Each finaliser hands its own handle to its own release, through the helper's one slot per text.
TEST_F(ApplicationServices, NotificationFinalisersReleaseTheirHandlesThroughTheHelper)
{
    auto* local = static_cast<LocalNotification*>(scripting::ObjectNew(LocalNotification::ManagedClass()));
    auto* remote = static_cast<RemoteNotification*>(scripting::ObjectNew(RemoteNotification::ManagedClass()));
    ASSERT_NE(local, nullptr);
    ASSERT_NE(remote, nullptr);
    // Made-up numbers that nothing follows: the recording natives only print them, here as 4656
    // and 17760.
    local->m_Ptr = reinterpret_cast<void*>(std::uintptr_t{0x1230});
    remote->m_Ptr = reinterpret_cast<void*>(std::uintptr_t{0x4560});
    // Called directly instead of waiting for a collection, which fixes the moment and the order of
    // the two releases.
    local->Finalize();
    remote->Finalize();
    // Their finalisers have run: the collector must not run them again on the same pointers (it
    // would, in whichever later test collects the two, and record the releases there).
    scripting::GCSuppressFinalize(local);
    scripting::GCSuppressFinalize(remote);
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"local " + std::to_string(0x1230),
                                                        "remote " + std::to_string(0x4560)}));
}

TEST_F(ApplicationServices, ARefusedWriteRaisesAndGetStringPassesTheEmptyText)
{
    PlayerPrefs::SetInt(scripting::StringNew("k"), 1);
    // From here the native answers false. The second write still reaches it, so "set k=2" is
    // recorded, and the refusal becomes a PlayerPrefsException.
    servicestests::g_AcceptWrites = false;
    EXPECT_EQ(RaisedClass([] { PlayerPrefs::SetInt(scripting::StringNew("k"), 2); }), "PlayerPrefsException");
    // Called without a default, it sends an empty text and not null; the recording native would
    // have written null without showing the quotes empty.
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(scripting::StringNew("name"))), "");
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"set k=1", "set k=2", "get name default ''"}));
}

// ---- Editor connection ----

PlayerConnection* NewConnection()
{
    // Each caller gets a connection of its own with EnsureEvents already called, so the
    // registrations of one test are not counted in another.
    auto* connection = static_cast<PlayerConnection*>(scripting::ObjectNew(PlayerConnection::ManagedClass()));
    connection->EnsureEvents();
    return connection;
}

scripting::Guid MakeGuid(std::uint8_t last)
{
    // Only the last byte differs between ids. Pass something other than 0: the result would equal
    // Guid{}, which Register and Send refuse.
    scripting::Guid guid{};
    guid.m_Bytes[15] = last;
    return guid;
}

TEST_F(ApplicationServices, TwoRegistrationsMakeOneNativeRegistration)
{
    PlayerConnection* connection = NewConnection();
    const scripting::Guid id = MakeGuid(7);
    scripting::Delegate* a = Callback<&Handlers::Message>(PlayerMessageCallback::ManagedClass());
    scripting::Delegate* b = Callback<&Handlers::Other>(PlayerMessageCallback::ManagedClass());
    connection->Register(id, a);
    // The id is already registered, so the second callback causes no native call.
    connection->Register(id, b);
    // One callback is still there, so the native registration stays; it goes when the last one, a,
    // is removed below.
    connection->Unregister(id, b);
    const std::string text = scripting::GuidToText(id, false);
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"register " + text}));
    connection->Unregister(id, a);
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"register " + text, "unregister " + text}));
    // The empty id is refused both for registering and for sending.
    EXPECT_EQ(RaisedClass([&] { connection->Register(scripting::Guid{}, a); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { connection->Send(scripting::Guid{}, nullptr); }), "ArgumentException");
}
} // namespace

namespace
{
TEST_F(ApplicationServices, BlockUntilRecvMsgWithNoTimeoutPollsNothingAndAnOversizedMessageOverflows)
{
    PlayerConnection* connection = NewConnection();
    // A timeout of 0 gives up at once: the id is registered and unregistered around the wait, with
    // no "poll" between them, and the result is false.
    EXPECT_FALSE(connection->BlockUntilRecvMsg(MakeGuid(9), 0));
    const std::string text = scripting::GuidToText(MakeGuid(9), false);
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"register " + text, "unregister " + text}));
    std::uint8_t byte = 0;
    // A size of 2147483648 is one more than the largest 32-bit signed number. The exception has to
    // come before any data is read, since the buffer behind the pointer is a single byte.
    EXPECT_EQ(RaisedClass(
                  [&]
                  {
                      PlayerConnection::MessageCallbackInternal(&byte, std::uint64_t{1} << 31, 1,
                                                                scripting::StringNew(text.c_str()));
                  }),
              "OverflowException");
}
} // namespace

namespace
{
// Threads log through one logger while another changes its filter and switch: every field is read
// and written as an atomic, so the race is defined (ThreadSanitizer checks it), and each message
// either passes or not. Errors always pass the two filters used, so they are all counted.
TEST_F(ApplicationServices, LoggerFieldsChangeWhileOtherThreadsLog)
{
    // The counter belongs to the process and the fixture does not reset it, so the test starts it
    // from zero.
    servicestests::g_Counted = 0;
    Logger* logger = Logger::New(
        reinterpret_cast<ILogHandler*>(scripting::ObjectNew(servicestests::CountingHandler::ManagedClass())));
    // Keeps the logger alive while the threads use it; each thread takes its pointer from the
    // handle.
    scripting::GCHandle keep = scripting::GCHandleNew(logger, false);
    constexpr int kThreads = 3;
    constexpr int kMessages = 200;
    std::atomic<bool> stop{false};
    std::thread changer(
        [&]
        {
            scripting::ThreadAttach(scripting::DomainGet());
            Logger* target = static_cast<Logger*>(scripting::GCHandleGetTarget(keep));
            // Swaps the filter without pause, Warning on even rounds and Log on odd ones, until
            // the loggers are done.
            for (int i = 0; !stop.load(); ++i)
                target->set_filterLogType(i % 2 == 0 ? LogType::Warning : LogType::Log);
        });
    std::vector<std::thread> loggers;
    for (int t = 0; t < kThreads; ++t)
        loggers.emplace_back(
            [&]
            {
                Logger* target = static_cast<Logger*>(scripting::GCHandleGetTarget(keep));
                // The format and arguments are null because CountingHandler looks at neither; only
                // the arrival is counted.
                for (int i = 0; i < kMessages; ++i)
                    target->LogFormat(LogType::Error, nullptr, nullptr);
            });
    // The loggers are joined before stop is set, so the filter goes on changing for as long as
    // messages are being sent.
    for (std::thread& thread : loggers)
        thread.join();
    stop = true;
    changer.join();
    // Freed only once the changer has been joined, since that thread uses the logger up to its
    // last round.
    scripting::GCHandleFree(keep);
    // Three threads with 200 messages each make 600; a smaller count means that a filter change
    // lost an error.
    EXPECT_EQ(servicestests::g_Counted.load(), kThreads * kMessages);
}
} // namespace
