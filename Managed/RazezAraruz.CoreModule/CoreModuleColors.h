#pragma once
// RazezAraruz.Color and Color32, apart from the other records (CoreModuleRecords.h) because many units
// hold colours and nothing else of them: plain structures whose members lie in stream order, so a
// stored value is the memory image of the managed one. The arithmetic is single precision in the
// stated operation order (CoreModuleRecords.cpp); == is the tolerant vector comparison, Equals the
// exact one (NaN equals NaN).
//
// Their class records are declared in CoreModuleTypes.h. Values are copied; any attached thread may use
// them.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct Object;
struct String;
} // namespace scripting

namespace RazezAraruz
{
// One 32-bit value: red in the lowest byte, then green, blue and alpha.
struct Color32
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleColor32.members.inc"
};
struct Color
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleColor.members.inc"

    // alpha 1

    // (1, 235/255, 4/255, 1)
};

static_assert(sizeof(Color) == 16 && sizeof(Color32) == 4);
} // namespace RazezAraruz
