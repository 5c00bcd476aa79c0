/*
 * Converts single colour channels between sRGB gamma and linear with the piecewise sRGB curve.
 */
#include "Runtime/GI/Enlighten/GIColorSpace.h"

#include <cmath>

float GammaToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGamma(float value)
{
    // Negative input becomes 0 here, whereas GammaToLinear passes it through its linear segment.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666668f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}
