#include "Tests/MemoryLabelLeakListener.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
int64_t LiveUnder(MemLabelId label)
{
    return GetMemoryManager().GetLiveAllocationCount(label);
}

std::string Report(const char* name, int32_t id, int64_t before, int64_t after)
{
    return "Memory label " + std::string(name) + " (" + std::to_string(id) + ") held " +
           std::to_string(before) + " live allocations when the test started and " + std::to_string(after) +
           " when it ended";
}

// Drives a listener of its own through the running test's start and end with body in between, and
// keeps the failures the end reports instead of failing this test with them.
class ListenerRun
{
public:
    template <class Body>
    explicit ListenerRun(Body&& body)
    {
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        MemoryLabelLeakListener listener;
        listener.OnTestStart(test);
        body();
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &m_Failures);
        listener.OnTestEnd(test);
    }

    int Count() const { return m_Failures.size(); }
    std::string Message(int index) const { return m_Failures.GetTestPartResult(index).message(); }

private:
    ::testing::TestPartResultArray m_Failures;
};

// A lazily created static that takes blocks under label Test; a leaky one forgets one of them.
template <bool kLeaky>
struct TestLabelCache
{
    TestLabelCache()
    {
        for (void*& block : blocks)
            block = MALLOC_WITH_LABEL(kMemTest, 48);
    }
    ~TestLabelCache()
    {
        for (size_t i = kLeaky ? 1 : 0; i < std::size(blocks); ++i)
            FREE_WITH_LABEL(kMemTest, blocks[i]);
    }
    void* blocks[3] = {};
};
RuntimeStatic<TestLabelCache<false>> s_Cache(kMemTest, "Tests", "Cache");
RuntimeStatic<TestLabelCache<true>> s_LeakyCache(kMemTest, "Tests", "LeakyCache");
void* s_LeakyCacheLost = nullptr;
} // namespace

TEST(MemoryLabelCheck, ReportsEveryLabelWhoseCountChangedWithBothCounts)
{
    void* kept = MALLOC_WITH_LABEL(kMemFont, 16);
    const MemoryLabelSnapshot before = TakeMemoryLabelSnapshot();
    void* leaked = MALLOC_WITH_LABEL(kMemTest, 64);
    FREE_WITH_LABEL(kMemFont, kept);
    const MemoryLabelSnapshot after = TakeMemoryLabelSnapshot();
    const int64_t test = before.live[kMemTestId];
    const int64_t font = before.live[kMemFontId];

    MemoryLabelSet notFont;
    notFont.Add(kMemFont);
    MemoryLabelSet notTest;
    notTest.Add(kMemTest);
    size_t reported = 0;
    EXPECT_NONFATAL_FAILURE(reported = ExpectMemoryLabelsUnchanged(before, after, notFont),
                            Report("Test", 106, test, test + 1));
    EXPECT_EQ(reported, 1u);
    EXPECT_NONFATAL_FAILURE(reported = ExpectMemoryLabelsUnchanged(before, after, notTest),
                            Report("Font", 35, font, font - 1));
    EXPECT_EQ(reported, 1u);
    MemoryLabelSet both = notFont;
    both.Add(kMemTest);
    EXPECT_EQ(ExpectMemoryLabelsUnchanged(before, after, both), 0u);
    EXPECT_EQ(ExpectMemoryLabelsUnchanged(after, after, MemoryLabelSet()), 0u);
    FREE_WITH_LABEL(kMemTest, leaked);
}

TEST(MemoryLabelLeakListenerTest, FailsATestThatLeavesABlockUnderALabel)
{
    const int64_t before = LiveUnder(kMemTest);
    void* leaked = nullptr;
    ListenerRun run([&] { leaked = MALLOC_WITH_LABEL(kMemTest, 100); });
    ASSERT_EQ(run.Count(), 1);
    EXPECT_THAT(run.Message(0), ::testing::HasSubstr(Report("Test", 106, before, before + 1)));
    FREE_WITH_LABEL(kMemTest, leaked);
}

TEST(MemoryLabelLeakListenerTest, PassesATestThatFreesWhatItAllocated)
{
    ListenerRun run(
        []
        {
            void* block = MALLOC_WITH_LABEL(kMemTest, 100);
            void* temp = MALLOC_WITH_LABEL(kMemTempAlloc, 100);
            int* object = new int(3);
            block = REALLOC_ALIGNED(kMemTest, block, 5000, 16);
            delete object;
            FREE_WITH_LABEL(kMemTempAlloc, temp);
            FREE_WITH_LABEL(kMemTest, block);
        });
    EXPECT_EQ(run.Count(), 0);
}

// A runtime static made during the test is released before the check; one whose release leaves
// a block behind is reported.
TEST(MemoryLabelLeakListenerTest, ReleasesRuntimeStaticsBeforeTheCheck)
{
    ListenerRun clean([] { ASSERT_NE(s_Cache.Get(), nullptr); });
    EXPECT_EQ(clean.Count(), 0);
    EXPECT_FALSE(s_Cache.IsCreated());

    const int64_t before = LiveUnder(kMemTest);
    ListenerRun leaky([] { s_LeakyCacheLost = s_LeakyCache->blocks[0]; });
    ASSERT_EQ(leaky.Count(), 1);
    EXPECT_THAT(leaky.Message(0), ::testing::HasSubstr(Report("Test", 106, before, before + 1)));
    FREE_WITH_LABEL(kMemTest, s_LeakyCacheLost);
}

TEST(MemoryLabelLeakListenerTest, PermanentAndExemptLabelsAreNotChecked)
{
    void* permanent = nullptr;
    void* exempt = nullptr;
    ListenerRun run(
        [&]
        {
            permanent = MALLOC_WITH_LABEL(kMemPermanent, 32);
            // This test frees the block itself after the inner check.
            ExemptMemoryLabelFromThisTest(kMemTest);
            exempt = MALLOC_WITH_LABEL(kMemTest, 32);
        });
    EXPECT_EQ(run.Count(), 0);
    FREE_WITH_LABEL(kMemPermanent, permanent);
    FREE_WITH_LABEL(kMemTest, exempt);
    ListenerRun next([&] { exempt = MALLOC_WITH_LABEL(kMemTest, 32); });
    EXPECT_EQ(next.Count(), 1) << "an exemption ends with its test";
    FREE_WITH_LABEL(kMemTest, exempt);
}

// The framework keeps a recorded property in the heap; the test is not blamed for it.
TEST(MemoryLabelLeakListenerTest, RecordsOfTheFrameworkAreNotLeaks)
{
    ListenerRun run([] { ::testing::Test::RecordProperty("checked", "yes"); });
    EXPECT_EQ(run.Count(), 0);
}

namespace
{
// A word no code holds, copies of which a dead frame keeps; the top of the frame that left them.
uintptr_t s_StaleWord = 0;
const unsigned char* s_ScanTop = nullptr;
size_t s_StaleCopies = 0;

// A settle function that counts the copies of the stale word in the stack above its own frame, up
// to s_ScanTop: what a conservative collection run from here would take for references.
[[gnu::noinline, gnu::no_sanitize_address]] void CountStaleCopies()
{
    if (s_ScanTop == nullptr)
        return;
    const auto* word = static_cast<const unsigned char*>(__builtin_frame_address(0));
    for (; word + sizeof(uintptr_t) <= s_ScanTop; word += sizeof(uintptr_t))
        if (*reinterpret_cast<const volatile uintptr_t*>(word) == s_StaleWord)
            ++s_StaleCopies;
}

// Fills a frame with the stale word, where the frames of its caller's next call will lie, and
// returns the frame's top (past its saved frame pointer and return address).
[[gnu::noinline]] const unsigned char* LeaveStaleCopiesInADeadFrame()
{
    volatile uintptr_t area[1024];
    for (volatile uintptr_t& word : area)
        word = s_StaleWord;
    return static_cast<const unsigned char*>(__builtin_frame_address(0)) + 2 * sizeof(void*);
}

// How a settle must not be called: from a frame whose own storage is still uninitialised.
[[gnu::noinline]] void SettleBesideUninitialisedStorage()
{
    unsigned char storage[2048];
    CountStaleCopies();
    asm volatile("" : : "r"(storage) : "memory");
}
} // namespace

// The listener's frames lie where the test's dead frames were; the settle (a managed collection in
// the engine's programs) must find no stale word of the test in them, or the objects it names
// would outlive the test and be reported as its leaks.
TEST(MemoryLabelLeakListenerTest, TheSettleFindsNoStaleWordOfTheTestInTheListenersFrames)
{
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    s_StaleWord = reinterpret_cast<uintptr_t>(&s_StaleWord) ^ uintptr_t(0x5bd1e995a5a5a5a5ull);
    const MemoryLabelSettleFunction previous = SetMemoryLabelSettleFunction(&CountStaleCopies);
    MemoryLabelLeakListener listener;
    listener.OnTestStart(test);

    // The scan finds what a dead frame left beside uninitialised storage.
    s_ScanTop = LeaveStaleCopiesInADeadFrame();
    SettleBesideUninitialisedStorage();
    const size_t besideStorage = std::exchange(s_StaleCopies, 0);

    s_ScanTop = LeaveStaleCopiesInADeadFrame();
    listener.OnTestEnd(test);
    const size_t throughListener = std::exchange(s_StaleCopies, 0);
    s_ScanTop = nullptr;
    SetMemoryLabelSettleFunction(previous);

    EXPECT_GT(besideStorage, 0u);
    EXPECT_EQ(throughListener, 0u);
}
