/*
 * Moves one event block at a time, held in m_Current, through posting and folder deletion.
 * PickNext and TakeBlock choose a block, PrepareRequest builds a body from its first items, and
 * SendPrepared posts it. The answer reaches OnDownloaderDone, which either schedules SentJob to
 * remove the sent items and prepare the next batch, or stores a wait that Update later turns into
 * RetryJob. The state, wait, retry index and idle flag are atomics because different threads touch
 * them, while the block and request fields belong to the scheduled jobs. Initialize has to succeed
 * before Start, and blocks are taken only while running.
 */
#include "Modules/CloudWebServices/Public/DataDispatcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "Modules/CloudWebServices/Public/CloudJobScheduler.h"
#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"
#include "Modules/CloudWebServices/Public/EventArchiveFiles.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PublishedHashes.h"

namespace RazezAraruz::CloudWebService
{
namespace
{
uint32_t SystemWallSeconds()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

uint32_t SystemEngineSeconds()
{
    // The origin is fixed by the first call, which therefore returns about 0. That is enough
    // because waits compare two readings and do not use the absolute value.
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
}

// Both pointers are called without a null check. SetDataDispatcherClocks keeps that valid by
// storing the system function in place of null.
std::atomic<DispatcherClock> g_WallClock{&SystemWallSeconds};
std::atomic<DispatcherClock> g_EngineClock{&SystemEngineSeconds};

uint32_t WallNow()
{
    return g_WallClock.load(std::memory_order_acquire)();
}

uint32_t EngineNow()
{
    return g_EngineClock.load(std::memory_order_acquire)();
}

bool RemoveFolderTree(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    // The result tells whether the path is gone, not whether this call removed it, so a folder
    // that did not exist counts as deleted.
    return !std::filesystem::exists(path, error);
}

std::atomic<DataDispatcher::FolderDeleter> g_FolderDeleter{&RemoveFolderTree};

bool IsJsonObjectText(const std::string& text)
{
    // Looks at the first and last character and parses nothing: "{}" passes, while "{} " with a
    // trailing space or a single "{" does not.
    return text.size() >= 2 && text.front() == '{' && text.back() == '}';
}

std::string Decimal(uint32_t value)
{
    // The largest value, 4294967295, needs ten digits and the terminator, so 16 characters cannot
    // be exceeded.
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return text;
}

// The number an archive entry's name starts with once its extension is removed; false without one.
bool LeadingNumberOf(const std::string& name, uint64_t& number)
{
    // Cuts at the last dot, so "12.a.b" gives the stem "12.a" and the number 12, and ".5" gives an
    // empty stem and no number.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    if (stem.empty() || stem[0] < '0' || stem[0] > '9')
        return false;
    number = 0;
    for (char c : stem)
    {
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before multiplying. With number 1844674407370955161, a next digit of
        // 5 still fits and gives UINT64_MAX, while 6 is rejected.
        if (number > (UINT64_MAX - digit) / 10)
            return false; // does not fit: no block name
        number = number * 10 + digit;
    }
    return true;
}

// The number is the sort key and gives the creation time; the name is kept because the folder path
// is built from it.
struct ListedEntry
{
    uint64_t number;
    std::string name;
};

// The archive folder's entries sorted by their leading number, one entry per number. Entries
// without a number sort first (number 0) so that they are deleted as unreadable.
std::vector<ListedEntry> ListArchive(const std::string& folder)
{
    std::vector<ListedEntry> entries;
    std::error_code error;
    // The error_code overload makes an absent or unreadable folder an empty list instead of an
    // exception.
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return entries;
    for (const auto& entry : it)
    {
        const std::string name = entry.path().filename().string();
        uint64_t number = 0;
        if (!LeadingNumberOf(name, number))
            number = 0;
        entries.push_back({number, name});
    }
    // Compares numbers rather than text, so "9" comes before "10". Ties are ordered by name, which
    // fixes which of several entries with one number stays.
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b)
              { return a.number != b.number ? a.number < b.number : a.name < b.name; });
    // Of "7" and "7.bak" this listing keeps "7"; the other can turn up in a later listing once "7"
    // is gone. Entries with number 0 are all kept, as they share that number only for lack of a
    // usable one.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const ListedEntry& a, const ListedEntry& b)
                              { return a.number == b.number && a.number != 0; }),
                  entries.end());
    return entries;
}

// Deletes one file of a block folder for the deletion report: true when it is gone.
bool DeleteBlockFile(const std::string& path, bool& locked)
{
    locked = false; // the local file system knows no locks
    // A file that was not there counts as deleted, since the report asks whether it is gone.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    // Overwrite the start with one byte so that a later reader finds no events, then try again.
    if (FILE* file = std::fopen(path.c_str(), "r+b"))
    {
        // Mode "r+b" neither creates nor truncates the file, so just its first byte changes.
        std::fputc(0, file);
        std::fclose(file);
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}
} // namespace

int32_t DispatchFormatOf(const std::string& groupKey, int32_t defaultFormat)
{
    int64_t number = 0;
    if (groupKey.empty())
        number = defaultFormat;
    else
    {
        // "3|abc" reads as 3 and "13" as 13, which becomes format 2. Reading stops once the number
        // passes 1000000, so a long run of digits cannot overflow, and the result is 2 by then
        // anyway.
        for (char c : groupKey)
        {
            if (c < '0' || c > '9' || number > 1000000)
                break;
            number = number * 10 + (c - '0');
        }
    }
    return number == 1 || number == 3 ? static_cast<int32_t>(number) : 2;
}

void BuildDispatchRequest(const EventBlock& block, size_t count, const DispatchConfig& config,
                          DispatchRequest& out)
{
    // The caller may pass the same object again, as PrepareRequest does in its loop, so counters
    // and text of an earlier build are cleared first.
    out = DispatchRequest{};
    const std::vector<EventItem*>& items = block.GetItems();
    count = std::min(count, items.size());
    const int32_t format = DispatchFormatOf(block.GetGroupKey(), config.defaultFormat);
    const std::string& header = block.GetSessionHeader();
    if (format == 3)
    {
        const std::string& key = block.GetGroupKey();
        const size_t bar = key.find('|');
        // "3|abc" posts to "abc". A key without a bar, or with nothing after it, is used whole.
        out.url = bar == std::string::npos || bar + 1 >= key.size() ? key : key.substr(bar + 1);
        if (count == 0)
            return;
        // The item is the entire body, with no header or frame around it. Whatever count was asked
        // for, counted becomes 1, so the items after it wait for later requests.
        out.body = items[0]->text;
        out.counted = 1;
        out.flagged = (items[0]->flags & kEventItemCloseBlock) != 0 ? 1 : 0;
        return;
    }
    // The body's whole length at most, so it is written without growing.
    size_t length = header.size() + config.headerKey.size() + config.eventsKey.size() + config.commonKey.size() + 16;
    // The extra character per item is its comma or newline. The 16 added above covers the fixed
    // punctuation, which comes to 11 characters in format 1 and 6 in format 2.
    for (size_t i = 0; i < count; ++i)
        length += items[i]->text.size() + 1;
    out.body.reserve(length);
    if (format == 1)
    {
        out.url = config.endpoint1;
        out.body += '{';
        if (!header.empty())
        {
            // The header text goes in unquoted and unescaped, so it has to be valid JSON already.
            out.body.append("\"").append(config.headerKey).append("\":").append(header).append(",");
        }
        out.body.append("\"").append(config.eventsKey).append("\":[");
    }
    else
    {
        out.url = config.endpoint2;
        if (!header.empty())
            out.body.append("{\"").append(config.commonKey).append("\":").append(header).append("}\n");
    }
    for (size_t i = 0; i < count; ++i)
    {
        const EventItem& item = *items[i];
        if (!IsJsonObjectText(item.text))
        {
            // A skipped item still belongs to the batch: counted plus skipped equals count here,
            // and SentJob relies on that sum to remove the right number. For "{a}", "x", "{b}" the
            // result is counted 2 and skipped 1.
            ++out.skipped;
            continue;
        }
        if (format == 1)
        {
            // Asks for items already written, not for the loop index, so a skipped first item
            // leaves no stray comma at the start of the array.
            if (out.counted != 0)
                out.body += ",";
            out.body += item.text;
        }
        else
            out.body.append(item.text).append("\n");
        ++out.counted;
        if ((item.flags & kEventItemCloseBlock) != 0)
            ++out.flagged;
    }
    if (format == 1)
        out.body += "]}";
}

std::string DataBlockIdOf(const std::string& body)
{
    uint64_t hash[2] = {0, 0};
    SpookyHashV2Hash128(body.data(), body.size(), &hash[0], &hash[1]);
    const auto* bytes = reinterpret_cast<const unsigned char*>(hash);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (size_t i = 0; i < sizeof hash; ++i)
    {
        // High half first: the byte 0xAB is written as "ab", and the 16 hash bytes give 32 digits.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

void SetDataDispatcherClocks(DispatcherClock wall, DispatcherClock engine)
{
    g_WallClock.store(wall != nullptr ? wall : &SystemWallSeconds, std::memory_order_release);
    g_EngineClock.store(engine != nullptr ? engine : &SystemEngineSeconds, std::memory_order_release);
}

void DataDispatcher::SetFolderDeleter(FolderDeleter deleter)
{
    g_FolderDeleter.store(deleter != nullptr ? deleter : &RemoveFolderTree, std::memory_order_release);
}

// ---- DataDispatcher ----

DataDispatcher::DataDispatcher(IRestClient& client) : m_Client(client)
{
    // Registered here, before Initialize hands the downloader to the client, so a finished request
    // has a listener from the start.
    m_Downloader.SetListener(this);
}

DataDispatcher::~DataDispatcher()
{
    // A request still in flight must not reach the embedded downloader once it is gone.
    m_Client.ReleaseRequest();
    m_Client.SetDownloader(nullptr);
    m_OwnBlock.Reset();
}

bool DataDispatcher::IsRunning() const
{
    const DispatcherState state = GetState();
    return state == DispatcherState::kRunning || state == DispatcherState::kRunningToo;
}

bool DataDispatcher::Initialize(const std::string& archiveFolder, char* buffer, size_t bufferSize,
                                ICloudJobScheduler* scheduler)
{
    // A second call is refused until Shutdown has put the state back to not initialized.
    if (GetState() != DispatcherState::kNotInitialized)
        return false;
    if (scheduler == nullptr || buffer == nullptr || bufferSize == 0)
    {
        ErrorStringMsg("The data dispatcher needs a scheduler and a read buffer");
        return false;
    }
    m_ArchiveFolder = archiveFolder;
    // The buffer is borrowed, not copied. It is passed to each block load from disk, so it must
    // stay valid as long as jobs can run.
    m_Buffer = buffer;
    m_BufferSize = bufferSize;
    m_Scheduler.store(scheduler, std::memory_order_release);
    m_Current = nullptr;
    m_OwnBlock.Reset();
    m_OwnBlock.SetFolder(archiveFolder);
    m_OpenBlockName.clear();
    m_Client.SetDownloader(&m_Downloader);
    // Stored last with release order, so a thread that reads the new state with acquire also sees
    // the fields set above.
    m_State.store(DispatcherState::kReady, std::memory_order_release);
    return true;
}

bool DataDispatcher::Start(const DispatchConfig* config)
{
    const DispatcherState state = GetState();
    if (state == DispatcherState::kNotInitialized || config == nullptr)
        return false;
    {
        // The copy is made before taking the lock, which then covers just the pointer swap. A job
        // that fetched the old configuration keeps it alive through its own shared pointer.
        auto copy = std::make_shared<const DispatchConfig>(*config);
        std::lock_guard<std::mutex> lock(m_ConfigMutex);
        m_Config = std::move(copy);
    }
    if (state == DispatcherState::kRunning)
        return true;
    m_State.store(DispatcherState::kRunning, std::memory_order_release);
    // After a Stop a block may still be in hand; it stays the current one and no new pick is
    // scheduled.
    if (m_Current == nullptr)
        Schedule(&DataDispatcher::PickNextJob);
    return true;
}

std::shared_ptr<const DispatchConfig> DataDispatcher::Config() const
{
    // Returns a counted reference taken under the lock, null until the first Start. Callers hold
    // it in a local so that one piece of work sees one configuration throughout.
    std::lock_guard<std::mutex> lock(m_ConfigMutex);
    return m_Config;
}

void DataDispatcher::Kick()
{
    // Also accepted in the ready state, but PickNext then takes no block because IsRunning is
    // false.
    if (GetState() != DispatcherState::kNotInitialized)
        Schedule(&DataDispatcher::PickNextJob);
}

void DataDispatcher::Stop()
{
    // Leaves the scheduler and the current block in place. A SentJob that runs afterwards sees the
    // changed state and stores what is left of the block.
    if (IsRunning())
        m_State.store(DispatcherState::kReady, std::memory_order_release);
}

void DataDispatcher::Shutdown()
{
    m_State.store(DispatcherState::kNotInitialized, std::memory_order_release);
    // From here Schedule returns false, so a request that finishes late cannot queue a job.
    m_Scheduler.store(nullptr, std::memory_order_release);
}

void DataDispatcher::ResetRetry()
{
    m_RetryIndex.store(0, std::memory_order_release);
    if (m_Wait.load(std::memory_order_acquire) != 0)
    {
        const std::shared_ptr<const DispatchConfig> config = Config();
        const uint32_t first =
            config != nullptr && !config->retryIntervals.empty() ? config->retryIntervals[0] : kDefaultRetryWait;
        // Only the length changes, not the start, so time already waited counts. With a wait of
        // 300, 50 seconds passed and a first interval of 30, the next Update schedules the resend.
        // A pause between requests is shortened the same way, as it uses the same field.
        m_Wait.store(first, std::memory_order_release);
    }
}

void DataDispatcher::Update()
{
    if (GetState() != DispatcherState::kRunning)
        return;
    if (m_Client.NeedsUpdate())
        m_Client.Update();
    const uint32_t wait = m_Wait.load(std::memory_order_acquire);
    // Unsigned subtraction stays right when the clock wraps: a start of 4294967290 and a reading
    // of 4 give 10 seconds.
    if (wait != 0 && EngineNow() - m_WaitStart.load(std::memory_order_acquire) >= wait)
    {
        // Cleared before the job is queued; otherwise the following frames would queue further
        // retries until the job ran.
        m_Wait.store(0, std::memory_order_release);
        if (GetState() != DispatcherState::kNotInitialized)
            Schedule(&DataDispatcher::RetryJob);
    }
}

bool DataDispatcher::Schedule(void (*job)(void*))
{
    // Loaded once into a local, so Shutdown cannot clear the pointer between the test and the
    // call. The job receives this object as a bare pointer and casts it back.
    ICloudJobScheduler* scheduler = m_Scheduler.load(std::memory_order_acquire);
    return scheduler != nullptr && scheduler->ScheduleJob(job, this);
}

void DataDispatcher::OnBlockOpened(EventBlock& block)
{
    // FindNextBlockOnDisk ends its search at this name, so the block being filled is not loaded
    // from disk.
    m_OpenBlockName = block.GetName();
}

void DataDispatcher::OnBlockReady(EventBlock& block)
{
    m_OpenBlockName.clear();
    // When another block is in work this one is not taken here; PickNext finds it later by its
    // folder.
    if (IsIdle())
        TakeBlock(block);
}

void DataDispatcher::TakeBlock(EventBlock& block)
{
    if (!IsRunning())
        return;
    m_Idle.store(false, std::memory_order_release);
    block.SetHeldByDispatcher(true);
    m_Current = &block;
    // Running implies that Start has stored a configuration, so false here means the block holds
    // no sendable item and its folder can go.
    if (!PrepareRequest())
    {
        DeleteBlockFolder(block, block.GetName());
        ReleaseCurrent();
    }
}

void DataDispatcher::ReleaseCurrent()
{
    if (m_Current != nullptr)
    {
        m_Current->SetHeldByDispatcher(false);
        // Reset clears the block, so callers must copy the name, header or report they still need
        // beforehand.
        m_Current->Reset();
    }
    m_Current = nullptr;
    // Set after the block has been let go, because OnBlockReady takes an idle dispatcher as free
    // for a new block.
    m_Idle.store(true, std::memory_order_release);
}

bool DataDispatcher::PrepareRequest()
{
    const std::shared_ptr<const DispatchConfig> config = Config();
    if (m_Current == nullptr || config == nullptr)
        return false;
    DispatchRequest request;
    // Drops leading batches that hold nothing sendable. With a limit of 2 and items "x", "y",
    // "{a}", the first pass skips 2 of 2 and removes them, and the second builds a request from
    // "{a}". The list shrinks on each further pass, so the loop ends.
    for (;;)
    {
        size_t count = m_Current->GetItems().size();
        if (config->maxItemsPerRequest != 0)
            count = std::min<size_t>(count, config->maxItemsPerRequest);
        if (count == 0)
            return false;
        BuildDispatchRequest(*m_Current, count, *config, request);
        if (request.skipped != count)
            break;
        m_Current->RemoveItems(count); // nothing of these can be sent
    }
    m_RequestFormat = DispatchFormatOf(m_Current->GetGroupKey(), config->defaultFormat);
    m_ItemsInRequest = request.counted;
    m_FlaggedInRequest = request.flagged;
    m_SkippedInRequest = request.skipped;
    // Kept in a member because the client is given a pointer to these bytes and a resend uses the
    // same body.
    m_RequestBody = std::move(request.body);
    m_Client.SetUrl(request.url);
    SetUpRequest();
    return true;
}

void DataDispatcher::SetUpRequest()
{
    // Counts the sends of one body. SendPrepared raises it first, so the first post reports 1 and
    // the first resend 2.
    m_RetryCount = 0;
    m_Client.SetRequestHeader("Accept", "*/*");
    m_Client.SetRequestHeader("Content-Type", "application/json");
    m_Client.SetRequestHeader("event_count", Decimal(m_ItemsInRequest));
    m_Client.SetPostData(m_RequestBody.data(), static_cast<uint32_t>(m_RequestBody.size()));
    m_Client.SetRequestHeader("data_block_id", DataBlockIdOf(m_RequestBody));
    m_Client.SetRequestHeader("expired_session_dropped", Decimal(m_ExpiredBlocks));
    // Blocks that expired since the last request are reported once; the next request starts
    // counting from 0.
    m_ExpiredBlocks = 0;

    ++m_ContinuousRequests;
    const std::shared_ptr<const DispatchConfig> config = Config();
    if (config != nullptr && config->continuousRequestLimit != 0 &&
        m_ContinuousRequests > config->continuousRequestLimit && config->pause != 0)
    {
        // With a limit of 20, requests 1 to 20 go out at once and the 21st is held. It then counts
        // as the first of a new run.
        m_ContinuousRequests = 1;
        // The start is written before the wait, since Update takes a nonzero wait as the sign that
        // the start is valid.
        m_WaitStart.store(EngineNow(), std::memory_order_release);
        m_Wait.store(config->pause, std::memory_order_release);
        return; // the retry job sends it when the pause is over
    }
    SendPrepared();
}

void DataDispatcher::SendPrepared()
{
    ++m_RetryCount;
    m_Client.SetRequestHeader("data_retry_count", Decimal(m_RetryCount));
    m_Client.SetRequestHeader("continuous_request", Decimal(m_ContinuousRequests));
    // One downloader serves all requests, so the previous outcome is cleared before the post;
    // OnDownloaderDone reads the failure flag from it.
    m_Downloader.Reset();
    m_Client.SendPost();
}

void DataDispatcher::OnDownloaderDone(RestDownloader& downloader)
{
    if (!IsRunning())
        return;
    const int32_t code = m_Client.GetResponseCode();
    const bool failed = downloader.HasFailed();
    // A 404 counts as delivered even with the failure flag set, which is why 4xx has its own test.
    // A 200 with the flag set, or any 503, goes on to the retry part.
    if ((code >= 400 && code < 500) || (code < 500 && !failed))
    {
        m_Wait.store(0, std::memory_order_release);
        m_RetryIndex.store(0, std::memory_order_release);
        // The items are removed in a job because this runs on the request's thread, while the
        // block belongs to the jobs.
        Schedule(&DataDispatcher::SentJob);
        return;
    }
    const std::shared_ptr<const DispatchConfig> config = Config();
    if (config == nullptr)
        return;
    uint32_t index = m_RetryIndex.load(std::memory_order_acquire);
    // The index moves before it is read and stops at the last entry: from index 0, intervals 10,
    // 30, 60 give waits of 30, 60, 60. With a single interval it stays at 0.
    if (index + 1 < config->retryIntervals.size())
        ++index;
    m_RetryIndex.store(index, std::memory_order_release);
    const uint32_t wait = config->retryIntervals.empty() ? kDefaultRetryWait : config->retryIntervals[index];
    m_WaitStart.store(EngineNow(), std::memory_order_release);
    // A zero interval would read as "not waiting" and never resend.
    m_Wait.store(wait != 0 ? wait : 1, std::memory_order_release);
}

void DataDispatcher::PickNextJob(void* self)
{
    static_cast<DataDispatcher*>(self)->PickNext();
}

void DataDispatcher::PickNext()
{
    // Repeats because TakeBlock leaves no current block when the one it was given had nothing to
    // send.
    while (m_Current == nullptr && IsRunning())
    {
        EventBlock* next = FindNextBlockOnDisk();
        if (next == nullptr)
            break;
        TakeBlock(*next);
    }
    if (m_Current == nullptr)
    {
        m_Idle.store(true, std::memory_order_release);
        // Running out of blocks ends the run of back-to-back requests, so the limit counts from
        // the start again.
        m_ContinuousRequests = 0;
    }
}

bool DataDispatcher::IsExpired(uint32_t creationTime) const
{
    const uint32_t now = WallNow();
    const std::shared_ptr<const DispatchConfig> config = Config();
    // A creation time of 0 means unknown and does not expire. One in the future does not either,
    // which also keeps the subtraction from wrapping. With an expiry of 100, a block made at 1000
    // expires at exactly 1100.
    return config != nullptr && creationTime > 0 && creationTime <= now && config->expiry > 0 &&
           now - creationTime >= config->expiry;
}

EventBlock* DataDispatcher::FindNextBlockOnDisk()
{
    // The second listing catches entries that appeared during the first pass or were left out of
    // it for sharing a number.
    for (int listing = 0; listing < 2; ++listing)
    {
        const std::vector<ListedEntry> entries = ListArchive(m_ArchiveFolder);
        if (entries.empty())
            return nullptr;
        for (const ListedEntry& entry : entries)
        {
            if (!IsRunning())
                return nullptr;
            if (entry.name == m_OpenBlockName)
                return nullptr;
            // A name whose deletion failed before goes straight to another attempt and is not
            // loaded, so its events are not posted again.
            bool remove = m_FailedDeletions.count(entry.name) != 0;
            if (!remove && IsExpired(static_cast<uint32_t>(entry.number / kBlockIdTimeFactor)))
            {
                ++m_ExpiredBlocks;
                remove = true;
            }
            if (!remove)
            {
                const std::string path = m_ArchiveFolder + "/" + entry.name;
                // The marker does the same job as m_FailedDeletions but lies on disk, so it still
                // holds after a restart.
                if (!FileExists(path + "/" + kDeletionMarkerFileName) &&
                    m_OwnBlock.Load(entry.name, m_Buffer, m_BufferSize))
                    return &m_OwnBlock;
                m_OwnBlock.Reset();
                remove = true;
            }
            if (DeleteBlockFolder(m_OwnBlock, entry.name))
                m_FailedDeletions.erase(entry.name);
            else
                ++m_FailedDeletions[entry.name];
        }
    }
    return nullptr;
}

bool DataDispatcher::DeleteBlockFolder(EventBlock& block, const std::string& name)
{
    // Without this test the path would be the archive folder itself, and the recursive delete
    // would take every block with it.
    if (name.empty())
        return true; // a block that never reached the disk
    const std::string path = m_ArchiveFolder + "/" + name;
    const FolderDeleter deleter = g_FolderDeleter.load(std::memory_order_acquire);
    // Tries twice at once before turning to the single files, as a short-lived obstacle may have
    // passed by the second call.
    if (deleter(path) || deleter(path))
        return true;
    EventBlockDeletionReport& report = block.GetDeletionReport();
    report = EventBlockDeletionReport{};
    report.folderLocked = false;
    report.eventsDeleted = DeleteBlockFile(path + "/" + kEventsFileName, report.eventsLocked);
    report.sessionDeleted = DeleteBlockFile(path + "/" + kSessionFileName, report.sessionLocked);
    // With the files dealt with one by one, the folder gets a third try. If that fails too, the
    // report filled above stays in the block for SendDeleteFailureReport.
    return deleter(path);
}

void DataDispatcher::SentJob(void* self)
{
    auto* dispatcher = static_cast<DataDispatcher*>(self);
    EventBlock* block = dispatcher->m_Current;
    // A deletion report is posted after its block was released, so its answer can arrive with no
    // block in hand and no items to remove.
    if (block == nullptr)
    {
        dispatcher->PickNext();
        return;
    }
    // Skipped items go together with the sent ones: 4 counted and 1 skipped remove the first 5.
    // Otherwise the next batch would begin with items already handled.
    block->RemoveItems(dispatcher->m_ItemsInRequest + dispatcher->m_SkippedInRequest);
    dispatcher->m_ItemsInRequest = 0;
    dispatcher->m_SkippedInRequest = 0;
    if (!dispatcher->IsRunning())
    {
        if (block->IsEventsDirty())
        {
            // The dispatcher was stopped while the answer was on its way. Saving the rest keeps
            // delivered items from being sent again when the block is next loaded.
            if (block->GetItems().empty())
                dispatcher->DeleteBlockFolder(*block, block->GetName());
            else if (!block->Save())
                ErrorStringMsg("The rest of block '%s' could not be saved", block->GetName().c_str());
            dispatcher->ReleaseCurrent();
        }
        return;
    }
    // True means the next batch was posted or is held by a pause, and its own answer or wait
    // carries on from there.
    if (dispatcher->PrepareRequest())
        return;
    dispatcher->FinishBlock();
    if (dispatcher->m_Current == nullptr)
        dispatcher->PickNext();
}

void DataDispatcher::FinishBlock()
{
    EventBlock& block = *m_Current;
    const std::string name = block.GetName();
    if (DeleteBlockFolder(block, name))
    {
        ReleaseCurrent();
        return;
    }
    // Its presence alone matters: later searches see it and delete the folder instead of loading
    // it.
    WriteFileAtomically(m_ArchiveFolder + "/" + name + "/" + kDeletionMarkerFileName, std::string());
    SendDeleteFailureReport(name);
}

void DataDispatcher::SendDeleteFailureReport(const std::string& name)
{
    EventBlock& block = *m_Current;
    m_FailedDeletions[name] = 1;
    DataErrorEvent event;
    event.SetFailure(core::string(m_ArchiveFolder.c_str()), core::string(name.c_str()),
                     block.GetDeletionReport());
    core::string json;
    SerializeEvent(event, json, 0, nullptr);
    // Copied, like the deletion report put into the event above, because ReleaseCurrent resets the
    // block they come from.
    const std::string header = block.GetSessionHeader();
    ReleaseCurrent();
    const std::string text(json.c_str(), json.size());
    const std::shared_ptr<const DispatchConfig> config = Config();
    // Supplies the default key names if no configuration is set.
    const DispatchConfig defaults;
    const DispatchConfig& keys = config != nullptr ? *config : defaults;
    // Still the format of the block's last request, as PrepareRequest stored it.
    if (m_RequestFormat == 2)
    {
        m_RequestBody = header.empty() ? std::string() : "{\"" + keys.commonKey + "\":" + header + "}\n";
        m_RequestBody += text;
        m_Client.SetUrl(keys.endpoint2);
    }
    else
    {
        // A block of its own endpoint (format 3) reports in format 1 to the format-1 endpoint: the
        // report is no event of that endpoint.
        m_RequestBody = "{";
        if (!header.empty())
            m_RequestBody += "\"" + keys.headerKey + "\":" + header + ",";
        m_RequestBody += "\"" + keys.eventsKey + "\":[" + text + "]}";
        m_Client.SetUrl(keys.endpoint1);
        m_RequestFormat = 1;
    }
    m_ItemsInRequest = 1;
    m_SkippedInRequest = 0;
    SetUpRequest();
}

void DataDispatcher::RetryJob(void* self)
{
    auto* dispatcher = static_cast<DataDispatcher*>(self);
    EventBlock* block = dispatcher->m_Current;
    if (block == nullptr || !dispatcher->IsRunning())
        return;
    // Checked again because waits add up and the block may have passed its expiry since it was
    // taken. It is then counted and deleted with its remaining events unsent.
    if (dispatcher->IsExpired(block->GetCreationTime()))
    {
        ++dispatcher->m_ExpiredBlocks;
        dispatcher->FinishBlock();
        if (dispatcher->m_Current == nullptr)
            dispatcher->PickNext();
        return;
    }
    // URL, body and block id are unchanged, so a resend differs by its retry count. A request held
    // back by the pause goes out here for the first time.
    dispatcher->SendPrepared();
}
} // namespace RazezAraruz::CloudWebService
