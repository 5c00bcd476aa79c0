// Screen-rectangle picking and snapped vertex moves over modelled objects, in one run:
//   RectFaces10k/Engine: the geometric RectFaces (touching, hidden faces kept) over a model of
//     10,000 quad faces, a quarter-screen rectangle, from a 1,024 x 768 camera.
//   RectFaces10k/BruteForce: the same picks by the picking tests' reference: every face's points
//     projected again and each rule applied in double precision.
//   MoveGroups10k/Engine: MoveVerticesWorld of 2,500 shared groups of the same model with a 0.25
//     world grid (and a move back, so every run starts alike).
//   MoveGroups10k/GroupScan: the same moves with each vertex's group found by scanning every group.
// The engine is set up once as the player has it when scripts run (BenchManagedScene.h), with the
// null graphics device and render targets allowed so the camera has its own 1,024 x 768 target.
// Goals: RectFaces at least 2x faster than the brute force, the moves at least 5x faster than the
// group scan.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Editing/StepRounding.h"
#include "Managed/ZuvEvovado/Editing/VertexEditing.h"
#include "Managed/ZuvEvovado/Model/ModelArrays.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Picking/RectPicker.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace pickingbench
{
using RazezAraruz::Vector3;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::MeshEdge;
using ZuvEvovado::MeshFace;

// Times rectangle picking and snapped vertex moves on one tilted grid mesh, each against a plain
// reference. Every benchmark gets the shared scene from Started and returns early on null. Both
// picking loops take their rectangle from QuarterScreen and report a "picked" counter, so their
// results can be compared as well as their times. Both move loops take their vertices from
// MovedVertices and change the shared model's positions, and they are registered after the picks,
// which read those positions.
constexpr int kSide = 100; // 100 x 100 quads

// The device and the caps are members because Start passes their addresses on, so they must not
// become locals of Start. The two pointers are null until Start has created the objects and may be
// used only after it has returned true.
struct BenchScene
{
    GfxDeviceNull device;
    RenderTextureCaps targets;
    RazezAraruz::Camera* camera = nullptr;
    EditableMesh* model = nullptr;

    // The order matters: the managed runtime starts first because the objects below are created
    // through it, and the device and the caps are in place before the render texture is built. Any
    // step that fails returns false and leaves the scene unusable.
    bool Start()
    {
        if (!StartManagedBenchmarkScene(
                {ZuvEvovado::kZuvEvovadoFileName, RazezAraruz::kPhysicsModuleFileName}))
            return false;
        SetGfxDevice(&device);
        // Sets every bit for every format, in the same caps object that targets.formats points to
        // below.
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        // Exactly the width of the target created below; a wider target needs a larger limit here.
        targets.maxRenderTextureSize = 1024;
        targets.npotRT = 2;
        targets.formats = &GetGraphicsCaps();
        RenderTexture::SetCapsOverride(&targets);

        auto* object = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::GameObject>::Get()));
        object->Construct();
        object->get_transform()->set_position({0, 0, -12});
        camera = object->AddComponent<RazezAraruz::Camera>();
        if (camera == nullptr)
            return false;
        auto* target = static_cast<RazezAraruz::RenderTexture*>(
            scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
        target->ConstructWithDepth(1024, 768, 0);
        camera->set_targetTexture(target);
        camera->set_aspect(1024.0f / 768.0f);

        // A 10 x 10 plane of 100 x 100 quads, tilted so the faces fill the view unevenly.
        std::vector<Vector3> points;
        // Four points per quad, 40,000 in all. Neighbouring quads repeat their common corners.
        points.reserve(4 * kSide * kSide);
        const float step = 10.0f / kSide;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                // The corners go row by row, not around the quad: low left, low right, high left,
                // high right. With a step of 0.1, the last column starts at 4.9 and ends at 5.
                const float x0 = -5 + x * step, y0 = -5 + y * step;
                for (const Vector3 p : {Vector3{x0, y0, 0}, Vector3{x0 + step, y0, 0},
                                        Vector3{x0, y0 + step, 0}, Vector3{x0 + step, y0 + step, 0}})
                    points.push_back(p);
            }
        model = ZuvEvovado::ModelConstruction::CreateFromQuadPoints(&points);
        if (model == nullptr)
            return false;
        model->get_transform()->set_eulerAngles({25, 15, 0});
        // Checks that the camera really uses the 1,024 wide target, since the fixed rectangle is
        // meant for that size.
        return camera->get_pixelWidth() == 1024;
    }
};

// Gives null when the scene could not be started; callers must then return without entering their
// loop.
BenchScene* Started(benchmark::State& state)
{
    return LazyBenchmarkFixture<BenchScene>(state, "the engine did not start");
}

// Half of each side of 1,024 x 768, so a quarter of the area. It covers x from 300 to 812 and y
// from 200 to 584, with y counted downwards from the top.
RazezAraruz::Rect QuarterScreen()
{
    RazezAraruz::Rect r{};
    r.m_XMin = 300;
    r.m_YMin = 200;
    r.m_Width = 512;
    r.m_Height = 384;
    return r;
}

void RectFaces10kEngine(benchmark::State& state)
{
    BenchScene* scene = Started(state);
    if (scene == nullptr)
        return;
    // One mesh only, which is why the loop reads the picks from the first entry.
    EditableMesh* meshes[] = {scene->model};
    const ZuvEvovado::PickParams options{false, ZuvEvovado::RectCoverage::Touching};
    std::size_t picked = 0;
    for (auto _ : state)
    {
        const ZuvEvovado::FacePicks picks =
            ZuvEvovado::RectPicker::RectFaces(scene->camera, QuarterScreen(), meshes, options, 1.0f);
        picked = picks.Entries()[0].second.size();
        benchmark::DoNotOptimize(picked);
    }
    // The count of the last pass, not a sum over all passes.
    state.counters["picked"] = static_cast<double>(picked);
}
BENCHMARK(RectFaces10kEngine)->Name("RectFaces10k/Engine")->Unit(benchmark::kMillisecond);

// The reference rules in double precision, each face's points projected on their own.
struct P2
{
    // In pixels with y growing downwards, like the rectangle.
    double x, y;
};
// Solves p + t(q - p) = r + u(s - r) and accepts t and u from 0 to 1, ends included. Parallel
// segments give d = 0 and never meet, even when they overlap. For (0,0)-(4,0) and (1,-1)-(1,1), d
// is 8, t is 0.25 and u is 0.5, so they meet at (1,0).
bool Meet(P2 p, P2 q, P2 r, P2 s)
{
    const double dx1 = q.x - p.x, dy1 = q.y - p.y, dx2 = s.x - r.x, dy2 = s.y - r.y;
    const double d = dx1 * dy2 - dy1 * dx2;
    if (d == 0.0)
        return false;
    const double t = ((r.x - p.x) * dy2 - (r.y - p.y) * dx2) / d;
    const double u = ((r.x - p.x) * dy1 - (r.y - p.y) * dx1) / d;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// A face must first pass the bounding box test. It is then taken if one of its vertices lies in
// the rectangle, a rectangle corner lies inside the face, or one of its edges meets a side of the
// rectangle.
void RectFaces10kBruteForce(benchmark::State& state)
{
    BenchScene* scene = Started(state);
    if (scene == nullptr)
        return;
    EditableMesh& mesh = *scene->model;
    RazezAraruz::Camera* camera = scene->camera;
    const RazezAraruz::Rect rect = QuarterScreen();
    const double rx = rect.m_XMin, ry = rect.m_YMin, rw = rect.m_Width, rh = rect.m_Height;
    const double height = camera->get_pixelHeight();
    const double nearClip = camera->get_nearClipPlane();
    std::size_t picked = 0;
    for (auto _ : state)
    {
        picked = 0;
        RazezAraruz::Transform* transform = mesh.get_transform();
        for (MeshFace& face : mesh.Faces())
        {
            // Projects the vertex afresh on every call and keeps the depth as third value. The y
            // is flipped to match the rectangle: a screen y of 568 becomes 768 - 568 = 200.
            const auto gui = [&](std::int32_t i)
            {
                const Vector3 s = camera->WorldToScreenPoint(
                    transform->TransformPoint(mesh.Positions()[static_cast<std::size_t>(i)]));
                return std::array<double, 3>{s.x, height - s.y, s.z};
            };
            const auto edges = face.PerimeterEdges();
            std::vector<std::array<double, 3>> a, b;
            // Start values beyond any pixel, so the first point replaces them. A face without
            // edges keeps them, gets a negative width and fails the test below.
            double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
            for (const MeshEdge e : edges)
            {
                a.push_back(gui(e.first));
                b.push_back(gui(e.second));
                for (const auto& p : {a.back(), b.back()})
                {
                    minX = std::min(minX, p[0]);
                    maxX = std::max(maxX, p[0]);
                    minY = std::min(minY, p[1]);
                    maxY = std::max(maxY, p[1]);
                }
            }
            const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2, w = maxX - minX, h = maxY - minY;
            // Boxes overlap when twice the distance of their centres is less than the sum of their
            // sizes. The test is strict: a face 10 wide centred at x 295 gives 522 < 522 and is
            // skipped, though it touches the edge at 300.
            if (!(std::fabs(cx - (rx + rw / 2)) * 2 < w + rw && std::fabs(cy - (ry + rh / 2)) * 2 < h + rh))
                continue;
            bool take = false;
            for (const std::int32_t i : face.DistinctIndexes())
            {
                const auto p = gui(i);
                // The low sides are inclusive and the high sides exclusive: x 300 is in, 812 is
                // out. This is the only rule that looks at depth.
                if (p[2] > nearClip && p[0] >= rx && p[0] < rx + rw && p[1] >= ry && p[1] < ry + rh)
                    take = true;
            }
            // Listed around the rectangle, so each corner and the next, wrapping at the fourth,
            // form a side.
            const P2 corners[4] = {{rx, ry + rh}, {rx + rw, ry + rh}, {rx + rw, ry}, {rx, ry}};
            for (const P2 c : corners)
            {
                // Counts the face edges crossed between the corner and a point h / 2 + 2 past the
                // box's largest y, which is outside the face. An odd count means the corner is
                // inside.
                int crossings = 0;
                for (std::size_t k = 0; k < a.size(); ++k)
                    if (Meet(c, P2{cx, cy + h + 2}, P2{a[k][0], a[k][1]}, P2{b[k][0], b[k][1]}))
                        ++crossings;
                take = take || crossings % 2 == 1;
            }
            // Runs only when the earlier rules found nothing, and stops at the first meeting.
            for (std::size_t k = 0; k < a.size() && !take; ++k)
                for (int s = 0; s < 4 && !take; ++s)
                    take = Meet(P2{a[k][0], a[k][1]}, P2{b[k][0], b[k][1]}, corners[s], corners[(s + 1) % 4]);
            picked += take ? 1 : 0;
        }
        benchmark::DoNotOptimize(picked);
    }
    state.counters["picked"] = static_cast<double>(picked);
}
BENCHMARK(RectFaces10kBruteForce)->Name("RectFaces10k/BruteForce")->Unit(benchmark::kMillisecond);

// Every fourth group's first vertex: 2,500 groups.
std::vector<std::int32_t> MovedVertices(EditableMesh& mesh)
{
    std::vector<std::int32_t> vertices;
    const ZuvEvovado::GroupArray& groups = mesh.SharedVertices();
    // The last index used is 9,996, so the full 2,500 need at least 9,997 groups; with fewer, the
    // list is shorter.
    for (std::size_t g = 0; g < groups.size() && vertices.size() < 2500; g += 4)
        vertices.push_back(groups[g].Get(0));
    return vertices;
}

void MoveGroups10kEngine(benchmark::State& state)
{
    BenchScene* scene = Started(state);
    if (scene == nullptr)
        return;
    EditableMesh& mesh = *scene->model;
    const std::vector<std::int32_t> vertices = MovedVertices(mesh);
    for (auto _ : state)
    {
        // On a 0.25 grid with nearest rounding, a world x of 0.5 goes to 0.8 and snaps to 0.75;
        // moving back gives 0.45, which snaps to 0.5 again.
        ZuvEvovado::VertexEditing::MoveVerticesWorld(mesh, vertices, {0.3f, 0, 0}, 0.25f, false);
        ZuvEvovado::VertexEditing::MoveVerticesWorld(mesh, vertices, {-0.3f, 0, 0}, 0.25f, false);
    }
}
BENCHMARK(MoveGroups10kEngine)->Name("MoveGroups10k/Engine")->Unit(benchmark::kMillisecond);

// The same two moves, each vertex's coincident vertices found by scanning every group.
void ScanMove(EditableMesh& mesh, const std::vector<std::int32_t>& vertices, Vector3 offset, float step)
{
    const ZuvEvovado::GroupArray& groups = mesh.SharedVertices();
    std::vector<std::int32_t> moved;
    // One flag per vertex, so a vertex is moved once even if several given vertices share its
    // group.
    std::vector<bool> taken(mesh.Positions().size(), false);
    for (const std::int32_t v : vertices)
        for (const ZuvEvovado::SharedVertexGroup& group : groups)
        {
            const auto members = group.Indices();
            if (std::find(members.begin(), members.end(), v) == members.end())
                continue;
            for (const std::int32_t m : members)
                if (!taken[static_cast<std::size_t>(m)])
                {
                    taken[static_cast<std::size_t>(m)] = true;
                    moved.push_back(m);
                }
            // The first group that holds the vertex ends its scan, so the cost grows with that
            // group's index.
            break;
        }
    RazezAraruz::Transform* transform = mesh.get_transform();
    const RazezAraruz::Matrix4x4 toLocal = transform->get_worldToLocalMatrix();
    const RazezAraruz::Matrix4x4 toWorld = transform->get_localToWorldMatrix();
    // The offset is a direction, so only the matrix's rotation and scale apply, not its
    // translation.
    const Vector3 local = toLocal.MultiplyVector(offset);
    std::vector<Vector3>& positions = mesh.MutablePositions();
    for (const std::int32_t i : moved)
    {
        Vector3& p = positions[static_cast<std::size_t>(i)];
        // The model is rotated, so the grid must be applied in world space: add the offset
        // locally, go to world, round, and come back.
        const Vector3 w = ZuvEvovado::StepRounding::RoundToStep(toWorld.MultiplyPoint3x4(p + local), step);
        p = toLocal.MultiplyPoint3x4(w);
    }
    // Hands the positions to the mesh once per move, after all are changed; this copy is part of
    // the measured time.
    ZuvEvovado::ModelledMesh::GetMesh(mesh)->set_vertices(
        ZuvEvovado::modelarrays::ArrayOf<Vector3>(mesh.Positions()));
}

void MoveGroups10kGroupScan(benchmark::State& state)
{
    BenchScene* scene = Started(state);
    if (scene == nullptr)
        return;
    EditableMesh& mesh = *scene->model;
    const std::vector<std::int32_t> vertices = MovedVertices(mesh);
    for (auto _ : state)
    {
        ScanMove(mesh, vertices, {0.3f, 0, 0}, 0.25f);
        ScanMove(mesh, vertices, {-0.3f, 0, 0}, 0.25f);
    }
}
BENCHMARK(MoveGroups10kGroupScan)->Name("MoveGroups10k/GroupScan")->Unit(benchmark::kMillisecond);
} // namespace pickingbench

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
