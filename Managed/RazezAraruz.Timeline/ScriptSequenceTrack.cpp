/*
 * Supplies the behaviour of two track classes that differ from their base and registers both with
 * the scripting runtime. Clip creation on a script track takes the label from the asset's class,
 * while a group track answers the compile and output queries with fixed values. Each class's
 * member table is included twice below, first to define the members and then, inside the
 * registration block, to register them.
 */
#include "Managed/RazezAraruz.Timeline/ScriptSequenceTrack.h"

#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
void ScriptSequenceTrack::OnCreateClipBody(SequenceClip* clip)
{
    // A clip with no asset keeps the display name it already has.
    if (clip->m_Asset != nullptr)
        clip->m_DisplayName =
            scripting::StringNew(scripting::ClassGetName(scripting::ObjectGetClass(clip->m_Asset)));
}

bool GroupSequenceTrack::IsCompilableBody()
{
    return false;
}
scripting::Array* GroupSequenceTrack::OutputsBody()
{
    // SequenceAsset leaves tracks of exactly this class out of its output cache, so this answer
    // serves callers that ask the group directly.
    return Playables::PlayableBinding::get_None();
}

#define SCRIPTING_MEMBERS_DEFINE ScriptSequenceTrack
#include "Managed/RazezAraruz.Timeline/ScriptSequenceTrack.members.inc"
#define SCRIPTING_MEMBERS_DEFINE GroupSequenceTrack
#include "Managed/RazezAraruz.Timeline/GroupSequenceTrack.members.inc"
} // namespace RazezAraruz::Timeline

using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;

SCRIPTING_CLASS(RazezAraruz::Timeline::ScriptSequenceTrack, kTimelineNamespace, "ScriptSequenceTrack",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::SequenceTrackVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ScriptSequenceTrack.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::GroupSequenceTrack, kTimelineNamespace, "GroupSequenceTrack",
                kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    using RazezAraruz::Timeline::ChildTracksAttribute;
    using RazezAraruz::Timeline::ClipKindAttribute;
    using RazezAraruz::Timeline::SequenceTrack;
    using RazezAraruz::Timeline::SequenceTrackVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Attribute<ClipKindAttribute>(SequenceTrack::ManagedClass());
    // Given without arguments: no child type is named, in line with a group that holds tracks of
    // any kind.
    builder.Attribute<ChildTracksAttribute>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/GroupSequenceTrack.members.inc"
}
