// The client's compute operations: programs are cells whose real handle the creating thread
// writes, constant buffers the client's identifiers of cells; resource lists, uniform values and
// constant-buffer bytes are copied into the stream, and the reflection of a program waits for the
// render thread.
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"

// ---- Compute ----

namespace
{
// A program handle is the address of its cell, so this is a plain cast without a check. Callers
// test for 0 first, and the result is valid only until the cell is freed.
GfxComputeCell* CellOf(ComputeProgramHandle handle)
{
    return reinterpret_cast<GfxComputeCell*>(handle);
}

// The acquire load pairs with the release store of `real`, so a thread that sees the handle also
// sees what was written before it. A zero handle gives 0 without touching memory.
intptr_t RealOf(ComputeProgramHandle handle)
{
    return handle != 0 ? CellOf(handle)->real.load(std::memory_order_acquire) : 0;
}
} // namespace

// The handle returned is the cell's address, so it is usable at once, even though the recorded
// form has no real program yet. Zero comes back only for rejected arguments: if the real device
// yields 0, the caller still receives a nonzero handle.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t codeSize,
                                                           const char* name)
{
    // Null code is accepted when its size is 0. The upper bound exists because the record carries
    // the size as an int32_t.
    if ((code == nullptr && codeSize != 0) || codeSize > size_t(INT32_MAX))
    {
        ErrorStringMsg("CreateComputeProgram: %zu bytes of code without code, or too many", codeSize);
        return 0;
    }
    GfxComputeCell* cell = NEW_WITH_LABEL(GfxComputeCell, kMemGfxThread)();
    if (!Records<GfxRecord::CreateComputeProgram>())
    {
        cell->real.store(m_RealDevice->CreateComputeProgram(code, codeSize, name), std::memory_order_release);
        return reinterpret_cast<ComputeProgramHandle>(cell);
    }
    // The length counts the terminator, so "Blur" travels as 5 bytes and an empty name as 1, while
    // 0 stands for a null name.
    const size_t nameLength = name != nullptr ? std::strlen(name) + 1 : 0;
    // The record comes first because it holds both lengths; name and code follow in that order,
    // and a reader has to take them in the same order.
    Write(GfxRecord::CreateComputeProgram{cell, int32_t(nameLength), int32_t(codeSize)});
    m_Writer->WriteArray(name, nameLength);
    m_Writer->WriteBufferData(code, codeSize, false);
    return reinterpret_cast<ComputeProgramHandle>(cell);
}

// The caller's variable is zeroed on both paths, so a second call with it does nothing. Other
// copies of the handle keep pointing at the cell and must not be used afterwards.
void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    if (handle == 0)
        return;
    GfxComputeCell* cell = CellOf(handle);
    handle = 0;
    if (Records<GfxRecord::DestroyComputeProgram>())
    {
        Write(GfxRecord::DestroyComputeProgram{cell}); // the render thread frees the cell
        return;
    }
    // The real handle has to be read out before the cell is deleted, because the cell is the one
    // place that holds it.
    ComputeProgramHandle real = cell->real.load(std::memory_order_acquire);
    DeleteWithLabel(cell, kMemGfxThread);
    if (real != 0)
        m_RealDevice->DestroyComputeProgram(real);
}

// The record carries the cell rather than the real handle, which may still be unwritten while the
// client records. The direct branch can resolve it immediately.
void GfxDeviceClient::PrepareComputeDispatch(ComputeProgramHandle handle)
{
    if (handle == 0)
        return;
    if (Records<GfxRecord::PrepareComputeDispatch>())
        Write(GfxRecord::PrepareComputeDispatch{CellOf(handle)});
    else
        m_RealDevice->PrepareComputeDispatch(RealOf(handle));
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z)
{
    if (handle == 0)
        return;
    if (Records<GfxRecord::DispatchComputeProgram>())
        Write(GfxRecord::DispatchComputeProgram{CellOf(handle), x, y, z});
    else
        m_RealDevice->DispatchComputeProgram(RealOf(handle), x, y, z);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID args,
                                                     uint32_t offset)
{
    if (handle == 0)
        return;
    // `args` is passed on as given and is not looked up among the constant-buffer cells; only the
    // program goes through a cell.
    if (Records<GfxRecord::DispatchComputeProgramIndirect>())
        Write(GfxRecord::DispatchComputeProgramIndirect{CellOf(handle), GfxCommandConvert<void*>(args),
                                                        offset});
    else
        m_RealDevice->DispatchComputeProgramIndirect(RealOf(handle), args, offset);
}

// Identifiers are handed out here, before any real buffer exists, and mapped to cells that receive
// the real value later. Callers can therefore use them in further commands straight away.
void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID* out)
{
    // A count of 0 returns quietly, while the other rejected cases log an error. In each of them
    // `out` is left unwritten. The upper limit also protects the fixed arrays below.
    if (count <= 0 || sizes == nullptr || out == nullptr || count > kMaxComputeConstantBuffers)
    {
        if (count != 0)
            ErrorStringMsg(
                "CreateComputeConstantBuffers: %d buffers (at most %d, with sizes and room for them)", count,
                kMaxComputeConstantBuffers);
        return;
    }
    GfxComputeCell* cells[kMaxComputeConstantBuffers];
    for (int i = 0; i < count; ++i)
    {
        cells[i] = NEW_WITH_LABEL(GfxComputeCell, kMemGfxThread)();
        cells[i]->size = sizes[i];
        // With the next identifier at 7 and a count of 3, the caller gets 7, 8 and 9, and the
        // counter stands at 10.
        out[i] = m_NextConstantBufferID++;
        m_ConstantBufferCells[out[i]] = cells[i];
    }
    if (Records<GfxRecord::CreateComputeConstantBuffers>())
    {
        // The array of cell pointers is on this stack, so its contents go into the stream. The
        // sizes need no array of their own, since each cell already holds its size.
        Write(GfxRecord::CreateComputeConstantBuffers{count});
        m_Writer->WriteArray(cells, sizeof(GfxComputeCell*) * size_t(count));
        m_Writer->Publish();
        return;
    }
    // Starting from zeros means that an entry the device leaves unwritten is stored in its cell as
    // 0 and not as stack garbage.
    ComputeBufferID real[kMaxComputeConstantBuffers] = {};
    m_RealDevice->CreateComputeConstantBuffers(count, sizes, real);
    for (int i = 0; i < count; ++i)
        cells[i]->real.store(real[i], std::memory_order_release);
}

// Too large a count destroys nothing and leaves the identifiers as they were. Otherwise each entry
// is set to 0, whether or not it was known.
void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ComputeBufferID* buffers)
{
    if (count <= 0 || buffers == nullptr)
        return;
    if (count > kMaxComputeConstantBuffers)
    {
        ErrorStringMsg("DestroyComputeConstantBuffers: %d buffers (at most %d)", count,
                       kMaxComputeConstantBuffers);
        return;
    }
    GfxComputeCell* cells[kMaxComputeConstantBuffers];
    int known = 0;
    // Known cells are packed to the front. If 7 and 9 are known and 99 is not, {7, 99, 9} leaves
    // two cells and `known` at 2. Erasing the map entry as it is found also means that a
    // duplicate, as in {7, 7}, is collected once and not freed twice.
    for (int i = 0; i < count; ++i)
    {
        auto found = m_ConstantBufferCells.find(buffers[i]);
        buffers[i] = 0;
        if (found == m_ConstantBufferCells.end())
            continue; // not one of this client's, or destroyed already
        cells[known++] = found->second;
        m_ConstantBufferCells.erase(found);
    }
    if (known == 0)
        return;
    if (Records<GfxRecord::DestroyComputeConstantBuffers>())
    {
        // The cells are not deleted on this path, because commands queued earlier may still point
        // at them.
        Write(GfxRecord::DestroyComputeConstantBuffers{known});
        m_Writer->WriteArray(cells, sizeof(GfxComputeCell*) * size_t(known));
        m_Writer->Publish();
        return;
    }
    ComputeBufferID real[kMaxComputeConstantBuffers];
    for (int i = 0; i < known; ++i)
    {
        // Each real identifier is saved before its cell goes, and the device is then called once
        // for the whole set.
        real[i] = ComputeBufferID(cells[i]->real.load(std::memory_order_acquire));
        DeleteWithLabel(cells[i], kMemGfxThread);
    }
    m_RealDevice->DestroyComputeConstantBuffers(known, real);
}

// The results are written into the caller's own objects, so this call blocks in its recorded form.
void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                                     std::vector<ComputeShaderCB>& variantBuffers,
                                                     std::vector<GfxComputeLooseUniform>& looseUniforms,
                                                     bool resourcesResolved)
{
    if (handle == 0)
        return;
    if (!Records<GfxRecord::ResolveComputeProgramResources>())
    {
        CallReal(
            [&](GfxDevice& d)
            {
                d.ResolveComputeProgramResources(RealOf(handle), kernel, variantBuffers, looseUniforms,
                                                 resourcesResolved);
            });
        return;
    }
    // Leaving before the record is written matters: with no answer coming, the stream would hold
    // addresses of objects the caller may already have destroyed.
    if (!RenderThreadAnswers("ResolveComputeProgramResources"))
        return;
    Write(GfxRecord::ResolveComputeProgramResources{CellOf(handle), &kernel, &variantBuffers, &looseUniforms,
                                                    resourcesResolved ? 1 : 0});
    // The record points at the caller's kernel and vectors, so returning before the render thread
    // has finished with them would leave it writing through dangling pointers.
    WaitForHandshake("ResolveComputeProgramResources");
}

void GfxDeviceClient::UpdateComputeResources(const GfxComputeResourceLists& lists)
{
    if (!Records<GfxRecord::UpdateComputeResources>())
    {
        m_RealDevice->UpdateComputeResources(lists);
        return;
    }
    // A null list counts as empty whatever its count says: a textureCount of 4 with null textures
    // is sent as 0.
    const uint32_t textures = lists.textures != nullptr ? lists.textureCount : 0;
    const uint32_t buffers = lists.buffers != nullptr ? lists.bufferCount : 0;
    const uint32_t writes = lists.randomWrites != nullptr ? lists.randomWriteCount : 0;
    // One list over the limit drops the whole update, so a partial set of resources is never sent.
    if (textures > kGfxMaxComputeListEntries || buffers > kGfxMaxComputeListEntries ||
        writes > kGfxMaxComputeListEntries)
    {
        ErrorStringMsg(
            "UpdateComputeResources: %u textures, %u buffers and %u random-write targets (at most %u "
            "each) cannot be sent",
            textures, buffers, writes, kGfxMaxComputeListEntries);
        return;
    }
    // The three counts go ahead of the arrays, which must be written in the same order, since the
    // stream has no other marks between them.
    Write(GfxRecord::UpdateComputeResources{int32_t(textures), int32_t(buffers), int32_t(writes)});
    m_Writer->WriteArray(lists.textures, sizeof(GfxComputeResourceLists::Texture) * textures);
    m_Writer->WriteArray(lists.buffers, sizeof(GfxComputeResourceLists::Buffer) * buffers);
    m_Writer->WriteArray(lists.randomWrites, sizeof(GfxComputeResourceLists::RandomWrite) * writes);
    m_Writer->Publish();
}

void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle handle, const GfxComputeUniform& uniform,
                                        size_t byteCount, const void* data)
{
    if (handle == 0)
        return;
    if (!Records<GfxRecord::SetComputeUniform>())
    {
        m_RealDevice->SetComputeUniform(RealOf(handle), uniform, byteCount, data);
        return;
    }
    // No bytes with null data is valid and sends the record alone. These limits concern the
    // recorded form; the direct branch has already returned.
    if (byteCount > kGfxMaxComputeUniformBytes || (byteCount > 0 && data == nullptr))
    {
        ErrorStringMsg("SetComputeUniform: %zu bytes of values (at most %zu) cannot be sent", byteCount,
                       kGfxMaxComputeUniformBytes);
        return;
    }
    Write(GfxRecord::SetComputeUniform{CellOf(handle), uniform, int32_t(byteCount)});
    m_Writer->WriteArray(data, byteCount);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers,
                                                   uint32_t dirtyMask, const uint8_t* data, size_t dataSize,
                                                   const uint32_t* sizes, const uint32_t* offsets,
                                                   const int32_t* bindings)
{
    // Unlike the other updates, this one checks its arguments before choosing a path, because both
    // paths fill fixed arrays of kMaxComputeConstantBuffers entries.
    if (count < 0 || count > kMaxComputeConstantBuffers ||
        (count > 0 &&
         (buffers == nullptr || sizes == nullptr || offsets == nullptr || bindings == nullptr)) ||
        dataSize > size_t(INT32_MAX) || (dataSize > 0 && data == nullptr))
    {
        ErrorStringMsg("UpdateComputeConstantBuffers: %d buffers (at most %d, with their sizes, offsets and "
                       "bindings) over %zu bytes cannot be updated",
                       count, kMaxComputeConstantBuffers, dataSize);
        return;
    }
    // The client's identifiers as their cells; one that is not this client's (or destroyed) as none.
    GfxComputeCell* cells[kMaxComputeConstantBuffers] = {};
    // An unknown identifier keeps its place as a null cell instead of being skipped, because
    // sizes, offsets and bindings are matched by index. For {7, 99} with 99 unknown, the direct
    // path passes the real identifier of 7 followed by 0.
    for (int i = 0; i < count; ++i)
    {
        const auto found = m_ConstantBufferCells.find(buffers[i]);
        cells[i] = found != m_ConstantBufferCells.end() ? found->second : nullptr;
    }
    if (!Records<GfxRecord::UpdateComputeConstantBuffers>())
    {
        ComputeBufferID real[kMaxComputeConstantBuffers] = {};
        for (int i = 0; i < count; ++i)
            real[i] =
                cells[i] != nullptr ? ComputeBufferID(cells[i]->real.load(std::memory_order_acquire)) : 0;
        m_RealDevice->UpdateComputeConstantBuffers(count, real, dirtyMask, data, dataSize, sizes, offsets,
                                                   bindings);
        return;
    }
    // Four arrays of `count` entries follow, then the data. With two buffers on a 64-bit platform
    // that is 16 bytes of cell pointers and three times 8 bytes.
    Write(GfxRecord::UpdateComputeConstantBuffers{count, dirtyMask, int32_t(dataSize)});
    m_Writer->WriteArray(cells, sizeof(GfxComputeCell*) * size_t(count));
    m_Writer->WriteArray(sizes, sizeof(uint32_t) * size_t(count));
    m_Writer->WriteArray(offsets, sizeof(uint32_t) * size_t(count));
    m_Writer->WriteArray(bindings, sizeof(int32_t) * size_t(count));
    if (dataSize > 0)
        m_Writer->WriteBufferData(data, dataSize, false);
    else
        m_Writer->Publish();
}
