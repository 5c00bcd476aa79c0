/*
 * Copies GPU buffer and texture contents back to CPU memory without stalling the caller, and tells
 * the caller when the bytes have arrived. A request is checked, given a node with destination
 * memory, sent to the device and linked into the active list. Each Update polls the active nodes
 * oldest first, runs the callbacks of those that have finished and moves them to the completed
 * list, where the next Update recycles them into the free list. Callers hold a node pointer with a
 * version number, and recycling raises the version. Callbacks reach their delegates through a
 * shared table of hooks.
 */
#include "Runtime/Graphics/AsyncReadbackManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SlicedTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
AsyncReadbackCallbackHooks g_Hooks;
AsyncReadbackManager* g_Manager = nullptr;
constexpr MemLabelId kDestinationLabel = kMemDefault;
constexpr size_t kNodesPerChunk = 32;

// The node must be in a list: its neighbours are written without a null check, so a second call on
// the same node would crash.
void Unlink(AsyncReadbackNode& node)
{
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
}

// New nodes go in at head.next, which makes head.prev the oldest entry. TakeNode and Update both
// rely on that order.
void LinkFront(AsyncReadbackNode& head, AsyncReadbackNode& node)
{
    node.next = head.next;
    node.prev = &head;
    head.next->prev = &node;
    head.next = &node;
}

// The lists are circular around a head that holds no request. An empty list is a head pointing at
// itself, which lets linking and unlinking do without null checks.
void MakeEmpty(AsyncReadbackNode& head)
{
    head.prev = head.next = &head;
}

// Clears the handle even when no release hook is set, so calling it again on the same callback
// does nothing.
void ReleaseCallback(AsyncReadbackCallback& callback)
{
    if (callback.handle != nullptr && g_Hooks.release != nullptr)
        g_Hooks.release(callback.handle);
    callback.handle = nullptr;
}

GfxDevice* Device()
{
    return IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
}

bool LinearRendering()
{
    const GfxDevice* device = Device();
    return device != nullptr && device->UsesLinearColorSpace();
}

// The graphics format of a texture format, sRGB when rendering linear asks for it and it exists.
int GraphicsFormatFor(int textureFormat, bool sRGB)
{
    // A graphics format of 0 means there is none, so a format without an sRGB variant falls back
    // to its linear one.
    const int srgb = sRGB && LinearRendering() ? GetGraphicsFormat(TextureFormat(textureFormat), true) : 0;
    return srgb != 0 ? srgb : GetGraphicsFormat(TextureFormat(textureFormat), false);
}

// The source's texture format; a render texture's through its colour format's graphics format.
int SourceTextureFormat(const Texture& texture)
{
    if (texture.Is<Texture2D>())
        return static_cast<const Texture2D&>(texture).GetTextureFormat();
    if (texture.Is<SlicedTexture>())
        return static_cast<const SlicedTexture&>(texture).GetTextureFormat();
    if (texture.Is<RenderTexture>())
    {
        const RenderTextureDescriptor& desc = static_cast<const RenderTexture&>(texture).GetDescriptor();
        const bool srgb = (desc.flags & kRTFlagSRGB) != 0 && LinearRendering();
        int graphics = GetGraphicsFormatForRenderTextureFormat(desc.colorFormat, srgb);
        if (graphics == 0)
            graphics = GetGraphicsFormatForRenderTextureFormat(desc.colorFormat, false);
        return GraphicsFormatGetTextureFormat(graphics);
    }
    return kTexFormatNone;
}

uint32_t Shifted(uint32_t side, uint32_t mip)
{
    // The shift is skipped from mip 32 on, since shifting a 32-bit value that far is undefined in
    // C++. A side never drops below 1: side 20 gives 5 at mip 2 and 1 at mip 5.
    return std::max<uint32_t>(1u, mip >= 32 ? 0u : side >> mip);
}

bool IsTextureDimension(uint32_t dimension)
{
    // These are descriptor dimensions, one less than the value of GetDimension. 0 is kept for
    // buffers and so is not a texture dimension.
    return dimension >= 1 && dimension <= 5;
}
} // namespace

void SetAsyncReadbackCallbackHooks(const AsyncReadbackCallbackHooks* hooks)
{
    // Passing null puts back a default-constructed table. The table is copied, so the caller's
    // struct need not outlive the call.
    g_Hooks = hooks != nullptr ? *hooks : AsyncReadbackCallbackHooks();
}

void AsyncReadbackInvokeCallback(const AsyncGPUReadbackRequest& request, void* delegate)
{
    if (delegate != nullptr && g_Hooks.invoke != nullptr)
        g_Hooks.invoke(delegate, request);
}

// Brings a record back to its unused state, and may be called on one that is already unused.
// InitRecord calls it before filling a record, Recycle when a request is over.
void AsyncReadbackRecordReset(AsyncReadbackRecord& record)
{
    if (record.data != nullptr)
    {
        if (GfxDevice* device = Device())
        {
            // A readback still in flight is updated with true, where the polling in Update passes
            // false, before its data is deleted. The device was given the destination pointer, so
            // this has to come before that memory is freed below.
            if (record.data->status == kAsyncReadbackInFlight)
                device->UpdateAsyncReadbackData(record.data, true);
            device->DeleteAsyncReadbackData(record.data);
        }
        record.data = nullptr;
    }
    // Small results live in the record's own inline storage and must not be freed. The size
    // decides which case applies, so destinationSize has to stay in step with how InitRecord chose
    // the memory.
    if (record.destinationSize > kAsyncReadbackInlineBytes && record.destination != nullptr)
        FREE_WITH_LABEL(record.label, record.destination);
    record.desc = GfxAsyncReadbackDesc();
    record.destination = nullptr;
    record.layerDataSize = 0;
    record.destinationSize = 0;
}

bool AsyncReadbackDescIsValid(const GfxAsyncReadbackDesc& desc, uint32_t sourceWidth, uint32_t sourceHeight,
                              uint32_t sourceDepth, uint32_t sourceMips)
{
    if (desc.sourceID == 0 || desc.destination == nullptr)
        return false;
    // Format and dimension are both 0 for a buffer and both nonzero for a texture; a mix of the
    // two is rejected.
    if ((desc.graphicsFormat == 0) != (desc.dimension == 0))
        return false;
    if (desc.graphicsFormat != 0 &&
        IsCopyCompressedTextureFormat(GraphicsFormatGetTextureFormat(int(desc.graphicsFormat))))
        return false;
    if (desc.mip >= sourceMips)
        return false;
    // In 64 bits: a huge offset must not wrap into range.
    const uint64_t depthLimit = desc.dimension == 2 ? Shifted(sourceDepth, desc.mip) : sourceDepth;
    // With dimension 2 the depth shrinks along with the mip, otherwise it counts slices and stays
    // whole: a source depth of 16 allows 4 at mip 2 in the first case and 16 in the second. A
    // range that ends exactly on the limit is accepted.
    return uint64_t(desc.x) + desc.width <= Shifted(sourceWidth, desc.mip) &&
           uint64_t(desc.y) + desc.height <= Shifted(sourceHeight, desc.mip) &&
           uint64_t(desc.z) + desc.depth <= depthLimit;
}

AsyncReadbackManager::AsyncReadbackManager()
{
    // Has to happen before any list is used, because the loops stop only when they come back to
    // the head.
    MakeEmpty(m_Active);
    MakeEmpty(m_Completed);
    MakeEmpty(m_Free);
}

AsyncReadbackManager::~AsyncReadbackManager()
{
    // Puts the active and completed nodes into the free list, so the loop below destroys them all.
    // Nodes were built by placement new inside the chunks, which is why destructors are called by
    // hand and only whole chunks are freed.
    ReleaseAll();
    while (m_Free.next != &m_Free)
    {
        AsyncReadbackNode* node = m_Free.next;
        Unlink(*node);
        node->~AsyncReadbackNode();
    }
    for (void* chunk : m_Chunks)
        FREE_WITH_LABEL(kMemDefault, chunk);
}

size_t AsyncReadbackManager::CountOf(const AsyncReadbackNode& head)
{
    size_t count = 0;
    for (const AsyncReadbackNode* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

// Returns a node that is in no list, or null when memory runs out. The caller must link it
// somewhere, or its destructor will never run.
AsyncReadbackNode* AsyncReadbackManager::TakeNode()
{
    if (m_Free.prev != &m_Free)
    {
        // Taken from the back while Recycle links at the front, so the node that has been free
        // longest is reused first.
        AsyncReadbackNode* oldest = m_Free.prev;
        Unlink(*oldest);
        return oldest;
    }
    // Nodes come in chunks, so that an update walks neighbouring memory; the free list hands them
    // out in chunk order.
    void* memory = MALLOC_ALIGNED(kMemDefault, sizeof(AsyncReadbackNode) * kNodesPerChunk, 16);
    if (memory == nullptr)
        return nullptr;
    m_Chunks.push_back(memory);
    // Node 0 goes straight to the caller and nodes 1 to 31 into the free list. Linked at the front
    // one after another, they leave node 1 at the back, to be taken next.
    AsyncReadbackNode* nodes = static_cast<AsyncReadbackNode*>(memory);
    for (size_t i = 1; i < kNodesPerChunk; ++i)
        LinkFront(m_Free, *new (&nodes[i]) AsyncReadbackNode());
    return new (&nodes[0]) AsyncReadbackNode();
}

AsyncReadbackNode* AsyncReadbackManager::TakeNodeFor(uint32_t bytes)
{
    AsyncReadbackNode* node = TakeNode();
    if (node != nullptr && InitRecord(node->record, bytes))
        return node;
    // The record failed to get its memory, but the node itself is still good and returns to the
    // free list.
    if (node != nullptr)
        LinkFront(m_Free, *node);
    ErrorString("AsyncGPUReadback - Out of memory");
    return nullptr;
}

// Prepares a record for a result of the given size. Returns false only when the destination cannot
// be allocated; without a device it still returns true but leaves data null, which SetupFailure
// reports later.
bool AsyncReadbackManager::InitRecord(AsyncReadbackRecord& record, uint32_t bytes)
{
    AsyncReadbackRecordReset(record);
    record.destinationSize = bytes;
    record.label = kDestinationLabel;
    if (bytes <= kAsyncReadbackInlineBytes)
        record.destination = record.inlineStorage;
    else
    {
        record.destination = static_cast<uint8_t*>(MALLOC_ALIGNED(kDestinationLabel, bytes, 16));
        if (record.destination == nullptr)
        {
            // Set back to 0 so that the size does not claim memory the record never got.
            record.destinationSize = 0;
            return false;
        }
    }
    if (GfxDevice* device = Device())
        record.data = device->CreateAsyncReadbackData();
    return true;
}

// The checks a request's descriptor set-up makes of its record: device data to copy into and a
// destination that holds the bytes asked for. Null when the set-up may go on.
static const char* SetupFailure(const AsyncReadbackRecord& record, uint32_t bytes, char* message, size_t capacity)
{
    // This is the case when no device existed as InitRecord ran.
    if (record.data == nullptr)
        return "AsyncGPUReadback - Buffer has been disposed";
    if (record.destinationSize < bytes)
    {
        std::snprintf(message, capacity, "AsyncGPUReadback - Not enough space in the destination buffer: %u/%u",
                      bytes, record.destinationSize);
        return message;
    }
    return nullptr;
}

// Ends a request, whichever list its node is in. A callback that is still held is released without
// being invoked. Raising the version sets the node apart from request handles given out earlier,
// which carry the old number.
void AsyncReadbackManager::Recycle(AsyncReadbackNode& node)
{
    Unlink(node);
    AsyncReadbackRecordReset(node.record);
    ++node.version;
    ReleaseCallback(node.callback);
    node.native = AsyncReadbackNativeCallback();
    LinkFront(m_Free, node);
}

// Sends the request to the device if the set-up succeeded and the descriptor is valid, and links
// the node as active in either case. A request that was never sent therefore still passes through
// Update and is recycled like the others. The source sizes are those of mip 0, because the
// validity check does the shifting itself.
void AsyncReadbackManager::Activate(AsyncReadbackNode& node, const GfxAsyncReadbackDesc& desc,
                                    uint32_t sourceWidth, uint32_t sourceHeight, uint32_t sourceDepth,
                                    uint32_t sourceMips, uint32_t bytes, const char* failure)
{
    AsyncReadbackRecord& record = node.record;
    if (failure == nullptr &&
        AsyncReadbackDescIsValid(desc, sourceWidth, sourceHeight, sourceDepth, sourceMips))
    {
        // Bytes of one layer: a 4096-byte result with a depth of 4 has layers of 1024 bytes. A
        // buffer counts as a single layer.
        record.layerDataSize = desc.dimension == 0 ? bytes : bytes / std::max<uint32_t>(desc.depth, 1u);
        record.desc = desc;
        GfxAsyncReadbackRequest request;
        request.textureID = int32_t(desc.dimension != 0 ? desc.sourceID : 0);
        request.mipLevel = int32_t(desc.mip);
        request.x = int32_t(desc.x);
        request.y = int32_t(desc.y);
        request.z = int32_t(desc.z);
        request.width = int32_t(desc.width);
        request.height = int32_t(desc.height);
        request.depth = int32_t(desc.depth);
        request.format = int32_t(desc.graphicsFormat);
        request.dimension = int32_t(desc.dimension);
        request.destination = desc.destination;
        request.destinationSize = record.destinationSize;
        if (desc.dimension == 0)
        {
            // A buffer is named by its handle turned into a pointer, and its byte range travels in
            // x and width of the descriptor.
            request.buffer = reinterpret_cast<void*>(uintptr_t(desc.sourceID));
            request.offset = desc.x;
            request.size = desc.width;
        }
        if (GfxDevice* device = Device())
            device->RequestAsyncReadbackData(record.data, request);
    }
    else if (failure != nullptr)
        ErrorString(failure);
    LinkFront(m_Active, node);
}

// Errors found before a node is taken give an empty request. Once a node exists the caller gets a
// valid-looking handle even if the set-up fails, and the failure is logged by Activate.
AsyncGPUReadbackRequest AsyncReadbackManager::RequestBuffer(const AsyncReadbackBufferSource* buffer,
                                                            uint32_t size, uint32_t offset)
{
    if (buffer == nullptr)
    {
        ErrorString("AsyncGPUReadback - ComputeBuffer is NULL");
        return {};
    }
    if (buffer->gpuBuffer == nullptr || buffer->handle == 0)
    {
        ErrorString("AsyncGPUReadback - ComputeBufferID is invalid");
        return {};
    }
    // count x stride and size + offset in 64 bits: a huge offset must not wrap into range.
    const uint64_t sourceSize = uint64_t(buffer->count) * buffer->stride;
    // A buffer of 10 elements with a stride of 4 holds 40 bytes: size 16 at offset 24 just fits,
    // offset 25 does not.
    if (size == 0 || sourceSize < uint64_t(size) + offset)
    {
        ErrorStringMsg("AsyncGPUReadback - Out of bounds arguments - src offset:%u dst size:%u src size:%llu",
                       offset, size, static_cast<unsigned long long>(sourceSize));
        return {};
    }
    AsyncReadbackNode* node = TakeNodeFor(size);
    if (node == nullptr)
        return {};
    GfxAsyncReadbackDesc desc;
    char message[128];
    const char* failure = SetupFailure(node->record, size, message, sizeof(message));
    if (failure == nullptr)
    {
        // A buffer is described as a row of bytes, one high and one deep, with format and
        // dimension left at 0.
        desc.sourceID = buffer->handle;
        desc.destination = node->record.destination;
        desc.x = offset;
        desc.width = size;
        desc.height = desc.depth = 1;
    }
    // The descriptor check takes 32-bit sizes, so a larger source is capped instead of being cut
    // down to its low bits.
    const uint32_t sourceWidth = uint32_t(std::min<uint64_t>(sourceSize, UINT32_MAX));
    Activate(*node, desc, sourceWidth, 1, 1, 1, size, failure);
    return {node, node->version};
}

// Reads a box of one mip, converted to the destination format. The offsets and sizes are in texels
// of that mip, and z and depth count slices when the texture is not a volume.
AsyncGPUReadbackRequest AsyncReadbackManager::RequestTexture(Texture* texture, uint32_t mipIndex, uint32_t x,
                                                             uint32_t width, uint32_t y, uint32_t height,
                                                             uint32_t z, uint32_t depth,
                                                             int32_t destinationFormat)
{
    if (texture == nullptr)
    {
        ErrorString("AsyncGPUReadback - Texture is NULL");
        return {};
    }
    if (texture->GetTextureID() == kNoTextureID)
    {
        ErrorString("AsyncGPUReadback - TextureID is invalid");
        return {};
    }
    if (IsCopyCompressedTextureFormat(SourceTextureFormat(*texture)))
    {
        ErrorString("AsyncGPUReadback - Compressed texture format is not supported");
        return {};
    }
    const uint32_t mips = uint32_t(std::max(texture->GetMipmapCount(), 1));
    if (mipIndex >= mips)
    {
        ErrorStringMsg("AsyncGPUReadback - Invalid mipIndex: %u", mipIndex);
        return {};
    }
    if (width == 0 || height == 0 || depth == 0)
    {
        ErrorString("AsyncGPUReadback - width, height and depth cannot be 0");
        return {};
    }
    const bool volume = texture->GetDimension() == kTexDim3D;
    const uint32_t elements = uint32_t(std::max(texture->GetSliceCount(), 1));
    const uint32_t w = Shifted(uint32_t(std::max(texture->GetGLWidth(), 0)), mipIndex);
    const uint32_t h = Shifted(uint32_t(std::max(texture->GetGLHeight(), 0)), mipIndex);
    // Only a volume loses depth with each mip; an array keeps all its elements.
    const uint32_t d = volume ? Shifted(elements, mipIndex) : elements;
    if (w < uint64_t(x) + width || h < uint64_t(y) + height || d < uint64_t(z) + depth)
    {
        ErrorStringMsg(
            "AsyncGPUReadback - Out of bounds arguments - src offset:(%u,%u,%u) dst dim:(%u,%u,%u) src "
            "dim:(%u,%u,%u)",
            x, y, z, width, height, depth, w, h, d);
        return {};
    }
    // A 64 by 32 image at 4 bytes per texel with a depth of 6 needs 49152 bytes. The record stores
    // its size in 32 bits, so anything larger than that is refused rather than shortened.
    const uint64_t bytes =
        uint64_t(depth) * ComputeImageSize(int(width), int(height), TextureFormat(destinationFormat));
    if (bytes == 0 || bytes > UINT32_MAX)
    {
        ErrorStringMsg("AsyncGPUReadback - Invalid destination format or size: format %d", destinationFormat);
        return {};
    }
    AsyncReadbackNode* node = TakeNodeFor(uint32_t(bytes));
    if (node == nullptr)
        return {};
    GfxAsyncReadbackDesc desc;
    // The failure text may point into this local buffer, which is enough because Activate logs it
    // before returning.
    char message[128];
    const uint32_t dimension = uint32_t(texture->GetDimension() - 1);
    const char* failure = SetupFailure(node->record, uint32_t(bytes), message, sizeof(message));
    if (failure == nullptr && !IsTextureDimension(dimension))
    {
        std::snprintf(message, sizeof(message), "AsyncGPUReadback - Invalid texture dimension: %d",
                      texture->GetDimension());
        failure = message;
    }
    if (failure == nullptr)
    {
        desc.sourceID = uint32_t(texture->GetTextureID());
        desc.destination = node->record.destination;
        desc.graphicsFormat =
            uint32_t(GraphicsFormatFor(destinationFormat, texture->GetStoredColorSpace() == 1));
        desc.dimension = dimension;
        desc.x = x;
        desc.y = y;
        desc.z = z;
        desc.width = width;
        desc.height = height;
        desc.depth = depth;
        desc.mip = mipIndex;
    }
    Activate(*node, desc, uint32_t(std::max(texture->GetGLWidth(), 0)),
             uint32_t(std::max(texture->GetGLHeight(), 0)), elements, mips, uint32_t(bytes), failure);
    return {node, node->version};
}

// Replaces the callback of a node. In flight, the delegate is held through a hook until Update
// runs it; otherwise it is invoked before this returns, so callers must be ready for that. A null
// delegate only removes the earlier one.
void AsyncReadbackManager::SetCallback(AsyncReadbackNode* node, void* delegate)
{
    if (node == nullptr)
        return;
    ReleaseCallback(node->callback);
    if (delegate == nullptr)
        return;
    if (node->record.GetState() == kAsyncReadbackInFlight)
    {
        if (g_Hooks.hold != nullptr)
            node->callback.handle = g_Hooks.hold(delegate);
        return;
    }
    AsyncReadbackInvokeCallback({node, node->version}, delegate);
}

void AsyncReadbackManager::FinishRequest(const AsyncGPUReadbackRequest& request, void* delegate)
{
    if (request.IsValid())
        SetCallback(request.node, delegate);
    else
        AsyncReadbackInvokeCallback(AsyncGPUReadbackRequest(), delegate);
}

void AsyncReadbackManager::FinishRequestNative(const AsyncGPUReadbackRequest& request,
                                               const AsyncReadbackNativeCallback& callback)
{
    if (callback.function == nullptr)
        return;
    if (request.IsValid() && request.node->record.GetState() == kAsyncReadbackInFlight)
    {
        // A node has room for one native callback; a second one set while in flight replaces the
        // first.
        request.node->native = callback;
        return;
    }
    // A local copy is passed because the callback takes a non-const pointer and the caller's
    // request is const.
    AsyncGPUReadbackRequest now = request.IsValid() ? request : AsyncGPUReadbackRequest();
    callback.function(&now, callback.userData);
}

void AsyncReadbackManager::Update()
{
    if (m_Completed.next == &m_Completed && m_Active.next == &m_Active)
        return;
    // Nodes that finished in the previous Update are recycled before any new ones join the list. A
    // result can thus be read from the Update that completes it until the next one begins, and no
    // longer.
    while (m_Completed.next != &m_Completed)
        Recycle(*m_Completed.next);
    GfxDevice* device = Device();
    // Oldest first: requests are linked at the front.
    for (AsyncReadbackNode* node = m_Active.prev; node != &m_Active;)
    {
        // Read before the node is relinked into the completed list, after which its prev would
        // lead into the wrong list.
        AsyncReadbackNode* newer = node->prev;
        AsyncReadbackRecord& record = node->record;
        if (record.data != nullptr && device != nullptr)
            device->UpdateAsyncReadbackData(record.data, false);
        if (record.GetState() != kAsyncReadbackInFlight)
        {
            if (node->native.function != nullptr)
            {
                // Copied out and cleared before the call, so the node no longer holds a callback
                // that has been run.
                const AsyncReadbackNativeCallback native = node->native;
                node->native = AsyncReadbackNativeCallback();
                AsyncGPUReadbackRequest request{node, node->version};
                native.function(&request, native.userData);
            }
            if (node->callback.handle != nullptr && g_Hooks.invokeHeld != nullptr)
            {
                // One crossing: the held delegate invoked and its handle let go.
                g_Hooks.invokeHeld(node->callback.handle, {node, node->version});
                // Without this, Recycle would release the same handle a second time.
                node->callback.handle = nullptr;
            }
            else
            {
                // Without the combined hook the same work takes three steps: find the delegate
                // behind the handle, invoke it, release the handle. A node with no callback also
                // comes this way, with a null delegate that is ignored.
                void* delegate = node->callback.handle != nullptr && g_Hooks.target != nullptr
                                     ? g_Hooks.target(node->callback.handle)
                                     : nullptr;
                AsyncReadbackInvokeCallback({node, node->version}, delegate);
                ReleaseCallback(node->callback);
            }
            Unlink(*node);
            LinkFront(m_Completed, *node);
        }
        node = newer;
    }
}

// Empties both lists without running callbacks, and requests still in flight are brought to an end
// by the record reset.
void AsyncReadbackManager::ReleaseAll()
{
    while (m_Completed.next != &m_Completed)
        Recycle(*m_Completed.next);
    while (m_Active.next != &m_Active)
        Recycle(*m_Active.next);
}

AsyncReadbackManager* GetAsyncReadbackManager()
{
    return g_Manager;
}

void CreateAsyncReadbackManager()
{
    // Creating twice keeps the first manager and its requests.
    if (g_Manager == nullptr)
        g_Manager = NEW_WITH_LABEL(AsyncReadbackManager, kMemDefault)();
}

void DestroyAsyncReadbackManager()
{
    if (g_Manager != nullptr)
        DeleteWithLabel(g_Manager, kMemDefault);
    g_Manager = nullptr;
}

void UpdateAsyncReadbackManager()
{
    if (g_Manager != nullptr)
        g_Manager->Update();
}
