#pragma once
// RazezAraruz.PropertyNameUtils: a text turned into its PropertyName by the engine, through the
// internal call "RazezAraruz.PropertyNameUtils::PropertyNameFromString_Injected(System.String,
// RazezAraruz.PropertyName&)". Until the engine's name table registers it, the call raises
// MissingMethodException naming that text.
//
// Threads: any attached thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kPropertyNameFromStringSignature =
    "RazezAraruz.PropertyNameUtils::PropertyNameFromString_Injected(System.String,RazezAraruz.PropertyName&)";

struct PropertyNameUtils : scripting::Object
{
    SCRIPTING_OBJECT(PropertyNameUtils, scripting::Object)
    // A zero-initialised record filled by the engine (0 for a null text).
    static PropertyName PropertyNameFromString(scripting::String* name);
};
} // namespace RazezAraruz
