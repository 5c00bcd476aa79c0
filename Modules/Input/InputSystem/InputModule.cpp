/*
 * Collects input events from several threads in one process-wide backend and hands them, with
 * newly registered devices, to the installed consumer at each update. QueueInputEvent checks an
 * event and appends it to the event buffer on the main thread, or to a bounded ring on other
 * threads; DrainRing later moves the ring's entries into the same buffer. DispatchInputUpdate
 * delivers discoveries first, then the before-update step, the events and the drop report. The
 * device lists are shared under deviceLock, which the polling thread holds for reading while it
 * runs background callbacks. The buffer and the consumer pointers have no lock and belong to the
 * main thread.
 */
#include "Modules/Input/InputSystem/InputModule.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "Modules/Input/InputSystem/InputDeviceDescription.h"
#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threads/AtomicRingBuffer.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
constexpr double kRingRetrySeconds = 0.001;

// Holds its own copy of the description, so the caller's registration may be gone by the time the
// discovery is delivered.
struct PendingDiscovery
{
    int32_t deviceId = 0;
    std::string description;
    InputDeviceCallbacks* callbacks = nullptr;
};

// Kept for each device with callbacks, not only for those that want background updates:
// InputModuleDeviceCommand finds its target in the same list.
struct BackgroundDevice
{
    int32_t deviceId = 0;
    InputDeviceCallbacks* callbacks = nullptr;
    bool wantsBackground = false;
};

// Three kinds of state live here: atomics shared with producers, device lists guarded by
// deviceLock, and plain fields that need the main thread.
struct InputBackend
{
    uint32_t updateMask = kInputDefaultUpdateMask;
    // Owned by the backend. Each user tests it for null first: without a ring, events from other
    // threads are counted as dropped, while main-thread events still work.
    AtomicRingBuffer* ring = AtomicRingBufferCreate(kInputEventRingBytes);
    // The producers' counter, the read-mostly flag and the main thread's id counter each on a line
    // of its own: the main thread's id taking must not pull the producers' line away.
    alignas(64) std::atomic<uint32_t> ringEventCount{0};
    alignas(64) std::atomic<int32_t> stopped{0};
    std::atomic<double> producerWaitLimit{kInputDefaultProducerWaitSeconds};
    alignas(64) std::atomic<uint32_t> nextEventId{1};
    // The main-thread event buffer; only the main thread touches it.
    std::vector<uint8_t> eventBuffer = std::vector<uint8_t>(kInputEventBufferInitialBytes);
    // End of the last event, not yet rounded up; AppendToBuffer aligns it when the next event
    // arrives.
    size_t writePosition = 0;
    uint32_t eventCount = 0;
    bool reportedFull = false;
    std::atomic<uint32_t> dropped{0};

    ReadWriteLock deviceLock;
    // Guarded by deviceLock. It stops at kInputMaxDeviceRegistrations, so once the limit is
    // reached later registrations keep failing.
    int32_t lastDeviceId = 0; // registration attempts
    std::atomic<bool> discoveryFlag{false};
    std::vector<PendingDiscovery> pendingDiscoveries;
    std::vector<BackgroundDevice> backgroundDevices;
    std::vector<std::string> descriptions; // index = id - 1

    Thread pollThread;
    std::atomic<int32_t> pollStarted{0};
    Mutex threadMutex; // starts and stops of the polling thread

    InputManagedNotifications managed;
    InputUpdateListener* listener = nullptr;

    ~InputBackend() { AtomicRingBufferDestroy(ring); }
};

InputBackend& Backend()
{
    // A function-local static is built once, on first use, even when several threads or another
    // file's static initializer get here first.
    static InputBackend backend;
    return backend;
}

// The backend is made while the program loads (its ring and lock live for the whole process), not
// inside whichever frame or test first queues an event.
[[maybe_unused]] InputBackend& g_BackendAtLoad = Backend();

void* PollingThreadMain(void* userData)
{
    InputBackend& backend = *static_cast<InputBackend*>(userData);
    // At 60 Hz a round has about 16.7 ms. Callbacks that take 5 ms leave a sleep of about 11.7 ms;
    // a round of 20 ms leaves none, and the next begins at once without catching up on lost time.
    const double period = 1.0 / kInputPollingFrequency;
    while (!backend.pollThread.IsQuitSignaled())
    {
        const double start = GetSecondsSinceFirstCall();
        {
            // Held across the callbacks, which is what lets RemoveInputDevice wait out a running
            // round. A BackgroundUpdate must therefore not register or remove devices: both take
            // this lock for writing.
            ReadWriteLock::AutoReadLock lock(backend.deviceLock);
            for (const BackgroundDevice& device : backend.backgroundDevices)
                if (device.wantsBackground)
                    device.callbacks->BackgroundUpdate();
        }
        const double rest = period - (GetSecondsSinceFirstCall() - start);
        if (rest > 0.0)
            ThreadSleep(rest);
    }
    // Clears the flag so that a later StartPollingThread can win its exchange and launch a new
    // thread.
    backend.pollStarted.store(0);
    return nullptr;
}

void StartPollingThread(InputBackend& backend)
{
    // Only the caller that turns 0 into 1 goes on to start the thread; later background devices
    // return here without touching the mutex and are served by the running loop.
    int32_t expected = 0;
    if (!backend.pollStarted.compare_exchange_strong(expected, 1))
        return;
    Mutex::AutoLock lock(backend.threadMutex);
    // A thread that left its loop (and cleared the flag) is joined before the new one starts.
    if (backend.pollThread.IsRunning())
        ThreadWaitForExit(backend.pollThread, true);
    backend.pollThread.SetName("InputPolling");
    ThreadRun(backend.pollThread, &PollingThreadMain, &backend);
}

void StopPollingThread(InputBackend& backend)
{
    // The wait for the thread happens under threadMutex, which the loop never takes. The caller
    // must not hold deviceLock for writing, since the loop may need it to finish its round.
    Mutex::AutoLock lock(backend.threadMutex);
    if (backend.pollThread.IsRunning())
        ThreadWaitForExit(backend.pollThread, true);
    backend.pollStarted.store(0);
}

void CountDrop(InputBackend& backend)
{
    backend.dropped.fetch_add(1, std::memory_order_relaxed);
}

// Appends a well-formed event to the main-thread buffer at the next multiple of 4, giving it the
// next event id. Main thread only.
bool AppendToBuffer(InputBackend& backend, const uint8_t* event, size_t size)
{
    // Rounds up to a multiple of 4: position 36 stays 36, position 38 becomes 40.
    const size_t at = (backend.writePosition + 3) & ~size_t(3);
    if (at + size > kInputMaxQueuedEventBytes)
    {
        // One error per filling of the buffer, while every refused event is still counted.
        // ResetBuffer arms the message again.
        if (!backend.reportedFull)
        {
            backend.reportedFull = true;
            ErrorStringMsg("Input event queue is full (%zu bytes); events are dropped until it is read",
                           kInputMaxQueuedEventBytes);
        }
        CountDrop(backend);
        return false;
    }
    if (at + size > backend.eventBuffer.size())
    {
        // One step is enough: the buffer's length is a multiple of 4, so the aligned position
        // never lies beyond it and the rounded event size covers the rest. A 24-byte event that no
        // longer fits in 8192 bytes grows the buffer to 9216.
        const size_t step = std::max(kInputEventBufferGrowth, (size + 3) & ~size_t(3));
        const size_t length = std::min(backend.eventBuffer.size() + step, kInputMaxQueuedEventBytes);
        std::vector<uint8_t> grown;
        // Reserving the exact length keeps the vector from choosing a larger capacity of its own.
        grown.reserve(length);
        grown.assign(backend.eventBuffer.begin(), backend.eventBuffer.end());
        grown.resize(length);
        backend.eventBuffer.swap(grown);
    }
    uint8_t* target = backend.eventBuffer.data() + at;
    std::memcpy(target, event, size);
    // Overwrites whatever id the caller's bytes carried. Numbering happens here, not at queueing
    // time, so events from the ring are numbered in the order they are drained and a dropped event
    // uses up no id.
    InputPutU32(target, kInputEventIdOffset, backend.nextEventId.fetch_add(1));
    backend.writePosition = at + size;
    ++backend.eventCount;
    return true;
}

// Puts one well-formed event of at most 1024 bytes into the ring, waiting for room up to the wait
// limit (or until the backend is stopped).
bool AppendToRing(InputBackend& backend, const uint8_t* event, size_t size)
{
    if (backend.ring == nullptr)
    {
        CountDrop(backend);
        return false;
    }
    // A full ring is usually drained within moments: the first retries only yield, later ones sleep
    // 1 ms each, until the wait limit (measured on the clock) or the stopped flag ends the wait.
    constexpr int kYieldingRetries = 256;
    // Negative means the clock has not been read yet. Timing begins after the 256 yields, so even
    // a wait limit of 0 allows those retries and one 1 ms sleep before the event is dropped.
    double start = -1.0;
    int retries = 0;
    uint64_t position = 0;
    while (AtomicRingBufferTryReserve(backend.ring, size, &position) == nullptr)
    {
        // Looked at only while the ring is full: a stopped backend still accepts events for which
        // there is room.
        if (backend.stopped.load() != 0)
        {
            CountDrop(backend);
            return false;
        }
        if (retries < kYieldingRetries)
        {
            ++retries;
            std::this_thread::yield();
            continue;
        }
        const double now = GetSecondsSinceFirstCall();
        if (start < 0.0)
            start = now;
        else if (now - start >= backend.producerWaitLimit.load())
        {
            CountDrop(backend);
            return false;
        }
        ThreadSleep(kRingRetrySeconds);
    }
    // Entries publish in reservation order: an earlier producer still copying holds this one back
    // for moments only, so the wait yields rather than sleeps.
    AtomicRingBufferFillReserved(backend.ring, position, event, size);
    while (!AtomicRingBufferTryPublishReserved(backend.ring, position))
        std::this_thread::yield();
    // Counted only after publishing, so that the number DrainRing loads covers entries it can
    // already read.
    backend.ringEventCount.fetch_add(1);
    return true;
}

bool Append(InputBackend& backend, const uint8_t* event, size_t size)
{
    return IsMainThread() ? AppendToBuffer(backend, event, size) : AppendToRing(backend, event, size);
}

// A state event past the size limit, as delta events of at most kInputDeltaMaxStateBytes each.
bool QueueAsDeltas(InputBackend& backend, const InputEventView& view)
{
    // One scratch event serves all pieces: device, time and format are written once, and only
    // size, offset and state bytes change. A state of 2000 bytes goes out as 996, 996 and 8 bytes
    // at offsets 0, 996 and 1992.
    uint8_t piece[kInputMaxStateEventSize];
    std::memset(piece, 0, kInputDeltaEventHeaderSize);
    InputPutU32(piece, kInputEventTypeOffset, kInputEventDelta);
    InputPutU16(piece, kInputEventDeviceOffset, view.deviceId);
    InputPutF64(piece, kInputEventTimeOffset, view.time);
    InputPutU32(piece, kInputEventFormatOffset, view.stateFormat);
    bool all = true;
    for (size_t offset = 0; offset < view.stateSize; offset += kInputDeltaMaxStateBytes)
    {
        const size_t count = std::min(view.stateSize - offset, kInputDeltaMaxStateBytes);
        const size_t size = kInputDeltaEventHeaderSize + count;
        InputPutU16(piece, kInputEventSizeOffset, static_cast<uint16_t>(size));
        InputPutU32(piece, kInputDeltaOffsetOffset, static_cast<uint32_t>(offset));
        std::memcpy(piece + kInputDeltaEventHeaderSize, view.state + offset, count);
        // Append stands before the && so that the remaining pieces are still queued after one was
        // dropped; the result is true only if all of them got in.
        all = Append(backend, piece, size) && all;
    }
    return all;
}

// The highest id a registration handed out.
int32_t HighestDeviceId(InputBackend& backend)
{
    ReadWriteLock::AutoReadLock lock(backend.deviceLock);
    return std::min(backend.lastDeviceId, static_cast<int32_t>(kInputMaxDeviceRegistrations));
}

// Accepts an id by range alone, so a device that was already removed still passes. HighestDeviceId
// releases its lock before the event is queued, so a wait for ring room does not block
// registration.
bool QueueDeviceEvent(uint32_t type, int32_t deviceId, double time)
{
    InputBackend& backend = Backend();
    if (deviceId < 1 || deviceId > HighestDeviceId(backend))
        return false;
    uint8_t event[kInputEventHeaderSize] = {};
    InputPutU32(event, kInputEventTypeOffset, type);
    InputPutU16(event, kInputEventSizeOffset, static_cast<uint16_t>(kInputEventHeaderSize));
    InputPutU16(event, kInputEventDeviceOffset, static_cast<uint16_t>(deviceId));
    InputPutF64(event, kInputEventTimeOffset, time < 0.0 ? GetInputTime() : time);
    return QueueInputEvent(event, sizeof event);
}

// Moves every event the ring holds into the event buffer (their ids come with the buffer).
void DrainRing(InputBackend& backend)
{
    if (backend.ring == nullptr)
        return;
    uint8_t entry[kInputMaxStateEventSize];
    // The count is read once, so busy producers cannot keep the loop running. If it reads 5 and
    // two more events arrive meanwhile, five are taken and the subtraction leaves 2 for the next
    // update.
    const uint32_t available = backend.ringEventCount.load();
    uint32_t taken = 0;
    for (; taken < available; ++taken)
    {
        size_t length = 0;
        if (!AtomicRingBufferRead(backend.ring, entry, sizeof entry, &length))
            break;
        AppendToBuffer(backend, entry, length);
    }
    // One subtraction for the events taken (the producers' counter is not touched per event).
    backend.ringEventCount.fetch_sub(taken);
}

void ResetBuffer(InputBackend& backend)
{
    // Only rewinds: the buffer keeps the size it has grown to, and the next events overwrite the
    // old bytes.
    backend.writePosition = 0;
    backend.eventCount = 0;
    backend.reportedFull = false;
}

void ReportDrops(InputBackend& backend)
{
    // Reading and clearing in one step means that a drop counted by a producer at this moment
    // shows up in the next report instead of being lost.
    const uint32_t dropped = backend.dropped.exchange(0);
    if (dropped != 0)
        WarningStringMsg("Input events dropped since the last input update: %u", dropped);
}

void DeliverDiscoveries(InputBackend& backend)
{
    // Copied, so a notification that installs another consumer does not change who receives the
    // rest of this list.
    const InputManagedNotifications managed = backend.managed;
    InputUpdateListener* listener = backend.listener;
    if (managed.deviceDiscovered == nullptr && listener == nullptr)
        return;
    // Without the flag the list stays as it is, and the devices wait for a later update.
    if (!backend.discoveryFlag.load())
        return;
    // The list is taken out under the lock and delivered without it, so that a consumer may send
    // its new devices commands (or register devices) from the notification.
    std::vector<PendingDiscovery> pending;
    {
        ReadWriteLock::AutoWriteLock lock(backend.deviceLock);
        // Devices registered from a notification go into the emptied list and are delivered at the
        // next update.
        pending.swap(backend.pendingDiscoveries);
    }
    for (const PendingDiscovery& discovery : pending)
    {
        if (managed.deviceDiscovered != nullptr)
            managed.deviceDiscovered(discovery.deviceId, discovery.description);
        else
            listener->DeviceDiscovered(discovery.deviceId, discovery.description);
    }
}
} // namespace

// ---- Consumers ----

void SetInputManagedNotifications(const InputManagedNotifications& notifications)
{
    // The listener stays installed but gets no updates while the managed side has an update
    // notification.
    Backend().managed = notifications;
}

InputManagedNotifications GetInputManagedNotifications()
{
    return Backend().managed;
}

void SetInputUpdateListener(InputUpdateListener* listener)
{
    Backend().listener = listener;
    if (listener != nullptr)
        Backend().managed = InputManagedNotifications{};
}

InputUpdateListener* GetInputUpdateListener()
{
    return Backend().listener;
}

// ---- The backend's operations ----

void InputBackendInitialize()
{
    PrintConsole("New input system (experimental) initialized\n");
    Backend().stopped.store(0);
}

void InputBackendShutdown()
{
    InputBackend& backend = Backend();
    backend.stopped.store(1);
    StopPollingThread(backend);
}

void SetInputStopped(int32_t value)
{
    Backend().stopped.store(value);
}

bool InputBackendIsStopped()
{
    return Backend().stopped.load() != 0;
}

int32_t RegisterInputDevice(const InputDeviceRegistration& registration)
{
    InputBackend& backend = Backend();
    // Asked before the lock: the answer is the device's own code.
    InputDeviceCallbacks* callbacks = registration.callbacks;
    // The answer is stored with the device and not asked again, so a device cannot change its mind
    // after registration.
    const bool wantsBackground = callbacks != nullptr && callbacks->WantsBackgroundUpdate();
    int32_t id = 0;
    {
        ReadWriteLock::AutoWriteLock lock(backend.deviceLock);
        const int32_t previous = backend.lastDeviceId;
        // With 65534 ids handed out, this call gets 65535; the one after it leaves the counter
        // alone and ends with id 0.
        if (previous < static_cast<int32_t>(kInputMaxDeviceRegistrations))
            backend.lastDeviceId = previous + 1;
        if (previous < static_cast<int32_t>(kInputMaxDeviceRegistrations))
        {
            id = previous + 1;
            backend.pendingDiscoveries.push_back(PendingDiscovery{id, registration.description, callbacks});
            // Pushed under the same lock that hands out the id, which keeps each description at
            // index id - 1. Removal leaves it in place, or later ids would point at the wrong
            // text.
            backend.descriptions.push_back(registration.description);
            if (callbacks != nullptr)
                backend.backgroundDevices.push_back(BackgroundDevice{id, callbacks, wantsBackground});
        }
    }
    if (id == 0)
    {
        PrintConsole("Couldn't register input device (%s); exceeded maximum number of device registrations "
                     "(%u)\n",
                     registration.description.c_str(), kInputMaxDeviceRegistrations);
        return 0;
    }
    // Started after the lock is released and the device is listed, so the first round can already
    // find it.
    if (wantsBackground)
        StartPollingThread(backend);
    return id;
}

void RemoveInputDevice(int32_t deviceId, double time)
{
    InputBackend& backend = Backend();
    // Must come before the write lock: checking the id takes the same lock for reading, and off
    // the main thread the call may wait for ring room.
    QueueDeviceEvent(kInputEventDeviceRemoved, deviceId, time);
    ReadWriteLock::AutoWriteLock lock(backend.deviceLock);
    auto found = std::find_if(backend.backgroundDevices.begin(), backend.backgroundDevices.end(),
                              [deviceId](const BackgroundDevice& device) { return device.deviceId == deviceId; });
    if (found != backend.backgroundDevices.end())
        backend.backgroundDevices.erase(found);
}

void QueueDeviceConfigurationEvent(int32_t deviceId, double time)
{
    QueueDeviceEvent(kInputEventDeviceConfiguration, deviceId, time);
}

// Takes id and time as given, unlike the device events: the caller passes an id that fits 16 bits,
// and a negative time is not replaced by the current one.
bool QueueValueEvent(uint32_t type, int32_t deviceId, double time, uint32_t value)
{
    uint8_t event[kInputValueEventSize] = {};
    InputPutU32(event, kInputEventTypeOffset, type);
    InputPutU16(event, kInputEventSizeOffset, static_cast<uint16_t>(kInputValueEventSize));
    InputPutU16(event, kInputEventDeviceOffset, static_cast<uint16_t>(deviceId));
    InputPutF64(event, kInputEventTimeOffset, time);
    InputPutU32(event, kInputEventFormatOffset, value);
    return QueueInputEvent(event, sizeof event);
}

bool QueueInputEvent(const void* event, size_t length)
{
    InputBackend& backend = Backend();
    const uint8_t* bytes = static_cast<const uint8_t*>(event);
    // The length is tested before the type and size fields are read, since a shorter buffer might
    // not contain them.
    if (bytes == nullptr || length < kInputMinEventSize)
    {
        ErrorString("QueueInputEvent: the event is shorter than its header or than its stored size");
        return false;
    }
    const uint32_t type = InputGetU32(bytes, kInputEventTypeOffset);
    const size_t size = InputGetU16(bytes, kInputEventSizeOffset);
    // A larger length is fine: only the stored size is copied and trailing bytes are ignored.
    if (size > length)
    {
        ErrorString("QueueInputEvent: the event is shorter than its header or than its stored size");
        return false;
    }
    // Tested ahead of the general size limit, which would otherwise refuse the large state events
    // that can be split.
    if (type == kInputEventState && size > kInputMaxStateEventSize)
    {
        InputEventView view;
        if (!ReadInputEvent(bytes, size, 0, view))
            return false;
        return QueueAsDeltas(backend, view);
    }
    if (size < kInputMinEventSize || size > kInputMaxStateEventSize)
    {
        ErrorStringMsg("QueueInputEvent: an event of %zu bytes is outside 8 to 1024 bytes", size);
        return false;
    }
    // The header's fields a reader walks (time, the state format) must lie inside the event.
    InputEventView view;
    // An event can pass the 8-byte minimum above and still be too short for a full header; it is
    // refused here, before a consumer would read past its end.
    if (size < kInputEventHeaderSize || !ReadInputEvent(bytes, size, 0, view))
    {
        ErrorString("QueueInputEvent: the event is shorter than its header or than its stored size");
        return false;
    }
    return Append(backend, bytes, size);
}

double GetInputTime()
{
    return GetSecondsSinceFirstCall();
}

void WriteInputDeviceDescription(const InputDeviceDescriptor& descriptor, std::string& out)
{
    out = WriteDeviceDescriptionJSON(descriptor);
}

void SetInputDeviceDiscoveryFlag(bool value)
{
    Backend().discoveryFlag.store(value);
}

void DispatchInputUpdate(int32_t updateType)
{
    InputBackend& backend = Backend();
    // Devices are announced before the events, so the consumer can know a device by the time its
    // first event arrives.
    DeliverDiscoveries(backend);
    const InputManagedNotifications managed = backend.managed;
    // Null whenever a managed update exists. Otherwise a managed side without beforeUpdate would
    // fall through to the listener's BeforeUpdate below.
    InputUpdateListener* listener = managed.update == nullptr ? backend.listener : nullptr;
    if (managed.update != nullptr && managed.beforeUpdate != nullptr)
        managed.beforeUpdate(updateType);
    else if (listener != nullptr)
        listener->BeforeUpdate(updateType);
    const bool beforeRender = updateType == kInputUpdateBeforeRender;
    // Drained after the before-update step, so events queued during that step still belong to this
    // block.
    if (!beforeRender)
        DrainRing(backend);
    // The consumer borrows the buffer for the length of the call and must copy what it wants to
    // keep.
    const uint8_t* events = backend.eventCount != 0 ? backend.eventBuffer.data() : nullptr;
    if (managed.update != nullptr)
        managed.update(updateType, static_cast<int32_t>(backend.eventCount), events);
    else if (listener != nullptr)
        listener->Update(updateType, backend.eventCount, events, events != nullptr ? backend.writePosition : 0);
    // A before-render update leaves the block in place: three events shown there come again, with
    // the same ids, in the next dynamic or fixed update, followed by newer ones. Other updates
    // empty it even when no consumer is installed.
    if (!beforeRender)
    {
        ResetBuffer(backend);
        ReportDrops(backend);
    }
}

bool RunInputUpdateHook(int32_t updateType, bool playerHasFocus)
{
    // The default mask is 1 | 2 = 3, so dynamic and fixed updates pass, a before-render update (4)
    // does not, and all need focus. A refused update leaves the events queued.
    const uint32_t mask = GetInputUpdateMask();
    if ((mask & kInputUpdateMaskWithoutFocus) == 0 && !playerHasFocus)
        return false;
    if ((mask & static_cast<uint32_t>(updateType)) == 0)
        return false;
    DispatchInputUpdate(updateType);
    return true;
}

uint32_t GetInputUpdateMask()
{
    return Backend().updateMask;
}

void SetInputProducerWaitLimit(double seconds)
{
    // Written as a test for greater than zero so that NaN, like a negative value, becomes 0.
    Backend().producerWaitLimit.store(seconds > 0.0 ? seconds : 0.0);
}

uint32_t InputDroppedEventCount()
{
    return Backend().dropped.load();
}

// ---- The earlier entry points ----

void InputModuleStart()
{
    InputBackendInitialize();
}

void InputModuleStop()
{
    InputBackendShutdown();
}

bool InputModuleIsRunning()
{
    return !InputBackendIsStopped();
}

uint32_t InputModuleRegisterDevice(const std::string& description, InputDeviceCallbacks* callbacks)
{
    return static_cast<uint32_t>(RegisterInputDevice(InputDeviceRegistration{description, callbacks}));
}

void InputModuleUnregisterDevice(uint32_t deviceId, double time)
{
    // Compared while still unsigned: a huge id could turn negative in the cast. Id 0 passes but
    // queues nothing, as ids begin at 1.
    if (deviceId <= kInputMaxDeviceRegistrations)
        RemoveInputDevice(static_cast<int32_t>(deviceId), time);
}

bool InputModuleGetDeviceDescription(uint32_t deviceId, std::string& out)
{
    InputBackend& backend = Backend();
    ReadWriteLock::AutoReadLock lock(backend.deviceLock);
    // Also answers for removed devices, whose descriptions stay until InputModuleReset.
    if (deviceId == 0 || deviceId > backend.descriptions.size())
        return false;
    out = backend.descriptions[deviceId - 1];
    return true;
}

uint32_t InputModuleRegistrationCount()
{
    InputBackend& backend = Backend();
    ReadWriteLock::AutoReadLock lock(backend.deviceLock);
    return static_cast<uint32_t>(backend.descriptions.size());
}

int64_t InputModuleDeviceCommand(uint32_t deviceId, int32_t code, void* buffer, int32_t bufferSize)
{
    InputBackend& backend = Backend();
    if (bufferSize < 0 || (bufferSize > 0 && buffer == nullptr))
        return -1;
    InputDeviceCallbacks* callbacks = nullptr;
    {
        // The lock covers only the lookup. The command runs without it, so a device may register
        // or remove devices while handling one.
        ReadWriteLock::AutoReadLock lock(backend.deviceLock);
        for (const BackgroundDevice& device : backend.backgroundDevices)
            if (static_cast<uint32_t>(device.deviceId) == deviceId)
                callbacks = device.callbacks;
    }
    // Commands come on the main thread, as removals do, so the callbacks stay alive.
    return callbacks != nullptr ? callbacks->DeviceCommand(code, buffer, bufferSize) : -1;
}

void InputModuleTakeEvents(std::vector<uint8_t>& out)
{
    InputBackend& backend = Backend();
    DrainRing(backend);
    // Copies up to writePosition only; the rest of the buffer is spare room or old bytes.
    out.assign(backend.eventBuffer.begin(), backend.eventBuffer.begin() + backend.writePosition);
    ResetBuffer(backend);
    // Drops are forgotten here without the warning that DispatchInputUpdate would log.
    backend.dropped.store(0);
}

size_t InputModuleQueuedEventCount()
{
    InputBackend& backend = Backend();
    // eventCount is a plain field, so this belongs on the main thread; the ring's part may change
    // while it is being read.
    return backend.eventCount + backend.ringEventCount.load();
}

double InputModuleGetTime()
{
    return GetInputTime();
}

void InputModuleReset()
{
    InputBackend& backend = Backend();
    // The polling thread has to end before the write lock is taken: waiting for it with the lock
    // held could block forever on a round that needs the lock for reading.
    InputBackendShutdown();
    {
        ReadWriteLock::AutoWriteLock lock(backend.deviceLock);
        backend.lastDeviceId = 0;
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<PendingDiscovery>().swap(backend.pendingDiscoveries);
        std::vector<BackgroundDevice>().swap(backend.backgroundDevices);
        std::vector<std::string>().swap(backend.descriptions);
    }
    if (backend.ring != nullptr)
    {
        uint8_t entry[kInputMaxStateEventSize];
        // Reads until the ring is empty instead of trusting the count, which is then set to 0 to
        // match. Producers should be quiet during a reset, or the two could disagree.
        while (AtomicRingBufferRead(backend.ring, entry, sizeof entry))
        {
        }
    }
    backend.ringEventCount.store(0);
    std::vector<uint8_t>(kInputEventBufferInitialBytes).swap(backend.eventBuffer);
    ResetBuffer(backend);
    backend.nextEventId.store(1);
    backend.dropped.store(0);
    backend.discoveryFlag.store(false);
    backend.managed = InputManagedNotifications{};
    backend.listener = nullptr;
    backend.producerWaitLimit.store(kInputDefaultProducerWaitSeconds);
    // Undoes the stop made by the shutdown above, so the backend counts as running again after a
    // reset.
    backend.stopped.store(0);
}
