#pragma once
// The audio track: clips of AudioClipAsset mixed in an audio mixer playable and bound to an
// AudioSource. Audio clips are scheduled ahead: each clip's runtime item becomes active its buffering
// time before the clip start and seeks its playable once, so the sound starts at the clip start.
// Audio assets never offer extrapolation, so the track leaves their extrapolation times alone.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::Timeline
{
struct AudioClipAsset : Playables::PlayableAsset
{
    SCRIPTING_OBJECT(AudioClipAsset, Playables::PlayableAsset)

    static constexpr float kDefaultBufferingTime = 0.1f;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/AudioClipAsset.members.inc"

    AudioClip* get_clip()
    {
        return m_Clip;
    }
    void set_clip(AudioClip* clip)
    {
        m_Clip = clip;
    }
    float get_bufferingTime()
    {
        return m_BufferingTime;
    }
    void set_bufferingTime(float value)
    {
        m_BufferingTime = value;
    }
    void set_loop(bool value)
    {
        m_Loop = value;
    }
};

struct AudioSequenceTrack : SequenceTrack
{
    SCRIPTING_OBJECT(AudioSequenceTrack, SequenceTrack)

    static constexpr double kFinishTail = 0.1;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/AudioSequenceTrack.members.inc"
};
} // namespace RazezAraruz::Timeline
