// The temporary target id pool: the constructor's own Take, repeatable sequences after Reset, and
// the list growing to the most targets taken and never shrinking.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"

namespace posttests
{
namespace
{
using Vantorel::Post::TargetIdPool;
using TargetIdPoolTest = PostUtilitiesTest;

// Builds the expected id independently of the pool, by joining the prefix and the decimal index
// and asking the engine for that name's id. Index 9 gives the prefix followed by 9, so an equal id
// means the pool used the same name.
std::int32_t IndexId(int index)
{
    return RazezAraruz::Shader::PropertyToID(
        scripting::StringNew((std::string(Vantorel::Post::kTargetIdPrefix) + std::to_string(index)).c_str()));
}

TEST_F(TargetIdPoolTest, TakesFollowTheIndexAfterEachReset)
{
    struct Case
    {
        const char* name;
        bool resetFirst;
        int takes;
        std::vector<int> indices;
    };
    // A new pool starts at index 1 because its constructor has already used index 0. Each row's
    // indices must hold at least as many entries as its takes, since the loop below indexes them
    // without a check.
    const Case cases[] = {
        {"a new pool's first Take is index 1", false, 2, {1, 2}},
        {"after Reset three Takes are 0, 1, 2", true, 3, {0, 1, 2}},
        {"one Take after Reset is index 0", true, 1, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TargetIdPool* pool = TargetIdPool::New();
        ASSERT_NE(pool, nullptr);
        if (c.resetFirst)
            pool->Reset();
        for (int i = 0; i < c.takes; ++i)
            EXPECT_EQ(pool->Take(), IndexId(c.indices[static_cast<std::size_t>(i)])) << "take " << i;
    }
}

TEST_F(TargetIdPoolTest, ASecondFrameRepeatsTheFirstAndTheListNeverShrinks)
{
    TargetIdPool* pool = TargetIdPool::New();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->ids->GetCount(), 1) << "the constructor's Take";
    pool->Reset();
    // Elements of a braced list are evaluated left to right, so these four Takes use indices 0 to
    // 3 in order. The list already holds index 0 and grows from one entry to four.
    const std::vector<std::int32_t> first = {pool->Take(), pool->Take(), pool->Take(), pool->Take()};
    EXPECT_EQ(pool->ids->GetCount(), 4);
    pool->Reset();
    const std::vector<std::int32_t> second = {pool->Take(), pool->Take(), pool->Take(), pool->Take()};
    EXPECT_EQ(second, first);
    EXPECT_EQ(pool->ids->GetCount(), 4);
    pool->Reset();
    pool->Take();
    EXPECT_EQ(pool->ids->GetCount(), 4) << "a shorter frame keeps the list";
    // A far index fills every index before it, each under its own name.
    EXPECT_EQ(pool->IdAt(9), IndexId(9));
    // Asserted rather than expected, because the loop below reads ten items.
    ASSERT_EQ(pool->ids->GetCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pool->ids->GetItem(i), IndexId(i)) << i;
}
} // namespace
} // namespace posttests
