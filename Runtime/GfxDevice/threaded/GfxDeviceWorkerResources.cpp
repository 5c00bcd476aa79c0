// The worker's resource commands: buffers, render passes, render surfaces and targets, texture
// uploads and storage, image read-back and compute-buffer data.
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxCommandConvert.h"
#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorkerRead.h"
#include "Runtime/GfxDevice/threaded/GfxShaderPropertyLanes.h"
#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

using namespace GfxWorkerParts;

// Buffers.
bool GfxDeviceWorker::ExecuteBuffers([[maybe_unused]] int32_t id, [[maybe_unused]] GfxCommandReader& reader,
                                     [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::InitializeBuffer:
        case GfxCommand::UpdateBuffer:
        {
            GfxBuffer* buffer = nullptr;
            uint32_t flags = 0;
            bool hasData = false;
            if (static_cast<GfxCommand>(id) == GfxCommand::InitializeBuffer)
            {
                GFX_READ(InitializeBuffer)
                buffer = static_cast<GfxBuffer*>(r.buffer);
                flags = r.flags;
                hasData = r.hasData.value != 0;
            }
            else
            {
                GFX_READ(UpdateBuffer)
                buffer = static_cast<GfxBuffer*>(r.buffer);
                flags = r.flags;
                hasData = r.hasData != 0;
            }
            const void* data = nullptr;
            if (hasData && !reader.ReadDataBlock(buffer->desc.size, (flags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            if (static_cast<GfxCommand>(id) == GfxCommand::InitializeBuffer)
                device.InitializeBuffer(buffer, data, flags);
            else
                device.UpdateBuffer(buffer, data, flags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::EndBufferWrite:
        {
            GFX_READ(EndBufferWrite)
            GfxBuffer* buffer = static_cast<GfxBuffer*>(r.buffer);
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(uint32_t(r.bytesWritten)), false, data))
            {
                endRun = true;
                return true;
            }
            const uint32_t size = buffer->desc.size;
            const uint32_t offset = uint32_t(r.offset);
            const uint32_t length = uint32_t(r.bytesWritten);
            if (size < offset + length || size < offset || size < length)
            {
                ErrorString("Illegal offset/size in BeginBufferWrite()");
            }
            else
            {
                void* target = device.BeginBufferWrite(buffer, offset, length);
                if (target != nullptr && length != 0)
                    std::memcpy(target, data, length);
                device.EndBufferWrite(buffer, length);
            }
            reader.ReleaseDataBlock();
            return true;
        }
        default:
            return false;
    }
}

// Render passes.
bool GfxDeviceWorker::ExecuteRenderPasses([[maybe_unused]] int32_t id,
                                          [[maybe_unused]] GfxCommandReader& reader,
                                          [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::BeginRenderPass:
        {
            GFX_READ(BeginRenderPass)
            const void* attachments = nullptr;
            const void* subPasses = nullptr;
            const void* indices = nullptr;
            if (r.attachmentCount < 0 || r.attachmentCount > kGfxMaxPassAttachments || r.subPassCount < 0 ||
                r.subPassCount > kGfxMaxSubPasses || r.indexCount < 0 || r.indexCount > kGfxMaxPassIndices ||
                !reader.ReadArray(sizeof(RenderPassAttachment) * size_t(r.attachmentCount), attachments) ||
                !reader.ReadArray(sizeof(GfxSubPassRecord) * size_t(r.subPassCount), subPasses) ||
                !reader.ReadArray(sizeof(int32_t) * size_t(r.indexCount), indices))
            {
                endRun = true;
                return true;
            }
            RenderPassSetup setup;
            setup.depthAttachmentIndex = r.depthAttachmentIndex;
            setup.attachments.resize(size_t(r.attachmentCount));
            if (r.attachmentCount > 0)
                std::memcpy(static_cast<void*>(setup.attachments.data()), attachments,
                            sizeof(RenderPassAttachment) * size_t(r.attachmentCount));
            setup.subPasses.resize(size_t(r.subPassCount));
            size_t next = 0;
            bool fits = true;
            for (int32_t i = 0; i < r.subPassCount && fits; ++i)
            {
                GfxSubPassRecord record;
                std::memcpy(static_cast<void*>(&record),
                            static_cast<const uint8_t*>(subPasses) + size_t(i) * sizeof(record),
                            sizeof(record));
                // The lists come from the record's own index total, never beyond it.
                fits = record.inputCount >= 0 && record.colorCount >= 0 &&
                       size_t(record.inputCount) + size_t(record.colorCount) <= size_t(r.indexCount) - next;
                if (!fits)
                    break;
                SubPass& subPass = setup.subPasses[size_t(i)];
                subPass.readOnlyDepth = uint8_t(record.readOnlyDepth != 0);
                for (dynamic_array<int32_t>* list : {&subPass.inputs, &subPass.colors})
                {
                    const int32_t n = list == &subPass.inputs ? record.inputCount : record.colorCount;
                    list->resize(size_t(n));
                    if (n > 0)
                        std::memcpy(list->data(),
                                    static_cast<const uint8_t*>(indices) + next * sizeof(int32_t),
                                    sizeof(int32_t) * size_t(n));
                    next += size_t(n);
                }
            }
            if (fits)
                GfxBeginRenderPass(device, GfxRealRenderPassSetup(setup));
            else
                ErrorString(
                    "BeginRenderPass: the recorded sub-passes name more attachment indices than they carry");
            reader.Release();
            return true;
        }
        case GfxCommand::NextSubPass:
            GfxNextSubPass(device);
            reader.Release();
            return true;
        case GfxCommand::EndRenderPass:
            GfxEndRenderPass(device);
            reader.Release();
            return true;
        default:
            return false;
    }
}

// Render surfaces, render targets and displays.
bool GfxDeviceWorker::ExecuteRenderSurfaces([[maybe_unused]] int32_t id,
                                            [[maybe_unused]] GfxCommandReader& reader,
                                            [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::AllocRenderSurface:
        {
            GFX_READ(AllocRenderSurface)
            ClientObject<GfxClientRenderSurface>(r.surface)->real =
                device.AllocRenderSurface(r.color.value != 0);
            return true;
        }
        case GfxCommand::DeallocRenderSurface:
        {
            GFX_READ(DeallocRenderSurface)
            GfxClientRenderSurface* wrapper = ClientObject<GfxClientRenderSurface>(r.surface);
            device.DeallocRenderSurface(wrapper->real);
            DeleteWithLabel(wrapper, kMemGfxThread);
            return true;
        }
        case GfxCommand::CreateColorRenderSurfacePlatform:
        {
            GFX_READ(CreateColorRenderSurfacePlatform)
            if (RenderSurfaceBase* real = TakeSurfaceFields(r.surface, r.fields))
                device.CreateColorRenderSurfacePlatform(real, r.format);
            return true;
        }
        case GfxCommand::CreateDepthRenderSurfacePlatform:
        {
            GFX_READ(CreateDepthRenderSurfacePlatform)
            if (RenderSurfaceBase* real = TakeSurfaceFields(r.surface, r.fields))
                device.CreateDepthRenderSurfacePlatform(real, r.depthFormat);
            return true;
        }
        case GfxCommand::IncrementRenderSurfaceVersion:
        {
            GFX_READ(IncrementRenderSurfaceVersion)
            if (RenderSurfaceBase* real = TakeSurfaceFields(r.surface, r.fields))
                device.IncrementRenderSurfaceVersion(real, r.value);
            return true;
        }
        case GfxCommand::DiscardContents:
        {
            GFX_READ(DiscardContents)
            RenderSurfaceBase* real = GfxRealSurfaceOf(static_cast<RenderSurfaceBase*>(r.surface));
            if (real != nullptr)
                device.DiscardContents(real);
            return true;
        }
        case GfxCommand::SetRenderTargets:
        {
            GFX_READ(SetRenderTargets)
            RenderTargetSetup setup;
            std::memcpy(static_cast<void*>(&setup), &r.setup, sizeof(setup));
            GfxSetRenderTargets(device, GfxRealRenderTargetSetup(device, setup));
            return true;
        }
        case GfxCommand::ResetBackBufferSurfaces:
        {
            GFX_READ(ResetBackBufferSurfaces)
            device.ResetBackBufferSurfaces();
            StoreBackBuffers(device, r.backBufferColor, r.backBufferDepth);
            m_Handshake.Signal();
            return true;
        }
        case GfxCommand::SetActiveDisplay:
        {
            GFX_READ(SetActiveDisplay)
            device.SetActiveDisplay(r.displayIndex);
            StoreBackBuffers(device, r.backBufferColor, r.backBufferDepth);
            return true;
        }
        default:
            return false;
    }
}

// Texture uploads and storage, image read-back and compute-buffer data.
bool GfxDeviceWorker::ExecuteUploads([[maybe_unused]] int32_t id, [[maybe_unused]] GfxCommandReader& reader,
                                     [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::UploadTexture2DLevelData:
        {
            GFX_READ(UploadTexture2DLevelData)
            const void* data = nullptr;
            if (r.dataSize < 0 || !reader.ReadDataBlock(size_t(r.dataSize), false, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTexture2DLevelData(TextureID(r.arguments[0]), r.arguments[1], r.arguments[2],
                                            r.arguments[3], r.value, r.dataSize > 0 ? data : nullptr);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTextureSubData2D:
        {
            GFX_READ(UploadTextureSubData2D)
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(r.dataSize), false, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTextureSubData2D(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                          r.dataSize, r.mip, r.x, r.y, r.width, r.height, r.format);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTextureCube:
        {
            GFX_READ(UploadTextureCube)
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(r.faceDataSize) * 6, (r.uploadFlags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTextureCube(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                     r.faceDataSize, r.size, r.format, r.mipCount, r.uploadFlags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTexture3D:
        {
            GFX_READ(UploadTexture3D)
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(r.dataSize), (r.uploadFlags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTexture3D(TextureID(r.textureId), static_cast<const uint8_t*>(data), r.dataSize,
                                   r.width, r.height, r.depth, r.format, r.mipCount, r.uploadFlags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTexture2DArray:
        {
            GFX_READ(UploadTexture2DArray)
            const void* data = nullptr;
            const size_t slices = r.depth > 0 ? size_t(r.depth) : 0;
            if (!reader.ReadDataBlock(size_t(r.elementSize) * slices, (r.uploadFlags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTexture2DArray(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                        size_t(r.elementSize), r.width, r.height, r.depth, r.format,
                                        r.mipCount, r.uploadFlags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::UploadTextureCubeArray:
        {
            GFX_READ(UploadTextureCubeArray)
            const void* data = nullptr;
            const size_t faces = r.count > 0 ? size_t(r.count) * 6 : 0;
            if (!reader.ReadDataBlock(size_t(r.elementSize) * faces, (r.uploadFlags & 1u) != 0, data))
            {
                endRun = true;
                return true;
            }
            device.UploadTextureCubeArray(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                          size_t(r.elementSize), r.size, r.count, r.format, r.mipCount,
                                          r.uploadFlags);
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::AllocateTexture2DStorage:
        {
            GFX_READ(AllocateTexture2DStorage)
            const IntPair result = device.AllocateTexture2DStorage(
                TextureID(r.arguments[0]), r.arguments[1], r.arguments[2], r.arguments[3], r.arguments[4]);
            std::memcpy(r.result, &result, sizeof(result));
            m_Handshake.Signal();
            return true;
        }
        case GfxCommand::ReadbackImage:
        {
            GFX_READ(ReadbackImage)
            const bool ok = device.ReadbackImage(*static_cast<ImageReference*>(r.image), r.left, r.bottom,
                                                 r.width, r.height, r.destX, r.destY);
            *static_cast<bool*>(r.result) = ok;
            m_Handshake.Signal();
            return true;
        }
        case GfxCommand::SetComputeBufferData:
        {
            GFX_READ(SetComputeBufferData)
            const void* data = nullptr;
            if (!reader.ReadDataBlock(size_t(r.size), false, data))
            {
                endRun = true;
                return true;
            }
            device.SetComputeBufferData(GfxCommandConvert<ComputeBufferID>(r.buffer), data, size_t(r.size),
                                        size_t(r.offset));
            reader.ReleaseDataBlock();
            return true;
        }
        case GfxCommand::GetComputeBufferData:
        {
            GFX_READ(GetComputeBufferData)
            device.GetComputeBufferData(GfxCommandConvert<ComputeBufferID>(r.buffer), r.destination,
                                        size_t(r.size), size_t(r.offset));
            m_Handshake.Signal();
            return true;
        }
        default:
            return false;
    }
}
#undef GFX_READ
