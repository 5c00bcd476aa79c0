/*
 * Sets particle sizes to the start size times a curve over the particle's age, for a range through
 * the size kernels or for one record in scalar code.
 */
#include "Runtime/ParticleSystem/modules/SizeModule.h"

#include <algorithm>

#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/CurveKernels.h"

void SizeModule::Update(ParticleStorage& storage, size_t first, size_t end) const
{
    end = std::min(end, storage.GetParticleCount());
    if (!storage.usesSize || first >= end)
        return;
    const int axes = storage.uses3DSize ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        // Reads the start sizes and overwrites size, so running it after another size pass would
        // lose that pass's factor.
        SizeKernelRun(AxisCurve(axis), storage, storage.startSize[axis].data(), storage.size[axis].data(),
                      first, end, kSizeModuleSeedOffset, CurveKernelTime{});
    }
}

void SizeModule::EvaluateSingle(const ParticleRecord& particle, bool threeAxes, float sizes[3]) const
{
    // A lifetime of 4 with 1 remaining gives 0.75; the test avoids dividing by a zero lifetime.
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
