#include "Modules/CloudWebServices/Public/EventArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xxhash.h>

#include "Modules/CloudWebServices/Public/CloudJobScheduler.h"
#include "Modules/CloudWebServices/Public/EventArchiveFiles.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

using namespace RazezAraruz::CloudWebService;

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What the listener saw of one block when it was told about it.
struct SeenBlock
{
    std::string key;
    std::string name;
    std::string session;
    std::vector<std::string> texts;
    std::vector<uint32_t> flags;
    uint64_t id = 0;
    uint32_t creationTime = 0;
    uint16_t sequence = 0;
    bool folderExisted = false;
    bool eventsDirty = false;
};

SeenBlock Snapshot(EventBlock& block)
{
    SeenBlock seen;
    seen.key = block.GetGroupKey();
    seen.name = block.GetName();
    seen.session = block.GetSessionHeader();
    for (const EventItem* item : block.GetItems())
    {
        seen.texts.push_back(item->text);
        seen.flags.push_back(item->flags);
    }
    seen.id = block.GetBlockId();
    seen.creationTime = block.GetCreationTime();
    seen.sequence = block.GetSequence();
    seen.folderExisted = !block.GetName().empty() && IsFolder(block.GetPath());
    seen.eventsDirty = block.IsEventsDirty();
    return seen;
}

class RecordingListener : public IDataProducerListener
{
public:
    void OnBlockOpened(EventBlock& block) override { opened.push_back(Snapshot(block)); }
    void OnBlockReady(EventBlock& block) override
    {
        ready.push_back(Snapshot(block));
        if (holdBlocks)
            block.SetHeldByDispatcher(true);
    }
    // Touched only by the worker while it runs; read after a drain.
    std::vector<SeenBlock> opened;
    std::vector<SeenBlock> ready;
    bool holdBlocks = false;
};

uint32_t g_WallSeconds = 1700000000;
uint32_t FixedWallClock()
{
    return g_WallSeconds;
}
uint32_t g_EngineSeconds = 0;
uint32_t FakeEngineClock()
{
    return g_EngineSeconds;
}

struct DrainSignal
{
    std::mutex mutex;
    std::condition_variable done;
    bool reached = false;
};

void SignalJob(void* data)
{
    DrainSignal* signal = static_cast<DrainSignal*>(data);
    std::lock_guard<std::mutex> lock(signal->mutex);
    signal->reached = true;
    signal->done.notify_all();
}

class EventArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JobSystemCreate();
        SetEventArchiveWallClock(&FixedWallClock);
        SetEventArchiveEngineClock(&FakeEngineClock);
        g_EngineSeconds = 0;
        folder = directory.Path() + "/ArchivedEvents";
        ASSERT_TRUE(CreateFolderIfMissing(folder));
        ASSERT_TRUE(scheduler.Start());
        ASSERT_TRUE(archive.Initialize(folder, &scheduler));
        archive.SetListener(&listener);
    }
    void TearDown() override
    {
        scheduler.Stop();
        archive.Shutdown();
        SetEventArchiveWallClock(nullptr);
        SetEventArchiveEngineClock(nullptr);
        JobSystemStop();
        JobSystemDestroy();
    }

    // Every job scheduled so far has run once this returns (the worker keeps their order).
    void Drain()
    {
        DrainSignal signal;
        ASSERT_TRUE(scheduler.ScheduleJob(&SignalJob, &signal));
        std::unique_lock<std::mutex> lock(signal.mutex);
        ASSERT_TRUE(signal.done.wait_for(lock, std::chrono::seconds(60), [&] { return signal.reached; }));
    }

    bool Queue(const std::string& text, uint32_t flags = 0, int32_t kind = kEventItemPlain,
               const std::string& endpoint = {})
    {
        EventItem* item = EventItem::Create(text, flags, kind, endpoint);
        const bool queued = archive.QueueEvent(item);
        item->Release();
        return queued;
    }

    std::vector<std::string> BlockFolders() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryDirectory directory{"event-archive"};
    std::string folder;
    CloudJobScheduler scheduler;
    EventArchive archive;
    RecordingListener listener;
};
} // namespace

TEST_F(EventArchiveTest, OperationsAnswerByState)
{
    EventArchive fresh;
    EXPECT_FALSE(fresh.Start("{}", 10, 30));
    EXPECT_FALSE(fresh.Flush());
    EXPECT_FALSE(fresh.Stop());
    EXPECT_FALSE(fresh.Shutdown());
    EXPECT_FALSE(fresh.Pause(false));
    EXPECT_TRUE(fresh.Initialize(folder, &scheduler));
    EXPECT_FALSE(fresh.Initialize(folder, &scheduler));
    EXPECT_EQ(fresh.GetState(), EventArchiveState::kReady);
    EXPECT_FALSE(fresh.Pause(false));
    EXPECT_FALSE(fresh.Stop());
    EXPECT_TRUE(fresh.Start("{}", 10, 30));
    EXPECT_EQ(fresh.GetState(), EventArchiveState::kRunning);
    EXPECT_TRUE(fresh.Start("{\"other\":1}", 1, 1)); // running: changes nothing
    EXPECT_TRUE(fresh.Pause(false));
    EXPECT_EQ(fresh.GetState(), EventArchiveState::kPaused);
    EXPECT_FALSE(fresh.Pause(false));
    EXPECT_TRUE(fresh.Stop());
    EXPECT_EQ(fresh.GetState(), EventArchiveState::kReady);
    EXPECT_TRUE(fresh.Shutdown());
    EXPECT_EQ(fresh.GetState(), EventArchiveState::kNotInitialized);
    Drain();
}

TEST_F(EventArchiveTest, QueueingWhileNotRunningAnswersFalseAndTakesNoReference)
{
    EventItem* item = EventItem::Create("{\"a\":1}", 0, kEventItemPlain);
    EXPECT_FALSE(archive.QueueEvent(item)); // initialised, not started
    EXPECT_EQ(item->references.load(), 1);
    ASSERT_TRUE(archive.Start("{}", 10, 30));
    ASSERT_TRUE(archive.Stop());
    EXPECT_FALSE(archive.QueueEvent(item));
    EXPECT_EQ(item->references.load(), 1);
    EXPECT_EQ(item->owner, nullptr);
    item->Release();
    Drain();
    EXPECT_TRUE(listener.ready.empty());
}

TEST_F(EventArchiveTest, MaximumOfZeroOrOneClosesEveryBlockRightAfterItsItem)
{
    for (const uint32_t maxItems : {0u, 1u})
    {
        listener.ready.clear();
        ASSERT_TRUE(archive.Start("{\"s\":1}", maxItems, 30));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
        Drain();
        ASSERT_EQ(listener.ready.size(), 3u) << maxItems;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(listener.ready[i].texts,
                      (std::vector<std::string>{"{\"n\":" + std::to_string(i) + "}"}));
        EXPECT_EQ(archive.GetCurrentBlockIndex(), kNoOpenBlock);
        ASSERT_TRUE(archive.Stop());
        Drain();
    }
}

TEST_F(EventArchiveTest, GroupsNeverMixAndOwnEndpointItemsTravelAlone)
{
    struct Queued
    {
        const char* text;
        int32_t kind;
        const char* endpoint;
    };
    struct Case
    {
        const char* name;
        std::vector<Queued> items;
        // Blocks offered, in order (the last one by the flush), as key and texts.
        std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
    };
    const std::vector<Case> cases = {
        {"two items for the same endpoint",
         {{"a", 3, "https://x/e"}, {"b", 3, "https://x/e"}},
         {{"3|https://x/e", {"a"}}, {"3|https://x/e", {"b"}}}},
        {"plain then versioned",
         {{"a", 0, ""}, {"b", 0, ""}, {"v", 2, ""}},
         {{"", {"a", "b"}}, {"2", {"v"}}}},
        {"versioned after versioned stays together",
         {{"v1", 2, ""}, {"v2", 2, ""}, {"p", 0, ""}},
         {{"2", {"v1", "v2"}}, {"", {"p"}}}},
        {"endpoints differ", {{"a", 3, "one"}, {"b", 3, "two"}}, {{"3|one", {"a"}}, {"3|two", {"b"}}}},
        {"unknown kinds are plain", {{"a", 7, ""}, {"b", 1, "ignored"}}, {{"", {"a", "b"}}}},
    };
    for (const Case& c : cases)
    {
        listener.ready.clear();
        ASSERT_TRUE(archive.Start("{}", 10, 30));
        for (const Queued& q : c.items)
            ASSERT_TRUE(Queue(q.text, 0, q.kind, q.endpoint));
        ASSERT_TRUE(archive.Flush());
        Drain();
        ASSERT_EQ(listener.ready.size(), c.blocks.size()) << c.name;
        for (size_t i = 0; i < c.blocks.size(); ++i)
        {
            EXPECT_EQ(listener.ready[i].key, c.blocks[i].first) << c.name << " block " << i;
            EXPECT_EQ(listener.ready[i].texts, c.blocks[i].second) << c.name << " block " << i;
        }
        ASSERT_TRUE(archive.Stop());
        Drain();
    }
}

TEST_F(EventArchiveTest, FlagBitZeroClosesTheBlockAtOnce)
{
    for (const bool paused : {false, true})
    {
        listener.ready.clear();
        ASSERT_TRUE(archive.Start("{}", 10, 30));
        if (paused)
        {
            ASSERT_TRUE(archive.Pause(false));
        }
        ASSERT_TRUE(Queue("{\"a\":1}"));
        ASSERT_TRUE(Queue("{\"b\":2}", kEventItemCloseBlock));
        ASSERT_TRUE(Queue("{\"c\":3}"));
        Drain();
        ASSERT_EQ(listener.ready.size(), 1u) << paused;
        EXPECT_EQ(listener.ready[0].texts, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}"}));
        EXPECT_EQ(listener.ready[0].flags, (std::vector<uint32_t>{0, kEventItemCloseBlock}));
        EXPECT_NE(archive.GetCurrentBlockIndex(), kNoOpenBlock); // "c" opened the next one
        ASSERT_TRUE(archive.Stop());
        Drain();
    }
}

TEST_F(EventArchiveTest, FlagBitOneSavesAtOnceAndTellsTheListenerTheFolderExists)
{
    ASSERT_TRUE(archive.Start("{\"session\":\"x\"}", 10, 30));
    ASSERT_TRUE(Queue("{\"first\":1}", kEventItemSaveNow));
    ASSERT_TRUE(Queue("{\"second\":2}", kEventItemSaveNow));
    Drain();
    ASSERT_EQ(listener.opened.size(), 1u); // only for the block's first item
    EXPECT_TRUE(listener.opened[0].folderExisted);
    EXPECT_FALSE(listener.opened[0].eventsDirty);
    EXPECT_TRUE(listener.ready.empty());
    const std::string path = folder + "/" + listener.opened[0].name;
    EXPECT_EQ(ReadText(path + "/e"), "(2){\"first\":1}\n(2){\"second\":2}\n");
    EXPECT_EQ(ReadText(path + "/s"), "{\"session\":\"x\"}");
    EXPECT_FALSE(std::filesystem::exists(path + "/g")); // plain events have no key
    EXPECT_EQ(BlockFolders(), (std::vector<std::string>{listener.opened[0].name}));
}

TEST_F(EventArchiveTest, BlockIdsAndFolderNames)
{
    g_WallSeconds = 1712345678;
    ASSERT_TRUE(archive.Start("{\"header\":true}", 1, 30));
    ASSERT_TRUE(Queue("{\"a\":1}"));
    ASSERT_TRUE(Queue("{\"b\":2}", 0, kEventItemVersioned));
    Drain();
    ASSERT_EQ(listener.ready.size(), 2u);
    const std::regex form("^([0-9]+)\\.([0-9a-f]{8})$");
    const std::string header = "{\"header\":true}";
    char hash[16];
    std::snprintf(hash, sizeof(hash), "%08x", XXH32(header.data(), header.size(), 0x8F37154Bu));
    for (const SeenBlock& block : listener.ready)
    {
        EXPECT_EQ(block.creationTime, g_WallSeconds);
        EXPECT_EQ(block.id, static_cast<uint64_t>(g_WallSeconds) * 100000u + block.sequence);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(block.name, match, form)) << block.name;
        EXPECT_EQ(match[1].str(), std::to_string(block.id));
        EXPECT_EQ(match[2].str(), hash);
        EXPECT_TRUE(block.folderExisted);
        uint64_t parsed = 0;
        ASSERT_TRUE(ParseBlockFolderName(block.name, parsed));
        EXPECT_EQ(parsed, block.id);
    }
    // Made in the same second: they differ only in the sequence.
    EXPECT_EQ(listener.ready[1].sequence, static_cast<uint16_t>(listener.ready[0].sequence + 1));
    EXPECT_EQ(ReadText(folder + "/" + listener.ready[1].name + "/g"), "2");
    EXPECT_EQ(ReadText(folder + "/" + listener.ready[1].name + "/e"), "{\"b\":2}\n");
}

TEST_F(EventArchiveTest, BlockFolderNamesParse)
{
    struct Case
    {
        const char* name;
        bool ok;
        uint64_t id;
    };
    const Case cases[] = {
        {"170000000000001.8f37154b", true, 170000000000001u},
        {"42", true, 42},
        {"18446744073709551615.x", true, 18446744073709551615u},
        {"18446744073709551616.x", false, 0},
        {"abc.12345678", false, 0},
        {".12345678", false, 0},
        {"12a.12345678", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        uint64_t id = 7;
        EXPECT_EQ(ParseBlockFolderName(c.name, id), c.ok) << c.name;
        if (c.ok)
        {
            EXPECT_EQ(id, c.id) << c.name;
        }
    }
}

TEST_F(EventArchiveTest, EventLinesParse)
{
    struct Case
    {
        std::string line;
        uint32_t flags;
        std::string text;
    };
    const Case cases[] = {
        {"(3){\"a\":1}", 3, "{\"a\":1}"},
        {"(a){\"a\":1}", 0, "(a){\"a\":1}"},
        {"{\"plain\":true}", 0, "{\"plain\":true}"},
        {"(5)", 5, ""},
        {"()x", 0, "()x"},
        {"(4294967295)x", 4294967295u, "x"},
        {"(4294967296)x", 0, "(4294967296)x"},
        {"(99999999999999999999999)x", 0, "(99999999999999999999999)x"},
        {"(-1)x", 0, "(-1)x"},
        {"(12", 0, "(12"},
        {"(1)(2)x", 1, "(2)x"},
    };
    for (const Case& c : cases)
    {
        uint32_t flags = 99;
        std::string text;
        ParseEventLine(c.line.data(), c.line.size(), flags, text);
        EXPECT_EQ(flags, c.flags) << c.line;
        EXPECT_EQ(text, c.text) << c.line;
    }
}

TEST_F(EventArchiveTest, LoadReadsLinesAcrossChunksAndDropsATrailingPiece)
{
    const std::string name = "170000000000042.00000000";
    const std::string path = folder + "/" + name;
    ASSERT_TRUE(CreateFolderIfMissing(path));
    const std::string longLine = "{\"long\":\"" + std::string(50, 'x') + "\"}";
    std::ofstream(path + "/e", std::ios::binary) << "(3){\"a\":1}\n\n"
                                                 << longLine << "\n(a){\"b\":2}\n(1)\n{\"cut\":";
    std::ofstream(path + "/s", std::ios::binary) << "{\"s\":1}";
    std::ofstream(path + "/g", std::ios::binary) << "2";
    for (const size_t bufferSize : {size_t(1), size_t(7), size_t(2048)})
    {
        std::vector<char> buffer(bufferSize);
        EventBlock& block = archive.GetBlock(0);
        ASSERT_TRUE(archive.LoadBlock(block, name, buffer.data(), buffer.size())) << bufferSize;
        std::vector<std::string> texts;
        std::vector<uint32_t> flags;
        for (const EventItem* item : block.GetItems())
        {
            texts.push_back(item->text);
            flags.push_back(item->flags);
            EXPECT_EQ(item->kind, kEventItemPlain);
            EXPECT_TRUE(item->endpoint.empty());
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"{\"a\":1}", longLine, "(a){\"b\":2}", ""})) << bufferSize;
        EXPECT_EQ(flags, (std::vector<uint32_t>{3, 0, 0, 1})) << bufferSize;
        EXPECT_EQ(block.GetSessionHeader(), "{\"s\":1}");
        EXPECT_EQ(block.GetGroupKey(), "2");
        EXPECT_EQ(block.GetBlockId(), 170000000000042u);
        EXPECT_EQ(block.GetCreationTime(), 1700000000u);
        EXPECT_EQ(block.GetSequence(), 42u);
        EXPECT_FALSE(block.IsEventsDirty());
        EXPECT_FALSE(block.IsMetadataDirty());
        archive.ResetBlock(block);
    }
}

TEST_F(EventArchiveTest, LoadRefusesWhatIsNotABlock)
{
    const std::string big = folder + "/170000000000001.00000000";
    ASSERT_TRUE(CreateFolderIfMissing(big));
    {
        std::ofstream(big + "/e", std::ios::binary) << "{\"a\":1}\n";
    }
    ASSERT_EQ(::truncate((big + "/e").c_str(), static_cast<off_t>(kMaxEventFileBytes) + 1), 0);
    const std::string marked = folder + "/170000000000002.00000000";
    ASSERT_TRUE(CreateFolderIfMissing(marked));
    std::ofstream(marked + "/e", std::ios::binary) << "{\"a\":1}\n";
    std::ofstream(marked + "/d", std::ios::binary) << "";
    const std::string empty = folder + "/170000000000003.00000000";
    ASSERT_TRUE(CreateFolderIfMissing(empty));
    std::ofstream(empty + "/e", std::ios::binary) << "";
    struct Case
    {
        const char* name;
        const char* logged; // null: fails quietly
    };
    const Case cases[] = {
        {"170000000000001.00000000", "above the limit"}, {"170000000000002.00000000", "marked for deletion"},
        {"170000000000003.00000000", nullptr},           {"170000000000009.00000000", nullptr},
        {"abc.00000000", "not a block folder name"},     {"1/../2", "not a block folder name"},
    };
    char buffer[64];
    for (const Case& c : cases)
    {
        LogCapture capture;
        EventBlock& block = archive.GetBlock(1);
        EXPECT_FALSE(archive.LoadBlock(block, c.name, buffer, sizeof(buffer))) << c.name;
        EXPECT_TRUE(block.GetItems().empty()) << c.name;
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(capture.Contains(c.logged)) << c.name;
        }
        archive.ResetBlock(block);
    }
    // A refused "e" beside a readable "s" still loads, with no items.
    std::ofstream(big + "/s", std::ios::binary) << "{\"s\":1}";
    EventBlock& block = archive.GetBlock(2);
    EXPECT_TRUE(archive.LoadBlock(block, "170000000000001.00000000", buffer, sizeof(buffer)));
    EXPECT_TRUE(block.GetItems().empty());
    EXPECT_EQ(block.GetSessionHeader(), "{\"s\":1}");
    archive.ResetBlock(block);
}

TEST_F(EventArchiveTest, AShorterRewriteLoadsExactlyTheLaterItems)
{
    listener.holdBlocks = true;
    ASSERT_TRUE(archive.Start("{\"s\":2}", 5, 30));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}", i == 4 ? uint32_t(kEventItemSaveNow) : 0u));
    Drain();
    ASSERT_EQ(listener.ready.size(), 1u);
    EventBlock* held = nullptr;
    for (size_t i = 0; i < kEventArchiveBlockCount; ++i)
        if (archive.GetBlock(i).IsHeldByDispatcher())
            held = &archive.GetBlock(i);
    ASSERT_NE(held, nullptr);
    const std::string name = held->GetName();
    archive.RemoveItems(*held, 3);
    EXPECT_TRUE(held->IsEventsDirty());
    ASSERT_TRUE(archive.SaveBlock(*held));
    archive.ResetBlock(*held);
    char buffer[2048];
    EventBlock& loaded = archive.GetBlock(3);
    ASSERT_TRUE(archive.LoadBlock(loaded, name, buffer, sizeof(buffer)));
    std::vector<std::string> texts;
    for (const EventItem* item : loaded.GetItems())
        texts.push_back(item->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"{\"n\":3}", "{\"n\":4}"}));
    EXPECT_EQ(loaded.GetSessionHeader(), "{\"s\":2}");
    archive.ResetBlock(loaded);
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + name + "/e.tmp"));
}

TEST_F(EventArchiveTest, TheFlushTimerClosesTheBlockOnlyWhileRunning)
{
    ASSERT_TRUE(archive.Start("{}", 100, 30));
    g_EngineSeconds = 1000;
    ASSERT_TRUE(Queue("{\"a\":1}"));
    Drain();
    archive.UpdateTimer(); // the stamp is new: the timer starts now
    g_EngineSeconds = 1029;
    archive.UpdateTimer();
    Drain();
    EXPECT_TRUE(listener.ready.empty());
    g_EngineSeconds = 1030;
    archive.UpdateTimer();
    Drain();
    ASSERT_EQ(listener.ready.size(), 1u);
    EXPECT_EQ(listener.ready[0].texts, (std::vector<std::string>{"{\"a\":1}"}));

    // Paused: the timer no longer closes; Flush still does.
    ASSERT_TRUE(Queue("{\"b\":2}"));
    Drain();
    ASSERT_TRUE(archive.Pause(false));
    archive.UpdateTimer();
    g_EngineSeconds = 5000;
    archive.UpdateTimer();
    Drain();
    EXPECT_EQ(listener.ready.size(), 1u);
    ASSERT_TRUE(archive.Flush());
    Drain();
    ASSERT_EQ(listener.ready.size(), 2u);
    EXPECT_EQ(listener.ready[1].texts, (std::vector<std::string>{"{\"b\":2}"}));
}

TEST_F(EventArchiveTest, PauseWithFlushClosesTheOpenBlock)
{
    ASSERT_TRUE(archive.Start("{}", 100, 30));
    ASSERT_TRUE(Queue("{\"a\":1}"));
    ASSERT_TRUE(archive.Pause(true));
    Drain();
    ASSERT_EQ(listener.ready.size(), 1u);
    // Queueing still works while paused.
    ASSERT_TRUE(Queue("{\"b\":2}"));
    Drain();
    EXPECT_NE(archive.GetCurrentBlockIndex(), kNoOpenBlock);
}

TEST_F(EventArchiveTest, StopSavesTheOpenBlockWithoutOfferingIt)
{
    ASSERT_TRUE(archive.Start("{\"s\":3}", 100, 30));
    ASSERT_TRUE(Queue("{\"a\":1}"));
    ASSERT_TRUE(Queue("{\"b\":2}"));
    ASSERT_TRUE(archive.Stop());
    Drain();
    EXPECT_TRUE(listener.ready.empty());
    EXPECT_EQ(archive.GetCurrentBlockIndex(), kNoOpenBlock);
    const std::vector<std::string> folders = BlockFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadText(folder + "/" + folders[0] + "/e"), "{\"a\":1}\n{\"b\":2}\n");
    for (size_t i = 0; i < kEventArchiveBlockCount; ++i)
        EXPECT_FALSE(archive.GetBlock(i).IsInUse());
}

TEST_F(EventArchiveTest, WithAllFourBlocksHeldTheNextEventIsDropped)
{
    listener.holdBlocks = true;
    ASSERT_TRUE(archive.Start("{}", 1, 30));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
    Drain();
    ASSERT_EQ(listener.ready.size(), 4u);
    EXPECT_EQ(archive.GetCurrentBlockIndex(), kNoOpenBlock);
    EXPECT_EQ(archive.GetPendingAdds(), 0);
    // Freed by the dispatcher: the next event gets a block again.
    archive.ResetBlock(archive.GetBlock(2));
    ASSERT_TRUE(Queue("{\"n\":5}"));
    Drain();
    ASSERT_EQ(listener.ready.size(), 5u);
    EXPECT_EQ(listener.ready[4].texts, (std::vector<std::string>{"{\"n\":5}"}));
    for (size_t i = 0; i < kEventArchiveBlockCount; ++i)
        archive.ResetBlock(archive.GetBlock(i));
}

TEST_F(EventArchiveTest, AFailedSaveKeepsTheBlockDirtyAndStillOffersIt)
{
    ASSERT_TRUE(archive.Start("{}", 1, 30));
    ASSERT_TRUE(std::filesystem::remove(folder));
    LogCapture capture;
    ASSERT_TRUE(Queue("{\"a\":1}"));
    Drain();
    ASSERT_EQ(listener.ready.size(), 1u);
    EXPECT_TRUE(listener.ready[0].eventsDirty);
    EXPECT_EQ(listener.ready[0].texts, (std::vector<std::string>{"{\"a\":1}"}));
    EXPECT_TRUE(capture.Contains("Could not create folder"));
}

TEST(EventArchiveFiles, AFailedReplaceLeavesTheOldFileWhole)
{
    TemporaryDirectory directory("event-archive-files");
    const std::string path = directory.Path() + "/e";
    ASSERT_TRUE(WriteFileAtomically(path, "old line\n"));
    EXPECT_EQ(ReadText(path), "old line\n");
    ASSERT_TRUE(WriteFileAtomically(path, "new\n"));
    EXPECT_EQ(ReadText(path), "new\n");
    // The temporary file cannot be made: the target keeps its content.
    ASSERT_TRUE(std::filesystem::create_directory(path + ".tmp"));
    LogCapture capture;
    EXPECT_FALSE(WriteFileAtomically(path, "lost?\n"));
    EXPECT_EQ(ReadText(path), "new\n");
    EXPECT_TRUE(capture.Contains("Could not create"));
}

TEST(EventArchiveFiles, ReadsStopAtTheLimit)
{
    TemporaryDirectory directory("event-archive-files");
    const std::string path = directory.Write("f", "0123456789");
    std::string out;
    EXPECT_TRUE(ReadWholeFile(path, 10, out).complete);
    EXPECT_EQ(out, "0123456789");
    LogCapture capture;
    const ReadResult refused = ReadWholeFile(path, 9, out);
    EXPECT_FALSE(refused.complete);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(capture.Contains("above the limit"));
    EXPECT_FALSE(ReadWholeFile(directory.Path() + "/missing", 10, out).complete);
}

TEST_F(EventArchiveTest, EveryItemReadsBackAsItself)
{
    struct Written
    {
        std::string text;
        uint32_t flags;
    };
    // Texts that look like a flags prefix, or are empty, must not change meaning on disk.
    const std::vector<Written> items = {
        {"{\"plain\":1}", 0}, {"(5){\"looks\":\"flagged\"}", 0}, {"", 0},
        {"(a)", 0},           {"{\"flagged\":1}", 12},           {"", 7},
    };
    listener.holdBlocks = true;
    ASSERT_TRUE(archive.Start("{}", 100, 30));
    for (const Written& w : items)
        ASSERT_TRUE(Queue(w.text, w.flags & ~kEventItemCloseBlock & ~kEventItemSaveNow));
    ASSERT_TRUE(archive.Flush());
    Drain();
    ASSERT_EQ(listener.ready.size(), 1u);
    char buffer[16];
    EventBlock& loaded = archive.GetBlock(3);
    ASSERT_TRUE(archive.LoadBlock(loaded, listener.ready[0].name, buffer, sizeof(buffer)));
    ASSERT_EQ(loaded.GetItems().size(), items.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(loaded.GetItems()[i]->text, items[i].text) << i;
        EXPECT_EQ(loaded.GetItems()[i]->flags, items[i].flags & ~3u) << i;
    }
    for (size_t i = 0; i < kEventArchiveBlockCount; ++i)
        archive.ResetBlock(archive.GetBlock(i));
}

TEST_F(EventArchiveTest, ATextWithALineEndIsRefused)
{
    ASSERT_TRUE(archive.Start("{}", 100, 30));
    LogCapture capture;
    EventItem* item = EventItem::Create("{\"a\":\n1}", 0, kEventItemPlain);
    EXPECT_FALSE(archive.QueueEvent(item));
    EXPECT_EQ(item->references.load(), 1);
    item->Release();
    EXPECT_TRUE(capture.Contains("holds a line end"));
    EXPECT_EQ(archive.GetPendingAdds(), 0);
}

TEST_F(EventArchiveTest, ANewBlockNeverTakesTheFolderOfAnEarlierRun)
{
    // A restart within the same second counts the sequence from the same value again.
    SetEventBlockSequence(500);
    ASSERT_TRUE(archive.Start("{\"s\":1}", 100, 30));
    ASSERT_TRUE(Queue("{\"first\":1}", kEventItemSaveNow));
    Drain();
    ASSERT_TRUE(archive.Stop());
    Drain();
    const std::vector<std::string> before = BlockFolders();
    ASSERT_EQ(before.size(), 1u);
    SetEventBlockSequence(500);
    ASSERT_TRUE(archive.Start("{\"s\":1}", 100, 30));
    ASSERT_TRUE(Queue("{\"second\":2}", kEventItemSaveNow));
    Drain();
    ASSERT_EQ(listener.opened.size(), 2u);
    EXPECT_NE(listener.opened[1].name, before[0]);
    EXPECT_EQ(listener.opened[1].sequence, 501u);
    EXPECT_EQ(listener.opened[1].id, uint64_t(g_WallSeconds) * 100000u + 501u);
    EXPECT_EQ(ReadText(folder + "/" + before[0] + "/e"), "(2){\"first\":1}\n");
    EXPECT_EQ(ReadText(folder + "/" + listener.opened[1].name + "/e"), "(2){\"second\":2}\n");
}
