/*
 * Streams texture data from a file to the device through the async upload manager.
 * UploadTextureAsync fills a pooled description and queues it with two callbacks. The read
 * callback locates the data in the manager's buffer and may start one job that converts,
 * decrunches or drops cube levels, and the upload callback then sends the result to the device and
 * returns the description. The jobs rewrite the description in place, so the upload sees only the
 * final sizes, format and pointers. The space those jobs write to is reserved before queueing, so
 * the size computation and the pointer layout in the read callback must stay in step.
 */
#include "Runtime/Graphics/TextureAsyncUpload.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureUploadSizes.h"
#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// ---- Description pool ----

struct DescPool
{
    // The descriptions are allocated up front, so usual uploads take one from the list without an
    // allocation.
    DescPool()
    {
        for (int i = 0; i < kAsyncTextureDescPoolSize; ++i)
            free.push_back(NEW_WITH_LABEL(AsyncTextureUploadDesc, kMemTexture)());
    }
    ~DescPool()
    {
        for (AsyncTextureUploadDesc* desc : free)
            DeleteWithLabel(desc, kMemTexture);
    }
    Mutex mutex;
    dynamic_array<AsyncTextureUploadDesc*> free{kMemTexture};
    int inUse = 0;
};
RuntimeStatic<DescPool> s_DescPool(kMemTexture, "Graphics", "AsyncTextureUploadDescs");

// Counts the description as in use, then reuses a free one or allocates another when the list is
// empty. Extra ones join the list when they are given back, so the pool grows to the peak number
// of simultaneous uploads and does not shrink while it lives. A reused description is reset, so no
// flag, job choice or pointer of its last upload survives.
AsyncTextureUploadDesc* TakeDesc()
{
    DescPool& pool = *s_DescPool;
    Mutex::AutoLock lock(pool.mutex);
    ++pool.inUse;
    if (pool.free.empty())
        return NEW_WITH_LABEL(AsyncTextureUploadDesc, kMemTexture)();
    AsyncTextureUploadDesc* desc = pool.free.back();
    pool.free.pop_back();
    *desc = AsyncTextureUploadDesc();
    return desc;
}

// Must be called once for each TakeDesc, and the description must not be touched afterwards, as
// another upload may take it at once. Only the decrunched buffer is owned and freed here; the
// other data pointers lead into the upload manager's buffer.
void GiveDesc(AsyncTextureUploadDesc* desc)
{
    if (desc->decoded != nullptr)
        FREE_WITH_LABEL(kMemTexture, desc->decoded);
    desc->decoded = nullptr;
    DescPool& pool = *s_DescPool;
    Mutex::AutoLock lock(pool.mutex);
    --pool.inUse;
    pool.free.push_back(desc);
}

uint64_t SetPadding(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : kAsyncTextureSetPadding;
}

// The cube's levels left out under the device's skip rule.
int CubeLevelsToSkip(const AsyncTextureUploadDesc& desc)
{
    if (desc.dropMips <= 0 || desc.mipCount <= 1)
        return 0;
    return ChooseUploadMipLevel(desc.dropMips, desc.mipCount, desc.width, desc.height, false);
}

// Bytes one face still needs after its top levels are left out. The reservation in
// ComputeAsyncTextureUploadSizes and the copy in DropCubeMips both use it.
uint64_t RemainingCubeChain(const AsyncTextureUploadDesc& desc, int skip)
{
    return ComputeMipChainSize(MipSize(desc.width, skip), MipSize(desc.height, skip), desc.format,
                               desc.mipCount - skip);
}

// ---- Jobs (worker threads, or the device thread when there are no workers) ----

void ConvertJob(void* userData)
{
    // The padded set is made for every conversion, the scaled one only when the usage mode is not
    // kTexUsageNormalPadded. Both are written to the extra space that the read callback divided
    // up, so the two writes do not overlap.
    AsyncTextureUploadDesc& desc = *static_cast<AsyncTextureUploadDesc*>(userData);
    const TextureImageSource source{desc.data,     desc.dataSize,   desc.width,  desc.height,
                                    desc.mipCount, desc.imageCount, desc.format, desc.imageSize};
    const int deviceWidth = desc.request.deviceWidth, deviceHeight = desc.request.deviceHeight;
    if (desc.usageMode != kTexUsageNormalPadded)
        FillDeviceSet(source, desc.mipCount, deviceWidth, deviceHeight, false, desc.scaledSet);
    FillDeviceSet(source, desc.mipCount, deviceWidth, deviceHeight, true, desc.paddedSet);
}

// Packs the kept levels of the six faces tightly into extra and points the description at them.
// Nothing is changed when no level is to be left out or there is no extra space, and the cubemap
// is then uploaded whole.
void DropCubeMips(AsyncTextureUploadDesc& desc, uint8_t* extra)
{
    const int skip = CubeLevelsToSkip(desc);
    if (skip <= 0 || extra == nullptr)
        return;
    const uint64_t remaining = RemainingCubeChain(desc, skip);
    // The levels to leave out come first in each face, so their total size is the distance from
    // the start of a face to its first kept level.
    const uint64_t start = ComputeMipChainSize(desc.width, desc.height, desc.format, skip);
    // All faces are checked before the first copy, so the description never ends up half changed.
    // Comparing remaining with dataSize - from, after from is known to be no larger, avoids an
    // unsigned wrap that from + remaining could cause.
    for (int face = 0; face < kCubemapFaceCount; ++face)
    {
        const uint64_t from = uint64_t(face) * desc.imageSize + start;
        if (from > desc.dataSize || remaining > desc.dataSize - from)
            return; // the data is shorter than its header says: upload it as it is
    }
    for (int face = 0; face < kCubemapFaceCount; ++face)
        std::memcpy(extra + uint64_t(face) * remaining, desc.data + uint64_t(face) * desc.imageSize + start,
                    size_t(remaining));
    // Only now may the decrunched buffer go, since desc.data pointed into it during the copy.
    if (desc.decoded != nullptr)
        FREE_WITH_LABEL(kMemTexture, desc.decoded);
    desc.decoded = nullptr;
    desc.data = extra;
    desc.imageSize = remaining;
    desc.dataSize = remaining * kCubemapFaceCount;
    // The sizes change last because start and remaining were derived from the old ones. Leaving
    // out 2 levels of a 256-pixel cube with 9 levels gives 64 pixels and 7 levels.
    desc.width = MipSize(desc.width, skip);
    desc.height = MipSize(desc.height, skip);
    desc.mipCount -= skip;
}

void DropCubeMipsJob(void* userData)
{
    AsyncTextureUploadDesc& desc = *static_cast<AsyncTextureUploadDesc*>(userData);
    DropCubeMips(desc, desc.extra);
}

// The top levels a two-dimensional texture's decrunching leaves out: the master texture limit under
// the device's skip rule (one fewer where a second texture takes the unscaled data).
int TwoDimensionalLevelsToSkip(const AsyncTextureUploadDesc& desc)
{
    if (desc.dimension != kTexDim2D || desc.masterTextureLimit <= 0 || desc.mipCount <= 1)
        return 0;
    const bool keepOneMore =
        (desc.flags & kAsyncTextureConvert) != 0 && (desc.flags & kAsyncTextureHasSecondTexture) != 0;
    return std::max(0, ChooseUploadMipLevel(desc.masterTextureLimit, desc.mipCount, desc.width, desc.height,
                                            keepOneMore));
}

// Crunched data of any kind is unpacked here, on a worker, never by the upload on the device thread:
// a two-dimensional texture from its first kept level on (the upload then skips nothing more), the
// others whole, a cubemap then leaving out its top levels.
void DecrunchJob(void* userData)
{
    AsyncTextureUploadDesc& desc = *static_cast<AsyncTextureUploadDesc*>(userData);
    const int faces = desc.dimension == kTexDim2D ? 1 : desc.imageCount;
    const int skip = desc.decrunchSkip;
    // Both go in describing the crunched bytes and come back describing the decoded ones.
    uint64_t size = desc.dataSize;
    TextureFormat format = desc.format;
    void* decoded = CrunchUnpack(desc.data, size, format, desc.mipCount, desc.width, desc.height, faces,
                                 kMemTexture, skip);
    // On failure the description keeps its crunched format and data. UploadByDimension refuses a
    // cubemap in that state.
    if (decoded == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        return;
    }
    desc.decoded = decoded;
    desc.data = static_cast<const uint8_t*>(decoded);
    desc.dataSize = size;
    desc.format = format;
    desc.imageSize = size / uint64_t(std::max(1, faces));
    // The bytes are plain now, so the device upload must not be told that they are crunched.
    desc.uploadFlags &= ~kUploadTextureCrunched;
    // The decoded data starts at the first kept level, so the description has to start there too:
    // 1024x512 with 11 levels and a skip of 1 becomes 512x256 with 10. Clearing the texture limit
    // keeps Upload2D from leaving out the same levels a second time.
    if (skip > 0)
    {
        desc.width = MipSize(desc.width, skip);
        desc.height = MipSize(desc.height, skip);
        desc.mipCount = std::max(1, desc.mipCount - skip);
        desc.masterTextureLimit = 0;
    }
    if (desc.dimension == kTexDimCube && desc.dropMips > 0)
        DropCubeMips(desc, desc.extra);
}

// Without worker threads the job runs at once on the calling thread, and the empty fence returned
// has nothing to wait for. Otherwise the description must stay alive until the fence is done, as
// the job reads and writes it.
JobFence RunJob(JobFunc job, AsyncTextureUploadDesc& desc)
{
    if (JobQueueGetThreadCount() == 0)
    {
        job(&desc);
        return JobFence();
    }
    return ScheduleJobAndReturnFence(job, &desc);
}

// ---- Callbacks (device thread) ----

void TextureReadCallback(JobFence& fenceOut, bool success, const AsyncUploadCallbackArgs& args)
{
    AsyncTextureUploadDesc& desc = *static_cast<AsyncTextureUploadDesc*>(args.userData);
    if (!success)
    {
        // The description is given back on this path because a failed read leaves nothing to
        // upload.
        ErrorStringMsg("async texture load: failed to load %s from %s\n", desc.request.name.c_str(),
                       desc.request.path.c_str());
        GiveDesc(&desc);
        return;
    }
    desc.data = args.buffer;
    desc.dataSize = args.readSize;
    // The extra space starts after the read bytes' padding.
    const uint64_t padding = SetPadding(desc.format);
    // UploadTextureAsync queues the padding as part of the extra size, so real extra space exists
    // only when extraSize exceeds it.
    desc.extra = args.extraBuffer != nullptr && args.extraSize > padding
                     ? args.buffer + args.readSize + padding
                     : nullptr;
    if ((desc.flags & kAsyncTextureConvert) != 0 && desc.extra != nullptr)
    {
        // The order is the one ComputeAsyncTextureUploadSizes adds up: the scaled set with its own
        // padding, then the padded set. Without a scaled set the padded one starts directly at
        // extra.
        const bool scaled = desc.usageMode != kTexUsageNormalPadded;
        desc.scaledSet = scaled ? desc.extra : nullptr;
        desc.paddedSet =
            desc.extra +
            (scaled ? desc.scaledImageSize * uint64_t(desc.imageCount) + SetPadding(desc.scaledFormat) : 0);
    }
    // A further call for the same description refreshes the pointers above but does not start a
    // second job.
    if (desc.jobChosen)
        return;
    desc.jobChosen = true;
    // The first match wins. A crunched cubemap therefore takes the decrunch job, which leaves out
    // its top levels itself, and only an uncrunched one gets the separate drop job.
    if ((desc.flags & kAsyncTextureConvert) != 0 && desc.paddedSet != nullptr)
        desc.job = TextureUploadJob::kConvert;
    else if (IsCrunchedTextureFormat(desc.format))
        desc.job = TextureUploadJob::kDecrunch;
    else if (desc.dimension == kTexDimCube && desc.dropMips > 0 && desc.extra != nullptr)
        desc.job = TextureUploadJob::kDropCubeMips;
    switch (desc.job)
    {
        case TextureUploadJob::kConvert:
            fenceOut = RunJob(&ConvertJob, desc);
            break;
        case TextureUploadJob::kDecrunch:
            // The skip rule reads the device's capabilities: chosen here, on the device thread.
            desc.decrunchSkip = TwoDimensionalLevelsToSkip(desc);
            fenceOut = RunJob(&DecrunchJob, desc);
            break;
        case TextureUploadJob::kDropCubeMips:
            fenceOut = RunJob(&DropCubeMipsJob, desc);
            break;
        case TextureUploadJob::kNone:
            break;
    }
}

// Takes the sampler fields out of one 32-bit word: aniso in bits 8 to 13, filter in 22 to 24, and
// the three wrap modes in two bits each from 25. For example, 0x02000100 gives aniso 1 and wrap U
// 1 with the rest 0. The fields can hold more values than the settings may allow, so
// CheckConsistency runs after they are all set.
GLTextureSettings UnpackSettings(const TextureUploadRequest& request)
{
    GLTextureSettings settings;
    const uint32_t packed = request.packedSettings;
    settings.m_Aniso = int32_t((packed >> 8) & 0x3Fu);
    settings.m_FilterMode = int32_t((packed >> 22) & 0x7u);
    settings.m_WrapU = int32_t((packed >> 25) & 3u);
    settings.m_WrapV = int32_t((packed >> 27) & 3u);
    settings.m_WrapW = int32_t((packed >> 29) & 3u);
    settings.m_MipBias = request.mipBias;
    settings.CheckConsistency();
    return settings;
}

// Replaces whatever the id held: the old texture is deleted first, then the data is uploaded and
// the sampler settings are applied to the new one. The settings are applied even if the upload
// reports failure, and the upload's result is what the caller gets.
bool Upload2D(GfxDevice& device, AsyncTextureUploadDesc& desc, TextureID id, const uint8_t* data,
              uint64_t size, int width, int height, int mips, TextureFormat format, bool padded)
{
    device.DeleteTexture(id);
    Texture2DUploadData upload;
    upload.textureID = id;
    upload.data = data;
    upload.dataSize = size;
    upload.width = width;
    upload.height = height;
    upload.mipCount = mips;
    upload.format = format;
    upload.forcedFallbackFormat = desc.request.forcedFallbackFormat;
    upload.uploadFlags = desc.uploadFlags;
    upload.usageMode = desc.usageMode;
    upload.colorSpace = desc.colorSpace;
    upload.masterTextureLimit = desc.masterTextureLimit;
    upload.device = &device;
    upload.padded = padded;
    upload.downscaleFallback = (desc.request.packedFlags & 0x10u) != 0;
    const bool uploaded = UploadTexture2DData(upload);
    const bool npot = (width & (width - 1)) != 0 || (height & (height - 1)) != 0;
    ApplyTextureSettings(UnpackSettings(desc.request), device, id, kTexDim2D, mips > 1, desc.colorSpace, 2,
                         npot);
    return uploaded;
}

// Returns false only when the data cannot be uploaded. A dimension the device lacks returns true
// without uploading, so no error is logged for it.
bool UploadByDimension(GfxDevice& device, AsyncTextureUploadDesc& desc)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const TextureID id = desc.request.textureID;
    const bool second = (desc.flags & kAsyncTextureHasSecondTexture) != 0;
    const bool sRGB = (desc.flags & kAsyncTextureSRGB) != 0;
    switch (desc.dimension)
    {
        case kTexDim2D:
        {
            if ((desc.flags & kAsyncTextureConvert) == 0 || desc.paddedSet == nullptr)
            {
                bool ok = Upload2D(device, desc, id, desc.data, desc.dataSize, desc.width, desc.height,
                                   desc.mipCount, desc.format, false);
                // Without converted sets both textures receive the same data. The call stands
                // before && ok so that the second upload runs even when the first one failed.
                if (second)
                    ok = Upload2D(device, desc, desc.request.unscaledTextureID, desc.data, desc.dataSize,
                                  desc.width, desc.height, desc.mipCount, desc.format, false) &&
                         ok;
                return ok;
            }
            const int dw = desc.request.deviceWidth, dh = desc.request.deviceHeight;
            const uint64_t paddedBytes = desc.paddedImageSize * uint64_t(desc.imageCount);
            // In this mode no scaled set was made, so the main texture takes the padded one and no
            // second texture is filled.
            if (desc.usageMode == kTexUsageNormalPadded)
                return Upload2D(device, desc, id, desc.paddedSet, paddedBytes, dw, dh, desc.paddedMips,
                                desc.paddedFormat, true);
            // The main texture gets the scaled set and the second texture, if there is one, the
            // padded set, both at the device size.
            bool ok =
                Upload2D(device, desc, id, desc.scaledSet, desc.scaledImageSize * uint64_t(desc.imageCount),
                         dw, dh, desc.scaledMips, desc.scaledFormat, false);
            if (second)
                ok = Upload2D(device, desc, desc.request.unscaledTextureID, desc.paddedSet, paddedBytes, dw,
                              dh, desc.paddedMips, desc.paddedFormat, false) &&
                     ok;
            return ok;
        }
        case kTexDimCube:
        {
            // Still crunched here means that decrunching failed. The size test makes sure that all
            // six faces lie inside the data before the device reads them.
            if (IsCrunchedTextureFormat(desc.format) || desc.imageCount != kCubemapFaceCount ||
                desc.imageSize * kCubemapFaceCount > desc.dataSize)
                return false;
            device.UploadTextureCube(id, desc.data, int(desc.imageSize), desc.width,
                                     GetGraphicsFormat(desc.format, sRGB), desc.mipCount, desc.uploadFlags);
            GLTextureSettings settings = UnpackSettings(desc.request);
            // Cube faces are clamped whatever the texture asks for, so filtering does not wrap to
            // the opposite edge of a face.
            settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
            ApplyTextureSettings(settings, device, id, kTexDimCube, desc.mipCount > 1, desc.colorSpace, 2,
                                 (desc.width & (desc.width - 1)) != 0);
            return true;
        }
        case kTexDim3D:
            if (!caps.has3DTextures)
                return true;
            // The depth comes from the request, because the description counts a volume as a
            // single image.
            device.UploadTexture3D(id, desc.data, int(desc.dataSize), desc.width, desc.height,
                                   desc.request.imageCount, GetGraphicsFormat(desc.format, false),
                                   desc.mipCount, desc.uploadFlags);
            ApplyTextureSettings(UnpackSettings(desc.request), device, id, kTexDim3D, desc.mipCount > 1,
                                 desc.colorSpace, 2, false);
            return true;
        case kTexDim2DArray:
            if (!caps.has2DArrayTextures)
                return true;
            device.UploadTexture2DArray(id, desc.data, size_t(desc.imageSize), desc.width, desc.height,
                                        desc.imageCount, GetGraphicsFormat(desc.format, sRGB), desc.mipCount,
                                        desc.uploadFlags);
            ApplyTextureSettings(UnpackSettings(desc.request), device, id, kTexDim2DArray, desc.mipCount > 1,
                                 desc.colorSpace, 2, false);
            return true;
        case kTexDimCubeArray:
        {
            if (!caps.hasCubeArrayTextures)
                return true;
            // Falls back to the linear format when the sRGB lookup gives 0. The images are counted
            // as faces, so 12 of them make 2 cubes in the call below.
            const int srgb = sRGB ? GetGraphicsFormat(desc.format, true) : 0;
            device.UploadTextureCubeArray(
                id, desc.data, size_t(desc.imageSize), desc.width, desc.imageCount / kCubemapFaceCount,
                srgb != 0 ? srgb : GetGraphicsFormat(desc.format, false), desc.mipCount, desc.uploadFlags);
            ApplyTextureSettings(UnpackSettings(desc.request), device, id, kTexDimCubeArray,
                                 desc.mipCount > 1, desc.colorSpace, 2, false);
            return true;
        }
        default:
            return false;
    }
}

void TextureUploadCallback(GfxDevice& device, const AsyncUploadCallbackArgs& args)
{
    AsyncTextureUploadDesc& desc = *static_cast<AsyncTextureUploadDesc*>(args.userData);
    if (!UploadByDimension(device, desc))
        ErrorString("AsyncResourceUpload failed.");
    else if (!desc.request.name.empty())
        device.SetTextureName(desc.request.textureID, desc.request.name.c_str());
    // Given back on success and failure alike, and last, because the upload and the naming still
    // read the description.
    GiveDesc(&desc);
}

// Without quality settings or a current level, the default of a fresh QualitySetting is used.
int CurrentUploadBufferSize()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr;
    return level != nullptr ? level->asyncUploadBufferSize : QualitySetting().asyncUploadBufferSize;
}
} // namespace

// Works out the buffer space for the file data and for what the jobs write behind it. For a DXT1
// cube 8 pixels wide with 4 levels, a face takes 32 + 8 + 8 + 8 = 56 bytes, so readSize is 336.
// Leaving out one level adds 6 * 24 = 144 bytes of extraSize.
void ComputeAsyncTextureUploadSizes(const AsyncTextureUploadDesc& desc, uint64_t& readSize,
                                    uint64_t& extraSize)
{
    readSize = desc.imageSize * uint64_t(std::max(0, desc.imageCount)) + SetPadding(desc.format);
    uint64_t total = readSize;
    if ((desc.flags & kAsyncTextureConvert) != 0)
    {
        if (desc.usageMode != kTexUsageNormalPadded)
            total += desc.scaledImageSize * uint64_t(desc.imageCount) + SetPadding(desc.scaledFormat);
        total += desc.paddedImageSize * uint64_t(desc.imageCount) + SetPadding(desc.paddedFormat);
    }
    else if (desc.dimension == kTexDimCube && desc.dropMips > 0)
    {
        const int skip = CubeLevelsToSkip(desc);
        if (skip > 0)
            total += kCubemapFaceCount * RemainingCubeChain(desc, skip);
    }
    // Rounds the whole up to a multiple of 4, so 101 becomes 104. The added bytes count as extra,
    // never as read data.
    total = (total + 3) & ~uint64_t(3);
    extraSize = total - readSize;
}

AsyncUploadHandle UploadTextureAsync(const Texture& texture, int skipLevels)
{
    // Without a device nothing would ever step the manager: the texture reads its range itself.
    if (texture.GetStreamData().path.empty() || !IsGfxDeviceCreated())
        return AsyncUploadHandle();
    AsyncTextureUploadDesc* desc = TakeDesc();
    FillUploadRequestBase(texture, desc->request, skipLevels);
    const TextureUploadRequest& request = desc->request;
    desc->dimension = texture.GetDimension();
    // A volume's levels are whole blocks: it is read as one image of its data size.
    desc->imageCount = desc->dimension == kTexDim3D ? 1 : std::max(1, request.imageCount);
    desc->width = request.width;
    desc->height = request.height;
    desc->mipCount = std::max(1, request.mipCount);
    desc->format = TextureFormat(std::max(0, request.format));
    // A division without remainder is expected: fileBytes below is built from this value, so any
    // left-over bytes would not be read.
    desc->imageSize = request.dataSize / uint64_t(desc->imageCount);
    desc->usageMode = texture.GetUsageMode();
    desc->colorSpace = texture.GetActiveColorSpace();
    desc->masterTextureLimit = GetMasterTextureLimit();
    desc->uploadFlags =
        kUploadTextureDontUseSubImage | (IsCrunchedTextureFormat(desc->format) ? kUploadTextureCrunched : 0u);
    if (desc->colorSpace == 1)
        desc->flags |= kAsyncTextureSRGB;
    if (request.unscaledTextureID != kNoTextureID)
        desc->flags |= kAsyncTextureHasSecondTexture;
    // An explicit skip count wins; with none, a cubemap follows the master texture limit.
    if (desc->dimension == kTexDimCube)
        desc->dropMips = skipLevels > 0 ? skipLevels : desc->masterTextureLimit;
    // Conversion is chosen only when both device sets have a size. Otherwise the flag stays off
    // and the data is uploaded at its own size.
    if (request.mustScale && desc->dimension == kTexDim2D)
    {
        desc->scaledImageSize =
            DeviceSetImageSize(desc->format, desc->mipCount, request.deviceWidth, request.deviceHeight, false,
                               desc->scaledFormat, desc->scaledMips);
        desc->paddedImageSize =
            DeviceSetImageSize(desc->format, desc->mipCount, request.deviceWidth, request.deviceHeight, true,
                               desc->paddedFormat, desc->paddedMips);
        if (desc->scaledImageSize != 0 && desc->paddedImageSize != 0)
            desc->flags |= kAsyncTextureConvert;
    }
    uint64_t readSize = 0, extraSize = 0;
    // Needs the flags, the set sizes and dropMips chosen above, since they decide how much extra
    // space is reserved.
    ComputeAsyncTextureUploadSizes(*desc, readSize, extraSize);
    // The padding stays in the ring but is not read from the file.
    const uint64_t fileBytes = desc->imageSize * uint64_t(desc->imageCount);
    const AsyncUploadHandle handle = GetAsyncUploadManager().QueueCommand(
        request.path, request.offset, fileBytes, extraSize + (readSize - fileBytes), &TextureReadCallback,
        &TextureUploadCallback, desc);
    // A refused command leaves the description with this function. Once queued it belongs to the
    // callbacks, which give it back.
    if (!handle.IsValid())
        GiveDesc(desc);
    return handle;
}

// The texture keeps the command together with its version, the pair that later waits use to find
// this upload. Nothing is stored when queueing is refused, and the caller has to load the data
// another way.
bool StartPreparedUpload(Texture& texture, int skipLevels)
{
    const AsyncUploadHandle handle = UploadTextureAsync(texture, skipLevels);
    if (!handle.IsValid())
        return false;
    texture.SetUploadHandle(handle.command, handle.version);
    return true;
}

// Brings the count into the range 0 to the level count: for 9 levels, 12 becomes 9 and -3 becomes
// 0. A 0 asks for no explicit skip, so a cubemap then follows the master texture limit.
bool StartPreparedUploadLimited(Texture& texture, int skipLevels)
{
    return StartPreparedUpload(texture, skipLevels < 1 ? 0 : std::min(skipLevels, texture.GetMipmapCount()));
}

bool IsPreparedUploadComplete(const Texture& texture)
{
    return !texture.IsUploadPending();
}

// Returns at once when the stored upload has finished or there is no device to carry it out.
// Otherwise it waits on the manager with the device and the buffer size of the current quality
// level.
void WaitForTextureUpload(const Texture& texture)
{
    const AsyncUploadHandle handle{texture.GetUploadCommand(), texture.GetUploadVersion()};
    if (AsyncUploadManager::IsFinished(handle) || !IsGfxDeviceCreated())
        return;
    GetAsyncUploadManager().Wait(GetGfxDevice(), handle, CurrentUploadBufferSize());
}

// Hands out the command's live version counter and the version the texture stored, so a caller can
// compare the two later. A texture without a command still returns true, with a null record and 0;
// false means the object is not a texture.
bool GetTextureAsyncUploadRecord(Object& object, const std::atomic<uint64_t>*& record, uint64_t& value)
{
    if (!object.Is<Texture>())
        return false;
    const Texture& texture = static_cast<const Texture&>(object);
    AsyncUploadCommand* command = texture.GetUploadCommand();
    record = command != nullptr ? &command->version : nullptr;
    value = command != nullptr ? texture.GetUploadVersion() : 0;
    return true;
}

// Counts descriptions taken and not yet given back, including any allocated beyond the initial
// pool. The lock is needed because uploads change the count under the same mutex.
int GetAsyncTextureUploadDescsInUse()
{
    DescPool& pool = *s_DescPool;
    Mutex::AutoLock lock(pool.mutex);
    return pool.inUse;
}
