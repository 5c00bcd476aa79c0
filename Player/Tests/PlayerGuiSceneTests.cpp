// The gui scene (Tools/Scenes/gui.json and its touch script) played by the player as a process: the
// panel's OnGUI draws in the built-in skin the data builder wrote, its button and toggle take the
// touches; without the skin in the default resources the miss is reported once and the panel still
// works in a skin made in code, never a crash. The gui-layout scene the same way: its panel placed by
// the automatic layout, its second button and toggle touched, its label turned about its centre.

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
    // The build paths of the scene's description and touch script.
    explicit PlayerGuiScene(const char* description = "GUI_SCENE_DESCRIPTION",
                            const char* input = "GUI_SCENE_INPUT")
        : description(description), input(input)
    {
    }
    void SetUp() override
    {
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        const ChildProcessResult built =
            RunChildProcess(EngineBuildPath("PLAYER_DATA_BUILDER_PATH"),
                            {EngineBuildPath(description), folder.Path()}, kPlayerDataBuilderDeadlineSeconds);
        ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    }

    // Plays the touch script; the last presented frame goes to `last`.
    ChildProcessResult Play(FrameImage& last)
    {
        return PlayAndReadLastFrame(folder.Path() + "/Data", EngineBuildPath(input), frames.Path(), last,
                                    kPlayerDeadlineSeconds);
    }

    const char* description;
    const char* input;
    TemporaryDirectory folder{"player-gui"};
    TemporaryDirectory frames{"player-gui-frames"};
};

class PlayerGuiLayoutScene : public PlayerGuiScene
{
protected:
    PlayerGuiLayoutScene() : PlayerGuiScene("GUI_LAYOUT_SCENE_DESCRIPTION", "GUI_LAYOUT_SCENE_INPUT") {}
};

bool IsGrey(const Rgb& c)
{
    return std::abs(c.r - c.g) <= 8 && std::abs(c.r - c.b) <= 12;
}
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
    EXPECT_TRUE(IsGrey(box));
    EXPECT_TRUE(IsGrey(button));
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

TEST_F(PlayerGuiLayoutScene, ThePanelIsLaidOutTurnedAndItsSecondButtonTakesTheTouch)
{
    FrameImage last;
    const ChildProcessResult run = Play(last);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Count(run.out, "GuiLayoutPanel button 2 clicked"), 1u) << run.out;
    EXPECT_EQ(Count(run.out, "GuiLayoutPanel button 1 clicked"), 0u) << run.out;
    const std::string all = run.out + run.err;
    EXPECT_EQ(Count(all, "Exception"), 0u) << all;
    ASSERT_EQ(last.width, 750);
    ASSERT_EQ(last.height, 1334);
    // The box at (40, 80), 420 wide: its grey right of the wrapped label's last line, above the buttons;
    // the second button a lighter grey in the right half of the row, below its word; the toggle below
    // the row switched on (blue).
    const Rgb clear = RgbAt(last, 600, 700);
    const Rgb box = RgbAt(last, 430, 122);
    const Rgb second = RgbAt(last, 400, 190);
    const Rgb toggle = RgbAt(last, 254, 216);
    EXPECT_GT(clear.b, clear.r + 20);
    EXPECT_TRUE(IsGrey(box));
    EXPECT_TRUE(IsGrey(second));
    EXPECT_LT(box.b, clear.b - 10);
    EXPECT_GT(toggle.b, toggle.r + 60);
    // The label's 300 x 60 box below the panel, turned 30 degrees about its centre (193, 329): a
    // point along its turned length is covered, a corner of the unturned rect is not.
    EXPECT_TRUE(IsGrey(RgbAt(last, 314, 399)));
    EXPECT_TRUE(IsGrey(RgbAt(last, 193, 329)));
    const Rgb corner = RgbAt(last, 60, 350);
    EXPECT_EQ(corner.r, clear.r);
    EXPECT_EQ(corner.g, clear.g);
    EXPECT_EQ(corner.b, clear.b);
}
