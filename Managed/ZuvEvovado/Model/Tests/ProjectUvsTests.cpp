// The projection-group UV refresh on the engine: grouped faces projected together along their
// plane (against a projection by hand, coincident vertices equal), a partial refresh completing its
// group, group 0 as a face of its own, locked faces and the fallback when no UVs fit, world space,
// and the optional channels written only when they fit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Vertices/Tests/MeshArraysTestSupport.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector4;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::ModelledMesh;

// The planar projection by hand, in double: basis u = n x t, v = u x n (t forward when the normal's
// largest component is y, up otherwise; ties to the later axis), a point to (u.p, v.p).
Vector2 ByHand(Vector3 normal, Vector3 p)
{
    const double n[3] = {normal.x, normal.y, normal.z};
    const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    const bool yAxis = ay > ax && ay > az;
    const double t[3] = {0, yAxis ? 0.0 : 1.0, yAxis ? 1.0 : 0.0};
    double u[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
    const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u)
        c /= lu;
    double v[3] = {u[1] * n[2] - u[2] * n[1], u[2] * n[0] - u[0] * n[2], u[0] * n[1] - u[1] * n[0]};
    const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (double& c : v)
        c /= lv;
    return {static_cast<float>(u[0] * p.x + u[1] * p.y + u[2] * p.z),
            static_cast<float>(v[0] * p.x + v[1] * p.y + v[2] * p.z)};
}

bool Near2(Vector2 a, Vector2 b, float tolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

Vector3 Normalized(Vector3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

MeshFace Quad(std::int32_t o, std::int32_t projectionGroup)
{
    MeshFace face(std::make_shared<IndexList>(IndexList{o, o + 1, o + 2, o + 1, o + 3, o + 2}));
    face.m_TextureGroupId = projectionGroup;
    return face;
}

// Three quads of their own vertices: two side by side on a tilted plane (sharing the corners at
// x = 1), one on the plane z = 5 away from them.
struct Scene
{
    Vector3 planeNormal = Normalized({0.3f, 1.0f, 0.2f});
    std::vector<Vector3> positions;

    Scene()
    {
        // Points on the plane n.p = 0: y = -(0.3 x + 0.2 z).
        const auto on = [&](float x, float z) { return Vector3{x, -(0.3f * x + 0.2f * z), z}; };
        for (const float x0 : {0.0f, 1.0f})
            for (const Vector3 p : {on(x0, 0), on(x0 + 1, 0), on(x0, 1), on(x0 + 1, 1)})
                positions.push_back(p);
        for (const Vector3 p : {Vector3{0, 0, 5}, Vector3{1, 0, 5}, Vector3{0, 1, 5}, Vector3{1, 1, 5}})
            positions.push_back(p);
    }
};

class ProjectUvsTest : public ModelFixture
{
protected:
    EditableMesh* Make(const Scene& scene, std::vector<std::int32_t> groups)
    {
        std::vector<MeshFace> faces;
        for (std::size_t f = 0; f < groups.size(); ++f)
            faces.push_back(Quad(static_cast<std::int32_t>(4 * f), groups[f]));
        return Keep(ModelConstruction::CreateFromPositionsAndFaces(scene.positions, faces));
    }
    // The normal with the sign the face's own winding gives it.
    static Vector3 Facing(EditableMesh& model, std::size_t face, Vector3 direction)
    {
        const Vector3 own = ZuvEvovado::MeshCompiler::FaceNormal(model.Data().positions, model.Faces()[face]);
        return Vector3::Dot(own, direction) < 0 ? Vector3{-direction.x, -direction.y, -direction.z}
                                                : direction;
    }
};

TEST_F(ProjectUvsTest, AProjectionGroupIsProjectedAlongItsPlaneAsOneSurface)
{
    const Scene scene;
    EditableMesh* model = Make(scene, {3, 3, -1});
    ASSERT_NE(model, nullptr);
    ModelledMesh::ProjectUVs(*model);
    const std::vector<Vector2>& uv = model->Data().uv0;
    ASSERT_EQ(uv.size(), 12u);
    const Vector3 grouped = Facing(*model, 0, scene.planeNormal);
    for (std::size_t v = 0; v < 8; ++v)
        EXPECT_TRUE(Near2(uv[v], ByHand(grouped, scene.positions[v]))) << v;
    // Coincident corners of the two grouped faces get equal UVs: the texture runs across.
    EXPECT_TRUE(Near2(uv[1], uv[4], 1e-5f));
    EXPECT_TRUE(Near2(uv[3], uv[6], 1e-5f));
    const Vector3 alone = Facing(*model, 2, {0, 0, 1});
    for (std::size_t v = 8; v < 12; ++v)
        EXPECT_TRUE(Near2(uv[v], ByHand(alone, scene.positions[v]))) << v;
    const Vector2 pivot = model->Faces()[0].UvSettings().localPivot;
    EXPECT_EQ(model->Faces()[1].UvSettings().localPivot, pivot) << "the first face's pivot for the group";
    EXPECT_FALSE(Near2(model->Faces()[2].UvSettings().localPivot, pivot));
    EXPECT_EQ(VectorOf<Vector2>(ModelledMesh::GetMesh(*model)->get_uv()), uv) << "written to the mesh";
}

TEST_F(ProjectUvsTest, GroupZeroAndBelowAreFacesOfTheirOwn)
{
    const Scene scene;
    // Group 0 and -1 both project each face alone; the same faces grouped together do not.
    EditableMesh* zero = Make(scene, {0, 0});
    EditableMesh* minus = Make(scene, {-1, -1});
    EditableMesh* grouped = Make(scene, {1, 1});
    ASSERT_TRUE(zero != nullptr && minus != nullptr && grouped != nullptr);
    // Tilt the second face off the plane so that a shared projection differs from separate ones.
    for (EditableMesh* m : {zero, minus, grouped})
    {
        m->MutablePositions()[6].y += 0.8f;
        m->MutablePositions()[7].y += 0.8f;
        ModelledMesh::ProjectUVs(*m);
    }
    for (std::size_t v = 0; v < 8; ++v)
        EXPECT_TRUE(Near2(zero->Data().uv0[v], minus->Data().uv0[v], 1e-6f)) << v;
    bool differs = false;
    for (std::size_t v = 0; v < 8; ++v)
        differs = differs || !Near2(zero->Data().uv0[v], grouped->Data().uv0[v], 1e-3f);
    EXPECT_TRUE(differs);
}

TEST_F(ProjectUvsTest, RefreshingOneFaceReprojectsItsWholeGroup)
{
    const Scene scene;
    EditableMesh* model = Make(scene, {5, 5, -2});
    ASSERT_NE(model, nullptr);
    ModelledMesh::ProjectUVs(*model);
    const std::vector<Vector2> full = model->Data().uv0;
    std::vector<Vector2>& uv = model->Data().uv0;
    for (std::size_t v = 4; v < 12; ++v)
        uv[v] = {42, 42};
    MeshFace* first = &model->Faces()[0];
    ModelledMesh::ProjectUVs(*model, std::span<MeshFace* const>(&first, 1));
    for (std::size_t v = 0; v < 8; ++v)
        EXPECT_TRUE(Near2(uv[v], full[v], 1e-6f)) << v << ": the rest of group 5 re-projected";
    // The face numbered -2 is no member of anything: its UVs stay.
    for (std::size_t v = 8; v < 12; ++v)
        EXPECT_EQ(uv[v], (Vector2{42, 42})) << v;
}

TEST_F(ProjectUvsTest, LockedFacesKeepTheirUvsUnlessNoUvsFit)
{
    const Scene scene;
    EditableMesh* model = Make(scene, {-1, -1, -1});
    ASSERT_NE(model, nullptr);
    ModelledMesh::ProjectUVs(*model);
    const std::vector<Vector2> projected = model->Data().uv0;
    model->Faces()[1].m_UvIsManual = true;
    for (std::size_t v = 4; v < 8; ++v)
        model->Data().uv0[v] = {7, 8};
    ModelledMesh::ProjectUVs(*model);
    for (std::size_t v = 4; v < 8; ++v)
        EXPECT_EQ(model->Data().uv0[v], (Vector2{7, 8})) << v;

    // No UV0 of the right length: the mesh's first UV set is adopted while it fits.
    Mesh* mesh = ModelledMesh::GetMesh(*model);
    model->Data().uv0.clear();
    ModelledMesh::ProjectUVs(*model);
    EXPECT_TRUE(model->Faces()[1].m_UvIsManual);
    for (std::size_t v = 4; v < 8; ++v)
        EXPECT_EQ(model->Data().uv0[v], (Vector2{7, 8})) << v;

    // Neither fits: every lock is cleared and every face projected from zeros.
    model->Data().uv0.clear();
    Mesh* empty = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
    empty->Construct();
    ModelledMesh::SetMesh(*model, empty);
    Track(reinterpret_cast<ScriptingObjectPtr>(mesh));
    ModelledMesh::ProjectUVs(*model);
    EXPECT_FALSE(model->Faces()[1].m_UvIsManual);
    ASSERT_EQ(model->Data().uv0.size(), 12u);
    for (std::size_t v = 0; v < 12; ++v)
        EXPECT_TRUE(Near2(model->Data().uv0[v], projected[v], 1e-6f)) << v;
}

TEST_F(ProjectUvsTest, WorldSpaceFacesFollowTheObject)
{
    const Scene scene;
    EditableMesh* model = Make(scene, {-1, -1, -1});
    ASSERT_NE(model, nullptr);
    ZuvEvovado::FaceUvSettings world = model->Faces()[2].UvSettings();
    world.useWorldSpace = true;
    model->Faces()[2].SetUvSettings(world);
    ModelledMesh::ProjectUVs(*model);
    const std::vector<Vector2> before = model->Data().uv0;
    model->get_transform()->set_position({3, 2, 0});
    ModelledMesh::ProjectUVs(*model);
    const std::vector<Vector2>& after = model->Data().uv0;
    for (std::size_t v = 0; v < 8; ++v)
        EXPECT_TRUE(Near2(after[v], before[v], 1e-6f)) << v << ": local space";
    const Vector3 facing = Facing(*model, 2, {0, 0, 1});
    for (std::size_t v = 8; v < 12; ++v)
    {
        EXPECT_FALSE(Near2(after[v], before[v], 1e-3f)) << v;
        const Vector3 p = scene.positions[v];
        EXPECT_TRUE(Near2(after[v], ByHand(facing, {p.x + 3, p.y + 2, p.z}))) << v;
    }
}

TEST_F(ProjectUvsTest, ExtraChannelsAreWrittenOnlyWhenTheyFit)
{
    const Scene scene;
    EditableMesh* model = Make(scene, {-1, -1, -1});
    ASSERT_NE(model, nullptr);
    model->Data().uv3 = std::vector<Vector4>(11, Vector4{1, 2, 3, 4});
    model->Data().uv4 = std::vector<Vector4>(12, Vector4{5, 6, 7, 8});
    ModelledMesh::ProjectUVs(*model);
    Mesh* mesh = ModelledMesh::GetMesh(*model);
    EXPECT_TRUE(UvsOf(mesh, 2).empty()) << "a UV3 one short is not written";
    EXPECT_EQ(UvsOf(mesh, 3), std::vector<Vector4>(12, Vector4{5, 6, 7, 8}));

    // Without a mesh nothing changes.
    const std::vector<Vector2> kept = model->Data().uv0;
    ModelledMesh::SetMesh(*model, nullptr);
    Track(reinterpret_cast<ScriptingObjectPtr>(mesh));
    model->MutablePositions()[0].x += 1;
    EXPECT_EQ(RaisedClass([&] { ModelledMesh::ProjectUVs(*model); }), "NullReferenceException");
    EXPECT_EQ(model->Data().uv0, kept);
}
} // namespace
} // namespace zuvevovadotests
