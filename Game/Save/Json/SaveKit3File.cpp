/*
 * Keeps the values of a save as their stored text in one shared string, the arena, with a hash
 * table from key to type, offset and length. Fills and saves go through `Put`, which appends bytes
 * and never edits them in place, so replaced and deleted values stay behind as dead bytes until a
 * compaction. Values become objects only when one is loaded. Writing back copies the stored text
 * without decoding it. Views and entry pointers into this storage hold only until the next change.
 */
#include "Game/Save/Json/SaveKit3File.h"

#include "Game/Save/Json/SaveKit3Stream.h"
#include "Game/Save/Json/SaveKit3Text.h"

#include <algorithm>

using savekit3_detail::Guard;

namespace
{
// The arena is rebuilt when replaced and deleted values take more than this over the live ones.
constexpr std::size_t kArenaSlack = 4096;
// A number entry with its type header takes about this many bytes of a save text.
constexpr std::size_t kTypicalEntryBytes = 48;
} // namespace

std::unique_ptr<SaveKit3File> SaveKit3File::Open(const SaveKit3Settings& settings, bool syncWithFile)
{
    return Guard(std::unique_ptr<SaveKit3File>(), [&] {
        // The constructor is private, so `std::make_unique` could not call it.
        std::unique_ptr<SaveKit3File> file(new SaveKit3File(settings, syncWithFile));
        if (syncWithFile)
        {
            // The flag is set on a clone, so neither the caller's settings nor the file's own copy
            // changes.
            SaveKit3Settings all = settings.Clone();
            all.loadAllEntries = true;
            if (std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(all))
                file->Fill(*reader);
        }
        return file;
    });
}

std::unique_ptr<SaveKit3File> SaveKit3File::FromBytes(const std::vector<std::uint8_t>& bytes,
                                                      const SaveKit3Settings& settings)
{
    // The false flag makes a later `Sync` merge into the target instead of replacing it.
    std::unique_ptr<SaveKit3File> file(new SaveKit3File(settings, false));
    if (!file->LoadFromBytes(bytes))
        return nullptr;
    return file;
}

bool SaveKit3File::LoadFromBytes(const std::vector<std::uint8_t>& bytes)
{
    return Guard(false, [&] {
        SaveKit3Settings all = m_Settings.Clone();
        all.loadAllEntries = true;
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(bytes, all);
        if (reader == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kNotSupported, "The save bytes cannot be read in this format.");
        // Read everything before changing the cache, so a damaged text changes nothing.
        SaveKit3File staging(m_Settings, false);
        staging.m_Arena.reserve(bytes.size());
        // Room for the entries the text holds at a typical entry's size, so filling seldom rehashes.
        staging.m_Cache.reserve(bytes.size() / kTypicalEntryBytes + 1);
        staging.Fill(*reader);
        if (m_Cache.empty())
        {
            // With no live entries the tables can be swapped instead of copied. Dead bytes left in
            // the old arena go to `staging` and are freed with it.
            m_Cache.swap(staging.m_Cache);
            m_Arena.swap(staging.m_Arena);
            m_LiveBytes = staging.m_LiveBytes;
            return true;
        }
        for (auto& slot : staging.m_Cache)
            Put(std::string(slot.first), slot.second.type, std::move(slot.second.storedTypeName),
                staging.BytesOf(slot.second));
        return true;
    });
}

// The reader's view is copied into the arena by `Put` before the next entry is read. The stored
// type name is kept only when no serializer was found, since otherwise the type supplies it.
void SaveKit3File::Fill(SaveKit3Reader& reader)
{
    std::string key;
    const SaveKit3Type* type = nullptr;
    std::string storedTypeName;
    std::string_view bytes;
    while (reader.NextRawEntry(key, type, storedTypeName, bytes))
        Put(std::move(key), type, type == nullptr ? storedTypeName : std::string(), bytes);
}

void SaveKit3File::Put(std::string&& key, const SaveKit3Type* type, std::string storedTypeName,
                       std::string_view bytes)
{
    Entry entry;
    entry.type = type;
    entry.storedTypeName = std::move(storedTypeName);
    entry.offset = m_Arena.size();
    entry.length = bytes.size();
    m_Arena.append(bytes);
    m_LiveBytes += bytes.size();
    auto [it, added] = m_Cache.insert(std::move(key), std::move(entry));
    if (it == m_Cache.end())
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "The cached save file cannot hold more keys.");
    // Only a replacement can call for compaction: a new key adds the same number of bytes to the
    // arena and to the live count. Replacing 10 bytes with 4 grows the arena by 4 and lowers the
    // live count by 6.
    if (!added)
    {
        m_LiveBytes -= it->second.length;
        it->second = std::move(entry);
        CompactIfWasteful();
    }
}

void SaveKit3File::DeleteKey(const std::string& key)
{
    auto it = m_Cache.find(key);
    if (it == m_Cache.end())
        return;
    // The length must be read before `erase` ends the entry. The bytes themselves stay in the
    // arena for now.
    m_LiveBytes -= it->second.length;
    m_Cache.erase(it);
    CompactIfWasteful();
}

void SaveKit3File::Clear()
{
    m_Cache.clear();
    m_Arena.clear();
    m_LiveBytes = 0;
}

// With 1000 live bytes the limit is 2 * 1000 + 4096 = 6096, so an arena of 6097 bytes is rebuilt.
// The fixed part keeps small files from being rebuilt on nearly every edit.
void SaveKit3File::CompactIfWasteful()
{
    if (m_Arena.size() <= 2 * m_LiveBytes + kArenaSlack)
        return;
    std::string arena;
    arena.reserve(m_LiveBytes);
    for (auto& slot : m_Cache)
    {
        Entry& entry = slot.second;
        std::size_t offset = arena.size();
        arena.append(BytesOf(entry));
        // Set only after the copy, because `BytesOf` still needs the old offset into the old
        // arena. The arenas are swapped once every entry has moved.
        entry.offset = offset;
    }
    m_Arena.swap(arena);
}

// Raises on a missing key, so callers run it inside `Guard`. The reference points into the cache
// and must not be kept across a change to it.
const SaveKit3File::Entry& SaveKit3File::Find(const std::string& key) const
{
    auto it = m_Cache.find(key);
    if (it == m_Cache.end())
        SaveKit3Raise(SaveKit3ErrorKind::kKeyNotFound, "The key '" + key + "' is not in the cached save file.");
    return it->second;
}

// Cached values are held as plain text in memory whatever the target uses. `Sync` passes its
// settings to the writer unchanged instead of using this copy.
SaveKit3Settings SaveKit3File::PlainCopy() const
{
    SaveKit3Settings plain = m_Settings.Clone();
    plain.encryptionType = SaveKit3EncryptionType::kNone;
    plain.location = SaveKit3Location::kMemory;
    return plain;
}

// The value is written in full before the cache is touched, so a serializer that raises leaves the
// key's earlier entry as it was. `Put` copies the bytes while the writer that holds them is still
// alive.
void SaveKit3File::Encode(const std::string& key, const SaveKit3Type& type, const void* value)
{
    std::unique_ptr<SaveKit3Writer> writer =
        SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), PlainCopy(), false, false);
    writer->WriteTyped(type, value);
    writer->Dispose();
    const std::vector<std::uint8_t>& bytes = writer->Stream().Bytes();
    Put(std::string(key), &type, std::string(),
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void SaveKit3File::Decode(const Entry& entry, const SaveKit3Type& type, void* target) const
{
    // Types are compared by address, with no conversion: a value stored as one type is refused for
    // another, even a similar one. An entry without a serializer skips the check, and the
    // requested type tries to parse its text.
    if (entry.type != nullptr && entry.type != &type)
        SaveKit3Raise(SaveKit3ErrorKind::kInvalidCast,
                      "The value is stored as " + entry.TypeName() + " and cannot be read as " + type.TypeName() + ".");
    std::string_view bytes = BytesOf(entry);
    std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(
        std::make_unique<SaveKit3Stream>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), PlainCopy(), false);
    type.ReadAny(*reader, target);
}

// The hash table has no useful order, so pointers to its slots are sorted instead of copying
// entries. Keys compare as plain strings: "item10" comes before "item2".
std::vector<const SaveKit3File::Cache::Slot*> SaveKit3File::Sorted() const
{
    std::vector<const Cache::Slot*> entries;
    entries.reserve(m_Cache.size());
    for (const auto& entry : m_Cache)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    return entries;
}

std::vector<std::string> SaveKit3File::GetKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_Cache.size());
    for (const auto* entry : Sorted())
        keys.push_back(entry->first);
    return keys;
}

const SaveKit3Type* SaveKit3File::GetKeyType(const std::string& key) const
{
    return Guard(static_cast<const SaveKit3Type*>(nullptr), [&] { return Find(key).type; });
}

std::vector<std::uint8_t> SaveKit3File::GetBytes() const
{
    using Bytes = std::vector<std::uint8_t>;
    if (m_Cache.empty())
        return {};
    return Guard(Bytes(), [&] {
        std::unique_ptr<SaveKit3Writer> writer =
            SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), PlainCopy(), true, false);
        // An estimate to limit regrowth, not a bound: 10 entries with 500 live bytes reserve 1140.
        writer->Stream().Bytes().reserve(m_LiveBytes + 64 * m_Cache.size());
        for (const auto* entry : Sorted())
            writer->WriteRawEntry(entry->first, entry->second.TypeName(), BytesOf(entry->second));
        writer->Save(false);
        // Moving is fine in this const method because the buffer belongs to the local writer, not
        // to the cache.
        return Bytes(std::move(writer->Stream().Bytes()));
    });
}

std::string SaveKit3File::LoadRawString() const
{
    std::vector<std::uint8_t> bytes = GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

// Whether the target is replaced or merged depends on how this file was made, not on the settings
// passed here. A file opened from one target and synced to another therefore replaces all of the
// other's content.
bool SaveKit3File::Sync(const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        // Nothing to write into a merge; a whole-target file that was emptied writes `{}` over an
        // existing target, so deleted keys stay deleted.
        if (m_Cache.empty() && (!m_SyncWithFile || !SaveKit3::FileExists(settings)))
            return true;
        std::unique_ptr<SaveKit3Writer> writer = SaveKit3Writer::Create(settings, true, !m_SyncWithFile);
        if (writer == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kNotSupported, "The save target cannot be written in this format.");
        for (const auto* entry : Sorted())
        {
            writer->WriteRawEntry(entry->first, entry->second.TypeName(), BytesOf(entry->second));
            // Marks the key so that a merge does not also carry over the target's old value.
            // Merging b and c into a target holding a and b gives b, c, then a.
            writer->MarkKeyForDeletion(entry->first);
        }
        writer->Save(!m_SyncWithFile);
        return true;
    });
}
