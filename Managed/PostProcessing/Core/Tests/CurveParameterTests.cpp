// Sampled curves and the curve parameter: 128 samples at i / 128 against the curve itself, a curve
// without keys sampling its zero value, a looped curve's wrap keys one period beyond each end and its
// first sample blending across the wrap, one recomputation per rendered frame unless forced, the
// hash, and the parameter's enable, copy and interpolation of samples (a step with a null end).

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "Managed/PostProcessing/Core/CurveParameters.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace posttests
{
namespace
{
using namespace Vantorel::Post;
using RazezAraruz::AnimationCurve;
using RazezAraruz::Keyframe;
using RazezAraruz::Vector2;

AnimationCurve* NewCurve(const std::vector<std::pair<float, float>>& keys)
{
    auto* curve = static_cast<AnimationCurve*>(scripting::ObjectNew(AnimationCurve::ManagedClass()));
    curve->Construct();
    for (const auto& [time, value] : keys)
    {
        Keyframe key{};
        key.Construct(time, value, 0.0f, 0.0f);
        curve->AddKey(key);
    }
    return curve;
}

class CurveParameterTest : public enginetests::ScriptedEngineTest
{
};

class CurveParameterWarmUp : public enginetests::WarmUpRun<CurveParameterTest>
{
protected:
    void Exercise() override
    {
        for (int i = 0; i < 2; ++i)
        {
            SampledCurve* looped =
                SampledCurve::New(NewCurve({{0.2f, 1}, {0.8f, 3}}), 0.5f, true, Vector2{1, 0});
            looped->Refresh(INT_MIN);
            SampledCurve* plain = SampledCurve::New(NewCurve({{0, 0}, {1, 1}}), 0, false, Vector2{1, 0});
            CurveParam* parameter = CurveParam::New(plain);
            parameter->OnEnable();
            parameter->Interp(CurveParam::New(looped), CurveParam::New(plain), 0.5f);
            parameter->Interp(CurveParam::New(nullptr), CurveParam::New(plain), 0.5f);
            parameter->SetValue(CurveParam::New(looped));
            (void)scripting::collections::HashObject(looped);
            (void)parameter->GetHash();
            RunFrames(1);
        }
    }
};
[[maybe_unused]] const bool g_CurveWarmUp = enginetests::AddTestWarmUp(
    []
    {
        CurveParameterWarmUp warm;
        warm.Run();
    });

TEST_F(CurveParameterTest, SamplesAreTheCurveAtIOver128)
{
    // A ramp from (0, 0) to (1, 2) with flat ends: compared against the curve's own evaluation.
    AnimationCurve* ramp = NewCurve({{0, 0}, {1, 2}});
    SampledCurve* sampled = SampledCurve::New(ramp, 9.0f, false, Vector2{1, 0});
    EXPECT_EQ(sampled->cachedFrame, -1);
    sampled->Refresh(INT_MIN);
    ASSERT_EQ(scripting::ArrayLength(sampled->samples), 128u);
    for (std::int32_t i = 0; i < 128; ++i)
        EXPECT_FLOAT_EQ(sampled->Samples()[i], ramp->Evaluate(static_cast<float>(i) / 128.0f)) << i;
    // The last sample is at 127/128, not at 1.
    EXPECT_LT(sampled->Samples()[127], ramp->Evaluate(1.0f));
    EXPECT_EQ(sampled->cachedFrame, RazezAraruz::Time::get_renderedFrameCount());
}

TEST_F(CurveParameterTest, CurvesWithoutKeysOrWithOneSampleTheirPlainValue)
{
    struct Case
    {
        const char* label;
        AnimationCurve* curve;
        bool looped;
        float expected;
    };
    const std::vector<Case> cases = {
        {"no keys", NewCurve({}), false, 0.5f},
        {"no keys, looped", NewCurve({}), true, 0.5f},
        {"no curve", nullptr, true, 0.5f},
        {"one key, looped", NewCurve({{0.3f, 4.0f}}), true, 4.0f},
    };
    for (const Case& c : cases)
    {
        SampledCurve* sampled = SampledCurve::New(c.curve, 0.5f, c.looped, Vector2{1, 0});
        sampled->Refresh(INT_MIN);
        for (std::int32_t i = 0; i < 128; ++i)
            ASSERT_FLOAT_EQ(sampled->Samples()[i], c.expected) << c.label << " " << i;
        EXPECT_EQ(sampled->wrapCurve, nullptr) << c.label;
        EXPECT_FLOAT_EQ(sampled->Evaluate(0.7f), c.expected) << c.label;
    }
}

TEST_F(CurveParameterTest, ALoopedCurveWrapsOnePeriodBeyondEachEnd)
{
    AnimationCurve* authored = NewCurve({{0.2f, 1.0f}, {0.8f, 3.0f}});
    // The period is the bounds vector's length: (0.6, 0.8) has length 1.
    SampledCurve* sampled = SampledCurve::New(authored, 0.0f, true, Vector2{0.6f, 0.8f});
    EXPECT_FLOAT_EQ(sampled->period, 1.0f);
    sampled->Refresh(INT_MIN);
    ASSERT_NE(sampled->wrapCurve, nullptr);
    ASSERT_EQ(sampled->wrapCurve->get_length(), 4);
    const std::vector<std::pair<float, float>> expected = {
        {-0.2f, 3.0f}, {0.2f, 1.0f}, {0.8f, 3.0f}, {1.2f, 1.0f}};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        Keyframe key = sampled->wrapCurve->GetKey(i);
        EXPECT_NEAR(key.m_Time, expected[i].first, 1e-6f) << i;
        EXPECT_FLOAT_EQ(key.m_Value, expected[i].second) << i;
    }
    // At t = 0 the sample lies between the last key's value and the first's, where the plain curve
    // holds the first key's value.
    EXPECT_GT(sampled->Samples()[0], 1.0f);
    EXPECT_LT(sampled->Samples()[0], 3.0f);
    EXPECT_FLOAT_EQ(authored->Evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(sampled->Samples()[0], sampled->wrapCurve->Evaluate(0.0f));
    // The authored curve keeps its own two keys.
    EXPECT_EQ(authored->get_length(), 2);
    // A second refresh rebuilds the wrap keys rather than adding more.
    sampled->Refresh(INT_MIN);
    EXPECT_EQ(sampled->wrapCurve->get_length(), 4);
}

TEST_F(CurveParameterTest, SamplesAreTakenOncePerRenderedFrameUnlessForced)
{
    SampledCurve* sampled = SampledCurve::New(NewCurve({{0, 2}, {1, 2}}), 0, false, Vector2{1, 0});
    sampled->Refresh(12345);
    const std::int32_t frame = RazezAraruz::Time::get_renderedFrameCount();
    // The frame kept is the engine's, not the argument.
    EXPECT_EQ(sampled->cachedFrame, frame);
    sampled->Samples()[5] = -1.0f;
    sampled->Refresh(frame);
    EXPECT_EQ(sampled->Samples()[5], -1.0f);
    sampled->Refresh(INT_MIN);
    EXPECT_FLOAT_EQ(sampled->Samples()[5], 2.0f);
}

TEST_F(CurveParameterTest, TheHashAddsTheCurvesOwnHash)
{
    AnimationCurve* curve = NewCurve({{0, 1}});
    SampledCurve* sampled = SampledCurve::New(curve, 0, false, Vector2{1, 0});
    const std::uint32_t expected =
        391u + static_cast<std::uint32_t>(scripting::collections::HashObject(curve));
    EXPECT_EQ(scripting::collections::HashObject(sampled), static_cast<std::int32_t>(expected));
    EXPECT_EQ(scripting::collections::HashObject(SampledCurve::New(nullptr, 0, false, Vector2{1, 0})), 391);
}

TEST_F(CurveParameterTest, TheParameterBlendsSamplesAndStepsWithANullEnd)
{
    SampledCurve* zero = SampledCurve::New(NewCurve({{0, 0}, {1, 0}}), 0, false, Vector2{1, 0});
    SampledCurve* one = SampledCurve::New(NewCurve({{0, 1}, {1, 1}}), 0, false, Vector2{1, 0});
    SampledCurve* own = SampledCurve::New(NewCurve({{0, 7}, {1, 7}}), 0, false, Vector2{1, 0});
    CurveParam* parameter = CurveParam::New(own);
    parameter->OnEnable();
    EXPECT_FLOAT_EQ(own->Samples()[64], 7.0f);

    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        parameter->Interp(CurveParam::New(zero), CurveParam::New(one), t);
        EXPECT_EQ(parameter->value, own) << t;
        for (std::int32_t i = 0; i < 128; i += 17)
            EXPECT_FLOAT_EQ(own->Samples()[i], t) << t << " " << i;
    }
    // With a null end: the generic step, the old value's samples untouched.
    const float before = own->Samples()[3];
    parameter->Interp(CurveParam::New(nullptr), CurveParam::New(one), 0.5f);
    EXPECT_EQ(parameter->value, one);
    EXPECT_FLOAT_EQ(own->Samples()[3], before);
    parameter->Interp(CurveParam::New(zero), CurveParam::New(nullptr), 0.0f);
    EXPECT_EQ(parameter->value, zero);

    // SetValue copies the other's curve and refreshes it for this frame.
    SampledCurve* fresh = SampledCurve::New(NewCurve({{0, 5}, {1, 5}}), 0, false, Vector2{1, 0});
    parameter->SetValue(CurveParam::New(fresh));
    EXPECT_EQ(parameter->value, fresh);
    EXPECT_EQ(fresh->cachedFrame, RazezAraruz::Time::get_renderedFrameCount());
    EXPECT_FLOAT_EQ(fresh->Samples()[100], 5.0f);
    // The hash follows the value.
    EXPECT_EQ(parameter->GetHash(), ParameterHash(false, scripting::collections::HashObject(fresh)));
}
TEST_F(CurveParameterTest, TheParameterFillsEverySlotOfItsVirtuals)
{
    for (std::size_t family : {scripting::detail::VirtualFamilyId<EffectParameterVirtuals>(),
                               scripting::detail::VirtualFamilyId<TypedInterpVirtuals>()})
        EXPECT_TRUE(scripting::VirtualTableProblems(family, CurveParam::ManagedClass()).empty());
    // Its own bodies, not the base's, sit in the slots it overrides.
    const auto& table = scripting::VirtualsOf<EffectParameterVirtuals>(CurveParam::New(nullptr));
    const auto& base =
        scripting::VirtualsOf<EffectParameterVirtuals>(TypedParameter<scripting::Object*>::New());
    EXPECT_NE(table.OnEnable, base.OnEnable);
    EXPECT_NE(table.SetValue, base.SetValue);
}
} // namespace
} // namespace posttests
