// Delegates: creation, combination, removal, equality and invocation.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/AsyncResult.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

#include <vector>

namespace scripting
{
namespace
{
bool IsMulticast(Delegate* delegate)
{
    return ClassHasParent(delegate->m_Class, MulticastDelegate::ManagedClass());
}

// A null result means that the delegate is itself a single one, either because its class has no
// list or because none was set. The class is tested before the cast, as only a MulticastDelegate
// has that field.
Array* InvocationListOf(Delegate* delegate)
{
    return IsMulticast(delegate) ? static_cast<MulticastDelegate*>(delegate)->m_InvocationList : nullptr;
}

// Targets are compared by identity, so two equal but distinct objects give different delegates.
bool SameSingle(Delegate* a, Delegate* b)
{
    return a->m_Target == b->m_Target && a->m_Method == b->m_Method;
}

// Alignment tends to leave the low four address bits alike, so they are shifted out before mixing.
// The hash follows the address and must not be stored beyond the process.
std::int32_t ReferenceHash(const void* pointer)
{
    return collections::HashBits64(reinterpret_cast<std::uintptr_t>(pointer) >> 4);
}

// A delegate of the class over the single delegates [begin, end) of `singles`: the one delegate
// itself, or a new combined one. `singles` is a managed array, so its elements stay reachable.
Delegate* FromSingles(ClassRecord* klass, Array* singles, std::size_t begin, std::size_t end,
                      Exception** exception)
{
    const std::size_t count = end - begin;
    // No singles give null and one gives that delegate itself, so a list built here has at least
    // two entries.
    if (count == 0)
        return nullptr;
    if (count == 1)
        return static_cast<Delegate*>(ArrayGetReference(singles, begin));
    Array* list = ArrayNew(Delegate::ManagedClass(), static_cast<std::intptr_t>(count), exception);
    auto* combined = list != nullptr ? static_cast<MulticastDelegate*>(ObjectNew(klass)) : nullptr;
    if (combined == nullptr)
        return ReportException(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr), exception);
    // The entries are single delegates, never combined ones, so invocation lists stay flat and can
    // be indexed without recursion.
    for (std::size_t i = 0; i < count; ++i)
        ArraySetReference(list, i, ArrayGetReference(singles, begin + i));
    // The combined delegate carries the target and method of its last entry, so code that reads
    // those fields directly sees the last one only.
    auto* last = static_cast<Delegate*>(ArrayGetReference(list, count - 1));
    combined->m_Target = last->m_Target;
    combined->m_Method = last->m_Method;
    combined->m_InvocationList = list;
    return combined;
}

// The single delegates of a, then those of b, in one managed array.
Array* ConcatenatedSingles(Delegate* a, Delegate* b, Exception** exception)
{
    // With two singles in a and three in b, the array has five entries and those of b start at
    // index 2.
    const std::size_t countA = DelegateInvocationCount(a);
    const std::size_t countB = DelegateInvocationCount(b);
    Array* singles =
        ArrayNew(Delegate::ManagedClass(), static_cast<std::intptr_t>(countA + countB), exception);
    if (singles == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < countA; ++i)
        ArraySetReference(singles, i, DelegateInvocationAt(a, i));
    for (std::size_t i = 0; i < countB; ++i)
        ArraySetReference(singles, countA + i, DelegateInvocationAt(b, i));
    return singles;
}

// The run must lie within source: past the end DelegateInvocationAt returns null, which SameSingle
// would dereference.
bool RunMatches(Delegate* source, std::size_t start, Delegate* value, std::size_t valueCount)
{
    for (std::size_t i = 0; i < valueCount; ++i)
        if (!SameSingle(DelegateInvocationAt(source, start + i), DelegateInvocationAt(value, i)))
            return false;
    return true;
}

// Builds a new delegate and leaves source unchanged, so other holders of it still see the full
// list. Removing every entry gives null, and leaving one gives that single delegate.
Delegate* WithoutRun(Delegate* source, std::size_t start, std::size_t runLength)
{
    const std::size_t count = DelegateInvocationCount(source);
    Array* rest = ArrayNew(Delegate::ManagedClass(), static_cast<std::intptr_t>(count - runLength), nullptr);
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (i < start || i >= start + runLength)
            ArraySetReference(rest, next++, DelegateInvocationAt(source, i));
    return FromSingles(source->m_Class, rest, 0, next, nullptr);
}
} // namespace

// Checks the method, the delegate class and then the target before allocating anything. A failed
// check goes through ReportException, and the exception slot is cleared at entry so that an old
// value is not taken for a new failure.
Delegate* DelegateNew(ClassRecord* delegateClass, Object* target, MethodRecord* method, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (method == nullptr)
        return ReportException(ExceptionNewArgumentNull("method"), exception);
    // MulticastDelegate itself is refused as well as unrelated classes; only a class derived from
    // it will do.
    if (delegateClass == nullptr || delegateClass == MulticastDelegate::ManagedClass() ||
        !ClassHasParent(delegateClass, MulticastDelegate::ManagedClass()))
        return ReportException(ExceptionNewArgument("Type must derive from Delegate.", "type"), exception);
    const bool isStatic = (method->m_Flags & kMethodStatic) != 0;
    if (!isStatic && target == nullptr)
        return ReportException(
            ExceptionNewArgument("Delegate to an instance method cannot have null 'this'.", "target"),
            exception);
    // An instance method runs on the target as an object of its declaring class, so the target has
    // to be of that class or a compatible one.
    if (!isStatic && !ClassIsSubclassOf(target->m_Class, method->m_Class, true))
        return ReportException(
            ExceptionNewArgument("Cannot bind to the target method because its signature is "
                                 "not compatible with that of the delegate type.",
                                 "target"),
            exception);
    auto* delegate = static_cast<Delegate*>(ObjectNew(delegateClass));
    if (delegate == nullptr)
        return ReportException(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr), exception);
    // A target given with a static method is dropped, so delegates of one class over the same
    // static method compare equal whatever target was passed.
    delegate->m_Target = isStatic ? nullptr : target;
    delegate->m_Method = method;
    return delegate;
}

// Null counts as zero and a delegate without a list as one, which lets the loops in this code
// treat both forms alike.
std::size_t DelegateInvocationCount(Delegate* delegate)
{
    if (delegate == nullptr)
        return 0;
    Array* list = InvocationListOf(delegate);
    return list != nullptr ? ArrayLength(list) : 1;
}

// Null delegates and indexes past the end give null. For a delegate without a list, index 0
// returns the delegate itself.
Delegate* DelegateInvocationAt(Delegate* delegate, std::size_t index)
{
    if (index >= DelegateInvocationCount(delegate))
        return nullptr;
    Array* list = InvocationListOf(delegate);
    return list != nullptr ? static_cast<Delegate*>(ArrayGetReference(list, index)) : delegate;
}

// Null acts as the empty delegate, so the other operand is returned as it is. Otherwise a new
// delegate is built and neither operand changes: [A, B] with [C] gives [A, B, C].
Delegate* DelegateCombine(Delegate* a, Delegate* b, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    // The classes must be identical; a common base is not enough, because the result takes the
    // class of a.
    if (a->m_Class != b->m_Class)
        return ReportException(ExceptionNewArgument("Delegates must be of the same type.", nullptr),
                               exception);
    if (!IsMulticast(a))
        return ReportException(ExceptionNewArgument("Delegate is not multicast.", nullptr), exception);
    Array* singles = ConcatenatedSingles(a, b, exception);
    if (singles == nullptr)
        return nullptr;
    return FromSingles(a->m_Class, singles, 0, ArrayLength(singles), exception);
}

// Removes the last run in source that equals the whole list of value, and nothing else. When
// nothing matches, source itself is returned, never an error.
Delegate* DelegateRemove(Delegate* source, Delegate* value)
{
    if (source == nullptr || value == nullptr || source->m_Class != value->m_Class)
        return source;
    const std::size_t sourceCount = DelegateInvocationCount(source);
    const std::size_t valueCount = DelegateInvocationCount(value);
    if (valueCount > sourceCount)
        return source;
    // Scans from the last possible start down to 0. For [A, B, A, B] without [A, B], the counter
    // begins at 3, the body first sees 2 and matches, and [A, B] remains. The length check above
    // keeps the unsigned subtraction from wrapping.
    for (std::size_t start = sourceCount - valueCount + 1; start-- > 0;)
        if (RunMatches(source, start, value, valueCount))
            return WithoutRun(source, start, valueCount);
    return source;
}

// Two delegates are equal when their classes match and their singles agree pairwise in order, so
// [A, B] differs from [B, A].
bool DelegateEquals(Delegate* a, Delegate* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->m_Class != b->m_Class)
        return false;
    const std::size_t count = DelegateInvocationCount(a);
    // The counts are compared first, which keeps RunMatches within both lists.
    return count == DelegateInvocationCount(b) && RunMatches(a, 0, b, count);
}

std::int32_t DelegateHash(Delegate* delegate)
{
    // Uses the same method and target pairs that DelegateEquals compares, so equal delegates hash
    // alike. The factor 31 makes order count, the unsigned type makes overflow wrap, and null
    // hashes to 0.
    std::uint32_t hash = 0;
    const std::size_t count = DelegateInvocationCount(delegate);
    for (std::size_t i = 0; i < count; ++i)
    {
        Delegate* single = DelegateInvocationAt(delegate, i);
        const auto part =
            static_cast<std::uint32_t>(ReferenceHash(single->m_Method) ^ ReferenceHash(single->m_Target));
        hash = hash * 31u + part;
    }
    return static_cast<std::int32_t>(hash);
}

// Calls each single in list order with the same arguments and returns the result of the last one;
// earlier results are discarded.
Object* DelegateInvoke(Delegate* delegate, void* const* arguments, std::size_t argumentCount,
                       Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (delegate == nullptr)
        return ReportException(ExceptionNew(NullReferenceException::ManagedClass(), nullptr), exception);
    Object* result = nullptr;
    const std::size_t count = DelegateInvocationCount(delegate);
    for (std::size_t i = 0; i < count; ++i)
    {
        Delegate* single = DelegateInvocationAt(delegate, i);
        result = RuntimeInvoke(single->m_Method, single->m_Target, arguments, argumentCount, exception);
        // The first reported exception ends the run: later entries are not called, and results
        // gathered so far are lost.
        if (exception != nullptr && *exception != nullptr)
            return nullptr;
    }
    return result;
}

// Runs the target on the calling thread before returning, so the AsyncResult handed back is
// already complete.
AsyncResult* DelegateBeginInvoke(Delegate* delegate, void* const* arguments, std::size_t argumentCount,
                                 AsyncCallback* callback, Object* state, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (delegate == nullptr)
        return ReportException(ExceptionNew(NullReferenceException::ManagedClass(), nullptr), exception);
    // The result object has room for one return value and one exception, so a combined delegate is
    // refused.
    if (DelegateInvocationCount(delegate) != 1)
        return ReportException(ExceptionNewArgument("The delegate must have only one target.", nullptr),
                               exception);
    auto* result = static_cast<AsyncResult*>(ObjectNew(AsyncResult::ManagedClass()));
    if (result == nullptr)
        return ReportException(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr), exception);
    result->m_AsyncState = state;
    result->m_AsyncDelegate = delegate;
    // The target's exception goes into a local slot and is stored, so the caller meets it in
    // DelegateEndInvoke and not here.
    Exception* raised = nullptr;
    result->m_ReturnValue = DelegateInvoke(delegate, arguments, argumentCount, &raised);
    result->m_Exception = raised;
    // Set before the callback runs, because the callback may query the result or call
    // DelegateEndInvoke on it.
    result->m_Completed = true;
    if (callback != nullptr)
    {
        // The object pointer itself is the argument entry, not the address of a variable holding
        // it.
        void* callbackArguments[] = {result};
        DelegateInvoke(callback, callbackArguments, 1, exception);
        // A reported callback exception replaces the result with null, even though the target has
        // already run.
        if (exception != nullptr && *exception != nullptr)
            return nullptr;
    }
    return result;
}

// Hands over the outcome that DelegateBeginInvoke stored; there is nothing to wait for.
Object* DelegateEndInvoke(Delegate* delegate, Object* result, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (delegate == nullptr)
        return ReportException(ExceptionNew(NullReferenceException::ManagedClass(), nullptr), exception);
    if (result == nullptr)
        return ReportException(ExceptionNewArgumentNull("result"), exception);
    auto* begun = static_cast<AsyncResult*>(ObjectIsInstance(result, AsyncResult::ManagedClass()));
    // The delegate must be the very object that began the call; an equal one is rejected.
    if (begun == nullptr || begun->m_AsyncDelegate != delegate)
        return ReportException(ExceptionNew(InvalidOperationException::ManagedClass(),
                                            "The IAsyncResult object provided does not match this delegate."),
                               exception);
    if (begun->m_EndInvokeCalled)
        return ReportException(
            ExceptionNew(InvalidOperationException::ManagedClass(),
                         "EndInvoke can only be called once for each asynchronous operation."),
            exception);
    // Marked before the stored exception is reported, so a second call is refused even when the
    // first one raised.
    begun->m_EndInvokeCalled = true;
    if (begun->m_Exception != nullptr)
        return ReportException(begun->m_Exception, exception);
    return begun->m_ReturnValue;
}

void AsyncCallback::Invoke(Object* result)
{
    void* arguments[] = {result};
    DelegateInvoke(this, arguments, 1, nullptr);
}

// An object that is not a delegate compares unequal instead of failing the cast.
bool Delegate::EqualsObject(Object* other)
{
    Object* asDelegate = ObjectIsInstance(other, Delegate::ManagedClass());
    return asDelegate != nullptr && DelegateEquals(this, static_cast<Delegate*>(asDelegate));
}

std::int32_t Delegate::GetHashCodeManaged()
{
    return DelegateHash(this);
}

Delegate* Delegate::Combine(Delegate* a, Delegate* b)
{
    return DelegateCombine(a, b, nullptr);
}

Delegate* Delegate::Remove(Delegate* source, Delegate* value)
{
    return DelegateRemove(source, value);
}

void Action::Invoke()
{
    DelegateInvoke(this, nullptr, 0, nullptr);
}

// The table is included here at namespace scope and again, under SCRIPTING_MEMBERS_REGISTER, in
// the class body below. The other delegate classes and AsyncResult follow the same pattern.
#define SCRIPTING_MEMBERS_DEFINE Delegate
#include "ScriptingRuntime/Delegate.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::Delegate, "System", "Delegate", scripting::kCorlibFileName)
{
    // Abstract, as is MulticastDelegate below; DelegateNew creates instances of classes derived
    // from the latter.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/Delegate.members.inc"
}

namespace scripting
{
#define SCRIPTING_MEMBERS_DEFINE MulticastDelegate
#include "ScriptingRuntime/MulticastDelegate.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::MulticastDelegate, "System", "MulticastDelegate", scripting::kCorlibFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/MulticastDelegate.members.inc"
}

namespace scripting
{
#define SCRIPTING_MEMBERS_DEFINE Action
#include "ScriptingRuntime/Action.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::Action, "System", "Action", scripting::kCorlibFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/Action.members.inc"
}

// Declares the accessors without bodies; AsyncResult supplies methods with the same names and
// signatures, so a change here has to be matched there.
SCRIPTING_INTERFACE(scripting::IAsyncResult, "System", "IAsyncResult", scripting::kCorlibFileName)
{
    builder.AbstractMethod<scripting::Object*()>("get_AsyncState");
    builder.AbstractMethod<bool()>("get_IsCompleted");
    builder.AbstractMethod<bool()>("get_CompletedSynchronously");
}

namespace scripting
{
#define SCRIPTING_MEMBERS_DEFINE AsyncCallback
#include "ScriptingRuntime/AsyncCallback.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::AsyncCallback, "System", "AsyncCallback", scripting::kCorlibFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/AsyncCallback.members.inc"
}

namespace scripting
{
Object* AsyncResult::get_AsyncState()
{
    return m_AsyncState;
}

bool AsyncResult::get_IsCompleted()
{
    return m_Completed;
}

// The same flag as get_IsCompleted: DelegateBeginInvoke finishes the call before it returns, so a
// completed call was also completed synchronously.
bool AsyncResult::get_CompletedSynchronously()
{
    return m_Completed;
}

Delegate* AsyncResult::get_AsyncDelegate()
{
    return m_AsyncDelegate;
}

bool AsyncResult::get_EndInvokeCalled()
{
    return m_EndInvokeCalled;
}

#define SCRIPTING_MEMBERS_DEFINE AsyncResult
#include "ScriptingRuntime/AsyncResult.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::AsyncResult, "System.Runtime.Remoting.Messaging", "AsyncResult",
                scripting::kCorlibFileName)
{
    // Declares the interface on the class, so a result can be used where an IAsyncResult is
    // expected.
    builder.Implements<scripting::IAsyncResult>();
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/AsyncResult.members.inc"
}
