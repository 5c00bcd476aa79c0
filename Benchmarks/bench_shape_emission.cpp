// Shape emission over 100,000 new particles: a sphere of thickness 0.5 with a random direction amount
// of 0.3, as the shape module emits it (four lanes with polynomial sine, cosine and cube root; Engine)
// against a one-particle loop over the same generator draws with the library's sine, cosine, cube root
// and square root (Scalar). Both write the positions and unit directions of every particle.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/ShapeEmission.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"

namespace
{
constexpr size_t kCount = 100000;
constexpr float kRadius = 1.0f;
constexpr float kThickness = 0.5f;
constexpr float kRandomDirection = 0.3f;
constexpr uint32_t kSeed = 17;

ParticleStorage* MakeStorage()
{
    ParticleStorage* s = ParticleStorageCreate(kMemParticles);
    ParticleStorageReserve(*s, kCount + 3);
    ParticleStorageResize(*s, kCount);
    return s;
}

void BM_Sphere100k_Engine(benchmark::State& state)
{
    ParticleStorage* s = MakeStorage();
    ShapeModule module;
    module.type = kShapeSphere;
    module.radius.value = kRadius;
    module.radiusThickness = kThickness;
    module.randomDirectionAmount = kRandomDirection;
    module.ResetSeed(kSeed);
    ShapeEmitCall call;
    call.settings.randomDirectionAmount = kRandomDirection;
    call.emissionCount = uint32_t(kCount);
    for (auto _ : state)
    {
        EmitShape(module, *s, call);
        benchmark::DoNotOptimize(s->position[0].data());
        benchmark::DoNotOptimize(s->velocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    ParticleStorageRelease(s);
}

float Unit(uint32_t word)
{
    return float(word & 0x7fffffu) * (1.0f / 8388607.0f);
}

void BM_Sphere100k_Scalar(benchmark::State& state)
{
    ParticleStorage* s = MakeStorage();
    RandomX4State random;
    RandomX4Seed(random, &kSeed);
    const float twoPi = 6.28318548f;
    const float inner = std::fmax(1.0f - kThickness, 0.001f);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; i += 4)
        {
            uint32_t w[5][4];
            for (auto& draw : w)
                RandomX4Step(random, draw);
            for (size_t j = 0; j < 4 && i + j < kCount; ++j)
            {
                const float phi = twoPi * Unit(w[0][j]);
                const float z = 2.0f * Unit(w[1][j]) - 1.0f;
                const float sxy = std::sqrt(1.0f - z * z);
                const float rho = kRadius * std::cbrt(1.0f - Unit(w[2][j]) * (1.0f - inner));
                const float q[3] = {rho * sxy * std::cos(phi), rho * sxy * std::sin(phi), rho * z};
                const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                float d[3] = {q[0] / length, q[1] / length, q[2] / length};
                const float phi2 = twoPi * Unit(w[3][j]);
                const float z2 = 2.0f * Unit(w[4][j]) - 1.0f;
                const float s2 = std::sqrt(1.0f - z2 * z2);
                const float u[3] = {s2 * std::cos(phi2), s2 * std::sin(phi2), z2};
                for (int a = 0; a < 3; ++a)
                    d[a] += (u[a] - d[a]) * kRandomDirection;
                const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                for (int a = 0; a < 3; ++a)
                {
                    s->position[a][i + j] += q[a];
                    s->velocity[a][i + j] = d[a] / dl;
                }
            }
        }
        benchmark::DoNotOptimize(s->position[0].data());
        benchmark::DoNotOptimize(s->velocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    ParticleStorageRelease(s);
}
} // namespace

BENCHMARK(BM_Sphere100k_Engine)->Name("Sphere100k/Engine");
BENCHMARK(BM_Sphere100k_Scalar)->Name("Sphere100k/Scalar");

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
