#pragma once
// ChildProcess: test support for tests of the engine's executables. Runs a program as a child process
// with the given arguments (no shell), standard input from /dev/null, standard output and standard
// error captured apart, and a deadline: a child still running then is killed and the run is reported
// as timed out, so a test of a program that hangs fails instead of hanging. The deadline is a guard
// against hangs, not a measure of speed: give it ample time.
//
// The child inherits the environment (so the sanitizer settings of the test run reach it). Any
// thread; one call waits for its own child only.

#include <functional>
#include <string>
#include <vector>

struct ChildProcessResult
{
    bool started = false;  // false when the program could not be run (error says why)
    bool timedOut = false; // killed at the deadline
    int exitCode = -1;     // -1 unless the child exited by itself
    int signal = 0;        // the signal that ended the child, 0 when it exited
    std::string out;
    std::string err;
    std::string error;
};

ChildProcessResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   int timeoutSeconds = 120);

// As RunChildProcess, for a child that runs until it is told to stop: `stopWhen` is asked about
// every 20 ms while the child runs (on the calling thread); once it answers true the child is sent
// SIGTERM, once, and the run goes on to its end as before (the deadline still holds).
ChildProcessResult RunChildProcessUntil(const std::string& program, const std::vector<std::string>& arguments,
                                        int timeoutSeconds, const std::function<bool()>& stopWhen);
