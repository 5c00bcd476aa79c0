// Feeds arbitrary bytes to the input system's event queue and its device commands, as scripts reach
// them: events of any size and content, commands of any code and buffer size to the platform
// backend's devices (the motion sensors over scripted samples), device removals. The queue may refuse
// what it is given but never crashes, hangs or grows past its bound; what it holds always walks as
// well-formed events with consecutive ids, and no state event in it is larger than the split size.
//
// The bytes are records: an operation byte, then its operands.
//   0 LEN(u16) BYTES    queue an event of LEN bytes (fewer when the input ends)
//   1 DEV CODE(u32) SIZE(i8) BYTES   a device command with a buffer of SIZE bytes
//   2 DEV TIME(f64)     unregister a device
//   3                   take the queue and check it
//   4 LEN(u16) BYTES    queue the event from four other threads at once (through the ring)
//   5 TYPE              a hand-over of that update type (1 dynamic, 2 fixed, 4 before render) to a
//                       listener that walks and checks the block
//
// Seeds are made by our own writers: with INPUT_EVENTS_SEED_DIR set, the target writes records of
// the backend's own events (a touch, a pen stroke, a large state event, a removal) and commands into
// that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_input_events).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputBackend.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
void StartBackend()
{
    ShutdownInput();
    InputModuleReset();
    NewInputSystemSettings settings;
    settings.enableNativePlatformBackends = true;
    InitNewInputSystem(settings);
}

void CheckQueue()
{
    std::vector<uint8_t> bytes;
    InputModuleTakeEvents(bytes);
    FuzzRequire(bytes.size() <= kInputMaxQueuedEventBytes);
    InputEventView view;
    size_t offset = 0;
    uint32_t lastId = 0;
    while (ReadInputEvent(bytes.data(), bytes.size(), offset, view))
    {
        FuzzRequire(lastId == 0 || view.eventId == lastId + 1);
        lastId = view.eventId;
        FuzzRequire(view.type != kInputEventState || view.size <= kInputMaxStateEventSize);
        FuzzRequire(view.size >= kInputEventHeaderSize && view.size <= kInputMaxStateEventSize);
        FuzzRequire(offset % 4 == 0);
        if (offset + view.size == bytes.size())
        {
            offset = bytes.size();
            break;
        }
        offset = InputEventBlockNext(offset, view.size);
    }
    FuzzRequire(offset == bytes.size());
}

// Walks a hand-over block: every event well formed, at a multiple of 4, the ids increasing, the
// count as given and the block ending with its last event.
class CheckingListener : public InputUpdateListener
{
public:
    void DeviceDiscovered(int32_t id, const std::string&) override { FuzzRequire(id >= 1); }
    void Update(int32_t, uint32_t count, const uint8_t* events, size_t byteCount) override
    {
        FuzzRequire((events == nullptr) == (count == 0));
        InputEventView view;
        size_t offset = 0;
        uint32_t seen = 0;
        uint32_t lastId = 0;
        while (offset < byteCount && ReadInputEvent(events, byteCount, offset, view))
        {
            FuzzRequire(offset % 4 == 0);
            FuzzRequire(view.size >= kInputEventHeaderSize && view.size <= kInputMaxStateEventSize);
            FuzzRequire(view.eventId > lastId);
            lastId = view.eventId;
            ++seen;
            offset = InputEventBlockNext(offset, view.size);
        }
        FuzzRequire(seen == count);
        FuzzRequire(count == 0 || offset >= byteCount);
    }
};
CheckingListener g_Listener;

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    size_t Take(size_t count, const uint8_t*& out)
    {
        out = data + at;
        const size_t n = count < size - at ? count : size - at;
        at += n;
        return n;
    }
};

void Run(const uint8_t* data, size_t size)
{
    // The hand-over's consumer; producers off the main thread wait briefly for a full ring (the
    // main thread, running this, cannot drain it meanwhile).
    SetInputUpdateListener(&g_Listener);
    SetInputDeviceDiscoveryFlag(true);
    SetInputProducerWaitLimit(0.002);
    Reader r{data, size};
    while (r.More())
    {
        switch (r.Byte() % 6)
        {
            case 4:
            {
                size_t length = r.Byte();
                length |= static_cast<size_t>(r.Byte()) << 8;
                const uint8_t* bytes = nullptr;
                length = r.Take(length, bytes);
                std::vector<uint8_t> copy(bytes, bytes + length);
                std::vector<std::thread> producers;
                for (int t = 0; t < 4; ++t)
                    producers.emplace_back([&copy] { QueueInputEvent(copy.data(), copy.size()); });
                for (std::thread& producer : producers)
                    producer.join();
                break;
            }
            case 5:
            {
                static const int32_t kTypes[3] = {kInputUpdateDynamic, kInputUpdateFixed, kInputUpdateBeforeRender};
                DispatchInputUpdate(kTypes[r.Byte() % 3]);
                break;
            }
            case 0:
            {
                size_t length = r.Byte();
                length |= static_cast<size_t>(r.Byte()) << 8;
                const uint8_t* bytes = nullptr;
                length = r.Take(length, bytes);
                QueueInputEvent(bytes, length);
                break;
            }
            case 1:
            {
                const uint32_t device = r.Byte() % (InputModuleRegistrationCount() + 2);
                uint32_t code = 0;
                for (int i = 0; i < 4; ++i)
                    code = (code << 8) | r.Byte();
                const int32_t bufferSize = static_cast<int8_t>(r.Byte());
                // The caller's buffer is as large as it says; its bytes come from the input.
                std::vector<uint8_t> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 1);
                const uint8_t* bytes = nullptr;
                const size_t n = r.Take(buffer.size(), bytes);
                std::memcpy(buffer.data(), bytes, n);
                InputModuleDeviceCommand(device, static_cast<int32_t>(code), buffer.data(), bufferSize);
                break;
            }
            case 2:
            {
                const uint32_t device = r.Byte();
                uint8_t bits[8] = {};
                for (uint8_t& b : bits)
                    b = r.Byte();
                InputModuleUnregisterDevice(device, InputGetF64(bits, 0));
                break;
            }
            default:
                CheckQueue();
                break;
        }
        UpdateNewInputSystem();
    }
    CheckQueue();
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& event)
{
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(event.size()));
    out.push_back(static_cast<uint8_t>(event.size() >> 8));
    out.insert(out.end(), event.begin(), event.end());
}

void AppendCommand(std::vector<uint8_t>& out, uint8_t device, const char (&code)[5],
                   std::vector<uint8_t> buffer)
{
    out.push_back(1);
    out.push_back(device);
    out.insert(out.end(), code, code + 4);
    out.push_back(static_cast<uint8_t>(buffer.size()));
    out.insert(out.end(), buffer.begin(), buffer.end());
}

// The backend's own events for a touch and a pen stroke, as the queue holds them.
std::vector<std::vector<uint8_t>> BackendEvents()
{
    StartBackend();
    std::vector<uint8_t> startUp;
    InputModuleTakeEvents(startUp); // the start-up's events are not the seed's
    PlatformTouch touches[2];
    touches[0].identity = &touches[0];
    touches[0].phase = TouchPhase::kBegan;
    touches[1].identity = &touches[1];
    touches[1].phase = TouchPhase::kMoved;
    touches[1].type = kTouchTypeStylus;
    touches[1].maximumPossibleForce = 2.0f;
    touches[1].force = 1.0f;
    GetTouchTable().HandOverTouches(touches, 2, nullptr, 0);
    std::vector<uint8_t> bytes;
    InputModuleTakeEvents(bytes);
    ShutdownInput();
    std::vector<std::vector<uint8_t>> events;
    InputEventView view;
    for (size_t offset = 0; ReadInputEvent(bytes.data(), bytes.size(), offset, view);
         offset = InputEventBlockNext(offset, view.size))
        events.emplace_back(view.bytes, view.bytes + view.size);
    return events;
}

void WriteSeeds(const char* folder)
{
    const std::vector<std::vector<uint8_t>> events = BackendEvents();
    std::vector<uint8_t> touch;
    for (const std::vector<uint8_t>& event : events)
        Append(touch, event);
    touch.push_back(3);
    FuzzWriteSeedBytes(folder, 0, touch);

    std::vector<uint8_t> large(3000);
    InputInitStateEvent(large.data(), large.size(), 6, InputFourCC("TOUC"));
    std::vector<uint8_t> split;
    Append(split, large);
    split.push_back(3);
    FuzzWriteSeedBytes(folder, 1, split);

    // Device 1 is the accelerometer: enabled, asked, its rate set, then the queue read.
    std::vector<uint8_t> commands;
    AppendCommand(commands, 1, "ENBL", {});
    AppendCommand(commands, 1, "QENB", {0});
    const float rate = 60.0f;
    std::vector<uint8_t> rateBytes(4);
    std::memcpy(rateBytes.data(), &rate, 4);
    AppendCommand(commands, 1, "SMPL", rateBytes);
    AppendCommand(commands, 3, "DSBL", {});
    commands.push_back(2);
    commands.push_back(2);
    for (int i = 0; i < 8; ++i)
        commands.push_back(0xFF); // a negative time: the current input time
    commands.push_back(3);
    FuzzWriteSeedBytes(folder, 2, commands);

    // A touch and a large state queued from four other threads each, handed over by a fixed, a
    // before-render and a dynamic update.
    std::vector<uint8_t> threaded;
    for (const std::vector<uint8_t>& event : {events[0], large})
    {
        Append(threaded, event);
        threaded[threaded.size() - event.size() - 3] = 4;
    }
    for (uint8_t type : {1, 2, 0})
    {
        threaded.push_back(5);
        threaded.push_back(type);
    }
    FuzzWriteSeedBytes(folder, 3, threaded);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    TouchTableHost host;
    host.penSupported = true;
    GetTouchTable().SetHost(host);
    SetMotionSource(MotionSourceKind::kScripted);
    CMAccelerometerData sample;
    sample.acceleration = {0.0, -1.0, 0.0};
    sample.timestamp = 1.0;
    PushScriptedAcceleration(sample);
    FuzzWriteSeedsIfAsked("INPUT_EVENTS_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartBackend();
    Run(data, size);
    return 0;
}
