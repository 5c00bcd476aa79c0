/*
 * Turns a usage mode and a colour space into the constants shaders decode texels with. Both
 * getters classify the mode with the same helpers, and the scaled one also folds the intensity
 * into x, so only that component depends on it.
 */
#include "Runtime/Graphics/TextureDecodeValues.h"

#include <cmath>

namespace
{
constexpr float kFivePow22 = 34.493244f;  // 5^2.2
constexpr float kTwoPow22 = 4.5947938f;   // 2^2.2

bool IsRGBMMode(int mode)
{
    return mode == 2 || mode == 5 || mode == 9;
}

bool IsDoubleLDRMode(int mode)
{
    return mode == 1 || mode == 7;
}
}  // namespace

float DecodeGammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    // Above 1 the plain power takes over, so an intensity of 2 gives about 4.59, the same number
    // as kTwoPow22.
    return std::pow(v, 2.2f);
}

TextureDecodeValues GetTextureDecodeValues(int mode, bool linear)
{
    if (IsRGBMMode(mode))
        return linear ? TextureDecodeValues{kFivePow22, 2.2f, 0, 1} : TextureDecodeValues{5, 1, 0, 1};
    if (IsDoubleLDRMode(mode))
        return linear ? TextureDecodeValues{kTwoPow22, 1, 0, 0} : TextureDecodeValues{2, 1, 0, 0};
    if (mode == 4)
        return {2, 1, -1, 0};
    return {1, 1, 0, 0};
}

TextureDecodeValues GetTextureDecodeValuesScaled(int mode, bool linear, bool linearizeIntensity, float c)
{
    const float scaled = linearizeIntensity ? DecodeGammaToLinear(c) : c;
    if (mode == 0)
        return {scaled, 1, 0, 0};
    // The intensity is doubled before the curve, so c = 0.5 becomes exactly 1 in linear.
    // linearizeIntensity plays no part here, nor in the linear case of the RGBM modes below.
    if (IsDoubleLDRMode(mode))
        return {linear ? DecodeGammaToLinear(2 * c) : 2 * c, 1, 0, 0};
    if (IsRGBMMode(mode))
        return linear ? TextureDecodeValues{kFivePow22 * DecodeGammaToLinear(c), 2.2f, 0, 1}
                      : TextureDecodeValues{5 * scaled, 1, 0, 1};
    if (mode == 4)
        return {2, 1, -1, 0};
    return {1, 1, 0, 0};
}
