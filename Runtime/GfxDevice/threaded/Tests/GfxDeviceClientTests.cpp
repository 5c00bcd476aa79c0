// The device client and its worker: the same workload run direct, through a client without a thread
// and through the render thread at several ring sizes gives the same call log on the recording
// device; ownership, presents, fences, quit, buffer writes, an unknown id on the main stream, and
// display lists.
#include "Runtime/GfxDevice/threaded/Tests/GfxDeviceClientTestSupport.h"

#include <algorithm>

using namespace GfxClientTests;

// Without a thread no command queue exists and a ring size of 0 is enough. Calls go straight
// through, so the log can be read without FinishCommands.
TEST(GfxDeviceClient, ClientWithoutThreadReachesTheDeviceAtOnce)
{
    ClientRun run(false, 0);
    EXPECT_FALSE(run.client->IsThreaded());
    EXPECT_FALSE(run.client->IsSerializing());
    EXPECT_EQ(run.client->GetCommandQueueForTests(), nullptr);
    EXPECT_FALSE(run.client->GetWorker()->HasRenderThread());
    run.client->SetViewport(RectInt{1, 2, 3, 4});
    // One line in total also shows that connecting the client logged nothing.
    ASSERT_EQ(run.device.LogSize(), 1u);
    EXPECT_EQ(run.device.Log()[0], "SetViewport(1 2 3 4)");
    // Zero stands for no fence: nothing is queued that could be waited for, and WaitOnCPUFence(0)
    // returns at once.
    EXPECT_EQ(run.client->InsertCPUFence(), 0u);
    // No render thread means that ownership of the device is not exchanged.
    EXPECT_EQ(run.device.AcquireCount(), 0);
}

// The client asks the real device whether rendering may go on, in both modes; a client not yet
// connected to one answers true.
TEST(GfxDeviceClient, CanRenderIsTheRealDevicesAnswer)
{
    {
        GfxDeviceClient unconnected(kMemGfxDevice, false, 0);
        EXPECT_TRUE(unconnected.CanRender());
    }
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        ClientRun run(threaded, 64 << 10);
        EXPECT_TRUE(run.client->CanRender());
        // The flag is changed on the device without telling the client, so an answer kept from the
        // first call would show here.
        run.device.canRender = false;
        EXPECT_FALSE(run.client->CanRender());
        run.device.canRender = true;
        EXPECT_TRUE(run.client->CanRender());
    }
}

// The stream has no command for a stencil reference alone: it travels as the current stencil state
// with the new reference (after InvalidateState, the default state the device went back to).
TEST(GfxDeviceClient, AStencilReferenceAloneTravelsWithTheCurrentStencilState)
{
    auto workload = [](GfxDevice& device)
    {
        GfxStencilState desc;
        Zero(desc);
        // Zeroing settles the spare bytes, and constructing in place then puts the default field
        // values back for the fields not set below.
        new (&desc) GfxStencilState();
        desc.enabled = true;
        desc.func = 3;
        device.SetStencilState(device.CreateStencilState(desc), 3);
        device.SetStencilRef(5);
        device.InvalidateState();
        device.SetStencilRef(2);
        device.FinishCommands();
    };
    RecordingGfxDevice direct;
    workload(direct);
    const std::vector<std::string> expected = direct.Log();
    // Create, set, reference, invalidate, reference, finish: the direct device logs a reference
    // alone as its own call.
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
    // rfind with position 0 looks for a match only at the start of the line, so a result of 0
    // means that the line begins with the text.
    EXPECT_EQ(log[0].rfind("CreateStencilState(", 0), 0u) << log[0];
    EXPECT_EQ(log[1], "SetStencilState(Stencil0, 3)");
    EXPECT_EQ(log[2], "SetStencilState(Stencil0, 5)");
    EXPECT_EQ(log[3], "InvalidateState()");
    EXPECT_EQ(log[5], "SetStencilState(Stencil1, 2)");
    EXPECT_EQ(log[6], "FinishCommands()");
    // Stencil1 is the default description.
    RecordingGfxDevice probe;
    GfxStencilState defaults;
    Zero(defaults);
    new (&defaults) GfxStencilState();
    probe.CreateStencilState(defaults);
    // On the fresh probe device the default state is the first one made, so its line ends in 0.
    // Here it is the second, so the last character is replaced by 1 before comparing.
    EXPECT_EQ(log[4], probe.Log()[0].substr(0, probe.Log()[0].size() - 1) + "1");
}

namespace
{
// The fields of desc in a description whose every byte was 0xFF first (spare bytes included).
GfxStencilState OverFilledBytes(const GfxStencilState& desc)
{
    // Every field has to be copied by name. One that is left out keeps the bytes 0xFF, and the
    // description would then count as a different state, so a field added to GfxStencilState has
    // to be added here too.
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
    // Follows the same rule as the stencil version above: fill first, then copy each field.
    GfxDepthState out;
    std::memset(static_cast<void*>(&out), 0xFF, sizeof(out));
    out.depthWrite = desc.depthWrite;
    out.depthFunc = desc.depthFunc;
    return out;
}

size_t LinesStartingWith(const std::vector<std::string>& log, const std::string& prefix)
{
    // Counts a line only when the prefix stands at its start, not when the text occurs further in.
    return size_t(std::count_if(log.begin(), log.end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}
} // namespace

// Equal descriptions are one state object however their spare bytes were left, on the recording
// device itself and through the client with and without the render thread.
TEST(GfxDeviceClient, EqualDescriptionsGiveOneStateObjectWhateverTheirSpareBytes)
{
    // These descriptions are deliberately not cleared with Zero, so their spare bytes hold
    // whatever was there.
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
        // Differs from the first description in this one field (1 instead of 2), so it shows that
        // ignoring spare bytes has not made the comparison ignore real fields.
        other.backPassOp = 1;
        EXPECT_NE(device.CreateStencilState(OverFilledBytes(other)), a) << "a field still tells them apart";
        device.SetStencilState(a, 1);
        device.SetDepthState(b);
        device.FinishCommands();
    };
    RecordingGfxDevice direct;
    workload(direct);
    // Three stencil creations give two lines and two depth creations give one: a description seen
    // before returns the existing object without a new creation being logged.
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
    // The source alpha factor is left at its default here, so the second description differs from
    // this one in that field as well.
    GfxBlendState separate;
    for (int i = 0; i < 8; ++i)
    {
        separate.srcBlend[i] = 5;
        separate.destBlend[i] = 10;
        separate.destBlendAlpha[i] = 1;
        separate.blendOpAlpha[i] = 2;
    }
    separate.alphaToMask = true;
    // Starts from a copy and overwrites just the alpha fields, so the colour factors stay 5 and 10
    // and cannot be what tells the two states apart.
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
    // Asking for the first description again after the second was made still finds the first
    // object, so the cache holds more than the latest one.
    EXPECT_EQ(run.client->CreateBlendState(separate), a);
    for (const GfxBlendState* desc : {&separate, &asColour})
    {
        run.client->SetBlendState(desc == &separate ? a : b);
        // The render thread sets the device's last blend state, so it may be read only after this
        // wait.
        run.client->FinishCommands();
        GfxBlendState arrived;
        ASSERT_TRUE(run.device.BlendDescOf(run.device.LastBlendState(), arrived));
        // Compares the whole description, so a field lost on the way shows even if it is not named
        // in this test.
        EXPECT_EQ(std::memcmp(&arrived, desc, sizeof(arrived)), 0);
    }
}

// The direct run is the reference, and each client run has to give the same lines in the same
// order. State creation is part of that log, so an extra or missing creation fails as well.
TEST(GfxDeviceClient, TheSameWorkloadLogsTheSameCallsInEveryMode)
{
    RecordingGfxDevice direct;
    // Eight frames repeat each of the three blend descriptions at least twice and take two
    // screenshots. The 20000-byte texture fits a 64 KiB ring but not a 16 KiB one (16384 bytes),
    // which selects the upload's path below.
    RunWorkload(direct, 8, 20000);
    const std::vector<std::string> expected = direct.Log();
    // Guards the comparison: if the workload logged next to nothing, equal logs would prove
    // little.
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

// Acquiring nests. The first acquire takes the device from the render thread and the last release
// gives it back; the calls between them change only the depth. IsSerializing tells whether calls
// are recorded or go straight to the device.
TEST(GfxDeviceClient, ThreadedClientHandsOwnershipToTheRenderThreadAndNestedAcquiresExchangeOnce)
{
    ClientRun run(true, 64 << 10);
    EXPECT_TRUE(run.client->IsSerializing());
    EXPECT_TRUE(run.client->GetWorker()->OwnsDevice());
    // The test counts from here, not from zero, because starting the render thread may already
    // have taken the device.
    const int acquires = run.device.AcquireCount();
    run.client->AcquireThreadOwnership();
    EXPECT_FALSE(run.client->IsSerializing());
    EXPECT_FALSE(run.client->GetWorker()->OwnsDevice());
    EXPECT_TRUE(pthread_equal(GetRealGfxDeviceThreadOwnership(), pthread_self()));
    // The second acquire finds the device already owned by this thread, so the count stays one
    // above the start.
    run.client->AcquireThreadOwnership();
    EXPECT_EQ(run.device.AcquireCount(), acquires + 1);
    // While the main thread owns the device, operations reach it at once.
    run.client->SetWireframe(true);
    EXPECT_EQ(run.device.Log().back(), "SetWireframe(1)");
    // Also the operations recorded while threaded or serializing, and the synchronous ones.
    std::vector<uint8_t> texels = BytePattern(16, 2);
    run.client->UploadTexture2D(5, 2, texels.data(), 16, 2, 2, 4, 1, 0);
    // The log is read without a wait: while this thread owns the device an upload is not put in
    // the stream.
    EXPECT_EQ(run.device.Log().back().rfind("UploadTexture2D(5,", 0), 0u);
    run.client->FinishCommands();
    EXPECT_EQ(run.device.Log().back(), "FinishCommands()");
    // One acquire is still open after this release, so calls keep going straight to the device and
    // nothing is handed back yet.
    run.client->ReleaseThreadOwnership();
    EXPECT_FALSE(run.client->IsSerializing());
    run.client->ReleaseThreadOwnership();
    EXPECT_TRUE(run.client->IsSerializing());
    EXPECT_TRUE(run.client->GetWorker()->OwnsDevice());
    EXPECT_EQ(run.device.AcquireCount(), acquires + 2); // the render thread took it back
}

// The render thread signals a finished present once per frame begin, however many presents lie in
// between. One wait then uses up one signal, and none is left over for a later frame.
TEST(GfxDeviceClient, TwoPresentsWithoutAFrameBeginSignalOnceAndTheFrameBeginWaitsOnce)
{
    ClientRun run(true, 64 << 10);
    run.client->PresentFrame();
    run.client->PresentFrameEx(3);
    run.client->BeginFrame(); // waits for the first present
    run.client->FinishCommands();
    // The frame begin has taken the one signal. A second one left here would let a later
    // BeginFrame pass before its own present was done.
    EXPECT_FALSE(run.client->GetWorker()->PresentDone().TryWaitForSignal());
    // Both presents count as presented frames although they share a signal.
    EXPECT_EQ(run.client->GetWorker()->GetLastPresentedFrame(), 2);
    const std::vector<std::string> log = run.device.Log();
    ASSERT_GE(log.size(), 3u);
    ASSERT_GE(log.size(), 4u);
    // Counted from the end: the last line is FinishCommands, and the three before it are the frame
    // begin and the two presents, in recorded order.
    EXPECT_EQ(log[log.size() - 4], "PresentFrame()");
    EXPECT_EQ(log[log.size() - 3], "PresentFrameEx(3)");
    EXPECT_EQ(log[log.size() - 2], "BeginFrame()");
    // A frame begin without a present in between does not wait.
    run.client->BeginFrame();
    run.client->FinishCommands();
}

// Fence numbers are signed, wrap from the largest value to the smallest, and leave out 0, which
// means no fence. So -1 is followed by 1.
TEST(GfxDeviceClient, CpuFencesStepOverZeroAndATooNewFenceIsRefused)
{
    EXPECT_EQ(NextGfxCpuFence(-1), 1);
    EXPECT_EQ(NextGfxCpuFence(0), 1);
    EXPECT_EQ(NextGfxCpuFence(41), 42);
    EXPECT_EQ(NextGfxCpuFence(INT32_MAX), INT32_MIN);

    ClientRun run(true, 64 << 10);
    // Asking for the next fence does not use it up: the first insert below still gets 1.
    EXPECT_EQ(run.client->GetNextCPUFence(), 1u);
    const uint32_t first = run.client->InsertCPUFence();
    const uint32_t second = run.client->InsertCPUFence();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    run.client->WaitOnCPUFence(second);
    // The worker publishes the fences it has passed, so after the wait the completed number has
    // reached the one waited for.
    EXPECT_GE(run.client->GetWorker()->GetCompletedCpuFence(), 2);
    run.client->WaitOnCPUFence(0); // returns at once
    LogCapture capture;
    // Fence 3 has not been inserted, so nothing in the stream would ever complete it. The client
    // logs an error and returns, where waiting would block forever.
    run.client->WaitOnCPUFence(second + 1);
    EXPECT_EQ(capture.Count(kGfxCpuFenceTooNewText), 1u);
}

// Nothing here calls FinishCommands, so only the client's destructor can bring the last commands
// to the device. It has to let the render thread run everything before quit and then take the
// device back.
TEST(GfxDeviceClient, QuitRunsEveryCommandRecordedBeforeIt)
{
    // The device is made outside the inner block because it has to outlive the client and its log
    // is read after the client is gone.
    auto device = std::make_unique<RecordingGfxDevice>();
    {
        GfxDeviceClient client(kMemGfxDevice, true, 16 << 10);
        ASSERT_TRUE(client.Connect(device.get()));
        // Each command takes at least 8 bytes, an id and a value, so 5000 of them are 40000 bytes
        // or more. They wrap around the 16 KiB ring several times, and the recording side has to
        // wait for space.
        for (int i = 0; i < 5000; ++i)
            client.SetDeviceStateWord(i);
    } // the destructor records quit, waits for the handshake and joins
    const std::vector<std::string> log = device->Log();
    ASSERT_EQ(log.size(), 5000u);
    EXPECT_EQ(log.back(), "SetDeviceStateWord(4999)");
    // The join alone is not enough: ownership has to be back with this thread, or later direct
    // calls would come from a thread that does not own the device.
    EXPECT_TRUE(pthread_equal(GetRealGfxDeviceThreadOwnership(), pthread_self()));
}

// The size alone fits (16 bytes in a 16-byte buffer), so BeginBufferWrite hands out memory. Offset
// 8 makes the range end at 24, and the write is then dropped as a whole, not cut short.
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
    // The wait comes before the count so that the error line is there whichever thread logs it.
    run.client->FinishCommands();
    EXPECT_EQ(capture.Count("Illegal offset/size in BeginBufferWrite()"), 1u);
    for (const std::string& line : run.device.Log())
        EXPECT_EQ(line.find("EndBufferWrite"), std::string::npos) << line;
    // Nothing written: nothing recorded.
    run.client->BeginBufferWrite(buffer, 0, 4);
    run.client->EndBufferWrite(buffer, 0);
    run.client->DeleteBuffer(buffer);
    run.client->FinishCommands();
}

// A buffer takes one open write at a time. A refused begin returns null with an error and must
// leave the open write's memory and range alone, which the later write through the first pointer
// checks.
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
            // The capture ends with this block, so the messages counted are those of the three
            // refused calls.
            LogCapture capture;
            // A larger second range would have moved the first one's memory.
            EXPECT_EQ(run.client->BeginBufferWrite(buffer, 16, 48), nullptr);
            EXPECT_EQ(capture.Count("BeginBufferWrite: the buffer already has a write open; end it first"),
                      1u);
            // The first write is still open here, yet the error is about the size, so the size is
            // checked before the open write.
            EXPECT_EQ(run.client->BeginBufferWrite(buffer, 0, 65), nullptr);
            EXPECT_EQ(capture.Count("BeginBufferWrite: 65 bytes are more than the 64-byte buffer"), 1u);
            EXPECT_EQ(run.client->BeginBufferWrite(nullptr, 0, 4), nullptr);
            EXPECT_EQ(capture.Count("BeginBufferWrite: no buffer"), 1u);
        }
        // Written through the pointer from before the refusals. These four bytes have to arrive
        // with the first four, giving 0x11 four times and then 0x22 four times.
        std::memset(first + 4, 0x22, 4);
        run.client->EndBufferWrite(buffer, 8);
        // Once ended, the buffer takes a new write.
        uint8_t* second = static_cast<uint8_t*>(run.client->BeginBufferWrite(buffer, 16, 48));
        ASSERT_NE(second, nullptr);
        std::memset(second, 0x33, 48);
        // Ending with fewer bytes than were begun passes on just the first 2 of the 48.
        run.client->EndBufferWrite(buffer, 2);
        run.client->DeleteBuffer(buffer);
        run.client->FinishCommands();
        // The same bytes written straight into a device.
        RecordingGfxDevice direct;
        GfxBuffer* directBuffer = direct.CreateBuffer(desc);
        uint8_t* bytes = static_cast<uint8_t*>(direct.BeginBufferWrite(directBuffer, 0, 8));
        ASSERT_NE(bytes, nullptr);
        // The final contents are written in one go here, without the refused calls in between, so
        // equal write lines mean that the refusals left no trace.
        std::memset(bytes, 0x11, 4);
        std::memset(bytes + 4, 0x22, 4);
        direct.EndBufferWrite(directBuffer, 8);
        bytes = static_cast<uint8_t*>(direct.BeginBufferWrite(directBuffer, 16, 48));
        ASSERT_NE(bytes, nullptr);
        std::memset(bytes, 0x33, 48);
        direct.EndBufferWrite(directBuffer, 2);
        direct.DeleteBuffer(directBuffer);
        // Keeps just the lines of ended writes, since the creation and the waits around them are
        // not what is compared.
        auto writesOf = [](const std::vector<std::string>& log)
        {
            std::vector<std::string> writes;
            for (const std::string& line : log)
                if (line.find("EndBufferWrite") != std::string::npos)
                    writes.push_back(line);
            return writes;
        };
        const std::vector<std::string> expected = writesOf(direct.Log());
        // Guards the filter: if the lines were worded differently, two empty lists would compare
        // equal.
        ASSERT_EQ(expected.size(), 2u);
        EXPECT_EQ(writesOf(run.device.Log()), expected);
    }
}

// The call returns a result and fills the caller's memory, so it has to wait for the render thread
// by itself; there is no FinishCommands here.
TEST(GfxDeviceClient, SynchronousScreenshotAnswersTheRenderThreadsResult)
{
    ClientRun run(true, 64 << 10);
    std::vector<uint8_t> shot(2 * 2 * 4, 0);
    EXPECT_TRUE(run.client->CaptureScreenshot(1, 0, 2, 2, shot.data()));
    // The vector started as zeros, so 22 (3 * 7 + 1) can only have been written by the device.
    EXPECT_EQ(shot[3], uint8_t(3 * 7 + 1));
}

// On the main stream an unknown id is fatal: its length is not known, so the reader cannot find
// the next command. A display list with such an id ends with an error instead, as the last test
// shows.
TEST(GfxDeviceClientDeathTest, AnUnknownIdOnTheMainStreamAbortsAfterTheLine)
{
    // The framework keeps the child's record.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // This style runs the test binary afresh for the child instead of going on from a bare fork,
    // which matters in a program that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process. It writes the bare id into the stream past the client's
    // own methods, and FinishCommands then makes the render thread reach it.
    EXPECT_DEATH(
        {
            RecordingGfxDevice device;
            GfxDeviceClient client(kMemGfxDevice, true, 64 << 10);
            client.Connect(&device);
            ThreadedStreamBuffer* stream = client.GetCommandQueueForTests();
            const int32_t id = 10042;
            std::memcpy(stream->GetWriteDataPointer(sizeof(id)), &id, sizeof(id));
            client.FinishCommands();
        },
        "Gfx command not handled: 10042");
}

// Recording must not touch the device, and each call has to replay the full part. The list is
// released while its calls are still queued, so a queued call has to hold a reference of its own.
TEST(ThreadedDisplayList, ARecordedListCalledTwiceLogsItsPartTwice)
{
    RecordingGfxDevice direct;
    ReplayablePart(direct, 4);
    const std::vector<std::string> once = direct.Log();

    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        run.client->FinishCommands();
        // Taken after a wait, so nothing recorded earlier can still add lines.
        const size_t start = run.device.LogSize();
        ASSERT_TRUE(run.client->BeginRecording());
        EXPECT_FALSE(run.client->BeginRecording()); // no nesting
        ReplayablePart(*run.client, 4);
        ThreadedDisplayList* list = run.client->EndRecording();
        ASSERT_NE(list, nullptr);
        run.client->FinishCommands();
        // The one added line is the FinishCommands just called.
        EXPECT_EQ(run.device.LogSize(), start + 1) << "recording runs nothing";
        const size_t before = run.device.LogSize();
        run.client->CallDisplayList(list);
        run.client->CallDisplayList(list);
        list->Release(); // the queued calls keep it alive
        run.client->FinishCommands();
        std::vector<std::string> twice = once;
        // The client caches the raster state, so its creation line appears in the first replay and
        // the second starts from the line after it.
        twice.insert(twice.end(), once.begin() + 1, once.end()); // the state object is made once
        twice.push_back("FinishCommands()");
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
    // A copy with one field changed, so the two descriptions cannot share a state object.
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
        // The states are made before recording starts, so no creation line can fall into the
        // list's replay.
        const auto [first, second] = TwoStencilStates(*run.client);
        run.client->SetStencilState(first, 1);
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetStencilRef(7);
        ThreadedDisplayList* list = run.client->EndRecording();
        ASSERT_NE(list, nullptr);
        // Makes another state current between the recording and the call. A list that had stored
        // the state current while recording would bring the first one back here.
        run.client->SetStencilState(second, 2);
        run.client->FinishCommands();
        const std::pair<std::string, int> before = run.device.CurrentStencil();
        EXPECT_EQ(before.second, 2);
        const size_t from = run.device.LogSize();
        run.client->CallDisplayList(list);
        list->Release();
        run.client->FinishCommands();
        // The log shows a plain SetStencilRef even with a thread, where the main stream would send
        // state and reference together. The list must not name a state, because the one current at
        // a later call is not known while recording.
        EXPECT_EQ(Tail(run.device.Log(), from),
                  (std::vector<std::string>{"SetStencilRef(7)", "FinishCommands()"}));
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
        run.client->FinishCommands();
        // The device's name for the state is kept for comparing, because the pointers the client
        // hands out are not what the device logs.
        const std::string mainName = run.device.CurrentStencil().first;
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetStencilState(listState, 4);
        ThreadedDisplayList* list = run.client->EndRecording();
        ASSERT_NE(list, nullptr);
        // The client joins a lone reference to the state it believes current. If the recording had
        // changed that belief, the list's state would appear here although it was never run.
        run.client->SetStencilRef(2);
        run.client->FinishCommands();
        EXPECT_EQ(run.device.CurrentStencil(), std::make_pair(mainName, 2)) << "the recording ran nothing";

        run.client->SetStencilState(mainState, 3);
        run.client->CallDisplayList(list);
        run.client->FinishCommands();
        const std::string listName = run.device.CurrentStencil().first;
        EXPECT_NE(listName, mainName);
        // The opposite case: the list has now run, so the client has to take over the state it
        // set. Joining the reference to mainState would undo the list's state on the device.
        run.client->SetStencilRef(5);
        run.client->FinishCommands();
        EXPECT_EQ(run.device.CurrentStencil(), std::make_pair(listName, 5));

        // A list that sets no stencil state leaves the client's as it was.
        run.client->SetStencilState(mainState, 1);
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetStencilRef(8);
        ThreadedDisplayList* referenceOnly = run.client->EndRecording();
        ASSERT_NE(referenceOnly, nullptr);
        run.client->CallDisplayList(referenceOnly);
        // The list just called set a reference but no state, so the client still has to join 6 to
        // the main state it set before the call.
        run.client->SetStencilRef(6);
        run.client->FinishCommands();
        EXPECT_EQ(run.device.CurrentStencil(), std::make_pair(mainName, 6));
        referenceOnly->Release();
        list->Release();
    }
}

// An upload cannot be kept for replay. Ending such a recording sends its commands once, in their
// recorded order and together with the ones that could have been replayed, and gives no list to
// release.
TEST(ThreadedDisplayList, ANotReplayableRecordingRunsOnceAndAnswersNull)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        run.client->FinishCommands();
        const size_t before = run.device.LogSize();
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetDeviceStateWord(1);
        std::vector<uint8_t> texels = BytePattern(64, 1);
        run.client->UploadTexture2D(3, 2, texels.data(), 64, 4, 4, 4, 1, 0); // not replayable
        run.client->SetDeviceStateWord(2);
        EXPECT_EQ(run.client->EndRecording(), nullptr);
        // Answering null must still end the recording, or the calls below would go on being
        // recorded.
        EXPECT_FALSE(run.client->IsRecording());
        run.client->FinishCommands();
        const std::vector<std::string> log = Tail(run.device.Log(), before);
        // The three recorded calls and the finish: nothing was run twice and nothing was lost.
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0], "SetDeviceStateWord(1)");
        EXPECT_EQ(log[1].rfind("UploadTexture2D(3,", 0), 0u) << log[1];
        EXPECT_EQ(log[2], "SetDeviceStateWord(2)");
        EXPECT_EQ(log[3], "FinishCommands()");
    }
}

namespace
{
// One call of a recorded list. PatchCaseSheets turns it into the sheet passed to the call and the
// sheet the device should see.
struct PatchCase
{
    const char* name;
    float floats[2];          // the call's floats (two of the four the list holds)
    bool hasVectorAndMatrix;  // whether the call's sheet holds the vector and the matrix
    bool hasTextureNotBuffer; // the texture present, the buffer absent (or the other way round)
    // Goes to SetPatchBuiltins for the device's table and to PatchCaseSheets for the expected
    // values, so both have to get the same seed.
    float builtinSeed;
};

// The call's sheet, and the recorded sheet as the patches must leave it.
void PatchCaseSheets(const PatchCase& c, ShaderPropertySheet& call, ShaderPropertySheet& expected)
{
    call.SetFloats(kPatchFloats, c.floats, 2);
    // The list holds room for four floats. Those the call does not give become 0, not the recorded
    // values: {1.5, 2.5} arrives as {1.5, 2.5, 0, 0}.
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
        // A value missing from the call's sheet does not keep its recorded value: vectors become
        // zero and matrices the identity.
        const float zero[1][4] = {{0, 0, 0, 0}};
        expected.SetVectors(kPatchVector, zero, 1);
        expected.SetMatrices(kPatchMatrix, reinterpret_cast<const float(*)[16]>(kIdentity), 1);
    }
    if (c.hasTextureNotBuffer)
    {
        call.SetTexture(kPatchTexture, 300, 3);
        expected.SetTexture(kPatchTexture, 300, 3);
        // A missing buffer becomes 0, and in the other branch a missing texture becomes 0, so no
        // resource from the recording stays bound.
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
    // Decoys: if the patches took built-ins from the sheet, -1 would show up in the log.
    call.SetVectors(kPatchBuiltinVector, ignored, 2);
    // These are the numbers SetPatchBuiltins writes for the same seed, vectors[5] first and
    // vectors[6] second.
    const float builtins[2][4] = {{c.builtinSeed, 1, 2, 3}, {4, c.builtinSeed, 5, 6}};
    expected.SetVectors(kPatchBuiltinVector, builtins, 2);
    const Matrix4x4f builtinMatrix = MatrixOf(c.builtinSeed * 3);
    expected.SetMatrices(kPatchBuiltinMatrix, reinterpret_cast<const float(*)[16]>(builtinMatrix.m_Data), 1);
}

// Lets a separate device word the expected line, so the tests depend on the values in the sheet
// and not on how the log prints them.
std::string ApplyLine(const ShaderPropertySheet& sheet)
{
    RecordingGfxDevice device;
    device.ApplyShaderPropertiesCopied(sheet);
    return device.Log().back();
}
} // namespace

// The recorded property bytes hold patches, places that each call fills anew. Given a sheet, a
// call fills them from the sheet and the built-in table as they are at that moment; without one it
// restores what was recorded.
TEST(ThreadedDisplayList, CallsFillThePatchesFromTheirSheetAndTheBuiltInsAtTheCall)
{
    // The cases are called one after the other on the same list, so a value left from the first
    // would show in the second. Seeds 9 and 21 start the built-in matrix at 27 and 63.
    const PatchCase cases[] = {
        {"short float array padded, vector and matrix given, texture given", {1.5f, 2.5f}, true, true, 9},
        {"absent vector zero and matrix identity, buffer given", {-3, 4}, false, false, 21},
    };
    for (bool threaded : {false, true})
    {
        ClientRun run(threaded, 64 << 10);
        run.client->FinishCommands();
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetDeviceStateWord(1);
        run.client->ApplyShaderPropertiesCopied(RecordedSheet(50));
        run.client->DrawNullGeometry(0, 3, 1);
        ThreadedDisplayList* list = run.client->EndRecording();
        ASSERT_NE(list, nullptr);
        // An array is one patch: the four floats make one, the vector and the pair of built-in
        // vectors make two, and the matrix and the built-in matrix make two.
        EXPECT_EQ(list->GetPatchCount(GfxPatchKind::Float), 1u);
        EXPECT_EQ(list->GetPatchCount(GfxPatchKind::Vector), 2u);
        EXPECT_EQ(list->GetPatchCount(GfxPatchKind::Matrix), 2u);
        // Four floats are 16 bytes, three vectors 48, two matrices 128, and the texture and the
        // buffer 8 each: 208 bytes in all.
        EXPECT_EQ(list->GetPatchBytes(), size_t(4 * 4 + 3 * 16 + 2 * 64 + 8 + 8));
        run.client->FinishCommands();
        const size_t before = run.device.LogSize();
        // Both calls are queued before either runs: each must run with the values of its call.
        std::vector<std::string> expected;
        for (const PatchCase& c : cases)
        {
            ShaderPropertySheet call, after;
            PatchCaseSheets(c, call, after);
            // Changes the table while the earlier call may still be queued, so that call has to
            // have copied its values already.
            SetPatchBuiltins(*run.client, c.builtinSeed);
            run.client->CallDisplayList(list, &call);
            expected.insert(expected.end(),
                            {"SetDeviceStateWord(1)", ApplyLine(after), "DrawNullGeometry(0, 3, 1)"});
        }
        // Without a sheet: the values recorded, whatever the calls before patched in.
        run.client->CallDisplayList(list);
        // The built-ins too are the ones in the recorded sheet here, not those now in the device's
        // table.
        expected.insert(expected.end(),
                        {"SetDeviceStateWord(1)", ApplyLine(RecordedSheet(50)), "DrawNullGeometry(0, 3, 1)"});
        list->Release(); // the queued calls keep it alive
        run.client->FinishCommands();
        expected.push_back("FinishCommands()");
        const std::vector<std::string> log = Tail(run.device.Log(), before);
        EXPECT_EQ(log, expected) << "threaded=" << threaded << ", " << FirstDifference(log, expected);
    }
}

// This form of EndRecording also runs the commands, with the patches already filled from the
// sheet. That holds for a recording that can be replayed and for one that cannot; they differ in
// whether a list is handed out.
TEST(ThreadedDisplayList, EndingARecordingRunsItOnceWithTheGivenSheet)
{
    // The name is not used here. This case gives the vector, the matrix and the buffer but no
    // texture, with the floats 6 and 7 padded by zeros.
    const PatchCase c = {"", {6, 7}, true, false, 2};
    ShaderPropertySheet call, after;
    PatchCaseSheets(c, call, after);
    for (bool replayable : {true, false})
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(std::string(threaded ? "threaded" : "without a thread") +
                         (replayable ? ", replayable" : ", not replayable"));
            ClientRun run(threaded, 64 << 10);
            run.client->FinishCommands();
            const size_t before = run.device.LogSize();
            SetPatchBuiltins(*run.client, c.builtinSeed);
            ASSERT_TRUE(run.client->BeginRecording());
            run.client->ApplyShaderPropertiesCopied(RecordedSheet(50));
            std::vector<uint8_t> texels = BytePattern(64, 1);
            // The upload is the one difference between the two kinds of recording, since it cannot
            // be replayed.
            if (!replayable)
                run.client->UploadTexture2D(3, 2, texels.data(), 64, 4, 4, 4, 1, 0);
            run.client->SetDeviceStateWord(2);
            // Starts as a pointer that is not null, so a null afterwards shows that EndRecording
            // wrote it and did not leave the variable as it was.
            ThreadedDisplayList* list = FakePointer<ThreadedDisplayList*>(1);
            EXPECT_EQ(run.client->EndRecording(&list, call), replayable);
            EXPECT_EQ(list != nullptr, replayable);
            run.client->FinishCommands();
            const std::vector<std::string> log = Tail(run.device.Log(), before);
            // The properties, the state word and the finish make three lines; the upload adds the
            // fourth.
            ASSERT_EQ(log.size(), replayable ? 3u : 4u);
            // The recorded values (seed 50) must not reach the device even on this first run.
            EXPECT_EQ(log[0], ApplyLine(after));
            EXPECT_EQ(log[log.size() - 2], "SetDeviceStateWord(2)");
            if (list != nullptr)
            {
                // The run queued by EndRecording has finished and dropped its reference, so the
                // caller holds the last one.
                EXPECT_EQ(list->GetRefCount(), 1);
                list->Release();
            }
        }
}

TEST(ThreadedDisplayList, PatchesOutsideTheBytesAndValuesOfAnotherSizeAreRefused)
{
    const std::vector<uint8_t> bytes = BytePattern(64, 3);
    // A patch is kept if its offset is not negative, is a multiple of 4, and its floats end within
    // the 64 bytes. Three floats at 52 end exactly at 64 and are kept; at 56 they would end at 68.
    // Offset 50 lies inside the bytes but is not a multiple of 4.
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
        // Index 0 holds the float patches, the kind counted below.
        recorder.values[0].push_back(patch);
        LogCapture capture;
        // A patch that does not fit is dropped with an error, but the list is still made, so it
        // has to be released in either case.
        ThreadedDisplayList* list = ThreadedDisplayList::Create(bytes.data(), bytes.size(), &recorder);
        EXPECT_EQ(list->GetPatchCount(GfxPatchKind::Float), c.kept ? 1u : 0u);
        EXPECT_EQ(capture.Count("lies outside the 64 recorded bytes"), c.kept ? 0u : 1u);
        const size_t size = list->GetPatchBytes();
        // The patch bytes follow the kept patches: three floats give 12, a refused patch gives 0.
        EXPECT_EQ(size, c.kept ? 4u * c.arraySize : 0u);
        // Values of another size leave every byte as recorded.
        const std::vector<uint8_t> values = BytePattern(size + 4, 9);
        // The size is checked before anything is copied, so a refusal leaves the recorded bytes
        // whole. With no patch kept, even 4 bytes are too many.
        EXPECT_FALSE(list->ApplyPatchValues(values.data(), size + 4));
        EXPECT_EQ(std::vector<uint8_t>(list->GetData(), list->GetData() + 64), bytes);
        // A size of 0 is accepted when there is no patch: there is just nothing to fill.
        EXPECT_TRUE(list->ApplyPatchValues(values.data(), size));
        if (c.kept)
        {
            // There is a single patch, so the values start at its offset and lie there without
            // gaps.
            EXPECT_EQ(std::memcmp(list->GetData() + c.offset, values.data(), size), 0);
        }
        list->Release();
    }
}

// The list remembers whether its recording set the state value and, if so, the last one set. The
// client takes it over when the list is called.
TEST(ThreadedDisplayList, ACallLeavesTheStateValueItsRecordingSetAndNoOtherValue)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        ThreadedDisplayList* lists[2] = {};
        // lists[0] sets no value and lists[1] sets one, with the rest of the recording the same.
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
        // The value is read without a wait: the client updates it in the call itself, not when the
        // render thread reaches the list.
        EXPECT_EQ(run.client->GetDisplayListStateValue(), 3);
        run.client->CallDisplayList(lists[1]);
        EXPECT_EQ(run.client->GetDisplayListStateValue(), 7);
        run.client->SetDisplayListStateValue(-2);
        // Calls the first list again after the second one, so the 7 must not have stuck to a list
        // that sets nothing.
        run.client->CallDisplayList(lists[0]);
        EXPECT_EQ(run.client->GetDisplayListStateValue(), -2);
        run.client->FinishCommands();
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
        // No parameters are attached, since this test needs just to know which programs are bound.
        const GfxShaderStageBind values[2];
        const GpuProgram* vertexOnly[2] = {&program, nullptr};
        const GpuProgram* none[2] = {nullptr, nullptr};
        EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageVertex));
        run.client->SetShadersMainThread(vertexOnly, values, 2);
        // The counts are taken after the binding, because binding at once may itself exchange
        // ownership and ask the device.
        const int acquires = run.device.AcquireCount();
        const int queries = run.device.shaderActiveQueries.load();
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
        EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageFragment));
        // A stage number below zero or past the last slot answers false and must not be used as an
        // index.
        EXPECT_FALSE(run.client->IsShaderActive(-1));
        EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageSlots));
        // Unchanged counts show that the answers above came from what the client keeps, without
        // stopping the render thread.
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
        // The list was recorded while the vertex program was bound, but it bound nothing itself,
        // so that older state must not come back.
        EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageVertex));
        // ... and one whose recording bound programs leaves what that binding left.
        ASSERT_TRUE(run.client->BeginRecording());
        run.client->SetShadersMainThread(vertexOnly, values, 2);
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
        ThreadedDisplayList* binding = nullptr;
        ShaderPropertySheet sheet(kMemTempAlloc);
        EXPECT_TRUE(run.client->EndRecording(&binding, sheet)); // the client writes the values itself
        ASSERT_NE(binding, nullptr);
        // Ending the recording ran the binding once, so the client's answer is the same as inside
        // the recording.
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
        // Unbinds everything first, so the next answer can only come from calling the list.
        run.client->SetShadersMainThread(none, values, 2);
        run.client->CallDisplayList(binding);
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
        run.client->FinishCommands();
        binding->Release();
        plain->Release();
    }
}

// Destroying a program that is still bound leaves the stages it supplied inactive, wherever the
// binding was made (at once, in an open recording, by a called list); destroying another program
// changes nothing. The destroy reaches the device either way.
TEST(GfxDeviceClient, DestroyingABoundProgramLeavesItsStagesInactive)
{
    // The three places a binding can come from. Each is remembered differently by the client, so
    // the destroy has to clear it in each.
    enum class Bound
    {
        kDirectly,
        kInTheOpenRecording,
        kByACalledList,
    };
    // One binding followed by one destroy, run both with and without a render thread.
    struct Case
    {
        const char* name;
        Bound bound;
        bool wholePipeline;
        bool destroyTheBoundOne;
    };
    const Case cases[] = {
        {"bound at once, destroyed", Bound::kDirectly, false, true},
        {"bound at once, another destroyed", Bound::kDirectly, false, false},
        {"whole pipeline bound at once, destroyed", Bound::kDirectly, true, true},
        {"bound in the open recording, destroyed", Bound::kInTheOpenRecording, false, true},
        {"bound in the open recording, another destroyed", Bound::kInTheOpenRecording, false, false},
        {"bound by a called list, destroyed", Bound::kByACalledList, true, true},
        {"bound by a called list, another destroyed", Bound::kByACalledList, false, false},
    };
    const int stages[] = {kGfxProgramStageVertex, kGfxProgramStageFragment};
    for (const Case& c : cases)
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (threaded ? ", threaded" : ", without a thread"));
            ClientRun run(threaded, 64 << 10);
            GpuProgram program;
            GpuProgram other;
            // Sets the bits of both stages, so the one program in slot 0 supplies the fragment
            // stage too although slot 1 is null. Destroying it then has to clear both stages.
            if (c.wholePipeline)
                program.stageMask =
                    uint8_t((1u << kGfxProgramStageVertex) | (1u << kGfxProgramStageFragment));
            const GpuProgram* programs[2] = {&program, nullptr};
            const GfxShaderStageBind values[2];
            ThreadedDisplayList* list = nullptr;
            if (c.bound == Bound::kDirectly)
                run.client->SetShadersMainThread(programs, values, 2);
            else
            {
                ASSERT_TRUE(run.client->BeginRecording());
                run.client->SetShadersMainThread(programs, values, 2);
            }
            if (c.bound == Bound::kByACalledList)
            {
                ShaderPropertySheet sheet(kMemTempAlloc);
                ASSERT_TRUE(run.client->EndRecording(&list, sheet));
                ASSERT_NE(list, nullptr);
                const GpuProgram* none[2] = {nullptr, nullptr};
                // Ending the recording left the program bound. It is unbound here so that the
                // called list alone can make the stage active again.
                run.client->SetShadersMainThread(none, values, 2);
                EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageVertex));
                run.client->CallDisplayList(list);
            }
            // Remembers the answers before the destroy, because the fragment stage is active only
            // in the cases that bind a whole pipeline.
            bool before[2] = {};
            for (int i = 0; i < 2; ++i)
                before[i] = run.client->IsShaderActive(stages[i]);
            ASSERT_TRUE(before[0]);
            run.client->DestroyGpuProgram(c.destroyTheBoundOne ? &program : &other);
            // After the bound program is destroyed neither stage may answer active; after another
            // one is destroyed both answers stay as they were.
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(run.client->IsShaderActive(stages[i]), c.destroyTheBoundOne ? false : before[i])
                    << "stage " << stages[i];
            if (c.bound == Bound::kInTheOpenRecording)
            {
                // A destroy inside a recording cannot be replayed: the recording runs once.
                EXPECT_EQ(run.client->EndRecording(), nullptr);
                // Ending the recording replaces the client's answer with the one the recording
                // left, and that has to include the destroy.
                EXPECT_EQ(run.client->IsShaderActive(kGfxProgramStageVertex), !c.destroyTheBoundOne);
            }
            run.client->FinishCommands();
            const std::vector<std::string> log = run.device.Log();
            // Exactly one line: a destroy made during a recording is neither lost when no list
            // comes out of it nor run a second time.
            EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                    [](const std::string& line)
                                    { return line.rfind("DestroyGpuProgram(", 0) == 0; }),
                      1);
            if (list != nullptr)
                list->Release();
        }
}

// A recording that binds a program is replayable: the client's own parameter writer fills the
// program's values, each a placeholder that every call refills from its sheet, so a list recorded
// once and called with changed values gives the device what direct bindings with those values give.
TEST(ThreadedDisplayList, AListBindingAProgramTakesEachCallsValues)
{
    // The layout has one float and one four-component vector. Both ends use it: the direct run to
    // write each sheet's values, and the list to know which bytes to refill.
    GpuProgram program;
    GpuParameterLayout layout;
    AddValueParameter(layout, "scale", 0, 0, 0, 1, -1, -1, nullptr);
    // The id is set right after the parameter is added, while it is still the last one in the
    // layout, so that it matches the name the sheets use.
    layout.values.back().nameId = kPatchFloats;
    AddValueParameter(layout, "tint", 1, 0, 0, 4, -1, -1, nullptr);
    layout.values.back().nameId = kPatchVector;
    FinishParameterLayout(layout);
    const GpuProgram* programs[1] = {&program};
    std::vector<ShaderPropertySheet> sheets;
    for (int i = 0; i < 3; ++i)
    {
        sheets.emplace_back(kMemTempAlloc);
        // The scales are 1.5, 2.5 and 3.5, and the first two tint components change as well, so
        // bindings made from different sheets cannot log alike.
        const float scale = 1.5f + float(i);
        sheets.back().SetFloats(kPatchFloats, &scale, 1);
        sheets.back().SetVector(kPatchVector, float(i), 2.0f * float(i), 0.25f, 1.0f);
    }
    // Direct: each sheet's values written by the parameter writer, bound through the threadable entry.
    auto bindWith = [&](const ShaderPropertySheet& sheet, auto bind)
    {
        // These values live only until bindWith returns, so a device or client that runs the
        // binding later has to have copied them during the call.
        GpuValuesBuffer values(kMemTempAlloc);
        ParameterLookup lookup;
        lookup.firstSheet = &sheet;
        WriteParameterValues(layout, lookup, values, nullptr);
        GfxShaderStageBind stage;
        stage.parameters = &layout;
        stage.values = &values;
        bind(stage);
    };
    RecordingGfxDevice direct;
    for (const ShaderPropertySheet& sheet : sheets)
        bindWith(sheet,
                 [&](const GfxShaderStageBind& stage) { direct.SetShadersThreadable(programs, &stage, 1); });
    direct.FinishCommands();
    const std::vector<std::string> expected = direct.Log();
    // Three bindings and the finish.
    ASSERT_EQ(expected.size(), 4u);
    // Makes sure the log shows the values at all; otherwise equal logs would not prove that a
    // call's values arrived.
    EXPECT_NE(expected[0], expected[1]);
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "without a thread");
        ClientRun run(threaded, 64 << 10);
        ASSERT_TRUE(run.client->BeginRecording());
        // The caller's own values (here those of the last sheet) are not what the list keeps.
        bindWith(sheets[2], [&](const GfxShaderStageBind& stage)
                 { run.client->SetShadersMainThread(programs, &stage, 1); });
        ThreadedDisplayList* list = nullptr;
        // Ending the recording is the first of the three bindings, with the first sheet. The two
        // calls below bring the other two, which gives the order of the direct run.
        ASSERT_TRUE(run.client->EndRecording(&list, sheets[0]));
        ASSERT_NE(list, nullptr);
        run.client->CallDisplayList(list, &sheets[1]);
        run.client->CallDisplayList(list, &sheets[2]);
        run.client->FinishCommands();
        EXPECT_EQ(run.device.Log(), expected) << FirstDifference(run.device.Log(), expected);
        list->Release();
    }
    // A program that binds textures keeps the caller's values: the recording runs once.
    AddTextureParameter(layout, "albedo", 0, 0, false, 2, nullptr);
    // The layout has changed, so it has to be finished again before it is used.
    FinishParameterLayout(layout);
    ClientRun run(true, 64 << 10);
    ASSERT_TRUE(run.client->BeginRecording());
    bindWith(sheets[1],
             [&](const GfxShaderStageBind& stage) { run.client->SetShadersMainThread(programs, &stage, 1); });
    ThreadedDisplayList* list = nullptr;
    // Without a list there is nothing to refill, so the false answer and the null list go
    // together.
    EXPECT_FALSE(run.client->EndRecording(&list, sheets[0]));
    EXPECT_EQ(list, nullptr);
    run.client->FinishCommands();
    EXPECT_EQ(run.device.LogSize(), 2u); // the binding ran once, then the finish
}

// The bytes are written by hand so that an id no command has can stand in the middle of a list.
// The run stops there, because the length of an unknown command is not known, but the client goes
// on and no abort follows.
TEST(ThreadedDisplayList, AnUnknownIdEndsTheListsRunWithAnError)
{
    ClientRun run(false, 0);
    std::vector<uint8_t> bytes;
    // Appends one raw int32_t. In these bytes a command is its id followed directly by its value.
    auto put = [&](int32_t value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(value));
    };
    put(int32_t(GfxCommand::SetDeviceStateWord));
    put(5);
    put(10042);
    // A valid command after the unknown id. It must not run, since its position can no longer be
    // worked out.
    put(int32_t(GfxCommand::SetDeviceStateWord));
    put(6);
    put(int32_t(GfxCommand::EndOfStream));
    ThreadedDisplayList* list = ThreadedDisplayList::Create(bytes.data(), bytes.size());
    LogCapture capture;
    // Without a thread the list runs inside this call, so it can be released and the log read
    // straight away.
    run.client->CallDisplayList(list);
    list->Release();
    // The last command named in the message is the SetDeviceStateWord that ran just before the
    // unknown id.
    EXPECT_EQ(capture.Count("Gfx command not handled: 10042 (Last command: 10002)"), 1u);
    EXPECT_EQ(run.device.Log(), (std::vector<std::string>{"SetDeviceStateWord(5)"}));
}
