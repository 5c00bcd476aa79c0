/*
 * Exercises the life of a mesh from creation through editing and upload to deletion, judged by the
 * mesh's own fields and by what MeshRecordingDevice saw. Most tests follow one path: build a small
 * mesh through the fixture, change its data or flags, call MeshCreateMesh or MeshUploadMeshData,
 * then compare buffers, log lines and dirty flags. An upload handles what is marked dirty and
 * clears those marks, so a test that wants a second upload has to dirty the mesh again. Tests that
 * change the global graphics caps rely on the fixture to restore them.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr uint32_t kPosition = VertexChannelBit(VertexChannel::kPosition);
constexpr uint32_t kNormal = VertexChannelBit(VertexChannel::kNormal);
constexpr uint32_t kColor = VertexChannelBit(VertexChannel::kColor);
constexpr uint32_t kUV0 = VertexChannelBit(VertexChannel::kTexCoord0);
constexpr uint32_t kSkin =
    VertexChannelBit(VertexChannel::kBlendWeight) | VertexChannelBit(VertexChannel::kBlendIndices);

// Widens 16-bit or 32-bit indices to 32 bits so that one expected list serves both sizes. Trailing
// bytes too few for a whole index are ignored.
std::vector<uint32_t> IndicesOf(const std::vector<uint8_t>& bytes, uint32_t indexSize)
{
    std::vector<uint32_t> out;
    for (size_t at = 0; at + indexSize <= bytes.size(); at += indexSize)
    {
        // Has to start at zero, because a two-byte index fills just the first two bytes. Those are
        // the low ones on a little-endian machine, which this relies on.
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, indexSize);
        out.push_back(value);
    }
    return out;
}

// The reverse of IndicesOf. With two-byte indices the upper half of each value is cut off, so the
// inputs have to stay below 65536.
std::vector<uint8_t> BytesOf(const std::vector<uint32_t>& indices, uint32_t indexSize)
{
    std::vector<uint8_t> out(indices.size() * indexSize);
    for (size_t i = 0; i < indices.size(); ++i)
        std::memcpy(out.data() + i * indexSize, &indices[i], indexSize);
    return out;
}

// A mesh begins with one sub-mesh and both dirty bits set, although it has no vertices yet. The
// upload still runs and clears the bits, but with nothing to store it creates no buffer.
TEST_F(MeshTest, ANewMeshIsEmptyReadableAndDirtyAndItsUploadMakesNoBuffers)
{
    Mesh* mesh = MakeMesh();
    EXPECT_EQ(MeshGetSubMeshCount(*mesh), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(MeshGetIndexFormat(*mesh), IndexFormat::kUInt16);
    EXPECT_TRUE(mesh->m_IsReadable);
    EXPECT_EQ(MeshGetMeshMetric(*mesh, 0), 1.0f);
    EXPECT_EQ(MeshGetMeshMetric(*mesh, 1), 1.0f);
    EXPECT_EQ(mesh->m_DirtyFlags, kMeshVertexDirty | kMeshIndexDirty);
    EXPECT_EQ(mesh->m_MaxBoneIndex, -1);
    MeshCreateMesh(*mesh);
    EXPECT_TRUE(device.records.empty());
    EXPECT_EQ(mesh->m_DirtyFlags, 0u);
    // The upload hands one reference to the shared data back through the device, which leaves the
    // mesh as the sole holder with a count of 1.
    EXPECT_EQ(device.sharedDataReleases, 1);
    EXPECT_EQ(mesh->GetSharedData().refCount.load(), 1);
}

TEST_F(MeshTest, AbnormalBoundsEmptyTheMeshKeepingItsLayoutAndUploadNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One component is abnormal in each case, so a check that looked at a single axis or only at
    // infinities would miss one of them.
    for (const Vector3f centre : {Vector3f(inf, 0, 0), Vector3f(0, nan, 0), Vector3f(0, 0, -inf)})
    {
        Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
        const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
        MeshSetNormals(*mesh, normals.data(), 3);
        // The bounds are written straight into the field while the vertices remain finite, so it
        // is the bounds alone that trigger the rejection.
        mesh->m_LocalAABB = AABB(centre, Vector3f(1, 1, 1));
        const size_t buffersBefore = device.records.size();
        // The first upload empties the mesh and resets its bounds to zero, so the second finds
        // nothing abnormal and must not log again.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            // The first attempt may have cleared the dirty bits; they are set again so that the
            // second one has work to consider.
            mesh->m_DirtyFlags |= kMeshVertexDirty | kMeshIndexDirty;
            LogCapture capture;
            MeshCreateMesh(*mesh);
            if (attempt == 0)
            {
                EXPECT_EQ(capture.Count("abnormal mesh bounds"), 1u);
            }
            // The text has to match the logged message character for character, including its
            // spelling.
            EXPECT_EQ(capture.Count("Mesh 'mesh': abnormal mesh bounds - most likely it has some invalid "
                                    "vertices (+/-inifinity or NANs) due to errors exporting."),
                      attempt == 0 ? 1u : 0u);
        }
        EXPECT_EQ(mesh->GetVertexCount(), 0u);
        // The vertices are gone but the channel layout remains, normals included.
        EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), kPosition | kNormal);
        EXPECT_EQ(mesh->m_LocalAABB.m_Center, Vector3f(0, 0, 0));
        EXPECT_EQ(mesh->m_LocalAABB.m_Extent, Vector3f(0, 0, 0));
        EXPECT_EQ(MeshGetTotalIndexCount(*mesh), 0u);
        EXPECT_EQ(device.records.size(), buffersBefore);
    }
}

TEST_F(MeshTest, StripsAndQuadsConvertToTriangleLists)
{
    struct Case
    {
        const char* what;
        MeshTopology topology;
        std::vector<uint32_t> indices;
        std::vector<uint32_t> triangles;
    };
    // In a strip, the triangle at an odd position has its first two corners swapped to keep the
    // winding, and one with a repeated index is dropped. For 0 1 2 2 3 4 the positions give
    // (0,1,2), then (1,2,2) and (2,2,3), which are dropped, then (2,3,4) at position 3, written as
    // (3,2,4). A quad a b c d becomes a b c, a c d. Lists too short for one primitive yield
    // nothing.
    const Case cases[] = {
        {"strip with degenerate and odd positions",
         MeshTopology::kTriangleStrip,
         {0, 1, 2, 2, 3, 4},
         {0, 1, 2, 3, 2, 4}},
        {"strip of four", MeshTopology::kTriangleStrip, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"one quad", MeshTopology::kQuads, {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}},
        {"two quads", MeshTopology::kQuads, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"strip of two", MeshTopology::kTriangleStrip, {0, 1}, {}},
        {"quad list of three", MeshTopology::kQuads, {0, 1, 2}, {}},
    };
    for (const Case& c : cases)
    {
        for (uint32_t indexSize : {2u, 4u})
        {
            const std::vector<uint8_t> source = BytesOf(c.indices, indexSize);
            dynamic_array<uint8_t> out(kMemTempAlloc);
            out.push_back(0xAB); // appended after what is there
            const uint32_t appended =
                c.topology == MeshTopology::kQuads
                    ? MeshAppendQuadsAsTriangles(source.data(), uint32_t(c.indices.size()), indexSize, out)
                    : MeshAppendStripAsTriangles(source.data(), uint32_t(c.indices.size()), indexSize, out);
            EXPECT_EQ(appended, c.triangles.size()) << c.what;
            // The one extra byte is the marker pushed before the call. Its survival shows that the
            // conversion appends and does not overwrite.
            ASSERT_EQ(out.size(), 1 + c.triangles.size() * indexSize) << c.what;
            EXPECT_EQ(out[0], 0xAB);
            EXPECT_EQ(IndicesOf(std::vector<uint8_t>(out.begin() + 1, out.end()), indexSize), c.triangles)
                << c.what;
        }
    }
}

// The upload writes the converted lists after the mesh's own indices; the draw range points at them
// (quads always, strips in strip mode 1), the mesh's own index data stays as it was.
TEST_F(MeshTest, TheUploadAppendsConvertedIndicesAndTheDrawRangeUsesThem)
{
    Mesh* mesh = MakeTriangleMesh(8, {0, 1, 2});
    MeshSetSubMeshCount(*mesh, 3, false);
    const uint32_t strip[] = {0, 1, 2, 2, 3, 4};
    const uint32_t quad[] = {4, 5, 6, 7};
    ASSERT_TRUE(MeshSetTriangles(*mesh, strip, 6, 1, MeshTopology::kTriangleStrip, 0, 0));
    ASSERT_TRUE(MeshSetTriangles(*mesh, quad, 4, 2, MeshTopology::kQuads, 0, 0));
    // Taken before the upload so that the mesh's own index data can be compared with it
    // afterwards.
    const std::vector<uint8_t> ownIndices(mesh->GetSharedData().indexBuffer.begin(),
                                          mesh->GetSharedData().indexBuffer.end());
    MeshCreateMesh(*mesh);
    const RecordedBuffer* index = device.RecordOf(mesh->GetRenderingData().indexBuffer);
    ASSERT_NE(index, nullptr);
    // The first 13 values are the three sub-meshes as they were set: 3 list, 6 strip and 4 quad
    // indices. The 6 of the converted strip follow, then the 6 of the converted quad.
    EXPECT_EQ(IndicesOf(index->bytes, 2), (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 2, 3, 4, 4, 5, 6, 7,
                                                                 0, 1, 2, 3, 2, 4, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(std::vector<uint8_t>(mesh->GetSharedData().indexBuffer.begin(),
                                   mesh->GetSharedData().indexBuffer.end()),
              ownIndices);
    struct Case
    {
        uint32_t subMesh;
        int stripMode;
        MeshTopology topology;
        uint32_t firstByte;
        uint32_t indexCount;
    };
    // The offsets are in bytes at two bytes per index. The strip's own indices start after 3
    // indices at byte 6 and the quad's after 9 at byte 18. The 13 own indices end at byte 26,
    // where the converted strip starts, and its 6 indices put the converted quad at 38. Sub-mesh 3
    // does not exist and gives an empty triangle range.
    const Case cases[] = {
        {0, 1, MeshTopology::kTriangles, 0, 3},     {1, 1, MeshTopology::kTriangles, 26, 6},
        {1, 0, MeshTopology::kTriangleStrip, 6, 6}, {2, 0, MeshTopology::kTriangles, 38, 6},
        {2, 1, MeshTopology::kQuads, 18, 4},        {3, 1, MeshTopology::kTriangles, 0, 0},
    };
    for (const Case& c : cases)
    {
        const MeshDrawRange range = MeshGetSubMeshDrawRange(*mesh, c.subMesh, c.stripMode);
        EXPECT_EQ(range.topology, c.topology) << c.subMesh << " " << c.stripMode;
        EXPECT_EQ(range.firstByte, c.firstByte) << c.subMesh << " " << c.stripMode;
        EXPECT_EQ(range.indexCount, c.indexCount) << c.subMesh << " " << c.stripMode;
    }
}

// Shared data is copied on write: an edit made while somebody else holds a reference goes into a
// new copy, and the holder keeps the old contents.
TEST_F(MeshTest, AHoldersSnapshotIsUnchangedByAnEdit)
{
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    SharedMeshData* held = MeshAcquireSharedData(*mesh);
    // One reference belongs to the mesh and one to the holder.
    EXPECT_EQ(held->refCount.load(), 2);
    const Vector3f moved[] = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}};
    MeshSetVertices(*mesh, moved, 4);
    const uint32_t more[] = {0, 1, 2, 1, 2, 3};
    ASSERT_TRUE(MeshSetTriangles(*mesh, more, 6, 0, MeshTopology::kTriangles, 0, 0));
    EXPECT_NE(&mesh->GetSharedData(), held);
    // The edit moved the mesh to its own copy and gave up its reference to the old one, so each
    // side now holds a count of 1.
    EXPECT_EQ(mesh->GetSharedData().refCount.load(), 1);
    EXPECT_EQ(held->refCount.load(), 1);
    EXPECT_EQ(held->vertexData.GetVertexCount(), 3u);
    EXPECT_EQ(held->GetIndexCount(), 3u);
    uint32_t stride = 0;
    const uint8_t* positions = held->vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    ASSERT_NE(positions, nullptr);
    Vector3f first;
    // One stride into the channel is vertex 1, which MakeTriangleMesh placed at (1, 2, -1).
    std::memcpy(&first, positions + stride, sizeof(first));
    EXPECT_EQ(first, Vector3f(1, 2, -1));
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    // This is the last reference to the old data, so held must not be used after it.
    SharedMeshDataRelease(held);

    // The rendering record likewise: an upload while a holder keeps the old one writes a copy.
    MeshCreateMesh(*mesh);
    SharedMeshRenderingData* gpu = MeshAcquireSharedRenderingData(*mesh);
    GfxBuffer* heldIndex = gpu->indexBuffer;
    // Dirties the indices, so the next upload has to replace the index buffer while gpu still
    // refers to the old record.
    MeshSetTriangles(*mesh, more, 3, 0, MeshTopology::kTriangles, 0, 0);
    MeshCreateMesh(*mesh);
    EXPECT_NE(&mesh->GetRenderingData(), gpu);
    EXPECT_EQ(gpu->indexBuffer, heldIndex);
    EXPECT_EQ(mesh->GetRenderingData().refCount.load(), 1);
    SharedMeshRenderingDataRelease(gpu);
}

// Static meshes re-create their buffers on every upload; a dynamic mesh with an unchanged descriptor
// writes into the buffers it has and re-creates one whose size changed.
TEST_F(MeshTest, UploadDescriptorsAndDynamicRewrites)
{
    Mesh* mesh = MakeTriangleMesh(4, {0, 1, 2, 0, 2, 3});
    MeshCreateMesh(*mesh);
    ASSERT_EQ(device.records.size(), 2u);
    const RecordedBuffer* vertices = device.RecordOf(mesh->GetRenderingData().vertexBuffers[0]);
    const RecordedBuffer* indices = device.RecordOf(mesh->GetRenderingData().indexBuffer);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    // Four vertices of three floats make 4 * 12 = 48 bytes, and six 16-bit indices make 12 bytes.
    EXPECT_EQ(vertices->desc.size, 48u);
    EXPECT_EQ(vertices->desc.stride, 12u);
    EXPECT_EQ(vertices->desc.target, kGfxBufferTargetVertex);
    EXPECT_EQ(vertices->desc.usage, 0u);
    EXPECT_EQ(vertices->bytes.size(), 48u);
    EXPECT_EQ(0, std::memcmp(vertices->bytes.data(), mesh->GetVertexData().GetData(), 48));
    EXPECT_EQ(indices->desc.size, 12u);
    EXPECT_EQ(indices->desc.stride, 2u);
    EXPECT_EQ(indices->desc.target, kGfxBufferTargetIndex);
    EXPECT_EQ(mesh->GetRenderingData().vertexStrides[0], 12u);
    EXPECT_EQ(mesh->GetRenderingData().vertexBuffers[1], nullptr);

    // Static: a new upload deletes and re-creates.
    MeshSetChannelsDirty(*mesh, kPosition, true);
    // Cleared before each upload so that the log holds the operations of that upload alone.
    device.log.clear();
    MeshCreateMesh(*mesh);
    // The first upload made buffer 0 for the vertices and 1 for the indices, so the replacements
    // are 2 and 3. Each old buffer is deleted before its replacement is created.
    EXPECT_EQ(device.log, (std::vector<std::string>{"delete 0", "create 2", "initialize 2", "delete 1",
                                                    "create 3", "initialize 3"}));

    // Dynamic: the first upload after marking re-creates as dynamic, the next one rewrites in place.
    MeshMarkDynamic(*mesh);
    MeshCreateMesh(*mesh);
    // The change of usage alters the descriptor, so even here the buffers are made anew, as
    // numbers 4 and 5.
    EXPECT_EQ(device.RecordOf(mesh->GetRenderingData().vertexBuffers[0])->desc.usage, 1u);
    EXPECT_EQ(device.RecordOf(mesh->GetRenderingData().indexBuffer)->desc.usage, 1u);
    const GfxBuffer* dynamicVertices = mesh->GetRenderingData().vertexBuffers[0];
    const Vector3f moved[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    MeshSetVertices(*mesh, moved, 4);
    device.log.clear();
    MeshCreateMesh(*mesh);
    // Only the vertices were edited, so index buffer 5 is not touched.
    EXPECT_EQ(device.log, (std::vector<std::string>{"update 4"}));
    EXPECT_EQ(mesh->GetRenderingData().vertexBuffers[0], dynamicVertices);
    float written[3];
    // Byte 36 is three strides of 12, the start of the last vertex, whose x was set to 4.
    std::memcpy(written, device.RecordOf(dynamicVertices)->bytes.data() + 36, sizeof(written));
    EXPECT_EQ(written[0], 4.0f);

    // A new size re-creates even a dynamic buffer.
    const Vector3f five[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}};
    MeshSetVertices(*mesh, five, 5);
    device.log.clear();
    MeshCreateMesh(*mesh);
    // Five vertices need 5 * 12 = 60 bytes where the old buffer holds 48, so the descriptors
    // differ and an in-place write is ruled out.
    EXPECT_EQ(device.log, (std::vector<std::string>{"delete 4", "create 6", "initialize 6"}));
    EXPECT_EQ(device.RecordOf(mesh->GetRenderingData().vertexBuffers[0])->desc.size, 60u);

    // No vertices: the vertex buffer goes, and with no indices the index buffer too.
    MeshClear(*mesh, false);
    MeshCreateMesh(*mesh);
    EXPECT_EQ(mesh->GetRenderingData().vertexBuffers[0], nullptr);
    EXPECT_EQ(mesh->GetRenderingData().indexBuffer, nullptr);
    EXPECT_EQ(device.LiveBufferCount(), 0u);
}

// The second usage bit of a mesh travels into both buffer descriptors; it takes part in the
// comparison that decides whether a dynamic buffer is rewritten in place or made again.
TEST_F(MeshTest, TheSecondUsageBitReachesBothBufferDescriptors)
{
    struct Case
    {
        const char* what;
        bool secondUsage;
        bool dynamic;
        uint32_t expectedUsage;
    };
    // The two usage fields are independent: the second bit leaves the ordinary usage at 0 for a
    // static mesh and at 1 for a dynamic one.
    const Case cases[] = {
        {"plain", false, false, 0u},
        {"second usage", true, false, 0u},
        {"dynamic", false, true, 1u},
        {"dynamic with second usage", true, true, 1u},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
        if (c.secondUsage)
            mesh->m_DirtyFlags |= kMeshSecondUsage;
        if (c.dynamic)
            MeshMarkDynamic(*mesh);
        MeshCreateMesh(*mesh);
        const RecordedBuffer* vertices = device.RecordOf(mesh->GetRenderingData().vertexBuffers[0]);
        const RecordedBuffer* indices = device.RecordOf(mesh->GetRenderingData().indexBuffer);
        ASSERT_NE(vertices, nullptr) << c.what;
        ASSERT_NE(indices, nullptr) << c.what;
        EXPECT_EQ(vertices->desc.secondUsage, c.secondUsage ? 1u : 0u) << c.what;
        EXPECT_EQ(indices->desc.secondUsage, c.secondUsage ? 1u : 0u) << c.what;
        EXPECT_EQ(vertices->desc.usage, c.expectedUsage) << c.what;
        // Unlike the dirty bits, this one is a lasting property of the mesh and survives the
        // upload.
        EXPECT_EQ((mesh->m_DirtyFlags & kMeshSecondUsage) != 0, c.secondUsage) << c.what << ": the bit stays";
    }

    // A dynamic buffer made without the bit is made again once the bit is set, then rewritten.
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    MeshMarkDynamic(*mesh);
    MeshCreateMesh(*mesh);
    ASSERT_NE(mesh->GetRenderingData().vertexBuffers[0], nullptr);
    mesh->m_DirtyFlags |= kMeshSecondUsage;
    // Setting the usage bit does not mark any data dirty, so the channels are marked here to give
    // the upload something to do.
    MeshSetChannelsDirty(*mesh, kPosition, true);
    device.log.clear();
    MeshCreateMesh(*mesh);
    // Searches for a log line that begins with "create "; rfind with position 0 matches at the
    // start of the string only.
    EXPECT_NE(std::find_if(device.log.begin(), device.log.end(),
                           [](const std::string& line) { return line.rfind("create ", 0) == 0; }),
              device.log.end())
        << "a descriptor that differs only in the second usage bit is a new buffer";
    const RecordedBuffer* remade = device.RecordOf(mesh->GetRenderingData().vertexBuffers[0]);
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->desc.secondUsage, 1u);
    const Vector3f moved[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    MeshSetVertices(*mesh, moved, 3);
    device.log.clear();
    MeshCreateMesh(*mesh);
    // Fatal when the log is empty, because front on an empty vector is undefined.
    ASSERT_FALSE(device.log.empty());
    EXPECT_EQ(device.log.front().rfind("update ", 0), 0u) << device.log.front();
}

// With device skinning on a device with compute, a skinned mesh's streams get raw access and a
// compute ID, which the buffer keeps across re-creation and gives back when it goes. Without compute
// (skinning through transform feedback) they stay plain vertex buffers.
TEST_F(MeshTest, ComputeSkinnedStreamsTakeAndKeepAComputeID)
{
    struct Case
    {
        uint32_t meshFlags;
        uint32_t shaderCaps;
        bool skinned;
        uint32_t target;
        bool computeID;
        size_t liveIDs; // the skin has a stream of its own, which takes an ID as well
    };
    // Raw access needs the compute skinning flag, the shader capability and skin channels
    // together; each later row removes or changes one of these. Where they are all present, the
    // positions and the skin lie in separate streams, which accounts for two live IDs.
    const Case cases[] = {
        {kMeshFlagComputeSkinning, 0x4000, true, kGfxBufferTargetVertex | (1u << 2), true, 2},
        {kMeshFlagComputeSkinning, 0x4000, false, kGfxBufferTargetVertex, false, 0},
        {1, 0x4000, true, kGfxBufferTargetVertex, false, 0}, // transform feedback only: no raw access
        {0, 0x4000, true, kGfxBufferTargetVertex, false, 0},
        {kMeshFlagComputeSkinning, 0, true, kGfxBufferTargetVertex, false, 0},
    };
    const uint32_t keptShaderCaps = GetGraphicsCaps().shaderCaps;
    for (const Case& c : cases)
    {
        GetGraphicsCaps().meshFlags = c.meshFlags;
        GetGraphicsCaps().shaderCaps = c.shaderCaps;
        Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
        if (c.skinned)
        {
            ASSERT_TRUE(MeshAddChannels(*mesh, kSkin));
        }
        MeshCreateMesh(*mesh);
        const GfxBuffer* buffer = mesh->GetRenderingData().vertexBuffers[0];
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->desc.target, c.target) << c.meshFlags << c.skinned;
        EXPECT_EQ(buffer->computeId != 0, c.computeID) << c.meshFlags << c.skinned;
        // The ID and the index are read now because the next upload deletes this buffer, after
        // which the pointer may not be dereferenced.
        const ComputeBufferID id = buffer->computeId;
        const int oldIndex = device.IndexOf(buffer);
        MeshSetChannelsDirty(*mesh, kPosition, false);
        MeshCreateMesh(*mesh);
        // Record indices are compared instead of addresses, since the new buffer could be
        // allocated where the old one was.
        EXPECT_NE(device.IndexOf(mesh->GetRenderingData().vertexBuffers[0]), oldIndex);
        EXPECT_EQ(mesh->GetRenderingData().vertexBuffers[0]->computeId, id);
        EXPECT_EQ(device.RecordOf(mesh->GetRenderingData().indexBuffer)->desc.target, kGfxBufferTargetIndex);
        EXPECT_EQ(device.liveComputeIDs.size(), c.liveIDs);
        // The mesh was the last one produced. It leaves the list before being deleted here, or
        // TearDown would delete it a second time.
        produced.pop_back();
        DeleteObjectInternal(mesh);
        EXPECT_TRUE(device.liveComputeIDs.empty());
        EXPECT_EQ(device.LiveBufferCount(), 0u);
    }
    GetGraphicsCaps().shaderCaps = keptShaderCaps;
}

// Passing true gives up readability after the upload. The copy in memory then goes, except where a
// keep flag holds on to its part or skin channels hold on to both parts.
TEST_F(MeshTest, UploadingWithoutReadabilityDropsTheDataUnlessSkinnedOrKept)
{
    struct Case
    {
        const char* what;
        bool skinned;
        bool keepVertices;
        bool keepIndices;
        bool verticesStay;
        bool indicesStay;
    };
    const Case cases[] = {
        {"plain", false, false, false, false, false},
        {"skinned", true, false, false, true, true},
        {"keeping vertices", false, true, false, true, false},
        {"keeping indices", false, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
        if (c.skinned)
        {
            ASSERT_TRUE(MeshAddChannels(*mesh, kSkin));
        }
        mesh->m_KeepVertices = c.keepVertices;
        mesh->m_KeepIndices = c.keepIndices;
        MeshUploadMeshData(*mesh, true);
        EXPECT_FALSE(mesh->m_IsReadable) << c.what;
        EXPECT_EQ(mesh->GetVertexCount() != 0, c.verticesStay) << c.what;
        EXPECT_EQ(MeshGetTotalIndexCount(*mesh) != 0, c.indicesStay) << c.what;
        // The device buffers have to exist in each case, since they are the only copy left once
        // the data in memory is dropped.
        EXPECT_NE(mesh->GetRenderingData().vertexBuffers[0], nullptr) << c.what;
        EXPECT_NE(mesh->GetRenderingData().indexBuffer, nullptr) << c.what;
    }
}

// The first call sets the dynamic bit, dirties vertices and indices and notifies the users. The
// second finds the bit set and does neither, so it causes no needless upload.
TEST_F(MeshTest, MarkingDynamicTwiceMarksTheChannelsDirtyOnce)
{
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    MeshTestUser* user = MakeUser(*mesh);
    MeshCreateMesh(*mesh);
    MeshMarkDynamic(*mesh);
    // The user was attached after the mesh was built, so the edits that built it are not counted.
    // The upload before the marking sends no such message either.
    EXPECT_EQ(user->modified, 1);
    EXPECT_EQ(user->lastMesh, mesh);
    EXPECT_EQ(mesh->m_DirtyFlags, kMeshVertexDirty | kMeshIndexDirty | kMeshDynamic);
    MeshCreateMesh(*mesh);
    MeshMarkDynamic(*mesh);
    EXPECT_EQ(user->modified, 1);
    EXPECT_EQ(mesh->m_DirtyFlags, kMeshDynamic);
}

// Asking for buffers uploads a dirty mesh first, provided it is readable or keeps its vertices.
// Otherwise the call answers false and the output stays empty.
TEST_F(MeshTest, GettingBuffersUploadsReadableDirtyMeshesOnly)
{
    struct Case
    {
        bool readable;
        bool keepVertices;
        bool uploads;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}})
    {
        Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
        // Supplies the colour channel the first mesh lacks. It is uploaded beforehand, so its
        // vertex buffer can be bound as it is.
        Mesh* extra = MakeTriangleMesh(3, {0, 1, 2});
        MeshAddChannels(*extra, kColor);
        MeshCreateMesh(*extra);
        // Only the flags change and the mesh still has its vertices and indices, so a refusal
        // comes from the flags and not from missing data.
        mesh->m_IsReadable = c.readable;
        mesh->m_KeepVertices = c.keepVertices;
        MeshBuffers buffers;
        EXPECT_EQ(MeshGetMeshBuffers(*mesh, buffers, kPosition | kColor, extra, MeshBuffersMode::kFull),
                  c.uploads);
        EXPECT_EQ(buffers.indexBuffer != nullptr, c.uploads);
        EXPECT_EQ(buffers.streams[0].buffer != nullptr, c.uploads);
        EXPECT_EQ(buffers.streams[0].stride, c.uploads ? 12u : 0u);
        // The colours come from the additional mesh's stream, which follows the mesh's own.
        EXPECT_EQ(buffers.streamCount, c.uploads ? 2 : 0);
        EXPECT_EQ(buffers.streams[1].buffer,
                  c.uploads ? extra->GetRenderingData().vertexBuffers[0] : nullptr);
        EXPECT_EQ(buffers.vertexDeclaration != nullptr, c.uploads);
        // A refused mesh stays dirty, so its pending changes are not lost.
        EXPECT_EQ((mesh->m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty)) == 0, c.uploads);
    }
}

// Deleting a mesh has to undo its ties to the outside: users and listeners are told once and
// unlinked, the buffers are deleted and the mesh ID becomes available again.
TEST_F(MeshTest, CleanupTellsUsersAndListenersAndReturnsTheMeshID)
{
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    // Waking the mesh assigns its ID and also uploads it, which is where the two live buffers,
    // vertices and indices, come from.
    mesh->AwakeFromLoad(kAwakeFromCode);
    const uint32_t id = mesh->m_MeshID;
    EXPECT_NE(id, 0u);
    EXPECT_EQ(device.LiveBufferCount(), 2u);
    MeshTestUser* user = MakeUser(*mesh);
    MeshTestListener listener;
    MeshListenerNode node;
    node.listener = &listener;
    MeshAddListener(*mesh, node);
    MeshSetBounds(*mesh, AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    EXPECT_EQ(user->boundsChanged, 1);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"bounds mesh"}));
    // Removed from the fixture's list first, because the mesh is deleted here and TearDown must
    // not delete it again.
    produced.erase(std::find(produced.begin(), produced.end(), mesh));
    DeleteObjectInternal(mesh);
    EXPECT_EQ(user->deleted, 1);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"bounds mesh", "destroyed mesh"}));
    // Both nodes outlive the mesh, so they must not remain linked into a list that went with it.
    EXPECT_FALSE(node.IsLinked());
    EXPECT_FALSE(nodes[0]->IsLinked());
    EXPECT_EQ(device.LiveBufferCount(), 0u);
    // The ID is free again: the next awake mesh takes it.
    Mesh* next = MakeMesh();
    next->AwakeFromLoad(kAwakeFromCode);
    // Only the low 24 bits are compared; the test makes no demand on the upper ones.
    EXPECT_EQ(next->m_MeshID & 0xFFFFFFu, id & 0xFFFFFFu);
}

TEST_F(MeshTest, TheStreamLayoutRule)
{
    struct Case
    {
        const char* what;
        uint32_t currentMask;
        bool blendShapes;
        uint32_t requested;
        std::array<uint32_t, 4> streams;
    };
    // The masks name whole channel groups, not just the channels in use: 0x7 for position, normal
    // and tangent, 0xFF8 for colour and texture coordinates, 0x3000 for the skin. A plain mesh
    // keeps everything in stream 0. A skin or blend shapes split the groups, and when nothing from
    // the middle group is needed the skin moves up to stream 1.
    const Case cases[] = {
        {"plain", kPosition | kNormal, false, kPosition | kUV0, {0x3FFF, 0, 0, 0}},
        {"skin with others", kPosition, false, kPosition | kUV0 | kSkin, {0x7, 0xFF8, 0x3000, 0}},
        {"skin alone", kPosition, false, kPosition | kSkin, {0x7, 0x3000, 0, 0}},
        {"blend shapes", kPosition, true, kPosition | kColor, {0x7, 0xFF8, 0x3000, 0}},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh();
        ASSERT_TRUE(MeshResizeVertices(*mesh, 2, c.currentMask));
        if (c.blendShapes)
            mesh->m_Shapes.channels.push_back(MeshBlendShapeChannel());
        EXPECT_EQ(MeshGetVertexLayout(*mesh, c.requested), c.streams) << c.what;
    }
}

// Indices 0 and 1 are valid; any other value is logged with the mesh's name and answered with 1.
TEST_F(MeshTest, AnInvalidMetricIndexIsLoggedAndAnswersOne)
{
    Mesh* mesh = MakeMesh("metrics");
    // Differs from the fallback of 1, so the final check can tell a stored metric from the answer
    // given for a bad index.
    mesh->m_MeshMetrics[1] = 3.5f;
    for (int index : {-1, 2, 7})
    {
        LogCapture capture;
        EXPECT_EQ(MeshGetMeshMetric(*mesh, index), 1.0f);
        EXPECT_EQ(
            capture.Count(
                ("Invalid uvSetIndex " + std::to_string(index) + " for GetMeshMetric on metrics").c_str()),
            1u);
    }
    EXPECT_EQ(MeshGetMeshMetric(*mesh, 1), 3.5f);
}
} // namespace

// Uploading re-lays channels the device cannot draw in formats it can (the values kept) before the
// buffers are made, so the uploaded bytes are the converted layout. A caps table that names no
// format (no device filled it) converts nothing.
TEST_F(MeshTest, TheUploadConvertsChannelsTheDeviceCannotDraw)
{
    // One row describes what the device supports, the format a channel is stored in and the format
    // it should have after the upload.
    struct Case
    {
        const char* what;
        bool describeTable;
        VertexFormat refused;      // its whole row cleared from the table (kFloat: none)
        uint32_t half16Dimensions; // the Float16 row's dimension mask
        VertexChannel channel;     // the channel stored in a non-Float format
        ChannelFormat stored;
        ChannelFormat expected;
    };
    // Bit d - 1 of a dimension mask stands for dimension d. 0xD is binary 1101, so Float16 is
    // allowed with 1, 3 or 4 components but not 2, and a half pair is widened to three. Colours
    // stored as bytes become four floats when the Color row is empty.
    const Case cases[] = {
        {"colours without Color",
         true,
         VertexFormat::kColor,
         0xFu,
         VertexChannel::kColor,
         {VertexFormat::kColor, 4},
         {VertexFormat::kFloat, 4}},
        {"half pairs without Float16 x 2",
         true,
         VertexFormat::kFloat,
         0xDu,
         VertexChannel::kTexCoord0,
         {VertexFormat::kFloat16, 2},
         {VertexFormat::kFloat16, 3}},
        {"everything supported",
         true,
         VertexFormat::kFloat,
         0xFu,
         VertexChannel::kTexCoord0,
         {VertexFormat::kFloat16, 2},
         {VertexFormat::kFloat16, 2}},
        {"an undescribed table",
         false,
         VertexFormat::kFloat,
         0xFu,
         VertexChannel::kColor,
         {VertexFormat::kColor, 4},
         {VertexFormat::kColor, 4}},
    };
    const std::vector<ColorRGBA32> colors = {{255, 0, 51, 255}, {1, 2, 3, 4}, {200, 100, 50, 25}};
    // Each value can be held exactly by a 16-bit float, so the comparison after the round trip can
    // ask for equality.
    const std::vector<float> uvs = {0.5f, 0.25f, -1.0f, 2.0f, 0.125f, 8.0f};
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // The table is global and the previous case may have changed it, so each row is written
        // afresh.
        for (uint32_t& mask : caps.vertexFormatDimensionMasks)
            mask = c.describeTable ? 0xFu : 0u;
        if (c.describeTable)
        {
            caps.vertexFormatDimensionMasks[size_t(VertexFormat::kFloat16)] = c.half16Dimensions;
            if (c.refused != VertexFormat::kFloat)
                caps.vertexFormatDimensionMasks[size_t(c.refused)] = 0;
        }
        Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
        MeshTestUser* user = MakeUser(*mesh);
        const bool color = c.channel == VertexChannel::kColor;
        if (color)
            MeshSetColors32(*mesh, colors.data(), 3);
        else
            MeshSetUv(*mesh, 0, uvs.data(), 2, 3);
        ASSERT_TRUE(MeshSetChannelFormat(*mesh, c.channel, c.stored.format, c.stored.dimension)) << c.what;
        // Taken after the setup calls, whose own notifications must not be counted with those of
        // the upload.
        const int modifiedBefore = user->modified;

        // Passing false keeps the mesh readable, so the converted data can still be read back
        // below.
        MeshUploadMeshData(*mesh, false);

        const VertexData& data = mesh->GetVertexData();
        const ChannelInfo& info = data.GetChannel(c.channel);
        EXPECT_EQ(info.format, c.expected.format) << c.what;
        EXPECT_EQ(info.Dimension(), c.expected.dimension) << c.what;
        EXPECT_EQ(data.GetVertexCount(), 3u) << c.what;
        const bool converted =
            c.expected.format != c.stored.format || c.expected.dimension != c.stored.dimension;
        // A conversion changes the mesh's data, so its users hear of it once; an upload that
        // converts nothing stays silent.
        EXPECT_EQ(user->modified - modifiedBefore, converted ? 1 : 0) << c.what;
        EXPECT_EQ(mesh->m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty), 0u) << c.what;
        if (color)
        {
            ColorRGBA32 read[3];
            ASSERT_TRUE(MeshExtractColors32(*mesh, read)) << c.what;
            for (size_t v = 0; v < 3; ++v)
                EXPECT_TRUE(read[v] == colors[v]) << c.what << " vertex " << v;
        }
        else
        {
            float read[6];
            // Two components are requested even where the channel now has three, so the added
            // component does not show up in the comparison.
            ASSERT_TRUE(MeshExtractUv(*mesh, 0, 2, read)) << c.what;
            for (size_t i = 0; i < 6; ++i)
                EXPECT_EQ(read[i], uvs[i]) << c.what << " component " << i;
        }
        // Every stream went up in the layout the mesh now holds.
        for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        {
            const uint32_t stride = data.GetStreamStride(stream);
            const RecordedBuffer* uploaded = device.RecordOf(mesh->GetRenderingData().vertexBuffers[stream]);
            // A stream without channels has no bytes to upload and must not have a buffer.
            if (GetStreamChannelMasks(data).channelMasks[stream] == 0)
            {
                EXPECT_EQ(uploaded, nullptr) << c.what << " stream " << stream;
                continue;
            }
            ASSERT_NE(uploaded, nullptr) << c.what << " stream " << stream;
            EXPECT_EQ(uploaded->desc.stride, stride) << c.what;
            EXPECT_EQ(mesh->GetRenderingData().vertexStrides[stream], stride) << c.what;
            // Checked before the comparison below, which reads 3 * stride bytes from the record.
            ASSERT_EQ(uploaded->bytes.size(), size_t(3 * stride)) << c.what;
            EXPECT_EQ(0, std::memcmp(uploaded->bytes.data(), data.GetData() + data.GetStreamOffset(stream),
                                     3 * stride))
                << c.what << " stream " << stream;
        }
    }
}
