#pragma once
// Character classes the text passes test codes against: white space (the runtime's char test:
// tab to carriage return, space, next line, no-break space, the Ogham mark, the general spaces,
// the line and paragraph separators, the narrow no-break, medium mathematical and ideographic
// spaces), the case conversions of the case styles (the package's Latin-1 tables; codes above
// 255 stay as they are) and the ideographic ranges where a line may break between any two codes.
//
// Pure functions. Threads: any.

#include <cstdint>

#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"

namespace TextMesh
{
inline constexpr std::int32_t kZeroWidthSpace = 0x200B;
inline constexpr std::int32_t kSoftHyphen = 0x00AD;
inline constexpr std::int32_t kNoBreakSpace = 0x00A0;
inline constexpr std::int32_t kFigureSpace = 0x2007;
inline constexpr std::int32_t kNonBreakingHyphen = 0x2011;
inline constexpr std::int32_t kNarrowNoBreakSpace = 0x202F;
inline constexpr std::int32_t kWordJoiner = 0x2060;

inline bool IsWhiteSpaceCode(std::int32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

inline bool IsLowerCaseCode(std::int32_t c)
{
    return c >= 0 && c < TMP_TextTools::kCaseTableLength &&
           TMP_TextTools::ToUpperByTable(static_cast<char16_t>(c)) != c;
}

inline bool IsUpperCaseCode(std::int32_t c)
{
    return c >= 0 && c < TMP_TextTools::kCaseTableLength &&
           TMP_TextTools::ToLowerByTable(static_cast<char16_t>(c)) != c;
}

inline std::int32_t ToUpperCode(std::int32_t c)
{
    return IsLowerCaseCode(c) ? TMP_TextTools::ToUpperByTable(static_cast<char16_t>(c)) : c;
}

inline std::int32_t ToLowerCode(std::int32_t c)
{
    return IsUpperCaseCode(c) ? TMP_TextTools::ToLowerByTable(static_cast<char16_t>(c)) : c;
}

// The case rule of the case styles: upper case first, then lower case, then small caps (which
// `smallCaps` reports for the caller's scale).
inline std::int32_t ApplyCaseStyle(std::int32_t c, std::int32_t activeStyle, std::int32_t fontStyle,
                                   bool* smallCaps = nullptr)
{
    constexpr std::int32_t kUpper = 16;
    constexpr std::int32_t kLower = 8;
    constexpr std::int32_t kSmallCaps = 32;
    if (smallCaps != nullptr)
        *smallCaps = false;
    if ((activeStyle & kUpper) != 0)
        return ToUpperCode(c);
    if ((activeStyle & kLower) != 0)
        return ToLowerCode(c);
    if (((activeStyle | fontStyle) & kSmallCaps) != 0)
    {
        if (IsLowerCaseCode(c))
        {
            if (smallCaps != nullptr)
                *smallCaps = true;
            return ToUpperCode(c);
        }
    }
    return c;
}

// The separators (space, line and paragraph separator classes) of the runtime's char test.
inline bool IsSeparatorCode(std::int32_t c)
{
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The control codes of the runtime's char test.
inline bool IsControlCode(std::int32_t c)
{
    return (c >= 0 && c < 0x20) || (c >= 0x7F && c <= 0x9F);
}

// Codes of the scripts written without spaces between words.
inline bool IsIdeographicBreakCode(std::int32_t c)
{
    return (c > 0x1100 && c < 0x11FF) || (c > 0x2E80 && c < 0x9FFF) || (c > 0xA960 && c < 0xA97F) ||
           (c > 0xAC00 && c < 0xD7FF) || (c > 0xF900 && c < 0xFAFF) || (c > 0xFE30 && c < 0xFE4F) ||
           (c > 0xFF00 && c < 0xFFEF);
}
} // namespace TextMesh
