#include "Runtime/Scripting/ScriptingApi.h"

#include <cstring>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// The direct nested type of klass named exactly name, first in the runtime's order.
ScriptingClassPtr FindNestedType(ScriptingClassPtr klass, const char* name)
{
    const size_t count = scripting::ClassGetNestedTypeCount(klass);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptingClassPtr nested = scripting::ClassGetNestedType(klass, i);
        if (std::strcmp(ScriptingClassGetName(nested), name) == 0)
            return nested;
    }
    return nullptr;
}

// Walks "Outer/Inner/..." in a writable copy of the name.
ScriptingClassPtr FindNestedPath(const char* assemblyFileName, const char* nameSpace, char* path)
{
    char* component = path;
    char* slash = std::strchr(component, '/');
    *slash = '\0';
    ScriptingClassPtr klass = ScriptingFindClass(assemblyFileName, nameSpace, component);
    while (klass != nullptr && slash != nullptr)
    {
        component = slash + 1;
        if (*component == '\0')
            break; // a trailing "/" ends the walk with the class found so far
        slash = std::strchr(component, '/');
        if (slash != nullptr)
            *slash = '\0';
        klass = FindNestedType(klass, component);
    }
    return klass;
}
} // namespace

ScriptingClassPtr ScriptingFindClass(const char* assemblyFileName, const char* nameSpace,
                                     const char* className)
{
    if (assemblyFileName == nullptr || className == nullptr)
        return nullptr;
    scripting::ImageRecord* image = std::strcmp(assemblyFileName, kScriptingCorlibAssembly) == 0
                                        ? scripting::CorlibImage()
                                        : scripting::ImageFind(assemblyFileName);
    if (image == nullptr)
        return nullptr;
    return scripting::ClassFromName(image, TextOrEmpty(nameSpace), className);
}

ScriptingMethodPtr ScriptingFindMethodByName(ScriptingClassPtr klass, const char* methodName,
                                             int parameterCount)
{
    if (klass == nullptr || methodName == nullptr)
        return nullptr;
    return scripting::ClassFindMethod(klass, methodName, parameterCount, 0);
}

const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return TextOrEmpty(scripting::ClassGetName(klass));
}

const char* ScriptingClassNamespace(ScriptingClassPtr klass)
{
    return TextOrEmpty(scripting::ClassGetNamespace(klass));
}

void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    const size_t count = scripting::ClassGetNestedTypeCount(klass);
    for (size_t i = 0; i < count; ++i)
        out.push_back(scripting::ClassGetNestedType(klass, i));
}

bool ScriptingClassDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && scripting::ClassHasParent(klass, base);
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && scripting::ClassIsSubclassOf(klass, base, true);
}

ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return object != nullptr ? scripting::ObjectGetClass(object) : nullptr;
}

ScriptingClassPtr TryFindManagedClass(const char* assemblyFileName, const char* nameSpace,
                                      const char* className)
{
    if (className == nullptr)
        return nullptr;
    if (std::strchr(className, '/') == nullptr)
        return ScriptingFindClass(assemblyFileName, nameSpace, className);

    const size_t length = std::strlen(className);
    char* path = static_cast<char*>(MALLOC_WITH_LABEL(kMemTempAlloc, length + 1));
    if (path == nullptr)
        return nullptr;
    std::memcpy(path, className, length + 1);
    ScriptingClassPtr klass = FindNestedPath(assemblyFileName, nameSpace, path);
    FREE_WITH_LABEL(kMemTempAlloc, path);
    return klass;
}

ScriptingClassPtr FindManagedClass(const char* assemblyFileName, const char* nameSpace, const char* className)
{
    ScriptingClassPtr klass = TryFindManagedClass(assemblyFileName, nameSpace, className);
    if (klass == nullptr)
        ErrorStringMsg("Unable to find type [%s]%s.%s", TextOrEmpty(assemblyFileName), TextOrEmpty(nameSpace),
                       TextOrEmpty(className));
    return klass;
}

ScriptingMethodPtr TryFindManagedMethod(const char* assemblyFileName, const char* nameSpace,
                                        const char* className, const char* methodName)
{
    ScriptingClassPtr klass = TryFindManagedClass(assemblyFileName, nameSpace, className);
    if (klass == nullptr)
        return nullptr;
    return ScriptingFindMethodByName(klass, methodName, kScriptingAnyParameterCount);
}

ScriptingMethodPtr FindManagedMethod(const char* assemblyFileName, const char* nameSpace,
                                     const char* className, const char* methodName)
{
    ScriptingMethodPtr method = TryFindManagedMethod(assemblyFileName, nameSpace, className, methodName);
    if (method == nullptr)
        ErrorStringMsg("Unable to find method %s in [%s]%s.%s", TextOrEmpty(methodName),
                       TextOrEmpty(assemblyFileName), TextOrEmpty(nameSpace), TextOrEmpty(className));
    return method;
}

ScriptingFieldPtr FindManagedField(ScriptingClassPtr klass, const char* fieldName)
{
    if (klass == nullptr || fieldName == nullptr)
        return nullptr;
    return scripting::ClassGetFieldFromName(klass, fieldName);
}

int32_t ManagedFieldOffset(ScriptingFieldPtr field)
{
    if (field == nullptr)
        return -1;
    return static_cast<int32_t>(scripting::FieldGetOffset(field));
}

ScriptingArrayPtr NewManagedArray(ScriptingClassPtr elementClass, size_t /*elementSize*/, size_t count)
{
    if (elementClass == nullptr)
    {
        ErrorString("A managed array needs an element class");
        return nullptr;
    }
    if (count > scripting::kMaxArrayLength)
    {
        ErrorStringMsg("A managed array of %zu elements is too long", count);
        return nullptr;
    }
    scripting::Exception* exception = nullptr;
    scripting::Array* array =
        scripting::ArrayNew(elementClass, static_cast<std::intptr_t>(count), &exception);
    if (exception != nullptr)
    {
        ErrorStringMsg("A managed array of %s could not be created", ScriptingClassGetName(elementClass));
        return nullptr;
    }
    return array;
}

bool ManagedStringToCoreString(core::string& out, const scripting::String* string)
{
    std::string text;
    if (!scripting::StringToUtf8(string, text))
    {
        ErrorString("A managed string holds an unpaired surrogate and cannot be converted to UTF-8");
        out.clear();
        return false;
    }
    out.assign(text.data(), text.size());
    return true;
}

bool ScriptingAttachCurrentThreadStub(ScriptingDomainPtr domain)
{
    if (domain == nullptr)
    {
        ErrorString("A thread cannot attach to the scripting runtime without a domain");
        return false;
    }
    return scripting::ThreadAttach(domain) != nullptr;
}

void ScriptingDetachCurrentThreadStub()
{
    scripting::ThreadDetach();
}

ScriptingDomainPtr ScriptingGetDomain()
{
    return scripting::DomainGet();
}

void ManagedGarbageCollect()
{
    scripting::CollectGarbage();
}
