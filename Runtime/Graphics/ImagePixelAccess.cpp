/*
 * Reads and writes single pixels, rectangles and bilinear samples of raw image memory in many
 * texture formats. Uncompressed pixels go through per-pixel codecs: integer formats are taken
 * apart with the masks and shifts of their layout, float formats channel by channel. Compressed
 * images are first decoded to a temporary RGBA32 region that covers the requested pixels, which
 * the reader indexes relative to the region's origin and then frees. Rectangle access validates
 * the bounds and the format before it touches pixels, and single-pixel access wraps its
 * coordinates into the image instead.
 */
#include "Runtime/Graphics/ImagePixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ImageRowConversion.h"
#include "Runtime/Graphics/ImageSizeMath.h"
#include "Runtime/Graphics/PixelCodecs.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const char kReadRefusal[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                            "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char kWriteRefusal[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float "
                             "formats";
const char kPartialRefusal[] = "Cannot access pixel data of compressed texture formats which cannot be partially "
                               "decompressed (such as Crunch).";

constexpr ColorRGBAf kWhite{1, 1, 1, 1};

// The word starts at zero, so bytes beyond the pixel's own read as 0. The copy works at unaligned
// addresses, which 3-byte pixels produce, and bytes must not exceed 4.
uint32_t LoadWord(const uint8_t* p, int bytes)
{
    uint32_t w = 0;
    std::memcpy(&w, p, size_t(bytes));
    return w;
}

// Writes just the pixel's own bytes, so the next pixel in the row stays intact.
void StoreWord(uint8_t* p, uint32_t w, int bytes)
{
    std::memcpy(p, &w, size_t(bytes));
}

// An n-bit channel widened to 8 bits by repeating its bits.
uint8_t Widen(uint32_t v, int bits)
{
    if (bits >= 8)
        return uint8_t(v);
    if (bits == 1)
        return v ? 255 : 0;
    // Appends copies of the value until at least 8 bits are filled, then drops the surplus low
    // bits. For the 5-bit value 22, out becomes 22 * 32 + 22 = 726 with 10 bits filled, and 726 >>
    // 2 = 181. The largest input always reaches 255.
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += bits)
        out = (out << bits) | v;
    return uint8_t(out >> (((8 + bits - 1) / bits) * bits - 8));
}

uint32_t Channel(uint32_t word, const PixelChannelLayout& c)
{
    return (word & c.mask) >> c.shift;
}

// Maps 0..1 to the full range of the channel with rounding: 0.5 at 5 bits gives 15.5 + 0.5, stored
// as 16. The negated comparison sends NaN to 0 along with negative values, since converting NaN to
// an integer is undefined.
uint32_t QuantizeFloat(float c, int bits)
{
    if (!(c > 0.0f))
        return 0;
    const float top = float((1u << bits) - 1);
    return uint32_t(std::min(c, 1.0f) * top + 0.5f);
}

bool IsIntegerPixelFormat(TextureFormat f)
{
    return IsIntegerImageFormat(f);
}

bool IsFloatPixelFormat(TextureFormat f)
{
    return IsFloatImageFormat(f);
}

// Here i counts channels, not bytes. The copy avoids reading a float through a pointer that may
// not be aligned for it.
float LoadFloat(const uint8_t* p, int i)
{
    float v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}

float LoadHalf(const uint8_t* p, int i)
{
    uint16_t h;
    std::memcpy(&h, p + 2 * i, 2);
    return HalfToFloat(h);
}

// Float-list pixels as RGBA floats; missing channels 1.
ColorRGBAf ReadFloatPixel(const uint8_t* p, TextureFormat f)
{
    ColorRGBAf c{1, 1, 1, 1};
    switch (f)
    {
    case kTexFormatRHalf: c.r = LoadHalf(p, 0); break;
    case kTexFormatRGHalf: c.r = LoadHalf(p, 0), c.g = LoadHalf(p, 1); break;
    case kTexFormatRGBAHalf: c = {LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3)}; break;
    case kTexFormatRFloat: c.r = LoadFloat(p, 0); break;
    case kTexFormatRGFloat: c.r = LoadFloat(p, 0), c.g = LoadFloat(p, 1); break;
    case kTexFormatRGBFloat: c.r = LoadFloat(p, 0), c.g = LoadFloat(p, 1), c.b = LoadFloat(p, 2); break;
    case kTexFormatRGBAFloat: c = {LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3)}; break;
    case kTexFormatARGBFloat: c = {LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0)}; break;
    // Whatever the cases above do not name is read as a shared-exponent word, so a new float
    // format needs its own case here and in WriteFloatPixel.
    default:
    {
        float v[4];
        UnpackRGB9E5(LoadWord(p, 4), v);
        c = {v[0], v[1], v[2], 1};
        break;
    }
    }
    return c;
}

// Stores the values without clamping in this function and drops channels the format lacks.
// ARGBFloat puts alpha first, the same order ReadFloatPixel expects.
void WriteFloatPixel(uint8_t* p, const ColorRGBAf& c, TextureFormat f)
{
    auto half = [p](int i, float v) {
        const uint16_t h = FloatToHalf(v);
        std::memcpy(p + 2 * i, &h, 2);
    };
    auto full = [p](int i, float v) { std::memcpy(p + 4 * i, &v, 4); };
    switch (f)
    {
    case kTexFormatRHalf: half(0, c.r); break;
    case kTexFormatRGHalf: half(0, c.r), half(1, c.g); break;
    case kTexFormatRGBAHalf: half(0, c.r), half(1, c.g), half(2, c.b), half(3, c.a); break;
    case kTexFormatRFloat: full(0, c.r); break;
    case kTexFormatRGFloat: full(0, c.r), full(1, c.g); break;
    case kTexFormatRGBFloat: full(0, c.r), full(1, c.g), full(2, c.b); break;
    case kTexFormatRGBAFloat: full(0, c.r), full(1, c.g), full(2, c.b), full(3, c.a); break;
    case kTexFormatARGBFloat: full(0, c.a), full(1, c.r), full(2, c.g), full(3, c.b); break;
    default: StoreWord(p, PackRGB9E5(c.r, c.g, c.b), 4); break;
    }
}

// Clamps and rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, anything above 1 gives
// 255, and NaN falls into the zero case.
uint8_t ToByte(float c)
{
    if (!(c > 0.0f))
        return 0;
    return uint8_t(std::min(c, 1.0f) * 255.0f + 0.5f);
}

// Luminance is handled before the layout lookup because one stored byte feeds three channels,
// which masks cannot express. A channel with zero bits in the layout reads as 255.
ColorRGBA32 ReadIntegerPixel32(const uint8_t* p, TextureFormat f)
{
    if (f == kTexFormatConvertLuminance8)
        return {p[0], p[0], p[0], 255};
    const PixelLayout& l = GetPixelLayout(f);
    const uint32_t w = LoadWord(p, l.bytesPerPixel);
    auto get = [w](const PixelChannelLayout& c, uint8_t missing) {
        return c.bits == 0 ? missing : Widen(Channel(w, c), c.bits);
    };
    return {get(l.r, 255), get(l.g, 255), get(l.b, 255), get(l.a, 255)};
}

// Divides each channel by its own maximum instead of going through 8 bits, so no precision is lost
// on the way: 16 in a 5-bit channel becomes 16 / 31.
ColorRGBAf ReadIntegerPixel(const uint8_t* p, TextureFormat f)
{
    if (f == kTexFormatConvertLuminance8)
    {
        const float v = p[0] / 255.0f;
        return {v, v, v, 1};
    }
    const PixelLayout& l = GetPixelLayout(f);
    const uint32_t w = LoadWord(p, l.bytesPerPixel);
    auto get = [w](const PixelChannelLayout& c) {
        return c.bits == 0 ? 1.0f : float(Channel(w, c)) / float((1u << c.bits) - 1);
    };
    return {get(l.r), get(l.g), get(l.b), get(l.a)};
}

// Keeps the top bits of each byte without rounding. 200 in a 5-bit channel is stored as 25, which
// Widen reads back as 206, and 206 >> 3 is 25 again, so reading and rewriting a pixel does not
// make it drift.
void WriteIntegerPixel32(uint8_t* p, ColorRGBA32 c, TextureFormat f)
{
    if (f == kTexFormatConvertLuminance8)
    {
        p[0] = LuminanceFromRGB(c.r, c.g, c.b);
        return;
    }
    const PixelLayout& l = GetPixelLayout(f);
    auto put = [](uint8_t v, const PixelChannelLayout& ch) {
        return ch.bits == 0 ? 0u : (uint32_t(v) >> (8 - ch.bits)) << ch.shift;
    };
    StoreWord(p, put(c.r, l.r) | put(c.g, l.g) | put(c.b, l.b) | put(c.a, l.a), l.bytesPerPixel);
}

// Rounds through QuantizeFloat, so it can differ by one step from the byte version: 200 / 255 in a
// 5-bit channel gives 24 here and 25 there.
void WriteIntegerPixel(uint8_t* p, const ColorRGBAf& c, TextureFormat f)
{
    if (f == kTexFormatConvertLuminance8)
    {
        // The three weights add up to 1, so white stays 255.
        p[0] = ToByte(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
        return;
    }
    const PixelLayout& l = GetPixelLayout(f);
    auto put = [](float v, const PixelChannelLayout& ch) {
        return ch.bits == 0 ? 0u : QuantizeFloat(v, ch.bits) << ch.shift;
    };
    StoreWord(p, put(c.r, l.r) | put(c.g, l.g) | put(c.b, l.b) | put(c.a, l.a), l.bytesPerPixel);
}

// Rectangle reads of uncompressed images accept these formats alone. The list is narrower than
// what ReadFloatPixel can decode; RHalf, for example, is absent.
bool ReadableRectFormat(TextureFormat f)
{
    switch (f)
    {
    case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32:
    case kTexFormatRGB565: case kTexFormatBGRA32: case kTexFormatRGBAHalf: case kTexFormatRGBAFloat:
    case kTexFormatRGB9E5Float:
        return true;
    default:
        return false;
    }
}

// Differs from the readable list: the one and two channel half and float formats are added and
// BGRA32 is absent. Keep the two apart when adding a format.
bool WritableRectFormat(TextureFormat f)
{
    switch (f)
    {
    case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32:
    case kTexFormatRGB565: case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
    case kTexFormatRFloat: case kTexFormatRGFloat: case kTexFormatRGBAFloat: case kTexFormatRGB9E5Float:
        return true;
    default:
        return false;
    }
}

// The rectangle checks shared by the rectangle reads and writes, in 64 bits.
bool CheckRectangle(int w, int h, int x, int y, int bw, int bh, bool detailed)
{
    if (bw < 1 || bh < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The buffer starts zeroed and one byte is held back, so the message is terminated even when
    // cut short. Each failing test overwrites the text of the one before, so the last failure is
    // the one logged: a rectangle too far right and too far down reports its vertical overrun.
    char message[256] = {};
    bool failed = false;
    if (x < 0)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d < 0)", x), failed = true;
    if (y < 0)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d < 0)", y), failed = true;
    if (int64_t(x) + bw > w)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d + %d > %d)", x, bw, w), failed = true;
    if (int64_t(y) + bh > h)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d + %d > %d)", y, bh, h), failed = true;
    if (failed)
        ErrorString(detailed ? message : "Texture rectangle is out of bounds");
    return !failed;
}

// Rows are taken as packed, without padding. Functions that receive a bare data pointer depend on
// this; SetImagePixel uses the view's rowBytes instead.
size_t RowBytes(int width, TextureFormat f)
{
    return size_t(width) * size_t(GetTextureFormatBytesPerPixel(f));
}

// Does two different jobs. For a compressed format it fills out completely; for an uncompressed
// one it only validates the request and leaves the copying to GetImagePixelsAs. A true result
// alone therefore does not mean that out has been written.
template <class Out, class Convert>
bool ReadRectangle(const uint8_t* data, int w, int h, TextureFormat format, int x, int y, int bw, int bh, Out* out,
                   Convert&& convertDecoded, ColorRGBAf (*)(const uint8_t*, TextureFormat))
{
    if (data == nullptr || out == nullptr || !CheckRectangle(w, h, x, y, bw, bh, true))
        return false;
    if (IsCompressedTextureFormat(format))
    {
        if (!IsBlockDecodableFormat(format))
        {
            ErrorString(kPartialRefusal);
            return false;
        }
        DecodedBlockRegion region;
        if (!DecodeBlockRegion(data, w, h, format, x, y, bw, bh, region))
            return false;
        // The region starts on a block boundary and may be larger than the request, so positions
        // are taken relative to its origin. With x = 5 and blocks 4 wide, region.x is 4 and the
        // first pixel comes from column 1. The output is packed at bw pixels per row.
        for (int i = 0; i < bh; ++i)
            for (int j = 0; j < bw; ++j)
            {
                const uint8_t* p = region.pixels + (size_t(y - region.y + i) * size_t(region.width) +
                                                    size_t(x - region.x + j)) * 4;
                out[size_t(i) * size_t(bw) + size_t(j)] = convertDecoded(p);
            }
        // The decoded pixels are temporary memory owned by this function, released once they have
        // been copied out.
        FreeDecodedBlockRegion(region);
        return true;
    }
    if (!ReadableRectFormat(format))
    {
        ErrorString(kReadRefusal);
        return false;
    }
    return true;
}
}  // namespace

// Brings a coordinate into 0..size - 1, or returns 0 for an empty size, which also avoids a
// division by zero. Any mode other than kClamp repeats the image.
int WrapPixelCoordinate(int value, int size, PixelWrap wrap)
{
    if (size <= 0)
        return 0;
    if (wrap == PixelWrap::kClamp)
        return std::clamp(value, 0, size - 1);
    // The remainder keeps the sign of the value in C++: -1 % 4 is -1, and adding the size gives 3,
    // the last pixel.
    const int r = value % size;
    return r < 0 ? r + size : r;
}

// The decoder must be able to produce RGBA32 itself, because DecodeBlockRegion sizes and indexes
// its buffer at four bytes per pixel.
bool IsBlockDecodableFormat(TextureFormat format)
{
    // PVRTC decodes only as whole images (a pixel depends on neighbouring blocks), so rectangles
    // and single pixels of it are refused.
    return !IsPVRTCTextureFormat(format) && GetDecompressedFormat(format, kTexFormatRGBA32) == kTexFormatRGBA32;
}

// Float formats are clamped to 0..1 on the way to bytes, so brighter values are lost;
// ReadPixelColor keeps them. A format that is neither integer nor float logs an error and reads as
// opaque white.
ColorRGBA32 ReadPixelColor32(const uint8_t* src, TextureFormat format)
{
    if (IsIntegerPixelFormat(format))
        return ReadIntegerPixel32(src, format);
    if (IsFloatPixelFormat(format))
    {
        const ColorRGBAf c = ReadFloatPixel(src, format);
        return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    }
    ErrorString(kReadRefusal);
    return {255, 255, 255, 255};
}

ColorRGBAf ReadPixelColor(const uint8_t* src, TextureFormat format)
{
    // Alpha8 has no colour of its own, so it reads as white carrying the stored alpha.
    if (format == kTexFormatAlpha8)
        return {1, 1, 1, src[0] / 255.0f};
    if (IsIntegerPixelFormat(format))
        return ReadIntegerPixel(src, format);
    if (IsFloatPixelFormat(format))
        return ReadFloatPixel(src, format);
    ErrorString(kReadRefusal);
    return kWhite;
}

bool WritePixelColor32(uint8_t* dst, ColorRGBA32 c, TextureFormat format)
{
    if (IsIntegerPixelFormat(format))
    {
        WriteIntegerPixel32(dst, c, format);
        return true;
    }
    // ARGBFloat is refused in this byte version, while WritePixelColor has no such exclusion.
    if (IsFloatPixelFormat(format) && format != kTexFormatARGBFloat)
    {
        constexpr float k = 1.0f / 255.0f;
        WriteFloatPixel(dst, {c.r * k, c.g * k, c.b * k, c.a * k}, format);
        return true;
    }
    ErrorString(kWriteRefusal);
    return false;
}

// Integer formats clamp to 0..1 as they quantise, whereas float formats receive the colour without
// that clamp. An unsupported format logs an error and leaves the destination untouched.
bool WritePixelColor(uint8_t* dst, const ColorRGBAf& c, TextureFormat format)
{
    if (IsIntegerPixelFormat(format))
    {
        WriteIntegerPixel(dst, c, format);
        return true;
    }
    if (IsFloatPixelFormat(format))
    {
        WriteFloatPixel(dst, c, format);
        return true;
    }
    ErrorString(kWriteRefusal);
    return false;
}

// Decodes the blocks that cover a rectangle into a new RGBA32 buffer. After true the caller owns
// region.pixels and must pass the region to FreeDecodedBlockRegion; after false no buffer is left
// to free.
bool DecodeBlockRegion(const uint8_t* data, int w, int h, TextureFormat format, int x, int y, int bw, int bh,
                       DecodedBlockRegion& region)
{
    // The old contents are overwritten without being freed, so a region that still holds pixels
    // must be released before it is reused.
    region = DecodedBlockRegion();
    if (data == nullptr || w < 1 || h < 1 || !IsBlockDecodableFormat(format))
        return false;
    const int edge = GetBlockCopyEdge(format);
    region.blockEdge = edge;
    if (IsPVRTCTextureFormat(format))
        x = 0, y = 0, bw = w, bh = h;
    // Rounds the top left corner down to a block start after clamping it into the image. For x = 5
    // and an edge of 4, x0 is 4.
    const int x0 = std::clamp(x, 0, w - 1) / edge * edge, y0 = std::clamp(y, 0, h - 1) / edge * edge;
    // The sums are made in 64 bits so that a large offset plus size cannot overflow int before it
    // is cut to the image.
    const int64_t right = std::min<int64_t>(int64_t(x) + bw, w), bottom = std::min<int64_t>(int64_t(y) + bh, h);
    // Rounds the far side up to a block end, then cuts it to the image, whose last block may be
    // partial. In an image 10 wide, x = 8 and bw = 2 give 12 after rounding and 10 after the cut,
    // so the region is 2 wide.
    const int x1 = int(std::min<int64_t>((right + edge - 1) / edge * edge, w));
    const int y1 = int(std::min<int64_t>((bottom + edge - 1) / edge * edge, h));
    region.x = x0, region.y = y0, region.width = x1 - x0, region.height = y1 - y0;
    // A rectangle wholly outside the image can end up empty: x = -5 with bw = 2 makes both x0 and
    // x1 equal to 0 with 4-texel blocks.
    if (region.width < 1 || region.height < 1)
        return false;
    size_t bytes = 0;
    if (!ImageAllocationSize(ComputeImageSize(region.width, region.height, kTexFormatRGBA32), &bytes))
        return false;
    region.pixels = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
    if (region.pixels == nullptr)
        return false;
    // With the whole image wanted, the source blocks are contiguous and one call is enough. On
    // failure the comma expression frees the buffer and yields false.
    if (region.width == w && region.height == h)
        return DecompressTextureBlocks(format, kTexFormatRGBA32, w, h, data, w, h, region.pixels) ||
               (FreeDecodedBlockRegion(region), false);
    // One block row at a time, each from the address of its first block.
    const size_t blockBytes = size_t(GetBlockCopyBytes(format));
    // Counts the blocks in a full row of the source image, not of the region, because that is the
    // distance between block rows in memory. A width of 10 with an edge of 4 gives 3.
    const size_t blocksPerRow = size_t((w + edge - 1) / edge);
    for (int by = y0; by < y1; by += edge)
    {
        const int rows = std::min(edge, y1 - by);
        // Skips the block rows above and the blocks to the left. With 3 blocks per row, by = 4 and
        // x0 = 4 lead to block 1 * 3 + 1 = 4. A single call for several rows would not work on a
        // narrower region, since the image's other blocks lie between its rows.
        const uint8_t* src = data + (size_t(by / edge) * blocksPerRow + size_t(x0 / edge)) * blockBytes;
        uint8_t* dst = region.pixels + size_t(by - y0) * size_t(region.width) * 4;
        if (!DecompressTextureBlocks(format, kTexFormatRGBA32, region.width, rows, src, region.width, rows, dst))
        {
            FreeDecodedBlockRegion(region);
            return false;
        }
    }
    return true;
}

// Clears the pointer after freeing, so a second call, or one on a region that was never filled,
// does nothing.
void FreeDecodedBlockRegion(DecodedBlockRegion& region)
{
    if (region.pixels != nullptr)
        FREE_WITH_LABEL(kMemTempAlloc, region.pixels);
    region.pixels = nullptr;
}

// Wrapping puts the coordinates inside the image, so no later bounds check is needed. Null data or
// an empty image gives white without a logged error.
ColorRGBAf GetImagePixel(const uint8_t* data, int w, int h, TextureFormat format, PixelWrap wrapX, PixelWrap wrapY,
                         int x, int y)
{
    if (data == nullptr || w < 1 || h < 1)
        return kWhite;
    x = WrapPixelCoordinate(x, w, wrapX);
    y = WrapPixelCoordinate(y, h, wrapY);
    if (IsCompressedTextureFormat(format))
    {
        // A compressed read decodes the whole block around the pixel and throws the rest away, so
        // reading many pixels is much cheaper through GetImagePixels.
        DecodedBlockRegion region;
        if (!IsBlockDecodableFormat(format) || !DecodeBlockRegion(data, w, h, format, x, y, 1, 1, region))
        {
            ErrorString(kReadRefusal);
            return kWhite;
        }
        const uint8_t* p = region.pixels + (size_t(y - region.y) * size_t(region.width) + size_t(x - region.x)) * 4;
        const ColorRGBAf c{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
        FreeDecodedBlockRegion(region);
        return c;
    }
    return ReadPixelColor(data + size_t(y) * RowBytes(w, format) + size_t(x) * size_t(GetTextureFormatBytesPerPixel(format)),
                          format);
}

bool SetImagePixel(const ImageReference& image, int x, int y, PixelWrap wrapX, PixelWrap wrapY, const ColorRGBAf& color)
{
    if (image.data == nullptr)
        return false;
    x = WrapPixelCoordinate(x, image.width, wrapX);
    y = WrapPixelCoordinate(y, image.height, wrapY);
    // Steps by the view's own row size, so rows with padding are addressed correctly.
    return WritePixelColor(image.data + size_t(y) * size_t(image.rowBytes) + size_t(x) * size_t(ImageBytesPerPixel(image)),
                           color, image.format);
}

// Blends the four pixels around a position, with u and v spanning the image from 0 to 1. No
// half-pixel offset is applied: in an image 4 wide, u = 0.25 lands exactly on column 1, and u =
// 0.375 gives 1.5, an equal mix of columns 1 and 2.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int w, int h, TextureFormat format, PixelWrap wrapX,
                                 PixelWrap wrapY, float u, float v)
{
    if (data == nullptr || w < 1 || h < 1)
        return kWhite;
    // Refusing here logs one error instead of one for each of the four pixel reads.
    if (IsCompressedTextureFormat(format) && !IsBlockDecodableFormat(format))
    {
        ErrorString(kReadRefusal);
        return kWhite;
    }
    const float fxPos = u * float(w), fyPos = v * float(h);
    // NaN or infinity would make the weights meaningless and NaN would survive the clamp below,
    // after which its conversion to int is undefined.
    if (!std::isfinite(fxPos) || !std::isfinite(fyPos))
        return kWhite;
    const float fx0 = std::floor(fxPos), fy0 = std::floor(fyPos);
    // The weights are the distances from the floored position, so they lie in 0..1 for negative
    // coordinates too: -0.25 floors to -1 and leaves 0.75.
    const float fx = fxPos - fx0, fy = fyPos - fy0;
    // Coordinates far outside the level wrap like any other; keep them in int range first.
    const int x0 = int(std::clamp(fx0, -1.0e9f, 1.0e9f)), y0 = int(std::clamp(fy0, -1.0e9f, 1.0e9f));
    ColorRGBAf c[4];
    // When all four pixels lie inside a compressed image, one rectangle read decodes the region
    // once instead of once per pixel. At the borders wrapping can place neighbours on opposite
    // sides, so those are read singly.
    if (IsCompressedTextureFormat(format) && x0 >= 0 && y0 >= 0 && x0 + 1 < w && y0 + 1 < h)
    {
        if (!GetImagePixels(data, w, h, format, x0, y0, 2, 2, c))
            return kWhite;
    }
    else
    {
        const int xs[2] = {x0, x0 + 1}, ys[2] = {y0, y0 + 1};
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                c[j * 2 + i] = GetImagePixel(data, w, h, format, wrapX, wrapY, xs[i], ys[j]);
    }
    // Mixes horizontally within each row, then vertically between the rows. The samples are stored
    // row by row, so c[1] is the right neighbour of c[0] and c[2] is the pixel in the next row.
    auto mix = [fx, fy](float c00, float c10, float c01, float c11) {
        return (1 - fy) * ((1 - fx) * c00 + fx * c10) + fy * ((1 - fx) * c01 + fx * c11);
    };
    return {mix(c[0].r, c[1].r, c[2].r, c[3].r), mix(c[0].g, c[1].g, c[2].g, c[3].g),
            mix(c[0].b, c[1].b, c[2].b, c[3].b), mix(c[0].a, c[1].a, c[2].a, c[3].a)};
}

namespace
{
// Serves both output colour types: decoded converts an RGBA32 pixel from a decompressed region,
// read converts a pixel in the image's own format. Validation comes first, so a refused request
// leaves out unwritten.
template <class Out, class Decoded>
bool GetImagePixelsAs(const uint8_t* data, int w, int h, TextureFormat format, int x, int y, int bw, int bh, Out* out,
                      Decoded decoded, Out (*read)(const uint8_t*, TextureFormat))
{
    if (!ReadRectangle(data, w, h, format, x, y, bw, bh, out, decoded, &ReadPixelColor))
        return false;
    // ReadRectangle has already filled the output for these formats, and the per-pixel addressing
    // below does not apply to blocks.
    if (IsCompressedTextureFormat(format))
        return true;
    const size_t bpp = size_t(GetTextureFormatBytesPerPixel(format));
    for (int i = 0; i < bh; ++i)
    {
        const uint8_t* row = data + size_t(y + i) * RowBytes(w, format) + size_t(x) * bpp;
        for (int j = 0; j < bw; ++j)
            out[size_t(i) * size_t(bw) + size_t(j)] = read(row + size_t(j) * bpp, format);
    }
    return true;
}
}  // namespace

// out must have room for bw * bh colours, written row by row with the row at y first.
bool GetImagePixels(const uint8_t* data, int w, int h, TextureFormat format, int x, int y, int bw, int bh,
                    ColorRGBAf* out)
{
    auto decoded = [](const uint8_t* p) { return ColorRGBAf{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}; };
    return GetImagePixelsAs(data, w, h, format, x, y, bw, bh, out, decoded, &ReadPixelColor);
}

bool GetImagePixels32(const uint8_t* data, int w, int h, TextureFormat format, int x, int y, int bw, int bh,
                      ColorRGBA32* out)
{
    // Decoded bytes pass straight through, with no detour over floats.
    auto decoded = [](const uint8_t* p) { return ColorRGBA32{p[0], p[1], p[2], p[3]}; };
    return GetImagePixelsAs(data, w, h, format, x, y, bw, bh, out, decoded, &ReadPixelColor32);
}

// Writes a packed array of colours into a rectangle. All checks run before the first write, so a
// refused call leaves the image unchanged. Compressed formats are turned away first because a
// single pixel cannot be stored without encoding its whole block again.
bool SetImagePixels(uint8_t* data, int w, int h, TextureFormat format, int x, int y, int bw, int bh,
                    const ColorRGBAf* colors, int64_t colorCount)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kWriteRefusal);
        return false;
    }
    if (bw < 1 || bh < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product is made in 64 bits: 65536 * 65536 would overflow int and could let a short array
    // pass. A longer array is accepted and its surplus ignored.
    if (colors == nullptr || colorCount < int64_t(bw) * int64_t(bh))
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (data == nullptr || !CheckRectangle(w, h, x, y, bw, bh, false))
        return false;
    if (!WritableRectFormat(format))
    {
        ErrorString(kWriteRefusal);
        return false;
    }
    const size_t bpp = size_t(GetTextureFormatBytesPerPixel(format));
    for (int i = 0; i < bh; ++i)
    {
        // The image row advances by the full width w while the colour array advances by bw, so
        // pixels beside the rectangle keep their values.
        uint8_t* row = data + size_t(y + i) * RowBytes(w, format) + size_t(x) * bpp;
        for (int j = 0; j < bw; ++j)
            WritePixelColor(row + size_t(j) * bpp, colors[size_t(i) * size_t(bw) + size_t(j)], format);
    }
    return true;
}
