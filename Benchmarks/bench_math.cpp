// Math benchmarks: the engine's 4×4 product, general and affine 4×4 inverses and quaternion
// rotation of a vector (Engine) against glm with its default configuration (Glm), on the same data in the
// same run. Each iteration works through an array of inputs so that nothing folds to a constant; items per
// second count operations.

#include <benchmark/benchmark.h>

#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// Times the same matrix and quaternion operations in the engine's math types and in glm. Inputs
// come from seeded generators, and both cases of a pair use the same seed, so they work on equal
// values. MakeMatrices feeds the matrix cases, with ToGlm copying its result for glm, and
// RotationData feeds the rotation cases. All generation and conversion happens before the timing
// loop, which then writes one result per input into a preallocated array.
constexpr size_t kCount = 1024;

// ToGlm copies raw bytes between the two types and depends on this. The check covers the size
// only, not the order of the elements.
static_assert(sizeof(glm::mat4) == sizeof(Matrix4x4f), "both are sixteen column-major floats");

// Well-conditioned matrices: random rotation-scale-translation plus a little noise in every element.
std::vector<Matrix4x4f> MakeMatrices(unsigned seed)
{
    // The seed alone decides the sequence, so a call with the same seed returns the same matrices.
    // Paired cases have to keep their seeds equal.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    std::vector<Matrix4x4f> matrices(kCount);
    for (Matrix4x4f& m : matrices)
    {
        const Quaternionf q = NormalizeSafe(Quaternionf(any(random), any(random), any(random), any(random)));
        // The scale is 1.5 plus a value in [-1, 1), so each axis lies between 0.5 and 2.5. It
        // never reaches zero, which would make the matrix singular.
        Matrix4x4fSetTRS(m, Vector3f(any(random), any(random), any(random)), q,
                         Vector3f(1.5f + any(random), 1.5f + any(random), 1.5f + any(random)));
        // Shifts each element by at most 0.05. The bottom row is touched too, so these matrices
        // are not affine and the general inverse cannot rely on a 0, 0, 0, 1 row.
        for (float& e : m.m_Data)
            e += 0.05f * any(random);
    }
    return matrices;
}

std::vector<glm::mat4> ToGlm(const std::vector<Matrix4x4f>& matrices)
{
    std::vector<glm::mat4> out(matrices.size());
    // The cast to void pointer marks the raw copy into a class type as intended, which some
    // compilers otherwise warn about.
    std::memcpy(static_cast<void*>(out.data()), matrices.data(), matrices.size() * sizeof(Matrix4x4f));
    return out;
}

void BM_Matrix4x4Multiply_Engine(benchmark::State& state)
{
    // Different seeds keep the two operands independent; the glm case repeats the same pair.
    const std::vector<Matrix4x4f> a = MakeMatrices(1), b = MakeMatrices(2);
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            Matrix4x4fMultiply(a[i], b[i], out[i]);
        // DoNotOptimize lets the output pointer escape and ClobberMemory then treats the memory as
        // read. Without them the compiler could drop the stores, and with them the products being
        // measured.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

void BM_Matrix4x4Multiply_Glm(benchmark::State& state)
{
    const std::vector<glm::mat4> a = ToGlm(MakeMatrices(1)), b = ToGlm(MakeMatrices(2));
    std::vector<glm::mat4> out(kCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            out[i] = a[i] * b[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

void BM_Matrix4x4Invert_Engine(benchmark::State& state)
{
    // Seed 3 is shared with the glm inverse, so both invert the same general matrices.
    const std::vector<Matrix4x4f> a = MakeMatrices(3);
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        // The call returns a value besides filling out[i], and consuming that value keeps each
        // inversion alive.
        for (size_t i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(Matrix4x4Invert(a[i], out[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

void BM_Matrix4x4Invert_Glm(benchmark::State& state)
{
    const std::vector<glm::mat4> a = ToGlm(MakeMatrices(3));
    std::vector<glm::mat4> out(kCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            out[i] = glm::inverse(a[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

// Transforms invert through the affine inverse; shown beside the general case.
void BM_Matrix4x4InvertAffine_Engine(benchmark::State& state)
{
    std::vector<Matrix4x4f> a = MakeMatrices(5);
    // Resets the bottom row to 0, 0, 0, 1, removing the noise MakeMatrices put there, since an
    // affine inverse assumes exactly that row. The noise in the other three rows stays, so the
    // upper part is not a pure rotation and scale.
    for (Matrix4x4f& m : a)
        m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f, m.Get(3, 3) = 1.0f;
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(Matrix4x4InvertAffine(a[i], out[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

void BM_Matrix4x4InvertAffine_Glm(benchmark::State& state)
{
    std::vector<Matrix4x4f> a = MakeMatrices(5);
    for (Matrix4x4f& m : a)
        m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f, m.Get(3, 3) = 1.0f;
    // Converted only after the bottom row is reset, because ToGlm makes a copy that later edits to
    // a would not reach.
    const std::vector<glm::mat4> g = ToGlm(a);
    std::vector<glm::mat4> out(kCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            out[i] = glm::affineInverse(g[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

// Inputs for the rotation cases: rotations[i] is applied to vectors[i], so both arrays hold kCount
// entries in step. The fixed seed gives each case that constructs one the same data.
struct RotationData
{
    std::vector<Quaternionf> rotations;
    std::vector<Vector3f> vectors;
    RotationData()
    {
        std::mt19937 random(4);
        std::uniform_real_distribution<float> any(-1.0f, 1.0f);
        for (size_t i = 0; i < kCount; ++i)
        {
            // Normalised because the rotation formulas for quaternions assume unit length.
            rotations.push_back(
                NormalizeSafe(Quaternionf(any(random), any(random), any(random), any(random))));
            vectors.emplace_back(any(random), any(random), any(random));
        }
    }
};

void BM_QuaternionRotateVector_Engine(benchmark::State& state)
{
    const RotationData data;
    std::vector<Vector3f> out(kCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            out[i] = RotateVector(data.rotations[i], data.vectors[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

void BM_QuaternionRotateVector_Glm(benchmark::State& state)
{
    const RotationData data;
    std::vector<glm::quat> rotations;
    std::vector<glm::vec3> vectors;
    for (size_t i = 0; i < kCount; ++i)
    {
        const Quaternionf& q = data.rotations[i];
        // The glm constructor takes w first, unlike the x, y, z, w order used for the engine's
        // type. Passing them in the engine's order would compile and silently give different
        // rotations.
        rotations.emplace_back(q.w, q.x, q.y, q.z);
        vectors.emplace_back(data.vectors[i].x, data.vectors[i].y, data.vectors[i].z);
    }
    std::vector<glm::vec3> out(kCount);
    for (auto _ : state)
    {
        // In glm, a quaternion times a vec3 rotates the vector, the counterpart of RotateVector.
        for (size_t i = 0; i < kCount; ++i)
            out[i] = rotations[i] * vectors[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}
} // namespace

// The names share a prefix up to the slash, so a benchmark filter on that prefix runs both halves
// of a pair together.
BENCHMARK(BM_Matrix4x4Multiply_Engine)->Name("BM_Matrix4x4Multiply/Engine");
BENCHMARK(BM_Matrix4x4Multiply_Glm)->Name("BM_Matrix4x4Multiply/Glm");
BENCHMARK(BM_Matrix4x4Invert_Engine)->Name("BM_Matrix4x4Invert/Engine");
BENCHMARK(BM_Matrix4x4Invert_Glm)->Name("BM_Matrix4x4Invert/Glm");
BENCHMARK(BM_Matrix4x4InvertAffine_Engine)->Name("BM_Matrix4x4InvertAffine/Engine");
BENCHMARK(BM_Matrix4x4InvertAffine_Glm)->Name("BM_Matrix4x4InvertAffine/Glm");
BENCHMARK(BM_QuaternionRotateVector_Engine)->Name("BM_QuaternionRotateVector/Engine");
BENCHMARK(BM_QuaternionRotateVector_Glm)->Name("BM_QuaternionRotateVector/Glm");
BENCHMARK_MAIN();
