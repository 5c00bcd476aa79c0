#pragma once
// The size pass kernels shared by the size over lifetime and size by speed modules: for one axis,
// size = source × max(0, v), v the axis curve at each particle's curve time, in one of the five
// curve forms (VelocityCurveForms.h). The curve time is the age (agePercent × 0.01) or the speed
// |velocity + animated velocity| mapped by a scale and an offset and clamped to [0, 1].
//
// Particles are handled four at a time from `first`; a last partial group goes through local lanes,
// so nothing at or after `end` is written and no array is read past its capacity.
//
// Threads: a call writes only the size entries of its range; the keyframe form refreshes the
// evaluation caches of the curve it reads.

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/modules/VelocityCurveForms.h"

struct ParticleStorage;

// The curve time of a size kernel.
struct SizeCurveTime
{
    // false: the age; true: clamp(speed × scale + offset, 0, 1).
    bool bySpeed = false;
    float scale = 0.0f;
    float offset = 0.0f;
};

// One axis of the size pass over [first, end): reads source (the start sizes or the sizes already
// written), writes size. The form is picked once from the curve.
void SizeKernelRun(const MinMaxCurve& curve, const ParticleStorage& storage, const float* source, float* size,
                   size_t first, size_t end, uint32_t stream, const SizeCurveTime& time);
