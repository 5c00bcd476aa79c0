// Instanced drawing: the batch table of the render-loop path (runs cut at key changes and full batches,
// one fill per batch, the set-up callback per key change, the base instance value), the run-time
// buffer sizes on both kinds of device, the explicit path's batches, and the render-loop packer's
// built-in values (LOD fade, sprite data, matrices, light-probe units, own values per sheet).
#include "Runtime/GfxDevice/RenderServices/InstancedDrawing.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/RenderServices/Tests/InstancedPropertyTest.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/LogCapture.h"

namespace
{
// Logs what instanced drawing asks of the device.
class InstancingDevice final : public MemoryGfxDevice
{
public:
    // Logs the base instance value that reaches the shader, or -1 when the sheet has no such
    // property, so a missing value shows up in the log and is not mistaken for 0.
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        int count = 0;
        const uint32_t* lanes = sheet.GetValue(FastPropertyNameFromString("durez_BaseInstanceID"),
                                               ShaderPropertyKind::Float, &count, nullptr);
        float value = -1.0f;
        // The sheet hands back raw 32-bit lanes; copying the bits recovers the float without
        // converting an integer.
        if (lanes != nullptr)
            std::memcpy(&value, lanes, 4);
        char text[64];
        std::snprintf(text, sizeof(text), "Apply(%g)", value);
        Add(text);
    }
    void SetConstantBufferBindings(const CBBinding* from, const CBBinding* to, int count, int flags) override
    {
        // Logs the size of the first binding on each side, which is enough for layouts made of one
        // buffer.
        Add("Bindings(" + std::to_string(from[0].size) + " -> " + std::to_string(to[0].size) + ", " +
            std::to_string(count) + ", " + std::to_string(flags) + ")");
    }
    void UpdateConstantBuffer(int, int size, const void* data, int dataSize) override
    {
        // The first number is the size of the buffer, the second the bytes really supplied. They
        // differ when a batch does not fill its buffer.
        Add("Upload(" + std::to_string(size) + ", " + std::to_string(dataSize) + ")");
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // Keeps a copy, so a test can read the packed bytes after the draw has let go of its
        // memory.
        uploads.emplace_back(bytes, bytes + dataSize);
    }
    void SetOddNegativeScale(bool odd) override
    {
        Add(std::string("OddNegativeScale(") + (odd ? "1" : "0") + ")");
    }
    std::vector<std::vector<uint8_t>> uploads;
};

class InstancedDrawingTest : public InstancedPropertyTest
{
protected:
    void SetUp() override
    {
        InstancedPropertyTest::SetUp();
        // Set anew before each test, because the test of run-time sizes replaces these
        // capabilities with its own.
        SetInstancingCapabilitiesForTests(kInstancingSupported, 65536);
    }
    // One buffer holding the given properties (the last one ends last), for maxInstances instances.
    void MakeLayout(const std::vector<InstancedProperty>& properties, uint32_t maxInstances)
    {
        layout.properties.clear();
        for (const InstancedProperty& p : properties)
            layout.properties.push_back(p);
        layout.buffers.clear();
        layout.buffers.push_back(CBBinding{Id("InstanceBuffer"), 4096});
        layout.lastPropertyIndex.clear();
        // One entry per buffer, naming the property that ends last in it. That property decides
        // how many bytes a batch uploads: (instances - 1) * stride + offset + size.
        layout.lastPropertyIndex.push_back(int32_t(properties.size()) - 1);
        layout.maxInstanceCount = maxInstances;
        layout.builtinMask = 0;
        // Gathers one bit per built-in property; ordinary properties add none. The render-loop
        // test later derives its unit layout from this mask.
        for (const InstancedProperty& p : properties)
            if (p.builtinIndex != kNotBuiltinInstanced)
                layout.builtinMask |= 1u << p.builtinIndex;
    }
    // count instances over nodes; node i has batching key keys(i).
    void MakeInstances(uint32_t count, int32_t (*key)(uint32_t))
    {
        nodes.assign(count, RenderNode());
        units.assign(count, {});
        for (uint32_t i = 0; i < count; ++i)
        {
            nodes[i].batchingKey = key(i);
            // A distinct token per node; the run setup only passes it on.
            nodes[i].renderer = reinterpret_cast<BaseRenderer*>(&nodes[i]);
            // The first word of a unit is the node's index as an integer. It is copied as bits
            // into float storage, so assigning it as a float would store a different pattern.
            const int32_t words[4] = {int32_t(i), 0, 0, 0};
            std::memcpy(units[i].data(), words, 16);
        }
        args = RenderLoopArgs();
        // args points into units and nodes, so resizing either vector afterwards means setting
        // these pointers again.
        args.instanceData = reinterpret_cast<const float(*)[4]>(units.data());
        args.unitCount = count;
        args.nodes = nodes.data();
        args.nodeCount = count;
    }
    // Stands in for the set-up callback: it counts its calls through userData and supplies one set
    // of buffers with six indices. Callers must pass the address of an int.
    static uint32_t Setup(const void*, void* userData, int32_t, InstancedDrawBuffers* out)
    {
        ++*static_cast<int*>(userData);
        out->range.indexCount = 6;
        return 1;
    }
    std::vector<std::string> Lines(const char* prefix) const
    {
        std::vector<std::string> out;
        // Keeps the lines that start with the prefix, in the order they were logged.
        for (const std::string& line : device.log)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    InstancingLayout layout;
    std::vector<RenderNode> nodes;
    std::vector<std::array<float, 4>> units;
    RenderLoopArgs args;
    InstancingDevice device;
};

int32_t OneKey(uint32_t)
{
    return 7;
}
// Cuts the instances into two runs, 0 to 99 and 100 onward, whose lengths show up in the draw
// calls.
int32_t KeyChangeAt100(uint32_t i)
{
    return i < 100 ? 1 : 2;
}
} // namespace

TEST_F(InstancedDrawingTest, ThousandInstancesAreFourBatchesAndFourDraws)
{
    MakeLayout({Property("_Color", InstancedDataKind::Float32, InstancedShape::Vector, 4, 0, 16)}, 250);
    MakeInstances(1000, OneKey);
    int setups = 0;
    DrawInstancedRenderLoop(device, layout, args, Setup, &setups);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(Lines("Upload").size(), 4u);
    // The value is the run's position in its batch plus 0.5. Each of the four batches holds a
    // single run starting at position 0.
    EXPECT_EQ(Lines("Apply"), std::vector<std::string>(4, "Apply(0.5)"));
    EXPECT_EQ(Lines("DrawBuffers"), std::vector<std::string>(4, "DrawBuffers(-, 0, [t0 i0+6 b0 v0+0 x250])"));
    EXPECT_EQ(Lines("Upload")[0], "Upload(4096, 4000)"); // 249 * 16 + 16
}

TEST_F(InstancedDrawingTest, AKeyChangeSharesTheBatchAndSetsUpAgain)
{
    MakeLayout({Property("_Color", InstancedDataKind::Float32, InstancedShape::Vector, 4, 0, 16)}, 250);
    MakeInstances(250, KeyChangeAt100);
    int setups = 0;
    DrawInstancedRenderLoop(device, layout, args, Setup, &setups);
    EXPECT_EQ(setups, 2);
    // The key change at instance 100 falls inside a batch, so both runs read the same upload. The
    // second draw finds its instances through a base of 100.5.
    EXPECT_EQ(Lines("Upload").size(), 1u);
    EXPECT_EQ(Lines("Apply"), (std::vector<std::string>{"Apply(0.5)", "Apply(100.5)"}));
    EXPECT_EQ(Lines("DrawBuffers"), (std::vector<std::string>{"DrawBuffers(-, 0, [t0 i0+6 b0 v0+0 x100])",
                                                              "DrawBuffers(-, 0, [t0 i0+6 b0 v0+0 x150])"}));
}

TEST_F(InstancedDrawingTest, AFullBatchStartsANewOneWithoutANewSetUp)
{
    MakeLayout({Property("_Color", InstancedDataKind::Float32, InstancedShape::Vector, 4, 0, 16)}, 250);
    MakeInstances(300, OneKey);
    dynamic_array<InstanceRun> runs(kMemTempAlloc);
    // Cuts the 300 instances directly to look at the table itself: one run of 250, then one of 50
    // starting at instance 250.
    CutInstanceRuns(args, 300, 250, runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].start, 250);
    EXPECT_EQ(runs[1].batchPosition, 0);
    // The new run exists because the batch was full. With no key change marked, the draw keeps the
    // buffers from the earlier set-up.
    EXPECT_FALSE(runs[1].keysChanged);
    int setups = 0;
    DrawInstancedRenderLoop(device, layout, args, Setup, &setups);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(Lines("Upload").size(), 2u);
}

TEST_F(InstancedDrawingTest, RunTimeSizesRoundOrStayExact)
{
    // The layout has room for 500 instances while 40 are drawn, so a buffer sized for the draw is
    // much smaller than the declared one.
    MakeLayout({Property("_Color", InstancedDataKind::Float32, InstancedShape::Vector, 4, 0, 16)}, 500);
    layout.runtimeArraySize = true;
    MakeInstances(40, OneKey);
    struct Case
    {
        uint32_t flags;
        const char* sized;
        const char* restored;
        const char* upload;
    };
    // Rounded: 64 instances (1,024 bytes) rounded up to 2,048; exact: 40 instances, 640 bytes.
    for (const Case& c : {Case{kInstancingRoundedSizes, "Bindings(4096 -> 2048, 1, 64)",
                               "Bindings(2048 -> 4096, 1, 0)", "Upload(2048, 640)"},
                          Case{kInstancingExactSizes, "Bindings(4096 -> 640, 1, 40)",
                               "Bindings(640 -> 4096, 1, 0)", "Upload(640, 640)"}})
    {
        // Both cases share one device, so the log of the first has to go before the second is
        // checked.
        device.log.clear();
        SetInstancingCapabilitiesForTests(kInstancingSupported | kInstancingRuntimeArraySize | c.flags,
                                          65536);
        int setups = 0;
        DrawInstancedRenderLoop(device, layout, args, Setup, &setups);
        // The smaller size lasts for the draw alone; the second call puts the 4,096-byte binding
        // back.
        EXPECT_EQ(Lines("Bindings"), (std::vector<std::string>{c.sized, c.restored}));
        // Both cases supply the same 39 * 16 + 16 = 640 bytes. Rounding changes the size of the
        // buffer, not the amount of data.
        EXPECT_EQ(Lines("Upload"), std::vector<std::string>{c.upload});
    }
}

TEST_F(InstancedDrawingTest, ApiDrawsOfSixHundredMatricesAreThreeBatches)
{
    MakeLayout({Property("durez_ObjectToWorldArray", InstancedDataKind::Float32, InstancedShape::Matrix, 16,
                         0, 64, kInstancingObjectToWorld)},
               250);
    ShaderPropertySheet block;
    std::vector<float> matrices(600 * 16, 0.0f);
    // Element 12 holds the matrix number, so any packed matrix tells which source element it came
    // from.
    for (int i = 0; i < 600; ++i)
        matrices[size_t(i) * 16 + 12] = float(i);
    block.SetMatrices(Id("durez_ObjectToWorldArray"), reinterpret_cast<const float(*)[16]>(matrices.data()),
                      600);
    InstancedDrawBuffers buffers;
    buffers.range.indexCount = 3;
    // No instance count is passed. It follows from the 600 matrices in the block, split as 250 +
    // 250 + 100.
    DrawInstancedApi(device, layout, &block, nullptr, nullptr, nullptr, -1, buffers);
    EXPECT_EQ(Lines("OddNegativeScale"), std::vector<std::string>{"OddNegativeScale(0)"});
    EXPECT_EQ(Lines("DrawBuffers"), (std::vector<std::string>{"DrawBuffers(-, 0, [t0 i0+3 b0 v0+0 x250])",
                                                              "DrawBuffers(-, 0, [t0 i0+3 b0 v0+0 x250])",
                                                              "DrawBuffers(-, 0, [t0 i0+3 b0 v0+0 x100])"}));
    ASSERT_EQ(device.uploads.size(), 3u);
    float x;
    // Instance 99 of the last batch starts at 99 * 64, and element 12 lies 48 bytes into it.
    std::memcpy(&x, device.uploads[2].data() + 99 * 64 + 48, 4);
    EXPECT_EQ(x, 599.0f); // the third batch starts at matrix 500
    device.log.clear();
    ShaderPropertySheet empty;
    // Without a matrix array the instance count is zero, and the call returns without drawing.
    DrawInstancedApi(device, layout, &empty, nullptr, nullptr, nullptr, -1, buffers);
    EXPECT_TRUE(Lines("DrawBuffers").empty());
}

namespace
{
// Keeps the instance-buffer jobs' fences and uploads only when told, as a device that waits for them
// on another thread would.
class DeferringDevice final : public MemoryGfxDevice
{
public:
    // Holds copies of the argument arrays, since Finish uses them after the call that passed them
    // has returned. The blocks are kept as pointers, so their memory has to last until then.
    struct Pending
    {
        JobFence fence;
        std::vector<void*> blocks;
        std::vector<CBBinding> ids;
        std::vector<int> sizes;
    };
    void UpdateConstantBuffersFromJob(JobFence& fence, void** blocks, const CBBinding* ids, const int* sizes,
                                      int count) override
    {
        pending.push_back({fence, std::vector<void*>(blocks, blocks + count),
                           std::vector<CBBinding>(ids, ids + count), std::vector<int>(sizes, sizes + count)});
        // The device has taken over the wait. Clearing the caller's fence after copying it leaves
        // the caller nothing to wait for, so the draw can return while its job is still pending.
        JobFenceClear(fence);
    }
    void UpdateConstantBuffer(int, int, const void* data, int dataSize) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        uploads.emplace_back(bytes, bytes + dataSize);
    }
    void Finish()
    {
        // The qualified call runs the base version, which waits for the fence and then reaches the
        // UpdateConstantBuffer override above. A virtual call would put the entry back on the list
        // being walked.
        for (Pending& p : pending)
            GfxDevice::UpdateConstantBuffersFromJob(p.fence, p.blocks.data(), p.ids.data(), p.sizes.data(),
                                                    int(p.blocks.size()));
        pending.clear();
    }
    std::vector<Pending> pending;
    std::vector<std::vector<uint8_t>> uploads;
};

// Holds a worker busy until release is set. The started flag tells the test that the worker has
// really picked the job up, not just that it was scheduled.
struct BlockedWorker
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    static void Run(void* self)
    {
        auto* b = static_cast<BlockedWorker*>(self);
        b->started = true;
        while (!b->release.load())
            std::this_thread::yield();
    }
};
} // namespace

// The jobs of an explicit draw pack after the call has returned (the only worker is busy until then):
// they hold references on the caller's block and the shared sheet, so both may be let go at once.
// The sheets are made as a script's block is (not under the thread's temporary stack): the last
// reference is let go on the worker.
TEST_F(InstancedDrawingTest, PendingJobsKeepTheBlockAndTheSharedSheetAlive)
{
    // With a single worker, one blocked job is enough to keep the packing jobs from starting.
    JobSystemCreateWithWorkers(1);
    BlockedWorker blocker;
    JobFence blockerFence = ScheduleJobAndReturnFence(BlockedWorker::Run, &blocker);
    // Waits in steps of a millisecond up to a fixed number of tries, so a worker that does not
    // start fails the test instead of hanging it.
    for (int i = 0; i < 100000 && !blocker.started.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(blocker.started.load());

    MakeLayout({Property("durez_ObjectToWorldArray", InstancedDataKind::Float32, InstancedShape::Matrix, 16,
                         0, 64, kInstancingObjectToWorld)},
               250);
    ShaderPropertySheet* shared = ShaderPropertySheet::Create(kMemRenderer);
    layout.sharedProperties = shared;
    ShaderPropertySheet* block = ShaderPropertySheet::Create(kMemRenderer);
    std::vector<float> matrices(300 * 16, 0.0f);
    for (int i = 0; i < 300; ++i)
        matrices[size_t(i) * 16 + 12] = float(i);
    block->SetMatrices(Id("durez_ObjectToWorldArray"), reinterpret_cast<const float(*)[16]>(matrices.data()),
                       300);
    DeferringDevice deferring;
    InstancedDrawBuffers buffers;
    buffers.range.indexCount = 3;
    DrawInstancedApi(deferring, layout, block, nullptr, nullptr, nullptr, -1, buffers);
    // 300 matrices at 250 per batch make two batches, and so two packing jobs.
    ASSERT_EQ(deferring.pending.size(), 2u);
    EXPECT_EQ(block->GetRefCount(), 3); // the caller's and one per pending job
    EXPECT_EQ(shared->GetRefCount(), 3);
    block->Release();
    // The layout's pointer holds no counted reference, as the count of 3 shows: the test and two
    // jobs. It is cleared before the test gives up its own reference.
    layout.sharedProperties = nullptr;
    shared->Release();

    // The caller's references are gone by now, so from here the sheets live on those of the two
    // jobs.
    blocker.release = true;
    SyncFence(blockerFence);
    // Has to come before the job system is destroyed, since it waits for the packing jobs and then
    // reads what they wrote.
    deferring.Finish();
    JobSystemDestroy();
    ASSERT_EQ(deferring.uploads.size(), 2u);
    float x = 0;
    // The second batch starts at matrix 250, so its instance 49 is matrix 299.
    std::memcpy(&x, deferring.uploads[1].data() + 49 * 64 + 48, 4);
    EXPECT_EQ(x, 299.0f); // packed from the block after the caller let go of it
}

// The render loop is handed every batch's packing-job fence, so it can keep its nodes and units
// until the jobs (which a device may wait for much later) have read them.
TEST_F(InstancedDrawingTest, TheRenderLoopGetsEachBatchsJobFence)
{
    JobSystemCreateWithWorkers(2);
    MakeLayout({Property("durez_ObjectToWorldArray", InstancedDataKind::Float32, InstancedShape::Matrix, 16,
                         0, 64, kInstancingObjectToWorld)},
               250);
    MakeInstances(600, OneKey);
    for (uint32_t i = 0; i < 600; ++i)
        nodes[i].worldMatrix.m_Data[12] = float(i);
    dynamic_array<JobFence> fences(kMemTempAlloc);
    // The draw adds a fence per batch to this array, which the test owns. Without it the test
    // would have no handle on the jobs, as the device clears the fences it receives.
    args.jobFences = &fences;
    DeferringDevice deferring;
    int setups = 0;
    DrawInstancedRenderLoop(deferring, layout, args, Setup, &setups);
    ASSERT_EQ(fences.size(), 3u); // 250, 250 and 100 instances
    ASSERT_EQ(deferring.pending.size(), 3u);
    // After this the jobs no longer read the nodes and units. The device still has its own copies
    // of the fences and goes through them in Finish, so a fence may be waited for twice.
    SyncFences(fences.data(), fences.size());
    for (JobFence& fence : fences)
        EXPECT_TRUE(JobFenceIsDone(fence));
    deferring.Finish();
    JobSystemDestroy();
    ASSERT_EQ(deferring.uploads.size(), 3u);
    float x = 0;
    // The third batch starts at node 500, so its instance 99 carries the value 599.
    std::memcpy(&x, deferring.uploads[2].data() + 99 * 64 + 48, 4);
    EXPECT_EQ(x, 599.0f);
}

TEST_F(InstancedDrawingTest, RenderLoopPackerWritesNodeValues)
{
    // Each instance takes 96 bytes: fade at 0, flip at 8, the probe vector at 16 and the matrix at
    // 32. The offsets in the checks are 96 * instance plus one of these.
    const std::vector<InstancedProperty> properties = {
        Property("durez_LODFade", InstancedDataKind::Float32, InstancedShape::Vector, 2, 0, 96,
                 kInstancingLODFade),
        Property("durez_SpriteFlipArray", InstancedDataKind::Float32, InstancedShape::Vector, 2, 8, 96,
                 kInstancingSpriteFlip),
        Property("durez_SHAr", InstancedDataKind::Float32, InstancedShape::Vector, 4, 16, 96,
                 kInstancingSHAr),
        Property("durez_ObjectToWorldArray", InstancedDataKind::Float32, InstancedShape::Matrix, 16, 32, 96,
                 kInstancingObjectToWorld),
    };
    MakeLayout(properties, 10);
    MakeInstances(3, OneKey);
    // A negative, a full and a nearly zero fade. The second packed value is in sixteenths: 0.5
    // gives 8/16, 1.0 gives 15/16 and 0.03 gives 0.
    const float fades[3] = {-0.5f, 1.0f, 0.03f};
    for (int i = 0; i < 3; ++i)
    {
        nodes[size_t(i)].lodFade = fades[i];
        nodes[size_t(i)].isSpriteRenderer = true;
        nodes[size_t(i)].worldMatrix.m_Data[13] = float(10 + i);
    }
    nodes[0].spriteFlipX = 1;
    // Units: node index, then seven probe units (the first holds 40 + i).
    SetRenderLoopUnitLayout(args, layout.builtinMask);
    // A probe property in the built-in mask widens each instance from one unit to eight, so
    // instance i starts at unit 8 * i.
    ASSERT_EQ(args.unitsPerInstance, 8);
    units.assign(3 * 8, {});
    for (int i = 0; i < 3; ++i)
    {
        const int32_t words[4] = {i, 0, 0, 0};
        std::memcpy(units[size_t(i) * 8].data(), words, 16);
        units[size_t(i) * 8 + 1] = {float(40 + i), 1, 2, 3};
    }
    // Replacing the contents of units may have moved its storage, so the pointer set by
    // MakeInstances is renewed. The count is in units, 3 * 8, not in instances.
    args.instanceData = reinterpret_cast<const float(*)[4]>(units.data());
    args.unitCount = 24;
    std::vector<uint8_t> block(96 * 3, 0xCD);
    uint8_t* blocks[1] = {block.data()};
    const uint32_t sizes[1] = {uint32_t(block.size())};
    // Calls the packer directly, with no groups and no shared sheet, so the bytes can be checked
    // without a device.
    PackInstancesRenderLoop(properties.data(), properties.size(), 0, InstanceBlocks{blocks, sizes, 1}, 0, 3,
                            nullptr, args);
    auto at = [&](size_t offset)
    {
        float f;
        std::memcpy(&f, block.data() + offset, 4);
        return f;
    };
    // The fade of -0.5 is packed as a positive 0.5.
    EXPECT_EQ(at(0), 0.5f);
    EXPECT_EQ(at(4), 0.5f);
    EXPECT_EQ(at(96), 1.0f);
    EXPECT_EQ(at(100), 0.9375f);
    EXPECT_FLOAT_EQ(at(192), 0.03f);
    EXPECT_EQ(at(196), 0.0f);
    EXPECT_EQ(at(8), -1.0f); // flip x
    EXPECT_EQ(at(12), 1.0f);
    // Instance 1 starts at unit 8 and its first probe unit is unit 9, which was filled with 40 +
    // 1.
    EXPECT_EQ(at(96 + 16), 41.0f);           // the probe unit of instance 1
    EXPECT_EQ(at(192 + 32 + 13 * 4), 12.0f); // node 2's matrix
    // A batch whose first instance is no sprite renderer: no sprite values, one warning.
    nodes[0].isSpriteRenderer = false;
    std::fill(block.begin(), block.end(), 0xCD);
    LogCapture capture;
    PackInstancesRenderLoop(properties.data(), properties.size(), 0, InstanceBlocks{blocks, sizes, 1}, 0, 3,
                            nullptr, args);
    EXPECT_EQ(capture.Count("SpriteColor or SpriteFlip"), 1u);
    // Node 1 is still a sprite renderer, yet its flip slot keeps the fill: the batch's first
    // instance decides for all of them.
    EXPECT_EQ(block[96 + 8], 0xCD);
}

TEST_F(InstancedDrawingTest, RenderLoopOwnValuesComeFromEachInstancesSheet)
{
    const std::vector<InstancedProperty> properties = {
        Property("_Tint", InstancedDataKind::Float32, InstancedShape::Vector, 4, 0, 16)};
    MakeInstances(4, OneKey);
    ShaderPropertySheet red, shared;
    red.SetVector(Id("_Tint"), 1, 0, 0, 1);
    shared.SetVector(Id("_Tint"), 0, 0, 1, 1);
    // Nodes 0 and 1 point to the same sheet, while 2 and 3 keep a null pointer. One batch
    // therefore mixes own and shared values.
    nodes[0].properties = &red;
    nodes[1].properties = &red;
    // nodes 2 and 3 have no sheet: the shared value
    std::vector<uint8_t> block(64, 0xCD);
    uint8_t* blocks[1] = {block.data()};
    const uint32_t sizes[1] = {64};
    PackInstancesRenderLoop(properties.data(), 1, 0, InstanceBlocks{blocks, sizes, 1}, 0, 4, &shared, args);
    float v[16];
    std::memcpy(v, block.data(), 64);
    // Four tints of four floats, in instance order: two from the red sheet, then two from the
    // shared one.
    EXPECT_EQ(std::vector<float>(v, v + 16),
              (std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1}));
}

TEST(IntermediateRendererPools, MadeOnceAlignedAndFreedAtShutdown)
{
    // The pools are global, so this relies on nothing before it having left them created. The
    // destroy call at the end restores that state.
    EXPECT_EQ(GetInstancedMeshIntermediateRendererPool(), nullptr);
    CreateIntermediateRendererPools(100);
    MemoryPool* instanced = GetInstancedMeshIntermediateRendererPool();
    ASSERT_NE(instanced, nullptr);
    ASSERT_NE(GetIndirectMeshIntermediateRendererPool(), nullptr);
    CreateIntermediateRendererPools(500); // a second creation keeps the first pools
    EXPECT_EQ(GetInstancedMeshIntermediateRendererPool(), instanced);
    // The size is a lower bound, as a pool may round its blocks up, for instance to keep them
    // 16-byte aligned.
    EXPECT_GE(instanced->GetBlockSize(), 100u);
    EXPECT_EQ(instanced->GetAlignment(), 16u);
    EXPECT_EQ(instanced->GetLabel().identifier, kMemPoolAlloc.identifier);
    void* block = instanced->Allocate();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // The block goes back to its pool before the pools are destroyed.
    instanced->Deallocate(block);
    DestroyIntermediateRendererPools();
    // Destroying also resets both pointers to null, so nobody can pick up a freed pool through
    // these getters.
    EXPECT_EQ(GetInstancedMeshIntermediateRendererPool(), nullptr);
    EXPECT_EQ(GetIndirectMeshIntermediateRendererPool(), nullptr);
}
