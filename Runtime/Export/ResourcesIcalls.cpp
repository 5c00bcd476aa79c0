// Internal calls of RazezAraruz.Resources and RazezAraruz.ScriptableObject. The resource members check
// their arguments (ArgumentNullException with the managed parameter's name), hand the search to the
// resource helpers (BindingHelpers.h) and raise what the helpers hand back only after the call's
// strings and lists are gone. Missing resources answer null or an empty array, never an exception.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/BindingHelpers.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// A result with a native object is handed back as that object's wrapper (the same object once bound).
ScriptingObjectPtr AsNativeWrapper(ScriptingObjectPtr result)
{
    Object* native = NativePtrFromManagedObject(result);
    return native != nullptr ? ManagedObjectForNative(native) : result;
}

// The element class of LoadAll's array: the managed class of the native Object type.
ScriptingClassPtr ObjectElementClass()
{
    ScriptingClassPtr klass = ClassForNativeType(Object::GetClassRuntimeType());
    return klass != nullptr ? klass : GetCoreScriptingClasses().object;
}

ScriptingArrayPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr type)
{
    return FindObjectsOfTypeAllHelper(type);
}

ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance)
{
    if (systemTypeInstance == nullptr)
        ThrowArgumentNullException("systemTypeInstance");
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    {
        MarshalledString text(path);
        result = ResourcesLoadHelper(text.CStrOrNull(), systemTypeInstance, &exception);
    }
    RaiseIfPending(exception);
    return AsNativeWrapper(result);
}

ScriptingArrayPtr Resources_LoadAll(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance)
{
    if (path == nullptr)
        ThrowArgumentNullException("path");
    if (systemTypeInstance == nullptr)
        ThrowArgumentNullException("systemTypeInstance");
    ScriptingClassPtr elementClass = ObjectElementClass();
    if (elementClass == nullptr)
        ThrowArgumentException("%s", kNoElementClassMessage);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingArrayPtr array = nullptr;
    {
        MarshalledString folder(path);
        dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
        ResourcesLoadAllHelper(instanceIDs, folder.CStr(), systemTypeInstance, &exception);
        if (exception == nullptr)
        {
            array = NewManagedArray(elementClass, sizeof(ScriptingObjectPtr), instanceIDs.size());
            for (size_t i = 0; array != nullptr && i < instanceIDs.size(); ++i)
                ManagedArraySetReference(array, i,
                                         ManagedObjectForNative(ObjectFromInstanceID(instanceIDs[i])));
        }
    }
    RaiseIfPending(exception);
    return array;
}

ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path)
{
    if (type == nullptr)
        ThrowArgumentNullException("type");
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    Object* found = nullptr;
    bool invalidPath = false;
    {
        MarshalledString text(path);
        const core::string name(MarshalledStringGet(text));
        invalidPath = name.empty();
        const RuntimeTypeRecord* engineType = klass != nullptr ? ScriptingClassToRuntimeType(klass) : nullptr;
        if (!invalidPath && engineType != nullptr)
        {
            ScriptingBuiltinResourceStatus status = ScriptingBuiltinResourceStatus::kNotFound;
            found = GetScriptingBuiltinResource(engineType, name, status);
        }
    }
    if (invalidPath)
        ThrowArgumentException("%s", kBuiltinResourceInvalidPathMessage);
    ScriptingObjectPtr wrapper = found != nullptr ? ManagedObjectForNative(found) : nullptr;
    if (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
        return nullptr;
    return wrapper;
}

void ScriptableObject_CreateScriptableObject(ScriptingObjectPtr self)
{
    EnsureScriptableObjectNative(self);
}

// Only non-abstract classes below RazezAraruz.ScriptableObject are made. The helper produces the
// native script object before it learns that the class cannot be its script, and that object would
// stay behind without a script and without a wrapper; so the class is checked first.
ScriptingObjectPtr ScriptableObject_CreateScriptableObjectInstanceFromType(ScriptingObjectPtr type)
{
    if (type == nullptr)
        return nullptr;
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    ScriptingClassPtr scriptableObjectClass = GetCoreScriptingClasses().scriptableObject;
    if (klass == nullptr || scriptableObjectClass == nullptr ||
        !ScriptingClassIsSubclassOf(klass, scriptableObjectClass) || ScriptingClassIsAbstract(klass))
    {
        ErrorStringMsg(
            "ScriptableObject.CreateInstance: %s is not a class that derives from ScriptableObject.",
            klass != nullptr ? ScriptingClassGetName(klass) : "the type");
        return nullptr;
    }
    return AsNativeWrapper(CreateScriptableObjectFromType(type, true));
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleResources
#include "Managed/RazezAraruz.CoreModule/CoreModuleResources.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleScriptableObject
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptableObject.members.inc"
