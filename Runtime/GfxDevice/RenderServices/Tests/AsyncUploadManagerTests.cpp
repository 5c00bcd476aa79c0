/*
 * Drives the async upload manager and its ring buffer from a test thread that acts as the device
 * thread. A command is queued with a read callback and an upload callback, and calls to
 * AsyncResourceUpload or Wait then take it through ring space, file read, read callback and upload
 * until its handle is finished. The callbacks write what they were handed into the object passed
 * as user data, so that object has to outlive the command. Test files encode byte positions, which
 * lets a callback's bytes be traced back to their offset. The last test adds producer threads, a
 * read thread and jobs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/RenderServices/AsyncUploadManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
constexpr uint64_t kMiB = kAsyncUploadMiB;

// What one command saw: its read result and the bytes its upload was handed.
struct Outcome
{
    int reads = 0;
    int failures = 0;
    int uploads = 0;
    uint64_t firstByte = 0;
    uint64_t lastByte = 0;
    // Also true when no extra buffer was handed over, so it says something only about a command
    // that asked for extra bytes.
    bool extraFollowsRead = false;
};

// Leaves the fence as it was handed in, so no job stands between the read and the upload. A failed
// read counts in both reads and failures.
void RecordRead(JobFence&, bool success, const AsyncUploadCallbackArgs& args)
{
    Outcome& outcome = *static_cast<Outcome*>(args.userData);
    ++outcome.reads;
    if (!success)
        ++outcome.failures;
}

void RecordUpload(GfxDevice&, const AsyncUploadCallbackArgs& args)
{
    Outcome& outcome = *static_cast<Outcome*>(args.userData);
    ++outcome.uploads;
    // With a read size of zero there is no first or last byte, and readSize - 1 would index
    // outside the buffer.
    outcome.firstByte = args.readSize != 0 ? args.buffer[0] : 0;
    outcome.lastByte = args.readSize != 0 ? args.buffer[args.readSize - 1] : 0;
    outcome.extraFollowsRead = args.extraBuffer == nullptr || args.extraBuffer == args.buffer + args.readSize;
}

// A file of `size` bytes where byte i is (i / 4096) & 0xFF: a range's first and last bytes tell
// where it was read from.
std::string MakeFile(const TemporaryDirectory& folder, const char* name, uint64_t size)
{
    std::string bytes(size, '\0');
    // The value steps once per 4,096 bytes and wraps after 256 steps, so ranges 1,048,576 bytes
    // apart start with the same byte.
    for (uint64_t i = 0; i < size; ++i)
        bytes[i] = char((i / 4096) & 0xFF);
    return folder.Write(name, bytes);
}

class AsyncUploadManagerTest : public ::testing::Test
{
protected:
    // The address of outcome travels as user data, so it must stay valid and in place until both
    // callbacks have run.
    AsyncUploadHandle Queue(AsyncUploadManager& manager, const std::string& path, uint64_t offset, uint64_t size,
                            uint64_t extra, Outcome& outcome)
    {
        return manager.QueueCommand(core::string(path.c_str()), offset, size, extra, &RecordRead, &RecordUpload,
                                    &outcome);
    }

    TemporaryDirectory folder{"async-upload"};
    GfxDeviceNull device;
};

TEST_F(AsyncUploadManagerTest, TheRingGrowsToHoldALargeCommandAndIsReleasedAfterTheLast)
{
    const std::string path = MakeFile(folder, "big.resS", 7 * kMiB);
    AsyncUploadManager manager;
    Outcome small, big;
    Queue(manager, path, 0, 4096, 0, small);
    const AsyncUploadHandle handle = Queue(manager, path, 4096, 6 * kMiB, 12, big);

    manager.AsyncResourceUpload(device, 100, 4);
    EXPECT_EQ(manager.GetRingCapacity(), 4 * kMiB);
    EXPECT_TRUE(manager.HasPendingCommand()) << "6 MiB does not fit a 4 MiB ring";
    // The required capacity counts the extra bytes as well as the read: 6,291,456 + 12 =
    // 6,291,468. That is what pushes the ring past 4 MiB.
    EXPECT_EQ(manager.GetRequiredCapacity(), 6 * kMiB + 12);

    // The first step left the small command holding ring space. This step uploads it, which
    // empties the ring and lets a larger one take its place.
    manager.AsyncResourceUpload(device, 100, 4);
    EXPECT_EQ(small.uploads, 1);
    EXPECT_EQ(manager.GetRingCapacity(), 8 * kMiB) << "the next power of two once no read was in flight";
    EXPECT_FALSE(manager.HasPendingCommand());
    // The read was issued in the step above, but a handle is finished only after its upload, which
    // has not run yet.
    EXPECT_FALSE(AsyncUploadManager::IsFinished(handle));

    manager.Wait(device, handle, 4);
    EXPECT_TRUE(AsyncUploadManager::IsFinished(handle));
    EXPECT_EQ(big.uploads, 1);
    EXPECT_EQ(big.firstByte, 1u);
    // The 6 MiB start at block 1 and cover 1,536 blocks of 4,096 bytes, so the last byte lies in
    // block 1,536, whose low eight bits are 0.
    EXPECT_EQ(big.lastByte, ((4096 + 6 * kMiB - 1) / 4096) & 0xFF);
    EXPECT_TRUE(big.extraFollowsRead);

    EXPECT_EQ(manager.GetRingCapacity(), 0u) << "the step that finished the last command released the ring";
    EXPECT_FALSE(manager.GetRing().Exists());
    EXPECT_EQ(manager.GetCommandsQueued(), 0u);
}

TEST_F(AsyncUploadManagerTest, TheThirtyThirdCommandWaitsForAFreeSlot)
{
    const std::string path = MakeFile(folder, "slots.resS", 33 * 4096);
    AsyncUploadManager manager;
    // Sized up front because element addresses are handed out as user data; growing the vector
    // later would leave them dangling.
    std::vector<Outcome> outcomes(33);
    std::vector<AsyncUploadHandle> handles;
    for (int i = 0; i < 33; ++i)
        handles.push_back(Queue(manager, path, uint64_t(i) * 4096, 4096, 0, outcomes[i]));

    // A slice of 0 uploads nothing but still completes and issues reads.
    manager.AsyncResourceUpload(device, 0, 4);
    EXPECT_EQ(manager.GetReadsIssued(), 32u);
    EXPECT_TRUE(manager.HasPendingCommand());
    // No upload has run by the end of this step, yet the 33rd read goes out: a slot is tied to the
    // read and comes free before the upload.
    manager.AsyncResourceUpload(device, 0, 4);
    for (const Outcome& outcome : outcomes)
        EXPECT_EQ(outcome.uploads, 0);
    EXPECT_EQ(outcomes[0].reads, 1) << "the completed reads were handed over";
    EXPECT_EQ(manager.GetReadsIssued(), 33u) << "the slots freed by completion were reused";

    // Wait is not held to the slice of 0 used above. Waiting on the last command also brings the
    // 32 queued before it to their uploads.
    manager.Wait(device, handles[32], 4);
    for (int i = 0; i < 33; ++i)
    {
        EXPECT_EQ(outcomes[i].uploads, 1) << i;
        EXPECT_EQ(outcomes[i].firstByte, uint64_t(i)) << i;
    }
}

TEST_F(AsyncUploadManagerTest, CommandsThatCannotBeServedFinishThroughTheFailurePath)
{
    const std::string path = MakeFile(folder, "short.resS", 8192);
    struct Case
    {
        const char* name;
        uint64_t maxRing;
        std::string path;
        uint64_t offset, size, extra;
        const char* logged;
    };
    // The second range ends at 4,096 + 8,192 = 12,288 in a file of 8,192 bytes. The third asks for
    // twice 3 GiB. The fourth needs 2.5 MiB, below the 3 MiB limit, but the next power of two is 4
    // MiB, above it.
    const Case cases[] = {
        {"MissingFile", kAsyncUploadMaxCommandSize, folder.Path() + "/missing.resS", 0, 4096, 0, nullptr},
        {"RangePastTheEnd", kAsyncUploadMaxCommandSize, path, 4096, 8192, 0, nullptr},
        {"SizesPastThirtyOneBits", kAsyncUploadMaxCommandSize, path, 0, uint64_t(3) << 30, uint64_t(3) << 30,
         "more than the"},
        {"RingThatCannotBeMade", 3 * kMiB, path, 0, 2 * kMiB + kMiB / 2, 0, "could not be allocated"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AsyncUploadManager manager(c.maxRing);
        Outcome outcome;
        // Starts before the command is queued, so a message logged while queueing is caught as
        // well as one logged by a step.
        LogCapture capture;
        const AsyncUploadHandle handle = Queue(manager, c.path, c.offset, c.size, c.extra, outcome);
        manager.Wait(device, handle, 1);
        EXPECT_TRUE(AsyncUploadManager::IsFinished(handle));
        EXPECT_EQ(outcome.reads, 1);
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.uploads, 0);
        // The last two cases would fail on the short file anyway; the logged text shows that they
        // were turned down for their size or for the ring.
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(capture.Contains(c.logged));
        }
        manager.AsyncResourceUpload(device, 2, 1);
        EXPECT_FALSE(manager.GetRing().Exists()) << "nothing left: the ring is released";
    }
}

TEST_F(AsyncUploadManagerTest, AFailedReadDoesNotGiveBackTheRingSpaceOfAnEarlierUpload)
{
    const std::string path = MakeFile(folder, "order.resS", 3 * kMiB);
    AsyncUploadManager manager;
    Outcome first, missing, third;
    const AsyncUploadHandle a = Queue(manager, path, kMiB, kMiB, 0, first);
    Queue(manager, folder.Path() + "/missing.resS", 0, kMiB, 0, missing);
    // The 2 MiB ring is filled exactly by the two 1 MiB commands. The slice of 0 keeps the first
    // from uploading, so it still owns the front of the ring when the second one's read fails.
    manager.AsyncResourceUpload(device, 0, 2);
    manager.AsyncResourceUpload(device, 0, 2);
    EXPECT_EQ(missing.failures, 1);
    EXPECT_FALSE(AsyncUploadManager::IsFinished(a)) << "slice 0: the first command waits for its upload";
    // Space is given back from the oldest end. Giving back the failed command's 1 MiB at once
    // would move the read offset to 1 MiB, over bytes that still wait for their upload.
    EXPECT_EQ(manager.GetRing().GetReadOffset(), 0u) << "the first command's bytes are still held";

    // A third command must not land on the first one's bytes.
    const AsyncUploadHandle c = Queue(manager, path, 2 * kMiB, kMiB, 0, third);
    manager.AsyncResourceUpload(device, 0, 2);
    manager.Wait(device, c, 2);
    EXPECT_EQ(first.uploads, 1);
    EXPECT_EQ(first.firstByte, (kMiB / 4096) & 0xFF) << "the first command's bytes were not overwritten";
    EXPECT_EQ(third.firstByte, (2 * kMiB / 4096) & 0xFF);
}

TEST(AsyncUploadRing, AllocationsWrapAndAreReleasedInOrder)
{
    AsyncUploadRing ring;
    ASSERT_TRUE(ring.Allocate(64));
    uint8_t* a = ring.Take(40);
    uint8_t* b = ring.Take(20);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(b, a + 40);
    EXPECT_EQ(ring.Take(10), nullptr) << "4 bytes left at the end and nothing free before the oldest";
    ring.Give(40);
    // Only 4 bytes remain at the end, too few for 10, so they are skipped and the allocation takes
    // bytes 0 to 9, below the oldest one at 40.
    uint8_t* c = ring.Take(10);
    EXPECT_EQ(c, a) << "wrapped to the start, before the oldest allocation";
    EXPECT_TRUE(ring.IsWrapped());
    // 10 + 30 = 40 would put the write offset on the read offset, which is how an empty ring
    // looks. One byte has to stay free, so 29 is the most that fits.
    EXPECT_EQ(ring.Take(30), nullptr) << "would reach the oldest allocation";
    EXPECT_NE(ring.Take(29), nullptr);
    // Moves the read offset from 40 to 60, where the data before the wrap ended. It then jumps to
    // 0, passing over the 4 skipped bytes.
    ring.Give(20);
    EXPECT_FALSE(ring.IsWrapped()) << "the data before the wrap is consumed";
    EXPECT_EQ(ring.GetReadOffset(), 0u);
    // Gives back two allocations at once, 10 + 29 = 39, which brings the read offset up to the
    // write offset.
    ring.Give(39);
    EXPECT_EQ(ring.GetReadOffset(), ring.GetWriteOffset()) << "empty again";
    EXPECT_EQ(ring.Take(65), nullptr);
    EXPECT_NE(ring.Take(64), nullptr) << "an empty ring takes its whole size";
}

// Producers on four threads, the read thread, two job workers and the device thread (this one),
// which also waits on some handles. Every command's bytes are checked by a job and by its upload.
struct StressCommand
{
    uint64_t offset = 0;
    std::atomic<int> reads{0};
    std::atomic<int> uploads{0};
    std::atomic<bool> jobSawRightBytes{false};
    std::atomic<bool> uploadSawRightBytes{false};
    // A plain copy, written by the read callback before it schedules the job that reads it. That
    // order is what keeps the access free of a race.
    AsyncUploadCallbackArgs args;
};

// Samples every 512th byte, eight per 4,096-byte block, so each block of a 24 KiB range is looked
// at without comparing all of it.
bool HoldsRange(const uint8_t* bytes, uint64_t offset, uint64_t size)
{
    for (uint64_t i = 0; i < size; i += 512)
        if (bytes[i] != uint8_t(((offset + i) / 4096) & 0xFF))
            return false;
    return true;
}

void StressJob(void* userData)
{
    StressCommand& command = *static_cast<StressCommand*>(userData);
    const bool right = HoldsRange(command.args.buffer, command.offset, command.args.readSize);
    // The verdict goes into the command's extra bytes, where the upload looks for a 1. This ties a
    // passing upload to a job that has already run.
    command.args.extraBuffer[0] = right ? 1 : 0;
    command.jobSawRightBytes.store(right, std::memory_order_release);
}

void StressRead(JobFence& fence, bool success, const AsyncUploadCallbackArgs& args)
{
    StressCommand& command = *static_cast<StressCommand*>(args.userData);
    command.reads.fetch_add(1);
    if (!success)
        return;
    command.args = args;
    // Handing the job's fence back makes the upload wait for the job. The arguments are copied
    // first because the job may start at once on a worker.
    fence = ScheduleJobAndReturnFence(&StressJob, &command);
}

void StressUpload(GfxDevice&, const AsyncUploadCallbackArgs& args)
{
    StressCommand& command = *static_cast<StressCommand*>(args.userData);
    command.uploads.fetch_add(1);
    command.uploadSawRightBytes.store(args.extraBuffer[0] == 1 &&
                                      HoldsRange(args.buffer, command.offset, args.readSize));
}

TEST_F(AsyncUploadManagerTest, StressFromManyThreadsWithTheReadThreadAndTwoWorkers)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 40;
    constexpr uint64_t kSize = 24 * 1024;
    const std::string path = MakeFile(folder, "stress.resS", 2 * kMiB);
    AsyncReadManagerCreate();
    JobSystemCreateWithWorkers(2);
    {
        // The inner scope destroys the manager before the job system and the read manager that
        // serve it are shut down.
        AsyncUploadManager manager;
        std::vector<StressCommand> commands(kThreads * kPerThread);
        std::vector<AsyncUploadHandle> handles(commands.size());
        std::atomic<int> producersDone{0};
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i)
                {
                    const size_t index = size_t(t * kPerThread + i);
                    // Offsets are multiples of 4,096, and the modulus keeps a whole range inside
                    // the file. The largest, for index 159, is 159 * 12,288 = 1,953,792, below
                    // 2,072,576.
                    commands[index].offset = (index * 4096 * 3) % (2 * kMiB - kSize);
                    handles[index] = manager.QueueCommand(core::string(path.c_str()), commands[index].offset, kSize, 16,
                                                          &StressRead, &StressUpload, &commands[index]);
                }
                // Each producer writes its own 40 handles and then counts itself done. The device
                // thread reads the handles only after seeing all four counts, so those writes are
                // visible to it.
                producersDone.fetch_add(1);
            });
        // The device thread steps with a ring smaller than the work, so commands wait for room.
        while (producersDone.load() < kThreads)
            manager.AsyncResourceUpload(device, 1, 0);
        for (size_t i = 0; i < handles.size(); i += 7)
            manager.Wait(device, handles[i], 0);
        // Goes over the handles waited on above a second time, so Wait also meets commands that
        // are already finished.
        for (const AsyncUploadHandle& handle : handles)
            manager.Wait(device, handle, 0);
        for (std::thread& producer : producers)
            producer.join();
        for (size_t i = 0; i < commands.size(); ++i)
        {
            EXPECT_EQ(commands[i].reads.load(), 1) << i;
            EXPECT_EQ(commands[i].uploads.load(), 1) << i;
            EXPECT_TRUE(commands[i].jobSawRightBytes.load()) << i;
            EXPECT_TRUE(commands[i].uploadSawRightBytes.load()) << i;
        }
        manager.AsyncResourceUpload(device, 1, 0);
        EXPECT_FALSE(manager.GetRing().Exists());
    }
    JobSystemDestroy();
    AsyncReadManagerDestroy();
}
} // namespace
