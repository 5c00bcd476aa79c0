#pragma once
// Test support for the application layer: an engine stand-in in the layer's engine table that
// records every call and keeps a pause and focus state, a controller that records its frames, and a
// fixture that runs the application on the virtual clock with the host's events posted directly.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Classes/DurezAppController.h"
#include "Classes/DurezEngine.h"
#include "Classes/DurezInfo.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"

namespace applayertests
{
struct FakeEngine
{
    std::vector<std::string> calls;
    bool paused = false;
    bool focused = false;
    int frames = 0;
};
FakeEngine& Fake();
// The fake's calls from `from` on, joined by blanks.
std::string CallsFrom(size_t from);

// Chooses no rendering API (no GL context is made in these tests).
class TestController : public DurezAppController
{
public:
    TestController();
    int starts = 0;
    std::vector<int64_t> frameTimes;
    // Called after each frame with its number (from 1), and at each activation (from 1).
    std::function<void(TestController&, size_t)> afterFrame;
    std::function<void(TestController&, int)> onActive;
    int activations = 0;

    void StartDurez(UIApplication& application) override;
    void DidRunFrame() override;
    void DidBecomeActive(UIApplication& application) override;
};

// A run-loop source that calls its action once at a deadline.
class TimerSource : public NSRunLoopSource
{
public:
    TimerSource(int64_t deadlineNs, std::function<void()> action)
        : m_Deadline(deadlineNs), m_Action(std::move(action))
    {
    }
    int64_t NextFireNs() const override { return m_Deadline; }
    void Fire(int64_t) override
    {
        m_Deadline = kNever;
        m_Action();
    }

private:
    int64_t m_Deadline;
    std::function<void()> m_Action;
};

class AppLayerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the application with the controller until it terminates; its exit status.
    int Run(TestController& controller);
    // Ends the run at a virtual time.
    void TerminateAt(double seconds);

    VirtualClock clock;
    // The local notification the next Run launches from.
    std::optional<UILocalNotification> launchNotification;
    AppLayerSettings settings;
    LogCapture capture;
    std::vector<std::unique_ptr<TimerSource>> timers;
};
} // namespace applayertests
