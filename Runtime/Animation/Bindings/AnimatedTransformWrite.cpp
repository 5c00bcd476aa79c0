/*
 * Stores animated local values in a hierarchy slot and tells the interested systems what changed.
 * Both entry points follow one path: check the slot, store and compare each value, refresh the
 * transform type if the scale changed, then mark the slot and its subtree. A write that changes
 * nothing stops before the marking, so an animation holding a pose raises no change bits.
 */
#include "Runtime/Animation/Bindings/AnimatedTransformWrite.h"

#include <cmath>

#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
// Compared with the squared length, so it is quaternions shorter than about 1e-15 that become the
// identity.
constexpr float kSmallestNormalisableLength = 1e-30f;

// Stores the value; true when any of its four floats differs from what was there.
template <class T>
bool Store(T& stored, const T& value)
{
    // Must be computed before the assignment below. A NaN differs from itself and so counts as a
    // change every time; 0 and -0 compare equal.
    const bool changed =
        stored.x != value.x || stored.y != value.y || stored.z != value.z || stored.w != value.w;
    stored = value;
    return changed;
}

Quaternionf Normalised(const Quaternionf& q)
{
    const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated test so that a NaN length also ends in the identity.
    if (!(s > kSmallestNormalisableLength))
        return Quaternionf{0.0f, 0.0f, 0.0f, 1.0f};
    const float inverse = 1.0f / std::sqrt(s);
    return Quaternionf{q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}
} // namespace

namespace
{
// The change-interest bits of the slot and of its subtree for the kinds of change that happened.
void MarkAnimatedChange(TransformHierarchy& hierarchy, int32_t slot, bool positionChanged,
                        bool rotationChanged, bool scaleChanged, uint64_t extraSystemMask)
{
    const uint64_t* masks = hierarchy.systemMasks;
    const uint64_t own =
        masks[kSystemMaskLocal] | extraSystemMask | (positionChanged ? masks[kSystemMaskPosition] : 0) |
        (rotationChanged ? masks[kSystemMaskRotation] : 0) | (scaleChanged ? masks[kSystemMaskScale] : 0);
    const uint64_t ownBits = own & hierarchy.interestMasks[slot];
    hierarchy.changedMasks[slot] |= ownBits;
    hierarchy.combinedChangedMask |= ownBits;

    const uint32_t subtree = hierarchy.subtreeSizes[slot];
    if (subtree <= 1)
        return;
    // The position bits are unconditional because this runs only after some change, and a parent's
    // move, turn or scale can each shift its descendants.
    const uint64_t below = extraSystemMask | masks[kSystemMaskPosition] |
                           (rotationChanged || scaleChanged ? masks[kSystemMaskRotation] : 0) |
                           (scaleChanged ? masks[kSystemMaskScale] : 0);
    int32_t child = hierarchy.nextIndices[slot];
    // The subtree size counts the slot itself, so a size of 4 visits three descendants along the
    // next-index chain. The index tests end the walk early if the chain leaves the hierarchy.
    for (uint32_t i = 1; i < subtree && child >= 0 && static_cast<size_t>(child) < hierarchy.capacity; ++i)
    {
        const uint64_t bits = below & hierarchy.interestMasks[child];
        hierarchy.changedMasks[child] |= bits;
        hierarchy.combinedChangedMask |= bits;
        child = hierarchy.nextIndices[child];
    }
}
} // namespace

bool WriteAnimatedTransform(TransformHierarchy& hierarchy, int32_t slot, const Vector4f& position,
                            const Quaternionf& rotation, const Vector4f& scale, uint64_t extraSystemMask)
{
    if (slot < 0 || static_cast<size_t>(slot) >= hierarchy.capacity)
        return false;
    TransformTRS& values = hierarchy.localValues[slot];
    const bool positionChanged = Store(values.position, position);
    // Normalised before the comparison: writing (0, 0, 0, 2) over a stored identity is no change.
    const bool rotationChanged = Store(values.rotation, Normalised(rotation));
    const bool scaleChanged = Store(values.scale, scale);
    // Each store above is its own statement, so all three values are written even when the first
    // already differs.
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return false;
    if (scaleChanged)
        hierarchy.transformTypes[slot] = TransformComputeTransformType(Vector3f(scale.x, scale.y, scale.z));
    MarkAnimatedChange(hierarchy, slot, positionChanged, rotationChanged, scaleChanged, extraSystemMask);
    return true;
}

bool WriteAnimatedTransformChannels(TransformHierarchy& hierarchy, int32_t slot, uint32_t channels,
                                    const Vector3f& position, const Quaternionf& rotation,
                                    const Vector3f& scale, uint64_t extraSystemMask)
{
    if (slot < 0 || static_cast<size_t>(slot) >= hierarchy.capacity)
        return false;
    TransformTRS& values = hierarchy.localValues[slot];
    bool positionChanged = false, rotationChanged = false, scaleChanged = false;
    // Passing the stored w back in keeps that lane and lets only x, y and z decide whether the
    // position changed.
    if ((channels & kAnimatedPositionChannel) != 0)
        positionChanged =
            Store(values.position, Vector4f(position.x, position.y, position.z, values.position.w));
    if ((channels & kAnimatedRotationChannel) != 0)
        rotationChanged = Store(values.rotation, Normalised(rotation));
    if ((channels & kAnimatedScaleChannel) != 0)
        scaleChanged = Store(values.scale, Vector4f(scale.x, scale.y, scale.z, values.scale.w));
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return false;
    if (scaleChanged)
        hierarchy.transformTypes[slot] = TransformComputeTransformType(scale);
    MarkAnimatedChange(hierarchy, slot, positionChanged, rotationChanged, scaleChanged, extraSystemMask);
    return true;
}
