#pragma once
// How the interface classes mark a stored field that older data kept under another name: the field
// is serialized (SerializeField) and then carries FormerlySerializedAs with the older name, in that
// order. Used as the further registration of a field row (MEMBER_FIELD_WITH).

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/AttributeArguments.h"

namespace RazezAraruz
{
inline scripting::FieldRecord& SerializedFormerlyAs(scripting::FieldRecord& field, const char* formerName)
{
    return scripting::AddAttribute<FormerlySerializedAsAttribute>(
        scripting::AddAttribute<SerializeField>(field), formerName);
}
} // namespace RazezAraruz
