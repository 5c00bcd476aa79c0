// Render-node batching on fixture nodes: the eligibility limits, the contiguous channel mask, static
// batch ranges merged where they touch, dynamic batches built on jobs (the same chunk at 1 and 8
// workers), runs that fall back to drawing node by node, and the instanced path taking the run.
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/GfxDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
// Bit n of a channel mask stands for vertex channel n; position is channel 0.
constexpr uint32_t kPosition = 1u << 0;
constexpr uint32_t kPositionNormalUV = (1u << 0) | (1u << 1) | (1u << 4);

// One mesh of position-only vertices (a grid of `vertices` points) and one submesh per triangle
// group, all in one index list.
struct FixtureMesh
{
    // The mesh holds raw pointers into the vectors of this struct. The fixture must outlive every
    // node that uses it, and a copy of the fixture would still point at the original's storage. In
    // return, a test can edit subs or indices in place and the mesh sees the change.
    FixtureMesh(uint32_t vertexCount, GfxPrimitiveType topology, uint32_t indicesPerSubMesh,
                uint32_t subMeshCount)
    {
        positions.resize(size_t(vertexCount) * 3);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            positions[v * 3 + 0] = float(v);
            positions[v * 3 + 1] = float(v % 7);
            positions[v * 3 + 2] = 0.5f;
        }
        for (uint32_t s = 0; s < subMeshCount; ++s)
        {
            BatchSubMesh sub;
            sub.topology = topology;
            // This is a byte offset of 2 bytes per index, taken before this submesh's indices are
            // appended, so each submesh starts where the previous one ended.
            sub.firstIndexByte = uint32_t(indices.size() * 2);
            sub.indexCount = indicesPerSubMesh;
            sub.firstVertex = 0;
            sub.vertexCount = vertexCount;
            // The triangle range points at no real data. It starts at 1000 so that a draw using it
            // stands out in the device log from one using the submesh's own indices. Four indices
            // give 4 / 4 x 6 = 6 triangle indices.
            sub.triangleFirstIndexByte = 1000 + s * 12;
            sub.triangleIndexCount = indicesPerSubMesh / 4 * 6;
            for (uint32_t i = 0; i < indicesPerSubMesh; ++i)
                indices.push_back(uint16_t((s + i) % vertexCount));
            subs.push_back(sub);
        }
        // The pointers are taken only after the loops, because growing a vector may move its
        // storage.
        mesh.subMeshes = subs.data();
        mesh.subMeshCount = uint32_t(subs.size());
        mesh.indices = indices.data();
        mesh.indexCount = uint32_t(indices.size());
        mesh.vertices.vertexData = reinterpret_cast<const uint8_t*>(positions.data());
        mesh.vertices.vertexStride = 12;
        mesh.vertices.vertexCount = vertexCount;
        mesh.vertices.channels.channels[0][2] = uint8_t(VertexFormat::kFloat);
        mesh.vertices.channels.channels[0][3] = 3;
        mesh.streamCount = 1;
    }
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    std::vector<BatchSubMesh> subs;
    BatchMesh mesh;
};

struct DrawLog
{
    std::vector<std::string> lines;
};
// DrawNode is stored in the node as a plain function, so it reaches the log through this global. A
// test that sets it points it at a local object and must clear it before returning; while it is
// null, draws go unrecorded.
DrawLog* g_DrawLog = nullptr;
void DrawNode(GfxDevice&, const RenderNode& node, int32_t subMesh, uint32_t)
{
    if (g_DrawLog != nullptr)
        g_DrawLog->lines.push_back("draw " + std::to_string(int(node.worldMatrix.m_Data[12])) + "/" +
                                   std::to_string(subMesh));
}

// Node i is moved by 100 x i along x, which identifies it both in the draw log ("draw 200/0" is
// node 2) and in transformed vertices. The nodes keep the address of the mesh.
std::vector<RenderNode> MakeNodes(const BatchMesh& mesh, size_t count)
{
    std::vector<RenderNode> nodes(count);
    for (size_t i = 0; i < count; ++i)
    {
        nodes[i].mesh = &mesh;
        nodes[i].worldMatrix.m_Data[12] = float(i * 100);
        nodes[i].draw = DrawNode;
    }
    return nodes;
}

std::vector<RenderNodeRunItem> MakeRun(size_t count, int32_t subMesh = 0)
{
    std::vector<RenderNodeRunItem> run(count);
    for (size_t i = 0; i < count; ++i)
        run[i] = RenderNodeRunItem{int32_t(i), subMesh};
    return run;
}

// Ties the job system to a scope. Declared first in a function, it is destroyed last, after the
// objects whose work runs on it.
struct JobSystemScope
{
    explicit JobSystemScope(int workers) { JobSystemCreateWithWorkers(workers); }
    ~JobSystemScope() { JobSystemDestroy(); }
};
} // namespace

TEST(RenderNodeBatching, EligibilityFollowsTheVertexAndAttributeLimits)
{
    FixtureMesh fixture(4, GfxPrimitiveType::Triangles, 3, 1);
    BatchMesh mesh = fixture.mesh;
    const uint32_t three = 0x7, four = 0xF;
    struct Case
    {
        const char* name;
        uint32_t vertices;
        uint32_t mask;
        bool perDraw;
        void (*change)(BatchMesh&);
        bool expected;
    };
    // Two limits apply together: 300 vertices, and 900 for vertices times channels. So 300 x 3 and
    // 225 x 4 both just pass, 300 x 4 fails on the product, and 301 x 1 fails on the vertices
    // alone. The counts are passed as arguments; the fixture itself has only 4 vertices.
    const Case cases[] = {
        {"300 vertices, 3 channels", 300, three, false, nullptr, true},
        {"301 vertices", 301, 1, false, nullptr, false},
        {"300 vertices, 4 channels (1,200 > 900)", 300, four, false, nullptr, false},
        {"225 vertices, 4 channels (900)", 225, four, false, nullptr, true},
        {"per-draw flag", 10, 1, true, nullptr, false},
        {"no CPU copy", 10, 1, false, [](BatchMesh& m) { m.keepsVertexData = false; }, false},
        {"batching not allowed", 10, 1, false, [](BatchMesh& m) { m.allowsBatching = false; }, false},
        {"excluded", 10, 1, false, [](BatchMesh& m) { m.excludedFromBatching = true; }, false},
    };
    for (const Case& c : cases)
    {
        // Each case changes its own copy, so a flag cleared by one does not carry over to the
        // next.
        BatchMesh changed = mesh;
        if (c.change != nullptr)
            c.change(changed);
        EXPECT_EQ(IsDynamicBatchingEligible(changed, c.mask, c.vertices, c.perDraw), c.expected) << c.name;
    }
}

TEST(RenderNodeBatching, ChannelMaskTextureBitsBecomeContiguous)
{
    // In the first mask bits 5 and 6 are filled in between 4 and 7, while 1 to 3 stay clear. The
    // second has no texture bits and is unchanged. In the third, 4 to 10 are filled and bit 12 is
    // kept without being part of the range.
    EXPECT_EQ(MakeContiguousChannelMask(0x1u | (1u << 4) | (1u << 7)), 0x1u | 0xF0u);
    EXPECT_EQ(MakeContiguousChannelMask(0x7u), 0x7u);
    EXPECT_EQ(MakeContiguousChannelMask((1u << 3) | (1u << 11) | (1u << 12)), 0xFF8u | (1u << 12));
}

TEST(RenderNodeBatching, TouchingStaticBatchPartsShareOneRange)
{
    MemoryGfxDevice device;
    FixtureMesh fixture(8, GfxPrimitiveType::Triangles, 6, 4);
    // Six 2-byte indices make 12 bytes a part, so the parts start at 0, 12, 24 and 36. Moving the
    // last to 38 leaves a gap of one index, which is enough to stop the merge.
    fixture.subs[3].firstIndexByte += 2; // a gap before the last part
    fixture.subs[1].firstVertex = 2;
    fixture.subs[1].vertexCount = 6;
    fixture.subs[0].vertexCount = 3;
    std::vector<RenderNode> nodes = MakeNodes(fixture.mesh, 4);
    for (RenderNode& node : nodes)
        node.staticBatchIndex = 5;
    std::vector<RenderNodeRunItem> run = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    RenderNodeRun(device, nodes.data(), run.data(), run.size(), kPosition, RenderNodeRunOptions());
    ASSERT_EQ(device.log.size(), 2u);
    EXPECT_EQ(device.log[0], "SetWorldMatrixAndType(0.000000, 0)");
    // Parts 0 to 2 merge (vertices 0..8 covered); part 3 does not touch.
    EXPECT_EQ(device.log[1], "DrawBuffers(-, 1, [t0 i0+18 b0 v0+8 x1] [t0 i38+6 b0 v0+8 x1])");
}

TEST(RenderNodeBatching, QuadsOfAStaticBatchDrawTheirTriangleRange)
{
    MemoryGfxDevice device;
    FixtureMesh fixture(8, GfxPrimitiveType::Quads, 4, 1);
    std::vector<RenderNode> nodes = MakeNodes(fixture.mesh, 1);
    nodes[0].staticBatchIndex = 0;
    // The run is a temporary that lives until the end of this statement, long enough because the
    // draw is finished when the call returns.
    DrawStaticBatchRange(device, nodes[0].worldMatrix, fixture.mesh, nodes.data(), MakeRun(1).data(), 1);
    EXPECT_EQ(device.log.back(), "DrawBuffers(-, 1, [t0 i1000+6 b0 v0+8 x1])");
}

// Quads draw as their triangle list unless tessellation (a hull or domain program) is bound; strips
// as theirs only when it is. The geometry stage is not tessellation.
TEST(RenderNodeBatching, TessellationStagesDecideTheTriangleRange)
{
    struct Case
    {
        GfxPrimitiveType topology;
        uint32_t activeStages;
        bool triangleRange;
    };
    const Case cases[] = {
        {GfxPrimitiveType::Quads, 0, true},
        {GfxPrimitiveType::Quads, 1u << kGfxProgramStageHull, false},
        {GfxPrimitiveType::Quads, 1u << kGfxProgramStageDomain, false},
        {GfxPrimitiveType::Quads, 1u << kGfxProgramStageGeometry, true},
        {GfxPrimitiveType::TriangleStrip, 0, false},
        {GfxPrimitiveType::TriangleStrip, 1u << kGfxProgramStageHull, true},
        {GfxPrimitiveType::TriangleStrip, 1u << kGfxProgramStageGeometry, false},
    };
    for (const Case& c : cases)
    {
        MemoryGfxDevice device;
        // The vertex stage is set in every case, so the expected results also show that it does
        // not count as tessellation.
        device.activeStages = c.activeStages | (1u << kGfxProgramStageVertex);
        FixtureMesh fixture(8, c.topology, 4, 1);
        std::vector<RenderNode> nodes = MakeNodes(fixture.mesh, 1);
        DrawStaticBatchRange(device, nodes[0].worldMatrix, fixture.mesh, nodes.data(), MakeRun(1).data(), 1);
        const std::string expected = c.triangleRange
                                         ? "DrawBuffers(-, 1, [t0 i1000+6 b0 v0+8 x1])"
                                         : "DrawBuffers(-, 1, [t" + std::to_string(int(c.topology)) +
                                               " i0+4 b0 v0+8 x1])";
        EXPECT_EQ(device.log.back(), expected) << int(c.topology) << " stages " << c.activeStages;
    }
}

TEST(RenderNodeBatching, RunsThatCannotBatchAreDrawnNodeByNode)
{
    DrawLog log;
    g_DrawLog = &log;
    struct Case
    {
        const char* name;
        GfxPrimitiveType topology;
        size_t nodes;
        bool dynamic;
        uint32_t flags;
    };
    // Each case has one reason not to batch and is otherwise like a run that would. A node must
    // then be drawn exactly once through its own draw function, and no chunk may be acquired.
    for (const Case& c : {Case{"a run of one", GfxPrimitiveType::Triangles, 1, true, 0},
                          Case{"line strips", GfxPrimitiveType::LineStrip, 3, true, 0},
                          Case{"batching off", GfxPrimitiveType::Triangles, 3, false, 0},
                          Case{"nodes asking to be alone", GfxPrimitiveType::Triangles, 3, true,
                               kRenderNodeNoDynamicBatching}})
    {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        MemoryGfxDevice device;
        FixtureMesh fixture(6, c.topology, 3, 1);
        std::vector<RenderNode> nodes = MakeNodes(fixture.mesh, c.nodes);
        for (RenderNode& node : nodes)
            node.flags = c.flags;
        RenderNodeRunOptions options;
        options.dynamicBatching = c.dynamic;
        RenderNodeRun(device, nodes.data(), MakeRun(c.nodes).data(), c.nodes, kPosition, options);
        EXPECT_EQ(log.lines.size(), c.nodes);
        EXPECT_TRUE(device.chunks.empty());
    }
    g_DrawLog = nullptr;
}

TEST(RenderNodeBatching, SmallMeshesBecomeOneTransformedChunk)
{
    MemoryGfxDevice device;
    FixtureMesh fixture(4, GfxPrimitiveType::Triangles, 6, 1);
    std::vector<RenderNode> nodes = MakeNodes(fixture.mesh, 3);
    // Every node carries the odd-negative-scale flag, but only the first also has the low bit. The
    // type logged for the chunk is 4, so that low bit is not passed on.
    nodes[0].transformType = kTransformOddNegativeScale | 1;
    for (RenderNode& node : nodes)
        node.transformType |= nodes[0].transformType & kTransformOddNegativeScale;
    RenderNodeRun(device, nodes.data(), MakeRun(3).data(), 3, kPosition, RenderNodeRunOptions());
    ASSERT_EQ(device.log.size(), 4u);
    // The chunk is sized for the whole run before anything is written: a 12-byte stride, 3 x 4 =
    // 12 vertices, 2-byte indices and 3 x 6 = 18 of them.
    EXPECT_EQ(device.log[0], "AcquireChunk(12, 12, 2, 18, 0)");
    EXPECT_EQ(device.log[1], "SetWorldMatrixAndType(0.000000, 4)");
    EXPECT_EQ(device.log[2], "SubmitChunk(1, 12, 18)");
    EXPECT_EQ(device.log[3], "RenderChunk(1, 1, 1)");
    const std::vector<uint16_t> indices = device.Indices(0);
    // Each mesh's indices are raised by the number of vertices placed before it, so 0 1 2 3 0 1
    // becomes 4 5 6 7 4 5 for the second node and starts at 8 for the third.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 0, 1, 4, 5, 6, 7, 4, 5, 8, 9, 10, 11, 8, 9};
    EXPECT_EQ(indices, expected);
    const std::vector<float> v = device.Vertices<float>(0);
    EXPECT_EQ(v[3 * 5 + 0], 101.0f); // node 1 moved by 100, its vertex 1
    // Vertex 11 is vertex 3 of node 2: x is 200 + 3, and y keeps its source value of 3.
    EXPECT_EQ(v[3 * 11 + 0], 203.0f);
    EXPECT_EQ(v[3 * 11 + 1], 3.0f);
}

namespace
{
std::vector<std::string> RunBigBatchAtWorkers(int workers, std::vector<uint8_t>& chunk)
{
    JobSystemScope jobSystem(workers);
    MemoryGfxDevice device;
    // 120 nodes of 40 vertices and 99 indices: 11,880 indices, split into jobs of 64 meshes at one
    // worker and of 41 (the 4,000-index budget) at eight.
    FixtureMesh fixture(40, GfxPrimitiveType::Triangles, 99, 1);
    // The 120 meshes thus make two jobs at one worker and three at eight, so the two runs really
    // do split the work differently.
    std::vector<RenderNode> nodes = MakeNodes(fixture.mesh, 120);
    RenderNodeRun(device, nodes.data(), MakeRun(120).data(), 120, kPosition, RenderNodeRunOptions());
    // The chunk is filled by jobs, so the frame's geometry work is ended before the bytes are
    // copied out for comparison.
    device.EndGeometryJobFrame();
    chunk = device.chunks.at(0).vertices;
    chunk.insert(chunk.end(), device.chunks[0].indices.begin(), device.chunks[0].indices.end());
    return device.log;
}
} // namespace

TEST(RenderNodeBatching, TheJobSplitDoesNotChangeTheChunk)
{
    std::vector<uint8_t> one, eight;
    const std::vector<std::string> logOne = RunBigBatchAtWorkers(1, one);
    const std::vector<std::string> logEight = RunBigBatchAtWorkers(8, eight);
    // The device calls and the bytes must both match: each job has to write to places fixed by its
    // meshes' position in the run, whatever the split. The sizes are 120 x 40 = 4,800 vertices and
    // 120 x 99 = 11,880 indices.
    EXPECT_EQ(logOne, logEight);
    EXPECT_EQ(one, eight);
    ASSERT_EQ(logOne.size(), 4u);
    EXPECT_EQ(logOne[0], "AcquireChunk(12, 4800, 2, 11880, 0)");
}

TEST(RenderNodeBatching, AMeshWithIndicesOutsideItsVerticesIsDrawnAlone)
{
    DrawLog log;
    g_DrawLog = &log;
    MemoryGfxDevice device;
    FixtureMesh good(4, GfxPrimitiveType::Triangles, 3, 1);
    FixtureMesh bad(4, GfxPrimitiveType::Triangles, 3, 1);
    // The mesh has vertices 0 to 3 only. Raised by a base and written into a shared chunk, index 9
    // would reach outside this mesh's own vertices, so the mesh has to stay out of the batch.
    bad.indices[1] = 9;
    std::vector<RenderNode> nodes = MakeNodes(good.mesh, 3);
    nodes[2].mesh = &bad.mesh;
    RenderNodeRun(device, nodes.data(), MakeRun(3).data(), 3, kPosition, RenderNodeRunOptions());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"draw 200/0"}));
    EXPECT_EQ(device.chunks.size(), 1u); // the first two batched
    g_DrawLog = nullptr;
}

TEST(RenderNodeBatching, TheInstancedPathTakesTheWholeRun)
{
    MemoryGfxDevice device;
    FixtureMesh fixture(4, GfxPrimitiveType::Triangles, 3, 1);
    std::vector<RenderNode> nodes = MakeNodes(fixture.mesh, 5);
    // The callback is a lambda without captures, so it hands its count back through a static. That
    // keeps its value between runs of the test, hence the reset.
    static size_t s_Taken;
    s_Taken = 0;
    RenderNodeRunOptions options;
    options.drawInstanced = [](GfxDevice&, const RenderNode*, const RenderNodeRunItem*, size_t count, void*)
    { s_Taken = count; };
    RenderNodeRun(device, nodes.data(), MakeRun(5).data(), 5, kPositionNormalUV, options);
    EXPECT_EQ(s_Taken, 5u);
    // Dynamic batching is on in the default options, as the chunk tests show, so an empty log
    // means that the instanced path was chosen ahead of it and that no part of the run was drawn
    // twice.
    EXPECT_TRUE(device.log.empty());
}
