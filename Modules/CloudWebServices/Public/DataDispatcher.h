#pragma once
// The data dispatcher of a cloud service handler: it takes closed event blocks (from the archive
// when it is idle, else from the block folders on disk, oldest first), posts their events through
// the handler's REST client, removes what was delivered, deletes a block's folder once it is empty,
// drops blocks that are too old, retries failed posts with growing waits and pauses after a run of
// back-to-back requests.
//
// Request formats, chosen by the block's group key read as a decimal number (an empty key: the
// configuration's default): 1 a JSON object with the session header under the header key and the
// items in an array under the events key, posted to the format-1 endpoint; 3 the first item alone,
// posted to the URL after the key's first "|"; any other number (2) one line per item, after a first
// line holding the session header under the common key, posted to the format-2 endpoint. Only items
// that are JSON objects ("{...}") are sent; the others are skipped and removed with the request.
//
// Status handling: 4xx, and anything below 500 that did not fail in transport, counts as delivered;
// 5xx and transport failures wait for the next retry interval and send again.
//
// Threads: OnDownloaderDone comes from the web request's thread and only schedules jobs or sets
// the wait (atomics); Update runs on the main thread; everything else runs as jobs on the
// handler's cloud job scheduler, one at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Modules/CloudWebServices/Public/EventArchive.h"
#include "Modules/CloudWebServices/Public/RestClient.h"

namespace RazezAraruz::CloudWebService
{
class ICloudJobScheduler;

struct DispatchConfig
{
    int32_t defaultFormat = 1;
    uint32_t maxItemsPerRequest = 1; // 0: no limit
    uint32_t expiry = 0;             // seconds; 0: blocks never expire
    uint32_t continuousRequestLimit = 20;
    uint32_t pause = 60;
    std::string headerKey = "header";
    std::string commonKey = "common";
    std::string eventsKey = "events";
    std::string endpoint1;
    std::string endpoint2;
    std::vector<uint32_t> retryIntervals;
};

inline constexpr uint32_t kDefaultRetryWait = 60;

// The format of a group key: its leading decimal digits, or defaultFormat for an empty key; 1 and
// 3 as they are, anything else 2.
int32_t DispatchFormatOf(const std::string& groupKey, int32_t defaultFormat);

// One request's body and URL built from the first `count` items of a block.
struct DispatchRequest
{
    std::string url;
    std::string body;
    uint32_t counted = 0; // items in the body
    uint32_t flagged = 0; // of those, items with flag bit 0
    uint32_t skipped = 0; // items that are not JSON objects
};
void BuildDispatchRequest(const EventBlock& block, size_t count, const DispatchConfig& config,
                          DispatchRequest& out);
// The "data_block_id" of a body: its 128-bit SpookyHash (both seeds 0) as 32 lowercase hex digits
// of the hash bytes in memory order.
std::string DataBlockIdOf(const std::string& body);

// Seconds since 1970 (expiry) and since the engine started (waits); tests may replace them (null
// restores the system clocks).
using DispatcherClock = uint32_t (*)();
void SetDataDispatcherClocks(DispatcherClock wall, DispatcherClock engine);

enum class DispatcherState : int32_t
{
    kNotInitialized = 0,
    kRunning = 1,
    kRunningToo = 2, // accepted as running, never set
    kReady = 3,
};

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    explicit DataDispatcher(IRestClient& client);
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    bool Initialize(const std::string& archiveFolder, char* buffer, size_t bufferSize,
                    ICloudJobScheduler* scheduler);
    // Starts sending with a copy of the configuration; while running, a new configuration replaces
    // the copy for the next read (a job in progress keeps the one it read).
    bool Start(const DispatchConfig* config);
    void Kick();
    void Stop();
    void Shutdown();
    void ResetRetry();
    // Main thread, every frame.
    void Update();

    void OnBlockOpened(EventBlock& block) override;
    void OnBlockReady(EventBlock& block) override;
    void OnDownloaderDone(RestDownloader& downloader) override;

    DispatcherState GetState() const { return m_State.load(std::memory_order_acquire); }
    bool IsIdle() const { return m_Idle.load(std::memory_order_acquire); }
    uint32_t GetWait() const { return m_Wait.load(std::memory_order_acquire); }
    uint32_t GetRetryIndex() const { return m_RetryIndex.load(std::memory_order_acquire); }
    uint32_t GetContinuousRequests() const { return m_ContinuousRequests; }
    // Block folder names whose deletion failed, with the count of failed attempts.
    const std::map<std::string, uint32_t>& GetFailedDeletions() const { return m_FailedDeletions; }
    const std::string& GetOpenBlockName() const { return m_OpenBlockName; }

    // Deletes a block folder; tests may replace it (null restores the recursive delete).
    using FolderDeleter = bool (*)(const std::string& path);
    static void SetFolderDeleter(FolderDeleter deleter);

private:
    bool IsRunning() const;
    bool Schedule(void (*job)(void*));
    static void PickNextJob(void* self);
    static void SentJob(void* self);
    static void RetryJob(void* self);
    void PickNext();
    void TakeBlock(EventBlock& block);
    // False when the block holds nothing more to send.
    bool PrepareRequest();
    void SetUpRequest();
    void SendPrepared();
    EventBlock* FindNextBlockOnDisk();
    bool DeleteBlockFolder(EventBlock& block, const std::string& name);
    void FinishBlock();
    void SendDeleteFailureReport(const std::string& name);
    void ReleaseCurrent();
    bool IsExpired(uint32_t creationTime) const;

    // The configuration's current copy; the main thread replaces it while jobs on the workers read.
    std::shared_ptr<const DispatchConfig> Config() const;

    std::atomic<DispatcherState> m_State{DispatcherState::kNotInitialized};
    mutable std::mutex m_ConfigMutex;
    std::shared_ptr<const DispatchConfig> m_Config;
    std::string m_ArchiveFolder;
    // Read by requests finishing on other threads while the main thread may shut the dispatcher down.
    std::atomic<ICloudJobScheduler*> m_Scheduler{nullptr};
    std::string m_OpenBlockName; // worker jobs and the archive's jobs: the same worker
    std::atomic<bool> m_Idle{true};
    char* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
    uint32_t m_ItemsInRequest = 0;
    uint32_t m_FlaggedInRequest = 0;
    uint32_t m_SkippedInRequest = 0;
    uint32_t m_RetryCount = 0;
    std::atomic<uint32_t> m_RetryIndex{0};
    std::atomic<uint32_t> m_WaitStart{0};
    std::atomic<uint32_t> m_Wait{0};
    uint32_t m_ContinuousRequests = 0;
    uint32_t m_ExpiredBlocks = 0;
    IRestClient& m_Client;
    RestDownloader m_Downloader;
    std::string m_RequestBody;
    int32_t m_RequestFormat = 1;
    EventBlock* m_Current = nullptr;
    EventBlock m_OwnBlock;
    std::map<std::string, uint32_t> m_FailedDeletions;
};
} // namespace RazezAraruz::CloudWebService
