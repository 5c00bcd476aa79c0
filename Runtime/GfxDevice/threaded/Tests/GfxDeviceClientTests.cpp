// The device client and its worker: the same workload run direct, through a client without a thread
// and through the render thread at several ring sizes gives the same call log on the recording
// device; ownership, presents, fences, quit, buffer writes and an unknown id on the main stream.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ComputeShaderKernels.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/BatchSourceMesh.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/threaded/GfxCommandWalker.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxShaderPropertyLanes.h"
#include "Runtime/GfxDevice/threaded/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/BytePattern.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Clears a description in place, spare bytes included.
template <class T>
void Zero(T& value)
{
    std::memset(static_cast<void*>(&value), 0, sizeof(value));
}

Matrix4x4f MatrixOf(float seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = seed + float(i) * 0.25f;
    return m;
}

// A made-up address the recording device only names.
template <class T>
T FakePointer(int n)
{
    return reinterpret_cast<T>(static_cast<uintptr_t>(0x10000 + n * 64));
}

void PluginCallback(int, void*) {}

// One frame of mixed work; textureBytes picks the upload's size (in place or streamed by the ring).
void RunWorkload(GfxDevice& device, int frames, size_t textureBytes)
{
    std::vector<uint8_t> texture = BytePattern(textureBytes, 3);
    std::vector<uint8_t> persistent = BytePattern(4096, 5);
    std::vector<uint8_t> constants = BytePattern(96, 9);
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    std::vector<uint8_t> contents = BytePattern(64, 11);
    device.InitializeBuffer(buffer, contents.data(), 0);
    for (int frame = 0; frame < frames; ++frame)
    {
        device.BeginFrame();
        GfxBlendState blend;
        Zero(blend);
        blend.srcBlend[0] = uint8_t(frame % 3);
        GfxDepthState depth;
        Zero(depth);
        depth.depthWrite = true;
        depth.depthFunc = 4;
        GfxRasterState raster;
        Zero(raster);
        raster.cullMode = 2;
        GfxStencilState stencil;
        Zero(stencil);
        device.SetBlendState(device.CreateBlendState(blend));
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetStencilState(device.CreateStencilState(stencil), frame);
        device.SetViewport(RectInt{0, 0, 640 + frame, 480});
        device.SetScissorRect(RectInt{1, 2, 3, 4});
        device.Clear(1, ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), 1.0f, 0);
        device.SetWorldMatrix(MatrixOf(float(frame)));
        device.SetViewMatrix(MatrixOf(2.0f));
        device.SetProjectionMatrix(MatrixOf(3.0f));
        device.SetOddNegativeScale(frame % 2 == 1);
        GfxTextureParam textures[2];
        textures[1].textureID = frame;
        device.SetTextures(0, 2, textures);
        GfxTextureSamplerParams sampler;
        sampler.anisoLevel = frame;
        device.SetTextureParams(7, sampler);
        device.UpdateConstantBuffer(5, 96, constants.data(), 96);
        device.UpdateConstantBuffer(6, 16, nullptr, 0);
        device.UploadTexture2D(100 + frame, 2, texture.data(), int(texture.size()), 32, 32, 4, 1, 0);
        device.UploadTexture2D(200, 2, persistent.data(), int(persistent.size()), 32, 32, 4, 1, 1);
        device.UploadTexture2D(201, 2, nullptr, 0, 0, 0, 4, 1, 0);
        void* target = device.BeginBufferWrite(buffer, 16, 32);
        std::memset(target, frame, 32);
        device.EndBufferWrite(buffer, 32);
        device.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
        device.ImmediateColor(1, 0, 0, 1);
        device.ImmediateVertex(0, 1, 2);
        device.ImmediateEnd();
        device.DrawNullGeometry(0, 3, 1);
        uint8_t pluginData[6] = {1, 2, 3, 4, 5, uint8_t(frame)};
        device.InsertCallbackWithData(&PluginCallback, 9, pluginData, sizeof(pluginData));
        device.SetGlobalDepthBias(0.5f, float(frame));
        device.BeginProfileEvent(nullptr, frame);
        device.EndProfileEvent(nullptr, frame);
        if (frame % 4 == 3)
        {
            std::vector<uint8_t> shot(16 * 4);
            EXPECT_TRUE(device.CaptureScreenshot(frame, 0, 4, 4, shot.data()));
            EXPECT_EQ(shot[5], uint8_t(5 * 7 + frame));
        }
        device.EndFrame();
        device.PresentFrame();
    }
    device.DeleteBuffer(buffer);
    device.FinishRendering();
}

// The first line where two call logs part, for a readable failure.
std::string FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& expected)
{
    for (size_t i = 0; i < got.size() || i < expected.size(); ++i)
    {
        const std::string a = i < got.size() ? got[i] : "(end)";
        const std::string b = i < expected.size() ? expected[i] : "(end)";
        if (a != b)
            return "line " + std::to_string(i) + ": got " + a + ", expected " + b;
    }
    return "none";
}

struct ClientRun
{
    RecordingGfxDevice device;
    std::unique_ptr<GfxDeviceClient> client;

    ClientRun(bool threaded, size_t ringSize)
    {
        client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, threaded, ringSize);
        EXPECT_TRUE(client->Connect(&device));
    }
    ~ClientRun() { client.reset(); }
};

// Runs the workload through a client without a thread and through the render thread; each run must
// log what the direct run logged.
template <class Workload>
void ExpectTheLogThroughEveryClient(const std::vector<std::string>& expected, Workload workload)
{
    for (const bool threaded : {false, true})
    {
        ClientRun run(threaded, 64 << 10);
        workload(*run.client);
        EXPECT_EQ(run.device.Log(), expected)
            << "threaded=" << threaded << ", " << FirstDifference(run.device.Log(), expected);
    }
}
} // namespace

TEST(GfxDeviceClient, ClientWithoutThreadReachesTheDeviceAtOnce)
{
    ClientRun run(false, 0);
    EXPECT_FALSE(run.client->IsThreaded());
    EXPECT_FALSE(run.client->IsSerializing());
    EXPECT_EQ(run.client->GetCommandQueueForTests(), nullptr);
    EXPECT_FALSE(run.client->GetWorker()->HasRenderThread());
    run.client->SetViewport(RectInt{1, 2, 3, 4});
    ASSERT_EQ(run.device.LogSize(), 1u);
    EXPECT_EQ(run.device.Log()[0], "SetViewport(1 2 3 4)");
    EXPECT_EQ(run.client->InsertCPUFence(), 0u);
    EXPECT_EQ(run.device.AcquireCount(), 0);
}

// The stream has no command for a stencil reference alone: it travels as the current stencil state
// with the new reference (after InvalidateState, the default state the device went back to).
TEST(GfxDeviceClient, AStencilReferenceAloneTravelsWithTheCurrentStencilState)
{
    auto workload = [](GfxDevice& device)
    {
        GfxStencilState desc;
        Zero(desc);
        new (&desc) GfxStencilState();
        desc.enabled = true;
        desc.func = 3;
        device.SetStencilState(device.CreateStencilState(desc), 3);
        device.SetStencilRef(5);
        device.InvalidateState();
        device.SetStencilRef(2);
        device.FinishRendering();
    };
    RecordingGfxDevice direct;
    workload(direct);
    const std::vector<std::string> expected = direct.Log();
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(expected[2], "SetStencilRef(5)");
    {
        ClientRun run(false, 0); // no thread: the device is called at once
        workload(*run.client);
        EXPECT_EQ(run.device.Log(), expected) << FirstDifference(run.device.Log(), expected);
    }
    ClientRun run(true, 64 << 10);
    workload(*run.client);
    const std::vector<std::string> log = run.device.Log();
    ASSERT_EQ(log.size(), 7u) << FirstDifference(log, expected);
    EXPECT_EQ(log[0].rfind("CreateStencilState(", 0), 0u) << log[0];
    EXPECT_EQ(log[1], "SetStencilState(Stencil0, 3)");
    EXPECT_EQ(log[2], "SetStencilState(Stencil0, 5)");
    EXPECT_EQ(log[3], "InvalidateState()");
    EXPECT_EQ(log[5], "SetStencilState(Stencil1, 2)");
    EXPECT_EQ(log[6], "FinishRendering()");
    // Stencil1 is the default description.
    RecordingGfxDevice probe;
    GfxStencilState defaults;
    Zero(defaults);
    new (&defaults) GfxStencilState();
    probe.CreateStencilState(defaults);
    EXPECT_EQ(log[4], probe.Log()[0].substr(0, probe.Log()[0].size() - 1) + "1");
}

namespace
{
// The fields of desc in a description whose every byte was 0xFF first (spare bytes included).
GfxStencilState OverFilledBytes(const GfxStencilState& desc)
{
    GfxStencilState out;
    std::memset(static_cast<void*>(&out), 0xFF, sizeof(out));
    out.enabled = desc.enabled;
    out.readMask = desc.readMask;
    out.writeMask = desc.writeMask;
    out.func = desc.func;
    out.passOp = desc.passOp;
    out.failOp = desc.failOp;
    out.zFailOp = desc.zFailOp;
    out.backFunc = desc.backFunc;
    out.backPassOp = desc.backPassOp;
    out.backFailOp = desc.backFailOp;
    out.backZFailOp = desc.backZFailOp;
    return out;
}
GfxDepthState OverFilledBytes(const GfxDepthState& desc)
{
    GfxDepthState out;
    std::memset(static_cast<void*>(&out), 0xFF, sizeof(out));
    out.depthWrite = desc.depthWrite;
    out.depthFunc = desc.depthFunc;
    return out;
}

size_t LinesStartingWith(const std::vector<std::string>& log, const std::string& prefix)
{
    return size_t(std::count_if(log.begin(), log.end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}
} // namespace

// Equal descriptions are one state object however their spare bytes were left, on the recording
// device itself and through the client with and without the render thread.
TEST(GfxDeviceClient, EqualDescriptionsGiveOneStateObjectWhateverTheirSpareBytes)
{
    GfxStencilState stencil;
    stencil.enabled = true;
    stencil.writeMask = 0x0F;
    stencil.func = 3;
    stencil.backPassOp = 2;
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 5;
    auto workload = [&](GfxDevice& device)
    {
        DeviceStencilState* a = device.CreateStencilState(stencil);
        EXPECT_EQ(device.CreateStencilState(OverFilledBytes(stencil)), a);
        DeviceDepthState* b = device.CreateDepthState(depth);
        EXPECT_EQ(device.CreateDepthState(OverFilledBytes(depth)), b);
        GfxStencilState other = stencil;
        other.backPassOp = 1;
        EXPECT_NE(device.CreateStencilState(OverFilledBytes(other)), a) << "a field still tells them apart";
        device.SetStencilState(a, 1);
        device.SetDepthState(b);
        device.FinishRendering();
    };
    RecordingGfxDevice direct;
    workload(direct);
    EXPECT_EQ(LinesStartingWith(direct.Log(), "CreateStencilState("), 2u);
    EXPECT_EQ(LinesStartingWith(direct.Log(), "CreateDepthState("), 1u);
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        workload(*run.client);
        EXPECT_EQ(run.device.Log(), direct.Log()) << FirstDifference(run.device.Log(), direct.Log());
    }
}

// A blend description's alpha factors, operation and alpha to coverage travel with it through the
// render thread, and descriptions differing only in them are different states.
TEST(GfxDeviceClient, TheAlphaBlendReachesTheDeviceThroughTheRenderThread)
{
    GfxBlendState separate;
    for (int i = 0; i < 8; ++i)
    {
        separate.srcBlend[i] = 5;
        separate.destBlend[i] = 10;
        separate.destBlendAlpha[i] = 1;
        separate.blendOpAlpha[i] = 2;
    }
    separate.alphaToMask = true;
    GfxBlendState asColour = separate;
    for (int i = 0; i < 8; ++i)
    {
        asColour.srcBlendAlpha[i] = 5;
        asColour.destBlendAlpha[i] = 10;
        asColour.blendOpAlpha[i] = 0;
    }
    asColour.alphaToMask = false;
    ClientRun run(true, 64 << 10);
    const DeviceBlendState* a = run.client->CreateBlendState(separate);
    const DeviceBlendState* b = run.client->CreateBlendState(asColour);
    EXPECT_NE(a, b);
    EXPECT_EQ(run.client->CreateBlendState(separate), a);
    for (const GfxBlendState* desc : {&separate, &asColour})
    {
        run.client->SetBlendState(desc == &separate ? a : b);
        run.client->FinishRendering();
        GfxBlendState arrived;
        ASSERT_TRUE(run.device.BlendDescOf(run.device.LastBlendState(), arrived));
        EXPECT_EQ(std::memcmp(&arrived, desc, sizeof(arrived)), 0);
    }
}

TEST(GfxDeviceClient, TheSameWorkloadLogsTheSameCallsInEveryMode)
{
    RecordingGfxDevice direct;
    RunWorkload(direct, 8, 20000);
    const std::vector<std::string> expected = direct.Log();
    ASSERT_GT(expected.size(), 100u);

    {
        ClientRun run(false, 0);
        RunWorkload(*run.client, 8, 20000);
        EXPECT_EQ(run.device.Log(), expected)
            << "a client without a thread; " << FirstDifference(run.device.Log(), expected);
    }
    // 8 MiB; 64 KiB (the texture is in place); 16 KiB (it is streamed in chunks through a ring
    // smaller than itself).
    for (size_t ring : {size_t(8u << 20), size_t(64u << 10), size_t(16u << 10)})
    {
        ClientRun run(true, ring);
        RunWorkload(*run.client, 8, 20000);
        // The state objects the client had cached are created once on the render thread as well.
        EXPECT_EQ(run.device.Log(), expected)
            << "ring of " << ring << " bytes; " << FirstDifference(run.device.Log(), expected);
    }
}

TEST(GfxDeviceClient, ThreadedClientHandsOwnershipToTheRenderThreadAndNestedAcquiresExchangeOnce)
{
    ClientRun run(true, 64 << 10);
    EXPECT_TRUE(run.client->IsSerializing());
    EXPECT_TRUE(run.client->GetWorker()->OwnsDevice());
    const int acquires = run.device.AcquireCount();
    run.client->AcquireThreadOwnership();
    EXPECT_FALSE(run.client->IsSerializing());
    EXPECT_FALSE(run.client->GetWorker()->OwnsDevice());
    EXPECT_TRUE(pthread_equal(GetRealGfxDeviceThreadOwnership(), pthread_self()));
    run.client->AcquireThreadOwnership();
    EXPECT_EQ(run.device.AcquireCount(), acquires + 1);
    // While the main thread owns the device, operations reach it at once.
    run.client->SetWireframe(true);
    EXPECT_EQ(run.device.Log().back(), "SetWireframe(1)");
    // Also the operations recorded while threaded or serializing, and the synchronous ones.
    std::vector<uint8_t> texels = BytePattern(16, 2);
    run.client->UploadTexture2D(5, 2, texels.data(), 16, 2, 2, 4, 1, 0);
    EXPECT_EQ(run.device.Log().back().rfind("UploadTexture2D(5,", 0), 0u);
    run.client->FinishRendering();
    EXPECT_EQ(run.device.Log().back(), "FinishRendering()");
    run.client->ReleaseThreadOwnership();
    EXPECT_FALSE(run.client->IsSerializing());
    run.client->ReleaseThreadOwnership();
    EXPECT_TRUE(run.client->IsSerializing());
    EXPECT_TRUE(run.client->GetWorker()->OwnsDevice());
    EXPECT_EQ(run.device.AcquireCount(), acquires + 2); // the render thread took it back
}

TEST(GfxDeviceClient, TwoPresentsWithoutAFrameBeginSignalOnceAndTheFrameBeginWaitsOnce)
{
    ClientRun run(true, 64 << 10);
    run.client->PresentFrame();
    run.client->PresentFrameEx(3);
    run.client->BeginFrame(); // waits for the first present
    run.client->FinishRendering();
    EXPECT_FALSE(run.client->GetWorker()->PresentDone().TryWaitForSignal());
    EXPECT_EQ(run.client->GetWorker()->GetLastPresentedFrame(), 2);
    const std::vector<std::string> log = run.device.Log();
    ASSERT_GE(log.size(), 3u);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[log.size() - 4], "PresentFrame()");
    EXPECT_EQ(log[log.size() - 3], "PresentFrameEx(3)");
    EXPECT_EQ(log[log.size() - 2], "BeginFrame()");
    // A frame begin without a present in between does not wait.
    run.client->BeginFrame();
    run.client->FinishRendering();
}

TEST(GfxDeviceClient, CpuFencesStepOverZeroAndATooNewFenceIsRefused)
{
    EXPECT_EQ(NextGfxCpuFence(-1), 1);
    EXPECT_EQ(NextGfxCpuFence(0), 1);
    EXPECT_EQ(NextGfxCpuFence(41), 42);
    EXPECT_EQ(NextGfxCpuFence(INT32_MAX), INT32_MIN);

    ClientRun run(true, 64 << 10);
    EXPECT_EQ(run.client->GetNextCPUFence(), 1u);
    const uint32_t first = run.client->InsertCPUFence();
    const uint32_t second = run.client->InsertCPUFence();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    run.client->WaitOnCPUFence(second);
    EXPECT_GE(run.client->GetWorker()->GetCompletedCpuFence(), 2);
    run.client->WaitOnCPUFence(0); // returns at once
    LogCapture capture;
    run.client->WaitOnCPUFence(second + 1);
    EXPECT_EQ(capture.Count(kGfxCpuFenceTooNewText), 1u);
}

TEST(GfxDeviceClient, QuitRunsEveryCommandRecordedBeforeIt)
{
    auto device = std::make_unique<RecordingGfxDevice>();
    {
        GfxDeviceClient client(kMemGfxDevice, true, 16 << 10);
        ASSERT_TRUE(client.Connect(device.get()));
        for (int i = 0; i < 5000; ++i)
            client.SetDeviceStateWord(i);
    } // the destructor records quit, waits for the handshake and joins
    const std::vector<std::string> log = device->Log();
    ASSERT_EQ(log.size(), 5000u);
    EXPECT_EQ(log.back(), "SetDeviceStateWord(4999)");
    EXPECT_TRUE(pthread_equal(GetRealGfxDeviceThreadOwnership(), pthread_self()));
}

TEST(GfxDeviceClient, ABufferWriteOutsideTheBufferIsDroppedWithAnError)
{
    ClientRun run(true, 64 << 10);
    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* buffer = run.client->CreateBuffer(desc);
    void* staging = run.client->BeginBufferWrite(buffer, 8, 16);
    ASSERT_NE(staging, nullptr);
    std::memset(staging, 1, 16);
    LogCapture capture;
    run.client->EndBufferWrite(buffer, 16);
    run.client->FinishRendering();
    EXPECT_EQ(capture.Count("Illegal offset/size in BeginBufferWrite()"), 1u);
    for (const std::string& line : run.device.Log())
        EXPECT_EQ(line.find("EndBufferWrite"), std::string::npos) << line;
    // Nothing written: nothing recorded.
    run.client->BeginBufferWrite(buffer, 0, 4);
    run.client->EndBufferWrite(buffer, 0);
    run.client->DeleteBuffer(buffer);
    run.client->FinishRendering();
}

TEST(GfxDeviceClient, ASecondOpenWriteOfOneBufferIsRefusedAndTheFirstKeepsItsMemory)
{
    {
        // The recorded write stages its bytes on the client until it ends.
        ClientRun run(true, 64 << 10);
        GfxBufferDesc desc;
        desc.size = 64;
        GfxBuffer* buffer = run.client->CreateBuffer(desc);
        uint8_t* first = static_cast<uint8_t*>(run.client->BeginBufferWrite(buffer, 0, 8));
        ASSERT_NE(first, nullptr);
        std::memset(first, 0x11, 8);
        {
            LogCapture capture;
            // A larger second range would have moved the first one's memory.
            EXPECT_EQ(run.client->BeginBufferWrite(buffer, 16, 48), nullptr);
            EXPECT_EQ(capture.Count("BeginBufferWrite: the buffer already has a write open; end it first"),
                      1u);
            EXPECT_EQ(run.client->BeginBufferWrite(buffer, 0, 65), nullptr);
            EXPECT_EQ(capture.Count("BeginBufferWrite: 65 bytes are more than the 64-byte buffer"), 1u);
            EXPECT_EQ(run.client->BeginBufferWrite(nullptr, 0, 4), nullptr);
            EXPECT_EQ(capture.Count("BeginBufferWrite: no buffer"), 1u);
        }
        std::memset(first + 4, 0x22, 4);
        run.client->EndBufferWrite(buffer, 8);
        // Once ended, the buffer takes a new write.
        uint8_t* second = static_cast<uint8_t*>(run.client->BeginBufferWrite(buffer, 16, 48));
        ASSERT_NE(second, nullptr);
        std::memset(second, 0x33, 48);
        run.client->EndBufferWrite(buffer, 2);
        run.client->DeleteBuffer(buffer);
        run.client->FinishRendering();
        // The same bytes written straight into a device.
        RecordingGfxDevice direct;
        GfxBuffer* directBuffer = direct.CreateBuffer(desc);
        uint8_t* bytes = static_cast<uint8_t*>(direct.BeginBufferWrite(directBuffer, 0, 8));
        ASSERT_NE(bytes, nullptr);
        std::memset(bytes, 0x11, 4);
        std::memset(bytes + 4, 0x22, 4);
        direct.EndBufferWrite(directBuffer, 8);
        bytes = static_cast<uint8_t*>(direct.BeginBufferWrite(directBuffer, 16, 48));
        ASSERT_NE(bytes, nullptr);
        std::memset(bytes, 0x33, 48);
        direct.EndBufferWrite(directBuffer, 2);
        direct.DeleteBuffer(directBuffer);
        auto writesOf = [](const std::vector<std::string>& log)
        {
            std::vector<std::string> writes;
            for (const std::string& line : log)
                if (line.find("EndBufferWrite") != std::string::npos)
                    writes.push_back(line);
            return writes;
        };
        const std::vector<std::string> expected = writesOf(direct.Log());
        ASSERT_EQ(expected.size(), 2u);
        EXPECT_EQ(writesOf(run.device.Log()), expected);
    }
}

TEST(GfxDeviceClient, SynchronousScreenshotAnswersTheRenderThreadsResult)
{
    ClientRun run(true, 64 << 10);
    std::vector<uint8_t> shot(2 * 2 * 4, 0);
    EXPECT_TRUE(run.client->CaptureScreenshot(1, 0, 2, 2, shot.data()));
    EXPECT_EQ(shot[3], uint8_t(3 * 7 + 1));
}

TEST(GfxDeviceClientDeathTest, AnUnknownIdOnTheMainStreamAbortsAfterTheLine)
{
    // The framework keeps the child's record.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RecordingGfxDevice device;
            GfxDeviceClient client(kMemGfxDevice, true, 64 << 10);
            client.Connect(&device);
            ThreadedStreamBuffer* stream = client.GetCommandQueueForTests();
            const int32_t id = 10042;
            std::memcpy(stream->GetWriteDataPointer(sizeof(id)), &id, sizeof(id));
            client.FinishRendering();
        },
        "Gfx command not handled: 10042");
}

namespace
{
// The replayable part of a frame: nothing in it is marked as not replayable.
void ReplayablePart(GfxDevice& device, int seed)
{
    GfxRasterState raster;
    Zero(raster);
    raster.cullMode = seed;
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetViewport(RectInt{seed, 0, 320, 240});
    device.Clear(3, ColorRGBAf(0, 0, 0, 1), 1.0f, seed);
    device.SetWorldMatrix(MatrixOf(float(seed)));
    std::vector<uint8_t> constants = BytePattern(40, uint8_t(seed));
    device.UpdateConstantBuffer(2, 40, constants.data(), 40);
    device.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
    device.ImmediateVertex(1, 2, 3);
    device.ImmediateEnd();
    device.DrawNullGeometry(0, 6, 2);
}

std::vector<std::string> Tail(const std::vector<std::string>& log, size_t from)
{
    return std::vector<std::string>(log.begin() + std::ptrdiff_t(from), log.end());
}
} // namespace

TEST(ThreadedDisplayList, ARecordedListCalledTwiceLogsItsPartTwice)
{
    RecordingGfxDevice direct;
    ReplayablePart(direct, 4);
    const std::vector<std::string> once = direct.Log();

    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        run.client->FinishRendering();
        const size_t start = run.device.LogSize();
        ASSERT_TRUE(run.client->BeginRecording());
        EXPECT_FALSE(run.client->BeginRecording()); // no nesting
        ReplayablePart(*run.client, 4);
        ThreadedDisplayList* list = run.client->EndRecording();
        ASSERT_NE(list, nullptr);
        run.client->FinishRendering();
        EXPECT_EQ(run.device.LogSize(), start + 1) << "recording runs nothing";
        const size_t before = run.device.LogSize();
        run.client->CallDisplayList(list);
        run.client->CallDisplayList(list);
        list->Release(); // the queued calls keep it alive
        run.client->FinishRendering();
        std::vector<std::string> twice = once;
        twice.insert(twice.end(), once.begin() + 1, once.end()); // the state object is made once
        twice.push_back("FinishRendering()");
        EXPECT_EQ(Tail(run.device.Log(), before), twice)
            << FirstDifference(Tail(run.device.Log(), before), twice);
    }
}

namespace
{
// Two enabled stencil states that differ in their compare function.
std::pair<DeviceStencilState*, DeviceStencilState*> TwoStencilStates(GfxDevice& device)
{
    GfxStencilState first;
    first.enabled = true;
    first.func = 3;
    GfxStencilState second = first;
    second.func = 6;
    return {device.CreateStencilState(first), device.CreateStencilState(second)};
}
} // namespace

// A stencil reference set alone inside a list keeps, at each replay, the stencil state current then.
TEST(ThreadedDisplayList, AReferenceAloneReplaysOnTheStencilStateCurrentAtTheCall)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        const auto [first, second] = TwoStencilStates(*run.client);
        run.client->SetStencilState(first, 1);
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetStencilRef(7);
        ThreadedDisplayList* list = run.client->EndRecording();
        ASSERT_NE(list, nullptr);
        run.client->SetStencilState(second, 2);
        run.client->FinishRendering();
        const std::pair<std::string, int> before = run.device.CurrentStencil();
        EXPECT_EQ(before.second, 2);
        const size_t from = run.device.LogSize();
        run.client->CallDisplayList(list);
        list->Release();
        run.client->FinishRendering();
        EXPECT_EQ(Tail(run.device.Log(), from),
                  (std::vector<std::string>{"SetStencilRef(7)", "FinishRendering()"}));
        const std::pair<std::string, int> after = run.device.CurrentStencil();
        EXPECT_EQ(after.first, before.first) << "the state set after the recording stays";
        EXPECT_EQ(after.second, 7);
    }
}

// A recording runs nothing, so the main stream's stencil state stays the client's until the list is
// called; after the call a reference set alone goes with the state the list left on the device.
TEST(ThreadedDisplayList, ACalledListLeavesItsStencilStateForLaterReferences)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        const auto [mainState, listState] = TwoStencilStates(*run.client);
        run.client->SetStencilState(mainState, 1);
        run.client->FinishRendering();
        const std::string mainName = run.device.CurrentStencil().first;
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetStencilState(listState, 4);
        ThreadedDisplayList* list = run.client->EndRecording();
        ASSERT_NE(list, nullptr);
        run.client->SetStencilRef(2);
        run.client->FinishRendering();
        EXPECT_EQ(run.device.CurrentStencil(), std::make_pair(mainName, 2)) << "the recording ran nothing";

        run.client->SetStencilState(mainState, 3);
        run.client->CallDisplayList(list);
        run.client->FinishRendering();
        const std::string listName = run.device.CurrentStencil().first;
        EXPECT_NE(listName, mainName);
        run.client->SetStencilRef(5);
        run.client->FinishRendering();
        EXPECT_EQ(run.device.CurrentStencil(), std::make_pair(listName, 5));

        // A list that sets no stencil state leaves the client's as it was.
        run.client->SetStencilState(mainState, 1);
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetStencilRef(8);
        ThreadedDisplayList* referenceOnly = run.client->EndRecording();
        ASSERT_NE(referenceOnly, nullptr);
        run.client->CallDisplayList(referenceOnly);
        run.client->SetStencilRef(6);
        run.client->FinishRendering();
        EXPECT_EQ(run.device.CurrentStencil(), std::make_pair(mainName, 6));
        referenceOnly->Release();
        list->Release();
    }
}

TEST(ThreadedDisplayList, ANotReplayableRecordingRunsOnceAndAnswersNull)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        run.client->FinishRendering();
        const size_t before = run.device.LogSize();
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetDeviceStateWord(1);
        std::vector<uint8_t> texels = BytePattern(64, 1);
        run.client->UploadTexture2D(3, 2, texels.data(), 64, 4, 4, 4, 1, 0); // not replayable
        run.client->SetDeviceStateWord(2);
        EXPECT_EQ(run.client->EndRecording(), nullptr);
        EXPECT_FALSE(run.client->IsRecording());
        run.client->FinishRendering();
        const std::vector<std::string> log = Tail(run.device.Log(), before);
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0], "SetDeviceStateWord(1)");
        EXPECT_EQ(log[1].rfind("UploadTexture2D(3,", 0), 0u) << log[1];
        EXPECT_EQ(log[2], "SetDeviceStateWord(2)");
        EXPECT_EQ(log[3], "FinishRendering()");
    }
}

namespace
{
constexpr int32_t kPatchFloats = 11, kPatchVector = 12, kPatchMatrix = 13, kPatchTexture = 14,
                  kPatchBuffer = 15;
constexpr int32_t kPatchBuiltinVector = int32_t(0x40000000u | 5u);
constexpr int32_t kPatchBuiltinMatrix = int32_t(0x80000000u | 2u);

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The sheet a list is recorded with: four floats, a vector, a matrix, a texture, a buffer and two
// built-ins (two vectors, one matrix), each value seeded so a stale one shows.
ShaderPropertySheet RecordedSheet(float seed)
{
    ShaderPropertySheet sheet;
    const float floats[4] = {seed, seed + 1, seed + 2, seed + 3};
    sheet.SetFloats(kPatchFloats, floats, 4);
    const float vector[1][4] = {{seed, -seed, 2 * seed, 0.5f}};
    sheet.SetVectors(kPatchVector, vector, 1);
    const Matrix4x4f matrix = MatrixOf(seed);
    sheet.SetMatrices(kPatchMatrix, reinterpret_cast<const float(*)[16]>(matrix.m_Data), 1);
    sheet.SetTexture(kPatchTexture, int32_t(seed) + 100, 2);
    sheet.SetBuffer(kPatchBuffer, intptr_t(seed) + 0x5000);
    const float builtins[2][4] = {{seed, seed, seed, seed}, {-seed, -seed, -seed, -seed}};
    sheet.SetVectors(kPatchBuiltinVector, builtins, 2);
    sheet.SetMatrices(kPatchBuiltinMatrix, reinterpret_cast<const float(*)[16]>(matrix.m_Data), 1);
    return sheet;
}

void SetPatchBuiltins(GfxDevice& device, float seed)
{
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    builtins.vectors[5] = Vector4f(seed, 1, 2, 3);
    builtins.vectors[6] = Vector4f(4, seed, 5, 6);
    builtins.matrices[2] = MatrixOf(seed * 3);
}

struct PatchCase
{
    const char* name;
    float floats[2];          // the call's floats (two of the four the list holds)
    bool hasVectorAndMatrix;  // whether the call's sheet holds the vector and the matrix
    bool hasTextureNotBuffer; // the texture present, the buffer absent (or the other way round)
    float builtinSeed;
};

// The call's sheet, and the recorded sheet as the patches must leave it.
void PatchCaseSheets(const PatchCase& c, ShaderPropertySheet& call, ShaderPropertySheet& expected)
{
    call.SetFloats(kPatchFloats, c.floats, 2);
    const float expectedFloats[4] = {c.floats[0], c.floats[1], 0, 0};
    expected.SetFloats(kPatchFloats, expectedFloats, 4);
    const float vector[1][4] = {{7, 8, 9, c.floats[0]}};
    const Matrix4x4f matrix = MatrixOf(c.floats[1]);
    if (c.hasVectorAndMatrix)
    {
        call.SetVectors(kPatchVector, vector, 1);
        call.SetMatrices(kPatchMatrix, reinterpret_cast<const float(*)[16]>(matrix.m_Data), 1);
        expected.SetVectors(kPatchVector, vector, 1);
        expected.SetMatrices(kPatchMatrix, reinterpret_cast<const float(*)[16]>(matrix.m_Data), 1);
    }
    else
    {
        const float zero[1][4] = {{0, 0, 0, 0}};
        expected.SetVectors(kPatchVector, zero, 1);
        expected.SetMatrices(kPatchMatrix, reinterpret_cast<const float(*)[16]>(kIdentity), 1);
    }
    if (c.hasTextureNotBuffer)
    {
        call.SetTexture(kPatchTexture, 300, 3);
        expected.SetTexture(kPatchTexture, 300, 3);
        expected.SetBuffer(kPatchBuffer, 0);
    }
    else
    {
        call.SetBuffer(kPatchBuffer, 0x7000);
        expected.SetTexture(kPatchTexture, 0, 0);
        expected.SetBuffer(kPatchBuffer, 0x7000);
    }
    // Built-ins come from the device's table whatever the sheet holds under their names.
    const float ignored[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
    call.SetVectors(kPatchBuiltinVector, ignored, 2);
    const float builtins[2][4] = {{c.builtinSeed, 1, 2, 3}, {4, c.builtinSeed, 5, 6}};
    expected.SetVectors(kPatchBuiltinVector, builtins, 2);
    const Matrix4x4f builtinMatrix = MatrixOf(c.builtinSeed * 3);
    expected.SetMatrices(kPatchBuiltinMatrix, reinterpret_cast<const float(*)[16]>(builtinMatrix.m_Data), 1);
}

std::string ApplyLine(const ShaderPropertySheet& sheet)
{
    RecordingGfxDevice device;
    device.ApplyShaderPropertiesCopied(sheet);
    return device.Log().back();
}
} // namespace

TEST(ThreadedDisplayList, CallsFillThePatchesFromTheirSheetAndTheBuiltInsAtTheCall)
{
    const PatchCase cases[] = {
        {"short float array padded, vector and matrix given, texture given", {1.5f, 2.5f}, true, true, 9},
        {"absent vector zero and matrix identity, buffer given", {-3, 4}, false, false, 21},
    };
    for (bool threaded : {false, true})
    {
        ClientRun run(threaded, 64 << 10);
        run.client->FinishRendering();
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetDeviceStateWord(1);
        run.client->ApplyShaderPropertiesCopied(RecordedSheet(50));
        run.client->DrawNullGeometry(0, 3, 1);
        ThreadedDisplayList* list = run.client->EndRecording();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetPatchCount(GfxPatchKind::Float), 1u);
        EXPECT_EQ(list->GetPatchCount(GfxPatchKind::Vector), 2u);
        EXPECT_EQ(list->GetPatchCount(GfxPatchKind::Matrix), 2u);
        EXPECT_EQ(list->GetPatchBytes(), size_t(4 * 4 + 3 * 16 + 2 * 64 + 8 + 8));
        run.client->FinishRendering();
        const size_t before = run.device.LogSize();
        // Both calls are queued before either runs: each must run with the values of its call.
        std::vector<std::string> expected;
        for (const PatchCase& c : cases)
        {
            ShaderPropertySheet call, after;
            PatchCaseSheets(c, call, after);
            SetPatchBuiltins(*run.client, c.builtinSeed);
            run.client->CallDisplayList(list, &call);
            expected.insert(expected.end(),
                            {"SetDeviceStateWord(1)", ApplyLine(after), "DrawNullGeometry(0, 3, 1)"});
        }
        // Without a sheet: the values recorded, whatever the calls before patched in.
        run.client->CallDisplayList(list);
        expected.insert(expected.end(),
                        {"SetDeviceStateWord(1)", ApplyLine(RecordedSheet(50)), "DrawNullGeometry(0, 3, 1)"});
        list->Release(); // the queued calls keep it alive
        run.client->FinishRendering();
        expected.push_back("FinishRendering()");
        const std::vector<std::string> log = Tail(run.device.Log(), before);
        EXPECT_EQ(log, expected) << "threaded=" << threaded << ", " << FirstDifference(log, expected);
    }
}

TEST(ThreadedDisplayList, EndingARecordingRunsItOnceWithTheGivenSheet)
{
    const PatchCase c = {"", {6, 7}, true, false, 2};
    ShaderPropertySheet call, after;
    PatchCaseSheets(c, call, after);
    for (bool replayable : {true, false})
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(std::string(threaded ? "threaded" : "without a thread") +
                         (replayable ? ", replayable" : ", not replayable"));
            ClientRun run(threaded, 64 << 10);
            run.client->FinishRendering();
            const size_t before = run.device.LogSize();
            SetPatchBuiltins(*run.client, c.builtinSeed);
            ASSERT_TRUE(run.client->BeginRecording());
            run.client->ApplyShaderPropertiesCopied(RecordedSheet(50));
            std::vector<uint8_t> texels = BytePattern(64, 1);
            if (!replayable)
                run.client->UploadTexture2D(3, 2, texels.data(), 64, 4, 4, 4, 1, 0);
            run.client->SetDeviceStateWord(2);
            ThreadedDisplayList* list = FakePointer<ThreadedDisplayList*>(1);
            EXPECT_EQ(run.client->EndRecording(&list, call), replayable);
            EXPECT_EQ(list != nullptr, replayable);
            run.client->FinishRendering();
            const std::vector<std::string> log = Tail(run.device.Log(), before);
            ASSERT_EQ(log.size(), replayable ? 3u : 4u);
            EXPECT_EQ(log[0], ApplyLine(after));
            EXPECT_EQ(log[log.size() - 2], "SetDeviceStateWord(2)");
            if (list != nullptr)
            {
                EXPECT_EQ(list->GetRefCount(), 1);
                list->Release();
            }
        }
}

TEST(ThreadedDisplayList, PatchesOutsideTheBytesAndValuesOfAnotherSizeAreRefused)
{
    const std::vector<uint8_t> bytes = BytePattern(64, 3);
    struct Case
    {
        int32_t offset;
        uint16_t arraySize;
        bool kept;
    } cases[] = {{48, 1, true}, {60, 1, true},  {61, 1, false}, {62, 1, false}, {64, 1, false},
                 {52, 3, true}, {56, 3, false}, {50, 1, false}, {-4, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", " << c.arraySize << " floats");
        ParameterPatchRecorder recorder;
        ValuePatch patch;
        patch.bufferOffset = c.offset;
        patch.nameId = 7;
        patch.arraySize = c.arraySize;
        recorder.values[0].push_back(patch);
        LogCapture capture;
        ThreadedDisplayList* list = ThreadedDisplayList::Create(bytes.data(), bytes.size(), &recorder);
        EXPECT_EQ(list->GetPatchCount(GfxPatchKind::Float), c.kept ? 1u : 0u);
        EXPECT_EQ(capture.Count("lies outside the 64 recorded bytes"), c.kept ? 0u : 1u);
        const size_t size = list->GetPatchBytes();
        EXPECT_EQ(size, c.kept ? 4u * c.arraySize : 0u);
        // Values of another size leave every byte as recorded.
        const std::vector<uint8_t> values = BytePattern(size + 4, 9);
        EXPECT_FALSE(list->ApplyPatchValues(values.data(), size + 4));
        EXPECT_EQ(std::vector<uint8_t>(list->GetData(), list->GetData() + 64), bytes);
        EXPECT_TRUE(list->ApplyPatchValues(values.data(), size));
        if (c.kept)
        {
            EXPECT_EQ(std::memcmp(list->GetData() + c.offset, values.data(), size), 0);
        }
        list->Release();
    }
}

TEST(ThreadedDisplayList, ACallLeavesTheStateValueItsRecordingSetAndNoOtherValue)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        ThreadedDisplayList* lists[2] = {};
        for (int setsValue = 0; setsValue < 2; ++setsValue)
        {
            ASSERT_TRUE(run.client->BeginRecording());
            run.client->SetDeviceStateWord(1);
            if (setsValue != 0)
            {
                run.client->SetDisplayListStateValue(5);
                run.client->SetDisplayListStateValue(7); // the last one counts
            }
            lists[setsValue] = run.client->EndRecording();
            ASSERT_NE(lists[setsValue], nullptr);
        }
        run.client->SetDisplayListStateValue(3);
        run.client->CallDisplayList(lists[0]);
        EXPECT_EQ(run.client->GetDisplayListStateValue(), 3);
        run.client->CallDisplayList(lists[1]);
        EXPECT_EQ(run.client->GetDisplayListStateValue(), 7);
        run.client->SetDisplayListStateValue(-2);
        run.client->CallDisplayList(lists[0]);
        EXPECT_EQ(run.client->GetDisplayListStateValue(), -2);
        run.client->FinishRendering();
        lists[0]->Release();
        lists[1]->Release();
    }
}

// Stage activity comes from the binding (read from the device in the exchange that binds at once,
// from the programs when the binding is recorded) and is answered from the client afterwards (no
// round trip per query); a recording's bindings travel with its list.
TEST(GfxDeviceClient, StageActivityIsAnsweredFromTheLastBinding)
{
    GpuProgram program;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        const GfxShaderStageBind values[2];
        const GpuProgram* vertexOnly[2] = {&program, nullptr};
        const GpuProgram* none[2] = {nullptr, nullptr};
        EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageVertex));
        run.client->SetShadersMainThread(vertexOnly, values, 2);
        const int acquires = run.device.AcquireCount();
        const int queries = run.device.shaderActiveQueries.load();
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
        EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageFragment));
        EXPECT_FALSE(run.client->IsShaderActive(-1));
        EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageSlots));
        EXPECT_EQ(run.device.AcquireCount(), acquires);
        EXPECT_EQ(run.device.shaderActiveQueries.load(), queries);

        // A list that binds nothing leaves the client's answer alone ...
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetDeviceStateWord(2);
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex)); // the recording starts from it
        ThreadedDisplayList* plain = run.client->EndRecording();
        ASSERT_NE(plain, nullptr);
        run.client->SetShadersMainThread(none, values, 2);
        run.client->CallDisplayList(plain);
        EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageVertex));
        // ... and one whose recording bound programs leaves what that binding left.
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetShadersMainThread(vertexOnly, values, 2);
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
        ThreadedDisplayList* binding = nullptr;
        ShaderPropertySheet sheet(kMemTempAlloc);
        EXPECT_FALSE(
            run.client->EndRecording(&binding, sheet)); // values packed by the caller: not replayable
        EXPECT_EQ(binding, nullptr);
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
        run.client->FinishRendering();
        plain->Release();
    }
}

TEST(ThreadedDisplayList, AnUnknownIdEndsTheListsRunWithAnError)
{
    ClientRun run(false, 0);
    std::vector<uint8_t> bytes;
    auto put = [&](int32_t value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(value));
    };
    put(int32_t(GfxCommand::SetDeviceStateWord));
    put(5);
    put(10042);
    put(int32_t(GfxCommand::SetDeviceStateWord));
    put(6);
    put(int32_t(GfxCommand::EndOfStream));
    ThreadedDisplayList* list = ThreadedDisplayList::Create(bytes.data(), bytes.size());
    LogCapture capture;
    run.client->CallDisplayList(list);
    list->Release();
    EXPECT_EQ(capture.Count("Gfx command not handled: 10042 (Last command: 10002)"), 1u);
    EXPECT_EQ(run.device.Log(), (std::vector<std::string>{"SetDeviceStateWord(5)"}));
}

namespace
{
// Chunks of the dynamic buffer: a 10,000-byte chunk with indices, one without, an empty submission
// (nothing sent, nothing drawn), one asking for indices but writing none, and a draw of three ranges.
void DynamicChunks(GfxDevice& device)
{
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(device);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.AcquireChunk(16, 625, 2, 30, 1, &chunk));
    const std::vector<uint8_t> vertices = BytePattern(10000, 21);
    const std::vector<uint8_t> indices = BytePattern(60, 22);
    std::memcpy(chunk.vertexData, vertices.data(), vertices.size());
    std::memcpy(chunk.indexData, indices.data(), indices.size());
    vbo.SubmitChunk(chunk, 625, 30);
    vbo.RenderChunk(chunk, 7, nullptr, 0);

    ASSERT_TRUE(vbo.AcquireChunk(8, 4, 0, 0, 2, &chunk));
    EXPECT_EQ(chunk.indexData, nullptr);
    std::memset(chunk.vertexData, 3, 32);
    vbo.SubmitChunk(chunk, 3, 0);
    DynamicVBODrawRange ranges[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        ranges[i].vertexCount = 1;
        ranges[i].firstVertex = i;
    }
    vbo.RenderChunk(chunk, 8, ranges, 3);

    ASSERT_TRUE(vbo.AcquireChunk(8, 4, 0, 0, 2, &chunk));
    vbo.SubmitChunk(chunk, 0, 0); // nothing written
    vbo.RenderChunk(chunk, 9, nullptr, 0);

    ASSERT_TRUE(vbo.AcquireChunk(8, 4, 2, 6, 2, &chunk));
    vbo.SubmitChunk(chunk, 4, 0); // indices asked for, none written
    vbo.RenderChunk(chunk, 10, nullptr, 0);
}
} // namespace

TEST(ThreadedDynamicVBO, ChunksArriveWholeAndEmptyOnesAreNotSent)
{
    ClientRun run(true, 8 << 10); // the 10,000 bytes pass in pieces through a smaller ring
    DynamicChunks(*run.client);
    run.client->FinishRendering();
    std::vector<uint8_t> three(24, 3);
    DynamicVBODrawRange ranges[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        ranges[i].vertexCount = 1;
        ranges[i].firstVertex = i;
    }
    const std::vector<std::string> expected = {
        "AcquireChunk(16, 625, 2, 30, 1)",
        "SubmitChunk(625, 30, " + RecordingGfxDevice::Bytes(BytePattern(10000, 21).data(), 10000) + ", " +
            RecordingGfxDevice::Bytes(BytePattern(60, 22).data(), 60) + ")",
        "RenderChunk(7, 0, [0 bytes 0000000000000000])",
        "AcquireChunk(8, 3, 0, 0, 2)", // the counts actually written
        "SubmitChunk(3, 0, " + RecordingGfxDevice::Bytes(three.data(), 24) + ", [0 bytes 0000000000000000])",
        "RenderChunk(8, 3, " + RecordingGfxDevice::Bytes(ranges, sizeof(ranges)) + ")",
        "FinishRendering()",
    };
    EXPECT_EQ(run.device.Log(), expected) << FirstDifference(run.device.Log(), expected);
}

// A chunk in a layout of its own (immediate-mode vertices, for one) is drawn on the render thread
// with the declaration the main thread gave, not by a channel mask.
TEST(ThreadedDynamicVBO, AChunkDrawnWithItsDeclarationKeepsIt)
{
    ClientRun run(true, 64 << 10);
    VertexDeclaration* declaration = run.client->GetVertexDeclaration(GetImmediateVertexChannels());
    ASSERT_NE(declaration, nullptr);
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(*run.client);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.AcquireChunk(sizeof(ImmediateVertex), 3, 0, 0, 0, &chunk));
    std::memset(chunk.vertexData, 5, 3 * sizeof(ImmediateVertex));
    vbo.SubmitChunk(chunk, 3, 0);
    vbo.RenderChunkWithDeclaration(chunk, declaration, nullptr, 0);
    run.client->FinishRendering();
    const std::vector<std::string> log = run.device.Log();
    ASSERT_EQ(log.size(), 5u) << FirstDifference(log, {});
    EXPECT_EQ(log[0].rfind("GetVertexDeclaration(", 0), 0u);
    EXPECT_EQ(log[0].substr(log[0].size() - 9), " -> decl0");
    EXPECT_EQ(log[3], "RenderChunkWithDeclaration(decl0, 0, [0 bytes 0000000000000000])");
}

TEST(ThreadedDynamicVBO, AnInvalidDeviceConsumesChunksWithoutDrawing)
{
    ClientRun run(true, 64 << 10);
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(*run.client);
    run.device.valid = false;
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.AcquireChunk(4, 100, 0, 0, 0, &chunk));
    std::memset(chunk.vertexData, 1, 400);
    vbo.SubmitChunk(chunk, 100, 0);
    vbo.RenderChunk(chunk, 1, nullptr, 0);
    run.client->FinishRendering();
    EXPECT_EQ(run.device.Log(), (std::vector<std::string>{"FinishRendering()"}));
    run.device.valid = true;
    ASSERT_TRUE(vbo.AcquireChunk(4, 2, 0, 0, 0, &chunk));
    std::memset(chunk.vertexData, 2, 8);
    vbo.SubmitChunk(chunk, 2, 0);
    vbo.RenderChunk(chunk, 2, nullptr, 0);
    run.client->FinishRendering();
    const std::vector<std::string> log = run.device.Log();
    ASSERT_EQ(log.size(), 5u); // the stream stayed in step
    EXPECT_EQ(log[1], "AcquireChunk(4, 2, 0, 0, 0)");
    EXPECT_EQ(log[3], "RenderChunk(2, 0, [0 bytes 0000000000000000])");
}

namespace
{
// Two batches of small meshes (position and colour, 16 bytes a vertex): quads moved apart, then
// strips joined. Answers the frame's batching counters.
GfxDeviceStats DynamicBatches(GfxDevice& device)
{
    constexpr uint32_t kPositionColor = kBatchPositionColor;
    const BatchSourceMesh mesh(8);
    const DynamicBatchSource& source = mesh.source;
    VertexChannelsInfo layout;
    const uint32_t stride = BuildDefaultVertexChannelsInfo(kPositionColor, layout);
    Matrix4x4f moved;
    Matrix4x4fSetIdentity(moved);
    moved.m_Data[12] = 10.0f;
    device.ResetFrameStats();
    EXPECT_TRUE(device.BeginDynamicBatching(kPositionColor, stride, nullptr, 8, 8, GfxPrimitiveType::Quads));
    const uint16_t quadA[4] = {0, 1, 2, 3};
    const uint16_t quadB[4] = {4, 5, 6, 7};
    device.AppendToDynamicBatch(source, kPositionColor, 0, 4, quadA, 4, moved);
    moved.m_Data[13] = 100.0f;
    device.AppendToDynamicBatch(source, kPositionColor, 4, 4, quadB, 4, moved);
    device.EndDynamicBatching(4);
    EXPECT_TRUE(
        device.BeginDynamicBatching(kPositionColor, stride, nullptr, 6, 10, GfxPrimitiveType::TriangleStrip));
    const uint16_t a[3] = {0, 1, 2};
    const uint16_t b[3] = {3, 4, 5};
    device.AppendToDynamicBatch(source, kPositionColor, 0, 3, a, 3, moved);
    device.AppendToDynamicBatch(source, kPositionColor, 3, 3, b, 3, moved);
    device.EndDynamicBatching(0);
    device.FinishRendering();
    return device.GetFrameStats();
}

// The log without the chunk requests: the client asks its render thread for the counts written,
// a device batching for itself asks for the counts it may write.
std::vector<std::string> WithoutChunkRequests(const std::vector<std::string>& log)
{
    std::vector<std::string> kept;
    for (const std::string& line : log)
        if (line.rfind("AcquireChunk(", 0) != 0)
            kept.push_back(line);
    return kept;
}
} // namespace

TEST(ThreadedDynamicVBO, DynamicBatchesThroughTheClientDrawWhatTheDeviceDrawsItself)
{
    RecordingGfxDevice direct;
    const GfxDeviceStats expectedStats = DynamicBatches(direct);
    const std::vector<std::string> expected = WithoutChunkRequests(direct.Log());
    ASSERT_GE(expected.size(), 4u);
    EXPECT_EQ(expectedStats.dynamicBatchedDrawCalls, 4u);
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 4 << 10);
        const GfxDeviceStats stats = DynamicBatches(*run.client);
        const std::vector<std::string> log = WithoutChunkRequests(run.device.Log());
        EXPECT_EQ(log, expected) << FirstDifference(log, expected);
        EXPECT_EQ(stats.batches, expectedStats.batches);
        EXPECT_EQ(stats.dynamicBatchedDrawCalls, expectedStats.dynamicBatchedDrawCalls);
        EXPECT_EQ(stats.dynamicBatchedTriangles, expectedStats.dynamicBatchedTriangles);
        EXPECT_EQ(stats.dynamicBatchedVertices, expectedStats.dynamicBatchedVertices);
    }
}

TEST(ThreadedDynamicVBO, WithoutAThreadEveryStepReachesTheRealBuffer)
{
    ClientRun run(false, 0);
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(*run.client);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.AcquireChunk(4, 2, 0, 0, 5, &chunk));
    EXPECT_EQ(run.device.Log(), (std::vector<std::string>{"AcquireChunk(4, 2, 0, 0, 5)"}));
    vbo.SubmitChunk(chunk, 0, 0);
    EXPECT_EQ(run.device.LogSize(), 2u);
}

namespace
{
// The recording device with the generic dynamic buffer over its own buffers.
class GenericVBORecordingDevice : public RecordingGfxDevice
{
public:
    ~GenericVBORecordingDevice() override { GfxDeviceReleaseResources(*this); }
    DynamicVBO* CreateDynamicVBO() override
    {
        return NEW_WITH_LABEL(GenericDynamicVBO, m_MemLabel)(*this, GenericDynamicVBOMode::kAppend, 4096,
                                                             1024);
    }
};

// Two frames of generic chunks: filled on the client's thread, drawn by the buffer behind it.
std::vector<std::string> GenericChunkFrames(bool threaded)
{
    GenericVBORecordingDevice device;
    {
        GfxDeviceClient client(kMemGfxDevice, threaded, threaded ? 64 << 10 : 0);
        EXPECT_TRUE(client.Connect(&device));
        DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(client);
        for (uint32_t frame = 1; frame <= 2; ++frame)
        {
            DynamicVBOChunkHandle chunk;
            EXPECT_TRUE(vbo.AcquireChunk(24, 4, 2, 6, 0, &chunk));
            if (chunk.vertexData == nullptr || chunk.indexData == nullptr)
                break;
            std::memcpy(chunk.vertexData, BytePattern(96, frame).data(), 96);
            const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
            std::memcpy(chunk.indexData, indices, sizeof(indices));
            vbo.SubmitChunk(chunk, 4, 6);
            vbo.RenderChunk(chunk, 25, nullptr, 0);
            client.EndDynamicVBOFrame(frame);
        }
        client.FinishRendering();
    }
    return device.Log();
}
} // namespace

TEST(ThreadedDynamicVBO, GenericChunksDrawTheSameThroughTheRenderThread)
{
    const std::vector<std::string> direct = GenericChunkFrames(false);
    const std::vector<std::string> threaded = GenericChunkFrames(true);
    EXPECT_EQ(threaded, direct) << FirstDifference(threaded, direct);
    size_t draws = 0;
    for (const std::string& line : threaded)
        draws += line.rfind("DrawBuffers(buffer1, [buffer0/24], [{0 0 6 0 0 4}], decl0)", 0) == 0 ? 1 : 0;
    EXPECT_EQ(draws, 2u); // each frame's chunk from the buffers' start
}

namespace
{
// A value of an operation's parameter type; pointers are made-up addresses that the recording device
// only names, never follows, except render surfaces, which are the device's own (the client turns
// its wrappers into real records), kept in surfaces for the caller to free.
template <class T>
T PlainTestValue(GfxDevice& device, std::vector<RenderSurfaceBase*>& surfaces, int n)
{
    if constexpr (std::is_same_v<T, RenderSurfaceBase*>)
    {
        surfaces.push_back(device.AllocRenderSurface(n % 2 == 0));
        return surfaces.back();
    }
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(static_cast<uintptr_t>(0x10000 + n * 64));
    else if constexpr (std::is_same_v<T, GfxBatchDesc>)
        return GfxBatchDesc{PlainTestValue<const void*>(device, surfaces, n), uint32_t(n + 1),
                            PlainTestValue<const void*>(device, surfaces, n + 2), uint32_t(n + 3)};
    else if constexpr (std::is_floating_point_v<T>)
        return T(n) + T(0.5);
    else
        return static_cast<T>(n);
}

template <class... Params, size_t... I>
void CallPlainWithValues(GfxDevice& device, std::vector<RenderSurfaceBase*>& surfaces,
                         void (GfxDevice::*operation)(Params...), int seed, std::index_sequence<I...>)
{
    // Argument values are made in order (a braced list sequences them).
    std::tuple<std::remove_cvref_t<Params>...> values{
        PlainTestValue<std::remove_cvref_t<Params>>(device, surfaces, 1000 + seed * 8 + int(I))...};
    std::apply([&](const auto&... value) { (device.*operation)(value...); }, values);
}

// Every plain command once, with distinct values, each above 255 (an int never travels in a byte).
void PlainCommandWorkload(GfxDevice& device)
{
    int seed = 1;
    std::vector<RenderSurfaceBase*> surfaces;
#define GFX_PLAIN_CALL(name)                                                                                 \
    CallPlainWithValues(                                                                                     \
        device, surfaces, &GfxDevice::name, seed++,                                                          \
        std::make_index_sequence<                                                                            \
            std::tuple_size_v<decltype(GfxRecordFields(std::declval<const GfxRecord::name&>()))>>{});
    RECORDING_ARGUMENT_LOGGED(GFX_PLAIN_CALL)
#undef GFX_PLAIN_CALL
    for (RenderSurfaceBase* surface : surfaces)
        device.DeallocRenderSurface(surface);
    device.FinishRendering();
}
} // namespace

TEST(GfxDeviceClient, CapabilitiesAreMirroredAtConnectionAndTheSeedAtFramesTheMainThreadRuns)
{
    ClientRun run(true, 64 << 10);
    const int asked = run.device.capabilityQueries.load();
    EXPECT_EQ(run.client->GetApiLevel(), 3);
    EXPECT_EQ(run.client->QueryDeviceLimit(), 96);
    EXPECT_EQ(run.client->GetDeviceHashSeed(), 7);
    EXPECT_EQ(run.client->GetDefaultVertexBuffer(0, 100).stride, 16u);
    EXPECT_EQ(run.client->GetDefaultVertexBuffer(1, 100).stride, 28u);
    EXPECT_EQ(run.client->GetDefaultVertexBuffer(2, 100).stride, 0u);
    EXPECT_EQ(run.client->GetRenderer(), run.device.GetRenderer());
    run.device.hashSeed = 9;
    run.client->BeginFrame(); // recorded: the render thread owns the device, the mirror stays
    run.client->EndFrame();
    EXPECT_EQ(run.client->GetDeviceHashSeed(), 7);
    EXPECT_EQ(run.device.capabilityQueries.load(), asked);
    run.client->AcquireThreadOwnership();
    run.client->BeginFrame(); // the main thread runs it: the seed is taken again
    run.client->EndFrame();
    run.client->ReleaseThreadOwnership();
    EXPECT_EQ(run.client->GetDeviceHashSeed(), 9);
}

namespace
{
// A client whose render thread cannot be started (as when the system refuses a new thread).
class ClientWhoseThreadCannotStart : public GfxDeviceClient
{
public:
    using GfxDeviceClient::GfxDeviceClient;

protected:
    bool StartWorkerThread() override { return false; }
};

// The synchronous operations, each with the log it leaves on the recording device when it ran and
// whether it answered success.
struct SynchronousCase
{
    const char* name;
    bool (*run)(GfxDevice& device);
};
const SynchronousCase kSynchronousCases[] = {
    {"FinishRendering",
     [](GfxDevice& d)
     {
         d.FinishRendering();
         return true;
     }},
    {"CaptureScreenshot",
     [](GfxDevice& d)
     {
         uint8_t shot[16] = {};
         return d.CaptureScreenshot(2, 0, 2, 2, shot) && shot[1] == 7 + 2;
     }},
    {"WaitOnCPUFence",
     [](GfxDevice& d)
     {
         d.SetWireframe(true);
         d.WaitOnCPUFence(d.InsertCPUFence());
         return true;
     }},
    {"BeginFrame",
     [](GfxDevice& d)
     {
         d.PresentFrame();
         d.BeginFrame(); // waits for the present in flight
         d.EndFrame();
         return true;
     }},
    {"AcquireThreadOwnership",
     [](GfxDevice& d)
     {
         d.AcquireThreadOwnership();
         d.SetWireframe(true);
         d.ReleaseThreadOwnership();
         return true;
     }},
    {"CreateGpuProgram",
     [](GfxDevice& d)
     {
         const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         ShaderSource source;
         source.data = bytes;
         source.size = sizeof(bytes);
         CreateGpuProgramOutput output;
         GpuProgram* program = d.CreateGpuProgram(2, source, output);
         if (program != nullptr)
             d.DestroyGpuProgram(program);
         return program != nullptr;
     }},
};
} // namespace

TEST(GfxDeviceClient, AClientWhoseRenderThreadCannotStartUsesTheDeviceWithoutIt)
{
    RecordingGfxDevice device;
    LogCapture capture;
    ClientWhoseThreadCannotStart client(kMemGfxDevice, true, 64 << 10);
    EXPECT_FALSE(client.Connect(&device));
    EXPECT_EQ(capture.Count("the render thread could not start"), 1u);
    EXPECT_FALSE(client.IsThreaded());
    EXPECT_FALSE(client.IsSerializing());
    // Every synchronous operation is answered by the device at once (none waits).
    for (const SynchronousCase& c : kSynchronousCases)
    {
        const size_t before = device.LogSize();
        EXPECT_TRUE(c.run(client)) << c.name;
        EXPECT_GT(device.LogSize(), before) << c.name;
    }
    EXPECT_EQ(capture.Count(kGfxNoRenderThreadText), 0u);
}

TEST(GfxDeviceClient, WithoutARenderThreadEverySynchronousWaitFailsWithAnError)
{
    // Threaded but never connected: nothing reads the ring, so nothing may wait for it.
    GfxDeviceClient client(kMemGfxDevice, true, 64 << 10);
    for (const SynchronousCase& c : kSynchronousCases)
    {
        LogCapture capture;
        const bool answered = c.run(client);
        const std::string line = std::string(c.name) + " " + kGfxNoRenderThreadText;
        EXPECT_EQ(capture.Count(line.c_str()), 1u) << c.name;
        if (std::strcmp(c.name, "CaptureScreenshot") == 0 || std::strcmp(c.name, "CreateGpuProgram") == 0)
        {
            EXPECT_FALSE(answered) << c.name;
        }
    }
}

// A binding in the shared bind form travels as the programs, their layouts and a copy of each
// stage's values, so the caller's buffers may go at once; a threadable device gets it through its
// threadable entry (its main-thread one refuses).
TEST(GfxDeviceClient, ShadersSetOnTheMainThreadReachAThreadableDeviceThroughItsThreadableEntry)
{
    GpuProgram vertex, fragment;
    GpuParameterLayout vertexLayout, fragmentLayout;
    RecordingGfxDevice direct;
    auto bindTwice = [&](GfxDevice& device)
    {
        for (int round = 0; round < 2; ++round)
        {
            GpuValuesBuffer values(kMemTempAlloc);
            for (int i = 0; i < 6 + round; ++i) // 6 and 7 bytes: padded in the stream
                values.push_back(uint8_t(0x10 * round + i));
            const GpuProgram* programs[2] = {&vertex, &fragment};
            GfxShaderStageBind binds[2];
            binds[0].parameters = &vertexLayout;
            binds[0].values = &values;
            binds[1].parameters = &fragmentLayout; // no values
            device.SetShadersMainThread(programs, binds, 2);
            std::memset(values.data(), 0xEE, values.size()); // gone as far as the caller knows
        }
        device.FinishRendering();
    };
    auto toDirect = [&](GfxDevice&)
    {
        for (int round = 0; round < 2; ++round)
        {
            GpuValuesBuffer values(kMemTempAlloc);
            for (int i = 0; i < 6 + round; ++i)
                values.push_back(uint8_t(0x10 * round + i));
            const GpuProgram* programs[2] = {&vertex, &fragment};
            GfxShaderStageBind binds[2];
            binds[0].parameters = &vertexLayout;
            binds[0].values = &values;
            binds[1].parameters = &fragmentLayout;
            direct.SetShadersThreadable(programs, binds, 2);
        }
        direct.FinishRendering();
    };
    toDirect(direct);
    const std::vector<std::string> expected = direct.Log();
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_NE(expected[0].find("[object0 object1], [object2/[6 bytes"), std::string::npos) << expected[0];
    EXPECT_NE(expected[0].find(" object3/none], 2)"), std::string::npos) << expected[0];
    for (const bool threaded : {false, true})
    {
        ClientRun run(threaded, 64 << 10);
        LogCapture capture;
        // The same objects named in the same order as in the direct run.
        bindTwice(*run.client);
        EXPECT_EQ(run.device.Log(), expected)
            << threaded << ", " << FirstDifference(run.device.Log(), expected);
        EXPECT_EQ(capture.Count("Don't call SetShadersMainThread"), 0u);
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageFragment));
        EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageGeometry));
    }
    // The threaded binding was recorded, not run under an ownership exchange.
    ClientRun run(true, 64 << 10);
    const int acquires = run.device.AcquireCount();
    bindTwice(*run.client);
    EXPECT_EQ(run.device.AcquireCount(), acquires);
}

// A program that supplies several stages (one program for the whole pipeline) marks them all.
TEST(GfxDeviceClient, AProgramsOwnStageMaskDecidesTheActiveStages)
{
    ClientRun run(true, 64 << 10);
    GpuProgram whole;
    whole.stageMask = uint8_t((1u << kGfxProgramStageVertex) | (1u << kGfxProgramStageFragment) |
                              (1u << kGfxProgramStageHull));
    const GpuProgram* programs[1] = {&whole};
    GfxShaderStageBind bind;
    run.client->SetShadersMainThread(programs, &bind, 1);
    EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
    EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageFragment));
    EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageHull));
    EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageDomain));
    const GpuProgram* none[1] = {nullptr};
    run.client->SetShadersMainThread(none, &bind, 1);
    EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageVertex));
    run.client->FinishRendering();
}

TEST(GfxDeviceClient, ConnectingToNoDeviceFailsWithAnError)
{
    LogCapture capture;
    GfxDeviceClient client(kMemGfxDevice, true, 64 << 10);
    EXPECT_FALSE(client.Connect(nullptr));
    EXPECT_EQ(capture.Count("no real device"), 1u);
}

namespace
{
// Programs and constant buffers made, used and destroyed; what the caller holds is checked as it goes.
void ComputeWorkload(GfxDevice& device, bool client)
{
    const std::vector<uint8_t> code = BytePattern(100, 31);
    ComputeProgramHandle program = device.CreateComputeProgram(code.data(), code.size(), "blur");
    EXPECT_NE(program, 0);
    ComputeProgramHandle unnamed = device.CreateComputeProgram(code.data(), 40, nullptr);
    device.PrepareComputeDispatch(program);
    device.DispatchComputeProgram(program, 2, 3, 4);
    device.DispatchComputeProgramIndirect(unnamed, 5, 16);
    if (client)
    {
        // Nothing reaches the device for a null program.
        device.PrepareComputeDispatch(0);
        device.DispatchComputeProgram(0, 1, 1, 1);
        device.DispatchComputeProgramIndirect(0, 5, 16);
    }
    const uint32_t sizes[3] = {16, 32, 64};
    ComputeBufferID buffers[3] = {};
    device.CreateComputeConstantBuffers(3, sizes, buffers);
    if (client)
    {
        EXPECT_EQ(buffers[1], buffers[0] + 1); // the client's own identifiers
    }
    device.DestroyComputeConstantBuffers(2, buffers);
    if (client)
    {
        EXPECT_EQ(buffers[0], 0); // the caller's identifiers are cleared
    }
    device.DestroyComputeConstantBuffers(1, buffers + 2);
    device.DestroyComputeProgram(program);
    EXPECT_EQ(program, 0);
    device.DestroyComputeProgram(unnamed);
    device.FinishRendering();
}
} // namespace

TEST(GfxDeviceClient, ComputeProgramsAndConstantBuffersGoThroughCellsInEveryMode)
{
    RecordingGfxDevice direct;
    ComputeWorkload(direct, false);
    const std::vector<std::string> expected = direct.Log();
    ASSERT_EQ(expected.size(), 11u);
    EXPECT_EQ(expected[0], "CreateComputeProgram(" +
                               RecordingGfxDevice::Bytes(BytePattern(100, 31).data(), 100) +
                               ", blur) -> 1000");
    EXPECT_EQ(expected[4], "DispatchComputeProgramIndirect(1001, 5, 16)");
    EXPECT_EQ(expected[5], "CreateComputeConstantBuffers(16->502 32->503 64->504)");
    EXPECT_EQ(expected[6], "DestroyComputeConstantBuffers(502 503)");
    ExpectTheLogThroughEveryClient(expected, [](GfxDevice& client) { ComputeWorkload(client, true); });
}

namespace
{
// What one dispatch binds: a constant buffer block of two buffers (the second not bound, the third
// identifier not one of the device's), a loose uniform, a texture, a buffer and two random-write
// targets.
struct ComputeBindings
{
    uint8_t block[48];
    uint32_t sizes[3] = {16, 32, 0};
    uint32_t offsets[3] = {0, 16, 48};
    int32_t bindings[3] = {0, -1, 4};
    GfxComputeResourceLists::Texture texture{31, 2, 3, -1};
    GfxComputeResourceLists::Buffer buffer{7, 1, -1, -1};
    GfxComputeResourceLists::RandomWrite writes[2] = {{8, 0, 2, 0, 4}, {0, 32, int32_t(0x80000001u), -1, -1}};
    float uniform[4] = {1.5f, 2.5f, 3.5f, 4.5f};

    explicit ComputeBindings(uint8_t seed)
    {
        const std::vector<uint8_t> bytes = BytePattern(sizeof(block), seed);
        std::memcpy(block, bytes.data(), sizeof(block));
    }
    GfxComputeResourceLists Lists() const
    {
        GfxComputeResourceLists lists;
        lists.textures = &texture;
        lists.textureCount = 1;
        lists.buffers = &buffer;
        lists.bufferCount = 1;
        lists.randomWrites = writes;
        lists.randomWriteCount = 2;
        return lists;
    }
};

void DispatchWithBindings(GfxDevice& device, ComputeProgramHandle program, const ComputeBufferID* buffers,
                          const ComputeBindings& b, uint32_t dirtyMask)
{
    device.PrepareComputeDispatch(program);
    GfxComputeUniform uniform;
    uniform.type = 0;
    uniform.location = 5;
    uniform.colCount = 4;
    device.SetComputeUniform(program, uniform, sizeof(b.uniform), b.uniform);
    device.UpdateComputeConstantBuffers(3, buffers, dirtyMask, b.block, sizeof(b.block), b.sizes, b.offsets,
                                        b.bindings);
    device.UpdateComputeResources(b.Lists());
    device.DispatchComputeProgram(program, 4, 2, 1);
}

// A program resolved (its loose uniform answered to the caller), then two dispatches with their
// constant-buffer bytes, uniform values and resource lists.
void ComputeBindingsWorkload(GfxDevice& device)
{
    const std::vector<uint8_t> code = BytePattern(64, 3);
    ComputeProgramHandle program = device.CreateComputeProgram(code.data(), code.size(), "bind");
    const uint32_t sizes[2] = {16, 32};
    ComputeBufferID buffers[3] = {};
    device.CreateComputeConstantBuffers(2, sizes, buffers);
    buffers[2] = 9999;
    ComputeShaderKernel kernel;
    std::vector<ComputeShaderCB> variantBuffers;
    std::vector<GfxComputeLooseUniform> loose;
    device.ResolveComputeProgramResources(program, kernel, variantBuffers, loose, true);
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_EQ(loose[0].name, 77);
    EXPECT_EQ(loose[0].location, 3);
    DispatchWithBindings(device, program, buffers, ComputeBindings(1), 3u);
    DispatchWithBindings(device, program, buffers, ComputeBindings(2), 1u);
    device.DestroyComputeConstantBuffers(2, buffers);
    device.DestroyComputeProgram(program);
    device.FinishRendering();
}
} // namespace

TEST(GfxDeviceClient, ComputeBindingsReachTheDeviceWithTheirDataInEveryMode)
{
    RecordingGfxDevice direct;
    ComputeBindingsWorkload(direct);
    const std::vector<std::string> expected = direct.Log();
    ASSERT_EQ(expected.size(), 16u);
    EXPECT_EQ(expected[2], "ResolveComputeProgramResources(1000, 1)");
    const ComputeBindings first(1);
    EXPECT_EQ(expected[4], "SetComputeUniform(1000, 0/5/0/1/4, " +
                               RecordingGfxDevice::Bytes(first.uniform, sizeof(first.uniform)) + ")");
    EXPECT_EQ(expected[5], "UpdateComputeConstantBuffers(3, 3, 501:16@0->0 502:32@16->-1 9999:0@48->4 " +
                               RecordingGfxDevice::Bytes(first.block, sizeof(first.block)) + ")");
    EXPECT_EQ(expected[6],
              "UpdateComputeResources(t31/2/3/-1 b7/1/-1/-1 w8/0/2/0/4 w0/32/-2147483647/-1/-1 )");
    // Through a client the unknown identifier reaches the device as none; everything else as above.
    std::vector<std::string> throughClient = expected;
    for (std::string& line : throughClient)
        if (const size_t at = line.find("9999:"); at != std::string::npos)
            line.replace(at, 4, "0");
    ExpectTheLogThroughEveryClient(throughClient, [](GfxDevice& client) { ComputeBindingsWorkload(client); });
}

TEST(GfxDeviceClient, AProgramIsResolvedOnTheThreadThatOwnsTheDevice)
{
    ClientRun run(true, 64 << 10);
    const std::vector<uint8_t> code = BytePattern(16, 5);
    ComputeProgramHandle program = run.client->CreateComputeProgram(code.data(), code.size(), nullptr);
    ComputeShaderKernel kernel;
    std::vector<ComputeShaderCB> variantBuffers;
    std::vector<GfxComputeLooseUniform> loose;
    run.client->ResolveComputeProgramResources(program, kernel, variantBuffers, loose, false);
    ASSERT_EQ(loose.size(), 1u); // answered before the call returned
    EXPECT_FALSE(pthread_equal(run.device.lastResolveThread.load(), pthread_self()));
    run.client->DestroyComputeProgram(program);
    run.client->FinishRendering();
}

TEST(ThreadedDisplayList, ARecordingThatDispatchesComputeReplaysItsBindingsAtEachCall)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        const std::vector<uint8_t> code = BytePattern(32, 9);
        ComputeProgramHandle program = run.client->CreateComputeProgram(code.data(), code.size(), "list");
        const uint32_t sizes[2] = {16, 32};
        ComputeBufferID buffers[3] = {};
        run.client->CreateComputeConstantBuffers(2, sizes, buffers);
        run.client->FinishRendering();
        const size_t start = run.device.LogSize();
        ASSERT_TRUE(run.client->BeginRecording());
        DispatchWithBindings(*run.client, program, buffers, ComputeBindings(4), 3u);
        ThreadedDisplayList* list = run.client->EndRecording();
        ASSERT_NE(list, nullptr) << "a dispatch with its bindings is replayable";
        run.client->FinishRendering();
        EXPECT_EQ(run.device.LogSize(), start + 1) << "recording runs nothing";

        RecordingGfxDevice direct;
        ComputeProgramHandle directProgram = direct.CreateComputeProgram(code.data(), code.size(), "list");
        ComputeBufferID directBuffers[3] = {};
        direct.CreateComputeConstantBuffers(2, sizes, directBuffers);
        const size_t directStart = direct.LogSize();
        DispatchWithBindings(direct, directProgram, directBuffers, ComputeBindings(4), 3u);
        std::vector<std::string> once = Tail(direct.Log(), directStart);
        ASSERT_EQ(once.size(), 5u);

        const size_t before = run.device.LogSize();
        run.client->CallDisplayList(list);
        run.client->CallDisplayList(list);
        list->Release();
        run.client->FinishRendering();
        std::vector<std::string> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        twice.push_back("FinishRendering()");
        EXPECT_EQ(Tail(run.device.Log(), before), twice)
            << FirstDifference(Tail(run.device.Log(), before), twice);
        run.client->DestroyComputeConstantBuffers(2, buffers);
        run.client->DestroyComputeProgram(program);
        run.client->FinishRendering();
    }
}

namespace
{
void NamesAndBufferDraws(GfxDevice& device)
{
    RenderSurfaceBase* surface = device.AllocRenderSurface(true);
    device.SetTextureName(12, "atlas");
    device.SetBufferName(FakePointer<GfxBuffer*>(1), "quad vertices");
    device.SetRenderSurfaceName(surface, nullptr);
    device.SetGpuProgramName(FakePointer<GpuProgram*>(3), "");
    VertexStreamSource streams[2];
    streams[0].buffer = FakePointer<GfxBuffer*>(4);
    streams[0].stride = 24;
    streams[1].buffer = FakePointer<GfxBuffer*>(5);
    streams[1].stride = 16;
    DrawBuffersRange ranges[3];
    for (int i = 0; i < 3; ++i)
    {
        ranges[i].firstIndexByte = uint32_t(12 * i);
        ranges[i].indexCount = 6;
        ranges[i].baseVertex = uint32_t(i);
        ranges[i].vertexCount = 4;
    }
    device.DrawBuffers(FakePointer<GfxBuffer*>(6), streams, 2, ranges, 3, nullptr);
    device.DrawBuffers(nullptr, streams, 1, nullptr, 0, nullptr);
    device.DeallocRenderSurface(surface);
    device.FinishRendering();
}
} // namespace

TEST(GfxDeviceClient, NamesAndBufferDrawsArriveWholeInEveryMode)
{
    RecordingGfxDevice direct;
    NamesAndBufferDraws(direct);
    const std::vector<std::string> expected = direct.Log();
    ASSERT_EQ(expected.size(), 9u);
    EXPECT_EQ(expected[1], "SetTextureName(12, atlas)");
    EXPECT_EQ(expected[3], "SetRenderSurfaceName(surface0, null)");
    EXPECT_EQ(expected[4], "SetGpuProgramName(object1, )");
    EXPECT_EQ(
        expected[5],
        "DrawBuffers(object2, [object3/24 object4/16], [{0 0 6 0 0 4} {0 12 6 1 0 4} {0 24 6 2 0 4}], null)");
    ExpectTheLogThroughEveryClient(expected, [](GfxDevice& client) { NamesAndBufferDraws(client); });
}

TEST(GfxDeviceClient, BufferDrawsWithImpossibleCountsAreRefused)
{
    ClientRun run(true, 64 << 10);
    VertexStreamSource streams[5];
    DrawBuffersRange range;
    struct Case
    {
        int streamCount;
        const DrawBuffersRange* ranges;
        int rangeCount;
    };
    const Case cases[] = {
        {5, &range, 1}, {-1, &range, 1}, {1, &range, -2}, {1, nullptr, 1}, {1, &range, 70000}};
    LogCapture capture;
    for (const Case& c : cases)
        run.client->DrawBuffers(nullptr, streams, c.streamCount, c.ranges, c.rangeCount, nullptr);
    run.client->FinishRendering();
    EXPECT_EQ(capture.Count("cannot be drawn"), 5u);
    EXPECT_EQ(run.device.Log(), (std::vector<std::string>{"FinishRendering()"}));
}

TEST(GfxDeviceClient, ProgramsAreMadeOnTheThreadThatOwnsTheDevice)
{
    const std::vector<uint8_t> bytes = BytePattern(48, 3);
    ShaderSource source;
    source.data = bytes.data();
    source.size = bytes.size();
    for (const bool threaded : {false, true})
    {
        ClientRun run(threaded, 64 << 10);
        run.client->SetDeviceStateWord(1); // queued before the creation, run before it
        CreateGpuProgramOutput output;
        GpuProgram* program = run.client->CreateGpuProgram(2, source, output);
        EXPECT_NE(program, nullptr);
        EXPECT_EQ(pthread_equal(run.device.lastProgramThread.load(), pthread_self()) != 0, !threaded);
        run.client->AcquireThreadOwnership();
        EXPECT_NE(run.client->CreateGpuProgram(3, source, output), nullptr);
        EXPECT_NE(pthread_equal(run.device.lastProgramThread.load(), pthread_self()), 0); // the owner now
        run.client->ReleaseThreadOwnership();
        run.client->FinishRendering();
        const std::string made = "(" + RecordingGfxDevice::Bytes(bytes.data(), bytes.size()) + ")";
        EXPECT_EQ(run.device.Log(),
                  (std::vector<std::string>{"SetDeviceStateWord(1)", "CreateGpuProgram(2, " + made.substr(1),
                                            "CreateGpuProgram(3, " + made.substr(1), "FinishRendering()"}));
    }
}

TEST(GfxDeviceClient, PlainCommandsReachTheDeviceWithTheirArgumentsInEveryMode)
{
    RecordingGfxDevice direct;
    PlainCommandWorkload(direct);
    const std::vector<std::string> expected = direct.Log();
    // The commands alone, without the surfaces made and freed for them.
    std::vector<std::string> commands;
    for (const std::string& line : expected)
        if (line.find("RenderSurface(") == std::string::npos)
            commands.push_back(line);
#define GFX_PLAIN_COUNT(name) +1
    ASSERT_EQ(commands.size(), size_t(0 RECORDING_ARGUMENT_LOGGED(GFX_PLAIN_COUNT)) + 1);
#undef GFX_PLAIN_COUNT
    // Two lines worked out by hand: the 11th command (its surface is the fourth made) and the 19th.
    EXPECT_EQ(commands[10], "AssignDepthSurfaceTempMemory(surface3, 1089, 1090, 1091, 1092, 1093)");
    EXPECT_EQ(commands[18], "CopyComputeBufferCount(1152, 1153, 1154u)");
    ExpectTheLogThroughEveryClient(expected, [](GfxDevice& client) { PlainCommandWorkload(client); });
}

namespace
{
GfxAsyncReadbackRequest ReadbackRequest(int32_t texture)
{
    GfxAsyncReadbackRequest request;
    Zero(request);
    request.textureID = texture;
    request.width = 4;
    request.height = 2;
    return request;
}
} // namespace

TEST(ThreadedAsyncReadback, AnUpdateBeforeTheRequestRanAnswersInFlightAndAWaitGivesTheRealStatus)
{
    ClientRun run(true, 64 << 10);
    run.device.HoldRequest(1);
    GfxAsyncReadbackData* data = run.client->CreateAsyncReadbackData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->status, kGfxAsyncReadbackFailed);
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(3));
    EXPECT_EQ(data->status, kGfxAsyncReadbackInFlight);
    run.client->UpdateAsyncReadbackData(data, false); // the render thread is held inside the request
    EXPECT_EQ(data->status, kGfxAsyncReadbackInFlight);
    run.device.ReleaseRequest();
    run.client->UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(data->status, 0);
    run.client->DeleteAsyncReadbackData(data);
    run.client->FinishRendering();
    // Whether the waiting update was queued depends on how far the render thread got after the
    // release (the first update may have finished the read-back already): it is left out.
    std::vector<std::string> log = run.device.Log();
    std::erase(log, std::string("UpdateAsyncReadbackData(readback0, 1)"));
    const std::vector<std::string> expected = {
        "CreateAsyncReadbackData() -> readback0",
        "RequestAsyncReadbackData(readback0, 3 0 0 0 0 4 2 0 0, 0 0)",
        "UpdateAsyncReadbackData(readback0, 0)",
        "DeleteAsyncReadbackData(readback0)",
        "FinishRendering()",
    };
    EXPECT_EQ(log, expected) << FirstDifference(log, expected);
}

TEST(ThreadedAsyncReadback, AStatusOfTheFirstOfTwoRequestsIsNotTaken)
{
    ClientRun run(true, 64 << 10);
    GfxAsyncReadbackData* data = run.client->CreateAsyncReadbackData();
    run.device.HoldRequest(2);
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(1));
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(2));
    // The first request has run (its status is stored), the second is held.
    ASSERT_TRUE(run.device.WaitForRequestsRun(1));
    run.client->UpdateAsyncReadbackData(data, false);
    EXPECT_EQ(data->status, kGfxAsyncReadbackInFlight);
    run.device.ReleaseRequest();
    run.client->UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(data->status, 0);
    // Finished: a further update answers at once and queues nothing.
    const size_t before = run.device.LogSize();
    run.client->UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(data->status, 0);
    run.client->DeleteAsyncReadbackData(data);
    run.client->FinishRendering();
    EXPECT_EQ(run.device.LogSize(), before + 2); // the delete and the finish
}

TEST(ThreadedAsyncReadback, ADeleteBehindARequestInFlightRunsAfterIt)
{
    ClientRun run(true, 64 << 10);
    run.device.HoldRequest(1);
    GfxAsyncReadbackData* data = run.client->CreateAsyncReadbackData();
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(5));
    run.client->DeleteAsyncReadbackData(data);
    run.device.ReleaseRequest();
    run.client->FinishRendering();
    const std::vector<std::string> log = run.device.Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "RequestAsyncReadbackData(readback0, 5 0 0 0 0 4 2 0 0, 0 0)");
    EXPECT_EQ(log[2], "DeleteAsyncReadbackData(readback0)");
}

TEST(ThreadedAsyncReadback, WithoutAThreadTheRealStatusIsCopiedAtOnce)
{
    ClientRun run(false, 0);
    GfxAsyncReadbackData* data = run.client->CreateAsyncReadbackData();
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(1));
    EXPECT_EQ(data->status, 1);
    run.client->UpdateAsyncReadbackData(data, false);
    EXPECT_EQ(data->status, 0);
    run.client->DeleteAsyncReadbackData(data);
    EXPECT_EQ(run.device.LogSize(), 4u);
}

TEST(ThreadedAsyncReadback, ReadbacksWhileAListRecordsGoToTheRingOnce)
{
    ClientRun run(true, 64 << 10);
    ASSERT_TRUE(run.client->BeginRecording());
    run.client->SetDeviceStateWord(4);
    GfxAsyncReadbackData* data = run.client->CreateAsyncReadbackData();
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(2));
    ThreadedDisplayList* list = run.client->EndRecording();
    ASSERT_NE(list, nullptr);
    run.client->CallDisplayList(list);
    run.client->CallDisplayList(list);
    list->Release();
    run.client->UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(data->status, 0);
    run.client->DeleteAsyncReadbackData(data);
    run.client->FinishRendering();
    const std::vector<std::string> log = run.device.Log();
    const std::vector<std::string> expected = {
        "CreateAsyncReadbackData() -> readback0",
        "RequestAsyncReadbackData(readback0, 2 0 0 0 0 4 2 0 0, 0 0)",
        "SetDeviceStateWord(4)",
        "SetDeviceStateWord(4)",
        "UpdateAsyncReadbackData(readback0, 1)",
        "DeleteAsyncReadbackData(readback0)",
        "FinishRendering()",
    };
    EXPECT_EQ(log, expected) << FirstDifference(log, expected);
}

namespace
{
// Many short frames with ownership round trips, synchronous screenshots and display-list calls (with
// the recorded values and patched from each frame's sheet) at seeded random frames; the same seed gives the
// same calls on the device in every mode.
void StressFrames(GfxDeviceClient& client, int frames, uint32_t seed)
{
    std::mt19937 random(seed);
    client.BeginRecording();
    ReplayablePart(client, 9);
    client.ApplyShaderPropertiesCopied(RecordedSheet(50));
    ThreadedDisplayList* list = client.EndRecording();
    ASSERT_NE(list, nullptr);
    std::vector<uint8_t> shot(4 * 4);
    ShaderPropertySheet call;
    for (int frame = 0; frame < frames; ++frame)
    {
        client.BeginFrame();
        client.SetViewport(RectInt{0, 0, frame & 1023, 8});
        client.SetWorldMatrix(MatrixOf(float(frame & 15)));
        client.Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, frame & 7);
        client.DrawNullGeometry(0, 3, 1);
        const uint32_t pick = random() % 16;
        if (pick == 0)
        {
            client.AcquireThreadOwnership();
            client.SetDeviceStateWord(frame);
            client.ReleaseThreadOwnership();
        }
        else if (pick == 1)
            EXPECT_TRUE(client.CaptureScreenshot(frame & 3, 0, 2, 2, shot.data()));
        else if (pick == 2)
            client.CallDisplayList(list);
        else if (pick == 3)
        {
            // Patched from a sheet and built-ins of this frame.
            call.Clear();
            const float floats[3] = {float(frame), -float(frame), 0.5f};
            call.SetFloats(kPatchFloats, floats, 1 + frame % 3);
            if ((frame & 1) != 0)
                call.SetTexture(kPatchTexture, frame, 2);
            SetPatchBuiltins(client, float(frame));
            client.CallDisplayList(list, &call);
        }
        client.EndFrame();
        client.PresentFrame();
    }
    list->Release();
    client.FinishRendering();
}
} // namespace

TEST(GfxDeviceClientStress, TenThousandFramesLogTheSameCallsWithAndWithoutTheRenderThread)
{
    ClientRun single(false, 0);
    StressFrames(*single.client, 10000, 77);
    ClientRun threaded(true, 64 << 10);
    StressFrames(*threaded.client, 10000, 77);
    const std::vector<std::string> expected = single.device.Log();
    EXPECT_GT(expected.size(), 50000u);
    EXPECT_EQ(threaded.device.Log(), expected) << FirstDifference(threaded.device.Log(), expected);
}

namespace
{
void TextureUpdate(int, void*) {}

// Render textures made, aliased, bound with and without the back buffer, resolved, grabbed,
// discarded and destroyed, a render pass over them; uploads of every shape; the synchronous texture
// and buffer answers. The same calls must reach the device in every mode.
void SurfaceWorkload(GfxDevice& device, int frames)
{
    const std::vector<uint8_t> pixels = BytePattern(6 * 64, 13);
    for (int frame = 0; frame < frames; ++frame)
    {
        device.BeginFrame();
        RenderSurfaceBase* color = device.CreateRenderColorSurface(300 + frame, 64, 32, 4, 1, 2, 8, 0);
        RenderSurfaceBase* resolve = device.CreateRenderColorSurface(400 + frame, 64, 32, 1, 1, 2, 8, 0);
        RenderSurfaceBase* depth = device.CreateRenderDepthSurface(0, 64, 32, 1, 2, 92, 0);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
        color->resolveSurface = resolve;
        RenderTargetSetup setup;
        setup.colorCount = 2;
        setup.color[0] = color;
        setup.color[1] = device.GetBackBufferColorSurface();
        setup.depth = depth;
        setup.mipLevel = frame % 2;
        setup.colorLoadAction[0] = kLoadActionClear;
        GfxSetRenderTargets(device, setup);
        EXPECT_EQ(device.GetActiveRenderColorSurface(0), color);
        EXPECT_EQ(device.GetActiveRenderDepthSurface(), depth);
        EXPECT_EQ(device.GetActiveRenderTargetCount(), 2);
        EXPECT_EQ(device.GetCurrentTargetWidth(), 64);
        device.Clear(7, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
        device.DrawNullGeometry(0, 3, 1);
        device.ResolveColorSurface(color, resolve);
        RenderSurfaceBase* alias = CreateRenderSurfaceAlias(device, 500 + frame, resolve);
        device.GrabIntoRenderTexture(alias, nullptr, frame, 0, 8, 8);
        device.DiscardContents(color);
        device.GenerateMips(resolve);
        device.AssignColorSurfaceTempMemory(color, 300, 301, 302, 303); // ints above a byte arrive whole
        device.ReleaseDepthSurfaceTempMemory(depth, 1000 + frame);

        // A render pass over the two targets (emulated: it arrives as targets and clears).
        RenderPassSetup pass;
        RenderPassAttachment a;
        a.surface = resolve;
        a.loadAction = kLoadActionClear;
        pass.attachments.push_back(a);
        a.surface = depth;
        pass.attachments.push_back(a);
        pass.depthAttachmentIndex = 1;
        SubPass sub;
        sub.colors.push_back(0);
        pass.subPasses.push_back(sub);
        pass.subPasses.push_back(sub);
        ASSERT_TRUE(GfxBeginRenderPass(device, pass));
        EXPECT_EQ(device.GetActiveRenderColorSurface(0), resolve);
        EXPECT_EQ(device.GetActiveRenderColorSurface(1), nullptr);
        GfxNextSubPass(device);
        GfxEndRenderPass(device);

        RenderTargetSetup back;
        back.colorCount = 1;
        back.color[0] = device.GetBackBufferColorSurface();
        back.depth = device.GetBackBufferDepthSurface();
        GfxSetRenderTargets(device, back);
        EXPECT_TRUE(device.IsCurrentTargetBackBuffer());
        device.SetBackBufferColorDepthSurface(device.GetBackBufferColorSurface(),
                                              device.GetBackBufferDepthSurface());

        device.UploadTextureSubData2D(600, pixels.data(), 64, 1, 2, 3, 4, 4, 4);
        device.UploadTextureCube(601, pixels.data(), 64, 4, 4, 1, 0);
        device.UploadTexture3D(602, pixels.data(), 128, 2, 4, 4, 4, 1, 0);
        device.UploadTexture2DArray(603, pixels.data(), 32, 2, 4, 3, 4, 1, 0);
        device.UploadTextureCubeArray(604, pixels.data(), 16, 2, 2, 4, 1, 1);
        const IntPair storage = device.AllocateTexture2DStorage(605, 64, 16, 4, frame);
        EXPECT_EQ(storage.first, 128);
        EXPECT_EQ(storage.second, 16 + frame);
        alignas(16) uint8_t imageStorage[64] = {};
        ImageReference& image = *reinterpret_cast<ImageReference*>(imageStorage); // never read by the device
        EXPECT_EQ(device.ReadbackImage(image, frame, 0, 4, 4, 0, 0), frame % 2 == 0);
        device.SetComputeBufferData(7, pixels.data() + frame, 40, 8);
        uint8_t readBack[12] = {};
        device.GetComputeBufferData(7, readBack, sizeof(readBack), 5);
        EXPECT_EQ(readBack[11], uint8_t(11 * 3 + 5));
        TextureUpdateParams update;
        update.textureID = 606;
        update.userData = uint32_t(frame);
        device.UpdateTextureWithCallback(&TextureUpdate, &update);
        update.userData = 99; // the request was taken by value
        const uint32_t bindings[2][2] = {{1, 2}, {3, uint32_t(frame)}};
        device.SetShaderStageBindings(1, 2, bindings);
        const CBBinding current[2] = {{10, 64}, {11, 16 * (frame + 1)}};
        const CBBinding previous[2] = {{10, 64}, {12, 16}};
        device.SetConstantBufferBindings(current, previous, 2, 1);
        device.SetConstantBufferBindings(current, nullptr, 1, 0);
        VertexStreamSource streams[2];
        streams[1].stride = 24;
        device.DrawBuffersIndirect(nullptr, streams, 2, 3, 9, 16u * frame, nullptr);

        device.DestroyRenderSurface(alias);
        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(resolve);
        device.DestroyRenderSurface(depth);
        EXPECT_EQ(alias, nullptr);
        device.EndFrame();
        device.PresentFrame();
    }
    device.FinishRendering();
}
} // namespace

TEST(GfxDeviceClient, RenderSurfacesTexturesAndSynchronousAnswersLogTheSameCallsInEveryMode)
{
    RecordingGfxDevice direct;
    SurfaceWorkload(direct, 3);
    const std::vector<std::string> expected = direct.Log();
    ASSERT_GT(expected.size(), 60u);
    // Worked out by hand: three surfaces made, then the first setup with the resolve link and the back
    // buffer (the first object the device sees by argument).
    EXPECT_EQ(expected[7].rfind(
                  "SetRenderTargets(2, [surface0/surface1 object0], surface2, 0 -1 0 0, [18 bytes ", 0),
              0u)
        << expected[7];
    ExpectTheLogThroughEveryClient(expected, [](GfxDevice& client) { SurfaceWorkload(client, 3); });
    for (size_t ring : {size_t(8u << 20), size_t(4u << 10)})
    {
        ClientRun run(true, ring);
        SurfaceWorkload(*run.client, 3);
        EXPECT_EQ(run.device.Log(), expected) << ring << ": " << FirstDifference(run.device.Log(), expected);
    }
}

TEST(GfxDeviceClient, PassesOfADeviceThatRunsThemArriveWholeAndLogLikeEmulatedOnes)
{
    RecordingGfxDevice direct;
    SurfaceWorkload(direct, 3);
    const std::vector<std::string> expected = direct.Log();
    for (const bool native : {false, true})
    {
        GetGraphicsCaps().hasNativeRenderPass = native;
        for (const bool threaded : {false, true})
        {
            ClientRun run(threaded, 64 << 10);
            SurfaceWorkload(*run.client, 3);
            EXPECT_EQ(run.device.Log(), expected)
                << native << threaded << FirstDifference(run.device.Log(), expected);
            // Emulated on the client, the device sees only targets and clears.
            EXPECT_EQ(run.device.renderPassesBegun.load(), native ? 3 : 0) << threaded;
        }
    }
    GetGraphicsCaps().hasNativeRenderPass = false;
}

TEST(GfxDeviceClient, SurfaceContentStatesFollowClearsDrawsAndTargetChangesWhileStatisticsRun)
{
    ClientRun run(true, 64 << 10);
    GfxDeviceClient& client = *run.client;
    RenderSurfaceBase* a = client.CreateRenderColorSurface(1, 16, 16, 1, 1, 2, 8, 0);
    RenderSurfaceBase* b = client.CreateRenderColorSurface(2, 16, 16, 1, 1, 2, 8, 0);
    RenderSurfaceBase* depth = client.CreateRenderDepthSurface(0, 16, 16, 1, 2, 92, 0);
    auto state = [](RenderSurfaceBase* s) { return static_cast<GfxClientRenderSurface*>(s)->contentState; };
    auto bind = [&](RenderSurfaceBase* color, RenderSurfaceBase* d)
    {
        RenderTargetSetup setup;
        setup.colorCount = 1;
        setup.color[0] = color;
        setup.depth = d;
        GfxSetRenderTargets(client, setup);
    };
    // Outside the statistics nothing is marked.
    bind(a, depth);
    client.Clear(7, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(state(a), 0);
    client.BeginFrameStats();
    client.Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(state(a), 1);
    EXPECT_EQ(state(depth), 0); // only the colour was cleared
    client.Clear(2, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(state(depth), 1);
    client.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
    client.ImmediateEnd(); // a draw
    EXPECT_EQ(state(a), 2);
    EXPECT_EQ(state(depth), 2);
    bind(b, depth); // a is left with its contents, depth stays bound
    EXPECT_EQ(state(a), 3);
    EXPECT_EQ(state(depth), 2);
    EXPECT_EQ(state(b), 0);
    client.ResetActiveTargetsContentState();
    EXPECT_EQ(state(depth), 0);
    client.ResetRenderSurfaceFlags(a);
    EXPECT_EQ(state(a), 0);
    client.Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    client.DiscardContents(b);
    EXPECT_EQ(state(b), 0);
    EXPECT_EQ(b->loadAction, kLoadActionDontCare);
    client.EndFrameStats();
    // A colour and depth pair of different sizes is set, with the error.
    RenderSurfaceBase* wide = client.CreateRenderColorSurface(3, 32, 16, 1, 1, 2, 8, 0);
    {
        LogCapture capture;
        bind(wide, depth);
        EXPECT_EQ(capture.Count("Dimensions of color surface does not match dimensions of depth surface"),
                  1u);
        EXPECT_EQ(client.GetActiveRenderColorSurface(0), wide);
        LogCapture backCapture;
        bind(client.GetBackBufferColorSurface(), depth); // the back buffer never logs it
        EXPECT_EQ(backCapture.Count("Dimensions"), 0u);
    }
    for (RenderSurfaceBase* s : {a, b, depth, wide})
        client.DestroyRenderSurface(s);
    client.FinishRendering();
}

namespace
{
// Constant-buffer blocks handed over after a job, and a plug-in data callback.
void JobConstantsWorkload(GfxDevice& device)
{
    for (int round = 0; round < 2; ++round)
    {
        void* blocks[3] = {};
        const int sizes[3] = {32, 0, 16};
        const CBBinding ids[3] = {{4, 32}, {5, 8}, {6, 16 + round}};
        device.AllocateConstantBufferScratch(blocks, 0, sizes, 3);
        ASSERT_NE(blocks[0], nullptr);
        EXPECT_EQ(blocks[1], nullptr);
        std::memcpy(blocks[0], BytePattern(32, uint8_t(round)).data(), 32);
        std::memcpy(blocks[2], BytePattern(16, uint8_t(round + 7)).data(), 16);
        JobFence fence; // the job that filled them is done
        device.UpdateConstantBuffersFromJob(fence, blocks, ids, sizes, 3);
        EXPECT_EQ(blocks[0], nullptr); // handed over: freed by whoever uploads them
        EXPECT_EQ(blocks[2], nullptr);
        device.InsertPluginDataCallback(&PluginCallback, FakePointer<void*>(round));
    }
    device.FinishRendering();
}
} // namespace

TEST(GfxDeviceClient, ConstantBlocksFromAJobAreUploadedOnceAndFreedInEveryMode)
{
    RecordingGfxDevice direct;
    JobConstantsWorkload(direct);
    const std::vector<std::string> expected = direct.Log();
    ASSERT_EQ(expected.size(), 7u);
    EXPECT_EQ(expected[0], "UpdateConstantBuffer(4, 32, " +
                               RecordingGfxDevice::Bytes(BytePattern(32, 0).data(), 32) + ")");
    EXPECT_EQ(expected[1], "UpdateConstantBuffer(6, 16, " +
                               RecordingGfxDevice::Bytes(BytePattern(16, 7).data(), 16) + ")");
    EXPECT_EQ(expected[2], "InsertCallbackWithData(6, pointer)");
    ExpectTheLogThroughEveryClient(expected, [](GfxDevice& client) { JobConstantsWorkload(client); });
    // Blocks cannot be part of a display list: each may be uploaded and freed once.
    ClientRun run(false, 0);
    ASSERT_TRUE(run.client->BeginRecording());
    JobConstantsWorkload(*run.client);
    EXPECT_EQ(run.client->EndRecording(), nullptr);
    // The synchronous finish ran at once; the recorded part then ran once, at the end.
    std::vector<std::string> once = {"FinishRendering()"};
    once.insert(once.end(), expected.begin(), expected.end() - 1);
    EXPECT_EQ(run.device.Log(), once);
}

namespace
{
void FillEveryKind(ShaderPropertySheet& sheet)
{
    const float floats[3] = {1.5f, -2.0f, 3.25f};
    sheet.SetFloats(11, floats, 3);
    sheet.SetVector(12, 1, 2, 3, 4);
    float matrices[2][16];
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 16; ++i)
            matrices[m][i] = float(m * 100 + i);
    sheet.SetMatrices(13, matrices, 2);
    sheet.SetTexture(14, 300, 2);
    sheet.SetBuffer(15, intptr_t(0x123456789abcLL));
    sheet.SetFloats(16, nullptr, 0); // an empty array write stores nothing
}

// Sheets of every kind applied copied and shared. The copied sheet changes right after the call; a
// shared sheet is never changed (a changed one is a new sheet), and its caller lets go of it at once.
void PropertySheets(GfxDevice& device)
{
    ShaderPropertySheet sheet;
    FillEveryKind(sheet);
    device.ApplyShaderPropertiesCopied(sheet);
    sheet.SetVector(12, 7, 7, 7, 7);
    ShaderPropertySheet* first = ShaderPropertySheet::Create(kMemShader);
    FillEveryKind(*first);
    device.ApplyShaderPropertiesShared(*first);
    first->Release();
    ShaderPropertySheet* second = ShaderPropertySheet::Create(kMemShader);
    FillEveryKind(*second);
    second->SetVector(12, 9, 9, 9, 9);
    second->SetTexture(14, 301, 3);
    device.ApplyShaderPropertiesShared(*second);
    second->Release();
    ShaderPropertySheet empty;
    device.ApplyShaderPropertiesCopied(empty);
}
} // namespace

TEST(GfxDeviceClient, ShaderPropertySheetsReachTheDeviceAsTheyWereWhenApplied)
{
    RecordingGfxDevice direct;
    PropertySheets(direct);
    std::vector<std::string> expected = direct.Log();
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_NE(expected[0].find("14:3:1=300/2 15:4:1=20015998343868)"), std::string::npos) << expected[0];
    EXPECT_NE(expected[1], expected[2]);
    EXPECT_EQ(expected[3], "ApplyShaderPropertiesCopied()");
    std::vector<std::string> finished = expected;
    finished.push_back("FinishRendering()");
    ExpectTheLogThroughEveryClient(finished,
                                   [](GfxDevice& device)
                                   {
                                       PropertySheets(device);
                                       device.FinishRendering();
                                   });
    // Recorded once, replayed twice; the sheets were copied when recorded.
    ClientRun run(true, 64 << 10);
    ASSERT_TRUE(run.client->BeginRecording());
    PropertySheets(*run.client);
    ThreadedDisplayList* list = run.client->EndRecording();
    ASSERT_NE(list, nullptr);
    run.client->CallDisplayList(list);
    run.client->CallDisplayList(list);
    list->Release();
    run.client->FinishRendering();
    std::vector<std::string> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    twice.push_back("FinishRendering()");
    EXPECT_EQ(run.device.Log(), twice) << FirstDifference(run.device.Log(), twice);
}

// The render thread gets the caller's sheet itself, kept alive by a reference of its own that it
// drops after applying; a recording takes the sheet's contents instead.
TEST(GfxDeviceClient, ASharedSheetTravelsWithAReferenceAndIsCopiedIntoRecordings)
{
    ClientRun run(true, 64 << 10);
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
    FillEveryKind(*sheet);
    run.client->ApplyShaderPropertiesShared(*sheet);
    run.client->FinishRendering();
    EXPECT_EQ(run.device.sharedSheets, (std::vector<const ShaderPropertySheet*>{sheet}));
    EXPECT_EQ(sheet->GetRefCount(), 1); // the render thread's reference is gone

    ASSERT_TRUE(run.client->BeginRecording());
    run.client->ApplyShaderPropertiesShared(*sheet);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    ThreadedDisplayList* list = run.client->EndRecording();
    ASSERT_NE(list, nullptr);
    sheet->Release(); // the list holds a copy
    run.client->CallDisplayList(list);
    list->Release();
    run.client->FinishRendering();
    EXPECT_EQ(run.device.sharedSheets.size(), 1u);
    const std::vector<std::string> log = run.device.Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], log[0]); // the copy carried the same values
}

TEST(GfxDeviceClient, DamagedShaderPropertyLanesBuildNoSheet)
{
    ShaderPropertySheet sheet;
    sheet.SetVector(3, 1, 2, 3, 4);
    sheet.SetTexture(4, 7, 2);
    dynamic_array<uint32_t> lanes;
    ASSERT_TRUE(GfxWriteShaderPropertyLanes(sheet, lanes));
    ShaderPropertySheet read;
    ASSERT_TRUE(GfxReadShaderPropertyLanes(lanes.data(), lanes.size(), read));
    EXPECT_EQ(read.GetPropertyCount(), 2u);
    ASSERT_NE(read.GetTexture(4), nullptr);
    EXPECT_EQ(read.GetTexture(4)->textureID, 7);
    struct Case
    {
        const char* what;
        std::vector<uint32_t> lanes;
    };
    std::vector<uint32_t> cut(lanes.begin(), lanes.end() - 1);
    std::vector<uint32_t> longer(lanes.begin(), lanes.end());
    longer.push_back(0);
    std::vector<uint32_t> unknownKind(lanes.begin(), lanes.end());
    unknownKind[2] = 9;
    std::vector<uint32_t> hugeCount(lanes.begin(), lanes.end());
    hugeCount[3] = 0xffffffffu;
    std::vector<uint32_t> twoTextures(lanes.begin(), lanes.end());
    twoTextures[lanes.size() - 3] = 2;
    const Case cases[] = {
        {"no property count", {}},
        {"too many properties", {0x7fffffffu}},
        {"a property ends early", {1, 5}},
        {"a property's values end early", cut},
        {"lanes run on past the last property", longer},
        {"an unknown property kind", unknownKind},
        {"a property's values end early", hugeCount},
        {"a texture or buffer that is not one element", twoTextures},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        read.SetFloat(99, 1.0f);
        EXPECT_FALSE(GfxReadShaderPropertyLanes(c.lanes.data(), c.lanes.size(), read));
        const std::string message =
            std::string("Shader properties in the command stream are damaged: ") + c.what;
        EXPECT_EQ(capture.Count(message.c_str()), 1u);
    }
}

namespace
{
// Level uploads: a 64 x 64 level larger than the small ring, a region below one texel, a level
// without pixels, a format without a size.
void LevelUploads(GfxDevice& device)
{
    const std::vector<uint8_t> large = BytePattern(64 * 64 * 4, 31);
    const std::vector<uint8_t> small = BytePattern(16, 32);
    device.UploadTexture2DLevelData(40, 64, 64, 8, 0, large.data());
    device.UploadTexture2DLevelData(40, 0, -3, 8, 6, small.data());
    device.UploadTexture2DLevelData(40, 4, 4, 8, 1, nullptr);
    device.UploadTexture2DLevelData(41, 4, 4, 100000, 0, small.data());
    device.FinishRendering();
}
} // namespace

TEST(GfxDeviceClient, LevelUploadsArriveWithTheFormatsBytes)
{
    RecordingGfxDevice direct;
    LevelUploads(direct);
    const std::vector<std::string> expected = direct.Log();
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[0], "UploadTexture2DLevelData(40, 64, 64, 8, 0, " +
                               RecordingGfxDevice::Bytes(BytePattern(64 * 64 * 4, 31).data(), 64 * 64 * 4) +
                               ")");
    EXPECT_EQ(expected[1], "UploadTexture2DLevelData(40, 0, -3, 8, 6, " +
                               RecordingGfxDevice::Bytes(BytePattern(16, 32).data(), 4) + ")");
    for (const size_t ring : {size_t(4) << 10, size_t(64) << 10})
    {
        SCOPED_TRACE(ring);
        for (const bool threaded : {false, true})
        {
            ClientRun run(threaded, ring);
            LevelUploads(*run.client);
            EXPECT_EQ(run.device.Log(), expected) << FirstDifference(run.device.Log(), expected);
        }
    }
}

TEST(GfxDeviceClient, TheBoundedWalkStepsOverEveryTailTheClientRecords)
{
    ClientRun run(false, 0);
    GfxDeviceClient& client = *run.client;
    RenderSurfaceBase* color = client.CreateRenderColorSurface(1, 16, 16, 1, 1, 2, 8, 0);
    RenderSurfaceBase* depth = client.CreateRenderDepthSurface(0, 16, 16, 1, 2, 92, 0);
    GetGraphicsCaps().hasNativeRenderPass = true;
    ASSERT_TRUE(client.BeginRecording());
    const uint32_t bindings[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    client.SetShaderStageBindings(0, 3, bindings);
    ShaderPropertySheet sheet;
    sheet.SetVector(1, 1, 2, 3, 4);
    client.ApplyShaderPropertiesCopied(sheet);
    const CBBinding current[2] = {{1, 16}, {2, 32}};
    client.SetConstantBufferBindings(current, current, 2, 0);
    client.SetConstantBufferBindings(current, nullptr, 1, 0);
    VertexStreamSource streams[3];
    client.DrawBuffersIndirect(nullptr, streams, 3, 0, 4, 0, nullptr);
    // A chunk of 3 vertices of 6 bytes and 3 indices (padded blocks), drawn as two ranges.
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(client);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.AcquireChunk(6, 3, 2, 3, 0, &chunk));
    std::memset(chunk.vertexData, 1, 18);
    std::memset(chunk.indexData, 0, 6);
    vbo.SubmitChunk(chunk, 3, 3);
    DynamicVBODrawRange ranges[2];
    ranges[0].indexCount = ranges[1].indexCount = 3;
    ranges[0].vertexCount = ranges[1].vertexCount = 3;
    vbo.RenderChunk(chunk, 1, ranges, 2);
    RenderPassSetup pass;
    RenderPassAttachment attachment;
    attachment.surface = color;
    pass.attachments.push_back(attachment);
    attachment.surface = depth;
    pass.attachments.push_back(attachment);
    pass.depthAttachmentIndex = 1;
    SubPass sub;
    sub.colors.push_back(0);
    pass.subPasses.push_back(sub);
    sub.inputs.push_back(0);
    pass.subPasses.push_back(sub);
    ASSERT_TRUE(GfxBeginRenderPass(client, pass));
    GfxNextSubPass(client);
    GfxEndRenderPass(client);
    ThreadedDisplayList* list = client.EndRecording();
    GetGraphicsCaps().hasNativeRenderPass = false;
    ASSERT_NE(list, nullptr);
    dynamic_array<GfxCallLogEntry> log;
    ASSERT_TRUE(WalkGfxCommandBytes(list->GetData(), list->GetSize(), log));
    const GfxCommand expected[] = {GfxCommand::SetShaderStageBindings,
                                   GfxCommand::ApplyShaderPropertiesCopied,
                                   GfxCommand::SetConstantBufferBindings,
                                   GfxCommand::SetConstantBufferBindings,
                                   GfxCommand::DrawBuffersIndirect,
                                   GfxCommand::DynamicVBOChunk,
                                   GfxCommand::DynamicVBODraw,
                                   GfxCommand::BeginRenderPass,
                                   GfxCommand::NextSubPass,
                                   GfxCommand::EndRenderPass,
                                   GfxCommand::EndOfStream};
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i].command, int32_t(expected[i])) << i;
    // The draw is in the list (on a client without a thread too). Cut inside the pass's index list,
    // the walk stops.
    {
        LogCapture capture;
        dynamic_array<GfxCallLogEntry> cut;
        EXPECT_FALSE(WalkGfxCommandBytes(list->GetData(), list->GetSize() - 4 - 4 - 4 - 2, cut));
    }
    list->Release();
    client.DestroyRenderSurface(color);
    client.DestroyRenderSurface(depth);
}
