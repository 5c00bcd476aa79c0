#pragma once
// The managed JSON module, "RazezAraruz.JSONSerializeModule.dll": RazezAraruz.JsonUtility, script objects
// to JSON text and JSON text to new objects, refusing engine types. The checks are here; the
// conversion is the native JSON module's (Modules/JSONSerialize), through the internal calls
// "RazezAraruz.JsonUtility::ToJsonInternal(System.Object,System.Boolean)" and
// "RazezAraruz.JsonUtility::FromJsonInternal(System.String,System.Object,System.Type)", which raise
// MissingMethodException naming their text until that module registers them.
//
// Linking: an OBJECT library whose classes register from static initialisers (link the area,
// `ManagedJSONSerializeModule`).
//
// Threads: any attached thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
inline constexpr const char* kJSONSerializeModuleFileName = "RazezAraruz.JSONSerializeModule.dll";

struct JsonUtility : scripting::Object
{
    SCRIPTING_OBJECT(JsonUtility, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.members.inc"

    // FromJson(json, typeof(T)) cast to T: a result of another class raises InvalidCastException.
    template <class T>
    static T* FromJson(scripting::String* json)
    {
        scripting::Object* result = FromJson(json, scripting::ClassGetSystemType(T::ManagedClass()));
        return static_cast<T*>(scripting::ObjectCastChecked(result, T::ManagedClass(), nullptr));
    }
};
} // namespace RazezAraruz
