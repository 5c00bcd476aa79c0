#pragma once
// Fills the smaller levels of a mip chain whose level 0 is in place: 2D levels by a bilinear blit
// of the level above (each 2 x 2 block averaged for even sizes), volume levels slice pair by slice
// pair. Works in the caller's buffer, which must hold the whole chain (ComputeMipChainSize of
// CalculateMipMapCount3D levels, times the depths); any thread.

#include "Runtime/Graphics/TextureFormat.h"

// False when nothing was made: a side of 0 (warned), a format that is not an image format, or a
// chain too large to address.
bool CreateMipMaps(void* data, int width, int height, int depth, TextureFormat format);
