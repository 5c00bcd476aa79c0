#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
template <class T>
void AddValue(ScriptingArguments& arguments, ScriptingArgumentKind kind, T value)
{
    static_assert(sizeof(T) <= sizeof(uint64_t));
    if (arguments.count >= kMaxScriptingArguments)
    {
        if (!arguments.overflowed)
            ErrorStringMsg("A scripting invocation takes at most %zu arguments", kMaxScriptingArguments);
        arguments.overflowed = true;
        return;
    }
    const size_t index = arguments.count++;
    arguments.values[index] = 0;
    std::memcpy(&arguments.values[index], &value, sizeof(T));
    arguments.pointers[index] = nullptr;
    arguments.kinds[index] = kind;
}

void AddPointer(ScriptingArguments& arguments, ScriptingArgumentKind kind, void* pointer)
{
    AddValue<uint64_t>(arguments, kind, 0);
    if (!arguments.overflowed)
        arguments.pointers[arguments.count - 1] = pointer;
}

bool IsPointerKind(ScriptingArgumentKind kind)
{
    return kind == ScriptingArgumentKind::kManagedObject || kind == ScriptingArgumentKind::kReference;
}

std::string ManagedText(const scripting::String* string)
{
    std::string text;
    scripting::StringToUtf8(string, text);
    return text;
}
} // namespace

void ScriptingInvocationInit(ScriptingInvocation& invocation, ScriptingMethodPtr method)
{
    invocation = ScriptingInvocation{};
    invocation.method = method;
}

void ScriptingArgumentsAddBool(ScriptingArguments& arguments, bool value)
{
    AddValue<uint8_t>(arguments, ScriptingArgumentKind::kBool, value ? 1 : 0);
}

void ScriptingArgumentsAddInt32(ScriptingArguments& arguments, int32_t value)
{
    AddValue(arguments, ScriptingArgumentKind::kInt32, value);
}

void ScriptingArgumentsAddFloat(ScriptingArguments& arguments, float value)
{
    AddValue(arguments, ScriptingArgumentKind::kFloat, value);
}

void ScriptingArgumentsAddEnum(ScriptingArguments& arguments, int32_t value)
{
    AddValue(arguments, ScriptingArgumentKind::kEnum, value);
}

void ScriptingArgumentsAddInt64(ScriptingArguments& arguments, int64_t value)
{
    AddValue(arguments, ScriptingArgumentKind::kInt64, value);
}

void ScriptingArgumentsAddManagedObject(ScriptingArguments& arguments, ScriptingObjectPtr object)
{
    AddPointer(arguments, ScriptingArgumentKind::kManagedObject, object);
}

void ScriptingArgumentsAddReference(ScriptingArguments& arguments, void* address)
{
    AddPointer(arguments, ScriptingArgumentKind::kReference, address);
}

ScriptingObjectPtr ScriptingInvocationInvoke(ScriptingInvocation& invocation,
                                             ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (invocation.method == nullptr)
    {
        ErrorString("A scripting invocation was asked to run without a method");
        return nullptr;
    }
    ScriptingArguments& arguments = invocation.arguments;
    if (arguments.overflowed)
    {
        ErrorStringMsg("%s was not invoked: it was given more than %zu arguments",
                       scripting::MethodGetName(invocation.method), kMaxScriptingArguments);
        return nullptr;
    }
    void* pointers[kMaxScriptingArguments];
    for (size_t i = 0; i < arguments.count; ++i)
        pointers[i] = IsPointerKind(arguments.kinds[i]) ? arguments.pointers[i] : &arguments.values[i];

    scripting::Exception* raised = nullptr;
    ScriptingObjectPtr result =
        scripting::RuntimeInvoke(invocation.method, invocation.target, pointers, arguments.count, &raised);
    if (raised == nullptr)
        return result;
    if (exception != nullptr)
        *exception = raised;
    if (invocation.logException)
        LogManagedException(raised, invocation.contextInstanceID);
    return nullptr;
}

bool ScriptingInvocationInvokeBool(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr raised = nullptr;
    ScriptingObjectPtr result = ScriptingInvocationInvoke(invocation, &raised);
    if (exception != nullptr)
        *exception = raised;
    if (raised != nullptr || result == nullptr)
        return false;
    if (scripting::ObjectGetClass(result) != scripting::BooleanClass())
    {
        ErrorStringMsg("%s returned a %s where a boolean was expected",
                       scripting::MethodGetName(invocation.method),
                       ScriptingClassGetName(scripting::ObjectGetClass(result)));
        return false;
    }
    return *static_cast<const uint8_t*>(scripting::ObjectUnbox(result)) != 0;
}

void LogManagedException(ScriptingExceptionPtr exception, int32_t contextInstanceID)
{
    if (exception == nullptr)
        return;
    ScriptingClassPtr klass = scripting::ObjectGetClass(exception);
    const char* nameSpace = ScriptingClassNamespace(klass);
    const std::string message = ManagedText(scripting::ExceptionGetMessage(exception));
    const std::string stackTrace = ManagedText(exception->m_StackTrace);
    ErrorStringObject(contextInstanceID, "%s%s%s: %s\n%s", nameSpace, *nameSpace != '\0' ? "." : "",
                      ScriptingClassGetName(klass), message.c_str(), stackTrace.c_str());
}
