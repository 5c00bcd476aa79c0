/*
 * Exercises marker declaration, the registry, the spin-locked list, the category table and the
 * tick conversion through their public functions. The registry tests share a fixture that owns a
 * fresh registry, so IDs start at 1 in each of them; a test installs it only when it goes through
 * ProfilerMarkerInit, and otherwise calls RegisterMarker directly. Listeners write into local logs
 * handed over as userData. Two tests run several threads at once and check the combined result
 * after joining them.
 */
#include "Runtime/Profiler/ProfilerMarkerRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace
{
// Listener target that keeps names and IDs in calling order. The function is static so that it
// fits the plain callback type, and the log itself arrives as userData.
struct MarkerLog
{
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    static void Record(const ProfilerMarker& marker, void* userData)
    {
        auto* self = static_cast<MarkerLog*>(userData);
        self->names.push_back(marker.name);
        self->ids.push_back(marker.id);
    }
};

// Installs the registry for the test and always uninstalls it.
class ProfilerMarkerRegistryTest : public ::testing::Test
{
protected:
    // A registry left installed by other code would receive the markers declared here and shift
    // the expected results.
    void SetUp() override { ASSERT_EQ(GetProfilerMarkerRegistry(), nullptr); }
    // Runs even after a failed ASSERT and before the registry member is destroyed, so the
    // destructor does not find itself installed and log an error.
    void TearDown() override { SetProfilerMarkerRegistry(nullptr); }
    ProfilerMarkerRegistry registry;
};

// The declared list only grows and its records are static: a fresh process shows the linking.
TEST(ProfilerMarkerDeclaration, WithoutARegistryTheMarkerIsOnlyLinkedIntoTheDeclaredList)
{
    // Other markers may already be declared in the test process, so the block checks only the head
    // and the links of its own records. Category 27, the empty name and the null record are
    // refused with one log entry each, and the refused record stays unlinked.
    EXPECT_IN_FRESH_PROCESS({
        ASSERT_EQ(GetProfilerMarkerRegistry(), nullptr);
        static ProfilerMarker first;
        static ProfilerMarker second;
        ASSERT_TRUE(ProfilerMarkerInit(&first, kProfilerCategoryOverhead, "Test.DeclaredFirst", 0));
        ASSERT_TRUE(ProfilerMarkerInit(&second, kProfilerCategoryInternal, "Test.DeclaredSecond", 4));
        EXPECT_EQ(first.id, -1);
        EXPECT_EQ(second.id, -1);
        EXPECT_EQ(second.flags, 4);
        EXPECT_EQ(second.userValue, 0u);
        // Newest first.
        EXPECT_EQ(GetDeclaredProfilerMarkers(), &second);
        EXPECT_EQ(second.next, &first);
        // Declaring a record again does not link it twice.
        ASSERT_TRUE(ProfilerMarkerInit(&first, kProfilerCategoryOverhead, "Test.DeclaredFirst", 0));
        EXPECT_EQ(GetDeclaredProfilerMarkers(), &second);
        size_t count = 0;
        for (ProfilerMarker* m = GetDeclaredProfilerMarkers(); m != nullptr; m = m->next)
            count += m == &first ? 1 : 0;
        EXPECT_EQ(count, 1u);
        // Bad declarations are refused.
        LogCapture capture;
        static ProfilerMarker bad;
        EXPECT_FALSE(ProfilerMarkerInit(&bad, kProfilerCategoryCount, "Test.Bad", 0));
        EXPECT_FALSE(ProfilerMarkerInit(&bad, 0, "", 0));
        EXPECT_FALSE(ProfilerMarkerInit(nullptr, 0, "Test.Bad", 0));
        EXPECT_EQ(capture.entries().size(), 3u);
        EXPECT_EQ(bad.next, nullptr);
    });
}

TEST_F(ProfilerMarkerRegistryTest, SameNameAndCategoryShareAnIDAndNotifyOnce)
{
    MarkerLog log;
    // Added while the registry is still empty, so nothing is replayed and the log holds only what
    // the declarations below cause.
    registry.AddMarkerCreatedListener(&MarkerLog::Record, &log);
    SetProfilerMarkerRegistry(&registry);
    // Static because ProfilerMarkerInit links the records into the declared list, which has no
    // removal; a local would leave a dangling node behind after the test.
    static ProfilerMarker a;
    static ProfilerMarker b;
    static ProfilerMarker c;
    ASSERT_TRUE(ProfilerMarkerInit(&a, 3, "Test.Shared", 0));
    ASSERT_TRUE(ProfilerMarkerInit(&b, 3, "Test.Shared", 0));
    ASSERT_TRUE(ProfilerMarkerInit(&c, 4, "Test.Shared", 0));
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(b.id, 1);
    EXPECT_EQ(c.id, 2); // another category: a new ID
    // Two entries for three declarations: b took over a's ID without being registered or
    // announced.
    EXPECT_EQ(log.names, (std::vector<std::string>{"Test.Shared", "Test.Shared"}));
    EXPECT_EQ(log.ids, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(registry.GetRegisteredMarkerCount(), 2u);
    // The map keeps the first record of a name, so c did not displace a.
    EXPECT_EQ(registry.FindMarker("Test.Shared"), &a);

    // Without reuse the same name gets a new ID too; the category-check bit is kept.
    ProfilerMarker d;
    // A local is enough here: RegisterMarker does not touch the declared list, and the registry
    // does not read its markers when it is destroyed.
    d.name = "Test.Shared";
    d.category = 3;
    EXPECT_EQ(registry.RegisterMarker(d, false, false), 3);
    bool withoutCheck = false;
    EXPECT_EQ(registry.GetRegisteredMarker(3, &withoutCheck), &d);
    EXPECT_TRUE(withoutCheck);
    // IDs 0 and 4 lie just outside the valid range 1..3.
    EXPECT_EQ(registry.GetRegisteredMarker(0), nullptr);
    EXPECT_EQ(registry.GetRegisteredMarker(4), nullptr);
    SetProfilerMarkerRegistry(nullptr);
}

TEST_F(ProfilerMarkerRegistryTest, ListenersHearOfWhatExistsInOrder)
{
    // Sized once and not grown afterwards, because the registry keeps the addresses of the
    // elements.
    std::vector<ProfilerMarker> markers(3);
    const char* names[] = {"Test.One", "Test.Two", "Test.Three"};
    for (size_t i = 0; i < markers.size(); ++i)
    {
        markers[i].name = names[i];
        ASSERT_EQ(registry.RegisterMarker(markers[i], true, true), int32_t(i + 1));
    }
    MarkerLog log;
    // The listener comes after the markers, so all three names reach it through the replay.
    registry.AddMarkerCreatedListener(&MarkerLog::Record, &log);
    EXPECT_EQ(log.names, (std::vector<std::string>{"Test.One", "Test.Two", "Test.Three"}));
    EXPECT_TRUE(registry.RemoveMarkerCreatedListener(&MarkerLog::Record, &log));
    // The pair was added once, so a second removal finds nothing.
    EXPECT_FALSE(registry.RemoveMarkerCreatedListener(&MarkerLog::Record, &log));

    std::vector<uint16_t> categories;
    // Without captures the lambda converts to a plain function pointer, and the vector travels
    // through userData.
    auto recordCategory = [](uint16_t category, void* user)
    { static_cast<std::vector<uint16_t>*>(user)->push_back(category); };
    registry.AddCategoryListener(recordCategory, &categories);
    ASSERT_EQ(categories.size(), size_t(kProfilerCategoryCount));
    EXPECT_EQ(categories.front(), 0);
    EXPECT_EQ(categories.back(), 26);
    EXPECT_TRUE(registry.RemoveCategoryListener(recordCategory, &categories));

    int frames = 0;
    auto countFrame = [](void* user) { ++*static_cast<int*>(user); };
    registry.AddFrameListener(countFrame, &frames);
    registry.NotifyFrame();
    registry.NotifyFrame();
    EXPECT_TRUE(registry.RemoveFrameListener(countFrame, &frames));
    // Comes after the removal, so the count stays at 2.
    registry.NotifyFrame();
    EXPECT_EQ(frames, 2);
}

TEST_F(ProfilerMarkerRegistryTest, TheNameMapGrowsAndKeepsEveryName)
{
    std::vector<std::string> names;
    std::vector<ProfilerMarker> markers(300);
    for (size_t i = 0; i < markers.size(); ++i)
        names.push_back("Test.Many." + std::to_string(i));
    // The names are complete before any c_str() is taken; growing the vector later could move
    // short strings, and the markers' name pointers with them.
    for (size_t i = 0; i < markers.size(); ++i)
    {
        markers[i].name = names[i].c_str();
        ASSERT_EQ(registry.RegisterMarker(markers[i], true, true), int32_t(i + 1));
    }
    // At a load of two thirds, 64 buckets hold 42 names, 128 hold 85, 256 hold 170 and 512 hold
    // 341, so 300 names need at least 512.
    EXPECT_GE(registry.GetNameMapBucketCount(), 512u);
    // Each name must have survived the rebuilds and still lead to its own record.
    for (size_t i = 0; i < markers.size(); ++i)
        EXPECT_EQ(registry.FindMarker(names[i].c_str()), &markers[i]) << names[i];
    // The numbers end at 299, so this name was not registered and the probe has to stop at an
    // empty bucket.
    EXPECT_EQ(registry.FindMarker("Test.Many.300"), nullptr);
}

TEST_F(ProfilerMarkerRegistryTest, RegisteredMarkersSpanChunksAndKeepTheirPlaces)
{
    // 2051 markers fill two chunks and put three entries in a third.
    const size_t count = 2 * kProfilerMarkerChunkSize + 3;
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back("Test.Chunked." + std::to_string(i));
    std::vector<ProfilerMarker> markers(count);
    for (size_t i = 0; i < count; ++i)
    {
        markers[i].name = names[i].c_str();
        markers[i].category = uint16_t(i % kProfilerCategoryCount);
        // Odd indexes are registered without the category check, so the tag bit alternates from
        // entry to entry.
        ASSERT_EQ(registry.RegisterMarker(markers[i], true, i % 2 == 0), int32_t(i + 1));
    }
    EXPECT_EQ(registry.GetRegisteredMarkerCount(), count);
    // IDs on both sides of the chunk borders: 1024 is the last slot of the first chunk, 1025 the
    // first slot of the second, 2048 the last of the second and 2051 the final entry.
    for (size_t id : {size_t(1), kProfilerMarkerChunkSize, kProfilerMarkerChunkSize + 1,
                      2 * kProfilerMarkerChunkSize, count})
    {
        bool withoutCheck = false;
        EXPECT_EQ(registry.GetRegisteredMarker(int32_t(id), &withoutCheck), &markers[id - 1]) << id;
        // ID 1024 has the odd index 1023 and carries the tag; ID 1025 has index 1024 and does not.
        EXPECT_EQ(withoutCheck, (id - 1) % 2 == 1) << id;
    }
    EXPECT_EQ(registry.GetRegisteredMarker(int32_t(count + 1)), nullptr);
    // A listener added now hears of every marker in registration order, across the chunks.
    MarkerLog log;
    registry.AddMarkerCreatedListener(&MarkerLog::Record, &log);
    ASSERT_EQ(log.ids.size(), count);
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(log.ids[i], int32_t(i + 1));
}

// Listeners run while registration holds the reader side of the reader-writer word.
uint32_t gStateSeenByListener = 0;
// Tells the listener which registry to query, since it is registered with a null userData.
ProfilerMarkerRegistry* gObservedRegistry = nullptr;
void RecordLockState(const ProfilerMarker&, void*)
{
    gStateSeenByListener = gObservedRegistry->GetReaderWriterState();
}

TEST_F(ProfilerMarkerRegistryTest, RegistrationHoldsTheReaderSide)
{
    gObservedRegistry = &registry;
    // Added before any marker exists: a replay holds only the list lock, so it would not show the
    // reader side.
    registry.AddMarkerCreatedListener(&RecordLockState, nullptr);
    ProfilerMarker marker;
    marker.name = "Test.ReaderSide";
    ASSERT_EQ(registry.RegisterMarker(marker, true, true), 1);
    // One reader and no writer while the listener runs; the word returns to 0 once RegisterMarker
    // has finished.
    EXPECT_EQ(gStateSeenByListener & ReadWriteLock::kReaderMask, 1u);
    EXPECT_EQ(gStateSeenByListener / ReadWriteLock::kWriterUnit, 0u);
    EXPECT_EQ(registry.GetReaderWriterState(), 0u);
    gObservedRegistry = nullptr;
}

TEST_F(ProfilerMarkerRegistryTest, ThreadsRegisteringAndLookingUpAtOnceGetDistinctIDs)
{
    constexpr size_t kThreads = 4;
    // Four threads with 700 markers each give 2800 entries, so new chunks are added and the name
    // map is rebuilt while other threads look up IDs.
    constexpr size_t kPerThread = 700;
    std::vector<std::string> names;
    for (size_t i = 0; i < kThreads * kPerThread; ++i)
        names.push_back("Test.Concurrent." + std::to_string(i));
    std::vector<ProfilerMarker> markers(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        markers[i].name = names[i].c_str();
    std::atomic<size_t> lookupFailures{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (size_t i = 0; i < kPerThread; ++i)
                {
                    // Each thread works on its own slice, thread 1 on 700..1399 for example, so no
                    // two threads write the same record.
                    ProfilerMarker& marker = markers[t * kPerThread + i];
                    const int32_t id = registry.RegisterMarker(marker, true, true);
                    // Every ID handed out resolves at once to its marker, whatever the others do.
                    if (id < 1 || registry.GetRegisteredMarker(id) != &marker)
                        ++lookupFailures;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(lookupFailures.load(), 0u);
    ASSERT_EQ(registry.GetRegisteredMarkerCount(), names.size());
    // One element more than there are markers, because IDs start at 1. 2800 distinct IDs within
    // 1..2800 also mean that none was skipped.
    std::vector<bool> seen(names.size() + 1, false);
    for (const ProfilerMarker& marker : markers)
    {
        ASSERT_GE(marker.id, 1);
        ASSERT_LE(size_t(marker.id), names.size());
        EXPECT_FALSE(seen[size_t(marker.id)]) << marker.id;
        seen[size_t(marker.id)] = true;
    }
}

// The node sits behind another member, so its address differs from the record's and ListValues has
// to convert between them.
struct ListedRecord
{
    int value = 0;
    ProfilerListNode node;
};

std::vector<int> ListValues(ProfilerSpinLockedList& list)
{
    std::vector<int> values;
    list.ForEach(
        [&values](ProfilerListNode& node)
        {
            // Steps back from the embedded node to the record around it by subtracting the
            // member's offset.
            const auto* record = reinterpret_cast<const ListedRecord*>(reinterpret_cast<const char*>(&node) -
                                                                       offsetof(ListedRecord, node));
            values.push_back(record->value);
        });
    return values;
}

TEST(ProfilerSpinLockedList, InsertAtTheHeadAndUnlinkAnyNode)
{
    ProfilerSpinLockedList list;
    ListedRecord records[4];
    for (int i = 0; i < 4; ++i)
    {
        records[i].value = i;
        ASSERT_TRUE(list.InsertHead(records[i].node));
    }
    EXPECT_EQ(ListValues(list), (std::vector<int>{3, 2, 1, 0}));
    // The three removals take different paths in Unlink: a middle node has both neighbours, the
    // head has no predecessor and the tail no successor.
    EXPECT_TRUE(list.Unlink(records[2].node)); // middle
    EXPECT_EQ(ListValues(list), (std::vector<int>{3, 1, 0}));
    EXPECT_TRUE(list.Unlink(records[3].node)); // head
    EXPECT_TRUE(list.Unlink(records[0].node)); // tail
    EXPECT_EQ(ListValues(list), (std::vector<int>{1}));
    // The spin word is -15 while held and 0 when free.
    int32_t inside = 0;
    // GetSpinWord only loads the word, so it can be called here; Count would wait for the lock
    // this very loop is holding.
    list.ForEach([&](ProfilerListNode&) { inside = list.GetSpinWord(); });
    EXPECT_EQ(inside, ProfilerSpinLockedList::kSpinHeld);
    EXPECT_EQ(list.GetSpinWord(), 0);

    // A node in no list, or in another one, is refused; so is a second insert.
    ProfilerSpinLockedList other;
    LogCapture capture;
    // records[2] was unlinked above and belongs to no list, while records[1] is still in the first
    // one. Each of the three calls logs once, and both lists keep their contents.
    EXPECT_FALSE(list.Unlink(records[2].node));
    EXPECT_FALSE(other.Unlink(records[1].node));
    EXPECT_FALSE(other.InsertHead(records[1].node));
    EXPECT_EQ(capture.entries().size(), 3u);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(other.Count(), 0u);
    EXPECT_TRUE(list.Unlink(records[1].node));
    EXPECT_EQ(list.Count(), 0u);
}

TEST(ProfilerSpinLockedList, ThreadsInsertingAndUnlinkingLeaveItConsistent)
{
    constexpr size_t kThreads = 4;
    constexpr size_t kRecords = 16;
    constexpr int kRounds = 300;
    ProfilerSpinLockedList list;
    // Each thread lists only its own 16 records, so a refusal would mean that the shared links or
    // a membership mark had been damaged.
    std::vector<ListedRecord> records(kThreads * kRecords);
    std::atomic<size_t> refusals{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    for (size_t i = 0; i < kRecords; ++i)
                        refusals += list.InsertHead(records[t * kRecords + i].node) ? 0 : 1;
                    // Removes the newest record first. Other threads insert in between, so a node
                    // may be at the head, in the middle or at the tail when it goes.
                    for (size_t i = kRecords; i-- > 0;)
                        refusals += list.Unlink(records[t * kRecords + i].node) ? 0 : 1;
                }
                // Leave this thread's records listed for the final check.
                for (size_t i = 0; i < kRecords; ++i)
                    refusals += list.InsertHead(records[t * kRecords + i].node) ? 0 : 1;
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(refusals.load(), 0u);
    // The final insertion of each thread leaves 4 * 16 = 64 nodes.
    EXPECT_EQ(list.Count(), records.size());
    // Forward and backward links agree.
    ProfilerListNode* previous = nullptr;
    // Starts from null because the head has no predecessor; every later node must point back to
    // the one visited just before it.
    list.ForEach(
        [&previous](ProfilerListNode& node)
        {
            EXPECT_EQ(node.previous, previous);
            previous = &node;
        });
    EXPECT_EQ(list.GetSpinWord(), 0);
}

TEST(ProfilerCategories, TheInfoTableMatchesTheNames)
{
    for (uint16_t category = 0; category < kProfilerCategoryCount; ++category)
    {
        const ProfilerCategoryInfo* info = GetCategoryInfo(category);
        ASSERT_NE(info, nullptr) << category;
        EXPECT_EQ(info->index, category);
        EXPECT_STREQ(info->name, GetCategoryName(category));
        EXPECT_NE(info->colour & 0xFFu, 0u) << category; // opaque
    }
    EXPECT_STREQ(GetCategoryInfo(kProfilerCategoryOverhead)->name, "Overhead");
    EXPECT_STREQ(GetCategoryInfo(26)->name, "Build Interface");
    // 27 is the first index outside the table and 0xFFFF the largest a uint16_t can hold.
    EXPECT_EQ(GetCategoryInfo(kProfilerCategoryCount), nullptr);
    EXPECT_EQ(GetCategoryInfo(0xFFFF), nullptr);
}

TEST(ProfilerTicks, TheTimebaseIsNanosecondsOneToOne)
{
    // The last value is the largest signed 64-bit number; it comes through unchanged because
    // multiplying by 1 cannot overflow.
    const uint64_t values[] = {0, 1, 999, 1000000007ull, 0x7FFFFFFFFFFFFFFFull};
    for (uint64_t v : values)
        EXPECT_EQ(TicksToNanoseconds(v), v);
    const uint64_t before = GetProfilerTicks();
    const uint64_t after = GetProfilerTicks();
    // Two readings in a row may be equal, so the clock is only required not to run backwards.
    EXPECT_LE(before, after);
    EXPECT_GT(before, 0u);
}
} // namespace
