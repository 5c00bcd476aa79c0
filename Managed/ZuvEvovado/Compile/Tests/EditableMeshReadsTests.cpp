// Reads of a modelling component as a whole: its vertex records (channels from the component and
// from its mesh filter's mesh) and the planar projection of one of its faces.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Compile/MeshPicking.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Uvs/UVProjection.h"
#include "Managed/ZuvEvovado/Vertices/Tests/MeshArraysTestSupport.h"
#include "Managed/ZuvEvovado/Vertices/VertexTransfer.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
namespace RA = RazezAraruz;
using RA::Color;
using RA::Vector2;
using RA::Vector3;
using RA::Vector4;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshCompiler;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelVertex;
using ZuvEvovado::UVProjection;

// Allocation and construction are two steps here, so the mesh must not be used before Construct
// has run. The callers below own the result and end with DestroyImmediate.
RA::Mesh* NewMesh()
{
    auto* mesh = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
    mesh->Construct();
    return mesh;
}

// Gives the tests below a real component on a native object. AddMesh returns null when the script
// could not be added, so callers check the result before using it.
class EditableMeshReadsTest : public enginetests::ScriptedEngineTest
{
protected:
    // A component on a new object; with `filter`, a mesh filter beside it (holding `mesh`).
    EditableMesh* AddMesh(bool filter, RA::Mesh* mesh)
    {
        ::GameObject* native = NewGameObject("reads");
        ::MonoBehaviour* behaviour = AddScript(*native, EditableMesh::ManagedClass());
        // The script object of the class is tracked before the null check, so this happens even
        // when adding the component failed.
        Track(static_cast<::Object*>(FindMonoScriptByClass(EditableMesh::ManagedClass())));
        if (behaviour == nullptr)
            return nullptr;
        auto* component = static_cast<EditableMesh*>(behaviour->GetInstance());
        if (filter)
        {
            // The filter is added through the managed object of the same native object, which puts
            // it beside the component. With a null mesh it is added but left without one, a case
            // the tests expect to raise.
            auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(native));
            RA::MeshFilter* added = object->AddComponent<RA::MeshFilter>();
            if (mesh != nullptr)
                added->set_sharedMesh(mesh);
        }
        return component;
    }
};

// Goes once through what the tests here depend on: building a mesh, adding a component with its
// filter, a successful read and a read that raises on null.
class EditableMeshReadsWarmUp : public enginetests::WarmUpRun<EditableMeshReadsTest>
{
protected:
    void Exercise() override
    {
        RA::Mesh* mesh = NewMesh();
        mesh->set_vertices(ArrayOf(std::vector<Vector3>(3)));
        mesh->set_normals(ArrayOf(std::vector<Vector3>(3)));
        if (EditableMesh* component = AddMesh(true, mesh))
        {
            // Three positions match the three vertices and normals of the mesh, so the channels
            // agree in length and the read takes its normal path.
            component->MutablePositions() = std::vector<Vector3>(3);
            (void)ZuvEvovado::FromEditableMesh(component);
        }
        (void)RaisedClass([&] { ZuvEvovado::FromEditableMesh(nullptr); });
        RA::Object::DestroyImmediate(mesh);
    }
};
void WarmUpEditableMeshReads()
{
    EditableMeshReadsWarmUp warm;
    warm.Run();
}
// Registration is a side effect of initialising this constant, normally before main runs. The
// value itself is not read, hence maybe_unused.
[[maybe_unused]] const bool g_EditableMeshReadsWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpEditableMeshReads);

// Converts explicitly because an int variable inside a braced float initialiser is a narrowing
// conversion, which the compiler rejects.
float F(int i)
{
    return static_cast<float>(i);
}

// Fills each channel with its own pattern, so a record that took a value from the wrong channel,
// source or vertex fails a comparison.
TEST_F(EditableMeshReadsTest, RecordsTakeEachChannelFromItsOwnSource)
{
    constexpr int n = 4;
    std::vector<Vector3> positions, normals;
    std::vector<Color> colors;
    std::vector<Vector2> uv0, uv1;
    std::vector<Vector4> tangents, uv3, uv4;
    for (int i = 0; i < n; ++i)
    {
        // All these values are small multiples of powers of two, which float holds exactly, so the
        // checks can compare for equality. Vertex 3, for example, gets position (3, 6, 0.5), uv0
        // (1.5, 0.125) and uv1 (0.75, 0.1875).
        positions.push_back({F(i), F(i) * 2, 0.5f});
        normals.push_back({0, F(i) / 8, 1});
        colors.push_back({F(i) / 4, 0.5f, 0.25f, 1});
        uv0.push_back({F(i) / 2, 0.125f});
        uv1.push_back({0.75f, F(i) / 16});
        tangents.push_back({1, F(i), 0, -1});
        uv3.push_back({F(i), -F(i), 2, 3});
        uv4.push_back({F(i) * 3, 1, 1, 1});
    }
    RA::Mesh* mesh = NewMesh();
    mesh->set_vertices(ArrayOf(positions));
    mesh->set_normals(ArrayOf(normals));
    mesh->set_tangents(ArrayOf(tangents));
    // The mesh's setters count UV sets from one and the records count from zero: what goes in
    // through set_uv2 is expected back as texcoord1.
    mesh->set_uv2(ArrayOf(uv1));
    // The mesh's own colours and first UVs are not the component's: only the component's are read.
    mesh->set_colors(ArrayOf(std::vector<Color>(n, Color{9, 9, 9, 9})));
    // The nines lie outside the component's colours (at most 1) and first UVs (at most 1.5), so
    // reading either from the mesh would show.
    mesh->set_uv(ArrayOf(std::vector<Vector2>(n, Vector2{9, 9})));
    EditableMesh* component = AddMesh(true, mesh);
    ASSERT_NE(component, nullptr);
    component->MutablePositions() = positions;
    component->Data().colors = colors;
    component->Data().uv0 = uv0;
    component->Data().uv3 = uv3;
    component->Data().uv4 = std::vector<Vector4>(uv4.begin(), uv4.end() - 1); // one short: absent

    // Without an index list the read gives one record for each vertex, in vertex order.
    const std::vector<ModelVertex> records = ZuvEvovado::FromEditableMesh(component);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const ModelVertex& r = records[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_TRUE(r.positionPresent && r.colorPresent && r.normalPresent && r.tangentPresent &&
                    r.texcoord0Present && r.texcoord1Present && r.texcoord2Present);
        EXPECT_FALSE(r.texcoord3Present) << "a channel one element short is absent";
        EXPECT_EQ(r.position, positions[static_cast<std::size_t>(i)]);
        EXPECT_EQ(r.normal, normals[static_cast<std::size_t>(i)]);
        EXPECT_EQ(r.tangent, tangents[static_cast<std::size_t>(i)]);
        // Red is the one colour component that differs between vertices (i / 4), so it is enough
        // to show that record i took colour i.
        EXPECT_EQ(r.color.r, colors[static_cast<std::size_t>(i)].r);
        EXPECT_EQ(r.texcoord0, uv0[static_cast<std::size_t>(i)]);
        EXPECT_EQ(r.texcoord1, uv1[static_cast<std::size_t>(i)]);
        // The component's uv3 and uv4 also count from one, so they feed texcoord2 and texcoord3.
        EXPECT_EQ(r.texcoord2, uv3[static_cast<std::size_t>(i)]);
        // An absent channel stays at zero in every record, even for vertices 0 to 2, for which the
        // short list does hold values.
        EXPECT_EQ(r.texcoord3, (Vector4{0, 0, 0, 0}));
    }

    // A list selects and orders the records, and repeats are kept: {3, 1, 3} gives three records,
    // at (3, 6, 0.5), (1, 2, 0.5) and (3, 6, 0.5) again.
    const std::vector<std::int32_t> picked = {3, 1, 3};
    const std::vector<ModelVertex> listed = ZuvEvovado::FromEditableMesh(component, &picked);
    ASSERT_EQ(listed.size(), 3u);
    for (std::size_t i = 0; i < picked.size(); ++i)
        EXPECT_EQ(listed[i].position, positions[static_cast<std::size_t>(picked[i])]);

    // With four vertices the last valid index is 3, so n is the first one outside. The valid 0
    // before it does not stop the whole read from raising.
    const std::vector<std::int32_t> outside = {0, n};
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::FromEditableMesh(component, &outside); }), "IndexOutOfRangeException");
    const std::vector<std::int32_t> negative = {-1};
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::FromEditableMesh(component, &negative); }), "IndexOutOfRangeException");

    // Unset third and fourth channels (not merely short) are absent too.
    component->Data().uv3.reset();
    component->Data().uv4.reset();
    // The component still has its four positions, so the loop does run. The returned vector is a
    // temporary that the range-for keeps alive until the loop ends.
    for (const ModelVertex& r : ZuvEvovado::FromEditableMesh(component))
        EXPECT_FALSE(r.texcoord2Present || r.texcoord3Present);
    RA::Object::DestroyImmediate(mesh);
}

// Takes away one requirement at a time: the component, then the filter, then the filter's mesh.
// Each gap must raise the same exception class.
TEST_F(EditableMeshReadsTest, RecordsNeedAComponentWithAFilterHoldingAMesh)
{
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::FromEditableMesh(nullptr); }), "NullReferenceException");
    EditableMesh* bare = AddMesh(false, nullptr);
    ASSERT_NE(bare, nullptr);
    bare->MutablePositions() = std::vector<Vector3>(2);
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::FromEditableMesh(bare); }), "NullReferenceException");
    // This component has no positions either, yet the read must still raise: the mesh is needed
    // even when there would be no records to fill.
    EditableMesh* empty = AddMesh(true, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::FromEditableMesh(empty); }), "NullReferenceException");

    // A component without positions gives no records; a listed vertex is outside it.
    RA::Mesh* mesh = NewMesh();
    EditableMesh* none = AddMesh(true, mesh);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(ZuvEvovado::FromEditableMesh(none).empty());
    // With zero positions even index 0 is past the end, so the list raises where the plain read
    // just returned nothing.
    const std::vector<std::int32_t> first = {0};
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::FromEditableMesh(none, &first); }), "IndexOutOfRangeException");
    RA::Object::DestroyImmediate(mesh);
}

// Each call moves the indexes into a new shared list, so faces built by separate calls do not
// start out sharing one.
MeshFace FaceOf(IndexList indexes)
{
    return MeshFace(std::make_shared<IndexList>(std::move(indexes)), 0);
}

// The differences are taken in double, so the measurement adds almost no rounding of its own to
// the float coordinates being compared.
double Distance2(Vector2 a, Vector2 b)
{
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}
// The three-dimensional counterpart of Distance2. Quad corners 0 and 1, (0, 0, 0) and (2, 0.5, 1),
// are sqrt(4 + 0.25 + 1), about 2.291, apart.
double Distance3(Vector3 a, Vector3 b)
{
    return std::sqrt((static_cast<double>(a.x) - b.x) * (static_cast<double>(a.x) - b.x) +
                     (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.y) - b.y) +
                     (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.z) - b.z));
}

// Checks the projection of a face in two ways: against the overload that takes a normal and an
// index list, and by measuring distances. The component has no filter, so the projection has to
// work from its own positions and faces.
TEST_F(EditableMeshReadsTest, AFaceIsProjectedOntoItsOwnPlaneInIndexOrder)
{
    EditableMesh* component = AddMesh(false, nullptr);
    ASSERT_NE(component, nullptr);
    // A tilted planar quad (0-3), and a bent hexagon fan of twelve indexes (4-10) whose normal is its
    // best plane's.
    std::vector<Vector3> positions = {{0, 0, 0}, {2, 0.5f, 1}, {2, 2.5f, 0.2f}, {0, 2, -0.8f}};
    // Vertices 4 to 9 form a ring of radius 1 in steps of 60 degrees, alternately 0.05 above and
    // below z = 0, so no single plane holds them. Vertex 10, added after the loop, is the centre.
    for (int k = 0; k < 6; ++k)
    {
        const double a = k * 3.14159265358979 / 3.0;
        positions.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)),
                             k % 2 == 0 ? 0.05f : -0.05f});
    }
    positions.push_back({0, 0, 0.02f});
    component->MutablePositions() = positions;
    // In the second face six triangles share centre 10, and the last one, (10, 9, 4), closes the
    // ring. Vertices recur in both faces, so a result with one coordinate per distinct vertex
    // would fail the size check.
    std::vector<MeshFace> faces = {FaceOf({0, 1, 2, 0, 2, 3}),
                                   FaceOf({10, 4, 5, 10, 5, 6, 10, 6, 7, 10, 7, 8, 10, 8, 9, 10, 9, 4})};
    component->SetFaces(faces);

    for (MeshFace& face : component->Faces())
    {
        const std::vector<Vector2> uvs = UVProjection::ProjectOntoPlane(*component, face);
        const IndexList indexes = *face.Indexes();
        ASSERT_EQ(uvs.size(), indexes.size()) << "one coordinate per index, repeats kept";
        // The same as projecting the listed positions onto the compiler's face normal.
        const Vector3 normal = MeshCompiler::FaceNormal(*component, face);
        // Given the index list, this overload projects just the listed positions, in list order.
        // The results are compared exactly, so both routes must use the same normal and the same
        // axis.
        const std::vector<Vector2> expected = UVProjection::ProjectOntoPlane(
            component->Positions(), normal, UVProjection::DominantAxisOf(normal), &indexes);
        EXPECT_EQ(uvs, expected);
    }
    // The planar quad keeps every distance between its corners.
    const std::vector<Vector2> quad = UVProjection::ProjectOntoPlane(*component, component->Faces()[0]);
    // Coordinate i belongs to index q[i], not to vertex i. Entries 0 and 3 both name vertex 0, so
    // their expected distance is 0. Corner 2 is the sum of corners 1 and 3, which makes the quad
    // truly flat, as this check requires.
    const IndexList& q = *component->Faces()[0].Indexes();
    for (std::size_t i = 0; i < q.size(); ++i)
        for (std::size_t j = i + 1; j < q.size(); ++j)
            EXPECT_NEAR(Distance2(quad[i], quad[j]),
                        Distance3(positions[static_cast<std::size_t>(q[i])], positions[static_cast<std::size_t>(q[j])]),
                        1e-5);

    // Two indexes cannot span a plane, and the expected failure is an index error, not an empty
    // result.
    MeshFace shortFace = FaceOf({0, 1});
    EXPECT_EQ(RaisedClass([&] { UVProjection::ProjectOntoPlane(*component, shortFace); }), "IndexOutOfRangeException");
    // The component has 4 + 6 + 1 = 11 positions, so 11 is the first index outside.
    MeshFace outside = FaceOf({0, 1, 11});
    EXPECT_EQ(RaisedClass([&] { UVProjection::ProjectOntoPlane(*component, outside); }), "IndexOutOfRangeException");
    // The first eleven indexes are valid and just the twelfth is not, so a check limited to the
    // first triangle would miss it.
    MeshFace outsideLater = FaceOf({10, 4, 5, 10, 5, 6, 10, 6, 7, 10, 7, 40});
    EXPECT_EQ(RaisedClass([&] { UVProjection::ProjectOntoPlane(*component, outsideLater); }),
              "IndexOutOfRangeException");
}
// The arguments run distance, point x y z, normal x y z, face. The normal has a different value on
// each axis, so swapped components would show.
TEST(MeshHitInfo, TakesItsFieldsInOrderAndStartsAsNoHit)
{
    const ZuvEvovado::MeshHitInfo hit(2.5f, 1, 2, 3, 0, -1, 0.5f, 7);
    EXPECT_EQ(hit.distance, 2.5f);
    EXPECT_EQ(hit.point, (Vector3{1, 2, 3}));
    EXPECT_EQ(hit.normal, (Vector3{0, -1, 0.5f}));
    EXPECT_EQ(hit.face, 7);
    // A default hit has face -1, which is no valid index, and an infinite distance. Code looking
    // for a hit can test the face for -1.
    const ZuvEvovado::MeshHitInfo none;
    EXPECT_EQ(none.face, -1);
    EXPECT_TRUE(std::isinf(none.distance));
}
} // namespace
} // namespace zuvevovadotests
