#pragma once
// One round of a kill test: a forked writer that reports each item it has saved as a "%d\n" line
// on a pipe is killed (SIGKILL) once it has reported `delay` items, so the kill lands anywhere in
// its work; every number it reported, including those written before the kill and read after it,
// is returned. Reports are whole lines: small pipe writes are atomic.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

// `writer` runs in the child with the pipe's writing end and never returns. False, with a test
// failure, when the pipe or the child cannot be made, the writer ends before `delay` reports or it
// does not end by the kill.
inline bool KillWriterAfterReports(const std::function<void(int reportFd)>& writer, int delay,
                                   std::vector<int>& reported)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        ADD_FAILURE() << "no pipe for the writer's reports";
        return false;
    }
    const pid_t child = fork();
    if (child < 0)
    {
        ADD_FAILURE() << "the writer could not be started";
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0)
    {
        close(fds[0]);
        writer(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    FILE* reports = fdopen(fds[0], "r");
    if (reports == nullptr)
    {
        ADD_FAILURE() << "the writer's reports cannot be read";
        close(fds[0]);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return false;
    }
    int seen = 0;
    int n = 0;
    while (seen < delay && std::fscanf(reports, "%d\n", &n) == 1)
    {
        reported.push_back(n);
        ++seen;
    }
    bool ok = true;
    if (seen != delay)
    {
        ADD_FAILURE() << "the writer ended after " << seen << " of " << delay << " reports";
        ok = false;
    }
    kill(child, SIGKILL);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
    {
        ADD_FAILURE() << "the writer did not end by the kill";
        ok = false;
    }
    while (std::fscanf(reports, "%d\n", &n) == 1)
        reported.push_back(n);
    std::fclose(reports);
    return ok;
}
