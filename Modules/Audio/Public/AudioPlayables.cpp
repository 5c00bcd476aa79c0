/*
 * Turns a graph of audio playables into channels, channel groups and mixer units of the sound kit.
 * While a graph is evaluated, PrepareFrame and OnPrepareFrame just take notes; the stage callback
 * then reaches ApplySoundKit, which walks the tree from the output's source, parents before
 * inputs, and gives nodes their group, play state and weight. Clip nodes turn a play state into a
 * scheduled start, an end or a scrub snippet. Groups, units and channels die with the kit that
 * made them, so their holders store the kit's close count and drop them when it has moved on. Live
 * outputs form one global list.
 */
#include "Modules/Audio/Public/AudioPlayables.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "SoundKit/SoundKit.h"

namespace
{
// The live audio outputs, in the order they were made (linked through the outputs themselves).
AudioPlayableOutput* g_FirstOutput = nullptr;
AudioPlayableOutput* g_LastOutput = nullptr;

constexpr const char* kAudioModuleAssembly = "RazezAraruz.AudioModule.dll";
constexpr const char* kPlayableFile = "Modules/Audio/Public/Director/AudioPlayable";
constexpr const char* kClipPlayableFile = "Modules/Audio/Public/Director/AudioClipPlayable";
constexpr const char* kMixerPlayableFile = "Modules/Audio/Public/Director/AudioMixerPlayable";
constexpr const char* kOutputFile = "Modules/Audio/Public/Director/AudioPlayableOutput";
// The least time between an evaluation and the start it schedules, in output samples: the kit mixes
// ahead by about this much, so a channel started sooner would begin late and drift off the playhead.
constexpr double kMinimumStartSamples = 2048.0;
// The farthest a start or end is scheduled from the clock, in samples (about 3000 years at 48 kHz).
constexpr double kMaxClockOffset = 4.0e15;

// The pitch a playback speed plays at: a speed that is not a finite number plays at 1, a negative one
// holds still (the kit plays forwards only).
float SafePitch(float speed)
{
    if (!std::isfinite(speed))
        return 1.0f;
    return std::clamp(speed, 0.0f, 1.0e6f);
}

// A weight that is not a finite number silences.
float SafeWeight(float weight)
{
    return std::isfinite(weight) ? weight : 0.0f;
}

ScriptingClassPtr AudioClass(const char* name)
{
    return FindManagedClassSilent(kAudioModuleAssembly, "RazezAraruz.Audio", name);
}

// Logs a failed kit call and tells the caller whether it worked. The call has already run; the
// call argument is just its text.
bool Report(SoundKit::Result result, const char* file, int line, const char* call)
{
    if (result == SoundKit::Result::Ok)
        return true;
    ErrorStringObject(0, "%s(%d) : Error executing %s (%s)", file, line, call, SoundKit::ResultText(result));
    return false;
}

// The manager's kit system while the kit runs (a closed kit keeps its system object, not its sound
// manager).
SoundKit::System* LiveSystem(AudioManager* manager)
{
    return manager != nullptr && manager->GetSoundManager() != nullptr ? manager->GetSoundKitSystem() : nullptr;
}

SoundKit::System* LiveSystem()
{
    return LiveSystem(GetAudioManagerPtr());
}

// setDelay takes a 64-bit clock as two 32-bit halves: 4294967301 (2^32 + 5) splits into a high
// word of 1 and a low word of 5.
unsigned HiWord(uint64_t value)
{
    return unsigned(value >> 32);
}

unsigned LoWord(uint64_t value)
{
    return unsigned(value & 0xffffffffu);
}

int32_t ConnectedInputCount(const Playable& node)
{
    int32_t count = 0;
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (node.GetInput(i) != nullptr)
            ++count;
    return count;
}

AudioPlayable* AsAudioPlayable(Playable* node)
{
    if (node == nullptr || node->GetOutputKind() != PlayableOutputKind::kAudio)
        return nullptr;
    return dynamic_cast<AudioPlayable*>(node);
}
} // namespace

// ---- AudioPlayable ----

SoundKit::ChannelGroup* AudioPlayable::GetChannelGroup() const
{
    // A group made under a kit that has closed since is gone with it.
    if (m_GroupKitCloseCount != AudioManager::GetKitCloseCount() || LiveSystem() == nullptr)
        return nullptr;
    return m_ChannelGroup;
}

// Overwrites the old group without releasing it, so a caller that replaces an owned group must
// have taken it first, as ApplySoundKit does with its discard list. The close count ties the group
// to the kit running now.
void AudioPlayable::SetGroup(SoundKit::ChannelGroup* group, bool owned)
{
    m_ChannelGroup = group;
    m_OwnsGroup = owned && group != nullptr;
    m_GroupKitCloseCount = AudioManager::GetKitCloseCount();
}

void AudioPlayable::ReleaseOwnedGroup()
{
    if (SoundKit::ChannelGroup* group = GetChannelGroup(); group != nullptr && m_OwnsGroup)
        Report(group->release(), kPlayableFile, __LINE__, "m_ChannelGroup->release()");
    m_ChannelGroup = nullptr;
    m_OwnsGroup = false;
}

void AudioPlayable::OnDestroy()
{
    ReleaseOwnedGroup();
    Playable::OnDestroy();
}

// ---- AudioClipPlayable ----

AudioClipPlayable::~AudioClipPlayable()
{
    StopChannel();
    if (m_ReleasedChannel.IsValid())
        m_ReleasedChannel->Stop();
}

ScriptingClassPtr AudioClipPlayable::GetScriptClass() const
{
    return AudioClass("AudioClipPlayable");
}

void AudioClipPlayable::PrepareFrame(PlayableVisit& visit)
{
    Playable::PrepareFrame(visit);
    // A changed speed is just flagged; ApplyPlayState then alters the pitch of the running channel
    // instead of restarting it.
    if (visit.frame != nullptr && std::fabs(m_PlaySpeed - visit.frame->effectiveSpeed) > 1e-6f)
    {
        m_PlaySpeed = visit.frame->effectiveSpeed;
        m_SpeedChanged = true;
    }
    AudioClip* clip = GetClip();
    const bool withinClip = clip != nullptr && (m_Looped || GetTime() < double(clip->GetLengthSeconds()));
    // Judged at the start of the frame, as m_ChannelTime moves on afterwards. With a listed start
    // delay of 1 and a pause delay of 3, a channel time of 1.5 counts as playing, 0.5 and 3 do
    // not. A pause delay of zero or less means no end.
    m_ChannelPlaying = withinClip && m_ChannelTime >= m_ListedStartDelay &&
                       (m_ListedPauseDelay <= 0.0 || m_ChannelTime < m_ListedPauseDelay);
    m_ChannelTime += visit.remainingDelta;
}

void AudioClipPlayable::OnEffectivePlayStateChanged(PlayState state)
{
    Playable::OnEffectivePlayStateChanged(state);
    if (state != PlayState::kPlaying)
    {
        m_ChannelPlaying = false;
        // A graph that stops is not evaluated again: its channel ends now.
        if (GetGraph() != nullptr && !GetGraph()->GetPlayingFlag())
        {
            StopChannel();
            m_AppliedPlayState = PlayState::kPaused;
        }
    }
}

void AudioClipPlayable::SetTime(double time)
{
    // Makes the next ApplyPlayState restart a playing channel at the new position; a running
    // channel would otherwise play on from the old one.
    m_SeekPending = true;
    Playable::SetTime(time);
}

void AudioClipPlayable::AdvanceTime(double delta)
{
    // With this flag set, the delays neither count down nor shorten the step.
    if ((GetFlags() & kPlayableTimeSet) != 0)
    {
        Playable::AdvanceTime(delta);
        return;
    }
    // Both delays count down from the same moment, so the pause cuts the step before the start
    // delay takes its share. With a start delay of 0.3, a pause delay of 0.5 and a step of 1, the
    // step is cut to 0.5, loses 0.3, and the clip moves 0.2 before it pauses.
    bool pause = false;
    if (m_PauseDelay > 0.0)
    {
        if (m_PauseDelay - delta <= 0.0)
        {
            delta = m_PauseDelay;
            m_PauseDelay = 0.0;
            pause = true;
        }
        else
            m_PauseDelay -= delta;
    }
    if (m_StartDelay > 0.0)
    {
        if (m_StartDelay - delta < 0.0)
        {
            delta -= m_StartDelay;
            m_StartDelay = 0.0;
        }
        else
        {
            m_StartDelay -= delta;
            delta = 0.0;
        }
    }
    Playable::AdvanceTime(delta);
    if (pause)
        Pause();
}

void AudioClipPlayable::OnDestroy()
{
    StopChannel();
    if (m_ReleasedChannel.IsValid())
        m_ReleasedChannel->Stop();
    m_ReleasedChannel = SoundChannel();
    m_AppliedPlayState = PlayState::kPaused;
    AudioPlayable::OnDestroy();
}

bool AudioClipPlayable::SetInputConnection(Playable*, int32_t, int32_t)
{
    return false;
}

void AudioClipPlayable::SetClip(AudioClip* clip)
{
    StopChannel();
    m_Clip = clip;
    m_ClipDuration = 0.0;
    if (clip != nullptr && clip->GetFrequency() > 0)
        m_ClipDuration = double(clip->GetSampleCount()) / double(clip->GetFrequency());
}

void AudioClipPlayable::SetLooped(bool looped)
{
    m_Looped = looped;
    if (m_Channel.IsValid())
        Report(m_Channel->SetLoop(looped), kClipPlayableFile, __LINE__, "m_Channel->SetLoop(m_Looped)");
}

// Compared with what is left of the delay, since AdvanceTime counts it down, and a difference
// makes ApplyPlayState start a playing channel afresh. The listed copy keeps the full value for
// PrepareFrame, whose m_ChannelTime begins again here.
void AudioClipPlayable::SetStartDelay(double seconds)
{
    if (seconds != m_StartDelay)
        m_DelaysChanged = true;
    m_StartDelay = seconds;
    m_ListedStartDelay = seconds;
    m_ChannelTime = 0.0;
}

void AudioClipPlayable::SetPauseDelay(double seconds)
{
    if (seconds != m_PauseDelay)
        m_DelaysChanged = true;
    m_PauseDelay = seconds;
    m_ListedPauseDelay = seconds;
}

bool AudioClipPlayable::IsKitChannelPlaying() const
{
    bool playing = false;
    return m_Channel.IsValid() && m_Channel->isPlaying(&playing) == SoundKit::Result::Ok && playing;
}

void AudioClipPlayable::StopChannel()
{
    if (m_Channel.IsValid())
        m_Channel->Stop();
    m_Channel = SoundChannel();
}

// Replaces the channel with one scheduled on the kit's clock. Position, pitch, group, loop and
// delays are all set before the pause is lifted at the end, so the kit has them before the channel
// may sound. A missing clip, a zero rate or a position that cannot be played leaves no channel.
void AudioClipPlayable::StartChannel(uint64_t dspClock, uint32_t sampleRate)
{
    StopChannel();
    AudioClip* clip = GetClip();
    if (clip == nullptr || sampleRate == 0)
        return;
    double startDelay = m_StartDelay;
    double pauseDelay = m_PauseDelay;
    const float speed = SafePitch(m_PlaySpeed);
    const bool scaled = speed > 1e-5f && std::fabs(speed - 1.0f) > 1e-6f;
    if (scaled)
    {
        // Delays are in clip time while the kit's clock runs in real time: at speed 2 a delay of 1
        // second passes in 0.5. Near speed 0 they stay as they are, as dividing would blow them
        // up.
        startDelay /= speed;
        pauseDelay /= speed;
    }
    const int32_t frequency = clip->GetFrequency();
    const int64_t sampleCount = clip->GetSampleCount();
    if (frequency <= 0)
        return;
    const double rate = double(sampleRate);
    const double minimumDelay = kMinimumStartSamples / rate;
    // Positions and clock offsets are worked out in double and checked before they become counts: a
    // time or delay no run reaches (or not a number) plays nothing rather than wrapping.
    const double time = GetTime();
    double seek = std::trunc(double(frequency) * (time > 0.0 ? time : 0.0));
    if (!(startDelay >= minimumDelay))
    {
        // The clip moves on by what the minimum adds, at the speed it plays.
        const double from = std::isfinite(startDelay) && startDelay > 0.0 ? startDelay : 0.0;
        // With an output rate of 48000 the minimum is 2048 / 48000, about 0.0427 seconds. A 44100
        // Hz clip due at once at speed 1 starts that much later, so it skips 2048 * 44100 / 48000
        // = 1881.6, cut to 1881 samples, and is in step with the playhead when it sounds.
        seek += std::trunc((minimumDelay - from) * (scaled ? double(speed) : 1.0) * double(frequency));
        startDelay = minimumDelay;
    }
    // The negated comparison is also true for NaN, so a delay that is not a number leaves here
    // before it is turned into an integer.
    if (!std::isfinite(seek) || !(startDelay * rate < kMaxClockOffset))
        return;
    if (seek >= double(sampleCount))
    {
        if (!m_Looped || sampleCount <= 0)
            return; // past the end of a clip that does not loop: nothing plays
        seek = std::fmod(seek, double(sampleCount));
    }
    m_Channel = clip->CreateClipChannel(true);
    m_ChannelKitCloseCount = AudioManager::GetKitCloseCount();
    if (!m_Channel.IsValid())
        return;
    m_Channel->m_Pitch = speed;
    m_Channel->UpdatePitch();
    Report(m_Channel->SetPositionPCM(unsigned(seek)), kClipPlayableFile, __LINE__,
           "m_Channel.SetPositionPCM(totalSeekPCM)");
    if (SoundKit::ChannelGroup* group = GetChannelGroup())
        Report(m_Channel->setChannelGroup(group), kClipPlayableFile, __LINE__,
               "m_Channel->setChannelGroup(m_ChannelGroup)");
    Report(m_Channel->SetLoop(m_Looped), kClipPlayableFile, __LINE__, "m_Channel.SetLoop(m_Looped)");
    // Adding 0.5 rounds to the nearest sample. At clock 100000 and 48000 Hz the minimum delay
    // gives sample 102048.
    const uint64_t startSample = dspClock + uint64_t(rate * startDelay + 0.5);
    Report(m_Channel->setDelay(SoundKit::DelayType::DspClockStart, HiWord(startSample), LoWord(startSample)),
           kClipPlayableFile, __LINE__,
           "m_Channel->setDelay(DELAYTYPE_DSPCLOCK_START, HiWord(startSampleAbsolute), "
           "LoWord(startSampleAbsolute))");
    // A pause delay beyond any run's length is no end at all.
    if (pauseDelay > 0.0 && pauseDelay * rate < kMaxClockOffset)
    {
        const uint64_t pauseSample = dspClock + uint64_t(rate * pauseDelay + 0.5);
        Report(m_Channel->setDelay(SoundKit::DelayType::DspClockEnd, HiWord(pauseSample), LoWord(pauseSample)),
               kClipPlayableFile, __LINE__,
               "m_Channel->setDelay(DELAYTYPE_DSPCLOCK_END, HiWord(pauseSampleAbsolute), "
               "LoWord(pauseSampleAbsolute))");
    }
    m_Channel->m_Paused = false;
    m_Channel->UpdatePauseState();
}

// Gives the channel an end at the evaluation's clock rather than stopping it. The handle stays,
// and StartChannel replaces it when the clip plays again.
void AudioClipPlayable::PauseChannelAtClock(uint64_t dspClock)
{
    if (m_Channel.IsValid())
        Report(m_Channel->setDelay(SoundKit::DelayType::DspClockEnd, HiWord(dspClock), LoWord(dspClock)),
               kClipPlayableFile, __LINE__,
               "m_Channel->setDelay(DELAYTYPE_DSPCLOCK_END, HiWord(dspClock), LoWord(dspClock))");
}

// Lets a clip be heard while its playhead is moved and the node is not playing. A move is played
// by a snippet that covers the distance within a window of a third of a second, so the pitch is
// three times the distance. At 48000 Hz the window is 16000 samples; a move of 0.1 seconds gives
// pitch 0.3, from 0.1 seconds before the playhead up to it. m_ScrubOffset is the distance still to
// be played, m_ScrubTime the playhead and m_ScrubClock the clock at the last move.
void AudioClipPlayable::ScrubChannel(uint64_t dspClock, uint32_t sampleRate)
{
    AudioClip* clip = GetClip();
    if (clip == nullptr || sampleRate == 0)
        return;
    const double time = GetTime();
    const uint64_t window = sampleRate / 3;
    const double rate = double(sampleRate);
    // The last snippet's window has run out (or the kit's clock began again): start over from here.
    if (m_ScrubClock + window <= dspClock || dspClock < m_ScrubClock)
    {
        // Just takes bearings: the first call after a gap makes no sound, and the next move is
        // measured from here.
        m_ScrubOffset = 0.0;
        m_ScrubTime = time;
        m_ScrubClock = dspClock;
        return;
    }
    const double delta = time - m_ScrubTime;
    // A still playhead leaves m_ScrubClock alone, so the window runs out and the snippet ends at
    // its scheduled expiry. The negated test also turns away NaN.
    if (!(std::fabs(float(delta)) > 1e-6f))
        return;
    m_ScrubOffset += delta;
    bool restartAtTime = false;
    if (delta < 0.0)
    {
        // The kit plays forwards only: the old snippet drops to 0.2 and ends with its window, and the
        // next covers the move forwards from the playhead.
        if (m_Channel.IsValid())
        {
            m_Channel->m_PlayableVolume = 0.2f;
            m_Channel->UpdateVolume();
            // One let-go snippet at a time: an older one still in its window ends now.
            if (m_ReleasedChannel.IsValid() && m_ReleasedChannel.GetInstance() != m_Channel.GetInstance())
                m_ReleasedChannel->Stop();
            m_ReleasedChannel = m_Channel;
            m_Channel = SoundChannel();
        }
        m_ScrubOffset = -delta;
        restartAtTime = true;
    }
    double ratio = 0.0;
    if (m_Channel.IsValid() && m_Channel->GetKitChannel() != nullptr)
    {
        float frequency = 0.0f;
        if (Report(m_Channel->GetKitChannel()->getFrequency(&frequency), kClipPlayableFile, __LINE__,
                   "m_Channel.GetKitChannel()->getFrequency(&currentFreq)"))
            ratio = double(frequency) / rate;
        // An offset below zero means the snippet has already played past its target. It cannot run
        // backwards, so it ends and this move alone is covered by a new one.
        if (ratio * m_ScrubOffset < 0.0)
        {
            StopChannel();
            m_ScrubOffset = delta;
            ratio = 0.0;
        }
    }
    // Takes off what the snippet has played since the last move. With 0.2 seconds to cover, 24000
    // Hz against 48000 gives a ratio of 0.5; after 4800 samples (0.1 seconds) 0.05 is gone, 0.15
    // remains, and the pitch becomes 0.45. Without a channel the ratio is 0 and nothing is taken
    // off.
    m_ScrubOffset -= ratio * double(dspClock - m_ScrubClock) / rate;
    double pitch = m_ScrubOffset * 3.0;
    const uint64_t expiry = dspClock + window;
    if (m_Channel.IsValid())
    {
        // Beyond the range 0 to 3 the snippet is given up, and the block below may start another
        // with the pitch clamped.
        if (!(std::fabs(pitch) <= 3.0) || pitch < 0.0)
            StopChannel();
        else
        {
            m_Channel->m_Pitch = float(pitch);
            m_Channel->UpdatePitch();
            Report(m_Channel->setDelay(SoundKit::DelayType::DspClockEnd, HiWord(expiry), LoWord(expiry)),
                   kClipPlayableFile, __LINE__,
                   "m_Channel->setDelay(DELAYTYPE_DSPCLOCK_END, HiWord(newClockExpiry), LoWord(newClockExpiry))");
        }
    }
    if (!m_Channel.IsValid() && std::isfinite(pitch))
    {
        pitch = std::clamp(pitch, 0.0, 3.0);
        const int32_t frequency = clip->GetFrequency();
        const int64_t sampleCount = clip->GetSampleCount();
        // Starts as far back as the window can cover: an offset of 2 seconds asks for pitch 6, is
        // held to 3, and so begins 1 second before the playhead. After a backward move it starts
        // at the playhead. A position before the start of the clip is raised to 0.
        double seek = std::trunc(double(frequency) * (restartAtTime ? time : time - pitch / 3.0));
        if (seek < 0.0)
            seek = 0.0;
        bool plays = frequency > 0 && std::isfinite(seek);
        if (plays && seek >= double(sampleCount))
        {
            plays = m_Looped && sampleCount > 0;
            if (plays)
                seek = std::fmod(seek, double(sampleCount));
        }
        if (plays)
        {
            m_Channel = clip->CreateClipChannel(true);
            m_ChannelKitCloseCount = AudioManager::GetKitCloseCount();
        }
        if (plays && m_Channel.IsValid())
        {
            Report(m_Channel->SetPositionPCM(unsigned(seek)), kClipPlayableFile, __LINE__,
                   "m_Channel.SetPositionPCM(seekTimePCM)");
            if (SoundKit::ChannelGroup* group = GetChannelGroup())
                Report(m_Channel->setChannelGroup(group), kClipPlayableFile, __LINE__,
                       "m_Channel->setChannelGroup(m_ChannelGroup)");
            Report(m_Channel->SetLoop(m_Looped), kClipPlayableFile, __LINE__, "m_Channel.SetLoop(m_Looped)");
            m_Channel->m_Pitch = float(pitch);
            m_Channel->UpdatePitch();
            Report(m_Channel->setDelay(SoundKit::DelayType::DspClockEnd, HiWord(expiry), LoWord(expiry)),
                   kClipPlayableFile, __LINE__,
                   "m_Channel->setDelay(DELAYTYPE_DSPCLOCK_END, HiWord(newClockExpiry), LoWord(newClockExpiry))");
            m_Channel->m_Paused = false;
            m_Channel->UpdatePauseState();
        }
    }
    m_ScrubTime = time;
    m_ScrubClock = dspClock;
}

// Compares the wanted state with the one applied last. Playing starts a channel on a change of
// state, new delays or a seek, and otherwise just follows the speed. Leaving playing ends the
// channel at the clock; staying paused lets a scrub be heard. The caller sets the weight
// afterwards, since the channel may be new.
void AudioClipPlayable::ApplyPlayState(PlayState state, bool scrub, AudioSource* target, uint64_t dspClock,
                                       uint32_t sampleRate)
{
    // A channel of a kit that has closed since is gone: the clip starts again on the new one.
    if (m_ChannelKitCloseCount != AudioManager::GetKitCloseCount())
    {
        // Dropped without a stop, as the kit it belonged to no longer exists. The paused state
        // makes a playing clip count as newly started below.
        m_Channel = SoundChannel();
        m_AppliedPlayState = PlayState::kPaused;
        m_ChannelKitCloseCount = AudioManager::GetKitCloseCount();
    }
    if (state == PlayState::kPlaying)
    {
        if (m_AppliedPlayState != PlayState::kPlaying || m_DelaysChanged || m_SeekPending)
            StartChannel(dspClock, sampleRate);
        if (m_SpeedChanged && m_Channel.IsValid())
        {
            m_Channel->m_Pitch = SafePitch(m_PlaySpeed);
            m_Channel->UpdatePitch();
        }
        m_SpeedChanged = false;
    }
    else if (state != m_AppliedPlayState)
        PauseChannelAtClock(dspClock);
    else if (scrub)
        ScrubChannel(dspClock, sampleRate);
    // Recorded on each path, so a seek or delay change made while paused is used up here; the
    // later start reads the current time and delays itself.
    m_AppliedPlayState = state;
    m_SeekPending = false;
    m_DelaysChanged = false;
    if (!m_Channel.IsValid())
        return;
    if (target != nullptr)
        target->PushFrameChannel(m_Channel);
    else
    {
        m_Channel->set3DPanLevel(0.0f);
        m_Channel->setPan(0.0f);
        SoundKit::ReverbChannelProperties reverb;
        if (m_Channel->getReverbProperties(&reverb) == SoundKit::Result::Ok)
        {
            reverb.Room = -10000;
            m_Channel->setReverbProperties(&reverb);
        }
    }
}

void AudioClipPlayable::ApplyChannelGroup()
{
    if (m_Channel.IsValid())
        if (SoundKit::ChannelGroup* group = GetChannelGroup())
            Report(m_Channel->setChannelGroup(group), kClipPlayableFile, __LINE__,
                   "m_Channel->setChannelGroup(m_ChannelGroup)");
}

void AudioClipPlayable::SetAudioWeight(float weight)
{
    if (!m_Channel.IsValid())
        return;
    m_Channel->m_PlayableVolume = weight;
    m_Channel->UpdateVolume();
}

void AudioClipPlayable::DetachFromGroup()
{
    // Out of its output's tree the clip is not heard; joining again starts it afresh.
    StopChannel();
    m_AppliedPlayState = PlayState::kPaused;
}

// ---- AudioMixerPlayable ----

ScriptingClassPtr AudioMixerPlayable::GetScriptClass() const
{
    return AudioClass("AudioMixerPlayable");
}

SoundKit::DSP* AudioMixerPlayable::GetMixerUnit() const
{
    if (m_DSPKitCloseCount != AudioManager::GetKitCloseCount() || LiveSystem() == nullptr)
        return nullptr;
    return m_DSP;
}

// Taken out of the chain before it is freed. A unit whose kit has closed is not touched, just
// forgotten.
void AudioMixerPlayable::ReleaseUnit()
{
    if (SoundKit::DSP* unit = GetMixerUnit())
    {
        Report(unit->remove(), kMixerPlayableFile, __LINE__, "m_DSP->remove()");
        Report(unit->release(), kMixerPlayableFile, __LINE__, "m_DSP->release()");
    }
    m_DSP = nullptr;
}

void AudioMixerPlayable::OnDestroy()
{
    // The unit sits in the group that the base class may release, so it goes first.
    ReleaseUnit();
    AudioPlayable::OnDestroy();
}

// Needs a group of its own, since the unit scales all that runs through the group; on a borrowed
// group it would scale its neighbours too. The unit is made on first need and again after the kit
// has been closed.
void AudioMixerPlayable::ApplyChannelGroup()
{
    SoundKit::ChannelGroup* group = GetChannelGroup();
    if (group == nullptr || !m_OwnsGroup)
        return;
    SoundKit::DSP* unit = GetMixerUnit();
    if (unit == nullptr)
    {
        SoundKit::System* system = LiveSystem();
        m_DSP = nullptr;
        if (system == nullptr ||
            !Report(system->createDSPByType(SoundKit::DSPType::Mixer, &m_DSP), kMixerPlayableFile, __LINE__,
                    "system->createDSPByType(DSP_TYPE_MIXER, &m_DSP)"))
        {
            m_DSP = nullptr;
            return;
        }
        m_DSPKitCloseCount = AudioManager::GetKitCloseCount();
        unit = m_DSP;
    }
    // A unit kept from an earlier tree may still be linked, so it is taken out before it joins the
    // present group.
    Report(unit->remove(), kMixerPlayableFile, __LINE__, "m_DSP->remove()");
    Report(group->addDSP(unit, nullptr), kMixerPlayableFile, __LINE__, "m_ChannelGroup->addDSP(m_DSP, NULL)");
}

// Sets the level of the whole submix on the unit's output connection. A mixer without a group of
// its own does nothing here: ApplySoundKit multiplies its weight into its inputs instead.
void AudioMixerPlayable::SetAudioWeight(float weight)
{
    SoundKit::DSP* unit = GetMixerUnit();
    if (unit == nullptr || !OwnsChannelGroup())
        return;
    SoundKit::DSPConnection* connection = nullptr;
    if (Report(unit->getOutput(0, nullptr, &connection), kMixerPlayableFile, __LINE__,
               "m_DSP->getOutput(0, NULL, &m_DSPConnection)") &&
        connection != nullptr)
        Report(connection->setMix(weight), kMixerPlayableFile, __LINE__, "m_DSPConnection->setMix(attenuation)");
}

void AudioMixerPlayable::DetachFromGroup()
{
    if (SoundKit::DSP* unit = GetMixerUnit())
        Report(unit->remove(), kMixerPlayableFile, __LINE__, "m_DSP->remove()");
}

// ---- AudioPlayableOutput ----

AudioPlayableOutput::AudioPlayableOutput(PlayableGraph* graph) : PlayableOutput(graph)
{
    m_PreviousAudioOutput = g_LastOutput;
    (g_LastOutput != nullptr ? g_LastOutput->m_NextAudioOutput : g_FirstOutput) = this;
    g_LastOutput = this;
}

AudioPlayableOutput::~AudioPlayableOutput()
{
    // Nodes can outlive their output, so what they were given for it is taken back. A handle that
    // no longer resolves is passed over.
    ReleaseReached(m_Reached);
    (m_PreviousAudioOutput != nullptr ? m_PreviousAudioOutput->m_NextAudioOutput : g_FirstOutput) =
        m_NextAudioOutput;
    (m_NextAudioOutput != nullptr ? m_NextAudioOutput->m_PreviousAudioOutput : g_LastOutput) =
        m_PreviousAudioOutput;
}

ScriptingClassPtr AudioPlayableOutput::GetScriptClass() const
{
    return AudioClass("AudioPlayableOutput");
}

void AudioPlayableOutput::RegisterStageCallbacks(PlayableProcessEntryList& list)
{
    const DirectorStage stage = GetGraph() != nullptr ? GetGraph()->GetEvaluationStage() : DirectorStage::kUpdate;
    list.Add(&AudioPlayableOutput::OnApplySoundKit, stage);
}

// Just takes notes, which ApplySoundKit acts on when the stage callback runs. An explicit
// evaluation is noted as a seek, which ApplySoundKit needs before it lets clips scrub.
void AudioPlayableOutput::OnPrepareFrame(const FrameInfo& frame)
{
    PlayableOutput::OnPrepareFrame(frame);
    m_HasPendingEvaluation = true;
    m_PendingSeek = frame.evaluationKind == EvaluationKind::kExplicit;
    m_PendingClock = frame.samplePosition;
    m_PendingRate = frame.sampleRate;
}

void AudioPlayableOutput::NotifySourceChanged()
{
    PlayableOutput::NotifySourceChanged();
    m_TargetChanged = true;
}

bool AudioPlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (!PlayableOutput::SetSourcePlayable(playable))
        return false;
    m_TargetChanged = true;
    return true;
}

void AudioPlayableOutput::OnApplySoundKit(PlayableOutput* const* outputs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (outputs[i] != nullptr && outputs[i]->GetOutputKind() == PlayableOutputKind::kAudio)
            static_cast<AudioPlayableOutput*>(outputs[i])->ApplySoundKit();
}

// Detaching comes first: it stops a clip's channel and unlinks a mixer's unit, so neither is still
// in the group when that is released.
void AudioPlayableOutput::ReleaseReached(const std::vector<HPlayable>& nodes)
{
    for (const HPlayable& handle : nodes)
        if (AudioPlayable* node = AsAudioPlayable(handle.Resolve()))
        {
            node->DetachFromGroup();
            node->ReleaseOwnedGroup();
        }
}

// Applies one prepared evaluation to the kit. It finds the group to play into, decides whether
// groups must be handed out again, then walks the tree with a stack. Parents come before their
// inputs because an input takes its group and weight from them. Owned groups that are no longer
// needed are freed after the walk. The early returns leave m_TargetChanged set, so a rebuild that
// could not happen is made up for later.
void AudioPlayableOutput::ApplySoundKit()
{
    if (!m_HasPendingEvaluation)
        return;
    m_HasPendingEvaluation = false;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return; // no audio in this run
    SoundKit::System* system = LiveSystem(manager);
    if (system == nullptr)
    {
        // Once per output: a game run with audio disabled would otherwise log it every frame.
        if (!m_ReportedNoSystem)
            ErrorString(kAudioPlayableNoSystemError);
        m_ReportedNoSystem = true;
        return;
    }
    m_ReportedNoSystem = false;
    Playable* root = GetSourcePlayable();
    PlayableGraph* graph = GetGraph();
    if (root == nullptr || graph == nullptr || root->GetGraph() != graph)
        return;
    AudioSource* target = GetTarget();
    SoundKit::ChannelGroup* rootGroup = nullptr;
    if (target != nullptr)
    {
        target->SetupGroups();
        rootGroup = target->GetDryGroup();
    }
    else
        rootGroup = manager->GetChannelGroup_FX_UseVolume();
    if (rootGroup == nullptr)
        return;
    // The evaluation's clock is the kit's own: a start scheduled from it is never in the kit's past.
    const uint64_t dspClock = manager->GetDSPClock();
    const uint32_t sampleRate = uint32_t(std::max(0, manager->GetOutputSampleRate()));
    const bool audible = graph->IsPlaying() && graph->GetTimeUpdateMode() != DirectorUpdateMode::kManual &&
                         root->GetPlayState() == PlayState::kPlaying &&
                         (target == nullptr || target->IsAddedToManager());
    const bool rebuild = m_TargetChanged || rootGroup != m_LastRootGroup ||
                         m_ReachedKitCloseCount != AudioManager::GetKitCloseCount();

    // One node still to visit, with what it inherits from the path that led to it.
    struct Record
    {
        Playable* node;
        AudioPlayable* parent; // the nearest audio node above
        float weight;          // down to the nearest mixer with a group of its own
        float chainWeight;     // down from the output
        bool playing;
        bool scrub;
    };
    const float outputWeight = SafeWeight(GetWeight());
    const bool scrub = m_PendingSeek && GetEvaluateOnSeek() && root->GetPlayState() == PlayState::kPlaying;
    std::vector<Record> pending{Record{root, nullptr, outputWeight, outputWeight, audible, scrub}};
    std::unordered_set<Playable*> seen;
    std::vector<HPlayable> reached;
    std::vector<SoundKit::ChannelGroup*> discard;
    while (!pending.empty())
    {
        const Record record = pending.back();
        pending.pop_back();
        // A node reached by two paths is handled once, with the group and weight of the path taken
        // first.
        if (record.node == nullptr || !seen.insert(record.node).second)
            continue;
        AudioPlayable* audio = AsAudioPlayable(record.node);
        bool ownGroup = false;
        if (audio != nullptr)
        {
            if (rebuild)
            {
                reached.push_back(audio->GetHandle());
                SoundKit::ChannelGroup* targetGroup =
                    record.parent != nullptr ? record.parent->GetChannelGroup() : rootGroup;
                // With fewer than two inputs there is nothing to mix, so the mixer borrows its
                // parent's group and its weight is multiplied into its input's.
                const bool needs = dynamic_cast<AudioMixerPlayable*>(audio) != nullptr &&
                                   ConnectedInputCount(*audio) >= 2 && targetGroup != nullptr;
                audio->m_NeedsOwnGroup = needs;
                if (needs)
                {
                    SoundKit::ChannelGroup* own = audio->OwnsChannelGroup() ? audio->GetChannelGroup() : nullptr;
                    if (own == nullptr)
                    {
                        if (Report(system->createChannelGroup("AudioPlayable Group", &own), kOutputFile, __LINE__,
                                   "system->createChannelGroup(\"AudioPlayable Group\", &group)"))
                        {
                            Report(targetGroup->addGroup(own), kOutputFile, __LINE__, "targetGroup->addGroup(group)");
                            audio->SetGroup(own, true);
                        }
                        else
                            audio->SetGroup(targetGroup, false);
                    }
                    else
                    {
                        SoundKit::ChannelGroup* parentGroup = nullptr;
                        if (own->getParentGroup(&parentGroup) == SoundKit::Result::Ok && parentGroup != targetGroup)
                            Report(targetGroup->addGroup(own), kOutputFile, __LINE__, "targetGroup->addGroup(group)");
                    }
                }
                else
                {
                    if (audio->OwnsChannelGroup())
                    {
                        // The release waits until the walk is over, since the inputs still sit in
                        // this group until their own turn moves them.
                        audio->DetachFromGroup();
                        discard.push_back(audio->GetChannelGroup());
                    }
                    audio->SetGroup(targetGroup, false);
                }
                audio->ApplyChannelGroup();
            }
            ownGroup = audio->OwnsChannelGroup();
            const PlayState state = record.playing ? PlayState::kPlaying : PlayState::kPaused;
            // State before weight, so a channel started just now gets its volume in the same
            // evaluation.
            audio->ApplyPlayState(state, record.scrub, target, dspClock, sampleRate);
            audio->SetAudioWeight(record.weight);
            if (ownGroup)
                Report(audio->GetChannelGroup()->setAudibilityFactor(record.chainWeight), kOutputFile, __LINE__,
                       "m_ChannelGroup->setAudibilityFactor(chainWeight)");
        }
        // A mixer made to normalize its input volumes scales weights summing above 1 down to a sum of 1.
        float inputScale = 1.0f;
        if (auto* mixer = dynamic_cast<AudioMixerPlayable*>(record.node);
            mixer != nullptr && mixer->GetNormalizeInputVolumes())
        {
            // Weights 0.8 and 1.2 add up to 2 and are halved to 0.4 and 0.6; 0.3 and 0.4 stay as
            // they are, so quiet mixes are not raised.
            float sum = 0.0f;
            for (int32_t i = 0; i < record.node->GetInputCount(); ++i)
                if (record.node->GetInput(i) != nullptr)
                    sum += SafeWeight(record.node->GetInputWeight(i));
            if (sum > 1.0f)
                inputScale = 1.0f / sum;
        }
        for (int32_t i = record.node->GetInputCount() - 1; i >= 0; --i)
        {
            Playable* child = record.node->GetInput(i);
            if (child == nullptr)
                continue;
            const float w = SafeWeight(record.node->GetInputWeight(i)) * inputScale;
            Record next;
            next.node = child;
            // A node that is not audio is passed through: its inputs hang from the audio node
            // above it.
            next.parent = audio != nullptr ? audio : record.parent;
            // Below an owned group the weight starts afresh, as the mixer's unit already carries
            // what lies above. With an output weight of 0.5 and an input weight of 0.4, the input
            // gets 0.4 below such a mixer and 0.2 otherwise; its chain weight is 0.2 in both
            // cases.
            next.weight = ownGroup ? w : w * record.weight;
            next.chainWeight = w * record.chainWeight;
            next.playing = record.playing && child->GetPlayState() == PlayState::kPlaying;
            next.scrub = record.scrub && child->GetPlayState() == PlayState::kPlaying;
            pending.push_back(next);
        }
    }
    if (rebuild)
    {
        // Nodes that left the tree go silent and give their groups back.
        std::vector<HPlayable> left;
        for (const HPlayable& handle : m_Reached)
            if (std::find(reached.begin(), reached.end(), handle) == reached.end())
                left.push_back(handle);
        ReleaseReached(left);
        for (SoundKit::ChannelGroup* group : discard)
            Report(group->release(), kOutputFile, __LINE__, "discardGroups[i]->release()");
        m_Reached = std::move(reached);
        m_LastRootGroup = rootGroup;
        m_ReachedKitCloseCount = AudioManager::GetKitCloseCount();
    }
    m_TargetChanged = false;
}

AudioClipPlayable* AudioClipPlayableCreate(PlayableGraph& graph, AudioClip* clip, bool looping)
{
    AudioClipPlayable* playable = graph.CreatePlayableOf<AudioClipPlayable>();
    if (playable == nullptr)
        return nullptr;
    playable->SetClip(clip);
    playable->SetLooped(looping);
    return playable;
}

// A count outside 0 to kMaxPlayablePortCount makes nothing. If the ports cannot be made, the new
// mixer is destroyed again, so the graph is left without a half-built node.
AudioMixerPlayable* AudioMixerPlayableCreate(PlayableGraph& graph, int32_t inputCount,
                                             bool normalizeInputVolumes)
{
    if (inputCount < 0 || inputCount > kMaxPlayablePortCount)
        return nullptr;
    AudioMixerPlayable* mixer = graph.CreatePlayableOf<AudioMixerPlayable>();
    if (mixer == nullptr)
        return nullptr;
    if (!mixer->SetInputCount(inputCount))
    {
        graph.DestroyPlayable(mixer->GetHandle());
        return nullptr;
    }
    mixer->SetNormalizeInputVolumes(normalizeInputVolumes);
    return mixer;
}

AudioPlayableOutput* AudioPlayableOutputCreate(PlayableGraph& graph, const char* name)
{
    AudioPlayableOutput* output = graph.CreateOutputOf<AudioPlayableOutput>();
    if (output != nullptr)
        output->SetNameId(PlayableOutputNameId(name != nullptr ? name : ""));
    return output;
}

// Calls visit for each clip counted as playing under an output that has both a target and a
// source. A clip under two outputs is reported for each. The list is read on after the calls, so
// visit must not destroy the output being walked.
void ForEachAudioPlayableChannel(void (*visit)(void* context, AudioSource& target, AudioClip& clip),
                                 void* context)
{
    for (AudioPlayableOutput* output = g_FirstOutput; output != nullptr; output = output->m_NextAudioOutput)
    {
        AudioSource* target = output->GetTarget();
        Playable* root = output->GetSourcePlayable();
        if (target == nullptr || root == nullptr)
            continue;
        // Depth first through inputs of positive weight; a node reached twice is listed once.
        std::vector<Playable*> pending{root};
        std::vector<Playable*> seen;
        while (!pending.empty())
        {
            Playable* node = pending.back();
            pending.pop_back();
            if (node == nullptr || std::find(seen.begin(), seen.end(), node) != seen.end())
                continue;
            seen.push_back(node);
            if (auto* clipPlayable = dynamic_cast<AudioClipPlayable*>(node))
                if (clipPlayable->IsChannelPlaying())
                    if (AudioClip* clip = clipPlayable->GetClip())
                        visit(context, *target, *clip);
            for (int32_t i = node->GetInputCount() - 1; i >= 0; --i)
                if (node->GetInputWeight(i) > 0.0f)
                    pending.push_back(node->GetInput(i));
        }
    }
}
