#pragma once
// StepRounding: coordinates rounded to a grid. Each component becomes the nearest multiple of the
// step, halves going to the even multiple (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). The rounding works on
// the integer and fraction parts of value / step, so a quotient past the range of any integer type
// still rounds exactly. A negative step gives the same multiples as its absolute value; a step of 0
// gives not-a-number, so callers pass a non-zero step.
//
// Pure functions of their arguments; any thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace ZuvEvovado
{
struct StepRounding
{
    // The quotient rounded to the nearest integer, halves to even (a float holding an integer).
    static float RoundHalfToEven(float quotient);
    static float RoundToStep(float value, float step);
    static RazezAraruz::Vector3 RoundToStep(RazezAraruz::Vector3 value, float step);
};
} // namespace ZuvEvovado
