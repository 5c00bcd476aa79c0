// The input axis and its recentering: construction and validation, speed 0, acceleration to the
// maximum speed and deceleration to a stop, the slow-down in the last tenth of the range (not when
// wrapping), wrap or clamp beyond the ends, zero times, the named reader with an axis it lacks,
// recentering's snaps, wait, ease-in and short way round, and the legacy values taken once.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Pipeline/InputAxisState.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// Feeds the input axis and its recentering fixed numbers and compares the results with values
// worked out by hand. An axis gets its input either from m_InputAxisValue, set directly by a test,
// or from a named lookup that ends in AxisSource::ReadAxis; Update then turns the input into a
// speed and the speed into a value. Recentering keeps its own wait and velocity but moves a float
// that the test owns. The registry's reader delegate is shared state, so the test that replaces it
// puts the earlier one back at its end.
struct AxisSource : scripting::Object
{
    SCRIPTING_OBJECT(AxisSource, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/Tests/AxisSource.members.inc"
};
// Names are matched exactly, case included. A path that finds no value ends in Raise, so the
// function has no return after the last branch.
float AxisSource::ReadAxis(scripting::String* axis)
{
    std::string name;
    scripting::StringToUtf8(axis, name);
    if (name == "Mouse X")
        return 0.5f;
    if (name == "Mouse Y")
        return -1.0f;
    if (name == "Broken")
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "broken"));
    // The name goes into the message because the missing-axis test looks for "Input Axis
    // Nonexistent is not set up" in the log, behind the exception type's name.
    scripting::Raise(
        scripting::ExceptionNewArgument(("Input Axis " + name + " is not set up").c_str(), "axisName"));
}
// The same member list is included three times: inside the struct to declare, here to define, and
// at the end of the file to register. This pass needs the class name as the macro's value, while
// the other two are plain switches.
#define SCRIPTING_MEMBERS_DEFINE AxisSource
#include "Managed/Vevazuraduz/Pipeline/Tests/AxisSource.members.inc"

namespace
{
using Vevazuraduz::AxisRecentering;
using Vevazuraduz::InputAxisState;
using Vevazuraduz::VirtualCameraRegistry;

// Passes a null input name and false for both remaining flags, so an axis from here moves only on
// what a test writes to m_InputAxisValue, with its sign unchanged.
InputAxisState Axis(float minValue, float maxValue, bool wrap, float maxSpeed, float accel, float decel)
{
    InputAxisState axis{};
    axis.Construct(minValue, maxValue, wrap, false, maxSpeed, accel, decel, nullptr, false);
    return axis;
}

class InputAxisStateTest : public ScriptedEngineTest
{
};

// A new axis starts at the middle of its range: (-10 + 30) / 2 = 10. After Validate, the negative
// speed and times read 0.
TEST_F(InputAxisStateTest, ConstructionCentresAndValidationRepairs)
{
    InputAxisState axis{};
    axis.Construct(-10.0f, 30.0f, true, true, -5.0f, -1.0f, -2.0f, scripting::StringNew("Mouse X"), true);
    EXPECT_EQ(axis.m_Value, 10.0f);
    EXPECT_EQ(axis.m_InputAxisValue, 0.0f);
    EXPECT_TRUE(axis.get_RangeLocked());
    EXPECT_TRUE(axis.m_Wrap);
    EXPECT_TRUE(axis.m_InvertInput);
    // A maximum below the minimum is lifted to the minimum, -20 to -10, which leaves an empty
    // range and not a reversed one.
    axis.m_MaxValue = -20.0f;
    axis.Validate();
    EXPECT_EQ(axis.m_MaxSpeed, 0.0f);
    EXPECT_EQ(axis.m_AccelTime, 0.0f);
    EXPECT_EQ(axis.m_DecelTime, 0.0f);
    EXPECT_EQ(axis.m_MaxValue, -10.0f);
}

// Update's result says whether there was input, not whether the value moved. Input 1 at maximum
// speed 0 returns true ten times while the value stays at 50, the middle of 0 to 100. Input of
// 0.00005 is too small to count and returns false.
TEST_F(InputAxisStateTest, AtSpeedZeroTheValueStaysButInputIsReported)
{
    InputAxisState axis = Axis(0.0f, 100.0f, false, 0.0f, 0.1f, 0.1f);
    axis.m_InputAxisValue = 1.0f;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(axis.Update(0.1f));
    EXPECT_EQ(axis.m_Value, 50.0f);
    axis.m_InputAxisValue = 0.00005f;
    EXPECT_FALSE(axis.Update(0.1f));
}

TEST_F(InputAxisStateTest, AcceleratesTowardsMaxSpeedAndDeceleratesTowardsAStop)
{
    // A wide wrapping range keeps the ends out of it. Each frame closes dt / time of the gap to the
    // target speed, so after n frames the gap is (1 - dt / time)^n of the first.
    InputAxisState axis = Axis(-1.0e6f, 1.0e6f, true, 10.0f, 0.5f, 0.25f);
    axis.m_InputAxisValue = 1.0f;
    // The ratio is 0.01 / 0.5 = 0.02, so 0.98^n of the gap remains. After 200 frames that is about
    // 0.018, a speed near 9.82, which is why the check after the loop can ask for more than 9.8.
    const float dt = 0.01f;
    for (int n = 1; n <= 200; ++n)
    {
        const float before = axis.m_Value;
        (void)axis.Update(dt);
        const float expected = 10.0f * (1.0f - std::pow(1.0f - dt / 0.5f, static_cast<float>(n)));
        ASSERT_NEAR(axis.m_CurrentSpeed, expected, 1e-3f) << n;
        // The move is the new speed times dt, so the speed has to be updated before the value in
        // the same frame. The range is centred on 0, and values this small keep enough float
        // precision for the difference to be checked to 1e-3.
        ASSERT_NEAR(axis.m_Value - before, expected * dt, 1e-3f) << n;
    }
    EXPECT_GT(axis.m_CurrentSpeed, 9.8f);
    EXPECT_LE(axis.m_CurrentSpeed, 10.0f);
    // Released: the speed falls by dt / 0.25 of itself each frame, never below 0.
    axis.m_InputAxisValue = 0.0f;
    // Here the ratio is 0.01 / 0.25 = 0.04. After 100 frames 0.96^100, about 0.017 of the starting
    // speed, is left, just under the 0.02 asked for below.
    const float start = axis.m_CurrentSpeed;
    for (int n = 1; n <= 100; ++n)
    {
        (void)axis.Update(dt);
        ASSERT_NEAR(axis.m_CurrentSpeed, start * std::pow(1.0f - dt / 0.25f, static_cast<float>(n)), 1e-3f)
            << n;
        ASSERT_GE(axis.m_CurrentSpeed, 0.0f);
    }
    EXPECT_LT(axis.m_CurrentSpeed, 0.02f * start);
    // Full input the other way turns the speed round through zero.
    axis.m_InputAxisValue = -1.0f;
    // Even at the slower acceleration ratio, 0.98^100 leaves about 0.13 of the gap to -10, which
    // puts the speed near -8.7.
    for (int n = 0; n < 100; ++n)
        (void)axis.Update(dt);
    EXPECT_LT(axis.m_CurrentSpeed, -8.0f);
}

// With a time of 0 the ratio dt / time has no finite value, so the speed must jump to its target:
// -1 × 8 = -8, then 0 on release. A NaN or infinity that slipped into the value would fail the
// last check.
TEST_F(InputAxisStateTest, ZeroTimesChangeSpeedAtOnceWithoutDividingByZero)
{
    InputAxisState axis = Axis(-1000.0f, 1000.0f, true, 8.0f, 0.0f, 0.0f);
    axis.m_InputAxisValue = -1.0f;
    (void)axis.Update(0.1f);
    EXPECT_EQ(axis.m_CurrentSpeed, -8.0f);
    axis.m_InputAxisValue = 0.0f;
    (void)axis.Update(0.1f);
    EXPECT_EQ(axis.m_CurrentSpeed, 0.0f);
    EXPECT_TRUE(std::isfinite(axis.m_Value));
}

TEST_F(InputAxisStateTest, TheLastTenthSlowsDownUnlessWrapping)
{
    struct Case
    {
        bool wrap;
        float value;
        // The sign gives the direction of travel, and the limit shrinks only when moving towards
        // the near end.
        float speed;
        float expectedLimit;
    };
    // Range 0..100: the last tenth is 90..100; at 95 the limit is half the maximum speed.
    for (const Case& c :
         {Case{false, 95.0f, 10.0f, 5.0f}, Case{false, 5.0f, -10.0f, 5.0f}, Case{false, 50.0f, 10.0f, 10.0f},
          Case{true, 95.0f, 10.0f, 10.0f}, Case{false, 98.0f, -10.0f, 10.0f}})
    {
        // GetMaxSpeed is asked directly, with value and speed planted, so no Update disturbs them.
        // At 5 moving down the limit is 10 × 5 / 10 = 5; at 98 moving down the axis is leaving the
        // end and keeps the full 10.
        InputAxisState axis = Axis(0.0f, 100.0f, c.wrap, 10.0f, 0.0f, 0.0f);
        axis.m_Value = c.value;
        axis.m_CurrentSpeed = c.speed;
        EXPECT_NEAR(axis.GetMaxSpeed(), c.expectedLimit, 1e-4f) << c.value << " wrap " << c.wrap;
    }
}

// Wrapping shifts by the range's length: 365 - 360 = 5 and -5 + 360 = 355. Clamping stops at the
// end passed and also sets the speed to 0, even for -5, where a speed of 3 pointed back into the
// range.
TEST_F(InputAxisStateTest, BeyondTheEndsWrapOrClamp)
{
    struct Case
    {
        bool wrap;
        float value;
        float expected;
    };
    for (const Case& c : {Case{true, 365.0f, 5.0f}, Case{true, -5.0f, 355.0f}, Case{false, 365.0f, 360.0f},
                          Case{false, -5.0f, 0.0f}})
    {
        // The step of 0 used below means nothing travels, so any change to the value comes from
        // the range handling alone.
        InputAxisState axis = Axis(0.0f, 360.0f, c.wrap, 0.0f, 0.1f, 0.1f);
        axis.m_Value = c.value;
        axis.m_CurrentSpeed = 3.0f;
        (void)axis.Update(0.0f);
        EXPECT_FLOAT_EQ(axis.m_Value, c.expected) << c.value << " wrap " << c.wrap;
        if (!c.wrap)
        {
            EXPECT_EQ(axis.m_CurrentSpeed, 0.0f);
        }
    }
}

TEST_F(InputAxisStateTest, NamedAxesAreReadAndAMissingOneIsLoggedWithThePreviousValueKept)
{
    // Kept for the restore at the end. After the new reader is installed the test uses EXPECT and
    // not ASSERT, since a failed ASSERT would return early and leave the replacement in the
    // registry for later tests.
    Vevazuraduz::InputAxisReader* standard = VirtualCameraRegistry::get_ReadInputAxis();
    auto* source = static_cast<AxisSource*>(scripting::ObjectNew(AxisSource::ManagedClass()));
    ASSERT_NE(source, nullptr);
    // Binds the delegate to this source object; the method is looked up by name and by its
    // parameter count, 1.
    auto* reader = static_cast<Vevazuraduz::InputAxisReader*>(scripting::DelegateNew(
        Vevazuraduz::InputAxisReader::ManagedClass(), source,
        scripting::ClassGetMethodFromName(AxisSource::ManagedClass(), "ReadAxis", 1), nullptr));
    ASSERT_NE(reader, nullptr);
    VirtualCameraRegistry::set_ReadInputAxis(reader);
    InputAxisState axis{};
    // Both times are 0, so the first Update reaches full speed at once: input -1 × 10 × 0.1 s
    // moves the value from 0 to -1.
    axis.Construct(-100.0f, 100.0f, false, false, 10.0f, 0.0f, 0.0f, scripting::StringNew("Mouse Y"), false);
    EXPECT_TRUE(axis.Update(0.1f));
    EXPECT_EQ(axis.m_InputAxisValue, -1.0f);
    EXPECT_NEAR(axis.m_Value, -1.0f, 1e-5f);
    {
        LogCapture capture;
        // The reader's exception is caught within Update and logged. The old input of -1 stays in
        // force, so Update still returns true and the value moves another -1, to -2.
        axis.m_InputAxisName = scripting::StringNew("Nonexistent");
        EXPECT_TRUE(axis.Update(0.1f));
        EXPECT_EQ(axis.m_InputAxisValue, -1.0f);
        EXPECT_TRUE(capture.Contains("ArgumentException: Input Axis Nonexistent is not set up"));
        EXPECT_NEAR(axis.m_Value, -2.0f, 1e-5f);
    }
    // An empty name leaves a pushed-in value alone.
    axis.m_InputAxisName = scripting::StringNew("");
    axis.m_InputAxisValue = 0.25f;
    (void)axis.Update(0.1f);
    EXPECT_EQ(axis.m_InputAxisValue, 0.25f);
    VirtualCameraRegistry::set_ReadInputAxis(standard);
}

// A negative step marks a reset frame. It snaps 40 to 10 although CancelRecentering has just
// restarted the one-second wait.
TEST_F(InputAxisStateTest, RecenteringSnapsOnResetAndWhenItsTimeIsShort)
{
    AxisRecentering centre{};
    centre.Construct(true, 1.0f, 3.0f);
    // -1 marks a legacy slot that holds nothing.
    EXPECT_EQ(centre.m_LegacyHeadingDefinition, -1);
    float value = 40.0f;
    centre.CancelRecentering();
    centre.DoRecentering(value, -1.0f, 10.0f);
    EXPECT_EQ(value, 10.0f);
    // Recentering time / 3 at or below the step: a snap (once the wait is over).
    for (float time : {0.0f, 0.3f})
    {
        // With a step of 0.1, time 0 gives 0 / 3 = 0 and time 0.3 gives 0.1, the boundary itself.
        AxisRecentering quick{};
        quick.Construct(true, 0.0f, time);
        float v = 40.0f;
        quick.DoRecentering(v, 0.1f, -20.0f);
        EXPECT_EQ(v, -20.0f) << time;
    }
    // Disabled: nothing.
    AxisRecentering off{};
    off.Construct(false, 0.0f, 0.0f);
    float v = 40.0f;
    off.DoRecentering(v, -1.0f, 0.0f);
    EXPECT_EQ(v, 40.0f);
}

// From 170 to -170 the short way is +20 through 180, not -340. Ten frames of 0.02 s make 0.2 s,
// less than the 0.5 s wait; thirty more bring it to 0.8 s.
TEST_F(InputAxisStateTest, RecenteringWaitsThenEasesInTheShortWayRound)
{
    AxisRecentering centre{};
    centre.Construct(true, 0.5f, 3.0f);
    centre.CancelRecentering();
    float value = 170.0f;
    // Still waiting.
    RunFrames(10, 0.02);
    centre.DoRecentering(value, 0.02f, -170.0f);
    EXPECT_EQ(value, 170.0f);
    RunFrames(30, 0.02);
    // The wait is measured on the game clock from the last input, so the easing below means
    // nothing unless that clock has really passed it.
    ASSERT_GT(RazezAraruz::Time::get_time(), centre.mLastAxisInputTime + 0.5f);
    // Up through 180 (delta +20), each step no smaller than the last while easing in.
    float previousStep = 0.0f;
    for (int frame = 0; frame < 5; ++frame)
    {
        const float before = value;
        centre.DoRecentering(value, 0.02f, -170.0f);
        const float step = value - before;
        EXPECT_GT(step, 0.0f) << frame;
        EXPECT_GE(step, previousStep) << frame;
        // The bound is 0.4, a rate of 20 degrees a second. No frames run inside this loop, so the
        // easing advances by the step handed in.
        EXPECT_LT(step, 20.0f * 0.02f) << frame;
        previousStep = step;
    }
    EXPECT_GT(value, 170.0f);
    // Input cancels it: the wait starts again.
    centre.CancelRecentering();
    const float held = value;
    centre.DoRecentering(value, 0.02f, -170.0f);
    EXPECT_EQ(value, held);
    EXPECT_EQ(centre.mRecenteringVelocity, 0.0f);
}

// Both slots must be set before either is taken: with the heading alone at 2 the call returns
// false and the 2 stays. A successful take puts the slots back to -1, so the next call finds
// nothing.
TEST_F(InputAxisStateTest, LegacyValuesAreTakenOnce)
{
    AxisRecentering centre{};
    centre.Construct(true, 1.0f, 2.0f);
    std::int32_t heading = 7;
    std::int32_t strength = 7;
    EXPECT_FALSE(centre.TakeLegacyValues(heading, strength));
    EXPECT_EQ(heading, 7);
    centre.m_LegacyHeadingDefinition = 2;
    EXPECT_FALSE(centre.TakeLegacyValues(heading, strength));
    EXPECT_EQ(centre.m_LegacyHeadingDefinition, 2);
    centre.m_LegacyVelocityFilterStrength = 4;
    EXPECT_TRUE(centre.TakeLegacyValues(heading, strength));
    EXPECT_EQ(heading, 2);
    EXPECT_EQ(strength, 4);
    EXPECT_FALSE(centre.TakeLegacyValues(heading, strength));
    EXPECT_EQ(centre.m_LegacyHeadingDefinition, -1);
    // Negative times are raised to 0 by Validate.
    centre.m_RecenterWaitTime = -1.0f;
    centre.m_RecenteringTime = -2.0f;
    centre.Validate();
    EXPECT_EQ(centre.m_RecenterWaitTime, 0.0f);
    EXPECT_EQ(centre.m_RecenteringTime, 0.0f);
}
} // namespace
} // namespace enginetests

// The macro stands outside the namespace, so the class is named in full; the using line lets the
// included list use the namespace's names unqualified.
SCRIPTING_CLASS(enginetests::AxisSource, "ExportFixture", "AxisSource", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/Tests/AxisSource.members.inc"
}
