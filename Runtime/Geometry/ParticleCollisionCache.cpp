/*
 * Caches collision results in an open-addressed hash table keyed by the position's exact bytes and
 * the dominant axis of the direction. Lookup and Store both build a key with MakeKey and walk the
 * table with Probe; Store first calls MakeRoom, which may move everything to a new array through
 * Rebuild. An empty cache points at a shared static slot, told apart by its address, which is
 * never written or freed. CollisionCacheInit must therefore run before the other calls.
 */
#include "Runtime/Geometry/ParticleCollisionCache.h"

#include <cmath>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Hash64Bytes.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// One never-used slot that every empty table points at: lookups stop there at once.
CollisionCacheEntry g_EmptyEntries[1] = {{kCollisionCacheTagUnused, 0, 0, {}, {}, 0, 0}};

// The largest table: entry counts stay far below the 32-bit tags' probing range.
constexpr size_t kCollisionCacheMaxEntries = size_t(1) << 28;

struct CollisionKey
{
    uint32_t low;
    uint32_t high;
    int32_t tag;
};

// Positions match bit for bit, without tolerance, and only their hash is kept. The face number, 0
// to 5, changes just the lowest three bits of the low word: 0x10 with face 4 becomes 0x14. The tag
// is the high word with its two lowest bits cleared, so 0x1237 gives 0x1234.
CollisionKey MakeKey(const Vector3f& position, const Vector3f& direction)
{
    const float bytes[3] = {position.x, position.y, position.z};
    const uint64_t hash = Hash64Bytes(bytes, sizeof(bytes));
    CollisionKey key;
    key.low = static_cast<uint32_t>(hash) ^ CollisionCacheDirectionFace(direction);
    key.high = static_cast<uint32_t>(hash >> 32);
    key.tag = static_cast<int32_t>(key.high & ~3u);
    return key;
}

bool Matches(const CollisionCacheEntry& e, const CollisionKey& key)
{
    return e.tag == key.tag && e.keyLow == key.low && e.keyHigh == key.high;
}

size_t EntryCount(const CollisionCache& cache)
{
    // The shared slot has mask 0, which would otherwise count as one entry.
    return cache.entries == g_EmptyEntries ? 0 : cache.mask + 1;
}

// Finds the key; otherwise the slot to insert at (the first deleted one met, else the never-used one
// that ended the probe). The table always holds a never-used entry, so the probe ends.
CollisionCacheEntry* Probe(const CollisionCache& cache, const CollisionKey& key, bool& found)
{
    found = false;
    CollisionCacheEntry* firstDeleted = nullptr;
    // Dropping the two bits that the tag clears spreads the start slots: high word 0x1237 shifts
    // to 0x48D, which with mask 63 is slot 13.
    size_t index = (key.high >> 2) & cache.mask;
    for (size_t step = 1;; ++step)
    {
        CollisionCacheEntry& e = cache.entries[index];
        if (e.tag == kCollisionCacheTagUnused)
            return firstDeleted != nullptr ? firstDeleted : &e;
        if (e.tag == kCollisionCacheTagDeleted)
        {
            if (firstDeleted == nullptr)
                firstDeleted = &e;
        }
        else if (Matches(e, key))
        {
            found = true;
            return &e;
        }
        // Stops the walk after a full cycle; a null result makes CollisionCacheStore report an
        // error.
        if (step > cache.mask + 1)
            return firstDeleted;
        // The growing step visits every slot when the entry count is a power of two. With eight
        // slots and start 5 the order is 5, 6, 0, 3, 7, 4, 2, 1.
        index = (index + step) & cache.mask;
    }
}

bool Rebuild(CollisionCache& cache, size_t entryCount)
{
    if (entryCount > kCollisionCacheMaxEntries)
    {
        ErrorStringMsg("Collision cache cannot grow past %zu entries", kCollisionCacheMaxEntries);
        return false;
    }
    // The new array is obtained before the old one is touched, so a failure here leaves the cache
    // as it was.
    auto* fresh = static_cast<CollisionCacheEntry*>(
        MALLOC_WITH_LABEL(cache.label, entryCount * sizeof(CollisionCacheEntry)));
    if (fresh == nullptr)
        return false;
    // Only the tag needs a value, because the other fields of a never-used slot are not read.
    for (size_t i = 0; i < entryCount; ++i)
        fresh[i].tag = kCollisionCacheTagUnused;
    CollisionCache grown{fresh, entryCount - 1, 0, 0, cache.label};
    const size_t oldCount = EntryCount(cache);
    for (size_t i = 0; i < oldCount; ++i)
    {
        const CollisionCacheEntry& e = cache.entries[i];
        if (e.tag == kCollisionCacheTagUnused || e.tag == kCollisionCacheTagDeleted)
            continue;
        bool found = false;
        // The stored key is reused, since the position it was hashed from is not in the entry.
        // Deleted entries are not carried over.
        CollisionKey key{e.keyLow, e.keyHigh, e.tag};
        *Probe(grown, key, found) = e;
        ++grown.used;
    }
    if (cache.entries != g_EmptyEntries)
        FREE_WITH_LABEL(cache.label, cache.entries);
    // Two thirds of the slots may be filled: 64 entries allow 42, so with 21 already used 21
    // remain. It must follow the loop, which counts used.
    grown.freeAllowance = entryCount * 2 / 3 - grown.used;
    cache = grown;
    return true;
}

bool MakeRoom(CollisionCache& cache)
{
    if (cache.freeAllowance != 0)
        return true;
    const size_t count = EntryCount(cache);
    if (count == 0)
        return Rebuild(cache, kCollisionCacheInitialEntries);
    // A table less than a third full is rebuilt at its own size, otherwise it doubles. Of 64
    // entries, 21 used keeps 64 and 22 used goes to 128.
    if (cache.used * 3 < count)
        return Rebuild(cache, count);
    return Rebuild(cache, count * 2);
}
} // namespace

// Ties favour x, then y, and zero counts as negative: (1, -1, 0) gives 0, (0.2, -0.9, 0.3) gives 3
// and the zero vector gives 1.
uint32_t CollisionCacheDirectionFace(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0u : 1u;
    if (ay >= az)
        return d.y > 0.0f ? 2u : 3u;
    return d.z > 0.0f ? 4u : 5u;
}

// Overwrites the record without freeing, so a cache that already owns an array goes through
// CollisionCacheDestroy instead. The zero allowance makes the first store allocate.
void CollisionCacheInit(CollisionCache& cache)
{
    cache = CollisionCache{g_EmptyEntries, 0, 0, 0, kMemHashMap};
}

void CollisionCacheDestroy(CollisionCache& cache)
{
    if (cache.entries != nullptr && cache.entries != g_EmptyEntries)
        FREE_WITH_LABEL(cache.label, cache.entries);
    CollisionCacheInit(cache);
}

size_t CollisionCacheEntryCount(const CollisionCache& cache)
{
    return EntryCount(cache);
}

// Returns 1 on a hit; on a miss returns 0 and leaves the four outputs unchanged.
int CollisionCacheLookup(const CollisionCache& cache, const Vector3f& position, const Vector3f& direction,
                         Vector3f& first, Vector3f& second, int32_t& firstInt, int32_t& secondInt)
{
    bool found = false;
    const CollisionCacheEntry* e = Probe(cache, MakeKey(position, direction), found);
    if (!found)
        return 0;
    first = e->first;
    second = e->second;
    firstInt = e->firstInt;
    secondInt = e->secondInt;
    return 1;
}

int CollisionCacheStore(CollisionCache& cache, const Vector3f& position, const Vector3f& direction,
                        const Vector3f& first, const Vector3f& second, int32_t firstInt, int32_t secondInt)
{
    // Must come before Probe, because a rebuild frees the array that the returned entry pointer
    // would refer to.
    if (!MakeRoom(cache))
        return 0;
    const CollisionKey key = MakeKey(position, direction);
    bool found = false;
    CollisionCacheEntry* e = Probe(cache, key, found);
    if (e == nullptr)
    {
        ErrorString("Collision cache: no free entry found");
        return 0;
    }
    if (!found)
    {
        // Checked before the tag is overwritten. Reusing a deleted slot costs no allowance, as the
        // number of never-used slots stays the same.
        if (e->tag == kCollisionCacheTagUnused)
            --cache.freeAllowance;
        ++cache.used;
        e->tag = key.tag;
        e->keyLow = key.low;
        e->keyHigh = key.high;
    }
    // Reached for new and existing keys alike, so storing a key again replaces its values.
    e->first = first;
    e->second = second;
    e->firstInt = firstInt;
    e->secondInt = secondInt;
    return 1;
}
