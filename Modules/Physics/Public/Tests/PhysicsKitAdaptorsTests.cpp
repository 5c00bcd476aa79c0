// The engine's side of the kit callbacks: memory under the Physics label, error reports, kit tasks
// as jobs, the in-memory stream and the completion task.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Modules/Physics/Public/CompletionTask.h"
#include "Modules/Physics/Public/MemoryStream.h"
#include "Modules/Physics/Public/NovodexAllocator.h"
#include "Modules/Physics/Public/Tests/PhysicsTestSupport.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitScene.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/LogCapture.h"

TEST(PhysicsKitAdaptors, AllocatorGivesAlignedBlocksUnderThePhysicsLabel)
{
    NovodexAllocator allocator;
    // Other code may hold live blocks under this label, so the test compares with this starting
    // count and not with zero.
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemPhysics);
    void* block = allocator.allocate(100, "type", "file", 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemPhysics), before + 1);
    // Writes to the full requested size, so the block must really offer 100 bytes before it is
    // handed back.
    std::memset(block, 0xAB, 100);
    allocator.deallocate(block);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemPhysics), before);
}

// Debug and performance warnings vanish, information goes out as a plain log without a file, and
// the two error codes in the table keep their file and line.
TEST(PhysicsKitAdaptors, ErrorStreamDropsWarningsAndLogsTheRest)
{
    using PhysicsKit::KitErrorCode;
    struct Row
    {
        KitErrorCode code;
        size_t entries;
        uint32_t mode;
        bool withFile;
    };
    const Row rows[] = {{KitErrorCode::kDebugWarning, 0, 0, false},
                        {KitErrorCode::kPerfWarning, 0, 0, false},
                        {KitErrorCode::kDebugInfo, 1, kLogModeLog, false},
                        {KitErrorCode::kInvalidParameter, 1, kLogModeError, true},
                        {KitErrorCode::kInternalError, 1, kLogModeError, true}};
    ErrorStream stream;
    for (const Row& row : rows)
    {
        LogCapture capture;
        stream.reportError(row.code, "the message", "KitScene.cpp", 42);
        const std::vector<CapturedLogEntry> entries = capture.entries();
        ASSERT_EQ(entries.size(), row.entries) << unsigned(row.code);
        // Dropped codes leave the vector empty, so indexing entry 0 below would be out of bounds.
        if (row.entries == 0)
            continue;
        EXPECT_EQ(entries[0].message, "[Physics.PhysX] the message");
        EXPECT_EQ(entries[0].mode, row.mode);
        EXPECT_EQ(entries[0].file, row.withFile ? "KitScene.cpp" : "");
        if (row.withFile)
        {
            EXPECT_EQ(entries[0].line, 42);
        }
    }
    LogCapture capture;
    // Longer than the stream's buffer, so the text must be cut. The size checked below covers the
    // whole message, and one byte of the buffer is left over for the terminator.
    const std::string longText(20000, 'x');
    stream.reportError(KitErrorCode::kInvalidOperation, longText.c_str(), "f", 1);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].message.size(), ErrorStream::kBufferSize - 1);
}

namespace
{
// Records the calls it gets as letters, so "rx" means one run followed by one release. Another
// thread may make those calls, hence the atomic flag.
class RecordingTask : public PhysicsKit::KitLightCpuTask
{
public:
    void run() override { order.push_back('r'); }
    const char* getName() const override { return "recording"; }
    void release() override
    {
        order.push_back('x');
        // Must stay last. The test reads the string, and may destroy the task on its stack, as
        // soon as it sees the flag.
        done.store(true);
    }
    std::string order;
    std::atomic<bool> done{false};
};
} // namespace

TEST(PhysicsKitAdaptors, DispatcherRunsATaskAsOneJobThenReleasesIt)
{
    PhysxJobDispatcher dispatcher;
    {
        // Without a job queue the task runs at once.
        RecordingTask task;
        dispatcher.submitTask(task);
        EXPECT_EQ(task.order, "rx");
        EXPECT_EQ(dispatcher.getWorkerCount(), 1u);
    }
    JobSystemCreateWithWorkers(3);
    RecordingTask task;
    dispatcher.submitTask(task);
    // The waiting thread runs queued jobs itself and yields only when there is none, so the task
    // gets done whether or not a worker picks it up.
    while (!task.done.load())
    {
        if (!JobQueueExecuteOne())
            std::this_thread::yield();
    }
    // Reading the plain string is fine only after the loop: the atomic store in release() makes
    // the letters written before it visible here.
    EXPECT_EQ(task.order, "rx");
    // One more than the queue's thread count, in line with the single worker reported without a
    // queue.
    EXPECT_EQ(dispatcher.getWorkerCount(), uint32_t(JobQueueGetThreadCount()) + 1);
    JobSystemDestroy();
}

TEST(PhysicsKitAdaptors, MemoryStreamGrowsOnExactCapacityAndReadsOnlyWhatWasWritten)
{
    MemoryStream stream(kMemPhysics);
    std::vector<uint8_t> bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    struct Row
    {
        uint32_t count;
        uint32_t capacity;
    };
    // 10 into nothing grows by 4096; 4086 fills it exactly and still grows; 5000 grows by 10000.
    const Row rows[] = {{10, 4096}, {4086, 8192}, {5000, 18192}, {100, 18192}};
    // Running total, used both as the offset of the next source bytes and as the expected size. It
    // ends at 10 + 4086 + 5000 + 100 = 9196.
    uint32_t written = 0;
    for (const Row& row : rows)
    {
        EXPECT_EQ(stream.write(bytes.data() + written, row.count), row.count);
        written += row.count;
        EXPECT_EQ(stream.GetCapacity(), row.capacity) << row.count;
        EXPECT_EQ(stream.GetSize(), written);
    }
    EXPECT_EQ(std::memcmp(stream.GetData(), bytes.data(), written), 0);
    // Sized to the capacity of 18192, so the read asks for more than the 9196 bytes written and
    // must stop at those.
    std::vector<uint8_t> back(stream.GetCapacity(), 0);
    EXPECT_EQ(stream.read(back.data(), uint32_t(back.size())), written) << "never past the written bytes";
    EXPECT_EQ(std::memcmp(back.data(), bytes.data(), written), 0);
    // The first read moved the position to the end, so nothing is left.
    EXPECT_EQ(stream.read(back.data(), 10), 0u);

    // A stream over memory it was handed can be read but not written: the write returns 0 and logs
    // one entry.
    MemoryStream view(bytes.data(), 16, kMemPhysics);
    LogCapture capture;
    EXPECT_EQ(view.write(bytes.data(), 4), 0u);
    EXPECT_EQ(capture.entries().size(), 1u);
    uint8_t head[32];
    EXPECT_EQ(view.read(head, 32), 16u);
    EXPECT_EQ(std::memcmp(head, bytes.data(), 16), 0);
}

using PhysicsKitCompletionTaskTest = PhysicsModuleTest;

// The completion task is reused for three steps, and each round has to run in the same order:
// Init, simulate, drop the reference, wait, fetch.
TEST_F(PhysicsKitCompletionTaskTest, StepEndsWithTheCompletionTask)
{
    PhysicsKit::KitSceneDesc desc(GetPhysicsSDK()->getTolerancesScale());
    desc.gravity = {0, -9.81f, 0};
    desc.cpuDispatcher = &GetPhysicsJobDispatcher();
    PhysicsKit::KitScene* scene = GetPhysicsSDK()->createScene(desc);
    ASSERT_NE(scene, nullptr);
    PhysicsKit::KitRigidDynamic* body = GetPhysicsSDK()->createRigidDynamic({});
    scene->addActor(*body);
    CompletionTask& task = GetPhysicsCompletionTask();
    EXPECT_STREQ(task.getName(), "Completion Task");
    for (int step = 0; step < 3; ++step)
    {
        task.Init(*scene);
        EXPECT_EQ(task.getReference(), 1);
        EXPECT_FALSE(task.IsDone());
        EXPECT_EQ(task.GetScene(), scene);
        ASSERT_TRUE(scene->simulate(1.0f / 50.0f, &task));
        // Gives up the reference held since Init. Holding it until simulate has been called keeps
        // the task from completing before the step has been started.
        task.removeReference();
        EXPECT_TRUE(task.WaitForCompletion());
        EXPECT_TRUE(task.IsDone());
        ASSERT_TRUE(scene->fetchResults(true));
    }
    // Three steps of 0.02 s at 9.81 give a speed of about 0.589 downwards. Two steps would give
    // only 0.392, so the bound also shows that no step was lost.
    EXPECT_LT(body->getLinearVelocity().y, -0.5f);
    // Waiting again returns at once.
    EXPECT_TRUE(task.WaitForCompletion());
    // The body goes before the scene it was added to.
    body->release();
    scene->release();
}
