#pragma once
// A behaviour's list of running coroutines: the intrusive links each Coroutine record carries and the
// list head a MonoBehaviour holds by value. Apart from Coroutine.h so that the behaviour's header
// needs no more than this; the records themselves, and what runs them, are Coroutine.h's.
//
// Threads: main thread only, like the coroutines.

struct Coroutine;

// Links of one record in its behaviour's list; both null while unlinked.
struct CoroutineListNode
{
    CoroutineListNode* m_ListPrev = nullptr;
    CoroutineListNode* m_ListNext = nullptr;

    bool IsInList() const { return m_ListNext != nullptr; }
};

// The behaviour's list head: circular with a sentinel, so an empty list links to itself.
// Not copyable: the records point at the head.
class CoroutineList
{
public:
    CoroutineList()
    {
        m_Root.m_ListPrev = &m_Root;
        m_Root.m_ListNext = &m_Root;
    }
    CoroutineList(const CoroutineList&) = delete;
    CoroutineList& operator=(const CoroutineList&) = delete;

    bool IsEmpty() const { return m_Root.m_ListNext == &m_Root; }
    // The oldest record, or null.
    Coroutine* Front() const;
    // Appends an unlinked record at the end.
    void PushBack(Coroutine& coroutine);
    // Unlinks a linked record; an unlinked one is left alone.
    static void Unlink(Coroutine& coroutine);

    // Iteration from the oldest record.
    const CoroutineListNode* Root() const { return &m_Root; }

private:
    CoroutineListNode m_Root;
};
