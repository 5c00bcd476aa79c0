#pragma once
// GCController: the phone's game-controller framework as a layer of our own. The framework is
// looked up at run time (LookUpGCControllerClass): in the absent mode there is no class and so no
// controller. Otherwise the class's controller list holds the connected controllers, in connection
// order, from one process-wide source:
//   - kScripted: pads tests and input scripts connect, press, move, pause and disconnect;
//   - kSDL2: SDL's game controllers as extended gamepads (sticks, triggers, shoulders, d-pad, face
//     buttons; start pressed is a pause event; controller sensors as motion; hot-plug seen at each
//     poll; rumble), SDL's joystick subsystem opened with the source.
// PollControllers brings the list and every value up to date (the application layer calls it at
// the start of each controller update); a scripted pad's values are what it was last given.
// Axes are clamped to -1..1 and buttons to 0..1, with one warning per process; values that are not
// finite are dropped with the same warning.
//
// Ownership: the layer owns the controllers; a pointer from the list stays valid until the
// controller disconnects (the next poll for SDL, the disconnect for a scripted pad).
// Threads: main thread only; pause handlers run inside PollControllers or a scripted pause.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct GCControllerButtonInput
{
    float value = 0.0f;
    bool pressed = false;
};
struct GCControllerAxisInput
{
    float value = 0.0f;
};
struct GCControllerDirectionPad
{
    GCControllerAxisInput xAxis, yAxis; // y up is positive
    GCControllerButtonInput up, down, left, right;
};
struct GCExtendedGamepad
{
    GCControllerDirectionPad dpad, leftThumbstick, rightThumbstick;
    GCControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    GCControllerButtonInput leftShoulder, rightShoulder, leftTrigger, rightTrigger;
};
struct GCGamepad
{
    GCControllerDirectionPad dpad;
    GCControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    GCControllerButtonInput leftShoulder, rightShoulder;
};
struct GCVector3
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct GCQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};
struct GCMotion
{
    // Whether the motion answers hasAttitudeAndRotationRate, and its answer.
    bool answersHasAttitudeAndRotationRate = true;
    bool hasAttitudeAndRotationRate = true;
    GCVector3 gravity, userAcceleration, rotationRate;
    GCQuaternion attitude;
};

enum class GCProfile
{
    kExtended,
    kBasic,
};

class GCController;
using GCControllerPausedHandler = std::function<void(GCController*)>;

class GCController
{
public:
    GCController(GCProfile profile, std::string vendor, bool hasVendor, bool attached, bool hasMotion);

    GCExtendedGamepad* extendedGamepad() { return m_Profile == GCProfile::kExtended ? &m_Extended : nullptr; }
    GCGamepad* gamepad() { return m_Profile == GCProfile::kBasic ? &m_Basic : nullptr; }
    GCMotion* motion() { return m_HasMotion ? &m_Motion : nullptr; }
    // Null when the controller names no vendor.
    const char* vendorName() const { return m_HasVendor ? m_Vendor.c_str() : nullptr; }
    bool isAttachedToDevice() const { return m_Attached; }
    // Tells connections apart where an address may be reused: a new number for every controller
    // made in this process.
    uint64_t connectionSerial() const { return m_Serial; }

    bool hasPausedHandler() const { return static_cast<bool>(m_Paused); }
    void setControllerPausedHandler(GCControllerPausedHandler handler) { m_Paused = std::move(handler); }
    // Runs the paused handler (nothing without one).
    void SendPause();

private:
    GCProfile m_Profile;
    std::string m_Vendor;
    bool m_HasVendor;
    bool m_Attached;
    bool m_HasMotion;
    GCExtendedGamepad m_Extended;
    GCGamepad m_Basic;
    GCMotion m_Motion;
    GCControllerPausedHandler m_Paused;
    uint64_t m_Serial;
};

enum class ControllerSourceKind
{
    kAbsent,
    kScripted,
    kSDL2,
};

// The framework's class: its controller list.
class GCControllerClass
{
public:
    // The connected controllers, position 0 first.
    const std::vector<GCController*>& controllers() const;
};

// The class, or null in the absent mode.
GCControllerClass* LookUpGCControllerClass();

// The source of the controllers (start-up, tests). Changing it disconnects every controller and
// starts the once-only range warning afresh; kSDL2 opens SDL's game-controller subsystem (false,
// logged, when it cannot, leaving kAbsent).
bool SetControllerSource(ControllerSourceKind kind);
ControllerSourceKind GetControllerSource();
// Brings the list and the values up to date (SDL: hot-plug, buttons, axes, sensors, pauses).
void PollControllers();

// Rumble for the haptic layer: both motors' strengths (0..1) for that long; false without a
// controller there or without rumble (scripted pads record it).
bool RumbleController(size_t position, float low, float high, uint32_t milliseconds);

// ---- Scripted pads ----

// Controls of a scripted pad, by their gamepad names.
enum class PadControl
{
    kA,
    kB,
    kX,
    kY,
    kLeftShoulder,
    kRightShoulder,
    kLeftTrigger,
    kRightTrigger,
    kDpadUp,
    kDpadDown,
    kDpadLeft,
    kDpadRight,
    kLeftStickX,
    kLeftStickY,
    kRightStickX,
    kRightStickY,
};
// The control of a name ("a", "b", "x", "y", "lb", "rb", "lt", "rt", "up", "down", "left", "right",
// "lx", "ly", "rx", "ry"); false for other names.
bool PadControlFromName(const std::string& name, PadControl& out);
bool IsPadAxis(PadControl control);

struct ScriptedPadDesc
{
    GCProfile profile = GCProfile::kExtended;
    std::string vendor = "Scripted Pad";
    bool hasVendor = true;
    bool attached = true;
    bool hasMotion = false;
};
// Appends a pad to the list (in the scripted mode only); its position, or -1.
int ConnectScriptedPad(const ScriptedPadDesc& desc);
// Removes the pad at that position; later pads move down one position.
bool DisconnectScriptedPad(size_t position);
// A button's value (pressed when above 0) or an axis's value (y up positive). False for a missing
// pad, a control the profile lacks, or a value that is not finite.
bool SetScriptedPadControl(size_t position, PadControl control, float value);
bool SetScriptedPadMotion(size_t position, const GCMotion& motion);
// A pause event: the pad's paused handler runs now.
bool PauseScriptedPad(size_t position);
// The last rumble asked of a scripted pad (0 without one).
float ScriptedPadRumble(size_t position);
