#pragma once
// The native backend of the input system: the devices a platform backend registers (each described
// by a JSON text, optionally with callbacks), the binary input events (InputEventFormat.h) queued
// for them from any thread, the input time line, and the hand-over of both to the input system's
// consumer at each input update.
//
// Registration hands out ids from 1, one per attempt; ids are never reused (a removed device keeps
// its id). Past kInputMaxDeviceRegistrations the backend prints "Couldn't register input device
// (<description>); exceeded maximum number of device registrations (65535)" and answers 0, and so
// does every later attempt. Each new device waits in the pending discoveries until a hand-over
// finds the discovery flag set (SetInputDeviceDiscoveryFlag); it is then delivered once, in
// registration order.
//
// Events: each is copied, gets the next event id when it enters the main-thread event buffer (so
// the ids of a hand-over block run on without a gap, in block order), and lies at an offset that is
// a multiple of 4 in the block. A "STAT" event above 1024 bytes is queued as "DLTA" pieces of at
// most 996 state bytes (every piece but the last a full 1024-byte event); any other event outside 8
// to 1024 bytes, or whose size field claims more bytes than given, is refused with a logged error.
// Events queued on the main thread go straight into the event buffer; those from other threads
// pass through an 8192-byte lock-free ring that the main thread drains at each dynamic or fixed
// update. Both are bounded: the buffer stops at kInputMaxQueuedEventBytes and a producer waits at
// most the producer wait limit (100 ms by default) for room in the ring, sleeping 1 ms between
// attempts; each drop is counted and reported in one warning at the next hand-over (plus one error
// when the buffer first overflows).
//
// The hand-over (DispatchInputUpdate) goes to the managed notifications when they are installed,
// else to the native update listener, else the events are dropped; in every case the ring is
// drained and the buffer emptied (but for a before-render update, which passes the main-thread
// events only and keeps them for the next update).
//
// Devices whose callbacks answer WantsBackgroundUpdate() at registration get BackgroundUpdate() calls
// on the 60 Hz polling thread "InputPolling", started with the first such device and stopped by
// InputBackendShutdown. A removed device's callbacks are never called again once RemoveInputDevice
// returns (the polling round holds the device lock for reading, removal takes it for writing). The
// backend never deletes callbacks.
//
// Threads: QueueInputEvent, QueueValueEvent, the device events and registration may be called from
// any thread; DispatchInputUpdate, InputModuleTakeEvents and the hooks run on the main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct InputDeviceDescription;
using InputDeviceDescriptor = InputDeviceDescription;

inline constexpr uint32_t kInputMaxDeviceRegistrations = 65535;
inline constexpr size_t kInputMaxQueuedEventBytes = 1u << 20;
inline constexpr size_t kInputEventRingBytes = 8192;
inline constexpr size_t kInputEventBufferInitialBytes = 8192;
inline constexpr size_t kInputEventBufferGrowth = 1024;
inline constexpr double kInputDefaultProducerWaitSeconds = 0.1;
inline constexpr double kInputPollingFrequency = 60.0;

// Update types and the update mask (one bit per type; the top bit lets updates run without focus).
enum InputUpdateType : int32_t
{
    kInputUpdateDynamic = 1,
    kInputUpdateFixed = 2,
    kInputUpdateBeforeRender = 4,
};
inline constexpr uint32_t kInputUpdateMaskWithoutFocus = 0x80000000u;
inline constexpr uint32_t kInputDefaultUpdateMask = kInputUpdateDynamic | kInputUpdateFixed;

// A registered device's callbacks, in slot order. DeviceCommand is the device's entry for commands:
// a result of the device's own meaning, -1 for "not supported" (an unknown code or a wrong size).
class InputDeviceCallbacks
{
public:
    virtual int64_t DeviceCommand(int32_t code, void* buffer, int32_t bufferSize) = 0;
    virtual void BackgroundUpdate() {}
    virtual bool WantsBackgroundUpdate() { return false; }
    virtual ~InputDeviceCallbacks() = default;
};

struct InputDeviceRegistration
{
    std::string description;
    InputDeviceCallbacks* callbacks = nullptr;
};

// The managed input system's static methods, installed by the scripting side when its class has
// them; a null entry is a method the class lacks (its step is skipped).
struct InputManagedNotifications
{
    void (*deviceDiscovered)(int32_t deviceId, const std::string& description) = nullptr;
    void (*beforeUpdate)(int32_t updateType) = nullptr;
    void (*update)(int32_t updateType, int32_t eventCount, const void* events) = nullptr;
};
void SetInputManagedNotifications(const InputManagedNotifications& notifications);
InputManagedNotifications GetInputManagedNotifications();

// A native consumer of the hand-over, used when no managed "update" notification is installed (the
// player's "--input-events" printer, tools and tests). Its discoveries follow the same flag rule
// unless the managed side has its own discovery notification. `events` holds `byteCount` bytes.
// Installing one takes the hand-over in place of the managed input system: it clears the managed
// notifications installed before it.
class InputUpdateListener
{
public:
    virtual void DeviceDiscovered(int32_t deviceId, const std::string& description) = 0;
    virtual void BeforeUpdate(int32_t /*updateType*/) {}
    virtual void Update(int32_t updateType, uint32_t eventCount, const uint8_t* events, size_t byteCount) = 0;
    virtual ~InputUpdateListener() = default;
};
// Null removes it. Main thread.
void SetInputUpdateListener(InputUpdateListener* listener);
InputUpdateListener* GetInputUpdateListener();

// ---- The backend's operations ----

// Prints "New input system (experimental) initialized" and clears the stopped flag.
void InputBackendInitialize();
// Sets the stopped flag (waiting producers drop their events) and ends the polling thread.
void InputBackendShutdown();
void SetInputStopped(int32_t value);
bool InputBackendIsStopped();

// The new id (1 to 65535), or 0 when the limit is reached.
int32_t RegisterInputDevice(const InputDeviceRegistration& registration);
// Queues "DREM" for the id (a negative time is now) and forgets its callbacks; a pending discovery
// of the id is still delivered. Ids never handed out queue nothing.
void RemoveInputDevice(int32_t deviceId, double time);
// Queues "DCFG" for the id by the same rule.
void QueueDeviceConfigurationEvent(int32_t deviceId, double time);
// Queues a 24-byte event of the given type with the value at offset 20.
bool QueueValueEvent(uint32_t type, int32_t deviceId, double time, uint32_t value);
// Copies one event (its stored size, at most `length` bytes) into the queue; false when refused or
// dropped. The event's own id field is ignored.
bool QueueInputEvent(const void* event, size_t length);
// Seconds since the first reading of the engine clock.
double GetInputTime();
void WriteInputDeviceDescription(const InputDeviceDescriptor& descriptor, std::string& out);

// The discovery flag ("hasDeviceDiscoveredCallback"), set and cleared by the consumer.
void SetInputDeviceDiscoveryFlag(bool value);
// The hand-over of one update (main thread).
void DispatchInputUpdate(int32_t updateType);
// A player-loop hook: dispatches the type when the mask has its bit, and only with focus unless the
// mask's top bit is set. True when it dispatched.
bool RunInputUpdateHook(int32_t updateType, bool playerHasFocus);
uint32_t GetInputUpdateMask();

// How long a producer off the main thread waits for room in the ring before it drops its event.
void SetInputProducerWaitLimit(double seconds);
// Events dropped since the last hand-over (for tests and tools).
uint32_t InputDroppedEventCount();

// ---- The earlier entry points, kept for the platform backend, tools and tests ----

void InputModuleStart();
void InputModuleStop();
bool InputModuleIsRunning();
// RegisterInputDevice with the description and callbacks; the id or 0.
uint32_t InputModuleRegisterDevice(const std::string& description, InputDeviceCallbacks* callbacks);
void InputModuleUnregisterDevice(uint32_t deviceId, double time);
// The description a device registered with; false for an id never handed out.
bool InputModuleGetDeviceDescription(uint32_t deviceId, std::string& out);
uint32_t InputModuleRegistrationCount();
// Runs a device command through the device's callbacks: -1 for an id without callbacks (never
// registered, registered without, or removed), a negative size or a size without a buffer.
int64_t InputModuleDeviceCommand(uint32_t deviceId, int32_t code, void* buffer, int32_t bufferSize);
// Drains the ring and hands the queued events over as one packed block (ReadInputEvent walks it,
// each event at a multiple of 4), emptying the queue; no notification is made. Main thread.
void InputModuleTakeEvents(std::vector<uint8_t>& out);
// Events waiting in the event buffer and the ring.
size_t InputModuleQueuedEventCount();
double InputModuleGetTime();

// Ends the polling thread and forgets every device, event, id, listener, notification and flag
// (tests, and the end of a process). Main thread.
void InputModuleReset();
