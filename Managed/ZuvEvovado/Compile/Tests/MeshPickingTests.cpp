// Mesh picking: the filters' cases (ties, a ray inside a box, a parallel ray, the triangle list's
// first hit, a hit behind the origin, a miss), every ray form against a brute-force test in double
// precision written here, and the world-ray forms and occlusion on a placed mesh component.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Compile/MeshPicking.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Ray;
using RazezAraruz::Vector3;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::FaceSet;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;
using ZuvEvovado::MeshPicking;
using ZuvEvovado::MeshRayHit;
using ZuvEvovado::RayFaceFilter;

// Stands for no distance limit as a cast's maximum, and is the exact distance the tests expect in
// a miss record.
constexpr float kInf = std::numeric_limits<float>::infinity();

using MeshPickingTest = enginetests::EngineTest;

// Mesh input for the static picking calls. Faces hold indexes into positions, and a face's place
// in faces is the number a hit reports, so the order of Face and Quad calls matters to the
// expected values.
struct Model
{
    std::vector<Vector3> positions;
    std::vector<MeshFace> faces;

    // A face of one or more triangles over new vertices.
    void Face(const std::vector<Vector3>& corners)
    {
        IndexList indexes;
        for (const Vector3& c : corners)
        {
            // The index is taken before the push, so it names the corner about to be added. After
            // one quad has filled positions 0 to 5, the next face starts at index 6. Corners are
            // not shared between faces, even where they coincide.
            indexes.push_back(static_cast<std::int32_t>(positions.size()));
            positions.push_back(c);
        }
        faces.emplace_back(std::make_shared<IndexList>(indexes));
    }
    // A quad (corners in winding order) as two triangles.
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d) { Face({a, b, c, a, c, d}); }
};

// The unit box with outward faces.
Model Box()
{
    Model m;
    const Vector3 p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // The tests use these faces by number: 1 is +z and 3 is +x, so the order of the calls must
    // stay. The winding makes the normals point outward: here the edges (0,1,0) and (1,1,0) give
    // the cross product (0,0,-1).
    m.Quad(p[0], p[3], p[2], p[1]); // -z
    m.Quad(p[4], p[5], p[6], p[7]); // +z
    m.Quad(p[0], p[4], p[7], p[3]); // -x
    m.Quad(p[1], p[2], p[6], p[5]); // +x
    m.Quad(p[0], p[1], p[5], p[4]); // -y
    m.Quad(p[3], p[7], p[6], p[2]); // +y
    return m;
}

bool Cast(const Model& m, Vector3 o, Vector3 dir, MeshRayHit& hit, RayFaceFilter filter, float max = kInf,
          const FaceSet* ignore = nullptr)
{
    // The direction is normalised here so that hit distances and max are in mesh units, whatever
    // length the caller's direction has.
    return MeshPicking::FaceRaycast(o, Vector3::Normalize(dir), m.positions, m.faces, hit, max, filter,
                                    ignore);
}

TEST_F(MeshPickingTest, FiltersTiesAndMissesOfTheNearestHit)
{
    MeshRayHit hit;
    // Two faces over one square at z = 1: the tie goes to the later; ignoring it gives the earlier.
    Model twin;
    twin.Quad({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1});
    twin.Quad({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1});
    // At x 0.3, y 0.6 the ray misses the quad's diagonal x = y, so it crosses one triangle of each
    // face. The distance is 5 - 1 = 4.
    ASSERT_TRUE(Cast(twin, {0.3f, 0.6f, 5}, {0, 0, -1}, hit, RayFaceFilter::FrontFacing));
    EXPECT_EQ(hit.face, 1);
    EXPECT_FLOAT_EQ(hit.distance, 4.0f);
    EXPECT_NEAR(hit.point.x, 0.3f, 1e-6f);
    EXPECT_NEAR(hit.point.y, 0.6f, 1e-6f);
    EXPECT_NEAR(hit.point.z, 1.0f, 1e-6f);
    EXPECT_EQ(hit.normal, (Vector3{0, 0, 1})) << "the triangle normal, not normalised (here unit already)";
    // The set identifies faces by address, so it must point at the elements of twin.faces
    // themselves. Adding a face to twin after this could move them and leave the pointer stale.
    const FaceSet ignoreLater = {&twin.faces[1]};
    ASSERT_TRUE(Cast(twin, {0.3f, 0.6f, 5}, {0, 0, -1}, hit, RayFaceFilter::FrontFacing, kInf, &ignoreLater));
    EXPECT_EQ(hit.face, 0);
    EXPECT_FALSE(Cast(twin, {0.3f, 0.6f, 5}, {0, 0, -1}, hit, RayFaceFilter::BothFacing, 3.5f))
        << "beyond max";

    // Inside a box.
    const Model box = Box();
    // The unequal y and z keep a ray along x off the diagonal y = z of the +x face, so only one of
    // its two triangles is hit.
    const Vector3 inside{0.5f, 0.3f, 0.4f};
    // From inside, the ray leaves through the +x face, whose normal points the same way as the
    // ray. Only FrontFacing rejects that. The -x face lies behind the origin and must not count.
    const struct
    {
        RayFaceFilter filter;
        bool hits;
    } cases[] = {{RayFaceFilter::FrontFacing, false},
                 {RayFaceFilter::BackFacing, true},
                 {RayFaceFilter::None, true},
                 {RayFaceFilter::BothFacing, true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Cast(box, inside, {1, 0, 0}, hit, c.filter), c.hits) << static_cast<int>(c.filter);
        if (c.hits)
        {
            EXPECT_EQ(hit.face, 3) << "the far +x face";
            // The origin is at x = 0.5 and the face at x = 1.
            EXPECT_NEAR(hit.distance, 0.5f, 1e-6f);
        }
        else
        {
            EXPECT_EQ(hit.face, -1);
            EXPECT_EQ(hit.distance, kInf);
            // Multiplying the infinite miss distance by the ray's zero y and z components would
            // give NaN, so the point of a miss must not be computed that way.
            EXPECT_FALSE(std::isnan(hit.point.x) || std::isnan(hit.point.y) || std::isnan(hit.point.z));
        }
    }
    // The list starts with a stale record to show that a call finding nothing empties it. With
    // None this form keeps no hits at all, although the nearest-hit form above accepts the same
    // face under None.
    std::vector<MeshRayHit> hits = {MeshRayHit()};
    EXPECT_FALSE(MeshPicking::FaceRaycastAll(inside, {1, 0, 0}, box.positions, box.faces, hits,
                                             RayFaceFilter::None, nullptr));
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(MeshPicking::FaceRaycastAll(inside, {1, 0, 0}, box.positions, box.faces, hits,
                                            RayFaceFilter::BackFacing, nullptr));
    // Just the +x face passes: the other faces are parallel to the ray or behind its origin.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].face, 3);
    EXPECT_FALSE(MeshPicking::FaceRaycastAll(inside, {1, 0, 0}, box.positions, box.faces, hits,
                                             RayFaceFilter::FrontFacing, nullptr));

    // A ray in the plane of a triangle never hits it.
    Model flat;
    flat.Face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // At y = 0.2 the line runs through the triangle's interior within the plane z = 0. BothFacing
    // rules out the facing filter as the cause of the miss.
    EXPECT_FALSE(Cast(flat, {-1, 0.2f, 0}, {1, 0, 0}, hit, RayFaceFilter::BothFacing));

    // A bad index is refused.
    Model bad;
    bad.Face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The model has positions 0 to 2, so index 3 is the first one out of range.
    bad.faces.back().SetIndexes(std::make_shared<IndexList>(IndexList{0, 1, 3}));
    EXPECT_EQ(RaisedClass(
                  [&] {
                      (void)Cast(bad, {0.2f, 0.2f, 1}, {0, 0, -1}, hit, RayFaceFilter::BothFacing);
                  }),
              "IndexOutOfRangeException");
}

TEST_F(MeshPickingTest, TheTriangleListGivesTheFirstFrontHitInIndexOrder)
{
    // Triangle 0 behind the origin, 1 far ahead, 2 near ahead, all facing +z; the ray goes -z.
    const std::vector<Vector3> p = {{-1, -1, 3}, {1, -1, 3},   {0, 1, 3},   {-1, -1, -5}, {1, -1, -5},
                                    {0, 1, -5},  {-1, -1, -1}, {1, -1, -1}, {0, 1, -1}};
    // Three indexes make one triangle, and in this form hit.face is the triangle's number: indexes
    // 3, 4, 5 are triangle 1.
    const std::vector<std::int32_t> tris = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    MeshRayHit hit;
    ASSERT_TRUE(MeshPicking::TriangleListRaycast({0, 0, 0}, {0, 0, -1}, p, tris, hit));
    EXPECT_EQ(hit.face, 1) << "behind the origin does not count; the first ahead wins over the nearer";
    EXPECT_FLOAT_EQ(hit.distance, 5.0f);
    // The edges (2,0,0) and (1,2,0) give the cross product (0,0,4), so the length shows that the
    // normal is left unnormalised.
    EXPECT_EQ(hit.normal, (Vector3{0, 0, 4}));
    // Seen from behind, nothing passes; the miss record.
    EXPECT_FALSE(MeshPicking::TriangleListRaycast({0, 0, -10}, {0, 0, 1}, p, tris, hit));
    // The record still held the hit from the first cast, so these checks also show that a miss
    // overwrites it.
    EXPECT_EQ(hit.face, -1);
    EXPECT_EQ(hit.distance, kInf);
    EXPECT_EQ(hit.normal, (Vector3{0, 0, 0}));
    // There are nine positions, so 9 is one past the last valid index.
    const std::vector<std::int32_t> outside = {0, 1, 9};
    EXPECT_EQ(RaisedClass(
                  [&] {
                      (void)MeshPicking::TriangleListRaycast({0, 0, 0}, {0, 0, -1}, p, outside, hit);
                  }),
              "IndexOutOfRangeException");

    // The y axis is flipped against the screen height before scaling: (1080 - 80) / 2 = 500. x
    // becomes 100 / 2 = 50, and z passes through unscaled.
    const Vector3 gui = MeshPicking::ScreenToGuiPoint(1080, {100, 80, 5}, 2);
    EXPECT_EQ(gui, (Vector3{50, 500, 5}));
}

// The brute-force reference: Moller-Trumbore in double. A result near an edge, near parallel or
// near the origin is marked unsure, and rays with an unsure triangle are not compared.
struct RefHit
{
    // Both flags can be set on one result: a hit close to an edge is a hit and unsure, so unsure
    // has to be looked at first.
    bool hit = false;
    bool unsure = false;
    double t = 0;
    // Negative when the ray meets the front of the triangle, positive when it meets the back.
    double d = 0; // normal . direction
};

// Solves o + t * dir = a + u * e1 + v * e2 for t, u and v. dir must have unit length for t to be a
// distance that can be compared with the float code's.
RefHit Reference(const Vector3& o, const Vector3& dir, const Vector3& a, const Vector3& b, const Vector3& c)
{
    // Converting the first operand makes the subtraction itself run in double, so the edges carry
    // no float rounding.
    const double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    const double r[3] = {dir.x, dir.y, dir.z};
    auto cross = [](const double* x, const double* y, double* out)
    {
        out[0] = x[1] * y[2] - x[2] * y[1];
        out[1] = x[2] * y[0] - x[0] * y[2];
        out[2] = x[0] * y[1] - x[1] * y[0];
    };
    auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    RefHit result;
    double n[3];
    cross(e1, e2, n);
    result.d = dot(n, r);
    double p[3];
    cross(r, e2, p);
    // By the triple product this equals -d, so the determinant is positive for a front-facing
    // triangle.
    const double det = dot(e1, p);
    const double scale = std::sqrt(dot(n, n));
    // det grows with the triangle's area, as does the normal's length, so scaling by that length
    // makes this a limit on the angle alone. It also keeps the divisions below away from a tiny
    // det.
    if (std::fabs(det) < 1e-6 * scale)
    {
        // A det of exactly zero counts as a certain miss. A tiny one could fall either way in
        // float, so it is unsure.
        result.unsure = std::fabs(det) > 0;
        return result;
    }
    const double s[3] = {double(o.x) - a.x, double(o.y) - a.y, double(o.z) - a.z};
    const double u = dot(s, p) / det;
    double q[3];
    cross(s, e1, q);
    const double v = dot(r, q) / det;
    const double t = dot(e2, q) / det;
    // The margin applies to the barycentric values u, v and u + v, and to t as a length.
    constexpr double m = 1e-5;
    const bool inside = u >= 0 && v >= 0 && u + v <= 1 && t > 0;
    // This is wider than strictly needed: a point far outside the triangle but near the extended
    // line of one edge is also marked. That costs some skipped rays but never lets a doubtful one
    // through.
    result.unsure = std::fabs(u) < m || std::fabs(v) < m || std::fabs(u + v - 1) < m || std::fabs(t) < m ||
                    std::fabs(result.d) < 1e-6 * scale;
    result.hit = inside;
    result.t = t;
    return result;
}

TEST_F(MeshPickingTest, EveryRayFormAgreesWithABruteForceTest)
{
    // 1,000 faces of two triangles each inside a 20-unit cube, and 2,000 rays from outside towards
    // it. Sizes keep the sanitizer run short; the benchmark runs the large mesh.
    std::mt19937 random(185);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    std::uniform_real_distribution<float> offset(-2.0f, 2.0f);
    Model model;
    for (int f = 0; f < 1000; ++f)
    {
        std::vector<Vector3> corners;
        for (int t = 0; t < 2; ++t)
        {
            // The two triangles of a face get unrelated centres, so one ray can hit the same face
            // twice. Braced initialisers are evaluated left to right, which keeps the order of the
            // draws defined.
            const Vector3 centre{coordinate(random), coordinate(random), coordinate(random)};
            for (int k = 0; k < 3; ++k)
                corners.push_back(centre + Vector3{offset(random), offset(random), offset(random)});
        }
        model.Face(corners);
    }
    // Flattened in face order with two triangles per face, so triangle k belongs to face k / 2:
    // triangle 5 is in face 2.
    std::vector<std::int32_t> triangleList;
    for (const MeshFace& face : model.faces)
        triangleList.insert(triangleList.end(), face.Indexes()->begin(), face.Indexes()->end());

    int compared = 0;
    for (int r = 0; r < 2000; ++r)
    {
        const Vector3 origin = Vector3{coordinate(random), coordinate(random), coordinate(random)} * 2.0f;
        const Vector3 target{coordinate(random) * 0.5f, coordinate(random) * 0.5f, coordinate(random) * 0.5f};
        const Vector3 dir = Vector3::Normalize(target - origin);

        std::vector<RefHit> ref;
        bool unsure = false;
        for (std::size_t k = 0; k + 2 < triangleList.size(); k += 3)
        {
            ref.push_back(Reference(origin, dir, model.positions[static_cast<std::size_t>(triangleList[k])],
                                    model.positions[static_cast<std::size_t>(triangleList[k + 1])],
                                    model.positions[static_cast<std::size_t>(triangleList[k + 2])]));
            unsure = unsure || ref.back().unsure;
        }
        // One doubtful triangle could change the nearest hit, the size of the full list or the
        // first list hit, so the whole ray is left out.
        if (unsure)
            continue;
        ++compared;

        for (const RayFaceFilter filter : {RayFaceFilter::BothFacing, RayFaceFilter::FrontFacing,
                                           RayFaceFilter::BackFacing, RayFaceFilter::None})
        {
            double best = INFINITY, second = INFINITY;
            int bestFace = -1;
            std::vector<std::pair<int, double>> all;
            for (std::size_t k = 0; k < ref.size(); ++k)
            {
                const RefHit& h = ref[k];
                // The nearest form rejects only the wrong facing, so None lets both sides through
                // just as BothFacing does.
                const bool passesNearest = !((filter == RayFaceFilter::BackFacing && h.d < 0) ||
                                             (filter == RayFaceFilter::FrontFacing && h.d > 0));
                // The all form keeps only what a filter names, so None matches nothing here.
                const bool keptInAll = (filter == RayFaceFilter::BackFacing && h.d > 0) ||
                                       (filter == RayFaceFilter::FrontFacing && h.d < 0) ||
                                       filter == RayFaceFilter::BothFacing;
                if (!h.hit)
                    continue;
                // Entries stay in triangle order and are not sorted by distance. The comparison
                // below goes index by index, so it checks that order too.
                if (keptInAll)
                    all.push_back({static_cast<int>(k / 2), h.t});
                if (!passesNearest)
                    continue;
                // With <= a later triangle wins an exact tie, the rule the twin faces test. For
                // distances 7, 4, 5 best ends at 4 and second at 5.
                if (h.t <= best)
                {
                    second = best;
                    best = h.t;
                    bestFace = static_cast<int>(k / 2);
                }
                else if (h.t < second)
                    second = h.t;
            }
            MeshRayHit hit;
            const bool found = MeshPicking::FaceRaycast(origin, dir, model.positions, model.faces, hit, kInf,
                                                        filter, nullptr);
            EXPECT_EQ(found, bestFace >= 0) << "ray " << r;
            // When two hits are closer than 1e-4, float rounding may swap them, so face and
            // distance are checked only with a clear gap. With a single hit second stays infinite
            // and the check runs.
            if (bestFace >= 0 && second - best > 1e-4)
            {
                EXPECT_EQ(hit.face, bestFace) << "ray " << r;
                EXPECT_NEAR(hit.distance, best, 1e-4) << "ray " << r;
            }
            std::vector<MeshRayHit> hits;
            MeshPicking::FaceRaycastAll(origin, dir, model.positions, model.faces, hits, filter, nullptr);
            // This must stop the test on a mismatch, since the loop below indexes hits by the size
            // of all.
            ASSERT_EQ(hits.size(), all.size()) << "ray " << r;
            for (std::size_t i = 0; i < all.size(); ++i)
            {
                EXPECT_EQ(hits[i].face, all[i].first) << "ray " << r;
                EXPECT_NEAR(hits[i].distance, all[i].second, 1e-4) << "ray " << r;
            }
        }

        // The triangle list: the first front-facing triangle ahead, in index order.
        int first = -1;
        for (std::size_t k = 0; k < ref.size() && first < 0; ++k)
            if (ref[k].hit && ref[k].d < 0)
                first = static_cast<int>(k);
        MeshRayHit listHit;
        EXPECT_EQ(MeshPicking::TriangleListRaycast(origin, dir, model.positions, triangleList, listHit),
                  first >= 0);
        EXPECT_EQ(listHit.face, first) << "ray " << r;
        if (first >= 0)
        {
            EXPECT_NEAR(listHit.distance, ref[static_cast<std::size_t>(first)].t, 1e-4);
        }
    }
    // Guards against an empty success: if nearly all rays were skipped as unsure, the comparisons
    // above would prove nothing.
    EXPECT_GT(compared, 1000) << "most rays are far from every edge";
}

class PlacedMeshPickingTest : public enginetests::ScriptedEngineTest
{
protected:
    EditableMesh* AddMesh(const char* name)
    {
        ::GameObject* object = NewGameObject(name);
        ::MonoBehaviour* behaviour = AddScript(*object, EditableMesh::ManagedClass());
        Track(static_cast<::Object*>(FindMonoScriptByClass(EditableMesh::ManagedClass())));
        // Returns null when the script could not be added, so callers have to check before using
        // the mesh.
        return behaviour != nullptr ? static_cast<EditableMesh*>(behaviour->GetInstance()) : nullptr;
    }
};

TEST_F(PlacedMeshPickingTest, WorldRaysAreCastInTheMeshesLocalSpace)
{
    EditableMesh* mesh = AddMesh("placed");
    ASSERT_NE(mesh, nullptr);
    const Model box = Box();
    mesh->MutablePositions() = box.positions;
    mesh->SetFaces(box.faces);
    RazezAraruz::Transform* transform = mesh->get_transform();
    // With this placement a local point (x, y, z) lies at world (10 + z, y, -x), so the box fills
    // world x from 10 to 11 and z from -1 to 0.
    transform->set_position({10, 0, 0});
    transform->set_rotation(RazezAraruz::math::AngleAxis(90, Vector3{0, 1, 0}));

    // A world ray along -x from far right enters the box through the face that now looks along +x:
    // after a quarter turn about y, that is the local +z face.
    const Ray world = []
    {
        Ray r{};
        // In local space this origin is (0.4, 0.5, 10), which is off the diagonal x = y of the +z
        // face.
        r.Construct({20, 0.5f, -0.4f}, {-1, 0, 0});
        return r;
    }();
    const Ray local = MeshPicking::InverseTransformRay(transform, world);
    EXPECT_NEAR(local.get_direction().z, -1.0f, 1e-5f);
    MeshRayHit hit;
    ASSERT_TRUE(MeshPicking::FaceRaycast(world, *mesh, hit));
    EXPECT_EQ(hit.face, 1) << "the local +z face";
    // The same point in world space has x = 11 and z = -0.4, so a result left in world space would
    // fail here.
    EXPECT_NEAR(hit.point.z, 1.0f, 1e-5f) << "local space";
    // From local z = 10 down to the face at z = 1. The transform has no scale, so the world
    // distance is also 9.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    std::vector<MeshRayHit> hits;
    EXPECT_TRUE(MeshPicking::FaceRaycastAll(world, *mesh, hits, RayFaceFilter::BothFacing));
    // The ray enters through the +z face at distance 9 and leaves through the -z face at 10.
    // BothFacing keeps both.
    ASSERT_EQ(hits.size(), 2u) << "in and out";

    // Occlusion: the box's centre is hidden from a camera outside it; a point on the near side is not.
    const Vector3 camera{20, 0.5f, -0.5f};
    // The centre is 9.5 from the camera and the near face only 9, so the face is in between.
    EXPECT_TRUE(MeshPicking::PointIsOccluded(camera, *mesh, transform->TransformPoint({0.5f, 0.5f, 0.5f})));
    // This point is 5 from the camera, in front of the box. Geometry beyond the point must not
    // count as hiding it.
    EXPECT_FALSE(MeshPicking::PointIsOccluded(camera, *mesh, {15, 0.5f, -0.5f}));
    EXPECT_TRUE(MeshPicking::PointIsOccluded(camera, *mesh, transform->TransformPoint({0.5f, 0.5f, 0.0f})))
        << "the far face, behind the near one";
}
} // namespace
} // namespace zuvevovadotests
