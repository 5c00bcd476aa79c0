#pragma once

// SaveKit3File: a JSON save file held in memory, a map from key to the key's stored entry (the type
// name and the value's text exactly as stored). Filled from a target or from the bytes of a whole
// save text, edited in memory, and written back in one go by `Sync`, which replaces the target
// through its temporary copy like every save. A file filled from its whole target replaces the
// target's content with exactly its entries (also when none are left: the target then holds `{}`);
// one made from bytes, or without `syncWithFile`, keeps the target's other keys after its own.
//
// The factories return null (after logging the reader's error) when the target or the bytes are not
// a valid save text; the operations log and return their failure values like SaveKit3's. Keys are
// kept sorted. One owner thread.

#include "Game/Save/Json/SaveKit3.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SaveKit3File
{
public:
    // Filled from the target when `syncWithFile` (the default); an absent target gives no keys.
    static std::unique_ptr<SaveKit3File> Open(const SaveKit3Settings& settings, bool syncWithFile = true);
    static std::unique_ptr<SaveKit3File> Open(bool syncWithFile = true)
    {
        return Open(SaveKit3Settings(), syncWithFile);
    }
    // Filled from the bytes of a whole save text (never decrypted).
    static std::unique_ptr<SaveKit3File> FromBytes(const std::vector<std::uint8_t>& bytes,
                                                   const SaveKit3Settings& settings);
    static std::unique_ptr<SaveKit3File> FromBytes(const std::vector<std::uint8_t>& bytes)
    {
        return FromBytes(bytes, SaveKit3Settings());
    }

    template <typename T>
    bool Save(const std::string& key, const T& value)
    {
        return savekit3_detail::Guard(false, [&] {
            const SaveKit3TypeOf<T>& type = SaveKit3TypeRegistry::GetOrCreate<T>();
            m_Cache[key] = Encode(type, &value);
            return true;
        });
    }

    template <typename T>
    bool Load(const std::string& key, T& value) const
    {
        return savekit3_detail::Guard(false, [&] {
            const VI3Data& entry = Find(key);
            T read{};
            Decode(entry, SaveKit3TypeRegistry::GetOrCreate<T>(), &read);
            value = std::move(read);
            return true;
        });
    }

    template <typename T>
    T LoadOr(const std::string& key, const T& defaultValue) const
    {
        if (m_Cache.count(key) == 0)
            return defaultValue;
        T value = defaultValue;
        return Load(key, value) ? value : defaultValue;
    }

    std::vector<std::string> GetKeys() const;
    bool KeyExists(const std::string& key) const { return m_Cache.count(key) != 0; }
    void DeleteKey(const std::string& key) { m_Cache.erase(key); }
    void Clear() { m_Cache.clear(); }
    // The byte length of every stored value together.
    std::size_t Size() const;
    // The entry's serializer; null for a missing key (logged) or a type no serializer has.
    const SaveKit3Type* GetKeyType(const std::string& key) const;
    // The plain text of a whole save file holding the entries; empty when there are none.
    std::vector<std::uint8_t> GetBytes() const;
    std::string LoadRawString() const;
    // Adds the entries of a whole save text (replacing those with the same keys).
    bool LoadFromBytes(const std::vector<std::uint8_t>& bytes);

    bool Sync() { return Sync(m_Settings); }
    bool Sync(const SaveKit3Settings& settings);

    const SaveKit3Settings& Settings() const { return m_Settings; }

private:
    SaveKit3File(const SaveKit3Settings& settings, bool syncWithFile)
        : m_Settings(settings.Clone()), m_SyncWithFile(syncWithFile)
    {
    }
    void Fill(SaveKit3Reader& reader);
    const VI3Data& Find(const std::string& key) const;
    VI3Data Encode(const SaveKit3Type& type, const void* value) const;
    void Decode(const VI3Data& entry, const SaveKit3Type& type, void* target) const;
    SaveKit3Settings PlainCopy() const;

    SaveKit3Settings m_Settings;
    std::map<std::string, VI3Data> m_Cache;
    bool m_SyncWithFile;
};
