#pragma once
// NewInputBackend: the platform backend of the input system (Modules/Input/InputSystem). It exists
// only while InitNewInputSystem found the player setting enableNativePlatformBackendsForNewInputSystem
// set (the boot option of the same name, from boot.config or the command line, overrides the
// setting). It registers a touchscreen device and, where the touch table's host supports a pen, a
// pen device, and turns every platform touch into a "TOUC" or "PEN " state event; it owns the motion
// sensor devices (NewInputMotionDevices.h) and the game controllers (NewInputGameControllers.h).
//
// Events are stamped on the input system's time line: ConvertTimestampToInputTime moves a platform
// timestamp (seconds of the host's uptime clock) by the time passed since it.
//
// InitNewInputSystem and ShutdownInput are the engine's input start and end on this platform; they
// also switch the classic touch table on (unless the player setting disableOldInputManagerSupport is
// set) and clear it. UpdateNewInputSystem is the main queue's turn for the devices (motion samples,
// controller connections and changes), run once a frame by the input pump.
//
// Ownership: the backend owns its maps, motion manager and devices; the process-wide pointer is null
// while the backend is off. Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "Modules/Input/InputSystem/InputEventFormat.h"

class CMMotionManager;
class CMMotionUpdates;
class GCController;
class GCControllerClass;
struct PlatformTouch;
class InputDeviceCallbacks;
struct InputDeviceDescription;

namespace iphone::NewInput
{
class AccelerometerDevice;
class GyroscopeDevice;
class MotionDevice;
} // namespace iphone::NewInput

inline constexpr size_t kTouchStateEventSize = 60;
inline constexpr size_t kPenStateEventSize = 60;
inline constexpr size_t kGameControllerStateEventSize = 100;
inline constexpr uint32_t kTouchStateFormat = InputFourCC("TOUC");
inline constexpr uint32_t kPenStateFormat = InputFourCC("PEN ");
inline constexpr uint32_t kGameControllerStateFormat = InputFourCC("IGC ");

// Touch phases as the touch state carries them.
enum class InputTouchPhase : uint16_t
{
    kBegan = 1,
    kMoved = 2,
    kEnded = 3,
    kCanceled = 4,
};

// A controller element's role in the state layout.
enum class ControllerElementRole : uint8_t
{
    kButton,
    kDirectionPad,
    kThumbstick,
};

struct ControllerElementBinding
{
    ControllerElementRole role = ControllerElementRole::kButton;
    int32_t index = 0;
};

struct GameControllerEntry
{
    GCController* controller = nullptr;
    uint64_t serial = 0; // the controller's connection serial (addresses may be reused)
    uint8_t stateEvent[kGameControllerStateEventSize] = {};
    std::unordered_map<const void*, ControllerElementBinding> elements;
    bool seen = false;
};

struct NewInputBackend
{
    int32_t lastTouchId = 0;
    uint32_t touchscreenDeviceId = 0;
    std::unordered_map<const void*, int32_t> touchIds;
    int32_t penDeviceId = 0;
    std::map<uint32_t, GameControllerEntry> controllers;
    GCControllerClass* controllerClass = nullptr;
    uint8_t penEvent[kPenStateEventSize] = {};
    uint64_t connectObserver = 0;
    uint64_t disconnectObserver = 0;
    std::unique_ptr<CMMotionManager> motionManager;
    std::unique_ptr<CMMotionUpdates> motionUpdates;
    iphone::NewInput::AccelerometerDevice* accelerometer = nullptr;
    iphone::NewInput::GyroscopeDevice* gyroscope = nullptr;
    iphone::NewInput::MotionDevice* motion = nullptr;

    NewInputBackend();
    ~NewInputBackend();
};

// The two player settings InitNewInputSystem reads (the first after the boot option's override).
struct NewInputSystemSettings
{
    bool enableNativePlatformBackends = false;
    bool disableOldInputManagerSupport = false;
};

void InitNewInputSystem();
void InitNewInputSystem(const NewInputSystemSettings& settings);
void ShutdownInput();
// The main queue's turn for the backend's devices; nothing while the backend is off.
void UpdateNewInputSystem();
// The backend, or null while it is off.
NewInputBackend* GetNewInputBackend();

bool InitInputSystemDevices(NewInputBackend& backend);
void ShutdownInputSystemDevices(NewInputBackend& backend);
// The description as JSON, registered with the module: the device id, 0 when refused.
uint32_t RegisterInputDevice(const InputDeviceDescription& description, InputDeviceCallbacks* callbacks);
void ProcessInputSystemTouches(NewInputBackend& backend, const PlatformTouch* touches, size_t count);
void ProcessPenTouch(NewInputBackend& backend, const PlatformTouch& touch);
bool AllocateTouchId(NewInputBackend& backend, const void* touch, int32_t& id);
bool ReleaseTouchId(NewInputBackend& backend, const void* touch, int32_t& id);

// The platform timestamp on the input system's time line: the input time now less the uptime
// passed since the timestamp.
double ConvertTimestampToInputTime(double timestamp);
// The host's uptime clock (seconds): the monotonic clock unless a host whose platform events are
// stamped on another clock (the engine clock of a scripted run) names it; null restores it.
using InputUptimeSource = double (*)();
void SetInputSystemUptimeSource(InputUptimeSource source);
