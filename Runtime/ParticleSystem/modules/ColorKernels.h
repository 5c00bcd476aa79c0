#pragma once
// The colour arithmetic of the particle modules: float colours to 8 bits, the 8-bit blend and
// multiplies, the four-lane evaluation of a MinMaxGradient, the key searches of prepared gradients
// and the batch kernels with which colour over lifetime and colour by speed multiply a gradient
// colour into every live particle's colour.
//
// Every four-lane function runs in SSE2 and has a scalar reference (the *Reference functions) that
// gives the same bits; the tests hold them to it. Kernels hold no state and write only the colour
// array they are given, so kernels of different systems may run at once on worker threads.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"

class MinMaxGradient;
struct ParticleStorage;

// Stream constants of the colour features' per-particle random values.
inline constexpr uint32_t kColorBySpeedRandomStream = 0x40EB95E4u;
inline constexpr uint32_t kColorOverLifetimeRandomStream = 0x591BC05Cu;

// Clamped to [0, 1] (NaN gives 0), times 255, plus 0.5, truncated.
uint8_t ColorFromFloat(float c);
// Per channel a + floor(((b − a)·f + 128) / 256), low 8 bits kept (16-bit lane arithmetic, so any f
// is defined; for f in 0..255 the result lies between a and b).
ColorRGBA32 Color32Blend(ColorRGBA32 a, ColorRGBA32 b, int32_t f);
// Per channel c·g / 255 rounded to nearest.
ColorRGBA32 Color32Modulate(ColorRGBA32 c, ColorRGBA32 g);
// Per channel (c·(g + 1)) >> 8: within one step of Color32Modulate (138 × 12 gives 7 against 6,
// 10 × 250 gives 9 against 10).
ColorRGBA32 Color32ModulateFast(ColorRGBA32 c, ColorRGBA32 g);

inline uint32_t ColorRGBA32ToWord(ColorRGBA32 c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}
inline ColorRGBA32 ColorRGBA32FromWord(uint32_t w)
{
    return ColorRGBA32(uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24));
}

// Truncation toward zero as the vector conversion does it: out of range or NaN gives INT32_MIN.
inline int32_t TruncateToInt32(float x)
{
    if (!(x >= -2147483648.0f && x < 2147483648.0f))
        return INT32_MIN;
    return int32_t(x);
}

// ParticleRandom01 of four seeds with one stream constant.
void ParticleRandom01x4(const uint32_t seeds[4], uint32_t stream, float out[4]);

// Key searches of a prepared gradient at four parameters.
void OptimizedGradientEvaluateBlend4(const OptimizedGradient& form, const float t[4], ColorRGBA32 out[4]);
void OptimizedGradientEvaluateFixed4(const OptimizedGradient& form, const float t[4], ColorRGBA32 out[4]);
void OptimizedGradientEvaluateBlend4Reference(const OptimizedGradient& form, const float t[4],
                                              ColorRGBA32 out[4]);
void OptimizedGradientEvaluateFixed4Reference(const OptimizedGradient& form, const float t[4],
                                              ColorRGBA32 out[4]);

// The two prepared forms of MinMaxGradientPrepareKeys (max first, then min), blended by
// trunc(r·255), each searched with its key mode (min key mode first in the name).
template <bool kMinFixed, bool kMaxFixed>
void OptimizedGradientPairEvaluate4(ColorRGBA32 out[4], const OptimizedGradient forms[2], const float t[4],
                                    const float r[4]);
template <bool kMinFixed, bool kMaxFixed>
void OptimizedGradientPairEvaluate4Reference(ColorRGBA32 out[4], const OptimizedGradient forms[2],
                                             const float t[4], const float r[4]);

// The MinMaxGradient at four inputs t with random values r, by its mode; the key modes of the min and
// max gradients are the member's (the mode-4 path reads the gradient's own).
template <bool kMinFixed, bool kMaxFixed>
void MinMaxGradientEvaluateColor32x4(ColorRGBA32 out[4], const MinMaxGradient& gradient, const float t[4],
                                     const float r[4]);
template <bool kMinFixed, bool kMaxFixed>
void MinMaxGradientEvaluateColor32x4Reference(ColorRGBA32 out[4], const MinMaxGradient& gradient,
                                              const float t[4], const float r[4]);

// ---- Batch kernels --------------------------------------------------------------------------------
// Walk the particles in groups of four from 0 while below the count (colors and the storage arrays
// are padded to a multiple of four) and multiply each group's gradient colour into colors with
// Color32Modulate. Colour over lifetime reads t = agePercent × 0.01; colour by speed reads
// t = clamp(|velocity + animatedVelocity| × scale + offset, 0, 1).

void ColorOverLifetimeApplyGradientBlend(const ParticleStorage& storage, ColorRGBA32* colors,
                                         const OptimizedGradient forms[2]);
void ColorOverLifetimeApplyGradientFixed(const ParticleStorage& storage, ColorRGBA32* colors,
                                         const OptimizedGradient forms[2]);
template <bool kMinFixed, bool kMaxFixed>
void ColorOverLifetimeApplyTwoGradients(const ParticleStorage& storage, ColorRGBA32* colors,
                                        const OptimizedGradient forms[2]);
void ColorOverLifetimeApplyMinMaxGradient(const ParticleStorage& storage, ColorRGBA32* colors,
                                          const MinMaxGradient& gradient);

void ColorBySpeedApplyGradientBlend(const ParticleStorage& storage, ColorRGBA32* colors,
                                    const OptimizedGradient forms[2], float scale, float offset);
void ColorBySpeedApplyGradientFixed(const ParticleStorage& storage, ColorRGBA32* colors,
                                    const OptimizedGradient forms[2], float scale, float offset);
template <bool kMinFixed, bool kMaxFixed>
void ColorBySpeedApplyTwoGradients(const ParticleStorage& storage, ColorRGBA32* colors,
                                   const OptimizedGradient forms[2], float scale, float offset);
void ColorBySpeedApplyMinMaxGradient(const ParticleStorage& storage, ColorRGBA32* colors,
                                     const MinMaxGradient& gradient, float scale, float offset);

// The scalar reference of every batch kernel.
enum class ColorKernelParameter
{
    kAge,
    kSpeed,
};
enum class ColorKernelStrategy
{
    kGradientBlend,
    kGradientFixed,
    kTwoGradientsBlendBlend,
    kTwoGradientsBlendFixed,
    kTwoGradientsFixedBlend,
    kTwoGradientsFixedFixed,
    kMinMaxGradient,
};
void ColorKernelApplyReference(const ParticleStorage& storage, ColorRGBA32* colors,
                               const MinMaxGradient& gradient, const OptimizedGradient forms[2],
                               ColorKernelParameter parameter, ColorKernelStrategy strategy, float scale,
                               float offset);
// The speed parameter of four particles from index i (the batch speed's arithmetic).
void ColorBySpeedParameters4Reference(const ParticleStorage& storage, size_t i, float scale, float offset,
                                      float t[4]);
