#pragma once
// The host's life-cycle events as the application layer reads them: the process signals that stand
// in for the phone's system events, and the same events posted directly (tests, a window's own
// events). SIGTSTP asks the application to resign active and then stop the process; SIGCONT
// reports that it was continued (it becomes active again); SIGINT and SIGTERM ask it to terminate;
// SIGUSR1 is a memory warning.
//
// Events are bits in one lock-free word, set by the handlers or by PostHostLifeCycleEvent and
// taken all at once by TakeHostLifeCycleEvents, so several signals before a read arrive together
// and a signal repeated before a read counts once.
//
// Threads: the handlers and PostHostLifeCycleEvent are async-signal-safe and may run on any
// thread; Take on the main thread.

#include <cstdint>

#include "Runtime/Utilities/EnumFlags.h"

enum class HostLifeCycleEvent : uint32_t
{
    None = 0,
    Suspend = 1,       // SIGTSTP: resign active, then stop the process
    Continue = 2,      // SIGCONT: continued after a stop
    Terminate = 4,     // SIGINT or SIGTERM
    MemoryWarning = 8, // SIGUSR1
};
ENGINE_ENUM_FLAGS(HostLifeCycleEvent)

// Installs the handlers of the five signals (without SA_RESTART, so a pacing sleep ends at once).
// False, with a logged error naming the signal, when one could not be installed.
bool InstallHostLifeCycleSignals();
// Puts back the default action of the five signals.
void UninstallHostLifeCycleSignals();

void PostHostLifeCycleEvent(HostLifeCycleEvent event);
HostLifeCycleEvent TakeHostLifeCycleEvents();
// Stops the process (SIGSTOP, which cannot be caught) and returns once it is continued. The
// Continue event that SIGCONT sets meanwhile is left for the caller to take.
void StopHostProcess();
