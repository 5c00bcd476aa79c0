// The script-cache map shared by the main thread and a loading thread: behaviours produced while a
// scene is read take their class's cache on that thread. Whichever thread comes first, both end up
// with the one cache the map holds, the counts add up, and the entry goes with the last reference.

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/MonoScriptTestClasses.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"

using namespace monoscripttests;

namespace
{
constexpr int kChurnRounds = 500;

MonoScriptCache* MappedCache(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr ? FindScriptCache(*manager, ScriptCacheKeyForClass(klass)) : nullptr;
}

struct SharedCacheCase
{
    const char* name;
    const char* className; // null: no class (a cache of the missing kind)
    bool builtBefore;      // the main thread made the class's cache before the threads race
};

class ScriptCacheThreadingTest : public monotests::MonoTest,
                                 public ::testing::WithParamInterface<SharedCacheCase>
{
};

TEST_P(ScriptCacheThreadingTest, BothThreadsShareTheOneMappedCache)
{
    const SharedCacheCase& c = GetParam();
    ScriptingClassPtr klass = c.className != nullptr ? ScriptClass(c.className) : nullptr;
    if (c.className != nullptr)
    {
        ASSERT_NE(klass, nullptr);
    }
    ASSERT_EQ(MappedCache(klass), nullptr);
    MonoScriptCache* earlier = c.builtBefore ? AcquireAndRetainScriptCache(klass, nullptr, 0) : nullptr;

    std::latch start(2);
    MonoScriptCache* onWorker = nullptr;
    std::thread worker(
        [&]
        {
            ScriptingThreadAttachScope attach(ScriptingGetDomain());
            start.arrive_and_wait();
            onWorker = AcquireAndRetainScriptCache(klass, nullptr, 0);
        });
    start.arrive_and_wait();
    MonoScriptCache* onMain = AcquireAndRetainScriptCache(klass, nullptr, 0);
    worker.join();

    ASSERT_NE(onMain, nullptr);
    EXPECT_EQ(onWorker, onMain);
    EXPECT_EQ(MappedCache(klass), onMain);
    if (earlier != nullptr)
    {
        EXPECT_EQ(earlier, onMain);
    }
    const int32_t holders = 2 + (earlier != nullptr ? 1 : 0);
    EXPECT_EQ(onMain->m_RefCount.load(), holders + 1) << "the map's reference and one per holder";
    EXPECT_EQ(onMain->m_Class, klass);

    ReleaseScriptCache(onWorker);
    ReleaseScriptCache(earlier);
    EXPECT_EQ(MappedCache(klass), onMain) << "still held";
    ReleaseScriptCache(onMain);
    EXPECT_EQ(MappedCache(klass), nullptr) << "the entry goes with the last holder";
}

INSTANTIATE_TEST_SUITE_P(Classes, ScriptCacheThreadingTest,
                         ::testing::Values(SharedCacheCase{"NewValidClass", "PlainStart", false},
                                           SharedCacheCase{"BuiltBefore", "PlainStart", true},
                                           SharedCacheCase{"NoClass", nullptr, false}),
                         [](const ::testing::TestParamInfo<SharedCacheCase>& info)
                         { return info.param.name; });

class ScriptCacheChurnTest : public monotests::MonoTest
{
};

// The worker takes and drops the class's cache while the main thread does the same with it and
// with another class: the map is changed from both threads all the time (entries made, shared and
// erased), and at the end neither class has an entry left.
TEST_F(ScriptCacheChurnTest, TakingAndDroppingFromTwoThreadsLeavesTheMapEmpty)
{
    ScriptingClassPtr shared = ScriptClass("PlainStart");
    ScriptingClassPtr mainOnly = ScriptClass("StartCoroutine");
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(mainOnly, nullptr);
    int workerMismatches = 0;
    std::latch start(2);
    std::thread worker(
        [&]
        {
            ScriptingThreadAttachScope attach(ScriptingGetDomain());
            start.arrive_and_wait();
            for (int i = 0; i < kChurnRounds; ++i)
            {
                MonoScriptCache* cache = AcquireAndRetainScriptCache(shared, nullptr, 0);
                if (cache == nullptr || cache->m_Class != shared)
                    ++workerMismatches;
                ReleaseScriptCache(cache);
            }
        });
    start.arrive_and_wait();
    int mainMismatches = 0;
    for (int i = 0; i < kChurnRounds; ++i)
    {
        MonoScriptCache* a = AcquireAndRetainScriptCache(shared, nullptr, 0);
        MonoScriptCache* b = AcquireAndRetainScriptCache(mainOnly, nullptr, 0);
        if (a == nullptr || a->m_Class != shared || b == nullptr || b->m_Class != mainOnly)
            ++mainMismatches;
        ReleaseScriptCache(b);
        ReleaseScriptCache(a);
    }
    worker.join();
    EXPECT_EQ(workerMismatches, 0);
    EXPECT_EQ(mainMismatches, 0);
    EXPECT_EQ(MappedCache(shared), nullptr);
    EXPECT_EQ(MappedCache(mainOnly), nullptr);
}
} // namespace
