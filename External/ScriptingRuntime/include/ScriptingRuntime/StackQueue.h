/*
 * Implements the managed stack and queue as templates over the element type, each holding its
 * elements in one managed array, m_Array, that is replaced when full. Removal goes through Peek,
 * which raises on an empty collection before any state changes, and then resets the vacated slot
 * so the array stops referring to the removed object. Elements are moved and cleared as raw bytes,
 * so T must be trivially copyable. A stack needs only m_Size to find its top, while a queue keeps
 * m_Tail equal to (m_Head + m_Size) modulo the capacity.
 */
#pragma once

// "System.Collections.Generic.Stack`1" (an array filled from the bottom; enumeration from the top)
// and "Queue`1" (a ring buffer; enumeration from the head). A stack grows to 4 then doubles; a queue
// doubles, by at least 4. Taking from an empty one raises InvalidOperationException ("Stack empty.",
// "Queue empty."). Changes bump the version; enumerators raise on their next MoveNext after a change.
// Single-threaded (Collections.h).

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Runtime.h"

#include <algorithm>
#include <cstdint>

namespace scripting
{
// Not a template, so every Stack<T> names this same type as its generic definition.
struct StackDefinition : Object
{
    SCRIPTING_OBJECT(StackDefinition, Object)
};
struct QueueDefinition : Object
{
    SCRIPTING_OBJECT(QueueDefinition, Object)
};

template <class T>
struct Stack : Object
{
    SCRIPTING_GENERIC_INSTANCE(Stack, Object, StackDefinition)

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/Stack.members.inc"

    static Stack* New()
    {
        // ObjectNew runs no constructor; the zeroed fields already form a valid empty stack with a
        // null array and size 0.
        auto* stack = static_cast<Stack*>(ObjectNew(ManagedClass()));
        if (stack == nullptr)
            Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
        return stack;
    }

    // Walks from the top down.
    using Enumerator = collections::VersionedEnumerator<Stack, T>;
    Enumerator GetEnumerator()
    {
        return Enumerator::Begin(this);
    }

    static void Describe(ClassBuilder<Stack>& builder)
    {
        // The member list included for the declarations is included again here to register them,
        // so both come from one source.
        builder.GenericArguments({collections::ElementClassOf<T>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/Stack.members.inc"
    }

private:
    friend Enumerator;
    T* Data()
    {
        return ArrayData<T>(m_Array);
    }
    // With three elements, taken values 0, 1 and 2 give indexes 2, 1 and 0. The value must stay
    // below m_Size.
    T EnumeratedAt(std::int32_t taken)
    {
        return Data()[m_Size - 1 - taken];
    }
};

template <class T>
std::int32_t Stack<T>::GetCount() const
{
    return m_Size;
}

template <class T>
void Stack<T>::Push(MemberParam<T> value)
{
    // The first push relies on a length of 0 for the still null array, which makes the sizes equal
    // and allocates storage.
    const auto capacity = static_cast<std::int32_t>(ArrayLength(m_Array));
    if (m_Size == capacity)
    {
        Array* grown = collections::NewStorage(collections::ElementClassOf<T>(),
                                               collections::GrowCapacity(capacity, m_Size + 1));
        if (m_Size > 0)
            std::memcpy(ArrayData<T>(grown), Data(), sizeof(T) * static_cast<std::size_t>(m_Size));
        // The new array is installed only after the copy, so a failed allocation leaves the stack
        // as it was.
        m_Array = grown;
    }
    Data()[m_Size++] = value;
    ++m_Version;
}

template <class T>
T Stack<T>::Pop()
{
    const T value = Peek();
    Data()[--m_Size] = T{};
    ++m_Version;
    return value;
}

template <class T>
T Stack<T>::Peek()
{
    if (m_Size == 0)
        collections::RaiseInvalidOperation(collections::kStackEmptyMessage);
    return Data()[m_Size - 1];
}

template <class T>
void Stack<T>::Clear()
{
    // Slots from m_Size up were already reset by Pop, so clearing the used part is enough. The
    // array is kept for reuse.
    if (m_Size > 0)
        std::memset(static_cast<void*>(Data()), 0, sizeof(T) * static_cast<std::size_t>(m_Size));
    m_Size = 0;
    ++m_Version;
}

template <class T>
struct Queue : Object
{
    SCRIPTING_GENERIC_INSTANCE(Queue, Object, QueueDefinition)

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/Queue.members.inc"

    static Queue* New()
    {
        auto* queue = static_cast<Queue*>(ObjectNew(ManagedClass()));
        if (queue == nullptr)
            Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
        return queue;
    }

    // Queue(capacity): storage for `capacity` elements up front. A negative capacity raises
    // ArgumentOutOfRangeException ("capacity").
    static Queue* New(std::int32_t capacity)
    {
        if (capacity < 0)
            collections::RaiseArgumentOutOfRange("capacity", collections::kNegativeCapacityMessage);
        // A capacity of 0 leaves m_Array null, exactly as New() does; the first Enqueue then
        // allocates.
        Queue* queue = New();
        if (capacity > 0)
            queue->m_Array =
                collections::NewStorage(collections::ElementClassOf<T>(), static_cast<std::size_t>(capacity));
        return queue;
    }

    // Walks from the head to the tail.
    using Enumerator = collections::VersionedEnumerator<Queue, T>;
    Enumerator GetEnumerator()
    {
        return Enumerator::Begin(this);
    }

    static void Describe(ClassBuilder<Queue>& builder)
    {
        builder.GenericArguments({collections::ElementClassOf<T>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/Queue.members.inc"
    }

private:
    friend Enumerator;
    T* Data()
    {
        return ArrayData<T>(m_Array);
    }
    // The sum is taken in 64 bits because head plus taken can exceed the 32-bit range. With
    // capacity 4 and head 3, taken 2 gives 5 % 4 = index 1. An empty queue without storage must
    // not get here, as the modulus would be 0.
    T EnumeratedAt(std::int32_t taken)
    {
        return Data()[(static_cast<std::int64_t>(m_Head) + taken) % Capacity()];
    }
    std::int32_t Capacity() const
    {
        return static_cast<std::int32_t>(ArrayLength(m_Array));
    }
    std::int32_t Next(std::int32_t index) const
    {
        return index + 1 == Capacity() ? 0 : index + 1;
    }

    // Doubles the ring (by at least kQueueMinimumGrow) and moves the elements to its start.
    void Regrow()
    {
        const std::int32_t capacity = Capacity();
        // Doubling in 64 bits avoids overflow for large rings; the result is capped at
        // kMaxCollectionCount before it is narrowed again.
        const std::int64_t doubled = static_cast<std::int64_t>(capacity) * 2;
        const std::int64_t wanted =
            std::max<std::int64_t>(doubled, capacity + collections::kQueueMinimumGrow);
        const std::int32_t grownCapacity = collections::GrowCapacity(
            capacity,
            static_cast<std::int32_t>(std::min<std::int64_t>(wanted, collections::kMaxCollectionCount)));
        if (grownCapacity <= capacity)
            collections::RaiseInvalidOperation("The queue cannot grow any further.");
        Array* grown = collections::NewStorage(collections::ElementClassOf<T>(),
                                               static_cast<std::size_t>(grownCapacity));
        T* target = ArrayData<T>(grown);
        if (m_Size > 0)
        {
            // The elements may wrap, so they are copied in two runs. For a full ring of 4 with
            // head 3, the first run is the one element at index 3 and the second is the three at
            // indexes 0 to 2, which restores queue order from index 0.
            const std::int32_t first = std::min(m_Size, capacity - m_Head);
            std::memcpy(target, Data() + m_Head, sizeof(T) * static_cast<std::size_t>(first));
            std::memcpy(target + first, Data(), sizeof(T) * static_cast<std::size_t>(m_Size - first));
        }
        m_Array = grown;
        m_Head = 0;
        m_Tail = m_Size == grownCapacity ? 0 : m_Size;
    }
};

template <class T>
std::int32_t Queue<T>::GetCount() const
{
    return m_Size;
}

template <class T>
void Queue<T>::Enqueue(MemberParam<T> value)
{
    // Head and tail are equal both when the ring is empty and when it is full, so fullness is
    // judged by m_Size. Regrow also resets m_Tail, so it must run before the store.
    if (m_Size == Capacity())
        Regrow();
    Data()[m_Tail] = value;
    m_Tail = Next(m_Tail);
    ++m_Size;
    ++m_Version;
}

template <class T>
T Queue<T>::Dequeue()
{
    const T value = Peek();
    Data()[m_Head] = T{};
    m_Head = Next(m_Head);
    --m_Size;
    ++m_Version;
    return value;
}

template <class T>
T Queue<T>::Peek()
{
    if (m_Size == 0)
        collections::RaiseInvalidOperation(collections::kQueueEmptyMessage);
    return Data()[m_Head];
}

template <class T>
void Queue<T>::Clear()
{
    // Clears the whole ring rather than the used part, which may wrap around the end. The capacity
    // is kept.
    if (m_Array != nullptr)
        std::memset(static_cast<void*>(Data()), 0, sizeof(T) * ArrayLength(m_Array));
    m_Head = m_Tail = m_Size = 0;
    ++m_Version;
}

template <class T>
ClassRecord* Stack<T>::ManagedClass()
{
    // The local static registers the class once for each T, on first use, and C++ makes concurrent
    // first callers wait for that initialisation.
    static ClassRecord* const record = ClassBuilder<Stack>::RegisterObjectClass(
        "System.Collections.Generic", "Stack`1", kCorlibFileName, nullptr, ClassKind::kClass,
        &ClassBuilder<Stack>::template DescribeThunk<&Stack::Describe>);
    return record;
}

template <class T>
ClassRecord* Queue<T>::ManagedClass()
{
    static ClassRecord* const record = ClassBuilder<Queue>::RegisterObjectClass(
        "System.Collections.Generic", "Queue`1", kCorlibFileName, nullptr, ClassKind::kClass,
        &ClassBuilder<Queue>::template DescribeThunk<&Queue::Describe>);
    return record;
}
} // namespace scripting
