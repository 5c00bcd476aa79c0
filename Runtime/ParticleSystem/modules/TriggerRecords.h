#pragma once
// The overlap query input of the triggers module: the particles of a system packed four to a
// record, so that the physics side can test them in vector lanes, and the reading of the answer.

#include <cstddef>
#include <cstdint>

struct Matrix4x4f;
struct ParticleStorage;

// Four particles: their indices, previous and current positions and radii, and a result lane the
// physics side sets non-zero when the particle overlaps one of its colliders (zero on input).
struct alignas(16) ParticleTriggerRecord
{
    uint32_t index[4];
    float previousX[4], previousY[4], previousZ[4];
    float currentX[4], currentY[4], currentZ[4];
    float radius[4];
    uint32_t result[4];
};
static_assert(sizeof(ParticleTriggerRecord) == 144, "four particles in 144 bytes");

// The number of records holding particles first .. count - 1.
inline size_t ParticleTriggerRecordCount(size_t first, size_t count)
{
    return first >= count ? 0 : (count - first + 3) / 4;
}

// Fills ParticleTriggerRecordCount(first, count) records from the storage's particles first .. its
// particle count - 1: current position = position, previous = position - (velocity + animated
// velocity) * deltaTime, radius = 0.5 * radiusScale * size (the x size, or the largest of the three
// when sizes are three-dimensional; the current sizes when the storage keeps them, else the start
// sizes). Padding lanes of the last record repeat lane 0's positions and radius and carry the
// particle count as their index. With localToWorld given, both positions are transformed by it.
void BuildParticleTriggerRecords(const ParticleStorage& storage, size_t first, float deltaTime,
                                 float radiusScale, const Matrix4x4f* localToWorld,
                                 ParticleTriggerRecord* records);

// Turns the records of particles first .. count - 1 into count - first results in particle order,
// each (particle index * 2) + inside; the padding lanes are dropped.
void ParticleTriggerResults(const ParticleTriggerRecord* records, size_t first, size_t count,
                            uint32_t* results);
