#pragma once
// The package's two marker attributes: attribute classes without fields that tag package classes
// for the editing tools. Nothing in the player reads them.
//
// Threads: any attached thread (class records only).

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
struct MarkerAttributeA : scripting::Attribute
{
    SCRIPTING_OBJECT(MarkerAttributeA, scripting::Attribute)
};

struct MarkerAttributeB : scripting::Attribute
{
    SCRIPTING_OBJECT(MarkerAttributeB, scripting::Attribute)
};
} // namespace ZuvEvovado
