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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/TrailRenderer.h"
#include "Runtime/Math/Matrix4x4.h"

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

void BM_LineRenderers1k_PlainLoop(benchmark::State& state)
{
    const std::vector<Vector3f> points = MakeLines();
    const Matrix4x4f camera = Camera();
    Matrix4x4f fromLine;
    Matrix4x4InvertAffine(camera, fromLine);
    std::vector<uint8_t> chunk(kLines * kPointsPerLine * 2 * kLineVertexBytes);
    const float half = 0.1f;
    const uint32_t color = 0xFFFFFFFFu;
    for (auto _ : state)
    {
        uint8_t* cursor = chunk.data();
        for (size_t line = 0; line < kLines; ++line)
        {
            const Vector3f* linePoints = points.data() + line * kPointsPerLine;
            for (size_t i = 0; i < kPointsPerLine; ++i)
            {
                const Vector3f p = camera.MultiplyPoint3(linePoints[i]);
                const Vector3f q = camera.MultiplyPoint3(linePoints[i + 1 < kPointsPerLine ? i + 1 : i]);
                const Vector3f r = camera.MultiplyPoint3(linePoints[i + 1 < kPointsPerLine ? i : i - 1]);
                const Vector3f d(q.x - r.x, q.y - r.y, q.z - r.z);
                float px = p.y * d.z - p.z * d.y;
                float py = p.z * d.x - p.x * d.z;
                const float len = std::sqrt(px * px + py * py);
                px = px / len * half;
                py = py / len * half;
                const float u = float(i) / float(kPointsPerLine - 1);
                WriteLineVertex(cursor, fromLine, p.x - px, p.y - py, p.z, color, u, 1.0f);
                WriteLineVertex(cursor, fromLine, p.x + px, p.y + py, p.z, color, u, 0.0f);
            }
        }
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
} // namespace

BENCHMARK(BM_LineRenderers1k_Engine)->Name("LineRenderers1k/Engine");
BENCHMARK(BM_LineRenderers1k_PlainLoop)->Name("LineRenderers1k/PlainLoop");
BENCHMARK(BM_TrailPoints1k_Engine)->Name("TrailPoints1k/Engine");
BENCHMARK(BM_TrailPoints1k_StdDeque)->Name("TrailPoints1k/StdDeque");
BENCHMARK_MAIN();
