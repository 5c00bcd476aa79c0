/*
 * Builds and clips pixel views and manages the buffers of images that own their pixels. Validity
 * comes down to one signal, a null data pointer, while the size and format fields may still hold
 * what was asked for. Constructing and reformatting follow the same path: check the size, set the
 * fields, allocate, and leave data null on failure. The size of a held buffer is not stored but
 * recomputed from the fields, so they must describe the buffer until it has been measured.
 */
#include "Runtime/GfxDevice/Formats/ImageReference.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/ImageBlit.h"
#include "Runtime/GfxDevice/Formats/ImageSizeMath.h"

bool IsValidImageFormat(TextureFormat format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == 62 || format == 63 ||
           format == kTexFormatConvertABGR32 || format == kTexFormatConvertA1RGB5;
}

ImageReference ImageReferenceInit(int width, int height, int rowBytes, TextureFormat format, void* data)
{
    ImageReference ref;
    ref.format = format;
    ref.width = width;
    ref.height = height;
    ref.rowBytes = rowBytes;
    const bool valid = data != nullptr && width > 0 && height > 0 && IsValidImageFormat(format);
    ref.data = valid ? static_cast<uint8_t*>(data) : nullptr;
    return ref;
}

bool ImageReferenceIsValid(const ImageReference& ref)
{
    return ref.data != nullptr && ref.width > 0 && ref.height > 0 && IsValidImageFormat(ref.format);
}

ImageReference ImageReferenceSubImage(const ImageReference& src, int x, int y, int width, int height)
{
    if (src.data == nullptr)
    {
        ImageReference empty;
        empty.format = src.format;
        return empty;
    }
    // Clamping to the size itself, not to size - 1, lets a start at or past the edge give a width
    // of 0, which ImageReferenceInit turns into null data. In a source 100 wide, x = 90 with width
    // 20 gives min(110, 100) - 90 = 10 columns.
    x = std::clamp(x, 0, src.width);
    y = std::clamp(y, 0, src.height);
    // 64-bit: x + width must not wrap for large requests.
    const int64_t w = std::max<int64_t>(0, std::min<int64_t>(int64_t(x) + width, src.width) - x);
    const int64_t h = std::max<int64_t>(0, std::min<int64_t>(int64_t(y) + height, src.height) - y);
    uint8_t* data = src.data + size_t(x) * size_t(ImageBytesPerPixel(src)) + size_t(y) * size_t(src.rowBytes);
    return ImageReferenceInit(int(w), int(h), src.rowBytes, src.format, data);
}

namespace
{
// Bytes of the pixels of an image of this shape (bytes per pixel + height × row bytes is what the
// reformat compares); false when it is too large to allocate.
bool ImagePixelBytes(int width, int height, TextureFormat format, size_t* bytes)
{
    if (width < 1 || height < 1 || !IsValidImageFormat(format))
        return false;
    return ImageAllocationSize(CheckedSizeProduct(uint64_t(width), uint64_t(height),
                                                  uint64_t(GetTextureFormatBytesPerPixel(format))),
                               bytes);
}

uint8_t* AllocatePixels(size_t bytes)
{
    // Only the padding is cleared; the pixels stay uninitialised until the caller writes them.
    auto* data = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemNewDelete, bytes + kImagePaddingBytes, 16));
    if (data != nullptr)
        std::memset(data + bytes, 0, kImagePaddingBytes);
    return data;
}

void SetFields(Image& image, int width, int height, TextureFormat format)
{
    image.format = format;
    image.width = width;
    image.height = height;
    // The product is taken in 64 bits. One that does not fit is stored as 0, and callers refuse
    // such a shape through RowBytesFit.
    const int64_t rowBytes = int64_t(width) * GetTextureFormatBytesPerPixel(format);
    image.rowBytes = rowBytes <= INT32_MAX ? int32_t(rowBytes) : 0;
}

// Rows of an image must be addressable by its 32-bit row bytes.
bool RowBytesFit(int width, TextureFormat format)
{
    return int64_t(width) * GetTextureFormatBytesPerPixel(format) <= INT32_MAX;
}

// Derived from the current fields, so a shrink that keeps the buffer forgets its capacity: 64×64
// at 4 bytes reduced to 32×32 counts as 4096 bytes, not 16384, and growing back reallocates.
size_t HeldBytes(const Image& image)
{
    size_t bytes = 0;
    return image.data != nullptr && ImagePixelBytes(image.width, image.height, image.format, &bytes) ? bytes : 0;
}
}  // namespace

Image::Image(int width, int height, TextureFormat format)
{
    size_t bytes = 0;
    SetFields(*this, width, height, format);
    if (!ImagePixelBytes(width, height, format, &bytes) || !RowBytesFit(width, format))
        return;
    data = AllocatePixels(bytes);
}

Image::~Image()
{
    ImageDestroy(*this);
}

Image::Image(Image&& other) noexcept : ImageReference(other)
{
    // Ownership moves with the pointer; without this both destructors would free the same buffer.
    other.data = nullptr;
}

Image& Image::operator=(Image&& other) noexcept
{
    // Self-assignment would otherwise free the pixels the object is about to keep.
    if (this != &other)
    {
        ImageDestroy(*this);
        static_cast<ImageReference&>(*this) = other;
        other.data = nullptr;
    }
    return *this;
}

Image ImageConstruct(int width, int height, TextureFormat format)
{
    return Image(width, height, format);
}

void ImageReformat(Image& image, int width, int height, TextureFormat format, bool exact)
{
    // Must be measured before SetFields overwrites the size and format that describe the old
    // buffer.
    const size_t held = HeldBytes(image);
    size_t needed = 0;
    const bool valid = ImagePixelBytes(width, height, format, &needed) && RowBytesFit(width, format);
    SetFields(image, width, height, format);
    if (!valid)
    {
        ImageDestroy(image);
        return;
    }
    if (image.data != nullptr && (exact ? needed == held : needed <= held))
        return;
    ImageDestroy(image);
    image.data = AllocatePixels(needed);
}

void ImageAssign(Image& image, const ImageReference& source, bool exact)
{
    if (&image == &source)
        return;
    ImageReformat(image, source.width, source.height, source.format, exact);
    // After a failed allocation the image keeps the source's size and format but has no pixels.
    if (image.data != nullptr && source.data != nullptr)
        BlitImage(source, image, kImageBlitNoScale);
}

void ImageDestroy(Image& image)
{
    if (image.data != nullptr)
        FREE_WITH_LABEL(kMemNewDelete, image.data);
    // Cleared so that the destructor frees nothing after an explicit destroy; size and format stay
    // as they were.
    image.data = nullptr;
}
