/*
 * Walks a target entry by entry, finds tags, decodes headers and hands payloads to the type
 * handlers. `m_Record` is the cursor: NextTag continues from its nextTagPosition, not from where
 * the stream stands, so a payload read may leave the stream anywhere. A typical read is FindTag,
 * then ReadHeader or CheckHeader with the stream at the entry's data, then the payload. The
 * copying methods move raw entry bytes to a writer without decoding or decrypting them.
 */
#include "Game/Save/Binary/SaveKit2Reader.h"

#include "Game/Save/Binary/SaveKit2Ciphers.h"
#include "Game/Save/Binary/SaveKit2Writer.h"

#include <algorithm>
#include <climits>

namespace
{
// Raises instead of returning null, because the constructor goes on to take the stream from the
// result.
std::unique_ptr<SaveKit2Storage> OpenForReading(const SaveKit2Settings& settings)
{
    std::unique_ptr<SaveKit2Storage> storage = SaveKit2Storage::Create(settings, SaveKit2StorageMode::kRead);
    if (!storage)
        SaveKit2Raise(SaveKit2ErrorKind::kNotSupported,
                      "No storage for the location " + std::to_string(static_cast<int>(settings.location)) +
                          ".");
    return storage;
}

// The phrases carry their article so that they fit into "holds ..., not ..." messages. ReadHeader
// lets codes up to 100 through, so 87 to 100 end in the last line.
const char* CodeName(SaveKit2CollectionCode code)
{
    switch (code)
    {
        case SaveKit2CollectionCode::kNone:
            return "a single value";
        case SaveKit2CollectionCode::kArray:
            return "an array";
        case SaveKit2CollectionCode::kDictionary:
            return "a dictionary";
        case SaveKit2CollectionCode::kList:
            return "a list";
        case SaveKit2CollectionCode::kHashSet:
            return "a hash set";
        case SaveKit2CollectionCode::kQueue:
            return "a queue";
        case SaveKit2CollectionCode::kStack:
            return "a stack";
    }
    return "an unknown collection";
}

// Key bytes come from stored data, so an unknown one counts as a damaged target and raises;
// callers can use the reference without a null test.
const SaveKit2Type& HandlerForKey(std::uint8_t key)
{
    const SaveKit2Type* handler = SaveKit2Type::TypeForKey(key);
    if (handler == nullptr)
        SaveKit2RaiseFormat("the header names the key byte " + std::to_string(key) +
                            ", which no handler has");
    return *handler;
}
} // namespace

// The shared empty value lets a missing tag return a reference too. A missing tag and a tag stored
// with an empty any look alike to the caller.
const std::any& SaveKit2Data::Get(const std::string& tag) const
{
    static const std::any kEmpty;
    auto found = m_Values.find(tag);
    return found == m_Values.end() ? kEmpty : found->second;
}

std::vector<std::string> SaveKit2Data::Tags() const
{
    std::vector<std::string> tags;
    for (const auto& entry : m_Values)
        tags.push_back(entry.first);
    return tags;
}

SaveKit2Reader::SaveKit2Reader(const SaveKit2Settings& settings)
    : m_Settings(settings), m_Storage(OpenForReading(settings)), m_Binary(m_Storage->Stream())
{
    // Looks the path up without creating an entry, so FindTag has an index only if one was made
    // for this path before. The pointer is borrowed from SaveKit2FileCache, and the entry must not
    // be removed or replaced while this reader uses it.
    if (!settings.path.fullPath.empty())
        m_CachedFile = SaveKit2FileCache::Get(settings.path.fullPath);
}

// Takes over the bytes and does not consult the file cache, even if the settings carry a path,
// since cached positions describe the file and not this buffer.
SaveKit2Reader::SaveKit2Reader(std::vector<std::uint8_t> bytes, const SaveKit2Settings& settings)
    : m_Settings(settings), m_Storage(SaveKit2Storage::CreateOver(std::move(bytes))),
      m_Binary(m_Storage->Stream())
{
}

SaveKit2Reader::~SaveKit2Reader()
{
    Dispose();
}

// Must not let a SaveKit2Exception out, because the destructor calls it and an exception leaving a
// destructor ends the program. `m_Storage` is kept, so an explicit Dispose followed by destruction
// closes it twice.
void SaveKit2Reader::Dispose()
{
    if (!m_Storage)
        return;
    try
    {
        m_Storage->Close();
    }
    catch (const SaveKit2Exception&)
    {
        // A read-only stream has nothing to lose on close.
    }
}

std::unique_ptr<SaveKit2Reader> SaveKit2Reader::Open(const SaveKit2Settings& settings)
{
    return std::make_unique<SaveKit2Reader>(settings);
}

std::unique_ptr<SaveKit2Reader> SaveKit2Reader::Open(const std::string& identifier)
{
    return Open(SaveKit2Settings(identifier));
}

std::unique_ptr<SaveKit2Reader> SaveKit2Reader::Open(const std::string& identifier,
                                                     const SaveKit2Settings& settings)
{
    return Open(settings.CopyAndReparse(identifier));
}

std::unique_ptr<SaveKit2Reader> SaveKit2Reader::Open(std::vector<std::uint8_t> bytes,
                                                     const SaveKit2Settings& settings)
{
    return std::make_unique<SaveKit2Reader>(std::move(bytes), settings);
}

// ---- walking ----

void SaveKit2Reader::Reset()
{
    m_Storage->Stream().Seek(0);
    // Clearing the record matters as much as the seek: NextTag starts from nextTagPosition, which
    // is now 0.
    m_Record = SaveKit2TagRecord::Null();
}

// Moves the cursor to the next entry and leaves the stream at its data, where ReadHeader begins.
// For an entry at offset 0 with the tag "hp", the marker takes 1 byte, the tag 3 and the length 4,
// so dataPosition is 8; with a stored length of 10 the next entry starts at 18.
bool SaveKit2Reader::NextTag()
{
    SaveKit2Stream& stream = m_Storage->Stream();
    std::int64_t length = stream.Length();
    if (m_Record.nextTagPosition >= length)
        return false;
    stream.Seek(m_Record.nextTagPosition);
    m_Record.tagPosition = m_Record.nextTagPosition;
    std::uint8_t marker = m_Binary.ReadByte();
    if (marker == 0)
        return false;
    if (marker != kSaveKit2EntryMarker)
        SaveKit2RaiseFormat("the byte " + std::to_string(marker) + " at offset " +
                            std::to_string(m_Record.tagPosition) + " does not start an entry");
    m_Record.tag = m_Binary.ReadString();
    std::int32_t entryLength = m_Binary.ReadInt32();
    std::int64_t data = stream.Position();
    // A length of at least 1 makes the walk move forward each time, and the upper limit keeps
    // nextTagPosition within the target. Comparing against `length - data` avoids adding an
    // unchecked number to a position.
    if (entryLength < 1 || entryLength > length - data)
        SaveKit2RaiseFormat("the entry '" + m_Record.tag + "' has the length " + std::to_string(entryLength) +
                            ", but " + std::to_string(length - data) + " bytes follow it");
    m_Record.dataPosition = data;
    m_Record.nextTagPosition = data + entryLength;
    m_Record.isNull = false;
    return true;
}

void SaveKit2Reader::SkipEntry()
{
    m_Storage->Stream().Seek(m_Record.nextTagPosition);
}

// On success the stream stands at the entry's data and `m_Record` describes it, whichever way the
// tag was found. A missing tag is not logged here; callers decide whether it is an error.
bool SaveKit2Reader::FindTag(const std::string& tag)
{
    std::int64_t length = Length();
    if (length <= 0)
        return false;
    if (m_CachedFile != nullptr)
    {
        SaveKit2TagRecord record = m_CachedFile->Get(tag);
        // The checks only ask whether the cached range fits the target; the bytes there are not
        // compared with the tag. This relies on stores dropping the path's records. An entry's
        // data cannot start at 0, because a marker, tag and length come before it.
        if (!record.isNull && record.dataPosition > 0 && record.nextTagPosition <= length &&
            record.dataPosition < record.nextTagPosition)
        {
            m_Record = record;
            m_Storage->Stream().Seek(record.dataPosition);
            return true;
        }
    }
    Reset();
    while (NextTag())
        if (m_Record.tag == tag)
            return true;
    return false;
}

bool SaveKit2Reader::TagExists(const std::string& tag)
{
    bool found = FindTag(tag);
    // Rewinds so that the question leaves no trace and the next walk starts at the first entry.
    Reset();
    return found;
}

// Consumes bytes up to and including the type information, leaving the stream at the payload.
// Types come as a marker with full hashes or as single key bytes. For a dictionary, the bytes 82,
// 2, 1 mean value type System.Int32 and key type System.String, since the value type is stored
// first. A single value has no collection code, so kNone stays in place.
DI2Header SaveKit2Reader::ReadHeader()
{
    SaveKit2CollectionCode collection = SaveKit2CollectionCode::kNone;
    std::int32_t keyType = 0;
    std::int32_t valueType = 0;
    std::int32_t firstHash = 0;
    SaveKit2Settings settings;
    // The hash that ends the header: a dictionary's key type (its value type came first), else the value
    // type.
    auto closeWith = [&](std::int32_t hash)
    {
        if (collection == SaveKit2CollectionCode::kDictionary)
        {
            keyType = hash;
            valueType = firstHash;
        }
        else
            valueType = hash;
    };
    for (;;)
    {
        std::uint8_t byte = m_Binary.ReadByte();
        if (byte == kSaveKit2Terminator)
            continue;
        if (byte == kSaveKit2XorMarker || byte == kSaveKit2AesMarker)
        {
            settings.encrypt = true;
            settings.encryptionType =
                byte == kSaveKit2XorMarker ? SaveKit2EncryptionType::kXor : SaveKit2EncryptionType::kAes;
            continue;
        }
        if (byte == kSaveKit2TypeMarker)
        {
            closeWith(m_Binary.ReadInt32());
            break;
        }
        // The other markers all lie above 100 and key bytes end at 80, so a collection code cannot
        // be taken for either.
        if (byte >= 81 && byte <= 100)
        {
            collection = static_cast<SaveKit2CollectionCode>(byte);
            if (collection != SaveKit2CollectionCode::kDictionary)
                continue;
            std::uint8_t next = m_Binary.ReadByte();
            if (next == kSaveKit2TypeMarker)
            {
                // The order of the two reads is fixed by the format: value hash, then key hash.
                valueType = m_Binary.ReadInt32();
                keyType = m_Binary.ReadInt32();
                break;
            }
            // A short value type is held back until the loop reads the key type, which may be
            // another key byte or a marker with a full hash.
            firstHash = HandlerForKey(next).Hash();
            continue;
        }
        if (byte <= 80)
        {
            closeWith(HandlerForKey(byte).Hash());
            break;
        }
        SaveKit2RaiseFormat("the header byte " + std::to_string(byte) + " has no meaning");
    }
    return DI2Header(collection, keyType, valueType, std::move(settings));
}

void SaveKit2Reader::LogMissingTag(const std::string& tag) const
{
    SaveKit2LogError("the tag '" + tag + "' is not in '" + m_Settings.path.Loggable() + "'");
}

// Finds the tag and compares its header with what the caller wants to read. It logs mismatches and
// returns false instead of raising, and on true the stream stands at the payload. `readWith` is
// written only when the object handler has to take over, so the caller must set it to a default
// first.
bool SaveKit2Reader::CheckHeader(SaveKit2CollectionCode code, const SaveKit2Type* valueHandler,
                                 const SaveKit2Type* keyHandler, const std::string& tag,
                                 const SaveKit2Type** readWith)
{
    if (!FindTag(tag))
    {
        LogMissingTag(tag);
        return false;
    }
    DI2Header header = ReadHeader();
    bool matches = true;
    if (valueHandler == nullptr)
        SaveKit2LogError("the tag '" + tag + "' is read as a type the binary save format does not support");
    if (header.collectionType != code)
    {
        if (code == SaveKit2CollectionCode::kNone)
            SaveKit2LogError("the tag '" + tag + "' holds " + CodeName(header.collectionType) +
                             ", not a single value");
        else
            SaveKit2LogError("the tag '" + tag + "' holds " + CodeName(header.collectionType) + ", not " +
                             CodeName(code));
        matches = false;
    }
    if (keyHandler != nullptr && keyHandler->Hash() != header.keyType)
    {
        SaveKit2LogError("the keys of the tag '" + tag + "' are not of the type " + keyHandler->TypeText());
        matches = false;
    }
    if (valueHandler != nullptr && header.valueType != valueHandler->Hash())
    {
        // A single value the object handler stored names its own type inside: the typed read goes
        // through the object handler and checks what comes out.
        const SaveKit2Type* object = SaveKit2Type::TypeFor<std::any>();
        // The switch to the object handler is allowed only while nothing else has mismatched and
        // the caller passed a place for it.
        if (readWith != nullptr && matches && object != nullptr && header.valueType == object->Hash())
            *readWith = object;
        else
        {
            SaveKit2LogError("the tag '" + tag + "' does not hold values of the type " +
                             valueHandler->TypeText() + "; it is not read");
            matches = false;
        }
    }
    if (!matches)
        return false;
    // ReadArray and ReadList decide by `m_Settings.encrypt`, so an entry marked as encrypted has
    // to turn it on before they run.
    if (header.settings.encrypt)
        m_Settings.encrypt = true;
    return true;
}

// Unlike ReadObject with a tag, this logs a missing tag.
std::any SaveKit2Reader::ReadStoredObject(const std::string& tag)
{
    if (!FindTag(tag))
    {
        LogMissingTag(tag);
        return std::any();
    }
    return ReadObjectAt(ReadHeader());
}

// `bytesEach` is the least number of bytes one element can take. A count of 3 at 2 bytes each
// needs 6, so it raises with 5 left. Rejecting it here keeps a damaged count from causing a huge
// allocation in the caller.
std::int32_t SaveKit2Reader::ReadCount(std::size_t bytesEach)
{
    std::int32_t count = m_Binary.ReadInt32();
    if (count < 0)
        SaveKit2RaiseFormat("a count of " + std::to_string(count));
    // The product is formed in 64 bits, so a large count cannot wrap around and pass the test.
    if (static_cast<std::uint64_t>(count) * bytesEach > static_cast<std::uint64_t>(m_Binary.Remaining()))
        SaveKit2RaiseFormat("a count of " + std::to_string(count) + " with " +
                            std::to_string(m_Binary.Remaining()) + " bytes left");
    return count;
}

void SaveKit2Reader::EnterNested()
{
    // Level 64 is still accepted and level 65 raises. The depth goes back to 0 first because the
    // exception skips the LeaveNested calls of the levels already entered.
    if (++m_Depth > kSaveKit2MaxNesting)
    {
        m_Depth = 0;
        SaveKit2RaiseFormat("records nest deeper than " + std::to_string(kSaveKit2MaxNesting) + " levels");
    }
}

std::vector<std::uint8_t> SaveKit2Reader::Decrypt(const std::vector<std::uint8_t>& cipher) const
{
    return SaveKit2DecryptPayload(cipher, m_Settings);
}

// ---- untyped reads ----

std::any SaveKit2Reader::ReadObject(const std::string& tag)
{
    if (Length() <= 0)
        return std::any();
    Reset();
    if (!FindTag(tag))
        return std::any();
    return ReadObject();
}

// Expects the stream at an entry's data, as NextTag and FindTag leave it.
std::any SaveKit2Reader::ReadObject()
{
    return ReadObjectAt(ReadHeader());
}

// Chooses the handler from the stored hashes alone, so the caller needs no knowledge of the type.
// A hash without a handler is logged and gives an empty any. `m_Record` must still describe this
// entry, as its tag goes into the messages.
std::any SaveKit2Reader::ReadObjectAt(const DI2Header& header)
{
    const SaveKit2Type* valueHandler = SaveKit2Type::TypeForHash(header.valueType);
    if (valueHandler == nullptr)
    {
        SaveKit2LogError("the tag '" + m_Record.tag + "' holds values of a type hash no handler has");
        return std::any();
    }
    bool encrypted = header.settings.encrypt;
    switch (header.collectionType)
    {
        case SaveKit2CollectionCode::kNone:
            // WithPayload is told whether the payload is encrypted and passes in the reader to
            // use, so the lambdas read through their argument and not through this object.
            return WithPayload(encrypted, [&](SaveKit2Reader& reader) { return valueHandler->Read(reader); });
        case SaveKit2CollectionCode::kArray:
        case SaveKit2CollectionCode::kList:
        case SaveKit2CollectionCode::kHashSet:
        case SaveKit2CollectionCode::kQueue:
        case SaveKit2CollectionCode::kStack:
            return WithPayload(encrypted, [&](SaveKit2Reader& reader)
                               { return valueHandler->ReadCollection(reader, header.collectionType); });
        case SaveKit2CollectionCode::kDictionary:
        {
            const SaveKit2Type* keyHandler = SaveKit2Type::TypeForHash(header.keyType);
            if (keyHandler == nullptr)
            {
                SaveKit2LogError("the keys of the tag '" + m_Record.tag +
                                 "' are of a type hash no handler has");
                return std::any();
            }
            return WithPayload(encrypted,
                               [&](SaveKit2Reader& reader)
                               {
                                   std::any pairs = reader.ReadDictionary(keyHandler, valueHandler);
                                   return pairs;
                               });
        }
    }
    // Collection codes 87 to 100 pass ReadHeader but match no case, and give an empty any.
    return std::any();
}

// Lets the handler fill an existing value instead of returning a new one. The target stays
// untouched if no handler has the stored hash.
void SaveKit2Reader::ReadInto(std::any& target)
{
    DI2Header header = ReadHeader();
    const SaveKit2Type* handler = SaveKit2Type::TypeForHash(header.valueType);
    if (handler == nullptr)
    {
        SaveKit2LogError("the tag '" + m_Record.tag + "' holds values of a type hash no handler has");
        return;
    }
    WithPayload(header.settings.encrypt, [&](SaveKit2Reader& reader) { handler->Fill(reader, target); });
}

void SaveKit2Reader::ReadInto(const std::string& tag, std::any& target)
{
    if (Length() <= 0)
        return;
    Reset();
    if (FindTag(tag))
        ReadInto(target);
}

// Reads only the payload, so the header must have been consumed before, as CheckHeader does.
// ReadList has the same precondition.
std::any SaveKit2Reader::ReadArray(const SaveKit2Type* handler)
{
    if (handler == nullptr)
        return std::any();
    return WithPayload(m_Settings.encrypt,
                       [&](SaveKit2Reader& reader) { return handler->ReadArrayOfRank(reader); });
}

std::any SaveKit2Reader::ReadList(const SaveKit2Type* handler)
{
    if (handler == nullptr)
        return std::any();
    return WithPayload(m_Settings.encrypt, [&](SaveKit2Reader& reader)
                       { return handler->ReadCollection(reader, SaveKit2CollectionCode::kList); });
}

// Reads straight from this reader without decrypting. For an encrypted entry it has to be called
// on the reader WithPayload provides, as ReadObjectAt does. Pairs are kept in stored order, and a
// repeated key gives a second pair.
std::any SaveKit2Reader::ReadDictionary(const SaveKit2Type* keyHandler, const SaveKit2Type* valueHandler)
{
    if (keyHandler == nullptr || valueHandler == nullptr)
        return std::any();
    // These two bytes are not used, but they have to be consumed to reach the count.
    m_Binary.ReadByte();
    m_Binary.ReadByte();
    // Each pair takes at least one byte for its key and one for its value.
    std::int32_t count = ReadCount(2);
    SaveKit2ObjectDictionary pairs;
    pairs.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Key and value are read in separate statements because C++ does not fix the order in
        // which function arguments are evaluated; as arguments of one call they could be swapped.
        std::any key = keyHandler->Read(*this);
        std::any value = valueHandler->Read(*this);
        pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

// Starts at the current position, not at the beginning of the target. Exactly INT_MAX bytes are
// still accepted.
std::vector<std::uint8_t> SaveKit2Reader::ReadAllBytes()
{
    std::int64_t left = m_Binary.Remaining();
    if (left > INT_MAX)
        SaveKit2Raise(SaveKit2ErrorKind::kOverflow, "The target is longer than 2 GiB.");
    return m_Binary.ReadBytes(static_cast<std::size_t>(left));
}

std::vector<std::uint8_t> SaveKit2Reader::ReadShortBytes()
{
    // The count is a single byte, so the result holds 0 to 255 bytes.
    std::uint8_t count = m_Binary.ReadByte();
    return m_Binary.ReadBytes(count);
}

// ---- walks ----

SaveKit2Data SaveKit2Reader::LoadAll()
{
    SaveKit2Data data;
    if (Length() <= 0)
        return data;
    Reset();
    while (NextTag())
    {
        // Reading the value may disturb the cursor. Restoring the saved record makes NextTag
        // continue at the following entry.
        SaveKit2TagRecord record = m_Record;
        data.Set(record.tag, ReadObject());
        m_Record = record;
    }
    return data;
}

std::vector<std::string> SaveKit2Reader::GetTags()
{
    // Only entry heads are read, so tags are listed even if their types have no handler. A tag
    // stored twice appears twice.
    std::vector<std::string> tags;
    if (Length() <= 0)
        return tags;
    Reset();
    while (NextTag())
        tags.push_back(m_Record.tag);
    return tags;
}

std::map<std::string, DI2Header> SaveKit2Reader::ReadAllHeaders()
{
    std::map<std::string, DI2Header> headers;
    if (Length() <= 0)
        return headers;
    Reset();
    while (NextTag())
    {
        DI2Header header = ReadHeader();
        // emplace leaves an existing header in place and reports false, which turns a repeated tag
        // into an error.
        if (!headers.emplace(m_Record.tag, std::move(header)).second)
            SaveKit2Raise(SaveKit2ErrorKind::kDuplicateKey,
                          "An item with the same key has already been added: '" + m_Record.tag + "'.");
    }
    return headers;
}

// Copies the bytes from `from` up to but not including `to`. `piece` is the buffer size for
// streams that are not in memory: 10 bytes with a piece of 4 go as 4, 4 and 2 if the reads are
// full.
void SaveKit2Reader::CopyRange(std::int64_t from, std::int64_t to, SaveKit2Writer& writer, std::size_t piece)
{
    SaveKit2Stream& stream = m_Storage->Stream();
    stream.Seek(from);
    // A memory stream's bytes are already at hand, so they go out in one write without a buffer.
    // The end is cut to the stream's length here, whereas the loop below raises if data runs out.
    if (auto* memory = dynamic_cast<SaveKit2MemoryStream*>(&stream))
    {
        std::size_t count = static_cast<std::size_t>(std::min(to, memory->Length()) - from);
        writer.WriteRaw(memory->Here(), count);
        memory->Skip(count);
        return;
    }
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(piece, 1));
    for (std::int64_t left = to - from; left > 0;)
    {
        // A read may return fewer bytes than asked for, so progress is counted by `n`.
        std::size_t n =
            stream.Read(buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size())));
        if (n == 0)
            SaveKit2Raise(SaveKit2ErrorKind::kEndOfStream, "Unable to read beyond the end of the stream.");
        writer.WriteRaw(buffer.data(), n);
        left -= static_cast<std::int64_t>(n);
    }
}

// Copies the entries whose tag is not listed, from marker to end, and returns whether at least one
// was left out. Every entry with a listed tag is dropped, repeated ones included. Payloads stay
// encrypted and need no handler.
bool SaveKit2Reader::CopyEntriesExcept(const std::unordered_set<std::string>& tags, SaveKit2Writer& writer)
{
    bool skipped = false;
    if (Length() <= 0)
        return false;
    Reset();
    while (NextTag())
    {
        if (tags.count(m_Record.tag) != 0)
        {
            skipped = true;
            continue;
        }
        CopyRange(m_Record.tagPosition, m_Record.nextTagPosition, writer,
                  static_cast<std::size_t>(std::max<std::int32_t>(m_Settings.bufferSize, 1)));
    }
    return skipped;
}

bool SaveKit2Reader::CopyEntriesExcept(const std::string& tag, SaveKit2Writer& writer)
{
    return CopyEntriesExcept(std::unordered_set<std::string>{tag}, writer);
}

// Writes the whole target again with one tag replaced: the bytes before the entry, a new entry
// head, then the rest. If the tag is not found, nothing is written and the result is false.
bool SaveKit2Reader::RenameTag(const std::string& oldTag, const std::string& newTag, SaveKit2Writer& writer)
{
    if (!FindTag(oldTag))
        return false;
    SaveKit2TagRecord record = m_Record;
    // In temporary-file mode the copy goes through a buffer of the default size; in other modes
    // one buffer may be as large as the target. Both sizes are at least 1, since an empty buffer
    // could never make progress.
    std::size_t piece =
        m_Settings.writeMode == SaveKit2WriteMode::kTemporaryFile
            ? static_cast<std::size_t>(std::max<std::int32_t>(SaveKit2Defaults::bufferSize, 1))
            : static_cast<std::size_t>(std::max<std::int64_t>(Length(), 1));
    CopyRange(0, record.tagPosition, writer, piece);
    // Goes back to the entry's start and reads past the old marker and tag, so that the next int32
    // is the entry's length.
    m_Storage->Stream().Seek(record.tagPosition);
    m_Binary.ReadByte();
    m_Binary.ReadString();
    writer.Binary().WriteByte(kSaveKit2EntryMarker);
    writer.Binary().WriteString(newTag);
    // The length counts only what follows it, so it stays valid for a tag of another size.
    // Renaming "hp" to "mana" makes the entry head 2 bytes longer and leaves this number as it
    // was.
    writer.Binary().WriteInt32(m_Binary.ReadInt32());
    CopyRange(m_Storage->Stream().Position(), Length(), writer, piece);
    return true;
}

// Walks the target once and stores a record per tag, so that later FindTag calls can seek
// directly. The cache entry is created here if the constructor found none.
void SaveKit2Reader::CacheTags()
{
    if (m_CachedFile == nullptr)
        m_CachedFile = &SaveKit2FileCache::GetOrCreate(m_Settings.path.fullPath);
    if (Length() <= 0)
        return;
    Reset();
    while (NextTag())
        m_CachedFile->Set(m_Record.tag, m_Record);
    // The finished walk leaves the cursor at the end, where NextTag would return false at once.
    Reset();
}
