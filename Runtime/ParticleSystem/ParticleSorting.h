#pragma once
// The draw order of a particle renderer's particles: one (index, key) pair per particle, sorted by
// key, the geometry writers then drawing the particles in pair order.
//
// Keys are compared as unsigned 32-bit integers of their float bit patterns, never as floats: the
// distance keys are clamped to at most -1e-6 (all negative, whose patterns grow with their
// magnitude) and the lifetime keys are non-negative for living particles, so that integer order is
// the order wanted. The order of equal keys is not defined.
//
// Threads: pure functions over caller-owned arrays; called from geometry jobs on worker threads.

#include <cstddef>
#include <cstdint>

struct Matrix4x4f;
struct ParticleStorage;
struct PreparedParticleData;

struct ParticleSortPair
{
    uint32_t index;
    float key;
};
static_assert(sizeof(ParticleSortPair) == 8, "sort pairs are 8 bytes");

// The renderer's stored sort mode. Stored values above kYoungestInFront sort nothing.
enum class ParticleSortMode : uint16_t
{
    kNone = 0,
    // Farthest along the view axis first.
    kByDistance = 1,
    // Most remaining lifetime first.
    kOldestInFront = 2,
    // Least remaining lifetime first.
    kYoungestInFront = 3,
};

// Whether a stored sort mode fills a sort table (1 to 3). Any other value draws unsorted, with no
// table made.
inline bool ParticleSortModeSorts(uint16_t storedMode)
{
    return storedMode >= uint16_t(ParticleSortMode::kByDistance) &&
           storedMode <= uint16_t(ParticleSortMode::kYoungestInFront);
}

// In-place sorts of count pairs: larger keys first, or smaller keys first. A quicksort with a
// depth budget that falls back to a heap sort, and an insertion sort for ranges under 32 pairs.
void SortPairsDescending(ParticleSortPair* pairs, size_t count);
void SortPairsAscending(ParticleSortPair* pairs, size_t count);

// Fills and sorts prepared.sortPairs for the storage's particles: cameraFromParticle is C·M (the
// particle-to-camera matrix), particleFromCamera its inverse. The pairs past the particle count up
// to the padded count repeat the last sorted pair. Returns false (nothing written) when the mode
// does not sort or the record holds no sort table.
bool SortParticles(const Matrix4x4f& cameraFromParticle, const Matrix4x4f& particleFromCamera,
                   const ParticleStorage& particles, uint16_t storedSortMode, PreparedParticleData& prepared);
