/*
 * Checks a hash cache that stores collision results under a position and the dominant axis face of
 * a direction. The fixture gives each test a fresh cache and wraps store and lookup so that one
 * integer stands for a whole entry. The tests cover the choice of face, overwriting, misses and
 * growth of the table.
 */
#include <gtest/gtest.h>

#include "Runtime/Geometry/ParticleCollisionCache.h"

namespace
{
class CollisionCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { CollisionCacheInit(cache); }
    void TearDown() override { CollisionCacheDestroy(cache); }

    // Spreads one value over all four payload slots, as v, v, value and -value, so that Find can
    // tell when parts of different entries were mixed. Use values of zero or more, since Find
    // returns -1 for a miss.
    int Store(const Vector3f& position, const Vector3f& direction, int value)
    {
        const float v = static_cast<float>(value);
        return CollisionCacheStore(cache, position, direction, Vector3f(v, 0, 0), Vector3f(0, v, 0), value,
                                   -value);
    }

    // The first integer stored under the key, or -1 when there is none.
    int Find(const Vector3f& position, const Vector3f& direction)
    {
        Vector3f first, second;
        int32_t a = 0, b = 0;
        if (!CollisionCacheLookup(cache, position, direction, first, second, a, b))
            return -1;
        // The payload must agree with itself. The integers used here are small enough for a float
        // to hold exactly, so equality is sound.
        EXPECT_EQ(first.x, static_cast<float>(a));
        EXPECT_EQ(second.y, static_cast<float>(a));
        EXPECT_EQ(b, -a);
        return a;
    }

    CollisionCache cache;
};
} // namespace

TEST(CollisionCacheFace, LargestComponentPicksTheFaceWithTiesToX)
{
    struct Case
    {
        Vector3f direction;
        uint32_t face;
    };
    // Faces run +X, -X, +Y, -Y, +Z, -Z from 0 to 5. On a tie X beats Y and Y beats Z: (0, -1, 1)
    // gives 3. The zero vector ties on X, and as 0 is not positive it takes the negative face, 1.
    const Case cases[] = {{{1, 0, 0}, 0},  {{-1, 0, 0}, 1},         {{0, 2, 1}, 2},
                          {{0, -2, 1}, 3}, {{0.1f, 0.2f, 0.3f}, 4}, {{0, 0, -1}, 5},
                          {{1, 1, 0}, 0},  {{0, -1, 1}, 3},         {{0, 0, 0}, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CollisionCacheDirectionFace(c.direction), c.face)
            << c.direction.x << "," << c.direction.y << "," << c.direction.z;
}

TEST_F(CollisionCacheTest, EmptyCacheFindsNothing)
{
    EXPECT_EQ(Find(Vector3f(1, 2, 3), Vector3f(1, 0, 0)), -1);
    EXPECT_EQ(CollisionCacheEntryCount(cache), 0u);
}

TEST_F(CollisionCacheTest, OppositeDirectionsUseDifferentKeys)
{
    const Vector3f p(1.5f, -2.0f, 7.25f);
    ASSERT_EQ(Store(p, Vector3f(1, 0, 0), 10), 1);
    EXPECT_EQ(Find(p, Vector3f(-1, 0, 0)), -1);
    ASSERT_EQ(Store(p, Vector3f(-1, 0, 0), 20), 1);
    EXPECT_EQ(Find(p, Vector3f(1, 0, 0)), 10);
    EXPECT_EQ(Find(p, Vector3f(-1, 0, 0)), 20);
    // Same face, other direction: the same key.
    EXPECT_EQ(Find(p, Vector3f(1, 1, 0)), 10);
    // Only z differs, 7.0 against 7.25, and that is already another key.
    EXPECT_EQ(Find(Vector3f(1.5f, -2.0f, 7.0f), Vector3f(1, 0, 0)), -1);
}

TEST_F(CollisionCacheTest, StoringTheSameKeyTwiceOverwrites)
{
    const Vector3f p(3, 4, 5);
    ASSERT_EQ(Store(p, Vector3f(0, 1, 0), 1), 1);
    // The largest component is still +Y, so this is the same key as above although the vectors
    // differ. The entry count stays at 1.
    ASSERT_EQ(Store(p, Vector3f(0, 0.5f, 0.1f), 2), 1);
    EXPECT_EQ(Find(p, Vector3f(0, 1, 0)), 2);
    EXPECT_EQ(cache.used, 1u);
}

TEST_F(CollisionCacheTest, FortyThirdInsertionGrowsTo128Entries)
{
    // The table of 64 takes 42 entries, two thirds rounded down, which uses up the allowance. The
    // next new key doubles the table.
    for (int i = 0; i < 42; ++i)
        ASSERT_EQ(Store(Vector3f(static_cast<float>(i), 0, 0), Vector3f(0, 0, 1), i), 1);
    EXPECT_EQ(CollisionCacheEntryCount(cache), 64u);
    EXPECT_EQ(cache.freeAllowance, 0u);
    ASSERT_EQ(Store(Vector3f(42, 0, 0), Vector3f(0, 0, 1), 42), 1);
    EXPECT_EQ(CollisionCacheEntryCount(cache), 128u);
    EXPECT_EQ(cache.used, 43u);
    // Growing changes where keys belong, so the older entries are looked up again as well as the
    // new one.
    for (int i = 0; i <= 42; ++i)
        EXPECT_EQ(Find(Vector3f(static_cast<float>(i), 0, 0), Vector3f(0, 0, 1)), i);
}

TEST_F(CollisionCacheTest, ManyEntriesStayRetrievable)
{
    // Quotient and remainder by 71 make each position unique, for example 72 gives (1, 1). Odd and
    // even values also alternate between the -Y and -Z faces.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(Store(Vector3f(static_cast<float>(i % 71), static_cast<float>(i / 71), 0.5f),
                        i % 2 ? Vector3f(0, -1, 0) : Vector3f(0, 0, -1), i),
                  1);
    EXPECT_EQ(cache.used, 5000u);
    // A power of two shares no bits with the number just below it, so the result is 0.
    EXPECT_EQ(CollisionCacheEntryCount(cache) & (CollisionCacheEntryCount(cache) - 1), 0u);
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(Find(Vector3f(static_cast<float>(i % 71), static_cast<float>(i / 71), 0.5f),
                       i % 2 ? Vector3f(0, -1, 0) : Vector3f(0, 0, -1)),
                  i);
}
