#pragma once
// RazezAraruz.JsonUtility: script objects to JSON text and JSON text to new objects, refusing engine
// types. The checks are here; the conversion is the JSON module's, through the internal calls
// "RazezAraruz.JsonUtility::ToJsonInternal(System.Object,System.Boolean)" and
// "RazezAraruz.JsonUtility::FromJsonInternal(System.String,System.Object,System.Type)", which raise
// MissingMethodException naming their text until that module registers them.
//
// Threads: any attached thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
inline constexpr const char* kToJsonInternalSignature =
    "RazezAraruz.JsonUtility::ToJsonInternal(System.Object,System.Boolean)";
inline constexpr const char* kFromJsonInternalSignature =
    "RazezAraruz.JsonUtility::FromJsonInternal(System.String,System.Object,System.Type)";

struct JsonUtility : scripting::Object
{
    SCRIPTING_OBJECT(JsonUtility, scripting::Object)

    // The empty string for null (no native call). An engine object that is neither a MonoBehaviour
    // nor a ScriptableObject raises ArgumentException.
    static scripting::String* ToJson(scripting::Object* obj, bool prettyPrint);
    static scripting::String* ToJson(scripting::Object* obj) { return ToJson(obj, false); }

    // Null for a null or empty text (the type is not looked at). A null type raises
    // ArgumentNullException ("type"); an abstract type or one derived from the engine's Object raises
    // ArgumentException naming it. Otherwise a new instance of the type filled from the text.
    static scripting::Object* FromJson(scripting::String* json, scripting::SystemType* type);

    // FromJson(json, typeof(T)) cast to T: a result of another class raises InvalidCastException.
    template <class T>
    static T* FromJson(scripting::String* json)
    {
        scripting::Object* result = FromJson(json, scripting::ClassGetSystemType(T::ManagedClass()));
        return static_cast<T*>(scripting::ObjectCastChecked(result, T::ManagedClass(), nullptr));
    }
};
} // namespace RazezAraruz
