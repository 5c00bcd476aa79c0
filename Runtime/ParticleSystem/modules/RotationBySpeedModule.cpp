/*
 * Adds a speed-driven angular speed to a run of particles: the speed range becomes one scale and
 * offset, shared by the turned axes, and the curve kernel does the rest axis by axis.
 */
#include "Runtime/ParticleSystem/modules/RotationBySpeedModule.h"

#include <algorithm>

#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/ParticleSystem/modules/CurveKernels.h"

void RotationBySpeedModule::Update(ParticleStorage& storage, size_t first, size_t end,
                                   float directionThreshold) const
{
    // A range reaching past the live particles is cut, which may leave it empty.
    end = std::min(end, storage.GetParticleCount());
    if (!storage.usesRotationalSpeed || first >= end)
        return;
    CurveKernelTime time;
    time.bySpeed = true;
    RangeToScaleOffset(time.scale, time.offset, range);
    for (int axis = RotationPassFirstAxis(storage, separateAxes); axis < 3; ++axis)
        AngularSpeedKernelRun(AxisCurve(axis), storage, storage.rotationalSpeed[axis].data(), first, end,
                              kRotationBySpeedModuleSeedOffset, directionThreshold, time);
}
