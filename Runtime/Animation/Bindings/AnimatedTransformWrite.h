#pragma once
// The write of one animated transform: the local position, rotation and scale stored straight into
// the slot of its hierarchy, and the change-interest bits of the slot and of its subtree marked for
// exactly the kinds of change that happened. The rotation is stored normalised; one too small to
// normalise is stored as the identity.
//
// Marks: the slot gets the local-change mask, the extra mask and the position, rotation and scale
// masks of the values that changed. Every slot below it gets the extra mask, the position mask for
// any change, the rotation mask for a rotation or scale change and the scale mask for a scale
// change. Each slot keeps only the bits it is interested in; the hierarchy's changed mask collects
// them all.
//
// Threads: the main thread or an animation job; the caller keeps every other writer off the
// hierarchy meanwhile (this waits for no fence).

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct TransformHierarchy;

// True when any of the three values changed (exact comparison of their four floats). A slot outside
// the hierarchy writes nothing and answers false.
bool WriteAnimatedTransform(TransformHierarchy& hierarchy, int32_t slot, const Vector4f& position,
                            const Quaternionf& rotation, const Vector4f& scale, uint64_t extraSystemMask);

// The channels of one transform a write sets (the others keep their stored values untouched).
enum AnimatedTransformChannel : uint32_t
{
    kAnimatedPositionChannel = 1,
    kAnimatedRotationChannel = 2,
    kAnimatedScaleChannel = 4,
};

// The same for only the channels named (a combination of AnimatedTransformChannel): a channel left
// out is neither stored nor compared, so its stored value keeps every bit. The fourth lane of a
// stored position or scale is kept.
bool WriteAnimatedTransformChannels(TransformHierarchy& hierarchy, int32_t slot, uint32_t channels,
                                    const Vector3f& position, const Quaternionf& rotation,
                                    const Vector3f& scale, uint64_t extraSystemMask);
