#include "Managed/ZuvEvovado/Support/TextParsing.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

constexpr std::string_view kCurrencySign = "\xC2\xA4";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Split(std::string_view s, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t at = s.find(separator, start);
        if (at == std::string_view::npos)
        {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

// [sign] digits [. digits] [e [sign] digits], at least one digit before the exponent; the whole text.
std::optional<float> ParseDecimal(std::string_view s, bool negate)
{
    std::size_t i = 0;
    std::string number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    {
        if (s[i] == '-')
            negate = !negate;
        ++i;
    }
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        number += s[i++], ++digits;
    if (i < s.size() && s[i] == '.')
    {
        number += s[i++];
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            number += s[i++], ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        number += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            number += s[i++];
        std::size_t exponentDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            number += s[i++], ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    // The digits are checked above, so strtod reads exactly them; "C" number form throughout.
    errno = 0;
    const double value = std::strtod(number.c_str(), nullptr);
    if (std::isinf(value) || std::fabs(value) > static_cast<double>(FLT_MAX))
        return std::nullopt;
    const float f = static_cast<float>(value);
    return negate ? -f : f;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
} // namespace

std::optional<float> TextParsing::ParseColorNumber(std::string_view text)
{
    return ParseDecimal(Trim(text), false);
}

std::optional<float> TextParsing::ParseLineNumber(std::string_view text)
{
    std::string_view s = Trim(text);
    if (s.size() >= kCurrencySign.size() && s.substr(0, kCurrencySign.size()) == kCurrencySign)
        s = Trim(s.substr(kCurrencySign.size()));
    else if (s.size() >= kCurrencySign.size() && s.substr(s.size() - kCurrencySign.size()) == kCurrencySign)
        s = Trim(s.substr(0, s.size() - kCurrencySign.size()));
    bool negate = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')')
    {
        s = Trim(s.substr(1, s.size() - 2));
        if (!s.empty() && (s.front() == '+' || s.front() == '-'))
            return std::nullopt; // a sign and parentheses together are not a number
        negate = true;
    }
    return ParseDecimal(s, negate);
}

bool TextParsing::TryParseColor(const char* text, Color& color)
{
    if (text == nullptr)
        return false;
    return TryParseColor(std::string_view(text), color);
}

bool TextParsing::TryParseColor(std::string_view text, Color& color)
{
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (kColorTextCharacters.find(c) != std::string_view::npos)
            kept += c;
    const std::vector<std::string_view> parts = Split(kept, ',');
    if (parts.size() < 4)
        return false;
    float values[4];
    for (int i = 0; i < 4; ++i)
    {
        const std::optional<float> v = ParseColorNumber(parts[static_cast<std::size_t>(i)]);
        if (!v)
            return false;
        values[i] = *v;
    }
    color = Color{values[0], values[1], values[2], values[3]};
    return true;
}

bool TextParsing::ColorWithString(std::string_view text, Color& color)
{
    color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    return TryParseColor(text, color);
}

std::vector<Vector3> TextParsing::Vector3ArrayFromText(std::string_view text)
{
    std::string cleaned;
    cleaned.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        if (text.substr(i, kVectorTextRemoved.size()) == kVectorTextRemoved)
        {
            i += kVectorTextRemoved.size();
            continue;
        }
        cleaned += text[i++];
    }
    std::vector<Vector3> vectors;
    for (std::string_view line : Split(cleaned, '\n'))
    {
        if (line.find(kVectorTextSkipMarker) != std::string_view::npos)
            continue;
        const std::vector<std::string_view> parts = Split(line, ',');
        if (parts.size() < 3)
            continue;
        const std::optional<float> x = ParseLineNumber(parts[0]);
        const std::optional<float> y = ParseLineNumber(parts[1]);
        const std::optional<float> z = ParseLineNumber(parts[2]);
        if (!x || !y || !z)
            continue;
        vectors.push_back(Vector3{*x, *y, *z});
    }
    return vectors;
}

std::string TextParsing::KeyGlyphText(char16_t character)
{
    switch (character)
    {
        case u'\u21E7':
            return kShiftKeyName;
        case u'\u2318':
            return kCommandKeyName;
        case u'\u2325':
        case u'\u2387':
            return kOptionKeyName;
        case u'\u232B':
            return kDeleteKeyName;
        default:
            break;
    }
    std::string text;
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    AppendUtf8(text, surrogate ? char32_t{0xFFFD} : char32_t{character});
    return text;
}

Vector2 TextParsing::DivideComponents(Vector2 a, Vector2 b)
{
    return Vector2{a.x / b.x, a.y / b.y};
}

Vector3 TextParsing::DivideComponents(Vector3 a, Vector3 b)
{
    return Vector3{a.x / b.x, a.y / b.y, a.z / b.z};
}
} // namespace ZuvEvovado
