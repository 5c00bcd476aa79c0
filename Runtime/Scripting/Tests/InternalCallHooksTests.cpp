#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Scripting/InternalCallHooks.h"
#include "Tests/LogCapture.h"

namespace
{
// Guarded: later tests in the same process invoke these hooks from several threads.
std::mutex g_TraceMutex;
std::string g_Trace;
std::atomic<int> g_Counted{0};

void HookA(const char* name, const void*)
{
    std::lock_guard<std::mutex> lock(g_TraceMutex);
    g_Trace += std::string("A:") + name + ";";
}
void HookB(const char* name, const void* function)
{
    std::lock_guard<std::mutex> lock(g_TraceMutex);
    g_Trace += std::string("B:") + name + (function != nullptr ? "+" : "-") + ";";
}
void Quiet(const char*, const void*) {}
void Counting(const char*, const void*)
{
    g_Counted.fetch_add(1, std::memory_order_relaxed);
}

// Puts the hook list back to what it held when the test started, so later tests in the
// process can still add hooks.
class RestoreHookList
{
public:
    RestoreHookList() : m_Count(GetInternalCallHookCount()) {}
    ~RestoreHookList() { TruncateInternalCallHooksForTests(m_Count); }
    RestoreHookList(const RestoreHookList&) = delete;
    RestoreHookList& operator=(const RestoreHookList&) = delete;

private:
    size_t m_Count;
};

std::string Trace()
{
    std::lock_guard<std::mutex> lock(g_TraceMutex);
    return g_Trace;
}

TEST(InternalCallHooks, EveryHookRunsInOrderForEachCall)
{
    RestoreHookList restore;
    const size_t before = GetInternalCallHookCount();
    ASSERT_TRUE(AddInternalCallHook(&HookA));
    ASSERT_TRUE(AddInternalCallHook(&HookB));
    EXPECT_EQ(GetInternalCallHookCount(), before + 2);
    {
        std::lock_guard<std::mutex> lock(g_TraceMutex);
        g_Trace.clear();
    }
    static int target;
    InvokeInternalCallHooks("First", &target);
    InvokeInternalCallHooks("Second", nullptr);
    EXPECT_EQ(Trace(), "A:First;B:First+;A:Second;B:Second-;");
    std::string().swap(g_Trace); // the trace goes with the test
}

TEST(InternalCallHooks, ConcurrentAddsAndInvocations)
{
    RestoreHookList restore;
    g_Counted.store(0); // this run's invocations only
    // A hook present before the threads start runs once per invocation, whatever is added meanwhile.
    ASSERT_TRUE(AddInternalCallHook(&Counting));
    const size_t before = GetInternalCallHookCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 8; ++i)
                {
                    AddInternalCallHook(&Quiet);
                    InvokeInternalCallHooks("Call", nullptr);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(GetInternalCallHookCount(), before + 32);
    EXPECT_EQ(g_Counted.load(), 32);
    std::string().swap(g_Trace); // traced by the hooks of a test run before this one in the process
}

TEST(InternalCallHooks, NullHookAndFullListAreRefused)
{
    RestoreHookList restore;
    LogCapture capture;
    EXPECT_FALSE(AddInternalCallHook(nullptr));
    while (GetInternalCallHookCount() < kMaxInternalCallHooks)
        ASSERT_TRUE(AddInternalCallHook(&Quiet));
    EXPECT_FALSE(AddInternalCallHook(&Quiet));
    EXPECT_EQ(GetInternalCallHookCount(), kMaxInternalCallHooks);
    EXPECT_EQ(capture.Count("AddInternalCallHook"), 2u);
}

TEST(InternalCallHooks, TruncatingDropsOnlyTheLaterHooks)
{
    RestoreHookList restore;
    const size_t before = GetInternalCallHookCount();
    ASSERT_TRUE(AddInternalCallHook(&HookA));
    ASSERT_TRUE(AddInternalCallHook(&HookB));
    TruncateInternalCallHooksForTests(before + 1);
    EXPECT_EQ(GetInternalCallHookCount(), before + 1);
    TruncateInternalCallHooksForTests(before + 5);
    EXPECT_EQ(GetInternalCallHookCount(), before + 1) << "never grows the list";
    {
        std::lock_guard<std::mutex> lock(g_TraceMutex);
        g_Trace.clear();
    }
    InvokeInternalCallHooks("Kept", nullptr);
    EXPECT_NE(Trace().find("A:Kept;"), std::string::npos);
    EXPECT_EQ(Trace().find("B:"), std::string::npos) << "the dropped hook no longer runs";
    std::string().swap(g_Trace);
}
} // namespace
