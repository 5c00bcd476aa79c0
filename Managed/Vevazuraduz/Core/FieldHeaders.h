#pragma once
// A stored field that opens a titled section of the inspector: the section header, then the field's
// help text.

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "ScriptingRuntime/AttributeArguments.h"

namespace Vevazuraduz
{
inline scripting::FieldRecord& HeaderTooltipField(scripting::FieldRecord& field, const char* header,
                                                  const char* help)
{
    scripting::AddAttribute<RazezAraruz::FieldHeaderAttribute>(field, header);
    return scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(field, help);
}
} // namespace Vevazuraduz
