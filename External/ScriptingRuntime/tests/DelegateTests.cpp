/*
 * Tests delegates from creation through equality, combining, removal and invocation to the
 * asynchronous begin/end pair. Recorder objects append numbers to one shared managed list, so the
 * contents of that list show which targets ran, in what order and with which arguments. The
 * fixture keeps the list and three recorders reachable through GC handles and builds delegates
 * over them by looking methods up by name and parameter count. The tests then compare the log, the
 * returned objects or the reported exception with what is expected. A closure class adds the case
 * of a target that nothing but its delegate refers to.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/AsyncResult.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace scripting;

namespace delegatetests
{
// Appends its id to a shared log when called.
struct Recorder : Object
{
    SCRIPTING_OBJECT(Recorder, Object)
    List<std::int32_t>* m_Log;
    // Added to or multiplied into what the methods log, so a logged number tells which recorder
    // ran: 1, 2 or 3 in the fixture.
    std::int32_t m_Id;

    void Record() { m_Log->Add(m_Id); }
    // Has the same signature as Record, so two delegates can share target and class and differ in
    // the method alone.
    void RecordTwice() { m_Log->Add(m_Id * 2); }
    // Logs nothing before raising, so a count of log entries covers just the targets that
    // finished.
    void Fail() { Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "stop")); }
    void AddAmount(std::int32_t amount) { m_Log->Add(m_Id + amount); }
    // Logs and returns the same number, so a test can check both that the target ran and that its
    // return value came back. Id 2 with amount 5 logs 7 and returns 7.
    std::int32_t Sum(std::int32_t amount)
    {
        m_Log->Add(m_Id + amount);
        return m_Id + amount;
    }
    // An AsyncCallback target: keeps what it was called with (-1 in the log).
    Object* m_Completed;
    void Complete(Object* result)
    {
        m_Completed = result;
        // No id and amount used here add up to -1, so this entry can't be mistaken for one from
        // Sum.
        m_Log->Add(-1);
    }
};

// A closure: what a lambda captures, on the managed heap.
struct Closure : Object
{
    SCRIPTING_OBJECT(Closure, Object)
    Recorder* m_Captured;
    // The number Run logs. It lives in the closure and not in the captured recorder, so reading it
    // back proves that the closure itself is intact.
    std::int32_t m_Step;

    // Follows m_Captured and then its m_Log, so both must be set before a delegate to Run is
    // invoked. Closures made just as filler or as a state object leave them unset and must not be
    // run.
    void Run() { m_Captured->m_Log->Add(m_Step); }
};

// Two delegate classes that differ in nothing but their identity. The tests need both to show that
// delegates with the same target and method are still unequal, and can't be combined, when their
// classes differ.
struct Notify : MulticastDelegate
{
    SCRIPTING_OBJECT(Notify, MulticastDelegate)
};
struct AmountHandler : MulticastDelegate
{
    SCRIPTING_OBJECT(AmountHandler, MulticastDelegate)
};
} // namespace delegatetests

// The strings given to Method are the names the tests pass to ClassGetMethodFromName, so renaming
// one here means changing those lookups too.
SCRIPTING_CLASS(delegatetests::Recorder, "Tests", "Recorder", "DelegateTests.dll")
{
    builder.Field<&delegatetests::Recorder::m_Log>("log");
    builder.Field<&delegatetests::Recorder::m_Id>("id");
    builder.Method<&delegatetests::Recorder::Record>("Record");
    builder.Method<&delegatetests::Recorder::RecordTwice>("RecordTwice");
    builder.Method<&delegatetests::Recorder::Fail>("Fail");
    builder.Method<&delegatetests::Recorder::AddAmount>("AddAmount");
    builder.Field<&delegatetests::Recorder::m_Completed>("completed");
    builder.Method<&delegatetests::Recorder::Sum>("Sum");
    builder.Method<&delegatetests::Recorder::Complete>("Complete");
}

// The registered name is not the C++ name. The tests reach the class through
// Closure::ManagedClass(), so they don't depend on it.
SCRIPTING_CLASS(delegatetests::Closure, "Tests", "RunClosure", "DelegateTests.dll")
{
    builder.Field<&delegatetests::Closure::m_Captured>("captured");
    builder.Field<&delegatetests::Closure::m_Step>("step");
    builder.Method<&delegatetests::Closure::Run>("Run");
}

SCRIPTING_CLASS(delegatetests::Notify, "Tests", "Notify", "DelegateTests.dll") {}
SCRIPTING_CLASS(delegatetests::AmountHandler, "Tests", "AmountHandler", "DelegateTests.dll") {}

namespace
{
using delegatetests::AmountHandler;
using delegatetests::Closure;
using delegatetests::Notify;
using delegatetests::Recorder;

// Managed objects are held by handle rather than by raw pointer, because a test may run a
// collection. The accessors fetch the target again on each call, so a handle must stay valid until
// TearDown.
class Delegates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_LogHandle = GCHandleNew(List<std::int32_t>::New(), false);
        // Ids start at 1 while the vector starts at 0; RecorderAt makes up the difference.
        for (std::int32_t id = 1; id <= 3; ++id)
        {
            auto* recorder = static_cast<Recorder*>(ObjectNew(Recorder::ManagedClass()));
            // The recorders share one list, so the order of calls across different targets can be
            // read from a single sequence.
            recorder->m_Log = Log();
            recorder->m_Id = id;
            m_Recorders.push_back(GCHandleNew(recorder, false));
        }
    }
    void TearDown() override
    {
        // Handles keep their targets alive until freed, so what SetUp creates is released here for
        // each test.
        GCHandleFree(m_LogHandle);
        for (GCHandle handle : m_Recorders)
            GCHandleFree(handle);
    }

    List<std::int32_t>* Log() { return static_cast<List<std::int32_t>*>(GCHandleGetTarget(m_LogHandle)); }
    // Takes the recorder's id, not its index: RecorderAt(1) reads m_Recorders[0]. Valid ids are 1
    // to 3.
    Recorder* RecorderAt(std::size_t id)
    {
        return static_cast<Recorder*>(GCHandleGetTarget(m_Recorders[id - 1]));
    }

    // Looks the method up with zero parameters, so it serves Record, RecordTwice and Fail.
    // Delegates to AddAmount, Sum or Complete are built with DelegateNew directly, with a count of
    // 1.
    Delegate* Make(std::size_t id, const char* method = "Record", ClassRecord* klass = Notify::ManagedClass())
    {
        Exception* exception = nullptr;
        Delegate* delegate = DelegateNew(
            klass, RecorderAt(id), ClassGetMethodFromName(Recorder::ManagedClass(), method, 0), &exception);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't
        // be used in a function that returns one.
        EXPECT_EQ(exception, nullptr);
        return delegate;
    }

    // Ids recorded by invoking the delegate.
    std::vector<std::int32_t> Run(Delegate* delegate)
    {
        // Cleared before the null check, so that the log is empty after a null delegate too and
        // holds nothing from an earlier run.
        Log()->Clear();
        // Null stands for an empty invocation list, as when a removal takes the last entry. It
        // yields no ids instead of an invocation error.
        if (delegate == nullptr)
            return {};
        Exception* exception = nullptr;
        DelegateInvoke(delegate, nullptr, 0, &exception);
        EXPECT_EQ(exception, nullptr);
        std::vector<std::int32_t> ids;
        // Copied into a std::vector so the result can be compared with a literal list and printed
        // on failure.
        for (auto e = Log()->GetEnumerator(); e.MoveNext();)
            ids.push_back(e.Current());
        return ids;
    }

    Delegate* Combine(std::initializer_list<Delegate*> parts)
    {
        // Starting from null makes the first step a combination of null with a delegate, which
        // must give back that delegate's invocations. Combine({a, b}) thus computes null + a, then
        // + b.
        Delegate* result = nullptr;
        for (Delegate* part : parts)
            result = DelegateCombine(result, part, nullptr);
        return result;
    }

    GCHandle m_LogHandle = kInvalidGCHandle;
    std::vector<GCHandle> m_Recorders;
};
} // namespace

TEST_F(Delegates, EqualityIsTargetAndMethodOfTheSameClass)
{
    Delegate* a = Make(1);
    // Two separate objects, so the equality checked next can't come from comparing pointers.
    EXPECT_NE(a, Make(1));
    EXPECT_TRUE(DelegateEquals(a, Make(1)));
    // Equal delegates must hash alike, or the dictionary lookup further down would miss its key.
    EXPECT_EQ(DelegateHash(a), DelegateHash(Make(1)));
    EXPECT_FALSE(DelegateEquals(a, Make(2)));                                          // other target
    EXPECT_FALSE(DelegateEquals(a, Make(1, "RecordTwice")));                           // other method
    EXPECT_FALSE(DelegateEquals(a, Make(1, "Record", AmountHandler::ManagedClass()))); // other class
    EXPECT_FALSE(DelegateEquals(a, nullptr));

    Delegate* pair = Combine({Make(1), Make(2)});
    EXPECT_TRUE(DelegateEquals(pair, Combine({Make(1), Make(2)})));
    EXPECT_EQ(DelegateHash(pair), DelegateHash(Combine({Make(1), Make(2)})));
    // Order is part of equality: 1 then 2 is not the same list as 2 then 1.
    EXPECT_FALSE(DelegateEquals(pair, Combine({Make(2), Make(1)})));
    EXPECT_FALSE(DelegateEquals(pair, a));

    // The collections find delegates through the recorded Equals/GetHashCode.
    auto* handlers = Dictionary<Delegate*, std::int32_t>::New();
    handlers->Add(pair, 7);
    // The key is a newly built pair, not the one that was added, so the lookup succeeds by value.
    EXPECT_EQ(handlers->Get(Combine({Make(1), Make(2)})), 7);
    EXPECT_FALSE(handlers->ContainsKey(a));
}

TEST_F(Delegates, CombineInvokesInOrderAndRemoveTakesTheLastMatchingRun)
{
    EXPECT_EQ(Run(Combine({Make(1), Make(2), Make(3)})), (std::vector<std::int32_t>{1, 2, 3}));

    struct Case
    {
        std::vector<std::size_t> source;
        std::vector<std::size_t> removed;
        std::vector<std::int32_t> expected;
    };
    // Taking {1} from {1, 2, 1} must leave {1, 2}; removing the first match would leave {2, 1}.
    // Taking {1, 2} from {1, 2, 1, 2} leaves one pair, so a single run goes per call. {2, 3} is
    // found in the middle of {1, 2, 3, 1, 2} and leaves {1, 1, 2}.
    const Case cases[] = {
        {{1, 2, 1}, {1}, {1, 2}},       {{1, 2, 1, 2}, {1, 2}, {1, 2}}, {{1, 2, 3, 1, 2}, {2, 3}, {1, 1, 2}},
        {{1, 2, 3}, {1, 3}, {1, 2, 3}}, // not a contiguous run: unchanged
        {{1, 2}, {3}, {1, 2}},          {{1, 2, 3}, {1, 2, 3}, {}},     {{1, 2}, {1}, {2}},
    };
    for (const Case& c : cases)
    {
        Delegate* source = nullptr;
        for (std::size_t id : c.source)
            source = DelegateCombine(source, Make(id), nullptr);
        // Built from new delegates, so removal has to match entries by equality and not by
        // identity.
        Delegate* removed = nullptr;
        for (std::size_t id : c.removed)
            removed = DelegateCombine(removed, Make(id), nullptr);
        Delegate* result = DelegateRemove(source, removed);
        EXPECT_EQ(Run(result), c.expected);
        // Also covers the emptied list, which must count 0 invocations.
        EXPECT_EQ(DelegateInvocationCount(result), c.expected.size());
        if (c.expected.size() == 1)
        {
            EXPECT_EQ(DelegateInvocationAt(result, 0), result); // collapses to the single delegate
        }
    }
    Delegate* source = Combine({Make(1), Make(2)});
    // Pointer comparison: when nothing matches, the source itself is returned, not an equal copy.
    EXPECT_EQ(DelegateRemove(source, Make(3)), source);
    EXPECT_EQ(DelegateRemove(source, nullptr), source);
    EXPECT_EQ(DelegateRemove(nullptr, source), nullptr);
    // Removing the sole entry gives null rather than an empty delegate.
    EXPECT_EQ(DelegateRemove(Make(1), Make(1)), nullptr);
}

TEST_F(Delegates, BadCreationCombinationAndInvocationReportExceptions)
{
    MethodRecord* record = ClassGetMethodFromName(Recorder::ManagedClass(), "Record", 0);
    Exception* exception = nullptr;
    // An instance method needs a target. The calls below share one exception slot, so each class
    // check has to follow its own call directly.
    EXPECT_EQ(DelegateNew(Notify::ManagedClass(), nullptr, record, &exception), nullptr);
    EXPECT_EQ(ObjectGetClass(exception), ArgumentException::ManagedClass());
    EXPECT_EQ(DelegateNew(Notify::ManagedClass(), RecorderAt(1), nullptr, &exception), nullptr);
    EXPECT_EQ(ObjectGetClass(exception), ArgumentNullException::ManagedClass());
    // Recorder is not a delegate class, so it can't be instantiated as one.
    EXPECT_EQ(DelegateNew(Recorder::ManagedClass(), RecorderAt(1), record, &exception), nullptr);
    EXPECT_EQ(ObjectGetClass(exception), ArgumentException::ManagedClass());
    // A valid object of the wrong class: Record belongs to Recorder, and this target isn't one.
    Object* notRecorder = ObjectNew(Notify::ManagedClass());
    EXPECT_EQ(DelegateNew(Notify::ManagedClass(), notRecorder, record, &exception), nullptr);
    EXPECT_EQ(ObjectGetClass(exception), ArgumentException::ManagedClass());

    EXPECT_EQ(DelegateCombine(Make(1), Make(1, "Record", AmountHandler::ManagedClass()), &exception),
              nullptr);
    // Fatal on mismatch, because the next line reads the message from this exception.
    ASSERT_EQ(ObjectGetClass(exception), ArgumentException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), "Delegates must be of the same type.");

    DelegateInvoke(nullptr, nullptr, 0, &exception);
    EXPECT_EQ(ObjectGetClass(exception), NullReferenceException::ManagedClass());

    // The first exception stops the walk.
    Log()->Clear();
    DelegateInvoke(Combine({Make(1), Make(2, "Fail"), Make(3)}), nullptr, 0, &exception);
    ASSERT_EQ(ObjectGetClass(exception), InvalidOperationException::ManagedClass());
    // Recorder 1 logged, Fail raised without logging and recorder 3 was not reached. Had the walk
    // gone on, the count would be 2.
    EXPECT_EQ(Log()->GetCount(), 1);
}

TEST_F(Delegates, ArgumentsReachEveryInvocation)
{
    MethodRecord* add = ClassGetMethodFromName(Recorder::ManagedClass(), "AddAmount", 1);
    Delegate* both =
        DelegateCombine(DelegateNew(AmountHandler::ManagedClass(), RecorderAt(1), add, nullptr),
                        DelegateNew(AmountHandler::ManagedClass(), RecorderAt(3), add, nullptr), nullptr);
    std::int32_t amount = 10;
    // Arguments are passed as an array of pointers to the values, not as the values themselves.
    void* arguments[] = {&amount};
    Exception* exception = nullptr;
    DelegateInvoke(both, arguments, 1, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_EQ(Log()->GetCount(), 2);
    // 1 + 10, then 3 + 10: both targets got the same argument, in the order they were combined.
    EXPECT_EQ(Log()->GetItem(0), 11);
    EXPECT_EQ(Log()->GetItem(1), 13);
    DelegateInvoke(both, nullptr, 0, &exception); // too few arguments
    EXPECT_EQ(ObjectGetClass(exception), ArgumentException::ManagedClass());
}

namespace
{
// Kept out of line so that the raw closure pointer stays in this function's frame. The caller gets
// a handle to the delegate and no direct reference to the closure.
__attribute__((noinline)) GCHandle MakeClosureDelegate(Recorder* captured, std::int32_t step)
{
    auto* closure = static_cast<Closure*>(ObjectNew(Closure::ManagedClass()));
    closure->m_Captured = captured;
    closure->m_Step = step;
    MethodRecord* run = ClassGetMethodFromName(Closure::ManagedClass(), "Run", 0);
    // The handle names the delegate, so the closure stays reachable through the delegate's target
    // alone.
    return GCHandleNew(DelegateNew(Action::ManagedClass(), closure, run, nullptr), false);
}
} // namespace

TEST_F(Delegates, ClosureLivesAsLongAsItsDelegate)
{
    // Without collection a closure would survive whether or not its delegate kept it alive, and
    // the test would prove nothing.
    if (!CollectionEnabled())
        GTEST_SKIP() << "collection is disabled in this build";
    // 42 differs from the captured recorder's id, 2, so logging it shows that the closure's own
    // field was read.
    GCHandle handle = MakeClosureDelegate(RecorderAt(2), 42);
    CollectWithCleanStack();
    for (int i = 0; i < 20000; ++i)
        ObjectNew(Closure::ManagedClass()); // reuse of reclaimed memory would overwrite a lost closure
    CollectWithCleanStack();
    Log()->Clear();
    // Goes through the class's registered Invoke method and RuntimeInvoke, not through
    // DelegateInvoke as the other tests do.
    MethodRecord* invoke = ClassGetMethodFromName(Action::ManagedClass(), "Invoke", 0);
    Exception* exception = nullptr;
    RuntimeInvoke(invoke, GCHandleGetTarget(handle), nullptr, 0, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_EQ(Log()->GetCount(), 1);
    EXPECT_EQ(Log()->GetItem(0), 42);
    GCHandleFree(handle);
}

TEST_F(Delegates, BeginInvokeCompletesOnTheCallingThreadAndEndInvokeGivesTheResult)
{
    MethodRecord* sum = ClassGetMethodFromName(Recorder::ManagedClass(), "Sum", 1);
    MethodRecord* complete = ClassGetMethodFromName(Recorder::ManagedClass(), "Complete", 1);
    Delegate* delegate = DelegateNew(AmountHandler::ManagedClass(), RecorderAt(2), sum, nullptr);
    // The callback sits on recorder 3 and the target on recorder 2, so the two calls leave their
    // traces on different objects.
    auto* callback = static_cast<AsyncCallback*>(
        DelegateNew(AsyncCallback::ManagedClass(), RecorderAt(3), complete, nullptr));
    // Any object will do as state; the test checks just that the same pointer comes back.
    Object* state = ObjectNew(Closure::ManagedClass());
    std::int32_t amount = 5;
    void* arguments[] = {&amount};
    Log()->Clear();
    Exception* exception = nullptr;
    AsyncResult* begun = DelegateBeginInvoke(delegate, arguments, 1, callback, state, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(begun, nullptr);
    EXPECT_TRUE(ObjectIsInstance(begun, IAsyncResult::ManagedClass()) != nullptr);
    // Already true on return, because the target ran inside DelegateBeginInvoke on this thread.
    EXPECT_TRUE(begun->get_IsCompleted());
    EXPECT_TRUE(begun->get_CompletedSynchronously());
    EXPECT_EQ(begun->get_AsyncState(), state);
    EXPECT_EQ(begun->get_AsyncDelegate(), delegate);
    // The target ran, then the callback with the result.
    ASSERT_EQ(Log()->GetCount(), 2);
    EXPECT_EQ(Log()->GetItem(0), 7);
    EXPECT_EQ(Log()->GetItem(1), -1);
    // The callback was handed the very object that DelegateBeginInvoke returned.
    EXPECT_EQ(RecorderAt(3)->m_Completed, begun);

    Object* result = DelegateEndInvoke(delegate, begun, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    // The int32 result comes back boxed and has to be unboxed before comparing: 2 + 5 = 7.
    EXPECT_EQ(*static_cast<std::int32_t*>(ObjectUnbox(result)), 7);
    EXPECT_TRUE(begun->get_EndInvokeCalled());

    // The virtual members through the class records, as a caller of the interface reaches them.
    MethodRecord* asyncState = ClassGetMethodFromName(IAsyncResult::ManagedClass(), "get_AsyncState", 0);
    // The interface's record is first resolved to the method of the object's own class, and that
    // one is invoked.
    EXPECT_EQ(RuntimeInvoke(ObjectGetVirtualMethod(begun, asyncState), begun, nullptr, 0, nullptr), state);
}

TEST_F(Delegates, AsynchronousMisuseAndTargetExceptionsAreReported)
{
    MethodRecord* sum = ClassGetMethodFromName(Recorder::ManagedClass(), "Sum", 1);
    Delegate* first = DelegateNew(AmountHandler::ManagedClass(), RecorderAt(1), sum, nullptr);
    Delegate* second = DelegateNew(AmountHandler::ManagedClass(), RecorderAt(2), sum, nullptr);
    std::int32_t amount = 1;
    void* arguments[] = {&amount};
    Exception* exception = nullptr;
    // This operation stays un-ended through the table below, which tries to end it in wrong ways,
    // and is ended properly afterwards.
    AsyncResult* begun = DelegateBeginInvoke(first, arguments, 1, nullptr, nullptr, &exception);
    ASSERT_NE(begun, nullptr);

    struct Case
    {
        const char* what;
        // Takes the exception slot and returns the call's result as Object*, so begin and end
        // calls fit one table. The lambdas capture by reference and must run while the locals
        // above are alive.
        std::function<Object*(Exception**)> call;
        ClassRecord* expected;
        const char* message; // null: not compared
    };
    const Case cases[] = {
        {"null delegate",
         [&](Exception** e) { return DelegateBeginInvoke(nullptr, arguments, 1, nullptr, nullptr, e); },
         NullReferenceException::ManagedClass(), nullptr},
        {"combined delegate",
         [&](Exception** e) {
             return DelegateBeginInvoke(DelegateCombine(first, second, nullptr), arguments, 1, nullptr,
                                        nullptr, e);
         },
         ArgumentException::ManagedClass(), "The delegate must have only one target."},
        {"null result", [&](Exception** e) { return DelegateEndInvoke(first, nullptr, e); },
         ArgumentNullException::ManagedClass(), nullptr},
        {"another delegate's result", [&](Exception** e) { return DelegateEndInvoke(second, begun, e); },
         InvalidOperationException::ManagedClass(),
         "The IAsyncResult object provided does not match this delegate."},
        {"not a result",
         [&](Exception** e) { return DelegateEndInvoke(first, ObjectNew(Closure::ManagedClass()), e); },
         InvalidOperationException::ManagedClass(), nullptr},
    };
    for (const Case& c : cases)
    {
        // Drops the entry logged by the begin call above or by an earlier case, so a count of 0
        // means this case ran no target.
        Log()->Clear();
        EXPECT_EQ(c.call(&exception), nullptr) << c.what;
        ASSERT_NE(exception, nullptr) << c.what;
        EXPECT_EQ(ObjectGetClass(exception), c.expected) << c.what;
        if (c.message != nullptr)
        {
            EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), c.message) << c.what;
        }
        EXPECT_EQ(Log()->GetCount(), 0) << c.what << ": no target ran";
    }
    // A refused EndInvoke leaves the result to be ended once, and only once.
    ASSERT_NE(DelegateEndInvoke(first, begun, &exception), nullptr);
    EXPECT_EQ(DelegateEndInvoke(first, begun, &exception), nullptr);
    ASSERT_EQ(ObjectGetClass(exception), InvalidOperationException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(exception)),
              "EndInvoke can only be called once for each asynchronous operation.");

    // What the target raises waits in the result for EndInvoke.
    Delegate* failing = Make(1, "Fail");
    AsyncResult* failed = DelegateBeginInvoke(failing, nullptr, 0, nullptr, nullptr, &exception);
    // The slot still held the exception from the second EndInvoke, so a successful begin must
    // reset it to null, even though the target raised.
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(DelegateEndInvoke(failing, failed, &exception), nullptr);
    ASSERT_EQ(ObjectGetClass(exception), InvalidOperationException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), "stop");
}
