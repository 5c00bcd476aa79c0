#pragma once
// RazezAraruz.PropertyNameUtils: a text turned into its PropertyName by the engine, through the
// internal call "RazezAraruz.PropertyNameUtils::PropertyNameFromString_Injected(System.String,
// RazezAraruz.PropertyName&)", which the bindings answer with the CRC-32 of the text's UTF-8 bytes
// (NameHashIcalls). In a program without the bindings the call raises MissingMethodException naming
// that text.
//
// Threads: any attached thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct PropertyNameUtils : scripting::Object
{
    SCRIPTING_OBJECT(PropertyNameUtils, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyNameUtils.members.inc"
};
} // namespace RazezAraruz
