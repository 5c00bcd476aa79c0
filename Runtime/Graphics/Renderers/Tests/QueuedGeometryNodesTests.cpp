// Queued-mesh and procedural-geometry render nodes on recording devices: what the prepare steps put
// in a node, the one-node draws (the mesh's sub-mesh, the vertex bytes through the dynamic buffer),
// the batch of procedural nodes drawn with one device call, what keeps a node out of a batch, and bad
// vertex data drawing nothing with a logged error.
#include "Runtime/Graphics/ProceduralGeometryNodes.h"
#include "Runtime/Graphics/QueuedMeshNodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Hands out chunks from its own memory and keeps each drawn chunk's bytes.
class RecordingVBO final : public DynamicVBO
{
public:
    struct Draw
    {
        uint32_t channels = 0;
        uint32_t vertexCount = 0;
        int32_t topology = -1;
        std::vector<uint8_t> vertices;
    };
    void NewFrame(uint32_t) override {}
    bool AcquireChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t, uint32_t, int,
                      DynamicVBOChunkHandle* handle) override
    {
        ++acquired;
        stride = vertexStride;
        // Each acquire refills the memory with 0xAB, so a byte the node code forgets to write
        // can't pass for a zero or for data left over from the draw before.
        vertices.assign(size_t(vertexStride) * vertexCount, 0xAB);
        *handle = NewChunkHandle(0);
        // The handle points straight into the vertices member. There is one chunk at a time: the
        // next AcquireChunk overwrites this memory and may move it, so the pointer is good only
        // until then.
        handle->vertexData = vertices.data();
        return true;
    }
    void SubmitChunk(const DynamicVBOChunkHandle&, uint32_t vertexCount, uint32_t) override
    {
        submitted = vertexCount;
    }
    void RenderChunk(const DynamicVBOChunkHandle&, uint32_t channels, const DynamicVBODrawRange* ranges,
                     uint32_t rangeCount) override
    {
        Draw draw;
        draw.channels = channels;
        // A call with zero or several ranges is recorded as 0 vertices and topology -1, so that a
        // test expecting a real count fails instead of reading only the first range.
        draw.vertexCount = rangeCount == 1 ? ranges[0].vertexCount : 0;
        draw.topology = rangeCount == 1 ? ranges[0].topology : -1;
        // Copies as many vertices as SubmitChunk was told, so submitting has to come first, or an
        // earlier chunk's count is used. That count must not exceed the acquired one, or the copy
        // runs past the end of the memory.
        draw.vertices.assign(vertices.begin(), vertices.begin() + size_t(submitted) * stride);
        draws.push_back(draw);
    }
    int acquired = 0;
    uint32_t stride = 0;
    uint32_t submitted = 0;
    std::vector<uint8_t> vertices;
    std::vector<Draw> draws;
};

// A null device that remembers what the nodes hand it: the last world matrix, each range of a mesh
// draw, and the dynamic buffer it created, through which procedural draws are recorded.
class RecordingDevice : public GfxDeviceNull
{
public:
    struct MeshDraw
    {
        GfxBuffer* indexBuffer = nullptr;
        DrawBuffersRange range;
        Matrix4x4f world;
    };
    DynamicVBO* CreateDynamicVBO() override
    {
        vbo = NEW_WITH_LABEL(RecordingVBO, kMemGfxDevice)();
        return vbo;
    }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t type) override
    {
        // Kept because DrawBuffers receives no matrix: the node must set it before drawing, and
        // each MeshDraw copies the value current at that moment.
        world = matrix;
        GfxDeviceNull::SetWorldMatrixAndType(matrix, type);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource*, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*) override
    {
        for (int i = 0; i < rangeCount; ++i)
            meshDraws.push_back(MeshDraw{indexBuffer, ranges[i], world});
    }
    RecordingVBO& Vbo()
    {
        // Makes the device create its dynamic buffer if no draw has done so yet. Without this, vbo
        // would still be null in a test where nothing is drawn.
        GfxDeviceGetOrCreateLazyMember(*this);
        return *vbo;
    }
    RecordingVBO* vbo = nullptr;
    Matrix4x4f world;
    std::vector<MeshDraw> meshDraws;
};

// Byte layout of a plain vertex: 12 bytes of position, 4 of colour and 8 of uv make 24. The
// asserts on both structs matter because vertices are copied to and from raw bytes with memcpy.
struct Plain
{
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};
static_assert(sizeof(Plain) == kProceduralVertexStride);
// The lit layout adds a normal and a four-part tangent before the colour: 12 + 12 + 16 + 4 + 8 =
// 52 bytes.
struct Lit
{
    float x, y, z;
    float nx, ny, nz;
    float tx, ty, tz, tw;
    uint8_t rgba[4];
    float u, v;
};
static_assert(sizeof(Lit) == kProceduralLitVertexStride);

// One triangle, vertex k at (k, k + 1, 0) with colour byte k + 1 and uv (k / 2, 1 - k / 2).
std::vector<uint8_t> PlainTriangle()
{
    std::vector<uint8_t> bytes(3 * sizeof(Plain));
    for (int k = 0; k < 3; ++k)
    {
        const Plain p{float(k), float(k + 1), 0.0f, {uint8_t(k + 1), 2, 3, 255}, k * 0.5f, 1.0f - k * 0.5f};
        std::memcpy(bytes.data() + k * sizeof(Plain), &p, sizeof(p));
    }
    return bytes;
}

// Three vertices at (k, 0, 1) that share the normal +z, the tangent +x with w = -1, the colour and
// the uv, so a turn shows up in position, normal and tangent alike.
std::vector<uint8_t> LitTriangle()
{
    std::vector<uint8_t> bytes(3 * sizeof(Lit));
    for (int k = 0; k < 3; ++k)
    {
        const Lit l{float(k), 0.0f, 1.0f, 0, 0, 1, 1, 0, 0, -1, {9, 8, 7, 6}, 0.25f, 0.75f};
        std::memcpy(bytes.data() + k * sizeof(Lit), &l, sizeof(l));
    }
    return bytes;
}

template <class T>
T VertexAt(const std::vector<uint8_t>& bytes, size_t i)
{
    // Copied out with memcpy because a byte vector is not an array of T. There is no bounds check:
    // i must be below bytes.size() / sizeof(T).
    T v;
    std::memcpy(&v, bytes.data() + i * sizeof(T), sizeof(T));
    return v;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// Fixture that installs the recording device around each test. Nodes put in the nodes member are
// cleaned up in TearDown; a test that successfully prepares a local node has to call its cleanup
// itself.
class QueuedGeometryNodesTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        for (RenderNode& node : nodes)
            if (node.cleanup != nullptr)
                node.cleanup(&node, 0);
        EngineTest::TearDown();
        SetGfxDevice(nullptr);
    }
    // Prepares one procedural node per entry (all with the first pointer stable: nodes and data are
    // sized up front).
    void PrepareAll(std::vector<ProceduralNodeData>& data, const std::vector<Matrix4x4f>& matrices)
    {
        // Replaces the old nodes without running their cleanup, so a test that prepares twice
        // cleans up the first set beforehand. The caller's data must stay alive and unmoved until
        // the nodes have been drawn, since a node reads it through customData.
        nodes.assign(data.size(), RenderNode());
        run.clear();
        for (size_t i = 0; i < data.size(); ++i)
        {
            ASSERT_TRUE(PrepareProceduralNode(nodes[i], data[i], matrices[i], nullptr, pages));
            run.push_back(RenderNodeRunItem{int32_t(i), 0});
        }
    }
    void DrawRun(bool batching = true)
    {
        RenderNodeRunOptions options;
        options.dynamicBatching = batching;
        ProceduralNodeDrawBatched(device, nodes.data(), run.data(), run.size(), 0xFFFFFFFFu, options);
    }

    RecordingDevice device;
    PagedBuffer pages;
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeRunItem> run;
};

TEST_F(QueuedGeometryNodesTest, BadVertexDataDrawsNothingAndLogs)
{
    const std::vector<uint8_t> bytes(104, 0);
    struct Case
    {
        const char* name;
        const uint8_t* vertices;
        uint32_t vertexBytes;
        uint32_t stride;
        const char* message;
    };
    // Each row breaks one rule. 25 is one 24-byte vertex and one byte more, 53 the same for 52,
    // while 40 is two whole 20-byte vertices, so there only the stride can be refused. The null
    // pointer comes with 48 bytes, two whole vertices.
    const Case cases[] = {
        {"no bytes", bytes.data(), 0, 24, "has no vertices"},
        {"no pointer", nullptr, 48, 24, "has no vertices"},
        {"part of a plain vertex", bytes.data(), 25, 24, "not a whole number of 24-byte vertices"},
        {"part of a lit vertex", bytes.data(), 53, 52, "not a whole number of 52-byte vertices"},
        {"another stride", bytes.data(), 40, 20, "vertex size of 20 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        ProceduralNodeData data{c.vertices, c.vertexBytes, c.stride, GfxPrimitiveType::Triangles};
        RenderNode node;
        EXPECT_FALSE(PrepareProceduralNode(node, data, Translation(0, 0, 0), nullptr, pages));
        EXPECT_EQ(node.draw, nullptr);
        // First of three messages: preparation logs one, then the single draw and the batched draw
        // below log one each, which gives the 3 expected after them.
        EXPECT_EQ(capture.Count(c.message), 1u);
        // A node filled by hand with the same data draws nothing either, alone or in a run.
        node.customData = &data;
        node.draw = &ProceduralNodeDraw;
        ProceduralNodeDraw(device, node, 0, 0);
        const RenderNodeRunItem item{0, 0};
        ProceduralNodeDrawBatched(device, &node, &item, 1, 0xFFFFFFFFu, RenderNodeRunOptions());
        EXPECT_EQ(capture.Count(c.message), 3u);
        node = RenderNode();
    }
    // The data is checked before a chunk is requested, so refused vertices don't use up dynamic
    // buffer memory either.
    EXPECT_EQ(device.Vbo().acquired, 0);
    EXPECT_TRUE(device.Vbo().draws.empty());
}

TEST_F(QueuedGeometryNodesTest, OneNodeDrawsItsBytesWithItsMatrix)
{
    const std::vector<uint8_t> plain = PlainTriangle();
    const std::vector<uint8_t> lit = LitTriangle();
    struct Case
    {
        const std::vector<uint8_t>* bytes;
        uint32_t stride;
        uint32_t channels;
        GfxPrimitiveType topology;
    };
    const Case cases[] = {{&plain, 24, 25, GfxPrimitiveType::Triangles},
                          {&lit, 52, 31, GfxPrimitiveType::Triangles},
                          {&plain, 24, 25, GfxPrimitiveType::TriangleStrip}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stride);
        ProceduralNodeData data{c.bytes->data(), uint32_t(c.bytes->size()), c.stride, c.topology};
        RenderNode node;
        ASSERT_TRUE(PrepareProceduralNode(node, data, Translation(5, 6, 7), nullptr, pages));
        EXPECT_EQ(node.drawBatched, &ProceduralNodeDrawBatched);
        EXPECT_NEAR(node.worldAABB.m_Center.x, 5.0f + 1.0f, 1e-5f);
        device.Vbo().draws.clear();
        node.draw(device, node, 0, 0);
        ASSERT_EQ(device.Vbo().draws.size(), 1u);
        const RecordingVBO::Draw& draw = device.Vbo().draws[0];
        EXPECT_EQ(draw.channels, c.channels);
        EXPECT_EQ(draw.vertexCount, 3u);
        EXPECT_EQ(draw.topology, int32_t(c.topology));
        // A single node keeps its vertices in object space and moves them with the device's world
        // matrix, as the two checks after this show; a batch does the opposite.
        EXPECT_EQ(draw.vertices, *c.bytes) << "one node draws its bytes unchanged";
        EXPECT_FLOAT_EQ(device.world.Get(0, 3), 5.0f);
        EXPECT_FLOAT_EQ(device.world.Get(2, 3), 7.0f);
        node.cleanup(&node, 0);
    }
}

TEST_F(QueuedGeometryNodesTest, ARunOfNodesIsOneDrawInWorldSpace)
{
    const std::vector<uint8_t> plain = PlainTriangle();
    std::vector<ProceduralNodeData> data(
        3, ProceduralNodeData{plain.data(), uint32_t(plain.size()), 24, GfxPrimitiveType::Triangles});
    PrepareAll(data, {Translation(0, 0, 0), Translation(10, 0, 0), Translation(0, 20, 1)});
    DrawRun();
    ASSERT_EQ(device.Vbo().draws.size(), 1u);
    const RecordingVBO::Draw& draw = device.Vbo().draws[0];
    EXPECT_EQ(draw.channels, 25u);
    EXPECT_EQ(draw.vertexCount, 9u);
    EXPECT_EQ(draw.vertices.size(), 9u * 24u);
    const float offsets[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 20, 1}};
    for (size_t n = 0; n < 3; ++n)
        for (size_t k = 0; k < 3; ++k)
        {
            const Plain in = VertexAt<Plain>(plain, k);
            // Vertices follow the order of the run, three per node. For n = 2, k = 1 this is
            // vertex 7: the source (1, 2, 0) moved by (0, 20, 1) gives (1, 22, 1).
            const Plain out = VertexAt<Plain>(draw.vertices, n * 3 + k);
            EXPECT_FLOAT_EQ(out.x, in.x + offsets[n][0]);
            EXPECT_FLOAT_EQ(out.y, in.y + offsets[n][1]);
            EXPECT_FLOAT_EQ(out.z, in.z + offsets[n][2]);
            EXPECT_EQ(std::memcmp(out.rgba, in.rgba, 4), 0);
            EXPECT_FLOAT_EQ(out.u, in.u);
            EXPECT_FLOAT_EQ(out.v, in.v);
        }
    // The vertices already hold world positions, so the device must be left with the identity; a
    // node's own matrix here would move them twice.
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_FLOAT_EQ(device.world.Get(r, col), r == col ? 1.0f : 0.0f) << "the batch draws unmoved";

    // Without dynamic batching each node is its own draw.
    device.Vbo().draws.clear();
    DrawRun(false);
    EXPECT_EQ(device.Vbo().draws.size(), 3u);
}

TEST_F(QueuedGeometryNodesTest, LitVerticesTurnTheirNormalsAndTangentsInABatch)
{
    const std::vector<uint8_t> lit = LitTriangle();
    std::vector<ProceduralNodeData> data(
        2, ProceduralNodeData{lit.data(), uint32_t(lit.size()), 52, GfxPrimitiveType::Triangles});
    // A quarter turn about y: +z goes to +x, +x to -z.
    Matrix4x4f turn;
    Matrix4x4fSetIdentity(turn);
    // Row 0 now yields z and row 2 yields -x. The turn doesn't change lengths, so lit vertices can
    // still be merged under it.
    turn.Get(0, 0) = 0;
    turn.Get(0, 2) = 1;
    turn.Get(2, 0) = -1;
    turn.Get(2, 2) = 0;
    PrepareAll(data, {Translation(0, 0, 0), turn});
    DrawRun();
    ASSERT_EQ(device.Vbo().draws.size(), 1u);
    const RecordingVBO::Draw& draw = device.Vbo().draws[0];
    EXPECT_EQ(draw.channels, 31u);
    ASSERT_EQ(draw.vertexCount, 6u);
    const Lit first = VertexAt<Lit>(draw.vertices, 1);
    EXPECT_FLOAT_EQ(first.x, 1.0f);
    EXPECT_FLOAT_EQ(first.nz, 1.0f);
    // Index 4 is vertex 1 of the second node: position (1, 0, 1) becomes (1, 0, -1), normal (0, 0,
    // 1) becomes (1, 0, 0) and tangent (1, 0, 0) becomes (0, 0, -1).
    const Lit turned = VertexAt<Lit>(draw.vertices, 4);
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f); // (1, 0, 1) turned
    EXPECT_NEAR(turned.z, -1.0f, 1e-6f);
    EXPECT_NEAR(turned.nx, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.nz, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.tz, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(turned.tw, -1.0f) << "the tangent's sign is kept";
    EXPECT_EQ(turned.rgba[0], 9);
    EXPECT_FLOAT_EQ(turned.v, 0.75f);
}

TEST_F(QueuedGeometryNodesTest, WhatKeepsANodeOutOfTheBatch)
{
    const std::vector<uint8_t> plain = PlainTriangle();
    const std::vector<uint8_t> lit = LitTriangle();
    const ProceduralNodeData plainData{plain.data(), uint32_t(plain.size()), 24, GfxPrimitiveType::Triangles};
    const ProceduralNodeData litData{lit.data(), uint32_t(lit.size()), 52, GfxPrimitiveType::Triangles};
    ProceduralNodeData stripData = plainData;
    stripData.topology = GfxPrimitiveType::TriangleStrip;
    // A zero translation serves as the identity; -1 on the x axis then makes the determinant
    // negative, which reverses the winding of a triangle.
    Matrix4x4f mirror = Translation(0, 0, 0);
    mirror.Get(0, 0) = -1;
    Matrix4x4f stretch = Translation(0, 0, 0);
    stretch.Get(0, 0) = 3;
    struct Case
    {
        const char* name;
        ProceduralNodeData third;
        Matrix4x4f thirdMatrix;
        std::vector<uint32_t> drawnCounts; // vertices of each device draw, in order
    };
    // In each row the first two nodes are alike and merge into 6 vertices. {9} means the third
    // joined them, {6, 3} that it was drawn on its own afterwards. The uneven scale still merges
    // here because plain vertices carry no normals.
    const Case cases[] = {
        {"alike", plainData, Translation(1, 0, 0), {9}},
        {"another layout", litData, Translation(0, 0, 0), {6, 3}},
        {"a strip", stripData, Translation(0, 0, 0), {6, 3}},
        {"a mirroring matrix", plainData, mirror, {6, 3}},
        {"plain vertices scaled unevenly", plainData, stretch, {9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<ProceduralNodeData> data = {plainData, plainData, c.third};
        PrepareAll(data, {Translation(0, 0, 0), Translation(2, 0, 0), c.thirdMatrix});
        device.Vbo().draws.clear();
        DrawRun();
        std::vector<uint32_t> counts;
        for (const RecordingVBO::Draw& draw : device.Vbo().draws)
            counts.push_back(draw.vertexCount);
        EXPECT_EQ(counts, c.drawnCounts);
        for (RenderNode& node : nodes)
            node.cleanup(&node, 0);
        nodes.clear();
    }
    // Lit vertices scaled unevenly are drawn alone (their normals would need the inverse transpose).
    std::vector<ProceduralNodeData> data = {litData, litData};
    PrepareAll(data, {Translation(0, 0, 0), stretch});
    device.Vbo().draws.clear();
    DrawRun();
    EXPECT_EQ(device.Vbo().draws.size(), 2u);
    // Different per-draw states do not share a draw.
    std::vector<ProceduralNodeData> again = {plainData, plainData};
    for (RenderNode& node : nodes)
        node.cleanup(&node, 0);
    PrepareAll(again, {Translation(0, 0, 0), Translation(1, 0, 0)});
    // Set after preparing; the two nodes agree in layout, topology and kind of matrix, so this
    // alone causes the second draw.
    nodes[1].perDrawState = 7;
    device.Vbo().draws.clear();
    DrawRun();
    EXPECT_EQ(device.Vbo().draws.size(), 2u);
}

TEST_F(QueuedGeometryNodesTest, AQueuedMeshDrawsItsSubMeshWithItsMatrix)
{
    auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
    mesh->SetName("Queued");
    DestroyAtTearDown(mesh->GetInstanceID());
    // The two triangles lie apart, at x 0 to 1 and 5 to 6, so the bounds of the whole mesh are
    // centred at x = 3.
    const Vector3f positions[6] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                   Vector3f(5, 0, 0), Vector3f(6, 0, 0), Vector3f(5, 1, 0)};
    MeshSetVertices(*mesh, positions, 6);
    MeshSetSubMeshCount(*mesh, 2, false);
    const uint32_t first[3] = {0, 1, 2};
    const uint32_t second[6] = {3, 4, 5, 5, 4, 3};
    ASSERT_TRUE(MeshSetTriangles(*mesh, first, 3, 0, MeshTopology::kTriangles, 0, 0));
    ASSERT_TRUE(MeshSetTriangles(*mesh, second, 6, 1, MeshTopology::kTriangles, 0, 0));

    struct Case
    {
        int32_t subMesh;
        int32_t drawn;
        uint32_t indexCount;
    };
    // Past the last sub-mesh is the last one; below 0 the first.
    const Case cases[] = {{0, 0, 3}, {1, 1, 6}, {7, 1, 6}, {-2, 0, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        QueuedMeshNodeData data;
        RenderNode node;
        ASSERT_TRUE(
            PrepareQueuedMeshNode(node, data, *mesh, c.subMesh, Translation(3, 4, 5), nullptr, pages));
        EXPECT_EQ(data.subMesh, c.drawn);
        EXPECT_EQ(node.geometryID, mesh->m_MeshID);
        EXPECT_EQ(node.materialCount, 1);
        EXPECT_EQ(node.draw, &QueuedMeshNodeDraw);
        EXPECT_EQ(data.record.data, &mesh->GetSharedData());
        // One reference belongs to the mesh and one to the node's record, which keeps the shared
        // data alive until the draw. cleanup must give it back, as the count of 1 further down
        // checks.
        EXPECT_EQ(mesh->GetSharedData().refCount.load(), 2);
        // The box is that of the whole mesh, 3 + 3 = 6, whichever sub-mesh is drawn; the first
        // triangle alone would give 0.5 + 3 = 3.5.
        EXPECT_NEAR(node.worldAABB.m_Center.x, 3.0f + 3.0f, 1e-5f);
        device.meshDraws.clear();
        node.draw(device, node, 0, 0);
        ASSERT_EQ(device.meshDraws.size(), 1u);
        const RecordingDevice::MeshDraw& draw = device.meshDraws[0];
        EXPECT_EQ(draw.indexBuffer, data.record.rendering->indexBuffer);
        EXPECT_EQ(draw.range.indexCount, c.indexCount);
        EXPECT_EQ(draw.range.firstIndexByte, mesh->GetSharedData().subMeshes[size_t(c.drawn)].firstByte);
        EXPECT_FLOAT_EQ(draw.world.Get(0, 3), 3.0f);
        EXPECT_FLOAT_EQ(draw.world.Get(1, 3), 4.0f);
        node.cleanup(&node, 0);
        EXPECT_EQ(mesh->GetSharedData().refCount.load(), 1);
        EXPECT_EQ(node.customData, nullptr);
    }
}
} // namespace
