/*
 * Tests CallbackArray, a bounded list of functions with their user data, and the global record of
 * such arrays. The single-thread tests let callbacks change the array in the middle of a pass and
 * compare a trace of letters with the expected call order. Two tests with a CallbackArraySync run
 * passes on other threads, to check that Unregister waits for a running call and that removed
 * entries are cleared away under load. The last tests use the record from GlobalCallbacksGet,
 * which the whole process shares, so they remove what they add and need the arrays they count to
 * start empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/CallbackArray.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
// Each callback appends its name to the trace; some also change the array under test.
struct Scenario
{
    CallbackArray array;
    std::string trace;
};
// Callbacks are plain functions that receive just their user data, so they reach the running
// test's scenario through this pointer. The fixture sets it before each test and clears it
// afterwards.
Scenario* g_Scenario = nullptr;

void Append(void* userData)
{
    g_Scenario->trace += *static_cast<const char*>(userData);
}

// The letter is what the trace shows, and the variable's address is what Unregister matches, so
// each name needs a variable of its own.
char kA = 'A', kB = 'B', kC = 'C', kD = 'D', kE = 'E';

void UnregisterC(void* userData)
{
    Append(userData);
    g_Scenario->array.Unregister(&Append, &kC);
}

void RegisterE(void* userData)
{
    Append(userData);
    if (g_Scenario->trace.size() < 8) // registers once per pass
        g_Scenario->array.Register(nullptr, &Append, &kE);
}

void UnregisterSelf(void* userData)
{
    Append(userData);
    g_Scenario->array.Unregister(&UnregisterSelf, userData);
}

int g_PlainCalls = 0;
void PlainCallback()
{
    ++g_PlainCalls;
}

class CallbackArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { g_Scenario = &m_Scenario; }
    void TearDown() override { g_Scenario = nullptr; }

    void Invoke()
    {
        m_Scenario.trace.clear();
        m_Scenario.array.InvokeAll();
    }

    Scenario m_Scenario;
};
} // namespace

TEST_F(CallbackArrayTest, FullArrayLogsAndKeepsItsEntries)
{
    for (size_t i = 0; i < kMaxCallback; ++i)
        ASSERT_TRUE(m_Scenario.array.Register(&PlainCallback, nullptr));
    LogCapture capture;
    EXPECT_FALSE(m_Scenario.array.Register(&PlainCallback, nullptr));
    EXPECT_EQ(capture.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_EQ(m_Scenario.array.Count(), kMaxCallback);
    g_PlainCalls = 0;
    m_Scenario.array.InvokeAll();
    EXPECT_EQ(g_PlainCalls, static_cast<int>(kMaxCallback));
}

TEST_F(CallbackArrayTest, RegistrationNeedsExactlyOneFunction)
{
    LogCapture capture;
    // Neither function is given here, and both are in the next call. Each refusal logs one entry
    // and stores nothing.
    EXPECT_FALSE(m_Scenario.array.Register(nullptr, nullptr, nullptr));
    EXPECT_FALSE(m_Scenario.array.Register(&PlainCallback, &Append, &kA));
    EXPECT_EQ(capture.entries().size(), 2u);
    EXPECT_EQ(m_Scenario.array.Count(), 0u);
}

TEST_F(CallbackArrayTest, UnregisteringALaterEntryDuringInvokeSkipsItAndCompactsInOrder)
{
    CallbackArray& array = m_Scenario.array;
    array.Register(nullptr, &UnregisterC, &kA);
    array.Register(nullptr, &Append, &kB);
    array.Register(nullptr, &Append, &kC);
    array.Register(nullptr, &Append, &kD);
    Invoke();
    // A removes C before its turn, so the pass goes on from B to D. The freed slot is closed up by
    // the time the pass has ended, which moves D from index 3 to 2.
    EXPECT_EQ(m_Scenario.trace, "ABD");
    ASSERT_EQ(array.Count(), 3u);
    EXPECT_EQ(array.EntryAt(1).userData, &kB);
    EXPECT_EQ(array.EntryAt(2).userData, &kD);
    EXPECT_FALSE(array.IsInvoking());
    Invoke();
    EXPECT_EQ(m_Scenario.trace, "ABD");
}

TEST_F(CallbackArrayTest, EntryRegisteredDuringInvokeIsCalledInTheSamePass)
{
    CallbackArray& array = m_Scenario.array;
    array.Register(nullptr, &RegisterE, &kA);
    array.Register(nullptr, &Append, &kB);
    Invoke();
    // A adds E behind B while the pass is at index 0. The pass still reaches E at index 2, so it
    // does not stop at the count it started with.
    EXPECT_EQ(m_Scenario.trace, "ABE");
    EXPECT_EQ(array.Count(), 3u);
}

TEST_F(CallbackArrayTest, SelfUnregistrationDuringInvoke)
{
    CallbackArray& array = m_Scenario.array;
    array.Register(nullptr, &Append, &kA);
    array.Register(nullptr, &UnregisterSelf, &kB);
    array.Register(nullptr, &Append, &kC);
    Invoke();
    // B removes itself while it runs. C is still called, so its entry must not slide into B's
    // index during the pass.
    EXPECT_EQ(m_Scenario.trace, "ABC");
    Invoke();
    EXPECT_EQ(m_Scenario.trace, "AC");
    EXPECT_EQ(array.Count(), 2u);
}

TEST_F(CallbackArrayTest, DuplicatesAreSeparateEntriesAndUnregisterRemovesTheFirst)
{
    CallbackArray& array = m_Scenario.array;
    array.Register(nullptr, &Append, &kA);
    array.Register(nullptr, &Append, &kB);
    array.Register(nullptr, &Append, &kA);
    Invoke();
    EXPECT_EQ(m_Scenario.trace, "ABA");
    array.Unregister(&Append, &kA);
    Invoke();
    // Removing the last match instead would leave AB.
    EXPECT_EQ(m_Scenario.trace, "BA");
    // Another user data, or a pair never registered, matches nothing.
    array.Unregister(&Append, &kD);
    array.Unregister(&PlainCallback);
    Invoke();
    EXPECT_EQ(m_Scenario.trace, "BA");
}

TEST_F(CallbackArrayTest, PlainFunctionsAndTypedArguments)
{
    CallbackArray& array = m_Scenario.array;
    g_PlainCalls = 0;
    CallbackArrayRegister(array, &PlainCallback, nullptr, nullptr);
    CallbackArrayInvokeAll(array);
    EXPECT_EQ(g_PlainCalls, 1);
    CallbackArrayUnregister(array, &PlainCallback, nullptr);
    EXPECT_EQ(array.Count(), 0u);

    CallbackArray typed;
    // A lambda without captures can use a static but not an automatic local, and only such a
    // lambda converts to a function pointer, which the unary + below forces. The value is reset
    // because a static survives repeated runs.
    static int s_Sum = 0;
    s_Sum = 0;
    int bias = 100;
    typed.RegisterWith(+[](int a, int b) { s_Sum += a * b; });
    typed.RegisterWith(
        +[](void* userData, int a, int b) { s_Sum += *static_cast<int*>(userData) + a + b; }, &bias);
    typed.InvokeAllWith(3, 4);
    // The first callback adds 3 * 4 = 12 and the second 100 + 3 + 4 = 107.
    EXPECT_EQ(s_Sum, 12 + 107);
}

namespace
{
// A callback that removes an earlier entry and invokes its own array again: the inner pass must not
// compact under the outer one, or the outer pass would skip the entry that moved into its place.
bool g_Reentered = false;
void UnregisterAAndReenter(void* userData)
{
    Append(userData);
    if (g_Reentered)
        return;
    g_Reentered = true;
    g_Scenario->array.Unregister(&Append, &kA);
    g_Scenario->array.InvokeAll();
}
} // namespace

TEST_F(CallbackArrayTest, NestedInvocationCompactsOnlyAfterTheOuterPass)
{
    CallbackArray& array = m_Scenario.array;
    g_Reentered = false;
    array.Register(nullptr, &Append, &kA);
    array.Register(nullptr, &UnregisterAAndReenter, &kB);
    array.Register(nullptr, &Append, &kC);
    array.Register(nullptr, &Append, &kD);
    // The outer pass is at index 1 when B removes A. If the inner pass compacted, B, C and D would
    // move to 0, 1 and 2, and the outer pass would go on at 2 with D and miss C.
    Invoke();
    // Outer A B, inner B C D, then the outer pass goes on with C and D.
    EXPECT_EQ(m_Scenario.trace, "ABBCDCD");
    EXPECT_EQ(array.Count(), 3u);
    EXPECT_EQ(array.EntryAt(0).userData, &kB);
}

namespace
{
// A handshake between a test and its callback: the callback sets entered and finished, and the
// test sets release.
struct BlockingCall
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
};

void BlockUntilReleased(void* userData)
{
    BlockingCall* call = static_cast<BlockingCall*>(userData);
    if (call->finished.load())
        return;
    call->entered.store(true);
    while (!call->release.load())
        std::this_thread::yield();
    call->finished.store(true);
}
} // namespace

TEST(ThreadSafeCallbackArray, UnregisterWaitsForACallRunningOnAnotherThread)
{
    CallbackArraySync sync;
    CallbackArray array(&sync);
    BlockingCall call;
    array.Register(nullptr, &BlockUntilReleased, &call);
    std::thread invoker([&] { array.InvokeAll(); });
    // Unregister must meet a call that is already running; without this wait it could remove the
    // entry before the invoker gets there, and the waiting would go untested.
    while (!call.entered.load())
        std::this_thread::yield();

    std::atomic<bool> unregistered{false};
    bool finishedWhenUnregistered = false;
    std::thread remover(
        [&]
        {
            array.Unregister(&BlockUntilReleased, &call);
            // Read right after Unregister returns. If that did not wait for the call, finished
            // would still be false while release is unset. The test reads the plain bool only
            // after the join, which orders the two accesses.
            finishedWhenUnregistered = call.finished.load();
            unregistered.store(true);
        });
    // Give a remover that does not wait the chance to return early; no assertion on time.
    for (int i = 0; i < 200 && !unregistered.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Has to come before both joins: the invoker spins until it is set and the remover waits for
    // the invoker's call, so the test would otherwise hang.
    call.release.store(true);
    remover.join();
    invoker.join();
    EXPECT_TRUE(finishedWhenUnregistered);
    EXPECT_EQ(array.Count(), 0u);
}

namespace
{
std::atomic<int> g_StressCalls{0};
void CountCall(void*)
{
    g_StressCalls.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

TEST(ThreadSafeCallbackArray, InvokeFromManyThreadsWhileRegistering)
{
    CallbackArraySync sync;
    CallbackArray array(&sync);
    int stable = 0;
    array.Register(nullptr, &CountCall, &stable);
    g_StressCalls = 0;

    // Six invokers with 2000 passes each give at least 12000 calls of the stable entry. A pass
    // that meets a transient entry adds more, so the check at the end is a lower bound.
    constexpr int kInvokers = 6;
    constexpr int kPasses = 2000;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kInvokers; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kPasses; ++i)
                    array.InvokeAll();
            });
    // Sized once and never grown, so the addresses used as user data stay valid. One thread takes
    // the even indexes and the other the odd ones, so neither removes the other's entry.
    std::vector<int> keys(16);
    std::atomic<int> failedRegistrations{0};
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(
            [&, t]
            {
                while (!stop.load())
                    for (int k = t; k < 16; k += 2)
                    {
                        // Removed entries pile up while passes keep running; a full array must drain
                        // and compact rather than refuse.
                        if (!array.Register(nullptr, &CountCall, &keys[k]))
                            failedRegistrations.fetch_add(1);
                        array.Unregister(&CountCall, &keys[k]);
                    }
            });
    // The invokers occupy threads 0 to 5 and the registering threads 6 and 7. Stopping the latter
    // only after the invokers are joined keeps entries coming and going while the passes run.
    for (int t = 0; t < kInvokers; ++t)
        threads[t].join();
    stop.store(true);
    threads[kInvokers].join();
    threads[kInvokers + 1].join();

    // Every pass called the stable entry; the transient ones are all gone and compacted.
    EXPECT_GE(g_StressCalls.load(), kInvokers * kPasses);
    EXPECT_EQ(failedRegistrations.load(), 0);
    ASSERT_EQ(array.Count(), 1u);
    EXPECT_EQ(array.EntryAt(0).userData, &stable);
}

namespace
{
void IgnoreEntry(const LogEntry&, LogType, bool) {}
} // namespace

TEST(GlobalCallbacks, ArraysStartEmptyAndOnlyTheLogLoadingThreadAndScriptCacheArraysAreThreadSafe)
{
    GlobalCallbacks& record = GlobalCallbacksGet();
    EXPECT_EQ(&record, &GlobalCallbacksGet());
    static_assert(sizeof(record.arrays) / sizeof(record.arrays[0]) == 66);
    for (size_t i = 0; i < kGlobalCallbackCount; ++i)
    {
        EXPECT_EQ(record[i].Count(), 0u) << "array " << i;
        EXPECT_FALSE(record[i].IsInvoking()) << "array " << i;
        EXPECT_EQ(record[i].IsThreadSafe(), i == kGlobalCallbackLogEntry ||
                                                i == kGlobalCallbackLoadingThreadTick ||
                                                i == kGlobalCallbackScriptCacheBuilt)
            << "array " << i;
    }
    ASSERT_TRUE(RegisterLogEntryCallback(&IgnoreEntry));
    EXPECT_EQ(record[kGlobalCallbackLogEntry].Count(), 1u);
    UnregisterLogEntryCallback(&IgnoreEntry);
    EXPECT_EQ(record[kGlobalCallbackLogEntry].Count(), 0u);
}

namespace
{
int g_KindCalls[kGlobalCallbackRendererKindCount] = {};
void CountKindCall(void* userData, int kind)
{
    g_KindCalls[size_t(kind)] += *static_cast<int*>(userData);
}
} // namespace

// One array per renderer kind at 46 + kind; an owner skips an empty one, and the same entry
// registered twice runs twice.
TEST(GlobalCallbacks, EachRendererKindHasItsOwnArray)
{
    EXPECT_EQ(kGlobalCallbackRendererKindCount, 13u);
    EXPECT_EQ(GlobalCallbackIndexForRendererKind(0), 46u);
    EXPECT_EQ(GlobalCallbackIndexForRendererKind(12), 58u);
    // Kind 13 is one past the last and gives kGlobalCallbackCount, the number of arrays and not an
    // index, so a caller can test for it.
    EXPECT_EQ(GlobalCallbackIndexForRendererKind(13), kGlobalCallbackCount);
    GlobalCallbacks& record = GlobalCallbacksGet();
    // The counts start at zero in every run of this test, whatever ran before it.
    std::fill(std::begin(g_KindCalls), std::end(g_KindCalls), 0);
    // Both entries hold this local's address, so they have to be gone before the test returns.
    int weight = 1;
    CallbackArray& meshes = record[GlobalCallbackIndexForRendererKind(1)];
    ASSERT_TRUE(meshes.RegisterWith(&CountKindCall, &weight));
    ASSERT_TRUE(meshes.RegisterWith(&CountKindCall, &weight));
    for (int kind = 0; kind < int(kGlobalCallbackRendererKindCount); ++kind)
    {
        CallbackArray& array = record[GlobalCallbackIndexForRendererKind(size_t(kind))];
        if (array.Count() != 0)
            array.InvokeAllWith(kind);
    }
    for (int kind = 0; kind < int(kGlobalCallbackRendererKindCount); ++kind)
        EXPECT_EQ(g_KindCalls[kind], kind == 1 ? 2 : 0) << kind;
    // Each call removes one entry, so two registrations need two removals.
    meshes.UnregisterWith(&CountKindCall, &weight);
    meshes.UnregisterWith(&CountKindCall, &weight);
    EXPECT_EQ(meshes.Count(), 0u);
}

namespace
{
int g_NamedCalls = 0;
void CountNamedCall()
{
    ++g_NamedCalls;
}
} // namespace

// The scene and renderer events keep their landed positions; the canvas, tracking, camera and
// shadow-culling events take the first free ones, each its own array.
TEST(GlobalCallbacks, NamedPositionsAreDistinctArrays)
{
    struct Case
    {
        size_t index;
        size_t expected;
    };
    const Case cases[] = {
        {kGlobalCallbackDidAwakeScene, 21},
        {kGlobalCallbackActiveSceneChanged, 30},
        {kGlobalCallbackSceneUnloaded, 31},
        {kGlobalCallbackSceneRootAdded, 32},
        {kGlobalCallbackCanvasReset, 38},
        {kGlobalCallbackSceneTrackingReset, 39},
        {kGlobalCallbackCameraRender, 40},
        {kGlobalCallbackShadowCulling, 41},
        {kGlobalCallbackFirstUnnamed, 42},
        {kGlobalCallbackAssembliesLoaded, 43},
        {GlobalCallbackIndexForRendererKind(0), 46},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, c.expected);
    static_assert(kGlobalCallbackFirstUnnamed < kGlobalCallbackRendererKindFirst);
    GlobalCallbacks& record = GlobalCallbacksGet();
    g_NamedCalls = 0;
    ASSERT_TRUE(record[kGlobalCallbackCanvasReset].RegisterWith(&CountNamedCall));
    for (size_t index : {kGlobalCallbackCanvasReset, kGlobalCallbackSceneTrackingReset,
                         kGlobalCallbackCameraRender, kGlobalCallbackShadowCulling})
        record[index].InvokeAll();
    // Only the canvas array has an entry. If another of the four names led to the same array, the
    // callback would run again and the count would be above 1.
    EXPECT_EQ(g_NamedCalls, 1);
    record[kGlobalCallbackCanvasReset].UnregisterWith(&CountNamedCall);
    EXPECT_EQ(record[kGlobalCallbackCanvasReset].Count(), 0u);
}
