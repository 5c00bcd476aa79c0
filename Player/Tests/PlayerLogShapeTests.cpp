// The shape of the player's log in a run of the game as `make game` runs it (the built data, the
// first-run script), with a damaged save so that a script logs an error: the data builder's
// stack-trace kinds (none for messages and warnings, script frames for errors, assertions and
// exceptions) make every plain message one line and give warnings no script frames, while the error
// still shows its script frames and its "(Filename: ...)" line; the command line's
// -stackTraceLogType still wins over the stored kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"
#include "Tests/TextLines.h"

namespace
{
constexpr int kDeadlineSeconds = 300;

enum class LineKind
{
    kMessage,
    kBlank,       // empty, or the single space a long-form entry without a trace prints
    kScriptFrame, // "Class:Method(Arguments)"
    kFileAndLine, // "(Filename: FILE Line: N)"
};

// A script frame: "Class:Method(...)", no space before the parenthesis.
bool IsScriptFrame(const std::string& line)
{
    const size_t open = line.find('(');
    if (open == std::string::npos || line.back() != ')')
        return false;
    const std::string head = line.substr(0, open);
    const size_t colon = head.find(':');
    return colon != std::string::npos && colon > 0 && colon + 1 < head.size() &&
           head.find(' ') == std::string::npos;
}

LineKind KindOf(const std::string& line)
{
    if (line.empty() || line == " ")
        return LineKind::kBlank;
    if (line.rfind("(Filename: ", 0) == 0)
        return LineKind::kFileAndLine;
    return IsScriptFrame(line) ? LineKind::kScriptFrame : LineKind::kMessage;
}

class PlayerLogShapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        folder.UseAsUserFolders();
        const ChildProcessResult built = RunChildProcess(
            PLAYER_DATA_BUILDER_PATH, {GAME_DESCRIPTION, folder.Path() + "/game"}, kDeadlineSeconds);
        ASSERT_EQ(built.exitCode, 0) << built.err;
    }
    // A first run of the game over a damaged save (its script logs an error when it sets it aside).
    ChildProcessResult PlayOverADamagedSave(const std::vector<std::string>& more = {})
    {
        std::filesystem::remove_all(folder.Path() + "/data/vantorel");
        std::filesystem::create_directories(folder.Path() + "/data/vantorel");
        std::ofstream(folder.Path() + "/data/vantorel/SaveFile.json", std::ios::binary)
            << "{\"level_result\":{\"__ty";
        std::vector<std::string> arguments = {
            "--data-dir",  folder.Path() + "/game/Data", "-batchmode", "--workers", "1", "--input-script",
            GAME_FIRST_RUN};
        arguments.insert(arguments.end(), more.begin(), more.end());
        ChildProcessResult run = RunChildProcess(VANTOREL_PATH, arguments, kDeadlineSeconds);
        EXPECT_TRUE(run.started) << run.error;
        EXPECT_FALSE(run.timedOut) << run.out;
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return run;
    }

    TemporaryDirectory folder{"player-log-shape"};
};

// Every line of the run by kind: the one script frame is the error's, right under its message; the
// game's plain messages (its level starts) stand alone, each followed by the next message (no frame,
// no file-and-line line). The refused standard events are warnings: no script frame either, and
// their file-and-line line right under them; the error's is the only other one.
TEST_F(PlayerLogShapeTest, PlainMessagesAreOneLineAndTheErrorKeepsItsScriptFrames)
{
    const ChildProcessResult run = PlayOverADamagedSave();
    const std::vector<std::string> lines = TextLines(run.out);
    size_t fileAndLine = 0, frames = 0, messages = 0, warnings = 0;
    // The next line that is not blank (some engine messages begin with a line end).
    auto nextShown = [&](size_t i)
    {
        size_t next = i + 1;
        while (next < lines.size() && KindOf(lines[next]) == LineKind::kBlank)
            ++next;
        return next;
    };
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const LineKind kind = KindOf(lines[i]);
        fileAndLine += kind == LineKind::kFileAndLine ? 1 : 0;
        frames += kind == LineKind::kScriptFrame ? 1 : 0;
        if (lines[i].rfind("Analytics event '", 0) == 0)
        {
            ++warnings;
            const size_t next = nextShown(i);
            ASSERT_LT(next, lines.size());
            EXPECT_EQ(KindOf(lines[next]), LineKind::kFileAndLine)
                << "after '" << lines[i] << "': '" << lines[next] << "'";
            --fileAndLine; // this warning's, counted when it is reached
        }
        if (lines[i].rfind("Level '", 0) != 0)
            continue;
        ++messages;
        const size_t next = nextShown(i);
        ASSERT_LT(next, lines.size());
        EXPECT_EQ(KindOf(lines[next]), LineKind::kMessage)
            << "after '" << lines[i] << "': '" << lines[next] << "'";
    }
    EXPECT_GE(messages, 2u) << run.out;
    EXPECT_GE(warnings, 4u) << run.out;
    EXPECT_EQ(fileAndLine, 1u) << run.out;
    EXPECT_EQ(frames, 1u) << run.out;

    size_t error = 0;
    while (error < lines.size() && lines[error].find("Save: the save file ") != 0)
        ++error;
    ASSERT_LT(error + 3, lines.size()) << run.out;
    EXPECT_NE(lines[error].find(" is damaged "), std::string::npos) << lines[error];
    EXPECT_EQ(lines[error + 1], "StartupSceneChooser:Start()");
    EXPECT_EQ(KindOf(lines[error + 2]), LineKind::kBlank);
    EXPECT_EQ(KindOf(lines[error + 3]), LineKind::kFileAndLine) << lines[error + 3];
}

// "-stackTraceLogType ScriptOnly" on the command line gives every message its script frames again.
TEST_F(PlayerLogShapeTest, TheCommandLineStackTraceKindWinsOverTheStoredOnes)
{
    const ChildProcessResult run = PlayOverADamagedSave({"-stackTraceLogType", "ScriptOnly"});
    const std::vector<std::string> lines = TextLines(run.out);
    size_t fileAndLine = 0;
    bool analyticsFramed = false;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        fileAndLine += KindOf(lines[i]) == LineKind::kFileAndLine ? 1 : 0;
        if (lines[i].rfind("Analytics event ", 0) == 0 && KindOf(lines[i + 1]) == LineKind::kScriptFrame)
            analyticsFramed = true;
    }
    EXPECT_GT(fileAndLine, 5u) << run.out;
    EXPECT_TRUE(analyticsFramed) << run.out;
}
} // namespace
