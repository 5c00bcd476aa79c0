#pragma once
// User lists: two-way links between engine objects that must know their users (a controller and its
// animators, a motion and its states). A UserList holds any number of links; a UserListNode is the
// one-link end of a user that refers to exactly one list. Each link is recorded on both sides with the
// index of its partner's record, so either end unlinks in constant time (the last record moves into
// the freed slot and its partner is told the new index).
//
// Ownership: lists and nodes are members of their owner objects; destroying one must clear it first
// (the destructors do). Threads: main thread only.

#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct MessageIdentifier;
struct MessageData;
class UserListNode;

class UserList
{
public:
    struct Entry
    {
        void* peer = nullptr;   // a UserList, or a UserListNode when peerIndex is -1
        int32_t peerIndex = -1; // the matching record's index in the peer list
    };

    explicit UserList(Object* owner, MemLabelId label = kMemDynamicArray);
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;
    ~UserList();

    Object* GetOwner() const { return m_Owner; }
    size_t size() const { return m_Entries.size(); }
    const Entry& operator[](size_t index) const { return m_Entries[index]; }

private:
    friend class UserListNode;
    friend void UserListLink(UserList&, UserList&);
    friend void UserListClear(UserList&);
    friend void UserListSendMessage(UserList&, const MessageIdentifier&, MessageData&);
    friend void UserListNodeClear(UserListNode&);
    friend void UserListNodeSetTarget(UserListNode&, UserList&);

    bool Append(void* peer, int32_t peerIndex);
    void RemoveAt(int32_t index);

    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};

class UserListNode
{
public:
    explicit UserListNode(Object* owner) : m_Owner(owner) {}
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;
    ~UserListNode();

    Object* GetOwner() const { return m_Owner; }
    UserList* GetTarget() const { return m_Target; }
    int32_t GetIndex() const { return m_Index; }
    bool IsLinked() const { return m_Target != nullptr; }

private:
    friend class UserList;
    friend void UserListClear(UserList&);
    friend void UserListNodeClear(UserListNode&);
    friend void UserListNodeSetTarget(UserListNode&, UserList&);

    Object* m_Owner;
    UserList* m_Target = nullptr;
    int32_t m_Index = -1;
};

// Links two lists both ways; a list linked to itself is refused (logged).
void UserListLink(UserList& a, UserList& b);
// Unlinks the node from its target, if any, then links it into the list.
void UserListNodeSetTarget(UserListNode& node, UserList& list);
// Unlinks the node; nothing when it is not linked.
void UserListNodeClear(UserListNode& node);
// Unlinks every peer and frees the list's storage.
void UserListClear(UserList& list);
// Sends the message to the owner of every peer, from the last record to the first; peers that unlink
// themselves (or others) while notified neither stop the walk nor get the message twice.
void UserListSendMessage(UserList& list, const MessageIdentifier& message, MessageData& data);
