// Screen-rectangle picking: the geometric vertex, face and edge picks over a scene of shapes at
// scales 1 and 2 against a double-precision reference that applies each rule to the projected
// points (half-open containment, strict overlap of the screen boxes, outline parity, the sides of
// the rectangle); hidden faces left out of enclosed picks; components that are not pickable or
// repeated; and the scan of a picking image (first-seen ids, edges needing two pixels, the window
// clipped to the texture).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Picking/PickerRenderer.h"
#include "Managed/ZuvEvovado/Picking/RectPicker.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color32;
using RazezAraruz::Rect;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::MeshEdge;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::PickParams;
using ZuvEvovado::RectCoverage;
using ZuvEvovado::RectPicker;

// Runs the rectangle picks on placed shapes and compares them with results worked out another way.
// The fixture supplies a camera sized by its own render target and the shapes; Project turns a
// mesh into GUI points once per scale, and the Reference functions judge those points for a
// rectangle. GUI y grows downwards while screen points and texture rows grow upwards, so a flip by
// the height appears wherever the two meet. Fixed scenes use expectations worked by hand, and the
// scan tests need only a pixel vector. The unused bool globals exist for their initialisers, which
// register an assembly and a warm-up before the tests start.
[[maybe_unused]] const bool g_PhysicsLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

Rect MakeRect(float x, float y, float w, float h)
{
    Rect r{};
    r.m_XMin = x;
    r.m_YMin = y;
    r.m_Width = w;
    r.m_Height = h;
    return r;
}

// ---- The double-precision reference ----
struct P2
{
    double x, y;
};
// A projected point: x and y in GUI units, z the distance in front of the camera, kept so that the
// near plane can be tested after projection.
struct P3
{
    double x, y, z;
};
// A rectangle in GUI units; (x, y) is its top left corner, so y + h is the bottom side.
struct RectD
{
    double x, y, w, h;
};

// Half-open on both axes, so that a point on a side shared by two adjoining rectangles belongs to
// one of them. With x = 100 and w = 50, 100 and 149.5 are inside and 150 is not.
bool Inside(const RectD& r, double x, double y)
{
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}
// Twice the signed area of the triangle a, b, c. The sign tells on which side of the line a-b the
// point c lies, and zero means that the three are in line, so the order of the arguments matters.
double Cross(P2 a, P2 b, P2 c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}
// Segments p-q and r-s cross or touch (end points included); parallel ones never do.
bool SegmentsMeet(P2 p, P2 q, P2 r, P2 s)
{
    const double dx1 = q.x - p.x, dy1 = q.y - p.y, dx2 = s.x - r.x, dy2 = s.y - r.y;
    const double denom = dx1 * dy2 - dy1 * dx2;
    // Zero for parallel segments and also for one of zero length; returning here avoids the
    // division below. Two segments lying on the same line therefore do not meet either, even where
    // they overlap.
    if (denom == 0.0)
        return false;
    // t is the position of the crossing along p-q and u its position along r-s, both 0 at the
    // start and 1 at the end. For (0,0)-(2,0) and (1,-1)-(1,1), denom is 4 and t = u = 2 / 4 =
    // 0.5, so they meet in the middle of both.
    const double t = ((r.x - p.x) * dy2 - (r.y - p.y) * dx2) / denom;
    const double u = ((r.x - p.x) * dy1 - (r.y - p.y) * dx1) / denom;
    return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}
// The closed rectangle and a segment share a point.
bool SegmentTouchesClosed(const RectD& r, P2 a, P2 b)
{
    // Includes the right and bottom sides, unlike Inside: an edge that only grazes those sides
    // still counts as touching.
    const auto closed = [&](P2 p)
    { return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h; };
    // This also settles a segment lying wholly within the rectangle, which crosses no side and
    // would be missed by the loop below.
    if (closed(a) || closed(b))
        return true;
    // The corners go round the rectangle in order, so that corner k and corner (k + 1) % 4 span a
    // side; the modulo closes the ring from the last corner to the first.
    const P2 c[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    for (int k = 0; k < 4; ++k)
    {
        const P2 s = c[k], t = c[(k + 1) % 4];
        // Collinear overlaps count as touching too.
        const double d1 = Cross(s, t, a), d2 = Cross(s, t, b), d3 = Cross(a, b, s), d4 = Cross(a, b, t);
        // A proper crossing: the ends of each segment lie strictly on opposite sides of the
        // other's line. Both halves are needed, since one alone holds when a segment crosses only
        // the extension of the other.
        if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
            return true;
        // A zero cross product places x on the infinite line through p and q; the box comparison
        // then limits it to the stretch between them.
        const auto on = [](P2 p, P2 q, P2 x)
        {
            return Cross(p, q, x) == 0.0 && std::min(p.x, q.x) <= x.x && x.x <= std::max(p.x, q.x) &&
                   std::min(p.y, q.y) <= x.y && x.y <= std::max(p.y, q.y);
        };
        // Catches what the strict test leaves out, such as a diagonal edge passing exactly through
        // a corner, where one of the four products is zero.
        if (on(s, t, a) || on(s, t, b) || on(a, b, s) || on(a, b, t))
            return true;
    }
    return false;
}

struct Projected
{
    // Indexed like the mesh's Positions, so that face and edge indexes can be used on it directly.
    std::vector<P3> gui; // per vertex
};

// WorldToScreenPoint counts y from the bottom in pixels, so y is flipped with the pixel height
// first and divided by the scale afterwards: at height 768 and scale 2, screen y 568 becomes (768
// - 568) / 2 = 100. The depth is left unscaled because it is compared with the near plane in world
// units.
Projected Project(RazezAraruz::Camera* camera, EditableMesh& mesh, double scale)
{
    Projected out;
    const double height = camera->get_pixelHeight();
    for (const Vector3 p : mesh.Positions())
    {
        const Vector3 s = camera->WorldToScreenPoint(mesh.get_transform()->TransformPoint(p));
        out.gui.push_back(P3{s.x / scale, (height - s.y) / scale, s.z});
    }
    return out;
}

// Gives indexes of shared-vertex groups, not of vertices. There is no coverage parameter, since a
// point is either in the rectangle or not, and the picks are expected to agree under both
// coverages.
std::set<std::int32_t> ReferenceVertices(EditableMesh& mesh, const Projected& pr, const RectD& r,
                                         double nearClip)
{
    std::set<std::int32_t> picked;
    const auto& groups = mesh.SharedVertices();
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        // The first member stands for its whole group, which relies on the members sharing one
        // position and on no group being empty.
        const P3 p = pr.gui[static_cast<std::size_t>(groups[g].Get(0))];
        // A vertex exactly on the near plane still counts; one nearer or behind the camera does
        // not, whatever its projected x and y happen to be.
        if (p.z >= nearClip && Inside(r, p.x, p.y))
            picked.insert(static_cast<std::int32_t>(g));
    }
    return picked;
}

// Goes from cheap to costly: reject when the boxes do not overlap, then accept on a vertex inside
// the rectangle, on a rectangle corner inside the outline, or on an outline edge crossing a side.
// Only the vertex step reads the depth; the others use the projected points as they are. The face
// needs at least one perimeter edge, as edges[0] seeds the bounds.
bool ReferenceFaceTouches(MeshFace& face, const Projected& pr, const RectD& r, double nearClip)
{
    const auto edges = face.PerimeterEdges();
    const auto at = [&](std::int32_t i) { return pr.gui[static_cast<std::size_t>(i)]; };
    double minX = at(edges[0].first).x, maxX = minX, minY = at(edges[0].first).y, maxY = minY;
    for (const MeshEdge e : edges)
        for (const std::int32_t i : {e.first, e.second})
        {
            minX = std::min(minX, at(i).x);
            maxX = std::max(maxX, at(i).x);
            minY = std::min(minY, at(i).y);
            maxY = std::max(maxY, at(i).y);
        }
    // The bounds as a centre and full sizes, the form that the overlap test and the outside point
    // below both work from.
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2, w = maxX - minX, h = maxY - minY;
    // Twice the distance between the centres must be strictly less than the sum of the sizes, so
    // boxes that only share a side do not overlap. A rectangle from 0 to 10 and a face from 10 to
    // 20 have centres 5 and 15, and 10 * 2 < 10 + 10 is false.
    if (!(std::fabs(cx - (r.x + r.w / 2)) * 2 < w + r.w && std::fabs(cy - (r.y + r.h / 2)) * 2 < h + r.h))
        return false;
    // Here the depth must be strictly beyond the near plane, whereas the vertex reference and the
    // enclosed reference also accept a point exactly on it.
    for (const std::int32_t i : face.DistinctIndexes())
        if (at(i).z > nearClip && Inside(r, at(i).x, at(i).y))
            return true;
    // A point surely outside the outline: the face's box ends at cy + h / 2, and this lies h / 2 +
    // 2 below that, so it stays outside even when h is 0. With cy = 0 and h = 4 the box ends at 2
    // and the point is at 6.
    const P2 far{cx, cy + h + 2};
    const P2 corners[4] = {{r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x + r.w, r.y}, {r.x, r.y}};
    for (const P2 corner : corners)
    {
        // Walking from the corner to the outside point changes between inside and outside at each
        // crossing, so an odd count means that the corner started inside. This finds a face that
        // surrounds the rectangle without a vertex or an edge in it.
        int crossings = 0;
        for (const MeshEdge e : edges)
            if (SegmentsMeet(corner, far, P2{at(e.first).x, at(e.first).y},
                             P2{at(e.second).x, at(e.second).y}))
                ++crossings;
        if (crossings % 2 == 1)
            return true;
    }
    // The bottom, left, top and right sides, in GUI terms. They find a thin face that passes
    // through the rectangle while holding none of its corners and having no vertex in it.
    const P2 sides[4][2] = {{{r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}},
                            {{r.x, r.y}, {r.x, r.y + r.h}},
                            {{r.x, r.y}, {r.x + r.w, r.y}},
                            {{r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}}};
    for (const MeshEdge e : edges)
        for (const auto& side : sides)
            if (SegmentsMeet(P2{at(e.first).x, at(e.first).y}, P2{at(e.second).x, at(e.second).y}, side[0],
                             side[1]))
                return true;
    return false;
}

// One vertex outside the rectangle or in front of the near plane is enough to refuse the face. The
// outline needs no test of its own, because edges between points of a rectangle stay within it.
bool ReferenceFaceEnclosed(MeshFace& face, const Projected& pr, const RectD& r, double nearClip)
{
    for (const std::int32_t i : face.DistinctIndexes())
    {
        const P3 p = pr.gui[static_cast<std::size_t>(i)];
        if (!(p.z >= nearClip) || !Inside(r, p.x, p.y))
            return false;
    }
    return true;
}

// Edges as ordered pairs with the smaller index first.
using EdgeKey = std::pair<std::int32_t, std::int32_t>;
// Makes the direction irrelevant: (7, 3) and (3, 7) both become (3, 7), so an edge walked in
// opposite directions is one entry in a set. The key holds vertex indexes, not shared groups, so
// copies of an edge with other indexes stay separate.
EdgeKey Key(MeshEdge e)
{
    return {std::min(e.first, e.second), std::max(e.first, e.second)};
}

// Touching uses the closed rectangle and ignores depth, while Enclosed needs both ends inside the
// half-open one and at or beyond the near plane. An edge lying exactly along the right side is
// thus touched but not enclosed. The set merges an edge reached from two faces through the same
// indexes.
std::set<EdgeKey> ReferenceEdges(EditableMesh& mesh, const Projected& pr, const RectD& r, double nearClip,
                                 RectCoverage coverage)
{
    std::set<EdgeKey> picked;
    for (MeshFace& face : mesh.Faces())
        for (const MeshEdge e : face.PerimeterEdges())
        {
            const P3 a = pr.gui[static_cast<std::size_t>(e.first)];
            const P3 b = pr.gui[static_cast<std::size_t>(e.second)];
            const bool take =
                coverage == RectCoverage::Touching
                    ? SegmentTouchesClosed(r, P2{a.x, a.y}, P2{b.x, b.y})
                    : a.z >= nearClip && b.z >= nearClip && Inside(r, a.x, a.y) && Inside(r, b.x, b.y);
            if (take)
                picked.insert(Key(e));
        }
    return picked;
}

// A GUI point as an ordered pair (for sets of picked positions).
using Vector3Key = std::pair<float, float>;

class RectPickingTest : public ModelFixture
{
protected:
    // A failed assertion in the base set-up only returns from that function, so the fatal flag is
    // checked before anything is installed on top of it.
    void SetUp() override
    {
        ModelFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Graphics.Install(m_Device);
        m_Graphics.AllowRenderTargets();
    }
    // The order matters: the cameras let go of their targets before those are destroyed, then the
    // base fixture clears up its objects, and the graphics state goes back last, undoing SetUp in
    // reverse.
    void TearDown() override
    {
        // The lookup by id can yield null for a camera that no longer exists, which is then
        // skipped.
        for (std::int32_t id : m_Cameras)
            if (auto* camera =
                    static_cast<RazezAraruz::Camera*>(RazezAraruz::Object::FindObjectFromInstanceID(id)))
                camera->set_targetTexture(nullptr);
        for (std::int32_t id : m_Targets)
            RazezAraruz::Object::DestroyImmediate(RazezAraruz::Object::FindObjectFromInstanceID(id));
        ModelFixture::TearDown();
        m_Graphics.Restore();
    }
    // A perspective camera whose own 1,024 x 768 target gives it its pixel size.
    RazezAraruz::Camera* NewCamera(Vector3 position)
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::GameObject>::Get()));
        object->Construct();
        object->get_transform()->set_position(position);
        RazezAraruz::Camera* camera = object->AddComponent<RazezAraruz::Camera>();
        camera->set_fieldOfView(60.0f);
        camera->set_nearClipPlane(0.3f);
        camera->set_farClipPlane(100.0f);
        auto* target = static_cast<RazezAraruz::RenderTexture*>(
            scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
        target->ConstructWithDepth(1024, 768, 0);
        // The id is recorded as soon as the target exists, so that TearDown finds it even if the
        // test stops early.
        m_Targets.push_back(target->GetInstanceID());
        camera->set_targetTexture(target);
        camera->set_aspect(1024.0f / 768.0f);
        m_Cameras.push_back(camera->GetInstanceID());
        return camera;
    }
    // Instance ids rather than pointers, so that TearDown looks the objects up again and does not
    // rely on addresses kept from the test.
    std::vector<std::int32_t> m_Targets;
    std::vector<std::int32_t> m_Cameras;
    // Holds on to m_Device from SetUp until Restore in TearDown, which runs before either member
    // is destroyed.
    enginetests::GraphicsTestState m_Graphics;
    GfxDeviceNull m_Device;

public:
    // The unscaled box reaches from -1 to 1 on each axis, so its side is 2 and at scale 2 it is 4.
    // Null comes back when the construction fails; callers check for it.
    EditableMesh* Box(Vector3 centre, Vector3 euler, float scale)
    {
        const std::vector<Vector3> points = BoxPoints({0, 0, 0}, {1, 1, 1});
        EditableMesh* model = Keep(ModelConstruction::CreateFromQuadPoints(&points));
        if (model != nullptr)
            Place(*model, centre, euler, scale);
        return model;
    }
    EditableMesh* Tube(Vector3 centre, Vector3 euler, float scale)
    {
        const Cylinder c = MakeCylinder(10);
        EditableMesh* model = Keep(ModelConstruction::CreateFromPositionsAndFaces(c.positions, c.faces));
        if (model != nullptr)
            Place(*model, centre, euler, scale);
        return model;
    }
    static void Place(EditableMesh& model, Vector3 centre, Vector3 euler, float scale)
    {
        model.get_transform()->set_position(centre);
        model.get_transform()->set_eulerAngles(euler);
        model.get_transform()->set_localScale({scale, scale, scale});
    }
    // Boxes and tubes at scales 1 and 2, one of them reaching behind the camera.
    std::vector<EditableMesh*> Scene()
    {
        // The last box sits at z = -11 with half side 2, turned 45 degrees, so its upright edges
        // lie at z of about -13.83, -11, -11 and -8.17. With the camera at z = -10 and the near
        // plane at -9.7, only the last of them is in front, which exercises the depth rules.
        return {Box({-2, 0.5f, 0}, {30, 20, 10}, 1), Box({2.5f, -0.5f, 3}, {-15, 40, 5}, 2),
                Tube({0, 1.5f, 2}, {70, 10, 0}, 1), Tube({-1, -2, 1}, {10, 60, 30}, 2),
                Box({1, 0, -11}, {0, 45, 0}, 2)};
    }
};

// Calls the three geometric picks once, along with a hidden-face pick and two calls that raise
// exceptions, so that whatever the first use of those paths sets up is in place before a test
// runs. The results are dropped.
class RectPickingWarmUp : public enginetests::WarmUpRun<RectPickingTest>
{
protected:
    void Exercise() override
    {
        RazezAraruz::Camera* camera = NewCamera({0, 0, -10});
        EditableMesh* box = Box({0, 0, 0}, {0, 0, 0}, 1);
        // No assertion here: if the objects cannot be made the warm-up simply ends, and the tests
        // report the failure through their own checks.
        if (camera == nullptr || box == nullptr)
            return;
        EditableMesh* list[] = {box};
        const PickParams plain{false, RectCoverage::Touching};
        (void)RectPicker::RectVertices(camera, MakeRect(0, 0, 100, 100), list, plain, 1);
        (void)RectPicker::RectFaces(camera, MakeRect(0, 0, 100, 100), list, plain, 1);
        (void)RectPicker::RectEdges(camera, MakeRect(0, 0, 100, 100), list, plain, 1);
        (void)RectPicker::RectFaces(camera, MakeRect(0, 0, 100, 100), list,
                                    PickParams{true, RectCoverage::Enclosed}, 1);
        EditableMesh* twice[] = {box, box};
        (void)RaisedClass([&]
                          { (void)RectPicker::RectFaces(camera, MakeRect(0, 0, 1, 1), twice, plain, 1); });
        (void)RaisedClass([&]
                          { (void)RectPicker::RectFaces(nullptr, MakeRect(0, 0, 1, 1), list, plain, 1); });
    }
};
// A plain function, because the registration below takes a function pointer.
void WarmUpRectPicking()
{
    RectPickingWarmUp warm;
    warm.Run();
}
// Registered during static initialisation, which is complete before the tests begin.
[[maybe_unused]] const bool g_RectPickingWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpRectPicking);

// Two scales, 100 rectangles, two coverages and five meshes give 2,000 comparisons for each kind
// of element. Hidden elements are kept in, as the reference has no notion of one face covering
// another.
TEST_F(RectPickingTest, GeometricPicksEqualTheReferenceOverRandomRectangles)
{
    RazezAraruz::Camera* camera = NewCamera({0, 0, -10});
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->get_pixelWidth(), 1024);
    const std::vector<EditableMesh*> scene = Scene();
    for (EditableMesh* m : scene)
        ASSERT_NE(m, nullptr);
    // Read back from the camera rather than written as 0.3, so that the reference compares with
    // the very float the camera holds, widened to double.
    const double nearClip = camera->get_nearClipPlane();
    // The fixed seed repeats the rectangles on every run of the same build, so the rectangle
    // number in a failure message can be found again.
    std::mt19937 random(20500);
    std::size_t pickedVertices = 0, pickedFaces = 0, pickedEdges = 0;
    for (const float scale : {1.0f, 2.0f})
    {
        const double width = camera->get_pixelWidth() / scale;
        const double height = camera->get_pixelHeight() / scale;
        // The origin may fall outside the view on either side: at scale 1 the x range is -204.8 to
        // 1,126.4. Some rectangles thus hang over an edge or miss the screen altogether.
        std::uniform_real_distribution<double> xs(-0.2 * width, 1.1 * width);
        std::uniform_real_distribution<double> ys(-0.2 * height, 1.1 * height);
        // At least one unit, so no rectangle is empty, and up to 0.6 of the longer side: 614.4 at
        // scale 1 and 307.2 at scale 2.
        std::uniform_real_distribution<double> sizes(1.0, 0.6 * std::max(width, height));
        std::vector<Projected> projected;
        // The projection depends on the scale but not on the rectangle, so it is made once per
        // scale and reused for the 100 rectangles.
        for (EditableMesh* m : scene)
            projected.push_back(Project(camera, *m, scale));
        for (int i = 0; i < 100; ++i)
        {
            const Rect rect = MakeRect(static_cast<float>(xs(random)), static_cast<float>(ys(random)),
                                       static_cast<float>(sizes(random)), static_cast<float>(sizes(random)));
            // Built from the float fields, not from the double draws, so that the reference judges
            // exactly the rectangle the picker received.
            const RectD r{rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height};
            for (const RectCoverage coverage : {RectCoverage::Touching, RectCoverage::Enclosed})
            {
                const PickParams options{false, coverage};
                const ZuvEvovado::VertexPicks vertices =
                    RectPicker::RectVertices(camera, rect, scene, options, scale);
                const ZuvEvovado::FacePicks faces =
                    RectPicker::RectFaces(camera, rect, scene, options, scale);
                const ZuvEvovado::EdgePicks edges =
                    RectPicker::RectEdges(camera, rect, scene, options, scale);
                // A pickable mesh gets an entry even when nothing on it is picked. The loop below
                // indexes the entries by mesh number, so these counts have to be fatal checks.
                ASSERT_EQ(vertices.Count(), scene.size());
                ASSERT_EQ(faces.Count(), scene.size());
                ASSERT_EQ(edges.Count(), scene.size());
                for (std::size_t m = 0; m < scene.size(); ++m)
                {
                    EditableMesh& mesh = *scene[m];
                    ASSERT_EQ(vertices.Entries()[m].first, &mesh) << "entries keep the sequence order";
                    const std::set<std::int32_t> gotV(vertices.Entries()[m].second.begin(),
                                                      vertices.Entries()[m].second.end());
                    EXPECT_EQ(gotV, ReferenceVertices(mesh, projected[m], r, nearClip))
                        << "mesh " << m << " rect " << i << " scale " << scale;
                    std::set<std::size_t> wantF, gotF;
                    for (std::size_t f = 0; f < mesh.Faces().size(); ++f)
                    {
                        MeshFace& face = mesh.Faces()[f];
                        if (coverage == RectCoverage::Touching
                                ? ReferenceFaceTouches(face, projected[m], r, nearClip)
                                : ReferenceFaceEnclosed(face, projected[m], r, nearClip))
                            wantF.insert(f);
                    }
                    // The picks are pointers into the mesh's own face array, so subtracting its
                    // start gives the face number; the subtraction is valid only while they point
                    // into that array.
                    for (MeshFace* face : faces.Entries()[m].second)
                        gotF.insert(static_cast<std::size_t>(face - mesh.Faces().data()));
                    EXPECT_EQ(gotF, wantF) << "mesh " << m << " rect " << i << " scale " << scale
                                           << " coverage " << static_cast<int>(coverage);
                    std::set<EdgeKey> gotE;
                    for (const MeshEdge e : edges.Entries()[m].second)
                        gotE.insert(Key(e));
                    EXPECT_EQ(gotE, ReferenceEdges(mesh, projected[m], r, nearClip, coverage))
                        << "mesh " << m << " rect " << i << " scale " << scale;
                    // Summed over every case, since a single rectangle may rightly pick nothing.
                    pickedVertices += gotV.size();
                    pickedFaces += gotF.size();
                    pickedEdges += gotE.size();
                }
            }
        }
    }
    // The rectangles reach the shapes (the comparison is not between empty sets only).
    EXPECT_GT(pickedVertices, 0u);
    EXPECT_GT(pickedFaces, 0u);
    EXPECT_GT(pickedEdges, 0u);
}

// A face larger than the rectangle around it, with no vertex inside, is touched (a corner lies in
// its outline) but not enclosed; a thin face crossing only the right and top sides is touched.
TEST_F(RectPickingTest, FacesAroundOrAcrossTheRectangleAreTouched)
{
    RazezAraruz::Camera* camera = NewCamera({0, 0, -10});
    // Six units wide at distance 10. With a 60 degree view over 768 pixels, a unit there is about
    // 66.5 pixels, so the wall covers about 399 pixels each way and its outline is far from the
    // small rectangle.
    const std::vector<Vector3> big = {{-3, -3, 0}, {3, -3, 0}, {-3, 3, 0}, {3, 3, 0}};
    EditableMesh* wall = Keep(ModelConstruction::CreateFromQuadPoints(&big));
    ASSERT_NE(wall, nullptr);
    EditableMesh* list[] = {wall};
    const Vector3 c = camera->WorldToScreenPoint({0, 0, 0});
    const float h = static_cast<float>(camera->get_pixelHeight());
    // Centred on the projected origin: c.y counts from the bottom, hence h - c.y, and the 5 taken
    // off each coordinate puts the centre in the middle of the 10 x 10 rectangle.
    const Rect small = MakeRect(c.x - 5, h - c.y - 5, 10, 10);
    EXPECT_EQ(RectPicker::RectFaces(camera, small, list, PickParams{false, RectCoverage::Touching}, 1)
                  .Entries()[0]
                  .second.size(),
              1u);
    EXPECT_TRUE(RectPicker::RectFaces(camera, small, list, PickParams{false, RectCoverage::Enclosed}, 1)
                    .Entries()[0]
                    .second.empty());
    EXPECT_TRUE(RectPicker::RectVertices(camera, small, list, PickParams{false, RectCoverage::Touching}, 1)
                    .Entries()[0]
                    .second.empty());
    // Touching an edge means touching the outline itself, so being surrounded by the face is not
    // enough.
    EXPECT_TRUE(RectPicker::RectEdges(camera, small, list, PickParams{false, RectCoverage::Touching}, 1)
                    .Entries()[0]
                    .second.empty());

    // A thin sliver along y = 0.8 - x cuts the top right corner off the square |x|, |y| <= 0.5: it
    // crosses only the square's right and top sides, with every vertex far outside.
    const std::vector<Vector3> sliver = {{-3, 3.8f, 0}, {3, -2.2f, 0}, {-3, 3.85f, 0}, {3, -2.15f, 0}};
    EditableMesh* thin = Keep(ModelConstruction::CreateFromQuadPoints(&sliver));
    ASSERT_NE(thin, nullptr);
    EditableMesh* thinList[] = {thin};
    const Vector3 low = camera->WorldToScreenPoint({-0.5f, -0.5f, 0});
    const Vector3 high = camera->WorldToScreenPoint({0.5f, 0.5f, 0});
    // The upper world corner gives the top of the GUI rectangle, hence h - high.y. The sliver's
    // lower line y = 0.8 - x leaves through the right side at y = 0.3 and through the top at x =
    // 0.3, and the upper one y = 0.85 - x passes below the corner (0.5, 0.5), so no corner lies in
    // the sliver and only the side crossings find it.
    const Rect crossed = MakeRect(low.x, h - high.y, high.x - low.x, high.y - low.y);
    EXPECT_TRUE(
        RectPicker::RectVertices(camera, crossed, thinList, PickParams{false, RectCoverage::Touching}, 1)
            .Entries()[0]
            .second.empty());
    EXPECT_EQ(RectPicker::RectFaces(camera, crossed, thinList, PickParams{false, RectCoverage::Touching}, 1)
                  .Entries()[0]
                  .second.size(),
              1u);
}

// An orthographic camera whose pixels are world units: a vertex on the rectangle's left or top
// edge is inside, one on its right or bottom edge is not; one behind the camera never is.
TEST_F(RectPickingTest, TheRectangleHoldsItsLeftAndTopEdgesOnly)
{
    // The orthographic size is half the height of the view, so 384 shows 768 world units over 768
    // pixels, and centring the camera at (512, 384) makes world x and y equal to screen x and y.
    RazezAraruz::Camera* camera = NewCamera({512, 384, -10});
    camera->set_orthographic(true);
    camera->set_orthographicSize(384);
    const float h = 768;
    // GUI (x, y) is world (x, 768 - y).
    const auto at = [&](float x, float y, float z = 0) { return Vector3{x, h - y, z}; };
    const Vector3 corner = camera->WorldToScreenPoint(at(100, 100));
    // Exact equality is wanted: a projection off by the smallest fraction could move a point
    // across the rectangle's side and the test would no longer speak of the boundary.
    ASSERT_EQ(corner.x, 100.0f);
    ASSERT_EQ(h - corner.y, 100.0f);
    // Against the rectangle from 100 to 150, the first four are inside, the next three lie on the
    // right side, the bottom side or both, and the last has fitting x and y but sits 10 units
    // behind the camera.
    const std::vector<Vector3> points = {at(100, 100), at(125, 100), at(100, 125), at(149.5f, 149.5f),
                                         at(150, 125), at(125, 150), at(150, 150), at(130, 130, -20)};
    std::vector<MeshFace> faces;
    // Makes the triangles 0-1-2 and 3-4-5 and stops at 6, since 6 + 2 is not below 8. The two
    // points left over are used by the triangle 5-6-7 added after the loop, which takes point 5
    // again.
    for (std::int32_t i = 0; i + 2 < 8; i += 3)
        faces.emplace_back(std::make_shared<ZuvEvovado::IndexList>(ZuvEvovado::IndexList{i, i + 1, i + 2}));
    faces.emplace_back(std::make_shared<ZuvEvovado::IndexList>(ZuvEvovado::IndexList{5, 6, 7}));
    EditableMesh* model = Keep(ModelConstruction::CreateFromPositionsAndFaces(points, faces));
    ASSERT_NE(model, nullptr);
    // No two points were merged, so a group stands for exactly one of them.
    ASSERT_EQ(model->SharedVertices().size(), points.size());
    EditableMesh* list[] = {model};
    const auto picked = RectPicker::RectVertices(camera, MakeRect(100, 100, 50, 50), list,
                                                 PickParams{false, RectCoverage::Enclosed}, 1);
    std::set<Vector3Key> got;
    // Group numbers are turned back into GUI positions, so the expectation does not depend on how
    // the groups were numbered. The coordinates are small halves and whole numbers, which the two
    // flips by 768 keep exact.
    for (const std::int32_t g : picked.Entries()[0].second)
    {
        const Vector3 p = model->Positions()[static_cast<std::size_t>(
            model->SharedVertices()[static_cast<std::size_t>(g)].Get(0))];
        got.insert({p.x, h - p.y});
    }
    EXPECT_EQ(got, (std::set<Vector3Key>{{100, 100}, {125, 100}, {100, 125}, {149.5f, 149.5f}}));
}

TEST_F(RectPickingTest, EnclosedPicksLeaveOutWhatTheModelHides)
{
    RazezAraruz::Camera* camera = NewCamera({0, 0, -10});
    EditableMesh* box = Box({0, 0, 0}, {0, 0, 0}, 1);
    ASSERT_NE(box, nullptr);
    EditableMesh* list[] = {box};
    // Far larger than the 1024 x 768 view, so containment rules nothing out and only hiding can
    // make a difference.
    const Rect all = MakeRect(-10, -10, 100000, 100000);
    const auto everything =
        RectPicker::RectFaces(camera, all, list, PickParams{false, RectCoverage::Enclosed}, 1);
    EXPECT_EQ(everything.Entries()[0].second.size(), 6u);
    const auto visible =
        RectPicker::RectFaces(camera, all, list, PickParams{true, RectCoverage::Enclosed}, 1);
    // The camera stands at x = y = 0, between the box's sides at -1 and 1, so the four side faces
    // and the back face all turn away from it.
    ASSERT_EQ(visible.Entries()[0].second.size(), 1u);
    MeshFace* front = *visible.Entries()[0].second.begin();
    for (const std::int32_t i : front->DistinctIndexes())
        EXPECT_EQ(box->Positions()[static_cast<std::size_t>(i)].z, -1.0f) << "the face towards the camera";
    // Edges: only the front face's four edges are seen (their midpoints lie on the near side).
    const auto edges = RectPicker::RectEdges(camera, all, list, PickParams{true, RectCoverage::Enclosed}, 1);
    for (const MeshEdge e : edges.Entries()[0].second)
    {
        EXPECT_EQ(box->Positions()[static_cast<std::size_t>(e.first)].z, -1.0f);
        EXPECT_EQ(box->Positions()[static_cast<std::size_t>(e.second)].z, -1.0f);
    }
    // The loop above would pass on an empty set, so this makes sure that it had edges to look at.
    EXPECT_FALSE(edges.Entries()[0].second.empty());
}

TEST_F(RectPickingTest, UnpickableComponentsNeverAppearAndRepeatsAreRefused)
{
    RazezAraruz::Camera* camera = NewCamera({0, 0, -10});
    EditableMesh* shown = Box({-1, 0, 0}, {0, 0, 0}, 1);
    EditableMesh* hidden = Box({1, 0, 0}, {0, 0, 0}, 1);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    hidden->m_Pickable = false;
    // The unpickable box comes first, so it has to be skipped rather than end the walk; the
    // results are looked up by mesh because positions in the list no longer match positions in the
    // entries.
    EditableMesh* list[] = {hidden, shown};
    const Rect all = MakeRect(-10, -10, 100000, 100000);
    for (const RectCoverage coverage : {RectCoverage::Touching, RectCoverage::Enclosed})
    {
        const PickParams options{false, coverage};
        const auto v = RectPicker::RectVertices(camera, all, list, options, 1);
        const auto f = RectPicker::RectFaces(camera, all, list, options, 1);
        const auto e = RectPicker::RectEdges(camera, all, list, options, 1);
        EXPECT_EQ(v.Find(hidden), nullptr);
        EXPECT_EQ(f.Find(hidden), nullptr);
        EXPECT_EQ(e.Find(hidden), nullptr);
        // Fatal, as the next line dereferences the result.
        ASSERT_NE(f.Find(shown), nullptr);
        EXPECT_EQ(f.Find(shown)->size(), 6u);
        // Eight groups, one for each corner of the box.
        EXPECT_EQ(v.Find(shown)->size(), 8u);
    }
    // The repeat is not next to its twin, so comparing neighbours only would miss it.
    EditableMesh* twice[] = {shown, hidden, shown};
    const PickParams plain{false, RectCoverage::Touching};
    EXPECT_EQ(RaisedClass([&] { (void)RectPicker::RectVertices(camera, all, twice, plain, 1); }),
              "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { (void)RectPicker::RectFaces(camera, all, twice, plain, 1); }),
              "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { (void)RectPicker::RectEdges(camera, all, twice, plain, 1); }),
              "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { (void)RectPicker::RectFaces(nullptr, all, list, plain, 1); }),
              "NullReferenceException");
    // The null follows a valid mesh, so the exception has to come from the walk over the list and
    // not just from a look at its first element.
    EditableMesh* withNull[] = {shown, nullptr};
    EXPECT_EQ(RaisedClass([&] { (void)RectPicker::RectEdges(camera, all, withNull, plain, 1); }),
              "NullReferenceException");
}

TEST_F(RectPickingTest, TheStandardParametersHideAndTouch)
{
    EXPECT_TRUE(RectPicker::standardParams.hideOccluded);
    EXPECT_EQ(RectPicker::standardParams.rectCoverage, RectCoverage::Touching);
    RazezAraruz::Camera* camera = NewCamera({0, 0, -10});
    ASSERT_EQ(camera->get_pixelWidth(), 1024);
    ASSERT_EQ(camera->get_pixelHeight(), 768);
    // The camera's pixel size divided by the scale: 1024 / 2 = 512 and 768 / 2 = 384. At scale 3
    // below, 1024 / 3 is 341.33, which is cut to 341.
    const auto [w, h] = RectPicker::TextureSize(camera, 2.0f);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 384);
    const auto [w3, h3] = RectPicker::TextureSize(camera, 3.0f);
    EXPECT_EQ(w3, 341) << "truncated toward zero";
    EXPECT_EQ(h3, 256);
}

// ---- The scan of a picking image ----
std::vector<Color32> Image(const std::vector<std::vector<std::uint32_t>>& rowsTopDown)
{
    std::vector<Color32> pixels;
    // The rows are taken last to first because element 0 of the pixel array is the left pixel of
    // the bottom row, while the grids in the tests are written as seen on screen.
    for (auto row = rowsTopDown.rbegin(); row != rowsTopDown.rend(); ++row)
        for (const std::uint32_t id : *row)
            pixels.push_back(ZuvEvovado::PickerRenderer::EncodeIndexColor(id));
    return pixels;
}

// The id of an empty pixel in the grids below. A plain scan reports it like any other id; an edge
// scan leaves it out however many pixels carry it.
constexpr std::uint32_t W = ZuvEvovado::kEmptyPickingId;

// The scan works on a plain pixel span, so no camera, device or fixture is needed here.
TEST(PickingScanTest, IdsAreTakenOnceInFirstSeenOrderAndEdgesNeedTwoPixels)
{
    // Rows as seen on screen (top first); GUI y grows downwards, texture rows upwards.
    const std::vector<Color32> pixels = Image({
        {W, 5, 5, 9},
        {0, 7, 5, W},
        {8, 8, 3, 4},
    });
    // The whole image: rows scan bottom-up, so the bottom row's ids come first.
    EXPECT_EQ(RectPicker::ScanIds(pixels, 4, 3, MakeRect(0, 0, 4, 3), false),
              (std::vector<std::uint32_t>{8, 3, 4, 0, 7, 5, W, 9}));
    // Id 8 has two pixels and 5 has three, so both are kept, in the order first met from the
    // bottom row. W also has two pixels and is still left out; the remaining ids have one pixel
    // each.
    EXPECT_EQ(RectPicker::ScanIds(pixels, 4, 3, MakeRect(0, 0, 4, 3), true),
              (std::vector<std::uint32_t>{8, 5}))
        << "edges: black and white ignored, single pixels not picked";
    // The top two rows, middle columns.
    EXPECT_EQ(RectPicker::ScanIds(pixels, 4, 3, MakeRect(1, 0, 2, 2), false),
              (std::vector<std::uint32_t>{7, 5}));
    // Fractions are cut: x 1.7 starts at column 1, width 1.9 covers one column.
    EXPECT_EQ(RectPicker::ScanIds(pixels, 4, 3, MakeRect(1.7f, 0, 1.9f, 1), false),
              (std::vector<std::uint32_t>{5}));
}

// A texture the picking render never reached reads back as (0, 0, 0, 0): no id, where an opaque
// black pixel is id 0 (the first face, or an occluder).
TEST(PickingScanTest, PixelsNothingWroteCarryNoId)
{
    // Only the alpha sets this apart from id 0, whose pixel is black and opaque, so the scan must
    // look at the alpha before it decodes the colour.
    const Color32 unwritten{0, 0, 0, 0};
    const std::vector<Color32> blank(12, unwritten);
    EXPECT_TRUE(RectPicker::ScanIds(blank, 4, 3, MakeRect(0, 0, 4, 3), false).empty());
    EXPECT_TRUE(RectPicker::ScanIds(blank, 4, 3, MakeRect(0, 0, 4, 3), true).empty());
    std::vector<Color32> pixels = Image({
        {0, 6, 6, W},
        {2, 2, 6, 0},
    });
    // An index is the row from the bottom times the width 4, plus the column, so 1 is row 0,
    // column 1 and 4 is row 1, column 0.
    pixels[1] = unwritten; // bottom row, second column (an id 2 pixel)
    pixels[4] = unwritten; // top row, first column (an id 0 pixel)
    // The bottom row now reads 2, nothing, 6, 0 and the top row nothing, 6, 6, W, which gives 2,
    // 6, 0, W by first sight.
    EXPECT_EQ(RectPicker::ScanIds(pixels, 4, 2, MakeRect(0, 0, 4, 2), false),
              (std::vector<std::uint32_t>{2, 6, 0, W}))
        << "the opaque black pixel left is still id 0";
    EXPECT_EQ(RectPicker::ScanIds(pixels, 4, 2, MakeRect(0, 0, 4, 2), true), (std::vector<std::uint32_t>{6}))
        << "id 2 keeps one pixel only";
}

// One window over the 4 x 3 grid with the ids a plain scan should return, listed bottom row first
// as the scan meets them.
struct WindowCase
{
    Rect rect;
    std::vector<std::uint32_t> expected;
};

// A rectangle reaching past the left or bottom edge keeps only its part on the texture.
TEST(PickingScanTest, TheWindowIsTheRectangleClippedToTheTexture)
{
    // Every pixel has its own id, so the result shows exactly which pixels were read.
    const std::vector<Color32> pixels = Image({
        {1, 2, 3, 4},
        {5, 6, 7, 8},
        {9, 10, 11, 12},
    });
    // Cutting off the left or bottom part must also shrink the size. For (-2, 0, 3, 1) the columns
    // run from -2 up to 1, leaving column 0 and id 1; keeping the width of 3 would read 1, 2, 3.
    // For (-1, 1, 2, 5) column 0 and the GUI rows 1 and 2 remain, read from the bottom as 9, 5.
    const WindowCase cases[] = {
        {MakeRect(-2, 0, 3, 1), {1}},    // past the left: one column left
        {MakeRect(-5, 0, 3, 3), {}},     // wholly left of the texture
        {MakeRect(0, 2, 1, 3), {9}},     // past the bottom: one row left
        {MakeRect(-1, 1, 2, 5), {9, 5}}, // past both
        {MakeRect(3, -1, 5, 2), {4}},    // past the right and the top
        {MakeRect(0, 0, 0.5f, 3), {}},   // under a pixel wide
    };
    for (const WindowCase& c : cases)
        EXPECT_EQ(RectPicker::ScanIds(pixels, 4, 3, c.rect, false), c.expected)
            << c.rect.m_XMin << ", " << c.rect.m_YMin << " " << c.rect.m_Width << " x " << c.rect.m_Height;
    // Too few pixels for the size: nothing is read.
    EXPECT_TRUE(
        RectPicker::ScanIds(std::span<const Color32>(pixels).first(5), 4, 3, MakeRect(0, 0, 4, 3), false)
            .empty());
}
} // namespace
} // namespace zuvevovadotests
