#pragma once
// What "OnAnimatorMoveBuiltin" carries to the components of an animator's game object: where the
// animator's root motion puts the object this step, and the answer a receiver gives when it moved the
// object itself (a physics body applying the motion as its velocity).
//
// Threads: main thread, for the duration of the message.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct RootMotionData
{
    Vector3f deltaPosition = Vector3f(0.0f, 0.0f, 0.0f); // world space, this step
    Vector3f targetPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf targetRotation = Quaternionf::identity(); // normalised
    float gravityWeight = 0.0f;
    bool didApply = false; // set by a receiver that applied the motion
};
