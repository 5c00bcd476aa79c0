// MarshalledString's inline conversion copies ASCII sixteen units at a time: one non-ASCII unit at
// any position of a block, of any magnitude (the 16-bit values at and above 0x8000 included), must
// still go through the full converter and give the same bytes as the unit-by-unit path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Export/BindingConventions.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "ScriptingRuntime/ManagedString.h"

namespace enginetests
{
namespace
{
// UTF-8 of one code point outside the surrogates.
std::string Utf8Of(char32_t c)
{
    std::string out;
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
    return out;
}

class MarshalledStringBlocks : public DomainTest
{
};

TEST_F(MarshalledStringBlocks, ANonAsciiUnitAnywhereInABlockIsConverted)
{
    const size_t kLength = 40;
    const char16_t values[] = {0x80, 0xFF, 0x100, 0x7FF, 0x4E2D, 0x8000, 0xFF80, 0xFFFD};
    const size_t positions[] = {0, 1, 7, 8, 15, 16, 17, 31, 32, 39};
    for (char16_t value : values)
    {
        for (size_t position : positions)
        {
            std::u16string units;
            std::string expected;
            for (size_t i = 0; i < kLength; ++i)
            {
                const char16_t unit = i == position ? value : static_cast<char16_t>('a' + i % 26);
                units += unit;
                expected += Utf8Of(unit);
            }
            MarshalledString text(scripting::StringNewUtf16(units.data(), units.size()));
            EXPECT_EQ(std::string(text.CStr(), text.Size()), expected)
                << "unit " << std::hex << static_cast<unsigned>(value) << " at " << std::dec << position;
        }
    }
}

TEST_F(MarshalledStringBlocks, SurrogatesAndBlockSizedTextsConvertExactly)
{
    struct Case
    {
        std::u16string units;
        std::string expected;
    };
    const std::string ascii16(16, 'q');
    const std::string ascii32(32, 'r');
    const std::string ascii80(kMarshalledStringInlineUnits, 's');
    std::u16string pair(20, u'p');
    pair[15] = 0xD83D; // U+1F600 across the end of the first block
    pair[16] = 0xDE00;
    std::string pairText(15, 'p');
    pairText += "\xF0\x9F\x98\x80";
    pairText += std::string(3, 'p');
    std::u16string lone(18, u'l');
    lone[17] = 0xDC00; // unpaired low surrogate after a whole ASCII block
    std::string loneText(17, 'l');
    loneText += "\xEF\xBF\xBD";
    std::u16string nul(17, u'n');
    nul[3] = 0; // a NUL unit is ASCII: kept, the size counts it
    std::string nulText(17, 'n');
    nulText[3] = '\0';
    const Case cases[] = {
        {std::u16string(ascii16.begin(), ascii16.end()), ascii16},
        {std::u16string(ascii32.begin(), ascii32.end()), ascii32},
        {std::u16string(ascii80.begin(), ascii80.end()), ascii80},
        {pair, pairText},
        {lone, loneText},
        {nul, nulText},
    };
    for (const Case& c : cases)
    {
        MarshalledString text(scripting::StringNewUtf16(c.units.data(), c.units.size()));
        EXPECT_EQ(std::string(text.CStr(), text.Size()), c.expected) << c.units.size() << " units";
    }
}
} // namespace
} // namespace enginetests
