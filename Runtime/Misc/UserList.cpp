/*
 * Keeps a link between lists as two records holding one another's index, and a node's link as one
 * record plus the node's own target and index. New records go at the end, and a removal either
 * pops the last record or fills the gap with it, so slots stay contiguous. Sending walks backwards
 * because callbacks may change the list.
 */
#include "Runtime/Misc/UserList.h"

#include <algorithm>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"

UserList::UserList(Object* owner, MemLabelId label) : m_Owner(owner), m_Entries(label) {}

UserList::~UserList()
{
    UserListClear(*this);
}

UserListNode::~UserListNode()
{
    UserListNodeClear(*this);
}

bool UserList::Append(void* peer, int32_t peerIndex)
{
    // Doubling from 1, as the links are added one at a time.
    if (m_Entries.size() == m_Entries.capacity() &&
        !m_Entries.reserve(std::max<size_t>(1, m_Entries.capacity() * 2)))
        return false;
    return m_Entries.push_back(Entry{peer, peerIndex});
}

// Drops this side only; the caller resets or removes the partner. Removing 1 of 3 copies record 2
// into slot 1 and tells that record's partner 1.
void UserList::RemoveAt(int32_t index)
{
    const int32_t last = int32_t(m_Entries.size()) - 1;
    if (index < 0 || index > last)
        return;
    if (index != last)
    {
        const Entry moved = m_Entries[last];
        m_Entries[index] = moved;
        if (moved.peerIndex == -1)
            static_cast<UserListNode*>(moved.peer)->m_Index = index;
        else
            static_cast<UserList*>(moved.peer)->m_Entries[moved.peerIndex].peerIndex = index;
    }
    m_Entries.pop_back();
}

void UserListLink(UserList& a, UserList& b)
{
    const int32_t aIndex = int32_t(a.m_Entries.size());
    const int32_t bIndex = int32_t(b.m_Entries.size());
    if (&a == &b)
    {
        ErrorString("UserListLink: a list cannot be linked to itself");
        return;
    }
    if (!a.Append(&b, bIndex))
        return;
    // If b cannot grow, a's new record is taken back, as its index would name a record b does not
    // have.
    if (!b.Append(&a, aIndex))
        a.m_Entries.pop_back();
}

void UserListNodeSetTarget(UserListNode& node, UserList& list)
{
    UserListNodeClear(node);
    // Read after the clear, which may shrink this same list: with 3 records and the node at 0, the
    // new index is 2, not 3.
    const int32_t index = int32_t(list.m_Entries.size());
    if (!list.Append(&node, -1))
        return;
    node.m_Target = &list;
    node.m_Index = index;
}

void UserListNodeClear(UserListNode& node)
{
    if (node.m_Target != nullptr)
        node.m_Target->RemoveAt(node.m_Index);
    node.m_Target = nullptr;
    node.m_Index = -1;
}

void UserListClear(UserList& list)
{
    // Each step removes the last record here and its partner there, so the other side stays consistent.
    while (!list.m_Entries.empty())
    {
        const int32_t last = int32_t(list.m_Entries.size()) - 1;
        const UserList::Entry entry = list.m_Entries[last];
        if (entry.peerIndex == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.peer);
            // Reset directly: UserListNodeClear would remove the record here, and the pop below
            // would then take a second one.
            node->m_Target = nullptr;
            node->m_Index = -1;
        }
        else
            static_cast<UserList*>(entry.peer)->RemoveAt(entry.peerIndex);
        list.m_Entries.pop_back();
    }
    list.m_Entries.clear();
}

void UserListSendMessage(UserList& list, const MessageIdentifier& message, MessageData& data)
{
    int32_t position = int32_t(list.m_Entries.size()) - 1;
    while (position >= 0)
    {
        const UserList::Entry& entry = list.m_Entries[position];
        Object* owner = entry.peerIndex == -1 ? static_cast<UserListNode*>(entry.peer)->GetOwner()
                                              : static_cast<UserList*>(entry.peer)->GetOwner();
        // The callback may change the list, so entry must not be used past this call.
        ComponentSendMessageToSelf(owner, message, data);
        // With 3 records left at position 4 this gives 2, still in range.
        position = std::min(int32_t(list.m_Entries.size()), position) - 1;
    }
}
