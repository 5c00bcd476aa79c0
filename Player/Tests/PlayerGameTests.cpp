// The game run headless from its built data, as `make game` runs it: the data builder writes
// Tools/Game/game.json, the player plays Tools/Game/scripts/first-run.input through the input kit and
// the interface's event system. A first start without a save enters the first level, plays it to
// completion (its result and the last level saved), goes on to the next level, back to the menu,
// into the last level played by a submitted entry, back again, to the credits by the menu's Credits
// entry and back, and quits. The next start reads the
// save: the menu, the entry of the last level selected, the completed marks. The run is frame-exact:
// the same transcript, frame counts included, comes out on two runs and at 1 and 4 workers. A damaged
// save is set aside and the game starts fresh; a save with entries of types the game does not store
// itself keeps its progress and those entries.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Player/Tests/SignalledRun.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
const char* const kBuilder = PLAYER_DATA_BUILDER_PATH;
constexpr int kDeadlineSeconds = 300;

// The lines of the run that the script and the game decide: the player's own lines (scene loads,
// machine changes, sounds, save commits, level results, frame counts), the game's level starts and
// the analytics events' lines.
std::string Transcript(const std::string& out)
{
    std::istringstream lines(out);
    std::string line;
    std::string transcript;
    while (std::getline(lines, line))
        if (line.rfind("Analytics event ", 0) == 0 || line.rfind("vantorel: ", 0) == 0 ||
            line.rfind("Level '", 0) == 0)
            transcript += line + "\n";
    return transcript;
}

std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A returning player's start: the menu, then the entry the keyboard focuses (the last level
// selected) submitted, up to the level's first move state.
constexpr const char* kEnterTheLastLevel = "wait scene Menu within 600\n"
                                           "wait state menu 0 within 600\n"
                                           "controller keyboard\n"
                                           "wait frames 2\n"
                                           "submit\n"
                                           "wait scene Level within 600\n"
                                           "wait state move 121 within 600\n";

// The level select's entry of a level, by the level's name.
std::string EntryPath(const std::string& level)
{
    return "Interface/LevelSelect/Pages/PageContent/Page(Clone)/Grid/" + level;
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
        ChildProcessResult run = RunChildProcess(kPlayer,
                                                 {"--data-dir", folder.Path() + "/game/Data", "-batchmode",
                                                  "--workers", workers, "--input-script", script},
                                                 kDeadlineSeconds);
        EXPECT_TRUE(run.started) << run.error;
        EXPECT_FALSE(run.timedOut) << run.out;
        return run;
    }
    std::string SaveFile() const { return folder.Path() + "/data/vantorel/SaveFile.json"; }
    void RemoveSave() const { std::filesystem::remove(SaveFile()); }
    // The save folder's entries whose names start with `prefix`.
    std::size_t SavesNamed(const std::string& prefix) const
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path() + "/data/vantorel"))
            count += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    TemporaryDirectory folder{"player-game"};
};

TEST_F(PlayerGameTest, AFirstStartPlaysTheRoadAndTheNextStartReadsTheSaveBack)
{
    const ChildProcessResult first = Play(GAME_FIRST_RUN);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("vantorel: the game quit after "), std::string::npos) << "the back action quits";
    // The quit frame is not shown, nor is the start-up's first: the end line says both.
    EXPECT_NE(
        first.out.find(" frames presented (the start-up's first frame is drawn, not shown, and the game quit "
                       "in the last)\n"),
        std::string::npos)
        << first.out;
    // Every text of the game names its font asset, so no text wakes without one or falls back to the
    // default font's table being built on first use.
    EXPECT_EQ(first.out.find("TMP text: "), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Level 'First' started."), std::string::npos) << first.out;
    // The level events go out as standard events: this game sends no analytics, so each is refused.
    EXPECT_NE(first.out.find("Analytics event 'level_start' failed with NotInitialized"), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("Analytics event 'level_complete' failed with NotInitialized"),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("vantorel: level 'w1-1' result 2\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("vantorel: save committed 'level_result:w1-1'\n"), std::string::npos)
        << first.out;
    // The next level after the fanfare, and again from the menu's level select.
    EXPECT_EQ(CountOf(first.out, "Level 'Heights' started."), 2u) << first.out;
    // The menu from each level, and again from the credits, which its Credits entry reached.
    EXPECT_EQ(CountOf(first.out, "vantorel: scene 'Menu' loaded"), 3u) << first.out;
    EXPECT_EQ(CountOf(first.out, "vantorel: scene 'End' loaded"), 1u) << first.out;
    EXPECT_LT(first.out.find("vantorel: scene 'End' loaded"),
              first.out.rfind("vantorel: scene 'Menu' loaded"))
        << "back from the credits to the menu" << first.out;
    const std::string save = ReadFileBytes(SaveFile());
    EXPECT_NE(save.find("\"level_result:w1-1\":{\"__type\":\"System.Int32,mscorlib\",\"value\":2}"),
              std::string::npos)
        << save;
    EXPECT_NE(save.find("\"last_level\":{\"__type\":\"System.String,mscorlib\",\"value\":\"w1-2\"}"),
              std::string::npos)
        << save;
    EXPECT_EQ(save.find("level_result:w1-2"), std::string::npos) << "the second level was never solved";
    // Written whole: no temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() + "/data/vantorel"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // A returning player starts in the menu; the entry focused by the keyboard is the last level
    // played's; the first level's entry has its completed mark, and a tap there (a touch through the
    // event system's raycasts) starts the first level: each entry has a place of its own.
    const std::string returning = folder.Write("returning.input", std::string(kEnterTheLastLevel) +
                                                                      "tap Interface/Hud/Menu/MenuButton\n"
                                                                      "wait scene Menu within 600\n"
                                                                      "wait state menu 0 within 600\n"
                                                                      "tap " +
                                                                      EntryPath("First") +
                                                                      "/Completed\n"
                                                                      "wait scene Level within 600\n");
    const ChildProcessResult second = Play(returning);
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    const std::size_t heights = second.out.find("Level 'Heights' started.");
    ASSERT_NE(heights, std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("Level 'First' started."), second.out.find("Level 'First' started.", heights))
        << "the submitted entry is the last level's";
    EXPECT_NE(second.out.find("Level 'First' started.", heights), std::string::npos)
        << "the tap on the first level's mark started it" << second.out;
    EXPECT_LT(second.out.find("vantorel: scene 'Menu' loaded"), heights) << "no level before the menu";
    EXPECT_EQ(CountOf(second.out, "\nLevel '"), 2u) << "the tap on the mark started a level" << second.out;

    // The second level has no completed mark: its path names nothing.
    const std::string unsolved = folder.Write("unsolved.input", "wait state menu 0 within 600\ntap " +
                                                                    EntryPath("Heights") + "/Completed\n");
    const ChildProcessResult third = Play(unsolved);
    EXPECT_EQ(third.exitCode, 2) << third.out;
    EXPECT_NE((third.out + third.err).find("input script line 2 (tap "), std::string::npos)
        << third.out << third.err;
}

// A tap is a touch at the named object's centre: an object with no place on the screen (no rect
// under a canvas) is touched nowhere, so nothing is pressed and the next wait's limit ends the run,
// naming the machines' states.
TEST_F(PlayerGameTest, ATapOnAnObjectWithNoPlaceOnTheScreenPressesNothing)
{
    ASSERT_EQ(Play(GAME_FIRST_RUN).exitCode, 0);
    const std::string script =
        folder.Write("nowhere.input", std::string(kEnterTheLastLevel) + "tap Level\n"
                                                                        "wait scene Menu within 60\n");
    const ChildProcessResult run = Play(script);
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find("vantorel: tap 'Level' has no place on the screen; nothing is touched"),
              std::string::npos)
        << all;
    EXPECT_NE(
        all.find("the wait passed its limit of 60 frames in scene 'Level' with menu -1, level 120, move 121"),
        std::string::npos)
        << all;
}

// The world's last level ("Heights", w1-2) is solved in one move by its second card, which a script
// names by its place among the hand's clones; the first card would stop on the first raised floor.
// A world's last level shows the level-complete panel, whose "Finish" button leads to the end scene.
TEST_F(PlayerGameTest, TheSecondCardPickedByItsPlaceSolvesTheWorldsLastLevelAndThePanelLeadsOn)
{
    const std::string solveFirst = "wait scene Level within 600\n"
                                   "wait state move 121 within 600\n"
                                   "swipe 500 500 580 420 4\n"
                                   "wait state move 122 within 60\n"
                                   "wait state move 121 within 600\n"
                                   "swipe 500 500 580 420 4\n"
                                   "wait state move 124 within 600\n"
                                   "wait frames 45\n"
                                   "wait state move 121 within 600\n"
                                   "wait frames 60\n";
    struct Case
    {
        const char* card;
        bool solves;
    };
    for (const Case& c : {Case{"Card(Clone)[1]", true}, Case{"Card(Clone)[0]", false}})
    {
        RemoveSave();
        const std::string tail = c.solves ? "wait state move 124 within 600\n"
                                            "wait frames 200\n"
                                            "tap Interface/Complete/Finish\n"
                                            "wait scene End within 600\n"
                                          : "wait state move 121 within 600\n";
        const std::string script =
            folder.Write("last-level.input", solveFirst + "tap Interface/Hand/Cards/" + c.card +
                                                 "\n"
                                                 "wait frames 20\n"
                                                 "swipe 500 500 580 420 4\n"
                                                 "wait state move 122 within 60\n" +
                                                 tail);
        const ChildProcessResult run = Play(script);
        const std::string all = run.out + run.err;
        ASSERT_EQ(run.exitCode, 0) << c.card << "\n" << all;
        EXPECT_EQ(CountOf(all, "vantorel: level 'w1-2' result 1"), c.solves ? 1u : 0u) << c.card << "\n"
                                                                                       << all;
        EXPECT_EQ(CountOf(all, "vantorel: scene 'End' loaded"), c.solves ? 1u : 0u) << c.card;
        // The panel's sound plays when it shows, only after the world's last level.
        EXPECT_EQ(CountOf(all, "vantorel: sound 220"), c.solves ? 1u : 0u) << c.card;
    }
}

// The end line of a scripted run: the frames run (the script's own count), the game's time and the
// frames presented (all but the start-up's first), each taken after the frame; the script runs on
// the virtual clock unless --real-clock keeps the wall clock's pace, and no frame budget is
// announced without --frames.
TEST_F(PlayerGameTest, TheEndLineOfAScriptedRunGivesTheScriptsFrames)
{
    const std::string script = folder.Write("short.input", "wait scene Level within 600\nwait frames 30\n");
    for (const bool realClock : {false, true})
    {
        SCOPED_TRACE(realClock ? "--real-clock" : "the script's virtual clock");
        std::vector<std::string> arguments = {"--data-dir", folder.Path() + "/game/Data", "-batchmode",
                                              "--input-script", script};
        if (realClock)
            arguments.push_back("--real-clock");
        RemoveSave();
        const ChildProcessResult run = RunChildProcess(kPlayer, arguments, kDeadlineSeconds);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("vantorel: running the input script to its end\n"), std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("vantorel: running 60 frames"), std::string::npos) << run.out;
        const std::string ended = "vantorel: the input script ended after ";
        const std::size_t at = run.out.find(ended);
        ASSERT_NE(at, std::string::npos) << run.out;
        const unsigned long scriptFrames = std::strtoul(run.out.c_str() + at + ended.size(), nullptr, 10);
        EXPECT_GT(scriptFrames, 30u);
        const std::size_t end = run.out.find(" frames run, game time ");
        ASSERT_NE(end, std::string::npos) << run.out;
        unsigned long frames = 0, presented = 0;
        double gameTime = 0.0;
        ASSERT_EQ(std::sscanf(run.out.c_str() + run.out.rfind("vantorel: ", end),
                              "vantorel: %lu frames run, game time %lf s, %lu frames presented", &frames,
                              &gameTime, &presented),
                  3)
            << run.out;
        EXPECT_EQ(frames, scriptFrames) << run.out;
        // Every frame is presented but the start-up's first, which fills the buffers unshown; the
        // line names it.
        EXPECT_EQ(presented + 1, frames) << run.out;
        const std::string unshown = " frames presented (the start-up's first frame is drawn, not shown)\n";
        EXPECT_NE(run.out.find(unshown), std::string::npos) << run.out;
        EXPECT_GT(gameTime, 0.0) << run.out;
        if (!realClock)
        {
            // 1/60 s a frame from the first scene's start on.
            EXPECT_LE(gameTime, double(frames) / 60.0 + 1e-6) << run.out;
            EXPECT_GE(gameTime, double(frames - 10) / 60.0) << run.out;
            EXPECT_NE(run.out.find("frames a second\n"), std::string::npos) << "the virtual clock's line\n"
                                                                            << run.out;
        }
        else
        {
            EXPECT_EQ(run.out.find("vantorel: virtual clock at "), std::string::npos) << run.out;
        }
    }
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
    EXPECT_NE(transcripts[0].find("vantorel: move machine in state 124\n"), std::string::npos)
        << transcripts[0];
    EXPECT_NE(transcripts[0].find("vantorel: the game quit after "), std::string::npos) << transcripts[0];
    EXPECT_EQ(transcripts[1], transcripts[0]) << "two runs";
    EXPECT_EQ(transcripts[2], transcripts[0]) << "four workers";
}

// Drawn on OpenGL ES 3.0 (no -batchmode): the first level's board, the solved level (the goal's pop
// ended) and, from the next level, the menu after its intro (the title, the animated entries, the
// environment systems) come out byte for byte the same at 1 and at 4 workers.
TEST_F(PlayerGameTest, TheGamesFramesAreTheSameAtOneAndFourWorkers)
{
    const std::string script = folder.Write("frames.input", "wait scene Level within 600\n"
                                                            "wait state move 121 within 600\n"
                                                            "wait frames 10\n"
                                                            "snapshot level\n"
                                                            "swipe 500 500 580 420 4\n"
                                                            "wait state move 122 within 60\n"
                                                            "wait state move 121 within 600\n"
                                                            "swipe 500 500 580 420 4\n"
                                                            "wait state move 124 within 600\n"
                                                            "wait frames 45\n"
                                                            "snapshot solved\n"
                                                            "wait state move 121 within 600\n"
                                                            "tap Interface/Hud/Menu/MenuButton\n"
                                                            "wait scene Menu within 600\n"
                                                            "wait state menu 0 within 600\n"
                                                            "wait frames 10\n"
                                                            "snapshot menu\n");
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    std::vector<std::string> folders;
    for (const char* workers : {"1", "4"})
    {
        RemoveSave();
        const std::string frames = folder.Path() + "/frames-" + workers;
        std::filesystem::create_directories(frames);
        const ChildProcessResult run =
            RunChildProcess(kPlayer,
                            {"--data-dir", folder.Path() + "/game/Data", "--workers", workers,
                             "--input-script", script, "--write-frames", frames},
                            kDeadlineSeconds);
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_FALSE(run.timedOut) << run.out;
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        folders.push_back(frames);
    }
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    const auto bytes = [](const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* name : {"level", "solved", "menu"})
    {
        const std::string one = bytes(folders[0] + "/" + name + ".png");
        ASSERT_FALSE(one.empty()) << name << " was not written";
        EXPECT_TRUE(one == bytes(folders[1] + "/" + name + ".png")) << name << " differs at four workers";
    }
}

TEST_F(PlayerGameTest, ADamagedSaveIsSetAsideAndTheGameStartsFresh)
{
    std::filesystem::create_directories(folder.Path() + "/data/vantorel");
    std::ofstream(SaveFile(), std::ios::binary) << "{\"level_result:w1-1\":{\"__ty";
    const ChildProcessResult run = Play(GAME_FIRST_RUN);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("vantorel: level 'w1-1' result "), std::string::npos) << "the new player's road";
    bool setAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() + "/data/vantorel"))
        setAside = setAside || entry.path().filename().string().find("SaveFile.json.damaged-") == 0;
    EXPECT_TRUE(setAside);
    EXPECT_NE(ReadFileBytes(SaveFile()).find("\"value\":2"), std::string::npos) << "a valid save was written";
}

// A save that holds, beside the game's own keys, entries of types the game does not store itself
// (a long, a double, an int array, a vector) starts the game with its progress: the menu, the last
// level selected. Nothing is set aside, and after the level's start saved again the four entries
// are in the file byte for byte.
TEST_F(PlayerGameTest, ASaveWithEntriesOfOtherTypesStartsWithItsProgress)
{
    const std::vector<std::string> foreign = {
        "\"coins\":{\"__type\":\"System.Int64,mscorlib\",\"value\":9007199254740993}",
        "\"ratio\":{\"__type\":\"System.Double,mscorlib\",\"value\":0.125}",
        "\"stars\":{\"__type\":\"System.Int32[],mscorlib\",\"value\":[3,1,2]}",
        "\"camera\":{\"__type\":\"RazezAraruz.Vector3,RazezAraruz.CoreModule\",\"value\":{\"x\":1,\"y\":-2.5,"
        "\"z\":10}}",
    };
    std::string file = "{\"level_result:w1-1\":{\"__type\":\"System.Int32,mscorlib\",\"value\":2},"
                       "\"last_level\":{\"__type\":\"System.String,mscorlib\",\"value\":\"w1-2\"}";
    for (const std::string& entry : foreign)
        file += "," + entry;
    file += "}";
    std::filesystem::create_directories(folder.Path() + "/data/vantorel");
    std::ofstream(SaveFile(), std::ios::binary) << file;

    const std::string returning = folder.Write("returning.input", kEnterTheLastLevel);
    const ChildProcessResult run = Play(returning);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::size_t menu = run.out.find("vantorel: scene 'Menu' loaded");
    const std::size_t heights = run.out.find("Level 'Heights' started.");
    ASSERT_NE(heights, std::string::npos) << "the last level selected is entered: " << run.out;
    EXPECT_LT(menu, heights) << "a returning player starts in the menu";
    EXPECT_EQ(run.out.find("is damaged"), std::string::npos) << run.out;
    EXPECT_EQ(SavesNamed("SaveFile.json.damaged-"), 0u);
    EXPECT_NE(run.out.find("vantorel: save committed 'last_level'"), std::string::npos) << run.out;
    const std::string saved = ReadFileBytes(SaveFile());
    for (const std::string& entry : foreign)
        EXPECT_NE(saved.find(entry), std::string::npos) << entry << " in " << saved;
    EXPECT_NE(saved.find("\"level_result:w1-1\":{\"__type\":\"System.Int32,mscorlib\",\"value\":2}"),
              std::string::npos)
        << saved;
}

// A player killed with SIGKILL at any point of the run leaves the save whole: the old one or the new
// one, never missing once a value was committed, never empty or cut. The kill points are 20 lines of
// the run's own transcript (it is frame-exact), drawn with a fixed seed from the part of the run
// that saves (up to the first return to the menu); each kill is sent once its line has come.
TEST_F(PlayerGameTest, ARunKilledAtAnyPointLeavesTheLastCommittedSaveWhole)
{
    const ChildProcessResult reference = Play(GAME_FIRST_RUN);
    ASSERT_EQ(reference.exitCode, 0) << reference.out << reference.err;
    std::vector<std::string> lines;
    std::istringstream transcript(Transcript(reference.out));
    for (std::string line; std::getline(transcript, line) && line != "vantorel: scene 'Menu' loaded";)
        lines.push_back(line + "\n");
    ASSERT_GT(lines.size(), 20u);
    std::mt19937 random(20261219);
    std::set<std::size_t> points;
    while (points.size() < 20)
        points.insert(std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random));

    const std::string dataFolder = folder.Path() + "/game/Data";
    const std::string restart = folder.Write("restart.input", "wait frames 10\n");
    for (const std::size_t point : points)
    {
        RemoveSave();
        std::vector<SignalStep> steps;
        for (std::size_t i = 0; i <= point; ++i)
            steps.push_back({lines[i], i == point ? SIGKILL : 0});
        const SignalledRun killed = RunWithSignals(
            dataFolder, {"-batchmode", "--workers", "1", "--input-script", GAME_FIRST_RUN}, steps);
        ASSERT_TRUE(killed.started);
        ASSERT_FALSE(killed.timedOut) << killed.out;
        EXPECT_EQ(killed.signal, SIGKILL)
            << "killed after line " << point << ": " << lines[point] << killed.out;
        const std::string save = ReadFileBytes(SaveFile());
        if (killed.out.find("vantorel: save committed ") != std::string::npos)
        {
            ASSERT_TRUE(std::filesystem::is_regular_file(SaveFile())) << "after line " << point;
            ASSERT_FALSE(save.empty()) << "after line " << point;
            EXPECT_EQ(save.front(), '{') << save;
            EXPECT_EQ(save.back(), '}') << save;
        }
        if (killed.out.find("vantorel: save committed 'level_result:w1-1'") != std::string::npos)
        {
            EXPECT_NE(save.find("\"level_result:w1-1\":{\"__type\":\"System.Int32,mscorlib\",\"value\":2}"),
                      std::string::npos)
                << save;
        }
        // The next start reads it: nothing is set aside, and a save sends the player to the menu.
        const ChildProcessResult next = Play(restart);
        EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
        EXPECT_EQ(SavesNamed("SaveFile.json.damaged-"), 0u) << "after line " << point << ": " << save;
        if (!save.empty())
        {
            EXPECT_NE(next.out.find("vantorel: scene 'Menu' loaded"), std::string::npos) << save << next.out;
        }
    }
}

TEST_F(PlayerGameTest, AWaitPastItsLimitNamesTheSceneAndTheStatesReached)
{
    const std::string script = folder.Write("stuck.input", "wait state move 124 within 90\n");
    const ChildProcessResult run = Play(script);
    EXPECT_EQ(run.exitCode, 3) << run.out;
    EXPECT_NE((run.out + run.err).find("in scene 'Level' with menu -1, level 120, move 121"),
              std::string::npos)
        << run.out << run.err;
}
// Where the run printed an object's centre ("locate PATH"); false when it printed none.
bool CentreOf(const std::string& out, const std::string& path, double& x, double& y)
{
    const std::string prefix = "vantorel: '" + path + "' is centred at (";
    const std::size_t at = out.find(prefix);
    return at != std::string::npos && std::sscanf(out.c_str() + at + prefix.size(), "%lf, %lf)", &x, &y) == 2;
}

// The four drags of Tools/Game/scripts/swipes.input, each on the first level as it starts: up-left,
// up-right, down-right and down-left from the middle of the screen, through the pointer, the swipe
// screen and the move machine. The board's rows and columns run along the screen's diagonals, so
// each drag falls inside one quadrant: the four drags give the four directions, each once, and
// that direction's one cell from the start goes on the screen the way the drag goes: within 10
// degrees (the camera's tilt shortens the board's depth, so a row runs about 41 degrees from the
// horizontal), well inside the 45 degrees that would still leave it in its quadrant. The
// start's one free way (east: the first card's two cells) takes the ball there; the others leave
// the board and the ball is lost where it stood.
TEST_F(PlayerGameTest, EachSwipeMovesTheBallTheWayTheDragGoesOnTheScreen)
{
    const ChildProcessResult run = Play(GAME_SWIPES);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    struct Swipe
    {
        float dragX, dragY;
        const char* direction;
        int toX, toY;
    };
    // A ball that leaves the board is lost: the line says so instead of naming a cell (-1, -1 here).
    const Swipe swipes[] = {
        {-1, 1, "West", -1, -1}, {1, 1, "North", -1, -1}, {1, -1, "East", 3, 1}, {-1, -1, "South", -1, -1}};
    std::vector<std::string> moves;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("vantorel: move ", 0) == 0 && line.find(" from cell ") != std::string::npos)
            moves.push_back(line);
    ASSERT_EQ(moves.size(), std::size(swipes)) << run.out;
    std::set<std::string> directions;
    for (std::size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(moves[i]);
        char direction[16] = "", stepped[16] = "";
        int fromX = -1, fromY = -1, toX = -1, toY = -1;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (moves[i].find(" off the board; ") != std::string::npos)
            ASSERT_EQ(std::sscanf(
                          moves[i].c_str(),
                          "vantorel: move %15[A-Za-z] from cell (%d, %d) off the board; one cell %15[A-Za-z] "
                          "on the screen: (%f, %f) to (%f, %f)",
                          direction, &fromX, &fromY, stepped, &x0, &y0, &x1, &y1),
                      8);
        else
            ASSERT_EQ(std::sscanf(moves[i].c_str(),
                                  "vantorel: move %15[A-Za-z] from cell (%d, %d) to cell (%d, %d); one cell "
                                  "%15[A-Za-z] on the screen: (%f, %f) to (%f, %f)",
                                  direction, &fromX, &fromY, &toX, &toY, stepped, &x0, &y0, &x1, &y1),
                      10);
        directions.insert(direction);
        EXPECT_STREQ(direction, swipes[i].direction);
        EXPECT_STREQ(stepped, direction);
        EXPECT_EQ(fromX, 1);
        EXPECT_EQ(fromY, 1);
        EXPECT_EQ(toX, swipes[i].toX);
        EXPECT_EQ(toY, swipes[i].toY);
        const float mx = x1 - x0, my = y1 - y0;
        const float length = std::sqrt(mx * mx + my * my);
        ASSERT_GT(length, 10.0f) << "one cell is more than a few pixels on the screen";
        const float dragLength =
            std::sqrt(swipes[i].dragX * swipes[i].dragX + swipes[i].dragY * swipes[i].dragY);
        const float cosine = (mx * swipes[i].dragX + my * swipes[i].dragY) / (length * dragLength);
        const float degrees = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
        EXPECT_LE(degrees, 10.0f) << "the drag (" << swipes[i].dragX << ", " << swipes[i].dragY << ")";
    }
    EXPECT_EQ(directions.size(), std::size(swipes)) << "no two drags give the same direction";
}

// The hand's row lies along the bottom of the screen, below the board, and lays its slots out side
// by side from its middle: on the first level (two cards) the first card's view, raised as the
// selected one, settles left of the middle by about half a card and the gap, low on the screen.
// Without the row's layout every slot sat where the row did, and the cards over the board.
TEST_F(PlayerGameTest, TheHandsCardsSitSideBySideInTheRowBelowTheBoard)
{
    const std::string script = folder.Write("hand.input", "wait scene Level within 600\n"
                                                          "wait state move 121 within 600\n"
                                                          "wait frames 90\n"
                                                          "locate Interface/Hand/Row\n"
                                                          "locate Interface/Hand/Cards/Card(Clone)\n");
    const ChildProcessResult run = Play(script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    double rowX = 0, rowY = 0, cardX = 0, cardY = 0;
    ASSERT_TRUE(CentreOf(run.out, "Interface/Hand/Row", rowX, rowY)) << run.out;
    ASSERT_TRUE(CentreOf(run.out, "Interface/Hand/Cards/Card(Clone)", cardX, cardY)) << run.out;
    EXPECT_NEAR(rowX, 375.0, 1.0) << "the row is centred across the 750-pixel screen";
    EXPECT_LT(rowY, 1334.0 / 4) << "the row lies along the bottom";
    EXPECT_GT(rowX - cardX, 60.0) << "two slots side by side put the first left of the middle";
    EXPECT_LT(rowX - cardX, 150.0);
    EXPECT_GT(cardY, rowY) << "the selected card is raised";
    EXPECT_LT(cardY, 1334.0 / 4) << "the card is below the board";
}

// The menu's entries each have a place of their own, so a touch reaches the entry under it and no
// other: the main menu's row (Options in the level select, Play in its place in the options; the
// end scene, the achievements and quit beside it) and the level select's grid (the first level,
// which a first start may play before completing anything, and the locked second one). The locked
// entry answers with its error sound; Options opens the options (menu state 1), Play the level
// select again (state 0), and the first level's entry plays it.
TEST_F(PlayerGameTest, TheMenusEntriesEachTakeTheTouchesOfTheirOwnPlace)
{
    const std::string grid = "Interface/LevelSelect/Pages/PageContent/Page(Clone)/Grid/";
    const std::string row = "Interface/MainMenu/Entries/";
    const std::vector<std::string> rowEntries = {"OptionsEntry", "EndSceneEntry", "AchievementsEntry",
                                                 "QuitEntry"};
    std::string text = "wait scene Level within 600\n"
                       "wait state move 121 within 600\n"
                       "tap Interface/Hud/Menu/MenuButton\n"
                       "wait scene Menu within 600\n"
                       "wait state menu 0 within 600\n"
                       "wait frames 30\n";
    for (const std::string& entry : rowEntries)
        text += "locate " + row + entry + "\n";
    text += "locate " + grid + "First\nlocate " + grid + "Heights\n";
    text += "tap " + grid + "Heights\nwait frames 30\n";
    text += "tap " + row + "OptionsEntry\nwait state menu 1 within 600\nlocate " + row + "PlayEntry\n";
    text += "tap " + row + "PlayEntry\nwait state menu 0 within 600\nwait frames 30\n";
    text += "tap " + grid + "First\nwait scene Level within 600\n";
    const ChildProcessResult run = Play(folder.Write("entries.input", text));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    // The row's entries side by side, each at least a 124-pixel cell from the next; Play takes the
    // place Options leaves.
    std::vector<double> xs;
    double firstY = 0;
    for (const std::string& entry : rowEntries)
    {
        double x = 0, y = 0;
        ASSERT_TRUE(CentreOf(run.out, row + entry, x, y)) << entry << "\n" << run.out;
        if (!xs.empty())
        {
            EXPECT_GE(x - xs.back(), 124.0) << entry;
            EXPECT_EQ(y, firstY) << entry;
        }
        firstY = y;
        xs.push_back(x);
    }
    double playX = 0, playY = 0;
    ASSERT_TRUE(CentreOf(run.out, row + "PlayEntry", playX, playY)) << run.out;
    EXPECT_EQ(playX, xs.front());
    EXPECT_EQ(playY, firstY);
    double firstX = 0, firstLevelY = 0, secondX = 0, secondY = 0;
    ASSERT_TRUE(CentreOf(run.out, grid + "First", firstX, firstLevelY)) << run.out;
    ASSERT_TRUE(CentreOf(run.out, grid + "Heights", secondX, secondY)) << run.out;
    EXPECT_GE(std::abs(secondX - firstX) + std::abs(secondY - firstLevelY), 120.0);

    const std::string transcript = Transcript(run.out);
    EXPECT_TRUE(
        InOrder(transcript, {"vantorel: menu machine in state 0\n", "vantorel: sound 2\n",
                             "vantorel: menu machine in state 1\n", "vantorel: menu machine in state 0\n",
                             "vantorel: sound 4\n", "vantorel: scene 'Level' loaded\n"}))
        << transcript;
    // The locked entry's touch loaded nothing: the level comes once, after the first level's touch.
    const std::size_t menu = transcript.find("vantorel: scene 'Menu' loaded\n");
    ASSERT_NE(menu, std::string::npos) << transcript;
    EXPECT_EQ(CountOf(transcript.substr(menu), "vantorel: scene 'Level' loaded\n"), 1u) << transcript;
}
} // namespace

namespace
{
// A written frame's pixels, 8-bit RGBA rows from the top.
struct Frame
{
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    bool operator==(const Frame& other) const { return rgba == other.rgba; }
};

bool ReadFrame(const std::string& path, Frame& frame)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    frame.width = image.width;
    frame.height = image.height;
    frame.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    const bool read = png_image_finish_read(&image, nullptr, frame.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

bool AllOneColour(const Frame& frame)
{
    for (std::size_t i = 4; i < frame.rgba.size(); i += 4)
        if (std::memcmp(&frame.rgba[i], frame.rgba.data(), 3) != 0)
            return false;
    return true;
}

// The share of the frame's pixels that have the colour `rgb` (within 2 per channel).
double ShareOf(const Frame& frame, const std::uint8_t* rgb)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
    {
        bool same = true;
        for (int c = 0; c < 3; ++c)
            same = same && std::abs(int(frame.rgba[i + c]) - int(rgb[c])) <= 2;
        count += same ? 1 : 0;
    }
    return double(count) / double(frame.rgba.size() / 4);
}
} // namespace

// Drawn on OpenGL ES 3.0: the splash of the first scene, then the first level; its head-up menu
// button back to the menu, whose reveal (menu state 3) shrinks the wipe's circle off the level
// select; the level entered again, whose covering wipe grows the circle in the level's colour
// before the level scene replaces the menu. Every written frame is opaque and frame 1 is more than
// one colour. Each scene change is a wipe, not a held colour: the reveal starts on a screen of one
// colour, the wipe's, whose share of the screen then only shrinks to nothing by the time the level
// select is entered; the covering wipe's share only grows until the screen is all of it; and no run
// of identical frames inside a change is longer than the wipe's second (60 frames).
TEST_F(PlayerGameTest, EachSceneChangeIsAWipeAndEveryFrameIsOpaque)
{
    const std::string script = folder.Write("wipes.input", "wait scene Level within 600\n"
                                                           "wait state move 121 within 600\n"
                                                           "wait frames 30\n"
                                                           "tap Interface/Hud/Menu/MenuButton\n"
                                                           "wait scene Menu within 600\n"
                                                           "wait state menu 3 within 600\n"
                                                           "snapshot reveal-start\n"
                                                           "wait state menu 0 within 600\n"
                                                           "snapshot reveal-end\n"
                                                           "wait frames 10\n"
                                                           "controller keyboard\n"
                                                           "wait frames 2\n"
                                                           "submit\n"
                                                           "wait state menu 3 within 600\n"
                                                           "snapshot cover-start\n"
                                                           "wait scene Level within 600\n"
                                                           "snapshot cover-end\n"
                                                           "wait frames 2\n");
    const std::string frames = folder.Path() + "/frames";
    std::filesystem::create_directories(frames);
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    const ChildProcessResult run = RunChildProcess(kPlayer,
                                                   {"--data-dir", folder.Path() + "/game/Data", "--workers",
                                                    "1", "--input-script", script, "--write-frames", frames},
                                                   kDeadlineSeconds);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    // Each written frame is read once for its alpha and kept as a hash; the changes' frames are
    // read again where they are measured.
    const auto pathOf = [&](std::size_t n) { return frames + "/frame-" + std::to_string(n + 1) + ".png"; };
    const auto hashOf = [](const Frame& frame)
    {
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(frame.rgba.data()), frame.rgba.size()));
    };
    std::vector<std::size_t> hashes;
    for (std::size_t n = 0; std::filesystem::exists(pathOf(n)); ++n)
    {
        Frame frame;
        ASSERT_TRUE(ReadFrame(pathOf(n), frame)) << pathOf(n);
        for (std::size_t i = 3; i < frame.rgba.size(); i += 4)
            ASSERT_EQ(frame.rgba[i], 255) << "frame " << n + 1 << " is not opaque at pixel " << i / 4;
        if (n == 0)
        {
            EXPECT_FALSE(AllOneColour(frame)) << "frame 1 shows the splash";
        }
        hashes.push_back(hashOf(frame));
    }
    ASSERT_GT(hashes.size(), 120u) << run.out;
    const auto frameAt = [&](std::size_t n)
    {
        Frame frame;
        EXPECT_TRUE(ReadFrame(pathOf(n), frame)) << pathOf(n);
        return frame;
    };

    // A snapshot's place among the written frames: the first frame at or after `from` that it equals.
    const auto placeOf = [&](const char* name, std::size_t from)
    {
        Frame snapshot;
        EXPECT_TRUE(ReadFrame(frames + "/" + name + ".png", snapshot)) << name;
        const std::size_t hash = hashOf(snapshot);
        for (std::size_t n = from; n < hashes.size(); ++n)
            if (hashes[n] == hash && frameAt(n) == snapshot)
                return n;
        ADD_FAILURE() << name << " is none of the written frames from frame " << from + 1;
        return hashes.size();
    };
    const std::size_t revealStart = placeOf("reveal-start", 0);
    const std::size_t revealEnd = placeOf("reveal-end", revealStart);
    const std::size_t coverStart = placeOf("cover-start", revealEnd);
    const std::size_t coverEnd = placeOf("cover-end", coverStart);
    ASSERT_LT(coverEnd, hashes.size());

    const Frame revealed = frameAt(revealStart);
    ASSERT_TRUE(AllOneColour(revealed)) << "the reveal starts with the screen covered";
    double share = 1.0;
    for (std::size_t n = revealStart + 1; n <= revealEnd; ++n)
    {
        const double now = ShareOf(frameAt(n), revealed.rgba.data());
        EXPECT_LE(now, share + 1e-9) << "the reveal's circle grew at frame " << n + 1;
        share = now;
    }
    EXPECT_LT(share, 0.01) << "the level select is uncovered when it is entered";

    // The covering wipe ends on a screen of its colour, which the level's first frame replaces.
    std::size_t covered = coverEnd;
    while (covered > coverStart && !AllOneColour(frameAt(covered)))
        --covered;
    ASSERT_GT(covered, coverStart) << "the covering wipe ends with the screen covered";
    const Frame full = frameAt(covered);
    share = ShareOf(frameAt(coverStart), full.rgba.data());
    EXPECT_LT(share, 0.5) << "the covering wipe starts over the menu";
    for (std::size_t n = coverStart + 1; n <= covered; ++n)
    {
        const double now = ShareOf(frameAt(n), full.rgba.data());
        EXPECT_GE(now, share - 1e-9) << "the covering circle shrank at frame " << n + 1;
        share = now;
    }
    EXPECT_LT(covered, coverEnd) << "the level is drawn after the wipe";

    for (const auto& [from, to] : {std::pair{revealStart, revealEnd}, std::pair{coverStart, coverEnd}})
    {
        std::size_t same = 1, longest = 1;
        for (std::size_t n = from + 1; n <= to; ++n)
        {
            same = hashes[n] == hashes[n - 1] ? same + 1 : 1;
            longest = std::max(longest, same);
        }
        EXPECT_LE(longest, 60u) << "the change from frame " << from + 1 << " holds one picture";
    }
}

namespace
{
// The text of a file, empty when it cannot be read.
std::string TextOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A level's palette colour as the level pack gives it: the level's "m_WorldPalette" asset, then
// that palette's "m_BaseColor" (red, green, blue in 0..1). False when either is not found.
bool PaletteColourOf(const std::string& pack, const std::string& level, float (&rgb)[3])
{
    const std::regex levelEntry("\"path\": \"" + level +
                                "\"[\\s\\S]*?\"m_WorldPalette\": \\{ \"asset\": \"([^\"]+)\"");
    std::smatch found;
    if (!std::regex_search(pack, found, levelEntry))
        return false;
    const std::regex paletteEntry("\"path\": \"" + found[1].str() +
                                  "\"[\\s\\S]*?\"m_BaseColor\": \\[([0-9.]+), ([0-9.]+), ([0-9.]+)");
    std::smatch colour;
    if (!std::regex_search(pack, colour, paletteEntry))
        return false;
    for (int c = 0; c < 3; ++c)
        rgb[c] = std::stof(colour[c + 1].str());
    return true;
}

// The largest channel difference between the frame's pixel at (x, y) (from the top left) and `rgb`
// (8-bit values, possibly fractional).
double DifferenceAt(const Frame& frame, std::uint32_t x, std::uint32_t y, const double (&rgb)[3])
{
    const std::size_t at = (std::size_t(y) * frame.width + x) * 4;
    double largest = 0.0;
    for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(double(frame.rgba[at + c]) - rgb[c]));
    return largest;
}

double DifferenceBetween(const Frame& frame, std::uint32_t x, std::uint32_t y, std::uint32_t x2,
                         std::uint32_t y2)
{
    const std::size_t at = (std::size_t(y2) * frame.width + x2) * 4;
    const double other[3] = {double(frame.rgba[at]), double(frame.rgba[at + 1]), double(frame.rgba[at + 2])};
    return DifferenceAt(frame, x, y, other);
}
} // namespace

// The level view as the player sees it on OpenGL ES 3.0, over the first two levels of a first
// start. Three places of the 750 x 1334 screen are watched; none is covered by a board, the hand or
// the head-up display in either level: `open` (735, 165) shows only the camera's background, `stage`
// (735, 1200) lies on the main rig's stage under the board, and `halo` (700, 470) is reached only by
// the halo the third rig holds. The pack gives each level's palette colour.
// - The first level's background is its palette's colour from the scene's entry (applied at once).
// - Once the first level is solved, the halo shows about a second later (the rig is switched on at
//   1.0 s of the solved state), not before.
// - The next level is applied in one frame: the stage and the halo are gone there and the background
//   still holds the first level's colour. From the next frame the background moves 3 % of what is
//   left toward the second level's palette colour each frame; the stage shows again two frames after
//   the level was applied and stays.
TEST_F(PlayerGameTest, TheBackgroundFadesToEachLevelsColourAndTheRigsShowOnTheirFrames)
{
    const std::string pack =
        TextOf(std::filesystem::path(GAME_DESCRIPTION).parent_path() / "../Levels/pack.json");
    float firstColour[3] = {}, nextColour[3] = {};
    ASSERT_TRUE(PaletteColourOf(pack, "levels/first", firstColour));
    ASSERT_TRUE(PaletteColourOf(pack, "levels/heights", nextColour));
    double first[3], next[3];
    for (int c = 0; c < 3; ++c)
    {
        first[c] = firstColour[c] * 255.0;
        next[c] = nextColour[c] * 255.0;
    }
    ASSERT_GT(
        std::max({std::abs(first[0] - next[0]), std::abs(first[1] - next[1]), std::abs(first[2] - next[2])}),
        40.0)
        << "the two levels' colours are too close to see a fade";

    const std::string script = folder.Write("colours.input", "wait scene Level within 600\n"
                                                             "wait state move 121 within 600\n"
                                                             "wait frames 30\n"
                                                             "swipe 500 500 580 420 4\n"
                                                             "wait state move 122 within 60\n"
                                                             "wait state move 121 within 600\n"
                                                             "swipe 500 500 580 420 4\n"
                                                             "wait state move 124 within 600\n"
                                                             "snapshot solved\n"
                                                             "wait frames 45\n"
                                                             "wait state move 121 within 600\n"
                                                             "wait frames 60\n");
    const std::string frames = folder.Path() + "/frames";
    std::filesystem::create_directories(frames);
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    const ChildProcessResult run = RunChildProcess(kPlayer,
                                                   {"--data-dir", folder.Path() + "/game/Data", "--workers",
                                                    "1", "--input-script", script, "--write-frames", frames},
                                                   kDeadlineSeconds);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    constexpr std::uint32_t kOpenX = 735, kOpenY = 165, kStageX = 735, kStageY = 1200, kHaloX = 700,
                            kHaloY = 470;
    // Of each written frame only its three watched places are kept, as a 3 x 1 frame (open, stage,
    // halo): the whole run's frames would hold some 1.5 GB, several times that under a sanitizer.
    constexpr std::uint32_t kOpen = 0, kStage = 1, kHalo = 2;
    const auto watched = [&](const Frame& frame)
    {
        Frame places;
        places.width = 3;
        places.height = 1;
        const std::pair<std::uint32_t, std::uint32_t> spots[] = {
            {kOpenX, kOpenY}, {kStageX, kStageY}, {kHaloX, kHaloY}};
        for (const auto& [x, y] : spots)
        {
            const std::size_t at = (std::size_t(y) * frame.width + x) * 4;
            places.rgba.insert(places.rgba.end(), frame.rgba.begin() + at, frame.rgba.begin() + at + 4);
        }
        return places;
    };
    Frame solvedFrame;
    ASSERT_TRUE(ReadFrame(frames + "/solved.png", solvedFrame));
    std::vector<Frame> written;
    std::size_t solved = SIZE_MAX; // the first written frame that is the snapshot
    for (std::size_t n = 1;; ++n)
    {
        Frame frame;
        if (!ReadFrame(frames + "/frame-" + std::to_string(n) + ".png", frame))
            break;
        ASSERT_EQ(frame.width, 750u);
        ASSERT_EQ(frame.height, 1334u);
        if (solved == SIZE_MAX && frame == solvedFrame)
            solved = written.size();
        written.push_back(watched(frame));
    }
    ASSERT_NE(solved, SIZE_MAX) << "the snapshot is one of the written frames";
    EXPECT_LE(DifferenceAt(written[solved], kOpen, 0, first), 1.0) << "the first level's colour";
    EXPECT_GT(DifferenceBetween(written[solved], kStage, 0, kOpen, 0), 20.0)
        << "the stage is shown";

    // The halo: absent until about a second after the level was solved, then shown.
    std::size_t haloFrom = solved;
    while (haloFrom < written.size() &&
           DifferenceBetween(written[haloFrom], kHalo, 0, kOpen, 0) <= 1.0)
        ++haloFrom;
    ASSERT_LT(haloFrom, written.size()) << "the halo never shows";
    EXPECT_GE(haloFrom, solved + 55) << "the halo shows before the solved level's second is over";
    EXPECT_LE(haloFrom, solved + 62) << "the halo shows late";

    // The next level's apply: the first frame after the halo without the stage.
    std::size_t applied = haloFrom;
    while (applied < written.size() &&
           DifferenceBetween(written[applied], kStage, 0, kOpen, 0) > 1.0)
        ++applied;
    ASSERT_LT(applied + 60, written.size()) << "the next level is not applied (or too late to watch)";
    for (std::size_t n = haloFrom; n < applied; ++n)
        ASSERT_GT(DifferenceBetween(written[n], kHalo, 0, kOpen, 0), 8.0)
            << "the halo stays until the next level, frame " << n + 1;
    EXPECT_LE(DifferenceAt(written[applied], kOpen, 0, first), 1.0)
        << "the fade starts after the apply";
    EXPECT_LE(DifferenceBetween(written[applied], kHalo, 0, kOpen, 0), 1.0)
        << "the halo goes with the apply";
    EXPECT_LE(DifferenceBetween(written[applied + 1], kStage, 0, kOpen, 0), 1.0)
        << "the stage is still hidden one frame after the apply";
    for (std::size_t n = applied + 2; n < applied + 60; ++n)
        EXPECT_GT(DifferenceBetween(written[n], kStage, 0, kOpen, 0), 20.0)
            << "the stage shows from two frames after the apply, frame " << n + 1;

    // The fade: after k steps, 0.97^k of the difference is left (within the frame's rounding).
    for (std::size_t k = 1; k < 60; ++k)
    {
        const double left = std::pow(0.97, double(k));
        double expected[3];
        for (int c = 0; c < 3; ++c)
            expected[c] = next[c] + left * (first[c] - next[c]);
        EXPECT_LE(DifferenceAt(written[applied + k], kOpen, 0, expected), 1.0)
            << "the background after " << k << " steps of the fade, frame " << applied + k + 1;
    }
}
