/*
 * Starts a program with posix_spawn, gathers its two output streams through pipes and records how
 * it ended. RunChildProcess forwards to RunChildProcessUntil with an empty stop function. That one
 * makes the pipes, spawns the child and hands over to Collect, which polls both streams until they
 * close or the deadline passes, then reaps the child. The parent's write ends must be closed
 * before Collect runs, since a pipe reports its end only once no writer is left.
 */
#include "Tests/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Owns both ends; -1 marks a closed one, so an end closed early is skipped by the destructor.
struct Pipe
{
    int read = -1;
    int write = -1;

    bool Open()
    {
        int ends[2];
        // Close-on-exec keeps these descriptors out of spawned programs; a stray write end there
        // would hold the stream open. The dup2 copies made for the child do not carry the flag.
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    static void Close(int& descriptor)
    {
        if (descriptor >= 0)
            close(descriptor);
        descriptor = -1;
    }
    ~Pipe()
    {
        Close(read);
        Close(write);
    }
};

// Reads what is there; false at the end of the stream.
bool Drain(int descriptor, std::string& into)
{
    char buffer[4096];
    const ssize_t got = ::read(descriptor, buffer, sizeof(buffer));
    // An interrupted read is not the end of the stream, so the caller polls again.
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (got <= 0)
        return false;
    into.append(buffer, size_t(got));
    return true;
}

constexpr int kStopPollMilliseconds = 20;

void Collect(pid_t child, Pipe& out, Pipe& err, int timeoutSeconds, const std::function<bool()>& stopWhen,
             ChildProcessResult& result)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool stopSent = false;
    while (out.read >= 0 || err.read >= 0)
    {
        if (stopWhen && !stopSent && stopWhen())
        {
            kill(child, SIGTERM);
            stopSent = true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            result.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        // poll ignores a descriptor of -1 and leaves its revents 0, so one stream may close before
        // the other.
        pollfd watched[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        const int most = stopWhen && !stopSent ? kStopPollMilliseconds : 1000;
        // With 3000 ms left this waits at most 20 ms while a stop is pending, else 1000; with 5 ms
        // left, 5.
        const int ready = poll(watched, 2, int(left.count() < most ? left.count() : most));
        if (ready < 0 && errno != EINTR)
            break;
        // A hang-up also sets revents, so buffered output is still read until read returns 0.
        if (watched[0].revents != 0 && !Drain(out.read, result.out))
            Pipe::Close(out.read);
        if (watched[1].revents != 0 && !Drain(err.read, result.err))
            Pipe::Close(err.read);
    }
    // Both streams closed: the child is ending, or closed them and goes on; the deadline still holds.
    int status = 0;
    while (!result.timedOut)
    {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            result.timedOut = true;
            kill(child, SIGKILL);
        }
        else
            usleep(1000);
    }
    // After SIGKILL a blocking wait reaps the child, leaving no zombie.
    if (result.timedOut)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    // After a timeout exitCode stays -1, even if the child exited just before the kill.
    if (WIFEXITED(status) && !result.timedOut)
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}
} // namespace

ChildProcessResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   int timeoutSeconds)
{
    return RunChildProcessUntil(program, arguments, timeoutSeconds, {});
}

ChildProcessResult RunChildProcessUntil(const std::string& program, const std::vector<std::string>& arguments,
                                        int timeoutSeconds, const std::function<bool()>& stopWhen)
{
    ChildProcessResult result;
    Pipe out;
    Pipe err;
    if (!out.Open() || !err.Open())
    {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Pipe::Close(out.write);
    Pipe::Close(err.write);
    if (spawned != 0)
    {
        // posix_spawn returns its error number, so errno is not consulted here.
        result.error = "cannot run '" + program + "': " + std::strerror(spawned);
        return result;
    }
    result.started = true;
    Collect(child, out, err, timeoutSeconds, stopWhen, result);
    return result;
}
