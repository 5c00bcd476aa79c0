/*
 * Records rendering commands into a byte stream and walks that stream back for the replay code. A
 * recording method checks its arguments, stores most object references in side tables, and then
 * appends a kind followed by a fixed record that holds table indices or plain values. Arrays and
 * compute values follow their record as a payload. The size table and the stream reader at the end
 * must mirror this layout exactly, because the stream carries no lengths of its own. The event
 * list keeps buffers per event, each with a pass mask, and holds one reference per entry.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Shared by all buffers. Clear calls it once for each callback handle that has something to
// release; while it is null the handles are only dropped from the list.
CommandBufferCallbackRelease s_CallbackRelease = nullptr;

// Kinds, records and global array values start on this boundary. RenderCommandStreamReader::Next
// rounds its positions with (n + 3) & ~3, so changing the value here means changing the rounding
// there.
constexpr size_t kStreamAlignment = 4;

// Takes the matrix as 16 consecutive floats in memory order, with no transposition, so whoever
// reads the record must copy it back the same way.
void CopyMatrix(float out[16], const Matrix4x4f& matrix)
{
    std::memcpy(out, &matrix, sizeof(float) * 16);
}

// Filler for a view or projection that the caller of SetViewAndProjection left out.
Matrix4x4f IdentityMatrix()
{
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    return matrix;
}

// A sheet copy under the buffer's label; null when memory runs out.
ShaderPropertySheet* CopySheet(const ShaderPropertySheet& source, MemLabelId label)
{
    // The copy's first reference belongs to whoever receives the pointer; AppendSheet passes it on
    // to m_PropertySheets, and Clear releases it.
    void* memory = MALLOC_ALIGNED(label, sizeof(ShaderPropertySheet), alignof(ShaderPropertySheet));
    return memory != nullptr ? new (memory) ShaderPropertySheet(source, label) : nullptr;
}
} // namespace

// The label is used twice: once for the allocation and once by the constructor, so that the object
// knows its own label.
GPUFence* GPUFence::Create(MemLabelId label)
{
    return NEW_WITH_LABEL(GPUFence, label)(label);
}

// Maps a recording result to text; kNone and any value outside the enum give an empty string. The
// limits 8 and 1023 are written out in the texts, so they have to be edited together with the
// constants the checks use. kNegativeCount is also what the array recorders return for a null
// pointer with a positive count.
const char* CommandBufferRecordErrorMessage(CommandBufferRecordError error)
{
    switch (error)
    {
        case CommandBufferRecordError::kNone:
            return "";
        case CommandBufferRecordError::kMeshIsNull:
            return "mesh is null";
        case CommandBufferRecordError::kComputeShaderIsNull:
            return "computeShader is null";
        case CommandBufferRecordError::kKernelIndexNegative:
            return "kernelIndex is negative";
        case CommandBufferRecordError::kTooManyColorTargets:
            return "colors.Length must not be greater than 8";
        case CommandBufferRecordError::kArrayTooLong:
            return "array length must not be greater than 1023";
        case CommandBufferRecordError::kNegativeCount:
            return "count must not be negative";
        case CommandBufferRecordError::kOutOfMemory:
            return "out of memory recording a command";
    }
    return "";
}

// Replaces the previous hook; null turns the release call in Clear off.
void SetCommandBufferCallbackRelease(CommandBufferCallbackRelease release)
{
    s_CallbackRelease = release;
}

// Reduces a bit count to three steps: zero or less gives 0, 1 to 16 gives 1, and anything above
// gives 2. So 16 becomes 1, while 24 and 32 both become 2.
int32_t CommandBufferDepthCode(int32_t depthBits)
{
    return depthBits <= 0 ? 0 : depthBits <= 16 ? 1 : 2;
}

// Allocates on the label and also hands it to the constructor, which passes it on to the stream,
// the side tables and the name.
RenderingCommandBuffer* RenderingCommandBuffer::Create(MemLabelId label)
{
    return NEW_WITH_LABEL(RenderingCommandBuffer, label)(label);
}

// Makes an independent buffer under the source's label through the copy constructor.
// CommandBufferEventList stores the result without a Retain and releases it later, so it relies on
// the reference a new object starts with.
RenderingCommandBuffer* RenderingCommandBuffer::Duplicate(const RenderingCommandBuffer& source)
{
    return NEW_WITH_LABEL(RenderingCommandBuffer, source.GetMemoryLabel())(source);
}

// The stream, the tables that records index and the name use the buffer's label; the fence and
// callback lists, which only track what must be released, use kMemRenderer.
RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label)
    : ThreadSharedObject(label), m_Stream(label, kInitialStreamCapacity, kStreamGrowthStep),
      m_PropertySheets(label), m_DrawRecords(label), m_Textures(label), m_Materials(label), m_Targets(label),
      m_Name("Unnamed command buffer", label), m_Fences(kMemRenderer), m_CallbackHandles(kMemRenderer)
{
}

// The stream is copied byte for byte, so the indices inside its records stay right only if every
// table is copied whole and in the same order. Sheets and fences are shared with the source and
// gain a reference each. Callback handles are not copied: they stay with the source, whose Clear
// releases them, so no handle is released twice.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& source)
    : ThreadSharedObject(source.GetMemoryLabel()), m_Stream(source.m_Stream),
      m_PropertySheets(source.GetMemoryLabel()), m_DrawRecords(source.GetMemoryLabel()),
      m_Textures(source.GetMemoryLabel()), m_Materials(source.GetMemoryLabel()),
      m_Targets(source.GetMemoryLabel()), m_Name(source.m_Name), m_Fences(kMemRenderer),
      m_CallbackHandles(kMemRenderer)
{
    m_DrawRecords.assign(source.m_DrawRecords.begin(), source.m_DrawRecords.end());
    m_Textures.assign(source.m_Textures.begin(), source.m_Textures.end());
    m_Materials.assign(source.m_Materials.begin(), source.m_Materials.end());
    m_Targets.assign(source.m_Targets.begin(), source.m_Targets.end());
    // A null entry is pushed as well. Skipping it would shift the later sheets, and the sheetIndex
    // values in the copied stream would then point at the wrong ones.
    for (ShaderPropertySheet* sheet : source.m_PropertySheets)
    {
        if (sheet != nullptr)
            sheet->AddRef();
        m_PropertySheets.push_back(sheet);
    }
    // The copied records hold raw fence pointers, so the copy needs references of its own to
    // outlive the source.
    for (GPUFence* fence : source.m_Fences)
        RetainFence(fence);
}

// Clear does all the giving back: the references on sheets and fences and the callback handles.
RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
}

// Empties the buffer for new recording. The stream and the tables have to go together, since
// records hold table indices and the next append starts again at index 0. The name is kept.
void RenderingCommandBuffer::Clear()
{
    m_Stream.Reset();
    m_DrawRecords.clear();
    for (ShaderPropertySheet* sheet : m_PropertySheets)
    {
        if (sheet != nullptr)
            sheet->Release();
    }
    m_PropertySheets.clear();
    m_Textures.clear();
    m_Materials.clear();
    m_Targets.clear();
    // No null test is needed, because RetainFence is what fills the list and it drops null fences.
    for (GPUFence* fence : m_Fences)
        fence->Release();
    m_Fences.clear();
    for (const CommandBufferCallbackHandle& handle : m_CallbackHandles)
    {
        // A gcHandle of -1 marks an entry with nothing to release.
        if (handle.gcHandle != -1 && s_CallbackRelease != nullptr)
            s_CallbackRelease(handle);
    }
    m_CallbackHandles.clear();
}

// Copies the sheet at recording time and returns its index in m_PropertySheets, or -1 for no
// sheet. With `always` set a missing sheet is replaced by an empty one, so -1 can then only mean
// that memory ran out. Without it, -1 covers both no properties and a failed copy, and the record
// reads the same in either case.
int32_t RenderingCommandBuffer::AppendSheet(const ShaderPropertySheet* properties, bool always)
{
    if (properties == nullptr && !always)
        return -1;
    ShaderPropertySheet* sheet = nullptr;
    if (properties != nullptr)
        sheet = CopySheet(*properties, GetMemoryLabel());
    else
        sheet = ShaderPropertySheet::Create(GetMemoryLabel());
    if (sheet == nullptr)
        return -1;
    // The table takes over the reference the new sheet was made with, so there is no AddRef here.
    m_PropertySheets.push_back(sheet);
    return int32_t(m_PropertySheets.size() - 1);
}

// Stores an instance ID rather than a pointer, so the object is looked up when the buffer is
// prepared and may be gone by then. IDs are not merged: recording the same material twice gives
// two entries with different indices. An ID of 0 is stored like any other.
int32_t RenderingCommandBuffer::AppendMaterial(int32_t instanceID)
{
    m_Materials.push_back(instanceID);
    return int32_t(m_Materials.size() - 1);
}

// Textures and targets are separate tables with separate numbering. An index from here means
// nothing in m_Targets, so execution has to look it up in the table its recorder used.
int32_t RenderingCommandBuffer::AppendTexture(int32_t instanceID)
{
    m_Textures.push_back(instanceID);
    return int32_t(m_Textures.size() - 1);
}

// Called even when the identifier names a built-in or temporary texture, so every target index in
// a record refers to an existing entry.
int32_t RenderingCommandBuffer::AppendTarget(int32_t instanceID)
{
    m_Targets.push_back(instanceID);
    return int32_t(m_Targets.size() - 1);
}

// Adds the record that preparation resolves once per draw. Exactly one of the two IDs is meant to
// be set: DrawRenderer passes 0 for the mesh, and the mesh draws pass 0 for the renderer. The
// material index must already exist, which is why callers append the material first.
int32_t RenderingCommandBuffer::AppendDraw(int32_t rendererInstanceID, int32_t meshInstanceID,
                                           int32_t materialIndex, uint32_t flags)
{
    m_DrawRecords.push_back(
        RenderCommandDrawRecord{rendererInstanceID, meshInstanceID, materialIndex, flags});
    return int32_t(m_DrawRecords.size() - 1);
}

// Takes a plain integer so that RecordRawKind can write values outside the enum. The append pads
// to the 4-byte boundary first, which matters after compute values of odd length.
void RenderingCommandBuffer::WriteKind(int32_t kind)
{
    m_Stream.AppendBytes(&kind, sizeof(kind), kStreamAlignment);
}

void RenderingCommandBuffer::WriteBytes(const void* bytes, size_t size)
{
    m_Stream.AppendBytes(bytes, size, kStreamAlignment);
}

// Appends a kind and its record, and is the path nearly all commands take. It returns nothing:
// after a failure the stream has its old size again, so a caller that must know compares GetSize
// before and after. The template is defined in this source file, so recorders that use it belong
// here too.
template <class Record>
void RenderingCommandBuffer::Write(RenderCommandType kind, const Record& record)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    // The record goes in whole or not at all, so a reader never meets a kind without its record.
    const size_t before = m_Stream.GetSize();
    WriteKind(int32_t(kind));
    // WriteKind reports nothing either, so an unchanged size is the sign that the kind did not go
    // in.
    if (m_Stream.GetSize() == before)
        return;
    const size_t afterKind = m_Stream.GetSize();
    // Truncating to `before`, not to `afterKind`, also removes the kind and any padding in front
    // of it.
    if (!m_Stream.AppendBytes(&record, sizeof(Record), kStreamAlignment) || m_Stream.GetSize() == afterKind)
        m_Stream.Truncate(before);
}

// Takes a reference that the buffer holds until Clear, so the raw pointer in the stream stays
// valid for every replay. A fence used by several commands is listed and retained once per
// command, and Clear releases it as many times.
void RenderingCommandBuffer::RetainFence(GPUFence* fence)
{
    if (fence == nullptr)
        return;
    fence->Retain();
    m_Fences.push_back(fence);
}

// Sub-mesh and pass are stored as 16-bit values, so they must fit that range; -1 survives the
// cast. The material index is kept both in the command and in the draw record, because preparation
// works from the draw records without reading the stream.
void RenderingCommandBuffer::DrawRenderer(int32_t rendererInstanceID, int32_t materialInstanceID,
                                          int subMeshIndex, int shaderPass)
{
    const int32_t materialIndex = AppendMaterial(materialInstanceID);
    const int32_t drawIndex = AppendDraw(rendererInstanceID, 0, materialIndex, 0);
    Write(RenderCommandType::kDrawRenderer,
          RenderCommandDrawRenderer{materialIndex, int16_t(subMeshIndex), int16_t(shaderPass), drawIndex});
}

// A mesh ID of 0 is refused before anything is appended, so a rejected call leaves the tables and
// the stream as they were. A sheet index of -1 in the record means the draw has no properties of
// its own.
CommandBufferRecordError RenderingCommandBuffer::DrawMesh(int32_t meshInstanceID, const Matrix4x4f& matrix,
                                                          int32_t materialInstanceID, int subMeshIndex,
                                                          int shaderPass,
                                                          const ShaderPropertySheet* properties)
{
    if (meshInstanceID == 0)
        return CommandBufferRecordError::kMeshIsNull;
    RenderCommandDrawMesh record{};
    record.sheetIndex = AppendSheet(properties, false);
    record.materialIndex = AppendMaterial(materialInstanceID);
    record.drawIndex = AppendDraw(0, meshInstanceID, record.materialIndex, 0);
    CopyMatrix(record.matrix, matrix);
    record.subMeshIndex = int16_t(subMeshIndex);
    record.shaderPass = int16_t(shaderPass);
    Write(RenderCommandType::kDrawMesh, record);
    return CommandBufferRecordError::kNone;
}

// Makes no draw record, since there is neither a renderer nor a mesh for preparation to resolve;
// the material index and the counts are all the draw needs.
void RenderingCommandBuffer::DrawProcedural(const Matrix4x4f& matrix, int32_t materialInstanceID,
                                            int shaderPass, int32_t topology, int32_t vertexCount,
                                            int32_t instanceCount, const ShaderPropertySheet* properties)
{
    RenderCommandDrawProcedural record{};
    record.sheetIndex = AppendSheet(properties, false);
    record.materialIndex = AppendMaterial(materialInstanceID);
    CopyMatrix(record.matrix, matrix);
    record.shaderPass = shaderPass;
    record.topology = topology;
    record.vertexCount = vertexCount;
    record.instanceCount = instanceCount;
    Write(RenderCommandType::kDrawProcedural, record);
}

// Like DrawProcedural, but the counts come from the argument buffer when the draw runs. That
// buffer is recorded as a device handle and is not checked here.
void RenderingCommandBuffer::DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialInstanceID,
                                                    int shaderPass, int32_t topology, uint64_t argsBuffer,
                                                    int32_t argsOffset, const ShaderPropertySheet* properties)
{
    RenderCommandDrawProceduralIndirect record{};
    record.sheetIndex = AppendSheet(properties, false);
    record.materialIndex = AppendMaterial(materialInstanceID);
    CopyMatrix(record.matrix, matrix);
    record.shaderPass = shaderPass;
    record.topology = topology;
    record.argsBuffer = argsBuffer;
    record.argsOffset = argsOffset;
    Write(RenderCommandType::kDrawProceduralIndirect, record);
}

// Unlike the other draws this one cannot do without a sheet, because the instances are packed from
// it, so an empty sheet is made when the caller gives none.
CommandBufferRecordError RenderingCommandBuffer::DrawMeshInstanced(int32_t meshInstanceID, int subMeshIndex,
                                                                   int32_t materialInstanceID, int shaderPass,
                                                                   const ShaderPropertySheet* properties)
{
    if (meshInstanceID == 0)
        return CommandBufferRecordError::kMeshIsNull;
    RenderCommandDrawMeshInstanced record{};
    record.sheetIndex = AppendSheet(properties, true);
    // With `always` set, a negative index means memory ran out. Returning here comes before the
    // material and the draw are appended, so no orphan entries are left in those tables.
    if (record.sheetIndex < 0)
        return CommandBufferRecordError::kOutOfMemory;
    record.materialIndex = AppendMaterial(materialInstanceID);
    record.drawIndex = AppendDraw(0, meshInstanceID, record.materialIndex, kRenderCommandDrawInstanced);
    record.subMeshIndex = int16_t(subMeshIndex);
    record.shaderPass = int16_t(shaderPass);
    Write(RenderCommandType::kDrawMeshInstanced, record);
    return CommandBufferRecordError::kNone;
}

// The instance count comes from the argument buffer, so the sheet is optional here and -1 is a
// valid index. The draw record is still flagged as instanced.
CommandBufferRecordError RenderingCommandBuffer::DrawMeshInstancedIndirect(
    int32_t meshInstanceID, int subMeshIndex, int32_t materialInstanceID, int shaderPass, uint64_t argsBuffer,
    int32_t argsOffset, const ShaderPropertySheet* properties)
{
    if (meshInstanceID == 0)
        return CommandBufferRecordError::kMeshIsNull;
    RenderCommandDrawMeshInstancedIndirect record{};
    record.sheetIndex = AppendSheet(properties, false);
    record.materialIndex = AppendMaterial(materialInstanceID);
    record.drawIndex = AppendDraw(0, meshInstanceID, record.materialIndex, kRenderCommandDrawInstanced);
    record.subMeshIndex = int16_t(subMeshIndex);
    record.shaderPass = int16_t(shaderPass);
    record.argsBuffer = argsBuffer;
    record.argsOffset = argsOffset;
    Write(RenderCommandType::kDrawMeshInstancedIndirect, record);
    return CommandBufferRecordError::kNone;
}

// Writes a header with the byte count and then the raw values. The base of SetComputeFloats and
// SetComputeVectorParam. A count of 0 is accepted and records a header without values; a null
// pointer with a positive count gives kNegativeCount.
CommandBufferRecordError RenderingCommandBuffer::SetComputeValueParam(int32_t computeShaderInstanceID,
                                                                      int32_t nameID, const void* bytes,
                                                                      int32_t byteCount)
{
    if (computeShaderInstanceID == 0)
        return CommandBufferRecordError::kComputeShaderIsNull;
    if (byteCount < 0 || (byteCount > 0 && bytes == nullptr))
        return CommandBufferRecordError::kNegativeCount;
    if (byteCount > kCommandBufferMaxComputeValueBytes)
        return CommandBufferRecordError::kArrayTooLong;
    const size_t before = m_Stream.GetSize();
    Write(RenderCommandType::kSetComputeValueParam,
          RenderCommandSetComputeValueParam{computeShaderInstanceID, nameID, byteCount});
    // Write puts the old size back when it fails, so an unchanged size is the only sign of
    // failure.
    if (m_Stream.GetSize() == before)
        return CommandBufferRecordError::kOutOfMemory;
    // Alignment 1 puts the values directly behind the header, and the reader expects them there
    // for this kind. With 5 bytes the stream ends off the 4-byte grid; the next kind is padded up
    // to it, and the reader skips the same padding.
    if (byteCount > 0 && !m_Stream.AppendBytes(bytes, size_t(byteCount), 1))
    {
        // The header has to go too. Left behind, it would announce values that are not there, and
        // the reader would take the following commands for them.
        m_Stream.Truncate(before);
        return CommandBufferRecordError::kOutOfMemory;
    }
    return CommandBufferRecordError::kNone;
}

// Checks the count in floats before multiplying. A count of 1073741825 would otherwise overflow in
// `count * 4` before SetComputeValueParam could compare it with the limit.
CommandBufferRecordError RenderingCommandBuffer::SetComputeFloats(int32_t computeShaderInstanceID,
                                                                  int32_t nameID, const float* values,
                                                                  int32_t count)
{
    if (computeShaderInstanceID == 0)
        return CommandBufferRecordError::kComputeShaderIsNull;
    if (count < 0)
        return CommandBufferRecordError::kNegativeCount;
    if (count > kCommandBufferMaxComputeValueBytes / 4)
        return CommandBufferRecordError::kArrayTooLong;
    return SetComputeValueParam(computeShaderInstanceID, nameID, values, count * 4);
}

// Reads four floats, 16 bytes, through the pointer; the [4] in the signature does not enforce that
// length.
CommandBufferRecordError RenderingCommandBuffer::SetComputeVectorParam(int32_t computeShaderInstanceID,
                                                                       int32_t nameID, const float vector[4])
{
    return SetComputeValueParam(computeShaderInstanceID, nameID, vector, 16);
}

// The identifier's instance ID goes straight into the record instead of a side table, so this
// command depends on no table index. Kernel indices are only checked for being negative, since the
// shader's kernel count is not known while recording.
CommandBufferRecordError RenderingCommandBuffer::SetComputeTextureParam(int32_t computeShaderInstanceID,
                                                                        int32_t kernelIndex, int32_t nameID,
                                                                        const RenderTargetIdentifier& texture)
{
    if (computeShaderInstanceID == 0)
        return CommandBufferRecordError::kComputeShaderIsNull;
    if (kernelIndex < 0)
        return CommandBufferRecordError::kKernelIndexNegative;
    Write(RenderCommandType::kSetComputeTextureParam,
          RenderCommandSetComputeTextureParam{computeShaderInstanceID, kernelIndex, nameID,
                                              texture.instanceID, texture.type, texture.nameID});
    return CommandBufferRecordError::kNone;
}

// The buffer is recorded as its device handle without a lookup, and no reference is taken, so it
// must still be alive when the command runs.
CommandBufferRecordError RenderingCommandBuffer::SetComputeBufferParam(int32_t computeShaderInstanceID,
                                                                       int32_t kernelIndex, int32_t nameID,
                                                                       uint64_t buffer)
{
    if (computeShaderInstanceID == 0)
        return CommandBufferRecordError::kComputeShaderIsNull;
    if (kernelIndex < 0)
        return CommandBufferRecordError::kKernelIndexNegative;
    Write(RenderCommandType::kSetComputeBufferParam,
          RenderCommandSetComputeBufferParam{computeShaderInstanceID, kernelIndex, nameID, buffer});
    return CommandBufferRecordError::kNone;
}

// Shares its kind with DispatchComputeIndirect. The direct form stores the group counts and leaves
// the argument handle and offset at 0.
CommandBufferRecordError RenderingCommandBuffer::DispatchCompute(int32_t computeShaderInstanceID,
                                                                 int32_t kernelIndex, int32_t x, int32_t y,
                                                                 int32_t z)
{
    if (computeShaderInstanceID == 0)
        return CommandBufferRecordError::kComputeShaderIsNull;
    if (kernelIndex < 0)
        return CommandBufferRecordError::kKernelIndexNegative;
    Write(RenderCommandType::kDispatchCompute,
          RenderCommandDispatchCompute{computeShaderInstanceID, kernelIndex, x, y, z, 0, 0});
    return CommandBufferRecordError::kNone;
}

// Stores 0 for the three group counts and fills in the argument handle instead. With a handle and
// offset of 0 the record would equal that of a direct dispatch of 0 by 0 by 0 groups.
CommandBufferRecordError RenderingCommandBuffer::DispatchComputeIndirect(int32_t computeShaderInstanceID,
                                                                         int32_t kernelIndex,
                                                                         uint64_t argsBuffer,
                                                                         int32_t argsOffset)
{
    if (computeShaderInstanceID == 0)
        return CommandBufferRecordError::kComputeShaderIsNull;
    if (kernelIndex < 0)
        return CommandBufferRecordError::kKernelIndexNegative;
    Write(
        RenderCommandType::kDispatchCompute,
        RenderCommandDispatchCompute{computeShaderInstanceID, kernelIndex, 0, 0, 0, argsBuffer, argsOffset});
    return CommandBufferRecordError::kNone;
}

// Both buffers are recorded as device handles, and neither is checked here.
void RenderingCommandBuffer::CopyBufferCounter(uint64_t source, uint64_t destination,
                                               int32_t destinationOffset)
{
    Write(RenderCommandType::kCopyBufferCounter,
          RenderCommandCopyBufferCounter{source, destination, destinationOffset});
}

// Binds one identifier for colour and depth together. The mip level, cube face and depth slice are
// taken from that identifier, and the load and store actions are kept separately for colour and
// depth.
void RenderingCommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target, uint8_t colorLoad,
                                             uint8_t colorStore, uint8_t depthLoad, uint8_t depthStore)
{
    const int32_t targetIndex = AppendTarget(target.instanceID);
    Write(RenderCommandType::kSetRenderTarget,
          RenderCommandSetRenderTarget{targetIndex, target.type, target.nameID, target.mipLevel,
                                       target.cubeFace, target.depthSlice, colorLoad, colorStore, depthLoad,
                                       depthStore});
}

namespace
{
// Value initialisation alone would leave index 0 in the unused colour slots, and 0 is a valid
// entry of the target table. Setting them to -1 and to kBuiltinRTNone marks them as empty; the
// load and store actions stay 0.
RenderCommandSetRenderTargetMulti EmptyMultiTarget()
{
    RenderCommandSetRenderTargetMulti record{};
    for (int i = 0; i < kCommandBufferMaxColorTargets; ++i)
    {
        record.colorTargetIndices[i] = -1;
        record.colorTypes[i] = kBuiltinRTNone;
        record.colorNameIDs[i] = -1;
    }
    return record;
}
} // namespace

// Recorded as a multi-target command with a single colour, so execution has one path for both.
void RenderingCommandBuffer::SetRenderTargetColorDepth(const RenderTargetIdentifier& color,
                                                       const RenderTargetIdentifier& depth, uint8_t colorLoad,
                                                       uint8_t colorStore, uint8_t depthLoad,
                                                       uint8_t depthStore)
{
    RenderCommandSetRenderTargetMulti record = EmptyMultiTarget();
    record.colorCount = 1;
    record.colorTargetIndices[0] = AppendTarget(color.instanceID);
    record.colorTypes[0] = color.type;
    record.colorNameIDs[0] = color.nameID;
    record.colorLoadActions[0] = colorLoad;
    record.colorStoreActions[0] = colorStore;
    record.depthTargetIndex = AppendTarget(depth.instanceID);
    record.depthType = depth.type;
    record.depthNameID = depth.nameID;
    record.depthLoadAction = depthLoad;
    record.depthStoreAction = depthStore;
    // The record has room for one mip level, face and slice; the colour identifier supplies them
    // and those of the depth identifier are not used.
    record.mipLevel = color.mipLevel;
    record.cubeFace = color.cubeFace;
    record.depthSlice = color.depthSlice;
    Write(RenderCommandType::kSetRenderTargetMulti, record);
}

// Both count checks come before the first append, so a refused call changes nothing. A count of 0
// is valid and binds depth only. The load and store arrays may be null, which leaves those actions
// at 0; when given, each must hold colorCount entries.
CommandBufferRecordError RenderingCommandBuffer::SetRenderTargetMulti(
    const RenderTargetIdentifier* colors, int colorCount, const RenderTargetIdentifier& depth,
    const uint8_t* colorLoads, const uint8_t* colorStores, uint8_t depthLoad, uint8_t depthStore)
{
    // The record's arrays have a fixed size, so this limit is also what keeps the loop below
    // inside them.
    if (colorCount > kCommandBufferMaxColorTargets)
        return CommandBufferRecordError::kTooManyColorTargets;
    if (colorCount < 0 || (colorCount > 0 && colors == nullptr))
        return CommandBufferRecordError::kNegativeCount;
    RenderCommandSetRenderTargetMulti record = EmptyMultiTarget();
    record.colorCount = colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        record.colorTargetIndices[i] = AppendTarget(colors[i].instanceID);
        record.colorTypes[i] = colors[i].type;
        record.colorNameIDs[i] = colors[i].nameID;
        if (colorLoads != nullptr)
            record.colorLoadActions[i] = colorLoads[i];
        if (colorStores != nullptr)
            record.colorStoreActions[i] = colorStores[i];
    }
    record.depthTargetIndex = AppendTarget(depth.instanceID);
    record.depthType = depth.type;
    record.depthNameID = depth.nameID;
    record.depthLoadAction = depthLoad;
    record.depthStoreAction = depthStore;
    // Fixed values: the mip level, face and slice of the given identifiers are not used here,
    // unlike in SetRenderTargetColorDepth.
    record.mipLevel = 0;
    record.cubeFace = -1;
    record.depthSlice = 0;
    Write(RenderCommandType::kSetRenderTargetMulti, record);
    return CommandBufferRecordError::kNone;
}

// Render textures go through the target table; SetRandomWriteBuffer covers compute buffers, which
// are named by handle and have no table.
void RenderingCommandBuffer::SetRandomWriteTarget(int32_t slot, const RenderTargetIdentifier& target)
{
    const int32_t targetIndex = AppendTarget(target.instanceID);
    Write(RenderCommandType::kSetRandomWriteTarget,
          RenderCommandSetRandomWriteTarget{slot, targetIndex, target.type, target.nameID});
}

void RenderingCommandBuffer::SetRandomWriteBuffer(int32_t slot, uint64_t buffer, bool keepCounter)
{
    Write(RenderCommandType::kSetRandomWriteBuffer,
          RenderCommandSetRandomWriteBuffer{slot, uint8_t(keepCounter ? 1 : 0), buffer});
}

// Writes a kind with no record behind it. RenderCommandRecordSize has to return 0 for such a kind,
// or the reader would consume the next command as its record. ClearScissor works the same way.
void RenderingCommandBuffer::ResetRandomWriteTargets()
{
    WriteKind(int32_t(RenderCommandType::kResetRandomWriteTargets));
}

void RenderingCommandBuffer::SetViewport(const RenderCommandRect& rect)
{
    Write(RenderCommandType::kSetViewport, rect);
}

void RenderingCommandBuffer::SetScissor(const RenderCommandRect& rect)
{
    Write(RenderCommandType::kSetScissor, rect);
}

void RenderingCommandBuffer::ClearScissor()
{
    WriteKind(int32_t(RenderCommandType::kClearScissor));
}

// Source and destination both go into the texture table, unlike Blit, whose destination is a
// target. Region and element values are recorded unchecked.
void RenderingCommandBuffer::CopyTexture(const RenderTargetIdentifier& source, int32_t sourceElement,
                                         int32_t sourceMip, int32_t sourceX, int32_t sourceY,
                                         int32_t sourceWidth, int32_t sourceHeight,
                                         const RenderTargetIdentifier& destination,
                                         int32_t destinationElement, int32_t destinationMip,
                                         int32_t destinationX, int32_t destinationY, CopyTextureMode mode)
{
    const int32_t sourceIndex = AppendTexture(source.instanceID);
    const int32_t destinationIndex = AppendTexture(destination.instanceID);
    Write(RenderCommandType::kCopyTexture,
          RenderCommandCopyTexture{sourceIndex, source.type, source.nameID, sourceElement, sourceMip, sourceX,
                                   sourceY, sourceWidth, sourceHeight, destinationIndex, destination.type,
                                   destination.nameID, destinationElement, destinationMip, destinationX,
                                   destinationY, mode});
}

// Takes plain instance IDs, so built-in and temporary textures cannot be named here; the record
// has no type or name ID.
void RenderingCommandBuffer::ConvertTexture(int32_t sourceInstanceID, int32_t sourceElement,
                                            int32_t destinationInstanceID, int32_t destinationElement)
{
    const int32_t sourceIndex = AppendTexture(sourceInstanceID);
    const int32_t destinationIndex = AppendTexture(destinationInstanceID);
    Write(RenderCommandType::kConvertTexture,
          RenderCommandConvertTexture{sourceIndex, sourceElement, destinationIndex, destinationElement});
}

// The source is read as a texture and the destination is bound as a target, so their indices come
// from different tables. The material entry is appended even for an ID of 0. Scale and offset must
// each point at two floats.
void RenderingCommandBuffer::Blit(const RenderTargetIdentifier& source,
                                  const RenderTargetIdentifier& destination, int32_t materialInstanceID,
                                  int shaderPass, const float scale[2], const float offset[2])
{
    RenderCommandBlit record{};
    record.sourceIndex = AppendTexture(source.instanceID);
    record.sourceType = source.type;
    record.sourceNameID = source.nameID;
    record.destinationIndex = AppendTarget(destination.instanceID);
    record.destinationType = destination.type;
    record.destinationNameID = destination.nameID;
    record.materialIndex = AppendMaterial(materialInstanceID);
    record.shaderPass = int16_t(shaderPass);
    record.scale[0] = scale[0];
    record.scale[1] = scale[1];
    record.offset[0] = offset[0];
    record.offset[1] = offset[1];
    Write(RenderCommandType::kBlit, record);
}

// Wraps a plain texture in an identifier so that Blit can do the recording. Type, name ID and
// instance ID are the only source fields Blit reads, so they are the only ones set here.
void RenderingCommandBuffer::BlitTexture(int32_t textureInstanceID, const RenderTargetIdentifier& destination,
                                         int32_t materialInstanceID, int shaderPass, const float scale[2],
                                         const float offset[2])
{
    RenderTargetIdentifier source;
    source.type = kBuiltinRTBindableTexture;
    source.nameID = -1;
    source.instanceID = textureInstanceID;
    Blit(source, destination, materialInstanceID, shaderPass, scale, offset);
}

// Clearing depth also clears the stencil, to 0; clear them separately through
// ClearRenderTargetFlags. With both switches off, a command with no flags is still recorded.
void RenderingCommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const float color[4],
                                               float depth)
{
    uint32_t flags = 0;
    if (clearDepth)
        flags |= kRenderCommandClearDepth | kRenderCommandClearStencil;
    if (clearColor)
        flags |= kRenderCommandClearColor;
    ClearRenderTargetFlags(flags, color, depth, 0);
}

// All four colour components are read whatever the flags say, so `color` must not be null even for
// a depth-only clear.
void RenderingCommandBuffer::ClearRenderTargetFlags(uint32_t flags, const float color[4], float depth,
                                                    uint32_t stencil)
{
    Write(RenderCommandType::kClearRenderTarget,
          RenderCommandClearRenderTarget{{color[0], color[1], color[2], color[3]}, flags, depth, stencil});
}

// Builds a descriptor from separate parameters and sets explicitParameters to 1, which tells this
// form apart from the one that takes a descriptor. The depth bits are reduced to their code first,
// so 24 is stored as 2.
void RenderingCommandBuffer::GetTemporaryRT(int32_t nameID, int32_t width, int32_t height, int32_t depthBits,
                                            int32_t filterMode, int32_t format, int32_t readWrite,
                                            int32_t antiAliasing, bool randomWrite, uint32_t memoryless,
                                            bool useDynamicScale)
{
    RenderCommandGetTemporaryRT record{};
    record.nameID = nameID;
    // The base value is 0xA2. With readWrite 0 and randomWrite on it grows to 0xA6 and then 0xB6;
    // dynamic scaling makes that 0x4B6.
    uint32_t flags = 0x82 | 0x20;
    // Only the value 1 leaves this bit out; any other readWrite value sets it.
    if (readWrite != 1)
        flags |= 0x4;
    if (randomWrite)
        flags |= 0x10;
    if (useDynamicScale)
        flags |= 0x400;
    record.descriptor = RenderTextureDescriptor{
        width, height, antiAliasing, 1,         format, CommandBufferDepthCode(depthBits), 2,
        2,     0,      flags,        memoryless};
    record.filterMode = filterMode;
    record.explicitParameters = 1;
    Write(RenderCommandType::kGetTemporaryRT, record);
}

// Takes the descriptor as given, including its depth code, and leaves explicitParameters at 0.
void RenderingCommandBuffer::GetTemporaryRT(int32_t nameID, const RenderTextureDescriptor& descriptor,
                                            int32_t filterMode)
{
    RenderCommandGetTemporaryRT record{};
    record.nameID = nameID;
    record.descriptor = descriptor;
    // Added to the record's copy, so the caller's descriptor is unchanged. The other overload sets
    // the same bit in its base flags.
    record.descriptor.flags |= 0x20;
    record.filterMode = filterMode;
    record.explicitParameters = 0;
    Write(RenderCommandType::kGetTemporaryRT, record);
}

// Only notes the name ID. Whether a temporary with that name exists is found out when the command
// runs, since the list of temporaries belongs to the execution state.
void RenderingCommandBuffer::ReleaseTemporaryRT(int32_t nameID)
{
    Write(RenderCommandType::kReleaseTemporaryRT, RenderCommandNameID{nameID});
}

void RenderingCommandBuffer::SetGlobalFloat(int32_t nameID, float value)
{
    Write(RenderCommandType::kSetGlobalFloat, RenderCommandSetGlobalFloat{nameID, value});
}

// The four floats are copied now, so the caller may reuse its array at once.
void RenderingCommandBuffer::SetGlobalVector(int32_t nameID, const float value[4])
{
    Write(RenderCommandType::kSetGlobalVector,
          RenderCommandSetGlobalVector{nameID, {value[0], value[1], value[2], value[3]}});
}

void RenderingCommandBuffer::SetGlobalMatrix(int32_t nameID, const Matrix4x4f& value)
{
    RenderCommandSetGlobalMatrix record{};
    record.nameID = nameID;
    CopyMatrix(record.value, value);
    Write(RenderCommandType::kSetGlobalMatrix, record);
}

// The first name ID is the shader property to set; the one inside the identifier names the texture
// to put there. Both are needed, because the texture may itself be a temporary known by name.
void RenderingCommandBuffer::SetGlobalTexture(int32_t nameID, const RenderTargetIdentifier& texture)
{
    const int32_t textureIndex = AppendTexture(texture.instanceID);
    Write(RenderCommandType::kSetGlobalTexture,
          RenderCommandSetGlobalTexture{nameID, textureIndex, texture.type, texture.nameID});
}

void RenderingCommandBuffer::SetGlobalBuffer(int32_t nameID, uint64_t buffer)
{
    Write(RenderCommandType::kSetGlobalBuffer, RenderCommandSetGlobalBuffer{nameID, buffer});
}

namespace
{
// Shared by the three global array recorders. Zero elements are accepted even with a null pointer.
// The upper limit is the same constant the reader tests, so an array that passes here is not
// refused there.
CommandBufferRecordError CheckArrayCount(const void* values, int32_t count)
{
    if (count < 0 || (count > 0 && values == nullptr))
        return CommandBufferRecordError::kNegativeCount;
    if (count > kCommandBufferMaxArrayLength)
        return CommandBufferRecordError::kArrayTooLong;
    return CommandBufferRecordError::kNone;
}
} // namespace

// Body of the three array recorders. It uses `nameID`, `values` and `count` from the enclosing
// function and returns from it on every path. The values follow their header on a 4-byte boundary,
// where the reader looks for them. Three vectors make 3 * 4 * 4 = 48 bytes. If the values do not
// fit, the header is removed again, since it would otherwise claim the bytes of later commands as
// its array.
#define RECORD_GLOBAL_ARRAY(kind, floatsPerElement)                                                          \
    do                                                                                                       \
    {                                                                                                        \
        const CommandBufferRecordError error = CheckArrayCount(values, count);                               \
        if (error != CommandBufferRecordError::kNone)                                                        \
            return error;                                                                                    \
        const size_t before = m_Stream.GetSize();                                                            \
        Write(kind, RenderCommandSetGlobalArray{nameID, count});                                             \
        if (m_Stream.GetSize() == before)                                                                    \
            return CommandBufferRecordError::kOutOfMemory;                                                   \
        if (count > 0 && !m_Stream.AppendBytes(values, size_t(count) * (floatsPerElement)*4, 4))             \
        {                                                                                                    \
            m_Stream.Truncate(before);                                                                       \
            return CommandBufferRecordError::kOutOfMemory;                                                   \
        }                                                                                                    \
        return CommandBufferRecordError::kNone;                                                              \
    } while (0)

// One float per element; the reader repeats this factor, as it does the 4 and 16 of the two
// methods below.
CommandBufferRecordError RenderingCommandBuffer::SetGlobalFloatArray(int32_t nameID, const float* values,
                                                                     int32_t count)
{
    RECORD_GLOBAL_ARRAY(RenderCommandType::kSetGlobalFloatArray, 1);
}

CommandBufferRecordError RenderingCommandBuffer::SetGlobalVectorArray(int32_t nameID,
                                                                      const float (*values)[4], int32_t count)
{
    RECORD_GLOBAL_ARRAY(RenderCommandType::kSetGlobalVectorArray, 4);
}

CommandBufferRecordError RenderingCommandBuffer::SetGlobalMatrixArray(int32_t nameID,
                                                                      const Matrix4x4f* values, int32_t count)
{
    // The array is copied in one block as 16 floats per element, so a matrix type with extra
    // members or padding would put every element after the first in the wrong place.
    static_assert(sizeof(Matrix4x4f) == 64);
    RECORD_GLOBAL_ARRAY(RenderCommandType::kSetGlobalMatrixArray, 16);
}

#undef RECORD_GLOBAL_ARRAY

// Stores the keyword's index, so its numbering must still be the same when the buffer runs.
void RenderingCommandBuffer::SetShaderKeyword(int32_t keywordIndex, bool enable)
{
    Write(RenderCommandType::kSetShaderKeyword,
          RenderCommandSetShaderKeyword{keywordIndex, uint8_t(enable ? 1 : 0)});
}

// Either pointer may be null, meaning that matrix was not given. The record has a fixed size and
// therefore still holds an identity in its place; hasView and hasProjection are what distinguish
// that filler from an identity the caller really passed.
void RenderingCommandBuffer::SetViewAndProjection(const Matrix4x4f* view, const Matrix4x4f* projection)
{
    RenderCommandSetViewAndProjection record{};
    CopyMatrix(record.view, view != nullptr ? *view : IdentityMatrix());
    CopyMatrix(record.projection, projection != nullptr ? *projection : IdentityMatrix());
    record.hasView = view != nullptr ? 1 : 0;
    record.hasProjection = projection != nullptr ? 1 : 0;
    Write(RenderCommandType::kSetViewAndProjection, record);
}

void RenderingCommandBuffer::SetDepthBias(float bias, float slopeBias)
{
    Write(RenderCommandType::kSetDepthBias, RenderCommandSetDepthBias{bias, slopeBias});
}

// The shadow map goes through the target table, not the texture table, although it is going to be
// sampled.
void RenderingCommandBuffer::SetShadowSampling(const RenderTargetIdentifier& shadowMap, int32_t mode)
{
    const int32_t targetIndex = AppendTarget(shadowMap.instanceID);
    Write(RenderCommandType::kSetShadowSampling,
          RenderCommandSetShadowSampling{targetIndex, shadowMap.type, shadowMap.nameID, mode});
}

// Stores the bare function pointer, so the plug-in has to stay loaded as long as the buffer can be
// replayed.
void RenderingCommandBuffer::PluginEvent(RenderCommandPluginCallback callback, int32_t eventID)
{
    Write(RenderCommandType::kPluginEvent, RenderCommandPluginEvent{callback, eventID});
}

// The reference is taken before the record is written, so the stream does not hold a fence pointer
// the buffer has no reference on. If the write fails, the extra reference simply waits for Clear.
void RenderingCommandBuffer::GPUFenceUpdate(GPUFence* fence, int32_t stage)
{
    RetainFence(fence);
    Write(RenderCommandType::kGPUFenceUpdate, RenderCommandGPUFence{fence, stage});
}

// Holds its own reference as well, so waiting on a fence in one buffer does not depend on the
// buffer that updates it still being alive.
void RenderingCommandBuffer::GPUFenceWait(GPUFence* fence, int32_t stage)
{
    RetainFence(fence);
    Write(RenderCommandType::kGPUFenceWait, RenderCommandGPUFence{fence, stage});
}

// The instance ID is in the record itself; no table entry is made.
void RenderingCommandBuffer::GenerateMips(int32_t renderTextureInstanceID)
{
    Write(RenderCommandType::kGenerateMips, RenderCommandGenerateMips{renderTextureInstanceID});
}

// Records the pointer, not the data behind it. The memory must stay valid and keep its meaning
// until the last replay, and each replay sees what it holds at that moment.
void RenderingCommandBuffer::PluginEventWithData(RenderCommandPluginCallback callback, int32_t eventID,
                                                 void* data)
{
    Write(RenderCommandType::kPluginEventWithData, RenderCommandPluginEventWithData{callback, eventID, data});
}

// Both identifiers are written out in full, instance IDs included, so neither side uses the
// texture or target table.
void RenderingCommandBuffer::PluginCustomBlit(RenderCommandPluginCallback callback, uint32_t command,
                                              const RenderTargetIdentifier& source,
                                              const RenderTargetIdentifier& destination,
                                              uint32_t commandParam, uint32_t commandFlags)
{
    Write(RenderCommandType::kPluginCustomBlit,
          RenderCommandPluginCustomBlit{callback, command, source.type, source.nameID, source.instanceID,
                                        destination.type, destination.nameID, destination.instanceID,
                                        commandParam, commandFlags});
}

// The texture is named by its device ID, not by an instance ID, so it cannot be resolved through
// the side tables.
void RenderingCommandBuffer::PluginTextureUpdate(RenderCommandPluginCallback callback,
                                                 intptr_t textureDeviceID, uint32_t userData)
{
    Write(RenderCommandType::kPluginTextureUpdate,
          RenderCommandPluginTextureUpdate{callback, textureDeviceID, userData});
}

void RenderingCommandBuffer::SetInvertedCulling(bool invert)
{
    Write(RenderCommandType::kSetInvertedCulling, RenderCommandSetInvertedCulling{uint8_t(invert ? 1 : 0)});
}

void RenderingCommandBuffer::ReadbackBuffer(uint64_t buffer, int32_t size, int32_t offset,
                                            RenderCommandReadbackCallback callback)
{
    Write(RenderCommandType::kReadbackBuffer, RenderCommandReadbackBuffer{buffer, size, offset, callback});
}

// `request` must point at seven integers. It is only a pointer here, so the number of bytes copied
// is taken from the record's own array.
void RenderingCommandBuffer::ReadbackTexture(int32_t textureInstanceID, int32_t mipIndex,
                                             const int32_t request[7], RenderCommandReadbackCallback callback)
{
    RenderCommandReadbackTexture record{};
    record.textureInstanceID = textureInstanceID;
    record.mipIndex = mipIndex;
    std::memcpy(record.request, request, sizeof(record.request));
    record.callback = callback;
    Write(RenderCommandType::kReadbackTexture, record);
}

// Use only with kinds whose entry in RenderCommandRecordSize is RenderCommandSkipped, which are
// kReserved38 and kReserved39. For another kind the reader would assume a different record length
// and lose its place.
void RenderingCommandBuffer::RecordSkipped(RenderCommandType kind, int32_t value)
{
    Write(kind, RenderCommandSkipped{value});
}

// Writes a kind alone, known or not. If the size table gives that kind a record, the reader takes
// the bytes that follow as that record.
void RenderingCommandBuffer::RecordRawKind(int32_t kind)
{
    WriteKind(kind);
}

// Writes the bytes unchecked. To keep the reader in step, `size` must match the kind's entry in
// RenderCommandRecordSize plus any values its header announces. A size of 0 or a null pointer
// leaves just the kind in the stream.
void RenderingCommandBuffer::RecordRawRecord(int32_t kind, const void* bytes, size_t size)
{
    const size_t before = m_Stream.GetSize();
    WriteKind(kind);
    if (m_Stream.GetSize() == before || size == 0 || bytes == nullptr)
        return;
    const size_t afterKind = m_Stream.GetSize();
    if (!m_Stream.AppendBytes(bytes, size, kStreamAlignment) || m_Stream.GetSize() == afterKind)
        m_Stream.Truncate(before);
}

// Gives the size of the fixed record behind a kind: 0 when the kind stands alone, -1 when it is
// unknown. Values that follow a record are not included; Next works those out from the header. A
// new kind needs an entry here, since the reader otherwise treats it as unknown and ends the walk.
int32_t RenderCommandRecordSize(int32_t kind)
{
    switch (RenderCommandType(kind))
    {
// The type named in an entry must be the one its recorder passes to Write. A mismatch still
// compiles, but shifts everything read after that command.
#define RECORD_SIZE(kind, record)                                                                            \
    case RenderCommandType::kind:                                                                            \
        return int32_t(sizeof(record));
        RECORD_SIZE(kDrawRenderer, RenderCommandDrawRenderer)
        RECORD_SIZE(kDrawMesh, RenderCommandDrawMesh)
        RECORD_SIZE(kDrawProcedural, RenderCommandDrawProcedural)
        RECORD_SIZE(kDrawProceduralIndirect, RenderCommandDrawProceduralIndirect)
        RECORD_SIZE(kDrawMeshInstanced, RenderCommandDrawMeshInstanced)
        RECORD_SIZE(kDrawMeshInstancedIndirect, RenderCommandDrawMeshInstancedIndirect)
        RECORD_SIZE(kSetComputeValueParam, RenderCommandSetComputeValueParam)
        RECORD_SIZE(kSetComputeTextureParam, RenderCommandSetComputeTextureParam)
        RECORD_SIZE(kSetComputeBufferParam, RenderCommandSetComputeBufferParam)
        RECORD_SIZE(kDispatchCompute, RenderCommandDispatchCompute)
        RECORD_SIZE(kCopyBufferCounter, RenderCommandCopyBufferCounter)
        RECORD_SIZE(kSetRenderTarget, RenderCommandSetRenderTarget)
        RECORD_SIZE(kSetRenderTargetMulti, RenderCommandSetRenderTargetMulti)
        RECORD_SIZE(kSetRandomWriteTarget, RenderCommandSetRandomWriteTarget)
        RECORD_SIZE(kSetRandomWriteBuffer, RenderCommandSetRandomWriteBuffer)
        RECORD_SIZE(kSetViewport, RenderCommandRect)
        RECORD_SIZE(kSetScissor, RenderCommandRect)
        RECORD_SIZE(kCopyTexture, RenderCommandCopyTexture)
        RECORD_SIZE(kConvertTexture, RenderCommandConvertTexture)
        RECORD_SIZE(kBlit, RenderCommandBlit)
        RECORD_SIZE(kClearRenderTarget, RenderCommandClearRenderTarget)
        RECORD_SIZE(kGetTemporaryRT, RenderCommandGetTemporaryRT)
        RECORD_SIZE(kReleaseTemporaryRT, RenderCommandNameID)
        RECORD_SIZE(kSetGlobalFloat, RenderCommandSetGlobalFloat)
        RECORD_SIZE(kSetGlobalVector, RenderCommandSetGlobalVector)
        RECORD_SIZE(kSetGlobalMatrix, RenderCommandSetGlobalMatrix)
        RECORD_SIZE(kSetGlobalTexture, RenderCommandSetGlobalTexture)
        RECORD_SIZE(kSetGlobalBuffer, RenderCommandSetGlobalBuffer)
        RECORD_SIZE(kSetGlobalFloatArray, RenderCommandSetGlobalArray)
        RECORD_SIZE(kSetGlobalVectorArray, RenderCommandSetGlobalArray)
        RECORD_SIZE(kSetGlobalMatrixArray, RenderCommandSetGlobalArray)
        RECORD_SIZE(kSetShaderKeyword, RenderCommandSetShaderKeyword)
        RECORD_SIZE(kSetViewAndProjection, RenderCommandSetViewAndProjection)
        RECORD_SIZE(kSetDepthBias, RenderCommandSetDepthBias)
        RECORD_SIZE(kSetShadowSampling, RenderCommandSetShadowSampling)
        RECORD_SIZE(kPluginEvent, RenderCommandPluginEvent)
        RECORD_SIZE(kReserved38, RenderCommandSkipped)
        RECORD_SIZE(kReserved39, RenderCommandSkipped)
        RECORD_SIZE(kGPUFenceUpdate, RenderCommandGPUFence)
        RECORD_SIZE(kGPUFenceWait, RenderCommandGPUFence)
        RECORD_SIZE(kGenerateMips, RenderCommandGenerateMips)
        RECORD_SIZE(kPluginEventWithData, RenderCommandPluginEventWithData)
        RECORD_SIZE(kPluginCustomBlit, RenderCommandPluginCustomBlit)
        RECORD_SIZE(kPluginTextureUpdate, RenderCommandPluginTextureUpdate)
        RECORD_SIZE(kSetInvertedCulling, RenderCommandSetInvertedCulling)
        RECORD_SIZE(kReadbackBuffer, RenderCommandReadbackBuffer)
        RECORD_SIZE(kReadbackTexture, RenderCommandReadbackTexture)
#undef RECORD_SIZE
        case RenderCommandType::kResetRandomWriteTargets:
        // These two are written with WriteKind alone.
        case RenderCommandType::kClearScissor:
            return 0;
    }
    return -1;
}

// Steps to the next command. False means the end of the stream. True with a null `record` means
// the kind was read but is unknown, or its data is cut short or invalid; the next call then
// returns false. On success `record` points into the stream and is valid only while the stream is
// unchanged. It is aligned to 4 bytes, which may be less than a record with 64-bit fields needs,
// so copy it out with memcpy.
bool RenderCommandStreamReader::Next(int32_t& kind, const unsigned char*& record, size_t& payloadSize)
{
    record = nullptr;
    payloadSize = 0;
    // Skips the padding the writer put in front of the kind: after values that end at offset 21,
    // the next kind is at 24.
    const size_t kindPosition = (m_Position + 3) & ~size_t(3);
    // The first test must come first, because the sizes are unsigned and the subtraction would
    // wrap round when the position is past the end. One to three stray bytes at the end also count
    // as the end.
    if (kindPosition >= m_Size || m_Size - kindPosition < sizeof(int32_t))
    {
        m_Position = m_Size;
        return false;
    }
    std::memcpy(&kind, m_Data + kindPosition, sizeof(kind));
    const int32_t recordSize = RenderCommandRecordSize(kind);
    m_Position = m_Size; // until the record is known to fit, the walk is over
    // Without a record size there is no way to find the next command, so an unknown kind is
    // returned to the caller but cannot be stepped over.
    if (recordSize < 0)
        return true;
    // Repeats the writer's alignment. A kind at 24 puts its record at 28, since a kind is itself 4
    // bytes long.
    const size_t recordPosition = (kindPosition + sizeof(int32_t) + 3) & ~size_t(3);
    const size_t recordEnd = recordPosition + size_t(recordSize);
    // Compares with the space that is left instead of adding up, so a large size cannot overflow.
    // Kinds without a record pass, having nothing to fit.
    if (recordSize > 0 && (recordPosition > m_Size || size_t(recordSize) > m_Size - recordPosition))
    {
        ErrorStringMsg("Command stream ends inside a record of command %d", kind);
        return true;
    }
    size_t payload = 0;
    const unsigned char* start = m_Data + recordPosition;
    // Only these kinds carry values behind their record, and their header says how many. The
    // header is read after the check above has shown that it lies wholly inside the stream.
    switch (RenderCommandType(kind))
    {
        case RenderCommandType::kSetComputeValueParam:
        {
            RenderCommandSetComputeValueParam header;
            std::memcpy(&header, start, sizeof(header));
            // A negative count converted to size_t would turn into an enormous length, so it is
            // refused before the cast.
            if (header.byteCount < 0)
            {
                ErrorStringMsg("Command stream holds a negative byte count in command %d", kind);
                return true;
            }
            payload = size_t(header.byteCount);
            break;
        }
        case RenderCommandType::kSetGlobalFloatArray:
        case RenderCommandType::kSetGlobalVectorArray:
        case RenderCommandType::kSetGlobalMatrixArray:
        {
            RenderCommandSetGlobalArray header;
            std::memcpy(&header, start, sizeof(header));
            // Must agree with the floatsPerElement that each recorder gives to
            // RECORD_GLOBAL_ARRAY.
            const size_t floats = RenderCommandType(kind) == RenderCommandType::kSetGlobalFloatArray    ? 1
                                  : RenderCommandType(kind) == RenderCommandType::kSetGlobalVectorArray ? 4
                                                                                                        : 16;
            // The same bounds as when recording. They also keep the multiplication below small: 2
            // matrices are 2 * 16 * 4 = 128 bytes.
            if (header.count < 0 || header.count > kCommandBufferMaxArrayLength)
            {
                ErrorStringMsg("Command stream holds an array of %d elements in command %d", header.count,
                               kind);
                return true;
            }
            payload = size_t(header.count) * floats * sizeof(float);
            break;
        }
        default:
            break;
    }
    // Compute values were appended with alignment 1 and begin right at the record's end; array
    // values were aligned to 4.
    const size_t payloadPosition = RenderCommandType(kind) == RenderCommandType::kSetComputeValueParam
                                       ? recordEnd
                                       : ((recordEnd + 3) & ~size_t(3));
    if (payload > 0 && (payloadPosition > m_Size || payload > m_Size - payloadPosition))
    {
        ErrorStringMsg("Command stream ends inside the values of command %d", kind);
        return true;
    }
    // A kind without a record still gets a non-null pointer, because null is the sign of a
    // failure. It may point just past the end of the stream and must not be read.
    record = recordSize > 0 ? start : m_Data + kindPosition + sizeof(int32_t);
    payloadSize = payload;
    // Moves to the end of the last part present: values, record or kind. The result need not be a
    // multiple of 4, because the next call rounds it up.
    m_Position = payload > 0 ? payloadPosition + payload : recordSize > 0 ? recordEnd : kindPosition + 4;
    return true;
}

// ---- CommandBufferEventList ----

CommandBufferEventList::CommandBufferEventList(int eventCount, MemLabelId label)
    : m_EventCount(eventCount > 0 ? eventCount : 0), m_Label(label)
{
    // A list without events allocates nothing, and CheckEvent then refuses every index.
    if (m_EventCount == 0)
        return;
    // Buffers and masks are two parallel sets of arrays: entry i of an event's masks belongs to
    // entry i of its buffers, and each change must touch both. MALLOC_ALIGNED gives raw memory, so
    // no element exists until the placement news below.
    m_Buffers = static_cast<dynamic_array<RenderingCommandBuffer*>*>(
        MALLOC_ALIGNED(label, sizeof(dynamic_array<RenderingCommandBuffer*>) * size_t(m_EventCount),
                       alignof(dynamic_array<RenderingCommandBuffer*>)));
    m_Masks = static_cast<dynamic_array<uint32_t>*>(MALLOC_ALIGNED(
        label, sizeof(dynamic_array<uint32_t>) * size_t(m_EventCount), alignof(dynamic_array<uint32_t>)));
    // Keeps both allocations or neither. With the count set to 0 the object behaves like a list
    // without events, and its destructor has nothing to destroy or free.
    if (m_Buffers == nullptr || m_Masks == nullptr)
    {
        if (m_Buffers != nullptr)
            FREE_WITH_LABEL(label, m_Buffers);
        if (m_Masks != nullptr)
            FREE_WITH_LABEL(label, m_Masks);
        m_Buffers = nullptr;
        m_Masks = nullptr;
        m_EventCount = 0;
        return;
    }
    for (int i = 0; i < m_EventCount; ++i)
    {
        new (&m_Buffers[i]) dynamic_array<RenderingCommandBuffer*>(label);
        new (&m_Masks[i]) dynamic_array<uint32_t>(label);
    }
}

// Duplicates every buffer, so commands recorded into the source's buffers later do not appear in
// the copy.
CommandBufferEventList::CommandBufferEventList(const CommandBufferEventList& source)
    : CommandBufferEventList(source.m_EventCount, source.m_Label)
{
    // Uses this list's own count, which the delegated constructor sets to 0 if its allocation
    // failed; the source's count could then index arrays that do not exist.
    for (int event = 0; event < m_EventCount; ++event)
    {
        const dynamic_array<RenderingCommandBuffer*>& buffers = source.m_Buffers[event];
        for (size_t i = 0; i < buffers.size(); ++i)
        {
            RenderingCommandBuffer* copy = RenderingCommandBuffer::Duplicate(*buffers[i]);
            // Skips the mask along with the buffer, so the two arrays stay in step.
            if (copy == nullptr)
                continue;
            // No Retain, unlike in Add: the list takes over the reference the duplicate was
            // created with.
            m_Buffers[event].push_back(copy);
            m_Masks[event].push_back(source.m_Masks[event][i]);
        }
    }
}

// The order matters: ClearAll releases the buffers while the arrays still exist, then the arrays
// are destroyed by hand because they were made with placement new, and only then is their memory
// freed.
CommandBufferEventList::~CommandBufferEventList()
{
    ClearAll();
    for (int i = 0; i < m_EventCount; ++i)
    {
        m_Buffers[i].~dynamic_array();
        m_Masks[i].~dynamic_array();
    }
    if (m_Buffers != nullptr)
        FREE_WITH_LABEL(m_Label, m_Buffers);
    if (m_Masks != nullptr)
        FREE_WITH_LABEL(m_Label, m_Masks);
}

// Logs the bad index itself, so callers just return. With 5 events the accepted range is 0 to 4.
bool CommandBufferEventList::CheckEvent(int event) const
{
    if (event >= 0 && event < m_EventCount)
        return true;
    ErrorStringMsg("Command buffer event %d is out of range (0 to %d)", event, m_EventCount - 1);
    return false;
}

// Appends to the end, and the list order is the order of execution. The same buffer may be added
// several times, even to one event; each entry has its own mask and its own reference. A null
// buffer is refused without a message.
bool CommandBufferEventList::Add(int event, RenderingCommandBuffer* buffer, uint32_t passMask)
{
    if (buffer == nullptr || !CheckEvent(event))
        return false;
    if (!m_Buffers[event].push_back(buffer))
        return false;
    if (!m_Masks[event].push_back(passMask))
    {
        // Takes the buffer back out so that it does not sit in the list without a mask.
        m_Buffers[event].pop_back();
        return false;
    }
    // Retained only once both entries are in, so the failure paths above have no reference to give
    // back.
    buffer->Retain();
    return true;
}

// Removes every entry of the buffer from the event, whatever its mask, and returns how many there
// were. For the list A, B, A, removing A leaves B and returns 2.
int CommandBufferEventList::Remove(int event, RenderingCommandBuffer* buffer)
{
    if (!CheckEvent(event))
        return 0;
    int removed = 0;
    dynamic_array<RenderingCommandBuffer*>& buffers = m_Buffers[event];
    dynamic_array<uint32_t>& masks = m_Masks[event];
    for (size_t i = 0; i < buffers.size();)
    {
        if (buffers[i] != buffer)
        {
            ++i;
            continue;
        }
        // The index does not advance after an erase, because the following entry has moved into
        // this place and still has to be looked at.
        buffers.erase(buffers.begin() + i);
        masks.erase(masks.begin() + i);
        // One release per erased entry, matching the one Retain that each entry took. The last one
        // may destroy the buffer if the caller holds no reference of its own.
        buffer->Release();
        ++removed;
    }
    return removed;
}

// Every entry holds a reference, so each is released before the arrays are emptied; a buffer
// listed twice is released twice.
void CommandBufferEventList::ClearEvent(int event)
{
    if (!CheckEvent(event))
        return;
    for (RenderingCommandBuffer* buffer : m_Buffers[event])
        buffer->Release();
    m_Buffers[event].clear();
    m_Masks[event].clear();
}

// Empties the events but keeps them, so buffers can be added again afterwards.
void CommandBufferEventList::ClearAll()
{
    for (int event = 0; event < m_EventCount; ++event)
        ClearEvent(event);
}

// Counts entries, not distinct buffers: one buffer added to two events counts as 2.
size_t CommandBufferEventList::GetTotalCount() const
{
    size_t total = 0;
    for (int event = 0; event < m_EventCount; ++event)
        total += m_Buffers[event].size();
    return total;
}
