/*
 * Maps a cell of space plus a main direction of travel to the last hit stored there, in an
 * open-addressed table with linear probing. Insert and Query both turn their input into a key
 * through Key and let Find locate its slot, so they agree only when given the same cell size.
 * Insert allocates the table on first use and doubles it through Grow, while entries are
 * overwritten but not removed.
 */
#include "Runtime/ParticleSystem/ParticleCollisionVoxelCache.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Must be a power of two: m_Mask is the size minus one and doubling keeps it so.
constexpr size_t kInitialSlots = 64;
// The table doubles once it is this full (in eighths).
constexpr size_t kMaxLoadEighths = 4;

int32_t CellCoordinate(float value, float size)
{
    // Rounding down keeps cells equal in width across zero: with size 1, 0.5 falls in cell 0 and
    // -0.5 in cell -1.
    const float cell = std::floor(value / size);
    // Far or undefined positions share the outermost cells instead of overflowing the conversion.
    if (!(cell > -2147483648.0f))
        return INT32_MIN;
    // This bound is the largest float below 2^31, so whatever passes both tests fits an int32_t.
    if (!(cell < 2147483520.0f))
        return INT32_MAX;
    return static_cast<int32_t>(cell);
}

uint32_t DirectionCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
    // A zero displacement passes this test and gets code 0, the same as +x.
    if (ax >= ay && ax >= az)
        return d.x >= 0.0f ? 0u : 1u;
    if (ay >= az)
        return d.y >= 0.0f ? 2u : 3u;
    return d.z >= 0.0f ? 4u : 5u;
}

uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}
} // namespace

ParticleCollisionVoxelCache::ParticleCollisionVoxelCache(MemLabelId label) : m_Label(label) {}

ParticleCollisionVoxelCache::~ParticleCollisionVoxelCache()
{
    FREE_WITH_LABEL(m_Label, m_Keys);
    FREE_WITH_LABEL(m_Label, m_Hits);
}

uint64_t ParticleCollisionVoxelCache::Key(const Vector3f& position, const Vector3f& displacement,
                                          float cellSize)
{
    // Written as a negated test so that a NaN size is replaced as well as zero and negative ones.
    if (!(cellSize > 0.0f))
        cellSize = 0.0001f;
    const uint32_t x = static_cast<uint32_t>(CellCoordinate(position.x, cellSize));
    const uint32_t y = static_cast<uint32_t>(CellCoordinate(position.y, 4.0f * cellSize));
    const uint32_t z = static_cast<uint32_t>(CellCoordinate(position.z, cellSize));
    // Each coordinate is mixed into the hash of the ones before it, with its own multiplier, so
    // swapping coordinates gives another key.
    uint64_t h = Mix(x);
    h = Mix(h ^ (uint64_t(y) * 0x9E3779B97F4A7C15ull));
    h = Mix(h ^ (uint64_t(z) * 0xC2B2AE3D27D4EB4Full));
    return h ^ DirectionCode(displacement);
}

// Needs an allocated table. Returns the key's slot or the empty slot where it belongs; the loop
// ends because at least half the slots stay empty.
size_t ParticleCollisionVoxelCache::Find(uint64_t key) const
{
    // The key is a mixed hash already: its low bits pick the slot.
    size_t i = size_t(key) & m_Mask;
    while (m_Keys[i] != kEmptyKey && m_Keys[i] != key)
        i = (i + 1) & m_Mask;
    return i;
}

bool ParticleCollisionVoxelCache::Grow()
{
    // A mask of 0 does not tell a missing table from a one-slot one, so the pointer decides.
    const size_t oldSize = m_Keys == nullptr ? 0 : m_Mask + 1;
    const size_t newSize = oldSize == 0 ? kInitialSlots : oldSize * 2;
    if (newSize > (SIZE_MAX / sizeof(Hit)) / 2)
        return false;
    uint64_t* keys = static_cast<uint64_t*>(MALLOC_ALIGNED(m_Label, newSize * sizeof(uint64_t), 16));
    Hit* hits = static_cast<Hit*>(MALLOC_ALIGNED(m_Label, newSize * sizeof(Hit), 16));
    if (keys == nullptr || hits == nullptr)
    {
        // Only one of the two blocks may have been obtained. The members are still untouched, so
        // the old table stays usable.
        FREE_WITH_LABEL(m_Label, keys);
        FREE_WITH_LABEL(m_Label, hits);
        ErrorStringMsg("The particle collision cache could not grow to %zu entries", newSize);
        return false;
    }
    // Zeroed keys mark slots as empty. The hits stay uninitialised and are read only behind a
    // taken key.
    std::memset(keys, 0, newSize * sizeof(uint64_t));
    uint64_t* oldKeys = m_Keys;
    Hit* oldHits = m_Hits;
    // The new arrays and mask go in before the loop because Find probes the members.
    m_Keys = keys;
    m_Hits = hits;
    m_Mask = newSize - 1;
    // Half the slots may fill: 64 slots give 32 entries, and doubling at 32 entries leaves 64 - 32
    // = 32.
    m_Free = newSize * kMaxLoadEighths / 8 - m_Count;
    for (size_t i = 0; i < oldSize; ++i)
    {
        if (oldKeys[i] == kEmptyKey)
            continue;
        const size_t slot = Find(oldKeys[i]);
        m_Keys[slot] = oldKeys[i];
        m_Hits[slot] = oldHits[i];
    }
    FREE_WITH_LABEL(m_Label, oldKeys);
    FREE_WITH_LABEL(m_Label, oldHits);
    return true;
}

bool ParticleCollisionVoxelCache::Insert(const Vector3f& position, const Vector3f& displacement,
                                         const Vector3f& normal, const Vector3f& contact,
                                         int32_t colliderInstanceID, int32_t otherInstanceID, float cellSize)
{
    // Growing comes before the probe, since it creates the first table and moves the slots of
    // existing entries.
    if (m_Free == 0 && !Grow())
        return false;
    uint64_t key = Key(position, displacement, cellSize);
    // Zero is a real result: Mix(0) is 0, so cell (0, 0, 0) with direction code 0 hashes to it.
    if (key == kEmptyKey)
        key = kTakenZeroKey;
    const size_t slot = Find(key);
    // Only a new key uses up a free slot; a repeated key just has its hit replaced.
    if (m_Keys[slot] == kEmptyKey)
    {
        m_Keys[slot] = key;
        ++m_Count;
        --m_Free;
    }
    m_Hits[slot] = Hit{normal, contact, colliderInstanceID, otherInstanceID};
    return true;
}

bool ParticleCollisionVoxelCache::Query(const Vector3f& position, const Vector3f& displacement,
                                        Vector3f& normal, Vector3f& contact, int32_t& colliderInstanceID,
                                        int32_t& otherInstanceID, float cellSize) const
{
    if (m_Keys == nullptr)
        return false;
    uint64_t key = Key(position, displacement, cellSize);
    // Insert makes the same substitution, so both look under the same key.
    if (key == kEmptyKey)
        key = kTakenZeroKey;
    const size_t slot = Find(key);
    if (m_Keys[slot] == kEmptyKey)
        return false;
    const Hit& hit = m_Hits[slot];
    normal = hit.normal;
    contact = hit.contact;
    colliderInstanceID = hit.colliderInstanceID;
    otherInstanceID = hit.otherInstanceID;
    return true;
}
