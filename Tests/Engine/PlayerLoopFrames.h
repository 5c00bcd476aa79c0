#pragma once
// Frames of the engine's own player loop for tests that run on EngineTest's set-up (the game's
// suites): the default table of "Runtime/Misc/PlayerLoop" with the loop's own callbacks installed
// (RegisterPlayerLoopCallbacks, as the engine's start-up does last), each frame run as the host runs
// it: the injected clock moves by the frame's seconds, then one PlayerLoop iteration with frame
// rendering off (there is no graphics device here). The systems reach the managers the fixture put in
// the manager context (time, delayed calls, the behaviour managers), so script updates, coroutines,
// delayed destroys and the end-of-frame callbacks run where the player runs them.
//
// The job system is started with a chosen number of workers for the run (the engine sizes it from
// the processor count), and stopped as the engine's shutdown stops it (main-thread completions first,
// then the queue), so one test can compare runs at several worker counts.
//
// Start keeps the slots as the engine filled them; Stop frees the loop's tables and puts the slots and
// the frame state back, so the next test starts from the fixture's state.
//
// Threads: main thread only.

#include <string>

#include "Runtime/Misc/PlayerLoop.h"

class VirtualClock;

namespace enginetests
{
class PlayerLoopFrames
{
public:
    explicit PlayerLoopFrames(VirtualClock& clock) : m_Clock(clock) {}
    ~PlayerLoopFrames() { Stop(); }
    PlayerLoopFrames(const PlayerLoopFrames&) = delete;
    PlayerLoopFrames& operator=(const PlayerLoopFrames&) = delete;

    // Starts the job system with workerCount workers and installs the loop's callbacks. "" when the
    // loop runs, else what is wrong (a job system already running, a loop already started).
    std::string Start(int workerCount);
    // The clock moves by seconds, then one iteration of the player loop.
    void Frame(double seconds);
    void Frames(int count, double seconds);
    // Frees the loop's tables, restores the slots and the frame state, stops and destroys the job
    // system. Nothing when not started.
    void Stop();

    bool IsRunning() const { return m_Running; }
    int FramesRun() const { return m_Frames; }
    int WorkerCount() const { return m_Workers; }

private:
    VirtualClock& m_Clock;
    PlayerLoopCallbacks m_SavedSlots{};
    bool m_SavedRendering = true;
    bool m_Running = false;
    int m_Frames = 0;
    int m_Workers = 0;
};

// One frame of the loop with its callbacks over the current engine (a job system of one worker),
// then everything put back: what the loop's managed calls build on first use (the invokers of the
// engine's entry points) stays for the process, so the test environment makes it before the first
// test's memory baseline.
void WarmUpPlayerLoopFrames();
} // namespace enginetests
