#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/GfxShaderPropertyLanes.h"
#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
std::atomic<uint64_t> g_MainThreadStallTicks{0};
uint64_t g_StallStart = 0;

uint64_t NowTicks()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

template <class Desc>
std::array<uint8_t, sizeof(Desc)> KeyOf(const Desc& desc)
{
    std::array<uint8_t, sizeof(Desc)> key;
    std::memcpy(key.data(), &desc, sizeof(Desc));
    return key;
}

void CopyMatrix(float (&out)[16], const Matrix4x4f& matrix)
{
    std::memcpy(out, matrix.m_Data, sizeof(out));
}
} // namespace

uint64_t GfxDeviceClient::GetMainThreadStallTicks()
{
    return g_MainThreadStallTicks.load(std::memory_order_relaxed);
}

void GfxDeviceClient::ResetMainThreadStallTicks()
{
    g_MainThreadStallTicks.store(0, std::memory_order_relaxed);
}

// Before the main thread sleeps for ring space it publishes what it has written: commands without a
// publication point may fill the whole ring, and the render thread can only free what it can read.
void GfxDeviceClient::OnWriterWait(void* stream, bool aboutToBlock)
{
    if (aboutToBlock)
    {
        static_cast<ThreadedStreamBuffer*>(stream)->WriteSubmitData();
        g_StallStart = NowTicks();
    }
    else if (g_StallStart != 0)
        g_MainThreadStallTicks.fetch_add(NowTicks() - g_StallStart, std::memory_order_relaxed);
}

GfxDeviceClient::GfxDeviceClient(MemLabelId label, bool threaded, size_t ringSize)
    : GfxDevice(label), m_Threaded(threaded), m_Serialize(threaded)
{
    if (m_Threaded)
    {
        m_CommandQueue = NEW_WITH_LABEL(ThreadedStreamBuffer, kMemGfxThread)(
            kMemGfxThread, ThreadedStreamBuffer::kModeThreaded, ringSize);
        m_CommandQueue->SetWriterWaitHook(&GfxDeviceClient::OnWriterWait, m_CommandQueue);
        // The ring lives as long as the client: its pages are touched once here, before either side
        // uses it, so no frame pays for first-touch page faults.
        if (const uint8_t* ring = m_CommandQueue->GetReadBuffer())
            std::memset(const_cast<uint8_t*>(ring), 0, m_CommandQueue->GetCapacity());
        m_RingWriter = NEW_WITH_LABEL(GfxCommandWriter, kMemGfxThread)(*m_CommandQueue);
        m_Writer = m_RingWriter;
    }
    m_RecordQueue = NEW_WITH_LABEL(ThreadedStreamBuffer,
                                   kMemGfxThread)(kMemGfxThread, ThreadedStreamBuffer::kModeGrowable, 0);
    m_RecordWriter = NEW_WITH_LABEL(GfxCommandWriter, kMemGfxThread)(*m_RecordQueue);
    m_Worker = NEW_WITH_LABEL(GfxDeviceWorker, kMemGfxThread)(m_CommandQueue);
}

GfxDeviceClient::~GfxDeviceClient()
{
    if (m_Threaded && m_Worker->HasRenderThread())
    {
        if (m_OwnershipCount > 0)
        {
            m_OwnershipCount = 1;
            ReleaseThreadOwnership();
        }
        m_RingWriter->WriteRecord(GfxCommand::Quit, GfxRecord::Quit::kFlags, nullptr, 0);
        WaitForHandshake("Quit");
        m_Worker->JoinRenderThread();
    }
    if (m_OwnsRealDevice && m_RealDevice != nullptr)
    {
        if (RealGfxDevicePtr() == m_RealDevice)
            SetRealGfxDevice(nullptr);
        DeleteWithLabel(m_RealDevice, kMemGfxDevice);
        m_RealDevice = nullptr;
    }
    DeleteWithLabel(m_Worker, kMemGfxThread);
    DeleteWithLabel(m_RingWriter, kMemGfxThread);
    DeleteWithLabel(m_CommandQueue, kMemGfxThread);
    DeleteWithLabel(m_RecordWriter, kMemGfxThread);
    DeleteWithLabel(m_RecordQueue, kMemGfxThread);
    auto freeAll = [](auto& cache)
    {
        for (auto& entry : cache)
            DeleteWithLabel(entry.second, kMemGfxThread);
        cache.clear();
    };
    for (auto& entry : m_ConstantBufferCells)
        DeleteWithLabel(entry.second, kMemGfxThread);
    m_ConstantBufferCells.clear();
    freeAll(m_BlendStates);
    freeAll(m_DepthStates);
    freeAll(m_StencilStates);
    freeAll(m_RasterStates);
}

bool GfxDeviceClient::Connect(GfxDevice* realDevice)
{
    if (realDevice == nullptr)
    {
        ErrorString("GfxDeviceClient: there is no real device to connect to");
        return false;
    }
    m_RealDevice = realDevice;
    m_CapsRenderer = realDevice->GetRenderer();
    m_CapsApiLevel = realDevice->GetApiLevel();
    m_CapsDeviceLimit = realDevice->QueryDeviceLimit();
    m_DeviceHashSeed = realDevice->GetDeviceHashSeed();
    m_DefaultStreams[0] = realDevice->GetDefaultVertexBuffer(0, 1);
    m_DefaultStreams[1] = realDevice->GetDefaultVertexBuffer(1, 1);
    m_Worker->SetDevice(realDevice);
    m_SRGBWrite = realDevice->GetSRGBWrite();
    m_Wireframe = realDevice->GetWireframe();
    m_Viewport = realDevice->GetViewport();
    // The back-buffer wrappers take the real back buffers' fields once, here, before another thread
    // owns the device.
    TakeRealBackBuffers();
    if (const RenderSurfaceBase* color = m_BackBufferColorWrapper.real)
        static_cast<RenderSurfaceBase&>(m_BackBufferColorWrapper) = *color;
    if (const RenderSurfaceBase* depth = m_BackBufferDepthWrapper.real)
        static_cast<RenderSurfaceBase&>(m_BackBufferDepthWrapper) = *depth;
    m_BackBufferColorWrapper.isColor = 1;
    m_BackBufferColorWrapper.isBackBuffer = 1;
    m_BackBufferDepthWrapper.isColor = 0;
    m_BackBufferDepthWrapper.isBackBuffer = 1;
    m_BackBufferColorWrapper.resolveSurface = nullptr;
    m_BackBufferDepthWrapper.resolveSurface = nullptr;
    m_BoundColor[0] = &m_BackBufferColorWrapper;
    m_BoundDepth = &m_BackBufferDepthWrapper;
    m_BoundColorCount = 1;
    if (!m_Threaded)
        return true;
    if (!StartWorkerThread())
    {
        // Nothing would ever read the ring: the client goes on without a thread.
        ErrorString("GfxDeviceClient: the render thread could not start; the device is used without it");
        m_Threaded = false;
        m_Serialize = false;
        return false;
    }
    // The render thread owns the device from here on.
    AcquireThreadOwnership();
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice))
        threadable->OnDeviceThreadAttached(false);
    ReleaseThreadOwnership();
    return true;
}

bool GfxDeviceClient::StartWorkerThread()
{
    return StartRenderThread(*m_Worker);
}

bool GfxDeviceClient::RenderThreadAnswers(const char* operation) const
{
    if (m_Worker->HasRenderThread())
        return true;
    ErrorStringMsg("GfxDeviceClient: %s %s", operation, kGfxNoRenderThreadText);
    return false;
}

bool GfxDeviceClient::WaitForRenderThread(Semaphore& signal, const char* operation)
{
    if (!RenderThreadAnswers(operation))
        return false;
    m_RingWriter->Publish();
    signal.WaitForSignal();
    return true;
}

// ---- Frames, fences, ownership ----

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipCount > 0)
    {
        ++m_OwnershipCount;
        return;
    }
    if (!RenderThreadAnswers("AcquireThreadOwnership"))
        return;
    m_RingWriter->WriteRecord(GfxCommand::OwnershipToMainThread, GfxRecord::OwnershipToMainThread::kFlags,
                              nullptr, 0);
    WaitForHandshake("AcquireThreadOwnership");
    ++m_OwnershipCount;
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership(pthread_self());
    m_Serialize = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipCount <= 0)
    {
        ErrorString("GfxDeviceClient: ReleaseThreadOwnership without AcquireThreadOwnership");
        return;
    }
    if (--m_OwnershipCount > 0)
        return;
    m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    m_RingWriter->WriteRecord(GfxCommand::OwnershipToRenderThread, GfxRecord::OwnershipToRenderThread::kFlags,
                              nullptr, 0);
    WaitForHandshake("ReleaseThreadOwnership");
}

void GfxDeviceClient::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateDirty = true;
    if (m_Serialize)
    {
        if (m_PresentPending)
        {
            WaitForRenderThread(m_Worker->PresentDone(), "BeginFrame");
            m_PresentPending = false;
        }
        Write(GfxRecord::BeginFrame{});
    }
    else
    {
        m_DeviceHashSeed = m_RealDevice->GetDeviceHashSeed();
        m_RealDevice->BeginFrame();
    }
}

void GfxDeviceClient::EndFrame()
{
    if (!m_State.insideFrame)
        return;
    m_State.insideFrame = false;
    m_State.stateDirty = true;
    if (m_Serialize)
        Write(GfxRecord::EndFrame{});
    else
        m_RealDevice->EndFrame();
}

void GfxDeviceClient::PresentFrameEx(int value)
{
    m_BackBufferColorWrapper.contentState = 0;
    m_BackBufferDepthWrapper.contentState = 0;
    if (!m_Serialize)
    {
        if (value == -1)
            m_RealDevice->PresentFrame();
        else
            m_RealDevice->PresentFrameEx(value);
        return;
    }
    GfxRecord::PresentFrame r{};
    r.signal.value = m_PresentPending ? 0 : 1;
    m_PresentPending = true;
    r.param = value;
    r.presentCount = ++m_PresentCount;
    Write(r);
}

bool GfxDeviceClient::IsPresentEnabled()
{
    return m_Threaded ? true : m_RealDevice->IsPresentEnabled();
}

void GfxDeviceClient::Flush()
{
    if (Records<GfxRecord::Flush>())
        Write(GfxRecord::Flush{});
    else
        m_RealDevice->Flush();
}

void GfxDeviceClient::FinishRendering()
{
    if (Records<GfxRecord::FinishRendering>())
    {
        if (!RenderThreadAnswers("FinishRendering"))
            return;
        Write(GfxRecord::FinishRendering{});
        WaitForHandshake("FinishRendering");
    }
    else
        CallReal([](GfxDevice& d) { d.FinishRendering(); });
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    // Always on the ring, also while recording: a fence counts the render thread's progress.
    m_RingWriter->Write(GfxRecord::InsertCPUFence{});
    m_CpuFence = NextGfxCpuFence(m_CpuFence);
    return uint32_t(m_CpuFence);
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? uint32_t(NextGfxCpuFence(m_CpuFence)) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    const int32_t value = int32_t(fence);
    if (int32_t(uint32_t(value) - uint32_t(m_CpuFence)) > 0)
    {
        ErrorString(kGfxCpuFenceTooNewText);
        return;
    }
    // Everything up to the fence must reach the render thread.
    while (int32_t(uint32_t(value) - uint32_t(m_Worker->GetCompletedCpuFence())) > 0)
        if (!WaitForRenderThread(m_Worker->FenceDone(), "WaitOnCPUFence"))
            return;
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    const bool wasInFrame = m_State.insideFrame;
    if (wasInFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool result = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (wasInFrame && result)
    {
        BeginFrame();
        return true;
    }
    return result;
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    return CallReal([](GfxDevice& d) { return d.GetNativeGfxDevice(); });
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    return CallReal([&](GfxDevice& d) { return d.GetNativeTexturePointer(texture); });
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    return CallReal([&](GfxDevice& d) { return d.GetNativeBufferPointer(buffer); });
}

GfxDeviceRenderer GfxDeviceClient::GetRenderer() const
{
    return m_CapsRenderer;
}

VertexStreamSource GfxDeviceClient::GetDefaultVertexBuffer(int kind, uint32_t)
{
    return kind == 0 || kind == 1 ? m_DefaultStreams[kind] : VertexStreamSource();
}

// ---- Global state ----

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    const bool recorded = Records<GfxRecord::InvalidateState>();
    NoteStencilState(nullptr, recorded);
    if (recorded)
        Write(GfxRecord::InvalidateState{});
    else
        m_RealDevice->InvalidateState();
}

void GfxDeviceClient::SetDeviceStateWord(int32_t value)
{
    GfxDevice::SetDeviceStateWord(value);
    if (Records<GfxRecord::SetDeviceStateWord>())
        Write(GfxRecord::SetDeviceStateWord{value});
    else
        m_RealDevice->SetDeviceStateWord(value);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (m_StatsOn)
    {
        if ((clearFlags & 1u) != 0)
            for (int i = 0; i < m_BoundColorCount && i < kMaxSupportedRenderTargets; ++i)
                MarkContent(m_BoundColor[i], 1);
        if ((clearFlags & 6u) != 0)
            MarkContent(m_BoundDepth, 1);
    }
    if (!Records<GfxRecord::Clear>())
    {
        m_RealDevice->Clear(clearFlags, color, depth, stencil);
        return;
    }
    GfxRecord::Clear r{};
    r.clearFlags = clearFlags;
    r.color[0] = color.r;
    r.color[1] = color.g;
    r.color[2] = color.b;
    r.color[3] = color.a;
    r.depth = depth;
    r.stencil = stencil;
    Write(r);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    if (invert == GetInvertProjectionMatrix())
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    if (Records<GfxRecord::SetInvertProjectionMatrix>())
        Write(GfxRecord::SetInvertProjectionMatrix{invert ? 1 : 0});
    else
        m_RealDevice->SetInvertProjectionMatrix(invert);
}

void GfxDeviceClient::BlendBarrier()
{
    if (Records<GfxRecord::BlendBarrier>())
        Write(GfxRecord::BlendBarrier{});
    else
        m_RealDevice->BlendBarrier();
}

int GfxDeviceClient::GetAsyncCommandParallelism(int itemCount)
{
    return m_RealDevice->GetAsyncCommandParallelism(itemCount);
}

// ---- State objects ----

template <class Object, class Desc, class Create>
Object* GfxDeviceClient::FindOrCreateState(StateCache<Object>& cache, const Desc& given, GfxCommand command,
                                           Create create)
{
    const Desc desc = GfxStateKeyDesc(given);
    const StateKey<Desc> key = KeyOf(desc);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    Object* object = NEW_WITH_LABEL(Object, kMemGfxThread)();
    object->desc = desc;
    cache.emplace(key, object);
    if (m_Serialize)
    {
        void* pointer = object;
        m_Writer->WriteRecord(command, kGfxCmdPublish, &pointer, sizeof(pointer));
    }
    else
        object->real = create(*m_RealDevice, object->desc);
    return object;
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return reinterpret_cast<DeviceBlendState*>(
        FindOrCreateState(m_BlendStates, state, GfxCommand::CreateBlendState,
                          [](GfxDevice& d, const GfxBlendState& s) { return d.CreateBlendState(s); }));
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return reinterpret_cast<DeviceDepthState*>(
        FindOrCreateState(m_DepthStates, state, GfxCommand::CreateDepthState,
                          [](GfxDevice& d, const GfxDepthState& s) { return d.CreateDepthState(s); }));
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return reinterpret_cast<DeviceStencilState*>(
        FindOrCreateState(m_StencilStates, state, GfxCommand::CreateStencilState,
                          [](GfxDevice& d, const GfxStencilState& s) { return d.CreateStencilState(s); }));
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return reinterpret_cast<DeviceRasterState*>(
        FindOrCreateState(m_RasterStates, state, GfxCommand::CreateRasterState,
                          [](GfxDevice& d, const GfxRasterState& s) { return d.CreateRasterState(s); }));
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    const ClientBlendState* object = reinterpret_cast<const ClientBlendState*>(state);
    if (Records<GfxRecord::SetBlendState>())
        Write(GfxRecord::SetBlendState{const_cast<ClientBlendState*>(object)});
    else
        m_RealDevice->SetBlendState(object != nullptr ? object->real : nullptr);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientRasterState* object = reinterpret_cast<const ClientRasterState*>(state);
    if (Records<GfxRecord::SetRasterState>())
        Write(GfxRecord::SetRasterState{const_cast<ClientRasterState*>(object)});
    else
        m_RealDevice->SetRasterState(object != nullptr ? object->real : nullptr);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDepthState* object = reinterpret_cast<const ClientDepthState*>(state);
    if (Records<GfxRecord::SetDepthState>())
        Write(GfxRecord::SetDepthState{const_cast<ClientDepthState*>(object)});
    else
        m_RealDevice->SetDepthState(object != nullptr ? object->real : nullptr);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const ClientStencilState* object = reinterpret_cast<const ClientStencilState*>(state);
    const bool recorded = Records<GfxRecord::SetStencilState>();
    if (object != nullptr) // the devices ignore a null state
        NoteStencilState(object, recorded);
    if (recorded)
        Write(GfxRecord::SetStencilState{const_cast<ClientStencilState*>(object), stencilRef});
    else
        m_RealDevice->SetStencilState(object != nullptr ? object->real : nullptr, stencilRef);
}

void GfxDeviceClient::NoteStencilState(const ClientStencilState* state, bool recorded)
{
    m_CurrentStencil = state;
    if (m_RecordDepth == 0)
        return;
    if (recorded)
    {
        m_RecordHasStencil = true;
        m_RecordStencil = state;
    }
    else
        m_StencilBeforeRecording = state; // it ran at once: the main stream's state now
}

void* GfxStencilReferenceOnlyMarker()
{
    static GfxClientStateObject<GfxStencilState, DeviceStencilState> marker;
    return &marker;
}

void GfxDeviceClient::SetStencilRef(int stencilRef)
{
    if (!Records<GfxRecord::SetStencilState>())
    {
        m_RealDevice->SetStencilRef(stencilRef);
        return;
    }
    if (m_RecordDepth > 0)
    {
        // A list may be replayed under any stencil state: it keeps the reference only.
        Write(GfxRecord::SetStencilState{GfxStencilReferenceOnlyMarker(), stencilRef});
        return;
    }
    if (m_CurrentStencil == nullptr)
        m_CurrentStencil = reinterpret_cast<const ClientStencilState*>(CreateStencilState(GfxStencilState()));
    Write(GfxRecord::SetStencilState{const_cast<ClientStencilState*>(m_CurrentStencil), stencilRef});
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (Records<GfxRecord::SetSRGBWrite>())
        Write(GfxRecord::SetSRGBWrite{enable ? 1 : 0});
    else
        m_RealDevice->SetSRGBWrite(enable);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_State.userBackface = enable;
    if (Records<GfxRecord::SetUserBackfaceMode>())
        Write(GfxRecord::SetUserBackfaceMode{enable ? 1 : 0});
    else
        m_RealDevice->SetUserBackfaceMode(enable);
}

void GfxDeviceClient::SetForceCullMode(int mode)
{
    m_State.forcedCullMode = mode;
    if (Records<GfxRecord::SetForceCullMode>())
        Write(GfxRecord::SetForceCullMode{mode});
    else
        m_RealDevice->SetForceCullMode(mode);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (Records<GfxRecord::SetWireframe>())
        Write(GfxRecord::SetWireframe{wire ? 1 : 0});
    else
        m_RealDevice->SetWireframe(wire);
}

// ---- Matrices and stereo ----

void GfxDeviceClient::WriteMatrix(GfxCommand command, const Matrix4x4f& matrix)
{
    float values[16];
    CopyMatrix(values, matrix);
    m_Writer->WriteRecord(command, kGfxCmdNone, values, sizeof(values));
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    if (Records<GfxRecord::SetWorldMatrix>())
        WriteMatrix(GfxCommand::SetWorldMatrix, matrix);
    else
        m_RealDevice->SetWorldMatrix(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    if (Records<GfxRecord::SetViewMatrix>())
        WriteMatrix(GfxCommand::SetViewMatrix, matrix);
    else
        m_RealDevice->SetViewMatrix(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (Records<GfxRecord::SetProjectionMatrix>())
        WriteMatrix(GfxCommand::SetProjectionMatrix, matrix);
    else
        m_RealDevice->SetProjectionMatrix(matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    if (Records<GfxRecord::UpdateViewProjectionMatrix>())
        Write(GfxRecord::UpdateViewProjectionMatrix{});
    else
        m_RealDevice->UpdateViewProjectionMatrix();
}

void GfxDeviceClient::UpdateStereoViewProjection(int eye)
{
    GfxDevice::UpdateStereoViewProjection(eye);
    if (Records<GfxRecord::UpdateStereoViewProjection>())
        Write(GfxRecord::UpdateStereoViewProjection{eye});
    else
        m_RealDevice->UpdateStereoViewProjection(eye);
}

void GfxDeviceClient::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    GfxDevice::SetStereoMatrix(eye, kind, matrix);
    if (!Records<GfxRecord::SetStereoMatrix>())
    {
        m_RealDevice->SetStereoMatrix(eye, kind, matrix);
        return;
    }
    GfxRecord::SetStereoMatrix r{};
    r.eye = eye;
    r.kind = kind;
    CopyMatrix(r.matrix, matrix);
    Write(r);
}

void GfxDeviceClient::SetStereoWorldSpaceCameraPos(int eye, const Vector4f& position)
{
    GfxDevice::SetStereoWorldSpaceCameraPos(eye, position);
    if (!Records<GfxRecord::SetStereoWorldSpaceCameraPos>())
    {
        m_RealDevice->SetStereoWorldSpaceCameraPos(eye, position);
        return;
    }
    GfxRecord::SetStereoWorldSpaceCameraPos r{};
    r.eye = eye;
    std::memcpy(r.position, &position, sizeof(r.position));
    Write(r);
}

void GfxDeviceClient::SetStereoScaleOffsets(const Vector4f offsets[2])
{
    GfxDevice::SetStereoScaleOffsets(offsets);
    if (!Records<GfxRecord::SetStereoScaleOffsets>())
    {
        m_RealDevice->SetStereoScaleOffsets(offsets);
        return;
    }
    GfxRecord::SetStereoScaleOffsets r{};
    std::memcpy(r.left, &offsets[0], sizeof(r.left));
    std::memcpy(r.right, &offsets[1], sizeof(r.right));
    Write(r);
}

void GfxDeviceClient::SetStereoActiveEye(int eye)
{
    if (eye == GfxDevice::GetStereoActiveEye())
        return;
    GfxDevice::SetStereoActiveEye(eye);
    if (Records<GfxRecord::SetStereoActiveEye>())
        Write(GfxRecord::SetStereoActiveEye{eye});
    else
        m_RealDevice->SetStereoActiveEye(eye);
}

void GfxDeviceClient::SaveStereoMatrices()
{
    GfxDevice::SaveStereoMatrices();
    if (Records<GfxRecord::SaveStereoMatrices>())
        Write(GfxRecord::SaveStereoMatrices{});
    else
        m_RealDevice->SaveStereoMatrices();
}

void GfxDeviceClient::RestoreStereoMatrices()
{
    GfxDevice::RestoreStereoMatrices();
    if (Records<GfxRecord::RestoreStereoMatrices>())
        Write(GfxRecord::RestoreStereoMatrices{});
    else
        m_RealDevice->RestoreStereoMatrices();
}

void GfxDeviceClient::SetOddNegativeScale(bool odd)
{
    if (!Records<GfxRecord::SetOddNegativeScale>())
    {
        m_RealDevice->SetOddNegativeScale(odd);
        return;
    }
    GfxRecord::SetOddNegativeScale r{};
    r.flip.value = odd ? 1 : 0;
    Write(r);
}

// ---- Viewport, scissor, textures, programs ----

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (!Records<GfxRecord::SetViewport>())
    {
        m_RealDevice->SetViewport(rect);
        return;
    }
    GfxRecord::SetViewport r{};
    std::memcpy(r.rect, &rect, sizeof(r.rect));
    Write(r);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorState = 1;
    if (!Records<GfxRecord::SetScissorRect>())
    {
        m_RealDevice->SetScissorRect(rect);
        return;
    }
    GfxRecord::SetScissorRect r{};
    std::memcpy(r.rect, &rect, sizeof(r.rect));
    Write(r);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (Records<GfxRecord::DisableScissor>())
        Write(GfxRecord::DisableScissor{});
    else
        m_RealDevice->DisableScissor();
}

void GfxDeviceClient::SetTextures(int stage, int count, const GfxTextureParam* textures)
{
    if (!Records<GfxRecord::SetTextures>())
    {
        m_RealDevice->SetTextures(stage, count, textures);
        return;
    }
    if (count < 0 || (count > 0 && textures == nullptr))
    {
        ErrorStringMsg("SetTextures: %d textures without a list", count);
        return;
    }
    Write(GfxRecord::SetTextures{stage, count});
    m_Writer->WriteArray(textures, sizeof(GfxTextureParam) * size_t(count));
}

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params)
{
    if (!Records<GfxRecord::SetTextureParams>())
    {
        m_RealDevice->SetTextureParams(texture, params);
        return;
    }
    GfxRecord::SetTextureParams r{};
    r.textureId = uint32_t(texture);
    r.params = params;
    Write(r);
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
    Write(GfxRecord::ApplyShaderPropertiesShared{const_cast<ShaderPropertySheet*>(&properties)});
}

void GfxDeviceClient::RecordShaderProperties(const ShaderPropertySheet& properties)
{
    m_PropertyLanes.resize_uninitialized(0);
    if (!GfxWriteShaderPropertyLanes(properties, m_PropertyLanes))
        return;
    const size_t bytes = m_PropertyLanes.size() * sizeof(uint32_t);
    Write(GfxRecord::ApplyShaderPropertiesCopied{int32_t(bytes)});
    if (!m_Writer->WriteArray(m_PropertyLanes.data(), bytes) || m_RecordDepth == 0)
        return;
    // Every value the recording carries is a placeholder a call refills. The lanes were written
    // as one request at the end of the recording's stream.
    const size_t base = m_RecordQueue->GetUsedSize() - bytes;
    RecordPropertyPatches(int32_t(base));
}

void GfxDeviceClient::RecordPropertyPatches(int32_t base)
{
    const uint32_t* lanes = m_PropertyLanes.data();
    const size_t count = m_PropertyLanes.size();
    // A texture or buffer: one element, always looked up by name at the call.
    auto addSingle = [](auto& patches, int32_t& total, auto patch, int32_t offset)
    {
        patch.bufferOffset = offset;
        patch.sourcePosition = -1;
        patches.push_back(patch);
        ++total;
    };
    size_t at = 1;
    for (uint32_t i = 0; i < lanes[0] && count - at >= 3; ++i)
    {
        const int32_t nameId = int32_t(lanes[at]);
        const ShaderPropertyKind kind = ShaderPropertyKind(lanes[at + 1]);
        const uint32_t elements = lanes[at + 2];
        at += 3;
        const int32_t offset = base + int32_t(at * sizeof(uint32_t));
        const int perElement = kShaderPropertyLanes[int(kind)];
        switch (kind)
        {
            case ShaderPropertyKind::Float:
            case ShaderPropertyKind::Vector:
            case ShaderPropertyKind::Matrix:
                if (elements != 0)
                {
                    const int group = int(kind) - int(ShaderPropertyKind::Float);
                    ValuePatch patch;
                    patch.bufferOffset = offset;
                    patch.nameId = nameId;
                    patch.sourcePosition = -1;
                    patch.availableCount = uint16_t(std::min<uint32_t>(elements, 0xFFFF));
                    patch.arraySize = patch.availableCount;
                    m_RecordPatches.values[group].push_back(patch);
                    m_RecordPatches.valueTotals[group] += int32_t(patch.arraySize);
                }
                at += size_t(elements) * size_t(perElement);
                break;
            case ShaderPropertyKind::Texture:
            {
                TexturePatch patch;
                patch.key = nameId;
                addSingle(m_RecordPatches.textures, m_RecordPatches.textureCount, patch, offset);
                at += 2;
                break;
            }
            case ShaderPropertyKind::Buffer:
            {
                BufferPatch patch;
                patch.nameId = nameId;
                addSingle(m_RecordPatches.buffers, m_RecordPatches.bufferCount, patch, offset);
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
    return (size + 3) & ~size_t(3);
}
} // namespace

void GfxDeviceClient::SetShadersMainThread(const GpuProgram* const* programs, const void* values,
                                           int stageCount)
{
    if (RecordShaders(programs, static_cast<const GfxShaderStageBind*>(values), stageCount))
        return;
    // At once on the real device while the caller's values are alive. A threadable device binds
    // through its threadable entry (its main-thread one refuses). Which stages are active is read
    // in the same exchange, so later queries need none.
    uint8_t* active = m_StageActive[m_RecordDepth > 0 ? 1 : 0];
    CallReal(
        [&](GfxDevice& d)
        {
            if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&d))
                threadable->SetShadersThreadable(programs, values, stageCount);
            else
                d.SetShadersMainThread(programs, values, stageCount);
            for (int stage = 0; stage < kGfxProgramStageSlots; ++stage)
                active[stage] = d.IsShaderActive(stage) ? 1 : 0;
        });
    if (m_RecordDepth > 0)
        m_RecordShadersSet = true;
}

bool GfxDeviceClient::RecordShaders(const GpuProgram* const* programs, const GfxShaderStageBind* binds,
                                    int stageCount)
{
    if (!Records<GfxRecord::SetShadersMainThread>() || stageCount < 0 || stageCount > kGfxProgramStageSlots)
        return false;
    GfxRecord::SetShadersMainThread r{};
    r.stageCount = stageCount;
    size_t valueBytes = 0;
    for (int s = 0; s < kGfxProgramStageSlots; ++s)
    {
        const bool given = s < stageCount;
        r.programs[s] = given && programs != nullptr ? const_cast<GpuProgram*>(programs[s]) : nullptr;
        r.parameters[s] = given && binds != nullptr ? const_cast<GpuParameterLayout*>(binds[s].parameters) : nullptr;
        const GpuValuesBuffer* buffer = given && binds != nullptr ? binds[s].values : nullptr;
        if (buffer != nullptr && buffer->size() > size_t(INT32_MAX))
            return false;
        r.valueSizes[s] = buffer != nullptr ? int32_t(buffer->size()) : -1;
        valueBytes += buffer != nullptr ? PaddedValueBytes(buffer->size()) : 0;
    }
    // Values the ring cannot take in one piece go to the device at once instead.
    if (m_RecordDepth == 0 && m_CommandQueue != nullptr && valueBytes > m_CommandQueue->GetMaxNonChunkedSize())
        return false;
    // The values were packed by the caller: a replay could not refresh them.
    if (m_RecordDepth > 0)
        m_NotRecordable = true;
    m_Writer->WriteRecord(GfxCommand::SetShadersMainThread, kGfxCmdNone, &r,
                          GfxCommandWriter::RecordSize<GfxRecord::SetShadersMainThread>());
    if (valueBytes != 0)
    {
        uint8_t* out = static_cast<uint8_t*>(m_Writer->ReserveArray(valueBytes));
        for (int s = 0; out != nullptr && s < stageCount; ++s)
        {
            if (r.valueSizes[s] <= 0)
                continue;
            std::memcpy(out, binds[s].values->data(), size_t(r.valueSizes[s]));
            std::memset(out + r.valueSizes[s], 0, PaddedValueBytes(size_t(r.valueSizes[s])) - size_t(r.valueSizes[s]));
            out += PaddedValueBytes(size_t(r.valueSizes[s]));
        }
    }
    m_Writer->Publish();
    // The stages each bound program supplies: its own mask, else its slot's stage.
    uint8_t* active = m_StageActive[m_RecordDepth > 0 ? 1 : 0];
    std::memset(active, 0, kGfxProgramStageSlots);
    for (int s = 0; s < stageCount; ++s)
    {
        const GpuProgram* program = static_cast<const GpuProgram*>(r.programs[s]);
        if (program == nullptr)
            continue;
        const uint32_t mask = program->stageMask != 0 ? program->stageMask : 1u << (s + 1);
        for (int stage = 0; stage < kGfxProgramStageSlots; ++stage)
            if ((mask >> stage) & 1u)
                active[stage] = 1;
    }
    if (m_RecordDepth > 0)
        m_RecordShadersSet = true;
    return true;
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const ShaderSource& source,
                                              CreateGpuProgramOutput& output)
{
    if (!(m_Threaded && m_Serialize))
        return m_RealDevice->CreateGpuProgram(programType, source, output);
    if (!RenderThreadAnswers("CreateGpuProgram"))
        return nullptr;
    // Never part of a recording: the program is made once, now.
    if (m_RecordDepth > 0)
        m_NotRecordable = true;
    GfxCreationRequest request;
    request.programType = programType;
    request.source = &source;
    request.output = &output;
    m_Worker->AddPendingCreation(request);
    m_RingWriter->Write(GfxRecord::CreateGpuProgram{});
    WaitForRenderThread(request.done, "CreateGpuProgram");
    return request.result;
}

bool GfxDeviceClient::IsShaderActive(int stage)
{
    return stage >= 0 && stage < kGfxProgramStageSlots && m_StageActive[m_RecordDepth > 0 ? 1 : 0][stage] != 0;
}

void GfxDeviceClient::SetShaderStageBindings(int stage, int count, const uint32_t (*bindings)[2])
{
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
    m_Writer->WriteArray(bindings, sizeof(uint32_t) * 2 * size_t(count));
}

void GfxDeviceClient::AllocateConstantBufferScratch(void** out, int unused, const int* sizes, int count)
{
    if (!m_Serialize)
    {
        m_RealDevice->AllocateConstantBufferScratch(out, unused, sizes, count);
        return;
    }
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
    m_Writer->WriteArray(blocks, sizeof(void*) * size_t(count));
    m_Writer->WriteArray(ids, sizeof(CBBinding) * size_t(count));
    m_Writer->WriteArray(sizes, sizeof(int32_t) * size_t(count));
    m_Writer->Publish();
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
    const int32_t blockSize = (data != nullptr && dataSize > 0) ? dataSize : 0;
    const GfxRecord::UpdateConstantBuffer r{name, size, blockSize};
    m_Writer->WriteRecord(GfxCommand::UpdateConstantBuffer, kGfxCmdNone, &r, sizeof(r));
    if (blockSize != 0)
        m_Writer->WriteDataBlock(data, size_t(blockSize), false);
    else
        m_Writer->Publish();
}

// ---- Buffers and draws ----

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc)
{
    // Forwarded at once in every mode: the real device's creation is safe from the calling thread.
    return m_RealDevice->CreateBuffer(desc);
}

void GfxDeviceClient::InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (!Records<GfxRecord::InitializeBuffer>())
    {
        m_RealDevice->InitializeBuffer(buffer, data, flags);
        return;
    }
    GfxRecord::InitializeBuffer r{};
    r.buffer = buffer;
    r.hasData.value = data != nullptr ? 1 : 0;
    r.flags = flags;
    m_Writer->WriteRecord(GfxCommand::InitializeBuffer, kGfxCmdNone, &r, sizeof(r));
    if (data != nullptr)
        m_Writer->WriteDataBlock(data, buffer->desc.size, (flags & 1u) != 0);
    else
        m_Writer->Publish();
}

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
        m_Writer->WriteDataBlock(data, buffer->desc.size, (flags & 1u) != 0);
    else
        m_Writer->Publish();
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (!m_Serialize)
        return m_RealDevice->BeginBufferWrite(buffer, offset, size);
    if (buffer == nullptr)
    {
        ErrorString("BeginBufferWrite: no buffer");
        return nullptr;
    }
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
    staging.assign(size, 0);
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
    if (bytesWritten > found->second.size())
        bytesWritten = found->second.size();
    if (bytesWritten != 0)
    {
        GfxRecord::EndBufferWrite r{buffer, int32_t(m_StagingOffset[buffer]), int32_t(bytesWritten)};
        m_Writer->WriteRecord(GfxCommand::EndBufferWrite, kGfxCmdNone, &r, sizeof(r));
        m_Writer->WriteDataBlock(found->second.data(), bytesWritten, false);
    }
    m_Staging.erase(found);
    m_StagingOffset.erase(buffer);
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    m_Staging.erase(buffer);
    m_StagingOffset.erase(buffer);
    if (Records<GfxRecord::DeleteBuffer>())
        Write(GfxRecord::DeleteBuffer{buffer});
    else
        m_RealDevice->DeleteBuffer(buffer);
}

void GfxDeviceClient::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    if (Records<GfxRecord::DrawNullGeometry>())
        Write(GfxRecord::DrawNullGeometry{topology, vertexCount, instanceCount});
    else
        m_RealDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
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
    if (size > size_t(INT32_MAX) || offset > size_t(INT32_MAX) || (size > 0 && data == nullptr))
    {
        ErrorStringMsg("SetComputeBufferData: %zu bytes at %zu cannot be sent", size, offset);
        return;
    }
    Write(GfxRecord::SetComputeBufferData{GfxCommandConvert<void*>(buffer), int32_t(size), int32_t(offset)});
    m_Writer->WriteDataBlock(data, size, false);
}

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
    if (!RenderThreadAnswers("GetComputeBufferData"))
        return;
    Write(GfxRecord::GetComputeBufferData{GfxCommandConvert<void*>(buffer), int32_t(size), int32_t(offset),
                                          dest});
    WaitForHandshake("GetComputeBufferData");
}

// ---- Render surfaces: wrappers with the real device's records behind them ----

namespace
{
GfxClientRenderSurface* Wrapper(RenderSurfaceBase* surface)
{
    return static_cast<GfxClientRenderSurface*>(surface);
}
} // namespace

void GfxDeviceClient::MarkContent(GfxClientRenderSurface* surface, int32_t state)
{
    if (surface != nullptr)
        surface->contentState = state;
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color)
{
    GfxClientRenderSurface* wrapper = NEW_WITH_LABEL(GfxClientRenderSurface, kMemGfxThread)();
    wrapper->plainTexture = 1;
    wrapper->isColor = color ? 1 : 0;
    if (Records<GfxRecord::AllocRenderSurface>())
        Write(GfxRecord::AllocRenderSurface{wrapper, GfxByteSlot{uint8_t(color ? 1 : 0), {}}});
    else
        wrapper->real = m_RealDevice->AllocRenderSurface(color);
    return wrapper;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    GfxClientRenderSurface* wrapper = Wrapper(surface);
    if (wrapper == nullptr || wrapper == &m_BackBufferColorWrapper || wrapper == &m_BackBufferDepthWrapper)
        return;
    for (GfxClientRenderSurface*& bound : m_BoundColor)
        if (bound == wrapper)
            bound = nullptr;
    if (m_BoundDepth == wrapper)
        m_BoundDepth = nullptr;
    if (Records<GfxRecord::DeallocRenderSurface>())
    {
        Write(GfxRecord::DeallocRenderSurface{wrapper}); // the render thread frees the wrapper
        return;
    }
    m_RealDevice->DeallocRenderSurface(wrapper->real);
    DeleteWithLabel(wrapper, kMemGfxThread);
}

template <class Record>
bool GfxDeviceClient::CreateSurfacePlatform(RenderSurfaceBase* surface, int format,
                                            bool (GfxDevice::*operation)(RenderSurfaceBase*, int))
{
    if (surface == nullptr)
        return false;
    m_RealDevice->EnsureResolveTextureID(surface);
    if (Records<Record>())
    {
        Write(Record{format, surface, GfxRealSurfaceFields(*surface)});
        return true;
    }
    RenderSurfaceBase* real = GfxRealSurfaceOf(surface);
    if (real == nullptr)
        return false;
    *real = GfxRealSurfaceFields(*surface);
    return (m_RealDevice->*operation)(real, format);
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    return CreateSurfacePlatform<GfxRecord::CreateColorRenderSurfacePlatform>(
        surface, format, &GfxDevice::CreateColorRenderSurfacePlatform);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    return CreateSurfacePlatform<GfxRecord::CreateDepthRenderSurfacePlatform>(
        surface, depthFormat, &GfxDevice::CreateDepthRenderSurfacePlatform);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* destination,
                                                 const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    GfxClientRenderSurface* to = Wrapper(destination);
    const GfxClientRenderSurface* from = static_cast<const GfxClientRenderSurface*>(source);
    static_cast<RenderSurfaceBase&>(*to) = static_cast<const RenderSurfaceBase&>(*from);
    to->contentState = from->contentState;
    if (Records<GfxRecord::AliasRenderSurfacePlatform>())
        Write(GfxRecord::AliasRenderSurfacePlatform{to, const_cast<GfxClientRenderSurface*>(from)});
    else
        m_RealDevice->AliasRenderSurfacePlatform(to->real, from->real);
}

void GfxDeviceClient::IncrementRenderSurfaceVersion(RenderSurfaceBase* surface, int previousID)
{
    if (surface == nullptr)
        return;
    if (Records<GfxRecord::IncrementRenderSurfaceVersion>())
    {
        Write(GfxRecord::IncrementRenderSurfaceVersion{surface, previousID, GfxRealSurfaceFields(*surface)});
        return;
    }
    if (RenderSurfaceBase* real = GfxRealSurfaceOf(surface))
    {
        *real = GfxRealSurfaceFields(*surface);
        m_RealDevice->IncrementRenderSurfaceVersion(real, previousID);
    }
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    GfxClientRenderSurface* wrapper = Wrapper(surface);
    wrapper->loadAction = kLoadActionDontCare;
    wrapper->contentState = 0;
    if (Records<GfxRecord::DiscardContents>())
    {
        Write(GfxRecord::DiscardContents{wrapper});
        return;
    }
    RenderSurfaceBase* real = wrapper->real;
    if (real != nullptr)
        m_RealDevice->DiscardContents(real);
}

void GfxDeviceClient::ResetActiveTargetsContentState()
{
    for (int i = 0; i < m_BoundColorCount && i < kMaxSupportedRenderTargets; ++i)
        MarkContent(m_BoundColor[i], 0);
    MarkContent(m_BoundDepth, 0);
}

void GfxDeviceClient::ResetRenderSurfaceFlags(RenderSurfaceBase* surface)
{
    MarkContent(Wrapper(surface), 0);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    if (m_CurrentSubPass >= 0 && m_CurrentSubPass < int(m_RenderPass.subPasses.size()))
    {
        const SubPass& subPass = m_RenderPass.subPasses[m_CurrentSubPass];
        if (index < 0 || size_t(index) >= subPass.colors.size())
            return nullptr;
        return m_RenderPass.attachments[subPass.colors[index]].surface;
    }
    return index >= 0 && index < m_BoundColorCount && index < kMaxSupportedRenderTargets ? m_BoundColor[index]
                                                                                         : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface()
{
    if (m_CurrentSubPass >= 0 && m_CurrentSubPass < int(m_RenderPass.subPasses.size()))
        return m_RenderPass.depthAttachmentIndex >= 0
                   ? m_RenderPass.attachments[m_RenderPass.depthAttachmentIndex].surface
                   : nullptr;
    return m_BoundDepth;
}

int GfxDeviceClient::GetActiveRenderTargetCount()
{
    if (m_CurrentSubPass >= 0 && m_CurrentSubPass < int(m_RenderPass.subPasses.size()))
        return int(m_RenderPass.subPasses[m_CurrentSubPass].colors.size());
    return m_BoundColorCount;
}

RenderTargetSetup GfxRealRenderTargetSetup(GfxDevice& real, const RenderTargetSetup& setup)
{
    RenderTargetSetup out = setup;
    const int count = std::clamp(setup.colorCount, 0, kMaxSupportedRenderTargets);
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        if (i >= count || setup.color[i] == nullptr)
        {
            out.color[i] = nullptr;
            continue;
        }
        RenderSurfaceBase* surface = GfxRealSurfaceOf(setup.color[i]);
        if (surface == nullptr)
            surface = real.GetBackBufferColorSurface();
        else
            surface->resolveSurface = GfxRealSurfaceOf(setup.color[i]->resolveSurface);
        out.color[i] = surface;
    }
    if (setup.depth != nullptr)
    {
        out.depth = GfxRealSurfaceOf(setup.depth);
        if (out.depth == nullptr)
            out.depth = real.GetBackBufferDepthSurface();
    }
    return out;
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    const int count = std::clamp(setup.colorCount, 0, kMaxSupportedRenderTargets);
    GfxClientRenderSurface* color[kMaxSupportedRenderTargets] = {};
    for (int i = 0; i < count; ++i)
        color[i] = Wrapper(setup.color[i]);
    GfxClientRenderSurface* depth = Wrapper(setup.depth);
    if (m_StatsOn)
    {
        // What was bound and is not bound again at its place keeps what was drawn into it.
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
            if (m_BoundColor[i] != nullptr && m_BoundColor[i] != color[i] &&
                m_BoundColor[i]->contentState != 0)
                m_BoundColor[i]->contentState = 3;
        if (m_BoundDepth != nullptr && m_BoundDepth != depth && m_BoundDepth->contentState != 0)
            m_BoundDepth->contentState = 3;
    }
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_BoundColor[i] = color[i];
    m_BoundDepth = depth;
    m_BoundColorCount = count;
    if (color[0] != nullptr && !color[0]->isBackBuffer && depth != nullptr &&
        (color[0]->width != depth->width || color[0]->height != depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (Records<GfxRecord::SetRenderTargets>())
    {
        Write(GfxRecord::SetRenderTargets{setup});
        return;
    }
    GfxSetRenderTargets(*m_RealDevice, GfxRealRenderTargetSetup(*m_RealDevice, setup));
}

RenderPassSetup GfxRealRenderPassSetup(const RenderPassSetup& setup)
{
    RenderPassSetup out;
    out.subPasses = setup.subPasses;
    out.attachments = setup.attachments;
    out.depthAttachmentIndex = setup.depthAttachmentIndex;
    for (RenderPassAttachment& attachment : out.attachments)
        attachment.surface = GfxRealSurfaceOf(attachment.surface);
    return out;
}

void GfxDeviceClient::BeginRenderPass(const RenderPassSetup& setup)
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::BeginRenderPass(setup);
        return;
    }
    if (!Records<GfxRecord::BeginRenderPass>())
    {
        GfxBeginRenderPass(*m_RealDevice, GfxRealRenderPassSetup(setup));
        return;
    }
    size_t indexCount = 0;
    for (const SubPass& subPass : setup.subPasses)
        indexCount += subPass.inputs.size() + subPass.colors.size();
    if (setup.attachments.size() > size_t(kGfxMaxPassAttachments) ||
        setup.subPasses.size() > size_t(kGfxMaxSubPasses) || indexCount > size_t(kGfxMaxPassIndices))
    {
        ErrorStringMsg("BeginRenderPass: %zu attachments, %zu sub-passes and %zu indices cannot be recorded",
                       setup.attachments.size(), setup.subPasses.size(), indexCount);
        return;
    }
    GfxSubPassRecord subPasses[kGfxMaxSubPasses];
    int32_t indices[kGfxMaxPassIndices];
    size_t next = 0;
    for (size_t i = 0; i < setup.subPasses.size(); ++i)
    {
        const SubPass& subPass = setup.subPasses[i];
        subPasses[i] = GfxSubPassRecord{int32_t(subPass.inputs.size()), int32_t(subPass.colors.size()),
                                        int32_t(subPass.readOnlyDepth)};
        for (int32_t index : subPass.inputs)
            indices[next++] = index;
        for (int32_t index : subPass.colors)
            indices[next++] = index;
    }
    Write(GfxRecord::BeginRenderPass{int32_t(setup.attachments.size()), int32_t(setup.subPasses.size()),
                                     setup.depthAttachmentIndex, int32_t(indexCount)});
    m_Writer->WriteArray(setup.attachments.data(), sizeof(RenderPassAttachment) * setup.attachments.size());
    m_Writer->WriteArray(subPasses, sizeof(GfxSubPassRecord) * setup.subPasses.size());
    m_Writer->WriteArray(indices, sizeof(int32_t) * indexCount);
    m_Writer->Publish();
}

void GfxDeviceClient::NextSubPass()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
        GfxDevice::NextSubPass();
    else if (Records<GfxRecord::NextSubPass>())
        Write(GfxRecord::NextSubPass{});
    else
        GfxNextSubPass(*m_RealDevice);
}

void GfxDeviceClient::EndRenderPass()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
        GfxDevice::EndRenderPass();
    else if (Records<GfxRecord::EndRenderPass>())
        Write(GfxRecord::EndRenderPass{});
    else
        GfxEndRenderPass(*m_RealDevice);
}

void GfxDeviceClient::TakeRealBackBuffers()
{
    RenderSurfaceBase* color = m_RealDevice->GetBackBufferColorSurface();
    RenderSurfaceBase* depth = m_RealDevice->GetBackBufferDepthSurface();
    m_BackBufferColorWrapper.real = color;
    m_BackBufferDepthWrapper.real = depth;
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr && color != &m_BackBufferColorWrapper)
        static_cast<RenderSurfaceBase&>(m_BackBufferColorWrapper) = *color;
    if (depth != nullptr && depth != &m_BackBufferDepthWrapper)
        static_cast<RenderSurfaceBase&>(m_BackBufferDepthWrapper) = *depth;
    m_BackBufferColorWrapper.isBackBuffer = 1;
    m_BackBufferDepthWrapper.isBackBuffer = 1;
    if (Records<GfxRecord::SetBackBufferColorDepthSurface>())
    {
        Write(GfxRecord::SetBackBufferColorDepthSurface{color, depth});
        return;
    }
    m_RealDevice->SetBackBufferColorDepthSurface(GfxRealSurfaceOf(color), GfxRealSurfaceOf(depth));
    TakeRealBackBuffers();
}

void GfxDeviceClient::ResetBackBufferSurfaces()
{
    if (!Records<GfxRecord::ResetBackBufferSurfaces>())
    {
        CallReal(
            [this](GfxDevice& d)
            {
                d.ResetBackBufferSurfaces();
                TakeRealBackBuffers();
            });
        return;
    }
    if (!RenderThreadAnswers("ResetBackBufferSurfaces"))
        return;
    Write(GfxRecord::ResetBackBufferSurfaces{nullptr, &m_BackBufferColorWrapper, &m_BackBufferDepthWrapper});
    WaitForHandshake("ResetBackBufferSurfaces");
}

void GfxDeviceClient::SetActiveDisplay(int displayIndex)
{
    if (Records<GfxRecord::SetActiveDisplay>())
    {
        Write(
            GfxRecord::SetActiveDisplay{displayIndex, &m_BackBufferColorWrapper, &m_BackBufferDepthWrapper});
        return;
    }
    m_RealDevice->SetActiveDisplay(displayIndex);
    TakeRealBackBuffers();
}

// ---- Textures ----

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize,
                                      int width, int height, int format, int mipCount, uint32_t flags)
{
    if (!Records<GfxRecord::UploadTexture2D>())
    {
        m_RealDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                      flags);
        return;
    }
    if (dataSize < 0 || (dataSize > 0 && data == nullptr))
    {
        ErrorStringMsg("UploadTexture2D: %d bytes without data", dataSize);
        return;
    }
    GfxRecord::UploadTexture2D r{uint32_t(texture), dimension, dataSize, width, height, format,
                                 mipCount,          flags,     0};
    m_Writer->WriteRecord(GfxCommand::UploadTexture2D, kGfxCmdNone, &r, sizeof(r));
    m_Writer->WriteDataBlock(data, size_t(dataSize), (flags & 1u) != 0);
}

template <class Record, class Call>
void GfxDeviceClient::RecordUpload(const Record& record, const uint8_t* data, size_t blockSize,
                                   uint32_t flags, Call direct)
{
    if (!Records<Record>())
    {
        direct(*m_RealDevice);
        return;
    }
    if (blockSize > size_t(INT32_MAX) || (blockSize > 0 && data == nullptr))
    {
        ErrorStringMsg("%s: %zu bytes of pixels without data, or too many",
                       FindGfxCommandInfo(int32_t(Record::kCommand))->name, blockSize);
        return;
    }
    Write(record);
    m_Writer->WriteDataBlock(data, blockSize, (flags & 1u) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize,
                                             int mipLevel, int x, int y, int width, int height, int format)
{
    RecordUpload(GfxRecord::UploadTextureSubData2D{uint32_t(texture), dataSize < 0 ? 0 : dataSize, mipLevel,
                                                   x, y, width, height, format},
                 data, dataSize < 0 ? 0 : size_t(dataSize), 0,
                 [&](GfxDevice& d) {
                     d.UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format);
                 });
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size,
                                        int format, int mipCount, uint32_t flags)
{
    const int32_t face = faceDataSize < 0 ? 0 : faceDataSize;
    const int64_t total = int64_t(face) * 6;
    RecordUpload(GfxRecord::UploadTextureCube{uint32_t(texture), int32_t(std::min<int64_t>(total, INT32_MAX)),
                                              face, size, format, mipCount, flags},
                 data, size_t(total), flags,
                 [&](GfxDevice& d)
                 { d.UploadTextureCube(texture, data, faceDataSize, size, format, mipCount, flags); });
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width,
                                      int height, int depth, int format, int mipCount, uint32_t flags)
{
    RecordUpload(
        GfxRecord::UploadTexture3D{uint32_t(texture), dataSize < 0 ? 0 : dataSize, width, height, depth,
                                   format, mipCount, flags},
        data, dataSize < 0 ? 0 : size_t(dataSize), flags,
        [&](GfxDevice& d)
        { d.UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, flags); });
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize,
                                           int width, int height, int depth, int format, int mipCount,
                                           uint32_t flags)
{
    const size_t slices = depth > 0 ? size_t(depth) : 0;
    const size_t total = elementSize <= size_t(INT32_MAX) && slices != 0 ? elementSize * slices : 0;
    if (elementSize > size_t(INT32_MAX) || total > size_t(INT32_MAX))
    {
        ErrorStringMsg("UploadTexture2DArray: %zu bytes per slice for %d slices is too many", elementSize,
                       depth);
        return;
    }
    RecordUpload(GfxRecord::UploadTexture2DArray{uint32_t(texture), int32_t(elementSize), width, height,
                                                 depth, format, mipCount, flags},
                 data, total, flags,
                 [&](GfxDevice& d) {
                     d.UploadTexture2DArray(texture, data, elementSize, width, height, depth, format,
                                            mipCount, flags);
                 });
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize,
                                             int width, int cubeCount, int format, int mipCount,
                                             uint32_t flags)
{
    const size_t faces = cubeCount > 0 ? size_t(cubeCount) * 6 : 0;
    if (elementSize > size_t(INT32_MAX) || (faces != 0 && elementSize > size_t(INT32_MAX) / faces))
    {
        ErrorStringMsg("UploadTextureCubeArray: %zu bytes per face for %d cubes is too many", elementSize,
                       cubeCount);
        return;
    }
    RecordUpload(
        GfxRecord::UploadTextureCubeArray{uint32_t(texture), int32_t(elementSize), width, cubeCount, format,
                                          mipCount, flags},
        data, elementSize * faces, flags,
        [&](GfxDevice& d)
        { d.UploadTextureCubeArray(texture, data, elementSize, width, cubeCount, format, mipCount, flags); });
}

IntPair GfxDeviceClient::AllocateTexture2DStorage(TextureID texture, int width, int height, int format,
                                                  int mipCount)
{
    IntPair result{1, 1};
    if (!Records<GfxRecord::AllocateTexture2DStorage>())
        return CallReal([&](GfxDevice& d)
                        { return d.AllocateTexture2DStorage(texture, width, height, format, mipCount); });
    if (!RenderThreadAnswers("AllocateTexture2DStorage"))
        return IntPair{0, 0};
    Write(GfxRecord::AllocateTexture2DStorage{{int32_t(texture), width, height, format, mipCount}, &result});
    WaitForHandshake("AllocateTexture2DStorage");
    return result;
}

void GfxDeviceClient::UploadTexture2DLevelData(TextureID texture, int width, int height, int format,
                                               int level, const void* data)
{
    // The pixels of one width x height image of the format (a size below 1 is read as 1, as the
    // device clamps it); none for a format without a size.
    const size_t bytes =
        data != nullptr ? GraphicsFormatImageBytes(format, std::max(width, 1), std::max(height, 1)) : 0;
    RecordUpload(
        GfxRecord::UploadTexture2DLevelData{
            {int32_t(texture), width, height, format}, int32_t(std::min<size_t>(bytes, INT32_MAX)), level},
        static_cast<const uint8_t*>(data), bytes, 0,
        [&](GfxDevice& d) { d.UploadTexture2DLevelData(texture, width, height, format, level, data); });
}

void GfxDeviceClient::UpdateTextureWithCallback(GfxPluginDataCallback callback, TextureUpdateParams* params)
{
    if (params == nullptr)
        return;
    if (!Records<GfxRecord::UpdateTextureWithCallback>())
    {
        m_RealDevice->UpdateTextureWithCallback(callback, params);
        return;
    }
    // The request travels by value: the caller's record may be gone when the render thread runs it.
    GfxRecord::UpdateTextureWithCallback r{};
    std::memcpy(&r.callback, &callback, sizeof(r.callback));
    r.update = *params;
    Write(r);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (Records<GfxRecord::DeleteTexture>())
        Write(GfxRecord::DeleteTexture{uint32_t(texture)});
    else
        m_RealDevice->DeleteTexture(texture);
}

// ---- Immediate mode ----
// Forwarded only: the real device draws the geometry, so the client keeps no immediate state of its own.

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (Records<GfxRecord::ImmediateVertex>())
        Write(GfxRecord::ImmediateVertex{x, y, z});
    else
        m_RealDevice->ImmediateVertex(x, y, z);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (Records<GfxRecord::ImmediateNormal>())
        Write(GfxRecord::ImmediateNormal{x, y, z});
    else
        m_RealDevice->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (Records<GfxRecord::ImmediateColor>())
        Write(GfxRecord::ImmediateColor{r, g, b, a});
    else
        m_RealDevice->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (Records<GfxRecord::ImmediateTexCoordAll>())
        Write(GfxRecord::ImmediateTexCoordAll{x, y, z});
    else
        m_RealDevice->ImmediateTexCoordAll(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (Records<GfxRecord::ImmediateTexCoord>())
        Write(GfxRecord::ImmediateTexCoord{unit, x, y, z});
    else
        m_RealDevice->ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, uint32_t channelMask)
{
    if (Records<GfxRecord::ImmediateBegin>())
        Write(GfxRecord::ImmediateBegin{int32_t(type), int32_t(channelMask)});
    else
        m_RealDevice->ImmediateBegin(type, channelMask);
}

void GfxDeviceClient::ImmediateEnd()
{
    BeforeDrawCall();
    if (Records<GfxRecord::ImmediateEnd>())
        Write(GfxRecord::ImmediateEnd{});
    else
        m_RealDevice->ImmediateEnd();
}

// ---- Read-back, statistics ----

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (!Records<GfxRecord::CaptureScreenshot>())
        return CallReal([&](GfxDevice& d)
                        { return d.CaptureScreenshot(left, bottom, width, height, rgba32); });
    bool result = false;
    if (!RenderThreadAnswers("CaptureScreenshot"))
        return false;
    Write(GfxRecord::CaptureScreenshot{left, bottom, width, height, rgba32, &result});
    WaitForHandshake("CaptureScreenshot");
    return result;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height,
                                    int destX, int destY)
{
    if (!Records<GfxRecord::ReadbackImage>())
        return CallReal([&](GfxDevice& d)
                        { return d.ReadbackImage(image, left, bottom, width, height, destX, destY); });
    if (!RenderThreadAnswers("ReadbackImage"))
        return false;
    bool result = false;
    Write(GfxRecord::ReadbackImage{&image, left, bottom, width, height, destX, destY, &result});
    WaitForHandshake("ReadbackImage");
    return result;
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (!m_StatsOn)
        return;
    for (int i = 0; i < m_BoundColorCount && i < kMaxSupportedRenderTargets; ++i)
        MarkContent(m_BoundColor[i], 2);
    MarkContent(m_BoundDepth, 2);
}

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    if (Records<GfxRecord::ResetFrameStats>())
        Write(GfxRecord::ResetFrameStats{});
    else
        m_RealDevice->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    ResetMainThreadStallTicks();
    if (Records<GfxRecord::BeginFrameStats>())
        Write(GfxRecord::BeginFrameStats{});
    else
        m_RealDevice->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    if (Records<GfxRecord::EndFrameStats>())
        Write(GfxRecord::EndFrameStats{});
    else
        m_RealDevice->EndFrameStats();
}

void GfxDeviceClient::SaveDrawStats()
{
    GfxDevice::SaveDrawStats();
    if (Records<GfxRecord::SaveDrawStats>())
        Write(GfxRecord::SaveDrawStats{});
    else
        m_RealDevice->SaveDrawStats();
}

void GfxDeviceClient::RestoreDrawStats()
{
    GfxDevice::RestoreDrawStats();
    if (Records<GfxRecord::RestoreDrawStats>())
        Write(GfxRecord::RestoreDrawStats{});
    else
        m_RealDevice->RestoreDrawStats();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (m_Threaded)
    {
        m_Stats = m_Worker->CopyStats();
        Write(GfxRecord::SynchronizeStats{});
    }
    else
    {
        m_RealDevice->SynchronizeStats();
        m_Stats = m_RealDevice->GetFrameStats();
    }
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (Records<GfxRecord::SetGlobalDepthBias>())
        Write(GfxRecord::SetGlobalDepthBias{bias, slopeBias});
    else
        m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
}

// ---- Plug-ins, stereo targets, uploads, profiling ----

void GfxDeviceClient::NotifyPluginsOfDeviceEvent(int event)
{
    if (Records<GfxRecord::NotifyPluginsOfDeviceEvent>())
        Write(GfxRecord::NotifyPluginsOfDeviceEvent{event});
    else
        m_RealDevice->NotifyPluginsOfDeviceEvent(event);
}

void GfxDeviceClient::InsertPluginEvent(GfxPluginEventCallback callback, int eventId)
{
    if (!Records<GfxRecord::InsertPluginEvent>())
    {
        m_RealDevice->InsertPluginEvent(callback, eventId);
        return;
    }
    GfxRecord::InsertPluginEvent r{};
    std::memcpy(&r.callback, &callback, sizeof(r.callback));
    r.eventId = eventId;
    Write(r);
}

void GfxDeviceClient::InsertPluginDataCallback(GfxPluginDataCallback callback, void* data)
{
    if (!Records<GfxRecord::InsertPluginDataCallback>())
    {
        m_RealDevice->InsertPluginDataCallback(callback, data);
        return;
    }
    GfxRecord::InsertPluginDataCallback r{};
    std::memcpy(&r.callback, &callback, sizeof(r.callback));
    r.data = data;
    Write(r);
}

void GfxDeviceClient::InsertCallbackWithData(GfxPluginDataCallback callback, int eventId, void* data,
                                             int dataSize)
{
    if (!Records<GfxRecord::InsertCallbackWithData>())
    {
        m_RealDevice->InsertCallbackWithData(callback, eventId, data, dataSize);
        return;
    }
    if (dataSize < 0 || (dataSize > 0 && data == nullptr))
    {
        ErrorStringMsg("InsertCallbackWithData: %d bytes without data", dataSize);
        return;
    }
    GfxRecord::InsertCallbackWithData r{};
    std::memcpy(&r.callback, &callback, sizeof(r.callback));
    r.eventId = eventId;
    r.dataSize = dataSize;
    m_Writer->WriteRecord(GfxCommand::InsertCallbackWithData, kGfxCmdNone, &r, sizeof(r));
    if (dataSize > 0)
        m_Writer->WriteArray(data, size_t(dataSize));
    else
        m_Writer->WriteArray(&data, sizeof(data));
    m_Writer->Publish();
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    if (Records<GfxRecord::SetStereoTarget>())
        Write(GfxRecord::SetStereoTarget{eye});
    else
        m_RealDevice->SetStereoTarget(eye);
}

void GfxDeviceClient::SetSinglePassStereo(int mode)
{
    if (mode == GetSinglePassStereoMode())
        return;
    GfxDevice::SetSinglePassStereo(mode);
    if (Records<GfxRecord::SetSinglePassStereo>())
        Write(GfxRecord::SetSinglePassStereo{mode});
    else
        m_RealDevice->SetSinglePassStereo(mode);
}

void GfxDeviceClient::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB)
{
    if (Records<GfxRecord::AsyncResourceUpload>())
        Write(GfxRecord::AsyncResourceUpload{timeSliceMs, bufferSizeMB});
    else
        m_RealDevice->AsyncResourceUpload(timeSliceMs, bufferSizeMB);
}

void GfxDeviceClient::NotifyCommandBufferKind(int kind)
{
    if (Records<GfxRecord::NotifyCommandBufferKind>())
        Write(GfxRecord::NotifyCommandBufferKind{kind});
    else
        m_RealDevice->NotifyCommandBufferKind(kind);
}

void GfxDeviceClient::BeginProfileEvent(const void* marker, int value)
{
    if (Records<GfxRecord::BeginProfileEvent>())
        Write(GfxRecord::BeginProfileEvent{const_cast<void*>(marker), value});
    else
        m_RealDevice->BeginProfileEvent(marker, value);
}

void GfxDeviceClient::EndProfileEvent(const void* marker, int value)
{
    if (Records<GfxRecord::EndProfileEvent>())
        Write(GfxRecord::EndProfileEvent{const_cast<void*>(marker), value});
    else
        m_RealDevice->EndProfileEvent(marker, value);
}

void GfxDeviceClient::RecordEndDynamicVBOFrame(uint32_t frameNumber)
{
    if (Records<GfxRecord::EndDynamicVBOFrame>())
        Write(GfxRecord::EndDynamicVBOFrame{frameNumber});
    else
        m_RealDevice->EndDynamicVBOFrame(frameNumber);
}

void GfxDeviceClient::RecordDynamicVBOChunk(uint32_t vertexStride, uint32_t indexStride, uint32_t vertexCount,
                                            uint32_t indexCount, int renderMode,
                                            const DynamicVBOChunkHandle& handle, const void* vertices,
                                            const void* indices)
{
    GfxRecord::DynamicVBOChunk r{};
    r.vertexStride = int32_t(vertexStride);
    r.indexStride = int32_t(indexStride);
    r.vertexCount = int32_t(vertexCount);
    r.indexCount = int32_t(indexCount);
    r.value = renderMode;
    std::memcpy(static_cast<void*>(&r.chunk), &handle, sizeof(handle)); // a 4-byte aligned field
    m_Writer->WriteRecord(GfxCommand::DynamicVBOChunk, kGfxCmdNone, &r, sizeof(r));
    m_Writer->WriteDataBlock(vertices, size_t(vertexStride) * vertexCount, false);
    if (indexCount != 0)
        m_Writer->WriteDataBlock(indices, size_t(indexStride) * indexCount, false);
    m_Writer->Publish();
}

void GfxDeviceClient::RecordDynamicVBODraw(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                                           VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                                           uint32_t rangeCount)
{
    GfxRecord::DynamicVBODraw r{};
    r.value = int32_t(drawArgument);
    r.vertexDeclaration = declaration;
    std::memcpy(static_cast<void*>(&r.chunk), &handle, sizeof(handle)); // a 4-byte aligned field
    r.count = int32_t(rangeCount);
    m_Writer->WriteRecord(GfxCommand::DynamicVBODraw, kGfxCmdNone, &r, sizeof(r));
    m_Writer->WriteArray(ranges, sizeof(DynamicVBODrawRange) * rangeCount);
    m_Writer->Publish();
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return NEW_WITH_LABEL(ThreadedDynamicVBO, m_MemLabel)(*this);
}

// ---- Display lists ----

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordDepth > 0)
    {
        ErrorString("GfxDeviceClient: BeginRecording while a recording is open");
        return false;
    }
    m_RecordDepth = 1;
    m_NotRecordable = false;
    m_SerializeBeforeRecording = m_Serialize;
    m_Serialize = true;
    m_RecordQueue->RewindWriter();
    m_Writer = m_RecordWriter;
    m_RecordPatches = ParameterPatchRecorder();
    m_RecordHasStateValue = false;
    m_RecordStateValue = 0;
    m_RecordHasStencil = false;
    m_RecordStencil = nullptr;
    m_StencilBeforeRecording = m_CurrentStencil;
    std::memcpy(m_StageActive[1], m_StageActive[0], sizeof(m_StageActive[0]));
    m_RecordShadersSet = false;
    return true;
}

void GfxDeviceClient::SetDisplayListStateValue(int32_t value)
{
    GfxDevice::SetDisplayListStateValue(value);
    if (m_RecordDepth == 0)
        return;
    m_RecordHasStateValue = true;
    m_RecordStateValue = value;
}

ThreadedDisplayList* GfxDeviceClient::EndRecording()
{
    if (m_RecordDepth == 0)
    {
        ErrorString("GfxDeviceClient: EndRecording without BeginRecording");
        return nullptr;
    }
    m_RecordWriter->WriteRecord(GfxCommand::EndOfStream, kGfxCmdNone, nullptr, 0);
    m_RecordDepth = 0;
    m_Serialize = m_SerializeBeforeRecording;
    m_Writer = m_RingWriter;
    ThreadedDisplayList* list = ThreadedDisplayList::Create(m_RecordQueue->GetReadBuffer(),
                                                            m_RecordQueue->GetUsedSize(), &m_RecordPatches);
    m_RecordQueue->RewindWriter();
    m_RecordPatches = ParameterPatchRecorder();
    if (m_RecordHasStateValue)
        list->SetStateValue(m_RecordStateValue);
    if (m_RecordHasStencil)
        list->SetStencilState(m_RecordStencil);
    m_CurrentStencil = m_StencilBeforeRecording;
    if (m_RecordShadersSet)
        list->SetProgramFlags(m_StageActive[1]);
    m_RecordShadersSet = false;
    std::memset(m_StageActive[1], 0, sizeof(m_StageActive[1]));
    if (!m_NotRecordable)
        return list;
    // Its one effect: the recorded part runs now, in order.
    CallDisplayList(list);
    list->Release();
    return nullptr;
}

bool GfxDeviceClient::EndRecording(ThreadedDisplayList** out, const ShaderPropertySheet& sheet)
{
    *out = nullptr;
    if (m_RecordDepth == 0)
    {
        ErrorString("GfxDeviceClient: EndRecording without BeginRecording");
        return false;
    }
    const bool replayable = !m_NotRecordable;
    m_NotRecordable = false; // the list is made and run below, whatever it holds
    ThreadedDisplayList* list = EndRecording();
    CallDisplayList(list, &sheet);
    if (!replayable)
    {
        list->Release();
        return false;
    }
    *out = list;
    return true;
}

void GfxDeviceClient::CallDisplayList(ThreadedDisplayList* list, const ShaderPropertySheet* sheet)
{
    if (list == nullptr)
        return;
    if (m_RecordDepth > 0)
    {
        ErrorString("GfxDeviceClient: a display list cannot be called while recording");
        return;
    }
    const size_t patchBytes = list->GetPatchBytes();
    if (!m_Serialize)
    {
        m_PatchValues.resize_uninitialized(patchBytes);
        list->FillPatchValues(sheet, GetBuiltinParamValues(), m_PatchValues.data());
        list->ApplyPatchValues(m_PatchValues.data(), patchBytes);
        m_Worker->RunDisplayList(*list);
        LeaveDisplayListState(*list);
        return;
    }
    if (m_CommandQueue != nullptr && patchBytes > m_CommandQueue->GetMaxNonChunkedSize())
    {
        ErrorStringMsg("GfxDeviceClient: a display list's %zu bytes of values do not fit the command ring; "
                       "the list is not called",
                       patchBytes);
        return;
    }
    list->AddRef(); // dropped by the render thread after the run
    GfxRecord::CallDisplayList record;
    record.displayList = list;
    record.patchBytes = uint32_t(patchBytes);
    // The values are filled straight into the stream, after the record, in one request.
    m_Writer->WriteRecord(GfxCommand::CallDisplayList, GfxRecord::CallDisplayList::kFlags & ~kGfxCmdPublish,
                          &record, GfxCommandWriter::RecordSize<GfxRecord::CallDisplayList>());
    if (patchBytes != 0)
    {
        uint8_t* values = static_cast<uint8_t*>(m_Writer->ReserveArray(patchBytes));
        if (values != nullptr)
            list->FillPatchValues(sheet, GetBuiltinParamValues(), values);
    }
    m_Writer->Publish();
    LeaveDisplayListState(*list);
}

void GfxDeviceClient::LeaveDisplayListState(const ThreadedDisplayList& list)
{
    // Only a value the recording set: a list that set none leaves the client's as it was.
    if (list.HasStateValue())
        GfxDevice::SetDisplayListStateValue(list.GetStateValue());
    // Likewise the stages: only a list that bound programs changes what the client answers.
    if (list.HasProgramFlags())
        std::memcpy(m_StageActive[0], list.GetProgramFlags(), sizeof(m_StageActive[0]));
    // And the stencil state, so a later SetStencilRef names the state the list left on the device.
    if (list.HasStencilState())
        m_CurrentStencil = static_cast<const ClientStencilState*>(list.GetStencilState());
}

// ---- Creation ----

GfxDevice* CreateGfxDeviceClientForMode(GfxDeviceRenderer renderer, size_t ringSize)
{
    const GfxThreadingMode mode = GetGfxThreadingMode();
    if (mode == GfxThreadingMode::Direct)
        return CreatePlatformGfxDevice(renderer);
    const bool threaded = mode != GfxThreadingMode::ClientSingleThreaded;
    GfxDevice* real = CreatePlatformGfxDevice(renderer);
    if (real == nullptr)
        return nullptr;
    // Logged once the real device exists: an API that cannot be created announces no client.
    LogStringMsg("GfxDevice: creating device client; threaded=%i", threaded ? 1 : 0);
    GfxDeviceClient* client =
        NEW_WITH_LABEL(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, threaded, ringSize);
    SetRealGfxDevice(real);
    client->m_OwnsRealDevice = true;
    if (!client->Connect(real))
    {
        DeleteWithLabel(client, kMemGfxDevice);
        return nullptr;
    }
    return client;
}

// ---- Asynchronous read-back ----

GfxAsyncReadbackData* GfxDeviceClient::CreateAsyncReadbackData()
{
    ThreadedAsyncReadbackData* proxy = NEW_WITH_LABEL(ThreadedAsyncReadbackData, kMemGfxThread)();
    if (m_Threaded && m_Serialize)
    {
        m_RingWriter->Write(GfxRecord::CreateAsyncReadbackData{proxy});
        return proxy;
    }
    proxy->realData = m_RealDevice->CreateAsyncReadbackData();
    if (proxy->realData != nullptr)
        proxy->status = proxy->realData->status;
    return proxy;
}

void GfxDeviceClient::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (data == nullptr)
        return;
    ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(data);
    if (m_Threaded && m_Serialize)
    {
        // Behind every request already queued for it; the render thread frees it.
        m_RingWriter->Write(GfxRecord::DeleteAsyncReadbackData{proxy});
        return;
    }
    if (proxy->realData != nullptr)
        m_RealDevice->DeleteAsyncReadbackData(proxy->realData);
    DeleteWithLabel(proxy, kMemGfxThread);
}

void GfxDeviceClient::RequestAsyncReadbackData(GfxAsyncReadbackData* data,
                                               const GfxAsyncReadbackRequest& request)
{
    if (data == nullptr)
        return;
    ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(data);
    ++proxy->requestsIssued;
    if (m_Threaded && m_Serialize)
    {
        m_RingWriter->Write(GfxRecord::RequestAsyncReadbackData{proxy, request, proxy->requestsIssued});
        proxy->status = kGfxAsyncReadbackInFlight;
        return;
    }
    // The main thread holds the device: it runs the request itself and stands in for the render
    // thread's bookkeeping, so a later threaded update sees a consistent count.
    if (proxy->realData != nullptr)
        m_RealDevice->RequestAsyncReadbackData(proxy->realData, request);
    proxy->StoreCompleted(proxy->requestsIssued);
    proxy->status = proxy->completedStatus.load();
}

void GfxDeviceClient::UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait)
{
    if (data == nullptr)
        return;
    ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(data);
    if (!(m_Threaded && m_Serialize))
    {
        if (proxy->realData != nullptr)
            m_RealDevice->UpdateAsyncReadbackData(proxy->realData, wait);
        proxy->StoreCompleted(proxy->requestsIssued);
        proxy->status = proxy->completedStatus.load();
        return;
    }
    proxy->TakeCompletedStatus();
    if (proxy->status != kGfxAsyncReadbackInFlight)
        return;
    if (wait && !RenderThreadAnswers("UpdateAsyncReadbackData"))
        return;
    m_RingWriter->Write(GfxRecord::UpdateAsyncReadbackData{proxy, GfxByteSlot{uint8_t(wait ? 1 : 0), {}},
                                                           proxy->requestsIssued});
    if (!wait)
        return;
    WaitForRenderThread(m_Worker->ReadbackDone(), "UpdateAsyncReadbackData");
    proxy->TakeCompletedStatus();
}

// ---- GPU sync records ----

void GfxDeviceClient::BeginGpuSyncRecordUse(GpuSyncRecord& record)
{
    if (Records<GfxRecord::BeginGpuSyncRecordUse>())
        Write(GfxRecord::BeginGpuSyncRecordUse{&record});
    else
        m_RealDevice->BeginGpuSyncRecordUse(record);
}

void GfxDeviceClient::EndGpuSyncRecordUse(GpuSyncRecord& record)
{
    if (Records<GfxRecord::EndGpuSyncRecordUse>())
        Write(GfxRecord::EndGpuSyncRecordUse{&record});
    else
        m_RealDevice->EndGpuSyncRecordUse(record);
}

bool GfxDeviceClient::IsGpuSyncRecordComplete(const GpuSyncRecord& record)
{
    if (!m_Threaded || IsRealGfxDeviceThread())
        return m_RealDevice->IsGpuSyncRecordComplete(record);
    return false;
}

void GfxDeviceClient::ReleaseGpuSyncRecordHandle(GpuSyncRecord& record)
{
    // The handle's value travels: the record goes back to the pool at once and may be reused
    // before the render thread gets to the command.
    if (m_Threaded && m_Serialize && pthread_equal(pthread_self(), m_ClientThread) != 0)
        m_RingWriter->Write(
            GfxRecord::ReleaseGpuSyncRecordHandle{record.handle.load(std::memory_order_acquire)});
    else
        m_RealDevice->ReleaseGpuSyncRecordHandle(record);
}

// ---- Plain commands, generated from the command table ----

#define GFX_PLAIN_DEFINE(name, parameters, arguments)                                                        \
    void GfxDeviceClient::name parameters                                                                    \
    {                                                                                                        \
        if (Records<GfxRecord::name>())                                                                      \
            Write(MakeGfxPlainRecord<GfxRecord::name>(GFX_PLAIN_UNPAREN arguments));                         \
        else                                                                                                 \
            CallRealPlain(&GfxDevice::name GFX_PLAIN_LEADING_COMMA arguments);                               \
    }
GFX_PLAIN_COMMANDS(GFX_PLAIN_DEFINE)
#undef GFX_PLAIN_DEFINE

// ---- Names and buffer draws ----

template <class Record, class Object>
void GfxDeviceClient::RecordName(Object object, const char* text,
                                 void (GfxDevice::*operation)(Object, const char*))
{
    if (!Records<Record>())
    {
        (m_RealDevice->*operation)(GfxClientToReal(object), text);
        return;
    }
    const size_t length = text != nullptr ? std::strlen(text) + 1 : 0;
    if (length > size_t(INT32_MAX))
    {
        ErrorString("GfxDeviceClient: a name of more than 2 GiB is not sent");
        return;
    }
    Write(MakeGfxPlainRecord<Record>(object, int32_t(length)));
    m_Writer->WriteArray(text, length);
}

#define GFX_NAME_DEFINE(name, Object)                                                                        \
    void GfxDeviceClient::name(Object object, const char* text)                                              \
    {                                                                                                        \
        RecordName<GfxRecord::name, Object>(object, text, &GfxDevice::name);                                 \
    }
GFX_NAME_COMMANDS(GFX_NAME_DEFINE)
#undef GFX_NAME_DEFINE

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration)
{
    if (streamCount < 0 || streamCount > kGfxMaxDrawStreams || rangeCount < 0 ||
        rangeCount > kGfxMaxDrawRanges || (streamCount > 0 && streams == nullptr) ||
        (rangeCount > 0 && ranges == nullptr))
    {
        ErrorStringMsg("DrawBuffers: %d streams and %d ranges cannot be drawn", streamCount, rangeCount);
        return;
    }
    if (!Records<GfxRecord::DrawBuffers>())
    {
        m_RealDevice->DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration);
        return;
    }
    Write(GfxRecord::DrawBuffers{indexBuffer, 0, streamCount, rangeCount, declaration});
    m_Writer->WriteArray(streams, sizeof(VertexStreamSource) * size_t(streamCount));
    m_Writer->WriteArray(ranges, sizeof(DrawBuffersRange) * size_t(rangeCount));
    m_Writer->Publish();
}
