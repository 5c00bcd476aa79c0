#pragma once
// The texture IDs drawing falls back on when a property holds no texture, by texture dimension
// (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array). The built-in textures register their IDs here when
// they are made; until then, and after ClearDefaultTextureIDs, every kind answers 0 (no texture).
//
// Threads: registered on the main thread; read from any thread (relaxed atomics).

#include <cstdint>

inline constexpr int32_t kDefaultTextureDimensionCount = 7;

int32_t GetDefaultTextureIDForDimension(int32_t dimension);
// Dimensions outside 0..6 are ignored.
void SetDefaultTextureIDForDimension(int32_t dimension, int32_t textureID);
void ClearDefaultTextureIDs();
