#pragma once
// The data builder run as a process by the benchmarks that start a player on built data: the
// description written into the output folder, the builder's list of written files kept out of the
// benchmark's report.
//
// Threads: any (it waits for its own child only).

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace benchdata
{
// True when the builder at `builder` wrote `description` into `out` and exited 0.
inline bool RunDataBuilder(const char* builder, const char* description, const std::string& out)
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            _exit(126);
        execl(builder, builder, "--archive", "none", description, out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace benchdata
