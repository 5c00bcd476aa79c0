// The modelled object on the engine: factories (quad points, positions and faces, vertex records,
// copies), the attribute setters, the engine mesh's rebuild (kept or cleared), the refresh steps and
// their order, colliders fitted to the bounds, the load-time repair and the mesh check, detaching
// shared data and the destruction hook.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Topology/SmoothGrouping.h"
#include "Managed/ZuvEvovado/Vertices/Tests/MeshArraysTestSupport.h"
#include "Managed/ZuvEvovado/Vertices/VertexTransfer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector4;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshCheckResult;
using ZuvEvovado::MeshDataSteps;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::ModelledMesh;

// Runs during static initialisation, so the physics assembly is registered before the first test
// asks for a collider type. The variable exists only to hold the call's result.
[[maybe_unused]] const bool g_PhysicsLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

// The fill expected wherever a model was given no colours, or a list whose length does not match
// its vertices.
constexpr Color kWhite{1, 1, 1, 1};

// Colours compared channel by channel (the record has no equality of its own).
struct Rgba
{
    float r, g, b, a;
    Rgba(Color c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    // Exact and member by member, with no tolerance, so expected values have to come back from the
    // mesh unchanged. A NaN channel never compares equal, not even to itself.
    bool operator==(const Rgba&) const = default;
};
// Comparing two results also compares their lengths, so a missing or extra colour fails a test
// just as a wrong channel does.
std::vector<Rgba> Channels(const std::vector<Color>& colors)
{
    return std::vector<Rgba>(colors.begin(), colors.end());
}

// The tolerance holds for each axis, not for the distance: with 0.001, points 0.001 apart on all
// three axes pass although they lie about 0.0017 apart. A NaN component makes the result false.
bool Near(Vector3 a, Vector3 b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

class ModelledObjectTest : public ModelFixture
{
protected:
    // Builds a box model through the quad-point factory and hands it to the fixture for
    // destruction at tear-down. Keep passes null through unchanged, so callers assert the result
    // before they use it.
    EditableMesh* Box(Vector3 centre, Vector3 extents)
    {
        // BoxPoints lists the sides as +x, -x, +y, -y, +z, -z with four points each, so face f
        // owns vertices 4f to 4f + 3. Tests that name a face or vertex by number depend on this
        // order.
        const std::vector<Vector3> points = BoxPoints(centre, extents);
        return Keep(ModelConstruction::CreateFromQuadPoints(&points));
    }
};

// The component's script, the default material, the log and the vertex records' channels made once
// before the first test.
class ModelledObjectWarmUp : public enginetests::WarmUpRun<ModelledObjectTest>
{
protected:
    // Walks once through the factory, record, colour and error paths the tests use. It stops at
    // once if the first box cannot be made, because everything after it dereferences the model.
    void Exercise() override
    {
        EditableMesh* model = Box({0, 0, 0}, {1, 1, 1});
        if (model == nullptr)
            return;
        // Six points are refused with a logged error (6 is not a multiple of 4), and the capture
        // is there to take that message during the warm-up.
        LogCapture capture;
        const std::vector<Vector3> six(6, Vector3{0, 0, 0});
        (void)ModelConstruction::CreateFromQuadPoints(&six);
        // The result is unwrapped without a check, so this relies on the fresh box having a mesh
        // that can be read back into records.
        const std::vector<ZuvEvovado::ModelVertex> records =
            ZuvEvovado::FromMesh(ModelledMesh::GetMesh(*model)).value();
        (void)Keep(ModelConstruction::CreateFromVertexRecords(
            records, std::vector<MeshFace>(model->Faces().begin(), model->Faces().end()), nullptr));
        ModelConstruction::StoreVertexRecords(*model, records, true);
        (void)LiveModels();
        (void)model->get_gameObject()->GetComponent<RazezAraruz::MeshRenderer>()->get_sharedMaterials();
        (void)RaisedClass([] { (void)ModelConstruction::CreateFromQuadPoints(nullptr); });
    }
};
// A plain function, since the registration below takes a function pointer and not an object.
void WarmUpModelledObject()
{
    ModelledObjectWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_ModelledObjectWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpModelledObject);

// A creation whose filling raises leaves no object behind: a point that cannot be rounded, and a face
// naming a position that does not exist.
TEST_F(ModelledObjectTest, ACreationThatRaisesLeavesNoObject)
{
    // One good model first, so the fixture tracks the component's script record it makes.
    const std::vector<Vector3> good = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    ASSERT_NE(Keep(ModelConstruction::CreateFromQuadPoints(&good)), nullptr);
    // Counted after the good model is made, so that model is part of the baseline and any increase
    // later comes from a failed creation.
    const std::size_t before = LiveModels();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Four points pass the multiple-of-4 check, so the NaN is met only later, while the model is
    // being filled. That is the moment when an object already exists and has to be removed again.
    const std::vector<Vector3> points = {{0, 0, 0}, {1, 0, 0}, {0, nan, 0}, {1, 1, 0}};
    EXPECT_EQ(RaisedClass([&] { (void)ModelConstruction::CreateFromQuadPoints(&points); }), "OverflowException");
    EXPECT_EQ(LiveModels(), before);
    const std::vector<Vector3> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Index 7 with three positions, where only 0 to 2 are valid.
    const std::vector<MeshFace> faces = {MeshFace(std::make_shared<IndexList>(IndexList{0, 1, 7}))};
    // Any raised class will do here: an empty string would mean that nothing was raised.
    EXPECT_NE(RaisedClass([&] { (void)ModelConstruction::CreateFromPositionsAndFaces(three, faces); }), "");
    EXPECT_EQ(LiveModels(), before) << "the half-made object is destroyed";
}

TEST_F(ModelledObjectTest, QuadPointsMakeOneFacePerFourPoints)
{
    const std::size_t before = LiveModels();
    const std::vector<Vector3> six(6, Vector3{0, 0, 0});
    {
        // The inner scope ends the capture before the rest of the test runs.
        LogCapture capture;
        EXPECT_EQ(ModelConstruction::CreateFromQuadPoints(&six), nullptr);
        EXPECT_EQ(capture.Count(ZuvEvovado::kQuadPointCountMessage), 1u);
    }
    EXPECT_EQ(LiveModels(), before) << "no object for a count that is not a multiple of 4";
    // A null list raises, unlike a wrong count, which logs and returns null. Callers have to
    // handle the two differently.
    EXPECT_EQ(RaisedClass([] { (void)ModelConstruction::CreateFromQuadPoints(nullptr); }),
              "NullReferenceException");

    // Two unit quads, one in the plane z = 0 and one in z = 1, with no shared corners.
    const std::vector<Vector3> eight = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                        {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    EditableMesh* model = Keep(ModelConstruction::CreateFromQuadPoints(&eight));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(LiveModels(), before + 1);
    EXPECT_EQ(NameOf(model->get_gameObject()), ZuvEvovado::kNewModelName);
    ASSERT_EQ(model->Faces().size(), 2u);
    // A quad starting at vertex o becomes the triangles (o, o+1, o+2) and (o+1, o+3, o+2). With o
    // = 4, the second face gets 4, 5, 6 and 5, 7, 6.
    EXPECT_EQ(*model->Faces()[0].Indexes(), (IndexList{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(*model->Faces()[1].Indexes(), (IndexList{4, 5, 6, 5, 7, 6}));
    for (const MeshFace& face : model->Faces())
    {
        // The defaults of a new face: smoothing group 0 means none, and -1 marks a face that
        // belongs to no texture or element group.
        EXPECT_EQ(face.SmoothGroup(), 0);
        EXPECT_EQ(face.m_TextureGroupId, -1);
        EXPECT_EQ(face.m_ElementGroupId, -1);
        EXPECT_FALSE(face.m_UvIsManual);
    }
    EXPECT_EQ(Channels(model->Data().colors), Channels(std::vector<Color>(8, kWhite)));
    EXPECT_EQ(ModelConstruction::CountFaces(*model), 2);
    // Triangle indices are counted, not triangles: 2 faces of 2 triangles with 3 indices each.
    EXPECT_EQ(ModelConstruction::CountTriangleIndices(*model), 12);

    // Built and refreshed: the mesh holds the points, one submesh of both quads' triangles, white
    // colours, unit normals, and its name carries the object's ID.
    Mesh* mesh = ModelledMesh::GetMesh(*model);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(VectorOf<Vector3>(mesh->get_vertices()), eight);
    // Both faces go into one submesh, with their indices joined in face order and already relative
    // to the whole vertex list.
    ASSERT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(VectorOf<std::int32_t>(mesh->GetIndices(0)),
              (std::vector<std::int32_t>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
    EXPECT_EQ(Channels(VectorOf<Color>(mesh->get_colors())), Channels(std::vector<Color>(8, kWhite)));
    const std::vector<Vector3> normals = VectorOf<Vector3>(mesh->get_normals());
    ASSERT_EQ(normals.size(), 8u);
    for (const Vector3& n : normals)
        EXPECT_NEAR(n.get_magnitude(), 1.0f, 1e-5f);
    // Only the number of tangents is checked here; their values are compared in the step-order
    // test.
    EXPECT_EQ(VectorOf<Vector4>(mesh->get_tangents()).size(), 8u);
    EXPECT_EQ(NameOf(mesh), "ModelledMesh-" + std::to_string(model->get_id()));
    auto* renderer = model->get_gameObject()->GetComponent<RazezAraruz::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    scripting::Array* materials = renderer->get_sharedMaterials();
    ASSERT_NE(materials, nullptr);
    // One material for the one submesh.
    EXPECT_EQ(scripting::ArrayLength(materials), 1u);
}

TEST_F(ModelledObjectTest, TheMeshIsKeptWhileTheVertexCountHolds)
{
    EditableMesh* model = Box({0, 0, 0}, {1, 1, 1});
    ASSERT_NE(model, nullptr);
    Mesh* mesh = ModelledMesh::GetMesh(*model);
    ASSERT_NE(mesh, nullptr);
    // Tangents serve as a marker: BuildEngineMesh does not write them while the count holds, so
    // they survive exactly when the mesh was not cleared.
    const std::vector<Vector4> marker(24, Vector4{0, 0, 1, 1});
    mesh->set_tangents(ArrayOf(marker));
    // Planted so that the removal of the lightmap UVs can be seen even when nothing else is
    // cleared.
    mesh->set_uv2(ArrayOf(std::vector<Vector2>(24, Vector2{0.5f, 0.5f})));

    ModelledMesh::BuildEngineMesh(*model);
    EXPECT_EQ(ModelledMesh::GetMesh(*model), mesh);
    EXPECT_EQ(VectorOf<Vector4>(mesh->get_tangents()), marker) << "same count: not cleared";
    EXPECT_TRUE(VectorOf<Vector2>(mesh->get_uv2()).empty()) << "the lightmap UVs are always cleared";
    // Follows from the rebuild: it removed the lightmap UVs, so the check reports them missing
    // although the rest of the mesh is in order.
    EXPECT_EQ(ModelledMesh::CheckMesh(*model), MeshCheckResult::MissingSecondaryUVs);

    // Another count: the same mesh object, cleared and refilled.
    std::vector<Vector3> more = model->Data().positions;
    // Three more positions take the count from 24 to 27. No face uses them, so only the vertex
    // count changes and not the triangles.
    more.push_back({5, 5, 5});
    more.push_back({6, 5, 5});
    more.push_back({5, 6, 5});
    model->MutablePositions() = more;
    // BuildEngineMesh is called on its own, with no UV step before it, so UV0 is brought to the
    // new length by hand.
    model->Data().uv0.resize(more.size());
    ModelledMesh::BuildEngineMesh(*model);
    EXPECT_EQ(ModelledMesh::GetMesh(*model), mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 27);
    // Cleared keeping its layout: the tangent channel is still there, refilled with zeros.
    for (const Vector4& t : VectorOf<Vector4>(mesh->get_tangents()))
        EXPECT_EQ(t, (Vector4{0, 0, 0, 0})) << "another count: cleared";

    // A face naming a vertex the model does not have is refused before the mesh changes.
    model->Faces()[0].SetIndexes(std::make_shared<IndexList>(IndexList{0, 1, 99}));
    // Valid indices run from 0 to 26 here, so 99 is out of range. The count still being 27
    // afterwards shows that the mesh was neither cleared nor half filled.
    EXPECT_EQ(RaisedClass([&] { ModelledMesh::BuildEngineMesh(*model); }), "IndexOutOfRangeException");
    EXPECT_EQ(mesh->get_vertexCount(), 27);

    // 27 entries to match the vertices the mesh kept through the refused rebuild.
    ModelConstruction::StoreLightmapUVs(*model, std::vector<Vector2>(27, Vector2{0.25f, 0.75f}));
    EXPECT_TRUE(ModelConstruction::HasLightmapUVs(*model));
}

TEST_F(ModelledObjectTest, StepsRunInTheirFixedOrderWhateverTheMask)
{
    EditableMesh* model = Box({0, 0, 0}, {1, 2, 3});
    ASSERT_NE(model, nullptr);
    Mesh* mesh = ModelledMesh::GetMesh(*model);
    // Black colours and upward normals differ from what the model would write: its colours are
    // white, and only the two y sides of a box have normals along y. Any step that runs uninvited
    // therefore shows.
    const std::vector<Color> markerColors(24, Color{0, 0, 0, 1});
    const std::vector<Vector3> markerNormals(24, Vector3{0, 1, 0});
    mesh->set_colors(ArrayOf(markerColors));
    mesh->set_normals(ArrayOf(markerNormals));
    const std::vector<Vector2> uvBefore = VectorOf<Vector2>(mesh->get_uv());

    // The model and the mesh now disagree on purpose; an empty mask has to leave that difference
    // alone.
    ModelledMesh::UpdateMeshData(*model, MeshDataSteps::None);
    EXPECT_EQ(Channels(VectorOf<Color>(mesh->get_colors())), Channels(markerColors)) << "mask 0 does nothing";
    EXPECT_EQ(VectorOf<Vector3>(mesh->get_normals()), markerNormals);

    const std::vector<Color> red(24, Color{1, 0, 0, 1});
    // Changed in the model only. The mesh stays black until the colour step copies the list over.
    model->Data().colors = red;
    ModelledMesh::UpdateMeshData(*model, MeshDataSteps::StepColors);
    EXPECT_EQ(Channels(VectorOf<Color>(mesh->get_colors())), Channels(red)) << "mask 2 rewrites the colours";
    EXPECT_EQ(VectorOf<Vector3>(mesh->get_normals()), markerNormals) << "and nothing else";
    EXPECT_EQ(VectorOf<Vector2>(mesh->get_uv()), uvBefore);

    // Colours that do not fit are replaced by white, in the model too.
    model->Data().colors.pop_back();
    // 23 colours for 24 vertices: the whole list is replaced, not just padded by one entry.
    ModelledMesh::UpdateColors(*model);
    EXPECT_EQ(Channels(model->Data().colors), Channels(std::vector<Color>(24, kWhite)));

    // Tangents come after the UVs whatever the mask says: rotated UVs give the tangents the mesh's
    // own generation gives after the UV step alone.
    for (MeshFace& face : model->Faces())
    {
        // The settings are edited in a local record, so they take effect only once they are handed
        // back through SetUvSettings.
        ZuvEvovado::FaceUvSettings settings = face.UvSettings();
        settings.rotation = 90.0f;
        face.SetUvSettings(settings);
    }
    // Combining flags carries no order, so writing the tangents first changes nothing. If the
    // tangent step did run first, it would work from the UVs as they were before the rotation and
    // differ from the reference below.
    ModelledMesh::UpdateMeshData(*model, MeshDataSteps::StepTangents | MeshDataSteps::StepUVs);
    const std::vector<Vector4> both = VectorOf<Vector4>(mesh->get_tangents());
    ModelledMesh::UpdateMeshData(*model, MeshDataSteps::StepUVs);
    // Builds the reference by hand in the required order: UVs alone first, then the mesh's own
    // tangent generation.
    ZuvEvovado::MeshCompiler::GenerateTangents(mesh);
    const std::vector<Vector4> reference = VectorOf<Vector4>(mesh->get_tangents());
    ASSERT_EQ(both.size(), reference.size());
    // Only the direction in x, y and z is compared, with a small tolerance; the sign kept in w is
    // not.
    for (std::size_t k = 0; k < both.size(); ++k)
        EXPECT_TRUE(
            Near({both[k].x, both[k].y, both[k].z}, {reference[k].x, reference[k].y, reference[k].z}, 1e-6f))
            << k;

    // Stored tangents of the vertex count are written as they are.
    const std::vector<Vector4> stored(24, Vector4{1, 0, 0, -1});
    // Once a model holds 24 stored tangents for its 24 vertices, UpdateTangents copies them
    // instead of generating new ones, so even a value that does not suit the surface reaches the
    // mesh.
    ModelConstruction::StoreTangents(*model, stored);
    ModelledMesh::UpdateTangents(*model);
    EXPECT_EQ(VectorOf<Vector4>(mesh->get_tangents()), stored);
}

TEST_F(ModelledObjectTest, CollidersAreFittedToTheBoundsByExactType)
{
    // In both cases the sphere radius is the largest half extent, the capsule radius the larger of
    // the x and z half extents, and the capsule height twice the y half extent. For (0.5, 3, 2)
    // that gives 3, max(0.5, 2) = 2 and 2 * 3 = 6.
    struct Case
    {
        Vector3 centre;
        Vector3 extents;
        float sphereRadius;
        float capsuleRadius;
        float capsuleHeight;
    };
    // The first box is nearly flat in z, which shows that the thin axis does not shrink the radii.
    // The second is off the origin and unequal on all axes, so a mixed-up axis or a forgotten
    // centre fails.
    const Case cases[] = {
        {{0, 0, 0}, {1, 1, 0.1f}, 1.0f, 1.0f, 2.0f},
        {{1, 2, 3}, {0.5f, 3, 2}, 3.0f, 2.0f, 6.0f},
    };
    for (const Case& c : cases)
    {
        EditableMesh* model = Box(c.centre, c.extents);
        ASSERT_NE(model, nullptr);
        RazezAraruz::GameObject* owner = model->get_gameObject();
        auto* box = owner->AddComponent<RazezAraruz::BoxCollider>();
        auto* sphere = owner->AddComponent<RazezAraruz::SphereCollider>();
        auto* capsule = owner->AddComponent<RazezAraruz::CapsuleCollider>();
        auto* meshCollider = owner->AddComponent<RazezAraruz::MeshCollider>();
        ASSERT_TRUE(box != nullptr && sphere != nullptr && capsule != nullptr && meshCollider != nullptr);
        // Fitting is an explicit call: colliders added after the model was built are not fitted
        // until it runs.
        ModelledMesh::UpdateColliders(*model);
        // Colliders take full sizes while the bounds are given in half extents, hence the factor
        // 2.
        const Vector3 size{2 * c.extents.x, 2 * c.extents.y, 2 * c.extents.z};
        EXPECT_TRUE(Near(box->get_center(), c.centre, 1e-5f));
        EXPECT_TRUE(Near(box->get_size(), size, 1e-5f));
        EXPECT_TRUE(Near(sphere->get_center(), c.centre, 1e-5f));
        EXPECT_NEAR(sphere->get_radius(), c.sphereRadius, 1e-5f);
        EXPECT_TRUE(Near(capsule->get_center(), c.centre, 1e-5f));
        EXPECT_NEAR(capsule->get_radius(), c.capsuleRadius, 1e-5f);
        EXPECT_NEAR(capsule->get_height(), c.capsuleHeight, 1e-5f);
        // The mesh collider is not measured at all; it is handed the model's own engine mesh,
        // compared here by address.
        EXPECT_EQ(meshCollider->get_sharedMesh(), ModelledMesh::GetMesh(*model));

        // Manual colliders: the bounds are still recalculated, no collider changes.
        model->m_ManualColliders = true;
        Mesh* mesh = ModelledMesh::GetMesh(*model);
        RazezAraruz::Bounds wrong;
        wrong.set_center({9, 9, 9});
        wrong.set_extents({0.1f, 0.1f, 0.1f});
        // Plants bounds that are plainly wrong, so stale ones would show: the half extents have to
        // come out as 4, not 0.1.
        mesh->set_bounds(wrong);
        model->MutablePositions() = BoxPoints({0, 0, 0}, {4, 4, 4});
        ModelledMesh::BuildEngineMesh(*model);
        ModelledMesh::UpdateColliders(*model);
        EXPECT_TRUE(Near(mesh->get_bounds().get_extents(), {4, 4, 4}, 1e-5f));
        // A refit to the new geometry would make the box 8 wide on each axis and the sphere radius
        // 4, so the old values prove that the colliders were left alone.
        EXPECT_TRUE(Near(box->get_size(), size, 1e-5f)) << "manual colliders stay";
        EXPECT_NEAR(sphere->get_radius(), c.sphereRadius, 1e-5f);
    }
}

TEST_F(ModelledObjectTest, CheckMeshTellsRebuiltMismatchedMissingAndValid)
{
    EditableMesh* model = Box({0, 0, 0}, {1, 1, 1});
    // Needed only for its ID, which is a real number belonging to another live model.
    EditableMesh* other = Box({3, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(model != nullptr && other != nullptr);
    Mesh* mesh = ModelledMesh::GetMesh(*model);
    EXPECT_EQ(ModelledMesh::CheckMesh(*model), MeshCheckResult::MissingSecondaryUVs);
    // Zero UVs for all 24 vertices are enough for a valid result, so their presence counts and not
    // what they contain.
    ModelConstruction::StoreLightmapUVs(*model, std::vector<Vector2>(24, Vector2{0, 0}));
    EXPECT_EQ(ModelledMesh::CheckMesh(*model), MeshCheckResult::Valid);

    struct Case
    {
        std::string name;
        MeshCheckResult expected;
    };
    // The ID is read from the text after the prefix, or from the whole name when there is no
    // prefix. Spaces around the number are accepted, while text that is not a number counts as a
    // mismatch.
    const Case cases[] = {
        {"ModelledMesh-" + std::to_string(other->get_id()), MeshCheckResult::IdMismatch},
        {"ModelledMesh-abc", MeshCheckResult::IdMismatch},
        {"ModelledMesh- " + std::to_string(model->get_id()) + " ", MeshCheckResult::Valid},
        {std::to_string(model->get_id()), MeshCheckResult::Valid},
    };
    // The lightmap UVs stored above stay on the mesh while it is renamed, so a matching ID gives
    // Valid and not MissingSecondaryUVs.
    for (const Case& c : cases)
    {
        mesh->set_name(scripting::StringNew(c.name.c_str()));
        EXPECT_EQ(ModelledMesh::CheckMesh(*model), c.expected) << c.name;
    }

    // No mesh: rebuilt, and the new mesh is the model's.
    ModelledMesh::SetMesh(*model, nullptr);
    // The check is not read-only: on a model without a mesh it builds one and reports that, so
    // calling it twice can give two different answers.
    EXPECT_EQ(ModelledMesh::CheckMesh(*model), MeshCheckResult::Rebuilt);
    Mesh* rebuilt = ModelledMesh::GetMesh(*model);
    ASSERT_NE(rebuilt, nullptr);
    Track(reinterpret_cast<ScriptingObjectPtr>(rebuilt));
    EXPECT_EQ(rebuilt->get_vertexCount(), 24);
    // The second call finds a mesh in place. The lightmap UVs stored earlier went with the old
    // mesh, so the new one lacks them.
    EXPECT_EQ(ModelledMesh::CheckMesh(*model), MeshCheckResult::MissingSecondaryUVs);
}

TEST_F(ModelledObjectTest, VerifyOnLoadRepairsOnlyAnUnusableMesh)
{
    EditableMesh* model = Box({0, 0, 0}, {1, 1, 1});
    ASSERT_NE(model, nullptr);
    Mesh* mesh = ModelledMesh::GetMesh(*model);
    // These colours are written to the engine mesh only, while the model still holds white. A
    // rebuild would therefore overwrite them, which makes them a sign of whether one took place.
    const std::vector<Color> marker(24, Color{0.25f, 0.5f, 0.75f, 1});
    mesh->set_colors(ArrayOf(marker));
    ModelledMesh::VerifyOnLoad(*model);
    EXPECT_EQ(Channels(VectorOf<Color>(mesh->get_colors())), Channels(marker)) << "valid normals: left alone";

    std::vector<Vector3> normals = VectorOf<Vector3>(mesh->get_normals());
    // One zeroed normal out of 24 is enough to trigger the repair, because it is the first one.
    normals[0] = {0, 0, 0};
    mesh->set_normals(ArrayOf(normals));
    ModelledMesh::VerifyOnLoad(*model);
    // The white comes from the model's own colour list, which shows that the repair refills the
    // mesh from the model and does not merely mend the normals.
    EXPECT_EQ(Channels(VectorOf<Color>(mesh->get_colors())), Channels(std::vector<Color>(24, kWhite)))
        << "a zero first normal: rebuilt";
    EXPECT_NEAR(VectorOf<Vector3>(mesh->get_normals())[0].get_magnitude(), 1.0f, 1e-5f);

    // No mesh at all: a new one.
    ModelledMesh::SetMesh(*model, nullptr);
    // Here the repair has to create a mesh and attach it to the model, not just refill one.
    ModelledMesh::VerifyOnLoad(*model);
    Mesh* made = ModelledMesh::GetMesh(*model);
    ASSERT_NE(made, nullptr);
    Track(reinterpret_cast<ScriptingObjectPtr>(made));
    EXPECT_EQ(made->get_vertexCount(), 24);
}

TEST_F(ModelledObjectTest, NormalsOfASmoothedCylinderAreRadialAndItsCapsHard)
{
    // 24 side quads with 4 vertices each and 2 caps of 24 triangles with 3 each give 96 + 144 =
    // 240 vertices. Neighbouring quads share no vertex, so smooth sides are possible only if
    // normals are joined by position.
    const Cylinder cylinder = MakeCylinder(24);
    EditableMesh* model =
        Keep(ModelConstruction::CreateFromPositionsAndFaces(cylinder.positions, cylinder.faces));
    ASSERT_NE(model, nullptr);
    const std::vector<Vector3> normals = VectorOf<Vector3>(ModelledMesh::GetMesh(*model)->get_normals());
    ASSERT_EQ(normals.size(), cylinder.positions.size());
    // The winding decides the sign once for the whole model.
    const Vector3 first = ZuvEvovado::MeshCompiler::FaceNormal(cylinder.positions, model->Faces()[0]);
    // The first side quad spans 0 to 15 degrees, so its outward normal is about (0.99, 0, 0.13)
    // and x + z is positive. A negative sum means that the winding turns the sides inwards.
    const float sign = first.x + first.z > 0 ? 1.0f : -1.0f;
    for (std::size_t v = 0; v < normals.size(); ++v)
    {
        const Vector3 p = cylinder.positions[v];
        // The radius is 1, so a side vertex with its y dropped is already the unit radial normal.
        // A rim vertex of a cap at the same place must still point along y, which shows that
        // smoothing does not leak from the sides into the caps.
        const Vector3 expected =
            cylinder.side[v] ? Vector3{sign * p.x, 0, sign * p.z} : Vector3{0, p.y > 0 ? 1.0f : -1.0f, 0};
        // A cap is flat whichever way its winding turns it.
        const bool near = Near(normals[v], expected, 1e-3f) ||
                          (!cylinder.side[v] && Near(normals[v], Vector3{0, -expected.y, 0}, 1e-3f));
        EXPECT_TRUE(near) << v;
    }
    // NormalsForModel reads the mesh's normals while they fit, and computes the same otherwise.
    EXPECT_EQ(ModelledMesh::NormalsForModel(*model), normals);
    // An empty list no longer matches the vertex count, which forces the second path: normals
    // computed from the model's faces.
    ModelledMesh::GetMesh(*model)->set_normals(ArrayOf(std::vector<Vector3>()));
    // This path has to give the smoothed result too, so it must honour the smoothing groups and
    // not return plain face normals.
    const std::vector<Vector3> computed = ModelledMesh::NormalsForModel(*model);
    ASSERT_EQ(computed.size(), normals.size());
    for (std::size_t v = 0; v < normals.size(); ++v)
        EXPECT_TRUE(Near(computed[v], normals[v], 1e-4f)) << v;
}

TEST_F(ModelledObjectTest, SettersStoreWhatTheyAreGiven)
{
    EditableMesh* model = Box({0, 0, 0}, {1, 1, 1});
    ASSERT_NE(model, nullptr);
    // Colours one short are replaced by white.
    const std::vector<Color> shortColors(23, Color{1, 0, 0, 1});
    // One colour short of the 24 vertices. The setter takes a pointer, and a null one raises
    // instead of falling back to white.
    ModelConstruction::StoreColors(*model, &shortColors);
    EXPECT_EQ(Channels(model->Data().colors), Channels(std::vector<Color>(24, kWhite)));
    const std::vector<Color> fitting(24, Color{0, 1, 0, 1});
    ModelConstruction::StoreColors(*model, &fitting);
    EXPECT_EQ(Channels(model->Data().colors), Channels(fitting));
    EXPECT_EQ(RaisedClass([&] { ModelConstruction::StoreColors(*model, nullptr); }),
              "NullReferenceException");

    // Null faces are dropped with one logged error naming how many.
    const std::vector<MeshFace> three = {MeshFace(std::make_shared<IndexList>(IndexList{0, 1, 2})),
                                         MeshFace(std::make_shared<IndexList>(IndexList{3, 4, 5}))};
    {
        LogCapture capture;
        // The null sits between two real faces, so the test covers closing a gap and not just
        // trimming the end.
        const std::vector<const MeshFace*> withNull = {&three[0], nullptr, &three[1]};
        ModelConstruction::StoreFaces(*model, withNull);
        EXPECT_EQ(model->Faces().size(), 2u);
        EXPECT_EQ(capture.Count("StoreFaces: dropped 1 null face(s)."), 1u);
        // Drops the captured error, so the count for the next call starts from zero.
        capture.Clear();
        const std::vector<const MeshFace*> none = {&three[0], &three[1]};
        ModelConstruction::StoreFaces(*model, none);
        EXPECT_EQ(capture.Count("StoreFaces"), 0u);
    }

    // Free group numbers.
    std::vector<MeshFace> faces;
    // The texture groups become 1, 2, 4 and the element groups 2, 3, 5. Each set has a gap or a
    // free start for the search below to find.
    for (const std::int32_t g : {1, 2, 4})
    {
        MeshFace face(std::make_shared<IndexList>(IndexList{0, 1, 2}));
        face.m_TextureGroupId = g;
        face.m_ElementGroupId = g + 1;
        faces.push_back(std::move(face));
    }
    ModelConstruction::StoreFaces(*model, std::span<const MeshFace>(faces));
    // The search goes upwards from the given number to the first one no face uses. Texture groups:
    // from 1, both 1 and 2 are taken, giving 3; from 4, the answer is 5. Element groups: 1 is free
    // at once; from 2, both 2 and 3 are taken, giving 4.
    EXPECT_EQ(ModelConstruction::FreeProjectionGroup(*model, 1), 3);
    EXPECT_EQ(ModelConstruction::FreeProjectionGroup(*model, 4), 5);
    EXPECT_EQ(ModelConstruction::FreePartGroup(*model, 1), 1);
    EXPECT_EQ(ModelConstruction::FreePartGroup(*model, 2), 4);
    model->SetFaces({});
    // With no faces the search raises instead of returning the starting number, so callers need at
    // least one face.
    EXPECT_EQ(RaisedClass([&] { (void)ModelConstruction::FreeProjectionGroup(*model, 1); }),
              "ArgumentException");
}

TEST_F(ModelledObjectTest, UvChannelsReadAndStoreByNumber)
{
    EditableMesh* model = Box({0, 0, 0}, {1, 1, 1});
    ASSERT_NE(model, nullptr);
    // Starts with an entry in it, so an empty result proves that the list was cleared and not
    // merely left unfilled.
    std::vector<Vector4> read = {{9, 9, 9, 9}};
    ModelConstruction::ReadUVChannel(*model, 1, &read);
    EXPECT_TRUE(read.empty()) << "no secondary UVs: an empty list";
    ModelConstruction::ReadUVChannel(*model, 2, &read);
    EXPECT_TRUE(read.empty()) << "no UV3";
    ModelConstruction::ReadUVChannel(*model, 0, &read);
    // UV0 holds two components; reading widens them to four with z and w set to 0.
    ASSERT_EQ(read.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(read[i], (Vector4{model->Data().uv0[i].x, model->Data().uv0[i].y, 0, 0}));
    EXPECT_EQ(RaisedClass([&] { ModelConstruction::ReadUVChannel(*model, 0, nullptr); }),
              "NullReferenceException");

    // x carries the vertex number, so an entry that ends up at the wrong place can be recognised.
    std::vector<Vector4> values;
    for (int i = 0; i < 24; ++i)
        values.push_back({static_cast<float>(i), 1, 2, 3});
    // Channels 2 and 3 keep all four components in the model's optional lists. Channel 1 holds the
    // lightmap UVs, and a number outside 1 to 3 falls through to UV0, as 7 does here.
    ModelConstruction::StoreUVChannel(*model, 2, values);
    ModelConstruction::StoreUVChannel(*model, 3, values);
    ModelConstruction::StoreUVChannel(*model, 1, values);
    ModelConstruction::StoreUVChannel(*model, 7, values);
    values[0].x = 100; // the model keeps its own copy
    ASSERT_TRUE(model->Data().uv3.has_value());
    EXPECT_EQ((*model->Data().uv3)[0].x, 0.0f);
    EXPECT_EQ((*model->Data().uv4)[5], (Vector4{5, 1, 2, 3}));
    EXPECT_EQ(model->Data().uv0[5], (Vector2{5, 1})) << "any other number is UV0";
    ModelConstruction::ReadUVChannel(*model, 1, &read);
    ASSERT_EQ(read.size(), 24u);
    // Channel 1 keeps only x and y, so (5, 1, 2, 3) comes back as (5, 1, 0, 0).
    EXPECT_EQ(read[5], (Vector4{5, 1, 0, 0}));
    EXPECT_TRUE(ModelConstruction::HasLightmapUVs(*model));

    // With 23 UVs for 24 vertices, the read raises instead of returning a short list.
    model->Data().uv0.pop_back();
    EXPECT_EQ(RaisedClass([&] { ModelConstruction::ReadUVChannel(*model, 0, &read); }),
              "IndexOutOfRangeException");
}

TEST_F(ModelledObjectTest, ResetEmptiesTheModelAndRaisesOneSelectionEvent)
{
    EditableMesh* model = Box({0, 0, 0}, {1, 1, 1});
    ASSERT_NE(model, nullptr);
    // Fills the UV groups first, so that finding them empty after the reset means something.
    model->Data().uvGroups = ModelConstruction::CopyPositionGroups(*model);
    model->SetSelection({0}, {}, {0, 1});
    // The event takes a function and a context pointer, so the counter passes itself as the
    // context and a static function casts it back.
    struct Counter
    {
        int calls = 0;
        static void Count(void* context, EditableMesh*) { ++static_cast<Counter*>(context)->calls; }
    } counter;
    // Subscribed only after SetSelection, so that the count covers nothing but the reset.
    EditableMesh::SelectionChanged().Add({&Counter::Count, &counter});
    ModelConstruction::ResetModel(*model);
    // The counter lives on the stack, so it has to be unsubscribed before the test ends or the
    // event would keep a dangling context. Removal uses the same function and context pair.
    EditableMesh::SelectionChanged().Remove({&Counter::Count, &counter});
    EXPECT_EQ(counter.calls, 1);
    EXPECT_TRUE(model->Faces().empty());
    EXPECT_TRUE(model->Positions().empty());
    EXPECT_TRUE(model->Data().colors.empty());
    EXPECT_TRUE(ModelConstruction::GetUVGroups(*model).empty());
    EXPECT_FALSE(model->Data().uv3.has_value());
    EXPECT_TRUE(model->SelectedFaces().empty());
    EXPECT_TRUE(model->SelectedVertices().empty());
    EXPECT_EQ(ModelledMesh::GetMesh(*model)->get_vertexCount(), 24) << "the engine mesh is not touched";
}

TEST_F(ModelledObjectTest, CopiesAreDeepAndNamedAfterTheSource)
{
    EditableMesh* source = Box({0, 0, 0}, {1, 1, 1});
    ASSERT_NE(source, nullptr);
    source->get_gameObject()->set_name(scripting::StringNew("Crate"));
    // Face 2 is the +y side and owns vertices 8 to 11. One red face makes the colours differ from
    // the default white, so a copy that forgot them would be noticed.
    ModelConstruction::PaintFace(*source, source->Faces()[2], Color{1, 0, 0, 1});
    EditableMesh* copy = Keep(ModelConstruction::CreateCopy(*source));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(NameOf(copy->get_gameObject()), "Crate (copy)");
    EXPECT_EQ(copy->Data().positions, source->Data().positions);
    EXPECT_EQ(Channels(copy->Data().colors), Channels(source->Data().colors));
    ASSERT_EQ(copy->Faces().size(), source->Faces().size());
    for (std::size_t f = 0; f < copy->Faces().size(); ++f)
    {
        // Different addresses with equal contents: the copy owns its index lists, so editing one
        // model's faces cannot change the other's.
        EXPECT_NE(copy->Faces()[f].Indexes().get(), source->Faces()[f].Indexes().get());
        EXPECT_EQ(*copy->Faces()[f].Indexes(), *source->Faces()[f].Indexes());
    }
    ASSERT_EQ(copy->SharedVertices().size(), source->SharedVertices().size());
    EXPECT_NE(copy->SharedVertices()[0].GetArray().get(), source->SharedVertices()[0].GetArray().get());
    // The copy also has an engine mesh of its own, so rebuilding one model leaves the other's mesh
    // alone.
    EXPECT_NE(ModelledMesh::GetMesh(*copy), ModelledMesh::GetMesh(*source));
    EXPECT_EQ(Channels(VectorOf<Color>(ModelledMesh::GetMesh(*copy)->get_colors())),
              Channels(source->Data().colors));
    // Painting: every vertex of the face, nothing else.
    for (std::int32_t v = 0; v < 24; ++v)
        EXPECT_EQ(Rgba(source->Data().colors[static_cast<std::size_t>(v)]),
                  Rgba((v >= 8 && v < 12) ? (Color{1, 0, 0, 1}) : kWhite))
            << v;

    const std::size_t before = LiveModels();
    // 23 colours for 24 vertices make the source inconsistent. The copy has to fail as a whole and
    // not leave a half-made object behind.
    source->Data().colors.pop_back();
    EXPECT_EQ(RaisedClass([&] { (void)ModelConstruction::CreateCopy(*source); }), "ArgumentException");
    EXPECT_EQ(LiveModels(), before);
}

TEST_F(ModelledObjectTest, RecordsSplitIntoTheModelAndOptionallyTheMesh)
{
    EditableMesh* described = Box({0, 0, 0}, {1, 1, 1});
    ASSERT_NE(described, nullptr);
    const std::vector<ZuvEvovado::ModelVertex> records =
        ZuvEvovado::FromMesh(ModelledMesh::GetMesh(*described)).value();
    ASSERT_EQ(records.size(), 24u);
    // The last argument would supply shared-vertex groups; null makes the factory derive them from
    // the positions.
    EditableMesh* model = Keep(ModelConstruction::CreateFromVertexRecords(
        records, std::vector<MeshFace>(described->Faces().begin(), described->Faces().end()), nullptr));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Data().positions, described->Data().positions);
    // The 24 vertices lie on 8 corners, three at each, so coinciding vertices form one group per
    // corner.
    EXPECT_EQ(model->SharedVertices().size(), 8u) << "groups built from the positions";
    EXPECT_EQ(ModelledMesh::GetMesh(*model)->get_vertexCount(), 24);

    // Into the mesh as well: the records' channels replace the mesh's.
    std::vector<ZuvEvovado::ModelVertex> moved = records;
    for (ZuvEvovado::ModelVertex& v : moved)
        v.position = v.position + Vector3{0, 10, 0};
    // The flag asks for the engine mesh to be written as well, so no separate rebuild is needed
    // before reading it back.
    ModelConstruction::StoreVertexRecords(*model, moved, true);
    const std::vector<Vector3> written = VectorOf<Vector3>(ModelledMesh::GetMesh(*model)->get_vertices());
    ASSERT_EQ(written.size(), 24u);
    // Vertex 3 is the corner (1, 1, 1) of the +x side, so both the mesh and the model have to hold
    // (1, 11, 1).
    EXPECT_EQ(written[3], moved[3].position);
    EXPECT_EQ(model->Data().positions[3], moved[3].position);
    // An empty record list raises before the model is touched, so the old data stays whole.
    EXPECT_EQ(RaisedClass([&] { ModelConstruction::StoreVertexRecords(*model, {}, true); }),
              "IndexOutOfRangeException");
    EXPECT_EQ(model->Data().positions.size(), 24u) << "nothing changed before the failure";
}

TEST_F(ModelledObjectTest, DetachingGivesTheObjectItsOwnFacesAndMesh)
{
    EditableMesh* model = Box({0, 0, 0}, {1, 1, 1});
    ASSERT_NE(model, nullptr);
    Mesh* shared = ModelledMesh::GetMesh(*model);
    // Holding this reference keeps the old list alive, so the new list cannot be given the same
    // address and the pointer comparison below stays meaningful.
    const ZuvEvovado::IndexArray firstIndexes = model->Faces()[0].Indexes();
    ModelledMesh::DetachSharedData(*model);
    Mesh* own = ModelledMesh::GetMesh(*model);
    ASSERT_NE(own, nullptr);
    Track(reinterpret_cast<ScriptingObjectPtr>(own));
    // After detaching, the model no longer refers to the first mesh, so it is tracked separately
    // from the new one.
    Track(reinterpret_cast<ScriptingObjectPtr>(shared));
    EXPECT_NE(own, shared);
    EXPECT_NE(model->Faces()[0].Indexes().get(), firstIndexes.get());
    EXPECT_EQ(*model->Faces()[0].Indexes(), *firstIndexes);
    EXPECT_EQ(own->get_vertexCount(), 24);
    // The name is made from this object's ID, which is what CheckMesh looks at to tell whose mesh
    // it is.
    EXPECT_EQ(NameOf(own), "ModelledMesh-" + std::to_string(model->get_id()));
}

TEST_F(ModelledObjectTest, TheDestroyHookDoesNothingInAPlayer)
{
    EditableMesh* model = Box({0, 0, 0}, {1, 1, 1});
    ASSERT_NE(model, nullptr);
    struct Counter
    {
        int calls = 0;
        static void Count(void* context, EditableMesh*) { ++static_cast<Counter*>(context)->calls; }
    } counter;
    EditableMesh::DestroyingEvent().Add({&Counter::Count, &counter});
    // Tries both values of the flag: neither may raise the event or destroy the mesh.
    for (const bool keep : {false, true})
    {
        model->m_KeepMeshOnDestroy = keep;
        ModelledMesh::OnDestroyHook(*model);
        EXPECT_EQ(counter.calls, 0);
        EXPECT_TRUE(RazezAraruz::Object::op_Implicit(ModelledMesh::GetMesh(*model))) << keep;
    }
    // Unsubscribed before the counter goes out of scope, since the event holds its address.
    EditableMesh::DestroyingEvent().Remove({&Counter::Count, &counter});
}

TEST_F(ModelledObjectTest, AWakingModelGetsItsMeshRepaired)
{
    ::GameObject* object = NewGameObject("woken");
    core::string error;
    // The filter and the renderer have to be in place before the script is added, because the
    // script builds its mesh as it wakes and needs somewhere to put it.
    ASSERT_NE(AddComponentByName(*object, "MeshFilter", &error), nullptr) << error.c_str();
    ASSERT_NE(AddComponentByName(*object, "MeshRenderer", &error), nullptr) << error.c_str();
    ::MonoBehaviour* behaviour = AddScript(*object, EditableMesh::ManagedClass());
    // This model does not come from a factory and never passes through Keep, so its script record
    // is tracked by hand.
    Track(static_cast<::Object*>(FindMonoScriptByClass(EditableMesh::ManagedClass())));
    ASSERT_NE(behaviour, nullptr);
    auto* model = static_cast<EditableMesh*>(behaviour->GetInstance());
    Mesh* mesh = ModelledMesh::GetMesh(*model);
    ASSERT_NE(mesh, nullptr) << "no mesh at wake: one was built";
    EXPECT_EQ(NameOf(mesh), "ModelledMesh-" + std::to_string(model->get_id()));
    // The model has no positions yet, so the mesh built at wake exists and is named but is empty.
    EXPECT_EQ(mesh->get_vertexCount(), 0);
}

TEST_F(ModelledObjectTest, SmoothingByAngleStartsFromTheModelsNormals)
{
    // Two quads meeting at a right angle along x = 1 (vertices 1, 3 and 4, 6 coincide).
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                            {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    std::vector<MeshFace> faces;
    // The second quad starts at vertex 4; both use the same triangle pattern as the quad-point
    // factory.
    for (const std::int32_t o : {0, 4})
        faces.emplace_back(std::make_shared<IndexList>(IndexList{o, o + 1, o + 2, o + 1, o + 3, o + 2}));
    struct Case
    {
        std::int32_t groupBefore;
        bool flatNormals; // the engine mesh's normals all (0, 1, 0) before the call
        bool joined;
    };
    // A face that had a group: the engine normals (smoothed by it) are dropped and recomputed from
    // the group-less faces, so the right angle stays hard. No face with a group: the engine mesh's
    // normals are used as they are; flat ones make the edge soft.
    const Case cases[] = {{7, false, false}, {7, true, false}, {0, false, false}, {0, true, true}};
    for (const Case& c : cases)
    {
        // The face list is reused from case to case, so the group has to be set again each time.
        for (MeshFace& face : faces)
            face.SetSmoothGroup(c.groupBefore);
        EditableMesh* model = Keep(ModelConstruction::CreateFromPositionsAndFaces(positions, faces));
        ASSERT_NE(model, nullptr);
        Mesh* mesh = ModelledMesh::GetMesh(*model);
        if (c.flatNormals)
            mesh->set_normals(ArrayOf(std::vector<Vector3>(8, Vector3{0, 1, 0})));
        // These pointers refer to the model's own face list, so that list must not be resized
        // while they are in use.
        std::vector<MeshFace*> all = {&model->Faces()[0], &model->Faces()[1]};
        LogCapture capture;
        // The limit is 30 degrees. The real faces meet at 90, which is too sharp to join, while
        // the planted flat normals are 0 degrees apart and so join the faces.
        ZuvEvovado::SmoothGrouping::SmoothFacesByAngle(*model, all, 30.0f, nullptr);
        EXPECT_TRUE(capture.entries().empty()) << c.groupBefore;
        const std::int32_t a = model->Faces()[0].SmoothGroup();
        const std::int32_t b = model->Faces()[1].SmoothGroup();
        if (c.joined)
        {
            EXPECT_EQ(a, b) << c.groupBefore;
            // Sharing group 0 would not count as joined, since 0 means no smoothing.
            EXPECT_NE(a, 0);
        }
        else
        {
            EXPECT_EQ(a, 0) << c.groupBefore << " " << c.flatNormals;
            EXPECT_EQ(b, 0);
        }
        if (c.groupBefore != 0)
        {
            // The call does not write the recomputed normals back, so the mesh has none until
            // something refreshes it.
            EXPECT_TRUE(VectorOf<Vector3>(mesh->get_normals()).empty()) << "the engine normals were dropped";
        }
    }
}

TEST_F(ModelledObjectTest, AModelWithoutAFilterOrRendererFailsAsAMissingObject)
{
    ::GameObject* object = NewGameObject("bare");
    ::MonoBehaviour* behaviour = AddScript(*object, EditableMesh::ManagedClass());
    Track(static_cast<::Object*>(FindMonoScriptByClass(EditableMesh::ManagedClass())));
    // The script can still be added to a bare object; the failure comes only when the model's
    // operations need the missing components.
    ASSERT_NE(behaviour, nullptr);
    auto* model = static_cast<EditableMesh*>(behaviour->GetInstance());
    const std::vector<Vector3> points = BoxPoints({0, 0, 0}, {1, 1, 1});
    // Uses the initialiser directly, because the tests' other models come from factories, whose
    // objects already have a renderer and a mesh.
    EXPECT_EQ(RaisedClass([&] { ModelConstruction::InitFromQuadPoints(*model, &points); }),
              "NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { ModelledMesh::VerifyOnLoad(*model); }), "NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { ModelledMesh::UpdateColors(*model); }), "NullReferenceException");
}
} // namespace
} // namespace zuvevovadotests
