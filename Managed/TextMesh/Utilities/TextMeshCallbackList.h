#pragma once
// TMP_CallbackList<Args...>: the callbacks of one event channel of the text package, kept in
// insertion order in a doubly linked list with a map from callback to its node, so adding and
// removing take constant time. Adding a registered callback, or removing an absent one, changes
// nothing.
//
// Call walks the live list and reads the next node only after each callback returns: a callback
// added during the walk is appended and runs in the same walk, one removed before its turn does not
// run, and a callback that removes itself ends the walk (those after it run in the next Call).
// Nested Calls on the same list each keep their own place.
//
// Callbacks are plain functions: the channels pass fixed handlers. The list is a native object
// owned by the static channel that holds it.
//
// Threads: main thread only.

#include <unordered_map>

namespace TextMesh
{
template <class... Args>
class TMP_CallbackList
{
public:
    using Callback = void (*)(Args...);

    TMP_CallbackList() = default;
    TMP_CallbackList(const TMP_CallbackList&) = delete;
    TMP_CallbackList& operator=(const TMP_CallbackList&) = delete;
    ~TMP_CallbackList()
    {
        while (m_First != nullptr)
        {
            Node* next = m_First->next;
            delete m_First;
            m_First = next;
        }
    }

    void Add(Callback callback)
    {
        if (callback == nullptr || m_Lookup.contains(callback))
            return;
        Node* node = new Node{callback, m_Last, nullptr};
        if (m_Last != nullptr)
            m_Last->next = node;
        else
            m_First = node;
        m_Last = node;
        m_Lookup.emplace(callback, node);
    }

    void Remove(Callback callback)
    {
        const auto found = m_Lookup.find(callback);
        if (found == m_Lookup.end())
            return;
        Node* node = found->second;
        m_Lookup.erase(found);
        for (Walk* walk = m_Walks; walk != nullptr; walk = walk->outer)
        {
            if (walk->current == node)
                walk->current = nullptr; // the running callback went: that walk ends
        }
        (node->previous != nullptr ? node->previous->next : m_First) = node->next;
        (node->next != nullptr ? node->next->previous : m_Last) = node->previous;
        delete node;
    }

    void Call(Args... args)
    {
        Walk walk{m_First, m_Walks};
        m_Walks = &walk;
        // Restored however the walk ends, a raised error included.
        struct Restore
        {
            Walk*& walks;
            Walk* outer;
            ~Restore() { walks = outer; }
        } restore{m_Walks, walk.outer};
        while (walk.current != nullptr)
        {
            walk.current->callback(args...);
            if (walk.current != nullptr)
                walk.current = walk.current->next;
        }
    }

    bool Contains(Callback callback) const { return m_Lookup.contains(callback); }
    int Count() const { return static_cast<int>(m_Lookup.size()); }

private:
    struct Node
    {
        Callback callback;
        Node* previous;
        Node* next;
    };
    // One running Call: the node whose callback runs now (null once it is removed).
    struct Walk
    {
        Node* current;
        Walk* outer;
    };

    Node* m_First = nullptr;
    Node* m_Last = nullptr;
    std::unordered_map<Callback, Node*> m_Lookup;
    Walk* m_Walks = nullptr;
};
} // namespace TextMesh
