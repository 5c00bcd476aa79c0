#pragma once
// ColorMath ("PostProcessing.dll", static): the colour utilities of colour grading and its tools.
//
// - StandardIlluminantY(x) = 2.87 x - 3 x^2 - 0.27509508, the y chromaticity of the standard
//   illuminant at x.
// - CIExyToLMS(x, y): the colour of chromaticity (x, y) and luminance 1 (X = x / y, Y = 1,
//   Z = (1 - x - y) / y) through the CAT02 adaptation matrix.
// - ComputeColorBalance(temperature, tint): t1 = temperature / 60, t2 = tint / 60;
//   x = 0.31271 - t1 * (0.1 when t1 < 0 else 0.05), y = StandardIlluminantY(x) + t2 * 0.05; the D65
//   white in LMS (0.949237, 1.03542, 1.08728) divided per channel by CIExyToLMS(x, y).
// - ColorToLift / ColorToInverseGamma / ColorToGain of a colour wheel (x, y, z colour, w offset):
//   the colour's chroma S = rgb - luma (weights 0.2126, 0.7152, 0.0722), then S + w, 1 / max(S + w + 1,
//   0.001) and S + w + 1 per channel.
// - LinearToLogC / LogCToLinear: the log encoding with cut 0.011361, a 5.555556, b 0.047996,
//   c 0.244161, d 0.386036, e 5.301883, f 0.092819 (linear below the cut, e x + f).
// - ToHex(c): 0xAARRGGBB of each component times 255, truncated; ToRGBA(h) the reverse, / 255.
//
// Safe form: ToHex's components are meant to lie in 0 to 1; one outside (or NaN) would make the
// truncation to an unsigned byte undefined, so each product is clamped to 0 to 255 first (NaN to 0).
//
// Threads: any (no state).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct ColorMath : scripting::Object
{
    SCRIPTING_OBJECT(ColorMath, scripting::Object)

    static inline constexpr float kLogCCut = 0.011361f;
    static inline constexpr float kLogCA = 5.555556f;
    static inline constexpr float kLogCB = 0.047996f;
    static inline constexpr float kLogCC = 0.244161f;
    static inline constexpr float kLogCD = 0.386036f;
    static inline constexpr float kLogCE = 5.301883f;
    static inline constexpr float kLogCF = 0.092819f;
    // e * cut + f: the encoded value at the cut.
    static inline constexpr float kLogCEncodedCut = 0.1530537f;

    static float StandardIlluminantY(float x);
    static RazezAraruz::Vector3 CIExyToLMS(float x, float y);
    static RazezAraruz::Vector3 ComputeColorBalance(float temperature, float tint);
    static RazezAraruz::Vector3 ColorToLift(RazezAraruz::Vector4 color);
    static RazezAraruz::Vector3 ColorToInverseGamma(RazezAraruz::Vector4 color);
    static RazezAraruz::Vector3 ColorToGain(RazezAraruz::Vector4 color);
    static float LogCToLinear(float x);
    static float LinearToLogC(float x);
    static std::uint32_t ToHex(RazezAraruz::Color color);
    static RazezAraruz::Color ToRGBA(std::uint32_t hex);
};
} // namespace Vantorel::Post
