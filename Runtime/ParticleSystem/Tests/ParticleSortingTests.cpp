// The particle draw order: the two pair sorts over sizes on both sides of the insertion-sort and
// nine-pair pivot limits (and inputs that drive the quicksort into its heap-sort fallback), the
// distance and lifetime keys against a double-precision model, the padding pairs and the stored
// modes that sort nothing.
#include "Runtime/ParticleSystem/ParticleSorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
uint32_t Bits(float key)
{
    return std::bit_cast<uint32_t>(key);
}

enum class KeyPattern
{
    kRandom,
    kFewDistinct,
    kAscending,
    kDescending,
    kAllEqual,
    kOrganPipe,
};

std::vector<ParticleSortPair> MakePairs(size_t count, KeyPattern pattern, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    std::vector<ParticleSortPair> pairs(count);
    for (size_t i = 0; i < count; ++i)
    {
        float key = 0.0f;
        switch (pattern)
        {
            case KeyPattern::kRandom:
                key = any(random);
                break;
            case KeyPattern::kFewDistinct:
                key = float(random() % 4);
                break;
            case KeyPattern::kAscending:
                key = float(i);
                break;
            case KeyPattern::kDescending:
                key = float(count - i);
                break;
            case KeyPattern::kAllEqual:
                key = 7.0f;
                break;
            case KeyPattern::kOrganPipe:
                key = float(i < count / 2 ? i : count - i);
                break;
        }
        pairs[i] = ParticleSortPair{uint32_t(i), key};
    }
    return pairs;
}

// Sorted by key bits in the wanted direction, and the same pairs as before (each index once, with
// its own key).
void ExpectSorted(const std::vector<ParticleSortPair>& before, const std::vector<ParticleSortPair>& after,
                  bool descending)
{
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 1; i < after.size(); ++i)
    {
        const uint32_t a = Bits(after[i - 1].key), b = Bits(after[i].key);
        ASSERT_TRUE(descending ? a >= b : a <= b) << "at " << i << " of " << after.size();
    }
    std::vector<bool> seen(before.size(), false);
    for (const ParticleSortPair& pair : after)
    {
        ASSERT_LT(pair.index, before.size());
        ASSERT_FALSE(seen[pair.index]) << "index " << pair.index << " twice";
        seen[pair.index] = true;
        EXPECT_EQ(Bits(pair.key), Bits(before[pair.index].key)) << "index " << pair.index;
    }
}

TEST(ParticleSortPairs, BothDirectionsOrderEveryPatternAndSize)
{
    const size_t sizes[] = {0, 1, 2, 3, 31, 32, 33, 64, 65, 66, 100, 1000, 4099};
    const KeyPattern patterns[] = {KeyPattern::kRandom,     KeyPattern::kFewDistinct, KeyPattern::kAscending,
                                   KeyPattern::kDescending, KeyPattern::kAllEqual,    KeyPattern::kOrganPipe};
    for (size_t size : sizes)
        for (KeyPattern pattern : patterns)
            for (bool descending : {false, true})
            {
                const std::vector<ParticleSortPair> before =
                    MakePairs(size, pattern, uint32_t(size) * 7u + 1u);
                std::vector<ParticleSortPair> after = before;
                if (descending)
                    SortPairsDescending(after.data(), after.size());
                else
                    SortPairsAscending(after.data(), after.size());
                SCOPED_TRACE(testing::Message() << "size " << size << " pattern " << int(pattern)
                                                << (descending ? " descending" : " ascending"));
                ExpectSorted(before, after, descending);
            }
}

TEST(ParticleSortPairs, KeysCompareAsUnsignedBitPatterns)
{
    // As integers a negative float is above every positive one and grows with its magnitude.
    std::vector<ParticleSortPair> pairs = {{0, 1.0f}, {1, -2.0f}, {2, -0.5f}, {3, 3.0f}, {4, -1e-6f}};
    SortPairsDescending(pairs.data(), pairs.size());
    const uint32_t want[] = {1, 2, 4, 3, 0};
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(pairs[i].index, want[i]) << i;
}

// A camera at (1, 2, 10) turned 30 degrees about y, over particles in a system placed at (0, 0, -3)
// and turned about x: C·M is a general rigid transform.
Matrix4x4f MakeParticleToCamera()
{
    const float half = 0.5f * 0.5235988f;
    Matrix4x4f cameraToWorld, worldToCamera, particleToWorld, particleToCamera;
    Matrix4x4fSetTR(cameraToWorld, Vector3f(1.0f, 2.0f, 10.0f),
                    Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
    Matrix4x4InvertAffine(cameraToWorld, worldToCamera);
    Matrix4x4fSetTR(particleToWorld, Vector3f(0.0f, 0.0f, -3.0f),
                    Quaternionf(std::sin(0.2f), 0.0f, 0.0f, std::cos(0.2f)));
    Matrix4x4fMultiplyAffine(worldToCamera, particleToWorld, particleToCamera);
    return particleToCamera;
}

struct StorageHolder
{
    explicit StorageHolder(size_t count) : storage(ParticleStorageCreate(kMemParticles))
    {
        EXPECT_TRUE(ParticleStorageResize(*storage, count));
    }
    ~StorageHolder() { ParticleStorageRelease(storage); }
    ParticleStorage* storage;
};

struct PreparedHolder
{
    PreparedHolder(size_t count, bool sorts) { CreatePreparedParticleData(data, count, false, sorts); }
    ~PreparedHolder() { ReleasePreparedParticleData(data); }
    PreparedParticleData data;
};

// The view depth of particle-space p in double precision: row 2 of C·M over its length, from the
// camera's position in particle space.
double ModelDepth(const Matrix4x4f& cm, const Matrix4x4f& inverse, const Vector3f& p)
{
    const double fx = cm.Get(2, 0), fy = cm.Get(2, 1), fz = cm.Get(2, 2);
    const double length = std::sqrt(fx * fx + fy * fy + fz * fz);
    const Vector3f c = inverse.GetPosition();
    return (fx * (double(p.x) - c.x) + fy * (double(p.y) - c.y) + fz * (double(p.z) - c.z)) / length;
}

TEST(ParticleSortParticles, ByDistanceDrawsFarthestFirstAndThoseBehindLast)
{
    const Matrix4x4f cm = MakeParticleToCamera();
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4InvertAffine(cm, inverse));
    // Particle-space points at chosen camera-space depths: the camera's position plus depth times
    // its view axis in particle space (the camera looks down its -z), plus a sideways offset.
    const Vector3f cameraPos = inverse.GetPosition();
    const Vector3f forward = -inverse.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f side = inverse.MultiplyVector3(Vector3f(1.0f, 0.0f, 0.0f));
    const float depths[] = {5.0f, -2.0f, 40.0f, 0.0f, 12.5f, 1.0f, 3e-7f};
    const size_t count = std::size(depths);
    StorageHolder particles(count);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f p = cameraPos + forward * depths[i] + side * float(i);
        particles.storage->position[0][i] = p.x;
        particles.storage->position[1][i] = p.y;
        particles.storage->position[2][i] = p.z;
    }
    PreparedHolder prepared(count, true);
    ASSERT_TRUE(SortParticles(cm, inverse, *particles.storage, 1, prepared.data));

    // In front: 40, 12.5, 5, 1; then the three at, behind or within 1e-6 of the plane.
    const uint32_t front[] = {2, 4, 0, 5};
    for (size_t i = 0; i < std::size(front); ++i)
    {
        const ParticleSortPair& pair = prepared.data.sortPairs[i];
        EXPECT_EQ(pair.index, front[i]) << i;
        const Vector3f p(particles.storage->position[0][pair.index],
                         particles.storage->position[1][pair.index],
                         particles.storage->position[2][pair.index]);
        const double model = ModelDepth(cm, inverse, p);
        EXPECT_NEAR(pair.key, model, 1e-5 * std::fabs(model) + 1e-5) << i;
    }
    std::vector<uint32_t> rest;
    for (size_t i = std::size(front); i < count; ++i)
    {
        EXPECT_EQ(prepared.data.sortPairs[i].key, -1e-6f) << i;
        rest.push_back(prepared.data.sortPairs[i].index);
    }
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<uint32_t>{1, 3, 6}));
    // Seven particles pad to eight: the last pair repeats.
    EXPECT_EQ(prepared.data.sortPairs[7].index, prepared.data.sortPairs[6].index);
}

TEST(ParticleSortParticles, ByDistanceOverAThousandParticlesFollowsTheModelOrder)
{
    const Matrix4x4f cm = MakeParticleToCamera();
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4InvertAffine(cm, inverse));
    const size_t count = 1001;
    StorageHolder particles(count);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (size_t i = 0; i < count; ++i)
        for (int axis = 0; axis < 3; ++axis)
            particles.storage->position[axis][i] = coordinate(random);
    PreparedHolder prepared(count, true);
    ASSERT_TRUE(SortParticles(cm, inverse, *particles.storage, 1, prepared.data));
    std::vector<bool> seen(count, false);
    double previous = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t index = prepared.data.sortPairs[i].index;
        ASSERT_LT(index, count);
        ASSERT_FALSE(seen[index]) << index;
        seen[index] = true;
        const Vector3f p(particles.storage->position[0][index], particles.storage->position[1][index],
                         particles.storage->position[2][index]);
        const double depth = std::min(ModelDepth(cm, inverse, p), -1e-6);
        EXPECT_NEAR(prepared.data.sortPairs[i].key, depth, 1e-5 * std::fabs(depth) + 1e-4) << i;
        // Farthest first (the most negative camera-space depth), within the keys' float rounding.
        if (i > 0)
        {
            EXPECT_GE(depth, previous - 1e-4) << i;
        }
        previous = depth;
    }
    for (size_t i = count; i < prepared.data.paddedCount; ++i)
        EXPECT_EQ(prepared.data.sortPairs[i].index, prepared.data.sortPairs[count - 1].index) << i;
}

TEST(ParticleSortParticles, LifetimeModesOrderByRemainingLifetime)
{
    // Remaining lifetimes 3, 1 and 2 of a start lifetime of 4.
    const float remaining[] = {3.0f, 1.0f, 2.0f};
    StorageHolder particles(3);
    for (size_t i = 0; i < 3; ++i)
    {
        particles.storage->invStartLifetime[i] = 0.25f;
        particles.storage->agePercent[i] = 100.0f * (1.0f - remaining[i] / 4.0f);
    }
    const struct
    {
        uint16_t mode;
        uint32_t order[3];
    } cases[] = {{2, {0, 2, 1}}, {3, {1, 2, 0}}};
    const Matrix4x4f cm = MakeParticleToCamera();
    Matrix4x4f inverse;
    Matrix4x4InvertAffine(cm, inverse);
    for (const auto& c : cases)
    {
        PreparedHolder prepared(3, true);
        ASSERT_TRUE(SortParticles(cm, inverse, *particles.storage, c.mode, prepared.data));
        for (size_t i = 0; i < 3; ++i)
        {
            const uint32_t index = prepared.data.sortPairs[i].index;
            EXPECT_EQ(index, c.order[i]) << "mode " << c.mode << " slot " << i;
            // The key is the remaining share of the age in percent over the inverse start lifetime:
            // the remaining lifetime times 100.
            EXPECT_NEAR(prepared.data.sortPairs[i].key, 100.0 * remaining[index], 1e-3) << "mode " << c.mode;
        }
        EXPECT_EQ(prepared.data.sortPairs[3].index, c.order[2]) << "the padding pair repeats the last";
    }
}

TEST(ParticleSortParticles, FiveParticlesGiveEightPairsRepeatingTheLast)
{
    StorageHolder particles(5);
    for (size_t i = 0; i < 5; ++i)
    {
        particles.storage->invStartLifetime[i] = 1.0f;
        particles.storage->agePercent[i] = float((i * 37) % 5) * 10.0f;
    }
    PreparedHolder prepared(5, true);
    ASSERT_EQ(prepared.data.paddedCount, 8u);
    const Matrix4x4f cm = MakeParticleToCamera();
    Matrix4x4f inverse;
    Matrix4x4InvertAffine(cm, inverse);
    ASSERT_TRUE(SortParticles(cm, inverse, *particles.storage, 3, prepared.data));
    for (size_t i = 5; i < 8; ++i)
    {
        EXPECT_EQ(prepared.data.sortPairs[i].index, prepared.data.sortPairs[4].index) << i;
        EXPECT_EQ(Bits(prepared.data.sortPairs[i].key), Bits(prepared.data.sortPairs[4].key)) << i;
    }
    // Ascending remaining lifetime: the oldest particle first, index 2 (age 40 percent).
    EXPECT_EQ(prepared.data.sortPairs[0].index, 2u);
    for (size_t i = 1; i < 5; ++i)
        EXPECT_LE(prepared.data.sortPairs[i - 1].key, prepared.data.sortPairs[i].key) << i;
}

TEST(ParticleSortParticles, StoredModesOutsideOneToThreeSortNothing)
{
    const struct
    {
        uint16_t mode;
        bool sorts;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {9, false}, {65535, false}};
    StorageHolder particles(6);
    const Matrix4x4f cm = MakeParticleToCamera();
    Matrix4x4f inverse;
    Matrix4x4InvertAffine(cm, inverse);
    for (const auto& c : cases)
    {
        EXPECT_EQ(ParticleSortModeSorts(c.mode), c.sorts) << c.mode;
        // A record made as the geometry job makes it has a table only for sorting modes.
        PreparedHolder prepared(6, ParticleSortModeSorts(c.mode));
        EXPECT_EQ(prepared.data.sortPairs != nullptr, c.sorts) << c.mode;
        EXPECT_EQ(SortParticles(cm, inverse, *particles.storage, c.mode, prepared.data), c.sorts) << c.mode;
        // Even with a table, a mode that does not sort leaves it alone.
        PreparedHolder withTable(6, true);
        withTable.data.sortPairs[0] = ParticleSortPair{77u, 1.0f};
        if (!c.sorts)
        {
            EXPECT_FALSE(SortParticles(cm, inverse, *particles.storage, c.mode, withTable.data)) << c.mode;
            EXPECT_EQ(withTable.data.sortPairs[0].index, 77u) << c.mode;
        }
    }
}
} // namespace
