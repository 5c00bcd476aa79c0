/*
 * Copies pixels between textures as a whole, by element, by mip or by rectangle. Each form first
 * validates its arguments, then moves the CPU bytes if both textures have them, and last issues
 * the matching device copy if a device exists. A CPU size mismatch in the whole or mip form
 * returns before the device copy, so neither side is changed by that call. ElementOf and WholeOf
 * find the CPU bytes, and MipRange narrows an element to one mip. CopyTextureElement is a loop
 * over CopyTextureMip, so both follow the same rules.
 */
#include "Runtime/Graphics/TextureCopy.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Logging/LogAssert.h"

#ifndef WarningStringObject
// Defined only when the logging header has not already done so. As a macro it records the line of
// the caller.
#define WarningStringObject(instanceId, ...)                                                                 \
    LogStringWithMode(kLogModeWarning, __LINE__, (instanceId), __VA_ARGS__)
#endif

namespace
{
// The CPU bytes of one element of a texture: where they start, how many there are, their layout.
struct ElementData
{
    // Points into the texture's own storage and is not owned here, so it must not be kept once the
    // texture's data may be replaced. Null means there is no CPU copy to make, which the callers
    // do not treat as an error.
    uint8_t* data = nullptr;
    uint64_t size = 0;
    // Set by ElementOf together with the bytes. WholeOf leaves it and the sides at their defaults,
    // because the whole copy compares byte counts only.
    TextureFormat format = kTexFormatNone;
    int width = 0;
    int height = 0;
};

int InstanceIDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

// Passes other kinds straight through. A render texture is created on first use, so that it has a
// device texture by the time its ID is compared or copied.
bool EnsureCreated(Texture* texture)
{
    if (!texture->Is<RenderTexture>())
        return true;
    RenderTexture* renderTexture = static_cast<RenderTexture*>(texture);
    return renderTexture->IsCreated() || renderTexture->Create();
}

// Both null tests come before either creation, so a call with a missing texture does not create
// the other one as a side effect.
bool CheckTextures(Texture* src, Texture* dst)
{
    if (src == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (dst == nullptr)
    {
        ErrorStringObject(InstanceIDOf(src), "Graphics.CopyTexture called with null destination texture");
        return false;
    }
    if (!EnsureCreated(src))
    {
        ErrorStringObject(InstanceIDOf(src),
                          "Graphics.CopyTexture source render texture could not be created.");
        return false;
    }
    if (!EnsureCreated(dst))
    {
        ErrorStringObject(InstanceIDOf(src),
                          "Graphics.CopyTexture destination render texture could not be created.");
        return false;
    }
    return true;
}

// The element's CPU bytes, made unique first for shared 2D data; none for kinds without CPU data
// or an element the data does not hold.
ElementData ElementOf(Texture& texture, int element)
{
    ElementData out;
    // The data sides, not the GL sides, describe how the CPU bytes are laid out; MipRange computes
    // its offsets from them.
    out.width = texture.GetDataWidth();
    out.height = texture.GetDataHeight();
    if (texture.Is<Texture2D>())
    {
        Texture2D& flat = static_cast<Texture2D&>(texture);
        if (flat.GetSharedData() == nullptr)
            return out;
        // Must come before any pointer is taken, because the shared data is fetched again
        // afterwards. Without it, a write through the returned pointer would also change the
        // pixels of other textures sharing the data.
        flat.MakeUnique();
        SharedTextureData& data = *flat.GetSharedData();
        const uint64_t offset = uint64_t(element) * data.completeImageSize;
        // The image must lie fully inside the buffer: with images of 1000 bytes, element 5 starts
        // at 5000 and needs 6000 bytes. The zero test stops an empty image from passing as valid
        // data.
        if (data.completeImageSize == 0 || offset + data.completeImageSize > data.imageData.size())
            return out;
        out.data = data.imageData.data() + offset;
        out.size = data.completeImageSize;
        out.format = TextureFormat(data.format);
        return out;
    }
    if (texture.Is<Texture2DArray>() || texture.Is<Texture3D>())
    {
        SlicedTexture& sliced = static_cast<SlicedTexture&>(texture);
        if (sliced.GetData() == nullptr)
            return out;
        const bool volume = texture.Is<Texture3D>();
        const uint64_t offset = volume ? 0 : uint64_t(element) * sliced.GetImageSize();
        const uint64_t size = volume ? sliced.GetDataSize() : sliced.GetImageSize();
        // The same bounds rule as for 2D data; on failure the data pointer stays null and the CPU
        // step is skipped.
        if (size == 0 || offset + size > sliced.GetDataSize())
            return out;
        out.data = sliced.GetData() + offset;
        out.size = size;
        out.format = sliced.GetTextureFormat();
    }
    return out;
}

// The whole CPU data of a texture (every image or slice), for the whole copy.
ElementData WholeOf(Texture& texture)
{
    ElementData out;
    if (texture.Is<Texture2D>())
    {
        Texture2D& flat = static_cast<Texture2D&>(texture);
        if (flat.GetSharedData() == nullptr)
            return out;
        // Separates shared pixels before the pointer is taken, as in ElementOf, since the
        // destination's bytes are about to be overwritten.
        flat.MakeUnique();
        const SharedTextureData& data = *flat.GetSharedData();
        // Every image (a cubemap's six faces), without the spare pixel past them.
        out.data = flat.GetSharedData()->imageData.data();
        // A negative image count is raised to 0 before the cast, which would otherwise turn it
        // into a huge number. The buffer size caps the product: six images of 1000 bytes in a
        // buffer of 6004 give 6000.
        out.size = std::min<uint64_t>(data.completeImageSize * uint64_t(std::max(data.imageCount, 0)),
                                      data.imageData.size());
    }
    else if (texture.Is<Texture2DArray>() || texture.Is<Texture3D>())
    {
        SlicedTexture& sliced = static_cast<SlicedTexture&>(texture);
        out.data = sliced.GetData();
        // Without data the size is 0 as well, so the two fields never disagree.
        out.size = out.data != nullptr ? sliced.GetDataSize() : 0;
    }
    return out;
}

// Both kinds whose CPU data the whole copy moves: 2D and cubemap, 2D arrays, volumes.
bool SameCPUKind(const Texture& a, const Texture& b)
{
    return (a.Is<Texture2D>() && b.Is<Texture2D>()) || (a.Is<Texture2DArray>() && b.Is<Texture2DArray>()) ||
           (a.Is<Texture3D>() && b.Is<Texture3D>());
}

// Halves once per level, rounding down, and stops at 1. A side of 5 gives 2 at mip 1, 1 at mip 2,
// and still 1 at mip 3, where the shift alone would give 0.
int MipSide(int side, int mip)
{
    return std::max(1, side >> mip);
}

// The mip's bytes within an element; false when the element's data does not hold them.
bool MipRange(const ElementData& element, int mip, uint64_t& offset, uint64_t& size)
{
    // The chain size of the first mip levels is where level mip starts. For an 8x8 image at 4
    // bytes per pixel, mip 2 starts at 256 + 64 = 320 and is 2 * 2 * 4 = 16 bytes long.
    offset = ComputeMipChainSize(element.width, element.height, element.format, mip);
    size = ComputeMipLevelSize(element.width, element.height, element.format, mip);
    // The first test keeps the subtraction from going below zero, and subtracting avoids a sum
    // that could wrap.
    return offset <= element.size && size <= element.size - offset;
}

// The gate for the element, mip and region forms. CheckTextures has to run first: it rules out
// null and creates render textures before their mip and slice counts are read. Indices run from 0
// to count - 1, so 6 slices accept elements 0 to 5. Each failure is logged and ends the check.
bool CheckElementAndMip(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip)
{
    if (!CheckTextures(src, dst))
        return false;
    const int id = InstanceIDOf(src);
    if (srcMip < 0 || srcMip >= src->GetMipmapCount())
    {
        ErrorStringObject(id,
                          "Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)",
                          srcMip, src->GetMipmapCount());
        return false;
    }
    if (dstMip < 0 || dstMip >= dst->GetMipmapCount())
    {
        ErrorStringObject(
            id, "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)",
            dstMip, dst->GetMipmapCount());
        return false;
    }
    if (srcElement < 0 || srcElement >= src->GetSliceCount())
    {
        ErrorStringObject(id,
                          "Graphics.CopyTexture called with invalid source element index (got %i, have %i "
                          "elements/layers)",
                          srcElement, src->GetSliceCount());
        return false;
    }
    if (dstElement < 0 || dstElement >= dst->GetSliceCount())
    {
        ErrorStringObject(
            id,
            "Graphics.CopyTexture called with invalid destination element index (got %i, have %i "
            "elements/layers)",
            dstElement, dst->GetSliceCount());
        return false;
    }
    // Compares device texture IDs, and refuses only when element and mip match too. Copying
    // between two mips or two elements of one texture is therefore allowed, which matters for the
    // byte move in CopyTextureMip.
    if (srcMip == dstMip && srcElement == dstElement && src->GetTextureID() == dst->GetTextureID())
    {
        ErrorStringObject(
            id,
            "Graphics.CopyTexture called with identical source and destination element (srcElement "
            "%i, srcMip %i, dstElement %i, dstMip %i).",
            srcElement, srcMip, dstElement, dstMip);
        return false;
    }
    return true;
}

// Null without a device. The callers then skip the device step and still report success for what
// was done on the CPU.
GfxDevice* Device()
{
    return IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
}
} // namespace

// Tests the format number against closed ranges: 12 is inside, 13 is not, and 60 to 63 fall
// between the last range and the two single values. CopyTextureRegion uses it to decide whether a
// pixel rectangle can be cut from the CPU bytes.
bool IsCopyCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 34) ||
           (format >= 41 && format <= 59) || format == 64 || format == 65;
}

// Needs equal dimension, sides, slice count and mip count, because both the CPU bytes and the
// device texture are copied in one piece with no offsets. Formats are not compared here; for CPU
// data only the byte totals are.
bool CopyTexture(Texture* src, Texture* dst)
{
    if (!CheckTextures(src, dst))
        return false;
    const int id = InstanceIDOf(src);
    if (src->GetDimension() != dst->GetDimension())
    {
        ErrorStringObject(id, "Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)",
                          src->GetDimension(), dst->GetDimension());
        return false;
    }
    if (src->GetGLWidth() != dst->GetGLWidth() || src->GetGLHeight() != dst->GetGLHeight() ||
        src->GetSliceCount() != dst->GetSliceCount())
    {
        ErrorStringObject(
            id, "Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
            src->GetGLWidth(), src->GetGLHeight(), src->GetSliceCount(), dst->GetGLWidth(),
            dst->GetGLHeight(), dst->GetSliceCount());
        return false;
    }
    if (src->GetMipmapCount() != dst->GetMipmapCount())
    {
        ErrorStringObject(id, "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                          src->GetMipmapCount(), dst->GetMipmapCount());
        return false;
    }
    // Tested by ID, so two objects naming the same device texture are refused as well.
    if (src->GetTextureID() == dst->GetTextureID())
    {
        ErrorStringObject(
            id, "Graphics.CopyTexture(Texture, Texture) called with identical source and destination "
                "texture.");
        return false;
    }
    if (SameCPUKind(*src, *dst))
    {
        const ElementData from = WholeOf(*src);
        const ElementData to = WholeOf(*dst);
        if (from.data != nullptr && to.data != nullptr)
        {
            // memcpy takes a single length, so unequal totals would read or write past the shorter
            // buffer. Returning here also keeps the device textures unchanged.
            if (from.size != to.size)
            {
                ErrorStringObject(
                    id,
                    "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats "
                    "are incompatible? (srcsize=%i dstsize=%i)",
                    int(from.size), int(to.size));
                return false;
            }
            // One texture copied onto itself was refused above, and WholeOf has split shared 2D
            // data, so source and destination do not overlap there.
            std::memcpy(to.data, from.data, size_t(from.size));
        }
    }
    // Runs even when the CPU step was skipped, for example when only one side keeps readable data.
    if (GfxDevice* device = Device())
        device->CopyTexture(src->GetTextureID(), dst->GetTextureID());
    return true;
}

// Checks with mip 0 first, so that null textures and wrong elements are refused before the mip
// counts are compared. Equal counts guarantee that each source level has a partner.
bool CopyTextureElement(Texture* src, int srcElement, Texture* dst, int dstElement)
{
    if (!CheckElementAndMip(src, srcElement, 0, dst, dstElement, 0))
        return false;
    if (src->GetMipmapCount() != dst->GetMipmapCount())
    {
        ErrorStringObject(InstanceIDOf(src),
                          "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                          src->GetMipmapCount(), dst->GetMipmapCount());
        return false;
    }
    // CopyTextureMip checks its own arguments and sizes again. If one level fails, the loop stops
    // and the levels before it stay copied.
    for (int mip = 0; mip < src->GetMipmapCount(); ++mip)
        if (!CopyTextureMip(src, srcElement, mip, dst, dstElement, mip))
            return false;
    return true;
}

// Copies one full mip. The two textures may differ in size and in mip number as long as the chosen
// levels match.
bool CopyTextureMip(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip)
{
    if (!CheckElementAndMip(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    const int id = InstanceIDOf(src);
    // Sides are taken at the chosen levels: a 256 wide source at mip 1 and a 128 wide destination
    // at mip 0 both give 128 and pass.
    const int sw = MipSide(src->GetGLWidth(), srcMip);
    const int sh = MipSide(src->GetGLHeight(), srcMip);
    const int dw = MipSide(dst->GetGLWidth(), dstMip);
    const int dh = MipSide(dst->GetGLHeight(), dstMip);
    if (sw != dw || sh != dh)
    {
        ErrorStringObject(id, "Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sw,
                          sh, dw, dh);
        return false;
    }
    const ElementData from = ElementOf(*src, srcElement);
    const ElementData to = ElementOf(*dst, dstElement);
    if (from.data != nullptr && to.data != nullptr)
    {
        // Start at 0 because the && below skips the second MipRange when the first fails, and the
        // error message prints both sizes in either case.
        uint64_t fromOffset = 0, fromSize = 0, toOffset = 0, toSize = 0;
        const bool inside =
            MipRange(from, srcMip, fromOffset, fromSize) && MipRange(to, dstMip, toOffset, toSize);
        // Equal pixel sides do not imply equal bytes: 4x4 pixels take 64 bytes at 4 bytes each but
        // 16 at 1. A raw move cannot convert, so such a pair is refused before the device copy.
        if (!inside || fromSize != toSize)
        {
            ErrorStringObject(
                id,
                "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are "
                "incompatible? (srcsize=%i dstsize=%i)",
                int(fromSize), int(toSize));
            return false;
        }
        // memmove, since source and destination can be two places in the same texture's buffer.
        std::memmove(to.data + toOffset, from.data + fromOffset, size_t(fromSize));
    }
    if (GfxDevice* device = Device())
        device->CopyTextureElement(src->GetTextureID(), srcElement, srcMip, dst->GetTextureID(), dstElement,
                                   dstMip);
    return true;
}

// Copies a rectangle without scaling: one width and height serve both sides. Coordinates are in
// pixels of the chosen mips, not of the top level.
bool CopyTextureRegion(Texture* src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth,
                       int srcHeight, Texture* dst, int dstElement, int dstMip, int dstX, int dstY)
{
    if (!CheckElementAndMip(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    const int id = InstanceIDOf(src);
    // Rejecting negatives first lets the fit tests below check only the far edges. A width or
    // height of 0 passes.
    if (srcX < 0 || srcY < 0 || srcWidth < 0 || srcHeight < 0 || dstX < 0 || dstY < 0)
    {
        ErrorStringObject(
            id,
            "Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, "
            "srcWidth %i, srcHeight %i, dstX %i, dstY %i)",
            srcX, srcY, srcWidth, srcHeight, dstX, dstY);
        return false;
    }
    const int sw = MipSide(src->GetGLWidth(), srcMip);
    const int sh = MipSide(src->GetGLHeight(), srcMip);
    // In 64 bits: a coordinate near the int limit plus a size must not wrap into range.
    if (int64_t(srcX) + srcWidth > sw || int64_t(srcY) + srcHeight > sh)
    {
        ErrorStringObject(
            id,
            "Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, "
            "srcWidth %i, srcHeight %i, srcMip %i)",
            srcX, srcY, srcWidth, srcHeight, srcMip);
        return false;
    }
    // The destination is measured at its own mip, so the rectangle may fit the source and still be
    // refused here.
    const int dw = MipSide(dst->GetGLWidth(), dstMip);
    const int dh = MipSide(dst->GetGLHeight(), dstMip);
    if (int64_t(dstX) + srcWidth > dw || int64_t(dstY) + srcHeight > dh)
    {
        ErrorStringObject(
            id,
            "Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY "
            "%i, srcWidth %i, srcHeight %i, dstMip %i)",
            dstX, dstY, srcWidth, srcHeight, dstMip);
        return false;
    }
    const ElementData from = ElementOf(*src, srcElement);
    const ElementData to = ElementOf(*dst, dstElement);
    if (from.data != nullptr && to.data != nullptr)
    {
        // Block-compressed bytes cannot be addressed by single pixels, so the CPU step is left out
        // with a warning. The function goes on to the device copy, after which the destination's
        // CPU data still holds the old pixels.
        if (IsCopyCompressedTextureFormat(from.format))
            WarningStringObject(id,
                                "Graphics.CopyTexture with a region will not copy readable texture data for "
                                "compressed formats (source texture format %i)",
                                int(from.format));
        else if (IsCopyCompressedTextureFormat(to.format))
            WarningStringObject(id,
                                "Graphics.CopyTexture with a region will not copy readable texture data for "
                                "compressed formats (destination texture format %i)",
                                int(to.format));
        else
        {
            uint64_t fromOffset = 0, fromSize = 0, toOffset = 0, toSize = 0;
            // A mip outside the CPU data skips the CPU blit without a message, unlike
            // CopyTextureMip, which returns an error.
            if (MipRange(from, srcMip, fromOffset, fromSize) && MipRange(to, dstMip, toOffset, toSize))
            {
                // Taken from the data sides again rather than reusing sw and sh, because rows in
                // memory follow the data layout.
                const int fw = MipSide(from.width, srcMip);
                const int fh = MipSide(from.height, srcMip);
                const int tw = MipSide(to.width, dstMip);
                const int th = MipSide(to.height, dstMip);
                // Rows are packed without gaps, so the row pitch is width times bytes per pixel:
                // 64 pixels at 4 bytes give 256.
                const ImageReference source =
                    ImageReferenceInit(fw, fh, fw * GetTextureFormatBytesPerPixel(from.format), from.format,
                                       from.data + fromOffset);
                const ImageReference target = ImageReferenceInit(
                    tw, th, tw * GetTextureFormatBytesPerPixel(to.format), to.format, to.data + toOffset);
                // Both views have the same width and height, which is what the blit without
                // scaling relies on. They point into the textures' own bytes, so writing to the
                // target view changes the destination directly.
                const ImageReference sourceRect =
                    ImageReferenceSubImage(source, srcX, srcY, srcWidth, srcHeight);
                const ImageReference targetRect =
                    ImageReferenceSubImage(target, dstX, dstY, srcWidth, srcHeight);
                // A view without data means there is nothing to blit, and the device copy still
                // follows.
                if (sourceRect.data != nullptr && targetRect.data != nullptr)
                    BlitImage(sourceRect, targetRect, kImageBlitNoScale);
            }
        }
    }
    GfxDevice* device = Device();
    if (src->IsDepthTexture())
    {
        // srcX and srcY need no test: with the full width and height, the fit test above leaves
        // only 0 for them.
        if (srcWidth != sw || srcHeight != sh || dstX != 0 || dstY != 0)
        {
            ErrorStringObject(id,
                              "Graphics.CopyTexture called with depth resource with region not fitting whole "
                              "subresource");
            return false;
        }
        // A depth source goes through the element copy, which takes no rectangle; the test above
        // has made sure the request covers the whole source mip.
        if (device != nullptr)
            device->CopyTextureElement(src->GetTextureID(), srcElement, srcMip, dst->GetTextureID(),
                                       dstElement, dstMip);
        return true;
    }
    if (device != nullptr)
        device->CopyTextureRegion(src->GetTextureID(), srcElement, srcMip, srcX, srcY, srcWidth, srcHeight,
                                  dst->GetTextureID(), dstElement, dstMip, dstX, dstY);
    return true;
}

// Opens the internal check to other code. ConvertTexture calls it with mip 0 on both sides before
// drawing, so its argument errors carry the Graphics.CopyTexture wording. It can create render
// textures as a side effect.
bool CopyTextureCheckElementAndMip(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement,
                                   int dstMip)
{
    return CheckElementAndMip(src, srcElement, srcMip, dst, dstElement, dstMip);
}
