#pragma once
// The animation track: clips of AnimationClipAsset (each one animation clip, behind an offset playable
// when it is placed or moves its root) mixed per layer and driving an Animator. A track without clips
// but with its own recorded clip plays that clip over the whole sequence (open-clip mode). Child
// animation tracks are override layers: the root track compiles itself and its compilable children
// into one layer mixer (each layer optionally masked) behind a motion-to-delta playable. Sub-tracks are
// compiled only by their root.
//
// The open clip's extrapolation modes and time offset and the match-target fields are stored, not
// used here.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::Timeline
{
struct MatchFieldMask
{
    static constexpr std::int32_t kAll = 63;
    static constexpr std::int32_t kNone = 0;
    static constexpr std::int32_t kPosition = 7;
    static constexpr std::int32_t kRotation = 56;
};

struct AnimationClipAsset : Playables::PlayableAsset
{
    SCRIPTING_OBJECT(AnimationClipAsset, Playables::PlayableAsset)

    static constexpr std::int32_t kCurrentVersion = 1;
    static constexpr const char* kNamePrefix = "Clip of ";

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/AnimationClipAsset.members.inc"
};

struct AnimationSequenceTrack : SequenceTrack
{
    SCRIPTING_OBJECT(AnimationSequenceTrack, SequenceTrack)

    Quaternion get_rotation() { return Quaternion::Euler(m_RotationEuler); }
    void set_rotation(Quaternion value) { m_RotationEuler = value.get_eulerAngles(); }
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/AnimationSequenceTrack.members.inc"
    // A clip playing the animation clip (null for a null clip); a legacy clip raises.
    SequenceClip* CreateClip(AnimationClip* clip);
    // Gives a new clip its animation clip: the asset's clip and name, the clip's duration and label.
    static void AssignAnimationClip(SequenceClip* clip, AnimationClip* animation);

    // Not muted, with clips or a non-empty recorded clip.
    bool IsOwnCompilable();

private:
    Playables::Playable CompileClipLayer(Playables::PlayableGraph graph, AnimationSequenceTrack* layer,
                                         GameObject* owner, IntervalIndex* index);
    Playables::Playable OpenClipPlayable(Playables::PlayableGraph graph, IntervalIndex* index);
    Playables::Playable ApplyTrackOffset(Playables::PlayableGraph graph, Playables::Playable source);
};
} // namespace RazezAraruz::Timeline
