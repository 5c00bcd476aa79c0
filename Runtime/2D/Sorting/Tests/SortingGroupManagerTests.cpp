/*
 * Tests the sort key layout, the manager's lifetime hooks, the update and its queue order,
 * removal, and the renderer refresh. The fixture creates the manager through the runtime statics
 * and releases them after each test, so groups do not carry over. TestGroup appends its name to
 * g_Refreshed on each refresh, which makes both the order and the number of refreshes visible.
 * TestRenderer has no game object, so a search for its enclosing group finds none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
std::string g_Refreshed;

class TestGroup : public SortingGroup
{
public:
    TestGroup(const char* name, Vector3f position, int16_t layer, int16_t order)
        : m_Name(name), m_Position(position)
    {
        // Going through uint16_t stops a negative layer from sign-extending over the order bits:
        // layer -1 with order 0 packs to 0x0000FFFF.
        m_LayerAndOrder = uint32_t(uint16_t(layer)) | uint32_t(uint16_t(order)) << 16;
    }
    void RefreshSortingGroup() override { g_Refreshed += m_Name + " "; }
    Vector3f GetSortingWorldPosition() const override { return m_Position; }
    bool IsSortingGroupEnabledAndActive() const override { return enabled; }
    GameObject* GetSortingGroupParentObject() const override { return nullptr; }

    bool enabled = true;

private:
    std::string m_Name;
    Vector3f m_Position;
};

class TestRenderer : public SortingGroupMember
{
public:
    uint32_t GetSortingGroupIndex() const override { return index; }
    void SetSubElementSortingGroupIndices(uint32_t value) override
    {
        std::fill(subElements.begin(), subElements.end(), value);
    }
    GameObject* GetSortingGameObject() const override { return nullptr; }

    uint32_t index = kNoSortingGroup;
    // None of these equals kNoSortingGroup, so a reset shows.
    std::vector<uint32_t> subElements = {3, 4, 5};
};

class SortingGroupManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Refreshed.clear();
        InitializeRuntimeStatics();
        // Borrowed from the runtime statics; it dangles once ReleaseRuntimeStatics has run.
        manager = GetSortingGroupManagerPtr();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        ReleaseRuntimeStatics();
        // Swapping with a temporary gives up the string's heap buffer, which clear() would
        // normally keep.
        std::string().swap(g_Refreshed);
    }
    SortingGroupManager* manager = nullptr;
};

TEST(SortingGroupKeyTest, KeysOrderByLayerThenOrderAsSignedValues)
{
    // (layer 0, order -1) < (0, 0) < (1, -32768), and negative layers before positive ones.
    EXPECT_LT(SortingGroupSortKey(0, -1), SortingGroupSortKey(0, 0));
    EXPECT_LT(SortingGroupSortKey(0, 0), SortingGroupSortKey(1, -32768));
    // These keys are neighbours, 0x7FFFFFFF and 0x80000000: the highest order of one layer comes
    // just before the lowest order of the next.
    EXPECT_LT(SortingGroupSortKey(-1, 32767), SortingGroupSortKey(0, -32768));
    EXPECT_EQ(SortingGroupSortKey(0, 0), 0x80008000u);
    EXPECT_EQ(SortingGroupSortKey(-32768, -32768), 0u);
    EXPECT_EQ(SortingGroupSortKey(32767, 32767), 0xFFFFFFFFu);
    // The packed word is 0xFFFD0007, with layer 7 in the low half and order -3 in the high half.
    EXPECT_EQ(SortingGroupSortKeyFromPacked(uint32_t(uint16_t(-3)) << 16 | 7u), SortingGroupSortKey(7, -3));
}

TEST_F(SortingGroupManagerTest, TheManagerFillsItsPlayerLoopSlotWhileItLives)
{
    EXPECT_NE(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_SortingGroupsUpdate), nullptr);
    // TearDown releases the statics again, so this test relies on a second release being accepted.
    ReleaseRuntimeStatics();
    EXPECT_EQ(GetSortingGroupManagerPtr(), nullptr);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_SortingGroupsUpdate), nullptr);
    // Nor is it the entries' source any more: a copy is empty.
    dynamic_array<SortingGroupEntry> copy;
    // Starting with two elements shows that the copy clears the destination rather than leaving it
    // alone.
    copy.resize(2);
    CopySortingGroupEntries(copy);
    EXPECT_TRUE(copy.empty());
}

TEST_F(SortingGroupManagerTest, AnEmptyManagerUpdatesNothingAndCopiesNoEntries)
{
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_SortingGroupsUpdate)();
    dynamic_array<SortingGroupEntry> copy;
    copy.resize(4);
    manager->CopyEntries(copy);
    EXPECT_TRUE(copy.empty());
}

TEST_F(SortingGroupManagerTest, TopLevelGroupsGetTheirPositionAndKeyQueuedGroupsAreRefreshedOnce)
{
    TestGroup root("root", Vector3f(1, 2, 3), 2, -5);
    TestGroup nested("nested", Vector3f(9, 9, 9), 4, 4);
    TestGroup other("other", Vector3f(-1, 0, 0), -1, 0);
    manager->AddGroup(root);
    manager->AddGroup(nested);
    manager->AddGroup(other);
    // Makes nested a child of index 0, so GroupByIndex climbs from 1 to 0 to validate the chain,
    // yet queues nested itself.
    nested.m_ParentIndex = root.GetSortingGroupIndex();
    manager->GroupByIndex(nested.GetSortingGroupIndex());
    manager->GroupByIndex(other.GetSortingGroupIndex());
    manager->GroupByIndex(kNoSortingGroup);
    // With three groups registered, 17 is out of range and is ignored like the marker above.
    manager->GroupByIndex(17);
    EXPECT_TRUE(nested.m_Dirty);
    EXPECT_EQ(manager->GetUpdateListFront(), &other) << "the latest goes to the front";

    manager->Update();
    // The list is drained from the front, so the group queued last is refreshed first.
    EXPECT_EQ(g_Refreshed, "other nested ");
    dynamic_array<SortingGroupEntry> entries;
    manager->CopyEntries(entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].position.y, 2.0f);
    EXPECT_EQ(entries[0].sortKey, SortingGroupSortKey(2, -5));
    EXPECT_EQ(entries[2].sortKey, SortingGroupSortKey(-1, 0));
    // Had it been written, layer 4 and order 4 would give 0x80048004.
    EXPECT_EQ(entries[1].sortKey, 0u) << "a nested group's entry is left alone";

    // The manager is the source of the entries a render's shared scene copies.
    dynamic_array<SortingGroupEntry> shared;
    // Goes through the callback that the manager's constructor installed, not through the manager
    // directly.
    CopySortingGroupEntries(shared);
    ASSERT_EQ(shared.size(), 3u);
    EXPECT_EQ(shared[2].sortKey, entries[2].sortKey);

    manager->Update();
    EXPECT_EQ(g_Refreshed, "other nested ") << "nothing was queued again";
    // Root leaves index 0 and other moves there from 2, while nested stays at 1.
    manager->RemoveGroup(root);
    EXPECT_EQ(other.GetSortingGroupIndex(), 0u) << "the last group moves into the freed index";
    EXPECT_EQ(root.GetSortingGroupIndex(), kNoSortingGroup);
    manager->RemoveGroup(nested);
    manager->RemoveGroup(other);
    EXPECT_EQ(manager->GetGroupCount(), 0u);
}

TEST_F(SortingGroupManagerTest, ARendererOutsideEveryGroupClearsTheGroupOfItsSubElements)
{
    TestRenderer renderer;
    // With no index and no game object, the refresh takes the branch that resets the sub-elements.
    manager->RefreshRendererGroup(renderer);
    EXPECT_EQ(renderer.subElements, std::vector<uint32_t>(3, kNoSortingGroup));

    TestGroup group("group", Vector3f(), 0, 0);
    manager->AddGroup(group);
    renderer.index = group.GetSortingGroupIndex();
    // The value 1 is neither the group's index 0 nor the marker, so a write of either would show.
    renderer.subElements = {1, 1, 1};
    manager->RefreshRendererGroup(renderer);
    EXPECT_TRUE(group.m_Dirty);
    EXPECT_TRUE(manager->IsQueued(group));
    EXPECT_EQ(renderer.subElements, std::vector<uint32_t>(3, 1u))
        << "a renderer in a group keeps its indices";
    // The group lives on the stack and dies before TearDown, where the manager's destructor writes
    // to every group still registered.
    manager->RemoveGroup(group);
    EXPECT_EQ(manager->GetUpdateListFront(), nullptr) << "a removed group leaves the update list";
}
} // namespace
