#pragma once
// Colour values and small colour services shared by the renderer and the text system: the colour of
// a black body at a temperature and the parsing of HTML-style colour strings (rich-text colour
// tags). Plain value types and stateless functions; any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// Four bytes in the order r, g, b, a (read as a little-endian 32-bit word, r is the low byte).
struct ColorRGBA32
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA)
    {
    }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is four packed bytes");

inline bool operator==(const ColorRGBA32& x, const ColorRGBA32& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// A 0..1 channel as a byte: clamped, rounded to nearest; NaN gives 0.
inline uint8_t UnitFloatToByte(float channel)
{
    if (!(channel > 0.0f))
        return 0;
    if (!(channel < 1.0f))
        return 255;
    return uint8_t(channel * 255.0f + 0.5f);
}

struct ColorRGBAf
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
};

// The colour of a black body at `kelvin`, clamped to 1000..40000 K; alpha 1. A NaN temperature is
// logged and gives opaque black.
void ColorFromTemperature(ColorRGBAf& out, float kelvin);

// Parses "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex digits of either case) or one of the named
// colours ("red", "cyan", ... compared without regard to ASCII case). `out` is first set to opaque
// white and keeps that when parsing fails; with three components alpha stays 255. Invalid text is
// an expected input (user-written tags) and is not logged.
bool ParseHtmlColor(const core::string& text, ColorRGBA32& out);
bool ParseHtmlColor(const char* text, size_t length, ColorRGBA32& out);
