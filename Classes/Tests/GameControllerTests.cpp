/*
 * Checks how game pads turn into joystick keys and axes, first with scripted pads and then with
 * SDL virtual ones. A test connects pads, sets controls or motion, and calls UpdateJoysticks,
 * which carries the values into the InputManager where they are read back by key name or axis
 * number. Pads count from 0 where they are connected and from 1 where they are read. InputEndFrame
 * closes a frame, which separates a fresh press or release from a held key. The pad source, motion
 * clock and manager slot are global, so the fixture sets them up and puts them back.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Classes/iPhone_Sensors.h"
#include "PlatformDependent/Linux/GameController/GCController.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputManagerKeyCodes.h"
#include "Runtime/Interfaces/JoystickNameList.h"
#include "Tests/LogCapture.h"
#include "Tests/SdlVirtualPads.h"

namespace
{
// Motion rates come from time differences, so the tests move this clock by hand, in seconds.
double gClockNow = 0.0;
double FakeClock()
{
    return gClockNow;
}

class JoystickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the object tables and type registry come first, classes register into
        // them, and the types are initialized before an object is produced from one.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(InputManager::RegisterInputManagerClass());
        InitializeAllRuntimeTypes();
        Object* object = ProduceObjectFromType(nullptr, InputManager::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        input = static_cast<InputManager*>(object);
        SetManagerInContext(kManagerInputManager, input);
        ResetJoysticks();
        ASSERT_TRUE(SetControllerSource(ControllerSourceKind::kScripted));
        gClockNow = 100.0;
        SetJoystickMotionClock(FakeClock);
    }
    void TearDown() override
    {
        // Teardown runs backwards: pads and fake clock first, then the context slot is emptied
        // before the manager is deleted, so it never points at a deleted object. The tables the
        // manager was made with go last.
        SetControllerSource(ControllerSourceKind::kAbsent);
        ResetJoysticks();
        SetJoystickMotionClock(nullptr);
        SetManagerInContext(kManagerInputManager, nullptr);
        // Still null when SetUp failed before producing the manager, since gtest runs TearDown
        // even then.
        if (input != nullptr)
            DeleteObjectInternal(input);
        ClearManagerContext();
        DestroyObjectTablesAndTypeRegistry();
    }

    // True for as long as the key is held, while KeyDown below is true only in the frame of the
    // press.
    bool Key(const char* name) const { return input->GetKey(KeyNameToCode(name)); }
    bool KeyDown(const char* name) const { return input->GetKeyDown(KeyNameToCode(name)); }
    void NextFrame() const { input->InputEndFrame(); }

    // The index counts from 0, although the name prints it from 1. The size is what JoystickName
    // is told, so a test can ask for less than the buffer holds; it must not exceed 128.
    static std::string Name(int index, size_t size = 128)
    {
        char buffer[128] = {};
        JoystickName(index, buffer, size);
        return buffer;
    }

    InputManager* input = nullptr;
};

TEST_F(JoystickTest, AOnTheSecondPadSetsItsButtonTheAggregateAndTheAxis)
{
    ASSERT_EQ(ConnectScriptedPad({}), 0);
    ASSERT_EQ(ConnectScriptedPad({}), 1);
    ASSERT_TRUE(SetScriptedPadControl(1, PadControl::kA, 0.8f));
    UpdateJoysticks();
    EXPECT_EQ(JoystickCount(), 2);
    // Pad 1 reads as joystick 2. One control feeds three places: the pad's own button, the button
    // without a joystick number that merges the pads, and the axis of the same number, which keeps
    // the analog 0.8.
    EXPECT_TRUE(KeyDown("joystick 2 button 14"));
    EXPECT_TRUE(KeyDown("joystick button 14"));
    EXPECT_FALSE(Key("joystick 1 button 14"));
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(2, 14), 0.8f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 14), 0.0f);

    NextFrame();
    ASSERT_TRUE(SetScriptedPadControl(1, PadControl::kA, 0.0f));
    UpdateJoysticks();
    EXPECT_FALSE(Key("joystick 2 button 14"));
    EXPECT_FALSE(Key("joystick button 14")) << "the aggregate is cleared every update";
}

TEST_F(JoystickTest, ButtonsAndAxesFollowTheTableForBothProfiles)
{
    ScriptedPadDesc basic;
    basic.profile = GCProfile::kBasic;
    ASSERT_EQ(ConnectScriptedPad({}), 0);
    ASSERT_EQ(ConnectScriptedPad(basic), 1);
    struct Case
    {
        PadControl control;
        int button; // -1: an axis
        int axis;
        // What is set on the pad and what the axis then reads. They differ in sign for the stick y
        // axes: 0.75 on the left stick's y is reported as -0.75 on axis 1.
        float value, reported;
        // False for triggers and sticks; setting one of those on the basic pad has to be refused.
        bool basicHasIt;
    };
    // Buttons 4 to 15 share their number with an axis, while the sticks use axes 0 to 3 and press
    // nothing. A partial value still presses: the left trigger at 0.3 holds button 10.
    const Case cases[] = {
        {PadControl::kDpadUp, 4, 4, 1.0f, 1.0f, true},       {PadControl::kDpadRight, 5, 5, 1.0f, 1.0f, true},
        {PadControl::kDpadDown, 6, 6, 1.0f, 1.0f, true},     {PadControl::kDpadLeft, 7, 7, 1.0f, 1.0f, true},
        {PadControl::kLeftShoulder, 8, 8, 0.5f, 0.5f, true}, {PadControl::kRightShoulder, 9, 9, 1.0f, 1.0f, true},
        {PadControl::kLeftTrigger, 10, 10, 0.3f, 0.3f, false}, {PadControl::kRightTrigger, 11, 11, 1.0f, 1.0f, false},
        {PadControl::kY, 12, 12, 1.0f, 1.0f, true},          {PadControl::kB, 13, 13, 1.0f, 1.0f, true},
        {PadControl::kX, 15, 15, 1.0f, 1.0f, true},          {PadControl::kLeftStickX, -1, 0, 0.5f, 0.5f, false},
        {PadControl::kLeftStickY, -1, 1, 0.75f, -0.75f, false}, {PadControl::kRightStickX, -1, 2, -0.25f, -0.25f, false},
        {PadControl::kRightStickY, -1, 3, -0.5f, 0.5f, false},
    };
    for (const Case& c : cases)
    {
        for (size_t pad = 0; pad < 2; ++pad)
        {
            // Pad 0 has the extended profile and owns the full table; pad 1 is the basic one.
            const bool has = pad == 0 || c.basicHasIt;
            EXPECT_EQ(SetScriptedPadControl(pad, c.control, c.value), has) << c.axis;
            UpdateJoysticks();
            const int joystick = static_cast<int>(pad) + 1;
            if (has)
            {
                EXPECT_FLOAT_EQ(input->GetJoystickAxis(joystick, c.axis), c.reported) << "axis " << c.axis;
            }
            if (has && c.button >= 0)
            {
                const std::string key = "joystick " + std::to_string(joystick) + " button " + std::to_string(c.button);
                EXPECT_TRUE(Key(key.c_str())) << key;
            }
            // The control goes back to zero and the frame is closed, so a press from this case
            // can't satisfy the next one.
            SetScriptedPadControl(pad, c.control, 0.0f);
            UpdateJoysticks();
            NextFrame();
        }
    }
    // A basic pad's d-pad drives axes 0 and 1 (y negated).
    ASSERT_TRUE(SetScriptedPadControl(1, PadControl::kDpadUp, 1.0f));
    // The same press also gives 1.0 on axis 4, as in the table above; here it is read a second
    // time as the vertical axis.
    UpdateJoysticks();
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(2, 1), -1.0f);
}

TEST_F(JoystickTest, PauseEventsToggleAndAFifthPadNeverPauses)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ConnectScriptedPad({}), i);
    UpdateJoysticks(); // installs the pause handlers
    ASSERT_TRUE(PauseScriptedPad(0));
    UpdateJoysticks();
    EXPECT_TRUE(KeyDown("joystick 1 button 0"));
    EXPECT_TRUE(KeyDown("joystick button 0"));
    NextFrame();
    // No new pause came in, so this update lets the button go again.
    UpdateJoysticks();
    EXPECT_FALSE(Key("joystick 1 button 0")) << "one press per pause event";

    // Each pause flips a flag that the update reads: off to on, then on to off, so the update
    // finds nothing pressed.
    ASSERT_TRUE(PauseScriptedPad(1));
    ASSERT_TRUE(PauseScriptedPad(1));
    UpdateJoysticks();
    EXPECT_FALSE(Key("joystick 2 button 0")) << "two pauses between frames cancel out";

    NextFrame();
    // Index 4 is the fifth pad. The pause itself is accepted, but neither the pad's own button nor
    // the aggregate may show it.
    ASSERT_TRUE(PauseScriptedPad(4));
    UpdateJoysticks();
    EXPECT_FALSE(Key("joystick 5 button 0"));
    EXPECT_FALSE(Key("joystick button 0"));
}

TEST_F(JoystickTest, NamesTellProfileConnectionNumberAndVendor)
{
    ScriptedPadDesc forwarded;
    forwarded.vendor = "Forwarded Pad";
    forwarded.attached = true;
    ScriptedPadDesc wired;
    wired.profile = GCProfile::kBasic;
    wired.vendor = "Maker";
    ScriptedPadDesc wireless;
    wireless.attached = false;
    wireless.vendor = "Air";
    ScriptedPadDesc nameless;
    // Without a vendor the name still ends in "by " with nothing after it.
    nameless.hasVendor = false;
    for (const ScriptedPadDesc& desc : {forwarded, wired, wireless, nameless})
        ASSERT_GE(ConnectScriptedPad(desc), 0);
    EXPECT_EQ(Name(0), "[extended,unknown] joystick 1 by Forwarded Pad");
    EXPECT_EQ(Name(1), "[basic,wired] joystick 2 by Maker");
    EXPECT_EQ(Name(2), "[extended,wireless] joystick 3 by Air");
    EXPECT_EQ(Name(3), "[extended,unknown] joystick 4 by ");
    // Indexes past the last pad and below zero both give the fallback name and touch no pad.
    EXPECT_EQ(Name(4), "unknown");
    EXPECT_EQ(Name(-1), "unknown");
    // A size of 8 leaves room for seven characters and the terminator, so the name is cut after
    // the comma.
    EXPECT_EQ(Name(1, 8), "[basic,");

    dynamic_array<core::string> names;
    // The engine's list holds one entry per connected pad in index order, with no "unknown"
    // entries to fill it up.
    InputGetJoystickNames(names);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_STREQ(names[2].c_str(), "[extended,wireless] joystick 3 by Air");
}

TEST_F(JoystickTest, GravityRateOfASteadyRotationIsPositiveAndOfTheRightSize)
{
    ScriptedPadDesc desc;
    desc.hasMotion = true;
    ASSERT_EQ(ConnectScriptedPad(desc), 0);
    GCMotion motion;
    // The motion says that it has no rotation rate, so the rate has to be worked out from how
    // gravity turns between two samples.
    motion.answersHasAttitudeAndRotationRate = true;
    motion.hasAttitudeAndRotationRate = false;
    const double rate = 0.5; // radians per second about y
    const double dt = 1.0 / 60.0;
    for (int frame = 0; frame < 4; ++frame)
    {
        // Each frame turns gravity by 0.5 / 60, about 0.0083 radians, in 1/60 of a second; the
        // change over the time gives back 0.5 on axis 21. Axis 15 carries gravity's x itself.
        const double angle = 0.2 + rate * dt * frame;
        motion.gravity = {std::sin(angle), 0.0, -std::cos(angle)};
        ASSERT_TRUE(SetScriptedPadMotion(0, motion));
        UpdateJoysticks();
        const float x = input->GetJoystickAxis(1, 21);
        if (frame == 0)
            EXPECT_EQ(x, 0.0f) << "the first sample has no rate";
        else
            EXPECT_NEAR(x, rate, 1e-3) << "frame " << frame;
        EXPECT_NEAR(input->GetJoystickAxis(1, 15), std::sin(angle), 1e-6);
        gClockNow += dt;
    }
    // A clock that did not move gives no rate.
    gClockNow -= dt;
    // The clock is back at the time of the last sample, so no time has passed while gravity jumps
    // from 0.225 to 1.0 radians. The rate must come out as 0 and not as a division by zero.
    motion.gravity = {std::sin(1.0), 0.0, -std::cos(1.0)};
    ASSERT_TRUE(SetScriptedPadMotion(0, motion));
    UpdateJoysticks();
    EXPECT_EQ(input->GetJoystickAxis(1, 21), 0.0f);
    EXPECT_EQ(input->GetJoystickAxis(1, 23), 0.0f);
}

TEST_F(JoystickTest, MotionWithAGyroscopeIsReportedAsGiven)
{
    ScriptedPadDesc desc;
    desc.hasMotion = true;
    ASSERT_EQ(ConnectScriptedPad(desc), 0);
    GCMotion motion;
    motion.answersHasAttitudeAndRotationRate = false; // an older motion: treated as having both
    // Distinct numbers show which axis takes which component: the rate's y lands on 22, the
    // acceleration's z on 20 and the attitude's w on 27.
    motion.rotationRate = {1.0, 2.0, 3.0};
    motion.attitude = {0.0, 0.0, 0.6, 0.8};
    motion.userAcceleration = {0.1, 0.2, 0.3};
    ASSERT_TRUE(SetScriptedPadMotion(0, motion));
    // Button X and gravity x share axis 15. Motion wins the axis, which reads 0, but the button's
    // key state is kept apart and stays pressed.
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kX, 1.0f));
    UpdateJoysticks();
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 22), 2.0f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 20), 0.3f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 27), 0.8f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 15), 0.0f) << "gravity x overwrites button X's value";
    EXPECT_TRUE(Key("joystick 1 button 15"));
}

TEST_F(JoystickTest, APadThatDisappearsHasItsButtonsReleasedAndAxesZeroed)
{
    ASSERT_EQ(ConnectScriptedPad({}), 0);
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kA, 1.0f));
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kLeftStickX, 1.0f));
    UpdateJoysticks();
    ASSERT_TRUE(Key("joystick 1 button 14"));
    // Ends the frame of the press, so the release below is seen as an edge of its own.
    NextFrame();
    ASSERT_TRUE(DisconnectScriptedPad(0));
    UpdateJoysticks();
    EXPECT_FALSE(Key("joystick 1 button 14"));
    // The lost pad gives an ordinary key-up, so code that waits for a release isn't left hanging.
    EXPECT_TRUE(input->GetKeyUp(KeyNameToCode("joystick 1 button 14")));
    EXPECT_FALSE(Key("joystick button 14"));
    EXPECT_EQ(input->GetJoystickAxis(1, 0), 0.0f);
    EXPECT_EQ(JoystickCount(), 0);
}

TEST_F(JoystickTest, ScriptedValuesAreBoundedWithOneWarning)
{
    ASSERT_EQ(ConnectScriptedPad({}), 0);
    LogCapture log;
    // Sticks are held to -1..1 and triggers to 0..1, so 3.0 becomes 1.0 and -2.0 becomes 0.
    // Not-a-number can't be clamped and is refused. The three bad values together log one line.
    EXPECT_TRUE(SetScriptedPadControl(0, PadControl::kLeftStickX, 3.0f));
    EXPECT_TRUE(SetScriptedPadControl(0, PadControl::kRightTrigger, -2.0f));
    EXPECT_FALSE(SetScriptedPadControl(0, PadControl::kA, std::nanf("")));
    UpdateJoysticks();
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 11), 0.0f);
    EXPECT_EQ(log.Count("game controllers:"), 1u);
    EXPECT_FALSE(SetScriptedPadControl(3, PadControl::kA, 1.0f)) << "no pad there";
}

TEST_F(JoystickTest, AButtonPastTheTableIsAProgrammingError)
{
    LogCapture log;
    // Valid buttons run from 0 to BTN_COUNT - 1, so this is the first number out of range. It logs
    // the failed condition and must leave the aggregate alone.
    ReportAggregatedJoystickButton(1, BTN_COUNT, true);
    EXPECT_TRUE(log.Contains("buttonNum < BTN_COUNT"));
    UpdateJoysticks();
    EXPECT_FALSE(Key("joystick button 16")) << "nothing past the table joins the aggregate";
}

TEST_F(JoystickTest, WithoutTheFrameworkThereAreNoJoysticks)
{
    ASSERT_EQ(ConnectScriptedPad({}), 0);
    SetControllerSource(ControllerSourceKind::kAbsent);
    ResetJoysticks();
    // No pad drives this key; it is pressed by hand to show that an update writes the aggregated
    // buttons even when no pad source is present.
    input->SetKeyState(KeyNameToCode("joystick button 3"), true);
    NextFrame();
    UpdateJoysticks();
    EXPECT_EQ(JoystickCount(), 0);
    EXPECT_EQ(Name(0), "unknown");
    EXPECT_FALSE(Key("joystick button 3")) << "the aggregated buttons are still reported, released";
}

// SDL's game controllers over virtual joysticks, with the dummy video driver: no display, no device.
class SdlJoystickTest : public JoystickTest
{
protected:
    void SetUp() override
    {
        // SDL picks its video driver when it starts, so the variable has to be set before the SDL
        // source is chosen below.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        JoystickTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function; without this check
        // the setup would go on with a missing manager.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SetControllerSource(ControllerSourceKind::kSDL2)) << SDL_GetError();
    }

    // A virtual gamepad; its joystick, opened to drive it.
    SDL_Joystick* Attach() { return AttachVirtualGamepad("Virtual Pad"); }
};

TEST_F(SdlJoystickTest, VirtualPadsReachTheJoysticks)
{
    SDL_Joystick* first = Attach();
    SDL_Joystick* second = Attach();
    ASSERT_NE(first, nullptr) << SDL_GetError();
    ASSERT_NE(second, nullptr) << SDL_GetError();
    UpdateJoysticks();
    ASSERT_EQ(JoystickCount(), 2);
    // rfind with position 0 can match only at the start, so a result of 0 means the name begins
    // with this text.
    EXPECT_EQ(Name(0).rfind("[extended,", 0), 0u) << Name(0);
    EXPECT_NE(Name(0).find("joystick 1 by Virtual Pad"), std::string::npos) << Name(0);

    ASSERT_EQ(SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1), 0);
    // -32768 is the lowest raw value and means up in SDL. The scaled result is checked against
    // -0.99 and not compared exactly.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTY, -32768), 0);
    UpdateJoysticks();
    EXPECT_TRUE(Key("joystick 2 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(2, 14), 1.0f);
    EXPECT_LT(input->GetJoystickAxis(1, 1), -0.99f) << "left stick up";

    NextFrame();
    // Start stays down through both updates that follow, yet only the change to pressed counts as
    // a pause.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_START, 1), 0);
    UpdateJoysticks();
    EXPECT_TRUE(KeyDown("joystick 1 button 0")) << "start is a pause event";
    NextFrame();
    UpdateJoysticks();
    EXPECT_FALSE(Key("joystick 1 button 0")) << "held, it pauses once";

    ASSERT_TRUE(DetachVirtualGamepad(second)) << SDL_GetError();
    UpdateJoysticks();
    EXPECT_EQ(JoystickCount(), 1);
    EXPECT_FALSE(Key("joystick 2 button 14")) << "a pad that left has its buttons released";
    SDL_JoystickClose(first);
}
} // namespace
