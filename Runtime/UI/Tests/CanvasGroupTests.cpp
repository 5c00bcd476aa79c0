// The native canvas group: the alpha clamp, notifications only for changes, the stored form, the
// group alpha walk (disabled groups, ignore-parent-groups, the stop transform) and the notification
// a re-parent sends.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// Fixture that builds small hierarchies of game objects and attaches canvas groups to them.
// GetNotificationCount is static, so one counter serves all groups and set-up steps may move it
// too. The tests therefore read it just before a step and check the difference, not an absolute
// value.
class CanvasGroupTest : public enginetests::EngineTest
{
protected:
    // Gives back null when the object could not be made, so callers assert on the result before
    // using it. Without a parent the node stays where NewGameObject put it.
    GameObject* Node(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = NewGameObject(name);
        if (gameObject != nullptr && parent != nullptr)
            TransformSetParent(TransformOf(*gameObject), &TransformOf(*parent),
                               TransformSetParentMode::kWorldPositionStays);
        return gameObject;
    }
    static Transform& TransformOf(GameObject& gameObject)
    {
        return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
    }
    // A failed add is recorded with the engine's error text but does not stop the test, so callers
    // still have to assert on the returned pointer. The alpha goes through the setter, which can
    // itself notify, so a baseline count belongs after this call.
    static UI::CanvasGroup* AddGroup(GameObject& gameObject, float alpha)
    {
        core::string error;
        auto* group = static_cast<UI::CanvasGroup*>(
            AddComponent(gameObject, UI::CanvasGroup::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(group, nullptr) << error.c_str();
        if (group != nullptr)
            group->SetAlpha(alpha);
        return group;
    }
};

TEST_F(CanvasGroupTest, AlphaIsClampedAndOnlyAChangeNotifies)
{
    GameObject* panel = Node("Panel");
    ASSERT_NE(panel, nullptr);
    UI::CanvasGroup* group = AddGroup(*panel, 1.0f);
    ASSERT_NE(group, nullptr);
    struct Case
    {
        float set, stored;
        bool notifies;
    };
    // The rows depend on their order, as each starts from the alpha the previous one left. From
    // 1.0, setting 1.5 clamps back to 1.0 and is no change, while -0.2 stores 0.0 and notifies.
    // The NaN row follows 0.25 so that its stored 0.0 counts as a change.
    const Case cases[] = {
        {1.5f, 1.0f, false},  {-0.2f, 0.0f, true},   {0.0f, 0.0f, false},
        {0.25f, 0.25f, true}, {0.25f, 0.25f, false}, {std::numeric_limits<float>::quiet_NaN(), 0.0f, true},
        {2.0f, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        const uint64_t before = UI::CanvasGroup::GetNotificationCount();
        group->SetAlpha(c.set);
        EXPECT_EQ(group->GetAlpha(), c.stored) << c.set;
        EXPECT_EQ(UI::CanvasGroup::GetNotificationCount() - before, c.notifies ? 1u : 0u) << c.set;
    }

    // The flags notify on a change only, and nothing while the group is disabled.
    uint64_t before = UI::CanvasGroup::GetNotificationCount();
    // A new group is expected to have both flags on already, so setting them to true must leave
    // the count alone.
    group->SetInteractable(true);
    group->SetBlocksRaycasts(true);
    EXPECT_EQ(UI::CanvasGroup::GetNotificationCount(), before);
    // Each flag reports its own change, hence two notifications.
    group->SetInteractable(false);
    group->SetBlocksRaycasts(false);
    EXPECT_EQ(UI::CanvasGroup::GetNotificationCount(), before + 2);
    group->SetEnabled(false);
    // The baseline is read again because disabling the group may itself count.
    before = UI::CanvasGroup::GetNotificationCount();
    group->SetAlpha(0.5f);
    EXPECT_EQ(group->GetAlpha(), 0.5f);
    EXPECT_EQ(UI::CanvasGroup::GetNotificationCount(), before);
}

TEST_F(CanvasGroupTest, StoredFormRoundTripsAndClampsWhatItReads)
{
    GameObject* panel = Node("Panel");
    ASSERT_NE(panel, nullptr);
    // 0.75 has an exact binary form, so the equality checks and the byte search below can compare
    // it without a tolerance.
    UI::CanvasGroup* source = AddGroup(*panel, 0.75f);
    ASSERT_NE(source, nullptr);
    source->SetInteractable(false);
    source->SetIgnoreParentGroupsForData(true);

    TypeTree tree;
    BuildObjectTypeTree(*source, tree, kTransferCopyState);
    std::vector<std::string> fields;
    TypeTreeIterator root(&tree, 0);
    // Visits only the direct children of the root, in stored order, and joins name, type and the
    // low byte of the meta flag into one string. A reordered, renamed or retyped field therefore
    // shows up as a plain text difference.
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + " " + it.Type() + " " +
                         std::to_string(it.GetNode().m_MetaFlag & 0xFFu));
    EXPECT_EQ(fields,
              (std::vector<std::string>{"m_Enabled UInt8 1", "m_Alpha float 4", "m_Interactable bool 1",
                                        "m_BlocksRaycasts bool 1", "m_IgnoreParentGroups bool 1"}));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kTransferCopyState));
    GameObject* other = Node("Other");
    // The copy starts with alpha 1.0 and without the source's flag changes, so the values checked
    // below must come from the read.
    UI::CanvasGroup* copy = AddGroup(*other, 1.0f);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, kTransferCopyState));
    EXPECT_EQ(copy->GetAlpha(), 0.75f);
    EXPECT_FALSE(copy->GetInteractable());
    EXPECT_TRUE(copy->GetBlocksRaycasts());
    EXPECT_TRUE(copy->GetIgnoreParentGroups());

    // An alpha outside 0..1 in stored data is clamped by the consistency check.
    const float stored = 3.0f;
    bool patched = false;
    // Tries every byte offset, so the test needs no knowledge of where the alpha lies. The bound
    // is written as a sum because size() minus four would wrap around for a buffer shorter than a
    // float, and memcpy allows reads at unaligned offsets.
    for (size_t i = 0; i + sizeof(float) <= bytes.size(); ++i)
    {
        float value;
        std::memcpy(&value, bytes.data() + i, sizeof(value));
        if (value == 0.75f)
        {
            std::memcpy(bytes.data() + i, &stored, sizeof(stored));
            patched = true;
            break;
        }
    }
    // Without a patched value the next read would just bring back 0.75 and say nothing about the
    // clamp.
    ASSERT_TRUE(patched);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, kTransferCopyState));
    copy->CheckConsistency();
    EXPECT_EQ(copy->GetAlpha(), 1.0f);
}

TEST_F(CanvasGroupTest, GroupAlphaMultipliesUpToTheStopOrAnIgnoringGroup)
{
    GameObject* canvas = Node("Canvas");
    GameObject* outer = Node("Outer", canvas);
    GameObject* inner = Node("Inner", outer);
    GameObject* leaf = Node("Leaf", inner);
    ASSERT_NE(leaf, nullptr);
    UI::CanvasGroup* canvasGroup = AddGroup(*canvas, 0.5f);
    UI::CanvasGroup* outerGroup = AddGroup(*outer, 0.5f);
    UI::CanvasGroup* innerGroup = AddGroup(*inner, 0.8f);
    ASSERT_TRUE(canvasGroup && outerGroup && innerGroup);
    Transform& leafT = TransformOf(*leaf);
    Transform& canvasT = TransformOf(*canvas);

    // With no stop the walk takes in all three groups: 1.0 * 0.8 * 0.5 * 0.5 = 0.2. The leaf has
    // no group and leaves the product as it is.
    EXPECT_FLOAT_EQ(UI::CanvasGroupAlphaBetween(&leafT, nullptr, 1.0f), 0.2f);
    EXPECT_FLOAT_EQ(UI::CanvasGroupAlphaBetween(&leafT, &canvasT, 1.0f), 0.4f) << "the stop is left out";
    // The last argument is a starting factor: 0.5 * 0.8 * 0.5 = 0.2, with the canvas still left
    // out.
    EXPECT_FLOAT_EQ(UI::CanvasGroupAlphaBetween(&leafT, &canvasT, 0.5f), 0.2f);

    outerGroup->SetEnabled(false);
    EXPECT_FLOAT_EQ(UI::CanvasGroupAlphaBetween(&leafT, &canvasT, 1.0f), 0.8f)
        << "a disabled group adds nothing";
    outerGroup->SetEnabled(true);

    innerGroup->SetIgnoreParentGroupsForData(true);
    // The ignoring group's own 0.8 still counts. The outer group, the canvas group and the
    // incoming 0.5 are all dropped, otherwise the result would be 0.1.
    EXPECT_FLOAT_EQ(UI::CanvasGroupAlphaBetween(&leafT, nullptr, 0.5f), 0.8f)
        << "ignore-parent-groups ends the walk without the incoming alpha";
}

TEST_F(CanvasGroupTest, AwakeNotifiesUnlessTheModeCarriesBits1And4)
{
    GameObject* panel = Node("Panel");
    ASSERT_NE(panel, nullptr);
    UI::CanvasGroup* group = AddGroup(*panel, 0.5f);
    ASSERT_NE(group, nullptr);
    struct Case
    {
        int32_t mode;
        uint64_t notifications;
    };
    // 5 is 4 + 1 and 7 is 4 + 2 + 1, so both carry bits 1 and 4, and the extra bit in 7 makes no
    // difference. They are given as plain numbers and cast at the call.
    const Case cases[] = {
        {kAwakeAfterLoading, 1}, {kAwakeFromCode, 1}, {kAwakeAfterAddOrClone, 1}, {5, 0}, {7, 0}};
    for (const Case& c : cases)
    {
        const uint64_t before = UI::CanvasGroup::GetNotificationCount();
        group->AwakeFromLoad(static_cast<AwakeFromLoadMode>(c.mode));
        EXPECT_EQ(UI::CanvasGroup::GetNotificationCount() - before, c.notifications) << c.mode;
    }
}

TEST_F(CanvasGroupTest, ReparentingUnderAGroupNotifies)
{
    GameObject* panel = Node("Panel");
    GameObject* child = Node("Child");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(AddGroup(*panel, 0.5f), nullptr);
    // Taken after the group is added, so only the re-parenting can raise the count. The child has
    // no group of its own.
    const uint64_t before = UI::CanvasGroup::GetNotificationCount();
    TransformSetParent(TransformOf(*child), &TransformOf(*panel),
                       TransformSetParentMode::kWorldPositionStays);
    // Asks for at least one notification, as the exact number sent by a re-parent is not part of
    // what is tested.
    EXPECT_GT(UI::CanvasGroup::GetNotificationCount(), before);
}
} // namespace
