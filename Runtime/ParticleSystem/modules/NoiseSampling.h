#pragma once
// Gradient noise with analytic derivatives for the particle noise module: one octave in one, two or
// three dimensions (quintic fade, a doubled 256-entry permutation, fixed gradient tables) and the
// fractal sum over octaves. Each function takes four lanes: position as u, v, w (four floats each),
// one frequency per lane, and returns the derivative along u (four floats) then along v (four
// floats), already multiplied by the frequency and the dimension's normalisation factor.
//
// The four-lane forms work in SSE2 with the table reads per lane; the Reference forms do the same
// arithmetic one lane at a time in plain floats and give the same bits.
//
// Threads: everything here reads constant tables and writes caller-owned arrays only.

#include <cstdint>

inline constexpr int kNoiseLatticeMask = 255;
extern const int32_t kNoisePermutation[512];
extern const float kNoiseGradients1D[2];
extern const float kNoiseGradients2D[8][2];
extern const float kNoiseGradients3D[16][3];

// The lattice cell of X: the index (floor(X) modulo 256, so in 0..255 for every input; NaN gives 0)
// and the fraction X − floor(X). floor(X) is reduced in float, so no conversion leaves the 32-bit
// range whatever the magnitude of X.
int32_t NoiseLatticeIndex(float x, float& fraction);

void GradientNoiseDerivatives1D(float out[8], const float position[12], const float frequency[4]);
void GradientNoiseDerivatives2D(float out[8], const float position[12], const float frequency[4]);
void GradientNoiseDerivatives3D(float out[8], const float position[12], const float frequency[4]);

// octaves < 2 is one octave. Each further octave scales the frequency by octaveScale and the
// amplitude by octaveMultiplier; the sum is divided by the total amplitude.
void FractalNoiseDerivatives1D(float out[8], const float position[12], const float frequency[4],
                               int32_t octaves, const float octaveScale[4], const float octaveMultiplier[4]);
void FractalNoiseDerivatives2D(float out[8], const float position[12], const float frequency[4],
                               int32_t octaves, const float octaveScale[4], const float octaveMultiplier[4]);
void FractalNoiseDerivatives3D(float out[8], const float position[12], const float frequency[4],
                               int32_t octaves, const float octaveScale[4], const float octaveMultiplier[4]);

// One lane at a time in plain floats: the same bits as the four-lane forms.
void GradientNoiseDerivatives1DReference(float out[8], const float position[12], const float frequency[4]);
void GradientNoiseDerivatives2DReference(float out[8], const float position[12], const float frequency[4]);
void GradientNoiseDerivatives3DReference(float out[8], const float position[12], const float frequency[4]);
void FractalNoiseDerivatives3DReference(float out[8], const float position[12], const float frequency[4],
                                        int32_t octaves, const float octaveScale[4],
                                        const float octaveMultiplier[4]);
void FractalNoiseDerivatives1DReference(float out[8], const float position[12], const float frequency[4],
                                        int32_t octaves, const float octaveScale[4],
                                        const float octaveMultiplier[4]);
void FractalNoiseDerivatives2DReference(float out[8], const float position[12], const float frequency[4],
                                        int32_t octaves, const float octaveScale[4],
                                        const float octaveMultiplier[4]);
