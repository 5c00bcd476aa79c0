#pragma once
// The text editor's view of its text for the scans of the word and line rules: the units and the
// length read once, code-point steps that skip the second halves of pairs, and the character classes
// (TextEditor.h), all inline so a scan costs a few instructions a unit. A view is valid until the
// text changes.
//
// Threads: any (pure functions over the units).

#include <cstdint>

#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"

namespace RazezAraruz
{
constexpr bool IsLowSurrogateUnit(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr bool IsWhiteSpaceUnit(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 ||
           (c >= 0x85 && (c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
                          c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000));
}

// Letters and decimal digits of every script beyond ASCII (surrogate halves are neither).
bool IsLetterOrDigitBeyondAscii(char16_t c);

// The classes of the ASCII units, by table.
struct AsciiClasses
{
    std::uint8_t of[128];
    bool letterLike[128];
    constexpr AsciiClasses() : of{}, letterLike{}
    {
        for (int c = 0; c < 128; ++c)
        {
            const bool word =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'';
            letterLike[c] = word;
            of[c] =
                std::uint8_t(word ? kTextCharLetterLike
                                  : (IsWhiteSpaceUnit(char16_t(c)) ? kTextCharWhiteSpace : kTextCharSymbol));
        }
    }
};
inline constexpr AsciiClasses kAsciiClasses{};

inline std::int32_t ClassOfUnit(char16_t c)
{
    if (c < 0x80)
        return kAsciiClasses.of[c];
    if (IsWhiteSpaceUnit(c))
        return kTextCharWhiteSpace;
    return IsLetterOrDigitBeyondAscii(c) ? kTextCharLetterLike : kTextCharSymbol;
}

inline bool IsLetterLikeUnit(char16_t c)
{
    return c < 0x80 ? kAsciiClasses.letterLike[c] : ClassOfUnit(c) == kTextCharLetterLike;
}

struct EditorText
{
    const char16_t* units;
    std::int32_t length;

    std::int32_t Clamp(std::int32_t index) const { return index < 0 ? 0 : (index > length ? length : index); }
    std::int32_t Next(std::int32_t index) const
    {
        if (index < length)
            ++index;
        while (index < length && index >= 0 && IsLowSurrogateUnit(units[index]))
            ++index;
        return index;
    }
    std::int32_t Previous(std::int32_t index) const
    {
        if (index > 0)
            --index;
        while (index > 0 && index < length && IsLowSurrogateUnit(units[index]))
            --index;
        return index;
    }
    // The first index from p on (by code points) whose unit is letter-like unless letterLike says
    // it is, or the length.
    std::int32_t SkipForward(std::int32_t p, bool letterLike) const
    {
        while (p < length && IsLetterLikeUnit(units[p]) == letterLike)
        {
            ++p;
            while (p < length && IsLowSurrogateUnit(units[p]))
                ++p;
        }
        return p;
    }
    // The same backwards from p (below the length), stopping at 0.
    std::int32_t SkipBackward(std::int32_t p, bool letterLike) const
    {
        while (p > 0 && IsLetterLikeUnit(units[p]) == letterLike)
        {
            --p;
            while (p > 0 && IsLowSurrogateUnit(units[p]))
                --p;
        }
        return p;
    }
    // Outside the text: white space.
    std::int32_t Class(std::int32_t index) const
    {
        return index >= 0 && index < length ? ClassOfUnit(units[index]) : kTextCharWhiteSpace;
    }
};
} // namespace RazezAraruz
