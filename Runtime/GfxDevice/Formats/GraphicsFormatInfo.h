#pragma once
// The graphics formats (0..146) the devices create resources in, one constant description row
// each: bytes per block, block extent, channel swizzle, the fallback and alpha members of the
// family, the equivalent texture and render-texture formats, components, family name and flags.
// Every query is a pure function over constant tables and may run on any thread. A format number
// outside the table (they come from files) answers the "None" row, so every query answers as for
// format 0 instead of reading outside the table.
//
// Sizes are 64-bit: a level of the largest sizes and a cube's faces exceed 32 bits.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/Formats/GraphicsFormatCounts.h"
#include "Runtime/Utilities/CoreString.h"

inline constexpr int kRenderTextureFormatNone = 28;
inline constexpr int kRenderTextureFormatDefault = 7;

// Flag bits of a description row.
enum GraphicsFormatFlags : uint32_t
{
    kFormatFlagCompressed = 0x1,
    kFormatFlagPacked = 0x2,
    kFormatFlagSRGB = 0x4,
    kFormatFlagNormalized = 0x8,
    kFormatFlagUnsigned = 0x10,
    kFormatFlagSigned = 0x20,
    kFormatFlagInteger = 0x40,
    kFormatFlagFloat = 0x80,
    kFormatFlagDepth = 0x100,
    kFormatFlagStencil = 0x200,
    kFormatFlagMinimumSizeIsBlock = 0x400,
    kFormatFlagDeviceHint = 0x1000,
};

// Swizzle entries: the source channel of R, G, B and A.
enum FormatSwizzle : int32_t
{
    kFormatSwizzleR = 0,
    kFormatSwizzleG = 1,
    kFormatSwizzleB = 2,
    kFormatSwizzleA = 3,
    kFormatSwizzleZero = 4,
    kFormatSwizzleOne = 5,
};

struct GraphicsFormatDesc
{
    uint8_t blockSize = 0;  // bytes per block (per pixel when uncompressed)
    uint8_t blockX = 0;
    uint8_t blockY = 0;
    uint8_t blockZ = 0;
    int32_t swizzle[4] = {0, 0, 0, 0};
    int32_t fallbackFormat = 0;
    int32_t alphaFormat = 0;
    int32_t textureFormat = 0;
    int32_t renderTextureFormat = kRenderTextureFormatNone;
    uint8_t colorComponents = 0;
    uint8_t alphaComponents = 0;
    const char* name = nullptr;  // family name of packed, compressed, depth and special rows
    uint32_t flags = 0;
};

const GraphicsFormatDesc& GetGraphicsFormatDesc(int format);

inline bool GraphicsFormatHasFlags(int format, uint32_t flags)
{
    return (GetGraphicsFormatDesc(format).flags & flags) == flags;
}
inline bool GraphicsFormatIsCompressed(int format)
{
    return GraphicsFormatHasFlags(format, kFormatFlagCompressed);
}
inline bool GraphicsFormatHasDepth(int format)
{
    return GraphicsFormatHasFlags(format, kFormatFlagDepth);
}
inline bool GraphicsFormatHasStencil(int format)
{
    return GraphicsFormatHasFlags(format, kFormatFlagStencil);
}
inline bool GraphicsFormatIsFloat(int format)
{
    return GraphicsFormatHasFlags(format, kFormatFlagFloat);
}
inline bool GraphicsFormatIsInteger(int format)
{
    return GraphicsFormatHasFlags(format, kFormatFlagInteger);
}
inline bool GraphicsFormatIsSRGB(int format)
{
    return GraphicsFormatHasFlags(format, kFormatFlagSRGB);
}
inline int GraphicsFormatGetTextureFormat(int format)
{
    return GetGraphicsFormatDesc(format).textureFormat;
}
inline int GraphicsFormatGetRenderTextureFormat(int format)
{
    return GetGraphicsFormatDesc(format).renderTextureFormat;
}
inline int GetGraphicsFormatColorComponents(int format)
{
    return GetGraphicsFormatDesc(format).colorComponents;
}
inline int GetGraphicsFormatAlphaComponents(int format)
{
    return GetGraphicsFormatDesc(format).alphaComponents;
}
inline int GetGraphicsFormatComponentCount(int format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    return d.colorComponents + d.alphaComponents;
}
inline int GetGraphicsFormatBlockSize(int format)
{
    return GetGraphicsFormatDesc(format).blockSize;
}
// Three or more colour components in two bytes (the 16-bit packed colour rows).
bool IsPacked16BitColorFormat(int format);
bool IsFloat32Format(int format);
bool IsHalfFloatFormat(int format);
// 1, or the largest block extent for the formats whose smallest level is one block.
int GetGraphicsFormatMinimumSize(int format);

// Bytes of one level, rounded up to whole blocks and to the format's minimum size; 0 for no format
// or a size below 1.
uint64_t ComputeGraphicsFormatMipSize(int width, int height, int format);
// depth levels of the above (0 for a depth below 1).
uint64_t ComputeGraphicsFormatImageSize(int width, int height, int depth, int format);
// width × block bytes ÷ block width (no rounding up); 0 for no format or a width below 1.
uint64_t ComputeGraphicsFormatRowSize(int width, int format);

// The display name, e.g. "RGBA8 UNorm", "RGB Compressed DXT1 sRGB", "D24 UNorm S8 UInt".
core::string GetGraphicsFormatName(int format);
// Prints "WARNING: <name> format is not supported, decompressing texture" to the console.
void ReportFormatDecompressed(int format);

// Render-texture formats: the linear and sRGB graphics format of each (the sRGB column falls back to
// the linear one); 0 outside the table.
int GetGraphicsFormatForRenderTextureFormat(int renderTextureFormat, bool sRGB);
bool IsDepthRenderTextureFormat(int renderTextureFormat);
bool IsHDRRenderTextureFormat(int renderTextureFormat);

// The anti-aliasing usage table: sample counts 1, 2, 4, 8 with their format-usage values 3, 9, 10, 11.
inline constexpr int kAntiAliasingRowCount = 4;
int GetAntiAliasingUsage(int index);
int GetAntiAliasingSamples(int index);
// The row of a sample count; 0 when no row has it.
int FindAntiAliasingIndex(int samples);

// Whole-block arithmetic the OpenGL ES device sizes its uploads by.
// Bytes of one row of `width` texels (whole blocks for compressed formats); 0 for no format.
size_t GraphicsFormatRowBytes(int format, int width);
// Bytes of a `width` x `height` level: ComputeGraphicsFormatMipSize.
size_t GraphicsFormatImageBytes(int format, int width, int height);
// The number of mip levels of a texture whose largest side is the largest of the three: the
// position of the highest set bit plus one; 0 when all three are 0 or below.
int CalculateMipMapCount3D(int width, int height, int depth);
// max(1, size >> level), for levels 0..31 (a level outside gives 1).
int MipSize(int size, int level);

// The RGBA8 (format 8) form of one texel of an uncompressed 8-bit format (1..8, 53..59, 87, 88),
// and back: the conversions behind uploads and read-backs that change format. False for other
// formats.
bool GraphicsFormatIsConvertibleRGBA8(int format);
bool ConvertPixelsToRGBA8(int format, const uint8_t* source, size_t count, uint8_t* rgba);
bool ConvertPixelsFromRGBA8(int format, const uint8_t* rgba, size_t count, uint8_t* destination);
