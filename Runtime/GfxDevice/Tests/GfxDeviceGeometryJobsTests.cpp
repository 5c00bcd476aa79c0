// The device base's geometry jobs (buffer, compute-buffer and dynamic-VBO jobs, fences and the frame's
// end), dynamic batching on the device, the default vertex streams, the vertex copy of batches and
// compute skinning over a recording shader.
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinComputeShader.h"
#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/BatchSourceMesh.h"
#include "Runtime/GfxDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/LogCapture.h"

namespace
{
// Only the size is set; every other descriptor field keeps its default.
GfxBuffer* MakeBuffer(GfxDevice& device, uint32_t size)
{
    GfxBufferDesc desc;
    desc.size = size;
    return device.CreateBuffer(desc);
}

// Elements 12 to 14 are the last column of the column-major matrix, so Translation(10, 0, 0) adds
// 10 to x and leaves the axes as they are.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}

using SourceMesh = BatchSourceMesh;
constexpr uint32_t kPositionColor = kBatchPositionColor;

// Ties the job system's life to a block. Declare it before anything that schedules jobs: locals
// are destroyed in reverse order, so the workers then outlive their users.
struct JobSystemScope
{
    explicit JobSystemScope(int workers) { JobSystemCreateWithWorkers(workers); }
    ~JobSystemScope() { JobSystemDestroy(); }
};
} // namespace

// The two jobs share one vertex buffer with separate ranges, bytes 8 to 23 and 32 to 39, and only
// the first has an index range, bytes 0 to 5.
TEST(GeometryJobs, BufferJobsWriteMappedRangesAndEndOnce)
{
    MemoryGfxDevice device;
    GfxBuffer* vb = MakeBuffer(device, 64);
    GfxBuffer* ib = MakeBuffer(device, 32);
    GeometryJobData records[2];
    // The low byte of userData is the fill value: the checks below find 0x10 in the first job's
    // vertices and 0x11, one more, in its indices.
    records[0].userData = reinterpret_cast<void*>(uintptr_t(0x10));
    records[1].userData = reinterpret_cast<void*>(uintptr_t(0x20));
    GeometryJobInstruction jobs[2];
    jobs[0].fence = device.CreateGeometryJobFence();
    jobs[0].vertexBuffer = vb, jobs[0].vertexOffset = 8, jobs[0].vertexBytes = 16;
    jobs[0].indexBuffer = ib, jobs[0].indexOffset = 0, jobs[0].indexBytes = 6;
    jobs[0].job = &records[0];
    jobs[1].fence = device.CreateGeometryJobFence();
    jobs[1].vertexBuffer = vb, jobs[1].vertexOffset = 32, jobs[1].vertexBytes = 8;
    jobs[1].job = &records[1];
    device.ScheduleGeometryJobs(FillGeometryJob, jobs, 2);
    // Scheduling itself fills in the record, so the sizes can be read before the job is ended. A
    // job without an index buffer gets a null pointer and zero bytes.
    EXPECT_EQ(records[0].vertexBytes, 16u);
    EXPECT_EQ(records[1].indexData, nullptr);
    EXPECT_EQ(records[1].indexBytes, 0u);
    EXPECT_TRUE(IsGeometryJobFencePending(device, jobs[0].fence));
    // Drops what creating and mapping logged, so that the next check sees only the calls made by
    // ending the job.
    device.log.clear();
    device.EndGeometryJob(jobs[0].fence);
    // The vertex range is ended before the index range, each once and with its own byte count.
    EXPECT_EQ(device.log, (std::vector<std::string>{"EndBufferWrite(16)", "EndBufferWrite(6)"}));
    EXPECT_FALSE(IsGeometryJobFencePending(device, jobs[0].fence));
    device.EndGeometryJob(jobs[0].fence); // already ended: nothing
    EXPECT_EQ(device.log.size(), 2u);
    device.EndGeometryJob(jobs[1].fence);
    const std::vector<uint8_t>& v = device.memory[vb];
    for (size_t i = 0; i < v.size(); ++i)
    {
        // Every byte of the buffer is compared, so a write that strays into the gap from 24 to 31
        // fails as surely as a missing one.
        const uint8_t expected = (i >= 8 && i < 24) ? 0x10 : (i >= 32 && i < 40) ? 0x20 : 0;
        ASSERT_EQ(v[i], expected) << "byte " << i;
    }
    // Byte 5 is the last of the six index bytes and byte 6 the first one beyond them.
    EXPECT_EQ(device.memory[ib][5], 0x11);
    EXPECT_EQ(device.memory[ib][6], 0);
}

// Covers both ways a range can fail to map: 8 + 16 = 24 runs past a buffer of 16 bytes, while 0 +
// 8 fits but the device declines it. In either case the record must end up with a null pointer and
// a size of zero.
TEST(GeometryJobs, UnmappableRangesGiveTheJobNothingToWrite)
{
    MemoryGfxDevice device;
    GfxBuffer* vb = MakeBuffer(device, 16);
    struct Case
    {
        const char* name;
        uint32_t offset;
        uint32_t bytes;
        bool refuse;
    };
    for (const Case& c : {Case{"past the end", 8, 16, false}, Case{"refused by the device", 0, 8, true}})
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        device.refuseWrites = c.refuse;
        GeometryJobData record;
        record.userData = reinterpret_cast<void*>(uintptr_t(0x33));
        GeometryJobInstruction job;
        // The fence is still used up by a job that could not be mapped, and it must still be
        // possible to end it.
        job.fence = device.CreateGeometryJobFence();
        job.vertexBuffer = vb, job.vertexOffset = c.offset, job.vertexBytes = c.bytes;
        job.job = &record;
        device.ScheduleGeometryJobs(FillGeometryJob, &job, 1);
        EXPECT_EQ(record.vertexData, nullptr);
        EXPECT_EQ(record.vertexBytes, 0u);
        device.log.clear();
        device.EndGeometryJob(job.fence);
        EXPECT_TRUE(device.log.empty()); // nothing mapped, nothing to end
        // Both cases use the same buffer, so this also shows that the earlier one left nothing
        // behind.
        EXPECT_EQ(device.memory[vb], std::vector<uint8_t>(16, 0));
    }
}

// A fence must come from CreateGeometryJobFence and can carry one job. Breaking either rule logs a
// message and leaves the caller's record untouched.
TEST(GeometryJobs, FencesNotPendingOrUsedTwiceAreRefused)
{
    MemoryGfxDevice device;
    GfxBuffer* vb = MakeBuffer(device, 16);
    GeometryJobData record;
    GeometryJobInstruction job;
    job.vertexBuffer = vb, job.vertexBytes = 4;
    job.job = &record;
    {
        LogCapture capture;
        job.fence = 0x01000005; // never handed out
        device.ScheduleGeometryJobs(FillGeometryJob, &job, 1);
        EXPECT_TRUE(capture.Contains("is not pending"));
        // A null function shows that the record was never filled in, so the instruction was
        // rejected before any set-up.
        EXPECT_EQ(record.function, nullptr);
    }
    job.fence = device.CreateGeometryJobFence();
    device.ScheduleGeometryJobs(FillGeometryJob, &job, 1);
    {
        LogCapture capture;
        GeometryJobData second;
        // Same fence and same range but a record of its own, so a change made by the refused call
        // would show in `second` and not be hidden by the first job's values.
        GeometryJobInstruction again = job;
        again.job = &second;
        device.ScheduleGeometryJobs(FillGeometryJob, &again, 1);
        EXPECT_TRUE(capture.Contains("already has a job"));
        EXPECT_EQ(second.vertexData, nullptr);
    }
    // The refused second use must leave the first job in place, so its fence is ended in the
    // normal way.
    device.EndGeometryJob(job.fence);
}

// Compute-buffer jobs write into scratch memory, which reaches the buffer only when the job ends.
// Here the end of the frame does that for both jobs, with no EndGeometryJob call.
TEST(GeometryJobs, ComputeBufferJobsUploadTheirScratchWhenEnded)
{
    MemoryGfxDevice device;
    GeometryJobData records[2];
    records[0].userData = reinterpret_cast<void*>(uintptr_t(0x41));
    records[1].userData = reinterpret_cast<void*>(uintptr_t(0x42));
    ComputeBufferJobInstruction jobs[2];
    for (int i = 0; i < 2; ++i)
    {
        jobs[i].fence = device.CreateGeometryJobFence();
        // Job 0 fills 24 bytes for buffer 7 and job 1 fills 32 bytes for buffer 8; the differing
        // sizes would expose swapped uploads.
        jobs[i].buffer = 7 + i;
        jobs[i].scratchBytes = 24 + 8 * i;
        jobs[i].job = &records[i];
    }
    // These are static because the callback below is a lambda without captures and can reach no
    // locals. The count is reset since statics keep their value if the test is repeated in one
    // process.
    static GeometryJobData* posted[3];
    static int postedCount;
    postedCount = 0;
    // The callback must run once for each job, in order, with that job's record. The remainder by
    // 3 keeps a surplus call inside the array, so the count check reports it instead of memory
    // being overwritten.
    device.ScheduleComputeBufferJobs(
        FillGeometryJob, [](const JobFence&, GeometryJobData* job) { posted[postedCount++ % 3] = job; }, jobs,
        2);
    ASSERT_EQ(postedCount, 2);
    EXPECT_EQ(posted[0], &records[0]);
    EXPECT_EQ(posted[1], &records[1]);
    // The scratch memory handed to a job starts on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(records[0].vertexData) % 16, 0u);
    EXPECT_TRUE(device.compute.empty()); // nothing before the end
    device.EndGeometryJobFrame();
    ASSERT_EQ(device.compute.size(), 2u);
    EXPECT_EQ(device.compute[7], std::vector<uint8_t>(24, 0x41));
    EXPECT_EQ(device.compute[8], std::vector<uint8_t>(32, 0x42));
    EXPECT_FALSE(IsGeometryJobFencePending(device, jobs[0].fence));
    EXPECT_FALSE(IsGeometryJobFencePending(device, jobs[1].fence));
}

// Six fences are handed out: five with jobs, one of them ended early, and one without a job. The
// frame's end must deal with all three situations.
TEST(GeometryJobs, FrameEndEndsEveryJobAndResetsTheFences)
{
    MemoryGfxDevice device;
    GfxBuffer* vb = MakeBuffer(device, 256);
    std::vector<GeometryJobData> records(5);
    std::vector<GeometryJobInstruction> jobs(5);
    for (uint32_t i = 0; i < 5; ++i)
    {
        jobs[i].fence = device.CreateGeometryJobFence();
        jobs[i].vertexBuffer = vb, jobs[i].vertexOffset = i * 16, jobs[i].vertexBytes = 16;
        jobs[i].job = &records[i];
    }
    // This fence never gets a job, yet it must stop being pending at the frame's end like the
    // others.
    const GeometryJobFence unused = device.CreateGeometryJobFence();
    device.ScheduleGeometryJobs(FillGeometryJob, jobs.data(), 5);
    device.EndGeometryJob(jobs[2].fence);
    device.log.clear();
    device.EndGeometryJobFrame();
    // Each job has only a vertex range, so each contributes one log entry; the job ended by hand
    // must not be ended again.
    EXPECT_EQ(device.log.size(), 4u); // the other four unmapped
    EXPECT_FALSE(IsGeometryJobFencePending(device, unused));
    EXPECT_GE(GetGeometryJobTableSize(device), 6u);
}

namespace
{
// A dynamic-VBO job group: each entry writes its index into its vertices and indices.
struct ChunkJobs
{
    // The scheduler is given a pointer into this vector and stores each entry's data pointers and
    // chunk offsets there, so the vector must not be resized until its group has completed.
    std::vector<DynamicVBOGeometryJobEntry> entries;
    // Atomic because the completion callback may run on a worker thread while the test thread
    // holds the object.
    std::atomic<int> completions{0};
};
// Entry 2 fills its vertices with the byte 0xA2 and its indices with 200, 201 and so on, so any
// byte in the chunk can be traced to its writer. Entries run in parallel, and each touches only
// its own ranges. The null checks cover entries without vertices or indices and groups whose chunk
// was refused.
void WriteEntry(void* userData, unsigned index)
{
    DynamicVBOGeometryJobEntry& e = static_cast<ChunkJobs*>(userData)->entries[index];
    if (e.vertexData != nullptr)
        std::memset(e.vertexData, int(0xA0 + index), size_t(e.vertexCount) * e.vertexStride);
    if (e.indexData != nullptr)
        for (uint32_t i = 0; i < e.indexCount; ++i)
            static_cast<uint16_t*>(e.indexData)[i] = uint16_t(index * 100 + i);
}
void CompleteJobs(void* userData)
{
    ++static_cast<ChunkJobs*>(userData)->completions;
}
} // namespace

// Three entries are packed into one chunk: one of stride 12, an empty one, and one of stride 16
// that forces a gap. The test then follows the chunk from acquiring through submitting to
// rendering.
TEST(GeometryJobs, DynamicVBOJobsShareOneChunkAtStrideAlignedOffsets)
{
    MemoryGfxDevice device;
    ChunkJobs jobs;
    jobs.entries.resize(3);
    jobs.entries[0].vertexCount = 3, jobs.entries[0].vertexStride = 12, jobs.entries[0].indexCount = 3;
    jobs.entries[1].vertexCount = 0, jobs.entries[1].vertexStride = 12, jobs.entries[1].indexCount = 0;
    jobs.entries[2].vertexCount = 2, jobs.entries[2].vertexStride = 16, jobs.entries[2].indexCount = 5;
    DynamicVBOChunkHandle chunk;
    JobFence fence = device.ScheduleDynamicVBOGeometryJob(
        WriteEntry, CompleteJobs, &jobs, jobs.entries.data(), 3, GfxPrimitiveType::Triangles, &chunk);
    SyncFence(fence);
    // Completion runs once for the whole group, not once for each of the three entries.
    EXPECT_EQ(jobs.completions.load(), 1);
    // 36 bytes, then 48 (36 rounded up to 16) + 32 = 80 bytes: 7 vertices of 12; 8 indices.
    ASSERT_EQ(device.log.at(0), "AcquireChunk(12, 7, 2, 8, 0)");
    EXPECT_EQ(jobs.entries[1].vertexData, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(jobs.entries[2].vertexData) - static_cast<uint8_t*>(chunk.vertexData),
              48);
    // Counted in the chunk's stride of 12, byte 48 is vertex 4; in the entry's own stride of 16 it
    // would be vertex 3.
    EXPECT_EQ(jobs.entries[2].chunkFirstVertex, 4u);
    // The three indices of entry 0 come first and the empty entry adds none.
    EXPECT_EQ(jobs.entries[2].chunkFirstIndex, 3u);
    // Drawing is what submits the pending chunk, so the submit is logged just before the render.
    // The 9 in the render entry is the channel mask passed here.
    device.DrawDynamicVBOGeometryJobChunk(kPositionColor, nullptr, 0);
    EXPECT_EQ(device.log.at(1), "SubmitChunk(1, 7, 8)");
    EXPECT_EQ(device.log.at(2), "RenderChunk(1, 9, 0)");
    // The indices are stored exactly as the jobs wrote them; nothing adds chunkFirstVertex to
    // them.
    EXPECT_EQ(device.Indices(0), (std::vector<uint16_t>{0, 1, 2, 200, 201, 202, 203, 204}));
    const std::vector<uint8_t> v = device.Vertices<uint8_t>(0);
    // Bytes 35 and 48 are the edges of the gap between the entries, and 79 is the last byte of the
    // second one: 48 + 2 * 16 - 1.
    EXPECT_EQ(v[35], 0xA0);
    EXPECT_EQ(v[36], 0xCD); // the alignment gap stays untouched
    EXPECT_EQ(v[48], 0xA2);
    EXPECT_EQ(v[79], 0xA2);
    device.EndGeometryJobFrame(); // released already: nothing more
    EXPECT_EQ(device.log.size(), 3u);
}

// A handle lets a group's chunk be drawn after another group has been scheduled. The returned
// fences are ignored on purpose: the device waits for a group itself before it submits that
// group's chunk.
TEST(GeometryJobs, EachGroupKeepsItsChunkAndDrawsItByHandle)
{
    MemoryGfxDevice device;
    ChunkJobs first, second;
    first.entries.resize(1);
    first.entries[0].vertexCount = 4, first.entries[0].vertexStride = 16, first.entries[0].indexCount = 6;
    second.entries.resize(1);
    second.entries[0].vertexCount = 3, second.entries[0].vertexStride = 12;
    // Each handle is filled in by its schedule call and is later the only link from a draw to its
    // group.
    DynamicVBOChunkHandle a, b;
    device.ScheduleDynamicVBOGeometryJob(WriteEntry, CompleteJobs, &first, first.entries.data(), 1,
                                         GfxPrimitiveType::Triangles, &a);
    device.ScheduleDynamicVBOGeometryJob(WriteEntry, CompleteJobs, &second, second.entries.data(), 1,
                                         GfxPrimitiveType::Triangles, &b);
    // The second call ended the first chunk.
    ASSERT_EQ(device.log.size(), 3u);
    EXPECT_EQ(device.log[1], "SubmitChunk(1, 4, 6)");
    DynamicVBODrawParams draw;
    draw.vertexStride = 16, draw.vertexCount = 4, draw.indexSize = 2, draw.indexCount = 6;
    device.log.clear();
    // The first chunk is drawn as it is; the pending second one is waited for and submitted first.
    DrawDynamicVBOGeometryJobChunk(device, a, kPositionColor, &draw, 1);
    // Starting again from the defaults clears the index size and count of the first draw, since
    // the second chunk has no indices.
    draw = DynamicVBODrawParams();
    draw.vertexStride = 12, draw.vertexCount = 3;
    DrawDynamicVBOGeometryJobChunk(device, b, kPositionColor, &draw, 1);
    ASSERT_EQ(device.log.size(), 3u);
    EXPECT_EQ(device.log[0], "DrawRanges(1, decl, 1)");
    EXPECT_EQ(device.log[1], "SubmitChunk(2, 3, 0)");
    EXPECT_EQ(device.log[2], "DrawRanges(2, decl, 1)");
    // Both chunks were submitted: the frame's end finds nothing left.
    device.EndGeometryJobFrame();
    EXPECT_EQ(device.log.size(), 3u);
    // One completion for each group. The counters can be read without a sync because both chunks
    // have been submitted by now, which waits for their jobs.
    EXPECT_EQ(first.completions.load() + second.completions.load(), 2);
}

// Only one chunk is pending at a time, so a new schedule call first submits the old one. This must
// hold even when the new chunk is then refused.
TEST(GeometryJobs, ARefusedChunkRunsNoJobAndTheNextCallReleasesThePendingOne)
{
    MemoryGfxDevice device;
    ChunkJobs jobs;
    jobs.entries.resize(1);
    jobs.entries[0].vertexCount = 4, jobs.entries[0].vertexStride = 8;
    // The chunk handle is optional; with null the chunk can still be drawn as the pending one.
    device.ScheduleDynamicVBOGeometryJob(WriteEntry, CompleteJobs, &jobs, jobs.entries.data(), 1,
                                         GfxPrimitiveType::Points, nullptr);
    device.log.clear();
    device.refuseChunks = true;
    JobFence fence = device.ScheduleDynamicVBOGeometryJob(
        WriteEntry, CompleteJobs, &jobs, jobs.entries.data(), 1, GfxPrimitiveType::Points, nullptr);
    // A default fence means that there is no job to wait for.
    EXPECT_EQ(fence, JobFence());
    // The first chunk was released before the second was asked for.
    ASSERT_EQ(device.log.size(), 2u);
    EXPECT_EQ(device.log[0], "SubmitChunk(1, 4, 0)");
    // The pointer set by the first group must be cleared, otherwise the entry would still point
    // into a chunk that has been submitted.
    EXPECT_EQ(jobs.entries[0].vertexData, nullptr);
    // The second completion belongs to the refused group: no entry job ran, but the callback still
    // does, so a caller can rely on it for clean-up.
    EXPECT_EQ(jobs.completions.load(), 2);
    LogCapture capture;
    // The refusal leaves no pending chunk, so the draw logs a message and does nothing else.
    device.DrawDynamicVBOGeometryJobChunk(1, nullptr, 0);
    EXPECT_TRUE(capture.Contains("no chunk"));
}

namespace
{
// Returns the chunk's vertex bytes followed by its index bytes, so one comparison covers both.
std::vector<uint8_t> RunChunkJobsAtWorkers(int workers)
{
    // Comes before the device and the entries, so the workers are shut down last.
    JobSystemScope jobSystem(workers);
    MemoryGfxDevice device;
    ChunkJobs jobs;
    jobs.entries.resize(64);
    for (uint32_t i = 0; i < 64; ++i)
    {
        // Vertex counts run from 1 to 7 and index counts from 0 to 12, so the offsets are
        // irregular and every fifth entry has no indices.
        jobs.entries[i].vertexCount = 1 + i % 7;
        jobs.entries[i].vertexStride = 20;
        jobs.entries[i].indexCount = 3 * (i % 5);
    }
    JobFence fence = device.ScheduleDynamicVBOGeometryJob(
        WriteEntry, CompleteJobs, &jobs, jobs.entries.data(), 64, GfxPrimitiveType::Triangles, nullptr);
    SyncFence(fence);
    // Submits the chunk, which nothing has drawn, before its contents are read.
    device.EndGeometryJobFrame();
    std::vector<uint8_t> bytes = device.chunks.at(0).vertices;
    bytes.insert(bytes.end(), device.chunks[0].indices.begin(), device.chunks[0].indices.end());
    return bytes;
}
} // namespace

// Each entry's place in the chunk depends on the entries before it and not on which worker runs
// first, so the number of workers must not show in the bytes.
TEST(GeometryJobs, ChunkBytesAreTheSameAtOneAndFourWorkers)
{
    const std::vector<uint8_t> one = RunChunkJobsAtWorkers(1);
    const std::vector<uint8_t> four = RunChunkJobsAtWorkers(4);
    // Two empty results would compare equal, so an empty one has to fail first.
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, four);
}

// Two quads with different matrices are merged into one draw. Their vertices are transformed while
// being copied, and their indices are turned into triangles when the batch ends up in the chunk.
TEST(DynamicBatching, QuadsBecomeTrianglesWithTransformedVertices)
{
    MemoryGfxDevice device;
    SourceMesh mesh(8);
    VertexChannelsInfo layout;
    const uint32_t stride = BuildDefaultVertexChannelsInfo(kPositionColor, layout);
    ASSERT_EQ(stride, 16u);
    // Asks for 8 quad indices, but the chunk is acquired with 12: two quads of 4 become two times
    // 6 triangle indices.
    ASSERT_TRUE(device.BeginDynamicBatching(kPositionColor, stride, nullptr, 8, 8, GfxPrimitiveType::Quads));
    EXPECT_EQ(device.log.at(0), "AcquireChunk(16, 8, 2, 12, 0)");
    const uint16_t quadA[4] = {0, 1, 2, 3};
    const uint16_t quadB[4] = {4, 5, 6, 7};
    device.AppendToDynamicBatch(mesh.source, kPositionColor, 0, 4, quadA, 4, Translation(10, 0, 0));
    device.AppendToDynamicBatch(mesh.source, kPositionColor, 4, 4, quadB, 4, Translation(0, 100, 0));
    device.EndDynamicBatching(4);
    ASSERT_EQ(device.log.size(), 4u);
    EXPECT_EQ(device.log[1], "SubmitChunk(1, 8, 12)");
    // The 4 is the argument of EndDynamicBatching, passed on as the matrix type.
    EXPECT_EQ(device.log[2], "SetWorldMatrixAndType(0.000000, 4)");
    EXPECT_EQ(device.log[3], "RenderChunk(1, 9, 0)");
    EXPECT_EQ(device.Indices(0), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // A vertex is 16 bytes, or four floats, so v[4 * n + c] is component c of vertex n. Slot 3
    // holds the packed colour and must not be read as a number.
    const std::vector<float> v = device.Vertices<float>(0);
    EXPECT_EQ(v[0], 10.0f); // vertex 0 moved by (10, 0, 0)
    // The source mesh has y = 2 * n, and the first matrix moves only x, so vertex 1 keeps y = 2.
    EXPECT_EQ(v[4 * 1 + 1], 2.0f);
    EXPECT_EQ(v[4 * 5 + 0], 5.0f);   // vertex 5 of the second mesh
    EXPECT_EQ(v[4 * 5 + 1], 110.0f); // 2 * 5 + 100
    uint8_t colour[4];
    // The colour is copied out as bytes because its bits do not form a meaningful float.
    std::memcpy(colour, &v[4 * 6 + 3], 4);
    EXPECT_EQ(colour[0], 6);
    EXPECT_EQ(colour[3], 255);
    const GfxDeviceStats& stats = device.GetFrameStats();
    // One batch reaches the device for two appended meshes; triangles are counted after
    // conversion, two for each quad.
    EXPECT_EQ(stats.batches, 1u);
    EXPECT_EQ(stats.dynamicBatchedDrawCalls, 2u);
    EXPECT_EQ(stats.dynamicBatchedTriangles, 4u);
    EXPECT_EQ(stats.dynamicBatchedVertices, 8u);
}

// Joining repeats the last index written and the first new one, which gives triangles without
// area. The repeat at the end of an odd strip keeps the total even, so the next strip starts at an
// even position and keeps its winding.
TEST(DynamicBatching, StripsAreJoinedWithDegenerateTriangles)
{
    MemoryGfxDevice device;
    SourceMesh mesh(6);
    // Two strips of three: 3 + 1 (odd) for the first, 2 (join) + 3 + 1 for the second.
    ASSERT_TRUE(
        device.BeginDynamicBatching(kPositionColor, 16, nullptr, 6, 10, GfxPrimitiveType::TriangleStrip));
    const uint16_t a[3] = {0, 1, 2};
    const uint16_t b[3] = {3, 4, 5};
    device.AppendToDynamicBatch(mesh.source, kPositionColor, 0, 3, a, 3, Translation(0, 0, 0));
    device.AppendToDynamicBatch(mesh.source, kPositionColor, 3, 3, b, 3, Translation(0, 0, 0));
    device.EndDynamicBatching(0);
    EXPECT_EQ(device.Indices(0), (std::vector<uint16_t>{0, 1, 2, 2, 2, 3, 3, 4, 5, 5}));
    // Ten strip indices make 10 - 2 = 8 triangles, the degenerate ones included.
    EXPECT_EQ(device.GetFrameStats().dynamicBatchedTriangles, 8u);
}

// Each case breaks one limit with the others respected: 4 vertices against room for 3, vertices 2
// to 4 of a source that has 4, and index 9 in a mesh of 3. The append must leave the batch as it
// was.
TEST(DynamicBatching, MeshesThatDoNotFitOrReachOutsideTheirDataAreSkipped)
{
    MemoryGfxDevice device;
    SourceMesh mesh(4);
    const uint16_t tri[3] = {0, 1, 2};
    const uint16_t bad[3] = {0, 1, 9};
    struct Case
    {
        const char* name;
        uint32_t first;
        uint32_t count;
        const uint16_t* indices;
        const char* message;
    };
    for (const Case& c : {Case{"too many vertices", 0, 4, tri, "do not fit"},
                          Case{"past the source", 2, 3, tri, "outside its vertex data"},
                          Case{"index outside the mesh", 0, 3, bad, "outside the mesh's vertices"}})
    {
        SCOPED_TRACE(c.name);
        device.log.clear();
        // With the list emptied, each case's chunk is number 1 again, which the submit check
        // relies on.
        device.chunks.clear();
        ASSERT_TRUE(
            device.BeginDynamicBatching(kPositionColor, 16, nullptr, 3, 3, GfxPrimitiveType::Triangles));
        LogCapture capture;
        device.AppendToDynamicBatch(mesh.source, kPositionColor, c.first, c.count, c.indices, 3,
                                    Translation(0, 0, 0));
        EXPECT_TRUE(capture.Contains(c.message));
        device.EndDynamicBatching(0);
        EXPECT_EQ(device.log.at(1), "SubmitChunk(1, 0, 0)");
        EXPECT_EQ(device.log.size(), 3u); // submitted empty, nothing rendered
    }
}

// After a failed begin, callers may still append and end: both must do nothing. The single log
// entry is the refused request itself.
TEST(DynamicBatching, WithoutAChunkNothingHappens)
{
    MemoryGfxDevice device;
    device.refuseChunks = true;
    SourceMesh mesh(3);
    const uint16_t tri[3] = {0, 1, 2};
    EXPECT_FALSE(device.BeginDynamicBatching(kPositionColor, 16, nullptr, 3, 3, GfxPrimitiveType::Triangles));
    device.AppendToDynamicBatch(mesh.source, kPositionColor, 0, 3, tri, 3, Translation(0, 0, 0));
    device.EndDynamicBatching(0);
    EXPECT_EQ(device.log.size(), 1u);
    EXPECT_EQ(device.GetFrameStats().batches, 0u);
}

// Each kind of default stream is one buffer that repeats a fixed vertex and is shared between
// requests. Five vertices of kind 1 round up to 8, so the buffer has 8 * 28 = 224 bytes.
TEST(DefaultVertexStreams, GrowToAPowerOfTwoAndHoldTheDefaultVertex)
{
    MemoryGfxDevice device;
    VertexStreamSource stream = device.GetDefaultVertexBuffer(1, 5);
    ASSERT_NE(stream.buffer, nullptr);
    EXPECT_EQ(stream.stride, 28u);
    EXPECT_EQ(stream.buffer->desc.size, 8u * 28u);
    float vertex[7];
    // Reads vertex 7, the last one, to show that the buffer is filled to its rounded size and not
    // just for the five vertices asked for.
    std::memcpy(vertex, device.memory[stream.buffer].data() + 7 * 28, 28);
    EXPECT_EQ(std::vector<float>(vertex, vertex + 7), (std::vector<float>{0, 0, -1, 1, 0, 0, -1}));
    EXPECT_EQ(device.GetDefaultVertexBuffer(1, 8).buffer, stream.buffer); // big enough
    // A request for no vertices still gives a usable buffer for this kind.
    VertexStreamSource kind0 = device.GetDefaultVertexBuffer(0, 0);
    ASSERT_NE(kind0.buffer, nullptr);
    EXPECT_EQ(kind0.buffer->desc.size, 16u);
    const uint8_t expected[16] = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(device.memory[kind0.buffer], std::vector<uint8_t>(expected, expected + 16));
    EXPECT_EQ(device.GetDefaultVertexBuffer(2, 1).buffer, nullptr);
    // The caps are global to the process, so they are saved here and put back before other tests
    // can see the change.
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().hasZeroStrideVertexStreams = true;
    // With a stride of zero every vertex reads the same data, so the count of 1000 no longer
    // matters.
    EXPECT_EQ(device.GetDefaultVertexBuffer(1, 1000).stride, 0u);
    GetGraphicsCaps() = saved;
    ReleaseDefaultVertexBuffers(device);
    EXPECT_EQ(device.memory.size(), 0u);
}

// Output follows the channel mask, not the source layout: 3 floats of position, 3 of normal and 2
// of texture coordinate make the 8 floats of a vertex. Channels missing from the source are
// written as zero.
TEST(AppendVertices, TransformsNormalsAndFillsMissingChannels)
{
    // Source: position and normal (floats); asked for position, normal and texture coordinate 0.
    float source[2][6] = {{1, 0, 0, 0, 0, 2}, {0, 1, 0, 3, 0, 0}};
    DynamicBatchSource src;
    src.vertexData = reinterpret_cast<const uint8_t*>(source);
    src.vertexStride = 24;
    src.vertexCount = 2;
    // In a channel's bytes, 1 is the offset, 2 the format and 3 the number of components. The
    // position sits at offset 0, so only the normal sets an offset, 12, just after three floats.
    src.channels.channels[0][2] = uint8_t(VertexFormat::kFloat), src.channels.channels[0][3] = 3;
    src.channels.channels[1][1] = 12, src.channels.channels[1][2] = uint8_t(VertexFormat::kFloat);
    src.channels.channels[1][3] = 3;
    const uint32_t mask = 1u | 2u | (1u << 4);
    Matrix4x4f scale;
    Matrix4x4fSetIdentity(scale);
    scale.m_Data[0] = 2.0f; // x doubled
    float out[2][8];
    // Fills the output with a value that is not zero, so the zeros expected for the texture
    // coordinates must have been written.
    std::memset(out, 0xFF, sizeof(out));
    ASSERT_EQ(AppendVertices(reinterpret_cast<uint8_t*>(out), mask, src, 0, 2, scale), 2u);
    EXPECT_EQ(out[0][0], 2.0f);
    EXPECT_EQ(out[0][5], 1.0f); // (0, 0, 2) renormalised
    EXPECT_EQ(out[1][3], 1.0f); // (3, 0, 0) doubled, renormalised
    EXPECT_EQ(out[1][6], 0.0f); // no texture coordinates in the source
    EXPECT_EQ(out[1][7], 0.0f);
    // Vertices 1 and 2 are asked for but the source ends at 1, so nothing is appended, not even
    // the one that exists.
    EXPECT_EQ(AppendVertices(reinterpret_cast<uint8_t*>(out), mask, src, 1, 2, scale), 0u);
}

namespace
{
// Writes what the skinning asks of it.
class RecordingComputeShader final : public GfxBuiltinComputeShader
{
public:
    // The property identifiers are dropped here and in the setters below, so the tests check the
    // order and kernel of the calls but not which name each buffer is bound to.
    void SetInt(int, int32_t value) override { calls.push_back("int " + std::to_string(value)); }
    void SetComputeBuffer(int kernel, int, ComputeBufferID buffer) override
    {
        calls.push_back("bones k" + std::to_string(kernel) + " " + std::to_string(buffer));
    }
    void SetGfxBuffer(int kernel, int, GfxBuffer*) override
    {
        calls.push_back("buffer k" + std::to_string(kernel));
    }
    void Dispatch(int kernel, uint32_t x, uint32_t y, uint32_t z) override
    {
        calls.push_back("dispatch k" + std::to_string(kernel) + " " + std::to_string(x) + "x" +
                        std::to_string(y) + "x" + std::to_string(z));
    }
    std::vector<std::string> calls;
};
// The loader is a lambda without captures, so the shader has to be reachable through a global.
RecordingComputeShader* g_Shader = nullptr;
} // namespace

// The expected kernels follow one pattern: four for each bone count of 1, 2 and 4, plus 0 to 3 for
// channel masks 1, 3, 5 and 7. Four bones with mask 5 give 2 * 4 + 2 = 10.
TEST(ComputeSkinning, KernelFollowsBonesAndChannelsAndMissingShaderDoesNothing)
{
    MemoryGfxDevice device;
    SetGfxBuiltinComputeShaderLoader(nullptr);
    device.SkinMeshWithComputeShader(3, nullptr, nullptr, nullptr, 100, 4, 7); // no shader: nothing
    RecordingComputeShader shader;
    g_Shader = &shader;
    // The same device found no shader a moment ago, so a failed lookup must not be remembered for
    // good.
    SetGfxBuiltinComputeShaderLoader(
        [](const char* name) -> GfxBuiltinComputeShader*
        { return std::strcmp(name, "internalskinning.compute") == 0 ? g_Shader : nullptr; });
    struct Case
    {
        uint32_t bones;
        uint32_t channels;
        int kernel;
    };
    for (const Case& c : {Case{1, 1, 0}, Case{2, 3, 5}, Case{4, 7, 11}, Case{4, 5, 10}})
    {
        shader.calls.clear();
        device.SkinMeshWithComputeShader(3, nullptr, nullptr, nullptr, 130, c.bones, c.channels);
        const std::string k = "k" + std::to_string(c.kernel);
        // The vertex count and the four buffers are set before the dispatch. The 130 vertices
        // round up to 3 groups, as with 64 to a group: two full ones and a remainder of 2.
        EXPECT_EQ(shader.calls,
                  (std::vector<std::string>{"int 130", "bones " + k + " 3", "buffer " + k, "buffer " + k,
                                            "buffer " + k, "dispatch " + k + " 3x1x1"}));
    }
    shader.calls.clear();
    device.SkinMeshWithComputeShader(3, nullptr, nullptr, nullptr, 130, 2, 1 | 8); // colour: not skinned
    {
        LogCapture capture;
        device.SkinMeshWithComputeShader(3, nullptr, nullptr, nullptr, 130, 3, 1);
        EXPECT_TRUE(capture.Contains("bones per vertex"));
    }
    // Covers both calls above: the mask with colour is declined, and so are three bones per
    // vertex, with a message.
    EXPECT_TRUE(shader.calls.empty());
    // The shader is a local of this test, so the loader that hands it out must be gone before it
    // is destroyed.
    SetGfxBuiltinComputeShaderLoader(nullptr);
}
