// RazezAraruz.Mesh through its managed members and, where the managed side never passes such
// arguments, through its internal calls directly: channels convert from their stored formats into the
// managed element asked for, indices and sub-meshes keep their ranges, an unreadable mesh answers
// with empty results and one report, and arrays are never read or written past their length.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using ManagedMesh = RazezAraruz::Mesh;
using Channel = ManagedMesh::InternalShaderChannel;
using ChannelType = ManagedMesh::InternalVertexChannelType;

// The mesh name is part of the text, so a test that counts this message has to name its mesh
// "locked".
constexpr const char* kVerticesRefused =
    "Not allowed to access vertices on mesh 'locked' (isReadable is false; "
    "Read/Write must be enabled in import settings)";

// Direct slots for the calls tested with arguments the managed members never pass (not declared:
// the managed class declares each slot once), under the texts the managed side has always used.
constinit scripting::InternalCall<void(ManagedMesh*, std::int32_t, std::int32_t, std::int32_t,
                                       scripting::Array*, std::int32_t)>
    g_SetArrayForChannel{
        "RazezAraruz.Mesh::SetArrayForChannelImpl(RazezAraruz.Mesh/InternalShaderChannel,"
        "RazezAraruz.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)"};
// The three integers are channel, channel type and dimension. The signature text names the managed
// enums, while the C++ type passes them as 32-bit integers, which lets a test send values outside
// the enums.
constinit scripting::InternalCall<scripting::Array*(ManagedMesh*, std::int32_t, std::int32_t, std::int32_t)>
    g_GetAllocArray{"RazezAraruz.Mesh::GetAllocArrayFromChannelImpl(RazezAraruz.Mesh/InternalShaderChannel,"
                    "RazezAraruz.Mesh/InternalVertexChannelType,System.Int32)"};
// Unlike the allocating call above, this one fills an array the caller supplies, so its length has
// to be checked against the mesh.
constinit scripting::InternalCall<void(ManagedMesh*, std::int32_t, std::int32_t, std::int32_t,
                                       scripting::Array*)>
    g_GetArray{"RazezAraruz.Mesh::GetArrayFromChannelImpl(RazezAraruz.Mesh/InternalShaderChannel,"
               "RazezAraruz.Mesh/InternalVertexChannelType,System.Int32,System.Array)"};
constinit scripting::InternalCall<bool(ManagedMesh*, std::int32_t)> g_HasChannel{
    "RazezAraruz.Mesh::HasChannel(RazezAraruz.Mesh/InternalShaderChannel)"};
constinit scripting::InternalCall<std::int32_t(ManagedMesh*, std::int32_t)> g_GetTopology{
    "RazezAraruz.Mesh::GetTopologyImpl(System.Int32)"};
constinit scripting::InternalCall<std::uint32_t(ManagedMesh*, std::int32_t)> g_GetIndexCount{
    "RazezAraruz.Mesh::GetIndexCountImpl(System.Int32)"};
constinit scripting::InternalCall<scripting::Array*(ManagedMesh*, std::int32_t, bool)> g_GetTriangles{
    "RazezAraruz.Mesh::GetTrianglesImpl(System.Int32,System.Boolean)"};
// The integer after the array is how many of its elements to use. It is passed apart from the
// array's own length, so the two can disagree.
constinit scripting::InternalCall<void(ManagedMesh*, std::int32_t, std::int32_t, scripting::Array*,
                                       std::int32_t, bool, std::int32_t)>
    g_SetIndices{"RazezAraruz.Mesh::SetIndicesImpl(System.Int32,RazezAraruz.MeshTopology,"
                 "System.Array,System.Int32,System.Boolean,System.Int32)"};

// The helpers build meshes through either side and move whole arrays between std::vector and
// managed arrays, so that tests can compare plain values.
class MeshIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    // A new managed mesh and its native object (destroyed at tear-down).
    ManagedMesh* NewMesh(::Mesh*& native, const char* name = "mesh")
    {
        // Two steps are needed: ObjectNew only allocates, and Construct creates the native mesh
        // and binds it. Leaving out the second gives the unbound wrapper used in the last test.
        auto* wrapper = static_cast<ManagedMesh*>(scripting::ObjectNew(ManagedMesh::ManagedClass()));
        wrapper->Construct();
        native = static_cast<::Mesh*>(NativePtrFromManagedObject(wrapper));
        EXPECT_NE(native, nullptr);
        // The failed expectation above does not stop the function, so the null case must be
        // skipped here.
        if (native != nullptr)
        {
            native->SetName(name);
            DestroyAtTearDown(native->GetInstanceID());
        }
        return wrapper;
    }
    // Vertices (i, 2i, -i) and one triangle-list sub-mesh over indices.
    ManagedMesh* NewTriangleMesh(::Mesh*& native, uint32_t count, const std::vector<uint32_t>& indices,
                                 const char* name = "mesh")
    {
        // With a count of 2 the positions are (0, 0, 0) and (1, 2, -1), which are the numbers the
        // channel tests expect to read.
        ManagedMesh* wrapper = NewMesh(native, name);
        std::vector<Vector3f> positions;
        for (uint32_t i = 0; i < count; ++i)
            positions.push_back(Vector3f(float(i), 2.0f * float(i), -float(i)));
        MeshSetVertices(*native, positions.data(), count);
        // An empty list gives a mesh with positions only. Otherwise the vertices are already in
        // place when the indices that refer to them are set.
        if (!indices.empty())
        {
            EXPECT_TRUE(MeshSetTriangles(*native, indices.data(), uint32_t(indices.size()), 0,
                                         MeshTopology::kTriangles, 0, 0));
        }
        return wrapper;
    }
    static scripting::Array* Ints(const std::vector<std::int32_t>& values)
    {
        scripting::Array* array =
            scripting::ArrayNew(scripting::Int32Class(), std::intptr_t(values.size()), nullptr);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!values.empty())
            std::memcpy(scripting::ArrayData<std::int32_t>(array), values.data(), values.size() * 4);
        return array;
    }
    // The array's bytes as T values (floats of a Vector3[] are three an element).
    template <class T>
    static std::vector<T> Elements(scripting::Array* array)
    {
        // The size is taken in bytes so that T need not match the element type. A Vector3[2] holds
        // 2 * 12 = 24 bytes and reads as six floats or as two Vector3f. For a null array the
        // element size is taken as 0 without asking the array.
        const size_t bytes =
            scripting::ArrayLength(array) * (array != nullptr ? scripting::ArrayElementSize(array) : 0);
        std::vector<T> out(bytes / sizeof(T));
        if (!out.empty())
            std::memcpy(out.data(), scripting::ArrayData<T>(array), out.size() * sizeof(T));
        return out;
    }
    // The bytes are copied as they are, so T must have the same size and layout as the managed
    // element. A larger T would write past the end of the new array.
    template <class T>
    static scripting::Array* ArrayOf(const std::vector<T>& values, scripting::ClassRecord* elementClass)
    {
        scripting::Array* array = scripting::ArrayNew(elementClass, std::intptr_t(values.size()), nullptr);
        if (!values.empty())
            std::memcpy(scripting::ArrayData<T>(array), values.data(), values.size() * sizeof(T));
        return array;
    }
};

// Walks the table of declared internal calls and checks that each RazezAraruz.Mesh entry resolves
// with the C++ type it was declared with. A mismatch would otherwise show only when that member is
// called.
TEST_F(MeshIcalls, EveryManagedMemberResolvesWithItsType)
{
    size_t checked = 0;
    for (size_t i = 0; i < scripting::InternalCallDeclarationCount(); ++i)
    {
        const scripting::InternalCallDeclaration declaration = scripting::InternalCallDeclarationAt(i);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The "::" keeps out classes whose names merely begin with Mesh.
        if (std::string(declaration.signature).rfind("RazezAraruz.Mesh::", 0) != 0)
            continue;
        ++checked;
        EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << declaration.signature << " " << declaration.typeText();
    }
    // The exact count keeps the loop from passing without having matched anything. Declaring or
    // removing a RazezAraruz.Mesh call means changing this number.
    EXPECT_EQ(checked, 35u);
}

TEST_F(MeshIcalls, VerticesRoundTripAndAnUnreadableMeshAnswersEmpty)
{
    ::Mesh* native = nullptr;
    // The name has to be the one written in kVerticesRefused.
    ManagedMesh* mesh = NewMesh(native, "locked");
    const std::vector<Vector3f> positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    mesh->set_vertices(ArrayOf(positions, scripting::ManagedClassOf<RazezAraruz::Vector3>::Get()));
    EXPECT_EQ(mesh->get_vertexCount(), 3);
    scripting::Array* read = mesh->get_vertices();
    // Compares against the class of an empty Vector3[] made for the purpose, since an array of
    // another type with 12-byte elements would pass the value checks below.
    EXPECT_EQ(scripting::ObjectGetClass(read),
              scripting::ObjectGetClass(
                  scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Vector3>::Get(), 0, nullptr)));
    const std::vector<Vector3f> back = Elements<Vector3f>(read);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2], Vector3f(7, 8, 9));

    // Set straight on the native mesh, after the round trip, so the data is still there but may no
    // longer be read or written.
    native->m_IsReadable = false;
    {
        LogCapture capture;
        scripting::Array* refused = mesh->get_vertices();
        // A refused read gives an empty array and not null, so managed callers can use the length
        // without a check.
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(scripting::ArrayLength(refused), 0u);
        EXPECT_EQ(capture.Count(kVerticesRefused), 1u);
        // The total is checked as well as the match, so a second message with other words would
        // fail too.
        EXPECT_EQ(capture.entries().size(), 1u);
    }
    {
        // Writes store nothing and report once.
        LogCapture capture;
        // Two vertices against the three stored: had the write gone through, the count below would
        // be 2.
        mesh->set_vertices(
            ArrayOf(std::vector<Vector3f>(2), scripting::ManagedClassOf<RazezAraruz::Vector3>::Get()));
        // Counted before the triangles and normals are read, so that only the write is measured.
        EXPECT_EQ(capture.Count(kVerticesRefused), 1u);
        EXPECT_EQ(native->GetVertexCount(), 3u);
        EXPECT_EQ(scripting::ArrayLength(mesh->get_triangles()), 0u);
        EXPECT_EQ(scripting::ArrayLength(mesh->get_normals()), 0u);
    }
}

TEST_F(MeshIcalls, SettingTrianglesWholeLeavesOneSubMesh)
{
    ::Mesh* native = nullptr;
    ManagedMesh* mesh = NewTriangleMesh(native, 4, {0, 1, 2});
    // Raised to three first, so that the drop to one sub-mesh can be seen.
    mesh->set_subMeshCount(3);
    ASSERT_EQ(mesh->get_subMeshCount(), 3);
    // Assigning all triangles at once replaces every sub-mesh. All six indices land in sub-mesh 0.
    mesh->set_triangles(Ints({1, 2, 3, 3, 2, 0}));
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(Elements<std::int32_t>(mesh->GetTriangles(0)), (std::vector<std::int32_t>{1, 2, 3, 3, 2, 0}));
    // The internal call itself with sub-mesh -1 does the same.
    mesh->set_subMeshCount(3);
    // The arguments are sub-mesh -1, topology 0 for triangles, the array and a count of 3, which
    // covers the whole array.
    g_SetIndices(mesh, -1, 0, Ints({0, 1, 2}), 3, true, 0);
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(mesh->GetIndexCount(0), 3u);
}

TEST_F(MeshIcalls, ChannelsConvertIntoTheManagedElements)
{
    ::Mesh* native = nullptr;
    ManagedMesh* mesh = NewTriangleMesh(native, 2, {});
    const float uvs[] = {0.5f, 0.25f, -2.0f, 1024.0f}; // exact in half floats
    MeshSetUv(*native, 0, uvs, 2, 2);
    // Changes the stored format to half floats while keeping the values, so each later read has to
    // convert back to 32-bit floats. The values are exact in both formats, which is why plain
    // equality is enough.
    ASSERT_TRUE(MeshSetChannelFormat(*native, VertexChannel::kTexCoord0, VertexFormat::kFloat16, 2));
    EXPECT_EQ(Elements<float>(mesh->get_uv()), std::vector<float>(uvs, uvs + 4));
    struct Case
    {
        Channel channel;
        std::int32_t dimension;
        std::vector<float> expected;
    };
    // Each row lists two vertices of the requested dimension. Missing components become zero:
    // (0.5, 0.25) read with dimension 3 is (0.5, 0.25, 0). Surplus ones are dropped: position (1,
    // 2, -1) read with dimension 2 is (1, 2).
    const Case cases[] = {
        {Channel::TexCoord0, 4, {0.5f, 0.25f, 0, 0, -2.0f, 1024.0f, 0, 0}},
        {Channel::TexCoord0, 3, {0.5f, 0.25f, 0, -2.0f, 1024.0f, 0}},
        // Float x 3 positions read as four floats: w is zero padding.
        {Channel::Vertex, 4, {0, 0, 0, 0, 1, 2, -1, 0}},
        {Channel::Vertex, 2, {0, 0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        // The dimension decides the element type of the new array. Elements<float> flattens it, so
        // one comparison serves all the dimensions.
        scripting::Array* array = g_GetAllocArray(mesh, std::int32_t(c.channel), 0, c.dimension);
        EXPECT_EQ(Elements<float>(array), c.expected) << int(c.channel) << " " << c.dimension;
        // The in-place form fills an existing array the same way.
        scripting::Array* given =
            scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Vector4>::Get(), 2, nullptr);
        // The supplied array is a Vector4[2], so only the cases of dimension 4 match its elements.
        if (c.dimension == 4)
        {
            g_GetArray(mesh, std::int32_t(c.channel), 0, 4, given);
            EXPECT_EQ(Elements<float>(given), c.expected);
        }
    }
    // A dimension of five gives null and not an empty array, so a request that can't be met
    // differs from a channel that is absent.
    EXPECT_EQ(g_GetAllocArray(mesh, std::int32_t(Channel::TexCoord0), 0, 5), nullptr);
    // A list reads the same values in place, sized to the vertex count.
    auto* list = scripting::List<RazezAraruz::Vector4>::New(0);
    mesh->GetUVs(0, list);
    // The list was made with no capacity, so the read had to grow it to the two vertices.
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItem(1).y, 1024.0f);
    // The stored channel has two components, so w is filled with zero here as it is in the arrays.
    EXPECT_EQ(list->GetItem(1).w, 0.0f);
}

TEST_F(MeshIcalls, ColoursCrossAsBytesOrFloats)
{
    ::Mesh* native = nullptr;
    ManagedMesh* mesh = NewTriangleMesh(native, 2, {});
    const std::vector<ColorRGBA32> bytes = {{255, 0, 51, 102}, {1, 2, 3, 4}};
    mesh->set_colors32(ArrayOf(bytes, scripting::ManagedClassOf<RazezAraruz::Color32>::Get()));
    // Colours given as bytes are stored in the mesh's byte colour format and not widened to
    // floats.
    EXPECT_EQ(native->GetVertexData().GetChannel(VertexChannel::kColor).format, kMeshColorFormat);
    const std::vector<ColorRGBA32> back = Elements<ColorRGBA32>(mesh->get_colors32());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1], ColorRGBA32(1, 2, 3, 4));
    // The same stored bytes read as floats are divided by 255: 255 gives 1, 51 gives 0.2 and 102
    // gives 0.4. The last two have no exact binary form, hence the tolerant comparison.
    const std::vector<ColorRGBAf> floats = Elements<ColorRGBAf>(mesh->get_colors());
    ASSERT_EQ(floats.size(), 2u);
    EXPECT_EQ(floats[0].r, 1.0f);
    EXPECT_FLOAT_EQ(floats[0].b, 0.2f);
    EXPECT_FLOAT_EQ(floats[0].a, 0.4f);
    // 2.0 lies outside what a normalised byte can hold, so reading it back unchanged shows that
    // the colours were stored as floats.
    const std::vector<ColorRGBAf> set = {{0.5f, 0.5f, 0.5f, 1.0f}, {2.0f, 0, 0, 0}};
    mesh->set_colors(ArrayOf(set, scripting::ManagedClassOf<RazezAraruz::Color>::Get()));
    // Setting float colours switches the existing channel from bytes to floats. The format follows
    // the last setter used.
    EXPECT_EQ(native->GetVertexData().GetChannel(VertexChannel::kColor).format, VertexFormat::kFloat);
    EXPECT_EQ(Elements<ColorRGBAf>(mesh->get_colors())[1].r, 2.0f);
}

TEST_F(MeshIcalls, ChannelQueriesAndRefusedChannels)
{
    ::Mesh* native = nullptr;
    ManagedMesh* mesh = NewTriangleMesh(native, 2, {});
    struct Case
    {
        std::int32_t channel;
        bool present;
    };
    // Channel 0 holds the positions and channel 1 the normals, which this mesh lacks. The other
    // numbers name no channel the mesh has and must simply answer false.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{-1, false}, Case{14, false}, Case{100, false}})
        EXPECT_EQ(g_HasChannel(mesh, c.channel), c.present) << c.channel;
    {
        LogCapture capture;
        // Bone weights can't be set through this call. The array is null and the count 0, so the
        // report concerns the channel and not the data.
        g_SetArrayForChannel(mesh, int32_t(VertexChannel::kBlendWeight), 0, 4, nullptr, 0);
        EXPECT_EQ(capture.Count("Mesh component setting not implemented"), 1u);
    }
    // A count past the array is refused, not read past its end.
    {
        LogCapture capture;
        scripting::Array* two = ArrayOf(std::vector<Vector3f>(2, Vector3f(9, 9, 9)),
                                        scripting::ManagedClassOf<RazezAraruz::Vector3>::Get());
        // Asks for three normals from an array of two. Reading the third would take 12 bytes from
        // beyond the array, so the call reports and leaves the channel absent.
        g_SetArrayForChannel(mesh, 1, 0, 3, two, 3);
        EXPECT_EQ(capture.entries().size(), 1u);
        EXPECT_FALSE(native->GetVertexData().HasChannel(VertexChannel::kNormal));
        // A negative count is refused in the same way. The capture is still open, so the number of
        // entries goes on from one to two.
        g_SetArrayForChannel(mesh, 1, 0, 3, two, -1);
        EXPECT_EQ(capture.entries().size(), 2u);
        // The same array with its true count is accepted, which shows that the count alone caused
        // the refusals.
        g_SetArrayForChannel(mesh, 1, 0, 3, two, 2);
        EXPECT_TRUE(native->GetVertexData().HasChannel(VertexChannel::kNormal));
    }
    // An array shorter than the vertices is not filled at all.
    {
        LogCapture capture;
        // The mesh has two vertices, so this array is one element short.
        scripting::Array* one =
            scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Vector3>::Get(), 1, nullptr);
        g_GetArray(mesh, 0, 0, 3, one);
        EXPECT_EQ(Elements<Vector3f>(one)[0], Vector3f(0, 0, 0));
        EXPECT_EQ(capture.entries().size(), 1u);
    }
    // Texture coordinates of another dimension are ignored.
    g_SetArrayForChannel(mesh, 4, 0, 1, scripting::ArrayNew(scripting::SingleClass(), 2, nullptr), 2);
    // Channel 4 is the first texture coordinate set. One float per vertex is a dimension it does
    // not take, so no channel is created.
    EXPECT_FALSE(native->GetVertexData().HasChannel(VertexChannel::kTexCoord0));
}

TEST_F(MeshIcalls, SubMeshQueriesOutsideTheRangeReadNothing)
{
    ::Mesh* native = nullptr;
    ManagedMesh* mesh = NewTriangleMesh(native, 4, {0, 1, 2});
    // Read as triangles, the quad 0, 1, 2, 3 becomes 0, 1, 2 and 0, 2, 3. With the triangle of
    // sub-mesh 0 in front, reading all sub-meshes gives 3 + 6 = 9 indices.
    const uint32_t quad[] = {0, 1, 2, 3};
    // Sub-mesh 1 has to exist before the quad can be written to it.
    mesh->set_subMeshCount(2);
    ASSERT_TRUE(MeshSetTriangles(*native, quad, 4, 1, MeshTopology::kQuads, 0, 0));
    struct Case
    {
        std::int32_t subMesh;
        std::int32_t topology;
        std::uint32_t indexCount;
    };
    // The first two cases are the real sub-meshes, with topology 0 for triangles and 2 for quads.
    // Of the others, 2 is the first index past the end, and 1 << 30 would overflow 32 bits if
    // multiplied by a record size of four or more.
    for (const Case& c : {Case{0, 0, 3}, Case{1, 2, 4}, Case{2, 0, 0}, Case{-1, 0, 0}, Case{1 << 30, 0, 0}})
    {
        EXPECT_EQ(g_GetTopology(mesh, c.subMesh), c.topology) << c.subMesh;
        EXPECT_EQ(g_GetIndexCount(mesh, c.subMesh), c.indexCount) << c.subMesh;
    }
    // Sub-mesh -1 gives every sub-mesh's triangles, quads split in two.
    EXPECT_EQ(Elements<std::int32_t>(g_GetTriangles(mesh, -1, true)),
              (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2, 0, 2, 3}));
    {
        LogCapture capture;
        // Index 2 is one past the last sub-mesh. The managed member reports it and returns an
        // empty array.
        EXPECT_EQ(scripting::ArrayLength(mesh->GetTriangles(2)), 0u);
        EXPECT_EQ(capture.Count("Failed getting triangles. Submesh index is out of bounds."), 1u);
        // The internal triangle call takes -1 to mean every sub-mesh, but the managed members
        // treat it as out of range.
        EXPECT_EQ(scripting::ArrayLength(mesh->GetIndices(-1)), 0u);
        EXPECT_EQ(capture.Count("Failed getting indices. Submesh index is out of bounds."), 1u);
        // The return type has no value for "none", so an index out of range falls back to
        // Triangles along with a report.
        EXPECT_EQ(mesh->GetTopology(-1), RazezAraruz::MeshTopology::Triangles);
        EXPECT_EQ(capture.Count(RazezAraruz::kMeshTopologyOutOfRange), 1u);
    }
    // GetIndexCount differs from its neighbours: it raises an exception where they log and return
    // an empty or default result.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { mesh->GetIndexCount(2); })),
              "System.IndexOutOfRangeException");
    {
        LogCapture capture;
        mesh->set_subMeshCount(-1);
        EXPECT_EQ(capture.Count("subMeshCount can't be set to negative value"), 1u);
        // The refused value changes nothing, so both sub-meshes remain.
        EXPECT_EQ(mesh->get_subMeshCount(), 2);
    }
    {
        LogCapture capture;
        g_SetIndices(mesh, 0, 9, Ints({0, 1, 2}), 3, true, 0);
        EXPECT_EQ(capture.entries().size(), 1u) << "an unknown topology is refused";
        EXPECT_EQ(mesh->GetIndexCount(0), 3u);
        // Asks for six indices from an array of three. The entry total rises from one to two
        // because the capture still holds the topology report.
        g_SetIndices(mesh, 0, 0, Ints({0, 1, 2}), 6, true, 0);
        EXPECT_EQ(capture.entries().size(), 2u) << "a count past the array is refused";
    }
}

TEST_F(MeshIcalls, UvSetIndicesOutsideTheSetsLogOrRaise)
{
    ::Mesh* native = nullptr;
    ManagedMesh* mesh = NewTriangleMesh(native, 2, {});
    // Capacity four with only two items added, so that count and capacity differ for the check
    // further down.
    auto* list = scripting::List<RazezAraruz::Vector2>::New(4);
    list->Add(RazezAraruz::Vector2{1, 2});
    list->Add(RazezAraruz::Vector2{3, 4});
    // One index too high and one negative. For both, setting only logs, while getting raises an
    // exception.
    for (std::int32_t set : {8, -1})
    {
        LogCapture capture;
        mesh->SetUVs(set, list);
        EXPECT_EQ(capture.Count(RazezAraruz::kMeshUvIndexInvalid), 1u) << set;
        auto* out = scripting::List<RazezAraruz::Vector4>::New(0);
        EXPECT_EQ(ExceptionClassName(CatchManaged([&] { mesh->GetUVs(set, out); })),
                  "System.IndexOutOfRangeException");
    }
    // Set 0 is a valid index, so the null list is the only thing left to object to.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { mesh->GetUVs(0, nullptr); })),
              "System.ArgumentNullException");
    // The list's count, not its capacity of four, is what is stored.
    mesh->SetUVs(1, list);
    // Two vertices of two components fill the four floats, and read[3] is y of the second vertex.
    // Taking the capacity would have meant four elements for a mesh of two vertices.
    float read[4];
    ASSERT_TRUE(MeshExtractUv(*native, 1, 2, read));
    EXPECT_EQ(read[3], 4.0f);
    auto* out = scripting::List<RazezAraruz::Vector4>::New(0);
    // Only set 1 was written, so set 0 is a valid index without a channel and raises nothing.
    mesh->GetUVs(0, out);
    EXPECT_EQ(out->GetCount(), 0) << "no channel: the list stays empty";
}

TEST_F(MeshIcalls, BoneWeightsAndBindPosesCrossAsBlocks)
{
    ::Mesh* native = nullptr;
    ManagedMesh* mesh = NewTriangleMesh(native, 2, {});
    // A mesh without a skin gives empty arrays, not null, for both bind poses and bone weights.
    ASSERT_NE(mesh->get_bindposes(), nullptr);
    EXPECT_EQ(scripting::ArrayLength(mesh->get_bindposes()), 0u);
    EXPECT_EQ(scripting::ArrayLength(mesh->get_boneWeights()), 0u);
    // BoneWeights4 has to match the managed BoneWeight byte for byte, since ArrayOf and Elements
    // copy whole blocks.
    std::vector<BoneWeights4> skin(2);
    skin[0].weight[0] = 1.0f, skin[0].boneIndex[0] = 1;
    // The second influence sits in slot 1 with bone 3, so a copy that kept only the first slot or
    // mixed up the order would fail below.
    skin[1].weight[0] = 0.5f, skin[1].weight[1] = 0.5f, skin[1].boneIndex[1] = 3;
    mesh->set_boneWeights(ArrayOf(skin, scripting::ManagedClassOf<RazezAraruz::BoneWeight>::Get()));
    EXPECT_EQ(mesh->GetBoneWeightCount(), 2);
    const std::vector<BoneWeights4> back = Elements<BoneWeights4>(mesh->get_boneWeights());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].boneIndex[1], 3);
    EXPECT_EQ(back[1].weight[1], 0.5f);
    // A null array removes the skin. The blend channels leave the vertex layout with it, and the
    // weights are not just set to zero.
    mesh->set_boneWeights(nullptr);
    EXPECT_EQ(mesh->GetBoneWeightCount(), 0);
    EXPECT_FALSE(native->GetVertexData().HasChannel(VertexChannel::kBlendIndices));

    Matrix4x4f pose;
    Matrix4x4fSetIdentity(pose);
    // An entry off the diagonal, because a transposed copy of a plain identity matrix would look
    // the same.
    pose.Get(0, 3) = 7.0f;
    // Three poses on a mesh of two vertices: their number follows the array and is not tied to the
    // vertex count.
    mesh->set_bindposes(ArrayOf(std::vector<Matrix4x4f>{pose, pose, pose},
                                scripting::ManagedClassOf<RazezAraruz::Matrix4x4>::Get()));
    EXPECT_EQ(mesh->GetBindposeCount(), 3);
    const std::vector<Matrix4x4f> poses = Elements<Matrix4x4f>(mesh->get_bindposes());
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_EQ(poses[2].Get(0, 3), 7.0f);
}

TEST_F(MeshIcalls, BoundsAndMaintenance)
{
    ::Mesh* native = nullptr;
    ManagedMesh* mesh = NewTriangleMesh(native, 3, {0, 1, 2});
    RazezAraruz::Bounds bounds{};
    bounds.m_Center = RazezAraruz::Vector3{1, 2, 3};
    bounds.m_Extents = RazezAraruz::Vector3{4, 5, 6};
    mesh->set_bounds(bounds);
    EXPECT_EQ(native->m_LocalAABB.m_Extent, Vector3f(4, 5, 6));
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->get_bounds().m_Center.y, 2.0f);
    mesh->RecalculateNormals();
    // The three positions lie on one line, so the triangle has no area and no direction of its
    // own. The check therefore asks only that the channel was created.
    EXPECT_TRUE(native->GetVertexData().HasChannel(VertexChannel::kNormal));
    native->m_IsReadable = false;
    {
        LogCapture capture;
        // Tangents need the vertex data, so on an unreadable mesh the call reports once and adds
        // no channel.
        mesh->RecalculateTangents();
        EXPECT_EQ(capture.entries().size(), 1u);
        EXPECT_FALSE(native->GetVertexData().HasChannel(VertexChannel::kTangent));
        mesh->MarkDynamic();
        EXPECT_EQ(capture.entries().size(), 1u) << "MarkDynamic stays silent";
    }
    // Clear works although the mesh is still marked unreadable. It drops the vertices and leaves
    // one sub-mesh.
    mesh->Clear();
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_TRUE(native->GetVertexData().HasChannel(VertexChannel::kNormal)) << "the layout stays";
}

TEST_F(MeshIcalls, MissingChannelsReadEmptyAndNullArraysClear)
{
    ::Mesh* native = nullptr;
    ManagedMesh* mesh = NewTriangleMesh(native, 3, {});
    {
        LogCapture capture;
        scripting::Array* normals = mesh->get_normals();
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(scripting::ArrayLength(normals), 0u);
        // This separates two kinds of empty result: a missing channel is silent, while an
        // unreadable mesh also logs.
        EXPECT_TRUE(capture.entries().empty()) << "a readable mesh without the channel reports nothing";
    }
    // A null array is no data: the channel goes (the positions with the vertices).
    mesh->set_normals(ArrayOf(std::vector<Vector3f>(3, Vector3f(0, 1, 0)),
                              scripting::ManagedClassOf<RazezAraruz::Vector3>::Get()));
    ASSERT_TRUE(native->GetVertexData().HasChannel(VertexChannel::kNormal));
    // Null removes the channel from the layout, and the vertices themselves stay.
    mesh->set_normals(nullptr);
    EXPECT_FALSE(native->GetVertexData().HasChannel(VertexChannel::kNormal));
    mesh->SetVertices(nullptr);
    EXPECT_EQ(mesh->get_vertexCount(), 0);

    // Blend shapes are counted by channel and cleared whole.
    native->m_Shapes.channels.resize(2);
    native->m_Shapes.vertices.resize(1);
    EXPECT_EQ(mesh->get_blendShapeCount(), 2);
    // Cleared by hand because building the mesh may already have set flags. What is found below
    // then comes from ClearBlendShapes alone.
    native->m_DirtyFlags = 0;
    mesh->ClearBlendShapes();
    EXPECT_EQ(mesh->get_blendShapeCount(), 0);
    EXPECT_TRUE(native->m_Shapes.vertices.empty());
    EXPECT_EQ(native->m_DirtyFlags & kMeshVertexDirty, kMeshVertexDirty);
}

// A null device whose native pointer of a buffer is the buffer's own address.
class NativePointerDevice : public GfxDeviceNull
{
public:
    // Handing back the buffer's own address lets a test compare the managed result with the mesh's
    // buffer directly. Each request is also recorded, so the number of calls can be checked.
    void* GetNativeBufferPointer(GfxBuffer* buffer) override
    {
        asked.push_back(buffer);
        return buffer;
    }
    std::vector<GfxBuffer*> asked;
};

// Runs the mesh fixture with a recording device in place, for the members that need real buffers.
class MeshIcallsOnDevice : public MeshIcalls
{
protected:
    void SetUp() override
    {
        MeshIcalls::SetUp();
        graphics.Install(device);
    }
    void TearDown() override
    {
        // The order matters: the base tear-down destroys the registered meshes, and their buffers
        // must be released while the device that made them is still installed.
        MeshIcalls::TearDown();
        graphics.Restore();
    }
    // Declared before graphics, so it is destroyed after it.
    NativePointerDevice device;
    GraphicsTestState graphics;
};

TEST_F(MeshIcallsOnDevice, DeviceBuffersAreUploadedOnAsking)
{
    ::Mesh* native = nullptr;
    ManagedMesh* mesh = NewTriangleMesh(native, 3, {0, 1, 2});
    // Positions alone need one vertex stream, and the count is available before anything has been
    // uploaded.
    EXPECT_EQ(mesh->get_vertexBufferCount(), 1);
    // A skin takes a stream of its own.
    std::vector<BoneWeights4> skin(3);
    ASSERT_TRUE(MeshSetBoneWeights(*native, skin.data(), 3));
    EXPECT_EQ(mesh->get_vertexBufferCount(), 2);
    // Nothing has drawn the mesh yet, so the call itself has to create the buffers before it can
    // return a pointer.
    void* pointer = mesh->GetNativeIndexBufferPtr();
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer, native->GetRenderingData().indexBuffer);
    // One managed call led to exactly one request to the device.
    ASSERT_EQ(device.asked.size(), 1u);
    // Both flags are clear: asking for the index buffer uploaded the vertex data as well.
    EXPECT_EQ(native->m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty), 0) << "uploaded";
}

TEST_F(MeshIcalls, AnUnboundReceiverRaisesNullReference)
{
    // Construct is left out on purpose, so the wrapper has no native mesh.
    auto* unbound = static_cast<ManagedMesh*>(scripting::ObjectNew(ManagedMesh::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_vertexCount(); })),
              "System.NullReferenceException");
    // Called through the slot directly, so the check on the receiver is shown to belong to the
    // internal call and not only to the managed member above it.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { g_HasChannel(unbound, 0); })),
              "System.NullReferenceException");
}
} // namespace
} // namespace enginetests
