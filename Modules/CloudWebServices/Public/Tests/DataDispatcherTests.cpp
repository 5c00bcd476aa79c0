// The data dispatcher: request bodies of the three formats, and blocks on disk posted to a loopback
// server on 127.0.0.1 through the engine's web connection, with the jobs run on the test thread and
// both clocks virtual (items per request, headers, retries and their waits, the continuous-request
// pause, expiry, the open block, and a folder that cannot be deleted).

#include "Modules/CloudWebServices/Public/DataDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/Durez/WWWConnection.h"
#include "Modules/CloudWebServices/Public/CloudJobScheduler.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/PublishedHashes.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"

using namespace RazezAraruz::CloudWebService;

namespace
{
// ---- request bodies ----

struct TestBlock
{
    std::string groupKey;
    std::string header;
    std::vector<std::pair<std::string, uint32_t>> items; // text, flags
};

// Writes a block folder the way the archive does and answers its name.
std::string WriteBlockFolder(const std::string& archive, uint64_t id, const TestBlock& block)
{
    const std::string name = MakeBlockFolderName(id, block.header);
    const std::string path = archive + "/" + name;
    std::filesystem::create_directories(path);
    std::ofstream events(path + "/e", std::ios::binary);
    for (const auto& item : block.items)
    {
        if (item.second != 0)
            events << "(" << item.second << ")";
        events << item.first << "\n";
    }
    std::ofstream(path + "/s", std::ios::binary) << block.header;
    if (!block.groupKey.empty())
        std::ofstream(path + "/g", std::ios::binary) << block.groupKey;
    return name;
}

std::string MakeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dispatcher-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    return made != nullptr ? std::string(made) : std::string();
}

class TempFolder
{
public:
    TempFolder() : path(MakeTempFolder()) {}
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

TEST(DataDispatcherBodies, TheGroupKeyChoosesTheFormat)
{
    struct Case
    {
        const char* key;
        int32_t defaultFormat;
        int32_t format;
    };
    const Case cases[] = {
        {"", 1, 1},
        {"", 2, 2},
        {"", 3, 3},
        {"", 7, 2},
        {"1", 2, 1},
        {"3|http://x/y", 1, 3},
        {"2", 1, 2},
        {"12abc", 1, 2},
        {"abc", 1, 2},
        {"1abc", 3, 1},
        {"99999999999999999999", 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DispatchFormatOf(c.key, c.defaultFormat), c.format) << "'" << c.key << "'";
}

TEST(DataDispatcherBodies, EachFormatBuildsItsBodyAndUrlFromTheObjectItems)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    DispatchConfig config;
    config.endpoint1 = "http://one/";
    config.endpoint2 = "http://two/";
    config.headerKey = "hdr";
    config.commonKey = "cmn";
    config.eventsKey = "ev";
    struct Case
    {
        const char* name;
        TestBlock block;
        size_t count;
        const char* url;
        std::string body;
        uint32_t counted, flagged, skipped;
    };
    const Case cases[] = {
        {"format 1 with a header and a non-object",
         {"", "{\"s\":1}", {{"{\"a\":1}", 1}, {"x", 0}}},
         2,
         "http://one/",
         "{\"hdr\":{\"s\":1},\"ev\":[{\"a\":1}]}",
         1,
         1,
         1},
        {"format 1 without a header, limited to two",
         {"1", "", {{"{\"a\":1}", 0}, {"{\"b\":2}", 2}, {"{\"c\":3}", 0}}},
         2,
         "http://one/",
         "{\"ev\":[{\"a\":1},{\"b\":2}]}",
         2,
         0,
         0},
        {"format 2 without a header has no first line",
         {"2", "", {{"{\"a\":1}", 0}, {"{\"b\":2}", 0}}},
         2,
         "http://two/",
         "{\"a\":1}\n{\"b\":2}\n",
         2,
         0,
         0},
        {"format 2 with a header",
         {"2", "{\"s\":1}", {{"{\"a\":1}", 0}, {"{oops", 0}}},
         2,
         "http://two/",
         "{\"cmn\":{\"s\":1}}\n{\"a\":1}\n",
         1,
         0,
         1},
        {"format 3 sends the first item to its own URL",
         {"3|http://own/path", "{\"s\":1}", {{"{\"a\":1}", 0}, {"{\"b\":2}", 0}}},
         2,
         "http://own/path",
         "{\"a\":1}",
         1,
         0,
         0},
        {"format 3 without a URL part uses the whole key",
         {"3|", "", {{"{\"a\":1}", 0}}},
         1,
         "3|",
         "{\"a\":1}",
         1,
         0,
         0},
    };
    uint64_t id = 170000000000000ull;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = WriteBlockFolder(folder.path, ++id, c.block);
        EventBlock block;
        block.SetFolder(folder.path);
        char buffer[2048];
        ASSERT_TRUE(block.Load(name, buffer, sizeof buffer));
        DispatchRequest request;
        BuildDispatchRequest(block, c.count, config, request);
        EXPECT_EQ(request.url, c.url);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.counted, c.counted);
        EXPECT_EQ(request.flagged, c.flagged);
        EXPECT_EQ(request.skipped, c.skipped);
        block.Reset();
    }
}

TEST(DataDispatcherBodies, TheBlockIdIsTheBodysHashInHex)
{
    const std::string bodies[] = {"", "{\"ev\":[]}", std::string(3000, 'q')};
    for (const std::string& body : bodies)
    {
        uint64_t seeds[2] = {0, 0};
        SpookyHashV2Hash128(body.data(), body.size(), &seeds[0], &seeds[1]);
        unsigned char bytes[16];
        std::memcpy(bytes, seeds, sizeof bytes);
        char expected[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(expected + 2 * i, 3, "%02x", bytes[i]);
        EXPECT_EQ(DataBlockIdOf(body), expected);
    }
    EXPECT_NE(DataBlockIdOf("a"), DataBlockIdOf("b"));
}

// ---- against a loopback server ----

// Holds the server's answers until the test opens it (bounded, so a failed test still ends).
class Gate
{
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Open = true;
        }
        m_Changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_Open; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Open = false;
};

// Jobs queued from any thread, run on the test thread.
class ManualScheduler final : public ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    bool ScheduleJob(CloudJobFunction function, void* userData) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Jobs.emplace_back(function, userData);
        return true;
    }
    void RunAll()
    {
        for (;;)
        {
            std::pair<CloudJobFunction, void*> job;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (m_Jobs.empty())
                    return;
                job = m_Jobs.front();
                m_Jobs.pop_front();
            }
            job.first(job.second);
        }
    }

private:
    std::mutex m_Mutex;
    std::deque<std::pair<CloudJobFunction, void*>> m_Jobs;
};

std::atomic<uint32_t> g_Wall{1700000000u};
std::atomic<uint32_t> g_Engine{1000u};
uint32_t WallClock()
{
    return g_Wall.load();
}
uint32_t EngineClock()
{
    return g_Engine.load();
}

void SetAllowedHosts(const char* hosts)
{
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption,
                       std::strlen(kWebAllowedHostsBootOption), hosts,
                       hosts != nullptr ? std::strlen(hosts) : 0);
}

std::atomic<int> g_DeleteTries{0};
bool RefuseToDelete(const std::string&)
{
    ++g_DeleteTries;
    return false;
}

class DataDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Archive.path.empty());
        DurezWebRequestManagerInitialize();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        SetAllowedHosts("127.0.0.1");
        g_Wall = 1700000000u;
        g_Engine = 1000u;
        SetDataDispatcherClocks(&WallClock, &EngineClock);
        m_Config.endpoint1 = m_Server.Url("/one");
        m_Config.endpoint2 = m_Server.Url("/two");
        ASSERT_TRUE(m_Dispatcher.Initialize(m_Archive.path, m_Buffer, sizeof m_Buffer, &m_Scheduler));
    }
    void TearDown() override
    {
        m_Dispatcher.Stop();
        m_Client.ReleaseRequest();
        m_Dispatcher.Shutdown();
        DataDispatcher::SetFolderDeleter(nullptr);
        SetDataDispatcherClocks(nullptr, nullptr);
        DurezWebRequestManagerShutdown();
        SetAllowedHosts(nullptr);
    }
    // Web updates, jobs and dispatcher updates until `done` holds (at most 30 s of waiting).
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            DurezWebRequestUpdate();
            m_Scheduler.RunAll();
            m_Dispatcher.Update();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool PumpUntilRequests(size_t count)
    {
        return PumpUntil([&] { return m_Server.Requests().size() >= count; });
    }
    // The dispatcher is idle with nothing in flight.
    bool PumpUntilIdle()
    {
        return PumpUntil([&] { return m_Dispatcher.IsIdle() && m_Client.IsDone(); });
    }
    uint64_t IdAt(uint32_t secondsAgo, uint32_t sequence) const
    {
        return uint64_t(g_Wall.load() - secondsAgo) * kBlockIdTimeFactor + sequence;
    }
    bool Exists(const std::string& name) const
    {
        return std::filesystem::exists(m_Archive.path + "/" + name);
    }

    TempFolder m_Archive;
    std::mutex m_StatusMutex;
    std::deque<int> m_Statuses; // answered in order, then 200
    LoopbackHttpServer m_Server{[this](const LoopbackHttpRequest&)
                                {
                                    std::lock_guard<std::mutex> lock(m_StatusMutex);
                                    int status = 200;
                                    if (!m_Statuses.empty())
                                    {
                                        status = m_Statuses.front();
                                        m_Statuses.pop_front();
                                    }
                                    return LoopbackHttpResponse{status, {}, "ok"};
                                },
                                64};
    ScopedWebTransport m_Installed{GetWWWConnectionTransport()};
    DispatchConfig m_Config;
    ManualScheduler m_Scheduler;
    WebRequestRestClient m_Client;
    DataDispatcher m_Dispatcher{m_Client};
    char m_Buffer[2048] = {};
};

TEST_F(DataDispatcherTest, ABlockGoesOneItemPerRequestOrAllAtOnce)
{
    const TestBlock block{
        "",
        "{\"s\":1}",
        {{"{\"a\":1}", 0}, {"{\"a\":2}", 0}, {"{\"a\":3}", 0}, {"{\"a\":4}", 0}, {"{\"a\":5}", 0}}};
    struct Case
    {
        uint32_t maxItems;
        size_t requests;
    };
    const Case cases[] = {{1, 5}, {0, 1}};
    size_t seenBefore = 0;
    uint32_t sequence = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxItems);
        const std::string name = WriteBlockFolder(m_Archive.path, IdAt(10, ++sequence), block);
        m_Config.maxItemsPerRequest = c.maxItems;
        ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
        m_Dispatcher.Kick();
        ASSERT_TRUE(PumpUntilRequests(seenBefore + c.requests));
        ASSERT_TRUE(PumpUntil([&] { return !Exists(name) && m_Dispatcher.IsIdle(); }));
        const std::vector<LoopbackHttpRequest> seen = m_Server.Requests();
        ASSERT_EQ(seen.size(), seenBefore + c.requests);
        std::string items;
        for (size_t i = seenBefore; i < seen.size(); ++i)
        {
            const LoopbackHttpRequest& request = seen[i];
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.target, "/one");
            EXPECT_EQ(request.Header("event_count"), std::to_string(c.maxItems == 1 ? 1 : 5));
            EXPECT_EQ(request.Header("data_retry_count"), "1");
            EXPECT_EQ(request.Header("continuous_request"), std::to_string(i - seenBefore + 1));
            EXPECT_EQ(request.Header("expired_session_dropped"), "0");
            EXPECT_EQ(request.Header("Content-Type"), "application/json");
            EXPECT_EQ(request.Header("data_block_id"), DataBlockIdOf(request.body));
            items += request.body;
        }
        const std::string expected = c.maxItems == 1
                                         ? "{\"header\":{\"s\":1},\"events\":[{\"a\":1}]}"
                                           "{\"header\":{\"s\":1},\"events\":[{\"a\":2}]}"
                                           "{\"header\":{\"s\":1},\"events\":[{\"a\":3}]}"
                                           "{\"header\":{\"s\":1},\"events\":[{\"a\":4}]}"
                                           "{\"header\":{\"s\":1},\"events\":[{\"a\":5}]}"
                                         : "{\"header\":{\"s\":1},\"events\":[{\"a\":1},{\"a\":2},"
                                           "{\"a\":3},{\"a\":4},{\"a\":5}]}";
        EXPECT_EQ(items, expected);
        seenBefore = seen.size();
        m_Dispatcher.Stop();
    }
}

TEST_F(DataDispatcherTest, FailuresWaitForTheRetryIntervalsAndClientErrorsCountAsDelivered)
{
    m_Config.retryIntervals = {10, 30, 60};
    m_Config.maxItemsPerRequest = 0;
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        m_Statuses = {503, 503, 503, 503, 404};
    }
    const std::string name =
        WriteBlockFolder(m_Archive.path, IdAt(10, 1), {"", "", {{"{\"a\":1}", 0}, {"{\"b\":2}", 0}}});
    ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
    m_Dispatcher.Kick();
    const uint32_t expectedWaits[] = {30, 60, 60};
    size_t requests = 1;
    for (uint32_t wait : expectedWaits)
    {
        ASSERT_TRUE(PumpUntilRequests(requests));
        ASSERT_TRUE(PumpUntil([&] { return m_Dispatcher.GetWait() != 0; }));
        EXPECT_EQ(m_Dispatcher.GetWait(), wait);
        // One second short: nothing is sent.
        g_Engine += wait - 1;
        PumpUntil([] { return true; });
        EXPECT_EQ(m_Server.Requests().size(), requests);
        g_Engine += 1;
        ++requests;
        ASSERT_TRUE(PumpUntilRequests(requests));
        EXPECT_EQ(m_Server.Requests().back().Header("data_retry_count"), std::to_string(requests));
    }
    // The fourth failure: reset during the wait uses the first interval.
    ASSERT_TRUE(PumpUntil([&] { return m_Dispatcher.GetWait() != 0; }));
    EXPECT_EQ(m_Dispatcher.GetWait(), 60u);
    m_Dispatcher.ResetRetry();
    EXPECT_EQ(m_Dispatcher.GetWait(), 10u);
    g_Engine += 10;
    ASSERT_TRUE(PumpUntilRequests(requests + 1));
    // 404: delivered, the block is gone, nothing more is sent.
    ASSERT_TRUE(PumpUntil([&] { return !Exists(name) && m_Dispatcher.IsIdle(); }));
    EXPECT_EQ(m_Dispatcher.GetWait(), 0u);
    EXPECT_EQ(m_Dispatcher.GetRetryIndex(), 0u);
    EXPECT_EQ(m_Server.Requests().size(), requests + 1);
    for (const LoopbackHttpRequest& request : m_Server.Requests())
        EXPECT_EQ(request.body, "{\"events\":[{\"a\":1},{\"b\":2}]}");
}

TEST_F(DataDispatcherTest, TheRequestAfterTheLimitPausesAndGoesAsTheFirstOfANewRun)
{
    m_Config.continuousRequestLimit = 3;
    m_Config.pause = 60;
    TestBlock block{"2", "", {}};
    for (int i = 0; i < 4; ++i)
        block.items.push_back({"{\"n\":" + std::to_string(i) + "}", 0});
    const std::string name = WriteBlockFolder(m_Archive.path, IdAt(10, 1), block);
    ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
    m_Dispatcher.Kick();
    ASSERT_TRUE(PumpUntilRequests(3));
    ASSERT_TRUE(PumpUntil([&] { return m_Dispatcher.GetWait() != 0; }));
    EXPECT_EQ(m_Dispatcher.GetWait(), 60u);
    g_Engine += 59;
    PumpUntil([] { return true; });
    EXPECT_EQ(m_Server.Requests().size(), 3u);
    g_Engine += 1;
    ASSERT_TRUE(PumpUntilRequests(4));
    ASSERT_TRUE(PumpUntil([&] { return !Exists(name) && m_Dispatcher.IsIdle(); }));
    const std::vector<LoopbackHttpRequest> seen = m_Server.Requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].Header("continuous_request"), "3");
    EXPECT_EQ(seen[3].Header("continuous_request"), "1");
    EXPECT_EQ(seen[3].Header("data_retry_count"), "1");
    EXPECT_EQ(seen[3].target, "/two");
    EXPECT_EQ(seen[3].body, "{\"n\":3}\n");
}

TEST_F(DataDispatcherTest, AnExpiredBlockIsDroppedAndCountedAndTheOpenBlockIsNeverRead)
{
    m_Config.expiry = 3600;
    const std::string old = WriteBlockFolder(m_Archive.path, IdAt(7200, 1), {"", "", {{"{\"old\":1}", 0}}});
    const std::string fresh = WriteBlockFolder(m_Archive.path, IdAt(60, 2), {"", "", {{"{\"new\":1}", 0}}});
    const std::string open = WriteBlockFolder(m_Archive.path, IdAt(30, 3), {"", "", {{"{\"open\":1}", 0}}});
    EventBlock openBlock;
    openBlock.SetFolder(m_Archive.path);
    ASSERT_TRUE(openBlock.Load(open, m_Buffer, sizeof m_Buffer));
    m_Dispatcher.OnBlockOpened(openBlock);
    EXPECT_EQ(m_Dispatcher.GetOpenBlockName(), open);
    ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
    m_Dispatcher.Kick();
    ASSERT_TRUE(PumpUntilRequests(1));
    ASSERT_TRUE(PumpUntil([&] { return !Exists(fresh) && m_Dispatcher.IsIdle(); }));
    m_Dispatcher.Kick();
    PumpUntilIdle();
    const std::vector<LoopbackHttpRequest> seen = m_Server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "{\"events\":[{\"new\":1}]}");
    EXPECT_EQ(seen[0].Header("expired_session_dropped"), "1");
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists(open));
    openBlock.Reset();
}

TEST_F(DataDispatcherTest, AFolderThatCannotBeDeletedIsTriedTwiceInOneSearch)
{
    const std::string name = WriteBlockFolder(m_Archive.path, IdAt(10, 1), {"", "", {{"{\"a\":1}", 0}}});
    std::ofstream(m_Archive.path + "/" + name + "/d").flush();
    DataDispatcher::SetFolderDeleter(&RefuseToDelete);
    g_DeleteTries = 0;
    ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
    ASSERT_TRUE(PumpUntil([&] { return m_Dispatcher.IsIdle(); }));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Dispatcher.GetFailedDeletions().count(name), 1u);
    EXPECT_EQ(m_Dispatcher.GetFailedDeletions().at(name), 2u);
    // Each attempt: the folder twice, then once more after its files.
    EXPECT_EQ(g_DeleteTries.load(), 6);
    EXPECT_TRUE(m_Server.Requests().empty());
    EXPECT_TRUE(Exists(name));
}
} // namespace

namespace
{
TEST_F(DataDispatcherTest, ASentBlockThatCannotBeDeletedIsMarkedAndReportedInTheFirstFormat)
{
    struct Case
    {
        const char* name;
        std::string groupKey;
        const char* eventTarget; // where the events went
    };
    const Case cases[] = {
        {"format 1", "", "/one"},
        {"own endpoint", "3|" + m_Server.Url("/own"), "/own"},
    };
    uint32_t sequence = 0;
    size_t before = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = WriteBlockFolder(m_Archive.path, IdAt(10, ++sequence),
                                                  {c.groupKey, "{\"s\":7}", {{"{\"a\":1}", 0}}});
        DataDispatcher::SetFolderDeleter(&RefuseToDelete);
        ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
        m_Dispatcher.Kick();
        ASSERT_TRUE(PumpUntilRequests(before + 2));
        ASSERT_TRUE(PumpUntilIdle());
        const std::vector<LoopbackHttpRequest> seen = m_Server.Requests();
        ASSERT_EQ(seen.size(), before + 2);
        EXPECT_EQ(seen[before].target, c.eventTarget);
        EXPECT_EQ(seen[before].Header("event_count"), "1");
        const LoopbackHttpRequest& report = seen[before + 1];
        EXPECT_EQ(report.target, "/one");
        EXPECT_EQ(report.Header("event_count"), "1");
        EXPECT_EQ(report.Header("data_block_id"), DataBlockIdOf(report.body));
        const std::string start = "{\"header\":{\"s\":7},\"events\":[{\"type\":\"error\"";
        EXPECT_EQ(report.body.compare(0, start.size(), start), 0) << report.body;
        EXPECT_NE(report.body.find("\"folder\":\"" + name + "\""), std::string::npos) << report.body;
        EXPECT_NE(report.body.find("\"path\":\"" + m_Archive.path + "\""), std::string::npos) << report.body;
        EXPECT_EQ(report.body.substr(report.body.size() - 2), "]}");
        EXPECT_TRUE(Exists(name + "/d"));
        EXPECT_FALSE(Exists(name + "/e"));
        EXPECT_EQ(m_Dispatcher.GetFailedDeletions().count(name), 1u);
        // Deletable again: the next search removes the marked folder without sending it.
        DataDispatcher::SetFolderDeleter(nullptr);
        m_Dispatcher.Kick();
        ASSERT_TRUE(PumpUntil([&] { return !Exists(name); }));
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_EQ(m_Dispatcher.GetFailedDeletions().count(name), 0u);
        EXPECT_EQ(m_Server.Requests().size(), before + 2);
        before += 2;
        m_Dispatcher.Stop();
    }
}

// The dispatcher sends with its own copy of the configuration: the caller's structure changed
// afterwards is not read (jobs on the workers would read it half-written), and a new configuration
// given while it runs replaces the copy for the next block.
TEST_F(DataDispatcherTest, TheConfigurationIsCopiedAndReplacedByTheNextStart)
{
    DispatchConfig config = m_Config;
    ASSERT_TRUE(m_Dispatcher.Start(&config));
    ASSERT_TRUE(PumpUntil([&] { return m_Dispatcher.IsIdle(); }));
    config.endpoint1 = m_Server.Url("/changed-in-place");
    WriteBlockFolder(m_Archive.path, IdAt(10, 1), {"", "", {{"{\"a\":1}", 0}}});
    m_Dispatcher.Kick();
    ASSERT_TRUE(PumpUntilRequests(1));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(m_Server.Requests()[0].target, "/one");

    DispatchConfig next = m_Config;
    next.endpoint1 = m_Server.Url("/next");
    ASSERT_TRUE(m_Dispatcher.Start(&next)) << "already running: the copy is replaced";
    WriteBlockFolder(m_Archive.path, IdAt(11, 1), {"", "", {{"{\"b\":2}", 0}}});
    m_Dispatcher.Kick();
    ASSERT_TRUE(PumpUntilRequests(2));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(m_Server.Requests()[1].target, "/next");
}

TEST_F(DataDispatcherTest, StoppedWhileARequestRunsTheBlockKeepsOnlyWhatWasNotSent)
{
    const std::string name = WriteBlockFolder(
        m_Archive.path, IdAt(10, 1), {"", "", {{"{\"a\":1}", 0}, {"{\"b\":2}", 0}, {"{\"c\":3}", 0}}});
    ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
    m_Dispatcher.Kick();
    m_Scheduler.RunAll(); // the block is taken and its first request sent
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m_Client.IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        DurezWebRequestUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(m_Client.IsDone());
    m_Dispatcher.Stop();
    m_Scheduler.RunAll(); // the sent job, after the stop
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    std::ifstream in(m_Archive.path + "/" + name + "/e", std::ios::binary);
    const std::string events((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(events, "{\"b\":2}\n{\"c\":3}\n");
    ASSERT_EQ(m_Server.Requests().size(), 1u);
    EXPECT_EQ(m_Server.Requests()[0].body, "{\"events\":[{\"a\":1}]}");
}

TEST_F(DataDispatcherTest, ATransportErrorWaitsTheDefaultAndAClosedBlockIsSentFromMemory)
{
    uint16_t closedPort = 0;
    {
        LoopbackHttpServer closed([](const LoopbackHttpRequest&) { return LoopbackHttpResponse{}; });
        closedPort = closed.Port();
    }
    ASSERT_NE(closedPort, 0);
    m_Config.endpoint1 = "http://127.0.0.1:" + std::to_string(closedPort) + "/one";
    ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
    ASSERT_TRUE(PumpUntil([&] { return m_Dispatcher.IsIdle(); }));

    // A block the archive closed, handed over while idle; its folder is never read.
    const std::string name = WriteBlockFolder(m_Archive.path, IdAt(10, 1), {"", "", {{"{\"m\":1}", 0}}});
    EventBlock block;
    block.SetFolder(m_Archive.path);
    ASSERT_TRUE(block.Load(name, m_Buffer, sizeof m_Buffer));
    std::filesystem::remove(m_Archive.path + "/" + name + "/e"); // sent from memory all the same
    // The archive hands it over from its own job on the worker.
    std::pair<DataDispatcher*, EventBlock*> handover{&m_Dispatcher, &block};
    m_Scheduler.ScheduleJob(
        [](void* data)
        {
            auto* pair = static_cast<std::pair<DataDispatcher*, EventBlock*>*>(data);
            pair->first->OnBlockReady(*pair->second);
        },
        &handover);
    ASSERT_TRUE(PumpUntil([&] { return m_Dispatcher.GetWait() != 0; }));
    EXPECT_EQ(m_Dispatcher.GetWait(), kDefaultRetryWait);
    EXPECT_FALSE(m_Dispatcher.IsIdle());
    EXPECT_TRUE(block.IsHeldByDispatcher());

    // The endpoint comes back: the retry delivers the block from memory and deletes its folder.
    m_Config.endpoint1 = m_Server.Url("/one");
    m_Client.SetUrl(m_Config.endpoint1);
    g_Engine += kDefaultRetryWait;
    ASSERT_TRUE(PumpUntilRequests(1));
    ASSERT_TRUE(PumpUntil([&] { return !Exists(name) && m_Dispatcher.IsIdle(); }));
    EXPECT_EQ(m_Server.Requests()[0].body, "{\"events\":[{\"m\":1}]}");
    EXPECT_EQ(m_Server.Requests()[0].Header("data_retry_count"), "2");
    EXPECT_TRUE(block.GetItems().empty());
}
} // namespace

namespace
{
TEST_F(DataDispatcherTest, ADispatcherDestroyedDuringARequestHearsNothingOfIt)
{
    Gate gate;
    LoopbackHttpServer slow(
        [&gate](const LoopbackHttpRequest&)
        {
            gate.Wait(); // answered only once the dispatcher is gone
            return LoopbackHttpResponse{200, {}, std::string(2048, 'k')};
        });
    DispatchConfig config;
    config.endpoint1 = slow.Url("/slow");
    WriteBlockFolder(m_Archive.path, IdAt(10, 1), {"", "", {{"{\"a\":1}", 0}}});
    WebRequestRestClient client;
    DurezWebRequest* request = nullptr;
    {
        ManualScheduler scheduler;
        DataDispatcher dispatcher(client);
        char buffer[2048];
        ASSERT_TRUE(dispatcher.Initialize(m_Archive.path, buffer, sizeof buffer, &scheduler));
        ASSERT_TRUE(dispatcher.Start(&config));
        scheduler.RunAll();
        request = client.GetRequest();
        ASSERT_NE(request, nullptr);
        request->Retain();
    }
    gate.Open();
    EXPECT_EQ(client.GetRequest(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!request->IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        DurezWebRequestUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(request->IsDone());
    request->Release();
}
} // namespace
