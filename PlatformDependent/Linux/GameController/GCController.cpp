/*
 * Keeps the list of connected game controllers and fills their input values from one of two
 * sources, SDL's game controller API or pads that are scripted by calls. SetControllerSource picks
 * the source and empties the list first. With SDL, each PollControllers call drops detached pads,
 * opens new ones and then copies every pad's state into its GCController; with the scripted source
 * a poll does nothing and the scripted setters write the values directly. All of it works on the
 * single object behind State(), which has no lock, so calls must not overlap across threads.
 * Positions taken by the rumble and scripted functions index the connected list and shift down
 * when an earlier pad is removed.
 */
#include "PlatformDependent/Linux/GameController/GCController.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Used by PollSdl: with nothing changed, 59 polls in a row take the short path and the 60th looks
// at the devices again.
constexpr int kPollsPerFullLook = 60;

// One connected pad. Nothing closes `sdl` on destruction, so an entry must be removed through
// Disconnect.
struct Connected
{
    // Held by pointer so that the controller keeps its address when `connected` grows or shifts;
    // ControllerState's list holds that address.
    std::unique_ptr<GCController> controller;
    // Null for a scripted pad, which is how Disconnect and RumbleController tell the two kinds
    // apart.
    SDL_GameController* sdl = nullptr;
    SDL_JoystickID instance = -1;
    // Start's state at the last read, so that holding it sends one pause. It begins false, so
    // Start already held at the first read counts as a press.
    bool startWasDown = false;
    // The stronger of the two motor strengths last asked of a scripted pad; SDL pads leave it at
    // 0.
    float rumble = 0.0f;
};

struct ControllerState
{
    ControllerSourceKind kind = ControllerSourceKind::kAbsent;
    std::vector<Connected> connected;
    // Borrowed pointers in the same order as `connected`; call RebuildList after every insertion
    // or removal, or it dangles or misses a pad.
    std::vector<GCController*> list; // the class's view of `connected`
    // SDL's joystick devices already looked at, so that a poll asks SDL's mapping table (slow)
    // only about devices it has not seen.
    std::vector<SDL_JoystickID> seenDevices;
    // Counts only polls in which no pad was dropped and the device count matched; a full look sets
    // it back to 0.
    int pollsSinceLook = 0;
    bool warnedRange = false;
};

// Built at the first call and shared by everything below.
ControllerState& State()
{
    static ControllerState state;
    return state;
}

GCControllerClass gClass;

// One flag serves both messages: after a clamped value has been warned about, a non-finite one is
// dropped silently until SetControllerSource changes the source.
void WarnRangeOnce(const char* what)
{
    ControllerState& state = State();
    if (!state.warnedRange)
    {
        state.warnedRange = true;
        WarningStringMsg("game controllers: %s", what);
    }
}

// Clamped to lo..hi; false for a value that is not finite (both warned once).
bool Bounded(float value, float lo, float hi, float& out)
{
    // Tested before the range, because a NaN compares false with both bounds and would pass
    // through as valid.
    if (!std::isfinite(value))
    {
        WarnRangeOnce("a value that is not a finite number was dropped");
        return false;
    }
    if (value < lo || value > hi)
    {
        WarnRangeOnce("a value out of range was clamped");
        value = std::clamp(value, lo, hi);
    }
    out = value;
    return true;
}

void RebuildList(ControllerState& state)
{
    state.list.clear();
    for (Connected& c : state.connected)
        state.list.push_back(c.controller.get());
}

// Removes one pad, closing its SDL handle first if it has one. Pads behind it move down a place:
// after removing 0 of three, the old 1 is 0. References into `connected` at or after the position
// are invalid afterwards.
void Disconnect(ControllerState& state, size_t position)
{
    Connected& c = state.connected[position];
    if (c.sdl != nullptr)
        SDL_GameControllerClose(c.sdl);
    state.connected.erase(state.connected.begin() + static_cast<std::ptrdiff_t>(position));
    RebuildList(state);
}

void DisconnectAll(ControllerState& state)
{
    // Taken from the back, so no remaining entry has to move.
    while (!state.connected.empty())
        Disconnect(state, state.connected.size() - 1);
    // Nothing kept: the lists' storage goes too.
    std::vector<Connected>().swap(state.connected);
    std::vector<GCController*>().swap(state.list);
    std::vector<SDL_JoystickID>().swap(state.seenDevices);
}

void SetButton(GCControllerButtonInput& button, float value)
{
    button.value = value;
    button.pressed = value > 0.0f;
}

// A d-pad's axes follow its buttons.
void DpadAxesFromButtons(GCControllerDirectionPad& pad)
{
    // Opposite directions cancel: right 1 and left 1 give x 0, while up 0.3 alone gives y 0.3.
    pad.xAxis.value = pad.right.value - pad.left.value;
    pad.yAxis.value = pad.up.value - pad.down.value;
}

// A stick's buttons follow its axes.
void StickButtonsFromAxes(GCControllerDirectionPad& pad)
{
    // Each axis feeds two buttons, of which at most one is above 0: x = -0.4 gives left 0.4 and
    // right 0, which releases a right that was held before.
    const float x = pad.xAxis.value, y = pad.yAxis.value;
    SetButton(pad.right, x > 0.0f ? x : 0.0f);
    SetButton(pad.left, x < 0.0f ? -x : 0.0f);
    SetButton(pad.up, y > 0.0f ? y : 0.0f);
    SetButton(pad.down, y < 0.0f ? -y : 0.0f);
}

// ---- SDL ----

float SdlStick(SDL_GameController* pad, SDL_GameControllerAxis axis, bool negate)
{
    // SDL's axis runs from -32768 to 32767, so the lowest reading divides to just under -1 and the
    // clamp brings it to exactly -1.
    const float v =
        std::clamp(static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f, -1.0f, 1.0f);
    return negate ? -v : v;
}

float SdlButton(SDL_GameController* pad, SDL_GameControllerButton button)
{
    return SDL_GameControllerGetButton(pad, button) != 0 ? 1.0f : 0.0f;
}

// Copies SDL's current state into the controller, so SDL_GameControllerUpdate must have run first,
// as PollSdl does. It needs an open handle and an extended profile, both of which OpenSdlPad
// provides.
void ReadSdlPad(Connected& c)
{
    SDL_GameController* pad = c.sdl;
    GCExtendedGamepad& g = *c.controller->extendedGamepad();
    g.leftThumbstick.xAxis.value = SdlStick(pad, SDL_CONTROLLER_AXIS_LEFTX, false);
    g.leftThumbstick.yAxis.value = SdlStick(pad, SDL_CONTROLLER_AXIS_LEFTY, true); // SDL's y is down
    g.rightThumbstick.xAxis.value = SdlStick(pad, SDL_CONTROLLER_AXIS_RIGHTX, false);
    g.rightThumbstick.yAxis.value = SdlStick(pad, SDL_CONTROLLER_AXIS_RIGHTY, true);
    // Must follow the axis writes above, since the stick's four buttons are worked out from them.
    StickButtonsFromAxes(g.leftThumbstick);
    StickButtonsFromAxes(g.rightThumbstick);
    SetButton(g.leftTrigger, std::max(0.0f, SdlStick(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, false)));
    SetButton(g.rightTrigger, std::max(0.0f, SdlStick(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, false)));
    SetButton(g.dpad.up, SdlButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP));
    SetButton(g.dpad.down, SdlButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    SetButton(g.dpad.left, SdlButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    SetButton(g.dpad.right, SdlButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    DpadAxesFromButtons(g.dpad);
    SetButton(g.buttonA, SdlButton(pad, SDL_CONTROLLER_BUTTON_A));
    SetButton(g.buttonB, SdlButton(pad, SDL_CONTROLLER_BUTTON_B));
    SetButton(g.buttonX, SdlButton(pad, SDL_CONTROLLER_BUTTON_X));
    SetButton(g.buttonY, SdlButton(pad, SDL_CONTROLLER_BUTTON_Y));
    SetButton(g.leftShoulder, SdlButton(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    SetButton(g.rightShoulder, SdlButton(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER));

    if (GCMotion* motion = c.controller->motion())
    {
        // Both sensors use this buffer in turn. A failed or non-finite reading skips the
        // assignment, so the motion keeps its previous value.
        float v[3];
        // A pad at rest reads about +9.8 m/s² pointing up; dividing by standard gravity and
        // changing the sign gives a gravity of length 1 pointing down, for example y = 9.8 becomes
        // about -1.
        if (SDL_GameControllerGetSensorData(pad, SDL_SENSOR_ACCEL, v, 3) == 0 && std::isfinite(v[0]) &&
            std::isfinite(v[1]) && std::isfinite(v[2]))
            motion->gravity = {-v[0] / SDL_STANDARD_GRAVITY, -v[1] / SDL_STANDARD_GRAVITY,
                               -v[2] / SDL_STANDARD_GRAVITY};
        if (SDL_GameControllerGetSensorData(pad, SDL_SENSOR_GYRO, v, 3) == 0 && std::isfinite(v[0]) &&
            std::isfinite(v[1]) && std::isfinite(v[2]))
            motion->rotationRate = {v[0], v[1], v[2]};
    }

    // Start is the pause button: one pause event per press.
    const bool start = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START) != 0;
    // Only the change from up to down sends the pause; the state is stored after the test so that
    // the next poll compares against it.
    if (start && !c.startWasDown)
        c.controller->SendPause();
    c.startWasDown = start;
}

// Opens the pad at an SDL device index and appends it to `connected`. The caller must rebuild the
// list afterwards. On failure it logs and adds nothing.
void OpenSdlPad(ControllerState& state, int deviceIndex)
{
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (pad == nullptr)
    {
        WarningStringMsg("game controllers: controller %d cannot be opened (%s)", deviceIndex,
                         SDL_GetError());
        return;
    }
    const char* name = SDL_GameControllerName(pad);
    // The accelerometer decides whether the pad has motion at all; a gyroscope is optional, and
    // without one the rotation rate is never written.
    const bool hasMotion = SDL_GameControllerHasSensor(pad, SDL_SENSOR_ACCEL) == SDL_TRUE;
    if (hasMotion)
    {
        // SDL reports no sensor data until the sensor is enabled.
        SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL, SDL_TRUE);
        if (SDL_GameControllerHasSensor(pad, SDL_SENSOR_GYRO) == SDL_TRUE)
            SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_GYRO, SDL_TRUE);
    }
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(pad);
    // Only a power level reported as wired counts as attached; an unknown level does not.
    const bool wired = SDL_JoystickCurrentPowerLevel(joystick) == SDL_JOYSTICK_POWER_WIRED;
    Connected c;
    c.controller = std::make_unique<GCController>(GCProfile::kExtended, name != nullptr ? name : "",
                                                  name != nullptr, wired, hasMotion);
    if (GCMotion* motion = c.controller->motion())
    {
        // SDL gives no attitude: the application layer estimates one from gravity.
        motion->answersHasAttitudeAndRotationRate = true;
        motion->hasAttitudeAndRotationRate = false;
    }
    c.sdl = pad;
    // The instance id stays with the device while it is connected, whereas a device index can
    // change, so PollSdl matches open pads by id.
    c.instance = SDL_JoystickInstanceID(joystick);
    state.connected.push_back(std::move(c));
}

void ReadAll(ControllerState& state)
{
    for (size_t i = 0; i < state.connected.size(); ++i)
        ReadSdlPad(state.connected[i]);
}

// One SDL poll: update, drop detached pads, look for new devices if needed, read every pad. A pad
// opened here is read in the same call.
void PollSdl(ControllerState& state)
{
    SDL_GameControllerUpdate();
    bool changed = false;
    // Runs backwards because Disconnect erases the entry and shifts the later ones, which have
    // already been checked.
    for (size_t i = state.connected.size(); i-- > 0;)
        if (SDL_GameControllerGetAttached(state.connected[i].sdl) != SDL_TRUE)
        {
            Disconnect(state, i);
            changed = true;
        }
    const int devices = SDL_NumJoysticks();
    // A negative count means an SDL error and is treated as no devices.
    const size_t deviceCount = static_cast<size_t>(std::max(devices, 0));
    // Unchanged devices need no look; a full look now and then catches a device that went while
    // another came between two polls.
    if (!changed && deviceCount == state.seenDevices.size() && ++state.pollsSinceLook < kPollsPerFullLook)
        return ReadAll(state);
    // Example of a swap: device 3 is seen but is no game controller, and 4 replaces it between
    // polls. The count still matches, so the periodic look finds 4 and the seen ids become 3 and
    // 4; on the next poll one device is fewer than two ids, so they are cleared and only 4 is
    // learnt again.
    state.pollsSinceLook = 0;
    if (changed || deviceCount < state.seenDevices.size())
        state.seenDevices.clear(); // some went away: look at the rest again (open ones stay open)
    for (int i = 0; i < devices; ++i)
    {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (std::find(state.seenDevices.begin(), state.seenDevices.end(), id) != state.seenDevices.end())
            continue;
        // Recorded before the open is tried, so a device that fails to open is not retried and
        // logged at every poll, only after the ids are cleared.
        state.seenDevices.push_back(id);
        // Needed after the seen ids were cleared: a pad still open would otherwise be opened and
        // listed twice.
        const bool open = std::any_of(state.connected.begin(), state.connected.end(),
                                      [id](const Connected& c) { return c.instance == id; });
        if (!open && SDL_IsGameController(i) == SDL_TRUE)
        {
            OpenSdlPad(state, i);
            changed = true;
        }
    }
    // Disconnect has already rebuilt the list for removals; this covers the pads just opened.
    if (changed)
        RebuildList(state);
    ReadAll(state);
}

// Null unless the scripted source is active and the position exists, which keeps the scripted
// setters off SDL pads. The pointer is good only until a pad is connected or disconnected.
Connected* ScriptedAt(size_t position)
{
    ControllerState& state = State();
    if (state.kind != ControllerSourceKind::kScripted || position >= state.connected.size())
        return nullptr;
    return &state.connected[position];
}

// Finds the button in the extended layout when the controller has one, else in the plain layout,
// which must then exist. Null for a trigger on the plain layout and for a stick axis.
GCControllerButtonInput* ButtonOf(GCController& controller, PadControl control)
{
    GCExtendedGamepad* e = controller.extendedGamepad();
    GCGamepad* b = controller.gamepad();
    GCControllerDirectionPad& dpad = e != nullptr ? e->dpad : b->dpad;
    switch (control)
    {
        case PadControl::kA:
            return e != nullptr ? &e->buttonA : &b->buttonA;
        case PadControl::kB:
            return e != nullptr ? &e->buttonB : &b->buttonB;
        case PadControl::kX:
            return e != nullptr ? &e->buttonX : &b->buttonX;
        case PadControl::kY:
            return e != nullptr ? &e->buttonY : &b->buttonY;
        case PadControl::kLeftShoulder:
            return e != nullptr ? &e->leftShoulder : &b->leftShoulder;
        case PadControl::kRightShoulder:
            return e != nullptr ? &e->rightShoulder : &b->rightShoulder;
        case PadControl::kLeftTrigger:
            return e != nullptr ? &e->leftTrigger : nullptr;
        case PadControl::kRightTrigger:
            return e != nullptr ? &e->rightTrigger : nullptr;
        case PadControl::kDpadUp:
            return &dpad.up;
        case PadControl::kDpadDown:
            return &dpad.down;
        case PadControl::kDpadLeft:
            return &dpad.left;
        case PadControl::kDpadRight:
            return &dpad.right;
        default:
            return nullptr;
    }
}

// Also hands back the stick that owns the axis, so the caller can refresh its buttons. For any
// other control it returns null and leaves `stick` as it was.
GCControllerAxisInput* AxisOf(GCExtendedGamepad& e, PadControl control, GCControllerDirectionPad*& stick)
{
    switch (control)
    {
        case PadControl::kLeftStickX:
            stick = &e.leftThumbstick;
            return &e.leftThumbstick.xAxis;
        case PadControl::kLeftStickY:
            stick = &e.leftThumbstick;
            return &e.leftThumbstick.yAxis;
        case PadControl::kRightStickX:
            stick = &e.rightThumbstick;
            return &e.rightThumbstick.xAxis;
        case PadControl::kRightStickY:
            stick = &e.rightThumbstick;
            return &e.rightThumbstick.yAxis;
        default:
            return nullptr;
    }
}

struct PadControlName
{
    const char* name;
    PadControl control;
};
// The lower-case names PadControlFromName accepts, matched exactly.
constexpr PadControlName kPadControlNames[] = {
    {"a", PadControl::kA},
    {"b", PadControl::kB},
    {"x", PadControl::kX},
    {"y", PadControl::kY},
    {"lb", PadControl::kLeftShoulder},
    {"rb", PadControl::kRightShoulder},
    {"lt", PadControl::kLeftTrigger},
    {"rt", PadControl::kRightTrigger},
    {"up", PadControl::kDpadUp},
    {"down", PadControl::kDpadDown},
    {"left", PadControl::kDpadLeft},
    {"right", PadControl::kDpadRight},
    {"lx", PadControl::kLeftStickX},
    {"ly", PadControl::kLeftStickY},
    {"rx", PadControl::kRightStickX},
    {"ry", PadControl::kRightStickY},
};
} // namespace

GCController::GCController(GCProfile profile, std::string vendor, bool hasVendor, bool attached,
                           bool hasMotion)
    : m_Profile(profile), m_Vendor(std::move(vendor)), m_HasVendor(hasVendor), m_Attached(attached),
      m_HasMotion(hasMotion)
{
    static uint64_t s_NextSerial = 0;
    // Incremented before use, so serials start at 1 and differ for each controller built in this
    // process, even across source changes.
    m_Serial = ++s_NextSerial;
}

void GCController::SendPause()
{
    if (m_Paused)
        m_Paused(this);
}

// Returns the live list, not a copy: its contents change as pads come and go.
const std::vector<GCController*>& GCControllerClass::controllers() const
{
    return State().list;
}

// Null while the source is absent, including after a failed SDL start, so callers must test the
// result.
GCControllerClass* LookUpGCControllerClass()
{
    return State().kind == ControllerSourceKind::kAbsent ? nullptr : &gClass;
}

// Asking for the current source again changes nothing and keeps its pads. Otherwise every pad is
// dropped, even when the new source then fails to start.
bool SetControllerSource(ControllerSourceKind kind)
{
    ControllerState& state = State();
    if (state.kind == kind)
        return true;
    // Must come before SDL's subsystem is shut down, since it closes the open pad handles.
    DisconnectAll(state);
    if (state.kind == ControllerSourceKind::kSDL2)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // Set before the start is tried, so a failure leaves the source absent rather than naming the
    // one just stopped.
    state.kind = ControllerSourceKind::kAbsent;
    // A new source starts afresh: its first bad value is warned about again.
    state.warnedRange = false;
    if (kind == ControllerSourceKind::kSDL2 && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        ErrorStringMsg("game controllers: SDL's game controllers cannot start (%s)", SDL_GetError());
        return false;
    }
    state.kind = kind;
    return true;
}

ControllerSourceKind GetControllerSource()
{
    return State().kind;
}

void PollControllers()
{
    ControllerState& state = State();
    if (state.kind == ControllerSourceKind::kSDL2)
        PollSdl(state);
}

bool RumbleController(size_t position, float low, float high, uint32_t milliseconds)
{
    ControllerState& state = State();
    if (position >= state.connected.size())
        return false;
    Connected& c = state.connected[position];
    // A non-finite strength becomes 0, so even positive infinity means no rumble and not full
    // strength.
    const float lowStrength = std::clamp(std::isfinite(low) ? low : 0.0f, 0.0f, 1.0f);
    const float highStrength = std::clamp(std::isfinite(high) ? high : 0.0f, 0.0f, 1.0f);
    // A scripted pad only records the request: low 0.2 and high 0.7 store 0.7. The duration is
    // ignored, so the value stays until the next call.
    if (c.sdl == nullptr)
    {
        c.rumble = std::max(lowStrength, highStrength);
        return true;
    }
    // Scales 0..1 to SDL's 16-bit strength, dropping the fraction: 0.5 becomes 32767.
    return SDL_GameControllerRumble(c.sdl, static_cast<Uint16>(lowStrength * 65535.0f),
                                    static_cast<Uint16>(highStrength * 65535.0f), milliseconds) == 0;
}

// Leaves `out` untouched when the name is unknown.
bool PadControlFromName(const std::string& name, PadControl& out)
{
    for (const PadControlName& entry : kPadControlNames)
        if (name == entry.name)
        {
            out = entry.control;
            return true;
        }
    return false;
}

bool IsPadAxis(PadControl control)
{
    return control == PadControl::kLeftStickX || control == PadControl::kLeftStickY ||
           control == PadControl::kRightStickX || control == PadControl::kRightStickY;
}

// Returns the new pad's position, or -1 when the source is not the scripted one. That position is
// no lasting handle, since removing an earlier pad lowers it.
int ConnectScriptedPad(const ScriptedPadDesc& desc)
{
    ControllerState& state = State();
    if (state.kind != ControllerSourceKind::kScripted)
        return -1;
    Connected c;
    c.controller = std::make_unique<GCController>(desc.profile, desc.vendor, desc.hasVendor, desc.attached,
                                                  desc.hasMotion);
    state.connected.push_back(std::move(c));
    RebuildList(state);
    return static_cast<int>(state.connected.size() - 1);
}

bool DisconnectScriptedPad(size_t position)
{
    if (ScriptedAt(position) == nullptr)
        return false;
    Disconnect(State(), position);
    return true;
}

// Stick axes take -1..1 and buttons 0..1, so -0.5 on a button is clamped to 0. False, with nothing
// changed, for a missing pad, a control its layout lacks or a non-finite value; a clamped value
// still succeeds.
bool SetScriptedPadControl(size_t position, PadControl control, float value)
{
    Connected* c = ScriptedAt(position);
    if (c == nullptr)
        return false;
    GCController& controller = *c->controller;
    if (IsPadAxis(control))
    {
        GCExtendedGamepad* e = controller.extendedGamepad();
        GCControllerDirectionPad* stick = nullptr;
        GCControllerAxisInput* axis = e != nullptr ? AxisOf(*e, control, stick) : nullptr;
        float bounded = 0.0f;
        // The control is checked before the value, so a control the pad lacks gives no range
        // warning; past this test `stick` is set too.
        if (axis == nullptr || !Bounded(value, -1.0f, 1.0f, bounded))
            return false;
        axis->value = bounded;
        StickButtonsFromAxes(*stick);
        return true;
    }
    GCControllerButtonInput* button = ButtonOf(controller, control);
    float bounded = 0.0f;
    if (button == nullptr || !Bounded(value, 0.0f, 1.0f, bounded))
        return false;
    SetButton(*button, bounded);
    GCExtendedGamepad* e = controller.extendedGamepad();
    // Run after every button, not only the d-pad's; for the others it just works out the same axes
    // again.
    DpadAxesFromButtons(e != nullptr ? e->dpad : controller.gamepad()->dpad);
    return true;
}

// All or nothing: one non-finite component refuses the whole sample and the pad keeps its earlier
// motion. An accepted sample replaces the whole structure, its attitude flags included.
bool SetScriptedPadMotion(size_t position, const GCMotion& motion)
{
    Connected* c = ScriptedAt(position);
    if (c == nullptr || c->controller->motion() == nullptr)
        return false;
    const double values[] = {motion.gravity.x,          motion.gravity.y,          motion.gravity.z,
                             motion.userAcceleration.x, motion.userAcceleration.y, motion.userAcceleration.z,
                             motion.rotationRate.x,     motion.rotationRate.y,     motion.rotationRate.z,
                             motion.attitude.x,         motion.attitude.y,         motion.attitude.z,
                             motion.attitude.w};
    for (double v : values)
        if (!std::isfinite(v))
        {
            WarnRangeOnce("a value that is not a finite number was dropped");
            return false;
        }
    *c->controller->motion() = motion;
    return true;
}

// Sends the pause event directly, with no Start button state involved, so each call sends one.
bool PauseScriptedPad(size_t position)
{
    Connected* c = ScriptedAt(position);
    if (c == nullptr)
        return false;
    c->controller->SendPause();
    return true;
}

// Answers 0 both for a pad that was never rumbled and for a position with no scripted pad.
float ScriptedPadRumble(size_t position)
{
    const Connected* c = ScriptedAt(position);
    return c != nullptr ? c->rumble : 0.0f;
}
