/*
 * Turns the audio clips of a track into inputs of one audio mixer and schedules them. CreateClip
 * fills a new sequence clip from an AudioClip. When the graph is built, OnCreatePlayableGraphBody
 * asks the asset of a clip for its playable, adds a preroll item to the interval index and
 * connects the playable to the mixer input with the clip's number. AudioClipAsset supplies the
 * length, the features and the playable, and both types report one audio output.
 */
#include "Managed/RazezAraruz.Timeline/AudioSequenceTrack.h"

#include <cmath>

#include "Managed/RazezAraruz.AudioModule/AudioPlayables.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
using Playables::Playable;
using Playables::PlayableBinding;
using Playables::PlayableGraph;

namespace
{
// The key becomes the binding's source object, and its name the stream name; a destroyed or null
// key gives a null name.
scripting::Array* OneAudioBinding(RazezAraruz::Object* key)
{
    scripting::Array* outputs =
        scripting::ArrayNew(scripting::ManagedClassOf<PlayableBinding>::Get(), 1, nullptr);
    scripting::ArrayData<PlayableBinding>(outputs)[0] = Audio::AudioPlayableBinding::Create(
        RazezAraruz::Object::IsAlive(key) ? key->get_name() : nullptr, key);
    return outputs;
}
} // namespace

// The base part is constructed first; the buffering time then starts at 0.1 seconds instead of
// zero.
void AudioClipAsset::Construct()
{
    ScriptableObject::Construct();
    m_BufferingTime = kDefaultBufferingTime;
}

// Counts samples rather than asking for the clip's float length: 96000 samples at 48000 Hz give
// exactly 2.0 seconds. Without a live clip or a positive frequency the default duration is used,
// which also avoids a division by zero.
double AudioClipAsset::DurationBody()
{
    if (!RazezAraruz::Object::op_Implicit(m_Clip))
        return PlayableBinding::DefaultDuration;
    const std::int32_t frequency = m_Clip->get_frequency();
    if (frequency <= 0)
        return PlayableBinding::DefaultDuration;
    return static_cast<double>(m_Clip->get_samples()) / static_cast<double>(frequency);
}

// The features are bit flags; looping is offered only while the asset itself loops.
ClipFeatures AudioClipAsset::FeaturesBody()
{
    std::int32_t features = static_cast<std::int32_t>(ClipFeatures::ClipIn) |
                            static_cast<std::int32_t>(ClipFeatures::SpeedMultiplier) |
                            static_cast<std::int32_t>(ClipFeatures::Blending);
    if (m_Loop)
        features |= static_cast<std::int32_t>(ClipFeatures::Looping);
    return static_cast<ClipFeatures>(features);
}

// Without a clip the result is the null playable, which the track recognises as invalid and leaves
// unconnected.
Playable AudioClipAsset::CreatePlayableBody(PlayableGraph graph, GameObject*)
{
    if (m_Clip == nullptr)
        return Playable::Null;
    return Playable{Audio::AudioClipPlayable::Create(graph, m_Clip, m_Loop).GetHandle()};
}

scripting::Array* AudioClipAsset::OutputsBody()
{
    return OneAudioBinding(this);
}

// Returns null when there is no audio clip or no default clip could be made. An asset of another
// kind keeps its own content, but the sequence clip still takes the audio clip's length and name.
SequenceClip* AudioSequenceTrack::CreateClip(AudioClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    SequenceClip* made = CreateDefaultClip();
    if (made == nullptr)
        return nullptr;
    if (auto* asset = static_cast<AudioClipAsset*>(
            scripting::ObjectIsInstance(made->m_Asset, AudioClipAsset::ManagedClass())))
        asset->set_clip(clip);
    made->set_duration(static_cast<double>(clip->get_length()));
    made->m_DisplayName = RazezAraruz::Object::IsAlive(clip) ? clip->get_name() : nullptr;
    return made;
}

// The mixer gets one input per clip, counting those skipped below, so input i belongs to clip i.
// With three clips and an empty second one, inputs 0 and 2 are connected and input 1 stays free.
Playable AudioSequenceTrack::OnCreatePlayableGraphBody(PlayableGraph graph, GameObject* owner,
                                                       IntervalIndex* index)
{
    scripting::Array* clips = GetClips();
    const auto count = static_cast<std::int32_t>(scripting::ArrayLength(clips));
    Playable mixer{Audio::AudioMixerPlayable::Create(graph, count, false).GetHandle()};
    for (std::int32_t i = 0; i < count; ++i)
    {
        SequenceClip* clip = scripting::ArrayData<SequenceClip*>(clips)[i];
        if (clip == nullptr || !RazezAraruz::Object::op_Implicit(clip->m_Asset))
            continue;
        auto* audio = static_cast<AudioClipAsset*>(
            scripting::ObjectIsInstance(clip->m_Asset, AudioClipAsset::ManagedClass()));
        // Assets that are not audio assets have no buffering time of their own and get the
        // default.
        const double buffering = static_cast<double>(
            audio != nullptr ? audio->get_bufferingTime() : AudioClipAsset::kDefaultBufferingTime);
        Playable playable = clip->m_Asset->CreatePlayable(graph, owner);
        if (!playable.GetHandle().IsValid())
            continue;
        // Reached only with a valid playable, so the index holds no item for a skipped clip.
        index->Add(PrerollClipItem::New(clip, playable, mixer, buffering, kFinishTail));
        graph.Connect(playable, 0, mixer, i);
        playable.GetHandle().SetSpeed(clip->get_timeScale());
        // The extrapolated duration is used, not the plain one, so the playable lasts as long as
        // the clip's whole extent.
        playable.GetHandle().SetDuration(clip->get_extrapolatedDuration());
        mixer.GetHandle().SetInputWeightFromIndex(i, 1.0f);
    }
    return mixer;
}

// The track itself is the key, so the binding belongs to the track and not to its clips.
scripting::Array* AudioSequenceTrack::OutputsBody()
{
    return OneAudioBinding(this);
}
#define SCRIPTING_MEMBERS_DEFINE AudioClipAsset
#include "Managed/RazezAraruz.Timeline/AudioClipAsset.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AudioSequenceTrack
#include "Managed/RazezAraruz.Timeline/AudioSequenceTrack.members.inc"
} // namespace RazezAraruz::Timeline

using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;

SCRIPTING_CLASS(RazezAraruz::Timeline::AudioClipAsset, kTimelineNamespace, "AudioClipAsset",
                kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    using RazezAraruz::Timeline::AudioClipAsset;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Implements<RazezAraruz::Timeline::IClipFeatureSource>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/AudioClipAsset.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::AudioSequenceTrack, kTimelineNamespace, "AudioSequenceTrack",
                kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    using RazezAraruz::Timeline::AudioClipAsset;
    using RazezAraruz::Timeline::AudioSequenceTrack;
    using RazezAraruz::Timeline::BindingKindAttribute;
    using RazezAraruz::Timeline::ClipKindAttribute;
    using RazezAraruz::Timeline::SequenceTrackVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    // These attributes tie the track to the asset kind of its clips and to the AudioSource it is
    // bound to.
    builder.Attribute<ClipKindAttribute>(AudioClipAsset::ManagedClass(), false);
    builder.Attribute<BindingKindAttribute>(RazezAraruz::AudioSource::ManagedClass());
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/AudioSequenceTrack.members.inc"
}
