#pragma once
// The recorder's inspector attribute on an integer setting (frame rate, quality, length): the least
// value the inspector lets the field take. It only describes the field; nothing clamps at run time.
//
// Threads: any; attribute objects do not change after construction.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct MinAttribute : RazezAraruz::PropertyAttribute
{
    SCRIPTING_OBJECT(MinAttribute, RazezAraruz::PropertyAttribute)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/MinAttribute.members.inc"
};
} // namespace Game
