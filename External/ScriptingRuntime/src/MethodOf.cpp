// Method records by invoker (MethodOf.h).

#include "ScriptingRuntime/MethodOf.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"

namespace scripting
{
MethodRecord* ClassFindMethodByInvoker(ClassRecord* klass, MethodInvoker invoker)
{
    if (invoker == nullptr)
        return nullptr;
    for (ClassRecord* current = klass; current != nullptr; current = current->m_Parent)
    {
        EnsureClassDescribed(current);
        for (const auto& method : current->m_Methods)
            if (method->m_Invoker == invoker && !method->m_IsGenericDefinition && !method->m_IsInflated)
                return method.get();
    }
    return nullptr;
}

std::string MemberSpelling(const char* signature)
{
    // clang prints "[F = &A::B]", g++ "[with auto F = &A::B]"; F is the last argument.
    const std::string text = signature != nullptr ? signature : "";
    const std::size_t start = text.rfind("F = ");
    if (start == std::string::npos)
        return text;
    const std::size_t end = text.find_first_of("];", start);
    return text.substr(start + 4, end == std::string::npos ? std::string::npos : end - start - 4);
}

Delegate* DelegateNewForInvoker(ClassRecord* delegateClass, Object* target, MethodInvoker invoker,
                                const char* (*naming)())
{
    if (target == nullptr)
        RaiseArgumentNull("target");
    MethodRecord* method = ClassFindMethodByInvoker(target->m_Class, invoker);
    if (method == nullptr)
    {
        const std::string message = std::string("The class ") + ClassGetName(target->m_Class) +
                                    " has no registered method for the handler " +
                                    MemberSpelling(naming != nullptr ? naming() : nullptr) + ".";
        Raise(ExceptionNew(MissingMethodException::ManagedClass(), message.c_str()));
    }
    return DelegateNew(delegateClass, target, ObjectGetVirtualMethod(target, method), nullptr);
}
} // namespace scripting
