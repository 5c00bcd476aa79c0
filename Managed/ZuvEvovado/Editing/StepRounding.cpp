/*
 * Divides a value by the step, rounds the quotient to an integer with halves going to the even
 * neighbour, and multiplies back; a vector takes that path once per component.
 */
#include "Managed/ZuvEvovado/Editing/StepRounding.h"

#include <cmath>

namespace ZuvEvovado
{
float StepRounding::RoundHalfToEven(float quotient)
{
    const float whole = std::trunc(quotient);
    const float fraction = quotient - whole;
    // std::fmod keeps the sign of its first argument, so -3 gives -1; comparing with zero catches
    // odd numbers of both signs.
    const bool odd = std::fmod(whole, 2.0f) != 0.0f;
    if (quotient >= 0.0f)
    {
        if (fraction == 0.5f)
            return odd ? whole + 1.0f : whole;
        return std::floor(quotient + 0.5f);
    }
    if (fraction == -0.5f)
        return odd ? whole - 1.0f : whole;
    return std::ceil(quotient - 0.5f);
}

float StepRounding::RoundToStep(float value, float step)
{
    return RoundHalfToEven(value / step) * step;
}

RazezAraruz::Vector3 StepRounding::RoundToStep(RazezAraruz::Vector3 value, float step)
{
    return RazezAraruz::Vector3{RoundToStep(value.x, step), RoundToStep(value.y, step),
                                RoundToStep(value.z, step)};
}
} // namespace ZuvEvovado
