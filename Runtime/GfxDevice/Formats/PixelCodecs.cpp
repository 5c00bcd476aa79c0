/*
 * Packs three floats under the exponent of the largest one and expands such a word back.
 */
#include "Runtime/GfxDevice/Formats/PixelCodecs.h"

#include <cmath>
#include <cstring>

namespace
{
float ClampChannel(float c)
{
    if (!(c > 0.0f))  // negative, zero and NaN
        return 0.0f;
    return c > kRGB9E5MaxValue ? kRGB9E5MaxValue : c;
}
}  // namespace

uint32_t PackRGB9E5(float r, float g, float b)
{
    r = ClampChannel(r);
    g = ClampChannel(g);
    b = ClampChannel(b);
    const float m = std::fmax(r, std::fmax(g, b));
    uint32_t bits;
    std::memcpy(&bits, &m, sizeof(bits));
    const int e = int((bits >> 23) & 0xFF);
    float scale;
    int exponent;
    if (e < 111)
    {
        // Below 2^-16 the exponent field stays 0 and small values lose mantissa bits.
        scale = std::ldexp(1.0f, -24);
        exponent = 0;
    }
    else
    {
        // Scales the largest channel into [256, 512): 1.0 has e = 127, giving scale 2^-8, exponent
        // 16, mantissa 256.
        scale = std::ldexp(1.0f, e - 135);
        exponent = e - 111;
    }
    // Rounding can reach 512, which the 9-bit mask would turn into 0: 511.75 becomes mantissa 256
    // at scale 2.
    if (std::floor(m / scale + 0.5f) == 512.0f)
    {
        scale *= 2.0f;
        ++exponent;
    }
    auto mantissa = [scale](float c) { return uint32_t(std::floor(c / scale + 0.5f)) & 0x1FFu; };
    return mantissa(r) | (mantissa(g) << 9) | (mantissa(b) << 18) | (uint32_t(exponent) << 27);
}

void UnpackRGB9E5(uint32_t packed, float rgba[4])
{
    // 24 is the bias 15 plus 9 mantissa bits.
    const float scale = std::ldexp(1.0f, int(packed >> 27) - 24);
    rgba[0] = float(packed & 0x1FF) * scale;
    rgba[1] = float((packed >> 9) & 0x1FF) * scale;
    rgba[2] = float((packed >> 18) & 0x1FF) * scale;
    rgba[3] = 1.0f;
}
