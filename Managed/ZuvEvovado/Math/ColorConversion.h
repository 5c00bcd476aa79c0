#pragma once
// ColorConversion: the vertex-colour tools' conversions between the engine's RGB colours, CIE XYZ,
// CIE L*a*b* (D65 white: 95.047, 100, 108.883) and HSV, the perceptual distance of two Lab colours,
// and the closest of the named colours: the 148 colours the web's colour keywords name, components
// rounded to two decimals, in alphabetical order, stored as Lab when first used. Ties keep the
// earlier name; the name before any entry is nearer than infinity is "(unnamed)".
//
// The arithmetic is single precision, as the engine's colours are. XyzColorValue, LabColorValue and
// HsvColorValue are the records the conversions produce; their text forms share one format,
// "(a, b, c)" with each component in the default float text.
//
// Threads: any; the table is built once, thread-safely, on first use.

#include <cstdint>
#include <span>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"

namespace ZuvEvovado
{
using RazezAraruz::Color;

inline constexpr const char* kUnnamedColor = "(unnamed)";

struct XyzColorValue
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static XyzColorValue FromRgb(Color color);
    static XyzColorValue FromRgb(float r, float g, float b);
    // The colour's (or the three channels') sRGB values in CIE XYZ, as FromRgb.
    static XyzColorValue FromSrgb(Color color);
    static XyzColorValue FromSrgb(float r, float g, float b);
    std::string ToText() const;
};

struct LabColorValue
{
    float L = 0.0f;
    float a = 0.0f;
    float b = 0.0f;

    static LabColorValue FromXyz(XyzColorValue xyz);
    static LabColorValue FromRgb(Color color);
    std::string ToText() const;
};

struct HsvColorValue
{
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;

    HsvColorValue() = default;
    HsvColorValue(float hue, float saturation, float value) : h(hue), s(saturation), v(value) {}
    // s and v multiplied by the scale.
    HsvColorValue(float hue, float saturation, float value, float scale)
        : h(hue), s(saturation * scale), v(value * scale)
    {
    }
    static HsvColorValue FromRgb(Color color);
    // (other.s - s) + (other.h / 360 - h / 360) + (other.v - v).
    float Difference(const HsvColorValue& other) const;
    std::string ToText() const;
};

// A named colour of the table.
struct NamedColor
{
    const char* name;
    float r;
    float g;
    float b;
};

struct ColorConversion
{
    static bool ApproxEqual(float a, float b);
    static XyzColorValue RgbToXyz(Color color);
    static XyzColorValue RgbToXyz(float r, float g, float b);
    static LabColorValue XyzToLab(XyzColorValue xyz);
    // Lab of (r / d, g / d, b / d).
    static LabColorValue RgbToLab(float r, float g, float b, float divisor);
    static float DeltaE(const LabColorValue& a, const LabColorValue& b);
    static HsvColorValue RgbToHsv(float r, float g, float b);
    static Color HsvToRgb(float h, float s, float v);
    static Color HsvToRgb(const HsvColorValue& hsv);
    static const char* ClosestColorName(Color color);
    // The table in its order, as sRGB, and as the stored Lab values.
    static std::span<const NamedColor> NamedColors();
    static std::span<const LabColorValue> NamedColorsLab();
};
} // namespace ZuvEvovado
