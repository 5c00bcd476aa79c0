/*
 * Keeps the CPU pixels of a sliced texture in one block and moves them between stored file data,
 * memory and the graphics device. New or streamed pixels enter through ReplaceData, the kind's own
 * UploadPixels sends them out, and FinishUpload then drops the block unless the texture is
 * readable. The upload, readable and released-by-script flags decide together whether a later
 * upload or unload does anything. The loading thread may start a prepared upload, which the main
 * thread completes in AwakeFromLoad; otherwise the pixels are read and uploaded there.
 */
#include "Runtime/Graphics/SlicedTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/MipMapGeneration.h"
#include "Runtime/Graphics/TextureAsyncUpload.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Graphics/TextureSettingsSteps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kSlicedDataAlignment = 32;
} // namespace

// Depth shrinks with the level just as width and height do, unlike in an array, whose slice count
// is the same at each mip. A 4 x 4 x 4 volume at four bytes a texel with three mips takes 256 + 32
// + 4 = 292 bytes.
uint64_t ComputeVolumeMipChainSize(int width, int height, int depth, TextureFormat format, int mipCount)
{
    uint64_t total = 0;
    for (int level = 0; level < mipCount; ++level)
        total += ComputeImageSize(MipSize(width, level), MipSize(height, level), format) *
                 uint64_t(MipSize(std::max(depth, 1), level));
    return total;
}

SlicedTexture::SlicedTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

// Frees CPU memory alone; the device texture has to be gone by then, which MainThreadCleanup sees
// to.
SlicedTexture::~SlicedTexture()
{
    FreeData();
}

void SlicedTexture::MainThreadCleanup()
{
    // Forced, because an unforced unload leaves a texture released by script on the device.
    UnloadFromGfxDevice(true);
    Texture::MainThreadCleanup();
}

void SlicedTexture::Reset()
{
    Texture::Reset();
    GLTextureSettingsReset(m_TextureSettings);
}

// The new block is allocated before the old one is freed, so a failure leaves the texture as it
// was. A request for 0 bytes still gets a one-byte block, which makes m_Data non-null with a size
// of 0. Success resets m_ImageSize to 0 through FreeData, so the caller must set it again.
bool SlicedTexture::ReplaceData(uint64_t bytes, uint8_t fill, bool logFailure)
{
    void* memory = bytes < kMaxSlicedTextureBytes
                       ? AllocateWithLabel(size_t(std::max<uint64_t>(bytes, 1)), kSlicedDataAlignment, kMemTexture,
                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
                       : nullptr;
    if (memory == nullptr)
    {
        if (logFailure)
            ErrorStringObject(GetInstanceID(), "Texture '%s': %llu bytes of pixels could not be allocated", GetName(),
                              (unsigned long long)bytes);
        return false;
    }
    std::memset(memory, fill, size_t(bytes));
    FreeData();
    m_Data = static_cast<uint8_t*>(memory);
    m_DataSize = uint32_t(bytes);
    return true;
}

// The checks form one chain, so a call logs at most one error: the first that applies.
bool SlicedTexture::CheckArrayCreation(const char* kind, bool supported, TextureFormat format, int width,
                                       int height) const
{
    const int id = GetInstanceID();
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    if (!supported)
        ErrorStringObject(id, "%s is not supported on this platform/GPU", kind);
    else if (!IsValidTextureFormat(format))
        ErrorStringObject(id, "Invalid texture format (%i) for %s", int(format), kind);
    else if (width < 1 || width > maxSize)
        ErrorStringObject(id, "%s has out of range width (got %i max supported %i)", kind, width, maxSize);
    else if (height < 1 || height > maxSize)
        ErrorStringObject(id, "%s has out of range height (got %i max supported %i)", kind, height, maxSize);
    else
        return true;
    return false;
}

bool SlicedTexture::CreateArrayData(const char* kind, int width, int height, int slices, int depthField,
                                    TextureFormat format, int mips, uint64_t imageSize)
{
    // Multiplied in 64 bits so that the limit test sees the true total: 2048 slices of 1 MiB make
    // exactly 2^31 bytes and are refused, 2047 pass.
    const uint64_t total = uint64_t(slices) * imageSize;
    if (total >= kMaxSlicedTextureBytes)
    {
        ErrorStringObject(GetInstanceID(), "%s is too large; only support up to 2GB sizes", kind);
        return false;
    }
    if (!ReplaceData(total, 0xFF, false))
        return false;
    // The device texture and the fields change after the allocation has succeeded, so a refused
    // creation keeps the old texture whole.
    UnloadFromGfxDevice(true);
    m_Width = width;
    m_Height = height;
    m_Depth = depthField;
    m_Format = format;
    m_MipCount = mips;
    m_ImageSize = uint32_t(imageSize);
    SetStoredTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

void SlicedTexture::FreeData()
{
    if (m_Data != nullptr)
        FREE_WITH_LABEL(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
    m_ImageSize = 0;
}

void SlicedTexture::ClearAfterRefusedRead()
{
    FreeData();
    m_Width = m_Height = m_Depth = 0;
    m_MipCount = 1;
    m_StreamData = StreamingInfo();
    m_IsUploaded = false;
}

// A format without an sRGB counterpart (0 from the lookup) falls back to its linear one.
int SlicedTexture::GetUploadGraphicsFormat(bool allowSRGB) const
{
    const TextureFormat format = TextureFormat(m_Format);
    if (allowSRGB && GetActiveColorSpace() == 1)
    {
        const int srgb = GetGraphicsFormat(format, true);
        if (srgb != 0)
            return srgb;
    }
    return GetGraphicsFormat(format, false);
}

void SlicedTexture::RebuildImageMipMaps(int images, int imageHeight, const char* compressedMessage)
{
    if (m_MipCount <= 1 || m_Data == nullptr)
        return;
    const TextureFormat format = TextureFormat(m_Format);
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject(GetInstanceID(), "%s", compressedMessage);
        return;
    }
    // An image that would run past the block is skipped: with 100-byte images in 250 bytes, images
    // 0 and 1 are rebuilt and image 2, which ends at 300, is not.
    for (int image = 0; image < images; ++image)
        if (uint64_t(image + 1) * m_ImageSize <= m_DataSize)
            CreateMipMaps(m_Data + uint64_t(image) * m_ImageSize, m_Width, imageHeight, 1, format);
    CountUpdate();
}

void SlicedTexture::FinishUpload()
{
    RegisterTextureID(m_TexID);
    ApplySettingsFor(m_TexID, m_MipCount > 1, false);
    GetGfxDevice().SetTextureName(m_TexID, GetName());
    m_IsUploaded = true;
    // From here an unreadable texture can be uploaded again only by reloading it from its file.
    if (!m_IsReadable)
        FreeData();
}

bool SlicedTexture::CanReupload() const
{
    return m_Data != nullptr || CanReloadTextureFromFile(*this);
}

// A readable texture without CPU pixels has nothing to upload even if its file could be reloaded;
// CanReupload does not make that distinction.
bool SlicedTexture::HasDataToUpload() const
{
    if (m_ReleasedByScript)
        return false;
    return m_Data != nullptr || (!m_IsReadable && CanReloadTextureFromFile(*this));
}

void SlicedTexture::UnloadFromGfxDevice(bool force)
{
    if (m_ReleasedByScript && !force)
        return;
    if (m_IsUploaded && IsGfxDeviceCreated())
        GetGfxDevice().DeleteTexture(m_TexID);
    // Cleared even when no device exists, so that a later upload starts afresh.
    m_IsUploaded = false;
}

void SlicedTexture::UploadToGfxDevice()
{
    if (m_ReleasedByScript)
        return;
    if (ReloadDroppedTextureData(*this, m_Data != nullptr, m_IsReadable))
        return;
    UploadPixels();
}

void SlicedTexture::Apply(bool updateMipmaps)
{
    // The mips have to be rebuilt before the upload, since FinishUpload may free the pixels they
    // are made from.
    if (updateMipmaps)
        RebuildMipMaps();
    UploadPixels();
}

void SlicedTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    // A texture made by code or cloned without pixels has nothing to send yet.
    if ((mode == kAwakeFromCode || mode == kAwakeAfterAddOrClone) && m_Data == nullptr)
        return;
    if (!m_StreamData.path.empty() && GetUploadCommand() == nullptr)
    {
        // Loaded without the loading thread's prepared upload: read the range now.
        LoadStreamedDataNow();
        UploadPixels();
        return;
    }
    // When no prepared upload completes, control falls through to the ordinary upload from CPU
    // memory.
    if (CompletePreparedUpload())
    {
        FreeData(); // the pixels went from the ring to the device
        m_IsUploaded = true;
        return;
    }
    UploadPixels();
}

// Resolving, reading and allocating run in that order and stop at the first failure, which leaves
// the present data untouched.
void SlicedTexture::LoadStreamedDataNow()
{
    core::string resolved;
    dynamic_array<uint8_t> bytes(kMemTexture);
    if (!ResolveStreamingPath(m_StreamData.path, resolved) ||
        !ReadStreamedResource(resolved, m_StreamData.offset, m_StreamData.size, bytes) ||
        !ReplaceData(bytes.size(), 0, true))
    {
        ErrorStringObject(GetInstanceID(), "async texture load: failed to load %s from %s", GetName(),
                          m_StreamData.path.c_str());
        return;
    }
    std::memcpy(m_Data, bytes.data(), bytes.size());
    // ReplaceData has reset the image size, so it is derived again from the byte count: 6000 bytes
    // holding 6 images give 1000 each.
    const int images = GetStoredImageCount();
    m_ImageSize = images > 0 ? m_DataSize / uint32_t(images) : 0;
}

void SlicedTexture::AwakeFromLoadThreaded()
{
    Texture::AwakeFromLoadThreaded();
    // A refused read leaves the width at 0 and the stream path empty, so such a texture starts no
    // upload here.
    if (!m_StreamData.path.empty() && m_Width > 0 && StartPreparedUpload(*this, 0))
        m_IsUploaded = true;
}

void SlicedTexture::FillUploadRequest(TextureUploadRequest& request) const
{
    ResolveStreamingPath(m_StreamData.path, request.path);
    request.offset = m_StreamData.offset;
    request.width = m_Width;
    request.height = m_Height;
    request.imageCount = GetSliceCount();
    request.mipCount = m_MipCount;
    request.format = m_Format;
    request.dataSize = m_StreamData.size;
    request.deviceWidth = m_Width;
    request.deviceHeight = m_Height;
}

// The image index is ignored: the first slice is read whatever the caller asks for. For mip 1 of a
// 4 x 4 texture at four bytes a texel, the offset is 64 in an array but 256 in a volume of depth
// 4, whose whole top level comes first.
bool SlicedTexture::ExtractImage(ImageReference& destination, int, int mip) const
{
    if (m_Data == nullptr || destination.data == nullptr || mip < 0 || mip >= m_MipCount)
        return false;
    const TextureFormat format = TextureFormat(m_Format);
    if (!IsValidImageFormat(format))
        return false;
    const int width = MipSize(m_Width, mip), height = MipSize(m_Height, mip);
    // The first slice's mip: within one slice for arrays, within the level's block for a volume.
    const uint64_t offset = GetDimension() == kTexDim3D
                                ? ComputeVolumeMipChainSize(m_Width, m_Height, m_Depth, format, mip)
                                : ComputeMipChainSize(m_Width, m_Height, format, mip);
    // Keeps the blit inside the block when the stored data is shorter than the header's mip chain.
    if (offset + ComputeImageSize(width, height, format) > m_DataSize)
        return false;
    const ImageReference source = ImageReferenceInit(width, height, GetTextureFormatRowBytes(width, format), format,
                                                     m_Data + offset);
    BlitImage(source, destination,
              width == destination.width && height == destination.height ? kImageBlitNoScale : kImageBlitBilinear);
    return true;
}
