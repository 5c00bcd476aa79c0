#pragma once
// TextParsing: small text and vector helpers of the modelling package's public surface.
//
// - TryParseColor keeps only the characters digits, '.', ',', '-', '+', 'e' and 'E', splits at ','
//   and reads the first four parts as red, green, blue and alpha; fewer than four parts, a part
//   that is not a number or one beyond float range leave the colour as it was and answer false.
// - Vector3ArrayFromText drops every carriage return, then reads each line of "x, y, z" (parts
//   beyond the third ignored); lines holding "//", with fewer than three parts or with a part that
//   is not a number (or is beyond float range) are skipped. Numbers may carry white space, a sign,
//   parentheses for a negative value, an exponent and the currency sign U+00A4.
// - KeyGlyphText names the shift, command, option (and alternative) and delete key symbols;
//   any other character is its own one-character text (UTF-8; a lone surrogate is U+FFFD).
//
// Nothing here raises; a missing text is false (or no vectors). Any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace ZuvEvovado
{
inline constexpr std::string_view kColorTextCharacters = "0123456789.,-+eE";
inline constexpr std::string_view kVectorTextRemoved = "\r";
inline constexpr std::string_view kVectorTextSkipMarker = "//";
inline constexpr const char* kShiftKeyName = "Shift";
inline constexpr const char* kCommandKeyName = "Command";
inline constexpr const char* kOptionKeyName = "Option";
inline constexpr const char* kDeleteKeyName = "Delete";

struct TextParsing
{
    static bool TryParseColor(const char* text, RazezAraruz::Color& color);
    static bool TryParseColor(std::string_view text, RazezAraruz::Color& color);
    // White, then TryParseColor.
    static bool ColorWithString(std::string_view text, RazezAraruz::Color& color);
    static std::vector<RazezAraruz::Vector3> Vector3ArrayFromText(std::string_view text);
    static std::string KeyGlyphText(char16_t character);
    static RazezAraruz::Vector2 DivideComponents(RazezAraruz::Vector2 a, RazezAraruz::Vector2 b);
    static RazezAraruz::Vector3 DivideComponents(RazezAraruz::Vector3 a, RazezAraruz::Vector3 b);

    // The float of the text in the colour form (sign, digits, point, exponent); none when it is not
    // one or lies beyond float range.
    static std::optional<float> ParseColorNumber(std::string_view text);
    // The float of the text in the vector-line form (white space, sign or parentheses, currency
    // sign); none when it is not one or lies beyond float range.
    static std::optional<float> ParseLineNumber(std::string_view text);
};
} // namespace ZuvEvovado
