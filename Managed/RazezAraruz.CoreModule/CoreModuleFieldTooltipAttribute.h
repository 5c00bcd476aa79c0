#pragma once
// RazezAraruz.FieldTooltipAttribute: the text the authoring tool shows over a field. The player only
// builds it when a field's attributes are asked for; the framework's controls carry it on the fields
// whose meaning they explain.

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct FieldTooltipAttribute : PropertyAttribute
{
    SCRIPTING_OBJECT(FieldTooltipAttribute, PropertyAttribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.members.inc"
};
} // namespace RazezAraruz
