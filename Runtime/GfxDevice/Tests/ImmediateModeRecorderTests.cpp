// Immediate-mode geometry: vertices written into dynamic-buffer chunks, the primitive counts, the full
// chunk and the strip carried over, the missing-program error, and the calls that change nothing.
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Tests/LogCapture.h"

namespace
{
// A dynamic buffer that hands out chunks and keeps what was submitted and drawn.
class ChunkProbe final : public DynamicVBO
{
public:
    // One submitted chunk, copied out of memory because the next AcquireChunk overwrites that
    // storage. Tests with two chunks could not look at the first one otherwise.
    struct Submit
    {
        std::vector<ImmediateVertex> vertices;
        uint32_t indexCount;
    };
    void NewFrame(uint32_t) override {}
    bool AcquireChunk(uint32_t stride, uint32_t count, uint32_t indexStride, uint32_t indexCount, int mode,
                      DynamicVBOChunkHandle* handle) override
    {
        // Counted before the refusal, so a refused request raises acquires too.
        ++acquires;
        if (refuse)
            return false;
        // Whatever the primitive type, the recorder has to ask for a full chunk of its own vertex
        // type and for no indices.
        EXPECT_EQ(stride, sizeof(ImmediateVertex));
        EXPECT_EQ(count, kImmediateChunkVertices);
        EXPECT_EQ(indexStride, 0u);
        EXPECT_EQ(indexCount, 0u);
        lastMode = mode;
        // Resets every vertex, so nothing from the previous chunk shows through. It may also move
        // the storage, so vertexData has to be taken after it.
        memory.assign(count, ImmediateVertex{});
        *handle = NewChunkHandle(1);
        handle->vertexData = memory.data();
        return true;
    }
    void SubmitChunk(const DynamicVBOChunkHandle& handle, uint32_t count, uint32_t indexCount) override
    {
        EXPECT_EQ(handle.vertexData, memory.data());
        // Only the first count vertices are kept, which lets the tests read vertices.size() as the
        // submitted count.
        submits.push_back({std::vector<ImmediateVertex>(memory.begin(), memory.begin() + count), indexCount});
    }
    void RenderChunk(const DynamicVBOChunkHandle&, uint32_t argument, const DynamicVBODrawRange*,
                     uint32_t) override
    {
        // A draw belongs to the latest submit, so SubmitChunk has to come first. With no submit,
        // size() - 1 would wrap to the largest size_t.
        draws.push_back(submits.size() - 1);
        lastArgument = argument;
        // Null marks a draw made through RenderChunk. DrawRanges stores the declaration it was
        // given, so a test can tell the two paths apart.
        lastDeclaration = nullptr;
    }
    void DrawRanges(const DynamicVBOChunkHandle&, VertexDeclaration* declaration, const DynamicVBODrawRange*,
                    uint32_t) override
    {
        draws.push_back(submits.size() - 1);
        lastArgument = 0;
        lastDeclaration = declaration;
    }
    bool refuse = false;
    int acquires = 0;
    int lastMode = -1;
    uint32_t lastArgument = 0;
    VertexDeclaration* lastDeclaration = nullptr;
    std::vector<ImmediateVertex> memory;
    std::vector<Submit> submits;
    std::vector<size_t> draws; // the submit each draw drew
};

class ImmediateProbe final : public GfxDeviceNull
{
public:
    // Stages other than the vertex stage report no program, and the vertex stage does so only
    // while vertexProgram is set.
    bool IsShaderActive(int stage) override { return stage == kGfxProgramStageVertex && vertexProgram; }
    DynamicVBO* CreateDynamicVBO() override
    {
        chunks = NEW_WITH_LABEL(ChunkProbe, m_MemLabel)();
        return chunks;
    }
    // Goes through the lazy getter and not through chunks, which is still null until
    // CreateDynamicVBO has run. The downcast holds because CreateDynamicVBO above makes nothing
    // but a ChunkProbe.
    ChunkProbe& Chunks() { return static_cast<ChunkProbe&>(GfxDeviceGetOrCreateLazyMember(*this)); }
    bool vertexProgram = true;
    ChunkProbe* chunks = nullptr;
};

// Writes the loop index into x, so a test can tell from position[0] which vertex ended up in which
// chunk. The index restarts at 0 with each call.
void Feed(GfxDevice& device, int count)
{
    for (int i = 0; i < count; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
}
} // namespace

TEST(ImmediateGeometry, VertexLayoutMatchesTheDeclaration)
{
    const VertexChannelsInfo info = GetImmediateVertexChannels();
    // Each row holds a channel, its offset and its component count. The offsets add up over
    // four-byte floats: channel 3 starts at 24 and has four components, so channel 4 starts at 24
    // + 16 = 40.
    const int expected[][3] = {{0, 0, 3},  {1, 12, 3}, {3, 24, 4}, {4, 40, 3},
                               {5, 52, 3}, {6, 64, 3}, {7, 76, 3}};
    for (const auto& e : expected)
    {
        EXPECT_EQ(info.channels[e[0]][0], 0) << e[0];
        EXPECT_EQ(info.channels[e[0]][1], e[1]) << e[0];
        EXPECT_EQ(info.channels[e[0]][3], e[2]) << e[0];
    }
    // A component count of 0 means that the layout does not carry the channel.
    for (int absent : {2, 8, 9, 10, 11, 12, 13})
        EXPECT_EQ(info.channels[absent][3], 0) << absent;
}

TEST(ImmediateGeometry, PrimitiveCounts)
{
    struct Case
    {
        GfxPrimitiveType type;
        uint32_t vertices;
        uint32_t primitives;
    };
    // Incomplete primitives are rounded away: 7 / 3 gives 2 triangles and 5 / 4 gives 1 quad. A
    // triangle strip has two primitives fewer than vertices and a line strip one fewer, so the
    // rows with 1 and 0 vertices check that the unsigned subtraction does not wrap.
    const Case cases[] = {
        {GfxPrimitiveType::Triangles, 7, 2},     {GfxPrimitiveType::TriangleStrip, 5, 3},
        {GfxPrimitiveType::TriangleStrip, 1, 0}, {GfxPrimitiveType::Quads, 5, 1},
        {GfxPrimitiveType::Lines, 5, 2},         {GfxPrimitiveType::LineStrip, 4, 3},
        {GfxPrimitiveType::LineStrip, 0, 0},     {GfxPrimitiveType::Points, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImmediatePrimitiveCount(c.type, c.vertices), c.primitives)
            << int(c.type) << " " << c.vertices;
}

TEST(ImmediateGeometry, AttributesReachTheBufferAndUnitsAboveThreeStayOut)
{
    ImmediateProbe device;
    // 0x3B sets bits 0, 1, 3, 4 and 5. Channels 6 and 7 of the recorder's layout are left out,
    // which is what makes the two declarations compared below differ.
    device.ImmediateBegin(GfxPrimitiveType::Triangles, 0x3B);
    EXPECT_EQ(device.Chunks().lastMode, int(GfxPrimitiveType::Triangles));
    device.ImmediateColor(0.25f, 0.5f, 0.75f, 1.0f);
    device.ImmediateNormal(0, 0, 1);
    // Sets all units first, so the later call for unit 1 must replace that unit alone. Units 0 and
    // 3 still read 9 in the buffer, and unit 4 still reads 9 among the extra coordinates.
    device.ImmediateTexCoordAll(9, 9, 9);
    device.ImmediateTexCoord(1, 0.5f, 0.25f, 0.0f);
    device.ImmediateTexCoord(9, 7, 7, 7);  // ignored
    device.ImmediateTexCoord(-1, 7, 7, 7); // ignored
    device.ImmediateTexCoord(5, 3, 4, 5);  // kept, not emitted
    device.ImmediateVertex(1, 2, 3);
    // Attributes are current state that each ImmediateVertex call copies. The first vertex
    // therefore keeps green 0.5, and the two after this call get red 1 and green 0.
    device.ImmediateColor(1, 0, 0, 1);
    device.ImmediateVertex(4, 5, 6);
    device.ImmediateVertex(7, 8, 9);
    device.ImmediateEnd();
    ChunkProbe& chunks = device.Chunks();
    ASSERT_EQ(chunks.submits.size(), 1u);
    ASSERT_EQ(chunks.draws.size(), 1u);
    // Drawn in the recorder's own layout, not the default layout of the selected channels.
    EXPECT_EQ(device.GetImmediateModeRecorder().GetChannelMask(), 0x3Bu);
    ASSERT_NE(chunks.lastDeclaration, nullptr);
    // Compares pointers, so it relies on the device returning the same declaration object for
    // equal layouts.
    EXPECT_EQ(chunks.lastDeclaration, device.GetVertexDeclaration(GetImmediateVertexChannels()));
    VertexChannelsInfo selected;
    BuildDefaultVertexChannelsInfo(0x3B, selected);
    EXPECT_NE(chunks.lastDeclaration, device.GetVertexDeclaration(selected));
    const std::vector<ImmediateVertex>& v = chunks.submits[0].vertices;
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(chunks.submits[0].indexCount, 0u);
    EXPECT_EQ(v[0].position[2], 3.0f);
    EXPECT_EQ(v[0].color[1], 0.5f);
    EXPECT_EQ(v[0].normal[2], 1.0f);
    EXPECT_EQ(v[0].texCoords[0][0], 9.0f);
    EXPECT_EQ(v[0].texCoords[1][0], 0.5f);
    EXPECT_EQ(v[0].texCoords[1][1], 0.25f);
    EXPECT_EQ(v[0].texCoords[3][2], 9.0f);
    EXPECT_EQ(v[1].color[0], 1.0f);
    EXPECT_EQ(v[1].color[1], 0.0f);
    EXPECT_EQ(v[2].position[0], 7.0f);
    const ImmediateModeRecorder& recorder = device.GetImmediateModeRecorder();
    EXPECT_EQ(recorder.GetExtraTexCoord(5)[0], 3.0f);
    EXPECT_EQ(recorder.GetExtraTexCoord(4)[0], 9.0f);
    EXPECT_FALSE(recorder.IsOpen());
    // A new primitive starts from the default vertex: white, no normal, no coordinates.
    device.ImmediateBegin(GfxPrimitiveType::Points, 1);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    const ImmediateVertex& fresh = chunks.submits[1].vertices[0];
    EXPECT_EQ(fresh.color[1], 1.0f);
    EXPECT_EQ(fresh.normal[2], 0.0f);
    EXPECT_EQ(fresh.texCoords[0][0], 0.0f);
}

TEST(ImmediateGeometry, FullStripChunkDrawsAndCarriesTheLastTwoVertices)
{
    ImmediateProbe device;
    device.ImmediateBegin(GfxPrimitiveType::TriangleStrip, 1);
    // One vertex short of the 768 that fill a chunk, so nothing may be submitted yet.
    Feed(device, 767);
    ChunkProbe& chunks = device.Chunks();
    EXPECT_TRUE(chunks.submits.empty());
    // The 768th vertex submits and draws the chunk at once and acquires the next one, without
    // waiting for another vertex. The new chunk already holds two vertices, copies of 766 and 767.
    device.ImmediateVertex(767.0f, 0.0f, 0.0f);
    ASSERT_EQ(chunks.submits.size(), 1u);
    EXPECT_EQ(chunks.submits[0].vertices.size(), 768u);
    EXPECT_EQ(chunks.draws.size(), 1u);
    EXPECT_EQ(chunks.acquires, 2);
    EXPECT_EQ(device.GetImmediateModeRecorder().GetVertexCount(), 2u);
    device.ImmediateVertex(768.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(chunks.submits.size(), 2u);
    const std::vector<ImmediateVertex>& next = chunks.submits[1].vertices;
    // Two carried vertices and one new one form the triangle 766, 767, 768, which would be missing
    // without the carry. As 766 is even, the strip also goes on with the same winding.
    ASSERT_EQ(next.size(), 3u);
    EXPECT_EQ(next[0].position[0], 766.0f);
    EXPECT_EQ(next[1].position[0], 767.0f);
    EXPECT_EQ(next[2].position[0], 768.0f);
    EXPECT_EQ(chunks.draws.size(), 2u);
}

TEST(ImmediateGeometry, FullChunksOfOtherKindsStartEmpty)
{
    ImmediateProbe device;
    device.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
    // 768 vertices are exactly 256 triangles, so nothing has to be carried. The second chunk holds
    // just the three extra vertices and starts at x = 768.
    Feed(device, 768 + 3);
    device.ImmediateEnd();
    ChunkProbe& chunks = device.Chunks();
    ASSERT_EQ(chunks.submits.size(), 2u);
    EXPECT_EQ(chunks.submits[0].vertices.size(), 768u);
    ASSERT_EQ(chunks.submits[1].vertices.size(), 3u);
    EXPECT_EQ(chunks.submits[1].vertices[0].position[0], 768.0f);
}

TEST(ImmediateGeometry, QuadsDropTheIncompleteQuadAndNothingIsDrawnBelowOnePrimitive)
{
    ImmediateProbe device;
    device.ImmediateBegin(GfxPrimitiveType::Quads, 1);
    Feed(device, 5);
    device.ImmediateEnd();
    device.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
    Feed(device, 2);
    device.ImmediateEnd();
    ChunkProbe& chunks = device.Chunks();
    // Both chunks are submitted, the second one too, although its two vertices make no triangle.
    ASSERT_EQ(chunks.submits.size(), 2u);
    // The fifth vertex is still submitted. It is left out only by the primitive count, which is 1
    // for five quad vertices.
    EXPECT_EQ(chunks.submits[0].vertices.size(), 5u);
    ASSERT_EQ(chunks.draws.size(), 1u); // the two-vertex triangle list is released, not drawn
    EXPECT_EQ(chunks.draws[0], 0u);
}

TEST(ImmediateGeometry, EndWithoutAVertexProgramLogsOnceAndDrawsNothing)
{
    ImmediateProbe device;
    device.vertexProgram = false;
    LogCapture capture;
    device.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
    Feed(device, 3);
    device.ImmediateEnd();
    device.ImmediateEnd(); // closed already: nothing
    EXPECT_EQ(capture.Count("GL.End requires material.SetPass before!"), 1u);
    // The vertices were recorded and the chunk was submitted as usual. Only the draw is held back
    // when no vertex program is active.
    EXPECT_EQ(device.Chunks().submits.size(), 1u);
    EXPECT_TRUE(device.Chunks().draws.empty());
}

TEST(ImmediateGeometry, CallsThatChangeNothing)
{
    ImmediateProbe device;
    // Vertices with no primitive open are ignored.
    Feed(device, 3);
    // This call may be what creates the buffer. A count of 0 shows that the vertices above
    // requested no chunk.
    ChunkProbe& chunks = device.Chunks();
    EXPECT_EQ(chunks.acquires, 0);
    // A second begin keeps the first primitive.
    device.ImmediateBegin(GfxPrimitiveType::Lines, 5);
    device.ImmediateVertex(1, 0, 0);
    // Had this call taken effect, the type would be Points, a second chunk would have been
    // acquired and the vertex count would be back at 0.
    device.ImmediateBegin(GfxPrimitiveType::Points, 9);
    EXPECT_EQ(chunks.acquires, 1);
    EXPECT_EQ(device.GetImmediateModeRecorder().GetPrimitiveType(), GfxPrimitiveType::Lines);
    EXPECT_EQ(device.GetImmediateModeRecorder().GetVertexCount(), 1u);
    device.ImmediateVertex(2, 0, 0);
    device.ImmediateEnd();
    EXPECT_EQ(chunks.lastDeclaration, device.GetImmediateModeRecorder().GetVertexDeclaration());
    // A refused chunk leaves the recorder closed.
    chunks.refuse = true;
    device.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
    EXPECT_FALSE(device.GetImmediateModeRecorder().IsOpen());
    Feed(device, 3);
    device.ImmediateEnd();
    // Still the single submit of the line list, because neither the vertices nor the end reached a
    // chunk after the refusal.
    EXPECT_EQ(chunks.submits.size(), 1u);
    // InvalidateState resets the current vertex only.
    device.ImmediateColor(0, 0, 0, 0);
    // The qualified name calls the GfxDevice version directly and bypasses virtual dispatch. Red
    // goes from 0 back to the default 1.
    device.GfxDevice::InvalidateState();
    EXPECT_EQ(device.GetImmediateModeRecorder().GetCurrentVertex().color[0], 1.0f);
}

TEST(ImmediateGeometry, TheNullDeviceGrantsNoChunkAndStaysQuiet)
{
    GfxDeviceNull device;
    LogCapture capture;
    device.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
    Feed(device, 3);
    // No chunk was granted, so the recorder is not open here and the end must not log the
    // missing-program message either.
    device.ImmediateEnd();
    EXPECT_FALSE(device.GetImmediateModeRecorder().IsOpen());
    EXPECT_EQ(capture.entries().size(), 0u);
}
