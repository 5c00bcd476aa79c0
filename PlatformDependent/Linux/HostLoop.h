#pragma once
// HostLoop: the frame-loop seam, what drives frames in place of the phone's display link. The host
// calls one per-frame callback (the player passes its PlayerLoop step) a given number of times or
// until a stop is requested, paced at 60 Hz or the target frame rate. With a VirtualClock in the
// options the loop never sleeps: after each frame it advances that clock to the next deadline, so
// tests and frame-stepping tools see exact one-interval steps.
//
// Also the host's process signals as the player uses them: a stop request (SIGINT, SIGTERM) that
// ends the loop after the current frame, and a suspend request (SIGTSTP) that the player answers
// by pausing before the process stops.
//
// GetHostLoop reaches the installed host (HostPlatform.h); with none installed it logs that once
// and answers a loop that refuses to run.
//
// Threads: Run on the main thread, which runs the callback. RequestStop may be called from any
// thread; SetTargetFrameRate from any thread, taking effect before the next frame.

#include <cstdint>

class VirtualClock;

using HostFrameCallback = void (*)(void* userData);

// Frame count meaning "until a stop is requested".
inline constexpr uint64_t kHostLoopUntilStopped = UINT64_MAX;

struct HostLoopOptions
{
    HostFrameCallback frame = nullptr;
    void* userData = nullptr;
    uint64_t frameCount = kHostLoopUntilStopped;
    // When set, the loop paces on this clock without sleeping (it must be the installed engine
    // clock source for the rest of the engine to see the same time).
    VirtualClock* virtualClock = nullptr;
};

enum class HostLoopEnd
{
    FramesDone,    // ran frameCount frames
    StopRequested, // a stop request ended the loop (before or between frames)
    Refused,       // the options were unusable (logged); nothing ran
};

struct HostLoopResult
{
    HostLoopEnd end = HostLoopEnd::Refused;
    uint64_t framesRun = 0;
    uint64_t missedDeadlines = 0;
};

class HostLoop
{
public:
    virtual ~HostLoop() = default;

    // Runs the loop. A stop request already pending ends it before the first frame; the request
    // stays set until ClearStopRequest.
    virtual HostLoopResult Run(const HostLoopOptions& options) = 0;
    // Asks a running (or the next) loop to end after the current frame.
    virtual void RequestStop() = 0;
    virtual bool IsStopRequested() const = 0;
    virtual void ClearStopRequest() = 0;

    // Makes SIGINT and SIGTERM request a stop. False, with a logged error, when it could not.
    virtual bool InstallStopSignals() = 0;
    // Makes SIGTSTP record a suspend request instead of stopping the process at once. False, with a
    // logged error, when it could not.
    virtual bool InstallSuspendSignal() = 0;
    // True once for each run of suspend requests since the last call.
    virtual bool TakeSuspendRequest() = 0;
    // Stops the process and returns once it is continued.
    virtual void SuspendProcess() = 0;

    // The display link's frame-rate change (-1 or 0 = no target, 60 Hz); the running loop re-times
    // its pacing before the next frame.
    virtual void SetTargetFrameRate(int targetFrameRate) = 0;
    // The target last set (-1 until then).
    virtual int GetTargetFrameRate() const = 0;
};

HostLoop& GetHostLoop();

// A display link that paces frames itself (the application layer's) hears each target frame-rate
// change too: a backend's SetTargetFrameRate calls NotifyHostFramerateListener, which calls the
// listener on the thread that changed the rate. Null removes it.
using HostFramerateListener = void (*)(int targetFrameRate);
void SetHostFramerateListener(HostFramerateListener listener);
void NotifyHostFramerateListener(int targetFrameRate);
