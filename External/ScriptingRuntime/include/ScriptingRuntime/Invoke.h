#pragma once

// Calling managed methods. Each argument is passed as a pointer, by parameter type:
//   boolean, integers, floats, doubles, enums, IntPtr: the address of the value (an IntPtr slot holds
//     the full 8-byte pointer);
//   structures by value: the address of the caller's value;
//   strings, objects, arrays: the object itself;
//   by-reference (`ref`/`out`) parameters: the address of the caller's storage, which the method may
//     write (for an `out String` the address of a String* slot).
// The target is the object for an instance method, or for a method of a value type the address of the
// value minus kBoxedDataOffset (as if it were a box). The result is a new box for value-type results,
// the object for reference results, null for void.
//
// Any thread attached to the runtime may invoke. The method is recorded as the calling thread's
// innermost managed frame for the time of the call (StackFrames.h).

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/StackFrames.h"

#include <cstddef>

namespace scripting
{
struct Exception;

namespace detail
{
// The out-of-line halves of RuntimeInvoke, so that a call that runs and returns normally touches
// neither message building nor exception translation.
// A refused call (null method, no body, too few arguments): its exception stored or raised.
std::nullptr_t RefuseInvoke(MethodRecord* method, std::size_t argumentCount, Exception** exception);
// Only from inside a handler: the exception being handled, translated to a managed one, stored in
// `*exception` or, when `exception` is null, raised.
std::nullptr_t ReportInvokeException(Exception** exception);
} // namespace detail

// Calls the method. An exception escaping it (or a bad call: a null method, a missing target, too
// few arguments, an argument of the wrong class) is stored in `*exception` and the result is null;
// when `exception` is null the exception is raised in the caller instead.
// Inline: the checks and the call are a few instructions, and a call through here is the common
// way into managed code.
inline Object* RuntimeInvoke(MethodRecord* method, void* target, void* const* arguments,
                             std::size_t argumentCount, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (method == nullptr || method->m_Invoker == nullptr || argumentCount < method->m_Parameters.size())
        [[unlikely]]
        return detail::RefuseInvoke(method, argumentCount, exception);
    if (method->m_Flags & kMethodStatic)
        target = nullptr;
    try
    {
        // The call is the thread's innermost managed frame while it runs (StackFrames.h).
        ManagedFrameScope frame(method);
        return method->m_Invoker(target, arguments);
    }
    catch (...)
    {
        return detail::ReportInvokeException(exception);
    }
}

// The call of an instance method without arguments on an object, for callers that make the same
// call often (the engine's per-frame callbacks): when the method has a plain body and the object's
// class is the method's own class, the body is called directly (no target or argument checks; the
// call is still the thread's innermost managed frame and an escaping exception is caught), else the
// call goes through RuntimeInvoke. The target must not be null. On an exception it is stored in
// `*exception` (which the caller set to null before; never null here) and the result is null.
inline Object* RuntimeInvokeBody(MethodRecord* method, Object* target, Exception** exception)
{
    if (method->m_Body != nullptr && target->m_Class == method->m_Class) [[likely]]
    {
        try
        {
            ManagedFrameScope frame(method);
            return method->m_Body(target);
        }
        catch (...)
        {
            return detail::ReportInvokeException(exception);
        }
    }
    return RuntimeInvoke(method, target, nullptr, 0, exception);
}

// The converting form: every argument is a managed object. A value-type parameter takes a box of
// exactly its class (the box's data is passed), a reference parameter the object itself; a
// by-reference parameter of a reference type receives the address of its element of `arguments`, so
// what the method writes replaces the element (a by-reference value type is updated inside its box).
inline constexpr std::size_t kMaxConvertedArguments = 16;
Object* RuntimeInvokeBoxed(MethodRecord* method, void* target, Object** arguments, std::size_t argumentCount,
                           Exception** exception);
} // namespace scripting
