// RazezAraruz.DurezSynchronizationContext: posts run in order on the next frame, sends run at once on
// the main thread and block a worker until the main thread has run them, exceptions reach the right
// thread, Exec runs callbacks outside the queue's monitor, and many threads post at once. Also the
// player-loop records' refused native conversions.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleSynchronizationContext.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace synccontexttests
{
// Both registrations below name this assembly, so Step and Callbacks belong to the same one.
inline constexpr const char* kAssembly = "SynchronizationContextTests.dll";

// What the callbacks ran, in order, with the thread they ran on. Callbacks run on the main thread;
// the lock only orders the record against the test's reads.
struct Journal
{
    // Guards both vectors. The tests poll the journal while other threads are still alive, so
    // reads go through the locking members below.
    std::mutex mutex;
    std::vector<std::int32_t> values;
    // Grows in step with values: entry i is the managed id of the thread that recorded values[i].
    std::vector<std::int32_t> threads;

    // Both pushes happen under one lock, so the two vectors have equal length whenever the lock is
    // free. The id is that of the calling thread, which is how a test can tell where a callback
    // ran.
    void Add(std::int32_t value)
    {
        std::lock_guard lock(mutex);
        values.push_back(value);
        threads.push_back(scripting::ThreadGetManagedId());
    }
    // Returns a copy made under the lock, so the caller can compare or iterate it without holding
    // anything.
    std::vector<std::int32_t> Values()
    {
        std::lock_guard lock(mutex);
        return values;
    }
    // Cheap enough to poll: the many-threads test asks for it on each pass of its loop, where
    // Values would copy the whole vector.
    size_t Size()
    {
        std::lock_guard lock(mutex);
        return values.size();
    }
    void Clear()
    {
        std::lock_guard lock(mutex);
        values.clear();
        threads.clear();
    }
};
// One journal for the whole process, because the callbacks have no target object through which a
// test could hand them its own. SetUp clears it, or the values of an earlier test would count in
// the next.
inline Journal g_Journal;

// A null box gives -1. The tests post only values of zero or more, so -1 in the journal means that
// a callback received no state. The cast checks no type: the object must be a boxed Int32, as Box
// makes it.
std::int32_t Unboxed(scripting::Object* box)
{
    return box != nullptr ? *static_cast<std::int32_t*>(scripting::ObjectUnbox(box)) : -1;
}

scripting::Object* Box(std::int32_t value)
{
    return scripting::ValueBox(scripting::Int32Class(), &value);
}

// A callback over the function F of Callbacks (below).
template <auto F>
scripting::SendOrPostCallback* Callback();

// State of the callbacks that act on the context again.
struct Step : scripting::Object
{
    // m_Context and m_Value come from Step.members.inc. The same list is included three times, to
    // declare, define and register the members, so a member is added in that list and not here.
    SCRIPTING_OBJECT(Step, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/Step.members.inc"

    static Step* New(RazezAraruz::DurezSynchronizationContext* context, std::int32_t value)
    {
        // The state object is the one input a callback gets, so the context it should act on
        // travels inside it together with the value.
        auto* step = static_cast<Step*>(scripting::ObjectNew(ManagedClass()));
        step->m_Context = context;
        step->m_Value = value;
        return step;
    }
};

// Holds the functions behind the test delegates. No instance is made: Callback builds its
// delegates with a null target, so these functions work from their state argument and g_Journal
// alone.
struct Callbacks : scripting::Object
{
    SCRIPTING_OBJECT(Callbacks, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/Callbacks.members.inc"
};

inline void Callbacks::Record(scripting::Object* state)
{
    g_Journal.Add(Unboxed(state));
}
// The class and the text "refused" are what the tests look for on whichever thread the exception
// surfaces.
inline void Callbacks::Throw(scripting::Object*)
{
    scripting::Raise(
        scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "refused"));
}
// Runs inside Exec and posts to the context that is running it. With the value 10 it records 10
// and queues a Record of 11, which must not join the batch in progress.
inline void Callbacks::PostFollowUp(scripting::Object* state)
{
    auto* step = static_cast<Step*>(state);
    g_Journal.Add(step->m_Value);
    step->m_Context->Post(Callback<&Callbacks::Record>(), Box(step->m_Value + 1));
}
// Records its own value only after the Send has returned, so the journal order shows whether the
// Send ran at once: with 20, Record adds 20 first and this function adds 21 after it.
inline void Callbacks::SendInside(scripting::Object* state)
{
    auto* step = static_cast<Step*>(state);
    step->m_Context->Send(Callback<&Callbacks::Record>(), Box(step->m_Value));
    g_Journal.Add(step->m_Value + 1);
}
// Holds up the running callback until another thread has posted to the same context. If Exec held
// the queue's monitor during a callback, the worker's Post would wait for the monitor, the join
// would wait for the worker, and the test would hang instead of failing an expectation.
inline void Callbacks::WaitForPostingWorker(scripting::Object* state)
{
    auto* step = static_cast<Step*>(state);
    // The worker gets a strong handle instead of the raw pointer. It keeps the Step alive and
    // reachable for as long as the thread may need it.
    const scripting::GCHandle handle = scripting::GCHandleNew(step, false);
    std::thread worker(
        [handle]
        {
            // The worker creates a delegate and a box, so it has to be attached to the runtime
            // before its first managed call.
            scripting::ThreadAttach(scripting::DomainGet());
            auto* seen = static_cast<Step*>(scripting::GCHandleGetTarget(handle));
            seen->m_Context->Post(Callback<&Callbacks::Record>(), Box(seen->m_Value));
        });
    worker.join();
    // Freed only after the join, since the worker reads the Step through this handle.
    scripting::GCHandleFree(handle);
    g_Journal.Add(step->m_Value + 1);
}

// Looks F up among the registered methods of Callbacks and wraps it in a new delegate on each
// call, so F has to be listed in Callbacks.members.inc. Declared ahead of Callbacks because the
// bodies above use it, and defined here once they are known.
template <auto F>
scripting::SendOrPostCallback* Callback()
{
    scripting::MethodRecord* method = scripting::ClassFindMethodOf<F>(Callbacks::ManagedClass());
    return static_cast<scripting::SendOrPostCallback*>(
        scripting::DelegateNew(scripting::SendOrPostCallback::ManagedClass(), nullptr, method, nullptr));
}
} // namespace synccontexttests

namespace synccontexttests
{
#define SCRIPTING_MEMBERS_DEFINE Step
#include "Managed/RazezAraruz.CoreModule/Tests/Step.members.inc"
} // namespace synccontexttests

// Stands outside the namespace and pulls it in with a using directive, so that the unqualified
// names in the member list still resolve.
SCRIPTING_CLASS(synccontexttests::Step, "SyncTests", "Step", synccontexttests::kAssembly)
{
    using namespace synccontexttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/Step.members.inc"
}
namespace synccontexttests
{
#define SCRIPTING_MEMBERS_DEFINE Callbacks
#include "Managed/RazezAraruz.CoreModule/Tests/Callbacks.members.inc"
} // namespace synccontexttests

// Callback depends on this registration: ClassFindMethodOf searches the methods recorded for this
// class.
SCRIPTING_CLASS(synccontexttests::Callbacks, "SyncTests", "Callbacks", synccontexttests::kAssembly)
{
    using synccontexttests::Callbacks;
    using namespace synccontexttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/Callbacks.members.inc"
}

namespace
{
using RazezAraruz::DurezSynchronizationContext;
using synccontexttests::Box;
using synccontexttests::Callback;
using synccontexttests::Callbacks;
using synccontexttests::g_Journal;
using synccontexttests::Step;

// Runs the action and returns the managed exception it raised, or null when it finished normally.
// Only the wrapper for managed exceptions is caught; another C++ exception passes through and
// fails the test by itself.
template <class F>
scripting::Exception* Caught(F&& action)
{
    try
    {
        action();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return carrier.Get();
    }
    return nullptr;
}

// Null gives an empty text, so a missing exception shows up as a failed comparison and not as a
// crash.
std::string MessageOf(scripting::Exception* exception)
{
    std::string text;
    if (exception != nullptr)
        scripting::StringToUtf8(scripting::ExceptionGetMessage(exception), text);
    return text;
}

// False for null, and true for subclasses of klass as well as for klass itself.
bool IsOf(scripting::Exception* exception, scripting::ClassRecord* klass)
{
    return exception != nullptr && scripting::ObjectIsInstance(exception, klass) != nullptr;
}

// A fresh context held through a strong handle, so worker threads can reach it; the main thread's
// current context is restored afterwards.
class SynchronizationContextTest : public ::testing::Test
{
protected:
    // The new context is only held, not installed as the current one: most tests call Exec on it
    // directly, and the entry point test changes the current context itself.
    void SetUp() override
    {
        // The recording natives keep what they saw in standard containers, and registering a
        // text adds to the process-wide table.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_Journal.Clear();
        // Taken before the test body runs, because the entry point test replaces the current
        // context several times.
        m_Saved = scripting::GCHandleNew(scripting::SynchronizationContext::GetCurrent(), false);
        m_Context = scripting::GCHandleNew(DurezSynchronizationContext::New(), false);
    }
    // The restore comes first because it reads the saved context through m_Saved, which is freed
    // right after it.
    void TearDown() override
    {
        scripting::SynchronizationContext::SetSynchronizationContext(
            static_cast<scripting::SynchronizationContext*>(scripting::GCHandleGetTarget(m_Saved)));
        scripting::GCHandleFree(m_Saved);
        scripting::GCHandleFree(m_Context);
    }

    DurezSynchronizationContext* Context()
    {
        return static_cast<DurezSynchronizationContext*>(scripting::GCHandleGetTarget(m_Context));
    }
    // For worker threads: attaches and reads the context.
    scripting::GCHandle Handle() const { return m_Context; }
    // Static, so that a worker's lambda needs to capture only the handle and not the fixture. It
    // just reads the handle; the workers call ThreadAttach themselves before they use it.
    static DurezSynchronizationContext* On(scripting::GCHandle handle)
    {
        return static_cast<DurezSynchronizationContext*>(scripting::GCHandleGetTarget(handle));
    }

    scripting::GCHandle m_Saved = scripting::kInvalidGCHandle;
    scripting::GCHandle m_Context = scripting::kInvalidGCHandle;
};

TEST_F(SynchronizationContextTest, ConstructionRecordsTheQueueAndTheMainThread)
{
    DurezSynchronizationContext* context = Context();
    // Fatal on failure, because the next line reads through the queue.
    ASSERT_NE(context->m_WorkQueue, nullptr);
    // Length of the backing array before anything was posted, so this is the starting capacity and
    // not a count of requests.
    EXPECT_EQ(scripting::ArrayLength(context->m_WorkQueue->m_Array), 20u);
    EXPECT_EQ(context->m_MainThreadId, scripting::ThreadGetManagedId());
    scripting::ClassRecord* klass = DurezSynchronizationContext::ManagedClass();
    EXPECT_EQ(scripting::ClassGetParent(klass), scripting::SynchronizationContext::ManagedClass());
    // Fields are looked up by index, so the test fixes their order as well as their names.
    EXPECT_STREQ(scripting::FieldGetName(scripting::ClassGetField(klass, 0)), "m_WorkQueue");
    EXPECT_STREQ(scripting::FieldGetName(scripting::ClassGetField(klass, 1)), "m_MainThreadId");
    scripting::ClassRecord* request = scripting::ManagedClassOf<RazezAraruz::WorkRequest>::Get();
    const char* const fields[] = {"m_Callback", "m_State", "m_WaitHandle"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_STREQ(scripting::FieldGetName(scripting::ClassGetField(request, i)), fields[i]);
}

// The worker is joined before the first check, so the count of 3 is final and the empty journal
// shows that Post itself ran nothing.
TEST_F(SynchronizationContextTest, ThreeWorkerPostsRunInOrderOnTheNextFrame)
{
    std::thread worker(
        [handle = Handle()]
        {
            scripting::ThreadAttach(scripting::DomainGet());
            for (std::int32_t value : {1, 2, 3})
                On(handle)->Post(Callback<&Callbacks::Record>(), Box(value));
        });
    worker.join();
    EXPECT_TRUE(g_Journal.Values().empty()) << "posts wait for the frame";
    EXPECT_EQ(Context()->PendingCount(), 3);
    Context()->Exec();
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{1, 2, 3}));
    // Read without the lock: the worker has ended and the callbacks ran on this thread, so nothing
    // else can be writing.
    for (std::int32_t thread : g_Journal.threads)
        EXPECT_EQ(thread, scripting::ThreadGetManagedId()) << "callbacks run on the main thread";
    Context()->Exec();
    EXPECT_EQ(g_Journal.Values().size(), 3u) << "an empty queue runs nothing";
}

// The first Exec records 10 and leaves the follow-up queued; the second records 11. If Exec kept
// taking requests until the queue was empty, 11 would appear in the first frame and a callback
// that always reposts would never let the frame end.
TEST_F(SynchronizationContextTest, APostFromACallbackRunsOneFrameLater)
{
    Context()->Post(Callback<&Callbacks::PostFollowUp>(), Step::New(Context(), 10));
    Context()->Exec();
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(Context()->PendingCount(), 1);
    Context()->Exec();
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{10, 11}));
}

// The first Send needs no Exec to record 1. The second half does the same from within a callback,
// where 20 before 21 shows that the inner Send finished before the callback went on, and the count
// of 0 that it left nothing queued.
TEST_F(SynchronizationContextTest, SendOnTheMainThreadRunsAtOnceEvenDuringExec)
{
    Context()->Send(Callback<&Callbacks::Record>(), Box(1));
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{1}));
    Context()->Post(Callback<&Callbacks::SendInside>(), Step::New(Context(), 20));
    Context()->Exec();
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{1, 20, 21}));
    EXPECT_EQ(Context()->PendingCount(), 0);
}

// Send on a thread other than the main one puts its request in the queue and waits there, so this
// thread has to call Exec before the worker can end.
TEST_F(SynchronizationContextTest, SendFromAWorkerBlocksUntilTheMainThreadRunsIt)
{
    std::atomic<bool> returned{false};
    std::thread worker(
        [handle = Handle(), &returned]
        {
            scripting::ThreadAttach(scripting::DomainGet());
            On(handle)->Send(Callback<&Callbacks::Record>(), Box(5));
            returned.store(true);
        });
    // Waits until the request is really queued. Without this, Exec could find an empty queue and
    // return, and the join below would wait for a sender that nobody releases.
    while (Context()->PendingCount() == 0)
        std::this_thread::yield();
    // No race here: the sender is released by an Exec, and the one that does so is called further
    // down on this same thread.
    EXPECT_FALSE(returned.load()) << "the sender waits for the main thread";
    EXPECT_TRUE(g_Journal.Values().empty());
    Context()->Exec();
    // Must follow Exec. Joining first would leave both threads waiting for each other.
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{5}));
}

// The exception crosses from the main thread, where the callback runs, to the worker blocked in
// Send, and must not also surface from Exec.
TEST_F(SynchronizationContextTest, ARaisingSendReleasesItsSenderWithTheException)
{
    std::string senderSaw;
    std::thread worker(
        [handle = Handle(), &senderSaw]
        {
            scripting::ThreadAttach(scripting::DomainGet());
            scripting::Exception* raised =
                Caught([&] { On(handle)->Send(Callback<&Callbacks::Throw>(), nullptr); });
            // The exception is examined on the thread that caught it and only a std::string leaves
            // the worker. The substitute text lets a failure tell a wrong class from a wrong
            // message.
            senderSaw = IsOf(raised, scripting::InvalidOperationException::ManagedClass())
                            ? MessageOf(raised)
                            : "(no InvalidOperationException)";
        });
    while (Context()->PendingCount() == 0)
        std::this_thread::yield();
    // Posted only once the raising request is seen in the queue, so 8 stands behind it. Recording
    // 8 therefore proves that Exec carried on past the raise.
    Context()->Post(Callback<&Callbacks::Record>(), Box(8));
    EXPECT_EQ(Caught([&] { Context()->Exec(); }), nullptr) << "the sender, not the frame, gets it";
    worker.join();
    // The string is read after the join, so the worker's write to it is finished.
    EXPECT_EQ(senderSaw, "refused");
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{8})) << "Exec went on after the send";
}

// With a post nobody is waiting for the outcome, so Exec itself raises. Of the three requests the
// first has run, the raising one is gone and the third is kept, which makes the count 1 and not 2.
TEST_F(SynchronizationContextTest, ARaisingPostStopsTheFrameAndLeavesTheRestQueued)
{
    Context()->Post(Callback<&Callbacks::Record>(), Box(1));
    Context()->Post(Callback<&Callbacks::Throw>(), nullptr);
    Context()->Post(Callback<&Callbacks::Record>(), Box(2));
    scripting::Exception* raised = Caught([&] { Context()->Exec(); });
    EXPECT_TRUE(IsOf(raised, scripting::InvalidOperationException::ManagedClass()));
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Context()->PendingCount(), 1);
    // The monitor was released: a worker can post straight away.
    std::thread worker(
        [handle = Handle()]
        {
            scripting::ThreadAttach(scripting::DomainGet());
            On(handle)->Post(Callback<&Callbacks::Record>(), Box(3));
        });
    worker.join();
    // The value 2, left over from the interrupted frame, comes out ahead of 3, so leftovers keep
    // their place before newer posts.
    Context()->Exec();
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{1, 2, 3}));
}

// The callback records 31 after its worker has already posted 30, so 31 comes first and 30 follows
// in the next frame.
TEST_F(SynchronizationContextTest, CallbacksRunOutsideTheQueuesMonitor)
{
    Context()->Post(Callback<&Callbacks::WaitForPostingWorker>(), Step::New(Context(), 30));
    Context()->Exec();
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{31}));
    EXPECT_EQ(Context()->PendingCount(), 1) << "the worker's post waits for the next frame";
    Context()->Exec();
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{31, 30}));
}

TEST_F(SynchronizationContextTest, NullCallbacksAreRefusedBeforeAnythingIsQueued)
{
    // Covers both ways in. Were a null callback queued, it would surface only later inside Exec,
    // far from the call that passed it.
    for (bool send : {false, true})
    {
        scripting::Exception* raised = Caught(
            [&]
            {
                if (send)
                    Context()->Send(nullptr, nullptr);
                else
                    Context()->Post(nullptr, nullptr);
            });
        // Fatal on failure, because the parameter name is read from the exception next.
        ASSERT_TRUE(IsOf(raised, scripting::ArgumentNullException::ManagedClass())) << send;
        std::string param;
        scripting::StringToUtf8(scripting::ExceptionGetParamName(raised), param);
        EXPECT_EQ(param, "d");
    }
    EXPECT_EQ(Context()->PendingCount(), 0);
}

TEST_F(SynchronizationContextTest, EntryPointsInstallOnceAndRunOnlyTheExactClass)
{
    // Empties the slot first, since InitializeSynchronizationContext installs a context only where
    // there is none. TearDown puts the earlier one back.
    scripting::SynchronizationContext::SetSynchronizationContext(nullptr);
    DurezSynchronizationContext::InitializeSynchronizationContext();
    scripting::SynchronizationContext* installed = scripting::SynchronizationContext::GetCurrent();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(installed), DurezSynchronizationContext::ManagedClass());
    // The second call must leave the same object in place; a replacement would strand the requests
    // queued on the first.
    DurezSynchronizationContext::InitializeSynchronizationContext();
    EXPECT_EQ(scripting::SynchronizationContext::GetCurrent(), installed) << "an existing context stays";

    auto* current = static_cast<DurezSynchronizationContext*>(installed);
    current->Post(Callback<&Callbacks::Record>(), Box(4));
    // Takes no context argument: it works on whatever is current, here the context that received
    // 4.
    DurezSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{4}));

    // Another class as the current context: ExecuteTasks leaves every queue alone.
    current->Post(Callback<&Callbacks::Record>(), Box(5));
    // An instance of the base class is now current. The 5 posted to the former context stays
    // queued, as the count of 1 shows.
    scripting::SynchronizationContext::SetSynchronizationContext(
        static_cast<scripting::SynchronizationContext*>(
            scripting::ObjectNew(scripting::SynchronizationContext::ManagedClass())));
    DurezSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(current->PendingCount(), 1);
    // With no current context at all the call simply does nothing, and the journal still ends at
    // 4.
    scripting::SynchronizationContext::SetSynchronizationContext(nullptr);
    DurezSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{4}));
}

// The copy is a separate object on the same queue, so 6, posted through the copy, is run by Exec
// on the original.
TEST_F(SynchronizationContextTest, ACopySharesTheQueueAndVirtualCallsReachTheOverrides)
{
    scripting::SynchronizationContext* copy = scripting::SynchronizationContextCreateCopy(Context());
    ASSERT_NE(copy, Context());
    ASSERT_EQ(scripting::ObjectGetClass(copy), DurezSynchronizationContext::ManagedClass());
    EXPECT_EQ(static_cast<DurezSynchronizationContext*>(copy)->m_WorkQueue, Context()->m_WorkQueue);
    // Goes through the base class's helper with a base pointer, so the request is queued only if
    // the call is dispatched to the override.
    scripting::SynchronizationContextPost(copy, Callback<&Callbacks::Record>(), Box(6));
    EXPECT_TRUE(g_Journal.Values().empty()) << "the override queues instead of running at once";
    Context()->Exec();
    EXPECT_EQ(g_Journal.Values(), (std::vector<std::int32_t>{6}));
}

// Many posting threads and a few senders at once, with the main thread running frames until every
// request has run. Each poster's requests run in its own posting order. Runs under ThreadSanitizer.
TEST_F(SynchronizationContextTest, ManyPostersAndSendersAtOnce)
{
    // These give 6 * 300 + 2 * 40 = 1880 requests. Each value is the thread number times 100000
    // plus the index, so 300017 is request 17 of thread 3. The counts per thread must stay below
    // 100000 for the two parts to remain separable.
    constexpr std::int32_t kPosters = 6;
    constexpr std::int32_t kPostsEach = 300;
    constexpr std::int32_t kSenders = 2;
    constexpr std::int32_t kSendsEach = 40;
    std::vector<std::thread> threads;
    for (std::int32_t t = 0; t < kPosters; ++t)
        threads.emplace_back(
            [handle = Handle(), t]
            {
                scripting::ThreadAttach(scripting::DomainGet());
                for (std::int32_t i = 0; i < kPostsEach; ++i)
                    On(handle)->Post(Callback<&Callbacks::Record>(), Box(t * 100000 + i));
            });
    for (std::int32_t t = 0; t < kSenders; ++t)
        threads.emplace_back(
            [handle = Handle(), t]
            {
                scripting::ThreadAttach(scripting::DomainGet());
                // Senders are numbered after the posters, as threads 6 and 7, so their values
                // cannot collide with a poster's.
                for (std::int32_t i = 0; i < kSendsEach; ++i)
                    On(handle)->Send(Callback<&Callbacks::Record>(), Box((kPosters + t) * 100000 + i));
            });
    const size_t total = size_t{kPosters} * kPostsEach + size_t{kSenders} * kSendsEach;
    // Exec has to keep running until the last request, because each sender stays blocked until its
    // current one has run. Joining before this loop would never return.
    while (g_Journal.Size() < total)
    {
        Context()->Exec();
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    // By now the expected total has run and no thread can post any more. A request executed here
    // would be a surplus one and would break the size check below.
    Context()->Exec();
    const std::vector<std::int32_t> values = g_Journal.Values();
    ASSERT_EQ(values.size(), total);
    // For each thread, the index expected next. Only the order within a thread is checked, since
    // threads may interleave freely: 300017 is accepted when next[3] is 17 and moves it to 18.
    std::vector<std::int32_t> next(kPosters + kSenders, 0);
    for (std::int32_t value : values)
    {
        const std::int32_t thread = value / 100000;
        // Fatal on failure, because the number is used as an index into next.
        ASSERT_LT(thread, kPosters + kSenders);
        EXPECT_EQ(value % 100000, next[thread]) << "thread " << thread << " out of order";
        // Set from the value seen rather than counted up, so a single gap is reported once and not
        // for each later value.
        next[thread] = value % 100000 + 1;
    }
    EXPECT_EQ(Context()->PendingCount(), 0);
}

TEST(PlayerLoopRecords, NativeConversionsAreRefusedWithTheFieldNamed)
{
    struct Case
    {
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*convert)();
        const char* message;
    };
    // Each conversion gets an empty record and a null destination, so the refusal has to come
    // before anything is written. For WorkRequest the message names m_WaitHandle, its third field,
    // and not the first one.
    const Case cases[] = {
        {[] { RazezAraruz::PlayerLoopSystem::ConvertToNative({}, nullptr); },
         "Cannot marshal field 'type' of type 'PlayerLoopSystem': Reference type field marshaling is not "
         "supported."},
        {[] { RazezAraruz::PlayerLoopSystemInternal::ConvertToNative({}, nullptr); },
         "Cannot marshal field 'type' of type 'PlayerLoopSystemInternal': Reference type field marshaling is "
         "not supported."},
        {[] { RazezAraruz::WorkRequest::ConvertToNative({}, nullptr); },
         "Cannot marshal field 'm_WaitHandle' of type 'WorkRequest': Reference type field marshaling is not "
         "supported."},
    };
    for (const Case& c : cases)
    {
        scripting::Exception* raised = Caught(c.convert);
        ASSERT_TRUE(IsOf(raised, scripting::MarshalDirectiveException::ManagedClass())) << c.message;
        EXPECT_EQ(MessageOf(raised), c.message);
    }
    scripting::ClassRecord* system = scripting::ManagedClassOf<RazezAraruz::PlayerLoopSystem>::Get();
    EXPECT_STREQ(scripting::FieldGetName(scripting::ClassGetField(system, 0)), "type");
    EXPECT_STREQ(scripting::ClassGetNamespace(system), "RazezAraruz.Experimental.LowLevel");
    scripting::ClassRecord* callback = scripting::ClassGetNestedTypeByName(system, "UpdateCallback");
    ASSERT_NE(callback, nullptr);
    // UpdateCallback has to be a real delegate type nested in the record, not just a class of that
    // name.
    EXPECT_TRUE(scripting::ClassHasParent(callback, scripting::MulticastDelegate::ManagedClass()));
    scripting::ClassRecord* flat = scripting::ManagedClassOf<RazezAraruz::PlayerLoopSystemInternal>::Get();
    EXPECT_STREQ(scripting::FieldGetName(scripting::ClassGetField(flat, 0)), "type");
}
} // namespace
