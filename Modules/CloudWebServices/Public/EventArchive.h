#pragma once
// The event archive of a cloud service handler. Producers hand it serialized events (EventItem,
// one JSON object each); the archive gathers them into at most four EventBlocks, closes a block
// when it is full, when its flush timer runs out, when an event asks for it or when an event of
// another group arrives, keeps blocks as folders on disk so that unsent events survive a restart,
// and offers every closed block to its IDataProducerListener (the handler's data dispatcher).
//
// On disk each block is a folder "<block id>.<8 hex digits>" (the id in decimal, the 32-bit
// xxHash of the block's session header with seed 0x8F37154B) under the archive folder, holding:
//   "e"  the items in order, one line each: the text and "\n", or "(<flags>)<text>\n" when the
//        item's flags are not zero (and also for flags 0 when the text is empty or starts with
//        "(", so that it reads back unchanged); a text holding "\n" is refused by QueueEvent;
//   "s"  the session header, raw;
//   "g"  the group key, raw, only when it is not empty;
//   "d"  an empty marker the dispatcher leaves on a folder it could not delete (never loaded).
// Every file is written to a temporary file beside it, flushed, synced and renamed over its target,
// and then the block folder is synced, so a writer killed at any point leaves each file either
// whole old or whole new.
//
// A block id is its creation time in seconds since 1970 times 100000 plus a process-wide 16-bit
// sequence (wrapping at 65536) taken when the block gets its id. A block's first save never
// reuses a folder already there (left by an earlier run in the same second): it takes the next
// sequence until the name is free.
//
// Threads: QueueEvent, UpdateTimer, Start, Pause, Stop and Flush are called on the main thread; the
// add, close, save, flush and block-timer work runs as jobs on the handler's cloud job scheduler,
// one at a time. The current block index, the pending adds, the timer flag and the state are
// atomics; opening a block holds the archive mutex.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Threads/Mutex.h"

namespace RazezAraruz::CloudWebService
{
class EventArchive;
class EventBlock;
class ICloudJobScheduler;

enum EventItemFlags : uint32_t
{
    kEventItemCloseBlock = 1u << 0,
    kEventItemSaveNow = 1u << 1,
};

enum EventItemKind : int32_t
{
    kEventItemPlain = 0,
    kEventItemVersioned = 2,
    kEventItemOwnEndpoint = 3,
};

// One queued event, reference counted: made with one reference (the producer's); every holder
// releases its own and the last release frees it (memory label CloudService).
struct EventItem
{
    std::string text;
    std::string endpoint;
    uint32_t flags = 0;
    EventArchive* owner = nullptr;
    int32_t kind = kEventItemPlain;
    std::atomic<int32_t> references{1};

    static EventItem* Create(std::string text, uint32_t flags, int32_t kind, std::string endpoint = {});
    void Retain() { references.fetch_add(1, std::memory_order_acq_rel); }
    void Release();
};

// What a block's folder deletion ran into (filled by the dispatcher).
struct EventBlockDeletionReport
{
    bool folderLocked = false;
    bool eventsDeleted = false;
    bool eventsLocked = false;
    bool sessionDeleted = false;
    bool sessionLocked = false;
};

inline constexpr size_t kEventArchiveBlockCount = 4;
inline constexpr uint32_t kNoOpenBlock = 4;
inline constexpr uint64_t kBlockIdTimeFactor = 100000;
inline constexpr uint32_t kBlockNameHashSeed = 0x8F37154Bu;
// "e" files above this are refused when read.
inline constexpr uint64_t kMaxEventFileBytes = 16u * 1024u * 1024u;
inline constexpr const char* kEventsFileName = "e";
inline constexpr const char* kSessionFileName = "s";
inline constexpr const char* kGroupFileName = "g";
inline constexpr const char* kDeletionMarkerFileName = "d";

class EventBlock
{
public:
    const std::string& GetFolder() const { return m_Folder; }
    // The archive folder of a block that is no archive's own (the dispatcher's block read from disk).
    void SetFolder(const std::string& folder) { m_Folder = folder; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetGroupKey() const { return m_GroupKey; }
    const std::string& GetSessionHeader() const { return m_SessionHeader; }
    const std::vector<EventItem*>& GetItems() const { return m_Items; }
    uint32_t GetCloseRequests() const { return m_CloseRequests; }
    uint64_t GetBlockId() const { return m_BlockId; }
    uint16_t GetIndex() const { return m_Index; }
    uint32_t GetCreationTime() const { return m_CreationTime; }
    uint16_t GetSequence() const { return m_Sequence; }
    bool IsInUse() const { return m_InUse; }
    bool IsEventsDirty() const { return m_EventsDirty; }
    bool IsMetadataDirty() const { return m_MetadataDirty; }
    bool IsHeldByDispatcher() const { return m_HeldByDispatcher; }
    void SetHeldByDispatcher(bool held) { m_HeldByDispatcher = held; }
    bool IsTimerArmed() const { return m_TimerArmed; }
    bool IsTimerFired() const { return m_TimerFired.load(std::memory_order_acquire); }
    EventBlockDeletionReport& GetDeletionReport() { return m_DeletionReport; }
    // The folder's full path: folder "/" name.
    std::string GetPath() const { return m_Folder + "/" + m_Name; }

    // Gives the block an id now (creation time = now, the next sequence) unless it has one.
    void AssignIdIfNone();
    // Writes the block's folder and files; see the header's prose. False leaves the dirty flags.
    bool Save();
    // Reads the folder `name` under the block's folder, replacing the block's items, header and
    // key; reads "e" bufferSize bytes at a time into buffer. False on anything unreadable.
    bool Load(const std::string& name, char* buffer, size_t bufferSize);
    // Releases every item, empties name, key and header and clears the flags, id, creation time
    // and sequence; folder, index, owner and deletion report stay.
    void Reset();
    // Releases the first `count` items (all of them when count is larger).
    void RemoveItems(size_t count);

private:
    friend class EventArchive;
    void Append(EventItem* item);
    bool CreateFolderUnderNewName();
    std::string EventsText() const;

    std::string m_Folder;
    std::string m_Name;
    EventArchive* m_Owner = nullptr;
    std::string m_GroupKey;
    std::string m_SessionHeader;
    std::vector<EventItem*> m_Items;
    uint32_t m_CloseRequests = 0;
    bool m_InUse = false;
    bool m_EventsDirty = false;
    bool m_MetadataDirty = false;
    bool m_HeldByDispatcher = false;
    bool m_TimerArmed = false;
    // Set by the flush timer on the main thread, read by the block-timer job.
    std::atomic<bool> m_TimerFired{false};
    uint64_t m_BlockId = 0;
    uint16_t m_Index = 0;
    uint32_t m_CreationTime = 0;
    uint16_t m_Sequence = 0;
    EventBlockDeletionReport m_DeletionReport;
};

class IDataProducerListener
{
public:
    // The block's folder exists on disk although the block is still open.
    virtual void OnBlockOpened(EventBlock& block) = 0;
    // The block is closed and may be sent; the listener may hold it (SetHeldByDispatcher) and reset
    // it through the archive later.
    virtual void OnBlockReady(EventBlock& block) = 0;
    virtual ~IDataProducerListener() = default;
};

enum class EventArchiveState : int32_t
{
    kNotInitialized = 0,
    kRunning = 1,
    kPaused = 2,
    kReady = 3,
};

// The block folder name of an id and a session header: "%llu.%08x".
std::string MakeBlockFolderName(uint64_t blockId, const std::string& sessionHeader);
// The id in front of a block folder name's full stop; false when the name does not start with a
// decimal number that fits 64 bits followed by "." or the end.
bool ParseBlockFolderName(const std::string& name, uint64_t& blockId);
// Parses one "e" line into flags and text: "(<decimal>)<text>" with a number that fits 32 bits
// gives its flags; anything else is the whole line with flags 0.
void ParseEventLine(const char* line, size_t length, uint32_t& flags, std::string& text);
// The sequence the next block id takes (tests of a restart within one second).
void SetEventBlockSequence(uint16_t next);
// Seconds since 1970 for new block ids; tests may replace it (null restores the system clock).
using EventArchiveClock = uint32_t (*)();
void SetEventArchiveWallClock(EventArchiveClock clock);
// Seconds since the engine started, for the flush timer; tests may replace it.
void SetEventArchiveEngineClock(EventArchiveClock clock);

class EventArchive
{
public:
    EventArchive();
    ~EventArchive();
    EventArchive(const EventArchive&) = delete;
    EventArchive& operator=(const EventArchive&) = delete;

    bool Initialize(const std::string& folder, ICloudJobScheduler* scheduler);
    bool Start(const std::string& sessionHeader, uint32_t maxItemsPerBlock, int32_t flushIntervalSeconds);
    bool Pause(bool flush);
    bool Flush();
    bool Stop();
    bool Shutdown();
    // Takes one reference of its own on success; the caller keeps and releases its own either way.
    bool QueueEvent(EventItem* item);
    // Main thread, once per frame.
    void UpdateTimer();

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    EventArchiveState GetState() const { return m_State.load(std::memory_order_acquire); }
    const std::string& GetFolder() const { return m_Folder; }
    uint32_t GetCurrentBlockIndex() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    int32_t GetPendingAdds() const { return m_PendingAdds.load(std::memory_order_acquire); }
    EventBlock& GetBlock(size_t index) { return m_Blocks[index]; }

    // Block operations used by the dispatcher (worker thread).
    bool SaveBlock(EventBlock& block) { return block.Save(); }
    bool LoadBlock(EventBlock& block, const std::string& name, char* buffer, size_t bufferSize)
    {
        return block.Load(name, buffer, bufferSize);
    }
    void ResetBlock(EventBlock& block) { block.Reset(); }
    void RemoveItems(EventBlock& block, size_t count) { block.RemoveItems(count); }

private:
    struct AddJobData;
    struct TimerJobData;
    static void AddJob(void* userData);
    static void FlushJob(void* userData);
    static void StopJob(void* userData);
    static void BlockTimerJob(void* userData);
    void AddItem(EventItem* item);
    EventBlock* OpenBlock();
    void CloseBlock(EventBlock& block);
    bool IsRunningOrPaused() const;

    std::atomic<EventArchiveState> m_State{EventArchiveState::kNotInitialized};
    uint32_t m_MaxItemsPerBlock = 0;
    int32_t m_FlushInterval = 0;
    std::string m_SessionHeader;
    Mutex m_Mutex;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    std::string m_Folder;
    EventBlock m_Blocks[kEventArchiveBlockCount];
    std::atomic<uint32_t> m_CurrentBlock{kNoOpenBlock};
    std::atomic<int32_t> m_PendingAdds{0};
    std::atomic<int32_t> m_TimerFlag{0};
    // Block index and creation time packed: index in the high 32 bits.
    std::atomic<uint64_t> m_TimerStamp{0};
    uint64_t m_LastStampSeen = 0;
    uint32_t m_TimerStart = 0;
};
} // namespace RazezAraruz::CloudWebService
