#include "Managed/RazezAraruz.Timeline/LegacyScriptBehaviourAsset.h"

#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
Playables::Playable LegacyScriptBehaviourAsset::CreatePlayableBody(Playables::PlayableGraph graph,
                                                                   GameObject*)
{
    return Playables::ScriptPlayable<LegacyScriptBehaviourAsset>::Create(graph, this, 0);
}
} // namespace RazezAraruz::Timeline

SCRIPTING_CLASS(RazezAraruz::Timeline::LegacyScriptBehaviourAsset, RazezAraruz::Timeline::kTimelineNamespace,
                "LegacyScriptBehaviourAsset", RazezAraruz::Timeline::kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    SCRIPTING_OVERRIDE_AS(PlayableAssetVirtuals, CreatePlayable, CreatePlayableBody, "CreatePlayable");
    SCRIPTING_OVERRIDE_AS(PlayableAssetVirtuals, Duration, DurationBody, "get_duration");
    SCRIPTING_OVERRIDE_AS(PlayableAssetVirtuals, Outputs, OutputsBody, "get_outputs");
    const std::uint16_t callback = scripting::kMethodPublic | scripting::kMethodVirtual;
    SCRIPTING_METHOD(OnGraphStart, callback);
    SCRIPTING_METHOD(OnGraphStop, callback);
    SCRIPTING_METHOD(OnPlayableCreate, callback);
    SCRIPTING_METHOD(OnPlayableDestroy, callback);
    SCRIPTING_METHOD(OnBehaviourPlay, callback);
    SCRIPTING_METHOD(OnBehaviourPause, callback);
    SCRIPTING_METHOD(PrepareFrame, callback);
    SCRIPTING_METHOD(ProcessFrame, callback);
}
