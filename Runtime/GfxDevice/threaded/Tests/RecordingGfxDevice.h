#pragma once
// A null device that writes each operation the device client records, with its arguments by value,
// into a call log: one line per call, so runs through the client (with or without a render thread)
// can be compared with a direct run. Objects are named by the order this device first saw them
// (state objects by the order it made them, buffers by creation), never by address; data blocks by a
// hash of their bytes. Synchronous results are deterministic (a screenshot fills a pattern).
//
// Threads: the log is appended to by whichever thread owns the device and read by the test under a
// lock; AcquireThreadOwnership and ReleaseThreadOwnership are counted, not logged, since a direct run
// has none.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxCommandConvert.h"
#include "Runtime/Utilities/Hash64Bytes.h"

// The generated commands of the table that the recording device logs by their arguments alone
// ("Name(argument, ...)"), in the order of the plain-command workload the client tests run.
#define RECORDING_ARGUMENT_LOGGED(P)                                                                         \
    P(CountBatchedDraw)                                                                                      \
    P(ReleaseSharedMeshData)                                                                                 \
    P(ReleaseSharedTextureData)                                                                              \
    P(ReleaseThreadSharedObject)                                                                             \
    P(InitSkinPoseBuffer)                                                                                    \
    P(DeleteSkinPoseBuffer)                                                                                  \
    P(UpdateSkinPoseBuffer)                                                                                  \
    P(ReleaseColorSurfaceTempMemory)                                                                         \
    P(ReleaseDepthSurfaceTempMemory)                                                                         \
    P(AssignColorSurfaceTempMemory)                                                                          \
    P(AssignDepthSurfaceTempMemory)                                                                          \
    P(SetRenderSurfaceScale)                                                                                 \
    P(SetDynamicResolutionScale)                                                                             \
    P(ResolveDepthIntoTexture)                                                                               \
    P(PrepareRenderSurfaceForUse)                                                                            \
    P(GenerateMips)                                                                                          \
    P(CopyTexture)                                                                                           \
    P(SetComputeBufferCounterValue)                                                                          \
    P(CopyComputeBufferCount)                                                                                \
    P(SetRandomWriteTargetTexture)                                                                           \
    P(SetRandomWriteTargetBuffer)                                                                            \
    P(ClearRandomWriteTargets)                                                                               \
    P(DrawNullGeometryIndirect)                                                                              \
    P(DrawIndexedNullGeometry)                                                                               \
    P(DrawIndexedNullGeometryIndirect)                                                                       \
    P(DestroyGpuProgram)                                                                                     \
    P(IssueVRDeviceEvent)                                                                                    \
    P(DrawBufferBatch)                                                                                       \
    P(UpdateSkinBonesBuffer)                                                                                 \
    P(SkinMeshOnGPU)                                                                                         \
    P(ResolveColorSurface)                                                                                   \
    P(DestroyRenderSurfacePlatform)                                                                          \
    P(GrabIntoRenderTexture)                                                                                 \
    P(RegisterNativeTexture)                                                                                 \
    P(UnregisterNativeTexture)                                                                               \
    P(CopyTextureElement)                                                                                    \
    P(CopyTextureRegion)                                                                                     \
    P(DestroyGpuProgramParameters)                                                                           \
    P(ResetStereoTarget)                                                                                     \
    P(SyncAsyncResourceUpload)                                                                               \
    P(PrepareComputeTextures)

constexpr bool RecordingLogsArguments(GfxCommand command)
{
    switch (command)
    {
#define RECORDING_ARGUMENT_CASE(name) case GfxCommand::name:
        RECORDING_ARGUMENT_LOGGED(RECORDING_ARGUMENT_CASE)
#undef RECORDING_ARGUMENT_CASE
        return true;
        default:
            return false;
    }
}

// Every generated command of the table (rows G, M and K) as an override: a command Derived logs by its
// arguments (Derived::LogsArguments) goes to Derived::LogCall, every other one to the null device.
// Derived's own overrides take precedence.
template <class Derived>
class RecordingTableDevice : public GfxDeviceNull
{
public:
#define RECORDING_TABLE_LOG(id, name, flags, fields, how) GFX_CMD_BY_KIND(RECORDING_TABLE_LOG_, name, how)
#define RECORDING_TABLE_LOG_Gen(name, parameters, arguments)                                                 \
    void name parameters override                                                                            \
    {                                                                                                        \
        if constexpr (Derived::LogsArguments(GfxCommand::name))                                              \
            static_cast<Derived*>(this)->LogCall(#name GFX_CMD_LEADING_COMMA arguments);                     \
        else                                                                                                 \
            GfxDeviceNull::name arguments;                                                                   \
    }
#define RECORDING_TABLE_LOG_Mirror(name, parameters, arguments)                                              \
    RECORDING_TABLE_LOG_Gen(name, parameters, arguments)
#define RECORDING_TABLE_LOG_Hook(name, parameters, arguments)                                                \
    RECORDING_TABLE_LOG_Gen(name, parameters, arguments)
#define RECORDING_TABLE_LOG_Hand(name, reason, why)
    GFX_COMMAND_TABLE(RECORDING_TABLE_LOG, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_TAG_G, GFX_CMD_TAG_M,
                      GFX_CMD_TAG_K, GFX_CMD_TAG_H)
#undef RECORDING_TABLE_LOG
#undef RECORDING_TABLE_LOG_Gen
#undef RECORDING_TABLE_LOG_Mirror
#undef RECORDING_TABLE_LOG_Hook
#undef RECORDING_TABLE_LOG_Hand
};

class RecordingGfxDevice : public RecordingTableDevice<RecordingGfxDevice>
{
public:
    static constexpr bool LogsArguments(GfxCommand command) { return RecordingLogsArguments(command); }
    // One line: the name, then the arguments as Argument shows them.
    template <class... Args>
    void LogCall(const char* name, const Args&... args)
    {
        Add(std::string(name) + "(" + Arguments(args...) + ")");
    }
    std::vector<std::string> Log() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Log;
    }
    size_t LogSize() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Log.size();
    }
    int AcquireCount() const { return m_Acquires.load(); }
    int ReleaseCount() const { return m_Releases.load(); }

    void AcquireThreadOwnership() override { ++m_Acquires; }
    void ReleaseThreadOwnership() override { ++m_Releases; }

    // Logged as the copied form (a display list records shared sheets copied); the sheets given
    // are kept, so a test can tell the caller's own sheet arrived.
    void ApplyShaderPropertiesShared(const ShaderPropertySheet& sheet) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            sharedSheets.push_back(&sheet);
        }
        ApplyShaderPropertiesCopied(sheet);
    }
    std::vector<const ShaderPropertySheet*> sharedSheets;

    // Every property in set order: name, kind, count and its values' bytes.
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        std::string line = "ApplyShaderPropertiesCopied(";
        for (size_t i = 0; i < sheet.GetPropertyCount(); ++i)
        {
            int32_t name = 0;
            ShaderPropertyKind kind = ShaderPropertyKind::Float;
            int count = 0;
            sheet.GetPropertyAt(i, &name, &kind, &count);
            line += Fmt("%s%d:%d:%d=", i == 0 ? "" : " ", name, int(kind), count);
            if (kind == ShaderPropertyKind::Texture)
            {
                const ShaderPropertyTexture* texture = sheet.GetTexture(name);
                line += texture != nullptr ? Fmt("%d/%d", texture->textureID, texture->dimension) : "none";
            }
            else if (kind == ShaderPropertyKind::Buffer)
            {
                intptr_t handle = 0;
                line += sheet.GetBuffer(name, &handle) ? Fmt("%lld", (long long)handle) : "none";
            }
            else
            {
                const uint32_t* values = sheet.GetValue(name, kind, &count, nullptr);
                line += Bytes(values,
                              values != nullptr ? size_t(count) * kShaderPropertyLanes[int(kind)] * 4 : 0);
            }
        }
        Add(line + ")");
    }
    void InvalidateState() override { Add("InvalidateState()"); }
    void SetDeviceStateWord(int32_t value) override { Add(Fmt("SetDeviceStateWord(%d)", value)); }
    void Clear(uint32_t flags, const ColorRGBAf& c, float depth, int stencil) override
    {
        Add(Fmt("Clear(%u, %g %g %g %g, %g, %d)", flags, c.r, c.g, c.b, c.a, depth, stencil));
    }
    void SetInvertProjectionMatrix(bool invert) override
    {
        GfxDeviceNull::SetInvertProjectionMatrix(invert);
        Add(Fmt("SetInvertProjectionMatrix(%d)", int(invert)));
    }
    void BlendBarrier() override { Add("BlendBarrier()"); }
    DeviceBlendState* CreateBlendState(const GfxBlendState& s) override
    {
        DeviceBlendState* state = MakeState<DeviceBlendState>("Blend", s);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_BlendDescs[state] = s;
        return state;
    }
    // The description a blend state of this device was made from; false for another object.
    bool BlendDescOf(const DeviceBlendState* state, GfxBlendState& out) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto found = m_BlendDescs.find(state);
        if (found == m_BlendDescs.end())
            return false;
        out = found->second;
        return true;
    }
    const DeviceBlendState* LastBlendState() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_LastBlend;
    }
    DeviceDepthState* CreateDepthState(const GfxDepthState& s) override
    {
        return MakeState<DeviceDepthState>("Depth", s);
    }
    DeviceStencilState* CreateStencilState(const GfxStencilState& s) override
    {
        return MakeState<DeviceStencilState>("Stencil", s);
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& s) override
    {
        return MakeState<DeviceRasterState>("Raster", s);
    }
    void SetBlendState(const DeviceBlendState* s) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_LastBlend = s;
        }
        Add("SetBlendState(" + Name(s) + ")");
    }
    void SetDepthState(const DeviceDepthState* s) override { Add("SetDepthState(" + Name(s) + ")"); }
    void SetStencilState(const DeviceStencilState* s, int ref) override
    {
        if (s != nullptr) // like the real devices, a null state changes nothing
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stencil = s;
            m_StencilRef = ref;
        }
        Add("SetStencilState(" + Name(s) + Fmt(", %d)", ref));
    }
    void SetStencilRef(int ref) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_StencilRef = ref;
        }
        Add(Fmt("SetStencilRef(%d)", ref));
    }
    // The stencil state current now (its name, "null" before any) and its reference.
    std::pair<std::string, int> CurrentStencil()
    {
        const void* state = nullptr;
        int ref = 0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            state = m_Stencil;
            ref = m_StencilRef;
        }
        return {Name(state), ref};
    }
    void SetRasterState(const DeviceRasterState* s) override { Add("SetRasterState(" + Name(s) + ")"); }
    void SetSRGBWrite(bool enable) override
    {
        GfxDeviceNull::SetSRGBWrite(enable);
        Add(Fmt("SetSRGBWrite(%d)", int(enable)));
    }
    void SetUserBackfaceMode(bool enable) override { Add(Fmt("SetUserBackfaceMode(%d)", int(enable))); }
    void SetForceCullMode(int mode) override { Add(Fmt("SetForceCullMode(%d)", mode)); }
    void SetWireframe(bool wire) override { Add(Fmt("SetWireframe(%d)", int(wire))); }
    void SetWorldMatrix(const Matrix4x4f& m) override { Add("SetWorldMatrix(" + Bytes(&m, sizeof(m)) + ")"); }
    void SetViewMatrix(const Matrix4x4f& m) override { Add("SetViewMatrix(" + Bytes(&m, sizeof(m)) + ")"); }
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        Add("SetProjectionMatrix(" + Bytes(&m, sizeof(m)) + ")");
    }
    void UpdateViewProjectionMatrix() override { Add("UpdateViewProjectionMatrix()"); }
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& m) override
    {
        Add(Fmt("SetStereoMatrix(%d, %d, ", eye, kind) + Bytes(&m, sizeof(m)) + ")");
    }
    void SetStereoActiveEye(int eye) override { Add(Fmt("SetStereoActiveEye(%d)", eye)); }
    void SetOddNegativeScale(bool odd) override { Add(Fmt("SetOddNegativeScale(%d)", int(odd))); }
    void SetViewport(const RectInt& r) override
    {
        GfxDeviceNull::SetViewport(r);
        Add(Fmt("SetViewport(%d %d %d %d)", r.x, r.y, r.width, r.height));
    }
    void SetScissorRect(const RectInt& r) override
    {
        Add(Fmt("SetScissorRect(%d %d %d %d)", r.x, r.y, r.width, r.height));
    }
    void DisableScissor() override { Add("DisableScissor()"); }
    void SetTextures(int stage, int count, const GfxTextureParam* t) override
    {
        Add(Fmt("SetTextures(%d, %d, ", stage, count) + Bytes(t, sizeof(GfxTextureParam) * size_t(count)) +
            ")");
    }
    void SetTextureParams(TextureID texture, const GfxTextureSamplerParams& p) override
    {
        Add(Fmt("SetTextureParams(%d, ", texture) + Bytes(&p, sizeof(p)) + ")");
    }
    void UpdateConstantBuffer(int name, int size, const void* data, int dataSize) override
    {
        Add(Fmt("UpdateConstantBuffer(%d, %d, ", name, size) + Bytes(data, size_t(dataSize)) + ")");
    }
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        GfxBuffer* buffer = GfxDeviceNull::CreateBuffer(desc);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Names[buffer] = Fmt("buffer%zu", m_Names.size());
        m_BufferMemory[buffer].assign(desc.size, 0);
        return buffer;
    }
    void InitializeBuffer(GfxBuffer* b, const void* data, uint32_t flags) override
    {
        Add("InitializeBuffer(" + Name(b) + ", " + Bytes(data, data ? b->desc.size : 0) +
            Fmt(", %u)", flags));
    }
    void UpdateBuffer(GfxBuffer* b, const void* data, uint32_t flags) override
    {
        Add("UpdateBuffer(" + Name(b) + ", " + Bytes(data, data ? b->desc.size : 0) + Fmt(", %u)", flags));
    }
    void* BeginBufferWrite(GfxBuffer* b, size_t offset, size_t size) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_WriteOffset[b] = offset;
        std::vector<uint8_t>& memory = m_BufferMemory[b];
        return offset + size <= memory.size() ? memory.data() + offset : nullptr;
    }
    void EndBufferWrite(GfxBuffer* b, size_t written) override
    {
        std::string bytes;
        size_t offset = 0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            offset = m_WriteOffset[b];
            std::vector<uint8_t>& memory = m_BufferMemory[b];
            bytes = offset + written <= memory.size() ? BytesLocked(memory.data() + offset, written)
                                                      : std::string("[past the buffer]");
        }
        Add("EndBufferWrite(" + Name(b) + Fmt(", %zu, ", offset) + bytes + ")");
    }
    // Names, with the object they name.
#define GFX_NAME_LOG(name, Object)                                                                           \
    void name(Object object, const char* text) override                                                      \
    {                                                                                                        \
        Add(std::string(#name) + "(" + Argument(object) + ", " + (text != nullptr ? text : "null") + ")");   \
    }
    GFX_NAME_COMMANDS(GFX_NAME_LOG)
#undef GFX_NAME_LOG

    // Programs: a made-up address per creation, never followed; the creating thread is kept.
    GpuProgram* CreateGpuProgram(int programType, const ShaderSource& source,
                                 CreateGpuProgramOutput&) override
    {
        lastProgramThread = pthread_self();
        Add(Fmt("CreateGpuProgram(%d, ", programType) + Bytes(source.data, source.size) + ")");
        return reinterpret_cast<GpuProgram*>(uintptr_t(0x40000 + 64 * (m_ComputeHandles++)));
    }
    std::atomic<pthread_t> lastProgramThread{};
    // Logged by its argument, as every other logged command; the destroying thread is kept.
    void DestroyGpuProgram(GpuProgram* program) override
    {
        lastDestroyThread = pthread_self();
        LogCall("DestroyGpuProgram", program);
    }
    std::atomic<pthread_t> lastDestroyThread{};

    // Compute: programs and constant buffers get numbered handles.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize, const char* name) override
    {
        const ComputeProgramHandle handle = 1000 + m_ComputeHandles++;
        Add("CreateComputeProgram(" + Bytes(code, codeSize) + ", " + (name != nullptr ? name : "null") +
            Fmt(") -> %ld", long(handle)));
        return handle;
    }
    void DestroyComputeProgram(ComputeProgramHandle& handle) override
    {
        Add(Fmt("DestroyComputeProgram(%ld)", long(handle)));
        handle = 0;
    }
    void PrepareComputeDispatch(ComputeProgramHandle handle) override
    {
        Add(Fmt("PrepareComputeDispatch(%ld)", long(handle)));
    }
    void DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z) override
    {
        Add(Fmt("DispatchComputeProgram(%ld, %d, %d, %d)", long(handle), x, y, z));
    }
    void DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID args,
                                        uint32_t offset) override
    {
        Add(Fmt("DispatchComputeProgramIndirect(%ld, %d, %u)", long(handle), args, offset));
    }
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID* out) override
    {
        std::string line = "CreateComputeConstantBuffers(";
        for (int i = 0; i < count; ++i)
        {
            out[i] = 500 + m_ComputeHandles++;
            line += Fmt("%s%u->%d", i != 0 ? " " : "", sizes[i], out[i]);
        }
        Add(line + ")");
    }
    void DestroyComputeConstantBuffers(int count, ComputeBufferID* buffers) override
    {
        std::string line = "DestroyComputeConstantBuffers(";
        for (int i = 0; i < count; ++i)
            line += Fmt("%s%d", i != 0 ? " " : "", buffers[i]);
        Add(line + ")");
    }

    // Reflection fills nothing (the kernel's tables are the engine's) and names the call's thread.
    void ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel&,
                                        std::vector<ComputeShaderCB>&,
                                        std::vector<GfxComputeLooseUniform>& loose,
                                        bool resourcesResolved) override
    {
        lastResolveThread = pthread_self();
        GfxComputeLooseUniform uniform;
        uniform.name = 77;
        uniform.location = 3;
        loose.push_back(uniform);
        Add(Fmt("ResolveComputeProgramResources(%ld, %d)", long(handle), resourcesResolved ? 1 : 0));
    }
    std::atomic<pthread_t> lastResolveThread{};
    void UpdateComputeResources(const GfxComputeResourceLists& lists) override
    {
        std::string line = "UpdateComputeResources(";
        for (uint32_t i = 0; i < lists.textureCount; ++i)
        {
            const GfxComputeResourceLists::Texture& t = lists.textures[i];
            line += Fmt("t%d/%d/%d/%d ", t.texture, t.dimension, t.unit, t.samplerKey);
        }
        for (uint32_t i = 0; i < lists.bufferCount; ++i)
        {
            const GfxComputeResourceLists::Buffer& b = lists.buffers[i];
            line += Fmt("b%d/%d/%d/%d ", b.buffer, b.binding, b.counterBinding, b.counterOffset);
        }
        for (uint32_t i = 0; i < lists.randomWriteCount; ++i)
        {
            const GfxComputeResourceLists::RandomWrite& w = lists.randomWrites[i];
            line +=
                Fmt("w%d/%d/%d/%d/%d ", w.buffer, w.texture, w.binding, w.counterBinding, w.counterOffset);
        }
        Add(line + ")");
    }
    void SetComputeUniform(ComputeProgramHandle handle, const GfxComputeUniform& u, size_t byteCount,
                           const void* data) override
    {
        Add(Fmt("SetComputeUniform(%ld, %d/%d/%d/%d/%d, ", long(handle), u.type, u.location, u.arraySize,
                u.rowCount, u.colCount) +
            Bytes(data, byteCount) + ")");
    }
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                      const uint8_t* data, size_t dataSize, const uint32_t* sizes,
                                      const uint32_t* offsets, const int32_t* bindings) override
    {
        std::string line = Fmt("UpdateComputeConstantBuffers(%d, %x, ", count, dirtyMask);
        for (int i = 0; i < count; ++i)
            line += Fmt("%d:%u@%u->%d ", buffers[i], sizes[i], offsets[i], bindings[i]);
        Add(line + Bytes(data, dataSize) + ")");
    }

    // Capability queries answer set values and count how often they were asked.
    int apiLevel = 3;
    int deviceLimit = 96;
    std::atomic<int> hashSeed{7};
    std::atomic<int> capabilityQueries{0};
    int GetApiLevel() override
    {
        return ++capabilityQueries, apiLevel;
    }
    int QueryDeviceLimit() override
    {
        return ++capabilityQueries, deviceLimit;
    }
    int GetDeviceHashSeed() override
    {
        return ++capabilityQueries, hashSeed.load();
    }
    VertexStreamSource GetDefaultVertexBuffer(int kind, uint32_t) override
    {
        ++capabilityQueries;
        VertexStreamSource stream;
        stream.stride = uint32_t(16 + 12 * kind);
        return stream;
    }

    // The bytes of a buffer as last written (tests read back what a dynamic buffer drew).
    std::vector<uint8_t> BufferBytes(const GfxBuffer* b) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_BufferMemory.find(b);
        return found != m_BufferMemory.end() ? found->second : std::vector<uint8_t>();
    }
    // One declaration per distinct layout, named by the order of first request.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        const std::string key = Bytes(&channels, sizeof(channels));
        std::string name;
        VertexDeclaration* declaration = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto found = m_DeclarationByLayout.find(key);
            if (found != m_DeclarationByLayout.end())
                return found->second;
            m_Declarations.push_back(std::make_unique<VertexDeclaration>(channels));
            declaration = m_Declarations.back().get();
            m_DeclarationByLayout[key] = declaration;
            name = Fmt("decl%zu", m_Declarations.size() - 1);
            m_Names[declaration] = name;
        }
        Add("GetVertexDeclaration(" + key + ") -> " + name);
        return declaration;
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        std::string line = "DrawBuffers(" + Argument(indexBuffer) + ", [";
        for (int i = 0; i < streamCount; ++i)
            line += (i != 0 ? " " : "") + Argument(streams[i].buffer) + Fmt("/%u", streams[i].stride);
        line += "], [";
        for (int i = 0; i < rangeCount; ++i)
        {
            const DrawBuffersRange& r = ranges[i];
            line += Fmt("%s{%d %u %u %u %u %u}", i != 0 ? " " : "", r.topology, r.firstIndexByte,
                        r.indexCount, r.baseVertex, r.firstVertex, r.vertexCount);
            if (r.instanceCount != 1)
                line += Fmt(" x%u", r.instanceCount);
        }
        Add(line + "], " + Argument(declaration) + ")");
    }
    // Read-back: a request leaves its record in flight (status 1) and the next update finishes it
    // (status 0). HoldRequest(n) makes the n-th request wait inside the device until ReleaseRequest.
    GfxAsyncReadbackData* CreateAsyncReadbackData() override
    {
        GfxAsyncReadbackData* data = new GfxAsyncReadbackData();
        std::string name;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            name = Fmt("readback%d", m_ReadbackCount++);
            m_Names[data] = name;
        }
        Add("CreateAsyncReadbackData() -> " + name);
        return data;
    }
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override
    {
        Add("DeleteAsyncReadbackData(" + Name(data) + ")");
        delete data;
    }
    void RequestAsyncReadbackData(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest& r) override
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            const int number = ++m_RequestsStarted;
            m_Gate.wait(lock, [&] { return number != m_HeldRequest; });
        }
        Add("RequestAsyncReadbackData(" + Name(data) +
            Fmt(", %d %d %d %d %d %d %d %d %d, %u %u)", r.textureID, r.mipLevel, r.x, r.y, r.z, r.width,
                r.height, r.depth, r.format, r.offset, r.size));
        data->status = 1;
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_RequestsRun;
        m_Gate.notify_all();
    }
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override
    {
        Add("UpdateAsyncReadbackData(" + Name(data) + Fmt(", %d)", int(wait)));
        if (data->status == 1)
            data->status = 0;
    }
    void HoldRequest(int number)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_HeldRequest = number;
    }
    void ReleaseRequest()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_HeldRequest = 0;
        m_Gate.notify_all();
    }
    // Waits (at most 30 s) until count requests have run in the device; false when they did not.
    bool WaitForRequestsRun(int count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Gate.wait_for(lock, std::chrono::seconds(30), [&] { return m_RequestsRun >= count; });
    }

    void DeleteBuffer(GfxBuffer* b) override
    {
        Add("DeleteBuffer(" + Name(b) + ")");
        GfxDeviceNull::DeleteBuffer(b);
    }
    void DrawNullGeometry(int topology, int vertices, int instances) override
    {
        Add(Fmt("DrawNullGeometry(%d, %d, %d)", topology, vertices, instances));
    }
    // GPU sync records: a use begun gets the handle "fence<N>" (N counting from 1); records are
    // finished once gpuSyncFinished is set. Asking or releasing off the thread that owns the device
    // is counted (a client must never do it), not logged.
    void BeginGpuSyncRecordUse(GpuSyncRecord& record) override
    {
        const uintptr_t fence = uintptr_t(++m_SyncFences);
        record.handle.store(reinterpret_cast<void*>(fence), std::memory_order_release);
        Add(Fmt("BeginGpuSyncRecordUse(fence%d)", int(fence)));
    }
    void EndGpuSyncRecordUse(GpuSyncRecord& record) override
    {
        Add(Fmt("EndGpuSyncRecordUse(fence%d)",
                int(uintptr_t(record.handle.load(std::memory_order_acquire)))));
    }
    bool IsGpuSyncRecordComplete(const GpuSyncRecord&) override
    {
        if (!IsRealGfxDeviceThread())
            ++offThreadSyncCalls;
        return gpuSyncFinished.load(std::memory_order_acquire);
    }
    void ReleaseGpuSyncRecordHandle(GpuSyncRecord& record) override
    {
        if (!IsRealGfxDeviceThread())
            ++offThreadSyncCalls;
        Add(Fmt("ReleaseGpuSyncRecordHandle(fence%d)",
                int(uintptr_t(record.handle.load(std::memory_order_acquire)))));
    }
    std::atomic<bool> gpuSyncFinished{false};
    std::atomic<int> offThreadSyncCalls{0};
    void UploadTexture2DLevelData(TextureID t, int w, int h, int format, int level, const void* data) override
    {
        const size_t size =
            data != nullptr ? GraphicsFormatImageBytes(format, std::max(w, 1), std::max(h, 1)) : 0;
        Add(Fmt("UploadTexture2DLevelData(%d, %d, %d, %d, %d, ", t, w, h, format, level) + Bytes(data, size) +
            ")");
    }
    void UploadTexture2D(TextureID t, int dim, const uint8_t* data, int size, int w, int h, int format,
                         int mips, uint32_t flags) override
    {
        Add(Fmt("UploadTexture2D(%d, %d, %d, %d, %d, %d, %d, %u, ", t, dim, size, w, h, format, mips, flags) +
            Bytes(data, size_t(size)) + ")");
    }
    void DeleteTexture(TextureID t) override
    {
        Add(Fmt("DeleteTexture(%d)", t));
    }
    void BeginFrame() override
    {
        GfxDeviceNull::BeginFrame();
        Add("BeginFrame()");
    }
    void EndFrame() override
    {
        GfxDeviceNull::EndFrame();
        Add("EndFrame()");
    }
    void PresentFrame() override
    {
        GfxDeviceNull::PresentFrame();
        Add("PresentFrame()");
    }
    void PresentFrameEx(int value) override
    {
        Add(Fmt("PresentFrameEx(%d)", value));
    }
    void FlushCommands() override
    {
        Add("FlushCommands()");
    }
    void FinishCommands() override
    {
        Add("FinishCommands()");
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        Add(Fmt("ImmediateVertex(%g %g %g)", x, y, z));
    }
    void ImmediateColor(float r, float g, float b, float a) override
    {
        Add(Fmt("ImmediateColor(%g %g %g %g)", r, g, b, a));
    }
    void ImmediateBegin(GfxPrimitiveType type, uint32_t mask) override
    {
        Add(Fmt("ImmediateBegin(%d, %u)", int(type), mask));
    }
    void ImmediateEnd() override
    {
        Add("ImmediateEnd()");
    }
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override
    {
        Add(Fmt("CaptureScreenshot(%d %d %d %d)", left, bottom, width, height));
        for (int i = 0; i < width * height * 4; ++i)
            rgba32[i] = uint8_t(i * 7 + left);
        return true;
    }
    void SetGlobalDepthBias(float bias, float slope) override
    {
        Add(Fmt("SetGlobalDepthBias(%g, %g)", bias, slope));
    }
    void InsertCallbackWithData(GfxPluginDataCallback, int eventId, void* data, int size) override
    {
        Add(Fmt("InsertCallbackWithData(%d, ", eventId) + (size > 0 ? Bytes(data, size_t(size)) : "pointer") +
            ")");
    }
    void InsertPluginEvent(GfxPluginEventCallback, int eventId) override
    {
        Add(Fmt("InsertPluginEvent(%d)", eventId));
    }
    void BeginProfileEvent(const void*, int value) override
    {
        Add(Fmt("BeginProfileEvent(%d)", value));
    }
    void EndProfileEvent(const void*, int value) override
    {
        Add(Fmt("EndProfileEvent(%d)", value));
    }
    void EndDynamicVBOFrame(uint32_t frame) override
    {
        Add(Fmt("EndDynamicVBOFrame(%u)", frame));
        GfxDeviceNull::EndDynamicVBOFrame(frame);
    }
    // Render surfaces: records of the base allocation, named by the order they were made (a freed
    // name is never reused, so a later record at the same address gets a new one).
    RenderSurfaceBase* AllocRenderSurface(bool color) override
    {
        RenderSurfaceBase* surface = GfxDeviceNull::AllocRenderSurface(color);
        std::string name;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            name = Fmt("surface%zu", m_SurfaceCount++);
            m_Names[surface] = name;
        }
        Add(Fmt("AllocRenderSurface(%d) -> ", int(color)) + name);
        return surface;
    }
    void DeallocRenderSurface(RenderSurfaceBase* surface) override
    {
        Add("DeallocRenderSurface(" + Name(surface) + ")");
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Names.erase(surface);
        }
        GfxDeviceNull::DeallocRenderSurface(surface);
    }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* s, int format) override
    {
        Add("CreateColorRenderSurfacePlatform(" + SurfaceFields(s) + Fmt(", %d)", format));
        return true;
    }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* s, int format) override
    {
        Add("CreateDepthRenderSurfacePlatform(" + SurfaceFields(s) + Fmt(", %d)", format));
        return true;
    }
    void AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override
    {
        Add("AliasRenderSurfacePlatform(" + Name(destination) + ", " + Name(source) + ")");
        GfxDeviceNull::AliasRenderSurfacePlatform(destination, source);
    }
    void IncrementRenderSurfaceVersion(RenderSurfaceBase* s, int previousID) override
    {
        Add("IncrementRenderSurfaceVersion(" + SurfaceFields(s) + Fmt(", %d)", previousID));
    }
    void DiscardContents(RenderSurfaceBase*& s) override
    {
        Add("DiscardContents(" + Name(s) + ")");
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        std::string line = Fmt("SetRenderTargets(%d, [", setup.colorCount);
        for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        {
            line += (i != 0 ? " " : "") + Argument(setup.color[i]);
            if (setup.color[i] != nullptr && setup.color[i]->resolveSurface != nullptr)
                line += "/" + Argument(setup.color[i]->resolveSurface);
        }
        line += "], " + Argument(setup.depth) +
                Fmt(", %d %d %d %u, ", setup.mipLevel, setup.cubemapFace, setup.depthSlice, setup.flags) +
                Bytes(setup.colorLoadAction, sizeof(setup.colorLoadAction) * 2 + 2) + ")";
        Add(line);
        GfxDeviceNull::SetRenderTargets(setup);
    }
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        Add("SetBackBufferColorDepthSurface(" + Argument(color) + ", " + Argument(depth) + ")");
        GfxDeviceNull::SetBackBufferColorDepthSurface(color, depth);
    }
    void ResetBackBufferSurfaces() override
    {
        Add("ResetBackBufferSurfaces()");
    }
    void SetActiveDisplay(int index) override
    {
        Add(Fmt("SetActiveDisplay(%d)", index));
    }
    void UploadTextureSubData2D(TextureID t, const uint8_t* data, int size, int mip, int x, int y, int w,
                                int h, int format) override
    {
        Add(Fmt("UploadTextureSubData2D(%d, %d, %d, %d %d %d %d, %d, ", t, size, mip, x, y, w, h, format) +
            Bytes(data, size_t(size)) + ")");
    }
    void UploadTextureCube(TextureID t, const uint8_t* data, int face, int size, int format, int mips,
                           uint32_t flags) override
    {
        Add(Fmt("UploadTextureCube(%d, %d, %d, %d, %d, %u, ", t, face, size, format, mips, flags) +
            Bytes(data, size_t(face) * 6) + ")");
    }
    void UploadTexture3D(TextureID t, const uint8_t* data, int size, int w, int h, int d, int format,
                         int mips, uint32_t flags) override
    {
        Add(Fmt("UploadTexture3D(%d, %d, %d %d %d, %d, %d, %u, ", t, size, w, h, d, format, mips, flags) +
            Bytes(data, size_t(size)) + ")");
    }
    void UploadTexture2DArray(TextureID t, const uint8_t* data, size_t element, int w, int h, int d,
                              int format, int mips, uint32_t flags) override
    {
        Add(Fmt("UploadTexture2DArray(%d, %zu, %d %d %d, %d, %d, %u, ", t, element, w, h, d, format, mips,
                flags) +
            Bytes(data, element * size_t(d)) + ")");
    }
    void UploadTextureCubeArray(TextureID t, const uint8_t* data, size_t element, int w, int cubes,
                                int format, int mips, uint32_t flags) override
    {
        Add(Fmt("UploadTextureCubeArray(%d, %zu, %d %d, %d, %d, %u, ", t, element, w, cubes, format, mips,
                flags) +
            Bytes(data, element * size_t(cubes) * 6) + ")");
    }
    IntPair AllocateTexture2DStorage(TextureID t, int w, int h, int format, int mips) override
    {
        Add(Fmt("AllocateTexture2DStorage(%d, %d %d, %d, %d)", t, w, h, format, mips));
        return IntPair{w * 2, h + mips};
    }
    bool ReadbackImage(ImageReference&, int left, int bottom, int w, int h, int dx, int dy) override
    {
        Add(Fmt("ReadbackImage(%d %d %d %d, %d %d)", left, bottom, w, h, dx, dy));
        return left % 2 == 0;
    }
    void SetComputeBufferData(ComputeBufferID b, const void* data, size_t size, size_t offset) override
    {
        Add(Fmt("SetComputeBufferData(%d, ", int(b)) + Bytes(data, size) + Fmt(", %zu)", offset));
    }
    void GetComputeBufferData(ComputeBufferID b, void* dest, size_t size, size_t offset) override
    {
        Add(Fmt("GetComputeBufferData(%d, %zu, %zu)", int(b), size, offset));
        for (size_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(dest)[i] = uint8_t(i * 3 + offset);
    }
    void UpdateTextureFromPlugin(GfxPluginDataCallback, TextureUpdateParams* params) override
    {
        Add(Fmt("UpdateTextureFromPlugin(%u, %u)", params->textureID, params->userData));
    }
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             int topology, ComputeBufferID args, uint32_t offset,
                             VertexDeclaration* declaration) override
    {
        std::string line = "DrawBuffersIndirect(" + Argument(indexBuffer) + ", [";
        for (int i = 0; i < streamCount; ++i)
            line += (i != 0 ? " " : "") + Argument(streams[i].buffer) + Fmt("/%u", streams[i].stride);
        Add(line + Fmt("], %d, %d, %u, ", topology, int(args), offset) + Argument(declaration) + ")");
    }
    void SetShaderStageBindings(int stage, int count, const uint32_t (*bindings)[2]) override
    {
        Add(Fmt("SetShaderStageBindings(%d, %d, ", stage, count) +
            Bytes(bindings, sizeof(uint32_t) * 2 * size_t(count)) + ")");
    }
    void SetConstantBufferBindings(const CBBinding* current, const CBBinding* previous, int count,
                                   int flags) override
    {
        Add(Fmt("SetConstantBufferBindings(%d, %d, ", count, flags) +
            Bytes(current, sizeof(CBBinding) * size_t(count)) + ", " +
            (previous != nullptr ? Bytes(previous, sizeof(CBBinding) * size_t(count)) : "null") + ")");
    }

    // This device's own form: programs[i] is the program of stage i + 1 (GfxProgramStage).
    void SetShadersThreadable(const GpuProgram* const* programs, const void* values, int stageCount) override
    {
        for (int stage = 0; stage < kGfxProgramStageSlots; ++stage)
            m_StageActive[stage] = stage >= 1 && stage <= stageCount && programs[stage - 1] != nullptr;
        // The binds by content: each slot's layout and its values' bytes.
        const GfxShaderStageBind* binds = static_cast<const GfxShaderStageBind*>(values);
        std::string line = "SetShadersThreadable([";
        for (int i = 0; i < stageCount; ++i)
            line += (i != 0 ? " " : "") + Argument(static_cast<const void*>(programs[i]));
        line += "], [";
        for (int i = 0; binds != nullptr && i < stageCount; ++i)
        {
            const GpuValuesBuffer* v = binds[i].values;
            line += (i != 0 ? " " : "") + Argument(static_cast<const void*>(binds[i].parameters)) + "/" +
                    (v != nullptr ? Bytes(v->data(), v->size()) : "none");
        }
        Add(line + Fmt("], %d)", stageCount));
    }

    // Not logged: the client reads the stages in the exchange that binds programs.
    bool IsShaderActive(int stage) override
    {
        ++shaderActiveQueries;
        return stage >= 0 && stage < kGfxProgramStageSlots && m_StageActive[stage].load();
    }
    std::atomic<int> shaderActiveQueries{0};

    // Render passes the device was given whole (counted, not logged: the base emulation then logs
    // the targets and clears a client emulating the pass itself would send).
    std::atomic<int> renderPassesBegun{0};
    void BeginRenderPass(const RenderPassSetup& setup) override
    {
        ++renderPassesBegun;
        GfxDeviceNull::BeginRenderPass(setup);
    }

    // While false the device reports an invalid state (a lost context).
    std::atomic<bool> valid{true};
    bool IsValidState() override
    {
        return valid.load();
    }
    // While false the device says rendering may not go on.
    std::atomic<bool> canRender{true};
    bool CanRender() override { return canRender.load(); }

    // The dynamic buffer: chunks in plain memory, each step logged with the bytes it carries.
    class RecordingVBO : public DynamicVBO
    {
    public:
        explicit RecordingVBO(RecordingGfxDevice& device) : m_Device(device) {}
        void NewFrame(uint32_t) override {}
        bool AcquireChunk(uint32_t vs, uint32_t vc, uint32_t is, uint32_t ic, int mode,
                          DynamicVBOChunkHandle* handle) override
        {
            m_Device.Add(Fmt("AcquireChunk(%u, %u, %u, %u, %d)", vs, vc, is, ic, mode));
            m_VertexStride = vs;
            m_IndexStride = is;
            m_Vertices.assign(size_t(vs) * vc, 0);
            m_Indices.assign(size_t(is) * ic, 0);
            handle->vertexData = vc != 0 ? m_Vertices.data() : nullptr;
            handle->indexData = ic != 0 ? m_Indices.data() : nullptr;
            return true;
        }
        void SubmitChunk(const DynamicVBOChunkHandle&, uint32_t vc, uint32_t ic) override
        {
            m_Device.Add(Fmt("SubmitChunk(%u, %u, ", vc, ic) +
                         Bytes(m_Vertices.data(), size_t(vc) * m_VertexStride) + ", " +
                         Bytes(m_Indices.data(), size_t(ic) * m_IndexStride) + ")");
        }
        void RenderChunk(const DynamicVBOChunkHandle&, uint32_t argument, const DynamicVBODrawRange* ranges,
                         uint32_t count) override
        {
            m_Device.Add(Fmt("RenderChunk(%u, %u, ", argument, count) +
                         Bytes(ranges, ranges != nullptr ? sizeof(DynamicVBODrawRange) * count : 0) + ")");
        }
        void DrawRanges(const DynamicVBOChunkHandle&, VertexDeclaration* declaration,
                        const DynamicVBODrawRange* ranges, uint32_t count) override
        {
            m_Device.Add("DrawRanges(" + m_Device.Argument(declaration) + Fmt(", %u, ", count) +
                         Bytes(ranges, ranges != nullptr ? sizeof(DynamicVBODrawRange) * count : 0) + ")");
        }

    private:
        RecordingGfxDevice& m_Device;
        std::vector<uint8_t> m_Vertices;
        std::vector<uint8_t> m_Indices;
        uint32_t m_VertexStride = 0;
        uint32_t m_IndexStride = 0;
    };
    DynamicVBO* CreateDynamicVBO() override
    {
        return NEW_WITH_LABEL(RecordingVBO, m_MemLabel)(*this);
    }

private:
    std::atomic<bool> m_StageActive[kGfxProgramStageSlots] = {};
    template <class... Args>
    static std::string Fmt(const char* format, Args... args)
    {
        char text[256];
        std::snprintf(text, sizeof(text), format, args...);
        return text;
    }
    static std::string BytesLocked(const void* data, size_t size)
    {
        return Fmt("[%zu bytes %016llx]", size,
                   static_cast<unsigned long long>(size != 0 ? Hash64Bytes(data, size) : 0));
    }

    // One argument as the log shows it: numbers by value, objects by the order they were first seen.
    std::string Argument(int value)
    {
        return Fmt("%d", value);
    }
    std::string Argument(uint32_t value)
    {
        return Fmt("%uu", value);
    }
    std::string Argument(float value)
    {
        return Fmt("%g", double(value));
    }
    std::string Argument(const GfxBatchDesc& batch)
    {
        return "{" + Argument(batch.draws) + " " + Argument(batch.drawCount) + " " +
               Argument(batch.instanceData) + " " + Argument(batch.instanceDataSize) + "}";
    }
    std::string Argument(const void* object)
    {
        if (object == nullptr)
            return "null";
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Names.find(object);
        if (found != m_Names.end())
            return found->second;
        std::string name = Fmt("object%zu", m_ObjectCount++);
        m_Names[object] = name;
        return name;
    }
    // A surface with its base fields (the resolve link by name).
    std::string SurfaceFields(const RenderSurfaceBase* s)
    {
        if (s == nullptr)
            return "null";
        return Name(s) +
               Fmt(" {%u %dx%dx%d s%d f%u d%d l%d st%d c%d b%d} ", s->textureID, s->width, s->height,
                   s->depth, s->samples, s->flags, s->dimension, s->loadAction, s->storeAction, s->isColor,
                   s->isBackBuffer) +
               Argument(s->resolveSurface);
    }
    template <class... Args>
    std::string Arguments(const Args&... args)
    {
        std::string text;
        ((text += (text.empty() ? "" : ", ") + Argument(args)), ...);
        return text;
    }

public:
    // How the log shows a block of bytes: its size and a hash of its contents.
    static std::string Bytes(const void* data, size_t size)
    {
        return BytesLocked(data, size);
    }

private:
    void Add(std::string line)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Log.push_back(std::move(line));
    }
    std::string Name(const void* object)
    {
        if (object == nullptr)
            return "null";
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Names.find(object);
        return found != m_Names.end() ? found->second : "unknown";
    }
    // Like a real device, one state object per distinct description.
    template <class State, class Desc>
    State* MakeState(const char* kind, const Desc& given)
    {
        const Desc desc = GfxStateKeyDesc(given);
        const std::string key = std::string(kind) + Bytes(&desc, sizeof(desc));
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto found = m_StateByDesc.find(key);
            if (found != m_StateByDesc.end())
                return static_cast<State*>(found->second);
        }
        State* state = reinterpret_cast<State*>(new char[1]);
        std::string name = Fmt("%s%zu", kind, m_States.size());
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_States.emplace_back(reinterpret_cast<char*>(state));
            m_Names[state] = name;
            m_StateByDesc[key] = state;
        }
        Add("Create" + std::string(kind) + "State(" + Bytes(&desc, sizeof(desc)) + ") -> " + name);
        return state;
    }

public:
    ~RecordingGfxDevice() override
    {
        for (char* state : m_States)
            delete[] state;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Log;
    std::map<const void*, std::string> m_Names;
    std::map<const void*, std::vector<uint8_t>> m_BufferMemory;
    std::vector<char*> m_States;
    std::map<std::string, void*> m_StateByDesc;
    std::map<const void*, GfxBlendState> m_BlendDescs;
    const DeviceBlendState* m_LastBlend = nullptr;
    const void* m_Stencil = nullptr;
    int m_StencilRef = 0;
    std::map<const void*, size_t> m_WriteOffset;
    std::condition_variable m_Gate;
    int m_ReadbackCount = 0;
    size_t m_ObjectCount = 0;
    size_t m_SurfaceCount = 0;
    int m_ComputeHandles = 0;
    int m_RequestsStarted = 0;
    int m_RequestsRun = 0;
    int m_HeldRequest = 0;
    std::vector<std::unique_ptr<VertexDeclaration>> m_Declarations;
    std::map<std::string, VertexDeclaration*> m_DeclarationByLayout;
    std::atomic<int> m_Acquires{0};
    std::atomic<int> m_Releases{0};
    std::atomic<int> m_SyncFences{0};
};
