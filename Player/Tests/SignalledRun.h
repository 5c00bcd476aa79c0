#pragma once
// The player run as a child process whose standard output (standard error joined to it) is read as
// it comes, with signals sent at points of that output: each step waits for its text (after the
// previous step's) and then sends its signal (0 sends nothing: a step that only moves the search
// on). A deadline guards against a player that never starts or never stops: it is then killed and
// the run reported as timed out. The deadline is a guard, not a measure of speed.
//
// Threads: the calling thread; one call waits for its own child only.

#include <string>
#include <vector>

inline constexpr int kSignalledRunDeadlineSeconds = 120;

struct SignalledRun
{
    bool started = false;
    bool sawRunning = false; // the first step's text arrived
    bool timedOut = false;
    int exitCode = -1;
    int signal = 0;
    std::string out;
};

struct SignalStep
{
    std::string waitFor;
    int signal;
};

// Starts the player (VANTOREL_PATH) on the data folder with `arguments` after it, sends each step's
// signal once its text has arrived (a SIGCONT only once the player has stopped), and reads until the
// player closes its output.
SignalledRun RunWithSignals(const std::string& dataFolder, const std::vector<std::string>& arguments,
                            const std::vector<SignalStep>& steps);
