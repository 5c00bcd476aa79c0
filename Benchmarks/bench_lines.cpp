// Line strip benchmarks: a 10,000-point viewer-facing line with plain vertices built by the engine's
// line builder (Engine: per-point perpendiculars, joins, width curve and gradient) against a plain
// strip (PlainStrip: two vertices a point across the segment's view-facing perpendicular, no joins,
// one colour), both transformed by the same output matrix into the same vertex layout. Items per
// second count points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchPlainStrip.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr size_t kPoints = 10000;

std::vector<Vector3f> MakeWave()
{
    std::vector<Vector3f> points(kPoints);
    for (size_t i = 0; i < kPoints; ++i)
    {
        const float t = float(i) / float(kPoints - 1);
        points[i] =
            Vector3f(-20.0f + 40.0f * t, 3.0f * std::sin(t * 60.0f), -30.0f + 5.0f * std::cos(t * 17.0f));
    }
    return points;
}

Matrix4x4f OutputMatrix()
{
    Matrix4x4f m;
    Matrix4x4fSetScale(m, Vector3f(1.0f, 1.0f, 1.0f));
    m.m_Data[12] = 0.5f;
    m.m_Data[13] = -0.25f;
    return m;
}

void BM_Line10k_Engine(benchmark::State& state)
{
    const std::vector<Vector3f> points = MakeWave();
    LineParameters* params = CreateLineParameters(kMemDefault);
    params->widthMultiplier = 0.2f;
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    const Matrix4x4f output = OutputMatrix();
    const size_t count = LineGeometryVertexCount(*params, kPoints, false);
    std::vector<uint8_t> buffer(count * kLineVertexBytes);
    for (auto _ : state)
    {
        uint8_t* cursor = buffer.data();
        benchmark::DoNotOptimize(BuildLineGeometry(cursor, buffer.size(), *params, identity, output,
                                                   points.data(), nullptr, kPoints, false));
        benchmark::ClobberMemory();
    }
    params->Release();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
}

void BM_Line10k_PlainStrip(benchmark::State& state)
{
    const std::vector<Vector3f> points = MakeWave();
    const Matrix4x4f output = OutputMatrix();
    std::vector<uint8_t> buffer(kPoints * 2 * kLineVertexBytes);
    const float half = 0.1f;
    const uint32_t color = 0xFFFFFFFFu;
    for (auto _ : state)
    {
        uint8_t* cursor = buffer.data();
        // The points are in view space already.
        WritePlainStrip(cursor, output, points.data(), kPoints, half, color,
                        [](const Vector3f& p) { return p; });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
}
} // namespace

BENCHMARK(BM_Line10k_Engine)->Name("BM_Line10k/Engine");
BENCHMARK(BM_Line10k_PlainStrip)->Name("BM_Line10k/PlainStrip");
BENCHMARK_MAIN();
