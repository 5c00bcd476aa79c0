/*
 * Streams file data to the graphics device in steps: a queued command gets a block of a shared
 * ring buffer, a read slot fills it, an optional job works on it, and an upload callback consumes
 * it. Any step runs under m_ProcessMutex, while queueing goes through atomic queues and pools.
 * Ring space returns in the order it was taken, so commands keep one order through slots and
 * uploads. Counts of queued, issued and finished commands decide when the ring may be replaced or
 * released. Each finish moves a command's version on, ending the handle given out for it.
 */
#include "Runtime/GfxDevice/RenderServices/AsyncUploadManager.h"

#include <algorithm>
#include <chrono>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
constexpr MemLabelId kUploadLabel = kMemGfxDevice;
constexpr size_t kRingAlignment = 16;

// Smallest power of two not below value: 5 gives 8, 8 gives 8, 0 gives 1. The value must not
// exceed 2^63, since the shift would then reach 0 and the loop never end; the caller holds it to
// the manager's ring limit.
uint64_t NextPowerOfTwo(uint64_t value)
{
    uint64_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}
} // namespace

// ---- Ring ----

bool AsyncUploadRing::Allocate(uint64_t size)
{
    // Blocks already taken become invalid here, so the caller must know that no command still
    // holds one. A failed allocation leaves an empty ring from which Take answers null.
    Release();
    void* memory = AllocateWithLabel(size_t(size), kRingAlignment, kUploadLabel, kAllocateOptionReturnNullIfOutOfMemory,
                                     __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    m_Data = static_cast<uint8_t*>(memory);
    m_Size = size;
    m_Read = m_Write = m_EndMark = 0;
    m_Wrapped = false;
    return true;
}

void AsyncUploadRing::Release()
{
    if (m_Data != nullptr)
        FREE_WITH_LABEL(kUploadLabel, m_Data);
    m_Data = nullptr;
    m_Size = m_Read = m_Write = m_EndMark = 0;
    m_Wrapped = false;
}

// Returns n contiguous bytes or null, never a block split across the end. Unwrapped, the used
// bytes are [m_Read, m_Write); wrapped, they are [m_Read, m_EndMark) followed by [0, m_Write).
uint8_t* AsyncUploadRing::Take(uint64_t n)
{
    if (m_Data == nullptr || n > m_Size)
        return nullptr;
    if (m_Wrapped)
    {
        // One byte stays unused so that m_Write never catches up with m_Read while wrapped; equal
        // positions mean empty only in the unwrapped state.
        const uint64_t room = m_Write < m_Read ? m_Read - m_Write - 1 : 0;
        if (n > room)
            return nullptr;
    }
    else if (m_Size - m_Write < n)
    {
        // Wrap to the start when the bytes fit before the oldest allocation (anywhere when empty).
        const bool empty = m_Read == m_Write;
        if (!empty && (m_Read == 0 || n > m_Read - 1))
            return nullptr;
        if (empty)
            m_Read = 0;
        else
        {
            // The end mark records where the data stops, so Give can skip the unused tail. With
            // size 16, read 6 and write 12, Take(5) finds 4 bytes at the end but 5 usable ones in
            // front: the mark becomes 12, the block starts at 0 and write ends at 5.
            m_EndMark = m_Write;
            m_Wrapped = true;
        }
        m_Write = 0;
    }
    uint8_t* block = m_Data + m_Write;
    m_Write += n;
    return block;
}

// Frees the oldest n bytes, whichever block they came from, so sizes must come back in the order
// of the Take calls.
void AsyncUploadRing::Give(uint64_t n)
{
    if (m_Data == nullptr)
        return;
    if (m_Wrapped)
    {
        // Continuing the example in Take, read 6 and mark 12 leave 6 bytes before the wrap.
        // Give(6) uses them up exactly, so reading moves to 0 and the ring is unwrapped with 5
        // bytes in use; the tail from 12 to 16 is never counted.
        const uint64_t before = m_EndMark - m_Read;
        if (n < before)
        {
            m_Read += n;
            return;
        }
        // The data before the wrap is consumed: the oldest allocation now starts at 0.
        n -= before;
        m_Read = 0;
        m_Wrapped = false;
        m_EndMark = 0;
    }
    // Clamped to what is in use, so m_Read cannot pass m_Write.
    m_Read += std::min(n, m_Write - m_Read);
}

// ---- Manager ----

AsyncUploadManager::AsyncUploadManager(uint64_t maxRingSize)
    : m_MaxRingSize(std::min(maxRingSize, kAsyncUploadMaxCommandSize))
{
    m_Requests = AtomicQueueCreate(kUploadLabel);
    m_Uploads = AtomicQueueCreate(kUploadLabel);
    m_CommandPool = AtomicStackCreate();
    m_NodePool = AtomicStackCreate();
    AssertMsg(m_Requests != nullptr && m_Uploads != nullptr && m_CommandPool != nullptr && m_NodePool != nullptr,
              "the asynchronous upload manager's queues could not be made");
    for (int i = 0; i < kAsyncUploadPoolPrefill; ++i)
    {
        GiveNode(TakeNode());
        AsyncUploadCommand* command = TakeCommand();
        if (command != nullptr)
            AtomicStackPush(m_CommandPool, static_cast<AtomicNode*>(command->poolNode));
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Only the queue nodes are freed here; the commands they carry are deleted through
    // m_AllCommands below, and no callback runs for them.
    for (AtomicNode* node = AtomicQueueDequeue(m_Requests); node != nullptr; node = AtomicQueueDequeue(m_Requests))
        FREE_WITH_LABEL(kUploadLabel, node);
    for (AtomicNode* node = AtomicQueueDequeue(m_Uploads); node != nullptr; node = AtomicQueueDequeue(m_Uploads))
        FREE_WITH_LABEL(kUploadLabel, node);
    for (AtomicNode* node = AtomicStackPop(m_NodePool); node != nullptr; node = AtomicStackPop(m_NodePool))
        FREE_WITH_LABEL(kUploadLabel, node);
    AtomicQueueDestroy(m_Requests, kUploadLabel);
    AtomicQueueDestroy(m_Uploads, kUploadLabel);
    AtomicStackDestroy(m_NodePool);
    AtomicStackDestroy(m_CommandPool);
    // The list holds every command made, whether pooled, queued or in a read slot. Nodes in
    // m_CommandPool are the commands' own poolNode, so they are freed here and not popped from the
    // stack as well.
    for (AsyncUploadCommand* command : m_AllCommands)
    {
        FREE_WITH_LABEL(kUploadLabel, command->poolNode);
        DeleteWithLabel(command, kUploadLabel);
    }
    m_Ring.Release();
}

// Null when memory runs out, which callers must handle. A recycled node still carries its old
// payload, so word 0 has to be set before it is queued.
AtomicNode* AsyncUploadManager::TakeNode()
{
    if (AtomicNode* node = AtomicStackPop(m_NodePool))
        return node;
    AtomicNode* node = static_cast<AtomicNode*>(AllocateWithLabel(
        sizeof(AtomicNode), kDefaultMemoryAlignment, kUploadLabel, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
        __LINE__));
    if (node != nullptr)
    {
        node->SetNext(nullptr);
        for (int i = 0; i < kAtomicNodePayloadWords; ++i)
            node->SetData(i, nullptr);
    }
    return node;
}

void AsyncUploadManager::GiveNode(AtomicNode* node)
{
    if (node != nullptr)
        AtomicStackPush(m_NodePool, node);
}

AsyncUploadCommand* AsyncUploadManager::TakeCommand()
{
    if (AtomicNode* node = AtomicStackPop(m_CommandPool))
        return static_cast<AsyncUploadCommand*>(node->Data(0));
    AtomicNode* node = TakeNode();
    if (node == nullptr)
        return nullptr;
    AsyncUploadCommand* command = NEW_WITH_LABEL(AsyncUploadCommand, kUploadLabel)();
    // Node and command stay paired for life: the node's payload leads back to the command, so
    // returning a command to the pool needs no allocation and cannot fail.
    command->poolNode = node;
    node->SetData(0, command);
    // The pools need no lock; only this list does. Commands are not deleted before the manager is,
    // so an old handle can still have its version compared.
    Mutex::AutoLock lock(m_AllocationMutex);
    m_AllCommands.push_back(command);
    return command;
}

// An empty handle comes back when memory runs out, and neither callback is called then. Otherwise
// the command's fields are complete before it is enqueued, as a step on another thread may pick it
// up at once.
AsyncUploadHandle AsyncUploadManager::QueueCommand(const core::string& filePath, uint64_t offset, uint64_t readSize,
                                                   uint64_t extraSize, AsyncUploadReadCallback readCallback,
                                                   AsyncUploadCallback uploadCallback, void* userData)
{
    AsyncUploadCommand* command = TakeCommand();
    AtomicNode* node = command != nullptr ? TakeNode() : nullptr;
    if (node == nullptr)
    {
        ErrorStringMsg("AsyncUploadManager: no memory for the upload of %s", filePath.c_str());
        if (command != nullptr)
            AtomicStackPush(m_CommandPool, static_cast<AtomicNode*>(command->poolNode));
        return AsyncUploadHandle();
    }
    // Everything after the version is cleared; the version of a recycled command keeps counting.
    command->filePath = filePath;
    command->fileOffset = offset;
    command->readSize = readSize;
    command->buffer = command->extraBuffer = nullptr;
    command->extraSize = extraSize;
    command->totalSize = 0;
    command->fence = JobFence();
    command->readCallbackCalled = false;
    command->failed = false;
    command->readCallback = readCallback;
    command->uploadCallback = uploadCallback;
    command->userData = userData;
    // Read before the enqueue: afterwards another thread could finish the command and move its
    // version on, and the handle would then name a later use. Handles made here never carry
    // version 0.
    uint64_t version = command->version.load(std::memory_order_relaxed);
    if (version == 0)
    {
        version = 1;
        command->version.store(1, std::memory_order_release);
    }
    // Counted before it is visible, so the ring is never released while it waits in the queue.
    m_CommandsQueued.fetch_add(1, std::memory_order_acq_rel);
    node->SetData(0, command);
    AtomicQueueEnqueue(m_Requests, node);
    return AsyncUploadHandle{command, version};
}

AsyncUploadCallbackArgs AsyncUploadManager::ArgsOf(const AsyncUploadCommand& command)
{
    AsyncUploadCallbackArgs args;
    args.userData = command.userData;
    args.buffer = command.buffer;
    args.extraBuffer = command.extraBuffer;
    args.readSize = command.readSize;
    args.extraSize = command.extraSize;
    return args;
}

// Ends one use of a command, failed or not. It must be called in ring order for commands that own
// a block; a null buffer means that no space was taken and none is given back.
void AsyncUploadManager::FinishCommand(AsyncUploadCommand& command)
{
    if (command.buffer != nullptr)
        m_Ring.Give(command.totalSize);
    ++m_CommandsFinished;
    AtomicNode* poolNode = static_cast<AtomicNode*>(command.poolNode);
    // The version moves on before the push, because once pooled the command may be taken for a new
    // upload whose handle must get the new number.
    command.version.fetch_add(1, std::memory_order_acq_rel);
    AtomicStackPush(m_CommandPool, poolNode);
}

// Tells the read callback of a failure at most once; the fence it may fill is ignored, so nothing
// waits for a job started there.
void AsyncUploadManager::NotifyReadFailure(AsyncUploadCommand& command)
{
    if (command.readCallback == nullptr || command.readCallbackCalled)
        return;
    command.readCallbackCalled = true;
    JobFence unused;
    command.readCallback(unused, false, ArgsOf(command));
}

void AsyncUploadManager::FailCommand(AsyncUploadCommand& command)
{
    NotifyReadFailure(command);
    FinishCommand(command);
}

AsyncUploadCommand* AsyncUploadManager::DequeueRequest()
{
    AtomicNode* node = AtomicQueueDequeue(m_Requests);
    if (node == nullptr)
        return nullptr;
    AsyncUploadCommand* command = static_cast<AsyncUploadCommand*>(node->Data(0));
    GiveNode(node);
    return command;
}

void AsyncUploadManager::ResetSlot(int index)
{
    {
        // Slot contents change under m_SlotMutex here and in IssueReads. The index below is
        // guarded by the process lock the caller holds.
        Mutex::AutoLock lock(m_SlotMutex);
        ReadRequestInit(m_Slots[index]);
    }
    m_CompleteIndex = (m_CompleteIndex + 1) % kAsyncUploadReadSlots;
}

// Walks the slots from the oldest read on, at most once round, and stops at the first one not
// ready. A later read that finished sooner waits its turn, which keeps uploads and ring space in
// order.
void AsyncUploadManager::CompleteReads()
{
    for (int i = 0; i < kAsyncUploadReadSlots; ++i)
    {
        ReadRequest& slot = m_Slots[m_CompleteIndex];
        const ReadRequestStatus status = slot.GetStatus();
        AsyncUploadCommand* command = static_cast<AsyncUploadCommand*>(slot.userData);
        if (status == ReadRequestStatus::kCompleted && command != nullptr)
        {
            if (!command->readCallbackCalled)
            {
                command->readCallbackCalled = true;
                JobFence fence;
                if (command->readCallback != nullptr)
                    command->readCallback(fence, true, ArgsOf(*command));
                // Kept in the command so that later steps poll the same job; the flag set above
                // stops the callback from being called again while the job runs.
                command->fence = fence;
            }
            if (!JobFenceIsDone(command->fence))
                return;
            AtomicNode* node = TakeNode();
            if (node == nullptr)
                return; // no memory for the node now; the next step tries again
            node->SetData(0, command);
            AtomicQueueEnqueue(m_Uploads, node);
            ResetSlot(m_CompleteIndex);
        }
        else if (status == ReadRequestStatus::kFailed && command != nullptr)
        {
            NotifyReadFailure(*command);
            // Ring space goes back in the order it was taken: while earlier commands still wait for
            // their upload, this one finishes behind them.
            if (AtomicQueueIsEmpty(m_Uploads))
                FinishCommand(*command);
            else if (AtomicNode* node = TakeNode())
            {
                // UploadReady skips the upload callback for a failed command but still finishes
                // it, which returns its ring space in turn.
                command->failed = true;
                node->SetData(0, command);
                AtomicQueueEnqueue(m_Uploads, node);
            }
            else
                return;
            ResetSlot(m_CompleteIndex);
        }
        else
            return;
    }
}

void AsyncUploadManager::UploadReady(GfxDevice& device, double sliceSeconds)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Tested before each upload, so a slice of zero or less uploads nothing, and a callback
        // already started may overrun the slice.
        if (!(elapsed < sliceSeconds))
            return;
        AtomicNode* node = AtomicQueueDequeue(m_Uploads);
        if (node == nullptr)
            return;
        AsyncUploadCommand* command = static_cast<AsyncUploadCommand*>(node->Data(0));
        GiveNode(node);
        if (!command->failed && command->uploadCallback != nullptr)
            command->uploadCallback(device, ArgsOf(*command));
        FinishCommand(*command);
    }
}

// Fails the held-back command first, as it is the oldest. Each one counts as issued too, since
// FinishCommand counts it as finished and the two counts must meet again.
void AsyncUploadManager::FailEveryQueuedCommand()
{
    if (m_Pending != nullptr)
    {
        AsyncUploadCommand* pending = m_Pending;
        m_Pending = nullptr;
        ++m_ReadsIssued;
        FailCommand(*pending);
    }
    while (AsyncUploadCommand* command = DequeueRequest())
    {
        ++m_ReadsIssued;
        FailCommand(*command);
    }
}

void AsyncUploadManager::ResizeOrReleaseRing(int bufferSizeMB)
{
    // Equal counts mean that no command holds ring memory, so the buffer may be replaced. Until
    // then its size stays as it is.
    if (m_ReadsIssued != m_CommandsFinished)
        return;
    uint32_t expected = m_ReadsIssued;
    // Succeeds only if everything queued has also finished: with 3 queued, issued and finished,
    // the ring goes and the counts restart at 0. A fourth command queued meanwhile makes the
    // exchange fail, and the ring is kept or enlarged for it.
    if (m_CommandsQueued.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
    {
        m_Ring.Release();
        m_RingCapacity = m_RequiredCapacity = 0;
        m_ReadsIssued = m_CommandsFinished = 0;
        return;
    }
    // The quality level's size is a wish, held to the manager's limit; only a command's own size can
    // ask for more, and such a command fails when it is issued.
    const uint64_t wished = std::min(uint64_t(std::max(bufferSizeMB, 0)) * kAsyncUploadMiB, m_MaxRingSize);
    // At least 1, so a ring exists even for a wish of 0. A 100-byte command then finds it too
    // small and records 100, and the next step makes a ring of 128 bytes.
    m_RequiredCapacity = std::max(m_RequiredCapacity, std::max<uint64_t>(wished, 1));
    if (m_RequiredCapacity <= m_RingCapacity)
        return;
    m_Ring.Release();
    m_RingCapacity = 0;
    const uint64_t size = NextPowerOfTwo(m_RequiredCapacity);
    if (size > m_MaxRingSize || !m_Ring.Allocate(size))
    {
        // Waiting for a ring that cannot be made would never end: the commands waiting for it fail.
        ErrorStringMsg("AsyncUploadManager: a ring buffer of %llu bytes could not be allocated; the waiting "
                       "uploads fail",
                       (unsigned long long)size);
        m_RequiredCapacity = 0;
        FailEveryQueuedCommand();
        return;
    }
    m_RingCapacity = size;
}

void AsyncUploadManager::IssueReads()
{
    if (!m_Ring.Exists())
        return;
    // A command held back earlier goes first; the request queue cannot take it back at its front.
    AsyncUploadCommand* command = m_Pending != nullptr ? m_Pending : DequeueRequest();
    m_Pending = nullptr;
    while (command != nullptr)
    {
        const uint64_t total = command->readSize + command->extraSize;
        // Each size is tested alone as well because the sum can wrap round: 16 plus 2^64 - 1 gives
        // 15, which would pass the ring limit.
        if (command->readSize > kAsyncUploadMaxCommandSize || command->extraSize > kAsyncUploadMaxCommandSize ||
            total > m_MaxRingSize)
        {
            ErrorStringMsg("AsyncUploadManager: the upload of %s needs %llu bytes, more than the %llu a ring may "
                           "hold",
                           command->filePath.c_str(), (unsigned long long)total, (unsigned long long)m_MaxRingSize);
            ++m_ReadsIssued;
            FailCommand(*command);
            command = DequeueRequest();
            continue;
        }
        ReadRequest& slot = m_Slots[m_IssueIndex];
        // Slots are used in rotation, so a busy one here means that all are taken. The command
        // waits in m_Pending for a later step.
        if (slot.GetStatus() != ReadRequestStatus::kNotIssued)
        {
            m_Pending = command;
            return;
        }
        command->totalSize = total;
        // Too large for the present ring: the need is recorded, and ResizeOrReleaseRing acts on it
        // once the issued reads have finished.
        if (total >= m_RingCapacity)
            m_RequiredCapacity = std::max(m_RequiredCapacity, total);
        uint8_t* block = total <= m_RingCapacity ? m_Ring.Take(total) : nullptr;
        if (block == nullptr)
        {
            m_Pending = command;
            return;
        }
        command->buffer = block;
        // One block serves both parts: the file's bytes first, then the extra space for the
        // callbacks.
        command->extraBuffer = command->extraSize != 0 ? block + command->readSize : nullptr;
        {
            Mutex::AutoLock lock(m_SlotMutex);
            slot.path = command->filePath;
            slot.offset = command->fileOffset;
            slot.size = size_t(command->readSize);
            slot.buffer = block;
            slot.userData = command;
        }
        AsyncReadQueue(slot);
        ++m_ReadsIssued;
        m_IssueIndex = (m_IssueIndex + 1) % kAsyncUploadReadSlots;
        command = DequeueRequest();
    }
}

void AsyncUploadManager::AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB)
{
    Mutex::AutoLock lock(m_ProcessMutex);
    const auto start = std::chrono::steady_clock::now();
    // The order matters: finished reads feed the uploads, uploads free ring space, and only then
    // can the ring be resized and new reads issued into it. Time spent in CompleteReads comes off
    // the slice: 0.5 ms of a 2 ms slice leaves 1.5 ms for uploads.
    CompleteReads();
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    UploadReady(device, double(std::max(timeSliceMs, 0)) / 1000.0 - spent);
    ResizeOrReleaseRing(bufferSizeMB);
    IssueReads();
}

// Runs whole steps until the handle's command is finished, so commands queued before it are
// completed and uploaded on the way, on the calling thread.
void AsyncUploadManager::Wait(GfxDevice& device, const AsyncUploadHandle& handle, int bufferSizeMB)
{
    while (!IsFinished(handle))
    {
        AsyncResourceUpload(device, 2, bufferSizeMB);
        if (IsFinished(handle))
            return;
        if (m_CommandsQueued.load(std::memory_order_acquire) != 0)
        {
            // The oldest read may still be on the read thread; a job may still run. Either is waited
            // for here rather than spun on.
            ReadRequest* oldest = nullptr;
            JobFence fence;
            {
                Mutex::AutoLock lock(m_ProcessMutex);
                ReadRequest& slot = m_Slots[m_CompleteIndex];
                if (slot.GetStatus() == ReadRequestStatus::kQueued)
                    oldest = &slot;
                else if (const AsyncUploadCommand* command = static_cast<AsyncUploadCommand*>(slot.userData))
                    fence = command->fence;
            }
            // Blocks after m_ProcessMutex is released, so other threads can run steps meanwhile.
            // Without a queued read or a job the loop simply takes another step.
            if (oldest != nullptr)
                AsyncReadWait(*oldest);
            else if (fence.group != nullptr)
                WaitForJobFence(fence);
        }
        if (IsRealGfxDeviceThread())
            m_WaitCallbacks.InvokeAll();
    }
}

// ---- The process's manager ----

namespace
{
RuntimeStatic<AsyncUploadManager> s_AsyncUploadManager(kMemGfxDevice, "Graphics", "AsyncUploadManager");
} // namespace

AsyncUploadManager& GetAsyncUploadManager()
{
    return *s_AsyncUploadManager;
}

namespace
{
// GfxDevice::AsyncResourceUpload runs the manager's time-sliced step.
[[maybe_unused]] const bool g_UploadHookInstalled = []
{
    // The manager is looked up at each call rather than captured, so installing the hook during
    // static initialisation does not touch it.
    SetAsyncUploadHook([](GfxDevice& device, int timeSliceMs, int bufferSizeMB)
                       { GetAsyncUploadManager().AsyncResourceUpload(device, timeSliceMs, bufferSizeMB); });
    return true;
}();
} // namespace

// Handles point at commands that the destructor deletes, so none may be used after this, and no
// step or Wait may still be running.
void ReleaseAsyncUploadManager()
{
    s_AsyncUploadManager.Release();
}
