#pragma once
// The director samples of "Samples.dll": Samples.BobAsset, a playable asset whose graph is a clip
// playable of its clip feeding an animation output keyed by the asset itself (so a director binds the
// output to the animator its binding names), with the clip's length as its duration; and
// Samples.DirectorListener (a MonoBehaviour beside a PlayableDirector), which logs the director's
// played and stopped events and, in the first LateUpdate at or past kListenerProbeTime of director
// time, sets the director to that time, evaluates it and logs the y of its `tile` as the graph posed it.
//
// A director that plays at load has started before the listener's script wakes, so the listener
// reports a graph it finds already playing at Start as played (once).
//
// Linking: an OBJECT library over the animation and director modules (ManagedDirectorSamples).
//
// Threads: the callbacks run on the main thread.

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kBobAssetClassName = "BobAsset";
inline constexpr const char* kDirectorListenerClassName = "DirectorListener";
// The output's name.
inline constexpr const char* kBobOutputName = "Bounce";

inline constexpr double kListenerProbeTime = 0.5;
inline constexpr const char* kListenerPlayedFormat = "DirectorListener played '%s'";
inline constexpr const char* kListenerTimeFormat = "DirectorListener time %.2f Tile y %.6f";
inline constexpr const char* kListenerStoppedText = "DirectorListener stopped";

struct BobAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(BobAsset, RazezAraruz::Playables::PlayableAsset)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Director/BobAsset.members.inc"
};

struct DirectorListener : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(DirectorListener, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Director/DirectorListener.members.inc"
};
} // namespace Samples
