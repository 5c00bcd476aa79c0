#include "Game/Save/Json/SaveKit3File.h"

#include "Game/Save/Json/SaveKit3Stream.h"
#include "Game/Save/Json/SaveKit3Text.h"

using savekit3_detail::Guard;

std::unique_ptr<SaveKit3File> SaveKit3File::Open(const SaveKit3Settings& settings, bool syncWithFile)
{
    return Guard(std::unique_ptr<SaveKit3File>(), [&] {
        std::unique_ptr<SaveKit3File> file(new SaveKit3File(settings, syncWithFile));
        if (syncWithFile)
        {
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
        staging.Fill(*reader);
        for (auto& [key, entry] : staging.m_Cache)
            m_Cache[key] = std::move(entry);
        return true;
    });
}

void SaveKit3File::Fill(SaveKit3Reader& reader)
{
    std::string key;
    VI3Data entry;
    while (reader.NextRawEntry(key, entry))
        m_Cache[key] = entry;
}

const VI3Data& SaveKit3File::Find(const std::string& key) const
{
    auto it = m_Cache.find(key);
    if (it == m_Cache.end())
        SaveKit3Raise(SaveKit3ErrorKind::kKeyNotFound, "The key '" + key + "' is not in the cached save file.");
    return it->second;
}

SaveKit3Settings SaveKit3File::PlainCopy() const
{
    SaveKit3Settings plain = m_Settings.Clone();
    plain.encryptionType = SaveKit3EncryptionType::kNone;
    plain.location = SaveKit3Location::kMemory;
    return plain;
}

VI3Data SaveKit3File::Encode(const SaveKit3Type& type, const void* value) const
{
    std::unique_ptr<SaveKit3Writer> writer =
        SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), PlainCopy(), false, false);
    writer->WriteTyped(type, value);
    writer->Dispose();
    VI3Data entry;
    entry.type = &type;
    entry.typeName = type.TypeName();
    entry.bytes = std::move(writer->Stream().Bytes());
    return entry;
}

void SaveKit3File::Decode(const VI3Data& entry, const SaveKit3Type& type, void* target) const
{
    if (entry.type != nullptr && entry.type != &type)
        SaveKit3Raise(SaveKit3ErrorKind::kInvalidCast,
                      "The value is stored as " + entry.typeName + " and cannot be read as " + type.TypeName() + ".");
    std::unique_ptr<SaveKit3Reader> reader =
        SaveKit3Reader::Create(std::make_unique<SaveKit3Stream>(entry.bytes), PlainCopy(), false);
    type.ReadAny(*reader, target);
}

std::vector<std::string> SaveKit3File::GetKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_Cache.size());
    for (const auto& [key, entry] : m_Cache)
        keys.push_back(key);
    return keys;
}

std::size_t SaveKit3File::Size() const
{
    std::size_t size = 0;
    for (const auto& [key, entry] : m_Cache)
        size += entry.bytes.size();
    return size;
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
        for (const auto& [key, entry] : m_Cache)
            writer->WriteRawEntry(key, entry.typeName, entry.bytes);
        writer->Save(false);
        return Bytes(std::move(writer->Stream().Bytes()));
    });
}

std::string SaveKit3File::LoadRawString() const
{
    std::vector<std::uint8_t> bytes = GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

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
        for (const auto& [key, entry] : m_Cache)
        {
            writer->WriteRawEntry(key, entry.typeName, entry.bytes);
            writer->MarkKeyForDeletion(key);
        }
        writer->Save(!m_SyncWithFile);
        return true;
    });
}
