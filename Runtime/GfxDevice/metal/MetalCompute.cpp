// The Metal device's compute programs, dispatches, random-write targets and compute-buffer data.
// Compute blobs come from shader data: the kernel's source followed by a 12-byte tail of three
// thread-group sizes; a blob without room for the tail is refused. Buffer ranges given by callers
// are checked against the buffer's data before anything is copied.

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/metal/MetalTextureState.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/GfxDevice/ComputeBufferTypes.h"

namespace
{
constexpr size_t kComputeTail = 12;

// A handle is the program's address, so handle 0 gives null, which the callers test for.
MetalComputeProgram* ProgramOf(ComputeProgramHandle handle)
{
    return reinterpret_cast<MetalComputeProgram*>(handle);
}
} // namespace

// The cache is keyed by the function object's address, not by its source, so two programs built
// from the same source each get a pipeline. An error text is only logged here; the caller learns
// of success or failure from the returned state.
mtl::ComputePipelineState GfxDeviceMetal::MetalComputePipelineFor(const mtl::Function& function)
{
    const auto found = m_ComputePipelines.find(function.Get());
    if (found != m_ComputePipelines.end())
        return found->second;
    std::string error;
    mtl::ComputePipelineState state = m_Device.newComputePipelineState(function, &error);
    if (!error.empty())
        PrintConsole("Metal: Error creating compute pipeline state: %s\n%s\n", error.c_str(), "");
    m_ComputePipelines.emplace(function.Get(), state);
    return state;
}

// Library, function and pipeline are made first and the program is allocated last, so a failure on
// the way returns 0 with nothing to free.
ComputeProgramHandle GfxDeviceMetal::CreateComputeProgram(const uint8_t* code, size_t codeSize,
                                                          const char* name)
{
    // Without this capability bit no program is made, and nothing is logged.
    if ((GetGraphicsCaps().shaderCaps & 0x4000u) == 0)
        return 0;
    // The tail holds the thread-group size; a blob without room for it has no source either.
    if (code == nullptr || codeSize < kComputeTail)
    {
        PrintConsole("Metal: Failed to create compute library\n");
        return 0;
    }
    // A blob of 1012 bytes has 1000 bytes of source, and the sizes start at byte 1000. The source
    // length is passed on explicitly, as no terminating zero separates it from the tail.
    const size_t sourceSize = codeSize - kComputeTail;
    const mtl::Library library =
        CreateMetalLibrary(reinterpret_cast<const char*>(code), sourceSize, MetalRemapKey());
    if (!library)
    {
        PrintConsole("Metal: Failed to create compute library\n");
        return 0;
    }
    mtl::Function function = library.newFunction("computeMain");
    if (!function)
    {
        PrintConsole("Metal: Failed to get shader entry point\n");
        return 0;
    }
    if (name != nullptr && GetGraphicsCapsMetal().hasSetLabel)
        function.setLabel(name);
    const mtl::ComputePipelineState pipeline = MetalComputePipelineFor(function);
    if (!pipeline)
        return 0;
    MetalComputeProgram* program = NEW_WITH_LABEL(MetalComputeProgram, kMemGfxDevice)();
    program->function = function;
    program->pipeline = pipeline;
    // Copied bytewise because the tail begins wherever the source ends, which need not be an
    // aligned address.
    std::memcpy(program->threadGroup, code + sourceSize, kComputeTail);
    // Multiplied in 64 bits because the sizes come from the blob: 65536 * 65536 * 1 would wrap to
    // 0 in 32 bits and pass the check below.
    const uint64_t threads =
        uint64_t(program->threadGroup[0]) * program->threadGroup[1] * uint64_t(program->threadGroup[2]);
    // Going over the limit is reported, but the program is still returned. The count is capped at
    // INT32_MAX because the message prints it as an int.
    if (threads > pipeline.maxTotalThreadsPerThreadgroup())
        PrintConsole(
            "Metal: Compute shader (%s) has %d threads in a threadgroup which is more than the supported "
            "max of %d in this device\n",
            name != nullptr ? name : "", int(std::min<uint64_t>(threads, INT32_MAX)),
            int(pipeline.maxTotalThreadsPerThreadgroup()));
    return reinterpret_cast<ComputeProgramHandle>(program);
}

void GfxDeviceMetal::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    MetalComputeProgram* program = ProgramOf(handle);
    if (program == nullptr)
        return;
    // Searched by pipeline, so each entry that holds it goes. An entry left behind would keep the
    // pipeline alive and, being keyed by address, could answer for a later function made at the
    // same address. The loop goes on from what erase returns, since the erased iterator is no
    // longer valid.
    for (auto it = m_ComputePipelines.begin(); it != m_ComputePipelines.end();)
        it = it->second == program->pipeline ? m_ComputePipelines.erase(it) : std::next(it);
    // UpdateComputeResources reads the current program's pipeline, so the pointer must not outlive
    // the program.
    if (m_CurrentCompute == program)
        m_CurrentCompute = nullptr;
    DeleteWithLabel(program, kMemGfxDevice);
    // Clears the caller's handle, so destroying it a second time does nothing.
    handle = 0;
}

void GfxDeviceMetal::PrepareComputeProgram(ComputeProgramHandle handle)
{
    MetalComputeProgram* program = ProgramOf(handle);
    if (program == nullptr)
        return;
    // The order matters: the render pass and any open compute encoder have to end before a new
    // encoder can open on the command buffer. Starting a fresh one also means that no bindings of
    // an earlier program remain.
    MetalEndPass(true);
    MetalEndComputeEncoder(m_Commands);
    MetalEnsureCommandBuffer(m_Commands);
    MetalCurrentComputeEncoder(m_Commands);
    // The new encoder has nothing bound, so what the device remembers as bound no longer holds.
    InvalidateState();
    m_CurrentCompute = program;
    // Emptied so that the comparison in UpdateComputeResources fails and the pipeline is set on
    // the new encoder, even when the same program is prepared twice.
    m_LastComputePipeline = mtl::ComputePipelineState();
    MetalResetStages(TextureState(), 0, 0);
}

// Checks all the buffers before it touches a record, so one bad range leaves everything as it was.
// A negative bind slot means that the kernel does not use that buffer, and its range is not
// checked. Returns false only when the input is refused.
bool GfxDeviceMetal::MetalUpdateComputeConstantBuffers(int count, const uint8_t* data, size_t dataSize,
                                                       const uint32_t* sizes, const uint32_t* offsets,
                                                       const int32_t* bindSlots)
{
    // No buffers is a success with nothing to do; a positive count without its arrays is a
    // failure.
    if (count <= 0 || sizes == nullptr || offsets == nullptr || bindSlots == nullptr)
        return count <= 0;
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (bindSlots[i] < 0)
            continue;
        any = true;
        // Compared by subtraction so that a huge size cannot wrap the sum. With 256 bytes of data,
        // an offset of 240 leaves 16, so a size of 32 is refused. The offset test comes first
        // because it keeps the subtraction from going below zero.
        if (data == nullptr || offsets[i] > dataSize || sizes[i] > dataSize - offsets[i] ||
            bindSlots[i] >= kMetalBufferSlots)
        {
            ErrorStringMsg("Metal: compute constant buffer %d (%u bytes at %u, slot %d) lies outside its %zu "
                           "bytes of data or the %d buffer slots; no constant buffer was updated\n",
                           i, sizes[i], offsets[i], bindSlots[i], data != nullptr ? dataSize : size_t(0),
                           kMetalBufferSlots);
            return false;
        }
    }
    // With no slot in use the existing records are left alone.
    if (!any)
        return true;
    m_ConstantBuffers->ClearRecords();
    // The graphics records are gone: nothing may write through their old indices.
    m_InstancingRecord = -1;
    for (MetalBuiltinSlot& slot : m_BuiltinSlots)
        slot = MetalBuiltinSlot();
    // Every record first: adding one lays its block out anew, which would leave earlier writes behind.
    auto sizeOf = [&](int i) { return int32_t(std::min<uint32_t>(sizes[i], INT32_MAX)); };
    // The loop index serves as the buffer's name id. Skipped buffers leave a gap in the ids, not a
    // shift.
    for (int i = 0; i < count; ++i)
        if (bindSlots[i] >= 0)
            m_ConstantBuffers->Add(i, sizeOf(i), MetalCBRole::Ordinary, 0, bindSlots[i]);
    // Find needs the same id and the same capped size that Add was given, which is why both go
    // through sizeOf.
    for (int i = 0; i < count; ++i)
        if (bindSlots[i] >= 0)
            m_ConstantBuffers->Write(m_ConstantBuffers->Find(i, sizeOf(i)), 0, data + offsets[i], sizes[i]);
    m_ConstantBuffers->BindAllWritten(m_Bindings, m_Commands);
    return true;
}

void GfxDeviceMetal::UpdateComputeConstantBuffers(int count, const ComputeBufferID* /*buffers*/,
                                                  uint32_t /*dirtyMask*/, const uint8_t* data,
                                                  size_t dataSize, const uint32_t* sizes,
                                                  const uint32_t* offsets, const int32_t* bindings)
{
    MetalUpdateComputeConstantBuffers(count, data, dataSize, sizes, offsets, bindings);
}

// Runs between PrepareComputeProgram and the dispatch: sets the pipeline, then textures, then
// buffers on the open compute encoder. Without a prepared program it does nothing.
void GfxDeviceMetal::UpdateComputeResources(const GfxComputeResourceLists& lists)
{
    if (m_CurrentCompute == nullptr)
        return;
    MetalEnsureCommandBuffer(m_Commands);
    mtl::ComputeCommandEncoder encoder = MetalCurrentComputeEncoder(m_Commands);
    // Set only when it differs from the last one set, which PrepareComputeProgram clears for each
    // new encoder.
    if (m_CurrentCompute->pipeline != m_LastComputePipeline)
    {
        encoder.setComputePipelineState(m_CurrentCompute->pipeline);
        m_LastComputePipeline = m_CurrentCompute->pipeline;
    }
    MetalApplyComputeBindings(TextureState(), encoder, 0);
    // An unknown id, a null buffer or a slot out of range is passed over and the other entries are
    // still bound. The frame stamp records the latest use of the buffer.
    auto bind = [&](ComputeBufferID id, int slot, bool written)
    {
        const auto found = m_ComputeBuffers.find(id);
        if (found == m_ComputeBuffers.end() || found->second == nullptr || slot < 0 ||
            slot >= kMetalBufferSlots)
            return;
        BufferMetal& buffer = *found->second;
        buffer.frame = MetalFrameCounter();
        MetalBindBuffer(m_Bindings, m_Commands, 0, slot, buffer.buffer, buffer.offset, false);
        // Remembers which command buffer writes the data, for the WaitForGpuWrite calls made
        // before the CPU touches the contents.
        if (written)
            buffer.lastGpuWrite = m_Commands.commandBuffer;
    };
    for (uint32_t i = 0; i < lists.bufferCount && lists.buffers != nullptr; ++i)
        bind(lists.buffers[i].buffer, lists.buffers[i].binding, false);
    for (uint32_t i = 0; i < lists.randomWriteCount && lists.randomWrites != nullptr; ++i)
        if (lists.randomWrites[i].binding >= 0)
            bind(lists.randomWrites[i].buffer, lists.randomWrites[i].binding, true);
    // Flushed once, after both lists, so that the buffers are on the encoder before the dispatch.
    MetalFlushBufferBindings(m_Bindings, m_Commands, 0, 0);
}

void GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z)
{
    MetalComputeProgram* program = ProgramOf(handle);
    // A size of zero or less in any direction is no work. This return leaves the compute encoder
    // open; the next PrepareComputeProgram ends it.
    if (program == nullptr || x <= 0 || y <= 0 || z <= 0)
        return;
    mtl::ComputeCommandEncoder encoder = MetalCurrentComputeEncoder(m_Commands);
    encoder.dispatchThreadgroups({uint32_t(x), uint32_t(y), uint32_t(z)},
                                 {program->threadGroup[0], program->threadGroup[1], program->threadGroup[2]});
    // Each dispatch closes its encoder, so another one needs PrepareComputeProgram and its
    // resources again.
    MetalEndComputeEncoder(m_Commands);
}

void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID args,
                                                    uint32_t offset)
{
    MetalComputeProgram* program = ProgramOf(handle);
    const auto found = m_ComputeBuffers.find(args);
    if (program == nullptr || found == m_ComputeBuffers.end() || found->second == nullptr)
        return;
    BufferMetal& buffer = *found->second;
    buffer.frame = MetalFrameCounter();
    const mtl::Size threads{program->threadGroup[0], program->threadGroup[1], program->threadGroup[2]};
    mtl::ComputeCommandEncoder encoder = MetalCurrentComputeEncoder(m_Commands);
    // The GPU reads the three group counts itself here. Their place is the buffer's own offset,
    // plus the space in front of the data that holds the counter, plus the caller's offset.
    if (GetGraphicsCapsMetal().hasFamily3v1Features2)
        encoder.dispatchThreadgroupsIndirect(buffer.buffer, buffer.offset + buffer.counterOffset + offset,
                                             threads);
    else
    {
        // Read on the CPU: only from inside the buffer's readable contents.
        const uint64_t at = uint64_t(buffer.counterOffset) + offset;
        // The three counts take 12 bytes and have to start on a multiple of 4. With a
        // counterOffset of 16, an offset of 8 and a length of 32, they would end at 24 + 12 = 36,
        // so the dispatch is skipped. The sum is 64-bit so that a large offset cannot wrap.
        if (buffer.contents == nullptr || offset % 4 != 0 || at + 12 > buffer.length)
        {
            ErrorStringMsg(
                "Metal: indirect dispatch arguments at %u lie outside the readable contents of buffer "
                "%d; the dispatch is skipped\n",
                offset, args);
            MetalEndComputeEncoder(m_Commands);
            return;
        }
        uint32_t groups[3];
        std::memcpy(groups, buffer.contents + buffer.offset + at, sizeof(groups));
        // A zero in any direction means no work, as in DispatchComputeProgram.
        if (groups[0] != 0 && groups[1] != 0 && groups[2] != 0)
            encoder.dispatchThreadgroups({groups[0], groups[1], groups[2]}, threads);
    }
    MetalEndComputeEncoder(m_Commands);
}

// ---- Random-write targets ----

void GfxDeviceMetal::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= 8)
    {
        ErrorString("Random write target index out of bounds");
        return;
    }
    // Only grows until ClearRandomWriteTargets: setting index 2 and then 0 leaves it at 2. Users
    // of the highest index therefore have to expect empty slots below it.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    // A slot holds a texture or a buffer, not both, so setting one empties the other; the buffer
    // version below does the same the other way round.
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceMetal::SetRandomWriteTargetBuffer(int index, ComputeBuffer* buffer)
{
    if (index < 0 || index >= 8)
    {
        ErrorString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    // Kept by id: the draws look the device buffer up when they bind it.
    m_RandomWriteBuffers[index] =
        buffer != nullptr && buffer->gpuBuffer != nullptr ? buffer->gpuBuffer->computeId : 0;
    m_RandomWriteTextures[index] = kNoTextureID;
}

void GfxDeviceMetal::ClearRandomWriteTargets()
{
    for (int i = 0; i < 8; ++i)
    {
        m_RandomWriteTextures[i] = kNoTextureID;
        m_RandomWriteBuffers[i] = 0;
    }
    // -1 stands for no slot set, which lets the first index, 0 included, become the highest.
    m_RandomWriteHighest = -1;
}

// ---- Compute-buffer data ----

void GfxDeviceMetal::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size, size_t offset)
{
    const auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || found->second == nullptr || data == nullptr)
        return;
    BufferMetal& buffer = *found->second;
    // The size of the data alone; the counter's space in front of it is not part of it, and the
    // caller's offset counts from the start of the data.
    const size_t capacity = buffer.desc.size;
    // Data that does not fit is refused whole, not cut short: 8 bytes at 60 in a buffer of 64
    // write nothing.
    if (offset > capacity || size > capacity - offset)
    {
        ErrorStringMsg(
            "Metal: compute buffer %d data of %zu bytes at %zu is outside its %zu bytes; nothing was "
            "written\n",
            id, size, offset, capacity);
        return;
    }
    // The GPU may still be writing to these contents, so the wait comes before mapping.
    buffer.WaitForGpuWrite(*this);
    uint8_t* target = MetalBufferMap(*this, buffer, buffer.counterOffset + offset, size);
    if (target == nullptr)
        return;
    std::memcpy(target, data, size);
    buffer.frame = MetalFrameCounter();
    // The copy is complete, so no mapped range is left on record.
    buffer.mappedOffset = buffer.mappedSize = -1;
}

void GfxDeviceMetal::GetComputeBufferData(ComputeBufferID id, void* dest, size_t size, size_t offset)
{
    const auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || found->second == nullptr || dest == nullptr)
        return;
    BufferMetal& buffer = *found->second;
    buffer.WaitForGpuWrite(*this);
    // Also keeps the unsigned subtraction below from wrapping when the offset lies past the end.
    if (buffer.contents == nullptr || buffer.length < buffer.counterOffset + offset)
        return;
    // Unlike writing, reading is cut to what is there. With a length of 64, a counterOffset of 16
    // and an offset of 32, 16 bytes are available; a request for 32 copies those 16 and leaves the
    // rest of dest untouched.
    const size_t available = buffer.length - buffer.counterOffset - offset;
    std::memcpy(dest, buffer.contents + buffer.offset + buffer.counterOffset + offset,
                std::min(size, available));
}

void GfxDeviceMetal::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    // A counterOffset of 0 means that the buffer has no counter, and writing one would overwrite
    // the start of its data.
    const auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || found->second == nullptr || found->second->counterOffset == 0)
        return;
    BufferMetal& buffer = *found->second;
    buffer.WaitForGpuWrite(*this);
    // The counter is the first 4 bytes of the buffer, ahead of the data at counterOffset.
    if (uint8_t* counter = MetalBufferMap(*this, buffer, 0, 4))
        std::memcpy(counter, &value, 4);
    buffer.frame = MetalFrameCounter();
    buffer.mappedOffset = buffer.mappedSize = -1;
}

void GfxDeviceMetal::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                            uint32_t offset)
{
    const auto from = m_ComputeBuffers.find(source);
    const auto to = m_ComputeBuffers.find(destination);
    if (from == m_ComputeBuffers.end() || to == m_ComputeBuffers.end() || !from->second || !to->second)
        return;
    // The blit encoder can only open once the render pass and the compute encoder on the command
    // buffer have ended.
    MetalEndPass(true);
    MetalEndComputeEncoder(m_Commands);
    mtl::BlitCommandEncoder blit = MetalBlitEncoder(m_Commands);
    // The source is read at its start, where its counter lies, while the destination skips its own
    // counter space and takes the 4 bytes into its data at the caller's offset.
    blit.copyFromBuffer(from->second->buffer, from->second->offset, to->second->buffer,
                        to->second->offset + to->second->counterOffset + offset, 4);
    blit.endEncoding();
    // The copy runs on the GPU later, so the destination is marked as written and a CPU access to
    // it waits first.
    to->second->lastGpuWrite = m_Commands.commandBuffer;
}
