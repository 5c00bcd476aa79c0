#pragma once
// AsyncUploadManager: reads byte ranges of resource files into one ring buffer, lets worker jobs
// post-process them, and hands each finished read to an upload callback on the thread that runs the
// device's time-sliced upload step. Textures whose pixels are streamed use it (TextureAsyncUpload.h);
// the manager itself knows nothing of textures.
//
// A command goes: queued (request queue) -> pending (no free read slot or no ring room) -> reading
// (read slot queued on the async read thread) -> read (its read callback may start a job) -> ready
// (upload queue) -> finished (version + 1, ring space released). A failed read, a command whose size
// does not fit in 31 bits and a command whose ring cannot be allocated finish through the failure
// path: the read callback is called with success false and no upload happens.
//
// A handle is (command, version); the command has finished once its version differs. Commands are
// pooled and never freed while the manager lives, so a stale handle stays safe to test.
//
// The ring exists only while work is outstanding: it is sized to at least the quality level's buffer
// size (MiB), grows to the next power of two that holds the largest command once no read is in
// flight, and is released once everything queued has finished.
//
// Threads: QueueCommand from any thread (lock-free queue, atomic count). AsyncResourceUpload and Wait
// run on the device thread; a processing mutex lets only one thread step the manager at a time. The
// read thread reports through the slot's status; post-read jobs report through their fences.

#include <atomic>
#include <cstdint>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CallbackArray.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
struct AtomicQueue;
struct AtomicStack;
struct AtomicNode;

inline constexpr int kAsyncUploadReadSlots = 32;
inline constexpr int kAsyncUploadPoolPrefill = 32;
// Commands whose read plus extra size pass this fail instead of asking for a larger ring.
inline constexpr uint64_t kAsyncUploadMaxCommandSize = uint64_t(1) << 31;
inline constexpr uint64_t kAsyncUploadMiB = 1048576;

// What both callbacks of a command are handed.
struct AsyncUploadCallbackArgs
{
    void* userData = nullptr;
    uint8_t* buffer = nullptr;      // the read bytes (null when the read failed before it was issued)
    uint8_t* extraBuffer = nullptr; // extraSize bytes right after them in the ring, or null
    uint64_t readSize = 0;
    uint64_t extraSize = 0;
};

// Called once on the device thread after the read: success false finishes the command without an
// upload. On success it may start a job and store its fence in fenceOut; the upload waits for it.
using AsyncUploadReadCallback = void (*)(JobFence& fenceOut, bool success, const AsyncUploadCallbackArgs& args);
// Called once on the device thread when the read (and its job) is done.
using AsyncUploadCallback = void (*)(GfxDevice& device, const AsyncUploadCallbackArgs& args);

struct AsyncUploadCommand
{
    // 1 for a new command, incremented when it finishes. 64 bits so that waiters outside the
    // graphics layer can watch it as a plain atomic word.
    std::atomic<uint64_t> version{0};
    core::string filePath;
    uint64_t fileOffset = 0;
    uint64_t readSize = 0;
    uint8_t* buffer = nullptr;
    uint8_t* extraBuffer = nullptr;
    uint64_t extraSize = 0;
    uint64_t totalSize = 0;
    JobFence fence;
    bool readCallbackCalled = false;
    bool failed = false;    // finished behind earlier commands without an upload
    void* poolNode = nullptr; // the command pool's node that carries this command
    AsyncUploadReadCallback readCallback = nullptr;
    AsyncUploadCallback uploadCallback = nullptr;
    void* userData = nullptr;
};

struct AsyncUploadHandle
{
    AsyncUploadCommand* command = nullptr;
    uint64_t version = 0;

    bool IsValid() const { return command != nullptr; }
};

// The ring: contiguous allocations released in the order they were made. Changed by the thread that
// steps the manager only (under its processing mutex).
class AsyncUploadRing
{
public:
    ~AsyncUploadRing() { Release(); }
    // A ring of size bytes (a power of two), 16-byte aligned; false (logged) when it cannot be made.
    bool Allocate(uint64_t size);
    void Release();
    bool Exists() const { return m_Data != nullptr; }
    uint64_t GetSize() const { return m_Size; }
    // n bytes, or null when they do not fit now.
    uint8_t* Take(uint64_t n);
    // Gives back the oldest n bytes.
    void Give(uint64_t n);
    uint64_t GetReadOffset() const { return m_Read; }
    uint64_t GetWriteOffset() const { return m_Write; }
    bool IsWrapped() const { return m_Wrapped; }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Read = 0;
    uint64_t m_Write = 0;
    uint64_t m_EndMark = 0;
    bool m_Wrapped = false;
};

class AsyncUploadManager
{
public:
    // maxRingSize: the largest ring the manager asks for (a command that needs more fails).
    explicit AsyncUploadManager(uint64_t maxRingSize = kAsyncUploadMaxCommandSize);
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Any thread. The sizes are 64-bit; a command whose read plus extra size passes 2^31 (or the
    // manager's ring limit) fails through the read-failure path when it is issued.
    AsyncUploadHandle QueueCommand(const core::string& filePath, uint64_t offset, uint64_t readSize,
                                   uint64_t extraSize, AsyncUploadReadCallback readCallback,
                                   AsyncUploadCallback uploadCallback, void* userData);

    // The time-sliced step: completes reads, uploads what is ready while the slice lasts, resizes or
    // releases the ring and issues reads.
    void AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB);
    // Returns once the command has finished (steps the manager itself meanwhile).
    void Wait(GfxDevice& device, const AsyncUploadHandle& handle, int bufferSizeMB);
    static bool IsFinished(const AsyncUploadHandle& handle)
    {
        return handle.command == nullptr ||
               handle.command->version.load(std::memory_order_acquire) != handle.version;
    }

    // The device worker's callbacks, invoked while a thread that owns the device waits.
    CallbackArray& GetWaitCallbacks() { return m_WaitCallbacks; }

    // Observations for tests and statistics.
    uint64_t GetRingCapacity() const { return m_RingCapacity; }
    uint64_t GetRequiredCapacity() const { return m_RequiredCapacity; }
    uint32_t GetReadsIssued() const { return m_ReadsIssued; }
    uint32_t GetCommandsFinished() const { return m_CommandsFinished; }
    uint32_t GetCommandsQueued() const { return m_CommandsQueued.load(std::memory_order_acquire); }
    bool HasPendingCommand() const { return m_Pending != nullptr; }
    const AsyncUploadRing& GetRing() const { return m_Ring; }

private:
    void CompleteReads();
    void UploadReady(GfxDevice& device, double sliceSeconds);
    void ResizeOrReleaseRing(int bufferSizeMB);
    void IssueReads();
    // Calls the read callback with failure once; FailCommand then finishes the command.
    void NotifyReadFailure(AsyncUploadCommand& command);
    void FailCommand(AsyncUploadCommand& command);
    void FinishCommand(AsyncUploadCommand& command);
    void ResetSlot(int index);
    AsyncUploadCommand* TakeCommand();
    AtomicNode* TakeNode();
    void GiveNode(AtomicNode* node);
    AsyncUploadCommand* DequeueRequest();
    void FailEveryQueuedCommand();
    static AsyncUploadCallbackArgs ArgsOf(const AsyncUploadCommand& command);

    uint32_t m_ReadsIssued = 0;
    uint32_t m_CommandsFinished = 0;
    std::atomic<uint32_t> m_CommandsQueued{0};
    uint64_t m_RingCapacity = 0;
    uint64_t m_RequiredCapacity = 0;
    uint64_t m_MaxRingSize;
    int m_CompleteIndex = 0;
    int m_IssueIndex = 0;
    AtomicQueue* m_Requests = nullptr;
    AtomicQueue* m_Uploads = nullptr;
    AsyncUploadCommand* m_Pending = nullptr;
    Mutex m_SlotMutex;
    Mutex m_ProcessMutex;
    ReadRequest m_Slots[kAsyncUploadReadSlots];
    AsyncUploadRing m_Ring;
    CallbackArray m_WaitCallbacks;
    AtomicStack* m_CommandPool = nullptr;
    AtomicStack* m_NodePool = nullptr;
    // Every command and node ever made, freed with the manager.
    Mutex m_AllocationMutex;
    dynamic_array<AsyncUploadCommand*> m_AllCommands{kMemGfxDevice};
};

// The process's manager (a runtime static made on first use, destroyed at shutdown).
AsyncUploadManager& GetAsyncUploadManager();
// Destroys the process's manager (shutdown and tests); a later use makes a new one.
void ReleaseAsyncUploadManager();
