// The client's read-back and statistics, plug-ins, stereo targets, uploads and profiling, display
// lists, device creation, asynchronous read-back, GPU sync records, names, and the generated
// commands of the table.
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

// ---- Read-back, statistics ----

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    // Without recording, the call goes through CallReal and its result is returned directly; the
    // rest of the method is the round trip to the render thread.
    if (!Records<GfxRecord::CaptureScreenshot>())
        return CallReal([&](GfxDevice& d)
                        { return d.CaptureScreenshot(left, bottom, width, height, rgba32); });
    bool result = false;
    if (!RenderThreadAnswers("CaptureScreenshot"))
        return false;
    // Both the pixel memory and `result` are passed by address, and `result` lives on this stack.
    // The wait must therefore come before the return, and only after it is `result` meaningful.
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
    // The check comes before the record, so a refused read-back queues nothing, leaves the image
    // alone and reports false.
    if (!RenderThreadAnswers("ReadbackImage"))
        return false;
    bool result = false;
    // The image is passed by address, not copied, so it has to stay in place until the handshake.
    // The render thread writes the outcome to `result`, which is read only after the wait.
    Write(GfxRecord::ReadbackImage{&image, left, bottom, width, height, destX, destY, &result});
    WaitForHandshake("ReadbackImage");
    return result;
}

// Marks the bound colour targets and the depth target for the statistics; with statistics off it
// costs one test. The loop is bounded by the array size as well as by the count.
void GfxDeviceClient::BeforeDrawCall()
{
    if (!m_StatsOn)
        return;
    for (int i = 0; i < m_BoundColorCount && i < kMaxSupportedRenderTargets; ++i)
        MarkContent(m_BoundColor[i], 2);
    MarkContent(m_BoundDepth, 2);
}

// The base class and the stall counter are reset on the client at once, while the device's own
// start of frame takes its place in the command order.
void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    ResetMainThreadStallTicks();
    RecordOrCall<GfxRecord::BeginFrameStats>(&GfxDevice::BeginFrameStats);
}

void GfxDeviceClient::SynchronizeStats()
{
    if (m_Threaded)
    {
        // The copy is taken before the record is written, so it shows what the worker had until
        // now. Whatever this record brings about is seen by a later call at the earliest.
        m_Stats = m_Worker->CopyStats();
        Write(GfxRecord::SynchronizeStats{});
    }
    else
    {
        // Here the order is the reverse of the threaded branch: the device synchronizes first, so
        // the statistics read next are already current.
        m_RealDevice->SynchronizeStats();
        m_Stats = m_RealDevice->GetFrameStats();
    }
}

// ---- Plug-ins, stereo targets, uploads, profiling ----

void GfxDeviceClient::InsertCallbackWithData(GfxPluginDataCallback callback, int eventId, void* data,
                                             int dataSize)
{
    if (!Records<GfxRecord::InsertCallbackWithData>())
    {
        m_RealDevice->InsertCallbackWithData(callback, eventId, data, dataSize);
        return;
    }
    // A size of 0 with a non-null pointer is valid: the pointer itself is then the payload.
    if (dataSize < 0 || (dataSize > 0 && data == nullptr))
    {
        ErrorStringMsg("InsertCallbackWithData: %d bytes without data", dataSize);
        return;
    }
    GfxRecord::InsertCallbackWithData r{};
    // The callback is copied as raw bytes into the record's field, which avoids a cast from a
    // function pointer.
    std::memcpy(&r.callback, &callback, sizeof(r.callback));
    r.eventId = eventId;
    r.dataSize = dataSize;
    m_Writer->WriteRecord(GfxCommand::InsertCallbackWithData, kGfxCmdNone, &r, sizeof(r));
    // With a size of 12, the 12 bytes are copied and the caller may reuse its memory. With 0, the
    // value of the pointer is written, 8 bytes on a 64-bit platform, so what it points at must
    // live until the callback has used it. A reader tells the two forms apart by dataSize.
    if (dataSize > 0)
        m_Writer->WriteArray(data, size_t(dataSize));
    else
        m_Writer->WriteArray(&data, sizeof(data));
    m_Writer->Publish();
}

void GfxDeviceClient::SetSinglePassStereo(int mode)
{
    // Setting the mode already in force writes nothing to the stream.
    if (mode != GetSinglePassStereoMode())
        RecordChange<GfxRecord::SetSinglePassStereo>([&] { GfxDevice::SetSinglePassStereo(mode); },
                                                     &GfxDevice::SetSinglePassStereo, mode);
}

void GfxDeviceClient::RecordEndDynamicVBOFrame(uint32_t frameNumber)
{
    RecordOrCall<GfxRecord::EndDynamicVBOFrame>(&GfxDevice::EndDynamicVBOFrame, frameNumber);
}

// This has no direct branch: it writes to the current writer whatever the mode. The record holds
// strides and counts, from which the lengths of the two blocks behind it follow.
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
    // Widening the stride first keeps the product from being computed in 32 bits. A stride of 32
    // and 100 vertices give 3200 bytes.
    m_Writer->WriteBufferData(vertices, size_t(vertexStride) * vertexCount, false);
    // A chunk without indices has no second block at all, which a reader sees from indexCount
    // being 0.
    if (indexCount != 0)
        m_Writer->WriteBufferData(indices, size_t(indexStride) * indexCount, false);
    m_Writer->Publish();
}

void GfxDeviceClient::RecordDynamicVBODraw(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                                           VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                                           uint32_t rangeCount)
{
    // The handle's bytes are stored in the record, and the ranges are copied behind it, so neither
    // has to outlive this call. The vertex declaration travels as a pointer.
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
    // Recordings do not nest. The refused call changes nothing, so the recording already open
    // continues undisturbed.
    if (m_RecordDepth > 0)
    {
        ErrorString("GfxDeviceClient: BeginRecording while a recording is open");
        return false;
    }
    m_RecordDepth = 1;
    m_NotRecordable = false;
    // Serializing is forced on so that commands are written even by a client that otherwise calls
    // the device directly. The old setting is kept for EndRecording.
    m_SerializeBeforeRecording = m_Serialize;
    m_Serialize = true;
    // Rewinding drops leftover bytes before the writer is switched. From then on whatever goes
    // through m_Writer lands in the recording, while code that uses m_RingWriter, such as
    // asynchronous read-back, bypasses it.
    m_RecordQueue->RewindWriter();
    m_Writer = m_RecordWriter;
    m_RecordPatches = ParameterPatchRecorder();
    m_RecordHasStateValue = false;
    m_RecordStateValue = 0;
    m_RecordHasStencil = false;
    m_RecordStencil = nullptr;
    // Recorded commands change the client's current stencil state although the device has not run
    // them, so the present one is saved to be put back at the end.
    m_StencilBeforeRecording = m_CurrentStencil;
    // Slot 0 holds the stages as the client sees them and slot 1 those of the recording, which
    // starts as a copy of slot 0.
    std::memcpy(m_StageActive[1], m_StageActive[0], sizeof(m_StageActive[0]));
    std::memcpy(m_StageProgram[1], m_StageProgram[0], sizeof(m_StageProgram[0]));
    m_RecordShadersSet = false;
    return true;
}

// The client's value changes in any case. While recording, it is also noted for the list; if it is
// set several times, the last value counts.
void GfxDeviceClient::SetDisplayListStateValue(int32_t value)
{
    GfxDevice::SetDisplayListStateValue(value);
    if (m_RecordDepth == 0)
        return;
    m_RecordHasStateValue = true;
    m_RecordStateValue = value;
}

// Closes the stream, restores what BeginRecording saved and turns the queue's bytes into a list. A
// null result is not always an error: a list that cannot be replayed is run once here and
// released.
ThreadedDisplayList* GfxDeviceClient::EndRecording()
{
    if (m_RecordDepth == 0)
    {
        ErrorString("GfxDeviceClient: EndRecording without BeginRecording");
        return nullptr;
    }
    // The end marker has to be in the queue before the list is created from the queue's used size.
    m_RecordWriter->WriteRecord(GfxCommand::EndOfStream, kGfxCmdNone, nullptr, 0);
    // The depth must be back at 0 before CallDisplayList is reached below, since that method
    // refuses to work while a recording is open.
    m_RecordDepth = 0;
    m_Serialize = m_SerializeBeforeRecording;
    m_Writer = m_RingWriter;
    ThreadedDisplayList* list = ThreadedDisplayList::Create(m_RecordQueue->GetReadBuffer(),
                                                            m_RecordQueue->GetUsedSize(), &m_RecordPatches);
    // Only now may the queue be rewound: the list was created from its read buffer and used size
    // just above.
    m_RecordQueue->RewindWriter();
    m_RecordPatches = ParameterPatchRecorder();
    if (m_RecordHasStateValue)
        list->SetStateValue(m_RecordStateValue);
    if (m_RecordHasStencil)
        list->SetStencilState(m_RecordStencil);
    // The recording has not run on the device, so the client returns to the earlier stencil state.
    // Running the list later applies its own through LeaveDisplayListState.
    m_CurrentStencil = m_StencilBeforeRecording;
    // The flags must reach the list before slot 1 is cleared below.
    if (m_RecordShadersSet)
        list->SetProgramFlags(m_StageActive[1], m_StageProgram[1]);
    m_RecordShadersSet = false;
    std::memset(m_StageActive[1], 0, sizeof(m_StageActive[1]));
    std::memset(m_StageProgram[1], 0, sizeof(m_StageProgram[1]));
    if (!m_NotRecordable)
        return list;
    // Its one effect: the recorded part runs now, in order.
    CallDisplayList(list);
    // Drops the creator's reference. If the call was queued, CallDisplayList has added one of its
    // own, so the list survives until it has run.
    list->Release();
    return nullptr;
}

// Runs the recording once with the given sheet, replayable or not. On true the caller receives the
// list and its reference; on false `out` stays null, although the commands have been issued unless
// an error stopped them.
bool GfxDeviceClient::EndRecording(ThreadedDisplayList** out, const ShaderPropertySheet& sheet)
{
    *out = nullptr;
    if (m_RecordDepth == 0)
    {
        ErrorString("GfxDeviceClient: EndRecording without BeginRecording");
        return false;
    }
    // The flag is read and then cleared because the other EndRecording would otherwise run the
    // list without the sheet and return null, leaving nothing to call here.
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

// Replays a list with values taken from the sheet and the built-in parameters. A client that is
// not serializing patches and runs it on the spot; otherwise a record and the values go into the
// stream. A null list is ignored.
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
        // The buffer is a member reused between calls and is not cleared on resizing, so it must
        // be filled before it is applied, and applied before the list runs.
        m_PatchValues.resize_uninitialized(patchBytes);
        list->FillPatchValues(sheet, GetBuiltinParamValues(), m_PatchValues.data());
        list->ApplyPatchValues(m_PatchValues.data(), patchBytes);
        m_Worker->RunDisplayList(*list);
        LeaveDisplayListState(*list);
        return;
    }
    // The values need one contiguous piece of the ring. Testing this before AddRef and before the
    // record means a refused call leaves neither an extra reference nor a half-written command.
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
    // The record was written with its publish flag masked out, so the values can still be added
    // behind it; the Publish below releases both together. A list without patches reserves
    // nothing.
    if (patchBytes != 0)
    {
        uint8_t* values = static_cast<uint8_t*>(m_Writer->ReserveArray(patchBytes));
        if (values != nullptr)
            list->FillPatchValues(sheet, GetBuiltinParamValues(), values);
    }
    m_Writer->Publish();
    // The render thread may not have run the list yet, but the client takes over its final state
    // now, so that the calls that follow see the state they will find in stream order.
    LeaveDisplayListState(*list);
}

void GfxDeviceClient::LeaveDisplayListState(const ThreadedDisplayList& list)
{
    // Only a value the recording set: a list that set none leaves the client's as it was.
    if (list.HasStateValue())
        GfxDevice::SetDisplayListStateValue(list.GetStateValue());
    // Likewise the stages: only a list that bound programs changes what the client answers.
    if (list.HasProgramFlags())
    {
        // Whole slots are replaced, not single stages. Since a recording starts from a copy of
        // slot 0, a stage it never touched returns to what it was when the recording began.
        std::memcpy(m_StageActive[0], list.GetProgramFlags(), sizeof(m_StageActive[0]));
        std::memcpy(m_StageProgram[0], list.GetStagePrograms(), sizeof(m_StageProgram[0]));
    }
    // And the stencil state, so a later SetStencilRef names the state the list left on the device.
    if (list.HasStencilState())
        m_CurrentStencil = static_cast<const ClientStencilState*>(list.GetStencilState());
}

// ---- Creation ----

GfxDevice* CreateGfxDeviceClientForMode(GfxDeviceRenderer renderer, size_t ringSize)
{
    // There are three outcomes: the platform device itself in direct mode, a client wrapped around
    // it in the other modes, or null when the platform device or the connection fails.
    const GfxThreadingMode mode = GetGfxThreadingMode();
    if (mode == GfxThreadingMode::Direct)
        return CreatePlatformGfxDevice(renderer);
    // ClientSingleThreaded still creates a client, but one without a render thread; each remaining
    // mode counts as threaded.
    const bool threaded = mode != GfxThreadingMode::ClientSingleThreaded;
    GfxDevice* real = CreatePlatformGfxDevice(renderer);
    if (real == nullptr)
        return nullptr;
    // Logged once the real device exists: an API that cannot be created announces no client.
    LogStringMsg("GfxDevice: creating device client; threaded=%i", threaded ? 1 : 0);
    GfxDeviceClient* client =
        NEW_WITH_LABEL(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, threaded, ringSize);
    SetRealGfxDevice(real);
    // Ownership passes to the client before Connect is tried, which is why the failure branch
    // deletes the client and does not touch the real device itself.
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
    // m_Threaded is tested as well because BeginRecording switches m_Serialize on even for a
    // client without a render thread. The ring writer is used so that the command never ends up
    // inside a display list.
    if (m_Threaded && m_Serialize)
    {
        m_RingWriter->Write(GfxRecord::CreateAsyncReadbackData{proxy});
        return proxy;
    }
    // In the direct form the real object exists on return, and its status is copied so that the
    // proxy starts with the same answer. The queued form returns before realData is set.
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
    // The real data goes first, because the proxy holds the pointer to it. It may be null, in
    // which case only the proxy is freed.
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
    // The count numbers the requests and travels with each record: after two earlier requests, the
    // third carries 3. This lets a completion be matched to the request it belongs to.
    ++proxy->requestsIssued;
    if (m_Threaded && m_Serialize)
    {
        m_RingWriter->Write(GfxRecord::RequestAsyncReadbackData{proxy, request, proxy->requestsIssued});
        // The client marks the request as in flight itself, without waiting for the render thread.
        // UpdateAsyncReadbackData relies on this, as it sends nothing for any other status.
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

// Without `wait` this takes whatever has completed and queues another check if the request is
// still in flight, so a new result may show only on a later call. With `wait` it blocks until the
// render thread has answered.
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
    // A result that has already arrived is taken first; if that ends the flight, no command is
    // needed.
    proxy->TakeCompletedStatus();
    if (proxy->status != kGfxAsyncReadbackInFlight)
        return;
    // When the render thread cannot answer, nothing is queued and the status stays in flight.
    if (wait && !RenderThreadAnswers("UpdateAsyncReadbackData"))
        return;
    m_RingWriter->Write(GfxRecord::UpdateAsyncReadbackData{proxy, GfxByteSlot{uint8_t(wait ? 1 : 0), {}},
                                                           proxy->requestsIssued});
    if (!wait)
        return;
    WaitForRenderThread(m_Worker->ReadbackDone(), "UpdateAsyncReadbackData");
    // The status has to be taken again, since the one read above dates from before the wait.
    proxy->TakeCompletedStatus();
}

// ---- GPU sync records ----

bool GfxDeviceClient::IsGpuSyncRecordComplete(const GpuSyncRecord& record)
{
    // Only the real device's thread, or a client without a render thread, can ask the device.
    // Elsewhere the answer is false, which means "not known to be complete" and not that the GPU
    // is still busy.
    if (!m_Threaded || IsRealGfxDeviceThread())
        return m_RealDevice->IsGpuSyncRecordComplete(record);
    return false;
}

// The command is queued only from the client's own thread, while threaded and serializing; any
// other caller goes straight to the real device. It uses the ring writer, so a release during a
// recording is not captured in the list.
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

// ---- The generated commands of the command table (rows G and M) ----

#define GFX_CLIENT_DEFINE(id, name, flags, fields, how) GFX_CMD_BY_KIND(GFX_CLIENT_DEFINE_, name, how)
// Such a command has no state on the client: the method records its arguments or calls the real
// device with them.
#define GFX_CLIENT_DEFINE_Gen(name, parameters, arguments)                                                   \
    void GfxDeviceClient::name parameters                                                                    \
    {                                                                                                        \
        RecordOrCall<GfxRecord::name>(&GfxDevice::name GFX_CMD_LEADING_COMMA arguments);                     \
    }
// The base-class method runs first, so the client's own copy of the state is up to date when
// asked, even though the device receives the command later.
#define GFX_CLIENT_DEFINE_Mirror(name, parameters, arguments)                                                \
    void GfxDeviceClient::name parameters                                                                    \
    {                                                                                                        \
        GfxDevice::name arguments;                                                                           \
        RecordOrCall<GfxRecord::name>(&GfxDevice::name GFX_CMD_LEADING_COMMA arguments);                     \
    }
// These two kinds expand to nothing, so the table defines no method for them here and each needs a
// definition elsewhere.
#define GFX_CLIENT_DEFINE_Hook(name, parameters, arguments)
#define GFX_CLIENT_DEFINE_Hand(name, reason, why)
// Each row of the table becomes one method or nothing, depending on its kind. The helper macros
// are undefined right after, as they serve this expansion alone.
GFX_COMMAND_TABLE(GFX_CLIENT_DEFINE, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_TAG_G, GFX_CMD_TAG_M,
                  GFX_CMD_TAG_K, GFX_CMD_TAG_H)
#undef GFX_CLIENT_DEFINE
#undef GFX_CLIENT_DEFINE_Gen
#undef GFX_CLIENT_DEFINE_Mirror
#undef GFX_CLIENT_DEFINE_Hook
#undef GFX_CLIENT_DEFINE_Hand

// ---- Names and buffer draws ----

template <class Record, class Object>
void GfxDeviceClient::RecordName(Object object, const char* text,
                                 void (GfxDevice::*operation)(Object, const char*))
{
    // The direct branch has to translate the client's object into the real one before the call;
    // the recorded branch puts the client's object into the record as it is.
    if (!Records<Record>())
    {
        (m_RealDevice->*operation)(GfxClientToReal(object), text);
        return;
    }
    // The terminator is included: "Sky" is sent as 4 bytes, an empty text as 1, and a null text as
    // 0, which keeps null and empty apart.
    const size_t length = text != nullptr ? std::strlen(text) + 1 : 0;
    if (length > size_t(INT32_MAX))
    {
        ErrorString("GfxDeviceClient: a name of more than 2 GiB is not sent");
        return;
    }
    Write(MakeGfxPlainRecord<Record>(object, int32_t(length)));
    m_Writer->WriteArray(text, length);
}

// Each of these methods only picks the record type and the matching device operation; RecordName
// does the work for all of them.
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
    // The check precedes both paths, so the limits hold for direct drawing too. Null arrays are
    // accepted when their counts are 0.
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
    // Streams and ranges are copied behind the record, so the caller's arrays may go after the
    // return. The index buffer and the declaration travel as pointers.
    Write(GfxRecord::DrawBuffers{indexBuffer, 0, streamCount, rangeCount, declaration});
    m_Writer->WriteArray(streams, sizeof(VertexStreamSource) * size_t(streamCount));
    m_Writer->WriteArray(ranges, sizeof(DrawBuffersRange) * size_t(rangeCount));
    m_Writer->Publish();
}
