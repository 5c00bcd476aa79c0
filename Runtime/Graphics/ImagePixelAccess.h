#pragma once
// Pixel access on a texture level (rows tightly packed, row bytes = width × bytes per pixel): single
// pixels in every uncompressed format, rectangles, bilinear samples, and block-compressed levels
// that decode block by block (ETC, ETC2, EAC, and ASTC with the decoder kit). Refusals log their
// error and change nothing: reads give false or white.
//
// Block-compressed data must hold ComputeImageSize(width, height, format) bytes; the caller checks
// that against what it holds before calling. Any thread; no shared state.

#include <cstdint>

#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Math/Color.h"

enum class PixelWrap : uint8_t
{
    kRepeat,
    kClamp,
};

// Refused formats log and give white (reads) or write nothing (writes, which answer false).
ColorRGBA32 ReadPixelColor32(const uint8_t* src, TextureFormat format);
ColorRGBAf ReadPixelColor(const uint8_t* src, TextureFormat format);
bool WritePixelColor32(uint8_t* dst, ColorRGBA32 color, TextureFormat format);
bool WritePixelColor(uint8_t* dst, const ColorRGBAf& color, TextureFormat format);

int WrapPixelCoordinate(int value, int size, PixelWrap wrap);

// Formats whose blocks decode one at a time here.
bool IsBlockDecodableFormat(TextureFormat format);

ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, PixelWrap wrapX,
                         PixelWrap wrapY, int x, int y);
bool SetImagePixel(const ImageReference& image, int x, int y, PixelWrap wrapX, PixelWrap wrapY,
                   const ColorRGBAf& color);
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, PixelWrap wrapX,
                                 PixelWrap wrapY, float u, float v);
// Colour i × blockWidth + j belongs to pixel (x + j, y + i).
bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* out);
bool GetImagePixels32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                      int blockWidth, int blockHeight, ColorRGBA32* out);
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, const ColorRGBAf* colors, int64_t colorCount);

// The decoded pixels of whole blocks covering a rectangle (the whole level for PVRTC); the caller
// frees `pixels` with FreeDecodedBlockRegion.
struct DecodedBlockRegion
{
    uint8_t* pixels = nullptr;
    int blockEdge = 4;
    int x = 0, y = 0;  // the region's top-left pixel in the level
    int width = 0, height = 0;
    bool isFloat = false;  // RGBAFloat pixels rather than RGBA32
};
bool DecodeBlockRegion(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                       int blockWidth, int blockHeight, DecodedBlockRegion& region);
void FreeDecodedBlockRegion(DecodedBlockRegion& region);
