/*
 * Keeps the two-way table between live objects and the 64-bit reference ids that stand for them,
 * plus per-set local ids that are translated to and from the table's ids. One table is current at
 * a time; a second one that starts is merged into it. `m_IdMap` is the primary record, and
 * `m_ObjectById` and `m_IdByObject` are indexes over it, so a change to the map must be followed
 * by a matching index update. Lookups treat a destroyed object as absent, through the liveness
 * callback. Local sets reach the table through `Current()` and do nothing when there is none.
 */
#include "Game/Save/Json/SaveKit3References.h"

#include "ScriptingRuntime/Cryptography.h"

#include <cstring>
#include <limits>

namespace
{
// While this is null, every nonzero object id counts as alive.
SaveKit3ObjectLiveness g_Liveness = nullptr;
SaveKit3References* g_Current = nullptr;
SaveKit3References::Finder g_Finder = nullptr;
} // namespace

void SetSaveKit3ObjectLiveness(SaveKit3ObjectLiveness liveness)
{
    g_Liveness = liveness;
}

bool SaveKit3ObjectIsAlive(SaveKit3ObjectId object)
{
    if (object == 0)
        return false;
    return g_Liveness == nullptr || g_Liveness(object);
}

// The finder's answer is cached in `g_Current`; a null answer is not remembered, so the next call
// asks again.
SaveKit3References* SaveKit3References::Current()
{
    if (g_Current == nullptr && g_Finder != nullptr)
        g_Current = g_Finder();
    return g_Current;
}

// Never runs the finder, so it has no side effect.
SaveKit3References* SaveKit3References::CurrentIfSet()
{
    return g_Current;
}

void SaveKit3References::SetCurrent(SaveKit3References* table)
{
    g_Current = table;
}

void SaveKit3References::SetFinder(Finder finder)
{
    g_Finder = finder;
}

// True when `manager` is the current table afterwards, also if it already was; false when its
// entries went into another current table. If that merge raises, the current table stays in place.
bool SaveKit3References::Start(SaveKit3References& manager)
{
    if (g_Current != nullptr && g_Current != &manager)
    {
        g_Current->Merge(manager);
        return false;
    }
    g_Current = &manager;
    return true;
}

// A manager that was merged into another is not current, so stopping it leaves the shared table in
// use.
void SaveKit3References::Stop(SaveKit3References& manager)
{
    if (g_Current == &manager)
        g_Current = nullptr;
}

std::int64_t SaveKit3References::Add(SaveKit3ObjectId object)
{
    std::int64_t id = GetId(object);
    if (id != kSaveKit3NoRefId)
        return id;
    // A random id may already be taken, so the draw repeats until it is free.
    do
        id = NewRefId();
    while (ContainsId(id));
    m_IdMap.Add(id, object);
    m_ObjectById.emplace(id, object);
    m_IdByObject.emplace(object, id);
    return id;
}

void SaveKit3References::Add(SaveKit3ObjectId object, std::int64_t id)
{
    if (id == kSaveKit3NoRefId)
        id = NewRefId();
    // Must be asked before `Set`, after which the id is always present.
    const bool replaces = ContainsId(id);
    m_IdMap.Set(id, object);
    // `emplace` never overwrites: if id 5 moves from A to B, adding to the indexes would leave 5
    // leading to A and A still leading to 5. Only a rebuild drops both.
    if (replaces)
        Reindex();
    else
    {
        m_ObjectById.emplace(id, object);
        m_IdByObject.emplace(object, id);
    }
}

std::int64_t SaveKit3References::GetId(SaveKit3ObjectId object) const
{
    if (!SaveKit3ObjectIsAlive(object))
        return kSaveKit3NoRefId;
    // A live object equals only its own id: looked up by value.
    auto it = m_IdByObject.find(object);
    return it != m_IdByObject.end() ? it->second : kSaveKit3NoRefId;
}

SaveKit3ObjectId SaveKit3References::GetObject(std::int64_t id) const
{
    if (id == kSaveKit3NoRefId)
        return 0;
    auto it = m_ObjectById.find(id);
    return it != m_ObjectById.end() && SaveKit3ObjectIsAlive(it->second) ? it->second : 0;
}

// The id is found through `GetId`, so a destroyed object gives false and its entry stays.
bool SaveKit3References::Remove(SaveKit3ObjectId object)
{
    std::int64_t id = GetId(object);
    return id != kSaveKit3NoRefId && RemoveId(id);
}

bool SaveKit3References::RemoveId(std::int64_t id)
{
    if (!m_IdMap.Remove(id))
        return false;
    Reindex();
    return true;
}

std::size_t SaveKit3References::RemoveDestroyed()
{
    std::size_t removed = m_IdMap.RemoveWhereValueIs(0);
    if (removed != 0)
        Reindex();
    return removed;
}

// Rebuilds both indexes in map order. An object stored under two ids, say 7 and then 9, resolves
// from either id, but `GetId` gives 7, because the first `emplace` wins.
void SaveKit3References::Reindex()
{
    m_ObjectById.clear();
    m_IdByObject.clear();
    for (std::size_t i = 0; i < m_IdMap.Count(); ++i)
    {
        m_ObjectById.emplace(m_IdMap.Keys()[i], m_IdMap.Values()[i]);
        m_IdByObject.emplace(m_IdMap.Values()[i], m_IdMap.Keys()[i]);
    }
}

// Stores the address and not a copy, so the set must stay valid at that address while lookups can
// reach it.
void SaveKit3References::AddReferenceSet(SaveKit3LocalReferences& set)
{
    if (std::find(m_ReferenceSets.begin(), m_ReferenceSets.end(), &set) == m_ReferenceSets.end())
        m_ReferenceSets.push_back(&set);
}

SaveKit3LocalReferences* SaveKit3References::GetReferenceSet(std::int64_t setId) const
{
    for (SaveKit3LocalReferences* set : m_ReferenceSets)
        if (set->SetId() == setId)
            return set;
    return nullptr;
}

std::int64_t SaveKit3References::GetReferenceSetId(const SaveKit3LocalReferences& set) const
{
    for (const SaveKit3LocalReferences* known : m_ReferenceSets)
        if (known == &set)
            return set.SetId();
    return kSaveKit3NoRefId;
}

// An id known to both tables keeps its object here while that object is alive, and takes the
// other's once it is destroyed. With 5 for A here and 5 for B there, a live A raises kArgument,
// and a destroyed A is replaced by B.
void SaveKit3References::Merge(const SaveKit3References& other)
{
    // Checked whole first, so a conflict leaves this manager as it was.
    for (std::size_t i = 0; i < other.m_IdMap.Count(); ++i)
    {
        const SaveKit3ObjectId* mine = m_IdMap.FindValue(other.m_IdMap.Keys()[i]);
        if (mine != nullptr && SaveKit3ObjectIsAlive(*mine) &&
            !SaveKit3ObjectEqual()(*mine, other.m_IdMap.Values()[i]))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "Two reference managers map the same reference id to different objects.");
    }
    for (std::size_t i = 0; i < other.m_IdMap.Count(); ++i)
    {
        std::int64_t id = other.m_IdMap.Keys()[i];
        const SaveKit3ObjectId* mine = m_IdMap.FindValue(id);
        if (mine == nullptr)
            m_IdMap.Add(id, other.m_IdMap.Values()[i]);
        else if (!SaveKit3ObjectIsAlive(*mine))
            m_IdMap.Set(id, other.m_IdMap.Values()[i]);
    }
    for (const auto& [prefabId, marker] : other.m_Prefabs)
        AddPrefab(marker, prefabId);
    // The loop above writes only to `m_IdMap`, so the merged ids cannot be looked up until this
    // runs.
    Reindex();
}

// A marker is listed once, under the first id it came with; a later call with another id changes
// nothing.
void SaveKit3References::AddPrefab(SaveKit3ObjectId marker, std::int64_t prefabId)
{
    for (const auto& entry : m_Prefabs)
        if (entry.second == marker)
            return;
    m_Prefabs.emplace_back(prefabId, marker);
}

SaveKit3ObjectId SaveKit3References::GetPrefab(std::int64_t prefabId) const
{
    // Several markers may share an id, so a destroyed one is passed over in favour of a later live
    // one.
    for (const auto& [id, marker] : m_Prefabs)
        if (id == prefabId && SaveKit3ObjectIsAlive(marker))
            return marker;
    return 0;
}

// Reads the bytes as little-endian and folds them into 0 to max - 1. The remainder comes before
// the sign change because the smallest 64-bit value cannot be negated: it leaves remainder -1 and
// so gives 1.
std::int64_t SaveKit3References::RefIdFromBytes(const std::uint8_t (&bytes)[8])
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    std::int64_t v;
    std::memcpy(&v, &bits, sizeof(v));
    std::int64_t remainder = v % std::numeric_limits<std::int64_t>::max();
    return remainder < 0 ? -remainder : remainder;
}

std::int64_t SaveKit3References::NewRefId()
{
    std::uint8_t bytes[8];
    if (!scripting::crypto::RandomBytes(bytes, sizeof(bytes)))
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "No random bytes for a reference id.");
    return RefIdFromBytes(bytes);
}

std::int64_t SaveKit3LocalReferences::Get(SaveKit3ObjectId object) const
{
    const std::int64_t* id = SaveKit3ObjectIsAlive(object) ? m_LocalRefs.FindValue(object) : nullptr;
    return id != nullptr ? *id : kSaveKit3NoRefId;
}

std::int64_t SaveKit3LocalReferences::GetOrAdd(SaveKit3ObjectId object)
{
    std::int64_t id = Get(object);
    if (id != kSaveKit3NoRefId)
        return id;
    id = SaveKit3References::NewRefId();
    m_LocalRefs.Add(object, id);
    return id;
}

// Pairs of local id and table id for the set's live objects. Despite being const, it changes the
// current table: `Add` registers each object that has no id yet.
std::vector<std::pair<std::int64_t, std::int64_t>> SaveKit3LocalReferences::GetReferences() const
{
    std::vector<std::pair<std::int64_t, std::int64_t>> mapping;
    SaveKit3References* manager = SaveKit3References::Current();
    if (manager == nullptr)
        return mapping;
    // Liveness is checked first because `Add` would give a destroyed object a new id.
    for (std::size_t i = 0; i < m_LocalRefs.Count(); ++i)
        if (SaveKit3ObjectIsAlive(m_LocalRefs.Keys()[i]))
            mapping.emplace_back(m_LocalRefs.Values()[i], manager->Add(m_LocalRefs.Keys()[i]));
    return mapping;
}

// The reverse of `GetReferences`: with the pair (3, 70), the object held locally under 3 is
// registered in the table as 70, displacing any object that had 70. Local ids without a pair are
// left alone.
void SaveKit3LocalReferences::ApplyReferences(
    const std::vector<std::pair<std::int64_t, std::int64_t>>& mapping) const
{
    SaveKit3References* manager = SaveKit3References::Current();
    if (manager == nullptr)
        return;
    for (std::size_t i = 0; i < m_LocalRefs.Count(); ++i)
        for (const auto& [local, global] : mapping)
            if (local == m_LocalRefs.Values()[i])
                manager->Add(m_LocalRefs.Keys()[i], global);
}

// Gives each live object of the set an id in the current table; those that have one keep it.
void SaveKit3LocalReferences::Start() const
{
    SaveKit3References* manager = SaveKit3References::Current();
    if (manager == nullptr)
        return;
    for (SaveKit3ObjectId object : m_LocalRefs.Keys())
        if (SaveKit3ObjectIsAlive(object))
            manager->Add(object);
}
