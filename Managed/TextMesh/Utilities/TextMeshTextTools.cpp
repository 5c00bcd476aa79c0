/*
 * Looks up letter case in two tables built on first use, hashes strings unit by unit and reads
 * hexadecimal text as an integer. The lowercase hash sends each unit through the lower table
 * first; the hexadecimal reader takes its powers of 16 through TruncateToInt32. The tables are the
 * only state and stay constant once built. Hashes and sums are kept unsigned, so overflow wraps.
 */
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"

#include <array>
#include <cmath>
#include <limits>

#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
// Without this test the 0x20 offset would turn 0xD7 into 0xF7 and back, as if the two signs were a
// pair.
bool HasCounterpart(char16_t c)
{
    // Multiplication and division signs sit among the accented letters without a case.
    return c != 0xD7 && c != 0xF7;
}

struct CaseTables
{
    std::array<char16_t, TMP_TextTools::kCaseTableLength> lower{};
    std::array<char16_t, TMP_TextTools::kCaseTableLength> upper{};

    CaseTables()
    {
        // The micro sign, sharp s and y with diaeresis have no capital inside Latin-1: they stay.
        for (std::int32_t i = 0; i < TMP_TextTools::kCaseTableLength; ++i)
        {
            const auto c = static_cast<char16_t>(i);
            lower[i] = c;
            upper[i] = c;
            if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && HasCounterpart(c)))
                lower[i] = static_cast<char16_t>(c + 0x20);
            if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && HasCounterpart(c)))
                upper[i] = static_cast<char16_t>(c - 0x20);
        }
    }
};

const CaseTables& Tables()
{
    static const CaseTables tables;
    return tables;
}
} // namespace

std::int32_t TruncateToInt32(float value)
{
    constexpr float kLimit = 2147483648.0f; // 2^31, exact in float
    // Written as a negated range test so that NaN, which fails both comparisons, takes this
    // branch. In float the lower bound rounds back to -2^31, so exactly -2^31 lands here too and
    // gets the same result.
    if (!(value > -kLimit - 1.0f && value < kLimit))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

namespace TMP_TextTools
{
char16_t ToLowerByTable(char16_t c)
{
    return c >= kCaseTableLength ? c : Tables().lower[c];
}

char16_t ToUpperByTable(char16_t c)
{
    return c >= kCaseTableLength ? c : Tables().upper[c];
}

std::int32_t StringHash(const scripting::String* s)
{
    const char16_t* units = scripting::StringChars(s);
    const std::int32_t length = scripting::StringLength(s);
    // "AB" gives 65, then 65 x 33 = 2145, xor 66 = 2083.
    std::uint32_t h = 0;
    for (std::int32_t i = 0; i < length; ++i)
        h = (h * 33u) ^ units[i];
    return static_cast<std::int32_t>(h);
}

std::uint32_t StringHashLowercase(const scripting::String* s)
{
    const char16_t* units = scripting::StringChars(s);
    const std::int32_t length = scripting::StringLength(s);
    // The seed differs from StringHash, so the two hashes can't be compared: an empty string gives
    // 5381 here and 0 there.
    std::uint32_t h = 5381;
    for (std::int32_t i = 0; i < length; ++i)
        h = (h * 33u) ^ ToLowerByTable(units[i]);
    return h;
}

std::int32_t HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return 15;
}

std::int32_t HexStringToInt(const scripting::String* s)
{
    const char16_t* units = scripting::StringChars(s);
    const std::int32_t length = scripting::StringLength(s);
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < length; ++i)
    {
        // "1F" is 1 x 16 + 15 x 1 = 31. From the ninth digit on, the power no longer fits and
        // becomes -2147483648.
        const auto power = static_cast<float>(std::pow(16.0f, static_cast<float>(length - 1 - i)));
        sum += static_cast<std::uint32_t>(HexDigitValue(units[i])) *
               static_cast<std::uint32_t>(TruncateToInt32(power));
    }
    return static_cast<std::int32_t>(sum);
}
} // namespace TMP_TextTools
} // namespace TextMesh
