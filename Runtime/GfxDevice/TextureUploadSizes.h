#pragma once
// Before a texture's data goes to the device: which mip level becomes the device's top level
// (skipping levels for the quality setting's limit and the device's largest texture size), where
// that level starts in the chain's data, and the uncompressed format a compressed one falls back
// to. The forms without a caps argument read the current device's capabilities (main thread).

#include <cstdint>

#include "Runtime/GfxDevice/Formats/TextureFormat.h"

struct GraphicsCaps;

int ChooseUploadMipLevel(const GraphicsCaps& caps, int requestedSkip, int mipCount, int width, int height,
                         bool keepOneMore);
int ChooseUploadMipLevel(int requestedSkip, int mipCount, int width, int height, bool keepOneMore);

// Advances dataOffset, width and height past the skipped levels (64-bit offset). True when the
// chosen level fits the device.
bool SkipMipLevelsForUpload(const GraphicsCaps& caps, int requestedSkip, TextureFormat format, int mipCount,
                            uint64_t& dataOffset, int& width, int& height, int& chosenLevel, bool keepOneMore);
bool SkipMipLevelsForUpload(int requestedSkip, TextureFormat format, int mipCount, uint64_t& dataOffset, int& width,
                            int& height, int& chosenLevel, bool keepOneMore);

// BC6H falls back to RGBAHalf when the device samples RGBA16 SFloat, every other format to RGBA32.
TextureFormat UncompressedFallbackFormat(const GraphicsCaps& caps, TextureFormat format);
TextureFormat UncompressedFallbackFormat(TextureFormat format);
