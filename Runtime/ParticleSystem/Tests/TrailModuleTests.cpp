// Trail points per particle: recording against the model over many passes (ratio, distance,
// lifetime, growth), the expiry across the ring's wrap, doubling in order, the largest ring, the
// trail lifetime with sizes, the reset flag, refused ring sizes and the space of the points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/Tests/TrailModel.h"
#include "Runtime/ParticleSystem/modules/TrailModule.h"
#include "Tests/LogCapture.h"

namespace
{
using trail_model::Ring;

// Gives passes a transform that leaves positions as they are, so recorded points can be compared
// directly with the particles' coordinates.
Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}

// `count` particles with trails at x = i, age 0, one start lifetime and distinct seeds.
struct TrailWorld
{
    // Trails are switched on before the resize, so that the resize also gives each particle its
    // ring. The start lifetime matters to each test, because points last the module's lifetime
    // times this value: with the default 10, a module lifetime of 0.1 means one second.
    explicit TrailWorld(size_t count, float startLifetime = 10.0f)
        : storage(ParticleStorageCreate(kMemParticles))
    {
        EnableTrails(*storage);
        // EXPECT and not ASSERT, because gtest's ASSERT returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(ParticleStorageResize(*storage, count));
        for (size_t i = 0; i < count; ++i)
        {
            storage->position[0][i] = float(i);
            storage->position[1][i] = 0.0f;
            storage->position[2][i] = 0.0f;
            storage->agePercent[i] = 0.0f;
            storage->invStartLifetime[i] = 1.0f / startLifetime;
            // Fixed seeds (1000, 8919, 16838 and so on) make the ratio choose the same particles
            // on every run.
            storage->randomSeed[i] = 1000u + uint32_t(i) * 7919u;
        }
    }
    ~TrailWorld() { ParticleStorageRelease(storage); }
    // A copy would release the same storage twice.
    TrailWorld(const TrailWorld&) = delete;
    TrailWorld& operator=(const TrailWorld&) = delete;

    // One pass over all particles from index 0, with points left in the particles' own space. The
    // step also advances the module's clock, which stamps the new points.
    void Pass(TrailModule& module, float step) { module.UpdateTrails(*storage, 0, step, Identity(), false); }
    const TrailStore& Trails() const { return storage->trails; }

    ParticleStorage* storage;
};

// lifetime is a fraction of each particle's start lifetime, not seconds: 0.035 in a world of 10 s
// particles gives points that last 0.35 s.
TrailModule MakeModule(float ratio, float minVertexDistance, float lifetime)
{
    TrailModule m;
    m.enabled = true;
    m.ratio = ratio;
    m.minVertexDistance = minVertexDistance;
    MinMaxCurveInit(m.lifetime, kCurveModeConstant, lifetime);
    return m;
}

// Compares exactly. The model holds doubles that were widened from floats, which loses nothing, so
// a correct ring matches bit for bit. Just x and time are checked, as the recording test moves
// particles along x alone.
void ExpectRingEqualsModel(const TrailStore& trails, size_t p, const std::vector<trail_model::Point>& model)
{
    const std::vector<ParticleTrailPoint> ring = Ring(trails, p);
    ASSERT_EQ(ring.size(), model.size()) << "particle " << p;
    for (size_t k = 0; k < ring.size(); ++k)
    {
        EXPECT_EQ(double(ring[k].position.x), model[k].x) << "particle " << p << " point " << k;
        EXPECT_EQ(double(ring[k].time), model[k].time) << "particle " << p << " point " << k;
    }
}

// Each row runs a few dozen passes over 48 particles that move by 0, 1 or 2 steps a pass (every
// third one at rest), the ratio changing from a pass on; after every pass each ring equals the
// model's list, oldest first.
TEST(TrailModule, RecordingFollowsTheModel)
{
    // A switchPass of -1 matches no pass, so the ratio stays. In "ratio 0 still expires" it drops
    // to 0 at pass 6: the last moving points date from clock 0.6, last 0.35 s and are gone at
    // clock 1.0. The lifetimes put expiry halfway between passes, at 0.35 or 0.55 s with steps of
    // 0.1, or far from the clock's range, so float rounding cannot move it to another pass.
    const struct
    {
        const char* name;
        float ratio, minVertexDistance, lifetime, move;
        int passes, switchPass;
        float ratioAfter;
    } rows[] = {
        {"ratio 1", 1.0f, 0.0f, 0.035f, 0.1f, 20, -1, 0.0f},
        {"ratio 0.5", 0.5f, 0.0f, 0.035f, 0.1f, 20, -1, 0.0f},
        {"ratio 0 records nothing", 0.0f, 0.0f, 0.035f, 0.1f, 10, -1, 0.0f},
        {"ratio 0 still expires", 1.0f, 0.0f, 0.035f, 0.1f, 24, 6, 0.0f},
        {"distance 0.25", 1.0f, 0.25f, 0.055f, 0.1f, 20, -1, 0.0f},
        {"lifetime 0", 1.0f, 0.0f, 0.0f, 0.1f, 12, -1, 0.0f},
        {"rings grow", 1.0f, 0.0f, 1.0f, 0.1f, 40, -1, 0.0f},
    };
    constexpr size_t kCount = 48;
    constexpr float kStep = 0.1f;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        TrailWorld world(kCount);
        TrailModule module = MakeModule(row.ratio, row.minVertexDistance, row.lifetime);
        std::vector<std::vector<trail_model::Point>> model(kCount);
        // Summed in float with the same steps as the module's clock, since a double sum would
        // drift from it and break the exact comparison.
        float clock = 0.0f;
        size_t mostPoints = 0;
        for (int pass = 0; pass < row.passes; ++pass)
        {
            if (pass == row.switchPass)
                module.ratio = row.ratioAfter;
            // Every third particle adds 0 and stays at rest. With a minimum distance of 0 it still
            // records no second point while its first one lives, because the distance must be
            // strictly greater.
            for (size_t i = 0; i < kCount; ++i)
                world.storage->position[0][i] += row.move * float(i % 3);
            world.Pass(module, kStep);
            clock += kStep;
            EXPECT_EQ(module.GetClock(), clock);
            for (size_t i = 0; i < kCount; ++i)
            {
                const trail_model::Point p{world.storage->position[0][i], 0.0, 0.0, 0.0};
                // The factor 10 is TrailWorld's default start lifetime, so the two have to change
                // together.
                const double life = double(row.lifetime) * 10.0;
                trail_model::Pass(model[i], clock, life,
                                  trail_model::Chosen(world.storage->randomSeed[i], module.ratio), true, p,
                                  row.minVertexDistance);
                ExpectRingEqualsModel(world.Trails(), i, model[i]);
                mostPoints = std::max(mostPoints, model[i].size());
            }
        }
        const TrailStore& t = world.Trails();
        // Works out the expected size from the fullest trail seen. With points lasting 0.35 s,
        // four remain after expiry and a fifth is added, so 4 becomes 8. The growing row reaches
        // 40 points and needs 64.
        int32_t ring = kParticleTrailDefaultSlots;
        while (size_t(ring) < mostPoints)
            ring *= 2;
        EXPECT_EQ(t.slots, ring) << "the ring doubles only when a ring is full";
        // All particles share one ring size, so a single long trail enlarges the storage of those
        // at rest too.
        EXPECT_EQ(t.points.size(), kCount * size_t(ring));
    }
}

// Rings of 4 with their oldest point anywhere, some wrapped: a fifth point doubles every ring to 8,
// each keeping its points in order; the new point follows them.
TEST(TrailModule, AFullRingDoublesEveryRingInOrder)
{
    const struct
    {
        int32_t oldest, count;
    } rings[] = {{0, 4}, {3, 4}, {2, 2}, {3, 1}, {1, 3}, {0, 0}};
    const size_t count = std::size(rings);
    // Points last 1000 s here, so nothing expires during the pass and each count can only grow.
    TrailWorld world(count, 1000.0f);
    // Refers to the store itself and not to its arrays, so it can still be used after the pass has
    // resized them.
    TrailStore& t = world.storage->trails;
    ASSERT_EQ(t.slots, 4);
    std::vector<std::vector<ParticleTrailPoint>> before(count);
    for (size_t p = 0; p < count; ++p)
    {
        t.oldest[p] = rings[p].oldest;
        t.pointCount[p] = rings[p].count;
        // Adding 3 stands for subtracting 1 modulo 4 without going negative. Oldest 3 with four
        // points gives 10 % 4 = 2, and the empty ring gives 3, so that its next point lands at
        // index 0.
        t.newest[p] = (rings[p].oldest + rings[p].count + 3) % 4;
        for (int k = 0; k < rings[p].count; ++k)
        {
            ParticleTrailPoint& point = t.points[p * 4 + size_t((rings[p].oldest + k) % 4)];
            // Each point gets its own position, at least 10 away from the particle at x = p, so
            // mixed-up points show and the new point passes the distance test.
            point.position = Vector3f(float(p) - 10.0f - float(k), float(k), 0.0f);
            point.time = 0.001f * float(k);
        }
        before[p] = Ring(t, p);
    }
    TrailModule module = MakeModule(1.0f, 0.0f, 1.0f);
    // Only the first two rings are full, yet the others must be laid out anew as well, because the
    // size is shared.
    world.Pass(module, 0.01f);
    ASSERT_EQ(t.slots, 8);
    ASSERT_EQ(t.points.size(), count * 8);
    for (size_t p = 0; p < count; ++p)
    {
        SCOPED_TRACE(p);
        const std::vector<ParticleTrailPoint> after = Ring(t, p);
        ASSERT_EQ(after.size(), before[p].size() + 1);
        for (size_t k = 0; k < before[p].size(); ++k)
        {
            EXPECT_EQ(after[k].position, before[p][k].position);
            EXPECT_EQ(after[k].time, before[p][k].time);
        }
        // The constructor put particle p at x = p, so this is the point the pass recorded.
        EXPECT_EQ(after.back().position.x, float(p));
        EXPECT_EQ(after.back().time, module.GetClock());
        EXPECT_EQ(t.oldest[p], 0) << "copied rings start at 0";
    }
}

// A ring of 4 whose oldest point sits at index 3: the point after it is index 0, whose expiry lets
// the oldest go.
TEST(TrailModule, ExpiryCrossesTheRingsEnd)
{
    // The times are 0 at index 3, 0.5 at index 0 and 1.0 at index 1, and points last 1 s. At 1.2
    // the oldest has outlived its second but stays, because the one behind it lasts until 1.5. At
    // 1.6 it goes and the oldest moves to index 0. At 2.2 all three go, and the oldest index stops
    // at 2, one past the last point.
    const struct
    {
        const char* name;
        float now;
        int32_t count, oldest;
    } rows[] = {
        {"nothing expired", 1.2f, 3, 3},
        {"index 0 expired", 1.6f, 2, 0},
        // The last point left goes once it has expired itself.
        {"index 1 expired", 2.2f, 0, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        TrailWorld world(1, 10.0f);
        TrailStore& t = world.storage->trails;
        const float times[] = {0.0f, 0.5f, 1.0f};
        // Fills indices 3, 0 and 1, so the trail crosses the end of the ring.
        for (int k = 0; k < 3; ++k)
            t.points[size_t((3 + k) % 4)].time = times[k];
        t.oldest[0] = 3;
        t.newest[0] = 1;
        t.pointCount[0] = 3;
        // Points last 0.1 × 10 s; the ratio 0 records nothing.
        TrailModule module = MakeModule(0.0f, 0.0f, 0.1f);
        // A fresh module's clock starts at 0, so this one step brings it straight to row.now.
        world.Pass(module, row.now);
        EXPECT_EQ(t.pointCount[0], row.count);
        EXPECT_EQ(t.oldest[0], row.oldest);
    }
}

// The largest ring holds 1,024 points: the 1,025th and 1,026th drop the oldest instead of doubling.
TEST(TrailModule, TheLargestRingDropsItsOldestPoint)
{
    // The very long lifetime rules out expiry, so a point can only go because the ring is full.
    TrailWorld world(2, 100000.0f);
    TrailModule module = MakeModule(1.0f, 0.0f, 1.0f);
    for (int pass = 0; pass < kTrailMaxRingPoints + 2; ++pass)
    {
        // Only particle 0 moves, and its x equals the pass number, so each point tells which pass
        // recorded it.
        world.storage->position[0][0] = float(pass);
        world.Pass(module, 0.001f);
        // The first point is recorded at pass 0, so pass 1023 writes the 1,024th and fills the
        // ring exactly.
        if (pass == kTrailMaxRingPoints - 1)
        {
            EXPECT_EQ(world.Trails().slots, kTrailMaxRingPoints);
            EXPECT_EQ(world.Trails().pointCount[0], kTrailMaxRingPoints);
        }
    }
    const TrailStore& t = world.Trails();
    EXPECT_EQ(t.slots, kTrailMaxRingPoints);
    EXPECT_EQ(t.points.size(), 2u * size_t(kTrailMaxRingPoints)) << "16 bytes a point, never past the cap";
    const std::vector<ParticleTrailPoint> ring = Ring(t, 0);
    ASSERT_EQ(ring.size(), size_t(kTrailMaxRingPoints));
    // Of passes 0 to 1025 the first two points are gone, so index 0 holds x = 2 and the last index
    // holds 1025.
    for (size_t k = 0; k < ring.size(); ++k)
        ASSERT_EQ(ring[k].position.x, float(k + 2)) << "oldest first, the first two points gone";
    EXPECT_EQ(t.pointCount[1], 1) << "a particle at rest keeps its one point";
    static_assert(sizeof(ParticleTrailPoint) == 16);
    EXPECT_EQ(sizeof(t.newest[0]) + sizeof(t.oldest[0]) + sizeof(t.pointCount[0]), 12u);
}

// Rings double below the largest ring while all rings together stay within the store's budget.
TEST(TrailModule, RingsDoubleOnlyWithinTheLargestRingAndTheStoresBudget)
{
    // ring is the size before doubling, so the budget is checked against particles × 2 × ring.
    // With rings of 4, a budget of points divided by 8 is the largest particle count that still
    // fits, and one more is refused. The last row's product does not fit in size_t and must be
    // refused all the same.
    const struct
    {
        size_t particles;
        int32_t ring;
        bool doubles;
    } rows[] = {
        {1, 4, true},
        {1, kTrailMaxRingPoints / 2, true},
        {1, kTrailMaxRingPoints, false},
        {kTrailMaxStorePoints / 8, 4, true},
        {kTrailMaxStorePoints / 8 + 1, 4, false},
        {kTrailMaxStorePoints / kTrailMaxRingPoints, kTrailMaxRingPoints / 2, true},
        {kTrailMaxStorePoints / kTrailMaxRingPoints + 1, kTrailMaxRingPoints / 2, false},
        {size_t(-1), 4, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TrailRingsMayDouble(row.particles, row.ring), row.doubles)
            << row.particles << " " << row.ring;
}

// The trail lifetime against the double model: the curve at the particle's age with its own random,
// times the largest size (x only without 3D sizes, the start sizes without a size pass), times the
// start lifetime.
TEST(TrailModule, TrailLifetimeFromCurveSizeAndStartLifetime)
{
    const struct
    {
        const char* name;
        uint32_t mode;
        float minScalar, scalar;
        bool sizeAffects, threeD, sizePass;
        int shift; // axis a holds the base sizes' value (a + shift) mod 3: the largest lands on y, x or z
    } rows[] = {
        {"constant", kCurveModeConstant, 0.0f, 0.5f, false, false, false, 0},
        {"two constants", kCurveModeRandomConstants, 0.2f, 0.8f, false, false, false, 0},
        {"sizes (0.5, 2, 1) double it", kCurveModeConstant, 0.0f, 0.5f, true, true, true, 0},
        {"sizes (2, 1, 0.5): the largest on x", kCurveModeConstant, 0.0f, 0.5f, true, true, true, 1},
        {"sizes (1, 0.5, 2): the largest on z", kCurveModeConstant, 0.0f, 0.5f, true, true, true, 2},
        {"x size only without 3D", kCurveModeConstant, 0.0f, 0.5f, true, false, true, 0},
        {"start sizes without a size pass", kCurveModeRandomConstants, 0.1f, 0.9f, true, true, false, 0},
        {"start sizes, the largest on z", kCurveModeRandomConstants, 0.1f, 0.9f, true, true, false, 2},
        {"zero", kCurveModeConstant, 0.0f, 0.0f, true, true, true, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        TrailWorld world(4, 3.0f);
        ParticleStorage& s = *world.storage;
        // The size arrays are enabled first and the storage is then resized to the same count,
        // before any size is written below.
        if (row.threeD)
            Enable3DSize(s);
        if (row.sizePass)
            EnableSize(s);
        ASSERT_TRUE(ParticleStorageResize(s, 4));
        // The largest start size is 4 and the largest current size 2, so a result built from the
        // wrong set is off by a factor.
        const float baseStart[3] = {0.25f, 4.0f, 0.5f};
        const float baseCurrent[3] = {0.5f, 2.0f, 1.0f};
        float start[3], current[3];
        // Rotates the values across the axes: a shift of 1 turns the current sizes into (2, 1,
        // 0.5), a shift of 2 into (1, 0.5, 2). Looking at a single axis would then fail in at
        // least one row.
        for (int a = 0; a < 3; ++a)
        {
            start[a] = baseStart[(a + row.shift) % 3];
            current[a] = baseCurrent[(a + row.shift) % 3];
        }
        // Without 3D sizes only axis 0 is written, since the other axes were not enabled.
        for (size_t i = 0; i < 4; ++i)
            for (int a = 0; a < (row.threeD ? 3 : 1); ++a)
            {
                s.startSize[a][i] = start[a];
                if (row.sizePass)
                    s.size[a][i] = current[a];
            }
        TrailModule module = MakeModule(1.0f, 0.0f, 1.0f);
        module.sizeAffectsLifetime = row.sizeAffects;
        MinMaxCurveInit(module.lifetime, row.mode, row.scalar);
        // The initialiser takes one scalar, so the lower bound is set after it.
        module.lifetime.minScalar = row.minScalar;
        for (size_t i = 0; i < 4; ++i)
        {
            s.agePercent[i] = 25.0f * float(i);
            // The expected random number comes from the particle's seed plus the module's own
            // offset, so it does not depend on the particle's age or on the order of evaluation.
            particle_reference::RefRandom random(s.randomSeed[i] + kTrailModuleLifetimeSeedOffset);
            const double r = random.Next01();
            double v = row.mode == kCurveModeConstant ? row.scalar
                                                      : row.minScalar + (row.scalar - row.minScalar) * r;
            if (row.sizeAffects)
            {
                const float* sizes = row.sizePass ? current : start;
                // A constant 0.5 with sizes (0.5, 2, 1) gives 0.5 × 2 × 3 s = 3 s. Without 3D
                // sizes only the x size counts, which gives 0.5 × 0.5 × 3 s = 0.75 s.
                v *= row.threeD ? *std::max_element(sizes, sizes + 3) : sizes[0];
            }
            // The tolerance grows with the value above 1, as the error of the float result does.
            EXPECT_NEAR(module.ComputeTrailLifetime(s, i), v * 3.0, 1e-5 * std::max(1.0, v * 3.0)) << i;
        }
    }
}

// A pass after a transfer changed the mode or the space starts from empty rings; the clock goes on.
TEST(TrailModule, TheResetFlagClearsEveryRingOnce)
{
    TrailWorld world(5, 100.0f);
    TrailModule module = MakeModule(1.0f, 0.0f, 1.0f);
    world.Pass(module, 0.1f);
    for (size_t i = 0; i < 5; ++i)
        world.storage->position[1][i] = 1.0f;
    world.Pass(module, 0.1f);
    ASSERT_EQ(world.Trails().pointCount[3], 2);
    module.needsReset = true;
    // Moving the particles again means that an uncleared ring would hold three points, so a size
    // of 1 proves the clearing.
    for (size_t i = 0; i < 5; ++i)
        world.storage->position[1][i] = 2.0f;
    world.Pass(module, 0.1f);
    // The pass takes the flag down itself; left up, it would empty the rings again on each later
    // pass.
    EXPECT_FALSE(module.needsReset);
    for (size_t i = 0; i < 5; ++i)
    {
        const std::vector<ParticleTrailPoint> ring = Ring(world.Trails(), i);
        ASSERT_EQ(ring.size(), 1u);
        EXPECT_EQ(ring[0].position.y, 2.0f);
        // The point recorded right after the clearing carries 0.3, the sum of three steps, and not
        // the 0.1 of a restarted clock.
        EXPECT_FLOAT_EQ(ring[0].time, 0.3f);
    }
}

// Dead particles (age 100 or more) record nothing; their points still expire.
TEST(TrailModule, DeadParticlesOnlyExpire)
{
    TrailWorld world(3, 1.0f);
    TrailModule module = MakeModule(1.0f, 0.0f, 0.5f);
    world.Pass(module, 0.1f);
    world.storage->agePercent[1] = 100.0f;
    // Just above 100 but still a different float, so the test covers both the limit itself and an
    // age past it.
    world.storage->agePercent[2] = 100.00001f;
    for (size_t i = 0; i < 3; ++i)
        world.storage->position[0][i] += 1.0f;
    world.Pass(module, 0.1f);
    EXPECT_EQ(world.Trails().pointCount[0], 2);
    // The point from clock 0.1 lasts 0.5 s, so at 0.2 it is still there, and the count of 1 shows
    // that the move added nothing.
    EXPECT_EQ(world.Trails().pointCount[1], 1);
    EXPECT_EQ(world.Trails().pointCount[2], 1);
    // Brings the clock to 1.2, past the 0.6 at which the dead particles' points run out.
    world.Pass(module, 1.0f);
    EXPECT_EQ(world.Trails().pointCount[1], 0) << "dead points last the trail lifetime too";
}

TEST(TrailModule, RingSizesOutsideThePowersOfTwoUpToTheCapAreRefused)
{
    TrailWorld world(3);
    // 0 and 2 lie below the smallest ring of 4, 3 and 6 are not powers of two, 2048 is past the
    // cap of 1,024, and -2 is negative without being the -1 that keeps the current size.
    const int32_t refused[] = {0, 2, 3, 6, 2048, -2};
    for (int32_t size : refused)
    {
        // A new capture for each size, so a message from an earlier one cannot satisfy the check.
        LogCapture capture;
        EXPECT_FALSE(TrailStoreResize(world.storage->trails, 3, size)) << size;
        EXPECT_TRUE(capture.Contains("Trail rings of")) << size;
        // A refusal must leave the store as it was: three particles with rings of 4 are 12 points.
        EXPECT_EQ(world.Trails().slots, 4);
        EXPECT_EQ(world.Trails().points.size(), 12u);
    }
    // Passing -1 keeps the ring size and changes just the particle count, so five rings of 4 make
    // 20 points.
    EXPECT_TRUE(TrailStoreResize(world.storage->trails, 5, -1));
    EXPECT_EQ(world.Trails().newest.size(), 5u);
    EXPECT_EQ(world.Trails().newest[4], 3) << "a new slot is an empty ring";
    EXPECT_EQ(world.Trails().points.size(), 20u);
    EXPECT_TRUE(TrailStoreResize(world.storage->trails, 5, 16));
    // An empty ring's newest index sits on the last slot, one step before index 0, so it moves
    // from 3 to 15 when the rings grow to 16.
    EXPECT_EQ(world.Trails().newest[4], 15);
    EXPECT_EQ(world.Trails().points.size(), 80u);
}

// World-space trails of a system simulating in local or custom space go through localToWorld; a
// world-space system's particles are already there.
TEST(TrailModule, WorldSpacePointsGoThroughTheSystemsTransform)
{
    // The transform applies only when world-space trails meet a system that does not simulate in
    // world space. Particle 1 stands at x = 1 and the transform adds 4, so a point is expected at
    // 5 where it applies and at 1 where it does not.
    const struct
    {
        int32_t space;
        bool worldSpace;
        float expectedX;
    } rows[] = {
        {kParticleSimulationSpaceLocal, true, 5.0f},
        {kParticleSimulationSpaceCustom, true, 5.0f},
        {kParticleSimulationSpaceWorld, true, 1.0f},
        {kParticleSimulationSpaceLocal, false, 1.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.space) + (row.worldSpace ? " world" : " local"));
        TrailWorld world(2);
        ParticleSystemParameters parameters;
        parameters.moveWithTransform = row.space;
        ParticleSystemState state;
        Matrix4x4fSetIdentity(state.localToWorld);
        // Element 12 is the x translation of the column-major matrix.
        state.localToWorld.m_Data[12] = 4.0f;
        ParticleUpdateJob job;
        // The job holds plain pointers, so the parameters and the state have to outlive the call
        // to UpdateTrails.
        job.parameters = &parameters;
        job.state = &state;
        TrailModule module = MakeModule(1.0f, 0.0f, 1.0f);
        module.worldSpace = row.worldSpace;
        // Starts at index 1, as for particles added after the first one, so only particle 1 may
        // record a point.
        module.UpdateTrails(job, *world.storage, 1, 0.1f);
        EXPECT_EQ(world.Trails().pointCount[0], 0) << "particles before the first index are not visited";
        ASSERT_EQ(world.Trails().pointCount[1], 1);
        EXPECT_EQ(Ring(world.Trails(), 1)[0].position.x, row.expectedX);
    }
}
} // namespace
