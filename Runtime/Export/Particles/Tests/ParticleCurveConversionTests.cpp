// The managed curve and gradient values and their native forms: each mode both ways, a missing curve
// or gradient object taking the single key or the default gradient, the fields a mode does not use
// kept, every get handing out new managed objects with copies, modes out of range, and the single
// key replacing every key. The managed holders own their native copies (their finalizers free them).

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveBindings.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
using particlebindings::ParticleBindings;

// The native block a managed AnimationCurve or Gradient holds.
template <class T>
T* Held(ScriptingObjectPtr holder)
{
    // Reads the native pointer straight from the object's first field. Nothing checks that T
    // matches the holder's class, so the caller must pair them correctly. The result is borrowed:
    // the holder still owns the block, and the pointer dangles once the holder is finalized.
    return holder != nullptr
               ? *reinterpret_cast<T**>(reinterpret_cast<unsigned char*>(holder) + kScriptingFirstFieldOffset)
               : nullptr;
}

// Frees the holders' native copies now rather than when the collector finalizes them.
void Release(std::initializer_list<ScriptingObjectPtr> curves,
             std::initializer_list<ScriptingObjectPtr> gradients)
{
    // Null entries are skipped, so callers can list holders a mode may have left unset. The casts
    // are unchecked, which is why curves and gradients come in separate lists. Pointers obtained
    // through Held must not be used after this.
    for (ScriptingObjectPtr holder : curves)
        if (holder != nullptr)
            static_cast<RazezAraruz::AnimationCurve*>(holder)->Finalize();
    for (ScriptingObjectPtr holder : gradients)
        if (holder != nullptr)
            static_cast<RazezAraruz::Gradient*>(holder)->Finalize();
}

ScriptingMinMaxCurve CurveValue(int32_t mode)
{
    // The multiplier 2, the constants -1 and 4 and the null curves are all distinct, so a check on
    // the native scalar shows which managed field it came from: 2 in the curve modes, 4 in the
    // constant modes.
    return ScriptingMinMaxCurve{mode, 2.0f, nullptr, nullptr, -1.0f, 4.0f};
}

using ConversionTest = ParticleBindings;

TEST_F(ConversionTest, ACurveModeWithoutACurveObjectTakesTheSingleKey)
{
    MinMaxCurve curve;
    ScriptingMinMaxCurve value = CurveValue(kCurveModeCurve);
    MinMaxCurveFromScripting(value, curve);
    EXPECT_EQ(curve.minMaxState, kCurveModeCurve);
    EXPECT_EQ(curve.scalar, 2.0f);
    // Stops the test before the pointer is followed in the lines below.
    ASSERT_NE(curve.maxCurve, nullptr);
    ASSERT_EQ(curve.maxCurve->curve.GetKeyCount(), 1u);
    EXPECT_EQ(curve.maxCurve->curve.m_Curve[0].time, 0.0f);
    EXPECT_EQ(curve.maxCurve->curve.m_Curve[0].value, 1.0f);
    // The single key has value 1, so the curve is flat and gives 1 at time 0.5; times the scalar 2
    // this is 2.
    EXPECT_FLOAT_EQ(MinMaxCurveEvaluate(curve, 0.5f, 0.0f), 2.0f) << "the key times the multiplier";
    EXPECT_EQ(curve.minScalar, 1.0f) << "kept in mode 1";
}

TEST_F(ConversionTest, ModeZeroKeepsMinScalarAndTheCurves)
{
    MinMaxCurve curve;
    // Starting in the two-curve mode gives the value both native curves, so the switch to a
    // constant below has something it could wrongly drop.
    MinMaxCurveInit(curve, kCurveModeRandomCurves, 1.0f);
    curve.minScalar = 0.25f;
    const size_t keys = curve.maxCurve->curve.GetKeyCount();
    ScriptingMinMaxCurve value = CurveValue(kCurveModeConstant);
    MinMaxCurveFromScripting(value, curve);
    EXPECT_EQ(curve.minMaxState, kCurveModeConstant);
    // The same native scalar holds the multiplier in the curve modes and the upper constant in
    // this one, so it takes 4 here and not 2.
    EXPECT_EQ(curve.scalar, 4.0f);
    EXPECT_EQ(curve.minScalar, 0.25f);
    ASSERT_NE(curve.maxCurve, nullptr);
    EXPECT_EQ(curve.maxCurve->curve.GetKeyCount(), keys);
    EXPECT_NE(curve.minCurve, nullptr);

    ScriptingMinMaxCurve back = CurveValue(-1);
    MinMaxCurveToScripting(back, curve);
    EXPECT_EQ(back.mode, kCurveModeConstant);
    // The get writes zero over the -1 that was there; it does not hand out the native 0.25,
    // although that value is still kept.
    EXPECT_EQ(back.constantMin, 0.0f);
    EXPECT_EQ(back.constantMax, 4.0f);
    EXPECT_EQ(back.maxCurve, nullptr) << "untouched";
}

TEST_F(ConversionTest, RandomCurvesCopyBothCurvesWholeAndGetsGiveNewObjects)
{
    ScriptingMinMaxCurve value = CurveValue(kCurveModeRandomCurves);
    value.minCurve = ObjectNewApiStub(GetCoreScriptingClasses().animationCurve);
    value.maxCurve = ObjectNewApiStub(GetCoreScriptingClasses().animationCurve);
    const Keyframe minKeys[] = {CurveKeyInit(0.0f, 0.5f), CurveKeyInit(1.0f, 0.0f)};
    const Keyframe maxKeys[] = {CurveKeyInit(0.0f, 1.0f), CurveKeyInit(0.5f, 3.0f), CurveKeyInit(1.0f, 2.0f)};
    // The two curves have different key counts, 2 and 3, so swapping them during conversion would
    // fail the checks below.
    AnimationCurve* minSource = AnimationCurveCreate(minKeys, 2);
    AnimationCurve* maxSource = AnimationCurveCreate(maxKeys, 3);
    // Set apart from the keys to show that the whole curve is carried over, its behaviour past the
    // last key included.
    maxSource->m_PostInfinity = kCurveInfinityRepeat;
    *reinterpret_cast<AnimationCurve**>(reinterpret_cast<unsigned char*>(value.minCurve) +
                                        kScriptingFirstFieldOffset) = minSource;
    *reinterpret_cast<AnimationCurve**>(reinterpret_cast<unsigned char*>(value.maxCurve) +
                                        kScriptingFirstFieldOffset) = maxSource;
    MinMaxCurve curve;
    MinMaxCurveFromScripting(value, curve);
    EXPECT_EQ(curve.scalar, 2.0f);
    ASSERT_EQ(curve.minCurve->curve.GetKeyCount(), 2u);
    ASSERT_EQ(curve.maxCurve->curve.GetKeyCount(), 3u);
    EXPECT_EQ(curve.maxCurve->curve.m_Curve[1].value, 3.0f);
    EXPECT_EQ(curve.maxCurve->curve.m_PostInfinity, kCurveInfinityRepeat);

    ScriptingMinMaxCurve first = CurveValue(0), second = CurveValue(0);
    MinMaxCurveToScripting(first, curve);
    MinMaxCurveToScripting(second, curve);
    EXPECT_EQ(first.mode, kCurveModeRandomCurves);
    EXPECT_EQ(first.curveMultiplier, 2.0f);
    ASSERT_NE(first.maxCurve, nullptr);
    ASSERT_NE(second.maxCurve, nullptr);
    EXPECT_NE(first.maxCurve, second.maxCurve) << "every get makes new objects";
    AnimationCurve* a = Held<AnimationCurve>(first.maxCurve);
    AnimationCurve* b = Held<AnimationCurve>(second.maxCurve);
    // Different managed objects could still share one native block, so the blocks are compared as
    // well.
    ASSERT_NE(a, b);
    ASSERT_EQ(a->GetKeyCount(), 3u);
    EXPECT_EQ(a->m_Curve[1].value, b->m_Curve[1].value);
    EXPECT_EQ(a->m_PostInfinity, kCurveInfinityRepeat);
    EXPECT_EQ(Held<AnimationCurve>(first.minCurve)->GetKeyCount(), 2u);
    // This write has to come after the comparison of a with b, since it changes only the first
    // copy. The native curve must still read 3.
    a->m_Curve[1].value = 9.0f;
    EXPECT_EQ(curve.maxCurve->curve.m_Curve[1].value, 3.0f) << "a copy, not the system's curve";
    // The two source curves are freed here as well, through the holders they were stored in, so
    // they need no separate destroy call.
    Release(
        {first.minCurve, first.maxCurve, second.minCurve, second.maxCurve, value.minCurve, value.maxCurve},
        {});
}

TEST_F(ConversionTest, CurveModesOutOfRangeBecomeModeThree)
{
    // Covers the first value past the range, larger ones and a negative one. 65539 is 65536 + 3,
    // so its low 16 bits alone would read as a valid mode.
    for (int32_t mode : {4, 7, 65539, -1})
    {
        SCOPED_TRACE(mode);
        MinMaxCurve curve;
        MinMaxCurveFromScripting(CurveValue(mode), curve);
        EXPECT_EQ(curve.minMaxState, kCurveModeRandomConstants);
        EXPECT_EQ(curve.minScalar, -1.0f);
        EXPECT_EQ(curve.scalar, 4.0f);
        ScriptingMinMaxCurve back = CurveValue(0);
        MinMaxCurveToScripting(back, curve);
        EXPECT_EQ(back.mode, kCurveModeRandomConstants);
        EXPECT_EQ(back.constantMin, -1.0f);
        EXPECT_EQ(back.constantMax, 4.0f);
    }
}

TEST_F(ConversionTest, GradientsInEachMode)
{
    MinMaxGradient gradient;
    ScriptingMinMaxGradient value{};
    value.minColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    value.maxColor = ColorRGBAf(0.5f, 0.6f, 0.7f, 0.8f);

    value.mode = kGradientModeRandomColors;
    MinMaxGradientFromScripting(value, gradient);
    EXPECT_EQ(gradient.minColor.g, 0.2f);
    EXPECT_EQ(gradient.maxColor.a, 0.8f);

    value.mode = kGradientModeColor;
    // The zeroed colour makes a wrong copy visible: the native green would become 0 instead of
    // keeping the 0.2 set by the previous conversion. The steps of this test share one native
    // gradient, so their order matters.
    value.minColor = ColorRGBAf(0, 0, 0, 0);
    MinMaxGradientFromScripting(value, gradient);
    EXPECT_EQ(gradient.minColor.g, 0.2f) << "mode 0 writes only the max colour";

    // Mode 4 without a gradient object: the default gradient (white, opaque at 0 and 1).
    value.mode = kGradientModeRandomFromGradient;
    MinMaxGradientFromScripting(value, gradient);
    ASSERT_NE(gradient.maxGradient, nullptr);
    Gradient expected;
    GradientInitStub(expected);
    EXPECT_TRUE(GradientEquals(*gradient.maxGradient, expected));

    ScriptingMinMaxGradient first{}, second{};
    MinMaxGradientToScripting(first, gradient);
    MinMaxGradientToScripting(second, gradient);
    EXPECT_EQ(first.mode, kGradientModeRandomFromGradient);
    ASSERT_NE(first.maxGradient, nullptr);
    EXPECT_NE(first.maxGradient, second.maxGradient);
    EXPECT_TRUE(GradientEquals(*Held<Gradient>(first.maxGradient), expected));
    // The managed value began zeroed, and a get in mode 4 leaves the min gradient null, since that
    // mode uses only the max one.
    EXPECT_EQ(first.minGradient, nullptr);

    // A mode above 4 is taken and given back as mode 3, both gradients made.
    value.mode = 9;
    // Both managed gradient fields are still null here, yet the get below must return two objects.
    MinMaxGradientFromScripting(value, gradient);
    EXPECT_EQ(gradient.minMaxState, kGradientModeRandomGradients);
    ScriptingMinMaxGradient back{};
    MinMaxGradientToScripting(back, gradient);
    EXPECT_EQ(back.mode, kGradientModeRandomGradients);
    EXPECT_NE(back.minGradient, nullptr);
    EXPECT_NE(back.maxGradient, nullptr);
    // The managed holders own copies, so they are released separately from the native gradient
    // destroyed next.
    Release({}, {first.maxGradient, second.maxGradient, back.minGradient, back.maxGradient});
    MinMaxGradientDestroy(gradient);
}

TEST_F(ConversionTest, TheSingleKeyReplacesEveryKeyAndDropsAnInvalidOne)
{
    const Keyframe keys[] = {CurveKeyInit(0.0f, 1.0f), CurveKeyInit(1.0f, 2.0f)};
    AnimationCurve* curve = AnimationCurveCreate(keys, 2);
    // The new time, 0.5, lies between the two existing keys, so adding instead of replacing would
    // leave three keys.
    AnimationCurveSetSingleKey(*curve, CurveKeyInit(0.5f, 3.0f));
    ASSERT_EQ(curve->GetKeyCount(), 1u);
    EXPECT_EQ(curve->m_Curve[0].time, 0.5f);
    EXPECT_EQ(curve->m_Curve[0].inWeight, 1.0f / 3.0f);
    // A key with a NaN time is not stored, but the old key is still removed, so the curve ends up
    // empty rather than unchanged.
    AnimationCurveSetSingleKey(*curve, CurveKeyInit(std::numeric_limits<float>::quiet_NaN(), 3.0f));
    EXPECT_EQ(curve->GetKeyCount(), 0u);
    AnimationCurveDestroy(curve);
}
} // namespace
