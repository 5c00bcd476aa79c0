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

    // The one-argument form lets a new track make a clip of the kind; the two-argument form records
    // the type only and leaves auto-create off, whatever the flag says.
    void Construct(scripting::SystemType* clipType);
    void ConstructWithFlag(scripting::SystemType* clipType, bool allowAutoCreate);
};

struct BindingKindAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(BindingKindAttribute, scripting::Attribute)
    static constexpr std::int32_t kAllFlags = 1;
    scripting::SystemType* m_BindingType;
    std::int32_t m_Flags;

    void Construct(scripting::SystemType* bindingType);
    void ConstructWithFlags(scripting::SystemType* bindingType, std::int32_t flags);
};

struct ChildTracksAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(ChildTracksAttribute, scripting::Attribute)
    static constexpr std::int32_t kUnlimitedLevels = std::numeric_limits<std::int32_t>::max();
    scripting::SystemType* m_ChildType; // null: any track kind
    std::int32_t m_Levels;

    void Construct();
    void ConstructWithType(scripting::SystemType* childType);
    void ConstructWithTypeAndLevels(scripting::SystemType* childType, std::int32_t levels);
};

struct TrackTintAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(TrackTintAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/TrackTintAttribute.members.inc"

    // Opaque: alpha 1.
    void Construct(float r, float g, float b);
};
} // namespace RazezAraruz::Timeline
