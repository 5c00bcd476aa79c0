/*
 * Turns the module's curves into particle motion by two routes. Update works on a range of
 * particles for one step: it overwrites the speed multipliers, then adds linear and orbital
 * velocity to animatedVelocity. UpdateProcedural works on the whole storage: it integrates the
 * linear curves from birth to the current age, adds that displacement to position and adds the
 * current linear velocity. Both pick a curve form once per call and pass it to a kernel template
 * specialised on it. Random numbers come from each particle's stored seed plus a fixed offset, so
 * a particle draws the same values on each call.
 */
#include "Runtime/ParticleSystem/modules/VelocityModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"
#include "Runtime/ParticleSystem/modules/VelocityKernels.h"

namespace
{
// The per-particle sequences: the seed plus the offset starts a generator; outputs 1, 2, 3 serve
// the axes x, y, z.
constexpr uint32_t kLinearSequence = 0xE0FBD834u;
// An offset of its own keeps the speed factor's random number from following the one drawn for the
// linear x axis.
constexpr uint32_t kSpeedModifierSequence = 0xBA821F34u;
// 0.01: an age percentage to normalised age.
constexpr float kPercentToAge = 0.01f;

// How a curve is evaluated, chosen once per call.
enum class EvalForm
{
    kConstant,
    kTwoConstants,
    kOptimizedTwoCurves,
    kOptimizedCurve,
    // Covers one keyed curve or two: Evaluate reads the curve's own mode to tell which, so there
    // is no separate two-curve entry.
    kGenericCurve,
};

// The form of a curve from its own mode and flag.
EvalForm FormOf(const MinMaxCurve& curve)
{
    const uint16_t mode = curve.minMaxState;
    if (mode == kCurveModeRandomConstants)
        return EvalForm::kTwoConstants;
    // Both constant modes are settled before the flag is read, so IsOptimized matters for curve
    // modes alone.
    if (mode == kCurveModeConstant)
        return EvalForm::kConstant;
    if (curve.IsOptimized())
        return mode == kCurveModeRandomCurves ? EvalForm::kOptimizedTwoCurves : EvalForm::kOptimizedCurve;
    return EvalForm::kGenericCurve;
}

// The form of a group of three from the first curve's mode; an optimized form only when all three
// carry the flag.
EvalForm GroupFormOf(const MinMaxCurve& a, const MinMaxCurve& b, const MinMaxCurve& c)
{
    // The first curve can speak for the group because Update refuses x, y and z of differing modes
    // before it gets here.
    const uint16_t mode = a.minMaxState;
    if (mode == kCurveModeRandomConstants)
        return EvalForm::kTwoConstants;
    if (mode == kCurveModeConstant)
        return EvalForm::kConstant;
    // One kernel instance evaluates the three axes in the same way, so if x and y carry the flag
    // and z does not, all three take the generic form.
    if (a.IsOptimized() && b.IsOptimized() && c.IsOptimized())
        return mode == kCurveModeRandomCurves ? EvalForm::kOptimizedTwoCurves : EvalForm::kOptimizedCurve;
    return EvalForm::kGenericCurve;
}

// A missing curve block reads as the zero curve: a curve whose mode never needed it has none.
float PolyAt(const MinMaxCurveBlock* block, float t)
{
    return block != nullptr ? TwoSegmentPolyCurveEvaluate(block->polyCurve, t) : 0.0f;
}

// Evaluates the keyed curve itself. The value starts at 0, which is also the result for a missing
// block.
float KeysAt(const MinMaxCurveBlock* block, float t)
{
    float value = 0.0f;
    if (block != nullptr)
        AnimationCurveEvaluateWithoutCache(block->curve, t, value);
    return value;
}

// Value of one curve at normalised age t, with r in the lerp of the two-sided forms: minScalar 2,
// scalar 6 and r 0.25 give 2 + 0.25 * 4 = 3. The generic form multiplies by the scalar here and
// the optimized forms do not, so the two agree only if the polynomials already contain that
// factor.
template <EvalForm Form>
float Evaluate(const MinMaxCurve& curve, float t, float r)
{
    if constexpr (Form == EvalForm::kConstant)
        return curve.scalar;
    else if constexpr (Form == EvalForm::kTwoConstants)
        return curve.minScalar + r * (curve.scalar - curve.minScalar);
    else if constexpr (Form == EvalForm::kOptimizedCurve)
        return PolyAt(curve.maxCurve, t);
    else if constexpr (Form == EvalForm::kOptimizedTwoCurves)
    {
        const float lo = PolyAt(curve.minCurve, t);
        const float hi = PolyAt(curve.maxCurve, t);
        return lo + r * (hi - lo);
    }
    else
    {
        // Each curve's own mode decides the lerp; both sides are scaled by the scalar.
        const float hi = KeysAt(curve.maxCurve, t) * curve.scalar;
        if (curve.minMaxState != kCurveModeRandomCurves)
            return hi;
        const float lo = KeysAt(curve.minCurve, t) * curve.scalar;
        return lo + r * (hi - lo);
    }
}

// Run-time counterpart of the template, for the procedural kernel, where each axis may have its
// own form. The generic case leaves the switch so that the function returns a value on every path.
float EvaluateAs(EvalForm form, const MinMaxCurve& curve, float t, float r)
{
    switch (form)
    {
        case EvalForm::kConstant:
            return Evaluate<EvalForm::kConstant>(curve, t, r);
        case EvalForm::kTwoConstants:
            return Evaluate<EvalForm::kTwoConstants>(curve, t, r);
        case EvalForm::kOptimizedTwoCurves:
            return Evaluate<EvalForm::kOptimizedTwoCurves>(curve, t, r);
        case EvalForm::kOptimizedCurve:
            return Evaluate<EvalForm::kOptimizedCurve>(curve, t, r);
        case EvalForm::kGenericCurve:
            break;
    }
    return Evaluate<EvalForm::kGenericCurve>(curve, t, r);
}

// The first three outputs of a particle's sequence.
void SequenceOf(uint32_t seed, uint32_t offset, float r[3])
{
    // The generator is local and reseeded per particle, so the result does not depend on the order
    // in which particles or ranges are processed. The unsigned sum of seed and offset may wrap,
    // which is well defined.
    XorshiftRandom state;
    RandomSeed(state, seed + offset);
    for (int axis = 0; axis < 3; ++axis)
        r[axis] = RandomFloat01(state);
}

// Rotation and scale from the space of the linear curves to the simulation space. Both update
// routes take it from here, so stepped and procedural particles turn their curves alike.
Matrix3x3f LinearSpace(const VelocityModule& m, const ParticleSystemParameters& p,
                       const ParticleSystemState& s)
{
    return ModuleSpaceScaledRotation(p.moveWithTransform == kParticleSimulationSpaceWorld, m.inWorldSpace,
                                     s.localToWorld, s.worldToLocal, s.particleScale);
}

// Component k of M·v as the kernels group it: (v_x·M[0][k] + v_y·M[1][k]) + v_z·M[2][k].
float Transformed(const Matrix3x3f& M, const float v[3], int k)
{
    return (v[0] * M.Get(k, 0) + v[1] * M.Get(k, 1)) + v[2] * M.Get(k, 2);
}

// Assigns the multiplier instead of accumulating it, so repeating the call for a range gives the
// same values.
template <EvalForm Form>
void SpeedModifierKernel(const MinMaxCurve& curve, ParticleStorage& storage, size_t first, size_t end)
{
    float* out = storage.speedMultiplier.data();
    const float* age = storage.agePercent.data();
    const uint32_t* seeds = storage.randomSeed.data();
    for (size_t i = first; i < end; ++i)
    {
        float r = 0.0f;
        // Forms that ignore r skip the draw at compile time. The generic form has to draw, because
        // its curve may turn out to be a pair.
        if constexpr (Form != EvalForm::kConstant && Form != EvalForm::kOptimizedCurve)
            r = ParticleRandom01(seeds[i], kSpeedModifierSequence);
        out[i] = Evaluate<Form>(curve, age[i] * kPercentToAge, r);
    }
}

template <EvalForm Form>
void LinearVelocityKernel(const VelocityModule& m, ParticleStorage& storage, size_t first, size_t end,
                          const Matrix3x3f& M)
{
    // Pointers to the three curves let one loop serve the axes; the index also selects the axis's
    // random number.
    const MinMaxCurve* const axes[3] = {&m.x, &m.y, &m.z};
    const float* age = storage.agePercent.data();
    const uint32_t* seeds = storage.randomSeed.data();
    for (size_t i = first; i < end; ++i)
    {
        float r[3] = {0.0f, 0.0f, 0.0f};
        if constexpr (Form != EvalForm::kConstant && Form != EvalForm::kOptimizedCurve)
            SequenceOf(seeds[i], kLinearSequence, r);
        const float t = age[i] * kPercentToAge;
        // All three curve values must be ready before the transform, since each output component
        // mixes x, y and z.
        float v[3];
        for (int axis = 0; axis < 3; ++axis)
            v[axis] = Evaluate<Form>(*axes[axis], t, r[axis]);
        for (int k = 0; k < 3; ++k)
            storage.animatedVelocity[k][i] += Transformed(M, v, k);
    }
}

// Maps the run-time form to a kernel instantiation. A function template cannot be a template
// template argument, hence the small structs with a static Go that wrap the kernels. Arguments are
// passed on as lvalues.
template <template <EvalForm> class Run, class... Args>
void RunForm(EvalForm form, Args&&... args)
{
    switch (form)
    {
        case EvalForm::kConstant:
            return Run<EvalForm::kConstant>::Go(args...);
        case EvalForm::kTwoConstants:
            return Run<EvalForm::kTwoConstants>::Go(args...);
        case EvalForm::kOptimizedTwoCurves:
            return Run<EvalForm::kOptimizedTwoCurves>::Go(args...);
        case EvalForm::kOptimizedCurve:
            return Run<EvalForm::kOptimizedCurve>::Go(args...);
        case EvalForm::kGenericCurve:
            return Run<EvalForm::kGenericCurve>::Go(args...);
    }
}

template <EvalForm Form>
struct RunSpeedModifier
{
    static void Go(const MinMaxCurve& curve, ParticleStorage& storage, size_t first, size_t end)
    {
        SpeedModifierKernel<Form>(curve, storage, first, end);
    }
};

template <EvalForm Form>
struct RunLinear
{
    static void Go(const VelocityModule& m, ParticleStorage& storage, size_t first, size_t end,
                   const Matrix3x3f& M)
    {
        LinearVelocityKernel<Form>(m, storage, first, end, M);
    }
};

// ---- The closed form ---------------------------------------------------------------------------

// One axis's integral record: what its kernel needs to integrate from 0 to t.
struct AxisIntegral
{
    // Filled for kOptimizedCurves alone; the generic member is filled for kGenericCurves, and the
    // constant forms use neither.
    MinMaxTwoSegmentPolyCurves optimized{};
    MinMaxMultiSegmentPolyCurves generic{};
    bool genericValid = false;
};

// Has one entry fewer than EvalForm: single and paired optimized curves share a form, and
// IntegralAt tells them apart by the curve's mode.
enum class ProceduralForm
{
    kConstant,
    kTwoConstants,
    kOptimizedCurves,
    kGenericCurves,
};

// Converts the curve to polynomials and then integrates them in place, so afterwards the record
// holds integrals and no longer the curve's values. For the constant forms it does nothing.
void BuildAxisIntegral(ProceduralForm form, const MinMaxCurve& curve, AxisIntegral& record)
{
    if (form == ProceduralForm::kOptimizedCurves)
    {
        MinMaxTwoSegmentPolyCurvesFromCurve(record.optimized, curve);
        MinMaxTwoSegmentPolyCurvesIntegrate(record.optimized);
    }
    else if (form == ProceduralForm::kGenericCurves)
    {
        // A curve without a piecewise form (logged by the builder) integrates to 0.
        record.genericValid = MinMaxMultiSegmentPolyCurvesFromCurve(record.generic, curve);
        if (record.genericValid)
            MinMaxMultiSegmentPolyCurvesIntegrate(record.generic);
    }
}

// ∫₀ᵗ of the axis curve in normalised time, with the particle's random number.
template <ProceduralForm Form>
float IntegralAt(const MinMaxCurve& curve, const AxisIntegral& record, float t, float r)
{
    // A constant c integrates to c * t. With minScalar 1, scalar 3, r 0.25 and t 0.5, the
    // two-constant branch below gives 0.5 * 1.5 = 0.75.
    if constexpr (Form == ProceduralForm::kConstant)
        return t * curve.scalar;
    else if constexpr (Form == ProceduralForm::kTwoConstants)
        return t * (curve.minScalar + r * (curve.scalar - curve.minScalar));
    else if constexpr (Form == ProceduralForm::kOptimizedCurves)
    {
        const float hi = TwoSegmentPolyCurveEvaluateIntegrated(record.optimized.max, t);
        // For a single curve lo equals hi, so the lerp returns hi whatever r is and the kernel can
        // draw random numbers without checking the mode.
        const float lo = curve.minMaxState == kCurveModeRandomCurves
                             ? TwoSegmentPolyCurveEvaluateIntegrated(record.optimized.min, t)
                             : hi;
        return lo + r * (hi - lo);
    }
    else
    {
        if (!record.genericValid)
            return 0.0f;
        const float hi = MultiSegmentPolyCurveEvaluateIntegrated(record.generic.max, t);
        const float lo = curve.minMaxState == kCurveModeRandomCurves
                             ? MultiSegmentPolyCurveEvaluateIntegrated(record.generic.min, t)
                             : hi;
        return lo + r * (hi - lo);
    }
}

// Adds to position, so position must hold the particle's starting point on entry; a second call on
// the same data would add the whole displacement again.
template <ProceduralForm Form>
void ProceduralVelocityKernel(const AxisIntegral records[3], const VelocityModule& m,
                              ParticleStorage& storage, const Matrix3x3f& M)
{
    const MinMaxCurve* const axes[3] = {&m.x, &m.y, &m.z};
    // The velocity uses each axis's own form, while Form, chosen for the three together, governs
    // the integrals.
    const EvalForm forms[3] = {FormOf(m.x), FormOf(m.y), FormOf(m.z)};
    const size_t count = storage.GetParticleCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = storage.agePercent[i] * kPercentToAge;
        // The integral is over normalised age, so dividing by the inverse lifetime turns it into
        // seconds. For a constant speed 2, a lifetime of 5 s (q = 0.2) and age 50 percent, the
        // integral is 1 and 1 / 0.2 = 5, the same as 2 * 2.5 s.
        const float q = storage.invStartLifetime[i];
        float r[3];
        // Uses the same offset as LinearVelocityKernel, so the displacement and the velocity rest
        // on the same random choice per axis.
        SequenceOf(storage.randomSeed[i], kLinearSequence, r);
        float d[3], v[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            // A particle that never ages (rate 0) has no life to integrate over.
            d[axis] = q > 0.0f ? IntegralAt<Form>(*axes[axis], records[axis], t, r[axis]) / q : 0.0f;
            v[axis] = EvaluateAs(forms[axis], *axes[axis], t, r[axis]);
        }
        for (int k = 0; k < 3; ++k)
        {
            storage.position[k][i] += Transformed(M, d, k);
            storage.animatedVelocity[k][i] += Transformed(M, v, k);
        }
    }
}

// The orbital step through the four-lane kernels over [first, end). The kernels run whole groups of
// four, so the groups here are those of the storage (index multiple of 4): the storage's capacity is
// a multiple of 32, so a group never reaches past it, and entries past the count are padding. Lanes
// of the first group below first take a zero step, which adds nothing; lane k of deltaTimes still
// serves the particles first + k, first + k + 4, ...
void RunOrbitalKernels(const VelocityModule& m, ParticleStorage& storage, size_t first, size_t end,
                       const Matrix4x4f& orbitToSimulation, const Matrix4x4f& simulationToOrbit,
                       const float deltaTimes[4])
{
    // The kernels take 32-bit indices and round up to whole groups, so the margin of 4 keeps that
    // rounding from wrapping.
    if (end > storage.GetCapacity() || end > size_t(UINT32_MAX) - 4)
    {
        ErrorString("Particle velocity: the orbital step's range is past the particle storage");
        return;
    }
    const CurveForm orbitalForm = ChooseCurveTripleForm(m.orbitalX, m.orbitalY, m.orbitalZ);
    // Position of first within its storage group. For first = 6 the shift is 2, the head group
    // starts at 4 and laneSteps becomes deltaTimes[2], [3], [0], [1], so particle 6 in lane 2
    // still gets deltaTimes[0].
    const size_t shift = first & 3u;
    alignas(16) float laneSteps[4];
    for (size_t lane = 0; lane < 4; ++lane)
        laneSteps[lane] = deltaTimes[(lane - shift) & 3u];
    const auto run = [&](size_t from, size_t to, const float* steps)
    {
        DispatchOrbitalVelocity(orbitalForm, m.orbitalX, m.orbitalY, m.orbitalZ, m.orbitalOffsetX,
                                m.orbitalOffsetY, m.orbitalOffsetZ, m.radial, storage, uint32_t(from),
                                uint32_t(to), orbitToSimulation, simulationToOrbit, steps);
    };
    size_t from = first;
    if (shift != 0)
    {
        // In the example above this runs particles 4 to 7 with steps 0, 0, deltaTimes[0],
        // deltaTimes[1], and the aligned remainder starts at 8. The head needs its own call
        // because its zero steps must not reach later groups.
        from = first - shift;
        alignas(16) float headSteps[4];
        for (size_t lane = 0; lane < 4; ++lane)
            headSteps[lane] = lane < shift ? 0.0f : laneSteps[lane];
        run(from, std::min(end, from + 4), headSteps);
        from += 4;
    }
    // A short range may end inside the head group, which leaves nothing for the aligned run.
    if (from < end)
        run(from, end, laneSteps);
}
} // namespace

// Scales each axis's integral range by the duration: a range of -1 to 2 over 3 seconds gives -3 to
// 6. For world-space curves the box is then turned into local axes in place.
void VelocityModule::GetDisplacementBounds(Vector3f& low, Vector3f& high, const Matrix4x4f& worldToLocal,
                                           float duration) const
{
    const FloatRange rx = MinMaxCurveIntegralRange(x);
    const FloatRange ry = MinMaxCurveIntegralRange(y);
    const FloatRange rz = MinMaxCurveIntegralRange(z);
    low = Vector3f(rx.low * duration, ry.low * duration, rz.low * duration);
    high = Vector3f(rx.high * duration, ry.high * duration, rz.high * duration);
    if (inWorldSpace)
        TransformDirectionBox(worldToLocal, low, high);
}

void VelocityModule::Update(const ParticleSystemParameters& parameters, const ParticleSystemState& state,
                            ParticleStorage& storage, size_t first, size_t end,
                            const float deltaTimes[4]) const
{
    // Tested before anything is written, so mixed modes leave the speed multipliers and the
    // orbital motion untouched as well.
    if (x.minMaxState != y.minMaxState || x.minMaxState != z.minMaxState)
    {
        ErrorString(kVelocityModuleMixedModesError);
        return;
    }
    // A caller's range may extend past the live particles. Clamping comes before the emptiness
    // test, so a range that starts beyond the count also returns here.
    end = std::min(end, storage.GetParticleCount());
    if (first >= end)
        return;

    if (storage.usesSpeedMultiplier)
        RunForm<RunSpeedModifier>(FormOf(speedModifier), speedModifier, storage, first, end);

    const uint16_t mode = x.minMaxState;
    // A zero scalar proves idleness only in the single-valued modes. With random constants,
    // minScalar -2 and scalar 0 still give speeds between -2 and 0.
    const bool linearIdle = x.scalar == 0.0f && y.scalar == 0.0f && z.scalar == 0.0f &&
                            (mode == kCurveModeConstant || mode == kCurveModeCurve);
    if (!linearIdle)
    {
        const Matrix3x3f M = LinearSpace(*this, parameters, state);
        RunForm<RunLinear>(GroupFormOf(x, y, z), *this, storage, first, end, M);
    }

    const uint16_t orbitalMode = orbitalX.minMaxState;
    const bool orbitIdle = orbitalX.scalar == 0.0f && orbitalY.scalar == 0.0f && orbitalZ.scalar == 0.0f &&
                           radial.scalar == 0.0f &&
                           (orbitalMode == kCurveModeConstant || orbitalMode == kCurveModeCurve);
    if (!orbitIdle)
    {
        // The orbit turns in the system's local space, whatever space the curves are in: a world system
        // takes positions there and the displacement back.
        Matrix4x4f direction, position;
        // The false argument stands where the linear path passes inWorldSpace, which keeps that
        // setting from affecting the orbit.
        ModuleSpaceMatricesWithTranslation(direction, position,
                                           parameters.moveWithTransform == kParticleSimulationSpaceWorld,
                                           false, state.localToWorld, state.worldToLocal);
        RunOrbitalKernels(*this, storage, first, end, direction, position, deltaTimes);
    }
}

void VelocityModule::UpdateProcedural(const ParticleSystemParameters& parameters,
                                      const ParticleSystemState& state, ParticleStorage& storage) const
{
    if (storage.GetParticleCount() == 0)
        return;
    const Matrix3x3f M = LinearSpace(*this, parameters, state);
    // Generic is the fallback when the mode is a curve and at least one axis lacks the flag. The
    // constant modes are tested first, as in GroupFormOf.
    ProceduralForm form = ProceduralForm::kGenericCurves;
    if (x.minMaxState == kCurveModeRandomConstants)
        form = ProceduralForm::kTwoConstants;
    else if (x.minMaxState == kCurveModeConstant)
        form = ProceduralForm::kConstant;
    else if (x.IsOptimized() && y.IsOptimized() && z.IsOptimized())
        form = ProceduralForm::kOptimizedCurves;
    // The integrals depend on the curves alone, so they are built once per call and shared by all
    // particles.
    AxisIntegral records[3];
    const MinMaxCurve* const axes[3] = {&x, &y, &z};
    for (int axis = 0; axis < 3; ++axis)
        BuildAxisIntegral(form, *axes[axis], records[axis]);
    switch (form)
    {
        case ProceduralForm::kConstant:
            return ProceduralVelocityKernel<ProceduralForm::kConstant>(records, *this, storage, M);
        case ProceduralForm::kTwoConstants:
            return ProceduralVelocityKernel<ProceduralForm::kTwoConstants>(records, *this, storage, M);
        case ProceduralForm::kOptimizedCurves:
            return ProceduralVelocityKernel<ProceduralForm::kOptimizedCurves>(records, *this, storage, M);
        case ProceduralForm::kGenericCurves:
            return ProceduralVelocityKernel<ProceduralForm::kGenericCurves>(records, *this, storage, M);
    }
}
