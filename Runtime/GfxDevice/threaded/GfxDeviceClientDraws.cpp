// The client's viewport, scissor, texture and program bindings, constant buffers, buffers and draws.
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxShaderPropertyLanes.h"
#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/HandleTable.h"

// ---- Viewport, scissor, textures, programs ----

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    RecordOrCall<GfxRecord::SetViewport>(&GfxDevice::SetViewport, rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    // The rectangle and the on/off state are kept apart: setting a scissor turns it on, while
    // DisableScissor clears the state and leaves the last rectangle in m_Scissor.
    m_Scissor = rect;
    m_ScissorState = 1;
    RecordOrCall<GfxRecord::SetScissorRect>(&GfxDevice::SetScissorRect, rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    RecordOrCall<GfxRecord::DisableScissor>(&GfxDevice::DisableScissor);
}

void GfxDeviceClient::SetTextures(int stage, int count, const GfxTextureParam* textures)
{
    // When Records answers no, the call goes straight to the real device with the caller's
    // arguments and nothing is written to the stream. Most methods below follow this shape.
    if (!Records<GfxRecord::SetTextures>())
    {
        m_RealDevice->SetTextures(stage, count, textures);
        return;
    }
    // A negative count must not get past here: size_t(count) below would turn -1 into an enormous
    // byte count.
    if (count < 0 || (count > 0 && textures == nullptr))
    {
        ErrorStringMsg("SetTextures: %d textures without a list", count);
        return;
    }
    // The record carries the count and the array follows directly behind it, so a reader learns
    // from the record how many elements to take. A count of 0 is valid and writes an empty array.
    Write(GfxRecord::SetTextures{stage, count});
    m_Writer->WriteArray(textures, sizeof(GfxTextureParam) * size_t(count));
}

void GfxDeviceClient::ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (!Records<GfxRecord::ApplyShaderPropertiesCopied>())
    {
        m_RealDevice->ApplyShaderPropertiesCopied(properties);
        return;
    }
    RecordShaderProperties(properties);
}

void GfxDeviceClient::ApplyShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    if (!Records<GfxRecord::ApplyShaderPropertiesShared>())
    {
        m_RealDevice->ApplyShaderPropertiesShared(properties);
        return;
    }
    // A display list is called again after the caller's reference may be gone, and its values
    // are placeholders a call refills: it records the sheet's contents.
    if (m_RecordDepth > 0)
    {
        RecordShaderProperties(properties);
        return;
    }
    // The render thread applies the sheet itself and drops this reference.
    const_cast<ShaderPropertySheet&>(properties).AddRef();
    // The sheet travels as a pointer, not as a copy of its values, so the reference has to be
    // taken before this write. Once the record can be read, the render thread may apply the sheet
    // and release it.
    Write(GfxRecord::ApplyShaderPropertiesShared{const_cast<ShaderPropertySheet*>(&properties)});
}

// Flattens the sheet into 32-bit lanes and writes them behind a copied-properties record. Both
// Apply methods end here when values rather than a pointer must travel. Inside a display list it
// also notes where each value lies, so that a later call can overwrite it.
void GfxDeviceClient::RecordShaderProperties(const ShaderPropertySheet& properties)
{
    // The lane array is a member reused between calls. It is emptied first so that lanes from the
    // previous sheet cannot end up in this record.
    m_PropertyLanes.resize_uninitialized(0);
    if (!GfxWriteShaderPropertyLanes(properties, m_PropertyLanes))
        return;
    // The record holds the size in bytes, not lanes: 24 lanes give 96.
    const size_t bytes = m_PropertyLanes.size() * sizeof(uint32_t);
    Write(GfxRecord::ApplyShaderPropertiesCopied{int32_t(bytes)});
    if (!m_Writer->WriteArray(m_PropertyLanes.data(), bytes) || m_RecordDepth == 0)
        return;
    // Every value the recording carries is a placeholder a call refills. The lanes were written
    // as one request at the end of the recording's stream.
    const size_t base = m_RecordQueue->GetUsedSize() - bytes;
    // The base is the byte position of lane 0 in the recording. If the stream holds 400 bytes
    // after 96 bytes of lanes were written, the base is 304. Anything written between WriteArray
    // and the size query would shift it and misplace the patches.
    RecordPropertyPatches(int32_t(base));
}

// Walks the lanes just written and adds a patch for each value, texture or buffer it meets. Lane 0
// is the number of properties. A property is then three header lanes (name, kind, element count)
// followed by its payload, so this walk has to match the layout GfxWriteShaderPropertyLanes
// produces.
void GfxDeviceClient::RecordPropertyPatches(int32_t base)
{
    const uint32_t* lanes = m_PropertyLanes.data();
    const size_t count = m_PropertyLanes.size();
    // A texture or buffer: one element, always looked up by name at the call.
    auto addSingle = [](auto& patches, int32_t& total, auto patch, int32_t offset)
    {
        // The patch is taken by value and finished here, so the caller fills in just the name
        // field, which differs between the two patch types.
        patch.bufferOffset = offset;
        patch.sourcePosition = -1;
        patches.push_back(patch);
        ++total;
    };
    size_t at = 1;
    // Another property is read while lane 0 promises one and at least three lanes remain for its
    // header.
    for (uint32_t i = 0; i < lanes[0] && count - at >= 3; ++i)
    {
        const int32_t nameId = int32_t(lanes[at]);
        const ShaderPropertyKind kind = ShaderPropertyKind(lanes[at + 1]);
        const uint32_t elements = lanes[at + 2];
        at += 3;
        // The offset points at the payload, past the header. With a base of 304, the first
        // property's header fills lanes 1 to 3, its payload starts at lane 4, and the offset is
        // 304 + 16 = 320.
        const int32_t offset = base + int32_t(at * sizeof(uint32_t));
        // The kind indexes this table before the switch looks at it, so a new ShaderPropertyKind
        // needs an entry in kShaderPropertyLanes as well as a case below.
        const int perElement = kShaderPropertyLanes[int(kind)];
        switch (kind)
        {
            case ShaderPropertyKind::Float:
            case ShaderPropertyKind::Vector:
            case ShaderPropertyKind::Matrix:
                // An empty array has nothing to refill, so it gets no patch, and the step below
                // then moves by zero lanes.
                if (elements != 0)
                {
                    // Value patches are grouped by the kind's distance from Float, so the numeric
                    // kinds must keep the order in which values and valueTotals are laid out.
                    const int group = int(kind) - int(ShaderPropertyKind::Float);
                    ValuePatch patch;
                    patch.bufferOffset = offset;
                    patch.nameId = nameId;
                    patch.sourcePosition = -1;
                    // The patch stores its count in 16 bits. An array of 70000 elements is patched
                    // for its first 65535, and the total grows by that same clamped number.
                    patch.availableCount = uint16_t(std::min<uint32_t>(elements, 0xFFFF));
                    patch.arraySize = patch.availableCount;
                    m_RecordPatches.values[group].push_back(patch);
                    m_RecordPatches.valueTotals[group] += int32_t(patch.arraySize);
                }
                // The step uses the unclamped element count, because the lanes hold the whole
                // array even where the patch covers less of it. Two elements of four lanes move
                // the position by 8.
                at += size_t(elements) * size_t(perElement);
                break;
            case ShaderPropertyKind::Texture:
            case ShaderPropertyKind::Buffer:
            {
                // Both patch types are filled because the cases share one block. Just the one that
                // matches the kind is pushed.
                TexturePatch texture;
                texture.key = nameId;
                BufferPatch buffer;
                buffer.nameId = nameId;
                if (kind == ShaderPropertyKind::Texture)
                    addSingle(m_RecordPatches.textures, m_RecordPatches.textureCount, texture, offset);
                else
                    addSingle(m_RecordPatches.buffers, m_RecordPatches.bufferCount, buffer, offset);
                // A texture or buffer payload takes two lanes, whatever its element count says.
                at += 2;
                break;
            }
        }
    }
}

namespace
{
size_t PaddedValueBytes(size_t size)
{
    // Rounds up to a multiple of 4: 0 stays 0, 5 becomes 8 and 8 stays 8.
    return (size + 3) & ~size_t(3);
}
} // namespace

void GfxDeviceClient::SetShadersMainThread(const GpuProgram* const* programs, const void* values,
                                           int stageCount)
{
    // RecordShaders does the whole job when it can, including the stage bookkeeping. The rest of
    // this method runs just for what it turned down.
    if (RecordShaders(programs, static_cast<const GfxShaderStageBind*>(values), stageCount))
        return;
    // At once on the real device while the caller's values are alive. A threadable device binds
    // through its threadable entry (its main-thread one refuses). Which stages are active is read
    // in the same exchange, so later queries need none.
    const int level = m_RecordDepth > 0 ? 1 : 0;
    // Stage state is kept at two levels: 0 for live rendering and 1 while a display list is being
    // recorded. Binding shaders inside a recording therefore leaves the live state alone.
    uint8_t* active = m_StageActive[level];
    CallReal(
        [&](GfxDevice& d)
        {
            if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&d))
                threadable->SetShadersThreadable(programs, values, stageCount);
            else
                d.SetShadersMainThread(programs, values, stageCount);
            // All slots are read back, not just the first stageCount, because one program may
            // supply several stages and the binding may have turned others off.
            for (int stage = 0; stage < kGfxProgramStageSlots; ++stage)
                active[stage] = d.IsShaderActive(stage) ? 1 : 0;
        });
    // This has to follow the exchange, since it looks at the active flags the device just filled
    // in. A stageCount out of range passes a null list, which clears the owners without reading
    // past the caller's array.
    NoteStagePrograms(level, stageCount >= 0 && stageCount <= kGfxProgramStageSlots ? programs : nullptr,
                      stageCount, false);
    if (m_RecordDepth > 0)
        m_RecordShadersSet = true;
}

// Rebuilds the table of which program supplies which stage at one level. With fromPrograms set,
// the active flags are derived from the programs too. Without it, the flags already hold the
// device's answer, and a program becomes the owner of just those stages the device reported
// active.
void GfxDeviceClient::NoteStagePrograms(int level, const GpuProgram* const* programs, int stageCount,
                                        bool fromPrograms)
{
    uint8_t* active = m_StageActive[level];
    const GpuProgram** owner = m_StageProgram[level];
    // Owners are cleared first, so a stage the new set does not supply keeps no pointer to a
    // program bound earlier.
    std::fill(owner, owner + kGfxProgramStageSlots, nullptr);
    if (fromPrograms)
        std::memset(active, 0, kGfxProgramStageSlots);
    for (int s = 0; programs != nullptr && s < stageCount; ++s)
    {
        const GpuProgram* program = programs[s];
        if (program == nullptr)
            continue;
        // A program without a mask counts for the stage after its slot number: slot 0 gives 1 <<
        // 1, which is stage 1. A mask of 6 (binary 110) covers stages 1 and 2 from a single slot.
        const uint32_t mask = program->stageMask != 0 ? program->stageMask : 1u << (s + 1);
        for (int stage = 0; stage < kGfxProgramStageSlots; ++stage)
        {
            if (((mask >> stage) & 1u) == 0)
                continue;
            if (fromPrograms)
                active[stage] = 1;
            // If two programs claim the same stage, the one in the later slot becomes its owner.
            if (active[stage] != 0)
                owner[stage] = program;
        }
    }
}

// The stage tables hold plain pointers, so the program is removed from both levels before it is
// destroyed. IsShaderActive then answers false for the stages it supplied.
void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    // The null test matters: a null program would match each slot without an owner and clear its
    // active flag.
    for (int level = 0; program != nullptr && level < 2; ++level)
        for (int stage = 0; stage < kGfxProgramStageSlots; ++stage)
            if (m_StageProgram[level][stage] == program)
            {
                m_StageProgram[level][stage] = nullptr;
                m_StageActive[level][stage] = 0;
            }
    // While the main thread holds the device the render thread must not touch it: the program goes
    // at once, as a program made then is made at once.
    if (m_Threaded && !m_Serialize && m_RecordDepth == 0)
    {
        m_RealDevice->DestroyGpuProgram(program);
        return;
    }
    RecordOrCall<GfxRecord::DestroyGpuProgram>(&GfxDevice::DestroyGpuProgram, program);
}

// Writes the programs, layouts and value blocks of a shader binding as one record with its data
// behind it. It returns false if the caller must use the real device instead, and does so before
// anything reaches the stream, so no half-written command is left behind.
bool GfxDeviceClient::RecordShaders(const GpuProgram* const* programs, const GfxShaderStageBind* binds,
                                    int stageCount)
{
    if (!Records<GfxRecord::SetShadersMainThread>() || stageCount < 0 || stageCount > kGfxProgramStageSlots)
        return false;
    GfxRecord::SetShadersMainThread r{};
    r.stageCount = stageCount;
    // A recording's values are written by the client's own parameter writer from no sheet: every
    // value becomes a placeholder (a patch at its place in the recording) that each call of the list
    // refills from the call's sheet and the built-in values, so the recording stays replayable. The
    // values follow the record as one request at the end of the recording's stream.
    const bool patched = m_RecordDepth > 0;
    // Patches need their position in the recording while the values are still being produced, so
    // the start of the values is worked out before the record is written. With 200 bytes in use
    // and a 104-byte record, it is 200 + 4 + 104 = 308. The check after WriteRecord compares this
    // with the real position.
    const size_t valuesStart = patched ? m_RecordQueue->GetUsedSize() + sizeof(int32_t) +
                                             GfxCommandWriter::RecordSize<GfxRecord::SetShadersMainThread>()
                                       : 0;
    const GpuValuesBuffer* stageValues[kGfxProgramStageSlots] = {};
    size_t valueBytes = 0;
    for (int s = 0; s < kGfxProgramStageSlots; ++s)
    {
        // Slots from stageCount upwards are still filled in, with null pointers and a size of -1,
        // so the record has no undefined entries.
        const bool given = s < stageCount;
        r.programs[s] = given && programs != nullptr ? const_cast<GpuProgram*>(programs[s]) : nullptr;
        const GpuParameterLayout* layout = given && binds != nullptr ? binds[s].parameters : nullptr;
        r.parameters[s] = const_cast<GpuParameterLayout*>(layout);
        stageValues[s] = given && binds != nullptr ? binds[s].values : nullptr;
        // A texture a call's sheet binds cannot be refilled (a placeholder binds no texture): such a
        // binding keeps the caller's values and the recording runs once.
        const bool bindsTextures =
            layout != nullptr && (!layout->textures.empty() || !layout->randomWriteTextures.empty());
        if (patched && stageValues[s] != nullptr && bindsTextures)
            m_NotRecordable = true;
        else if (patched && stageValues[s] != nullptr && layout != nullptr)
        {
            // There is one scratch buffer per slot because the contents must survive until the
            // copy loop below, after the other stages have been written.
            GpuValuesBuffer& written = m_RecordStageValues[size_t(s)];
            written.resize_uninitialized(0);
            ParameterLookup lookup;
            lookup.patchRecorder = &m_RecordPatches;
            // valueBytes holds the padded size of the earlier stages, so this matches where the
            // copy loop will place the block. If the values start at 308 and stage 0 has 10 bytes,
            // padded to 12, stage 1 is patched from 320.
            lookup.patchBase = int32_t(valuesStart + valueBytes);
            WriteParameterValues(*layout, lookup, written, nullptr);
            stageValues[s] = &written;
        }
        const GpuValuesBuffer* buffer = stageValues[s];
        // The record stores sizes as int32_t, so a larger block cannot be described by it.
        if (buffer != nullptr && buffer->size() > size_t(INT32_MAX))
            return false;
        // A size of -1 means the stage has no value buffer, while 0 means it has an empty one.
        // Neither adds bytes to the data.
        r.valueSizes[s] = buffer != nullptr ? int32_t(buffer->size()) : -1;
        valueBytes += buffer != nullptr ? PaddedValueBytes(buffer->size()) : 0;
    }
    // Values the ring cannot take in one piece go to the device at once instead.
    if (m_RecordDepth == 0 && m_CommandQueue != nullptr &&
        valueBytes > m_CommandQueue->GetMaxNonChunkedSize())
        return false;
    // The record is written without being published, so that it and its values become visible
    // together at the Publish below.
    m_Writer->WriteRecord(GfxCommand::SetShadersMainThread, kGfxCmdNone, &r,
                          GfxCommandWriter::RecordSize<GfxRecord::SetShadersMainThread>());
    // The placeholders must lie where the patches say.
    if (patched && m_RecordQueue->GetUsedSize() != valuesStart)
        m_NotRecordable = true;
    if (valueBytes != 0)
    {
        // The stages share one reservation, which keeps their blocks next to each other as the
        // patch offsets assume. If it fails, nothing is copied, and a recording is marked as not
        // replayable.
        uint8_t* out = static_cast<uint8_t*>(m_Writer->ReserveArray(valueBytes));
        for (int s = 0; out != nullptr && s < stageCount; ++s)
        {
            if (r.valueSizes[s] <= 0)
                continue;
            std::memcpy(out, stageValues[s]->data(), size_t(r.valueSizes[s]));
            // The padding is zeroed because reserved memory may hold old bytes. A 10-byte block is
            // followed by 2 zeros and the next one starts 12 bytes on.
            std::memset(out + r.valueSizes[s], 0,
                        PaddedValueBytes(size_t(r.valueSizes[s])) - size_t(r.valueSizes[s]));
            out += PaddedValueBytes(size_t(r.valueSizes[s]));
        }
        if (out == nullptr && patched)
            m_NotRecordable = true;
    }
    m_Writer->Publish();
    // The stages each bound program supplies: its own mask, else its slot's stage.
    const GpuProgram* bound[kGfxProgramStageSlots] = {};
    for (int s = 0; s < stageCount; ++s)
        bound[s] = static_cast<const GpuProgram*>(r.programs[s]);
    // No device answer is available on this path, so the active flags come from the program masks.
    // The early range check on stageCount keeps the loop above inside bound.
    NoteStagePrograms(m_RecordDepth > 0 ? 1 : 0, bound, stageCount, true);
    if (m_RecordDepth > 0)
        m_RecordShadersSet = true;
    return true;
}

// Creation gives a result back, so in serialized mode the caller waits while the render thread
// makes the program. In the other modes the real device is called directly.
GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const ShaderSource& source,
                                              CreateGpuProgramOutput& output)
{
    if (!(m_Threaded && m_Serialize))
        return m_RealDevice->CreateGpuProgram(programType, source, output);
    // If the render thread cannot answer, waiting would be pointless, so this returns null before
    // a request is queued.
    if (!RenderThreadAnswers("CreateGpuProgram"))
        return nullptr;
    // Never part of a recording: the program is made once, now.
    if (m_RecordDepth > 0)
        m_NotRecordable = true;
    // The request lives on this stack frame and points at the caller's source and output. That
    // works because the method does not return before the wait below.
    GfxCreationRequest request;
    request.programType = programType;
    request.source = &source;
    request.output = &output;
    // The request is queued before the command is written, so that it is already there when the
    // render thread reaches the command. The command itself carries no pointer to it.
    m_Worker->AddPendingCreation(request);
    // This goes through the ring writer rather than m_Writer, because m_Writer may be pointing at
    // a display list that is not played now.
    m_RingWriter->Write(GfxRecord::CreateGpuProgram{});
    WaitForRenderThread(request.done, "CreateGpuProgram");
    return request.result;
}

// Answers from the client's own flags, without asking the device. Inside a recording it reports
// the recording's stages, and a stage number out of range counts as inactive.
bool GfxDeviceClient::IsShaderActive(int stage)
{
    return stage >= 0 && stage < kGfxProgramStageSlots &&
           m_StageActive[m_RecordDepth > 0 ? 1 : 0][stage] != 0;
}

void GfxDeviceClient::SetShaderStageBindings(int stage, int count, const uint32_t (*bindings)[2])
{
    // The count is checked before the mode is chosen, so both paths refuse a bad list.
    if (count < 0 || count > kGfxMaxStageBindings || (count > 0 && bindings == nullptr))
    {
        ErrorStringMsg("SetShaderStageBindings: %d bindings cannot be set", count);
        return;
    }
    if (!Records<GfxRecord::SetShaderStageBindings>())
    {
        m_RealDevice->SetShaderStageBindings(stage, count, bindings);
        return;
    }
    Write(GfxRecord::SetShaderStageBindings{stage, count});
    // A binding is a pair of 32-bit values, so 3 bindings take 24 bytes.
    m_Writer->WriteArray(bindings, sizeof(uint32_t) * 2 * size_t(count));
}

// Hands out the blocks that a job fills and UpdateConstantBuffersFromJob later takes over. In
// serialized mode they come from the temp job allocator, since the render thread frees them after
// use.
void GfxDeviceClient::AllocateConstantBufferScratch(void** out, int unused, const int* sizes, int count)
{
    if (!m_Serialize)
    {
        m_RealDevice->AllocateConstantBufferScratch(out, unused, sizes, count);
        return;
    }
    // A size of zero or less yields a null entry, so the output keeps one entry per requested size
    // and the indices still line up.
    for (int i = 0; i < count; ++i)
        out[i] = sizes[i] > 0 ? MALLOC_ALIGNED(kMemTempJobAlloc, size_t(sizes[i]), 16) : nullptr;
}

void GfxDeviceClient::UpdateConstantBuffersFromJob(JobFence& fence, void** blocks, const CBBinding* ids,
                                                   const int* sizes, int count)
{
    if (count < 0 || count > kGfxMaxConstantBufferBindings ||
        (count > 0 && (blocks == nullptr || ids == nullptr || sizes == nullptr)))
    {
        ErrorStringMsg("UpdateConstantBuffersFromJob: %d blocks cannot be uploaded", count);
        return;
    }
    if (!Records<GfxRecord::UpdateConstantBuffersFromJob>())
    {
        m_RealDevice->UpdateConstantBuffersFromJob(fence, blocks, ids, sizes, count);
        return;
    }
    // The blocks and the fence go to the render thread, which frees the blocks.
    Write(GfxRecord::UpdateConstantBuffersFromJob{fence, count});
    // blocks, ids and sizes are parallel arrays, written in the order a reader must take them,
    // with count giving the length of all three.
    m_Writer->WriteArray(blocks, sizeof(void*) * size_t(count));
    m_Writer->WriteArray(ids, sizeof(CBBinding) * size_t(count));
    m_Writer->WriteArray(sizes, sizeof(int32_t) * size_t(count));
    m_Writer->Publish();
    // Ownership has moved to the render thread, so the caller's pointers and fence are cleared. A
    // caller that kept them could free a block twice or wait on a fence it no longer holds.
    for (int i = 0; i < count; ++i)
        blocks[i] = nullptr;
    fence = JobFence();
}

void GfxDeviceClient::SetConstantBufferBindings(const CBBinding* current, const CBBinding* previous,
                                                int count, int flags)
{
    if (count < 0 || count > kGfxMaxConstantBufferBindings || (count > 0 && current == nullptr))
    {
        ErrorStringMsg("SetConstantBufferBindings: %d bindings cannot be set", count);
        return;
    }
    if (!Records<GfxRecord::SetConstantBufferBindings>())
    {
        m_RealDevice->SetConstantBufferBindings(current, previous, count, flags);
        return;
    }
    // The previous bindings are optional. The flag in the record tells the reader whether a second
    // array of the same length follows, and with a count of 0 it is never set.
    const bool hasPrevious = previous != nullptr && count > 0;
    Write(GfxRecord::SetConstantBufferBindings{count, flags, hasPrevious ? 1 : 0});
    m_Writer->WriteArray(current, sizeof(CBBinding) * size_t(count));
    if (hasPrevious)
        m_Writer->WriteArray(previous, sizeof(CBBinding) * size_t(count));
}

void GfxDeviceClient::UpdateConstantBuffer(int name, int size, const void* data, int dataSize)
{
    if (!Records<GfxRecord::UpdateConstantBuffer>())
    {
        m_RealDevice->UpdateConstantBuffer(name, size, data, dataSize);
        return;
    }
    // The block size is kept apart from the buffer's size, and becomes 0 for null data or a length
    // that is not positive. The reader can then tell that no data follows.
    const int32_t blockSize = (data != nullptr && dataSize > 0) ? dataSize : 0;
    const GfxRecord::UpdateConstantBuffer r{name, size, blockSize};
    m_Writer->WriteRecord(GfxCommand::UpdateConstantBuffer, kGfxCmdNone, &r, sizeof(r));
    if (blockSize != 0)
        m_Writer->WriteBufferData(data, size_t(blockSize), false);
    else
        m_Writer->Publish();
}

// ---- Buffers and draws ----

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc)
{
    // Forwarded at once in every mode: the real device's creation is safe from the calling thread.
    return m_RealDevice->CreateBuffer(desc);
}

// The data carries no length of its own: the recorded path reads buffer->desc.size bytes from it,
// so the caller must supply at least that many.
void GfxDeviceClient::InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (!Records<GfxRecord::InitializeBuffer>())
    {
        m_RealDevice->InitializeBuffer(buffer, data, flags);
        return;
    }
    GfxRecord::InitializeBuffer r{};
    r.buffer = buffer;
    // Without data, the record alone is published, and this flag keeps the reader from looking for
    // a block behind it.
    r.hasData.value = data != nullptr ? 1 : 0;
    r.flags = flags;
    m_Writer->WriteRecord(GfxCommand::InitializeBuffer, kGfxCmdNone, &r, sizeof(r));
    if (data != nullptr)
        m_Writer->WriteBufferData(data, buffer->desc.size, (flags & 1u) != 0);
    else
        m_Writer->Publish();
}

// Replaces contents by the whole buffer size, as there is no range parameter. Partial writes go
// through BeginBufferWrite and EndBufferWrite.
void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (!Records<GfxRecord::UpdateBuffer>())
    {
        m_RealDevice->UpdateBuffer(buffer, data, flags);
        return;
    }
    GfxRecord::UpdateBuffer r{buffer, flags, data != nullptr ? 1 : 0};
    m_Writer->WriteRecord(GfxCommand::UpdateBuffer, kGfxCmdNone, &r, sizeof(r));
    if (data != nullptr)
        m_Writer->WriteBufferData(data, buffer->desc.size, (flags & 1u) != 0);
    else
        m_Writer->Publish();
}

// In serialized mode the caller gets client memory to fill instead of the device's. EndBufferWrite
// sends the bytes, so nothing reaches the stream here.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (!m_Serialize)
        return m_RealDevice->BeginBufferWrite(buffer, offset, size);
    if (buffer == nullptr)
    {
        ErrorString("BeginBufferWrite: no buffer");
        return nullptr;
    }
    // An offset and size that are both 0 mean the whole buffer: for a 256-byte buffer, size
    // becomes 256.
    if (offset == 0 && size == 0)
        size = buffer->desc.size;
    if (size > buffer->desc.size)
    {
        ErrorStringMsg("BeginBufferWrite: %zu bytes are more than the %u-byte buffer", size,
                       unsigned(buffer->desc.size));
        return nullptr;
    }
    // A second open write would reuse the first one's memory while its writer may still fill it.
    if (m_Staging.find(buffer) != m_Staging.end())
    {
        ErrorString("BeginBufferWrite: the buffer already has a write open; end it first");
        return nullptr;
    }
    std::vector<uint8_t>& staging = m_Staging[buffer];
    // The memory is zeroed, so bytes the caller skips within the written length arrive as zeros.
    // The returned pointer stays valid until EndBufferWrite or DeleteBuffer erases the entry.
    staging.assign(size, 0);
    // The offset is kept under the same key because EndBufferWrite is given just the buffer. The
    // two maps must gain and lose entries together.
    m_StagingOffset[buffer] = offset;
    return staging.data();
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (!m_Serialize)
    {
        m_RealDevice->EndBufferWrite(buffer, bytesWritten);
        return;
    }
    auto found = m_Staging.find(buffer);
    if (found == m_Staging.end())
    {
        ErrorString("EndBufferWrite without BeginBufferWrite");
        return;
    }
    // A caller cannot send more than it opened: 300 bytes reported for a 256-byte write become
    // 256.
    if (bytesWritten > found->second.size())
        bytesWritten = found->second.size();
    // Zero bytes written sends no command, but the write is still closed below so that a new one
    // can be opened.
    if (bytesWritten != 0)
    {
        GfxRecord::EndBufferWrite r{buffer, int32_t(m_StagingOffset[buffer]), int32_t(bytesWritten)};
        m_Writer->WriteRecord(GfxCommand::EndBufferWrite, kGfxCmdNone, &r, sizeof(r));
        m_Writer->WriteBufferData(found->second.data(), bytesWritten, false);
    }
    // The staging memory goes last, because WriteBufferData reads from it.
    m_Staging.erase(found);
    m_StagingOffset.erase(buffer);
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    // An open write is dropped with its buffer. Otherwise a new buffer created at the same address
    // would be refused as already having a write open.
    m_Staging.erase(buffer);
    m_StagingOffset.erase(buffer);
    RecordOrCall<GfxRecord::DeleteBuffer>(&GfxDevice::DeleteBuffer, buffer);
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                                          int streamCount, int topology, ComputeBufferID args,
                                          uint32_t argsOffset, VertexDeclaration* declaration)
{
    if (streamCount < 0 || streamCount > kGfxMaxDrawStreams || (streamCount > 0 && streams == nullptr))
    {
        ErrorStringMsg("DrawBuffersIndirect: %d streams cannot be drawn", streamCount);
        return;
    }
    if (!Records<GfxRecord::DrawBuffersIndirect>())
    {
        m_RealDevice->DrawBuffersIndirect(indexBuffer, streams, streamCount, topology, args, argsOffset,
                                          declaration);
        return;
    }
    // The stream list follows the record in the command stream, and the two are published together
    // once the list is complete.
    Write(GfxRecord::DrawBuffersIndirect{indexBuffer, streamCount, topology, GfxCommandConvert<void*>(args),
                                         argsOffset, declaration});
    m_Writer->WriteArray(streams, sizeof(VertexStreamSource) * size_t(streamCount));
    m_Writer->Publish();
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size,
                                           size_t offset)
{
    if (!Records<GfxRecord::SetComputeBufferData>())
    {
        m_RealDevice->SetComputeBufferData(buffer, data, size, offset);
        return;
    }
    // The record carries size and offset as int32_t. A size of 3000000000 is above 2147483647 and
    // would turn negative in the cast, so it is refused here.
    if (size > size_t(INT32_MAX) || offset > size_t(INT32_MAX) || (size > 0 && data == nullptr))
    {
        ErrorStringMsg("SetComputeBufferData: %zu bytes at %zu cannot be sent", size, offset);
        return;
    }
    Write(GfxRecord::SetComputeBufferData{GfxCommandConvert<void*>(buffer), int32_t(size), int32_t(offset)});
    m_Writer->WriteBufferData(data, size, false);
}

// A blocking read: the destination pointer travels to the render thread, which fills it while the
// caller waits.
void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* dest, size_t size, size_t offset)
{
    if (!Records<GfxRecord::GetComputeBufferData>())
    {
        CallReal([&](GfxDevice& d) { d.GetComputeBufferData(buffer, dest, size, offset); });
        return;
    }
    if (size > size_t(INT32_MAX) || offset > size_t(INT32_MAX) || (size > 0 && dest == nullptr))
    {
        ErrorStringMsg("GetComputeBufferData: %zu bytes at %zu cannot be read", size, offset);
        return;
    }
    // Asked before the record is written. If no answer can come, dest is left as it was and
    // nothing is queued that points at it.
    if (!RenderThreadAnswers("GetComputeBufferData"))
        return;
    Write(GfxRecord::GetComputeBufferData{GfxCommandConvert<void*>(buffer), int32_t(size), int32_t(offset),
                                          dest});
    // Returning before this handshake would let the caller read or free dest while the render
    // thread may still be writing to it.
    WaitForHandshake("GetComputeBufferData");
}

// ---- Dynamic batching ----

bool GfxDeviceClient::BeginDynamicBatching(uint32_t channelMask, uint32_t vertexStride,
                                           VertexDeclaration* declaration, uint32_t vertexCount,
                                           uint32_t indexCount, GfxPrimitiveType topology)
{
    // The tally decides first, in both modes, and m_BatchOpen remembers the answer. After a
    // refusal, the append and end calls do nothing.
    m_BatchOpen = m_BatchTally.Begin(vertexStride, vertexCount, indexCount, topology);
    if (!m_BatchOpen)
        return false;
    if (!Records<GfxRecord::BeginDynamicBatching>())
    {
        // The qualified name makes a non-virtual call, so the base class version runs on the real
        // device object. The append and end calls below do the same, which keeps the three steps
        // of a batch on one implementation.
        m_BatchOpen = m_RealDevice->GfxDevice::BeginDynamicBatching(channelMask, vertexStride, declaration,
                                                                    vertexCount, indexCount, topology);
        return m_BatchOpen;
    }
    GfxRecord::BeginDynamicBatching r{};
    r.channelMask = channelMask;
    r.vertexStride = vertexStride;
    r.declaration = declaration;
    r.vertexCount = vertexCount;
    r.indexCount = indexCount;
    r.topology = int32_t(topology);
    // The recorded path reports success without waiting for the render thread, so the tally's
    // check is the one that decides here.
    Write(r);
    return true;
}

void GfxDeviceClient::AppendToDynamicBatch(const DynamicBatchSource& source, uint32_t channelMask,
                                           uint32_t firstVertex, uint32_t vertexCount,
                                           const uint16_t* indices, uint32_t indexCount,
                                           const Matrix4x4f& matrix)
{
    uint32_t addedIndices = 0;
    // A source that does not fit is skipped without a message. Accepts also reports through
    // addedIndices how many indices the batch grows by, which the tally then adds.
    if (!m_BatchOpen ||
        !m_BatchTally.Accepts(source, firstVertex, vertexCount, indices, indexCount, addedIndices))
        return;
    m_BatchTally.Add(vertexCount, addedIndices);
    if (!Records<GfxRecord::AppendToDynamicBatch>())
    {
        m_RealDevice->GfxDevice::AppendToDynamicBatch(source, channelMask, firstVertex, vertexCount, indices,
                                                      indexCount, matrix);
        return;
    }
    // The mesh's range travels as its own small mesh: its vertices from the first one on, and its
    // indices rebased onto them (all checked to lie inside the range).
    GfxRecord::AppendToDynamicBatch r{};
    std::memcpy(r.matrix, matrix.m_Data, sizeof(r.matrix));
    r.channelMask = channelMask;
    r.vertexCount = vertexCount;
    r.vertexStride = source.vertexStride;
    r.indexCount = indexCount;
    r.channels = source.channels;
    if (!m_BatchIndices.resize_uninitialized(indexCount))
        return;
    // Indices are shifted to count from the first vertex sent. With firstVertex 100, index 103
    // becomes 3. Accepts has checked the range, so the subtraction does not go below zero.
    for (uint32_t i = 0; i < indexCount; ++i)
        m_BatchIndices[i] = uint16_t(indices[i] - firstVertex);
    // The order is record, then indices if there are some, then vertices. The reader needs
    // indexCount to know whether the index block is present.
    m_Writer->WriteRecord(GfxCommand::AppendToDynamicBatch, kGfxCmdNone, &r, sizeof(r));
    if (indexCount != 0)
        m_Writer->WriteBufferData(m_BatchIndices.data(), size_t(indexCount) * sizeof(uint16_t), false);
    // Just the used vertices are sent. With firstVertex 100 and a stride of 32, the copy starts
    // 3200 bytes into the mesh's vertex data.
    m_Writer->WriteBufferData(source.vertexData + size_t(firstVertex) * source.vertexStride,
                             size_t(vertexCount) * source.vertexStride, false);
    m_Writer->Publish();
}

void GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    // Covers both a batch that Begin refused and a second End, neither of which may count
    // statistics or write a record.
    if (!m_BatchOpen)
        return;
    m_BatchOpen = false;
    // The device draws the batch in world space.
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    // This sets the matrix in the client's own base-class state and is not a recorded call.
    GfxDevice::SetWorldMatrix(identity);
    // Counted on the client from its own tally, so the statistics do not depend on when the render
    // thread draws the batch.
    m_BatchTally.Count(m_Stats);
    if (!Records<GfxRecord::EndDynamicBatching>())
        return m_RealDevice->GfxDevice::EndDynamicBatching(transformType);
    Write(GfxRecord::EndDynamicBatching{transformType});
}

// ---- Geometry jobs ----

namespace
{
// Shared by the two schedule methods below. The jobs are written as raw bytes, so Instruction must
// be a type that can be copied that way, and the reader must use the same type for the command.
template <class Record, class Instruction>
void WriteGeometryJobs(GfxCommandWriter& writer, const Record& record, const Instruction* jobs,
                       uint32_t count)
{
    writer.WriteRecord(Record::kCommand, kGfxCmdNone, &record, sizeof(record));
    writer.WriteBufferData(jobs, size_t(count) * sizeof(Instruction), false);
    writer.Publish();
}
} // namespace

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs,
                                           uint32_t count)
{
    // A count of 0 is an ordinary empty request and returns quietly. A missing function, a missing
    // list or too many jobs is logged.
    if (count == 0 || jobs == nullptr || jobFunction == nullptr || count > kGfxMaxGeometryJobs)
    {
        if (count != 0)
            ErrorString("ScheduleGeometryJobs: no job function or no jobs");
        return;
    }
    if (!Records<GfxRecord::ScheduleGeometryJobs>())
        return m_Worker->ScheduleGeometryJobs(jobFunction, jobs, count);
    GfxRecord::ScheduleGeometryJobs r{};
    // The function pointer travels as a plain void*, so the reader has to convert it back to the
    // same function type before calling it.
    r.jobFunction = GfxCommandConvert<void*>(jobFunction);
    r.count = int32_t(count);
    WriteGeometryJobs(*m_Writer, r, jobs, count);
}

void GfxDeviceClient::ScheduleComputeBufferJobs(GeometryJobFunc jobFunction,
                                                GeometryJobPostScheduleFunc postSchedule,
                                                const ComputeBufferJobInstruction* jobs, uint32_t count)
{
    // postSchedule is not part of this test: a null one is accepted and passed on as it is.
    if (count == 0 || jobs == nullptr || jobFunction == nullptr || count > kGfxMaxGeometryJobs)
    {
        if (count != 0)
            ErrorString("ScheduleComputeBufferJobs: no job function or no jobs");
        return;
    }
    if (!Records<GfxRecord::ScheduleComputeBufferJobs>())
        return m_Worker->ScheduleComputeBufferJobs(jobFunction, postSchedule, jobs, count);
    GfxRecord::ScheduleComputeBufferJobs r{};
    r.jobFunction = GfxCommandConvert<void*>(jobFunction);
    r.postScheduleFunction = GfxCommandConvert<void*>(postSchedule);
    r.count = int32_t(count);
    WriteGeometryJobs(*m_Writer, r, jobs, count);
}

void GfxDeviceClient::EndGeometryJob(GeometryJobFence fence)
{
    // A fence that is no longer pending is ignored, so ending the same job twice sends no second
    // command.
    if (!IsGeometryJobFencePending(*this, fence))
        return;
    GfxDevice::EndGeometryJob(fence); // back into the client's table
    // The client and the worker keep separate tables. Just the slot index crosses over, not the
    // client's whole handle.
    const uint32_t index = HandleTableGetIndex(fence);
    if (!Records<GfxRecord::EndGeometryJob>())
        return m_Worker->EndGeometryJob(index);
    Write(GfxRecord::EndGeometryJob{int32_t(index)});
}

void GfxDeviceClient::EndGeometryJobFrame()
{
    // The client's table is emptied and its own dynamic-VBO job finished.
    GfxDevice::EndGeometryJobFrame();
    // Both tables are reset each frame: the client's own above, and the worker's here, either
    // directly or by command.
    if (!Records<GfxRecord::EndGeometryJobFrame>())
        return m_Worker->EndGeometryJobFrame();
    Write(GfxRecord::EndGeometryJobFrame{});
}
