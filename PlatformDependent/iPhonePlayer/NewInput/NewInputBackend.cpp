/*
 * Feeds platform touches and pen strokes to the input system as state events, and starts, updates
 * and ends the backend that does so. The touch table hands its touches to a sink, which passes
 * them to the current backend. Finger touches get an id from a map keyed by the touch's address
 * and a new event each, while pen strokes update one event kept in the backend. Both are stamped
 * through ConvertTimestampToInputTime and queued. The backend pointer and the clock source are
 * plain globals without a lock, so everything here belongs on one thread.
 */
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputBackend.h"

#include "Modules/Input/InputSystem/InputDeviceDescription.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionUpdates.h"
#include "PlatformDependent/Linux/GameController/GCController.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputGameControllers.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputMotionDevices.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/MotionInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/BootValues.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
const char kNativeBackendsKey[] = "enableNativePlatformBackendsForNewInputSystem";

NewInputBackend* g_Backend = nullptr;
InputUptimeSource g_Uptime = nullptr;

double Uptime()
{
    return g_Uptime != nullptr ? g_Uptime() : ReadMonotonicSeconds();
}

// The sink is a plain function without a context argument, so it finds its backend through
// g_Backend.
void GiveTouchesToBackend(const PlatformTouch* touches, size_t count)
{
    if (g_Backend != nullptr)
        ProcessInputSystemTouches(*g_Backend, touches, count);
}

// The player setting serves as the default handed to the boot option. Without player settings the
// default is false, yet the boot option can still switch the backend on.
bool NativeBackendsEnabled(const PlayerSettings* settings)
{
    const bool setting = settings != nullptr && settings->enableNativePlatformBackendsForNewInputSystem;
    return BootConfigBoolOption(GetBootConfigData(), kNativeBackendsKey, setting).Get();
}

// The touch's location in screen pixels, scaled with the main rendering view where the host names
// one, else with the touch's own view.
void TouchPosition(const PlatformTouch& t, float& x, float& y)
{
    const TouchTable& table = GetTouchTable();
    const void* view = table.GetHost().mainView != nullptr ? table.GetHost().mainView : t.view;
    table.ViewPointToScreen(x, y, t.locationX, t.locationY, view);
}

InputDeviceDescription PlatformDescription(const char* type)
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = type;
    return description;
}
} // namespace

// Defined here because the header merely declares the motion classes, and the unique_ptr members
// need the complete types to destroy them.
NewInputBackend::NewInputBackend() = default;
NewInputBackend::~NewInputBackend() = default;

NewInputBackend* GetNewInputBackend()
{
    return g_Backend;
}

void SetInputSystemUptimeSource(InputUptimeSource source)
{
    g_Uptime = source;
}

double ConvertTimestampToInputTime(double timestamp)
{
    // With the input time at 10.0, the uptime at 500.0 and a touch stamped 499.98, the age is 0.02
    // and the result 9.98. Timestamp and uptime must come from the same clock, or the difference
    // means nothing.
    return InputModuleGetTime() - (Uptime() - timestamp);
}

uint32_t RegisterInputDevice(const InputDeviceDescription& description, InputDeviceCallbacks* callbacks)
{
    return InputModuleRegisterDevice(WriteDeviceDescriptionJSON(description), callbacks);
}

void InitNewInputSystem()
{
    const PlayerSettings* settings = GetPlayerSettings();
    NewInputSystemSettings chosen;
    chosen.enableNativePlatformBackends = NativeBackendsEnabled(settings);
    chosen.disableOldInputManagerSupport = settings != nullptr && settings->disableOldInputManagerSupport;
    InitNewInputSystem(chosen);
}

void InitNewInputSystem(const NewInputSystemSettings& settings)
{
    TouchTable& table = GetTouchTable();
    // A repeated call keeps a running backend together with its devices and touch ids instead of
    // making a second one.
    if (settings.enableNativePlatformBackends && g_Backend == nullptr)
    {
        g_Backend = NEW_WITH_LABEL(NewInputBackend, kMemInput)();
        table.SetInputSystemTouchSink(&GiveTouchesToBackend);
        if (!InitInputSystemDevices(*g_Backend))
        {
            PrintConsole("Could not initialize new input system\n");
            // The sink is removed before the backend is deleted and the pointer cleared, so no
            // touch can be handed to a deleted backend.
            table.SetInputSystemTouchSink(nullptr);
            DeleteWithLabel(g_Backend, kMemInput);
            g_Backend = nullptr;
        }
    }
    if (settings.disableOldInputManagerSupport)
    {
        // This switches off the classic table alone; the sink set above is not taken back, and the
        // reset below is skipped.
        table.SetEnabled(false);
        return;
    }
    table.SetEnabled(true);
    table.ResetTouches(); // the input frame back to 1, the table and the acceleration events cleared
}

bool InitInputSystemDevices(NewInputBackend& backend)
{
    // The module is started before any device registers with it; ShutdownInputSystemDevices stops
    // it last for the same reason.
    InputModuleStart();
    InitGameControllers(backend);
    InitMotionDevices(backend);
    backend.touchscreenDeviceId = RegisterInputDevice(PlatformDescription("Touchscreen"), nullptr);
    backend.lastTouchId = 0;
    if (GetTouchTable().GetHost().penSupported)
    {
        // An id of 0, from a refused registration or a host without a pen, makes ProcessPenTouch
        // drop its strokes.
        backend.penDeviceId = static_cast<int32_t>(RegisterInputDevice(PlatformDescription("Pen"), nullptr));
        // The header of the pen event is written once here. Later strokes change just the time and
        // the state, so the device id must be known by now.
        InputInitStateEvent(backend.penEvent, kPenStateEventSize, static_cast<uint16_t>(backend.penDeviceId),
                            kPenStateFormat);
    }
    return true;
}

void ShutdownInputSystemDevices(NewInputBackend& backend)
{
    ShutdownMotionDevices(backend);
    RemoveGameControllerObservers(backend);
    InputModuleStop();
}

void ShutdownInput()
{
    TouchTable& table = GetTouchTable();
    // Devices and observers go first, then the controllers, then the sink, and the backend itself
    // last, since each step before still uses it. Without a backend the rest of the function still
    // runs.
    if (g_Backend != nullptr)
    {
        ShutdownInputSystemDevices(*g_Backend);
        ReleaseGameControllers(*g_Backend);
        table.SetInputSystemTouchSink(nullptr);
        DeleteWithLabel(g_Backend, kMemInput);
        g_Backend = nullptr;
    }
    // The table and the acceleration events cleared.
    if (table.IsEnabled())
        table.ResetTouches();
    StopOrientationNotifications();
}

void UpdateNewInputSystem()
{
    if (g_Backend == nullptr)
        return;
    UpdateGameControllers(*g_Backend);
    // The pointer is tested again because UpdateGameControllers ran in between, and a
    // ShutdownInput during that call would have cleared it.
    if (g_Backend != nullptr && g_Backend->motionUpdates != nullptr)
        g_Backend->motionUpdates->Deliver();
}

// Gives a new touch the next id. The count is added unsigned because signed overflow is undefined:
// after 2147483647 comes -2147483648, and after -1 comes 1. An address that already has an id is
// logged and refused, leaving id as it was.
bool AllocateTouchId(NewInputBackend& backend, const void* touch, int32_t& id)
{
    if (backend.touchIds.find(touch) != backend.touchIds.end())
    {
        ErrorString("Touch was already allocated");
        return false;
    }
    // A wrapping count that never gives 0.
    backend.lastTouchId =
        backend.lastTouchId == -1 ? 1 : static_cast<int32_t>(static_cast<uint32_t>(backend.lastTouchId) + 1u);
    backend.touchIds[touch] = backend.lastTouchId;
    id = backend.lastTouchId;
    return true;
}

bool ReleaseTouchId(NewInputBackend& backend, const void* touch, int32_t& id)
{
    const auto found = backend.touchIds.find(touch);
    if (found == backend.touchIds.end())
    {
        id = 0;
        ErrorString("Touch was already deallocated");
        return false;
    }
    // The id is copied out before the erase invalidates the iterator. The entry has to go, because
    // a later touch at the same address would otherwise be refused by AllocateTouchId.
    id = found->second;
    backend.touchIds.erase(found);
    return true;
}

void ProcessInputSystemTouches(NewInputBackend& backend, const PlatformTouch* touches, size_t count)
{
    const TouchTableHost& host = GetTouchTable().GetHost();
    for (size_t i = 0; i < count; ++i)
    {
        const PlatformTouch& t = touches[i];
        // Where the host does not report touch types, each touch counts as direct and none takes
        // the pen path.
        const int32_t type = host.readTouchType ? t.type : kTouchTypeDirect;
        if (type == kTouchTypeStylus)
        {
            ProcessPenTouch(backend, t);
            continue;
        }
        int32_t id = 0;
        InputTouchPhase phase = InputTouchPhase::kBegan;
        bool ok = false;
        switch (t.phase)
        {
            case TouchPhase::kBegan:
                ok = AllocateTouchId(backend, t.identity, id);
                break;
            case TouchPhase::kMoved:
            case TouchPhase::kStationary:
                // A stationary touch is sent as moved. One without an id, such as a finger already
                // down when the backend started, gets an id now and keeps the phase began set
                // above, so the input system sees a start before any movement.
                if (const auto found = backend.touchIds.find(t.identity); found != backend.touchIds.end())
                {
                    id = found->second;
                    phase = InputTouchPhase::kMoved;
                    ok = true;
                }
                else
                    ok = AllocateTouchId(backend, t.identity, id);
                break;
            case TouchPhase::kEnded:
                ok = ReleaseTouchId(backend, t.identity, id);
                phase = InputTouchPhase::kEnded;
                break;
            case TouchPhase::kCanceled:
                ok = ReleaseTouchId(backend, t.identity, id);
                phase = InputTouchPhase::kCanceled;
                break;
            default:
                ErrorStringMsg("Unknown touch event: %d", static_cast<int>(t.phase));
                // Inside the switch this continues the for loop: the touch is dropped and the next
                // one handled.
                continue;
        }
        if (!ok)
            continue;
        uint8_t event[kTouchStateEventSize];
        InputInitStateEvent(event, sizeof event, static_cast<uint16_t>(backend.touchscreenDeviceId),
                            kTouchStateFormat);
        InputPutF64(event, kInputEventTimeOffset, ConvertTimestampToInputTime(t.timestamp));
        // The offsets below count from the end of the event header and have to match the "TOUC"
        // layout that the input system reads.
        uint8_t* state = event + kInputStateEventHeaderSize;
        float x = 0.0f, y = 0.0f;
        TouchPosition(t, x, y);
        InputPutU32(state, 0, static_cast<uint32_t>(id));
        InputPutF32(state, 4, x);
        InputPutF32(state, 8, y);
        const bool forceKnown = type == kTouchTypeStylus || host.forceTouchAvailable;
        // Without force sensing a finger is reported at 1.0 rather than at whatever the touch
        // holds.
        InputPutF32(state, 20, forceKnown ? t.force : 1.0f);
        // The platform touch supplies one radius, which fills both fields.
        InputPutF32(state, 24, t.majorRadius);
        InputPutF32(state, 28, t.majorRadius);
        InputPutU16(state, 32, static_cast<uint16_t>(phase));
        state[35] = host.readTouchType ? static_cast<uint8_t>(type) : 0;
        QueueInputEvent(event, sizeof event);
    }
}

void ProcessPenTouch(NewInputBackend& backend, const PlatformTouch& t)
{
    // Without a pen device (a host that supports none) the stroke has nowhere to go.
    if (backend.penDeviceId == 0)
        return;
    uint8_t* state = backend.penEvent + kInputStateEventHeaderSize;
    // The buttons come from the previous stroke event, so bits other than the contact bit survive.
    // From 6, a began gives 7 and an ended gives 6 again.
    uint16_t buttons = InputGetU16(state, 32);
    switch (t.phase)
    {
        case TouchPhase::kBegan:
        case TouchPhase::kMoved:
        case TouchPhase::kStationary:
            buttons |= 1u;
            break;
        case TouchPhase::kEnded:
        case TouchPhase::kCanceled:
            buttons &= static_cast<uint16_t>(~1u);
            break;
        default:
            // Unlike an unknown finger phase, this one does not drop the touch: the event still
            // goes out with the buttons unchanged.
            ErrorStringMsg("Unknown stylus event: %d", static_cast<int>(t.phase));
            break;
    }
    float x = 0.0f, y = 0.0f;
    TouchPosition(t, x, y);
    InputPutF32(state, 0, x);
    InputPutF32(state, 4, y);
    InputPutF32(state, 16, t.altitudeAngle);
    InputPutF32(state, 20, t.azimuthAngle);
    // A pen that reports no maximum has no pressure (rather than a division by zero).
    InputPutF32(state, 24, t.maximumPossibleForce > 0.0f ? t.force / t.maximumPossibleForce : 0.0f);
    InputPutU16(state, 32, buttons);
    // The time belongs to the event header, so it is written relative to penEvent and not to
    // state.
    InputPutF64(backend.penEvent, kInputEventTimeOffset, ConvertTimestampToInputTime(t.timestamp));
    QueueInputEvent(backend.penEvent, kPenStateEventSize);
}
