// The mesh record of binary saves: every part round trips with all options on, the options block of a
// default writer leads the record, a triangle-only record has exactly its counted bytes, a record
// without normals reads back with normals the engine recalculated, only a mesh itself is stored, and a
// sub-mesh count no data could hold is refused before the mesh sizes anything.
#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2EngineObjectTest.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"

#include <cmath>
#include <cstring>

using namespace RazezAraruz;

namespace
{
// These tests build managed meshes from plain vectors, write them with the binary writer and read
// the bytes back, either into a new mesh or into one handed to Fill. Arrays go in through ArrayOf
// and come out through Values, so the checks compare plain copies. FullMesh is the common source
// of the record tests, with values varied enough that a swapped or dropped part shows. The
// damaged-count test also depends on its four vertices and six indices to find an offset in the
// record.
class SaveKit2MeshRecordTest : public SaveKit2EngineObjectTest
{
protected:
    Mesh* NewMesh()
    {
        // Allocation and construction are two steps here, so the object is not a usable mesh until
        // Construct has run.
        auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
        mesh->Construct();
        return Made(mesh);
    }
    // Looks up the managed element class from T and copies the values in one by one. T must have
    // the same memory layout as that class, because each element address is written as a T. An
    // empty vector gives an array of length zero.
    template <typename T>
    static scripting::Array* ArrayOf(const std::vector<T>& values)
    {
        scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<T>::Get(),
                                                      static_cast<std::intptr_t>(values.size()), nullptr);
        for (std::size_t i = 0; i < values.size(); ++i)
            *static_cast<T*>(scripting::ArrayElementAddress(array, i)) = values[i];
        return array;
    }
    // The reverse of ArrayOf. The result is a copy, so it stays as it was when the mesh is changed
    // afterwards, and T has to be the array's element type.
    template <typename T>
    static std::vector<T> Values(scripting::Array* array)
    {
        std::vector<T> out(scripting::ArrayLength(array));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = *static_cast<const T*>(scripting::ArrayElementAddress(array, i));
        return out;
    }
    // Compares bit for bit, with no tolerance: 0.0 and -0.0 count as different. Lengths are
    // compared first, so the byte count taken from x also fits y, and two empty arrays are equal
    // without memcmp being given pointers that may be null.
    template <typename T>
    static bool SameBytes(scripting::Array* a, scripting::Array* b)
    {
        const std::vector<T> x = Values<T>(a), y = Values<T>(b);
        return x.size() == y.size() &&
               (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(T)) == 0);
    }
    // A quad of two sub-meshes with every part the record carries.
    Mesh* FullMesh()
    {
        // The vertices go in first, since the per-vertex arrays and the triangle indices that
        // follow refer to them.
        Mesh* mesh = NewMesh();
        mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
        mesh->set_normals(ArrayOf<Vector3>({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}));
        mesh->set_uv(ArrayOf<Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
        // These differ from the first UV set at each corner, so a record that swapped the two sets
        // would not compare equal. Halves are exact in a float, which the byte comparison needs.
        mesh->set_uv2(ArrayOf<Vector2>({{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}}));
        // The fourth component takes both signs, so losing it or forcing it to 1 would show.
        mesh->set_tangents(ArrayOf<Vector4>({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, -1}, {1, 0, 0, -1}}));
        mesh->set_colors32(
            ArrayOf<Color32>({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 8, 7, 6}}));
        // The count has to be 2 before triangles are given to sub-mesh 1.
        mesh->set_subMeshCount(2);
        mesh->SetTriangles(ArrayOf<std::int32_t>({0, 1, 2}), 0, true);
        mesh->SetTriangles(ArrayOf<std::int32_t>({0, 2, 3}), 1, true);
        // The matrix is treated as 16 floats in a row: i * 5 gives 0, 5, 10 and 15, the diagonal.
        // The rest is zero from the braces.
        Matrix4x4 identity{};
        for (int i = 0; i < 4; ++i)
            reinterpret_cast<float*>(&identity)[i * 5] = 1.0f;
        Matrix4x4 moved = identity;
        // One element off the diagonal makes the second bind pose differ from the first, so their
        // order is tested too.
        reinterpret_cast<float*>(&moved)[12] = 2.0f;
        mesh->set_bindposes(ArrayOf<Matrix4x4>({identity, moved}));
        // In each row the first four numbers are weights that sum to 1 and the last four are bone
        // indices. The indices stay at 0 and 1 because there are two bind poses.
        mesh->set_boneWeights(ArrayOf<BoneWeight>({{1, 0, 0, 0, 0, 0, 0, 0},
                                                   {0.5f, 0.5f, 0, 0, 0, 1, 0, 0},
                                                   {1, 0, 0, 0, 1, 0, 0, 0},
                                                   {0.25f, 0.75f, 0, 0, 1, 0, 0, 0}}));
        return mesh;
    }
};

TEST_F(SaveKit2MeshRecordTest, EveryPartRoundTripsWithAllOptionsOn)
{
    Mesh* source = FullMesh();
    const Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(source); });
    // Must be fatal: the next check builds a range of eight bytes from the start of the data.
    ASSERT_GE(bytes.size(), 8u);
    // The leading 7 is the number of option bytes that follow it, one per mesh option, and 1 means
    // the option is on.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{7, 1, 1, 1, 1, 1, 1, 1}))
        << "the options block of a default writer";
    Mesh* back = Made(Read<Mesh*>(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SameBytes<Vector3>(back->get_vertices(), source->get_vertices()));
    // This list joins the triangles of both sub-meshes, so it cannot tell where one ends. The
    // count and the separate list of sub-mesh 1 below settle that.
    EXPECT_TRUE(SameBytes<std::int32_t>(back->get_triangles(), source->get_triangles()));
    ASSERT_EQ(back->get_subMeshCount(), 2);
    EXPECT_EQ(Values<std::int32_t>(back->GetTriangles(1)), (std::vector<std::int32_t>{0, 2, 3}));
    EXPECT_TRUE(SameBytes<Matrix4x4>(back->get_bindposes(), source->get_bindposes()));
    EXPECT_TRUE(SameBytes<BoneWeight>(back->get_boneWeights(), source->get_boneWeights()));
    EXPECT_TRUE(SameBytes<Vector3>(back->get_normals(), source->get_normals()));
    EXPECT_TRUE(SameBytes<Vector2>(back->get_uv(), source->get_uv()));
    EXPECT_TRUE(SameBytes<Vector2>(back->get_uv2(), source->get_uv2()));
    EXPECT_TRUE(SameBytes<Vector4>(back->get_tangents(), source->get_tangents()));
    EXPECT_TRUE(SameBytes<Color32>(back->get_colors32(), source->get_colors32()));
}

TEST_F(SaveKit2MeshRecordTest, ATriangleOnlyRecordHasItsCountedBytesAndNormalsAreRecalculated)
{
    Mesh* source = FullMesh();
    SaveKit2Settings settings = MemorySettings();
    // With the options off, what remains is what the record carries regardless of them: vertices
    // and triangles.
    settings.meshOptions.fill(false);
    const Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(source); }, settings);
    const std::size_t vertices = 4, indices = 6;
    // Each array is a 4-byte count and then its elements, 12 bytes for a vertex and 4 for an
    // index: 8 + 52 + 28 = 88 bytes. An optional part that slipped in would make it longer.
    EXPECT_EQ(bytes.size(), 8 + (4 + 12 * vertices) + (4 + 4 * indices));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{7, 0, 0, 0, 0, 0, 0, 0}));

    // The reader is kept in a variable, unlike in the round trip above, because its settings are
    // looked at after the read. It starts from settings in which the options were not cleared.
    SaveKit2Reader reader(bytes, MemorySettings());
    Mesh* back = Made(reader.ReadValue<Mesh*>());
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(reader.Settings().meshOptions[0]) << "the reader keeps the options it read";
    EXPECT_EQ(back->get_subMeshCount(), 1) << "one list of every triangle";
    const std::vector<Vector3> normals = Values<Vector3>(back->get_normals());
    // Without this fatal check an empty array would skip the loop below and pass.
    ASSERT_EQ(normals.size(), vertices) << "recalculated, not left empty";
    // The quad lies in the plane z = 0, so its normals point along z. The absolute value accepts
    // either direction: the source stores -1, while the cross product of the first triangle's
    // edges, (1, 0, 0) and (1, 1, 0), gives +1.
    for (const Vector3& n : normals)
        EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-5f);
    // Unlike the normals, missing UVs are not made up from the geometry.
    EXPECT_EQ(scripting::ArrayLength(back->get_uv()), 0u);
}

TEST_F(SaveKit2MeshRecordTest, AFillUsesTheGivenMeshAndOnlyAMeshIsStored)
{
    Mesh* source = FullMesh();
    const Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(source); });
    Mesh* target = NewMesh();
    // The any holds the pointer, not a mesh, so what Fill reads is visible through target.
    std::any into(target);
    SaveKit2Reader reader(bytes, MemorySettings());
    SaveKit2Type::TypeFor<Mesh*>()->Fill(reader, into);
    EXPECT_EQ(target->get_vertexCount(), 4);
    EXPECT_EQ(target->get_subMeshCount(), 2);

    // A missing mesh, or a value of another class under the mesh's handler, is refused, not stored.
    SaveKit2Writer writer(MemorySettings());
    try
    {
        // The cast gives the null its type, so the call still goes to the mesh handler.
        writer.WriteValue(static_cast<Mesh*>(nullptr));
        ADD_FAILURE() << "a missing mesh was written";
    }
    catch (const SaveKit2Exception& error)
    {
        EXPECT_EQ(error.Kind(), SaveKit2ErrorKind::kNullReference);
    }
    std::any notAMesh(std::int32_t{3});
    // A new reader at the start of the same good bytes leaves the wrong target as the reason for
    // the error.
    SaveKit2Reader again(bytes, MemorySettings());
    try
    {
        SaveKit2Type::TypeFor<Mesh*>()->Fill(again, notAMesh);
        ADD_FAILURE() << "an int was filled as a mesh";
    }
    catch (const SaveKit2Exception& error)
    {
        EXPECT_EQ(error.Kind(), SaveKit2ErrorKind::kInvalidCast);
    }
}
TEST_F(SaveKit2MeshRecordTest, ASubMeshCountPastTheDataIsRefusedBeforeAnyTableIsSized)
{
    Mesh* source = FullMesh();
    const Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(source); });
    // The options block, the four vertices and the six indices come before the sub-mesh count.
    const std::size_t at = 8 + (4 + 12 * 4) + (4 + 4 * 6);
    // Keeps the four bytes overwritten below inside the data.
    ASSERT_GT(bytes.size(), at + 4);
    // Confirms the offset before anything is damaged: the count is stored low byte first, so a
    // count of 2 begins with the byte 2.
    ASSERT_EQ(bytes[at], 2) << "the stored sub-mesh count";
    // The first value is negative when taken as a signed 32-bit number and the second is the
    // largest positive one. The third, 1048576, is small enough to allocate for, so it has to be
    // refused by comparing it with the data left.
    for (std::uint32_t count : {0xD0FFFFFEu, 0x7FFFFFFFu, 0x00100000u})
    {
        SCOPED_TRACE(count);
        Bytes damaged = bytes;
        // Writes the low byte first: 0x00100000 becomes 00 00 10 00.
        for (int i = 0; i < 4; ++i)
            damaged[at + i] = static_cast<std::uint8_t>(count >> (8 * i));
        // A new target for each count, so that no state from an earlier refusal remains.
        Mesh* target = NewMesh();
        std::any into(target);
        SaveKit2Reader reader(damaged, MemorySettings());
        try
        {
            SaveKit2Type::TypeFor<Mesh*>()->Fill(reader, into);
            ADD_FAILURE() << "the count was taken";
        }
        catch (const SaveKit2Exception& error)
        {
            EXPECT_EQ(error.Kind(), SaveKit2ErrorKind::kFormat);
        }
        // Vertices and triangles precede the count and may already be in the mesh, so the check is
        // on the sub-mesh count alone.
        EXPECT_LE(target->get_subMeshCount(), 1);
    }
}
} // namespace

namespace
{
// The channel accessors by name reach the channel of their name: set through one, the channel's
// property holds the elements and no other UV set changes.
TEST_F(SaveKit2MeshRecordTest, NamedChannelAccessorsReachTheirOwnChannel)
{
    using Getter = scripting::Array* (Mesh::*)();
    using Setter = void (Mesh::*)(scripting::Array*);
    // Ties one channel's setter, array getter and property together as member pointers, so the
    // same loop can test each channel against the others.
    struct UvRow
    {
        const char* name;
        Setter set;
        Getter get;
        Getter property;
    };
    const UvRow uvRows[] = {
        {"UV set 0", &Mesh::SetUVList0, &Mesh::GetUVArray0, &Mesh::get_uv},
        {"UV set 1", &Mesh::SetUVList1, &Mesh::GetUVArray1, &Mesh::get_uv2},
        {"UV set 2", &Mesh::SetUVList2, &Mesh::GetUVArray2, &Mesh::get_uv3},
        {"UV set 3", &Mesh::SetUVList3, &Mesh::GetUVArray3, &Mesh::get_uv4},
    };
    const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (std::size_t i = 0; i < std::size(uvRows); ++i)
    {
        SCOPED_TRACE(uvRows[i].name);
        Mesh* mesh = NewMesh();
        mesh->SetVertexList(ArrayOf<Vector3>(vertices));
        // Marks run from 1 to 4 and are not zero, so the elements tell which channel they were set
        // through: row 2 writes (3, 0), (0, 3), (3, 3).
        const float mark = float(i + 1);
        const std::vector<Vector2> uvs = {{mark, 0}, {0, mark}, {mark, mark}};
        (mesh->*uvRows[i].set)(ArrayOf<Vector2>(uvs));
        // Looks at the other channels as well as the one just set. They must be empty, which holds
        // because the mesh is new for each row.
        for (std::size_t j = 0; j < std::size(uvRows); ++j)
        {
            const std::vector<Vector2> read = Values<Vector2>((mesh->*uvRows[j].get)());
            const std::vector<Vector2> property = Values<Vector2>((mesh->*uvRows[j].property)());
            EXPECT_EQ(read.size(), property.size()) << uvRows[j].name;
            if (j == i)
            {
                // Fatal, because memcmp below reads as many elements as were set.
                ASSERT_EQ(read.size(), uvs.size());
                EXPECT_EQ(std::memcmp(read.data(), uvs.data(), sizeof(Vector2) * uvs.size()), 0);
                EXPECT_EQ(std::memcmp(property.data(), uvs.data(), sizeof(Vector2) * uvs.size()), 0);
            }
            else
            {
                EXPECT_TRUE(read.empty()) << uvRows[j].name << " was changed";
            }
        }
    }

    // The remaining channels have one accessor pair each, so a single mesh serves for them and no
    // table is needed.
    Mesh* mesh = NewMesh();
    mesh->SetVertexList(ArrayOf<Vector3>(vertices));
    EXPECT_TRUE(SameBytes<Vector3>(mesh->GetVertexArray(), ArrayOf<Vector3>(vertices)));
    const std::vector<Vector3> normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    mesh->SetNormalList(ArrayOf<Vector3>(normals));
    // Agreement between the two getters is not enough, since both could be empty. The next line
    // compares with what was set.
    EXPECT_TRUE(SameBytes<Vector3>(mesh->GetNormalArray(), mesh->get_normals()));
    EXPECT_TRUE(SameBytes<Vector3>(mesh->GetNormalArray(), ArrayOf<Vector3>(normals)));
    const std::vector<Vector4> tangents = {{1, 0, 0, 1}, {0, 1, 0, -1}, {0, 0, 1, 1}};
    mesh->SetTangentList(ArrayOf<Vector4>(tangents));
    EXPECT_TRUE(SameBytes<Vector4>(mesh->GetTangentArray(), ArrayOf<Vector4>(tangents)));
    // Twelve different bytes, so a reordered colour component would show.
    const std::vector<Color32> colors = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    mesh->SetColorList(ArrayOf<Color32>(colors));
    EXPECT_TRUE(SameBytes<Color32>(mesh->GetColorArray(), ArrayOf<Color32>(colors)));
    EXPECT_TRUE(SameBytes<Color32>(mesh->GetColorArray(), mesh->get_colors32()));
}
} // namespace
