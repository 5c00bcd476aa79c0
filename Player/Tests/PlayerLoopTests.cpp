// The player's frame loop on the game's data (Tools/Game/game.json, written by the data builder) at
// the game's target frame rate, on the virtual clock ("--virtual-clock"): the display link's
// deadlines are reached at once, so the clock's reading after a number of frames is the pacing
// itself, free of the machine's speed. Without a save the game asks for 60 frames a second; with the
// reduced frame rate stored in its save, for 30. The game's time follows the clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
constexpr int kDeadlineSeconds = 300;
constexpr int kFrames = 300;
// The first frames show the game view at launch, before the link's grid starts.
constexpr int kLaunchFrames = 3;

struct ClockLine
{
    bool found = false;
    double clock = 0.0;
    double gameTime = 0.0;
    int frames = 0;
    int rate = 0;
};

ClockLine ReadClockLine(const std::string& out)
{
    ClockLine line;
    const size_t at = out.find("vantorel: virtual clock at ");
    if (at == std::string::npos)
        return line;
    line.found = std::sscanf(out.c_str() + at,
                             "vantorel: virtual clock at %lf s, game time %lf s after %d frames, the display link at "
                             "%d frames a second",
                             &line.clock, &line.gameTime, &line.frames, &line.rate) == 4;
    return line;
}

class PlayerLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        folder.UseAsUserFolders();
        ASSERT_EQ(BuildGameTestData(folder), "");
    }
    ClockLine Run()
    {
        const ChildProcessResult run =
            RunChildProcess(kPlayer,
                            {"--data-dir", folder.Path() + "/game/Data", "-batchmode", "--virtual-clock", "--frames",
                             std::to_string(kFrames)},
                            kDeadlineSeconds);
        EXPECT_TRUE(run.started) << run.error;
        EXPECT_FALSE(run.timedOut) << run.out;
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const ClockLine line = ReadClockLine(run.out);
        EXPECT_TRUE(line.found) << run.out;
        return line;
    }
    void StoreLowFrameRate() const
    {
        std::filesystem::create_directories(folder.Path() + "/data/vantorel");
        folder.Write("data/vantorel/SaveFile.json",
                     R"({"option_low_frame_rate":{"__type":"System.Boolean,mscorlib","value":true}})");
    }

    TemporaryDirectory folder{"player-loop"};
};

TEST_F(PlayerLoop, FramesFollowTheGamesTargetFrameRate)
{
    for (const int rate : {60, 30})
    {
        SCOPED_TRACE(rate);
        if (rate == 30)
            StoreLowFrameRate();
        const ClockLine line = Run();
        ASSERT_TRUE(line.found);
        EXPECT_EQ(line.rate, rate);
        EXPECT_EQ(line.frames, kFrames);
        // Every frame after the launch's is one interval of the rate later than the one before.
        EXPECT_NEAR(line.clock, static_cast<double>(kFrames - kLaunchFrames) / rate, 0.5 / rate);
        EXPECT_NEAR(line.gameTime, line.clock, 2.0 / rate) << "the game's time follows the clock";
    }
}
} // namespace
