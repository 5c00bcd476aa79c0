// TMP_TextBase's value conversions of tag values (see TextBase.h). They read only their arguments;
// positions outside the character array read as absent (a colour of the wrong shape is white, a
// number ends at the array's end), so a bad range never reads past the array.

#include "Managed/TextMesh/TextComponents/TextBase.h"

#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Color32;

constexpr float kInvalidNumber = -9999.0f;
constexpr Color32 kWhite{255, 255, 255, 255};

std::int32_t LengthOf(const scripting::Array* chars)
{
    return static_cast<std::int32_t>(scripting::ArrayLength(chars));
}

// The hex digits of the array from `first`, read only when `count` of them are inside it.
struct Digits
{
    const char16_t* units;
    std::int32_t first;

    std::int32_t Value(std::int32_t k) const { return TMP_TextTools::HexDigitValue(units[first + k]); }
    // Doubles the digit, as in CSS short colours: v * 17 equals v * 16 + v, so F gives 255 and 8
    // gives 136 (hex 88).
    std::uint8_t Single(std::int32_t k) const { return static_cast<std::uint8_t>(Value(k) * 17); }
    std::uint8_t Pair(std::int32_t k) const
    {
        // First digit high, second low: A0 gives 10 * 16 + 0 = 160.
        return static_cast<std::uint8_t>(Value(k) * 16 + Value(k + 1));
    }
};

Color32 ShortColor(const Digits& d, bool withAlpha)
{
    return Color32{d.Single(0), d.Single(1), d.Single(2), withAlpha ? d.Single(3) : std::uint8_t{255}};
}

Color32 LongColor(const Digits& d, bool withAlpha)
{
    return Color32{d.Pair(0), d.Pair(2), d.Pair(4), withAlpha ? d.Pair(6) : std::uint8_t{255}};
}
} // namespace

std::int32_t TMP_TextBase::HexDigitValue(char16_t c)
{
    return TMP_TextTools::HexDigitValue(c);
}

// The length alone selects the form. Lengths 4 to 9 have their digits from index 1, as in #F80;
// lengths 10 to 15 have them from index 7, as in color=#F80, which has ten characters. The prefix
// itself is not checked.
RazezAraruz::Color32 TMP_TextBase::ColorFromTag(scripting::Array* chars, std::int32_t tagLength)
{
    // The last digit read is at tagLength - 1 in every case below, so this one test covers all the
    // reads.
    if (tagLength <= 0 || tagLength > LengthOf(chars))
        return kWhite;
    const char16_t* units = scripting::ArrayData<char16_t>(chars);
    switch (tagLength)
    {
        case 4:
            return ShortColor(Digits{units, 1}, false);
        case 5:
            return ShortColor(Digits{units, 1}, true);
        case 7:
            return LongColor(Digits{units, 1}, false);
        case 9:
            return LongColor(Digits{units, 1}, true);
        case 10:
            return ShortColor(Digits{units, 7}, false);
        case 11:
            return ShortColor(Digits{units, 7}, true);
        case 13:
            return LongColor(Digits{units, 7}, false);
        case 15:
            return LongColor(Digits{units, 7}, true);
        default:
            return kWhite;
    }
}

RazezAraruz::Color32 TMP_TextBase::ColorFromHex(scripting::Array* chars, std::int32_t start,
                                                std::int32_t length)
{
    if (length != 7 && length != 9)
        return kWhite;
    // Subtracting length from the array size, and not adding it to start, avoids overflow for a
    // large start. An array shorter than length makes the right side negative and is rejected too.
    if (start < 0 || start > LengthOf(chars) - length)
        return kWhite;
    // The unit at start is skipped without a look at it; the digits begin right after.
    return LongColor(Digits{scripting::ArrayData<char16_t>(chars), start + 1}, length == 9);
}

float TMP_TextBase::ParseNumber(scripting::Array* chars, std::int32_t start, std::int32_t length,
                                std::int32_t& lastIndex)
{
    // Start 0 is the parser's "no value"; a start before the array is no number either.
    if (start <= 0)
    {
        lastIndex = 0;
        return kInvalidNumber;
    }
    const std::int32_t available = LengthOf(chars);
    const std::int64_t wanted = static_cast<std::int64_t>(start) + length;
    const std::int32_t end = static_cast<std::int32_t>(wanted < available ? wanted : available);
    // Set before any return from here on, so without a comma lastIndex is the end of the range.
    // ParseNumberList uses this to see that the list is finished.
    lastIndex = end < 0 ? 0 : end;
    // An empty range yields 0, not kInvalidNumber.
    if (start >= end)
        return 0.0f;
    const char16_t* units = scripting::ArrayData<char16_t>(chars);
    std::int32_t i = start;
    float sign = 1.0f;
    if (units[i] == u'-' || units[i] == u'+')
    {
        sign = units[i] == u'-' ? -1.0f : 1.0f;
        ++i;
    }
    float sum = 0.0f;
    bool integerPart = true;
    float multiplier = 0.0f;
    for (; i < end; ++i)
    {
        const char16_t c = units[i];
        if (c == u'.')
        {
            integerPart = false;
            multiplier = 0.1f;
        }
        else if (c >= u'0' && c <= u'9')
        {
            const auto digit = static_cast<float>(c - u'0');
            if (integerPart)
                sum = digit * sign + sum * 10.0f;
            else
            {
                const float t = digit * multiplier;
                multiplier *= 0.1f;
                sum = sum + t * sign;
            }
        }
        else if (c == u',')
        {
            // Stops at the comma, or at one space after it, so the next number starts at lastIndex
            // + 1. Other characters that are neither digits nor a dot are passed over: 12px gives
            // 12.
            lastIndex = i + 1 < end && units[i + 1] == u' ' ? i + 1 : i;
            return sum;
        }
    }
    return sum;
}

float TMP_TextBase::ParseNumber(scripting::Array* chars, std::int32_t start, std::int32_t length)
{
    std::int32_t lastIndex = 0;
    return ParseNumber(chars, start, length, lastIndex);
}

// Returns how many values were stored, at most the capacity of values; further numbers are left
// unread. A trailing comma adds a 0, because the empty range after it is parsed as well.
std::int32_t TMP_TextBase::ParseNumberList(scripting::Array* chars, std::int32_t start, std::int32_t length,
                                           scripting::Array* values)
{
    if (length <= 0)
        return 0;
    const std::int32_t capacity = LengthOf(values);
    float* stored = scripting::ArrayData<float>(values);
    const std::int64_t wanted = static_cast<std::int64_t>(start) + length;
    const std::int64_t end = wanted < LengthOf(chars) ? wanted : LengthOf(chars);
    std::int32_t count = 0;
    while (count < capacity)
    {
        std::int32_t last = 0;
        stored[count] = ParseNumber(chars, start, length, last);
        count += 1;
        if (last >= end)
            return count;
        // For 1,2 at start 5 the end is 8. The comma at 6 leaves length 1 and start 7; the second
        // number then sets last to 8 and ends the loop.
        length = static_cast<std::int32_t>(end - last - 1);
        start = last + 1;
    }
    return count;
}

float TMP_TextBase::PackTexCoord(float x, float y)
{
    // x goes in steps of 4096 and y below them: (1, 1) gives 511 * 4096 + 511 = 2093567. For
    // inputs from 0 to 1 this stays under 2^24, so the float holds it exactly; y must stay small
    // enough not to reach into x's steps.
    const double packed = static_cast<double>(TruncateToInt32(x * 511.0f)) * 4096.0 +
                          static_cast<double>(TruncateToInt32(y * 511.0f));
    return static_cast<float>(packed);
}

RazezAraruz::Vector2 TMP_TextBase::PackTexCoord(float x, float y, float scale)
{
    // The same packing in float arithmetic, with scale passed through unchanged as the second
    // component.
    const float packed = static_cast<float>(TruncateToInt32(x * 511.0f)) * 4096.0f +
                         static_cast<float>(TruncateToInt32(y * 511.0f));
    return Vector2{packed, scale};
}
} // namespace TextMesh
