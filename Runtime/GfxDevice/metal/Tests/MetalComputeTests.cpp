// The Metal device's compute programs over the kit: the blob's tail and its refusals, the group-size
// warning, dispatches (direct and with CPU-read arguments), random-write target indices and the
// compute-buffer data ranges.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/Tests/MetalProgramSeeds.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
class MetalCompute : public ::testing::Test
{
protected:
    void SetUp() override { Start(mtl::DeviceProfile()); }
    void Start(const mtl::DeviceProfile& profile)
    {
        device = StartMetalDevice(profile);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        for (GfxBuffer* b : buffers)
            device->DeleteBuffer(b);
        buffers.clear();
        StopMetalDevice(device);
    }
    ComputeProgramHandle Make(const std::string& blob, const char* name = "Kernel")
    {
        return device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(blob.data()), blob.size(), name);
    }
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
        lastEncoder = device->CommandState().computeEncoder;
        device->UpdateComputeResources();
        dispatch();
    }

    ConsoleCapture console;
    GfxDeviceMetal* device = nullptr;
    std::vector<GfxBuffer*> buffers;
    mtl::ComputeCommandEncoder lastEncoder;
};

const char kKernel[] = "kernel void computeMain(uint i [[thread_position_in_grid]]) {}\n";

TEST_F(MetalCompute, ProgramsFromBlobs)
{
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
        console.Clear();
        EXPECT_EQ(Make(c.blob), 0);
        EXPECT_EQ(console.Count(c.message), 1u);
    }
    device->DestroyComputeProgram(fill);
    EXPECT_EQ(fill, 0);
    device->DestroyComputeProgram(large);
}

TEST_F(MetalCompute, IndirectDispatchReadsArgumentsInsideTheBuffer)
{
    TearDown();
    mtl::DeviceProfile profile;
    profile.featureSets = {0, 1, 2, 3}; // no indirect dispatch
    Start(profile);
    ASSERT_FALSE(GetGraphicsCapsMetal().hasFamily3v1Features2);
    ComputeProgramHandle program = Make(std::string(kKernel) + MetalComputeTail(8, 8, 1));
    ASSERT_NE(program, 0);
    const uint32_t groups[4] = {3, 2, 1, 0};
    Compute(5, 16, groups);
    Run(program, [&] { device->DispatchComputeProgramIndirect(program, 5, 0); });
    ASSERT_EQ(Dispatches().size(), 1u);
    EXPECT_EQ(Dispatches()[0].arguments, (std::vector<int64_t>{3, 2, 1, 8, 8, 1}));
    LogCapture capture;
    Run(program, [&] { device->DispatchComputeProgramIndirect(program, 5, 8); }); // 12 bytes at 8 of 16
    EXPECT_TRUE(Dispatches().empty());
    EXPECT_EQ(capture.Count("indirect dispatch arguments at 8 lie outside"), 1u);
    device->DestroyComputeProgram(program);
}

TEST_F(MetalCompute, RandomWriteTargetsAndBufferData)
{
    LogCapture capture;
    device->SetRandomWriteTargetTexture(8, 12);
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
    device->SetComputeBufferData(9, update, 8, 8);
    device->GetComputeBufferData(9, read, 16, 0);
    EXPECT_EQ(read[2], 7u);
    EXPECT_EQ(read[3], 8u);
    // The counter sits at byte 0, before the data.
    device->SetComputeBufferCounterValue(9, 42);
    uint32_t counter = 0;
    std::memcpy(&counter, buffer->contents + buffer->offset, 4);
    EXPECT_EQ(counter, 42u);
    device->GetComputeBufferData(9, read, 16, 0);
    EXPECT_EQ(read[0], 1u);

    // Ranges past the data are refused; reads clamp.
    device->SetComputeBufferData(9, update, 8, 12);
    device->SetComputeBufferData(9, update, 8, size_t(-4));
    EXPECT_EQ(capture.Count("is outside its 16 bytes; nothing was written"), 2u);
    uint32_t tail[4] = {9, 9, 9, 9};
    device->GetComputeBufferData(9, tail, 16, 8);
    EXPECT_EQ(tail[0], 7u);
    EXPECT_EQ(tail[2], 9u); // only 8 bytes remained
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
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
        EXPECT_NE(program, 0);
        device->DestroyComputeProgram(program);
    }
}
#endif
} // namespace
