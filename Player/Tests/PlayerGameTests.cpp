// The game run headless from its built data, as `make game` runs it: the data builder writes
// Tools/Game/game.json, the player plays Tools/Game/scripts/first-run.input through the input kit.
// A first start without a save enters the first level, plays it to completion and saves the result
// and the last level; the next start reads the save and opens the menu's level select; the same
// transcript comes out at 1 and 4 workers; a damaged save is set aside and the game starts fresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char kPlayer[] = VANTOREL_PATH;
const char kBuilder[] = PLAYER_DATA_BUILDER_PATH;
constexpr int kDeadlineSeconds = 300;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the run that the script and the game decide (the level results, the script's end).
// How many frames a scene load takes is the loading thread's pace, so the frame count of the end
// line is left out, and so are the seconds the results report.
std::string Transcript(const std::string& out)
{
    std::istringstream lines(out);
    std::string line;
    std::string transcript;
    while (std::getline(lines, line))
        if (line.rfind("Analytics event ", 0) == 0 || line.find("input script") != std::string::npos ||
            line.rfind("vantorel: scene '", 0) == 0 || line.find(" machine in state ") != std::string::npos ||
            line.rfind("vantorel: sound ", 0) == 0)
            transcript += line.substr(0, std::min(line.find(", seconds="), line.find(" after "))) + "\n";
    return transcript;
}

class PlayerGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        folder.UseAsUserFolders();
        const ChildProcessResult built =
            RunChildProcess(kBuilder, {GAME_DESCRIPTION, folder.Path() + "/game"}, kDeadlineSeconds);
        ASSERT_EQ(built.exitCode, 0) << built.err;
    }
    ChildProcessResult Play(const std::string& script, const char* workers = "1")
    {
        ChildProcessResult run = RunChildProcess(
            kPlayer, {"--data-dir", folder.Path() + "/game/Data", "-batchmode", "--workers", workers, "--input-script", script},
            kDeadlineSeconds);
        EXPECT_TRUE(run.started) << run.error;
        EXPECT_FALSE(run.timedOut) << run.out;
        return run;
    }
    std::string SaveFile() const { return folder.Path() + "/data/vantorel/SaveFile.json"; }
    void RemoveSave() const { std::filesystem::remove(SaveFile()); }

    TemporaryDirectory folder{"player-game"};
};

TEST_F(PlayerGameTest, AFirstStartPlaysTheFirstLevelAndTheNextStartOpensTheMenu)
{
    const ChildProcessResult first = Play(GAME_FIRST_RUN);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("Analytics event level_start: level_name=First"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Analytics event level_complete: level_name=First"), std::string::npos) << first.out;
    const std::string save = ReadFile(SaveFile());
    EXPECT_NE(save.find("\"level_result:w1-1\":{\"__type\":\"System.Int32,mscorlib\",\"value\":2}"), std::string::npos)
        << save;
    EXPECT_NE(save.find("\"last_level\":{\"__type\":\"System.String,mscorlib\",\"value\":\"w1-1\"}"), std::string::npos)
        << save;
    // Written whole: no temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() + "/data/vantorel"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    const std::string menu = folder.Write("menu.input", "wait scene Menu within 600\nwait state menu 0 within 600\n");
    const ChildProcessResult second = Play(menu);
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(second.out.find("level_start"), std::string::npos) << "a returning player starts in the menu";
}

TEST_F(PlayerGameTest, TheTranscriptIsTheSameOnTwoRunsAndAtFourWorkers)
{
    std::vector<std::string> transcripts;
    for (const char* workers : {"1", "1", "4"})
    {
        RemoveSave();
        const ChildProcessResult run = Play(GAME_FIRST_RUN, workers);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        transcripts.push_back(Transcript(run.out));
    }
    EXPECT_NE(transcripts[0].find("vantorel: scene 'Level' loaded\n"), std::string::npos) << transcripts[0];
    EXPECT_NE(transcripts[0].find("vantorel: move machine in state 124\n"), std::string::npos) << transcripts[0];
    EXPECT_EQ(transcripts[1], transcripts[0]) << "two runs";
    EXPECT_EQ(transcripts[2], transcripts[0]) << "four workers";
}

TEST_F(PlayerGameTest, ADamagedSaveIsSetAsideAndTheGameStartsFresh)
{
    std::filesystem::create_directories(folder.Path() + "/data/vantorel");
    std::ofstream(SaveFile(), std::ios::binary) << "{\"level_result:w1-1\":{\"__ty";
    const ChildProcessResult run = Play(GAME_FIRST_RUN);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("level_complete: level_name=First"), std::string::npos) << "the new player's road";
    bool setAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() + "/data/vantorel"))
        setAside = setAside || entry.path().filename().string().find("SaveFile.json.damaged-") == 0;
    EXPECT_TRUE(setAside);
    EXPECT_NE(ReadFile(SaveFile()).find("\"value\":2"), std::string::npos) << "a valid save was written";
}

TEST_F(PlayerGameTest, AWaitPastItsLimitNamesTheSceneAndTheStatesReached)
{
    const std::string script = folder.Write("stuck.input", "wait state move 124 within 90\n");
    const ChildProcessResult run = Play(script);
    EXPECT_EQ(run.exitCode, 3) << run.out;
    EXPECT_NE((run.out + run.err).find("in scene 'Level' with menu -1, level 120, move 121"), std::string::npos)
        << run.out << run.err;
}
} // namespace
