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
#include "Runtime/Utilities/HandleTable.h"

using namespace GfxWorkerParts;

namespace
{
// The vertex streams of a draw (at most kGfxMaxDrawStreams), copied out of the stream, which is only
// 4-byte aligned. False when the count is out of range or the stream failed.
bool ReadStreams(GfxCommandReader& reader, int32_t count, VertexStreamSource (&streams)[kGfxMaxDrawStreams])
{
    // The count is tested before it is multiplied or used to fill streams, so the copy cannot pass
    // the end of the caller's array. A count of 0 succeeds and leaves streams untouched.
    const void* bytes = nullptr;
    if (count < 0 || count > kGfxMaxDrawStreams ||
        !reader.ReadArray(sizeof(VertexStreamSource) * size_t(count), bytes))
        return false;
    if (count > 0)
        std::memcpy(static_cast<void*>(streams), bytes, sizeof(VertexStreamSource) * size_t(count));
    return true;
}
} // namespace

// Ownership, plug-ins, null geometry, stereo targets, uploads and profiling.
void GfxDeviceWorker::Execute(const GfxRecord::OwnershipToRenderThread&, GfxCommandReader&, bool&)
{
    m_Device->AcquireThreadOwnership();
    // This runs on the thread that is taking the device, so pthread_self() records the render
    // thread as its owner. It has to stay in this command and cannot be moved to the thread that
    // recorded it.
    SetRealGfxDeviceThreadOwnership(pthread_self());
    m_OwnsDevice.store(true, std::memory_order_release);
    // The flag is stored before the signal, so a thread woken by the handshake already sees the
    // new owner through OwnsDevice().
    m_Handshake.Signal();
}

void GfxDeviceWorker::Execute(const GfxRecord::OwnershipToMainThread&, GfxCommandReader&, bool&)
{
    // The device is let go before the flag and the signal announce it; signalling earlier would
    // let the woken thread use the device while this one still holds it.
    m_Device->ReleaseThreadOwnership();
    m_OwnsDevice.store(false, std::memory_order_release);
    m_Handshake.Signal();
}

void GfxDeviceWorker::Execute(const GfxRecord::InsertCallbackWithData& r, GfxCommandReader& reader,
                              bool& endRun)
{
    void* data = nullptr;
    // A positive dataSize means the bytes themselves follow, padded to 4: a size of 5 consumes 8
    // bytes. Otherwise a single pointer follows and is handed to the callback as it is, so the two
    // forms consume different amounts and the test must match the writer's.
    if (r.dataSize > 0)
    {
        const void* bytes = nullptr;
        if (!reader.ReadArray((size_t(r.dataSize) + 3) & ~size_t(3), bytes))
            return StopRun(endRun);
        // In this form data points into the stream, so the callback's bytes are not a copy that
        // outlives the command.
        data = const_cast<void*>(bytes);
    }
    else
    {
        const void* pointer = nullptr;
        if (!reader.ReadArray(sizeof(void*), pointer))
            return StopRun(endRun);
        std::memcpy(&data, pointer, sizeof(data));
    }
    GfxPluginDataCallback callback = nullptr;
    // Copied bytewise, which reads the field whatever its type and alignment in the record.
    std::memcpy(&callback, &r.callback, sizeof(callback));
    m_Device->InsertCallbackWithData(callback, r.eventId, data, r.dataSize);
}

// Dynamic vertex buffers, the plain and naming commands, and buffer draws.
void GfxDeviceWorker::Execute(const GfxRecord::DynamicVBOChunk& r, GfxCommandReader& reader, bool& endRun)
{
    GfxDevice& device = *m_Device;
    const bool valid = device.IsValidState();
    // AcquireChunk below may rewrite this local copy; the record keeps the client's handle, which
    // is needed again at the end.
    DynamicVBOChunkHandle handle; // the record field is only 4-byte aligned
    std::memcpy(static_cast<void*>(&handle), &r.chunk, sizeof(handle));
    const uint32_t vertexCount = uint32_t(r.vertexCount);
    const uint32_t indexCount = uint32_t(r.indexCount);
    // With an invalid device no buffer is looked up, acquired stays false, and the command only
    // consumes its data.
    DynamicVBO* real = valid ? &GfxDeviceGetOrCreateLazyMember(device) : nullptr;
    const bool acquired =
        real != nullptr && real->AcquireChunk(uint32_t(r.vertexStride), vertexCount, uint32_t(r.indexStride),
                                              indexCount, r.value, &handle);
    // The bytes are read in every case, so the stream stays in step.
    const size_t vertexBytes = size_t(uint32_t(r.vertexStride)) * vertexCount;
    const void* bytes = nullptr;
    if (!reader.ReadBufferData(vertexBytes, false, bytes))
        return StopRun(endRun);
    // The vertices are dropped when no chunk was acquired or it has no vertex memory. The block is
    // then released exactly as after a copy.
    if (acquired && handle.vertexData != nullptr && vertexBytes != 0)
        std::memcpy(handle.vertexData, bytes, vertexBytes);
    reader.ReleaseBufferData();
    // An index block is in the stream only when indexCount is not 0, so reading one for an
    // unindexed chunk would swallow the start of the next command.
    if (indexCount != 0)
    {
        const size_t indexBytes = size_t(uint32_t(r.indexStride)) * indexCount;
        if (!reader.ReadBufferData(indexBytes, false, bytes))
            return StopRun(endRun);
        if (acquired && handle.indexData != nullptr && indexBytes != 0)
            std::memcpy(handle.indexData, bytes, indexBytes);
        reader.ReleaseBufferData();
    }
    if (acquired)
    {
        // Submitted after both copies, because the vertex and index memory of the handle must be
        // filled by then.
        real->SubmitChunk(handle, vertexCount, indexCount);
        // The client's handle is read from the record a second time, since handle may now hold the
        // renewed one. The pair lets RealDynamicChunk translate the draws that follow.
        DynamicVBOChunkHandle recorded;
        std::memcpy(static_cast<void*>(&recorded), &r.chunk, sizeof(recorded));
        RememberDynamicChunk(recorded, handle);
    }
}

void GfxDeviceWorker::RememberDynamicChunk(const DynamicVBOChunkHandle& recorded, const DynamicVBOChunkHandle& real)
{
    DynamicChunkAlias alias;
    alias.recorded = recorded;
    alias.real = real;
    // Only the identity of the chunk is kept. The data pointers were for filling it and are
    // cleared so that no later draw can write or read through them.
    alias.real.vertexData = nullptr;
    alias.real.indexData = nullptr;
    // While the ring is filling, entries are appended and the next position equals the size,
    // wrapping to 0 when the last slot is taken. With 3 entries it is 3; with 1024 it is 0, so the
    // next call overwrites the oldest entry.
    if (m_DynamicChunkAliases.size() < kDynamicChunkAliases)
    {
        m_DynamicChunkAliases.push_back(alias);
        m_NextDynamicChunkAlias = m_DynamicChunkAliases.size() % kDynamicChunkAliases;
        return;
    }
    m_DynamicChunkAliases[m_NextDynamicChunkAlias] = alias;
    m_NextDynamicChunkAlias = (m_NextDynamicChunkAlias + 1) % kDynamicChunkAliases;
}

DynamicVBOChunkHandle GfxDeviceWorker::RealDynamicChunk(const DynamicVBOChunkHandle& recorded) const
{
    const size_t count = m_DynamicChunkAliases.size();
    // Steps back from the newest entry. With 3 entries and next position 3, step 1 looks at (3 + 3
    // - 1) % 3 = 2, the last one appended; in a full ring with next position 0 it looks at 1023.
    // An empty ring skips the loop, so there is no division by 0.
    for (size_t step = 1; step <= count; ++step)
    {
        const DynamicChunkAlias& alias = m_DynamicChunkAliases[(m_NextDynamicChunkAlias + count - step) % count];
        // Both the id and the frame stamp must match, because the same chunk id can appear with
        // another frame's stamp. Searching newest first makes the latest of two equal recordings
        // win.
        if (alias.recorded.chunkId == recorded.chunkId && alias.recorded.frameStamp == recorded.frameStamp)
            return alias.real;
    }
    // A handle not in the ring is used unchanged, either because it was not remembered or because
    // 1024 newer chunks have pushed it out.
    return recorded;
}

void GfxDeviceWorker::Execute(const GfxRecord::DynamicVBODraw& r, GfxCommandReader& reader, bool& endRun)
{
    GfxDevice& device = *m_Device;
    const void* ranges = nullptr;
    // The ranges are consumed before the device state is tested, so a draw that is skipped still
    // leaves the reader at the next command. A count of 0 or less has no ranges in the stream and
    // passes null with 0.
    if (r.count > 0 && !reader.ReadArray(sizeof(DynamicVBODrawRange) * size_t(r.count), ranges))
        return StopRun(endRun);
    DynamicVBOChunkHandle handle;
    std::memcpy(static_cast<void*>(&handle), &r.chunk, sizeof(handle));
    const auto* drawRanges = static_cast<const DynamicVBODrawRange*>(ranges);
    const uint32_t rangeCount = r.count > 0 ? uint32_t(r.count) : 0;
    if (!device.IsValidState())
        return;
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(device);
    handle = RealDynamicChunk(handle);
    // The declaration pointer selects the kind of draw: with one, the ranges are drawn with that
    // declaration; without one, value is passed to RenderChunk as an unsigned number in its place.
    if (r.vertexDeclaration != nullptr)
        vbo.DrawRanges(handle, static_cast<VertexDeclaration*>(r.vertexDeclaration), drawRanges, rangeCount);
    else
        vbo.RenderChunk(handle, uint32_t(r.value), drawRanges, rangeCount);
}

// The naming commands: the object, then the name.
#define GFX_NAME_EXECUTE(name, Object)                                                                       \
    void GfxDeviceWorker::Execute(const GfxRecord::name& r, GfxCommandReader& reader, bool& endRun)          \
    {                                                                                                        \
        endRun = !ExecuteName<Object>(*m_Device, &GfxDevice::name, r, reader);                               \
    }
// Expands to one Execute for each command in the list. Each passes the GfxDevice member of the
// same name to ExecuteName, whose false result ends the run, so a new naming command needs an
// entry in the list and a device member of that name.
GFX_NAME_COMMANDS(GFX_NAME_EXECUTE)
#undef GFX_NAME_EXECUTE

void GfxDeviceWorker::Execute(const GfxRecord::DrawBuffers& r, GfxCommandReader& reader, bool& endRun)
{
    const void* rangeBytes = nullptr;
    VertexStreamSource streams[kGfxMaxDrawStreams];
    // The streams are copied out by ReadStreams before the ranges are read, as the second read may
    // invalidate the first one's bytes. The range count is checked before anything is consumed.
    if (r.rangeCount < 0 || r.rangeCount > kGfxMaxDrawRanges ||
        !ReadStreams(reader, r.streamCount, streams) ||
        !reader.ReadArray(sizeof(DrawBuffersRange) * size_t(r.rangeCount), rangeBytes))
        return StopRun(endRun);
    // The ranges are copied into aligned temporary memory because the device takes them as typed
    // structures.
    dynamic_array<DrawBuffersRange> ranges(size_t(r.rangeCount), kMemTempAlloc);
    if (r.rangeCount > 0)
        std::memcpy(static_cast<void*>(ranges.data()), rangeBytes,
                    sizeof(DrawBuffersRange) * size_t(r.rangeCount));
    m_Device->DrawBuffers(static_cast<GfxBuffer*>(r.indexBuffer), streams, r.streamCount, ranges.data(),
                          r.rangeCount, static_cast<VertexDeclaration*>(r.vertexDeclaration));
}

// Asynchronous read-back, shader properties and program bindings.
void GfxDeviceWorker::Execute(const GfxRecord::CreateAsyncReadbackData& r, GfxCommandReader&, bool&)
{
    // The proxy is what the client holds; the real object is put into it here, and later read-back
    // commands find it there because they run after this one.
    static_cast<ThreadedAsyncReadbackData*>(r.readback)->realData = m_Device->CreateAsyncReadbackData();
}

void GfxDeviceWorker::Execute(const GfxRecord::DeleteAsyncReadbackData& r, GfxCommandReader&, bool&)
{
    ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(r.readback);
    // The real object goes first, since the proxy holds the only pointer used here to reach it. A
    // proxy that never received one is just freed.
    if (proxy->realData != nullptr)
        m_Device->DeleteAsyncReadbackData(proxy->realData);
    DeleteWithLabel(proxy, kMemGfxThread);
}

void GfxDeviceWorker::Execute(const GfxRecord::RequestAsyncReadbackData& r, GfxCommandReader&, bool&)
{
    ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(r.readback);
    if (proxy->realData != nullptr)
        m_Device->RequestAsyncReadbackData(proxy->realData, r.request);
    // The request number is stored even when there is no real object, so a client watching for
    // completion is not left waiting on it.
    proxy->StoreCompleted(r.requestNumber);
}

void GfxDeviceWorker::Execute(const GfxRecord::UpdateAsyncReadbackData& r, GfxCommandReader&, bool&)
{
    ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(r.readback);
    if (proxy->realData != nullptr)
        m_Device->UpdateAsyncReadbackData(proxy->realData, r.wait.value != 0);
    // Stored before the signal below, so a thread released by the semaphore already sees this
    // request number as completed.
    proxy->StoreCompleted(r.requestNumber);
    // One signal for each update that asked to wait, including one without a real object. An extra
    // signal would let a later wait return too early, and a missing one would block the waiter.
    if (r.wait.value != 0)
        m_ReadbackDone.Signal();
}

void GfxDeviceWorker::Execute(const GfxRecord::ApplyShaderPropertiesCopied& r, GfxCommandReader& reader,
                              bool& endRun)
{
    const void* bytes = nullptr;
    // The size must be a whole number of 4-byte lanes: 12 gives 3 lanes, 10 is refused and ends
    // the run.
    if (r.size < 0 || (r.size % 4) != 0 || !reader.ReadArray(size_t(r.size), bytes))
        return StopRun(endRun);
    dynamic_array<uint32_t> lanes(size_t(r.size) / 4, kMemTempAlloc);
    if (r.size != 0)
        std::memcpy(lanes.data(), bytes, size_t(r.size));
    ShaderPropertySheet sheet;
    // Lanes that do not decode into a sheet only skip the apply. Their bytes are already consumed,
    // so the run can go on.
    if (GfxReadShaderPropertyLanes(lanes.data(), lanes.size(), sheet))
        m_Device->ApplyShaderPropertiesCopied(sheet);
}

void GfxDeviceWorker::Execute(const GfxRecord::SetShadersMainThread& r, GfxCommandReader& reader,
                              bool& endRun)
{
    GfxDevice& device = *m_Device;
    // The stage count is clamped instead of refused, which keeps the loops inside the fixed arrays
    // of the record and of this function.
    const int count = std::clamp(r.stageCount, 0, int(kGfxProgramStageSlots));
    size_t total = 0;
    // All stages' values lie in one block, each padded to 4 bytes. Sizes 10, -1 and 8 give 12 + 0
    // + 8 = 20 bytes, with the third stage's values at offset 12.
    for (int s = 0; s < count; ++s)
        total += r.valueSizes[s] > 0 ? (size_t(r.valueSizes[s]) + 3) & ~size_t(3) : 0;
    const void* bytes = nullptr;
    if (!reader.ReadArray(total, bytes))
        return StopRun(endRun);
    // The stages' values as views into the stream, read by the device during the call.
    GpuValuesBuffer values[kGfxProgramStageSlots] = {
        GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc),
        GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc), GpuValuesBuffer(kMemTempAlloc)};
    GfxShaderStageBind binds[kGfxProgramStageSlots];
    const GpuProgram* programs[kGfxProgramStageSlots] = {};
    uint8_t* at = static_cast<uint8_t*>(const_cast<void*>(bytes));
    for (int s = 0; s < count; ++s)
    {
        programs[s] = static_cast<const GpuProgram*>(r.programs[s]);
        binds[s].parameters = static_cast<const GpuParameterLayout*>(r.parameters[s]);
        // A negative size means the stage has no values: nothing is attached and at does not move.
        // A size of 0 is different, as it attaches an empty buffer.
        if (r.valueSizes[s] < 0)
            continue;
        values[s].assign_external(at, at + r.valueSizes[s]);
        binds[s].values = &values[s];
        // This step must use the same rounding as the total above, or the later stages would read
        // their neighbours' values.
        at += (size_t(r.valueSizes[s]) + 3) & ~size_t(3);
    }
    // A device that implements the threadable interface is called through it; any other gets the
    // plain call with the same arguments.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
        threadable->SetShadersThreadable(programs, binds, count);
    else
        device.SetShadersMainThread(programs, binds, count);
}

void GfxDeviceWorker::Execute(const GfxRecord::ApplyShaderPropertiesShared& r, GfxCommandReader&, bool&)
{
    ShaderPropertySheet* sheet = static_cast<ShaderPropertySheet*>(r.properties);
    // The sheet is shared with the client, not copied, so it is used before the reference is
    // dropped; after Release it may no longer exist.
    m_Device->ApplyShaderPropertiesShared(*sheet);
    sheet->Release(); // the client's reference
}

// Stage and constant-buffer bindings and plug-in callbacks.
void GfxDeviceWorker::Execute(const GfxRecord::SetShaderStageBindings& r, GfxCommandReader& reader,
                              bool& endRun)
{
    const void* bytes = nullptr;
    // Each binding is a pair of 32-bit values, so 3 bindings consume 24 bytes. The count is
    // checked first because the local array has a fixed size.
    if (r.count < 0 || r.count > kGfxMaxStageBindings ||
        !reader.ReadArray(sizeof(uint32_t) * 2 * size_t(r.count), bytes))
        return StopRun(endRun);
    uint32_t bindings[kGfxMaxStageBindings][2];
    if (r.count > 0)
        std::memcpy(bindings, bytes, sizeof(uint32_t) * 2 * size_t(r.count));
    // An empty list is passed as null with count 0, so the device does not see the uninitialised
    // array.
    m_Device->SetShaderStageBindings(r.shaderStage, r.count, r.count > 0 ? bindings : nullptr);
}

void GfxDeviceWorker::Execute(const GfxRecord::SetConstantBufferBindings& r, GfxCommandReader& reader,
                              bool& endRun)
{
    const void* current = nullptr;
    const void* previous = nullptr;
    // A negative count is replaced by 0 here because the size is computed before the range test on
    // the next line refuses it.
    const size_t bytes = sizeof(CBBinding) * size_t(r.count < 0 ? 0 : r.count);
    if (r.count < 0 || r.count > kGfxMaxConstantBufferBindings || !reader.ReadArray(bytes, current))
        return StopRun(endRun);
    // One array holds both lists: the current bindings in the first half and the previous ones in
    // the second. With a count of 3, the current ones are entries 0 to 2 and the previous ones 3
    // to 5.
    dynamic_array<CBBinding> bindings(size_t(r.count) * 2, kMemTempAlloc);
    if (bytes != 0)
        std::memcpy(static_cast<void*>(bindings.data()), current, bytes);
    // The second list is in the stream only when hasPrevious is set. The first has already been
    // copied, so this read may invalidate its bytes.
    if (r.hasPrevious != 0)
    {
        if (!reader.ReadArray(bytes, previous))
            return StopRun(endRun);
        if (bytes != 0)
            std::memcpy(static_cast<void*>(bindings.data() + r.count), previous, bytes);
    }
    m_Device->SetConstantBufferBindings(
        bindings.data(), r.hasPrevious != 0 ? bindings.data() + r.count : nullptr, r.count, r.flags);
}

void GfxDeviceWorker::Execute(const GfxRecord::UpdateConstantBuffersFromJob& r, GfxCommandReader& reader,
                              bool& endRun)
{
    const void* blockBytes = nullptr;
    const void* idBytes = nullptr;
    const void* sizeBytes = nullptr;
    const size_t count = r.count > 0 ? size_t(r.count) : 0;
    // The three arrays are stored one after another, not interleaved: all block pointers, then all
    // bindings, then all sizes. Entry i of each belongs to the same buffer.
    if (r.count < 0 || r.count > kGfxMaxConstantBufferBindings ||
        !reader.ReadArray(sizeof(void*) * count, blockBytes) ||
        !reader.ReadArray(sizeof(CBBinding) * count, idBytes) ||
        !reader.ReadArray(sizeof(int32_t) * count, sizeBytes))
        return StopRun(endRun);
    JobFence fence;
    std::memcpy(static_cast<void*>(&fence), &r.fence, sizeof(fence));
    // The wait comes before any block is touched, so the jobs behind the fence have finished with
    // the blocks before they are uploaded and freed.
    SyncFence(fence);
    for (size_t i = 0; i < count; ++i)
    {
        void* block = nullptr;
        CBBinding binding;
        int32_t size = 0;
        std::memcpy(&block, static_cast<const uint8_t*>(blockBytes) + i * sizeof(void*), sizeof(block));
        std::memcpy(static_cast<void*>(&binding),
                    static_cast<const uint8_t*>(idBytes) + i * sizeof(CBBinding), sizeof(binding));
        std::memcpy(&size, static_cast<const uint8_t*>(sizeBytes) + i * sizeof(int32_t), sizeof(size));
        // An entry without a block has nothing to upload or free. It still takes its place in all
        // three arrays, so the index of the others does not shift.
        if (block == nullptr)
            continue;
        m_Device->UpdateConstantBuffer(binding.name, binding.size, block, size);
        // The command hands over ownership of the block, which is freed as soon as the device call
        // returns. The label must be the one it was allocated with.
        FreeWithLabel(block, kMemTempJobAlloc);
    }
}

// Indirect buffer draws, display lists and the end of a stream.
void GfxDeviceWorker::Execute(const GfxRecord::DrawBuffersIndirect& r, GfxCommandReader& reader, bool& endRun)
{
    VertexStreamSource streams[kGfxMaxDrawStreams];
    if (!ReadStreams(reader, r.streamCount, streams))
        return StopRun(endRun);
    m_Device->DrawBuffersIndirect(static_cast<GfxBuffer*>(r.indexBuffer), streams, r.streamCount, r.topology,
                                  GfxCommandConvert<ComputeBufferID>(r.arguments), r.argumentsOffset,
                                  static_cast<VertexDeclaration*>(r.vertexDeclaration));
    // Consumed space is given back only after the draw, which uses the streams' local copy and not
    // the stream's bytes.
    reader.ReleaseRead();
}

void GfxDeviceWorker::Execute(const GfxRecord::CallDisplayList& r, GfxCommandReader& reader, bool& endRun)
{
    ThreadedDisplayList* list = static_cast<ThreadedDisplayList*>(r.displayList);
    const void* values = nullptr;
    if (!reader.ReadArray(r.patchBytes, values))
        return StopRun(endRun);
    // Values that do not match the list's patches leave it unpatched and unrun.
    if (list->ApplyPatchValues(values, r.patchBytes))
        RunDisplayList(*list);
    // The reference is dropped after the run, whether or not the list ran, because the list's
    // recorded commands must stay alive while they execute.
    list->Release();
}

void GfxDeviceWorker::Execute(const GfxRecord::EndOfStream&, GfxCommandReader& reader, bool& endRun)
{
    // Consumed space is given back before the run ends, as no later command of this run would do
    // it.
    reader.ReleaseRead();
    endRun = true;
}

// Dynamic batches: the device base's own implementation on the real device.
void GfxDeviceWorker::Execute(const GfxRecord::BeginDynamicBatching& r, GfxCommandReader&, bool&)
{
    // The qualified name bypasses virtual dispatch: the base version runs even if the real device
    // overrides the method. Append and end do the same, so the three steps of a batch work on the
    // same implementation.
    m_Device->GfxDevice::BeginDynamicBatching(r.channelMask, r.vertexStride,
                                              static_cast<VertexDeclaration*>(r.declaration), r.vertexCount,
                                              r.indexCount, GfxPrimitiveType(r.topology));
}

void GfxDeviceWorker::Execute(const GfxRecord::AppendToDynamicBatch& r, GfxCommandReader& reader,
                              bool& endRun)
{
    // Counts beyond what a batch can hold mean the stream is out of step.
    if (uint64_t(r.vertexCount) * r.vertexStride > kMaxDynamicChunkBytes ||
        r.indexCount > kMaxDynamicChunkBytes / sizeof(uint16_t) ||
        !m_BatchIndices.resize_uninitialized(r.indexCount))
    {
        ErrorStringMsg("AppendToDynamicBatch: %u vertices of %u bytes and %u indices cannot be read",
                       r.vertexCount, r.vertexStride, r.indexCount);
        return StopRun(endRun);
    }
    const void* bytes = nullptr;
    // The indices come before the vertices in the stream and are copied into the member array,
    // because their block must be released before the vertex block is read. Without indices there
    // is no block to read.
    if (r.indexCount != 0)
    {
        if (!reader.ReadBufferData(size_t(r.indexCount) * sizeof(uint16_t), false, bytes))
            return StopRun(endRun);
        std::memcpy(m_BatchIndices.data(), bytes, size_t(r.indexCount) * sizeof(uint16_t));
        reader.ReleaseBufferData();
    }
    if (!reader.ReadBufferData(size_t(r.vertexCount) * r.vertexStride, false, bytes))
        return StopRun(endRun);
    DynamicBatchSource source;
    // The vertices are not copied: the source points into the stream, which is why the block is
    // released only after the append below.
    source.vertexData = static_cast<const uint8_t*>(bytes);
    source.vertexStride = r.vertexStride;
    source.vertexCount = r.vertexCount;
    source.channels = r.channels;
    Matrix4x4f matrix;
    std::memcpy(matrix.m_Data, r.matrix, sizeof(r.matrix));
    m_Device->GfxDevice::AppendToDynamicBatch(source, r.channelMask, 0, r.vertexCount, m_BatchIndices.data(),
                                              r.indexCount, matrix);
    reader.ReleaseBufferData();
    reader.ReleaseRead();
}

void GfxDeviceWorker::Execute(const GfxRecord::EndDynamicBatching& r, GfxCommandReader&, bool&)
{
    m_Device->GfxDevice::EndDynamicBatching(r.transformType);
}

// Geometry jobs: the device base's own implementation on the real device, under real fences.
namespace
{
// The instructions with each client fence replaced by a real fence made for it (remembered by the
// client fence's index). A fence the real device cannot make stays the client's, which the real
// device then refuses (logged).
template <class Instruction>
dynamic_array<Instruction> WithRealFences(GfxDevice& device,
                                          std::unordered_map<uint32_t, GeometryJobFence>& fences,
                                          const Instruction* jobs, uint32_t count)
{
    // The caller's instructions are left alone; only this copy gets real fences. If the copy
    // cannot be allocated, whatever the array then holds is returned and no fence is made.
    dynamic_array<Instruction> real(kMemTempAlloc);
    if (!real.assign(jobs, jobs + count))
        return real;
    for (Instruction& instruction : real)
    {
        const GeometryJobFence fence = device.CreateGeometryJobFence();
        if (fence == kNoGeometryJobFence)
            continue;
        // The map is keyed by the index part of the client's handle, the same key EndGeometryJob
        // looks up.
        const uint32_t index = HandleTableGetIndex(instruction.fence);
        const auto previous = fences.find(index);
        // An index still in the map belongs to an earlier job that was not ended. Its real fence
        // is ended before the entry is overwritten, otherwise nothing here could reach that fence
        // again.
        if (previous != fences.end())
            device.GfxDevice::EndGeometryJob(previous->second);
        fences[index] = fence;
        instruction.fence = fence;
    }
    return real;
}
} // namespace

void GfxDeviceWorker::ScheduleGeometryJobs(GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs,
                                           uint32_t count)
{
    const dynamic_array<GeometryJobInstruction> real =
        WithRealFences(*m_Device, m_GeometryFences, jobs, count);
    // The size of the returned array is passed, not count, so the device is not told of more
    // instructions than the copy holds.
    m_Device->GfxDevice::ScheduleGeometryJobs(jobFunction, real.data(), uint32_t(real.size()));
}

void GfxDeviceWorker::ScheduleComputeBufferJobs(GeometryJobFunc jobFunction,
                                                GeometryJobPostScheduleFunc postSchedule,
                                                const ComputeBufferJobInstruction* jobs, uint32_t count)
{
    const dynamic_array<ComputeBufferJobInstruction> real =
        WithRealFences(*m_Device, m_GeometryFences, jobs, count);
    m_Device->GfxDevice::ScheduleComputeBufferJobs(jobFunction, postSchedule, real.data(),
                                                   uint32_t(real.size()));
}

void GfxDeviceWorker::EndGeometryJob(uint32_t fenceIndex)
{
    const auto found = m_GeometryFences.find(fenceIndex);
    // An index without an entry is ignored: its job was already ended, its frame was closed, or no
    // real fence could be made for it.
    if (found == m_GeometryFences.end())
        return;
    // The fence is copied before the erase, which invalidates the iterator.
    const GeometryJobFence fence = found->second;
    m_GeometryFences.erase(found);
    m_Device->GfxDevice::EndGeometryJob(fence);
}

void GfxDeviceWorker::EndGeometryJobFrame()
{
    m_Device->GfxDevice::EndGeometryJobFrame();
    // The frame's end covers the fences that are left, so their entries are forgotten. A later
    // EndGeometryJob for one of them finds nothing and does nothing.
    m_GeometryFences.clear();
}

namespace
{
// A scheduling's instructions: the data block of count of them.
template <class Instruction>
bool ReadGeometryJobs(GfxCommandReader& reader, int32_t count, dynamic_array<Instruction>& out)
{
    // A count of 0 is refused too, so a scheduling command must carry at least one job. The check
    // comes before the size is computed and logs the count that ends the run.
    if (count <= 0 || uint32_t(count) > kGfxMaxGeometryJobs)
    {
        ErrorStringMsg("Geometry jobs: %d jobs cannot be read", count);
        return false;
    }
    const void* bytes = nullptr;
    if (!reader.ReadBufferData(size_t(count) * sizeof(Instruction), false, bytes))
        return false;
    // If the array cannot grow, the block is still released before false is returned, so each
    // successful read has its release.
    const bool copied = out.resize_uninitialized(size_t(count));
    if (copied)
        std::memcpy(static_cast<void*>(out.data()), bytes, size_t(count) * sizeof(Instruction));
    reader.ReleaseBufferData();
    return copied;
}
} // namespace

void GfxDeviceWorker::Execute(const GfxRecord::ScheduleGeometryJobs& r, GfxCommandReader& reader,
                              bool& endRun)
{
    dynamic_array<GeometryJobInstruction> jobs(kMemTempAlloc);
    if (!ReadGeometryJobs(reader, r.count, jobs))
        return StopRun(endRun);
    // The copy in jobs lets the stream block be released before scheduling, which then works on
    // aligned instructions.
    ScheduleGeometryJobs(GfxCommandConvert<GeometryJobFunc>(r.jobFunction), jobs.data(), uint32_t(r.count));
}

void GfxDeviceWorker::Execute(const GfxRecord::ScheduleComputeBufferJobs& r, GfxCommandReader& reader,
                              bool& endRun)
{
    dynamic_array<ComputeBufferJobInstruction> jobs(kMemTempAlloc);
    if (!ReadGeometryJobs(reader, r.count, jobs))
        return StopRun(endRun);
    ScheduleComputeBufferJobs(GfxCommandConvert<GeometryJobFunc>(r.jobFunction),
                              GfxCommandConvert<GeometryJobPostScheduleFunc>(r.postScheduleFunction),
                              jobs.data(), uint32_t(r.count));
    // The instructions were copied and scheduled by now, so the space this command took in the
    // stream can be given back.
    reader.ReleaseRead();
}

void GfxDeviceWorker::Execute(const GfxRecord::EndGeometryJob& r, GfxCommandReader&, bool&)
{
    EndGeometryJob(uint32_t(r.fenceHandle));
}

void GfxDeviceWorker::Execute(const GfxRecord::EndGeometryJobFrame&, GfxCommandReader&, bool&)
{
    EndGeometryJobFrame();
}
