// Particle trail geometry: ribbon splitting and vertex counts, degenerate one-point ribbons, the
// row budget, and per-particle strips against a double-precision model of the strip (positions,
// colours and u) in every texture mode, lit and plain.
#include "Runtime/ParticleSystem/ParticleTrailGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}

struct TrailScene
{
    explicit TrailScene(size_t count) : storage(ParticleStorageCreate(kMemParticles)), modules(kMemParticles)
    {
        EnableTrails(*storage);
        EXPECT_TRUE(ParticleStorageResize(*storage, count));
        for (size_t i = 0; i < count; ++i)
        {
            storage->position[0][i] = float(i);
            storage->position[1][i] = 0.0f;
            storage->position[2][i] = 0.0f;
            storage->startSize[0][i] = 1.0f;
            storage->agePercent[i] = 10.0f * float(i);
            storage->invStartLifetime[i] = 1.0f;
            storage->randomSeed[i] = 77u + uint32_t(i) * 131u;
            storage->color[i] = ColorRGBA32(255, 255, 255, 255);
        }
        modules.trail.enabled = true;
        // The camera sits at (0, 0, -10) looking down +z: camera space is world shifted by +10 in z.
        params.worldToCamera = Translation(0.0f, 0.0f, 10.0f);
        params.cameraToWorld = Translation(0.0f, 0.0f, -10.0f);
        Matrix4x4fSetIdentity(params.particleToWorld);
        params.particleToCamera = params.worldToCamera;
    }
    ~TrailScene() { ParticleStorageRelease(storage); }
    TrailScene(const TrailScene&) = delete;
    TrailScene& operator=(const TrailScene&) = delete;

    // Builds into a row of budget vertices (filled with 0xCD first); answers the vertices written.
    // simulatesInWorldSpace false: particles in the space of localToWorld.
    size_t Build(size_t budget, std::vector<uint8_t>& row, bool simulatesInWorldSpace = true)
    {
        ParticleTrailJobData record;
        FillTrailJobData(record, storage, &modules, 1, params, localToWorld, simulatesInWorldSpace, false);
        row.assign(budget * ParticleTrailVertexStride(modules), 0xCD);
        const size_t written = BuildParticleTrails(record, row.data(), budget);
        ReleaseTrailJobData(record);
        return written;
    }

    ParticleStorage* storage;
    ParticleModuleSet modules;
    ParticleFrameParams params;
    Matrix4x4f localToWorld = Translation(0.0f, 0.0f, 0.0f);
};

Vector3f PositionAt(const std::vector<uint8_t>& row, size_t stride, size_t v)
{
    float p[3];
    std::memcpy(p, row.data() + v * stride, sizeof(p));
    return Vector3f(p[0], p[1], p[2]);
}

uint32_t ColorAt(const std::vector<uint8_t>& row, size_t stride, size_t v)
{
    uint32_t c;
    std::memcpy(&c, row.data() + v * stride + (stride == kParticleTrailLitVertexBytes ? 40 : 12), sizeof(c));
    return c;
}

void UVAt(const std::vector<uint8_t>& row, size_t stride, size_t v, float uv[2])
{
    std::memcpy(uv, row.data() + v * stride + (stride == kParticleTrailLitVertexBytes ? 44 : 16),
                2 * sizeof(float));
}

TEST(ParticleTrailGeometry, RibbonsSplitIntoResidueClassesAndCountTheirVertices)
{
    struct Case
    {
        size_t particles;
        int32_t ribbonCount;
        std::vector<size_t> strips; // points per ribbon
    };
    const Case cases[] = {
        {5, 2, {3, 2}}, {1, 1, {1}}, {3, 0, {3}}, {3, 5, {1, 1, 1}}, {6, 4, {2, 2, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.particles << " particles in " << c.ribbonCount);
        TrailScene scene(c.particles);
        scene.modules.trail.mode = kTrailModeRibbon;
        scene.modules.trail.ribbonCount = c.ribbonCount;
        scene.modules.trail.sizeAffectsWidth = false;
        size_t expected = 0;
        for (size_t points : c.strips)
            expected += 2 * points + 2;
        const uint64_t budget = ParticleTrailVertexCount(*scene.storage, scene.modules);
        const size_t ribbons = std::min<size_t>(c.particles, size_t(std::max(c.ribbonCount, 1)));
        EXPECT_EQ(budget, 2 * c.particles + 2 * ribbons);
        std::vector<uint8_t> row;
        EXPECT_EQ(scene.Build(size_t(budget), row), expected);
        EXPECT_EQ(expected, size_t(budget));

        // The oldest particle (the highest index here) leads ribbon 0; ribbon r's first point is the
        // sorted record r, and each strip's second and third vertices straddle its first point.
        const size_t stride = kParticleTrailVertexBytes;
        size_t at = 0;
        for (size_t r = 0; r < c.strips.size(); ++r)
        {
            const size_t particle = c.particles - 1 - r;
            if (c.strips[r] >= 2)
            {
                const Vector3f a = PositionAt(row, stride, at + 1), b = PositionAt(row, stride, at + 2);
                EXPECT_NEAR(0.5f * (a.x + b.x), float(particle), 1e-5f);
                EXPECT_NEAR(0.5f * (a.y + b.y), 0.0f, 1e-5f);
            }
            else
            {
                // A lone point: 4 white vertices at the camera with u = v = 0.
                for (size_t v = 0; v < 4; ++v)
                {
                    const Vector3f p = PositionAt(row, stride, at + v);
                    EXPECT_EQ(p.x, 0.0f);
                    EXPECT_EQ(p.y, 0.0f);
                    EXPECT_EQ(p.z, -10.0f);
                    EXPECT_EQ(ColorAt(row, stride, at + v), 0xFFFFFFFFu);
                    float uv[2];
                    UVAt(row, stride, at + v, uv);
                    EXPECT_EQ(uv[0], 0.0f);
                    EXPECT_EQ(uv[1], 0.0f);
                }
            }
            at += 2 * c.strips[r] + 2;
        }
    }
}

TEST(ParticleTrailGeometry, BuilderStopsBeforePassingItsRowAndZeroesTheRest)
{
    TrailScene scene(5);
    scene.modules.trail.mode = kTrailModeRibbon;
    scene.modules.trail.ribbonCount = 2;
    std::vector<uint8_t> row;
    // Room for the first ribbon (8) but not the second (6).
    EXPECT_EQ(scene.Build(12, row), 8u);
    for (size_t b = 8 * kParticleTrailVertexBytes; b < row.size(); ++b)
        ASSERT_EQ(row[b], 0u) << b;
    // Split ribbons: the doubled budget, the rest of it zeroed.
    scene.modules.trail.splitSubEmitterRibbons = true;
    EnableRibbonGroup(*scene.storage);
    const uint32_t groups[5] = {1, 1, 2, 2, 2};
    for (size_t i = 0; i < 5; ++i)
        scene.storage->ribbonGroup[i] = groups[i];
    scene.modules.trail.ribbonCount = 1;
    const uint64_t budget = ParticleTrailVertexCount(*scene.storage, scene.modules);
    EXPECT_EQ(budget, 2u * (2 * 5 + 2 * 1));
    // Group 2 (particles 4, 3, 2) first, then group 1 (1, 0): 8 + 6.
    EXPECT_EQ(scene.Build(size_t(budget), row), 14u);
    for (size_t b = 14 * kParticleTrailVertexBytes; b < row.size(); ++b)
        ASSERT_EQ(row[b], 0u) << b;
}

// The strip contract in doubles for points on a line along x in front of the camera: every segment
// normal is (0, -1), so each point's pair is P ± h·(0, -1), the ends repeated.
struct ModelVertex
{
    double x, y, z, u, v;
};

std::vector<ModelVertex> ModelStrip(const std::vector<double>& xs, double z, double h, int textureMode)
{
    const size_t c = xs.size();
    std::vector<double> running(c, 0.0);
    for (size_t j = 1; j < c; ++j)
        running[j] = running[j - 1] + std::fabs(xs[j] - xs[j - 1]);
    const double total = running[c - 1];
    std::vector<ModelVertex> out;
    for (size_t j = 0; j < c; ++j)
    {
        const double t = textureMode >= 2 ? double(j) / double(c - 1) : running[j] / total;
        // u of the distance mode is the float t times the float total, as the rule states it.
        const double u = textureMode == 1   ? double(float(t) * float(total))
                         : textureMode == 3 ? double(j)
                                            : t;
        const ModelVertex plus{xs[j], -h, z, u, 1.0}; // the (P + h·E) side, in world space
        const ModelVertex minus{xs[j], h, z, u, 0.0};
        if (j == 0)
            out.insert(out.end(), {plus, plus, minus});
        else if (j == c - 1)
            out.insert(out.end(), {plus, minus, minus});
        else
            out.insert(out.end(), {plus, minus});
    }
    return out;
}

TEST(ParticleTrailGeometry, PerParticleStripMatchesTheModelInEveryTextureMode)
{
    // The particle at x = 0 and its recorded points newest first at 1.5, 4, 4.5 (all at time 0, so
    // the oldest point is not moved).
    const std::vector<double> xs = {0.0, 1.5, 4.0, 4.5};
    const uint8_t particleColor[4] = {200, 100, 50, 180};
    for (int lit = 0; lit < 2; ++lit)
        for (int mode = 0; mode <= 3; ++mode)
        {
            SCOPED_TRACE(testing::Message() << "texture mode " << mode << (lit ? " lit" : " plain"));
            TrailScene scene(1);
            TrailModule& trail = scene.modules.trail;
            trail.textureMode = mode;
            trail.generateLightingData = lit != 0;
            trail.sizeAffectsWidth = true;
            trail.inheritParticleColor = true;
            MinMaxGradientInit(trail.colorOverTrail, kGradientModeColor);
            trail.colorOverTrail.maxColor = StoredColorRGBAf{1.0f, 0.0f, 1.0f, 1.0f};
            scene.storage->startSize[0][0] = 0.5f;
            scene.storage->color[0] =
                ColorRGBA32(particleColor[0], particleColor[1], particleColor[2], particleColor[3]);
            TrailStore& h = scene.storage->trails;
            const int32_t ring = std::max(h.slots, kParticleTrailDefaultSlots);
            for (int32_t k = 0; k < 3; ++k)
            {
                // Oldest in slot 0, newest in slot 2.
                h.points[size_t(k)].position = Vector3f(float(xs[3 - size_t(k)]), 0.0f, 0.0f);
                h.points[size_t(k)].time = 0.0f;
            }
            h.oldest[0] = 0;
            h.newest[0] = 2;
            h.pointCount[0] = 3;
            ASSERT_GE(ring, 3);

            const uint64_t budget = ParticleTrailVertexCount(*scene.storage, scene.modules);
            ASSERT_EQ(budget, 2u * 4 + 2);
            std::vector<uint8_t> row;
            ASSERT_EQ(scene.Build(size_t(budget), row), size_t(budget));
            const size_t stride = ParticleTrailVertexStride(scene.modules);
            const std::vector<ModelVertex> model = ModelStrip(xs, 0.0, 0.25, mode);
            ASSERT_EQ(model.size(), size_t(budget));
            // (a × (b + 1)) >> 8 per channel: the colour over trail keeps red and alpha, drops green.
            const uint32_t r = (particleColor[0] * 256u) >> 8, a = (particleColor[3] * 256u) >> 8;
            const uint32_t b = (particleColor[2] * 256u) >> 8;
            const uint32_t expectedColor = r | (b << 16) | (a << 24);
            for (size_t v = 0; v < model.size(); ++v)
            {
                SCOPED_TRACE(v);
                const Vector3f p = PositionAt(row, stride, v);
                EXPECT_NEAR(p.x, model[v].x, 1e-5);
                EXPECT_NEAR(p.y, model[v].y, 1e-5);
                EXPECT_NEAR(p.z, model[v].z, 1e-5);
                EXPECT_EQ(ColorAt(row, stride, v), expectedColor);
                float uv[2];
                UVAt(row, stride, v, uv);
                EXPECT_EQ(uv[0], float(model[v].u));
                EXPECT_EQ(uv[1], float(model[v].v));
                if (lit)
                {
                    float normal[3];
                    std::memcpy(normal, row.data() + v * stride + 12, sizeof(normal));
                    EXPECT_EQ(normal[0], 0.0f);
                    EXPECT_EQ(normal[1], 0.0f);
                    EXPECT_EQ(normal[2], 1.0f);
                }
            }
        }
}

// Midpoint of the last point's pair: the trail's end.
Vector3f TrailEnd(const std::vector<uint8_t>& row, size_t vertices)
{
    const Vector3f a = PositionAt(row, kParticleTrailVertexBytes, vertices - 3);
    const Vector3f b = PositionAt(row, kParticleTrailVertexBytes, vertices - 2);
    return Vector3f(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z));
}

TEST(ParticleTrailGeometry, TheTrailEndsWhereItsPointOfTheTrailLifetimeWouldLie)
{
    // The oldest point (x = 5) was recorded at time 1, its successor (x = 1) at time 2; the particle
    // is at x = 0. The end moves from the oldest point towards its successor by ((T − L) − 1) / 1.
    struct Case
    {
        float clockMinusLifetime;
        int32_t recorded;
        float expectedEnd;
    };
    const Case cases[] = {{1.25f, 2, 4.0f}, {1.0f, 2, 5.0f}, {0.5f, 2, 5.0f},
                          {2.0f, 2, 1.0f},  {3.0f, 2, 1.0f}, {1.25f, 1, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "T - L " << c.clockMinusLifetime << ", " << c.recorded << " recorded");
        TrailScene scene(1);
        TrailModule& trail = scene.modules.trail;
        trail.sizeAffectsWidth = false;
        trail.ratio = 0.0f; // the pass below only moves the clock
        const float lifetime = trail.ComputeTrailLifetime(*scene.storage, 0);
        const float clock = c.clockMinusLifetime + lifetime;
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        trail.UpdateTrails(*scene.storage, 0, clock, identity, false);
        ASSERT_EQ(trail.GetClock(), clock);
        TrailStore& h = scene.storage->trails;
        // Slot 0 the oldest, slot 1 its successor (the newest).
        h.points[0].position = Vector3f(c.recorded == 2 ? 5.0f : 1.0f, 0.0f, 0.0f);
        h.points[0].time = c.recorded == 2 ? 1.0f : 2.0f;
        h.points[1].position = Vector3f(1.0f, 0.0f, 0.0f);
        h.points[1].time = 2.0f;
        h.oldest[0] = c.recorded == 2 ? 0 : 1;
        h.newest[0] = 1;
        h.pointCount[0] = c.recorded;
        const size_t budget = size_t(ParticleTrailVertexCount(*scene.storage, scene.modules));
        ASSERT_EQ(budget, size_t(2 * (c.recorded + 1) + 2));
        std::vector<uint8_t> row;
        ASSERT_EQ(scene.Build(budget, row), budget);
        const Vector3f end = TrailEnd(row, budget);
        EXPECT_NEAR(end.x, c.expectedEnd, 1e-5f);
        EXPECT_NEAR(end.y, 0.0f, 1e-5f);
    }
}

TEST(ParticleTrailGeometry, WorldSpacePointsOfALocalSystemStartAtTheParticleOrItsNewestPoint)
{
    // The system sits at x = 10; the particle is at local x = 0.5, its world-space points at x = 12
    // (newest) and 14. A living particle starts its trail at its own world position, a dead one (age
    // above 100) at its newest point.
    struct Case
    {
        float agePercent;
        float expectedStart;
    };
    const Case cases[] = {{50.0f, 10.5f}, {100.0f, 10.5f}, {150.0f, 12.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.agePercent);
        TrailScene scene(1);
        scene.modules.trail.worldSpace = true;
        scene.modules.trail.sizeAffectsWidth = false;
        scene.localToWorld = Translation(10.0f, 0.0f, 0.0f);
        scene.storage->position[0][0] = 0.5f;
        scene.storage->agePercent[0] = c.agePercent;
        TrailStore& h = scene.storage->trails;
        h.points[0].position = Vector3f(14.0f, 0.0f, 0.0f);
        h.points[1].position = Vector3f(12.0f, 0.0f, 0.0f);
        h.points[0].time = h.points[1].time = 0.0f;
        h.oldest[0] = 0;
        h.newest[0] = 1;
        h.pointCount[0] = 2;
        std::vector<uint8_t> row;
        ASSERT_EQ(scene.Build(8, row, false), 8u);
        const Vector3f a = PositionAt(row, kParticleTrailVertexBytes, 1);
        const Vector3f b = PositionAt(row, kParticleTrailVertexBytes, 2);
        EXPECT_NEAR(0.5f * (a.x + b.x), c.expectedStart, 1e-5f);
        EXPECT_NEAR(TrailEnd(row, 8).x, 14.0f, 1e-5f);
    }
}

TEST(ParticleTrailGeometry, SortPutsHigherRibbonKeysThenOlderParticlesFirst)
{
    RibbonRecord records[] = {{0, 5, 1}, {1, 9, 1}, {2, 1, 3}, {3, 9, 1}, {4, 0, 0}};
    SortRibbonRecords(records, 5);
    const uint32_t order[] = {2, 1, 3, 0, 4};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(records[i].particle, order[i]) << i;
}
} // namespace
