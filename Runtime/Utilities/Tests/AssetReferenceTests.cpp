#include <gtest/gtest.h>

#include <utility>

#include "Runtime/Utilities/AssetReference.h"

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
    same = other;
    EXPECT_EQ(Count(7), 0);
    EXPECT_EQ(Count(8), 3);
    EXPECT_EQ(Count(0), 0) << "the empty identifier is never counted";
}
