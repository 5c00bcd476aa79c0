// The worker's resource commands: buffers, render passes, render surfaces and targets, texture
// uploads and storage, image read-back and compute-buffer data.
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxCommandConvert.h"
#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorkerRead.h"
#include "Runtime/GfxDevice/threaded/GfxShaderPropertyLanes.h"
#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

using namespace GfxWorkerParts;

// Buffers: a buffer's contents (a data block of its size) follow the record when it has any.
void GfxDeviceWorker::ExecuteBufferContents(GfxBuffer* buffer, uint32_t flags, bool hasData,
                                            void (GfxDevice::*operation)(GfxBuffer*, const void*, uint32_t),
                                            GfxCommandReader& reader, bool& endRun)
{
    // Stays null when the command carries no contents, so the device operation then receives a
    // null pointer along with the flags.
    const void* data = nullptr;
    // The block's length is not in the record; it comes from the buffer's own description, so
    // desc.size must still equal the size the writer used or the commands behind it are read from
    // the wrong place. Bit 0 of the flags marks the data as persistent, in which case the writer's
    // pointer is handed over.
    if (hasData && !reader.ReadBufferData(buffer->desc.size, (flags & 1u) != 0, data))
        return StopRun(endRun);
    (m_Device->*operation)(buffer, data, flags);
    // Comes after the device call because data is only good until its space is given back. It also
    // runs when no block was read.
    reader.ReleaseBufferData();
}

void GfxDeviceWorker::Execute(const GfxRecord::InitializeBuffer& r, GfxCommandReader& reader, bool& endRun)
{
    // InitializeBuffer and UpdateBuffer differ only in the device method named here; the shared
    // helper handles the optional block, the failure of the stream and the release.
    ExecuteBufferContents(static_cast<GfxBuffer*>(r.buffer), r.flags, r.hasData.value != 0,
                          &GfxDevice::InitializeBuffer, reader, endRun);
}

void GfxDeviceWorker::Execute(const GfxRecord::UpdateBuffer& r, GfxCommandReader& reader, bool& endRun)
{
    ExecuteBufferContents(static_cast<GfxBuffer*>(r.buffer), r.flags, r.hasData != 0,
                          &GfxDevice::UpdateBuffer, reader, endRun);
}

// The whole write happens here: the recorded bytes arrive as one block, and the real device's
// begin, copy and end run back to back inside the callback.
void GfxDeviceWorker::Execute(const GfxRecord::EndBufferWrite& r, GfxCommandReader& reader, bool& endRun)
{
    GfxBuffer* buffer = static_cast<GfxBuffer*>(r.buffer);
    // The block is consumed before the range is checked, so a rejected write still leaves the
    // reader at the next command. The callback may capture by reference because WithDataBlock
    // calls it before returning.
    WithDataBlock(reader, endRun, size_t(uint32_t(r.bytesWritten)), false,
                  [&](const void* data)
                  {
                      const uint32_t size = buffer->desc.size;
                      const uint32_t offset = uint32_t(r.offset);
                      const uint32_t length = uint32_t(r.bytesWritten);
                      // The sum is 32-bit and can wrap, hence the separate tests of offset and
                      // length. With size 64, offset 0xFFFFFFF0 and length 32 the sum wraps to 16
                      // and passes the first test, but size < offset rejects it. Offset 48 with
                      // length 32 gives 80 and fails the first.
                      if (size < offset + length || size < offset || size < length)
                      {
                          ErrorString("Illegal offset/size in BeginBufferWrite()");
                      }
                      else
                      {
                          void* target = m_Device->BeginBufferWrite(buffer, offset, length);
                          // A null target or a zero length skips only the copy; EndBufferWrite
                          // still follows, so the begin above is paired.
                          if (target != nullptr && length != 0)
                              std::memcpy(target, data, length);
                          m_Device->EndBufferWrite(buffer, length);
                      }
                  });
}

// Render passes.
void GfxDeviceWorker::Execute(const GfxRecord::BeginRenderPass& r, GfxCommandReader& reader, bool& endRun)
{
    GfxDevice& device = *m_Device;
    const void* attachments = nullptr;
    const void* subPasses = nullptr;
    const void* indices = nullptr;
    // The counts are checked before they are multiplied into byte sizes. Short-circuiting then
    // reads the three arrays in stream order: attachments, sub-pass records, indices. A bad count
    // or a failed read ends the run, since the position of the next command is no longer known.
    if (r.attachmentCount < 0 || r.attachmentCount > kGfxMaxPassAttachments || r.subPassCount < 0 ||
        r.subPassCount > kGfxMaxSubPasses || r.indexCount < 0 || r.indexCount > kGfxMaxPassIndices ||
        !reader.ReadArray(sizeof(RenderPassAttachment) * size_t(r.attachmentCount), attachments) ||
        !reader.ReadArray(sizeof(GfxSubPassRecord) * size_t(r.subPassCount), subPasses) ||
        !reader.ReadArray(sizeof(int32_t) * size_t(r.indexCount), indices))
        return StopRun(endRun);
    RenderPassSetup setup;
    setup.depthAttachmentIndex = r.depthAttachmentIndex;
    setup.attachments.resize(size_t(r.attachmentCount));
    if (r.attachmentCount > 0)
        std::memcpy(static_cast<void*>(setup.attachments.data()), attachments,
                    sizeof(RenderPassAttachment) * size_t(r.attachmentCount));
    setup.subPasses.resize(size_t(r.subPassCount));
    // Position in the one index array that all sub-passes share, counted in indices, not bytes. It
    // never passes r.indexCount, so the subtraction in the check below cannot wrap.
    size_t next = 0;
    bool fits = true;
    for (int32_t i = 0; i < r.subPassCount && fits; ++i)
    {
        // Copied out byte by byte into a local, so the stream's data needs no particular
        // alignment. Example for the check that follows: with indexCount 5, a first sub-pass with
        // 1 input and 2 colors moves next to 3; a second one asking for 3 more exceeds the
        // remaining 2 and clears fits.
        GfxSubPassRecord record;
        std::memcpy(static_cast<void*>(&record),
                    static_cast<const uint8_t*>(subPasses) + size_t(i) * sizeof(record), sizeof(record));
        // The lists come from the record's own index total, never beyond it.
        fits = record.inputCount >= 0 && record.colorCount >= 0 &&
               size_t(record.inputCount) + size_t(record.colorCount) <= size_t(r.indexCount) - next;
        // Leaves before the lists are resized or copied, so no index is read past the end of the
        // array.
        if (!fits)
            break;
        SubPass& subPass = setup.subPasses[size_t(i)];
        subPass.readOnlyDepth = uint8_t(record.readOnlyDepth != 0);
        // The order of this list is part of the stream's layout: a sub-pass's inputs lie directly
        // before its colors, and next advances over both.
        for (dynamic_array<int32_t>* list : {&subPass.inputs, &subPass.colors})
        {
            // The loop variable is a pointer to the list, so comparing addresses tells which of
            // the two counts applies.
            const int32_t n = list == &subPass.inputs ? record.inputCount : record.colorCount;
            list->resize(size_t(n));
            if (n > 0)
                std::memcpy(list->data(), static_cast<const uint8_t*>(indices) + next * sizeof(int32_t),
                            sizeof(int32_t) * size_t(n));
            next += size_t(n);
        }
    }
    // The setup still names the client's surfaces, so it is converted to real ones before the
    // device sees it. When the counts do not fit, the pass is not begun, but the run goes on
    // because all three arrays were already consumed.
    if (fits)
        GfxBeginRenderPass(device, GfxRealRenderPassSetup(setup));
    else
        ErrorString("BeginRenderPass: the recorded sub-passes name more attachment indices than they carry");
    // Only now may the arrays' space return to the writer: the loop above reads subPasses and
    // indices straight from the stream.
    reader.ReleaseRead();
}

void GfxDeviceWorker::Execute(const GfxRecord::NextSubPass&, GfxCommandReader& reader, bool&)
{
    GfxDevice& device = *m_Device;
    GfxNextSubPass(device);
    // Render-pass commands are not in ReleasesAtOnce, so they give their consumed space back
    // themselves.
    reader.ReleaseRead();
}

void GfxDeviceWorker::Execute(const GfxRecord::EndRenderPass&, GfxCommandReader& reader, bool&)
{
    GfxDevice& device = *m_Device;
    GfxEndRenderPass(device);
    reader.ReleaseRead();
}

// Render surfaces, render targets and displays.
void GfxDeviceWorker::Execute(const GfxRecord::AllocRenderSurface& r, GfxCommandReader&, bool&)
{
    // The client's wrapper already exists; this fills in its real record. Commands later in the
    // stream rely on that, so creation must come before any use of the surface. Nothing is
    // signalled here.
    ClientObject<GfxClientRenderSurface>(r.surface)->real = m_Device->AllocRenderSurface(r.color.value != 0);
}

void GfxDeviceWorker::Execute(const GfxRecord::DeallocRenderSurface& r, GfxCommandReader&, bool&)
{
    GfxClientRenderSurface* wrapper = ClientObject<GfxClientRenderSurface>(r.surface);
    // The real surface goes first because its pointer is held in the wrapper, which is deleted
    // next. The worker thus ends the wrapper's life, and no later command may refer to it.
    m_Device->DeallocRenderSurface(wrapper->real);
    DeleteWithLabel(wrapper, kMemGfxThread);
}

void GfxDeviceWorker::Execute(const GfxRecord::CreateColorRenderSurfacePlatform& r, GfxCommandReader&, bool&)
{
    // The recorded base fields overwrite those of the real record before the device call, so the
    // device works with the values as they were when the command was recorded. A wrapper without a
    // real record skips the call.
    if (RenderSurfaceBase* real = TakeSurfaceFields(r.surface, r.fields))
        m_Device->CreateColorRenderSurfacePlatform(real, r.format);
}

void GfxDeviceWorker::Execute(const GfxRecord::CreateDepthRenderSurfacePlatform& r, GfxCommandReader&, bool&)
{
    if (RenderSurfaceBase* real = TakeSurfaceFields(r.surface, r.fields))
        m_Device->CreateDepthRenderSurfacePlatform(real, r.depthFormat);
}

void GfxDeviceWorker::Execute(const GfxRecord::IncrementRenderSurfaceVersion& r, GfxCommandReader&, bool&)
{
    if (RenderSurfaceBase* real = TakeSurfaceFields(r.surface, r.fields))
        m_Device->IncrementRenderSurfaceVersion(real, r.value);
}

void GfxDeviceWorker::Execute(const GfxRecord::DiscardContents& r, GfxCommandReader&, bool&)
{
    // Unlike the create commands, this only looks up the real surface and leaves its fields alone;
    // a null result means there is nothing to discard.
    RenderSurfaceBase* real = GfxRealSurfaceOf(static_cast<RenderSurfaceBase*>(r.surface));
    if (real != nullptr)
        m_Device->DiscardContents(real);
}

void GfxDeviceWorker::Execute(const GfxRecord::SetRenderTargets& r, GfxCommandReader&, bool&)
{
    GfxDevice& device = *m_Device;
    RenderTargetSetup setup;
    // Works on a local copy, leaving the record unchanged while the client's surfaces are
    // exchanged for real ones.
    std::memcpy(static_cast<void*>(&setup), &r.setup, sizeof(setup));
    GfxSetRenderTargets(device, GfxRealRenderTargetSetup(device, setup));
}

void GfxDeviceWorker::Execute(const GfxRecord::ResetBackBufferSurfaces& r, GfxCommandReader&, bool&)
{
    GfxDevice& device = *m_Device;
    // The order matters: the reset comes first so that the surfaces fetched next are the current
    // ones, and the signal comes last so that a thread waiting on the handshake finds the wrappers
    // already updated.
    device.ResetBackBufferSurfaces();
    StoreBackBuffers(device, r.backBufferColor, r.backBufferDepth);
    m_Handshake.Signal();
}

void GfxDeviceWorker::Execute(const GfxRecord::SetActiveDisplay& r, GfxCommandReader&, bool&)
{
    GfxDevice& device = *m_Device;
    device.SetActiveDisplay(r.displayIndex);
    // The wrappers are refreshed after the switch, so they hold the back buffers the device
    // reports for the new display. No handshake is signalled, unlike in ResetBackBufferSurfaces.
    StoreBackBuffers(device, r.backBufferColor, r.backBufferDepth);
}

// Texture uploads and storage, image read-back and compute-buffer data.
void GfxDeviceWorker::Execute(const GfxRecord::UploadTexture2DLevelData& r, GfxCommandReader& reader,
                              bool& endRun)
{
    const void* data = nullptr;
    // A negative size is refused before the cast, which would turn it into a huge unsigned length.
    if (r.dataSize < 0 || !reader.ReadBufferData(size_t(r.dataSize), false, data))
        return StopRun(endRun);
    // A size of zero reaches the device as a null pointer, whatever the reader returned for the
    // empty block.
    m_Device->UploadTexture2DLevelData(TextureID(r.arguments[0]), r.arguments[1], r.arguments[2],
                                       r.arguments[3], r.value, r.dataSize > 0 ? data : nullptr);
    reader.ReleaseBufferData();
}

void GfxDeviceWorker::Execute(const GfxRecord::UploadTextureSubData2D& r, GfxCommandReader& reader,
                              bool& endRun)
{
    WithDataBlock(reader, endRun, size_t(r.dataSize), false,
                  [&](const void* data)
                  {
                      m_Device->UploadTextureSubData2D(TextureID(r.textureId),
                                                       static_cast<const uint8_t*>(data), r.dataSize, r.mip,
                                                       r.x, r.y, r.width, r.height, r.format);
                  });
}

void GfxDeviceWorker::Execute(const GfxRecord::UploadTextureCube& r, GfxCommandReader& reader, bool& endRun)
{
    // The size in the record is for one face, and the block holds six in a row: 1024 bytes per
    // face makes a block of 6144. Bit 0 of the upload flags selects the writer's persistent
    // pointer.
    WithDataBlock(reader, endRun, size_t(r.faceDataSize) * 6, (r.uploadFlags & 1u) != 0,
                  [&](const void* data)
                  {
                      m_Device->UploadTextureCube(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                                  r.faceDataSize, r.size, r.format, r.mipCount,
                                                  r.uploadFlags);
                  });
}

void GfxDeviceWorker::Execute(const GfxRecord::UploadTexture3D& r, GfxCommandReader& reader, bool& endRun)
{
    WithDataBlock(reader, endRun, size_t(r.dataSize), (r.uploadFlags & 1u) != 0,
                  [&](const void* data)
                  {
                      m_Device->UploadTexture3D(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                                r.dataSize, r.width, r.height, r.depth, r.format, r.mipCount,
                                                r.uploadFlags);
                  });
}

void GfxDeviceWorker::Execute(const GfxRecord::UploadTexture2DArray& r, GfxCommandReader& reader,
                              bool& endRun)
{
    const void* data = nullptr;
    // A depth of zero or less counts as no slices, so a negative value cannot become a huge
    // length. With elementSize 4096 and depth 3 the block is 12288 bytes. The device still gets
    // the depth as recorded.
    const size_t slices = r.depth > 0 ? size_t(r.depth) : 0;
    if (!reader.ReadBufferData(size_t(r.elementSize) * slices, (r.uploadFlags & 1u) != 0, data))
        return StopRun(endRun);
    m_Device->UploadTexture2DArray(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                   size_t(r.elementSize), r.width, r.height, r.depth, r.format, r.mipCount,
                                   r.uploadFlags);
    reader.ReleaseBufferData();
}

void GfxDeviceWorker::Execute(const GfxRecord::UploadTextureCubeArray& r, GfxCommandReader& reader,
                              bool& endRun)
{
    const void* data = nullptr;
    // The count is of whole cubes, so 2 cubes give 12 faces of elementSize bytes each; zero or
    // negative counts give an empty block.
    const size_t faces = r.count > 0 ? size_t(r.count) * 6 : 0;
    if (!reader.ReadBufferData(size_t(r.elementSize) * faces, (r.uploadFlags & 1u) != 0, data))
        return StopRun(endRun);
    m_Device->UploadTextureCubeArray(TextureID(r.textureId), static_cast<const uint8_t*>(data),
                                     size_t(r.elementSize), r.size, r.count, r.format, r.mipCount,
                                     r.uploadFlags);
    reader.ReleaseBufferData();
}

void GfxDeviceWorker::Execute(const GfxRecord::AllocateTexture2DStorage& r, GfxCommandReader&, bool&)
{
    const IntPair result = m_Device->AllocateTexture2DStorage(TextureID(r.arguments[0]), r.arguments[1],
                                                              r.arguments[2], r.arguments[3], r.arguments[4]);
    // The result is written through the pointer in the record, so that memory must stay valid
    // until the signal, which has to follow the copy.
    std::memcpy(r.result, &result, sizeof(result));
    m_Handshake.Signal();
}

void GfxDeviceWorker::Execute(const GfxRecord::ReadbackImage& r, GfxCommandReader&, bool&)
{
    // The image and the result flag are reached through pointers in the record, not copied into
    // it; both must outlive the command, and the flag is stored before the signal.
    const bool ok = m_Device->ReadbackImage(*static_cast<ImageReference*>(r.image), r.left, r.bottom, r.width,
                                            r.height, r.destX, r.destY);
    *static_cast<bool*>(r.result) = ok;
    m_Handshake.Signal();
}

void GfxDeviceWorker::Execute(const GfxRecord::SetComputeBufferData& r, GfxCommandReader& reader,
                              bool& endRun)
{
    WithDataBlock(reader, endRun, size_t(r.size), false,
                  [&](const void* data)
                  {
                      m_Device->SetComputeBufferData(GfxCommandConvert<ComputeBufferID>(r.buffer), data,
                                                     size_t(r.size), size_t(r.offset));
                  });
}

void GfxDeviceWorker::Execute(const GfxRecord::GetComputeBufferData& r, GfxCommandReader&, bool&)
{
    // The device writes straight into the destination from the record, without passing through the
    // stream. The signal afterwards marks the point from which the destination may be read or
    // freed.
    m_Device->GetComputeBufferData(GfxCommandConvert<ComputeBufferID>(r.buffer), r.destination,
                                   size_t(r.size), size_t(r.offset));
    m_Handshake.Signal();
}
