// The modelling log: levels with push and pop, outputs, and the log file appended or created with
// its folder in a temporary directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Managed/ZuvEvovado/Records/ModelingLog.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::LogLevel;
using ZuvEvovado::LogOutput;
using ZuvEvovado::ModelingLog;

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts the class-wide settings back after each test (they live for the run).
class ModelingLogTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ModelingLog::SetLogLevel(LogLevel::All);
        ModelingLog::SetOutput(LogOutput::Console);
        ModelingLog::SetLogFile(ZuvEvovado::kDefaultLogFileName);
    }
};

TEST_F(ModelingLogTest, StartsWritingEverythingToTheConsole)
{
    EXPECT_EQ(ModelingLog::GetLogLevel(), LogLevel::All);
    EXPECT_EQ(ModelingLog::GetOutput(), LogOutput::Console);
    EXPECT_EQ(ModelingLog::GetLogFile(), "zuvevovado.log");
}

TEST_F(ModelingLogTest, LevelsDecideWhatIsWritten)
{
    const struct
    {
        LogLevel level;
        bool info, warning, error;
    } cases[] = {
        {LogLevel::All, true, true, true},       {LogLevel::Error, false, false, true},
        {LogLevel::Warning, false, true, false}, {LogLevel::Info, true, false, false},
        {LogLevel::None, false, false, false},
    };
    for (const auto& c : cases)
    {
        ModelingLog::SetLogLevel(c.level);
        LogCapture capture;
        ModelingLog::Info("an info line");
        ModelingLog::Warning("a warning line");
        ModelingLog::Error("an error line");
        ModelingLog::Print("a printed line");
        ModelingLog::DebugTrace("a trace line");
        EXPECT_EQ(capture.Count("an info line"), c.info ? 1u : 0u) << static_cast<int>(c.level);
        EXPECT_EQ(capture.Count("a warning line"), c.warning ? 1u : 0u);
        EXPECT_EQ(capture.Count("an error line"), c.error ? 1u : 0u);
        EXPECT_EQ(capture.Count("a printed line"), 1u) << "printing ignores the level";
        EXPECT_EQ(capture.Count("a trace line"), 0u);
    }
}

TEST_F(ModelingLogTest, ConsoleLinesUseTheirSeverities)
{
    LogCapture capture;
    ModelingLog::Error("severity error");
    ModelingLog::Warning("severity warning");
    ModelingLog::Info("severity info");
    for (const CapturedLogEntry& entry : capture.entries())
    {
        if (entry.message.find("severity error") != std::string::npos)
        {
            EXPECT_EQ(entry.type, kLogTypeError);
        }
        if (entry.message.find("severity warning") != std::string::npos)
        {
            EXPECT_EQ(entry.type, kLogTypeWarning);
        }
        if (entry.message.find("severity info") != std::string::npos)
        {
            EXPECT_EQ(entry.type, kLogTypeLog);
        }
    }
    EXPECT_EQ(capture.entries().size(), 3u);
}

TEST_F(ModelingLogTest, PushAndPopRestoreTheLevel)
{
    ModelingLog::SetLogLevel(LogLevel::Warning);
    ModelingLog::PushLogLevel(LogLevel::None);
    {
        LogCapture capture;
        ModelingLog::Warning("silenced");
        ModelingLog::Error("silenced");
        EXPECT_EQ(capture.Count("silenced"), 0u);
    }
    EXPECT_EQ(ModelingLog::PopLogLevel(), LogLevel::Warning);
    EXPECT_EQ(ModelingLog::GetLogLevel(), LogLevel::Warning);
    EXPECT_EQ(RaisedClass([] { (void)ModelingLog::PopLogLevel(); }), "InvalidOperationException");
    EXPECT_EQ(ModelingLog::GetLogLevel(), LogLevel::Warning) << "a failed pop keeps the level";
}

TEST_F(ModelingLogTest, FormatsBeforeTestingTheLevel)
{
    LogCapture capture;
    scripting::String* format = scripting::StringNew("{1} of {0}");
    scripting::Array* arguments = scripting::collections::NewStorage(scripting::ObjectClass(), 2);
    scripting::ArraySetReference(arguments, 0,
                                 reinterpret_cast<scripting::Object*>(scripting::StringNew("ten")));
    scripting::ArraySetReference(arguments, 1,
                                 reinterpret_cast<scripting::Object*>(scripting::StringNew("three")));
    ModelingLog::Warning(format, arguments);
    EXPECT_EQ(capture.Count("three of ten"), 1u);
    ModelingLog::SetLogLevel(LogLevel::Error);
    ModelingLog::Info(format, arguments);
    EXPECT_EQ(capture.Count("three of ten"), 1u);
}

TEST_F(ModelingLogTest, TheFileIsCreatedWithItsFolderThenAppended)
{
    TemporaryDirectory folder("modeling-log");
    const std::string path = folder.Path() + "/missing/deeper/zuvevovado.log";
    ModelingLog::SetOutput(LogOutput::File);
    ModelingLog::SetLogFile(path);
    LogCapture capture;
    ModelingLog::Info("first line");
    EXPECT_EQ(Contents(path), "first line\n");
    ModelingLog::Error("second line \xC3\xA9");
    EXPECT_EQ(Contents(path), "first line\nsecond line \xC3\xA9\n");
    EXPECT_EQ(capture.entries().size(), 0u) << "file only";
    ModelingLog::ClearLogFile();
    EXPECT_FALSE(std::filesystem::exists(path));
    ModelingLog::ClearLogFile(); // nothing to delete
}

TEST_F(ModelingLogTest, BothOutputsAndNone)
{
    TemporaryDirectory folder("modeling-log");
    const std::string path = folder.Path() + "/both.log";
    ModelingLog::SetLogFile(path);
    ModelingLog::SetOutput(LogOutput::Both);
    {
        LogCapture capture;
        ModelingLog::Warning("to both");
        EXPECT_EQ(capture.Count("to both"), 1u);
        EXPECT_EQ(Contents(path), "to both\n");
    }
    ModelingLog::SetOutput(LogOutput::None);
    LogCapture capture;
    ModelingLog::Error("to nowhere");
    EXPECT_EQ(capture.entries().size(), 0u);
    EXPECT_EQ(Contents(path), "to both\n");
}

TEST_F(ModelingLogTest, AnUnwritableFileRaisesAfterTheConsoleLine)
{
    TemporaryDirectory folder("modeling-log");
    // A folder where the file should be: it exists but cannot be appended to.
    std::filesystem::create_directories(folder.Path() + "/taken.log");
    ModelingLog::SetLogFile(folder.Path() + "/taken.log");
    ModelingLog::SetOutput(LogOutput::Both);
    LogCapture capture;
    EXPECT_EQ(RaisedClass([] { ModelingLog::Error("cannot land"); }), "IOException");
    EXPECT_EQ(capture.Count("cannot land"), 1u) << "the console line came first";
}
} // namespace
} // namespace zuvevovadotests
