/*
 * Converts colours between RGB, XYZ, Lab and HSV and finds the named colour nearest to a given
 * one. RGB reaches Lab in two steps: each channel is made linear and mixed into XYZ on a 0 to 100
 * scale, then XYZ is divided by a white point and curved into Lab. The value types' factories only
 * forward to ColorConversion, where the arithmetic is. The name search compares Lab distances
 * against a table derived once from the named RGB values, both tables sharing one index. RGB,
 * saturation and value are meant to run from 0 to 1 and hue in degrees; nothing is clamped.
 */
#include "Managed/ZuvEvovado/Math/ColorConversion.h"

#include <array>
#include <cmath>
#include <limits>

#include "ScriptingRuntime/NumberFormat.h"

namespace ZuvEvovado
{
namespace
{
// The D65 white point on the 0 to 100 scale that RgbToXyz produces; changing either scale alone
// would shift all Lab values.
constexpr float kWhiteX = 95.047f;
constexpr float kWhiteY = 100.0f;
constexpr float kWhiteZ = 108.883f;
constexpr float kSrgbThreshold = 0.04045f;
constexpr float kSrgbOffset = 0.055f;
constexpr float kSrgbDivisor = 1.055f;
constexpr float kSrgbExponent = 2.4f;
constexpr float kLinearDivisor = 12.92f;
// The constants of the Lab curve, whose branches also meet: at 0.008856 the cube root and 7.787 *
// t + 16 / 116 both give about 0.2069.
constexpr float kLabThreshold = 0.008856f;
constexpr float kLabSlope = 7.787f;
constexpr float kLabOffset = 16.0f / 116.0f;
constexpr float kCubeRoot = 1.0f / 3.0f;
// The smallest normal float, used as the tolerance of ApproxEqual.
constexpr float kSmallestFloat = 1.17549435e-38f;

// Components are rounded to two decimals. Some colours appear under two names, such as aqua and
// cyan or gray and grey; the earlier entry is the one ClosestColorName reports, so the order
// matters.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0.94f, 0.97f, 1.00f},
    {"antiquewhite", 0.98f, 0.92f, 0.84f},
    {"aqua", 0.00f, 1.00f, 1.00f},
    {"aquamarine", 0.50f, 1.00f, 0.83f},
    {"azure", 0.94f, 1.00f, 1.00f},
    {"beige", 0.96f, 0.96f, 0.86f},
    {"bisque", 1.00f, 0.89f, 0.77f},
    {"black", 0.00f, 0.00f, 0.00f},
    {"blanchedalmond", 1.00f, 0.92f, 0.80f},
    {"blue", 0.00f, 0.00f, 1.00f},
    {"blueviolet", 0.54f, 0.17f, 0.89f},
    {"brown", 0.65f, 0.16f, 0.16f},
    {"burlywood", 0.87f, 0.72f, 0.53f},
    {"cadetblue", 0.37f, 0.62f, 0.63f},
    {"chartreuse", 0.50f, 1.00f, 0.00f},
    {"chocolate", 0.82f, 0.41f, 0.12f},
    {"coral", 1.00f, 0.50f, 0.31f},
    {"cornflowerblue", 0.39f, 0.58f, 0.93f},
    {"cornsilk", 1.00f, 0.97f, 0.86f},
    {"crimson", 0.86f, 0.08f, 0.24f},
    {"cyan", 0.00f, 1.00f, 1.00f},
    {"darkblue", 0.00f, 0.00f, 0.55f},
    {"darkcyan", 0.00f, 0.55f, 0.55f},
    {"darkgoldenrod", 0.72f, 0.53f, 0.04f},
    {"darkgray", 0.66f, 0.66f, 0.66f},
    {"darkgreen", 0.00f, 0.39f, 0.00f},
    {"darkgrey", 0.66f, 0.66f, 0.66f},
    {"darkkhaki", 0.74f, 0.72f, 0.42f},
    {"darkmagenta", 0.55f, 0.00f, 0.55f},
    {"darkolivegreen", 0.33f, 0.42f, 0.18f},
    {"darkorange", 1.00f, 0.55f, 0.00f},
    {"darkorchid", 0.60f, 0.20f, 0.80f},
    {"darkred", 0.55f, 0.00f, 0.00f},
    {"darksalmon", 0.91f, 0.59f, 0.48f},
    {"darkseagreen", 0.56f, 0.74f, 0.56f},
    {"darkslateblue", 0.28f, 0.24f, 0.55f},
    {"darkslategray", 0.18f, 0.31f, 0.31f},
    {"darkslategrey", 0.18f, 0.31f, 0.31f},
    {"darkturquoise", 0.00f, 0.81f, 0.82f},
    {"darkviolet", 0.58f, 0.00f, 0.83f},
    {"deeppink", 1.00f, 0.08f, 0.58f},
    {"deepskyblue", 0.00f, 0.75f, 1.00f},
    {"dimgray", 0.41f, 0.41f, 0.41f},
    {"dimgrey", 0.41f, 0.41f, 0.41f},
    {"dodgerblue", 0.12f, 0.56f, 1.00f},
    {"firebrick", 0.70f, 0.13f, 0.13f},
    {"floralwhite", 1.00f, 0.98f, 0.94f},
    {"forestgreen", 0.13f, 0.55f, 0.13f},
    {"fuchsia", 1.00f, 0.00f, 1.00f},
    {"gainsboro", 0.86f, 0.86f, 0.86f},
    {"ghostwhite", 0.97f, 0.97f, 1.00f},
    {"gold", 1.00f, 0.84f, 0.00f},
    {"goldenrod", 0.85f, 0.65f, 0.13f},
    {"gray", 0.50f, 0.50f, 0.50f},
    {"green", 0.00f, 0.50f, 0.00f},
    {"greenyellow", 0.68f, 1.00f, 0.18f},
    {"grey", 0.50f, 0.50f, 0.50f},
    {"honeydew", 0.94f, 1.00f, 0.94f},
    {"hotpink", 1.00f, 0.41f, 0.71f},
    {"indianred", 0.80f, 0.36f, 0.36f},
    {"indigo", 0.29f, 0.00f, 0.51f},
    {"ivory", 1.00f, 1.00f, 0.94f},
    {"khaki", 0.94f, 0.90f, 0.55f},
    {"lavender", 0.90f, 0.90f, 0.98f},
    {"lavenderblush", 1.00f, 0.94f, 0.96f},
    {"lawngreen", 0.49f, 0.99f, 0.00f},
    {"lemonchiffon", 1.00f, 0.98f, 0.80f},
    {"lightblue", 0.68f, 0.85f, 0.90f},
    {"lightcoral", 0.94f, 0.50f, 0.50f},
    {"lightcyan", 0.88f, 1.00f, 1.00f},
    {"lightgoldenrodyellow", 0.98f, 0.98f, 0.82f},
    {"lightgray", 0.83f, 0.83f, 0.83f},
    {"lightgreen", 0.56f, 0.93f, 0.56f},
    {"lightgrey", 0.83f, 0.83f, 0.83f},
    {"lightpink", 1.00f, 0.71f, 0.76f},
    {"lightsalmon", 1.00f, 0.63f, 0.48f},
    {"lightseagreen", 0.13f, 0.70f, 0.67f},
    {"lightskyblue", 0.53f, 0.81f, 0.98f},
    {"lightslategray", 0.47f, 0.53f, 0.60f},
    {"lightslategrey", 0.47f, 0.53f, 0.60f},
    {"lightsteelblue", 0.69f, 0.77f, 0.87f},
    {"lightyellow", 1.00f, 1.00f, 0.88f},
    {"lime", 0.00f, 1.00f, 0.00f},
    {"limegreen", 0.20f, 0.80f, 0.20f},
    {"linen", 0.98f, 0.94f, 0.90f},
    {"magenta", 1.00f, 0.00f, 1.00f},
    {"maroon", 0.50f, 0.00f, 0.00f},
    {"mediumaquamarine", 0.40f, 0.80f, 0.67f},
    {"mediumblue", 0.00f, 0.00f, 0.80f},
    {"mediumorchid", 0.73f, 0.33f, 0.83f},
    {"mediumpurple", 0.58f, 0.44f, 0.86f},
    {"mediumseagreen", 0.24f, 0.70f, 0.44f},
    {"mediumslateblue", 0.48f, 0.41f, 0.93f},
    {"mediumspringgreen", 0.00f, 0.98f, 0.60f},
    {"mediumturquoise", 0.28f, 0.82f, 0.80f},
    {"mediumvioletred", 0.78f, 0.08f, 0.52f},
    {"midnightblue", 0.10f, 0.10f, 0.44f},
    {"mintcream", 0.96f, 1.00f, 0.98f},
    {"mistyrose", 1.00f, 0.89f, 0.88f},
    {"moccasin", 1.00f, 0.89f, 0.71f},
    {"navajowhite", 1.00f, 0.87f, 0.68f},
    {"navy", 0.00f, 0.00f, 0.50f},
    {"oldlace", 0.99f, 0.96f, 0.90f},
    {"olive", 0.50f, 0.50f, 0.00f},
    {"olivedrab", 0.42f, 0.56f, 0.14f},
    {"orange", 1.00f, 0.65f, 0.00f},
    {"orangered", 1.00f, 0.27f, 0.00f},
    {"orchid", 0.85f, 0.44f, 0.84f},
    {"palegoldenrod", 0.93f, 0.91f, 0.67f},
    {"palegreen", 0.60f, 0.98f, 0.60f},
    {"paleturquoise", 0.69f, 0.93f, 0.93f},
    {"palevioletred", 0.86f, 0.44f, 0.58f},
    {"papayawhip", 1.00f, 0.94f, 0.84f},
    {"peachpuff", 1.00f, 0.85f, 0.73f},
    {"peru", 0.80f, 0.52f, 0.25f},
    {"pink", 1.00f, 0.75f, 0.80f},
    {"plum", 0.87f, 0.63f, 0.87f},
    {"powderblue", 0.69f, 0.88f, 0.90f},
    {"purple", 0.50f, 0.00f, 0.50f},
    {"rebeccapurple", 0.40f, 0.20f, 0.60f},
    {"red", 1.00f, 0.00f, 0.00f},
    {"rosybrown", 0.74f, 0.56f, 0.56f},
    {"royalblue", 0.25f, 0.41f, 0.88f},
    {"saddlebrown", 0.55f, 0.27f, 0.07f},
    {"salmon", 0.98f, 0.50f, 0.45f},
    {"sandybrown", 0.96f, 0.64f, 0.38f},
    {"seagreen", 0.18f, 0.55f, 0.34f},
    {"seashell", 1.00f, 0.96f, 0.93f},
    {"sienna", 0.63f, 0.32f, 0.18f},
    {"silver", 0.75f, 0.75f, 0.75f},
    {"skyblue", 0.53f, 0.81f, 0.92f},
    {"slateblue", 0.42f, 0.35f, 0.80f},
    {"slategray", 0.44f, 0.50f, 0.56f},
    {"slategrey", 0.44f, 0.50f, 0.56f},
    {"snow", 1.00f, 0.98f, 0.98f},
    {"springgreen", 0.00f, 1.00f, 0.50f},
    {"steelblue", 0.27f, 0.51f, 0.71f},
    {"tan", 0.82f, 0.71f, 0.55f},
    {"teal", 0.00f, 0.50f, 0.50f},
    {"thistle", 0.85f, 0.75f, 0.85f},
    {"tomato", 1.00f, 0.39f, 0.28f},
    {"turquoise", 0.25f, 0.88f, 0.82f},
    {"violet", 0.93f, 0.51f, 0.93f},
    {"wheat", 0.96f, 0.87f, 0.70f},
    {"white", 1.00f, 1.00f, 1.00f},
    {"whitesmoke", 0.96f, 0.96f, 0.96f},
    {"yellow", 1.00f, 1.00f, 0.00f},
    {"yellowgreen", 0.60f, 0.80f, 0.20f},
};
// Taken from the array, so the Lab table grows with it when a colour is added.
constexpr std::size_t kNamedColorCount = sizeof(kNamedColors) / sizeof(kNamedColors[0]);

// Undoes the sRGB encoding of one channel: 0.5 becomes (0.555 / 1.055) ^ 2.4, about 0.214.
// Negative input takes the straight branch, so pow never sees a negative base.
float Linear(float c)
{
    return c > kSrgbThreshold ? std::pow((c + kSrgbOffset) / kSrgbDivisor, kSrgbExponent)
                              : c / kLinearDivisor;
}

// Cube root for all but very small ratios: 0.125 gives 0.5. Near zero a straight line replaces it,
// and 0 gives 16 / 116, which XyzToLab turns into a lightness of 0.
float LabCurve(float t)
{
    return t > kLabThreshold ? std::pow(t, kCubeRoot) : kLabSlope * t + kLabOffset;
}

// The common text layout of the three value types: a bracketed triple with a comma and a space
// between the numbers.
std::string Triple(float a, float b, float c)
{
    std::string x;
    std::string y;
    std::string z;
    scripting::FormatSingle(a, "", x);
    scripting::FormatSingle(b, "", y);
    scripting::FormatSingle(c, "", z);
    return "(" + x + ", " + y + ", " + z + ")";
}

// Entry i is the Lab value of kNamedColors[i]. The static is built on the first call, and C++
// guarantees that concurrent first calls build it once; later calls only return the reference.
const std::array<LabColorValue, kNamedColorCount>& LabTable()
{
    static const std::array<LabColorValue, kNamedColorCount> table = []
    {
        std::array<LabColorValue, kNamedColorCount> lab{};
        for (std::size_t i = 0; i < kNamedColorCount; ++i)
            lab[i] = ColorConversion::XyzToLab(
                ColorConversion::RgbToXyz(kNamedColors[i].r, kNamedColors[i].g, kNamedColors[i].b));
        return lab;
    }();
    return table;
}
} // namespace

XyzColorValue XyzColorValue::FromRgb(Color color)
{
    return ColorConversion::RgbToXyz(color);
}

XyzColorValue XyzColorValue::FromRgb(float r, float g, float b)
{
    return ColorConversion::RgbToXyz(r, g, b);
}

// Gives the same result as FromRgb: RgbToXyz decodes sRGB itself, so both take encoded channels,
// not linear ones.
XyzColorValue XyzColorValue::FromSrgb(Color color)
{
    return ColorConversion::RgbToXyz(color.r, color.g, color.b);
}

XyzColorValue XyzColorValue::FromSrgb(float r, float g, float b)
{
    return ColorConversion::RgbToXyz(r, g, b);
}

std::string XyzColorValue::ToText() const
{
    return Triple(x, y, z);
}

LabColorValue LabColorValue::FromXyz(XyzColorValue xyz)
{
    return ColorConversion::XyzToLab(xyz);
}

// Alpha plays no part in the result.
LabColorValue LabColorValue::FromRgb(Color color)
{
    return ColorConversion::XyzToLab(ColorConversion::RgbToXyz(color));
}

std::string LabColorValue::ToText() const
{
    return Triple(L, a, b);
}

HsvColorValue HsvColorValue::FromRgb(Color color)
{
    return ColorConversion::RgbToHsv(color.r, color.g, color.b);
}

// Signed, other minus this. Hue is divided by 360 so that a full turn weighs as much as the full
// range of saturation or value: hues 90 and 180 with equal s and v give 0.25.
float HsvColorValue::Difference(const HsvColorValue& other) const
{
    return (other.s - s) + (other.h / 360.0f - h / 360.0f) + (other.v - v);
}

std::string HsvColorValue::ToText() const
{
    return Triple(h, s, v);
}

// The tolerance is so small that ordinary channel values must be exactly equal. That suits
// RgbToHsv, where max is an unchanged copy of one of the channels.
bool ColorConversion::ApproxEqual(float a, float b)
{
    return std::fabs(a - b) < kSmallestFloat;
}

XyzColorValue ColorConversion::RgbToXyz(Color color)
{
    return RgbToXyz(color.r, color.g, color.b);
}

// Linearises the channels, scales them to 100 and applies the sRGB to XYZ matrix. White (1, 1, 1)
// gives about (95.05, 100, 108.9), which matches the white point above. Channels in 0 to 255 must
// be divided first, as RgbToLab does.
XyzColorValue ColorConversion::RgbToXyz(float r, float g, float b)
{
    const float R = Linear(r) * 100.0f;
    const float G = Linear(g) * 100.0f;
    const float B = Linear(b) * 100.0f;
    return XyzColorValue{0.4124f * R + 0.3576f * G + 0.1805f * B, 0.2126f * R + 0.7152f * G + 0.0722f * B,
                         0.0193f * R + 0.1192f * G + 0.9505f * B};
}

// Expects XYZ on the 0 to 100 scale. For white all three curve values are about 1, giving L = 116
// - 16 = 100 with a and b near 0; for black all three are 16 / 116, giving 0, 0, 0.
LabColorValue ColorConversion::XyzToLab(XyzColorValue xyz)
{
    const float fx = LabCurve(xyz.x / kWhiteX);
    const float fy = LabCurve(xyz.y / kWhiteY);
    const float fz = LabCurve(xyz.z / kWhiteZ);
    return LabColorValue{116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

// The divisor brings the channels to 0 to 1, for example 255 for byte values; it must not be zero.
LabColorValue ColorConversion::RgbToLab(float r, float g, float b, float divisor)
{
    return XyzToLab(RgbToXyz(r / divisor, g / divisor, b / divisor));
}

// Plain Euclidean distance in Lab: differences of 3, 4 and 0 give 5.
float ColorConversion::DeltaE(const LabColorValue& a, const LabColorValue& b)
{
    const float dL = a.L - b.L;
    const float da = a.a - b.a;
    const float db = a.b - b.b;
    return std::sqrt(dL * dL + da * da + db * db);
}

// The largest channel picks the hue sector and the other two place the hue within it. For (0.2,
// 0.4, 0.6) max is 0.6 and delta 0.4, so sector = (0.2 - 0.4) / 0.4 + 4 = 3.5, hue is 210,
// saturation about 0.667 and value 0.6.
HsvColorValue ColorConversion::RgbToHsv(float r, float g, float b)
{
    const float max = std::fmax(r, std::fmax(g, b));
    // Black leaves early because saturation divides by max.
    if (max == 0.0f)
        return HsvColorValue(0.0f, 0.0f, 0.0f);
    const float min = std::fmin(r, std::fmin(g, b));
    const float delta = max - min;
    float sector = 0.0f;
    // Red is tested first, so a grey, where all channels equal max, ends up in this branch, the
    // one that handles a zero delta.
    if (ApproxEqual(r, max))
    {
        sector = (g - b) / delta;
        // Only NaN differs from itself. A compiler mode that assumes there are no NaNs could
        // remove this test and let greys return a NaN hue.
        if (sector != sector)
            sector = 0.0f; // grey: 0 / 0
    }
    else if (ApproxEqual(g, max))
        sector = (b - r) / delta + 2.0f;
    else
        sector = (r - g) / delta + 4.0f;
    float h = 60.0f * sector;
    // The red sector runs from -1 to 1, so hues between magenta and red come out negative: (1, 0,
    // 0.5) gives -30, which becomes 330.
    if (h < 0.0f)
        h += 360.0f;
    return HsvColorValue(h, delta / max, max);
}

// Splits the hue into a 60 degree sector and the fraction f within it. Hue 210 with s = 2/3 and v
// = 0.6 gives sector 3 and f = 0.5, so p = 0.2, q = 0.4 and the result is (0.2, 0.4, 0.6). Alpha
// is always 1.
Color ColorConversion::HsvToRgb(float h, float s, float v)
{
    // Without saturation the hue has no effect, so it may hold anything here.
    if (s == 0.0f)
        return Color{v, v, v, 1.0f};
    const float sector = std::floor(h / 60.0f);
    const float f = h / 60.0f - sector;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    // Sectors outside 0 to 4 (5, negative, huge or not a number) take the last one's form.
    const int i = sector >= 0.0f && sector < 5.0f ? static_cast<int>(sector) : 5;
    // The range test has to precede the cast to int, since converting a NaN or a value int cannot
    // hold is undefined. In each form v is the largest channel and p the smallest, while q falls
    // and t rises as f grows.
    switch (i)
    {
        case 0:
            return Color{v, t, p, 1.0f};
        case 1:
            return Color{q, v, p, 1.0f};
        case 2:
            return Color{p, v, t, 1.0f};
        case 3:
            return Color{p, q, v, 1.0f};
        case 4:
            return Color{t, p, v, 1.0f};
        default:
            return Color{v, p, q, 1.0f};
    }
}

Color ColorConversion::HsvToRgb(const HsvColorValue& hsv)
{
    return HsvToRgb(hsv.h, hsv.s, hsv.v);
}

// Linear search by Lab distance, which follows perceived difference better than RGB distance does.
const char* ColorConversion::ClosestColorName(Color color)
{
    const LabColorValue target = LabColorValue::FromRgb(color);
    const auto& table = LabTable();
    // Starting at infinity lets the first finite distance win. A colour with a NaN channel never
    // compares as smaller, so it keeps kUnnamedColor.
    float best = std::numeric_limits<float>::infinity();
    const char* name = kUnnamedColor;
    for (std::size_t i = 0; i < kNamedColorCount; ++i)
    {
        const float d = std::fabs(DeltaE(target, table[i]));
        // Strictly smaller, so on a tie the earlier name stays: pure cyan is reported as aqua.
        if (d < best)
        {
            best = d;
            name = kNamedColors[i].name;
        }
    }
    return name;
}

// A view of the static table, not a copy, so it stays valid for the whole run.
std::span<const NamedColor> ColorConversion::NamedColors()
{
    return std::span<const NamedColor>(kNamedColors, kNamedColorCount);
}

// Same order as NamedColors, so one index serves both. The first call may have to build the table.
std::span<const LabColorValue> ColorConversion::NamedColorsLab()
{
    return LabTable();
}
} // namespace ZuvEvovado
