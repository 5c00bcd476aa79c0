#pragma once
// The 3D ray-cast hit record, shared by the physics queries and the modules that ask them through
// the ray-cast interface (cameras, particles).

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// The hit record scripts receive.
struct RaycastHit
{
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    // The triangle's index in the source mesh for triangle meshes, else -1.
    int32_t faceID = -1;
    float distance = 0.0f;
    Vector2f uv{0.0f, 0.0f};
    // The collider's instance ID, 0 without one.
    int32_t collider = 0;
};
static_assert(sizeof(RaycastHit) == 44, "RaycastHit is handed to scripts as 44 bytes");
static_assert(alignof(RaycastHit) == 4, "the module interfaces name its arrays with alignment 4");
