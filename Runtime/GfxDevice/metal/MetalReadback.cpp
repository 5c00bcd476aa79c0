// The Metal device's synchronous pixel reads: screenshots, reads into images and grabs into render
// textures. Reads end the open pass (the targets keep their contents: their next pass loads), submit
// the command buffer and wait for it. Every rectangle is checked against the surface it reads and
// the image it writes before anything is read.

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/ImageBlit.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const char kOutOfBounds[] = "Reading pixels out of bounds of the current active render texture";
const char kRestrictedRead[] = "Metal: Cannot read pixels from restricted buffer. Uncheck 'Metal Restricted "
                               "backbuffer Use' in PlayerSettings.";
const char kRestrictedGrab[] =
    "Metal: Cannot grab pixels into RenderTexture from restricted buffer. Uncheck 'Metal "
    "Restricted backbuffer Use' in PlayerSettings.";

// Rejects empty rectangles as well as ones that stick out. The size is compared with the room left
// after the origin, because x + width could overflow for large arguments. With x 90, width 20 and
// limit 100 the room is 10, so the test fails.
bool Inside(int x, int y, int width, int height, int limitWidth, int limitHeight)
{
    return x >= 0 && y >= 0 && width > 0 && height > 0 && width <= limitWidth - x &&
           height <= limitHeight - y;
}
} // namespace

// On success the caller owns the pixels in the image and must give them back through
// MetalFreeReadPixels; on failure the image is empty. Rows come in the texture's own order, which
// is why MetalReadPixelsInto flips them afterwards. The call stalls until the GPU has finished the
// submitted work.
bool GfxDeviceMetal::MetalReadSurfacePixels(ImageReference& out, RenderSurfaceBase* base, int x, int y,
                                            int width, int height)
{
    out = ImageReference();
    RenderSurfaceMetal* surface = MetalSurface(base);
    if (surface == nullptr)
        return false;
    // The targets keep their contents for the pass that re-opens.
    surface->loadAction = kLoadActionLoad;
    if (RenderSurfaceBase* depth = m_Targets.depth)
        depth->loadAction = kLoadActionLoad;
    m_Targets.colorLoadAction[0] = kLoadActionLoad;
    m_Targets.depthLoadAction = kLoadActionLoad;
    // A multisampled texture cannot be read with getBytes, so the resolved copy is preferred when
    // there is one.
    const mtl::Texture source = surface->resolveTexture ? surface->resolveTexture : surface->texture;
    if (m_Commands.passOpen)
        MetalEndPass(true);
    // getBytes copies on the CPU and does not wait for the GPU, so the drawing must have completed
    // first. The new command buffer is made before the checks below, so a failed read also leaves
    // the device with one to record into.
    MetalCommit(m_Commands, MetalCommitWait::UntilCompleted);
    MetalEnsureCommandBuffer(m_Commands);
    if (!source)
        return false;
    // Turns a y counted from the bottom into one counted from the top, as the texture's rows are.
    // With a texture 100 high, y 10 and height 20 the region starts at row 70. A result below zero
    // is caught by the bounds check that follows.
    if (!GetInvertProjectionMatrix())
        y = int(source.height()) - y - height;
    const TextureFormat format = TextureFormat(MetalReadbackTextureFormat(source.pixelFormat()));
    const int bytesPerPixel = GetTextureFormatBytesPerPixel(format);
    // A size of zero bytes means the format has no plain per-pixel layout to read. All of this is
    // tested before the allocation, so these exits have nothing to free.
    if (MetalPixelFormatBytesPerPixel(source.pixelFormat()) == 0 || bytesPerPixel == 0 ||
        !Inside(x, y, width, height, int(source.width()), int(source.height())))
        return false;
    const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
    uint8_t* pixels =
        static_cast<uint8_t*>(MALLOC_ALIGNED(kMemTempAlloc, rowBytes * size_t(height) + 16, 16));
    std::memset(pixels, 0, rowBytes * size_t(height));
    const mtl::Region region =
        mtl::Region::Make2D(uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height));
    // For a cube target the face being rendered is the slice to read, capped at 5, the last of the
    // six; other surfaces read slice 0. The bytes per image are passed only for a cube face.
    const bool cubeFace = surface->dimension == 4 && m_Targets.cubemapFace >= 0;
    // A framebuffer-only target cannot be read: the pixels stay zero.
    if (source.isFramebufferOnly())
        ErrorString(kRestrictedRead);
    else
        source.getBytes(pixels, rowBytes, cubeFace ? rowBytes * size_t(height) : 0, region, 0,
                        cubeFace ? uint32_t(std::min(m_Targets.cubemapFace, 5)) : 0u);
    out = ImageReferenceInit(width, height, int(rowBytes), format, pixels);
    // The image takes over the pixels only if it was set up with them; otherwise they are freed
    // here, since the caller would have no pointer to release.
    if (out.data == nullptr)
    {
        FreeWithLabel(pixels, kMemTempAlloc);
        return false;
    }
    return true;
}

// Only for images filled by MetalReadSurfacePixels, since the memory label must match its
// allocation. The image is emptied afterwards, so a second call does nothing.
void GfxDeviceMetal::MetalFreeReadPixels(ImageReference& image)
{
    if (image.data != nullptr)
        FreeWithLabel(image.data, kMemTempAlloc);
    image = ImageReference();
}

// The destination must have the size of the rectangle, because the blit does not scale. It may
// have another format: the blit converts. The flip puts the bottom row first.
bool GfxDeviceMetal::MetalReadPixelsInto(const ImageReference& destination, RenderSurfaceBase* surface, int x,
                                         int y, int width, int height)
{
    ImageReference read;
    if (!MetalReadSurfacePixels(read, surface, x, y, width, height))
        return false;
    ImageFlipY(read);
    BlitImage(read, destination, kImageBlitNoScale);
    MetalFreeReadPixels(read);
    return true;
}

bool GfxDeviceMetal::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    RenderSurfaceMetal& back = BackBufferColor();
    if (rgba32 == nullptr || !Inside(left, bottom, width, height, back.width, back.height))
    {
        ErrorString(kOutOfBounds);
        return false;
    }
    // Clearing first means that a read which fails leaves zeros in the caller's memory, not old
    // bytes. The buffer must hold width * height * 4 bytes, with no gap between rows.
    std::memset(rgba32, 0, size_t(width) * size_t(height) * 4);
    const ImageReference destination = ImageReferenceInit(width, height, width * 4, kTexFormatRGBA32, rgba32);
    MetalReadPixelsInto(destination, &back, left, bottom, width, height);
    MetalEnsureCommandBuffer(m_Commands);
    return true;
}

// Two rectangles of the same size are checked, one in the first colour target and one in the
// image, so neither the read nor the offset computed below can leave its bounds.
bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height,
                                   int destX, int destY)
{
    RenderSurfaceMetal* source = m_Targets.colorCount > 0 ? MetalSurface(m_Targets.color[0]) : nullptr;
    if (source == nullptr || !Inside(left, bottom, width, height, source->width, source->height) ||
        image.data == nullptr || !Inside(destX, destY, width, height, image.width, image.height))
    {
        ErrorString(kOutOfBounds);
        return false;
    }
    // A memoryless target has contents only while its pass runs, so there is nothing to read once
    // the pass has ended.
    if (source->flags & kMetalSurfaceMemoryless)
        return false;
    const int bytesPerPixel = GetTextureFormatBytesPerPixel(image.format);
    // A view into the caller's image: it keeps the full row stride but starts at the destination
    // pixel. With 64 bytes per row, 4 bytes per pixel, destX 2 and destY 3, the data begins 3 * 64
    // + 2 * 4 = 200 bytes in.
    ImageReference destination = image;
    destination.width = width;
    destination.height = height;
    destination.data =
        image.data + size_t(destY) * size_t(image.rowBytes) + size_t(destX) * size_t(bytesPerPixel);
    MetalReadPixelsInto(destination, source, left, bottom, width, height);
    MetalEnsureCommandBuffer(m_Commands);
    return true;
}

// Works only inside an open pass and otherwise returns silently. The depth surface argument is
// ignored. The pixels land at the destination's origin, so x and y apply to the source alone.
void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y,
                                           int width, int height)
{
    RenderSurfaceMetal* destinationSurface = MetalSurface(color);
    RenderSurfaceMetal* source = m_Targets.colorCount > 0 ? MetalSurface(m_Targets.color[0]) : nullptr;
    if (!m_Commands.passOpen || destinationSurface == nullptr || source == nullptr)
        return;
    if (source->flags & kMetalSurfaceMemoryless)
    {
        ErrorString(
            "Metal: Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag "
            "from Texture.");
        return;
    }
    const mtl::Texture from = source->resolveTexture ? source->resolveTexture : source->texture;
    mtl::Texture to = destinationSurface->texture;
    if (from && from.isFramebufferOnly())
    {
        ErrorString(kRestrictedGrab);
        return;
    }
    if (!from || !to || !Inside(x, y, width, height, int(from.width()), int(from.height())) ||
        uint32_t(width) > to.width() || uint32_t(height) > to.height())
    {
        ErrorString(kOutOfBounds);
        return;
    }
    // The grab ends the pass in the middle of its drawing, so the pass that follows has to load
    // what was drawn so far.
    source->loadAction = kLoadActionLoad;
    m_Targets.colorLoadAction[0] = kLoadActionLoad;
    m_Targets.depthLoadAction = kLoadActionLoad;
    // Depth that is not stored is lost when the pass ends, and the load requested above would then
    // find undefined values. Storing it lets drawing continue against the same depth.
    if (GetGraphicsCapsMetal().hasFamily3v2Features2 && source->samples > 1 &&
        m_Targets.depthStoreAction == kStoreActionDontCare)
    {
        if (m_Targets.depth)
            m_Targets.depth->storeAction = kStoreActionStore;
        m_Targets.depthStoreAction = kStoreActionStore;
    }
    // With equal formats the GPU copies the texture directly and the CPU does not wait. The pass
    // must end first, because a command buffer can have only one encoder open at a time.
    if (from.pixelFormat() == to.pixelFormat())
    {
        MetalEndPass(true);
        mtl::BlitCommandEncoder blit = MetalBlitEncoder(m_Commands);
        // The source row is counted from the top here: a texture 200 high with y 30 and height 50
        // is copied from row 120.
        blit.copyFromTexture(from, 0, 0, {uint32_t(x), from.height() - uint32_t(height) - uint32_t(y), 0},
                             {uint32_t(width), uint32_t(height), 1}, to, 0, 0, {0, 0, 0});
        blit.endEncoding();
        return;
    }
    // Another format: read on the CPU and convert into the destination's own format.
    const TextureFormat toFormat = TextureFormat(MetalReadbackTextureFormat(to.pixelFormat()));
    ImageReference read;
    if (!MetalReadSurfacePixels(read, source, x, y, width, height))
        return;
    Image converted(width, height, toFormat);
    // The upload happens only if the CPU format has the same pixel size as the texture; otherwise
    // the row stride would not fit the texels and the destination is left as it was.
    if (converted.data != nullptr &&
        MetalPixelFormatBytesPerPixel(to.pixelFormat()) == uint32_t(GetTextureFormatBytesPerPixel(toFormat)))
    {
        BlitImage(read, converted, kImageBlitNoScale);
        to.replaceRegion(mtl::Region::Make2D(0, 0, uint32_t(width), uint32_t(height)), 0, 0, converted.data,
                         size_t(converted.rowBytes), size_t(converted.rowBytes) * size_t(height));
    }
    MetalFreeReadPixels(read);
    MetalEnsureCommandBuffer(m_Commands);
}
