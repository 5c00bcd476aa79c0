/*
 * Checks the runtime with more than one thread: which objects survive a collection, when a
 * collection runs at all, what an unattached thread is refused, and heavy use by several workers
 * at once. Apart from the test of that refusal, workers call ThreadAttach before using managed
 * objects. Where timing matters a Handshake holds the worker still while the main thread collects:
 * stage 1 says that the worker is ready, stage 2 lets it finish. Expectations that differ between
 * builds consult CollectionEnabled and CollectionStopsOtherThreads.
 */
#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace scripting;
using fixture::Collar;

namespace
{
// Allocates many objects of one class so that memory freed by a collection is likely to be used
// again, and marks each with -1. Had the worker's collar been reclaimed, its 4242 would probably
// be overwritten. It stays out of line so that its pointers belong to a frame that has ended
// before the next collection.
__attribute__((noinline)) void ChurnCollars()
{
    for (int i = 0; i < 20000; ++i)
        static_cast<Collar*>(ObjectNew(Collar::ManagedClass()))->m_Size = -1;
}
} // namespace

TEST(Threads, ObjectReachableOnlyFromAnAttachedWorkerSurvives)
{
    if (!CollectionEnabled() || !CollectionStopsOtherThreads())
        GTEST_SKIP() << "collections cannot run while another thread is attached in this build";
    Handshake handshake;
    GCHandle weak = kInvalidGCHandle;
    std::int32_t seen = 0;
    std::thread worker(
        [&]
        {
            ASSERT_NE(ThreadAttach(DomainGet()), nullptr);
            EXPECT_TRUE(ThreadIsAttached());
            auto* collar = static_cast<Collar*>(ObjectNew(Collar::ManagedClass()));
            collar->m_Size = 4242;
            // A weak handle does not keep its target alive, so it can report whether the collar
            // survived without being the reason.
            weak = GCHandleNewWeak(collar, false);
            handshake.Advance(1);
            // The worker is held here through both collections; the read of m_Size afterwards
            // means that it still needs the pointer.
            handshake.WaitFor(2);
            seen = collar->m_Size; // the only reference was this thread's stack
            EXPECT_EQ(ObjectGetClass(collar), Collar::ManagedClass());
        });
    handshake.WaitFor(1);
    CollectWithCleanStack();
    ChurnCollars();
    CollectWithCleanStack();
    EXPECT_NE(GCHandleGetTarget(weak), nullptr);
    handshake.Advance(2);
    worker.join();
    EXPECT_EQ(seen, 4242);
    GCHandleFree(weak);
    CollectGarbage(); // the ended worker was detached; collecting must not reach for it
}

// A collection runs on the only attached thread in every build; with another thread attached it
// runs only where the collector can stop that thread (not under ThreadSanitizer, where it does nothing).
TEST(Threads, ACollectionWithAnotherThreadAttachedRunsOnlyWhereThreadsCanBeStopped)
{
    if (!CollectionEnabled())
        GTEST_SKIP() << "collection is disabled in this build";
    // Earlier collections in the process are counted too, so only differences are compared.
    std::size_t before = CollectionCount();
    CollectGarbage();
    EXPECT_EQ(CollectionCount(), before + 1) << "the only attached thread";

    Handshake handshake;
    std::thread worker(
        [&]
        {
            ThreadAttach(DomainGet());
            handshake.Advance(1);
            handshake.WaitFor(2);
        });
    handshake.WaitFor(1);
    before = CollectionCount();
    CollectGarbage();
    // Read before stage 2 is announced, while the worker is certain to be still attached.
    const std::size_t withWorker = CollectionCount() - before;
    handshake.Advance(2);
    worker.join();
    EXPECT_EQ(withWorker, CollectionStopsOtherThreads() ? 1u : 0u);

    before = CollectionCount();
    CollectGarbage();
    EXPECT_EQ(CollectionCount(), before + 1) << "alone again once the worker has ended";
}

TEST(Threads, UnattachedThreadCannotAllocate)
{
    RuntimeLogCapture log;
    // Both variables start opposite to the expected outcome, so a worker that wrote nothing would
    // fail the checks. The address 1 is only a marker and is never followed.
    Object* allocated = reinterpret_cast<Object*>(1);
    bool attached = true;
    std::thread worker(
        [&]
        {
            attached = ThreadIsAttached();
            allocated = ObjectNew(Collar::ManagedClass());
        });
    worker.join();
    EXPECT_FALSE(attached);
    EXPECT_EQ(allocated, nullptr);
    EXPECT_TRUE(log.Contains("not attached"));
}

TEST(Threads, AttachIsIdempotentAndDetachEndsIt)
{
    std::thread worker(
        []
        {
            ThreadRecord* first = ThreadAttach(DomainGet());
            EXPECT_EQ(ThreadAttach(DomainGet()), first);
            EXPECT_NE(StringNew("attached"), nullptr);
            // One detach is enough after two attaches: they return the same record and are not
            // counted.
            ThreadDetach();
            EXPECT_FALSE(ThreadIsAttached());
        });
    worker.join();
    EXPECT_TRUE(ThreadIsAttached()) << "the initialising thread stays attached";
}

// Several attached threads allocate, box, take and free handles, raise and catch, and resolve
// internal calls at once. Also runs under ThreadSanitizer (where the workers' collections do nothing:
// other threads are attached).
std::int32_t StressIcall(std::int32_t value)
{
    return value + 1;
}

TEST(Threads, ConcurrentRuntimeUseStress)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> failures{0};
    // Registered before any worker starts, and without a parameter list; the workers ask for the
    // name with (System.Int32) added and must reach the same function.
    InternalCallRegisterFunction("Zoo.Stress::Increment", &StressIcall);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back(
            [&, t]
            {
                ThreadAttach(DomainGet());
                // The static is one object shared by the workers: C++ lets one thread construct it
                // while the others wait, and then they call through it concurrently.
                static InternalCall<std::int32_t(std::int32_t)> increment(
                    "Zoo.Stress::Increment(System.Int32)");
                std::vector<GCHandle> handles;
                for (int round = 0; round < kRounds; ++round)
                {
                    // The text names the thread and the round, such as 2:17, so a string mixed up
                    // with another worker's is noticed.
                    const std::string text = std::to_string(t) + ":" + std::to_string(round);
                    String* string = StringNew(text.c_str());
                    handles.push_back(round % 2 ? GCHandleNew(string, true) : GCHandleNewWeak(string, false));
                    Exception* exception = nullptr;
                    // The length is negative in every round, from -1 to -300, so an exception has
                    // to come back through the slot.
                    ArrayNew(Int32Class(), -round - 1, &exception);
                    if (exception == nullptr || Utf8(string) != text || increment(round) != round + 1)
                        failures.fetch_add(1);
                    // Past 16 handles the oldest is freed, so workers give handles back while
                    // others are taking them.
                    if (handles.size() > 16)
                    {
                        GCHandleFree(handles.front());
                        handles.erase(handles.begin());
                    }
                    if (round % 50 == 0)
                        CollectGarbage();
                    // The rank cycles from 1 to kMaxArrayRank, so the workers ask for the same
                    // array classes and may compete to create them.
                    EnsureClassDescribed(ArrayClassOf(Collar::ManagedClass(), 1 + round % kMaxArrayRank));
                }
                for (GCHandle handle : handles)
                {
                    // Only a strong handle must still have a target; a weak handle's string may
                    // have been collected after its round, and that is no failure.
                    if (GCHandleGetKind(handle) == GCHandleKind::kStrong &&
                        GCHandleGetTarget(handle) == nullptr)
                        failures.fetch_add(1);
                    GCHandleFree(handle);
                }
            });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures.load(), 0);
}
