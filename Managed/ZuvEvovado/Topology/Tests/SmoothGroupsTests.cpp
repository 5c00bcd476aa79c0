// Smoothing groups: the numbering rules, the grouping by angle against a union-find over faces
// sharing an edge on a cylinder, stairs and a sphere, the clamped angles, lone faces, numbers in
// use elsewhere, short normals refused before any face changes, and the component's own normals
// taken after the faces were cleared.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <span>
#include <tuple>
#include <vector>

#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Topology/SmoothGrouping.h"
#include "Managed/ZuvEvovado/Topology/Tests/TopologyTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Vector3;
using ZuvEvovado::MeshFace;
using ZuvEvovado::SmoothGrouping;
using ZuvEvovado::SmoothGroupSet;

// Positions and normals in double. They become float when handed to the code under test, so the
// reference grouping works at higher precision than the result it checks.
struct P
{
    double x = 0, y = 0, z = 0;
};

// A model of polygons over numbered corners with positions; every face has vertices of its own.
struct Shape
{
    // Holds the faces and shared groups given to the code under test. Its faces and `polygons`
    // grow together, so index f means the same polygon in both.
    SplitModel model;
    std::vector<P> corners;
    std::vector<std::vector<std::int32_t>> polygons;
    // One position per vertex in the order the polygons were added. This matches the vertex
    // numbers in the faces, so the component tests can use it as the mesh's positions.
    std::vector<P> vertexPositions;

    // Returns the new corner's number. Equal positions are not merged, so polygons meant to share
    // an edge must be given the same numbers.
    std::int32_t Corner(P p)
    {
        corners.push_back(p);
        return static_cast<std::int32_t>(corners.size() - 1);
    }
    // Each id must come from an earlier Corner call, because its position is read here. The ids
    // are moved into `polygons` last, after both other uses.
    void Polygon(std::vector<std::int32_t> ids)
    {
        model.Polygon(ids);
        for (std::int32_t id : ids)
            vertexPositions.push_back(corners[static_cast<std::size_t>(id)]);
        polygons.push_back(std::move(ids));
    }
    // The unit normal of polygon f. A polygon without area has length 0 here and would give no
    // usable normal. For (0,0,0), (1,0,0), (1,0,1), (0,0,1) the sum is (0, -2, 0), so the result
    // is (0, -1, 0). The sign follows the winding, which the grouping ignores because it compares
    // |dot|.
    P FaceNormal(std::size_t f) const
    {
        const std::vector<std::int32_t>& c = polygons[f];
        // Newell's sum: exact for planar polygons, whichever corner comes first.
        P n;
        for (std::size_t i = 0; i < c.size(); ++i)
        {
            const P a = corners[static_cast<std::size_t>(c[i])];
            // The remainder closes the polygon, pairing its last corner with the first.
            const P b = corners[static_cast<std::size_t>(c[(i + 1) % c.size()])];
            n.x += (a.y - b.y) * (a.z + b.z);
            n.y += (a.z - b.z) * (a.x + b.x);
            n.z += (a.x - b.x) * (a.y + b.y);
        }
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        return {n.x / length, n.y / length, n.z / length};
    }
    // Each vertex carries its face's normal.
    std::vector<Vector3> FlatNormals() const
    {
        std::vector<Vector3> normals;
        for (std::size_t f = 0; f < polygons.size(); ++f)
        {
            const P n = FaceNormal(f);
            // The same normal goes to each vertex of the face, so both ends of a shared edge
            // compare alike and the test comes down to the angle between two faces.
            for (std::size_t i = 0; i < polygons[f].size(); ++i)
                normals.push_back(
                    Vector3{static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
        }
        return normals;
    }
};

// Corners 0 to sides - 1 form the lower ring and the next `sides` the upper one. The side quads
// come first, then the bottom and top caps, so with 16 sides the caps are faces 16 and 17.
// Neighbouring sides then differ by 360 / 16 = 22.5 degrees.
Shape Cylinder(int sides)
{
    Shape s;
    for (int i = 0; i < sides; ++i)
    {
        const double a = 2 * M_PI * i / sides;
        s.Corner({std::cos(a), 0, std::sin(a)});
    }
    for (int i = 0; i < sides; ++i)
    {
        const double a = 2 * M_PI * i / sides;
        s.Corner({std::cos(a), 2, std::sin(a)});
    }
    for (int i = 0; i < sides; ++i)
        s.Polygon({i, (i + 1) % sides, sides + (i + 1) % sides, sides + i});
    std::vector<std::int32_t> bottom, top;
    for (int i = 0; i < sides; ++i)
    {
        bottom.push_back(sides - 1 - i);
        top.push_back(sides + i);
    }
    s.Polygon(bottom);
    s.Polygon(top);
    return s;
}

// Steps rising along z: a riser facing -z and a tread split in two halves side by side.
Shape Stairs(int steps)
{
    Shape s;
    std::map<std::tuple<int, int, int>, std::int32_t> ids;
    // Returns the existing number for a grid point already used. Without this, neighbouring
    // polygons would get separate corners and no edge would be shared.
    auto at = [&](int x, int y, int z)
    {
        const auto key = std::make_tuple(x, y, z);
        auto found = ids.find(key);
        if (found != ids.end())
            return found->second;
        const std::int32_t id = s.Corner({double(x), double(y), double(z)});
        ids.emplace(key, id);
        return id;
    };
    for (int k = 0; k < steps; ++k)
    {
        // The riser spans x from 0 to 2 in one edge, while the tread halves end at x = 1. Their
        // corner pairs differ, so a riser shares no edge with any tread and stays alone at any
        // angle. The two halves of a tread do share the edge at x = 1.
        s.Polygon({at(0, k, k), at(2, k, k), at(2, k + 1, k), at(0, k + 1, k)});
        s.Polygon({at(0, k + 1, k), at(1, k + 1, k), at(1, k + 1, k + 1), at(0, k + 1, k + 1)});
        s.Polygon({at(1, k + 1, k), at(2, k + 1, k), at(2, k + 1, k + 1), at(1, k + 1, k + 1)});
    }
    return s;
}

Shape Sphere(int rings, int segments)
{
    Shape s;
    // The pole must be added first, since the formula in `ring` counts from 1.
    const std::int32_t north = s.Corner({0, 1, 0});
    for (int r = 1; r < rings; ++r)
        for (int g = 0; g < segments; ++g)
        {
            const double phi = M_PI * r / rings, theta = 2 * M_PI * g / segments;
            s.Corner({std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)});
        }
    const std::int32_t south = s.Corner({0, -1, 0});
    // Corner g on latitude r, wrapping around the axis. With 11 segments, ring(2, 11) is 1 + 11 +
    // 0 = 12, the same as ring(2, 0), which closes each band.
    auto ring = [&](int r, int g) { return 1 + (r - 1) * segments + (g % segments); };
    for (int g = 0; g < segments; ++g)
        s.Polygon({north, ring(1, g + 1), ring(1, g)});
    // Quads between neighbouring latitudes. For 7 rings and 11 segments r runs from 1 to 5, giving
    // 55 quads beside the 22 triangles at the poles.
    for (int r = 1; r + 1 < rings; ++r)
        for (int g = 0; g < segments; ++g)
            s.Polygon({ring(r, g), ring(r, g + 1), ring(r + 1, g + 1), ring(r + 1, g)});
    for (int g = 0; g < segments; ++g)
        s.Polygon({south, ring(rings - 1, g), ring(rings - 1, g + 1)});
    return s;
}

// Groups by a union-find over faces sharing a corner pair whose normals' |cos| exceeds the
// threshold; faces alone in their set are numbered 0.
std::vector<int> ReferencePartition(const Shape& s, float angle)
{
    // The cosine falls as the angle grows, so a dot product above it means a smaller angle: 60
    // degrees gives 0.5. At 89.999 the threshold is still about 0.000017, enough to keep right
    // angles hard despite rounding.
    const double threshold = std::fabs(std::cos(std::clamp(angle, 0.0f, 89.999f) * 0.017453292f));
    const std::size_t n = s.polygons.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](std::size_t f)
    {
        // Halves the path while climbing: each visited face is pointed at its grandparent, which
        // leaves the root unchanged.
        while (parent[f] != f)
            f = parent[f] = parent[parent[f]];
        return f;
    };
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>> facesOnEdge;
    for (std::size_t f = 0; f < n; ++f)
    {
        const auto& c = s.polygons[f];
        for (std::size_t i = 0; i < c.size(); ++i)
        {
            const std::int32_t a = c[i], b = c[(i + 1) % c.size()];
            // Sorting the two corners gives both directions of an edge the same key.
            facesOnEdge[{std::min(a, b), std::max(a, b)}].push_back(f);
        }
    }
    for (const auto& [edge, faces] : facesOnEdge)
        for (std::size_t i = 0; i < faces.size(); ++i)
            for (std::size_t j = i + 1; j < faces.size(); ++j)
            {
                const P a = s.FaceNormal(faces[i]), b = s.FaceNormal(faces[j]);
                // The comparison is strict. At 0 degrees the threshold is 1, so even the coplanar
                // halves of a stair tread stay apart.
                if (std::fabs(a.x * b.x + a.y * b.y + a.z * b.z) > threshold)
                    parent[root(faces[i])] = root(faces[j]);
            }
    std::vector<std::size_t> size(n, 0);
    for (std::size_t f = 0; f < n; ++f)
        ++size[root(f)];
    std::vector<int> partition(n);
    // The + 1 keeps a region whose root is face 0 distinct from the 0 that marks a lone face.
    for (std::size_t f = 0; f < n; ++f)
        partition[f] = size[root(f)] == 1 ? 0 : static_cast<int>(root(f)) + 1;
    return partition;
}

// Equal up to renaming, with 0 meaning "alone" on both sides and every other number smooth.
::testing::AssertionResult SamePartition(const std::vector<int>& expected, const std::vector<MeshFace>& faces)
{
    // Both directions are needed. If regions 1 and 5 both received group 1, `forward` would accept
    // 1 to 1 and 5 to 1, but `backward` sees group 1 stand for two regions. A region split over
    // two groups is caught by `forward`.
    std::map<int, int> forward, backward;
    for (std::size_t f = 0; f < faces.size(); ++f)
    {
        const int want = expected[f], got = faces[f].SmoothGroup();
        if ((want == 0) != (got == 0))
            return ::testing::AssertionFailure() << "face " << f << ": expected " << want << " got " << got;
        if (got == 0)
            continue;
        if (!SmoothGrouping::IsSoftGroup(got))
            return ::testing::AssertionFailure() << "face " << f << " got the hard number " << got;
        // emplace keeps an entry that is already there, so the test below compares this face with
        // the first one seen of its region and of its group.
        const auto [a, newA] = forward.emplace(want, got);
        const auto [b, newB] = backward.emplace(got, want);
        if (a->second != got || b->second != want)
            return ::testing::AssertionFailure() << "face " << f << " splits or merges regions";
    }
    return ::testing::AssertionSuccess();
}

// Regroups all faces of the shape with caller normals, so no component is needed. The shape's
// faces serve both as the selection and as the source of numbers in use.
void Smooth(Shape& s, float angle, const std::vector<Vector3>& normals)
{
    const std::vector<MeshFace*> faces = s.model.FacePointers();
    SmoothGrouping::SmoothFacesByAngle(s.model.faces, s.model.Groups(), faces, angle, normals);
}

TEST(SmoothGroups, NumberingRules)
{
    const struct
    {
        // The rows take both sides of each border between hard and soft numbers, and a negative
        // one.
        std::int32_t group;
        bool soft;
    } soft[] = {{0, false}, {1, true}, {24, true}, {25, false}, {42, false}, {43, true}, {-1, false}};
    for (const auto& c : soft)
        EXPECT_EQ(SmoothGrouping::IsSoftGroup(c.group), c.soft) << c.group;

    SmoothGroupSet lowRange;
    for (std::int32_t g = 1; g <= 24; ++g)
        lowRange.insert(g);
    SmoothGroupSet lowAnd43 = lowRange;
    lowAnd43.insert(43);
    // A free start is returned as it is. From 24 the search jumps to 43, but a start of 41 can
    // still yield 42. The last two rows fix the upper end: the search stops at 2147483646 and
    // returns it even when it is in use.
    const struct
    {
        std::int32_t start;
        SmoothGroupSet used;
        std::int32_t next;
    } next[] = {
        {24, {24}, 43},
        {41, {41}, 42},
        {1, {}, 1},
        {1, lowRange, 43},
        {1, lowAnd43, 44},
        {30, {30, 43}, 44},
        {2147483646, {2147483646}, 2147483646},
        {2147483645, {2147483645, 2147483646}, 2147483646},
    };
    for (const auto& c : next)
        EXPECT_EQ(SmoothGrouping::NextFreeSmoothGroup(c.start, c.used), c.next) << c.start;

    std::vector<MeshFace> faces(3);
    faces[0].SetSmoothGroup(1);
    faces[1].SetSmoothGroup(2);
    faces[2].SetSmoothGroup(4);
    // The gap at 3 is filled; the result is not the highest number plus one.
    EXPECT_EQ(SmoothGrouping::FirstFreeSmoothGroup(faces), 3);
}

TEST(SmoothGroups, ByAngleMatchesAUnionFindOverSharedEdges)
{
    const float angles[] = {0.0f, 30.0f, 60.0f, 89.999f};
    for (float angle : angles)
    {
        // Built anew for each angle, so no grouping carries over from the angle before.
        Shape shapes[] = {Cylinder(16), Stairs(5), Sphere(7, 11)};
        const char* names[] = {"cylinder", "stairs", "sphere"};
        for (int i = 0; i < 3; ++i)
        {
            Shape& s = shapes[i];
            // Stale numbers from an earlier grouping are cleared first.
            for (std::size_t f = 0; f < s.model.faces.size(); ++f)
                s.model.faces[f].SetSmoothGroup(static_cast<std::int32_t>(f % 3));
            Smooth(s, angle, s.FlatNormals());
            EXPECT_TRUE(SamePartition(ReferencePartition(s, angle), s.model.faces))
                << names[i] << " at " << angle;
        }
    }
    // The cases the shapes are built to show.
    Shape cylinder = Cylinder(16);
    // The sides turn by 22.5 degrees from one to the next, so all 16 join through their
    // neighbours, although sides further apart differ by more than 30 degrees.
    Smooth(cylinder, 30.0f, cylinder.FlatNormals());
    const std::int32_t side = cylinder.model.faces[0].SmoothGroup();
    EXPECT_EQ(side, 1);
    for (std::size_t f = 0; f < 16; ++f)
        EXPECT_EQ(cylinder.model.faces[f].SmoothGroup(), side);
    EXPECT_EQ(cylinder.model.faces[16].SmoothGroup(), 0) << "caps meet the side at 90 degrees";
    EXPECT_EQ(cylinder.model.faces[17].SmoothGroup(), 0);
    Shape stairs = Stairs(3);
    Smooth(stairs, 60.0f, stairs.FlatNormals());
    std::vector<std::int32_t> groups;
    for (const MeshFace& face : stairs.model.faces)
        groups.push_back(face.SmoothGroup());
    // Each step is a riser and two tread halves. The lone risers use up no number, so the treads
    // get 1, 2 and 3 without gaps.
    EXPECT_EQ(groups, (std::vector<std::int32_t>{0, 1, 1, 0, 2, 2, 0, 3, 3}));
}

TEST(SmoothGroups, AnglesClampLoneFacesAndNumbersInUse)
{
    // Two quads hinged along x at 89 degrees, and a lone triangle listed first.
    Shape s;
    // The quads' normals have |dot| = cos 89, about 0.0175. That is above the threshold for 89.5
    // degrees (about 0.0087) and below the one for 60 (0.5).
    const double a = 89.0 * M_PI / 180.0;
    const std::int32_t c0 = s.Corner({0, 0, 0}), c1 = s.Corner({1, 0, 0});
    const std::int32_t c2 = s.Corner({1, 0, 1}), c3 = s.Corner({0, 0, 1});
    const std::int32_t c4 = s.Corner({1, std::sin(a), -std::cos(a)}),
                       c5 = s.Corner({0, std::sin(a), -std::cos(a)});
    const std::int32_t t0 = s.Corner({5, 0, 0}), t1 = s.Corner({6, 0, 0}), t2 = s.Corner({5, 1, 0});
    s.Polygon({t0, t1, t2});
    s.Polygon({c0, c1, c2, c3});
    s.Polygon({c1, c0, c5, c4});
    // Without the clamp, 120 degrees would give |cos| = 0.5 and keep the pair apart; clamped, it
    // joins them. -5 acts as 0, whose threshold of 1 keeps them hard.
    const struct
    {
        float angle;
        std::vector<std::int32_t> groups;
    } cases[] = {
        {120.0f, {0, 1, 1}}, // as 89.999: the lone face's 1 goes to the pair
        {89.5f, {0, 1, 1}},  {60.0f, {0, 0, 0}}, {0.0f, {0, 0, 0}}, {-5.0f, {0, 0, 0}},
    };
    // The same shape is used for all rows, so the 60 degree row also shows that the pair's group 1
    // from the row before is cleared.
    for (const auto& c : cases)
    {
        Smooth(s, c.angle, s.FlatNormals());
        std::vector<std::int32_t> groups;
        for (const MeshFace& face : s.model.faces)
            groups.push_back(face.SmoothGroup());
        EXPECT_EQ(groups, c.groups) << c.angle;
    }

    // Faces outside the selection hold 1 ... 24 (and then 43): the pair gets the next number.
    for (std::int32_t taken : {43, 44})
    {
        Shape outside = s;
        std::vector<MeshFace> all = outside.model.faces;
        for (std::int32_t g = 1; g < taken; ++g)
        {
            // Leaves out the hard numbers 25 to 42. With `taken` 43 the outside faces hold 1 to
            // 24; with 44 they hold 43 as well.
            if (g > 24 && g < 43)
                continue;
            all.emplace_back().SetSmoothGroup(g);
        }
        // Taken after the last emplace_back, because growing the vector could move the faces and
        // leave these pointers dangling.
        std::vector<MeshFace*> selection = {&all[0], &all[1], &all[2]};
        SmoothGrouping::SmoothFacesByAngle(all, outside.model.Groups(), selection, 89.999f,
                                           outside.FlatNormals());
        EXPECT_EQ(all[1].SmoothGroup(), taken);
        EXPECT_EQ(all[2].SmoothGroup(), taken);
        EXPECT_EQ(all[0].SmoothGroup(), 0);
        EXPECT_EQ(all[3].SmoothGroup(), 1) << "faces outside the selection keep their numbers";
    }
}

TEST(SmoothGroups, ShortNormalsAndMissingFacesChangeNothing)
{
    Shape s = Stairs(2);
    // Numbers 5 to 10, all distinct and none of them 0, so a face that was cleared or regrouped
    // would show.
    for (std::size_t f = 0; f < s.model.faces.size(); ++f)
        s.model.faces[f].SetSmoothGroup(static_cast<std::int32_t>(f) + 5);
    std::vector<Vector3> normals = s.FlatNormals();
    // One normal less leaves just the highest vertex uncovered, the narrowest case that must be
    // refused.
    normals.pop_back();
    std::vector<MeshFace*> faces = s.model.FacePointers();
    EXPECT_EQ(
        RaisedClass(
            [&]
            { SmoothGrouping::SmoothFacesByAngle(s.model.faces, s.model.Groups(), faces, 30.0f, normals); }),
        "IndexOutOfRangeException");
    // The null comes after all valid faces, so the numbers can survive only if the whole list is
    // checked before the first face is cleared.
    faces.push_back(nullptr);
    EXPECT_EQ(RaisedClass(
                  [&] {
                      SmoothGrouping::SmoothFacesByAngle(s.model.faces, s.model.Groups(), faces, 30.0f,
                                                         s.FlatNormals());
                  }),
              "NullReferenceException");
    for (std::size_t f = 0; f < s.model.faces.size(); ++f)
        EXPECT_EQ(s.model.faces[f].SmoothGroup(), static_cast<std::int32_t>(f) + 5) << f;

    // A vertex no shared group holds is refused before any face changes, too.
    faces.pop_back();
    ZuvEvovado::GroupArray partial = s.model.Groups();
    partial.pop_back();
    EXPECT_EQ(
        RaisedClass(
            [&]
            { SmoothGrouping::SmoothFacesByAngle(s.model.faces, partial, faces, 30.0f, s.FlatNormals()); }),
        "KeyNotFoundException");
    // Face 0 comes first in the list, ahead of the later faces whose vertices lie in the removed
    // group.
    EXPECT_EQ(s.model.faces[0].SmoothGroup(), 5);

    // IsSoftEdge matches the right edge's ends by shared group, whichever way it runs, and takes
    // opposite normals as aligned.
    const std::vector<Vector3> n = {{1, 0, 0}, {0, 1, 0}, {-2, 0, 0}, {0, 1, 0}};
    // Pairs group 10 with vertex 0 and group 11 with vertex 1. Against `flipped` this compares 0
    // with 2, |-1| = 1, and 1 with 3, also 1. Against `crossed` it compares 0 with 3, which gives
    // 0 and fails.
    const ZuvEvovado::SharedEdgeRecord left(ZuvEvovado::MeshEdge(10, 11), ZuvEvovado::MeshEdge(0, 1));
    // Group 10 is vertex 2 and group 11 vertex 3 on the first right edge, the other way on the second.
    const ZuvEvovado::SharedEdgeRecord flipped(ZuvEvovado::MeshEdge(11, 10), ZuvEvovado::MeshEdge(3, 2));
    const ZuvEvovado::SharedEdgeRecord crossed(ZuvEvovado::MeshEdge(10, 11), ZuvEvovado::MeshEdge(3, 2));
    EXPECT_TRUE(SmoothGrouping::IsSoftEdge(n, left, flipped, 0.5f)) << "0 against 2 (opposite), 1 against 3";
    EXPECT_FALSE(SmoothGrouping::IsSoftEdge(n, left, crossed, 0.5f)) << "0 against 3 is a right angle";
    // Three normals cover vertices 0 to 2, so reading vertex 3 of the right edge must raise.
    EXPECT_EQ(
        RaisedClass(
            [&]
            { (void)SmoothGrouping::IsSoftEdge(std::span<const Vector3>(n).first(3), left, flipped, 0.5f); }),
        "IndexOutOfRangeException");
    // Vertex 0 points the same way as vertex 2, so scaled to unit length it would give a dot
    // product of 1. Taken as zero it gives 0, which is not above the threshold of 0, and the good
    // match at the other end does not help.
    const std::vector<Vector3> tiny = {{0, 1e-6f, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    EXPECT_FALSE(SmoothGrouping::IsSoftEdge(tiny, left, flipped, 0.0f)) << "a vanishing normal is zero";
}

class SmoothGroupsTest : public enginetests::ScriptedEngineTest
{
protected:
    // Adds an object with the mesh component to the scene and returns the component's managed
    // instance. The result is null when the script could not be added, so callers test it before
    // use.
    ZuvEvovado::EditableMesh* AddMesh(const char* name)
    {
        ::GameObject* object = NewGameObject(name);
        ::MonoBehaviour* behaviour = AddScript(*object, ZuvEvovado::EditableMesh::ManagedClass());
        Track(static_cast<::Object*>(FindMonoScriptByClass(ZuvEvovado::EditableMesh::ManagedClass())));
        return behaviour != nullptr ? static_cast<ZuvEvovado::EditableMesh*>(behaviour->GetInstance())
                                    : nullptr;
    }
};

// Runs the whole path once before the first test, so the component's script and the runtime's
// first-use state exist before any test's memory is counted.
class SmoothGroupsWarmUp : public enginetests::WarmUpRun<SmoothGroupsTest>
{
protected:
    void Exercise() override
    {
        // This runs outside a test, so a missing component ends the warm-up quietly; the test
        // itself asserts on it.
        ZuvEvovado::EditableMesh* mesh = AddMesh("warm");
        if (mesh == nullptr)
            return;
        Shape s = Stairs(1);
        std::vector<Vector3> positions;
        for (const P& p : s.vertexPositions)
            positions.push_back(Vector3{float(p.x), float(p.y), float(p.z)});
        mesh->MutablePositions() = positions;
        mesh->SetFaces(s.model.faces);
        std::vector<ZuvEvovado::IndexPair> lookup;
        for (std::size_t g = 0; g < s.model.groupLists.size(); ++g)
            for (std::int32_t v : s.model.groupLists[g])
                lookup.push_back({v, static_cast<std::int32_t>(g)});
        mesh->SetSharedVertices(lookup);
        std::vector<MeshFace*> faces;
        for (MeshFace& face : mesh->Faces())
            faces.push_back(&face);
        // Null normals take the path through the component's own normals, the one the test below
        // uses first.
        SmoothGrouping::SmoothFacesByAngle(*mesh, faces, 30.0f, nullptr);
    }
};
void WarmUpSmoothGroups()
{
    SmoothGroupsWarmUp warm;
    warm.Run();
}
// The initialiser runs during static initialisation and so registers the warm-up before the tests
// start. The value itself is not read.
[[maybe_unused]] const bool g_SmoothGroupsWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpSmoothGroups);

// Without caller normals the component's normals are computed once the faces are cleared: two
// faces at a right angle that shared a group would otherwise see averaged, aligned normals.
TEST_F(SmoothGroupsTest, ComponentNormalsAreTakenAfterTheFacesAreCleared)
{
    ZuvEvovado::EditableMesh* mesh = AddMesh("hinge");
    ASSERT_NE(mesh, nullptr);
    Shape s;
    const std::int32_t c0 = s.Corner({0, 0, 0}), c1 = s.Corner({1, 0, 0}), c2 = s.Corner({1, 0, 1});
    const std::int32_t c3 = s.Corner({0, 0, 1}), c4 = s.Corner({1, 1, 0}), c5 = s.Corner({0, 1, 0});
    const std::int32_t c6 = s.Corner({1, 0, 2}), c7 = s.Corner({0, 0, 2});
    // Two flat quads joined along z = 1 and an upright one on the first quad's edge at z = 0.
    // Corner numbers are shared, so both joints are real shared edges.
    s.Polygon({c0, c1, c2, c3});
    s.Polygon({c1, c0, c5, c4});
    s.Polygon({c3, c2, c6, c7});
    for (MeshFace& face : s.model.faces)
        face.SetSmoothGroup(7);
    std::vector<Vector3> positions;
    for (const P& p : s.vertexPositions)
        positions.push_back(Vector3{float(p.x), float(p.y), float(p.z)});
    mesh->MutablePositions() = positions;
    mesh->SetFaces(s.model.faces);
    std::vector<ZuvEvovado::IndexPair> lookup;
    // Pairs each vertex with its shared group, which tells the component that vertices of
    // different faces lie on one corner.
    for (std::size_t g = 0; g < s.model.groupLists.size(); ++g)
        for (std::int32_t v : s.model.groupLists[g])
            lookup.push_back({v, static_cast<std::int32_t>(g)});
    mesh->SetSharedVertices(lookup);
    std::vector<MeshFace*> faces;
    // Points at the component's faces, not the shape's, because those are the ones to regroup and
    // to check afterwards.
    for (MeshFace& face : mesh->Faces())
        faces.push_back(&face);
    SmoothGrouping::SmoothFacesByAngle(*mesh, faces, 30.0f, nullptr);
    // Once cleared, the flat quads meet with a dot product of 1, above cos 30 = 0.866, and the
    // upright one meets its neighbour with 0.
    EXPECT_EQ(mesh->Faces()[0].SmoothGroup(), 1) << "the flat pair";
    EXPECT_EQ(mesh->Faces()[2].SmoothGroup(), 1);
    EXPECT_EQ(mesh->Faces()[1].SmoothGroup(), 0) << "the upright face";
    EXPECT_EQ(SmoothGrouping::FirstFreeSmoothGroup(*mesh), 2);

    // Caller normals are used as given.
    const std::vector<Vector3> up(positions.size(), Vector3{0, 1, 0});
    SmoothGrouping::SmoothFacesByAngle(*mesh, faces, 30.0f, &up);
    for (const MeshFace& face : mesh->Faces())
        EXPECT_EQ(face.SmoothGroup(), 1);
}
} // namespace
} // namespace zuvevovadotests
