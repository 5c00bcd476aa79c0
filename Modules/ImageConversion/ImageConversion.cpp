// LoadImage: PNG and JPEG bytes into a texture, or the question-mark placeholder (see
// ImageConversion.h).

#include "Modules/ImageConversion/ImageConversion.h"

#include <cstring>

#include "Modules/ImageConversion/JpegDecoder.h"
#include "Modules/ImageConversion/PngDecoder.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The question mark as seen, top row first: 1 is red, 0 white.
constexpr uint8_t kPlaceholderRowsTopFirst[kImagePlaceholderSize][kImagePlaceholderSize] = {
    {0, 0, 1, 1, 1, 1, 0, 0}, {0, 1, 1, 0, 0, 1, 1, 0}, {0, 1, 1, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 1, 1, 0, 0},
    {0, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 0, 0, 0},
};

// Only the opening byte of each format's longer signature is compared, so data that passes here
// can still be rejected by its decoder.
constexpr uint8_t kJpegSignature = 0xFF;
constexpr uint8_t kPngSignature = 0x89;

// The texture ready for an image of width x height in `format`: kept when its pixels already have
// that size and format, else re-created keeping its mip setting.
bool PrepareTexture(Texture2D& texture, uint32_t width, uint32_t height, TextureFormat format)
{
    // A texture without pixel data never counts as the same size, whatever dimensions it reports.
    const bool sameSize = texture.GetSharedData() != nullptr && uint32_t(texture.GetDataWidth()) == width &&
                          uint32_t(texture.GetDataHeight()) == height;
    if (sameSize && texture.GetTextureFormat() == format)
        return true;
    // The mip setting is read before InitTexture replaces the texture's layout.
    const uint32_t flags = texture.HasMipMap() ? kTexCreateMipChain : 0;
    if (!texture.InitTexture(int(width), int(height), format, flags, 1, -1))
    {
        ErrorStringObject(texture.GetInstanceID(), "Could not re-create texture '%s' as %u x %u of format %d",
                          texture.GetName(), width, height, int(format));
        return false;
    }
    return true;
}

// One file through one decoder into the texture's level 0.
bool DecodeIntoTexture(ImageDecoder& decoder, Texture2D& texture, const uint8_t* bytes, size_t length,
                       TextureFormat format)
{
    // The decoder is handed a pointer to this local, so the header read and Decode both have to
    // finish before this function returns.
    MemoryByteSource source{bytes, length};
    decoder.SetSource(&source, MemoryByteSourceRead);
    // SetSource has already read the header, so a bad header or a zero side is caught here while
    // the texture is still untouched.
    if (decoder.HasError() || decoder.GetWidth() == 0 || decoder.GetHeight() == 0)
        return false;
    if (!PrepareTexture(texture, decoder.GetWidth(), decoder.GetHeight(), format))
        return false;
    ImageReference image;
    // Decode writes through a raw pointer and row stride, so the size and format of the storage
    // are checked against the decoder first.
    if (!Texture2DGetWriteImageReference(texture, image, 0, 0) ||
        uint32_t(image.width) != decoder.GetWidth() || uint32_t(image.height) != decoder.GetHeight() ||
        image.format != format)
    {
        ErrorStringObject(texture.GetInstanceID(), "Unable to retrieve image reference");
        return false;
    }
    decoder.Decode(image.data, size_t(image.rowBytes), true, format);
    // A failure here can leave the texture resized and partly written; LoadImage then replaces it
    // with the placeholder.
    return !decoder.HasError();
}

// Tries the decoder the signature names; false when none applies or the decode failed.
bool DecodeBySignature(Texture2D& texture, const uint8_t* bytes, size_t length)
{
    // Has to precede the signature tests, which read bytes[0].
    if (bytes == nullptr || length == 0)
    {
        ErrorStringObject(texture.GetInstanceID(), "LoadImage: no image data for texture '%s'",
                          texture.GetName());
        return false;
    }
    if (bytes[0] == kJpegSignature)
    {
        JpegDecoder decoder;
        return DecodeIntoTexture(decoder, texture, bytes, length, kJpegLoadFormat);
    }
    if (bytes[0] == kPngSignature)
    {
        PngDecoder decoder(true);
        return DecodeIntoTexture(decoder, texture, bytes, length, kPngLoadFormat);
    }
    ErrorStringObject(
        texture.GetInstanceID(),
        "LoadImage: the data for texture '%s' is neither a PNG nor a JPEG file (first byte 0x%02X)",
        texture.GetName(), unsigned(bytes[0]));
    return false;
}
} // namespace

bool ImagePlaceholderIsRed(int x, int y)
{
    if (x < 0 || y < 0 || x >= kImagePlaceholderSize || y >= kImagePlaceholderSize)
        return false;
    // The table is stored top row first while y counts from the bottom, so y = 0 reads row 7,
    // where x = 3 and x = 4 are red: the foot of the question mark's dot.
    return kPlaceholderRowsTopFirst[kImagePlaceholderSize - 1 - y][x] != 0;
}

bool FillImagePlaceholder(Texture2D& texture)
{
    // Re-created unconditionally with no flags, so unlike a decoded image the placeholder drops
    // the texture's mip setting.
    if (!texture.InitTexture(kImagePlaceholderSize, kImagePlaceholderSize, kTexFormatRGB24, 0, 1, -1))
        return false;
    ImageReference image;
    // The loop below writes three bytes per pixel, which fits only RGB24.
    if (!Texture2DGetWriteImageReference(texture, image, 0, 0) || image.format != kTexFormatRGB24)
        return false;
    for (int y = 0; y < kImagePlaceholderSize; ++y)
    {
        // Rows are stepped by the reference's own stride, not by 8 x 3 = 24 bytes, so padded rows
        // would also work.
        uint8_t* row = image.data + size_t(y) * size_t(image.rowBytes);
        for (int x = 0; x < kImagePlaceholderSize; ++x)
        {
            // Red is 255, 0, 0 and white 255, 255, 255, so only green and blue vary.
            const uint8_t other = ImagePlaceholderIsRed(x, y) ? 0 : 255;
            row[x * 3 + 0] = 255;
            row[x * 3 + 1] = other;
            row[x * 3 + 2] = other;
        }
    }
    return true;
}

bool LoadImage(Texture2D& texture, const uint8_t* bytes, size_t length, bool compressionRequest,
               bool markNonReadable)
{
    // A compression request is not honoured (see the header): the load takes the uncompressed path.
    static_cast<void>(compressionRequest);
    // A matching texture is decoded into in place, so shared pixel data is split off first;
    // otherwise other holders of it would change too.
    if (texture.GetSharedData() != nullptr)
        texture.MakeUnique();
    const bool decoded = DecodeBySignature(texture, bytes, length);
    if (!decoded)
    {
        // A failed decode carries on with the placeholder, which is applied like a real image.
        // Only when that cannot be made either does the load stop without applying anything.
        if (!FillImagePlaceholder(texture))
        {
            ErrorStringObject(texture.GetInstanceID(),
                              "LoadImage: could not make the placeholder in texture '%s'", texture.GetName());
            return false;
        }
    }
    // RGB24 and ARGB32, the formats the paths above produce, both pass this check.
    if (IsCompressedTextureFormat(texture.GetTextureFormat()))
        return false;
    Texture2DApply(texture, true, markNonReadable);
    // Reports the decode, not the upload: a placeholder that was applied successfully still gives
    // false.
    return decoded;
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length)
{
    return LoadImage(texture, bytes, length, false, false);
}
