/*
 * Turns HTML-style colour text into bytes and a black-body temperature into a float colour. Text
 * starting with '#' goes to the hex parser, everything else to a search of a constant name table.
 * Both write a result only once the text has proved valid, so a failed parse keeps the opaque
 * white stored at the start. The temperature path evaluates fitted curves on either side of a knee
 * and clamps each channel.
 */
#include "Runtime/Math/Color.h"

#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Searched in this order; the first match wins.
constexpr NamedColor kNamedColors[] = {
    {"red", {255, 0, 0, 255}},       {"cyan", {0, 255, 255, 255}},        {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},  {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},  {"lime", {0, 255, 0, 255}},          {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}}, {"silver", {192, 192, 192, 255}},    {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},       {"orange", {255, 165, 0, 255}},      {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},    {"green", {0, 128, 0, 255}},         {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},      {"teal", {0, 128, 128, 255}},        {"aqua", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}}};

// The whole text including '#' must be shorter than this.
constexpr size_t kMaxHtmlColorLength = 10;

constexpr float kMinTemperature = 1000.0f;
constexpr float kMaxTemperature = 40000.0f;
// In thousands of kelvin, the unit the curves take, unlike the two limits above: 6.57 is 6570 K.
constexpr float kTemperatureKnee = 6.57f;

bool ParseNamedColor(const char* text, size_t length, ColorRGBA32& out)
{
    for (const NamedColor& named : kNamedColors)
    {
        // Lengths must match before the characters are compared; otherwise "re" would match the
        // start of "red".
        if (std::strlen(named.name) == length && StrNICmp(text, named.name, length) == 0)
        {
            out = named.color;
            return true;
        }
    }
    return false;
}

// digits: 6 or 8 hex digits, already checked.
void StoreHexPairs(const char* digits, size_t pairs, ColorRGBA32& out)
{
    uint8_t* bytes[4] = {&out.r, &out.g, &out.b, &out.a};
    // Three pairs leave out.a untouched, so the 255 set by ParseHtmlColor remains.
    for (size_t i = 0; i < pairs; ++i)
        *bytes[i] =
            static_cast<uint8_t>(HexDigitValue(digits[2 * i]) * 16 + HexDigitValue(digits[2 * i + 1]));
}

bool ParseHexColor(const char* text, size_t length, ColorRGBA32& out)
{
    if (length >= kMaxHtmlColorLength)
        return false;
    // All digits are checked before the first write; a lone '#' skips the loop and fails below
    // with a count of 0.
    for (size_t i = 1; i < length; ++i)
        if (HexDigitValue(text[i]) < 0)
            return false;
    const char* digits = text + 1;
    const size_t count = length - 1;
    if (count == 3 || count == 4)
    {
        char doubled[8];
        // Each digit is doubled: "#F80" becomes FF8800, giving 255, 136, 0.
        for (size_t i = 0; i < count; ++i)
            doubled[2 * i] = doubled[2 * i + 1] = digits[i];
        StoreHexPairs(doubled, count, out);
        return true;
    }
    if (count == 6 || count == 8)
    {
        StoreHexPairs(digits, count / 2, out);
        return true;
    }
    return false;
}

// Negative gives 0, otherwise at most 1; NaN gives 0.
float ClampComponent(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
} // namespace

bool ParseHtmlColor(const char* text, size_t length, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);
    if (text == nullptr || length == 0)
        return false;
    if (text[0] != '#')
        return ParseNamedColor(text, length, out);
    return ParseHexColor(text, length, out);
}

bool ParseHtmlColor(const core::string& text, ColorRGBA32& out)
{
    return ParseHtmlColor(text.data(), text.size(), out);
}

void ColorFromTemperature(ColorRGBAf& out, float kelvin)
{
    // Must come first: a NaN fails the comparison below and fmin then returns its other operand,
    // so it would pass as 40000 K.
    if (std::isnan(kelvin))
    {
        ErrorString("Colour temperature is not a number.");
        out = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    const float x = kelvin < kMinTemperature ? 1.0f : std::fmin(kelvin, kMaxTemperature) / 1000.0f;
    const float x2 = x * x;
    float red, green, blue;
    // The denominators of the second red and green curves reach zero near x = 3.53 and 2.72, both
    // below the knee, so that branch never divides by zero.
    if (x < kTemperatureKnee)
    {
        red = 1.0f;
        green = (-399.809f + 414.271f * x + 111.543f * x2) / (2779.24f + 164.143f * x + 84.7356f * x2);
    }
    else
    {
        red = (1.35651f + 0.216422f * x + 0.000633715f * x2) / (-3.24223f + 0.918711f * x);
        green = (1370.38f + 734.616f * x + 0.689955f * x2) / (-4625.69f + 1699.87f * x);
    }
    if (x <= kTemperatureKnee)
        blue = (348.963f - 523.53f * x + 183.62f * x2) / (2848.82f - 214.52f * x + 78.8614f * x2);
    else
        blue = 1.0f;
    // The fits can leave 0..1: at 1500 K the blue numerator is about -23, which becomes 0.
    out = ColorRGBAf(ClampComponent(red), ClampComponent(green), ClampComponent(blue), 1.0f);
}
