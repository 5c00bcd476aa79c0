#pragma once
// Open-addressing tables for the topology passes, which would otherwise spend most of their time
// allocating hash nodes: a set of face addresses and a map from an unordered edge to a half-edge.
// Both grow by doubling, so they hold any number of entries.
//
// Threads: the calling thread only.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Managed/ZuvEvovado/Records/MeshEdge.h"

namespace ZuvEvovado
{
struct HalfEdge;

namespace flattables
{
inline std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

inline std::size_t SlotsFor(std::size_t expected)
{
    std::size_t slots = 16;
    while (slots < expected * 2)
        slots *= 2;
    return slots;
}
} // namespace flattables

class FaceAddressSet
{
public:
    explicit FaceAddressSet(std::size_t expected = 0) : m_Slots(flattables::SlotsFor(expected), nullptr) {}

    // Whether the address was new (null is never held).
    bool Insert(const void* address)
    {
        if (address == nullptr)
            return false;
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        return Place(address);
    }

private:
    bool Place(const void* address)
    {
        const std::size_t mask = m_Slots.size() - 1;
        std::size_t at = flattables::Mix(reinterpret_cast<std::uintptr_t>(address)) & mask;
        while (m_Slots[at] != nullptr)
        {
            if (m_Slots[at] == address)
                return false;
            at = (at + 1) & mask;
        }
        m_Slots[at] = address;
        ++m_Count;
        return true;
    }
    void Grow()
    {
        std::vector<const void*> old(m_Slots.size() * 2, nullptr);
        old.swap(m_Slots);
        m_Count = 0;
        for (const void* address : old)
            if (address != nullptr)
                Place(address);
    }

    std::vector<const void*> m_Slots;
    std::size_t m_Count = 0;
};

class EdgeToHalfEdge
{
public:
    explicit EdgeToHalfEdge(std::size_t expected = 0) : m_Slots(flattables::SlotsFor(expected)) {}

    // The half-edge already stored under the edge (either order), or stores `edge` and answers null.
    HalfEdge* FindOrAdd(MeshEdge key, HalfEdge* edge)
    {
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        return Place(KeyOf(key), edge);
    }

private:
    struct Slot
    {
        std::uint64_t key = 0;
        HalfEdge* value = nullptr;
    };
    static std::uint64_t KeyOf(MeshEdge edge)
    {
        const std::int32_t low = edge.first < edge.second ? edge.first : edge.second;
        const std::int32_t high = edge.first < edge.second ? edge.second : edge.first;
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) << 32) |
               static_cast<std::uint32_t>(high);
    }
    HalfEdge* Place(std::uint64_t key, HalfEdge* edge)
    {
        const std::size_t mask = m_Slots.size() - 1;
        std::size_t at = flattables::Mix(key) & mask;
        while (m_Slots[at].value != nullptr)
        {
            if (m_Slots[at].key == key)
                return m_Slots[at].value;
            at = (at + 1) & mask;
        }
        m_Slots[at] = Slot{key, edge};
        ++m_Count;
        return nullptr;
    }
    void Grow()
    {
        std::vector<Slot> old(m_Slots.size() * 2);
        old.swap(m_Slots);
        m_Count = 0;
        for (const Slot& slot : old)
            if (slot.value != nullptr)
                Place(slot.key, slot.value);
    }

    std::vector<Slot> m_Slots;
    std::size_t m_Count = 0;
};
} // namespace ZuvEvovado
