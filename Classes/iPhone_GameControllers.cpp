// The game-controller half of the sensor glue (iPhone_Sensors.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Classes/iPhone_Sensors.h"
#include "PlatformDependent/Linux/GameController/GCController.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputManagerKeyCodes.h"
#include "Runtime/Interfaces/JoystickNameList.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// List positions that have a pause flag, 0 to 3. A controller further down the list always has its
// pause button reported as up.
constexpr int kPausePositions = 4;
// Joysticks the key table has rows for; keys of higher numbers have no code and are not reported.
constexpr int kMaxTrackedJoysticks = kJoystickRowCount - 1;
// ReportMotion writes the highest axis, 15 + 12 = 27. ReleaseVanished zeroes axes 0 to 27, so this
// count has to grow with any axis added above them.
constexpr int kAxesPerJoystick = 28;
// Seconds from the Unix epoch to the reference date (2001-01-01 00:00:00 UTC).
constexpr double kReferenceDateOffset = 978307200.0;
constexpr size_t kJoystickNameBuffer = 128;

struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// The one state the joystick functions share. InitJoysticks fills the look-ups once,
// UpdateJoysticks rebuilds the pressed keys on each call, and the pause flags carry an event from
// the controllers' handler to the next update.
struct JoystickState
{
    bool initialized = false;
    GCControllerClass* controllerClass = nullptr;
    int32_t aggregatedCodes[BTN_COUNT] = {};
    // The codes of "joystick J button N" for the joysticks the key table has, resolved once.
    int32_t buttonCodes[kMaxTrackedJoysticks + 1][BTN_COUNT] = {};
    // True once a joystick has reported the button down in the current update. UpdateJoysticks
    // clears the array first and sends it last.
    bool aggregatedPressed[BTN_COUNT] = {};
    uint8_t paused[kPausePositions] = {};
    Quat lastAttitude;
    // 0 means that no sample is stored yet; GravityRate then reports no rate.
    double lastSampleTime = 0.0;
    double (*clock)() = nullptr;
    // Buttons reported down last frame per joystick (bit n for button n), so that a controller that
    // leaves the list has its keys released and its axes zeroed.
    uint32_t reportedDown[kMaxTrackedJoysticks + 1] = {};
    // The length of the controller list at the last update, against which ReleaseVanished finds
    // the joysticks that are gone.
    int reportedCount = 0;
};

JoystickState& Joysticks()
{
    static JoystickState state;
    return state;
}

double WallClockSinceReferenceDate()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // With tv_sec 978307201 and tv_nsec 500000000 the result is 1.5 seconds.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - kReferenceDateOffset;
}

double Now()
{
    const JoystickState& state = Joysticks();
    return state.clock != nullptr ? state.clock() : WallClockSinceReferenceDate();
}

// The engine's input takes each key and axis the controllers report.
void SetKey(int32_t code, bool pressed)
{
    InputSetKeyState(code, pressed);
}

void SetAxis(int joystick, int axis, float value)
{
    InputSetJoystickAxis(joystick, axis, value);
}

int32_t LookUpButtonKeyCode(int joystick, int button)
{
    char name[64];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    return KeyNameToCode(name);
}

// Resolved once by name at the first update; joysticks past the key table have no code.
int32_t ButtonKeyCode(int joystick, int button)
{
    // Row 0 stays unused because joysticks count from 1. The rows hold zeros until InitJoysticks
    // has run. Numbers outside the table are looked up by name on each call.
    if (joystick >= 1 && joystick <= kMaxTrackedJoysticks && button >= 0 && button < BTN_COUNT)
        return Joysticks().buttonCodes[joystick][button];
    return LookUpButtonKeyCode(joystick, button);
}

// The pause handler: the controller's position in the list toggles that position's flag.
void OnControllerPaused(GCController* controller)
{
    JoystickState& state = Joysticks();
    // ResetJoysticks clears the class but takes no handler off a controller, so a pause can arrive
    // while there is no list to search.
    if (state.controllerClass == nullptr)
        return;
    const std::vector<GCController*>& list = state.controllerClass->controllers();
    for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kPausePositions); ++i)
        if (list[i] == controller)
        {
            // A toggle, not a set: two pauses between two updates cancel out, and the next update
            // sees none.
            state.paused[i] ^= 1;
            return;
        }
}

// The Hamilton product a x b. It is not commutative, so the order of the arguments matters to
// GravityRate.
Quat Multiply(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The conjugate divided by the squared length, which also inverts a quaternion that is not of unit
// length. The zero quaternion has no inverse and gives the identity instead of a division by zero.
Quat Inverse(const Quat& q)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n <= 0.0f)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

// Estimates an attitude from gravity alone, as the shortest rotation that takes the measured
// direction to (0, 0, -1). Gravity says nothing about a turn around itself, so z of the general
// result is 0. A vector too short to have a direction gives the identity.
Quat AttitudeFromGravity(float gx, float gy, float gz)
{
    const float length = std::sqrt(gx * gx + gy * gy + gz * gz);
    if (length < 1.1920929e-07f)
        return {};
    const float nx = gx / length, ny = gy / length, nz = gz / length;
    const float d = -nz;
    if (d >= 0.999999f)
        return {};
    if (d < -0.999999f)
        return {0.0f, 0.0f, 1.0f, 0.0f};
    // d is the cosine of the angle between the two directions, which makes s twice the cosine of
    // half that angle. For gravity (1, 0, 0), d is 0, s is 1.414 and q is (0, 0.707, 0, 0.707), a
    // quarter turn around y.
    const float s = std::sqrt(2.0f * (1.0f + d));
    Quat q{-ny / s, nx / s, 0.0f, s / 2.0f};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// The rotation from the stored attitude to q over the time since the stored sample. The rate is 0
// for the first sample (no stored time) and whenever the clock did not move forward.
void GravityRate(const Quat& q, double now, float (&rate)[3])
{
    JoystickState& state = Joysticks();
    const double dt = now - state.lastSampleTime;
    rate[0] = rate[1] = rate[2] = 0.0f;
    if (state.lastSampleTime > 0.0 && dt > 0.0)
    {
        // e is the step between the samples: the stored attitude times e gives q. Its angles
        // divided by the elapsed time are the rates, so 0.1 radian in 0.02 seconds becomes 5
        // radians per second.
        const Quat e = Multiply(Inverse(state.lastAttitude), q);
        const float inverseDt = static_cast<float>(1.0 / dt);
        rate[0] = std::atan2(2.0f * (e.x * e.z + e.w * e.y), 1.0f - 2.0f * (e.x * e.x + e.y * e.y)) * inverseDt;
        // Rounding can push the sine slightly past 1, where asin would return NaN; the clamp
        // prevents that.
        rate[1] = std::asin(std::clamp(2.0f * (e.w * e.x - e.y * e.z), -1.0f, 1.0f)) * inverseDt;
        rate[2] = std::atan2(2.0f * (e.w * e.z + e.y * e.x), 1.0f - 2.0f * (e.x * e.x + e.z * e.z)) * inverseDt;
    }
    // Stored even when no rate was computed, so that the next call measures from this sample.
    // Attitude and time have to change together, or the next rate would divide a turn by the wrong
    // interval.
    state.lastAttitude = q;
    state.lastSampleTime = now;
}

void ReportMotion(int joystick, GCMotion& motion)
{
    float rate[3];
    Quat attitude;
    // The controller's own rate and attitude are used when it reports having them, and also when
    // it does not answer that question. Only a clear "no" leads to the estimate from gravity.
    if (!motion.answersHasAttitudeAndRotationRate || motion.hasAttitudeAndRotationRate)
    {
        rate[0] = static_cast<float>(motion.rotationRate.x);
        rate[1] = static_cast<float>(motion.rotationRate.y);
        rate[2] = static_cast<float>(motion.rotationRate.z);
        attitude = {static_cast<float>(motion.attitude.x), static_cast<float>(motion.attitude.y),
                    static_cast<float>(motion.attitude.z), static_cast<float>(motion.attitude.w)};
    }
    else
    {
        attitude = AttitudeFromGravity(static_cast<float>(motion.gravity.x), static_cast<float>(motion.gravity.y),
                                       static_cast<float>(motion.gravity.z));
        GravityRate(attitude, Now(), rate);
    }
    const float values[] = {static_cast<float>(motion.gravity.x),
                            static_cast<float>(motion.gravity.y),
                            static_cast<float>(motion.gravity.z),
                            static_cast<float>(motion.userAcceleration.x),
                            static_cast<float>(motion.userAcceleration.y),
                            static_cast<float>(motion.userAcceleration.z),
                            rate[0],
                            rate[1],
                            rate[2],
                            attitude.x,
                            attitude.y,
                            attitude.z,
                            attitude.w};
    // The order of values fixes the axis numbers: gravity on 15 to 17, user acceleration on 18 to
    // 20, rotation rate on 21 to 23 and attitude on 24 to 27.
    for (int i = 0; i < 13; ++i)
        SetAxis(joystick, 15 + i, values[i]);
}

void ReportExtended(int position, int joystick, GCExtendedGamepad& g)
{
    SetAxis(joystick, 0, g.leftThumbstick.xAxis.value);
    // The vertical axes change sign, so a stick at +1 is reported as -1.
    SetAxis(joystick, 1, -g.leftThumbstick.yAxis.value);
    SetAxis(joystick, 2, g.rightThumbstick.xAxis.value);
    SetAxis(joystick, 3, -g.rightThumbstick.yAxis.value);
    // The place in this array is the button number less 4: dpad up is button 4, the left trigger
    // 10 and X 15. Reordering the entries would renumber the buttons.
    const GCControllerButtonInput* buttons[] = {&g.dpad.up,      &g.dpad.right,    &g.dpad.down,    &g.dpad.left,
                                                &g.leftShoulder, &g.rightShoulder, &g.leftTrigger,  &g.rightTrigger,
                                                &g.buttonY,      &g.buttonB,       &g.buttonA,      &g.buttonX};
    for (int i = 0; i < 12; ++i)
        ReportJoystickButton(position, 4 + i, *buttons[i]);
}

void ReportBasic(int position, int joystick, GCGamepad& g)
{
    SetAxis(joystick, 0, g.dpad.xAxis.value);
    SetAxis(joystick, 1, -g.dpad.yAxis.value);
    const GCControllerButtonInput* buttons[] = {&g.dpad.up, &g.dpad.right, &g.dpad.down, &g.dpad.left,
                                                &g.leftShoulder, &g.rightShoulder};
    for (int i = 0; i < 6; ++i)
        ReportJoystickButton(position, 4 + i, *buttons[i]);
    // The face buttons start at 12 and skip 10 and 11, the triggers of the extended profile, so Y,
    // B, A and X have the same numbers in both profiles.
    const GCControllerButtonInput* faces[] = {&g.buttonY, &g.buttonB, &g.buttonA, &g.buttonX};
    for (int i = 0; i < 4; ++i)
        ReportJoystickButton(position, 12 + i, *faces[i]);
}

// Joysticks past the new count that were reported before: their keys up, their axes 0.
void ReleaseVanished(int count)
{
    JoystickState& state = Joysticks();
    // Joysticks are numbered by list position, so a shorter list always loses its highest numbers.
    // Going from 3 controllers to 1 releases joysticks 2 and 3, whichever controllers left;
    // joystick 1 has already been reported from the new list.
    for (int joystick = count + 1; joystick <= state.reportedCount && joystick <= kMaxTrackedJoysticks; ++joystick)
    {
        for (int button = 0; button < BTN_COUNT; ++button)
            if ((state.reportedDown[joystick] & (1u << button)) != 0)
                SetKey(ButtonKeyCode(joystick, button), false);
        state.reportedDown[joystick] = 0;
        for (int axis = 0; axis < kAxesPerJoystick; ++axis)
            SetAxis(joystick, axis, 0.0f);
    }
    state.reportedCount = count;
}

// The callback InitJoysticks registers as the name source. It rebuilds the whole list on each
// call, with entry i naming joystick i + 1; a name longer than 127 characters is cut.
void FillJoystickNames(dynamic_array<core::string>& names, void*)
{
    names.clear();
    const int count = JoystickCount();
    for (int i = 0; i < count; ++i)
    {
        char buffer[kJoystickNameBuffer] = {};
        JoystickName(i, buffer, sizeof(buffer));
        names.push_back(core::string(buffer));
    }
}
} // namespace

// Runs its body once until ResetJoysticks; the public entry points that need the look-ups call it
// themselves. A class look-up that gave null is not repeated before a reset.
void InitJoysticks()
{
    JoystickState& state = Joysticks();
    if (state.initialized)
        return;
    state.initialized = true;
    state.controllerClass = LookUpGCControllerClass();
    for (int n = 0; n < BTN_COUNT; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "joystick button %d", n);
        state.aggregatedCodes[n] = KeyNameToCode(name);
        for (int joystick = 1; joystick <= kMaxTrackedJoysticks; ++joystick)
            state.buttonCodes[joystick][n] = LookUpButtonKeyCode(joystick, n);
    }
    SetJoystickNameSource(FillJoystickNames, nullptr);
}

// One input step: poll, report each controller under its list position + 1, release the joysticks
// that are gone, then send the keys that stand for a button on any joystick.
void UpdateJoysticks()
{
    InitJoysticks();
    JoystickState& state = Joysticks();
    std::memset(state.aggregatedPressed, 0, sizeof(state.aggregatedPressed));
    PollControllers();
    static const std::vector<GCController*> kNone;
    // Without a controller class the loop has nothing to do, but the steps after it still run and
    // release what was down.
    const std::vector<GCController*>& list = state.controllerClass != nullptr ? state.controllerClass->controllers() : kNone;
    for (size_t i = 0; i < list.size(); ++i)
    {
        GCController& controller = *list[i];
        const int position = static_cast<int>(i);
        const int joystick = position + 1;
        // Checked at each update, so a controller that has just connected gets its handler the
        // first time it is seen.
        if (!controller.hasPausedHandler())
            controller.setControllerPausedHandler(OnControllerPaused);
        if (GCExtendedGamepad* extended = controller.extendedGamepad())
            ReportExtended(position, joystick, *extended);
        else if (GCGamepad* basic = controller.gamepad())
            ReportBasic(position, joystick, *basic);
        if (GCMotion* motion = controller.motion())
            ReportMotion(joystick, *motion);
        // The pause event becomes button 0. Clearing the flag below makes the press last one
        // update: the next one reports the button up unless another pause came in.
        const bool pausePressed = position < kPausePositions && state.paused[position] != 0;
        ReportAggregatedJoystickButton(joystick, 0, pausePressed);
        if (position < kPausePositions)
            state.paused[position] = 0;
    }
    ReleaseVanished(static_cast<int>(list.size()));
    // Must follow the loop, since a button counts as down if any of the controllers holds it.
    for (int n = 0; n < BTN_COUNT; ++n)
        SetKey(state.aggregatedCodes[n], state.aggregatedPressed[n]);
}

int JoystickCount()
{
    InitJoysticks();
    const GCControllerClass* controllerClass = Joysticks().controllerClass;
    return controllerClass != nullptr ? static_cast<int>(controllerClass->controllers().size()) : 0;
}

// The index counts from 0 but the text shows index + 1. Index 0 with an extended profile, no cable
// and the vendor name "Pad" gives "[extended,wireless] joystick 1 by Pad". An index outside the
// list gives "unknown".
void JoystickName(int index, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    InitJoysticks();
    const GCControllerClass* controllerClass = Joysticks().controllerClass;
    GCController* controller = nullptr;
    if (controllerClass != nullptr && index >= 0 && static_cast<size_t>(index) < controllerClass->controllers().size())
        controller = controllerClass->controllers()[static_cast<size_t>(index)];
    if (controller == nullptr)
    {
        std::snprintf(buffer, size, "%s", "unknown");
        return;
    }
    const char* vendor = controller->vendorName();
    // The null test has to come first, because strstr needs a string. Without a vendor name the
    // connection is "unknown" and the text ends after "by".
    const char* connection = vendor == nullptr || std::strstr(vendor, "Forwarded") != nullptr
                                 ? "unknown"
                                 : (controller->isAttachedToDevice() ? "wired" : "wireless");
    const char* profile = controller->extendedGamepad() != nullptr ? "extended" : "basic";
    std::snprintf(buffer, size, "[%s,%s] joystick %d by %s", profile, connection, index + 1,
                  vendor != nullptr ? vendor : "");
}

// Reports one button twice, as a key and as the axis of the same number. Button 10 at position 0
// with value 0.4 puts 0.4 on axis 10 of joystick 1.
void ReportJoystickButton(int position, int button, const GCControllerButtonInput& input)
{
    ReportAggregatedJoystickButton(position + 1, button, input.pressed);
    SetAxis(position + 1, button, input.value);
}

void ReportAggregatedJoystickButton(int joystick, int button, bool pressed)
{
    SetKey(ButtonKeyCode(joystick, button), pressed);
    AssertMsg(button < BTN_COUNT, "buttonNum < BTN_COUNT");
    // The arrays and the bit mask below have room for buttons 0 to BTN_COUNT - 1 only, so another
    // number must not get past this point.
    if (button < 0 || button >= BTN_COUNT)
        return;
    JoystickState& state = Joysticks();
    // Combined with "or", so a joystick that has the button up does not undo the press of one
    // reported earlier in the same update.
    state.aggregatedPressed[button] = state.aggregatedPressed[button] || pressed;
    if (joystick >= 1 && joystick <= kMaxTrackedJoysticks)
    {
        if (pressed)
            state.reportedDown[joystick] |= 1u << button;
        else
            state.reportedDown[joystick] &= ~(1u << button);
    }
}

void SetJoystickMotionClock(double (*now)())
{
    Joysticks().clock = now;
}

// The clock survives the reset, so a test can set it once. The next call that needs the look-ups
// runs InitJoysticks again.
void ResetJoysticks()
{
    JoystickState& state = Joysticks();
    // The name source is registered by InitJoysticks, so there is one to remove only after it has
    // run.
    if (state.initialized)
        SetJoystickNameSource(nullptr, nullptr);
    double (*clock)() = state.clock;
    state = JoystickState{};
    state.clock = clock;
}
