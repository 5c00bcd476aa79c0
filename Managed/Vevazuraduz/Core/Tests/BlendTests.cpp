// Blends: the standard curve table and custom curves, weights (zero duration, single-key curves,
// completion, invalid endpoints), Uses through nested blend sources, states of partly destroyed
// blends, descriptions, blend sources, and the custom-blend lookup in every order of its entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/Vevazuraduz/Core/BlendSourceCamera.h"
#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Core/CoreTexts.h"
#include "Managed/Vevazuraduz/Core/CustomBlendsAsset.h"
#include "Managed/Vevazuraduz/Core/FixedStateCamera.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using RazezAraruz::AnimationCurve;
using Vevazuraduz::AsCamera;
using Vevazuraduz::BlendDefinition;
using Vevazuraduz::BlendSourceCamera;
using Vevazuraduz::BlendStyle;
using Vevazuraduz::CameraBlend;
using Vevazuraduz::CameraState;
using Vevazuraduz::CustomBlendEntry;
using Vevazuraduz::CustomBlendsAsset;
using Vevazuraduz::FixedStateCamera;
using Vevazuraduz::IVirtualCamera;
using Vevazuraduz::Vector3;

// The constant is never read. Initializing it at namespace scope is what makes the call, so the
// warm-up is registered before main starts the tests.
[[maybe_unused]] const bool g_Metadata = AddMetadataWarmUp(Vevazuraduz::kVevazuraduzFileName);
// The standard curve table is class-wide and lives for the program: made once before the first
// test, so it is in every test's memory baseline.
[[maybe_unused]] const bool g_Curves = AddTestWarmUp([] { Vevazuraduz::StandardBlendCurve(1); });

// A camera whose validity a test switches (a destroyed camera is not valid).
struct Endpoint
{
    FixedStateCamera* camera;
    IVirtualCamera* Interface() const { return AsCamera(camera); }
};

// Shared helpers for cameras, definitions and curves. Tests that make their own curve get it from
// Linear or pass it to Keep, and TearDown then frees its native block.
class BlendTest : public DomainTest
{
protected:
    // The curves a test makes free their native blocks at its end, not whenever the collector
    // finds them unreachable (a stale stack word would keep one past the test's memory check).
    void TearDown() override
    {
        // Derived cleanup runs before DomainTest::TearDown, so the curves are finalized while the
        // fixture's base is still set up. A curve must be in the list once only: passing a result
        // of Linear to Keep would finalize it twice.
        for (AnimationCurve* curve : m_Curves)
            curve->Finalize();
        m_Curves.clear();
        DomainTest::TearDown();
    }
    AnimationCurve* Linear()
    {
        AnimationCurve* curve = AnimationCurve::Linear(0, 0, 1, 1);
        m_Curves.push_back(curve);
        return curve;
    }
    // For curves that come from somewhere other than Linear, such as the one a Custom definition
    // makes. The shared standard curves must not go through here: finalizing one would break it
    // for later tests, since the table lives for the whole program.
    AnimationCurve* Keep(AnimationCurve* curve)
    {
        m_Curves.push_back(curve);
        return curve;
    }
    std::vector<AnimationCurve*> m_Curves;

    // Only the base position differs from the default state, so a test can tell from
    // BasePosition.x which camera, or what mix of two, a blended state came from.
    static FixedStateCamera* Camera(const char* name, Vector3 position)
    {
        CameraState state = CameraState::get_Default();
        state.BasePosition = position;
        return FixedStateCamera::New(state, scripting::StringNew(name));
    }
    static BlendDefinition Definition(BlendStyle style, float time)
    {
        // Value-initialized first, so m_CustomCurve starts as null. The Custom test depends on
        // that to reach the case where the getter has to make a curve.
        BlendDefinition definition{};
        definition.Construct(style, time);
        return definition;
    }
    static std::string Text(scripting::String* text)
    {
        std::string out;
        scripting::StringToUtf8(text, out);
        return out;
    }
};

TEST_F(BlendTest, StandardCurvesHaveTheirShapes)
{
    struct Case
    {
        BlendStyle style;
        float quarter; // the value at 0.25
        bool below;    // below the straight line there
    };
    // Each curve runs from (0, 0) to (1, 1).
    for (BlendStyle style :
         {BlendStyle::FlatBothEnds, BlendStyle::FlatEnd, BlendStyle::FlatStart, BlendStyle::FlatStartSteepEnd,
          BlendStyle::SteepStartFlatEnd, BlendStyle::Linear})
    {
        BlendDefinition definition = Definition(style, 1.0f);
        AnimationCurve* curve = definition.get_BlendCurve();
        // An assertion, not an expectation, because the next lines dereference the curve. The
        // style is cast to int since a scoped enum cannot be streamed into the message.
        ASSERT_NE(curve, nullptr) << static_cast<int>(style);
        // The ends are compared with a tolerance, as Evaluate works in floating point. A blend
        // that starts at 0 and ends at 1 shows exactly one camera at either end.
        EXPECT_NEAR(curve->Evaluate(0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(curve->Evaluate(1.0f), 1.0f, 1e-6f);
        // Shared: a second definition gets the same curve object.
        EXPECT_EQ(Definition(style, 3.0f).get_BlendCurve(), curve);
    }
    // The straight line is the reference for the comparisons below: at 0.25 it gives 0.25, so a
    // smaller value means a slow start and a larger one a fast start.
    EXPECT_NEAR(Definition(BlendStyle::Linear, 1).get_BlendCurve()->Evaluate(0.25f), 0.25f, 1e-5f);
    // Flat at the start: slower than linear early on; flat at the end: faster early on.
    EXPECT_LT(Definition(BlendStyle::FlatStart, 1).get_BlendCurve()->Evaluate(0.25f), 0.25f);
    EXPECT_GT(Definition(BlendStyle::FlatEnd, 1).get_BlendCurve()->Evaluate(0.25f), 0.25f);
    // Flat at both ends gives an S shape, so one sample is not enough: the curve lies under the
    // line at 0.25 and over it at 0.75.
    EXPECT_LT(Definition(BlendStyle::FlatBothEnds, 1).get_BlendCurve()->Evaluate(0.25f), 0.25f);
    EXPECT_GT(Definition(BlendStyle::FlatBothEnds, 1).get_BlendCurve()->Evaluate(0.75f), 0.75f);
    // The steep variants are measured against their milder counterparts, not against the line. The
    // sample is at 0.25 for a steep start, and at 0.75 for a steep end, where the curve still lags
    // because it saves its rise for the finish.
    EXPECT_GT(Definition(BlendStyle::SteepStartFlatEnd, 1).get_BlendCurve()->Evaluate(0.25f),
              Definition(BlendStyle::FlatEnd, 1).get_BlendCurve()->Evaluate(0.25f));
    EXPECT_LT(Definition(BlendStyle::FlatStartSteepEnd, 1).get_BlendCurve()->Evaluate(0.75f),
              Definition(BlendStyle::FlatStart, 1).get_BlendCurve()->Evaluate(0.75f));
    // A cut has no curve.
    EXPECT_EQ(Definition(BlendStyle::Cut, 1).get_BlendCurve(), nullptr);
}

TEST_F(BlendTest, CustomWithoutACurveKeepsTheEaseInOutItMakes)
{
    BlendDefinition definition = Definition(BlendStyle::Custom, 1.0f);
    // The getter has a side effect here: with Custom and no curve it builds one and stores it in
    // the definition. The test owns that curve, unlike the standard ones, so it is kept for
    // TearDown.
    AnimationCurve* first = Keep(definition.get_BlendCurve());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(definition.m_CustomCurve, first);
    // A second call must return the stored curve. Building a new one per call would lose edits
    // made to the first and leave native blocks nobody finalizes.
    EXPECT_EQ(definition.get_BlendCurve(), first);
    // An ease-in-out is symmetric about its middle, so it passes through 0.5 at 0.5, and its slow
    // start puts it under 0.25 at 0.25.
    EXPECT_NEAR(first->Evaluate(0.5f), 0.5f, 1e-5f);
    EXPECT_LT(first->Evaluate(0.25f), 0.25f);
    AnimationCurve* own = Linear();
    // An assigned curve replaces the one made earlier. The earlier curve is still in m_Curves, so
    // dropping the definition's reference does not stop it from being finalized.
    definition.m_CustomCurve = own;
    EXPECT_EQ(definition.get_BlendCurve(), own);
}

TEST_F(BlendTest, StylesOutsideTheRangeRaise)
{
    // The values just outside either end of 0 to 7, and one far outside. The cast gives the enum a
    // value that has no named style, which the getter has to reject before it picks a curve.
    for (int style : {-1, 8, 1000})
    {
        BlendDefinition definition = Definition(static_cast<BlendStyle>(style), 1.0f);
        const ScriptingExceptionPtr raised = CatchManaged([&] { definition.get_BlendCurve(); });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentOutOfRangeException") << style;
        // Only part of the message is checked, so its other wording may change. An empty message
        // fails too, because find then returns npos.
        EXPECT_NE(ExceptionMessage(raised).find("outside the blend styles 0 to 7"), std::string::npos)
            << style;
    }
}

TEST_F(BlendTest, WeightFollowsTheCurveUntilComplete)
{
    FixedStateCamera* a = Camera("A", Vector3{0, 0, 0});
    FixedStateCamera* b = Camera("B", Vector3{10, 0, 0});
    AnimationCurve* linear = Linear();
    struct Case
    {
        AnimationCurve* curve;
        float duration;
        float elapsed;
        float weight;
        bool complete;
    };
    // Starts as an ordinary two-key curve, and set_keys below replaces its keys with a single one.
    // That key has the value 0, so the expected weight of 1 shows that a single-key curve is not
    // simply evaluated.
    AnimationCurve* single = Linear();
    RazezAraruz::Keyframe key{};
    key.Construct(0.0f, 0.0f, 0.0f, 0.0f);
    scripting::Array* oneKey =
        scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Keyframe>::Get(), 1, nullptr);
    *scripting::ArrayData<RazezAraruz::Keyframe>(oneKey) = key;
    single->set_keys(oneKey);
    // Elapsed 0.5 of 2 seconds is 0.25 on the straight line. Past the end the weight stays at 1.
    // With a null or single-key curve the weight is 1 at once, yet the blend is not complete:
    // completion follows the time, not the weight. A duration of 0 is complete even with nothing
    // elapsed.
    const std::vector<Case> cases = {
        {linear, 2.0f, 0.5f, 0.25f, false}, {linear, 2.0f, 2.0f, 1.0f, true},
        {linear, 2.0f, 3.0f, 1.0f, true},   {linear, 0.0f, 0.0f, 1.0f, true},
        {nullptr, 2.0f, 0.5f, 1.0f, false}, {single, 2.0f, 0.5f, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        CameraBlend* blend = CameraBlend::New(AsCamera(a), AsCamera(b), c.curve, c.duration, c.elapsed);
        EXPECT_NEAR(blend->get_Weight(), c.weight, 1e-5f) << c.duration << ", " << c.elapsed;
        EXPECT_EQ(blend->get_IsComplete(), c.complete) << c.duration << ", " << c.elapsed;
        EXPECT_TRUE(blend->get_IsValid());
    }
    // The state is the Lerp at the weight.
    CameraBlend* blend = CameraBlend::New(AsCamera(a), AsCamera(b), linear, 2.0f, 0.5f);
    // Camera A is at x = 0 and B at x = 10, so a weight of 0.25 puts the state at 2.5.
    EXPECT_NEAR(blend->get_State().BasePosition.x, 2.5f, 1e-4f);
    // Bad times never give a NaN weight.
    for (float bad : {NAN, INFINITY})
    {
        // One field is spoiled at a time, and Elapsed is restored before Duration is changed.
        // Otherwise the second check would run with two bad values and not show how a bad duration
        // alone is handled.
        blend->Elapsed = bad;
        EXPECT_TRUE(std::isfinite(blend->get_Weight()));
        blend->Elapsed = 0.5f;
        blend->Duration = bad;
        EXPECT_TRUE(std::isfinite(blend->get_Weight()));
        blend->Duration = 2.0f;
    }
}

TEST_F(BlendTest, InvalidEndpointsLeaveTheOtherState)
{
    FixedStateCamera* a = Camera("A", Vector3{0, 0, 0});
    FixedStateCamera* b = Camera("B", Vector3{10, 0, 0});
    AnimationCurve* linear = Linear();
    // A blend source without a blend is an invalid camera.
    IVirtualCamera* invalid = AsCamera(BlendSourceCamera::New(nullptr));
    ASSERT_FALSE(invalid->IsValid());
    // At 0.2 of 2 seconds the weight would be 0.1, and a mix with a state at the origin would give
    // x = 1. The result is exactly 10 because the valid camera's state is used whole, whatever the
    // weight.
    CameraBlend* fromInvalid = CameraBlend::New(invalid, AsCamera(b), linear, 2.0f, 0.2f);
    EXPECT_EQ(fromInvalid->get_State().BasePosition.x, 10.0f);
    CameraBlend* toInvalid = CameraBlend::New(AsCamera(a), invalid, linear, 2.0f, 1.9f);
    EXPECT_EQ(toInvalid->get_State().BasePosition.x, 0.0f);
    // One endpoint is an invalid camera and the other is null, so both kinds of missing endpoint
    // are covered. The blend counts as complete with weight 1 although only 0.2 of its 2 seconds
    // have passed.
    CameraBlend* neither = CameraBlend::New(invalid, nullptr, linear, 2.0f, 0.2f);
    EXPECT_FALSE(neither->get_IsValid());
    EXPECT_TRUE(neither->get_IsComplete());
    EXPECT_EQ(neither->get_Weight(), 1.0f);
    EXPECT_TRUE(neither->get_State().BasePosition.Equals(CameraState::get_Default().BasePosition));
    EXPECT_FALSE(neither->get_State().get_HasLookAtPoint());
}

TEST_F(BlendTest, UsesLooksThroughNestedBlendSources)
{
    FixedStateCamera* a = Camera("A", Vector3{0, 0, 0});
    FixedStateCamera* b = Camera("B", Vector3{1, 0, 0});
    FixedStateCamera* c = Camera("C", Vector3{2, 0, 0});
    FixedStateCamera* d = Camera("D", Vector3{3, 0, 0});
    FixedStateCamera* stranger = Camera("E", Vector3{4, 0, 0});
    // The nesting is outer = D to (middle), middle = (inner) to C, inner = A to B. One source sits
    // on the incoming side and one on the outgoing side, so Uses has to follow both. The curves
    // are null because the search looks only at cameras.
    CameraBlend* inner = CameraBlend::New(AsCamera(a), AsCamera(b), nullptr, 1, 0);
    CameraBlend* middle =
        CameraBlend::New(AsCamera(BlendSourceCamera::New(inner)), AsCamera(c), nullptr, 1, 0);
    CameraBlend* outer =
        CameraBlend::New(AsCamera(d), AsCamera(BlendSourceCamera::New(middle)), nullptr, 1, 0);
    for (FixedStateCamera* used : {a, b, c, d})
        EXPECT_TRUE(outer->Uses(AsCamera(used)));
    EXPECT_FALSE(outer->Uses(AsCamera(stranger)));
    EXPECT_FALSE(outer->Uses(nullptr));
    // The search goes inward only: C belongs to middle, which contains inner, and is not an
    // endpoint of inner itself.
    EXPECT_FALSE(inner->Uses(AsCamera(c)));
    // A blend that reaches itself answers instead of recursing without end.
    CameraBlend* loop = CameraBlend::New(nullptr, nullptr, nullptr, 1, 0);
    // The cycle can be made only after the blend exists, since the source needs the blend. The
    // stranger is searched for because a miss forces the whole cycle to be walked, while a hit
    // could stop early.
    loop->CameraA = AsCamera(BlendSourceCamera::New(loop));
    EXPECT_FALSE(loop->Uses(AsCamera(stranger)));
}

TEST_F(BlendTest, DescriptionsAndBlendSources)
{
    FixedStateCamera* wide = Camera("Wide", Vector3{0, 0, 0});
    FixedStateCamera* close = Camera("Close", Vector3{10, 0, 0});
    AnimationCurve* linear = Linear();
    CameraBlend* blend = CameraBlend::New(AsCamera(wide), AsCamera(close), linear, 1.0f, 0.5f);
    EXPECT_EQ(Text(blend->get_Description()), "[Close] 50% from [Wide]");
    // The percentage is cut off, not rounded: 0.409 of one second is 40.9 percent, which is shown
    // as 40 and not 41.
    blend->Elapsed = 0.409f;
    EXPECT_EQ(Text(blend->get_Description()), "[Close] 40% from [Wide]");
    blend->CameraA = nullptr;
    EXPECT_EQ(Text(blend->get_Description()), "[Close] 40% from (none)");
    // Put back because the blend source below shares this blend and its checks expect Wide as the
    // first camera.
    blend->CameraA = AsCamera(wide);

    BlendSourceCamera* source = BlendSourceCamera::New(blend);
    IVirtualCamera* asCamera = AsCamera(source);
    EXPECT_EQ(Text(asCamera->Name()), Vevazuraduz::kBlendSourceName);
    EXPECT_EQ(Text(asCamera->Description()), "[Close] 40% from [Wide]");
    EXPECT_TRUE(asCamera->IsValid());
    // A blend source answers for the cameras its blend uses, and it does not count as its own
    // child.
    EXPECT_TRUE(asCamera->IsChildLive(AsCamera(wide)));
    EXPECT_FALSE(asCamera->IsChildLive(asCamera));
    EXPECT_EQ(asCamera->CameraObject(), nullptr);
    EXPECT_EQ(asCamera->ParentCamera(), nullptr);
    // The state is zero until the first update, then the blend's.
    EXPECT_EQ(asCamera->State().ShotScore, 0.0f);
    // The update copies the blend's state but does not advance its time: 0.409 of the way from 0
    // to 10 is 4.09, while adding the 0.016 step would give 4.25.
    asCamera->UpdateState(Vector3{0, 1, 0}, 0.016f);
    EXPECT_NEAR(asCamera->State().BasePosition.x, 4.09f, 1e-3f);
    asCamera->SetPriority(7);
    EXPECT_EQ(asCamera->Priority(), 7);
    EXPECT_EQ(Text(AsCamera(BlendSourceCamera::New(nullptr))->Description()), "(none)");
    // The fixed-state camera.
    IVirtualCamera* fixed = AsCamera(wide);
    EXPECT_EQ(Text(fixed->Name()), "Wide");
    EXPECT_EQ(Text(fixed->Description()), "");
    EXPECT_TRUE(fixed->IsValid());
    EXPECT_FALSE(fixed->IsChildLive(asCamera));
}

class FindBlendTest : public BlendTest
{
protected:
    struct Row
    {
        const char* from;
        const char* to;
        // Find returns only a time, so the times in one table must differ from each other and from
        // the -1 that Find passes as the default.
        float time; // identifies the entry
    };
    // Builds the asset as stored data would look: the entries are written straight into the
    // array's elements, in the order of the rows. That order matters, since the lookup depends on
    // it when several entries of one kind match.
    CustomBlendsAsset* Asset(const std::vector<Row>& rows)
    {
        auto* asset =
            static_cast<CustomBlendsAsset*>(scripting::ObjectNew(CustomBlendsAsset::ManagedClass()));
        scripting::Array* entries = scripting::ArrayNew(scripting::ManagedClassOf<CustomBlendEntry>::Get(),
                                                        static_cast<std::intptr_t>(rows.size()), nullptr);
        CustomBlendEntry* data = scripting::ArrayData<CustomBlendEntry>(entries);
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            data[i].m_From = scripting::StringNew(rows[i].from);
            data[i].m_To = scripting::StringNew(rows[i].to);
            data[i].m_Blend = Definition(BlendStyle::Linear, rows[i].time);
        }
        asset->m_CustomBlends = entries;
        return asset;
    }
    // The default passed in is a cut with time -1, a time no row uses, so a result of -1 means
    // that no entry matched.
    static float Find(CustomBlendsAsset* asset, const char* from, const char* to)
    {
        return asset
            ->FindBlend(scripting::StringNew(from), scripting::StringNew(to),
                        Definition(BlendStyle::Cut, -1.0f))
            .m_Time;
    }
};

TEST_F(FindBlendTest, EveryOrderOfTheFourKinds)
{
    const char* any = Vevazuraduz::kAnyCameraLabel;
    std::vector<Row> rows = {{"A", "B", 1.0f}, {any, "B", 2.0f}, {"A", any, 3.0f}, {any, any, 4.0f}};
    // next_permutation visits every order only if it starts from the lowest one under the same
    // comparison. The rows are already written that way, and sorting keeps it true if someone
    // reorders them.
    std::sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.time < y.time; });
    int orders = 0;
    do
    {
        CustomBlendsAsset* asset = Asset(rows);
        // A to B matches all four entries and the exact one wins. C to B also matches any-to-any
        // and A to C does too, but an entry that names one camera beats the one that names none.
        // Only C to D is left with any-to-any.
        EXPECT_EQ(Find(asset, "A", "B"), 1.0f);
        EXPECT_EQ(Find(asset, "C", "B"), 2.0f);
        EXPECT_EQ(Find(asset, "A", "C"), 3.0f);
        EXPECT_EQ(Find(asset, "C", "D"), 4.0f);
        // An empty source name never picks the A-to-any entry.
        EXPECT_EQ(Find(asset, "", "C"), 4.0f);
        // Ordinal, case-sensitive comparison.
        EXPECT_EQ(Find(asset, "a", "b"), 4.0f);
        ++orders;
    } while (std::next_permutation(rows.begin(), rows.end(),
                                   [](const Row& x, const Row& y) { return x.time < y.time; }));
    // Four distinct rows have 4 * 3 * 2 * 1 = 24 orders. The count guards the loop itself: two
    // rows with equal times would give fewer.
    EXPECT_EQ(orders, 24);
}

TEST_F(FindBlendTest, LaterCandidatesOfAKindWinAndDefaultsApply)
{
    const char* any = Vevazuraduz::kAnyCameraLabel;
    // Duplicates resolve differently by kind. Of the two any-to-B entries the later wins, giving
    // 2, while of the two exact entries the first wins, giving 5.
    CustomBlendsAsset* twice =
        Asset({{any, "B", 1.0f}, {any, "B", 2.0f}, {"A", "B", 5.0f}, {"A", "B", 6.0f}});
    EXPECT_EQ(Find(twice, "C", "B"), 2.0f);
    EXPECT_EQ(Find(twice, "A", "B"), 5.0f);
    // No any-to-any entry is present here, so an unmatched pair falls back to the caller's
    // default. An empty list and an asset whose list was not assigned do the same.
    EXPECT_EQ(Find(twice, "C", "D"), -1.0f);
    CustomBlendsAsset* empty = Asset({});
    EXPECT_EQ(Find(empty, "A", "B"), -1.0f);
    auto* none = static_cast<CustomBlendsAsset*>(scripting::ObjectNew(CustomBlendsAsset::ManagedClass()));
    EXPECT_EQ(Find(none, "A", "B"), -1.0f);
    // Null names in the data match nothing named and never fail.
    CustomBlendsAsset* nulls = Asset({{"A", "B", 1.0f}});
    scripting::ArrayData<CustomBlendEntry>(nulls->m_CustomBlends)[0].m_From = nullptr;
    EXPECT_EQ(Find(nulls, "A", "B"), -1.0f);
    EXPECT_EQ(Text(CustomBlendsAsset::get_AnyCameraLabel()), "(any camera)");
}

// The blend definition's two settings, the custom-blends asset's list and its entries show their help
// texts in the inspector; the custom curve, shown only for Custom, has none.
TEST(BlendFieldHelp, EachStoredBlendFieldCarriesItsHelpText)
{
    // Class records, System.Type objects and attribute instances made on first use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ClassRecord* definition = scripting::ManagedClassOf<BlendDefinition>::Get();
    scripting::ClassRecord* asset = CustomBlendsAsset::ManagedClass();
    scripting::ClassRecord* entry = scripting::ManagedClassOf<CustomBlendEntry>::Get();
    ASSERT_NE(definition, nullptr);
    ASSERT_NE(entry, nullptr);
    struct Case
    {
        // Used only in failure messages, to say which class a field belongs to. The lookup itself
        // goes through klass.
        const char* type;
        scripting::ClassRecord* klass;
        const char* field;
        const char* help; // null: none
    };
    const Case cases[] = {
        {"BlendDefinition", definition, "m_Style", "Shape of the blend curve"},
        {"BlendDefinition", definition, "m_Time", "Duration of the blend, in seconds"},
        {"BlendDefinition", definition, "m_CustomCurve", nullptr},
        {"CustomBlendsAsset", asset, "m_CustomBlends",
         "The array containing explicitly defined blends between two Virtual Cameras"},
        {"CustomBlendEntry", entry, "m_From", "When blending from this camera"},
        {"CustomBlendEntry", entry, "m_To", "When blending to this camera"},
        {"CustomBlendEntry", entry, "m_Blend", "Blend curve definition"},
    };
    for (const Case& c : cases)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(c.klass, c.field);
        ASSERT_NE(field, nullptr) << c.type << "." << c.field;
        // The query is limited to the tooltip attribute, so other attributes on a field do not
        // affect the count, and the cast of the element below holds.
        scripting::Array* helps =
            scripting::FieldGetCustomAttributes(field, RazezAraruz::FieldTooltipAttribute::ManagedClass());
        ASSERT_NE(helps, nullptr) << c.type << "." << c.field;
        // A field without a tooltip gives an empty array, not null, which is why the null check
        // above applies to this row as well. There is no element to read, so the loop moves on.
        if (c.help == nullptr)
        {
            EXPECT_EQ(scripting::ArrayLength(helps), 0u) << c.type << "." << c.field;
            continue;
        }
        // Checked with an assertion because element 0 is read next. It also catches a tooltip
        // attached twice to one field.
        ASSERT_EQ(scripting::ArrayLength(helps), 1u) << c.type << "." << c.field;
        auto* help = static_cast<RazezAraruz::FieldTooltipAttribute*>(scripting::ArrayGetReference(helps, 0));
        std::string text;
        scripting::StringToUtf8(help->tooltip, text);
        EXPECT_EQ(text, c.help) << c.type << "." << c.field;
    }
}
} // namespace
} // namespace enginetests
