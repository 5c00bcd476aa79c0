#pragma once
// The application layer's process entry: what the phone's `main` does, on this host called by the
// executable's own main. DurezMain fixes the engine clock's base, prepares the layer (InitAppLayer),
// starts the runtime (DurezStartRuntime with the given start options), ignores SIGPIPE and runs the
// application with the delegate made by `makeController` until it terminates; it returns the exit
// status (0 after a clean termination; a failed start-up step has exited with 1 already).
//
// Threads: the main thread, once per process.

#include <functional>
#include <memory>

#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "Runtime/Misc/PlayerStartUp.h"

class DurezAppController;

// OS-version flags of the layer: every version the layer knows is at least met on this host.
struct OSVersionFlags
{
    bool atLeast[18] = {true, true, true, true, true, true, true, true, true,
                        true, true, true, true, true, true, true, true, true};
};
const OSVersionFlags& GetOSVersionFlags();

// Feature switches main sets (both off).
extern bool gyroscopeEnabled;
extern bool preciseStylusTouchEnabled;

// Installs the uncaught-exception logging and, when no debugger traces the process, routes the
// engine's console lines to the system log as well (NSLog) as to standard output.
void InitAppLayer();
// True when a debugger traces the process (TracerPid in /proc/self/status is not 0).
bool IsDebuggerAttachedToConsole();

struct DurezMainOptions
{
    PlayerStartOptions start;
    UIApplicationOptions application;
    // The application delegate (a DurezAppController or a subclass).
    std::function<std::unique_ptr<DurezAppController>()> makeController;
};

int DurezMain(int argc, const char* const* argv, const DurezMainOptions& options);
