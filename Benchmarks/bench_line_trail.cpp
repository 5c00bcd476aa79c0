// Line renderer geometry benchmarks. LineRenderers1k: 1,000 view-facing lines of 64 points each, as
// a camera's geometry pass handles them: per line the vertex count, the vertex budget, both line
// spaces and the stride-aligned offset in the shared chunk (preparation), then the strip with joins,
// width curve and gradient (the job, run here on the calling thread). Engine uses the line renderer's
// preparation and builder; PlainLoop writes the same 24-byte vertices, two a point across the
// segment's view-facing perpendicular, without joins, curve or gradient. Items per second count
// points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/LineBuilder.h"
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
} // namespace

BENCHMARK(BM_LineRenderers1k_Engine)->Name("LineRenderers1k/Engine");
BENCHMARK(BM_LineRenderers1k_PlainLoop)->Name("LineRenderers1k/PlainLoop");
BENCHMARK_MAIN();
