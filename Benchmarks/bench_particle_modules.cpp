// Particle modules over 100,000 particles, one step at a time:
// - a constant force and a magnitude limit with drag (the force and limit velocity modules) against
//   a plain structure-of-arrays loop doing the same arithmetic (PlainSoA);
// - colour by speed over a two-key blend gradient against a loop that evaluates the float gradient
//   and multiplies each particle's colour in float (FloatLoop);
// - three-dimensional noise of two octaves as the module runs it (a job group of 500-particle
//   batches on the workers, NOISE_BENCH_WORKERS, default 4) against the same kernel over all
//   particles in one batch on this thread (SingleBatch) and the one-lane scalar kernel
//   (ScalarReference).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/modules/ForceModule.h"
#include "Runtime/ParticleSystem/modules/NoiseModule.h"

namespace
{
constexpr size_t kCount = 100000;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kLimit = 3.0f;
constexpr float kDampen = 0.5f;
constexpr float kDrag = 0.1f;

// The caller owns the result and must release it. Seed and drawing order are fixed, so cases that
// call this start from equal data; inserting a draw would change the values that follow. Each
// velocity component lies between -5 and 5, so speeds reach about 8.66. Positions are not set
// here.
ParticleStorage* MakeStorage()
{
    ParticleStorage* s = ParticleStorageCreate(kMemParticles);
    ParticleStorageResize(*s, kCount);
    XorshiftRandom random;
    RandomSeed(random, 11);
    for (size_t i = 0; i < kCount; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            s->velocity[axis][i] = RandomRangeFloat(random, -5.0f, 5.0f);
            s->animatedVelocity[axis][i] = 0.0f;
        }
        s->startSize[0][i] = 0.5f;
        s->agePercent[i] = RandomRangeFloat(random, 0.0f, 100.0f);
        s->randomSeed[i] = RandomStep(random);
        s->color[i] = ColorRGBA32(255, 200, 100, 255);
    }
    return s;
}

void BM_ForceLimit100k_Engine(benchmark::State& state)
{
    ParticleStorage* s = MakeStorage();
    // Force runs before the limit, as in the plain loop, so the limit sees the velocity the force
    // has just changed. Velocities carry over from pass to pass in both versions.
    ForceModule force;
    force.enabled = true;
    // Only y gets a force, -4 x 1/60 or about -0.067 a step, which is the single addition the
    // plain version makes.
    MinMaxCurveInit(force.y, kCurveModeConstant, -4.0f);
    ClampVelocityModule limit;
    limit.enabled = true;
    limit.dampen = kDampen;
    MinMaxCurveInit(limit.magnitude, kCurveModeConstant, kLimit);
    MinMaxCurveInit(limit.drag, kCurveModeConstant, kDrag);
    ParticleSystemParameters p;
    ParticleSystemState st;
    for (auto _ : state)
    {
        ForceModuleUpdate(force, p, st, *s, 0, kCount, kStep);
        ClampVelocityModuleUpdate(limit, p, st, *s, 0, kCount, kStep);
        benchmark::DoNotOptimize(s->velocity[1].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    ParticleStorageRelease(s);
}

void BM_ForceLimit100k_PlainSoA(benchmark::State& state)
{
    ParticleStorage* s = MakeStorage();
    // Only the first kCount entries are copied, and the loops then work on these vectors while the
    // storage stays untouched.
    std::vector<float> vx(s->velocity[0].begin(), s->velocity[0].begin() + kCount);
    std::vector<float> vy(s->velocity[1].begin(), s->velocity[1].begin() + kCount);
    std::vector<float> vz(s->velocity[2].begin(), s->velocity[2].begin() + kCount);
    // Equal to the start size MakeStorage gives its particles, so the drag area agrees.
    std::vector<float> size(kCount, 0.5f);
    // Makes the damping depend on elapsed time rather than on the number of steps: 1 - 0.5^(30/60)
    // is about 0.293.
    const float damping = 1.0f - std::pow(1.0f - kDampen, 30.0f * kStep);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            vy[i] += kStep * -4.0f;
        for (size_t i = 0; i < kCount; ++i)
        {
            const float length = std::sqrt(vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i]);
            // Speed above the limit is only partly removed. At 5 it becomes 5 + 0.293 x (3 - 5),
            // about 4.41, so the scale is about 0.88.
            const float limited = length > kLimit ? length + damping * (kLimit - length) : length;
            // A particle at rest would divide zero by zero; a scale of 0 leaves it at rest.
            const float scale = length > 0.0f ? limited / length : 0.0f;
            vx[i] *= scale;
            vy[i] *= scale;
            vz[i] *= scale;
        }
        for (size_t i = 0; i < kCount; ++i)
        {
            // Computed afresh because the loop above has changed the velocities, and drag must act
            // on the limited speed.
            const float s2 = vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i];
            const float length = std::sqrt(s2);
            const float half = size[i] * 0.5f;
            // Drag grows with the disc area and the squared speed. For size 0.5 and speed 4 it is
            // 0.1 x pi x 0.0625 x 16, about 0.31, taking roughly 0.005 off the speed in one step.
            const float drag = kDrag * 3.14159265f * half * half * s2;
            // Clamped at zero so that strong drag stops a particle instead of reversing it.
            const float scale = length > 1e-15f ? std::max(0.0f, length - drag * kStep) / length : 0.0f;
            vx[i] *= scale;
            vy[i] *= scale;
            vz[i] *= scale;
        }
        benchmark::DoNotOptimize(vy.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    ParticleStorageRelease(s);
}

// Used by both colour cases, so they blend the same keys. Halfway along the result is (0.5, 0.5,
// 1, 0.75).
void BlueToWhite(Gradient& g)
{
    GradientColorKey colors[2];
    colors[0].color = ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f);
    colors[0].time = 0.0f;
    colors[1].color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    colors[1].time = 1.0f;
    GradientAlphaKey alphas[2];
    alphas[0].alpha = 1.0f;
    alphas[0].time = 0.0f;
    alphas[1].alpha = 0.5f;
    alphas[1].time = 1.0f;
    GradientSetKeys(g, colors, 2, alphas, 2);
}

void BM_ColorBySpeed100k_Engine(benchmark::State& state)
{
    ParticleStorage* s = MakeStorage();
    ColorBySpeedModule m;
    m.enabled = true;
    // Speeds 0 to 8 map to gradient times 0 to 1. The float loop has the same range written as a
    // division by 8, so the two must change together.
    m.range = Vector2f(0.0f, 8.0f);
    BlueToWhite(MinMaxGradientEditMaxGradient(m.gradient));
    // Three spare entries let the last group of four be stored whole, even if the count were not
    // divisible by four.
    std::vector<ColorRGBA32> colors(kCount + 3);
    for (auto _ : state)
    {
        // The module multiplies the colours in place, so they are restored on each pass; otherwise
        // they would darken from one pass to the next. The copy is part of the measured time.
        std::copy(s->color.begin(), s->color.begin() + kCount, colors.begin());
        ColorBySpeedModuleUpdate(m, *s, colors.data());
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    ParticleStorageRelease(s);
}

void BM_ColorBySpeed100k_FloatLoop(benchmark::State& state)
{
    ParticleStorage* s = MakeStorage();
    Gradient g;
    BlueToWhite(g);
    std::vector<ColorRGBA32> colors(kCount + 3);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; i += 4)
        {
            float t[4];
            for (size_t k = 0; k < 4; ++k)
            {
                // Repeats the last particle for lanes past the end, so an uneven count never reads
                // outside the arrays. The store loop below leaves those lanes out.
                const size_t p = std::min(i + k, kCount - 1);
                const float vx = s->velocity[0][p], vy = s->velocity[1][p], vz = s->velocity[2][p];
                // Speeds above 8 are clamped to the last key. Speed 4 gives time 0.5.
                t[k] = std::min(std::max(std::sqrt(vx * vx + vy * vy + vz * vz) / 8.0f, 0.0f), 1.0f);
            }
            float out[16];
            GradientEvaluateFloat4(out, g, t);
            for (size_t k = 0; k < 4 && i + k < kCount; ++k)
            {
                // Read from the storage, which is not written, so no restoring copy is needed. The
                // casts cut off fractions: 255, 200, 100, 255 at time 0.5 becomes 127, 100, 100,
                // 191.
                const ColorRGBA32 c = s->color[i + k];
                colors[i + k] =
                    ColorRGBA32(uint8_t(float(c.r) * out[k]), uint8_t(float(c.g) * out[4 + k]),
                                uint8_t(float(c.b) * out[8 + k]), uint8_t(float(c.a) * out[12 + k]));
            }
        }
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    ParticleStorageRelease(s);
}
// Shared by all three noise cases. The single-batch ones also pass 2, 2 when they choose a kernel,
// so a change to the quality or octaves here has to be carried over there.
void SetUpNoise(NoiseModule& noise)
{
    noise.enabled = true;
    noise.quality = 2;
    noise.octaves = 2;
    noise.frequency = 0.5f;
}

// Gives the noise field varied sample points; it must run after MakeStorage, which leaves
// positions unset.
void PlaceForNoise(ParticleStorage& s)
{
    XorshiftRandom random;
    RandomSeed(random, 23);
    for (size_t i = 0; i < kCount; ++i)
        for (int axis = 0; axis < 3; ++axis)
            s.position[axis][i] = RandomRangeFloat(random, -10.0f, 10.0f);
}

void BM_Noise3D100k_Engine(benchmark::State& state)
{
    const char* workers = std::getenv("NOISE_BENCH_WORKERS");
    // The workers must exist before the module schedules its batches. The default applies only
    // when the variable is missing; text that is not a number reads as 0.
    JobSystemCreateWithWorkers(workers != nullptr ? std::atoi(workers) : 4);
    ParticleStorage* s = MakeStorage();
    PlaceForNoise(*s);
    NoiseModule noise;
    SetUpNoise(noise);
    ParticleSystemParameters p;
    alignas(16) const float dts[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        NoiseModuleUpdate(noise, p, *s, 0, uint32_t(kCount), 0.0f, dts, 1);
        benchmark::DoNotOptimize(s->animatedVelocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    // The storage is released once the updates are done, then the workers are stopped before the
    // job system is destroyed.
    ParticleStorageRelease(s);
    JobSystemStop();
    JobSystemDestroy();
}

// Calls a kernel directly, with no job queue, so the comparison with the engine case shows what
// batching and workers contribute. The two callers differ only in the kernel they pass.
void RunNoiseSingleBatch(benchmark::State& state, NoiseKernelFunction kernel)
{
    ParticleStorage* s = MakeStorage();
    PlaceForNoise(*s);
    NoiseModule noise;
    SetUpNoise(noise);
    // The empty braces zero the members not assigned below.
    NoiseJobData job{};
    job.module = &noise;
    job.storage = s;
    // The whole particle range in one job, where the module would split it into batches of 500,
    // 200 of them here.
    job.from = 0;
    job.to = uint32_t(kCount);
    NoiseModuleFieldOffsets(0, job.fieldOffset);
    for (float& dt : job.deltaTimes)
        dt = kStep;
    for (auto _ : state)
    {
        kernel(&job);
        benchmark::DoNotOptimize(s->animatedVelocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    ParticleStorageRelease(s);
}

void BM_Noise3D100k_SingleBatch(benchmark::State& state)
{
    RunNoiseSingleBatch(state, NoiseKernelChoose(2, 2, false));
}

void BM_Noise3D100k_ScalarReference(benchmark::State& state)
{
    RunNoiseSingleBatch(state, NoiseKernelChooseScalarReference(2, 2, false));
}
} // namespace

BENCHMARK(BM_ForceLimit100k_Engine)->Name("BM_ForceLimit100k/Engine");
BENCHMARK(BM_ForceLimit100k_PlainSoA)->Name("BM_ForceLimit100k/PlainSoA");
BENCHMARK(BM_ColorBySpeed100k_Engine)->Name("BM_ColorBySpeed100k/Engine");
BENCHMARK(BM_ColorBySpeed100k_FloatLoop)->Name("BM_ColorBySpeed100k/FloatLoop");
// Measured by the clock on the wall: the work happens largely on other threads, and the calling
// thread's processor time would not include it.
BENCHMARK(BM_Noise3D100k_Engine)->Name("BM_Noise3D100k/Engine")->UseRealTime();
BENCHMARK(BM_Noise3D100k_SingleBatch)->Name("BM_Noise3D100k/SingleBatch");
BENCHMARK(BM_Noise3D100k_ScalarReference)->Name("BM_Noise3D100k/ScalarReference");

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
