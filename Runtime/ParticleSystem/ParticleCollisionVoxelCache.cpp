#include "Runtime/ParticleSystem/ParticleCollisionVoxelCache.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kInitialSlots = 64;
// The table doubles once it is this full (in eighths).
constexpr size_t kMaxLoadEighths = 6;

int32_t CellCoordinate(float value, float size)
{
    const float cell = std::floor(value / size);
    // Far or undefined positions share the outermost cells instead of overflowing the conversion.
    if (!(cell > -2147483648.0f))
        return INT32_MIN;
    if (!(cell < 2147483520.0f))
        return INT32_MAX;
    return static_cast<int32_t>(cell);
}

uint32_t DirectionCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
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
    FREE_WITH_LABEL(m_Label, m_Slots);
}

uint64_t ParticleCollisionVoxelCache::Key(const Vector3f& position, const Vector3f& displacement,
                                          float cellSize)
{
    if (!(cellSize > 0.0f))
        cellSize = 0.0001f;
    const uint32_t x = static_cast<uint32_t>(CellCoordinate(position.x, cellSize));
    const uint32_t y = static_cast<uint32_t>(CellCoordinate(position.y, 4.0f * cellSize));
    const uint32_t z = static_cast<uint32_t>(CellCoordinate(position.z, cellSize));
    uint64_t h = Mix(x);
    h = Mix(h ^ (uint64_t(y) * 0x9E3779B97F4A7C15ull));
    h = Mix(h ^ (uint64_t(z) * 0xC2B2AE3D27D4EB4Full));
    return h ^ DirectionCode(displacement);
}

size_t ParticleCollisionVoxelCache::Find(uint64_t key) const
{
    size_t i = size_t(Mix(key)) & m_Mask;
    while (m_Slots[i].used && m_Slots[i].key != key)
        i = (i + 1) & m_Mask;
    return i;
}

bool ParticleCollisionVoxelCache::Grow()
{
    const size_t oldSize = m_Slots == nullptr ? 0 : m_Mask + 1;
    const size_t newSize = oldSize == 0 ? kInitialSlots : oldSize * 2;
    if (newSize > (SIZE_MAX / sizeof(Slot)) / 2)
        return false;
    Slot* slots = static_cast<Slot*>(MALLOC_ALIGNED(m_Label, newSize * sizeof(Slot), 16));
    if (slots == nullptr)
    {
        ErrorStringMsg("The particle collision cache could not grow to %zu entries", newSize);
        return false;
    }
    for (size_t i = 0; i < newSize; ++i)
        slots[i].used = false;
    Slot* old = m_Slots;
    m_Slots = slots;
    m_Mask = newSize - 1;
    m_Free = newSize * kMaxLoadEighths / 8 - m_Count;
    for (size_t i = 0; i < oldSize; ++i)
        if (old[i].used)
            m_Slots[Find(old[i].key)] = old[i];
    FREE_WITH_LABEL(m_Label, old);
    return true;
}

bool ParticleCollisionVoxelCache::Insert(const Vector3f& position, const Vector3f& displacement,
                                         const Vector3f& normal, const Vector3f& contact,
                                         int32_t colliderInstanceID, int32_t otherInstanceID, float cellSize)
{
    if (m_Free == 0 && !Grow())
        return false;
    const uint64_t key = Key(position, displacement, cellSize);
    Slot& slot = m_Slots[Find(key)];
    if (!slot.used)
    {
        slot.used = true;
        slot.key = key;
        ++m_Count;
        --m_Free;
    }
    slot.normal = normal;
    slot.contact = contact;
    slot.colliderInstanceID = colliderInstanceID;
    slot.otherInstanceID = otherInstanceID;
    return true;
}

bool ParticleCollisionVoxelCache::Query(const Vector3f& position, const Vector3f& displacement,
                                        Vector3f& normal, Vector3f& contact, int32_t& colliderInstanceID,
                                        int32_t& otherInstanceID, float cellSize) const
{
    if (m_Slots == nullptr)
        return false;
    const Slot& slot = m_Slots[Find(Key(position, displacement, cellSize))];
    if (!slot.used)
        return false;
    normal = slot.normal;
    contact = slot.contact;
    colliderInstanceID = slot.colliderInstanceID;
    otherInstanceID = slot.otherInstanceID;
    return true;
}
