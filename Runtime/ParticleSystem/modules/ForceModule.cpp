/*
 * Turns the three force curves into velocity steps while particles live, or into one closed-form
 * change of position and velocity. The update builds the space matrix, picks one evaluation mode
 * for all three axes and runs a kernel compiled for that mode. The closed-form path shares the
 * matrix and the seed-based random values but integrates each axis over age instead of stepping.
 * Per-frame randomness comes from the module's own generator, which such an update moves on, so
 * updates of one module must run one after another. Property access maps a flat index to a curve
 * and one of its scalars.
 */
#include "Runtime/ParticleSystem/modules/ForceModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

namespace
{
// Added to a particle's seed for the generator of its fixed random values.
constexpr uint32_t kForceRandomStream = 306581307u;
// The largest 23-bit value, 0x7FFFFF = 8388607, maps to 1, so both ends of the range can occur.
constexpr float kRandomFloatScale = 1.0f / 8388607.0f;

// The order is a contract: odd indices 1 to 5 are scalars, even indices 2 to 6 are minScalars.
// PropertyCurve, the getter and the setter compute from it, so an entry cannot move without
// changing them.
const char* const kPropertyNames[kForceModulePropertyCount] = {
    "ForceModule.enabled",     "ForceModule.x.scalar",         "ForceModule.x.minScalar",
    "ForceModule.y.scalar",    "ForceModule.y.minScalar",      "ForceModule.z.scalar",
    "ForceModule.z.minScalar", "ForceModule.randomizePerFrame"};

// How the three axes are evaluated; chosen once per call.
enum class ForceEval
{
    kConstant,
    kTwoConstants,
    // The two optimized entries are chosen only when all three axes have the two-segment form,
    // because the kernel then reads the polynomials directly.
    kOptimizedCurve,
    kOptimizedTwoCurves,
    // Full curves, each axis by its own mode (also any mix of modes).
    kPerAxis,
};

// Lets the closed-form path skip building a generator per particle when no axis blends two values.
bool UsesRandom(const MinMaxCurve& curve)
{
    return curve.minMaxState == kCurveModeRandomConstants || curve.minMaxState == kCurveModeRandomCurves;
}

// Mixed modes go to per-axis evaluation, and so do curves when a single axis is not optimized: x
// and y optimized but z not gives kPerAxis.
ForceEval ChooseEval(const ForceModule& m)
{
    const uint16_t mode = m.x.minMaxState;
    if (m.y.minMaxState != mode || m.z.minMaxState != mode)
        return ForceEval::kPerAxis;
    const bool optimized = m.x.IsOptimized() && m.y.IsOptimized() && m.z.IsOptimized();
    switch (mode)
    {
        case kCurveModeConstant:
            return ForceEval::kConstant;
        case kCurveModeRandomConstants:
            return ForceEval::kTwoConstants;
        case kCurveModeCurve:
            return optimized ? ForceEval::kOptimizedCurve : ForceEval::kPerAxis;
        default:
            return optimized ? ForceEval::kOptimizedTwoCurves : ForceEval::kPerAxis;
    }
}

// The three fixed random values of a particle: a generator from its seed, three draws.
void ParticleForceRandom(uint32_t seed, float r[3])
{
    XorshiftRandom state;
    // Rebuilding the generator from the seed gives a particle the same three values in every step
    // without storing them. All three are drawn even if only one axis is random, so each axis
    // keeps its own draw.
    RandomSeed(state, seed + kForceRandomStream);
    for (int axis = 0; axis < 3; ++axis)
        r[axis] = RandomFloat01(state);
}

// One draw of the four lanes as floats in [0, 1].
void DrawX4(XorshiftRandomX4& random, float out[4])
{
    uint32_t raw[4];
    RandomX4Step(random, raw);
    // The mask keeps the low 23 bits, which a float holds exactly.
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = float(raw[lane] & 0x7FFFFFu) * kRandomFloatScale;
}

// A curve without a block counts as zero force, so a null pointer is never followed.
float PolyOrZero(const MinMaxCurveBlock* block, float t)
{
    return block != nullptr ? TwoSegmentPolyCurveEvaluate(block->polyCurve, t) : 0.0f;
}

// One axis's force at normalised age t. In the modes with two limits, r blends from the minimum at
// 0 to the maximum at 1: minScalar 2, scalar 6 and r = 0.25 give 2 + 0.25 × 4 = 3.
template <ForceEval Eval>
float EvaluateAxis(const MinMaxCurve& curve, float t, float r)
{
    if constexpr (Eval == ForceEval::kConstant)
        return curve.scalar;
    else if constexpr (Eval == ForceEval::kTwoConstants)
        return curve.minScalar + r * (curve.scalar - curve.minScalar);
    else if constexpr (Eval == ForceEval::kOptimizedCurve)
        return PolyOrZero(curve.maxCurve, t);
    else if constexpr (Eval == ForceEval::kOptimizedTwoCurves)
    {
        const float low = PolyOrZero(curve.minCurve, t);
        const float high = PolyOrZero(curve.maxCurve, t);
        return low + (high - low) * r;
    }
    else
        return MinMaxCurveEvaluate(curve, t, r);
}

// Per-axis evaluation counts as random because any of its axes may be; constants and single
// optimized curves avoid the cost of a generator per particle.
template <ForceEval Eval>
constexpr bool NeedsParticleRandom()
{
    return Eval == ForceEval::kTwoConstants || Eval == ForceEval::kOptimizedTwoCurves ||
           Eval == ForceEval::kPerAxis;
}

// The loop for one mode and one kind of randomness. M is column-major, so each output row takes
// elements row, 3 + row and 6 + row. The range must already lie inside the storage; nothing here
// checks it.
template <ForceEval Eval, bool PerFrame>
void UpdateKernel(ForceModule& m, const float M[9], ParticleStorage& storage, size_t from, size_t to,
                  float dt)
{
    const MinMaxCurve* axes[3] = {&m.x, &m.y, &m.z};
    const float* age = storage.agePercent.data();
    const uint32_t* seeds = storage.randomSeed.data();
    float* velocity[3] = {storage.velocity[0].data(), storage.velocity[1].data(), storage.velocity[2].data()};
    if constexpr (Eval == ForceEval::kConstant)
    {
        // One force for every particle: its step is computed once (the same arithmetic per lane).
        float step[3];
        // With an identity matrix, a force of (0, -10, 0) and dt = 0.02, the step is (0, -0.2, 0).
        for (int row = 0; row < 3; ++row)
            step[row] = dt * (M[row] * m.x.scalar + M[3 + row] * m.y.scalar + M[6 + row] * m.z.scalar);
        // The drawn values go unused, but the generator has to advance as far as in the other
        // modes, or the later random sequence would depend on the mode used now.
        if constexpr (PerFrame)
        {
            float unused[4];
            for (size_t group = from; group < to; group += 4)
                for (int axis = 0; axis < 3; ++axis)
                    DrawX4(m.random, unused);
        }
        for (int row = 0; row < 3; ++row)
        {
            float* v = velocity[row];
            const float add = step[row];
            for (size_t i = from; i < to; ++i)
                v[i] += add;
        }
        (void)axes;
        (void)age;
        (void)seeds;
        return;
    }
    // Groups are counted from `from`, so the way a range is split affects the per-frame draws: [0,
    // 8) makes two groups, while [0, 6) and [6, 8) make three.
    for (size_t group = from; group < to; group += 4)
    {
        // The last group may be short: six particles make groups of four and two. The draws still
        // fill four lanes and the surplus is dropped.
        const size_t lanes = std::min<size_t>(4, to - group);
        float r[3][4] = {};
        if constexpr (PerFrame)
        {
            for (int axis = 0; axis < 3; ++axis)
                DrawX4(m.random, r[axis]);
        }
        for (size_t lane = 0; lane < lanes; ++lane)
        {
            const size_t i = group + lane;
            // Stays zero in the modes that do not read a random value.
            float pr[3] = {0.0f, 0.0f, 0.0f};
            if constexpr (PerFrame)
            {
                for (int axis = 0; axis < 3; ++axis)
                    pr[axis] = r[axis][lane];
            }
            else if constexpr (NeedsParticleRandom<Eval>())
            {
                ParticleForceRandom(seeds[i], pr);
            }
            // Ages are stored as percent, while the curves take 0 to 1.
            const float t = age[i] * 0.01f;
            float f[3];
            for (int axis = 0; axis < 3; ++axis)
                f[axis] = EvaluateAxis<Eval>(*axes[axis], t, pr[axis]);
            for (int row = 0; row < 3; ++row)
            {
                const float mf = M[row] * f[0] + M[3 + row] * f[1] + M[6 + row] * f[2];
                velocity[row][i] += dt * mf;
            }
        }
    }
}

using UpdateFunction = void (*)(ForceModule&, const float*, ParticleStorage&, size_t, size_t, float);

// Turns the runtime flag into a template argument, so it is tested once per range and not per
// particle.
template <ForceEval Eval>
UpdateFunction PickKernel(bool perFrame)
{
    return perFrame ? &UpdateKernel<Eval, true> : &UpdateKernel<Eval, false>;
}

// The first and second integrals over normalised age of one axis at t, with the particle's random.
void IntegrateAxis(const MinMaxCurve& curve, float t, float r, bool useTwoSegment, float& first,
                   float& second)
{
    switch (curve.minMaxState)
    {
        case kCurveModeConstant:
            // A constant 4 at t = 0.5 gives 2 and 0.5. For a lifetime of 2 the caller makes a
            // velocity change of 4 and a displacement of 2 from them, just as a force of 4 does in
            // one second.
            first = curve.scalar * t;
            second = curve.scalar * t * t * 0.5f;
            return;
        case kCurveModeRandomConstants:
        {
            // Each limit is integrated first and the results are blended. Since r is fixed for the
            // particle's life and integration is linear, this equals integrating the blended
            // force.
            const float lowFirst = curve.minScalar * t, highFirst = curve.scalar * t;
            const float lowSecond = curve.minScalar * t * t * 0.5f, highSecond = curve.scalar * t * t * 0.5f;
            first = lowFirst + (highFirst - lowFirst) * r;
            second = lowSecond + (highSecond - lowSecond) * r;
            return;
        }
        default:
            break;
    }
    float highFirst = 0.0f, highSecond = 0.0f, lowFirst = 0.0f, lowSecond = 0.0f;
    // The caller sets the flag only when all three axes are optimized, so one unoptimized axis
    // sends every curve down the multi-segment path.
    if (useTwoSegment && curve.IsOptimized())
    {
        MinMaxTwoSegmentPolyCurves once{}, twice{};
        MinMaxTwoSegmentPolyCurvesFromCurve(once, curve);
        // The copy must be taken before `once` is integrated in place, as both integrals start
        // from the plain polynomial.
        twice = once;
        MinMaxTwoSegmentPolyCurvesIntegrate(once);
        MinMaxTwoSegmentPolyCurvesDoubleIntegrate(twice);
        highFirst = TwoSegmentPolyCurveEvaluateIntegrated(once.max, t);
        highSecond = TwoSegmentPolyCurveEvaluateDoubleIntegrated(twice.max, t);
        lowFirst = TwoSegmentPolyCurveEvaluateIntegrated(once.min, t);
        lowSecond = TwoSegmentPolyCurveEvaluateDoubleIntegrated(twice.min, t);
    }
    else
    {
        MinMaxMultiSegmentPolyCurves once{}, twice{};
        // A curve that cannot take this form adds nothing on its axis. Both outputs must still be
        // written, because the caller passes them uninitialised.
        if (!MinMaxMultiSegmentPolyCurvesFromCurve(once, curve))
        {
            first = second = 0.0f;
            return;
        }
        twice = once;
        MinMaxMultiSegmentPolyCurvesIntegrate(once);
        MinMaxMultiSegmentPolyCurvesDoubleIntegrate(twice);
        highFirst = MultiSegmentPolyCurveEvaluateIntegrated(once.max, t);
        highSecond = MultiSegmentPolyCurveEvaluateDoubleIntegrated(twice.max, t);
        lowFirst = MultiSegmentPolyCurveEvaluateIntegrated(once.min, t);
        lowSecond = MultiSegmentPolyCurveEvaluateDoubleIntegrated(twice.min, t);
    }
    // Only random curves blend the two results; a single curve sits in the max slot and ignores
    // the min one.
    if (curve.minMaxState == kCurveModeRandomCurves)
    {
        first = lowFirst + (highFirst - lowFirst) * r;
        second = lowSecond + (highSecond - lowSecond) * r;
    }
    else
    {
        first = highFirst;
        second = highSecond;
    }
}
} // namespace

void ForceModule::Reset()
{
    ForceModuleInit(*this);
}

void ForceModuleInit(ForceModule& module)
{
    module.enabled = false;
    MinMaxCurveInit(module.x, kCurveModeConstant, 0.0f);
    MinMaxCurveInit(module.y, kCurveModeConstant, 0.0f);
    MinMaxCurveInit(module.z, kCurveModeConstant, 0.0f);
    module.inWorldSpace = false;
    module.randomizePerFrame = false;
    // Seed 0 makes the per-frame sequence repeatable even before the system seeds the module.
    ForceModuleSeedRandom(module, 0);
}

void ForceModuleSeedRandom(ForceModule& module, uint32_t randomSeed)
{
    RandomX4Seed(module.random, &randomSeed);
}

// A local force needs no change in local simulation and takes localToWorld in world simulation. A
// world force takes worldToLocal with its columns scaled in local simulation, and only the scale
// in world simulation: scale (2, 1, 1) turns (3, 0, 0) into (6, 0, 0). Only the 3×3 part is read,
// so translation never enters.
void ForceModuleSpaceMatrix(const ForceModule& module, const ParticleSystemParameters& parameters,
                            const ParticleSystemState& state, float columns[9])
{
    const bool simulationWorld = parameters.moveWithTransform == kParticleSimulationSpaceWorld;
    const float scale[3] = {state.particleScale.x, state.particleScale.y, state.particleScale.z};
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            float value = row == column ? 1.0f : 0.0f;
            if (simulationWorld && !module.inWorldSpace)
                value = state.localToWorld.Get(row, column);
            else if (!simulationWorld && module.inWorldSpace)
                value = state.worldToLocal.Get(row, column) * scale[column];
            else if (simulationWorld && module.inWorldSpace)
                value = row == column ? scale[column] : 0.0f;
            // Row 1 of column 2 lands at index 7, the layout the kernels and the closed form index
            // by.
            columns[column * 3 + row] = value;
        }
    }
}

void ForceModuleUpdate(ForceModule& module, const ParticleSystemParameters& parameters,
                       const ParticleSystemState& state, ParticleStorage& storage, size_t from, size_t to,
                       float dt)
{
    // The end is cut to the particle count first, and an empty range returns before any draw, so
    // it leaves the generator where it was.
    to = std::min(to, storage.GetParticleCount());
    if (from >= to)
        return;
    float M[9];
    ForceModuleSpaceMatrix(module, parameters, state, M);
    const bool perFrame = module.randomizePerFrame;
    UpdateFunction kernel = nullptr;
    // The mode is settled here for the whole range, so the curves must not change while the kernel
    // runs.
    switch (ChooseEval(module))
    {
        case ForceEval::kConstant:
            kernel = PickKernel<ForceEval::kConstant>(perFrame);
            break;
        case ForceEval::kTwoConstants:
            kernel = PickKernel<ForceEval::kTwoConstants>(perFrame);
            break;
        case ForceEval::kOptimizedCurve:
            kernel = PickKernel<ForceEval::kOptimizedCurve>(perFrame);
            break;
        case ForceEval::kOptimizedTwoCurves:
            kernel = PickKernel<ForceEval::kOptimizedTwoCurves>(perFrame);
            break;
        case ForceEval::kPerAxis:
            kernel = PickKernel<ForceEval::kPerAxis>(perFrame);
            break;
    }
    kernel(module, M, storage, from, to, dt);
}

// Adds only the force's own share; travel from the starting velocity is not included, and a second
// call would add the share again. randomizePerFrame is not consulted, so ForceModuleIsIntegrable
// is the test for whether this result can stand in for stepping.
void ForceModuleApplySinceBirth(const ForceModule& module, const ParticleSystemParameters& parameters,
                                const ParticleSystemState& state, ParticleStorage& storage)
{
    const size_t count = storage.GetParticleCount();
    if (count == 0)
        return;
    float M[9];
    ForceModuleSpaceMatrix(module, parameters, state, M);
    const MinMaxCurve* axes[3] = {&module.x, &module.y, &module.z};
    const bool twoSegment = module.x.IsOptimized() && module.y.IsOptimized() && module.z.IsOptimized();
    const bool random = UsesRandom(module.x) || UsesRandom(module.y) || UsesRandom(module.z);
    for (size_t i = 0; i < count; ++i)
    {
        const float t = storage.agePercent[i] * 0.01f;
        const float inverse = storage.invStartLifetime[i];
        // An inverse lifetime of zero gives lifetime 0, so the particle is left unchanged instead
        // of being divided by zero.
        const float lifetime = inverse > 0.0f ? 1.0f / inverse : 0.0f;
        float r[3] = {0.0f, 0.0f, 0.0f};
        // The same values the stepped update uses when randomness is fixed per particle.
        if (random)
            ParticleForceRandom(storage.randomSeed[i], r);
        float first[3], second[3];
        for (int axis = 0; axis < 3; ++axis)
            IntegrateAxis(*axes[axis], t, r[axis], twoSegment, first[axis], second[axis]);
        // The integrals run over normalised age, so each integration over real time brings in one
        // factor of the lifetime: one for velocity, two for position.
        const float l2 = lifetime * lifetime;
        for (int row = 0; row < 3; ++row)
        {
            const float dp =
                M[row] * (l2 * second[0]) + M[3 + row] * (l2 * second[1]) + M[6 + row] * (l2 * second[2]);
            const float dv = M[row] * (lifetime * first[0]) + M[3 + row] * (lifetime * first[1]) +
                             M[6 + row] * (lifetime * first[2]);
            storage.position[row][i] += dp;
            storage.velocity[row][i] += dv;
        }
    }
}

void ForceModuleDisplacementBounds(const ForceModule& module, Vector3f& low, Vector3f& high,
                                   const Matrix4x4f& matrix, float duration)
{
    const float t2 = duration * duration;
    const FloatRange rx = MinMaxCurveDoubleIntegralRange(module.x);
    const FloatRange ry = MinMaxCurveDoubleIntegralRange(module.y);
    const FloatRange rz = MinMaxCurveDoubleIntegralRange(module.z);
    // The ranges are for normalised time, and displacement grows with the square of the duration:
    // 3 seconds multiply them by 9.
    low = Vector3f(rx.low * t2, ry.low * t2, rz.low * t2);
    high = Vector3f(rx.high * t2, ry.high * t2, rz.high * t2);
    if (!module.inWorldSpace)
        return;
    // A displacement is a direction: only the rotation and scale of the matrix apply to it.
    TransformDirectionBox(matrix, low, high);
}

bool ForceModuleIsIntegrable(const ForceModule& module)
{
    // Values drawn anew each frame depend on the steps taken, so no formula over age can reproduce
    // them.
    if (module.randomizePerFrame)
        return false;
    const MinMaxCurve* axes[3] = {&module.x, &module.y, &module.z};
    for (const MinMaxCurve* curve : axes)
    {
        // Both constant modes integrate directly in IntegrateAxis; only curves need the
        // multi-segment form, and one unsuitable axis rejects the whole module.
        const MinMaxCurveMode mode = curve->GetMode();
        if (mode != kCurveModeConstant && mode != kCurveModeRandomConstants &&
            !MinMaxCurveSupportsMultiSegmentForm(*curve))
            return false;
    }
    return true;
}

// Returns null for an index out of range, which the caller has to expect.
const char* ForceModulePropertyName(int index)
{
    return index >= 0 && index < kForceModulePropertyCount ? kPropertyNames[index] : nullptr;
}

namespace
{
// Index 4 gives (4 - 1) / 2 = 1, the y curve. Callers must rule out indices outside 1 to 6 first,
// since any other quotient falls through to z.
MinMaxCurve* PropertyCurve(ForceModule& m, int index)
{
    switch ((index - 1) / 2)
    {
        case 0:
            return &m.x;
        case 1:
            return &m.y;
        default:
            return &m.z;
    }
}
} // namespace

float ForceModulePropertyGet(const ForceModule& module, int index)
{
    if (index == 0)
        return module.enabled ? 1.0f : 0.0f;
    if (index == 7)
        return module.randomizePerFrame ? 1.0f : 0.0f;
    if (index < 1 || index > 6)
        return 0.0f;
    // The cast only allows the lookup to be shared with the setter; the curve is just read here.
    const MinMaxCurve& curve = *PropertyCurve(const_cast<ForceModule&>(module), index);
    return (index % 2) == 1 ? curve.scalar : curve.minScalar;
}

void ForceModulePropertySet(ForceModule& module, int index, float value)
{
    // NaN fails both comparisons and so switches a bool off.
    const bool on = value > 0.001f || value < -0.001f;
    if (index == 0)
    {
        module.enabled = on;
        return;
    }
    if (index == 7)
    {
        module.randomizePerFrame = on;
        return;
    }
    if (index < 1 || index > 6)
        return;
    MinMaxCurve& curve = *PropertyCurve(module, index);
    if ((index % 2) == 1)
        curve.scalar = value;
    else
        curve.minScalar = value;
    // Needed after either scalar changes, because ChooseEval picks the kernel by IsOptimized.
    MinMaxCurveUpdateOptimized(curve);
}
