#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"

#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Timeline
{
void ClipKindAttribute::Construct(scripting::SystemType* clipType)
{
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
    ConstructWithFlags(bindingType, kAllFlags);
}

void BindingKindAttribute::ConstructWithFlags(scripting::SystemType* bindingType, std::int32_t flags)
{
    m_BindingType = bindingType;
    m_Flags = flags;
}

void ChildTracksAttribute::Construct()
{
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
    m_Color = Color{r, g, b, 1.0f};
}
#define SCRIPTING_MEMBERS_DEFINE ClipKindAttribute
#include "Managed/RazezAraruz.Timeline/ClipKindAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TrackTintAttribute
#include "Managed/RazezAraruz.Timeline/TrackTintAttribute.members.inc"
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
    builder.Constructor<&ClipKindAttribute::Construct>();
    builder.Constructor<&ClipKindAttribute::ConstructWithFlag>();
}

SCRIPTING_CLASS(RazezAraruz::Timeline::BindingKindAttribute, kTimelineNamespace, "BindingKindAttribute",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::BindingKindAttribute;
    SCRIPTING_FIELD(m_BindingType, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Flags, scripting::kFieldPrivate);
    builder.Constructor<&BindingKindAttribute::Construct>();
    builder.Constructor<&BindingKindAttribute::ConstructWithFlags>();
}

SCRIPTING_CLASS(RazezAraruz::Timeline::ChildTracksAttribute, kTimelineNamespace, "ChildTracksAttribute",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::ChildTracksAttribute;
    SCRIPTING_FIELD(m_ChildType, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Levels, scripting::kFieldPrivate);
    builder.Constructor<&ChildTracksAttribute::Construct>();
    builder.Constructor<&ChildTracksAttribute::ConstructWithType>();
    builder.Constructor<&ChildTracksAttribute::ConstructWithTypeAndLevels>();
}

SCRIPTING_CLASS(RazezAraruz::Timeline::TrackTintAttribute, kTimelineNamespace, "TrackTintAttribute",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::TrackTintAttribute;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/TrackTintAttribute.members.inc"
    builder.Constructor<&TrackTintAttribute::Construct>();
}
