#pragma once
// Reference-counted objects: born with one reference (the creator's) in memory taken under the
// label they remember; the release of the last reference runs the object's OnRelease, its
// destructor, and frees the memory under that label. ThreadSharedObject counts atomically, so any
// thread may retain and release.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryMacros.h"

// The release step of a shared object: OnRelease, destructor, free under the object's label.
template <class T>
struct SharedObjectDeleteReleaseOp
{
    static void Release(T* object);
};

// An object counted by references; ThreadSafe picks an atomic count with acquire/release order.
template <class T, bool ThreadSafe, class ReleaseOp>
class SharedObject
{
public:
    explicit SharedObject(MemLabelId label) : m_MemLabel(label) {}
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one releases the object through ReleaseOp.
    void Release()
    {
        if (m_RefCount.fetch_sub(1, ThreadSafe ? std::memory_order_acq_rel : std::memory_order_relaxed) == 1)
            ReleaseOp::Release(static_cast<T*>(this));
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    // What the release op runs before the destructor; a class may hide it with its own.
    void OnRelease() {}

protected:
    ~SharedObject() = default;

private:
    MemLabelId m_MemLabel;
    std::atomic<int32_t> m_RefCount{1};
};

template <class T, class ReleaseOp>
class ThreadSharedObject : public SharedObject<T, true, ReleaseOp>
{
public:
    explicit ThreadSharedObject(MemLabelId label) : SharedObject<T, true, ReleaseOp>(label) {}

protected:
    ~ThreadSharedObject() = default;
};

template <class T>
void SharedObjectDeleteReleaseOp<T>::Release(T* object)
{
    const MemLabelId label = object->GetMemoryLabel();
    object->OnRelease();
    object->~T();
    FreeWithLabel(static_cast<void*>(object), label);
}

// A counted reference to a shared object: copies retain, destruction and reassignment release. Null is
// allowed. Compares and converts as the plain pointer.
template <class T>
class RetainedPtr
{
public:
    RetainedPtr() = default;
    // Takes a reference of its own to object.
    explicit RetainedPtr(T* object) : m_Object(object)
    {
        if (m_Object != nullptr)
            m_Object->Retain();
    }
    RetainedPtr(const RetainedPtr& other) : RetainedPtr(other.m_Object) {}
    RetainedPtr(RetainedPtr&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    RetainedPtr& operator=(RetainedPtr other) noexcept
    {
        T* held = m_Object;
        m_Object = other.m_Object;
        other.m_Object = held;
        return *this;
    }
    ~RetainedPtr()
    {
        if (m_Object != nullptr)
            m_Object->Release();
    }

    T* get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    operator T*() const { return m_Object; }

private:
    T* m_Object = nullptr;
};
