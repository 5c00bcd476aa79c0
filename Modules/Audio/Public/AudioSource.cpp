/*
 * Plays one source's sound through the sound kit and, on each update, turns its stored settings,
 * its transform and the listener into channel properties. PlayAt sets up a dry and a wet channel
 * group, makes a channel and hands it to the manager for scheduling; Stop takes that channel down
 * again. While the source is updated, RefreshCache fills the shared `cache`, AssignProps pushes
 * the cache into each channel and ApplyPluginMatrices copies the matrices into the plug-in
 * records, in that order, because the later two read what the first computed. Without a running
 * kit a play goes to a silent output instead. The code also registers the audio classes, checks
 * the stored values and converts data of older versions.
 */
#include "Modules/Audio/Public/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManagerScripting.h"
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Modules/Audio/Public/SilentAudioOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

IMPLEMENT_OBJECT_CLASS(SampleClip, kSampleClipClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(AudioClip, kAudioClipClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(AudioBehaviour, kAudioBehaviourClassID, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_CLASS(AudioSource, kAudioSourceClassID, "", kObjectClassNone)

namespace
{
constexpr char kAudioModule[] = "Audio";

bool RegisterAudioClasses()
{
    // The chain stops at the first class that fails to register, so the classes after it stay
    // unregistered and the failure is returned to the caller.
    return SampleClip::RegisterClass(kAudioModule) && AudioClip::RegisterClass(kAudioModule) &&
           AudioSource::RegisterAudioSourceClasses() && AudioListener::RegisterAudioListenerClass();
}
} // namespace

REGISTER_ENGINE_CLASS("Audio", kEngineClassOrderBehaviours, &RegisterAudioClasses);

namespace
{
constexpr int16_t kAudioSourceVersion = 4;
constexpr float kMaxPitch = 3.0f;
constexpr int32_t kMaxPriority = 256;
constexpr float kMaxDopplerLevel = 5.0f;
constexpr float kMinDistanceGap = 0.000001f;
// Upper limit of the reverb mix. The part above 1 is a boost: ReverbRoomLevel turns 1.1 into a
// room level of 1000.
constexpr float kMaxReverbZoneMix = 1.1f;

// Edits the key array directly, so the curve's caches have to be dropped afterwards; the other
// places here that change keys by hand end with the same InvalidateCaches call.
void SetSingleKey(AnimationCurve& curve, float time, float value)
{
    curve.m_Curve.clear();
    curve.m_Curve.push_back(Keyframe(time, value));
    curve.InvalidateCaches();
}

// An empty curve gets its default keys; a curve of one key keeps its value within 0..maxValue (a NaN
// becomes 0).
void CheckCurve(AnimationCurve& curve, float defaultValue, float maxValue)
{
    if (curve.m_Curve.empty())
    {
        SetSingleKey(curve, 0.0f, defaultValue);
        return;
    }
    // Curves of two or more keys pass through unchanged, because RefreshCache clamps what they
    // evaluate to. For a single key with maxValue 1, a value of 1.7 becomes 1 and -0.3 becomes 0.
    if (curve.m_Curve.size() == 1)
    {
        float& value = curve.m_Curve[0].value;
        value = value > 0.0f ? std::min(value, maxValue) : 0.0f;
        curve.InvalidateCaches();
    }
}

// A NaN fails both comparisons and comes out as 0, so 0 has to be an acceptable value for the
// range given. With the range -3..3, 5 gives 3, -7 gives -3 and NaN gives 0.
float ClampOrZero(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : (value < low ? low : 0.0f);
}

// A curve of version 2 in distance units, as fractions of maxDistance (a distance that is not positive
// and finite leaves the curve as stored).
void CurveToFractions(AnimationCurve& curve, float maxDistance)
{
    if (!(maxDistance > 0.0f) || !std::isfinite(maxDistance))
        return;
    for (Keyframe& key : curve.m_Curve)
    {
        // Slopes are value per unit of time, so they grow by the factor the times shrink by, which
        // keeps the shape of the curve. With maxDistance 50, a key at 25 moves to 0.5 and a slope
        // of -0.02 becomes -1.
        key.time /= maxDistance;
        key.inSlope *= maxDistance;
        key.outSlope *= maxDistance;
    }
    curve.InvalidateCaches();
}
} // namespace

void BuildVersion1Rolloff(AnimationCurve& curve, float volume, float minVolume, float maxVolume,
                          float rolloffFactor, float maxDistance)
{
    auto gain = [&](float distance)
    {
        const float divisor = 1.0f + rolloffFactor * (distance - 1.0f);
        // With volume 1 and factor 0.1, distance 11 gives a divisor of 2 and a gain of 0.5. A
        // factor above 1 makes the divisor negative near the source (factor 2 at distance 0 gives
        // 1 - 2 = -1); the undivided volume is used there, so no negative or infinite gain arises
        // before the clamp.
        const float value = divisor > 0.0f ? volume / divisor : volume;
        return std::min(std::max(value, minVolume), maxVolume);
    };
    curve.m_Curve.clear();
    curve.m_Curve.push_back(Keyframe(0.0f, gain(0.0f)));
    // Doubling from 0.1 reaches any finite float in under 140 steps.
    float distance = 0.1f;
    for (; distance < maxDistance && std::isfinite(distance); distance *= 2.0f)
    {
        Keyframe key(distance, gain(distance));
        // Each slope is a one-sided difference over a tenth of the distance: the key at 0.4
        // compares itself with the gains at 0.36 and 0.44 and divides by 0.04. Taking the two
        // sides separately keeps a kink where the gain meets minVolume or maxVolume.
        key.inSlope = (key.value - gain(0.9f * distance)) / (0.1f * distance);
        key.outSlope = (gain(1.1f * distance) - key.value) / (0.1f * distance);
        curve.m_Curve.push_back(key);
    }
    // Closes the curve exactly at maxDistance: for 1 the keys lie at 0, 0.1, 0.2, 0.4, 0.8 and 1.
    // Calling back() is valid because the key at 0 was pushed before the loop, even when the loop
    // adds nothing.
    if (maxDistance > curve.m_Curve.back().time && std::isfinite(maxDistance))
        curve.m_Curve.push_back(Keyframe(maxDistance, gain(maxDistance)));
    curve.InvalidateCaches();
}

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    // A new source's pan-level key is (0, 1) until reset; the rolloff curve stays empty until reset or
    // the consistency check fills it.
    SetSingleKey(m_Stored.panLevelCustomCurve, 0.0f, 1.0f);
    SetSingleKey(m_Stored.spreadCustomCurve, 0.0f, 0.0f);
    SetSingleKey(m_Stored.reverbZoneMixCustomCurve, 0.0f, 1.0f);
}

void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    const AudioSourceStoredValues defaults;
    // The whole record is replaced, so its curves start again from their default state. The
    // rolloff keys below are appended without a clear and therefore rely on the default rolloff
    // curve being empty.
    m_Stored = defaults;
    m_AudioClip = PPtr<AudioClip>();
    m_Volume = 1.0f;
    m_Loop = false;
    cache = AudioSourceCache();
    AnimationCurve& rolloff = m_Stored.rolloffCustomCurve;
    rolloff.m_Curve.push_back(Keyframe(0.0f, 1.0f));
    rolloff.m_Curve.push_back(Keyframe(1.0f, 0.0f));
    rolloff.InvalidateCaches();
    SetSingleKey(m_Stored.panLevelCustomCurve, 0.0f, 0.0f);
    SetSingleKey(m_Stored.spreadCustomCurve, 0.0f, 0.0f);
    SetSingleKey(m_Stored.reverbZoneMixCustomCurve, 0.0f, 1.0f);
}

void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    m_Volume = ClampOrZero(m_Volume, 0.0f, 1.0f);
    AudioSourceStoredValues& s = m_Stored;
    // A NaN pitch becomes 0 here, not 1, because ClampOrZero maps it to zero.
    s.pitch = ClampOrZero(s.pitch, -kMaxPitch, kMaxPitch);
    s.priority = std::clamp(s.priority, 0, kMaxPriority);
    s.dopplerLevel = ClampOrZero(s.dopplerLevel, 0.0f, kMaxDopplerLevel);
    // The negated comparison also catches a NaN, which a plain `< 0` test would let through.
    if (!(s.minDistance >= 0.0f))
        s.minDistance = 0.0f;
    // Has to follow the repair of minDistance, since the limit is built from it. A minDistance of
    // 5 with a maxDistance of 3 gives a maxDistance just above 5; a NaN maxDistance is replaced in
    // the same way.
    if (!(s.maxDistance >= s.minDistance + kMinDistanceGap))
        s.maxDistance = s.minDistance + kMinDistanceGap;
    // An empty rolloff needs two keys, a fall from 1 to 0, which the single default key of
    // CheckCurve could not express. For that reason it is handled apart from the other three
    // curves.
    if (s.rolloffCustomCurve.m_Curve.empty())
    {
        s.rolloffCustomCurve.m_Curve.push_back(Keyframe(0.0f, 1.0f));
        s.rolloffCustomCurve.m_Curve.push_back(Keyframe(1.0f, 0.0f));
        s.rolloffCustomCurve.InvalidateCaches();
    }
    else
    {
        CheckCurve(s.rolloffCustomCurve, 1.0f, 1.0f);
    }
    CheckCurve(s.panLevelCustomCurve, 0.0f, 1.0f);
    CheckCurve(s.spreadCustomCurve, 0.0f, 1.0f);
    CheckCurve(s.reverbZoneMixCustomCurve, 1.0f, kMaxReverbZoneMix);
    // An old 2D clip stays 2D.
    const AudioClip* clip = GetAudioClip();
    // Only single-key curves are flattened; a pan curve with several keys is kept as loaded. The
    // key keeps its time and loses its value, and a spatial blend of 0 then makes the distance
    // attenuation in AssignProps come out as 1.
    if (m_LoadedFromOldVersion && clip != nullptr && !clip->IsLegacy3D() &&
        s.panLevelCustomCurve.m_Curve.size() == 1)
    {
        SetSingleKey(s.panLevelCustomCurve, s.panLevelCustomCurve.m_Curve[0].time, 0.0f);
        if (s.reverbZoneMixCustomCurve.m_Curve.size() == 1)
            SetSingleKey(s.reverbZoneMixCustomCurve, s.reverbZoneMixCustomCurve.m_Curve[0].time, 0.0f);
    }
}

// The field order, the name strings and the Align calls together make up the stored layout, so
// changing one of them breaks the reading of existing data. The mixed spellings such as
// "m_audioClip", "Loop" and "rolloffMode" are part of that layout too.
template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAudioSourceVersion);
    AudioSourceStoredValues& s = m_Stored;
    // A pass that remaps object references has use for just the two pointer fields, so it leaves
    // before the plain values.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AudioClip, "m_audioClip");
        transfer.Transfer(s.outputAudioMixerGroup, "OutputAudioMixerGroup");
        return;
    }
    transfer.Transfer(s.outputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(s.playOnAwake, "m_PlayOnAwake");
    // Pads after the single bool so that the float behind it starts aligned. The two later calls
    // do the same after their runs of bools.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(s.pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(s.mute, "Mute");
    transfer.Transfer(s.spatialize, "Spatialize");
    transfer.Transfer(s.spatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(s.priority, "Priority");
    transfer.Transfer(s.dopplerLevel, "DopplerLevel");
    transfer.Transfer(s.minDistance, "MinDistance");
    transfer.Transfer(s.maxDistance, "MaxDistance");
    transfer.Transfer(s.pan2D, "Pan2D");
    transfer.Transfer(s.rolloffMode, "rolloffMode");
    transfer.Transfer(s.bypassEffects, "BypassEffects");
    transfer.Transfer(s.bypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(s.bypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(s.rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(s.panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(s.spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(s.reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    // The conversions run after the fields are in, because they work on the m_Volume, maxDistance
    // and curves that were just read. The branch is decided at compile time, so writers carry none
    // of it.
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        m_LoadedFromOldVersion = transfer.IsVersionSmallerOrEqual(2);
        if (transfer.IsOldVersion(1))
        {
            // These three values have no member to live in: they are read into locals, used once
            // to build the curve and then dropped.
            float minVolume = 0.0f;
            float maxVolume = 1.0f;
            float rolloffFactor = 0.1f;
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            BuildVersion1Rolloff(s.rolloffCustomCurve, m_Volume, minVolume, maxVolume, rolloffFactor,
                                 s.maxDistance);
            s.rolloffMode = 2;
        }
        else if (transfer.IsOldVersion(2))
        {
            // The distance curves are rescaled by the maxDistance read above. The reverb-mix curve
            // is not in the list and stays as stored.
            for (AnimationCurve* curve :
                 {&s.rolloffCustomCurve, &s.panLevelCustomCurve, &s.spreadCustomCurve})
                CurveToFractions(*curve, s.maxDistance);
        }
    }
}

IMPLEMENT_OBJECT_TRANSFER(AudioSource)

// ---- plug-in and script-filter seams ----

namespace
{
constexpr char kSourceFile[] = "Modules/Audio/Public/AudioSource";
constexpr float kMinShift = 0.000001f;

// Both hooks are process-wide and null until set. While the factory is null, SetupGroups and
// AttachAmbisonicDecoder turn to the plug-in host instead; while the provider is null,
// CollectFilters finds no script filters for any source.
AudioPluginDSPFactory g_PluginFactory = nullptr;
AudioScriptFilterProvider g_FilterProvider = nullptr;

// Logs a failed kit call with the call's text and goes on.
void Report(int32_t instanceID, SoundKit::Result result, int line, const char* call)
{
    // The line argument is a literal given by the caller, not the current source line, so look for
    // a logged failure by its call text. Failures are logged and not passed on, which lets
    // teardown sequences run to their end.
    if (result != SoundKit::Result::Ok)
        ErrorStringObject(instanceID, "%s(%d) : Error executing %s (%s)", kSourceFile, line, call,
                          SoundKit::ResultText(result));
}

// The list is emptied first, so a null game object or an unset provider yields no filters rather
// than old ones. Callers that attach units pass true for `create`; callers that detach them pass
// false, so that a teardown does not ask for new units.
void CollectFilters(GameObject* gameObject, bool create, std::vector<SoundKit::DSP*>& out)
{
    out.clear();
    if (gameObject != nullptr && g_FilterProvider != nullptr)
        g_FilterProvider(*gameObject, create, out);
}

// A weaker test than KitManager: it needs a manager with audio enabled, but the kit itself may not
// be running. Use it for list keeping, and KitManager before touching kit objects.
AudioManager* LiveAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->GetSettings().disableAudio ? manager : nullptr;
}

// The manager whose kit runs (null: no manager, audio disabled, or the kit did not start).
AudioManager* KitManager()
{
    AudioManager* manager = LiveAudioManager();
    // The sound manager lives exactly while the kit runs (a closed kit keeps its system object).
    return manager != nullptr && manager->GetSoundKitSystem() != nullptr &&
                   manager->GetSoundManager() != nullptr
               ? manager
               : nullptr;
}

Transform* TransformOf(const GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

void CopyMatrix(const Matrix4x4f& from, float* to)
{
    std::copy(from.m_Data, from.m_Data + 16, to);
}

SoundKit::Vector ToKit(const Vector3f& v)
{
    return SoundKit::Vector{v.x, v.y, v.z};
}

// Bits of the load mode on which AwakeFromLoad updates an active source. A mode of 0 or 2 has none
// of them, and then an active source is left as it is.
constexpr uint32_t kLoadModeRefreshesPosition = 1u | 4u | 8u;
} // namespace

void SetAudioPluginDSPFactory(AudioPluginDSPFactory factory)
{
    g_PluginFactory = factory;
}

void SetAudioScriptFilterProvider(AudioScriptFilterProvider provider)
{
    g_FilterProvider = provider;
}

// ---- the derived values ----

namespace audiosource
{
// The result is in hundredths of a decibel. A mix of 1 gives 0 and 0.5 gives 2000 * log10(0.5),
// about -602; above 1 the scale is linear, so 1.1 gives 1000. Zero, negative and NaN mixes fail
// both tests and end at -10000, the level that stands for no send.
int32_t ReverbRoomLevel(float mix)
{
    if (mix > 1.0f)
        return int32_t((mix - 1.0f) * 10000.0f);
    if (mix > 0.0f)
        return int32_t(2000.0f * std::log10(mix));
    return -10000;
}

float Rolloff(int32_t mode, float distance, float minDistance, float maxDistance, float rolloffScale,
              AnimationCurve& customCurve)
{
    float attenuation = 1.0f;
    switch (mode)
    {
        // Inverse distance. With minDistance 1 and distance 4 the result is 0.25; a rolloffScale
        // of 2 stretches the part beyond minDistance to 1 + 2 * 3 = 7 and gives about 0.14. Inside
        // minDistance the ratio is above 1 and the final clamp makes it 1. The lower bound on the
        // divisor covers distance 0.
        case 0:
        {
            float scaled = distance;
            if (rolloffScale != 1.0f && distance > minDistance)
                scaled = minDistance + rolloffScale * (distance - minDistance);
            attenuation = minDistance / std::max(scaled, kMinShift);
            break;
        }
        // Linear fall: minDistance 1, maxDistance 11 and distance 6 give 5 / 10 = 0.5, and beyond
        // maxDistance the negative result is clamped to 0. UpdateParameters allows both distances
        // to be equal, so the difference is tested before it divides; in that case the attenuation
        // stays 1.
        case 1:
            if (maxDistance - minDistance > 0.0f)
                attenuation = (maxDistance - distance) / (maxDistance - minDistance);
            break;
        // The custom curve is read at a fraction of maxDistance, not at a distance: distance 25
        // with maxDistance 100 looks up 0.25. A maxDistance that is not positive leaves the
        // attenuation at 1.
        case 2:
            if (maxDistance > 0.0f)
                attenuation = AnimationCurveEvaluate(customCurve, distance / maxDistance);
            break;
        // An unknown mode does not attenuate at all.
        default:
            break;
    }
    // A NaN (an infinite distance, say) is silence rather than a NaN volume.
    return attenuation >= 0.0f ? std::min(attenuation, 1.0f) : 0.0f;
}

// Positions and velocities are the source's minus the listener's, so a positive `along` means the
// two move apart and the pitch falls. Parting at a tenth of the speed of sound with both factors
// at 1 gives 0.9; a spatialBlend of 0.5 then moves that halfway back to 1, which is 0.95.
float DopplerPitch(float dopplerLevel, float spatialBlend, float dopplerFactor,
                   const Vector3f& relativePosition, const Vector3f& relativeVelocity)
{
    if (!(dopplerLevel > 0.0f) || !(spatialBlend > 0.0f))
        return 1.0f;
    const float length = Magnitude(relativePosition);
    // At zero distance there is no direction to project the velocity on, so no shift is applied.
    const float along = length > 0.0f ? Dot(relativePosition, relativeVelocity) / length : 0.0f;
    float shifted = (kSpeedOfSound - dopplerFactor * dopplerLevel * along) / kSpeedOfSound;
    // Keeps the pitch above zero when the two part at or beyond the speed of sound, and replaces a
    // NaN as well, since a NaN fails the comparison.
    if (!(shifted >= kMinShift))
        shifted = kMinShift;
    return (1.0f - spatialBlend) + spatialBlend * shifted;
}

// A one-key curve is a constant and is read without evaluating it. The first key also answers when
// maxDistance is not positive, which avoids the division. Results are not clamped here;
// RefreshCache does that.
float CurveLookup(AnimationCurve& curve, float distance, float maxDistance)
{
    if (curve.m_Curve.empty())
        return 0.0f;
    if (maxDistance > 0.0f && curve.m_Curve.size() != 1)
        return AnimationCurveEvaluate(curve, distance / maxDistance);
    return curve.m_Curve[0].value;
}
} // namespace audiosource

// ---- registration and lifecycle ----

bool AudioSource::RegisterAudioSourceClasses()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &AudioSource::InitializeClass;
    // The base class is registered before the class derived from it, and AudioSource is not tried
    // if the base fails. The extras carry InitializeClass along, which hooks up the component
    // message.
    return AudioBehaviour::RegisterClass(kAudioModule) && AudioSource::RegisterClass(kAudioModule, extras);
}

void AudioSource::InitializeClass()
{
    // Without a message number there is nothing to register the callback under, so the step is
    // skipped.
    if (kDidAddComponent.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(GetMessageHandler(), GetClassRuntimeType(), kDidAddComponent,
                                &AudioSource::OnDidAddComponent, Component::GetClassRuntimeType());
}

void AudioSource::OnDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    // A component that was just added may bring a script filter, so the filters are collected
    // again. ApplyFilters returns at once while the source has no wet group, which makes this
    // cheap for sources that have not played.
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

AudioSource::~AudioSource()
{
    // The record is deleted only if it came from the plug-in factory; one made by
    // MakeHostSpatializer leaves the flag false because it is not the source's to free. Kit groups
    // and units are not released here: UnregisterFromManagers and ReleaseKitObjects have to do
    // that beforehand.
    if (m_SpatializerDataOwned)
        delete m_SpatializerData;
    delete m_AmbisonicData;
}

bool AudioSource::ActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (LiveAudioManager() != nullptr)
    {
        Transform* transform = TransformOf(GetGameObjectPtr());
        // The new position goes into the cache before UpdateParameters, whose RefreshCache derives
        // velocity from the change in position. Without this line a freshly loaded source would
        // appear to have jumped from its old cached position and could get a false Doppler shift.
        // An inactive source just has its cache refreshed.
        if (ActiveAndEnabled() && (uint32_t(mode) & kLoadModeRefreshesPosition) != 0)
        {
            if (transform != nullptr)
                cache.position = transform->GetPosition();
            UpdateParameters();
        }
        else if (!ActiveAndEnabled() && transform != nullptr)
            RefreshCache();
    }
    AudioBehaviour::AwakeFromLoad(mode);
}

void AudioSource::RegisterWithManagers()
{
    AudioManager* manager = LiveAudioManager();
    if (manager == nullptr)
        return;
    manager->AddPlayingSource(this);
    if (m_Stored.playOnAwake && ::IsPlaying())
    {
        // Without a running kit nothing would run a deferred play: the silent output takes it now.
        if (GetActiveAudioListener() != nullptr || KitManager() == nullptr)
        {
            m_DeferredPlay = false;
            PlayAt(0.0);
        }
        else
        {
            // The kit runs but no listener is active yet. The play waits for the next Update,
            // which refreshes the cache first and so can measure against a listener that has
            // appeared by then. Loading the data is started now to use the wait.
            m_DeferredPlay = true;
            if (AudioClip* clip = GetAudioClip())
                clip->LoadAudioData();
        }
    }
    // Channels can be added by AddExternalChannel while the source is not registered. They are now
    // moved under the source's groups and given its properties, and handles that died in the
    // meantime are dropped by building a new list.
    if (m_ExternalChannels.empty())
        return;
    SetupGroups();
    std::vector<SoundChannel> live;
    for (SoundChannel& channel : m_ExternalChannels)
    {
        if (!channel.IsValid())
            continue;
        channel->setChannelGroup(m_dryGroup);
        AssignProps(*channel.GetInstance());
        channel->setMute(m_Stored.mute);
        live.push_back(channel);
    }
    m_ExternalChannels.swap(live);
    ApplyFilters();
    UpdateParameters();
    ApplyPluginMatrices();
}

void AudioSource::UnregisterFromManagers()
{
    Stop();
    // The filter units come from the provider, so they are taken out of the groups and not
    // released. This happens before the groups that hold them go away.
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        std::vector<SoundKit::DSP*> filters;
        CollectFilters(gameObject, false, filters);
        for (SoundKit::DSP* dsp : filters)
            Report(GetInstanceID(), dsp->remove(), 690, "dsp->remove()");
    }
    ReleaseSpatializer();
    delete m_AmbisonicData;
    m_AmbisonicData = nullptr;
    if (m_dryGroup != nullptr)
        Report(GetInstanceID(), m_dryGroup->release(), 702, "m_dryGroup->release()");
    // Cleared even if the release failed, so that a later SetupGroups makes a new group rather
    // than using the old pointer.
    m_dryGroup = nullptr;
    if (m_wetGroup != nullptr)
        Report(GetInstanceID(), m_wetGroup->release(), 708, "m_wetGroup->release()");
    m_wetGroup = nullptr;
    m_FrameChannels.clear();
    // Other players own these channels, so they are muted rather than stopped.
    for (SoundChannel& channel : m_ExternalChannels)
        if (channel.IsValid())
            channel->setMute(true);
    // The call has to be forced, because the external channels are still listed at this point and
    // would otherwise make it return early. Stop has already emptied m_Channel, so the other
    // condition holds.
    ReleaseIdleEffects(true);
    m_ExternalChannels.clear();
    m_ListNode.Unlink();
    m_ScheduledNode.Unlink();
}

// Gives up what was made from the kit's system (channel, spatializer, groups) but, unlike
// UnregisterFromManagers, keeps the source on the manager's playing list and keeps its decoder
// record. With the group pointers null, the next SetupGroups builds everything anew.
void AudioSource::ReleaseKitObjects()
{
    Stop();
    ReleaseSpatializer();
    if (m_dryGroup != nullptr)
        Report(GetInstanceID(), m_dryGroup->release(), 702, "m_dryGroup->release()");
    m_dryGroup = nullptr;
    if (m_wetGroup != nullptr)
        Report(GetInstanceID(), m_wetGroup->release(), 708, "m_wetGroup->release()");
    m_wetGroup = nullptr;
    m_FrameChannels.clear();
    m_ExternalChannels.clear();
}

void AudioSource::Deactivate(DeactivationMode deactivationMode)
{
    Stop();
    StopSilently();
    AudioBehaviour::Deactivate(deactivationMode);
}

void AudioSource::MainThreadCleanup()
{
    if (!m_ExternalChannels.empty())
    {
        for (SoundChannel& channel : m_ExternalChannels)
            if (SoundChannelInstance* instance = channel.GetInstance())
            {
                instance->Stop();
                // Tested again because the stop above may already have made the handle invalid.
                if (channel.IsValid())
                    channel->DetachWeakPointer();
            }
        m_ExternalChannels.clear();
        // Comes after the clear, since ReleaseIdleEffects returns early while external channels
        // are listed. If the source's own channel still plays, nothing happens here and the Stop
        // below does the work.
        ReleaseIdleEffects(false);
    }
    Stop();
    StopSilently();
    AudioBehaviour::MainThreadCleanup();
    // A source that was not registered may still hold groups (another player's channels made them).
    if (KitManager() != nullptr)
        ReleaseKitObjects();
    m_ListNode.Unlink();
    m_ScheduledNode.Unlink();
}

// ---- per frame ----

void AudioSource::ResolveVelocityUpdateMode()
{
    // Zero means not decided yet. The first update asks the manager which update suits the game
    // object, and a nonzero answer is kept from then on. Without a manager or a game object the
    // dynamic update is chosen.
    if (m_VelocityUpdateMode != 0)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerPtr();
    m_VelocityUpdateMode = manager != nullptr && gameObject != nullptr
                               ? manager->GetAutomaticUpdateMode(*gameObject)
                               : kAudioVelocityUpdateDynamic;
}

void AudioSource::Update()
{
    if (m_DeferredPlay)
    {
        m_DeferredPlay = false;
        // PlayAt refreshes the cache again through UpdateParameters, and this earlier refresh
        // prepares for it: the second one then sees no jump in position and finds the current
        // Doppler level, which each refresh stores for the next.
        RefreshCache();
        PlayAt(0.0);
    }
    ResolveVelocityUpdateMode();
    // Update and FixedUpdate both reach every source, but just the one matching its mode does the
    // work. Running both would measure the change in position twice per step and upset the derived
    // velocity.
    if (m_VelocityUpdateMode == kAudioVelocityUpdateDynamic)
        UpdateSource();
}

void AudioSource::FixedUpdate()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == kAudioVelocityUpdateFixed)
        UpdateSource();
}

void AudioSource::UpdateSource()
{
    if (!ActiveAndEnabled())
    {
        m_FrameChannels.clear();
        return;
    }
    // The list may already hold channels handed in through PushFrameChannel since the last update,
    // so this appends and does not start a new list.
    if (m_Channel.IsValid())
        m_FrameChannels.push_back(m_Channel);
    else
    {
        // The source's own channel is gone, so a start still scheduled for it is void.
        m_HasScheduledStart = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveFromScheduledSources(this);
    }
    for (const SoundChannel& channel : m_ExternalChannels)
        if (channel.IsValid())
            m_FrameChannels.push_back(channel);
    // Starts as true, so a source without any channel counts as fully virtual. With
    // virtualizeEffects on, its spatializer is then switched off until a channel becomes audible.
    bool allVirtual = true;
    if (!m_FrameChannels.empty())
    {
        // The refresh and the pushes into the channels take the kit lock once for all their calls.
        AudioManager* audio = GetAudioManagerPtr();
        SoundKit::BatchScope batch(audio != nullptr ? audio->GetSoundKitSystem() : nullptr);
        RefreshCache();
        // AssignProps stands on the left of the &&, so it runs for every channel even after one
        // was found audible. Swapping the operands would leave later channels without their
        // properties.
        for (const SoundChannel& channel : m_FrameChannels)
            if (SoundChannelInstance* instance = channel.GetInstance())
                allVirtual = AssignProps(*instance) && allVirtual;
    }
    // Every update empties the array, whatever pushed into it.
    m_FrameChannels.clear();
    AudioManager* manager = GetAudioManagerPtr();
    const bool inactive = manager != nullptr && manager->GetSettings().virtualizeEffects && allVirtual;
    // The kit is called on a change only. ApplyFilters reads m_EffectsInactive too, so that units
    // it attaches again keep the current state.
    if (inactive != m_EffectsInactive)
    {
        SetEffectsActive(!inactive);
        m_EffectsInactive = inactive;
    }
    ApplyPluginMatrices();
}

void AudioSource::PushFrameChannel(const SoundChannel& channel)
{
    if (!ActiveAndEnabled())
        if (AudioManager* manager = LiveAudioManager())
            manager->AddPlayingSource(this);
    if (!channel.IsValid())
        return;
    // A channel already listed this frame is not appended again.
    for (const SoundChannel& listed : m_FrameChannels)
        if (listed.GetInstance() == channel.GetInstance())
            return;
    m_FrameChannels.push_back(channel);
}

void AudioSource::AddExternalChannel(const SoundChannel& channel)
{
    if (LiveAudioManager() == nullptr || !channel.IsValid())
        return;
    // The order matters: the groups must exist before the channel joins the dry one, and
    // UpdateParameters must refresh the cache before AssignProps pushes it. Once listed, the
    // channel is served by UpdateSource together with the source's own.
    SetupGroups();
    channel->setChannelGroup(m_dryGroup);
    ApplyFilters();
    UpdateParameters();
    AssignProps(*channel.GetInstance());
    ApplyPluginMatrices();
    GetAudioManager().AddPlayingSource(this);
    m_ExternalChannels.push_back(channel);
}

void AudioSource::RemoveExternalChannel(const SoundChannel& channel)
{
    SoundChannelInstance* target = channel.GetInstance();
    // Handles that have died are swept out along with the one asked for. The channel itself is
    // neither stopped nor moved out of the dry group; the filters are detached once no channel is
    // left.
    std::erase_if(m_ExternalChannels, [&](const SoundChannel& listed)
                  { return !listed.IsValid() || listed.GetInstance() == target; });
    ReleaseIdleEffects(false);
}

// ---- play, stop, pause ----

void AudioSource::Play(uint64_t delay)
{
    if (delay != 0)
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kDelayedPlayWarning);
    // Turns the delay from samples into seconds and negates it, so a delay equal to the sample
    // rate becomes -1.0. PlayAt passes the number on to ScheduleSource without looking at it.
    PlayAt(-double(delay) / kAudioSourceDelaySampleRate);
}

void AudioSource::PlaySilently()
{
    // Without a clip there is nothing to list as playing, and a silent play still under way ends
    // as well.
    if (GetAudioClip() == nullptr)
    {
        StopSilently();
        return;
    }
    m_SilentPlaying = true;
    ++m_StartCount;
    SilentAudioOutputStart(*this);
}

void AudioSource::StopSilently()
{
    if (!m_SilentPlaying)
        return;
    // Cleared before the output is told, so a call that comes back into this method returns at
    // once.
    m_SilentPlaying = false;
    SilentAudioOutputStop(*this);
}

// Ends in one of several ways: nothing with audio disabled, a warning on an inactive source, a
// silent play without a kit, the resuming of a paused channel, or a new channel that is scheduled.
// Calling it on a source that is already sounding restarts the sound from the beginning.
void AudioSource::PlayAt(double start)
{
    AudioManager* audio = GetAudioManagerPtr();
    // A missing manager does not return here: it goes on to the silent output below, while audio
    // that was disabled on purpose plays nothing at all.
    if (audio != nullptr && audio->GetSettings().disableAudio)
        return;
    if (!ActiveAndEnabled())
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kDisabledAudioSourceWarning);
        return;
    }
    AudioManager* manager = KitManager();
    if (manager == nullptr)
    {
        // No kit: the silent output lists what plays.
        PlaySilently();
        AudioManagerNotifySourcePlay(*this);
        return;
    }
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && clip->IsAmbisonic() && m_Stored.spatialize)
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kAmbisonicSpatializedWarning);
    SetupGroups();
    if (clip != nullptr && clip->GetClipLoadState() == SoundLoadState::kNone)
        clip->LoadAudioData();
    if (m_Channel.IsValid())
    {
        // SetupGroups may just have made a new dry group, so the existing channel is put into the
        // current one.
        m_Channel->setChannelGroup(m_dryGroup);
        // Resuming keeps the position and leaves m_StartCount alone, and no start is scheduled or
        // notified. The flag is also set when the manager paused the channel; ApplyPauseState then
        // decides again and leaves it paused for as long as the manager asks for that.
        if (m_Channel->m_Paused)
        {
            // A paused source resumes its channel.
            UpdateParameters();
            AssignProps(*m_Channel.GetInstance());
            ApplyPluginMatrices();
            m_Pause = false;
            ApplyPauseState();
            return;
        }
        Stop();
    }
    if (clip != nullptr)
        m_Channel = clip->CreateClipChannel(true, 0);
    else
    {
        bool kitFailed = false;
        PlayClipless(kitFailed);
        // A kit failure has been logged and ends the play. Having no filters is not a failure:
        // m_Channel just stays invalid, the setup below is skipped and the play is still notified.
        if (kitFailed)
            return;
    }
    // Everything the channel needs is set before it is scheduled, so its first samples already
    // have the right group, volume and pitch. The decoder is attached before AssignProps, which
    // checks for a plug-in unit on the channel to choose between plug-in and kit panning.
    if (m_Channel.IsValid())
    {
        m_Channel->setChannelGroup(m_dryGroup);
        if (clip != nullptr && clip->IsAmbisonic())
            AttachAmbisonicDecoder();
        ApplyFilters();
        UpdateParameters();
        AssignProps(*m_Channel.GetInstance());
        ApplyPluginMatrices();
        m_Pause = false;
        m_Channel->SetPositionPCM(0);
        ++m_StartCount;
        manager->ScheduleSource(this, start);
    }
    AudioManagerNotifySourcePlay(*this);
}

void AudioSource::PlayClipless(bool& kitFailed)
{
    std::vector<SoundKit::DSP*> filters;
    CollectFilters(GetGameObjectPtr(), true, filters);
    if (filters.empty())
        return;
    // The first filter becomes the sound itself. It is removed from whatever group it was in and
    // remembered in m_CustomFilter, so that ApplyFilters leaves it out; the other filters go on
    // processing the wet group as usual.
    m_CustomFilter = filters.front();
    Report(GetInstanceID(), m_CustomFilter->remove(), 519, "dsp->remove()");
    SoundKit::System* system = GetAudioManager().GetSoundKitSystem();
    SoundKit::Channel* kitChannel = nullptr;
    const SoundKit::Result played = system->playDSP(m_CustomFilter, true, &kitChannel);
    if (played != SoundKit::Result::Ok || kitChannel == nullptr)
    {
        if (played == SoundKit::Result::NoFreeChannel)
            LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kOutOfVirtualChannelsWarning);
        else
            ErrorStringObject(GetInstanceID(), kSoundNotPlayedError, SoundKit::ResultText(played));
        kitFailed = true;
        return;
    }
    Report(GetInstanceID(),
           kitChannel->setMode(SoundKit::kMode3D | SoundKit::kModeLoopNormal | SoundKit::kModeSoftware), 535,
           "fmodChannel->setMode(mode)");
    // A filter has no sample rate of its own, so the channel runs at the mixer's output rate. With
    // a 48000 Hz mixer the frequency is 48000 and one generated sample is one output sample.
    int sampleRate = 0;
    Report(GetInstanceID(),
           system->getSoftwareFormat(&sampleRate, nullptr, nullptr, nullptr, nullptr, nullptr), 538,
           "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    Report(GetInstanceID(), kitChannel->setFrequency(float(sampleRate)), 539,
           "fmodChannel->setFrequency(samplerate)");
    // The channel is wrapped with an empty sound handle, because a unit plays here and not a
    // sound. From this point the rest of the source treats it like a clip's channel.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    m_Channel->SetKitChannel(kitChannel);
    // A script filter played alone knows its source: letting its unit go stops the source.
    if (AudioCustomFilter* filter = CustomFilterOfDSP(m_CustomFilter))
        filter->SetPlayingSource(this);
}

void AudioSource::Stop()
{
    // A play still waiting for a listener is cancelled too, so a stop before the first Update
    // really prevents the sound.
    m_DeferredPlay = false;
    m_HasScheduledStart = false;
    StopSilently();
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        // Every handle to the channel goes invalid at once; the instance lives until the kit's end.
        instance->DetachWeakPointer();
        instance->Stop();
    }
    m_Channel = SoundChannel();
    if (m_CustomFilter != nullptr)
    {
        // The filter may meanwhile have been taken over by another source, so the link is cleared
        // only if it still points here.
        if (AudioCustomFilter* filter = CustomFilterOfDSP(m_CustomFilter))
            if (filter->GetPlayingSource() == this)
                filter->SetPlayingSource(nullptr);
        Report(GetInstanceID(), m_CustomFilter->remove(), 831, "dsp->remove()");
        m_CustomFilter = nullptr;
    }
    // Has to come after m_Channel was emptied, or the call would see a channel in use and return.
    ReleaseIdleEffects(false);
}

// Detaches the script filters and withdraws the scheduled start once nothing uses them. It does
// nothing while the source's own channel is valid, and `forced` overrides only the test for
// external channels.
void AudioSource::ReleaseIdleEffects(bool forced)
{
    if (m_Channel.IsValid() || !(forced || m_ExternalChannels.empty()))
        return;
    std::vector<SoundKit::DSP*> filters;
    CollectFilters(GetGameObjectPtr(), false, filters);
    for (SoundKit::DSP* dsp : filters)
        Report(GetInstanceID(), dsp->remove(), 792, "dsp->remove()");
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveFromScheduledSources(this);
    else
        m_ScheduledNode.Unlink();
}

void AudioSource::ApplyPauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    const bool pausedByManager = manager != nullptr && manager->ShouldPause(0);
    // Zero in m_PausedAtDSPClock means that the manager is not pausing this source. The clock is
    // noted on the first call that finds a manager pause and kept through repeated calls, so the
    // full length of the pause is known at its end.
    if (pausedByManager && m_PausedAtDSPClock == 0)
        m_PausedAtDSPClock = manager->GetDSPClock();
    else if (!pausedByManager && m_PausedAtDSPClock != 0)
    {
        // Moves a pending start by the length of the pause. Paused at clock 1000 and resumed at
        // 5000, a start due at 3000 moves to 7000 and is still 2000 ticks away.
        if (m_HasScheduledStart && manager != nullptr)
            ShiftScheduledStart(int64_t(manager->GetDSPClock() - m_PausedAtDSPClock));
        m_PausedAtDSPClock = 0;
    }
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        // Either side can hold the channel, so ending the manager's pause does not resume a source
        // that was paused itself.
        channel->m_Paused = m_Pause || pausedByManager;
        channel->UpdatePauseState();
    }
}

void AudioSource::ShiftScheduledStart(int64_t delta)
{
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (!m_HasScheduledStart || channel == nullptr)
        return;
    unsigned hi = 0;
    unsigned lo = 0;
    channel->getDelay(SoundKit::DelayType::DspClockStart, &hi, &lo);
    // The kit gives the 64-bit clock as two 32-bit halves. Adding to the joined value carries over
    // between them: high 0 and low 0xFFFFFFFF plus 1 gives high 1 and low 0. A negative delta
    // works too, through unsigned wrap-around.
    const uint64_t start = ((uint64_t(hi) << 32) | lo) + uint64_t(delta);
    channel->setDelay(SoundKit::DelayType::DspClockStart, unsigned(start >> 32), unsigned(start));
}

bool AudioSource::IsSourcePlaying() const
{
    // A start that is scheduled but not yet audible counts as playing, unless the source is
    // paused.
    if (m_ScheduledNode.IsLinked() && !m_Pause)
        return true;
    SoundChannelInstance* channel = m_Channel.GetInstance();
    // With no channel the source can still be waiting for its deferred play or be listed by the
    // silent output.
    if (channel == nullptr)
        return m_DeferredPlay || m_SilentPlaying;
    if (channel->m_Paused)
        return false;
    bool playing = false;
    // A channel the kit does not report as playing, or cannot report on, may still be waiting to
    // start; its pending node tells.
    if (channel->isPlaying(&playing) != SoundKit::Result::Ok || !playing)
        return channel->m_PendingNode.IsLinked();
    return true;
}

// ---- settings ----

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Setting the clip the source already has leaves the sound running. Any other clip, null
    // included, stops it first, because the channel was made from the old one.
    if (m_AudioClip.GetInstanceID() == PPtr<AudioClip>(clip).GetInstanceID())
        return;
    Stop();
    m_AudioClip = PPtr<AudioClip>(clip);
}

// The new volume reaches the channels with the next RefreshCache and AssignProps, unlike SetPitch
// and SetLoop, which update the source's own channel at once. Infinities clamp to 0 or 1; a NaN is
// refused and the old volume stays.
void AudioSource::SetVolume(float volume)
{
    if (std::isnan(volume))
    {
        ErrorStringObject(GetInstanceID(), "%s", kAudioSourceVolumeNaNError);
        return;
    }
    const float clamped = std::clamp(volume, 0.0f, 1.0f);
    if (clamped != m_Volume)
        m_Volume = clamped;
}

// Refused values leave the stored pitch as it was. Apart from script-read clips, the value is not
// limited to the range -3..3 here; CheckConsistency does that. UpdateParameters passes the stored
// pitch through again, so a clip that was set later is checked against it as well.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kInfinitePitchWarning);
        return;
    }
    if (std::isnan(pitch))
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kNaNPitchWarning);
        return;
    }
    const AudioClip* clip = GetAudioClip();
    // Playing backwards needs the samples decoded in memory, so a negative pitch is refused for a
    // clip with a nonzero compression format unless it is decompressed on load.
    if (pitch < 0.0f && clip != nullptr && clip->GetCompressionFormat() != 0 &&
        clip->GetLoadType() != AudioClipLoadType::kDecompressOnLoad)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kNegativePitchWarning);
        return;
    }
    // A script-made clip read through script callbacks cannot play backwards.
    if (clip != nullptr && clip->GetLegacyData() != nullptr && clip->GetLegacyData()->userClip)
        pitch = std::clamp(pitch, 0.0f, kMaxPitch);
    m_Stored.pitch = pitch;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        channel->m_Pitch = pitch;
        channel->UpdatePitch();
    }
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->SetLoop(loop);
}

void AudioSource::SetSpatialize(bool on)
{
    m_Stored.spatialize = on;
    // Compares the wish with whether a unit exists. If making the spatializer failed earlier the
    // two still differ, so each UpdateParameters tries again through this call.
    if (on != (m_SpatializerDSP != nullptr))
        SetupGroups();
}

// Brings the stored values into range, applies them to routing, pitch, loop and spatializer, and
// ends with a fresh cache. Volume, distances and priority are not in the channels after that: the
// caller has to follow with AssignProps.
void AudioSource::UpdateParameters()
{
    AudioSourceStoredValues& s = m_Stored;
    // SetupRouting uses both groups without testing them, so they must both exist.
    if (m_dryGroup != nullptr && m_wetGroup != nullptr)
        SetupRouting();
    s.dopplerLevel = ClampOrZero(s.dopplerLevel, 0.0f, kMaxDopplerLevel);
    SetPitch(s.pitch);
    s.priority = std::clamp(s.priority, 0, kMaxPriority);
    if (!(s.minDistance >= 0.0f))
        s.minDistance = 0.0f;
    if (!(s.maxDistance >= s.minDistance))
        s.maxDistance = s.minDistance;
    s.pan2D = ClampOrZero(s.pan2D, -1.0f, 1.0f);
    m_Volume = ClampOrZero(m_Volume, 0.0f, 1.0f);
    SetLoop(m_Loop);
    SetSpatialize(s.spatialize);
    RefreshCache();
}

// ---- groups and effects ----

void AudioSource::SetupGroups()
{
    AudioManager* manager = KitManager();
    if (manager == nullptr)
        return;
    SoundKit::System* system = manager->GetSoundKitSystem();
    // Each group is made only if missing, so the method can be called before every play. A failed
    // creation is logged and leaves the source without routing until a later call succeeds.
    if (m_dryGroup == nullptr)
        Report(GetInstanceID(), system->createChannelGroup("ASrcDryGroup", &m_dryGroup), 324,
               "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
    if (m_wetGroup == nullptr)
        Report(GetInstanceID(), system->createChannelGroup("ASrcWetGroup", &m_wetGroup), 331,
               "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    if (!m_Stored.spatialize)
        ReleaseSpatializer();
    else if (m_SpatializerDSP == nullptr && manager->IsSpatializerConfigured())
    {
        if (const AudioEffectDefinition* definition = manager->GetSpatializerDefinition())
        {
            AudioPluginDSP made;
            // With a factory installed, its failure ends in the warning below and the plug-in host
            // is not tried; the host serves only when there is no factory.
            if (g_PluginFactory != nullptr && g_PluginFactory(*definition, made) && made.dsp != nullptr)
            {
                // Called before the new fields are set, because it clears all four of them.
                ReleaseSpatializer();
                m_SpatializerDSP = made.dsp;
                m_SpatializerFlags = made.flags;
                m_SpatializerData = made.spatializerData;
                m_SpatializerDataOwned = true;
                ApplyFilters();
            }
            else if (g_PluginFactory == nullptr && MakeHostSpatializer(*definition))
                ApplyFilters();
            else
                LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s",
                                  kSpatializerCreateWarning);
        }
        else
            LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kSpatializerMissingWarning);
    }
    if (m_dryGroup != nullptr && m_wetGroup != nullptr)
        SetupRouting();
}

// The host's record and the source's are one layout: the plug-in reads the record as its own type.
static_assert(sizeof(AudioPluginSpatializerData) == sizeof(AudioSpatializerData));
static_assert(offsetof(AudioPluginSpatializerData, sourceMatrix) ==
              offsetof(AudioSpatializerData, sourceMatrix));
static_assert(offsetof(AudioPluginSpatializerData, stereoPan) == offsetof(AudioSpatializerData, stereoPan));
static_assert(offsetof(AudioPluginSpatializerData, distanceAttenuationCallback) ==
              offsetof(AudioSpatializerData, distanceAttenuationCallback));
static_assert(offsetof(AudioPluginSpatializerData, maxDistance) ==
              offsetof(AudioSpatializerData, maxDistance));

bool AudioSource::MakeHostSpatializer(const AudioEffectDefinition& definition)
{
    AudioManager* manager = KitManager();
    if (manager == nullptr || definition.description == nullptr)
        return false;
    void* data = nullptr;
    SoundKit::DSP* dsp =
        CreatePluginDSP(definition, manager->GetSoundKitSystem(), nullptr, nullptr, nullptr, &data);
    if (dsp == nullptr)
        return false;
    ReleaseSpatializer();
    m_SpatializerDSP = dsp;
    m_SpatializerFlags = definition.description->definition.flags;
    // Reading the plug-in's record through the source's own type rests on the layout checks above.
    // The plug-in side keeps ownership, so the flag below stays false and ReleaseSpatializer
    // leaves the memory alone.
    m_SpatializerData = static_cast<AudioSpatializerData*>(data);
    m_SpatializerDataOwned = false;
    return true;
}

void AudioSource::ReleaseSpatializer()
{
    SoundKit::DSP* dsp = m_SpatializerDSP;
    AudioSpatializerData* data = m_SpatializerData;
    const bool owned = m_SpatializerDataOwned;
    // The members are cleared before anything is freed, so code reached during the release finds
    // no half-removed spatializer. The unit goes before its record, since it may read the record
    // as long as it exists.
    m_SpatializerDSP = nullptr;
    m_SpatializerData = nullptr;
    m_SpatializerDataOwned = false;
    m_SpatializerFlags = 0;
    if (dsp != nullptr)
        dsp->release();
    if (owned)
        delete data;
}

void AudioSource::RetargetOutput(const AudioMixer* mixer)
{
    // Routes again only a source that has its groups and an output group. A null mixer matches
    // every output; otherwise the output must belong to the mixer given.
    AudioMixerGroup* output = m_Stored.outputAudioMixerGroup.Get();
    if (m_dryGroup != nullptr && m_wetGroup != nullptr && output != nullptr &&
        (mixer == nullptr || output->BelongsTo(mixer)))
        SetupRouting();
}

void AudioSource::SetupRouting()
{
    AudioManager* manager = KitManager();
    if (manager == nullptr)
        return;
    // A source routed to a mixer group plays into that group's kit group (waking the mixer chain);
    // otherwise, or when the group has none, into the manager's.
    SoundKit::ChannelGroup* target = m_Stored.bypassListenerEffects
                                         ? manager->GetChannelGroup_NoFX_UseVolume()
                                         : manager->GetChannelGroup_FX_UseVolume();
    // A mixer group with a kit group takes precedence over both manager groups, so
    // bypassListenerEffects does not affect the target of such a source.
    if (AudioMixerGroup* output = m_Stored.outputAudioMixerGroup.Get())
        if (AudioMixer* mixer = output->GetAudioMixer())
            if (SoundKit::ChannelGroup* group = mixer->GetGroupChannelGroup(output->GetGroupID()))
            {
                target = group;
                mixer->WakeUp();
            }
    if (target == nullptr)
        return;
    SoundKit::ChannelGroup* parent = nullptr;
    // Normally the chain is dry group, wet group, target, so the effects on the wet group process
    // the sound. With bypassEffects the dry group goes straight to the target and the wet group
    // sits beside it, its effects passed by. Groups already under the right parent are not added
    // again.
    if (m_Stored.bypassEffects)
    {
        Report(GetInstanceID(), m_dryGroup->getParentGroup(&parent), 416,
               "m_dryGroup->getParentGroup(&parentGroup)");
        if (parent != target)
            Report(GetInstanceID(), target->addGroup(m_dryGroup), 418,
                   "newParentGroup->addGroup(m_dryGroup)");
    }
    else
    {
        Report(GetInstanceID(), m_dryGroup->getParentGroup(&parent), 426,
               "m_dryGroup->getParentGroup(&parentGroup)");
        if (parent != m_wetGroup)
            Report(GetInstanceID(), m_wetGroup->addGroup(m_dryGroup), 428,
                   "m_wetGroup->addGroup(m_dryGroup)");
    }
    // Reset so that a failed query below reads as having no parent, not as having the dry group's.
    parent = nullptr;
    Report(GetInstanceID(), m_wetGroup->getParentGroup(&parent), 433,
           "m_wetGroup->getParentGroup(&parentGroup)");
    if (parent != target)
        Report(GetInstanceID(), target->addGroup(m_wetGroup), 435, "newParentGroup->addGroup(m_wetGroup)");
    ApplyFilters();
}

void AudioSource::ApplyFilters()
{
    if (m_wetGroup == nullptr)
        return;
    std::vector<SoundKit::DSP*> filters;
    CollectFilters(GetGameObjectPtr(), true, filters);
    for (SoundKit::DSP* dsp : filters)
    {
        // This filter is already playing as the channel's own sound; adding it to the wet group as
        // well would take it away from there.
        if (dsp == m_CustomFilter)
            continue;
        // Removing before adding lets the method run repeatedly without a unit ending up in the
        // chain twice, and builds the order anew from the collected list.
        Report(GetInstanceID(), dsp->remove(), 2150, "dsp->remove()");
        Report(GetInstanceID(), m_wetGroup->addDSP(dsp, nullptr), 2151, "m_wetGroup->addDSP(dsp, 0)");
    }
    if (m_SpatializerDSP != nullptr)
    {
        Report(GetInstanceID(), m_SpatializerDSP->remove(), 2156, "m_SpatializerDSP->remove()");
        // The spatializer normally works on the dry group, ahead of the effects. It moves to the
        // wet group for spatializePostEffects, but not with bypassEffects, since the dry group
        // then no longer feeds the wet one and the spatializer would get no sound.
        if (m_Stored.bypassEffects || !m_Stored.spatializePostEffects)
            Report(GetInstanceID(), m_dryGroup->addDSP(m_SpatializerDSP, nullptr), 2161,
                   "m_dryGroup->addDSP(m_SpatializerDSP, NULL)");
        else
            Report(GetInstanceID(), m_wetGroup->addDSP(m_SpatializerDSP, nullptr), 2159,
                   "m_wetGroup->addDSP(m_SpatializerDSP, NULL)");
    }
    // Gives the spatializer just attached the state UpdateSource last decided on.
    SetEffectsActive(!m_EffectsInactive);
}

void AudioSource::SetEffectsActive(bool active)
{
    // Only the spatializer is switched; script filters stay active when effects are virtualized.
    if (m_SpatializerDSP != nullptr)
        Report(GetInstanceID(), m_SpatializerDSP->setActive(active), 2171,
               "m_SpatializerDSP->setActive(active)");
}

void AudioSource::AttachAmbisonicDecoder()
{
    if (m_AmbisonicData == nullptr)
        m_AmbisonicData = new AudioAmbisonicData();
    AudioManager* manager = KitManager();
    const AudioEffectDefinition* definition =
        manager != nullptr ? manager->GetAmbisonicDecoderDefinition(kAmbisonicDecoderPluginKind) : nullptr;
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (channel == nullptr)
        return;
    // A channel that already carries a plug-in unit keeps it, and then only the parameters below
    // are exchanged.
    if (!channel->HasPluginDSP() && definition != nullptr)
    {
        AudioPluginDSP made;
        if (g_PluginFactory == nullptr)
            // The plug-in host makes the decoder, with the source's decoder record as its data.
            channel->AttachPluginDSP(kAmbisonicDecoderPluginKind, m_AmbisonicData);
        else if (g_PluginFactory(*definition, made) && made.dsp != nullptr)
        {
            // The factory hands over a spatializer record with the unit. A decoder has no use for
            // it, because its data is m_AmbisonicData, so it is freed here.
            delete made.spatializerData;
            channel->AttachPluginDSP(made.dsp);
        }
    }
    SoundKit::DSP* dsp = channel->GetPluginDSP();
    if (dsp == nullptr)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kAmbisonicDecoderWarning);
        return;
    }
    int count = 0;
    dsp->getNumParameters(&count);
    std::vector<float>& parameters = m_AmbisonicData->parameters;
    // Plus infinity marks a parameter that has no value yet. When the number of parameters
    // changes, the old values no longer fit and all of them are marked again.
    if (count >= 0 && size_t(count) != parameters.size())
        parameters.assign(size_t(count), std::numeric_limits<float>::infinity());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // Marked entries take the unit's current value and the others are written to it, so
        // settings carry over to the unit of the next play. With parameters (inf, 0.5, inf), the
        // first and third are read and 0.5 is set.
        if (std::isinf(parameters[i]) && parameters[i] > 0.0f)
            dsp->getParameter(int(i), &parameters[i], nullptr, 0);
        else
            dsp->setParameter(int(i), parameters[i]);
    }
}

// ---- the spatial record ----

float AudioSource::Attenuate(AudioDistanceAttenuationCallback callback, void* state, float attenuation) const
{
    if (callback == nullptr)
        return attenuation;
    float answer = attenuation;
    // A return of 0 means that the callback answered. After any other return the attenuation
    // passed in is used, even if the callback wrote something.
    return callback(state, cache.distance, attenuation, &answer) == 0 ? answer : attenuation;
}

// The steps build on each other: distance comes first because blend, spread, reverb and rolloff
// are looked up by it, and Doppler needs the blend. Nothing is sent to the channels here, though
// the volume step at the end does touch the spatializer's input and the dry group.
void AudioSource::RefreshCache()
{
    AudioSourceStoredValues& s = m_Stored;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = TransformOf(gameObject);
    // 1. Position and velocity. One read of the transform gives both its matrix and its position.
    const Vector3f previous = cache.position;
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    if (transform != nullptr)
    {
        TransformGetLocalToWorldMatrix(transform->GetAccess(), matrix);
        // Elements 12 to 14 of the local-to-world matrix hold its translation, which is the world
        // position.
        cache.position = Vector3f(matrix.m_Data[12], matrix.m_Data[13], matrix.m_Data[14]);
    }
    Vector3f bodyVelocity;
    Vector3f bodyPosition;
    IPhysics* physics = GetIPhysics();
    if (gameObject != nullptr && physics != nullptr &&
        physics->GetParticleEmitterRigidbody(*gameObject, bodyVelocity, bodyPosition))
        cache.velocity = bodyVelocity;
    else
    {
        const TimeManager* time = GetTimeManagerPtr();
        const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
        // Without a body's velocity the change in position is used: 0.5 units in 0.02 seconds
        // gives 25 units per second. When no time has passed the velocity is zero, which avoids a
        // division by zero.
        cache.velocity = delta > 0.0f ? (cache.position - previous) * (1.0f / delta) : Vector3f(0, 0, 0);
    }
    AudioListener* listener = GetActiveAudioListener();
    Transform* listenerTransform = listener != nullptr ? TransformOf(listener->GetGameObjectPtr()) : nullptr;
    if (listenerTransform != nullptr)
    {
        cache.relativePosition = cache.position - listenerTransform->GetPosition();
        // The source's motion against the listener's (the listener's own update derives it).
        cache.relativeVelocity = cache.velocity - listener->GetVelocity();
        cache.distance = Magnitude(cache.relativePosition);
    }
    else
    {
        // With no listener the source counts as being at distance 0 and at rest. The direction is
        // a unit vector, so it is usable even though nothing was measured.
        cache.relativeVelocity = Vector3f(0, 0, 0);
        cache.relativePosition = Vector3f(0, 0, 1);
        cache.distance = 0.0f;
    }
    // 2. Blend, spread, pan.
    const float blend = audiosource::CurveLookup(s.panLevelCustomCurve, cache.distance, s.maxDistance);
    cache.spatialBlendLevel = blend > 0.0f ? std::min(blend, 1.0f) : 0.0f;
    const float spread = audiosource::CurveLookup(s.spreadCustomCurve, cache.distance, s.maxDistance);
    // The curve gives a fraction of a full circle, so 0.25 becomes a spread of 90 degrees.
    cache.spread = (spread > 0.0f ? std::min(spread, 1.0f) : 0.0f) * 360.0f;
    cache.stereoPan = ClampOrZero(s.pan2D, -1.0f, 1.0f);
    // 3. Distances.
    cache.minDistance = s.minDistance;
    cache.maxDistance = s.maxDistance;
    // 4. Reverb.
    if (s.bypassReverbZones)
        cache.reverbZoneMix = 0.0f;
    else
    {
        const float mix = audiosource::CurveLookup(s.reverbZoneMixCustomCurve, cache.distance, s.maxDistance);
        cache.reverbZoneMix = mix > 0.0f ? std::min(mix, kMaxReverbZoneMix) : 0.0f;
    }
    cache.reverbRoomLevel = audiosource::ReverbRoomLevel(cache.reverbZoneMix);
    // 5-6. Doppler, with the level the previous refresh left.
    AudioManager* manager = GetAudioManagerPtr();
    const float dopplerFactor = manager != nullptr ? manager->GetSettings().dopplerFactor : 1.0f;
    cache.dopplerPitch = audiosource::DopplerPitch(cache.dopplerLevel, cache.spatialBlendLevel, dopplerFactor,
                                                   cache.relativePosition, cache.relativeVelocity);
    cache.dopplerLevel = s.dopplerLevel;
    // 7. Matrices.
    CopyMatrix(matrix, cache.sourceMatrix);
    if (listenerTransform != nullptr)
    {
        Matrix4x4f listenerMatrix;
        TransformGetWorldToLocalMatrix(listenerTransform->GetAccess(), listenerMatrix);
        CopyMatrix(listenerMatrix, cache.listenerMatrix);
    }
    else
        CopyMatrix(matrix, cache.listenerMatrix);
    // 8. Output channels.
    cache.outputChannelCount = manager != nullptr && manager->GetSoundKitSystem() != nullptr
                                   ? SpeakerModeChannelCount(manager->GetActiveConfiguration().speakerMode)
                                   : 2;
    // 9. Attenuation.
    const float rolloffScale = manager != nullptr ? manager->GetSettings().rolloffScale : 1.0f;
    cache.attenuation = audiosource::Rolloff(s.rolloffMode, cache.distance, s.minDistance, s.maxDistance,
                                             rolloffScale, s.rolloffCustomCurve);
    // The spatializer's callback gets the rolloff result and may replace it. That places it after
    // Rolloff and before the volume step, which reads the final attenuation.
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr &&
        m_SpatializerData->distanceAttenuationCallback != nullptr)
    {
        void* state = nullptr;
        m_SpatializerDSP->getUserData(&state);
        cache.attenuation =
            Attenuate(m_SpatializerData->distanceAttenuationCallback, state, cache.attenuation);
    }
    // 10. Volume and audibility.
    ApplyVolumeAndAudibility();
    // 11.
    cache.mute = s.mute;
    cache.priority = s.priority;
}

void AudioSource::ApplyVolumeAndAudibility()
{
    cache.volume = m_Volume;
    float audibility = 1.0f;
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
    {
        // The blend is the one the last AssignProps wrote into the record. It scales the
        // attenuation's effect: attenuation 0.25 with blend 1 gives 0.25, and with blend 0.5 it
        // gives 1 - 0.75 * 0.5 = 0.625.
        const float h = 1.0f + (cache.attenuation - 1.0f) * m_SpatializerData->spatialBlend;
        float gain = 1.0f;
        // The attenuation must be applied exactly once. If the plug-in does it itself, the kit is
        // just told the audibility; with spatialization after the effects it goes on the
        // spatializer's input, so the effects still get the full signal; otherwise it lowers the
        // channel volume.
        if ((m_SpatializerFlags & kSpatializerFlagAppliesDistanceAttenuation) != 0)
            audibility = h;
        else if (m_Stored.spatializePostEffects && !m_Stored.bypassEffects)
            gain = audibility = h;
        else
            cache.volume *= h;
        SoundKit::DSPConnection* connection = nullptr;
        const SoundKit::Result input = m_SpatializerDSP->getInput(0, nullptr, &connection);
        Report(GetInstanceID(), input, 1418, "dsp->getInput(0, NULL, &dspCon)");
        // Set even when the gain is 1, which undoes a lower mix left from an earlier setting.
        if (input == SoundKit::Result::Ok && connection != nullptr)
            Report(GetInstanceID(), connection->setMix(gain), 1420, "dspCon->setMix(gain)");
    }
    // The kit cannot see attenuation that is applied outside the channel volume, so it is given
    // the factor here. It goes back to 1 when no spatializer is in use.
    if (m_dryGroup != nullptr)
        Report(GetInstanceID(), m_dryGroup->setAudibilityFactor(audibility), 1465,
               "m_dryGroup->setAudibilityFactor(audibilityFactor)");
}

bool AudioSource::AssignProps(SoundChannelInstance& channel)
{
    const int32_t id = GetInstanceID();
    // When a spatializer or decoder is present, distance is handled elsewhere and the channel's
    // own attenuation is 1. Otherwise blend mixes full volume with the attenuated one: attenuation
    // 0.2 at blend 0.5 gives 0.5 + 0.1 = 0.6.
    const bool spatializer = m_SpatializerDSP != nullptr && m_SpatializerData != nullptr;
    const bool decoder = channel.HasPluginDSP() && m_AmbisonicData != nullptr;
    // 1. Distance attenuation.
    channel.m_DistanceAttenuation = spatializer || decoder ? 1.0f
                                                           : (1.0f - cache.spatialBlendLevel) +
                                                                 cache.attenuation * cache.spatialBlendLevel;
    channel.UpdateVolume();
    // 2. The decoder's own attenuation.
    if (decoder)
    {
        void* state = nullptr;
        channel.GetPluginDSP()->getUserData(&state);
        const float a = Attenuate(m_AmbisonicData->distanceAttenuationCallback, state, cache.attenuation);
        // The same blend formula as in ApplyVolumeAndAudibility, again with the blend written by
        // the previous pass, because the record is updated further down.
        channel.m_PluginAttenuation = 1.0f + (a - 1.0f) * m_AmbisonicData->spatialBlend;
    }
    // 3.
    const SoundKit::Vector position = ToKit(cache.position);
    const SoundKit::Vector velocity = ToKit(cache.velocity);
    channel.set3DAttributes(&position, &velocity);
    // 4. Panning.
    {
        // The plug-in places the sound itself, so the kit's 3D panning and stereo pan are
        // neutralised; otherwise the sound would be panned twice. The real values go to the
        // plug-in through its record.
        if (spatializer)
        {
            Report(id, channel.set3DPanLevel(0.0f), 917, "channel.set3DPanLevel(0.0f)");
            Report(id, channel.setPan(0.0f), 918, "channel.setPan(0.0f)");
        }
        else if (channel.HasPluginDSP())
        {
            Report(id, channel.set3DPanLevel(0.0f), 922, "channel.set3DPanLevel(0.0f)");
            Report(id, channel.setPan(0.0f), 923, "channel.setPan(0.0f)");
        }
        else
        {
            Report(id, channel.set3DPanLevel(cache.spatialBlendLevel), 927,
                   "channel.set3DPanLevel(cache.spatialBlendLevel)");
            Report(id, channel.set3DSpread(cache.spread), 928, "channel.set3DSpread(cache.spread)");
            Report(id, channel.setPan(cache.stereoPan), 929, "channel.setPan(cache.stereoPan)");
        }
    }
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialBlend = cache.spatialBlendLevel;
        m_SpatializerData->spread = cache.spread;
        m_SpatializerData->stereoPan = cache.stereoPan;
    }
    if (m_AmbisonicData != nullptr)
    {
        m_AmbisonicData->spatialBlend = cache.spatialBlendLevel;
        m_AmbisonicData->spread = cache.spread;
        m_AmbisonicData->stereoPan = cache.stereoPan;
    }
    // 5. Distances.
    Report(id, channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance), 1804,
           "channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance)");
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->minDistance = cache.minDistance;
        m_SpatializerData->maxDistance = cache.maxDistance;
    }
    // 6. Reverb send.
    SoundKit::ReverbChannelProperties props;
    // Read first and then written back, so that only Room changes and the channel's other reverb
    // settings survive.
    Report(id, channel.getReverbProperties(&props), 974, "channel.getReverbProperties(&props)");
    if (m_SpatializerData != nullptr)
        m_SpatializerData->reverbZoneMix = cache.reverbZoneMix;
    if (m_AmbisonicData != nullptr)
        m_AmbisonicData->reverbZoneMix = cache.reverbZoneMix;
    // With a plug-in record present the kit's own send is shut at -10000 and the mix is passed in
    // the record instead, so the reverb is not fed by both.
    props.Room = m_SpatializerData != nullptr || m_AmbisonicData != nullptr ? -10000 : cache.reverbRoomLevel;
    Report(id, channel.setReverbProperties(&props), 992, "channel.setReverbProperties(&props)");
    // 7. Doppler.
    channel.m_DopplerPitch = cache.dopplerPitch;
    channel.UpdatePitch();
    // 8. Volume.
    channel.m_OwnerVolume = decoder ? cache.volume * channel.m_PluginAttenuation : cache.volume;
    channel.UpdateVolume();
    // The record has no mute field set here, so a muted source is shown to the decoder as volume
    // 0.
    if (m_AmbisonicData != nullptr)
        m_AmbisonicData->volume = cache.mute ? 0.0f : cache.volume;
    // 9-10.
    channel.setMute(cache.mute);
    Report(id, channel.setPriority(cache.priority), 1633, "channel.setPriority(cache.priority)");
    // 11.
    bool isVirtual = true;
    // The flag starts as true, so a failed query counts the channel as virtual. UpdateSource
    // gathers these results to decide whether the spatializer may rest.
    Report(id, channel.isVirtual(&isVirtual), 1231, "channel->isVirtual(&isVirtual)");
    return isVirtual;
}

void AudioSource::ApplyPluginMatrices()
{
    // Works from the cache alone, so it must run after RefreshCache; UpdateSource also calls it on
    // frames without channels, when the cached matrices are those of the last refresh. The output
    // channel count goes only to the decoder's record.
    if (m_SpatializerData != nullptr)
    {
        std::copy(cache.listenerMatrix, cache.listenerMatrix + 16, m_SpatializerData->listenerMatrix);
        std::copy(cache.sourceMatrix, cache.sourceMatrix + 16, m_SpatializerData->sourceMatrix);
    }
    if (m_AmbisonicData != nullptr)
    {
        std::copy(cache.listenerMatrix, cache.listenerMatrix + 16, m_AmbisonicData->listenerMatrix);
        std::copy(cache.sourceMatrix, cache.sourceMatrix + 16, m_AmbisonicData->sourceMatrix);
        m_AmbisonicData->outputChannelCount = cache.outputChannelCount;
    }
}

// ---- extension properties ----

int32_t AudioSource::ReadExtensionName(int32_t index) const
{
    // An index outside the list, negative ones included, reads as 0, so callers cannot tell it
    // from a stored 0.
    return index >= 0 && size_t(index) < m_ExtensionProperties.size()
               ? m_ExtensionProperties[index].extensionName
               : 0;
}

int32_t AudioSource::ReadExtensionPropertyName(int32_t index) const
{
    return index >= 0 && size_t(index) < m_ExtensionProperties.size()
               ? m_ExtensionProperties[index].propertyName
               : 0;
}

float AudioSource::ReadExtensionPropertyValue(int32_t index) const
{
    return index >= 0 && size_t(index) < m_ExtensionProperties.size() ? m_ExtensionProperties[index].value
                                                                      : 0.0f;
}

void AudioSource::ClearExtensionProperties(int32_t extensionName)
{
    // Walks from the back and fills each gap with the last entry, which was already checked, so
    // none is missed. The order is not kept: removing A from (A, B, A, C) gives (A, B, C) and then
    // (C, B). An empty list skips the loop.
    for (size_t i = m_ExtensionProperties.size(); i-- > 0;)
        if (m_ExtensionProperties[i].extensionName == extensionName)
        {
            m_ExtensionProperties[i] = m_ExtensionProperties.back();
            m_ExtensionProperties.pop_back();
        }
}

// ---- the kit's rolloff ----

float AudioSourceRolloffCallback(SoundKit::Channel*, float)
{
    // The engine attenuates by distance through the channel volume; the kit never lowers a sound.
    return 1.0f;
}
