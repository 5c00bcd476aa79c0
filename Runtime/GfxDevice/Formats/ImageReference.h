#pragma once
// ImageReference: a non-owning view of uncompressed pixels (format, size, row bytes, first byte),
// and Image, which owns its pixels. A reference that would be invalid (null data, a size or format
// below 1, a format that is not an image format) is stored with null data, so every consumer tests
// only data. Plain values; any thread, no shared state.
//
// An Image's buffer holds width × height × bytes per pixel, then 16 zero bytes of padding; it is
// 16-byte aligned and allocated under kMemNewDelete. Its size is checked before allocation: an
// image too large to allocate has null data.

#include <cstdint>

#include "Runtime/GfxDevice/Formats/TextureFormat.h"

struct ImageReference
{
    TextureFormat format = kTexFormatNone;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    uint8_t* data = nullptr;
};

// 1..8, 13..23, 62, 63, 1000 and 1002.
bool IsValidImageFormat(TextureFormat format);
ImageReference ImageReferenceInit(int width, int height, int rowBytes, TextureFormat format, void* data);
bool ImageReferenceIsValid(const ImageReference& ref);
// The rectangle clipped to the source; null data when it is empty or the source has none.
ImageReference ImageReferenceSubImage(const ImageReference& src, int x, int y, int width, int height);
inline int ImageBytesPerPixel(const ImageReference& ref)
{
    return GetTextureFormatBytesPerPixel(ref.format);
}

class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    const ImageReference& Reference() const { return *this; }
};

inline constexpr int kImagePaddingBytes = 16;

Image ImageConstruct(int width, int height, TextureFormat format);
// New fields (row bytes width × bytes per pixel); the buffer is replaced when the needed size differs
// (exact) or is larger (not exact). Old pixels are not kept.
void ImageReformat(Image& image, int width, int height, TextureFormat format, bool exact);
// The source's size and format and a copy of its pixels.
void ImageAssign(Image& image, const ImageReference& source, bool exact);
void ImageDestroy(Image& image);
