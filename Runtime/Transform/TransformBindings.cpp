/*
 * Thin adapters between the managed Transform calls and the native transform operations. They turn
 * signed managed integers into checked sizes, map the bool of SetParent to a mode, and report a
 * bad child index through the exception string. LookAt builds its rotation here, with a fallback,
 * before storing it on the transform.
 */
#include "Runtime/Transform/TransformBindings.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kLookAtMinimumDistance = 1e-5f;
}

namespace TransformBindings
{
Transform* GetChild(Transform& transform, int32_t index, core::string* exception)
{
    // The sign is tested before the cast, because -1 converted to size_t would become a huge
    // value. With 3 children, indices 0 to 2 pass.
    if (index < 0 || static_cast<size_t>(index) >= transform.GetChildrenCount())
    {
        if (exception != nullptr)
            *exception = kTransformChildOutOfBoundsMessage;
        return nullptr;
    }
    return transform.GetChild(static_cast<size_t>(index));
}

void internal_setHierarchyCapacity(Transform& transform, int32_t capacity)
{
    const size_t count = TransformGetHierarchyCount(transform);
    // A negative request becomes 0 first, so the comparison with the count stays unsigned. With 5
    // transforms, a request of -1 or 2 warns and ends as 5.
    size_t wanted = capacity < 0 ? 0 : static_cast<size_t>(capacity);
    if (wanted < count)
    {
        WarningStringMsg(
            "Changing desired transform hierarchy capacity (%i) to the current transform count (%i)",
            static_cast<int>(capacity), static_cast<int>(count));
        wanted = count;
    }
    TransformSetHierarchyCapacity(transform, wanted);
}

bool SetParent(Transform& transform, Transform* parent, bool worldPositionStays)
{
    return TransformSetParent(transform, parent,
                              worldPositionStays ? TransformSetParentMode::kWorldPositionStays
                                                 : TransformSetParentMode::kLocalPositionStays);
}

bool IsChildOf(Transform& transform, const Transform& other)
{
    return TransformIsChildOf(transform, other);
}

void Internal_LookAt_Injected(Transform& transform, const Vector3f& worldPosition, const Vector3f& worldUp)
{
    const Vector3f direction = worldPosition - transform.GetPosition();
    Quaternionf rotation;
    if (LookRotationToQuaternion(direction, worldUp, rotation))
    {
        transform.SetRotation(rotation);
        return;
    }
    const float length = Magnitude(direction);
    // Written as a negated test so that a NaN length also returns here, and the division below
    // never sees a zero length.
    if (!(length > kLookAtMinimumDistance))
        return;
    FromToQuaternionNormalized(rotation, Vector3f(0, 0, 1), direction / length);
    transform.SetRotation(rotation);
}
} // namespace TransformBindings
