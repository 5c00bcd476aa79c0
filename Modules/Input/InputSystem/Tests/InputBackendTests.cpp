// The input backend's hand-over: the edge cases of the queue (sizes, splitting, block offsets, ids),
// registrations and discoveries under the discovery flag, device events, the update dispatch with
// its consumers and the focus rule, the ring from other threads and its bounded wait.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Modules/Input/InputSystem/InputDeviceDescription.h"
#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Tests/LogCapture.h"

namespace
{
// A static inside a function is built on first use, so the console hook and the fixture share one
// list whatever the order in which globals are initialised.
std::vector<std::string>& ConsoleLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// The hook gets the format and its arguments apart, so the text is expanded here and the tests can
// compare whole lines. vsnprintf cuts anything beyond 511 characters, and the lines compared below
// are far shorter.
int RecordConsole(int, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    ConsoleLines().push_back(text);
    return 0;
}

// One delivered update, copied so that it can be examined after the callback has returned. The
// entries of `events` refer into `bytes`, so they hold only while that buffer is neither changed
// nor released.
struct Block
{
    int32_t type = 0;
    uint32_t count = 0;
    std::vector<uint8_t> bytes;
    std::vector<size_t> offsets;
    std::vector<InputEventView> events;
};

// Walks a block the way a consumer does: each event at the next multiple of 4.
void Walk(Block& block)
{
    // The loop ends when ReadInputEvent finds no further event at the offset. Each step needs the
    // size of the event just read, so one wrong size would misplace all later events.
    InputEventView view;
    for (size_t offset = 0; ReadInputEvent(block.bytes.data(), block.bytes.size(), offset, view);
         offset = InputEventBlockNext(offset, view.size))
    {
        block.offsets.push_back(offset);
        block.events.push_back(view);
    }
}

// Keeps the three kinds of callback in separate lists, which show the order within a kind but not
// between kinds. The test of the managed notifications checks that with a single list.
class RecordingListener : public InputUpdateListener
{
public:
    void DeviceDiscovered(int32_t id, const std::string& description) override
    {
        discovered.emplace_back(id, description);
    }
    void BeforeUpdate(int32_t type) override { before.push_back(type); }
    void Update(int32_t type, uint32_t count, const uint8_t* events, size_t byteCount) override
    {
        Block block;
        block.type = type;
        block.count = count;
        // An update with nothing queued still arrives, with a null pointer in place of a block.
        // The copy is skipped then, and the count has to be zero too.
        if (events != nullptr)
            block.bytes.assign(events, events + byteCount);
        else
            EXPECT_EQ(count, 0u) << "events without a block";
        // The block is stored first and walked in its final place. When `blocks` grows later, its
        // elements are moved and keep their heap buffers, so views taken earlier stay valid.
        blocks.push_back(std::move(block));
        Walk(blocks.back());
    }
    std::vector<std::pair<int32_t, std::string>> discovered;
    std::vector<int32_t> before;
    std::vector<Block> blocks;
};

std::vector<uint8_t> Event(uint32_t type, size_t size, uint16_t device = 1, double time = 0.5)
{
    // The buffer has room for a header even if `size` is smaller, because the four writes below
    // need it. For a size of 7 it has 20 bytes while the size field says 7, so a refusal comes
    // from the stored size and not from too few bytes.
    std::vector<uint8_t> event(size < kInputEventHeaderSize ? kInputEventHeaderSize : size);
    InputPutU32(event.data(), kInputEventTypeOffset, type);
    InputPutU16(event.data(), kInputEventSizeOffset, static_cast<uint16_t>(size));
    InputPutU16(event.data(), kInputEventDeviceOffset, device);
    InputPutF64(event.data(), kInputEventTimeOffset, time);
    // As 7 is odd, the pattern repeats only after 256 bytes. The pieces of a split state are 996
    // bytes long, which is no multiple of 256, so swapped or shifted pieces would not match. In a
    // state event the format field is part of this fill.
    for (size_t i = kInputEventHeaderSize; i < event.size(); ++i)
        event[i] = static_cast<uint8_t>(i * 7);
    return event;
}

class InputBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes before the list is cleared and the hook is set, so nothing it prints is
        // counted in a test.
        InputModuleReset();
        ConsoleLines().clear();
        SetConsoleHook(&RecordConsole);
        SetInputUpdateListener(&listener);
    }
    void TearDown() override
    {
        // The hook goes first, so the reset below can no longer add to the list. The swap with an
        // empty vector releases the memory, which clear() would keep.
        SetConsoleHook(nullptr);
        std::vector<std::string>().swap(ConsoleLines());
        InputModuleReset();
    }
    // Runs one update directly, past the mask and focus checks of RunInputUpdateHook, and returns
    // what the listener received. The reference points into `listener.blocks`, so the next
    // Dispatch can invalidate it: finish with one block before asking for another. The listener
    // must be the active consumer, or there may be no block to return.
    const Block& Dispatch(int32_t type = kInputUpdateDynamic)
    {
        DispatchInputUpdate(type);
        return listener.blocks.back();
    }
    RecordingListener listener;
};

TEST_F(InputBackendTest, EventSizesAreAcceptedSplitOrRefused)
{
    struct Case
    {
        uint32_t type;
        size_t size;
        std::vector<uint16_t> queuedSizes; // empty: refused
    };
    // A state event of 1025 bytes has a 24-byte header and 1001 state bytes. A delta carries at
    // most 996 of them behind its own 28 bytes, which gives pieces of 1024 and 28 + 5 = 33 bytes.
    // Only states are split; a delta of 1025 bytes is refused. A state also needs its full 24
    // bytes, so 23 is refused although it covers the common header.
    const Case cases[] = {
        {kInputEventState, 1025, {1024, 33}},
        {kInputEventState, 1024, {1024}},
        {kInputEventDelta, 1025, {}},
        {InputFourCC("OTHR"), 2000, {}},
        {InputFourCC("OTHR"), 7, {}},
        // The event id lies at 8 to 11 and the time at 12: an event must hold its whole header.
        {InputFourCC("OTHR"), 8, {}},
        {InputFourCC("OTHR"), 19, {}},
        {InputFourCC("OTHR"), 20, {20}},
        {kInputEventState, 23, {}},
        {kInputEventState, 24, {24}},
        {InputFourCC("OTHR"), 0, {}},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case limits the count below to that case's refusal.
        LogCapture log;
        const std::vector<uint8_t> event = Event(c.type, c.size, 9, 4.25);
        EXPECT_EQ(QueueInputEvent(event.data(), event.size()), !c.queuedSizes.empty()) << c.size;
        // Dispatching after a refusal too shows that nothing of the event was left behind, and it
        // empties the buffer for the next case.
        const Block& block = Dispatch();
        ASSERT_EQ(block.events.size(), c.queuedSizes.size()) << c.size;
        EXPECT_EQ(block.count, c.queuedSizes.size());
        if (c.queuedSizes.empty())
        {
            EXPECT_EQ(log.Count("QueueInputEvent:"), 1u) << "refusals are logged: " << c.size;
        }
        for (size_t i = 0; i < c.queuedSizes.size(); ++i)
        {
            const InputEventView& e = block.events[i];
            EXPECT_EQ(e.size, c.queuedSizes[i]);
            EXPECT_EQ(e.deviceId, 9);
            EXPECT_DOUBLE_EQ(e.time, 4.25);
            // More than one piece means a split: each piece is now a delta that repeats the
            // format, device and time of the source. Its offset counts state bytes without the
            // header, so the second piece says 996 and is compared with the source from byte 24 +
            // 996 = 1020.
            if (c.queuedSizes.size() > 1)
            {
                EXPECT_EQ(e.type, kInputEventDelta);
                EXPECT_EQ(e.stateFormat, InputGetU32(event.data(), kInputEventFormatOffset));
                EXPECT_EQ(e.stateOffset, i * kInputDeltaMaxStateBytes);
                EXPECT_EQ(0, std::memcmp(e.state, event.data() + kInputStateEventHeaderSize + e.stateOffset,
                                         e.stateSize));
            }
        }
    }
}

TEST_F(InputBackendTest, MainThreadEventsLieAtMultiplesOfFourWithIdsFromOne)
{
    // The sizes 30 and 21 are no multiples of 4 and so reveal the padding. The third event starts
    // at 44 and ends at 74, so the fourth starts at 76 and ends at 97, with no padding after it.
    for (size_t size : {20u, 24u, 30u, 21u})
    {
        const std::vector<uint8_t> event = Event(InputFourCC("SIZE"), size);
        ASSERT_TRUE(QueueInputEvent(event.data(), event.size()));
    }
    const Block& block = Dispatch();
    ASSERT_EQ(block.events.size(), 4u);
    EXPECT_EQ(block.offsets, (std::vector<size_t>{0, 20, 44, 76}));
    for (size_t i = 0; i < block.events.size(); ++i)
        EXPECT_EQ(block.events[i].eventId, i + 1);
    EXPECT_EQ(block.bytes.size(), 97u) << "the block ends with its last event";
    EXPECT_EQ(Dispatch().count, 0u) << "a dynamic update empties the buffer";
}

TEST_F(InputBackendTest, ValueAndConfigurationEventsAndRemovals)
{
    const int32_t id = RegisterInputDevice(InputDeviceRegistration{"{}", nullptr});
    ASSERT_EQ(id, 1);
    EXPECT_TRUE(QueueValueEvent(InputFourCC("VALU"), id, 2.0, 0xDEADBEEF));
    QueueDeviceConfigurationEvent(id, 3.0);
    QueueDeviceConfigurationEvent(2, 3.0); // never handed out
    // Ids start at 1, so the first two calls add nothing. The negative time in the third is no
    // error: it stands for the current input time, and that removal is delivered.
    RemoveInputDevice(0, 1.0);
    RemoveInputDevice(-1, 1.0);
    RemoveInputDevice(id, -1.0);
    const Block& block = Dispatch();
    ASSERT_EQ(block.events.size(), 3u);
    EXPECT_EQ(block.events[0].type, InputFourCC("VALU"));
    EXPECT_EQ(block.events[0].size, kInputValueEventSize);
    // The value follows directly after the 20-byte header.
    EXPECT_EQ(InputGetU32(block.events[0].bytes, 20), 0xDEADBEEFu);
    EXPECT_EQ(block.events[1].type, kInputEventDeviceConfiguration);
    EXPECT_EQ(block.events[1].size, kInputEventHeaderSize);
    EXPECT_DOUBLE_EQ(block.events[1].time, 3.0);
    EXPECT_EQ(block.events[2].type, kInputEventDeviceRemoved);
    EXPECT_EQ(block.events[2].deviceId, id);
    EXPECT_GE(block.events[2].time, 0.0);
}

TEST_F(InputBackendTest, RegistrationsStopAtTheLimitAndStaySo)
{
    for (int32_t i = 1; i <= static_cast<int32_t>(kInputMaxDeviceRegistrations); ++i)
        ASSERT_EQ(RegisterInputDevice(InputDeviceRegistration{"d", nullptr}), i);
    // Cleared so that the count below covers the two refused registrations alone.
    ConsoleLines().clear();
    EXPECT_EQ(RegisterInputDevice(InputDeviceRegistration{"x", nullptr}), 0);
    EXPECT_EQ(RegisterInputDevice(InputDeviceRegistration{"y", nullptr}), 0);
    ASSERT_EQ(ConsoleLines().size(), 2u);
    EXPECT_EQ(ConsoleLines()[1], "Couldn't register input device (y); exceeded maximum number of device "
                                 "registrations (65535)\n");
    // 65535 is the last id handed out and the largest that the 16-bit device field of an event can
    // hold. 65536 would be cut to 0 in that field, so the check has to use the full number.
    RemoveInputDevice(65535, 1.0);
    RemoveInputDevice(65536, 1.0);
    const Block& block = Dispatch();
    ASSERT_EQ(block.events.size(), 1u);
    EXPECT_EQ(block.events[0].deviceId, 65535);
}

TEST_F(InputBackendTest, DiscoveriesWaitForTheFlagAndComeInOrder)
{
    RegisterInputDevice(InputDeviceRegistration{"first", nullptr});
    RegisterInputDevice(InputDeviceRegistration{"second", nullptr});
    Dispatch();
    EXPECT_TRUE(listener.discovered.empty()) << "held while the flag is clear";
    // This registration and the removal happen while the first two discoveries are still held.
    // Setting the flag must then release all three in the order of their ids, including the one
    // whose device is already gone.
    RegisterInputDevice(InputDeviceRegistration{"third", nullptr});
    RemoveInputDevice(2, 1.0); // still delivered
    SetInputDeviceDiscoveryFlag(true);
    Dispatch();
    const std::vector<std::pair<int32_t, std::string>> expected = {{1, "first"}, {2, "second"}, {3, "third"}};
    EXPECT_EQ(listener.discovered, expected);
    Dispatch();
    EXPECT_EQ(listener.discovered.size(), 3u) << "each discovery once";
}

TEST_F(InputBackendTest, BeforeRenderPassesMainThreadEventsAndKeepsThem)
{
    const std::vector<uint8_t> event = Event(InputFourCC("MAIN"), 24);
    ASSERT_TRUE(QueueInputEvent(event.data(), event.size()));
    // The queueing thread decides where an event waits: this thread's go to the main buffer,
    // another thread's to the ring. The join before the first dispatch ensures that the ring event
    // exists by then, so its absence from that block is not a matter of timing.
    std::atomic<bool> queued{false};
    std::thread other(
        [&]
        {
            const std::vector<uint8_t> e = Event(InputFourCC("RING"), 28, 2);
            queued.store(QueueInputEvent(e.data(), e.size()));
        });
    other.join();
    ASSERT_TRUE(queued.load());
    const Block& early = Dispatch(kInputUpdateBeforeRender);
    ASSERT_EQ(early.events.size(), 1u) << "the ring waits for a dynamic or fixed update";
    EXPECT_EQ(early.events[0].type, InputFourCC("MAIN"));
    // MAIN is delivered a second time because the before-render update left it in the buffer. The
    // ring's event follows it with the next id. `early` must not be used from here on.
    const Block& fixed = Dispatch(kInputUpdateFixed);
    ASSERT_EQ(fixed.events.size(), 2u);
    EXPECT_EQ(fixed.events[0].type, InputFourCC("MAIN"));
    EXPECT_EQ(fixed.events[1].type, InputFourCC("RING"));
    EXPECT_EQ(fixed.events[1].eventId, fixed.events[0].eventId + 1);
    EXPECT_EQ(listener.before, (std::vector<int32_t>{kInputUpdateBeforeRender, kInputUpdateFixed}));
}

TEST_F(InputBackendTest, HooksFollowTheMaskAndTheFocus)
{
    // The default mask admits the dynamic and fixed hooks but not before-render, which therefore
    // stays idle with or without focus. The other two also need the focus.
    EXPECT_EQ(GetInputUpdateMask(), 3u);
    struct Case
    {
        int32_t type;
        bool focus;
        bool dispatches;
    };
    const Case cases[] = {
        {kInputUpdateDynamic, true, true},       {kInputUpdateFixed, true, true},
        {kInputUpdateBeforeRender, true, false}, {kInputUpdateBeforeRender, false, false},
        {kInputUpdateDynamic, false, false},     {kInputUpdateFixed, false, false},
    };
    for (const Case& c : cases)
    {
        // Comparing the number of blocks as well shows that the returned value agrees with what
        // was delivered: one block more for a dispatch, none otherwise.
        const size_t before = listener.blocks.size();
        EXPECT_EQ(RunInputUpdateHook(c.type, c.focus), c.dispatches) << c.type << " " << c.focus;
        EXPECT_EQ(listener.blocks.size(), before + (c.dispatches ? 1 : 0));
    }
}

// One list for all kinds of call, so that their order can be compared. It is global because the
// lambdas that fill it capture nothing.
struct ManagedRecord
{
    std::vector<std::string> calls;
};
ManagedRecord g_Managed;

TEST_F(InputBackendTest, ManagedNotificationsTakePrecedenceOverTheListener)
{
    g_Managed.calls.clear();
    InputManagedNotifications managed;
    managed.deviceDiscovered = [](int32_t id, const std::string& text)
    { g_Managed.calls.push_back("discovered " + std::to_string(id) + " " + text); };
    managed.beforeUpdate = [](int32_t type) { g_Managed.calls.push_back("before " + std::to_string(type)); };
    managed.update = [](int32_t type, int32_t count, const void* events)
    {
        g_Managed.calls.push_back("update " + std::to_string(type) + " " + std::to_string(count) +
                                  (events != nullptr ? " block" : " null"));
    };
    // The fixture's listener stays set. Its empty lists at the end show that the managed callbacks
    // are called instead of it and not in addition.
    SetInputManagedNotifications(managed);
    SetInputDeviceDiscoveryFlag(true);
    RegisterInputDevice(InputDeviceRegistration{"pad", nullptr});
    const std::vector<uint8_t> event = Event(InputFourCC("MNGD"), 20);
    ASSERT_TRUE(QueueInputEvent(event.data(), event.size()));
    DispatchInputUpdate(kInputUpdateDynamic);
    // The second update has nothing left to deliver: both update callbacks still run, with a count
    // of 0 and a null block, and the discovery is not repeated.
    DispatchInputUpdate(kInputUpdateDynamic);
    EXPECT_EQ(g_Managed.calls, (std::vector<std::string>{"discovered 1 pad", "before 1", "update 1 1 block",
                                                         "before 1", "update 1 0 null"}));
    EXPECT_TRUE(listener.blocks.empty());
    EXPECT_TRUE(listener.discovered.empty());
    std::vector<std::string>().swap(g_Managed.calls);
}

TEST_F(InputBackendTest, WithoutAConsumerEventsAreDroppedNotKept)
{
    SetInputUpdateListener(nullptr);
    const std::vector<uint8_t> event = Event(InputFourCC("LOST"), 1024);
    for (int frame = 0; frame < 3; ++frame)
    {
        // Each frame queues about two thirds of the queue's byte bound. One frame fits, but if its
        // events were kept, the next would exceed the bound and a call would be refused.
        for (size_t i = 0; i < 2 * kInputMaxQueuedEventBytes / 1024 / 3; ++i)
            ASSERT_TRUE(QueueInputEvent(event.data(), event.size())) << "frame " << frame;
        DispatchInputUpdate(kInputUpdateDynamic);
        EXPECT_EQ(InputModuleQueuedEventCount(), 0u);
    }
}

TEST_F(InputBackendTest, AProducerWaitsBoundedlyForAFullRingAndTheDropsAreReported)
{
    SetInputProducerWaitLimit(0.02);
    const std::vector<uint8_t> event = Event(InputFourCC("FILL"), 1020, 3);
    std::vector<bool> results;
    // The events must come from another thread, since the ring and its wait serve those. Once the
    // ring is full, each of the remaining five calls waits out its 0.02 s and returns false, about
    // 0.1 s in all.
    std::thread producer(
        [&]
        {
            for (int i = 0; i < 12; ++i)
                results.push_back(QueueInputEvent(event.data(), event.size()));
        });
    producer.join(); // nobody drains: the ring's 8192 bytes hold seven 1024-byte entries
    size_t accepted = 0;
    for (bool ok : results)
        accepted += ok ? 1 : 0;
    EXPECT_EQ(accepted, 7u);
    EXPECT_EQ(InputDroppedEventCount(), 5u);
    LogCapture log;
    const Block& block = Dispatch();
    EXPECT_EQ(block.events.size(), 7u);
    EXPECT_EQ(log.Count("Input events dropped since the last input update: 5"), 1u);
    // The dispatch that reports the drops also sets the count back, so it covers the time since
    // the last update.
    EXPECT_EQ(InputDroppedEventCount(), 0u);
}

TEST_F(InputBackendTest, AStoppedBackendDropsInsteadOfWaiting)
{
    // With so long a limit, a producer that ignored the stop flag would hang visibly. Seven of the
    // nine events still fit into the ring, so only the two that would have to wait are dropped.
    SetInputProducerWaitLimit(600.0);
    SetInputStopped(1);
    const std::vector<uint8_t> event = Event(InputFourCC("STOP"), 1020, 3);
    std::thread producer(
        [&]
        {
            for (int i = 0; i < 9; ++i)
                QueueInputEvent(event.data(), event.size());
        });
    producer.join(); // would wait 600 s per event without the flag
    EXPECT_EQ(InputDroppedEventCount(), 2u);
    SetInputStopped(0);
}

class CountingDevice : public InputDeviceCallbacks
{
public:
    explicit CountingDevice(bool wants) : m_Wants(wants) {}
    int64_t DeviceCommand(int32_t, void*, int32_t) override { return -1; }
    void BackgroundUpdate() override { rounds.fetch_add(1); }
    bool WantsBackgroundUpdate() override { return m_Wants; }
    // Atomic, because the polling thread counts while the test thread reads.
    std::atomic<int> rounds{0};

private:
    bool m_Wants;
};

TEST_F(InputBackendTest, ThePollingThreadStopsAtShutdownAndStartsAgain)
{
    CountingDevice polled(true);
    RegisterInputDevice(InputDeviceRegistration{"polled", &polled});
    // Waits for the condition and not for a fixed time: up to 60,000 sleeps of 1 ms, about a
    // minute at least, before the check below fails. Two rounds show that the thread repeats its
    // work.
    for (int i = 0; i < 60000 && polled.rounds.load() < 2; ++i)
        ThreadSleep(0.001);
    ASSERT_GE(polled.rounds.load(), 2);
    InputBackendShutdown();
    // Read after the shutdown has returned, so a round still running would raise the count during
    // the 50 ms pause.
    const int stopped = polled.rounds.load();
    ThreadSleep(0.05);
    EXPECT_EQ(polled.rounds.load(), stopped) << "no round after the shutdown returned";
    InputBackendInitialize();
    CountingDevice second(true);
    RegisterInputDevice(InputDeviceRegistration{"second", &second});
    for (int i = 0; i < 60000 && second.rounds.load() < 1; ++i)
        ThreadSleep(0.001);
    EXPECT_GE(second.rounds.load(), 1) << "a later registration starts the thread again";
}

// Eight producers of 10,000 events, a quarter of them 2 KiB states split into pieces, against
// main-thread dispatches: each event arrives once, in its producer's order, with unique ids.
TEST_F(InputBackendTest, EightProducersAgainstDispatches)
{
    constexpr int kThreads = 8;
    constexpr uint32_t kEach = 10000;
    constexpr size_t kLarge = 24 + 2048;
    // The producers outrun the small ring, and the long limit makes them wait for the dispatches
    // below instead of dropping events.
    SetInputProducerWaitLimit(600.0);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &done]
            {
                std::vector<uint8_t> small = Event(InputFourCC("SEQ "), 28, static_cast<uint16_t>(t + 1));
                std::vector<uint8_t> large = Event(kInputEventState, kLarge, static_cast<uint16_t>(t + 1));
                for (uint32_t i = 0; i < kEach; ++i)
                {
                    std::vector<uint8_t>& e = i % 4 == 0 ? large : small;
                    // Offset 24 is the start of the state in the large event and the last four
                    // bytes of the 28-byte small one, so one write numbers both. The buffer can be
                    // reused at once because the queue takes a copy.
                    InputPutU32(e.data(), 24, i);
                    ASSERT_TRUE(QueueInputEvent(e.data(), e.size()));
                }
                done.fetch_add(1);
            });
    uint32_t next[kThreads] = {};
    uint32_t pieces[kThreads] = {};
    uint32_t lastId = 0;
    while (true)
    {
        // Read before the dispatch: if all producers were done by then, this dispatch gets their
        // last events and the loop may end. Read afterwards, it could miss events queued between
        // the dispatch and the check.
        const bool finished = done.load() == kThreads;
        // Keeps the blocks from piling up. It has to come before Dispatch, because `block` refers
        // into this list.
        listener.blocks.clear();
        const Block& block = Dispatch();
        for (const InputEventView& e : block.events)
        {
            ASSERT_GT(e.eventId, lastId);
            lastId = e.eventId;
            const int t = e.deviceId - 1;
            ASSERT_GE(t, 0);
            ASSERT_LT(t, kThreads);
            if (e.type == kInputEventDelta)
            {
                // The pieces of one state come together and in order: 996, 996, 56.
                ASSERT_EQ(e.stateOffset, pieces[t] * kInputDeltaMaxStateBytes);
                if (pieces[t] == 0)
                {
                    // Large events carry the numbers divisible by 4. The number lies in the first
                    // four state bytes, so only the first piece has it.
                    ASSERT_EQ(next[t] % 4, 0u);
                    EXPECT_EQ(InputGetU32(e.state, 0), next[t]);
                }
                if (++pieces[t] == 3)
                {
                    pieces[t] = 0;
                    ++next[t];
                }
                continue;
            }
            // A small event must not arrive while a state of the same producer is incomplete.
            ASSERT_EQ(pieces[t], 0u);
            ASSERT_EQ(InputGetU32(e.bytes, 24), next[t]++);
        }
        if (finished)
            break;
        if (block.events.empty())
            std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    for (uint32_t count : next)
        EXPECT_EQ(count, kEach);
}
} // namespace
