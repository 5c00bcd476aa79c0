/*
 * Presents the GfxDevice interface to the main thread and either writes each call as a command
 * into a ring for the render thread or makes it on the real device at once. m_Threaded says that a
 * ring and a render thread are in use, while m_Serialize says whether calls go there now; taking
 * ownership turns it off and the last release turns it on again. Connect must come before calls
 * that need the real device, and it copies the values that are later answered without asking the
 * render thread. Waits publish the ring first, since the render thread cannot answer commands it
 * cannot see. State objects are cached on the client and handed out in place of the device's own,
 * and stencil state is tracked separately for the main stream and for recordings.
 */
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

namespace
{
// Relaxed ordering is enough: the total is a statistic and no other data is read on the strength
// of it.
std::atomic<uint64_t> g_MainThreadStallTicks{0};
// Zero until the first block, which keeps the hook from measuring a wait with no start time.
uint64_t g_StallStart = 0;

// Steady clock in nanoseconds, so the stall total is in nanoseconds too and clock adjustments
// cannot make a difference negative.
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
        // Published before the clock is read, so the measured stall covers the wait and not the
        // publishing.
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
        // The queue is passed as its own context, which is what OnWriterWait casts the pointer
        // back to.
        m_CommandQueue->SetWriterWaitHook(&GfxDeviceClient::OnWriterWait, m_CommandQueue);
        // The ring lives as long as the client: its pages are touched once here, before either side
        // uses it, so no frame pays for first-touch page faults.
        if (const uint8_t* ring = m_CommandQueue->GetReadBuffer())
            std::memset(const_cast<uint8_t*>(ring), 0, m_CommandQueue->GetCapacity());
        m_RingWriter = NEW_WITH_LABEL(GfxCommandWriter, kMemGfxThread)(*m_CommandQueue);
        m_Writer = m_RingWriter;
    }
    // The recording queue is growable and exists without a render thread as well.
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
            // Nested acquires are collapsed so that one release does the real handover: from 3, a
            // plain release would only count down to 2 and leave the device with this thread. The
            // render thread must have it back before it is told to quit.
            m_OwnershipCount = 1;
            ReleaseThreadOwnership();
        }
        // Written through m_RingWriter, not m_Writer, so it is certain to go into the ring. The
        // join comes after the handshake, and only then is the device deleted.
        m_RingWriter->WriteRecord(GfxCommand::Quit, GfxRecord::Quit::kFlags, nullptr, 0);
        WaitForHandshake("Quit");
        m_Worker->JoinRenderThread();
    }
    if (m_OwnsRealDevice && m_RealDevice != nullptr)
    {
        // The global pointer is cleared only if it still names this device; another one set since
        // then is left alone.
        if (RealGfxDevicePtr() == m_RealDevice)
            SetRealGfxDevice(nullptr);
        DeleteWithLabel(m_RealDevice, kMemGfxDevice);
        m_RealDevice = nullptr;
    }
    // The worker was built on the queue and the writers refer to their queues, so each goes before
    // the queue it uses.
    DeleteWithLabel(m_Worker, kMemGfxThread);
    DeleteWithLabel(m_RingWriter, kMemGfxThread);
    DeleteWithLabel(m_CommandQueue, kMemGfxThread);
    DeleteWithLabel(m_RecordWriter, kMemGfxThread);
    DeleteWithLabel(m_RecordQueue, kMemGfxThread);
    // The caches own their state objects. They are freed after the join, because commands in the
    // ring carry the addresses of these objects.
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
    // The worker gets its device before StartWorkerThread, so the new thread finds it set.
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
    // Set after the copies above, which overwrite every RenderSurfaceBase field. The resolve
    // surfaces are cleared for the same reason: the wrappers must not keep the real surfaces'
    // pointers.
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
        // With both flags off, later calls take the direct path. The result is false, yet the
        // client stays connected and usable.
        m_Threaded = false;
        m_Serialize = false;
        return false;
    }
    // The render thread owns the device from here on.
    AcquireThreadOwnership();
    // Called between acquire and release, while the render thread has given the device up. Devices
    // that are not a GfxThreadableDevice skip it.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice))
        threadable->OnDeviceThreadAttached(false);
    ReleaseThreadOwnership();
    return true;
}

bool GfxDeviceClient::StartWorkerThread()
{
    return StartRenderThread(*m_Worker);
}

// Asked before a wait: with no render thread, nobody would raise the signal and the caller would
// sleep forever.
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
    // Without this the command that leads to the signal could stay unpublished, and both threads
    // would wait for each other.
    m_RingWriter->Publish();
    signal.WaitForSignal();
    return true;
}

// ---- Frames, fences, ownership ----

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    // Nested calls only count. Just the outermost acquire and its matching release talk to the
    // render thread.
    if (m_OwnershipCount > 0)
    {
        ++m_OwnershipCount;
        return;
    }
    if (!RenderThreadAnswers("AcquireThreadOwnership"))
        return;
    m_RingWriter->WriteRecord(GfxCommand::OwnershipToMainThread, GfxRecord::OwnershipToMainThread::kFlags,
                              nullptr, 0);
    // The render thread has to let go before the real device is acquired here. m_Serialize changes
    // last, so no call goes directly to the device before this thread owns it.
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
    // The mirror of the acquire: this thread gives the device up first, then tells the render
    // thread to take it. The command must come after, or both could hold the device at once.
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
    // Holds the main thread back until the pending present is done, so frames do not pile up in
    // the ring. While this thread owns the device the wait is skipped and the flag stays set,
    // leaving the signal for a later BeginFrame.
    if (m_Serialize && m_PresentPending)
    {
        WaitForRenderThread(m_Worker->PresentDone(), "BeginFrame");
        m_PresentPending = false;
    }
    // Read from the device only when calls go to it directly; otherwise the value from Connect or
    // an earlier frame stays in use.
    if (!m_Serialize)
        m_DeviceHashSeed = m_RealDevice->GetDeviceHashSeed();
    RecordOrCall<GfxRecord::BeginFrame>(&GfxDevice::BeginFrame);
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without an open frame is ignored, so a second call in a row sends nothing.
    if (!m_State.insideFrame)
        return;
    m_State.insideFrame = false;
    m_State.stateDirty = true;
    RecordOrCall<GfxRecord::EndFrame>(&GfxDevice::EndFrame);
}

void GfxDeviceClient::PresentFrameEx(int value)
{
    m_BackBufferColorWrapper.contentState = 0;
    m_BackBufferDepthWrapper.contentState = 0;
    if (!m_Serialize)
    {
        // -1 stands for a present without a value and goes to the plain PresentFrame.
        if (value == -1)
            m_RealDevice->PresentFrame();
        else
            m_RealDevice->PresentFrameEx(value);
        return;
    }
    GfxRecord::PresentFrame r{};
    // Only the first present since the last wait asks for a signal, because BeginFrame waits once
    // however many there were. Two presents in a row write 1, then 0; a second signal would let a
    // later BeginFrame pass too early.
    r.signal.value = m_PresentPending ? 0 : 1;
    m_PresentPending = true;
    r.param = value;
    r.presentCount = ++m_PresentCount;
    Write(r);
}

bool GfxDeviceClient::IsPresentEnabled()
{
    // With a render thread the answer is true without asking the device.
    return m_Threaded ? true : m_RealDevice->IsPresentEnabled();
}

void GfxDeviceClient::FinishCommands()
{
    if (Records<GfxRecord::FinishCommands>())
    {
        // Checked before writing, so no command is left in a ring that nobody reads.
        if (!RenderThreadAnswers("FinishCommands"))
            return;
        Write(GfxRecord::FinishCommands{});
        WaitForHandshake("FinishCommands");
    }
    else
        CallReal([](GfxDevice& d) { d.FinishCommands(); });
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    // Always on the ring, also while recording: a fence counts the render thread's progress.
    m_RingWriter->Write(GfxRecord::InsertCPUFence{});
    // The record does not carry this number. It has to advance exactly once per record written for
    // the two threads' counts to agree.
    m_CpuFence = NextGfxCpuFence(m_CpuFence);
    return uint32_t(m_CpuFence);
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    // Looks ahead without advancing: it is the number the next InsertCPUFence will return.
    return m_Threaded ? uint32_t(NextGfxCpuFence(m_CpuFence)) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    const int32_t value = int32_t(fence);
    // The signed difference keeps the order right when the counter wraps: fence 1 against
    // 0xFFFFFFFF gives 2, so it is newer. A fence not yet inserted is refused, as waiting for it
    // would never end.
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
    // Without a device the state counts as valid, so HandleInvalidState returns early and does not
    // reach the null pointer.
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::CanRender()
{
    return m_RealDevice == nullptr || m_RealDevice->CanRender();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    const bool wasInFrame = m_State.insideFrame;
    // The frame is closed before ownership changes hands, so its end is queued ahead of the
    // handover. It is reopened only if the device recovered; on failure the client stays outside a
    // frame.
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
    // Answered from the copy taken in Connect, with no round trip to the render thread.
    return m_CapsRenderer;
}

VertexStreamSource GfxDeviceClient::GetDefaultVertexBuffer(int kind, uint32_t)
{
    // The second argument is ignored: Connect asked for both streams with a value of 1. Kinds
    // other than 0 and 1 give an empty source.
    return kind == 0 || kind == 1 ? m_DefaultStreams[kind] : VertexStreamSource();
}

// ---- Global state ----

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    // Forgets the current stencil state. Outside a recording, the next SetStencilRef that goes to
    // the ring then has to start from a default state.
    NoteStencilState(nullptr, RecordOrCall<GfxRecord::InvalidateState>(&GfxDevice::InvalidateState));
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (m_StatsOn)
    {
        // Bit 0 covers the bound colour surfaces, and bits 1 and 2 (mask 6) share the depth
        // surface: flags of 4 mark only the depth surface, flags of 7 mark both kinds. The marks
        // are kept only while m_StatsOn is set; the clear is sent either way.
        if ((clearFlags & 1u) != 0)
            for (int i = 0; i < m_BoundColorCount && i < kMaxSupportedRenderTargets; ++i)
                MarkContent(m_BoundColor[i], 1);
        if ((clearFlags & 6u) != 0)
            MarkContent(m_BoundDepth, 1);
    }
    RecordOrCall<GfxRecord::Clear>(&GfxDevice::Clear, clearFlags, color, depth, stencil);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    // Setting the value already held sends nothing. A real change is passed on with both the base
    // setter for the client's copy and the call for the device.
    if (invert != GetInvertProjectionMatrix())
        RecordChange<GfxRecord::SetInvertProjectionMatrix>([&]
                                                           { GfxDevice::SetInvertProjectionMatrix(invert); },
                                                           &GfxDevice::SetInvertProjectionMatrix, invert);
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
    // Equal descriptions share one object: a hit returns the earlier pointer and writes no
    // command.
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
        // Only the object's address goes into the stream, so the object must stay in place until
        // the render thread has read it; the cache frees it only in the destructor. The caller
        // gets the pointer before the device has made its own state.
        m_Writer->WriteRecord(command, kGfxCmdPublish, &pointer, sizeof(pointer));
    }
    else
        object->real = create(*m_RealDevice, object->desc);
    return object;
}

// The returned pointer is really the client's object cast to the device's type. It must not be
// used as a real device state; SetStencilState casts it back before tracking it.
#define GFX_CLIENT_CREATE_STATE(Kind)                                                                        \
    Device##Kind##State* GfxDeviceClient::Create##Kind##State(const Gfx##Kind##State& state)                 \
    {                                                                                                        \
        return reinterpret_cast<Device##Kind##State*>(FindOrCreateState(                                     \
            m_##Kind##States, state, GfxCommand::Create##Kind##State,                                        \
            [](GfxDevice& d, const Gfx##Kind##State& s) { return d.Create##Kind##State(s); }));              \
    }
GFX_STATE_KINDS(GFX_CLIENT_CREATE_STATE)
#undef GFX_CLIENT_CREATE_STATE

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const bool recorded =
        RecordOrCall<GfxRecord::SetStencilState>(&GfxDevice::SetStencilState, state, stencilRef);
    if (state != nullptr) // the devices ignore a null state
        NoteStencilState(reinterpret_cast<const ClientStencilState*>(state), recorded);
}

void GfxDeviceClient::NoteStencilState(const ClientStencilState* state, bool recorded)
{
    // During a recording the state belongs to one of two places. If the command was recorded, the
    // list now sets its own stencil state; if it ran at once, it changed the main stream, and that
    // is the state to remember from before the recording.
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
    // One static object, so each call returns the same address, and it can never equal a state
    // from the cache.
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
    // The record holds a state and a reference together, so a reference alone needs some state to
    // go with it. A newly created default writes its create command first, which puts it ahead of
    // the record that uses it.
    if (m_CurrentStencil == nullptr)
        m_CurrentStencil = reinterpret_cast<const ClientStencilState*>(CreateStencilState(GfxStencilState()));
    Write(GfxRecord::SetStencilState{const_cast<ClientStencilState*>(m_CurrentStencil), stencilRef});
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    // The client's copy changes at once, while the device may follow only when the render thread
    // gets there.
    m_SRGBWrite = enable;
    RecordOrCall<GfxRecord::SetSRGBWrite>(&GfxDevice::SetSRGBWrite, enable);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_State.userBackface = enable;
    RecordOrCall<GfxRecord::SetUserBackfaceMode>(&GfxDevice::SetUserBackfaceMode, enable);
}

void GfxDeviceClient::SetForceCullMode(int mode)
{
    // Kept in m_State and sent on every call, even when the mode is the same as before.
    m_State.forcedCullMode = mode;
    RecordOrCall<GfxRecord::SetForceCullMode>(&GfxDevice::SetForceCullMode, mode);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    RecordOrCall<GfxRecord::SetWireframe>(&GfxDevice::SetWireframe, wire);
}

// ---- Matrices and stereo ----

void GfxDeviceClient::SetStereoActiveEye(int eye)
{
    // Compared with the base class's value, which is the client's own and needs no answer from the
    // render thread. Selecting the eye already active writes no command.
    if (eye != GfxDevice::GetStereoActiveEye())
        RecordChange<GfxRecord::SetStereoActiveEye>([&] { GfxDevice::SetStereoActiveEye(eye); },
                                                    &GfxDevice::SetStereoActiveEye, eye);
}
