// Text parsing helpers: colours from comma-separated text, 3-vectors from lines, key symbol names
// and component-wise division.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Support/TextParsing.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using ZuvEvovado::TextParsing;

TEST(TextParsing, ColoursFromFourNumbersOrNothing)
{
    // Distinct values that no row parses to, so an unwanted write to any channel shows up.
    const Color before{0.1f, 0.2f, 0.3f, 0.4f};
    const struct
    {
        // Letters, brackets and spaces around the numbers are ignored, and so is a fifth number
        // such as 99. An empty field, an unfinished exponent or "1-2" fails the whole text, as
        // does 1e39, which is beyond the float range.
        const char* text;
        bool parsed;
        Color expected;
    } cases[] = {
        {"1,0.5,0,1", true, {1, 0.5f, 0, 1}},
        {"RGBA(1, 0.5, 0, 1)", true, {1, 0.5f, 0, 1}},
        {"-1,+2,3e-1,4E1,99", true, {-1, 2, 0.3f, 40}},
        {".5,5.,0,0", true, {0.5f, 5, 0, 0}},
        {"1,0.5,0", false, before},
        {"1,,0,1", false, before},
        {"1,0.5,0,1e39", false, before},
        {"1,0.5,0,-1e39", false, before},
        {"1,0.5,0,1e", false, before},
        {"1-2,0,0,1", false, before},
        {"", false, before},
    };
    for (const auto& c : cases)
    {
        // Starts from the known colour, so rows that fail also check that the output was left
        // untouched.
        Color color = before;
        EXPECT_EQ(TextParsing::TryParseColor(c.text, color), c.parsed) << c.text;
        EXPECT_FLOAT_EQ(color.r, c.expected.r) << c.text;
        EXPECT_FLOAT_EQ(color.g, c.expected.g) << c.text;
        EXPECT_FLOAT_EQ(color.b, c.expected.b) << c.text;
        EXPECT_FLOAT_EQ(color.a, c.expected.a) << c.text;
    }
    // The cast gives the null a definite type for the call. Null text counts as a failed parse and
    // does not raise.
    Color missing = before;
    EXPECT_FALSE(TextParsing::TryParseColor(static_cast<const char*>(nullptr), missing));
    EXPECT_EQ(missing.r, before.r);

    // Unlike TryParseColor, this call overwrites the output on failure: it returns false and sets
    // all four channels to white.
    Color white = before;
    EXPECT_FALSE(TextParsing::ColorWithString("1,0.5,0", white));
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.g, 1.0f);
    EXPECT_EQ(white.b, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
    Color orange = before;
    EXPECT_TRUE(TextParsing::ColorWithString("1,0.5,0,1", orange));
    EXPECT_EQ(orange.g, 0.5f);
}

// Each line stands alone: one whose first three fields are not all numbers is skipped, and later
// lines still count. Fields after the third are ignored.
TEST(TextParsing, VectorsFromTheLinesThatHoldThreeNumbers)
{
    const struct
    {
        const char* text;
        // Brackets around a number mean negative, so "(6)" is -6, but "(-1)" carries two signs and
        // drops its line. A leading currency sign, the bytes C2 A4, is accepted. That literal is
        // split because the 5 after it would otherwise be read as part of the hex escape.
        std::vector<Vector3> expected;
    } cases[] = {
        {"1,2,3\n4,5", {{1, 2, 3}}},
        {"1,2,3,4", {{1, 2, 3}}},
        {"1, 2, 3\r\n-4.5,  (6), 7e1\r\n", {{1, 2, 3}, {-4.5f, -6, 70}}},
        {"// a comment, with, commas\n0,0,0", {{0, 0, 0}}},
        {"a,b,c\n1,x,3\n\n7,8,9", {{7, 8, 9}}},
        {"1e39,0,0\n\xC2\xA4"
         "5,1,1",
         {{5, 1, 1}}},
        {"(-1),0,0\n+2,-0,1", {{2, -0.0f, 1}}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        const std::vector<Vector3> vectors = TextParsing::Vector3ArrayFromText(c.text);
        // Stops here on a size mismatch, since the loop indexes both lists with the same i.
        ASSERT_EQ(vectors.size(), c.expected.size()) << c.text;
        for (std::size_t i = 0; i < vectors.size(); ++i)
        {
            // The float comparison treats 0 and -0 as equal, so the sign of the -0 row is not
            // verified.
            EXPECT_FLOAT_EQ(vectors[i].x, c.expected[i].x) << c.text;
            EXPECT_FLOAT_EQ(vectors[i].y, c.expected[i].y) << c.text;
            EXPECT_FLOAT_EQ(vectors[i].z, c.expected[i].z) << c.text;
        }
    }
}

TEST(TextParsing, KeySymbolNamesAndOtherCharacters)
{
    const struct
    {
        // Characters without a key name come back as UTF-8 of one to three bytes. The last row is
        // half of a surrogate pair, which is no character by itself, so the replacement character
        // U+FFFD is expected.
        char16_t character;
        std::string text;
    } cases[] = {
        {u'\u21E7', "Shift"},    {u'\u2318', "Command"},      {u'\u2325', "Option"},
        {u'\u2387', "Option"},   {u'\u232B', "Delete"},       {u'A', "A"},
        {u'\u00E9', "\xC3\xA9"}, {u'\u20AC', "\xE2\x82\xAC"}, {u'\xD800', "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextParsing::KeyGlyphText(c.character), c.text) << static_cast<int>(c.character);
}

TEST(TextParsing, DivisionIsComponentWise)
{
    EXPECT_EQ(TextParsing::DivideComponents(Vector2{6, 9}, Vector2{2, -3}), (Vector2{3, -3}));
    EXPECT_EQ(TextParsing::DivideComponents(Vector3{1, 8, -4}, Vector3{4, 2, 8}), (Vector3{0.25f, 4, -0.5f}));
    // Zero divisors are not caught but follow floating-point rules: 1/0 is plus infinity, -1/0
    // minus infinity and 0/0 NaN. NaN never equals itself, hence isnan in place of a comparison.
    const Vector3 zero = TextParsing::DivideComponents(Vector3{1, -1, 0}, Vector3{0, 0, 0});
    EXPECT_TRUE(std::isinf(zero.x) && zero.x > 0);
    EXPECT_TRUE(std::isinf(zero.y) && zero.y < 0);
    EXPECT_TRUE(std::isnan(zero.z));
}
} // namespace
} // namespace zuvevovadotests
