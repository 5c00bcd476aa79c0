// Reference ids, the two-way map, the manager's merge and local reference sets.

#include "Game/Save/Json/SaveKit3References.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Objects are plain numbers in these tests, and an id put in here counts as destroyed. The set is
// shared by all tests, so TearDown empties it.
std::set<SaveKit3ObjectId> g_Destroyed;

bool Alive(SaveKit3ObjectId object)
{
    return g_Destroyed.count(object) == 0;
}

class SaveKit3ReferenceTest : public ::testing::Test
{
protected:
    // The kit asks Alive about objects from here on; TearDown takes the callback out again so that
    // later tests don't depend on this set.
    void SetUp() override { SetSaveKit3ObjectLiveness(&Alive); }
    void TearDown() override
    {
        SetSaveKit3ObjectLiveness(nullptr);
        g_Destroyed.clear();
        if (SaveKit3References::Current() != nullptr)
            SaveKit3References::Stop(*SaveKit3References::Current());
    }
};

// Lays the bits out lowest byte first, so 0x0102030405060708 becomes 08 07 ... 01. That value
// returning unchanged below pins the byte order RefIdFromBytes reads.
std::int64_t FromLittleEndian(std::uint64_t bits)
{
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return SaveKit3References::RefIdFromBytes(bytes);
}
} // namespace

TEST_F(SaveKit3ReferenceTest, NewIdsStayInRange)
{
    // The expected values are those of the remainder by 2^63 - 1 with its sign dropped: -2^63
    // leaves -1 and becomes 1. Dropping the sign first would overflow for -2^63.
    EXPECT_EQ(FromLittleEndian(0), 0);
    EXPECT_EQ(FromLittleEndian(0x7FFFFFFFFFFFFFFFull), 0);          // 2^63 - 1
    EXPECT_EQ(FromLittleEndian(0x7FFFFFFFFFFFFFFEull), 0x7FFFFFFFFFFFFFFE); // the largest id
    EXPECT_EQ(FromLittleEndian(0x8000000000000000ull), 1);          // -2^63
    EXPECT_EQ(FromLittleEndian(0xFFFFFFFFFFFFFFFFull), 1);          // -1 is never an id
    EXPECT_EQ(FromLittleEndian(0x0102030405060708ull), 0x0102030405060708);
    std::set<std::int64_t> seen;
    for (int i = 0; i < 1000; ++i)
    {
        std::int64_t id = SaveKit3References::NewRefId();
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 0x7FFFFFFFFFFFFFFE);
        seen.insert(id);
    }
    // Ids are random, so the test tolerates a few repeats instead of demanding 1000 different
    // ones.
    EXPECT_GT(seen.size(), 990u);
}

TEST_F(SaveKit3ReferenceTest, TwoWayMapKeepsOrderAndRefusesDuplicates)
{
    SaveKit3TwoWayMap<int, SaveKit3ObjectId, std::equal_to<int>, SaveKit3ObjectEqual> map;
    map.Add(3, 30);
    map.Add(1, 10);
    // Set on a known key replaces the value and keeps its place, while a new key goes to the end,
    // hence the order 3, 1, 2 below.
    map.Set(3, 31);
    map.Set(2, 20);
    EXPECT_THROW(map.Add(1, 11), SaveKit3Exception);
    EXPECT_EQ(map.Keys(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(*map.FindValue(3), 31);
    EXPECT_EQ(*map.FindKey(20), 2);
    // 10 is the value of key 1. Once destroyed it compares equal to 0, so RemoveWhereValueIs(0)
    // drops that pair and the later Remove(1) finds nothing.
    g_Destroyed.insert(10);
    EXPECT_TRUE(map.ContainsValue(0)); // a destroyed object equals none
    EXPECT_EQ(map.RemoveWhereValueIs(0), 1u);
    EXPECT_FALSE(map.Remove(1));
    EXPECT_TRUE(map.Remove(3));
    EXPECT_EQ(map.Count(), 1u);
}

TEST_F(SaveKit3ReferenceTest, ManagersMergeAndRefuseConflicts)
{
    SaveKit3References first;
    EXPECT_TRUE(SaveKit3References::Start(first));
    EXPECT_EQ(SaveKit3References::Current(), &first);
    std::int64_t a = first.Add(100);
    EXPECT_EQ(first.Add(100), a);
    EXPECT_EQ(first.GetObject(a), 100);
    EXPECT_EQ(first.GetObject(kSaveKit3NoRefId), 0);
    EXPECT_EQ(first.GetId(999), kSaveKit3NoRefId);

    SaveKit3References second;
    second.Add(100, a);   // same pair: nothing
    second.Add(200, 42);
    EXPECT_FALSE(SaveKit3References::Start(second)); // merged into the current one
    EXPECT_EQ(first.GetObject(42), 200);
    EXPECT_EQ(SaveKit3References::Current(), &first);

    SaveKit3References conflicting;
    conflicting.Add(300, 42);
    conflicting.Add(400, 43);
    // Id 42 already names the living object 200. The conflict must be found before anything is
    // copied, or 43 would be left behind from a refused merge.
    EXPECT_THROW(first.Merge(conflicting), SaveKit3Exception);
    EXPECT_FALSE(first.ContainsId(43)); // nothing of a conflicting manager is taken

    // An id whose object was destroyed is free for the merged one.
    g_Destroyed.insert(200);
    EXPECT_EQ(first.GetObject(42), 0);
    first.Merge(conflicting);
    EXPECT_EQ(first.GetObject(42), 300);
    // The merge replaced destroyed object 200 with 300 under id 42, so no dead entry remains to
    // remove.
    EXPECT_EQ(first.RemoveDestroyed(), 0u);
    g_Destroyed.insert(300);
    EXPECT_EQ(first.RemoveDestroyed(), 1u);
}

TEST_F(SaveKit3ReferenceTest, LocalSetsMapOntoTheManager)
{
    SaveKit3LocalReferences set;
    std::int64_t local = set.GetOrAdd(7);
    EXPECT_EQ(set.GetOrAdd(7), local);
    EXPECT_TRUE(set.GetReferences().empty()); // no manager yet

    SaveKit3References manager;
    SaveKit3References::Start(manager);
    manager.AddReferenceSet(set);
    // Adding the same set twice must be harmless.
    manager.AddReferenceSet(set);
    EXPECT_EQ(manager.GetReferenceSet(set.SetId()), &set);
    EXPECT_EQ(manager.GetReferenceSetId(set), set.SetId());

    // Pairs the set's local id with the manager's id 555, which registers object 7 there.
    // GetReferences then gives the same pair back.
    set.ApplyReferences({{local, 555}});
    EXPECT_EQ(manager.GetObject(555), 7);
    auto mapping = set.GetReferences();
    ASSERT_EQ(mapping.size(), 1u);
    EXPECT_EQ(mapping[0], std::make_pair(local, std::int64_t(555)));
}
