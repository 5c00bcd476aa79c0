#pragma once
// The records a particle system and the physics modules exchange for world collision, collider
// forces and trigger overlaps. The particle side packs a step's particle movements four to a block,
// lane i of every field belonging to particle i of the block; the 3D ray-cast service and the 2D
// physics manager answer with hit records and force records appended to the caller's arrays.
//
// The same layouts serve the 3D and the 2D physics: the 2D side reads only the x and y lanes (and
// the start z for its hit records).

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"

// Four particles' movements in a step, for the collision queries (128 bytes).
struct alignas(16) ParticleQueryBlock
{
    // The particle's index in the caller's particle arrays; lanes at or past the count handed
    // with the blocks are empty.
    uint32_t particle[4];
    float startX[4];
    float startY[4];
    float startZ[4];
    float endX[4];
    float endY[4];
    float endZ[4];
    float radius[4];
};
static_assert(sizeof(ParticleQueryBlock) == 128, "four particles in 128 bytes");

// The test variant: the same movements with a result lane the physics sets to 1 when the
// particle's path touches one of the given colliders, else 0 (144 bytes).
struct alignas(16) ParticleTriggerRecord
{
    uint32_t index[4];
    float previousX[4], previousY[4], previousZ[4];
    float currentX[4], currentY[4], currentZ[4];
    float radius[4];
    uint32_t result[4];
};
static_assert(sizeof(ParticleTriggerRecord) == 144, "four particles in 144 bytes");

// What a particle system's collision module asks of the physics (16 bytes).
struct ParticleWorldCollisionSettings
{
    uint32_t collidesWith = 0xFFFFFFFFu;
    // The most shapes considered per call; below 1 nothing is considered.
    int32_t maxCollisionShapes = 256;
    float colliderForce = 0.0f;
    bool collidesWithDynamic = true;
    bool multiplyColliderForceByParticleSize = false;
    bool multiplyColliderForceByParticleSpeed = false;
    bool multiplyColliderForceByCollisionAngle = true;
};
static_assert(sizeof(ParticleWorldCollisionSettings) == 16, "the settings are 16 bytes");

// One particle whose step meets a collider (60 bytes).
struct ParticleWorldHit
{
    int32_t particle = 0;
    // The particle's start position.
    Vector3f position;
    // The unit direction of travel, zero when the particle hardly moves.
    Vector3f direction;
    Vector3f normal;
    // Where the particle's centre is when it touches the collider.
    Vector3f intersection;
    int32_t colliderInstanceID = 0;
    // The collider's attached body, or the collider itself when it has none.
    int32_t bodyInstanceID = 0;
};
static_assert(sizeof(ParticleWorldHit) == 60, "a hit is 60 bytes");
static_assert(alignof(ParticleWorldHit) == 4, "the module interfaces name its arrays with alignment 4");

// A force a particle pushes onto a body, applied later on the main thread (28 bytes). The body is
// named by its instance ID and resolved when the force is applied, so a body destroyed in between
// is skipped.
struct ColliderForceRecord
{
    Vector3f force;
    Vector3f position;
    int32_t bodyInstanceID = 0;
};
static_assert(sizeof(ColliderForceRecord) == 28, "a force record is 28 bytes");
static_assert(alignof(ColliderForceRecord) == 4, "the module interfaces name its arrays with alignment 4");
