#pragma once
// dynamic_array<T, Align>: the engine's growable array. Storage comes from the
// array's memory label (kMemDynamicArray unless the owner says otherwise) with
// alignment Align; a copy is made under the source's label. Elements are
// constructed and destroyed properly, so non-trivial types work; trivially
// copyable types are moved with a plain reallocation.
//
// An array may borrow foreign storage (assign_external): it then neither frees
// that storage nor destroys its elements. Element writes go to the foreign
// storage; the first operation that changes the size copies the elements into
// storage of its own. Reserving beyond the borrowed capacity does the same.
//
// Differences from std::vector: clear() also releases the storage; sizes are
// capped at kDynamicArrayMaxSize (a request past it logs an error, leaves the
// array unchanged and returns false or null); nothing throws. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/DynamicArrayFwd.h"

// Element count and capacity are 32-bit; the capacity word's top bit marks
// borrowed storage.
inline constexpr size_t kDynamicArrayMaxSize = 0x7FFFFFFF;
inline constexpr uint32_t kDynamicArrayNotOwnedBit = 0x80000000u;

template <class T, size_t Align>
class dynamic_array
{
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    dynamic_array() : dynamic_array(kMemDynamicArray) {}
    explicit dynamic_array(MemLabelId label) : m_data(nullptr), m_label(label), m_size(0), m_capacity(0) {}
    explicit dynamic_array(size_t count, MemLabelId label = kMemDynamicArray) : dynamic_array(label)
    {
        resize(count);
    }
    dynamic_array(size_t count, const T& value, MemLabelId label = kMemDynamicArray) : dynamic_array(label)
    {
        resize(count, value);
    }
    dynamic_array(std::initializer_list<T> items, MemLabelId label = kMemDynamicArray) : dynamic_array(label)
    {
        assign(items.begin(), items.end());
    }
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_label)
    {
        assign(other.begin(), other.end());
    }
    dynamic_array(dynamic_array&& other) noexcept : dynamic_array(other.m_label) { TakeFrom(other); }
    ~dynamic_array() { clear(); }

    // Keeps this array's label.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    // Takes the other array's storage and, with it, its label.
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            clear();
            m_label = other.m_label;
            TakeFrom(other);
        }
        return *this;
    }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity & ~kDynamicArrayNotOwnedBit; }
    bool empty() const { return m_size == 0; }
    bool owns_data() const { return (m_capacity & kDynamicArrayNotOwnedBit) == 0; }
    MemLabelId get_memory_label() const { return m_label; }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](size_t index) { return m_data[index]; }
    const T& operator[](size_t index) const { return m_data[index]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }

    // Ensures room for `count` elements. Borrowed storage that is too small is
    // copied into storage of our own. False (error logged, array unchanged) when
    // the count is over the limit or memory cannot be had.
    bool reserve(size_t count)
    {
        if (count <= capacity())
            return true;
        return CheckCount(count) && Reallocate(count);
    }

    bool push_back(const T& value) { return emplace_back(value) != nullptr; }
    bool push_back(T&& value) { return emplace_back(std::move(value)) != nullptr; }

    // The new element, or null (error logged) when the array cannot grow.
    template <class... Args>
    T* emplace_back(Args&&... args)
    {
        if (m_size < capacity() && owns_data())
        {
            T* slot = new (m_data + m_size) T(std::forward<Args>(args)...);
            ++m_size;
            return slot;
        }
        // The arguments may refer to our own elements, which growing moves: build
        // the value first.
        T value(std::forward<Args>(args)...);
        if (!GrowForAppend(1))
            return nullptr;
        T* slot = new (m_data + m_size) T(std::move(value));
        ++m_size;
        return slot;
    }

    void pop_back()
    {
        AssertMsg(m_size != 0, "pop_back on an empty dynamic_array");
        if (m_size != 0 && MakeOwned())
            m_data[--m_size].~T();
    }

    // New elements are value-initialised (zero for trivial types).
    bool resize(size_t count)
    {
        return ResizeWith(count, [](T* p) { new (p) T(); });
    }
    bool resize(size_t count, const T& value)
    {
        if (count > m_size && IsInside(&value))
        {
            T copy(value);
            return resize(count, copy);
        }
        return ResizeWith(count, [&value](T* p) { new (p) T(value); });
    }
    // New elements are default-initialised: trivial types keep whatever the
    // memory held.
    bool resize_uninitialized(size_t count)
    {
        return ResizeWith(count, [](T* p) { new (p) T; });
    }

    // Inserts before `pos`; returns the first inserted element, or null (error
    // logged) on failure.
    iterator insert(const_iterator pos, const T& value) { return insert(pos, &value, &value + 1); }
    iterator insert(const_iterator pos, T&& value)
    {
        size_t index = IndexOf(pos);
        if (index == kBadIndex)
            return nullptr;
        T moved(std::move(value));
        if (!OpenGap(index, 1))
            return nullptr;
        new (m_data + index) T(std::move(moved));
        return m_data + index;
    }
    iterator insert(const_iterator pos, size_t count, const T& value)
    {
        size_t index = IndexOf(pos);
        if (index == kBadIndex || !CheckCount(count))
            return nullptr;
        T copy(value);
        if (!OpenGap(index, count))
            return nullptr;
        for (size_t i = 0; i < count; ++i)
            new (m_data + index + i) T(copy);
        return m_data + index;
    }
    iterator insert(const_iterator pos, const T* first, const T* last)
    {
        size_t index = IndexOf(pos);
        if (index == kBadIndex)
            return nullptr;
        size_t count = static_cast<size_t>(last - first);
        if (!CheckCount(count))
            return nullptr;
        if (count != 0 && IsInside(first))
        {
            // The source moves during the insert: copy it out first.
            dynamic_array copy(first, last, m_label);
            return insert(m_data + index, copy.begin(), copy.end());
        }
        if (!OpenGap(index, count))
            return nullptr;
        for (size_t i = 0; i < count; ++i)
            new (m_data + index + i) T(first[i]);
        return m_data + index;
    }

    // Removes [first, last), keeping the order; returns the element after the
    // removed range.
    iterator erase(const_iterator first, const_iterator last)
    {
        size_t index = IndexOf(first);
        size_t end = IndexOf(last);
        if (index == kBadIndex || end == kBadIndex || end < index)
        {
            ErrorStringMsg("dynamic_array erase of an invalid range");
            return EndPointer();
        }
        if (index == end || !MakeOwned())
            return m_data + index;
        size_t count = end - index;
        for (size_t i = index; i + count < m_size; ++i)
            m_data[i] = std::move(m_data[i + count]);
        for (size_t i = m_size - count; i < m_size; ++i)
            m_data[i].~T();
        m_size -= static_cast<uint32_t>(count);
        return m_data + index;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    // Removes one element by moving the last one into its place (order not kept).
    iterator erase_swap_back(const_iterator pos)
    {
        size_t index = IndexOf(pos);
        if (index == kBadIndex || index == m_size)
        {
            ErrorStringMsg("dynamic_array erase_swap_back of an invalid position");
            return EndPointer();
        }
        if (!MakeOwned())
            return m_data + index;
        if (index != m_size - 1)
            m_data[index] = std::move(m_data[m_size - 1]);
        m_data[--m_size].~T();
        return m_data + index;
    }

    // Replaces the contents with copies of [first, last) (which may lie inside
    // this array).
    bool assign(const T* first, const T* last)
    {
        size_t count = static_cast<size_t>(last - first);
        if (count != 0 && IsInside(first))
        {
            dynamic_array copy(first, last, m_label);
            return assign(copy.begin(), copy.end());
        }
        if (!CheckCount(count))
            return false;
        if (!owns_data())
            ReleaseStorage();
        DestroyRange(0, m_size);
        m_size = 0;
        if (!reserve(count))
            return false;
        for (size_t i = 0; i < count; ++i)
            new (m_data + i) T(first[i]);
        m_size = static_cast<uint32_t>(count);
        return true;
    }

    // Destroys the elements and releases owned storage; borrowed storage is left
    // untouched.
    void clear() { ReleaseStorage(); }

    // Borrows [first, last) (an empty range for null). The array neither frees it
    // nor destroys its elements; the caller keeps it alive while the array uses
    // it.
    bool assign_external(T* first, T* last)
    {
        size_t count = static_cast<size_t>(last - first);
        if (!CheckCount(count))
            return false;
        ReleaseStorage();
        m_data = first;
        m_size = static_cast<uint32_t>(count);
        m_capacity = static_cast<uint32_t>(count) | kDynamicArrayNotOwnedBit;
        return true;
    }

    void swap(dynamic_array& other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_label, other.m_label);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    static constexpr size_t kBadIndex = static_cast<size_t>(-1);
    static constexpr size_t kAlignment = Align < alignof(T) ? alignof(T) : Align;

    dynamic_array(const T* first, const T* last, MemLabelId label) : dynamic_array(label)
    {
        assign(first, last);
    }

    static bool CheckCount(size_t count)
    {
        if (count <= kDynamicArrayMaxSize && count <= SIZE_MAX / sizeof(T))
            return true;
        ErrorStringMsg("dynamic_array size %zu exceeds the maximum of %zu elements", count,
                       kDynamicArrayMaxSize);
        return false;
    }

    bool IsInside(const T* p) const { return p >= m_data && p < m_data + m_size; }

    size_t IndexOf(const_iterator pos) const
    {
        if (pos >= m_data && pos <= m_data + m_size)
            return static_cast<size_t>(pos - m_data);
        ErrorStringMsg("dynamic_array position outside the array");
        return kBadIndex;
    }

    iterator EndPointer() { return m_data + m_size; }

    void TakeFrom(dynamic_array& other)
    {
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }

    void DestroyRange(size_t from, size_t to)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (size_t i = from; i < to; ++i)
                m_data[i].~T();
        }
    }

    void ReleaseStorage()
    {
        if (owns_data())
        {
            DestroyRange(0, m_size);
            if (m_data != nullptr)
                FREE_WITH_LABEL(m_label, m_data);
        }
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    // Moves (owned) or copies (borrowed) the elements into owned storage of
    // `count` >= size slots.
    bool Reallocate(size_t count)
    {
        bool owned = owns_data();
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (owned)
            {
                void* p = REALLOC_ALIGNED(m_label, m_data, count * sizeof(T), kAlignment);
                if (p == nullptr)
                    return false;
                m_data = static_cast<T*>(p);
                m_capacity = static_cast<uint32_t>(count);
                return true;
            }
        }
        T* fresh = static_cast<T*>(MALLOC_ALIGNED(m_label, count * sizeof(T), kAlignment));
        if (fresh == nullptr)
            return false;
        for (size_t i = 0; i < m_size; ++i)
        {
            if (owned)
                new (fresh + i) T(std::move(m_data[i]));
            else
                new (fresh + i) T(m_data[i]);
        }
        if (owned)
        {
            DestroyRange(0, m_size);
            if (m_data != nullptr)
                FREE_WITH_LABEL(m_label, m_data);
        }
        m_data = fresh;
        m_capacity = static_cast<uint32_t>(count);
        return true;
    }

    // Borrowed storage is copied into storage of our own before the size changes.
    bool MakeOwned()
    {
        if (owns_data())
            return true;
        if (m_size == 0)
        {
            m_data = nullptr;
            m_capacity = 0;
            return true;
        }
        return Reallocate(m_size);
    }

    // Room for `extra` more elements, growing by doubling.
    bool GrowForAppend(size_t extra)
    {
        if (extra > kDynamicArrayMaxSize - m_size)
            return CheckCount(extra > kDynamicArrayMaxSize ? extra : m_size + extra);
        size_t needed = m_size + extra;
        if (!MakeOwned())
            return false;
        if (needed <= capacity())
            return true;
        size_t grown = capacity() * 2;
        if (grown == 0)
            grown = 1;
        if (grown > kDynamicArrayMaxSize)
            grown = kDynamicArrayMaxSize;
        return reserve(grown < needed ? needed : grown);
    }

    // Shifts [index, size) up by `count`, leaving [index, index + count) raw.
    bool OpenGap(size_t index, size_t count)
    {
        if (count == 0)
            return MakeOwned();
        if (!GrowForAppend(count))
            return false;
        size_t oldSize = m_size;
        for (size_t i = oldSize; i-- > index;)
        {
            new (m_data + i + count) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        m_size = static_cast<uint32_t>(oldSize + count);
        return true;
    }

    template <class Construct>
    bool ResizeWith(size_t count, Construct construct)
    {
        if (!CheckCount(count) || !MakeOwned())
            return false;
        if (count < m_size)
        {
            DestroyRange(count, m_size);
            m_size = static_cast<uint32_t>(count);
            return true;
        }
        if (count > capacity())
        {
            size_t grown = capacity() * 2;
            if (!reserve(count <= grown && grown <= kDynamicArrayMaxSize ? grown : count))
                return false;
        }
        for (size_t i = m_size; i < count; ++i)
            construct(m_data + i);
        m_size = static_cast<uint32_t>(count);
        return true;
    }

    T* m_data;
    MemLabelId m_label;
    uint32_t m_size;
    uint32_t m_capacity;
};
