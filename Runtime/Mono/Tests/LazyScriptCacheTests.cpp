/*
 * Exercises a cache that maps a class and a method name to a method pointer and also stores failed
 * lookups. Most tests drive the fixture's own instance through FindMethod, then use Contains,
 * Erase and the live and bucket counts to tell a stored miss from an entry that is absent. One
 * test goes through the free functions and the process-wide instance instead. Classes come from
 * the test scripts by name, except for the hash collision case, which builds a class record by
 * hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <utility>

#include "Runtime/Mono/LazyScriptCache.h"
#include "Runtime/Mono/Tests/MonoScriptTestClasses.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/ClassRecord.h"

using namespace monoscripttests;

namespace
{
class LazyScriptCacheTest : public monotests::MonoTest
{
protected:
    void TearDown() override
    {
        // Entries are keyed by class pointers, so they are dropped before the base teardown
        // releases the runtime statics.
        cache.Clear();
        MonoTest::TearDown();
    }
    LazyScriptCache cache;
};

// Two different names with the same 32-bit name hash (a birthday search over short names).
std::pair<std::string, std::string> CollidingNames()
{
    std::unordered_map<uint32_t, std::string> seen;
    // No upper bound is needed: the names are all different and the hash has 32 bits, so a repeat
    // must come. With evenly spread hashes it takes roughly 80,000 names.
    for (uint32_t i = 0;; ++i)
    {
        std::string name = "M" + std::to_string(i);
        // On a repeated hash emplace keeps the earlier entry, so it->second is the older name and
        // name is the newer one.
        auto [it, inserted] = seen.emplace(LazyScriptCache::HashName(name.c_str()), name);
        if (!inserted)
            return {it->second, name};
    }
}

// Never called here. It only gives a hand-built method a non-null invoker, without which the
// lookup would treat it as missing.
scripting::Object* DummyInvoker(void*, void* const*)
{
    return nullptr;
}

TEST_F(LazyScriptCacheTest, FindsInstanceMethodsOfTheClassAndItsBasesAndRemembersMisses)
{
    ScriptingClassPtr klass = ScriptClass("InheritsUpdate");
    ASSERT_NE(klass, nullptr);
    ScriptingMethodPtr update = cache.FindMethod(klass, "Update");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(ScriptingMethodGetClass(update), ScriptClass("BaseUpdate"));
    EXPECT_EQ(cache.FindMethod(klass, "Update"), update);

    EXPECT_FALSE(cache.Contains(klass, "NoSuchMethod"));
    EXPECT_EQ(cache.FindMethod(klass, "NoSuchMethod"), nullptr);
    // FindMethod returns null for a fresh miss and a stored one alike, so only Contains can show
    // that the miss was kept.
    EXPECT_TRUE(cache.Contains(klass, "NoSuchMethod")) << "the miss is stored";
    EXPECT_EQ(cache.FindMethod(klass, "NoSuchMethod"), nullptr);

    EXPECT_EQ(cache.FindMethod(ScriptClass("StaticUpdate"), "Update"), nullptr)
        << "static methods are not found";
    EXPECT_EQ(cache.FindMethod(nullptr, "Update"), nullptr);
    EXPECT_EQ(cache.FindMethod(klass, nullptr), nullptr);
    // The three are Update and NoSuchMethod on klass, and Update on StaticUpdate. The null
    // arguments add nothing, and neither does finding the method in a base class.
    EXPECT_EQ(cache.GetLiveCount(), 3u);
    cache.Clear();
    EXPECT_FALSE(cache.Contains(klass, "Update"));
    EXPECT_EQ(cache.GetBucketCount(), 0u);
}

TEST_F(LazyScriptCacheTest, AMethodWithoutAnInvokerCountsAsMissing)
{
    EXPECT_EQ(cache.FindMethod(ScriptClass("PingWithoutBody"), "Ping"), nullptr);
    ScriptingMethodPtr ping = cache.FindMethod(ScriptClass("PingWithBody"), "Ping");
    ASSERT_NE(ping, nullptr);
    EXPECT_STREQ(ScriptingMethodGetName(ping), "Ping");
}

TEST_F(LazyScriptCacheTest, NamesWithEqualHashesKeepTheirOwnAnswers)
{
    const auto [first, second] = CollidingNames();
    ASSERT_NE(first, second);
    ASSERT_EQ(LazyScriptCache::HashName(first.c_str()), LazyScriptCache::HashName(second.c_str()));

    // A class that has only the first name as a method.
    scripting::ClassRecord klass;
    klass.m_Name = "Colliding";
    klass.m_Type.m_Class = &klass;
    auto method = std::make_unique<scripting::MethodRecord>();
    method->m_Name = first;
    method->m_Class = &klass;
    method->m_Invoker = &DummyInvoker;
    // Taken before the move below: ownership passes to the class record, but the method's address
    // stays the same.
    ScriptingMethodPtr expected = method.get();
    klass.m_Methods.push_back(std::move(method));
    klass.m_Described.store(true);

    // The miss goes in first, so the next lookup meets an entry with the same class and hash but
    // another name.
    EXPECT_EQ(cache.FindMethod(&klass, second.c_str()), nullptr);
    EXPECT_EQ(cache.FindMethod(&klass, first.c_str()), expected) << "the stored miss of the other name";
    EXPECT_EQ(cache.FindMethod(&klass, second.c_str()), nullptr) << "not the other name's method";
    EXPECT_EQ(cache.GetLiveCount(), 2u);
    // klass is a local and dies before TearDown runs, so the entries pointing to it must go now.
    cache.Clear();
}

// The last answer is tried first: it must match on the class and the whole name, and it goes with
// its entry (erased, moved by a rebuild, cleared).
TEST_F(LazyScriptCacheTest, TheLastAnswerIsUsedOnlyForItsOwnClassAndName)
{
    ScriptingClassPtr klass = ScriptClass("BaseUpdate");
    char name[] = "Update";
    ScriptingMethodPtr update = cache.FindMethod(klass, name);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(cache.FindMethod(klass, name), update);
    EXPECT_EQ(cache.FindMethod(ScriptClass("StaticUpdate"), name), nullptr) << "another class";
    EXPECT_EQ(cache.FindMethod(klass, name), update);
    // Index 5 is the final letter, so "Update" becomes "Updatf". Comparing only the buffer's
    // address or the length would wrongly return the old method.
    name[5] = 'f'; // the same buffer, another name of the same length
    EXPECT_EQ(cache.FindMethod(klass, name), nullptr);
    name[5] = 'e';
    EXPECT_EQ(cache.FindMethod(klass, name), update);

    ASSERT_TRUE(cache.Erase(klass, "Update"));
    EXPECT_FALSE(cache.Contains(klass, "Update"));
    EXPECT_EQ(cache.FindMethod(klass, "Update"), update) << "looked up again";
    EXPECT_TRUE(cache.Contains(klass, "Update"));
    EXPECT_EQ(cache.FindMethod(klass, "Update"), update);
    // Three entries are live already (Update on two classes, and Updatf), so these misses bring
    // the total to 103 and force a rebuild that moves them.
    for (int i = 0; i < 100; ++i)
        cache.FindMethod(klass, ("Grow" + std::to_string(i)).c_str());
    EXPECT_GT(cache.GetBucketCount(), LazyScriptCache::kInitialBucketCount);
    EXPECT_EQ(cache.FindMethod(klass, "Update"), update);
    EXPECT_EQ(cache.FindMethod(klass, "Grow99"), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.FindMethod(klass, "Update"), update);
    EXPECT_EQ(cache.GetLiveCount(), 1u);
}

TEST_F(LazyScriptCacheTest, GrowsFromSixtyFourBucketsAndKeepsEveryEntry)
{
    ScriptingClassPtr klass = ScriptClass("BaseUpdate");
    cache.FindMethod(klass, "Update");
    EXPECT_EQ(cache.GetBucketCount(), LazyScriptCache::kInitialBucketCount);
    for (int i = 0; i < 300; ++i)
        cache.FindMethod(klass, ("Missing" + std::to_string(i)).c_str());
    EXPECT_EQ(cache.GetLiveCount(), 301u);
    // At most two thirds of the buckets may be live. For 301 entries that takes at least 452
    // buckets, as 452 * 2 / 3 is 301 in integer division, while 451 gives 300.
    EXPECT_GE(cache.GetBucketCount() * 2 / 3, cache.GetLiveCount());
    for (int i = 0; i < 300; ++i)
        EXPECT_TRUE(cache.Contains(klass, ("Missing" + std::to_string(i)).c_str())) << i;
    EXPECT_NE(cache.FindMethod(klass, "Update"), nullptr);
}

TEST_F(LazyScriptCacheTest, ChurnReusesErasedBucketsWithoutGrowing)
{
    ScriptingClassPtr klass = ScriptClass("BaseUpdate");
    for (int round = 0; round < 50; ++round)
    {
        // round * 10 + i runs from 0 to 499 without repeats, so each lookup inserts a new miss,
        // yet no more than 10 are live at once.
        for (int i = 0; i < 10; ++i)
            cache.FindMethod(klass, ("Churn" + std::to_string(round * 10 + i)).c_str());
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(cache.Erase(klass, ("Churn" + std::to_string(round * 10 + i)).c_str()));
    }
    EXPECT_EQ(cache.GetLiveCount(), 0u);
    EXPECT_EQ(cache.GetBucketCount(), LazyScriptCache::kInitialBucketCount) << "rebuilt in place, not grown";
    EXPECT_FALSE(cache.Erase(klass, "Churn0"));
    EXPECT_FALSE(cache.Contains(klass, "Churn499"));
}

TEST_F(LazyScriptCacheTest, TheProcessCacheIsClearedWithTheRuntimeStatics)
{
    ScriptingClassPtr klass = ScriptClass("BaseUpdate");
    EXPECT_NE(LazyScriptCacheFindMethod(klass, "Update"), nullptr);
    EXPECT_TRUE(GetLazyScriptCache().Contains(klass, "Update"));
    LazyScriptCacheClear();
    EXPECT_FALSE(GetLazyScriptCache().Contains(klass, "Update"));
    LazyScriptCacheFindMethod(klass, "Update");
    // MonoTest's TearDown releases the runtime statics, which clears it (checked by the next test's
    // memory baseline and LeakSanitizer).
}
} // namespace
