#include "Modules/Input/InputSystem/InputModule.h"

#include <atomic>

#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
// The polling thread's pause between two passes over the devices that want updates.
constexpr double kPollIntervalSeconds = 0.001;

struct Device
{
    std::string description;
    InputDeviceCallbacks* callbacks = nullptr;
    bool wantsUpdates = false;
};

struct ModuleState
{
    std::atomic<bool> running{false};
    // The device table (index = id - 1).
    Mutex tableMutex;
    std::vector<Device> devices;
    // The queue.
    Mutex queueMutex;
    std::vector<uint8_t> queue;
    size_t queuedEvents = 0;
    uint32_t nextEventId = 1;
    bool reportedFull = false;
    // The polling thread; pollMutex is held for each pass, so that an unregistration can wait for
    // a pass that may still be calling the device it removed.
    Thread pollThread;
    Mutex pollMutex;
    Mutex threadMutex; // starts and stops of the polling thread
};

ModuleState& State()
{
    static ModuleState state;
    return state;
}

thread_local bool t_OnPollingThread = false;

void* PollingThreadMain(void* userData)
{
    ModuleState& state = *static_cast<ModuleState*>(userData);
    t_OnPollingThread = true;
    std::vector<InputDeviceCallbacks*> polled;
    while (!state.pollThread.IsQuitSignaled())
    {
        {
            Mutex::AutoLock pass(state.pollMutex);
            polled.clear();
            {
                Mutex::AutoLock table(state.tableMutex);
                for (const Device& device : state.devices)
                    if (device.wantsUpdates && device.callbacks != nullptr)
                        polled.push_back(device.callbacks);
            }
            for (InputDeviceCallbacks* callbacks : polled)
                callbacks->PollUpdate();
        }
        ThreadSleep(kPollIntervalSeconds);
    }
    return nullptr;
}

void StartPollingThread(ModuleState& state)
{
    Mutex::AutoLock lock(state.threadMutex);
    if (state.pollThread.IsRunning() || !state.running.load())
        return;
    state.pollThread.SetName("InputPolling");
    ThreadRun(state.pollThread, &PollingThreadMain, &state);
}

void StopPollingThread(ModuleState& state)
{
    Mutex::AutoLock lock(state.threadMutex);
    if (state.pollThread.IsRunning())
        ThreadWaitForExit(state.pollThread, true);
}

bool AnyDeviceWantsUpdates(ModuleState& state)
{
    Mutex::AutoLock table(state.tableMutex);
    for (const Device& device : state.devices)
        if (device.wantsUpdates && device.callbacks != nullptr)
            return true;
    return false;
}

// Appends one well-formed event under the queue's lock, giving it the next id.
bool Append(ModuleState& state, const uint8_t* event, size_t size)
{
    Mutex::AutoLock lock(state.queueMutex);
    if (state.queue.size() + size > kInputMaxQueuedEventBytes)
    {
        if (!state.reportedFull)
        {
            state.reportedFull = true;
            ErrorStringMsg("Input event queue is full (%zu bytes); events are dropped until it is read",
                           kInputMaxQueuedEventBytes);
        }
        return false;
    }
    const size_t at = state.queue.size();
    state.queue.insert(state.queue.end(), event, event + size);
    InputPutU32(state.queue.data() + at, kInputEventIdOffset, state.nextEventId++);
    ++state.queuedEvents;
    return true;
}

// A state event past the size limit, as delta events of at most kInputDeltaMaxStateBytes each.
bool QueueAsDeltas(ModuleState& state, const InputEventView& view)
{
    uint8_t chunk[kInputMaxStateEventSize];
    bool all = true;
    for (size_t offset = 0; offset < view.stateSize; offset += kInputDeltaMaxStateBytes)
    {
        const size_t count = view.stateSize - offset < kInputDeltaMaxStateBytes ? view.stateSize - offset
                                                                                : kInputDeltaMaxStateBytes;
        const size_t size = kInputDeltaEventHeaderSize + count;
        std::memset(chunk, 0, kInputDeltaEventHeaderSize);
        InputPutU32(chunk, kInputEventTypeOffset, kInputEventDelta);
        InputPutU16(chunk, kInputEventSizeOffset, static_cast<uint16_t>(size));
        InputPutU16(chunk, kInputEventDeviceOffset, view.deviceId);
        InputPutF64(chunk, kInputEventTimeOffset, view.time);
        InputPutU32(chunk, kInputEventFormatOffset, view.stateFormat);
        InputPutU32(chunk, kInputDeltaOffsetOffset, static_cast<uint32_t>(offset));
        std::memcpy(chunk + kInputDeltaEventHeaderSize, view.state + offset, count);
        all = Append(state, chunk, size) && all;
    }
    return all;
}
} // namespace

void InputModuleStart()
{
    ModuleState& state = State();
    PrintConsole("New input system (experimental) initialized\n");
    state.running.store(true);
    if (AnyDeviceWantsUpdates(state))
        StartPollingThread(state);
}

void InputModuleStop()
{
    ModuleState& state = State();
    state.running.store(false);
    StopPollingThread(state);
}

bool InputModuleIsRunning()
{
    return State().running.load();
}

uint32_t InputModuleRegisterDevice(const std::string& description, InputDeviceCallbacks* callbacks)
{
    ModuleState& state = State();
    // Asked before the table's lock: the answer is the device's own code.
    const bool wantsUpdates = callbacks != nullptr && callbacks->WantsUpdates();
    uint32_t id = 0;
    {
        Mutex::AutoLock table(state.tableMutex);
        if (state.devices.size() < kInputMaxDeviceRegistrations)
        {
            state.devices.push_back(Device{description, callbacks, wantsUpdates});
            id = static_cast<uint32_t>(state.devices.size());
        }
    }
    if (id == 0)
    {
        PrintConsole("Couldn't register input device (%s); exceeded maximum number of device registrations "
                     "(%u)\n",
                     description.c_str(), kInputMaxDeviceRegistrations);
        return 0;
    }
    if (wantsUpdates)
        StartPollingThread(state);
    return id;
}

void InputModuleUnregisterDevice(uint32_t deviceId, double time)
{
    ModuleState& state = State();
    {
        Mutex::AutoLock table(state.tableMutex);
        if (deviceId == 0 || deviceId > state.devices.size())
            return;
        Device& device = state.devices[deviceId - 1];
        device.callbacks = nullptr;
        device.wantsUpdates = false;
    }
    // A pass in progress may still hold the callbacks: it ends before this returns (unless this
    // is that pass).
    if (!t_OnPollingThread)
        state.pollMutex.BlockUntilUnlocked();
    uint8_t event[kInputEventHeaderSize] = {};
    InputPutU32(event, kInputEventTypeOffset, kInputEventDeviceRemoved);
    InputPutU16(event, kInputEventSizeOffset, static_cast<uint16_t>(kInputEventHeaderSize));
    InputPutU16(event, kInputEventDeviceOffset, static_cast<uint16_t>(deviceId));
    InputPutF64(event, kInputEventTimeOffset, time < 0.0 ? InputModuleGetTime() : time);
    Append(state, event, sizeof event);
}

bool InputModuleGetDeviceDescription(uint32_t deviceId, std::string& out)
{
    ModuleState& state = State();
    Mutex::AutoLock table(state.tableMutex);
    if (deviceId == 0 || deviceId > state.devices.size())
        return false;
    out = state.devices[deviceId - 1].description;
    return true;
}

uint32_t InputModuleRegistrationCount()
{
    ModuleState& state = State();
    Mutex::AutoLock table(state.tableMutex);
    return static_cast<uint32_t>(state.devices.size());
}

int64_t InputModuleDeviceCommand(uint32_t deviceId, int32_t code, void* buffer, int32_t bufferSize)
{
    ModuleState& state = State();
    if (bufferSize < 0 || (bufferSize > 0 && buffer == nullptr))
        return -1;
    InputDeviceCallbacks* callbacks = nullptr;
    {
        Mutex::AutoLock table(state.tableMutex);
        if (deviceId == 0 || deviceId > state.devices.size())
            return -1;
        callbacks = state.devices[deviceId - 1].callbacks;
    }
    // Commands come on the main thread, as unregistrations do, so the callbacks stay alive.
    return callbacks != nullptr ? callbacks->ExecuteCommand(code, buffer, bufferSize) : -1;
}

bool QueueInputEvent(const void* event, size_t length)
{
    ModuleState& state = State();
    InputEventView view;
    if (event == nullptr || !ReadInputEvent(static_cast<const uint8_t*>(event), length, 0, view))
    {
        ErrorString("QueueInputEvent: the event is shorter than its header or than its stored size");
        return false;
    }
    if (view.type == kInputEventState && view.size > kInputMaxStateEventSize)
        return QueueAsDeltas(state, view);
    return Append(state, view.bytes, view.size);
}

void InputModuleTakeEvents(std::vector<uint8_t>& out)
{
    ModuleState& state = State();
    std::vector<uint8_t> taken;
    {
        Mutex::AutoLock lock(state.queueMutex);
        taken.swap(state.queue);
        state.queuedEvents = 0;
        state.reportedFull = false;
    }
    out.swap(taken);
}

size_t InputModuleQueuedEventCount()
{
    ModuleState& state = State();
    Mutex::AutoLock lock(state.queueMutex);
    return state.queuedEvents;
}

double InputModuleGetTime()
{
    return GetSecondsSinceFirstCall();
}

void InputModuleReset()
{
    ModuleState& state = State();
    InputModuleStop();
    {
        Mutex::AutoLock table(state.tableMutex);
        std::vector<Device>().swap(state.devices);
    }
    Mutex::AutoLock lock(state.queueMutex);
    std::vector<uint8_t>().swap(state.queue);
    state.queuedEvents = 0;
    state.nextEventId = 1;
    state.reportedFull = false;
}
