// The managed core module's value-type arithmetic against the same operations written with glm, in
// one run. Each case works through arrays of inputs (so the loop measures throughput, not one
// dependent chain) and writes every result:
//   BM_Vector3Normalize: Vector3.Normalize (magnitude, threshold test, three divisions) (/Managed)
//     against glm::normalize (/Glm).
//   BM_QuaternionMulVector: Quaternion * Vector3 (/Managed) against glm::quat * glm::vec3 (/Glm).
//   BM_QuaternionMul: the Hamilton product (/Managed) against glm::quat * glm::quat (/Glm).
//   BM_Matrix4x4Mul: Matrix4x4 * Matrix4x4 (/Managed) against glm::mat4 * glm::mat4 (/Glm).
//   BM_MultiplyPoint3x4: Matrix4x4.MultiplyPoint3x4 of one matrix over many points (/Managed)
//     against glm::vec3(m * glm::vec4(p, 1)) (/Glm).
// Other files of this program add their cases with BENCHMARK; main starts the runtime and registers
// the engine's internal calls on the main thread, which runs every benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Runtime/Export/IcallRegistry.h"
#include "ScriptingRuntime/Runtime.h"

namespace managedmathbench
{
using RazezAraruz::Matrix4x4;
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

constexpr std::size_t kCount = 1024;

// A fixed sequence of values in [-2, 2), the same for every case.
class Values
{
public:
    float Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return static_cast<float>(m_State >> 8) * (4.0f / 16777216.0f) - 2.0f;
    }

private:
    std::uint32_t m_State = 12345u;
};

std::vector<Vector3> Vectors()
{
    Values values;
    std::vector<Vector3> out(kCount);
    for (Vector3& v : out)
        v = Vector3{values.Next(), values.Next(), values.Next()};
    return out;
}

std::vector<Quaternion> Rotations()
{
    Values values;
    std::vector<Quaternion> out(kCount);
    for (Quaternion& q : out)
    {
        const Vector3 axis = Vector3{values.Next(), values.Next(), values.Next()};
        const float w = values.Next();
        const float length = std::sqrt(axis.get_sqrMagnitude() + w * w);
        q = Quaternion{axis.x / length, axis.y / length, axis.z / length, w / length};
    }
    return out;
}

std::vector<Matrix4x4> Matrices()
{
    Values values;
    std::vector<Matrix4x4> out(kCount);
    for (Matrix4x4& m : out)
        for (std::int32_t i = 0; i < 16; ++i)
            m.set_Item(i, values.Next());
    return out;
}

glm::vec3 ToGlm(Vector3 v)
{
    return glm::vec3(v.x, v.y, v.z);
}
glm::quat ToGlm(Quaternion q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}
// Both store column by column.
glm::mat4 ToGlm(const Matrix4x4& m)
{
    return glm::mat4(m.m00, m.m10, m.m20, m.m30, m.m01, m.m11, m.m21, m.m31, m.m02, m.m12, m.m22, m.m32,
                     m.m03, m.m13, m.m23, m.m33);
}
template <class From>
auto ToGlm(const std::vector<From>& values)
{
    std::vector<decltype(ToGlm(values[0]))> out;
    out.reserve(values.size());
    for (const From& value : values)
        out.push_back(ToGlm(value));
    return out;
}

// Runs `body` over every index per iteration and counts the items.
template <class Body>
void RunOverArrays(benchmark::State& state, Body body)
{
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < kCount; ++i)
            body(i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kCount));
}

void BM_Vector3Normalize_Managed(benchmark::State& state)
{
    const std::vector<Vector3> in = Vectors();
    std::vector<Vector3> out(kCount);
    RunOverArrays(state, [&](std::size_t i) { out[i] = Vector3::Normalize(in[i]); });
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_Vector3Normalize_Managed)->Name("BM_Vector3Normalize/Managed");

void BM_Vector3Normalize_Glm(benchmark::State& state)
{
    const std::vector<glm::vec3> in = ToGlm(Vectors());
    std::vector<glm::vec3> out(kCount);
    RunOverArrays(state, [&](std::size_t i) { out[i] = glm::normalize(in[i]); });
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_Vector3Normalize_Glm)->Name("BM_Vector3Normalize/Glm");

void BM_QuaternionMulVector_Managed(benchmark::State& state)
{
    const std::vector<Quaternion> rotations = Rotations();
    const std::vector<Vector3> in = Vectors();
    std::vector<Vector3> out(kCount);
    RunOverArrays(state, [&](std::size_t i) { out[i] = rotations[i] * in[i]; });
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_QuaternionMulVector_Managed)->Name("BM_QuaternionMulVector/Managed");

void BM_QuaternionMulVector_Glm(benchmark::State& state)
{
    const std::vector<glm::quat> rotations = ToGlm(Rotations());
    const std::vector<glm::vec3> in = ToGlm(Vectors());
    std::vector<glm::vec3> out(kCount);
    RunOverArrays(state, [&](std::size_t i) { out[i] = rotations[i] * in[i]; });
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_QuaternionMulVector_Glm)->Name("BM_QuaternionMulVector/Glm");

void BM_QuaternionMul_Managed(benchmark::State& state)
{
    const std::vector<Quaternion> a = Rotations();
    std::vector<Quaternion> b = Rotations();
    std::rotate(b.begin(), b.begin() + 1, b.end());
    std::vector<Quaternion> out(kCount);
    RunOverArrays(state, [&](std::size_t i) { out[i] = a[i] * b[i]; });
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_QuaternionMul_Managed)->Name("BM_QuaternionMul/Managed");

void BM_QuaternionMul_Glm(benchmark::State& state)
{
    const std::vector<glm::quat> a = ToGlm(Rotations());
    std::vector<glm::quat> b = ToGlm(Rotations());
    std::rotate(b.begin(), b.begin() + 1, b.end());
    std::vector<glm::quat> out(kCount);
    RunOverArrays(state, [&](std::size_t i) { out[i] = a[i] * b[i]; });
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_QuaternionMul_Glm)->Name("BM_QuaternionMul/Glm");

void BM_Matrix4x4Mul_Managed(benchmark::State& state)
{
    const std::vector<Matrix4x4> a = Matrices();
    std::vector<Matrix4x4> b = Matrices();
    std::rotate(b.begin(), b.begin() + 1, b.end());
    std::vector<Matrix4x4> out(kCount);
    RunOverArrays(state, [&](std::size_t i) { out[i] = a[i] * b[i]; });
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_Matrix4x4Mul_Managed)->Name("BM_Matrix4x4Mul/Managed");

void BM_Matrix4x4Mul_Glm(benchmark::State& state)
{
    const std::vector<glm::mat4> a = ToGlm(Matrices());
    std::vector<glm::mat4> b = ToGlm(Matrices());
    std::rotate(b.begin(), b.begin() + 1, b.end());
    std::vector<glm::mat4> out(kCount);
    RunOverArrays(state, [&](std::size_t i) { out[i] = a[i] * b[i]; });
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_Matrix4x4Mul_Glm)->Name("BM_Matrix4x4Mul/Glm");

void BM_MultiplyPoint3x4_Managed(benchmark::State& state)
{
    const Matrix4x4 m = Matrices()[7];
    const std::vector<Vector3> in = Vectors();
    std::vector<Vector3> out(kCount);
    RunOverArrays(state, [&](std::size_t i) { out[i] = m.MultiplyPoint3x4(in[i]); });
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_MultiplyPoint3x4_Managed)->Name("BM_MultiplyPoint3x4/Managed");

void BM_MultiplyPoint3x4_Glm(benchmark::State& state)
{
    const glm::mat4 m = ToGlm(Matrices()[7]);
    const std::vector<glm::vec3> in = ToGlm(Vectors());
    std::vector<glm::vec3> out(kCount);
    RunOverArrays(state, [&](std::size_t i) { out[i] = glm::vec3(m * glm::vec4(in[i], 1.0f)); });
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_MultiplyPoint3x4_Glm)->Name("BM_MultiplyPoint3x4/Glm");
} // namespace managedmathbench

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    RegisterAllExportIcalls();
    return RunSelectedBenchmarks(argc, argv);
}
