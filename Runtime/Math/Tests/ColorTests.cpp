/*
 * Covers three conversions: HTML colour text to a byte colour, a temperature in kelvin to a float
 * colour, and a unit float channel to a byte. Tables hold the parser and byte cases, while the
 * temperature test mostly compares pairs of results, since out-of-range input must give exactly
 * what the nearest limit gives.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Math/Color.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(Color, ParseHtmlColor)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 color;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    // Short forms double each digit, so the 8 in "#f008" becomes 0x88 = 136, while long forms read
    // pairs, so 80 becomes 128. Names ignore case but must match as a whole: both "re" and "redd"
    // fail.
    const Case cases[] = {{"#F00", true, {255, 0, 0, 255}},
                          {"#f008", true, {255, 0, 0, 136}},
                          {"#ff000080", true, {255, 0, 0, 128}},
                          {"#12aBcD", true, {0x12, 0xAB, 0xCD, 255}},
                          {"#12345", false, white},
                          {"#12G", false, white},
                          {"#1234567", false, white},
                          {"#123456789", false, white},
                          {"#", false, white},
                          {"", false, white},
                          {"RED", true, {255, 0, 0, 255}},
                          {"LightBlue", true, {173, 216, 230, 255}},
                          {"aqua", true, {0, 255, 255, 255}},
                          {"magenta", true, {255, 0, 255, 255}},
                          {"darkgrey", false, white},
                          {"re", false, white},
                          {"redd", false, white}};
    for (const Case& c : cases)
    {
        // Preset to an odd colour, so that a failed parse is seen to write opaque white and not
        // just leave the output alone.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(core::string(c.text), out), c.ok) << c.text;
        EXPECT_TRUE(out == c.color) << c.text << ": " << int(out.r) << " " << int(out.g) << " " << int(out.b)
                                    << " " << int(out.a);
    }
}

TEST(Color, ParseHtmlColorStopsAtTheStringsLength)
{
    // An embedded NUL is part of the text, so "red\0x" is no colour name.
    ColorRGBA32 out;
    // The explicit length 5 is needed: built from the bare literal, the string would end at the
    // NUL and parse as "red".
    EXPECT_FALSE(ParseHtmlColor(core::string("red\0x", 5), out));
    EXPECT_TRUE(ParseHtmlColor("red", 3, out));
    EXPECT_FALSE(ParseHtmlColor(nullptr, 0, out));
}

TEST(Color, FromTemperature)
{
    ColorRGBAf c;
    ColorFromTemperature(c, 6500.0f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.b, 1.0f, 0.05f);
    EXPECT_GT(c.g, 0.9f);
    EXPECT_EQ(c.a, 1.0f);

    // Below 1000 K counts as 1000 K, above 40000 K as 40000 K.
    ColorRGBAf low, floor;
    ColorFromTemperature(low, 500.0f);
    ColorFromTemperature(floor, 1000.0f);
    EXPECT_EQ(low.r, floor.r);
    EXPECT_EQ(low.g, floor.g);
    EXPECT_EQ(low.b, floor.b);
    EXPECT_LT(floor.b, 0.01f) << "cool bodies are reddish";
    ColorRGBAf cool;
    ColorFromTemperature(cool, 1400.0f);
    EXPECT_EQ(cool.b, 0.0f) << "a negative component clamps to 0";
    ColorRGBAf high, ceiling;
    ColorFromTemperature(high, 100000.0f);
    ColorFromTemperature(ceiling, 40000.0f);
    EXPECT_EQ(high.r, ceiling.r);
    EXPECT_EQ(high.g, ceiling.g);
    EXPECT_EQ(ceiling.b, 1.0f);
    EXPECT_LT(ceiling.r, 1.0f) << "hot bodies are bluish";
    // Infinity is clamped like any other temperature that is too high.
    ColorFromTemperature(high, std::numeric_limits<float>::infinity());
    EXPECT_EQ(high.r, ceiling.r);

    LogCapture capture;
    // NaN is neither below nor above a limit, so clamping cannot catch it. It gets its own path:
    // one log message, red 0 and full alpha.
    ColorFromTemperature(c, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(capture.Count("not a number"), 1u);
}
} // namespace

// A unit channel as a byte: clamped and rounded, and a NaN (a damaged stored colour) gives 0.
TEST(Color, UnitFloatToByteClampsRoundsAndRefusesNaN)
{
    // 0.5 × 255 = 127.5 rounds up to 128, where truncation would give 127.
    const struct
    {
        float channel;
        uint8_t byte;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0}, {-1.0f, 0}, {0.0f, 0}, {0.5f, 128},
                 {1.0f / 255.0f, 1}, {1.0f, 255}, {7.0f, 255}, {std::numeric_limits<float>::infinity(), 255},
                 {-std::numeric_limits<float>::infinity(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(UnitFloatToByte(c.channel), c.byte) << c.channel;
}
