/*
 * Drives log entries through the log system and checks what comes out at its ends: the console
 * text, the severity and the callbacks. The fixture installs a hook that records console writes in
 * a global vector and puts the global settings back after a test, so the tests do not depend on
 * their order. Tests that need the fields of an entry use LogCapture or a callback of their own,
 * since the hook is handed finished text. Tests with several cases clear the record between them.
 * The last test runs the same path from many threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/DispatchLogMessage.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"

namespace
{
// One hook call. The text is kept formatted because a va_list cannot be used after the hook has
// returned.
struct ConsoleWrite
{
    int severity;
    std::string text;
};

// Needed because the stress test prints from several threads. Tests that read g_Console without
// the lock do so while no other thread is logging.
std::mutex g_ConsoleMutex;
std::vector<ConsoleWrite> g_Console;
// What the hook returns: with 0 the text stays out of the output stream, with 1 it is written
// there as well.
int g_HookResult = 0;

// Formats before taking the lock, so threads wait just for the push_back. vsnprintf cuts the text
// at 8191 characters; a test of longer messages has to look at LogCapture entries instead of the
// console record.
int RecordingHook(int severity, const char* format, va_list args)
{
    char buffer[8192];
    vsnprintf(buffer, sizeof(buffer), format, args);
    std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    g_Console.push_back({severity, buffer});
    return g_HookResult;
}

// Routes the console into g_Console and restores every global log setting afterwards.
class LogSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Console.clear();
        g_HookResult = 0;
        SetConsoleHook(&RecordingHook);
    }
    // The records go with the test (TearDown also runs inside a test, between cases).
    ~LogSystemTest() override { std::vector<ConsoleWrite>().swap(g_Console); }
    void TearDown() override
    {
        // Removes the hook but leaves g_Console filled, so a test that calls TearDown between
        // cases can still compare the recorded text.
        SetConsoleHook(nullptr);
        SetConsoleStream(ConsoleStream::kStandardOutput);
        SetStackTraceProvider(nullptr);
        // Overrides go first: a type that still has one would not take the defaults set below.
        for (int type = 0; type < kLogTypeTableSize; ++type)
            SetStackTraceLogTypeOverride(static_cast<LogType>(type), kStackTraceLogNoOverride);
        SetDefaultStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
        // Has to follow the call for all types, which sets this type to ScriptOnly too. Plain log
        // entries would then print in the long form with a location, not as the message alone.
        SetDefaultStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
    }

    // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
    // Severities are left out; tests of those read g_Console itself.
    static std::vector<std::string> ConsoleTexts()
    {
        std::lock_guard<std::mutex> lock(g_ConsoleMutex);
        std::vector<std::string> texts;
        for (const ConsoleWrite& write : g_Console)
            texts.push_back(write.text);
        return texts;
    }

    // Fills just what the console text needs. The other fields keep the defaults of LogEntry, and
    // the callback tests rely on entries being sent to callbacks by default.
    static LogEntry MakeEntry(const char* message, uint32_t mode, int32_t line)
    {
        LogEntry entry;
        entry.message = message;
        entry.file = "";
        entry.line = line;
        entry.mode = mode;
        return entry;
    }
};

// One row: the entry to send, the stack trace setting to send it under, and the exact text of the
// single console write it must cause.
struct ConsoleCase
{
    const char* name;
    uint32_t mode;
    int32_t errorCode;
    const char* file;
    int32_t line;
    const char* message;
    int32_t stackTraceForAll; // -1 keeps the defaults
    const char* expected;
};

// The short form is the message and a newline. It appears when the type's stack trace setting is
// None and neither 0x100 nor 0x200 is in the mode. The long form adds the trace, a space and the
// location in brackets. Bit 0x40000 keeps the trace out even under Full. Bit 0x400000 puts the
// location on the message's own line, unless the message has a line break, and changes nothing in
// the short form.
const ConsoleCase kConsoleCases[] = {
    {"EngineError", 1, 0, "", 27, "Something failed", -1, "Something failed\n \n(Filename:  Line: 27)\n\n"},
    {"ErrorCode", 1, 5, "", 27, "Something failed", -1,
     "Something failed\n \n(Error: 5 Filename:  Line: 27)\n\n"},
    {"FileAndLine", 0x200, 0, "Assets/Board.cs", 12, "Careful", -1,
     "Careful\n \n(Filename: Assets/Board.cs Line: 12)\n\n"},
    {"LogTypeShortForm", 4, 0, "x.cpp", 3, "Loaded 3 scenes", -1, "Loaded 3 scenes\n"},
    {"LogTypeRaised", 4, 0, "", 3, "Loaded", kStackTraceLogScriptOnly, "Loaded\n \n(Filename:  Line: 3)\n\n"},
    {"NoneSettingShortForm", 1, 0, "", 8, "Plain error", kStackTraceLogNone, "Plain error\n"},
    {"Bit8ForcesLongForm", 0x100, 0, "", 8, "Forced", kStackTraceLogNone,
     "Forced\n \n(Filename:  Line: 8)\n\n"},
    {"Bit9ForcesLongForm", 0x200, 0, "", 9, "Forced", kStackTraceLogNone,
     "Forced\n \n(Filename:  Line: 9)\n\n"},
    {"FullTrace", 1, 0, "", 27, "Broken", kStackTraceLogFull,
     "Broken\nStacktrace is not supported on this platform. \n(Filename:  Line: 27)\n\n"},
    {"FullButNoExtract", 0x40001, 0, "", 27, "Broken", kStackTraceLogFull,
     "Broken\n \n(Filename:  Line: 27)\n\n"},
    {"RawSingleLine", 0x400001, 0, "", 27, "Raw", -1, "Raw (Filename:  Line: 27)\n"},
    {"RawMultiLine", 0x400001, 0, "", 27, "a\nb", -1, "a\nb \n(Filename:  Line: 27)\n\n"},
    {"RawShortForm", 0x400004, 0, "", 27, "raw log", -1, "raw log\n"},
};
} // namespace

TEST_F(LogSystemTest, ConsoleTextByModeAndSetting)
{
    for (const ConsoleCase& c : kConsoleCases)
    {
        SCOPED_TRACE(c.name);
        g_Console.clear();
        if (c.stackTraceForAll >= 0)
            SetDefaultStackTraceLogTypeForAll(static_cast<StackTraceLogType>(c.stackTraceForAll));
        LogEntry entry = MakeEntry(c.message, c.mode, c.line);
        entry.errorCode = c.errorCode;
        entry.file = c.file;
        DispatchLogEntry(entry);
        // Undoes the row's setting, so that None from one row does not shorten the text of the
        // next. TearDown also takes the hook away, so it is installed again for the next row.
        TearDown();
        SetConsoleHook(&RecordingHook);
        EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{c.expected});
    }
}

// Modes can carry several bits, so the table also fixes which wins: 0x404 | 0x1 has log and error
// bits and gives 3, the log severity. A mode of 0 gives 0, the same as an error.
TEST_F(LogSystemTest, ConsoleSeverityByMode)
{
    const struct
    {
        uint32_t mode;
        int severity;
    } cases[] = {{0x4, 3},      {0x400, 3}, {0x404 | 0x1, 3}, {0x200, 2},   {0x80, 2}, {0x2, 1},
                 {0x200000, 1}, {0x1, 0},   {0x11, 0},        {0x20000, 0}, {0x0, 0}};
    for (const auto& c : cases)
    {
        g_Console.clear();
        DispatchLogEntry(MakeEntry("m", c.mode, 1));
        // ASSERT ends the test here if nothing was printed; the next line would otherwise read the
        // first element of an empty vector.
        ASSERT_EQ(g_Console.size(), 1u);
        EXPECT_EQ(g_Console[0].severity, c.severity) << "mode " << c.mode;
        EXPECT_EQ(ConsoleSeverityFromMode(c.mode), c.severity);
    }
    // Plain console text takes the same hook but has a severity of its own, and no newline is
    // added to it.
    g_Console.clear();
    PrintConsole("%d apples", 3);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].severity, kConsoleSeverityPlain);
    EXPECT_EQ(g_Console[0].text, "3 apples");
}

// The hook records the text in both rounds; its result settles just the output stream. The exact
// long form is not spelled out, the two copies are compared with each other instead.
TEST_F(LogSystemTest, HookResultDecidesWhetherStandardOutputIsWritten)
{
    for (int result : {0, 1})
    {
        g_HookResult = result;
        g_Console.clear();
        testing::internal::CaptureStdout();
        ErrorStringMsg("code %d in %s", 42, "loader");
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(g_Console.size(), 1u);
        // Both the hook and standard output format the same arguments.
        EXPECT_EQ(out, result == 0 ? "" : g_Console[0].text);
        EXPECT_NE(g_Console[0].text.find("code 42 in loader"), std::string::npos);
    }
}

// The console writes to the chosen stream only: log entries and plain console text alike.
TEST_F(LogSystemTest, TheConsoleWritesToTheChosenStream)
{
    // With a hook result of 0 neither stream would receive anything, and the checks below would
    // have nothing to compare.
    g_HookResult = 1;
    EXPECT_EQ(GetConsoleStream(), ConsoleStream::kStandardOutput);
    const struct
    {
        ConsoleStream stream;
        bool toStandardError;
    } kRows[] = {{ConsoleStream::kStandardError, true}, {ConsoleStream::kStandardOutput, false}};
    for (const auto& row : kRows)
    {
        SetConsoleStream(row.stream);
        EXPECT_EQ(GetConsoleStream(), row.stream);
        // Both streams are captured in both rounds, so that text written to the wrong one, or to
        // both, is noticed.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        LogString("an entry");
        PrintConsole("%d plain\n", 2);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string& written = row.toStandardError ? err : out;
        const std::string& other = row.toStandardError ? out : err;
        // LogString makes a log entry, which by default prints in the short form and gets its
        // newline from the console. The newline after "plain" comes from the format string.
        EXPECT_EQ(written, "an entry\n2 plain\n") << row.toStandardError;
        EXPECT_EQ(other, "") << row.toStandardError;
    }
}

namespace
{
// Supplies both traces, replaces file and line, and checks what it was handed. The expected values
// are those of the one entry sent in the test below, so any other entry logged while it is
// installed would fail.
void ScriptProvider(const core::string& message, core::string& stripped, core::string& full,
                    int32_t errorCode, core::string& file, int32_t& line, uint32_t mode, int32_t instanceId)
{
    full.assign("Board.Move () at Board.cs:42");
    stripped.assign("Board.Move ()");
    file.assign("Assets/Scripts/Board.cs");
    line = 42;
    EXPECT_EQ(message, "Move failed");
    EXPECT_EQ(errorCode, 0);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(instanceId, 77);
}
} // namespace

TEST_F(LogSystemTest, StackTraceProviderFillsTracesAndRewritesFileAndLine)
{
    SetStackTraceProvider(&ScriptProvider);
    LogCapture capture;
    LogEntry entry = MakeEntry("Move failed", 1, 5);
    entry.instanceId = 77;
    DispatchLogEntry(entry);
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"Move failed\nBoard.Move () at Board.cs:42 \n"
                                                       "(Filename: Assets/Scripts/Board.cs Line: 42)\n\n"});
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].file, "Assets/Scripts/Board.cs");
    EXPECT_EQ(capture.entries()[0].line, 42);
    // The caller's entry is not changed.
    EXPECT_EQ(entry.line, 5);
    EXPECT_STREQ(entry.file, "");
}

namespace
{
// Holds copies of the trace texts, so the checks after the dispatch do not depend on pointers
// inside the entry.
struct SeenEntry
{
    std::string stackTrace;
    std::string strippedStackTrace;
    LogType type;
    bool isMainThread;
};
std::vector<SeenEntry> g_Seen;

// A std::string must not be built from a null pointer, so null is recorded as "<null>", which the
// test can tell from an empty trace. There is no lock: the test lets one thread log at a time.
void RecordEntry(const LogEntry& entry, LogType type, bool isMainThread)
{
    g_Seen.push_back({entry.stackTrace != nullptr ? entry.stackTrace : "<null>",
                      entry.strippedStackTrace != nullptr ? entry.strippedStackTrace : "<null>", type,
                      isMainThread});
}
} // namespace

TEST_F(LogSystemTest, CallbacksSeeTypeTracesAndThread)
{
    g_Seen.clear();
    ASSERT_TRUE(RegisterLogEntryCallback(&RecordEntry));
    DispatchLogEntry(MakeEntry("a", 0x20001, 1)); // exception wins over error
    // Gives the warning a trace text, so that it differs from the empty trace of the exception
    // before it.
    SetStackTraceLogTypeOverride(kLogTypeWarning, kStackTraceLogFull);
    DispatchLogEntry(MakeEntry("b", 0x200, 1));
    // Joined at once, which fixes the order a, b, c in g_Seen and keeps the unlocked push_back in
    // RecordEntry from running on two threads.
    std::thread([] { DispatchLogEntry(MakeEntry("c", 0x2, 1)); }).join();
    LogEntry silent = MakeEntry("d", 0x1, 1);
    silent.sendToCallbacks = false;
    DispatchLogEntry(silent);
    // Removed before the checks, so an ASSERT that ends the test early does not leave the callback
    // registered for later tests. Entry e then shows that removal takes effect.
    UnregisterLogEntryCallback(&RecordEntry);
    DispatchLogEntry(MakeEntry("e", 0x1, 1));

    // Five entries were sent; d opted out of callbacks and e came after the removal, which leaves
    // a, b and c.
    ASSERT_EQ(g_Seen.size(), 3u);
    EXPECT_EQ(g_Seen[0].type, kLogTypeException);
    EXPECT_EQ(g_Seen[0].stackTrace, ""); // ScriptOnly without a provider: empty, never null
    EXPECT_TRUE(g_Seen[0].isMainThread);
    EXPECT_EQ(g_Seen[1].type, kLogTypeWarning);
    EXPECT_EQ(g_Seen[1].stackTrace, "Stacktrace is not supported on this platform.");
    EXPECT_EQ(g_Seen[1].strippedStackTrace, "Stacktrace is not supported on this platform.");
    EXPECT_EQ(g_Seen[2].type, kLogTypeAssert);
    EXPECT_FALSE(g_Seen[2].isMainThread);
    EXPECT_EQ(ConsoleTexts().size(), 5u); // callbacks off or gone does not silence the console
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<SeenEntry>().swap(g_Seen);
}

namespace
{
int g_NestedCalls = 0;
// Logs from within a callback, so without a depth limit in the log system it would call itself
// forever.
void LogAgain(const LogEntry&, LogType, bool)
{
    ++g_NestedCalls;
    LogStringMsg("nested %d", g_NestedCalls);
}
} // namespace

// "outer" calls the callback, which logs "nested 1"; that calls it again, and it logs "nested 2".
// This third level is dropped: it is not printed and does not reach the callback. Hence two calls
// and two console texts.
TEST_F(LogSystemTest, CallbackMayLogOnceMoreButNotDeeper)
{
    g_NestedCalls = 0;
    RegisterLogEntryCallback(&LogAgain);
    ErrorString("outer");
    UnregisterLogEntryCallback(&LogAgain);
    EXPECT_EQ(g_NestedCalls, 2);
    const std::vector<std::string> texts = ConsoleTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "nested 1\n"); // the nested print finishes before the outer one writes
    // A search from the end limited to position 0 can match at the start alone, so this is a
    // prefix test. The location part of the error text is left open.
    EXPECT_EQ(texts[1].rfind("outer\n", 0), 0u);
    // The depth is back to zero: the next entry is printed and served again.
    g_Console.clear();
    LogString("after");
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"after\n"});
}

TEST_F(LogSystemTest, StackTraceOverridesWinOverDefaults)
{
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogScriptOnly);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogNone);
    SetStackTraceLogTypeOverride(kLogTypeLog, kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull);
    // The new default for all types reaches Error, but Log keeps Full because its override is
    // still set.
    SetDefaultStackTraceLogTypeForAll(kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogNone);
    SetStackTraceLogTypeOverride(kLogTypeLog, kStackTraceLogNoOverride);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull); // until the next default
    SetDefaultStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogNone);

    LogCapture capture;
    // Type 6, override value 3 and default value -2 are refused with one message apiece. Error
    // then still has None, which the earlier call for all types gave it.
    SetDefaultStackTraceLogType(static_cast<LogType>(6), kStackTraceLogFull);
    SetStackTraceLogTypeOverride(kLogTypeError, 3);
    SetDefaultStackTraceLogTypeForAll(static_cast<StackTraceLogType>(-2));
    EXPECT_EQ(capture.Count("Invalid stack trace"), 3u);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogNone);
}

// An entry counts as a repeat when text, mode and instance id all match one logged before.
// Changing a single one of them makes it new.
TEST_F(LogSystemTest, LogMessageOnceKeys)
{
    LogCapture capture;
    const core::string text("Texture is not readable");
    // Without the set (runtime statics not initialised) every call logs.
    LogMessageOnce(text, kLogModeWarning, 1);
    LogMessageOnce(text, kLogModeWarning, 1);
    EXPECT_EQ(capture.Count("Texture is not readable"), 2u);

    InitializeRuntimeStatics();
    capture.Clear();
    LogMessageOnce(text, kLogModeWarning, 1);
    LogMessageOnce(text, kLogModeWarning, 1);
    LogMessageOnce(text, kLogModeWarning, 2);
    LogMessageOnce(text, kLogModeError, 1);
    LogMessageOnce(core::string("Texture is not readable!"), kLogModeWarning, 1);
    LogMessageOnce(text, kLogModeWarning, 2);
    // Of the six calls the second and the sixth are repeats. The four left are instance 1,
    // instance 2, the error mode and the text with the exclamation mark, in that order.
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].instanceId, 2);
    EXPECT_EQ(entries[2].mode, kLogModeError);
    EXPECT_EQ(entries[0].line, 0);

    ReleaseRuntimeStatics();
    capture.Clear();
    LogMessageOnce(text, kLogModeWarning, 1);
    EXPECT_EQ(capture.entries().size(), 1u);

    // A new engine run starts with an empty set; LogShutdown empties it as well.
    InitializeRuntimeStatics();
    LogMessageOnce(text, kLogModeWarning, 1);
    LogShutdown();
    LogMessageOnce(text, kLogModeWarning, 1);
    // The capture was not cleared since the release, so this counts one entry from then, one from
    // the new run and one after LogShutdown.
    EXPECT_EQ(capture.entries().size(), 3u);
    // Leaves the statics released, which is the state the first part of this test expects to find.
    ReleaseRuntimeStatics();
}

// A length of -1 selects the default maximum of 1023 characters: 3000 = 1023 + 1023 + 954. Every
// piece gets its own newline and is a separate console write.
TEST_F(LogSystemTest, PrintConsoleLinesCutsLongLines)
{
    const std::string line(3000, 'x');
    PrintConsoleLines(line.c_str(), -1);
    const std::vector<std::string> texts = ConsoleTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::string(1023, 'x') + "\n");
    EXPECT_EQ(texts[1], std::string(1023, 'x') + "\n");
    EXPECT_EQ(texts[2], std::string(954, 'x') + "\n");

    // A maximum above the stack buffer and longer than the text prints the text whole.
    g_Console.clear();
    // With its newline this is 5001 characters, which still fits the hook's buffer, so the
    // comparison sees the text uncut.
    const std::string longLine(5000, 'y');
    PrintConsoleLines(longLine.c_str(), 100000);
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{longLine + "\n"});
}

// A run of \r and \n counts as one break, and breaks at the start or end give no empty lines. In
// "abcd\nef" with a maximum of 4 the cut and the break fall on the same place, and still no empty
// line appears between them.
TEST_F(LogSystemTest, PrintConsoleLinesBreaks)
{
    const struct
    {
        const char* text;
        int maxLength;
        std::vector<std::string> lines;
    } cases[] = {
        {"\r\n\nabc\r\ndef\n\n\rghi", -1, {"abc\n", "def\n", "ghi\n"}},
        {"abc\n", -1, {"abc\n"}},
        {"abcdefghij", 4, {"abcd\n", "efgh\n", "ij\n"}},
        {"abcd\nef", 4, {"abcd\n", "ef\n"}},
        {"ab\rcd", 0, {"ab\n", "cd\n"}}, // 0 means the default rather than an endless loop
        {"\n\r\n", -1, {}},
        {"", 5, {}},
    };
    for (const auto& c : cases)
    {
        g_Console.clear();
        PrintConsoleLines(c.text, c.maxLength);
        EXPECT_EQ(ConsoleTexts(), c.lines) << "text: " << c.text;
    }
    // The test passes if this returns; the output for a null text is not checked.
    PrintConsoleLines(nullptr, -1);
}

// The message is checked in the captured entry because the recording hook may cut long text. It is
// three buffers long, yet must arrive complete and without the truncation marker.
TEST_F(LogSystemTest, LongFormattedMessageIsLoggedWhole)
{
    LogCapture capture;
    const std::string big(3 * kLogStringBufferSize, 'q');
    ErrorStringMsg("start %s end", big.c_str());
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].message, "start " + big + " end");
    EXPECT_EQ(capture.Count(kLogTruncatedMarker), 0u);

    // The longest text that fits a buffer of that size together with its terminating zero, where
    // an error of one in the length check would show.
    const std::string exact(kLogStringBufferSize - 1, 'r');
    ErrorStringMsg("%s", exact.c_str());
    EXPECT_EQ(capture.entries()[1].message, exact);
}

TEST_F(LogSystemTest, DispatchLogMessageBuildsTheEntry)
{
    LogCapture capture;
    core::string message("Resource image couldn't be loaded completely");
    DispatchLogMessage(message, 5, "Data/level0.resS", 120, kLogModeError, 9, 0, 0);
    // A null file must reach the callbacks as an empty text, which the last check confirms.
    DispatchLogMessage(core::string("no file"), 0, nullptr, -1, kLogModeLog, 0, 0, 0);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Resource image couldn't be loaded completely");
    EXPECT_EQ(entries[0].errorCode, 5);
    EXPECT_EQ(entries[0].file, "Data/level0.resS");
    EXPECT_EQ(entries[0].instanceId, 9);
    EXPECT_EQ(ConsoleTexts()[0], "Resource image couldn't be loaded completely\n \n(Error: 5 Filename: "
                                 "Data/level0.resS Line: 120)\n\n");
    EXPECT_EQ(entries[1].file, "");
}

// A null message and file give the same long form as empty ones: an empty first line, then the
// location with nothing after "Filename:".
TEST_F(LogSystemTest, NullTextsAreTreatedAsEmpty)
{
    LogEntry entry = MakeEntry(nullptr, 1, 4);
    entry.file = nullptr;
    DispatchLogEntry(entry);
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"\n \n(Filename:  Line: 4)\n\n"});
}

namespace
{
// Several threads call the callback at once, so the counter is atomic. Relaxed order is enough, as
// no other data is handed over through it.
std::atomic<int> g_TransientCalls{0};
void TransientCallback(void*, const LogEntry&, LogType, bool)
{
    g_TransientCalls.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

// Eight threads log 300 messages each while two others keep adding and removing callbacks. No
// entry may be lost or doubled for the capture that stays registered throughout.
TEST_F(LogSystemTest, StressLoggingFromEightThreadsWhileCallbacksChange)
{
    constexpr int kThreads = 8;
    constexpr int kMessages = 300;
    // Without the statics LogMessageOnce would log on each call, and the two "once" counts at the
    // end would not be 1.
    InitializeRuntimeStatics();
    LogCapture all;
    std::atomic<bool> stop{false};
    std::vector<std::thread> changers;
    for (int c = 0; c < 2; ++c)
        changers.emplace_back(
            [&]
            {
                // Just the addresses are used, never the values. They make eight separate
                // registrations of one function, and each must be removed with its own key.
                int keys[8];
                while (!stop.load())
                {
                    LogCapture transient; // registered and unregistered while others log into it
                    for (int& key : keys)
                        RegisterLogEntryCallback(&TransientCallback, &key);
                    for (int& key : keys)
                        UnregisterLogEntryCallback(&TransientCallback, &key);
                }
            });
    std::vector<std::thread> loggers;
    for (int t = 0; t < kThreads; ++t)
        loggers.emplace_back(
            [t]
            {
                for (int i = 0; i < kMessages; ++i)
                {
                    if (i % 3 == 0)
                        WarningStringMsg("stress %d %d", t, i);
                    else
                        LogStringMsg("stress %d %d", t, i);
                    // Each of the two texts is requested 8 × 150 = 1200 times, from all eight
                    // threads, but may be logged once.
                    LogMessageOnce(core::string(i % 2 == 0 ? "once even" : "once odd"), kLogModeLog, 0);
                }
            });
    for (std::thread& thread : loggers)
        thread.join();
    // Set after the loggers have been joined, so the callback list keeps changing for as long as
    // messages are being logged.
    stop.store(true);
    for (std::thread& thread : changers)
        thread.join();
    // Has to wait for the joins, because the logging threads use the set behind LogMessageOnce.
    ReleaseRuntimeStatics();

    EXPECT_EQ(all.Count("stress "), static_cast<size_t>(kThreads * kMessages));
    EXPECT_EQ(all.Count("once even"), 1u);
    EXPECT_EQ(all.Count("once odd"), 1u);
    // 8 × 300 = 2400 stress lines and the two "once" lines make 2402.
    EXPECT_EQ(ConsoleTexts().size(), static_cast<size_t>(kThreads * kMessages + 2));
}
