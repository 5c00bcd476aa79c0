/*
 * Checks the open-addressing hash map and set, and the hash functions under them, by looking at
 * raw slots as well as at lookup results. The helpers turn an iterator into a slot index and
 * replay probe walks, so a test can tell where an entry landed and whether it can still be
 * reached. Two behaviours recur: the budget of never-used slots, about two thirds of the table,
 * and the deleted markers that use it up until a rebuild or an in-place rehash. The later tests
 * store an instance-counting type, with a fixture that resets its static counters before each test
 * and checks them after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/HashTable.h"
#include "Tests/LogCapture.h"

namespace
{

using IntMap4 = HashMap<int32_t, void*>;
using IntMap8 = HashMap<int32_t, void*, DefaultHash<int32_t>, HashTableDefaultEqual, 8>;

// The key is its own hash, so a test can place keys on chosen slots: with 64 slots and step unit 4 key k
// starts at slot (k >> 2) & 63.
struct IdentityHash
{
    // Key 256 gives (256 >> 2) & 63 = 0, the same start as key 0, so multiples of 256 collide on
    // purpose in a 64-slot table.
    uint32_t operator()(uint32_t key) const { return key; }
};
using PlacedSet = HashSet<uint32_t, IdentityHash>;

// Works for maps and sets alike because it only needs the slot pointer inside the iterator. The
// iterator must belong to this table and must not be end(), or the pointer difference means
// nothing.
template <class Table>
size_t SlotIndex(const Table& table, typename Table::const_iterator it)
{
    return size_t(it.GetSlot() - table.GetSlotArray());
}

// Every live entry must be reachable: walking its probe path from its first slot meets the entry before any
// empty slot.
template <class Table>
void ExpectEntriesOnTheirProbePaths(const Table& table)
{
    // The mask counts in step units, not slots. For 64 slots with unit 4 it is 252, and 252 / 4 =
    // 63 is the mask for plain slot indexes.
    const uint32_t slotMask = table.GetMask() / Table::kStepUnit;
    const auto* slots = table.GetSlotArray();
    for (auto it = table.begin(); it != table.end(); ++it)
    {
        const size_t target = SlotIndex(table, it);
        // The start comes from the stored hash, so this checks placement against what the table
        // recorded and not against a newly computed hash. Masking before dividing drops the bits
        // below the step unit.
        uint32_t index = (it.GetSlot()->hash & table.GetMask()) / Table::kStepUnit;
        // The stride grows by one per probe, giving offsets 0, 1, 3, 6, 10 from the start. With a
        // power-of-two slot count these offsets reach every slot within slot-count probes, which
        // is why the step limit below cannot reject a valid entry.
        for (uint32_t step = 1; index != target; ++step)
        {
            // An empty slot ends a lookup, so an entry beyond one would be present but never
            // found. Deleted slots are allowed on the way, since lookups walk over them.
            ASSERT_NE(slots[index].hash, kHashTableEmptyHash)
                << "slot " << target << " hidden behind " << index;
            ASSERT_LE(step, slotMask + 1) << "slot " << target << " is not on its probe path";
            index = (index + step) & slotMask;
        }
    }
}

TEST(HashFunctionsTest, KnownValues)
{
    // Fixed results pin the hash down bit by bit. The slot tables further down are derived from
    // it, so changing the mixing breaks those expectations too.
    EXPECT_EQ(HashInteger32(0), 0x6B4ED927u);
    EXPECT_EQ(HashInteger32(1), 0xB48681B6u);
    EXPECT_EQ(HashInteger32(0xFFFFFFFFu), 0xFE64C182u);
    // A signed key must hash as its unsigned bit pattern: -1 converts to 0xFFFFFFFF and gives the
    // same value as the line before it.
    EXPECT_EQ(IntegerHash()(int32_t(-1)), 0xFE64C182u);

    struct StringCase
    {
        const char* text;
        uint32_t hash;
    };
    for (const StringCase& c : {StringCase{"", 0x811C9DC5u}, StringCase{"a", 0xE40C292Cu},
                                StringCase{"foobar", 0xBF9CF968u}, StringCase{"GameObject", 0xC4167764u}})
        EXPECT_EQ(HashCString(c.text), c.hash) << c.text;
    // Null is accepted and yields the bare starting value, as no byte is folded in.
    EXPECT_EQ(HashCString(nullptr), kFnv1aOffsetBasis);

    // Pointers fold their two 32-bit halves before the multiply.
    struct PointerCase
    {
        uintptr_t value;
        uint32_t hash;
    };
    // 0x2 and 0x100000002 differ only in the upper half, so different hashes show that this half
    // takes part. The larger constants need a 64-bit uintptr_t, because brace initialisation
    // rejects a constant that does not fit.
    for (const PointerCase& c : {PointerCase{0x2, 0xA92FFB6Au}, PointerCase{0x100000002ull, 0xFDC7F91Fu},
                                 PointerCase{0x7F0012345678ull, 0x41A4E9D8u}})
        EXPECT_EQ(HashPointer(reinterpret_cast<const void*>(c.value)), c.hash) << std::hex << c.value;

    // This hash takes an explicit length and is a different function from HashCString. The texts
    // run from no bytes to 33, so short and long inputs are both covered.
    for (const StringCase& c : {StringCase{"", 0x2A9A86B7u}, StringCase{"Transform", 0x761E69B1u},
                                StringCase{"varer_abort", 0x90D9AE54u},
                                StringCase{"Scripting::InternalCall0123456789", 0x74F8DD7Bu}})
        EXPECT_EQ(HashStringBytes(c.text, std::strlen(c.text)), c.hash) << c.text;
}

TEST(HashFunctionsTest, CStringEqualComparesContentsAndNull)
{
    // Two arrays give equal text at two addresses. Identical string literals could be merged into
    // one object, and then a plain pointer comparison would pass as well.
    char a[] = "Camera";
    char b[] = "Camera";
    CStringEqual equal;
    EXPECT_TRUE(equal(a, b));
    EXPECT_TRUE(equal(a, a));
    EXPECT_TRUE(equal(nullptr, nullptr));
    EXPECT_FALSE(equal(a, "Camera2"));
    // Null equals only null. It is not treated as an empty string, in either argument position.
    EXPECT_FALSE(equal(nullptr, ""));
    EXPECT_FALSE(equal("", nullptr));
}

// Keys and the slots they occupy in a 64-slot table, worked out from the integer hash: a key starts at (hash
// >> 2) & 63 with step unit 4, (hash >> 3) & 63 with unit 8, and an occupied start moves on by 1, 2, 3, ...
// slots. For example with unit 4, key 25 (hash 0xB35B41F0) starts at 60, finds 60 and 61 taken by keys 12 and
// 8, and lands on 61 + 2 = 63; key 26 starts at 63 and wraps to 0. With unit 8, key 25 starts at 62 and walks
// 63, 1 (wrapped), then lands on 4.
const int32_t kGoldenKeys[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,   12,
                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,   24,
                               25, 26, 27, 28, 29, 30, 31, 32, -1, -2, 1000, 123456789};

// One expected placement. The defaulted comparison lets whole vectors be compared at once, so a
// single misplaced key fails the test.
struct SlotAndKey
{
    size_t slot;
    int32_t key;
    bool operator==(const SlotAndKey&) const = default;
};

// Listed by ascending slot, the order in which iteration meets the entries. Key 1 shows the
// derivation: its hash 0xB48681B6 ends in 0x1B6 = 438, 438 >> 2 = 109, and 109 & 63 = 45.
const std::vector<SlotAndKey> kGoldenOrderUnit4 = {
    {0, 26},  {1, 20},  {2, 13},    {6, 21},  {7, 4},   {8, 123456789}, {9, 23},  {10, 32}, {11, 15},
    {13, 6},  {14, 17}, {16, 9},    {18, 11}, {19, 2},  {20, 27},       {23, 31}, {24, 7},  {25, 24},
    {31, 30}, {32, -1}, {33, 16},   {34, 18}, {35, 19}, {39, 3},        {42, 28}, {45, 1},  {48, -2},
    {49, 10}, {50, 29}, {54, 1000}, {58, 14}, {59, 5},  {60, 12},       {61, 8},  {62, 22}, {63, 25}};

// Same keys and insertion order, but the start drops three bits. Key 1 now gives 438 >> 3 = 54.
// Key -1 has hash 0xFE64C182 and starts at 48, finds 48 and 49 held by keys 16 and 18, and lands
// on 51.
const std::vector<SlotAndKey> kGoldenOrderUnit8 = {
    {0, 26},  {1, 13},  {3, 4},     {4, 25},  {5, 15},  {7, 123456789}, {9, 2},   {11, 31}, {12, 24},
    {19, 3},  {24, -2}, {27, 1000}, {29, 5},  {30, 8},  {32, 20},       {35, 21}, {36, 23}, {37, 32},
    {38, 6},  {39, 17}, {40, 9},    {41, 11}, {42, 27}, {44, 7},        {47, 30}, {48, 16}, {49, 18},
    {50, 19}, {51, -1}, {53, 28},   {54, 1},  {56, 10}, {57, 29},       {61, 14}, {62, 12}, {63, 22}};

// Reads the placement through iteration alone, so the result also shows that iteration skips
// unused slots and goes through the array from front to back.
template <class Table>
std::vector<SlotAndKey> SlotOrder(const Table& table)
{
    std::vector<SlotAndKey> order;
    for (auto it = table.begin(); it != table.end(); ++it)
        order.push_back({SlotIndex(table, it), it->first});
    return order;
}

template <class Table>
void ExpectGoldenOrder(const std::vector<SlotAndKey>& expected)
{
    // Both insertion forms must pick the same slots.
    Table byFindOrInsert;
    // Both tables get the keys in the order of kGoldenKeys. The order matters: on a collision the
    // earlier key keeps the slot and the later one moves on.
    Table bySubscript;
    for (int32_t key : kGoldenKeys)
    {
        byFindOrInsert.FindOrInsert(key).first->second = &byFindOrInsert;
        bySubscript[key] = &bySubscript;
    }
    for (const Table* table : {&byFindOrInsert, &bySubscript})
    {
        // The 36 keys fit the 42-entry limit of 64 slots, so no rebuild disturbs the positions. A
        // different size would make the expected slots meaningless, hence the assertion.
        ASSERT_EQ(table->bucket_count(), 64u);
        EXPECT_EQ(SlotOrder(*table), expected);
        ExpectEntriesOnTheirProbePaths(*table);
        // The table keeps a masked hash, not the full one. The masked-off bits lie below the step
        // unit, so they never influence the starting slot.
        for (auto it = table->begin(); it != table->end(); ++it)
            EXPECT_EQ(it.GetSlot()->hash, HashInteger32(uint32_t(it->first)) & kHashTableStoredHashMask);
        for (const SlotAndKey& entry : expected)
        {
            auto it = table->Find(entry.key);
            ASSERT_NE(it, table->end()) << entry.key;
            EXPECT_EQ(SlotIndex(*table, it), entry.slot) << entry.key;
        }
        // None of these is in kGoldenKeys. The extreme values and the neighbours of stored keys
        // check that a miss ends at an empty slot and returns end().
        for (int32_t absent : {0, 33, 34, 999, -3, INT32_MIN, INT32_MAX})
            EXPECT_EQ(table->Find(absent), table->end()) << absent;
    }
}

TEST(HashTableTest, GoldenSlotOrderStepUnit4)
{
    ExpectGoldenOrder<IntMap4>(kGoldenOrderUnit4);
}

TEST(HashTableTest, GoldenSlotOrderStepUnit8)
{
    ExpectGoldenOrder<IntMap8>(kGoldenOrderUnit8);
}

TEST(HashTableTest, NewAndClearedTablesUseTheSharedEmptySlot)
{
    // A label other than the default is passed so that the lambda can tell whether clearing keeps
    // it.
    IntMap4 table(kMemBaseObject);
    // The const reference selects the const lookup, which needs its own check against the shared
    // slot.
    const IntMap4& constTable = table;
    // Captures by reference and runs twice, on the new table and again after ClearAndFree, so both
    // states must look the same from outside. A mask of 0 goes with a bucket count of 0 here,
    // because the shared slot is not counted as capacity.
    auto expectConstructedState = [&]
    {
        EXPECT_FALSE(table.OwnsSlotArray());
        EXPECT_EQ(table.bucket_count(), 0u);
        EXPECT_EQ(table.GetMask(), 0u);
        EXPECT_EQ(table.GetFreeSlots(), 0u);
        EXPECT_TRUE(table.empty());
        EXPECT_TRUE(table.begin() == table.end());
        EXPECT_TRUE(table.Find(7) == table.end());
        EXPECT_TRUE(constTable.Find(-7) == constTable.end());
        EXPECT_FALSE(table.contains(0));
        EXPECT_EQ(table.Erase(7), 0u);
        // Lookups and erases never allocate.
        EXPECT_FALSE(table.OwnsSlotArray());
        EXPECT_EQ(table.GetMemoryLabel(), kMemBaseObject);
    };
    expectConstructedState();

    for (int32_t key : kGoldenKeys)
        table[key] = nullptr;
    EXPECT_TRUE(table.OwnsSlotArray());
    // Must drop the slot array as well as the entries. The checks that follow expect the table to
    // stop owning an array while keeping its memory label.
    table.ClearAndFree();
    expectConstructedState();

    // A cleared table starts over at the initial size.
    EXPECT_TRUE(table.FindOrInsert(3).second);
    EXPECT_EQ(table.bucket_count(), kHashTableInitialSlotCount);
}

// Fills a 64-slot table to its limit and then one past it. The limit is 2 * 64 / 3 = 42 in integer
// arithmetic. The masks are passed in because they depend on the step unit, while the entry limits
// do not.
template <class Table>
void ExpectGrowthThresholds(uint32_t mask64, uint32_t mask128)
{
    Table table;
    table[0] = nullptr;
    ASSERT_EQ(table.bucket_count(), 64u);
    EXPECT_EQ(table.GetMask(), mask64);
    // The address of the slot array serves as the rebuild detector: as long as it is unchanged, no
    // entry has moved.
    const auto* slots = table.GetSlotArray();
    for (int32_t key = 1; key < 42; ++key)
        table[key] = nullptr;
    EXPECT_EQ(table.size(), 42u);
    EXPECT_EQ(table.GetFreeSlots(), 0u);
    EXPECT_EQ(table.GetSlotArray(), slots) << "rebuilt before the 43rd insertion";

    // Looking up a present key in a full table does not rebuild.
    table[17] = &table;
    EXPECT_EQ(table.GetSlotArray(), slots);

    EXPECT_TRUE(table.FindOrInsert(42).second);
    EXPECT_EQ(table.bucket_count(), 128u);
    EXPECT_EQ(table.GetMask(), mask128);
    // 2 * 128 / 3 = 85 entries fit after doubling, and 43 are live, which leaves 42 free slots.
    EXPECT_EQ(table.GetFreeSlots(), 2 * 128 / 3 - 43u);
    for (int32_t key = 0; key <= 42; ++key)
        ASSERT_TRUE(table.contains(key)) << key;
    EXPECT_EQ(table.Find(17)->second, &table);
    ExpectEntriesOnTheirProbePaths(table);
}

TEST(HashTableTest, SixtyFourSlotsHoldFortyTwoEntriesThenDouble)
{
    // Masks are (slots - 1) * unit: 63 * 4 = 252 and 127 * 4 = 508, then 63 * 8 = 504 and 127 * 8
    // = 1016.
    ExpectGrowthThresholds<IntMap4>(252, 508);
    ExpectGrowthThresholds<IntMap8>(504, 1016);
}

TEST(HashTableTest, PresentKeyHeldByTheTableIsFoundWithoutRebuilding)
{
    // At the rebuild point, looking up a key that lives in the table itself must not move it first.
    HashMap<core::string, int32_t> table;
    // Exactly 42 entries use up the budget of 64 slots, so the next new key would force a rebuild.
    // The text is long so that a key moved or freed too early would leave its characters invalid.
    for (int32_t i = 0; i < 42; ++i)
        table[core::string(("a key long enough for heap text " + std::to_string(i)).c_str())] = i;
    ASSERT_EQ(table.GetFreeSlots(), 0u);
    const auto* slots = table.GetSlotArray();
    auto entry = table.begin();
    // The argument refers to a key inside the slot array. The lookup has to finish before any
    // rebuild, otherwise the reference would point into an array that has been replaced.
    auto result = table.FindOrInsert(entry->first);
    EXPECT_FALSE(result.second);
    EXPECT_EQ(result.first, entry);
    EXPECT_EQ(table.insert(entry->first, -1).first->second, entry->second);
    EXPECT_EQ(table.GetSlotArray(), slots);
    EXPECT_EQ(table.size(), 42u);
}

// A rebuild keeps its size when twice the live count is below the 42-entry limit. With 22 erased,
// 20 are live and 40 < 42 keeps 64 slots. With 21 erased, 21 are live and 42 is not below 42, so
// the table doubles.
TEST(HashTableTest, FullTableRebuildsAtSameSizeOnlyWhenLessThanAThirdLive)
{
    struct Case
    {
        int32_t erased; // of the 42 entries of a full 64-slot table
        size_t slotsAfterNextInsert;
    };
    for (const Case& c : {Case{22, 64}, Case{21, 128}, Case{42, 64}, Case{0, 128}})
    {
        IntMap4 table;
        for (int32_t key = 0; key < 42; ++key)
            table[key] = nullptr;
        // Erasing leaves deleted markers and returns nothing to the budget, so the table still
        // counts as full however few entries remain.
        for (int32_t key = 0; key < c.erased; ++key)
            EXPECT_EQ(table.Erase(key), 1u);
        EXPECT_EQ(table.GetFreeSlots(), 0u) << "erasing returned slots to the never-used pool";
        const auto* slots = table.GetSlotArray();

        // Key 1000 is new, and with no free slots left it triggers the rebuild even if its path
        // would cross a reusable deleted slot.
        table[1000] = nullptr;
        EXPECT_EQ(table.bucket_count(), c.slotsAfterNextInsert) << "erased " << c.erased;
        // A rebuild at the same size also moves to another array, unlike RehashInPlace, which
        // keeps the array.
        EXPECT_NE(table.GetSlotArray(), slots) << "erased " << c.erased;
        const size_t live = 42 - c.erased + 1;
        // For 22 erased this gives 42 - 22 + 1 = 21 live entries and 42 - 21 = 21 free slots. For
        // 21 erased it is 22 live entries and 85 - 22 = 63 free slots.
        EXPECT_EQ(table.size(), live);
        // The rebuild purged every deleted slot; the insertion then took one never-used slot.
        EXPECT_EQ(table.GetFreeSlots(), 2 * c.slotsAfterNextInsert / 3 - live);
        for (int32_t key = 0; key < 42; ++key)
            EXPECT_EQ(table.contains(key), key >= c.erased) << key;
    }
}

TEST(HashTableTest, EraseInsertChurnEventuallyRebuildsAtTheSameSize)
{
    IntMap4 table;
    // Mirrors the live keys. Keys are handed out in ascending order, so the smallest element of
    // the set is also the oldest.
    std::set<int32_t> expected;
    int32_t next = 0;
    for (; next < 20; ++next)
    {
        table[next] = nullptr;
        expected.insert(next);
    }
    // Each round erases the oldest key and inserts a new one, so 19 entries are live whenever the insertion
    // needs a rebuild: 2 * 19 < 42, so the table is rebuilt at 64 slots.
    bool rebuilt = false;
    // The number of rounds is not fixed in advance, because an insertion that reuses a deleted
    // slot costs no free slot. The bound only keeps the loop finite if the budget never runs out.
    for (int round = 0; round < 10000 && !rebuilt; ++round)
    {
        // Has to be read before the insertion. Zero here means that this round's new key must
        // cause the rebuild, and afterwards the counter has already been refilled.
        const uint32_t freeBefore = table.GetFreeSlots();
        table.Erase(*expected.begin());
        expected.erase(expected.begin());
        table[next] = nullptr;
        expected.insert(next++);
        ASSERT_EQ(table.bucket_count(), 64u);
        rebuilt = freeBefore == 0;
        if (rebuilt)
        {
            // The rebuild restores 42, the 19 survivors take their share and the new key takes one
            // more: 42 - 19 - 1 = 22.
            EXPECT_EQ(table.GetFreeSlots(), 42u - 19u - 1u);
        }
        else
        {
            ASSERT_LE(table.GetFreeSlots(), freeBefore) << "free slots grew without a rebuild";
        }
    }
    EXPECT_TRUE(rebuilt) << "churn never exhausted the never-used slots";
    EXPECT_EQ(table.size(), 20u);
    for (int32_t key : expected)
        EXPECT_TRUE(table.contains(key)) << key;
    // The key just below the smallest live one is the most recently erased, so it must stay gone
    // after the rebuild.
    EXPECT_FALSE(table.contains(*expected.begin() - 1));
    ExpectEntriesOnTheirProbePaths(table);
}

TEST(HashTableTest, DeletedSlotsOnTheProbePathAreReusedAndPassedOver)
{
    PlacedSet set;
    // Keys 0, 256 and 512 all start at slot 0 of a 64-slot table: they take slots 0, 1 and 3.
    for (uint32_t key : {0u, 256u, 512u})
        ASSERT_TRUE(set.insert(key).second);
    ASSERT_EQ(set.bucket_count(), 64u);
    const uint32_t freeSlots = set.GetFreeSlots();
    // 512 finds slots 0 and 1 taken and steps 1 + 2 = 3.
    EXPECT_EQ(SlotIndex(set, set.Find(512)), 3u);

    EXPECT_EQ(set.Erase(0), 1u);
    EXPECT_EQ(set.Erase(0), 0u);
    // The slot is marked deleted, not empty. An empty slot 0 would end the walks for 256 and 512
    // before they reached slots 1 and 3.
    EXPECT_EQ(set.GetSlotArray()[0].hash, kHashTableDeletedHash);
    // Lookups walk over the deleted slot; a present key is found rather than inserted again.
    EXPECT_TRUE(set.contains(512));
    EXPECT_FALSE(set.FindOrInsert(256).second);
    EXPECT_EQ(set.size(), 2u);

    // A new key on the same path takes the deleted slot without spending a never-used one.
    auto inserted = set.FindOrInsert(768);
    EXPECT_TRUE(inserted.second);
    EXPECT_EQ(SlotIndex(set, inserted.first), 0u);
    EXPECT_EQ(set.GetFreeSlots(), freeSlots);

    // A key whose path crosses no deleted slot spends one.
    EXPECT_TRUE(set.insert(4u).second);
    EXPECT_EQ(set.GetFreeSlots(), freeSlots - 1);
    // Copying into an ordered set makes the comparison independent of slot order. The extra
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::set<uint32_t>(set.begin(), set.end())), (std::set<uint32_t>{4, 256, 512, 768}));
}

// Deleted markers count against the free-slot budget until an in-place rehash gives them back, without a
// new slot array and with every remaining entry still reachable.
TEST(HashTableTest, RehashInPlaceDropsDeletedMarkersAndKeepsEntries)
{
    struct Case
    {
        const char* name;
        int32_t inserted;
        int32_t eraseStride; // erase keys with key % stride == 0
    };
    // Stride 1 matches each key, so that case rehashes a table with no live entry at all. The
    // others leave survivors between the deleted markers, at table sizes that grow with the number
    // of keys inserted.
    const Case cases[] = {
        {"one erased of two", 40, 2},
        {"most erased", 400, 1},
        {"a few erased", 1000, 7},
        {"collisions on the low bits", 2000, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IntMap4 table;
        // Values start at 1, so a stored pointer is never null and a lost value cannot pass for a
        // real one.
        for (int32_t key = 0; key < c.inserted; ++key)
            table[key * 64] = reinterpret_cast<void*>(intptr_t(key + 1));
        size_t erased = 0;
        for (int32_t key = 0; key < c.inserted; ++key)
        {
            if (key % c.eraseStride == 0)
                erased += table.Erase(key * 64);
        }
        // The counts agree because nothing is inserted after the erases, so no deleted slot has
        // been reused.
        ASSERT_EQ(table.GetDeletedCount(), erased);
        const auto* slotsBefore = table.GetSlotArray();
        const uint32_t maskBefore = table.GetMask();

        table.RehashInPlace();
        EXPECT_EQ(table.GetSlotArray(), slotsBefore);
        EXPECT_EQ(table.GetMask(), maskBefore);
        EXPECT_EQ(table.GetDeletedCount(), 0u);
        // With 1000 keys and stride 7, 143 are erased and 857 stay. 2048 slots allow 2 * 2048 / 3
        // = 1365 entries, which leaves 508 free.
        EXPECT_EQ(table.GetFreeSlots(), 2 * table.bucket_count() / 3 - table.size());
        EXPECT_EQ(table.size(), size_t(c.inserted) - erased);
        // Scans the array itself, so leftover markers are noticed even when the table's own
        // counter reads zero.
        size_t deletedMarkers = 0;
        for (size_t i = 0; i < table.bucket_count(); ++i)
            deletedMarkers += table.GetSlotArray()[i].hash == kHashTableDeletedHash ? 1 : 0;
        EXPECT_EQ(deletedMarkers, 0u);
        for (int32_t key = 0; key < c.inserted; ++key)
        {
            auto it = table.find(key * 64);
            if (key % c.eraseStride == 0)
            {
                EXPECT_EQ(it, table.end()) << key;
            }
            else
            {
                ASSERT_NE(it, table.end()) << key;
                EXPECT_EQ(it->second, reinterpret_cast<void*>(intptr_t(key + 1)));
            }
        }
        ExpectEntriesOnTheirProbePaths(table);
    }
}

// Entries that share one probe path keep their relative reachability when deleted slots ahead of them go.
TEST(HashTableTest, RehashInPlaceMovesEntriesForwardOnTheirPath)
{
    PlacedSet set;
    // 0, 256, 512 and 768 start at slot 0 and take slots 0, 1, 3 and 6.
    for (uint32_t key : {0u, 256u, 512u, 768u})
        ASSERT_TRUE(set.insert(key).second);
    set.Erase(0);
    set.Erase(512);
    // Before this call 256 sits in slot 1 and 768 in slot 6, with deleted markers in 0 and 3.
    // Turning the markers into empty slots without moving anything would hide both keys behind
    // slot 0, so each must move to the first open place on its path.
    set.RehashInPlace();
    EXPECT_EQ(SlotIndex(set, set.Find(256)), 0u);
    EXPECT_EQ(SlotIndex(set, set.Find(768)), 1u);
    EXPECT_EQ(set.GetDeletedCount(), 0u);
    EXPECT_EQ((std::set<uint32_t>(set.begin(), set.end())), (std::set<uint32_t>{256, 768}));
    ExpectEntriesOnTheirProbePaths(set);
}

// The stored hash loses its two lowest bits, so keys 4 to 7 all store 4 and start at slot 1. They
// take slots 1, 2, 4 and 7, and only the key comparison can separate them.
TEST(HashTableTest, HashesDifferingInTheLowTwoBitsAreToldApartByKey)
{
    PlacedSet set;
    for (uint32_t key : {4u, 5u, 6u, 7u})
        EXPECT_TRUE(set.insert(key).second) << key;
    EXPECT_EQ(set.size(), 4u);
    for (auto it = set.begin(); it != set.end(); ++it)
        EXPECT_EQ(it.GetSlot()->hash, 4u);
    // Must pass over key 4, whose stored hash is identical, and remove only its own entry.
    EXPECT_EQ(set.Erase(5), 1u);
    EXPECT_FALSE(set.contains(5));
    for (uint32_t key : {4u, 6u, 7u})
        EXPECT_EQ(*set.find(key), key);
    // Key 8 starts at slot 2, where the deleted marker of key 5 now sits, and stops at the empty
    // slot 3.
    EXPECT_FALSE(set.contains(8));
    // Walks past 4, the deleted slot, 6 and 7 to make sure that 5 is absent before it is added
    // again.
    EXPECT_TRUE(set.insert(5u).second);
    EXPECT_FALSE(set.insert(6u).second);
    EXPECT_EQ(set.size(), 4u);
}

// Reserve takes a mask in step units, not an entry count, and can shrink a table as well as grow
// it. A refused mask returns false, logs one message and leaves size and contents alone.
TEST(HashTableTest, ReserveChecksTheMask)
{
    IntMap4 table;
    // 0xFFFFC / 4 = 262143, so the mask stands for 262144 slots.
    EXPECT_TRUE(table.Reserve(0xFFFFC));
    EXPECT_EQ(table.bucket_count(), 262144u);
    EXPECT_EQ(table.GetFreeSlots(), 2u * 262144 / 3);

    IntMap4 small;
    for (int32_t key = 0; key < 10; ++key)
        small[key] = nullptr;
    struct Case
    {
        uint32_t mask;
        const char* error; // null when the mask is accepted
    };
    // Masks 0xFFFFD (not a multiple of 4) and 0x14 (6 slots) have the wrong form; 12 (4 slots), 28 (8
    // slots) and 0 cannot hold 10 entries; 60 (16 slots, room for 10) shrinks the table.
    for (const Case& c : {Case{0xFFFFD, "mask 0xFFFFD is not (power-of-two slot count - 1) * 4"},
                          Case{0x14, "mask 0x14 is not"}, Case{12, "of 4 slots cannot hold its 10 entries"},
                          Case{28, "of 8 slots cannot hold its 10 entries"},
                          Case{0, "of 1 slots cannot hold its 10 entries"}, Case{60, nullptr}})
    {
        const size_t slotsBefore = small.bucket_count();
        // A new capture for each case, opened before the call, keeps the messages of one mask out
        // of the count for the next.
        LogCapture capture;
        EXPECT_EQ(small.Reserve(c.mask), c.error == nullptr) << std::hex << c.mask;
        if (c.error != nullptr)
        {
            EXPECT_EQ(capture.Count(c.error), 1u) << c.error;
            EXPECT_EQ(capture.entries().size(), 1u);
            EXPECT_EQ(small.bucket_count(), slotsBefore);
        }
        else
        {
            EXPECT_TRUE(capture.entries().empty());
            EXPECT_EQ(small.bucket_count(), size_t(c.mask / 4 + 1));
        }
        EXPECT_EQ(small.size(), 10u);
        for (int32_t key = 0; key < 10; ++key)
            ASSERT_TRUE(small.contains(key)) << key;
    }
    // 16 slots allow 2 * 16 / 3 = 10 entries, all in use. Twice 10 is not below that limit, so the
    // next new key doubles the table and does not rebuild it at 16.
    EXPECT_EQ(small.GetFreeSlots(), 0u);
    // The full 16-slot table grows on the next insertion.
    small[10] = nullptr;
    EXPECT_EQ(small.bucket_count(), 32u);

    IntMap8 unit8;
    LogCapture capture;
    EXPECT_FALSE(unit8.Reserve(0xFFFFC)) << "a multiple of 4 but not of 8";
    EXPECT_EQ(capture.Count("mask 0xFFFFC is not (power-of-two slot count - 1) * 8"), 1u);
    // The same 262144 slots need twice the mask with unit 8: 262143 * 8 = 0x1FFFF8.
    EXPECT_TRUE(unit8.Reserve(0x1FFFF8));
    EXPECT_EQ(unit8.bucket_count(), 262144u);
    // Mask 0 is accepted on a table without entries and puts it back on the shared empty slot. The
    // map with 10 entries refused the same mask.
    EXPECT_TRUE(unit8.Reserve(0));
    EXPECT_FALSE(unit8.OwnsSlotArray());
}

TEST(HashTableTest, ReserveByCountAvoidsRebuilds)
{
    HashSet<int32_t> set;
    ASSERT_TRUE(set.reserve(100));
    // The count is turned into the smallest size whose two-thirds limit is large enough: 2 * 256 /
    // 3 = 170 covers 100.
    EXPECT_EQ(set.bucket_count(), 256u); // 128 slots hold only 85
    const auto* slots = set.GetSlotArray();
    for (int32_t key = 0; key < 100; ++key)
        set.insert(key);
    EXPECT_EQ(set.GetSlotArray(), slots);
    // 50 entries would fit 128 slots, but reserving by count never shrinks here, in contrast to
    // Reserve with a mask.
    EXPECT_TRUE(set.reserve(50));
    EXPECT_EQ(set.bucket_count(), 256u);
}

TEST(HashTableTest, EraseWhileIterating)
{
    HashMap<int32_t, int32_t> table;
    for (int32_t key = 0; key < 300; ++key)
        table[key] = key * 3;
    // Erasing returns the iterator to the next live entry, so the loop advances in only one of the
    // two branches. Advancing after an erase as well would skip an entry.
    for (auto it = table.begin(); it != table.end();)
    {
        if (it->first % 2 == 0)
            it = table.erase(it);
        else
            ++it;
    }
    EXPECT_EQ(table.size(), 150u);
    size_t visited = 0;
    size_t lastSlot = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it, ++visited)
    {
        EXPECT_EQ(it->first % 2, 1);
        EXPECT_EQ(it->second, it->first * 3);
        // The first entry has no predecessor and may sit in slot 0, the initial value of lastSlot,
        // so the strict comparison starts with the second one.
        if (visited > 0)
        {
            EXPECT_GT(SlotIndex(table, it), lastSlot) << "iteration runs in slot order";
        }
        lastSlot = SlotIndex(table, it);
    }
    EXPECT_EQ(visited, 150u);
}

static_assert(std::is_base_of_v<StringBytesHash, DefaultHash<core::string>>,
              "engine strings hash their bytes");
// A table keyed by C strings therefore tells equal texts at different addresses apart unless it is
// given CStringHash and CStringEqual, as byCString is below.
static_assert(std::is_base_of_v<PointerHash, DefaultHash<const char*>>, "C-string keys default to identity");

TEST(HashTableTest, StringKeys)
{
    // Engine strings compare by content: a borrowed view of another buffer with the same text finds the
    // entry. Names longer than the inline capacity own heap text, which must survive the rebuilds.
    HashMap<core::string, int32_t> byContent;
    HashMap<const char*, int32_t, CStringHash, CStringEqual> byCString;
    // byCString stores the pointers, not the text, so this vector must outlive its use. It is
    // filled completely before the first c_str() call, since growing it could move strings and
    // invalidate their pointers.
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("RuntimeComponentName" + std::to_string(i));
    for (int i = 0; i < 200; ++i)
    {
        byContent[core::string(names[i].c_str())] = i;
        byCString[names[i].c_str()] = i;
    }
    for (auto it = byContent.begin(); it != byContent.end(); ++it)
        ASSERT_EQ(it.GetSlot()->hash,
                  HashStringBytes(it->first.data(), it->first.size()) & kHashTableStoredHashMask);
    for (int i = 0; i < 200; ++i)
    {
        // The copy has its own buffer, so a hit proves that content was compared and not an
        // address.
        const std::string copy = names[i];
        auto it = byContent.find(core::string::borrow(copy.c_str()));
        ASSERT_NE(it, byContent.end()) << copy;
        EXPECT_EQ(it->second, i);
        EXPECT_STREQ(it->first.c_str(), copy.c_str());
        auto cit = byCString.find(copy.c_str());
        ASSERT_NE(cit, byCString.end()) << copy;
        EXPECT_EQ(cit->second, i);
    }
    EXPECT_FALSE(byContent.contains(core::string("RuntimeComponentName200")));
    EXPECT_FALSE(byCString.contains("RuntimeComponentName200"));
    EXPECT_EQ(byContent.erase(core::string("RuntimeComponentName7")), 1u);
    EXPECT_FALSE(byContent.contains(core::string("RuntimeComponentName7")));
    EXPECT_EQ(byContent.size(), 199u);
}

// A value that counts live instances and catches use of unconstructed or destroyed storage.
struct Tracked
{
    // Shared by all instances and therefore carried from one test to the next, which is why the
    // fixture resets both counters.
    static inline int s_Live = 0;
    static inline int s_Faults = 0;
    static constexpr uint32_t kAlive = 0x0A11FE00u;
    static constexpr uint32_t kDead = 0xDEADDEADu;

    // No constructor lists this member, so each of them, copy and move included, sets it through
    // this initialiser. Raw storage is very unlikely to hold the same value.
    uint32_t magic = kAlive;
    int32_t payload = 0;

    Tracked() { ++s_Live; }
    explicit Tracked(int32_t value) : payload(value) { ++s_Live; }
    Tracked(const Tracked& other) : payload(other.payload)
    {
        Check(other);
        ++s_Live;
    }
    // The source keeps its live mark and its place in the count, because a moved-from object must
    // still be destroyed. Its payload becomes -1, so reading a value after the move gives a
    // visibly wrong number.
    Tracked(Tracked&& other) noexcept : payload(other.payload)
    {
        Check(other);
        other.payload = -1;
        ++s_Live;
    }
    Tracked& operator=(const Tracked& other)
    {
        // Assignment needs a constructed target. A table that assigned into a raw or destroyed
        // slot, where it should construct, is counted here.
        Check(*this);
        Check(other);
        payload = other.payload;
        return *this;
    }
    // The live count stays as it is, since both objects exist before and after. Moving an object
    // onto itself would leave its payload at -1, so a rehash doing that would lose the value.
    Tracked& operator=(Tracked&& other) noexcept
    {
        Check(*this);
        Check(other);
        payload = other.payload;
        other.payload = -1;
        return *this;
    }
    ~Tracked()
    {
        // The check has to come before the mark is overwritten. After that, a second destruction
        // finds kDead and counts as a fault.
        Check(*this);
        magic = kDead;
        --s_Live;
    }
    bool operator==(const Tracked& other) const
    {
        Check(*this);
        Check(other);
        return payload == other.payload;
    }
    // Counts faults instead of asserting, so it can run inside destructors and noexcept moves
    // while the fixture reports the total.
    static void Check(const Tracked& t)
    {
        if (t.magic != kAlive)
            ++s_Faults;
    }
};

// Hashes the payload, the only thing equality compares, so equal keys get equal hashes. Checking
// the key here also catches a table that hashes a destroyed one.
struct TrackedHash
{
    uint32_t operator()(const Tracked& t) const
    {
        Tracked::Check(t);
        return HashInteger32(uint32_t(t.payload));
    }
};

class HashTableLifetimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tracked::s_Live = 0;
        Tracked::s_Faults = 0;
    }
    // Runs after the test body has returned and its local tables are gone, so any instance still
    // counted was never destroyed. A negative count means that something was destroyed twice.
    void TearDown() override
    {
        EXPECT_EQ(Tracked::s_Live, 0) << "leaked or doubly destroyed entries";
        EXPECT_EQ(Tracked::s_Faults, 0) << "touched unconstructed or destroyed storage";
    }
};

TEST_F(HashTableLifetimeTest, ValuesThroughGrowthEraseClearAndMove)
{
    {
        HashMap<int32_t, Tracked> table;
        for (int32_t key = 0; key < 500; ++key)
        {
            // Alternates the two ways in: subscript default-constructs the value in its slot and
            // then sets it, while insert receives a finished temporary.
            if (key % 2 == 0)
                table[key].payload = key;
            else
                table.insert(key, Tracked(key));
        }
        // One instance per entry. The temporaries given to insert end with their statement and
        // must not show up in the count.
        EXPECT_EQ(Tracked::s_Live, 500);
        // The key exists, so the offered value is dropped and the old payload 3 stays.
        EXPECT_FALSE(table.insert(3, Tracked(-3)).second);
        EXPECT_EQ(table.Find(3)->second.payload, 3);

        for (int32_t key = 0; key < 500; key += 3)
            table.Erase(key);
        EXPECT_EQ(size_t(Tracked::s_Live), table.size());
        // Churn through same-size rebuilds and growth with deleted slots present.
        for (int32_t key = 500; key < 1500; ++key)
        {
            table[key].payload = key;
            table.Erase(key - 250);
        }
        EXPECT_EQ(size_t(Tracked::s_Live), table.size());
        for (const auto& entry : table)
            EXPECT_EQ(entry.second.payload, entry.first);

        // The source must fall back to the state without its own array. If both tables kept the
        // entries, they would be destroyed twice.
        HashMap<int32_t, Tracked> moved(std::move(table));
        EXPECT_TRUE(table.empty());
        EXPECT_FALSE(table.OwnsSlotArray());
        EXPECT_EQ(size_t(Tracked::s_Live), moved.size());

        HashMap<int32_t, Tracked> assigned;
        // Gives the target an entry of its own. The move assignment has to destroy it, or the live
        // count would be one above the size.
        assigned[-5].payload = -5;
        assigned = std::move(moved);
        EXPECT_EQ(size_t(Tracked::s_Live), assigned.size());
        EXPECT_FALSE(assigned.contains(-5));
        EXPECT_EQ(assigned.Find(1499)->second.payload, 1499);

        assigned.ClearAndFree();
        EXPECT_EQ(Tracked::s_Live, 0);
        assigned[7].payload = 7;
        table[8].payload = 8; // the moved-from table is usable
    }
}

TEST_F(HashTableLifetimeTest, RehashInPlaceMovesAndSwapsWithoutLeaks)
{
    HashMap<Tracked, Tracked, TrackedHash> table;
    for (int32_t i = 0; i < 600; ++i)
        table.insert(Tracked(i), Tracked(i * 3));
    for (int32_t i = 0; i < 600; i += 2)
        EXPECT_EQ(table.erase(Tracked(i)), 1u);
    table.RehashInPlace();
    // Keys and values are both Tracked, so the 300 remaining entries account for 600 instances. A
    // moved-from object left in an old slot would raise the number.
    EXPECT_EQ(size_t(Tracked::s_Live), 2 * table.size());
    for (int32_t i = 0; i < 600; ++i)
    {
        auto it = table.find(Tracked(i));
        // Only odd keys survive. The value check then shows that each key moved together with its
        // value, as a mix-up or a double move would change the payload.
        ASSERT_EQ(it != table.end(), i % 2 == 1) << i;
        if (it != table.end())
        {
            EXPECT_EQ(it->second.payload, i * 3);
        }
    }
}

TEST_F(HashTableLifetimeTest, KeysThroughGrowthAndErase)
{
    HashSet<Tracked, TrackedHash> set;
    for (int32_t i = 0; i < 300; ++i)
        EXPECT_TRUE(set.insert(Tracked(i)).second);
    EXPECT_FALSE(set.insert(Tracked(5)).second);
    // A set stores the key alone, so there is one instance per entry, and the rejected duplicate 5
    // must not leave another behind.
    EXPECT_EQ(Tracked::s_Live, 300);
    for (int32_t i = 0; i < 300; i += 2)
        EXPECT_EQ(set.erase(Tracked(i)), 1u);
    EXPECT_EQ(Tracked::s_Live, 150);
    for (int32_t i = 0; i < 300; ++i)
        EXPECT_EQ(set.contains(Tracked(i)), i % 2 == 1) << i;
}

} // namespace
