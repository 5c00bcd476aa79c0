#include "Runtime/ParticleSystem/modules/SizeModule.h"

#include <algorithm>

#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/VelocityCurveForms.h"

namespace
{
// size = start × max(0, v) for four lanes read from the given pointers.
template <CurveForm F>
LANE_INLINE void SizeLanes(const LaneCurve& curve, const float* start, const float* age,
                           const uint32_t* seeds, float* out)
{
    const FloatLanes timeScale = _mm_castsi128_ps(_mm_set1_epi32(int32_t(kCurveTimeScaleBits)));
    const FloatLanes t = _mm_mul_ps(_mm_loadu_ps(age), timeScale);
    const FloatLanes v = EvaluatePreparedSingle4<F>(curve, t, seeds, kSizeModuleSeedOffset);
    // A NaN value compares false and gives 0 as well.
    const FloatLanes factor = LaneSelect(LaneGreater(v, _mm_setzero_ps()), v, _mm_setzero_ps());
    _mm_storeu_ps(out, _mm_mul_ps(_mm_loadu_ps(start), factor));
}

// One axis in one form. Whole groups of four read and write the arrays directly; a last partial
// group goes through local lanes so that neither the particles after `end` are written nor the
// arrays read past their capacity.
template <CurveForm F>
void SizeKernel(const MinMaxCurve& source, const float* start, float* size, const float* age,
                const uint32_t* seeds, size_t first, size_t end)
{
    LaneFlushToZeroScope flushToZero;
    LaneCurve curve;
    PrepareLaneCurve(curve, source);
    size_t i = first;
    for (; i + 4 <= end; i += 4)
        SizeLanes<F>(curve, start + i, age + i, seeds + i, size + i);
    if (i >= end)
        return;
    alignas(16) float laneStart[4] = {};
    alignas(16) float laneAge[4] = {};
    alignas(16) uint32_t laneSeeds[4] = {};
    alignas(16) float laneSize[4];
    const size_t left = end - i;
    std::copy_n(start + i, left, laneStart);
    std::copy_n(age + i, left, laneAge);
    std::copy_n(seeds + i, left, laneSeeds);
    SizeLanes<F>(curve, laneStart, laneAge, laneSeeds, laneSize);
    std::copy_n(laneSize, left, size + i);
}

using SizeKernelFunction = void (*)(const MinMaxCurve&, const float*, float*, const float*, const uint32_t*,
                                    size_t, size_t);

// Indexed by CurveForm.
constexpr SizeKernelFunction kSizeKernels[kCurveFormCount] = {
    SizeKernel<CurveForm::Constant>,       SizeKernel<CurveForm::TwoConstants>,
    SizeKernel<CurveForm::TwoPolyCurves>,  SizeKernel<CurveForm::PolyCurve>,
    SizeKernel<CurveForm::KeyframeCurves>,
};
} // namespace

void SizeModule::Update(ParticleStorage& storage, size_t first, size_t end) const
{
    end = std::min(end, storage.GetParticleCount());
    if (!storage.usesSize || first >= end)
        return;
    const int axes = storage.uses3DSize ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& axisCurve = AxisCurve(axis);
        kSizeKernels[int(ChooseCurveForm(axisCurve))](axisCurve, storage.startSize[axis].data(),
                                                      storage.size[axis].data(), storage.agePercent.data(),
                                                      storage.randomSeed.data(), first, end);
    }
}

void SizeModule::EvaluateSingle(const ParticleRecord& particle, bool threeAxes, float sizes[3]) const
{
    const float t = particle.startLifetime != 0.0f
                        ? (particle.startLifetime - particle.remainingLifetime) / particle.startLifetime
                        : 0.0f;
    const float r = ParticleRandom01(particle.randomSeed, kSizeModuleSeedOffset);
    const int axes = threeAxes ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const float v = MinMaxCurveEvaluate(AxisCurve(axis), t, r);
        sizes[axis] *= v > 0.0f ? v : 0.0f;
    }
}
