#pragma once
// A MinMaxCurve described in double precision for the kernel tests: its state, scalars and
// piecewise linear keys, the value the kernels should give, and random curves valid for each form.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/VelocityCurveForms.h"

namespace particle_reference
{
struct ModelCurve
{
    uint16_t state = 0;
    double scalar = 0.0, minScalar = 0.0;
    LinearKeys maxKeys, minKeys;
};

inline double ModelValue(const ModelCurve& c, double t, double r)
{
    switch (c.state)
    {
        case kCurveModeConstant:
            return c.scalar;
        case kCurveModeRandomConstants:
            return c.minScalar + r * (c.scalar - c.minScalar);
        case kCurveModeCurve:
            return c.maxKeys.At(t) * c.scalar;
        default:
        {
            const double lo = c.minKeys.At(t) * c.scalar;
            return lo + r * (c.maxKeys.At(t) * c.scalar - lo);
        }
    }
}

inline double Rounded(double v)
{
    return double(float(v));
}

inline LinearKeys RandomKeys(RefRandom& random, bool four, double lo, double hi)
{
    LinearKeys keys;
    keys.times = four ? std::vector<double>{0.0, 0.25, 0.625, 1.0} : std::vector<double>{0.0, 0.5, 1.0};
    for (size_t k = 0; k < keys.times.size(); ++k)
        keys.values.push_back(Rounded(lo + (hi - lo) * random.Next01()));
    return keys;
}

// A curve valid for the form: constants for the constant forms, three keys (optimized) for the
// polynomial forms, four keys (not optimized) for the keyframe form, whose x curve has one curve
// and the others two.
inline ModelCurve RandomModelCurve(RefRandom& random, CurveForm form, int axis, double lo, double hi)
{
    ModelCurve c;
    c.scalar = Rounded(lo + (hi - lo) * random.Next01());
    c.minScalar = Rounded(lo + (hi - lo) * random.Next01());
    switch (form)
    {
        case CurveForm::Constant:
            c.state = kCurveModeConstant;
            break;
        case CurveForm::TwoConstants:
            c.state = kCurveModeRandomConstants;
            break;
        case CurveForm::TwoPolyCurves:
        case CurveForm::PolyCurve:
        case CurveForm::KeyframeCurves:
        {
            const bool keyframes = form == CurveForm::KeyframeCurves;
            const bool two = form == CurveForm::TwoPolyCurves || (keyframes && axis != 0);
            c.state = two ? kCurveModeRandomCurves : kCurveModeCurve;
            c.scalar = Rounded(0.5 + random.Next01());
            c.maxKeys = RandomKeys(random, keyframes, lo, hi);
            if (two)
                c.minKeys = RandomKeys(random, keyframes, lo, hi);
            break;
        }
    }
    return c;
}

inline void ApplyModelCurve(MinMaxCurve& curve, const ModelCurve& c)
{
    MinMaxCurveInit(curve, c.state, float(c.scalar));
    curve.minScalar = float(c.minScalar);
    if (c.state == kCurveModeCurve || c.state == kCurveModeRandomCurves)
        SetLinearKeys(MinMaxCurveEditMaxCurve(curve), c.maxKeys);
    if (c.state == kCurveModeRandomCurves)
        SetLinearKeys(MinMaxCurveEditMinCurve(curve), c.minKeys);
    MinMaxCurveUpdateOptimized(curve);
}

// The five forms, in CurveForm order.
inline constexpr CurveForm kAllCurveForms[] = {CurveForm::Constant, CurveForm::TwoConstants,
                                               CurveForm::TwoPolyCurves, CurveForm::PolyCurve,
                                               CurveForm::KeyframeCurves};

// |velocity + animated velocity| of particle i, in double precision.
inline double ModelSpeed(const ParticleStorage& s, size_t i)
{
    double squared = 0.0;
    for (int c = 0; c < 3; ++c)
    {
        const double v = double(s.velocity[c][i]) + double(s.animatedVelocity[c][i]);
        squared += v * v;
    }
    return std::sqrt(squared);
}

// The curve time of the by-speed modules for a range (lo, hi): the span's reciprocal, or lo for a
// span of zero, then clamped to [0, 1].
inline double ModelSpeedTime(double speed, double lo, double hi)
{
    const double span = hi - lo;
    const double scale = std::fabs(span) > 1e-9 ? 1.0 / span : lo;
    return std::clamp(speed * scale - lo * scale, 0.0, 1.0);
}

// got within 1e-5 of want, relative to the larger of |want| and the scale of the quantity.
inline void ExpectRelativelyClose(double got, double want, double scale, const char* what, size_t i)
{
    EXPECT_LE(std::fabs(got - want), 1e-5 * std::max(std::fabs(want), scale))
        << what << " particle " << i << " got " << got << " want " << want;
}
} // namespace particle_reference
