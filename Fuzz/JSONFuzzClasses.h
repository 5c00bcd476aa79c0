#pragma once
// The managed classes the JSON fuzz targets read text into, in "JSONTransferFuzz.dll": Script with
// every field kind the JSON commands move (numbers of each width, text, engine value types, arrays
// and lists of values, structs and classes, a fixed buffer, engine object references), and the
// Item, Holder and Inner types its fields hold. The classes are defined and registered once, in the
// object library FuzzJSONClasses (JSONFuzzClasses.cpp), which the targets on them link.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"

namespace jsonfuzz
{
inline constexpr const char* kAssembly = "JSONTransferFuzz.dll";
inline constexpr const char* kNamespace = "JSONTransferFuzz";
} // namespace jsonfuzz

struct JSONFuzzItem
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/JSONFuzzItem.members.inc"
};
struct JSONFuzzBuffer
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/JSONFuzzBuffer.members.inc"
    int16_t rest[2];
};
struct JSONFuzzHolder
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/JSONFuzzHolder.members.inc"
};
SCRIPTING_DECLARE_VALUE_TYPE(JSONFuzzItem)
SCRIPTING_DECLARE_VALUE_TYPE(JSONFuzzBuffer)
SCRIPTING_DECLARE_VALUE_TYPE(JSONFuzzHolder)

namespace jsonfuzz
{
struct Inner : scripting::Object
{
    SCRIPTING_OBJECT(Inner, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/JSONFuzzInner.members.inc"
};
struct Script : scripting::Object
{
    SCRIPTING_OBJECT(Script, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/JSONFuzzScript.members.inc"
};
} // namespace jsonfuzz
