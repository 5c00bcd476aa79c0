// The developer console on the player's standard input ("--console-stdin"), the player run as a child
// process with both standard input and standard output on pipes: commands typed run and print their
// results, a line written in two pieces (the second after the first line's answer arrived, so in a
// later frame) runs once whole, a line over 64 KiB is refused and the next line runs, and the end of
// input ends a run without a frame count cleanly. The console's stored files go to a home folder of
// the test's own. A deadline guards against a player that never answers.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
constexpr int kDeadlineSeconds = 120;

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One step: once `waitFor` has appeared in the output (after the previous step's), `input` is written
// to the player's standard input, which is closed afterwards when `close` is set. An empty waitFor
// acts at once.
struct InputStep
{
    std::string waitFor;
    std::string input;
    bool close = false;
};

struct ConsoleRun
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    std::string out;
};

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

ConsoleRun RunConsole(const std::string& dataFolder, const std::string& home,
                      const std::vector<std::string>& arguments, const std::vector<InputStep>& steps)
{
    ConsoleRun run;
    int in[2];
    int out[2];
    if (pipe(in) != 0)
        return run;
    if (pipe(out) != 0)
    {
        close(in[0]);
        close(in[1]);
        return run;
    }
    std::vector<const char*> argv = {kPlayer, "--data-dir", dataFolder.c_str(), "-batchmode",
                                     "--console-stdin"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0)
    {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execv(kPlayer, const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // A player that ended early must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int writer = in[1];
    run.started = true;
    const double deadline = MonotonicSeconds() + kDeadlineSeconds;
    std::size_t step = 0;
    std::size_t searchFrom = 0;
    auto advance = [&]
    {
        while (step < steps.size() && writer >= 0)
        {
            const InputStep& next = steps[step];
            std::size_t at = searchFrom;
            if (!next.waitFor.empty())
            {
                at = run.out.find(next.waitFor, searchFrom);
                if (at == std::string::npos)
                    return;
                searchFrom = at + next.waitFor.size();
            }
            WriteAll(writer, next.input);
            if (next.close)
            {
                close(writer);
                writer = -1;
            }
            ++step;
        }
    };
    advance();
    for (;;)
    {
        const double left = deadline - MonotonicSeconds();
        if (left <= 0)
        {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd readable{out[0], POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left * 1000) + 1);
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(out[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        run.out.append(buffer, static_cast<std::size_t>(got));
        advance();
    }
    if (writer >= 0)
        close(writer);
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

// The lines of the output that the console printed ("[Status] text").
std::vector<std::string> ConsoleLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < out.size())
    {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(at, end - at);
        if (!line.empty() && line[0] == '[')
            lines.push_back(line.size() > 200 ? line.substr(0, 200) + "..." : line);
        at = end + 1;
    }
    return lines;
}

class PlayerConsole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Data.Path().empty());
        ASSERT_EQ(BuildPlayerTestData(m_Data), "");
    }
    ConsoleRun Run(const std::vector<std::string>& arguments, const std::vector<InputStep>& steps)
    {
        return RunConsole(PlayerTestDataFolder(m_Data), m_Home.Path(), arguments, steps);
    }

    TemporaryDirectory m_Data{"player-console"};
    TemporaryDirectory m_Home{"player-console-home"};
};

// The typed lines "echo hello warning", "list all" and "nope", and what the console prints for them.
const char kTypedLines[] = "echo hello warning\nlist all\nnope\n";
const std::vector<std::string> kTypedLinesPrinted = {
    "[Input] echo hello warning",
    "[Warning] hello",
    "[Input] list all",
    "[Info] clearhistory echo macro list -repeat clear ",
    "[Input] nope",
    "[Error] Unknown command 'nope'.",
};

TEST_F(PlayerConsole, TypedCommandsRunAndPrintTheirResults)
{
    const ConsoleRun run = Run({"--frames", "60"}, {{"", kTypedLines, true}});
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(ConsoleLines(run.out), kTypedLinesPrinted) << run.out;
    EXPECT_NE(run.out.find("vantorel: console input ended\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("vantorel: ran 60 frames\n"), std::string::npos)
        << "the frames still run to their count";
    EXPECT_NE(run.out.find("vantorel: shut down cleanly\n"), std::string::npos) << run.out;
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The checked-in string table with the unknown-command text changed to `text` ("" when the table
// lacks that row, which fails the caller's check).
std::string StringTableWithUnknownCommand(const std::string& text)
{
    std::ifstream checkedIn(GAME_CONSOLE_STRINGS, std::ios::binary);
    std::stringstream table;
    table << checkedIn.rdbuf();
    std::string changed = table.str();
    const std::string from = "UnknownCommand,Unknown command '{0}'.";
    const std::size_t at = changed.find(from);
    if (at == std::string::npos)
        return std::string();
    changed.replace(at, from.size(), "UnknownCommand," + text);
    return changed;
}

// The player test description with a console window whose string table is the resource given.
std::string DescriptionWithConsoleWindow(const std::string& tableResource)
{
    std::string description = kPlayerTestDescription;
    const std::string objects = "\"objects\": [";
    const std::size_t at = description.find(objects);
    if (at == std::string::npos)
        return std::string();
    description.insert(at + objects.size(),
                       R"({ "name": "Console", "scripts": [ { "class": "ConsoleWindow",
                            "fields": { "m_StringTable": { "resource": ")" +
                           tableResource + R"(" } } } ] },)");
    return description;
}

// The console's texts come from the string table the data builder stored; data without one falls
// back to the table built into the player, with one warning.
TEST_F(PlayerConsole, TheStringTableComesFromTheDataElseFromThePlayer)
{
    const char warning[] = "the data holds no console string table ('console/strings')";
    const ConsoleRun builtIn = Run({"--frames", "30"}, {{"", "nope\n", true}});
    ASSERT_TRUE(builtIn.started);
    ASSERT_FALSE(builtIn.timedOut) << builtIn.out;
    EXPECT_EQ(Occurrences(builtIn.out, warning), 1u) << builtIn.out;
    EXPECT_NE(builtIn.out.find("[Error] Unknown command 'nope'.\n"), std::string::npos) << builtIn.out;

    const std::string changed = StringTableWithUnknownCommand("No command is called '{0}'.");
    ASSERT_FALSE(changed.empty());
    TemporaryDirectory built{"player-console-table"};
    const std::string file = built.Write("strings.csv", changed);
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {"--text-asset", "console/strings=" + file}), "");
    const ConsoleRun fromData =
        RunConsole(PlayerTestDataFolder(built), m_Home.Path(), {"--frames", "30"}, {{"", "nope\n", true}});
    ASSERT_TRUE(fromData.started);
    ASSERT_FALSE(fromData.timedOut) << fromData.out;
    EXPECT_EQ(fromData.exitCode, 0) << fromData.out;
    EXPECT_EQ(Occurrences(fromData.out, warning), 0u) << fromData.out;
    EXPECT_NE(fromData.out.find("[Error] No command is called 'nope'.\n"), std::string::npos) << fromData.out;
}

// Data whose scene holds a console window referring to the stored string table: the typed lines run
// and print as with the player's own table.
TEST_F(PlayerConsole, DataWithAConsoleWindowAndItsStringTable)
{
    const std::string description = DescriptionWithConsoleWindow("console/strings");
    ASSERT_FALSE(description.empty());
    TemporaryDirectory built{"player-console-window"};
    ASSERT_EQ(BuildPlayerTestData(built, "none", false,
                                  {"--text-asset", std::string("console/strings=") + GAME_CONSOLE_STRINGS},
                                  description),
              "");
    const ConsoleRun run = RunConsole(PlayerTestDataFolder(built), m_Home.Path(), {"--frames", "60"},
                                      {{"", kTypedLines, true}});
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(ConsoleLines(run.out), kTypedLinesPrinted) << run.out;
    EXPECT_EQ(run.out.find("the data holds no console string table"), std::string::npos) << run.out;
}

// Data whose scene holds a console window: the console on standard input runs in that window, with
// the string table the scene gave it. The window's table is stored under a name of its own with one
// text changed, and the data has no table under the player's name, so the lines show which table
// (and so which window) answered.
TEST_F(PlayerConsole, TheScenesConsoleWindowAnswers)
{
    const std::string changed = StringTableWithUnknownCommand("The scene knows no '{0}'.");
    ASSERT_FALSE(changed.empty());
    const std::string description = DescriptionWithConsoleWindow("console/scene-strings");
    ASSERT_FALSE(description.empty());
    TemporaryDirectory built{"player-console-window"};
    const std::string file = built.Write("scene-strings.csv", changed);
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {"--text-asset", "console/scene-strings=" + file},
                                  description),
              "");
    const ConsoleRun run = RunConsole(PlayerTestDataFolder(built), m_Home.Path(), {"--frames", "60"},
                                      {{"", kTypedLines, true}});
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::vector<std::string> expected = kTypedLinesPrinted;
    ASSERT_EQ(expected.back(), "[Error] Unknown command 'nope'.");
    expected.back() = "[Error] The scene knows no 'nope'.";
    EXPECT_EQ(ConsoleLines(run.out), expected) << run.out;
    EXPECT_NE(run.out.find("vantorel: the console runs in the scene's console window\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("the data holds no console string table"), std::string::npos)
        << "the player made no window of its own: " << run.out;
}

TEST_F(PlayerConsole, LinesSplitAcrossFramesAndOverlongLines)
{
    const std::string overlong = "echo " + std::string(70000, 'x') + " info\n";
    const std::string within = std::string(60000, 'y');
    const ConsoleRun run =
        Run({"--frames", "0"}, {
                                   {"vantorel: console reading standard input", "echo one info\nech"},
                                   {"[Info] one\n", "o two info\n"},
                                   {"[Info] two\n", overlong + "echo " + within + " info\n"},
                                   {"[Info] yyyy", "echo after info\n"},
                                   {"[Info] after\n", "", true},
                               });
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.out.substr(0, 4000);
    EXPECT_EQ(run.exitCode, 0) << run.out.substr(0, 4000);
    const std::vector<std::string> lines = ConsoleLines(run.out);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[Input] echo one info",
                         "[Info] one",
                         "[Input] echo two info",
                         "[Info] two",
                         "[Error] The line was not run: it is longer than 65536 characters.",
                         "[Input] echo " + within.substr(0, 187) + "...",
                         "[Info] " + within.substr(0, 193) + "...",
                         "[Input] echo after info",
                         "[Info] after",
                     }));
    EXPECT_NE(run.out.find("[Info] " + within + "\n"), std::string::npos) << "the long line prints whole";
    EXPECT_NE(run.out.find("vantorel: console input ended\n"), std::string::npos);
    EXPECT_NE(run.out.find("vantorel: shut down cleanly\n"), std::string::npos);
}

TEST_F(PlayerConsole, InputClosedAtOnceEndsARunWithoutAFrameCount)
{
    const ConsoleRun run = Run({"--frames", "0"}, {{"", "", true}});
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(ConsoleLines(run.out), std::vector<std::string>{}) << run.out;
    EXPECT_NE(run.out.find("vantorel: console input ended\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("vantorel: shut down cleanly\n"), std::string::npos) << run.out;
}

// The game's data (Tools/Game/game.json): the console's built-ins answer at once; once the first
// level plays, its session takes the console on standard input as its own, so the level loader's
// commands list the console's levels and play one by name, and the ball's command moves the ball on
// the board of the level now loaded (a cell below the first level's three rows, inside the second
// level's four). A line that does not parse prints its error and the lines after it still run.
TEST(PlayerConsoleGame, TheLevelCommandsAndTheBallsRunOnTheLoadedLevel)
{
    TemporaryDirectory folder{"player-console-game"};
    TemporaryDirectory home{"player-console-game-home"};
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_EQ(BuildGameTestData(folder), "");
    const ConsoleRun run = RunConsole(
        folder.Path() + "/game/Data", home.Path(), {"--frames", "0"},
        {
            {"vantorel: console reading standard input", "echo \"unclosed\necho hello warning\n"},
            {"Level 'First' started.", "levels\nball 1 3\nball 3 1\nloadlevel Heights\n"},
            {"[Success] Playing level 'Heights'.\n", "ball 1 3\nloadlevel Nowhere\n"},
            {"[Error] There is no level named 'Nowhere'.\n", "", true},
        });
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(ConsoleLines(run.out), (std::vector<std::string>{
                                         "[Error] The line does not parse (UnclosedQuote at 'unclosed' at 6).",
                                         "[Input] echo hello warning",
                                         "[Warning] hello",
                                         "[Input] levels",
                                         "[Success] Levels:",
                                         "[Input] ball 1 3",
                                         "[Error] The cell (1, 3) is outside the board of 7 x 3 cells.",
                                         "[Input] ball 3 1",
                                         "[Success] The ball is on cell (3, 1).",
                                         "[Input] loadlevel Heights",
                                         "[Success] Playing level 'Heights'.",
                                         "[Input] ball 1 3",
                                         "[Success] The ball is on cell (1, 3).",
                                         "[Input] loadlevel Nowhere",
                                         "[Error] There is no level named 'Nowhere'.",
                                     }))
        << run.out;
    EXPECT_NE(run.out.find("[Success] Levels:\nFirst\nHeights\nFalls\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Level 'Heights' started."), std::string::npos) << run.out;
}
} // namespace
