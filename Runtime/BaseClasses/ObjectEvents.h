#pragma once
// Object event lists: a singly linked list of (callback, user data) nodes hanging off an object,
// run by InvokeObjectEvent when the object becomes visible or invisible, is being destroyed, or
// when the animator sends it an event. Nodes come from one fixed-block pool ("EventManager") that
// is created on first use.
//
// Ownership: the list owns its nodes; a node is returned to the pool when its last reference goes
// (the list holds one, a running InvokeObjectEvent holds one more while it walks).
// Threads: a list is changed by its object's owner (main thread, or a thread holding the object
// table lock during deletion). A callback may add or remove nodes of the list being invoked, its
// own included; a removed node is not called afterwards and nodes added meanwhile are not called
// by the running walk. The pool itself is guarded, so lists of different objects may be changed
// from different threads.

#include <atomic>
#include <cstddef>
#include <cstdint>

class Object;

enum ObjectEventKind : int32_t
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventWillDestroy = 2,
    kObjectEventAnimator = 3,
};

using ObjectEventCallback = void (*)(void* userData, Object* sender, ObjectEventKind eventKind);

struct ObjectEventNode
{
    void* userData;
    ObjectEventNode* next;
    ObjectEventCallback callback;
    std::atomic<int32_t> referenceCount;
};

// The head of a list; null when empty.
using ObjectEventList = ObjectEventNode*;

// Pushes a node at the head. False (logged) when the callback is null or no node could be had.
bool CallbackListAdd(ObjectEventList& list, ObjectEventCallback callback, void* userData);
// Unlinks and releases the first node with this callback and user data; false when none.
bool CallbackListRemove(ObjectEventList& list, ObjectEventCallback callback, void* userData);
bool CallbackListContains(const ObjectEventList& list, ObjectEventCallback callback, void* userData);
// Runs every node of the list with (user data, sender, kind), removal-safe.
void CallbackListInvoke(ObjectEventList& list, Object* sender, ObjectEventKind eventKind);
// Releases every node and empties the list.
void CallbackListClear(ObjectEventList& list);
// Runs the object's own list.
void InvokeObjectEvent(Object* object, ObjectEventKind eventKind);

// Nodes currently taken from the pool (0 when the pool was never created). For tests and reports.
size_t GetObjectEventNodeCount();
