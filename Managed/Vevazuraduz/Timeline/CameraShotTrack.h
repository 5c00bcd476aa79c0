#pragma once
// Camera shots on a timeline. A CameraShotTrack holds CameraShotClips, each naming one virtual camera
// through an exposed reference (so a clip stored in an asset can name a camera in a scene). While the
// timeline plays, the track's CameraShotMixer finds the one or two clips that carry weight and hands
// their cameras and the cross-fade weight to the brain bound to the track, as an override of the
// brain's own choice; the override is released when the mixer playable is destroyed.
//
// The mixer's rules: of two active clips, the one that started later is B and its weight the
// override's (equal local times: the longer clip is B); one clip fading in (its first half) or at full
// weight is B, one fading out is A with weight 1 − w; no clip gives an override naming no camera.
// Outside playback (evaluation or scrubbing) the time step is the unscaled frame time, and −1 (no
// damping) for the first evaluation and after a pause longer than the maximum time step when the
// engine is not playing.
//
// Failure: a clip of another asset type on the track raises InvalidCastException in the mixer's
// creation; player data that is neither a game object nor a brain raises it in frame processing. A
// clip whose camera does not resolve, or was destroyed, is never active.
//
// Threads: main thread (inside the playable graph's evaluation).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"

namespace Vevazuraduz
{
struct CameraShotBehaviour : RazezAraruz::Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(CameraShotBehaviour, RazezAraruz::Playables::PlayableBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Timeline/CameraShotBehaviour.members.inc"
};

struct CameraShotClip : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(CameraShotClip, RazezAraruz::Playables::PlayableAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Timeline/CameraShotClip.members.inc"
};

// One weighted clip found in a frame.
struct ClipInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Timeline/ClipInfo.members.inc"
};

struct CameraShotMixer : RazezAraruz::Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(CameraShotMixer, RazezAraruz::Playables::PlayableBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Timeline/CameraShotMixer.members.inc"
};

struct CameraShotTrack : RazezAraruz::Timeline::SequenceTrack
{
    SCRIPTING_OBJECT(CameraShotTrack, RazezAraruz::Timeline::SequenceTrack)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Timeline/CameraShotTrack.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::ClipInfo)
