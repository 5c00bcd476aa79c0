// Calls checked once: the checks RuntimeInvoke makes on every call, made when the call is prepared.

#include "ScriptingRuntime/PreparedCall.h"

namespace scripting
{
bool PrepareCall(PreparedCall& call, MethodRecord* method, void* target, std::size_t argumentCount)
{
    call = PreparedCall{};
    if (method == nullptr || method->m_Invoker == nullptr || argumentCount < method->m_Parameters.size())
        return false;
    call.invoker = method->m_Invoker;
    call.target = (method->m_Flags & kMethodStatic) ? nullptr : target;
    call.method = method;
    call.klass = method->m_Class;
    return true;
}
} // namespace scripting
