#pragma once
// The headless host's frame loop (its HostLoop, whose types it uses): what drives frames in place of
// the phone's display link. It calls one per-frame callback (the player passes its PlayerLoop step) a
// given number of times or until a stop is requested, paced at 60 Hz or the target frame rate on
// absolute CLOCK_MONOTONIC deadlines (clock_nanosleep with TIMER_ABSTIME; see FramePacer for the grid
// rules).
//
// With a VirtualClock in the options the loop never sleeps: after each frame it advances that clock
// to the next deadline, so tests and frame-stepping tools see exact one-interval steps (a frame
// callback that advances the clock itself looks like a frame that overran).
//
// Threads: RunHostLoop runs on the main thread and calls the callback there. RequestHostLoopStop
// is async-signal-safe (a lock-free atomic store) and may be called from any thread or a signal
// handler; callbackFramerateChange may be called from any thread and takes effect before the next
// frame. Time is read only through Runtime/Utilities/EngineClock.h.

#include <cstdint>

#include "PlatformDependent/Linux/HostLoop.h"

// Runs the loop. A stop request already pending when it is called ends it before the first frame;
// the request stays set until ClearHostLoopStopRequest.
HostLoopResult RunHostLoop(const HostLoopOptions& options);

// Asks a running (or the next) host loop to end after the current frame. Async-signal-safe.
void RequestHostLoopStop();
bool IsHostLoopStopRequested();
void ClearHostLoopStopRequest();

// Installs handlers for SIGINT and SIGTERM that call RequestHostLoopStop (without SA_RESTART, so a
// pacing sleep ends at once). False, with a logged error, when a handler could not be installed.
bool InstallHostLoopStopSignals();

// Installs a handler for SIGTSTP (the terminal's suspend key) that records a suspend request
// instead of stopping the process at once, so the host can pause the player first and then stop
// itself with SuspendHostProcess. False, with a logged error, when the handler could not be installed.
bool InstallHostSuspendSignal();
// True once for each run of SIGTSTP received since the last call. Async-signal-safe.
bool TakeHostSuspendRequest();
// Stops the process (SIGSTOP, which cannot be caught) and returns once it is continued (SIGCONT).
void SuspendHostProcess();

// The display-link holder's frame-rate change hook: called when the target frame rate changes
// (-1 or 0 = no target, 60 Hz). The running loop re-times its pacing before the next frame.
void callbackFramerateChange(int targetFrameRate);
// The target frame rate last handed to callbackFramerateChange (-1 until then).
int GetHostTargetFrameRate();
