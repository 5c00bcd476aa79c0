// The player running frames on a built data folder until it is stopped: SIGINT or SIGTERM, sent once
// the player says it is running frames, ends the run after the current frame and the player shuts down
// cleanly with exit status 0. The player runs as a child process whose standard output is read as it comes; a
// deadline guards against a player that never starts or never stops (it is then killed and the test fails).
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char kPlayer[] = VANTOREL_PATH;
constexpr int kDeadlineSeconds = 120;
const char kRunning[] = "vantorel: running frames until SIGINT or SIGTERM\n";

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct SignalledRun
{
    bool started = false;
    bool sawRunning = false;
    bool timedOut = false;
    int exitCode = -1;
    int signal = 0;
    std::string out;
};

// Polls until the child has stopped; false when the deadline passed first.
bool WaitUntilStopped(pid_t pid, double deadline)
{
    while (MonotonicSeconds() < deadline)
    {
        int status = 0;
        const pid_t changed = waitpid(pid, &status, WUNTRACED | WNOHANG);
        if (changed == pid && WIFSTOPPED(status))
            return true;
        if (changed < 0 && errno != EINTR)
            return false;
        usleep(1000);
    }
    return false;
}

// One step of a run: once `waitFor` has appeared in the output (after the previous step's text),
// `signal` is sent.
struct SignalStep
{
    std::string waitFor;
    int signal;
};

// Starts the player with standard output on a pipe (standard error joins it), with `arguments` after
// the data folder, sends each step's signal once its text has arrived, and reads until the player
// closes its output.
SignalledRun RunWithSignals(const std::string& dataFolder, const std::vector<std::string>& arguments,
                            const std::vector<SignalStep>& steps)
{
    SignalledRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    std::vector<const char*> argv = {kPlayer, "--data-dir", dataFolder.c_str()};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return run;
    }
    if (pid == 0)
    {
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            dup2(devNull, STDIN_FILENO);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execv(kPlayer, const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(pipeFds[1]);
    run.started = true;
    const double deadline = MonotonicSeconds() + kDeadlineSeconds;
    size_t step = 0;
    size_t searchFrom = 0;
    for (;;)
    {
        const double left = deadline - MonotonicSeconds();
        if (left <= 0)
        {
            run.timedOut = true;
            kill(pid, SIGKILL);
            kill(pid, SIGCONT);
            break;
        }
        pollfd readable{pipeFds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the player closed its output: it has ended
        run.out.append(buffer, static_cast<size_t>(got));
        while (step < steps.size())
        {
            const size_t at = run.out.find(steps[step].waitFor, searchFrom);
            if (at == std::string::npos)
                break;
            if (step == 0)
                run.sawRunning = true;
            searchFrom = at + steps[step].waitFor.size();
            // The player prints its pause line just before it stops itself: a continue sent before
            // the stop would be lost.
            if (steps[step].signal == SIGCONT && !WaitUntilStopped(pid, deadline))
            {
                run.timedOut = true;
                kill(pid, SIGKILL);
                break;
            }
            kill(pid, steps[step].signal);
            ++step;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

SignalledRun RunAndSignal(const std::string& dataFolder, int signal)
{
    return RunWithSignals(dataFolder, {"--frames", "0"}, {{kRunning, signal}});
}

class PlayerStopSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(PlayerStopSignal, EndsTheRunAndShutsDownCleanly)
{
    TemporaryDirectory data("player-data");
    ASSERT_FALSE(data.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(data), "");
    const SignalledRun run = RunAndSignal(PlayerTestDataFolder(data), GetParam());
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << "the player did not stop within " << kDeadlineSeconds << " s\n" << run.out;
    EXPECT_TRUE(run.sawRunning) << run.out;
    EXPECT_EQ(run.signal, 0) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The application terminates: the player's line, the delegate's, the engine's shut-down.
    const size_t stopped = run.out.find("vantorel: stopped by SIGINT or SIGTERM after ");
    const size_t terminate = run.out.find("-> applicationWillTerminate()\n");
    const size_t shutDown = run.out.find("DurezShutdown: shut down");
    const size_t clean = run.out.find("vantorel: shut down cleanly\n");
    ASSERT_NE(stopped, std::string::npos) << run.out;
    ASSERT_NE(terminate, std::string::npos) << run.out;
    EXPECT_LT(stopped, terminate) << run.out;
    EXPECT_LT(terminate, shutDown) << run.out;
    EXPECT_LT(shutDown, clean) << run.out;
    EXPECT_NE(clean, std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayerStopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });
// SIGTSTP while the scene's script runs: the script hears the focus go and the pause (delivered in
// one more frame), the process stops, and after SIGCONT it hears the focus come back and the resume
// in the next frame; then SIGTERM ends the run cleanly.
const char kScriptedDescription[] = R"({
    "scene": {
        "path": "Assets/Scenes/Paused.durez",
        "objects": [ { "name": "Runner", "scripts": [ { "class": "Samples.LapRunner",
                       "fields": { "speed": 1.0, "label": "Host" } } ] } ]
    }
})";

TEST(PlayerSuspendSignal, PausesTheScriptsBeforeStoppingAndResumesThemOnContinue)
{
    TemporaryDirectory folder("player-suspend");
    ASSERT_FALSE(folder.Path().empty());
    const std::string description = folder.Write("scripted.json", kScriptedDescription);
    const ChildProcessResult built = RunChildProcess(PLAYER_DATA_BUILDER_PATH, {description, folder.Path()},
                                                     kPlayerDataBuilderDeadlineSeconds);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;

    const std::string pausedLine = "vantorel: paused by SIGTSTP after ";
    const std::string resumeLine = "LapRunner 'Host' OnApplicationPause False\n";
    const SignalledRun run = RunWithSignals(folder.Path() + "/Data", {"-batchmode", "--frames", "0"},
                                            {{kRunning, 0},
                                             {"LapRunner 'Host' Update 2 ", SIGTSTP},
                                             {pausedLine, SIGCONT},
                                             {resumeLine, SIGTERM}});
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << "the player did not stop within " << kDeadlineSeconds << " s\n" << run.out;
    EXPECT_EQ(run.signal, 0) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << run.out;
    // The application resigns and enters the background before the stop, and comes back to the
    // foreground and becomes active after it; the frames then go on (the resume arrives in one).
    const std::vector<std::string> ordered = {
        "-> applicationWillResignActive()\n",
        "LapRunner 'Host' OnApplicationFocus False\n",
        "LapRunner 'Host' OnApplicationPause True\n",
        "-> applicationDidEnterBackground()\n",
        pausedLine,
        "vantorel: resumed by SIGCONT\n",
        "-> applicationWillEnterForeground()\n",
        "-> applicationDidBecomeActive()\n",
        "LapRunner 'Host' OnApplicationFocus True\n",
        resumeLine,
        "-> applicationWillTerminate()\n",
        "vantorel: shut down cleanly\n",
    };
    size_t previous = 0;
    for (const std::string& line : ordered)
    {
        const size_t at = run.out.find(line, previous);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
        previous = at + line.size();
    }
    // Each message once.
    for (const std::string& line : {ordered[1], ordered[2], ordered[8], ordered[9]})
        EXPECT_EQ(run.out.find(line, run.out.find(line) + 1), std::string::npos) << line << run.out;
}
} // namespace
