/*
 * Runs small coroutine bodies through CoroutineEnumerator and checks what MoveNext, GetCurrent,
 * Reset and Dispose do before the start, between yields, at the end and after an exception. A body
 * does not run when its enumerator is created; MoveNext carries it to the next yield. Bodies that
 * must reach their own enumerator find it in a marker's m_Next slot, filled in between creation
 * and the first MoveNext. The collection test holds its enumerator through a GC handle and
 * allocates heavily between steps, so lost references show up as wrong values.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"

#include <gtest/gtest.h>

using namespace scripting;

namespace coroutinetests
{
struct Marker : Object
{
    SCRIPTING_OBJECT(Marker, Object)
    std::int32_t m_Value;
    Marker* m_Next;
};
} // namespace coroutinetests

SCRIPTING_CLASS(coroutinetests::Marker, "Tests", "Marker", "CoroutineTests.dll")
{
    builder.Field<&coroutinetests::Marker::m_Value>("value");
    builder.Field<&coroutinetests::Marker::m_Next>("next");
}

namespace
{
using coroutinetests::Marker;

// Chain values start here, far from the zero or negative values of the yielded markers and from
// the -1 that Churn writes, so an overwritten chain node is recognisable by its value.
constexpr std::int32_t kMarkerBase = 0x4D00;
constexpr int kChurn = 20000;

Marker* NewMarker(std::int32_t value, Marker* next = nullptr)
{
    auto* marker = static_cast<Marker*>(ObjectNew(Marker::ManagedClass()));
    marker->m_Value = value;
    marker->m_Next = next;
    return marker;
}

std::int32_t BoxedInt(Object* box)
{
    EXPECT_EQ(ObjectGetClass(box), Int32Class());
    // Null gives -1, a value that none of the callers expect, so a missing box fails their
    // comparison as well.
    return box != nullptr ? *static_cast<std::int32_t*>(ObjectUnbox(box)) : -1;
}

CoroutineBody CountTo(std::int32_t limit)
{
    for (std::int32_t i = 1; i <= limit; ++i)
        co_yield i;
    co_yield StringNew("done");
    // A yielded null is still a step: MoveNext returns true and GetCurrent returns null. With a
    // limit of 2 the body gives 1, 2, "done" and null, and the fifth MoveNext returns false.
    co_yield nullptr;
}

// Keeps a chain of markers and a list in its frame only, across yields.
CoroutineBody KeepInFrame(std::int32_t rounds)
{
    List<std::int32_t>* seen = List<std::int32_t>::New();
    Marker* chain = nullptr;
    for (std::int32_t i = 0; i < rounds; ++i)
    {
        // The new marker becomes the head, so the chain runs from newest to oldest. After three
        // rounds it reads kMarkerBase + 2, + 1, + 0.
        chain = NewMarker(kMarkerBase + i, chain);
        seen->Add(i);
        co_yield NewMarker(-i, chain); // the current yield is referenced by nothing else
    }
    std::int32_t sum = 0;
    for (Marker* m = chain; m != nullptr; m = m->m_Next)
        sum += m->m_Value;
    for (auto e = seen->GetEnumerator(); e.MoveNext();)
        sum += e.Current();
    // The sum can be right only if the chain and the list both kept their contents over the
    // yields. For three rounds it is 3 * 19712 + 3 + 3 = 59142.
    co_yield sum;
}

CoroutineBody RaiseAfterOne()
{
    co_yield 1;
    Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "from the body"));
}

CoroutineBody StepItself(Marker* holder)
{
    // The holder's m_Next slot carries the enumerator itself (a managed reference in the frame).
    auto* self = reinterpret_cast<CoroutineEnumerator*>(holder->m_Next);
    // The body is already running when it asks its own enumerator to move. The call raises
    // InvalidOperationException, which passes through this body and out of the outer MoveNext.
    self->MoveNext();
    // With no co_yield in the body, this statement is what makes the function a coroutine.
    co_return;
}

// Marks the holder when its scope ends: with the body's end, or with a Dispose where it waits.
struct MarkOnExit
{
    Marker* holder;
    ~MarkOnExit() { holder->m_Value += 1; }
};

CoroutineBody GuardedSteps(Marker* holder)
{
    // Built when the body first runs, not when the enumerator is created, so a Dispose before the
    // first MoveNext finds no guard to run.
    MarkOnExit guard{holder};
    co_yield 1;
    holder->m_Value += 100; // reached only when resumed after the first yield
    co_yield 2;
}

CoroutineBody DisposeItself(Marker* holder)
{
    reinterpret_cast<CoroutineEnumerator*>(holder->m_Next)->Dispose();
    co_return;
}

__attribute__((noinline)) GCHandle StartKeeping(std::int32_t rounds)
{
    // The raw enumerator pointer stays within this function's frame, which noinline keeps apart
    // from the test's own. The caller receives just the handle.
    return GCHandleNew(CoroutineEnumerator::Create(KeepInFrame(rounds)), false);
}

__attribute__((noinline)) void Churn()
{
    // The markers are dropped as soon as they are made. Run between two collections, they can take
    // over and overwrite memory that the first one wrongly released.
    for (int i = 0; i < kChurn; ++i)
        NewMarker(-1);
}
} // namespace

TEST(Coroutine, YieldsInOrderThenEnds)
{
    CoroutineEnumerator* e = CoroutineEnumerator::Create(CountTo(2));
    EXPECT_EQ(e->GetCurrent(), nullptr); // not started: the body has not run
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(BoxedInt(e->GetCurrent()), 1);
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(BoxedInt(e->GetCurrent()), 2);
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(Utf8(static_cast<String*>(e->GetCurrent())), "done");
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->GetCurrent(), nullptr);
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(e->m_Frame, nullptr); // finished frames are released at once
    EXPECT_FALSE(e->MoveNext());
}

TEST(Coroutine, SuspendedFrameAndCurrentYieldSurviveCollection)
{
    if (!CollectionEnabled())
        GTEST_SKIP() << "collection is disabled in this build";
    constexpr std::int32_t kRounds = 3;
    GCHandle handle = StartKeeping(kRounds);
    for (std::int32_t i = 0; i < kRounds; ++i)
    {
        // The target is fetched from the handle again for every use, so no enumerator pointer
        // stays in a local variable across the collections.
        ASSERT_TRUE(static_cast<CoroutineEnumerator*>(GCHandleGetTarget(handle))->MoveNext());
        CollectWithCleanStack();
        Churn();
        CollectWithCleanStack();
        auto* current =
            static_cast<Marker*>(static_cast<CoroutineEnumerator*>(GCHandleGetTarget(handle))->GetCurrent());
        ASSERT_EQ(ObjectGetClass(current), Marker::ManagedClass());
        EXPECT_EQ(current->m_Value, -i);
        std::int32_t expected = kMarkerBase + i;
        for (Marker* m = current->m_Next; m != nullptr; m = m->m_Next)
            ASSERT_EQ(m->m_Value, expected--);
        // Checks the chain's length as well as its values. For i = 2 the walk counts down from
        // kMarkerBase + 2 and must stop at kMarkerBase - 1; a chain cut short would leave a higher
        // number.
        EXPECT_EQ(expected, kMarkerBase - 1);
    }
    auto* e = static_cast<CoroutineEnumerator*>(GCHandleGetTarget(handle));
    ASSERT_TRUE(e->MoveNext());
    // Markers kMarkerBase + 0..2 and the list 0..2, read back from the frame after the collections.
    EXPECT_EQ(BoxedInt(e->GetCurrent()), 3 * kMarkerBase + 3 + 3);
    EXPECT_FALSE(e->MoveNext());
    GCHandleFree(handle);
}

TEST(Coroutine, ExceptionInTheBodyLeavesMoveNextAndEndsTheCoroutine)
{
    CoroutineEnumerator* e = CoroutineEnumerator::Create(RaiseAfterOne());
    ASSERT_TRUE(e->MoveNext());
    // The first step stopped at the yield of 1, so this one resumes the body and runs into the
    // Raise.
    Exception* exception = Caught([&] { e->MoveNext(); });
    ASSERT_EQ(ObjectGetClass(exception), InvalidOperationException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), "from the body");
    EXPECT_FALSE(e->MoveNext());

    // Through the records, the exception comes back as the invocation's result.
    MethodRecord* moveNext = ClassGetMethodFromName(CoroutineEnumerator::ManagedClass(), "MoveNext", 0);
    CoroutineEnumerator* again = CoroutineEnumerator::Create(RaiseAfterOne());
    Exception* thrown = nullptr;
    RuntimeInvoke(moveNext, again, nullptr, 0, &thrown);
    EXPECT_EQ(thrown, nullptr);
    // Here the exception is stored in thrown instead of leaving the call, so no Caught wrapper is
    // needed.
    RuntimeInvoke(moveNext, again, nullptr, 0, &thrown);
    EXPECT_EQ(ObjectGetClass(thrown), InvalidOperationException::ManagedClass());
}

TEST(Coroutine, ResetAndReentryRaise)
{
    CoroutineEnumerator* e = CoroutineEnumerator::Create(CountTo(1));
    EXPECT_EQ(ObjectGetClass(Caught([&] { e->Reset(); })), NotSupportedException::ManagedClass());

    Marker* holder = NewMarker(0);
    CoroutineEnumerator* self = CoroutineEnumerator::Create(StepItself(holder));
    // The body received the holder before its enumerator existed. Storing the enumerator now is
    // early enough, because the body reads the slot on the first MoveNext.
    holder->m_Next = reinterpret_cast<Marker*>(self);
    Exception* exception = Caught([&] { self->MoveNext(); });
    EXPECT_EQ(ObjectGetClass(exception), InvalidOperationException::ManagedClass());
    EXPECT_FALSE(self->MoveNext());
}

TEST(Coroutine, DisposeEndsTheBodyWhereItWaitsAndRunsItsScopeGuards)
{
    // Disposed before the start, at the first yield, at the second, after the end (each: the value
    // the holder ends with, and how many steps ran before the Dispose).
    struct Case
    {
        int steps;
        std::int32_t expected;
    };
    // With 0 steps the guard was never built and the holder stays 0. With 1, Dispose ends the
    // scope and adds 1. With 2, the body has added 100 before the guard's 1. With 3, the body
    // ended by itself at 101 and Dispose adds nothing.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 101}, Case{3, 101}})
    {
        SCOPED_TRACE(c.steps);
        Marker* holder = NewMarker(0);
        CoroutineEnumerator* e = CoroutineEnumerator::Create(GuardedSteps(holder));
        for (int i = 0; i < c.steps; ++i)
            e->MoveNext();
        MethodRecord* dispose = ClassGetMethodFromName(CoroutineEnumerator::ManagedClass(), "Dispose", 0);
        ASSERT_NE(dispose, nullptr);
        Exception* thrown = nullptr;
        RuntimeInvoke(dispose, e, nullptr, 0, &thrown);
        EXPECT_EQ(thrown, nullptr);
        EXPECT_EQ(holder->m_Value, c.expected);
        EXPECT_FALSE(e->MoveNext());
        EXPECT_EQ(e->GetCurrent(), nullptr);
        e->Dispose(); // again: nothing
        EXPECT_EQ(holder->m_Value, c.expected);
    }
    EXPECT_NE(ObjectIsInstance(CoroutineEnumerator::Create(CountTo(1)), IDisposable::ManagedClass()),
              nullptr);

    Marker* holder = NewMarker(0);
    CoroutineEnumerator* self = CoroutineEnumerator::Create(DisposeItself(holder));
    holder->m_Next = reinterpret_cast<Marker*>(self);
    // Disposing from inside the running body is refused with the same exception as re-entry, and
    // the body is over afterwards.
    EXPECT_EQ(ObjectGetClass(Caught([&] { self->MoveNext(); })), InvalidOperationException::ManagedClass());
    EXPECT_FALSE(self->MoveNext());
}
