// The input system's native module: registration and its limit, the queue (ids, copies, the delta
// split, refusals, the size bound), device removal, commands and the polling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Modules/Input/InputSystem/InputDeviceDescription.h"
#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Tests/LogCapture.h"

namespace
{
// The static is built on first use, so the hook and the fixture can share the list without relying
// on the initialisation order of globals.
std::vector<std::string>& ConsoleLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Expands the format and its arguments into the finished line that the tests compare. The buffer
// limits a line to 511 characters, and vsnprintf cuts the rest instead of writing past the end.
int RecordConsole(int, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    ConsoleLines().push_back(text);
    return 0;
}

// Steps through a block from event to event, each at the next offset that InputEventBlockNext
// derives from the size just read. The views refer to `bytes`, so a caller that reads `bytes` or
// `state` of a view must keep the vector alive.
std::vector<InputEventView> Events(const std::vector<uint8_t>& bytes)
{
    std::vector<InputEventView> out;
    InputEventView view;
    for (size_t offset = 0; ReadInputEvent(bytes.data(), bytes.size(), offset, view);
         offset = InputEventBlockNext(offset, view.size))
        out.push_back(view);
    return out;
}

// A state event of the given total size whose state bytes count up from `seed`.
std::vector<uint8_t> StateEvent(size_t size, uint16_t device, uint32_t format, double time, uint8_t seed = 0)
{
    std::vector<uint8_t> event(size);
    InputInitStateEvent(event.data(), size, device, format);
    InputPutF64(event.data(), kInputEventTimeOffset, time);
    for (size_t i = kInputStateEventHeaderSize; i < size; ++i)
        event[i] = static_cast<uint8_t>(seed + i);
    return event;
}

class InputModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset first, then clear and hook, so that lines printed by the reset do not count in the
        // test.
        InputModuleReset();
        ConsoleLines().clear();
        SetConsoleHook(&RecordConsole);
    }
    void TearDown() override
    {
        // Without the hook the reset below cannot add lines to the list again. The swap gives its
        // memory back.
        SetConsoleHook(nullptr);
        std::vector<std::string>().swap(ConsoleLines());
        InputModuleReset();
    }
    // Takes all that is queued and leaves the queue empty, so a second call without new events
    // returns an empty vector.
    std::vector<uint8_t> Take()
    {
        std::vector<uint8_t> bytes;
        InputModuleTakeEvents(bytes);
        return bytes;
    }
};

TEST_F(InputModuleTest, StartPrintsItsLineAndStopEndsIt)
{
    InputModuleStart();
    EXPECT_TRUE(InputModuleIsRunning());
    ASSERT_EQ(ConsoleLines().size(), 1u);
    EXPECT_EQ(ConsoleLines()[0], "New input system (experimental) initialized\n");
    InputModuleStop();
    EXPECT_FALSE(InputModuleIsRunning());
}

TEST_F(InputModuleTest, DescriptionsAreCompactObjectsInTheirOrder)
{
    // Fields left empty are still written as empty strings, except for the capabilities, whose key
    // is left out altogether.
    InputDeviceDescription touch;
    touch.interfaceName = "iOS";
    touch.type = "Touchscreen";
    EXPECT_EQ(
        WriteDeviceDescriptionJSON(touch),
        R"({"interface":"iOS","type":"Touchscreen","product":"","manufacturer":"","serial":"","version":""})");

    InputDeviceDescription pad;
    pad.interfaceName = "iOS";
    pad.type = "iOSGameController";
    // C3 A9 is a valid two-byte UTF-8 sequence and passes unchanged. FF cannot occur in UTF-8 and
    // becomes EF BF BD, the replacement character, so the output is valid text. The quotes and the
    // line feed are escaped.
    pad.product = "Pad \"2\"\n\xC3\xA9\xFF";
    pad.capabilities = R"({"controllerType":1})";
    EXPECT_EQ(WriteDeviceDescriptionJSON(pad), "{\"interface\":\"iOS\",\"type\":\"iOSGameController\","
                                               "\"product\":\"Pad \\\"2\\\"\\n\xC3\xA9\xEF\xBF\xBD\","
                                               "\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\","
                                               "\"capabilities\":\"{\\\"controllerType\\\":1}\"}")
        << "escaped, a stray byte replaced, capabilities as a string";
}

TEST_F(InputModuleTest, IdsCountFromOneAndStopAtTheLimit)
{
    EXPECT_EQ(InputModuleRegisterDevice("first", nullptr), 1u);
    EXPECT_EQ(InputModuleRegisterDevice("second", nullptr), 2u);
    std::string description;
    ASSERT_TRUE(InputModuleGetDeviceDescription(2, description));
    EXPECT_EQ(description, "second");
    // Ids 1 and 2 exist so far, so 3 is just above the range and 0, the value that reports a
    // failed registration, is just below it.
    EXPECT_FALSE(InputModuleGetDeviceDescription(3, description));
    EXPECT_FALSE(InputModuleGetDeviceDescription(0, description));

    // Starts at 3 because two ids are already taken, and goes on until the last id is handed out.
    for (uint32_t i = 3; i <= kInputMaxDeviceRegistrations; ++i)
        ASSERT_EQ(InputModuleRegisterDevice("d", nullptr), i);
    ConsoleLines().clear();
    EXPECT_EQ(InputModuleRegisterDevice("one too many", nullptr), 0u);
    ASSERT_EQ(ConsoleLines().size(), 1u);
    EXPECT_EQ(ConsoleLines()[0],
              "Couldn't register input device (one too many); exceeded maximum number of device "
              "registrations (65535)\n");
    // Removing a device does not free its id, so the limit counts registrations over the whole run
    // and not the devices present.
    InputModuleUnregisterDevice(kInputMaxDeviceRegistrations, 1.0);
    EXPECT_EQ(InputModuleRegisterDevice("after a removal", nullptr), 0u) << "ids are never reused";
}

TEST_F(InputModuleTest, QueuedEventsAreCopiesWithTheNextIds)
{
    std::vector<uint8_t> event = StateEvent(60, 3, InputFourCC("TOUC"), 1.5);
    // The queue numbers events itself: the stored 777 is replaced by 1, and the second copy of the
    // same buffer gets 2.
    InputPutU32(event.data(), kInputEventIdOffset, 777); // ignored
    ASSERT_TRUE(QueueInputEvent(event.data(), event.size()));
    // Byte 30 was 30 from the fill with seed 0. Changing it between the two calls separates the
    // copies: the first must still show 30, the second 0xAB.
    event[30] = 0xAB; // the queue kept its own copy
    ASSERT_TRUE(QueueInputEvent(event.data(), event.size()));
    EXPECT_EQ(InputModuleQueuedEventCount(), 2u);

    const std::vector<uint8_t> bytes = Take();
    const std::vector<InputEventView> events = Events(bytes);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].eventId, 1u);
    EXPECT_EQ(events[1].eventId, 2u);
    EXPECT_EQ(events[0].type, kInputEventState);
    EXPECT_EQ(events[0].deviceId, 3);
    EXPECT_EQ(events[0].size, 60);
    EXPECT_DOUBLE_EQ(events[0].time, 1.5);
    EXPECT_EQ(events[0].stateFormat, InputFourCC("TOUC"));
    EXPECT_EQ(events[0].bytes[30], static_cast<uint8_t>(30));
    EXPECT_EQ(events[1].bytes[30], 0xAB);
    EXPECT_EQ(InputModuleQueuedEventCount(), 0u);
    EXPECT_TRUE(Take().empty());
}

TEST_F(InputModuleTest, LargeStateEventsAreSplitIntoDeltas)
{
    struct Case
    {
        size_t size;
        std::vector<size_t> chunks; // state bytes per delta event; empty: stays one state event
    };
    // A delta carries up to 996 state bytes, but a state is split only when the whole event
    // exceeds 1024. So 1024 with its 1000 state bytes stays whole, while 1025 gives 996 + 5. An
    // exact multiple such as 24 + 1992 gives two full pieces and no empty third.
    const Case cases[] = {
        {1024, {}},
        {1025, {996, 5}},
        {24 + 996, {}},
        {24 + 996 * 3 + 1, {996, 996, 996, 1}},
        {24 + 996 * 2, {996, 996}},
    };
    for (const Case& c : cases)
    {
        // The state bytes count up from 5 + 24 = 29 and wrap at 256. As 996 is no multiple of 256,
        // the second piece starts with 1 and not 29, so pieces in the wrong order would be
        // noticed.
        const std::vector<uint8_t> event = StateEvent(c.size, 7, InputFourCC("BIG "), 2.25, 5);
        ASSERT_TRUE(QueueInputEvent(event.data(), event.size())) << c.size;
        const std::vector<uint8_t> bytes = Take();
        const std::vector<InputEventView> events = Events(bytes);
        if (c.chunks.empty())
        {
            ASSERT_EQ(events.size(), 1u) << c.size;
            EXPECT_EQ(events[0].type, kInputEventState);
            EXPECT_EQ(events[0].size, c.size);
            continue;
        }
        ASSERT_EQ(events.size(), c.chunks.size()) << c.size;
        std::vector<uint8_t> state;
        for (size_t i = 0; i < events.size(); ++i)
        {
            const InputEventView& delta = events[i];
            EXPECT_EQ(delta.type, kInputEventDelta);
            EXPECT_EQ(delta.deviceId, 7);
            EXPECT_DOUBLE_EQ(delta.time, 2.25);
            EXPECT_EQ(delta.stateFormat, InputFourCC("BIG "));
            // `state` holds the pieces joined so far, so its length is the offset that the next
            // delta has to state. A gap or an overlap fails here.
            EXPECT_EQ(delta.stateOffset, state.size());
            EXPECT_EQ(delta.stateSize, c.chunks[i]);
            EXPECT_LE(delta.size, kInputMaxStateEventSize);
            state.insert(state.end(), delta.state, delta.state + delta.stateSize);
        }
        EXPECT_EQ(std::vector<uint8_t>(event.begin() + kInputStateEventHeaderSize, event.end()), state)
            << "the deltas carry the whole state, in order";
    }
}

TEST_F(InputModuleTest, EventsThatDoNotDescribeThemselvesAreRefused)
{
    LogCapture log;
    std::vector<uint8_t> event = StateEvent(40, 1, InputFourCC("TEST"), 0.0);
    struct Case
    {
        uint16_t storedSize;
        size_t given;
    };
    // Each pair is the size written in the event and the number of bytes given. 19 and 0 are below
    // the 20-byte header, and 22 is below the 24 bytes a state needs. 41 of 40, 40 of 39 and 40 of
    // 10 claim more than was given. The real buffer has 40 bytes throughout.
    const Case cases[] = {{19, 40}, {0, 40}, {41, 40}, {40, 39}, {22, 40}, {40, 10}};
    for (const Case& c : cases)
    {
        InputPutU16(event.data(), kInputEventSizeOffset, c.storedSize);
        EXPECT_FALSE(QueueInputEvent(event.data(), c.given)) << c.storedSize << " " << c.given;
    }
    EXPECT_FALSE(QueueInputEvent(nullptr, 40));
    // Six cases and the null pointer make seven refusals, each with its own log line.
    EXPECT_EQ(log.Count("QueueInputEvent:"), std::size(cases) + 1);
    EXPECT_EQ(InputModuleQueuedEventCount(), 0u);

    // A stored size below the given one is allowed: 30 of the 40 bytes are queued, and the block
    // ends there without padding.
    InputPutU16(event.data(), kInputEventSizeOffset, 30);
    ASSERT_TRUE(QueueInputEvent(event.data(), event.size())) << "only the stored size is copied";
    EXPECT_EQ(Take().size(), 30u);
}

TEST_F(InputModuleTest, AFullQueueDropsWithOneErrorUntilItIsTaken)
{
    LogCapture log;
    const std::vector<uint8_t> event = StateEvent(1024, 1, InputFourCC("FULL"), 0.0);
    // 1024 is the largest size that is not split and a multiple of 4, so neither deltas nor
    // padding take up room and the division gives the exact number that fits.
    const size_t fits = kInputMaxQueuedEventBytes / event.size();
    for (size_t i = 0; i < fits; ++i)
        ASSERT_TRUE(QueueInputEvent(event.data(), event.size()));
    EXPECT_FALSE(QueueInputEvent(event.data(), event.size()));
    // The second refusal is silent: the error is logged once while the queue stays full.
    EXPECT_FALSE(QueueInputEvent(event.data(), event.size()));
    EXPECT_EQ(log.Count("Input event queue is full"), 1u);
    EXPECT_EQ(Events(Take()).size(), fits);
    EXPECT_TRUE(QueueInputEvent(event.data(), event.size()));
    // The taken bytes are gone after this statement, so only values held in the view itself, such
    // as the id, may be read below.
    const std::vector<InputEventView> after = Events(Take());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].eventId, fits + 1) << "dropped events take no id";
}

class RecordingDevice : public InputDeviceCallbacks
{
public:
    explicit RecordingDevice(bool wantsUpdates = false) : m_WantsUpdates(wantsUpdates) {}
    int64_t DeviceCommand(int32_t code, void* buffer, int32_t bufferSize) override
    {
        lastCode = code;
        lastSize = bufferSize;
        // Writes only when the caller offers exactly one byte, so the test can see that the buffer
        // reaches the device, while calls with a null buffer and size 0 are harmless.
        if (bufferSize == 1)
            *static_cast<uint8_t*>(buffer) = 9;
        return 42;
    }
    void BackgroundUpdate() override { polls.fetch_add(1); }
    bool WantsBackgroundUpdate() override { return m_WantsUpdates; }

    int32_t lastCode = 0;
    // Starts at a value that no call in these tests passes as a size.
    int32_t lastSize = -2;
    std::atomic<int> polls{0};

private:
    bool m_WantsUpdates;
};

TEST_F(InputModuleTest, RemovalQueuesDremAndDropsTheCallbacks)
{
    RecordingDevice device;
    const uint32_t id = InputModuleRegisterDevice("{}", &device);
    ASSERT_EQ(id, 1u);
    uint8_t out = 0;
    EXPECT_EQ(InputModuleDeviceCommand(id, InputFourCC("QENB"), &out, 1), 42);
    EXPECT_EQ(device.lastCode, static_cast<int32_t>(InputFourCC("QENB")));
    EXPECT_EQ(out, 9);
    // The device would answer 42, so the -1 in this and the next two calls shows that the module
    // itself turned them down.
    EXPECT_EQ(InputModuleDeviceCommand(id, 1, nullptr, -1), -1) << "a negative size never reaches the device";
    EXPECT_EQ(InputModuleDeviceCommand(id, 1, nullptr, 4), -1) << "a size without a buffer neither";
    EXPECT_EQ(InputModuleDeviceCommand(2, 1, nullptr, 0), -1);

    // Read before and after the removals, from the same clock, to bound the time that the module
    // puts in for a negative one.
    const double before = InputModuleGetTime();
    InputModuleUnregisterDevice(id, 3.5);
    // A second removal of the same id queues another event, although the callbacks are already
    // gone. Ids 5 and 0 were never handed out and queue nothing, so two events remain.
    InputModuleUnregisterDevice(id, -1.0);
    InputModuleUnregisterDevice(5, 1.0); // never handed out
    InputModuleUnregisterDevice(0, 1.0);
    const double after = InputModuleGetTime();
    EXPECT_EQ(InputModuleDeviceCommand(id, 1, nullptr, 0), -1);

    const std::vector<uint8_t> bytes = Take();
    const std::vector<InputEventView> events = Events(bytes);
    ASSERT_EQ(events.size(), 2u);
    for (const InputEventView& removed : events)
    {
        EXPECT_EQ(removed.type, kInputEventDeviceRemoved);
        EXPECT_EQ(removed.size, kInputEventHeaderSize);
        EXPECT_EQ(removed.deviceId, id);
    }
    EXPECT_DOUBLE_EQ(events[0].time, 3.5);
    EXPECT_GE(events[1].time, before) << "a negative time is the current input time";
    EXPECT_LE(events[1].time, after);
}

TEST_F(InputModuleTest, DevicesThatWantUpdatesArePolledUntilRemoved)
{
    RecordingDevice quiet(false);
    RecordingDevice polled(true);
    InputModuleStart();
    InputModuleRegisterDevice("quiet", &quiet);
    const uint32_t id = InputModuleRegisterDevice("polled", &polled);
    // Sleeps in steps of 1 ms until three polls are seen, and gives up after 20,000 steps, at
    // least 20 s, so a slow machine does not fail the test.
    for (int i = 0; i < 20000 && polled.polls.load() < 3; ++i)
        ThreadSleep(0.001);
    ASSERT_GE(polled.polls.load(), 3);
    InputModuleUnregisterDevice(id, -1.0);
    // The count is read after the removal has returned and compared once the thread is joined. A
    // poll that was still running or came later would show as a difference.
    const int afterRemoval = polled.polls.load();
    InputModuleStop(); // joins the thread
    EXPECT_EQ(polled.polls.load(), afterRemoval) << "no poll once the removal returned";
    EXPECT_EQ(quiet.polls.load(), 0);
}

// Threads queueing while another takes: every event arrives once, each thread's in its order, and
// the ids run on without a gap across the takes.
TEST_F(InputModuleTest, ConcurrentQueueingLosesAndReordersNothing)
{
    constexpr int kThreads = 4;
    constexpr uint32_t kEach = 2000;
    SetInputProducerWaitLimit(600.0); // the producers wait for this thread's takes, however slow
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t]
            {
                std::vector<uint8_t> event =
                    StateEvent(32, static_cast<uint16_t>(t + 1), InputFourCC("SEQ "), 0.0);
                for (uint32_t i = 0; i < kEach; ++i)
                {
                    // Numbers the event in its first four state bytes, where the reader finds it
                    // at state offset 0. The same buffer serves all calls, since the queue copies
                    // it.
                    InputPutU32(event.data(), kInputStateEventHeaderSize, i);
                    ASSERT_TRUE(QueueInputEvent(event.data(), event.size()));
                }
            });
    uint32_t next[kThreads] = {};
    uint32_t lastId = 0;
    size_t seen = 0;
    while (seen < kThreads * kEach)
    {
        // Named and kept for the whole round, because the views in the loop read the state from
        // these bytes.
        const std::vector<uint8_t> bytes = Take();
        for (const InputEventView& e : Events(bytes))
        {
            // Exactly one more than the last id, also across two takes: a lost event, a duplicate
            // or a number given out twice fails here.
            ASSERT_EQ(e.eventId, lastId + 1);
            lastId = e.eventId;
            const int t = e.deviceId - 1;
            ASSERT_GE(t, 0);
            ASSERT_LT(t, kThreads);
            // The argument is evaluated once, so the expected number moves on by one for each
            // event of that thread. Threads may mix freely, as each has its own counter.
            EXPECT_EQ(InputGetU32(e.state, 0), next[t]++);
            ++seen;
        }
        if (bytes.empty())
            std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    // All 8000 events have been seen and the producers have ended, so anything found now would be
    // a duplicate.
    EXPECT_TRUE(Take().empty());
    for (uint32_t count : next)
        EXPECT_EQ(count, kEach);
}
} // namespace
