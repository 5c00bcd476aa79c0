// The kit's precompute and solver: a closed box solved against independent gathers written
// here in double precision (the analytic point-to-rectangle form factor, a sphere-grid SH
// integration), the output encodings decoded by hand, lights and shadows, equal bytes at any
// thread count, convergence and refused inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GIKit/BaseProbeSet.h"
#include "GIKit/CpuSystem.h"
#include "GIKit/GIPrecompute.h"
#include "GIKit/MultithreadCpuUpdateManager.h"
#include "GIKit/SolverMath.h"
#include "GIKit/ThreadGroup.h"

using namespace GIKit;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// A group of n threads started for each Execute and joined before it returns.
class SpawningThreadGroup final : public IThreadGroup
{
public:
    // The count is both what GetNumThreads reports and how many entries Execute reads, so the
    // caller's task array must hold at least that many.
    explicit SpawningThreadGroup(int32_t threads) : m_Threads(threads) {}
    // Release frees nothing, because RunBox keeps the group on its stack and the destructor there
    // ends its life. A delete here would destroy that object twice.
    void Release() override {}
    void StartThreads() override {}
    void StopThreads() override {}
    int32_t GetNumThreads() const override { return m_Threads; }
    void Execute(ThreadTask* tasks) override
    {
        std::vector<std::thread> threads;
        // The init capture copies tasks[i] while the loop is still on index i, so no thread reads
        // i or the caller's array after it has started.
        for (int32_t i = 0; i < m_Threads; ++i)
            threads.emplace_back([task = tasks[i]] { RunThreadTaskLoop(task); });
        // A std::thread destroyed while still joinable ends the process, and the caller counts on
        // the work being done when Execute returns, so all the threads are joined here.
        for (std::thread& t : threads)
            t.join();
    }

private:
    int32_t m_Threads;
};

// The independent decoder of the shared-exponent word.
void DecodeRGB9E5(uint32_t v, double rgb[3])
{
    // The top five bits hold an exponent with bias 15, and the further 9 turns the nine-bit
    // mantissas into integers. The value 1.0 can be stored as mantissa 256 with exponent field 16:
    // 16 - 24 = -8, and 256 · 2^-8 = 1.
    const int exponent = int(v >> 27) - 15 - 9;
    for (int c = 0; c < 3; ++c)
        rgb[c] = double((v >> (9 * c)) & 511u) * std::ldexp(1.0, exponent);
}

// Builds a repeatable id. The first word is n itself, so different n give different ids, and a
// test can find a system again by calling Id with the same number.
GeoGuid Id(uint32_t n)
{
    return GeoGuid{n, 0x5EED0000u + n, ~n, 7};
}

enum Wall
{
    kFloor,
    kCeiling,
    kWallX0,
    kWallX1,
    kWallZ0,
    kWallZ1,
};

// A closed unit box, one system a wall, each wall n × n texels facing inwards.
std::vector<PrecomputeSystemDesc> UnitBox(int32_t n)
{
    struct Face
    {
        GeoVec3 origin, u, v;
    };
    // The normal is the cross product u × v, so the order of the two edges decides which side
    // shines and gathers. For the floor, (0,0,1) × (1,0,0) = (0,1,0), which points into the box.
    // Texel columns run along u and rows along v.
    const Face faces[6] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, // floor, +y
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, // ceiling, -y
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, // x = 0, +x
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, // x = 1, -x
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, // z = 0, +z
        {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, // z = 1, -z
    };
    std::vector<PrecomputeSystemDesc> out;
    for (uint32_t f = 0; f < 6; ++f)
    {
        PrecomputeSystemDesc s;
        s.id = Id(f + 1);
        s.width = n;
        s.height = n;
        // The rectangle covers the whole n × n output from offset (0, 0), so every texel of a wall
        // belongs to its surface.
        s.rectangles.push_back(PrecomputeRectangle{faces[f].origin, faces[f].u, faces[f].v, n, n, 0, 0});
        out.push_back(s);
    }
    return out;
}

// Records for every precomputed system and probe set, freed with the fixture.
struct Solved
{
    // The system vectors run parallel to result.systems, and the probe vectors to
    // result.probeSets. The manager is handed pointers to these records and buffers, so the tests
    // declare Solved before the manager, which is then destroyed first.
    std::vector<InputWorkspace*> inputs;
    std::vector<RadSystemCore*> cores;
    std::vector<PrecomputedVisibilityData*> visibility;
    std::vector<RadProbeSetCore*> probeCores;
    std::vector<std::vector<uint32_t>> texels;
    std::vector<std::vector<uint32_t>> directional;
    std::vector<std::vector<float>> probes;

    explicit Solved(const PrecomputeResult& result)
    {
        for (const PrecomputedSystem& s : result.systems)
        {
            inputs.push_back(MakeInputWorkspaceRecord(s));
            cores.push_back(MakeRadSystemCoreRecord(s));
            visibility.push_back(MakeVisibilityRecord(s));
            // One 32-bit word a texel, stored row by row without padding. Starting from zero lets
            // a test tell a written texel from an untouched one.
            texels.emplace_back(size_t(s.metaData.m_OutputWidth) * size_t(s.metaData.m_OutputHeight), 0u);
            directional.emplace_back(texels.back().size(), 0u);
        }
        for (const PrecomputedProbeSet& p : result.probeSets)
        {
            probeCores.push_back(MakeRadProbeSetCoreRecord(p));
            // 27 floats a probe: nine SH coefficients times three colour channels. Probe p of the
            // set starts at p · 27.
            probes.emplace_back(size_t(p.probeCount) * 27, 0.0f);
        }
    }
    ~Solved()
    {
        for (InputWorkspace* r : inputs)
            FreeInputWorkspace(r);
        for (RadSystemCore* r : cores)
            FreeRadSystemCore(r);
        for (PrecomputedVisibilityData* r : visibility)
            FreePrecomputedVisibilityData(r);
        for (RadProbeSetCore* r : probeCores)
            FreeRadProbeSetCore(r);
    }

    // Adds everything to the manager with the given per-system albedo and emission (grey).
    void AddTo(MultithreadCpuUpdateManager& manager, const PrecomputeResult& result,
               const std::vector<float>& albedo, const std::vector<float>& emission,
               bool withVisibility = true)
    {
        // Needs one albedo and one emission entry for each system, in the order of result.systems.
        // The ASSERT macros return from a void function, so a failure here leaves AddTo but does
        // not by itself stop the calling test.
        for (size_t s = 0; s < result.systems.size(); ++s)
        {
            CpuSystem* system =
                manager.AddSystem(inputs[s], cores[s], withVisibility ? visibility[s] : nullptr);
            ASSERT_NE(system, nullptr);
            const uint32_t clusters = system->GetClusterCount();
            // Four floats a cluster, all set to the same grey value, while the count passed to the
            // setters is in clusters and not in floats.
            std::vector<float> a(size_t(clusters) * 4, albedo[s]), e(size_t(clusters) * 4, emission[s]);
            ASSERT_TRUE(system->SetAlbedo(a.data(), clusters));
            ASSERT_TRUE(system->SetEmission(e.data(), clusters));
            // The row pitch is the width times 4, the byte size of one 32-bit word, which matches
            // the unpadded buffers the constructor sized.
            system->SetOutput(texels[s].data(), system->GetOutputWidth() * 4, kSolverOutputRGB9E5);
            system->SetDirectionalOutput(directional[s].data(), system->GetOutputWidth() * 4);
        }
        for (size_t p = 0; p < result.probeSets.size(); ++p)
        {
            BaseProbeSet* set = manager.AddProbeSet(probeCores[p], result.probeSets[p].systems.data(),
                                                    uint32_t(result.probeSets[p].systems.size()));
            ASSERT_NE(set, nullptr);
            set->SetOutput(probes[p].data());
        }
    }
};

// Form factor from a point to a rectangle a × b in a parallel plane at distance c, the point
// below one corner.
double CornerFormFactor(double a, double b, double c)
{
    // Lengths are taken relative to the distance c, which must not be zero. With a = b = c = 1
    // both terms are 0.7071 · atan(0.7071) = 0.4352, giving 0.8704 / 2π = 0.1385. A side of length
    // 0 gives 0, so a point right under an edge needs no special case.
    const double A = a / c, B = b / c;
    const double sa = std::sqrt(1 + A * A), sb = std::sqrt(1 + B * B);
    return (A / sa * std::atan(B / sa) + B / sb * std::atan(A / sb)) / (2 * kPi);
}

// From a floor point (x, z) to the unit ceiling at height 1.
double CeilingFormFactor(double x, double z)
{
    // The foot of the perpendicular splits the ceiling into four rectangles that meet in one
    // corner, and form factors add up. Both coordinates must lie in 0 to 1. At the middle each
    // part gives 0.0599, together 0.2395.
    return CornerFormFactor(x, z, 1) + CornerFormFactor(1 - x, z, 1) + CornerFormFactor(x, 1 - z, 1) +
           CornerFormFactor(1 - x, 1 - z, 1);
}

// The unit box of 16 × 16 texels a wall, each texel gathering up to 1,024 samples, as the analytic
// comparisons need.
bool PrecomputeFineUnitBox(PrecomputeResult& result)
{
    PrecomputeOptions options;
    options.maxGather = 1024;
    return RunGIPrecompute(UnitBox(16), {}, options, result);
}

TEST(GISolverBox, FloorTexelsMatchTheAnalyticFormFactorOfAnEmissiveCeiling)
{
    PrecomputeResult result;
    ASSERT_TRUE(PrecomputeFineUnitBox(result));
    Solved solved(result);
    MultithreadCpuUpdateManager manager(nullptr);
    SolverSettings settings;
    // With no bounce and black walls, one update leaves the floor with just the light that comes
    // straight from the ceiling, which is all the analytic formula covers.
    settings.bounceScale = 0.0f;
    manager.SetSettings(settings);
    const double e = 3.0;
    // The second entry is kCeiling, the one wall that emits.
    solved.AddTo(manager, result, {0, 0, 0, 0, 0, 0}, {0, float(e), 0, 0, 0, 0});
    manager.Update();

    // Keeps the largest relative error over all texels and channels, so one bad texel can't hide
    // in an average. The divisor is above zero because each texel centre lies inside the unit
    // square under the ceiling.
    double worst = 0.0;
    for (int32_t j = 0; j < 16; ++j)
        for (int32_t i = 0; i < 16; ++i)
        {
            // Floor texel (i, j) lies at z = (i + 0.5) / 16, x = (j + 0.5) / 16.
            const double expected = e * CeilingFormFactor((j + 0.5) / 16, (i + 0.5) / 16);
            double rgb[3];
            // The output is row-major and 16 words wide. The texel holds e · F with no factor of
            // π, so near the middle of the floor about 3 · 0.2395 = 0.72 is expected.
            DecodeRGB9E5(solved.texels[kFloor][size_t(j) * 16 + size_t(i)], rgb);
            for (double v : rgb)
                worst = std::max(worst, std::fabs(v - expected) / expected);
        }
    EXPECT_LT(worst, 0.03);
}

TEST(GISolverBox, UniformEmissionWithHalfAlbedoConvergesToTwiceTheEmission)
{
    PrecomputeResult result;
    ASSERT_TRUE(PrecomputeFineUnitBox(result));
    Solved solved(result);
    MultithreadCpuUpdateManager manager(nullptr);
    const float e = 0.25f;
    // In a closed box with the same albedo and emission everywhere, B = e + 0.5 · B, so B = 2e =
    // 0.5. That holds for any box shape, so no geometry enters the expected value.
    solved.AddTo(manager, result, std::vector<float>(6, 0.5f), std::vector<float>(6, e));
    // The bounces form a series whose terms halve each time, so after 40 steps the remainder is
    // far below the tolerance.
    for (int step = 0; step < 40; ++step)
        manager.Update();
    // The mean over each wall's clusters (a closed box returns every ray). The cluster form
    // factors of a 16 × 16 wall sum to about 0.98 (the disc approximation loses light at the
    // edges), which leaves the result within 2 % of 2e rather than 1 %.
    for (size_t s = 0; s < 6; ++s)
    {
        const CpuSystem* system = manager.FindSystem(result.systems[s].id);
        ASSERT_NE(system, nullptr);
        double sum = 0.0, area = 0.0;
        for (uint32_t c = 0; c < system->GetClusterCount(); ++c)
        {
            // Radiosity has three floats a cluster, and everything here is grey, so the first
            // channel stands for all. Weighting by area keeps small clusters from counting as much
            // as large ones.
            sum += system->GetRadiosity()[c * 3] * result.systems[s].clusters[c].area;
            area += result.systems[s].clusters[c].area;
        }
        // With form factors summing to 0.98 the result is 0.25 / (1 - 0.5 · 0.98) = 0.4902, or
        // 0.0098 below 0.5. The tolerance is 0.01, so there is little room left for a coarser
        // precompute.
        EXPECT_NEAR(sum / area, 2.0 * e, 0.02 * 2.0 * e) << "wall " << s;
    }
}

// The box's radiance projected onto the nine SH functions over a 512 × 1,024 sphere grid:
// only the ceiling (y = 1) shines, with radiance e.
std::vector<double> ReferenceProbe(double px, double py, double pz, double e)
{
    // Sums a midpoint rule over directions: each cell's centre is traced to the wall it hits, and
    // if that is the ceiling, the nine basis values times e and the cell's solid angle are added.
    // It shares no code with the solver, so an error there is not repeated here.
    std::vector<double> sh(9, 0.0);
    const int rows = 512, columns = 1024;
    for (int r = 0; r < rows; ++r)
    {
        const double theta = (r + 0.5) * kPi / rows;
        // The solid angle of one grid cell. The factor sin θ shrinks the cells towards the poles,
        // and over the whole grid the cells add up to about 4π.
        const double dArea = std::sin(theta) * (kPi / rows) * (2 * kPi / columns);
        for (int c = 0; c < columns; ++c)
        {
            const double phi = (c + 0.5) * 2 * kPi / columns;
            // The polar axis is z, not the box's up axis y, so the ceiling lies across the equator
            // of the grid rather than around a pole.
            const double d[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                 std::cos(theta)};
            // Nearest wall of the unit box along d.
            const double p[3] = {px, py, pz};
            double best = 1e300;
            int axisHit = -1;
            for (int a = 0; a < 3; ++a)
            {
                // A direction parallel to a pair of walls never meets them. Without the skip, (0 -
                // p) / 0 would be minus infinity, which would win the search for the nearest wall.
                if (d[a] == 0.0)
                    continue;
                // From inside the box a ray can only reach the far wall on the side it heads to:
                // coordinate 1 for a positive component, 0 for a negative one. From the centre
                // along (0.6, 0.8, 0) the distances are 0.833 in x and 0.625 in y, so the ray hits
                // the ceiling.
                const double t = ((d[a] > 0 ? 1.0 : 0.0) - p[a]) / d[a];
                if (t < best)
                {
                    best = t;
                    axisHit = a;
                }
            }
            // Axis 1 is the floor and ceiling pair, and a positive y picks the ceiling. All other
            // directions meet black walls and add nothing.
            if (axisHit != 1 || d[1] <= 0.0)
                continue;
            const double x = d[0], y = d[1], z = d[2];
            // The order of these nine functions is the order of the coefficients in the probe
            // output, with y, z, x in band 1. The test compares index by index, so the two must
            // stay the same.
            const double basis[9] = {0.282094792,
                                     0.488602512 * y,
                                     0.488602512 * z,
                                     0.488602512 * x,
                                     1.092548431 * x * y,
                                     1.092548431 * y * z,
                                     0.315391565 * (3 * z * z - 1),
                                     1.092548431 * x * z,
                                     0.546274215 * (x * x - y * y)};
            for (int k = 0; k < 9; ++k)
                sh[size_t(k)] += basis[k] * e * dArea;
        }
    }
    return sh;
}

TEST(GISolverBox, ProbeSHMatchesASphereGridIntegrationOfTheBox)
{
    // At the centre of the box, symmetry makes several coefficients zero, such as those odd in x
    // or z. The second probe lies off centre in all three axes, so these terms get tested with
    // values other than zero.
    const std::vector<GeoVec3> positions = {{0.5f, 0.5f, 0.5f}, {0.3f, 0.35f, 0.65f}};
    PrecomputeResult result;
    ASSERT_TRUE(RunGIPrecompute(UnitBox(16), {PrecomputeProbeSetDesc{Id(50), positions}}, {}, result));
    Solved solved(result);
    MultithreadCpuUpdateManager manager(nullptr);
    SolverSettings settings;
    settings.bounceScale = 0.0f;
    manager.SetSettings(settings);
    const double e = 2.0;
    solved.AddTo(manager, result, {0, 0, 0, 0, 0, 0}, {0, float(e), 0, 0, 0, 0});
    manager.Update();
    for (size_t p = 0; p < positions.size(); ++p)
    {
        const std::vector<double> reference =
            ReferenceProbe(positions[p].x, positions[p].y, positions[p].z, e);
        // The tolerance is a share of the probe's largest coefficient. A tolerance relative to
        // each coefficient would be zero wherever the expected value vanishes.
        double largest = 0.0;
        for (double v : reference)
            largest = std::max(largest, std::fabs(v));
        ASSERT_GT(largest, 0.0);
        // The probe layout keeps the three channels of one coefficient together: probe · 27 +
        // coefficient · 3 + channel. The light is grey, so all three channels are held against the
        // same reference.
        for (int k = 0; k < 9; ++k)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(solved.probes[0][p * 27 + size_t(k) * 3 + size_t(ch)], reference[size_t(k)],
                            0.02 * largest)
                    << "probe " << p << " coefficient " << k;
    }
}
// A floor under a small blocker, lit by the given lights; sky off. Answers the floor's clusters'
// radiosity (albedo 1, so B is the direct input).
struct LitFloor
{
    PrecomputeResult result;
    // Three floats a cluster, in the order of clusters below. It stays empty if the floor's system
    // can't be found.
    std::vector<float> radiosity;
    std::vector<InputCluster> clusters;
};

LitFloor LightFloor(const std::vector<SolverLight>& lights, bool blocker)
{
    PrecomputeSystemDesc floor;
    floor.id = Id(1);
    floor.width = floor.height = 16;
    // A 4 × 4 floor centred on the origin at y = 0. The edges are z first and then x, so their
    // cross product points up.
    floor.rectangles.push_back(PrecomputeRectangle{{-2, 0, -2}, {0, 0, 4}, {4, 0, 0}, 16, 16, 0, 0});
    std::vector<PrecomputeSystemDesc> systems = {floor};
    if (blocker)
    {
        PrecomputeSystemDesc block;
        block.id = Id(2);
        block.width = block.height = 2;
        // 1 × 1 at height 0.5 over the floor's centre, facing down.
        block.rectangles.push_back(
            PrecomputeRectangle{{-0.5f, 0.5f, -0.5f}, {1, 0, 0}, {0, 0, 1}, 2, 2, 0, 0});
        systems.push_back(block);
    }
    LitFloor out;
    // EXPECT is used instead of ASSERT because ASSERT returns without a value, which does not
    // compile in a function that returns a LitFloor.
    EXPECT_TRUE(RunGIPrecompute(systems, {}, {}, out.result));
    Solved solved(out.result);
    MultithreadCpuUpdateManager manager(nullptr);
    SolverSettings settings;
    // With bounce and sky both off and no emission set below, the lights are the one source left,
    // and a single update is enough.
    settings.bounceScale = 0.0f;
    settings.skyScale = 0.0f;
    manager.SetSettings(settings);
    manager.SetLights(lights.data(), uint32_t(lights.size()));
    solved.AddTo(manager, out.result, std::vector<float>(systems.size(), 1.0f),
                 std::vector<float>(systems.size(), 0.0f));
    manager.Update();
    const CpuSystem* system = manager.FindSystem(Id(1));
    EXPECT_NE(system, nullptr);
    // The values are copied out because the manager and the records it works on are destroyed when
    // this function returns.
    if (system != nullptr)
        out.radiosity.assign(system->GetRadiosity(), system->GetRadiosity() + system->GetClusterCount() * 3);
    out.clusters = out.result.systems[0].clusters;
    return out;
}

TEST(GISolverLights, DirectionalPointAndSpotFollowTheirRules)
{
    SolverLight sun;
    sun.type = kSolverLightDirectional;
    sun.colour[0] = sun.colour[1] = sun.colour[2] = 2.0f;
    const float s = std::sqrt(0.5f);
    // The vector is the way the light travels, so a light from above has a negative y. The floor
    // receives colour · cos 45° = 2 · 0.7071 = 1.414 everywhere.
    sun.direction = GeoVec3{s, -s, 0}; // 45° from the floor's normal
    SolverLight point;
    point.type = kSolverLightPoint;
    point.colour[0] = point.colour[1] = point.colour[2] = 4.0f;
    point.position = GeoVec3{0, 2, 0};
    // The expected values contain no range term, so the range is set far beyond the farthest floor
    // corner, which lies √12 = 3.46 from the light.
    point.range = 100.0f;
    // The spot starts as a copy of the point light, so both share colour, position and range, and
    // the results differ by the cone alone.
    SolverLight spot = point;
    spot.type = kSolverLightSpot;
    spot.direction = GeoVec3{0, -1, 0};
    spot.cosOuter = std::cos(0.5f); // the cone's half angle
    spot.cosInner = std::cos(0.3f);

    for (const SolverLight& light : {sun, point, spot})
    {
        const LitFloor lit = LightFloor({light}, false);
        ASSERT_EQ(lit.radiosity.size(), lit.clusters.size() * 3);
        for (size_t c = 0; c < lit.clusters.size(); ++c)
        {
            const InputCluster& cl = lit.clusters[c];
            double expected = 0.0;
            if (light.type == kSolverLightDirectional)
                expected = 2.0 * s;
            else
            {
                // The vector from the cluster to the light at (0, 2, 0). Since the floor's normal
                // is +y, dy / d is the cosine at the floor.
                const double dx = 0 - cl.position[0], dy = 2 - cl.position[1], dz = 0 - cl.position[2];
                const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                // Inverse square falloff times the cosine, again without a factor of π. Straight
                // below the light this is 4 · 1 / 4 = 1.
                expected = 4.0 * (dy / d) / (d * d);
                if (light.type == kSolverLightSpot)
                {
                    const double angle = std::acos(dy / d);
                    // Full light inside 0.3 radians, none from 0.5 on, and in between a blend that
                    // is linear in the cosine, not in the angle. At 0.4 it gives (0.9211 - 0.8776)
                    // / (0.9553 - 0.8776) = 0.56.
                    expected *= angle >= 0.5 ? 0.0
                                : angle <= 0.3
                                    ? 1.0
                                    : (std::cos(angle) - std::cos(0.5)) / (std::cos(0.3) - std::cos(0.5));
                }
            }
            // The fixed part of the tolerance is needed outside the cone, where the expected value
            // is 0 and a relative tolerance would be 0 as well.
            EXPECT_NEAR(lit.radiosity[c * 3], expected, 1e-4 + 1e-4 * expected) << "cluster " << c;
        }
    }
}

TEST(GISolverLights, ABlockerShadowsTheFloorBelowIt)
{
    SolverLight sun;
    sun.colour[0] = sun.colour[1] = sun.colour[2] = 1.0f;
    sun.direction = GeoVec3{0, -1, 0};
    const LitFloor lit = LightFloor({sun}, true);
    size_t shadowed = 0, lit_ = 0;
    for (size_t c = 0; c < lit.clusters.size(); ++c)
    {
        const float x = lit.clusters[c].position[0], z = lit.clusters[c].position[2];
        const float b = lit.radiosity[c * 3];
        // The blocker reaches 0.5 from the centre and the light falls straight down. The limits
        // 0.3 and 1.2 keep clear of that edge, and clusters between them are not checked, since
        // they may be partly shaded.
        if (std::fabs(x) < 0.3f && std::fabs(z) < 0.3f)
        {
            EXPECT_EQ(b, 0.0f) << "cluster under the blocker at " << x << ", " << z;
            ++shadowed;
        }
        else if (std::fabs(x) > 1.2f || std::fabs(z) > 1.2f)
        {
            EXPECT_FLOAT_EQ(b, 1.0f) << "open cluster at " << x << ", " << z;
            ++lit_;
        }
    }
    // Without these two counts the test would pass even if no cluster fell into either region.
    EXPECT_GT(shadowed, 0u);
    EXPECT_GT(lit_, 0u);
}

// A box with a pillar, mixed albedo and emission, a sun and a probe set: the bytes of 30 steps.
struct RunOutput
{
    std::vector<std::vector<uint32_t>> texels;
    std::vector<std::vector<uint32_t>> directional;
    std::vector<float> probes;
};

RunOutput RunBox(int32_t threads)
{
    std::vector<PrecomputeSystemDesc> systems = UnitBox(8);
    PrecomputeSystemDesc pillar;
    pillar.id = Id(40);
    pillar.width = 4;
    pillar.height = 4;
    // The pillar's two rectangles share one 4 × 4 output, at offsets (0, 0) and (2, 2). They must
    // not overlap, and the other eight texels belong to no surface.
    pillar.rectangles.push_back(
        PrecomputeRectangle{{0.4f, 0.2f, 0.4f}, {0.2f, 0, 0}, {0, 0.5f, 0}, 2, 2, 0, 0});
    pillar.rectangles.push_back(
        PrecomputeRectangle{{0.4f, 0.2f, 0.6f}, {0, 0.5f, 0}, {0.2f, 0, 0}, 2, 2, 2, 2});
    systems.push_back(pillar);
    PrecomputeResult result;
    EXPECT_TRUE(RunGIPrecompute(
        systems, {PrecomputeProbeSetDesc{Id(60), {{0.5f, 0.5f, 0.2f}, {0.2f, 0.8f, 0.8f}}}}, {}, result));
    Solved solved(result);
    // Declared before the manager that holds a pointer to it, so the group is still alive when the
    // manager is destroyed.
    SpawningThreadGroup group(threads);
    MultithreadCpuUpdateManager manager(&group);
    SolverLight point;
    point.type = kSolverLightPoint;
    // The three channels differ, so a mix-up between channels changes the output.
    point.colour[0] = 3.0f;
    point.colour[1] = 2.0f;
    point.colour[2] = 1.0f;
    point.position = GeoVec3{0.7f, 0.8f, 0.3f};
    point.range = 10.0f;
    manager.SetLights(&point, 1);
    // Seven entries: the six walls in the order of Wall, then the pillar, which was added last.
    solved.AddTo(manager, result, {0.7f, 0.5f, 0.3f, 0.9f, 0.6f, 0.4f, 0.8f}, {0, 0.1f, 0, 0, 0.05f, 0, 0});
    for (int step = 0; step < 30; ++step)
        manager.Update();
    // The buffers are copied into the result before Solved goes out of scope, so runs can be
    // compared after their managers are gone.
    return RunOutput{solved.texels, solved.directional, solved.probes.at(0)};
}

TEST(GISolverThreads, OneTwoAndEightWorkersWriteTheSameBytes)
{
    const RunOutput one = RunBox(1);
    // Guards the comparison below, which would also hold for outputs that are all black. The mask
    // keeps the 27 mantissa bits, because a word with just exponent bits set still decodes to
    // zero.
    bool anyLight = false;
    for (const auto& t : one.texels)
        anyLight =
            anyLight || std::any_of(t.begin(), t.end(), [](uint32_t v) { return (v & 0x7FFFFFFu) != 0; });
    ASSERT_TRUE(anyLight);
    for (int32_t threads : {2, 8})
    {
        const RunOutput other = RunBox(threads);
        // Exact equality on purpose: a sum whose order depended on the thread count could differ
        // in its last bits, and a tolerance would hide that.
        EXPECT_EQ(other.texels, one.texels) << threads << " workers";
        EXPECT_EQ(other.directional, one.directional) << threads << " workers";
        EXPECT_EQ(other.probes, one.probes) << threads << " workers";
    }
}

TEST(GISolverOutput, EncodingsDecodeBackToTheirValues)
{
    const float values[][3] = {
        {0, 0, 0}, {1, 1, 1}, {0.21404114f, 0.5f, 3.0f}, {100, 0.01f, 7.5f}, {60000, 1, 2}};
    for (const auto& v : values)
    {
        double rgb[3];
        DecodeRGB9E5(EncodeRGB9E5(v[0], v[1], v[2]), rgb);
        const double largest = std::max({double(v[0]), double(v[1]), double(v[2])});
        // The channels share one exponent, so the step is set by the largest. For (100, 0.01, 7.5)
        // it is 0.25, and 0.01 becomes 0, which is still within 100 / 256 = 0.39. The 1e-9 covers
        // black, where the largest is 0.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[c], v[c], largest / 256.0 + 1e-9) << v[0] << " " << v[1] << " " << v[2];
        const uint32_t m = EncodeRGBM5(v[0], v[1], v[2]);
        for (int c = 0; c < 3; ++c)
        {
            // The low three bytes are the channels and the top byte a shared multiplier, with 5 as
            // the full range. Both at 255 decode to 5, so larger inputs such as 100 are expected
            // back as 5.
            const double decoded = double((m >> (8 * c)) & 255u) / 255.0 * double(m >> 24) / 255.0 * 5.0;
            EXPECT_NEAR(decoded, std::min(double(v[c]), 5.0), 5.0 / 128.0) << c;
        }
    }
    double rgb[3];
    // Negative and NaN inputs must become 0, and an input that is too large must clamp to the
    // greatest value the format holds: mantissa 511 with exponent field 31, or 511 · 2^7 = 65408.
    DecodeRGB9E5(EncodeRGB9E5(-1.0f, std::nanf(""), 1e30f), rgb);
    EXPECT_EQ(rgb[0], 0.0);
    EXPECT_EQ(rgb[1], 0.0);
    EXPECT_EQ(rgb[2], 65408.0);
}

TEST(GISolverEnvironment, AUniformSkyShowsItsRadianceForEveryNormal)
{
    SHEnvironment environment;
    const float L = 0.75f;
    // A uniform radiance L has only the band-0 term L · √(4π).
    for (int ch = 0; ch < 3; ++ch)
        environment.coefficients[ch] = L * std::sqrt(4.0f * kGeoPi);
    for (const GeoVec3& n : MakeSphereDirections(17))
    {
        float rgb[3];
        EnvironmentIrradiance(environment, n, rgb);
        // The expected value is L and not π · L, so EnvironmentIrradiance returns irradiance
        // already divided by π, the same scale as the solver's texels.
        for (float v : rgb)
            EXPECT_NEAR(v, L, 1e-5f);
    }
}

TEST(GISolverEnvironment, ACubeProjectsToTheSHOfItsRadiance)
{
    // A uniform cube projects to the band-0 term alone; a sky above the horizon (black below)
    // gives (1 + cos θ) / 2 of its radiance, which bands 0 and 1 hold exactly.
    const int32_t res = 16;
    // Six faces of res × res texels with four floats each, stored face by face and then row by
    // row.
    std::vector<float> uniform(size_t(6 * res * res * 4), 0.5f), sky(size_t(6 * res * res * 4), 0.0f);
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t y = 0; y < res; ++y)
            for (int32_t x = 0; x < res; ++x)
            {
                // Face 2 looks up and is fully lit, face 3 looks down and stays black. On the four
                // side faces the first half of the rows lies above the horizon.
                const bool lit = face == 2 || (face != 3 && y < res / 2);
                // The second channel gets twice the value of the others, so the checks below would
                // notice swapped channels.
                for (int ch = 0; ch < 4; ++ch)
                    sky[((size_t(face) * res + size_t(y)) * res + size_t(x)) * 4 + size_t(ch)] =
                        lit ? (ch == 1 ? 2.0f : 1.0f) : 0.0f;
            }
    const SHEnvironment flat = ProjectEnvironmentCube(uniform.data(), res);
    EXPECT_NEAR(flat.coefficients[0], 0.5f * std::sqrt(4.0f * kGeoPi), 1e-4f);
    // Starts at 3 to pass over the band-0 terms of the three channels. All higher terms of a
    // uniform cube cancel out.
    for (int i = 3; i < 27; ++i)
        EXPECT_NEAR(flat.coefficients[i], 0.0f, 1e-4f) << i;
    const SHEnvironment hemisphere = ProjectEnvironmentCube(sky.data(), res);
    for (const GeoVec3& n : MakeSphereDirections(33))
    {
        float rgb[3];
        EnvironmentIrradiance(hemisphere, n, rgb);
        // A normal pointing up sees the whole lit half and gets 1, a level one gets 0.5 and one
        // pointing down gets 0. The tolerances leave room for the 16-texel faces and the higher
        // bands.
        const float expected = 0.5f * (1.0f + n.y);
        EXPECT_NEAR(rgb[0], expected, 0.01f);
        EXPECT_NEAR(rgb[1], 2.0f * expected, 0.02f);
    }
    // A null cube is accepted and gives a zero first coefficient instead of being read.
    const SHEnvironment none = ProjectEnvironmentCube(nullptr, res);
    EXPECT_EQ(none.coefficients[0], 0.0f);
}

TEST(GISolverUpdates, AConvergedSystemWritesNothingUntilItsCountsRestart)
{
    PrecomputeResult result;
    ASSERT_TRUE(RunGIPrecompute(UnitBox(4), {}, {}, result));
    Solved solved(result);
    MultithreadCpuUpdateManager manager(nullptr);
    SolverSettings settings;
    settings.bounceScale = 0.0f;
    // A threshold this high makes small changes count as converged. With bounce off and fixed
    // emission, the input does not change at all after the first update.
    settings.convergenceThreshold = 1.0f;
    manager.SetSettings(settings);
    solved.AddTo(manager, result, std::vector<float>(6, 0.0f), std::vector<float>(6, 1.0f));
    CpuSystem* floor = manager.FindSystem(result.systems[kFloor].id);
    ASSERT_NE(floor, nullptr);
    manager.Update(); // lit anew: written
    manager.Update(); // unchanged: converged
    manager.Update();
    // Three updates have run, yet the count is 1, so the two later ones found the system converged
    // and did not count.
    EXPECT_EQ(floor->GetUpdateCount(), 1u);
    EXPECT_EQ(floor->GetPendingUpdates(), 0);
    // The buffer is cleared by hand, so any later write shows up as a nonzero word. The converged
    // update after this must leave it black.
    std::fill(solved.texels[kFloor].begin(), solved.texels[kFloor].end(), 0u);
    manager.Update();
    EXPECT_TRUE(std::all_of(solved.texels[kFloor].begin(), solved.texels[kFloor].end(),
                            [](uint32_t v) { return v == 0; }));
    manager.FlushUpdates();
    manager.Update(); // still unchanged, but a flush marks everything
    EXPECT_EQ(floor->GetUpdateCount(), 1u)
        << "a converged system stays quiet while its change is below threshold";
    // Setting the count back to zero is what makes the next update write again, which the flush
    // above did not do.
    manager.ResetUpdateCounters();
    EXPECT_EQ(floor->GetUpdateCount(), 0u);
    manager.Update(); // counts restart: written again
    EXPECT_EQ(floor->GetUpdateCount(), 1u);
    EXPECT_TRUE(std::any_of(solved.texels[kFloor].begin(), solved.texels[kFloor].end(),
                            [](uint32_t v) { return v != 0; }));
}

TEST(GISolverUpdates, AnAbsentGatheredSystemIsSkipped)
{
    PrecomputeResult result;
    ASSERT_TRUE(RunGIPrecompute(UnitBox(4), {}, {}, result));
    Solved solved(result);
    MultithreadCpuUpdateManager manager(nullptr);
    SolverSettings settings;
    settings.bounceScale = 0.0f;
    manager.SetSettings(settings);
    // The ceiling alone emits and all walls are black, so whatever the floor shows comes from the
    // ceiling.
    solved.AddTo(manager, result, std::vector<float>(6, 0.0f), {0, 1, 0, 0, 0, 0});
    manager.Update();
    EXPECT_TRUE(std::any_of(solved.texels[kFloor].begin(), solved.texels[kFloor].end(),
                            [](uint32_t v) { return v != 0; }));
    ASSERT_TRUE(manager.RemoveSystem(result.systems[kCeiling].id));
    // The second removal of the same id returns false and leaves the count at the five walls
    // checked at the end.
    EXPECT_FALSE(manager.RemoveSystem(result.systems[kCeiling].id));
    // The floor's gather lists still name the removed ceiling. The update must pass over it and
    // write black, rather than keep the old light in the texels.
    manager.Update();
    EXPECT_TRUE(std::all_of(solved.texels[kFloor].begin(), solved.texels[kFloor].end(),
                            [](uint32_t v) { return v == 0; }));
    EXPECT_EQ(manager.GetSystemCount(), 5u);
}

TEST(GISolverRefusals, BadDescriptionsAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<PrecomputeSystemDesc> systems;
    };
    // The base description fills its 4 × 4 output exactly. Each bad case below is a copy with one
    // thing changed, or the same system given twice.
    PrecomputeSystemDesc good;
    good.id = Id(1);
    good.width = good.height = 4;
    good.rectangles.push_back(PrecomputeRectangle{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 4, 4, 0, 0});
    PrecomputeSystemDesc large = good;
    large.width = 513;
    PrecomputeSystemDesc overlap = good;
    // The 2 × 2 block at offset (1, 1) falls inside the texels the first rectangle already covers,
    // even though the two surfaces lie apart in space.
    overlap.rectangles.push_back(PrecomputeRectangle{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 2, 2, 1, 1});
    PrecomputeSystemDesc outside = good;
    // Offset 1 plus 4 texels reaches 5, one past the width of 4.
    outside.rectangles[0].offsetX = 1;
    PrecomputeSystemDesc flat = good;
    // This edge is parallel to the first, so their cross product is zero and the rectangle has
    // neither area nor a normal.
    flat.rectangles[0].edgeV = GeoVec3{2, 0, 0};
    const Case cases[] = {{"size above 512", {large}},
                          {"overlapping rectangles", {overlap}},
                          {"a rectangle leaving its output", {outside}},
                          {"a degenerate rectangle", {flat}},
                          {"a repeated id", {good, good}}};
    for (const Case& c : cases)
    {
        PrecomputeResult result;
        EXPECT_FALSE(RunGIPrecompute(c.systems, {}, {}, result)) << c.name;
    }
    PrecomputeResult result;
    // The unchanged description must pass, which shows that the refusals above come from the
    // changes and not from the base.
    EXPECT_TRUE(RunGIPrecompute({good}, {}, {}, result));
}

TEST(GISolverRefusals, RecordsThatDisagreeAreRefused)
{
    PrecomputeResult result;
    ASSERT_TRUE(
        RunGIPrecompute(UnitBox(4), {PrecomputeProbeSetDesc{Id(9), {{0.5f, 0.5f, 0.5f}}}}, {}, result));
    Solved solved(result);
    MultithreadCpuUpdateManager manager(nullptr);
    // The floor's input workspace with the ceiling's core: the ids and lists disagree in count.
    PrecomputedSystem mixed = result.systems[kFloor];
    // The core is built from the floor's own data with one metadata word raised by one, so it no
    // longer agrees with the floor's untouched input workspace.
    mixed.metaData.m_KitWords[2] += 1;
    RadSystemCore* wrongCount = MakeRadSystemCoreRecord(mixed);
    EXPECT_EQ(manager.AddSystem(solved.inputs[kFloor], wrongCount, nullptr), nullptr);
    // The refused record was never added, so the test still owns it and can free it at once.
    FreeRadSystemCore(wrongCount);
    // A gather list naming a system beyond the input workspace's list.
    PrecomputedSystem lonely = result.systems[kFloor];
    lonely.gatherSystems.clear();
    // The payload is built again with an empty list, so the workspace agrees with itself. What it
    // conflicts with is the core, whose gather entries still refer to other systems.
    lonely.inputWorkspacePrecomp = BuildInputWorkspacePrecomp(lonely.clusters, {});
    InputWorkspace* noLinks = MakeInputWorkspaceRecord(lonely);
    EXPECT_EQ(manager.AddSystem(noLinks, solved.cores[kFloor], nullptr), nullptr);
    FreeInputWorkspace(noLinks);
    EXPECT_EQ(manager.AddSystem(nullptr, solved.cores[kFloor], nullptr), nullptr);

    CpuSystem* floor =
        manager.AddSystem(solved.inputs[kFloor], solved.cores[kFloor], solved.visibility[kFloor]);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(manager.AddSystem(solved.inputs[kFloor], solved.cores[kFloor], nullptr), nullptr)
        << "already present";
    // The buffer has room for one cluster more than the system has, so the oversized call below is
    // refused for its count and never lacks memory behind it.
    std::vector<float> values(size_t(floor->GetClusterCount() + 1) * 4, 0.5f);
    EXPECT_FALSE(floor->SetAlbedo(values.data(), floor->GetClusterCount() + 1));
    EXPECT_FALSE(floor->SetEmission(nullptr, floor->GetClusterCount()));
    EXPECT_TRUE(floor->SetAlbedo(values.data(), floor->GetClusterCount()));
    // A probe set whose entries name more systems than it is given.
    EXPECT_EQ(manager.AddProbeSet(solved.probeCores[0], result.probeSets[0].systems.data(), 1), nullptr);
    // The same probe set is accepted once the full list is given, so the refused attempt has left
    // nothing behind, and the count below is 1.
    EXPECT_NE(manager.AddProbeSet(solved.probeCores[0], result.probeSets[0].systems.data(),
                                  uint32_t(result.probeSets[0].systems.size())),
              nullptr);
    EXPECT_EQ(manager.GetProbeSetCount(), 1u);
    EXPECT_TRUE(manager.RemoveProbeSet(Id(9)));
    EXPECT_EQ(manager.GetProbeSetCount(), 0u);
}

TEST(GISolverFiles, PrecomputedFilesCarryTheRecordsPayloads)
{
    PrecomputeResult result;
    ASSERT_TRUE(
        RunGIPrecompute(UnitBox(4), {PrecomputeProbeSetDesc{Id(9), {{0.5f, 0.5f, 0.5f}}}}, {}, result));
    const PrecomputedSystem& floor = result.systems[kFloor];
    const ByteVector rsc = WriteRadSystemCoreFile(floor);
    const ByteVector iws = WriteInputWorkspaceFile(floor);
    const ByteVector rpc = WriteRadProbeSetCoreFile(result.probeSets[0]);
    // Looks for the payload as one unbroken run of bytes anywhere in the file, so the check does
    // not depend on headers or offsets. An empty payload would count as found in any file that
    // isn't empty.
    auto contains = [](const ByteVector& file, const ByteVector& payload)
    { return std::search(file.begin(), file.end(), payload.begin(), payload.end()) != file.end(); };
    EXPECT_TRUE(contains(rsc, floor.radiosityPrecomp));
    EXPECT_TRUE(contains(iws, floor.inputWorkspacePrecomp));
    EXPECT_TRUE(contains(iws, floor.projectedPoints));
    EXPECT_TRUE(contains(rpc, result.probeSets[0].probeSetPrecomp));
    // Each wall gathers from the other five. A flat wall can't see itself, so it is not in its own
    // list.
    EXPECT_EQ(floor.gatherSystems.size(), 5u);
    EXPECT_EQ(floor.clusters.size(), 4u);
}
} // namespace

// A floor under a small roof, its chart written with the rows running either way round: flipped,
// the chart whose edges make a downward normal faces up, and every cluster sees what the upward
// chart sees; unflipped it faces down and sees the whole sky below the floor.
TEST(GISolverPrecompute, AFlippedRectangleFacesAgainstItsEdgesCross)
{
    // Builds the floor from the given edges and flip flag, under the same roof each time, so the
    // three results differ by the floor's chart alone.
    const auto floorWith = [](GeoVec3 u, GeoVec3 v, bool flip)
    {
        PrecomputeSystemDesc floor;
        floor.id = Id(1);
        floor.width = floor.height = 4;
        PrecomputeRectangle rect{{0, 0, 0}, u, v, 4, 4, 0, 0};
        rect.flipNormal = flip;
        floor.rectangles.push_back(rect);
        PrecomputeSystemDesc roof;
        roof.id = Id(2);
        roof.width = roof.height = 2;
        roof.rectangles.push_back(
            PrecomputeRectangle{{0.25f, 0.5f, 0.25f}, {0.5f, 0, 0}, {0, 0, 0.5f}, 2, 2, 0, 0});
        return std::vector<PrecomputeSystemDesc>{floor, roof};
    };
    PrecomputeResult up, flipped, down;
    // The cross product (0,0,1) × (1,0,0) points up. The next two calls swap the edges, which
    // turns the normal down, and the first of those sets the flip to turn it up again.
    ASSERT_TRUE(RunGIPrecompute(floorWith({0, 0, 1}, {1, 0, 0}, false), {}, {}, up));
    ASSERT_TRUE(RunGIPrecompute(floorWith({1, 0, 0}, {0, 0, 1}, true), {}, {}, flipped));
    ASSERT_TRUE(RunGIPrecompute(floorWith({1, 0, 0}, {0, 0, 1}, false), {}, {}, down));
    ASSERT_EQ(up.systems[0].clusters.size(), 4u);
    ASSERT_EQ(flipped.systems[0].clusters.size(), 4u);
    float upSky = 0.0f, flippedSky = 0.0f;
    for (size_t c = 0; c < 4; ++c)
    {
        // Exact comparison works because the edges are unit axis vectors, so the normal is
        // expected to be exactly 1 or -1.
        EXPECT_EQ(up.systems[0].clusters[c].normal[1], 1.0f);
        EXPECT_EQ(flipped.systems[0].clusters[c].normal[1], 1.0f) << c;
        EXPECT_EQ(down.systems[0].clusters[c].normal[1], -1.0f) << c;
        EXPECT_NEAR(down.systems[0].clusters[c].skyVisibility, 1.0f, 1e-6f) << "nothing lies below the floor";
        // The sky values are summed because swapping the edges also swaps rows and columns, so
        // cluster c need not lie in the same place in both charts. The sum does not depend on that
        // order.
        upSky += up.systems[0].clusters[c].skyVisibility;
        flippedSky += flipped.systems[0].clusters[c].skyVisibility;
    }
    // The roof hides part of the sky from the floor facing up, whichever way its rows run.
    EXPECT_LT(upSky, 4.0f * 0.95f);
    EXPECT_NEAR(flippedSky, upSky, 1e-5f);
}
