#include "Managed/RazezAraruz.Timeline/ScriptSequenceTrack.h"

#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
void ScriptSequenceTrack::OnCreateClipBody(SequenceClip* clip)
{
    if (clip->m_Asset != nullptr)
        clip->m_DisplayName =
            scripting::StringNew(scripting::ClassGetName(scripting::ObjectGetClass(clip->m_Asset)));
}
} // namespace RazezAraruz::Timeline

using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;

SCRIPTING_CLASS(RazezAraruz::Timeline::ScriptSequenceTrack, kTimelineNamespace, "ScriptSequenceTrack",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::SequenceTrackVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    SCRIPTING_OVERRIDE_AS(SequenceTrackVirtuals, OnCreateClip, OnCreateClipBody, "OnCreateClip");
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
    builder.Attribute<ChildTracksAttribute>();
    SCRIPTING_OVERRIDE_AS(SequenceTrackVirtuals, IsCompilable, IsCompilableBody, "IsCompilable");
    SCRIPTING_OVERRIDE_AS(PlayableAssetVirtuals, Outputs, OutputsBody, "get_outputs");
}
