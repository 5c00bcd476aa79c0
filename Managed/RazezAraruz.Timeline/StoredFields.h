#pragma once
// How the timeline's classes mark a stored field that older data kept under another name: the field
// carries FormerlySerializedAs with the older name and then SerializeField, in that order (the order
// reflection lists them in). Used as the further registration of a field row (MEMBER_FIELD_WITH);
// a stored field without a former name takes scripting::AddAttribute<RazezAraruz::SerializeField>.
// A retired stored field (StoredRetired) carries SerializeField and then its ObsoleteAttribute.
//
// Threads: registration only (static initialisers).

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"

namespace RazezAraruz::Timeline
{
// A stored field kept only so that older data can be upgraded: SerializeField, then a retirement
// note (a warning) naming the field that replaced it.
inline scripting::FieldRecord& StoredRetired(scripting::FieldRecord& field, const char* note)
{
    return scripting::AddAttribute<scripting::ObsoleteAttribute>(
        scripting::AddAttribute<SerializeField>(field), note, false);
}
inline scripting::FieldRecord& StoredFormerlyAs(scripting::FieldRecord& field, const char* formerName)
{
    return scripting::AddAttribute<SerializeField>(
        scripting::AddAttribute<FormerlySerializedAsAttribute>(field, formerName));
}
} // namespace RazezAraruz::Timeline
