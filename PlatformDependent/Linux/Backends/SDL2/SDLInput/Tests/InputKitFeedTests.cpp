// The input kit's feed from the host's devices, over scripted pads and a key-state array (no SDL
// video needed): pad buttons and the stick reach their actions, two pads merge, the frame's own
// values stand, and the last-active controller follows the device in use.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/Backends/SDL2/SDLInput/InputKitFeed.h"

namespace
{
// Gives each test a fresh feed, one scripted pad at index 0 and a keyboard with nothing pressed.
// The scripted source is what lets the tests set controls without hardware.
class InputKitFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetControllerSource(ControllerSourceKind::kScripted));
        ASSERT_EQ(ConnectScriptedPad(ScriptedPadDesc{}), 0);
    }
    // The controller source is process-wide, so it is switched off again to keep one test's pads
    // out of the next.
    void TearDown() override { SetControllerSource(ControllerSourceKind::kAbsent); }

    static bool Has(const inputkit::FrameInput& frame, const std::string& action)
    {
        return std::find(frame.buttonsDown.begin(), frame.buttonsDown.end(), action) != frame.buttonsDown.end();
    }
    // A missing axis reads as 0, so this cannot tell an absent entry from a centred stick.
    static float Axis(const inputkit::FrameInput& frame, const std::string& action)
    {
        for (const auto& [name, value] : frame.axes)
            if (name == action)
                return value;
        return 0.0f;
    }

    InputKitFeed feed;
    // One byte per SDL scancode, so any SDL_SCANCODE value can index it directly.
    std::vector<std::uint8_t> keys = std::vector<std::uint8_t>(SDL_NUM_SCANCODES, 0);
};

// Walks the binding table itself, so a binding added there is covered without a change here.
// Triggers are pressed fully, well beyond the activity threshold.
TEST_F(InputKitFeedTest, PadButtonsReachTheirActions)
{
    for (const PadActionBinding& binding : kPadButtonBindings)
    {
        SCOPED_TRACE(binding.action);
        ASSERT_TRUE(SetScriptedPadControl(0, binding.control, 1.0f));
        inputkit::FrameInput frame;
        feed.AddDevices(frame);
        EXPECT_TRUE(Has(frame, binding.action));
        EXPECT_EQ(frame.buttonsDown.size(), 1u) << "only the pressed button's action";
        // The control is released before the next turn; left held, it would add a second action
        // and break the count of one.
        ASSERT_TRUE(SetScriptedPadControl(0, binding.control, 0.0f));
    }
}

// Strength is judged by magnitude, not sign: -0.8 on pad 1 beats 0.3 on pad 0, and the frame's own
// -0.9 beats the stick's 0.4. Confirm is both in the frame and pressed on the pad, yet must appear
// once.
TEST_F(InputKitFeedTest, TheStrongerStickOfTwoPadsAndTheFramesOwnValuesStand)
{
    ASSERT_EQ(ConnectScriptedPad(ScriptedPadDesc{}), 1);
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kLeftStickX, 0.3f));
    ASSERT_TRUE(SetScriptedPadControl(1, PadControl::kLeftStickX, -0.8f));
    ASSERT_TRUE(SetScriptedPadControl(1, PadControl::kLeftStickY, 0.4f));
    inputkit::FrameInput frame;
    frame.buttonsDown.push_back("Confirm");
    frame.axes.emplace_back(kMoveVerticalAction, -0.9f);
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kA, 1.0f));
    feed.AddDevices(frame);
    EXPECT_FLOAT_EQ(Axis(frame, kMoveHorizontalAction), -0.8f);
    EXPECT_FLOAT_EQ(Axis(frame, kMoveVerticalAction), -0.9f) << "the frame's stronger value stands";
    EXPECT_EQ(std::count(frame.buttonsDown.begin(), frame.buttonsDown.end(), "Confirm"), 1) << "not added twice";
}

TEST_F(InputKitFeedTest, TheLastActiveControllerFollowsTheDeviceInUse)
{
    struct Step
    {
        const char* what;
        float stickX;    // pad 0's left stick
        bool returnKey;  // held
        bool scripted;   // the frame carries its own change (to the custom controller)
        bool changed;
        inputkit::ControllerType type;
        int code;
    };
    // The order matters, because one feed runs through all the steps and each expects a change
    // relative to the controller remembered from the step before. In the fourth, the stick's 0.2
    // is under the 0.5 threshold, so Return wins. In the fifth, the stick is at 0.9 but the
    // frame's own change stands; the sixth then reports the pad as new because the custom
    // controller was remembered.
    const Step steps[] = {
        {"nothing in use", 0.0f, false, false, false, inputkit::ControllerType::kKeyboard, 0},
        {"a stick past the threshold", 0.9f, false, false, true, inputkit::ControllerType::kGamepad, kFeedGamepadCode},
        {"still the pad", 0.9f, false, false, false, inputkit::ControllerType::kGamepad, kFeedGamepadCode},
        {"a small stick is not use", 0.2f, true, false, true, inputkit::ControllerType::kKeyboard, 0},
        {"the script's own change", 0.9f, false, true, true, inputkit::ControllerType::kCustom, 0},
        {"the pad again", 0.9f, false, false, true, inputkit::ControllerType::kGamepad, kFeedGamepadCode},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kLeftStickX, step.stickX));
        keys[SDL_SCANCODE_RETURN] = step.returnKey ? 1 : 0;
        // A new frame for each step, so a change flag or button from the last one cannot satisfy
        // the checks.
        inputkit::FrameInput frame;
        if (step.scripted)
        {
            frame.controllerChanged = true;
            frame.controller = {inputkit::ControllerType::kCustom, 0};
        }
        // Keys are passed even when none is held, so a keyboard at rest must not take over from
        // the pad.
        feed.AddDevices(frame, keys.data(), static_cast<int>(keys.size()));
        EXPECT_EQ(frame.controllerChanged, step.changed);
        EXPECT_EQ(feed.Active().type, step.type);
        EXPECT_EQ(feed.Active().code, step.code);
        EXPECT_EQ(Has(frame, "Confirm"), step.returnKey);
    }
}

// The count passed first equals the up arrow's own index, so the last readable entry is the one
// before it. The byte is already set, which makes any read past the count show up as a move. The
// second call passes the full count and proves the key does work.
TEST_F(InputKitFeedTest, KeysPastTheStatesEndAreNotRead)
{
    keys[SDL_SCANCODE_UP] = 1;
    inputkit::FrameInput frame;
    feed.AddDevices(frame, keys.data(), SDL_SCANCODE_UP); // the array ends before the up arrow
    EXPECT_FALSE(Has(frame, "MoveDirection0"));
    feed.AddDevices(frame, keys.data(), static_cast<int>(keys.size()));
    EXPECT_TRUE(Has(frame, "MoveDirection0"));
}
} // namespace
