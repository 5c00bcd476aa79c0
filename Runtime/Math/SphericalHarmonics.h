#pragma once
// Third-order (L2) spherical-harmonics lighting probes: 27 floats that accumulate ambient and
// directional light, sum and blend, and pack into the seven vectors the shaders read. Plain values
// owned by the caller; the functions are stateless and callable from any thread (the constant
// tables are filled before main).

#include <cstddef>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct ShaderPropertySheetView;

inline constexpr size_t kSHCoefficientCount = 9;
inline constexpr size_t kSHChannelCount = 3;
inline constexpr size_t kSHPackedVectorCount = 7;
// Built-in shader vector index of the first packed vector; the seven follow in packing order.
inline constexpr int kSHFirstBuiltinVector = 67;

// Channel-major: sh[channel][coefficient], channels r, g, b. Coefficients: 0 constant, 1 y, 2 z, 3 x,
// 4 xy, 5 yz, 6 3z^2 - 1, 7 xz, 8 x^2 - y^2.
struct SphericalHarmonicsL2
{
    float sh[kSHChannelCount][kSHCoefficientCount] = {};
};

// The basis B(d) and convolution factors K, nine floats each.
const float* SphericalHarmonicsBasisConstants();
const float* SphericalHarmonicsConvolutionFactors();
void SphericalHarmonicsEvaluateBasis(const Vector3f& direction, float out[kSHCoefficientCount]);

void SphericalHarmonicsL2Clear(SphericalHarmonicsL2& sh);
void SphericalHarmonicsL2Add(SphericalHarmonicsL2& sh, const SphericalHarmonicsL2& other);
void SphericalHarmonicsL2AddWeighted(SphericalHarmonicsL2& sh, const SphericalHarmonicsL2& other,
                                     float weight);
void SphericalHarmonicsL2AddAmbient(SphericalHarmonicsL2& sh, const ColorRGBAf& color);
// The direction is used as given (not normalised).
void SphericalHarmonicsL2AddDirectionalLight(SphericalHarmonicsL2& sh, const Vector3f& direction,
                                             const ColorRGBAf& color);
void SphericalHarmonicsL2PackForShaders(const SphericalHarmonicsL2& sh, Vector4f out[kSHPackedVectorCount]);

// The packing of an empty probe: six zero vectors and (0, 0, 0, 1).
const Vector4f* SphericalHarmonicsDefaultPackedConstants();
// Defaults, overridden by the sheet's vector properties named as the seven built-in vectors. Null sheet:
// the defaults. Properties whose value lies outside the sheet's value buffer are skipped with an error.
void SphericalHarmonicsGetPackedConstants(Vector4f out[kSHPackedVectorCount],
                                          const ShaderPropertySheetView* sheet);
