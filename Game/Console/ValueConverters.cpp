/*
 * Turns argument text into boxed script values through a table that pairs a class record with a
 * plain function. Convert looks the function up, calls it and turns a refusal into an exception;
 * the functions themselves report only through their ok flag. The numeric ones go through
 * ParseInteger and ParseFloat, which other code can also call without boxing anything. The
 * constructor enters the built-in types, and enumerations join the table when they are first
 * looked up.
 */
#include "Game/Console/ValueConverters.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Game/Console/CommandLine.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace Game
{
namespace
{
constexpr std::u16string_view kTrueWord = u"on";
constexpr std::u16string_view kFalseWord = u"off";

// ASCII text of the trimmed input, or false for any other character (digits, signs and the number
// characters are all ASCII).
bool AsciiOf(std::u16string_view text, std::string& out)
{
    text = TrimWhite(text);
    out.clear();
    for (char16_t c : text)
    {
        if (c >= 0x80)
            return false;
        out.push_back(static_cast<char>(c));
    }
    // Blank input is refused as well, so a caller may read the first character after a true
    // answer.
    return !out.empty();
}

// ValueBox receives only an address, so T must have the width of the type's value; nothing here
// checks that.
template <class T>
scripting::Object* Box(scripting::ClassRecord* type, T value)
{
    return scripting::ValueBox(type, &value);
}

// Accepts any text, the empty one included, and does not trim it: blanks are part of a string
// argument.
scripting::Object* ConvertText(scripting::ClassRecord*, std::u16string_view text, bool& ok)
{
    ok = true;
    return scripting::StringNewUtf16(text.data(), text.size());
}

scripting::Object* ConvertBoolean(scripting::ClassRecord* type, std::u16string_view text, bool& ok)
{
    bool value = false;
    const std::u16string lowered = LowerInvariant(TrimWhite(text));
    // The two words are compared with the text as given, the others with the trimmed and lowered
    // copy. So "on" and " TRUE " convert, while "ON" and " on " are refused.
    if (text == kTrueWord)
        value = true;
    else if (text == kFalseWord)
        value = false;
    else if (lowered == u"true")
        value = true;
    else if (lowered == u"false")
        value = false;
    else
    {
        ok = false;
        return nullptr;
    }
    ok = true;
    return Box<unsigned char>(type, value ? 1 : 0);
}

template <class T>
scripting::Object* ConvertInteger(scripting::ClassRecord* type, std::u16string_view text, bool& ok)
{
    T value{};
    // The parse decides ok, and a value is boxed only after it succeeded.
    ok = ParseInteger(text, value);
    return ok ? Box<T>(type, value) : nullptr;
}

template <class T>
scripting::Object* ConvertFloat(scripting::ClassRecord* type, std::u16string_view text, bool& ok)
{
    T value{};
    ok = ParseFloat(text, value);
    return ok ? Box<T>(type, value) : nullptr;
}

// Members of an enumeration by name, ignoring case; numbers are not members.
scripting::Object* EnumConverter(scripting::ClassRecord* type, std::u16string_view text, bool& ok)
{
    // Set first, so that running out of fields below counts as a refusal.
    ok = false;
    const std::u16string wanted = LowerInvariant(text);
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(type); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(type, i);
        // An enumeration also has a field that stores its value. That field is not a literal, and
        // skipping it keeps its name from being taken for a member.
        if ((scripting::FieldGetFlags(field) & scripting::kFieldLiteral) == 0)
            continue;
        if (LowerInvariant(FromUtf8(scripting::FieldGetName(field))) != wanted)
            continue;
        ok = true;
        return Box<std::int32_t>(type, static_cast<std::int32_t>(field->m_LiteralValue));
    }
    return nullptr;
}
} // namespace

// Reads the digits as an unsigned 64-bit magnitude, with the sign taken off beforehand, and only
// then checks the range of T. One path thus serves all widths, and value is written only on
// success.
template <class T>
bool ParseInteger(std::u16string_view text, T& value)
{
    // Any text an integer type reads back fits the buffer; longer text is read through a string
    // (it fails or overflows the same way).
    char buffer[32];
    std::string ascii;
    const char* begin = nullptr;
    const char* end = nullptr;
    const std::u16string_view trimmed = TrimWhite(text);
    if (trimmed.size() <= sizeof(buffer))
    {
        if (trimmed.empty())
            return false;
        for (std::size_t i = 0; i < trimmed.size(); ++i)
        {
            // Must come before the cast, which keeps only the low byte: the letter U+0131 would
            // otherwise turn into 0x31, the digit 1.
            if (trimmed[i] >= 0x80)
                return false;
            buffer[i] = static_cast<char>(trimmed[i]);
        }
        begin = buffer;
        end = buffer + trimmed.size();
    }
    else
    {
        if (!AsciiOf(text, ascii))
            return false;
        begin = ascii.data();
        end = begin + ascii.size();
    }
    bool negative = false;
    // Taken off by hand because from_chars accepts no plus sign, and no minus sign for an unsigned
    // result.
    if (*begin == '+' || *begin == '-')
    {
        negative = *begin == '-';
        ++begin;
    }
    // Refuses a lone sign and a second one, such as "-" or "--5". The end is tested first, so no
    // character past it is read.
    if (begin == end || *begin < '0' || *begin > '9')
        return false;
    std::uint64_t magnitude = 0;
    const auto [stop, error] = std::from_chars(begin, end, magnitude);
    // An error covers magnitudes beyond 64 bits; stopping early covers trailing characters, as in
    // "12x".
    if (error != std::errc() || stop != end)
        return false;
    if (negative)
    {
        if constexpr (std::is_unsigned_v<T>)
        {
            // For unsigned types "-0" is accepted as 0, and any other negative number is refused.
            if (magnitude != 0)
                return false;
            value = 0;
        }
        else
        {
            // The negative side reaches one further than the positive: for 8 bits the limit is 127
            // + 1 = 128, so -128 passes and -129 does not.
            const auto limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1;
            if (magnitude > limit)
                return false;
            // The magnitude 9223372036854775808 has no positive signed counterpart, so 1 is taken
            // off before the negation and again after it: -9223372036854775807 - 1. For "-0" the
            // subtraction wraps, the cast gives -1, and -(-1) - 1 is 0 again.
            value = static_cast<T>(-static_cast<std::int64_t>(magnitude - 1) - 1);
        }
    }
    else
    {
        if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return false;
        value = static_cast<T>(magnitude);
    }
    return true;
}

template <class T>
bool ParseFloat(std::u16string_view text, T& value)
{
    std::string ascii;
    if (!AsciiOf(text, ascii))
        return false;
    const char* begin = ascii.data();
    // from_chars does not accept a leading plus sign.
    if (*begin == '+')
        ++begin;
    T parsed{};
    const auto [stop, error] = std::from_chars(begin, ascii.data() + ascii.size(), parsed);
    // from_chars ignores the locale, so the decimal separator is a point; "1,5" stops at the comma
    // and is refused.
    if (error != std::errc() || stop != ascii.data() + ascii.size())
        return false;
    value = parsed;
    return true;
}

// The templates are defined in this source file, so other files can link only against the types
// listed here; a new T needs its own line. The 8-bit signed parse is listed although the
// constructor enters no converter for that type.
template bool ParseInteger(std::u16string_view, std::uint8_t&);
template bool ParseInteger(std::u16string_view, std::int8_t&);
template bool ParseInteger(std::u16string_view, std::int16_t&);
template bool ParseInteger(std::u16string_view, std::uint16_t&);
template bool ParseInteger(std::u16string_view, std::int32_t&);
template bool ParseInteger(std::u16string_view, std::uint32_t&);
template bool ParseInteger(std::u16string_view, std::int64_t&);
template bool ParseFloat(std::u16string_view, float&);
template bool ParseFloat(std::u16string_view, double&);

// The base class is initialised first, so the message is built from the parameters before they are
// moved into the members.
NoConverterException::NoConverterException(std::u16string typeName, std::u16string text)
    : std::runtime_error("no converter for " + ToUtf8(typeName)), typeName(std::move(typeName)),
      text(std::move(text))
{
}

ConversionException::ConversionException(std::u16string typeName, std::u16string text)
    : std::runtime_error("'" + ToUtf8(text) + "' is not a " + ToUtf8(typeName)),
      typeName(std::move(typeName)), text(std::move(text))
{
}

// Takes 10 of the 32 places; the rest are left for enumerations and later registrations.
ValueConverters::ValueConverters()
{
    Register(scripting::StringClass(), &ConvertText);
    Register(scripting::BooleanClass(), &ConvertBoolean);
    Register(scripting::ByteClass(), &ConvertInteger<std::uint8_t>);
    Register(scripting::Int16Class(), &ConvertInteger<std::int16_t>);
    Register(scripting::UInt16Class(), &ConvertInteger<std::uint16_t>);
    Register(scripting::Int32Class(), &ConvertInteger<std::int32_t>);
    Register(scripting::UInt32Class(), &ConvertInteger<std::uint32_t>);
    Register(scripting::Int64Class(), &ConvertInteger<std::int64_t>);
    Register(scripting::SingleClass(), &ConvertFloat<float>);
    Register(scripting::DoubleClass(), &ConvertFloat<double>);
}

bool ValueConverters::Register(scripting::ClassRecord* type, Converter converter)
{
    // Looks for an existing entry before checking the capacity, so a converter can be replaced
    // even when the table is full.
    for (std::size_t i = 0; i < m_Count; ++i)
        if (m_Entries[i].type == type)
        {
            m_Entries[i].converter = converter;
            return true;
        }
    if (m_Count == m_Entries.size())
        return false;
    m_Entries[m_Count++] = Entry{type, converter};
    return true;
}

ValueConverters::Converter ValueConverters::GetConverter(scripting::ClassRecord* type)
{
    for (std::size_t i = 0; i < m_Count; ++i)
        if (m_Entries[i].type == type)
            return m_Entries[i].converter;
    if (type != nullptr && scripting::ClassIsEnum(type))
    {
        // The result is not needed: with a full table the enumeration still converts, and is only
        // looked up afresh each time.
        Register(type, &EnumConverter);
        return &EnumConverter;
    }
    return nullptr;
}

ValueConverters& ValueConverters::Shared()
{
    // Built on the first call, when the constructor asks for the class records, so the core
    // classes must be available by then.
    static ValueConverters converters;
    return converters;
}

scripting::Object* ValueConverters::Convert(scripting::ClassRecord* type, std::u16string_view text)
{
    const Converter converter = GetConverter(type);
    // A null type also ends here, and its name is then given as "?".
    if (converter == nullptr)
        throw NoConverterException(TypeNameOf(type), std::u16string(text));
    bool ok = false;
    scripting::Object* value = converter(type, text, ok);
    // The flag decides, not a null value.
    if (!ok)
        throw ConversionException(TypeNameOf(type), std::u16string(text));
    return value;
}

std::u16string TypeNameOf(scripting::ClassRecord* type)
{
    const char* name = type != nullptr ? scripting::ClassGetName(type) : nullptr;
    return FromUtf8(name != nullptr ? name : "?");
}
} // namespace Game
