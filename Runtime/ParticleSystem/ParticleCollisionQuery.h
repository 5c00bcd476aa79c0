#pragma once
// What a particle system hands to the physics for world collision, and what it makes of the answer:
// the step's particle movements as swept spheres in blocks of four go to the 3D ray-cast slot or
// the 2D physics slot with the query settings; each hit the physics appends becomes one collision
// record of the step, and the collider forces it queues wait in the system's state.
//
// Threads: the query runs inside a particle update job; it reads the physics scene and writes only
// the two lists it is given.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/ParticlePhysicsRecords.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

// Four particles side by side: their indices, segment starts and ends and radii, lane by lane (the
// physics interfaces' collision block).
using CollisionSegmentBlock = ParticleQueryBlock;

// One colliding particle of a step.
struct ParticleCollisionRecord
{
    uint32_t particle = 0;
    Vector3f position;
    // The velocity the test used (for world and cache hits the step's displacement).
    Vector3f velocity;
    Vector3f normal;
    // Where the particle's centre touches the surface.
    Vector3f contact;
    int32_t colliderInstanceID = 0;
    int32_t otherInstanceID = 0;
};

// A force a particle pushes onto a hit body, applied by the physics on the main thread after the
// step's jobs.
using ParticleColliderForce = ColliderForceRecord;
