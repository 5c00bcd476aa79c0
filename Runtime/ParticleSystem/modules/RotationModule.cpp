/*
 * Turns particles around their axes in two ways that share the curves, the sign draw and the
 * random factor. The incremental pass hands each turned axis to the shared curve kernel, which
 * adds to the angular speeds. The procedural pass integrates the curves once per call, then walks
 * the particles and adds the angle turned since birth to their rotations. Both passes take their
 * first axis from the same helper, and z is turned in either case.
 */
#include "Runtime/ParticleSystem/modules/RotationModule.h"

#include <algorithm>

#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"
#include "Runtime/ParticleSystem/modules/CurveKernels.h"
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"

int RotationPassFirstAxis(const ParticleStorage& storage, bool separateAxes)
{
    return separateAxes && storage.uses3DRotation ? 0 : 2;
}

void RotationModule::Update(ParticleStorage& storage, size_t first, size_t end,
                            float directionThreshold) const
{
    end = std::min(end, storage.GetParticleCount());
    if (!storage.usesRotationalSpeed || first >= end)
        return;
    for (int axis = RotationPassFirstAxis(storage, separateAxes); axis < 3; ++axis)
        AngularSpeedKernelRun(AxisCurve(axis), storage, storage.rotationalSpeed[axis].data(), first, end,
                              kRotationModuleSeedOffset, directionThreshold, CurveKernelTime{});
}

namespace
{
// ∫₀ᵗ of one axis curve, prepared once per call.
struct RotationIntegral
{
    enum Kind
    {
        kConstant,     // scalar × t
        kTwoConstants, // (minScalar + (scalar − minScalar) × r) × t
        kTwoSegment,   // the optimized form integrated
        kMultiSegment, // the piecewise cubic form integrated
        kNone,         // no integral could be formed: 0
    };
    // Names the one form that Prepare filled; At reads just the fields that belong to it.
    Kind kind = kNone;
    bool twoCurves = false;
    float scalar = 0.0f;
    float minScalar = 0.0f;
    MinMaxTwoSegmentPolyCurves two{};
    MinMaxMultiSegmentPolyCurves multi{};

    void Prepare(const MinMaxCurve& curve)
    {
        scalar = curve.scalar;
        minScalar = curve.minScalar;
        twoCurves = curve.minMaxState == kCurveModeRandomCurves;
        if (curve.minMaxState == kCurveModeConstant)
            kind = kConstant;
        else if (curve.minMaxState == kCurveModeRandomConstants)
            kind = kTwoConstants;
        else if (curve.IsOptimized() && curve.maxCurve != nullptr)
        {
            // Conversion comes first and integration then works on its result in place, so from
            // here on two must be read with the integrated evaluator.
            MinMaxTwoSegmentPolyCurvesFromCurve(two, curve);
            MinMaxTwoSegmentPolyCurvesIntegrate(two);
            kind = kTwoSegment;
        }
        else if (MinMaxMultiSegmentPolyCurvesFromCurve(multi, curve))
        {
            MinMaxMultiSegmentPolyCurvesIntegrate(multi);
            kind = kMultiSegment;
        }
        else
            kind = kNone;
    }

    float At(float t, float r) const
    {
        switch (kind)
        {
            case kConstant:
                return scalar * t;
            case kTwoConstants:
                // With constants 1 and 3, a factor of 0.25 picks 1.5, and at t = 0.5 the integral
                // is 0.75.
                return (minScalar + (scalar - minScalar) * r) * t;
            case kTwoSegment:
            {
                const float hi = TwoSegmentPolyCurveEvaluateIntegrated(two.max, t);
                if (!twoCurves)
                    return hi;
                const float lo = TwoSegmentPolyCurveEvaluateIntegrated(two.min, t);
                // Blending the two integrals equals integrating the blended curve, because r does
                // not depend on t.
                return lo + (hi - lo) * r;
            }
            case kMultiSegment:
            {
                const float hi = MultiSegmentPolyCurveEvaluateIntegrated(multi.max, t);
                if (!twoCurves)
                    return hi;
                const float lo = MultiSegmentPolyCurveEvaluateIntegrated(multi.min, t);
                return lo + (hi - lo) * r;
            }
            case kNone:
                break;
        }
        return 0.0f;
    }
};
} // namespace

void RotationModule::UpdateProcedural(ParticleStorage& storage, float directionThreshold) const
{
    const size_t count = storage.GetParticleCount();
    if (count == 0)
        return;
    const int firstAxis = RotationPassFirstAxis(storage, separateAxes);
    RotationIntegral integrals[3];
    for (int axis = firstAxis; axis < 3; ++axis)
        integrals[axis].Prepare(AxisCurve(axis));
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t seed = storage.randomSeed[i];
        const float direction = ParticleRandom01(seed, kInitialModuleRotationDirectionStream);
        const float sign = direction > directionThreshold ? 1.0f : -1.0f;
        const float r = ParticleRandom01(seed, kRotationModuleSeedOffset);
        const float inverse = storage.invStartLifetime[i];
        // A reciprocal of 0 gives a lifetime of 0, so such a particle is not turned and nothing is
        // divided by zero.
        const float lifetime = inverse > 0.0f ? 1.0f / inverse : 0.0f;
        const float t = storage.agePercent[i] * 0.01f;
        // The integral runs over normalised age, so the lifetime brings it back to seconds: a
        // constant 2 rad/s at 50 percent of a 4 second life gives 4 × 2 × 0.5 = 4 rad, which is 2
        // seconds of turning.
        for (int axis = firstAxis; axis < 3; ++axis)
            storage.rotation[axis][i] += sign * lifetime * integrals[axis].At(t, r);
    }
}
