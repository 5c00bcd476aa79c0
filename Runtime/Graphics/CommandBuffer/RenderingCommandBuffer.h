#pragma once
// RenderingCommandBuffer: a list of rendering commands that script code records once and the engine
// replays at a camera's or a light's render events. Commands sit in one contiguous stream (a kind,
// then its fixed record, RenderingCommandBufferTypes.h); a command never holds an object pointer but
// the index of an entry in one of the side lists (textures, materials, targets, property sheets,
// draw records). Each recording appends fresh entries; entries are only dropped by Clear.
//
// CommandBufferEventList: the buffers attached to each event of a camera or light, with a pass mask
// per entry; the list holds one reference per entry.
//
// Ownership: Create returns the creator's reference; Release drops one, the last frees the buffer.
// Threads: recording, clearing and list changes on the main thread; the reference count alone is
// atomic, so whichever holder lets go last may release from any thread.

#include <cstdint>

#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/AlignedGrowableBuffer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class ShaderPropertySheet;

// A fence a buffer updates or waits on; shared by counting.
class GPUFence : public ThreadSharedObject<GPUFence, SharedObjectDeleteReleaseOp<GPUFence>>
{
public:
    explicit GPUFence(MemLabelId label) : ThreadSharedObject(label) {}
    static GPUFence* Create(MemLabelId label);
};

// Why a recording was refused: script input the buffer does not take. Nothing is written then.
enum class CommandBufferRecordError : int32_t
{
    kNone = 0,
    kMeshIsNull,
    kComputeShaderIsNull,
    kKernelIndexNegative,
    kTooManyColorTargets,
    kArrayTooLong,
    kNegativeCount,
    kOutOfMemory,
};
// The exception text for a refusal ("mesh is null", "colors.Length must not be greater than 8", ...);
// empty for kNone.
const char* CommandBufferRecordErrorMessage(CommandBufferRecordError error);

// A managed callback handle a buffer keeps until it is cleared; the first word is the scripting GC
// handle (-1 when empty). Freed through the installed release function.
struct CommandBufferCallbackHandle
{
    int64_t gcHandle = -1;
    void* userData = nullptr;
};
using CommandBufferCallbackRelease = void (*)(const CommandBufferCallbackHandle& handle);
// The scripting bridge installs the function that frees callback handles; null frees nothing.
void SetCommandBufferCallbackRelease(CommandBufferCallbackRelease release);

// Depth code of a temporary request from depth bits: 0 none, 1 up to 16 bits, 2 more.
int32_t CommandBufferDepthCode(int32_t depthBits);

// The fixed record size of a kind in bytes (0 for the kinds without fields); kinds 6 and 30 to 32
// are followed by their payload as well. -1 for a value outside 0 to 48.
int32_t RenderCommandRecordSize(int32_t kind);

// Walks a stream: each step reads the kind at the next 4-byte boundary and finds its record (and
// payload) within the stream. The walk ends at the stream's end, at a kind outside the set (Next
// reports it with record null) or at a record that runs past the end (logged, walk ends).
class RenderCommandStreamReader
{
public:
    RenderCommandStreamReader(const unsigned char* data, size_t size) : m_Data(data), m_Size(size) {}

    // False at the end. Otherwise kind is the value read; record points at its record (null for an
    // unknown kind or a cut record, after which the walk is over) and payloadSize is the payload's
    // length in bytes (after the fixed record).
    bool Next(int32_t& kind, const unsigned char*& record, size_t& payloadSize);
    size_t GetPosition() const { return m_Position; }

private:
    const unsigned char* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

class RenderingCommandBuffer
    : public ThreadSharedObject<RenderingCommandBuffer, SharedObjectDeleteReleaseOp<RenderingCommandBuffer>>
{
public:
    static constexpr size_t kInitialStreamCapacity = 256;
    static constexpr size_t kStreamGrowthStep = 8192;

    // A new buffer with one reference (the caller's); null when memory runs out.
    static RenderingCommandBuffer* Create(MemLabelId label);
    // A copy for a copied event list: stream, draw records, instance-ID lists and name copied;
    // property sheets and fences shared (one more reference each); no callback handles; queue 3.
    static RenderingCommandBuffer* Duplicate(const RenderingCommandBuffer& source);

    explicit RenderingCommandBuffer(MemLabelId label);
    RenderingCommandBuffer(const RenderingCommandBuffer& source);
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;
    ~RenderingCommandBuffer();
    // The release step clears the buffer first.
    void OnRelease() { Clear(); }

    // Empties the stream and every list (sheets, fences released; callbacks freed); keeps the name
    // and the execution queue.
    void Clear();

    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name.assign(name != nullptr ? name : ""); }
    int32_t GetExecutionQueue() const { return m_ExecutionQueue; }
    void SetExecutionQueue(int32_t queue) { m_ExecutionQueue = queue; }

    const AlignedGrowableBuffer& GetStream() const { return m_Stream; }
    const dynamic_array<ShaderPropertySheet*>& GetPropertySheets() const { return m_PropertySheets; }
    const dynamic_array<RenderCommandDrawRecord>& GetDrawRecords() const { return m_DrawRecords; }
    const dynamic_array<int32_t>& GetTextures() const { return m_Textures; }
    const dynamic_array<int32_t>& GetMaterials() const { return m_Materials; }
    const dynamic_array<int32_t>& GetTargets() const { return m_Targets; }
    const dynamic_array<GPUFence*>& GetFences() const { return m_Fences; }
    const dynamic_array<CommandBufferCallbackHandle>& GetCallbackHandles() const { return m_CallbackHandles; }
    void AddCallbackHandle(const CommandBufferCallbackHandle& handle) { m_CallbackHandles.push_back(handle); }

    // Recording. Object arguments are instance IDs (0 = none); a property block is the sheet it holds
    // (null = none) and is copied. Functions returning CommandBufferRecordError refuse script input
    // they cannot take and write nothing then.
    void DrawRenderer(int32_t rendererInstanceID, int32_t materialInstanceID, int subMeshIndex,
                      int shaderPass);
    CommandBufferRecordError DrawMesh(int32_t meshInstanceID, const Matrix4x4f& matrix,
                                      int32_t materialInstanceID, int subMeshIndex, int shaderPass,
                                      const ShaderPropertySheet* properties);
    void DrawProcedural(const Matrix4x4f& matrix, int32_t materialInstanceID, int shaderPass,
                        int32_t topology, int32_t vertexCount, int32_t instanceCount,
                        const ShaderPropertySheet* properties);
    void DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialInstanceID, int shaderPass,
                                int32_t topology, uint64_t argsBuffer, int32_t argsOffset,
                                const ShaderPropertySheet* properties);
    // Always records a sheet: an empty one when properties is null.
    CommandBufferRecordError DrawMeshInstanced(int32_t meshInstanceID, int subMeshIndex,
                                               int32_t materialInstanceID, int shaderPass,
                                               const ShaderPropertySheet* properties);
    CommandBufferRecordError DrawMeshInstancedIndirect(int32_t meshInstanceID, int subMeshIndex,
                                                       int32_t materialInstanceID, int shaderPass,
                                                       uint64_t argsBuffer, int32_t argsOffset,
                                                       const ShaderPropertySheet* properties);
    CommandBufferRecordError SetComputeValueParam(int32_t computeShaderInstanceID, int32_t nameID,
                                                  const void* bytes, int32_t byteCount);
    CommandBufferRecordError SetComputeFloats(int32_t computeShaderInstanceID, int32_t nameID,
                                              const float* values, int32_t count);
    CommandBufferRecordError SetComputeVectorParam(int32_t computeShaderInstanceID, int32_t nameID,
                                                   const float vector[4]);
    CommandBufferRecordError SetComputeTextureParam(int32_t computeShaderInstanceID, int32_t kernelIndex,
                                                    int32_t nameID, const RenderTargetIdentifier& texture);
    CommandBufferRecordError SetComputeBufferParam(int32_t computeShaderInstanceID, int32_t kernelIndex,
                                                   int32_t nameID, uint64_t buffer);
    CommandBufferRecordError DispatchCompute(int32_t computeShaderInstanceID, int32_t kernelIndex, int32_t x,
                                             int32_t y, int32_t z);
    CommandBufferRecordError DispatchComputeIndirect(int32_t computeShaderInstanceID, int32_t kernelIndex,
                                                     uint64_t argsBuffer, int32_t argsOffset);
    void CopyBufferCounter(uint64_t source, uint64_t destination, int32_t destinationOffset);
    // Mip level, cube face and depth slice come from the identifier.
    void SetRenderTarget(const RenderTargetIdentifier& target, uint8_t colorLoad, uint8_t colorStore,
                         uint8_t depthLoad, uint8_t depthStore);
    // One colour target with its actions and a depth target; mip, face and slice from the colour.
    void SetRenderTargetColorDepth(const RenderTargetIdentifier& color, const RenderTargetIdentifier& depth,
                                   uint8_t colorLoad, uint8_t colorStore, uint8_t depthLoad,
                                   uint8_t depthStore);
    // Up to 8 colour targets; absent action arrays give 0 for every slot. Mip 0, face -1, slice 0.
    CommandBufferRecordError SetRenderTargetMulti(const RenderTargetIdentifier* colors, int colorCount,
                                                  const RenderTargetIdentifier& depth,
                                                  const uint8_t* colorLoads, const uint8_t* colorStores,
                                                  uint8_t depthLoad, uint8_t depthStore);
    void SetRandomWriteTarget(int32_t slot, const RenderTargetIdentifier& target);
    void SetRandomWriteBuffer(int32_t slot, uint64_t buffer, bool keepCounter);
    void ResetRandomWriteTargets();
    void SetViewport(const RenderCommandRect& rect);
    void SetScissor(const RenderCommandRect& rect);
    void ClearScissor();
    // Elements, mips and the region are as the mode uses them.
    void CopyTexture(const RenderTargetIdentifier& source, int32_t sourceElement, int32_t sourceMip,
                     int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                     const RenderTargetIdentifier& destination, int32_t destinationElement,
                     int32_t destinationMip, int32_t destinationX, int32_t destinationY,
                     CopyTextureMode mode);
    void ConvertTexture(int32_t sourceInstanceID, int32_t sourceElement, int32_t destinationInstanceID,
                        int32_t destinationElement);
    void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
              int32_t materialInstanceID, int shaderPass, const float scale[2], const float offset[2]);
    // A texture given directly: identifier type 20, name ID -1.
    void BlitTexture(int32_t textureInstanceID, const RenderTargetIdentifier& destination,
                     int32_t materialInstanceID, int shaderPass, const float scale[2], const float offset[2]);
    // clearDepth sets the depth and stencil bits, clearColor the colour bit; stencil value 0.
    void ClearRenderTarget(bool clearDepth, bool clearColor, const float color[4], float depth);
    void ClearRenderTargetFlags(uint32_t flags, const float color[4], float depth, uint32_t stencil);
    void GetTemporaryRT(int32_t nameID, int32_t width, int32_t height, int32_t depthBits, int32_t filterMode,
                        int32_t format, int32_t readWrite, int32_t antiAliasing, bool randomWrite,
                        uint32_t memoryless, bool useDynamicScale);
    void GetTemporaryRT(int32_t nameID, const RenderTextureDescriptor& descriptor, int32_t filterMode);
    void ReleaseTemporaryRT(int32_t nameID);
    void SetGlobalFloat(int32_t nameID, float value);
    void SetGlobalInt(int32_t nameID, int32_t value) { SetGlobalFloat(nameID, float(value)); }
    void SetGlobalVector(int32_t nameID, const float value[4]);
    void SetGlobalMatrix(int32_t nameID, const Matrix4x4f& value);
    void SetGlobalTexture(int32_t nameID, const RenderTargetIdentifier& texture);
    void SetGlobalBuffer(int32_t nameID, uint64_t buffer);
    CommandBufferRecordError SetGlobalFloatArray(int32_t nameID, const float* values, int32_t count);
    CommandBufferRecordError SetGlobalVectorArray(int32_t nameID, const float (*values)[4], int32_t count);
    CommandBufferRecordError SetGlobalMatrixArray(int32_t nameID, const Matrix4x4f* values, int32_t count);
    void SetShaderKeyword(int32_t keywordIndex, bool enable);
    void SetViewAndProjection(const Matrix4x4f* view, const Matrix4x4f* projection);
    void SetDepthBias(float bias, float slopeBias);
    void SetShadowSampling(const RenderTargetIdentifier& shadowMap, int32_t mode);
    void PluginEvent(RenderCommandPluginCallback callback, int32_t eventID);
    void GPUFenceUpdate(GPUFence* fence, int32_t stage);
    void GPUFenceWait(GPUFence* fence, int32_t stage);
    void GenerateMips(int32_t renderTextureInstanceID);
    void PluginEventWithData(RenderCommandPluginCallback callback, int32_t eventID, void* data);
    void PluginCustomBlit(RenderCommandPluginCallback callback, uint32_t command,
                          const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                          uint32_t commandParam, uint32_t commandFlags);
    void PluginTextureUpdate(RenderCommandPluginCallback callback, intptr_t textureDeviceID,
                             uint32_t userData);
    void SetInvertedCulling(bool invert);
    void ReadbackBuffer(uint64_t buffer, int32_t size, int32_t offset,
                        RenderCommandReadbackCallback callback);
    void ReadbackTexture(int32_t textureInstanceID, int32_t mipIndex, const int32_t request[7],
                         RenderCommandReadbackCallback callback);
    // Kinds 38 and 39: one field that execution skips.
    void RecordSkipped(RenderCommandType kind, int32_t value);
    // Writes a raw kind with no record (for tests of the reader: execution stops at unknown kinds).
    void RecordRawKind(int32_t kind);
    // Writes a kind and the given bytes as its record, indices unchecked (for tests and fuzzing of
    // execution: records that name list entries the buffer does not have).
    void RecordRawRecord(int32_t kind, const void* bytes, size_t size);

private:
    int32_t AppendSheet(const ShaderPropertySheet* properties, bool always);
    int32_t AppendMaterial(int32_t instanceID);
    int32_t AppendTexture(int32_t instanceID);
    int32_t AppendTarget(int32_t instanceID);
    int32_t AppendDraw(int32_t rendererInstanceID, int32_t meshInstanceID, int32_t materialIndex,
                       uint32_t flags);
    template <class Record>
    void Write(RenderCommandType kind, const Record& record);
    void WriteKind(int32_t kind);
    void WriteBytes(const void* bytes, size_t size);
    void RetainFence(GPUFence* fence);

    AlignedGrowableBuffer m_Stream;
    dynamic_array<ShaderPropertySheet*> m_PropertySheets;
    dynamic_array<RenderCommandDrawRecord> m_DrawRecords;
    dynamic_array<int32_t> m_Textures;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_Targets;
    core::string m_Name;
    dynamic_array<GPUFence*> m_Fences;
    dynamic_array<CommandBufferCallbackHandle> m_CallbackHandles;
    int32_t m_ExecutionQueue = kCommandBufferDefaultQueue;
};

// The buffers of each event of a camera or light, each with a pass mask.
class CommandBufferEventList
{
public:
    explicit CommandBufferEventList(int eventCount, MemLabelId label = kMemRenderer);
    // Deep copy: every buffer duplicated, masks copied.
    CommandBufferEventList(const CommandBufferEventList& source);
    CommandBufferEventList& operator=(const CommandBufferEventList&) = delete;
    ~CommandBufferEventList();

    int GetEventCount() const { return m_EventCount; }
    // Out-of-range events are refused (logged, nothing changes).
    bool Add(int event, RenderingCommandBuffer* buffer, uint32_t passMask);
    // Removes every occurrence, dropping one reference each; returns how many went.
    int Remove(int event, RenderingCommandBuffer* buffer);
    void ClearEvent(int event);
    void ClearAll();
    size_t GetTotalCount() const;
    const dynamic_array<RenderingCommandBuffer*>& GetBuffers(int event) const { return m_Buffers[event]; }
    const dynamic_array<uint32_t>& GetMasks(int event) const { return m_Masks[event]; }

private:
    bool CheckEvent(int event) const;

    int m_EventCount = 0;
    MemLabelId m_Label;
    dynamic_array<RenderingCommandBuffer*>* m_Buffers = nullptr;
    dynamic_array<uint32_t>* m_Masks = nullptr;
};
