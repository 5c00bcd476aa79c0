#pragma once
// The remembered world hits of one collision module: a hash map from a cell of space and a main
// direction of travel to the last hit seen there. Cells are `cellSize` wide and deep and four times
// as tall; the direction is the displacement's dominant axis and sign (ties favour x, then y).
// Medium and low collision quality sweep only some particles through the physics each step and
// answer the others from here.
//
// Ownership: owned by its collision module. Threads: touched only by that system's update job.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"

class ParticleCollisionVoxelCache
{
public:
    explicit ParticleCollisionVoxelCache(MemLabelId label = kMemParticles);
    ~ParticleCollisionVoxelCache();
    ParticleCollisionVoxelCache(const ParticleCollisionVoxelCache&) = delete;
    ParticleCollisionVoxelCache& operator=(const ParticleCollisionVoxelCache&) = delete;

    // Stores the hit under the key of (position, displacement), replacing what was there. False
    // (nothing stored) when the table cannot grow.
    bool Insert(const Vector3f& position, const Vector3f& displacement, const Vector3f& normal,
                const Vector3f& contact, int32_t colliderInstanceID, int32_t otherInstanceID, float cellSize);
    // The hit stored under the key of (position, displacement); false with the outputs untouched.
    bool Query(const Vector3f& position, const Vector3f& displacement, Vector3f& normal, Vector3f& contact,
               int32_t& colliderInstanceID, int32_t& otherInstanceID, float cellSize) const;

    size_t GetCount() const { return m_Count; }

    // The key of a position and displacement: the cell's three coordinates hashed into 64 bits with the
    // direction code (0 +x, 1 −x, 2 +y, 3 −y, 4 +z, 5 −z) in the low word.
    static uint64_t Key(const Vector3f& position, const Vector3f& displacement, float cellSize);

private:
    // The hit of one slot; the keys live apart so that a probe walks only them.
    struct Hit
    {
        Vector3f normal;
        Vector3f contact;
        int32_t colliderInstanceID;
        int32_t otherInstanceID;
    };
    // An empty slot's key; a key that hashes to it is stored as kTakenZeroKey.
    static constexpr uint64_t kEmptyKey = 0;
    static constexpr uint64_t kTakenZeroKey = 1;
    bool Grow();
    size_t Find(uint64_t key) const;

    uint64_t* m_Keys = nullptr;
    Hit* m_Hits = nullptr;
    size_t m_Mask = 0;
    size_t m_Count = 0;
    // Empty slots left before the table doubles.
    size_t m_Free = 0;
    MemLabelId m_Label;
};
