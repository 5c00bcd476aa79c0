/*
 * Exercises the two-way links of UserList and UserListNode, first on bare lists with null owners,
 * then by sending a message to real components. ExpectConsistent checks that each record and its
 * partner still point at one another after records have moved. The message tests share a fixture
 * that builds the registry, the message handler and five ListUser objects. Their callback logs its
 * receivers in gNotified and unlinks nodes on request, so delivery order and the list left behind
 * can both be compared.
 */
#include "Runtime/Misc/UserList.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Tests/LogCapture.h"

namespace
{
// Checks both directions of every record of the list.
void ExpectConsistent(const UserList& list)
{
    // peerIndex decides how the untyped peer may be cast: -1 means a node, which stores list and
    // index itself; otherwise a list, whose record at that index must name this list and slot i.
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE(i);
        const UserList::Entry& entry = list[i];
        if (entry.peerIndex == -1)
        {
            const UserListNode* node = static_cast<const UserListNode*>(entry.peer);
            EXPECT_EQ(node->GetTarget(), &list);
            EXPECT_EQ(node->GetIndex(), int32_t(i));
        }
        else
        {
            const UserList* peer = static_cast<const UserList*>(entry.peer);
            // The cast turns a negative index into a huge value, so one check covers both ends of
            // the range. It has to be an ASSERT, as the next lines index the peer with it.
            ASSERT_LT(size_t(entry.peerIndex), peer->size());
            EXPECT_EQ((*peer)[entry.peerIndex].peer, &list);
            EXPECT_EQ((*peer)[entry.peerIndex].peerIndex, int32_t(i));
        }
    }
}
} // namespace

TEST(UserList, RelinkingANodeMovesIt)
{
    UserList a(nullptr);
    UserList b(nullptr);
    UserListNode node(nullptr);
    UserListNodeSetTarget(node, a);
    EXPECT_EQ(node.GetTarget(), &a);
    EXPECT_EQ(node.GetIndex(), 0);
    ASSERT_EQ(a.size(), 1u);

    // No explicit clear in between: setting a target removes the node's record from a before b
    // gets one.
    UserListNodeSetTarget(node, b);
    EXPECT_EQ(a.size(), 0u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].peer, &node);
    EXPECT_EQ(b[0].peerIndex, -1);
    EXPECT_EQ(node.GetTarget(), &b);

    UserListNodeClear(node);
    EXPECT_FALSE(node.IsLinked());
    EXPECT_EQ(node.GetIndex(), -1);
    EXPECT_EQ(b.size(), 0u);
    UserListNodeClear(node); // not linked: nothing
    EXPECT_EQ(node.GetIndex(), -1);
}

TEST(UserList, RemovingTheMiddleRecordMovesTheLastAndRepairsItsPartner)
{
    // Middle record removed through a node; the moved last record is a node, then a list.
    {
        SCOPED_TRACE("last is a node");
        UserList list(nullptr);
        UserListNode first(nullptr), middle(nullptr), last(nullptr);
        UserListNodeSetTarget(first, list);
        UserListNodeSetTarget(middle, list);
        UserListNodeSetTarget(last, list);
        UserListNodeClear(middle);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].peer, &last);
        EXPECT_EQ(last.GetIndex(), 1);
        ExpectConsistent(list);
    }
    {
        SCOPED_TRACE("last is a list");
        UserList list(nullptr);
        UserList other(nullptr);
        UserList peer(nullptr);
        UserListNode first(nullptr), middle(nullptr);
        UserListNodeSetTarget(first, list);
        UserListNodeSetTarget(middle, list);
        UserListNodeSetTarget(first, other); // other[0] = first; list keeps middle at 0
        UserListLink(other, peer);           // other[1] <-> peer[0]
        UserListNode tail(nullptr);
        UserListNodeSetTarget(tail, other); // other[2]
        UserListLink(peer, other);          // peer[1] <-> other[3]
        ASSERT_EQ(other.size(), 4u);
        UserListNodeClear(first); // other[0] removed: other[3] moves to 0
        ASSERT_EQ(other.size(), 3u);
        EXPECT_EQ(other[0].peer, &peer);
        // other[1] names peer too, so the check above cannot tell which link moved; peer[1]
        // changing from 3 to 0 shows it was the second one.
        EXPECT_EQ(peer[1].peerIndex, 0);
        ExpectConsistent(other);
        ExpectConsistent(peer);
        ExpectConsistent(list);
    }
}

TEST(UserList, ClearingUnlinksNodesAndRemovesPartnerRecords)
{
    UserList list(nullptr);
    UserList other(nullptr);
    UserList third(nullptr);
    UserListNode node(nullptr);
    UserListLink(third, other); // other[0] is third's; it moves when the middle goes
    UserListNodeSetTarget(node, list);
    UserListLink(list, other);
    UserListLink(other, third);
    ASSERT_EQ(other.size(), 3u);

    // list[1] goes first: other loses slot 1, its record 2 moves there and third[1] changes its
    // index from 2 to 1. Then list[0] goes and node is reset.
    UserListClear(list);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(node.IsLinked());
    EXPECT_EQ(node.GetIndex(), -1);
    EXPECT_EQ(other.size(), 2u);
    for (size_t i = 0; i < other.size(); ++i)
        EXPECT_EQ(other[i].peer, &third);
    ExpectConsistent(other);
    ExpectConsistent(third);
}

TEST(UserList, DestroyingEitherEndUnlinks)
{
    UserList list(nullptr);
    {
        // Locals die in reverse order, so peer takes list[1] away first and node then list[0];
        // list outlives both.
        UserListNode node(nullptr);
        UserListNodeSetTarget(node, list);
        UserList peer(nullptr);
        UserListLink(list, peer);
        EXPECT_EQ(list.size(), 2u);
    }
    EXPECT_EQ(list.size(), 0u);
    UserListNode node(nullptr);
    {
        UserList target(nullptr);
        UserListNodeSetTarget(node, target);
    }
    EXPECT_FALSE(node.IsLinked());

    LogCapture capture;
    UserListLink(list, list);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(capture.Count("linked to itself"), 1u);
}

namespace
{
// Component with both kinds of link end. Each is given this as owner, which is how a message sent
// through a list gets back to the component.
class ListUser : public Component
{
    DECLARE_OBJECT_CLASS(ListUser, Component)
public:
    ListUser(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    UserListNode m_Node{this};
    UserList m_Users{this};
    bool m_UnlinkWhenNotified = false;
    // Borrowed pointer to another user's node, cleared in the same callback; the node must still
    // exist when the message arrives.
    UserListNode* m_AlsoUnlink = nullptr;
};

IMPLEMENT_OBJECT_CLASS(ListUser, 9431, "", kObjectClassNone)

MessageIdentifier gUsedAssetChanged;
// Receivers in order of delivery, repeats included. It outlives the fixture, so SetUp has to empty
// it for each test.
std::vector<Object*> gNotified;

void OnUsedAssetChanged(Object* receiver, int32_t, MessageData&)
{
    gNotified.push_back(receiver);
    ListUser* user = static_cast<ListUser*>(receiver);
    if (user->m_UnlinkWhenNotified)
        UserListNodeClear(user->m_Node);
    if (user->m_AlsoUnlink != nullptr)
        UserListNodeClear(*user->m_AlsoUnlink);
}

class UserListMessageTest : public ::testing::Test
{
protected:
    // The users are created last, once their type is registered and the callbacks are resolved. A
    // failing ASSERT leaves SetUp at once; gtest then skips the test body but still runs TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(ListUser::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        gUsedAssetChanged.messageName = "OnUsedAssetChanged";
        messages.push_back(&gUsedAssetChanged);
        GetMessageHandler().Initialize(Object::GetClassRuntimeType(), messages);
        GetMessageHandler().RegisterCallback(ListUser::GetClassRuntimeType(), gUsedAssetChanged,
                                             &OnUsedAssetChanged, nullptr);
        GetMessageHandler().Resolve();
        gNotified.clear();
        for (ListUser*& user : users)
            user = static_cast<ListUser*>(ProduceObjectFromType(nullptr, ListUser::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
    }
    void TearDown() override
    {
        // The lists under test are locals of the test body and already destroyed here, so their
        // destructors have unlinked the users' nodes.
        for (ListUser* user : users)
            DeleteObjectInternal(user);
        std::vector<Object*>().swap(gNotified);
        CleanupMessageHandler(GetMessageHandler());
        CallRuntimeTypeCleanups();
        // EXPECT rather than ASSERT, so a leaked object is reported and the tables are still
        // destroyed.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
    }

    dynamic_array<MessageIdentifier*> messages{kMemTempAlloc};
    ListUser* users[5] = {};
};
} // namespace

TEST_F(UserListMessageTest, EveryUserIsToldOnceFromTheLastToTheFirst)
{
    UserList asset(nullptr);
    for (int i = 0; i < 4; ++i)
        UserListNodeSetTarget(users[i]->m_Node, asset);
    UserListLink(asset, users[4]->m_Users);
    MessageData data;
    UserListSendMessage(asset, gUsedAssetChanged, data);
    EXPECT_EQ(gNotified, (std::vector<Object*>{users[4], users[3], users[2], users[1], users[0]}));
}

TEST_F(UserListMessageTest, UsersUnlinkingThemselvesWhileNotifiedDoNotStopTheOthers)
{
    UserList asset(nullptr);
    for (int i = 0; i < 5; ++i)
        UserListNodeSetTarget(users[i]->m_Node, asset);
    users[4]->m_UnlinkWhenNotified = true; // the last: nothing moves
    users[2]->m_UnlinkWhenNotified = true; // the middle: the last record moves into its slot
    // When this one unlinks, users[3] sits last in slot 2 and moves to slot 0, leaving users[3]
    // and users[1]. The walk is at position 0 and ends, so users[3] is not told again.
    users[0]->m_UnlinkWhenNotified = true;
    MessageData data;
    UserListSendMessage(asset, gUsedAssetChanged, data);
    EXPECT_EQ(gNotified, (std::vector<Object*>{users[4], users[3], users[2], users[1], users[0]}));
    ASSERT_EQ(asset.size(), 2u);
    EXPECT_FALSE(users[0]->m_Node.IsLinked());
    EXPECT_FALSE(users[2]->m_Node.IsLinked());
    EXPECT_FALSE(users[4]->m_Node.IsLinked());
    ExpectConsistent(asset);
}

TEST_F(UserListMessageTest, AUserUnlinkingSeveralWhileNotifiedStaysInRange)
{
    UserList asset(nullptr);
    for (int i = 0; i < 5; ++i)
        UserListNodeSetTarget(users[i]->m_Node, asset);
    // The last user unlinks itself and two others: the walk continues inside the shrunk list.
    users[4]->m_UnlinkWhenNotified = true;
    // After both clears 3 of 5 records remain, so the walk goes from position 4 to min(3, 4) - 1 =
    // 2: users[3] is never told and users[2] is next.
    users[4]->m_AlsoUnlink = &users[3]->m_Node;
    // Unlinking from slot 1 moves users[2] there; the walk goes on at 0, so users[2] is not told
    // again.
    users[1]->m_UnlinkWhenNotified = true;
    MessageData data;
    UserListSendMessage(asset, gUsedAssetChanged, data);
    EXPECT_EQ(gNotified, (std::vector<Object*>{users[4], users[2], users[1], users[0]}));
    EXPECT_EQ(asset.size(), 2u);
    ExpectConsistent(asset);
}
