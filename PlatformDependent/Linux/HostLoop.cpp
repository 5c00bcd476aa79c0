/*
 * Chooses between the installed frame loop and a fallback that runs nothing, and passes
 * target-rate changes on to one optional listener. The fallback's stop flag and rate are atomics,
 * since other threads may set them, and its rate setter calls the listener just as a real
 * backend's would.
 */
#include "PlatformDependent/Linux/HostLoop.h"

#include <atomic>

#include "PlatformDependent/Linux/HostPlatform.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// No frames: the loop refuses to run (logged); requests and the target rate are kept so a caller
// reads back what it set.
class AbsentLoop final : public HostLoop
{
public:
    HostLoopResult Run(const HostLoopOptions&) override
    {
        ErrorString("RunHostLoop: the host has no frame loop; nothing runs");
        // The default result already says Refused, with zero frames run.
        return HostLoopResult();
    }
    // Relaxed order is enough because the flag publishes no other data.
    void RequestStop() override { m_Stop.store(true, std::memory_order_relaxed); }
    bool IsStopRequested() const override { return m_Stop.load(std::memory_order_relaxed); }
    void ClearStopRequest() override { m_Stop.store(false, std::memory_order_relaxed); }
    bool InstallStopSignals() override { return false; }
    bool InstallSuspendSignal() override { return false; }
    bool TakeSuspendRequest() override { return false; }
    void SuspendProcess() override {}
    void SetTargetFrameRate(int rate) override
    {
        // Stored before the notification, so a listener that reads the rate back gets the new
        // value.
        m_Rate.store(rate, std::memory_order_relaxed);
        NotifyHostFramerateListener(rate);
    }
    int GetTargetFrameRate() const override { return m_Rate.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Rate{-1};
};
} // namespace

HostLoop& GetHostLoop()
{
    if (HostLoop* loop = GetHostPlatform().loop)
        return *loop;
    ReportUnfilledHostSeam("frame loop");
    static AbsentLoop absent;
    return absent;
}

namespace
{
std::atomic<HostFramerateListener> g_FramerateListener{nullptr};
}

void SetHostFramerateListener(HostFramerateListener listener)
{
    g_FramerateListener.store(listener, std::memory_order_release);
}

void NotifyHostFramerateListener(int targetFrameRate)
{
    // Loaded once into a local, so a removal between the test and the call cannot lead to calling
    // null. A call already past this load still reaches the old listener.
    if (HostFramerateListener listener = g_FramerateListener.load(std::memory_order_acquire))
        listener(targetFrameRate);
}
