/*
 * Writes tagged entries into the stream of one storage and moves the result to its target on Save.
 * An entry goes out as BeginEntry, the value's record, then EndEntry, which goes back to fill in
 * the length left open near the start; BeginBlock and EndBlock do the same for blocks. m_Binary
 * and the raw writes share one stream position, so a step back has to return to the end. Dispose
 * calls no Store, so saving has to come first.
 */
#include "Game/Save/Binary/SaveKit2Writer.h"

#include "Game/Save/Binary/SaveKit2Ciphers.h"
#include "Game/Save/Binary/SaveKit2Reader.h"

#include <climits>

namespace
{
// A null storage is turned into an exception here because the constructor dereferences the result
// at once.
std::unique_ptr<SaveKit2Storage> OpenForWriting(const SaveKit2Settings& settings)
{
    std::unique_ptr<SaveKit2Storage> storage = SaveKit2Storage::Create(settings, SaveKit2StorageMode::kWrite);
    if (!storage)
        SaveKit2Raise(SaveKit2ErrorKind::kNotSupported,
                      "No storage for the location " + std::to_string(static_cast<int>(settings.location)) +
                          ".");
    return storage;
}
} // namespace

void SaveKit2LogUnsupported(const char* typeName)
{
    SaveKit2LogError(std::string("the type ") + typeName + " is not supported by the binary save format");
}

SaveKit2Writer::SaveKit2Writer(const SaveKit2Settings& settings)
    : m_Settings(settings), m_Storage(OpenForWriting(settings)), m_Binary(m_Storage->Stream())
{
}

SaveKit2Writer::~SaveKit2Writer()
{
    Dispose();
}

// Also runs from the destructor, where an escaping exception would end the program, so a
// SaveKit2Exception from Close stops here.
void SaveKit2Writer::Dispose()
{
    if (!m_Storage)
        return;
    try
    {
        m_Storage->Close();
    }
    catch (const SaveKit2Exception&)
    {
        // Nothing was stored; the owner already reports the failure that got it here.
    }
}

std::unique_ptr<SaveKit2Writer> SaveKit2Writer::Open(const SaveKit2Settings& settings)
{
    return std::make_unique<SaveKit2Writer>(settings);
}

std::unique_ptr<SaveKit2Writer> SaveKit2Writer::Open(const std::string& identifier)
{
    return Open(SaveKit2Settings(identifier));
}

std::unique_ptr<SaveKit2Writer> SaveKit2Writer::Open(const std::string& identifier,
                                                     const SaveKit2Settings& settings)
{
    return Open(settings.CopyAndReparse(identifier));
}

void SaveKit2Writer::WriteRaw(const std::vector<std::uint8_t>& bytes)
{
    WriteRaw(bytes.data(), bytes.size());
}

void SaveKit2Writer::WriteRaw(const std::uint8_t* bytes, std::size_t count)
{
    if (bytes == nullptr || count == 0)
        return;
    m_Storage->Stream().Write(bytes, count);
}

// Returns the position of the length field, which EndBlock needs; the 1 written there is a
// placeholder.
std::int32_t SaveKit2Writer::BeginBlock()
{
    std::int64_t position = m_Storage->Stream().Position();
    if (position > INT_MAX)
        SaveKit2Raise(SaveKit2ErrorKind::kOverflow, "A block cannot start past 2 GiB.");
    m_Binary.WriteInt32(1);
    return static_cast<std::int32_t>(position);
}

void SaveKit2Writer::EndBlock(std::int32_t position)
{
    SaveKit2Stream& stream = m_Storage->Stream();
    std::int64_t end = stream.Position();
    stream.Seek(position);
    // The length counts its own 4 bytes: a field at 100 with 12 bytes after it ends at 116 and
    // stores 16.
    m_Binary.WriteInt32(static_cast<std::int32_t>(end - position));
    stream.Seek(end);
}

void SaveKit2Writer::WriteCount(std::size_t count)
{
    if (count > static_cast<std::size_t>(INT_MAX))
        SaveKit2Raise(SaveKit2ErrorKind::kArgument,
                      "A collection of more than 2^31 - 1 elements cannot be stored.");
    m_Binary.WriteInt32(static_cast<std::int32_t>(count));
}

// On false nothing was written, and the caller must skip both the record and EndEntry. Entries
// cannot nest, since m_LengthField remembers one open entry.
bool SaveKit2Writer::BeginEntry(const std::string& tag, SaveKit2CollectionCode code,
                                const SaveKit2Type* valueHandler, const SaveKit2Type* keyHandler)
{
    if (valueHandler == nullptr)
    {
        SaveKit2LogError("the value of the tag '" + tag +
                         "' has a type the binary save format does not support");
        return false;
    }
    m_Binary.WriteByte(kSaveKit2EntryMarker);
    m_Binary.WriteString(tag);
    m_LengthField = m_Storage->Stream().Position();
    m_Binary.WriteInt32(0);
    if (m_Settings.encrypt)
        m_Binary.WriteByte(m_Settings.encryptionType != SaveKit2EncryptionType::kAes ? kSaveKit2XorMarker
                                                                                     : kSaveKit2AesMarker);
    if (code != SaveKit2CollectionCode::kNone)
        m_Binary.WriteByte(static_cast<std::uint8_t>(code));
    m_Binary.WriteByte(kSaveKit2TypeMarker);
    m_Binary.WriteInt32(valueHandler->Hash());
    if (keyHandler != nullptr)
        m_Binary.WriteInt32(keyHandler->Hash());
    return true;
}

void SaveKit2Writer::EndEntry()
{
    SaveKit2Stream& stream = m_Storage->Stream();
    std::int64_t end = stream.Position();
    // Unlike a block's, this length leaves out its own 4 bytes: with the field at 10 and the end
    // at 23 it is 9, made up of the type marker (1), the hash (4) and an int32 value (4).
    std::int64_t length = end - m_LengthField - 4;
    if (length > INT_MAX)
        SaveKit2Raise(SaveKit2ErrorKind::kOverflow, "An entry longer than 2 GiB cannot be stored.");
    stream.Seek(m_LengthField);
    m_Binary.WriteInt32(static_cast<std::int32_t>(length));
    stream.Seek(end);
    m_LengthField = 0;
}

void SaveKit2Writer::WriteEncrypted(const std::vector<std::uint8_t>& plain)
{
    std::vector<std::uint8_t> cipher = SaveKit2EncryptPayload(plain, m_Settings);
    WriteCount(cipher.size());
    m_Binary.WriteBytes(cipher.data(), cipher.size());
}

std::vector<std::uint8_t> SaveKit2Writer::Bytes()
{
    SaveKit2Stream& stream = m_Storage->Stream();
    if (auto* memory = dynamic_cast<SaveKit2MemoryStream*>(&stream))
        return memory->Bytes();
    // ReadAll may move the stream, so the position is put back for the writes that follow.
    std::int64_t position = stream.Position();
    std::vector<std::uint8_t> bytes = m_Storage->ReadAll();
    stream.Seek(position);
    return bytes;
}

// With merge, entries already in the target are copied behind the ones written here, m_Written
// naming the tags to leave out. The reader is destroyed before Store replaces the target. A memory
// storage reports Exists as false and merges nothing; SaveMerged takes the old bytes as an
// argument instead.
bool SaveKit2Writer::Save(bool merge)
{
    if (merge && m_Storage->Exists())
    {
        SaveKit2Reader reader(m_Settings);
        if (reader.Length() > 0)
            reader.CopyEntriesExcept(m_Written, *this);
    }
    return m_Storage->Store();
}

bool SaveKit2Writer::SaveMerged(const std::vector<std::uint8_t>& bytes)
{
    if (!bytes.empty())
    {
        SaveKit2Reader reader(bytes, m_Settings);
        reader.CopyEntriesExcept(m_Written, *this);
    }
    return m_Storage->Store();
}

bool SaveKit2Writer::Rename(const std::string& newTag)
{
    return Rename(m_Settings.Tag(), newTag);
}

// The reader opens the stored data under this writer's settings and gets the writer as its
// destination, so the writer must still be open.
bool SaveKit2Writer::Rename(const std::string& oldTag, const std::string& newTag)
{
    SaveKit2Reader reader(m_Settings);
    return reader.RenameTag(oldTag, newTag, *this);
}
