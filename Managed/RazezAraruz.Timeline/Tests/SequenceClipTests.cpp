// SequenceClip: feature-gated reads, sanitised times, the mapping to local time with extrapolation,
// the mix weights through the default curves, the change hash and the clip-in upgrade.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
#include "Managed/RazezAraruz.Timeline/Tests/TimelineTestAssets.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace timelinetests
{
// FeatureAsset's member list is included twice: here under the DEFINE macro and again in the
// registration body below under the REGISTER macro, so both passes read one list and cannot drift
// apart.
#define SCRIPTING_MEMBERS_DEFINE FeatureAsset
#include "Managed/RazezAraruz.Timeline/Tests/FeatureAsset.members.inc"
} // namespace timelinetests

SCRIPTING_CLASS(timelinetests::FeatureAsset, "TimelineTests", "FeatureAsset",
                enginetests::kExportTestAssembly)
{
    // This interface is what separates FeatureAsset from PlainAsset: a clip on an asset that
    // registers it reads the asset's m_Features, while a clip on PlainAsset falls back to
    // Blending.
    builder.Implements<RazezAraruz::Timeline::IClipFeatureSource>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/Tests/FeatureAsset.members.inc"
}
// The empty body matters: PlainAsset registers no feature interface, and the tests for undeclared
// features depend on that.
SCRIPTING_CLASS(timelinetests::PlainAsset, "TimelineTests", "PlainAsset", enginetests::kExportTestAssembly) {}

namespace enginetests
{
namespace
{
using RazezAraruz::Timeline::ClipFeatures;
using RazezAraruz::Timeline::ExtrapolationMode;
using RazezAraruz::Timeline::HashCombine;
using RazezAraruz::Timeline::HashDouble;
using RazezAraruz::Timeline::SequenceClip;
using timelinetests::FeatureAsset;
using timelinetests::PlainAsset;

// The default curves are made on first use; one clip's weights before the first test put their
// metadata in every test's memory baseline.
[[maybe_unused]] const bool g_WarmUp = AddTestWarmUp(
    []
    {
        // The clip has no asset, which still allows blending, and its eases are non-zero because
        // an ease of 0 gives weight 1 at once. Both mix functions are called so that both default
        // curves get made.
        SequenceClip* clip = SequenceClip::New();
        clip->m_Duration = 2.0;
        clip->m_EaseInDuration = 0.5;
        clip->m_EaseOutDuration = 0.5;
        (void)clip->EvaluateMixIn(0.25);
        (void)clip->EvaluateMixOut(1.75);
        (void)clip->ToString();
        // Curves hold native keys, so both are finalised by hand here instead of staying alive
        // until the collector finds the clip.
        clip->m_MixInCurve->Finalize();
        clip->m_MixOutCurve->Finalize();
    });

class SequenceClipTest : public DomainTest
{
protected:
    // A clip of [start, start + duration) on an asset with every feature.
    static SequenceClip* Clip(double start, double duration, ClipFeatures features = ClipFeatures::All)
    {
        // The fields are written directly, not through the setters. set_start and set_duration
        // clamp their argument and the mode setters check the features, so direct writes let a
        // test store values that the getters must then correct. The clip also has no parent track.
        SequenceClip* clip = SequenceClip::New();
        clip->m_Asset = FeatureAsset::New(features);
        clip->m_Start = start;
        clip->m_Duration = duration;
        return clip;
    }
};

// Each stored value below differs from the one its getter must return, except the ease, which
// Blending allows. A getter that handed out its raw field would therefore fail.
TEST_F(SequenceClipTest, AssetsWithoutADeclarationOnlyBlend)
{
    // The casts give both list entries the same pointer type, which the braced list needs to
    // deduce its element type. The null entry stands for a clip without an asset and the second
    // for an asset that declares nothing.
    for (RazezAraruz::Playables::PlayableAsset* asset :
         {static_cast<RazezAraruz::Playables::PlayableAsset*>(nullptr),
          static_cast<RazezAraruz::Playables::PlayableAsset*>(
              static_cast<scripting::Object*>(scripting::ObjectNew(PlainAsset::ManagedClass())))})
    {
        SequenceClip* clip = SequenceClip::New();
        clip->m_Asset = asset;
        clip->m_Duration = 4.0;
        clip->m_ClipIn = 3.0;
        clip->m_TimeScale = 2.0;
        clip->m_PreExtrapolationMode = ExtrapolationMode::Loop;
        clip->m_PostExtrapolationMode = ExtrapolationMode::Hold;
        // With a duration of 4 the ease may reach 1.96, so the stored 1.0 passes unclamped.
        clip->m_EaseInDuration = 1.0;
        EXPECT_EQ(clip->get_clipFeatures(), ClipFeatures::Blending);
        EXPECT_EQ(clip->get_clipIn(), 0.0);
        EXPECT_EQ(clip->get_timeScale(), 1.0);
        EXPECT_EQ(clip->get_preExtrapolationMode(), ExtrapolationMode::None);
        EXPECT_EQ(clip->get_postExtrapolationMode(), ExtrapolationMode::None);
        EXPECT_EQ(clip->get_easeInDuration(), 1.0);
        EXPECT_FALSE(SequenceClip::SupportsExtrapolation(clip));
        // Without the feature, setting a mode stores None.
        clip->set_postExtrapolationMode(ExtrapolationMode::Loop);
        // The field is read here instead of the getter, because the getter would answer None even
        // if Loop had been stored.
        EXPECT_EQ(clip->m_PostExtrapolationMode, ExtrapolationMode::None);
    }
    EXPECT_FALSE(SequenceClip::SupportsExtrapolation(nullptr));
    // This asset declares extrapolation and nothing else, so the setter now keeps the mode while
    // everything to do with blending must stay off.
    SequenceClip* declared = Clip(0.0, 1.0, ClipFeatures::Extrapolation);
    declared->set_preExtrapolationMode(ExtrapolationMode::PingPong);
    EXPECT_EQ(declared->get_preExtrapolationMode(), ExtrapolationMode::PingPong);
    EXPECT_TRUE(SequenceClip::SupportsExtrapolation(declared));
    // No blending declared: ease reads 0 and the weights are 1.
    declared->m_EaseInDuration = 0.5;
    EXPECT_EQ(declared->get_easeInDuration(), 0.0);
    // With blending the weight at the very start of an ease would be 0. Here the ease reads 0, so
    // there is no ramp and the clip has full weight from its first moment.
    EXPECT_EQ(declared->EvaluateMixIn(0.0), 1.0f);
}

// A feature scope answers for its own clip and asset only: another clip, the same clip after its
// asset was replaced, and every read after the scope ends ask the asset; an inner scope hands back
// to the outer one.
TEST_F(SequenceClipTest, AFeatureScopeAnswersForItsClipAndAssetOnly)
{
    SequenceClip* clip = Clip(0.0, 1.0, ClipFeatures::Blending);
    SequenceClip* other = Clip(0.0, 1.0, ClipFeatures::ClipIn);
    auto* asset = static_cast<FeatureAsset*>(clip->m_Asset);
    {
        // The scope takes its answer when it is constructed, so it has to exist before the asset's
        // features change in the next statement. Reversing the two would make it remember Looping.
        const SequenceClip::FeatureScope scope(clip);
        asset->m_Features = ClipFeatures::Looping; // not asked again within the scope
        EXPECT_EQ(clip->get_clipFeatures(), ClipFeatures::Blending);
        EXPECT_EQ(other->get_clipFeatures(), ClipFeatures::ClipIn);
        {
            // Only the innermost scope answers. While this one is open it holds ClipIn for the
            // other clip, and the first clip's asset is asked directly and reports the changed
            // Looping.
            const SequenceClip::FeatureScope inner(other);
            static_cast<FeatureAsset*>(other->m_Asset)->m_Features = ClipFeatures::Extrapolation;
            EXPECT_EQ(other->get_clipFeatures(), ClipFeatures::ClipIn);
            EXPECT_EQ(clip->get_clipFeatures(), ClipFeatures::Looping) << "the inner scope is another clip's";
        }
        EXPECT_EQ(clip->get_clipFeatures(), ClipFeatures::Blending) << "back to the outer scope";
        // The inner scope has ended and the outer one belongs to another clip, so this read
        // reaches the asset and sees the change made inside the inner block.
        EXPECT_EQ(other->get_clipFeatures(), ClipFeatures::Extrapolation);
        clip->m_Asset = FeatureAsset::New(ClipFeatures::SpeedMultiplier);
        EXPECT_EQ(clip->get_clipFeatures(), ClipFeatures::SpeedMultiplier) << "a replaced asset is asked";
        clip->m_Asset = nullptr;
        EXPECT_EQ(clip->get_clipFeatures(), ClipFeatures::Blending) << "no asset: the default";
        // The first asset is put back so that the read after the scope finds its Looping value.
        clip->m_Asset = asset;
    }
    EXPECT_EQ(clip->get_clipFeatures(), ClipFeatures::Looping) << "after the scope the asset answers";
}

TEST_F(SequenceClipTest, TimeScaleAndEaseReadClamped)
{
    struct ScaleCase
    {
        double stored, read;
    };
    // A time scale reads within 0.001 to 1000: 5000 comes down to 1000, while 0 and -2 come up to
    // 0.001, so a reader never gets zero or a negative speed. 2.5 is in range and passes through.
    for (const ScaleCase& c :
         {ScaleCase{5000.0, 1000.0}, ScaleCase{0.0, 0.001}, ScaleCase{-2.0, 0.001}, ScaleCase{2.5, 2.5}})
    {
        SequenceClip* clip = Clip(0.0, 1.0, ClipFeatures::SpeedMultiplier);
        clip->m_TimeScale = c.stored;
        EXPECT_DOUBLE_EQ(clip->get_timeScale(), c.read) << c.stored;
    }
    struct EaseCase
    {
        double stored, duration, read;
    };
    // An ease is limited to 0.49 of the duration: a stored 10 on a 4 second clip reads 0.49 x 4 =
    // 1.96. Two eases at the limit cover 0.98 of the clip, so they cannot meet. A negative ease
    // reads 0.
    for (const EaseCase& c : {EaseCase{10.0, 4.0, 1.96}, EaseCase{-1.0, 4.0, 0.0}, EaseCase{1.0, 4.0, 1.0}})
    {
        SequenceClip* clip = Clip(0.0, c.duration);
        clip->m_EaseInDuration = c.stored;
        clip->m_EaseOutDuration = c.stored;
        EXPECT_DOUBLE_EQ(clip->get_easeInDuration(), c.read) << c.stored;
        EXPECT_DOUBLE_EQ(clip->get_easeOutDuration(), c.read) << c.stored;
    }
}

TEST_F(SequenceClipTest, BlendsAtOrBelowZeroFallBackToTheEase)
{
    struct Case
    {
        double blend, mix;
        bool hasBlend;
    };
    // A blend counts only when it is above zero. 0 and -1 leave the ease of 0.75 in charge, while
    // a blend of 0.5 replaces it even though it is shorter.
    for (const Case& c : {Case{0.0, 0.75, false}, Case{-1.0, 0.75, false}, Case{0.5, 0.5, true}})
    {
        SequenceClip* clip = Clip(1.0, 4.0);
        clip->m_EaseInDuration = 0.75;
        clip->m_EaseOutDuration = 0.75;
        clip->m_BlendInDuration = c.blend;
        clip->m_BlendOutDuration = c.blend;
        EXPECT_EQ(clip->get_hasBlendIn(), c.hasBlend) << c.blend;
        EXPECT_EQ(clip->get_hasBlendOut(), c.hasBlend) << c.blend;
        EXPECT_DOUBLE_EQ(clip->get_mixInDuration(), c.mix) << c.blend;
        EXPECT_DOUBLE_EQ(clip->get_mixOutDuration(), c.mix) << c.blend;
        // The mix out starts its own length before the clip's end: with start 1 and duration 4
        // that is 4 - 0.75 + 1 = 4.25 for the ease and 4.5 for the blend.
        EXPECT_DOUBLE_EQ(clip->get_mixOutTime(), 4.0 - c.mix + 1.0) << c.blend;
    }
    // A new clip's blends are -1.
    SequenceClip* fresh = SequenceClip::New();
    // Being below zero, -1 means no blend, so a new clip uses its eases until a blend is set.
    EXPECT_EQ(fresh->m_BlendInDuration, -1.0);
    EXPECT_EQ(fresh->m_BlendOutDuration, -1.0);
    EXPECT_EQ(fresh->m_TimeScale, 1.0);
}

TEST_F(SequenceClipTest, ExtrapolatedTimeFoldsByMode)
{
    struct Case
    {
        double time;
        ExtrapolationMode mode;
        double duration, expected;
    };
    // Loop wraps into the duration, also from below: 7 gives 1 and -1 gives 2 for a duration of 3.
    // PingPong runs back on every second pass, so 4 gives 6 - 4 = 2, and 7 is one full period of 6
    // plus 1. Hold clamps to 0 and 3. None and Continue return the time unchanged.
    const Case cases[] = {
        {7.0, ExtrapolationMode::Loop, 3.0, 1.0},      {-1.0, ExtrapolationMode::Loop, 3.0, 2.0},
        {2.0, ExtrapolationMode::Loop, 3.0, 2.0},      {4.0, ExtrapolationMode::PingPong, 3.0, 2.0},
        {-1.0, ExtrapolationMode::PingPong, 3.0, 1.0}, {7.0, ExtrapolationMode::PingPong, 3.0, 1.0},
        {-1.0, ExtrapolationMode::Hold, 3.0, 0.0},     {5.0, ExtrapolationMode::Hold, 3.0, 3.0},
        {1.5, ExtrapolationMode::Hold, 3.0, 1.5},      {-4.0, ExtrapolationMode::None, 3.0, -4.0},
        {9.0, ExtrapolationMode::Continue, 3.0, 9.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SequenceClip::ExtrapolatedTime(c.time, c.mode, c.duration), c.expected)
            << c.time << " mode " << static_cast<int>(c.mode);
    // A zero duration gives 0 in every mode, including those that otherwise return the time
    // untouched. Folding by a length of 0 would have no meaningful result.
    for (ExtrapolationMode mode : {ExtrapolationMode::None, ExtrapolationMode::Hold, ExtrapolationMode::Loop,
                                   ExtrapolationMode::PingPong, ExtrapolationMode::Continue})
        EXPECT_EQ(SequenceClip::ExtrapolatedTime(5.0, mode, 0.0), 0.0) << static_cast<int>(mode);
}

TEST_F(SequenceClipTest, ToLocalTimeMapsThroughStartScaleClipInAndExtrapolation)
{
    // start 2, duration 3, clip-in 1, time scale 2.
    struct Case
    {
        ExtrapolationMode pre, post;
        double time, expected;
    };
    // The plain mapping is (time - start) x scale + clip-in, so 3 gives (3 - 2) x 2 + 1 = 3. The
    // first row is an exception: a negative time comes back unchanged, where the formula would
    // give -4 for -0.5. Hold after the end folds the local 4 to 3, and 3 x 2 + 1 = 7.
    const Case cases[] = {
        {ExtrapolationMode::None, ExtrapolationMode::None, -0.5, -0.5},
        {ExtrapolationMode::None, ExtrapolationMode::None, 3.0, 3.0},
        {ExtrapolationMode::None, ExtrapolationMode::None, 2.0, 1.0},
        // Before the start without pre-extrapolation the local time runs backwards unscaled by modes.
        {ExtrapolationMode::None, ExtrapolationMode::None, 1.0, -1.0},
        // Held before the start (pre-extrapolation time 2): local 0, plus clip-in.
        {ExtrapolationMode::Hold, ExtrapolationMode::None, 1.0, 1.0},
        // Looped after the end (post-extrapolation time 10): 6 - 2 = 4, folded to 1, scaled to 2, +1.
        {ExtrapolationMode::None, ExtrapolationMode::Loop, 6.0, 3.0},
        {ExtrapolationMode::None, ExtrapolationMode::Hold, 6.0, 7.0},
        // Past the post-extrapolation time the time is not folded: (20 - 2) x 2 + 1.
        {ExtrapolationMode::None, ExtrapolationMode::Loop, 20.0, 37.0},
    };
    for (const Case& c : cases)
    {
        SequenceClip* clip = Clip(2.0, 3.0);
        clip->m_ClipIn = 1.0;
        clip->m_TimeScale = 2.0;
        clip->m_PreExtrapolationMode = c.pre;
        clip->m_PostExtrapolationMode = c.post;
        // The clip covers 2 to 5, so these lengths let the modes act from 0 up to the start and
        // from 5 to 15 after the end. Of the late times, 6 lies inside that range and 20 outside
        // it.
        clip->SetPreExtrapolationTime(2.0);
        clip->SetPostExtrapolationTime(10.0);
        EXPECT_DOUBLE_EQ(clip->ToLocalTime(c.time), c.expected) << c.time;
    }
}

TEST_F(SequenceClipTest, ExtrapolationRangesAndTheExtrapolatedSpan)
{
    SequenceClip* clip = Clip(2.0, 3.0);
    clip->m_PreExtrapolationMode = ExtrapolationMode::Hold;
    clip->m_PostExtrapolationMode = ExtrapolationMode::Loop;
    clip->SetPreExtrapolationTime(1.5);
    clip->SetPostExtrapolationTime(2.0);
    struct Case
    {
        double time;
        bool pre, post;
    };
    // The clip runs from 2 to 5. Pre-extrapolation covers 0.5 up to but excluding 2, so the clip's
    // own start is not extrapolated. Post-extrapolation excludes both of its ends, 5 and 7.
    for (const Case& c :
         {Case{0.4, false, false}, Case{0.5, true, false}, Case{1.9, true, false}, Case{2.0, false, false},
          Case{5.0, false, false}, Case{5.1, false, true}, Case{7.0, false, false}})
    {
        EXPECT_EQ(clip->IsPreExtrapolatedTime(c.time), c.pre) << c.time;
        EXPECT_EQ(clip->IsPostExtrapolatedTime(c.time), c.post) << c.time;
    }
    EXPECT_DOUBLE_EQ(clip->get_extrapolatedStart(), 0.5);
    // The span is the duration plus both extrapolation times, 3 + 1.5 + 2 = 6.5, and it begins at
    // 2 - 1.5 = 0.5.
    EXPECT_DOUBLE_EQ(clip->get_extrapolatedDuration(), 6.5);
    // A huge post-extrapolation time counts for the maximum time value only.
    clip->SetPostExtrapolationTime(5e9);
    EXPECT_DOUBLE_EQ(clip->get_extrapolatedDuration(), 3.0 + 1000000.0 + 1.5);
    // Modes set to None drop the extrapolation times from the span.
    clip->m_PreExtrapolationMode = ExtrapolationMode::None;
    clip->m_PostExtrapolationMode = ExtrapolationMode::None;
    EXPECT_DOUBLE_EQ(clip->get_extrapolatedStart(), 2.0);
    EXPECT_DOUBLE_EQ(clip->get_extrapolatedDuration(), 3.0);
}

TEST_F(SequenceClipTest, StartAndDurationAreSanitised)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value, start, duration;
        bool logged;
    };
    // Each value goes through both setters. A start is clamped to 0 and 1e6, while a duration has
    // the smallest positive double as its floor, so it never becomes zero. NaN and the infinities
    // are refused, which leaves the earlier 7 and 8 in place and logs a message.
    const Case cases[] = {
        {0.0, 0.0, std::numeric_limits<double>::denorm_min(), false},
        {-3.0, 0.0, std::numeric_limits<double>::denorm_min(), false},
        {2.5, 2.5, 2.5, false},
        {2e6, 1e6, 1e6, false},
        {kNaN, 7.0, 8.0, true},
        {kInf, 7.0, 8.0, true},
        {-kInf, 7.0, 8.0, true},
    };
    for (const Case& c : cases)
    {
        SequenceClip* clip = Clip(7.0, 8.0);
        LogCapture capture;
        clip->set_start(c.value);
        clip->set_duration(c.value);
        // These comparisons are exact on purpose. EXPECT_DOUBLE_EQ accepts values a few
        // representable steps apart and would take the smallest positive double for 0.
        EXPECT_EQ(clip->get_start(), c.start) << c.value;
        EXPECT_EQ(clip->get_duration(), c.duration) << c.value;
        // Both setters log their own refusal, hence two messages. The capture is made anew for
        // each case, so counts do not add up across cases.
        EXPECT_EQ(capture.Count("not a finite number"), c.logged ? 2u : 0u) << c.value;
    }
}

TEST_F(SequenceClipTest, WeightsFollowTheDefaultMixCurves)
{
    SequenceClip* clip = Clip(2.0, 4.0);
    clip->m_EaseInDuration = 1.0;
    clip->m_EaseOutDuration = 1.0;
    struct Case
    {
        double time;
        float in, out;
    };
    // The clip runs from 2 to 6 with eases of 1, so the weight rises from 2 to 3 and falls from 5
    // to 6. At 2.5 and 5.5 the curves are halfway and give 0.5. A time before the start keeps the
    // first weight, 0 for the mix in.
    for (const Case& c :
         {Case{2.0, 0.0f, 1.0f}, Case{2.5, 0.5f, 1.0f}, Case{3.0, 1.0f, 1.0f}, Case{1.0, 0.0f, 1.0f},
          Case{5.0, 1.0f, 1.0f}, Case{5.5, 1.0f, 0.5f}, Case{6.0, 1.0f, 0.0f}})
    {
        EXPECT_NEAR(clip->EvaluateMixIn(c.time), c.in, 1e-6f) << c.time;
        EXPECT_NEAR(clip->EvaluateMixOut(c.time), c.out, 1e-6f) << c.time;
    }
    timelinetests::ReleaseCurves(clip);
    // Without ease or blend the weights are 1.
    SequenceClip* hard = Clip(0.0, 1.0);
    // Both times are the outer ends, where an eased clip would have weight 0.
    EXPECT_EQ(hard->EvaluateMixIn(0.0), 1.0f);
    EXPECT_EQ(hard->EvaluateMixOut(1.0), 1.0f);
}

TEST_F(SequenceClipTest, AOneKeyMixCurveIsReplacedByTheDefault)
{
    SequenceClip* clip = Clip(0.0, 2.0);
    auto* single = static_cast<RazezAraruz::AnimationCurve*>(
        scripting::ObjectNew(RazezAraruz::AnimationCurve::ManagedClass()));
    // Construct runs before the first AddKey, since ObjectNew is only the first step of making the
    // curve.
    single->Construct();
    RazezAraruz::Keyframe key{};
    key.m_Value = 0.25f;
    single->AddKey(key);
    clip->set_mixInCurve(single);
    RazezAraruz::AnimationCurve* read = clip->get_mixInCurve();
    EXPECT_NE(read, single);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->get_length(), 2);
    // The second read returns the same curve, so the getter stores its replacement and does not
    // make a new one on each call.
    EXPECT_EQ(clip->get_mixInCurve(), read);
    // A two-key curve stays.
    RazezAraruz::AnimationCurve* linear = RazezAraruz::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    // This curve is flat at 1, yet it is kept: the number of keys decides, not the shape.
    clip->set_mixOutCurve(linear);
    EXPECT_EQ(clip->get_mixOutCurve(), linear);
    // The clip no longer hands out this curve once the default has replaced it, so it is finalised
    // separately from the clip's own two.
    single->Finalize();
    timelinetests::ReleaseCurves(clip);
}

TEST_F(SequenceClipTest, ItemHashCombinesTheStoredTiming)
{
    SequenceClip* clip = Clip(1.5, 2.0);
    clip->m_TimeScale = 0.5;
    clip->m_ClipIn = 0.25;
    clip->m_PreExtrapolationMode = ExtrapolationMode::Hold;
    clip->m_PostExtrapolationMode = ExtrapolationMode::PingPong;
    // The order is start, duration, time scale, clip-in, pre mode, post mode. The modes enter as
    // plain integers, Hold as 1 and PingPong as 3, so renumbering the enum would change every hash
    // that contains them.
    EXPECT_EQ(clip->ItemHash(),
              HashCombine(HashDouble(1.5), HashDouble(2.0), HashDouble(0.5), HashDouble(0.25), 1, 3));
    const std::int32_t before = clip->ItemHash();
    clip->set_start(1.75);
    EXPECT_NE(clip->ItemHash(), before);
    EXPECT_EQ(HashDouble(0.0), 0);
}

TEST_F(SequenceClipTest, OldClipsConvertTheirClipInToSourceSeconds)
{
    struct Case
    {
        std::int32_t version;
        double clipIn, timeScale, expected;
    };
    // A version below 1 multiplies the clip-in by the time scale: 2 x 3 = 6, and 2 x 0.5 = 1 for
    // version -1. Version 1 is left alone. A time scale of 0 also leaves the clip-in at 2, so the
    // stored offset is not wiped out.
    for (const Case& c : {Case{0, 2.0, 3.0, 6.0}, Case{-1, 2.0, 0.5, 1.0}, Case{1, 2.0, 3.0, 2.0},
                          Case{0, 0.0, 3.0, 0.0}, Case{0, 2.0, 0.0, 2.0}})
    {
        SequenceClip* clip = Clip(0.0, 1.0);
        clip->m_Version = c.version;
        clip->m_ClipIn = c.clipIn;
        clip->m_TimeScale = c.timeScale;
        clip->OnAfterDeserialize();
        EXPECT_DOUBLE_EQ(clip->m_ClipIn, c.expected) << c.version << ", " << c.timeScale;
        clip->OnBeforeSerialize();
        // Saving stamps version 1, which keeps the conversion from running again at the next load.
        // Otherwise the 6 of the first case would become 18.
        EXPECT_EQ(clip->m_Version, 1);
    }
}

TEST_F(SequenceClipTest, ToStringNamesTheClipAndItsTimes)
{
    SequenceClip* clip = Clip(1.0, 2.0);
    clip->m_DisplayName = scripting::StringNew("Intro");
    std::string text;
    scripting::StringToUtf8(clip->ToString(), text);
    EXPECT_NE(text.find("Intro"), std::string::npos) << text;
    // The text carries the end, 1 + 2 = 3, which is computed from start and duration.
    EXPECT_NE(text.find("end:3"), std::string::npos) << text;
}
} // namespace
} // namespace enginetests
