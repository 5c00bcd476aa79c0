#pragma once
// The native side of the input system: the devices a platform backend registers (each described by
// a JSON text, optionally with callbacks), the queue of binary input events that the managed side
// (or a test, or a tool) takes, the input time line, and device commands.
//
// Registration hands out ids from 1, one per registration (ids are never reused; a device that is
// unregistered keeps its id); past kInputMaxDeviceRegistrations the module refuses with the console
// line "Couldn't register input device (<description>); exceeded maximum number of device
// registrations (65535)" and answers 0.
//
// The queue copies each event (InputEventFormat.h) and gives it the next event id; a state event
// larger than 1024 bytes is split into delta events of at most 996 state bytes each. Events that do
// not describe themselves (a size below the header or past the bytes given, a state event without
// its format) are refused with a logged error. The queue holds at most kInputMaxQueuedEventBytes
// until it is taken: later events are dropped, with one error until the queue is taken again.
//
// Devices whose callbacks answer WantsUpdates() at registration are polled (PollUpdate) on the
// module's polling thread, "InputPolling", started with the first such device while the module
// runs and stopped by InputModuleStop. An unregistered device's callbacks are never called again
// once InputModuleUnregisterDevice returns. The module never deletes callbacks.
//
// Threads: every entry may be called from any thread (the table and the queue have locks of their
// own, never held across a callback).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kInputMaxDeviceRegistrations = 65535;
inline constexpr size_t kInputMaxQueuedEventBytes = 1u << 20;

// A device's callbacks, in slot order. ExecuteCommand answers a managed device command: a result
// of the device's own meaning, -1 for an unknown code or a wrong buffer size.
class InputDeviceCallbacks
{
public:
    virtual int64_t ExecuteCommand(int32_t code, void* buffer, int32_t bufferSize) = 0;
    virtual void PollUpdate() {}
    virtual bool WantsUpdates() { return false; }
    virtual ~InputDeviceCallbacks() = default;
};

void InputModuleStart();
void InputModuleStop();
bool InputModuleIsRunning();

// The id of the new device (from 1), or 0 when refused. `description` is kept as given.
uint32_t InputModuleRegisterDevice(const std::string& description, InputDeviceCallbacks* callbacks);
// Queues a "DREM" event for a registered id (a negative time stamps it with the current input
// time) and drops the device's callbacks; ids never handed out are ignored.
void InputModuleUnregisterDevice(uint32_t deviceId, double time);
// The description a device registered with; false for an id never handed out.
bool InputModuleGetDeviceDescription(uint32_t deviceId, std::string& out);
uint32_t InputModuleRegistrationCount();

// Runs a device command through the device's callbacks: -1 for an id without callbacks (never
// registered, registered without, or unregistered) or a negative buffer size.
int64_t InputModuleDeviceCommand(uint32_t deviceId, int32_t code, void* buffer, int32_t bufferSize);

// Copies one event (its stored size, at most `length` bytes) into the queue; false when refused or
// dropped. The event's own id field is ignored.
bool QueueInputEvent(const void* event, size_t length);
// Hands the queued events over (a packed sequence, ReadInputEvent walks it) and empties the queue.
void InputModuleTakeEvents(std::vector<uint8_t>& out);
size_t InputModuleQueuedEventCount();

// The input time line: seconds since the first reading of the engine clock.
double InputModuleGetTime();

// Stops the module and forgets every device, event and id (tests, and the end of a process).
void InputModuleReset();
