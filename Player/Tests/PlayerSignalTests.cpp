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

#include "Player/Tests/PlayerTestData.h"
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

// Starts the player with standard output on a pipe (standard error joins it), sends `signal` once
// the running line has arrived, and reads until the player closes its output.
SignalledRun RunAndSignal(const std::string& dataFolder, int signal)
{
    SignalledRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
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
        execl(kPlayer, kPlayer, "--data-dir", dataFolder.c_str(), "--frames", "0",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    run.started = true;
    const double deadline = MonotonicSeconds() + kDeadlineSeconds;
    bool signalled = false;
    for (;;)
    {
        const double left = deadline - MonotonicSeconds();
        if (left <= 0)
        {
            run.timedOut = true;
            kill(pid, SIGKILL);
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
        if (!signalled && run.out.find(kRunning) != std::string::npos)
        {
            run.sawRunning = true;
            signalled = true;
            kill(pid, signal);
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
    EXPECT_NE(run.out.find("vantorel: stopped by SIGINT or SIGTERM after "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("vantorel: shut down cleanly\n"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayerStopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });
} // namespace
