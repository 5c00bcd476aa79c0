/*
 * Keeps a fixed table of function pointers plus a count of the filled slots. Adding and truncating
 * take turns on a spin flag, while invoking takes no lock: it reads the count once and calls the
 * slots below it, so publishing the count is what makes a new hook visible.
 */
#include "Runtime/Scripting/InternalCallHooks.h"

#include <atomic>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Constant-initialised: usable before any constructor runs.
constinit std::atomic<InternalCallHook> g_Hooks[kMaxInternalCallHooks] = {};
constinit std::atomic<size_t> g_HookCount{0};
constinit std::atomic_flag g_AddLock = ATOMIC_FLAG_INIT;
} // namespace

bool AddInternalCallHook(InternalCallHook hook)
{
    if (hook == nullptr)
    {
        ErrorStringMsg("AddInternalCallHook: null hook");
        return false;
    }
    while (g_AddLock.test_and_set(std::memory_order_acquire))
    {
    }
    const size_t count = g_HookCount.load(std::memory_order_relaxed);
    const bool added = count < kMaxInternalCallHooks;
    if (added)
    {
        // The slot is filled before the count grows. The release store below pairs with the
        // acquire load in InvokeInternalCallHooks, so a reader that sees count 3 also sees slots 0
        // to 2 filled.
        g_Hooks[count].store(hook, std::memory_order_relaxed);
        g_HookCount.store(count + 1, std::memory_order_release);
    }
    g_AddLock.clear(std::memory_order_release);
    if (!added)
        ErrorStringMsg("AddInternalCallHook: the list already holds %zu hooks", kMaxInternalCallHooks);
    return added;
}

void InvokeInternalCallHooks(const char* name, const void* function)
{
    const size_t count = g_HookCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i)
        g_Hooks[i].load(std::memory_order_relaxed)(name, function);
}

size_t GetInternalCallHookCount()
{
    return g_HookCount.load(std::memory_order_acquire);
}

void TruncateInternalCallHooksForTests(size_t count)
{
    while (g_AddLock.test_and_set(std::memory_order_acquire))
    {
    }
    if (count < g_HookCount.load(std::memory_order_relaxed))
    {
        for (size_t i = count; i < kMaxInternalCallHooks; ++i)
            g_Hooks[i].store(nullptr, std::memory_order_relaxed);
        g_HookCount.store(count, std::memory_order_release);
    }
    g_AddLock.clear(std::memory_order_release);
}
