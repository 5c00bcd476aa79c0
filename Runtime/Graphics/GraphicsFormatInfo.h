#pragma once
// The shape of each graphics format (0..146): bytes per texel block, the block's width and height
// in texels (1 x 1 for uncompressed formats), the component count and the kind (depth, float,
// sRGB, compressed), and the mip arithmetic over them. Formats outside the table, and the rows
// that name no format, answer a zero-size description. Any thread; no state.

#include <cstddef>
#include <cstdint>

struct GraphicsFormatDesc
{
    uint8_t blockBytes = 0;
    uint8_t blockWidth = 1;
    uint8_t blockHeight = 1;
    uint8_t components = 0;
    bool isDepth = false;
    bool hasStencil = false;
    bool isFloat = false;
    bool isSRGB = false;
    bool isCompressed = false;
};

const GraphicsFormatDesc& GetGraphicsFormatDesc(int format);
inline bool GraphicsFormatIsCompressed(int format)
{
    return GetGraphicsFormatDesc(format).isCompressed;
}
inline bool GraphicsFormatIsDepth(int format)
{
    return GetGraphicsFormatDesc(format).isDepth;
}
inline bool GraphicsFormatIsFloat(int format)
{
    return GetGraphicsFormatDesc(format).isFloat;
}
// Bytes of one row of `width` texels (whole blocks for compressed formats); 0 for no format.
size_t GraphicsFormatRowBytes(int format, int width);
// Bytes of a `width` x `height` image (whole blocks); 0 for no format or a size below 1.
size_t GraphicsFormatImageBytes(int format, int width, int height);
// The number of mip levels of a texture whose largest side is the largest of the three (1 for 1).
int CalculateMipMapCount3D(int width, int height, int depth);
// max(1, size >> level), for levels 0..31 (a level outside gives 1).
int MipSize(int size, int level);

// The RGBA8 (format 8) form of one texel of an uncompressed 8-bit format (1..8, 53..59, 87, 88),
// and back: the conversions behind uploads and read-backs that change format. False for other
// formats.
bool GraphicsFormatIsConvertibleRGBA8(int format);
bool ConvertPixelsToRGBA8(int format, const uint8_t* source, size_t count, uint8_t* rgba);
bool ConvertPixelsFromRGBA8(int format, const uint8_t* rgba, size_t count, uint8_t* destination);
