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
// listed and written in sorted order. One owner thread.

#include "Game/Save/Json/SaveKit3.h"
#include "Runtime/Utilities/HashTable.h"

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
            Encode(key, SaveKit3TypeRegistry::GetOrCreate<T>(), &value);
            return true;
        });
    }

    template <typename T>
    bool Load(const std::string& key, T& value) const
    {
        return savekit3_detail::Guard(false, [&] {
            const Entry& entry = Find(key);
            T read{};
            Decode(entry, SaveKit3TypeRegistry::GetOrCreate<T>(), &read);
            value = std::move(read);
            return true;
        });
    }

    template <typename T>
    T LoadOr(const std::string& key, const T& defaultValue) const
    {
        if (!m_Cache.contains(key))
            return defaultValue;
        T value = defaultValue;
        return Load(key, value) ? value : defaultValue;
    }

    std::vector<std::string> GetKeys() const;
    bool KeyExists(const std::string& key) const { return m_Cache.contains(key); }
    void DeleteKey(const std::string& key);
    void Clear();
    // The byte length of every stored value together.
    std::size_t Size() const { return m_LiveBytes; }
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
    // A stored entry; its value's bytes live in the file's arena.
    struct Entry
    {
        const SaveKit3Type* type = nullptr;
        std::string storedTypeName; // when no serializer has the stored name
        std::size_t offset = 0;
        std::size_t length = 0;
        const std::string& TypeName() const { return type != nullptr ? type->TypeName() : storedTypeName; }
    };

    void Fill(SaveKit3Reader& reader);
    const Entry& Find(const std::string& key) const;
    // `key` is taken (moved from when the entry is new).
    void Put(std::string&& key, const SaveKit3Type* type, std::string storedTypeName, std::string_view bytes);
    std::string_view BytesOf(const Entry& entry) const { return std::string_view(m_Arena).substr(entry.offset, entry.length); }
    void Encode(const std::string& key, const SaveKit3Type& type, const void* value);
    void Decode(const Entry& entry, const SaveKit3Type& type, void* target) const;
    void CompactIfWasteful();
    SaveKit3Settings PlainCopy() const;
    // The entries in key order.
    using Cache = HashTable<std::string, Entry>;
    std::vector<const Cache::Slot*> Sorted() const;

    SaveKit3Settings m_Settings;
    // Open addressing: a fill adds no node per entry.
    Cache m_Cache;
    std::string m_Arena;
    std::size_t m_LiveBytes = 0;
    bool m_SyncWithFile;
};
