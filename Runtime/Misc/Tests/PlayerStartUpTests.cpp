// The player's start-up helper: a failing step stops the start-up, is logged once with its name and
// is answered; Stop then undoes exactly what was started, in reverse order (the engine's clean-up,
// the job system made for the start-up, the host put back, the runtime, the injected clock last).
// The whole start-up on real data runs through the player's, level-run's and the in-process
// player's tests.

#include "Runtime/Misc/PlayerStartUp.h"

#include <gtest/gtest.h>

#include <string>

#include "PlatformDependent/Linux/HostPlatform.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kArgv[] = {"player-start-up-tests"};

PlayerStartOptions OptionsOn(const char* folder, VirtualClock* clock)
{
    PlayerStartOptions options = PlayerStartOptionsForFolder(folder, kArgv, clock);
    options.applicationFolder = "/";
    return options;
}

// True while the clock is the engine's source: the engine's reading moves with it by the 100 seconds
// (the monotonic clock moves by far less meanwhile). Not compared exactly: the reading is the seconds
// counted before the clock was installed plus its own, and once an earlier test of the process has
// read the monotonic clock those are a fraction with low bits of their own, so the difference of two
// readings is 100 only to within the rounding of their sums.
bool ClockIsInstalled(VirtualClock& clock)
{
    const double before = GetSecondsSinceFirstCall();
    clock.Advance(100.0);
    const double moved = GetSecondsSinceFirstCall() - before;
    return moved > 99.999 && moved < 100.001;
}

void ExpectEverythingDown(VirtualClock& clock, const char* hostBefore)
{
    EXPECT_FALSE(IsRuntimeInitialized());
    EXPECT_FALSE(ClockIsInstalled(clock));
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(GetSceneManagerPtr(), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_EQ(GetHostPlatform().name, hostBefore) << "the host installed before is back";
}

TEST(PlayerStartUp, AFailingEarlyStepIsLoggedOnceAndAnsweredAndItsPredecessorsUndone)
{
    const std::string tooLong(5000, 'd');
    const char* const missingFolderArgv[] = {"player", "--data-dir", "/nonexistent/player-start-up"};
    struct Case
    {
        const char* name;
        PlayerStartOptions options;
        PlayerStartStep failed;
        const char* reason;
    };
    VirtualClock clock;
    Case cases[] = {
        {"unknown host", OptionsOn("/tmp", &clock), PlayerStartStep::kHost, "No host backend 'elsewhere'"},
        {"data folder too long", OptionsOn(tooLong.c_str(), &clock), PlayerStartStep::kBootConfig,
         "the data folder path is 5000 bytes long"},
        {"missing --data-dir folder", OptionsOn(nullptr, &clock), PlayerStartStep::kBootConfig,
         "the data folder '/nonexistent/player-start-up' cannot be used"},
    };
    cases[0].options.hostBackend = "elsewhere";
    cases[2].options.argc = 3;
    cases[2].options.argv = missingFolderArgv;
    const char* const hostBefore = GetHostPlatform().name;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerStartUp startUp;
        LogCapture capture;
        EXPECT_EQ(startUp.Start(c.options), c.failed);
        const std::string failure =
            std::string("Player start-up failed at step '") + PlayerStartStepName(c.failed) + "'";
        EXPECT_EQ(capture.Count("Player start-up failed at step"), 1u);
        EXPECT_EQ(capture.Count(failure.c_str()), 1u);
        EXPECT_EQ(capture.Count(c.reason), 1u);
        EXPECT_TRUE(startUp.IsRunning());
        EXPECT_TRUE(IsRuntimeInitialized());
        EXPECT_TRUE(ClockIsInstalled(clock));
        startUp.Stop();
        EXPECT_FALSE(startUp.IsRunning());
        ExpectEverythingDown(clock, hostBefore);
        EXPECT_STREQ(startUp.GetDataFolder(), "");
    }
}

// A data folder without its managers fails the engine's first phase after the job system was made
// for the start-up; the engine's clean-up runs for the half-done phase, then the job system goes.
TEST(PlayerStartUp, AHalfDoneEnginePhaseIsCleanedUpBeforeTheStepsBeforeIt)
{
    TemporaryDirectory folder("player-start-up");
    ASSERT_FALSE(folder.Path().empty());
    VirtualClock clock;
    PlayerStartOptions options = OptionsOn(folder.Path().c_str(), &clock);
    options.jobWorkers = 2;
    options.foundationMessage = "player-start-up-tests: the foundation is up";
    const char* const hostBefore = GetHostPlatform().name;
    PlayerStartUp startUp;
    LogCapture capture;
    EXPECT_EQ(startUp.Start(options), PlayerStartStep::kEngine);
    EXPECT_EQ(capture.Count("player-start-up-tests: the foundation is up"), 1u);
    EXPECT_EQ(capture.Count("Player start-up failed at step 'engine'"), 1u);
    EXPECT_STREQ(startUp.GetDataFolder(), folder.Path().c_str());
    EXPECT_STREQ(GetStreamingDataFolder().c_str(), folder.Path().c_str())
        << "streamed ranges resolve inside it";
    EXPECT_STREQ(GetHostPlatform().name, kHeadlessHostBackend);
    ASSERT_NE(GetJobQueue(), nullptr);
    EXPECT_EQ(GetJobQueue()->GetWorkerCount(), 2);
    EXPECT_NE(GetSceneManagerPtr(), nullptr) << "the phase got that far";
    EXPECT_EQ(startUp.TakeFirstScene(), nullptr);
    startUp.Stop();
    ExpectEverythingDown(clock, hostBefore);
    EXPECT_STREQ(GetStreamingDataFolder().c_str(), "");
    startUp.Stop(); // nothing is up: nothing happens
    EXPECT_FALSE(IsRuntimeInitialized());
}

TEST(PlayerStartUp, ASecondStartWhileRunningIsRefused)
{
    VirtualClock clock;
    PlayerStartOptions options = OptionsOn("/tmp", &clock);
    options.hostBackend = "elsewhere";
    PlayerStartUp startUp;
    EXPECT_EQ(startUp.Start(options), PlayerStartStep::kHost);
    LogCapture capture;
    EXPECT_EQ(startUp.Start(options), PlayerStartStep::kRuntime);
    EXPECT_EQ(capture.Count("the player is started already"), 1u);
    EXPECT_TRUE(IsRuntimeInitialized()) << "the first start-up is left as it was";
    startUp.Stop();
    EXPECT_FALSE(IsRuntimeInitialized());
}

TEST(PlayerStartUp, EveryStepHasANameAndAFailureText)
{
    for (size_t i = 0; i < kPlayerStartStepCount; ++i)
    {
        EXPECT_STRNE(PlayerStartStepName(static_cast<PlayerStartStep>(i)), "unknown") << i;
        EXPECT_STRNE(PlayerStartFailureText(static_cast<PlayerStartStep>(i)), "") << i;
    }
    EXPECT_STREQ(PlayerStartStepName(PlayerStartStep::kHostGraphics), "host graphics");
    EXPECT_STREQ(PlayerStartFailureText(PlayerStartStep::kGraphics), "the graphics start-up failed");
    EXPECT_STREQ(PlayerStartFailureText(PlayerStartStep::kStarted), "");
}
} // namespace
