#pragma once
// The environment the GI kit lights the scene from: a cube of 6 x resolution x resolution
// linear-space RGBA float texels (faces one after another, rows top to bottom), filled from the
// render settings' ambient, and the hash of everything that feeds it, so the cube is only made
// again when the ambient changed. Face 2 looks up (sky), face 3 down (ground).
//
// Main thread only.

#include <cstdint>

#include "Runtime/GI/Enlighten/GIColorSpace.h"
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

// The pass that draws a face of a skybox shader with exactly six passes; -1 outside faces 0-5.
int32_t GetSkyboxFacePass(int32_t face);

// Writes one face of the cube from a resolution x resolution image (alpha 1.0); other image
// formats write nothing. gammaInput: the image holds gamma-space colour.
void ConvertSkyboxFace(const void* image, int32_t imageFormat, int32_t resolution, int32_t face,
                       float intensity, bool gammaInput, float* cube);

// Fills the cube from the render settings: the skybox material drawn into the six faces (ambient
// mode 0 with a material), the three colours (mode 1) or the flat ambient (sky colour, its own
// alpha). The skybox is drawn into a temporary render texture (16-bit float when the device renders
// format 48, else 8-bit) under a 90° projection, lit by the sun's direction, one face at a time: a
// six-pass sky draws the face's pass alone, any other sky all its passes on the sphere; each face
// is read back and converted with the ambient intensity. False, with nothing written and the
// device's state put back, when the device cannot render, no render texture is had, a read-back
// fails (logged) or the sun's transform hierarchy is not set up (warned). False, with an error
// logged, for a missing cube or settings and a resolution outside 1..kGIEnvironmentMaxResolution.
inline constexpr int32_t kGIEnvironmentMaxResolution = 512;
bool ProcessSkybox(const RenderSettings* settings, int32_t resolution, float* cube);

// The hash of the ambient that feeds the cube: for a skybox material the material's content, the
// sun's direction and the ambient intensity. False (the hash zero) without settings.
bool ComputeEnvironmentHash(const RenderSettings* settings, Hash128& out);
