#pragma once
// Field builders for stored fields shown in the inspector: a field that opens a titled section
// (the section header, then the field's help text), a ranged field with its help text, a field
// after a gap of inspector space with its help text, and a field read under its former stored
// name as well, with its help text (and its range, when it has one).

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
inline scripting::FieldRecord& RangeTooltipField(scripting::FieldRecord& field, float min, float max,
                                                 const char* help)
{
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(field, min, max);
    return scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(field, help);
}
inline scripting::FieldRecord& SpacedTooltipField(scripting::FieldRecord& field, float height,
                                                  const char* help)
{
    scripting::AddAttribute<RazezAraruz::FieldSpacingAttribute>(field, height);
    return scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(field, help);
}
inline scripting::FieldRecord& FormerlyNamedRangeTooltipField(scripting::FieldRecord& field,
                                                              const char* formerName, float min, float max,
                                                              const char* help)
{
    scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, formerName);
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(field, min, max);
    return scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(field, help);
}
inline scripting::FieldRecord& FormerlyNamedTooltipField(scripting::FieldRecord& field,
                                                         const char* formerName, const char* help)
{
    scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, formerName);
    return scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(field, help);
}
} // namespace Vevazuraduz
