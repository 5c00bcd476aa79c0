#pragma once
// How the timeline's classes mark a stored field that older data kept under another name: the field
// carries FormerlySerializedAs with the older name and then SerializeField, in that order (the order
// reflection lists them in). Used as the further registration of a field row (MEMBER_FIELD_WITH);
// a stored field without a former name takes scripting::AddAttribute<RazezAraruz::SerializeField>.
//
// Threads: registration only (static initialisers).

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/AttributeArguments.h"

namespace RazezAraruz::Timeline
{
inline scripting::FieldRecord& StoredFormerlyAs(scripting::FieldRecord& field, const char* formerName)
{
    return scripting::AddAttribute<SerializeField>(
        scripting::AddAttribute<FormerlySerializedAsAttribute>(field, formerName));
}
} // namespace RazezAraruz::Timeline
