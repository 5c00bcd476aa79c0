/*
 * Gathers events into blocks, keeps each block as a folder on disk and offers closed blocks to a
 * listener. An event goes from QueueEvent through a scheduled AddJob to AddItem, which picks or
 * opens a block, appends the event and decides whether the block stays open. Full blocks, group
 * changes, flushes, stops and expired timers all end in CloseBlock, which saves a dirty block,
 * offers it while the archive is running or paused, and frees the slot unless the listener holds
 * it. The main thread and the jobs meet in the atomics for state, current block, pending adds and
 * timer, so the order in which those are written matters.
 */
#include "Modules/CloudWebServices/Public/EventArchive.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <xxhash.h>

#include "Modules/CloudWebServices/Public/CloudJobScheduler.h"
#include "Modules/CloudWebServices/Public/EventArchiveFiles.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace RazezAraruz::CloudWebService
{
namespace
{
// One counter for the whole process, so blocks of different archives draw from the same sequence.
std::atomic<uint32_t> g_BlockSequence{0};

// Keeps the low 16 bits of the counter: 65535 gives 65535, 65536 gives 0 again. Relaxed order is
// enough because only the number itself has to be distinct; no other data is published through it.
uint16_t NextSequence()
{
    return static_cast<uint16_t>(g_BlockSequence.fetch_add(1, std::memory_order_relaxed) & 0xFFFFu);
}

uint32_t SystemWallClock()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

// Counts from the first call, not from process start, since the static is set then. That suits
// UpdateTimer, which uses only differences, and the steady clock does not jump when the system
// time is changed.
uint32_t SystemEngineClock()
{
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
}

std::atomic<EventArchiveClock> g_WallClock{&SystemWallClock};
std::atomic<EventArchiveClock> g_EngineClock{&SystemEngineClock};

// Index 2 and creation time 100 give 8589934692 (2 * 2^32 + 100). With the time included, a reused
// slot whose new block was made in another second shows up as a new stamp in UpdateTimer.
uint64_t PackStamp(uint32_t index, uint32_t creationTime)
{
    return (static_cast<uint64_t>(index) << 32) | creationTime;
}

bool NeedsFlagsPrefix(const EventItem& item)
{
    return item.flags != 0 || item.text.empty() || item.text[0] == '(';
}

// Events may share a block only when their keys are equal. Plain events have the empty key,
// versioned ones "2"; the "3|" in front keeps an endpoint that happens to be "2" apart from the
// versioned group.
std::string GroupKeyOf(const EventItem& item)
{
    if (item.kind == kEventItemOwnEndpoint)
        return "3|" + item.endpoint;
    if (item.kind == kEventItemVersioned)
        return "2";
    return std::string();
}
} // namespace

void SetEventBlockSequence(uint16_t next)
{
    g_BlockSequence.store(next);
}

void SetEventArchiveWallClock(EventArchiveClock clock)
{
    g_WallClock.store(clock != nullptr ? clock : &SystemWallClock);
}

void SetEventArchiveEngineClock(EventArchiveClock clock)
{
    g_EngineClock.store(clock != nullptr ? clock : &SystemEngineClock);
}

// ---- EventItem

EventItem* EventItem::Create(std::string text, uint32_t flags, int32_t kind, std::string endpoint)
{
    // The memory label here has to match the one Release deletes with.
    EventItem* item = NEW_WITH_LABEL(EventItem, kMemCloudService)();
    item->text = std::move(text);
    item->endpoint = std::move(endpoint);
    item->flags = flags;
    item->kind = kind;
    return item;
}

void EventItem::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // Acquire-release order makes what other holders wrote visible before the item is destroyed.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, kMemCloudService);
}

// ---- names and lines

std::string MakeBlockFolderName(uint64_t blockId, const std::string& sessionHeader)
{
    const uint32_t hash = XXH32(sessionHeader.data(), sessionHeader.size(), kBlockNameHashSeed);
    // The longest name is 20 digits, a full stop and 8 hex digits, 30 bytes with the terminator.
    char name[48];
    std::snprintf(name, sizeof(name), "%" PRIu64 ".%08x", blockId, hash);
    return name;
}

bool ParseBlockFolderName(const std::string& name, uint64_t& blockId)
{
    uint64_t value = 0;
    size_t i = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
    {
        const uint64_t digit = static_cast<uint64_t>(name[i] - '0');
        // Tests before multiplying, so the value never wraps: after 1844674407370955161 a digit 5
        // still fits and gives the 64-bit maximum, a digit 6 is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // "12.ab" and "12" pass, ".ab" and "12x" do not. What follows the full stop is not compared
    // with any hash, and blockId is written only on success.
    if (i == 0 || (i < name.size() && name[i] != '.'))
        return false;
    blockId = value;
    return true;
}

void ParseEventLine(const char* line, size_t length, uint32_t& flags, std::string& text)
{
    flags = 0;
    if (length >= 2 && line[0] == '(')
    {
        const void* close = std::memchr(line, ')', length);
        if (close != nullptr)
        {
            // "(3)abc" has its first ")" at 2, so the digits are the bytes from 1 up to 2, flags
            // become 3 and the text is "abc". With "()" closeAt is 1, there is no digit, and the
            // whole line becomes the text.
            const size_t closeAt = static_cast<size_t>(static_cast<const char*>(close) - line);
            uint64_t value = 0;
            bool number = closeAt > 1;
            for (size_t i = 1; number && i < closeAt; ++i)
            {
                if (line[i] < '0' || line[i] > '9')
                    number = false;
                else
                {
                    value = value * 10 + static_cast<uint64_t>(line[i] - '0');
                    // Checked after every digit, so the 64-bit value cannot overflow however long
                    // the number is. "(4294967296)x" is one too large and stays plain text with
                    // flags 0.
                    if (value > UINT32_MAX)
                        number = false;
                }
            }
            if (number)
            {
                flags = static_cast<uint32_t>(value);
                text.assign(line + closeAt + 1, length - closeAt - 1);
                return;
            }
        }
    }
    text.assign(line, length);
}

// ---- EventBlock

void EventBlock::AssignIdIfNone()
{
    // Id 0 means no id yet. AddItem and the first save both come through here, and whichever is
    // first fixes the creation time.
    if (m_BlockId != 0)
        return;
    m_CreationTime = g_WallClock.load()();
    m_Sequence = NextSequence();
    // The sequence is at most 65535 and so below the factor, which lets Load split the id again:
    // 170000000000007 gives second 1700000000 and sequence 7.
    m_BlockId = static_cast<uint64_t>(m_CreationTime) * kBlockIdTimeFactor + m_Sequence;
}

bool EventBlock::CreateFolderUnderNewName()
{
    AssignIdIfNone();
    // A process started again within the same second counts its sequence from 0 again, so the
    // name may belong to a block an earlier run left unsent: that folder is never written over,
    // the block takes the next sequence instead.
    for (uint32_t attempt = 0; attempt <= 0xFFFFu; ++attempt)
    {
        const std::string name = MakeBlockFolderName(m_BlockId, m_SessionHeader);
        const NewFolderResult result = CreateNewFolder(m_Folder + "/" + name);
        if (result == NewFolderResult::kCreated)
        {
            // A non-empty name tells Save that this block already has its own folder, so it is set
            // only once the folder was really created.
            m_Name = name;
            return true;
        }
        // Only a taken name is worth another attempt; any other failure would meet the next name
        // as well.
        if (result == NewFolderResult::kFailed)
            return false;
        // The creation time stays and only the sequence moves on, so the timer stamp made from
        // that time still fits the block.
        m_Sequence = NextSequence();
        m_BlockId = static_cast<uint64_t>(m_CreationTime) * kBlockIdTimeFactor + m_Sequence;
    }
    ErrorStringMsg("Every block folder name of second %u is taken in '%s'", m_CreationTime, m_Folder.c_str());
    return false;
}

// The block takes its own reference, which RemoveItems gives back. m_CloseRequests counts the held
// items that carry the close flag, and RemoveItems has to count it down by the same test.
void EventBlock::Append(EventItem* item)
{
    item->Retain();
    m_Items.push_back(item);
    if ((item->flags & kEventItemCloseBlock) != 0)
        ++m_CloseRequests;
}

std::string EventBlock::EventsText() const
{
    std::string bytes;
    for (const EventItem* item : m_Items)
    {
        // The flags prefix is also written for flags 0 when the text is empty or itself starts
        // with "(", so such an item reads back as itself and not as flags or nothing.
        if (NeedsFlagsPrefix(*item))
            bytes += "(" + std::to_string(item->flags) + ")";
        bytes += item->text;
        bytes += '\n';
    }
    return bytes;
}

bool EventBlock::Save()
{
    bool newFolder = false;
    // An empty name marks the first save, which must claim a folder nobody else uses. Later saves
    // go back to the same folder and accept that it exists.
    if (m_Name.empty())
    {
        if (!CreateFolderUnderNewName())
            return false;
        newFolder = true;
    }
    const std::string path = GetPath();
    if (!newFolder)
    {
        // Creates the folder again if it has disappeared since the last save; finding it there is
        // the normal case.
        const NewFolderResult folder = CreateNewFolder(path);
        if (folder == NewFolderResult::kFailed)
            return false;
        newFolder = folder == NewFolderResult::kCreated;
    }
    // Every file's bytes reach the disk before any of them replaces its target, and one folder sync
    // covers the renames; a killed writer leaves each file whole, old or new.
    const std::string sessionPath = path + "/" + kSessionFileName;
    const std::string groupPath = path + "/" + kGroupFileName;
    const std::string eventsPath = path + "/" + kEventsFileName;
    // "s" and "g" are written only while the metadata is dirty, but "e" is rewritten whole by
    // every save.
    const bool writeSession = m_MetadataDirty;
    const bool writeGroup = m_MetadataDirty && !m_GroupKey.empty();
    bool sessionStaged = writeSession && WriteTemporaryFile(sessionPath, m_SessionHeader);
    bool groupStaged = writeGroup && WriteTemporaryFile(groupPath, m_GroupKey);
    bool eventsStaged = WriteTemporaryFile(eventsPath, EventsText());
    if (sessionStaged)
        sessionStaged = ReplaceWithTemporary(sessionPath);
    if (groupStaged)
        groupStaged = ReplaceWithTemporary(groupPath);
    if (eventsStaged)
        eventsStaged = ReplaceWithTemporary(eventsPath);
    SyncFolder(path);
    // The entry of a folder made just now is kept by its parent, so the parent has to be synced
    // too.
    if (newFolder)
        SyncFolder(ParentFolderOf(path));
    // Only a block whose every file reached the disk counts as clean: a failed "e" keeps the
    // events dirty so the next save writes them again.
    const bool metadataWritten = (!writeSession || sessionStaged) && (!writeGroup || groupStaged);
    if (!eventsStaged || !metadataWritten)
        return false;
    m_EventsDirty = false;
    m_MetadataDirty = false;
    return true;
}

bool EventBlock::Load(const std::string& name, char* buffer, size_t bufferSize)
{
    // The old items go before the name is checked, so a refused name also leaves the block without
    // items.
    RemoveItems(m_Items.size());
    uint64_t blockId = 0;
    // A "/" in the name is refused so that the path stays directly under the block's folder.
    if (buffer == nullptr || bufferSize == 0 || !ParseBlockFolderName(name, blockId) ||
        name.find('/') != std::string::npos)
    {
        ErrorStringMsg("Event block folder '%s' cannot be read: not a block folder name", name.c_str());
        return false;
    }
    const std::string path = m_Folder + "/" + name;
    if (FileExists(path + "/" + kDeletionMarkerFileName))
    {
        ErrorStringMsg("Event block folder '%s' is marked for deletion and is not read", path.c_str());
        return false;
    }
    m_Name = name;
    m_BlockId = blockId;
    m_CreationTime = static_cast<uint32_t>(blockId / kBlockIdTimeFactor);
    m_Sequence = static_cast<uint16_t>(blockId % kBlockIdTimeFactor);

    // Holds the start of a line that was cut by the end of a chunk. With the chunks "ab\ncd" and
    // "e\n" the first yields "ab" and carries "cd", the second completes it to "cde".
    std::string carried;
    const ReadResult events =
        ReadFileInChunks(path + "/" + kEventsFileName, buffer, bufferSize, kMaxEventFileBytes,
                         [&](const char* bytes, size_t count)
                         {
                             size_t start = 0;
                             for (size_t i = 0; i < count; ++i)
                             {
                                 if (bytes[i] != '\n')
                                     continue;
                                 const char* line = bytes + start;
                                 size_t length = i - start;
                                 if (!carried.empty())
                                 {
                                     carried.append(line, length);
                                     line = carried.data();
                                     length = carried.size();
                                 }
                                 // Empty lines yield no item. An item with empty text is not lost
                                 // by this, because EventsText writes it as "(0)".
                                 if (length > 0)
                                 {
                                     EventItem* item = EventItem::Create({}, 0, kEventItemPlain);
                                     ParseEventLine(line, length, item->flags, item->text);
                                     item->owner = m_Owner;
                                     Append(item);
                                     // Append took the block's reference; giving up the one from
                                     // Create leaves the block as the only holder.
                                     item->Release();
                                 }
                                 // Cleared only after parsing, since line may point into this
                                 // string.
                                 carried.clear();
                                 start = i + 1;
                             }
                             // A partial line waits for the rest; a trailing piece without "\n" is dropped.
                             carried.append(bytes + start, count - start);
                         });
    std::string session;
    const ReadResult sessionRead = ReadWholeFile(path + "/" + kSessionFileName, kMaxEventFileBytes, session);
    std::string group;
    // The result is not looked at: a block with an empty key has no "g", and the key then stays
    // empty.
    ReadWholeFile(path + "/" + kGroupFileName, kMaxEventFileBytes, group);
    m_SessionHeader = std::move(session);
    m_GroupKey = std::move(group);
    const bool eventsOk = events.complete && events.bytes > 0;
    const bool sessionOk = sessionRead.complete && sessionRead.bytes > 0;
    // One complete, non-empty file of "e" and "s" is enough for success; the load fails only when
    // neither could be had.
    if (!eventsOk && !sessionOk)
    {
        m_EventsDirty = true;
        m_MetadataDirty = true;
        return false;
    }
    m_EventsDirty = false;
    m_MetadataDirty = false;
    return true;
}

void EventBlock::RemoveItems(size_t count)
{
    // Clamped so that the erase below stays within the vector.
    if (count > m_Items.size())
        count = m_Items.size();
    for (size_t i = 0; i < count; ++i)
    {
        if ((m_Items[i]->flags & kEventItemCloseBlock) != 0 && m_CloseRequests > 0)
            --m_CloseRequests;
        m_Items[i]->Release();
    }
    m_Items.erase(m_Items.begin(), m_Items.begin() + static_cast<std::ptrdiff_t>(count));
    // Removing nothing leaves a clean block clean, so it is not written again for no change.
    if (count > 0)
        m_EventsDirty = true;
}

void EventBlock::Reset()
{
    // Has to come before the flags are cleared, because RemoveItems marks the events dirty when it
    // drops items.
    RemoveItems(m_Items.size());
    m_Items.shrink_to_fit();
    m_Name.clear();
    m_GroupKey.clear();
    m_SessionHeader.clear();
    m_CloseRequests = 0;
    m_InUse = m_EventsDirty = m_MetadataDirty = m_HeldByDispatcher = m_TimerArmed = false;
    m_TimerFired.store(false);
    m_BlockId = 0;
    m_CreationTime = 0;
    m_Sequence = 0;
}

// ---- EventArchive

struct EventArchive::AddJobData
{
    EventArchive* archive;
    // Carries the reference QueueEvent took for the job; AddJob releases it.
    EventItem* item;
};

struct EventArchive::TimerJobData
{
    EventArchive* archive;
    uint32_t index;
};

EventArchive::EventArchive()
{
    for (size_t i = 0; i < kEventArchiveBlockCount; ++i)
    {
        m_Blocks[i].m_Index = static_cast<uint16_t>(i);
        m_Blocks[i].m_Owner = this;
    }
}

// Releases the items still held without saving them.
EventArchive::~EventArchive()
{
    for (EventBlock& block : m_Blocks)
        block.Reset();
}

bool EventArchive::IsRunningOrPaused() const
{
    const EventArchiveState state = GetState();
    return state == EventArchiveState::kRunning || state == EventArchiveState::kPaused;
}

bool EventArchive::Initialize(const std::string& folder, ICloudJobScheduler* scheduler)
{
    // Works only from the uninitialized state, so a new folder or scheduler needs Shutdown first.
    if (GetState() != EventArchiveState::kNotInitialized)
        return false;
    m_Scheduler = scheduler;
    m_Folder = folder;
    m_CurrentBlock.store(kNoOpenBlock);
    for (size_t i = 0; i < kEventArchiveBlockCount; ++i)
    {
        m_Blocks[i].Reset();
        m_Blocks[i].m_Index = static_cast<uint16_t>(i);
        m_Blocks[i].m_Owner = this;
        m_Blocks[i].m_Folder = folder;
    }
    // Set last, after folder, scheduler and blocks are in place.
    m_State.store(EventArchiveState::kReady);
    return true;
}

bool EventArchive::Start(const std::string& sessionHeader, uint32_t maxItemsPerBlock,
                         int32_t flushIntervalSeconds)
{
    const EventArchiveState state = GetState();
    if (state == EventArchiveState::kNotInitialized)
        return false;
    // A running archive keeps its settings: the new header, limit and interval are ignored
    // although the result is true.
    if (state == EventArchiveState::kRunning)
        return true;
    {
        Mutex::AutoLock lock(m_Mutex);
        // OpenBlock copies the header into each block, so a block left open over a pause keeps the
        // header it was opened with.
        m_SessionHeader = sessionHeader;
        m_MaxItemsPerBlock = maxItemsPerBlock;
        m_FlushInterval = flushIntervalSeconds;
    }
    m_TimerFlag.store(0);
    m_TimerStamp.store(0);
    m_LastStampSeen = 0;
    m_State.store(EventArchiveState::kRunning);
    return true;
}

bool EventArchive::Pause(bool flush)
{
    if (GetState() != EventArchiveState::kRunning)
        return false;
    // A paused archive still accepts and stores events; only UpdateTimer stops, so no flush timer
    // runs out meanwhile.
    m_State.store(EventArchiveState::kPaused);
    if (flush)
        m_Scheduler->ScheduleJob(&EventArchive::FlushJob, this);
    return true;
}

bool EventArchive::Flush()
{
    if (GetState() == EventArchiveState::kNotInitialized || m_Scheduler == nullptr)
        return false;
    // True means that the job was queued, not that the block is closed already.
    return m_Scheduler->ScheduleJob(&EventArchive::FlushJob, this);
}

bool EventArchive::Stop()
{
    if (!IsRunningOrPaused())
        return false;
    // Changed before StopJob is queued, so that the job does not take the archive for one that was
    // started again. Blocks closed from now on are saved but not offered to the listener.
    m_State.store(EventArchiveState::kReady);
    m_TimerFlag.store(0);
    // The open block is closed on the worker, after every add already queued, so the main thread
    // never touches a block a job may be filling. Only with no worker to run it (scheduler
    // stopped) and no add pending is it closed here.
    if (m_Scheduler != nullptr && m_Scheduler->ScheduleJob(&EventArchive::StopJob, this))
        return true;
    const uint32_t current = m_CurrentBlock.load();
    if (m_PendingAdds.load() == 0 && current < kEventArchiveBlockCount)
        CloseBlock(m_Blocks[current]);
    return true;
}

void EventArchive::StopJob(void* userData)
{
    EventArchive* archive = static_cast<EventArchive*>(userData);
    if (archive->IsRunningOrPaused())
        return; // started again meanwhile: the open block keeps filling
    const uint32_t current = archive->m_CurrentBlock.load();
    if (current < kEventArchiveBlockCount)
        archive->CloseBlock(archive->m_Blocks[current]);
}

bool EventArchive::Shutdown()
{
    if (GetState() == EventArchiveState::kNotInitialized)
        return false;
    // Only the state changes: QueueEvent refuses from here on and Initialize may run again, which
    // resets whatever the blocks still hold.
    m_State.store(EventArchiveState::kNotInitialized);
    return true;
}

bool EventArchive::QueueEvent(EventItem* item)
{
    if (item == nullptr || !IsRunningOrPaused() || m_Scheduler == nullptr)
        return false;
    // One line per item on disk: a line end inside the text would split it into two events.
    if (item->text.find('\n') != std::string::npos)
    {
        ErrorString("An event whose text holds a line end cannot be archived");
        return false;
    }
    // Counted before scheduling, because the job may run and count down before ScheduleJob
    // returns. A refused job undoes the count, the reference and the job data below.
    m_PendingAdds.fetch_add(1);
    item->owner = this;
    item->Retain();
    AddJobData* data = NEW_WITH_LABEL(AddJobData, kMemCloudService)(AddJobData{this, item});
    if (!m_Scheduler->ScheduleJob(&EventArchive::AddJob, data))
    {
        DeleteWithLabel(data, kMemCloudService);
        item->Release();
        m_PendingAdds.fetch_sub(1);
        return false;
    }
    return true;
}

void EventArchive::AddJob(void* userData)
{
    AddJobData* data = static_cast<AddJobData*>(userData);
    EventArchive* archive = data->archive;
    EventItem* item = data->item;
    // Both pointers were copied out above, so the job data can go before the work starts.
    DeleteWithLabel(data, kMemCloudService);
    archive->AddItem(item);
    item->Release();
    // Comes after AddItem, which relies on its own add still being counted: there a count of 1
    // means no other add is waiting.
    archive->m_PendingAdds.fetch_sub(1);
}

// Takes the first free slot and makes it current. The block gets neither id nor folder here; those
// come with its first item and its first save.
EventBlock* EventArchive::OpenBlock()
{
    Mutex::AutoLock lock(m_Mutex);
    for (EventBlock& block : m_Blocks)
    {
        if (block.m_InUse)
            continue;
        block.m_InUse = true;
        block.m_SessionHeader = m_SessionHeader;
        // The new header is not on disk yet, so the first save has to write it.
        block.m_MetadataDirty = true;
        m_CurrentBlock.store(block.m_Index);
        return &block;
    }
    m_CurrentBlock.store(kNoOpenBlock);
    return nullptr;
}

void EventArchive::AddItem(EventItem* item)
{
    uint32_t maxItems = 0;
    {
        Mutex::AutoLock lock(m_Mutex);
        maxItems = m_MaxItemsPerBlock;
    }
    const std::string key = GroupKeyOf(*item);
    EventBlock* block = nullptr;
    // Closing a block clears the current index, so the next pass opens an empty block, which takes
    // any key, or finds no slot free.
    for (;;)
    {
        const uint32_t current = m_CurrentBlock.load();
        block = current < kEventArchiveBlockCount ? &m_Blocks[current] : OpenBlock();
        if (block == nullptr)
            return; // all four blocks are in use: the event is dropped
        if (key.empty() && block->m_GroupKey.empty())
            break;
        // An own-endpoint event closes any block that has items, even one with the same key, so it
        // always starts a block. Plain A, versioned B and C, own-endpoint D and plain E end up as
        // A, then B and C, then D, then E, as long as no other limit closes a block sooner.
        if (!block->m_Items.empty() && (item->kind == kEventItemOwnEndpoint || key != block->m_GroupKey))
        {
            CloseBlock(*block);
            continue;
        }
        if (block->m_Items.empty())
        {
            block->m_GroupKey = key;
            block->m_MetadataDirty = true;
        }
        break;
    }
    block->Append(item);
    // The timer stamp below needs the creation time, so the id cannot wait for the first save.
    block->AssignIdIfNone();
    block->m_EventsDirty = true;
    // With a limit of 3 the third item closes the block; with 0 or 1 every item gets a block of
    // its own.
    bool full = block->m_Items.size() >= maxItems;
    if (IsRunningOrPaused())
    {
        // Closing wins over saving now, since CloseBlock saves the dirty block anyway.
        if ((item->flags & kEventItemCloseBlock) != 0)
            full = true;
        else if ((item->flags & kEventItemSaveNow) != 0)
        {
            block->Save();
            // Announced only when the first item asks for the save; later saves of the same block
            // are not announced again.
            if (block->m_Items.size() == 1 && m_Listener != nullptr)
                m_Listener->OnBlockOpened(*block);
        }
        if (!block->m_TimerArmed && !full)
        {
            // Armed once per block, so later items do not extend the wait. The stamp is stored
            // before the flag because UpdateTimer checks the flag first and then trusts the stamp.
            m_TimerStamp.store(PackStamp(block->m_Index, block->m_CreationTime));
            block->m_TimerArmed = true;
            block->m_TimerFired.store(false);
            m_TimerFlag.store(1);
        }
        if (!full)
            return;
    }
    else if (!full && m_PendingAdds.load() != 1)
        return;
    // Reached when the block is full or, once the archive is stopped, by the last pending add;
    // earlier queued adds just keep filling the block.
    m_TimerFlag.store(0);
    CloseBlock(*block);
}

void EventArchive::CloseBlock(EventBlock& block)
{
    uint32_t expected = block.m_Index;
    // Gives up the current index only if it still names this block, so closing another block
    // leaves the open one alone.
    m_CurrentBlock.compare_exchange_strong(expected, kNoOpenBlock);
    block.m_TimerArmed = false;
    block.m_TimerFired.store(false);
    // A block saved before and unchanged since is not written a second time.
    if (block.m_EventsDirty)
        block.Save();
    if (m_Listener != nullptr && IsRunningOrPaused())
        m_Listener->OnBlockReady(block);
    // The listener may have taken hold of the block in OnBlockReady. Such a slot stays in use
    // until it is reset, and while all slots are in use AddItem drops events. Resetting frees only
    // memory; the folder stays on disk. The mutex is the one OpenBlock holds while it looks for a
    // free slot.
    if (!block.m_HeldByDispatcher)
    {
        Mutex::AutoLock lock(m_Mutex);
        block.Reset();
    }
}

void EventArchive::FlushJob(void* userData)
{
    EventArchive* archive = static_cast<EventArchive*>(userData);
    const uint32_t current = archive->m_CurrentBlock.load();
    // No block is open, so there is nothing to flush.
    if (current >= kEventArchiveBlockCount)
        return;
    archive->m_TimerFlag.store(0);
    archive->CloseBlock(archive->m_Blocks[current]);
}

void EventArchive::UpdateTimer()
{
    if (GetState() != EventArchiveState::kRunning || m_TimerFlag.load() == 0)
        return;
    const uint32_t now = g_EngineClock.load()();
    const uint64_t stamp = m_TimerStamp.load();
    // The wait starts at the first call that sees a new stamp, not when the event arrived. With an
    // interval of 30 and the stamp first seen at second 100, the timer runs out at the first call
    // at or after 130; an interval of 0 runs out at once.
    if (stamp != m_LastStampSeen)
    {
        m_LastStampSeen = stamp;
        m_TimerStart = now;
    }
    // Signed 64-bit arithmetic makes a clock that went backwards give a negative time and simply
    // wait, where unsigned subtraction would wrap to a huge one.
    if (static_cast<int64_t>(now) - static_cast<int64_t>(m_TimerStart) < m_FlushInterval)
        return;
    m_TimerFlag.store(0);
    const uint32_t index = static_cast<uint32_t>(stamp >> 32);
    if (index >= kEventArchiveBlockCount)
        return;
    // Set before the job is queued, because the job closes the block only if it finds this flag.
    m_Blocks[index].m_TimerFired.store(true);
    TimerJobData* data = NEW_WITH_LABEL(TimerJobData, kMemCloudService)(TimerJobData{this, index});
    if (!m_Scheduler->ScheduleJob(&EventArchive::BlockTimerJob, data))
        DeleteWithLabel(data, kMemCloudService);
}

void EventArchive::BlockTimerJob(void* userData)
{
    TimerJobData* data = static_cast<TimerJobData*>(userData);
    EventArchive* archive = data->archive;
    EventBlock& block = archive->m_Blocks[data->index];
    DeleteWithLabel(data, kMemCloudService);
    // The block may have been closed while the job waited. CloseBlock clears both flags, and
    // arming a new block in the slot clears m_TimerFired again, so a late job does not close a
    // successor whose own timer has not run out.
    if (block.m_TimerArmed && block.m_TimerFired.load() && archive->IsRunningOrPaused())
        archive->CloseBlock(block);
}
} // namespace RazezAraruz::CloudWebService
