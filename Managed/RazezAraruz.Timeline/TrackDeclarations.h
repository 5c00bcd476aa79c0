#pragma once
// The attributes with which a track kind declares what it holds: the clip kind it accepts (and
// whether a new track makes one automatically), what it binds to, which child tracks it allows and
// how deep, and the tint tools draw it with. They are read through the class records' attribute
// lookup; the constructors here are the ones the declarations name.
//
// Threads: any (the attributes are immutable once constructed).

#include <cstdint>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::Timeline
{
struct ClipKindAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(ClipKindAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ClipKindAttribute.members.inc"
};

struct BindingKindAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(BindingKindAttribute, scripting::Attribute)
    static constexpr std::int32_t kAllFlags = 1;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/BindingKindAttribute.members.inc"
};

struct ChildTracksAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(ChildTracksAttribute, scripting::Attribute)
    static constexpr std::int32_t kUnlimitedLevels = std::numeric_limits<std::int32_t>::max();
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ChildTracksAttribute.members.inc"
};

struct TrackTintAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(TrackTintAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/TrackTintAttribute.members.inc"
};
} // namespace RazezAraruz::Timeline
