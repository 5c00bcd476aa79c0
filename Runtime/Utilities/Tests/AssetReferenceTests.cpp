/*
 * Checks handles that count references per instance ID in a shared storage, and the garbage
 * collection callback through which a storage reports the IDs still held. The fixture registers
 * the global storage before each test and releases it afterwards. Tests create, reassign and drop
 * handles, then read the counts back from the storage or pass a recording marker through the
 * callback and compare the IDs it received.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Runtime/Utilities/AssetReference.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/UnusedAssetMarker.h"

namespace
{
class AssetReferenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAssetReferenceStorage();
        m_Storage = GetAssetReferenceStorage();
        ASSERT_NE(m_Storage, nullptr);
    }
    void TearDown() override { ReleaseAssetReferenceStorage(); }
    int32_t Count(int32_t id) const { return m_Storage->GetReferenceCount(id); }
    AssetReferenceStorage* m_Storage = nullptr;
};
} // namespace

TEST_F(AssetReferenceTest, CopiesCountAndTheLastDestroyRemovesTheEntry)
{
    const size_t entriesBefore = m_Storage->GetEntryCount();
    {
        AssetReference a(5);
        EXPECT_EQ(Count(5), 1);
        AssetReference b(a);
        EXPECT_EQ(Count(5), 2);
        AssetReference c = b;
        EXPECT_EQ(Count(5), 3);
        EXPECT_EQ(m_Storage->GetEntryCount(), entriesBefore + 1);
    }
    EXPECT_EQ(Count(5), 0);
    EXPECT_EQ(m_Storage->GetEntryCount(), entriesBefore);
}

TEST_F(AssetReferenceTest, AssignmentRules)
{
    AssetReference a(7);
    AssetReference same(7);
    EXPECT_EQ(Count(7), 2);
    AssetReference& alias = a;
    a = alias;
    a = same;
    EXPECT_EQ(Count(7), 2) << "same handle or same identifier changes no count";

    AssetReference empty;
    AssetReference other(8);
    a = empty;
    EXPECT_EQ(a.GetID(), 0);
    EXPECT_EQ(Count(7), 1);
    a = other;
    EXPECT_EQ(Count(8), 2);
    // The last handle on 7 moves to 8, so 7 falls from 1 to 0 and 8 rises from 2 to 3 (a, other
    // and same).
    same = other;
    EXPECT_EQ(Count(7), 0);
    EXPECT_EQ(Count(8), 3);
    EXPECT_EQ(Count(0), 0) << "the empty identifier is never counted";
}

namespace
{
class RecordingMarker : public UnusedAssetMarker
{
public:
    void MarkInstanceIDAsUsed(int32_t instanceID) override { marked.push_back(instanceID); }
    std::vector<int32_t> marked;
};
} // namespace

TEST_F(AssetReferenceTest, TheCollectionHookMarksEveryReferencedIDOnce)
{
    RecordingMarker marker;
    std::vector<int32_t> before;
    {
        // Other callbacks on this hook may report IDs too, so a first run records what is marked
        // before the handles below exist.
        RecordingMarker baseline;
        GlobalCallbacksGet()[kGlobalCallbackGarbageCollection].InvokeAllWith<UnusedAssetMarker*>(&baseline);
        before = baseline.marked;
    }
    {
        AssetReference a(-40);
        AssetReference b(a);
        AssetReference c(-42);
        AssetReference released(-44);
        // Assigning an empty handle takes -44 down to zero references, so it must not be reported.
        released = AssetReference();
        GlobalCallbacksGet()[kGlobalCallbackGarbageCollection].InvokeAllWith<UnusedAssetMarker*>(&marker);
    }
    std::vector<int32_t> added;
    for (int32_t id : marker.marked)
    {
        if (std::find(before.begin(), before.end(), id) == before.end())
            added.push_back(id);
    }
    // Sorting makes the result independent of marking order. Duplicates are kept, so a second
    // report of -40, which two handles hold, would fail the comparison.
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<int32_t>{-42, -40}));
}

TEST_F(AssetReferenceTest, AStorageTakesPartInCollectionsWhileItLives)
{
    const size_t registered = GlobalCallbacksGet()[kGlobalCallbackGarbageCollection].Count();
    {
        AssetReferenceStorage storage;
        ASSERT_TRUE(storage.AddReference(-50));
        EXPECT_EQ(GlobalCallbacksGet()[kGlobalCallbackGarbageCollection].Count(), registered + 1);
        RecordingMarker marker;
        // Called directly rather than through the hook, so only this local storage answers and the
        // result is exactly the one ID added to it.
        storage.MarkReferencedObjects(marker);
        EXPECT_EQ(marker.marked, (std::vector<int32_t>{-50}));
        storage.Release(-50);
    }
    EXPECT_EQ(GlobalCallbacksGet()[kGlobalCallbackGarbageCollection].Count(), registered);
}
