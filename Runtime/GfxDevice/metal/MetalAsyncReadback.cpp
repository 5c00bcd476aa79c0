#include "Runtime/GfxDevice/metal/MetalAsyncReadback.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/Formats/ImageBlit.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
constexpr int32_t kPending = 1;
constexpr int32_t kDone = 0;
constexpr int32_t kMaxReadbackTextureKind = 5;

bool Inside(int64_t start, int64_t count, int64_t limit)
{
    return start >= 0 && count > 0 && count <= limit - start;
}

// The finished bytes into the requester's destination too, as far as it holds them.
void CopyToDestination(const AsyncReadbackDataMetal& record)
{
    if (record.request.destination == nullptr || record.data.empty())
        return;
    const size_t bytes = std::min<size_t>(record.data.size(), record.request.destinationSize);
    std::memcpy(record.request.destination, record.data.data(), bytes);
}
} // namespace

int32_t MetalWaitReadback(AsyncReadbackDataMetal* record, bool wait)
{
    if (record == nullptr)
        return kGfxAsyncReadbackFailed;
    int32_t status = record->Status();
    while (status == kPending && wait)
    {
        sched_yield();
        status = record->Status();
    }
    return status;
}

GfxAsyncReadbackData* GfxDeviceMetal::CreateAsyncReadbackData()
{
    void* block = m_ReadbackPool->Allocate();
    if (block == nullptr)
        return nullptr;
    return new (block) AsyncReadbackDataMetal();
}

void GfxDeviceMetal::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    AsyncReadbackDataMetal* record = static_cast<AsyncReadbackDataMetal*>(data);
    if (record == nullptr)
        return;
    // A pending copy's completion handler still writes the record: wait for it first. The command
    // buffer reads as completed before its completion handlers run, so waiting for the buffer is
    // not enough; the handler's own mark (done) is the end of its writes.
    if (record->Status() == kPending)
    {
        if (record->commandBuffer)
            record->commandBuffer.waitUntilCompleted();
        MetalWaitReadback(record, true);
    }
    record->~AsyncReadbackDataMetal();
    m_ReadbackPool->Deallocate(record);
}

void GfxDeviceMetal::RequestAsyncReadbackData(GfxAsyncReadbackData* data,
                                              const GfxAsyncReadbackRequest& request)
{
    if (data != nullptr)
        MetalRequestReadback(*static_cast<AsyncReadbackDataMetal*>(data), request);
}

void GfxDeviceMetal::UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait)
{
    MetalWaitReadback(static_cast<AsyncReadbackDataMetal*>(data), wait);
}

void GfxDeviceMetal::MetalRequestReadback(AsyncReadbackDataMetal& record,
                                          const GfxAsyncReadbackRequest& request)
{
    if (record.Status() == kPending)
        MetalWaitReadback(&record, true);
    record.request = request;
    AsyncReadbackDataMetal* target = &record;
    // Kind 0 is a buffer, 1 to 5 a texture of that dimension minus one; any other kind is refused
    // without GPU work.
    if (request.dimension < 0 || request.dimension > kMaxReadbackTextureKind)
    {
        record.SetStatus(kGfxAsyncReadbackFailed);
        return;
    }
    if (request.dimension == 0)
    {
        if (request.buffer == nullptr)
            return; // no buffer to read: the status stays as it was
        BufferMetal& buffer = *static_cast<BufferMetal*>(static_cast<GfxBuffer*>(request.buffer));
        const uint64_t dataBytes =
            buffer.length > buffer.counterOffset ? buffer.length - buffer.counterOffset : 0;
        if (!buffer.buffer || !Inside(request.offset, request.size, int64_t(dataBytes)))
        {
            ErrorStringMsg(
                "Metal: readback of %u bytes at %u lies outside the buffer's %llu bytes; not served\n",
                request.size, request.offset, (unsigned long long)dataBytes);
            record.SetStatus(kGfxAsyncReadbackFailed);
            return;
        }
        buffer.frame = MetalFrameCounter();
        record.data.assign(request.size, 0);
        mtl::Buffer staging = m_Device.newBuffer(request.size, 0);
        MetalEndPass(true);
        MetalEndComputeEncoder(m_Commands);
        mtl::BlitCommandEncoder blit = MetalBlitEncoder(m_Commands);
        blit.copyFromBuffer(buffer.buffer, buffer.offset + buffer.counterOffset + request.offset, staging, 0,
                            request.size);
        blit.endEncoding();
        m_Commands.commandBuffer.addCompletedHandler(
            [target, staging](mtl::CommandBuffer)
            {
                std::memcpy(target->data.data(), staging.contents(), target->data.size());
                CopyToDestination(*target);
                target->SetStatus(kDone);
            });
    }
    else
    {
        const MetalTextureEntry* entry = MetalTextureLookup(request.textureID);
        if (entry == nullptr || !entry->texture)
            return; // nothing to read: the status stays as it was
        const mtl::Texture texture = entry->texture;
        const bool volume = texture.textureType() == mtl::TextureType3D;
        const int level = request.mipLevel;
        const uint32_t slices = volume ? texture.depth() * texture.arrayLength() : texture.sliceCount();
        const int64_t levelWidth =
            level >= 0 && level < 32 ? std::max<int64_t>(1, int64_t(texture.width()) >> level) : 0;
        const int64_t levelHeight =
            level >= 0 && level < 32 ? std::max<int64_t>(1, int64_t(texture.height()) >> level) : 0;
        const int64_t levelDepth = volume && level >= 0 && level < 32
                                       ? std::max<int64_t>(1, int64_t(texture.depth()) >> level)
                                       : slices;
        const int depth = request.depth > 0 ? request.depth : 1;
        const uint32_t bytesPerPixel = MetalPixelFormatBytesPerPixel(texture.pixelFormat());
        const TextureFormat to = TextureFormat(request.format);
        const int toBytes = GetTextureFormatBytesPerPixel(to);
        if (level < 0 || uint32_t(level) >= texture.mipmapLevelCount() || bytesPerPixel == 0 ||
            toBytes == 0 || !Inside(request.x, request.width, levelWidth) ||
            !Inside(request.y, request.height, levelHeight) || !Inside(request.z, depth, levelDepth))
        {
            ErrorStringMsg(
                "Metal: readback of texture %d (level %d, %d x %d x %d at %d, %d, %d) does not fit the "
                "texture or has no byte size; not served\n",
                request.textureID, level, request.width, request.height, depth, request.x, request.y,
                request.z);
            record.SetStatus(kGfxAsyncReadbackFailed);
            return;
        }
        const size_t rowPitch = size_t(bytesPerPixel) * size_t(request.width);
        const size_t imageSize = rowPitch * size_t(request.height);
        const TextureFormat from = TextureFormat(MetalReadbackTextureFormat(texture.pixelFormat()));
        record.data.assign(size_t(toBytes) * size_t(request.width) * size_t(request.height) * size_t(depth),
                           0);
        mtl::Buffer staging = m_Device.newBuffer(imageSize * size_t(depth), 0);
        MetalEndPass(true);
        MetalEndComputeEncoder(m_Commands);
        mtl::BlitCommandEncoder blit = MetalBlitEncoder(m_Commands);
        if (volume)
            blit.copyFromTexture(texture, 0, uint32_t(level),
                                 {uint32_t(request.x), uint32_t(request.y), uint32_t(request.z)},
                                 {uint32_t(request.width), uint32_t(request.height), uint32_t(depth)},
                                 staging, 0, rowPitch, imageSize);
        else
            for (int s = 0; s < depth; ++s)
                blit.copyFromTexture(texture, uint32_t(request.z + s), uint32_t(level),
                                     {uint32_t(request.x), uint32_t(request.y), 0},
                                     {uint32_t(request.width), uint32_t(request.height), 1}, staging,
                                     imageSize * size_t(s), rowPitch, imageSize);
        blit.endEncoding();
        const int width = request.width, height = request.height;
        m_Commands.commandBuffer.addCompletedHandler(
            [target, staging, from, to, width, height, depth, rowPitch, imageSize,
             toBytes](mtl::CommandBuffer)
            {
                uint8_t* source = static_cast<uint8_t*>(staging.contents());
                for (int s = 0; s < depth; ++s)
                {
                    const ImageReference in = ImageReferenceInit(width, height, int(rowPitch), from,
                                                                 source + imageSize * size_t(s));
                    const size_t outImage = size_t(toBytes) * size_t(width) * size_t(height);
                    const ImageReference out = ImageReferenceInit(width, height, toBytes * width, to,
                                                                  target->data.data() + outImage * size_t(s));
                    BlitImage(in, out, kImageBlitNoScale);
                }
                CopyToDestination(*target);
                target->SetStatus(kDone);
            });
    }
    record.commandBuffer = m_Commands.commandBuffer;
    record.SetStatus(kPending);
    MetalCommit(m_Commands, MetalCommitWait::None);
    MetalEnsureCommandBuffer(m_Commands);
}
