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
// A null cell gives handle 0 instead of being dereferenced. The acquire load pairs with the
// release store in CreateComputeProgram's Execute.
ComputeProgramHandle RealProgram(void* cell)
{
    return cell != nullptr ? static_cast<GfxComputeCell*>(cell)->real.load(std::memory_order_acquire) : 0;
}

// count records of T from the stream into out (the stream's bytes are valid only until the next
// read). False when the count is out of range or the stream failed.
template <class T>
bool ReadRecords(GfxCommandReader& reader, int32_t count, std::vector<T>& out)
{
    // The limit is tested before the multiplication below, so a damaged count can neither ask for
    // a huge read nor size the vector.
    if (count < 0 || uint32_t(count) > kGfxMaxComputeListEntries)
        return false;
    const void* bytes = nullptr;
    if (!reader.ReadArray(sizeof(T) * size_t(count), bytes))
        return false;
    out.resize(size_t(count));
    // A count of 0 is a valid empty list: the resize empties out, and memcpy is skipped because
    // data() of an empty vector may be null.
    if (count > 0)
        std::memcpy(static_cast<void*>(out.data()), bytes, sizeof(T) * size_t(count));
    return true;
}

// The constant buffers' cells that follow a creation or destruction (create: made from the cells'
// sizes, the real identifiers stored into them; else destroyed, the cells freed). False when the
// count is out of range or the stream failed.
bool RunConstantBuffers(GfxDevice& device, int32_t count, bool create, GfxCommandReader& reader)
{
    // The range test comes first in the condition, so a negative count is not turned into a huge
    // size and the fixed arrays below cannot be overrun.
    const void* array = nullptr;
    if (count < 0 || count > kMaxComputeConstantBuffers ||
        !reader.ReadArray(sizeof(GfxComputeCell*) * size_t(count), array))
        return false;
    GfxComputeCell* cells[kMaxComputeConstantBuffers];
    // What the stream carries is the cell pointers themselves, copied out because a pointer can
    // need stricter alignment than the stream gives.
    if (count > 0)
        std::memcpy(cells, array, sizeof(GfxComputeCell*) * size_t(count));
    ComputeBufferID real[kMaxComputeConstantBuffers] = {};
    if (create)
    {
        uint32_t sizes[kMaxComputeConstantBuffers];
        for (int32_t i = 0; i < count; ++i)
            sizes[i] = cells[i]->size;
        device.CreateComputeConstantBuffers(count, sizes, real);
        // The identifiers are published once the device has made the whole batch; later update and
        // destroy commands read them with the matching acquire load.
        for (int32_t i = 0; i < count; ++i)
            cells[i]->real.store(real[i], std::memory_order_release);
        return true;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        // Each identifier is taken out before its cell is freed, because the device call after the
        // loop needs them all and the cells are gone by then. This command ends the cells' life,
        // so no later command may name them.
        real[i] = ComputeBufferID(cells[i]->real.load(std::memory_order_acquire));
        DeleteWithLabel(cells[i], kMemGfxThread);
    }
    device.DestroyComputeConstantBuffers(count, real);
    return true;
}

// Fills a caller's fixed array and, unlike ReadRecords, does not check count: the caller must
// already have tested it against the array's size.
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
    const void* name = nullptr;
    const void* code = nullptr;
    // Name and code follow the record in that order, the name padded to 4 bytes: a length of 5
    // consumes 8 bytes, a length of 8 consumes 8. Negative lengths are refused before the casts to
    // size_t would make them huge.
    if (r.nameLength < 0 || r.codeSize < 0 ||
        !reader.ReadArray((size_t(r.nameLength) + 3) & ~size_t(3), name) ||
        !reader.ReadBufferData(size_t(r.codeSize), false, code))
        return StopRun(endRun);
    const ComputeProgramHandle real =
        m_Device->CreateComputeProgram(static_cast<const uint8_t*>(code), size_t(r.codeSize),
                                       r.nameLength > 0 ? static_cast<const char*>(name) : nullptr);
    // The block goes back only after the device call has returned, because code points into it.
    reader.ReleaseBufferData();
    // The cell is how later commands name this program, so the real handle must be stored here
    // before any of them runs.
    static_cast<GfxComputeCell*>(r.resultCell)->real.store(real, std::memory_order_release);
}

// Frees the client's cell along with the program, so this must be the last command that names the
// cell. The handle is copied out first, and a handle of 0 skips the device call.
void GfxDeviceWorker::Execute(const GfxRecord::DestroyComputeProgram& r, GfxCommandReader&, bool&)
{
    GfxComputeCell* cell = static_cast<GfxComputeCell*>(r.resultCell);
    ComputeProgramHandle real = cell->real.load(std::memory_order_acquire);
    DeleteWithLabel(cell, kMemGfxThread);
    if (real != 0)
        m_Device->DestroyComputeProgram(real);
}

// The handle is read from the cell when the command runs, not when it was recorded, so a program
// created earlier in the stream is already filled in. The cell must not be null here.
void GfxDeviceWorker::Execute(const GfxRecord::PrepareComputeDispatch& r, GfxCommandReader&, bool&)
{
    m_Device->PrepareComputeDispatch(static_cast<GfxComputeCell*>(r.programCell)->real.load());
}

void GfxDeviceWorker::Execute(const GfxRecord::DispatchComputeProgram& r, GfxCommandReader&, bool&)
{
    m_Device->DispatchComputeProgram(static_cast<GfxComputeCell*>(r.programCell)->real.load(), r.x, r.y, r.z);
}

void GfxDeviceWorker::Execute(const GfxRecord::DispatchComputeProgramIndirect& r, GfxCommandReader&, bool&)
{
    m_Device->DispatchComputeProgramIndirect(static_cast<GfxComputeCell*>(r.programCell)->real.load(),
                                             GfxCommandConvert<ComputeBufferID>(r.argumentsBuffer), r.offset);
}

void GfxDeviceWorker::Execute(const GfxRecord::CreateComputeConstantBuffers& r, GfxCommandReader& reader,
                              bool& endRun)
{
    // A refused count or failed read ends the run; success leaves endRun false and the next
    // command follows.
    endRun = !RunConstantBuffers(*m_Device, r.count, true, reader);
}

void GfxDeviceWorker::Execute(const GfxRecord::DestroyComputeConstantBuffers& r, GfxCommandReader& reader,
                              bool& endRun)
{
    endRun = !RunConstantBuffers(*m_Device, r.count, false, reader);
}

// What a dispatch uses: the program's reflection, its resource lists, loose uniforms and constant
// buffers.
void GfxDeviceWorker::Execute(const GfxRecord::ResolveComputeProgramResources& r, GfxCommandReader&, bool&)
{
    // The kernel and both vectors arrive as addresses and go to the device by reference, so they
    // must stay alive until the signal below.
    m_Device->ResolveComputeProgramResources(
        RealProgram(r.programCell), *static_cast<ComputeShaderKernel*>(r.kernel),
        *static_cast<std::vector<ComputeShaderCB>*>(r.variantBuffers),
        *static_cast<std::vector<GfxComputeLooseUniform>*>(r.looseUniforms), r.resourcesResolved != 0);
    // Signalled only after the device call has returned, so a thread woken by the handshake finds
    // the call finished.
    m_Handshake.Signal();
}

void GfxDeviceWorker::Execute(const GfxRecord::UpdateComputeResources& r, GfxCommandReader& reader,
                              bool& endRun)
{
    std::vector<GfxComputeResourceLists::Texture> textures;
    std::vector<GfxComputeResourceLists::Buffer> buffers;
    std::vector<GfxComputeResourceLists::RandomWrite> writes;
    // Each list is copied before the next is read, and the order textures, buffers, random writes
    // is the order in the stream.
    if (!ReadRecords(reader, r.textureCount, textures) || !ReadRecords(reader, r.bufferCount, buffers) ||
        !ReadRecords(reader, r.randomWriteCount, writes))
        return StopRun(endRun);
    const GfxComputeResourceLists lists = GfxComputeResourceLists::Over(
        textures.data(), textures.size(), buffers.data(), buffers.size(), writes.data(), writes.size());
    m_Device->UpdateComputeResources(lists);
}

void GfxDeviceWorker::Execute(const GfxRecord::SetComputeUniform& r, GfxCommandReader& reader, bool& endRun)
{
    const void* values = nullptr;
    // The read is rounded up to 4 bytes but the device is told the exact size: a byteCount of 6
    // consumes 8 bytes and passes 6.
    if (r.byteCount < 0 || size_t(r.byteCount) > kGfxMaxComputeUniformBytes ||
        !reader.ReadArray((size_t(r.byteCount) + 3) & ~size_t(3), values))
        return StopRun(endRun);
    m_Device->SetComputeUniform(RealProgram(r.programCell), r.uniform, size_t(r.byteCount), values);
}

void GfxDeviceWorker::Execute(const GfxRecord::UpdateComputeConstantBuffers& r, GfxCommandReader& reader,
                              bool& endRun)
{
    GfxComputeCell* cells[kMaxComputeConstantBuffers] = {};
    uint32_t sizes[kMaxComputeConstantBuffers] = {};
    uint32_t offsets[kMaxComputeConstantBuffers] = {};
    int32_t bindings[kMaxComputeConstantBuffers] = {};
    const void* data = nullptr;
    // The order of these tests matters: count is checked against the fixed arrays before ReadFixed
    // fills them, and the four arrays are read in stream order. The data block comes last and only
    // when dataSize is above 0; otherwise data stays null.
    if (r.count < 0 || r.count > kMaxComputeConstantBuffers || r.dataSize < 0 ||
        !ReadFixed(reader, r.count, cells) || !ReadFixed(reader, r.count, sizes) ||
        !ReadFixed(reader, r.count, offsets) || !ReadFixed(reader, r.count, bindings) ||
        (r.dataSize > 0 && !reader.ReadBufferData(size_t(r.dataSize), false, data)))
        return StopRun(endRun);
    ComputeBufferID real[kMaxComputeConstantBuffers] = {};
    // A null cell is passed on as identifier 0 and keeps its index, so entry i of real still lines
    // up with entry i of sizes, offsets and bindings.
    for (int32_t i = 0; i < r.count; ++i)
        real[i] = cells[i] != nullptr ? ComputeBufferID(cells[i]->real.load(std::memory_order_acquire)) : 0;
    m_Device->UpdateComputeConstantBuffers(r.count, real, r.dirtyMask, static_cast<const uint8_t*>(data),
                                           size_t(r.dataSize), sizes, offsets, bindings);
    reader.ReleaseBufferData();
}
