/*
 * Checks number formatting and parsing, first through the plain functions and then through the
 * managed ones built for class library behaviour. The Format functions return false and leave the
 * text empty on a bad format, and the Parse functions return a result that keeps bad syntax apart
 * from overflow. In the managed functions such failures become exceptions, while the TryParse
 * forms return false and set the output to zero. The round-trip test joins both directions by
 * parsing formatted text and comparing the bits.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace scripting;

namespace
{
// Widens char by char, which is correct for ASCII only; the texts passed to it are formatted
// finite numbers.
std::u16string U16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// An empty format asks for the default text. A refused format fails the calling test and returns
// an empty string.
std::string Double(double value, const char* format = "")
{
    std::string text;
    EXPECT_TRUE(FormatDouble(value, format, text)) << format;
    return text;
}

std::string Single(float value, const char* format = "")
{
    std::string text;
    EXPECT_TRUE(FormatSingle(value, format, text)) << format;
    return text;
}

// Comparing bits tells -0.0 from 0.0, which == treats as equal.
std::uint64_t Bits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
} // namespace

TEST(NumberFormat, DoubleDefaultTextIsShortestInGeneralLayout)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Large values switch to an exponent when they have more integer digits than both 15 and their
    // count of significant digits. 1e15 has 16 integer digits and one significant, so it switches;
    // 1234567890123456 needs all 16 and stays plain; 1.5e16 has 17 and switches. Small values
    // switch between 0.0001 and 0.00001.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {100.0, "100"},
        {1e14, "100000000000000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1234567890123456.0, "1234567890123456"}, // as many digits as it needs, then no exponent
        {1.5e16, "1.5E+16"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e-300, "1.5E-300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Double(c.value), c.text);
        // For a double, "R" must give the same text as the default.
        EXPECT_EQ(Double(c.value, "R"), c.text);
    }
}

TEST(NumberFormat, SingleDefaultTextIsShortestInGeneralLayout)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The same layout rule with 7 in place of 15: 1e7 has 8 integer digits but one significant and
    // switches, while 16777216 needs all 8 and stays plain. One third takes eight digits because
    // 0.3333333 would read back as a different float.
    const Case cases[] = {
        {0.1f, "0.1"},           {1.0f / 3.0f, "0.33333334"},
        {1234567.0f, "1234567"}, {16777216.0f, "16777216"},
        {1e7f, "1E+07"},         {1e-5f, "1E-05"},
        {-2.5f, "-2.5"},         {std::numeric_limits<float>::max(), "3.4028235E+38"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Single(c.value), c.text);
}

TEST(NumberFormat, StandardFormatsOfIntegersAndFloats)
{
    struct Case
    {
        std::int64_t value;
        int bits;
        const char* format;
        const char* text;
    };
    // bits is the width of the original integer and decides the hex text of a negative value: -1
    // is FFFFFFFF at 32 bits and FF at 8. The precision of D counts digits without the sign, so
    // -42 with D5 has six characters. E writes at least three exponent digits and G at least two.
    // 99999 with G2 rounds up to 1.0E+05, and G then drops the trailing zero.
    const Case integers[] = {
        {std::numeric_limits<std::int32_t>::min(), 32, "", "-2147483648"},
        {std::numeric_limits<std::int64_t>::min(), 64, "G", "-9223372036854775808"},
        {42, 32, "D5", "00042"},
        {-42, 32, "D5", "-00042"},
        {255, 32, "X", "FF"},
        {255, 32, "x4", "00ff"},
        {-1, 32, "X", "FFFFFFFF"},
        {-1, 8, "X", "FF"},
        {1234567, 32, "N0", "1,234,567"},
        {-1234, 32, "N", "-1,234.00"},
        {1234, 32, "F1", "1234.0"},
        {12345, 32, "E2", "1.23E+004"},
        {12355, 32, "e2", "1.24e+004"},
        {12345, 32, "G2", "1.2E+04"},
        {99999, 32, "G2", "1E+05"},
    };
    for (const Case& c : integers)
    {
        std::string text;
        EXPECT_TRUE(FormatInteger(c.value, c.bits, c.format, text)) << c.format;
        EXPECT_EQ(text, c.text) << c.value << " " << c.format;
    }
    EXPECT_EQ(Double(3.14159, "F2"), "3.14");
    EXPECT_EQ(Double(-1234567.891, "N2"), "-1,234,567.89");
    EXPECT_EQ(Double(1234.5678, "E2"), "1.23E+003");
    EXPECT_EQ(Double(1234.5678, "e"), "1.234568e+003");
    EXPECT_EQ(Double(0.000123456, "G3"), "0.000123");
    EXPECT_EQ(Double(123456.0, "G3"), "1.23E+05");
    EXPECT_EQ(Double(1.0, "F0"), "1");
    // The case of the format letter carries over to the exponent sign, for g here and r below.
    EXPECT_EQ(Double(1e20, "g"), "1e+20");
    EXPECT_EQ(Double(1e20, "r"), "1e+20");
    EXPECT_EQ(Single(0.1f, "F3"), "0.100");
    // The longest texts the formats can make.
    EXPECT_EQ(Double(std::numeric_limits<double>::max(), "F99").size(), 309u + 1 + 99);
    // Besides 309 integer digits and 99 decimals there are a minus, a point and 102 commas, since
    // 309 digits make 103 groups of three.
    EXPECT_EQ(Double(-std::numeric_limits<double>::max(), "N99").size(), 1 + 309u + 102 + 1 + 99);
    // One digit, a point, 99 decimals and the five characters of E-324.
    EXPECT_EQ(Double(std::numeric_limits<double>::denorm_min(), "E99").size(), 1u + 1 + 99 + 5);
}

TEST(NumberFormat, BadFormatStringsFail)
{
    // Custom patterns such as 0.00 and # are refused just like an unknown letter. D100 is one past
    // a precision of 99, which F, N and E accept above.
    for (const char* format : {"Q", "D100", "F-1", "0.00", "#", "G 2", "1"})
    {
        // The leftover text shows that a failed call clears the output.
        std::string text = "stale";
        EXPECT_FALSE(FormatInteger(5, 32, format, text)) << format;
        EXPECT_TRUE(text.empty());
        EXPECT_FALSE(FormatDouble(5.0, format, text)) << format;
    }
    std::string text;
    EXPECT_FALSE(FormatDouble(5.0, "D", text)); // integer-only formats
    EXPECT_FALSE(FormatDouble(5.0, "X", text));
    // The reverse case: R applies to floating-point values and not to integers.
    EXPECT_FALSE(FormatInteger(5, 32, "R", text));
}

TEST(NumberFormat, FloatingTextRoundTripsBitForBit)
{
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i)
    {
        double value;
        // Random bits, not random values, spread the test over the whole range of exponents, both
        // signs and subnormal numbers.
        const std::uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof(value));
        // Infinities and NaN are left out: a NaN carries payload bits that the text "NaN" cannot
        // keep.
        if (!std::isfinite(value))
            continue;
        double back = 0;
        ASSERT_EQ(ParseDouble(U16(Double(value)), back), NumberParseResult::kOk) << Double(value);
        ASSERT_EQ(Bits(back), Bits(value)) << Double(value);

        float single;
        // The upper half of the same draw serves as the float's pattern. A draw whose double was
        // not finite never gets this far.
        const std::uint32_t singleBits = static_cast<std::uint32_t>(bits >> 32);
        std::memcpy(&single, &singleBits, sizeof(single));
        if (!std::isfinite(single))
            continue;
        float singleBack = 0;
        ASSERT_EQ(ParseSingle(U16(Single(single)), singleBack), NumberParseResult::kOk);
        // Compared as bytes for the same reason as the doubles: a lost minus on zero would pass
        // ==.
        ASSERT_EQ(std::memcmp(&singleBack, &single, sizeof(single)), 0) << Single(single);
    }
}

TEST(NumberParse, IntegersTable)
{
    struct Case
    {
        const char16_t* text;
        NumberParseResult result;
        std::int64_t value;
    };
    // Syntax is judged over the whole text before range: 99999999999999999999x is a bad format
    // although its digits alone would overflow. White space may surround the number but not split
    // it, and group separators and hex prefixes are refused. The value column counts only in rows
    // that expect kOk.
    const Case cases[] = {
        {u" 42 ", NumberParseResult::kOk, 42},
        {u"\t+7\n", NumberParseResult::kOk, 7},
        {u"-0", NumberParseResult::kOk, 0},
        {u"007", NumberParseResult::kOk, 7},
        {u"2147483647", NumberParseResult::kOk, 2147483647},
        {u"-2147483648", NumberParseResult::kOk, -2147483648LL},
        {u"2147483648", NumberParseResult::kOverflow, 0},
        {u"-2147483649", NumberParseResult::kOverflow, 0},
        {u"99999999999999999999999", NumberParseResult::kOverflow, 0},
        {u"", NumberParseResult::kBadFormat, 0},
        {u"  ", NumberParseResult::kBadFormat, 0},
        {u"+", NumberParseResult::kBadFormat, 0},
        {u"12a", NumberParseResult::kBadFormat, 0},
        {u"1 2", NumberParseResult::kBadFormat, 0},
        {u"1,000", NumberParseResult::kBadFormat, 0},
        {u"0x10", NumberParseResult::kBadFormat, 0},
        {u"--1", NumberParseResult::kBadFormat, 0},
        {u"99999999999999999999x", NumberParseResult::kBadFormat, 0},
    };
    for (const Case& c : cases)
    {
        std::int64_t value = -99;
        // The caller supplies the limits, so one parser serves the 32-bit range here and the
        // 64-bit range below.
        EXPECT_EQ(ParseInteger(c.text, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), value),
                  c.result)
            << Utf8(StringNewUtf16(c.text, std::char_traits<char16_t>::length(c.text)));
        if (c.result == NumberParseResult::kOk)
        {
            EXPECT_EQ(value, c.value);
        }
    }
    std::int64_t value = 0;
    // This magnitude fits 64 bits only with the minus sign, so building it as a positive
    // std::int64_t first would overflow. The same digits without the sign must be reported as too
    // large.
    EXPECT_EQ(ParseInteger(u"-9223372036854775808", std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max(), value),
              NumberParseResult::kOk);
    EXPECT_EQ(value, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ParseInteger(u"9223372036854775808", std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max(), value),
              NumberParseResult::kOverflow);
}

TEST(NumberParse, FloatsTable)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char16_t* text;
        bool ok;
        double value;
    };
    // Running out of range is no failure for floating point: 1e400 becomes infinity and 1e-400
    // becomes 0. A comma may follow a digit but not come first, and digits are needed on at least
    // one side of the point and after an e. Only ASCII digits count, so U+0661, a digit one in
    // another script, is refused.
    const Case cases[] = {
        {u"1.5", true, 1.5},        {u" -2.5e3 ", true, -2500.0},
        {u"1,234.5", true, 1234.5}, {u".5", true, 0.5},
        {u"5.", true, 5.0},         {u"1E-2", true, 0.01},
        {u"1e400", true, inf},      {u"-1e400", true, -inf},
        {u"1e-400", true, 0.0},     {u"Infinity", true, inf},
        {u"-infinity", true, -inf}, {u"", false, 0},
        {u".", false, 0},           {u"e5", false, 0},
        {u"1e", false, 0},          {u"1e+", false, 0},
        {u"1.2.3", false, 0},       {u",1", false, 0},
        {u"1_0", false, 0},         {u"0x1p3", false, 0},
        {u"1.5f", false, 0},        {u"\u0661", false, 0},
    };
    for (const Case& c : cases)
    {
        double value = -99;
        const NumberParseResult result = ParseDouble(c.text, value);
        EXPECT_EQ(result == NumberParseResult::kOk, c.ok)
            << Utf8(StringNewUtf16(c.text, std::char_traits<char16_t>::length(c.text)));
        if (c.ok)
        {
            EXPECT_EQ(value, c.value);
        }
    }
    // NaN is kept out of the table because it never equals itself and would fail the comparison
    // there.
    double nan = 0;
    EXPECT_EQ(ParseDouble(u"NaN", nan), NumberParseResult::kOk);
    EXPECT_TRUE(std::isnan(nan));
    float single = 0;
    EXPECT_EQ(ParseSingle(u"1e39", single), NumberParseResult::kOk); // past float's range
    EXPECT_TRUE(std::isinf(single));
}

TEST(NumberParse, ManagedFunctionsRaiseTheClassLibraryExceptions)
{
    EXPECT_EQ(Int32Parse(StringNew(" -17 ")), -17);
    EXPECT_EQ(DoubleParse(StringNew("0.1")), 0.1);

    // The text is a valid number that would fit 64 bits but exceeds 2147483647, so this is an
    // overflow and not a format error, and the message names the type.
    Exception* overflow = Caught([] { Int32Parse(StringNew("3000000000")); });
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(ObjectGetClass(overflow), OverflowException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(overflow)), "Value was either too large or too small for an Int32.");

    Exception* format = Caught([] { Int64Parse(StringNew("12x")); });
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(ObjectGetClass(format), FormatException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(format)), kBadFormatMessage);
    EXPECT_EQ(ObjectGetClass(Caught([] { SingleParse(StringNew("abc")); })), FormatException::ManagedClass());

    // A null string is told apart from unreadable text: it raises the argument exception, with the
    // parameter's name, and not FormatException.
    Exception* null = Caught([] { DoubleParse(nullptr); });
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(ObjectGetClass(null), ArgumentNullException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetParamName(null)), "s");

    // A bad format string raises when formatting too, with the same class as bad input does when
    // parsing.
    EXPECT_EQ(ObjectGetClass(Caught([] { Int32ToString(1, StringNew("Z")); })),
              FormatException::ManagedClass());
    EXPECT_EQ(Utf8(Int32ToString(-5, StringNew("D3"))), "-005");
    EXPECT_EQ(Utf8(DoubleToString(2.5)), "2.5");
    EXPECT_EQ(Utf8(SingleToString(0.2f)), "0.2");
}

TEST(NumberParse, TryParseNeverRaises)
{
    // The nonzero start shows that a failed call writes zero and does not leave the output alone.
    // It is set again before the overflow case so that each failure is tested by itself.
    std::int32_t value = 5;
    EXPECT_FALSE(Int32TryParse(nullptr, value));
    EXPECT_EQ(value, 0);
    value = 5;
    EXPECT_FALSE(Int32TryParse(StringNew("2147483648"), value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(Int32TryParse(StringNew("2147483647"), value));
    EXPECT_EQ(value, 2147483647);
    std::int64_t wide = 0;
    EXPECT_TRUE(Int64TryParse(StringNew("-9223372036854775808"), wide));
    EXPECT_EQ(wide, std::numeric_limits<std::int64_t>::min());
    double number = 1;
    EXPECT_FALSE(DoubleTryParse(StringNew("1..2"), number));
    EXPECT_EQ(number, 0.0);
    float single = 0;
    // Eight digits are enough to get back exactly the float nearest to one third, so plain
    // equality holds.
    EXPECT_TRUE(SingleTryParse(StringNew("0.33333334"), single));
    EXPECT_EQ(single, 1.0f / 3.0f);
}
