// The device client's dynamic vertex buffers, capabilities, synchronous waits without a render
// thread, program bindings, compute, names and buffer draws and the plain commands, each through
// every mode.
#include "Runtime/GfxDevice/threaded/Tests/GfxDeviceClientTestSupport.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/Jobs/JobQueue.h"

using namespace GfxClientTests;

namespace
{
// Chunks of the dynamic buffer: a 10,000-byte chunk with indices, one without, an empty submission
// (nothing sent, nothing drawn), one asking for indices but writing none, and a draw of three ranges.
void DynamicChunks(GfxDevice& device)
{
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(device);
    DynamicVBOChunkHandle chunk;
    // 16 bytes times 625 vertices gives the 10,000 vertex bytes and 2 bytes times 30 indices the
    // 60 index bytes, so the two copies below fill the chunk exactly. A change to the counts here
    // has to be carried into the byte patterns and into the expected log.
    ASSERT_TRUE(vbo.AcquireChunk(16, 625, 2, 30, 1, &chunk));
    const std::vector<uint8_t> vertices = BytePattern(10000, 21);
    const std::vector<uint8_t> indices = BytePattern(60, 22);
    std::memcpy(chunk.vertexData, vertices.data(), vertices.size());
    std::memcpy(chunk.indexData, indices.data(), indices.size());
    // The handle is passed by reference to Acquire and again to Submit and Render, in that order:
    // memory is written between the first two, and the draw names the chunk last submitted. A null
    // range pointer with a count of 0 is logged as a draw without ranges.
    vbo.SubmitChunk(chunk, 625, 30);
    vbo.RenderChunk(chunk, 7, nullptr, 0);

    ASSERT_TRUE(vbo.AcquireChunk(8, 4, 0, 0, 2, &chunk));
    EXPECT_EQ(chunk.indexData, nullptr);
    std::memset(chunk.vertexData, 3, 32);
    // Four vertices were asked for and 32 bytes filled, but three are submitted. The render thread
    // is therefore told 3, and 24 bytes travel; the fourth vertex must not show up in the log.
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

    // Here four vertices are submitted with no indices although six were asked for. The chunk
    // counts as empty as a whole: neither its request nor its draw, labelled 10, appears in the
    // expected log.
    ASSERT_TRUE(vbo.AcquireChunk(8, 4, 2, 6, 2, &chunk));
    vbo.SubmitChunk(chunk, 4, 0); // indices asked for, none written
    vbo.RenderChunk(chunk, 10, nullptr, 0);
}
} // namespace

TEST(ThreadedDynamicVBO, ChunksArriveWholeAndEmptyOnesAreNotSent)
{
    ClientRun run(true, 8 << 10); // the 10,000 bytes pass in pieces through a smaller ring
    DynamicChunks(*run.client);
    run.client->FinishCommands();
    // Three submitted vertices of 8 bytes, each byte set to 3 as in DynamicChunks.
    std::vector<uint8_t> three(24, 3);
    // The log compares the ranges as raw bytes, so this array has to be set up field for field
    // like the one in DynamicChunks; fields not named keep their defaults in both.
    DynamicVBODrawRange ranges[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        ranges[i].vertexCount = 1;
        ranges[i].firstVertex = i;
    }
    // The list is compared whole, so it also proves what is missing: the draws labelled 9 and 10
    // and their requests would appear as extra lines before FinishCommands.
    const std::vector<std::string> expected = {
        "AcquireChunk(16, 625, 2, 30, 1)",
        "SubmitChunk(625, 30, " + RecordingGfxDevice::Bytes(BytePattern(10000, 21).data(), 10000) + ", " +
            RecordingGfxDevice::Bytes(BytePattern(60, 22).data(), 60) + ")",
        "RenderChunk(7, 0, [0 bytes 0000000000000000])",
        "AcquireChunk(8, 3, 0, 0, 2)", // the counts actually written
        "SubmitChunk(3, 0, " + RecordingGfxDevice::Bytes(three.data(), 24) + ", [0 bytes 0000000000000000])",
        "RenderChunk(8, 3, " + RecordingGfxDevice::Bytes(ranges, sizeof(ranges)) + ")",
        "FinishCommands()",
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
    vbo.DrawRanges(chunk, declaration, nullptr, 0);
    run.client->FinishCommands();
    const std::vector<std::string> log = run.device.Log();
    // The five lines are the declaration request, AcquireChunk, SubmitChunk, DrawRanges and
    // FinishCommands. The size is asserted first because the checks below index into the log.
    ASSERT_EQ(log.size(), 5u) << FirstDifference(log, {});
    EXPECT_EQ(log[0].rfind("GetVertexDeclaration(", 0), 0u);
    // The suffix " -> decl0" is nine characters long. It ties the declaration handed to the main
    // thread to the decl0 that DrawRanges names further down.
    EXPECT_EQ(log[0].substr(log[0].size() - 9), " -> decl0");
    EXPECT_EQ(log[3], "DrawRanges(decl0, 0, [0 bytes 0000000000000000])");
}

TEST(ThreadedDynamicVBO, AnInvalidDeviceConsumesChunksWithoutDrawing)
{
    ClientRun run(true, 64 << 10);
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(*run.client);
    // The flag changes before a chunk is recorded. Acquiring still succeeds on the client, so 400
    // vertex bytes enter the stream and the render thread has to read past them even though it
    // draws nothing.
    run.device.valid = false;
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.AcquireChunk(4, 100, 0, 0, 0, &chunk));
    std::memset(chunk.vertexData, 1, 400);
    vbo.SubmitChunk(chunk, 100, 0);
    vbo.RenderChunk(chunk, 1, nullptr, 0);
    run.client->FinishCommands();
    EXPECT_EQ(run.device.Log(), (std::vector<std::string>{"FinishCommands()"}));
    // Set back only after FinishCommands has returned, when the render thread has dealt with the
    // first chunk. Any earlier and that chunk could still meet a valid device.
    run.device.valid = true;
    ASSERT_TRUE(vbo.AcquireChunk(4, 2, 0, 0, 0, &chunk));
    std::memset(chunk.vertexData, 2, 8);
    vbo.SubmitChunk(chunk, 2, 0);
    vbo.RenderChunk(chunk, 2, nullptr, 0);
    run.client->FinishCommands();
    const std::vector<std::string> log = run.device.Log();
    // One line is the first FinishCommands, the other four are the second chunk's request,
    // submission, draw and finish. Had the 400 bytes not been consumed, the next command would
    // have been read out of the middle of them.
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
    // Room for 8 vertices and 8 indices, which the two quads below use up exactly: 4 + 4 of each.
    EXPECT_TRUE(device.BeginDynamicBatching(kPositionColor, stride, nullptr, 8, 8, GfxPrimitiveType::Quads));
    const uint16_t quadA[4] = {0, 1, 2, 3};
    const uint16_t quadB[4] = {4, 5, 6, 7};
    device.AppendToDynamicBatch(source, kPositionColor, 0, 4, quadA, 4, moved);
    // The second quad keeps the 10 in slot 12 and adds 100 in slot 13. With different matrices for
    // the two meshes, a client that mixed them up would submit other vertex bytes.
    moved.m_Data[13] = 100.0f;
    // The indices count from the start of the source mesh, not from the first vertex given: this
    // quad starts at vertex 4 and names 4 to 7. The batch has to renumber them when it joins the
    // meshes.
    device.AppendToDynamicBatch(source, kPositionColor, 4, 4, quadB, 4, moved);
    device.EndDynamicBatching(4);
    // Six vertices are exactly the two strips' 3 + 3, but ten indices are more than their six,
    // since joining separate strips into one takes extra indices between them.
    EXPECT_TRUE(
        device.BeginDynamicBatching(kPositionColor, stride, nullptr, 6, 10, GfxPrimitiveType::TriangleStrip));
    const uint16_t a[3] = {0, 1, 2};
    const uint16_t b[3] = {3, 4, 5};
    device.AppendToDynamicBatch(source, kPositionColor, 0, 3, a, 3, moved);
    device.AppendToDynamicBatch(source, kPositionColor, 3, 3, b, 3, moved);
    device.EndDynamicBatching(0);
    device.FinishCommands();
    return device.GetFrameStats();
}

// The log without the chunk requests: the client asks its render thread for the counts written,
// a device batching for itself asks for the counts it may write.
std::vector<std::string> WithoutChunkRequests(const std::vector<std::string>& log)
{
    std::vector<std::string> kept;
    // rfind with position 0 can match at the start of the line alone, so this is a prefix test.
    // The same idiom is used for the other log checks in these tests.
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
    // A guard against a hollow pass: if batching drew nothing at all, the direct and the client
    // logs would both be nearly empty and still equal.
    ASSERT_GE(expected.size(), 4u);
    // Two batches of two meshes each; every appended mesh counts as one batched draw call,
    // although its batch is drawn as one.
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

TEST(ThreadedDynamicVBO, DynamicBatchesAreFilledByTheRealDeviceItself)
{
    // The chunk requests included: the real device asks for what it may write, as it does directly.
    RecordingGfxDevice direct;
    // The log is not filtered here, so the counts in the AcquireChunk lines are compared too,
    // which the test above leaves out.
    DynamicBatches(direct);
    ExpectTheLogThroughEveryClient(direct.Log(), [](GfxDevice& device) { DynamicBatches(device); });
}

TEST(ThreadedDynamicVBO, AMeshOutsideItsBatchIsRefusedByTheClient)
{
    const BatchSourceMesh mesh(4);
    for (const bool threaded : {false, true})
    {
        ClientRun run(threaded, 4 << 10);
        GfxDevice& device = *run.client;
        device.ResetFrameStats();
        VertexChannelsInfo layout;
        const uint32_t stride = BuildDefaultVertexChannelsInfo(kBatchPositionColor, layout);
        // The batch holds at most 4 vertices and 3 indices. That is just enough for one of the two
        // meshes below, so a refused mesh that still used up indices would leave no room for the
        // good one.
        ASSERT_TRUE(device.BeginDynamicBatching(kBatchPositionColor, stride, nullptr, 4, 3,
                                                GfxPrimitiveType::Triangles));
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        const uint16_t outside[3] = {0, 1, 7};
        const uint16_t inside[3] = {1, 2, 3};
        // Vertices 0 to 3 are given, so index 7 points outside them. The mesh is refused whole,
        // including its two valid indices.
        device.AppendToDynamicBatch(mesh.source, kBatchPositionColor, 0, 4, outside, 3, identity);
        device.AppendToDynamicBatch(mesh.source, kBatchPositionColor, 1, 3, inside, 3, identity);
        device.EndDynamicBatching(0);
        device.FinishCommands();
        // The good mesh alone gives 1 draw call, 3 vertices and 1 triangle. Counting the refused
        // one as well would give 2, 7 and 2.
        EXPECT_EQ(device.GetFrameStats().dynamicBatchedDrawCalls, 1u) << "threaded=" << threaded;
        EXPECT_EQ(device.GetFrameStats().dynamicBatchedVertices, 3u);
        EXPECT_EQ(device.GetFrameStats().dynamicBatchedTriangles, 1u);
    }
}

namespace
{
// Buffer jobs under the device's own fences: one ended (twice: the second does nothing), one left
// to the frame's end, then compute-buffer jobs uploaded at the next frame's end.
void GeometryJobFrames(GfxDevice& device)
{
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* vb = device.CreateBuffer(desc);
    GfxBuffer* other = device.CreateBuffer(desc);
    desc.size = 16;
    GfxBuffer* ib = device.CreateBuffer(desc);
    // The instructions below point into this local array, so the jobs must be over before the
    // function returns. Ending the fences and the two frames sees to that.
    GeometryJobData records[4];
    for (uintptr_t i = 0; i < 4; ++i)
        records[i].userData = reinterpret_cast<void*>(0x10 * (i + 1));
    GeometryJobInstruction jobs[2];
    jobs[0].fence = device.CreateGeometryJobFence();
    // Offset 8 and 16 bytes come back in the log as "EndBufferWrite(buffer0, 8, [16 bytes". The
    // index offset on the next line is left at its default, which the log shows as 0.
    jobs[0].vertexBuffer = vb, jobs[0].vertexOffset = 8, jobs[0].vertexBytes = 16;
    jobs[0].indexBuffer = ib, jobs[0].indexBytes = 6;
    jobs[0].job = &records[0];
    jobs[1].fence = device.CreateGeometryJobFence();
    jobs[1].vertexBuffer = other, jobs[1].vertexOffset = 32, jobs[1].vertexBytes = 8;
    // No index buffer is set for this job, so ending it leaves one buffer write in the log where
    // the first job leaves two.
    jobs[1].job = &records[1];
    device.ScheduleGeometryJobs(FillGeometryJob, jobs, 2);
    device.EndGeometryJob(jobs[0].fence);
    device.EndGeometryJob(jobs[0].fence);
    // The value that stands for no fence is accepted as well and ends nothing; the job under
    // jobs[1] is still open after it.
    device.EndGeometryJob(kNoGeometryJobFence);
    // Ends the job whose fence was not ended by hand. Its write is therefore the third line of the
    // log, after both writes of the first job.
    device.EndGeometryJobFrame();
    ComputeBufferJobInstruction compute[2];
    for (int i = 0; i < 2; ++i)
    {
        compute[i].fence = device.CreateGeometryJobFence();
        compute[i].buffer = ComputeBufferID(7 + i);
        // Gives 8 bytes for buffer 7 and 12 bytes for buffer 8, the sizes looked for in the
        // SetComputeBufferData lines.
        compute[i].scratchBytes = uint32_t(8 + 4 * i);
        compute[i].job = &records[2 + i];
    }
    device.ScheduleComputeBufferJobs(FillGeometryJob, nullptr, compute, 2);
    // Ends the second job ahead of the first, which is left for the frame's end, so both ways of
    // finishing are covered for compute buffers too.
    device.EndGeometryJob(compute[1].fence);
    device.EndGeometryJobFrame();
    device.DeleteBuffer(vb);
    device.DeleteBuffer(other);
    device.DeleteBuffer(ib);
    device.FinishCommands();
}
} // namespace

TEST(ThreadedGeometryJobs, JobsThroughTheClientMapWriteAndEndAsOnTheDeviceItself)
{
    // The job system has to be up before the first job is scheduled and stay up through the client
    // runs, so it is torn down at the very end of the test.
    JobSystemCreateWithWorkers(2);
    RecordingGfxDevice direct;
    GeometryJobFrames(direct);
    const std::vector<std::string> expected = direct.Log();
    // The bytes the jobs wrote, unmapped where the device itself unmaps them.
    const auto logs = [&](const std::string& prefix)
    {
        return std::any_of(expected.begin(), expected.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    ASSERT_GE(expected.size(), 3u);
    // Buffers are numbered in the order they were created, not used: buffer0 is the first vertex
    // buffer, buffer1 the other one and buffer2 the index buffer, which was made third.
    EXPECT_EQ(expected[0].rfind("EndBufferWrite(buffer0, 8, [16 bytes", 0), 0u) << expected[0];
    EXPECT_EQ(expected[1].rfind("EndBufferWrite(buffer2, 0, [6 bytes", 0), 0u) << expected[1];
    EXPECT_EQ(expected[2].rfind("EndBufferWrite(buffer1, 32, [8 bytes", 0), 0u) << expected[2];
    // These two checks ask only that the uploads are somewhere in the log. Their place in it is
    // compared afterwards, when each client's log is held against the direct one.
    EXPECT_TRUE(logs("SetComputeBufferData(7, [8 bytes"));
    EXPECT_TRUE(logs("SetComputeBufferData(8, [12 bytes"));
    ExpectTheLogThroughEveryClient(expected, GeometryJobFrames);
    JobSystemDestroy();
}

TEST(ThreadedGeometryJobs, AFenceTheClientDidNotHandOutEndsNothing)
{
    for (const bool threaded : {false, true})
    {
        ClientRun run(threaded, 4 << 10);
        const GeometryJobFence fence = run.client->CreateGeometryJobFence();
        ASSERT_NE(fence, kNoGeometryJobFence);
        // Adding 1 << 24 leaves the low 24 bits, the index, as they are and changes the bits
        // above. If the index alone were compared, a stale fence could end the job that has since
        // taken over its slot.
        run.client->EndGeometryJob(fence + (1u << 24)); // another generation of the same index
        EXPECT_TRUE(IsGeometryJobFencePending(*run.client, fence));
        run.client->EndGeometryJob(fence);
        EXPECT_FALSE(IsGeometryJobFencePending(*run.client, fence));
        run.client->FinishCommands();
        // Making and ending fences with no job behind them leaves no trace on the device.
        EXPECT_EQ(run.device.Log(), (std::vector<std::string>{"FinishCommands()"}));
    }
}

TEST(ThreadedDynamicVBO, WithoutAThreadEveryStepReachesTheRealBuffer)
{
    ClientRun run(false, 0);
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(*run.client);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.AcquireChunk(4, 2, 0, 0, 5, &chunk));
    // The log is read right after the call, with no FinishCommands in between: without a thread
    // the request has already reached the device.
    EXPECT_EQ(run.device.Log(), (std::vector<std::string>{"AcquireChunk(4, 2, 0, 0, 5)"}));
    // An empty submission is passed on here and makes the second log line. Through a render thread
    // the same chunk would not be sent at all, as the first test of this group shows.
    vbo.SubmitChunk(chunk, 0, 0);
    EXPECT_EQ(run.device.LogSize(), 2u);
}

namespace
{
// The recording device with the generic dynamic buffer over its own buffers.
class GenericVBORecordingDevice : public RecordingGfxDevice
{
public:
    // The generic buffer is built on a reference to this device, so it is released here, while the
    // device is still whole, and not left to the base destructor.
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
    // Declared outside the inner block so that the client, which is connected to it, is destroyed
    // first. The log is read once the client is gone.
    GenericVBORecordingDevice device;
    {
        GfxDeviceClient client(kMemGfxDevice, threaded, threaded ? 64 << 10 : 0);
        EXPECT_TRUE(client.Connect(&device));
        DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(client);
        for (uint32_t frame = 1; frame <= 2; ++frame)
        {
            DynamicVBOChunkHandle chunk;
            EXPECT_TRUE(vbo.AcquireChunk(24, 4, 2, 6, 0, &chunk));
            // The EXPECT above does not stop the function, so without this check a failed request
            // would go on to copy into a null pointer.
            if (chunk.vertexData == nullptr || chunk.indexData == nullptr)
                break;
            // 24 bytes times 4 vertices are 96. The frame number is the seed, which gives the two
            // frames different bytes.
            std::memcpy(chunk.vertexData, BytePattern(96, frame).data(), 96);
            const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
            std::memcpy(chunk.indexData, indices, sizeof(indices));
            vbo.SubmitChunk(chunk, 4, 6);
            vbo.RenderChunk(chunk, 25, nullptr, 0);
            // Has to follow the frame's draw. It closes the frame for the dynamic buffer, and the
            // next chunk starts again at offset 0, which is what the draw counts in the two tests
            // below rely on.
            client.EndDynamicVBOFrame(frame);
        }
        client.FinishCommands();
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
    // Read as: indices from buffer1, vertices from buffer0 at stride 24, first index byte 0, 6
    // indices, base vertex 0, 4 vertices. A second frame placed behind the first would show other
    // offsets and leave the count at 1.
    for (const std::string& line : threaded)
        draws += line.rfind("DrawBuffers(buffer1, [buffer0/24], [{0 0 6 0 0 4}], decl0)", 0) == 0 ? 1 : 0;
    EXPECT_EQ(draws, 2u); // each frame's chunk from the buffers' start
}

TEST(ThreadedDynamicVBO, ChunksTheRenderThreadRestampsAreStillDrawnByTheClientsHandles)
{
    // The render thread's buffer stamps its chunks with the render frame, which here is far from
    // the main frame the client's handles carry: it takes new handles, and the draws recorded with
    // the client's handles must still find them.
    while (DynamicVBOMainFrameNumber() < 10)
        DynamicVBOFrameAdvance();
    {
        // A throwaway device and buffer whose one use is to move the render frame stamp. The stamp
        // is shared between buffers and outlasts this block, so the buffers made below start out
        // with it.
        RecordingGfxDevice other;
        GenericDynamicVBO away(other, GenericDynamicVBOMode::kAppend, 1024, 1024);
        away.NewFrame(DynamicVBOMainFrameNumber() + 100);
    }
    // Checks the setup itself: with equal numbers the test would pass without trying the case it
    // is for.
    ASSERT_NE(DynamicVBORenderFrameStamp(), DynamicVBOMainFrameNumber());
    const std::vector<std::string> direct = GenericChunkFrames(false);
    const std::vector<std::string> threaded = GenericChunkFrames(true);
    EXPECT_EQ(threaded, direct) << FirstDifference(threaded, direct);
    size_t draws = 0;
    for (const std::string& line : threaded)
        draws += line.rfind("DrawBuffers(buffer1, [buffer0/24], [{0 0 6 0 0 4}], decl0)", 0) == 0 ? 1 : 0;
    EXPECT_EQ(draws, 2u);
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
        // The numbers passed in are 1000 + seed * 8 + position, so their parity is that of the
        // position: a surface in the first place is made with true, one in the second with false.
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
    // The values stay in the tuple for the whole call, so parameters taken by reference refer to
    // live objects.
    std::apply([&](const auto&... value) { (device.*operation)(value...); }, values);
}

// Every plain command once, with distinct values, each above 255 (an int never travels in a byte).
void PlainCommandWorkload(GfxDevice& device)
{
    int seed = 1;
    // Collects the surfaces made as arguments. They are freed after the last command, since the
    // commands name them.
    std::vector<RenderSurfaceBase*> surfaces;
#define GFX_PLAIN_CALL(name)                                                                                 \
    CallPlainWithValues(                                                                                     \
        device, surfaces, &GfxDevice::name, seed++,                                                          \
        std::make_index_sequence<                                                                            \
            std::tuple_size_v<decltype(GfxRecordFields(std::declval<const GfxRecord::name&>()))>>{});
    // Runs the macro for every name on the list, in list order. The seed follows that order, so a
    // command inserted in the middle shifts the numbers of all later ones, and with them the two
    // lines checked by hand in the last test.
    RECORDING_ARGUMENT_LOGGED(GFX_PLAIN_CALL)
#undef GFX_PLAIN_CALL
    for (RenderSurfaceBase* surface : surfaces)
        device.DeallocRenderSurface(surface);
    device.FinishCommands();
}
} // namespace

TEST(GfxDeviceClient, CapabilitiesAreMirroredAtConnectionAndTheSeedAtFramesTheMainThreadRuns)
{
    ClientRun run(true, 64 << 10);
    // The number of queries made by the time the connection stands. The getters below must be
    // answered from the client's copies and leave it unchanged.
    const int asked = run.device.capabilityQueries.load();
    EXPECT_EQ(run.client->GetApiLevel(), 3);
    EXPECT_EQ(run.client->QueryDeviceLimit(), 96);
    EXPECT_EQ(run.client->GetDeviceHashSeed(), 7);
    EXPECT_EQ(run.client->GetDefaultVertexBuffer(0, 100).stride, 16u);
    EXPECT_EQ(run.client->GetDefaultVertexBuffer(1, 100).stride, 28u);
    EXPECT_EQ(run.client->GetDefaultVertexBuffer(2, 100).stride, 0u);
    EXPECT_EQ(run.client->GetRenderer(), run.device.GetRenderer());
    // Written straight into the device, behind the client's back, so that the client's copy and
    // the real value differ until the copy is taken again.
    run.device.hashSeed = 9;
    run.client->BeginFrame(); // recorded: the render thread owns the device, the mirror stays
    run.client->EndFrame();
    EXPECT_EQ(run.client->GetDeviceHashSeed(), 7);
    // Checked before the main thread takes the device over, because the frame it then runs itself
    // reads the seed afresh.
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
    // Not just a label: the error test builds the expected message from it, as the name, a space
    // and kGfxNoRenderThreadText. It has to match the operation named in the client's message
    // exactly.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work on
    // the device they are given.
    bool (*run)(GfxDevice& device);
};
// Two tests run this table and set its rules. With a device behind the client a case must add at
// least one log line and answer true; with no render thread to wait for it must report its error
// exactly once.
const SynchronousCase kSynchronousCases[] = {
    {"FinishCommands",
     [](GfxDevice& d)
     {
         d.FinishCommands();
         return true;
     }},
    {"CaptureScreenshot",
     [](GfxDevice& d)
     {
         uint8_t shot[16] = {};
         // The array starts out zeroed, so an answer of true with nothing written still fails on
         // shot[1], which has to be 9.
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
         // The program has been destroyed by now; its pointer is merely compared with null to tell
         // whether one was made.
         return program != nullptr;
     }},
};
} // namespace

TEST(GfxDeviceClient, AClientWhoseRenderThreadCannotStartUsesTheDeviceWithoutIt)
{
    RecordingGfxDevice device;
    LogCapture capture;
    ClientWhoseThreadCannotStart client(kMemGfxDevice, true, 64 << 10);
    // False says that there is no render thread, not that the client is unusable: the device stays
    // connected and the client falls back to calling it directly.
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
    // The fallback has to be complete. One operation that still tried to wait for the render
    // thread would report this text.
    EXPECT_EQ(capture.Count(kGfxNoRenderThreadText), 0u);
}

TEST(GfxDeviceClient, WithoutARenderThreadEverySynchronousWaitFailsWithAnError)
{
    // Threaded but never connected: nothing reads the ring, so nothing may wait for it.
    GfxDeviceClient client(kMemGfxDevice, true, 64 << 10);
    for (const SynchronousCase& c : kSynchronousCases)
    {
        // A new capture for each case, so that the count of 1 below belongs to this operation and
        // not to the ones before it.
        LogCapture capture;
        const bool answered = c.run(client);
        const std::string line = std::string(c.name) + " " + kGfxNoRenderThreadText;
        EXPECT_EQ(capture.Count(line.c_str()), 1u) << c.name;
        // These two cases pass on the operation's own result. The others return true whatever
        // happens, so for them the error line is the one thing to check.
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
            // The first round sends 0x00 to 0x05 and the second 0x10 to 0x16, so the rounds differ
            // in content as well as in length.
            for (int i = 0; i < 6 + round; ++i) // 6 and 7 bytes: padded in the stream
                values.push_back(uint8_t(0x10 * round + i));
            const GpuProgram* programs[2] = {&vertex, &fragment};
            GfxShaderStageBind binds[2];
            binds[0].parameters = &vertexLayout;
            binds[0].values = &values;
            binds[1].parameters = &fragmentLayout; // no values
            device.SetShadersMainThread(programs, binds, 2);
            // If the client had kept a pointer and not a copy, the render thread could read 0xEE
            // here, or freed memory after the end of the round, and the log would differ from the
            // direct one.
            std::memset(values.data(), 0xEE, values.size()); // gone as far as the caller knows
        }
        device.FinishCommands();
    };
    // Makes the expected log. It ignores its parameter and calls the threadable entry of the
    // direct device, since the main-thread entry that bindTwice uses is refused there.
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
        direct.FinishCommands();
    };
    toDirect(direct);
    const std::vector<std::string> expected = direct.Log();
    ASSERT_EQ(expected.size(), 3u);
    // Objects are numbered as the log first names them: the two programs are 0 and 1, their
    // layouts 2 and 3. The fragment stage was given no values, hence "none".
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
        // This text is what the device's main-thread entry reports, so a count of 0 shows that
        // neither mode went through it.
        EXPECT_EQ(capture.Count("Don't call SetShadersMainThread"), 0u);
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
        EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageFragment));
        EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageGeometry));
    }
    // The threaded binding was recorded, not run under an ownership exchange.
    ClientRun run(true, 64 << 10);
    // Taken after the connection, so that an ownership exchange made while connecting does not
    // count.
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
    // The active stages are asked for right after this call and before FinishCommands, so the
    // client has to keep them itself and cannot wait for the render thread to bind anything.
    run.client->SetShadersMainThread(programs, &bind, 1);
    EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageVertex));
    EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageFragment));
    EXPECT_TRUE(run.client->IsShaderActive(kGfxProgramStageHull));
    EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageDomain));
    // A null program in the same place clears what the previous binding marked.
    const GpuProgram* none[1] = {nullptr};
    run.client->SetShadersMainThread(none, &bind, 1);
    EXPECT_FALSE(run.client->IsShaderActive(kGfxProgramStageVertex));
    run.client->FinishCommands();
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
    // Uses the first 40 bytes of the same code and no name, so this program differs from the first
    // in both respects.
    ComputeProgramHandle unnamed = device.CreateComputeProgram(code.data(), 40, nullptr);
    device.PrepareComputeDispatch(program);
    device.DispatchComputeProgram(program, 2, 3, 4);
    device.DispatchComputeProgramIndirect(unnamed, 5, 16);
    // These calls are made through a client alone. Its log is compared with that of a direct run
    // without them, so one that slipped through to the device would show up as an extra line.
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
    // The third buffer goes by itself, through a pointer into the middle of the array. Destroying
    // takes any run of identifiers, not just the group they were created in.
    device.DestroyComputeConstantBuffers(1, buffers + 2);
    device.DestroyComputeProgram(program);
    // Destroying a program sets the caller's handle to 0, on the device itself as well as through
    // a client.
    EXPECT_EQ(program, 0);
    device.DestroyComputeProgram(unnamed);
    device.FinishCommands();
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
    // These are the device's numbers, not the client's, so the client has to translate its own
    // identifiers before a command runs. The device starts at 502 here after two programs, and at
    // 501 in the bindings test after one.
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
    // 48 bytes hold the first buffer's 16 at offset 0 and the second's 32 at offset 16. The third
    // has size 0 at offset 48, the end of the block, so it reads nothing.
    uint8_t block[48];
    uint32_t sizes[3] = {16, 32, 0};
    uint32_t offsets[3] = {0, 16, 48};
    int32_t bindings[3] = {0, -1, 4};
    GfxComputeResourceLists::Texture texture{31, 2, 3, -1};
    GfxComputeResourceLists::Buffer buffer{7, 1, -1, -1};
    // 0x80000001 has the top bit set and turns into -2147483647 as a signed number, which is how
    // the log prints it. It checks that such a value arrives unchanged.
    GfxComputeResourceLists::RandomWrite writes[2] = {{8, 0, 2, 0, 4}, {0, 32, int32_t(0x80000001u), -1, -1}};
    float uniform[4] = {1.5f, 2.5f, 3.5f, 4.5f};

    explicit ComputeBindings(uint8_t seed)
    {
        const std::vector<uint8_t> bytes = BytePattern(sizeof(block), seed);
        std::memcpy(block, bytes.data(), sizeof(block));
    }
    // The lists point into this object and own nothing, so they are valid only as long as it
    // lives.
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
    // The order is that of the log: prepare, uniform, constant buffers, resources, dispatch. That
    // makes five lines per dispatch, a number the tests below count on.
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
    // An identifier no device handed out. The direct device logs it as it stands, while a client
    // replaces it with 0.
    buffers[2] = 9999;
    ComputeShaderKernel kernel;
    std::vector<ComputeShaderCB> variantBuffers;
    std::vector<GfxComputeLooseUniform> loose;
    device.ResolveComputeProgramResources(program, kernel, variantBuffers, loose, true);
    // The list is read straight after the call, so the client has to wait for the answer and
    // cannot just queue the request.
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_EQ(loose[0].name, 77);
    EXPECT_EQ(loose[0].location, 3);
    // The bindings are temporaries that are gone when the statement ends, so a client has to copy
    // their block, uniform and lists while recording. The second dispatch uses other bytes and
    // mask 1 (bit 0) where the first has 3 (bits 0 and 1).
    DispatchWithBindings(device, program, buffers, ComputeBindings(1), 3u);
    DispatchWithBindings(device, program, buffers, ComputeBindings(2), 1u);
    device.DestroyComputeConstantBuffers(2, buffers);
    device.DestroyComputeProgram(program);
    device.FinishCommands();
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
    // Replaces the four digits and leaves the colon, so "9999:0@48->4" becomes "0:0@48->4".
    // Searching with the colon picks out the identifier and not digits elsewhere.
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
    // The resolve ran on a thread other than this one, although its answer was already here when
    // the call returned.
    EXPECT_FALSE(pthread_equal(run.device.lastResolveThread.load(), pthread_self()));
    run.client->DestroyComputeProgram(program);
    run.client->FinishCommands();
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
        // Gets the creations out of the way first, so that the size taken next marks a point at
        // which nothing is queued any more.
        run.client->FinishCommands();
        const size_t start = run.device.LogSize();
        ASSERT_TRUE(run.client->BeginRecording());
        // The bindings are destroyed at the end of this statement, long before the list is called,
        // so the recording needs its own copy of the data.
        DispatchWithBindings(*run.client, program, buffers, ComputeBindings(4), 3u);
        ThreadedDisplayList* list = run.client->EndRecording();
        ASSERT_NE(list, nullptr) << "a dispatch with its bindings is replayable";
        run.client->FinishCommands();
        // The one additional line is FinishCommands itself.
        EXPECT_EQ(run.device.LogSize(), start + 1) << "recording runs nothing";

        // A fresh device with the same program and buffers made in the same order hands out the
        // same numbers, so its five lines can be compared with the replay as text.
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
        // Given up while the two calls may still be waiting in the queue. They have to keep the
        // list alive until the render thread has replayed it.
        list->Release();
        run.client->FinishCommands();
        std::vector<std::string> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        twice.push_back("FinishCommands()");
        EXPECT_EQ(Tail(run.device.Log(), before), twice)
            << FirstDifference(Tail(run.device.Log(), before), twice);
        run.client->DestroyComputeConstantBuffers(2, buffers);
        run.client->DestroyComputeProgram(program);
        run.client->FinishCommands();
    }
}

namespace
{
void NamesAndBufferDraws(GfxDevice& device)
{
    // A real surface, because the client unwraps it to reach the device's own. The other objects
    // are fake pointers that are named in the log and not followed.
    RenderSurfaceBase* surface = device.AllocRenderSurface(true);
    device.SetTextureName(12, "atlas");
    device.SetBufferName(FakePointer<GfxBuffer*>(1), "quad vertices");
    // A missing name and an empty one must stay different on the way through: this one is logged
    // as "null", the program's below as nothing at all.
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
    // No index buffer and no ranges: a null range pointer is accepted as long as the count is 0.
    // The next test has the same pointer refused with a count of 1.
    device.DrawBuffers(nullptr, streams, 1, nullptr, 0, nullptr);
    device.DeallocRenderSurface(surface);
    device.FinishCommands();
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
    // The program is object1 although it was made from FakePointer 3, since objects are numbered
    // by first appearance in the log and the named buffer came before it.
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
    // One thing is wrong in each case: too many streams, a negative stream count, a negative range
    // count, a range promised by a null pointer, and too many ranges. The last passes a single
    // real range, so the count has to be refused before the ranges are read.
    const Case cases[] = {
        {5, &range, 1}, {-1, &range, 1}, {1, &range, -2}, {1, nullptr, 1}, {1, &range, 70000}};
    LogCapture capture;
    for (const Case& c : cases)
        run.client->DrawBuffers(nullptr, streams, c.streamCount, c.ranges, c.rangeCount, nullptr);
    run.client->FinishCommands();
    EXPECT_EQ(capture.Count("cannot be drawn"), 5u);
    // Nothing but the finish arrives: a refused draw is dropped on the client's side and leaves
    // nothing half written in the stream.
    EXPECT_EQ(run.device.Log(), (std::vector<std::string>{"FinishCommands()"}));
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
        // pthread_equal gives nonzero for the same thread, so this reads: created on the calling
        // thread exactly when the client has no render thread.
        EXPECT_EQ(pthread_equal(run.device.lastProgramThread.load(), pthread_self()) != 0, !threaded);
        run.client->AcquireThreadOwnership();
        EXPECT_NE(run.client->CreateGpuProgram(3, source, output), nullptr);
        EXPECT_NE(pthread_equal(run.device.lastProgramThread.load(), pthread_self()), 0); // the owner now
        // Destroyed while the main thread owns the device: at once, on the main thread.
        run.client->DestroyGpuProgram(program);
        EXPECT_NE(pthread_equal(run.device.lastDestroyThread.load(), pthread_self()), 0);
        run.client->ReleaseThreadOwnership();
        // Destroyed afterwards: on the thread that owns the device again.
        run.client->DestroyGpuProgram(program);
        // The destruction is queued again once ownership is released, so the thread that ran it
        // can be read only after this wait.
        run.client->FinishCommands();
        EXPECT_EQ(pthread_equal(run.device.lastDestroyThread.load(), pthread_self()) != 0, !threaded);
        const std::string made = "(" + RecordingGfxDevice::Bytes(bytes.data(), bytes.size()) + ")";
        // The first object the log names is the destroyed program.
        const std::string destroyed = "DestroyGpuProgram(object0)";
        // The state word comes first in both modes, which proves that the creation did not
        // overtake the command queued before it.
        EXPECT_EQ(run.device.Log(),
                  (std::vector<std::string>{"SetDeviceStateWord(1)", "CreateGpuProgram(2, " + made.substr(1),
                                            "CreateGpuProgram(3, " + made.substr(1), destroyed, destroyed,
                                            "FinishCommands()"}));
    }
}

TEST(GfxDeviceClient, PlainCommandsReachTheDeviceWithTheirArgumentsInEveryMode)
{
    RecordingGfxDevice direct;
    PlainCommandWorkload(direct);
    const std::vector<std::string> expected = direct.Log();
    // The commands alone, without the surfaces made and freed for them.
    std::vector<std::string> commands;
    // The text matches both AllocRenderSurface and DeallocRenderSurface lines. A plain command
    // whose name ended the same way would be dropped too, and the count below would then no longer
    // agree.
    for (const std::string& line : expected)
        if (line.find("RenderSurface(") == std::string::npos)
            commands.push_back(line);
// Expands the list of commands to 0 +1 +1 and so on, one for each name. The 1 added after it in
// the assertion is the FinishCommands line.
#define GFX_PLAIN_COUNT(name) +1
    ASSERT_EQ(commands.size(), size_t(0 RECORDING_ARGUMENT_LOGGED(GFX_PLAIN_COUNT)) + 1);
#undef GFX_PLAIN_COUNT
    // Two lines worked out by hand: the 11th command (its surface is the fourth made) and the 19th.
    EXPECT_EQ(commands[10], "AssignDepthSurfaceTempMemory(surface3, 1089, 1090, 1091, 1092, 1093)");
    // The 19th command has seed 19, and 1000 + 19 * 8 = 1152 is its first argument. A command
    // added to the list ahead of it moves both the position and the numbers.
    EXPECT_EQ(commands[18], "CopyComputeBufferCount(1152, 1153, 1154u)");
    ExpectTheLogThroughEveryClient(expected, [](GfxDevice& client) { PlainCommandWorkload(client); });
}
