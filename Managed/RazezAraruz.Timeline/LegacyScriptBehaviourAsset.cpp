/*
 * Gives neutral answers to everything a clip asset and a script behaviour are asked for, so the
 * one object can fill both roles without affecting the graph. CreatePlayableBody passes the asset
 * itself to the script playable as its behaviour, and the lifecycle and frame callbacks then
 * arrive at the empty bodies below.
 */
#include "Managed/RazezAraruz.Timeline/LegacyScriptBehaviourAsset.h"

#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
// The game object parameter is unnamed because the playable depends on nothing but the graph and
// this asset.
Playables::Playable LegacyScriptBehaviourAsset::CreatePlayableBody(Playables::PlayableGraph graph,
                                                                   GameObject*)
{
    return Playables::ScriptPlayable<LegacyScriptBehaviourAsset>::Create(graph, this, 0);
}
#define SCRIPTING_MEMBERS_DEFINE LegacyScriptBehaviourAsset
#include "Managed/RazezAraruz.Timeline/LegacyScriptBehaviourAsset.members.inc"
// Empty bodies let a playable of this asset go through start, frames and destruction with no
// effect of its own.
void LegacyScriptBehaviourAsset::OnGraphStart(Playables::Playable) {}
void LegacyScriptBehaviourAsset::OnGraphStop(Playables::Playable) {}
void LegacyScriptBehaviourAsset::OnPlayableCreate(Playables::Playable) {}
void LegacyScriptBehaviourAsset::OnPlayableDestroy(Playables::Playable) {}
void LegacyScriptBehaviourAsset::OnBehaviourPlay(Playables::Playable, Playables::FrameData) {}
void LegacyScriptBehaviourAsset::OnBehaviourPause(Playables::Playable, Playables::FrameData) {}
void LegacyScriptBehaviourAsset::PrepareFrame(Playables::Playable, Playables::FrameData) {}
void LegacyScriptBehaviourAsset::ProcessFrame(Playables::Playable, Playables::FrameData, scripting::Object*)
{
}
double LegacyScriptBehaviourAsset::DurationBody()
{
    // The asset has no length of its own to report, so it answers with the binding default.
    return Playables::PlayableBinding::DefaultDuration;
}
scripting::Array* LegacyScriptBehaviourAsset::OutputsBody()
{
    // No output bindings are declared.
    return Playables::PlayableBinding::get_None();
}
} // namespace RazezAraruz::Timeline

SCRIPTING_CLASS(RazezAraruz::Timeline::LegacyScriptBehaviourAsset, RazezAraruz::Timeline::kTimelineNamespace,
                "LegacyScriptBehaviourAsset", RazezAraruz::Timeline::kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/LegacyScriptBehaviourAsset.members.inc"
}
