// Shape emission over 100,000 new particles: a sphere of thickness 0.5 with a random direction amount
// of 0.3, as the shape module emits it (four lanes with polynomial sine, cosine and cube root; Engine)
// against a one-particle loop over the same generator draws with the library's sine, cosine, cube root
// and square root (Scalar). Both write the positions and unit directions of every particle.
//
// Triangle placement on a 1,000-triangle mesh of varied areas: the module's sorted weights with their
// 50-entry lookup and the group-of-four sampler (Engine) against std::discrete_distribution over the
// areas with a barycentric draw per particle (StdDiscreteDistribution).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/ShapeEmission.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "Runtime/ParticleSystem/modules/ShapeSurface.h"

namespace
{
// 100,000 is a multiple of four, so the scalar loop's last group is full; any other count would
// leave some lanes of the last draw unused.
constexpr size_t kCount = 100000;
constexpr float kRadius = 1.0f;
constexpr float kThickness = 0.5f;
constexpr float kRandomDirection = 0.3f;
constexpr uint32_t kSeed = 17;

// The caller owns the storage and must give it to ParticleStorageRelease. The reserve comes to
// three more than the size, which is enough room for a group of four that starts at the last
// particle.
ParticleStorage* MakeStorage()
{
    ParticleStorage* s = ParticleStorageCreate(kMemParticles);
    ParticleStorageReserve(*s, kCount + 3);
    ParticleStorageResize(*s, kCount);
    return s;
}

// The module's emission of the call once per iteration.
void EmitEachIteration(benchmark::State& state, ShapeModule& module, ParticleStorage& s,
                       const ShapeEmitCall& call)
{
    // Nothing resets the storage between iterations, so each one works on what the previous one
    // left.
    for (auto _ : state)
    {
        EmitShape(module, s, call);
        // Handing out the data pointers keeps the compiler from treating the written arrays as
        // unused.
        benchmark::DoNotOptimize(s.position[0].data());
        benchmark::DoNotOptimize(s.velocity[0].data());
    }
    // One item is one particle, so the reported rate is particles per second. The casts widen both
    // factors before they are multiplied.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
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
    // The amount goes to both the module and the call's settings. Keep the two equal, and equal to
    // the blend factor of the scalar loop, or the rows no longer measure the same work.
    call.settings.randomDirectionAmount = kRandomDirection;
    call.emissionCount = uint32_t(kCount);
    EmitEachIteration(state, module, *s, call);
    ParticleStorageRelease(s);
}

// Maps the low 23 bits of a word to 0 to 1 with both ends reachable: 0 gives 0, 0x7fffff gives
// exactly 1 and 0x400000 gives just over 0.5. Masked values convert to float without rounding.
float Unit(uint32_t word)
{
    return float(word & 0x7fffffu) * (1.0f / 8388607.0f);
}

void BM_Sphere100k_Scalar(benchmark::State& state)
{
    ParticleStorage* s = MakeStorage();
    // Seeded once outside the timed loop, so later iterations continue the sequence instead of
    // repeating the same particles.
    XorshiftRandomX4 random;
    RandomX4Seed(random, &kSeed);
    const float twoPi = 6.28318548f;
    // This bounds the cube of the radius, not the radius: with thickness 0.5 it is 0.5. The floor
    // of 0.001 keeps the radius above zero at full thickness, so the division by length below
    // stays defined.
    const float inner = std::fmax(1.0f - kThickness, 0.001f);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; i += 4)
        {
            // Five draws for each group of four: w[k][j] is draw k for particle i + j. Changing
            // the order of the draws changes which random value feeds which quantity.
            uint32_t w[5][4];
            for (auto& draw : w)
                RandomX4Step(random, draw);
            for (size_t j = 0; j < 4 && i + j < kCount; ++j)
            {
                const float phi = twoPi * Unit(w[0][j]);
                // A height uniform in -1 to 1 spreads directions evenly over the sphere's surface.
                // Since Unit never leaves 0 to 1, the square root below never gets a negative
                // argument.
                const float z = 2.0f * Unit(w[1][j]) - 1.0f;
                const float sxy = std::sqrt(1.0f - z * z);
                // The cube root spreads particles evenly by volume. A draw of 0 gives radius 1 and
                // a draw of 1 gives the cube root of 0.5, about 0.794.
                const float rho = kRadius * std::cbrt(1.0f - Unit(w[2][j]) * (1.0f - inner));
                const float q[3] = {rho * sxy * std::cos(phi), rho * sxy * std::sin(phi), rho * z};
                const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                float d[3] = {q[0] / length, q[1] / length, q[2] / length};
                const float phi2 = twoPi * Unit(w[3][j]);
                const float z2 = 2.0f * Unit(w[4][j]) - 1.0f;
                const float s2 = std::sqrt(1.0f - z2 * z2);
                const float u[3] = {s2 * std::cos(phi2), s2 * std::sin(phi2), z2};
                // Moves the outward direction 0.3 of the way to a random unit direction. Even when
                // the two are opposite, a length of 0.7 - 0.3 = 0.4 remains, so the division by dl
                // cannot hit zero; at an amount of 0.5 they could cancel out.
                for (int a = 0; a < 3; ++a)
                    d[a] += (u[a] - d[a]) * kRandomDirection;
                const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                for (int a = 0; a < 3; ++a)
                {
                    // The position is added to the stored value and so accumulates over
                    // iterations, while the velocity is overwritten.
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

// Three vertices a triangle make 3,000, well within the 16-bit indices that TriangleMesh writes.
constexpr uint32_t kTriangles = 1000;

// A strip of separate triangles whose heights vary from 0.1 to 2, so their areas do.
std::vector<Vector3f> TrianglePositions()
{
    std::vector<Vector3f> p;
    for (uint32_t t = 0; t < kTriangles; ++t)
    {
        // 7919 shares no factor with 1000, so the remainders visit 0 to 999 once each in scattered
        // order: t = 1 gives 919 and a height of about 1.85. With a base of 1, the areas run from
        // 0.05 to 1.
        const float x = float(t) * 2.0f, height = 0.1f + 1.9f * float((t * 7919u) % 1000u) / 999.0f;
        p.push_back(Vector3f(x, 0.0f, 0.0f));
        p.push_back(Vector3f(x + 1.0f, 0.0f, 0.0f));
        p.push_back(Vector3f(x, height, 0.0f));
    }
    return p;
}

SharedMeshData* TriangleMesh()
{
    const std::vector<Vector3f> positions = TrianglePositions();
    SharedMeshData* data = SharedMeshDataConstruct(kMemParticles);
    data->vertexData.Resize(uint32_t(positions.size()), VertexChannelBit(VertexChannel::kPosition), 0);
    uint32_t stride = 0;
    // The call also fills in stride, which the copy below needs to step from one vertex to the
    // next.
    uint8_t* out = data->vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    for (size_t i = 0; i < positions.size(); ++i)
        std::memcpy(out + i * stride, &positions[i], sizeof(Vector3f));
    data->ResizeIndices16(uint32_t(positions.size()));
    // No vertex is shared: index i is simply vertex i, so triangle t uses vertices 3t to 3t + 2.
    for (size_t i = 0; i < positions.size(); ++i)
        data->GetIndices16()[i] = uint16_t(i);
    SubMesh subMesh;
    subMesh.indexCount = uint32_t(positions.size());
    subMesh.vertexCount = uint32_t(positions.size());
    data->SetSingleSubMesh(subMesh);
    return data;
}

void BM_MeshTriangles100k_Engine(benchmark::State& state)
{
    ParticleStorage* s = MakeStorage();
    SharedMeshData* data = TriangleMesh();
    ShapeModule module;
    module.type = kShapeMesh;
    module.placementMode = 2;
    module.ResetSeed(kSeed);
    // An error set before the timed loop makes it run no iterations, so control still reaches the
    // releases at the end. The cache is built here so that its cost stays out of the timing.
    if (!ShapeBuildMeshCache(module, *data))
        state.SkipWithError("the mesh gave no cache");
    ShapeHoldSurface(module, data);
    ShapeEmitCall call;
    call.emissionCount = uint32_t(kCount);
    EmitEachIteration(state, module, *s, call);
    module.ReleaseEmission();
    ParticleStorageRelease(s);
}

void BM_MeshTriangles100k_StdDiscreteDistribution(benchmark::State& state)
{
    ParticleStorage* s = MakeStorage();
    const std::vector<Vector3f> p = TrianglePositions();
    std::vector<double> areas;
    for (uint32_t t = 0; t < kTriangles; ++t)
    {
        const Vector3f a = p[t * 3 + 1] - p[t * 3], b = p[t * 3 + 2] - p[t * 3];
        // The cross product of two edges, whose half length is the area. For t = 0 the edges are
        // (1, 0, 0) and (0, 0.1, 0), giving an area of 0.05.
        const Vector3f c(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        areas.push_back(0.5 * std::sqrt(double(c.x * c.x + c.y * c.y + c.z * c.z)));
    }
    // The distribution normalises its weights, so the areas need not sum to 1. Its table is built
    // before the timing starts.
    std::discrete_distribution<uint32_t> pick(areas.begin(), areas.end());
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::mt19937 generator(kSeed);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            const uint32_t t = pick(generator);
            float a = unit(generator), b = unit(generator);
            // A pair past the diagonal lies in the other half of the parallelogram and is mirrored
            // back, which keeps the spread even without a redraw: 0.8 and 0.6 become 0.2 and 0.4,
            // leaving 0.4 for c.
            if (a + b > 1.0f)
            {
                a = 1.0f - a;
                b = 1.0f - b;
            }
            const float c = 1.0f - a - b;
            const Vector3f q = p[t * 3] * a + p[t * 3 + 1] * b + p[t * 3 + 2] * c;
            s->position[0][i] += q.x;
            s->position[1][i] += q.y;
            s->position[2][i] += q.z;
            // Each triangle lies in the z = 0 plane and winds so that its normal is +z, so the
            // direction is a constant.
            s->velocity[0][i] = 0.0f;
            s->velocity[1][i] = 0.0f;
            s->velocity[2][i] = 1.0f;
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
BENCHMARK(BM_MeshTriangles100k_Engine)->Name("MeshTriangles100k/Engine");
BENCHMARK(BM_MeshTriangles100k_StdDiscreteDistribution)->Name("MeshTriangles100k/StdDiscreteDistribution");

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
