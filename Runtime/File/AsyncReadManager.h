#pragma once
// AsyncReadManager: reads byte ranges of files for the rest of the engine. A caller describes a read in
// a ReadRequest it owns and either queues it for the manager's thread ("AsyncReadManager") or performs it
// at once on its own thread. Files stay open between requests in two open-file caches (one for the thread,
// one for immediate reads), so that a file read block by block is opened once.
//
// There is one manager per process, created at the player's start-up and destroyed at its shutdown. The
// request functions use it; while there is none, AsyncReadSync and AsyncReadQueue perform the read at once
// on the calling thread with a file opened for that read alone.
//
// Threads: any thread may queue, wait or read at once. The queue mutex guards the queue and every request's
// status and waiting fields; each cache has its own mutex; no thread holds the queue mutex while it reads.
// A request must stay alive (and must not be changed) while it is queued.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/CoreString.h"

enum class ReadRequestStatus : int32_t
{
    kCompleted = 0, // every byte read
    kQueued = 1,
    kFailed = 2, // missing file, short read or cancelled
    kNotIssued = 3,
};

struct ReadRequest
{
    explicit ReadRequest(MemLabelId pathLabel = kMemFile) : path(pathLabel) {}
    ReadRequest(const ReadRequest&) = delete;
    ReadRequest& operator=(const ReadRequest&) = delete;

    ReadRequestStatus GetStatus() const { return status.load(std::memory_order_acquire); }

    core::string path;
    void* buffer = nullptr; // not owned
    size_t size = 0;
    uint64_t offset = 0;
    // Written by the manager only: under the queue mutex, read by anyone.
    std::atomic<ReadRequestStatus> status{ReadRequestStatus::kNotIssued};
    // Set by the issuer; when true as the thread takes the request, it fails without touching the file.
    std::atomic<bool> cancel{false};
    void* userData = nullptr; // the issuer's own; never read by the manager
    bool waiting = false;     // under the queue mutex
    Semaphore doneSignal;
};

// Up to kOpenFileCacheSize files kept open by path; the least recently used one is closed to make room.
// Not thread-safe: its owner guards it.
inline constexpr size_t kOpenFileCacheSize = 10;

class OpenFileCache
{
public:
    explicit OpenFileCache(MemLabelId label);
    ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // The open file of that path, opening it in place of the least recently used entry when it is not
    // held. Null ("Could not open file %s for read" logged, the entry left free) when it cannot be opened.
    FileAccessor* Open(const core::string& path);
    // Closes the file of that path; nothing when no entry holds it.
    void Close(const core::string& path);
    void CloseAll();
    bool Holds(const core::string& path) const;

private:
    FileAccessor m_Files[kOpenFileCacheSize];
    core::string m_Paths[kOpenFileCacheSize];
    uint32_t m_Stamps[kOpenFileCacheSize] = {}; // 0: free
    uint32_t m_UseCounter = 0;
};

// Creates the process's manager and starts its thread; a second call logs an error and does nothing.
void AsyncReadManagerCreate();
// Performs what is still queued, stops the thread and destroys the manager; nothing when there is none.
void AsyncReadManagerDestroy();
bool AsyncReadManagerExists();

// Resets a request to: empty path, status not issued, not cancelled, no user data, nobody waiting.
void ReadRequestInit(ReadRequest& request);
// Queues the request for the read thread and returns at once.
void AsyncReadQueue(ReadRequest& request);
// Returns when the request is no longer queued. A request the thread has not taken yet is performed by
// the waiter itself (through the immediate cache), so a wait never costs a wake-up of the thread.
void AsyncReadWait(ReadRequest& request);
// Performs the request on the calling thread; its status tells the result.
void AsyncReadSync(ReadRequest& request);
// Closes the file of that path in both open-file caches.
void AsyncReadCloseFile(const core::string& path);
