/*
 * Reads names, typed values and raw pieces from JSON text that is held whole in memory. The base
 * class builds the number, boolean, character and byte reads on two text primitives, ReadValueText
 * and ReadText; the JSON class supplies them by moving one byte position, m_Position, over m_Text,
 * a view of the stream's bytes. An entry is read in a fixed order: its name, ReadEntryHeader,
 * which stops right before the value, then a typed read or a capture, then ReadEntryEnd. Views
 * that are handed out point into the stream's buffer and are valid only as long as the reader.
 * Malformed text raises kFormat.
 */
#include "Game/Save/Json/SaveKit3Reader.h"

#include "ScriptingRuntime/Decimal.h"

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Game/Save/Json/SaveKit3Text.h"

#include "Game/Save/Json/SaveKit3Writer.h"

#include "ScriptingRuntime/Base64.h"

#include <cstring>
#include <limits>

namespace
{
bool IsWhitespace(char32_t c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

// The typographic quotes U+201C and U+201D count as delimiters just like the plain one, and the
// closing quote need not match the opening one. An unescaped typographic quote inside a text
// therefore ends that text.
bool IsQuote(char32_t c)
{
    return c == u'"' || c == 0x201C || c == 0x201D;
}

// The caller passes its end-of-text marker as end, so a bare value at the very end of the text
// stops as well.
bool IsValueTerminator(char32_t c, char32_t end)
{
    return c == u' ' || c == u'\t' || c == u',' || c == u':' || c == u']' || c == u'}' || c == end;
}

// Expects a real code point and does not check for one, so callers must stop at kEnd before they
// append.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // U+201D takes this branch and gives E2 80 9D: 0x201D >> 12 is 2, the middle six bits are
        // 0 and the low six are 0x1D.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Values past the last Unicode code point, 0x10FFFF, are shown in words, because they cannot be
// encoded as a character.
std::string Show(char32_t c)
{
    if (c > 0x10FFFF)
        return "end of text";
    std::string shown = "'";
    AppendUtf8(shown, c);
    shown += '\'';
    return shown;
}

// Being noreturn, it may stand as the last statement of a function that has to return a value.
[[noreturn]] void RaiseFormat(std::string message)
{
    SaveKit3Raise(SaveKit3ErrorKind::kFormat, std::move(message));
}
} // namespace

// ---- SaveKit3Reader ----

std::unique_ptr<SaveKit3Reader> SaveKit3Reader::Create(const SaveKit3Settings& settings)
{
    // A different format or a target without a stream gives an empty pointer, not an error. Text
    // that is malformed at its start does raise, from the reader's constructor.
    if (settings.format != SaveKit3Format::kJson)
        return nullptr;
    std::unique_ptr<SaveKit3Stream> stream = SaveKit3Stream::CreateStream(settings, SaveKit3StreamMode::kRead);
    if (stream == nullptr)
        return nullptr;
    return Create(std::move(stream), settings, true);
}

std::unique_ptr<SaveKit3Reader> SaveKit3Reader::Create(const std::vector<std::uint8_t>& bytes,
                                                       const SaveKit3Settings& settings)
{
    if (settings.format != SaveKit3Format::kJson)
        return nullptr;
    return Create(std::make_unique<SaveKit3Stream>(bytes), settings, true);
}

std::unique_ptr<SaveKit3Reader> SaveKit3Reader::Create(std::unique_ptr<SaveKit3Stream> stream,
                                                       const SaveKit3Settings& settings, bool readHeaderAndFooter)
{
    if (settings.format != SaveKit3Format::kJson || stream == nullptr)
        return nullptr;
    return std::make_unique<SaveKit3JsonReader>(std::move(stream), settings, readHeaderAndFooter);
}

SaveKit3Reader::~SaveKit3Reader() = default;

// The limit bounds recursion on hostile or damaged input, which could otherwise exhaust the stack.
void SaveKit3Reader::EnterNested()
{
    if (++m_Depth > kSaveKit3MaxNesting)
    {
        // The count is taken back before raising, so a refused level leaves m_Depth as it was.
        --m_Depth;
        RaiseFormat("The stored value is nested deeper than " + std::to_string(kSaveKit3MaxNesting) + " levels.");
    }
}

void SaveKit3Reader::RaiseKeyNotFound(const std::string& key) const
{
    SaveKit3Raise(SaveKit3ErrorKind::kKeyNotFound,
                  "The key '" + key + "' was not found in the save target '" + m_Settings.path + "'.");
}

// Reads one whole entry after its name. A null stored type means that the entry names no type or
// one the registry does not know; the value is then read as the requested type without a check.
// Types are compared by address, so a known type has to be the very object that was asked for.
void SaveKit3Reader::ReadEntryValue(const SaveKit3Type& type, void* target, bool elementWise)
{
    const SaveKit3Type* stored = ReadEntryHeader(false);
    if (stored != nullptr && stored != &type)
        SaveKit3Raise(SaveKit3ErrorKind::kInvalidCast, "The value is stored as " + stored->TypeName() +
                                                           " and cannot be read as " + type.TypeName() + ".");
    if (elementWise)
        type.ReadElementsAny(*this, target);
    else
        type.ReadAny(*this, target);
    ReadEntryEnd();
}

std::optional<std::string> SaveKit3Reader::ReadPropertyName()
{
    // A name put here is handed out once, in place of the next name in the text, and the text
    // position does not move.
    if (overridePropertiesName.has_value())
    {
        std::optional<std::string> name = std::move(overridePropertiesName);
        // A moved-from optional still reports a value, so without the reset the same name, now
        // emptied, would be returned again on each call.
        overridePropertiesName.reset();
        return name;
    }
    return NextPropertyName();
}

// The bytes are a view into the reader's text, copied only by the overload below. When the type is
// known, storedTypeName stays empty; when it is not, it holds the stored name, so the entry can be
// kept without being understood.
bool SaveKit3Reader::NextRawEntry(std::string& key, const SaveKit3Type*& type, std::string& storedTypeName,
                                  std::string_view& bytes)
{
    std::optional<std::string> name = NextPropertyName();
    if (!name.has_value())
        return false;
    key = std::move(*name);
    storedTypeName.clear();
    type = ReadEntryHeader(false, &storedTypeName);
    // An entry that names no type at all is labelled as a root object, so a null type always comes
    // with a name.
    if (type == nullptr && storedTypeName.empty())
        storedTypeName = kSaveKit3RootObjectTypeName;
    bytes = CaptureElementView();
    ReadEntryEnd();
    return true;
}

bool SaveKit3Reader::NextRawEntry(std::string& key, VI3Data& entry)
{
    std::string_view bytes;
    if (!NextRawEntry(key, entry.type, entry.storedTypeName, bytes))
        return false;
    entry.bytes.assign(bytes.begin(), bytes.end());
    return true;
}

// The position moves past the element in both cases; skip only saves the copy.
std::optional<std::vector<std::uint8_t>> SaveKit3Reader::CaptureElement(bool skip)
{
    std::string_view bytes = CaptureElementView();
    if (skip)
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Consumes the names and values of the current object and stops in front of its closing brace,
// which is not taken.
std::vector<std::string> SaveKit3Reader::PropertyNames()
{
    std::vector<std::string> names;
    while (std::optional<std::string> name = ReadPropertyName())
    {
        names.push_back(std::move(*name));
        SkipValue();
    }
    return names;
}

namespace
{
// Turns an empty value, as in "a":, followed by a comma, into kFormat, so the number parsers never
// see an empty text.
std::string RequireValueText(SaveKit3Reader& reader)
{
    std::optional<std::string> text = reader.ReadValueText();
    if (!text.has_value())
        RaiseFormat("A number or word was expected, but the value is empty.");
    return *text;
}

// Parses at 64 bits first and then checks T's range, so a number that is too large is told apart
// from one that is malformed. For a 32-bit signed read, 3000000000 parses but exceeds 2147483647
// and raises kOverflow, while "12x" raises kFormat.
template <typename T>
T CheckedInteger(SaveKit3Reader& reader, const char* typeName)
{
    std::string text = RequireValueText(reader);
    bool overflow = false;
    if constexpr (std::is_signed_v<T>)
    {
        std::optional<std::int64_t> value = SaveKit3ParseInt64(text, overflow);
        // For a 64-bit T this comparison is never true; there the overflow flag set by the parser
        // does the work.
        if (value.has_value() && (*value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()))
            overflow = true;
        if (!overflow && value.has_value())
            return static_cast<T>(*value);
    }
    else
    {
        std::optional<std::uint64_t> value = SaveKit3ParseUInt64(text, overflow);
        if (value.has_value() && *value > std::numeric_limits<T>::max())
            overflow = true;
        if (!overflow && value.has_value())
            return static_cast<T>(*value);
    }
    if (overflow)
        SaveKit3Raise(SaveKit3ErrorKind::kOverflow, "The value '" + text + "' is out of range for " + typeName + ".");
    RaiseFormat("The value '" + text + "' is not a valid " + typeName + ".");
}
} // namespace

std::int32_t SaveKit3Reader::ReadInt32()
{
    return CheckedInteger<std::int32_t>(*this, "32-bit integer");
}

std::uint32_t SaveKit3Reader::ReadUInt32()
{
    return CheckedInteger<std::uint32_t>(*this, "unsigned 32-bit integer");
}

std::int64_t SaveKit3Reader::ReadInt64()
{
    return CheckedInteger<std::int64_t>(*this, "64-bit integer");
}

std::uint64_t SaveKit3Reader::ReadUInt64()
{
    return CheckedInteger<std::uint64_t>(*this, "unsigned 64-bit integer");
}

float SaveKit3Reader::ReadFloat()
{
    std::string text = RequireValueText(*this);
    std::optional<float> value = SaveKit3ParseFloat(text);
    if (!value.has_value())
        RaiseFormat("The value '" + text + "' is not a valid number.");
    return *value;
}

double SaveKit3Reader::ReadDouble()
{
    std::string text = RequireValueText(*this);
    std::optional<double> value = SaveKit3ParseDouble(text);
    if (!value.has_value())
        RaiseFormat("The value '" + text + "' is not a valid number.");
    return *value;
}

scripting::Decimal SaveKit3Reader::ReadDecimal()
{
    std::string text = RequireValueText(*this);
    scripting::Decimal value{};
    switch (scripting::DecimalParseText(std::string_view(text), value))
    {
        case scripting::NumberParseResult::kOk:
            return value;
        case scripting::NumberParseResult::kOverflow:
            SaveKit3Raise(SaveKit3ErrorKind::kOverflow, "The value '" + text + "' is out of a decimal's range.");
        default:
            RaiseFormat("The value '" + text + "' is not a valid decimal number.");
    }
}

bool SaveKit3Reader::ReadBool()
{
    std::string text = RequireValueText(*this);
    std::string lower = text;
    // Only A to Z are folded, independent of locale, so "True" and "TRUE" are accepted. The error
    // below shows the text as it was stored.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (lower == kSaveKit3TrueWord)
        return true;
    if (lower == kSaveKit3FalseWord)
        return false;
    RaiseFormat("The value '" + text + "' is not a valid boolean.");
}

char16_t SaveKit3Reader::ReadChar()
{
    std::optional<std::string> text = ReadText();
    std::u16string units = text.has_value() ? SaveKit3Utf16(*text) : std::u16string();
    // Counts UTF-16 units, not code points. A null or empty text has none, and a character beyond
    // U+FFFF, such as U+1F600, takes two, so all of these are refused.
    if (units.size() != 1)
        RaiseFormat("A character must be stored as a text of exactly one character.");
    return units[0];
}

std::vector<std::uint8_t> SaveKit3Reader::ReadBytes()
{
    std::optional<std::string> text = ReadText();
    if (!text.has_value())
        return {};
    std::vector<unsigned char> bytes;
    // Base64 text is plain ASCII, so widening it byte by byte is enough. A byte above 0x7F becomes
    // a unit outside the Base64 alphabet.
    std::u16string wide(text->begin(), text->end());
    if (scripting::Base64Decode(wide, bytes) != scripting::Base64Result::kOk)
        RaiseFormat("The stored bytes are not valid Base64 text.");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// ---- SaveKit3JsonReader ----

SaveKit3JsonReader::SaveKit3JsonReader(std::unique_ptr<SaveKit3Stream> stream, const SaveKit3Settings& settings,
                                       bool readHeaderAndFooter)
    : SaveKit3Reader(settings), m_Stream(std::move(stream))
{
    // A view, not a copy: m_Stream has to stay alive and its bytes unchanged for as long as the
    // reader is used.
    m_Text = std::string_view(reinterpret_cast<const char*>(m_Stream->Bytes().data()), m_Stream->Bytes().size());
    // The byte order mark is cut from the view itself, so position 0 is already past it and Rewind
    // does not meet it again.
    if (m_Text.size() >= 3 && m_Text.substr(0, 3) == "\xEF\xBB\xBF")
        m_Text.remove_prefix(3);
    // A wrong password passes the padding check about once in 256 tries and decrypts to noise: what
    // an encrypted file decrypts to that is no text is reported as the failed decryption it is.
    if (!SaveKit3IsValidUtf8(m_Text))
        RaiseFormat(settings.encryptionType == SaveKit3EncryptionType::kAes
                        ? "The encrypted data could not be decrypted: the password is wrong or the data is damaged."
                        : "The save data is not valid UTF-8 text.");
    // Without the header the position stays at the first character, white space included.
    if (readHeaderAndFooter)
        ReadOpeningBrace();
}

SaveKit3JsonReader::~SaveKit3JsonReader() = default;

// Makes no bounds checks. It relies on the UTF-8 check in the constructor and on position being at
// the first byte of a character. E2 80 9D decodes as 2 << 12, 0 << 6 and 0x1D, which is U+201D
// with a length of 3.
char32_t SaveKit3JsonReader::Decode(std::size_t position, std::size_t* length) const
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(m_Text.data()) + position;
    std::uint32_t c = p[0];
    std::size_t n = 1;
    if (c >= 0xF0)
        c = ((c & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu), n = 4;
    else if (c >= 0xE0)
        c = ((c & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu), n = 3;
    else if (c >= 0xC0)
        c = ((c & 0x1F) << 6) | (p[1] & 0x3Fu), n = 2;
    if (length != nullptr)
        *length = n;
    return c;
}

// At the end it returns kEnd without moving, so several calls in a row, as in the checks for null,
// cannot run past the text.
char32_t SaveKit3JsonReader::Take()
{
    if (m_Position >= m_Text.size())
        return kEnd;
    std::size_t length = 1;
    char32_t c = static_cast<std::uint8_t>(m_Text[m_Position]) < 0x80 ? static_cast<std::uint8_t>(m_Text[m_Position])
                                                                      : Decode(m_Position, &length);
    m_Position += length;
    return c;
}

void SaveKit3JsonReader::SkipWhitespace()
{
    // Testing single bytes is enough: the bytes of a multi-byte UTF-8 character are all 0x80 or
    // above and never match white space.
    while (m_Position < m_Text.size() && IsWhitespace(static_cast<std::uint8_t>(m_Text[m_Position])))
        ++m_Position;
}

char32_t SaveKit3JsonReader::PeekSkippingWhitespace()
{
    SkipWhitespace();
    return Peek();
}

// Skips on both sides, so the position ends up at the next token. That suits punctuation but not
// an opening quote, after which spaces belong to the text.
char32_t SaveKit3JsonReader::ReadSkippingWhitespace()
{
    SkipWhitespace();
    char32_t c = Take();
    SkipWhitespace();
    return c;
}

void SaveKit3JsonReader::ReadOpeningBrace()
{
    char32_t c = ReadSkippingWhitespace();
    if (c != u'{')
        RaiseFormat("The save data must begin with '{', but begins with " + Show(c) + ".");
}

void SaveKit3JsonReader::Rewind()
{
    // An empty text has no opening brace to read, so the position is left alone.
    if (m_Text.empty())
        return;
    m_Position = 0;
    ReadOpeningBrace();
}

void SaveKit3JsonReader::ReadExpected(char16_t expected)
{
    char32_t c = ReadSkippingWhitespace();
    if (c == expected)
        return;
    if (c == kEnd)
        RaiseFormat("Expected " + Show(expected) + ", but the save data ended.");
    RaiseFormat("Expected " + Show(expected) + ", but found " + Show(c) + ".");
}

// True means that null was read and there is nothing to enter; false means that the expected
// character was taken and its content follows.
bool SaveKit3JsonReader::ReadExpectedOrNull(char16_t expected)
{
    SkipWhitespace();
    char32_t c = Take();
    if (c == u'n')
    {
        // The declarators are evaluated from left to right, so the three characters are taken in
        // text order.
        char32_t u = Take(), l1 = Take(), l2 = Take();
        if (u == u'u' && l1 == u'l' && l2 == u'l')
        {
            SkipWhitespace();
            return true;
        }
        RaiseFormat("Expected " + Show(expected) + " or null, but found a word that is not null.");
    }
    SkipWhitespace();
    if (c == expected)
        return false;
    if (c == kEnd)
        RaiseFormat("Expected " + Show(expected) + ", but the save data ended.");
    RaiseFormat("Expected " + Show(expected) + " or null, but found " + Show(c) + ".");
}

std::optional<std::string> SaveKit3JsonReader::NextPropertyName()
{
    std::string storage;
    std::string_view name;
    if (!NextPropertyNameView(name, storage))
        return std::nullopt;
    // The view points into storage only when the name had to be decoded, and that string can then
    // be returned without another copy.
    if (name.data() == storage.data())
        return storage;
    return std::string(name);
}

// Returns false at a closing brace or bracket and leaves it for the caller. A comma before the
// name is taken here, which is how the separator between two properties gets consumed. The name
// points either into the text or into storage, so storage must live, unchanged, as long as the
// name is used.
bool SaveKit3JsonReader::NextPropertyNameView(std::string_view& name, std::string& storage)
{
    char32_t c = PeekSkippingWhitespace();
    if (c == u'}' || c == u']')
        return false;
    if (c == u',')
    {
        Take();
        c = PeekSkippingWhitespace();
    }
    if (!IsQuote(c))
        RaiseFormat("A property name was expected, but found " + Show(c) + ".");
    // A failed plain read has skipped white space at most, so ReadText can start again at the same
    // quote.
    if (!ReadPlainText(name))
    {
        std::optional<std::string> text = ReadText();
        if (!text.has_value())
            RaiseFormat("A property name cannot be null.");
        storage = std::move(*text);
        name = storage;
    }
    ReadExpected(u':');
    return true;
}

// Keeps the last two types found, so entries that alternate between two types need no registry
// search. Names that are not found are not remembered and are searched for each time.
const SaveKit3Type* SaveKit3JsonReader::FindStoredType(std::string_view name)
{
    // A changed generation means that the registry has changed, so the remembered pointers are
    // dropped before any of them is dereferenced.
    if (m_RecentGeneration != SaveKit3TypeRegistry::Generation())
    {
        m_RecentTypes[0] = m_RecentTypes[1] = nullptr;
        m_RecentGeneration = SaveKit3TypeRegistry::Generation();
    }
    for (const SaveKit3Type* recent : m_RecentTypes)
        if (recent != nullptr && recent->TypeName() == name)
            return recent;
    const SaveKit3Type* type = SaveKit3TypeRegistry::FindByName(name);
    if (type != nullptr)
    {
        m_RecentTypes[1] = m_RecentTypes[0];
        m_RecentTypes[0] = type;
    }
    return type;
}

// Takes the opening brace, an optional type member and the name of the value member, and stops at
// the value. The order is fixed: the type may only come first, and any other member raises.
// storedTypeName is written only when no type is returned, so callers clear it beforehand. With
// ignoreType the registry is not asked, and the result is null.
const SaveKit3Type* SaveKit3JsonReader::ReadEntryHeader(bool ignoreType, std::string* storedTypeName)
{
    if (ReadObjectStart())
        RaiseFormat("A saved entry cannot be null.");
    // The two member names are looked at in place; only a name with escapes is copied.
    std::string storage;
    std::string_view name;
    bool hasName = NextPropertyNameView(name, storage);
    const SaveKit3Type* type = nullptr;
    if (hasName && name == kSaveKit3TypePropertyName)
    {
        std::string_view plain;
        if (ReadPlainText(plain))
        {
            if (!ignoreType)
                type = FindStoredType(plain);
            if (type == nullptr && storedTypeName != nullptr)
                storedTypeName->assign(plain);
        }
        else if (std::optional<std::string> typeName = ReadText())
        {
            if (!ignoreType)
                type = SaveKit3TypeRegistry::FindByName(*typeName);
            if (type == nullptr && storedTypeName != nullptr)
                *storedTypeName = std::move(*typeName);
        }
        hasName = NextPropertyNameView(name, storage);
    }
    if (!hasName || name != kSaveKit3ValuePropertyName)
        RaiseFormat("Expected the property \"" + std::string(kSaveKit3ValuePropertyName) + "\" of a saved entry, found " +
                    (hasName ? "\"" + std::string(name) + "\"" : std::string("none")) + ".");
    return type;
}

// On success the position is at the key's value; on failure it is at the closing brace. Without
// encryption each search starts from the top, so keys can be asked for in any order. With
// encryption it goes on from the current position, and keys already passed are not found.
bool SaveKit3JsonReader::SeekKey(const std::string& key)
{
    if (m_Settings.encryptionType == SaveKit3EncryptionType::kNone)
        Rewind();
    for (;;)
    {
        std::optional<std::string> name = NextPropertyName();
        if (!name.has_value())
            return false;
        if (*name == key)
            return true;
        SkipValue();
    }
}

// Takes the closing character only when it is there, so an empty container is finished by this
// call alone.
bool SaveKit3JsonReader::NotAtClose(char16_t close)
{
    if (PeekSkippingWhitespace() != close)
        return true;
    Take();
    SkipWhitespace();
    return false;
}

// True means that the container has ended, the opposite sense of NotAtClose. For [1,2] the calls
// give: start true, read 1, end false at the comma, start true, read 2, end true at the bracket.
bool SaveKit3JsonReader::ReadSeparatorOrClose(char16_t close, const char* after)
{
    char32_t c = ReadSkippingWhitespace();
    if (c == u',')
        return false;
    if (c == close)
        return true;
    RaiseFormat("Expected ',' or " + Show(close) + " after " + after + ", but found " + Show(c) + ".");
}

bool SaveKit3JsonReader::ReadMapKeyStart()
{
    return NotAtClose(u'}');
}

bool SaveKit3JsonReader::ReadMapValueEnd()
{
    return ReadSeparatorOrClose(u'}', "a dictionary value");
}

bool SaveKit3JsonReader::ReadArrayItemStart()
{
    return NotAtClose(u']');
}

bool SaveKit3JsonReader::ReadArrayItemEnd()
{
    return ReadSeparatorOrClose(u']', "an array item");
}

// Starts after an opening quote and moves the position past the closing one.
void SaveKit3JsonReader::CopyQuoted()
{
    for (;;)
    {
        char32_t c = Take();
        if (c == kEnd)
            RaiseFormat("The save data ended inside a text.");
        if (c == u'\\')
        {
            // The character after a backslash is taken unseen, so an escaped quote does not end
            // the text.
            if (Take() == kEnd)
                RaiseFormat("The save data ended inside a text.");
            continue;
        }
        if (IsQuote(c))
            return;
    }
}

// Finds where a value ends without interpreting it. The position must be at the value's first
// character, because a leading space would end a bare value at once and give an empty view.
std::string_view SaveKit3JsonReader::CaptureElementView()
{
    const std::size_t start = m_Position;
    char32_t first = Peek();
    if (first == u'{' || first == u'[')
    {
        // Braces and brackets share one count: {"a":[1]} goes 1, 2, 1, 0 and stops. The first
        // character always opens, so the count is at least 1 whenever a closing character lowers
        // it.
        std::size_t depth = 0;
        for (;;)
        {
            char32_t c = Take();
            if (c == kEnd)
                RaiseFormat("The save data ended inside an object or array.");
            // Texts are skipped whole, so a brace inside one is not counted.
            if (IsQuote(c))
                CopyQuoted();
            else if (c == u'{' || c == u'[')
                ++depth;
            else if ((c == u'}' || c == u']') && --depth == 0)
                break;
        }
    }
    else if (first == u'"')
    {
        Take();
        CopyQuoted();
    }
    else
    {
        while (!IsValueTerminator(Peek(), kEnd))
            Take();
    }
    return m_Text.substr(start, m_Position - start);
}

// Goes over the entry twice: first to find its extent, then from its start to split it into type
// and value. A failure in the second pass is recorded in the entry's problem, and the following
// entries can still be read. A failure in the first pass raises.
bool SaveKit3JsonReader::NextStoredEntry(std::string& key, SaveKit3StoredEntry& entry)
{
    std::optional<std::string> name = NextPropertyName();
    if (!name.has_value())
        return false;
    key = std::move(*name);
    // Clears what a previous call left in an entry that the caller reuses.
    entry = SaveKit3StoredEntry();
    // The whole value first: what cannot even be skipped breaks the file, not just this entry.
    const std::size_t start = m_Position;
    entry.text = CaptureElementView();
    if (entry.text.empty())
        RaiseFormat("The entry '" + key + "' has no value.");
    const std::size_t end = m_Position;
    // Saved because a header read that fails midway could leave the nesting count raised.
    const int depth = m_Depth;
    m_Position = start;
    try
    {
        entry.type = ReadEntryHeader(false, &entry.storedTypeName);
        if (entry.type == nullptr && entry.storedTypeName.empty())
            entry.storedTypeName = kSaveKit3RootObjectTypeName;
        entry.value = CaptureElementView();
        ReadEntryEnd();
        std::size_t last = m_Position;
        // Reading the end of the entry may also have skipped the white space after it. Stepping
        // back over that makes the position comparable with end, which lies right behind the
        // closing brace.
        while (last > end && IsWhitespace(static_cast<std::uint8_t>(m_Text[last - 1])))
            --last;
        if (last != end)
            RaiseFormat("The entry's closing brace is not where its value ends.");
        entry.readable = true;
    }
    catch (const SaveKit3Exception& error)
    {
        // Partial results are cleared, so an unreadable entry keeps only its whole text and the
        // reason.
        entry.type = nullptr;
        entry.storedTypeName.clear();
        entry.value = std::string_view();
        entry.problem = error.Message();
    }
    // Both outcomes continue at the end found by the first pass, not where the second one happened
    // to stop.
    m_Position = end;
    m_Depth = depth;
    return true;
}

// Reads a view obtained earlier, such as an entry's value, and then puts the reader back where it
// was, so it can be called between two steps of a walk over the file.
void SaveKit3JsonReader::ReadStoredValue(std::string_view value, const SaveKit3Type& type, void* target)
{
    // Compares addresses, because the view has to lie in this reader's own buffer. The default
    // view of an unreadable entry is refused here too.
    if (value.data() < m_Text.data() || value.data() + value.size() > m_Text.data() + m_Text.size())
        SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The stored value is not a part of this reader's text.");
    const std::size_t resume = m_Position;
    const int depth = m_Depth;
    const std::size_t begin = static_cast<std::size_t>(value.data() - m_Text.data());
    const std::size_t end = begin + value.size();
    // The value is read from a text that ends where it ends, so no read can run past it.
    const std::string_view whole = m_Text;
    // Only the end is cut off. The start stays, so offsets into the text keep their meaning.
    m_Text = m_Text.substr(0, end);
    m_Position = begin;
    try
    {
        type.ReadAny(*this, target);
        SkipWhitespace();
        if (m_Position != end)
            RaiseFormat("The stored value has more text than its type reads.");
    }
    catch (...)
    {
        m_Text = whole;
        m_Position = resume;
        m_Depth = depth;
        throw;
    }
    m_Text = whole;
    m_Position = resume;
    m_Depth = depth;
}

// True means null. Nothing is skipped after the opening quote, because spaces there are part of
// the text.
bool SaveKit3JsonReader::ReadQuoteOrNull()
{
    SkipWhitespace();
    char32_t c = Take();
    if (IsQuote(c))
        return false;
    if (c == u'n')
    {
        char32_t u = Take(), l1 = Take(), l2 = Take();
        if (u == u'u' && l1 == u'l' && l2 == u'l')
            return true;
        RaiseFormat("A text or null was expected, but found a word that is not null.");
    }
    if (c == kEnd)
        RaiseFormat("A text was expected, but the save data ended.");
    RaiseFormat("A text was expected, but found " + Show(c) + ".");
}

namespace
{
// The bytes that end a plain text or need the full reader: the quote, the escape and the lead byte
// of a typographic quote.
struct PlainTextStops
{
    bool stop[256] = {};
    constexpr PlainTextStops()
    {
        stop[static_cast<unsigned char>('"')] = true;
        stop[static_cast<unsigned char>('\\')] = true;
        // Many other characters start with this byte too, such as the euro sign, E2 82 AC. They
        // only send the text to the slower ReadText, which keeps them.
        stop[0xE2] = true;
    }
};
constexpr PlainTextStops kPlainTextStops;
} // namespace

// Gives the text between two plain quotes as a view, without a copy. It returns false when the
// text needs decoding, is not closed or does not start with a plain quote; the position is then
// still at its first character, so the caller can fall back to ReadText.
bool SaveKit3JsonReader::ReadPlainText(std::string_view& text)
{
    SkipWhitespace();
    if (m_Position >= m_Text.size() || m_Text[m_Position] != '"')
        return false;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(m_Text.data());
    std::size_t i = m_Position + 1;
    while (i < m_Text.size() && !kPlainTextStops.stop[data[i]])
        ++i;
    if (i >= m_Text.size() || data[i] != '"')
        return false;
    text = m_Text.substr(m_Position + 1, i - m_Position - 1);
    m_Position = i + 1;
    return true;
}

// Gives nothing for a stored null and an empty string for an empty text, so callers can tell the
// two apart.
std::optional<std::string> SaveKit3JsonReader::ReadText()
{
    if (ReadQuoteOrNull())
        return std::nullopt;
    std::string text;
    for (;;)
    {
        // Runs of plain characters are copied whole.
        std::size_t run = m_Position;
        while (run < m_Text.size())
        {
            unsigned char b = static_cast<unsigned char>(m_Text[run]);
            if (b == '"' || b == '\\' || b == 0xE2)
                break;
            ++run;
        }
        text.append(m_Text.data() + m_Position, run - m_Position);
        m_Position = run;
        // Remembers where this character's bytes begin, so a character that merely shares the lead
        // byte of a typographic quote can be copied unchanged below.
        std::size_t before = m_Position;
        char32_t c = Take();
        if (c == kEnd)
            RaiseFormat("The save data ended inside a text.");
        if (IsQuote(c))
            break;
        if (c == u'\\')
        {
            before = m_Position;
            char32_t e = Take();
            switch (e)
            {
                case kEnd: RaiseFormat("The save data ended inside a text.");
                case u'b': text += '\b'; break;
                case u'f': text += '\f'; break;
                case u'n': text += '\n'; break;
                case u'r': text += '\r'; break;
                case u't': text += '\t'; break;
                default: text.append(m_Text.data() + before, m_Position - before); break;
            }
            continue;
        }
        text.append(m_Text.data() + before, m_Position - before);
    }
    return text;
}

// Collects a bare number or word up to a comma, colon, closing character or the end, and leaves
// that character for the caller. White space is skipped and not treated as an end: from " 12 ," it
// returns "12" and stops at the comma. Quotes get no special treatment and would become part of
// the result.
std::optional<std::string> SaveKit3JsonReader::ReadValueText()
{
    std::string text;
    for (;;)
    {
        char32_t c = PeekSkippingWhitespace();
        if (c == u',' || c == u':' || c == u']' || c == u'}' || c == kEnd)
            break;
        AppendUtf8(text, Take());
    }
    if (text.empty())
        return std::nullopt;
    return text;
}
