// The generic dynamic vertex buffer over the recording device: buffer placement in both modes, the
// quad conversion, stale handles, chunks open side by side, draw ranges and refused requests.
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/Tests/RecordingGfxDevice.h"
#include "Tests/LogCapture.h"

namespace
{
// Gives bytes the same text form that the recording device puts in its log, so an expected log
// line can be built from plain data.
std::string Hash(const void* data, size_t size)
{
    return RecordingGfxDevice::Bytes(data, size);
}

// Lines of the log that start with prefix.
std::vector<std::string> LinesOf(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> lines;
    // Order is kept, since tests index the result. A line shorter than the prefix compares unequal
    // and is skipped.
    for (const std::string& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

// Fills a chunk's vertices with a byte and submits it.
bool Chunk(GenericDynamicVBO& vbo, DynamicVBOChunkHandle& handle, uint32_t stride, uint32_t vertices, uint8_t fill)
{
    // Asks for no indices and mode 0, plain triangles. A refused request leaves null pointers in
    // the handle, so the fill below must not be reached.
    if (!vbo.AcquireChunk(stride, vertices, 0, 0, 0, &handle))
        return false;
    std::memset(handle.vertexData, fill, size_t(stride) * vertices);
    vbo.SubmitChunk(handle, vertices, 0);
    return true;
}

// The player's frame end: the main frame number moves on and the buffer starts its next frame.
void NextFrame(GenericDynamicVBO& vbo)
{
    // NewFrame takes the number of the frame that ended, which is what the advance returns, so the
    // advance has to run first.
    vbo.NewFrame(DynamicVBOFrameAdvance());
}

// The caps are global state shared by all tests. The destructor puts the old value back even when
// a failed ASSERT leaves the test early. Declared ahead of the buffer, it also outlasts it.
struct QuadCapsScope
{
    explicit QuadCapsScope(bool native) : saved(GetGraphicsCaps().hasNativeQuad)
    {
        GetGraphicsCaps().hasNativeQuad = native;
    }
    ~QuadCapsScope() { GetGraphicsCaps().hasNativeQuad = saved; }
    bool saved;
};
} // namespace

TEST(GenericDynamicVBO, FourQuadVerticesWithoutIndicesDrawAsTwoTriangles)
{
    QuadCapsScope caps(false);
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1 << 20, 1 << 16);
    DynamicVBOChunkHandle handle;
    // The caller asks for no indices and gets a null index pointer; the six indices the conversion
    // needs are the buffer's own affair and show up in the log as a second write.
    ASSERT_TRUE(vbo.AcquireChunk(12, 4, 0, 0, int(GfxPrimitiveType::Quads), &handle));
    EXPECT_EQ(handle.indexData, nullptr);
    std::memset(handle.vertexData, 5, 48);
    vbo.SubmitChunk(handle, 4, 0);
    vbo.RenderChunk(handle, 0, nullptr, 0);

    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    const std::vector<std::string> log = device.Log();
    const std::vector<std::string> writes = LinesOf(log, "EndBufferWrite");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], "EndBufferWrite(buffer0, 0, " + Hash(std::vector<uint8_t>(48, 5).data(), 48) + ")");
    EXPECT_EQ(writes[1], "EndBufferWrite(buffer1, 0, " + Hash(triangles, sizeof(triangles)) + ")");
    // The braces hold the primitive mode, first index in bytes, index count, base vertex, first
    // vertex and vertex count. Here that is triangles, 6 indices from byte 0, over 4 vertices.
    EXPECT_EQ(LinesOf(log, "DrawBuffers"),
              (std::vector<std::string>{"DrawBuffers(buffer1, [buffer0/12], [{0 0 6 0 0 4}], null)"}));
}

TEST(GenericDynamicVBO, IndexedQuadsBecomeTrianglesOfTheirCorners)
{
    QuadCapsScope caps(false);
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1 << 20, 1 << 16);
    DynamicVBOChunkHandle handle;
    // Eight quad indices are two quads. They are stored as 12 triangle indices, so the index data
    // takes more room than the caller asked for.
    ASSERT_TRUE(vbo.AcquireChunk(8, 6, 2, 8, int(GfxPrimitiveType::Quads), &handle));
    const uint16_t quads[8] = {5, 4, 3, 2, 1, 0, 2, 4};
    std::memcpy(handle.indexData, quads, sizeof(quads));
    std::memset(handle.vertexData, 1, 48);
    vbo.SubmitChunk(handle, 6, 8);
    // The second quad alone: its corners 4..7 are the triangles' indices 6..11.
    DynamicVBODrawRange second;
    // Ranges are given in the caller's quad indices, not in the converted ones; the buffer
    // translates them when drawing.
    second.firstIndex = 4;
    second.indexCount = 4;
    second.vertexCount = 6;
    vbo.RenderChunk(handle, 0, &second, 1);

    // A quad a b c d becomes a b c and a c d: 5 4 3 2 gives 5 4 3 and 5 3 2, and 1 0 2 4 gives 1 0
    // 2 and 1 2 4.
    const uint16_t triangles[12] = {5, 4, 3, 5, 3, 2, 1, 0, 2, 1, 2, 4};
    const std::vector<std::string> log = device.Log();
    EXPECT_EQ(LinesOf(log, "EndBufferWrite(buffer1"),
              (std::vector<std::string>{"EndBufferWrite(buffer1, 0, " + Hash(triangles, sizeof(triangles)) + ")"}));
    // First index 4 of the quads is index 6 of the triangles, at 2 bytes each byte 12, and the 4
    // quad indices become 6.
    EXPECT_EQ(LinesOf(log, "DrawBuffers"),
              (std::vector<std::string>{"DrawBuffers(buffer1, [buffer0/8], [{0 12 6 0 0 6}], null)"}));
}

TEST(GenericDynamicVBO, NativeQuadsKeepTheirModeAndTakeIndicesFromTheDevice)
{
    QuadCapsScope caps(true);
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1 << 20, 1 << 16);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.AcquireChunk(4, 4, 0, 0, int(GfxPrimitiveType::Quads), &handle));
    std::memset(handle.vertexData, 2, 16);
    vbo.SubmitChunk(handle, 4, 0);
    vbo.RenderChunk(handle, 0, nullptr, 0);
    // With native quads nothing is converted: the mode stays 2, no index buffer is passed, and the
    // draw counts 4 vertices.
    EXPECT_EQ(LinesOf(device.Log(), "DrawBuffers"),
              (std::vector<std::string>{"DrawBuffers(null, [buffer0/4], [{2 0 0 0 0 4}], null)"}));
}

TEST(GenericDynamicVBO, AppendModePacksChunksAndMovesOnWhenOneDoesNotFit)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1 << 20, 1 << 16);
    DynamicVBOChunkHandle a, b, c, d;
    ASSERT_TRUE(Chunk(vbo, a, 12, 10, 1));   // bytes 0..119 of buffer 0
    ASSERT_TRUE(Chunk(vbo, b, 16, 10, 2));   // offset 120 rounded up to 128 for the stride
    // Chunk b ends at 128 + 160 = 288, and 288 + 1048300 = 1048588 is 12 bytes more than the
    // 1048576 of buffer 0.
    ASSERT_TRUE(Chunk(vbo, c, 1, 1048300, 3)); // does not fit behind b: buffer 1 from offset 0
    ASSERT_TRUE(Chunk(vbo, d, 1, 3 << 20, 4)); // larger than the minimum: a 4 MiB buffer
    EXPECT_EQ(vbo.GetVertexBufferCount(), 3u);
    EXPECT_EQ(vbo.GetVertexBufferSize(0), 1u << 20);
    EXPECT_EQ(vbo.GetVertexBufferSize(1), 1u << 20);
    EXPECT_EQ(vbo.GetVertexBufferSize(2), 4u << 20);
    vbo.RenderChunk(a, 0, nullptr, 0);
    vbo.RenderChunk(b, 0, nullptr, 0);
    vbo.RenderChunk(c, 0, nullptr, 0);
    // For draws without indices the chunk's place goes into the first vertex, as a count of its
    // own stride. That is why an offset has to be a multiple of the stride.
    EXPECT_EQ(LinesOf(device.Log(), "DrawBuffers"),
              (std::vector<std::string>{
                  "DrawBuffers(null, [buffer0/12], [{0 0 0 0 0 10}], null)",
                  "DrawBuffers(null, [buffer0/16], [{0 0 0 0 8 10}], null)", // 128 / 16
                  "DrawBuffers(null, [buffer1/1], [{0 0 0 0 0 1048300}], null)",
              }));

    // The next frame starts again at the first buffer's start; the buffers are kept.
    NextFrame(vbo);
    DynamicVBOChunkHandle e;
    ASSERT_TRUE(Chunk(vbo, e, 4, 4, 5));
    vbo.RenderChunk(e, 0, nullptr, 0);
    EXPECT_EQ(LinesOf(device.Log(), "DrawBuffers").back(), "DrawBuffers(null, [buffer0/4], [{0 0 0 0 0 4}], null)");
    // Chunk e took 16 bytes at the start of buffer 0, and the larger buffers stay allocated for
    // later frames though this one has not used them.
    EXPECT_EQ(vbo.GetVertexBufferCount(), 3u);
    EXPECT_TRUE(LinesOf(device.Log(), "DeleteBuffer").empty());
}

TEST(GenericDynamicVBO, PerChunkModeGivesEachChunkAnExactBufferAndReplacesOnesOfAnotherSize)
{
    RecordingGfxDevice device;
    // The minimum sizes are 0 because this mode ignores packing: a buffer is as large as its
    // chunk, here 8 * 3 = 24 and 8 * 5 = 40 bytes.
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kPerChunk, 0, 0);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(Chunk(vbo, a, 8, 3, 1));
    ASSERT_TRUE(Chunk(vbo, b, 8, 5, 2));
    EXPECT_EQ(vbo.GetVertexBufferCount(), 2u);
    EXPECT_EQ(vbo.GetVertexBufferSize(0), 24u);
    EXPECT_EQ(vbo.GetVertexBufferSize(1), 40u);
    // The frame change lets the buffers be taken again in the order of the chunks: the first chunk
    // meets buffer 0, the second buffer 1.
    NextFrame(vbo);
    ASSERT_TRUE(Chunk(vbo, a, 8, 3, 1)); // same size: buffer 0 again
    ASSERT_TRUE(Chunk(vbo, b, 8, 6, 2)); // another size: buffer 1 replaced
    EXPECT_EQ(vbo.GetVertexBufferCount(), 2u);
    EXPECT_EQ(vbo.GetVertexBufferSize(1), 48u);
    // 48 bytes were needed and buffer 1 had 40, so that one was deleted and its place refilled;
    // the count stays 2. Buffer 0 matched and was left alone.
    EXPECT_EQ(LinesOf(device.Log(), "DeleteBuffer"), (std::vector<std::string>{"DeleteBuffer(buffer1)"}));
}

TEST(GenericDynamicVBO, AHandleOfAnEarlierFrameIsRenewedAndCannotBeDrawn)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(Chunk(vbo, handle, 4, 2, 1));
    // A copy is needed because the next acquire writes into the handle itself.
    const DynamicVBOChunkHandle old = handle;
    // Acquiring again within the frame keeps the identifier.
    ASSERT_TRUE(Chunk(vbo, handle, 4, 2, 1));
    EXPECT_EQ(handle.chunkId, old.chunkId);
    NextFrame(vbo);
    {
        LogCapture capture;
        // The copy still carries the ended frame's stamp. The draw is dropped with an error, since
        // the record it refers to no longer describes live data.
        vbo.RenderChunk(old, 0, nullptr, 0);
        EXPECT_EQ(capture.Count("not submitted in this frame"), 1u);
    }
    EXPECT_TRUE(LinesOf(device.Log(), "DrawBuffers").empty());
    // The caller may pass the outdated handle straight back to acquire; it gets a new stamp and
    // can be drawn again.
    ASSERT_TRUE(Chunk(vbo, handle, 4, 2, 1));
    EXPECT_NE(handle.frameStamp, old.frameStamp); // renewed for the new frame
    EXPECT_EQ(handle.frameStamp, DynamicVBOMainFrameNumber());
    vbo.RenderChunk(handle, 0, nullptr, 0);
    EXPECT_EQ(LinesOf(device.Log(), "DrawBuffers").size(), 1u);
}

TEST(GenericDynamicVBO, ChunksOpenSideBySideDoNotShareMemory)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
    DynamicVBOChunkHandle a, b;
    // Both chunks are acquired before either is submitted, so b has to be placed behind all 32
    // bytes reserved for a, not behind what a has written so far.
    ASSERT_TRUE(vbo.AcquireChunk(4, 8, 0, 0, 0, &a));
    ASSERT_TRUE(vbo.AcquireChunk(4, 8, 0, 0, 0, &b));
    EXPECT_NE(a.chunkId, b.chunkId);
    std::memset(a.vertexData, 0xA, 32);
    std::memset(b.vertexData, 0xB, 32);
    vbo.SubmitChunk(a, 8, 0);
    vbo.SubmitChunk(b, 8, 0);
    vbo.RenderChunk(a, 0, nullptr, 0);
    vbo.RenderChunk(b, 0, nullptr, 0);
    const uint8_t* first = static_cast<const uint8_t*>(a.vertexData);
    const uint8_t* second = static_cast<const uint8_t*>(b.vertexData);
    // 8 vertices of 4 bytes put b 32 bytes behind a, which is first vertex 8 in the second draw.
    EXPECT_EQ(second - first, 32);
    // The last byte of a keeps its own fill, so writing b did not run into it.
    EXPECT_EQ(first[31], 0xA);
    EXPECT_EQ(LinesOf(device.Log(), "DrawBuffers"), (std::vector<std::string>{
                                               "DrawBuffers(null, [buffer0/4], [{0 0 0 0 0 8}], null)",
                                               "DrawBuffers(null, [buffer0/4], [{0 0 0 0 8 8}], null)",
                                           }));
}

TEST(GenericDynamicVBO, SpaceNotWrittenGoesToTheNextChunk)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
    DynamicVBOChunkHandle a, b;
    // Reserves 400 bytes of vertices and 60 of indices, far more than is used.
    ASSERT_TRUE(vbo.AcquireChunk(4, 100, 2, 30, 0, &a));
    // Submitting with the written counts, 12 bytes of vertices and 12 of indices, gives back the
    // rest. Nothing else was acquired in between, so the next chunk can start right there.
    vbo.SubmitChunk(a, 3, 6);
    ASSERT_TRUE(vbo.AcquireChunk(4, 2, 2, 3, 0, &b));
    vbo.SubmitChunk(b, 2, 3);
    vbo.RenderChunk(b, 0, nullptr, 0);
    // b's vertices start behind a's 3 written vertices, its indices behind a's 6 written indices.
    EXPECT_EQ(LinesOf(device.Log(), "DrawBuffers"),
              (std::vector<std::string>{"DrawBuffers(buffer1, [buffer0/4], [{0 12 3 3 0 2}], null)"}));
}

TEST(GenericDynamicVBO, RangesAreRelativeToTheChunkAndOnesPastItAreRefused)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
    DynamicVBOChunkHandle first, chunk;
    // Five vertices in front make the chunk start at vertex 5, so a range that was not shifted by
    // the chunk's start would show in the log.
    ASSERT_TRUE(Chunk(vbo, first, 4, 5, 1));
    ASSERT_TRUE(vbo.AcquireChunk(4, 10, 2, 12, 0, &chunk));
    vbo.SubmitChunk(chunk, 10, 12);
    DynamicVBODrawRange ranges[3];
    ranges[0].firstIndex = 3;
    ranges[0].indexCount = 6;
    ranges[0].baseVertex = 2;
    ranges[0].vertexCount = 4;
    ranges[1].firstIndex = 9;
    ranges[1].indexCount = 4; // 13 > 12
    // The first index is left at its default, and the log shows the range starting at index 0.
    ranges[2].indexCount = 12;
    ranges[2].vertexCount = 10;
    LogCapture capture;
    // The middle range is dropped alone with one error; the two good ones still go out in a single
    // device call.
    vbo.RenderChunk(chunk, 0, ranges, 3);
    EXPECT_EQ(capture.Count("reaches past the chunk"), 1u);
    // First range: index byte 3 * 2 = 6 and base vertex 5 + 2 = 7. Last range: index byte 0 and
    // base vertex 5.
    EXPECT_EQ(LinesOf(device.Log(), "DrawBuffers"),
              (std::vector<std::string>{"DrawBuffers(buffer1, [buffer0/4], [{0 6 6 7 0 4} {0 0 12 5 0 10}], null)"}));
}

TEST(GenericDynamicVBO, TheDrawArgumentsMaskGivesTheDevicesDeclarationOnce)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(Chunk(vbo, handle, 24, 3, 1));
    // 25 is bits 0, 3 and 4. Their channels take 12 + 4 + 8 = 24 bytes, which matches the stride
    // the chunk was acquired with.
    vbo.RenderChunk(handle, 25, nullptr, 0); // position, colour, first texture coordinates
    vbo.RenderChunk(handle, 25, nullptr, 0);
    VertexChannelsInfo expected;
    // The log holds the bytes of the whole structure, so the expected one comes from the same
    // function instead of being filled in by hand.
    EXPECT_EQ(BuildDefaultVertexChannelsInfo(25, expected), 24u);
    const std::vector<std::string> log = device.Log();
    // Two draws with the same mask log one request: the declaration is kept after the first and
    // reused.
    EXPECT_EQ(LinesOf(log, "GetVertexDeclaration"),
              (std::vector<std::string>{"GetVertexDeclaration(" + Hash(&expected, sizeof(expected)) + ") -> decl0"}));
    EXPECT_EQ(LinesOf(log, "DrawBuffers").size(), 2u);
    EXPECT_EQ(LinesOf(log, "DrawBuffers")[1], "DrawBuffers(null, [buffer0/24], [{0 0 0 0 0 3}], decl0)");
}

TEST(GenericDynamicVBO, DefaultLayoutsPackTheMasksChannelsInOrder)
{
    struct Case
    {
        uint32_t mask;
        uint32_t stride;
    };
    // Adding bits 1 and 2 to 25 brings 28 more bytes, 52 in all, and bit 5 another 8. 0x3FFF is
    // all 14 channels; the last mask has only bits above them, which add nothing.
    const Case cases[] = {{0, 0}, {25, 24}, {31, 52}, {63, 60}, {0x3FFF, 140}, {0xFFFFC000u, 0}};
    for (const Case& c : cases)
    {
        VertexChannelsInfo info;
        EXPECT_EQ(BuildDefaultVertexChannelsInfo(c.mask, info), c.stride) << c.mask;
    }
    VertexChannelsInfo info;
    BuildDefaultVertexChannelsInfo(25, info);
    // A channel's four bytes are stream, offset, format and component count. Colour starts behind
    // the 12 bytes of position, and the texture coordinates at 16, behind its 4 bytes.
    const uint8_t colour[4] = {0, 12, uint8_t(VertexFormat::kColor), 4};
    const uint8_t uv[4] = {0, 16, uint8_t(VertexFormat::kFloat), 2};
    EXPECT_EQ(std::memcmp(info.channels[3], colour, 4), 0);
    EXPECT_EQ(std::memcmp(info.channels[4], uv, 4), 0);
    // A component count of 0 is what marks a channel as absent.
    EXPECT_EQ(info.channels[1][3], 0); // the normal is absent
}

TEST(GenericDynamicVBO, RefusedRequestsAnswerFalseWithNullPointersAndALoggedError)
{
    // Needed for the third case: 70000 quad vertices are refused because the conversion writes
    // 16-bit indices, which end at 65535.
    QuadCapsScope caps(false);
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
    struct Case
    {
        uint32_t vertexStride, vertexCount, indexStride, indexCount;
        int mode;
        const char* message;
    };
    // The first case multiplies to 2^32 bytes, which would come out as 0 in 32-bit arithmetic and
    // pass as an empty chunk if the size were not worked out in a wider type.
    const Case cases[] = {
        {0x10000, 0x10000, 0, 0, 0, "is too large"},
        {4, 4, 4, 6, 0, "index size 4 is not supported"},
        {4, 70000, 0, 0, int(GfxPrimitiveType::Quads), "cannot be drawn with 16-bit indices"},
    };
    for (const Case& c : cases)
    {
        // A capture and a handle of its own for every case, so the count of 1 belongs to this
        // request and the null pointers are not left over from another.
        LogCapture capture;
        DynamicVBOChunkHandle handle;
        EXPECT_FALSE(
            vbo.AcquireChunk(c.vertexStride, c.vertexCount, c.indexStride, c.indexCount, c.mode, &handle));
        EXPECT_FALSE(vbo.LastChunkRequestSucceeded());
        EXPECT_EQ(handle.vertexData, nullptr);
        EXPECT_EQ(handle.indexData, nullptr);
        EXPECT_EQ(capture.Count(c.message), 1u) << c.message;
        vbo.RenderChunk(handle, 0, nullptr, 0); // finished empty: draws nothing
    }
    LogCapture capture;
    // With no handle to fill in, the request is refused with an error instead of being written
    // through the null pointer.
    EXPECT_FALSE(vbo.AcquireChunk(4, 4, 0, 0, 0, nullptr));
    EXPECT_EQ(capture.Count("without a handle"), 1u);
    EXPECT_TRUE(LinesOf(device.Log(), "DrawBuffers").empty());
}

TEST(GenericDynamicVBO, TheDestructorDeletesEveryBufferAndAnOpenWriteIsClosedAtTheFramesEnd)
{
    RecordingGfxDevice device;
    {
        // The inner scope ends the buffer's life before the device's. The device has to outlive
        // it, because the destructor deletes through it and the log is read afterwards.
        GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kPerChunk, 0, 0);
        DynamicVBOChunkHandle a, b;
        ASSERT_TRUE(Chunk(vbo, a, 4, 4, 1));
        ASSERT_TRUE(vbo.AcquireChunk(4, 4, 2, 6, 0, &b)); // never submitted
        NextFrame(vbo);
        // One write for a, and two for b, its vertices and its indices, which the new frame closed
        // because no submit had done so.
        EXPECT_EQ(LinesOf(device.Log(), "EndBufferWrite").size(), 3u);
    }
    const std::vector<std::string> log = device.Log();
    EXPECT_EQ(LinesOf(log, "DeleteBuffer").size(), 3u);
}

TEST(DynamicVBOFrameAdvance, ReturnsTheFrameThatEndedAndStartsTheChunkCounterAgain)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(Chunk(vbo, a, 4, 2, 1));
    ASSERT_TRUE(Chunk(vbo, b, 4, 2, 1));
    // The frame number is shared by the whole process and depends on the tests that ran before, so
    // everything below is compared relative to it.
    const uint32_t frame = DynamicVBOMainFrameNumber();
    EXPECT_EQ(a.frameStamp, frame);
    // Identifiers are handed out one after another within a frame.
    EXPECT_EQ(b.chunkId, a.chunkId + 1);

    EXPECT_EQ(DynamicVBOFrameAdvance(), frame);
    EXPECT_EQ(DynamicVBOMainFrameNumber(), frame + 1);
    vbo.NewFrame(frame);
    // The buffer is told which frame ended and stamps for the one after it, in step with the main
    // frame number.
    EXPECT_EQ(DynamicVBORenderFrameStamp(), frame + 1);
    DynamicVBOChunkHandle c;
    ASSERT_TRUE(Chunk(vbo, c, 4, 2, 1));
    EXPECT_EQ(DynamicVBO::ChunkRecordIndex(c), 0); // the first chunk of the new frame
    EXPECT_EQ(c.frameStamp, frame + 1);
    // The lowest bit of the frame number picks the record table, so two frames in a row never
    // share one.
    EXPECT_EQ(DynamicVBO::ChunkRecordTable(c), (frame + 1) & 1u);
}

TEST(GenericDynamicVBO, TheEndedFramesChunksDrawUntilTheBufferStartsItsNextFrame)
{
    // Between the main thread's frame advance and the buffer's new frame the ended frame's chunks
    // are still drawn from their table while the next frame's go to the other one.
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
    // The record tables and the chunk counter are shared beyond this buffer. Starting a fresh
    // frame resets the counter, so that the first chunk below gets index 0 whatever earlier tests
    // acquired.
    NextFrame(vbo);
    DynamicVBOChunkHandle old, next;
    ASSERT_TRUE(Chunk(vbo, old, 4, 3, 1));
    // Advances the main frame number alone. NewFrame is held back until later, which opens the gap
    // this test is about.
    const uint32_t ended = DynamicVBOFrameAdvance();
    ASSERT_TRUE(Chunk(vbo, next, 4, 5, 2));
    EXPECT_NE(DynamicVBO::ChunkRecordTable(old), DynamicVBO::ChunkRecordTable(next));
    EXPECT_EQ(DynamicVBO::ChunkRecordIndex(next), 0);
    EXPECT_EQ(DynamicVBO::ChunkRecordIndex(old), 0); // same index, other table
    vbo.RenderChunk(old, 0, nullptr, 0);
    vbo.RenderChunk(next, 0, nullptr, 0);
    // The buffer has not started over yet, so the new frame's chunk lies behind the 3 vertices of
    // the old one in the same buffer and draws from first vertex 3.
    EXPECT_EQ(LinesOf(device.Log(), "DrawBuffers"), (std::vector<std::string>{
                                                        "DrawBuffers(null, [buffer0/4], [{0 0 0 0 0 3}], null)",
                                                        "DrawBuffers(null, [buffer0/4], [{0 0 0 0 3 5}], null)",
                                                    }));

    vbo.NewFrame(ended); // empties the ended frame's table only
    EXPECT_EQ(GenericDynamicVBO::GetRecordTableSize(ended & 1u), 0u);
    {
        LogCapture capture;
        vbo.RenderChunk(old, 0, nullptr, 0);
        EXPECT_EQ(capture.Count("not submitted in this frame"), 1u);
    }
    // Clearing the ended frame's table leaves this chunk's record in place. With the refused draw
    // adding nothing, the log reaches three.
    vbo.RenderChunk(next, 0, nullptr, 0);
    EXPECT_EQ(LinesOf(device.Log(), "DrawBuffers").size(), 3u);
}

TEST(GenericDynamicVBO, ABufferOfAnotherThreadStampsItsChunksForTheThirdTable)
{
    RecordingGfxDevice device;
    // The handles and results live outside the thread, are written by it, and are checked after
    // the join, when no other thread touches them.
    DynamicVBOChunkHandle first, renewed;
    bool offMain = false;
    uint32_t stampAfterNewFrame = 0;
    // Starts at 1 so that the 0 expected later must have come from the thread.
    size_t thirdTableAfterNewFrame = 1;
    std::thread render([&] {
        // The buffer has to be constructed inside the thread, since the thread that creates it
        // decides which stamps and table its chunks get.
        GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
        offMain = vbo.CreatedOffMainThread();
        // Frame 40 has ended, so chunks acquired from here on are stamped 41.
        vbo.NewFrame(40);
        Chunk(vbo, first, 4, 2, 1);
        vbo.RenderChunk(first, 0, nullptr, 0);
        vbo.NewFrame(41);
        stampAfterNewFrame = DynamicVBORenderFrameStamp();
        thirdTableAfterNewFrame = GenericDynamicVBO::GetRecordTableSize(2);
        // Renewing works on a copy, which keeps the first frame's stamp in the other handle for
        // the checks below.
        renewed = first;
        Chunk(vbo, renewed, 4, 2, 1);
    });
    render.join();
    EXPECT_TRUE(offMain);
    // The extra bit sets these stamps apart from the main thread's. Without it, 41 would select
    // table 1 by its lowest bit instead of table 2.
    EXPECT_EQ(first.frameStamp, DynamicVBO::kRenderThreadStampBit | 41u);
    EXPECT_EQ(DynamicVBO::ChunkRecordTable(first), 2u);
    EXPECT_EQ(DynamicVBO::ChunkRecordIndex(first), 0);
    EXPECT_EQ(stampAfterNewFrame, 42u);
    // Starting the next frame emptied the third table, which is why the renewed chunk gets index 0
    // again.
    EXPECT_EQ(thirdTableAfterNewFrame, 0u);
    EXPECT_EQ(renewed.frameStamp, DynamicVBO::kRenderThreadStampBit | 42u);
    EXPECT_EQ(DynamicVBO::ChunkRecordIndex(renewed), 0);
    EXPECT_EQ(LinesOf(device.Log(), "DrawBuffers").size(), 1u);
}

namespace
{
// Records how many vertices each default stream was asked for.
class DefaultStreamDevice final : public RecordingGfxDevice
{
public:
    // Notes the count and then forwards, so the returned stream and the log stay those of the
    // recording device.
    VertexStreamSource GetDefaultVertexBuffer(int kind, uint32_t vertexCount) override
    {
        defaultStreamVertices.push_back(vertexCount);
        return RecordingGfxDevice::GetDefaultVertexBuffer(kind, vertexCount);
    }
    std::vector<uint32_t> defaultStreamVertices;
};
} // namespace

TEST(GenericDynamicVBO, DrawParametersInBytesBecomeRangesOfWholeVertices)
{
    struct Case
    {
        const char* name;
        uint32_t indexCount;             // of the chunk
        // An entry reads stride, vertex offset in bytes, vertex count, index size, index offset in
        // bytes, index count. Offset 24 at stride 12 is 2 vertices, on top of the chunk's own 2
        // gives base vertex 4; offset 13 rounds up to the same. Without indices, offset 36 gives
        // first vertex 2 + 3 = 5.
        DynamicVBODrawParams params[2];
        uint32_t paramCount;
        const char* drawn;
    };
    // The chunk lies behind a 5-vertex chunk of stride 4: its stride-12 vertices start at byte 24
    // (vertex 2) after rounding, its indices at byte 0.
    const Case cases[] = {
        {"whole chunk", 12, {}, 0, "DrawBuffers(buffer1, [buffer0/12], [{0 0 12 2 0 8}], null)"},
        {"indexed, offsets in bytes", 12, {{12, 24, 4, 2, 6, 6}}, 1,
         "DrawBuffers(buffer1, [buffer0/12], [{0 6 6 4 0 4}], null)"},
        {"vertex offset rounded up", 12, {{12, 13, 4, 2, 0, 3}}, 1,
         "DrawBuffers(buffer1, [buffer0/12], [{0 0 3 4 0 4}], null)"},
        {"not indexed", 0, {{12, 36, 3, 0, 0, 0}, {12, 0, 2, 0, 0, 0}}, 2,
         "DrawBuffers(null, [buffer0/12], [{0 0 0 0 5 3} {0 0 0 0 2 2}], null)"},
    };
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
        DynamicVBOChunkHandle before, chunk;
        ASSERT_TRUE(Chunk(vbo, before, 4, 5, 1));
        ASSERT_TRUE(vbo.AcquireChunk(12, 8, c.indexCount != 0 ? 2 : 0, c.indexCount, 0, &chunk)) << c.name;
        vbo.SubmitChunk(chunk, 8, c.indexCount);
        // A null list with count 0 means the whole chunk, not nothing.
        vbo.DrawChunk(chunk, nullptr, c.paramCount != 0 ? c.params : nullptr, c.paramCount);
        const std::vector<std::string> draws = LinesOf(device.Log(), "DrawBuffers");
        ASSERT_EQ(draws.size(), 1u) << c.name;
        EXPECT_EQ(draws[0], c.drawn) << c.name;
    }
}

TEST(GenericDynamicVBO, ManyDrawParametersAreAllDrawnAndOnesPastTheChunkRefused)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(Chunk(vbo, chunk, 4, 100, 1));
    // A long list checks that every entry is carried over; entry i draws the single vertex i, at
    // byte 4 * i.
    std::vector<DynamicVBODrawParams> params(100);
    for (uint32_t i = 0; i < 100; ++i)
        params[i] = {4, 4 * i, 1, 0, 0, 0};
    params[99].vertexCount = 2; // 99 + 2 > 100
    LogCapture capture;
    vbo.DrawChunk(chunk, nullptr, params.data(), uint32_t(params.size()));
    EXPECT_EQ(capture.Count("reaches past the chunk"), 1u);
    const std::vector<std::string> draws = LinesOf(device.Log(), "DrawBuffers");
    ASSERT_EQ(draws.size(), 1u);
    // The closing bracket right behind vertex 98 shows that this is the last range of the one
    // draw, with the refused entry left out.
    EXPECT_NE(draws[0].find("{0 0 0 0 98 1}]"), std::string::npos);
    EXPECT_EQ(draws[0].find("{0 0 0 0 99"), std::string::npos);
}

TEST(GenericDynamicVBO, ADeclarationOfTheDefaultStreamGetsOneCoveringEveryRange)
{
    DefaultStreamDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
    DynamicVBOChunkHandle before, chunk;
    ASSERT_TRUE(Chunk(vbo, before, 4, 6, 1)); // the chunk's vertices start at vertex 6
    ASSERT_TRUE(vbo.AcquireChunk(4, 10, 2, 6, 0, &chunk));
    vbo.SubmitChunk(chunk, 10, 6);
    VertexDeclaration declaration;
    declaration.streamUsed[0] = true;
    // Stream 1 is the default stream. Its use in the declaration is what makes the draw ask the
    // device for a second vertex source.
    declaration.streamUsed[1] = true;
    const DynamicVBODrawParams params[2] = {{4, 0, 3, 2, 0, 3}, {4, 16, 5, 2, 6, 3}};
    vbo.DrawChunk(chunk, &declaration, params, 2);
    // 6 + 4 + 5: the second draw's base vertex and count.
    EXPECT_EQ(device.defaultStreamVertices, (std::vector<uint32_t>{15}));
    const std::vector<std::string> draws = LinesOf(device.Log(), "DrawBuffers");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].find("[buffer0/4 null/16]"), std::string::npos) << draws[0];

    // Without the default stream nothing is asked for.
    VertexDeclaration plain;
    plain.streamUsed[0] = true;
    vbo.DrawChunk(chunk, &plain, params, 2);
    EXPECT_EQ(device.defaultStreamVertices.size(), 1u);
}

TEST(GenericDynamicVBO, ChunksReleasedEmptyDrawNothing)
{
    struct Case
    {
        uint32_t indexCount, verticesWritten, indicesWritten;
    };
    // Nothing written at all, indices without vertices, and vertices without indices. The last
    // must not turn into a draw without indices: the chunk was acquired with them, so zero written
    // means nothing to draw.
    const Case cases[] = {{0, 0, 0}, {6, 0, 6}, {6, 4, 0}};
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        GenericDynamicVBO vbo(device, GenericDynamicVBOMode::kAppend, 1024, 1024);
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.AcquireChunk(4, 4, c.indexCount != 0 ? 2 : 0, c.indexCount, 0, &chunk));
        vbo.SubmitChunk(chunk, c.verticesWritten, c.indicesWritten);
        vbo.RenderChunk(chunk, 0, nullptr, 0);
        // Drawing with parameters has to honour the empty chunk as well, even where the null list
        // would otherwise mean all of it.
        vbo.DrawChunk(chunk, nullptr, nullptr, 0);
        EXPECT_TRUE(LinesOf(device.Log(), "DrawBuffers").empty()) << c.indexCount << " " << c.verticesWritten;
    }
}
