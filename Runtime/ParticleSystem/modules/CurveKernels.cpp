/*
 * Runs one axis curve over a range of particles and either scales sizes by it or adds it to
 * angular speeds. The two Run functions collect the storage's array pointers and let
 * ChooseCurveForm pick one CurveKernel instantiation from a table, so form and output are settled
 * before the loop. CurveKernel prepares the curve once, then steps the pointers with At and hands
 * groups of four to CurveLanes, which works out the curve time, evaluates and stores. Random
 * factors come from a particle's seed and a stream number, so no generator state passes between
 * groups.
 */
#include "Runtime/ParticleSystem/modules/CurveKernels.h"

#include <algorithm>

#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"

namespace
{
enum class CurveKernelOutput
{
    // out = source × max(0, v)
    ScaleSize,
    // out += sign × v
    AddAngularSpeed,
};

// What one group of four reads and writes, indexed from the group's first particle.
struct CurveLanePointers
{
    const float* source;
    // Also an input for AddAngularSpeed, which loads the old value before storing the sum.
    float* out;
    const float* age;
    const uint32_t* seeds;
    const float* velocity[3];
    const float* animated[3];
};

struct CurveLaneTime
{
    bool bySpeed;
    FloatLanes scale;
    FloatLanes offset;
    FloatLanes directionThreshold;
};

// |velocity + animated velocity| from the squared length and its refined reciprocal square root;
// a zero (or denormal) squared length gives speed 0.
LANE_INLINE FloatLanes LaneSpeed(const CurveLanePointers& p)
{
    FloatLanes v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = _mm_add_ps(_mm_loadu_ps(p.velocity[c]), _mm_loadu_ps(p.animated[c]));
    const FloatLanes squared =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(v[0], v[0]), _mm_mul_ps(v[1], v[1])), _mm_mul_ps(v[2], v[2]));
    // Length is squared × 1/sqrt(squared): (3, 0, 4) gives 25 × 0.2 = 5. At zero the reciprocal
    // has no finite value, so the select below replaces that lane.
    const FloatLanes speed = _mm_mul_ps(squared, LaneReciprocalSqrt(squared));
    return LaneSelect(LaneGreater(squared, _mm_setzero_ps()), speed, _mm_setzero_ps());
}

template <CurveForm F, CurveKernelOutput O>
LANE_INLINE void CurveLanes(const LaneCurve& curve, const CurveLanePointers& p, uint32_t stream,
                            const CurveLaneTime& time)
{
    FloatLanes t = _mm_setzero_ps();
    // The two constant forms ignore time, so they compile without the age and velocity loads.
    if constexpr (F != CurveForm::Constant && F != CurveForm::TwoConstants)
    {
        if (time.bySpeed)
        {
            t = _mm_add_ps(_mm_mul_ps(LaneSpeed(p), time.scale), time.offset);
            // Operand order matters: _mm_max_ps returns its second operand when one is NaN, so a
            // NaN time becomes 0. With scale 0.5 and offset -1, speed 3 gives 0.5 and speed 10
            // gives 4, cut to 1.
            t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        }
        else
            t = _mm_mul_ps(_mm_loadu_ps(p.age),
                           _mm_castsi128_ps(_mm_set1_epi32(int32_t(kCurveTimeScaleBits))));
    }
    const FloatLanes v = EvaluatePreparedSingle4<F>(curve, t, p.seeds, stream);
    if constexpr (O == CurveKernelOutput::ScaleSize)
    {
        // A NaN value compares false and gives 0 as well.
        const FloatLanes factor = LaneSelect(LaneGreater(v, _mm_setzero_ps()), v, _mm_setzero_ps());
        _mm_storeu_ps(p.out, _mm_mul_ps(_mm_loadu_ps(p.source), factor));
    }
    else
    {
        FloatLanes direction;
        // Drawn from the particle's own seed, so its sign does not depend on its place in a group.
        // With threshold 0.25, a draw of 0.6 adds v; a draw of 0.25 is not above it and subtracts
        // v.
        ParticleRandom4<1>(p.seeds, kInitialModuleRotationDirectionStream, &direction);
        const FloatLanes one = _mm_set1_ps(1.0f);
        const FloatLanes sign = LaneSelect(LaneGreater(direction, time.directionThreshold), one,
                                           _mm_sub_ps(_mm_setzero_ps(), one));
        _mm_storeu_ps(p.out, _mm_add_ps(_mm_loadu_ps(p.out), _mm_mul_ps(sign, v)));
    }
}

CurveLanePointers At(const CurveLanePointers& p, size_t i)
{
    CurveLanePointers at = p;
    at.source += i;
    at.out += i;
    at.age += i;
    at.seeds += i;
    for (int c = 0; c < 3; ++c)
    {
        at.velocity[c] += i;
        at.animated[c] += i;
    }
    return at;
}

template <CurveForm F, CurveKernelOutput O>
void CurveKernel(const MinMaxCurve& source, const CurveLanePointers& p, size_t first, size_t end,
                 uint32_t stream, const CurveKernelTime& curveTime, float directionThreshold)
{
    LaneFlushToZeroScope flushToZero;
    LaneCurve curve;
    PrepareLaneCurve(curve, source);
    const CurveLaneTime time = {curveTime.bySpeed, _mm_set1_ps(curveTime.scale),
                                _mm_set1_ps(curveTime.offset), _mm_set1_ps(directionThreshold)};
    // Groups start at first, wherever that falls, hence the unaligned loads: with first 3 and end
    // 10, one group covers 3 to 6 and three particles remain from 7.
    size_t i = first;
    for (; i + 4 <= end; i += 4)
        CurveLanes<F, O>(curve, At(p, i), stream, time);
    if (i >= end)
        return;
    const size_t left = end - i;
    const CurveLanePointers from = At(p, i);
    // A full load here could run past the arrays, so the leftovers go through zero-filled lanes.
    // laneOut is filled too because AddAngularSpeed adds to it.
    alignas(16) float laneSource[4] = {}, laneOut[4] = {}, laneAge[4] = {};
    alignas(16) float laneVelocity[3][4] = {}, laneAnimated[3][4] = {};
    alignas(16) uint32_t laneSeeds[4] = {};
    std::copy_n(from.source, left, laneSource);
    std::copy_n(from.out, left, laneOut);
    std::copy_n(from.age, left, laneAge);
    std::copy_n(from.seeds, left, laneSeeds);
    CurveLanePointers local = {laneSource, laneOut, laneAge, laneSeeds, {}, {}};
    for (int c = 0; c < 3; ++c)
    {
        std::copy_n(from.velocity[c], left, laneVelocity[c]);
        std::copy_n(from.animated[c], left, laneAnimated[c]);
        local.velocity[c] = laneVelocity[c];
        local.animated[c] = laneAnimated[c];
    }
    CurveLanes<F, O>(curve, local, stream, time);
    std::copy_n(laneOut, left, from.out);
}

using CurveKernelFunction = void (*)(const MinMaxCurve&, const CurveLanePointers&, size_t, size_t, uint32_t,
                                     const CurveKernelTime&, float);

// Indexed by CurveForm.
template <CurveKernelOutput O>
constexpr CurveKernelFunction kCurveKernels[kCurveFormCount] = {
    CurveKernel<CurveForm::Constant, O>,       CurveKernel<CurveForm::TwoConstants, O>,
    CurveKernel<CurveForm::TwoPolyCurves, O>,  CurveKernel<CurveForm::PolyCurve, O>,
    CurveKernel<CurveForm::KeyframeCurves, O>,
};

CurveLanePointers PointersOf(const ParticleStorage& storage, const float* source, float* out)
{
    return {source,
            out,
            storage.agePercent.data(),
            storage.randomSeed.data(),
            {storage.velocity[0].data(), storage.velocity[1].data(), storage.velocity[2].data()},
            {storage.animatedVelocity[0].data(), storage.animatedVelocity[1].data(),
             storage.animatedVelocity[2].data()}};
}
} // namespace

void SizeKernelRun(const MinMaxCurve& curve, const ParticleStorage& storage, const float* source, float* size,
                   size_t first, size_t end, uint32_t stream, const CurveKernelTime& time)
{
    if (first >= end)
        return;
    // The threshold is a filler that ScaleSize does not read. source and size may be the same
    // array, since a group is loaded before it is stored.
    kCurveKernels<CurveKernelOutput::ScaleSize>[int(ChooseCurveForm(curve))](
        curve, PointersOf(storage, source, size), first, end, stream, time, 0.0f);
}

void AngularSpeedKernelRun(const MinMaxCurve& curve, const ParticleStorage& storage, float* angularSpeed,
                           size_t first, size_t end, uint32_t stream, float directionThreshold,
                           const CurveKernelTime& time)
{
    if (first >= end)
        return;
    // angularSpeed doubles as source. AddAngularSpeed does no arithmetic with source, but the tail
    // copy still reads it, so it must point at real data.
    kCurveKernels<CurveKernelOutput::AddAngularSpeed>[int(ChooseCurveForm(curve))](
        curve, PointersOf(storage, angularSpeed, angularSpeed), first, end, stream, time, directionThreshold);
}
