#pragma once
// The particle collision cache: remembers world ray-query results under a start position and the main
// direction of movement, so later particles starting there in the same direction reuse the answer. An
// open-addressing table keyed by a 64-bit position hash combined with a direction face. The caller owns
// the cache; it is not thread-safe (one thread, or the caller's lock).

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"

inline constexpr int32_t kCollisionCacheTagUnused = -1;
inline constexpr int32_t kCollisionCacheTagDeleted = -2;
inline constexpr size_t kCollisionCacheInitialEntries = 64;

struct CollisionCacheEntry
{
    int32_t tag;
    uint32_t keyLow;
    uint32_t keyHigh;
    Vector3f first;
    Vector3f second;
    int32_t firstInt;
    int32_t secondInt;
};

struct CollisionCache
{
    CollisionCacheEntry* entries;
    size_t mask;
    size_t used;
    // Never-used entries that may still be filled before the table must grow or be rebuilt.
    size_t freeAllowance;
    MemLabelId label;
};

// 0 for x > 0, 1 for x <= 0, 2/3 for y, 4/5 for z, from the component of largest magnitude (ties prefer
// x, then y).
uint32_t CollisionCacheDirectionFace(const Vector3f& direction);

void CollisionCacheInit(CollisionCache& cache);
// Frees the entries and leaves an empty table.
void CollisionCacheDestroy(CollisionCache& cache);
size_t CollisionCacheEntryCount(const CollisionCache& cache);
int CollisionCacheLookup(const CollisionCache& cache, const Vector3f& position, const Vector3f& direction,
                         Vector3f& first, Vector3f& second, int32_t& firstInt, int32_t& secondInt);
// Inserts, or overwrites the values of an existing key. 1 on success, 0 (error logged) when the table
// cannot grow.
int CollisionCacheStore(CollisionCache& cache, const Vector3f& position, const Vector3f& direction,
                        const Vector3f& first, const Vector3f& second, int32_t firstInt, int32_t secondInt);
