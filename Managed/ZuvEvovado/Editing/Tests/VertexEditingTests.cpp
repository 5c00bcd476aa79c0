// Vertex editing on the engine: world positions, moves that carry every coincident vertex once,
// world-grid snapping (all axes, moving axes only, steps too small to snap), the caller's group
// lookup, whole-group placement and records, the face of a triangle, and bad indices and groups
// refused before anything changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Editing/VertexEditing.h"
#include "Managed/ZuvEvovado/Model/ModelArrays.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::GroupArray;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::ModelledMesh;
using ZuvEvovado::VertexEditing;

// The initializer makes the call at start-up, before any fixture builds a model; nothing reads the
// variable.
[[maybe_unused]] const bool g_PhysicsLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

// The comparison includes the tolerance itself, so a tolerance of 0 asks for equal components and
// still accepts them. A not-a-number component never compares as the same.
bool Same(Vector3 a, Vector3 b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

class VertexEditingTest : public ModelFixture
{
protected:
    // A cube of side 2 about the origin: 24 vertices, three at each corner.
    EditableMesh* Cube()
    {
        const std::vector<Vector3> points = BoxPoints({0, 0, 0}, {1, 1, 1});
        EditableMesh* model = Keep(ModelConstruction::CreateFromQuadPoints(&points));
        // An EXPECT does not stop the test, and an ASSERT cannot be used in a function that
        // returns a value, so callers check the pointer again before using it.
        EXPECT_NE(model, nullptr);
        return model;
    }
    // Finds every vertex lying exactly on the corner, in ascending index order. On the fresh cube
    // that is three, one for each face that meets there; a vertex that has moved even slightly is
    // no longer found.
    static IndexList At(EditableMesh& model, Vector3 corner)
    {
        IndexList found;
        const auto positions = model.Positions();
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (Same(positions[i], corner, 0.0f))
                found.push_back(static_cast<std::int32_t>(i));
        return found;
    }
    // Takes a copy by value, so a later edit of the model cannot change the state it is compared
    // with.
    static std::vector<Vector3> Copy(EditableMesh& model)
    {
        return std::vector<Vector3>(model.Positions().begin(), model.Positions().end());
    }
    // Reads the engine mesh and not the model's own arrays. Comparing it with Copy tells whether
    // an edit also reached the mesh or stayed in the model.
    static std::vector<Vector3> MeshVertices(EditableMesh& model)
    {
        return ZuvEvovado::modelarrays::VectorOf<Vector3>(ModelledMesh::GetMesh(model)->get_vertices());
    }
    // Sizes are compared first, so lists of different length are unequal and the loop never reads
    // past the shorter one.
    static bool SameList(const std::vector<Vector3>& a, const std::vector<Vector3>& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i], 0.0f))
                return false;
        return true;
    }
    // Moves one vertex of the (1, 1, 1) corner; every vertex then at the arrival point.
    static std::vector<Vector3> Arrivals(EditableMesh& model, const IndexList& corner)
    {
        // Reads the positions as they stand at the call, in the order of the given indices, so a
        // test makes its move first and then asks.
        std::vector<Vector3> out;
        for (const std::int32_t i : corner)
            out.push_back(model.Positions()[static_cast<std::size_t>(i)]);
        return out;
    }
};

class VertexEditingWarmUp : public enginetests::WarmUpRun<VertexEditingTest>
{
protected:
    void Exercise() override
    {
        EditableMesh* model = Cube();
        if (model == nullptr)
            return;
        const IndexList one{0};
        VertexEditing::MoveVerticesWorld(*model, one, {0, 0, 0}, 0.5f, false);
        VertexEditing::AssignPositionGroup(*model, 0, ZuvEvovado::ModelVertex(true));
        (void)MeshVertices(*model);
        (void)RaisedClass([&] { VertexEditing::PlacePositionGroup(*model, -1, {0, 0, 0}); });
        // The reset comes last because the calls above need geometry; the final move then meets an
        // emptied model and takes the missing-object path.
        ModelConstruction::ResetModel(*model);
        (void)RaisedClass([&] { VertexEditing::MoveVertices(*model, IndexList{}, {0, 1, 0}); });
    }
};
void WarmUpVertexEditing()
{
    VertexEditingWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_VertexEditingWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpVertexEditing);

TEST_F(VertexEditingTest, ACornerMovesItsThreeCoincidentVerticesOnce)
{
    EditableMesh* model = Cube();
    ASSERT_NE(model, nullptr);
    const IndexList corner = At(*model, {1, 1, 1});
    ASSERT_EQ(corner.size(), 3u);
    const std::vector<Vector3> before = Copy(*model);
    // The same vertex twice and a second one of the corner still move the corner once.
    const IndexList given{corner[0], corner[0], corner[2]};
    // The offset here is in the model's own space. Three indices are given for one corner, and it
    // must still go from y = 1 to y = 2; moving the group once per index would end at y = 4.
    VertexEditing::MoveVertices(*model, given, {0, 1, 0});
    const std::vector<Vector3> after = Copy(*model);
    for (std::size_t i = 0; i < after.size(); ++i)
    {
        // Every vertex is checked, so a move that leaks into a neighbouring corner fails as
        // clearly as one that misses a corner vertex.
        const bool inCorner =
            std::find(corner.begin(), corner.end(), static_cast<std::int32_t>(i)) != corner.end();
        const Vector3 expected = inCorner ? Vector3{1, 2, 1} : before[i];
        EXPECT_TRUE(Same(after[i], expected, 0.0f)) << "vertex " << i;
    }
    EXPECT_TRUE(SameList(MeshVertices(*model), after)) << "the engine mesh's vertex channel is written";

    // The world form through a rotated, scaled and moved object: the offset is a world direction.
    model->get_transform()->set_position({3, 0, 0});
    model->get_transform()->set_localScale({2, 2, 2});
    // One world unit is half a local unit at scale 2, so the corner's local y goes from 2 to 2.5.
    // The object's position must not enter into it, because an offset is a direction and not a
    // point.
    VertexEditing::MoveVerticesWorld(*model, IndexList{corner[1]}, {0, 1, 0});
    for (const Vector3 p : Arrivals(*model, corner))
        EXPECT_TRUE(Same(p, {1, 2.5f, 1})) << p.y;
    // Results follow the order of the given indices: the corner first, then vertex 0. The corner's
    // local (1, 2.5, 1) becomes (3 + 2 * 1, 2 * 2.5, 2 * 1) = (5, 5, 2).
    const std::vector<Vector3> world = VertexEditing::WorldPositions(*model, IndexList{corner[0], 0});
    ASSERT_EQ(world.size(), 2u);
    EXPECT_TRUE(Same(world[0], {5, 5, 2}));
    const Vector3 zero = model->Positions()[0];
    EXPECT_TRUE(Same(world[1], {3 + 2 * zero.x, 2 * zero.y, 2 * zero.z}));
    // Without an index list, every vertex is returned in model order, so entry i belongs to
    // position i.
    const std::vector<Vector3> all = VertexEditing::WorldPositions(*model);
    ASSERT_EQ(all.size(), model->Positions().size());
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        const Vector3 p = model->Positions()[i];
        EXPECT_TRUE(Same(all[i], {3 + 2 * p.x, 2 * p.y, 2 * p.z})) << i;
    }
}

// The moved corner arrives at world (x, 1.3, 1) on an object raised by 0.3; step 0.5.
struct SnapCase
{
    // Added to the corner's world x of 1, so 0.25 makes it arrive at 1.25 before any snapping.
    float offsetX;
    // Only the size matters, not the sign; zero or a size no larger than the epsilon turns
    // snapping off.
    float step;
    // When true, an axis with a zero offset keeps its coordinate even if it lies off the grid;
    // when false, all three axes are rounded.
    bool movingAxesOnly;
    Vector3 expectedWorld;
};

TEST_F(VertexEditingTest, SnappingRoundsTheMovedVerticesInWorldSpace)
{
    const float tiny = RazezAraruz::Mathf::Epsilon;
    const SnapCase cases[] = {
        {0.25f, 0.5f, false, {1.0f, 1.5f, 1.0f}},  // 1.25 / 0.5 = 2.5 -> 2; 1.3 -> 1.5
        {0.75f, 0.5f, false, {2.0f, 1.5f, 1.0f}},  // 1.75 / 0.5 = 3.5 -> 4
        {0.25f, 0.5f, true, {1.0f, 1.3f, 1.0f}},   // only x moves, so only x snaps
        {0.2f, 0.5f, true, {1.0f, 1.3f, 1.0f}},    // 1.2 -> 1.0
        {0.25f, -0.5f, false, {1.0f, 1.5f, 1.0f}}, // a negative step snaps alike
        {0.25f, 0.0f, false, {1.25f, 1.3f, 1.0f}}, // no snapping
        {0.25f, tiny, false, {1.25f, 1.3f, 1.0f}}, // a step at the epsilon does not snap
        {0.25f, -tiny, false, {1.25f, 1.3f, 1.0f}},
    };
    for (const SnapCase& c : cases)
    {
        // Each case gets a fresh cube, so offsets do not add up from one row to the next.
        EditableMesh* model = Cube();
        ASSERT_NE(model, nullptr);
        // The lift separates world from local rounding. The corner's local y of 1 is already a
        // multiple of 0.5 and would stay put, while its world y of 1.3 must become 1.5.
        model->get_transform()->set_position({0, 0.3f, 0});
        const IndexList corner = At(*model, {1, 1, 1});
        const IndexList other = At(*model, {-1, -1, -1});
        const Vector3 otherBefore = model->Positions()[static_cast<std::size_t>(other[0])];
        // Only one vertex of the corner is given; the check below covers all three, so snapping
        // must place the whole group alike and leave no gap between the faces.
        VertexEditing::MoveVerticesWorld(*model, IndexList{corner[0]}, {c.offsetX, 0, 0}, c.step,
                                         c.movingAxesOnly);
        const std::vector<Vector3> world = VertexEditing::WorldPositions(*model, corner);
        for (const Vector3 w : world)
            EXPECT_TRUE(Same(w, c.expectedWorld)) << "offset " << c.offsetX << " step " << c.step << ": ("
                                                  << w.x << ", " << w.y << ", " << w.z << ")";
        // The opposite corner is at world y = -0.7, off the grid, and would become -0.5 if
        // snapping touched vertices that were not moved.
        EXPECT_TRUE(Same(model->Positions()[static_cast<std::size_t>(other[0])], otherBefore, 0.0f));
        EXPECT_TRUE(SameList(MeshVertices(*model), Copy(*model)));
    }
}

TEST_F(VertexEditingTest, SnapPerAxisLeavesAxesWithoutAStep)
{
    // x is 1.25 / 0.5 = 2.5, which goes to the even 2 and gives 1.0; z is -2.5 and goes to the
    // even -2. Each axis uses its own step.
    const Vector3 r = VertexEditing::SnapPerAxis({1.25f, 1.3f, -2.5f}, {0.5f, 0.00005f, 1.0f});
    EXPECT_FLOAT_EQ(r.x, 1.0f);
    EXPECT_FLOAT_EQ(r.y, 1.3f);
    EXPECT_FLOAT_EQ(r.z, -2.0f);
    // y is 0.74 / 0.5 = 1.48, which rounds to 1 and gives 0.5. The zero step on z must be skipped
    // and not divided by, since the division would turn 7 into not-a-number.
    const Vector3 s = VertexEditing::SnapPerAxis({3.5f, 0.74f, 7.0f}, {1.0f, 0.5f, 0.0f});
    EXPECT_FLOAT_EQ(s.x, 4.0f);
    EXPECT_FLOAT_EQ(s.y, 0.5f);
    EXPECT_FLOAT_EQ(s.z, 7.0f);
}

TEST_F(VertexEditingTest, TheCallersLookupFindsTheGroups)
{
    EditableMesh* model = Cube();
    ASSERT_NE(model, nullptr);
    const IndexList top = At(*model, {1, 1, 1});
    const IndexList bottom = At(*model, {-1, -1, -1});
    const std::int32_t bottomGroup = ZuvEvovado::GroupIndexOf(model->SharedVertices(), bottom[0]);
    // The number goes into the lookup below as a real group, so a failed search has to stop the
    // test here.
    ASSERT_GE(bottomGroup, 0);
    // The lookup sends a vertex of the top corner to the bottom corner's group.
    ZuvEvovado::SharedIndexMap lookup;
    // The pairing is deliberately crossed: the model's own groups would move the top corner, so
    // the outcome shows which source was used.
    lookup.Add(top[0], bottomGroup);
    // The given vertex belongs to the top corner, yet the bottom corner moves down from y = -1 to
    // -2 and the top one stays. A supplied lookup therefore replaces the model's own groups.
    VertexEditing::MoveVerticesWorld(*model, IndexList{top[0]}, {0, -1, 0}, 0.0f, false, &lookup);
    for (const Vector3 p : Arrivals(*model, bottom))
        EXPECT_TRUE(Same(p, {-1, -2, -1}));
    for (const Vector3 p : Arrivals(*model, top))
        EXPECT_TRUE(Same(p, {1, 1, 1}, 0.0f));
    // A vertex the lookup does not hold is refused before anything moves.
    const std::vector<Vector3> before = Copy(*model);
    // top[1] has a group in the model but no entry in the lookup. The call must raise and not fall
    // back to the model's groups.
    EXPECT_EQ(
        RaisedClass(
            [&] {
                VertexEditing::MoveVerticesWorld(*model, IndexList{top[1]}, {0, 1, 0}, 0.0f, false, &lookup);
            }),
        "KeyNotFoundException");
    EXPECT_TRUE(SameList(Copy(*model), before));
}

TEST_F(VertexEditingTest, GroupsArePlacedAndAssignedWhole)
{
    EditableMesh* model = Cube();
    ASSERT_NE(model, nullptr);
    const IndexList corner = At(*model, {1, 1, 1});
    const std::int32_t group = ZuvEvovado::GroupIndexOf(model->SharedVertices(), corner[0]);
    // Takes a group number, not a vertex index, and sets an absolute position in the model's
    // space, whatever the members' positions were before.
    VertexEditing::PlacePositionGroup(*model, group, {4, 5, 6});
    for (const Vector3 p : Arrivals(*model, corner))
        EXPECT_TRUE(Same(p, {4, 5, 6}, 0.0f));
    EXPECT_TRUE(SameList(MeshVertices(*model), Copy(*model)));

    // Taken after the placement, so the mesh holds (4, 5, 6) for this corner. The last check
    // compares with this copy to show that assigning a record leaves the mesh at those older
    // values.
    const std::vector<Vector3> meshBefore = MeshVertices(*model);
    ZuvEvovado::ModelVertex record(true);
    record.position = {7, 8, 9};
    record.color = Color{0.25f, 0.5f, 0.75f, 1.0f};
    // The whole record goes to each member of the group, so position and colour are both checked
    // on all three vertices.
    VertexEditing::AssignPositionGroup(*model, group, record);
    for (const std::int32_t i : corner)
    {
        EXPECT_TRUE(Same(model->Positions()[static_cast<std::size_t>(i)], {7, 8, 9}, 0.0f));
        // The size is asserted before the read, because a colour array shorter than the positions
        // would otherwise be read past its end.
        ASSERT_LT(static_cast<std::size_t>(i), model->Data().colors.size());
        EXPECT_FLOAT_EQ(model->Data().colors[static_cast<std::size_t>(i)].g, 0.5f);
    }
    // The search is for exact positions, so finding all three vertices again means that this
    // corner did not shift at all.
    const IndexList other = At(*model, {-1, -1, -1});
    EXPECT_EQ(other.size(), 3u) << "the other corners keep their positions";
    EXPECT_TRUE(SameList(MeshVertices(*model), meshBefore)) << "records are stored without writing the mesh";
}

TEST_F(VertexEditingTest, TheFaceOfATriangle)
{
    EditableMesh* model = Cube();
    ASSERT_NE(model, nullptr);
    const std::size_t which = 3;
    // A quad face holds six indices, three for each of its two triangles, so entries 3 to 5 are
    // the second triangle.
    const IndexList& indexes = *model->Faces()[which].Indexes();
    // The second triangle of the face, given in another order among other indices.
    const IndexList given{99, indexes[5], indexes[3], indexes[4]};
    MeshFace* face = nullptr;
    std::int32_t index = -1;
    EXPECT_TRUE(VertexEditing::FindFaceOfTriangle(*model, given, face));
    // Comparing addresses shows that the result points at the model's own face and not at a copy,
    // so it is tied to the model's face list.
    EXPECT_EQ(face, &model->Faces()[which]);
    EXPECT_TRUE(VertexEditing::FindFaceIndexOfTriangle(*model, given, index));
    EXPECT_EQ(index, static_cast<std::int32_t>(which));

    // One vertex from each of three faces: no single triangle holds them.
    const IndexList spread{(*model->Faces()[0].Indexes())[0], (*model->Faces()[1].Indexes())[1],
                           (*model->Faces()[2].Indexes())[2]};
    // Both outputs still hold the results of the successful searches above. A failed search must
    // overwrite them with null and -1, so a caller never keeps an old face.
    EXPECT_FALSE(VertexEditing::FindFaceOfTriangle(*model, spread, face));
    EXPECT_EQ(face, nullptr);
    EXPECT_FALSE(VertexEditing::FindFaceIndexOfTriangle(*model, spread, index));
    EXPECT_EQ(index, -1);
}

// A group naming a vertex past the positions, listed after good ones: the move, the placement and
// the record assignment all raise before any position changes, and the engine mesh stays as it was.
TEST_F(VertexEditingTest, BadIndicesAndGroupsAreRefusedBeforeAnyChange)
{
    EditableMesh* model = Cube();
    ASSERT_NE(model, nullptr);
    const IndexList corner = At(*model, {1, 1, 1});
    // Works on a copy of the groups, which has no effect on the model until it is stored back
    // below.
    GroupArray groups = ModelConstruction::CopyPositionGroups(*model);
    const std::int32_t group = ZuvEvovado::GroupIndexOf(groups, corner[0]);
    ASSERT_GE(group, 0);
    IndexList members = groups[static_cast<std::size_t>(group)].ToList();
    // With 24 positions this adds index 29, while the last valid one is 23. It goes after the
    // three good members, so code that checked each index just before writing it would move three
    // vertices and only then raise.
    members.push_back(static_cast<std::int32_t>(model->Positions().size()) + 5);
    groups[static_cast<std::size_t>(group)] =
        ZuvEvovado::SharedVertexGroup(ZuvEvovado::MakeIndexArray(members));
    ModelConstruction::StorePositionGroups(*model, groups);

    // Both snapshots are taken after the damaged groups are stored, so any difference found later
    // comes from a refused call and not from the preparation.
    const std::vector<Vector3> before = Copy(*model);
    const std::vector<Vector3> meshBefore = MeshVertices(*model);
    // Run after the refused calls with the name of what was tried. It compares exactly, so even a
    // partial move or an early write to the mesh is reported against that name.
    const auto unchanged = [&](const char* what)
    {
        EXPECT_TRUE(SameList(Copy(*model), before)) << what << " moved a position";
        EXPECT_TRUE(SameList(MeshVertices(*model), meshBefore)) << what << " wrote the mesh";
    };
    EXPECT_EQ(RaisedClass(
                  [&] {
                      // The given index is valid; the bad one is reached only through its group.
                      // Checking the caller's list alone would therefore not be enough.
                      VertexEditing::MoveVertices(*model, IndexList{corner[0]}, {0, 1, 0});
                  }),
              "IndexOutOfRangeException");
    unchanged("MoveVertices");
    EXPECT_EQ(RaisedClass(
                  [&] {
                      VertexEditing::MoveVerticesWorld(*model, IndexList{corner[1]}, {0, 1, 0});
                  }),
              "IndexOutOfRangeException");
    unchanged("MoveVerticesWorld");
    EXPECT_EQ(RaisedClass(
                  [&] {
                      // Snapping to moving axes is tried separately, since it computes target
                      // positions and must also refuse the group before storing any of them.
                      VertexEditing::MoveVerticesWorld(*model, IndexList{corner[1]}, {0, 1, 0}, 0.5f, true);
                  }),
              "IndexOutOfRangeException");
    unchanged("the snapping move");
    EXPECT_EQ(RaisedClass(
                  [&] {
                      VertexEditing::PlacePositionGroup(*model, group, {9, 9, 9});
                  }),
              "IndexOutOfRangeException");
    unchanged("PlacePositionGroup");
    EXPECT_EQ(RaisedClass(
                  [&] { VertexEditing::AssignPositionGroup(*model, group, ZuvEvovado::ModelVertex(true)); }),
              "IndexOutOfRangeException");
    unchanged("AssignPositionGroup");
    const auto groupCount = static_cast<std::int32_t>(groups.size());
    // These are the numbers just outside the valid range on either side: valid groups run from 0
    // to groupCount - 1.
    for (const std::int32_t bad : {-1, groupCount})
    {
        EXPECT_EQ(RaisedClass(
                      [&] {
                          VertexEditing::PlacePositionGroup(*model, bad, {9, 9, 9});
                      }),
                  "IndexOutOfRangeException");
        EXPECT_EQ(
            RaisedClass([&]
                        { VertexEditing::AssignPositionGroup(*model, bad, ZuvEvovado::ModelVertex(true)); }),
            "IndexOutOfRangeException");
    }
    // The first index is good and the second negative, so a single bad entry makes the whole call
    // raise and no partial list is returned.
    EXPECT_EQ(RaisedClass(
                  [&] {
                      (void)VertexEditing::WorldPositions(*model, IndexList{0, -1});
                  }),
              "IndexOutOfRangeException");
    // One check covers both bad group numbers and the refused read, as none of them may leave a
    // trace in the model or the mesh.
    unchanged("the refused group numbers");
}

TEST_F(VertexEditingTest, AnEmptyModelIsAMissingObject)
{
    EditableMesh* model = Cube();
    ASSERT_NE(model, nullptr);
    // The reset leaves the component in place but takes its geometry away, so the calls below get
    // a live model with nothing to work on.
    ModelConstruction::ResetModel(*model);
    MeshFace* face = nullptr;
    std::int32_t index = 0;
    EXPECT_EQ(RaisedClass(
                  [&] {
                      // The index list is empty, so there is nothing to move, yet the call must
                      // still raise: an emptied model is an error and not a move without effect.
                      VertexEditing::MoveVertices(*model, IndexList{}, {0, 1, 0});
                  }),
              "NullReferenceException");
    // The searches raise here and do not return false, which keeps an emptied model apart from a
    // triangle that is simply not found.
    EXPECT_EQ(RaisedClass(
                  [&] {
                      (void)VertexEditing::FindFaceOfTriangle(*model, IndexList{0, 1, 2}, face);
                  }),
              "NullReferenceException");
    EXPECT_EQ(RaisedClass(
                  [&] {
                      (void)VertexEditing::FindFaceIndexOfTriangle(*model, IndexList{0, 1, 2}, index);
                  }),
              "NullReferenceException");
}
} // namespace
} // namespace zuvevovadotests
