// The gui scene (Tools/Scenes/gui.json and its touch script) played by the player as a process: the
// panel's OnGUI draws in the built-in skin the data builder wrote, its button and toggle take the
// touches; without the skin in the default resources the miss is reported once and the panel still
// works in a skin made in code, never a crash.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Player/Tests/PlayerTestData.h"
#include "Tests/BuildPaths.h"

namespace
{
constexpr int kPlayerDeadlineSeconds = 240;
constexpr char kDefaultResources[] = "durez default resources";
constexpr char kSkinMissing[] = "Failed to find default skin in editor resources!";

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct Rgb
{
    int r, g, b;
};
Rgb RgbAt(const FrameImage& frame, int x, int y)
{
    const uint32_t pixel = frame.PixelAt(x, y);
    return Rgb{int(pixel >> 24), int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF)};
}

class PlayerGuiScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        const ChildProcessResult built = RunChildProcess(
            EngineBuildPath("PLAYER_DATA_BUILDER_PATH"),
            {EngineBuildPath("GUI_SCENE_DESCRIPTION"), folder.Path()}, kPlayerDataBuilderDeadlineSeconds);
        ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    }

    // Plays the touch script; the last presented frame goes to `last`.
    ChildProcessResult Play(FrameImage& last)
    {
        const ChildProcessResult run = RunChildProcess(
            EngineBuildPath("VANTOREL_PATH"),
            {"--data-dir", folder.Path() + "/Data", "--virtual-clock", "--workers", "1", "--input-script",
             EngineBuildPath("GUI_SCENE_INPUT"), "--write-frames", frames.Path()},
            kPlayerDeadlineSeconds);
        int newest = 0;
        for (const auto& entry : std::filesystem::directory_iterator(frames.Path()))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind("frame-", 0) == 0)
                newest = std::max(newest, std::atoi(name.c_str() + 6));
        }
        EXPECT_GT(newest, 0) << run.out;
        EXPECT_TRUE(
            ReadFramePNG((frames.Path() + "/frame-" + std::to_string(newest) + ".png").c_str(), last));
        return run;
    }

    TemporaryDirectory folder{"player-gui"};
    TemporaryDirectory frames{"player-gui-frames"};
};
} // namespace

TEST_F(PlayerGuiScene, ThePanelDrawsInTheBuiltinSkinAndTakesBothTouches)
{
    FrameImage last;
    const ChildProcessResult run = Play(last);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(InOrder(run.out, {"GuiPanel button clicked", "GuiPanel toggle on"}));
    const std::string all = run.out + run.err;
    EXPECT_EQ(Count(all, kSkinMissing), 0u) << all;
    EXPECT_EQ(Count(all, "is missing!"), 0u) << all;
    EXPECT_EQ(Count(all, "Recursive Serialization"), 0u) << all;
    ASSERT_EQ(last.width, 750);
    ASSERT_EQ(last.height, 1334);
    // GUI points are pixels here: the clear colour outside the panel, the skin's greys on the box and
    // the button, the switched-on toggle's blue centre.
    const Rgb clear = RgbAt(last, 600, 700);
    const Rgb box = RgbAt(last, 220, 100);
    const Rgb button = RgbAt(last, 220, 205);
    const Rgb toggle = RgbAt(last, 220, 300);
    EXPECT_GT(clear.b, clear.r + 20);
    // The box is a dark grey over the blue clear, the button a lighter opaque grey.
    for (const Rgb& grey : {box, button})
    {
        EXPECT_LE(std::abs(grey.r - grey.g), 8);
        EXPECT_LE(std::abs(grey.r - grey.b), 12);
    }
    EXPECT_LT(box.b, clear.b - 10);
    EXPECT_GT(button.r, box.r + 20);
    EXPECT_GT(toggle.b, toggle.r + 60);
    EXPECT_GT(toggle.b, 150);
}

TEST_F(PlayerGuiScene, WithoutTheSkinTheMissIsReportedOnceAndThePanelStillWorks)
{
    // The default resources of a folder without scripts, which carry no skin.
    TemporaryDirectory plain{"player-gui-plain"};
    ASSERT_EQ(BuildPlayerTestData(plain), "");
    std::filesystem::copy_file(plain.Path() + "/Data/" + kDefaultResources,
                               folder.Path() + "/Data/" + kDefaultResources,
                               std::filesystem::copy_options::overwrite_existing);
    FrameImage last;
    const ChildProcessResult run = Play(last);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(InOrder(run.out, {"GuiPanel button clicked", "GuiPanel toggle on"}));
    EXPECT_EQ(Count(run.out + run.err, kSkinMissing), 1u) << run.out << run.err;
    // Nothing is drawn in a skin of empty styles: the button's place shows the clear colour.
    const uint32_t clear = last.PixelAt(600, 700);
    EXPECT_EQ(last.PixelAt(220, 205), clear);
}
