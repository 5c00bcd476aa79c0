// The client's render surfaces (wrappers with the real device's records behind them), textures and
// immediate mode.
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

// ---- Render surfaces: wrappers with the real device's records behind them ----

namespace
{
// The cast is unchecked, so the surface must be one of the client's wrappers; a record of the real
// device passed here would be read with the wrong layout. Null stays null through static_cast,
// which lets callers test the pointer after the cast.
GfxClientRenderSurface* Wrapper(RenderSurfaceBase* surface)
{
    return static_cast<GfxClientRenderSurface*>(surface);
}
} // namespace

// Null is accepted because callers pass bound slots straight in, and an empty colour slot or a
// missing depth surface is null. The state lives in the wrapper alone: nothing is recorded and the
// real device is not called.
void GfxDeviceClient::MarkContent(GfxClientRenderSurface* surface, int32_t state)
{
    if (surface != nullptr)
        surface->contentState = state;
}

// Records<...>() chooses between the two paths that recur below: write a record for the render
// thread, or call the real device at once. When the allocation is recorded, the caller gets its
// wrapper before this thread has seen any real surface, so client code must not count on
// wrapper->real being set on return.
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
    // The two back-buffer wrappers are members of the client, not heap objects, so they must never
    // reach DeleteWithLabel. Null is ignored as well.
    if (wrapper == nullptr || wrapper == &m_BackBufferColorWrapper || wrapper == &m_BackBufferDepthWrapper)
        return;
    // A freed wrapper left in a bound slot would be touched again: SetRenderTargets and
    // ResetActiveTargetsContentState both write contentState through these pointers. The loop does
    // not stop at the first match, since one surface may sit in several slots.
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
    // The real surface goes first because its pointer is read out of the wrapper, which the next
    // line destroys.
    m_RealDevice->DeallocRenderSurface(wrapper->real);
    DeleteWithLabel(wrapper, kMemGfxThread);
}

// Shared body of the colour and depth versions, which differ in the record type and the device
// method passed in. On the recorded path true means only that the request was queued; a failure on
// the render thread does not come back through this result. On the direct path the device's own
// answer is returned.
template <class Record>
bool GfxDeviceClient::CreateSurfacePlatform(RenderSurfaceBase* surface, int format,
                                            bool (GfxDevice::*operation)(RenderSurfaceBase*, int))
{
    if (surface == nullptr)
        return false;
    // Runs before the fields are taken below, so that anything it sets in the surface travels with
    // them to the real record.
    m_RealDevice->EnsureResolveTextureID(surface);
    if (Records<Record>())
    {
        // The record carries the fields as they are now. The client may change the wrapper before
        // the render thread gets to this command, and the creation must not see those later
        // values.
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
    // Assigning through the base type copies only the common surface fields. Assigning the
    // wrappers whole would also copy the source's real pointer, leaving two wrappers on one real
    // surface and the destination's own one lost. contentState is then copied by name.
    static_cast<RenderSurfaceBase&>(*to) = static_cast<const RenderSurfaceBase&>(*from);
    to->contentState = from->contentState;
    RecordOrCall<GfxRecord::AliasRenderSurfacePlatform>(&GfxDevice::AliasRenderSurfacePlatform, destination,
                                                        source);
}

void GfxDeviceClient::IncrementRenderSurfaceVersion(RenderSurfaceBase* surface, int previousID)
{
    if (surface == nullptr)
        return;
    // The current fields go along with the old ID, so the real record is brought up to date before
    // the version step. The direct path below does the same in the same order: copy the fields
    // first, then call the device.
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
    // The wrapper is updated at once on both paths, so client code that looks at it after this
    // call already sees the discard, even while the command is still waiting in the stream.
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

// Inside a render pass the answer comes from the current sub-pass, otherwise from the slots filled
// by SetRenderTargets. An index out of range gives null in both cases.
RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    if (m_CurrentSubPass >= 0 && m_CurrentSubPass < int(m_RenderPass.subPasses.size()))
    {
        const SubPass& subPass = m_RenderPass.subPasses[m_CurrentSubPass];
        if (index < 0 || size_t(index) >= subPass.colors.size())
            return nullptr;
        // A sub-pass lists its colours as indices into the attachments of the pass. With colors
        // {2, 0}, index 1 yields attachment 0, not attachment 1.
        return m_RenderPass.attachments[subPass.colors[index]].surface;
    }
    return index >= 0 && index < m_BoundColorCount && index < kMaxSupportedRenderTargets ? m_BoundColor[index]
                                                                                         : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface()
{
    // Depth belongs to the pass as a whole, so the sub-pass number only tells whether a pass is
    // active. A negative depthAttachmentIndex means the pass has no depth, and the surface bound
    // outside the pass is not used in its place.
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

// Translates a setup that names client wrappers into one that names the real device's surfaces. It
// reads the real pointers, so it must run where those are already filled in: on the direct path
// that is at once, for recorded commands not before the allocation has been executed.
RenderTargetSetup GfxRealRenderTargetSetup(GfxDevice& real, const RenderTargetSetup& setup)
{
    RenderTargetSetup out = setup;
    const int count = std::clamp(setup.colorCount, 0, kMaxSupportedRenderTargets);
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        // Slots from the count onward are cleared even if the caller left pointers there, so no
        // wrapper pointer slips through to the real device. With a count of 2, slots 2 and up
        // become null whatever the setup holds.
        if (i >= count || setup.color[i] == nullptr)
        {
            out.color[i] = nullptr;
            continue;
        }
        // A wrapper without a real surface stands for the back buffer, so the device's current one
        // is used. Otherwise the resolve target is translated too and stored in the real surface
        // itself, not in the setup, so it stays there after this call.
        RenderSurfaceBase* surface = GfxRealSurfaceOf(setup.color[i]);
        if (surface == nullptr)
            surface = real.GetBackBufferColorSurface();
        else
            surface->resolveSurface = GfxRealSurfaceOf(setup.color[i]->resolveSurface);
        out.color[i] = surface;
    }
    if (setup.depth != nullptr)
    {
        // A null depth in the setup stays null, meaning no depth; only a wrapper that has no real
        // surface falls back to the device's back buffer.
        out.depth = GfxRealSurfaceOf(setup.depth);
        if (out.depth == nullptr)
            out.depth = real.GetBackBufferDepthSurface();
    }
    return out;
}

// The client's own bound state is updated first on both paths, so the GetActive... queries answer
// for the new targets without waiting for the render thread.
void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    const int count = std::clamp(setup.colorCount, 0, kMaxSupportedRenderTargets);
    GfxClientRenderSurface* color[kMaxSupportedRenderTargets] = {};
    for (int i = 0; i < count; ++i)
        color[i] = Wrapper(setup.color[i]);
    GfxClientRenderSurface* depth = Wrapper(setup.depth);
    // This must run before the slots are overwritten below, as it compares old with new. The
    // comparison is by place: if A was in slot 0 and the new setup is {B, A}, A counts as replaced
    // in slot 0 and gets state 3, although it is bound again in slot 1. A surface whose state is 0
    // keeps 0.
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
    // The full array is copied, not just count entries, so slots used by an earlier, larger setup
    // become null.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_BoundColor[i] = color[i];
    m_BoundDepth = depth;
    m_BoundColorCount = count;
    // A mismatch is logged but the targets are bound all the same. Only colour slot 0 is compared,
    // and a back buffer there is exempt. A 1920 x 1080 colour with a 1024 x 1024 depth, for
    // example, logs the error and goes on.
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

// Works on a copy of the attachment list, so the caller's setup keeps its wrappers. Sub-passes and
// the depth index refer to attachments by position and need no translation.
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
    // Without native passes the base class emulates them, and nothing is recorded for the pass as
    // such. RecordPassStep makes the same test, so the steps of a pass take the same route as its
    // beginning.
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
    // The limits are tested before anything is written, because the arrays below have fixed sizes
    // and a record already in the stream would promise data that never follows. A pass over a
    // limit is logged and dropped whole.
    if (setup.attachments.size() > size_t(kGfxMaxPassAttachments) ||
        setup.subPasses.size() > size_t(kGfxMaxSubPasses) || indexCount > size_t(kGfxMaxPassIndices))
    {
        ErrorStringMsg("BeginRenderPass: %zu attachments, %zu sub-passes and %zu indices cannot be recorded",
                       setup.attachments.size(), setup.subPasses.size(), indexCount);
        return;
    }
    GfxSubPassRecord subPasses[kGfxMaxSubPasses];
    int32_t indices[kGfxMaxPassIndices];
    // All sub-passes share one flat index array, inputs before colours for each. A first sub-pass
    // with colours {0, 1} and a second with input {0} and colour {2} give the indices 0, 1, 0, 2
    // and the counts (0, 2) and (1, 1). The reader needs those counts to split the array again, so
    // the order here is part of the format.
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
    // The record gives the lengths of the three arrays that follow, so their order and sizes must
    // match what the reader expects. The attachments are written as they stand, still naming
    // client wrappers.
    Write(GfxRecord::BeginRenderPass{int32_t(setup.attachments.size()), int32_t(setup.subPasses.size()),
                                     setup.depthAttachmentIndex, int32_t(indexCount)});
    m_Writer->WriteArray(setup.attachments.data(), sizeof(RenderPassAttachment) * setup.attachments.size());
    m_Writer->WriteArray(subPasses, sizeof(GfxSubPassRecord) * setup.subPasses.size());
    m_Writer->WriteArray(indices, sizeof(int32_t) * indexCount);
    // Comes after the last array, so that the record and its arrays are all written by the time of
    // the publish.
    m_Writer->Publish();
}

// A pass step: the base's emulation unless the device runs passes itself, then recorded or given to
// the real device through its checked entry point.
template <class Record, class Emulate>
void GfxDeviceClient::RecordPassStep(Emulate emulate, void (*validated)(GfxDevice&))
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
        emulate();
    else if (Records<Record>())
        Write(Record{});
    else
        validated(*m_RealDevice);
}

void GfxDeviceClient::NextSubPass()
{
    RecordPassStep<GfxRecord::NextSubPass>([this] { GfxDevice::NextSubPass(); }, &GfxNextSubPass);
}

void GfxDeviceClient::EndRenderPass()
{
    RecordPassStep<GfxRecord::EndRenderPass>([this] { GfxDevice::EndRenderPass(); }, &GfxEndRenderPass);
}

// Refreshes only the real pointers; the other fields of the wrappers are left alone. It is called
// after direct calls that can change which back buffers the device uses.
void GfxDeviceClient::TakeRealBackBuffers()
{
    RenderSurfaceBase* color = m_RealDevice->GetBackBufferColorSurface();
    RenderSurfaceBase* depth = m_RealDevice->GetBackBufferDepthSurface();
    m_BackBufferColorWrapper.real = color;
    m_BackBufferDepthWrapper.real = depth;
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Passing a back-buffer wrapper back in is allowed and skips the copy onto itself. Null leaves
    // that wrapper's fields as they were.
    if (color != nullptr && color != &m_BackBufferColorWrapper)
        static_cast<RenderSurfaceBase&>(m_BackBufferColorWrapper) = *color;
    if (depth != nullptr && depth != &m_BackBufferDepthWrapper)
        static_cast<RenderSurfaceBase&>(m_BackBufferDepthWrapper) = *depth;
    // Set after the copies, so the wrappers count as back buffers whatever the copied surfaces
    // said.
    m_BackBufferColorWrapper.isBackBuffer = 1;
    m_BackBufferDepthWrapper.isBackBuffer = 1;
    // RecordOrCall answers false when the device was called directly. Only then can the new real
    // surfaces be fetched here; in the recorded case the device has not run the command yet.
    if (!RecordOrCall<GfxRecord::SetBackBufferColorDepthSurface>(&GfxDevice::SetBackBufferColorDepthSurface,
                                                                 color, depth))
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
    // Tested before writing, since the handshake below would otherwise wait for a thread that
    // cannot reply.
    if (!RenderThreadAnswers("ResetBackBufferSurfaces"))
        return;
    // The record carries the addresses of both wrappers, and the client then waits, so that this
    // thread does not go on with the old back buffers.
    Write(GfxRecord::ResetBackBufferSurfaces{nullptr, &m_BackBufferColorWrapper, &m_BackBufferDepthWrapper});
    WaitForHandshake("ResetBackBufferSurfaces");
}

void GfxDeviceClient::SetActiveDisplay(int displayIndex)
{
    // Unlike ResetBackBufferSurfaces, this does not wait: the wrappers' addresses travel with the
    // command while the client carries on.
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
    // A size of 0 with null data is valid and records an upload without pixels. A negative size,
    // or a positive one without data, is refused before the record is written, so the stream never
    // holds a record whose block is missing.
    if (dataSize < 0 || (dataSize > 0 && data == nullptr))
    {
        ErrorStringMsg("UploadTexture2D: %d bytes without data", dataSize);
        return;
    }
    GfxRecord::UploadTexture2D r{uint32_t(texture), dimension, dataSize, width, height, format,
                                 mipCount,          flags,     0};
    m_Writer->WriteRecord(GfxCommand::UploadTexture2D, kGfxCmdNone, &r, sizeof(r));
    // The pixels follow their record directly. Bit 0 of the flags is passed on here, and the
    // worker derives the same argument from the recorded flags when it reads, so both ends must
    // treat that bit alike.
    m_Writer->WriteBufferData(data, size_t(dataSize), (flags & 1u) != 0);
}

// Common path of the other uploads. The callable runs on the spot when nothing is recorded, so it
// may capture the caller's arguments by reference. It gets the original values, not the clamped
// ones placed in the record.
template <class Record, class Call>
void GfxDeviceClient::RecordUpload(const Record& record, const uint8_t* data, size_t blockSize,
                                   uint32_t flags, Call direct)
{
    if (!Records<Record>())
    {
        direct(*m_RealDevice);
        return;
    }
    // Together with the clamping in the callers this catches oversized uploads: a record may hold
    // a size cut to INT32_MAX, but blockSize is the true size and is refused here before the
    // record is written.
    if (blockSize > size_t(INT32_MAX) || (blockSize > 0 && data == nullptr))
    {
        ErrorStringMsg("%s: %zu bytes of pixels without data, or too many",
                       FindGfxCommandInfo(int32_t(Record::kCommand))->name, blockSize);
        return;
    }
    Write(record);
    m_Writer->WriteBufferData(data, blockSize, (flags & 1u) != 0);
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
    // Computed in 64 bits because six faces can pass the int range. A face of 400,000,000 bytes
    // gives 2,400,000,000; the record field is cut to 2,147,483,647, and RecordUpload then refuses
    // the true total.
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
    // An element size over the limit is not multiplied; the test below refuses it by itself. Two
    // slices of 1,073,741,824 bytes come to 2,147,483,648, one more than INT32_MAX, and are
    // refused too. A depth of 0 or less gives a total of 0. This check precedes the choice of
    // path, so it also applies to direct calls.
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
    // Dividing the limit avoids an overflowing product, and the test for 0 faces avoids dividing
    // by zero. Two cubes have 12 faces, so up to 178,956,970 bytes per face pass and one more is
    // refused.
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
    // The record holds the address of a local variable, so this function must not return before
    // the render thread has written the answer. The handshake ensures that. If the thread cannot
    // answer, the caller gets {0, 0} and nothing is written.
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
    // Null data gives 0 bytes, which RecordUpload accepts, so the command is still recorded,
    // without pixels. The size in the record is clamped, while the true count goes to RecordUpload
    // for its limit check.
    RecordUpload(
        GfxRecord::UploadTexture2DLevelData{
            {int32_t(texture), width, height, format}, int32_t(std::min<size_t>(bytes, INT32_MAX)), level},
        static_cast<const uint8_t*>(data), bytes, 0,
        [&](GfxDevice& d) { d.UploadTexture2DLevelData(texture, width, height, format, level, data); });
}

void GfxDeviceClient::UpdateTextureFromPlugin(GfxPluginDataCallback callback, TextureUpdateParams* params)
{
    // The request travels by value: the caller's record may be gone when the render thread runs it.
    if (params != nullptr)
        RecordOrCall<GfxRecord::UpdateTextureFromPlugin>(&GfxDevice::UpdateTextureFromPlugin, callback,
                                                         params);
}

// ---- Immediate mode ----
// Forwarded only: the real device draws the geometry, so the client keeps no immediate state of its own.

void GfxDeviceClient::ImmediateEnd()
{
    // Comes first so that anything it records stands in the stream ahead of the draw that depends
    // on it.
    BeforeDrawCall();
    RecordOrCall<GfxRecord::ImmediateEnd>(&GfxDevice::ImmediateEnd);
}
