#pragma once
// The byte layout of a texture's CPU copy: levels of one image follow each other from the largest
// down, each ComputeImageSize bytes. Sizes are 64-bit and saturate (ImageSizeMath.h) instead of
// wrapping; pass them through ImageAllocationSize before allocating. Also the two helpers that move
// image data into a larger allocation. Pure functions over the caller's buffers; any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/Formats/ImageReference.h"

// Bytes of one level; 0 when a side is below 1 or the format has no size (crunched, unassigned).
uint64_t ComputeImageSize(int width, int height, TextureFormat format);
// Levels 0 .. count-1; 0 when a side is 0 or below, or count is 0 or below.
uint64_t ComputeMipChainSize(int width, int height, TextureFormat format, int count);
uint64_t ComputeFullMipChainSize(int width, int height, TextureFormat format);
uint64_t ComputeMipLevelSize(int width, int height, TextureFormat format, int level);
// Bytes of a volume level: each of its slices.
uint64_t ComputeVolumeLevelSize(int width, int height, int depth, TextureFormat format, int level);

// Bytes per block of a block format for the padded copy (8 or 16) and its block edge (4, or the
// ASTC block size).
int GetBlockCopyBytes(TextureFormat format);
int GetBlockCopyEdge(TextureFormat format);
// Copies ceil(srcW / edge) × ceil(srcH / edge) blocks to the start of each block row of a destination
// of ceil(dstW / edge) × ceil(dstH / edge) blocks, zeroing the rest when asked. False (nothing copied)
// when the destination has fewer block columns or rows than the source, or a size is below 1.
bool CopyBlockImagePadded(TextureFormat format, const void* src, int srcWidth, int srcHeight, void* dst,
                          int dstWidth, int dstHeight, bool zeroFill);
// Replicates the used top-left rectangle's right column and bottom row over the rest of the image.
void ExtendImageEdges(const ImageReference& image, int usedWidth, int usedHeight);
