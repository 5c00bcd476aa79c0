/*
 * Converts character arrays to strings and compares, multiplies and tints colours channel by
 * channel, without keeping state. Colour comparisons are exact, while vectors and rotations are
 * compared after scaling and truncation through TruncateToInt32.
 */
#include "Managed/TextMesh/Utilities/TextMeshValueHelpers.h"

#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Color32;

std::uint8_t Product(std::uint8_t a, std::uint8_t b)
{
    // Both factors are at most 1, so the result fits a byte without clamping. 128 by 128 gives
    // about 64.25, stored as 64.
    const float value = (static_cast<float>(a) / 255.0f) * (static_cast<float>(b) / 255.0f) * 255.0f;
    return static_cast<std::uint8_t>(value);
}

std::uint8_t Tinted(std::uint8_t c, float tint)
{
    float value = (static_cast<float>(c) / 255.0f) * tint * 255.0f;
    // The clamp must come before the cast, since converting an out-of-range float to a byte is
    // undefined. The negated test also catches NaN. 100 at tint 3 is held at 255.
    if (!(value > 0.0f))
        value = 0.0f;
    else if (value > 255.0f)
        value = 255.0f;
    return static_cast<std::uint8_t>(value);
}

bool SameAt(float a, float b, float precision)
{
    // This compares truncated steps, not distance: at precision 10, 0.11 and 0.19 match (both 1),
    // but 0.19 and 0.21 don't (1 and 2). Values around zero share step 0, so -0.09 matches 0.09.
    return TruncateToInt32(a * precision) == TruncateToInt32(b * precision);
}
} // namespace

scripting::String* CharsToText(scripting::Array* chars)
{
    const auto length = scripting::ArrayLength(chars);
    const char16_t* units = length > 0 ? scripting::ArrayData<char16_t>(chars) : nullptr;
    std::size_t end = 0;
    while (end < length && units[end] != 0)
        ++end;
    return scripting::StringNewUtf16(units != nullptr ? units : u"", end);
}

bool SameColor(Color32 a, Color32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool SameColor(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool SameRGB(Color32 a, Color32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

bool SameRGB(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

Color32 MultiplyColors(Color32 a, Color32 b)
{
    return Color32{Product(a.r, b.r), Product(a.g, b.g), Product(a.b, b.b), Product(a.a, b.a)};
}

Color32 TintColor(Color32 a, Color32 b)
{
    return MultiplyColors(a, b);
}

Color32 TintColor(Color32 c, float tint)
{
    // Alpha is scaled as well, so a tint below 1 also makes the colour more transparent.
    return Color32{Tinted(c.r, tint), Tinted(c.g, tint), Tinted(c.b, tint), Tinted(c.a, tint)};
}

bool SameAtPrecision(RazezAraruz::Vector3 a, RazezAraruz::Vector3 b, std::int32_t precision)
{
    const auto p = static_cast<float>(precision);
    return SameAt(a.x, b.x, p) && SameAt(a.y, b.y, p) && SameAt(a.z, b.z, p);
}

bool SameAtPrecision(RazezAraruz::Quaternion a, RazezAraruz::Quaternion b, std::int32_t precision)
{
    const auto p = static_cast<float>(precision);
    // Components are compared with their signs, so a quaternion and its negation differ although
    // they describe the same rotation.
    return SameAt(a.x, b.x, p) && SameAt(a.y, b.y, p) && SameAt(a.z, b.z, p) && SameAt(a.w, b.w, p);
}
} // namespace TextMesh
