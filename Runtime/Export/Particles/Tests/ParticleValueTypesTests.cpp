// The particle value types' own members: MinMaxCurve's Evaluate in every mode against a
// double-precision model (curves that are known lines), its missing-curve raise, the second names of
// both value types, and Particle's write-only accessors (angles in degrees kept in radians).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"

namespace
{
using particlebindings::GetNamed;
using particlebindings::ParticleBindings;
using particlebindings::SetNamed;
using RazezAraruz::ParticleSystemCurveMode;
using RazezAraruz::ParticleSystemMinMaxCurve;

// A line from (0, from) to (1, to), and its value at a time within 0..1.
struct Line
{
    float from, to;
    // The time is a double, so the product and the sum are carried out in double and the model's
    // own rounding stays far below the tolerance used later. For the line from 2 to 4, a time of
    // 0.5 gives 2 + 2 * 0.5 = 3.
    double At(double time) const { return from + (to - from) * time; }
};

double Clamp01(double t)
{
    // Both comparisons are false for NaN, which is why it falls through to the last branch
    // unchanged.
    return t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t; // NaN stays NaN
}
// The factor is clamped before blending, so the result never leaves the span between the ends.
// Between 2 and 5, a factor of 0.5 gives 3.5, 7 gives 5 and -2 gives 2.
double Lerp(double a, double b, double t)
{
    return a + (b - a) * Clamp01(t);
}

TEST_F(ParticleBindings, MinMaxCurveEvaluatesEachModeAsTheModelDoes)
{
    const Line lower{0.0f, 1.0f};
    const Line upper{2.0f, 4.0f};
    // Linear places its ends at times 0 and 1, so on that span the curve can be predicted by the
    // matching Line. The value ranges 0..1 and 2..4 do not overlap, so evaluating the wrong curve
    // cannot go unnoticed.
    RazezAraruz::AnimationCurve* lowerCurve =
        RazezAraruz::AnimationCurve::Linear(0.0f, lower.from, 1.0f, lower.to);
    RazezAraruz::AnimationCurve* upperCurve =
        RazezAraruz::AnimationCurve::Linear(0.0f, upper.from, 1.0f, upper.to);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        // The mode is a plain integer so that a row can hold 7, which the model handles like mode
        // 1.
        std::int32_t mode;
        float multiplier, constantMin, constantMax, time, lerpFactor;
    };
    // For mode 2 with multiplier 2, time 0.5 and factor 0.5, the lines give 0.5 and 3, their
    // middle is 1.75 and the result is 3.5. For mode 1 with multiplier -0.5 and time 0.75, the
    // upper line gives 3.5 and the result is -1.75.
    const Case cases[] = {
        {0, 3.0f, 1.0f, 5.0f, 0.3f, 0.5f},   {3, 3.0f, 2.0f, 5.0f, 0.0f, 0.5f},
        {3, 3.0f, 2.0f, 5.0f, 0.0f, 7.0f},   {3, 1.0f, 2.0f, 5.0f, 0.0f, -2.0f},
        {3, 1.0f, -4.0f, 6.0f, 0.9f, 0.25f}, {1, 2.0f, 0.0f, 0.0f, 0.5f, 0.1f},
        {1, -0.5f, 0.0f, 0.0f, 0.75f, 1.0f}, {2, 2.0f, 0.0f, 0.0f, 0.5f, 0.5f},
        {2, 1.5f, 0.0f, 0.0f, 0.25f, 9.0f},  {2, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {7, 2.0f, 1.0f, 1.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " time " << c.time << " factor " << c.lerpFactor);
        ParticleSystemMinMaxCurve curve{};
        curve.set_mode(static_cast<ParticleSystemCurveMode>(c.mode));
        // The multiplier, both curves and both constants are filled whatever the mode, so that a
        // mode reading a field it should ignore can give a different result.
        curve.set_curveMultiplier(c.multiplier);
        curve.set_curveMin(lowerCurve);
        curve.set_curveMax(upperCurve);
        curve.set_constantMin(c.constantMin);
        curve.set_constantMax(c.constantMax);
        double model = 0.0;
        switch (c.mode)
        {
            case 3:
                // Constants are not scaled: with multiplier 3, the constants 2 and 5 at factor 0.5
                // still give 3.5.
                model = Lerp(c.constantMin, c.constantMax, c.lerpFactor);
                break;
            case 2:
                // The blend comes first and the multiplier scales its result. Times lie within
                // 0..1, so the lines need no clamp of their own.
                model = Lerp(lower.At(c.time), upper.At(c.time), c.lerpFactor) * c.multiplier;
                break;
            case 0:
                // The single constant is the maximum one. The row has 1 as its minimum and 3 as
                // its multiplier, and 5 is still expected.
                model = c.constantMax;
                break;
            default:
                model = upper.At(c.time) * c.multiplier;
                break;
        }
        EXPECT_NEAR(curve.Evaluate(c.time, c.lerpFactor), model, 1e-5);
        // Evaluate without a factor stands for a factor of 1, so the two overloads are compared on
        // the row that has this factor.
        if (c.lerpFactor == 1.0f)
        {
            EXPECT_EQ(curve.Evaluate(c.time), curve.Evaluate(c.time, 1.0f));
        }
    }
    // A new value is a single constant 0; a NaN factor is kept by the clamp, as Mathf.Lerp keeps it.
    EXPECT_EQ(ParticleSystemMinMaxCurve{}.Evaluate(0.7f), 0.0f);
    ParticleSystemMinMaxCurve range{};
    range.set_mode(ParticleSystemCurveMode::TwoConstants);
    range.set_constantMin(1.0f);
    range.set_constantMax(2.0f);
    EXPECT_TRUE(std::isnan(range.Evaluate(0.0f, static_cast<float>(nan))));
}

TEST_F(ParticleBindings, MinMaxCurveRaisesForTheCurveItsModeNeeds)
{
    RazezAraruz::AnimationCurve* line = RazezAraruz::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    struct Case
    {
        std::int32_t mode;
        bool lower, upper;
        bool raises;
    };
    // Mode 2 needs both curves, while modes 1 and 5 need only the upper one, so mode 1 without a
    // lower curve passes. Modes 0 and 3 work on constants and accept two null curves.
    const Case cases[] = {
        {1, true, false, true},   {2, false, true, true},   {2, true, false, true},  {5, true, false, true},
        {0, false, false, false}, {3, false, false, false}, {1, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " lower " << c.lower << " upper " << c.upper);
        ParticleSystemMinMaxCurve curve{};
        curve.set_mode(static_cast<ParticleSystemCurveMode>(c.mode));
        curve.set_curveMultiplier(1.0f);
        curve.set_curveMin(c.lower ? line : nullptr);
        curve.set_curveMax(c.upper ? line : nullptr);
        const ScriptingExceptionPtr raised =
            enginetests::CatchManaged([&] { (void)curve.Evaluate(0.5f, 0.5f); });
        EXPECT_EQ(enginetests::ExceptionClassName(raised), c.raises ? "System.NullReferenceException" : "");
    }
}

TEST_F(ParticleBindings, TheValueTypesSecondNamesReachTheirFields)
{
    ParticleSystemMinMaxCurve curve{};
    // The accessor is reached through its managed name, and the value is then read through a
    // different accessor. This shows that the second name leads to the maximum constant rather
    // than to a field of its own.
    SetNamed(curve, "set_constant", 5.0f);
    EXPECT_EQ(curve.get_constantMax(), 5.0f);
    // The mode was never set, and a new value is in single-constant mode, so the constant just
    // written is the result.
    EXPECT_EQ(curve.Evaluate(0.3f), 5.0f);
    RazezAraruz::AnimationCurve* line = RazezAraruz::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    curve.set_curveMax(line);
    EXPECT_EQ(GetNamed<RazezAraruz::AnimationCurve*>(curve, "get_curve"), line);

    RazezAraruz::ParticleSystemMinMaxGradient gradient{};
    SetNamed(gradient, "set_color", RazezAraruz::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(gradient.get_colorMax().g, 0.5f);
    EXPECT_EQ(GetNamed<RazezAraruz::Color>(gradient, "get_color").b, 0.75f);
    // No gradient was assigned, so the second name hands back the null of the new value.
    EXPECT_EQ(GetNamed<RazezAraruz::Gradient*>(gradient, "get_gradient"), nullptr);
}

TEST_F(ParticleBindings, ParticleAccessorsWriteTheirFields)
{
    RazezAraruz::ParticleSystemParticle particle{};
    particle.set_rotation3D(RazezAraruz::Vector3{180.0f, 0.0f, 90.0f});
    // The factor converts degrees to radians. The exact comparison needs the setter to form the
    // same single-precision product, and the next check confirms independently that 180 degrees
    // comes out as pi.
    EXPECT_EQ(particle.rotation3D.x, 180.0f * 0.017453292f);
    EXPECT_NEAR(particle.rotation3D.x, 3.1415927, 1e-6);
    EXPECT_EQ(particle.rotation3D.y, 0.0f);
    EXPECT_NEAR(particle.rotation3D.z, 1.5707964, 1e-6);
    // Angles are converted but not wrapped: -45 stays negative and 360 becomes a full turn instead
    // of 0.
    particle.set_angularSpeed3D(RazezAraruz::Vector3{-45.0f, 360.0f, 1.0f});
    EXPECT_EQ(particle.angularSpeed3D.x, -45.0f * 0.017453292f);
    EXPECT_EQ(particle.angularSpeed3D.y, 360.0f * 0.017453292f);
    EXPECT_EQ(particle.angularSpeed3D.z, 0.017453292f);
    // One number sets the size on all three axes.
    particle.set_startSize(2.0f);
    EXPECT_EQ(particle.startSize3D.x, 2.0f);
    EXPECT_EQ(particle.startSize3D.y, 2.0f);
    EXPECT_EQ(particle.startSize3D.z, 2.0f);
    // This setter and set_remainingLifetime write the same field. The two use different values, 3
    // and then 4, so each write is seen separately.
    particle.set_legacyLifetime(3.0f);
    EXPECT_EQ(particle.remainingLifetime, 3.0f);
    particle.set_remainingLifetime(4.0f);
    EXPECT_EQ(particle.remainingLifetime, 4.0f);
    particle.set_startLifetime(6.0f);
    EXPECT_EQ(particle.startLifetime, 6.0f);
    // The value lies above the signed 32-bit maximum of 2147483647 and must still be kept as
    // given.
    particle.set_randomSeed(4000000000u);
    EXPECT_EQ(particle.randomSeed, 4000000000u);
    particle.set_position(RazezAraruz::Vector3{1.0f, 2.0f, 3.0f});
    particle.set_linearVelocity(RazezAraruz::Vector3{-1.0f, 0.0f, 0.5f});
    EXPECT_EQ(particle.position.z, 3.0f);
    EXPECT_EQ(particle.linearVelocity.x, -1.0f);
    // Each accessor is a setter only, registered under its managed name.
    scripting::ClassRecord* klass = scripting::ManagedClassOf<RazezAraruz::ParticleSystemParticle>::Get();
    for (const char* name :
         {"legacyLifetime", "position", "linearVelocity", "remainingLifetime", "startLifetime", "startColor",
          "randomSeed", "startSize", "rotation3D", "angularSpeed3D"})
    {
        SCOPED_TRACE(name);
        // The lookup takes the parameter count as well as the name: 1 for a setter and 0 for a
        // getter. The null below therefore means that no getter without parameters exists under
        // that name.
        EXPECT_NE(scripting::ClassGetMethodFromName(klass, (std::string("set_") + name).c_str(), 1), nullptr);
        EXPECT_EQ(scripting::ClassGetMethodFromName(klass, (std::string("get_") + name).c_str(), 0), nullptr);
    }
}
} // namespace
