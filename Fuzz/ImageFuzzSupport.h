#pragma once
// What the two image-decoder targets share: the texture classes over the null device, the run of one
// input through LoadImage into textures of several starting formats, and the seed writers.
//
// For every starting format the input (its first byte forced to the decoder's signature) is loaded
// into a fresh texture. A load that answers true must leave a texture whose PNG encode loads back
// into exactly the same pixels; one that answers false must leave the 8 x 8 RGB24 placeholder. Either
// broken promise aborts (a finding), as does any crash or sanitizer report.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Modules/ImageConversion/ImageEncode.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"

namespace imagefuzz
{
struct StartingTexture
{
    int width;
    int height;
    TextureFormat format;
    bool mips;
};
// Both decode paths (a DXT texture asks for compression), a texture already of the load's size and
// format, and one with mips.
inline constexpr StartingTexture kStartingTextures[] = {
    {8, 8, kTexFormatRGBA32, true},
    {8, 8, kTexFormatDXT1, false},
    {4, 4, kTexFormatARGB32, false},
    {4, 4, kTexFormatRGB24, false},
};

inline void SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    InitializeAllRuntimeTypes();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.npot = 1;
    caps.maxTextureSize = 16384;
    SetGfxDevice(new GfxDeviceNull());
}

inline Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0,
                                                         kMemDefault, kCreateObjectDefault));
}

inline std::vector<uint8_t> TopLevel(const Texture2D& texture)
{
    uint64_t size = 0;
    const uint8_t* data = texture.GetMipData(0, 0, &size);
    FuzzRequire(data != nullptr);
    const size_t bytes = size_t(texture.GetDataWidth()) * size_t(texture.GetDataHeight()) *
                         size_t(GetTextureFormatBytesPerPixel(texture.GetTextureFormat()));
    FuzzRequire(bytes <= size);
    return std::vector<uint8_t>(data, data + bytes);
}

inline void CheckOne(const StartingTexture& start, const uint8_t* bytes, size_t size)
{
    Texture2D* texture = NewTexture();
    texture->InitTexture(start.width, start.height, start.format, start.mips ? kTexCreateMipChain : 0, 1, -1);
    const bool compression = IsCompressedTextureFormat(start.format);
    if (!LoadImage(*texture, bytes, size, compression, false))
    {
        FuzzRequire(texture->GetDataWidth() == kImagePlaceholderSize &&
                    texture->GetDataHeight() == kImagePlaceholderSize &&
                    texture->GetTextureFormat() == kTexFormatRGB24);
        DeleteObjectInternal(texture);
        return;
    }
    FuzzRequire(texture->GetTextureFormat() == kJpegLoadFormat ||
                texture->GetTextureFormat() == kPngLoadFormat);
    // The decoded image, encoded by the engine and loaded back, is the same image.
    const ImageEncodeResult encoded = EncodeTo(*texture, kImageEncodePNG, 0);
    FuzzRequire(!encoded.failed);
    Texture2D* back = NewTexture();
    FuzzRequire(LoadImage(*back, encoded.bytes.data(), encoded.bytes.size(), false, false));
    FuzzRequire(back->GetDataWidth() == texture->GetDataWidth() &&
                back->GetDataHeight() == texture->GetDataHeight());
    if (texture->GetTextureFormat() == kPngLoadFormat)
        FuzzRequire(TopLevel(*back) == TopLevel(*texture));
    else
    {
        // A JPEG loads as RGB24 and its PNG back as ARGB32 with opaque alpha.
        const std::vector<uint8_t> rgb = TopLevel(*texture), argb = TopLevel(*back);
        FuzzRequire(argb.size() == rgb.size() / 3 * 4);
        for (size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4)
            FuzzRequire(argb[j] == 255 && argb[j + 1] == rgb[i] && argb[j + 2] == rgb[i + 1] &&
                        argb[j + 3] == rgb[i + 2]);
    }
    DeleteObjectInternal(back);
    DeleteObjectInternal(texture);
}

// Inputs whose header reads and names more pixels than this are skipped: the decoders' limits for
// large images are the unit tests' (a load of a few hundred megabytes, encoded and loaded back four
// times over, would only slow the search). Headers that fail still go through LoadImage.
inline constexpr uint64_t kMaxFuzzedPixels = uint64_t(1) << 20;

template <class Decoder>
bool WithinFuzzedSize(const std::vector<uint8_t>& bytes)
{
    Decoder decoder;
    MemoryByteSource source{bytes.data(), bytes.size()};
    decoder.SetSource(&source, MemoryByteSourceRead);
    return decoder.HasError() || uint64_t(decoder.GetWidth()) * decoder.GetHeight() <= kMaxFuzzedPixels;
}

template <class Decoder>
int Run(const uint8_t* data, size_t size, uint8_t signature)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    bytes[0] = signature;
    if (!WithinFuzzedSize<Decoder>(bytes))
        return 0;
    for (const StartingTexture& start : kStartingTextures)
        CheckOne(start, bytes.data(), bytes.size());
    return 0;
}

// An engine-written image of `format`: a varied pattern, encoded by EncodeTo.
inline std::vector<uint8_t> EngineEncoded(int width, int height, TextureFormat format, ImageEncodeKind kind,
                                          int quality)
{
    Texture2D* texture = NewTexture();
    texture->InitTexture(width, height, format, 0, 1, -1);
    SharedTextureData* data = texture->GetSharedData();
    for (size_t i = 0; data != nullptr && i < data->imageData.size(); ++i)
        data->imageData[i] = uint8_t((i * 37) ^ (i >> 3));
    const ImageEncodeResult result = EncodeTo(*texture, kind, quality);
    DeleteObjectInternal(texture);
    return std::vector<uint8_t>(result.bytes.begin(), result.bytes.end());
}
} // namespace imagefuzz
