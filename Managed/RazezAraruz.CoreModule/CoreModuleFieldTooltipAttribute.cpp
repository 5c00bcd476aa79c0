// The field tooltip attribute's body and registration.

#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// Runs the base constructor, then stores the text reference. One member list is included once to
// define the attribute's members and again to register them.
void FieldTooltipAttribute::Construct(scripting::String* text)
{
    PropertyAttribute::Construct();
    // The reference is stored as it comes, so a null text leaves a null tooltip.
    tooltip = text;
}

#define SCRIPTING_MEMBERS_DEFINE FieldTooltipAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.members.inc"
} // namespace RazezAraruz

using RazezAraruz::FieldTooltipAttribute;

SCRIPTING_CLASS(FieldTooltipAttribute, "RazezAraruz", "FieldTooltipAttribute",
                RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.members.inc"
}
