/*
 * Writes meshes to memory, reads them back and checks that the result equals the source, was
 * converted from an older layout, or was emptied when its parts disagree. Most tests follow one
 * path: build a source mesh, write it or a StoredMesh form to bytes, build the type tree of what
 * was written, then read a fresh Mesh plainly, through the tree, or both ways. StoredMesh lets a
 * test write layouts and contradictions that a Mesh would not write itself, and also lets it
 * inspect the raw fields a Mesh wrote. LogCapture is created just before a read, so the expected
 * messages belong to that read. Two pieces of shared state need care: the static switch in
 * MeshOldSubMesh and the global record behind the collision callbacks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/MeshStoredForms.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

// A mesh written in one of its stored forms (MeshOldForm), read back as a Mesh.
class StoredMesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(StoredMesh, NamedObject)
    DECLARE_OBJECT_TRANSFER(StoredMesh)
public:
    StoredMesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // Its version field selects which layout is transferred. Set it before a write, and also
    // before a plain read, because a plain read has no type tree to tell it the layout.
    MeshOldForm form;
};

template <class TransferFunction>
void StoredMesh::Transfer(TransferFunction& transfer)
{
    // The base class goes first so that the name leads the stream, as it does in a Mesh, whose
    // first field is m_Name.
    Super::Transfer(transfer);
    // Called directly instead of being transferred as a named field, so the form's fields sit at
    // the root of the tree and at the same stream positions as a Mesh's own. Nesting them would
    // stop a Mesh from finding them.
    form.Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(StoredMesh, 9862, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(StoredMesh)

namespace
{
// Single-channel masks that can be combined with | and compared with GetChannelMask(), which the
// old vertex array test does to prove that exactly these channels exist.
constexpr uint32_t kPosition = VertexChannelBit(VertexChannel::kPosition);
constexpr uint32_t kNormal = VertexChannelBit(VertexChannel::kNormal);
constexpr uint32_t kUV0 = VertexChannelBit(VertexChannel::kTexCoord0);

// Reverses the bytes of every number in bytes, laid out by the tree's node: what a writer of the
// other byte order stores. The byte blocks hold numbers too: the index buffer indexSize-byte indices,
// the vertex block (of the fixtures here) 4-byte floats only.
void SwapStored(TypeTreeIterator node, dynamic_array<uint8_t>& bytes, size_t& at, size_t indexSize)
{
    // The walk handles three kinds of node: an array (a count, then its elements), a leaf (one
    // number) and a structure (its children in order). The offset at is shared by the whole
    // recursion and must advance over exactly the bytes of each node, or every later number would
    // be reversed at the wrong place.
    const TypeTreeNode& info = node.GetNode();
    TypeTreeIterator child = node.FirstChild();
    if (info.m_IsArray != 0)
    {
        uint32_t count = 0;
        // The count is copied out before its bytes are reversed, because the loops below need its
        // value in the native order.
        std::memcpy(&count, bytes.data() + at, 4);
        std::reverse(bytes.data() + at, bytes.data() + at + 4);
        at += 4;
        // The index buffer is recognised by the array's parent, which carries the field name,
        // while the vertex block's array node carries its own name. Both are declared as bytes in
        // the tree, so the general branch would leave their numbers unswapped.
        const bool indices = std::strcmp(node.Parent().Name(), "m_IndexBuffer") == 0;
        const bool vertices = std::strcmp(node.Name(), "m_DataSize") == 0;
        if (indices || vertices)
        {
            // With 2-byte indices a count of 6 gives the groups at 0, 2 and 4. The loop bound
            // leaves a trailing partial group alone, and at still moves by the full count.
            const size_t group = indices ? indexSize : 4u;
            for (size_t i = 0; i + group <= count; i += group)
                std::reverse(bytes.data() + at + i, bytes.data() + at + i + group);
            at += count;
        }
        else
        {
            // An array node's first child describes the count and the second one the element. The
            // same element node is walked once per element. One-byte elements, such as the
            // characters of a name, come out unchanged but still advance at.
            const TypeTreeIterator element = child.Next();
            for (uint32_t i = 0; i < count; ++i)
                SwapStored(element, bytes, at, indexSize);
        }
    }
    else if (child.IsNull())
    {
        // A leaf with a negative size is treated as taking no bytes, so the conversion to size_t
        // cannot turn it into a huge length.
        const size_t size = size_t(std::max(info.m_ByteSize, 0));
        std::reverse(bytes.data() + at, bytes.data() + at + size);
        at += size;
    }
    else
    {
        for (; !child.IsNull(); child = child.Next())
            SwapStored(child, bytes, at, indexSize);
    }
    // Padding follows the whole node, so it is skipped after the children. An offset of 13 becomes
    // 16, while 12 stays 12. The padding bytes themselves are not touched.
    if ((info.m_MetaFlag & kMetaAlignAfter) != 0)
        at = (at + 3) & ~size_t(3);
}

class MeshTransferTest : public MeshTest
{
protected:
    void SetUp() override
    {
        // Runs before each test of the fixture. StoredMesh exists only here, so it is registered
        // before the runtime types are initialised; MakeStored() then produces objects from its
        // runtime type.
        MeshTest::SetUp();
        ASSERT_TRUE(StoredMesh::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }

    StoredMesh* MakeStored()
    {
        auto* stored = static_cast<StoredMesh*>(ProduceObjectFromType(
            nullptr, StoredMesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        // The name travels in the stream, so a Mesh read from this object is called "stored" too.
        // The tests that look for "Mesh 'stored': ..." in the log depend on it.
        stored->SetName("stored");
        produced.push_back(stored);
        return stored;
    }

    // A mesh with every part: four vertices with normals and coordinates, two sub-meshes, a blend
    // shape, bind poses, bone hashes and the flags.
    Mesh* MakeFullMesh()
    {
        // The name "mesh" that the round-trip test expects comes from this helper. The first
        // sub-mesh uses vertices 0 to 2, and the fourth vertex is used by the quad below.
        Mesh* mesh = MakeTriangleMesh(4, {0, 1, 2});
        const Vector3f normals[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
        MeshSetNormals(*mesh, normals, 4);
        const float uvs[] = {0, 0, 1, 0, 1, 1, 0.5f, 0.25f};
        MeshSetUv(*mesh, 0, uvs, 2, 4);
        // The second sub-mesh has to exist before its indices can be set. With a quad beside the
        // triangle, the index buffer holds 3 + 4 = 7 indices of two topologies.
        MeshSetSubMeshCount(*mesh, 2, false);
        const uint32_t second[] = {1, 2, 3, 0};
        EXPECT_TRUE(MeshSetTriangles(*mesh, second, 4, 1, MeshTopology::kQuads, 0, 0));
        BlendShapeVertex delta;
        delta.vertex = Vector3f(0, 0, 3);
        // The shape data must agree with itself, as the read checks it: the delta names vertex 2
        // of 4, the frame takes the one delta, the channel takes the one frame, and there is one
        // full weight for that one frame.
        delta.index = 2;
        mesh->m_Shapes.vertices.push_back(delta);
        mesh->m_Shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
        MeshBlendShapeChannel channel;
        channel.name = "smile";
        channel.nameHash = 77;
        channel.frameIndex = 0;
        channel.frameCount = 1;
        mesh->m_Shapes.channels.push_back(channel);
        mesh->m_Shapes.fullWeights.push_back(100.0f);
        Matrix4x4f pose;
        // Each element gets a different value, so a swapped or shifted element shows up. Halves
        // are exact in binary, which suits the bytewise comparison in ExpectSameMesh().
        for (int i = 0; i < 16; ++i)
            pose.m_Data[i] = float(i) + 0.5f;
        mesh->GetWritableSharedData().bindPoses.push_back(pose);
        mesh->m_BoneNameHashes.push_back(0xDEADBEEF);
        mesh->m_RootBoneNameHash = 42;
        mesh->m_KeepIndices = true;
        mesh->m_MeshUsageFlags = 5;
        mesh->m_MeshMetrics[0] = 2.0f;
        mesh->m_MeshMetrics[1] = 0.25f;
        // Done after the geometry is complete, so that the stored bounds cover the final vertices.
        MeshRecalculateBounds(*mesh);
        return mesh;
    }

    static void ExpectSameMesh(const Mesh& a, const Mesh& b)
    {
        // Sizes are asserted before elements are compared, so a mismatch stops the comparison
        // instead of indexing past the shorter side. A failed ASSERT returns from this helper
        // only; the calling test goes on.
        const SharedMeshData& x = a.GetSharedData();
        const SharedMeshData& y = b.GetSharedData();
        // The form of std::equal with both end iterators also fails on different lengths, so no
        // separate size check is needed.
        EXPECT_TRUE(std::equal(x.indexBuffer.begin(), x.indexBuffer.end(), y.indexBuffer.begin(),
                               y.indexBuffer.end()));
        EXPECT_EQ(x.indexFormat, y.indexFormat);
        ASSERT_EQ(x.vertexData.GetDataSize(), y.vertexData.GetDataSize());
        // Bytes are compared, not floats, so the vertex block must survive bit for bit. This is
        // why meshes whose vertices were packed are compared with a tolerance elsewhere.
        EXPECT_EQ(0, std::memcmp(x.vertexData.GetData(), y.vertexData.GetData(), x.vertexData.GetDataSize()));
        EXPECT_EQ(x.vertexData.GetChannelMask(), y.vertexData.GetChannelMask());
        EXPECT_EQ(x.vertexData.GetVertexCount(), y.vertexData.GetVertexCount());
        ASSERT_EQ(x.subMeshes.size(), y.subMeshes.size());
        for (size_t s = 0; s < x.subMeshes.size(); ++s)
        {
            EXPECT_EQ(x.subMeshes[s].firstByte, y.subMeshes[s].firstByte);
            EXPECT_EQ(x.subMeshes[s].indexCount, y.subMeshes[s].indexCount);
            EXPECT_EQ(x.subMeshes[s].topology, y.subMeshes[s].topology);
            EXPECT_EQ(x.subMeshes[s].vertexCount, y.subMeshes[s].vertexCount);
            EXPECT_EQ(x.subMeshes[s].localAABB.m_Extent, y.subMeshes[s].localAABB.m_Extent);
        }
        ASSERT_EQ(x.bindPoses.size(), y.bindPoses.size());
        for (size_t p = 0; p < x.bindPoses.size(); ++p)
            EXPECT_EQ(0, std::memcmp(x.bindPoses[p].m_Data, y.bindPoses[p].m_Data, sizeof(float) * 16));
        ASSERT_EQ(a.m_Shapes.vertices.size(), b.m_Shapes.vertices.size());
        for (size_t v = 0; v < a.m_Shapes.vertices.size(); ++v)
        {
            EXPECT_EQ(a.m_Shapes.vertices[v].vertex, b.m_Shapes.vertices[v].vertex);
            EXPECT_EQ(a.m_Shapes.vertices[v].index, b.m_Shapes.vertices[v].index);
        }
        ASSERT_EQ(a.m_Shapes.shapes.size(), b.m_Shapes.shapes.size());
        for (size_t f = 0; f < a.m_Shapes.shapes.size(); ++f)
        {
            EXPECT_EQ(a.m_Shapes.shapes[f].vertexCount, b.m_Shapes.shapes[f].vertexCount);
            EXPECT_EQ(a.m_Shapes.shapes[f].hasNormals, b.m_Shapes.shapes[f].hasNormals);
        }
        ASSERT_EQ(a.m_Shapes.channels.size(), b.m_Shapes.channels.size());
        for (size_t c = 0; c < a.m_Shapes.channels.size(); ++c)
        {
            EXPECT_EQ(a.m_Shapes.channels[c].name, b.m_Shapes.channels[c].name);
            EXPECT_EQ(a.m_Shapes.channels[c].nameHash, b.m_Shapes.channels[c].nameHash);
        }
        EXPECT_TRUE(std::equal(a.m_Shapes.fullWeights.begin(), a.m_Shapes.fullWeights.end(),
                               b.m_Shapes.fullWeights.begin(), b.m_Shapes.fullWeights.end()));
        EXPECT_TRUE(std::equal(a.m_BoneNameHashes.begin(), a.m_BoneNameHashes.end(),
                               b.m_BoneNameHashes.begin(), b.m_BoneNameHashes.end()));
        EXPECT_EQ(a.m_RootBoneNameHash, b.m_RootBoneNameHash);
        EXPECT_EQ(a.m_KeepIndices, b.m_KeepIndices);
        EXPECT_EQ(a.m_KeepVertices, b.m_KeepVertices);
        EXPECT_EQ(a.m_IsReadable, b.m_IsReadable);
        EXPECT_EQ(a.m_MeshUsageFlags, b.m_MeshUsageFlags);
        EXPECT_EQ(a.m_MeshMetrics[0], b.m_MeshMetrics[0]);
        EXPECT_EQ(a.m_MeshMetrics[1], b.m_MeshMetrics[1]);
        EXPECT_EQ(a.m_LocalAABB.m_Center, b.m_LocalAABB.m_Center);
        EXPECT_EQ(a.m_LocalAABB.m_Extent, b.m_LocalAABB.m_Extent);
    }

    static void ReadChecked(const TypeTree& tree, Object& target, const dynamic_array<uint8_t>& bytes,
                            uint32_t options = 0)
    {
        // Reads through the type tree, which must describe the layout of bytes and not that of
        // target: a tree built from a StoredMesh is used to fill a Mesh. The reader keeps working
        // on backend until the transfer ends, so both live in this scope. Nothing is returned, so
        // callers judge the outcome by the log and by the object.
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), options, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, target);
    }

    // The stored form as a StoredMesh (version 9) of a mesh's parts.
    static void AssignForm(MeshOldForm& form, const Mesh& mesh)
    {
        const SharedMeshData& data = mesh.GetSharedData();
        // Version 9 is the version a Mesh reports for itself in its type tree. Tests of older
        // layouts lower it after this call, since the call would overwrite their choice.
        form.version = 9;
        form.subMeshes = data.subMeshes;
        form.shapes = mesh.m_Shapes;
        form.bindPoses = data.bindPoses;
        form.indexFormat = int32_t(data.indexFormat);
        form.indexBuffer = data.indexBuffer;
        // Name, compression level, skin records and baked collision bytes are not filled in here;
        // a test that needs them sets them on the form itself.
        form.vertexData.Assign(data.vertexData);
        form.localAABB = mesh.m_LocalAABB;
    }
};

TEST_F(MeshTransferTest, AnUncompressedMeshRoundTripsThroughBothReads)
{
    Mesh* source = MakeFullMesh();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // One set of bytes serves both reads, and each read gets a fresh mesh, so neither can profit
    // from what the other restored.
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    for (bool checked : {false, true})
    {
        Mesh* read = MakeMesh("read");
        LogCapture capture;
        if (checked)
            ReadChecked(tree, *read, bytes);
        else
            ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
        // The streamed message is evaluated only when the check fails, so entries()[0] is not
        // touched while the log is empty.
        EXPECT_TRUE(capture.entries().empty()) << capture.entries()[0].message;
        EXPECT_STREQ(read->GetName(), "mesh");
        ExpectSameMesh(*source, *read);
        // Both flags must be set after a read, since new vertices and new indices both still have
        // to reach the rendering buffers. The mask ignores other dirty flags.
        EXPECT_EQ(read->m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty),
                  kMeshVertexDirty | kMeshIndexDirty);
    }
}

TEST_F(MeshTransferTest, TheTypeTreeNamesTheFieldsWithTheirFlagsAndVersions)
{
    Mesh* mesh = MakeMesh();
    TypeTree tree;
    BuildObjectTypeTree(*mesh, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    // Must match the version AssignForm() writes, or the forms meant as current would be taken for
    // another layout.
    EXPECT_EQ(root.GetNode().m_Version, 9);
    struct Field
    {
        const char* name;
        const char* type;
        // Compared with the lowest bit of the node's meta flag only; other bits are ignored.
        uint32_t flag;
    };
    // The order matters as much as the names: the plain read takes fields by position, so moving
    // one here means that data already stored no longer lines up.
    const Field fields[] = {
        {"m_Name", "string", 0},
        {"m_SubMeshes", "vector", 1},
        {"m_Shapes", "BlendShapeData", 1},
        {"m_BindPose", "vector", 1},
        {"m_BoneNameHashes", "vector", 1},
        {"m_RootBoneNameHash", "unsigned int", 1},
        {"m_MeshCompression", "UInt8", 1},
        {"m_IsReadable", "bool", 1},
        {"m_KeepVertices", "bool", 1},
        {"m_KeepIndices", "bool", 1},
        {"m_IndexFormat", "int", 1},
        {"m_IndexBuffer", "vector", 1},
        {"m_VertexData", "VertexData", 1},
        {"m_CompressedMesh", "CompressedMesh", 1},
        {"m_LocalAABB", "AABB", 1},
        {"m_MeshUsageFlags", "int", 1},
        {"m_BakedConvexCollisionMesh", "vector", 1},
        {"m_BakedTriangleCollisionMesh", "vector", 1},
        {"m_MeshMetrics[0]", "float", 0},
        {"m_MeshMetrics[1]", "float", 0},
    };
    // The table and the tree's children are walked in step. A missing field meets a null child
    // inside the loop, and an extra field at the end is caught by the check after it.
    TypeTreeIterator child = root.FirstChild();
    for (const Field& field : fields)
    {
        ASSERT_FALSE(child.IsNull()) << field.name;
        EXPECT_STREQ(child.Name(), field.name);
        EXPECT_STREQ(child.Type(), field.type) << field.name;
        EXPECT_EQ(child.GetNode().m_MetaFlag & 1u, field.flag) << field.name;
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull());
    // The path runs from the vector to its array node, then to the count, and Next() moves from
    // the count to the element.
    const TypeTreeIterator subMesh = root.FindChild("m_SubMeshes").FirstChild().FirstChild().Next();
    EXPECT_STREQ(subMesh.Type(), "SubMesh");
    EXPECT_EQ(subMesh.GetNode().m_Version, 2);
    // Six unsigned ints and the box's two vectors.
    EXPECT_EQ(subMesh.GetNode().m_ByteSize, 48);
}

// Two unsigned ints and two bools, padded: 12 bytes per frame in the stream.
TEST_F(MeshTransferTest, ABlendShapeFrameTakesTwelveBytes)
{
    // Both meshes have the same default name and differ only in the number of frames, so every
    // other part of the stream cancels out when the sizes are subtracted.
    Mesh* one = MakeMesh();
    Mesh* three = MakeMesh();
    one->m_Shapes.shapes.resize(1);
    // Weights are resized together with the frames because a mesh needs one full weight per frame.
    one->m_Shapes.fullWeights.resize(1);
    three->m_Shapes.shapes.resize(3);
    three->m_Shapes.fullWeights.resize(3);
    dynamic_array<uint8_t> a(kMemTempAlloc), b(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*one, a, 0));
    ASSERT_TRUE(WriteObjectToMemory(*three, b, 0));
    // Two more frames at 12 bytes and two more weights at 4 bytes make 32. Without the padding a
    // frame would take 4 + 4 + 1 + 1 = 10 bytes.
    EXPECT_EQ(b.size() - a.size(), 2 * 12 + 2 * 4);
    TypeTree tree;
    BuildObjectTypeTree(*one, tree, 0);
    const TypeTreeIterator shape =
        TypeTreeRoot(tree).FindChild("m_Shapes").FindChild("shapes").FirstChild().FirstChild().Next();
    EXPECT_STREQ(shape.Type(), "MeshBlendShape");
    // The padding comes from inside the frame, and its node has to say so, or a reader working
    // from the tree would step by 10 bytes and lose its place at the second frame.
    EXPECT_NE(shape.GetNode().m_MetaFlag & kMetaChildAligns, 0u);
}

TEST_F(MeshTransferTest, AVersionOneSubMeshReadsItsStripFlag)
{
    struct Case
    {
        // When false, the flag is absent from both the stream and the tree, as opposed to being
        // stored as 0.
        bool storeField;
        uint32_t isTriStrip;
        MeshTopology topology;
    };
    // A nonzero flag means a strip, so 7 counts the same as 1. Both a zero flag and an absent one
    // give plain triangles.
    for (const Case& c :
         {Case{true, 1, MeshTopology::kTriangleStrip}, Case{true, 0, MeshTopology::kTriangles},
          Case{true, 7, MeshTopology::kTriangleStrip}, Case{false, 0, MeshTopology::kTriangles}})
    {
        // The source is a strip in every case, so where triangles are expected, a topology carried
        // over from the source would fail the check.
        Mesh* source = MakeTriangleMesh(4, {0, 1, 2, 3}, MeshTopology::kTriangleStrip);
        StoredMesh* stored = MakeStored();
        AssignForm(stored->form, *source);
        // Lowered after AssignForm(), which sets 9. At version 8 the sub-meshes are stored as the
        // old records pushed below.
        stored->form.version = 8;
        MeshOldSubMesh old;
        old.indexCount = 4;
        old.vertexCount = 4;
        old.isTriStrip = c.isTriStrip;
        // The switch is static and is consulted while the object is transferred, so it must be set
        // before both the write and the building of the tree; otherwise the tree would not
        // describe the bytes.
        MeshOldSubMesh::storeIsTriStrip = c.storeField;
        stored->form.oldSubMeshes.push_back(old);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*stored, bytes, 0));
        TypeTree tree;
        BuildObjectTypeTree(*stored, tree, 0);
        Mesh* read = MakeMesh("read");
        ReadChecked(tree, *read, bytes);
        ASSERT_EQ(MeshGetSubMeshCount(*read), 1u);
        EXPECT_EQ(read->GetSharedData().subMeshes[0].topology, c.topology) << c.isTriStrip << c.storeField;
        // All four indices are kept even where the topology becomes triangles and four is not a
        // multiple of three.
        EXPECT_EQ(read->GetSharedData().subMeshes[0].indexCount, 4u);
    }
    // The last case leaves the switch off. As a static it would keep that value for whatever runs
    // next.
    MeshOldSubMesh::storeIsTriStrip = true;
}

TEST_F(MeshTransferTest, OldSkinRecordsBecomeBoneWeightsWhenTheirCountMatches)
{
    struct Case
    {
        const char* what;
        size_t records;
        uint8_t compression;
        bool applied;
        size_t errors;
    };
    // The mesh has three vertices, so only three records match. Two or five give one error and no
    // weights. No records at all is normal and silent, and a compressed mesh ignores the records
    // without an error even though their count matches.
    const Case cases[] = {
        {"matching", 3, 0, true, 0}, {"fewer", 2, 0, false, 1},      {"more", 5, 0, false, 1},
        {"none", 0, 0, false, 0},    {"compressed", 3, 1, false, 0},
    };
    for (const Case& c : cases)
    {
        Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
        StoredMesh* stored = MakeStored();
        AssignForm(stored->form, *source);
        stored->form.version = 8;
        stored->form.meshCompression = c.compression;
        if (c.compression != 0)
        {
            // A mesh marked as compressed takes its geometry from the packed form, so that form
            // has to be filled. It is packed with no bone weights, which means that any weights on
            // the read mesh would have to come from the old records.
            ASSERT_TRUE(stored->form.compressedMesh.Compress(source->GetSharedData(),
                                                             static_cast<const MeshBoneWeights4*>(nullptr), 0,
                                                             kMeshCompressionSettings[c.compression]));
        }
        for (size_t i = 0; i < c.records; ++i)
        {
            MeshBoneWeights4 weights;
            weights.weight[0] = 0.75f;
            weights.weight[1] = 0.25f;
            // The first bone index equals the record's number, so the check below can tell that
            // vertex 2 received record 2 and not a neighbour.
            weights.boneIndex[0] = int32_t(i);
            weights.boneIndex[1] = 9;
            stored->form.skin.push_back(weights);
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*stored, bytes, 0));
        TypeTree tree;
        BuildObjectTypeTree(*stored, tree, 0);
        Mesh* read = MakeMesh("read");
        LogCapture capture;
        ReadChecked(tree, *read, bytes);
        EXPECT_EQ(capture.Count("Serialized bone weights have unexpected size"), c.errors) << c.what;
        // The vertices must arrive whatever happens to the skin records: a wrong record count
        // costs the mesh its weights, not its geometry.
        EXPECT_EQ(read->GetVertexCount(), 3u) << c.what;
        EXPECT_EQ(MeshHasBoneWeights(*read), c.applied) << c.what;
        if (!c.applied)
            continue;
        // Both calls below write the same variable, so the offsets that follow hold as long as the
        // two channels share one stride.
        uint32_t stride = 0;
        const uint8_t* bones = read->GetVertexData().GetChannelPointer(VertexChannel::kBlendIndices, stride);
        const uint8_t* weights = read->GetVertexData().GetChannelPointer(VertexChannel::kBlendWeight, stride);
        ASSERT_NE(bones, nullptr);
        ASSERT_NE(weights, nullptr);
        int32_t bone[2];
        float weight;
        // Skips two vertices to reach the third. The values are copied out because the channel
        // pointers are plain byte pointers.
        std::memcpy(bone, bones + 2 * stride, sizeof(bone));
        // The extra 4 bytes step over the first weight, 0.75, to the second, 0.25.
        std::memcpy(&weight, weights + 2 * stride + 4, sizeof(weight));
        EXPECT_EQ(bone[0], 2);
        EXPECT_EQ(bone[1], 9);
        EXPECT_EQ(weight, 0.25f);
    }
}

TEST_F(MeshTransferTest, OldVertexArraysBecomeChannels)
{
    StoredMesh* stored = MakeStored();
    // At this version the vertices are stored as separate arrays, one per attribute, instead of
    // one interleaved vertex block.
    stored->form.version = 5;
    stored->form.arrays.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    stored->form.arrays.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    // Deliberately one entry short: three vertices but two coordinates. The third vertex must read
    // as zero, which the last coordinate checks verify.
    stored->form.arrays.uv = {{0.5f, 0.25f}, {1, 1}};
    SubMesh triangle;
    triangle.indexCount = 3;
    triangle.vertexCount = 3;
    stored->form.subMeshes.push_back(triangle);
    // Three 16-bit indices with the low byte first: 0, 1 and 2.
    stored->form.indexBuffer = {0, 0, 1, 0, 2, 0};
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*stored, bytes, 0));
    TypeTree tree;
    BuildObjectTypeTree(*stored, tree, 0);
    Mesh* read = MakeMesh("read");
    LogCapture capture;
    ReadChecked(tree, *read, bytes);
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(read->GetVertexCount(), 3u);
    // The mask must match exactly, so attributes whose arrays were left empty must not turn into
    // channels.
    EXPECT_EQ(read->GetVertexData().GetChannelMask(), kPosition | kNormal | kUV0);
    std::vector<Vector3f> positions(3);
    ASSERT_TRUE(MeshExtractVertices(*read, positions.data()));
    EXPECT_EQ(positions[2], Vector3f(7, 8, 9));
    // Filled with -1 so that the zeros expected for the third vertex must really have been written
    // by the extraction.
    float uvs[6] = {-1, -1, -1, -1, -1, -1};
    ASSERT_TRUE(MeshExtractUv(*read, 0, 2, uvs));
    EXPECT_EQ(uvs[0], 0.5f);
    // The coordinates lie in pairs, so element 3 is the second component of the second vertex.
    EXPECT_EQ(uvs[3], 1.0f);
    EXPECT_EQ(uvs[4], 0.0f);
    EXPECT_EQ(uvs[5], 0.0f);
    EXPECT_EQ(MeshGetTotalIndexCount(*read), 3u);
}

// Every number stored in the other byte order: the reader swaps them, the index buffer per index and
// the vertex block per component, and the mesh reads as it was written.
TEST_F(MeshTransferTest, AFileOfTheOtherByteOrderReadsTheSame)
{
    for (bool wide : {false, true})
    {
        Mesh* source = MakeFullMesh();
        if (wide)
        {
            // Switches the whole buffer to 4-byte indices before new ones are set. The group size
            // given to SwapStored() below has to follow, since the tree describes the buffer only
            // as bytes.
            MeshSetIndexFormat(*source, IndexFormat::kUInt32);
            const uint32_t indices[] = {3, 2, 1};
            ASSERT_TRUE(MeshSetTriangles(*source, indices, 3, 0, MeshTopology::kTriangles, 0, 0));
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
        TypeTree tree;
        BuildObjectTypeTree(*source, tree, 0);
        size_t at = 0;
        // Swaps the written bytes in place; the source mesh is untouched and remains the reference
        // for the comparison.
        SwapStored(TypeTreeRoot(tree), bytes, at, wide ? 4u : 2u);
        // The walk must end exactly at the last byte. Any other offset means the tree and the
        // stream disagree, and the bytes after that point would have been scrambled.
        ASSERT_EQ(at, bytes.size());
        Mesh* read = MakeMesh("read");
        LogCapture capture;
        // The option tells the reader to swap. Only the read through the tree is run here, because
        // the tree is what tells it the width of each number.
        ReadChecked(tree, *read, bytes, kTransferSwapBytes);
        EXPECT_TRUE(capture.entries().empty()) << capture.entries()[0].message;
        ExpectSameMesh(*source, *read);
    }
}

// A compressed mesh stores its geometry in "m_CompressedMesh": the plain index buffer and vertex block
// go out empty, and the read restores the vertices from the packed form (within its precision) and the
// indices exactly. Level 0, and a copy of state at any level, keep the plain form.
TEST_F(MeshTransferTest, CompressedMeshesStoreTheirGeometryPacked)
{
    for (uint8_t level : {uint8_t(0), uint8_t(1), uint8_t(3)})
    {
        for (uint32_t options : {0u, uint32_t(kTransferCopyState)})
        {
            Mesh* source = MakeFullMesh();
            source->m_MeshCompression = level;
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            // The same options are used for the write and the read. They decide whether the
            // geometry is stored plain or packed, so a mismatch would make the read expect the
            // wrong form.
            ASSERT_TRUE(WriteObjectToMemory(*source, bytes, options));
            Mesh* read = MakeMesh("read");
            LogCapture capture;
            ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, options));
            EXPECT_TRUE(capture.entries().empty()) << int(level);
            EXPECT_EQ(read->m_MeshCompression, level);
            // Four of the six combinations end here: both runs at level 0, and the state copy at
            // levels 1 and 3. They must match exactly, without any tolerance.
            if (level == 0 || options != 0)
            {
                ExpectSameMesh(*source, *read);
                continue;
            }
            StoredMesh* stored = MakeStored();
            // The same bytes are read again as a StoredMesh to see what was actually stored. The
            // version must be set first, because this read has no tree to take the layout from.
            stored->form.version = 9;
            ASSERT_TRUE(ReadObjectFromMemory(*stored, bytes, 0));
            EXPECT_TRUE(stored->form.indexBuffer.empty()) << int(level);
            EXPECT_EQ(stored->form.vertexData.vertexCount, 0u) << int(level);
            EXPECT_EQ(stored->form.compressedMesh.GetVertexCount(), 4u) << int(level);
            EXPECT_TRUE(stored->form.bakedConvex.empty() && stored->form.bakedTriangle.empty());
            ASSERT_EQ(read->GetVertexCount(), source->GetVertexCount()) << int(level);
            EXPECT_EQ(MeshGetTotalIndexCount(*read), MeshGetTotalIndexCount(*source)) << int(level);
            Vector3f was[4], now[4];
            ASSERT_TRUE(MeshExtractVertices(*source, was));
            ASSERT_TRUE(MeshExtractVertices(*read, now));
            // Checks the distance between the old and the new position, so the errors of the three
            // axes together must stay within 0.01.
            for (int v = 0; v < 4; ++v)
                EXPECT_NEAR(Magnitude(was[v] - now[v]), 0.0f, 0.01f) << int(level) << " vertex " << v;
        }
    }
}

TEST_F(MeshTransferTest, BakedCollisionBytesAreDroppedWithOneWarning)
{
    struct Case
    {
        size_t convex;
        size_t triangle;
        size_t warnings;
    };
    // No collision services are installed in this test, so there is nothing to take the bytes. One
    // warning covers both vectors: the case with 3 and 4 bytes still logs once.
    for (const Case& c : {Case{0, 0, 0}, Case{5, 0, 1}, Case{0, 9, 1}, Case{3, 4, 1}})
    {
        Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
        StoredMesh* stored = MakeStored();
        AssignForm(stored->form, *source);
        stored->form.bakedConvex.resize(c.convex, 0x11);
        stored->form.bakedTriangle.resize(c.triangle, 0x22);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*stored, bytes, 0));
        TypeTree tree;
        BuildObjectTypeTree(*stored, tree, 0);
        for (bool checked : {false, true})
        {
            Mesh* read = MakeMesh("read");
            LogCapture capture;
            if (checked)
                ReadChecked(tree, *read, bytes);
            else
                ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
            EXPECT_EQ(capture.Count("Mesh 'stored': its baked collision data was dropped"), c.warnings);
            // Together with the count above, this shows that nothing else was logged, including in
            // the case without any baked bytes.
            EXPECT_EQ(capture.entries().size(), c.warnings);
            EXPECT_EQ(read->GetVertexCount(), 3u);
            EXPECT_EQ(read->m_CollisionData.convexMesh, nullptr);
        }
        // A read mesh keeps none of the bytes: written again, both vectors are empty.
        Mesh* read = MakeMesh("again");
        ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
        EXPECT_TRUE(read->m_BakedConvexCollisionMesh.empty());
        EXPECT_TRUE(read->m_BakedTriangleCollisionMesh.empty());
        dynamic_array<uint8_t> rewritten(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*read, rewritten, 0));
        StoredMesh* back = MakeStored();
        // A plain read of a current mesh, so the form has to be told version 9 beforehand.
        back->form.version = 9;
        ASSERT_TRUE(ReadObjectFromMemory(*back, rewritten, 0));
        EXPECT_TRUE(back->form.bakedConvex.empty());
        EXPECT_TRUE(back->form.bakedTriangle.empty());
        // Bytes the mesh was given (the data builder bakes them) are written as they are.
        ASSERT_TRUE(read->m_BakedConvexCollisionMesh.resize(c.convex, 0x33));
        ASSERT_TRUE(read->m_BakedTriangleCollisionMesh.resize(c.triangle, 0x44));
        ASSERT_TRUE(WriteObjectToMemory(*read, rewritten, 0));
        // A fresh object, so the bytes found in it can only come from the second write and not
        // from the read into the earlier one.
        StoredMesh* baked = MakeStored();
        baked->form.version = 9;
        ASSERT_TRUE(ReadObjectFromMemory(*baked, rewritten, 0));
        EXPECT_EQ(std::vector<uint8_t>(baked->form.bakedConvex.begin(), baked->form.bakedConvex.end()),
                  std::vector<uint8_t>(c.convex, 0x33));
        EXPECT_EQ(std::vector<uint8_t>(baked->form.bakedTriangle.begin(), baked->form.bakedTriangle.end()),
                  std::vector<uint8_t>(c.triangle, 0x44));
    }
}

namespace
{
// A physics module's cooking that records the baked bytes it is handed and makes a token per mesh.
struct BakedServicesRecord
{
    // One entry per call, in call order: the convex flag and a copy of the bytes handed over.
    std::vector<std::pair<bool, std::vector<uint8_t>>> created;
    std::vector<void*> released;
    // When set, the bytes are still recorded, but the caller gets null in place of a kit mesh.
    bool refuse = false;
    // Only the addresses matter: they stand in for the kit meshes and are never dereferenced as
    // such.
    int tokens[8] = {};
};
// The service table holds plain function pointers without a user argument, so the callbacks reach
// the test's record through this global. It must point to a live record whenever a callback can
// run.
BakedServicesRecord* g_BakedRecord = nullptr;

void* RefuseCreate(Mesh&, bool, int32_t, const Matrix4x4f&, uint32_t, float)
{
    // Returns no mesh, so any kit mesh found after a read must have come from the baked bytes.
    return nullptr;
}
void RecordRelease(void* mesh)
{
    g_BakedRecord->released.push_back(mesh);
}
void* RecordBaked(bool convex, const void* bytes, uint32_t size)
{
    BakedServicesRecord& r = *g_BakedRecord;
    const auto* begin = static_cast<const uint8_t*>(bytes);
    // The bytes are copied, so the record stays usable after the caller has let go of its buffer.
    r.created.emplace_back(convex, std::vector<uint8_t>(begin, begin + size));
    // The size is taken after the append, so the first call returns token 1 and the second token
    // 2. The remainder keeps the index inside the array. One case makes at most four calls, two
    // per read, so its tokens are all different.
    return r.refuse ? nullptr : &r.tokens[r.created.size() % 8];
}
} // namespace

TEST_F(MeshTransferTest, BakedCollisionBytesReachThePhysicsModulesCooking)
{
    struct Case
    {
        size_t convex;
        size_t triangle;
        bool refuse;
    };
    // Release functions for both mesh kinds go to the same recorder, so the order of releases
    // across the two kinds can be checked.
    const MeshCollisionServices services = {&RefuseCreate, &RecordRelease, &RecordRelease, &RecordBaked};
    for (const Case& c :
         {Case{0, 0, false}, Case{5, 0, false}, Case{0, 9, false}, Case{3, 4, false}, Case{3, 4, true}})
    {
        SCOPED_TRACE(testing::Message() << c.convex << " " << c.triangle << " " << c.refuse);
        BakedServicesRecord record;
        record.refuse = c.refuse;
        // Set before the table is installed, so that a callback finds a record from the start.
        g_BakedRecord = &record;
        ASSERT_TRUE(SetMeshCollisionServices(&services));
        Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
        StoredMesh* stored = MakeStored();
        AssignForm(stored->form, *source);
        stored->form.bakedConvex.resize(c.convex, 0x11);
        stored->form.bakedTriangle.resize(c.triangle, 0x22);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*stored, bytes, 0));

        Mesh* read = MakeMesh("read");
        LogCapture capture;
        ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
        // With services installed the bytes count as delivered. Even when the cooking refuses
        // them, no drop warning is logged.
        EXPECT_EQ(capture.Count("baked collision data was dropped"), 0u);
        // Triangle bytes first, then convex; empty vectors are not handed over.
        std::vector<std::pair<bool, std::vector<uint8_t>>> expected;
        if (c.triangle != 0)
            expected.emplace_back(false, std::vector<uint8_t>(c.triangle, 0x22));
        if (c.convex != 0)
            expected.emplace_back(true, std::vector<uint8_t>(c.convex, 0x11));
        // Refused bytes are expected here as well, because they were offered; the refusal shows
        // only in the null mesh pointers checked next.
        EXPECT_EQ(record.created, expected);
        const bool haveTriangle = c.triangle != 0 && !c.refuse;
        const bool haveConvex = c.convex != 0 && !c.refuse;
        EXPECT_EQ(read->m_CollisionData.triangleMesh != nullptr, haveTriangle);
        EXPECT_EQ(read->m_CollisionData.convexMesh != nullptr, haveConvex);
        // A second read gives the first kit meshes back before adopting the new ones.
        void* firstTriangle = read->m_CollisionData.triangleMesh;
        // Remembered now because the next read replaces both pointers.
        void* firstConvex = read->m_CollisionData.convexMesh;
        ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
        std::vector<void*> released;
        if (firstTriangle != nullptr)
            released.push_back(firstTriangle);
        if (firstConvex != nullptr)
            released.push_back(firstConvex);
        // Until this second read nothing had been released, so the list holds only the first pair,
        // triangle before convex. It is empty when the cooking refused.
        EXPECT_EQ(record.released, released);
        // Released while the table and the record are still in place, because giving a kit mesh
        // back runs RecordRelease(), which writes to the record. The record is local to this pass
        // of the loop, so the global must be cleared before the pass ends.
        read->m_CollisionData.Release();
        ASSERT_TRUE(SetMeshCollisionServices(nullptr));
        g_BakedRecord = nullptr;
    }
}

TEST(MeshCollisionServicesTable, ATableWithoutTheBakedDataFunctionIsRefused)
{
    const MeshCollisionServices partial = {&RefuseCreate, &RecordRelease, &RecordRelease, nullptr};
    EXPECT_FALSE(SetMeshCollisionServices(&partial));
    // The refused table must not become the current one either. The check relies on no table being
    // left over from other tests, which is why they uninstall theirs.
    EXPECT_EQ(GetMeshCollisionServices(), nullptr);
}

// A stored mesh whose parts disagree is emptied (one empty sub-mesh, no vertices, no shapes) with one
// error naming it and the failed check, by both reads.
TEST_F(MeshTransferTest, ACorruptStoredMeshIsEmptiedWithOneError)
{
    struct Case
    {
        const char* what;
        // Runs on a form that is valid until then, so each case breaks one thing and the expected
        // problem is the only one to report.
        std::function<void(MeshOldForm&)> corrupt;
        const char* problem;
    };
    // The valid form has three vertices and three 2-byte indices, 6 bytes in all. Four indices
    // would need 8 bytes. Byte 4 is the low byte of the third index, so writing 9 there names
    // vertex 9. A base vertex of 1 turns the highest index, 2, into 3, one past the end.
    const Case cases[] = {
        {"a sub-mesh past the index buffer", [](MeshOldForm& f) { f.subMeshes[0].indexCount = 4; },
         "submesh 0 reads indices past the index buffer"},
        {"a sub-mesh at an odd byte", [](MeshOldForm& f) { f.subMeshes[0].firstByte = 1; },
         "submesh 0 reads indices past the index buffer"},
        {"an index past the vertices", [](MeshOldForm& f) { f.indexBuffer[4] = 9; },
         "submesh 0 uses vertex 9 of 3"},
        {"a base vertex past the vertices", [](MeshOldForm& f) { f.subMeshes[0].baseVertex = 1; },
         "submesh 0 uses vertex 3 of 3"},
        {"an unknown topology", [](MeshOldForm& f) { f.subMeshes[0].topology = MeshTopology(9); },
         "submesh 0 has the unknown topology 9"},
        {"an unknown index format", [](MeshOldForm& f) { f.indexFormat = 3; }, "the index format is unknown"},
        {"a channel offset past its stride", [](MeshOldForm& f) { f.vertexData.channels[0].offset = 200; },
         "the vertex layout does not describe the vertex data"},
        {"data shorter than its streams", [](MeshOldForm& f) { f.vertexData.data.resize(20); },
         "the vertex layout does not describe the vertex data"},
        {"a vertex count without data", [](MeshOldForm& f) { f.vertexData.vertexCount = 1000000; },
         "the vertex layout does not describe the vertex data"},
        {"a blend-shape vertex past the vertices",
         [](MeshOldForm& f)
         {
             // Delta, frame and weight counts agree with each other here, so only the vertex
             // number is wrong: 3, where the last vertex is 2.
             f.shapes.vertices.resize(1);
             f.shapes.vertices[0].index = 3;
             f.shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
             f.shapes.fullWeights.push_back(1.0f);
         },
         "blend-shape vertex 0 names vertex 3 of 3"},
        {"a frame past the deltas",
         [](MeshOldForm& f)
         {
             f.shapes.shapes.push_back(MeshBlendShape{0, 2, false, false});
             // The weight is added so that weights and frames match, leaving the two missing
             // deltas as the only problem.
             f.shapes.fullWeights.push_back(1.0f);
         },
         "blend-shape frame 0 reads deltas past the 0 deltas"},
        {"a channel past the frames",
         [](MeshOldForm& f)
         {
             MeshBlendShapeChannel channel;
             channel.frameIndex = 0;
             // Asks for one frame although the form has none.
             channel.frameCount = 1;
             f.shapes.channels.push_back(channel);
         },
         "blend-shape channel 0 reads frames past the 0 frames"},
        {"a negative frame index",
         [](MeshOldForm& f)
         {
             MeshBlendShapeChannel channel;
             // A negative start is reported by the same range check as a start past the end.
             channel.frameIndex = -1;
             f.shapes.channels.push_back(channel);
         },
         "blend-shape channel 0 reads frames past the 0 frames"},
        {"weights that do not match the frames", [](MeshOldForm& f) { f.shapes.fullWeights.resize(2); },
         "there are 2 blend-shape weights for 0 frames"},
    };
    for (const Case& c : cases)
    {
        Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
        StoredMesh* stored = MakeStored();
        AssignForm(stored->form, *source);
        // Applied before the write, so the stream itself is well formed and its tree fits; only
        // the values contradict each other.
        c.corrupt(stored->form);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*stored, bytes, 0));
        TypeTree tree;
        BuildObjectTypeTree(*stored, tree, 0);
        for (bool checked : {false, true})
        {
            Mesh* read = MakeMesh("read");
            LogCapture capture;
            if (checked)
                ReadChecked(tree, *read, bytes);
            else
                ReadObjectFromMemory(*read, bytes, 0);
            // The three checks together show that a single log entry names both the mesh and the
            // failed check: each text is found once and there is just one entry.
            EXPECT_EQ(capture.Count("Mesh 'stored': the stored mesh was dropped"), 1u) << c.what << checked;
            EXPECT_EQ(capture.Count(c.problem), 1u) << c.what << checked;
            EXPECT_EQ(capture.entries().size(), 1u) << c.what << checked;
            EXPECT_EQ(read->GetVertexCount(), 0u) << c.what;
            // The emptied mesh keeps one sub-mesh without indices instead of having none, so code
            // that looks at the first sub-mesh still finds it.
            EXPECT_EQ(MeshGetSubMeshCount(*read), 1u) << c.what;
            EXPECT_EQ(read->GetSharedData().subMeshes[0].indexCount, 0u) << c.what;
            EXPECT_EQ(MeshGetTotalIndexCount(*read), 0u) << c.what;
            EXPECT_TRUE(read->m_Shapes.shapes.empty() && read->m_Shapes.vertices.empty()) << c.what;
            EXPECT_TRUE(read->m_Shapes.channels.empty() && read->m_Shapes.fullWeights.empty()) << c.what;
            // What remains uploads and draws nothing out of bounds.
            MeshCreateMesh(*read);
            EXPECT_EQ(read->GetRenderingData().indexBuffer, nullptr);
        }
    }
}
} // namespace

namespace
{
// What a renderer and the editors do with a loaded mesh: each reads through the index buffer, the
// vertex streams or the shapes, so a mesh that slipped past the read's checks reads out of bounds.
void UseLoadedMesh(Mesh& mesh)
{
    // No result is checked in this function. Its purpose is to touch the data, so that an access
    // outside the buffers shows up as a crash or under a memory checker.
    MeshCreateMesh(mesh);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    // Runs one past the last sub-mesh on purpose, so the getters also have to cope with a number
    // that names no sub-mesh.
    for (uint32_t s = 0; s <= MeshGetSubMeshCount(mesh); ++s)
    {
        MeshGetTriangles(mesh, indices, s, true);
        MeshGetIndices(mesh, indices, s, true);
        MeshGetSubMeshDrawRange(mesh, s, 1);
    }
    MeshRecalculateBounds(mesh);
    MeshRecalculateNormals(mesh);
    MeshRecalculateTangents(mesh);
    // Creates the buffers a second time, now from the vertex data as the recalculations left it.
    MeshCreateMesh(mesh);
}
} // namespace

// Every prefix and every single flipped byte of a stored mesh, through both reads: each read ends
// with a mesh whose parts agree (as written, or emptied), and using it stays inside its buffers.
TEST_F(MeshTransferTest, TruncatedAndFlippedBytesLeaveAMeshWhosePartsAgree)
{
    for (bool wide : {false, true})
    {
        Mesh* source = MakeFullMesh();
        if (wide)
        {
            MeshSetIndexFormat(*source, IndexFormat::kUInt32);
            const uint32_t indices[] = {3, 2, 1};
            ASSERT_TRUE(MeshSetTriangles(*source, indices, 3, 0, MeshTopology::kTriangles, 0, 0));
        }
        dynamic_array<uint8_t> written(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*source, written, 0));
        TypeTree tree;
        BuildObjectTypeTree(*source, tree, 0);
        // For a stream of n bytes this holds 2n variants: n prefixes and n copies with one
        // inverted byte. Each goes through both reads, so 600 bytes would mean 2400 reads for each
        // index width.
        std::vector<std::vector<uint8_t>> variants;
        // Starts with the empty stream and stops one byte short of the full one, which the
        // round-trip test covers.
        for (size_t length = 0; length < written.size(); ++length)
            variants.emplace_back(written.begin(), written.begin() + length);
        for (size_t at = 0; at < written.size(); ++at)
        {
            variants.emplace_back(written.begin(), written.end());
            // Inverts all eight bits, so the byte is sure to change. A stored count of 4 whose
            // high byte is hit becomes 0xFF000004, which tests the handling of absurd lengths.
            variants.back()[at] ^= 0xFF;
        }
        for (const std::vector<uint8_t>& variant : variants)
        {
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            bytes.assign(variant.data(), variant.data() + variant.size());
            for (bool checked : {false, true})
            {
                // Created here and deleted at the end of each pass, so the thousands of reads do
                // not keep all their meshes alive until the test ends.
                auto* read = static_cast<Mesh*>(ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0,
                                                                      kMemBaseObject, kCreateObjectDefault));
                LogCapture capture;
                // The tree comes from the intact source, so the layout is right and only the bytes
                // are damaged.
                if (checked)
                    ReadChecked(tree, *read, bytes);
                else
                    ReadObjectFromMemory(*read, bytes, 0);
                core::string problem;
                // Checked before the mesh is used, because UseLoadedMesh() reads through the
                // buffers and also changes the mesh. The byte count in the message helps to find
                // the variant: a truncated one has its own length, a flipped one the full length.
                EXPECT_TRUE(MeshIsValid(*read, &problem)) << problem.c_str() << " after " << bytes.size();
                UseLoadedMesh(*read);
                DeleteObjectInternal(read);
            }
        }
    }
}
