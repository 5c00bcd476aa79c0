// The input wrappers: the stick's quadrants around the dead zone, the gateway without a kit or a
// player, scripted kit input reaching GameInput (buttons ignored under controller code 20), the
// action names in the kit's built-in map, and the stick-angle diagnostic across the +-180 seam.

#include <gtest/gtest.h>

#include <string>

#include "Game/Flow/GameInput.h"
#include "Game/Flow/Tests/FlowTestSupport.h"
#include "Game/Services/DebugOverlay.h"
#include "InputKit/InputKit.h"

namespace flowtests
{
namespace
{
// The kit's built-in map is a process-lifetime table: made before the first test.
[[maybe_unused]] const inputkit::ActionMap& g_DefaultMap = inputkit::DefaultActionMap();

// Runs the diagnostic once and throws away whatever text it left, so the first test to read the
// overlay does not start with leftovers.
void WarmUpOverlay()
{
    Game::VirtualInput::TrackAngle(0.0f);
    Game::DebugOverlay::TakeFrameText();
}
// The bool's value is never read; its initializer is what registers the warm-up, during static
// initialization.
[[maybe_unused]] const bool g_OverlayWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpOverlay);

class GameInputTest : public FlowTest
{
protected:
    // The kit is reached through one global accessor, so an install outlives the test that made
    // it. Uninstalling here lets the absent-kit expectations hold whatever order the tests run in.
    void TearDown() override
    {
        inputkit::GetKit().Uninstall();
        FlowTest::TearDown();
    }
    // Feeds the kit one complete frame: a button left out of the list is up, and both axes are
    // sent even when zero, so a bare call recentres the stick. A negative code reports no
    // controller change; zero would count as a code.
    static void Frame(std::vector<std::string> buttons, float a = 0.0f, float b = 0.0f, std::int32_t code = -1)
    {
        inputkit::FrameInput frame;
        frame.buttonsDown = std::move(buttons);
        frame.axes = {{Game::GameInput::ActionName(Game::GameInput::kMoveX), a},
                      {Game::GameInput::ActionName(Game::GameInput::kMoveY), b}};
        if (code >= 0)
        {
            frame.controllerChanged = true;
            frame.controller = {inputkit::ControllerType::kGamepad, code};
        }
        inputkit::GetKit().BeginFrame(frame);
    }
};

TEST_F(GameInputTest, TheStickFallsIntoOneOfFourQuadrants)
{
    struct Case
    {
        float a, b;
        std::int32_t expected;
    };
    // The sign of each axis picks the quadrant, with zero a falling on the negative side and zero
    // b on the positive: (0, 0.5) gives 0, but (0.5, 0) gives 1. The dead zone is tested per axis,
    // not by length: (0.1, -0.1) is about 0.14 long and still gives -1, while 0.11 on one axis is
    // enough.
    const Case cases[] = {
        {0.05f, 0.08f, -1}, {0.0f, 0.5f, 0},   {0.5f, -0.01f, 2}, {-0.5f, 0.0f, 0}, {0.5f, 0.0f, 1},
        {-0.5f, -0.5f, 3},  {0.1f, -0.1f, -1}, {0.0f, 0.0f, -1},  {0.11f, 0.0f, 1}, {0.0f, -0.2f, 3},
        {-0.1f, 0.2f, 0},   {1.0f, 1.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::GameInput::DirectionOf(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

TEST_F(GameInputTest, WithoutAKitOrAPlayerNoReaderActs)
{
    // The absent kit: no collection at all.
    EXPECT_EQ(Game::GameInput::Player(), nullptr);
    EXPECT_EQ(Game::GameInput::Direction(), -1);
    EXPECT_FALSE(Game::GameInput::IsPressed(Game::GameInput::kConfirm));
    EXPECT_EQ(Game::GameInput::GetAxis(Game::GameInput::kMoveX), 0.0f);
    EXPECT_EQ(Game::GameInput::get_ActiveControllerCode(), 0);
    EXPECT_FALSE(Game::GameInput::get_SuppressClickSound());

    // A kit whose player 0 is not configured.
    inputkit::GetKit().Install("", 0);
    // The button is down and the stick is well outside the dead zone, so the neutral results below
    // come from the missing player and not from idle input.
    Frame({"Confirm"}, 0.8f, 0.8f);
    EXPECT_EQ(Game::GameInput::Player(), nullptr);
    EXPECT_EQ(Game::GameInput::Direction(), -1);
    EXPECT_FALSE(Game::GameInput::IsPressed(Game::GameInput::kConfirm));
}

TEST_F(GameInputTest, ScriptedKitInputReachesTheGateway)
{
    inputkit::GetKit().Install("");
    ASSERT_NE(Game::GameInput::Player(), nullptr);
    Frame({"Confirm", "Undo"}, 0.6f, -0.4f);
    EXPECT_TRUE(Game::GameInput::IsPressed(Game::GameInput::kConfirm));
    EXPECT_TRUE(Game::GameInput::IsPressed(Game::GameInput::kUndo));
    EXPECT_FALSE(Game::GameInput::IsPressed(Game::GameInput::kBack));
    EXPECT_FALSE(Game::GameInput::IsPressed(Game::GameInput::kMoveX)) << "an axis is never pressed";
    // An index that names no action reads as not pressed.
    EXPECT_FALSE(Game::GameInput::IsPressed(99));
    EXPECT_EQ(Game::GameInput::Direction(), 2);
    EXPECT_FLOAT_EQ(Game::GameInput::GetAxis(Game::GameInput::kMoveY), -0.4f);

    // Confirm was already down in the previous frame, so this one has no new press. The default
    // axes bring the direction back to -1.
    Frame({"Confirm"});
    EXPECT_FALSE(Game::GameInput::IsPressed(Game::GameInput::kConfirm)) << "held, not pressed again";
    EXPECT_EQ(Game::GameInput::Direction(), -1);

    // Under controller code 20 buttons read as not pressed; the stick still reads.
    Frame({"Back"}, -0.5f, 0.5f, Game::GameInput::kIgnoreButtonsCode);
    EXPECT_EQ(Game::GameInput::get_ActiveControllerCode(), 20);
    EXPECT_FALSE(Game::GameInput::IsPressed(Game::GameInput::kBack));
    EXPECT_EQ(Game::GameInput::Direction(), 0);
    // This empty frame does two jobs: it replaces code 20 and it releases Back. Without the
    // release, Back would still be held in the next frame and would not count as a new press.
    Frame({}, 0.0f, 0.0f, Game::GameInput::kGamepadCode);
    Frame({"Back"});
    EXPECT_TRUE(Game::GameInput::IsPressed(Game::GameInput::kBack));
}

TEST_F(GameInputTest, EveryActionIsInTheKitsBuiltInMapWithItsKind)
{
    // The kind check relies on numbering: axis actions come first, up to kMoveY, and buttons
    // follow. A new axis placed after kMoveY would fail here.
    for (std::int32_t action = 0; action < Game::GameInput::kActionCount; ++action)
    {
        const inputkit::Action* found = inputkit::DefaultActionMap().Find(Game::GameInput::ActionName(action));
        ASSERT_NE(found, nullptr) << action;
        EXPECT_EQ(found->kind, action <= Game::GameInput::kMoveY ? inputkit::ActionKind::kAxis
                                                                  : inputkit::ActionKind::kButton)
            << action;
    }
    // Out-of-range indexes on both sides must give an empty string; a null pointer would fail this
    // comparison.
    EXPECT_STREQ(Game::GameInput::ActionName(16), "");
    EXPECT_STREQ(Game::GameInput::ActionName(-1), "");
}

TEST_F(GameInputTest, TheAngleChangeIsCarriedAcrossTheSeam)
{
    struct Case
    {
        float last, angle, delta;
    };
    // A change passing the seam is taken the short way round: 170 to -170 is -340 raw, and adding
    // 360 gives 20. Changes within half a turn, such as 100 to 0, stay as they are.
    const Case cases[] = {
        {170.0f, -170.0f, 20.0f}, {-170.0f, 170.0f, -20.0f}, {10.0f, 30.0f, 20.0f},
        {-45.0f, 45.0f, 90.0f},   {0.0f, -80.0f, -80.0f},    {100.0f, 0.0f, -100.0f},
    };
    for (const Case& c : cases)
    {
        // Setting the last angle first keeps each case independent of the one before, since
        // TrackAngle overwrites it.
        Game::VirtualInput::set_LastAngle(c.last);
        Game::VirtualInput::TrackAngle(c.angle);
        EXPECT_FLOAT_EQ(Game::VirtualInput::get_AngleDelta(), c.delta) << c.last << " to " << c.angle;
        EXPECT_FLOAT_EQ(Game::VirtualInput::get_LastAngle(), c.angle);
    }
    // Drops the text the loop produced, so the comparison below sees a single line.
    Game::DebugOverlay::TakeFrameText();
    Game::VirtualInput::set_LastAngle(170.0f);
    Game::VirtualInput::TrackAngle(-170.0f);
    EXPECT_EQ(Utf8(Game::DebugOverlay::TakeFrameText()), "Stick angle change: 20\n");
    EXPECT_EQ(Utf8(Game::DebugOverlay::get_FrameText()), "");
    // Angles are measured from the positive second axis towards the positive first, and straight
    // down is +180, not -180.
    EXPECT_FLOAT_EQ(Game::VirtualInput::AngleOf(1.0f, 0.0f), 90.0f);
    EXPECT_FLOAT_EQ(Game::VirtualInput::AngleOf(0.0f, -1.0f), 180.0f);
}

TEST_F(GameInputTest, TheDiagnosticIsOneHiddenObjectKeptAcrossScenes)
{
    Game::VirtualInput* instance = Game::VirtualInput::get_Instance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Game::VirtualInput::get_Instance(), instance);
    EXPECT_EQ(static_cast<std::int32_t>(instance->get_gameObject()->get_hideFlags()), 3);
    // The object is kept across scenes, so a scene change would not remove it; the test destroys
    // it itself.
    RazezAraruz::Object::DestroyImmediate(instance->get_gameObject());
    Game::DebugOverlay::TakeFrameText();
}
} // namespace
} // namespace flowtests
