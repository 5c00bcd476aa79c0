#pragma once
// Texture dimensions, as every texture kind and the device use them (a texture property records the
// dimension of the texture bound to it).

#include <cstdint>

inline constexpr int32_t kTexDim2D = 2;
inline constexpr int32_t kTexDim3D = 3;
inline constexpr int32_t kTexDimCube = 4;
inline constexpr int32_t kTexDim2DArray = 5;
inline constexpr int32_t kTexDimCubeArray = 6;

// "NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray" for 0 to 6; "Invalid" otherwise.
inline const char* TextureDimensionName(int32_t dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension < 7 ? kNames[dimension] : "Invalid";
}

// The check of every texture slot store (property sheets, the device's built-in slots): a texture
// given (id or dimension not 0) to a slot that accepts one dimension other than its own logs
// "Error assigning %s texture to %s texture property '%s': Dimensions must match". The caller
// stores the texture either way. True when the dimension fits.
bool CheckTextureSlotDimension(int32_t textureID, int32_t dimension, int32_t acceptedDimension,
                               int32_t nameId);
