/*
 * Checks the joining of several mesh instances into one target mesh. Helpers wrap meshes as
 * instances and read back triangles and raw vertex channels; the tests then compare index order,
 * vertex values, bounds, skins, formats and warnings with values worked out by hand. The last
 * fixture goes further: it computes the whole result itself with the same math functions and
 * compares it byte for byte. In the combine calls the first flag merges all instances into one
 * sub-mesh and the second applies the instance matrices. Target vertices follow the order of the
 * instances, which the expected indices rely on.
 */
#include "Runtime/Graphics/Mesh/MeshCombiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/LogCapture.h"

namespace
{
// A device that draws every vertex format at every dimension.
class MeshCombinerTest : public MeshTest
{
protected:
    // The masks are set after the base set-up, so these values are the ones in force when a test
    // starts. With all four dimensions allowed for each format, channels need no conversion for
    // the device and can be read back raw.
    void SetUp() override
    {
        MeshTest::SetUp();
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatDimensionMasks)
            mask = 0xFu;
    }
};

// The indices count from the start of the target's vertices, not from the sub-mesh: a second
// instance after three vertices gives 3 to 5. The result is copied into a std::vector so it can be
// compared with a literal one.
std::vector<int32_t> Triangles(const Mesh& mesh, uint32_t subMesh)
{
    dynamic_array<int32_t> out(kMemTempAlloc);
    MeshGetTriangles(mesh, out, subMesh, true);
    return std::vector<int32_t>(out.begin(), out.end());
}

// Copies raw bytes without conversion, so T must match the stored format and size. A missing
// channel gives an empty vector, which is why the tests assert the size before they index. memcpy
// steps by the stride and needs no alignment.
template <class T>
std::vector<T> Channel(const Mesh& mesh, VertexChannel channel)
{
    std::vector<T> out(mesh.GetVertexCount());
    uint32_t stride = 0;
    const uint8_t* at = mesh.GetVertexData().GetChannelPointer(channel, stride);
    if (at == nullptr)
        return {};
    for (size_t v = 0; v < out.size(); ++v)
        std::memcpy(&out[v], at + v * stride, sizeof(T));
    return out;
}

// Everything but the mesh and the matrix keeps its default; tests that need another sub-mesh, a
// lightmap or additional streams set those on the returned copy.
CombineInstance Instance(Mesh* mesh, const Matrix4x4f& transform = CombineInstance::IdentityMatrix())
{
    CombineInstance instance;
    instance.mesh = mesh;
    instance.transform = transform;
    return instance;
}

// Adds the skin channels and writes one record per vertex; the bind poses are `bones` translations.
void GiveSkin(Mesh& mesh, const std::vector<BoneWeights4>& skin, int bones)
{
    // ASSERT macros need a function returning void, and a failure here leaves this helper but not
    // the test that called it.
    ASSERT_EQ(skin.size(), mesh.GetVertexCount());
    ASSERT_TRUE(MeshAddChannels(mesh, VertexChannelBit(VertexChannel::kBlendWeight) |
                                          VertexChannelBit(VertexChannel::kBlendIndices)));
    // Taken after the channels are added, because adding them changes the vertex layout that the
    // pointers below step through.
    SharedMeshData& data = mesh.GetWritableSharedData();
    uint32_t weightStride = 0;
    uint32_t boneStride = 0;
    uint8_t* weights = data.vertexData.GetChannelPointer(VertexChannel::kBlendWeight, weightStride);
    uint8_t* indices = data.vertexData.GetChannelPointer(VertexChannel::kBlendIndices, boneStride);
    ASSERT_NE(weights, nullptr);
    ASSERT_NE(indices, nullptr);
    for (size_t v = 0; v < skin.size(); ++v)
    {
        // Each 16-byte copy is four floats or four 32-bit indices, so this counts on both channels
        // being in that format.
        std::memcpy(weights + v * weightStride, skin[v].weight, 16);
        std::memcpy(indices + v * boneStride, skin[v].boneIndex, 16);
    }
    data.bindPoses.clear();
    for (int b = 0; b < bones; ++b)
    {
        Matrix4x4f m;
        Matrix4x4fSetIdentity(m);
        // Pose b moves x by b, so a pose found in the combined mesh shows which source bone it
        // came from.
        m.m_Data[12] = float(b);
        data.bindPoses.push_back(m);
    }
}

TEST_F(MeshCombinerTest, MirroredInstancesKeepTheirFrontFaces)
{
    Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
    Matrix4x4f mirror;
    // A negative scale on one axis turns triangles inside out, so their index order must be
    // reversed to keep the same side in front.
    Matrix4x4fSetScale(mirror, Vector3f(-1, 1, 1));
    Mesh* target = MakeMesh("target");
    MeshCombineMeshes({Instance(source), Instance(source, mirror)}, *target, false, true);
    ASSERT_EQ(MeshGetSubMeshCount(*target), 2u);
    EXPECT_EQ(Triangles(*target, 0), (std::vector<int32_t>{0, 1, 2}));
    // Vertices 3 to 5 belong to the second instance. Its list {3, 4, 5} is reversed as a whole.
    EXPECT_EQ(Triangles(*target, 1), (std::vector<int32_t>{5, 4, 3}));
    const std::vector<Vector3f> positions = Channel<Vector3f>(*target, VertexChannel::kPosition);
    ASSERT_EQ(positions.size(), 6u);
    EXPECT_EQ(positions[4], Vector3f(-1, 2, -1));
}

TEST_F(MeshCombinerTest, MergedInstancesBecomeOneSubMeshPlacedByTheirMatrices)
{
    Mesh* source = MakeTriangleMesh(4, {0, 1, 2, 2, 1, 3});
    Matrix4x4f moved;
    Matrix4x4fSetIdentity(moved);
    moved.m_Data[12] = 10.0f;
    // Without matrices the second copy lies on top of the first, though its indices are still
    // moved up by four.
    for (bool useMatrices : {true, false})
    {
        SCOPED_TRACE(useMatrices ? "with matrices" : "without matrices");
        Mesh* target = MakeMesh("target");
        MeshCombineMeshes({Instance(source), Instance(source, moved)}, *target, true, useMatrices);
        ASSERT_EQ(MeshGetSubMeshCount(*target), 1u);
        EXPECT_EQ(Triangles(*target, 0), (std::vector<int32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
        const std::vector<Vector3f> positions = Channel<Vector3f>(*target, VertexChannel::kPosition);
        ASSERT_EQ(positions.size(), 8u);
        EXPECT_EQ(positions[5], Vector3f(useMatrices ? 11.0f : 1.0f, 2, -1));
        // Source x runs from 0 to 3. The moved copy extends this to 13, so centre and half size
        // are both 6.5; without matrices both are 1.5.
        EXPECT_FLOAT_EQ(target->m_LocalAABB.m_Center.x, useMatrices ? 6.5f : 1.5f);
        EXPECT_FLOAT_EQ(target->GetSharedData().subMeshes[0].localAABB.m_Extent.x, useMatrices ? 6.5f : 1.5f);
    }
}

TEST_F(MeshCombinerTest, EachInstanceSubMeshGetsItsOwnBounds)
{
    Mesh* source = MakeTriangleMesh(4, {0, 1, 2, 2, 1, 3});
    Matrix4x4f moved;
    Matrix4x4fSetIdentity(moved);
    moved.m_Data[12] = 10.0f;
    Mesh* target = MakeMesh("target");
    MeshCombineMeshes({Instance(source), Instance(source, moved)}, *target, false, true);
    ASSERT_EQ(MeshGetSubMeshCount(*target), 2u);
    const SubMesh& second = target->GetSharedData().subMeshes[1];
    EXPECT_EQ(second.firstVertex, 4u);
    EXPECT_EQ(second.vertexCount, 4u);
    // The second instance covers x from 10 to 13: centre 11.5, half size 1.5. The bounds of the
    // whole mesh cover both instances and centre on 6.5.
    EXPECT_FLOAT_EQ(second.localAABB.m_Center.x, 11.5f);
    EXPECT_FLOAT_EQ(second.localAABB.m_Extent.x, 1.5f);
    EXPECT_FLOAT_EQ(target->GetSharedData().subMeshes[0].localAABB.m_Center.x, 1.5f);
    EXPECT_FLOAT_EQ(target->m_LocalAABB.m_Center.x, 6.5f);
}

TEST_F(MeshCombinerTest, ThirtyTwoBitIndicesWhenAnyMeshOrTheVertexCountNeedsThem)
{
    Mesh* narrow = MakeTriangleMesh(3, {0, 1, 2});
    Mesh* wide = MakeTriangleMesh(3, {0, 1, 2});
    // The format is changed before the triangles are set, which then come from 32-bit data. Six
    // vertices would fit 16 bits, so the wide result can only be due to this mesh.
    MeshSetIndexFormat(*wide, IndexFormat::kUInt32);
    ASSERT_TRUE(
        MeshSetTriangles(*wide, std::vector<uint32_t>{2, 1, 0}.data(), 3, 0, MeshTopology::kTriangles, 0, 0));
    Mesh* target = MakeMesh("target");
    MeshCombineMeshes({Instance(narrow), Instance(wide)}, *target, true, false);
    EXPECT_EQ(MeshGetIndexFormat(*target), IndexFormat::kUInt32);
    // The wide mesh lists {2, 1, 0}, so {5, 4, 3} is its own order moved up by three and not a
    // reversal.
    EXPECT_EQ(Triangles(*target, 0), (std::vector<int32_t>{0, 1, 2, 5, 4, 3}));

    // The counterpart: with narrow sources and few vertices the target stays at 16 bits.
    Mesh* small = MakeMesh("small");
    MeshCombineMeshes({Instance(narrow), Instance(narrow)}, *small, true, false);
    EXPECT_EQ(MeshGetIndexFormat(*small), IndexFormat::kUInt16);
}

// Two 16-bit meshes of 40,000 vertices: the second one's indices pass 65,535 and must survive.
TEST_F(MeshCombinerTest, MoreVerticesThan16BitIndicesReachGiveA32BitMesh)
{
    Mesh* big = MakeTriangleMesh(40000, {0, 20000, 39999});
    ASSERT_EQ(MeshGetIndexFormat(*big), IndexFormat::kUInt16);
    Mesh* target = MakeMesh("target");
    MeshCombineMeshes({Instance(big), Instance(big)}, *target, true, false);
    EXPECT_EQ(MeshGetIndexFormat(*target), IndexFormat::kUInt32);
    EXPECT_EQ(target->GetVertexCount(), 80000u);
    // The last index is 39,999 + 40,000 = 79,999. Cut to 16 bits it would become 14,463, a valid
    // but wrong vertex.
    EXPECT_EQ(Triangles(*target, 0), (std::vector<int32_t>{0, 20000, 39999, 40000, 60000, 79999}));
    core::string problem;
    EXPECT_TRUE(SharedMeshDataIsValid(target->GetSharedData(), &problem)) << problem.c_str();
}

TEST_F(MeshCombinerTest, MissingChannelsGetTheirDefaults)
{
    Mesh* plain = MakeTriangleMesh(3, {0, 1, 2});
    Mesh* rich = MakeTriangleMesh(3, {0, 1, 2});
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    const std::vector<Vector4f> tangents(3, Vector4f(0, 1, 0, -1));
    const std::vector<ColorRGBA32> colors(3, ColorRGBA32(1, 2, 3, 4));
    MeshSetNormals(*rich, normals.data(), 3);
    MeshSetTangents(*rich, tangents.data(), 3);
    MeshSetColors32(*rich, colors.data(), 3);
    Mesh* target = MakeMesh("target");
    // One instance with a channel is enough for the target to have it. Vertices 0 to 2 come from
    // the plain mesh and must be filled in; 3 to 5 come from the rich one and must keep their
    // values.
    MeshCombineMeshes({Instance(plain), Instance(rich)}, *target, true, true);
    const std::vector<Vector3f> n = Channel<Vector3f>(*target, VertexChannel::kNormal);
    const std::vector<Vector4f> t = Channel<Vector4f>(*target, VertexChannel::kTangent);
    const std::vector<uint32_t> c = Channel<uint32_t>(*target, VertexChannel::kColor);
    ASSERT_EQ(n.size(), 6u);
    ASSERT_EQ(t.size(), 6u);
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(n[0], Vector3f(0, 1, 0));
    EXPECT_EQ(n[3], Vector3f(0, 0, 1));
    EXPECT_EQ(t[1], Vector4f(1, 0, 0, 1));
    EXPECT_EQ(t[4], Vector4f(0, 1, 0, -1));
    EXPECT_EQ(c[2], 0xFFFFFFFFu);
    // The colour is compared as its four bytes in memory, so the check does not depend on byte
    // order.
    uint32_t rich4;
    std::memcpy(&rich4, &colors[0], 4);
    EXPECT_EQ(c[5], rich4);
}

TEST_F(MeshCombinerTest, NormalsFollowTheInverseTransposeOfANonUniformScale)
{
    Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
    const std::vector<Vector3f> normals(3, Vector3f(0.6f, 0.8f, 0));
    MeshSetNormals(*source, normals.data(), 3);
    Matrix4x4f squash;
    // The inverse transpose of scale (2, 1, 1) scales by (0.5, 1, 1), so 0.6 becomes 0.3. The
    // plain matrix would give 1.2 and tilt the normal the wrong way.
    Matrix4x4fSetScale(squash, Vector3f(2, 1, 1));
    Mesh* target = MakeMesh("target");
    MeshCombineMeshes({Instance(source, squash)}, *target, true, true);
    const std::vector<Vector3f> n = Channel<Vector3f>(*target, VertexChannel::kNormal);
    ASSERT_EQ(n.size(), 3u);
    // (0.3, 0.8, 0) normalised.
    EXPECT_NEAR(n[0].x, 0.3f / std::sqrt(0.73f), 1e-5f);
    EXPECT_NEAR(n[0].y, 0.8f / std::sqrt(0.73f), 1e-5f);
}

TEST_F(MeshCombinerTest, LightmapScaleAndOffsetBakeASecondUvSet)
{
    Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
    const float uv[6] = {0, 0, 1, 0, 1, 1};
    MeshSetUv(*source, 0, uv, 2, 3);
    CombineInstance lit = Instance(source);
    // Holds the scale in x and y and the offset in z and w. The source UV (1, 1) becomes (1 * 0.5
    // + 0.5, 1 * 0.5 + 0) = (1, 0.5).
    lit.lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.5f, 0.0f);
    Mesh* target = MakeMesh("target");
    MeshCombineMeshes({Instance(source), lit}, *target, true, false);
    // No source has a second UV set; a single instance with a lightmap rectangle is enough to
    // create it for all vertices.
    ASSERT_TRUE(MeshHasChannel(*target, VertexChannel::kTexCoord1));
    EXPECT_FALSE(MeshHasChannel(*target, VertexChannel::kTexCoord2));
    const std::vector<Vector2f> uv1 = Channel<Vector2f>(*target, VertexChannel::kTexCoord1);
    ASSERT_EQ(uv1.size(), 6u);
    EXPECT_EQ(uv1[2], Vector2f(1, 1)); // the unlit instance copies UV set 0
    EXPECT_EQ(uv1[3], Vector2f(0.5f, 0.0f));
    EXPECT_EQ(uv1[4], Vector2f(1.0f, 0.0f));
    EXPECT_EQ(uv1[5], Vector2f(1.0f, 0.5f));
}

TEST_F(MeshCombinerTest, SkinsAreConcatenatedWithRebasedBones)
{
    Mesh* first = MakeTriangleMesh(3, {0, 1, 2});
    // Two vertices cannot fill a triangle, so the last index repeats to stay in range.
    Mesh* second = MakeTriangleMesh(2, {0, 1, 1});
    Mesh* unskinned = MakeTriangleMesh(3, {0, 1, 2});
    BoneWeights4 a;
    a.weight[0] = 1.0f;
    a.boneIndex[0] = 2;
    BoneWeights4 b;
    b.weight[0] = 0.5f;
    b.weight[1] = 0.5f;
    b.boneIndex[0] = 0;
    b.boneIndex[1] = 1;
    GiveSkin(*first, {a, a, a}, 3);
    GiveSkin(*second, {b, b}, 2);
    first->m_BoneNameHashes.clear();
    for (uint32_t h : {11u, 12u, 13u})
        first->m_BoneNameHashes.push_back(h);
    first->m_RootBoneNameHash = 99;
    Mesh* target = MakeMesh("target");
    // The unskinned mesh stands between the skinned ones to show that it takes up vertices but no
    // bones: the second skin starts at vertex 6, yet its bones start at 3.
    MeshCombineMeshes({Instance(first), Instance(unskinned), Instance(second)}, *target, false, false);
    EXPECT_EQ(target->GetSharedData().bindPoses.size(), 5u);
    // Pose 4 is the second mesh's bone 1 (3 + 1), which moves x by 1.
    EXPECT_EQ(target->GetSharedData().bindPoses[4].m_Data[12], 1.0f);
    ASSERT_EQ(target->m_BoneNameHashes.size(), 5u);
    EXPECT_EQ(target->m_BoneNameHashes[2], 13u);
    // The second mesh was given no name hashes, so its bones get 0 and the list stays as long as
    // the bind poses.
    EXPECT_EQ(target->m_BoneNameHashes[3], 0u);
    EXPECT_EQ(target->m_RootBoneNameHash, 99u);
    const std::vector<Vector4f> weights = Channel<Vector4f>(*target, VertexChannel::kBlendWeight);
    const std::vector<std::array<int32_t, 4>> bones =
        Channel<std::array<int32_t, 4>>(*target, VertexChannel::kBlendIndices);
    ASSERT_EQ(bones.size(), 8u);
    EXPECT_EQ(bones[0][0], 2);
    EXPECT_EQ(weights[3], Vector4f(0, 0, 0, 0)); // the unskinned instance
    EXPECT_EQ(bones[4][0], 0);
    // Bones 0 and 1 of the second mesh follow the three of the first and become 3 and 4.
    EXPECT_EQ(bones[6][0], 3);
    EXPECT_EQ(bones[7][1], 4);
    EXPECT_EQ(weights[7], Vector4f(0.5f, 0.5f, 0, 0));
}

TEST_F(MeshCombinerTest, TheTargetAmongTheInputsIsRefusedAndLeftAlone)
{
    Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
    Mesh* target = MakeTriangleMesh(4, {0, 1, 3});
    target->SetName("target");
    const std::vector<Vector3f> before = Channel<Vector3f>(*target, VertexChannel::kPosition);
    LogCapture capture;
    // The target is given once as an instance's mesh and once as its additional streams. Either
    // refuses the whole call, even though the other instance is valid, because the target's
    // vertices would be overwritten while still being read.
    for (bool asStreams : {false, true})
    {
        CombineInstance self = Instance(asStreams ? source : target);
        if (asStreams)
            self.additionalStreamsMesh = target;
        MeshCombineMeshes({Instance(source), self}, *target, true, true);
    }
    EXPECT_EQ(capture.Count("Cannot combine into a mesh that is also in the CombineInstances input: target"),
              2u);
    EXPECT_EQ(Channel<Vector3f>(*target, VertexChannel::kPosition), before);
    EXPECT_EQ(Triangles(*target, 0), (std::vector<int32_t>{0, 1, 3}));
}

TEST_F(MeshCombinerTest, BadInstancesAreSkippedWithTheirWarnings)
{
    Mesh* good = MakeTriangleMesh(3, {0, 1, 2});
    Mesh* locked = MakeTriangleMesh(3, {0, 1, 2});
    locked->SetName("locked");
    locked->m_IsReadable = false;
    Mesh* empty = MakeMesh("empty");
    Mesh* other = MakeTriangleMesh(5, {0, 1, 4});
    other->SetName("other");
    // The name is set later, but the instance points to the mesh, so the warning still shows it.
    CombineInstance badSubMesh = Instance(good);
    badSubMesh.subMeshIndex = 3;
    good->SetName("good");
    CombineInstance mismatched = Instance(good);
    mismatched.additionalStreamsMesh = other; // 5 vertices against 3
    Mesh* target = MakeMesh("target");
    LogCapture capture;
    // One valid instance among five that add nothing. Those are skipped singly, and the valid one
    // still ends up in the target.
    MeshCombineMeshes(
        {CombineInstance(), Instance(good), badSubMesh, Instance(locked), Instance(empty), mismatched},
        *target, true, false);
    EXPECT_EQ(capture.Count("Combine mesh instance 0 is null."), 1u);
    EXPECT_EQ(capture.Count("Submesh index 3 is invalid for mesh good."), 1u);
    EXPECT_EQ(capture.Count("Cannot combine mesh that does not allow access: locked"), 1u);
    EXPECT_EQ(capture.Count("Cannot combine mesh: good"), 1u);
    // Four messages for five skipped instances: the empty mesh is passed over silently.
    EXPECT_EQ(capture.entries().size(), 4u);
    EXPECT_EQ(target->GetVertexCount(), 3u);
    EXPECT_EQ(Triangles(*target, 0), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(MeshCombinerTest, ATargetWithoutAccessIsRefused)
{
    Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
    Mesh* target = MakeMesh("locked target");
    target->m_IsReadable = false;
    LogCapture capture;
    MeshCombineMeshes({Instance(source)}, *target, true, false);
    EXPECT_EQ(capture.Count("Cannot combine into mesh that does not allow access: locked target"), 1u);
    EXPECT_EQ(target->GetVertexCount(), 0u);
}

TEST_F(MeshCombinerTest, ChannelsTheDeviceCannotDrawAreConverted)
{
    // Withdraws the colour format from the device, so the combiner has to choose another for the
    // target.
    GetGraphicsCaps().vertexFormatDimensionMasks[size_t(VertexFormat::kColor)] = 0;
    Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
    const std::vector<ColorRGBA32> colors(3, ColorRGBA32(255, 0, 51, 255));
    MeshSetColors32(*source, colors.data(), 3);
    Mesh* target = MakeMesh("target");
    MeshCombineMeshes({Instance(source)}, *target, true, false);
    const ChannelInfo& color = target->GetVertexData().GetChannel(VertexChannel::kColor);
    // Which format replaces it is left open. The colours are read through MeshExtractColors32,
    // which converts, and not through the raw reader.
    EXPECT_NE(color.format, VertexFormat::kColor);
    ColorRGBA32 read[3];
    ASSERT_TRUE(MeshExtractColors32(*target, read));
    EXPECT_EQ(read[2].r, 255);
    EXPECT_EQ(read[2].b, 51);
}

TEST_F(MeshCombinerTest, AdditionalStreamsOverrideTheirChannels)
{
    Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
    Mesh* streams = MakeTriangleMesh(3, {0, 1, 2});
    const std::vector<ColorRGBA32> colors(3, ColorRGBA32(9, 8, 7, 6));
    MeshSetColors32(*streams, colors.data(), 3);
    CombineInstance instance = Instance(source);
    instance.additionalStreamsMesh = streams;
    const Mesh* from = nullptr;
    // The streams mesh has colours and therefore supplies them. It has no normals, so that
    // question falls back to the instance's own mesh, as does -1, which names no channel.
    EXPECT_TRUE(CombineInstanceSourceForChannel(instance, int(VertexChannel::kColor), from));
    EXPECT_EQ(from, streams);
    EXPECT_TRUE(CombineInstanceSourceForChannel(instance, int(VertexChannel::kNormal), from));
    EXPECT_EQ(from, source);
    EXPECT_TRUE(CombineInstanceSourceForChannel(instance, -1, from));
    EXPECT_EQ(from, source);
    Mesh* target = MakeMesh("target");
    MeshCombineMeshes({instance}, *target, true, false);
    const std::vector<uint32_t> c = Channel<uint32_t>(*target, VertexChannel::kColor);
    ASSERT_EQ(c.size(), 3u);
    uint32_t expected;
    std::memcpy(&expected, &colors[0], 4);
    EXPECT_EQ(c[1], expected);
}
} // namespace

namespace
{
// Combining again into the same target reuses its vertices only when the layout is the same; every
// vertex is written again either way.
TEST_F(MeshCombinerTest, CombiningAgainIntoTheSameTargetRewritesEveryVertex)
{
    Mesh* a = MakeTriangleMesh(3, {0, 1, 2});
    Mesh* b = MakeTriangleMesh(3, {2, 1, 0});
    const std::vector<Vector3f> normals(3, Vector3f(1, 0, 0));
    MeshSetNormals(*b, normals.data(), 3);
    Matrix4x4f moved;
    Matrix4x4fSetIdentity(moved);
    moved.m_Data[13] = 5.0f;
    Mesh* target = MakeMesh("target");
    MeshCombineMeshes({Instance(a), Instance(b)}, *target, true, true);
    const std::vector<Vector3f> first = Channel<Vector3f>(*target, VertexChannel::kPosition);
    // The same layout and vertex count as before but with the instances swapped and moved, so any
    // vertex left over from the first call would show.
    MeshCombineMeshes({Instance(b, moved), Instance(a, moved)}, *target, true, true);
    const std::vector<Vector3f> second = Channel<Vector3f>(*target, VertexChannel::kPosition);
    const std::vector<Vector3f> n = Channel<Vector3f>(*target, VertexChannel::kNormal);
    ASSERT_EQ(second.size(), 6u);
    // Vertex 1 is now b's, at (1, 2, -1) plus 5 in y.
    EXPECT_EQ(second[1], Vector3f(1, 7, -1));
    EXPECT_EQ(second[4], first[1] + Vector3f(0, 5, 0));
    EXPECT_EQ(n[0], Vector3f(1, 0, 0));
    // The second half now comes from the mesh without normals. It must get the default again and
    // not keep the (1, 0, 0) that the first call wrote there.
    EXPECT_EQ(n[3], Vector3f(0, 1, 0));
    EXPECT_EQ(Triangles(*target, 0), (std::vector<int32_t>{2, 1, 0, 3, 4, 5}));
    // A different layout: no normals at all.
    MeshCombineMeshes({Instance(a)}, *target, true, false);
    EXPECT_FALSE(MeshHasChannel(*target, VertexChannel::kNormal));
    EXPECT_EQ(Channel<Vector3f>(*target, VertexChannel::kPosition),
              Channel<Vector3f>(*a, VertexChannel::kPosition));
}
} // namespace

namespace
{
// Positions with zeros of both signs, normals of any length, and triangles that leave a vertex of the
// source range unused, combined under translations, a rotation with a non-uniform scale and a mirror:
// every vertex, index and bound of the result is compared bit for bit with one computed here.
class MeshCombinerBytesTest : public MeshCombinerTest
{
protected:
    // Builds one source mesh, combines four placed copies of it and recomputes each vertex, index
    // and box. The comparison is by bytes, so the math here has to take the same steps as the
    // combiner: a result that is equal but rounded differently, or a zero of the other sign,
    // fails.
    void CheckCombined(const std::vector<uint16_t>& triangles, bool signedZeroDepth, uint32_t firstVertex,
                       bool merge, bool useMatrices)
    {
        constexpr uint32_t kCount = 20;
        uint32_t state = 12345u;
        // A fixed seed repeats the same sequence on each run. The remainder lies between 0 and
        // 2000, so the values run from -8 to 8 in steps of 1/125.
        auto next = [&state]
        {
            state = state * 1664525u + 1013904223u;
            return float(int32_t(state >> 8) % 2001 - 1000) / 125.0f;
        };
        std::vector<Vector3f> positions;
        std::vector<Vector3f> normals;
        std::vector<float> uv;
        for (uint32_t v = 0; v < kCount; ++v)
        {
            positions.push_back(Vector3f(next(), next(), next()));
            normals.push_back(Vector3f(next(), next(), next()));
            uv.push_back(next());
            uv.push_back(next());
        }
        // +0 and -0 compare equal as floats but differ in bytes, so these entries show whether an
        // addition or a copy changes the sign of a zero.
        positions[3].x = -0.0f;
        positions[5].x = 0.0f;
        positions[9] = Vector3f(0.0f, -0.0f, 0.0f);
        if (signedZeroDepth)
            for (uint32_t v = 0; v < kCount; ++v)
                positions[v].z = v == 3 ? 0.0f : -0.0f;
        // A normal without length cannot be normalised; with matrices it must come out as zero and
        // not as NaN.
        normals[4] = Vector3f(0, 0, 0);
        Mesh* source = MakeMesh("source");
        MeshSetVertices(*source, positions.data(), kCount);
        MeshSetNormals(*source, normals.data(), kCount);
        MeshSetUv(*source, 0, uv.data(), 2, kCount);
        ASSERT_TRUE(MeshSetTriangles(*source, triangles.data(), uint32_t(triangles.size()), 0,
                                     MeshTopology::kTriangles, kMeshSetTrianglesSource16, 0));
        const SubMesh range = source->GetSharedData().subMeshes[0];
        ASSERT_EQ(range.firstVertex, firstVertex);
        // Holds because the triangle lists leave out the same number of vertices at both ends:
        // starting at 1, the range ends at 18 and has 18 vertices.
        ASSERT_EQ(range.vertexCount, kCount - 2 * firstVertex);

        // One matrix for each path: a plain move, a rotation with unequal scale that needs the
        // inverse transpose, a mirror in y that reverses the indices, and the identity.
        std::vector<Matrix4x4f> transforms(4);
        Matrix4x4fSetIdentity(transforms[0]);
        transforms[0].m_Data[12] = 3.0f;
        Matrix4x4fSetTRS(transforms[1], Vector3f(-2, 1, 4), Quaternionf(0.2f, 0.4f, 0.1f, 0.8888f),
                         Vector3f(1.5f, 0.5f, 2.0f));
        Matrix4x4fSetScale(transforms[2], Vector3f(1, -1, 1));
        transforms[2].m_Data[14] = -6.0f;
        Matrix4x4fSetIdentity(transforms[3]);
        CombineInstances instances;
        for (const Matrix4x4f& m : transforms)
            instances.push_back(Instance(source, m));

        {
            Mesh* target = MakeMesh("target");
            MeshCombineMeshes(instances, *target, merge, useMatrices);
            // The source vertices outside the sub-mesh's range are not copied: 18 of 20 are taken,
            // which makes 72 for four instances.
            ASSERT_EQ(target->GetVertexCount(), range.vertexCount * transforms.size());
            const std::vector<Vector3f> gotPositions = Channel<Vector3f>(*target, VertexChannel::kPosition);
            const std::vector<Vector3f> gotNormals = Channel<Vector3f>(*target, VertexChannel::kNormal);
            const std::vector<Vector2f> gotUv = Channel<Vector2f>(*target, VertexChannel::kTexCoord0);
            std::vector<int32_t> wantIndices;
            for (size_t i = 0; i < transforms.size(); ++i)
            {
                const Matrix4x4f& m = transforms[i];
                Matrix3x3f normalMatrix;
                Matrix3x3fFromMatrix4x4f(normalMatrix, m);
                // Only an unequal scale calls for the inverse transpose. The other matrices use
                // their 3x3 part as it is, which the bitwise comparison depends on.
                if (ComputeMatrixScaleType(m, 1e-5f) == kNonUniformScaleTransform)
                    Matrix3x3fInvertTranspose(normalMatrix);
                for (uint32_t v = 0; v < range.vertexCount; ++v)
                {
                    // `at` counts in the target, `from` in the source. With 18 vertices per
                    // instance starting at 1, vertex 5 of instance 2 is target vertex 41 and
                    // source vertex 6.
                    const size_t at = i * range.vertexCount + v;
                    const uint32_t from = range.firstVertex + v;
                    const Vector3f p = useMatrices ? m.MultiplyPoint3(positions[from]) : positions[from];
                    Vector3f n = normals[from];
                    // With matrices the normals are brought to unit length; without them they are
                    // copied at whatever length they had.
                    if (useMatrices)
                    {
                        n = normalMatrix.MultiplyVector3(n);
                        const float length = Magnitude(n);
                        n = length > 1e-5f ? n / length : Vector3f(0, 0, 0);
                    }
                    EXPECT_EQ(std::memcmp(&gotPositions[at], &p, sizeof(p)), 0) << "position " << at;
                    EXPECT_EQ(std::memcmp(&gotNormals[at], &n, sizeof(n)), 0) << "normal " << at;
                    EXPECT_EQ(std::memcmp(&gotUv[at], &uv[2 * from], sizeof(Vector2f)), 0) << "uv " << at;
                }
                const float determinant =
                    m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
                    m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
                    m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
                // Does not depend on useMatrices: a mirroring matrix reverses the indices even
                // when the positions stay unmoved.
                const bool mirrored = determinant < 0.0f;
                std::vector<int32_t> instanceIndices;
                // Moves an index from the source range to the instance's block: 9 in a range
                // starting at 1 becomes 9 - 1 + 2 * 18 = 44 for instance 2.
                for (uint16_t t : triangles)
                    instanceIndices.push_back(int32_t(t - range.firstVertex + i * range.vertexCount));
                // Reverses the whole list, so the triangles change order as well as winding.
                if (mirrored)
                    std::reverse(instanceIndices.begin(), instanceIndices.end());
                if (!merge)
                {
                    EXPECT_EQ(Triangles(*target, uint32_t(i)), instanceIndices) << "instance " << i;
                }
                wantIndices.insert(wantIndices.end(), instanceIndices.begin(), instanceIndices.end());
            }
            const SharedMeshData& data = target->GetSharedData();
            ASSERT_EQ(data.indexFormat, IndexFormat::kUInt16);
            // The buffer is measured in bytes, two per 16-bit index. It holds the instances one
            // after another, merged or not.
            ASSERT_EQ(data.indexBuffer.size(), wantIndices.size() * 2);
            for (size_t k = 0; k < wantIndices.size(); ++k)
            {
                uint16_t stored = 0;
                std::memcpy(&stored, data.indexBuffer.data() + 2 * k, 2);
                EXPECT_EQ(stored, uint16_t(wantIndices[k])) << "index " << k;
            }
            // Bounds: the whole mesh over every vertex, each sub-mesh over the vertices its triangles use,
            // grown in index order.
            MinMaxAABB whole;
            // Taken in vertex order. Since +0 and -0 compare equal, the zero that a box keeps can
            // depend on which comes first, and memcmp sees the difference.
            for (const Vector3f& p : gotPositions)
                whole.Encapsulate(p);
            const AABB wantWhole((whole.min + whole.max) * 0.5f, (whole.max - whole.min) * 0.5f);
            EXPECT_EQ(std::memcmp(&target->m_LocalAABB, &wantWhole, sizeof(AABB)), 0);
            ASSERT_EQ(data.subMeshes.size(), merge ? 1u : transforms.size());
            for (uint32_t s = 0; s < data.subMeshes.size(); ++s)
            {
                MinMaxAABB box;
                // Goes through the target's stored indices, so for a mirrored instance the box
                // grows in the reversed order.
                for (int32_t index : Triangles(*target, s))
                    box.Encapsulate(gotPositions[size_t(index)]);
                const AABB want((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
                EXPECT_EQ(std::memcmp(&data.subMeshes[s].localAABB, &want, sizeof(AABB)), 0)
                    << "sub-mesh " << s;
            }
        }
    }
};

TEST_F(MeshCombinerBytesTest, CombinedBytesAndBoundsMatchAPlainComputation)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> triangles;
        // Every z a zero, +0 only at vertex 3 (the first index), so the first zero met differs between
        // index order and vertex order.
        bool signedZeroDepth;
        // The first vertex that the triangles use; the check asserts it against the source
        // sub-mesh before combining.
        uint32_t firstVertex;
    };
    // Uses vertices 1 to 18 except 7, so one vertex inside the range belongs to no triangle. It is
    // still copied and counts for the bounds of the whole mesh, but not for a sub-mesh box.
    const std::vector<uint16_t> some = {3, 1,  5,  9,  2,  3,  18, 4,  6, 8, 10,
                                        9, 12, 11, 16, 14, 13, 17, 15, 5, 9};
    // Adding 19, 7 and 0 fills the gap and widens the range to all 20 vertices.
    std::vector<uint16_t> every = some;
    every.insert(every.end(), {19, 7, 0});
    const Case cases[] = {{"a vertex of the range unused", some, false, 1},
                          {"every vertex used", every, false, 0},
                          {"every vertex used, depths of both zeros", every, true, 0}};
    for (const Case& test : cases)
        for (bool useMatrices : {true, false})
            for (bool merge : {true, false})
            {
                // Twelve combinations run through the same checks, so the trace names the one that
                // failed.
                SCOPED_TRACE(std::string(test.name) +
                             (useMatrices ? ", with matrices" : ", without matrices") +
                             (merge ? ", merged" : ", one sub-mesh per instance"));
                CheckCombined(test.triangles, test.signedZeroDepth, test.firstVertex, merge, useMatrices);
            }
}
} // namespace
