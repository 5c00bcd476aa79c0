/*
 * Builds the text of a save token by token in the target stream's byte buffer and commits it at
 * the end. Create accepts only the JSON format, opens the stream and constructs the writer, which
 * reserves room and opens the file object. WriteKey then frames each entry and lets the type's
 * serializer call back into the token methods, which all end in Put or PutString.
 * m_IsFirstProperty decides the commas between properties, and m_ReplacedKeys tells MergeFrom
 * which old entries to leave behind. New keys must therefore be written before Save, which merges,
 * closes the text and commits, in that order.
 */
#include "Game/Save/Json/SaveKit3Writer.h"

#include "ScriptingRuntime/Decimal.h"

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3Reader.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Game/Save/Json/SaveKit3Text.h"

#include "ScriptingRuntime/Base64.h"

#include <algorithm>
#include <charconv>

std::unique_ptr<SaveKit3Writer> SaveKit3Writer::Create(const SaveKit3Settings& settings,
                                                       bool writeHeaderAndFooter, bool mergeOtherKeys,
                                                       bool append)
{
    if (settings.format != SaveKit3Format::kJson)
        return nullptr;
    std::unique_ptr<SaveKit3Stream> stream = SaveKit3Stream::CreateStream(
        settings, append ? SaveKit3StreamMode::kAppend : SaveKit3StreamMode::kWrite);
    if (stream == nullptr)
        return nullptr;
    std::unique_ptr<SaveKit3Writer> writer =
        Create(std::move(stream), settings, writeHeaderAndFooter, mergeOtherKeys);
    // Set after construction because the constructors take no append flag; only Save reads it, to
    // skip the merge and the commit.
    if (writer != nullptr)
        writer->m_Append = append;
    return writer;
}

std::unique_ptr<SaveKit3Writer> SaveKit3Writer::Create(const std::string& path,
                                                       const SaveKit3Settings& settings)
{
    // Header, merging and no append come from the default arguments. The temporary settings need
    // to live only for this call, as the writer keeps a clone.
    return Create(SaveKit3Settings(path, &settings));
}

std::unique_ptr<SaveKit3Writer> SaveKit3Writer::Create(std::unique_ptr<SaveKit3Stream> stream,
                                                       const SaveKit3Settings& settings, bool writeHeaderAndFooter,
                                                       bool mergeOtherKeys)
{
    // The format is tested here too, since this overload can be called directly. The stream is
    // taken by value, so it is destroyed when the answer is null.
    if (settings.format != SaveKit3Format::kJson || stream == nullptr)
        return nullptr;
    return std::make_unique<SaveKit3JsonWriter>(std::move(stream), settings, writeHeaderAndFooter, mergeOtherKeys);
}

namespace
{
// The size of the last text a writer of this thread saved.
std::size_t& LastSavedSize()
{
    // One value per thread, so Save can store it and a constructor can read it without a lock. It
    // stays 0 until the thread's first save.
    thread_local std::size_t size = 0;
    return size;
}
} // namespace

std::size_t SaveKit3OutputReserve(std::size_t lastSavedSize)
{
    // Testing the limit first also keeps the addition below from overflowing for huge sizes.
    if (lastSavedSize >= kSaveKit3MaxOutputReserve)
        return kSaveKit3MaxOutputReserve;
    // A last size of 800 gives 800 + 100 = 900 bytes; 15 MiB would give 16.875 MiB and is cut to
    // 16 MiB.
    return std::min(lastSavedSize + lastSavedSize / 8, kSaveKit3MaxOutputReserve);
}

SaveKit3Writer::SaveKit3Writer(std::unique_ptr<SaveKit3Stream> stream, const SaveKit3Settings& settings,
                               bool writeHeaderAndFooter, bool mergeOtherKeys)
    : m_Settings(settings.Clone()), m_WriteHeaderAndFooter(writeHeaderAndFooter), m_MergeOtherKeys(mergeOtherKeys),
      m_Stream(std::move(stream))
{
    // WriteKey hands this mode to the serializer, so it has to be the caller's own.
    m_Settings.referenceMode = settings.referenceMode;
}

SaveKit3Writer::~SaveKit3Writer() = default;

void SaveKit3Writer::WriteKey(const std::string& key, const SaveKit3Type& type, const void* value)
{
    StartWriteProperty(key);
    StartWriteObject();
    StartWriteProperty(kSaveKit3TypePropertyName);
    // The explicit string_view selects the text overload; a plain const char* would convert to
    // bool and write true.
    WritePrimitive(std::string_view(type.TypeName()));
    StartWriteProperty(kSaveKit3ValuePropertyName);
    // The mode is passed explicitly because the overload without it uses the member reference
    // mode, not the top-level one.
    WriteTyped(type, value, m_Settings.referenceMode);
    EndWriteObject();
    // Without the mark, a merging Save would copy the target's old entry for this key as well.
    MarkReplaced(key);
}

bool SaveKit3Writer::MarkReplaced(const std::string& key)
{
    auto [it, added] = m_ReplacedKeys.insert(key);
    if (it == m_ReplacedKeys.end())
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "The save writer cannot record more keys.");
    return added;
}

// Does not mark the key: MergeFrom has already done so. Any other caller that replaces a stored
// entry has to mark it through MarkKeyForDeletion, or the merge copies the old one too.
void SaveKit3Writer::WriteRawEntry(const std::string& key, std::string_view typeName, std::string_view bytes)
{
    StartWriteProperty(key);
    StartWriteObject();
    StartWriteProperty(kSaveKit3TypePropertyName);
    WritePrimitive(typeName);
    WriteRawProperty(kSaveKit3ValuePropertyName, bytes);
    EndWriteObject();
}

void SaveKit3Writer::WriteStoredEntry(const std::string& key, std::string_view text)
{
    WriteRawProperty(key, text);
}

void SaveKit3Writer::WriteTypeName(const SaveKit3Type& type)
{
    StartWriteProperty(kSaveKit3TypePropertyName);
    WritePrimitive(std::string_view(type.TypeName()));
    EndWriteProperty();
}

void SaveKit3Writer::WriteRef(SaveKit3ObjectId object)
{
    SaveKit3References* manager = SaveKit3References::Current();
    if (manager == nullptr || !SaveKit3ObjectIsAlive(object))
        return;
    std::int64_t id = manager->GetId(object);
    // An object met for the first time is registered here, so later references to it find the same
    // id.
    if (id == kSaveKit3NoRefId)
        id = manager->Add(object);
    StartWriteProperty(kSaveKit3RefPropertyName);
    WritePrimitive(id);
    EndWriteProperty();
}

void SaveKit3Writer::WritePropertyByRef(std::string_view name, SaveKit3ObjectId object)
{
    StartWriteProperty(name);
    if (!SaveKit3ObjectIsAlive(object))
    {
        WriteNull();
        return;
    }
    StartWriteObject();
    WriteRef(object);
    EndWriteObject();
    EndWriteProperty();
}

void SaveKit3Writer::MergeFrom(SaveKit3Reader& reader)
{
    std::string key;
    SaveKit3StoredEntry entry;
    while (reader.NextStoredEntry(key, entry))
    {
        // Marking doubles as the duplicate test. With b already written and a, b, a stored, the
        // first a is copied, b is skipped, and the second a is skipped because the first one
        // marked it.
        if (!MarkReplaced(key))
            continue;
        if (!entry.readable)
        {
            WriteStoredEntry(key, entry.text);
            continue;
        }
        // The stored type name is kept as it was, also when no registered type has it.
        WriteRawEntry(key,
                      entry.type != nullptr ? std::string_view(entry.type->TypeName())
                                            : std::string_view(entry.storedTypeName),
                      entry.value);
    }
}

// The merge runs before EndWriteFile so that the old entries land inside the closing brace, and it
// reads the target while that still holds the previous save. CommitBackup comes after the stream's
// Dispose, which stores the temporary copy it puts in place. When no reader can be created, there
// is nothing to merge and the save goes on.
void SaveKit3Writer::Save(bool mergeOtherKeys)
{
    if (mergeOtherKeys && !m_Append)
    {
        if (std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(m_Settings))
            MergeFrom(*reader);
    }
    EndWriteFile();
    Dispose();
    // Recorded for the next writer on this thread, which sizes its buffer from it.
    LastSavedSize() = m_Stream->Bytes().size();
    m_Stream->Dispose();
    // Appended bytes went straight to the target; there is no copy to put in its place.
    if (!m_Append)
        SaveKit3Stream::CommitBackup(m_Settings);
}

SaveKit3JsonWriter::SaveKit3JsonWriter(std::unique_ptr<SaveKit3Stream> stream, const SaveKit3Settings& settings,
                                       bool writeHeaderAndFooter, bool mergeOtherKeys)
    : SaveKit3Writer(std::move(stream), settings, writeHeaderAndFooter, mergeOtherKeys)
{
    std::vector<std::uint8_t>& out = m_Stream->Bytes();
    const std::size_t reserve = SaveKit3OutputReserve(LastSavedSize());
    // A buffer that already holds bytes is left as it is.
    if (out.empty() && out.capacity() < reserve)
        out.reserve(reserve);
    // Called here and not in the base constructor, where the JSON override cannot be reached yet.
    StartWriteFile();
}

// Both Put overloads refuse to write after Dispose, so no token can slip in behind the finished
// text.
void SaveKit3JsonWriter::Put(char c)
{
    if (m_Closed)
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The save writer is closed.");
    m_Stream->Bytes().push_back(static_cast<std::uint8_t>(c));
}

void SaveKit3JsonWriter::Put(std::string_view text)
{
    if (m_Closed)
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The save writer is closed.");
    m_Stream->Bytes().insert(m_Stream->Bytes().end(), text.begin(), text.end());
}

void SaveKit3JsonWriter::WriteNull()
{
    Put("null");
}

void SaveKit3JsonWriter::StartWriteFile()
{
    if (m_WriteHeaderAndFooter)
        Put('{');
}

void SaveKit3JsonWriter::EndWriteFile()
{
    if (m_WriteHeaderAndFooter)
        Put('}');
}

void SaveKit3JsonWriter::StartWriteObject()
{
    Put('{');
    m_IsFirstProperty = true;
}

// One flag is enough for any nesting depth. Clearing it here matters for an empty object: in
// {"a":{},"b":1} the inner brace sets it, and "b" would lose its comma if it stayed set.
void SaveKit3JsonWriter::EndWriteObject()
{
    Put('}');
    m_IsFirstProperty = false;
}

void SaveKit3JsonWriter::StartWriteProperty(std::string_view name)
{
    if (m_IsFirstProperty)
        m_IsFirstProperty = false;
    else
        Put(',');
    PutString(name);
    Put(':');
}

// Items and dictionary keys are separated by index, not by m_IsFirstProperty, because an object
// written as an item changes that flag. Callers must count from 0.
void SaveKit3JsonWriter::StartWriteCollectionItem(std::size_t index)
{
    if (index != 0)
        Put(',');
}

void SaveKit3JsonWriter::StartWriteDictionaryKey(std::size_t index)
{
    if (index != 0)
        Put(',');
}

// The bytes are neither escaped nor checked, so they must already form a complete JSON value.
void SaveKit3JsonWriter::WriteRawProperty(std::string_view name, std::string_view bytes)
{
    StartWriteProperty(name);
    Put(bytes);
}

namespace
{
// The result points into the caller's buffer and is valid only as long as that is. The longest
// 64-bit integer text takes 20 characters, such as -9223372036854775808, so 32 always suffice and
// the error code needs no test.
template <typename T>
std::string_view Decimal(char (&buffer)[32], T value)
{
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
}
} // namespace

void SaveKit3JsonWriter::WritePrimitive(std::int32_t value)
{
    char buffer[32];
    Put(Decimal(buffer, value));
}

void SaveKit3JsonWriter::WritePrimitive(std::uint32_t value)
{
    char buffer[32];
    Put(Decimal(buffer, value));
}

void SaveKit3JsonWriter::WritePrimitive(std::int64_t value)
{
    char buffer[32];
    Put(Decimal(buffer, value));
}

void SaveKit3JsonWriter::WritePrimitive(std::uint64_t value)
{
    char buffer[32];
    Put(Decimal(buffer, value));
}

void SaveKit3JsonWriter::WritePrimitive(float value)
{
    Put(SaveKit3FormatFloat(value));
}

void SaveKit3JsonWriter::WritePrimitive(double value)
{
    Put(SaveKit3FormatDouble(value));
}

void SaveKit3JsonWriter::WritePrimitive(const scripting::Decimal& value)
{
    if (!value.IsValid())
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A decimal with invalid flags cannot be saved.");
    Put(scripting::DecimalToText(value));
}

void SaveKit3JsonWriter::WritePrimitive(bool value)
{
    Put(value ? kSaveKit3TrueWord : kSaveKit3FalseWord);
}

void SaveKit3JsonWriter::WritePrimitive(char16_t value)
{
    char16_t units[1] = {value};
    // One UTF-16 unit in this range is half of a pair and has no UTF-8 form. U+00E9 passes and is
    // stored as the bytes C3 A9 in quotes.
    if (value >= 0xD800 && value <= 0xDFFF)
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A lone surrogate cannot be saved as a character.");
    PutString(SaveKit3EncodeUtf8(std::u16string_view(units, 1)));
}

void SaveKit3JsonWriter::WritePrimitive(std::string_view text)
{
    PutString(text);
}

void SaveKit3JsonWriter::WritePrimitive(const std::vector<std::uint8_t>& bytes)
{
    // Base64 text is quoted like any other, so a slash in it is stored as \/.
    PutString(scripting::Base64Encode(bytes.data(), bytes.size()));
}

namespace
{
// True for ASCII text with nothing to escape: stored as it is.
bool IsPlainAscii(std::string_view text)
{
    for (char c : text)
    {
        // Where char is signed, a byte such as 0xC3 would be negative and miss the 0x80 test
        // without this cast.
        unsigned char b = static_cast<unsigned char>(c);
        // The printable characters here must match those escaped in PutString; one missing here
        // would be stored unescaped by the fast path.
        if (b >= 0x80 || b < 0x20 || b == '"' || b == '\\' || b == '/')
            return false;
    }
    return true;
}
} // namespace

void SaveKit3JsonWriter::PutString(std::string_view utf8)
{
    // Plain text, the empty text included, is copied in one insert and skips the UTF-8 check,
    // since ASCII is valid UTF-8.
    if (IsPlainAscii(utf8))
    {
        if (m_Closed)
            SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The save writer is closed.");
        std::vector<std::uint8_t>& out = m_Stream->Bytes();
        out.push_back('"');
        out.insert(out.end(), utf8.begin(), utf8.end());
        out.push_back('"');
        return;
    }
    if (!SaveKit3IsValidUtf8(utf8))
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A text to be saved is not valid UTF-8.");
    std::vector<std::uint8_t>& out = m_Stream->Bytes();
    if (m_Closed)
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The save writer is closed.");
    out.push_back('"');
    // Unescaped bytes are copied in runs. For a/b, the slash at index 1 flushes a, writes \/ and
    // moves runStart to 2; the final flush adds b.
    std::size_t runStart = 0;
    auto flush = [&](std::size_t end) {
        out.insert(out.end(), utf8.begin() + static_cast<std::ptrdiff_t>(runStart),
                   utf8.begin() + static_cast<std::ptrdiff_t>(end));
    };
    for (std::size_t i = 0; i < utf8.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        const char* escape = nullptr;
        switch (c)
        {
            case '\b': escape = "\\b"; break;
            case '\t': escape = "\\t"; break;
            case '\n': escape = "\\n"; break;
            case '\f': escape = "\\f"; break;
            case '\r': escape = "\\r"; break;
            case '"': escape = "\\\""; break;
            case '\\': escape = "\\\\"; break;
            case '/': escape = "\\/"; break;
            default: break;
        }
        // U+201C and U+201D (E2 80 9C, E2 80 9D) are read as quotes, so they are escaped too.
        bool typographic = c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(utf8[i + 2]) == 0x9C ||
                            static_cast<unsigned char>(utf8[i + 2]) == 0x9D);
        if (escape == nullptr && !typographic)
            continue;
        flush(i);
        if (escape != nullptr)
        {
            out.insert(out.end(), escape, escape + 2);
            runStart = i + 1;
        }
        else
        {
            // Only the backslash is written now. Leaving runStart at i makes the next flush copy
            // the quote's three bytes behind it.
            out.push_back('\\');
            runStart = i;
        }
    }
    // Copies what follows the last escape, or the whole text when nothing was escaped.
    flush(utf8.size());
    out.push_back('"');
}
