// The host loop on the virtual clock: frame counts, one-interval steps, stop requests from code and
// from SIGINT, re-timing by the frame-rate hook, and a late frame. One real-clock run checks that the
// sleeping path ends (no timing is asserted).
#include "PlatformDependent/Linux/Backends/Headless/HostLoop.h"

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"

namespace
{
struct Recorder
{
    VirtualClock* clock = nullptr;
    std::vector<double> frameTimes;
    std::vector<double> engineTimes;
    // Hooks run in the frame with this index (0-based); -1 = never.
    int stopAt = -1;
    int raiseAt = -1;
    int rateChangeAt = -1;
    int rateChangeTo = 0;
    int overrunAt = -1;
    double overrunSeconds = 0.0;
};

void RecordFrame(void* userData)
{
    Recorder& r = *static_cast<Recorder*>(userData);
    const int index = static_cast<int>(r.frameTimes.size());
    r.frameTimes.push_back(r.clock != nullptr ? r.clock->Now() : 0.0);
    r.engineTimes.push_back(GetSecondsSinceFirstCall());
    if (index == r.stopAt)
        RequestHostLoopStop();
    if (index == r.raiseAt)
        raise(SIGINT);
    if (index == r.rateChangeAt)
        callbackFramerateChange(r.rateChangeTo);
    if (index == r.overrunAt)
        r.clock->Advance(r.overrunSeconds);
}

class HostLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearHostLoopStopRequest();
        callbackFramerateChange(-1);
        m_Clock.Install();
        m_Recorder.clock = &m_Clock;
    }
    void TearDown() override
    {
        ClearHostLoopStopRequest();
        callbackFramerateChange(-1);
    }

    HostLoopResult Run(uint64_t frames)
    {
        HostLoopOptions options;
        options.frame = &RecordFrame;
        options.userData = &m_Recorder;
        options.frameCount = frames;
        options.virtualClock = &m_Clock;
        return RunHostLoop(options);
    }

    std::vector<double> Gaps() const
    {
        std::vector<double> gaps;
        for (size_t i = 1; i < m_Recorder.frameTimes.size(); ++i)
            gaps.push_back(m_Recorder.frameTimes[i] - m_Recorder.frameTimes[i - 1]);
        return gaps;
    }

    VirtualClock m_Clock;
    Recorder m_Recorder;
};
} // namespace

TEST_F(HostLoopTest, RunsNFramesOneIntervalApartOnTheVirtualClock)
{
    const HostLoopResult result = Run(5);
    EXPECT_EQ(result.end, HostLoopEnd::FramesDone);
    EXPECT_EQ(result.framesRun, 5u);
    EXPECT_EQ(result.missedDeadlines, 0u);
    ASSERT_EQ(m_Recorder.frameTimes.size(), 5u);
    for (double gap : Gaps())
        EXPECT_NEAR(gap, 1.0 / 60.0, 1e-9);
    // The engine clock sees the same steps, and no step follows the last frame.
    EXPECT_NEAR(m_Recorder.engineTimes[4] - m_Recorder.engineTimes[0], 4.0 / 60.0, 1e-9);
    EXPECT_NEAR(m_Clock.Now() - m_Recorder.frameTimes[0], 4.0 / 60.0, 1e-9);
}

TEST_F(HostLoopTest, ZeroFramesRunNothing)
{
    const HostLoopResult result = Run(0);
    EXPECT_EQ(result.end, HostLoopEnd::FramesDone);
    EXPECT_EQ(result.framesRun, 0u);
    EXPECT_TRUE(m_Recorder.frameTimes.empty());
}

TEST_F(HostLoopTest, StopRequestEndsTheLoopAfterTheCurrentFrame)
{
    m_Recorder.stopAt = 2;
    const HostLoopResult result = Run(kHostLoopUntilStopped);
    EXPECT_EQ(result.end, HostLoopEnd::StopRequested);
    EXPECT_EQ(result.framesRun, 3u);
    EXPECT_TRUE(IsHostLoopStopRequested());

    // A request still pending stops the next loop before its first frame.
    m_Recorder.frameTimes.clear();
    const HostLoopResult again = Run(10);
    EXPECT_EQ(again.end, HostLoopEnd::StopRequested);
    EXPECT_EQ(again.framesRun, 0u);
    EXPECT_TRUE(m_Recorder.frameTimes.empty());

    ClearHostLoopStopRequest();
    EXPECT_EQ(Run(2).framesRun, 2u);
}

TEST_F(HostLoopTest, SigintThroughTheInstalledHandlerStopsTheLoop)
{
    ASSERT_TRUE(InstallHostLoopStopSignals());
    m_Recorder.raiseAt = 1;
    const HostLoopResult result = Run(kHostLoopUntilStopped);
    EXPECT_EQ(result.end, HostLoopEnd::StopRequested);
    EXPECT_EQ(result.framesRun, 2u);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}

// SIGTSTP through the installed handler neither stops the process nor the loop: it leaves one
// suspend request, taken once however many signals came.
TEST_F(HostLoopTest, SigtstpThroughTheInstalledHandlerLeavesOneSuspendRequest)
{
    ASSERT_TRUE(InstallHostSuspendSignal());
    EXPECT_FALSE(TakeHostSuspendRequest());
    raise(SIGTSTP);
    raise(SIGTSTP);
    EXPECT_FALSE(IsHostLoopStopRequested());
    EXPECT_TRUE(TakeHostSuspendRequest());
    EXPECT_FALSE(TakeHostSuspendRequest());
    signal(SIGTSTP, SIG_DFL);
}

TEST_F(HostLoopTest, FrameRateHookRetimesTheFollowingInterval)
{
    m_Recorder.rateChangeAt = 2;
    m_Recorder.rateChangeTo = 30;
    Run(5);
    EXPECT_EQ(GetHostTargetFrameRate(), 30);
    const std::vector<double> gaps = Gaps();
    ASSERT_EQ(gaps.size(), 4u);
    EXPECT_NEAR(gaps[0], 1.0 / 60.0, 1e-9);
    EXPECT_NEAR(gaps[1], 1.0 / 60.0, 1e-9);
    EXPECT_NEAR(gaps[2], 1.0 / 30.0, 1e-9);
    EXPECT_NEAR(gaps[3], 1.0 / 30.0, 1e-9);
}

TEST_F(HostLoopTest, LateFrameWaitsForTheNextGridPointAndTheRestKeepPace)
{
    callbackFramerateChange(50); // 20 ms grid
    m_Recorder.overrunAt = 1;
    m_Recorder.overrunSeconds = 0.045; // frame 1 starts at 20 ms and ends at 65 ms
    const HostLoopResult result = Run(5);
    EXPECT_EQ(result.missedDeadlines, 2u);
    const std::vector<double> gaps = Gaps();
    ASSERT_EQ(gaps.size(), 4u);
    EXPECT_NEAR(gaps[0], 0.020, 1e-9);
    EXPECT_NEAR(gaps[1], 0.060, 1e-9); // 20 ms -> 80 ms: the points at 40 and 60 ms are skipped
    EXPECT_NEAR(gaps[2], 0.020, 1e-9);
    EXPECT_NEAR(gaps[3], 0.020, 1e-9);
}

TEST_F(HostLoopTest, MissingCallbackIsRefused)
{
    LogCapture capture;
    HostLoopOptions options;
    options.frameCount = 3;
    const HostLoopResult result = RunHostLoop(options);
    EXPECT_EQ(result.end, HostLoopEnd::Refused);
    EXPECT_EQ(result.framesRun, 0u);
    EXPECT_EQ(capture.Count("no frame callback"), 1u);
}

TEST(HostLoopRealClock, SleepingLoopRunsItsFramesAndEnds)
{
    ClearHostLoopStopRequest();
    callbackFramerateChange(1000);
    Recorder recorder;
    HostLoopOptions options;
    options.frame = &RecordFrame;
    options.userData = &recorder;
    options.frameCount = 4;
    const HostLoopResult result = RunHostLoop(options);
    callbackFramerateChange(-1);
    EXPECT_EQ(result.end, HostLoopEnd::FramesDone);
    EXPECT_EQ(result.framesRun, 4u);
    ASSERT_EQ(recorder.engineTimes.size(), 4u);
    for (size_t i = 1; i < recorder.engineTimes.size(); ++i)
        EXPECT_GT(recorder.engineTimes[i], recorder.engineTimes[i - 1]); // it did wait between frames
}
