// Compiling a mesh component into an engine mesh: automatic UVs by texture group checked against a
// projection by hand, manual UVs kept, world space, the optional channels left out when their
// counts do not fit, submeshes and materials in order, smoothed unit normals, the name, and bad
// stored meshes refused before the target changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Vertices/Tests/MeshArraysTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::FaceUvSettings;
using ZuvEvovado::IndexList;
using ZuvEvovado::MaterialId;
using ZuvEvovado::MeshCompiler;
using ZuvEvovado::MeshFace;
using ZuvEvovado::MeshTopology;

std::string NameOf(Mesh* mesh)
{
    std::string name;
    scripting::StringToUtf8(mesh->get_name(), name);
    return name;
}

// Allocates the managed object and then runs its constructor by hand, as ObjectNew is followed by
// an explicit Construct. The caller owns the mesh and ends it with Object::DestroyImmediate.
Mesh* NewMesh()
{
    auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
    mesh->Construct();
    return mesh;
}

// A quad face over four new vertices (corners in winding order).
struct Builder
{
    std::vector<Vector3> positions;
    std::vector<MeshFace> faces;

    // Appends the four corners as fresh vertices, so neighbouring quads share no index even where
    // their corners coincide. The returned reference points into the faces vector: finish with it
    // before the next Quad or Triangle call, which may reallocate that vector and leave the
    // reference dangling.
    MeshFace& Quad(std::vector<Vector3> corners, std::int32_t textureGroup, MaterialId material = 0)
    {
        // The base index has to be read before the insert. With four positions already stored b is
        // 4, and the face becomes 4, 5, 6, 4, 6, 7: two triangles split along the diagonal from
        // the first corner to the third.
        const auto b = static_cast<std::int32_t>(positions.size());
        positions.insert(positions.end(), corners.begin(), corners.end());
        faces.emplace_back(std::make_shared<IndexList>(IndexList{b, b + 1, b + 2, b, b + 2, b + 3}),
                           material);
        faces.back().m_TextureGroupId = textureGroup;
        return faces.back();
    }
    MeshFace& Triangle(std::vector<Vector3> corners, MaterialId material)
    {
        const auto b = static_cast<std::int32_t>(positions.size());
        positions.insert(positions.end(), corners.begin(), corners.end());
        faces.emplace_back(std::make_shared<IndexList>(IndexList{b, b + 1, b + 2}), material);
        return faces.back();
    }
    // Positions are assigned by copy, so the builder's own list stays available to the tests as
    // the source of expected values. UVs, shared vertices and other channels are not set here; a
    // test that needs them sets them on the component itself.
    void Into(EditableMesh& mesh) const
    {
        mesh.MutablePositions() = positions;
        mesh.SetFaces(faces);
    }
};

// The planar projection written out: u = normalise(n x t), v = normalise(u x n) with t forward for
// a normal along y and up otherwise; a point maps to (u . p, v . p).
Vector2 ByHand(Vector3 normal, Vector3 p)
{
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // The helper axis t must not be parallel to the normal, or n x t is zero and the division by
    // its length below gives NaN. A tie between y and z counts as along y, while a tie between x
    // and y does not.
    const bool alongY = ay > ax && ay >= az;
    const double t[3] = {0, alongY ? 0.0 : 1.0, alongY ? 1.0 : 0.0};
    const double n[3] = {normal.x, normal.y, normal.z};
    // For normal (0, 0, 1), t is (0, 1, 0) and u comes out as (-1, 0, 0), so v is (0, 1, 0) and
    // the point (2, 1, 0) maps to (-2, 1). For normal (0, 0, -1) u turns to +x and the same point
    // maps to (2, 1).
    double u[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
    double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u)
        c /= lu;
    double v[3] = {u[1] * n[2] - u[2] * n[1], u[2] * n[0] - u[0] * n[2], u[0] * n[1] - u[1] * n[0]};
    const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (double& c : v)
        c /= lv;
    // The arithmetic stays in double and is narrowed at the very end, so the expected value adds
    // next to no rounding error of its own to the comparison.
    return {static_cast<float>(u[0] * p.x + u[1] * p.y + u[2] * p.z),
            static_cast<float>(v[0] * p.x + v[1] * p.y + v[2] * p.z)};
}

::testing::AssertionResult Near2(Vector2 actual, Vector2 expected)
{
    // The test is written as "within tolerance" rather than "outside it" so that a NaN coordinate
    // fails: every comparison with NaN is false.
    if (std::fabs(actual.x - expected.x) <= 1e-5f && std::fabs(actual.y - expected.y) <= 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ") vs (" << expected.x << ", " << expected.y << ")";
}

class MeshCompilerTest : public enginetests::ScriptedEngineTest
{
protected:
    // Returns null when the script could not be added, which is why the tests assert on the result
    // before using it. The holder is filled in before the script is added, so a caller that wants
    // to destroy the object itself gets it either way.
    EditableMesh* AddMesh(const char* name, ::GameObject** holder = nullptr)
    {
        ::GameObject* object = NewGameObject(name);
        if (holder != nullptr)
            *holder = object;
        ::MonoBehaviour* behaviour = AddScript(*object, EditableMesh::ManagedClass());
        Track(static_cast<::Object*>(FindMonoScriptByClass(EditableMesh::ManagedClass())));
        return behaviour != nullptr ? static_cast<EditableMesh*>(behaviour->GetInstance()) : nullptr;
    }
};

// The component's script, the mesh channels and lists made once before the first test.
class MeshCompilerWarmUp : public enginetests::WarmUpRun<MeshCompilerTest>
{
protected:
    // Runs one compile that touches smoothing, UV projection, the extra UV channel and colours,
    // and checks no result. The two lists have four entries to match the quad's four vertices; a
    // list of another length would be left out and its path not exercised.
    void Exercise() override
    {
        ::GameObject* holder = nullptr;
        EditableMesh* mesh = AddMesh("warm", &holder);
        Mesh* target = NewMesh();
        if (mesh != nullptr)
        {
            Builder b;
            b.Quad({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1).SetSmoothGroup(1);
            b.Into(*mesh);
            mesh->Data().uv3 = std::vector<Vector4>(4);
            mesh->Data().colors = std::vector<Color>(4);
            std::vector<MaterialId> materials;
            (void)MeshCompiler::Compile(*mesh, target, materials, MeshTopology::Quads);
        }
        // Both objects are destroyed even if the component could not be made, since the null check
        // guards just the compile.
        RazezAraruz::Object::DestroyImmediate(target);
        DestroyObjectImmediately(holder, true);
    }
};
void WarmUpMeshCompiler()
{
    MeshCompilerWarmUp warm;
    warm.Run();
}
// The initialiser is there for its side effect: it registers the warm-up during static
// initialisation. The value itself is not read, hence maybe_unused.
[[maybe_unused]] const bool g_MeshCompilerWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpMeshCompiler);

TEST_F(MeshCompilerTest, TextureGroupsAreProjectedTogetherAndManualUvsKept)
{
    EditableMesh* mesh = AddMesh("uvs");
    ASSERT_NE(mesh, nullptr);
    Builder b;
    b.Quad({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 5);                    // 0-3, +z, group 5
    MeshFace& second = b.Quad({{3, 0, 0}, {4, 0, 0}, {4, 2, 0}, {3, 2, 0}}, 5); // 4-7, +z, group 5
    // If this scale of 3 were applied to the group, vertices 4 to 7 would land away from the plain
    // projection they are compared with below. The first face keeps default settings, which leave
    // the projection as it is.
    FaceUvSettings scaled;
    scaled.scale = {3, 3};
    second.SetUvSettings(scaled);                            // a later face's settings do not count
    b.Quad({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, 0); // 8-11, +x, alone
    b.Quad({{0, 0, 7}, {0, 1, 7}, {1, 1, 7}, {1, 0, 7}}, -1).m_UvIsManual = true; // 12-15, kept
    b.Quad({{0, 0, 5}, {1, 0, 5}, {1, 0, 6}, {0, 0, 6}}, -1);                     // 16-19, -y, alone
    // 20-27, group 6 facing -z: the plane's normal is turned to agree, so the texture is not mirrored.
    b.Quad({{0, 0, 3}, {0, 1, 3}, {2, 1, 3}, {2, 0, 3}}, 6);
    b.Quad({{3, 0, 3}, {3, 3, 3}, {4, 3, 3}, {4, 0, 3}}, 6);
    b.Into(*mesh);
    // The 28 entries match the seven quads' vertices, so this list counts as fitting. The values
    // are easy to recognise: manual vertex 13 must still read (3.25, -1) afterwards.
    std::vector<Vector2> start(28);
    for (std::size_t i = 0; i < start.size(); ++i)
        start[i] = {0.25f * static_cast<float>(i), -1.0f};
    mesh->Data().uv0 = start;

    const std::vector<Vector2> uvs = MeshCompiler::ProjectAutoUvs(*mesh);
    ASSERT_EQ(uvs.size(), 28u);
    const std::vector<Vector3>& p = b.positions;
    const struct
    {
        // Half-open vertex ranges with the normal each is projected along. Vertices 12 to 15 are
        // missing here because they belong to the manual face, checked separately below.
        std::size_t first, last;
        Vector3 normal;
    } projected[] = {{0, 8, {0, 0, 1}}, {8, 12, {1, 0, 0}}, {16, 20, {0, -1, 0}}, {20, 28, {0, 0, -1}}};
    for (const auto& range : projected)
        for (std::size_t k = range.first; k < range.last; ++k)
            EXPECT_TRUE(Near2(uvs[k], ByHand(range.normal, p[k]))) << "vertex " << k;
    for (std::size_t k = 12; k < 16; ++k)
        EXPECT_EQ(uvs[k], start[k]) << "manual vertex " << k;
    EXPECT_EQ(mesh->Data().uv0, uvs) << "UV0 of the vertex count is edited in place";

    // The group's bounds centre reaches both of its faces.
    Vector2 low = uvs[0], high = uvs[0];
    // With u = -x and v = y the two faces together span u from -4 to 0 and v from 0 to 2, so the
    // centre is (-2, 1). Computed face by face it would be (-1, 0.5) and (-3.5, 1), so the checks
    // below tell a group pivot from separate ones.
    for (std::size_t k = 0; k < 8; ++k)
    {
        low = {std::min(low.x, uvs[k].x), std::min(low.y, uvs[k].y)};
        high = {std::max(high.x, uvs[k].x), std::max(high.y, uvs[k].y)};
    }
    const Vector2 centre{(low.x + high.x) / 2, (low.y + high.y) / 2};
    EXPECT_TRUE(Near2(mesh->Faces()[0].UvSettings().localPivot, centre));
    EXPECT_TRUE(Near2(mesh->Faces()[1].UvSettings().localPivot, centre));
    // The pivot is written into the second face's settings while its scale survives, so the
    // group's result must not be stored by copying the first face's settings over.
    EXPECT_EQ(mesh->Faces()[1].UvSettings().scale, (Vector2{3, 3})) << "the face keeps its own settings";

    // Every face manual with a fitting UV0: nothing changes. A UV0 of the wrong length is replaced.
    for (MeshFace& face : mesh->Faces())
        face.m_UvIsManual = true;
    mesh->Data().uv0 = start;
    EXPECT_EQ(MeshCompiler::ProjectAutoUvs(*mesh), start);
    // With 27 entries the list no longer matches the 28 vertices. A replacement list starts at
    // zero and no automatic face is left to fill it, so even manual coordinates are lost.
    mesh->Data().uv0.pop_back();
    EXPECT_EQ(MeshCompiler::ProjectAutoUvs(*mesh), std::vector<Vector2>(28, Vector2{0, 0}));
}

TEST_F(MeshCompilerTest, AWorldSpaceGroupIsProjectedWhereTheObjectStands)
{
    EditableMesh* mesh = AddMesh("world");
    ASSERT_NE(mesh, nullptr);
    // A pure translation is enough to separate the two spaces: the corner (2, 1, 0) stands at (12,
    // 21, 0) in the world and maps to (-12, 21), against (-2, 1) locally.
    mesh->get_transform()->set_position({10, 20, 0});
    Builder b;
    FaceUvSettings world;
    world.useWorldSpace = true;
    b.Quad({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 0).SetUvSettings(world);
    // Same corners and same group number 0 as the face above, but without world space. The
    // differing results show that faces of group 0 are projected one by one, not with the first
    // face's settings.
    b.Quad({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 0);
    b.Into(*mesh);
    const std::vector<Vector2> uvs = MeshCompiler::ProjectAutoUvs(*mesh);
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(Near2(uvs[k], ByHand({0, 0, 1}, b.positions[k] + Vector3{10, 20, 0}))) << k;
        EXPECT_TRUE(Near2(uvs[k + 4], ByHand({0, 0, 1}, b.positions[k]))) << "local " << k;
    }
}

TEST_F(MeshCompilerTest, CompileWritesTheChannelsSubmeshesAndName)
{
    EditableMesh* mesh = AddMesh("compiled");
    ASSERT_NE(mesh, nullptr);
    Builder b;
    b.Quad({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0, 11).SetSmoothGroup(1);   // +z
    b.Quad({{0, 0, 0}, {0, 0, -1}, {1, 0, -1}, {1, 0, 0}}, 0, 22).SetSmoothGroup(1); // -y
    // Material 11 comes back after 22. This is what separates the two topologies below: three
    // submeshes when quads are kept, two when triangles are merged by material.
    b.Triangle({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, 11);
    b.Into(*mesh);
    // Vertex 0 and 4 share a corner, and 1 and 7; the rest stand alone.
    std::vector<ZuvEvovado::IndexPair> lookup;
    // Each pair is a vertex and its shared group. Vertex 4 joins group 0 and vertex 7 joins group
    // 1, so the numbers 4 and 7 are left without members and the group numbering has gaps.
    for (std::int32_t v = 0; v < 11; ++v)
        lookup.push_back({v, v == 4 ? 0 : v == 7 ? 1 : v});
    mesh->SetSharedVertices(lookup);
    const std::size_t n = b.positions.size();
    mesh->Data().uv3 = std::vector<Vector4>(n - 1, Vector4{1, 2, 3, 4}); // one short: left out
    std::vector<Vector4> uv4;
    // The vertex number is stored in x so that a shifted or reordered channel shows up, not merely
    // one of the wrong length.
    for (std::size_t k = 0; k < n; ++k)
        uv4.push_back({static_cast<float>(k), 0, 0, 1});
    mesh->Data().uv4 = uv4;
    std::vector<Color> colors;
    for (std::size_t k = 0; k < n; ++k)
        colors.push_back({static_cast<float>(k) / 16, 0.5f, 0, 1});
    mesh->Data().colors = colors;

    Mesh* target = NewMesh();
    // The stale entry 99 shows that Compile replaces the caller's list instead of appending to it.
    std::vector<MaterialId> materials = {99};
    const std::vector<MaterialId> returned =
        MeshCompiler::Compile(*mesh, target, materials, MeshTopology::Quads);
    // Keeping quads gives one submesh per face here, and the material list runs parallel to the
    // submeshes, so 11 appears twice.
    EXPECT_EQ(returned, (std::vector<MaterialId>{11, 22, 11}));
    EXPECT_EQ(materials, returned);
    ASSERT_EQ(target->get_subMeshCount(), 3);
    EXPECT_EQ(target->GetTopology(0), RazezAraruz::MeshTopology::Quads);
    EXPECT_EQ(target->GetTopology(1), RazezAraruz::MeshTopology::Quads);
    EXPECT_EQ(target->GetTopology(2), RazezAraruz::MeshTopology::Triangles);
    const std::vector<std::int32_t> quad0 = VectorOf<std::int32_t>(target->GetIndices(0));
    // Compared as a set because the corner the quad starts from is not part of what is checked. A
    // set hides repeats, so the size check on the next line is needed to rule out a doubled
    // corner.
    EXPECT_EQ(std::set<std::int32_t>(quad0.begin(), quad0.end()), (std::set<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(quad0.size(), 4u);
    EXPECT_EQ(VectorOf<std::int32_t>(target->GetIndices(2)), (std::vector<std::int32_t>{8, 9, 10}));

    EXPECT_EQ(VectorOf<Vector3>(target->get_vertices()), b.positions);
    const std::vector<Vector2> uv0 = VectorOf<Vector2>(target->get_uv());
    // The component's UV0 is empty and so does not fit the 11 vertices. The projection goes to the
    // target mesh while the component's own list stays empty, unlike the in-place edit made when
    // the length matches.
    ASSERT_EQ(uv0.size(), n) << "projected into a new array when UV0 does not fit";
    EXPECT_TRUE(mesh->Data().uv0.empty());
    const Vector3 faceNormals[3] = {{0, 0, 1}, {0, -1, 0}, {0, 0, 1}};
    for (std::size_t k = 0; k < n; ++k)
        EXPECT_TRUE(Near2(uv0[k], ByHand(faceNormals[k < 4 ? 0 : k < 8 ? 1 : 2], b.positions[k]))) << k;
    // The channel argument counts from zero, so the component's uv3 is read back as channel 2 and
    // uv4 as channel 3.
    EXPECT_TRUE(UvsOf(target, 2).empty()) << "a UV2 list one short is not written";
    EXPECT_EQ(UvsOf(target, 3), uv4);
    EXPECT_EQ(UvsOf(target, 1).size(), 0u) << "the second set is never written";
    const std::vector<Color> written = VectorOf<Color>(target->get_colors());
    ASSERT_EQ(written.size(), n);
    for (std::size_t k = 0; k < n; ++k)
        EXPECT_NEAR(written[k].r, colors[k].r, 1e-6f);

    const std::vector<Vector3> normals = VectorOf<Vector3>(target->get_normals());
    ASSERT_EQ(normals.size(), n);
    for (const Vector3& normal : normals)
        EXPECT_NEAR(normal.get_magnitude(), 1.0f, 1e-5f);
    const Vector3 faceA = MeshCompiler::FaceNormal(b.positions, mesh->Faces()[0]);
    const Vector3 faceB = MeshCompiler::FaceNormal(b.positions, mesh->Faces()[1]);
    // The face normals are (0, 0, 1) and (0, -1, 0), so the four vertices at the two shared
    // corners should all carry about (0, -0.707, 0.707).
    const Vector3 mean = Vector3::Normalize(faceA + faceB);
    for (const std::size_t v : {0u, 4u, 1u, 7u})
    {
        EXPECT_NEAR(normals[v].x, mean.x, 1e-5f) << v;
        EXPECT_NEAR(normals[v].y, mean.y, 1e-5f) << v;
        EXPECT_NEAR(normals[v].z, mean.z, 1e-5f) << v;
    }
    EXPECT_EQ(normals[2], faceA) << "a corner of its own keeps the face's normal";
    EXPECT_EQ(VectorOf<Vector4>(target->get_tangents()).size(), n);
    EXPECT_EQ(NameOf(target), "ModelledMesh-" + std::to_string(mesh->get_id()));

    // Triangles preferred: one triangle submesh per material in first-use order; colours that no
    // longer fit are left out.
    mesh->Data().colors.push_back({1, 1, 1, 1});
    // The target still holds the colours of the first compile. With 12 colours for 11 vertices the
    // channel is skipped, and the old colours must be gone too, as the empty check below demands.
    MeshCompiler::Compile(*mesh, target, materials, MeshTopology::Triangles);
    EXPECT_EQ(materials, (std::vector<MaterialId>{11, 22}));
    ASSERT_EQ(target->get_subMeshCount(), 2);
    // The first quad and the lone triangle share material 11, so their indexes are joined in face
    // order even though the quad with material 22 lies between them.
    EXPECT_EQ(VectorOf<std::int32_t>(target->GetIndices(0)),
              (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 8, 9, 10}));
    EXPECT_TRUE(VectorOf<Color>(target->get_colors()).empty());

    // The tangents equal those generated from the mesh as it now stands, for triangle and quad
    // submeshes alike.
    for (const MeshTopology topology : {MeshTopology::Triangles, MeshTopology::Quads})
    {
        MeshCompiler::Compile(*mesh, target, materials, topology);
        // The compiled tangents must be copied out before the next line, because GenerateTangents
        // overwrites them on the same mesh.
        const std::vector<Vector4> compiled = VectorOf<Vector4>(target->get_tangents());
        MeshCompiler::GenerateTangents(target);
        const std::vector<Vector4> regenerated = VectorOf<Vector4>(target->get_tangents());
        ASSERT_EQ(compiled.size(), regenerated.size());
        for (std::size_t k = 0; k < compiled.size(); ++k)
        {
            EXPECT_NEAR(compiled[k].x, regenerated[k].x, 1e-6f) << k;
            EXPECT_NEAR(compiled[k].y, regenerated[k].y, 1e-6f) << k;
            EXPECT_NEAR(compiled[k].z, regenerated[k].z, 1e-6f) << k;
            // The w component is a sign, 1 or -1, so it is compared exactly while the direction
            // gets a tolerance.
            EXPECT_EQ(compiled[k].w, regenerated[k].w) << k;
        }
    }
    RazezAraruz::Object::DestroyImmediate(target);
}

TEST_F(MeshCompilerTest, ABadStoredMeshIsRefusedBeforeTheTargetChanges)
{
    EditableMesh* mesh = AddMesh("bad");
    ASSERT_NE(mesh, nullptr);
    Builder b;
    b.Quad({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0);
    b.Into(*mesh);
    Mesh* target = NewMesh();
    std::vector<MaterialId> materials;
    // A successful compile first, so that the target has known contents to be compared with after
    // each refusal.
    MeshCompiler::Compile(*mesh, target, materials, MeshTopology::Triangles);
    const std::vector<Vector3> good = VectorOf<Vector3>(target->get_vertices());
    ASSERT_EQ(good.size(), 4u);

    const struct
    {
        // Index 4 is the first one past the four positions, -1 lies below the range, and
        // 2147483647 would overflow in a check that adds to the index before comparing. The last
        // case has valid indexes, leaving the unsupported topology value as the sole reason to
        // refuse.
        IndexList indexes;
        bool missing;
        MeshTopology topology;
        const char* raised;
    } cases[] = {
        {{0, 1, 4}, false, MeshTopology::Triangles, "IndexOutOfRangeException"},
        {{0, -1, 2}, false, MeshTopology::Triangles, "IndexOutOfRangeException"},
        {{0, 1, 2147483647}, false, MeshTopology::Quads, "IndexOutOfRangeException"},
        {{}, true, MeshTopology::Triangles, "NullReferenceException"},
        {{0, 1, 2}, false, static_cast<MeshTopology>(3), "NotImplementedException"},
    };
    for (const auto& c : cases)
    {
        // Starts again from the builder's good face in each pass, so the added face is the one
        // thing wrong with the mesh. A default-constructed MeshFace stands for a face with no
        // index list at all.
        std::vector<MeshFace> faces = b.faces;
        MeshFace extra = c.missing ? MeshFace() : MeshFace(std::make_shared<IndexList>(c.indexes));
        faces.push_back(extra);
        mesh->SetFaces(faces);
        EXPECT_EQ(RaisedClass([&] { MeshCompiler::Compile(*mesh, target, materials, c.topology); }), c.raised)
            << c.raised;
        EXPECT_EQ(VectorOf<Vector3>(target->get_vertices()), good) << c.raised;
        EXPECT_EQ(target->get_subMeshCount(), 1) << c.raised;
    }
    // A shared position group naming a vertex past the positions is refused before anything is
    // written as well (smoothing reads the groups only after the vertices and UVs are in).
    mesh->SetFaces(b.faces);
    // A mesh without vertices makes any early write visible as a non-zero vertex count. The
    // earlier target already holds these same four positions, so writing them again would not show
    // there.
    Mesh* fresh = NewMesh();
    for (const std::int32_t bad : {4, -1})
    {
        // Vertex 0 is valid and comes first, so the check has to reach the second member of the
        // group. The faces were restored just before, which leaves this group as the only cause of
        // the exception.
        mesh->Data().positionGroups = {ZuvEvovado::SharedVertexGroup(std::make_shared<IndexList>(IndexList{0, bad}))};
        EXPECT_EQ(RaisedClass([&] { MeshCompiler::Compile(*mesh, fresh, materials, MeshTopology::Triangles); }),
                  "IndexOutOfRangeException")
            << bad;
        EXPECT_EQ(fresh->get_vertexCount(), 0) << bad;
    }
    RazezAraruz::Object::DestroyImmediate(fresh);
    // The group with -1 from the last pass is still stored, so this also pins the order of checks:
    // a null target is reported ahead of a bad shared group.
    EXPECT_EQ(RaisedClass([&] { MeshCompiler::Compile(*mesh, nullptr, materials, MeshTopology::Triangles); }),
              "NullReferenceException");
    RazezAraruz::Object::DestroyImmediate(target);
}
} // namespace
} // namespace zuvevovadotests
