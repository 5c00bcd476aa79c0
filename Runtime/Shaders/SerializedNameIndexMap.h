#pragma once
// SerializedNameIndexMap: a pass's name table (parameter and keyword names to their indices) as an
// array sorted by name, one entry per name: the stored form is the entries in name order, so a read
// takes them as they come instead of building a tree node per name. Iteration gives the entries in
// ascending name order (the order of core::string's operator<), as an ordered map would.
//
// Plain data; one thread at a time.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class SerializedNameIndexMap
{
public:
    using value_type = std::pair<core::string, int32_t>;
    using const_iterator = const value_type*;

    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    void clear() { m_Entries.clear(); }

    // Adds name with index unless the name is present; the entry and whether it was added.
    std::pair<const_iterator, bool> emplace(const core::string& name, int32_t index)
    {
        value_type* at = std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                                          [](const value_type& entry, const core::string& key)
                                          { return entry.first < key; });
        if (at != m_Entries.end() && !(name < at->first))
            return {at, false};
        value_type* added = m_Entries.insert(at, value_type(name, index));
        if (added == nullptr)
            return {m_Entries.end(), false};
        return {added, true};
    }

    // Takes stored entries (emptied): in name order as written they are kept as they are; otherwise
    // sorted, and of a repeated name the first entry stays.
    void AssignStored(dynamic_array<value_type>& entries)
    {
        const auto less = [](const value_type& a, const value_type& b) { return a.first < b.first; };
        bool ordered = true;
        for (size_t i = 1; ordered && i < entries.size(); ++i)
            ordered = entries[i - 1].first < entries[i].first;
        if (!ordered)
        {
            std::stable_sort(entries.begin(), entries.end(), less);
            value_type* last = std::unique(entries.begin(), entries.end(),
                                           [](const value_type& a, const value_type& b)
                                           { return !(a.first < b.first) && !(b.first < a.first); });
            entries.erase(last, entries.end());
        }
        m_Entries.swap(entries);
        entries.clear();
    }

    const dynamic_array<value_type>& Entries() const { return m_Entries; }

private:
    dynamic_array<value_type> m_Entries{kMemShader};
};
