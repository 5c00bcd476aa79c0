/*
 * Checks and converts UTF-8 text, and turns numbers into text and back without depending on the
 * locale. Validation and UTF-16 decoding share one strict step that reads a code point at a time.
 * Formatting starts from the shortest digits that read back to the same value, and parsing accepts
 * the special names that formatting writes. Parsers return no value for text that is not a number,
 * and the integer ones also flag a number that is out of range.
 */
#include "Game/Save/Json/SaveKit3Text.h"

#include "Game/Save/Json/SaveKit3Errors.h"

#include "ScriptingRuntime/Encoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// The code point at `i` and its length in bytes; 0 for an ill-formed sequence (overlong forms,
// surrogates, values past U+10FFFF, cut sequences).
std::size_t DecodeOne(const std::uint8_t* p, std::size_t n, std::size_t i, std::uint32_t& c)
{
    // The lead byte gives the length and its low bits; each following byte adds six more. E2 82 AC
    // starts as 0x2, becomes 0x82, then 0x20AC. The caller must pass i below n.
    c = p[i];
    if (c < 0x80)
        return 1;
    std::size_t length;
    std::uint32_t minimum;
    if ((c & 0xE0) == 0xC0)
        length = 2, minimum = 0x80, c &= 0x1F;
    else if ((c & 0xF0) == 0xE0)
        length = 3, minimum = 0x800, c &= 0x0F;
    else if ((c & 0xF8) == 0xF0)
        length = 4, minimum = 0x10000, c &= 0x07;
    else
        return 0;
    if (n - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k)
    {
        if ((p[i + k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i + k] & 0x3F);
    }
    // The minimum for each length rejects overlong forms: C0 80 decodes to 0, below the 0x80 that
    // two bytes must reach.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

bool SaveKit3IsValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;)
    {
        // Eight ASCII bytes at a time.
        if (n - i >= 8)
        {
            // Copied with memcpy because p + i may not be aligned for a 64-bit read. The mask
            // tests the top bit of all eight bytes, so byte order does not matter.
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof(word));
            if ((word & 0x8080808080808080ull) == 0)
            {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80)
        {
            ++i;
            continue;
        }
        std::uint32_t c;
        std::size_t length = DecodeOne(p, n, i, c);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool SaveKit3DecodeUtf8(std::string_view bytes, std::u16string& out)
{
    out.clear();
    // One unit per input byte is enough room: one to three bytes give one unit, four give two.
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;)
    {
        std::uint32_t c;
        std::size_t length = DecodeOne(p, n, i, c);
        // On failure, out keeps the units decoded before the bad sequence, so callers should use
        // it only after a true result.
        if (length == 0)
            return false;
        if (c >= 0x10000)
        {
            // Splits the 20 bits left after the subtraction into a surrogate pair: U+1F600 leaves
            // 0xF600, giving D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
        i += length;
    }
    return true;
}

std::string SaveKit3EncodeUtf8(std::u16string_view units)
{
    std::string out;
    scripting::EncodeUtf8(units.data(), units.size(), out);
    return out;
}

std::u16string SaveKit3Utf16(std::string_view utf8)
{
    std::u16string out;
    if (!SaveKit3DecodeUtf8(utf8, out))
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The text is not valid UTF-8.");
    return out;
}

namespace
{
// The general format over the shortest round-trip digits: fixed notation while the decimal
// exponent lies in [-4, precision), else d.dddE+xx with at least two exponent digits.
template <typename T>
std::string FormatGeneral(T value, int precision)
{
    // NaN and the infinities are named here because to_chars spells them differently;
    // ParseFloating expects exactly these spellings.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    // Negative zero equals zero in a comparison, so only signbit can keep its sign.
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    // In the fixed range the shortest fixed text has the same digits: written directly, without
    // taking the scientific text apart.
    const char* exponentAt = std::find(buffer, result.ptr, 'e');
    if (exponentAt != result.ptr)
    {
        int exponent = std::atoi(exponentAt + 1);
        if (exponent >= -4 && exponent < precision)
        {
            auto fixed = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
            return std::string(buffer, fixed.ptr);
        }
    }
    std::string scientific(buffer, result.ptr);
    std::string sign;
    if (scientific[0] == '-')
    {
        sign = "-";
        scientific.erase(0, 1);
    }
    std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    int exponent = std::atoi(scientific.c_str() + e + 1);
    if (digits.size() > 1)
        digits.erase(1, 1); // the decimal point
    if (exponent >= -4 && exponent < precision)
    {
        std::string out;
        if (exponent < 0)
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        else if (static_cast<std::size_t>(exponent) + 1 >= digits.size())
            out = digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
        else
            out = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
                  digits.substr(static_cast<std::size_t>(exponent) + 1);
        return sign + out;
    }
    // Puts the point back after the first digit: 15 becomes 1.5, while a single digit stays
    // without a point.
    std::string mantissa = digits.size() > 1 ? digits.substr(0, 1) + "." + digits.substr(1) : digits;
    int magnitude = exponent < 0 ? -exponent : exponent;
    std::string exponentText = std::to_string(magnitude);
    // Pads the exponent to two digits, so 0.00001 gives 1E-05; a longer one such as E+300 stays as
    // it is.
    if (exponentText.size() < 2)
        exponentText = "0" + exponentText;
    return sign + mantissa + (exponent < 0 ? "E-" : "E+") + exponentText;
}

std::string_view WithoutPlus(std::string_view text)
{
    // from_chars rejects a leading plus, so one is dropped. It stays in "+-5", which would
    // otherwise pass as -5.
    if (!text.empty() && text[0] == '+' && (text.size() < 2 || text[1] != '-'))
        text.remove_prefix(1);
    return text;
}
} // namespace

std::string SaveKit3FormatDouble(double value)
{
    // The 15 does not round the digits; it only sets where E notation begins. 1e14 is written out
    // in full and 1e15 becomes 1E+15.
    return FormatGeneral(value, 15);
}

std::string SaveKit3FormatFloat(float value)
{
    // As for doubles, with the switch at seven: 1000000 stays fixed and 10000000 becomes 1E+07.
    return FormatGeneral(value, 7);
}

namespace
{
// The whole text as a decimal integer of T; `overflow` when it is one out of T's range.
template <typename T>
std::optional<T> ParseDecimal(std::string_view text, bool& overflow)
{
    T value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow needs the digits to run to the end of the text: a too-long number followed by a
    // letter is not a number at all, and leaves the flag alone.
    if (result.ec == std::errc::result_out_of_range && result.ptr == text.data() + text.size())
        overflow = true;
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}
} // namespace

std::optional<std::int64_t> SaveKit3ParseInt64(std::string_view text, bool& overflow)
{
    // ParseDecimal only ever sets the flag, so it has to be cleared here or an earlier caller's
    // true would remain.
    overflow = false;
    return ParseDecimal<std::int64_t>(WithoutPlus(text), overflow);
}

std::optional<std::uint64_t> SaveKit3ParseUInt64(std::string_view text, bool& overflow)
{
    overflow = false;
    text = WithoutPlus(text);
    // from_chars takes no minus sign for unsigned types, so negatives are sorted out here.
    if (!text.empty() && text[0] == '-')
    {
        // "-0" is zero; any other negative is out of range.
        bool zero = text.size() > 1 && text.find_first_not_of('0', 1) == std::string_view::npos;
        if (zero)
            return 0;
        // "-5" is a number out of range and sets the flag; "-" and "-5x" are not numbers and leave
        // it false.
        overflow = text.size() > 1 && text.find_first_not_of("0123456789", 1) == std::string_view::npos;
        return std::nullopt;
    }
    return ParseDecimal<std::uint64_t>(text, overflow);
}

namespace
{
template <typename T>
std::optional<T> ParseFloating(std::string_view text)
{
    text = WithoutPlus(text);
    bool negative = !text.empty() && text[0] == '-';
    std::string_view body = negative ? text.substr(1) : text;
    if (body == "Infinity" || body == "\xE2\x88\x9E")
        return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    if (text == "NaN")
        return std::numeric_limits<T>::quiet_NaN();
    // from_chars would also accept names such as "inf" or "nan" in any letter case. Requiring a
    // digit or a point first leaves only the spellings matched above, and rejects a second sign.
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body[0])) || body[0] == '.'))
        return std::nullopt;
    T value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text must be consumed, so "1.5x" gives no value instead of 1.5.
    if (result.ptr != text.data() + text.size())
        return std::nullopt;
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large is infinite, too small is zero, as the class library's parse gives.
        bool tiny = text.find_first_of("eE") != std::string_view::npos &&
                    text[text.find_first_of("eE") + 1] == '-';
        if (tiny)
            return negative ? -T(0) : T(0);
        return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    }
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}
} // namespace

std::optional<double> SaveKit3ParseDouble(std::string_view text)
{
    return ParseFloating<double>(text);
}

std::optional<float> SaveKit3ParseFloat(std::string_view text)
{
    // Parsed directly as a float, so the text is rounded once, not first to a double and then
    // again.
    return ParseFloating<float>(text);
}
