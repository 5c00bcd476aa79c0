/*
 * Places a clip on its track and works out how time and weight run inside and around it. Getters
 * for optional settings ask the asset's feature flags first, so an unsupported setting reads as
 * neutral. ToLocalTime takes a sequence time through extrapolation, speed and clip-in, in that
 * order, while EvaluateMixIn and EvaluateMixOut give the weights at the two ends, with a blend
 * taking the place of an ease. Changing the parent or the start also updates the track, which
 * holds the clip list and its sorted state.
 */
#include "Managed/RazezAraruz.Timeline/SequenceClip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
namespace
{
// The smallest double above zero. As the floor in set_duration it keeps a duration that was set
// from being exactly 0.
constexpr double kSmallestPositiveDouble = std::numeric_limits<double>::denorm_min();
constexpr float kSmallestPositiveFloat = std::numeric_limits<float>::denorm_min();

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// One key cannot describe a change from one value to another, so such a curve counts as missing.
bool HasTwoKeys(AnimationCurve* curve)
{
    return curve != nullptr && curve->get_length() >= 2;
}
} // namespace

SequenceClip* SequenceClip::New()
{
    auto* clip = static_cast<SequenceClip*>(scripting::ObjectNew(ManagedClass()));
    if (clip == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    clip->m_TimeScale = 1.0;
    // Below zero means no blend is set: get_hasBlendIn and get_hasBlendOut test for more than 0,
    // so the ease durations apply.
    clip->m_BlendInDuration = -1.0;
    clip->m_BlendOutDuration = -1.0;
    clip->m_BlendInCurveMode = 0;
    clip->m_BlendOutCurveMode = 0;
    return clip;
}

SequenceClip* SequenceClip::New(SequenceTrack* track)
{
    SequenceClip* clip = New();
    clip->set_parentTrack(track);
    return clip;
}

void SequenceClip::set_parentTrack(SequenceTrack* track)
{
    // Setting the same track again must not take the clip out of the list and add it back.
    if (track == m_ParentTrack)
        return;
    if (m_ParentTrack != nullptr)
        m_ParentTrack->RemoveClip(this);
    // Assigned after the old track has let go and before the new one adds the clip, so AddClip
    // meets a clip that already names it as parent.
    m_ParentTrack = track;
    if (track != nullptr)
        track->AddClip(this);
}

// NaN and infinity give the fallback, for which the setters pass the current value, so a bad write
// changes nothing. Finite values are limited to kMaxTimeValue either way.
double SequenceClip::Sanitize(double value, double fallback)
{
    if (!std::isfinite(value))
    {
        Debug::LogError(
            scripting::StringNew("A clip time was not a finite number; the previous value is kept."));
        return fallback;
    }
    return std::clamp(value, -kMaxTimeValue, kMaxTimeValue);
}

namespace
{
// The feature slot of the asset's class (null when the class does not implement
// IClipFeatureSource), remembered for the last class asked about: the features are read several
// times per clip and frame, mostly for assets of one class, and neither a class's interfaces nor its
// slots change (main thread only, like the clips).
using FeatureSlot = ClipFeatures (*)(scripting::Object* self);
FeatureSlot FeatureSlotOf(scripting::Object* asset)
{
    static scripting::ClassRecord* s_Class = nullptr;
    static FeatureSlot s_Slot = nullptr;
    scripting::ClassRecord* klass = scripting::ObjectGetClass(asset);
    // One entry is kept, and null is remembered like any other slot, so a class without the
    // interface is not tested again on each call.
    if (klass != s_Class)
    {
        s_Slot = scripting::ObjectIsInstance(asset, IClipFeatureSource::ManagedClass()) != nullptr
                     ? scripting::VirtualsOf<IClipFeatureSourceVirtuals>(asset).ClipFeatures
                     : nullptr;
        s_Class = klass;
    }
    return s_Slot;
}
} // namespace

namespace
{
ClipFeatures AskAsset(scripting::Object* asset)
{
    // A clip without an asset and an asset without the interface both get the default features.
    if (asset == nullptr)
        return SequenceClip::kDefaultFeatures;
    const FeatureSlot slot = FeatureSlotOf(asset);
    return slot != nullptr ? slot(asset) : SequenceClip::kDefaultFeatures;
}
} // namespace

// Asks the asset once and makes this scope current, keeping the previous one in m_Outer so that
// scopes can nest. A null clip gets the default features. Members initialise in declaration order,
// so m_Asset must be declared before m_Features, which reads it.
SequenceClip::FeatureScope::FeatureScope(SequenceClip* clip)
    : m_Clip(clip), m_Asset(clip != nullptr ? clip->m_Asset : nullptr),
      m_Features(clip != nullptr ? AskAsset(m_Asset) : kDefaultFeatures), m_Outer(s_FeatureScope)
{
    s_FeatureScope = this;
}

SequenceClip::FeatureScope::~FeatureScope()
{
    // Puts the enclosing scope back, which is right only if scopes end in the reverse order of
    // their creation, as local variables do.
    s_FeatureScope = m_Outer;
}

ClipFeatures SequenceClip::AskClipFeatures()
{
    // Goes to the asset without looking at the current FeatureScope.
    return AskAsset(m_Asset);
}

// One shared bit is enough: features 20 and flag 4 give true. A flag of None gives false.
bool SequenceClip::HasAny(ClipFeatures features, ClipFeatures flag)
{
    return (static_cast<std::int32_t>(features) & static_cast<std::int32_t>(flag)) != 0;
}

bool SequenceClip::SupportsExtrapolation(SequenceClip* clip)
{
    return clip != nullptr && HasAny(clip->get_clipFeatures(), ClipFeatures::Extrapolation);
}

void SequenceClip::set_start(double value)
{
    // The finite check comes first, so max never sees NaN; a negative start then becomes 0.
    const double start = std::max(Sanitize(value, m_Start), 0.0);
    // The track's clip order depends on the starts, so it is marked unsorted, but only when the
    // value really changes.
    if (m_ParentTrack != nullptr && start != m_Start)
        m_ParentTrack->ClearClipsSorted();
    m_Start = start;
}

void SequenceClip::set_duration(double value)
{
    m_Duration = std::max(Sanitize(value, m_Duration), kSmallestPositiveDouble);
}

double SequenceClip::get_clipIn()
{
    return HasAny(get_clipFeatures(), ClipFeatures::ClipIn) ? m_ClipIn : 0.0;
}

double SequenceClip::get_timeScale()
{
    // Limited on each read, so a stored scale outside the range is never handed out; without speed
    // support the clip runs at 1.
    return HasAny(get_clipFeatures(), ClipFeatures::SpeedMultiplier)
               ? std::clamp(m_TimeScale, kTimeScaleMin, kTimeScaleMax)
               : 1.0;
}

ExtrapolationMode SequenceClip::get_preExtrapolationMode()
{
    return HasAny(get_clipFeatures(), ClipFeatures::Extrapolation) ? m_PreExtrapolationMode
                                                                   : ExtrapolationMode::None;
}

ExtrapolationMode SequenceClip::get_postExtrapolationMode()
{
    return HasAny(get_clipFeatures(), ClipFeatures::Extrapolation) ? m_PostExtrapolationMode
                                                                   : ExtrapolationMode::None;
}

void SequenceClip::set_preExtrapolationMode(ExtrapolationMode mode)
{
    // Unlike the getter, this changes what is stored: without extrapolation support the field is
    // set to None and the requested mode is lost.
    m_PreExtrapolationMode =
        HasAny(get_clipFeatures(), ClipFeatures::Extrapolation) ? mode : ExtrapolationMode::None;
}

void SequenceClip::set_postExtrapolationMode(ExtrapolationMode mode)
{
    m_PostExtrapolationMode =
        HasAny(get_clipFeatures(), ClipFeatures::Extrapolation) ? mode : ExtrapolationMode::None;
}

double SequenceClip::get_easeInDuration()
{
    if (!HasAny(get_clipFeatures(), ClipFeatures::Blending))
        return 0.0;
    // Each ease may cover at most 49% of the clip, so ease-in and ease-out cannot overlap. A 10
    // second clip allows 4.9 seconds for each.
    return std::min(std::max(m_EaseInDuration, 0.0), get_duration() * 0.49);
}

double SequenceClip::get_easeOutDuration()
{
    if (!HasAny(get_clipFeatures(), ClipFeatures::Blending))
        return 0.0;
    return std::min(std::max(m_EaseOutDuration, 0.0), get_duration() * 0.49);
}

double SequenceClip::get_blendInDuration()
{
    // An unset blend comes out as the stored -1; get_hasBlendIn is the test for a real one.
    return HasAny(get_clipFeatures(), ClipFeatures::Blending) ? m_BlendInDuration : 0.0;
}

double SequenceClip::get_blendOutDuration()
{
    return HasAny(get_clipFeatures(), ClipFeatures::Blending) ? m_BlendOutDuration : 0.0;
}

bool SequenceClip::get_hasBlendIn()
{
    return HasAny(get_clipFeatures(), ClipFeatures::Blending) && m_BlendInDuration > 0.0;
}

bool SequenceClip::get_hasBlendOut()
{
    return HasAny(get_clipFeatures(), ClipFeatures::Blending) && m_BlendOutDuration > 0.0;
}

double SequenceClip::get_mixInDuration()
{
    // A blend wins over an ease. With an ease of 2 on a 10 second clip, a blend of 0.5 gives 0.5
    // and an unset blend gives 2.
    return get_hasBlendIn() ? get_blendInDuration() : get_easeInDuration();
}

double SequenceClip::get_mixOutDuration()
{
    return get_hasBlendOut() ? get_blendOutDuration() : get_easeOutDuration();
}

AnimationCurve* SequenceClip::get_mixInCurve()
{
    // A missing or too short curve is replaced in the field itself, by a rise from 0 to 1, so
    // later calls return the same curve.
    if (!HasTwoKeys(m_MixInCurve))
        m_MixInCurve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    return m_MixInCurve;
}

AnimationCurve* SequenceClip::get_mixOutCurve()
{
    // The counterpart falls from 1 to 0.
    if (!HasTwoKeys(m_MixOutCurve))
        m_MixOutCurve = AnimationCurve::EaseInOut(0.0f, 1.0f, 1.0f, 0.0f);
    return m_MixOutCurve;
}

double SequenceClip::get_extrapolatedStart()
{
    return m_Start - (m_PreExtrapolationMode != ExtrapolationMode::None ? m_PreExtrapolationTime : 0.0);
}

double SequenceClip::get_extrapolatedDuration()
{
    double duration = get_duration();
    // Capped before it is added, so that even an infinite time leaves a finite sum.
    if (m_PostExtrapolationMode != ExtrapolationMode::None)
        duration += std::min(m_PostExtrapolationTime, kMaxTimeValue);
    if (m_PreExtrapolationMode != ExtrapolationMode::None)
        duration += m_PreExtrapolationTime;
    return duration;
}

bool SequenceClip::IsPreExtrapolatedTime(double sequenceTime)
{
    // The window includes its first instant and stops just before the start, which belongs to the
    // clip itself.
    return HasAny(get_clipFeatures(), ClipFeatures::Extrapolation) &&
           m_PreExtrapolationMode != ExtrapolationMode::None && sequenceTime < m_Start &&
           sequenceTime >= m_Start - m_PreExtrapolationTime;
}

bool SequenceClip::IsPostExtrapolatedTime(double sequenceTime)
{
    // The end itself still counts as inside the clip. Comparing the distance past the end also
    // works when the extrapolation time is infinite.
    return HasAny(get_clipFeatures(), ClipFeatures::Extrapolation) &&
           m_PostExtrapolationMode != ExtrapolationMode::None && sequenceTime > get_end() &&
           sequenceTime - get_end() < m_PostExtrapolationTime;
}

float SequenceClip::EvaluateMixIn(double sequenceTime)
{
    if (!HasAny(get_clipFeatures(), ClipFeatures::Blending))
        return 1.0f;
    const double mix = get_mixInDuration();
    // Written as a negated comparison so that NaN is caught too; a mix this short would otherwise
    // divide by almost nothing.
    if (!(mix > Mathf::Epsilon))
        return 1.0f;
    // Runs from 0 at the start to 1 where the mix ends: start 2, mix 0.5 and time 2.25 give 0.5.
    // The difference is taken in double before narrowing, which keeps precision late in a long
    // sequence.
    const float x = static_cast<float>(sequenceTime - m_Start) / static_cast<float>(mix);
    return Clamp01(get_mixInCurve()->Evaluate(x));
}

float SequenceClip::EvaluateMixOut(double sequenceTime)
{
    if (!HasAny(get_clipFeatures(), ClipFeatures::Blending))
        return 1.0f;
    const double mix = get_mixOutDuration();
    if (!(mix > Mathf::Epsilon))
        return 1.0f;
    // Measured from where the fade begins. Start 2, duration 4 and mix 1 put that at 5, so time
    // 5.25 gives 0.25.
    const float x =
        static_cast<float>(sequenceTime - (m_Start + (get_duration() - mix))) / static_cast<float>(mix);
    return Clamp01(get_mixOutCurve()->Evaluate(x));
}

// Takes and returns time relative to the clip's start, so a negative time lies before the clip.
double SequenceClip::ExtrapolatedTime(double time, ExtrapolationMode mode, double duration)
{
    // fmod by zero would give NaN.
    if (duration == 0.0)
        return 0.0;
    switch (mode)
    {
        case ExtrapolationMode::Hold:
            return time < 0.0 ? 0.0 : (time > duration ? duration : time);
        case ExtrapolationMode::Loop:
            // With a duration of 2, time -0.5 gives 1.5 and time 5 gives 1. A time equal to the
            // duration is kept and does not wrap to 0.
            if (time < 0.0)
                return duration - std::fmod(-time, duration);
            return time > duration ? std::fmod(time, duration) : time;
        case ExtrapolationMode::PingPong:
        {
            const double period = 2.0 * duration;
            // Folds the time into one there-and-back period, then mirrors the second half. With a
            // duration of 2, time 3 gives 1 on the way back, and time -1 maps to 3 and so also to
            // 1.
            const double p = time >= 0.0 ? std::fmod(time, period) : period - std::fmod(-time, period);
            return duration - std::fabs(p - duration);
        }
        // Time simply runs on past the clip's ends.
        case ExtrapolationMode::None:
        case ExtrapolationMode::Continue:
        default:
            return time;
    }
}

double SequenceClip::ToLocalTime(double sequenceTime)
{
    // A time before the sequence begins is returned as it came, with neither speed nor clip-in
    // applied.
    if (sequenceTime < 0.0)
        return sequenceTime;
    double local = 0.0;
    if (IsPreExtrapolatedTime(sequenceTime))
        local = ExtrapolatedTime(sequenceTime - m_Start, m_PreExtrapolationMode, get_duration());
    else
    {
        local = sequenceTime - m_Start;
        if (IsPostExtrapolatedTime(sequenceTime))
            local = ExtrapolatedTime(local, m_PostExtrapolationMode, get_duration());
    }
    // Extrapolation has already wrapped the time in sequence seconds, so speed comes after it, and
    // clip-in comes last so that speed does not scale it. For a looping clip with start 10,
    // duration 4, speed 2 and clip-in 1, a post-extrapolated time of 15 goes from 5 to 1, then 2,
    // then 3.
    local *= get_timeScale();
    if (HasAny(get_clipFeatures(), ClipFeatures::ClipIn))
        local += m_ClipIn;
    return local;
}

std::int32_t SequenceClip::ItemHash()
{
    // Reads the stored fields rather than the getters, so the asset's features do not affect the
    // hash. Ease and blend durations are not part of it.
    return HashCombine(HashDouble(m_Start), HashDouble(m_Duration), HashDouble(m_TimeScale),
                       HashDouble(m_ClipIn), static_cast<std::int32_t>(m_PreExtrapolationMode),
                       static_cast<std::int32_t>(m_PostExtrapolationMode));
}

scripting::String* SequenceClip::ToString()
{
    std::string name = "<unnamed>";
    if (m_DisplayName != nullptr)
        scripting::StringToUtf8(m_DisplayName, name);
    char text[160];
    // The buffer holds only the numbers and is cut off by snprintf if need be; the name is joined
    // afterwards and may have any length.
    std::snprintf(text, sizeof text, " (start:%.5g end:%.5g clip-in:%.5g%s)", m_Start, get_end(), m_ClipIn,
                  m_ParentTrack != nullptr ? " on a track" : "");
    return scripting::StringNew((name + text).c_str());
}

void SequenceClip::OnAfterDeserialize()
{
    // In data of a lower version the clip-in has not been scaled yet, while ToLocalTime adds it
    // after the speed. A clip-in of 2 at scale 1.5 therefore becomes 3.
    if (m_Version < kCurrentVersion && m_ClipIn > 0.0 && m_TimeScale > kSmallestPositiveFloat)
        m_ClipIn *= m_TimeScale;
}
#define SCRIPTING_MEMBERS_DEFINE IClipFeatureSource
#include "Managed/RazezAraruz.Timeline/IClipFeatureSource.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SequenceClip
#include "Managed/RazezAraruz.Timeline/SequenceClip.members.inc"
} // namespace RazezAraruz::Timeline

using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;

SCRIPTING_VALUE_TYPE(RazezAraruz::Timeline::ClipFeatures, kTimelineNamespace, "ClipFeatures",
                     kTimelineFileName)
{
    builder.Value("None", 0);
    // Each feature has its own bit, so values combine with a bitwise or; -1 sets all bits,
    // including those without a name.
    builder.Value("Looping", 1);
    builder.Value("Extrapolation", 2);
    builder.Value("ClipIn", 4);
    builder.Value("SpeedMultiplier", 8);
    builder.Value("Blending", 16);
    builder.Value("All", -1);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Timeline::ExtrapolationMode, kTimelineNamespace, "ExtrapolationMode",
                     kTimelineFileName)
{
    // Must agree with the C++ enum, whose numbers ItemHash also mixes in.
    builder.Value("None", 0);
    builder.Value("Hold", 1);
    builder.Value("Loop", 2);
    builder.Value("PingPong", 3);
    builder.Value("Continue", 4);
}

SCRIPTING_INTERFACE(RazezAraruz::Timeline::IClipFeatureSource, kTimelineNamespace, "IClipFeatureSource",
                    kTimelineFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/IClipFeatureSource.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::SequenceClip, kTimelineNamespace, "SequenceClip", kTimelineFileName)
{
    using RazezAraruz::Timeline::SequenceClip;
    // Stored in its track's clip list; the parent track is not stored but set again on load.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/SequenceClip.members.inc"
}
