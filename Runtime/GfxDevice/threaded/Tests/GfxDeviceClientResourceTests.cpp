// The device client's asynchronous read-back, a long stress run, render surfaces and
// passes, constant blocks from jobs, shader property sheets, level uploads and the bounded walk of
// what the client records.
#include "Runtime/GfxDevice/threaded/Tests/GfxDeviceClientTestSupport.h"

using namespace GfxClientTests;

namespace
{
// Builds a request that differs between tests only in its texture number; the 4 by 2 size is what
// the expected log lines show as "4 2".
GfxAsyncReadbackRequest ReadbackRequest(int32_t texture)
{
    GfxAsyncReadbackRequest request;
    // The fields not set below must be zero, because the tests compare the device's log text
    // exactly and each unset field is printed there as 0.
    Zero(request);
    request.textureID = texture;
    request.width = 4;
    request.height = 2;
    return request;
}
} // namespace

// Holds the render thread inside the read-back so that the client has to answer without a result,
// then releases it and waits. The status goes from failed (nothing requested yet) to in flight to
// 0.
TEST(ThreadedAsyncReadback, AnUpdateBeforeTheRequestRanAnswersInFlightAndAWaitGivesTheRealStatus)
{
    ClientRun run(true, 64 << 10);
    // Must be set before the request is queued; otherwise the render thread could run past it and
    // the in-flight checks would depend on timing.
    run.device.HoldRequest(1);
    GfxAsyncReadbackData* data = run.client->CreateAsyncReadbackData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->status, kGfxAsyncReadbackFailed);
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(3));
    EXPECT_EQ(data->status, kGfxAsyncReadbackInFlight);
    run.client->UpdateAsyncReadbackData(data, false); // the render thread is held inside the request
    EXPECT_EQ(data->status, kGfxAsyncReadbackInFlight);
    // The release has to come before the waiting update: with the render thread still held inside
    // the request, that wait could not end.
    run.device.ReleaseRequest();
    run.client->UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(data->status, 0);
    run.client->DeleteAsyncReadbackData(data);
    run.client->FinishCommands();
    // Whether the waiting update was queued depends on how far the render thread got after the
    // release (the first update may have finished the read-back already): it is left out.
    std::vector<std::string> log = run.device.Log();
    // Erasing by value removes the entry if it is there and does nothing if it is not, so the same
    // expected list fits both timings.
    std::erase(log, std::string("UpdateAsyncReadbackData(readback0, 1)"));
    const std::vector<std::string> expected = {
        "CreateAsyncReadbackData() -> readback0",
        "RequestAsyncReadbackData(readback0, 3 0 0 0 0 4 2 0 0, 0 0)",
        "UpdateAsyncReadbackData(readback0, 0)",
        "DeleteAsyncReadbackData(readback0)",
        "FinishCommands()",
    };
    EXPECT_EQ(log, expected) << FirstDifference(log, expected);
}

// Two requests share one data object. The status stored by the first must not be mistaken for the
// answer to the second, so an update between them still has to say in flight.
TEST(ThreadedAsyncReadback, AStatusOfTheFirstOfTwoRequestsIsNotTaken)
{
    ClientRun run(true, 64 << 10);
    GfxAsyncReadbackData* data = run.client->CreateAsyncReadbackData();
    // Lets request 1 through and holds request 2, which leaves a finished but outdated status in
    // place for the update below to ignore.
    run.device.HoldRequest(2);
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(1));
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(2));
    // The first request has run (its status is stored), the second is held.
    ASSERT_TRUE(run.device.WaitForRequestsRun(1));
    // Does not wait. A client that looked only at whether some status had been stored would report
    // the result of request 1 here.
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
    run.client->FinishCommands();
    // The entry count was taken after the read-back had finished, so an extra entry here would
    // mean that the repeated update was sent to the device although its answer was known.
    EXPECT_EQ(run.device.LogSize(), before + 2); // the delete and the finish
}

// The delete is queued while the render thread is still inside the request on the same data. The
// order in the log shows that the data outlives the request.
TEST(ThreadedAsyncReadback, ADeleteBehindARequestInFlightRunsAfterIt)
{
    ClientRun run(true, 64 << 10);
    run.device.HoldRequest(1);
    GfxAsyncReadbackData* data = run.client->CreateAsyncReadbackData();
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(5));
    // The caller may not touch the data after this, though the device is still using it; the
    // deletion itself has to wait its turn in the queue.
    run.client->DeleteAsyncReadbackData(data);
    run.device.ReleaseRequest();
    run.client->FinishCommands();
    const std::vector<std::string> log = run.device.Log();
    // Create, request, delete and finish make the four entries; the asserted size also keeps the
    // indexing below in range.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "RequestAsyncReadbackData(readback0, 5 0 0 0 0 4 2 0 0, 0 0)");
    EXPECT_EQ(log[2], "DeleteAsyncReadbackData(readback0)");
}

// Without a render thread there is no in-flight state to show: the status is the device's own, 1
// straight after the request and 0 after an update, even one that does not wait.
TEST(ThreadedAsyncReadback, WithoutAThreadTheRealStatusIsCopiedAtOnce)
{
    ClientRun run(false, 0);
    GfxAsyncReadbackData* data = run.client->CreateAsyncReadbackData();
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(1));
    EXPECT_EQ(data->status, 1);
    run.client->UpdateAsyncReadbackData(data, false);
    EXPECT_EQ(data->status, 0);
    run.client->DeleteAsyncReadbackData(data);
    // Create, request, update and delete, with no finish needed because each call has already
    // reached the device.
    EXPECT_EQ(run.device.LogSize(), 4u);
}

// Read-back calls made during a recording bypass the list and are sent once, while the state word
// is recorded and replayed with each call of the list.
TEST(ThreadedAsyncReadback, ReadbacksWhileAListRecordsGoToTheRingOnce)
{
    ClientRun run(true, 64 << 10);
    ASSERT_TRUE(run.client->BeginRecording());
    run.client->SetDeviceStateWord(4);
    GfxAsyncReadbackData* data = run.client->CreateAsyncReadbackData();
    run.client->RequestAsyncReadbackData(data, ReadbackRequest(2));
    ThreadedDisplayList* list = run.client->EndRecording();
    ASSERT_NE(list, nullptr);
    // Two calls of the same list give two SetDeviceStateWord entries but still a single request,
    // which is how the log tells recorded calls from those sent directly.
    run.client->CallDisplayList(list);
    run.client->CallDisplayList(list);
    // Drops the caller's reference while the two calls may still be waiting in the ring, so the
    // queued calls cannot rely on the caller to keep the list alive.
    list->Release();
    // No earlier update could have completed this read-back, so the waiting one is certain to be
    // queued and its log entry can be part of the expected list.
    run.client->UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(data->status, 0);
    run.client->DeleteAsyncReadbackData(data);
    run.client->FinishCommands();
    const std::vector<std::string> log = run.device.Log();
    // The create and the request come first although SetDeviceStateWord(4) was issued before them:
    // the state word ran only when the list was called.
    const std::vector<std::string> expected = {
        "CreateAsyncReadbackData() -> readback0",
        "RequestAsyncReadbackData(readback0, 2 0 0 0 0 4 2 0 0, 0 0)",
        "SetDeviceStateWord(4)",
        "SetDeviceStateWord(4)",
        "UpdateAsyncReadbackData(readback0, 1)",
        "DeleteAsyncReadbackData(readback0)",
        "FinishCommands()",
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
    // The standard fixes the number sequence of mt19937 for a given seed, so each mode picks the
    // same actions at the same frames.
    std::mt19937 random(seed);
    client.BeginRecording();
    ReplayablePart(client, 9);
    // Recorded values that a plain call replays as they are and that a call with a sheet can
    // replace.
    client.ApplyShaderPropertiesCopied(RecordedSheet(50));
    ThreadedDisplayList* list = client.EndRecording();
    ASSERT_NE(list, nullptr);
    // Room for 2 by 2 pixels at four bytes each, the size the screenshot below asks for.
    std::vector<uint8_t> shot(4 * 4);
    ShaderPropertySheet call;
    for (int frame = 0; frame < frames; ++frame)
    {
        client.BeginFrame();
        // Width, matrix and stencil value vary with the frame number, so a call that is lost,
        // repeated or swapped with a neighbouring frame's shows up when the logs are compared.
        client.SetViewport(RectInt{0, 0, frame & 1023, 8});
        client.SetWorldMatrix(MatrixOf(float(frame & 15)));
        client.Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, frame & 7);
        client.DrawNullGeometry(0, 3, 1);
        // Drawn once per frame whichever branch follows, which keeps the sequence in step. Values
        // 0 to 3 take a branch and 4 to 15 add nothing, so about a quarter of the frames do
        // something special.
        const uint32_t pick = random() % 16;
        if (pick == 0)
        {
            // While ownership is held the calls go to the device from this thread; the state word
            // must still land between what was queued before the acquire and what is queued after
            // the release.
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
            // The number of floats changes too: frame 4 patches 1 + 4 % 3 = 2 values (4 and -4),
            // and frame 5 patches all three. The sheet is reused, so without the clear above an
            // odd frame's texture would leak into a later even one.
            call.SetFloats(kPatchFloats, floats, 1 + frame % 3);
            if ((frame & 1) != 0)
                call.SetTexture(kPatchTexture, frame, 2);
            // Set before the call because the list takes its built-ins from the values current at
            // that point in the stream.
            SetPatchBuiltins(client, float(frame));
            client.CallDisplayList(list, &call);
        }
        client.EndFrame();
        client.PresentFrame();
    }
    list->Release();
    // Drains the queue, so that the caller can read a complete log as soon as this returns.
    client.FinishCommands();
}
} // namespace

// Runs the same seeded frames first without a render thread and then with one. The first log is
// the reference, so any reordering or loss caused by the threading is a difference.
TEST(GfxDeviceClientStress, TenThousandFramesLogTheSameCallsWithAndWithoutTheRenderThread)
{
    ClientRun single(false, 0);
    StressFrames(*single.client, 10000, 77);
    // A ring of 65536 bytes is small for ten thousand frames, so its space has to be reused many
    // times during the run.
    ClientRun threaded(true, 64 << 10);
    StressFrames(*threaded.client, 10000, 77);
    const std::vector<std::string> expected = single.device.Log();
    // An average of more than five entries per frame; without this floor two nearly empty logs
    // would also compare equal.
    EXPECT_GT(expected.size(), 50000u);
    EXPECT_EQ(threaded.device.Log(), expected) << FirstDifference(threaded.device.Log(), expected);
}

namespace
{
// Empty on purpose: the workload needs a callback address to pass on, not an effect.
void TextureUpdate(int, void*) {}

// Render textures made, aliased, bound with and without the back buffer, resolved, grabbed,
// discarded and destroyed, a render pass over them; uploads of every shape; the synchronous texture
// and buffer answers. The same calls must reach the device in every mode.
void SurfaceWorkload(GfxDevice& device, int frames)
{
    // 384 bytes, exactly what the cube upload below needs with six faces of 64 bytes.
    const std::vector<uint8_t> pixels = BytePattern(6 * 64, 13);
    for (int frame = 0; frame < frames; ++frame)
    {
        device.BeginFrame();
        RenderSurfaceBase* color = device.CreateRenderColorSurface(300 + frame, 64, 32, 4, 1, 2, 8, 0);
        RenderSurfaceBase* resolve = device.CreateRenderColorSurface(400 + frame, 64, 32, 1, 1, 2, 8, 0);
        RenderSurfaceBase* depth = device.CreateRenderDepthSurface(0, 64, 32, 1, 2, 92, 0);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
        // The link must be in place before the targets are set, since the logged setup names the
        // resolve surface together with the colour one.
        color->resolveSurface = resolve;
        RenderTargetSetup setup;
        setup.colorCount = 2;
        setup.color[0] = color;
        // Mixes a created surface with the back buffer in one setup, so both kinds of surface have
        // to be translated for the device.
        setup.color[1] = device.GetBackBufferColorSurface();
        setup.depth = depth;
        setup.mipLevel = frame % 2;
        setup.colorLoadAction[0] = kLoadActionClear;
        GfxSetRenderTargets(device, setup);
        // Asked right after the call, possibly before the render thread has seen it, so the
        // answers have to reflect the setup already made and name the caller's own surfaces.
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
        // An index into the attachments, not into the colours: attachment 0 is the resolve surface
        // and attachment 1 is the depth surface pushed last.
        pass.depthAttachmentIndex = 1;
        SubPass sub;
        sub.colors.push_back(0);
        pass.subPasses.push_back(sub);
        // The same sub-pass again, so that GfxNextSubPass has a second one to move to.
        pass.subPasses.push_back(sub);
        ASSERT_TRUE(GfxBeginRenderPass(device, pass));
        // The pass has replaced the two earlier colour targets with its single one, so slot 1,
        // which held the back buffer, must read as empty.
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
        // Comes after the setup above has made the back buffer current again, and hands over the
        // same pair of surfaces.
        device.SetBackBufferColorDepthSurface(device.GetBackBufferColorSurface(),
                                              device.GetBackBufferDepthSurface());

        device.UploadTextureSubData2D(600, pixels.data(), 64, 1, 2, 3, 4, 4, 4);
        device.UploadTextureCube(601, pixels.data(), 64, 4, 4, 1, 0);
        device.UploadTexture3D(602, pixels.data(), 128, 2, 4, 4, 4, 1, 0);
        device.UploadTexture2DArray(603, pixels.data(), 32, 2, 4, 3, 4, 1, 0);
        device.UploadTextureCubeArray(604, pixels.data(), 16, 2, 2, 4, 1, 1);
        // The answer comes from the device, so a threaded client has to wait for it. The second
        // number follows the frame (16, 17, 18), which exposes an answer left over from an earlier
        // frame.
        const IntPair storage = device.AllocateTexture2DStorage(605, 64, 16, 4, frame);
        EXPECT_EQ(storage.first, 128);
        EXPECT_EQ(storage.second, 16 + frame);
        alignas(16) uint8_t imageStorage[64] = {};
        ImageReference& image = *reinterpret_cast<ImageReference*>(imageStorage); // never read by the device
        // Succeeds on even frames and fails on odd ones, so both results have to make it back to
        // the caller.
        EXPECT_EQ(device.ReadbackImage(image, frame, 0, 4, 4, 0, 0), frame % 2 == 0);
        device.SetComputeBufferData(7, pixels.data() + frame, 40, 8);
        uint8_t readBack[12] = {};
        device.GetComputeBufferData(7, readBack, sizeof(readBack), 5);
        // The device fills byte i with i * 3 + 5, the 5 being the offset passed in. The last of
        // the 12 bytes must be 11 * 3 + 5 = 38, which shows that the whole range was written
        // before the call returned.
        EXPECT_EQ(readBack[11], uint8_t(11 * 3 + 5));
        TextureUpdateParams update;
        update.textureID = 606;
        update.userData = uint32_t(frame);
        device.UpdateTextureFromPlugin(&TextureUpdate, &update);
        // Changes the caller's copy while the request may still be queued; the logged value must
        // remain the frame number.
        update.userData = 99; // the request was taken by value
        const uint32_t bindings[2][2] = {{1, 2}, {3, uint32_t(frame)}};
        device.SetShaderStageBindings(1, 2, bindings);
        const CBBinding current[2] = {{10, 64}, {11, 16 * (frame + 1)}};
        // The first binding equals the current one and the second differs, so the call carries one
        // unchanged and one changed entry; the next call passes no previous bindings at all.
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
        // Destroying a surface also clears the pointer variable that was passed in.
        EXPECT_EQ(alias, nullptr);
        device.EndFrame();
        device.PresentFrame();
    }
    device.FinishCommands();
}
} // namespace

// Logs the workload on a bare recording device first, then demands the same log through each
// client mode and with two very different ring sizes.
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
    // 8 MiB leaves ample room, while 4 KiB brings the client soon to the end of its ring, where
    // wrapping and waiting for space must not change the log.
    for (size_t ring : {size_t(8u << 20), size_t(4u << 10)})
    {
        ClientRun run(true, ring);
        SurfaceWorkload(*run.client, 3);
        EXPECT_EQ(run.device.Log(), expected) << ring << ": " << FirstDifference(run.device.Log(), expected);
    }
}

// Runs the same workload with native passes off and on, each with and without a render thread. The
// passes must leave the same log whether the client emulates them or hands them on whole.
TEST(GfxDeviceClient, PassesOfADeviceThatRunsThemArriveWholeAndLogLikeEmulatedOnes)
{
    RecordingGfxDevice direct;
    SurfaceWorkload(direct, 3);
    const std::vector<std::string> expected = direct.Log();
    for (const bool native : {false, true})
    {
        // Set before the client is made and used, since this flag decides which way the passes
        // travel.
        GetGraphicsCaps().hasNativeRenderPass = native;
        for (const bool threaded : {false, true})
        {
            ClientRun run(threaded, 64 << 10);
            SurfaceWorkload(*run.client, 3);
            // The log is the same either way, so it cannot tell a native pass from an emulated
            // one. The device's counter does: three frames give 3 passes when native and 0 when
            // emulated.
            EXPECT_EQ(run.device.Log(), expected)
                << native << threaded << FirstDifference(run.device.Log(), expected);
            // Emulated on the client, the device sees only targets and clears.
            EXPECT_EQ(run.device.renderPassesBegun.load(), native ? 3 : 0) << threaded;
        }
    }
    // The caps are global to the process; left at true, they would change how passes travel in
    // tests that run later.
    GetGraphicsCaps().hasNativeRenderPass = false;
}

// Follows contentState through its values as the checks show them: 0 is unmarked, 1 cleared, 2
// drawn to, and 3 unbound with its contents kept. The marking happens between BeginFrameStats and
// EndFrameStats.
TEST(GfxDeviceClient, SurfaceContentStatesFollowClearsDrawsAndTargetChangesWhileStatisticsRun)
{
    ClientRun run(true, 64 << 10);
    GfxDeviceClient& client = *run.client;
    RenderSurfaceBase* a = client.CreateRenderColorSurface(1, 16, 16, 1, 1, 2, 8, 0);
    RenderSurfaceBase* b = client.CreateRenderColorSurface(2, 16, 16, 1, 1, 2, 8, 0);
    RenderSurfaceBase* depth = client.CreateRenderDepthSurface(0, 16, 16, 1, 2, 92, 0);
    // The cast is valid because these surfaces are created by the client, which makes its own
    // surface type.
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
    // The mask picks what is marked: 1 clears the colour and 2 the depth, so each call changes the
    // state of one surface and leaves the other alone.
    client.Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(state(a), 1);
    EXPECT_EQ(state(depth), 0); // only the colour was cleared
    client.Clear(2, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(state(depth), 1);
    // An immediate block counts as a draw even though no vertices are given, and it moves both
    // bound surfaces from cleared to drawn.
    client.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
    client.ImmediateEnd(); // a draw
    EXPECT_EQ(state(a), 2);
    EXPECT_EQ(state(depth), 2);
    bind(b, depth); // a is left with its contents, depth stays bound
    EXPECT_EQ(state(a), 3);
    EXPECT_EQ(state(depth), 2);
    EXPECT_EQ(state(b), 0);
    // Acts on the bound pair, b and depth. Surface a is no longer bound, keeps its 3 and needs the
    // reset by name that follows.
    client.ResetActiveTargetsContentState();
    EXPECT_EQ(state(depth), 0);
    client.ResetRenderSurfaceFlags(a);
    EXPECT_EQ(state(a), 0);
    client.Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // The clear just before had marked b, so the 0 below comes from the discard, which also
    // changes the load action.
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
        // The mismatch (32 by 16 colour against 16 by 16 depth) is reported but does not stop the
        // targets from being set.
        EXPECT_EQ(client.GetActiveRenderColorSurface(0), wide);
        LogCapture backCapture;
        bind(client.GetBackBufferColorSurface(), depth); // the back buffer never logs it
        EXPECT_EQ(backCapture.Count("Dimensions"), 0u);
    }
    // Each destroy clears the loop's own copy of the pointer, so a, b, depth and wide keep their
    // old addresses and must not be used after this.
    for (RenderSurfaceBase* s : {a, b, depth, wide})
        client.DestroyRenderSurface(s);
    client.FinishCommands();
}

namespace
{
// Constant-buffer blocks handed over after a job, and a plug-in data callback.
void JobConstantsWorkload(GfxDevice& device)
{
    // Two rounds with different bytes, so that blocks from one round cannot pass for those of the
    // other.
    for (int round = 0; round < 2; ++round)
    {
        void* blocks[3] = {};
        const int sizes[3] = {32, 0, 16};
        const CBBinding ids[3] = {{4, 32}, {5, 8}, {6, 16 + round}};
        // The middle size is 0: that entry gets no memory, stays null and must be skipped by the
        // upload without shifting its neighbours.
        device.AllocateConstantBufferScratch(blocks, 0, sizes, 3);
        ASSERT_NE(blocks[0], nullptr);
        EXPECT_EQ(blocks[1], nullptr);
        std::memcpy(blocks[0], BytePattern(32, uint8_t(round)).data(), 32);
        std::memcpy(blocks[2], BytePattern(16, uint8_t(round + 7)).data(), 16);
        // A fence with no job behind it, so waiting on it ends at once.
        JobFence fence; // the job that filled them is done
        device.UpdateConstantBuffersFromJob(fence, blocks, ids, sizes, 3);
        EXPECT_EQ(blocks[0], nullptr); // handed over: freed by whoever uploads them
        EXPECT_EQ(blocks[2], nullptr);
        device.InsertPluginDataCallback(&PluginCallback, FakePointer<void*>(round));
    }
    device.FinishCommands();
}
} // namespace

// Checks the exact uploads on the bare device, then the same log through each client, and last
// that recording such blocks yields no list although the calls still reach the device once.
TEST(GfxDeviceClient, ConstantBlocksFromAJobAreUploadedOnceAndFreedInEveryMode)
{
    RecordingGfxDevice direct;
    JobConstantsWorkload(direct);
    const std::vector<std::string> expected = direct.Log();
    // Each of the two rounds logs two uploads and one callback, and the finish adds one: 2 * 3 + 1
    // = 7. The empty block has no entry.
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
    // No list can be returned, because replaying it would upload and free the same blocks again.
    EXPECT_EQ(run.client->EndRecording(), nullptr);
    // The synchronous finish ran at once; the recorded part then ran once, at the end.
    std::vector<std::string> once = {"FinishCommands()"};
    // The reference log ends with its finish, which is left out here because in this run that call
    // went straight through and already stands at the front.
    once.insert(once.end(), expected.begin(), expected.end() - 1);
    EXPECT_EQ(run.device.Log(), once);
}

namespace
{
// Puts one property of each kind into a sheet, with the same values each time, so that sheets
// filled here can be compared through their log text.
void FillEveryKind(ShaderPropertySheet& sheet)
{
    const float floats[3] = {1.5f, -2.0f, 3.25f};
    sheet.SetFloats(11, floats, 3);
    sheet.SetVector(12, 1, 2, 3, 4);
    float matrices[2][16];
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 16; ++i)
            matrices[m][i] = float(m * 100 + i);
    // Each element holds its own position, for example 102 for element 2 of the second matrix, so
    // a swapped or shortened array is visible.
    sheet.SetMatrices(13, matrices, 2);
    sheet.SetTexture(14, 300, 2);
    // The value needs more than 32 bits, so a handle cut to its low half would show in the log.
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
    // Comes after the apply and possibly before the render thread has run it, so a client that
    // kept a pointer instead of copying would log the sevens.
    sheet.SetVector(12, 7, 7, 7, 7);
    ShaderPropertySheet* first = ShaderPropertySheet::Create(kMemShader);
    FillEveryKind(*first);
    device.ApplyShaderPropertiesShared(*first);
    // Drops the only reference the caller holds, so a queued apply needs one of its own for the
    // sheet to survive.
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

// Compares the direct log with the one through each client, then records the same calls once and
// replays them twice, long after the original sheets are gone.
TEST(GfxDeviceClient, ShaderPropertySheetsReachTheDeviceAsTheyWereWhenApplied)
{
    RecordingGfxDevice direct;
    PropertySheets(direct);
    std::vector<std::string> expected = direct.Log();
    ASSERT_EQ(expected.size(), 4u);
    // The closing bracket directly after property 15 matters: it shows that the empty write to
    // property 16 left no trace in the sheet.
    EXPECT_NE(expected[0].find("14:3:1=300/2 15:4:1=20015998343868)"), std::string::npos) << expected[0];
    EXPECT_NE(expected[1], expected[2]);
    // An empty sheet still makes a call; it is not dropped on the way to the device.
    EXPECT_EQ(expected[3], "ApplyShaderPropertiesCopied()");
    // PropertySheets does not finish by itself, so the finish is added to a copy; the plain list
    // is needed again for the replay below.
    std::vector<std::string> finished = expected;
    finished.push_back("FinishCommands()");
    ExpectTheLogThroughEveryClient(finished,
                                   [](GfxDevice& device)
                                   {
                                       PropertySheets(device);
                                       device.FinishCommands();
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
    run.client->FinishCommands();
    std::vector<std::string> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    twice.push_back("FinishCommands()");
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
    // The queue has to be drained first; before that the render thread may not have applied the
    // sheet or dropped its reference.
    run.client->FinishCommands();
    // Compares addresses, so a copy with equal contents would not pass.
    EXPECT_EQ(run.device.sharedSheets, (std::vector<const ShaderPropertySheet*>{sheet}));
    EXPECT_EQ(sheet->GetRefCount(), 1); // the render thread's reference is gone

    ASSERT_TRUE(run.client->BeginRecording());
    run.client->ApplyShaderPropertiesShared(*sheet);
    // Unchanged at 1 because the recording copies the contents and takes no reference.
    EXPECT_EQ(sheet->GetRefCount(), 1);
    ThreadedDisplayList* list = run.client->EndRecording();
    ASSERT_NE(list, nullptr);
    sheet->Release(); // the list holds a copy
    run.client->CallDisplayList(list);
    list->Release();
    run.client->FinishCommands();
    // Still one entry from the direct apply: the replay used the list's copy and not the shared
    // object.
    EXPECT_EQ(run.device.sharedSheets.size(), 1u);
    const std::vector<std::string> log = run.device.Log();
    // Apply and finish from the direct part, then apply and finish from the replay.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], log[0]); // the copy carried the same values
}

// Writes a valid sheet as 32-bit lanes and reads it back, then damages the lanes in one way per
// case. Each damaged read must fail and log its own reason once.
TEST(GfxDeviceClient, DamagedShaderPropertyLanesBuildNoSheet)
{
    ShaderPropertySheet sheet;
    sheet.SetVector(3, 1, 2, 3, 4);
    sheet.SetTexture(4, 7, 2);
    dynamic_array<uint32_t> lanes;
    ASSERT_TRUE(GfxWriteShaderPropertyLanes(sheet, lanes));
    ShaderPropertySheet read;
    // The undamaged lanes must read first, or the failures below would prove nothing about the
    // damage.
    ASSERT_TRUE(GfxReadShaderPropertyLanes(lanes.data(), lanes.size(), read));
    EXPECT_EQ(read.GetPropertyCount(), 2u);
    ASSERT_NE(read.GetTexture(4), nullptr);
    EXPECT_EQ(read.GetTexture(4)->textureID, 7);
    struct Case
    {
        const char* what;
        std::vector<uint32_t> lanes;
    };
    // Drops the final lane, so the texture's values stop one short.
    std::vector<uint32_t> cut(lanes.begin(), lanes.end() - 1);
    std::vector<uint32_t> longer(lanes.begin(), lanes.end());
    longer.push_back(0);
    std::vector<uint32_t> unknownKind(lanes.begin(), lanes.end());
    // Lane 0 is the property count. Each property then starts with its id, kind and element count,
    // so lane 2 is the kind of the first property and lane 3 its count.
    unknownKind[2] = 9;
    std::vector<uint32_t> hugeCount(lanes.begin(), lanes.end());
    // The largest 32-bit count. Size arithmetic that wrapped around could make it seem to fit, and
    // the reader has to report values that end early instead.
    hugeCount[3] = 0xffffffffu;
    std::vector<uint32_t> twoTextures(lanes.begin(), lanes.end());
    // The texture is the last property and has two value lanes, so its element count is third from
    // the end: with 1 + (3 + 4) + (3 + 2) = 13 lanes that is lane 10.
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
        // Exactly once: a reader that went on after the first damage could report it again or add
        // another reason.
        EXPECT_EQ(capture.Count(message.c_str()), 1u);
    }
}

namespace
{
// Level uploads: a 64 x 64 level larger than the small ring, a region below one texel, a level
// without pixels, a format without a size.
void LevelUploads(GfxDevice& device)
{
    // 64 * 64 * 4 = 16384 bytes, four times the 4 KiB ring used below, so this level cannot be
    // placed in that ring as one block.
    const std::vector<uint8_t> large = BytePattern(64 * 64 * 4, 31);
    const std::vector<uint8_t> small = BytePattern(16, 32);
    device.UploadTexture2DLevelData(40, 64, 64, 8, 0, large.data());
    device.UploadTexture2DLevelData(40, 0, -3, 8, 6, small.data());
    device.UploadTexture2DLevelData(40, 4, 4, 8, 1, nullptr);
    device.UploadTexture2DLevelData(41, 4, 4, 100000, 0, small.data());
    device.FinishCommands();
}
} // namespace

// Checks how many bytes travel with an upload for a given size and format, and that neither the
// ring size nor the render thread changes them.
TEST(GfxDeviceClient, LevelUploadsArriveWithTheFormatsBytes)
{
    RecordingGfxDevice direct;
    LevelUploads(direct);
    const std::vector<std::string> expected = direct.Log();
    // Four uploads and the finish: the level without pixels and the one whose format has no size
    // still reach the device as calls.
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[0], "UploadTexture2DLevelData(40, 64, 64, 8, 0, " +
                               RecordingGfxDevice::Bytes(BytePattern(64 * 64 * 4, 31).data(), 64 * 64 * 4) +
                               ")");
    // A size of 0 by -3 counts as a single texel, so 4 of the 16 bytes offered are sent. Using the
    // raw size would give zero or a negative length.
    EXPECT_EQ(expected[1], "UploadTexture2DLevelData(40, 0, -3, 8, 6, " +
                               RecordingGfxDevice::Bytes(BytePattern(16, 32).data(), 4) + ")");
    // The large level is bigger than the first ring and fits in the second, so both ways of
    // passing its pixels are used.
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

// Records commands that carry data of varying length behind them and walks the bytes of the list.
// If the walk misjudged the length of one of them, it would misread the commands that follow.
TEST(GfxDeviceClient, TheBoundedWalkStepsOverEveryTailTheClientRecords)
{
    ClientRun run(false, 0);
    GfxDeviceClient& client = *run.client;
    RenderSurfaceBase* color = client.CreateRenderColorSurface(1, 16, 16, 1, 1, 2, 8, 0);
    RenderSurfaceBase* depth = client.CreateRenderDepthSurface(0, 16, 16, 1, 2, 92, 0);
    // Makes the client record the pass as pass commands with their own data; emulated, it would
    // appear in the list as targets and clears.
    GetGraphicsCaps().hasNativeRenderPass = true;
    ASSERT_TRUE(client.BeginRecording());
    const uint32_t bindings[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    client.SetShaderStageBindings(0, 3, bindings);
    ShaderPropertySheet sheet;
    sheet.SetVector(1, 1, 2, 3, 4);
    client.ApplyShaderPropertiesCopied(sheet);
    const CBBinding current[2] = {{1, 16}, {2, 32}};
    client.SetConstantBufferBindings(current, current, 2, 0);
    // The same command without previous bindings, so the walk has to handle both lengths of its
    // data.
    client.SetConstantBufferBindings(current, nullptr, 1, 0);
    VertexStreamSource streams[3];
    client.DrawBuffersIndirect(nullptr, streams, 3, 0, 4, 0, nullptr);
    // A chunk of 3 vertices of 6 bytes and 3 indices (padded blocks), drawn as two ranges.
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(client);
    DynamicVBOChunkHandle chunk;
    // 3 vertices of 6 bytes make 18 bytes and 3 indices of 2 bytes make 6. Neither is a multiple
    // of four, so the walk has to count the padding as well.
    ASSERT_TRUE(vbo.AcquireChunk(6, 3, 2, 3, 0, &chunk));
    std::memset(chunk.vertexData, 1, 18);
    std::memset(chunk.indexData, 0, 6);
    // The chunk has to be filled and submitted before it is drawn; the two steps appear in the
    // list as separate commands.
    vbo.SubmitChunk(chunk, 3, 3);
    DynamicVBODrawRange ranges[2];
    ranges[0].indexCount = ranges[1].indexCount = 3;
    ranges[0].vertexCount = ranges[1].vertexCount = 3;
    // Both ranges go into one draw command, which is why the expected list has a single
    // DynamicVBODraw.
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
    // Only the second sub-pass has an input, so the two index lists in the pass data differ in
    // length.
    sub.inputs.push_back(0);
    pass.subPasses.push_back(sub);
    ASSERT_TRUE(GfxBeginRenderPass(client, pass));
    GfxNextSubPass(client);
    GfxEndRenderPass(client);
    ThreadedDisplayList* list = client.EndRecording();
    // Put back as soon as the recording is over, before the next assertion can leave the test,
    // because the caps are shared with the other tests.
    GetGraphicsCaps().hasNativeRenderPass = false;
    ASSERT_NE(list, nullptr);
    dynamic_array<GfxCallLogEntry> log;
    // The walk is given the size and must reach the end marker within it.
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
    // Checked before the loop, which indexes the expected array by the length of the log.
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i].command, int32_t(expected[i])) << i;
    // The draw is in the list (on a client without a thread too). Cut inside the pass's index list,
    // the walk stops.
    {
        LogCapture capture;
        dynamic_array<GfxCallLogEntry> cut;
        // The last three commands take 4 bytes each, and the further 2 bytes cut into the index
        // list before them, 14 bytes in all. The pass then announces more data than is left, so
        // the walk has to return false.
        EXPECT_FALSE(WalkGfxCommandBytes(list->GetData(), list->GetSize() - 4 - 4 - 4 - 2, cut));
    }
    list->Release();
    // The surfaces go after the list, whose pass refers to both of them.
    client.DestroyRenderSurface(color);
    client.DestroyRenderSurface(depth);
}
