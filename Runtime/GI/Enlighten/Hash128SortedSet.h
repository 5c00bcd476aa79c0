#pragma once
// Hash128SortedSet: a set of 128-bit hashes in a growable array that is sorted only when needed.
// Insertions and erasures only mark the set; the next find, content hash or difference sorts it
// ascending and drops duplicates. The content hash folds the sorted elements with the engine's
// 128-bit hash, so two sets with the same elements compare equal whatever order they were built
// in. Order everywhere: the first 8 bytes as an unsigned little-endian 64-bit number, then the
// last 8 (Hash128Less).
//
// Unlike std::set it keeps one flat array and sorts lazily, so building a set of many hashes and
// comparing it once costs one sort. One thread at a time.

#include <cstddef>

#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

bool Hash128Less(const Hash128& a, const Hash128& b);

struct Hash128LessFunction
{
    bool operator()(const Hash128& a, const Hash128& b) const { return Hash128Less(a, b); }
};

class Hash128SortedSet
{
public:
    Hash128SortedSet() = default;

    void Insert(const Hash128& hash);
    // Moves the last element into the erased one's place; false when absent.
    bool Erase(const Hash128& hash);
    // The element's index in the normalised array, or Size() when absent.
    size_t Find(const Hash128& hash);
    bool Contains(const Hash128& hash) { return Find(hash) != Size(); }
    // Sorts ascending and drops equal neighbours when the set is marked unsorted.
    void Normalise();
    const Hash128& GetContentHash();
    // Empties the set and releases its storage.
    void Clear();

    size_t Size() const { return m_Items.size(); }
    bool IsUnsorted() const { return m_Unsorted; }
    const Hash128* begin() const { return m_Items.begin(); }
    const Hash128* end() const { return m_Items.end(); }
    const Hash128& operator[](size_t index) const { return m_Items[index]; }

private:
    void MarkChanged();

    dynamic_array<Hash128> m_Items{kMemDefault};
    bool m_Unsorted = false;
    Hash128 m_ContentHash;
    bool m_ContentHashDirty = false;
};

// (onlyInB, onlyInA), both ascending; both empty when the content hashes are equal.
void Hash128SetDifference(Hash128SortedSet& a, Hash128SortedSet& b, dynamic_array<Hash128>& onlyInB,
                          dynamic_array<Hash128>& onlyInA);
