// Line renderer geometry benchmarks. LineRenderers1k: 1,000 view-facing lines of 64 points each, as
// a camera's geometry pass handles them: per line the vertex count, the vertex budget, both line
// spaces and the stride-aligned offset in the shared chunk (preparation), then the strip with joins,
// width curve and gradient (the job, run here on the calling thread). Engine uses the line renderer's
// preparation and builder; PlainLoop writes the same 24-byte vertices, two a point across the
// segment's view-facing perpendicular, without joins, curve or gradient. Items per second count
// points.
//
// TrailPoints1k: 1,000 trails moving on circles for 120 frames of 1/60 s, each frame one transform
// update a trail: a point recorded when the trail moved past its minimum distance, expired points
// dropped (a 0.5 s lifetime, the oldest kept until the point after it expired) and the points' box
// kept. Engine uses the trail's point ring; StdDeque keeps the same points in a std::deque a trail
// under the same rules. Items per second count trail updates.
// Ribbons10k: 10,000 living particles on a helix joined into 4 ribbons. Engine builds the
// particle renderer's trail row (BuildParticleTrails: the ribbon records sorted by age, the
// camera-space strip preparation, the width and colour curves and the 24-byte vertices); PlainLoop
// gathers each ribbon's particles and writes the same plain strip as the lines' baseline. Items per
// second count particles. Goals: LineRenderers1k and Ribbons10k within 3x, TrailPoints1k at least as
// fast.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchPlainStrip.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/TrailRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleTrailGeometry.h"

namespace
{
constexpr size_t kLines = 1000;
constexpr size_t kPointsPerLine = 64;

std::vector<Vector3f> MakeLines()
{
    std::vector<Vector3f> points(kLines * kPointsPerLine);
    for (size_t line = 0; line < kLines; ++line)
        for (size_t i = 0; i < kPointsPerLine; ++i)
        {
            const float t = float(i) / float(kPointsPerLine - 1);
            const float phase = float(line) * 0.37f;
            points[line * kPointsPerLine + i] =
                Vector3f(-10.0f + 20.0f * t, 2.0f * std::sin(t * 9.0f + phase) + float(line % 40) * 0.5f,
                         -30.0f + 3.0f * std::cos(t * 5.0f + phase));
        }
    return points;
}

Matrix4x4f Camera()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m.m_Data[14] = -5.0f;
    return m;
}

void BM_LineRenderers1k_Engine(benchmark::State& state)
{
    const std::vector<Vector3f> points = MakeLines();
    LineParameters* params = CreateLineParameters(kMemDefault);
    params->widthMultiplier = 0.2f;
    AnimationCurveAddKey(params->widthCurve, CurveKeyInit(1.0f, 0.3f));
    const GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.5f, 1.0f}};
    GradientSetKeys(params->colorGradient, colors, 2, alphas, 2);
    Matrix4x4f world;
    Matrix4x4fSetIdentity(world);
    const Matrix4x4f camera = Camera();
    const size_t perLine = LineRendererGetVertexCount(*params, kPointsPerLine, false).vertexCount;
    std::vector<uint8_t> chunk(kLines * perLine * kLineVertexBytes);
    std::vector<uint32_t> offsets(kLines);
    for (auto _ : state)
    {
        // Preparation: counts, budget, line spaces and offsets.
        uint64_t running = 0;
        Matrix4x4f toLine, fromLine;
        for (size_t line = 0; line < kLines; ++line)
        {
            const LineRendererVertexCount count = LineRendererGetVertexCount(*params, kPointsPerLine, false);
            const size_t stride = LineVertexStride(*params);
            if (!LineVertexDataWithinBudget(count.vertexCount, stride))
                continue;
            const uint64_t offset = (running + stride - 1) / stride * stride;
            offsets[line] = uint32_t(offset);
            running = offset + count.vertexCount * stride;
            LineRendererLineSpace(LineAlignment::kView, camera, world, 1.0f, true, toLine, fromLine);
        }
        // The jobs.
        for (size_t line = 0; line < kLines; ++line)
        {
            uint8_t* cursor = chunk.data() + offsets[line];
            benchmark::DoNotOptimize(BuildLineGeometry(cursor, perLine * kLineVertexBytes, *params, toLine,
                                                       fromLine, points.data() + line * kPointsPerLine,
                                                       nullptr, kPointsPerLine, false));
        }
        benchmark::ClobberMemory();
    }
    params->Release();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kLines * kPointsPerLine));
}

// The baseline strip of camera-space builds: the points go through the camera first.
void WritePlainStrip(uint8_t*& cursor, const Matrix4x4f& camera, const Matrix4x4f& fromCamera,
                     const Vector3f* points, size_t count, float half, uint32_t color)
{
    WritePlainStrip(cursor, fromCamera, points, count, half, color,
                    [&camera](const Vector3f& p) { return camera.MultiplyPoint3(p); });
}

void BM_LineRenderers1k_PlainLoop(benchmark::State& state)
{
    const std::vector<Vector3f> points = MakeLines();
    const Matrix4x4f camera = Camera();
    Matrix4x4f fromLine;
    Matrix4x4InvertAffine(camera, fromLine);
    std::vector<uint8_t> chunk(kLines * kPointsPerLine * 2 * kLineVertexBytes);
    for (auto _ : state)
    {
        uint8_t* cursor = chunk.data();
        for (size_t line = 0; line < kLines; ++line)
            WritePlainStrip(cursor, camera, fromLine, points.data() + line * kPointsPerLine, kPointsPerLine,
                            0.1f, 0xFFFFFFFFu);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kLines * kPointsPerLine));
}

constexpr size_t kTrails = 1000;
constexpr int kFrames = 120;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kTrailLifetime = 0.5f;
constexpr float kMinVertexDistance = 0.1f;

// Trail t's position at frame f: a circle of radius 2 + (t % 7) at 1 + (t % 5) / 4 turns a second.
Vector3f TrailPosition(size_t t, int f)
{
    const float radius = 2.0f + float(t % 7);
    const float angle = float(f) * kFrameTime * 6.2831853f * (1.0f + float(t % 5) * 0.25f) + float(t);
    return Vector3f(radius * std::cos(angle), radius * std::sin(angle), float(t % 11));
}

// The point trail t records at frame f.
TrailPoint FramePoint(size_t t, int f)
{
    TrailPoint point;
    point.position = TrailPosition(t, f);
    point.time = float(f) * kFrameTime;
    point.emitting = 1;
    return point;
}

void Extend(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& p)
{
    boxMin = Vector3f(std::min(boxMin.x, p.x), std::min(boxMin.y, p.y), std::min(boxMin.z, p.z));
    boxMax = Vector3f(std::max(boxMax.x, p.x), std::max(boxMax.y, p.y), std::max(boxMax.z, p.z));
}

void BM_TrailPoints1k_Engine(benchmark::State& state)
{
    std::vector<TrailPointRing> rings(kTrails);
    size_t live = 0;
    for (auto _ : state)
    {
        for (TrailPointRing& ring : rings)
        {
            ring = TrailPointRing();
            ring.points = NEW_WITH_LABEL(TrailPoints, kMemDefault)(kMemDefault);
        }
        for (int f = 0; f < kFrames; ++f)
        {
            for (size_t t = 0; t < kTrails; ++t)
            {
                TrailPointRing& ring = rings[t];
                const TrailPoint point = FramePoint(t, f);
                const float now = point.time;
                TrailRingAddPointIfFarEnough(ring, point, kMinVertexDistance);
                TrailRingRemoveExpired(ring, now, kTrailLifetime);
                TrailRingUpdateBox(ring, point.position);
            }
        }
        live = 0;
        for (TrailPointRing& ring : rings)
        {
            live += size_t(ring.count);
            benchmark::DoNotOptimize(ring.boxMax);
            ring.points->Release();
        }
    }
    state.counters["points"] = double(live);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTrails) * kFrames);
}

struct DequeTrail
{
    std::deque<TrailPoint> points;
    Vector3f boxMin;
    Vector3f boxMax;
    bool boundsDirty = true;
};

void BM_TrailPoints1k_StdDeque(benchmark::State& state)
{
    std::vector<DequeTrail> trails(kTrails);
    size_t live = 0;
    for (auto _ : state)
    {
        for (DequeTrail& trail : trails)
            trail = DequeTrail();
        for (int f = 0; f < kFrames; ++f)
        {
            for (size_t t = 0; t < kTrails; ++t)
            {
                DequeTrail& trail = trails[t];
                std::deque<TrailPoint>& points = trail.points;
                const TrailPoint point = FramePoint(t, f);
                const float now = point.time;
                bool far = points.empty();
                if (!far)
                {
                    const Vector3f d = point.position - points.back().position;
                    far = d.x * d.x + d.y * d.y + d.z * d.z > kMinVertexDistance * kMinVertexDistance;
                }
                if (far)
                    points.push_back(point);
                while (!points.empty() && points[points.size() >= 2 ? 1 : 0].time + kTrailLifetime < now)
                {
                    points.pop_front();
                    trail.boundsDirty = true;
                }
                if (trail.boundsDirty)
                {
                    trail.boundsDirty = false;
                    trail.boxMin = trail.boxMax = point.position;
                    if (!points.empty())
                    {
                        trail.boxMin = trail.boxMax = points.front().position;
                        for (const TrailPoint& p : points)
                            Extend(trail.boxMin, trail.boxMax, p.position);
                    }
                }
                else if (!points.empty())
                    Extend(trail.boxMin, trail.boxMax, points.back().position);
            }
        }
        live = 0;
        for (DequeTrail& trail : trails)
        {
            live += trail.points.size();
            benchmark::DoNotOptimize(trail.boxMax);
        }
    }
    state.counters["points"] = double(live);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTrails) * kFrames);
}

constexpr size_t kRibbonParticles = 10000;
constexpr int32_t kRibbons = 4;

struct RibbonWorld
{
    RibbonWorld() : storage(ParticleStorageCreate(kMemParticles)), modules(kMemParticles)
    {
        ParticleStorageResize(*storage, kRibbonParticles);
        for (size_t i = 0; i < kRibbonParticles; ++i)
        {
            const float a = 0.01f * float(i);
            storage->position[0][i] = std::cos(a) * 3.0f;
            storage->position[1][i] = 0.001f * float(i);
            storage->position[2][i] = std::sin(a) * 3.0f;
            storage->startSize[0][i] = 0.2f;
            // Born in index order, as emission appends them: the oldest first.
            storage->agePercent[i] = 100.0f * float(kRibbonParticles - i) / float(kRibbonParticles);
            storage->invStartLifetime[i] = 0.5f;
            storage->randomSeed[i] = 17u + uint32_t(i) * 2654435761u;
            storage->color[i] = ColorRGBA32(255, 200, 100, 255);
        }
        modules.trail.enabled = true;
        modules.trail.mode = kTrailModeRibbon;
        modules.trail.ribbonCount = kRibbons;
        Matrix4x4fSetIdentity(params.worldToCamera);
        params.worldToCamera.m_Data[14] = 10.0f;
        Matrix4x4fSetIdentity(params.cameraToWorld);
        params.cameraToWorld.m_Data[14] = -10.0f;
        Matrix4x4fSetIdentity(params.particleToWorld);
        params.particleToCamera = params.worldToCamera;
    }
    ~RibbonWorld() { ParticleStorageRelease(storage); }
    RibbonWorld(const RibbonWorld&) = delete;
    RibbonWorld& operator=(const RibbonWorld&) = delete;

    ParticleStorage* storage;
    ParticleModuleSet modules;
    ParticleFrameParams params;
};

void BM_Ribbons10k_Engine(benchmark::State& state)
{
    RibbonWorld world;
    ParticleTrailJobData record;
    FillTrailJobData(record, world.storage, &world.modules, 1, world.params, world.params.particleToWorld,
                     true, false);
    const size_t budget = size_t(ParticleTrailVertexCount(*world.storage, world.modules));
    std::vector<uint8_t> row(budget * kParticleTrailVertexBytes);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(BuildParticleTrails(record, row.data(), budget));
        benchmark::ClobberMemory();
    }
    ReleaseTrailJobData(record);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRibbonParticles));
}

void BM_Ribbons10k_PlainLoop(benchmark::State& state)
{
    RibbonWorld world;
    const ParticleStorage& s = *world.storage;
    std::vector<uint8_t> row(2 * kRibbonParticles * kParticleTrailVertexBytes);
    std::vector<Vector3f> points(kRibbonParticles);
    for (auto _ : state)
    {
        uint8_t* cursor = row.data();
        // Ribbon r gathers every kRibbons-th particle from r, then is written as one plain strip.
        for (size_t r = 0; r < size_t(kRibbons); ++r)
        {
            size_t count = 0;
            for (size_t i = r; i < kRibbonParticles; i += size_t(kRibbons))
                points[count++] = Vector3f(s.position[0][i], s.position[1][i], s.position[2][i]);
            WritePlainStrip(cursor, world.params.worldToCamera, world.params.cameraToWorld, points.data(),
                            count, 0.1f, 0xFFFFFFFFu);
        }
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRibbonParticles));
}
} // namespace

BENCHMARK(BM_LineRenderers1k_Engine)->Name("LineRenderers1k/Engine");
BENCHMARK(BM_LineRenderers1k_PlainLoop)->Name("LineRenderers1k/PlainLoop");
BENCHMARK(BM_TrailPoints1k_Engine)->Name("TrailPoints1k/Engine");
BENCHMARK(BM_TrailPoints1k_StdDeque)->Name("TrailPoints1k/StdDeque");
BENCHMARK(BM_Ribbons10k_Engine)->Name("Ribbons10k/Engine");
BENCHMARK(BM_Ribbons10k_PlainLoop)->Name("Ribbons10k/PlainLoop");
BENCHMARK_MAIN();
