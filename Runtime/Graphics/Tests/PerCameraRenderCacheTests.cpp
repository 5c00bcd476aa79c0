/*
 * Exercises a cache that keeps a list of items per camera, each an object pointer with an optional
 * release function. The fixture's items point at ints, and releasing one appends its value to a
 * list, so the tests read the release order from that list. The last test adds items from inside a
 * release.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Graphics/PerCameraRenderCache.h"

namespace
{
// A release function receives only the object, so it finds the running fixture's list through this
// pointer.
std::vector<int>* g_Released = nullptr;

void RecordRelease(void* object)
{
    g_Released->push_back(*static_cast<int*>(object));
}

class PerCameraRenderCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { g_Released = &released; }
    void TearDown() override
    {
        // The cache is declared first and so destroyed last, after the ints it points at; leftover
        // items must go while those and g_Released are still valid.
        cache.Clear();
        g_Released = nullptr;
    }
    void AddItems(int32_t camera, std::initializer_list<int> values)
    {
        for (int value : values)
        {
            // Growing the vector moves the pointers but not the ints, so addresses held by the
            // cache stay valid.
            objects.push_back(std::make_unique<int>(value));
            cache.GetOrCreate(camera).Add(PerCameraRenderCacheItem{objects.back().get(), &RecordRelease});
        }
    }

    PerCameraRenderCache cache;
    std::vector<std::unique_ptr<int>> objects;
    std::vector<int> released;
};

TEST_F(PerCameraRenderCacheTest, TrimmingReleasesTheOldestItemsFirstAndZeroEmpties)
{
    AddItems(10, {1, 2, 3, 4});
    cache.Trim(10, 4);
    EXPECT_TRUE(released.empty());
    cache.Trim(10, 1);
    EXPECT_EQ(released, (std::vector<int>{1, 2, 3}));
    ASSERT_NE(cache.Find(10), nullptr);
    EXPECT_EQ(*static_cast<int*>(cache.Find(10)->GetItem(0).object), 4);
    cache.Trim(10, 0);
    EXPECT_EQ(released, (std::vector<int>{1, 2, 3, 4}));
    // An emptied entry stays; a camera without one is left alone.
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    cache.Trim(99, 0);
    EXPECT_EQ(cache.Find(99), nullptr);
}

TEST_F(PerCameraRenderCacheTest, EntriesAreKeptPerCameraAndDroppingReleasesOnlyThatCamera)
{
    AddItems(10, {1, 2});
    AddItems(-12, {7});
    EXPECT_EQ(&cache.GetOrCreate(10), cache.Find(10));
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    cache.Drop(10);
    EXPECT_EQ(released, (std::vector<int>{1, 2}));
    EXPECT_EQ(cache.Find(10), nullptr);
    ASSERT_NE(cache.Find(-12), nullptr);
    EXPECT_EQ(cache.Find(-12)->GetCount(), 1u);
    cache.TrimAll(0);
    EXPECT_EQ(released, (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    // Trimming to 0 kept the entry; the first drop removes it and the second finds nothing.
    cache.Drop(-12);
    cache.Drop(-12);
    EXPECT_EQ(cache.GetEntryCount(), 0u);
}

// A release function may put something back into the cache (a texture that goes to another
// camera's entry, or to its own): the trim finishes with what it was asked to release.
PerCameraRenderCache* g_Cache = nullptr;
int g_Readded = 0;
void ReleaseAndReadd(void* object)
{
    g_Released->push_back(*static_cast<int*>(object));
    g_Cache->GetOrCreate(20).Add(PerCameraRenderCacheItem{&g_Readded, nullptr});
    // The first release creates entry 30 while entry 20 is being trimmed.
    g_Cache->GetOrCreate(30).Add(PerCameraRenderCacheItem{&g_Readded, nullptr});
}

TEST_F(PerCameraRenderCacheTest, AReleaseThatAddsItemsDoesNotDisturbTheTrim)
{
    g_Cache = &cache;
    int first = 1, second = 2;
    cache.GetOrCreate(20).Add(PerCameraRenderCacheItem{&first, &ReleaseAndReadd});
    cache.GetOrCreate(20).Add(PerCameraRenderCacheItem{&second, &ReleaseAndReadd});
    cache.Trim(20, 0);
    // Trimming until the list was empty would also take the items added meanwhile, leaving 0 in
    // entry 20.
    EXPECT_EQ(released, (std::vector<int>{1, 2}));
    // Each release added one item to entry 20 and one to a new entry 30.
    EXPECT_EQ(cache.Find(20)->GetCount(), 2u);
    EXPECT_EQ(cache.Find(30)->GetCount(), 2u);
    // The remaining items have a null release function, so nothing is added back.
    cache.TrimAll(1);
    EXPECT_EQ(cache.Find(20)->GetCount(), 1u);
    EXPECT_EQ(cache.Find(30)->GetCount(), 1u);
    g_Cache = nullptr;
}
} // namespace
