#pragma once
// Per-value codecs of the float pixel formats: half precision (Runtime/Math/Half.h) and the
// shared-exponent RGB9E5 word (9-bit mantissas at bits 0, 9, 18, a 5-bit exponent with bias 15 at
// bit 27). Pure functions.

#include <cstdint>

#include "Runtime/Math/Half.h"

// The largest value RGB9E5 holds: 511 × 2^7.
inline constexpr float kRGB9E5MaxValue = 65408.0f;

// Negative and NaN channels pack as 0; channels above kRGB9E5MaxValue (infinity included) as the
// largest value, so the exponent never overflows its field.
uint32_t PackRGB9E5(float r, float g, float b);
// r, g, b and alpha 1.
void UnpackRGB9E5(uint32_t packed, float rgba[4]);
