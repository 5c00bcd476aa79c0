/*
 * Scales particle sizes by curves read at each particle's speed, for a range in storage through
 * the size kernels or for one record in scalar code. Both paths take scale and offset from the
 * range and use the same seed offset, so a change to one belongs in the other.
 */
#include "Runtime/ParticleSystem/modules/SizeBySpeedModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/ParticleSystem/modules/CurveKernels.h"

void SizeBySpeedModule::Update(ParticleStorage& storage, size_t first, size_t end, bool sizesWritten) const
{
    end = std::min(end, storage.GetParticleCount());
    if (!storage.usesSize || first >= end)
        return;
    CurveKernelTime time;
    time.bySpeed = true;
    RangeToScaleOffset(time.scale, time.offset, range);
    const int axes = storage.uses3DSize ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        // Reading the written sizes multiplies onto an earlier size pass; the start sizes would
        // discard its result.
        const float* source = sizesWritten ? storage.size[axis].data() : storage.startSize[axis].data();
        SizeKernelRun(AxisCurve(axis), storage, source, storage.size[axis].data(), first, end,
                      kSizeBySpeedModuleSeedOffset, time);
    }
}

void SizeBySpeedModule::EvaluateSingle(const ParticleRecord& particle, bool threeAxes, float sizes[3]) const
{
    float scale = 0.0f;
    float offset = 0.0f;
    RangeToScaleOffset(scale, offset, range);
    const Vector3f v = particle.velocity + particle.animatedVelocity;
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    const float speed = squared > 0.0f ? std::sqrt(squared) : 0.0f;
    // With scale 0.25 and offset -0.5, speed 4 gives 0.5, and speed 10 gives 2, clamped to 1.
    const float t = std::min(std::max(speed * scale + offset, 0.0f), 1.0f);
    const float r = ParticleRandom01(particle.randomSeed, kSizeBySpeedModuleSeedOffset);
    const int axes = threeAxes ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const float value = MinMaxCurveEvaluate(AxisCurve(axis), t, r);
        sizes[axis] *= value > 0.0f ? value : 0.0f;
    }
}
