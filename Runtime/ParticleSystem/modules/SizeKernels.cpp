/*
 * Multiplies one axis of particle sizes by a curve factor, four particles at a time. SizeKernelRun
 * gathers the array pointers and picks the kernel instance for the curve's form; that kernel
 * prepares the curve once, then runs the same lane code over full groups and over a padded copy of
 * the remainder. The pointers start at particle 0 and are moved to each group, so first and end
 * are plain particle indices.
 */
#include "Runtime/ParticleSystem/modules/SizeKernels.h"

#include <algorithm>

#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
// What one group of four reads and writes, indexed from the group's first particle.
struct SizeLanePointers
{
    // May be the same array as size: a group's source is loaded before its result is stored.
    const float* source;
    float* size;
    const float* age;
    const uint32_t* seeds;
    const float* velocity[3];
    const float* animated[3];
};

// The curve time settings with scale and offset spread over four lanes, built once per run.
struct SizeLaneTime
{
    bool bySpeed;
    FloatLanes scale;
    FloatLanes offset;
};

// |velocity + animated velocity| from the squared length and its refined reciprocal square root;
// a zero (or denormal) squared length gives speed 0.
LANE_INLINE FloatLanes LaneSpeed(const SizeLanePointers& p)
{
    FloatLanes v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = _mm_add_ps(_mm_loadu_ps(p.velocity[c]), _mm_loadu_ps(p.animated[c]));
    const FloatLanes squared =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(v[0], v[0]), _mm_mul_ps(v[1], v[1])), _mm_mul_ps(v[2], v[2]));
    // A squared length of 25 times its reciprocal root 0.2 gives 5; at 0 the product is unusable,
    // so the select below replaces it.
    const FloatLanes speed = _mm_mul_ps(squared, LaneReciprocalSqrt(squared));
    return LaneSelect(LaneGreater(squared, _mm_setzero_ps()), speed, _mm_setzero_ps());
}

template <CurveForm F>
LANE_INLINE void SizeLanes(const LaneCurve& curve, const SizeLanePointers& p, uint32_t stream,
                           const SizeLaneTime& time)
{
    FloatLanes t = _mm_setzero_ps();
    // The constant forms don't depend on time, so they skip the age and velocity loads and pass 0.
    if constexpr (F != CurveForm::Constant && F != CurveForm::TwoConstants)
    {
        if (time.bySpeed)
        {
            t = _mm_add_ps(_mm_mul_ps(LaneSpeed(p), time.scale), time.offset);
            // The operand order matters: _mm_max_ps returns its second operand for a NaN, so a NaN
            // time becomes 0.
            t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        }
        else
            t = _mm_mul_ps(_mm_loadu_ps(p.age),
                           _mm_castsi128_ps(_mm_set1_epi32(int32_t(kCurveTimeScaleBits))));
    }
    const FloatLanes v = EvaluatePreparedSingle4<F>(curve, t, p.seeds, stream);
    // A NaN value compares false and gives 0 as well.
    const FloatLanes factor = LaneSelect(LaneGreater(v, _mm_setzero_ps()), v, _mm_setzero_ps());
    // Stores four lanes unconditionally, so p.size must have room for four entries.
    _mm_storeu_ps(p.size, _mm_mul_ps(_mm_loadu_ps(p.source), factor));
}

SizeLanePointers At(const SizeLanePointers& p, size_t i)
{
    SizeLanePointers at = p;
    at.source += i;
    at.size += i;
    at.age += i;
    at.seeds += i;
    for (int c = 0; c < 3; ++c)
    {
        at.velocity[c] += i;
        at.animated[c] += i;
    }
    return at;
}

template <CurveForm F>
void SizeKernel(const MinMaxCurve& source, const SizeLanePointers& p, size_t first, size_t end,
                uint32_t stream, const SizeCurveTime& curveTime)
{
    LaneFlushToZeroScope flushToZero;
    LaneCurve curve;
    PrepareLaneCurve(curve, source);
    const SizeLaneTime time = {curveTime.bySpeed, _mm_set1_ps(curveTime.scale),
                               _mm_set1_ps(curveTime.offset)};
    size_t i = first;
    // With first 2 and end 12, groups start at 2 and 6, and particles 10 and 11 are left for the
    // local lanes.
    for (; i + 4 <= end; i += 4)
        SizeLanes<F>(curve, At(p, i), stream, time);
    if (i >= end)
        return;
    const size_t left = end - i;
    const SizeLanePointers from = At(p, i);
    // Zero filled, so the lanes past the remainder compute on defined values that are never copied
    // out.
    alignas(16) float laneSource[4] = {}, laneSize[4] = {}, laneAge[4] = {};
    alignas(16) float laneVelocity[3][4] = {}, laneAnimated[3][4] = {};
    alignas(16) uint32_t laneSeeds[4] = {};
    std::copy_n(from.source, left, laneSource);
    std::copy_n(from.age, left, laneAge);
    std::copy_n(from.seeds, left, laneSeeds);
    SizeLanePointers local = {laneSource, laneSize, laneAge, laneSeeds, {}, {}};
    for (int c = 0; c < 3; ++c)
    {
        // Copied for age runs too, so the velocity arrays must hold every particle up to end
        // whatever the curve time.
        std::copy_n(from.velocity[c], left, laneVelocity[c]);
        std::copy_n(from.animated[c], left, laneAnimated[c]);
        local.velocity[c] = laneVelocity[c];
        local.animated[c] = laneAnimated[c];
    }
    SizeLanes<F>(curve, local, stream, time);
    // Only the remainder's results go back; the particles at end and after keep their sizes.
    std::copy_n(laneSize, left, from.size);
}

using SizeKernelFunction = void (*)(const MinMaxCurve&, const SizeLanePointers&, size_t, size_t, uint32_t,
                                    const SizeCurveTime&);

// Indexed by CurveForm.
constexpr SizeKernelFunction kSizeKernels[kCurveFormCount] = {
    SizeKernel<CurveForm::Constant>,       SizeKernel<CurveForm::TwoConstants>,
    SizeKernel<CurveForm::TwoPolyCurves>,  SizeKernel<CurveForm::PolyCurve>,
    SizeKernel<CurveForm::KeyframeCurves>,
};
} // namespace

void SizeKernelRun(const MinMaxCurve& curve, const ParticleStorage& storage, const float* source, float* size,
                   size_t first, size_t end, uint32_t stream, const SizeCurveTime& time)
{
    if (first >= end)
        return;
    const SizeLanePointers p = {
        source,
        size,
        storage.agePercent.data(),
        storage.randomSeed.data(),
        {storage.velocity[0].data(), storage.velocity[1].data(), storage.velocity[2].data()},
        {storage.animatedVelocity[0].data(), storage.animatedVelocity[1].data(),
         storage.animatedVelocity[2].data()}};
    // The form is the table index, so the entries of kSizeKernels must stay in the order of the
    // CurveForm values.
    kSizeKernels[int(ChooseCurveForm(curve))](curve, p, first, end, stream, time);
}
