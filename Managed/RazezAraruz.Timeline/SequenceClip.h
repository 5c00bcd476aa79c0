#pragma once
// SequenceClip: one clip asset placed on a track. It owns the mapping from sequence time to the
// clip's local time (start, clip-in, speed, extrapolation before and after) and the blend weight at
// a sequence time (ease or blend in and out through the mix curves). The runtime items call these
// every frame. Which features apply is the asset's choice (IClipFeatureSource); an asset without a
// declaration, or no asset, gets blending only, and the feature-gated values then read 0, 1 or None
// whatever is stored.
//
// Stored times are untrusted: start and duration are sanitised when set (not-a-number and infinities
// keep the old value with an error logged, the rest is clamped to +-1 000 000 s; start is at least
// 0, duration at least the smallest positive double), the time scale reads clamped to
// [0.001, 1000], ease durations read clamped to [0, 0.49 x duration], and the post-extrapolation
// time counts for at most 1 000 000 s.
//
// The clip belongs to its track's clip list; m_ParentTrack is the track that holds it. Setting the
// parent track moves the clip between the tracks' lists; a start that moves clears the track's
// sorted-clips flag.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct AnimationCurve;
struct AnimationClip;
} // namespace RazezAraruz

namespace RazezAraruz::Timeline
{
struct SequenceTrack;

enum class ClipFeatures : std::int32_t
{
    None = 0,
    Looping = 1,
    Extrapolation = 2,
    ClipIn = 4,
    SpeedMultiplier = 8,
    Blending = 16,
    All = -1,
};

enum class ExtrapolationMode : std::int32_t
{
    None = 0,
    Hold = 1,
    Loop = 2,
    PingPong = 3,
    Continue = 4,
};

// The clip-feature declaration of an asset: one read-only clipFeatures property. An implementing
// class fills the slot with a table row, MEMBER_OVERRIDE_AS(IClipFeatureSourceVirtuals, ClipFeatures,
// Body, "get_clipFeatures", ...), and declares builder.Implements<IClipFeatureSource>().
struct IClipFeatureSource : scripting::Object
{
    SCRIPTING_OBJECT(IClipFeatureSource, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/IClipFeatureSource.members.inc"
};
struct IClipFeatureSourceVirtuals
{
    Timeline::ClipFeatures (*ClipFeatures)(scripting::Object* self);
};

struct SequenceClip : scripting::Object
{
    SCRIPTING_OBJECT(SequenceClip, scripting::Object)

    static constexpr ClipFeatures kDefaultFeatures = ClipFeatures::Blending;
    static constexpr float kDefaultClipDuration = 5.0f;
    static constexpr double kTimeScaleMin = 0.001;
    static constexpr double kTimeScaleMax = 1000.0;
    static constexpr double kMinDuration = 1.0 / 60.0;
    static constexpr double kMaxTimeValue = 1000000.0;
    static constexpr std::int32_t kCurrentVersion = 1;

    SequenceTrack* m_ParentTrack;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/SequenceClip.members.inc"

    // A clip with time scale 1, both blend durations -1 and both curve modes 0, on no track.
    static SequenceClip* New();
    // The same on the track (appended to its clips; null: on no track).
    static SequenceClip* New(SequenceTrack* track);

    SequenceTrack* get_parentTrack()
    {
        return m_ParentTrack;
    }
    // Moves the clip: out of the old track's clips, into the new one's (none for null).
    void set_parentTrack(SequenceTrack* track);

    ClipFeatures get_clipFeatures();
    static bool HasAny(ClipFeatures features, ClipFeatures flag);

    // While a scope lives, the clip's features are asked of its asset once: one evaluation of a clip
    // reads them about ten times (its times, blends and extrapolation), and nothing in between can
    // change them. A read for another clip, or after the clip's asset was replaced, asks the asset.
    // Scopes nest; main thread only, like the clips.
    class FeatureScope
    {
    public:
        explicit FeatureScope(SequenceClip* clip);
        ~FeatureScope();
        FeatureScope(const FeatureScope&) = delete;
        FeatureScope& operator=(const FeatureScope&) = delete;

    private:
        friend struct SequenceClip;
        SequenceClip* m_Clip;
        scripting::Object* m_Asset;
        ClipFeatures m_Features;
        FeatureScope* m_Outer;
    };
    // The innermost live scope (on the stack, which the collector scans), or null.
    static inline FeatureScope* s_FeatureScope = nullptr;
    // The features as the asset gives them, past any scope.
    ClipFeatures AskClipFeatures();
    static bool SupportsExtrapolation(SequenceClip* clip);

    double get_start()
    {
        return m_Start;
    }
    void set_start(double value);
    double get_duration()
    {
        return m_Duration;
    }
    void set_duration(double value);
    double get_end()
    {
        return m_Start + m_Duration;
    }
    double get_clipIn();
    double get_timeScale();
    ExtrapolationMode get_preExtrapolationMode();
    ExtrapolationMode get_postExtrapolationMode();
    void set_preExtrapolationMode(ExtrapolationMode mode);
    void set_postExtrapolationMode(ExtrapolationMode mode);
    void SetPreExtrapolationTime(double time)
    {
        m_PreExtrapolationTime = time;
    }
    void SetPostExtrapolationTime(double time)
    {
        m_PostExtrapolationTime = time;
    }
    double get_easeInDuration();
    double get_easeOutDuration();
    double get_blendInDuration();
    double get_blendOutDuration();
    bool get_hasBlendIn();
    bool get_hasBlendOut();
    double get_mixInDuration();
    double get_mixOutDuration();
    double get_mixOutTime()
    {
        return get_duration() - get_mixOutDuration() + m_Start;
    }
    // The stored curve when it has at least two keys; otherwise a new ease-in-out curve from (0, 0)
    // to (1, 1) (in) or from (0, 1) to (1, 0) (out) is stored and returned.
    AnimationCurve* get_mixInCurve();
    AnimationCurve* get_mixOutCurve();
    void set_mixInCurve(AnimationCurve* curve)
    {
        m_MixInCurve = curve;
    }
    void set_mixOutCurve(AnimationCurve* curve)
    {
        m_MixOutCurve = curve;
    }
    double get_extrapolatedStart();
    double get_extrapolatedDuration();

    bool IsPreExtrapolatedTime(double sequenceTime);
    bool IsPostExtrapolatedTime(double sequenceTime);
    float EvaluateMixIn(double sequenceTime);
    float EvaluateMixOut(double sequenceTime);
    // Sequence time to the asset's local time; negative times come back unchanged.
    double ToLocalTime(double sequenceTime);
    // t relative to the clip start, folded by the mode over a clip of duration d (0 when d is 0).
    static double ExtrapolatedTime(double time, ExtrapolationMode mode, double duration);
    std::int32_t ItemHash();
    scripting::String* ToString();

    // Stored clips older than version 1 kept their clip-in in sequence seconds.
    void OnAfterDeserialize();
    void OnBeforeSerialize()
    {
        m_Version = kCurrentVersion;
    }

    // The value clamped to +-1 000 000 s; not-a-number and infinities log an error and give the fallback.
    static double Sanitize(double value, double fallback);
};
// The scope's answer is read in place: an evaluation asks about ten times.
inline ClipFeatures SequenceClip::get_clipFeatures()
{
    if (const FeatureScope* scope = s_FeatureScope;
        scope != nullptr && scope->m_Clip == this && scope->m_Asset == m_Asset)
        return scope->m_Features;
    return AskClipFeatures();
}
} // namespace RazezAraruz::Timeline

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Timeline::ClipFeatures)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Timeline::ExtrapolationMode)
