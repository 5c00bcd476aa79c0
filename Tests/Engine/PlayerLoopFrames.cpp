/*
 * Drives the engine's player loop by hand and leaves the engine as it was. Start brings up the job
 * system, saves the callback slots and the rendering flag, then installs the loop's callbacks;
 * Frame works only between Start and Stop, and Stop undoes it all in turn.
 */
#include "Tests/Engine/PlayerLoopFrames.h"

#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/EngineClock.h"

namespace enginetests
{
std::string PlayerLoopFrames::Start(int workerCount)
{
    if (m_Running)
        return "the player loop frames are already started";
    if (GetJobQueue() != nullptr)
        return "a job system is already running; its worker count cannot be chosen";
    JobSystemCreateWithWorkers(workerCount);
    if (GetJobQueue() == nullptr)
        return "the job system did not start";
    m_Workers = GetJobQueue()->GetWorkerCount();
    // Copied before RegisterPlayerLoopCallbacks writes to the slots; taken later, the copy would
    // hold the loop's own callbacks and Stop would put those back.
    m_SavedSlots = GetPlayerLoopCallbacks();
    m_SavedRendering = IsFrameRenderingEnabled();
    RegisterPlayerLoopCallbacks();
    m_Running = true;
    m_Frames = 0;
    return "";
}

void PlayerLoopFrames::Frame(double seconds)
{
    if (!m_Running)
        return;
    m_Clock.Advance(seconds);
    SetFrameRenderingEnabled(false);
    PlayerLoop();
    ++m_Frames;
}

void PlayerLoopFrames::Frames(int count, double seconds)
{
    for (int i = 0; i < count; ++i)
        Frame(seconds);
}

void PlayerLoopFrames::Stop()
{
    if (!m_Running)
        return;
    // Cleared first, so the destructor's Stop after an explicit one returns at once. m_Frames is
    // kept, so FramesRun still answers afterwards.
    m_Running = false;
    FreePlayerLoopTables();
    GetPlayerLoopCallbacks() = m_SavedSlots;
    ResetPlayerLoopFrameState();
    SetFrameRenderingEnabled(m_SavedRendering);
    // As the engine's shutdown: completions the workers queued for the main thread run before the
    // queue goes.
    JobSystemStop();
    RunMainThreadCallbacks(GetBackgroundJobQueue());
    JobSystemDestroy();
    m_Workers = 0;
}

void WarmUpPlayerLoopFrames()
{
    VirtualClock clock;
    PlayerLoopFrames frames(clock);
    if (frames.Start(1).empty())
        frames.Frame(0.0);
    // Does nothing when Start failed, since m_Running is then still false.
    frames.Stop();
}
} // namespace enginetests
