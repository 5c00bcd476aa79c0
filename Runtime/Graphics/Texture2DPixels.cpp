/*
 * Reads and writes texture pixels on the CPU side, working on the SharedTextureData record a
 * Texture2D holds. Most entry points first check that the record exists and that image and mip are
 * in range, then find the level's bytes and leave format conversion to the image layer. Writers
 * call MakeUnique before taking a pointer into the buffer and CountUpdate to mark the change.
 * Crunched data is unpacked into a temporary record before its pixels are decoded. Sending changed
 * pixels onward is a separate step, made through Texture2DApply.
 */
#include "Runtime/Graphics/Texture2DPixels.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/ImagePixelAccess.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// The attribute counts parameters from 1: the format string is 2 and its arguments start at 3,
// which lets the compiler check callers' arguments against the format.
void LogTextureErrorOnce(const Texture2D& texture, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void LogTextureErrorOnce(const Texture2D& texture, const char* format, ...)
{
    core::string message;
    va_list args;
    va_start(args, format);
    VFormatToString(message, format, args);
    va_end(args);
    LogMessageOnce(message, kLogModeError, texture.GetInstanceID());
}

// Repeat is the only mode kept as such; every other wrap value is treated as clamp.
PixelWrap WrapOf(int32_t mode)
{
    return mode == kTexWrapRepeat ? PixelWrap::kRepeat : PixelWrap::kClamp;
}

// Reads the shared record without a null test, so callers must have established that it exists.
// They do so by putting CheckPixelAccess earlier in the same || chain, which stops at the first
// failure. With 6 images, 0 to 5 pass.
bool CheckImage(const Texture2D& texture, int image, const char* operation)
{
    const SharedTextureData* data = texture.GetSharedData();
    if (image >= 0 && image < data->imageCount)
        return true;
    ErrorStringObject(texture.GetInstanceID(), "%s called on an undefined image (valid values are 0 - %d",
                      operation, data->imageCount - 1);
    return false;
}

bool CheckMip(const Texture2D& texture, int mip)
{
    if (mip >= 0 && mip < texture.GetMipmapCount())
        return true;
    ErrorStringObject(texture.GetInstanceID(), "Invalid mip level");
    return false;
}

// The level's data, checked against what the buffer holds.
uint8_t* LevelData(const Texture2D& texture, int image, int mip, int& width, int& height)
{
    // Both readers and writers use this, hence the cast that drops const. A caller that writes
    // through the pointer must have called MakeUnique first, and everyone must test for null,
    // since width and height are filled in regardless.
    const uint8_t* data = texture.GetMipData(image, mip);
    width = MipSize(texture.GetDataWidth(), mip);
    height = MipSize(texture.GetDataHeight(), mip);
    return const_cast<uint8_t*>(data);
}
} // namespace

// Separates three failures: a readable texture that has no data, one whose data is absent because
// it is not readable, and one with a zero side. On true the shared record is non-null and both
// sides are non-zero, which later checks rely on.
bool CheckPixelAccess(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetSharedData();
    if (data == nullptr)
    {
        if (texture.IsReadable())
            LogTextureErrorOnce(texture, "Texture '%s' has no data", texture.GetName());
        else
            LogTextureErrorOnce(texture,
                                "Texture '%s' is not readable, the texture memory can not be accessed from "
                                "scripts. You can make the texture readable in the Texture Import Settings.",
                                texture.GetName());
        return false;
    }
    if (data->width == 0 || data->height == 0)
    {
        LogTextureErrorOnce(texture, "Texture '%s' is degenerate (dimensions %dx%d)", texture.GetName(),
                            data->width, data->height);
        return false;
    }
    return true;
}

// Gives callers a writable view of one level and counts the update before they write, so they need
// not call CountUpdate themselves. It returns false for a missing record, a format the image layer
// cannot address as an image, or a level without data. It logs nothing, leaving the message to the
// caller, and the callers here range-check any image or mip that is not a fixed 0.
bool Texture2DGetWriteImageReference(Texture2D& texture, ImageReference& out, int image, int mip)
{
    if (texture.GetSharedData() == nullptr || !IsValidImageFormat(texture.GetTextureFormat()))
        return false;
    // Must come before LevelData: a pointer taken earlier could lead into a buffer still shared
    // with another texture.
    texture.MakeUnique();
    int width = 0, height = 0;
    uint8_t* data = LevelData(texture, image, mip, width, height);
    if (data == nullptr)
        return false;
    const TextureFormat format = texture.GetTextureFormat();
    out = ImageReferenceInit(width, height, GetTextureFormatRowBytes(width, format), format, data);
    texture.CountUpdate();
    return out.data != nullptr;
}

// Writes to mip 0 only, so no mip check is needed. The wrap modes passed on decide where
// coordinates outside the image land.
bool Texture2DSetPixel(Texture2D& texture, int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckPixelAccess(texture) || !CheckImage(texture, image, "SetPixel"))
        return false;
    ImageReference ref;
    if (!Texture2DGetWriteImageReference(texture, ref, image, 0))
    {
        if (IsCompressedTextureFormat(texture.GetTextureFormat()))
            ErrorStringObject(texture.GetInstanceID(),
                              "Unsupported texture format - needs to be ARGB32, RGBA32, "
                              "RGB24, Alpha8 or one of float formats");
        else
            ErrorStringObject(texture.GetInstanceID(), "Unable to retrieve image reference");
        return false;
    }
    const GLTextureSettings& settings = texture.GetSettings();
    return SetImagePixel(ref, x, y, WrapOf(settings.m_WrapU), WrapOf(settings.m_WrapV), color);
}

bool Texture2DSetPixels(Texture2D& texture, int x, int y, int blockWidth, int blockHeight,
                        const ColorRGBAf* colors, int64_t colorCount, int mip, int image)
{
    // An empty block succeeds before any check, even on a texture without data, and neither
    // detaches the shared record nor counts an update.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckPixelAccess(texture) || !CheckImage(texture, image, "SetPixels") || !CheckMip(texture, mip))
        return false;
    texture.MakeUnique();
    int width = 0, height = 0;
    uint8_t* data = LevelData(texture, image, mip, width, height);
    if (data == nullptr)
        return false;
    const bool written = SetImagePixels(data, width, height, texture.GetTextureFormat(), x, y, blockWidth,
                                        blockHeight, colors, colorCount);
    // A block the image layer refuses leaves the update count alone.
    if (written)
        texture.CountUpdate();
    return written;
}

// Every failure yields opaque white, so a caller cannot tell an error from a white texel by the
// result alone. Sampling uses mip 0 only.
ColorRGBAf Texture2DGetPixelBilinear(const Texture2D& texture, int image, float u, float v)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckPixelAccess(texture) || !CheckImage(texture, image, "GetPixelBilinear"))
        return white;
    int width = 0, height = 0;
    const uint8_t* data = LevelData(texture, image, 0, width, height);
    if (data == nullptr)
        return white;
    const GLTextureSettings& settings = texture.GetSettings();
    return GetImagePixelBilinear(data, width, height, texture.GetTextureFormat(), WrapOf(settings.m_WrapU),
                                 WrapOf(settings.m_WrapV), u, v);
}

ColorRGBAf Texture2DGetPixel(const Texture2D& texture, int image, int x, int y, int mip)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckPixelAccess(texture) || !CheckImage(texture, image, "GetPixel") || !CheckMip(texture, mip))
        return white;
    int width = 0, height = 0;
    const uint8_t* data = LevelData(texture, image, mip, width, height);
    if (data == nullptr)
        return white;
    const GLTextureSettings& settings = texture.GetSettings();
    return GetImagePixel(data, width, height, texture.GetTextureFormat(), WrapOf(settings.m_WrapU),
                         WrapOf(settings.m_WrapV), x, y);
}

namespace
{
// A block of one level read through one of the image layer's block readers (float or 32-bit).
template <class Pixel, class ReadBlock>
bool GetLevelBlock(const Texture2D& texture, int x, int y, int blockWidth, int blockHeight, int mip,
                   Pixel* out, int image, ReadBlock readBlock)
{
    // As with writing, an empty block is a success that touches neither the texture nor out.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckPixelAccess(texture) || !CheckImage(texture, image, "GetPixels") || !CheckMip(texture, mip))
        return false;
    int width = 0, height = 0;
    const uint8_t* data = LevelData(texture, image, mip, width, height);
    // The && keeps the reader from being called with a null level pointer.
    return data != nullptr &&
           readBlock(data, width, height, texture.GetTextureFormat(), x, y, blockWidth, blockHeight, out);
}
} // namespace

bool Texture2DGetPixels(const Texture2D& texture, int x, int y, int blockWidth, int blockHeight, int mip,
                        ColorRGBAf* out, int image)
{
    return GetLevelBlock(texture, x, y, blockWidth, blockHeight, mip, out, image, GetImagePixels);
}

bool Texture2DGetPixels32Block(const Texture2D& texture, int x, int y, int blockWidth, int blockHeight,
                               int mip, ColorRGBA32* out, int image)
{
    return GetLevelBlock(texture, x, y, blockWidth, blockHeight, mip, out, image, GetImagePixels32);
}

// Gives the size in pixels that a decoded level takes up, which for compressed formats is at least
// one minimum-size block. With a minimum of 4, mip 3 of a 16x16 texture is 2x2 but is reported as
// 4x4. Both sizes are written even when the result is false, which only says that mip is out of
// range.
bool Texture2DLevelPixelSize(const Texture2D& texture, int mip, int& width, int& height)
{
    width = MipSize(texture.GetDataWidth(), mip);
    height = MipSize(texture.GetDataHeight(), mip);
    const TextureFormat format = texture.GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        const int minimum = std::max(1, GetTextureFormatMinimumSize(format));
        width = std::max(width, minimum);
        height = std::max(height, minimum);
    }
    return mip >= 0 && mip < texture.GetMipmapCount();
}

// Fills destination with an unpacked copy of crunched, which is left unchanged. On failure
// destination already carries the copied header fields but no new image data, so callers must
// discard it.
bool DecrunchTextureData(SharedTextureData& destination, const SharedTextureData& crunched)
{
    destination.format = crunched.format;
    destination.width = crunched.width;
    destination.height = crunched.height;
    destination.mipCount = crunched.mipCount;
    destination.imageCount = crunched.imageCount;
    uint64_t size = crunched.imageData.size();
    TextureFormat format = TextureFormat(crunched.format);
    // Empty data or an image count below 1 skips the unpacker and takes the failure path, which
    // also keeps the division further down from dividing by zero. After the call, size and format
    // are taken to describe the unpacked bytes.
    void* bytes = size == 0 || crunched.imageCount < 1
                      ? nullptr
                      : CrunchUnpack(crunched.imageData.data(), size, format, crunched.mipCount,
                                     crunched.width, crunched.height, crunched.imageCount, kMemTempAlloc, 0);
    if (bytes == nullptr)
    {
        ErrorString("Decrunching failed.");
        return false;
    }
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    destination.imageData.assign(begin, begin + size);
    // The unpacked block belongs to this function and is released under the label it was allocated
    // with, once its bytes are copied.
    FREE_WITH_LABEL(kMemTempAlloc, bytes);
    destination.format = int32_t(format);
    // All images have equal size, so 4096 unpacked bytes for 2 images make 2048 each.
    destination.completeImageSize = size / uint64_t(destination.imageCount);
    return true;
}

namespace
{
// A crunched level's pixels: the data transcoded into a temporary record, the level decoded from it.
bool CrunchedLevelPixels32(const Texture2D& texture, const SharedTextureData& data, int mip, int width,
                           int height, ColorRGBA32* out)
{
    SharedTextureData plain;
    if (!DecrunchTextureData(plain, data))
        return false;
    const TextureFormat format = TextureFormat(plain.format);
    // The size of a chain of mip levels is also the offset of level mip, because the larger levels
    // come first. For an 8x8 texture in 8-byte 4x4 blocks, mip 1 starts after the 4 blocks of mip
    // 0, at byte 32. No image offset is added, so this reads image 0.
    const uint64_t offset = ComputeMipChainSize(texture.GetDataWidth(), texture.GetDataHeight(), format, mip);
    const uint64_t bytes = ComputeMipLevelSize(texture.GetDataWidth(), texture.GetDataHeight(), format, mip);
    // Testing offset against the buffer size first keeps the unsigned subtraction from wrapping
    // around.
    if (!IsBlockDecodableFormat(format) || offset > plain.imageData.size() ||
        bytes > plain.imageData.size() - offset)
    {
        ErrorStringObject(texture.GetInstanceID(), "GetPixels32: pixels of format %d cannot be decoded",
                          int(format));
        return false;
    }
    return GetImagePixels32(plain.imageData.data() + offset, width, height, format, 0, 0, width, height, out);
}
} // namespace

// Decodes a whole level of image 0 into out, which must have room for the size from
// Texture2DLevelPixelSize rather than the nominal level size. Data takes one of three routes:
// crunched data is unpacked first, directly addressable formats are blitted, and block formats are
// decoded. A missing record returns false without a message.
bool Texture2DGetPixels32(const Texture2D& texture, int mip, ColorRGBA32* out, int64_t capacity)
{
    const SharedTextureData* data = texture.GetSharedData();
    if (data == nullptr)
        return false;
    if (data->width == 0 || data->height == 0)
    {
        ErrorStringObject(texture.GetInstanceID(),
                          "GetPixels32 called on a degenerate image (dimensions %dx%d)", data->width,
                          data->height);
        return false;
    }
    if (!CheckMip(texture, mip))
        return false;
    const TextureFormat format = texture.GetTextureFormat();
    int width = 0, height = 0;
    // The result can be ignored because CheckMip has already accepted mip.
    Texture2DLevelPixelSize(texture, mip, width, height);
    // The product is computed in 64 bits so large sides cannot overflow it. A 2x2 level of a
    // format with minimum size 4 needs room for 16 pixels, not 4.
    if (capacity < int64_t(width) * int64_t(height))
    {
        ErrorStringObject(texture.GetInstanceID(),
                          "GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                          int(std::min<int64_t>(capacity, INT32_MAX)), width, height);
        return false;
    }
    // Has to precede the level lookup, since crunched bytes cannot be addressed by mip offsets
    // until they are unpacked. The creation flag is tested as well as the format, and either one
    // is enough.
    if (IsCrunchedTextureFormat(format) || (texture.GetCreationFlags() & kTexCreateCrunched) != 0)
        return CrunchedLevelPixels32(texture, *data, mip, width, height, out);
    int levelWidth = 0, levelHeight = 0;
    const uint8_t* level = LevelData(texture, 0, mip, levelWidth, levelHeight);
    if (level == nullptr)
        return false;
    const ImageReference dst = ImageReferenceInit(width, height, width * 4, kTexFormatRGBA32, out);
    if (IsValidImageFormat(format))
    {
        const ImageReference src =
            ImageReferenceInit(levelWidth, levelHeight, GetTextureFormatRowBytes(levelWidth, format), format,
                               const_cast<uint8_t*>(level));
        // The blit converts from the texture's format to RGBA32 without scaling.
        BlitImage(src, dst, kImageBlitNoScale);
        return true;
    }
    if (!IsBlockDecodableFormat(format))
    {
        ErrorStringObject(texture.GetInstanceID(), "GetPixels32: pixels of format %d cannot be decoded",
                          int(format));
        return false;
    }
    // The level is stored in whole blocks of at least the minimum size: decode that size.
    return GetImagePixels32(level, width, height, format, 0, 0, width, height, out);
}

// Replaces a whole level of image 0, converting from RGBA32 to one of the five listed formats.
// There is no block or offset: the caller must supply the complete level.
bool Texture2DSetPixels32(Texture2D& texture, const ColorRGBA32* colors, int64_t colorCount, int mip)
{
    const TextureFormat format = texture.GetTextureFormat();
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32 && format != kTexFormatBGR24)
    {
        ErrorStringObject(
            texture.GetInstanceID(),
            "SetPixels32 can only be called on a RGBA32 or BGRA32 texture but is being called on "
            "TextureFormat(%d)",
            int(format));
        return false;
    }
    if (!CheckMip(texture, mip))
        return false;
    ImageReference ref;
    if (!Texture2DGetWriteImageReference(texture, ref, 0, mip))
    {
        ErrorStringObject(texture.GetInstanceID(), "Invalid texture format (%d) for Texture2D::SetPixels32",
                          int(format));
        return false;
    }
    // The count must match exactly, neither short nor long. For mip 1 of a 64x32 texture the level
    // is 32x16, so 512 colors are required.
    if (colors == nullptr || colorCount != int64_t(ref.width) * int64_t(ref.height))
    {
        ErrorStringObject(texture.GetInstanceID(),
                          "SetPixels32 called with invalid number of pixels in the array");
        return false;
    }
    // The cast only satisfies the image reference's pointer type; colors is the source of the blit
    // and is not written.
    const ImageReference src = ImageReferenceInit(ref.width, ref.height, ref.width * 4, kTexFormatRGBA32,
                                                  const_cast<ColorRGBA32*>(colors));
    BlitImage(src, ref, kImageBlitNoScale);
    return true;
}

// Copies a rectangle of the current render target into mip 0 of one image. The destination corner
// must lie inside the texture, but a rectangle that reaches past its far edges is cut to fit
// instead of refused. The checks run before the write reference is taken, so a rejected call does
// not detach the shared data or count an update.
bool Texture2DReadPixels(Texture2D& texture, int image, int x, int y, int width, int height, int destX,
                         int destY, bool flipVertically, bool recalculateMipMaps)
{
    const int id = texture.GetInstanceID();
    if (destX < 0 || destY < 0 || destX >= texture.GetDataWidth() || destY >= texture.GetDataHeight())
    {
        ErrorStringObject(id, "Trying to read pixels out of bounds");
        return false;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject(id, "Negative read pixels rectangle width|height");
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    // This case is only reported; the read still goes ahead.
    if (!device.IsInsideFrame() && device.IsCurrentTargetBackBuffer())
        ErrorStringObject(id,
                          "ReadPixels was called to read pixels from system frame buffer, while not inside "
                          "drawing frame.");
    const SharedTextureData* data = texture.GetSharedData();
    if (data == nullptr)
    {
        // Called for its message alone, which tells a texture without data from one that is not
        // readable.
        CheckPixelAccess(texture);
        return false;
    }
    if (image < 0 || image >= data->imageCount)
    {
        ErrorStringObject(id, "ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                          data->imageCount - 1);
        return false;
    }
    if (!IsReadPixelsFormat(texture.GetTextureFormat(), int(device.GetRenderer())))
    {
        ErrorStringObject(id,
                          "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, "
                          "RGBAFloat or RGBAHalf");
        return false;
    }
    ImageReference ref;
    if (!Texture2DGetWriteImageReference(texture, ref, image, 0))
    {
        ErrorStringObject(id, "Unable to retrieve image reference");
        return false;
    }
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // The corner was checked above, so at least one column and row remain on the texture's side of
    // each minimum. With a 256 wide texture, destX 200 and width 100, 56 columns are read. A
    // rectangle with nothing left counts as success and never reaches the device.
    width = std::min(width, texture.GetDataWidth() - destX);
    height = std::min(height, texture.GetDataHeight() - destY);
    if (width <= 0 || height <= 0)
        return true;
    device.ReadbackImage(ref, x, y, width, height, destX, destY);
    // Flips just the rectangle that was read, in place, leaving the surrounding pixels as they
    // were.
    if (flipVertically)
        ImageFlipY(ImageReferenceSubImage(ref, destX, destY, width, height));
    // Smaller levels are rebuilt only after the flip, so that they are made from the final pixels.
    if (recalculateMipMaps && ((texture.GetCreationFlags() & kTexCreateMipChain) != 0 || texture.HasMipMap()))
        texture.RebuildMipMaps();
    return true;
}

// Only the requested format is tested for compression; the format the texture has now does not
// matter. The work is a fresh InitTexture.
bool Texture2DResize(Texture2D& texture, int width, int height, TextureFormat format, bool hasMipMap)
{
    if (!texture.IsReadable())
    {
        ErrorStringObject(texture.GetInstanceID(), "Texture is not readable.");
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject(texture.GetInstanceID(), "Can't resize to a compressed texture format");
        return false;
    }
    return texture.InitTexture(width, height, format, hasMipMap ? kTexCreateMipChain : 0, 1, -1);
}

void Texture2DApply(Texture2D& texture, bool updateMipmaps, bool makeNoLongerReadable)
{
    // Readability is dropped before the apply call, so that call already sees the new state.
    if (makeNoLongerReadable)
    {
        texture.SetIsReadable(false);
        texture.SetNoLongerReadable();
    }
    // Compressed textures take the path without mips even when the caller asked for an update.
    if (updateMipmaps && !IsCompressedTextureFormat(texture.GetTextureFormat()))
        texture.ApplyWithMips();
    else
        texture.ApplyWithoutMips();
}

// Overwrites every image with all its mips in a single copy, so the bytes must be laid out as the
// buffer is. The size must equal the total exactly: with 1024 bytes per image and 6 images, only
// 6144 is accepted. The second size test keeps the copy within the buffer actually held.
bool Texture2DLoadRawData(Texture2D& texture, const uint8_t* bytes, uint64_t size)
{
    SharedTextureData* data = texture.GetSharedData();
    if (data == nullptr || bytes == nullptr || size != data->completeImageSize * uint64_t(data->imageCount) ||
        size > data->imageData.size())
    {
        ErrorStringObject(texture.GetInstanceID(),
                          "LoadRawTextureData: not enough data provided (will result in "
                          "overread).");
        return false;
    }
    texture.MakeUnique();
    // MakeUnique may have given the texture a different record, so the pointer from before it must
    // not be used for the copy.
    data = texture.GetSharedData();
    std::memcpy(data->imageData.data(), bytes, size_t(size));
    texture.CountUpdate();
    return true;
}
