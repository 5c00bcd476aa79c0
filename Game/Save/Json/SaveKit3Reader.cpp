#include "Game/Save/Json/SaveKit3Reader.h"

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Game/Save/Json/SaveKit3Text.h"

#include "Game/Save/Json/SaveKit3Writer.h"

#include "ScriptingRuntime/Base64.h"

#include <limits>

namespace
{
bool IsWhitespace(char32_t c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

bool IsQuote(char32_t c)
{
    return c == u'"' || c == 0x201C || c == 0x201D;
}

bool IsValueTerminator(char32_t c, char32_t end)
{
    return c == u' ' || c == u'\t' || c == u',' || c == u':' || c == u']' || c == u'}' || c == end;
}

std::string Show(char32_t c)
{
    if (c > 0xFFFF)
        return "end of text";
    char16_t unit = static_cast<char16_t>(c);
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return "a surrogate";
    return "'" + SaveKit3EncodeUtf8(std::u16string_view(&unit, 1)) + "'";
}

[[noreturn]] void RaiseFormat(std::string message)
{
    SaveKit3Raise(SaveKit3ErrorKind::kFormat, std::move(message));
}
} // namespace

// ---- SaveKit3Reader ----

std::unique_ptr<SaveKit3Reader> SaveKit3Reader::Create(const SaveKit3Settings& settings)
{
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

void SaveKit3Reader::EnterNested()
{
    if (++m_Depth > kSaveKit3MaxNesting)
    {
        --m_Depth;
        RaiseFormat("The stored value is nested deeper than " + std::to_string(kSaveKit3MaxNesting) + " levels.");
    }
}

void SaveKit3Reader::RaiseKeyNotFound(const std::string& key) const
{
    SaveKit3Raise(SaveKit3ErrorKind::kKeyNotFound,
                  "The key '" + key + "' was not found in the save target '" + m_Settings.path + "'.");
}

void SaveKit3Reader::ReadEntryValue(const SaveKit3Type& type, void* target)
{
    std::string storedName;
    const SaveKit3Type* stored = ReadEntryHeader(false, &storedName);
    if (stored != nullptr && stored != &type)
        SaveKit3Raise(SaveKit3ErrorKind::kInvalidCast,
                      "The value is stored as " + storedName + " and cannot be read as " + type.TypeName() + ".");
    type.ReadAny(*this, target);
    ReadEntryEnd();
}

std::optional<std::string> SaveKit3Reader::ReadPropertyName()
{
    if (overridePropertiesName.has_value())
    {
        std::optional<std::string> name = std::move(overridePropertiesName);
        overridePropertiesName.reset();
        return name;
    }
    return NextPropertyName();
}

bool SaveKit3Reader::NextRawEntry(std::string& key, VI3Data& entry)
{
    std::optional<std::string> name = NextPropertyName();
    if (!name.has_value())
        return false;
    key = std::move(*name);
    entry.typeName.clear();
    entry.type = ReadEntryHeader(false, &entry.typeName);
    if (entry.typeName.empty())
        entry.typeName = kSaveKit3RootObjectTypeName;
    entry.bytes = std::move(*CaptureElement(false));
    ReadEntryEnd();
    return true;
}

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
std::string RequireValueText(SaveKit3Reader& reader)
{
    std::optional<std::string> text = reader.ReadValueText();
    if (!text.has_value())
        RaiseFormat("A number or word was expected, but the value is empty.");
    return *text;
}

template <typename T>
T CheckedInteger(SaveKit3Reader& reader, const char* typeName)
{
    std::string text = RequireValueText(reader);
    bool overflow = false;
    if constexpr (std::is_signed_v<T>)
    {
        std::optional<std::int64_t> value = SaveKit3ParseInt64(text, overflow);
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

bool SaveKit3Reader::ReadBool()
{
    std::string text = RequireValueText(*this);
    std::string lower = text;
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
    std::string_view bytes(reinterpret_cast<const char*>(m_Stream->Bytes().data()), m_Stream->Bytes().size());
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (!SaveKit3DecodeUtf8(bytes, m_Text))
        RaiseFormat("The save data is not valid UTF-8 text.");
    if (readHeaderAndFooter)
        ReadOpeningBrace();
}

SaveKit3JsonReader::~SaveKit3JsonReader() = default;

void SaveKit3JsonReader::SkipWhitespace()
{
    while (m_Position < m_Text.size() && IsWhitespace(m_Text[m_Position]))
        ++m_Position;
}

char32_t SaveKit3JsonReader::PeekSkippingWhitespace()
{
    SkipWhitespace();
    return Peek();
}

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

bool SaveKit3JsonReader::ReadExpectedOrNull(char16_t expected)
{
    SkipWhitespace();
    char32_t c = Take();
    if (c == u'n')
    {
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
    char32_t c = PeekSkippingWhitespace();
    if (c == u'}' || c == u']')
        return std::nullopt;
    if (c == u',')
    {
        Take();
        c = PeekSkippingWhitespace();
    }
    if (!IsQuote(c))
        RaiseFormat("A property name was expected, but found " + Show(c) + ".");
    std::optional<std::u16string> name = ReadText16();
    if (!name.has_value())
        RaiseFormat("A property name cannot be null.");
    ReadExpected(u':');
    return SaveKit3EncodeUtf8(*name);
}

const SaveKit3Type* SaveKit3JsonReader::ReadEntryHeader(bool ignoreType, std::string* storedTypeName)
{
    if (ReadObjectStart())
        RaiseFormat("A saved entry cannot be null.");
    std::optional<std::string> name = NextPropertyName();
    const SaveKit3Type* type = nullptr;
    if (name.has_value() && *name == kSaveKit3TypePropertyName)
    {
        std::optional<std::string> typeName = ReadText();
        if (typeName.has_value())
        {
            if (storedTypeName != nullptr)
                *storedTypeName = *typeName;
            if (!ignoreType)
                type = SaveKit3TypeRegistry::FindByName(*typeName);
        }
        name = NextPropertyName();
    }
    if (!name.has_value() || *name != kSaveKit3ValuePropertyName)
        RaiseFormat("Expected the property \"" + std::string(kSaveKit3ValuePropertyName) + "\" of a saved entry, found " +
                    (name.has_value() ? "\"" + *name + "\"" : std::string("none")) + ".");
    return type;
}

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

bool SaveKit3JsonReader::ReadMapKeyStart()
{
    if (PeekSkippingWhitespace() != u'}')
        return true;
    Take();
    SkipWhitespace();
    return false;
}

bool SaveKit3JsonReader::ReadMapValueEnd()
{
    char32_t c = ReadSkippingWhitespace();
    if (c == u',')
        return false;
    if (c == u'}')
        return true;
    RaiseFormat("Expected ',' or '}' after a dictionary value, but found " + Show(c) + ".");
}

bool SaveKit3JsonReader::ReadArrayItemStart()
{
    if (PeekSkippingWhitespace() != u']')
        return true;
    Take();
    SkipWhitespace();
    return false;
}

bool SaveKit3JsonReader::ReadArrayItemEnd()
{
    char32_t c = ReadSkippingWhitespace();
    if (c == u',')
        return false;
    if (c == u']')
        return true;
    RaiseFormat("Expected ',' or ']' after an array item, but found " + Show(c) + ".");
}

void SaveKit3JsonReader::CopyQuoted(std::u16string* out)
{
    for (;;)
    {
        char32_t c = Take();
        if (c == kEnd)
            RaiseFormat("The save data ended inside a text.");
        if (out != nullptr)
            out->push_back(static_cast<char16_t>(c));
        if (c == u'\\')
        {
            char32_t escaped = Take();
            if (escaped == kEnd)
                RaiseFormat("The save data ended inside a text.");
            if (out != nullptr)
                out->push_back(static_cast<char16_t>(escaped));
            continue;
        }
        if (IsQuote(c))
            return;
    }
}

std::optional<std::vector<std::uint8_t>> SaveKit3JsonReader::CaptureElement(bool skip)
{
    std::u16string captured;
    std::u16string* out = skip ? nullptr : &captured;
    char32_t first = Peek();
    if (first == u'{' || first == u'[')
    {
        std::size_t depth = 0;
        for (;;)
        {
            char32_t c = Take();
            if (c == kEnd)
                RaiseFormat("The save data ended inside an object or array.");
            if (out != nullptr)
                out->push_back(static_cast<char16_t>(c));
            if (IsQuote(c))
                CopyQuoted(out);
            else if (c == u'{' || c == u'[')
                ++depth;
            else if ((c == u'}' || c == u']') && --depth == 0)
                break;
        }
    }
    else if (first == u'"')
    {
        if (out != nullptr)
            out->push_back(static_cast<char16_t>(Take()));
        else
            Take();
        CopyQuoted(out);
    }
    else
    {
        while (!IsValueTerminator(Peek(), kEnd))
        {
            char32_t c = Take();
            if (out != nullptr)
                out->push_back(static_cast<char16_t>(c));
        }
    }
    if (skip)
        return std::nullopt;
    std::string utf8 = SaveKit3EncodeUtf8(captured);
    return std::vector<std::uint8_t>(utf8.begin(), utf8.end());
}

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

std::optional<std::u16string> SaveKit3JsonReader::ReadText16()
{
    if (ReadQuoteOrNull())
        return std::nullopt;
    std::u16string text;
    for (;;)
    {
        char32_t c = Take();
        if (c == kEnd)
            RaiseFormat("The save data ended inside a text.");
        if (IsQuote(c))
            break;
        if (c == u'\\')
        {
            char32_t e = Take();
            switch (e)
            {
                case kEnd: RaiseFormat("The save data ended inside a text.");
                case u'b': c = 8; break;
                case u'f': c = 12; break;
                case u'n': c = 10; break;
                case u'r': c = 13; break;
                case u't': c = 9; break;
                default: c = e; break;
            }
        }
        text.push_back(static_cast<char16_t>(c));
    }
    return text;
}

std::optional<std::string> SaveKit3JsonReader::ReadText()
{
    std::optional<std::u16string> text = ReadText16();
    if (!text.has_value())
        return std::nullopt;
    return SaveKit3EncodeUtf8(*text);
}

std::optional<std::string> SaveKit3JsonReader::ReadValueText()
{
    std::u16string text;
    for (;;)
    {
        char32_t c = PeekSkippingWhitespace();
        if (c == u',' || c == u':' || c == u']' || c == u'}' || c == kEnd)
            break;
        text.push_back(static_cast<char16_t>(Take()));
    }
    if (text.empty())
        return std::nullopt;
    return SaveKit3EncodeUtf8(text);
}
