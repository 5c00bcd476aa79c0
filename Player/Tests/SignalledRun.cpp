// The player run with signals at points of its output (SignalledRun.h).

#include "Player/Tests/SignalledRun.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* const kPlayer = VANTOREL_PATH;

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
} // namespace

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
    const double deadline = MonotonicSeconds() + kSignalledRunDeadlineSeconds;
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

