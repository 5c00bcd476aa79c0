#pragma once
// Texture formats: the format serialized with texture assets and seen by scripts, with their
// properties (bytes per pixel, block edge, minimum size, alpha, half/float), the sets the texture
// code tests, the mapping to graphics formats and the pixel layouts of the uncompressed formats
// that the image converters read. Values 1000, 1001 and 1002 exist only inside image conversion.
// Pure functions over constant tables, any thread; values outside the tables answer as "no
// format" (0 bytes, invalid, no graphics format).

#include <cstdint>

#include "Runtime/GfxDevice/Formats/GraphicsFormatCounts.h"

enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUV16 = 21,
    kTexFormatRGB9E5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC2BPP_RGB = 30,
    kTexFormatPVRTC2BPP_RGBA = 31,
    kTexFormatPVRTC4BPP_RGB = 32,
    kTexFormatPVRTC4BPP_RGBA = 33,
    kTexFormatETC_RGB = 34,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SNorm = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SNorm = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2Punchthrough_RGBA = 46,
    kTexFormatETC2_RGBA = 47,
    kTexFormatASTC4X4_RGB = 48,
    kTexFormatASTC5X5_RGB = 49,
    kTexFormatASTC6X6_RGB = 50,
    kTexFormatASTC8X8_RGB = 51,
    kTexFormatASTC10X10_RGB = 52,
    kTexFormatASTC12X12_RGB = 53,
    kTexFormatASTC4X4_RGBA = 54,
    kTexFormatASTC5X5_RGBA = 55,
    kTexFormatASTC6X6_RGBA = 56,
    kTexFormatASTC8X8_RGBA = 57,
    kTexFormatASTC10X10_RGBA = 58,
    kTexFormatASTC12X12_RGBA = 59,
    kTexFormatETC_RGB_Min8 = 60,
    kTexFormatETC2_RGBA_Min8 = 61,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    kTexFormatETC_RGBCrunched = 64,
    kTexFormatETC2_RGBACrunched = 65,
    kTexFormatMax = 65,
    // Conversion formats of the image layer.
    kTexFormatConvertABGR32 = 1000,      // bytes A, B, G, R
    kTexFormatConvertLuminance8 = 1001,  // one byte of luminance
    kTexFormatConvertA1RGB5 = 1002,      // 16-bit word: A in bit 15, then R, G, B of 5 bits
};


int GetTextureFormatBytesPerPixel(TextureFormat format);
int GetTextureFormatRowBytes(int width, TextureFormat format);
inline constexpr int GetFloatColorBytesPerPixel()
{
    return 16;
}
bool IsValidTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
bool IsCrunchedTextureFormat(TextureFormat format);
TextureFormat CrunchedBaseFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
bool IsHDRTextureFormat(TextureFormat format);
bool IsASTCTextureFormat(TextureFormat format);
bool IsPVRTCTextureFormat(TextureFormat format);
// 4 for the DXT, BC, ETC, ETC2 and EAC families and their crunched forms, 1 otherwise.
int GetTextureFormatBlockEdge(TextureFormat format);
// The block size of an ASTC format (4, 5, 6, 8, 10, 12); 0 for any other format.
int GetASTCBlockSize(TextureFormat format);
int GetTextureFormatMinimumSize(TextureFormat format);

// Renderer types of the graphics devices, as far as the format queries tell them apart.
inline constexpr int kReadPixelsRGB565Renderers[] = {8, 11, 16};
bool IsReadPixelsFormat(TextureFormat format, int rendererType);

// The linear or sRGB graphics format (the sRGB column falls back to the linear one); 0 for values
// without one.
int GetGraphicsFormat(TextureFormat format, bool sRGB);

// Pixel layouts of the uncompressed formats.
enum class PixelLayoutKind : uint8_t
{
    kIntegerPacked,
    kHalf,
    kFloat,
    kSpecial,
};

// One channel of a layout: for packed integer layouts its bits, shift and mask within the
// little-endian pixel word; for half and float layouts its component index (-1 when absent).
struct PixelChannelLayout
{
    uint8_t bits = 0;
    uint8_t shift = 0;
    uint32_t mask = 0;
    int8_t component = -1;
};

struct PixelLayout
{
    PixelLayoutKind kind = PixelLayoutKind::kIntegerPacked;
    uint8_t bytesPerPixel = 0;
    PixelChannelLayout a, r, g, b;
};

// The layout of a format; block formats and other values get the RGBA32 layout.
const PixelLayout& GetPixelLayout(TextureFormat format);
