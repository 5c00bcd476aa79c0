/*
 * Gives two coroutine enumerator methods, MoveNext and GetCurrent, plain function bodies that can
 * be called without going through the general invoke path. The finders match a method record by
 * its registered invoker and return the body, or null for other methods. RuntimeInvokeBool then
 * takes whatever the finder returned, so a null body is a normal input that selects the slower
 * path.
 */
#include "ScriptingRuntime/DirectInvoke.h"

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace scripting
{
namespace
{
// The same target check as the registered invoker, then the member itself.
bool CoroutineEnumeratorMoveNextBody(void* target)
{
    return detail::TargetFrom<CoroutineEnumerator>(target)->MoveNext();
}

Object* CoroutineEnumeratorCurrentBody(void* target)
{
    return detail::TargetFrom<CoroutineEnumerator>(target)->GetCurrent();
}
} // namespace

ObjectGetterBody FindObjectGetterBody(const MethodRecord* method)
{
    if (method != nullptr && method->m_Invoker == &detail::InvokeFunction<&CoroutineEnumerator::GetCurrent>)
        return &CoroutineEnumeratorCurrentBody;
    return nullptr;
}

BoolMethodBody FindBoolMethodBody(const MethodRecord* method)
{
    // Recognised by the invoker the class registration made: no class lookup, nothing to initialise.
    if (method != nullptr && method->m_Invoker == &detail::InvokeFunction<&CoroutineEnumerator::MoveNext>)
        return &CoroutineEnumeratorMoveNextBody;
    return nullptr;
}

bool RuntimeInvokeBool(MethodRecord* method, BoolMethodBody body, void* target, Exception** exception)
{
    // Without a direct body the result comes back as an object and is unboxed. A null or
    // non-Boolean result reads as false, so callers must look at the exception to tell failure
    // from a real false.
    if (body == nullptr)
    {
        Object* result = RuntimeInvoke(method, target, nullptr, 0, exception);
        if (result == nullptr || ObjectGetClass(result) != BooleanClass())
            return false;
        return *static_cast<const unsigned char*>(ObjectUnbox(result)) != 0;
    }
    return RuntimeInvokeBoolInline(method, body, target, exception);
}
} // namespace scripting
