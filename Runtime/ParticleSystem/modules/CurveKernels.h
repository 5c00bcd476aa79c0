#pragma once
// The per-axis curve kernels of the size and rotation modules, over lifetime and by speed: v is the
// axis curve at each particle's curve time in one of the five curve forms (VelocityCurveForms.h),
// then either size = source × max(0, v) or angularSpeed += sign × v. The curve time is the age
// (agePercent × 0.01) or the speed |velocity + animated velocity| (refined reciprocal square root, 0
// for a zero vector) mapped by a scale and an offset and clamped to [0, 1].
//
// Particles are handled four at a time from `first`; a last partial group goes through local lanes,
// so nothing at or after `end` is written and no array is read past its capacity.
//
// Threads: a call writes only the output entries of its range; the keyframe form refreshes the
// evaluation caches of the curve it reads.

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/modules/VelocityCurveForms.h"

struct ParticleStorage;

// The curve time of a size kernel.
struct CurveKernelTime
{
    // false: the age; true: clamp(speed × scale + offset, 0, 1).
    bool bySpeed = false;
    float scale = 0.0f;
    float offset = 0.0f;
};

// One axis of the size pass over [first, end): reads source (the start sizes or the sizes already
// written), writes size. The form is picked once from the curve.
void SizeKernelRun(const MinMaxCurve& curve, const ParticleStorage& storage, const float* source, float* size,
                   size_t first, size_t end, uint32_t stream, const CurveKernelTime& time);

// One axis of a rotation pass over [first, end): angularSpeed += sign × v, the sign +1 where the
// particle's direction draw (the start rotation's direction stream,
// kInitialModuleRotationDirectionStream) is above directionThreshold, −1
// otherwise.
void AngularSpeedKernelRun(const MinMaxCurve& curve, const ParticleStorage& storage, float* angularSpeed,
                           size_t first, size_t end, uint32_t stream, float directionThreshold,
                           const CurveKernelTime& time);
