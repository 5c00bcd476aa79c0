#pragma once
// Texture dimensions, as every texture kind and the device use them (a texture property records the
// dimension of the texture bound to it).

#include <cstdint>

inline constexpr int32_t kTexDim2D = 2;
inline constexpr int32_t kTexDim3D = 3;
inline constexpr int32_t kTexDimCube = 4;
inline constexpr int32_t kTexDim2DArray = 5;
inline constexpr int32_t kTexDimCubeArray = 6;
