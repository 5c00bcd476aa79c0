/*
 * Keeps a 2D texture's pixels in a reference-counted SharedTextureData record, reads and writes
 * the stored form, and sends the pixels to the graphics device. Pixels come from InitTexture, from
 * TransferReadData, or, when streamed, from the resource file. m_Width and m_Height are the size
 * of the data, m_GLWidth and m_GLHeight the size the device can take; where they differ,
 * UploadTexture builds sets at device size first. A load runs Transfer, then
 * AwakeFromLoadThreaded, which may start an asynchronous upload, then AwakeFromLoad, which
 * completes it or uploads directly. After an upload a texture that is not readable gives up its
 * record.
 */
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureUploadSizes.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/ImagePixelAccess.h"
#include "Runtime/Graphics/ImageSizeMath.h"
#include "Runtime/Graphics/MipMapGeneration.h"
#include "Runtime/Graphics/SharedTextureDataSteps.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureAsyncUpload.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Streaming/TextureStreamingManager.h"

// A macro rather than a function, so that __LINE__ names the place of the call.
#define WarningStringObject(instanceId, ...)                                                                 \
    LogStringWithMode(kLogModeWarning, __LINE__, (instanceId), __VA_ARGS__)

namespace
{
// Type-tree meta flags of the stored sizes and of the format, dimension and pixel fields.
constexpr uint32_t kSizeMetaFlags = 16u;
constexpr uint32_t kFormatMetaFlags = 1u;

// The floor of 1 gives a 0 x 0 texture one level, so code that clamps or compares mip counts need
// not deal with an empty chain.
int FullChain(int width, int height)
{
    return std::max(1, CalculateMipMapCount3D(width, height, 1));
}

// Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, while 96 & 95 is 64.
// Zero and negative sides answer false.
bool IsPowerOfTwoSide(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// 100 gives 128, 128 stays 128, and 0 or less gives 1. The second loop condition stops at 1 << 30,
// before the shift could overflow an int, so a larger value gets 1 << 30.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Uncompressed buffers carry one spare pixel behind the last image. InitTexture's size check and
// CreateSharedTextureData both add it, so the two must keep using this function to agree. Because
// of it a buffer is larger than image size times image count, and code that needs the exact pixel
// bytes must compute them.
uint64_t SparePixelBytes(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0
                                             : uint64_t(std::max(0, GetTextureFormatBytesPerPixel(format)));
}

// The size of one image: the sum of its levels for a chain, the top level alone for a count of 1
// or less.
uint64_t ImageBytesFor(int width, int height, TextureFormat format, int mipCount)
{
    return mipCount > 1 ? ComputeMipChainSize(width, height, format, mipCount)
                        : ComputeImageSize(width, height, format);
}

// The texture's format for a crunch flag: its crunched form.
TextureFormat CrunchedFormOf(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatDXT1:
            return kTexFormatDXT1Crunched;
        case kTexFormatDXT5:
            return kTexFormatDXT5Crunched;
        case kTexFormatETC_RGB:
            return kTexFormatETC_RGBCrunched;
        case kTexFormatETC2_RGBA:
            return kTexFormatETC2_RGBACrunched;
        // Formats without a crunched form, and formats that are crunched already, come back
        // unchanged, so applying this twice does no harm.
        default:
            return format;
    }
}

// Decodes one level into RGBA32 pixels (uncompressed formats are converted); false without a path.
bool DecodeLevelToRGBA32(const uint8_t* data, int width, int height, TextureFormat format, Image& out)
{
    // The output is allocated first; a null data pointer afterwards means the allocation failed,
    // and nothing is decoded.
    ImageReformat(out, width, height, kTexFormatRGBA32, true);
    if (out.data == nullptr)
        return false;
    if (IsValidImageFormat(format))
    {
        // ImageReference has no const form, hence the cast; the pixels are only the source of the
        // blit.
        const ImageReference src = ImageReferenceInit(width, height, GetTextureFormatRowBytes(width, format),
                                                      format, const_cast<uint8_t*>(data));
        BlitImage(src, out, kImageBlitNoScale);
        return true;
    }
    if (!IsBlockDecodableFormat(format))
        return false;
    return GetImagePixels32(data, width, height, format, 0, 0, width, height,
                            reinterpret_cast<ColorRGBA32*>(out.data));
}

// The next format of a format's fallback chain, from the format description table.
int DescribedFallbackFormat(int format)
{
    return GetGraphicsFormatDesc(format).fallbackFormat;
}
} // namespace

IMPLEMENT_OBJECT_CLASS(Texture2D, kTexture2DClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(Texture2D)

bool RegisterTextureClasses(const char* moduleName)
{
    // The texture classes hold no references to other objects (CubemapArray is not among them).
    const ObjectClassRegistrationExtras noReferences = NoReferencesRegistrationExtras();
    // The chain stops at the first class that fails to register, but the reloader and the fallback
    // function below are installed in either case.
    const bool registered = Texture::RegisterClass(moduleName, noReferences) &&
                            Texture2D::RegisterClass(moduleName, noReferences) &&
                            Cubemap::RegisterClass(moduleName, noReferences) &&
                            Texture3D::RegisterClass(moduleName, noReferences) &&
                            Texture2DArray::RegisterClass(moduleName, noReferences) &&
                            CubemapArray::RegisterClass(moduleName);
    InstallTextureReloader();
    // The capabilities walk the description table's fallback chains (a block format the device
    // cannot sample falls back to an uncompressed one, decoded when it is uploaded).
    SetGraphicsFormatFallback(&DescribedFallbackFormat);
    return registered;
}

// ---- Shared pixel records ----

SharedTextureData* CreateSharedTextureData(int width, int height, TextureFormat format, uint64_t imageSize,
                                           int imageCount, int mipCount, bool allocate, bool fill)
{
    // The checked helpers carry an overflow through to the size test below instead of wrapping to
    // a small number. A single 4 x 4 RGBA32 image needs 64 bytes plus 4 for the spare pixel, 68 in
    // all.
    const uint64_t total = CheckedSizeAdd(CheckedSizeMultiply(imageSize, uint64_t(std::max(0, imageCount))),
                                          SparePixelBytes(format));
    size_t bytes = 0;
    // Without allocate the size is not tested and the record is a header with an empty buffer.
    // Streamed textures use that until their pixels are read, and SharedTextureDataClone uses it
    // to size the buffer itself.
    if (allocate && !ImageAllocationSize(total, &bytes))
    {
        ErrorStringMsg("Texture data of %d x %d (format %d, %d images) is too large to allocate", width,
                       height, int(format), imageCount);
        return nullptr;
    }
    // The caller owns the new record's one reference and gives it back with
    // SharedTextureDataRelease.
    SharedTextureData* data = NEW_WITH_LABEL(SharedTextureData, kMemTexture)();
    data->width = width;
    data->height = height;
    data->format = format;
    data->completeImageSize = imageSize;
    data->imageCount = imageCount;
    data->mipCount = mipCount;
    data->imageData = dynamic_array<uint8_t>(kMemTexture);
    if (allocate)
    {
        if (!data->imageData.resize_uninitialized(bytes))
        {
            // Nobody else has seen the record yet, so it is deleted directly without going through
            // the reference count.
            DeleteWithLabel(data, kMemTexture);
            return nullptr;
        }
        // Pixels the caller never sets then have the same contents each time. Callers that
        // overwrite the whole buffer pass fill as false and save this pass.
        if (fill && bytes != 0)
            std::memset(data->imageData.data(), 0xCD, bytes);
    }
    return data;
}

// Relaxed order is enough: the caller already reaches the record through a live reference, so
// adding one publishes nothing. Null is ignored.
void SharedTextureDataRetain(SharedTextureData* data)
{
    if (data != nullptr)
        data->refCount.fetch_add(1, std::memory_order_relaxed);
}

// fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
// Acquire-release order makes the writes of the other holders visible before the record is
// deleted. Null is ignored.
void SharedTextureDataRelease(SharedTextureData* data)
{
    if (data != nullptr && data->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(data, kMemTexture);
}

// Gives an independent copy with its own reference, or null when memory runs out; the source keeps
// its references unchanged.
SharedTextureData* SharedTextureDataClone(const SharedTextureData& source)
{
    SharedTextureData* copy =
        CreateSharedTextureData(source.width, source.height, TextureFormat(source.format),
                                source.completeImageSize, source.imageCount, source.mipCount, false, false);
    if (copy == nullptr)
        return nullptr;
    // The size is taken from the source buffer and not computed again, so the spare pixel is
    // copied too and a header without pixels stays one.
    if (!copy->imageData.resize_uninitialized(source.imageData.size()))
    {
        SharedTextureDataRelease(copy);
        return nullptr;
    }
    if (!source.imageData.empty())
        std::memcpy(copy->imageData.data(), source.imageData.data(), source.imageData.size());
    return copy;
}

// Converts pixels stored in the other byte order, in place. The packed 16-bit formats swap bytes
// in pairs (12 34 becomes 34 12); ARGBFloat reverses each group of four.
void SwapTextureDataBytes(TextureFormat format, uint8_t* bytes, uint64_t size)
{
    if (bytes == nullptr)
        return;
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        // Comparing i + 1 with size, not i with size - 1, matters because size is unsigned: for 0
        // bytes the subtraction would wrap to a huge bound. An odd last byte is left alone.
        for (uint64_t i = 0; i + 1 < size; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        for (uint64_t i = 0; i + 3 < size; i += 4)
        {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
    }
}

// ---- Device size ----

bool DeviceSupportsNonPowerOfTwo(bool hasMips, TextureFormat format)
{
    // caps.npot works as a level here: 0 means power-of-two sizes only, 1 allows other sizes
    // without mips, 2 or more allows them with mips too.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npot == 0)
        return false;
    // At level 1 a device can still insist on powers of two for compressed formats, whether or not
    // there are mips.
    if (IsCompressedTextureFormat(format) && caps.npot <= 1 && caps.compressedTexturesNeedPowerOfTwo)
        return false;
    return hasMips ? caps.npot >= 2 : true;
}

// Rounds a side up to whole blocks, then to a power of two if the device needs that. A side of 10
// in a format with 4 x 4 blocks becomes 12, and 16 on a device without support for other sizes. A
// side that already fits comes back unchanged, which callers use to see that no conversion is
// needed.
int ComputeTextureDeviceSize(int size, bool hasMips, TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int edge = GetTextureFormatBlockEdge(format);
    int result = edge > 1 ? (size + edge - 1) / edge * edge : size;
    if (IsCompressedTextureFormat(format) && caps.npot <= 1 && caps.compressedTexturesNeedPowerOfTwo)
        result = NextPowerOfTwo(result);
    const bool supported = hasMips ? caps.npot >= 2 : caps.npot >= 1;
    return supported ? result : NextPowerOfTwo(result);
}

// ---- Texture2D ----

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The second ID is taken up front, before it is known whether the texture will need two device
    // textures, so that FillUploadRequest and UploadTexture can simply use it.
    m_UnscaledTexID = AcquireTextureID();
}

namespace
{
// Without a streaming manager this does nothing, so a texture may be destroyed after the manager
// is gone.
void RemoveFromMipStreaming(Texture2D& texture)
{
    if (TextureStreamingManager* streaming = GetTextureStreamingManagerPtr())
        streaming->RemoveTexture(texture);
}

void AddToMipStreaming(Texture2D& texture)
{
    if (TextureStreamingManager* streaming = GetTextureStreamingManagerPtr())
        streaming->AddTexture(texture);
}
} // namespace

Texture2D::~Texture2D()
{
    // Repeats the parts of MainThreadCleanup that do not need the device, for a texture that never
    // went through it. After a clean-up m_UnscaledTexID is kNoTextureID, which keeps the ID from
    // being given back twice.
    RemoveFromMipStreaming(*this);
    SharedTextureDataRelease(m_TexData);
    m_TexData = nullptr;
    if (m_UnscaledTexID != kNoTextureID)
    {
        UnregisterTextureID(m_UnscaledTexID);
        GiveBackTextureID(m_UnscaledTexID);
    }
}

void Texture2D::MainThreadCleanup()
{
    RemoveFromMipStreaming(*this);
    // Must come before the second ID is given back, because it deletes the device texture kept
    // under that ID. Forced, since an unforced unload leaves a texture marked m_NoLongerReadable
    // on the device.
    UnloadFromGfxDevice(true);
    if (m_UnscaledTexID != kNoTextureID)
    {
        // Out of the map first, then back to the pool; in the other order the ID could be handed
        // to another texture while the map still led to this one.
        UnregisterTextureID(m_UnscaledTexID);
        GiveBackTextureID(m_UnscaledTexID);
        m_UnscaledTexID = kNoTextureID;
    }
    Texture::MainThreadCleanup();
}

// Counts CPU memory only. A record shared by several textures is counted in full for each of them.
size_t Texture2D::GetRuntimeMemorySize() const
{
    return sizeof(*this) + (m_TexData != nullptr ? m_TexData->imageData.size() : 0);
}

TextureFormat Texture2D::GetTextureFormat() const
{
    // The record's format wins while there is one. A negative m_TextureFormat marks a texture that
    // never had pixels, for which ARGB32 is answered.
    if (m_TexData != nullptr)
        return TextureFormat(m_TexData->format);
    return m_TextureFormat < 0 ? kTexFormatARGB32 : TextureFormat(m_TextureFormat);
}

int Texture2D::GetScriptMipmapCount() const
{
    // Not the stored level count: a texture with more than one level answers the full chain of its
    // data size, so 256 x 256 with 3 stored levels gives 9.
    return HasMipMap() ? FullChain(m_Width, m_Height) : 1;
}

TextureID Texture2D::GetUnscaledTextureID() const
{
    // When one device texture serves both purposes, the main ID is the answer.
    return m_IsUnscaledUploaded ? m_UnscaledTexID : m_TexID;
}

void Texture2D::GetTexelSize(float& width, float& height) const
{
    // With a second, unscaled device texture the texel size follows the data size; otherwise the
    // stored value is used, which InitializeFields and UploadTexture keep up to date.
    if (m_IsUnscaledUploaded && m_Width > 0 && m_Height > 0)
    {
        width = 1.0f / float(m_Width);
        height = 1.0f / float(m_Height);
        return;
    }
    Texture::GetTexelSize(width, height);
}

bool Texture2D::SupportsNonPowerOfTwo() const
{
    // The format is raised to 0 because an empty texture holds -1, which is no valid format to
    // look up.
    return DeviceSupportsNonPowerOfTwo(HasMipMap(), TextureFormat(std::max(0, m_TextureFormat)));
}

bool Texture2D::CanReupload() const
{
    // Textures released for good and native textures have no pixels here to send again. For the
    // rest, CPU pixels or the readable flag are enough; a texture that dropped its pixels depends
    // on its file.
    if (m_NoLongerReadable || (m_CreationFlags & kTexCreateNativeTexture) != 0)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return CanReloadTextureFromFile(*this);
}

void Texture2D::ApplySettings()
{
    // This may change the stored filter mode, so it runs before the settings go to either device
    // texture.
    ForcePointFilterIfUnfilterable(m_TextureSettings, GetTextureFormat());
    const bool npot = !IsPowerOfTwoSide(m_Width) || !IsPowerOfTwoSide(m_Height);
    ApplySettingsFor(m_TexID, HasMipMap(), npot);
    if (m_IsUnscaledUploaded)
        ApplySettingsFor(m_UnscaledTexID, HasMipMap(), npot);
}

void Texture2D::ComputeDeviceSize()
{
    // The creation flag is used instead of HasMipMap() because InitializeFields calls this before
    // it sets m_MipCount, which still belongs to the previous contents.
    const bool hasMips = (m_CreationFlags & kTexCreateMipChain) != 0;
    const TextureFormat format = TextureFormat(std::max(0, m_TextureFormat));
    m_GLWidth = ComputeTextureDeviceSize(m_Width, hasMips, format);
    m_GLHeight = ComputeTextureDeviceSize(m_Height, hasMips, format);
}

// With unloadDevice false only the CPU pixels go and the device texture stays in use, as after an
// upload. The record itself lives on while another texture shares it.
void Texture2D::ReleaseData(bool unloadDevice)
{
    if (unloadDevice)
        UnloadFromGfxDevice(true);
    SharedTextureDataRelease(m_TexData);
    m_TexData = nullptr;
}

void Texture2D::InitializeFields(int width, int height, TextureFormat format, uint64_t imageSize,
                                 uint32_t flags, int imageCount, int mipCount, bool allocate, bool fill)
{
    // The old contents go before any field changes: UnloadFromGfxDevice reads m_CreationFlags to
    // tell whether a native texture has to be unregistered, and needs the old flags for that.
    ReleaseData((flags & kTexCreateKeepDeviceTexture) == 0);
    m_TextureDimension = kTexDim2D;
    m_CreationFlags = flags;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = imageSize;
    m_ImageCount = imageCount;
    // Needs the new flags, size and format set above; the mip check and the texel size below need
    // its result.
    ComputeDeviceSize();
    m_MipCount = 1;
    // A count outside the chain of the device size falls back to a single level without a message:
    // 8 x 8 has 4 levels, so asking for 6 gives 1.
    if (mipCount >= 1 && mipCount <= FullChain(m_GLWidth, m_GLHeight))
        m_MipCount = mipCount;
    // The pixels of a native texture live on the device, so m_TexData stays null. Other textures
    // get a record with the accepted mip count, not the requested one. A failed allocation also
    // leaves m_TexData null, which callers test.
    if ((flags & kTexCreateNativeTexture) == 0)
        m_TexData =
            CreateSharedTextureData(width, height, format, imageSize, imageCount, m_MipCount, allocate, fill);
    // The texel size refers to the device size; 1 is used for a zero side to avoid dividing by
    // zero.
    SetStoredTexelSize(m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f,
                       m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f);
    m_PowerOfTwo = IsPowerOfTwoSide(width) && IsPowerOfTwoSide(height);
}

// The argument checks come before the first change, so a call refused by them leaves the old
// contents in place. A failed allocation does not: InitializeFields has released the old pixels by
// then, and the result is false.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount,
                            int mipCount, void* nativeTexture, int nativeHint)
{
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    {
        ErrorStringObject(GetInstanceID(), "Texture has out of range width / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(GetInstanceID(), "Invalid texture format (%d) for Texture2D", int(format));
        return false;
    }
    // These formats are refused when the device lacks them; other formats are not checked against
    // the device here. The range test relies on the format values from RHalf to RGBAFloat being
    // consecutive.
    if ((format >= kTexFormatRHalf && format <= kTexFormatRGBAFloat) || format == kTexFormatYUV16 ||
        format == kTexFormatRGB9E5Float)
    {
        if (!GraphicsCapsIsFormatSupported(GetGraphicsCaps(), GetGraphicsFormat(format, false), 0, 0))
        {
            ErrorStringObject(GetInstanceID(), "TextureFormat %d is not supported on this platform",
                              int(format));
            return false;
        }
    }
    if (imageCount < 1)
        imageCount = 1;
    // -1 asks for the natural count, taken from the device size. A side of 100 that the device
    // raises to 128 gives 8 levels, not the 7 of the data size.
    if (mipCount == -1)
    {
        const bool chain = (flags & kTexCreateMipChain) != 0;
        mipCount = chain ? FullChain(ComputeTextureDeviceSize(width, true, format),
                                     ComputeTextureDeviceSize(height, true, format))
                         : 1;
    }
    // The packed size of crunched data does not follow from width, height and format, so imageSize
    // stays 0 for it and the size limit is not applied.
    uint64_t imageSize = 0;
    if (IsCrunchedTextureFormat(format) || (flags & kTexCreateCrunched) != 0)
        flags |= kTexCreateCrunched;
    else
    {
        imageSize = (flags & kTexCreateMipChain) != 0
                        ? ComputeMipChainSize(width, height, format, std::max(1, mipCount))
                        : ComputeImageSize(width, height, format);
        // The product is tested for overflow on its own before the spare pixel is added. Unlike
        // the checks above, this refusal writes no message.
        const uint64_t total = CheckedSizeMultiply(imageSize, uint64_t(imageCount));
        if (total == kImageSizeOverflow || CheckedSizeAdd(total, SparePixelBytes(format)) > kMaxImageBytes)
            return false;
    }
    if (nativeTexture != nullptr)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().RegisterNativeTexture(m_TexID, nativeTexture, nativeHint);
        flags |= kTexCreateNativeTexture;
    }
    // Done after the size computation, and before the record is made, so that the record carries
    // the crunched format.
    if ((flags & kTexCreateCrunched) != 0)
        format = CrunchedFormOf(format);
    // The texture is out of mip streaming while its size, format and levels change and goes back
    // in once they agree again.
    RemoveFromMipStreaming(*this);
    InitializeFields(width, height, format, imageSize, flags, imageCount, mipCount, true,
                     (flags & kTexCreateUninitialized) == 0);
    AddToMipStreaming(*this);
    // A native texture succeeds without a record; any other texture needs one.
    return (flags & kTexCreateNativeTexture) != 0 || m_TexData != nullptr;
}

// ---- Stored form ----

// The fields between the mip count and the image data, the same in the written and the read form.
template <class TransferFunction>
void Texture2D::TransferFlagsAndSettings(TransferFunction& transfer, int32_t& imageCount)
{
    // Names and order are the stored layout for both directions, so a change here alters what is
    // written and what can be read. The two flags take a byte each, and Align pads them before the
    // priority.
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_StreamingMipmaps, "m_StreamingMipmaps");
    transfer.Align();
    transfer.Transfer(m_StreamingMipmapsPriority, "m_StreamingMipmapsPriority");
    transfer.Align();
    // Passed in instead of using m_ImageCount: the writer supplies the record's count, and the
    // reader checks the value before it reaches the member.
    transfer.Transfer(imageCount, "m_ImageCount", kSizeMetaFlags);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kFormatMetaFlags);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Beyond what the base transfers there are no object references here, so a remapping pass can
    // stop.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else if constexpr (TransferFunction::IsReading())
        TransferReadData(transfer);
    else
    {
        transfer.SetVersion(2);
        // The header is taken from the record, not from the members. Without a record it says 0 x
        // 0 with no images and one level, which TransferReadData accepts as an empty texture if
        // there is no streamed data either.
        const SharedTextureData* data = m_TexData;
        int32_t width = data != nullptr ? data->width : 0;
        int32_t height = data != nullptr ? data->height : 0;
        int32_t completeImageSize = data != nullptr ? int32_t(data->completeImageSize) : 0;
        int32_t format = data != nullptr ? data->format : m_TextureFormat;
        int32_t mipCount = data != nullptr ? m_MipCount : 1;
        int32_t imageCount = data != nullptr ? data->imageCount : 0;
        transfer.Transfer(width, "m_Width", kSizeMetaFlags);
        transfer.Transfer(height, "m_Height", kSizeMetaFlags);
        transfer.Transfer(completeImageSize, "m_CompleteImageSize", kSizeMetaFlags);
        transfer.Transfer(format, "m_TextureFormat", kFormatMetaFlags);
        transfer.Transfer(mipCount, "m_MipCount", kSizeMetaFlags);
        TransferFlagsAndSettings(transfer, imageCount);
        // Streamed pixels stay in their resource file: the byte count is written as 0 and
        // m_StreamData tells where they lie.
        const bool streamed = m_StreamData.size != 0;
        const uint64_t bytes =
            data != nullptr && !streamed ? data->completeImageSize * uint64_t(data->imageCount) : 0;
        // Computed from the image size so that the spare pixel is left out: 64 of the 68 bytes of
        // a 4 x 4 RGBA32 texture. It is further limited to what the buffer holds and to 32 bits.
        uint32_t byteCount = uint32_t(std::min<uint64_t>(
            bytes, std::min<uint64_t>(data != nullptr ? data->imageData.size() : 0, UINT32_MAX)));
        transfer.TransferTypeless(&byteCount, "image data", kFormatMetaFlags);
        transfer.TransferTypelessData(
            byteCount, data != nullptr ? const_cast<uint8_t*>(data->imageData.data()) : nullptr);
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
}

// The kinds' routines (Cubemap's transfer starts with this one).
INSTANTIATE_TRANSFER(Texture2D)

template <class TransferFunction>
void Texture2D::TransferReadData(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Sizes, format and counts go into locals first, so unchecked values never reach the members
    // that other methods compute offsets from.
    int32_t width = 0, height = 0, completeImageSize = 0, format = -1, mipCount = 1, imageCount = 1;
    bool mipMapV1 = false;
    transfer.Transfer(width, "m_Width", kSizeMetaFlags);
    transfer.Transfer(height, "m_Height", kSizeMetaFlags);
    transfer.Transfer(completeImageSize, "m_CompleteImageSize", kSizeMetaFlags);
    transfer.Transfer(format, "m_TextureFormat", kFormatMetaFlags);
    // Version 1 stored only whether there are mips; the level count is worked out further down,
    // once size and format are known to be valid.
    const bool versionOne = transfer.IsOldVersion(1);
    if (versionOne)
        transfer.Transfer(mipMapV1, "m_MipMap");
    else
        transfer.Transfer(mipCount, "m_MipCount", kSizeMetaFlags);
    TransferFlagsAndSettings(transfer, imageCount);
    m_TextureSettings.CheckConsistency();

    // The header decides the buffer; nothing is allocated before it is known to be sound.
    const TextureFormat textureFormat = TextureFormat(format);
    const bool crunched = IsCrunchedTextureFormat(textureFormat);
    // Names the first field that fails, for the message. While it is set, the size computations
    // below are skipped, so they never run on values outside their range.
    const char* badField = nullptr;
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        badField = width < 0 || width > kMaxTextureSide ? "m_Width" : "m_Height";
    else if (!IsValidTextureFormat(textureFormat))
        badField = "m_TextureFormat";
    else if (imageCount != GetRequiredImageCount())
        badField = "m_ImageCount";
    else if (RequiresSquareImages() && width != height)
        badField = "m_Height";
    if (versionOne && badField == nullptr)
        mipCount = mipMapV1 ? FullChain(ComputeTextureDeviceSize(width, true, textureFormat),
                                        ComputeTextureDeviceSize(height, true, textureFormat))
                            : 1;
    // Counted from the data size, since the stored pixels can hold no more levels than that.
    const int dataChain = FullChain(width, height);
    if (badField == nullptr && !versionOne && (mipCount < 1 || mipCount > dataChain))
        badField = "m_MipCount";
    // The count derived for version 1 comes from the device size and can exceed the data's own
    // chain, for example 8 levels against 7 for a side of 100, so it is limited before the needed
    // bytes are computed.
    const int storedMips = std::min(mipCount, dataChain);
    const uint64_t needed =
        badField == nullptr ? ComputeMipChainSize(width, height, textureFormat, storedMips) : 0;
    // The stored size may be larger than the levels need, but not smaller. Crunched data is
    // packed, so only a negative size is refused for it.
    if (badField == nullptr && (completeImageSize < 0 || (!crunched && uint64_t(completeImageSize) < needed)))
        badField = "m_CompleteImageSize";
    // Both factors are widened to 64 bits first, as the product of two 32-bit values could
    // overflow.
    const uint64_t expected = badField == nullptr ? uint64_t(completeImageSize) * uint64_t(imageCount) : 0;

    uint32_t byteCount = 0;
    transfer.TransferTypeless(&byteCount, "image data", kFormatMetaFlags);
    // Pixels are taken only when the count matches the header exactly, which also guarantees that
    // they fit the buffer allocated below.
    const bool takeBytes = badField == nullptr && byteCount != 0 && byteCount == expected;
    if (badField == nullptr && byteCount != 0 && byteCount != expected)
        badField = "image data";
    if (takeBytes)
    {
        const uint32_t flags =
            (mipCount >= 2 ? kTexCreateMipChain : 0u) | (crunched ? kTexCreateCrunched : 0u);
        // Allocated but not filled, because the stored bytes overwrite it.
        InitializeFields(width, height, textureFormat, uint64_t(completeImageSize), flags, imageCount,
                         mipCount, true, false);
        if (m_TexData == nullptr)
            badField = "image data";
    }
    // Called even when the bytes are not wanted, because m_StreamData follows them in the stored
    // form.
    transfer.TransferTypelessData(byteCount,
                                  takeBytes && m_TexData != nullptr ? m_TexData->imageData.data() : nullptr);
    if (takeBytes && m_TexData != nullptr && transfer.ConvertEndianess())
        SwapTextureDataBytes(textureFormat, m_TexData->imageData.data(), byteCount);
    // Cleared first so that no location from earlier contents survives.
    m_StreamData = StreamingInfo();
    transfer.Transfer(m_StreamData, "m_StreamData");
    m_TextureDimension = kTexDim2D;

    // With no bytes in the object itself, the stream must supply exactly the expected amount. A 64
    // x 64 RGBA32 image with one level expects 16384 bytes; any other stream size, or no stream at
    // all, is an error.
    if (badField == nullptr && byteCount == 0)
    {
        if (m_StreamData.size != 0 && m_StreamData.size != expected)
            badField = "m_StreamData";
        else if (m_StreamData.size == 0 && expected != 0)
            badField = "image data";
        else
        {
            // Streamed (or empty): the header without pixels; they come from the resource file.
            const uint32_t flags =
                (mipCount >= 2 ? kTexCreateMipChain : 0u) | (crunched ? kTexCreateCrunched : 0u);
            // The record has an empty buffer. UploadTexture returns early on it and
            // HasDataToUpload answers false until CompletePreparedUpload brings the pixels.
            InitializeFields(width, height, textureFormat, uint64_t(completeImageSize), flags, imageCount,
                             mipCount, false, false);
        }
    }
    // A texture that never had pixels is written as 0 x 0 without data (and format -1): it reads back
    // as the same empty texture, without an error.
    const bool storedEmpty = width == 0 && height == 0 && completeImageSize == 0 && byteCount == 0 &&
                             m_StreamData.size == 0 &&
                             (imageCount == 0 || imageCount == GetRequiredImageCount());
    // The header written for a texture without a record can fail the checks above, for instance on
    // its format or image count, so this case is sorted out before an error is reported.
    if (badField != nullptr && storedEmpty)
    {
        ReleaseData(true);
        m_Width = m_Height = m_GLWidth = m_GLHeight = 0;
        m_TextureFormat = -1;
        m_CompleteImageSize = 0;
        m_ImageCount = 0;
        m_MipCount = 1;
        m_StreamData = StreamingInfo();
    }
    else if (badField != nullptr)
    {
        // Reported before the reset, because the message still uses m_StreamData.size. The texture
        // then ends in the same empty state as one stored empty, with no size or format left that
        // later code could trust wrongly.
        ErrorStringObject(
            GetInstanceID(),
            "Texture2D '%s': the stored %s does not match the texture's header (%d x %d, format %d, "
            "%d mips, %d images, image size %d, %u bytes of image data, %u streamed); the texture "
            "was loaded without data",
            GetName(), badField, width, height, format, mipCount, imageCount, completeImageSize, byteCount,
            m_StreamData.size);
        ReleaseData(true);
        m_Width = m_Height = m_GLWidth = m_GLHeight = 0;
        m_TextureFormat = -1;
        m_CompleteImageSize = 0;
        m_ImageCount = 0;
        m_MipCount = 1;
        m_StreamData = StreamingInfo();
    }
}

// ---- Pixels ----

const uint8_t* Texture2D::GetMipData(int image, int mip, uint64_t* size) const
{
    // Returns a pointer into the record, which still owns the bytes: it is good only until the
    // record is replaced or released. A level out of range gives null.
    if (m_TexData == nullptr || image < 0 || image >= m_TexData->imageCount || mip < 0 || mip >= m_MipCount)
        return nullptr;
    const TextureFormat format = TextureFormat(m_TexData->format);
    // Images lie one after another, each with its levels from largest to smallest. In a 4 x 4
    // RGBA32 texture with 3 levels an image takes 64 + 16 + 4 = 84 bytes, so level 1 of image 1
    // starts at 84 + 64 = 148.
    const uint64_t offset = CheckedSizeAdd(CheckedSizeMultiply(uint64_t(image), m_TexData->completeImageSize),
                                           ComputeMipChainSize(m_Width, m_Height, format, mip));
    const uint64_t bytes = ComputeMipLevelSize(m_Width, m_Height, format, mip);
    // The subtraction form cannot wrap as offset + bytes could. A header without pixels also ends
    // here, with null.
    if (offset > m_TexData->imageData.size() || bytes > m_TexData->imageData.size() - offset)
        return nullptr;
    if (size != nullptr)
        *size = bytes;
    return m_TexData->imageData.data() + offset;
}

bool SharedTextureDataMakeUnique(SharedTextureData*& data)
{
    // A count of 1 means nobody else can see the pixels, so they may be changed in place. Null
    // needs no copy either.
    if (data == nullptr || data->refCount.load(std::memory_order_acquire) == 1)
        return true;
    SharedTextureData* copy = SharedTextureDataClone(*data);
    if (copy == nullptr)
        return false;
    // The shared record is let go only after the copy exists; when copying fails, data still
    // points to the shared one.
    SharedTextureDataRelease(data);
    data = copy;
    return true;
}

void Texture2D::MakeUnique()
{
    SharedTextureDataMakeUnique(m_TexData);
}

bool Texture2D::SetSharedTextureData(SharedTextureData* data)
{
    if (data == m_TexData)
        return true;
    // Only a record of the same layout may replace the current one, because the texture's own
    // size, format and mip fields are not updated here. The check does not apply when either side
    // is null; passing null drops the pixels.
    if (m_TexData != nullptr && data != nullptr &&
        (m_TexData->width != data->width || m_TexData->height != data->height ||
         m_TexData->format != data->format || m_TexData->completeImageSize != data->completeImageSize ||
         m_TexData->imageCount != data->imageCount || m_TexData->mipCount != data->mipCount ||
         m_TexData->imageData.size() != data->imageData.size()))
        return false;
    // The texture takes a reference of its own, and the caller keeps the one it had.
    SharedTextureDataRetain(data);
    SharedTextureDataRelease(m_TexData);
    m_TexData = data;
    return true;
}

bool Texture2D::ExtractImage(ImageReference& destination, int image, int mip) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject(GetInstanceID(), "Texture is not accessible.");
        return false;
    }
    const uint8_t* data = GetMipData(image, mip);
    if (data == nullptr || destination.data == nullptr)
        return false;
    const TextureFormat format = TextureFormat(m_TexData->format);
    const int width = MipSize(m_Width, mip);
    const int height = MipSize(m_Height, mip);
    const ImageBlitMode mode =
        width == destination.width && height == destination.height ? kImageBlitNoScale : kImageBlitBilinear;
    // Formats the blitter can read are copied straight from the record; the others are first
    // decoded to RGBA32 below, and the blit then converts and scales that.
    if (IsValidImageFormat(format))
    {
        const ImageReference src = ImageReferenceInit(width, height, GetTextureFormatRowBytes(width, format),
                                                      format, const_cast<uint8_t*>(data));
        BlitImage(src, destination, mode);
        return true;
    }
    Image decoded;
    if (!DecodeLevelToRGBA32(data, width, height, format, decoded))
    {
        ErrorStringObject(GetInstanceID(), "Texture '%s': pixels of format %d cannot be decoded", GetName(),
                          int(format));
        return false;
    }
    BlitImage(decoded, destination, mode);
    return true;
}

void Texture2D::RebuildMipMaps()
{
    if ((m_CreationFlags & kTexCreateMipChain) == 0 && !HasMipMap())
        return;
    if (m_TexData == nullptr)
        return;
    const TextureFormat format = TextureFormat(m_TexData->format);
    // The lower levels are averaged from pixels, which block data does not offer directly, so a
    // compressed texture keeps the levels it has.
    if (IsCompressedTextureFormat(format))
    {
        WarningStringObject(GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    // The levels are written into the buffer, so it must not be shared with another texture at
    // this point.
    MakeUnique();
    const uint64_t chain = ComputeMipChainSize(m_Width, m_Height, format, m_MipCount);
    for (int image = 0; image < m_TexData->imageCount; ++image)
    {
        const uint64_t offset = uint64_t(image) * m_TexData->completeImageSize;
        // The levels are built in place behind the top one, so an image whose whole chain does not
        // fit in the buffer ends the work.
        if (offset > m_TexData->imageData.size() || chain > m_TexData->imageData.size() - offset)
            return;
        CreateMipMaps(m_TexData->imageData.data() + offset, m_Width, m_Height, 1, format);
    }
}

// ---- Upload ----

uint64_t DeviceSetImageSize(TextureFormat format, int mipCount, int deviceWidth, int deviceHeight,
                            bool padded, TextureFormat& setFormat, int& setMips)
{
    const bool block = IsCompressedTextureFormat(format);
    // Blocks cannot be scaled, so a scaled set is decoded to RGBA32; padding copies whole blocks
    // and keeps the format. A 10 x 10 DXT1 level raised to 12 x 12 takes 576 bytes scaled, but 72
    // padded.
    setFormat = block && !padded ? kTexFormatRGBA32 : format;
    // A device size smaller than the data has a shorter chain, and the surplus levels are left
    // out.
    setMips = std::min(mipCount, FullChain(deviceWidth, deviceHeight));
    // Crunched data is unpacked at upload, not here; a format without a size has no pixels to place.
    if (IsCrunchedTextureFormat(format))
        return 0;
    return ImageBytesFor(deviceWidth, deviceHeight, setFormat, setMips);
}

namespace
{
// One image and mip level of a device set (deviceWidth x deviceHeight in `target`, imageSize bytes
// per image) filled from the source level closest in size: padded, the level at the top left with
// its edges extended (block formats by whole blocks, zero padding); else scaled bilinearly. False
// when the source holds too few bytes for that level; a level that cannot be decoded is left zero.
bool CopyTextureDataImageMip(const TextureImageSource& source, uint8_t* destination, int deviceWidth,
                             int deviceHeight, TextureFormat target, uint64_t imageSize, int image, int mip,
                             bool padded)
{
    const TextureFormat format = source.format;
    const bool block = IsCompressedTextureFormat(format);
    const int dw = MipSize(deviceWidth, mip), dh = MipSize(deviceHeight, mip);
    // The source level closest in size to the destination level (a set smaller than the data
    // starts further down its chain).
    const int level =
        std::min(MipLevelsBetween(source.width, source.height, dw, dh), std::max(0, source.mipCount - 1));
    const int sw = MipSize(source.width, level), sh = MipSize(source.height, level);
    const uint64_t srcOffset =
        uint64_t(image) * source.imageSize + ComputeMipChainSize(source.width, source.height, format, level);
    const uint64_t srcBytes = ComputeImageSize(sw, sh, format);
    // Tested by subtraction, so that a large offset cannot wrap past the check.
    if (srcOffset > source.size || srcBytes > source.size - srcOffset)
        return false;
    const uint8_t* src = source.data + srcOffset;
    uint8_t* dst = destination + uint64_t(image) * imageSize +
                   ComputeMipChainSize(deviceWidth, deviceHeight, target, mip);
    if (block && padded)
    {
        CopyBlockImagePadded(format, src, sw, sh, dst, dw, dh, true);
        return true;
    }
    const ImageReference dstRef =
        ImageReferenceInit(dw, dh, GetTextureFormatRowBytes(dw, target), target, dst);
    // Declared outside the branch because srcRef may refer to its pixels until the blit below is
    // done.
    Image decoded;
    ImageReference srcRef;
    if (block)
    {
        // Answers true on purpose: the level stays zero, and FillDeviceSet goes on with the next
        // one.
        if (!DecodeLevelToRGBA32(src, sw, sh, format, decoded))
            return true;
        srcRef = decoded;
    }
    else
        srcRef = ImageReferenceInit(sw, sh, GetTextureFormatRowBytes(sw, format), format,
                                    const_cast<uint8_t*>(src));
    if (padded)
    {
        // The source fills the top left corner. Repeating its last column and row outwards keeps
        // filtering at the border from mixing in blank pixels.
        BlitImageAt(dstRef, 0, 0, srcRef);
        ExtendImageEdges(dstRef, sw, sh);
    }
    else
        BlitImage(srcRef, dstRef, kImageBlitBilinear);
    return true;
}
} // namespace

// The destination must hold the size that DeviceSetImageSize gives for the same arguments, times
// the image count. False means there was no set to make; true does not promise that every level
// was filled.
bool FillDeviceSet(const TextureImageSource& source, int mipCount, int deviceWidth, int deviceHeight,
                   bool padded, uint8_t* destination)
{
    TextureFormat target;
    int mips = 0;
    const uint64_t imageSize =
        DeviceSetImageSize(source.format, mipCount, deviceWidth, deviceHeight, padded, target, mips);
    if (imageSize == 0 || destination == nullptr)
        return false;
    // Levels that are skipped or cannot be decoded therefore read as zero, not as stale memory.
    std::memset(destination, 0, size_t(imageSize * uint64_t(source.imageCount)));
    // The break leaves only the inner loop: an image with too few bytes loses its remaining
    // levels, and the next image is still tried.
    for (int image = 0; image < source.imageCount; ++image)
        for (int mip = 0; mip < mips; ++mip)
            if (!CopyTextureDataImageMip(source, destination, deviceWidth, deviceHeight, target, imageSize,
                                         image, mip, padded))
                break;
    return true;
}

namespace
{
// A set at device size made from the data: scaled (bilinear, in the format or RGBA32 for block
// formats) or padded (the image at the top left, edges extended; block formats by whole blocks).
SharedTextureData* BuildDeviceSet(const SharedTextureData& data, int mipCount, int deviceWidth,
                                  int deviceHeight, bool padded)
{
    TextureFormat target;
    int mips = 0;
    const uint64_t imageSize = DeviceSetImageSize(TextureFormat(data.format), mipCount, deviceWidth,
                                                  deviceHeight, padded, target, mips);
    // Null, here or after a failed allocation, is no error for UploadTexture, which then sends the
    // data at its own size. Otherwise the caller owns the set and must release it.
    if (imageSize == 0)
        return nullptr;
    SharedTextureData* set = CreateSharedTextureData(deviceWidth, deviceHeight, target, imageSize,
                                                     data.imageCount, mips, true, false);
    if (set == nullptr)
        return nullptr;
    const TextureImageSource source{data.imageData.data(),
                                    data.imageData.size(),
                                    data.width,
                                    data.height,
                                    data.mipCount,
                                    data.imageCount,
                                    TextureFormat(data.format),
                                    data.completeImageSize};
    FillDeviceSet(source, mipCount, deviceWidth, deviceHeight, padded, set->imageData.data());
    return set;
}
} // namespace

uint32_t Texture2D::ComputeUploadFlags() const
{
    uint32_t flags = m_IsReadable ? (kUploadTextureDontUseSubImage | kUploadTextureReadable)
                                  : kUploadTextureDontUseSubImage;
    if ((m_CreationFlags & kTexCreateOSDrawingCompatible) != 0)
        flags |= kUploadTextureOSDrawingCompatible;
    if ((m_CreationFlags & kTexCreateCrunched) != 0)
        flags |= kUploadTextureCrunched;
    return flags;
}

bool Texture2D::UploadSet(TextureID id, const SharedTextureData& set, bool padded, bool& hasMips)
{
    const uint32_t flags = ComputeUploadFlags();
    Texture2DUploadData upload;
    upload.textureID = id;
    upload.data = set.imageData.data();
    // The size of one image, limited to the bytes the buffer really has.
    upload.dataSize = std::min<uint64_t>(set.completeImageSize, set.imageData.size());
    upload.width = set.width;
    upload.height = set.height;
    upload.mipCount = set.mipCount;
    upload.format = TextureFormat(set.format);
    upload.forcedFallbackFormat = m_ForcedFallbackFormat;
    upload.uploadFlags = flags;
    upload.usageMode = m_LightmapFormat;
    upload.colorSpace = GetActiveColorSpace();
    upload.masterTextureLimit = GetMasterTextureLimit();
    upload.device = &GetGfxDevice();
    upload.padded = padded;
    upload.downscaleFallback = m_DownscaleFallback;
    // Taken from the set and not from the texture, as a set at device size can have fewer levels.
    hasMips = set.mipCount > 1;
    return UploadTexture2DData(upload);
}

void Texture2D::UploadTexture(int)
{
    // A native texture gets only a warning, because having no CPU pixels is its normal state.
    if (m_TexData == nullptr)
    {
        if ((m_CreationFlags & kTexCreateNativeTexture) != 0)
            WarningStringObject(
                GetInstanceID(),
                "You are trying to upload data for texture created with external texture pointer");
        else
            ErrorStringObject(GetInstanceID(), "No texture data available to upload");
        return;
    }
    // Without a device the pixels are kept, and HasDataAwaitingUpload reports them so that they
    // can be sent once there is one.
    if (m_Width == 0 || m_Height == 0 || !IsGfxDeviceCreated())
        return;
    if (m_TexData->imageData.empty())
        return;
    const TextureFormat format = TextureFormat(m_TexData->format);
    const int edge = GetTextureFormatBlockEdge(format);
    // Conversion is needed when a side is not a whole number of blocks, or when the size is no
    // power of two and the device cannot take that. DXT1 at 10 x 10 is converted because 10 % 4 is
    // 2.
    const bool convert =
        m_Width % edge != 0 || m_Height % edge != 0 || (!m_PowerOfTwo && !SupportsNonPowerOfTwo());
    const bool paddedMode = m_LightmapFormat == kTexUsageNormalPadded;
    SharedTextureData* scaled = nullptr;
    SharedTextureData* padded = nullptr;
    if (convert && (m_GLWidth != m_Width || m_GLHeight != m_Height))
    {
        // The padded set keeps the pixels unscaled. In padded mode it is the only set; otherwise
        // it goes to the second device texture and the scaled set to the main one.
        padded = BuildDeviceSet(*m_TexData, m_MipCount, m_GLWidth, m_GLHeight, true);
        if (!paddedMode)
            scaled = BuildDeviceSet(*m_TexData, m_MipCount, m_GLWidth, m_GLHeight, false);
    }
    else
        SetStoredTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
    // If a set could not be built, the original pixels are sent instead.
    const SharedTextureData* first =
        paddedMode ? (padded != nullptr ? padded : m_TexData) : (scaled != nullptr ? scaled : m_TexData);
    if (paddedMode && padded != nullptr)
        SetStoredTexelSize(1.0f / float(padded->width), 1.0f / float(padded->height));

    bool hasMips = false;
    UploadSet(m_TexID, *first, paddedMode && first != m_TexData, hasMips);
    RegisterTextureID(m_TexID);
    // Judged by the set that was sent, since a scaled set can have power-of-two sides where the
    // data does not.
    ApplySettingsFor(m_TexID, hasMips, !IsPowerOfTwoSide(first->width) || !IsPowerOfTwoSide(first->height));
    m_IsUploaded = true;

    const bool sameSize = m_GLWidth == m_Width && m_GLHeight == m_Height;
    if (!sameSize && !paddedMode && padded != nullptr)
    {
        // From here on GetUnscaledTextureID and GetTexelSize answer for the second texture, and
        // UnloadFromGfxDevice knows that it must delete it.
        m_IsUnscaledUploaded = true;
        UploadSet(m_UnscaledTexID, *padded, false, hasMips);
        RegisterTextureID(m_UnscaledTexID);
        ApplySettingsFor(m_UnscaledTexID, hasMips,
                         !IsPowerOfTwoSide(padded->width) || !IsPowerOfTwoSide(padded->height));
    }
    // The temporary sets are given back here, and first may point to one of them, so it must not
    // be used below. Releasing null is allowed.
    SharedTextureDataRelease(scaled);
    SharedTextureDataRelease(padded);
    GetGfxDevice().SetTextureName(m_TexID, GetName());
    // Drops the CPU pixels but not the device texture. Sending the texture again then needs its
    // file, through ReloadDroppedTextureData.
    if (!m_IsReadable)
        ReleaseData(false);
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    // The pixels of such a texture cannot be sent again, so only a forced unload may take it off
    // the device.
    if (m_NoLongerReadable && !force)
        return;
    // With no device there is nothing to delete, but the flags must still be cleared so that a
    // later device is not asked to delete textures it never had.
    if (!IsGfxDeviceCreated())
    {
        m_IsUploaded = m_IsUnscaledUploaded = false;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if ((m_CreationFlags & kTexCreateNativeTexture) != 0)
        device.UnregisterNativeTexture(m_TexID);
    if (m_IsUploaded)
        device.DeleteTexture(m_TexID);
    if (m_IsUnscaledUploaded)
        device.DeleteTexture(m_UnscaledTexID);
    m_IsUploaded = m_IsUnscaledUploaded = false;
}

void Texture2D::UploadToGfxDevice()
{
    if (m_NoLongerReadable)
        return;
    // True means the reload has already uploaded the texture through its own awake, so a second
    // upload is left out.
    if (ReloadDroppedTextureData(*this, m_TexData != nullptr, m_IsReadable))
        return;
    UploadTexture(0);
}

bool Texture2D::HasDataToUpload() const
{
    // A native texture's pixels live on the device already; a released one is never sent again.
    if (m_NoLongerReadable || (m_CreationFlags & kTexCreateNativeTexture) != 0)
        return false;
    // A streamed texture's header has a record with an empty buffer, which does not count as data.
    if (m_TexData != nullptr)
        return !m_TexData->imageData.empty();
    // Pixels dropped after the upload come back from the file (a readable texture never drops them).
    return !m_IsReadable && CanReloadTextureFromFile(*this);
}

bool Texture2D::HasDataAwaitingUpload() const
{
    // The record is tested as well because HasDataToUpload also answers true for pixels that are
    // only in the file.
    return !m_IsUploaded && m_TexData != nullptr && HasDataToUpload();
}

void Texture2D::ApplyWithMips()
{
    // The levels must be built first: for a texture that is not readable, the upload ends by
    // dropping the pixels they are made from.
    RebuildMipMaps();
    UploadTexture(0);
}

void Texture2D::ApplyWithoutMips()
{
    // Levels below the top one are sent as they stand, even if the top level has changed.
    UploadTexture(0);
}

// ---- Loading ----

void Texture2D::FillUploadRequest(TextureUploadRequest& request) const
{
    ResolveStreamingPath(m_StreamData.path, request.path);
    request.offset = m_StreamData.offset;
    request.width = m_Width;
    request.height = m_Height;
    request.imageCount = m_ImageCount;
    request.mipCount = m_MipCount;
    request.format = m_TextureFormat;
    const TextureFormat format = TextureFormat(std::max(0, m_TextureFormat));
    const bool crunched = (m_CreationFlags & kTexCreateCrunched) != 0;
    // Leaving out top levels moves the offset past them and halves the size. One level of a 256 x
    // 256 RGBA32 texture moves it by 262144 bytes and leaves 128 x 128. Crunched data is read
    // whole, as its levels cannot be found by computing sizes.
    if (request.skipLevels > 0 && !crunched)
    {
        int chosen = 0;
        SkipMipLevelsForUpload(std::min(request.skipLevels, m_MipCount), format, m_MipCount, request.offset,
                               request.width, request.height, chosen, false);
        // The number really skipped is subtracted, which need not be the number asked for.
        request.mipCount -= chosen;
    }
    // Crunched data uses the whole streamed range; otherwise only the levels that remain of one
    // image are counted.
    request.dataSize =
        crunched ? m_StreamData.size : ImageBytesFor(request.width, request.height, format, request.mipCount);
    request.deviceWidth = m_GLWidth;
    request.deviceHeight = m_GLHeight;
    request.mustScale = m_GLWidth != m_Width || m_GLHeight != m_Height;
    // In padded mode there is one device texture, so no second ID is requested.
    // AwakeFromLoadThreaded sets m_IsUnscaledUploaded by the same condition, and the two must stay
    // alike.
    if (request.mustScale && m_LightmapFormat != kTexUsageNormalPadded)
        request.unscaledTextureID = m_UnscaledTexID;
}

bool Texture2D::CompletePreparedUpload()
{
    // A texture that was loaded empty has format -1 and stays out of mip streaming.
    if (m_TextureFormat >= 0)
        AddToMipStreaming(*this);
    // False tells AwakeFromLoad that the pixels, if any, came with the object and still need an
    // upload. The paths below answer true, failures included, because the streamed data has then
    // been dealt with.
    if (m_StreamData.path.empty())
        return false;
    if (GetUploadCommand() != nullptr)
    {
        // The ID map belongs to the main thread, so the registration waits until here, although
        // the upload was started on the loading thread.
        if (m_IsUnscaledUploaded)
            RegisterTextureID(m_UnscaledTexID);
        Texture::CompletePreparedUpload();
        // The pixels went from the ring to the device; the texture keeps none.
        ReleaseData(false);
        return true;
    }
    // No asynchronous upload was issued: read the range from the resource file now.
    core::string resolved;
    dynamic_array<uint8_t> bytes(kMemTexture);
    const uint64_t expected = m_CompleteImageSize * uint64_t(std::max(0, m_ImageCount));
    // The stream must have exactly the size of the record made below, since its bytes are copied
    // in without another check.
    if (!ResolveStreamingPath(m_StreamData.path, resolved) || m_StreamData.size != expected ||
        !ReadStreamedResource(resolved, m_StreamData.offset, m_StreamData.size, bytes))
    {
        ErrorStringObject(GetInstanceID(), "async texture load: failed to load %s from %s", GetName(),
                          m_StreamData.path.c_str());
        return true;
    }
    const TextureFormat format = TextureFormat(std::max(0, m_TextureFormat));
    SharedTextureData* data = CreateSharedTextureData(m_Width, m_Height, format, m_CompleteImageSize,
                                                      m_ImageCount, m_MipCount, true, false);
    if (data == nullptr)
        return true;
    std::memcpy(data->imageData.data(), bytes.data(), bytes.size());
    // Replaces the record without pixels that TransferReadData made from the header.
    SharedTextureDataRelease(m_TexData);
    m_TexData = data;
    UploadTexture(0);
    return true;
}

void Texture2D::AwakeFromLoadThreaded()
{
    Texture::AwakeFromLoadThreaded();
    // Pixels stored in the object itself and empty textures have nothing to stream; AwakeFromLoad
    // handles them.
    if (m_StreamData.path.empty() || m_Width == 0 || m_TextureFormat < 0)
        return;
    // A streamed-mip texture starts at the level streaming gives new textures.
    const int skipLevels =
        m_StreamingMipmaps ? std::min(GetTextureStreamingLoadLevelForNewTextures(), m_MipCount) : 0;
    // When no upload could be started the flags stay as they are, and CompletePreparedUpload reads
    // the file on the main thread.
    if (StartPreparedUpload(*this, skipLevels))
    {
        // Set as soon as the upload is issued, so that UnloadFromGfxDevice deletes the device
        // textures even if the texture is unloaded early.
        m_IsUploaded = true;
        m_IsUnscaledUploaded =
            (m_GLWidth != m_Width || m_GLHeight != m_Height) && m_LightmapFormat != kTexUsageNormalPadded;
    }
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    // The record is tested because UploadTexture reports an error without one, and a texture
    // loaded empty has none.
    if (!CompletePreparedUpload() && m_TexData != nullptr)
        UploadTexture(0);
}
