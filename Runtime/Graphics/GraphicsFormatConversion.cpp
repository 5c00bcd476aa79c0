/*
 * Translates both graphics formats to texture formats, refuses bad arguments before touching the
 * destination, then walks the slices of a volume one at a time. A compressed source goes to the
 * block decoder and any other becomes a pair of image views for the blit. The shorter overload
 * works out a packed destination row size and forwards to the longer one, so all checks live in
 * one place.
 */
#include "Runtime/Graphics/GraphicsFormatConversion.h"

#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/ImageSizeMath.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Logging/LogAssert.h"

bool ConvertGraphicsFormatImage(int srcFormat, const void* src, int dstFormat, void* dst, int dstRowBytes, int width,
                                int height, int depth)
{
    const TextureFormat s = TextureFormat(GraphicsFormatGetTextureFormat(srcFormat));
    const TextureFormat d = TextureFormat(GraphicsFormatGetTextureFormat(dstFormat));
    const uint64_t srcRow = ComputeGraphicsFormatRowSize(width, srcFormat);
    const uint64_t srcLevel = ComputeGraphicsFormatMipSize(width, height, srcFormat);
    const uint64_t dstLevel = ComputeGraphicsFormatMipSize(width, height, dstFormat);
    // ImageAllocationSize is called for its verdict alone; the size it stores here is not read.
    size_t unused = 0;
    // srcRow is narrowed to int for the image view further down, hence its limit here. The test on
    // dstRowBytes also catches the 0 that the shorter overload passes for an oversized row.
    if (src == nullptr || dst == nullptr || width < 1 || height < 1 || depth < 1 || s == kTexFormatNone ||
        d == kTexFormatNone || srcRow > INT32_MAX || dstRowBytes < 1 ||
        !ImageAllocationSize(CheckedSizeProduct(srcLevel, uint64_t(depth)), &unused) ||
        !ImageAllocationSize(CheckedSizeProduct(dstLevel, uint64_t(depth)), &unused))
    {
        ErrorStringMsg("Cannot convert a %d x %d x %d image from graphics format %d to %d", width, height, depth,
                       srcFormat, dstFormat);
        return false;
    }
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    if (GraphicsFormatIsCompressed(srcFormat))
    {
        // Asks which format the decoder would really produce for this pair. Any answer other than
        // the requested one means there is no direct decode.
        if (GetDecompressedFormat(s, d) != d)
        {
            ErrorStringMsg("Cannot decode graphics format %d into %d", srcFormat, dstFormat);
            return false;
        }
        for (int z = 0; z < depth; ++z, in += srcLevel, out += dstLevel)
            DecompressTextureBlocks(s, d, width, height, in, width, height, out);
        return true;
    }
    // Both sides as image views; the blit reports pairs it cannot convert.
    if (!IsValidImageFormat(s) || !IsValidImageFormat(d))
    {
        ErrorStringMsg("Remapping between formats %d -> %d is not supported", int(s), int(d));
        return false;
    }
    for (int z = 0; z < depth; ++z, in += srcLevel, out += dstLevel)
    {
        // The view holds a mutable pointer, so the const is cast away; this view is only passed as
        // the blit's source.
        const ImageReference from =
            ImageReferenceInit(width, height, int(srcRow), s, const_cast<uint8_t*>(in));
        const ImageReference to = ImageReferenceInit(width, height, dstRowBytes, d, out);
        BlitImage(from, to, kImageBlitNoScale);
    }
    return true;
}

bool ConvertGraphicsFormatImage(int srcFormat, const void* src, int dstFormat, void* dst, int width, int height,
                                int depth)
{
    const uint64_t row = ComputeGraphicsFormatRowSize(width, dstFormat);
    // A row too long for int is passed as 0, which the longer form rejects, rather than as a
    // narrowed value that might look valid.
    return ConvertGraphicsFormatImage(srcFormat, src, dstFormat, dst, row > INT32_MAX ? 0 : int(row), width, height,
                                      depth);
}
