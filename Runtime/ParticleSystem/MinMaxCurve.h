#pragma once
// MinMaxCurve: every animatable number of a particle system. A constant, a curve over a normalised
// input, a random value between two curves or between two constants. Curve blocks (the keyframe
// curve and its cached two-segment form) are allocated on first need under the owner's label and
// kept until the value is destroyed, so constant properties cost no curve memory.
//
// Invariant: the optimized flag is set only in the curve modes when every curve in use has a
// two-segment form rebuilt from its current keys and scalar. Every change of the mode, scalar or a
// curve ends with MinMaxCurveBuildOptimizedCurves; code that edits a curve through
// MinMaxCurveEditMaxCurve / MinMaxCurveEditMinCurve does the same.
//
// Threads: evaluation and the range helpers only read; a setter, transfer or MinMaxCurveInit must
// not run while particle jobs read the value.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

enum MinMaxCurveMode : uint16_t
{
    kCurveModeConstant = 0,
    kCurveModeCurve = 1,
    kCurveModeRandomCurves = 2,
    kCurveModeRandomConstants = 3,
};

inline constexpr uint8_t kMinMaxCurveOptimizedFlag = 0x1;

// The keyframe curve of one side and its cached two-segment form.
struct MinMaxCurveBlock
{
    explicit MinMaxCurveBlock(MemLabelId label) : curve(label) {}
    AnimationCurve curve;
    TwoSegmentPolyCurve polyCurve{};
};

class MinMaxCurve
{
public:
    // Constant 1.0 with no curve blocks.
    explicit MinMaxCurve(MemLabelId label = kMemParticles);
    ~MinMaxCurve();
    // Copies are deep: the copy owns blocks of its own under its source's label.
    MinMaxCurve(const MinMaxCurve& other);
    MinMaxCurve& operator=(const MinMaxCurve& other);

    static const char* GetTypeString() { return "MinMaxCurve"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MemLabelId label;
    uint16_t minMaxState = kCurveModeConstant;
    uint8_t flags = 0;
    float minScalar = 1.0f;
    float scalar = 1.0f;
    MinMaxCurveBlock* minCurve = nullptr;
    MinMaxCurveBlock* maxCurve = nullptr;

    bool IsOptimized() const { return (flags & kMinMaxCurveOptimizedFlag) != 0; }
    MinMaxCurveMode GetMode() const { return MinMaxCurveMode(minMaxState); }
    // Keeps the other flag bits.
    void SetOptimized(bool optimized)
    {
        flags = uint8_t(optimized ? (flags | kMinMaxCurveOptimizedFlag) : (flags & ~kMinMaxCurveOptimizedFlag));
    }
};

// A mode above kCurveModeRandomConstants becomes kCurveModeRandomConstants.
inline uint16_t MinMaxCurveSanitizeMode(uint32_t mode)
{
    return mode > kCurveModeRandomConstants ? uint16_t(kCurveModeRandomConstants) : uint16_t(mode);
}

// mode, both scalars = value, existing curves reset; the curve modes get the unit ramp in the
// curves they use. Ends by rebuilding the optimized flag.
void MinMaxCurveInit(MinMaxCurve& curve, uint32_t mode, float value);
// Stores the (sanitized) mode and rebuilds the optimized flag; curves of the new mode are created
// when missing (reset as MinMaxCurveEdit* resets them).
void MinMaxCurveSetMode(MinMaxCurve& curve, uint32_t mode);
// The curve of each side, its block created (and reset) when missing. The flag is not touched.
AnimationCurve& MinMaxCurveEditMaxCurve(MinMaxCurve& curve);
AnimationCurve& MinMaxCurveEditMinCurve(MinMaxCurve& curve);
// Two flat keys at 0 and 1 of value 1 when |scalar| (minScalar) > 1e-6, else 0.
void MinMaxCurveResetMaxCurve(MinMaxCurve& curve);
void MinMaxCurveResetMinCurve(MinMaxCurve& curve);
// Frees the blocks (min first); the value may be used again afterwards, as one without curves.
void MinMaxCurveDestroy(MinMaxCurve& curve);

// Rebuilds the cached two-segment forms of the curves in use: true when all of them fit (never in
// the constant modes).
bool MinMaxCurveBuildOptimizedCurves(MinMaxCurve& curve);
// Stores MinMaxCurveBuildOptimizedCurves in the flag.
inline void MinMaxCurveUpdateOptimized(MinMaxCurve& curve)
{
    curve.SetOptimized(MinMaxCurveBuildOptimizedCurves(curve));
}
bool MinMaxCurveSupportsMultiSegmentForm(const MinMaxCurve& curve);

// The value at normalised time t for random r in [0, 1): the cached forms with the flag set, the
// keyframe curves (without touching their caches) otherwise. A missing curve reads as 0.
float MinMaxCurveEvaluate(const MinMaxCurve& curve, float t, float r);

// Only valid with the optimized flag set.
void MinMaxTwoSegmentPolyCurvesFromCurve(MinMaxTwoSegmentPolyCurves& pair, const MinMaxCurve& curve);
// False (logged) when a curve in use needs more than eight segments; the pair is then untouched.
bool MinMaxMultiSegmentPolyCurvesFromCurve(MinMaxMultiSegmentPolyCurves& pair, const MinMaxCurve& curve);

// The range of ∫₀ᵗ value (and of the second integral) over t in [0, 1], both halves combined.
FloatRange MinMaxCurveIntegralRange(const MinMaxCurve& curve);
FloatRange MinMaxCurveDoubleIntegralRange(const MinMaxCurve& curve);

// Float clamps of stored and scripted fields: below lo (or NaN) gives lo, else the smaller of the
// value and hi. The one-sided form takes the larger of the value and the bound (NaN gives the bound).
inline float ClampParticleFloat(float value, float lo, float hi)
{
    if (!(value >= lo))
        return lo;
    return value < hi ? value : hi;
}
inline float ClampParticleFloatMin(float value, float lo)
{
    return value > lo ? value : lo;
}
// Integer clamp: the upper bound first, then the lower one.
inline int32_t ClampParticleInt(int32_t value, int32_t lo, int32_t hi)
{
    if (value > hi)
        value = hi;
    if (value < lo)
        value = lo;
    return value;
}

inline constexpr float kParticleCurveSignedLimit = 100000.0f;
// 100000 degrees in radians (bits 0x44DA2A89).
inline constexpr float kParticleCurveRotationLimit = 1745.3292f;
inline constexpr float kParticleCurveBounceLimit = 2.0f;
// The last frame position below 1 (bits 0x3F7FF972).
inline constexpr float kParticleFrameCurveLimit = 0.9999f;

// The curve's upper scalar (the constant, or the multiplier of its curves), taken where one value
// stands for the whole curve.
inline float MinMaxCurveMaxScalar(const MinMaxCurve& curve)
{
    return curve.scalar;
}

// Clamps scalar to [lo, hi], rebuilds the optimized flag, then clamps minScalar the same way.
void MinMaxCurveSetScalarClamped(MinMaxCurve& curve, float lo, float hi);
// Raises scalar to at least lo, rebuilds the flag, then raises minScalar likewise.
void MinMaxCurveSetScalarAtLeast(MinMaxCurve& curve, float lo);
inline void MinMaxCurveSetScalarClampedSigned(MinMaxCurve& curve)
{
    MinMaxCurveSetScalarClamped(curve, -kParticleCurveSignedLimit, kParticleCurveSignedLimit);
}
inline void MinMaxCurveSetScalarClampedPositive(MinMaxCurve& curve)
{
    MinMaxCurveSetScalarClamped(curve, 0.0f, kParticleCurveSignedLimit);
}
inline void MinMaxCurveSetScalarClampedRotation(MinMaxCurve& curve)
{
    MinMaxCurveSetScalarClamped(curve, -kParticleCurveRotationLimit, kParticleCurveRotationLimit);
}
inline void MinMaxCurveSetScalarClampedBounce(MinMaxCurve& curve)
{
    MinMaxCurveSetScalarClamped(curve, 0.0f, kParticleCurveBounceLimit);
}
inline void MinMaxCurveSetScalarClampedUnit(MinMaxCurve& curve)
{
    MinMaxCurveSetScalarClamped(curve, 0.0f, 1.0f);
}
inline void UVModuleClampFrameCurve(MinMaxCurve& curve)
{
    MinMaxCurveSetScalarClamped(curve, 0.0f, kParticleFrameCurveLimit);
}

// ---- Stored form ----------------------------------------------------------------------------------

namespace minmaxcurve_detail
{
// A key-less curve as the stored form carries for a side the mode does not use.
inline AnimationCurve DefaultStoredCurve()
{
    return AnimationCurve(kMemTempAlloc);
}
inline float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() == 0 ? 0.0f : curve.m_Curve[0].value;
}
} // namespace minmaxcurve_detail

template <class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    using namespace minmaxcurve_detail;
    transfer.SetVersion(2);
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        minMaxState = MinMaxCurveSanitizeMode(minMaxState);
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(minScalar, "minScalar");

    const bool usesMax = minMaxState == kCurveModeCurve || minMaxState == kCurveModeRandomCurves;
    const bool usesMin = minMaxState == kCurveModeRandomCurves;
    if constexpr (TransferFunction::IsReading())
    {
        AnimationCurve storedMax = DefaultStoredCurve();
        AnimationCurve storedMin = DefaultStoredCurve();
        transfer.Transfer(usesMax ? MinMaxCurveEditMaxCurve(*this) : storedMax, "maxCurve");
        transfer.Transfer(usesMin ? MinMaxCurveEditMinCurve(*this) : storedMin, "minCurve");
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            // Old data kept the two constants as the first keys of the curves, times the multiplier.
            if (transfer.IsVersionSmallerOrEqual(1) && minMaxState == kCurveModeRandomConstants)
            {
                const float stored = scalar;
                minScalar = FirstKeyValue(storedMin) * stored;
                scalar = FirstKeyValue(storedMax) * stored;
            }
        }
        MinMaxCurveUpdateOptimized(*this);
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        AnimationCurve empty = DefaultStoredCurve();
        transfer.Transfer(usesMax && maxCurve != nullptr ? maxCurve->curve : empty, "maxCurve");
        transfer.Transfer(usesMin && minCurve != nullptr ? minCurve->curve : empty, "minCurve");
    }
    else
    {
        // The type tree and the remap visit the real curves of the mode, created when missing, so the
        // described tree matches what the writer emits.
        AnimationCurve empty = DefaultStoredCurve();
        transfer.Transfer(usesMax ? MinMaxCurveEditMaxCurve(*this) : empty, "maxCurve");
        transfer.Transfer(usesMin ? MinMaxCurveEditMinCurve(*this) : empty, "minCurve");
    }
}

// Same mode, scalars and the keys and wrap modes of the curves the mode uses.
bool MinMaxCurveEquals(const MinMaxCurve& a, const MinMaxCurve& b);
