/*
 * Adapts Texture2D to six square faces. Creation checks the sides and hands the base a fixed image
 * count, upload sends all faces in one device call, and the mipmap and upload request overrides
 * add their checks or corrections around the base's own work. The CPU data is the shared state:
 * uploading reads it and, for a texture that is not readable, releases it at the end.
 */
#include "Runtime/Graphics/Cubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(Cubemap, kCubemapClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(Cubemap)

namespace
{
bool IsPowerOfTwoSide(int value)
{
    // Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, 96 & 95 is 64.
    // Zero would pass the bit test too, hence the sign test.
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(label)
{
    m_SourceTextures.reserve(kCubemapFaceCount);
}

template <class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int, int mipCount,
                          void* nativeTexture, int nativeHint)
{
    if (!IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height))
    {
        const int npot = GetGraphicsCaps().npot;
        // A mipCount of -1 leaves the choice to the flag. So a 100 x 100 face needs npot 1 with a
        // single level, but 2 with a chain.
        const bool manyMips = mipCount > 1 || (mipCount == -1 && (flags & kTexCreateMipChain) != 0);
        if (manyMips ? npot < 2 : npot < 1)
        {
            ErrorStringObject(GetInstanceID(), "NPOT Cubemaps are not supported");
            return false;
        }
    }
    if (width != height)
    {
        ErrorStringObject(GetInstanceID(), "Cubemap faces must be square");
        return false;
    }
    // The caller's image count is ignored, and the width serves for both sides as they are equal
    // by now.
    return Texture2D::InitTexture(width, width, format, flags, kCubemapFaceCount, mipCount, nativeTexture, nativeHint);
}

void Cubemap::UploadTexture(int)
{
    const SharedTextureData* data = GetSharedData();
    if (data == nullptr)
    {
        ErrorStringObject(GetInstanceID(), "No texture data available to upload");
        return;
    }
    if (GetGLWidth() != GetGLHeight() || data->imageCount != kCubemapFaceCount)
        ErrorStringObject(GetInstanceID(), "GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
    // completeImageSize covers one face with its mips, and the device call receives only that size
    // and a pointer, so the presence of all six faces has to be proved here.
    if (!IsGfxDeviceCreated() || GetDataWidth() == 0 || data->imageCount != kCubemapFaceCount ||
        data->imageData.size() < data->completeImageSize * kCubemapFaceCount)
        return;
    // Nothing is unpacked at this point: data still in a crunched format is refused, with the
    // texture and the CPU copy left as they were.
    if (IsCrunchedTextureFormat(TextureFormat(data->format)))
    {
        ErrorStringObject(GetInstanceID(), "Decrunching failed.");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const bool sRGB = GetActiveColorSpace() == 1;
    device.UploadTextureCube(GetTextureID(), data->imageData.data(), int(data->completeImageSize), data->width,
                             GetGraphicsFormat(TextureFormat(data->format), sRGB), GetMipmapCount(),
                             ComputeUploadFlags());
    RegisterTextureID(GetTextureID());
    GLTextureSettings& settings = GetSettings();
    // GetSettings gives a reference, so clamping replaces the texture's own wrap modes, and it
    // must come before the settings are applied.
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
    ApplySettingsFor(GetTextureID(), HasMipMap(), !IsPowerOfTwoSide(data->width));
    MarkUploaded(false);
    device.SetTextureName(GetTextureID(), GetName());
    // Releasing comes last because the code above still reads through data.
    if (!IsReadable())
        ReleaseCPUData();
}

void Cubemap::RebuildMipMaps()
{
    // Textures with nothing to rebuild return silently, before any error can be logged; the null
    // test also covers the imageCount read below.
    if (GetMipmapCount() <= 1 || GetSharedData() == nullptr)
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        LogStringWithMode(kLogModeError, __LINE__, GetInstanceID(), "%s",
                          "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    if (GetSharedData()->imageCount != kCubemapFaceCount)
    {
        ErrorStringObject(GetInstanceID(), "Cubemap must have 6 faces");
        return;
    }
    Texture2D::RebuildMipMaps();
}

void Cubemap::FillUploadRequest(TextureUploadRequest& request) const
{
    // The base sees no skipped levels, then the caller's value is put back. The size is widened
    // before multiplying: 43704 bytes per face give 262224.
    const int skip = request.skipLevels;
    request.skipLevels = 0; // a cubemap's faces are uploaded whole
    Texture2D::FillUploadRequest(request);
    request.skipLevels = skip;
    request.imageCount = GetImageCount();
    request.dataSize = GetCompleteImageSize() * uint64_t(GetImageCount());
}
