#pragma once
// The four-float vector shaders decode encoded texture data with (the `_HDR` vector), by the
// texture's usage mode and the colour space rendering runs in. Pure functions.

struct TextureDecodeValues
{
    float x, y, z, w;
};

TextureDecodeValues GetTextureDecodeValues(int usageMode, bool linear);
// Scaled by an intensity, linearised first when `linearizeIntensity` is set.
TextureDecodeValues GetTextureDecodeValuesScaled(int usageMode, bool linear, bool linearizeIntensity,
                                                 float intensity);
// sRGB curve for values up to 1 (exactly 1 at 1), a 2.2 power above.
float DecodeGammaToLinear(float value);
