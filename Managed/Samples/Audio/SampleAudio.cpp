// The audio samples: a script-made clip, a filter, a mixer driven by time and a playable graph into
// a source, through the managed audio module's members only, as scripts would.
#include "Managed/Samples/Audio/SampleAudio.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.AudioModule/AudioMixer.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.AudioModule/AudioPlayables.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableExtensions.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace RA = RazezAraruz;
namespace mp = RazezAraruz::Playables;

namespace
{
// Four independent behaviours make, filter, mix and schedule sound. The tone reader and the
// crusher work on sample buffers and carry a position or held values from one callback to the
// next, so their output does not depend on how the audio is cut into buffers. The mixer driver
// polls the clock and uses two flags to act once per step, while the playable tone wires a graph
// at Start and must destroy it itself. The helpers here format their log lines.
template <class... Arguments>
void Log(const char* format, Arguments... arguments)
{
    RA::Debug::Log(scripting::StringNew(FormatText(format, arguments...).c_str()));
}

std::string TextOf(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

constexpr double kTwoPi = 6.283185307179586;
} // namespace

// ---- ToneReader ----

void ToneReader::Start()
{
    RA::AudioSource* source = get_gameObject()->GetComponent<RA::AudioSource>();
    // The negated tests also reject a length that is not a number. The limit of 60 seconds bounds
    // the frame count computed next.
    if (source == nullptr || !(sampleRate > 0) || !(seconds > 0.0f) || !(seconds <= 60.0f))
        return;
    // Computed in double, then truncated: 44100 Hz for 0.5 s gives 22050 frames.
    const auto frames = static_cast<std::int32_t>(double(sampleRate) * double(seconds));
    auto* reader = static_cast<RA::PCMReaderCallback*>(
        scripting::DelegateNewOf<&ToneReader::OnAudioRead>(RA::PCMReaderCallback::ManagedClass(), this));
    // Reset before Create, so that a read made during creation already starts at sample 0.
    m_Position = 0;
    // One channel, so a frame is one sample and OnAudioRead can count array elements as frames. No
    // position callback is passed, so m_Position changes only through reads.
    RA::AudioClip* clip = RA::AudioClip::Create(scripting::StringNew("ToneReader"), frames, 1, sampleRate,
                                                false, reader, nullptr);
    if (clip == nullptr)
        return;
    source->set_clip(clip);
    source->set_loop(true);
    source->Play();
}

void ToneReader::OnAudioRead(scripting::Array* data)
{
    float* samples = scripting::ArrayData<float>(data);
    const size_t length = scripting::ArrayLength(data);
    for (size_t i = 0; i < length; ++i)
    {
        // Time comes from the running position, which keeps the sine's phase unbroken between
        // buffers: at 44100 Hz, sample 441 is at 0.01 s whichever buffer holds it. The fallback
        // rate of 1 avoids dividing by zero.
        const double t = double(m_Position + std::int32_t(i)) / double(sampleRate > 0 ? sampleRate : 1);
        samples[i] = float(0.4 * std::sin(kTwoPi * double(frequency) * t));
    }
    // Advanced only after the loop, because the loop adds i to the position the buffer began at.
    m_Position += std::int32_t(length);
}

// ---- Crusher ----

void Crusher::OnAudioFilterRead(scripting::Array* data, std::int32_t channels)
{
    if (channels <= 0)
        return;
    float* samples = scripting::ArrayData<float>(data);
    // Samples are interleaved, so the length is divided by the channel count; a trailing partial
    // frame would be left untouched.
    const size_t frames = scripting::ArrayLength(data) / size_t(channels);
    const std::int32_t keep = std::clamp(hold, 1, 64);
    // Number of levels on each side of zero: 8 bits give 128, so 0.3 becomes round(38.4) / 128 =
    // 0.296875. With 1 bit the factor is 1 and samples round to whole numbers.
    const float steps = float(1 << (std::clamp(bits, 1, 16) - 1));
    for (size_t f = 0; f < frames; ++f)
    {
        float* frame = samples + f * size_t(channels);
        // The countdown outlives the call, so a hold can span two buffers. With hold 4, frame 0 is
        // captured and repeated through frame 3, and frame 4 is captured anew.
        if (m_HeldFrames <= 0)
        {
            m_Held0 = std::round(frame[0] * steps) / steps;
            // Mono input fills both held values, so the second is defined even if the channel
            // count later grows during a hold.
            m_Held1 = channels > 1 ? std::round(frame[1] * steps) / steps : m_Held0;
            m_HeldFrames = keep;
        }
        frame[0] = m_Held0;
        if (channels > 1)
            frame[1] = m_Held1;
        // Only the first two channels have held values; further ones are quantized frame by frame.
        for (std::int32_t c = 2; c < channels; ++c)
            frame[c] = std::round(frame[c] * steps) / steps;
        --m_HeldFrames;
    }
}

// ---- MixerDriver ----

void MixerDriver::Update()
{
    // Neither flag is set while the mixer is missing, so overdue steps run on the first Update
    // that finds one.
    if (!RA::Object::op_Implicit(mixer))
        return;
    const float now = RA::Time::get_time();
    if (!m_ValueSet && now >= valueAt)
    {
        // Set before the call, so a refused parameter is logged once and not retried.
        m_ValueSet = true;
        const bool set = mixer->SetFloat(parameter, value);
        // The temporary string from TextOf lives until the end of this statement, which keeps its
        // c_str() valid throughout the call.
        Log("MixerDriver sets %s to %g dB: %s", TextOf(parameter).c_str(), double(value),
            set ? "set" : "refused");
    }
    if (!m_SnapshotSet && now >= snapshotAt)
    {
        // As with the value, an unknown snapshot name uses up the step.
        m_SnapshotSet = true;
        RA::Audio::AudioMixerSnapshot* target = mixer->FindSnapshot(snapshot);
        if (RA::Object::op_Implicit(target))
            target->TransitionTo(transition);
        Log("MixerDriver moves to the snapshot %s over %g s: %s", TextOf(snapshot).c_str(),
            double(transition), RA::Object::op_Implicit(target) ? "moving" : "no such snapshot");
    }
}

// ---- PlayableTone ----

void PlayableTone::Start()
{
    RA::AudioSource* source = get_gameObject()->GetComponent<RA::AudioSource>();
    if (source == nullptr || !RA::Object::op_Implicit(clip))
        return;
    m_Graph = mp::PlayableGraph::Create(scripting::StringNew("PlayableTone"));
    RA::Audio::AudioMixerPlayable mixer = RA::Audio::AudioMixerPlayable::Create(m_Graph, 2, false);
    RA::Audio::AudioClipPlayable first = RA::Audio::AudioClipPlayable::Create(m_Graph, clip, true);
    RA::Audio::AudioClipPlayable second = RA::Audio::AudioClipPlayable::Create(m_Graph, clip, true);
    // Speed applies to this playable alone, so both inputs can share one clip and still drift
    // apart.
    mp::PlayableExtensions::SetSpeed(second, double(secondSpeed));
    m_Graph.Connect(first, 0, mixer, 0);
    m_Graph.Connect(second, 0, mixer, 1);
    // Weights are addressed by mixer input port, so these indices must match the ports used in
    // Connect above.
    mp::PlayableExtensions::SetInputWeight(mixer, 0, 0.7f);
    mp::PlayableExtensions::SetInputWeight(mixer, 1, 0.3f);
    first.Seek(0.0, double(startDelay));
    RA::Audio::AudioPlayableOutput output =
        RA::Audio::AudioPlayableOutput::Create(m_Graph, scripting::StringNew("Tone"), source);
    mp::PlayableOutputExtensions::SetSourcePlayable(output, mixer);
    // Started last, when the inputs, weights, delay and output are all in place.
    m_Graph.Play();
}

void PlayableTone::OnDestroy()
{
    // The graph is invalid when Start returned early, and then there is nothing to destroy.
    if (m_Graph.IsValid())
        m_Graph.Destroy();
}

// The member lists are included twice in this source: here to define the members, and below to
// register them with the runtime.
#define SCRIPTING_MEMBERS_DEFINE ToneReader
#include "Managed/Samples/Audio/ToneReader.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Crusher
#include "Managed/Samples/Audio/Crusher.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MixerDriver
#include "Managed/Samples/Audio/MixerDriver.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PlayableTone
#include "Managed/Samples/Audio/PlayableTone.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::ToneReader, Samples::kSamplesNamespace, "ToneReader", Samples::kSamplesImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Audio/ToneReader.members.inc"
}

SCRIPTING_CLASS(Samples::Crusher, Samples::kSamplesNamespace, "Crusher", Samples::kSamplesImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Audio/Crusher.members.inc"
}

SCRIPTING_CLASS(Samples::MixerDriver, Samples::kSamplesNamespace, "MixerDriver", Samples::kSamplesImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Audio/MixerDriver.members.inc"
}

SCRIPTING_CLASS(Samples::PlayableTone, Samples::kSamplesNamespace, "PlayableTone", Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Audio/PlayableTone.members.inc"
}
