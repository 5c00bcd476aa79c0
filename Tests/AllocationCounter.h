#pragma once
// Counts the allocations made while it lives (for tests that show a steady state allocates nothing): through
// the sanitizer's allocation hooks in sanitizer builds whose labels the system heap serves, else by wrapping
// every label's allocator.

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SanitizerFeatures.h"

#if defined(ENGINE_ADDRESS_SANITIZER) || defined(ENGINE_THREAD_SANITIZER)
// The sanitizer runtimes' allocation hooks (the compiler ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace enginetests
{
#if defined(ENGINE_ADDRESS_SANITIZER) || defined(ENGINE_THREAD_SANITIZER)
inline std::atomic<bool> g_HookCounting{false};
inline std::atomic<int> g_HookCount{0};
inline void OnMallocHook(const volatile void*, size_t)
{
    if (g_HookCounting.load(std::memory_order_relaxed))
        g_HookCount.fetch_add(1, std::memory_order_relaxed);
}
inline void OnFreeHook(const volatile void*) {}
#endif

class AllocationCounter
{
public:
    AllocationCounter()
    {
#if defined(ENGINE_ADDRESS_SANITIZER) || defined(ENGINE_THREAD_SANITIZER)
        // The hooks see each request only where the system heap serves every label (plain-malloc
        // mode). Where the label map serves them (VANTOREL_HEAP=labels), they would count the map's
        // own blocks instead of the engine's requests, so the labels are wrapped as in other builds.
        bool hook = true;
#if defined(ENGINE_ADDRESS_SANITIZER)
        hook = GetMemoryManager().IsPlainMalloc();
#endif
        if (hook)
        {
            static const bool installed =
                __sanitizer_install_malloc_and_free_hooks(&OnMallocHook, &OnFreeHook) != 0;
            m_Hooked = installed;
            g_HookCount.store(0);
            g_HookCounting.store(m_Hooked);
        }
#endif
        if (m_Hooked)
            return;
        MemoryManager& manager = GetMemoryManager();
        for (int32_t id = 0; id < kMemLabelCount; ++id)
        {
            const MemLabelId label = MakeMemLabel(static_cast<MemLabelIdentifier>(id));
            BaseAllocator* inner = manager.GetAllocator(label);
            if (inner == nullptr)
                continue;
            m_Wrappers.push_back(std::make_unique<Wrapper>(*inner, m_Count));
            if (BaseAllocator* previous = manager.ReplaceLabelAllocator(label, m_Wrappers.back().get()))
                m_Replaced.emplace_back(label, previous);
        }
        m_Count = 0;
    }
    ~AllocationCounter()
    {
        Stop();
    }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Stops counting, restores the label allocators and answers the count.
    int Stop()
    {
        if (m_Stopped)
            return m_Count;
        m_Stopped = true;
#if defined(ENGINE_ADDRESS_SANITIZER) || defined(ENGINE_THREAD_SANITIZER)
        if (m_Hooked)
        {
            g_HookCounting.store(false);
            m_Count += g_HookCount.load();
        }
#endif
        for (auto it = m_Replaced.rbegin(); it != m_Replaced.rend(); ++it)
            GetMemoryManager().ReplaceLabelAllocator(it->first, it->second);
        return m_Count;
    }
    bool IsCounting() const
    {
        return m_Hooked || !m_Replaced.empty();
    }

private:
    class Wrapper : public BaseAllocator
    {
    public:
        Wrapper(BaseAllocator& inner, int& count) : BaseAllocator("counting"), m_Inner(inner), m_Count(count)
        {
        }
        void* Allocate(size_t size, size_t alignment) override
        {
            ++m_Count;
            return m_Inner.Allocate(size, alignment);
        }
        void* Reallocate(void* block, size_t size, size_t alignment) override
        {
            ++m_Count;
            return m_Inner.Reallocate(block, size, alignment);
        }
        void Deallocate(void* block) override { m_Inner.Deallocate(block); }
        bool OwnsPointer(const void* pointer) override { return m_Inner.OwnsPointer(pointer); }
        size_t BlockSize(const void* block) override { return m_Inner.BlockSize(block); }

    private:
        BaseAllocator& m_Inner;
        int& m_Count;
    };
    std::vector<std::unique_ptr<Wrapper>> m_Wrappers;
    std::vector<std::pair<MemLabelId, BaseAllocator*>> m_Replaced;
    int m_Count = 0;
    bool m_Hooked = false;
    bool m_Stopped = false;
};
} // namespace enginetests
