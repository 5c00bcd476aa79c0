// Sprite render nodes: the vertex colour of a tint in both colour spaces, the mask stencil
// descriptions, the dynamic draw of one node (flips, colour, indices) and the batching of runs of
// nodes (what starts a batch, what joins it, the fallback to single draws).
#include "Runtime/Graphics/SpriteRenderNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Hands out chunks from its own memory and records each draw with the bytes it drew.
class RecordingVBO final : public DynamicVBO
{
public:
    // Holds copies, since the next AcquireChunk overwrites the buffers that the draw read from.
    struct Draw
    {
        uint32_t channels = 0;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    void NewFrame(uint32_t) override {}
    bool AcquireChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount,
                      int, DynamicVBOChunkHandle* handle) override
    {
        ++acquired;
        if (refuse)
            return false;
        // The fill is 0xAB and 0xFFFF rather than zero, so a vertex byte or index that the drawing
        // code leaves unwritten shows up as junk in the recorded draw instead of passing for a
        // real zero.
        vertices.assign(size_t(vertexStride) * vertexCount, 0xAB);
        indices.assign(size_t(indexCount) * indexStride / 2, 0xFFFF);
        *handle = NewChunkHandle(0);
        // Both pointers lead into the member vectors and hold only until the next call assigns
        // them again.
        handle->vertexData = vertices.data();
        handle->indexData = indices.data();
        return true;
    }
    void SubmitChunk(const DynamicVBOChunkHandle&, uint32_t vertexCount, uint32_t indexCount) override
    {
        submittedVertices = vertexCount;
        submittedIndices = indexCount;
    }
    void RenderChunk(const DynamicVBOChunkHandle&, uint32_t channels, const DynamicVBODrawRange* ranges,
                     uint32_t rangeCount) override
    {
        Draw draw;
        draw.channels = channels;
        // A draw made of several ranges, or of none, is recorded with zero counts, which fails a
        // test that expects one whole range.
        draw.vertexCount = rangeCount == 1 ? ranges[0].vertexCount : 0;
        draw.indexCount = rangeCount == 1 ? ranges[0].indexCount : 0;
        // Only the submitted part is copied, so a chunk larger than its content leaves no filler
        // in the record. The min keeps the copy inside the chunk if more was submitted than
        // acquired.
        draw.vertices.assign(
            vertices.begin(),
            vertices.begin() +
                std::min<size_t>(vertices.size(), size_t(submittedVertices) * kSpriteDrawVertexStride));
        draw.indices.assign(indices.begin(),
                            indices.begin() + std::min<size_t>(indices.size(), submittedIndices));
        draws.push_back(draw);
    }
    bool refuse = false;
    int acquired = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t submittedVertices = 0, submittedIndices = 0;
    std::vector<Draw> draws;
};

// A null device that notes what the sprite code sets on it: every stencil state in call order, but
// only the last world matrix.
class RecordingDevice : public GfxDeviceNull
{
public:
    DynamicVBO* CreateDynamicVBO() override
    {
        vbo = NEW_WITH_LABEL(RecordingVBO, kMemGfxDevice)();
        return vbo;
    }
    void SetStencilState(const DeviceStencilState* state, int reference) override
    {
        // Stores the address without reading through it and does not pass the call on, which lets
        // a test use made-up addresses as states.
        stencils.push_back({state, reference});
    }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t type) override
    {
        world = matrix;
        GfxDeviceNull::SetWorldMatrixAndType(matrix, type);
    }
    RecordingVBO& Vbo()
    {
        // Makes the buffer now if no draw has done so yet, so a test can clear the record or set
        // refuse before its first draw; vbo is null until CreateDynamicVBO has run.
        GfxDeviceGetOrCreateLazyMember(*this);
        return *vbo;
    }
    RecordingVBO* vbo = nullptr;
    std::vector<std::pair<const DeviceStencilState*, int>> stencils;
    Matrix4x4f world;
};

// Mirrors one drawn vertex: 12 bytes of position, 4 of colour and 8 of texture coordinates. The
// assert below compares the size alone, so a reordering of equal size has to be followed here by
// hand.
struct Vertex
{
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};
static_assert(sizeof(Vertex) == kSpriteDrawVertexStride);

Vertex VertexAt(const std::vector<uint8_t>& bytes, size_t i)
{
    Vertex v;
    std::memcpy(&v, bytes.data() + i * sizeof(Vertex), sizeof(Vertex));
    return v;
}

// A sprite mesh of quadCount quads side by side (quad q spans x in [q, q + 1], y in [0, 1]).
SharedMeshData* MakeMesh(uint32_t quadCount, uint32_t subMeshes = 1)
{
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemGeometry);
    EXPECT_TRUE(ResizeSpriteMesh(*mesh, quadCount * 4, quadCount * 6));
    SpriteMeshWriter writer(*mesh);
    uint16_t* indices = mesh->GetIndices16();
    for (uint32_t q = 0; q < quadCount; ++q)
    {
        const float x = float(q);
        // Corners run counter-clockwise from the lower left. The tests look at corner 1, since its
        // x of q + 1 shows a flip that x 0 would hide.
        writer.Write(q * 4 + 0, x, 0, 0, 0);
        writer.Write(q * 4 + 1, x + 1, 0, 1, 0);
        writer.Write(q * 4 + 2, x + 1, 1, 1, 1);
        writer.Write(q * 4 + 3, x, 1, 0, 1);
        // Indices are 16 bits, so a mesh can have at most 16,384 quads. Quad 1 has base 4 and gets
        // 4, 5, 6, 4, 6, 7.
        const uint16_t base = uint16_t(q * 4);
        const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                  base, uint16_t(base + 2), uint16_t(base + 3)};
        std::memcpy(indices + q * 6, quad, sizeof(quad));
    }
    mesh->subMeshes.resize(subMeshes);
    return mesh;
}

// Nodes over meshes, with their custom data, a translation each, and the run that draws them.
struct NodeSet
{
    std::vector<RenderNode> nodes;
    std::vector<SpriteRenderNodeData> data;
    std::vector<RenderNodeRunItem> run;

    void Add(SharedMeshData* mesh, float tx, int32_t mask = 0, bool flipX = false,
             const float* color = nullptr)
    {
        SpriteRenderNodeData d;
        d.mesh = mesh;
        d.flipX = flipX ? 1 : 0;
        d.maskInteraction = mask;
        if (color != nullptr)
            std::memcpy(d.color, color, sizeof(d.color));
        data.push_back(d);
        RenderNode node;
        Matrix4x4fSetIdentity(node.worldMatrix);
        node.worldMatrix.Get(0, 3) = tx;
        node.draw = &SpriteRenderNodeDraw;
        node.drawBatched = &SpriteRenderNodeDrawBatched;
        nodes.push_back(node);
    }
    void Finish()
    {
        // Call after the last Add: growing data moves its elements, so pointers taken earlier
        // would dangle. Clearing run first lets the set be finished again.
        run.clear();
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            nodes[i].customData = &data[i];
            run.push_back(RenderNodeRunItem{int32_t(i), 0});
        }
    }
};

class SpriteRenderNodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        // The counters outlive a test, so without the reset they would include the batches of the
        // one before.
        GetSpriteBatchStats() = SpriteBatchStats();
    }
    void TearDown() override
    {
        // Gives back the reference each mesh got from MakeMesh; the global pointers are then
        // dropped before the device member goes away.
        for (SharedMeshData* mesh : meshes)
            SharedMeshDataRelease(mesh);
        SetSpriteMaskStencilStates(nullptr);
        SetGfxDevice(nullptr);
    }
    SharedMeshData* Mesh(uint32_t quads, uint32_t subMeshes = 1)
    {
        meshes.push_back(MakeMesh(quads, subMeshes));
        return meshes.back();
    }
    void DrawRun(NodeSet& set, bool dynamicBatching = true)
    {
        set.Finish();
        RenderNodeRunOptions options;
        options.dynamicBatching = dynamicBatching;
        SpriteRenderNodeDrawBatched(device, set.nodes.data(), set.run.data(), set.run.size(), 0xFFFFFFFFu,
                                    options);
    }
    RecordingDevice device;
    std::vector<SharedMeshData*> meshes;
};

TEST(SpriteVertexColorTest, TintsBecomeBytesInBothColourSpaces)
{
    struct Case
    {
        float color[4];
        bool linear;
        uint8_t bytes[4];
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, true, {54, 54, 54, 127}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, false, {127, 127, 127, 127}},
        {{1.0f, 0.0f, 0.04045f, 1.0f}, true, {255, 0, 0, 255}},
        {{2.0f, -1.0f, nan, 1.5f}, false, {255, 0, 0, 255}},
        {{2.0f, 0.25f, 0.75f, 0.25f}, true, {255, 12, 133, 63}},
    };
    for (const Case& c : cases)
    {
        const uint32_t packed = SpriteVertexColor(c.color, c.linear);
        uint8_t bytes[4];
        std::memcpy(bytes, &packed, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bytes[i], c.bytes[i]) << "case (" << c.color[0] << ", " << c.color[1] << ", "
                                            << c.color[2] << ") linear " << c.linear << " channel " << i;
    }
    // The curve's pieces meet where they change.
    EXPECT_NEAR(SpriteGammaToLinear(0.04045f), 0.04045f / 12.92f, 1e-7f);
    EXPECT_FLOAT_EQ(SpriteGammaToLinear(1.0f), 1.0f);
    // Above 1 the curve is a plain power, so 2.0 gives about 4.59 and ends as 255 in the last case
    // of the table.
    EXPECT_FLOAT_EQ(SpriteGammaToLinear(2.0f), std::pow(2.0f, 2.2f));
}

// Interactions 1 and 2 turn the test on; the other values tried, 0, 3 and -1, give the disabled
// description. Front and back faces must agree, since negating x reverses the winding of a flipped
// sprite.
TEST(SpriteMaskStencilTest, InteractionsDescribeTheirStencilTests)
{
    struct Case
    {
        int32_t interaction;
        bool enabled;
        int32_t func;
    };
    const Case cases[] = {{0, false, 8}, {1, true, 4}, {2, true, 5}, {3, false, 8}, {-1, false, 8}};
    for (const Case& c : cases)
    {
        GfxStencilState state;
        SpriteMaskStencilDescription(c.interaction, state);
        EXPECT_EQ(state.enabled, c.enabled) << c.interaction;
        EXPECT_EQ(state.func, c.func) << c.interaction;
        EXPECT_EQ(state.backFunc, c.func) << c.interaction;
        if (c.enabled)
        {
            // A masked sprite reads all 8 stencil bits but writes none. The six operations are
            // joined with OR, which is 0 only if each one is 0.
            EXPECT_EQ(state.readMask, 0xFF);
            EXPECT_EQ(state.writeMask, 0);
            EXPECT_EQ(state.passOp | state.failOp | state.zFailOp | state.backPassOp | state.backFailOp |
                          state.backZFailOp,
                      0);
        }
    }
}

// One node through the dynamic buffer: its vertices in local space, x negated by the flip, the colour
// on every vertex, the mesh's indices, the node's matrix set, the mask state with reference 1.
TEST_F(SpriteRenderNodesTest, ADynamicDrawCopiesTheMeshFlippedAndTinted)
{
    DeviceStencilState* const states[3] = {reinterpret_cast<DeviceStencilState*>(0x10),
                                           reinterpret_cast<DeviceStencilState*>(0x20),
                                           reinterpret_cast<DeviceStencilState*>(0x30)};
    SetSpriteMaskStencilStates(states);
    NodeSet set;
    const float tint[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Interaction 2 must pick states[2]. The tint holds only zeros and ones, which the gamma curve
    // leaves as they are, so the expected bytes don't depend on the colour space.
    set.Add(Mesh(1), 5.0f, 2, true, tint);
    set.Finish();
    SpriteRenderNodeDraw(device, set.nodes[0], 0, 0);
    RecordingVBO& vbo = device.Vbo();
    ASSERT_EQ(vbo.draws.size(), 1u);
    const RecordingVBO::Draw& draw = vbo.draws[0];
    EXPECT_EQ(draw.channels, SpriteDrawChannelMask());
    EXPECT_EQ(draw.vertexCount, 4u);
    EXPECT_EQ(draw.indexCount, 6u);
    const std::vector<uint16_t> quad = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(draw.indices, quad);
    // Corner 1 at x 1 becomes -1 and not 4: the shift of 5 stays in the device's matrix for a
    // single draw, unlike in a batch.
    const Vertex second = VertexAt(draw.vertices, 1);
    EXPECT_FLOAT_EQ(second.x, -1.0f) << "mirrored about the pivot";
    EXPECT_FLOAT_EQ(second.y, 0.0f);
    EXPECT_FLOAT_EQ(second.u, 1.0f);
    EXPECT_EQ(second.rgba[0], 255);
    EXPECT_EQ(second.rgba[1], 0);
    EXPECT_EQ(second.rgba[3], 255);
    EXPECT_FLOAT_EQ(device.world.Get(0, 3), 5.0f);
    ASSERT_FALSE(device.stencils.empty());
    EXPECT_EQ(device.stencils.front().first, states[2]);
    EXPECT_EQ(device.stencils.front().second, 1);
    EXPECT_EQ(device.stencils.back().first, states[0]) << "the stencil test ends with the draw";
}

// Consecutive sprites batch into one draw in world space with their indices rebased; a sprite of
// 301 vertices, another mask interaction, or a full batch starts anew; a refused chunk falls back.
TEST_F(SpriteRenderNodesTest, BatchesFollowTheLimitsAndTheMaskInteraction)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> quads; // per node
        std::vector<int32_t> masks;
        std::vector<uint32_t> drawVertices;
        // A batch of one sprite counts as a batch: the quads on both sides of the 76-quad sprite
        // make 2 batches, and only the big one is a single node.
        uint32_t batches, single;
    };
    // 75 quads are 300 vertices, with 3 bound channels 900 attributes: they may start a batch; 76 quads
    // (304 vertices) are drawn alone. 60 quads are 360 indices: 88 of them fill a batch to 31,680.
    const Case cases[] = {
        {"three quads", {1, 1, 1}, {0, 0, 0}, {12}, 1, 0},
        {"a big sprite between", {1, 76, 1}, {0, 0, 0}, {4, 304, 4}, 2, 1},
        {"a sprite of exactly 300", {75, 1}, {0, 0}, {304}, 1, 0},
        {"mask interactions split", {1, 1, 1, 1}, {0, 1, 1, 2}, {4, 8, 4}, 3, 0},
        {"index limit", std::vector<uint32_t>(89, 60), std::vector<int32_t>(89, 0), {88 * 240, 240}, 2, 0},
    };
    // In the index limit case the 89th sprite would bring 31,680 indices to 32,040, so it opens a
    // second batch of its 240 vertices.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.Vbo().draws.clear();
        GetSpriteBatchStats() = SpriteBatchStats();
        NodeSet set;
        for (size_t i = 0; i < c.quads.size(); ++i)
            set.Add(Mesh(c.quads[i]), float(i) * 100.0f, c.masks[i]);
        DrawRun(set);
        std::vector<uint32_t> drawn;
        for (const RecordingVBO::Draw& draw : device.Vbo().draws)
            drawn.push_back(draw.vertexCount);
        EXPECT_EQ(drawn, c.drawVertices);
        EXPECT_EQ(GetSpriteBatchStats().batches, c.batches);
        EXPECT_EQ(GetSpriteBatchStats().singleNodes, c.single);
    }
}

// Each sprite of a batch is moved (and mirrored) by its own node's matrix into the one chunk.
TEST_F(SpriteRenderNodesTest, ABatchBakesEachSpriteIntoWorldSpace)
{
    NodeSet set;
    const float tint[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    set.Add(Mesh(1), 10.0f, 0, false, tint);
    set.Add(Mesh(1), 20.0f, 0, true, tint);
    DrawRun(set);
    ASSERT_EQ(device.Vbo().draws.size(), 1u);
    const RecordingVBO::Draw& draw = device.Vbo().draws[0];
    EXPECT_EQ(draw.vertexCount, 8u);
    EXPECT_EQ(draw.indexCount, 12u);
    // The first sprite fills indices 0 to 5; the second one's own index 0 becomes 4, past the
    // first one's 4 vertices.
    EXPECT_EQ(draw.indices[6], 4u) << "the second sprite's indices follow its vertices";
    EXPECT_FLOAT_EQ(VertexAt(draw.vertices, 1).x, 11.0f);
    // Corner 1 of the second sprite goes from 1 to -1 and then to 19; moving before mirroring
    // would give -21.
    EXPECT_FLOAT_EQ(VertexAt(draw.vertices, 5).x, 19.0f) << "flipped, then moved";
    EXPECT_EQ(VertexAt(draw.vertices, 5).rgba[1], 255);
    // The vertices already hold world positions, so a node's matrix here would move them twice.
    EXPECT_FLOAT_EQ(device.world.Get(0, 3), 0.0f) << "the batch draws with the identity";
}

// Without dynamic batching, or when the buffer grants no chunk, every node goes its own way.
TEST_F(SpriteRenderNodesTest, RunsFallBackToSingleDraws)
{
    NodeSet set;
    set.Add(Mesh(1), 0.0f);
    set.Add(Mesh(1), 1.0f);
    DrawRun(set, false);
    EXPECT_EQ(GetSpriteBatchStats().singleNodes, 2u);
    EXPECT_EQ(device.Vbo().draws.size(), 2u);

    GetSpriteBatchStats() = SpriteBatchStats();
    device.Vbo().draws.clear();
    // The single draws ask the same buffer and are refused too, so both nodes are counted while
    // nothing is recorded: singleNodes counts attempts, not finished draws.
    device.Vbo().refuse = true;
    DrawRun(set);
    EXPECT_EQ(GetSpriteBatchStats().batches, 0u);
    EXPECT_EQ(GetSpriteBatchStats().singleNodes, 2u);
    EXPECT_TRUE(device.Vbo().draws.empty());
}

// Indices past the mesh's vertices draw nothing (no read past the vertices).
TEST_F(SpriteRenderNodesTest, AnIndexPastTheVerticesDrawsNothing)
{
    SharedMeshData* mesh = Mesh(1);
    // With 4 vertices the last valid index is 3. One bad index drops the whole draw, including the
    // second triangle, whose indices are in range.
    mesh->GetIndices16()[2] = 4;
    NodeSet set;
    set.Add(mesh, 0.0f);
    set.Finish();
    SpriteRenderNodeDraw(device, set.nodes[0], 0, 0);
    EXPECT_TRUE(device.Vbo().draws.empty());
}

// The cleanup drops the node's references.
TEST_F(SpriteRenderNodesTest, CleanupReleasesTheReferences)
{
    SharedMeshData* mesh = Mesh(1);
    // Add stores plain pointers, so the test takes the references that the cleanup gives back.
    // Without this one the mesh would be freed there and released again in TearDown.
    SharedMeshDataRetain(mesh);
    SharedMeshRenderingData* gpu = SharedMeshRenderingDataConstruct(kMemGeometry);
    SharedMeshRenderingDataRetain(gpu);
    NodeSet set;
    set.Add(mesh, 0.0f);
    set.data[0].gpu = gpu;
    set.Finish();
    SpriteRenderNodeCleanup(set.nodes.data(), 0);
    EXPECT_EQ(mesh->refCount.load(), 1);
    EXPECT_EQ(gpu->refCount.load(), 1);
    EXPECT_EQ(set.nodes[0].customData, nullptr);
    SharedMeshRenderingDataRelease(gpu);
}
} // namespace
