// The Metal device's compute programs over the kit: the blob's tail and its refusals, the group-size
// warning, dispatches (direct and with CPU-read arguments), random-write target indices and the
// compute-buffer data ranges.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/metal/Tests/MetalProgramSeeds.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Tests call Run to record a dispatch and then read the commands back through lastEncoder, because
// the device drops its own encoder once the dispatch is done.
class MetalCompute : public ::testing::Test
{
protected:
    void SetUp() override { Start(mtl::DeviceProfile()); }
    // Kept apart from SetUp so that a test can stop the default device and start one with another
    // profile.
    void Start(const mtl::DeviceProfile& profile)
    {
        device = StartMetalDevice(profile);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // Buffers go back to the device that made them while it still runs. Clearing the list
        // matters because a test may call TearDown itself, and GoogleTest then calls it again.
        for (GfxBuffer* b : buffers)
            device->DeleteBuffer(b);
        buffers.clear();
        StopMetalDevice(device);
    }
    ComputeProgramHandle Make(const std::string& blob, const char* name = "Kernel")
    {
        return device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(blob.data()), blob.size(), name);
    }
    // Makes a buffer that the device's compute calls can find by `id`. The fixture keeps
    // ownership, so tests must not delete the returned pointer.
    BufferMetal* Compute(ComputeBufferID id, uint32_t size, const void* data)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = 0x40;
        desc.stride = 4;
        BufferMetal* b = static_cast<BufferMetal*>(device->CreateBuffer(desc));
        b->computeId = id;
        device->InitializeBuffer(b, data, 0);
        buffers.push_back(b);
        return b;
    }
    // A dispatch is recorded as six numbers, the group counts in x, y and z and then the threads
    // per group in x, y and z.
    std::vector<mtl::RecordedCommand> Dispatches()
    {
        std::vector<mtl::RecordedCommand> out;
        for (const mtl::RecordedCommand& c : lastEncoder.recordedCommands())
            if (c.selector == "dispatchThreadgroups")
                out.push_back(c);
        return out;
    }
    // Prepares a program, binds, dispatches through `dispatch` and keeps the encoder it used.
    template <class Dispatch>
    void Run(ComputeProgramHandle program, Dispatch&& dispatch)
    {
        device->PrepareComputeProgram(program);
        // Has to come after the prepare call, which opens the encoder, and before the dispatch,
        // which ends it and leaves the device's handle empty.
        lastEncoder = device->CommandState().computeEncoder;
        device->UpdateComputeResources(GfxComputeResourceLists());
        dispatch();
    }

    ConsoleCapture console;
    GfxDeviceMetal* device = nullptr;
    std::vector<GfxBuffer*> buffers;
    mtl::ComputeCommandEncoder lastEncoder;
};

// The entry point has to be called computeMain; the refusal cases below show that another name
// makes no program.
const char kKernel[] = "kernel void computeMain(uint i [[thread_position_in_grid]]) {}\n";

TEST_F(MetalCompute, ProgramsFromBlobs)
{
    // A compute blob is the shader text followed by a binary tail. The 64, 1, 1 in the tail comes
    // back as the last three arguments of the dispatch, since the text itself states no group
    // size.
    ComputeProgramHandle fill = Make(std::string(kKernel) + MetalComputeTail(64, 1, 1));
    ASSERT_NE(fill, 0);
    Run(fill, [&] { device->DispatchComputeProgram(fill, 4, 2, 1); });
    const std::vector<mtl::RecordedCommand> d = Dispatches();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].arguments, (std::vector<int64_t>{4, 2, 1, 64, 1, 1}));
    EXPECT_FALSE(device->CommandState().computeEncoder); // each dispatch ends its encoder

    // 32 x 32 = 1024 threads warns against the device's 512 and still makes the program.
    ComputeProgramHandle large = Make(std::string(kKernel) + MetalComputeTail(32, 32, 1), "Big");
    EXPECT_NE(large, 0);
    EXPECT_EQ(
        console.Count("Metal: Compute shader (Big) has 1024 threads in a threadgroup which is more than the "
                      "supported max of 512 in this device\n"),
        1u);

    // Only the blob without computeMain compiles and then fails at the entry point. The others
    // fail earlier, at the library, and share that message.
    struct Case
    {
        const char* what;
        std::string blob;
        const char* message;
    } refused[] = {
        {"shorter than the tail", std::string("abc"), "Metal: Failed to create compute library\n"},
        {"empty", std::string(), "Metal: Failed to create compute library\n"},
        {"no computeMain",
         std::string("kernel void other(uint i [[thread_id]]) {}\n") + MetalComputeTail(1, 1, 1),
         "Metal: Failed to get shader entry point\n"},
        {"compile error", std::string(mtl::kCompileErrorMarker) + "\n" + kKernel + MetalComputeTail(1, 1, 1),
         "Metal: Failed to create compute library\n"},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        // The same message is expected from several cases, so the console is emptied before each
        // one.
        console.Clear();
        EXPECT_EQ(Make(c.blob), 0);
        EXPECT_EQ(console.Count(c.message), 1u);
    }
    device->DestroyComputeProgram(fill);
    // The call takes the handle by reference and sets it to 0, the same value that marks a failed
    // creation.
    EXPECT_EQ(fill, 0);
    device->DestroyComputeProgram(large);
}

TEST_F(MetalCompute, IndirectDispatchReadsArgumentsInsideTheBuffer)
{
    // SetUp has already started a device with the default profile, so it is stopped before the one
    // with fewer features starts.
    TearDown();
    mtl::DeviceProfile profile;
    profile.featureSets = {0, 1, 2, 3}; // no indirect dispatch
    Start(profile);
    // Makes sure the profile really lacks the feature; with it, the group counts would not have to
    // be read on the CPU and the recorded numbers would prove nothing.
    ASSERT_FALSE(GetGraphicsCapsMetal().hasFamily3v1Features2);
    ComputeProgramHandle program = Make(std::string(kKernel) + MetalComputeTail(8, 8, 1));
    ASSERT_NE(program, 0);
    // The arguments are three words, 12 bytes. The fourth word only fills the buffer to 16, so
    // that offset 8 lies inside it while 8 + 12 = 20 runs past the end.
    const uint32_t groups[4] = {3, 2, 1, 0};
    Compute(5, 16, groups);
    Run(program, [&] { device->DispatchComputeProgramIndirect(program, 5, 0); });
    ASSERT_EQ(Dispatches().size(), 1u);
    EXPECT_EQ(Dispatches()[0].arguments, (std::vector<int64_t>{3, 2, 1, 8, 8, 1}));
    LogCapture capture;
    Run(program, [&] { device->DispatchComputeProgramIndirect(program, 5, 8); }); // 12 bytes at 8 of 16
    // Run has replaced lastEncoder, so the dispatch from the first run is not counted and an empty
    // list means the refused call encoded nothing.
    EXPECT_TRUE(Dispatches().empty());
    EXPECT_EQ(capture.Count("indirect dispatch arguments at 8 lie outside"), 1u);
    device->DestroyComputeProgram(program);
}

TEST_F(MetalCompute, RandomWriteTargetsAndBufferData)
{
    LogCapture capture;
    device->SetRandomWriteTargetTexture(8, 12);
    // Both ends of the range are tried, and neither refused call may leave a target marked as
    // active.
    device->SetRandomWriteTargetTexture(-1, 12);
    EXPECT_EQ(capture.Count("Random write target index out of bounds"), 2u);
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    device->SetRandomWriteTargetTexture(3, 12);
    EXPECT_TRUE(device->HasActiveRandomWriteTarget());
    EXPECT_EQ(device->RandomWriteTexture(3), 12);
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());

    // Data round trip after the counter word.
    const uint32_t initial[4] = {1, 2, 3, 4};
    BufferMetal* buffer = Compute(9, 16, initial);
    uint32_t read[4] = {};
    device->GetComputeBufferData(9, read, 16, 0);
    EXPECT_EQ(read[0], 1u);
    EXPECT_EQ(read[3], 4u);
    const uint32_t update[2] = {7, 8};
    // Eight bytes at offset 8 replace the third and fourth words. Offsets count from the start of
    // the data, so callers never add the counter's four bytes themselves.
    device->SetComputeBufferData(9, update, 8, 8);
    device->GetComputeBufferData(9, read, 16, 0);
    EXPECT_EQ(read[2], 7u);
    EXPECT_EQ(read[3], 8u);
    // The counter sits at byte 0, before the data.
    device->SetComputeBufferCounterValue(9, 42);
    uint32_t counter = 0;
    // The buffer's own offset has to be added, since its bytes need not start at the beginning of
    // `contents`.
    std::memcpy(&counter, buffer->contents + buffer->offset, 4);
    EXPECT_EQ(counter, 42u);
    // Reads the data again to show that writing the counter left the first word alone.
    device->GetComputeBufferData(9, read, 16, 0);
    EXPECT_EQ(read[0], 1u);

    // Ranges past the data are refused; reads clamp.
    device->SetComputeBufferData(9, update, 8, 12);
    // Adding 8 to size_t(-4) wraps round to 4, which would look as if it fits. The range check
    // must therefore not rely on the plain sum of offset and size.
    device->SetComputeBufferData(9, update, 8, size_t(-4));
    EXPECT_EQ(capture.Count("is outside its 16 bytes; nothing was written"), 2u);
    uint32_t tail[4] = {9, 9, 9, 9};
    device->GetComputeBufferData(9, tail, 16, 8);
    EXPECT_EQ(tail[0], 7u);
    // Words beyond the copied part keep what the caller had there; they are not set to zero.
    EXPECT_EQ(tail[2], 9u); // only 8 bytes remained
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalCompute, ConstantBuffersAreWrittenAndBoundAtTheirSlots)
{
    ComputeProgramHandle program = Make(std::string(kKernel) + MetalComputeTail(8, 1, 1));
    ASSERT_NE(program, 0);
    // Three buffers in one data block: 16 bytes at 0 (slot 2), 8 at 16 (unbound), 4 at 24 (slot 5).
    const uint32_t words[7] = {1, 2, 3, 4, 50, 60, 77};
    const uint32_t sizes[3] = {16, 8, 4};
    const uint32_t offsets[3] = {0, 16, 24};
    const int32_t slots[3] = {2, -1, 5};
    Run(program,
        [&]
        {
            ASSERT_TRUE(device->MetalUpdateComputeConstantBuffers(3, reinterpret_cast<const uint8_t*>(words),
                                                                  sizeof(words), sizes, offsets, slots));
            // Run made this call before any constant data was set, so it is made again between the
            // update and the dispatch.
            device->UpdateComputeResources(GfxComputeResourceLists());
            device->DispatchComputeProgram(program, 1, 1, 1);
        });
    // (slot, buffer, offset) of every binding, in either the single or the range form.
    struct Bound
    {
        int64_t slot;
        const void* buffer;
        int64_t offset;
    };
    std::vector<Bound> bound;
    // The single form records offset, then slot. The range form records first slot, count, then
    // one offset per slot, hence the 2 + i. A range from 2 to 5 would have null entries at 3 and
    // 4, which are skipped.
    for (const mtl::RecordedCommand& c : lastEncoder.recordedCommands())
    {
        if (c.selector == "setBuffer:offset:atIndex:")
            bound.push_back({c.arguments[1], c.objects[0], c.arguments[0]});
        else if (c.selector == "setBuffers:offsets:withRange:")
            for (size_t i = 0; i < c.objects.size(); ++i)
                if (c.objects[i] != nullptr)
                    bound.push_back({c.arguments[0] + int64_t(i), c.objects[i], c.arguments[2 + i]});
    }
    std::vector<int64_t> boundSlots;
    const MetalCBBlock& block = device->ConstantBuffers().Block(0);
    for (const Bound& x : bound)
    {
        boundSlots.push_back(x.slot);
        // The source offsets 16 and 24 are not multiples of 64, so the data has to be copied to
        // aligned places and cannot be bound where it lay.
        EXPECT_EQ(x.offset % 64, 0);
        // Fatal, because the pointer below is worked out from this block's contents and means
        // nothing for another buffer.
        ASSERT_EQ(x.buffer, block.buffer.Get());
        // The bytes at the bound offset are that buffer's own.
        const uint8_t* at = static_cast<const uint8_t*>(block.buffer.contents()) + x.offset;
        if (x.slot == 2)
            EXPECT_EQ(std::memcmp(at, words, 16), 0);
        else
            EXPECT_EQ(std::memcmp(at, &words[6], 4), 0);
    }
    // The exact list also shows that nothing was bound for slot -1, that no slot was bound twice
    // and that slots go in ascending order.
    EXPECT_EQ(boundSlots, (std::vector<int64_t>{2, 5}));
    EXPECT_EQ(Dispatches().size(), 1u);
    device->DestroyComputeProgram(program);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalCompute, ConstantBufferRangesPastTheDataAreRefused)
{
    const uint8_t data[32] = {};
    struct Case
    {
        // With 32 bytes of data, 4 at 28 ends exactly at the limit and passes, while 4 at 29 ends
        // at 33 and fails. One byte at 0xFFFFFFFF would wrap to 0 in a 32-bit sum and must still
        // be refused. Slot 30 is accepted and 31 is not.
        uint32_t size, offset;
        int32_t slot;
        bool ok;
    } cases[] = {
        {32, 0, 0, true},   {4, 28, 30, true},          {33, 0, 0, false},
        {4, 29, 0, false},  {1, 0xFFFFFFFFu, 0, false}, {4, 0, 31, false}, // past the buffer slots
        {64, 64, -1, true},                                                // unbound: never read
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.size << " at " << k.offset << " slot " << k.slot);
        LogCapture capture;
        // Records from an earlier case would otherwise add to the count checked below.
        device->ConstantBuffers().ClearRecords();
        EXPECT_EQ(
            device->MetalUpdateComputeConstantBuffers(1, data, sizeof(data), &k.size, &k.offset, &k.slot),
            k.ok);
        EXPECT_EQ(capture.Count("no constant buffer was updated"), k.ok ? 0u : 1u);
        // An accepted buffer with slot -1 leaves no record, which is why its range of 64 at 64
        // does no harm.
        EXPECT_EQ(device->ConstantBuffers().Records().size(), k.ok && k.slot >= 0 ? 1u : 0u);
    }
}

#ifdef METAL_COMPUTE_SEEDS
TEST_F(MetalCompute, FuzzSeedsComeFromTheWriter)
{
    for (const MetalProgramSeed& seed : MetalComputeSeeds())
    {
        SCOPED_TRACE(seed.file);
        const std::string bytes = MetalSeedFileBytes(METAL_COMPUTE_SEEDS, seed);
        EXPECT_EQ(bytes, seed.blob);
        ComputeProgramHandle program = Make(bytes);
        // Making a program asks more than matching bytes: the tail must be readable, the text must
        // compile and computeMain must be found.
        EXPECT_NE(program, 0);
        device->DestroyComputeProgram(program);
    }
}
#endif
} // namespace
