#pragma once

// Direct calls of parameterless boolean methods, without the invoker's boxed result. RuntimeInvoke
// hands every value result back in a new box, which a caller stepping an enumerator once per frame
// pays for with one collectable allocation per step. A method whose body the runtime knows as a
// plain function (FindBoolMethodBody) is called through that function instead; any other method goes
// through its invoker and the box is read.
//
// Known bodies: the runtime's own CoroutineEnumerator.MoveNext and, as an object getter,
// CoroutineEnumerator.get_Current. Callers look the body up once (say when they first meet the
// enumerator's class) and pass it to every call. A call through a body records no managed frame:
// the known bodies call no other managed code a stack trace could show.
//
// Any thread attached to the runtime.

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Invoke.h"

namespace scripting
{
struct Exception;

// Runs the method's body on the target and answers its result; raises what the body raises.
using BoolMethodBody = bool (*)(void* target);

// The plain body of a parameterless instance method returning bool, or null when the runtime has
// none for it (including a null method).
BoolMethodBody FindBoolMethodBody(const MethodRecord* method);

// Calls the parameterless method on the target: through `body` when it is not null (it must be the
// method's FindBoolMethodBody answer), else as RuntimeInvoke does, reading the boxed result.
// An exception escaping the call (or a refused call, as RuntimeInvoke refuses them) is stored in
// `*exception` and the answer is false; with a null `exception` it is raised in the caller. A result
// that is not a boolean answers false.
bool RuntimeInvokeBool(MethodRecord* method, BoolMethodBody body, void* target, Exception** exception);

// The parameterless getter returning an object (a reference-type result, never boxed).
using ObjectGetterBody = Object* (*)(void* target);

// The plain body of a parameterless instance getter returning a reference, or null when the runtime
// has none for it (including a null method).
ObjectGetterBody FindObjectGetterBody(const MethodRecord* method);

// The getter's call: through `body` when it is not null (the method's FindObjectGetterBody answer),
// else RuntimeInvoke. Exceptions as RuntimeInvokeBool; the answer is then null. Inline: the body
// path is the per-step read of an enumerator's Current.
inline Object* RuntimeInvokeObjectGetter(MethodRecord* method, ObjectGetterBody body, void* target,
                                         Exception** exception)
{
    if (body == nullptr)
        return RuntimeInvoke(method, target, nullptr, 0, exception);
    if (exception != nullptr)
        *exception = nullptr;
    try
    {
        return body(target);
    }
    catch (...)
    {
        return detail::ReportInvokeException(exception);
    }
}

// RuntimeInvokeBool with the body path inline, for a caller that steps many enumerators in a loop.
inline bool RuntimeInvokeBoolInline(MethodRecord* method, BoolMethodBody body, void* target,
                                    Exception** exception)
{
    if (body == nullptr)
        return RuntimeInvokeBool(method, nullptr, target, exception);
    if (exception != nullptr)
        *exception = nullptr;
    try
    {
        return body(target);
    }
    catch (...)
    {
        detail::ReportInvokeException(exception);
        return false;
    }
}
} // namespace scripting
