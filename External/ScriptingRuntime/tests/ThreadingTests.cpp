// Managed thread identifiers, monitors, the manual-reset event, the synchronisation-context base and
// the stream base's virtual calls.

#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Stream.h"
#include "ScriptingRuntime/Threading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using namespace scripting;

namespace threadingfixture
{
inline constexpr const char* kImage = "ThreadingFixture.dll";

// Records what the callbacks saw; plain counters, read after the threads are joined.
struct Seen
{
    std::atomic<int> calls{0};
    std::atomic<Object*> lastState{nullptr};
};
// One global record, because Record is static and has no object of its own to write to. A test
// that checks the count has to set calls back to 0 first.
inline Seen g_Seen;

struct Callbacks : Object
{
    SCRIPTING_OBJECT(Callbacks, Object)
    static void Record(Object* state)
    {
        g_Seen.calls.fetch_add(1);
        g_Seen.lastState.store(state);
    }
    // Raises from inside a callback, so that a test can see whether the exception reaches the code
    // that called the context.
    static void Throw(Object*) { Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "callback")); }
};

// A context whose Post counts instead of running.
struct CountingContext : SynchronizationContext
{
    // The counter has no initialiser and New does not set it, so the test relies on a new object's
    // fields starting at zero.
    SCRIPTING_OBJECT(CountingContext, SynchronizationContext)
    std::int32_t m_Posts;
    // The callback is neither run nor kept, so a post that arrives here leaves g_Seen unchanged.
    void Post(SendOrPostCallback*, Object*) { ++m_Posts; }
};

// A stream over a fixed byte run: readable, seekable when m_Seekable.
struct BytesStream : Stream
{
    SCRIPTING_OBJECT(BytesStream, Stream)
    std::int64_t m_Position;
    bool m_Seekable;
    bool CanRead() { return true; }
    bool CanSeek() { return m_Seekable; }
    std::int64_t Length() { return 10; }
    // Each byte's value is its own position, so a test can tell from the data where it was read.
    // Copying stops after count bytes or at position 10, whichever comes first, and the result is
    // the number copied, 0 at the end. The range from offset to offset + count has to fit in the
    // buffer.
    std::int32_t Read(Array* buffer, std::int32_t offset, std::int32_t count)
    {
        std::int32_t read = 0;
        for (; read < count && m_Position < 10; ++read)
            ArrayData<std::uint8_t>(buffer)[offset + read] = static_cast<std::uint8_t>(m_Position++);
        return read;
    }
    // An offset from the end is added to the length of 10, so -4 moves to position 6.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin)
    {
        m_Position = origin == SeekOrigin::End ? 10 + offset : offset;
        return m_Position;
    }
};
// A stream class that overrides nothing.
struct BareStream : Stream
{
    SCRIPTING_OBJECT(BareStream, Stream)
};
} // namespace threadingfixture

SCRIPTING_CLASS(threadingfixture::Callbacks, "Fixture", "Callbacks", threadingfixture::kImage)
{
    builder.Method<&threadingfixture::Callbacks::Record>("Record");
    builder.Method<&threadingfixture::Callbacks::Throw>("Throw");
}
SCRIPTING_CLASS(threadingfixture::CountingContext, "Fixture", "CountingContext", threadingfixture::kImage)
{
    // Post is the only method registered, which leaves Send to the base class; the test of virtual
    // calls depends on that difference.
    builder.Method<&threadingfixture::CountingContext::Post>("Post", scripting::kMethodPublic |
                                                                         scripting::kMethodVirtual);
}
SCRIPTING_CLASS(threadingfixture::BytesStream, "Fixture", "BytesStream", threadingfixture::kImage)
{
    using threadingfixture::BytesStream;
    // The methods share these flags, so that calls made on the base stream can be dispatched to
    // them. The three property getters are registered with a get_ prefix that their C++ names
    // lack.
    constexpr std::uint16_t kVirtual = scripting::kMethodPublic | scripting::kMethodVirtual;
    builder.Method<&BytesStream::CanRead>("get_CanRead", kVirtual);
    builder.Method<&BytesStream::CanSeek>("get_CanSeek", kVirtual);
    builder.Method<&BytesStream::Length>("get_Length", kVirtual);
    builder.Method<&BytesStream::Read>("Read", kVirtual);
    builder.Method<&BytesStream::Seek>("Seek", kVirtual);
}
// The empty body registers no methods, so a virtual stream call on this class finds no override.
SCRIPTING_CLASS(threadingfixture::BareStream, "Fixture", "BareStream", threadingfixture::kImage) {}

namespace
{
using threadingfixture::g_Seen;

// Wraps one of the Callbacks methods, looked up by name with one parameter, in a new delegate. The
// target is null because Record and Throw are both static. The name must be one registered above.
SendOrPostCallback* CallbackTo(const char* name)
{
    MethodRecord* method = ClassGetMethodFromName(threadingfixture::Callbacks::ManagedClass(), name, 1);
    return static_cast<SendOrPostCallback*>(
        DelegateNew(SendOrPostCallback::ManagedClass(), nullptr, method, nullptr));
}

// The cast holds because the class asked for is T's own. The result is a bare pointer, so the
// object lives only while a stack, a handle or another object refers to it.
template <class T>
T* New()
{
    return static_cast<T*>(ObjectNew(T::ManagedClass()));
}

// Accepts subclasses as well as the class itself. A null exception gives false, so an action that
// raised nothing fails the check without the null being used.
bool IsOf(Exception* exception, ClassRecord* klass)
{
    return exception != nullptr && ObjectIsInstance(exception, klass) != nullptr;
}
} // namespace

TEST(ManagedThreadId, IsStableOnAThreadAndDistinctBetweenThreads)
{
    const std::int32_t main = ThreadGetManagedId();
    EXPECT_GT(main, 0);
    EXPECT_EQ(ThreadGetManagedId(), main);
    std::int32_t first = 0;
    std::int32_t second = 0;
    // Neither thread attaches to the runtime, so an identifier must be available without that.
    std::thread a([&] { first = ThreadGetManagedId(); });
    a.join();
    // The first thread has already ended when this one starts, so the last check also shows that
    // its identifier is not handed out again.
    std::thread b([&] { second = ThreadGetManagedId(); });
    b.join();
    EXPECT_GT(first, 0);
    EXPECT_NE(first, main);
    EXPECT_NE(second, main);
    EXPECT_NE(second, first);
}

TEST(Monitor, IsReentrantAndLeftAfterAsManyExits)
{
    Object* object = New<threadingfixture::Callbacks>();
    EXPECT_FALSE(MonitorIsEntered(object));
    MonitorEnter(object);
    MonitorEnter(object);
    EXPECT_TRUE(MonitorIsEntered(object));
    MonitorExit(object);
    EXPECT_TRUE(MonitorIsEntered(object));
    bool otherGotIt = true;
    // The question is about the calling thread: this one still holds the monitor once, after two
    // enters and one exit, yet the other thread must be told false.
    std::thread other([&] { otherGotIt = MonitorIsEntered(object); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    MonitorExit(object);
    EXPECT_FALSE(MonitorIsEntered(object));
    EXPECT_EQ(object->m_Sync, 0u) << "an unowned monitor leaves the lock word clear";
}

TEST(Monitor, MisuseRaises)
{
    Object* object = New<threadingfixture::Callbacks>();
    // The object was never entered, so there is no owner and the exit has to be refused.
    Exception* unowned = Caught([&] { MonitorExit(object); });
    EXPECT_TRUE(IsOf(unowned, SynchronizationLockException::ManagedClass()));
    Exception* nullEnter = Caught([] { MonitorEnter(nullptr); });
    ASSERT_TRUE(IsOf(nullEnter, ArgumentNullException::ManagedClass()));
    EXPECT_EQ(Utf8(ExceptionGetParamName(nullEnter)), "obj");
    EXPECT_TRUE(IsOf(Caught([] { MonitorExit(nullptr); }), ArgumentNullException::ManagedClass()));

    // Another thread's exit neither raises past it nor releases the owner's monitor.
    MonitorEnter(object);
    bool raised = false;
    // The exception is caught on the thread that raised it, because one leaving a std::thread
    // function would end the process. Only the flag travels back, to be read after the join.
    std::thread other([&] { raised = Caught([&] { MonitorExit(object); }) != nullptr; });
    other.join();
    EXPECT_TRUE(raised);
    EXPECT_TRUE(MonitorIsEntered(object));
    MonitorExit(object);
}

TEST(Monitor, ScopeLeavesWhenAManagedExceptionUnwinds)
{
    Object* object = New<threadingfixture::Callbacks>();
    Exception* raised = Caught(
        [&]
        {
            // The raise leaves this block as a C++ exception, so the scope's destructor is what
            // gives the monitor up. Without it the object would still be entered when Caught
            // returns.
            MonitorScope scope(object);
            Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "inside"));
        });
    EXPECT_NE(raised, nullptr);
    EXPECT_FALSE(MonitorIsEntered(object));
}

// Four threads add to a plain counter under one monitor; every addition survives. Under
// ThreadSanitizer this also shows that the monitor orders the plain accesses.
TEST(Monitor, ExcludesManyThreads)
{
    Object* object = New<threadingfixture::Callbacks>();
    // Keeps the object alive while the workers run, since they reach it only through this frame's
    // local.
    GCHandle keep = GCHandleNew(object, false);
    constexpr int kThreads = 4;
    constexpr int kAdds = 20000;
    std::int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                ThreadAttach(DomainGet());
                for (int i = 0; i < kAdds; ++i)
                {
                    MonitorScope scope(object);
                    // Entering again on every pass tests re-entry while other threads compete.
                    // This inner scope ends first, so the monitor becomes free only when the outer
                    // one ends, after the addition.
                    MonitorScope nested(object);
                    ++counter;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with 20000 additions each make 80000; two overlapping additions would lose one
    // and give less.
    EXPECT_EQ(counter, std::int64_t{kThreads} * kAdds);
    // The lock word must return to zero after contention too, not only after use by a single
    // thread.
    EXPECT_EQ(object->m_Sync, 0u);
    GCHandleFree(keep);
}

TEST(ManualResetEvent, SetReleasesAWaiterAndStaysSetUntilReset)
{
    ManualResetEvent* event = ManualResetEvent::New(false);
    GCHandle keep = GCHandleNew(event, false);
    std::atomic<bool> released{false};
    std::thread waiter(
        [&]
        {
            ThreadAttach(DomainGet());
            // Fetching the target after attaching gives this thread its own reference to the
            // event, on a stack that the collector knows.
            auto* seen = static_cast<ManualResetEvent*>(GCHandleGetTarget(keep));
            seen->WaitOne();
            released.store(true);
        });
    // The set may come before or after the waiter reaches WaitOne. Both orders work because the
    // event stays set, so no handshake is needed.
    EXPECT_TRUE(event->Set());
    waiter.join();
    EXPECT_TRUE(released.load());
    EXPECT_TRUE(event->WaitOne()) << "a set event does not block";
    EXPECT_TRUE(event->Reset());
    // The field is read directly because waiting on an event that has been reset would block this
    // test for good.
    EXPECT_EQ(event->m_Signalled, 0);
    EXPECT_EQ(ManualResetEvent::New(true)->m_Signalled, 1);
    GCHandleFree(keep);
}

TEST(ManualResetEvent, DisposedRaisesAndWakesItsWaiter)
{
    ManualResetEvent* event = ManualResetEvent::New(false);
    GCHandle keep = GCHandleNew(event, false);
    std::atomic<bool> waiterRaised{false};
    std::thread waiter(
        [&]
        {
            ThreadAttach(DomainGet());
            auto* seen = static_cast<ManualResetEvent*>(GCHandleGetTarget(keep));
            // Caught on this thread, so the result can be passed out as a flag and the exception
            // does not leave the thread function.
            Exception* raised = Caught([&] { seen->WaitOne(); });
            waiterRaised.store(IsOf(raised, ObjectDisposedException::ManagedClass()));
        });
    // This may happen before the wait begins or during it, and in both cases WaitOne must raise. A
    // waiter left asleep would make the join below hang.
    event->Dispose();
    waiter.join();
    EXPECT_TRUE(waiterRaised.load());
    // Closing after Dispose has to pass quietly, whereas Set and Reset on the disposed event
    // raise.
    event->Close();
    EXPECT_TRUE(IsOf(Caught([&] { event->Set(); }), ObjectDisposedException::ManagedClass()));
    EXPECT_TRUE(IsOf(Caught([&] { event->Reset(); }), ObjectDisposedException::ManagedClass()));
    GCHandleFree(keep);
}

TEST(SynchronizationContext, CurrentIsPerThread)
{
    // The current context belongs to the thread and outlasts the test, so it is put back at the
    // end for later tests on the same thread.
    SynchronizationContext* saved = SynchronizationContext::GetCurrent();
    auto* context = New<SynchronizationContext>();
    SynchronizationContext::SetSynchronizationContext(context);
    EXPECT_EQ(SynchronizationContext::GetCurrent(), context);
    bool otherHasNone = false;
    std::thread other(
        [&]
        {
            ThreadAttach(DomainGet());
            otherHasNone = SynchronizationContext::GetCurrent() == nullptr;
            // The other thread installs a context of its own after looking, so the check that
            // follows the join also shows that its choice does not reach this thread.
            SynchronizationContext::SetSynchronizationContext(
                static_cast<SynchronizationContext*>(ObjectNew(SynchronizationContext::ManagedClass())));
        });
    other.join();
    EXPECT_TRUE(otherHasNone);
    EXPECT_EQ(SynchronizationContext::GetCurrent(), context);
    SynchronizationContext::SetSynchronizationContext(nullptr);
    EXPECT_EQ(SynchronizationContext::GetCurrent(), nullptr);
    SynchronizationContext::SetSynchronizationContext(saved);
}

TEST(SynchronizationContext, BaseRunsAtOnceAndOverridesAreCalledVirtually)
{
    // The record is shared by the whole process, so counting starts afresh here.
    g_Seen.calls.store(0);
    auto* base = New<SynchronizationContext>();
    Object* state = New<threadingfixture::Callbacks>();
    SynchronizationContextSend(base, CallbackTo("Record"), state);
    // The count is read straight after this call with no wait, so the base's Post must run the
    // callback before it returns, just as Send does.
    SynchronizationContextPost(base, CallbackTo("Record"), state);
    EXPECT_EQ(g_Seen.calls.load(), 2);
    EXPECT_EQ(g_Seen.lastState.load(), state);

    auto* counting = New<threadingfixture::CountingContext>();
    SynchronizationContextPost(counting, CallbackTo("Record"), state);
    SynchronizationContextPost(counting, CallbackTo("Record"), state);
    EXPECT_EQ(counting->m_Posts, 2);
    EXPECT_EQ(g_Seen.calls.load(), 2) << "the override replaced the base's immediate run";
    SynchronizationContextSend(counting, CallbackTo("Record"), state);
    EXPECT_EQ(g_Seen.calls.load(), 3) << "Send is not overridden: the base runs it";

    // The copy has to be a separate object, not the same context handed back.
    SynchronizationContext* copy = SynchronizationContextCreateCopy(counting);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, counting);

    // An exception raised in the callback passes out through Send to its caller, with its class
    // kept.
    EXPECT_TRUE(IsOf(Caught([&] { SynchronizationContextSend(base, CallbackTo("Throw"), nullptr); }),
                     InvalidOperationException::ManagedClass()));
    // The context plays the part of the object a method is called on, so a null one raises
    // NullReferenceException and not an argument error.
    EXPECT_TRUE(IsOf(Caught([&] { SynchronizationContextPost(nullptr, CallbackTo("Record"), nullptr); }),
                     NullReferenceException::ManagedClass()));
}

TEST(Stream, VirtualCallsReachTheOverrides)
{
    auto* stream = New<threadingfixture::BytesStream>();
    stream->m_Seekable = true;
    EXPECT_TRUE(StreamCanRead(stream));
    EXPECT_TRUE(StreamCanSeek(stream));
    EXPECT_EQ(StreamGetLength(stream), 10);
    // Six is 10 - 4, which leaves four bytes for the read below.
    EXPECT_EQ(StreamSeek(stream, -4, SeekOrigin::End), 6);
    Array* buffer = ArrayNew(ByteClass(), 8, nullptr);
    // Six bytes are asked for but four remain, so the result is 4. Starting at offset 2, indexes 2
    // to 5 receive the values 6 to 9, and index 6 keeps the zero it had when the array was made.
    EXPECT_EQ(StreamRead(stream, buffer, 2, 6), 4);
    EXPECT_EQ(ArrayData<std::uint8_t>(buffer)[2], 6);
    EXPECT_EQ(ArrayData<std::uint8_t>(buffer)[5], 9);
    EXPECT_EQ(ArrayData<std::uint8_t>(buffer)[6], 0);
}

TEST(Stream, MissingOverridesAndNullStreamsRaise)
{
    // With no override registered, the call raises instead of returning a default such as false or
    // 0. A null stream has no class to search and fails with a different exception.
    auto* bare = New<threadingfixture::BareStream>();
    EXPECT_TRUE(IsOf(Caught([&] { StreamCanRead(bare); }), MissingMethodException::ManagedClass()));
    EXPECT_TRUE(IsOf(Caught([&] { StreamGetLength(bare); }), MissingMethodException::ManagedClass()));
    EXPECT_TRUE(IsOf(Caught([] { StreamCanSeek(nullptr); }), NullReferenceException::ManagedClass()));
}
