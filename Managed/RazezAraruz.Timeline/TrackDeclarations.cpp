/*
 * Stores what a track kind declares about itself in four small attribute objects and registers
 * each with the scripting runtime. The shorter constructors for bindings and child tracks fill in
 * a default and pass on to the fullest one, so their fields are written in a single place. The
 * fields themselves come from member lists, which are expanded once for definitions and once more
 * in each registration body.
 */
#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"

#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Timeline
{
void ClipKindAttribute::Construct(scripting::SystemType* clipType)
{
    // Without a flag argument, automatic creation of a clip is on.
    m_ClipType = clipType;
    m_AllowAutoCreate = true;
}

void ClipKindAttribute::ConstructWithFlag(scripting::SystemType* clipType, bool)
{
    m_ClipType = clipType;
    m_AllowAutoCreate = false;
}

void BindingKindAttribute::Construct(scripting::SystemType* bindingType)
{
    // The default is kAllFlags, which is 1, so this equals calling ConstructWithFlags(bindingType,
    // 1).
    ConstructWithFlags(bindingType, kAllFlags);
}

void BindingKindAttribute::ConstructWithFlags(scripting::SystemType* bindingType, std::int32_t flags)
{
    m_BindingType = bindingType;
    m_Flags = flags;
}

void ChildTracksAttribute::Construct()
{
    // A null type stands for no type given, and the depth becomes the largest 32-bit integer,
    // 2147483647, so a plain comparison against the level needs no special case for "unlimited".
    ConstructWithTypeAndLevels(nullptr, kUnlimitedLevels);
}

void ChildTracksAttribute::ConstructWithType(scripting::SystemType* childType)
{
    ConstructWithTypeAndLevels(childType, kUnlimitedLevels);
}

void ChildTracksAttribute::ConstructWithTypeAndLevels(scripting::SystemType* childType, std::int32_t levels)
{
    m_ChildType = childType;
    m_Levels = levels;
}

void TrackTintAttribute::Construct(float r, float g, float b)
{
    // The tint is always opaque: (0.2, 0.4, 0.6) is stored as (0.2, 0.4, 0.6, 1). The components
    // are taken as given, without clamping.
    m_Color = Color{r, g, b, 1.0f};
}
// These expansions must stay inside the namespace, since the macro is given the bare class name.
#define SCRIPTING_MEMBERS_DEFINE ClipKindAttribute
#include "Managed/RazezAraruz.Timeline/ClipKindAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TrackTintAttribute
#include "Managed/RazezAraruz.Timeline/TrackTintAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BindingKindAttribute
#include "Managed/RazezAraruz.Timeline/BindingKindAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ChildTracksAttribute
#include "Managed/RazezAraruz.Timeline/ChildTracksAttribute.members.inc"
} // namespace RazezAraruz::Timeline

using RazezAraruz::Color;
using RazezAraruz::Timeline::ClipKindAttribute;
using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;
using RazezAraruz::Timeline::TrackTintAttribute;

SCRIPTING_CLASS(RazezAraruz::Timeline::ClipKindAttribute, kTimelineNamespace, "ClipKindAttribute",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::ClipKindAttribute;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ClipKindAttribute.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::BindingKindAttribute, kTimelineNamespace, "BindingKindAttribute",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::BindingKindAttribute;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/BindingKindAttribute.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::ChildTracksAttribute, kTimelineNamespace, "ChildTracksAttribute",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::ChildTracksAttribute;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ChildTracksAttribute.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::TrackTintAttribute, kTimelineNamespace, "TrackTintAttribute",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::TrackTintAttribute;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/TrackTintAttribute.members.inc"
}
