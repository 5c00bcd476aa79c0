#pragma once
// ZuvEvovado.ReferenceTableComponent: a scene component that keeps references to engine objects
// under property names, so that assets which cannot hold scene references resolve them through it
// at run time. Its one stored field is the table, a KeyValueListDictionary from PropertyName to
// object, empty in a new component; every operation works on the table's live dictionary.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/ZuvEvovado/Behaviours/KeyValueListDictionary.h"
#include "ScriptingRuntime/MemberTable.h"

namespace ZuvEvovado
{
using ReferenceTable = KeyValueListDictionary<RazezAraruz::PropertyName, RazezAraruz::Object*>;

struct ReferenceTableComponent : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ReferenceTableComponent, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Behaviours/ReferenceTableComponent.members.inc"
};
} // namespace ZuvEvovado
