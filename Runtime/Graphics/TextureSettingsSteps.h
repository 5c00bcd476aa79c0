#pragma once
// Small steps of a texture's settings kept apart from Texture.h, which most of the engine includes.
#include <cstdint>

#include "Runtime/Graphics/Texture.h"

// Stores the colour space without re-applying the settings (used while a texture is being built,
// before it has a device texture).
inline void TextureStoreColorSpace(Texture& texture, int32_t space)
{
    texture.StoreColorSpace(space);
}

// ApplyTextureSettings on the current graphics device.
void ApplyTextureSettingsToCurrentDevice(const GLTextureSettings& settings, TextureID id, int dimension,
                                         bool hasMipMap, int colorSpace, int shadowSamplingMode,
                                         bool nonPowerOfTwo);

// The sampler settings back to their defaults (bilinear, no anisotropy, no bias, repeat wrapping).
inline void GLTextureSettingsReset(GLTextureSettings& settings)
{
    settings = GLTextureSettings();
}
