#pragma once
// What a particle system hands to the physics for world collision, and what comes back: the step's
// particle movements as swept spheres in blocks of four, the query settings, and the list the
// physics appends one record per hit segment to (with the collider forces it queues for rigid
// bodies). The 3D raycast slot and the 2D physics slot answer the same query.
//
// Threads: the query runs inside a particle update job; it reads the physics scene and writes only
// the two lists it is given.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

// Four particles side by side: their indices, segment starts and ends and radii, lane by lane.
struct alignas(16) CollisionSegmentBlock
{
    uint32_t particle[4];
    float startX[4];
    float startY[4];
    float startZ[4];
    float endX[4];
    float endY[4];
    float endZ[4];
    float radius[4];
};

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

// A force a particle pushes onto a hit rigid body, applied by the physics on the main thread.
struct ParticleColliderForce
{
    Vector3f force;
    Vector3f point;
    // The instance ID of the body's component.
    int32_t bodyInstanceID = 0;
};

struct ParticleCollisionQuery
{
    float deltaTime = 0.0f;
    const CollisionSegmentBlock* blocks = nullptr;
    size_t blockCount = 0;
    // Lanes whose particle index is not below this are empty.
    uint32_t windowEnd = 0;
    uint32_t layerMask = 0xFFFFFFFFu;
    // The most colliders considered for the whole query.
    int32_t maxCollisionShapes = 256;
    float colliderForce = 0.0f;
    bool dynamicColliders = true;
    bool multiplyColliderForceByParticleSize = false;
    bool multiplyColliderForceByParticleSpeed = false;
    bool multiplyColliderForceByCollisionAngle = true;
    // Records in world space: the segment start, its displacement, the unit normal, the contact.
    dynamic_array<ParticleCollisionRecord>* records = nullptr;
    // Receives the forces when colliderForce is above 0.
    dynamic_array<ParticleColliderForce>* colliderForces = nullptr;
};
