#pragma once
// An old-style clip asset that is its own behaviour: CreatePlayable makes a script playable with no
// inputs whose behaviour is a copy of this asset, and every behaviour callback does nothing. New
// assets should pair a PlayableAsset with a PlayableBehaviour instead (kObsoleteMessage; the runtime
// has no obsolete marker, so the text is kept here for tools).
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::Timeline
{
struct LegacyScriptBehaviourAsset : Playables::PlayableAsset
{
    SCRIPTING_OBJECT(LegacyScriptBehaviourAsset, Playables::PlayableAsset)

    static constexpr const char* kObsoleteMessage =
        "For best performance use PlayableAsset and PlayableBehaviour.";

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/LegacyScriptBehaviourAsset.members.inc"
};
} // namespace RazezAraruz::Timeline
