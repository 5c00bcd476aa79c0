#include "Runtime/File/AsyncReadManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
constexpr size_t kReservedRequests = 16;

// Reads until size bytes are in or the file gives no more; the number of bytes read.
size_t ReadFully(FileAccessor& file, uint64_t offset, size_t size, void* buffer)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size)
    {
        uint64_t read = 0;
        if (!FileAccessorReadAt(file, offset + done, size - done, out + done, &read) || read == 0)
            break;
        done += static_cast<size_t>(read < size - done ? read : size - done);
    }
    return done;
}

ReadRequestStatus PerformWith(FileAccessor* file, const ReadRequest& request)
{
    if (file == nullptr)
        return ReadRequestStatus::kFailed;
    const size_t read = ReadFully(*file, request.offset, request.size, request.buffer);
    return read == request.size ? ReadRequestStatus::kCompleted : ReadRequestStatus::kFailed;
}

// Without a manager: a file opened for this one read.
ReadRequestStatus PerformUncachedRead(const ReadRequest& request)
{
    FileAccessor file;
    if (!FileAccessorOpen(file, FileEntry(request.path.c_str()), FileOpenMode::kRead, FileOpenFlags::kNone))
    {
        ErrorStringMsg("Could not open file %s for read", request.path.c_str());
        return ReadRequestStatus::kFailed;
    }
    return PerformWith(&file, request);
}
} // namespace

OpenFileCache::OpenFileCache(MemLabelId label)
{
    for (core::string& path : m_Paths)
        path = core::string(label);
}

OpenFileCache::~OpenFileCache()
{
    CloseAll();
}

FileAccessor* OpenFileCache::Open(const core::string& path)
{
    const uint32_t stamp = ++m_UseCounter;
    for (size_t i = 0; i < kOpenFileCacheSize; ++i)
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
        {
            m_Stamps[i] = stamp;
            return &m_Files[i];
        }
    size_t victim = 0;
    for (size_t i = 1; i < kOpenFileCacheSize; ++i)
        if (m_Stamps[i] < m_Stamps[victim])
            victim = i;
    FileAccessorClose(m_Files[victim]);
    if (!FileAccessorOpen(m_Files[victim], FileEntry(path.c_str()), FileOpenMode::kRead,
                          FileOpenFlags::kNone))
    {
        ErrorStringMsg("Could not open file %s for read", path.c_str());
        m_Stamps[victim] = 0;
        m_Paths[victim].clear();
        return nullptr;
    }
    m_Stamps[victim] = stamp;
    m_Paths[victim].assign(path.c_str(), path.size());
    return &m_Files[victim];
}

void OpenFileCache::Close(const core::string& path)
{
    for (size_t i = 0; i < kOpenFileCacheSize; ++i)
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
        {
            FileAccessorClose(m_Files[i]);
            m_Paths[i].clear();
            m_Stamps[i] = 0;
            return;
        }
}

void OpenFileCache::CloseAll()
{
    for (size_t i = 0; i < kOpenFileCacheSize; ++i)
    {
        FileAccessorClose(m_Files[i]);
        m_Paths[i].clear();
        m_Stamps[i] = 0;
    }
}

bool OpenFileCache::Holds(const core::string& path) const
{
    for (size_t i = 0; i < kOpenFileCacheSize; ++i)
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
            return true;
    return false;
}

class AsyncReadManager
{
public:
    AsyncReadManager();
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void Queue(ReadRequest& request);
    void Wait(ReadRequest& request);
    void Sync(ReadRequest& request);
    void CloseFile(const core::string& path);

private:
    static void* ReadLoop(void* userData);
    // Takes the whole queue and performs it in queue order; false when the queue was empty.
    bool ServeQueue(dynamic_array<ReadRequest*>& batch);
    void Complete(ReadRequest& request, ReadRequestStatus status);

    dynamic_array<ReadRequest*> m_Queue;
    Mutex m_QueueMutex;
    Thread m_Thread;
    Semaphore m_WakeSignal;
    OpenFileCache m_ThreadCache;
    Mutex m_ThreadCacheMutex;
    OpenFileCache m_ImmediateCache;
    Mutex m_ImmediateCacheMutex;
};

namespace
{
std::atomic<AsyncReadManager*> g_AsyncReadManager{nullptr};
}

AsyncReadManager::AsyncReadManager() : m_Queue(kMemFile), m_ThreadCache(kMemFile), m_ImmediateCache(kMemFile)
{
    m_Queue.reserve(kReservedRequests);
    m_Thread.SetName("AsyncReadManager");
    if (!ThreadRun(m_Thread, &AsyncReadManager::ReadLoop, this, 0, kThreadAffinityAnyProcessor))
        ErrorString("The asynchronous read thread could not be started; queued reads run at once");
}

AsyncReadManager::~AsyncReadManager()
{
    if (m_Thread.IsRunning())
    {
        ThreadSignalQuit(m_Thread);
        m_WakeSignal.Signal();
        ThreadWaitForExit(m_Thread, false);
    }
    // Nothing may stay queued: a waiter would block for ever.
    dynamic_array<ReadRequest*> batch(kMemFile);
    while (ServeQueue(batch))
    {
    }
}

void* AsyncReadManager::ReadLoop(void* userData)
{
    AsyncReadManager& manager = *static_cast<AsyncReadManager*>(userData);
    dynamic_array<ReadRequest*> batch(kMemFile);
    batch.reserve(kReservedRequests);
    while (!manager.m_Thread.IsQuitSignaled())
    {
        manager.m_WakeSignal.WaitForSignal();
        manager.ServeQueue(batch);
    }
    // Requests queued before the quit request are still performed.
    while (manager.ServeQueue(batch))
    {
    }
    return nullptr;
}

bool AsyncReadManager::ServeQueue(dynamic_array<ReadRequest*>& batch)
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        batch.swap(m_Queue);
    }
    if (batch.size() == 0)
        return false;
    for (ReadRequest* request : batch)
    {
        if (request->cancel.load(std::memory_order_acquire))
        {
            Complete(*request, ReadRequestStatus::kFailed);
            continue;
        }
        ReadRequestStatus status;
        {
            Mutex::AutoLock lock(m_ThreadCacheMutex);
            status = PerformWith(m_ThreadCache.Open(request->path), *request);
        }
        Complete(*request, status);
    }
    batch.resize_uninitialized(0);
    return true;
}

void AsyncReadManager::Complete(ReadRequest& request, ReadRequestStatus status)
{
    // Once the final status is visible the issuer may reuse or free the request, so nothing of it is
    // read after the store; a registered waiter keeps it alive until it has been signalled and has
    // taken this mutex again.
    Mutex::AutoLock lock(m_QueueMutex);
    const bool wake = request.waiting;
    request.status.store(status, std::memory_order_release);
    if (wake)
        request.doneSignal.Signal();
}

void AsyncReadManager::Queue(ReadRequest& request)
{
    if (!m_Thread.IsRunning())
    {
        Sync(request);
        return;
    }
    bool queued;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        request.status.store(ReadRequestStatus::kQueued, std::memory_order_release);
        queued = m_Queue.push_back(&request);
        if (!queued)
            request.status.store(ReadRequestStatus::kFailed, std::memory_order_release);
    }
    if (queued)
        m_WakeSignal.Signal();
}

void AsyncReadManager::Wait(ReadRequest& request)
{
    if (request.GetStatus() != ReadRequestStatus::kQueued)
        return;
    bool taken = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (request.GetStatus() != ReadRequestStatus::kQueued)
            return;
        // Not taken by the thread yet: the waiter reads it itself rather than wait for a wake-up.
        for (ReadRequest** it = m_Queue.begin(); it != m_Queue.end(); ++it)
            if (*it == &request)
            {
                m_Queue.erase(it);
                taken = true;
                break;
            }
        request.waiting = !taken;
    }
    if (taken)
    {
        if (request.cancel.load(std::memory_order_acquire))
            request.status.store(ReadRequestStatus::kFailed, std::memory_order_release);
        else
            Sync(request);
        return;
    }
    request.doneSignal.WaitForSignal();
    Mutex::AutoLock lock(m_QueueMutex);
    request.waiting = false;
}

void AsyncReadManager::Sync(ReadRequest& request)
{
    ReadRequestStatus status;
    {
        Mutex::AutoLock lock(m_ImmediateCacheMutex);
        status = PerformWith(m_ImmediateCache.Open(request.path), request);
    }
    request.status.store(status, std::memory_order_release);
}

void AsyncReadManager::CloseFile(const core::string& path)
{
    {
        Mutex::AutoLock lock(m_ThreadCacheMutex);
        m_ThreadCache.Close(path);
    }
    Mutex::AutoLock lock(m_ImmediateCacheMutex);
    m_ImmediateCache.Close(path);
}

void AsyncReadManagerCreate()
{
    if (g_AsyncReadManager.load(std::memory_order_acquire) != nullptr)
    {
        ErrorString("The asynchronous read manager exists already");
        return;
    }
    g_AsyncReadManager.store(NEW_WITH_LABEL(AsyncReadManager, kMemFile)(), std::memory_order_release);
}

void AsyncReadManagerDestroy()
{
    AsyncReadManager* manager = g_AsyncReadManager.load(std::memory_order_acquire);
    DeleteWithLabel(manager, kMemFile);
    g_AsyncReadManager.store(nullptr, std::memory_order_release);
}

bool AsyncReadManagerExists()
{
    return g_AsyncReadManager.load(std::memory_order_acquire) != nullptr;
}

void ReadRequestInit(ReadRequest& request)
{
    request.path.clear();
    request.buffer = nullptr;
    request.size = 0;
    request.offset = 0;
    request.status.store(ReadRequestStatus::kNotIssued, std::memory_order_release);
    request.cancel.store(false, std::memory_order_release);
    request.userData = nullptr;
    request.waiting = false;
    // A fresh signal: none left over from an earlier life of the record.
    while (request.doneSignal.TryWaitForSignal())
    {
    }
}

void AsyncReadQueue(ReadRequest& request)
{
    if (AsyncReadManager* manager = g_AsyncReadManager.load(std::memory_order_acquire))
        manager->Queue(request);
    else
        AsyncReadSync(request);
}

void AsyncReadWait(ReadRequest& request)
{
    if (request.GetStatus() != ReadRequestStatus::kQueued)
        return;
    if (AsyncReadManager* manager = g_AsyncReadManager.load(std::memory_order_acquire))
        manager->Wait(request);
}

void AsyncReadSync(ReadRequest& request)
{
    if (AsyncReadManager* manager = g_AsyncReadManager.load(std::memory_order_acquire))
    {
        manager->Sync(request);
        return;
    }
    request.status.store(PerformUncachedRead(request), std::memory_order_release);
}

void AsyncReadCloseFile(const core::string& path)
{
    if (AsyncReadManager* manager = g_AsyncReadManager.load(std::memory_order_acquire))
        manager->CloseFile(path);
}
