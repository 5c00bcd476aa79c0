// The text base's value conversions: hex digits, tag and hex colours, numbers and number lists with
// their end positions, the packed texture coordinate, and ranges outside the character array.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/TextMesh/TextComponents/Tests/TextTestSupport.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using RazezAraruz::Color32;
using TextMesh::TMP_TextBase;

class TextValueConversionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The tests pass managed arrays, which need a started runtime. SetUp runs before each
        // test, so the start is asked for again by every test of a process.
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    }
    static scripting::Array* Floats(std::size_t n)
    {
        return scripting::collections::NewStorage(scripting::collections::ElementClassOf<float>(), n);
    }
};

// Alpha counts too, so the results of "#f80" and "#f808" are told apart.
bool Same(Color32 a, Color32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(TextValueConversionsTest, HexDigitsAndColours)
{
    // Anything that is not a hex digit gives 15, the same as 'F', so a caller cannot tell the two
    // apart by the result. 'g' and 'G' lie just past the valid letters and '/' just before '0'.
    for (char16_t c : {u'g', u' ', u'#', u'G', u'z', u'/'})
        EXPECT_EQ(TMP_TextBase::HexDigitValue(c), 15) << static_cast<int>(c);
    EXPECT_EQ(TMP_TextBase::HexDigitValue(u'a'), 10);
    EXPECT_EQ(TMP_TextBase::HexDigitValue(u'F'), 15);
    EXPECT_EQ(TMP_TextBase::HexDigitValue(u'7'), 7);

    struct Case
    {
        std::u16string chars;
        std::int32_t tagLength;
        Color32 expected;
    };
    // The length, which counts the '#', picks the form. Lengths 4 and 5 double each digit: f, 8, 0
    // become ff, 88, 00, or 255, 136, 0. Lengths 7 and 9 take two digits per channel. A "color="
    // in front adds 6, so 4 becomes 10. Without alpha digits alpha is 255, and a length that fits
    // no form gives white.
    const Case cases[] = {
        {u"#f80", 4, {255, 136, 0, 255}},          {u"#f808", 5, {255, 136, 0, 136}},
        {u"#102030", 7, {16, 32, 48, 255}},        {u"#10203040", 9, {16, 32, 48, 64}},
        {u"color=#f80", 10, {255, 136, 0, 255}},   {u"color=#f808", 11, {255, 136, 0, 136}},
        {u"color=#102030", 13, {16, 32, 48, 255}}, {u"color=#10203040", 15, {16, 32, 48, 64}},
        {u"#f80zz", 6, {255, 255, 255, 255}},      {u"#f80zzzz", 8, {255, 255, 255, 255}},
        {u"#f80", 9, {255, 255, 255, 255}}, // longer than the characters there are
        {u"#f80", -1, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        const Color32 got = TMP_TextBase::ColorFromTag(texttests::CharArray(c.chars), c.tagLength);
        EXPECT_TRUE(Same(got, c.expected)) << c.tagLength << ": " << int(got.r) << " " << int(got.g) << " "
                                           << int(got.b) << " " << int(got.a);
    }
    EXPECT_TRUE(Same(TMP_TextBase::ColorFromTag(nullptr, 4), Color32{255, 255, 255, 255}));

    // The '#' is at index 2 of 11 characters, so a length of 9 ends exactly at the end of the
    // array, while the same length from index 4 would need 13.
    scripting::Array* hex = texttests::CharArray(u"xx#10203040");
    EXPECT_TRUE(Same(TMP_TextBase::ColorFromHex(hex, 2, 7), Color32{16, 32, 48, 255}));
    EXPECT_TRUE(Same(TMP_TextBase::ColorFromHex(hex, 2, 9), Color32{16, 32, 48, 64}));
    EXPECT_TRUE(Same(TMP_TextBase::ColorFromHex(hex, 2, 8), Color32{255, 255, 255, 255}));
    EXPECT_TRUE(Same(TMP_TextBase::ColorFromHex(hex, 4, 9), Color32{255, 255, 255, 255})) << "past the end";
    EXPECT_TRUE(Same(TMP_TextBase::ColorFromHex(hex, -1, 7), Color32{255, 255, 255, 255}));
}

TEST_F(TextValueConversionsTest, NumbersStopAtACommaAndReportWhereTheyEnded)
{
    struct Case
    {
        std::u16string text; // parsed from index 1 (index 0 is a placeholder)
        float expected;
        std::int32_t lastIndex; // absolute
    };
    // At a comma the end is the index of the comma, or of the space after it: 2 for "=3,4" and 3
    // for "=3, 4", so the next digit is one further on. Without a comma it is the end of the
    // range, with letters passed over: 5 for "=12px". A second point does not stop the number:
    // "1.5.5" gives 1 + 0.5 + 0.5 = 2.
    const Case cases[] = {
        {u"=-1.25", -1.25f, 6}, {u"=12px", 12.0f, 5}, {u"=1.5.5", 2.0f, 6}, {u"=3, 4", 3.0f, 3},
        {u"=3,4", 3.0f, 2},     {u"=-", 0.0f, 2},     {u"=+7", 7.0f, 3},    {u"=0.125", 0.125f, 6},
    };
    for (const Case& c : cases)
    {
        scripting::Array* chars = texttests::CharArray(c.text);
        // No case expects -1, so an end that was never written fails the test.
        std::int32_t last = -1;
        const float got =
            TMP_TextBase::ParseNumber(chars, 1, static_cast<std::int32_t>(c.text.size()) - 1, last);
        EXPECT_FLOAT_EQ(got, c.expected) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(last, c.lastIndex) << std::string(c.text.begin(), c.text.end());
    }
    std::int32_t last = -1;
    // A start at index 0 is refused like a negative one: the value is -9999 and the end 0.
    EXPECT_EQ(TMP_TextBase::ParseNumber(texttests::CharArray(u"12"), 0, 2, last), -9999.0f);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(TMP_TextBase::ParseNumber(texttests::CharArray(u"=12"), 1, 2), 12.0f)
        << "the form without the end";
    EXPECT_EQ(TMP_TextBase::ParseNumber(texttests::CharArray(u"=12"), 1, 100, last), 12.0f)
        << "a range past the end";
    EXPECT_EQ(last, 3);
    EXPECT_EQ(TMP_TextBase::ParseNumber(texttests::CharArray(u"=12"), -1, 2, last), -9999.0f)
        << "a start before the array";
    EXPECT_EQ(last, 0);
    // A start past the end counts as an empty range and not as a refused one, so the value is 0
    // and not -9999.
    EXPECT_EQ(TMP_TextBase::ParseNumber(texttests::CharArray(u"=12"), 5, 2, last), 0.0f)
        << "a start past the end";
    EXPECT_EQ(last, 3) << "the end of the array";
}

TEST_F(TextValueConversionsTest, NumberListsStoreEachValue)
{
    struct Case
    {
        std::u16string text;
        std::int32_t capacity;
        std::vector<float> expected;
    };
    // The count returned is the number of values stored: four numbers into two elements give 2,
    // and a lone "=" leaves a range of length 0 and gives 0.
    const Case cases[] = {
        {u"=1,2,3", 8, {1, 2, 3}},
        {u"=1, 2", 8, {1, 2}},
        {u"=1,2,3,4", 2, {1, 2}}, // no more than the array holds
        {u"=", 8, {}},
    };
    for (const Case& c : cases)
    {
        scripting::Array* values = Floats(static_cast<std::size_t>(c.capacity));
        const std::int32_t count = TMP_TextBase::ParseNumberList(
            texttests::CharArray(c.text), 1, static_cast<std::int32_t>(c.text.size()) - 1, values);
        // Fatal, because the loop below uses the count to index the expected values.
        ASSERT_EQ(count, static_cast<std::int32_t>(c.expected.size()))
            << std::string(c.text.begin(), c.text.end());
        for (std::int32_t i = 0; i < count; ++i)
            EXPECT_EQ(scripting::ArrayData<float>(values)[i], c.expected[static_cast<std::size_t>(i)]);
    }
}

TEST_F(TextValueConversionsTest, PackedTextureCoordinates)
{
    // Each coordinate is scaled to 0..511 and the first is multiplied by 4096: 511 * 4096 + 511 =
    // 2093567, which a float holds exactly. For 0.5 the product 255.5 is cut to 255, and 255 *
    // 4096 = 1044480.
    EXPECT_EQ(TMP_TextBase::PackTexCoord(1.0f, 1.0f), 2093567.0f);
    EXPECT_EQ(TMP_TextBase::PackTexCoord(1.0f, 0.0f), 2093056.0f);
    EXPECT_EQ(TMP_TextBase::PackTexCoord(0.5f, 0.0f), 1044480.0f);
    // The form with three arguments puts the packed pair in x and passes the third value through
    // unchanged in y.
    const RazezAraruz::Vector2 packed = TMP_TextBase::PackTexCoord(1.0f, 1.0f, 0.75f);
    EXPECT_EQ(packed.x, 2093567.0f);
    EXPECT_EQ(packed.y, 0.75f);
}
} // namespace
