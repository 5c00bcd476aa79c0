// The string helpers: both hashes, the Latin-1 case tables and the hexadecimal conversions.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/ManagedString.h"

namespace uitests
{
namespace
{
namespace TextTools = TextMesh::TMP_TextTools;
using TextMeshTextToolsTest = UITest;

scripting::String* Utf16(const char16_t* units)
{
    std::size_t length = 0;
    while (units[length] != 0)
        ++length;
    return scripting::StringNewUtf16(units, length);
}

TEST_F(TextMeshTextToolsTest, HashesFoldEveryUnitAndWrap)
{
    struct Case
    {
        const char16_t* text;
        std::int32_t hash;
        std::uint32_t lowercaseHash;
    };
    // h = (h x 33) xor unit, from 0 and from 5381 over the lower-cased units.
    const Case cases[] = {
        {u"", 0, 5381u},
        {u"a", 97, 177604u},
        {u"ab", 3299, 5860902u},
        {u"Bold", 2491237, 2087730240u},
        {u"BOLD", 2450949, 2087730240u},
        {u"Kerning and a long name 1234567890", -499211468, 1154101265u},
        {u"\u00C0B", 6274, 5856647u},
        {u"\u00E0b", 7298, 5856647u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        scripting::String* text = Utf16(c.text);
        EXPECT_EQ(TextTools::StringHash(text), c.hash);
        EXPECT_EQ(TextTools::StringHashLowercase(text), c.lowercaseHash);
    }
    EXPECT_EQ(TextTools::StringHash(nullptr), 0);
    EXPECT_EQ(TextTools::StringHashLowercase(nullptr), 5381u);
}

TEST_F(TextMeshTextToolsTest, CaseTablesCoverLatin1)
{
    struct Case
    {
        char16_t unit;
        char16_t lower;
        char16_t upper;
    };
    const Case cases[] = {
        {u'a', u'a', u'A'},    {u'Z', u'z', u'Z'},    {u'1', u'1', u'1'},       {u'<', u'<', u'<'},
        {233, 233, 201},       {201, 233, 201},       {0xD7, 0xD7, 0xD7},       {0xF7, 0xF7, 0xF7},
        {0xDF, 0xDF, 0xDF},    {0xFF, 0xFF, 0xFF},    {0xB5, 0xB5, 0xB5},       {0xFE, 0xFE, 0xDE},
        {0x100, 0x100, 0x100}, {0x3A9, 0x3A9, 0x3A9}, {0xFFFF, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.unit));
        EXPECT_EQ(TextTools::ToLowerByTable(c.unit), c.lower);
        EXPECT_EQ(TextTools::ToUpperByTable(c.unit), c.upper);
    }
    // Every mapped unit comes back through the other table.
    int mapped = 0;
    for (char16_t unit = 0; unit < TextTools::kCaseTableLength; ++unit)
    {
        const char16_t upper = TextTools::ToUpperByTable(unit);
        if (upper != unit)
        {
            ++mapped;
            EXPECT_EQ(TextTools::ToLowerByTable(upper), unit) << static_cast<int>(unit);
        }
    }
    EXPECT_EQ(mapped, 26 + 30) << "the small letters with a Latin-1 capital";
}

TEST_F(TextMeshTextToolsTest, HexadecimalTextsSumTheirDigits)
{
    struct Case
    {
        const char16_t* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {u"", 0},
        {u"FF", 255},
        {u"ff", 255},
        {u"0a", 10},
        {u"G", 15},
        {u"7FFFFFFF", 2147483647},
        {u"80000000", std::numeric_limits<std::int32_t>::min()},
        {u"FFFFFFFF", -1},
        // 16^8 does not fit: the truncated power is the smallest integer.
        {u"100000000", std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(TextTools::HexStringToInt(Utf16(c.text)), c.value);
    }
    const struct
    {
        char16_t unit;
        std::int32_t value;
    } digits[] = {{u'0', 0}, {u'9', 9}, {u'A', 10}, {u'f', 15}, {u'g', 15}, {u' ', 15}, {0xFF10, 15}};
    for (const auto& d : digits)
        EXPECT_EQ(TextTools::HexDigitValue(d.unit), d.value) << static_cast<int>(d.unit);
}

TEST(TextMeshTruncationTest, OutOfRangeFloatsGiveTheSmallestInteger)
{
    const struct
    {
        float value;
        std::int32_t truncated;
    } cases[] = {
        {1.9f, 1},
        {-1.9f, -1},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, std::numeric_limits<std::int32_t>::min()},
        {2147483648.0f, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextMesh::TruncateToInt32(c.value), c.truncated) << c.value;
}
} // namespace
} // namespace uitests
