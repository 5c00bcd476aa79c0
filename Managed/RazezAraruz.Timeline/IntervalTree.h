#pragma once
// IntervalTree<T>: the centred interval tree the sequence player finds its runtime items in. Entries
// are added in any order and never removed; the tree is built on the first query after an add. Each
// node keeps the entries that contain its centre, the entries ending before it go to the left
// subtree and those starting after it to the right one. Intervals are [intervalStart, intervalEnd) in
// 64-bit ticks; a query reports each covering entry after writing the query's tag into its
// intervalBit, so the caller can tell entries hit this frame from entries hit before without
// clearing anything.
//
// T is a managed class implementing IInterval: get_intervalStart(), get_intervalEnd() (std::int64_t)
// and set_intervalBit(std::int32_t), which the tree calls on T directly (IntervalEntry checks that T
// has them). One body serves every T (the runtime items and the tests' own).
// Results are appended, never cleared; their order is the node order from the root down and, within
// a node, the order of adding. The same entry added twice is reported twice.
//
// Threads: main thread only; a query may rebuild the tree.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Timeline
{
// The interface of an interval tree's entries.
struct IInterval : scripting::Object
{
    SCRIPTING_OBJECT(IInterval, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/IInterval.members.inc"
};

// A C++ type whose objects serve as entries: IInterval's operations as members of T.
template <class T>
concept IntervalEntry = std::is_base_of_v<scripting::Object, T> &&
    std::same_as<decltype(std::declval<T&>().get_intervalStart()), std::int64_t> &&
    std::same_as<decltype(std::declval<T&>().get_intervalEnd()), std::int64_t> &&
    requires(T& entry, std::int32_t tag)
{
    entry.set_intervalBit(tag);
};

struct IntervalTreeDefinition : scripting::Object
{
    SCRIPTING_OBJECT(IntervalTreeDefinition, scripting::Object)
};
struct IntervalTreeNodeDefinition : scripting::Object
{
    SCRIPTING_OBJECT(IntervalTreeNodeDefinition, scripting::Object)
};

template <IntervalEntry T>
struct IntervalTreeNode : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(IntervalTreeNode, scripting::Object, IntervalTreeNodeDefinition)

    using EntryList = scripting::List<T*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/IntervalTreeNode.members.inc"

    // A node over the entries; a null entry raises NullReferenceException.
    static IntervalTreeNode* New(EntryList* entries)
    {
        auto* node = static_cast<IntervalTreeNode*>(scripting::ObjectNew(ManagedClass()));
        if (node == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        const std::int32_t count = entries->GetCount();
        if (count == 0)
            return node;

        std::int64_t min = std::numeric_limits<std::int64_t>::max();
        std::int64_t max = std::numeric_limits<std::int64_t>::min();
        for (std::int32_t i = 0; i < count; ++i)
        {
            T* entry = entries->Data()[i];
            if (entry == nullptr)
                scripting::RaiseNullReference();
            min = std::min(min, entry->get_intervalStart());
            max = std::max(max, entry->get_intervalEnd());
        }
        // The halves are summed apart so that no pair of 64-bit bounds overflows; the result is the
        // sum divided by two truncated toward zero, as the plain formula gives when it does not wrap.
        node->m_Center = MidPoint(min, max);

        EntryList* own = EntryList::New();
        EntryList* left = EntryList::New();
        EntryList* right = EntryList::New();
        for (std::int32_t i = 0; i < count; ++i)
        {
            T* entry = entries->Data()[i];
            if (entry->get_intervalEnd() < node->m_Center)
                left->Add(entry);
            else if (node->m_Center < entry->get_intervalStart())
                right->Add(entry);
            else
                own->Add(entry);
        }
        node->m_Items = own->GetCount() != 0 ? own : nullptr;
        if (left->GetCount() != 0)
            node->m_Left = New(left);
        if (right->GetCount() != 0)
            node->m_Right = New(right);
        return node;
    }

    // (a + b) / 2 truncated toward zero, exact for every pair of 64-bit values.
    static std::int64_t MidPoint(std::int64_t a, std::int64_t b)
    {
        const __int128 sum = static_cast<__int128>(a) + static_cast<__int128>(b);
        return static_cast<std::int64_t>(sum / 2);
    }

    // Reports the covering entries of this node and of the one subtree on the value's side; a null
    // result list raises NullReferenceException at the first match.
    void Query(std::int64_t value, std::int32_t tag, EntryList* results)
    {
        IntervalTreeNode* node = this;
        while (node != nullptr)
        {
            // A node's entries contain its centre, so on the left of it the entries that miss are
            // those starting later and on the right those ending earlier: the bound that rejects
            // them is read first (the same test, one read fewer for most misses).
            const bool left = value < node->m_Center;
            if (node->m_Items != nullptr)
                for (std::int32_t i = 0; i < node->m_Items->GetCount(); ++i)
                {
                    T* entry = node->m_Items->Data()[i];
                    const bool covers =
                        left ? entry->get_intervalStart() <= value && value < entry->get_intervalEnd()
                             : value < entry->get_intervalEnd() && entry->get_intervalStart() <= value;
                    if (covers)
                    {
                        entry->set_intervalBit(tag);
                        if (results == nullptr)
                            scripting::RaiseNullReference();
                        results->Add(entry);
                    }
                }
            if (left)
                node = node->m_Left;
            else if (node->m_Center < value)
                node = node->m_Right;
            else
                node = nullptr;
        }
    }

    static void Describe(scripting::ClassBuilder<IntervalTreeNode>& builder)
    {
        builder.GenericArguments({T::ManagedClass()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/IntervalTreeNode.members.inc"
    }
};

template <IntervalEntry T>
struct IntervalTree : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(IntervalTree, scripting::Object, IntervalTreeDefinition)

    using EntryList = scripting::List<T*>;
    using Node = IntervalTreeNode<T>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/IntervalTree.members.inc"

    static IntervalTree* New()
    {
        auto* tree = static_cast<IntervalTree*>(scripting::ObjectNew(ManagedClass()));
        if (tree == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        tree->m_Entries = EntryList::New();
        tree->m_Dirty = true;
        return tree;
    }

    void Add(T* entry)
    {
        m_Entries->Add(entry);
        m_Dirty = true;
    }

    void IntersectsWith(std::int64_t value, std::int32_t tag, EntryList* results)
    {
        if (m_Dirty)
        {
            m_Root = Node::New(m_Entries);
            m_Dirty = false;
        }
        m_Root->Query(value, tag, results);
    }

    static void Describe(scripting::ClassBuilder<IntervalTree>& builder)
    {
        builder.GenericArguments({T::ManagedClass()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/IntervalTree.members.inc"
    }
};

template <IntervalEntry T>
scripting::ClassRecord* IntervalTreeNode<T>::ManagedClass()
{
    static scripting::ClassRecord* const record =
        scripting::ClassBuilder<IntervalTreeNode>::RegisterObjectClass(
            kTimelineNamespace, "IntervalTreeNode`1", kTimelineFileName, nullptr,
            scripting::ClassKind::kClass,
            &scripting::ClassBuilder<IntervalTreeNode>::template DescribeThunk<&IntervalTreeNode::Describe>);
    return record;
}

template <IntervalEntry T>
scripting::ClassRecord* IntervalTree<T>::ManagedClass()
{
    static scripting::ClassRecord* const record = scripting::ClassBuilder<IntervalTree>::RegisterObjectClass(
        kTimelineNamespace, "IntervalTree`1", kTimelineFileName, nullptr, scripting::ClassKind::kClass,
        &scripting::ClassBuilder<IntervalTree>::template DescribeThunk<&IntervalTree::Describe>);
    return record;
}
} // namespace RazezAraruz::Timeline
