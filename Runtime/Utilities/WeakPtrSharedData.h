#pragma once
// WeakPtrSharedData: the reference-counted block that a weakly referenced object and its weak pointers
// share. The object creates the block (count 1, its own reference) and clears the target through
// ClearTarget when it dies; each weak pointer holds a reference and reads the target through the block.
// The last Release destroys the block under the memory label it was created with, so the block outlives
// whichever of the object and its weak pointers goes last.
//
// The count is atomic: references may be taken and dropped on any thread (audio clips hand their sample
// data to the mixer thread). The target pointer itself is not synchronised; the derived class and its
// owner decide how the target is read and cleared across threads.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryMacros.h"

class WeakPtrSharedData
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : m_MemLabel(label), m_RefCount(1) {}
    WeakPtrSharedData(const WeakPtrSharedData&) = delete;
    WeakPtrSharedData& operator=(const WeakPtrSharedData&) = delete;

    virtual ~WeakPtrSharedData() = default;
    // Hook for derived blocks, called at the start of every Release while the caller still holds its
    // reference; the shared block itself has nothing to do here.
    virtual void OnReferenceReleased() {}
    // Called by the referenced object when it dies: forget the target.
    virtual void ClearTarget() = 0;

    void AddRef();
    // Drops one reference; the last one destroys the block. Each reference is released exactly once.
    void Release();

    uint32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

private:
    MemLabelId m_MemLabel;
    std::atomic<uint32_t> m_RefCount;
};

// The usual shared block: a typed target pointer. Created with NEW_WITH_LABEL(WeakPtrSharedDataFor<T>,
// label)(label, target); never deleted directly, only through Release.
template <class T>
class WeakPtrSharedDataFor : public WeakPtrSharedData
{
public:
    WeakPtrSharedDataFor(MemLabelId label, T* target) : WeakPtrSharedData(label), m_Target(target) {}

    T* GetTarget() const { return m_Target; }
    void ClearTarget() override { m_Target = nullptr; }

private:
    T* m_Target;
};
