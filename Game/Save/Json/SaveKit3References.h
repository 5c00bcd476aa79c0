#pragma once

// References to engine objects in JSON saves: engine objects are never stored by value but by a
// 64-bit reference id that the scene's reference manager maps to the live object and back.
//
// - SaveKit3TwoWayMap: two parallel lists of keys and values in insertion order, looked up both ways
//   (linear: the maps are small and built once per scene).
// - SaveKit3References: the native table of the scene's reference manager (the manager itself is a
//   scene behaviour of the engine layer, SaveKit3ReferenceManager, which owns one table and makes
//   it current). The first table that starts becomes the current one; a later one merges its pairs
//   into it (an id mapped to another live object is an error) and is then to be destroyed by its
//   owner. While none is current, Current asks the installed finder (the engine layer searches the
//   scene for its manager behaviours).
// - SaveKit3LocalReferences: a set's own ids for objects, mapped onto the manager's ids (the native
//   part of the engine layer's SaveKit3LocalReferenceSet behaviour).
//
// Objects are named by their engine instance id (0 is none); whether one is still alive is asked of
// the services (SaveKit3ObjectLiveness), so a destroyed object compares equal to none. Id -1 stands
// for no id. Conflicts and duplicate keys raise SaveKit3Exception (kArgument).
// Main thread only.

#include "Game/Save/Json/SaveKit3Errors.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

using SaveKit3ObjectId = std::int32_t;
inline constexpr std::int64_t kSaveKit3NoRefId = -1;

// Whether an engine object is alive; the default treats every id but 0 as alive.
using SaveKit3ObjectLiveness = bool (*)(SaveKit3ObjectId object);
void SetSaveKit3ObjectLiveness(SaveKit3ObjectLiveness liveness);
bool SaveKit3ObjectIsAlive(SaveKit3ObjectId object);

template <typename Key, typename Value, typename KeyEqual = std::equal_to<Key>,
          typename ValueEqual = std::equal_to<Value>>
class SaveKit3TwoWayMap
{
public:
    const Value* FindValue(const Key& key) const
    {
        std::size_t i = IndexOfKey(key);
        return i == kNone ? nullptr : &m_Values[i];
    }
    const Key* FindKey(const Value& value) const
    {
        for (std::size_t i = 0; i < m_Values.size(); ++i)
            if (ValueEqual()(m_Values[i], value))
                return &m_Keys[i];
        return nullptr;
    }
    void Add(const Key& key, const Value& value)
    {
        if (IndexOfKey(key) != kNone)
            SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The reference map already holds this key.");
        m_Keys.push_back(key);
        m_Values.push_back(value);
    }
    void Set(const Key& key, const Value& value)
    {
        std::size_t i = IndexOfKey(key);
        if (i == kNone)
        {
            m_Keys.push_back(key);
            m_Values.push_back(value);
        }
        else
            m_Values[i] = value;
    }
    bool Remove(const Key& key)
    {
        std::size_t i = IndexOfKey(key);
        if (i == kNone)
            return false;
        m_Keys.erase(m_Keys.begin() + static_cast<std::ptrdiff_t>(i));
        m_Values.erase(m_Values.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    bool ContainsKey(const Key& key) const { return IndexOfKey(key) != kNone; }
    bool ContainsValue(const Value& value) const { return FindKey(value) != nullptr; }
    std::size_t Count() const { return m_Keys.size(); }
    const std::vector<Key>& Keys() const { return m_Keys; }
    const std::vector<Value>& Values() const { return m_Values; }
    // Removes every pair whose value equals `none`; the number removed.
    std::size_t RemoveWhereValueIs(const Value& none)
    {
        std::size_t removed = 0;
        for (std::size_t i = m_Keys.size(); i-- > 0;)
            if (ValueEqual()(m_Values[i], none))
            {
                m_Keys.erase(m_Keys.begin() + static_cast<std::ptrdiff_t>(i));
                m_Values.erase(m_Values.begin() + static_cast<std::ptrdiff_t>(i));
                ++removed;
            }
        return removed;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t IndexOfKey(const Key& key) const
    {
        for (std::size_t i = 0; i < m_Keys.size(); ++i)
            if (KeyEqual()(m_Keys[i], key))
                return i;
        return kNone;
    }
    std::vector<Key> m_Keys;
    std::vector<Value> m_Values;
};

// Engine object equality: a destroyed object equals none (0).
struct SaveKit3ObjectEqual
{
    bool operator()(SaveKit3ObjectId a, SaveKit3ObjectId b) const
    {
        SaveKit3ObjectId liveA = SaveKit3ObjectIsAlive(a) ? a : 0;
        SaveKit3ObjectId liveB = SaveKit3ObjectIsAlive(b) ? b : 0;
        return liveA == liveB;
    }
};

class SaveKit3LocalReferences;

class SaveKit3References
{
public:
    using IdMap =
        SaveKit3TwoWayMap<std::int64_t, SaveKit3ObjectId, std::equal_to<std::int64_t>, SaveKit3ObjectEqual>;

    // The table in use, or null. While none is, the installed finder is asked once per call (it
    // may raise, e.g. kInvalidOperation when the scene holds two managers).
    static SaveKit3References* Current();
    // The table in use without asking the finder.
    static SaveKit3References* CurrentIfSet();
    // Makes the table (or none) the current one, without a merge.
    static void SetCurrent(SaveKit3References* table);
    using Finder = SaveKit3References* (*)();
    static void SetFinder(Finder finder);
    // A manager's start: the first becomes current (true); a later one merges its pairs into the
    // current one and returns false, telling its owner to destroy it. Raises kArgument on a conflict.
    static bool Start(SaveKit3References& manager);
    // A manager going away stops being current.
    static void Stop(SaveKit3References& manager);

    std::int64_t Add(SaveKit3ObjectId object);
    void Add(SaveKit3ObjectId object, std::int64_t id);
    std::int64_t GetId(SaveKit3ObjectId object) const;
    SaveKit3ObjectId GetObject(std::int64_t id) const;
    bool Remove(SaveKit3ObjectId object);
    bool RemoveId(std::int64_t id);
    bool Contains(SaveKit3ObjectId object) const { return GetId(object) != kSaveKit3NoRefId; }
    bool ContainsId(std::int64_t id) const { return m_ObjectById.count(id) != 0; }
    bool HasReferences() const { return m_IdMap.Count() != 0; }
    // Drops the pairs of destroyed objects; the number dropped.
    std::size_t RemoveDestroyed();

    void AddReferenceSet(SaveKit3LocalReferences& set);
    // The prefabs whose instances a load can make again: each prefab marker (named by its instance
    // id) under its prefab id. A marker added twice is kept once.
    void AddPrefab(SaveKit3ObjectId marker, std::int64_t prefabId);
    // The first live marker of the prefab id, in the order added; 0 when there is none.
    SaveKit3ObjectId GetPrefab(std::int64_t prefabId) const;
    SaveKit3LocalReferences* GetReferenceSet(std::int64_t setId) const;
    std::int64_t GetReferenceSetId(const SaveKit3LocalReferences& set) const;

    // Adds the other manager's pairs; an id this manager maps to another live object raises kArgument
    // (and nothing of the other is added).
    void Merge(const SaveKit3References& other);

    // A new id in [0, 2^63 - 2] from 8 random bytes: |v mod (2^63 - 1)| of the bytes as a
    // little-endian signed integer v. Never -1.
    static std::int64_t NewRefId();
    static std::int64_t RefIdFromBytes(const std::uint8_t (&bytes)[8]);

private:
    // The pairs in insertion order, and two indexes over them (rebuilt after a removal or a
    // replaced pair): each id's object, and each object's first id.
    void Reindex();
    IdMap m_IdMap;
    std::unordered_map<std::int64_t, SaveKit3ObjectId> m_ObjectById;
    std::unordered_map<SaveKit3ObjectId, std::int64_t> m_IdByObject;
    std::vector<SaveKit3LocalReferences*> m_ReferenceSets;
    std::vector<std::pair<std::int64_t, SaveKit3ObjectId>> m_Prefabs;
};

class SaveKit3LocalReferences
{
public:
    SaveKit3LocalReferences() : m_SetId(SaveKit3References::NewRefId()) {}
    explicit SaveKit3LocalReferences(std::int64_t setId) : m_SetId(setId) {}

    std::int64_t SetId() const { return m_SetId; }
    std::int64_t Get(SaveKit3ObjectId object) const;
    std::int64_t GetOrAdd(SaveKit3ObjectId object);
    // Each local id mapped to the current manager's id of the same object (added there when it has
    // none); empty without a current manager.
    std::vector<std::pair<std::int64_t, std::int64_t>> GetReferences() const;
    // Registers with the current manager each object whose local id `mapping` knows, under the
    // mapped id.
    void ApplyReferences(const std::vector<std::pair<std::int64_t, std::int64_t>>& mapping) const;
    // The set's start: its live objects join the current manager.
    void Start() const;

private:
    std::int64_t m_SetId;
    SaveKit3TwoWayMap<SaveKit3ObjectId, std::int64_t, SaveKit3ObjectEqual> m_LocalRefs;
};
