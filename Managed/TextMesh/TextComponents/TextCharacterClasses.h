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

// Letters and digits of the scripts the package's fonts are made for: Latin (with its extensions and
// the IPA block), Greek, Cyrillic, Armenian, Hebrew and Arabic letters, kana, the CJK ideographs,
// Hangul syllables, the ASCII, Arabic-Indic and full-width digits and the full-width Latin letters.
inline bool IsLetterOrDigitCode(std::int32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c < 0x100)
        return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    return (c <= 0x2AF) ||
           (c >= 0x370 && c <= 0x3FF && c != 0x375 && c != 0x37E && c != 0x384 && c != 0x385 && c != 0x387 &&
            c != 0x3F6) ||
           (c >= 0x400 && c <= 0x481) || (c >= 0x48A && c <= 0x52F) || (c >= 0x531 && c <= 0x556) ||
           (c >= 0x561 && c <= 0x587) || (c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x64A) ||
           (c >= 0x660 && c <= 0x669) || (c >= 0x1E00 && c <= 0x1FFF) || (c >= 0x3041 && c <= 0x3096) ||
           (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF10 && c <= 0xFF19) ||
           (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}

// Punctuation (connectors, dashes, brackets, quotes and the other marks; not the symbols such as
// $ + < = > ^ ` | ~) of ASCII, Latin-1, the general punctuation block, CJK and the full-width forms.
inline bool IsPunctuationCode(std::int32_t c)
{
    if (c < 0x80)
        return (c >= '!' && c <= '/' && c != '$' && c != '+') || c == ':' || c == ';' || c == '?' ||
               c == '@' || (c >= '[' && c <= ']') || c == '_' || c == '{' || c == '}';
    if (c < 0x100)
        return c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xB6 || c == 0xB7 || c == 0xBB || c == 0xBF;
    return (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E && c != 0x2044 && c != 0x2052) ||
           (c >= 0x3001 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301F) ||
           c == 0x30FB || (c >= 0xFF01 && c <= 0xFF0F && c != 0xFF04 && c != 0xFF0B) || c == 0xFF1A ||
           c == 0xFF1B || c == 0xFF1F || c == 0xFF20 || (c >= 0xFF3B && c <= 0xFF3D) || c == 0xFF3F ||
           c == 0xFF5B || c == 0xFF5D || (c >= 0xFF5F && c <= 0xFF65);
}

// Codes of the scripts written without spaces between words.
inline bool IsIdeographicBreakCode(std::int32_t c)
{
    return (c > 0x1100 && c < 0x11FF) || (c > 0x2E80 && c < 0x9FFF) || (c > 0xA960 && c < 0xA97F) ||
           (c > 0xAC00 && c < 0xD7FF) || (c > 0xF900 && c < 0xFAFF) || (c > 0xFE30 && c < 0xFE4F) ||
           (c > 0xFF00 && c < 0xFFEF);
}
} // namespace TextMesh
