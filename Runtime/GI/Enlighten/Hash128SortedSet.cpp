/*
 * Keeps hashes in one flat array that edits leave unordered and that is sorted when an ordered
 * answer is needed. Insert, Erase and Clear raise two flags through MarkChanged; Find and
 * GetContentHash call Normalise, which lowers the first, while the second falls only when the
 * content hash is recomputed. Until Normalise has run, Size may count duplicates and indexes may
 * still shift.
 */
#include "Runtime/GI/Enlighten/Hash128SortedSet.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Utilities/PublishedHashes.h"

namespace
{
// Byte 7 of each half is the most significant, whatever the host's byte order: a half of 01
// followed by seven zero bytes is 1.
void SplitHash(const Hash128& hash, uint64_t& first, uint64_t& second)
{
    uint8_t bytes[16];
    std::memcpy(bytes, &hash, 16);
    first = 0;
    second = 0;
    for (int i = 7; i >= 0; --i)
    {
        first = first << 8 | bytes[i];
        second = second << 8 | bytes[i + 8];
    }
}
} // namespace

bool Hash128Less(const Hash128& a, const Hash128& b)
{
    uint64_t a0, a1, b0, b1;
    SplitHash(a, a0, a1);
    SplitHash(b, b0, b1);
    return a0 != b0 ? a0 < b0 : a1 < b1;
}

void Hash128SortedSet::MarkChanged()
{
    m_Unsorted = true;
    m_ContentHashDirty = true;
}

void Hash128SortedSet::Insert(const Hash128& hash)
{
    m_Items.push_back(hash);
    MarkChanged();
}

bool Hash128SortedSet::Erase(const Hash128& hash)
{
    const size_t index = Find(hash);
    if (index == Size())
        return false;
    // Find has already dropped duplicates, so removing one element removes the value. Filling the
    // gap breaks the order, hence the mark: erasing 3 from 1, 3, 5, 7 leaves 1, 7, 5.
    m_Items[index] = m_Items[Size() - 1];
    m_Items.pop_back();
    MarkChanged();
    return true;
}

size_t Hash128SortedSet::Find(const Hash128& hash)
{
    Normalise();
    const Hash128* found = std::lower_bound(m_Items.begin(), m_Items.end(), hash, Hash128LessFunction());
    return found != m_Items.end() && *found == hash ? size_t(found - m_Items.begin()) : Size();
}

void Hash128SortedSet::Normalise()
{
    if (m_Unsorted && m_Items.size() >= 2)
    {
        std::sort(m_Items.begin(), m_Items.end(), Hash128LessFunction());
        Hash128* last = std::unique(m_Items.begin(), m_Items.end());
        m_Items.resize(size_t(last - m_Items.begin()));
    }
    m_Unsorted = false;
}

const Hash128& Hash128SortedSet::GetContentHash()
{
    if (m_ContentHashDirty)
    {
        Normalise();
        uint64_t seed[2] = {0, 0};
        // Each result seeds the next call, so the outcome depends on the order and the array must
        // be normalised first.
        for (const Hash128& hash : m_Items)
            SpookyHashV2Hash128(&hash, sizeof(Hash128), &seed[0], &seed[1]);
        std::memcpy(&m_ContentHash, seed, sizeof(Hash128));
        m_ContentHashDirty = false;
    }
    return m_ContentHash;
}

void Hash128SortedSet::Clear()
{
    m_Items.clear();
    MarkChanged();
}

void Hash128SetDifference(Hash128SortedSet& a, Hash128SortedSet& b, dynamic_array<Hash128>& onlyInB,
                          dynamic_array<Hash128>& onlyInA)
{
    onlyInB.clear();
    onlyInA.clear();
    if (a.GetContentHash() == b.GetContentHash())
        return;
    a.Normalise();
    b.Normalise();
    const Hash128* ia = a.begin();
    const Hash128* ib = b.begin();
    // Merges two ascending arrays: a = 1, 3 and b = 2, 3 put 1 in onlyInA and 2 in onlyInB, and
    // step over 3 in both.
    while (ia != a.end() || ib != b.end())
    {
        if (ib == b.end() || (ia != a.end() && Hash128Less(*ia, *ib)))
            onlyInA.push_back(*ia++);
        else if (ia == a.end() || Hash128Less(*ib, *ia))
            onlyInB.push_back(*ib++);
        else
        {
            ++ia;
            ++ib;
        }
    }
}
