#pragma once
// Blits between images: copy with format conversion, nearest and bilinear scaling, high-quality
// resampling, placement at an offset, the vertical flip and the clear. Every operation works on
// the calling thread with per-call buffers and does nothing when a view has no data or a size of
// 0. Pairs of formats without a conversion path (YUV16, R16, the block formats) are refused with
// "Remapping between formats %d -> %d is not supported" on every path, and nothing is written.

#include <cstdint>

#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/Math/Color.h"

enum ImageBlitMode : int32_t
{
    kImageBlitNoScale = 0,      // the overlapping top-left region, converted
    kImageBlitNearest = 1,      // nearest-neighbour scaling to the destination size
    kImageBlitBilinear = 2,     // bilinear scaling to the destination size
    kImageBlitHighQuality = 3,  // separable filter kernels (BlitImageWhole only)
};

// Scaling works in 16.16 fixed point: sides up to this many pixels.
inline constexpr int kMaxScaledImageSide = 32767;

void BlitImage(const ImageReference& src, const ImageReference& dst, ImageBlitMode mode);
void BlitImageWhole(const ImageReference& dst, const ImageReference& src, ImageBlitMode mode);
void BlitImageAt(const ImageReference& dst, int x, int y, const ImageReference& src);
// Conversion without scaling between two formats of the integer list; false (logged) without a path.
bool RemapImage(const ImageReference& src, const ImageReference& dst);
void ImageFlipY(const ImageReference& ref);

using Color32 = ColorRGBA32;

enum ImageClearChannels : uint32_t
{
    kImageClearColor = 1,
    kImageClearAlpha = 2,
};
// Fills the selected channels of every pixel; the others keep their contents. Half and float images
// are refused (logged).
void ImageClear(const ImageReference& ref, Color32 color, uint32_t channelFlags);
