// The worker's compute commands: programs, constant buffers, resource lists, loose uniforms and
// dispatches. Program handles and constant buffers arrive as the client's cells and go to the
// device as the real handles the cells hold.
#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/threaded/GfxCommandConvert.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorkerRead.h"

using namespace GfxWorkerParts;

namespace
{
ComputeProgramHandle RealProgram(void* cell)
{
    return cell != nullptr ? static_cast<GfxComputeCell*>(cell)->real.load(std::memory_order_acquire) : 0;
}

// count records of T from the stream into out (the stream's bytes are valid only until the next
// read). False when the count is out of range or the stream failed.
template <class T>
bool ReadRecords(GfxCommandReader& reader, int32_t count, std::vector<T>& out)
{
    if (count < 0 || uint32_t(count) > kGfxMaxComputeListEntries)
        return false;
    const void* bytes = nullptr;
    if (!reader.ReadArray(sizeof(T) * size_t(count), bytes))
        return false;
    out.resize(size_t(count));
    if (count > 0)
        std::memcpy(static_cast<void*>(out.data()), bytes, sizeof(T) * size_t(count));
    return true;
}

// The constant buffers' cells that follow a creation or destruction; false when the count is out of
// range or the stream failed.
bool ReadCells(GfxCommandReader& reader, int32_t count, GfxComputeCell* (&cells)[kMaxComputeConstantBuffers])
{
    const void* array = nullptr;
    if (count < 0 || count > kMaxComputeConstantBuffers ||
        !reader.ReadArray(sizeof(GfxComputeCell*) * size_t(count), array))
        return false;
    if (count > 0)
        std::memcpy(cells, array, sizeof(GfxComputeCell*) * size_t(count));
    return true;
}

template <class T>
bool ReadFixed(GfxCommandReader& reader, int32_t count, T* out)
{
    const void* bytes = nullptr;
    if (!reader.ReadArray(sizeof(T) * size_t(count), bytes))
        return false;
    if (count > 0)
        std::memcpy(static_cast<void*>(out), bytes, sizeof(T) * size_t(count));
    return true;
}
} // namespace

// Programs, constant buffers and dispatches.
void GfxDeviceWorker::Execute(const GfxRecord::CreateComputeProgram& r, GfxCommandReader& reader,
                              bool& endRun)
{
    GfxDevice& device = *m_Device;
    const void* name = nullptr;
    const void* code = nullptr;
    if (r.nameLength < 0 || r.codeSize < 0 ||
        !reader.ReadArray((size_t(r.nameLength) + 3) & ~size_t(3), name) ||
        !reader.ReadDataBlock(size_t(r.codeSize), false, code))
    {
        endRun = true;
        return;
    }
    const ComputeProgramHandle real =
        device.CreateComputeProgram(static_cast<const uint8_t*>(code), size_t(r.codeSize),
                                    r.nameLength > 0 ? static_cast<const char*>(name) : nullptr);
    reader.ReleaseDataBlock();
    static_cast<GfxComputeCell*>(r.resultCell)->real.store(real, std::memory_order_release);
}

void GfxDeviceWorker::Execute(const GfxRecord::DestroyComputeProgram& r, GfxCommandReader&, bool&)
{
    GfxDevice& device = *m_Device;
    GfxComputeCell* cell = static_cast<GfxComputeCell*>(r.resultCell);
    ComputeProgramHandle real = cell->real.load(std::memory_order_acquire);
    DeleteWithLabel(cell, kMemGfxThread);
    if (real != 0)
        device.DestroyComputeProgram(real);
}

void GfxDeviceWorker::Execute(const GfxRecord::PrepareComputeDispatch& r, GfxCommandReader&, bool&)
{
    GfxDevice& device = *m_Device;
    device.PrepareComputeDispatch(static_cast<GfxComputeCell*>(r.programCell)->real.load());
}

void GfxDeviceWorker::Execute(const GfxRecord::DispatchComputeProgram& r, GfxCommandReader&, bool&)
{
    GfxDevice& device = *m_Device;
    device.DispatchComputeProgram(static_cast<GfxComputeCell*>(r.programCell)->real.load(), r.x, r.y, r.z);
}

void GfxDeviceWorker::Execute(const GfxRecord::DispatchComputeProgramIndirect& r, GfxCommandReader&, bool&)
{
    GfxDevice& device = *m_Device;
    device.DispatchComputeProgramIndirect(static_cast<GfxComputeCell*>(r.programCell)->real.load(),
                                          GfxCommandConvert<ComputeBufferID>(r.argumentsBuffer), r.offset);
}

void GfxDeviceWorker::Execute(const GfxRecord::CreateComputeConstantBuffers& r, GfxCommandReader& reader,
                              bool& endRun)
{
    GfxComputeCell* cells[kMaxComputeConstantBuffers];
    if (!ReadCells(reader, r.count, cells))
    {
        endRun = true;
        return;
    }
    ComputeBufferID real[kMaxComputeConstantBuffers] = {};
    uint32_t sizes[kMaxComputeConstantBuffers];
    for (int32_t i = 0; i < r.count; ++i)
        sizes[i] = cells[i]->size;
    m_Device->CreateComputeConstantBuffers(r.count, sizes, real);
    for (int32_t i = 0; i < r.count; ++i)
        cells[i]->real.store(real[i], std::memory_order_release);
}

void GfxDeviceWorker::Execute(const GfxRecord::DestroyComputeConstantBuffers& r, GfxCommandReader& reader,
                              bool& endRun)
{
    GfxComputeCell* cells[kMaxComputeConstantBuffers];
    if (!ReadCells(reader, r.count, cells))
    {
        endRun = true;
        return;
    }
    ComputeBufferID real[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < r.count; ++i)
    {
        real[i] = ComputeBufferID(cells[i]->real.load(std::memory_order_acquire));
        DeleteWithLabel(cells[i], kMemGfxThread);
    }
    m_Device->DestroyComputeConstantBuffers(r.count, real);
}

// What a dispatch uses: the program's reflection, its resource lists, loose uniforms and constant
// buffers.
void GfxDeviceWorker::Execute(const GfxRecord::ResolveComputeProgramResources& r, GfxCommandReader&, bool&)
{
    GfxDevice& device = *m_Device;
    device.ResolveComputeProgramResources(
        RealProgram(r.programCell), *static_cast<ComputeShaderKernel*>(r.kernel),
        *static_cast<std::vector<ComputeShaderCB>*>(r.variantBuffers),
        *static_cast<std::vector<GfxComputeLooseUniform>*>(r.looseUniforms), r.resourcesResolved != 0);
    m_Handshake.Signal();
}

void GfxDeviceWorker::Execute(const GfxRecord::UpdateComputeResources& r, GfxCommandReader& reader,
                              bool& endRun)
{
    GfxDevice& device = *m_Device;
    std::vector<GfxComputeResourceLists::Texture> textures;
    std::vector<GfxComputeResourceLists::Buffer> buffers;
    std::vector<GfxComputeResourceLists::RandomWrite> writes;
    if (!ReadRecords(reader, r.textureCount, textures) || !ReadRecords(reader, r.bufferCount, buffers) ||
        !ReadRecords(reader, r.randomWriteCount, writes))
    {
        endRun = true;
        return;
    }
    const GfxComputeResourceLists lists = GfxComputeResourceLists::Over(
        textures.data(), textures.size(), buffers.data(), buffers.size(), writes.data(), writes.size());
    device.UpdateComputeResources(lists);
}

void GfxDeviceWorker::Execute(const GfxRecord::SetComputeUniform& r, GfxCommandReader& reader, bool& endRun)
{
    GfxDevice& device = *m_Device;
    const void* values = nullptr;
    if (r.byteCount < 0 || size_t(r.byteCount) > kGfxMaxComputeUniformBytes ||
        !reader.ReadArray((size_t(r.byteCount) + 3) & ~size_t(3), values))
    {
        endRun = true;
        return;
    }
    device.SetComputeUniform(RealProgram(r.programCell), r.uniform, size_t(r.byteCount), values);
}

void GfxDeviceWorker::Execute(const GfxRecord::UpdateComputeConstantBuffers& r, GfxCommandReader& reader,
                              bool& endRun)
{
    GfxDevice& device = *m_Device;
    GfxComputeCell* cells[kMaxComputeConstantBuffers] = {};
    uint32_t sizes[kMaxComputeConstantBuffers] = {};
    uint32_t offsets[kMaxComputeConstantBuffers] = {};
    int32_t bindings[kMaxComputeConstantBuffers] = {};
    const void* data = nullptr;
    if (r.count < 0 || r.count > kMaxComputeConstantBuffers || r.dataSize < 0 ||
        !ReadFixed(reader, r.count, cells) || !ReadFixed(reader, r.count, sizes) ||
        !ReadFixed(reader, r.count, offsets) || !ReadFixed(reader, r.count, bindings) ||
        (r.dataSize > 0 && !reader.ReadDataBlock(size_t(r.dataSize), false, data)))
    {
        endRun = true;
        return;
    }
    ComputeBufferID real[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < r.count; ++i)
        real[i] = cells[i] != nullptr ? ComputeBufferID(cells[i]->real.load(std::memory_order_acquire)) : 0;
    device.UpdateComputeConstantBuffers(r.count, real, r.dirtyMask, static_cast<const uint8_t*>(data),
                                        size_t(r.dataSize), sizes, offsets, bindings);
    reader.ReleaseDataBlock();
}
