#pragma once
// The environment the GI kit lights the scene from: a cube of 6 x resolution x resolution
// linear-space RGBA float texels (faces one after another, rows top to bottom), filled from the
// render settings' ambient, and the hash of everything that feeds it, so the cube is only made
// again when the ambient changed. Face 2 looks up (sky), face 3 down (ground).
//
// Main thread only.

#include <cstdint>

#include "Runtime/Utilities/Hash128.h"

class RenderSettings;

// The version stamp fed last into every environment hash.
inline constexpr uint32_t kGIEnvironmentHashVersion = 0x0C02D526u;

// The images a skybox face is read back into.
enum GISkyboxImageFormat : int32_t
{
    kGISkyboxImageARGB32 = 5,    // bytes A, R, G, B
    kGISkyboxImageARGBFloat = 6, // floats A, R, G, B
};

float GammaToLinear(float value);
float LinearToGamma(float value);

// The pass that draws a face of a skybox shader with exactly six passes; -1 outside faces 0-5.
int32_t GetSkyboxFacePass(int32_t face);

// Writes one face of the cube from a resolution x resolution image (alpha 1.0); other image
// formats write nothing. gammaInput: the image holds gamma-space colour.
void ConvertSkyboxFace(const void* image, int32_t imageFormat, int32_t resolution, int32_t face,
                       float intensity, bool gammaInput, float* cube);

// Fills the cube from the render settings: the flat ambient (sky colour, its own alpha) or the
// three colours. False, with an error logged, for a missing cube or settings, a resolution
// outside 1..kGIEnvironmentMaxResolution, and the skybox mode with a skybox material, which
// needs the skybox drawn into the faces.
inline constexpr int32_t kGIEnvironmentMaxResolution = 512;
bool ProcessSkybox(const RenderSettings* settings, int32_t resolution, float* cube);

// The hash of the ambient that feeds the cube. False, with an error logged, where ProcessSkybox
// cannot fill the cube (the hash is then zero).
bool ComputeEnvironmentHash(const RenderSettings* settings, Hash128& out);
