// The worker's draw-side commands: ownership and plug-ins, dynamic vertex buffers, the plain and
// naming commands, buffer draws, asynchronous read-back, shader properties and bindings, display
// lists and the end of a stream.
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

// Ownership, plug-ins, null geometry, stereo targets, uploads and profiling.
bool GfxDeviceWorker::ExecutePlugins([[maybe_unused]] int32_t id, [[maybe_unused]] GfxCommandReader& reader,
                                     [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::OwnershipToRenderThread:
            device.AcquireThreadOwnership();
            SetRealGfxDeviceThreadOwnership(pthread_self());
            m_OwnsDevice.store(true, std::memory_order_release);
            m_Handshake.Signal();
            return true;
        case GfxCommand::OwnershipToMainThread:
            device.ReleaseThreadOwnership();
            m_OwnsDevice.store(false, std::memory_order_release);
            m_Handshake.Signal();
            return true;
        case GfxCommand::InsertCallbackWithData:
        {
            GFX_READ(InsertCallbackWithData)
            void* data = nullptr;
            if (r.dataSize > 0)
            {
                const void* bytes = nullptr;
                if (!reader.ReadArray((size_t(r.dataSize) + 3) & ~size_t(3), bytes))
                {
                    endRun = true;
                    return true;
                }
                data = const_cast<void*>(bytes);
            }
            else
            {
                const void* pointer = nullptr;
                if (!reader.ReadArray(sizeof(void*), pointer))
                {
                    endRun = true;
                    return true;
                }
                std::memcpy(&data, pointer, sizeof(data));
            }
            GfxPluginDataCallback callback = nullptr;
            std::memcpy(&callback, &r.callback, sizeof(callback));
            device.InsertCallbackWithData(callback, r.eventId, data, r.dataSize);
            return true;
        }
        default:
            return false;
    }
}

// Dynamic vertex buffers, the plain and naming commands, and buffer draws.
bool GfxDeviceWorker::ExecuteDraws([[maybe_unused]] int32_t id, [[maybe_unused]] GfxCommandReader& reader,
                                   [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::DynamicVBOChunk:
        {
            GFX_READ(DynamicVBOChunk)
            const bool valid = device.IsValidState();
            DynamicVBOChunkHandle handle; // the record field is only 4-byte aligned
            std::memcpy(static_cast<void*>(&handle), &r.chunk, sizeof(handle));
            const uint32_t vertexCount = uint32_t(r.vertexCount);
            const uint32_t indexCount = uint32_t(r.indexCount);
            DynamicVBO* real = valid ? &GfxDeviceGetOrCreateLazyMember(device) : nullptr;
            const bool acquired =
                real != nullptr && real->AcquireChunk(uint32_t(r.vertexStride), vertexCount,
                                                      uint32_t(r.indexStride), indexCount, r.value, &handle);
            // The bytes are read in every case, so the stream stays in step.
            const size_t vertexBytes = size_t(uint32_t(r.vertexStride)) * vertexCount;
            const void* bytes = nullptr;
            if (!reader.ReadDataBlock(vertexBytes, false, bytes))
            {
                endRun = true;
                return true;
            }
            if (acquired && handle.vertexData != nullptr && vertexBytes != 0)
                std::memcpy(handle.vertexData, bytes, vertexBytes);
            reader.ReleaseDataBlock();
            if (indexCount != 0)
            {
                const size_t indexBytes = size_t(uint32_t(r.indexStride)) * indexCount;
                if (!reader.ReadDataBlock(indexBytes, false, bytes))
                {
                    endRun = true;
                    return true;
                }
                if (acquired && handle.indexData != nullptr && indexBytes != 0)
                    std::memcpy(handle.indexData, bytes, indexBytes);
                reader.ReleaseDataBlock();
            }
            if (acquired)
                real->SubmitChunk(handle, vertexCount, indexCount);
            return true;
        }
        case GfxCommand::DynamicVBODraw:
        {
            GFX_READ(DynamicVBODraw)
            const void* ranges = nullptr;
            if (r.count > 0 && !reader.ReadArray(sizeof(DynamicVBODrawRange) * size_t(r.count), ranges))
            {
                endRun = true;
                return true;
            }
            DynamicVBOChunkHandle handle;
            std::memcpy(static_cast<void*>(&handle), &r.chunk, sizeof(handle));
            const auto* drawRanges = static_cast<const DynamicVBODrawRange*>(ranges);
            const uint32_t rangeCount = r.count > 0 ? uint32_t(r.count) : 0;
            if (!device.IsValidState())
                return true;
            DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(device);
            if (r.vertexDeclaration != nullptr)
                vbo.RenderChunkWithDeclaration(handle, static_cast<VertexDeclaration*>(r.vertexDeclaration),
                                               drawRanges, rangeCount);
            else
                vbo.RenderChunk(handle, uint32_t(r.value), drawRanges, rangeCount);
            return true;
        }
#define GFX_NAME_EXECUTE(name, Object)                                                                       \
    case GfxCommand::name:                                                                                   \
        endRun = !ExecuteName<GfxRecord::name, Object>(device, &GfxDevice::name, reader);                    \
        return true;
            GFX_NAME_COMMANDS(GFX_NAME_EXECUTE)
#undef GFX_NAME_EXECUTE
        case GfxCommand::DrawBuffers:
        {
            GFX_READ(DrawBuffers)
            const void* streamBytes = nullptr;
            const void* rangeBytes = nullptr;
            if (r.streamCount < 0 || r.streamCount > kGfxMaxDrawStreams || r.rangeCount < 0 ||
                r.rangeCount > kGfxMaxDrawRanges ||
                !reader.ReadArray(sizeof(VertexStreamSource) * size_t(r.streamCount), streamBytes))
            {
                endRun = true;
                return true;
            }
            // Copied out: the stream is only 4-byte aligned.
            VertexStreamSource streams[kGfxMaxDrawStreams];
            if (r.streamCount > 0)
                std::memcpy(static_cast<void*>(streams), streamBytes,
                            sizeof(VertexStreamSource) * size_t(r.streamCount));
            if (!reader.ReadArray(sizeof(DrawBuffersRange) * size_t(r.rangeCount), rangeBytes))
            {
                endRun = true;
                return true;
            }
            dynamic_array<DrawBuffersRange> ranges(size_t(r.rangeCount), kMemTempAlloc);
            if (r.rangeCount > 0)
                std::memcpy(static_cast<void*>(ranges.data()), rangeBytes,
                            sizeof(DrawBuffersRange) * size_t(r.rangeCount));
            device.DrawBuffers(static_cast<GfxBuffer*>(r.indexBuffer), streams, r.streamCount, ranges.data(),
                               r.rangeCount, static_cast<VertexDeclaration*>(r.vertexDeclaration));
            return true;
        }
        default:
            return false;
    }
}

// Asynchronous read-back, shader properties and program bindings.
bool GfxDeviceWorker::ExecuteReadbacksAndShaders([[maybe_unused]] int32_t id,
                                                 [[maybe_unused]] GfxCommandReader& reader,
                                                 [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::CreateAsyncReadbackData:
        {
            GFX_READ(CreateAsyncReadbackData)
            static_cast<ThreadedAsyncReadbackData*>(r.readback)->realData = device.CreateAsyncReadbackData();
            return true;
        }
        case GfxCommand::DeleteAsyncReadbackData:
        {
            GFX_READ(DeleteAsyncReadbackData)
            ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(r.readback);
            if (proxy->realData != nullptr)
                device.DeleteAsyncReadbackData(proxy->realData);
            DeleteWithLabel(proxy, kMemGfxThread);
            return true;
        }
        case GfxCommand::RequestAsyncReadbackData:
        {
            GFX_READ(RequestAsyncReadbackData)
            ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(r.readback);
            if (proxy->realData != nullptr)
                device.RequestAsyncReadbackData(proxy->realData, r.request);
            proxy->StoreCompleted(r.requestNumber);
            return true;
        }
        case GfxCommand::UpdateAsyncReadbackData:
        {
            GFX_READ(UpdateAsyncReadbackData)
            ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(r.readback);
            if (proxy->realData != nullptr)
                device.UpdateAsyncReadbackData(proxy->realData, r.wait.value != 0);
            proxy->StoreCompleted(r.requestNumber);
            if (r.wait.value != 0)
                m_ReadbackDone.Signal();
            return true;
        }
        case GfxCommand::ApplyShaderPropertiesCopied:
        {
            GFX_READ(ApplyShaderPropertiesCopied)
            const void* bytes = nullptr;
            if (r.size < 0 || (r.size % 4) != 0 || !reader.ReadArray(size_t(r.size), bytes))
            {
                endRun = true;
                return true;
            }
            dynamic_array<uint32_t> lanes(size_t(r.size) / 4, kMemTempAlloc);
            if (r.size != 0)
                std::memcpy(lanes.data(), bytes, size_t(r.size));
            ShaderPropertySheet sheet;
            if (GfxReadShaderPropertyLanes(lanes.data(), lanes.size(), sheet))
                device.ApplyShaderPropertiesCopied(sheet);
            return true;
        }
        case GfxCommand::SetShadersMainThread:
        {
            GFX_READ(SetShadersMainThread)
            const int count = std::clamp(r.stageCount, 0, int(kGfxProgramStageSlots));
            size_t total = 0;
            for (int s = 0; s < count; ++s)
                total += r.valueSizes[s] > 0 ? (size_t(r.valueSizes[s]) + 3) & ~size_t(3) : 0;
            const void* bytes = nullptr;
            if (!reader.ReadArray(total, bytes))
            {
                endRun = true;
                return true;
            }
            // The stages' values as views into the stream, read by the device during the call.
            GpuValuesBuffer values[kGfxProgramStageSlots] = {
                GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc),
                GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc),
                GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc)};
            GfxShaderStageBind binds[kGfxProgramStageSlots];
            const GpuProgram* programs[kGfxProgramStageSlots] = {};
            uint8_t* at = static_cast<uint8_t*>(const_cast<void*>(bytes));
            for (int s = 0; s < count; ++s)
            {
                programs[s] = static_cast<const GpuProgram*>(r.programs[s]);
                binds[s].parameters = static_cast<const GpuParameterLayout*>(r.parameters[s]);
                if (r.valueSizes[s] < 0)
                    continue;
                values[s].assign_external(at, at + r.valueSizes[s]);
                binds[s].values = &values[s];
                at += (size_t(r.valueSizes[s]) + 3) & ~size_t(3);
            }
            if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
                threadable->SetShadersThreadable(programs, binds, count);
            else
                device.SetShadersMainThread(programs, binds, count);
            return true;
        }
        case GfxCommand::ApplyShaderPropertiesShared:
        {
            GFX_READ(ApplyShaderPropertiesShared)
            ShaderPropertySheet* sheet = static_cast<ShaderPropertySheet*>(r.properties);
            device.ApplyShaderPropertiesShared(*sheet);
            sheet->Release(); // the client's reference
            return true;
        }
        default:
            return false;
    }
}

// Stage and constant-buffer bindings and plug-in callbacks.
bool GfxDeviceWorker::ExecuteBindings([[maybe_unused]] int32_t id, [[maybe_unused]] GfxCommandReader& reader,
                                      [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::SetShaderStageBindings:
        {
            GFX_READ(SetShaderStageBindings)
            const void* bytes = nullptr;
            if (r.count < 0 || r.count > kGfxMaxStageBindings ||
                !reader.ReadArray(sizeof(uint32_t) * 2 * size_t(r.count), bytes))
            {
                endRun = true;
                return true;
            }
            uint32_t bindings[kGfxMaxStageBindings][2];
            if (r.count > 0)
                std::memcpy(bindings, bytes, sizeof(uint32_t) * 2 * size_t(r.count));
            device.SetShaderStageBindings(r.shaderStage, r.count, r.count > 0 ? bindings : nullptr);
            return true;
        }
        case GfxCommand::SetConstantBufferBindings:
        {
            GFX_READ(SetConstantBufferBindings)
            const void* current = nullptr;
            const void* previous = nullptr;
            const size_t bytes = sizeof(CBBinding) * size_t(r.count < 0 ? 0 : r.count);
            if (r.count < 0 || r.count > kGfxMaxConstantBufferBindings || !reader.ReadArray(bytes, current))
            {
                endRun = true;
                return true;
            }
            dynamic_array<CBBinding> bindings(size_t(r.count) * 2, kMemTempAlloc);
            if (bytes != 0)
                std::memcpy(static_cast<void*>(bindings.data()), current, bytes);
            if (r.hasPrevious != 0)
            {
                if (!reader.ReadArray(bytes, previous))
                {
                    endRun = true;
                    return true;
                }
                if (bytes != 0)
                    std::memcpy(static_cast<void*>(bindings.data() + r.count), previous, bytes);
            }
            device.SetConstantBufferBindings(
                bindings.data(), r.hasPrevious != 0 ? bindings.data() + r.count : nullptr, r.count, r.flags);
            return true;
        }
        case GfxCommand::UpdateConstantBuffersFromJob:
        {
            GFX_READ(UpdateConstantBuffersFromJob)
            const void* blockBytes = nullptr;
            const void* idBytes = nullptr;
            const void* sizeBytes = nullptr;
            const size_t count = r.count > 0 ? size_t(r.count) : 0;
            if (r.count < 0 || r.count > kGfxMaxConstantBufferBindings ||
                !reader.ReadArray(sizeof(void*) * count, blockBytes) ||
                !reader.ReadArray(sizeof(CBBinding) * count, idBytes) ||
                !reader.ReadArray(sizeof(int32_t) * count, sizeBytes))
            {
                endRun = true;
                return true;
            }
            JobFence fence;
            std::memcpy(static_cast<void*>(&fence), &r.fence, sizeof(fence));
            SyncFence(fence);
            for (size_t i = 0; i < count; ++i)
            {
                void* block = nullptr;
                CBBinding binding;
                int32_t size = 0;
                std::memcpy(&block, static_cast<const uint8_t*>(blockBytes) + i * sizeof(void*),
                            sizeof(block));
                std::memcpy(static_cast<void*>(&binding),
                            static_cast<const uint8_t*>(idBytes) + i * sizeof(CBBinding), sizeof(binding));
                std::memcpy(&size, static_cast<const uint8_t*>(sizeBytes) + i * sizeof(int32_t),
                            sizeof(size));
                if (block == nullptr)
                    continue;
                device.UpdateConstantBuffer(binding.name, binding.size, block, size);
                FreeWithLabel(block, kMemTempJobAlloc);
            }
            return true;
        }
        default:
            return false;
    }
}

// Indirect buffer draws, display lists and the end of a stream.
bool GfxDeviceWorker::ExecuteListsAndIndirect([[maybe_unused]] int32_t id,
                                              [[maybe_unused]] GfxCommandReader& reader,
                                              [[maybe_unused]] bool& endRun)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::DrawBuffersIndirect:
        {
            GFX_READ(DrawBuffersIndirect)
            const void* streamBytes = nullptr;
            if (r.streamCount < 0 || r.streamCount > kGfxMaxDrawStreams ||
                !reader.ReadArray(sizeof(VertexStreamSource) * size_t(r.streamCount), streamBytes))
            {
                endRun = true;
                return true;
            }
            VertexStreamSource streams[kGfxMaxDrawStreams];
            if (r.streamCount > 0)
                std::memcpy(static_cast<void*>(streams), streamBytes,
                            sizeof(VertexStreamSource) * size_t(r.streamCount));
            device.DrawBuffersIndirect(static_cast<GfxBuffer*>(r.indexBuffer), streams, r.streamCount,
                                       r.topology, GfxCommandConvert<ComputeBufferID>(r.arguments),
                                       r.argumentsOffset,
                                       static_cast<VertexDeclaration*>(r.vertexDeclaration));
            reader.Release();
            return true;
        }
        case GfxCommand::CallDisplayList:
        {
            GFX_READ(CallDisplayList)
            ThreadedDisplayList* list = static_cast<ThreadedDisplayList*>(r.displayList);
            const void* values = nullptr;
            if (!reader.ReadArray(r.patchBytes, values))
            {
                endRun = true;
                return true;
            }
            // Values that do not match the list's patches leave it unpatched and unrun.
            if (list->ApplyPatchValues(values, r.patchBytes))
                RunDisplayList(*list);
            list->Release();
            return true;
        }
        case GfxCommand::EndOfStream:
            reader.Release();
            endRun = true;
            return true;
        default:
            return false;
    }
}
#undef GFX_READ
