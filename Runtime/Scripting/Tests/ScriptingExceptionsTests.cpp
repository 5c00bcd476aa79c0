/*
 * Raises, creates and logs managed exceptions from native code and checks what arrives on the
 * managed side and in the log. Small fixture classes are registered in a test assembly; tests
 * invoke their methods through the runtime, and those methods raise or record what they saw in
 * g_Probe. Logging takes two routes: with the fixture's utility in the core table, message and
 * trace come from it, and without it they come from the exception's own fields. Tests that need
 * the first route call CoreTableWithFixtureRows beforehand. A listener performs first-use work
 * before the tests, so that memory kept by the runtime is not charged to one of them.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

namespace exceptiontests
{
// Shared by the class registrations and the warm-up, which looks up the assembly by this name.
inline constexpr const char* kAssembly = "ScriptingExceptionTests.dll";
// No function is registered under this signature. It also serves as the expected message, since a
// missing method exception carries the signature as its text.
inline constexpr const char* kUnboundSignature = "ExceptionFixture.Raiser::Unbound(System.Int32)";

// Carries data between a test and the native methods it reaches through the runtime, which cannot
// be handed test objects directly. SetUp replaces it before each test.
struct Probe
{
    std::string message;     // what ProbeMessage raises with
    int guardsDestroyed = 0; // native frames' clean-up seen during a raise
    // Makes Utility::Extract raise an exception of its own instead of returning texts.
    bool extractionRaises = false;
    // Calls to Utility::Extract, including those that end in a raise.
    int extractions = 0;
    // Completed runs of Constructed::Construct.
    int constructed = 0;
};
Probe g_Probe;

// Counts its own destruction, which shows whether a raise unwound the native frame that held it.
// Copying is disabled so that one frame adds exactly one to the count.
struct Guard
{
    Guard() = default;
    Guard(const Guard&) = delete;
    ~Guard() { ++g_Probe.guardsDestroyed; }
};

// Raises from the innermost of depth + 1 frames. With depth 1, the outer frame calls the one with
// depth 0, whose vector is filled with 0, so the text says index (5), and two guards are destroyed
// on the way out.
[[noreturn]] void RaiseTwoFramesDown(int depth)
{
    Guard guard;
    std::vector<int> owned(64, depth); // heap memory a skipped destructor would leak
    if (depth > 0)
        RaiseTwoFramesDown(depth - 1);
    ThrowIndexOutOfRange("index (%d) is out of bounds (0-%d)", owned[0] + 5, 3);
}

struct Raiser : scripting::Object
{
    // The member list is included in three roles chosen by a macro: here it declares the members,
    // further down it defines them, and in the SCRIPTING_CLASS block it registers them. A method
    // added to the list therefore also needs a body in this file.
    SCRIPTING_OBJECT(Raiser, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/Raiser.members.inc"
};

inline void Raiser::NullReference()
{
    Guard guard;
    ThrowNullReferenceException();
}
inline void Raiser::ProbeMessage()
{
    Guard guard;
    const std::string text = g_Probe.message; // a converted argument, as an internal call keeps one
    // The text goes through "%s" and not as the format itself, so percent signs in it would not be
    // read as conversions.
    ThrowArgumentException("%s", text.c_str());
}
inline void Raiser::IndexOutOfRange()
{
    RaiseTwoFramesDown(1);
}
inline void Raiser::NullReferenceWithMessage()
{
    ThrowNullReferenceWithMessage("Do not create your own module instances, get them from a %s instance",
                                  "ParticleSystem");
}
inline void Raiser::ArgumentNull()
{
    // The argument names the parameter; the test reads it back as the parameter name and not as
    // the message.
    ThrowArgumentNullException("_durez_self");
}
inline void Raiser::InvalidOperation()
{
    // No namespace is given here, and the exception arrives as System.InvalidOperationException.
    ThrowSystemExceptionByName("InvalidOperationException", "state %d", 4);
}
inline void Raiser::UnknownClass()
{
    // The class does not exist, which exercises the fallback: the caller receives a plain
    // System.Exception with the formatted message, and one error is logged.
    ThrowExceptionByName("System", "NoSuchException", "lost %s", "class");
}
inline void Raiser::Durez()
{
    // The class of this exception is taken from the core table's durezException row, so the test
    // fills that row before invoking this method.
    ThrowDurezExceptionFormat("Transform child out of bounds");
}
inline void Raiser::Created()
{
    // Creation and raise are two steps here: the first returns an ordinary exception object, the
    // second ends the method.
    ThrowManagedException(NewInvalidOperationException("made %s", "first"));
}
inline void Raiser::MissingHelper()
{
    ThrowMissingMethodException(kUnboundSignature);
}
inline std::int32_t Raiser::Unbound(std::int32_t value)
{
    // Local and static, so it is set up by the first call and not at program start. As nothing is
    // registered under the signature, the call ends in a missing method exception and never yields
    // a value.
    static scripting::InternalCall<std::int32_t(std::int32_t)> call(kUnboundSignature);
    return call(value);
}

// The engine's own exception class, put into the core table's row by the fixture below.
struct DurezException : scripting::Exception
{
    SCRIPTING_OBJECT(DurezException, scripting::Exception)
};

// Stands in for the core module's utility when the fixture puts it into the core table's row.
struct Utility : scripting::Object
{
    SCRIPTING_OBJECT(Utility, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/Utility.members.inc"
};

inline void Utility::Extract(scripting::Object* exception, scripting::String** message,
                             scripting::String** stackTrace)
{
    // Counted before the possible raise, so a failed extraction shows up in the count as well.
    ++g_Probe.extractions;
    // Raises before either output is assigned, so the caller gets neither a message nor a trace.
    if (g_Probe.extractionRaises)
        scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(),
                                                 "the trace could not be read"));
    // The "extracted: " prefix marks a text that came through the utility, which tells it apart
    // from one composed from the exception's own fields.
    std::string text;
    scripting::StringToUtf8(scripting::ExceptionGetMessage(static_cast<scripting::Exception*>(exception)),
                            text);
    *message = scripting::StringNew(("extracted: " + text).c_str());
    *stackTrace = scripting::StringNew("Fixture.Frame:Run ()\n");
}

struct Constructed : scripting::Object
{
    SCRIPTING_OBJECT(Constructed, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/Constructed.members.inc"
};

inline void Constructed::Construct()
{
    // A value that a test can read back from the object to see that this constructor ran on that
    // very instance.
    m_Value = 7;
    ++g_Probe.constructed;
}

struct Refusing : scripting::Object
{
    SCRIPTING_OBJECT(Refusing, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/Refusing.members.inc"
};

inline void Refusing::Construct()
{
    // Ends construction with an exception, giving the failing counterpart to Constructed.
    ThrowArgumentException("not %s", "today");
}
} // namespace exceptiontests

namespace exceptiontests
{
// Second role of the member lists: the macro now holds the class name and the include sits at
// namespace scope, after the classes are complete.
#define SCRIPTING_MEMBERS_DEFINE Raiser
#include "Runtime/Scripting/Tests/Raiser.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Utility
#include "Runtime/Scripting/Tests/Utility.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Constructed
#include "Runtime/Scripting/Tests/Constructed.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Refusing
#include "Runtime/Scripting/Tests/Refusing.members.inc"
} // namespace exceptiontests

// Registers the class under a managed namespace, name and assembly. The block sits at global
// scope, hence the qualified type and the using directives that let the member list find its
// names.
SCRIPTING_CLASS(exceptiontests::Raiser, "ExceptionFixture", "Raiser", exceptiontests::kAssembly)
{
    using exceptiontests::Raiser;
    using namespace exceptiontests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/Raiser.members.inc"
}
// Carries the engine's namespace and name but belongs to the test assembly; the fixture places it
// in the core table by hand.
SCRIPTING_CLASS(exceptiontests::DurezException, "RazezAraruz", "DurezException", exceptiontests::kAssembly) {}
SCRIPTING_CLASS(exceptiontests::Utility, "ExceptionFixture", "Utility", exceptiontests::kAssembly)
{
    using namespace exceptiontests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/Utility.members.inc"
}
SCRIPTING_CLASS(exceptiontests::Constructed, "ExceptionFixture", "Constructed", exceptiontests::kAssembly)
{
    using namespace exceptiontests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/Constructed.members.inc"
}
SCRIPTING_CLASS(exceptiontests::Refusing, "ExceptionFixture", "Refusing", exceptiontests::kAssembly)
{
    using namespace exceptiontests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/Refusing.members.inc"
}

namespace
{
using namespace exceptiontests;

std::string Utf8(const scripting::String* string)
{
    std::string text;
    scripting::StringToUtf8(string, text);
    return text;
}

std::string MessageOf(ScriptingExceptionPtr exception)
{
    return Utf8(scripting::ExceptionGetMessage(exception));
}

// Joins namespace and name with a dot, for example System.ArgumentException, so one string
// comparison covers both.
std::string FullClassName(ScriptingExceptionPtr exception)
{
    ScriptingClassPtr klass = scripting::ObjectGetClass(exception);
    return std::string(ScriptingClassNamespace(klass)) + "." + ScriptingClassGetName(klass);
}

// Every entry with its stack traces (LogCapture keeps message and numbers only).
class EntryRecorder
{
public:
    // Owns copies of the texts, so a recorded entry does not depend on how long the pointers in
    // the LogEntry remain valid.
    struct Entry
    {
        std::string message;
        std::string strippedStackTrace;
        std::string stackTrace;
        std::string file;
        int32_t line = 0;
        uint32_t mode = 0;
        int32_t instanceId = 0;
    };

    // The object's address is the callback's user data, and the destructor unregisters with the
    // same pair. Copying is disabled because a copy would have an address that was never
    // registered.
    EntryRecorder() { RegisterLogEntryCallback(&EntryRecorder::OnEntry, this); }
    ~EntryRecorder() { UnregisterLogEntryCallback(&EntryRecorder::OnEntry, this); }
    EntryRecorder(const EntryRecorder&) = delete;
    EntryRecorder& operator=(const EntryRecorder&) = delete;

    // Returns a copy made under the lock, so a test can walk the result while further entries may
    // still arrive.
    std::vector<Entry> entries() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Entries;
    }

private:
    // Static because the callback is a plain function pointer; the recorder comes back through
    // userData. Null texts are stored as empty strings, since a std::string cannot be constructed
    // from null.
    static void OnEntry(void* userData, const LogEntry& entry, LogType, bool)
    {
        auto* self = static_cast<EntryRecorder*>(userData);
        std::lock_guard lock(self->m_Mutex);
        self->m_Entries.push_back(Entry{
            entry.message ? entry.message : "", entry.strippedStackTrace ? entry.strippedStackTrace : "",
            entry.stackTrace ? entry.stackTrace : "", entry.file ? entry.file : "", entry.line, entry.mode,
            entry.instanceId});
    }

    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

// Exists to produce the va_list that NewExceptionByName takes. The format has no conversions, so
// calling it without further arguments reads nothing from the list.
ScriptingExceptionPtr NewExceptionByNameForWarmUp(const char* className, ...)
{
    va_list args;
    va_start(args, className);
    ScriptingExceptionPtr exception = NewExceptionByName("System", className, "warm-up", args);
    va_end(args);
    return exception;
}

// The runtime describes classes on their first query and keeps them for the process; done once after
// the runtime has started, they are in every test's memory baseline.
class WarmUpListener : public ::testing::EmptyTestEventListener
{
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest&) override
    {
        // Without a running runtime there are no classes to describe, so the warm-up does nothing.
        if (!scripting::RuntimeIsInitialized())
            return;
        // Describes the fixture classes up front; a class described during a test would look like
        // memory that the test left behind.
        for (scripting::ClassRecord* klass : scripting::ImageFind(kAssembly)->m_Classes)
            scripting::EnsureClassDescribed(klass);
        ScriptingClassPtr raised[] = {
            scripting::NullReferenceException::ManagedClass(),
            scripting::IndexOutOfRangeException::ManagedClass(),
            scripting::InvalidOperationException::ManagedClass(),
            scripting::MissingMethodException::ManagedClass(),
            scripting::ArgumentNullException::ManagedClass(),
            scripting::Exception::ManagedClass(),
        };
        for (ScriptingClassPtr klass : raised)
            scripting::ExceptionNew(klass, "warm-up");
        // Class lookups by name keep what they index on first use.
        NewArgumentException("warm-up");
        NewNullReferenceExceptionFormat("warm-up");
        NewInvalidOperationException("warm-up");
        NewIndexOutOfRangeException("warm-up");
        // Keeps the error about the unknown class off the console; the hook is removed again right
        // after the call.
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        NewExceptionByNameForWarmUp("NoSuchException");
        SetConsoleHook(nullptr);
        // The first raise through a native frame with clean-up to run.
        scripting::Exception* exception = nullptr;
        // The exception is received through the last argument and ignored. What counts is that
        // raising and unwinding have happened once.
        scripting::RuntimeInvoke(ScriptingFindMethodByName(Raiser::ManagedClass(), "NullReference", 0),
                                 nullptr, nullptr, 0, &exception);
        // The first lookup of a name that is not registered.
        std::int32_t value = 0;
        // The runtime takes arguments as an array of pointers, so the integer is passed by its
        // address.
        void* arguments[] = {&value};
        scripting::RuntimeInvoke(ScriptingFindMethodByName(Raiser::ManagedClass(), "Unbound", 1), nullptr,
                                 arguments, 1, &exception);
    }
};
// The comma expression appends the listener while globals are initialised, before the tests run,
// and yields true for the variable. The test framework owns the appended listener and deletes it.
[[maybe_unused]] const bool g_WarmUpAdded =
    (::testing::UnitTest::GetInstance()->listeners().Append(new WarmUpListener), true);

class ScriptingExceptionsTests : public scriptingtests::ScriptingDomainTest
{
protected:
    void SetUp() override
    {
        ScriptingDomainTest::SetUp();
        // Set after the base set-up, so counters start at zero even if the previous test failed
        // halfway.
        g_Probe = Probe{};
    }
    void TearDown() override
    {
        Probe fresh; // swapped, not assigned: the text's block is the test's own memory and goes with it
        std::swap(g_Probe, fresh);
        // Frees the table ahead of the base tear-down, in reverse order of creation, and only for
        // tests that asked for one.
        if (m_BuiltCoreTable)
            FreeCoreScriptingClasses();
        ScriptingDomainTest::TearDown();
    }

    // Builds the core table and puts the fixture's utility and exception class into its rows, as the
    // core module's would be.
    CoreScriptingClasses& CoreTableWithFixtureRows()
    {
        SetConsoleHook(&Quiet); // the test program lacks most of the core module's rows
        // Called directly instead of through the accessor; the flag set below makes TearDown pair
        // it with FreeCoreScriptingClasses.
        BuildCoreScriptingClasses();
        SetConsoleHook(nullptr);
        m_BuiltCoreTable = true;
        // This query yields a pointer that can be written through, while GetCoreScriptingClasses
        // returns a const reference.
        auto* table = static_cast<CoreScriptingClasses*>(
            GetScriptingClassTableIfBuilt(GetCoreScriptingClassesModule()));
        // The last argument is the parameter count: the exception and the two output strings.
        table->stackTraceUtility_ExtractStringFromExceptionInternal =
            ScriptingFindMethodByName(Utility::ManagedClass(), "ExtractStringFromExceptionInternal", 3);
        table->durezException = DurezException::ManagedClass();
        return *table;
    }

    // Invokes a Raiser method by name and returns the exception that escaped, or null if none did.
    // The lookup accepts any parameter count, so one helper serves methods with and without
    // arguments.
    static ScriptingExceptionPtr Run(const char* methodName)
    {
        ScriptingInvocation invocation;
        ScriptingInvocationInit(invocation, ScriptingFindMethodByName(Raiser::ManagedClass(), methodName,
                                                                      kScriptingAnyParameterCount));
        // Keeps the invocation from logging what escapes, so the errors a test counts come from
        // creating or raising the exception.
        invocation.logException = false;
        // Unbound is the one method reached from here that takes a parameter; an argument list
        // without it would not match its signature.
        if (std::strcmp(methodName, "Unbound") == 0)
            ScriptingArgumentsAddInt(invocation.arguments, 3);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingInvocationInvoke(invocation, &exception);
        return exception;
    }

private:
    static int Quiet(int, const char*, va_list) { return 0; }
    bool m_BuiltCoreTable = false;
};

struct RaiseCase
{
    const char* method;
    const char* expectedClass; // namespace and name
    const char* expectedMessage;
    // Guards alive when the exception is raised: 0 for methods that declare none, 2 for the nested
    // case.
    int expectedGuards;
    // Captured log entries for the case; raising by itself logs nothing, and only the unknown
    // class adds one.
    size_t expectedErrors;
};

TEST_F(ScriptingExceptionsTests, RaisingEndsTheNativeFramesAndReachesTheManagedCaller)
{
    const RaiseCase cases[] = {
        {"NullReference", "System.NullReferenceException", "", 1, 0},
        {"IndexOutOfRange", "System.IndexOutOfRangeException", "index (5) is out of bounds (0-3)", 2, 0},
        {"NullReferenceWithMessage", "System.NullReferenceException",
         "Do not create your own module instances, get them from a ParticleSystem instance", 0, 0},
        {"InvalidOperation", "System.InvalidOperationException", "state 4", 0, 0},
        {"UnknownClass", "System.Exception", "lost class", 0, 1},
        {"Created", "System.InvalidOperationException", "made first", 0, 0},
        {"MissingHelper", "System.MissingMethodException", kUnboundSignature, 0, 0},
        {"Unbound", "System.MissingMethodException", kUnboundSignature, 0, 0},
    };
    for (const RaiseCase& c : cases)
    {
        SCOPED_TRACE(c.method);
        // SetUp runs once for the whole table of cases, so the count has to be cleared for each
        // case.
        g_Probe.guardsDestroyed = 0;
        // Created inside the loop so that an entry logged by one case is not counted for the next.
        LogCapture capture;
        ScriptingExceptionPtr exception = Run(c.method);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(FullClassName(exception), c.expectedClass);
        EXPECT_EQ(MessageOf(exception), c.expectedMessage);
        EXPECT_EQ(g_Probe.guardsDestroyed, c.expectedGuards) << "destructors run during the raise";
        EXPECT_EQ(capture.entries().size(), c.expectedErrors);
    }
}

TEST_F(ScriptingExceptionsTests, ArgumentNullNamesItsParameter)
{
    ScriptingExceptionPtr exception = Run("ArgumentNull");
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(FullClassName(exception), "System.ArgumentNullException");
    // The parameter name is kept apart from the message, which is why the message is only checked
    // for not being empty.
    EXPECT_EQ(Utf8(scripting::ExceptionGetParamName(exception)), "_durez_self");
    EXPECT_FALSE(MessageOf(exception).empty()) << "the runtime's default message";
}

TEST_F(ScriptingExceptionsTests, TheEngineExceptionIsTheCoreModulesClass)
{
    CoreTableWithFixtureRows();
    // Created after the table is built, so errors about unresolved core rows are not counted here.
    LogCapture capture;
    ScriptingExceptionPtr exception = Run("Durez");
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(exception), DurezException::ManagedClass());
    EXPECT_EQ(MessageOf(exception), "Transform child out of bounds");
    // The same class must result when the exception is only created and not raised.
    ScriptingExceptionPtr made = NewDurezException("GameObject has undefined %s!", "tag");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(made), DurezException::ManagedClass());
    EXPECT_EQ(MessageOf(made), "GameObject has undefined tag!");
    EXPECT_TRUE(capture.entries().empty());
}

struct CutCase
{
    // Number of one-byte characters before the tail. It places the tail exactly at, across or past
    // the end of the buffer.
    size_t asciiBytes;
    const char* tail;
    size_t expectedBytes; // of the whole text that arrives
};

std::string CutText(const CutCase& c)
{
    return std::string(c.asciiBytes, 'm') + c.tail;
}

TEST_F(ScriptingExceptionsTests, ALongMessageIsCutAtTheLastWholeUtf8Sequence)
{
    // The buffer holds 5,119 bytes of text.
    const CutCase cases[] = {
        {6000, "", 5119},
        {5119, "", 5119},
        {5117, "\xC3\xA9", 5119},         // a 2-byte sequence that fits
        {5118, "\xC3\xA9", 5118},         // its second byte would not fit
        {5117, "\xE2\x82\xAC", 5117},     // 3 bytes, one left out
        {5116, "\xE2\x82\xAC", 5119},     // 3 bytes that fit
        {5116, "\xF0\x9F\x98\x80", 5116}, // 4 bytes, one left out
        {5115, "\xF0\x9F\x98\x80", 5119}, // 4 bytes that fit
        {5000, "\xF0\x9F\x98\x80", 5004},
    };
    for (const CutCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.asciiBytes << " + " << std::strlen(c.tail));
        g_Probe.message = CutText(c);
        ScriptingExceptionPtr exception = Run("ProbeMessage");
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(FullClassName(exception), "System.ArgumentException");
        // Comparing with a prefix of the input shows that nothing was altered before the cut. For
        // 5,118 bytes plus a 2-byte tail the total is 5,120, one too many, so the whole tail goes
        // and 5,118 remain.
        EXPECT_EQ(MessageOf(exception), g_Probe.message.substr(0, c.expectedBytes));
        // The method's guard and its text must be cleaned up also when the message was cut.
        EXPECT_EQ(g_Probe.guardsDestroyed, 1);
        g_Probe.guardsDestroyed = 0;
    }
}

TEST(ScriptingFormatCoreString, CutsAtTheLastWholeUtf8SequenceAndGivesEmptyOnError)
{
    // The buffer holds 10,240 bytes of text.
    const CutCase cases[] = {
        {0, "", 0},
        {12, "", 12},
        {10240, "", 10240},
        {20000, "", 10240},
        {10238, "\xC3\xA9", 10240},
        {10239, "\xC3\xA9", 10239},
        {10238, "\xE2\x82\xAC", 10238},
        {10237, "\xF0\x9F\x98\x80", 10237},
        {10236, "\xF0\x9F\x98\x80", 10240},
    };
    for (const CutCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.asciiBytes << " + " << std::strlen(c.tail));
        const std::string text = CutText(c);
        // Starts with other text so that a result which was appended, or not written at all, would
        // be noticed; the case of zero bytes depends on this.
        core::string out("stale");
        FormatCoreString(out, "%s", text.c_str());
        // Built from pointer and size, so a wrong length is caught even where the characters up to
        // the terminator agree.
        EXPECT_EQ(std::string(out.c_str(), out.size()), text.substr(0, c.expectedBytes));
    }

    core::string formatted;
    FormatCoreString(formatted, "%d items in %s", 3, "Outer/Inner");
    EXPECT_STREQ(formatted.c_str(), "3 items in Outer/Inner");

    // An invalid wide character makes the formatter fail: the result is empty.
    const wchar_t invalid[] = {static_cast<wchar_t>(0xD800), 0};
    core::string failed("stale");
    // Expects an empty string rather than the old content or the part formatted before the
    // failure.
    FormatCoreString(failed, "%ls", invalid);
    EXPECT_EQ(failed.size(), 0u);
}

TEST_F(ScriptingExceptionsTests, LogManagedExceptionFillsTheEntryFromTheUtility)
{
    CoreTableWithFixtureRows();
    // Created once and logged repeatedly below; logging must leave the exception unchanged for the
    // next case.
    ScriptingExceptionPtr exception = NewArgumentException("sprite %d missing", 12);
    struct LogCase
    {
        const char* prefix;
        int32_t context;
        const char* expectedMessage;
    };
    const LogCase cases[] = {
        {"Sprite Atlas : ", 42, "Sprite Atlas : extracted: sprite 12 missing"},
        {nullptr, 0, "extracted: sprite 12 missing"},
    };
    for (const LogCase& c : cases)
    {
        SCOPED_TRACE(c.expectedMessage);
        // A new recorder for each case, so exactly one entry is expected each time.
        EntryRecorder recorder;
        LogManagedException(exception, c.context, c.prefix, true);
        const auto entries = recorder.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.expectedMessage);
        EXPECT_EQ(entries[0].stackTrace, "Fixture.Frame:Run ()\n");
        EXPECT_EQ(entries[0].strippedStackTrace, "Fixture.Frame:Run ()\n");
        EXPECT_EQ(entries[0].file, "currently not available on ra2diz");
        EXPECT_EQ(entries[0].line, -1);
        EXPECT_EQ(entries[0].mode, 0x420100u);
        // The context number passed to the logger arrives as the entry's instance id.
        EXPECT_EQ(entries[0].instanceId, c.context);
    }

    // Log callbacks see the entry only when asked to.
    EntryRecorder recorder;
    SetConsoleHook([](int, const char*, va_list) { return 0; });
    LogManagedException(exception, 0, nullptr, false);
    SetConsoleHook(nullptr);
    EXPECT_TRUE(recorder.entries().empty());
    // Two logged cases and the call above make three: the texts are extracted even when the log
    // callbacks are not to see the entry.
    EXPECT_EQ(g_Probe.extractions, 3);
}

TEST_F(ScriptingExceptionsTests, WithoutTheUtilityTheExceptionsOwnFieldsAreLogged)
{
    // The core table is not prepared in this test, so there is no utility method to call and the
    // exception's own fields have to serve.
    ScriptingExceptionPtr exception = NewIndexOutOfRangeException("index (%d) is out of bounds (0-%d)", 9, 2);
    ScriptingExceptionInformation information;
    // Here the message is composed of class name, colon and message, unlike the utility's text,
    // and the utility's counter stays at zero.
    ASSERT_TRUE(ExtractExceptionInformation(exception, information));
    EXPECT_STREQ(information.message.c_str(),
                 "System.IndexOutOfRangeException: index (9) is out of bounds (0-2)");
    EXPECT_STREQ(information.file.c_str(), "currently not available on ra2diz");
    EXPECT_EQ(information.line, -1);
    EXPECT_EQ(information.errorNumber, 0);
    EXPECT_EQ(g_Probe.extractions, 0);

    EntryRecorder recorder;
    // A null exception is not an error: nothing is logged, not even the prefix, and extraction
    // below reports false.
    LogManagedException(nullptr, 5, "ignored", true);
    EXPECT_TRUE(recorder.entries().empty());
    ScriptingExceptionInformation none;
    EXPECT_FALSE(ExtractExceptionInformation(nullptr, none));
}

TEST_F(ScriptingExceptionsTests, AnExtractionThatThrowsIsLoggedOnceAndNeverExtracted)
{
    CoreTableWithFixtureRows();
    // From here on the utility itself raises, so processing one exception produces a second one.
    g_Probe.extractionRaises = true;
    ScriptingExceptionPtr exception = NewArgumentException("the first one");

    ScriptingExceptionInformation information;
    {
        LogCapture capture;
        EXPECT_FALSE(ExtractExceptionInformation(exception, information));
        // The failure is reported once by the extraction itself, and the outputs checked below
        // stay empty instead of half filled.
        EXPECT_EQ(capture.entries().size(), 1u);
    }
    EXPECT_EQ(information.message.size(), 0u);
    EXPECT_EQ(information.file.size(), 0u);
    EXPECT_EQ(information.stackTrace.size(), 0u);

    // The extraction above already counted one call; clearing the counter lets the last check
    // speak for the logging call alone.
    g_Probe.extractions = 0;
    EntryRecorder recorder;
    LogManagedException(exception, 3, nullptr, true);
    const auto entries = recorder.entries();
    // Two entries in a fixed order: first the error naming the second exception's class, then the
    // entry of the original exception with an empty message but its usual mode and context.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message,
              "Couldn't extract exception string from exception (another exception of class "
              "'InvalidOperationException' was thrown while processing the stack trace)");
    EXPECT_EQ(entries[0].mode & kLogModeError, kLogModeError);
    EXPECT_EQ(entries[1].message, "");
    EXPECT_EQ(entries[1].mode, 0x420100u);
    EXPECT_EQ(entries[1].instanceId, 3);
    EXPECT_EQ(g_Probe.extractions, 1) << "the second exception is not extracted in turn";
}

TEST_F(ScriptingExceptionsTests, AnEscapingExceptionOfAnInvocationIsLoggedThroughTheUtility)
{
    CoreTableWithFixtureRows();
    EntryRecorder recorder;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation,
                            ScriptingFindMethodByName(Raiser::ManagedClass(), "InvalidOperation", 0));
    // Expected to reach the log entry as its instance id. logException keeps the value set by the
    // initialisation, whereas Run switches it off.
    invocation.contextInstanceID = 11;
    // With no place to store the exception, the invocation logs it and returns null instead of
    // passing it on.
    EXPECT_EQ(ScriptingInvocationInvoke(invocation, nullptr), nullptr);
    const auto entries = recorder.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "extracted: state 4");
    EXPECT_EQ(entries[0].mode, 0x420100u);
    EXPECT_EQ(entries[0].instanceId, 11);
}

TEST_F(ScriptingExceptionsTests, RunManagedConstructorLoggedRunsOrLogs)
{
    // ObjectNew allocates without running the constructor; the final count of one construction
    // confirms that the helper made the only run.
    ScriptingObjectPtr constructed = scripting::ObjectNew(Constructed::ManagedClass());
    EXPECT_TRUE(RunManagedConstructorLogged(constructed));
    EXPECT_EQ(static_cast<Constructed*>(constructed)->m_Value, 7);

    LogCapture capture;
    EXPECT_FALSE(RunManagedConstructorLogged(scripting::ObjectNew(Refusing::ManagedClass())));
    // A null object gives false without a log entry, so the single entry below belongs to the
    // refusing constructor.
    EXPECT_FALSE(RunManagedConstructorLogged(nullptr));
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    // The core table is not prepared here, so the text has the form composed from the exception's
    // own fields.
    EXPECT_EQ(entries[0].message, "System.ArgumentException: not today");
    EXPECT_EQ(entries[0].mode, 0x420100u);
    EXPECT_EQ(g_Probe.constructed, 1);
}

TEST_F(ScriptingExceptionsTests, CreationNeverReturnsNull)
{
    LogCapture capture;
    // Includes null names and empty texts, which must still yield an exception object, because a
    // raise needs something to throw.
    ScriptingExceptionPtr created[] = {
        NewNullReferenceException(),          NewNullReferenceExceptionFormat("%s", "x"),
        NewArgumentNullException(nullptr),    NewMissingMethodException(nullptr),
        NewArgumentException("%s", ""),       NewInvalidOperationException("%s", ""),
        NewIndexOutOfRangeException("%d", 1),
    };
    for (ScriptingExceptionPtr exception : created)
        EXPECT_NE(exception, nullptr);
    EXPECT_EQ(MessageOf(created[0]), "");
    // Element 3 was created from a null signature and element 4 from an empty formatted text; both
    // end up with an empty message, as does element 0, which was given none.
    EXPECT_EQ(MessageOf(created[3]), "");
    EXPECT_EQ(MessageOf(created[4]), "");
    EXPECT_TRUE(capture.entries().empty());
}
} // namespace
