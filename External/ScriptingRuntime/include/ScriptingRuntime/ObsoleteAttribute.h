#pragma once

// System.ObsoleteAttribute: marks a type, member or enumeration value as retired, with the note a
// reader is shown and whether using it is an error (false: a warning). Constructors (), (message)
// and (message, error); get_Message (null when none was given) and get_IsError.

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct ObsoleteAttribute : Attribute
{
    SCRIPTING_OBJECT(ObsoleteAttribute, Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/ObsoleteAttribute.members.inc"
};
} // namespace scripting
