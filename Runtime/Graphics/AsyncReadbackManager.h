#pragma once
// Asynchronous GPU read-back: copies of a compute buffer range or of a region of one texture mip into
// CPU memory without stalling the frame. A request validates its source, takes a pooled node, hands
// the device a descriptor and waits on the active list; the per-frame update ("EarlyUpdate/
// UpdateAsyncReadbackManager") asks the device about every active request and, once its copy has
// ended (done or failed), runs its callback and moves it to the completed list. The destination
// stays readable until the next update, which recycles the node (its version goes up, so handles
// made before no longer match).
//
// Callbacks are managed delegates; this layer stands below scripting, so it keeps them as opaque
// handles through a table of hooks the scripting layer installs (hold strongly, target, release,
// invoke with exceptions logged). Without hooks a callback is never stored or run.
//
// Ownership: the manager owns every node and each node its record, device data and destination
// (inline up to 64 bytes, else a 16-byte-aligned block). Threads: main thread; the device may finish
// a copy on another thread, and its update operation carries the synchronisation of the state.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/Utilities/DynamicArray.h"

class Texture;
struct GfxBuffer;

// What the record hands the device: eleven 32-bit fields (the destination as a pointer here).
struct GfxAsyncReadbackDesc
{
    uint32_t sourceID = 0;
    void* destination = nullptr;
    uint32_t graphicsFormat = 0;
    uint32_t dimension = 0; // 0 a buffer; else the texture dimension minus one
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t mip = 0;
};

inline constexpr uint32_t kAsyncReadbackInlineBytes = 64;
inline constexpr int32_t kAsyncReadbackInFlight = 1;

struct AsyncReadbackRecord
{
    GfxAsyncReadbackData* data = nullptr;
    GfxAsyncReadbackDesc desc;
    uint8_t* destination = nullptr;
    MemLabelId label = kMemDefault;
    uint32_t layerDataSize = 0;
    uint32_t destinationSize = 0;
    alignas(16) uint8_t inlineStorage[kAsyncReadbackInlineBytes] = {};

    // 1 in flight, 0 done, anything else failed (also without device data).
    int32_t GetState() const { return data != nullptr ? data->status : kGfxAsyncReadbackFailed; }
};

// An opaque strong handle on a managed delegate (null: none).
struct AsyncReadbackCallback
{
    void* handle = nullptr;
};

// A native completion function (a command buffer's readback): called with the request (an
// AsyncGPUReadbackRequest*) and its user data.
struct AsyncReadbackNativeCallback
{
    void (*function)(void* request, void* userData) = nullptr;
    void* userData = nullptr;
};

struct AsyncReadbackNode
{
    AsyncReadbackNode* prev = nullptr;
    AsyncReadbackNode* next = nullptr;
    AsyncReadbackRecord record;
    AsyncReadbackCallback callback;
    AsyncReadbackNativeCallback native;
    uint32_t version = 0;
};

// The managed side's handle: the node and the version it had when the request was made.
struct AsyncGPUReadbackRequest
{
    AsyncReadbackNode* node = nullptr;
    uint32_t version = 0;

    bool IsValid() const { return node != nullptr && node->version == version; }
};

// The compute buffer as the read-back sees it (the compute-buffer class fills one).
struct AsyncReadbackBufferSource
{
    GfxBuffer* gpuBuffer = nullptr;
    uint32_t handle = 0; // the buffer's GPU handle
    uint32_t count = 0;
    uint32_t stride = 0;
};

// The scripting layer's hooks for the delegates: hold makes a strong handle of a delegate, target
// answers a handle's delegate, release lets a handle go, invoke calls a delegate's "Invoke" with the
// request (logging and swallowing a managed exception). invokeHeld, when given, does target, invoke
// and release of a held handle in one call (the update's path).
struct AsyncReadbackCallbackHooks
{
    void* (*hold)(void* delegate) = nullptr;
    void* (*target)(void* handle) = nullptr;
    void (*release)(void* handle) = nullptr;
    void (*invoke)(void* delegate, const AsyncGPUReadbackRequest& request) = nullptr;
    void (*invokeHeld)(void* handle, const AsyncGPUReadbackRequest& request) = nullptr;
};
void SetAsyncReadbackCallbackHooks(const AsyncReadbackCallbackHooks* hooks);

class AsyncReadbackManager
{
public:
    AsyncReadbackManager();
    ~AsyncReadbackManager();
    AsyncReadbackManager(const AsyncReadbackManager&) = delete;
    AsyncReadbackManager& operator=(const AsyncReadbackManager&) = delete;

    // Null handles (logged) when the source or the range is refused.
    AsyncGPUReadbackRequest RequestBuffer(const AsyncReadbackBufferSource* buffer, uint32_t size,
                                          uint32_t offset);
    AsyncGPUReadbackRequest RequestTexture(Texture* texture, uint32_t mipIndex, uint32_t x, uint32_t width,
                                           uint32_t y, uint32_t height, uint32_t z, uint32_t depth,
                                           int32_t destinationFormat);
    // Stores the delegate while the copy is in flight, else invokes it now.
    void SetCallback(AsyncReadbackNode* node, void* delegate);
    // After a request: a valid handle stores the callback, a failed one gets it at once with the
    // null handle (the command buffers' pattern).
    void FinishRequest(const AsyncGPUReadbackRequest& request, void* delegate);
    // The same with a native completion function: kept on the request while its copy is in flight
    // and called by the update that sees it end, else called now (with the null handle for a request
    // that could not be made). Nothing for a null function.
    void FinishRequestNative(const AsyncGPUReadbackRequest& request,
                             const AsyncReadbackNativeCallback& callback);

    void Update();
    void ReleaseAll();

    size_t GetActiveCount() const { return CountOf(m_Active); }
    size_t GetCompletedCount() const { return CountOf(m_Completed); }
    size_t GetFreeCount() const { return CountOf(m_Free); }

private:
    static size_t CountOf(const AsyncReadbackNode& head);
    AsyncReadbackNode* TakeNode();
    // A node with its record set up for bytes; null (logged, the node back on the free list) when
    // the destination cannot be allocated.
    AsyncReadbackNode* TakeNodeFor(uint32_t bytes);
    bool InitRecord(AsyncReadbackRecord& record, uint32_t bytes);
    void Recycle(AsyncReadbackNode& node);
    void Activate(AsyncReadbackNode& node, const GfxAsyncReadbackDesc& desc, uint32_t sourceWidth,
                  uint32_t sourceHeight, uint32_t sourceDepth, uint32_t sourceMips, uint32_t bytes,
                  const char* failure);

    AsyncReadbackNode m_Active;
    AsyncReadbackNode m_Completed;
    AsyncReadbackNode m_Free;
    dynamic_array<void*> m_Chunks{kMemDefault};
};

// Invokes a delegate with a request through the hooks (nothing without them or a delegate).
void AsyncReadbackInvokeCallback(const AsyncGPUReadbackRequest& request, void* delegate);
// Empties a record: waits for a copy in flight, frees the device data and a heap destination.
void AsyncReadbackRecordReset(AsyncReadbackRecord& record);
// The descriptor check against the source (all unsigned).
bool AsyncReadbackDescIsValid(const GfxAsyncReadbackDesc& desc, uint32_t sourceWidth, uint32_t sourceHeight,
                              uint32_t sourceDepth, uint32_t sourceMips);

// The global manager: made by the graphics start-up, destroyed at its shutdown (null outside).
AsyncReadbackManager* GetAsyncReadbackManager();
void CreateAsyncReadbackManager();
void DestroyAsyncReadbackManager();
// The player-loop system: updates the global manager when there is one.
void UpdateAsyncReadbackManager();
