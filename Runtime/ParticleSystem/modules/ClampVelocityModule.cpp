/*
 * Limits and drags a range of particles by rescaling their velocities in place.
 * ClampVelocityModuleUpdate derives the damping fraction, runs one of the two limiters and then
 * drag, so drag sees the already limited speed. Each of these three entry points cuts the range to
 * the live particle count, picks a Strategy from the curve's mode and goes through Dispatch to a
 * kernel compiled for that strategy. The two kernels that work on length take four particles at a
 * time and finish the rest singly, while the per-axis kernel takes them one by one. The property
 * functions reach the module's fields by index and, on writing, keep the values in range.
 */
#include "Runtime/ParticleSystem/modules/ClampVelocityModule.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

namespace
{
// Added to a particle's seed for the random values of its limits and of its drag.
constexpr uint32_t kLimitStream = 0x13371337u;
constexpr uint32_t kDragStream = 0xA6790296u;
// Below these (bits 0x0DA24260 and 0x26901D7D) a velocity has no direction.
constexpr float kLimitMinSquaredLength = 1e-30f;
// The two thresholds describe the same speed, 1e-15 squared being 1e-30, but the limiter compares
// the squared length and drag compares the length itself.
constexpr float kDragMinLength = 1e-15f;
constexpr float kPi = 3.14159265358979323846f;

// The position in this table is the property index. PropertyCurve, the getter and the setter
// hard-code the same numbers, so inserting or reordering a name means changing all of them.
const char* const kPropertyNames[kClampVelocityModulePropertyCount] = {
    "ClampVelocityModule.enabled",
    "ClampVelocityModule.x.scalar",
    "ClampVelocityModule.x.minScalar",
    "ClampVelocityModule.y.scalar",
    "ClampVelocityModule.y.minScalar",
    "ClampVelocityModule.z.scalar",
    "ClampVelocityModule.z.minScalar",
    "ClampVelocityModule.magnitude.scalar",
    "ClampVelocityModule.magnitude.minScalar",
    "ClampVelocityModule.dampen",
    "ClampVelocityModule.drag.scalar",
    "ClampVelocityModule.drag.minScalar"};

// How a curve's value is obtained. It is a template argument of the kernels, so the choice costs
// nothing inside the particle loops.
enum class Strategy
{
    kConstant,
    kTwoConstants,
    kOptimizedCurve,
    kOptimizedTwoCurves,
    // The keyframe curves; also each axis by its own mode when the axes' modes differ.
    kKeyframes,
};

Strategy ChooseStrategy(const MinMaxCurve& curve)
{
    switch (curve.minMaxState)
    {
        // The constant modes are settled first, so whether the curve has an optimized form matters
        // only for the curve modes.
        case kCurveModeRandomConstants:
            return Strategy::kTwoConstants;
        case kCurveModeConstant:
            return Strategy::kConstant;
        default:
            break;
    }
    if (!curve.IsOptimized())
        return Strategy::kKeyframes;
    return curve.minMaxState == kCurveModeRandomCurves ? Strategy::kOptimizedTwoCurves
                                                       : Strategy::kOptimizedCurve;
}

float PolyOrZero(const MinMaxCurveBlock* block, float t)
{
    // A curve without a block evaluates to 0, which as a limit pulls toward rest and as a drag has
    // no effect.
    return block != nullptr ? TwoSegmentPolyCurveEvaluate(block->polyCurve, t) : 0.0f;
}

template <Strategy S>
float Evaluate(const MinMaxCurve& curve, float t, float r)
{
    // The `if constexpr` chain leaves a single formula in each instantiation. For two constants, r
    // = 0 gives minScalar and r = 1 gives scalar: 2 and 6 with r = 0.25 give 3.
    if constexpr (S == Strategy::kConstant)
        return curve.scalar;
    else if constexpr (S == Strategy::kTwoConstants)
        return curve.minScalar + (curve.scalar - curve.minScalar) * r;
    else if constexpr (S == Strategy::kOptimizedCurve)
        return PolyOrZero(curve.maxCurve, t);
    else if constexpr (S == Strategy::kOptimizedTwoCurves)
    {
        const float low = PolyOrZero(curve.minCurve, t);
        const float high = PolyOrZero(curve.maxCurve, t);
        return low + (high - low) * r;
    }
    else
        return MinMaxCurveEvaluate(curve, t, r);
}

template <Strategy S>
constexpr bool UsesRandom()
{
    // Keyframes count as random because that strategy does not know the curve's mode at compile
    // time, so the random value has to be ready in case the mode calls for it.
    return S == Strategy::kTwoConstants || S == Strategy::kOptimizedTwoCurves || S == Strategy::kKeyframes;
}

// The first `count` outputs of the particle's generator for a stream, in [0, 1].
void StreamRandom(uint32_t seed, uint32_t stream, float* out, int count)
{
    // The generator is rebuilt from the particle's seed on each call and nothing is stored, so a
    // particle with an unchanged seed draws the same numbers in every update and its limit does
    // not jump about. The sum wraps as unsigned arithmetic does.
    XorshiftRandom state;
    RandomSeed(state, seed + stream);
    for (int k = 0; k < count; ++k)
        out[k] = RandomFloat01(state);
}

float Damped(float value, float limit, float damping)
{
    // A value at or below the limit is left alone. Above it, `damping` is the share of the excess
    // removed: value 10, limit 4 and damping 0.5 give 7, and damping 1 lands on the limit.
    return value > limit ? value + damping * (limit - value) : value;
}

// Raw views of the arrays the velocity kernels read and write.
struct VelocityView
{
    // These pointers are taken once per kernel call and hold only while the storage's arrays are
    // not resized.
    float* velocity[3];
    const float* animated[3];
    const float* age;
    const uint32_t* seeds;
    explicit VelocityView(ParticleStorage& s)
        : velocity{s.velocity[0].data(), s.velocity[1].data(), s.velocity[2].data()},
          animated{s.animatedVelocity[0].data(), s.animatedVelocity[1].data(), s.animatedVelocity[2].data()},
          age(s.agePercent.data()), seeds(s.randomSeed.data())
    {
    }
};

// A particle's value of a limit or drag curve (its random drawn from the stream when the curve
// needs one).
template <Strategy S>
float ParticleValue(const MinMaxCurve& curve, const VelocityView& w, size_t i, uint32_t stream,
                    float constant)
{
    if constexpr (S == Strategy::kConstant)
        return constant;
    float r = 0.0f;
    if constexpr (UsesRandom<S>())
        StreamRandom(w.seeds[i], stream, &r, 1);
    // The age is stored as a percentage, while curves take a time from 0 to 1: 50 becomes 0.5.
    return Evaluate<S>(curve, w.age[i] * 0.01f, r);
}

// The values of four particles from i on.
template <Strategy S>
__m128 ParticleValues4(const MinMaxCurve& curve, const VelocityView& w, size_t i, uint32_t stream,
                       float constant)
{
    if constexpr (S == Strategy::kConstant)
        return _mm_set1_ps(constant);
    // Curves and random draws are evaluated lane by lane through the one-particle function, so
    // only the arithmetic that follows is done in SSE2.
    alignas(16) float values[4];
    for (size_t lane = 0; lane < 4; ++lane)
        values[lane] = ParticleValue<S>(curve, w, i + lane, stream, constant);
    return _mm_load_ps(values);
}

// Four particles' velocities in SSE2, each operation as the one-particle loops below do it, so every
// particle gets the same bits in a group as alone.
struct Velocity4
{
    // `animated` is kept beside the total because Store has to subtract it again after scaling.
    __m128 animated[3];
    __m128 total[3];
    __m128 squared;
    __m128 length;

    Velocity4(const VelocityView& w, size_t i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // The loads and stores are the unaligned kind because a group may begin at any index,
            // depending on `first`.
            animated[axis] = _mm_loadu_ps(w.animated[axis] + i);
            total[axis] = _mm_add_ps(_mm_loadu_ps(w.velocity[axis] + i), animated[axis]);
        }
        // The additions are grouped as (x² + y²) + z², the order in which the scalar expression is
        // evaluated. Regrouping them could change the last bits.
        squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(total[0], total[0]), _mm_mul_ps(total[1], total[1])),
                             _mm_mul_ps(total[2], total[2]));
        length = _mm_sqrt_ps(squared);
    }

    // velocity = total × scale − animated.
    void Store(const VelocityView& w, size_t i, __m128 scale) const
    {
        // With a total of 10, an animated part of 4 and a scale of 0.5, velocity becomes 1 and the
        // new total is 5. A scale of 0 stores minus the animated part, which brings the total to
        // rest.
        for (int axis = 0; axis < 3; ++axis)
            _mm_storeu_ps(w.velocity[axis] + i, _mm_sub_ps(_mm_mul_ps(total[axis], scale), animated[axis]));
    }
};

inline __m128 Select(__m128 mask, __m128 yes, __m128 no)
{
    // Each lane of the mask must be all ones or all zeros, as the SSE comparisons produce. Any
    // other pattern would mix bits of both inputs.
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// Keeps the direction of the total velocity and shortens its length toward the limit, using one
// scale factor for all three axes.
template <Strategy S>
void LimitMagnitude(const MinMaxCurve& curve, ParticleStorage& storage, size_t first, size_t end,
                    float damping)
{
    const VelocityView w(storage);
    // A constant is read once: the stores below could otherwise alias it.
    const float constant = curve.scalar;
    // The index is shared by both loops. For the range 0 to 10 the first loop handles 0–3 and 4–7,
    // and the second takes over at 8.
    size_t i = first;
    const __m128 damp = _mm_set1_ps(damping);
    const __m128 minimum = _mm_set1_ps(kLimitMinSquaredLength);
    for (; i + 4 <= end; i += 4)
    {
        const __m128 limit = ParticleValues4<S>(curve, w, i, kLimitStream, constant);
        const Velocity4 v(w, i);
        const __m128 damped = _mm_add_ps(v.length, _mm_mul_ps(damp, _mm_sub_ps(limit, v.length)));
        // The damped length is computed in all four lanes, and lanes not above their limit then
        // fall back to their unchanged length, which gives the result of Damped without a branch.
        const __m128 limited = Select(_mm_cmpgt_ps(v.length, limit), damped, v.length);
        // The division runs even in lanes of zero length, where 0 / 0 is NaN. The mask turns those
        // lanes into a scale of 0, so the NaN never reaches the stored velocity.
        v.Store(w, i, _mm_and_ps(_mm_cmpgt_ps(v.squared, minimum), _mm_div_ps(limited, v.length)));
    }
    for (; i < end; ++i)
    {
        const float limit = ParticleValue<S>(curve, w, i, kLimitStream, constant);
        const float v0 = w.velocity[0][i] + w.animated[0][i];
        const float v1 = w.velocity[1][i] + w.animated[1][i];
        const float v2 = w.velocity[2][i] + w.animated[2][i];
        const float s = v0 * v0 + v1 * v1 + v2 * v2;
        const float length = std::sqrt(s);
        const float limited = Damped(length, limit, damping);
        // With length 10, limit 4 and damping 0.5 the limited length is 7 and the scale 0.7. A
        // particle within its limit gets length / length, which is 1.
        const float scale = s > kLimitMinSquaredLength ? limited / length : 0.0f;
        w.velocity[0][i] = v0 * scale - w.animated[0][i];
        w.velocity[1][i] = v1 * scale - w.animated[1][i];
        w.velocity[2][i] = v2 * scale - w.animated[2][i];
    }
}

// Columns of a matrix's 3×3 part applied to v.
void Multiply3(const Matrix4x4f& m, const float v[3], float out[3])
{
    // `out` must not be the same array as `v`: the first row's result would overwrite v[0] before
    // the other rows have read it.
    for (int row = 0; row < 3; ++row)
        out[row] = m.Get(row, 0) * v[0] + m.Get(row, 1) * v[1] + m.Get(row, 2) * v[2];
}

// Limits each component of the total on its own, so the direction may change. `into` and `back`
// are either both null, when no change of axes is needed, or a pair that carries the total to the
// limit's axes and back.
template <Strategy S>
void LimitAxes(const MinMaxCurve* const axes[3], const Matrix4x4f* into, const Matrix4x4f* back,
               ParticleStorage& storage, size_t first, size_t end, float damping)
{
    for (size_t i = first; i < end; ++i)
    {
        float r[3] = {0.0f, 0.0f, 0.0f};
        // Three numbers are drawn from one stream, one for each axis, so the axes get separate
        // random values. The first is the number LimitMagnitude would draw for the same particle.
        if constexpr (UsesRandom<S>())
            StreamRandom(storage.randomSeed[i], kLimitStream, r, 3);
        const float t = storage.agePercent[i] * 0.01f;
        float v[3];
        for (int axis = 0; axis < 3; ++axis)
            v[axis] = storage.velocity[axis][i] + storage.animatedVelocity[axis][i];
        float w[3] = {v[0], v[1], v[2]};
        if (into != nullptr)
            Multiply3(*into, v, w);
        for (int axis = 0; axis < 3; ++axis)
        {
            // Each axis uses its own curve and random value, but all share the strategy S, so the
            // caller must have made sure that it suits all three curves.
            const float limit = Evaluate<S>(*axes[axis], t, r[axis]);
            const float a = Damped(std::fabs(w[axis]), limit, damping);
            // The limit applies to the absolute value and the sign is put back here: −5 with limit
            // 3 and damping 1 becomes −3. A component of exactly 0 stays 0.
            w[axis] = w[axis] > 0.0f ? a : (w[axis] < 0.0f ? -a : 0.0f);
        }
        float out[3] = {w[0], w[1], w[2]};
        if (back != nullptr)
            Multiply3(*back, w, out);
        for (int axis = 0; axis < 3; ++axis)
            storage.velocity[axis][i] = out[axis] - storage.animatedVelocity[axis][i];
    }
}

// Shortens the total velocity by drag × dt. The drag is the curve's value, multiplied on request
// by an area taken from the size and by the squared speed.
template <Strategy S>
void ApplyDrag(const MinMaxCurve& curve, bool bySize, bool byVelocity, ParticleStorage& storage, size_t first,
               size_t end, float dt)
{
    // The current sizes are used only if the storage keeps them; otherwise the start sizes stand
    // in.
    const ParticleFloatArray* sizes = storage.usesSize ? storage.size : storage.startSize;
    const int sizeAxes = storage.uses3DSize ? 3 : 1;
    // Pointers of axes not in use stay null. They are never followed, since the loops over the
    // axes stop at `sizeAxes`.
    const float* size[3] = {sizes[0].data(), sizeAxes > 1 ? sizes[1].data() : nullptr,
                            sizeAxes > 2 ? sizes[2].data() : nullptr};
    const VelocityView w(storage);
    const float constant = curve.scalar;
    size_t i = first;
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 step = _mm_set1_ps(dt);
    const __m128 minimum = _mm_set1_ps(kDragMinLength);
    for (; i + 4 <= end; i += 4)
    {
        const __m128 coefficient = ParticleValues4<S>(curve, w, i, kDragStream, constant);
        const Velocity4 v(w, i);
        // An area of 1 leaves the product below unchanged when the size is not to count.
        __m128 area = one;
        if (bySize)
        {
            // max(largest, s) keeps `largest` unless s is above it, as std::max does.
            __m128 largest = _mm_loadu_ps(size[0] + i);
            for (int axis = 1; axis < sizeAxes; ++axis)
                largest = _mm_max_ps(_mm_loadu_ps(size[axis] + i), largest);
            const __m128 half = _mm_mul_ps(largest, _mm_set1_ps(0.5f));
            // The area of a circle whose diameter is the largest size: size 2 gives a half of 1
            // and an area of π. The factors are multiplied in the same order as in the scalar
            // loop.
            area = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(kPi), half), half);
        }
        const __m128 drag = _mm_mul_ps(_mm_mul_ps(coefficient, area), byVelocity ? v.squared : one);
        // max(x, 0) is x above 0 and else 0, as std::max(0, x).
        const __m128 slowed = _mm_max_ps(_mm_sub_ps(v.length, _mm_mul_ps(drag, step)), _mm_setzero_ps());
        // As in LimitMagnitude, the mask clears the quotient wherever the length is too small to
        // divide by.
        v.Store(w, i, _mm_and_ps(_mm_cmpgt_ps(v.length, minimum), _mm_div_ps(slowed, v.length)));
    }
    for (; i < end; ++i)
    {
        const float coefficient = ParticleValue<S>(curve, w, i, kDragStream, constant);
        const float v0 = w.velocity[0][i] + w.animated[0][i];
        const float v1 = w.velocity[1][i] + w.animated[1][i];
        const float v2 = w.velocity[2][i] + w.animated[2][i];
        const float s = v0 * v0 + v1 * v1 + v2 * v2;
        const float length = std::sqrt(s);
        float area = 1.0f;
        if (bySize)
        {
            float largest = size[0][i];
            for (int axis = 1; axis < sizeAxes; ++axis)
                largest = std::max(largest, size[axis][i]);
            const float half = largest * 0.5f;
            area = kPi * half * half;
        }
        const float drag = coefficient * area * (byVelocity ? s : 1.0f);
        // Stopping at 0 keeps strong drag from reversing the motion: length 2, drag 30 and dt 0.1
        // would give −1, and the particle comes to rest instead.
        const float slowed = std::max(0.0f, length - drag * dt);
        const float scale = length > kDragMinLength ? slowed / length : 0.0f;
        w.velocity[0][i] = v0 * scale - w.animated[0][i];
        w.velocity[1][i] = v1 * scale - w.animated[1][i];
        w.velocity[2][i] = v2 * scale - w.animated[2][i];
    }
}

// Turns the run-time strategy into a template argument once per call. The kernels are wrapped in
// structs with a static Run because a function template cannot be passed as a template template
// argument.
template <template <Strategy> class Family, class... Args>
void Dispatch(Strategy strategy, Args&&... args)
{
    switch (strategy)
    {
        case Strategy::kConstant:
            // The arguments are passed on as lvalues, without std::forward, so Run receives the
            // caller's objects themselves where it takes references.
            Family<Strategy::kConstant>::Run(args...);
            return;
        case Strategy::kTwoConstants:
            Family<Strategy::kTwoConstants>::Run(args...);
            return;
        case Strategy::kOptimizedCurve:
            Family<Strategy::kOptimizedCurve>::Run(args...);
            return;
        case Strategy::kOptimizedTwoCurves:
            Family<Strategy::kOptimizedTwoCurves>::Run(args...);
            return;
        case Strategy::kKeyframes:
            Family<Strategy::kKeyframes>::Run(args...);
            return;
    }
}

template <Strategy S>
struct MagnitudeFamily
{
    static void Run(const MinMaxCurve& curve, ParticleStorage& storage, size_t first, size_t end,
                    float damping)
    {
        LimitMagnitude<S>(curve, storage, first, end, damping);
    }
};

template <Strategy S>
struct AxesFamily
{
    static void Run(const MinMaxCurve* const* axes, const Matrix4x4f* into, const Matrix4x4f* back,
                    ParticleStorage& storage, size_t first, size_t end, float damping)
    {
        LimitAxes<S>(axes, into, back, storage, first, end, damping);
    }
};

template <Strategy S>
struct DragFamily
{
    static void Run(const MinMaxCurve& curve, bool bySize, bool byVelocity, ParticleStorage& storage,
                    size_t first, size_t end, float dt)
    {
        ApplyDrag<S>(curve, bySize, byVelocity, storage, first, end, dt);
    }
};

size_t ClampEnd(const ParticleStorage& storage, size_t end)
{
    // An `end` beyond the particle count is cut down to it. The entry points test for an empty
    // range after this, which also covers an empty storage and a `first` past the last particle.
    return std::min(end, storage.GetParticleCount());
}
} // namespace

void ClampVelocityModule::Reset()
{
    ClampVelocityModuleReset(*this);
}

void ClampVelocityModuleReset(ClampVelocityModule& module)
{
    module.enabled = false;
    module.inWorldSpace = false;
    module.separateAxis = false;
    module.multiplyDragByParticleSize = true;
    module.multiplyDragByParticleVelocity = true;
    // A dampen of 0 makes the update skip limiting, and the constant drag of 0 set below makes it
    // skip drag, so a module that has just been reset changes no velocity.
    module.dampen = 0.0f;
    MinMaxCurveInit(module.drag, kCurveModeConstant, 0.0f);
}

void ClampVelocityLimitAxes(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z,
                            const ParticleSystemParameters& parameters, const ParticleSystemState& state,
                            ParticleStorage& storage, size_t first, size_t end, float damping,
                            bool inWorldSpace)
{
    end = ClampEnd(storage, end);
    if (first >= end)
        return;
    const MinMaxCurve* const axes[3] = {&x, &y, &z};
    // A local system with world limits compares in world axes, a world system with local limits in
    // local axes; the limited total is carried back before `velocity` is written.
    const bool worldSimulation = parameters.moveWithTransform == kParticleSimulationSpaceWorld;
    // Both pointers stay null when the limits already use the axes of the simulation, and the
    // kernel then skips both multiplications.
    const Matrix4x4f* into = nullptr;
    const Matrix4x4f* back = nullptr;
    if (!worldSimulation && inWorldSpace)
    {
        into = &state.localToWorld;
        back = &state.worldToLocal;
    }
    else if (worldSimulation && !inWorldSpace)
    {
        into = &state.worldToLocal;
        back = &state.localToWorld;
    }
    // One strategy has to serve all three curves. ChooseStrategy looks at x alone, so the modes
    // are compared here and the optimized forms of y and z are checked afterwards.
    const bool sameModes = y.minMaxState == x.minMaxState && z.minMaxState == x.minMaxState;
    Strategy strategy = sameModes ? ChooseStrategy(x) : Strategy::kKeyframes;
    // The cached forms are used only when every axis has them.
    if ((strategy == Strategy::kOptimizedCurve || strategy == Strategy::kOptimizedTwoCurves) &&
        !(y.IsOptimized() && z.IsOptimized()))
        strategy = Strategy::kKeyframes;
    Dispatch<AxesFamily>(strategy, axes, into, back, storage, first, end, damping);
}

// No matrices are needed here: the length is measured in whatever space the velocities are stored
// in.
void ClampVelocityLimitMagnitude(const MinMaxCurve& curve, ParticleStorage& storage, size_t first, size_t end,
                                 float damping)
{
    end = ClampEnd(storage, end);
    if (first >= end)
        return;
    Dispatch<MagnitudeFamily>(ChooseStrategy(curve), curve, storage, first, end, damping);
}

void ClampVelocityApplyDrag(const MinMaxCurve& curve, bool multiplyDragByParticleSize,
                            bool multiplyDragByParticleVelocity, ParticleStorage& storage, size_t first,
                            size_t end, float deltaTime)
{
    end = ClampEnd(storage, end);
    if (first >= end)
        return;
    Dispatch<DragFamily>(ChooseStrategy(curve), curve, multiplyDragByParticleSize,
                         multiplyDragByParticleVelocity, storage, first, end, deltaTime);
}

void ClampVelocityModuleUpdate(const ClampVelocityModule& module, const ParticleSystemParameters& parameters,
                               const ParticleSystemState& state, ParticleStorage& storage, size_t first,
                               size_t end, float deltaTime)
{
    // `enabled` is not tested in this function, so a call acts on the particles whatever the
    // switch says.
    if (module.dampen > 0.0f)
    {
        // The exponent counts steps of 1/30 second. Dampen 0.5 gives 0.5 for dt 1/30 and about
        // 0.293 for dt 1/60, and two such steps together again remove half of the excess. Dampen
        // must not exceed 1, since a negative base with a fractional exponent gives NaN; the
        // clamps in Transfer and in the property setter keep it in range.
        const float damping = 1.0f - std::pow(1.0f - module.dampen, 30.0f * deltaTime);
        if (module.separateAxis)
            ClampVelocityLimitAxes(module.x, module.y, module.z, parameters, state, storage, first, end,
                                   damping, module.inWorldSpace);
        else
            ClampVelocityLimitMagnitude(module.magnitude, storage, first, end, damping);
    }
    // The scalar alone decides, whatever the curve's mode. ClampVelocityModuleNeedsSizes repeats
    // this test, and the two must stay in step or sizes could be missing when drag reads them.
    if (module.drag.scalar != 0.0f)
        ClampVelocityApplyDrag(module.drag, module.multiplyDragByParticleSize,
                               module.multiplyDragByParticleVelocity, storage, first, end, deltaTime);
}

bool ClampVelocityModuleNeedsSizes(const ClampVelocityModule& module)
{
    return module.enabled && module.multiplyDragByParticleSize && module.drag.scalar != 0.0f;
}

const char* ClampVelocityModulePropertyName(int index)
{
    return index >= 0 && index < kClampVelocityModulePropertyCount ? kPropertyNames[index] : nullptr;
}

namespace
{
// Maps both indices of a scalar and minScalar pair to their curve and leaves the choice of side to
// the caller. Null means that the index is 0 or 9, which are not curves, or is out of range.
MinMaxCurve* PropertyCurve(ClampVelocityModule& m, int index)
{
    switch (index)
    {
        case 1:
        case 2:
            return &m.x;
        case 3:
        case 4:
            return &m.y;
        case 5:
        case 6:
            return &m.z;
        case 7:
        case 8:
            return &m.magnitude;
        case 10:
        case 11:
            return &m.drag;
        default:
            return nullptr;
    }
}
} // namespace

float ClampVelocityModulePropertyGet(const ClampVelocityModule& module, int index)
{
    if (index == 0)
        return module.enabled ? 1.0f : 0.0f;
    if (index == 9)
        return module.dampen;
    // Casting away const lets the getter share the setter's lookup. The curve is only read here,
    // so a truly const module is fine.
    const MinMaxCurve* curve = PropertyCurve(const_cast<ClampVelocityModule&>(module), index);
    if (curve == nullptr)
        return 0.0f;
    // The minScalar sides are even up to 8, but dampen at 9 shifts the drag pair to 10 and 11, so
    // a parity test would not work. The setter repeats this list.
    const bool minSide = index == 2 || index == 4 || index == 6 || index == 8 || index == 11;
    return minSide ? curve->minScalar : curve->scalar;
}

void ClampVelocityModulePropertySet(ClampVelocityModule& module, int index, float value)
{
    if (index == 0)
    {
        // Animation delivers a float, so the switch is on once the value is more than 0.001 away
        // from zero on either side: 0.0005 is off and −1 is on.
        module.enabled = value > 0.001f || value < -0.001f;
        return;
    }
    if (index == 9)
    {
        module.dampen = value < 0.0f ? 0.0f : std::min(value, 1.0f);
        return;
    }
    MinMaxCurve* curve = PropertyCurve(module, index);
    if (curve == nullptr)
        return;
    const bool minSide = index == 2 || index == 4 || index == 6 || index == 8 || index == 11;
    if (minSide)
        curve->minScalar = value;
    else
    {
        // The scalar is stored before the optimized form is updated, so the update works from the
        // new value.
        curve->scalar = value;
        MinMaxCurveUpdateOptimized(*curve);
    }
    // The clamps come after the write and match those in Transfer: drag has its own, and the four
    // limit curves share the one with a lower bound of 0.
    if (curve == &module.drag)
        MinMaxCurveSetScalarClampedPositive(*curve);
    else
        MinMaxCurveSetScalarAtLeast(*curve, 0.0f);
}
