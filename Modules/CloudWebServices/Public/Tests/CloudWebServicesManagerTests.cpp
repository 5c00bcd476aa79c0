// The cloud web services manager and its service handlers: handlers by type, the per-frame update
// list, the service folders under a test's own persistent data folder, file reads and writes, and
// downloads and events against a loopback server on 127.0.0.1.

#include "Modules/CloudWebServices/Public/CloudWebServicesManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Durez/WWWConnection.h"
#include "Modules/CloudWebServices/Public/Tests/CloudTestSupport.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Tests/LogCapture.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"

using namespace RazezAraruz::CloudWebService;

namespace
{
struct Report
{
    std::string fileName;
    std::string entityTag;
    bool changed = false;
    int32_t code = 0;
};

class RecordingListener final : public ICloudServiceHandlerListener
{
public:
    void OnFileDownloaded(const std::string& fileName, const std::string& entityTag, bool changed,
                          int32_t responseCode) override
    {
        downloads.push_back({fileName, entityTag, changed, responseCode});
        if (onDownloaded)
            onDownloaded();
    }
    void OnFileRead(const std::string& fileName, const std::string& text, bool success) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        reads.push_back({fileName, text, success, std::this_thread::get_id()});
    }
    struct Read
    {
        std::string fileName;
        std::string text;
        bool success;
        std::thread::id thread;
    };
    std::vector<Report> downloads;
    std::function<void()> onDownloaded;
    std::mutex mutex;
    std::vector<Read> reads;
};

void SetAllowedHosts(const char* hosts)
{
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption,
                       std::strlen(kWebAllowedHostsBootOption), hosts,
                       hosts != nullptr ? std::strlen(hosts) : 0);
}

// A manager in context slot 17 over its own persistent data folder (XDG_DATA_HOME of the test).
class CloudServicesManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = MakeTempFolder("cloud-services");
        ASSERT_FALSE(m_Root.empty());
        const char* previous = ::getenv("XDG_DATA_HOME");
        m_HadDataHome = previous != nullptr;
        if (m_HadDataHome)
            m_PreviousDataHome = previous;
        ::setenv("XDG_DATA_HOME", m_Root.c_str(), 1);
        m_Persistent = m_Root + "/vantorel";

        JobSystemCreate();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(CloudWebServicesManager::RegisterCloudWebServicesManagerClass());
        InitializeAllRuntimeTypes();
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_CloudWebServicesUpdate) = nullptr;
        Object* object = ProduceObjectFromType(nullptr, CloudWebServicesManager::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        m_Manager = static_cast<CloudWebServicesManager*>(object);
        SetManagerInContext(kManagerCloudWebServicesManager, m_Manager);
    }
    void TearDown() override
    {
        ClearManagerContext();
        if (m_Manager != nullptr)
            DeleteObjectInternal(m_Manager);
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_CloudWebServicesUpdate) = nullptr;
        DestroyObjectTablesAndTypeRegistry();
        JobSystemStop();
        JobSystemDestroy();
        if (m_HadDataHome)
            ::setenv("XDG_DATA_HOME", m_PreviousDataHome.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    std::string m_Root;
    std::string m_Persistent;
    bool m_HadDataHome = false;
    std::string m_PreviousDataHome;
    CloudWebServicesManager* m_Manager = nullptr;
};

TEST_F(CloudServicesManager, HandlersExistForAnalyticsAndEditorOnly)
{
    EXPECT_EQ(GetCloudWebServicesManager(), m_Manager);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_CloudWebServicesUpdate), &CloudWebServicesUpdate);
    EXPECT_STREQ(GetPlayerLoopSystemName(PlayerLoopSystem::EarlyUpdate_CloudWebServicesUpdate),
                 "EarlyUpdate/CloudWebServicesUpdate");
    for (int32_t type : {int32_t{kServiceUnknownType}, int32_t{kServiceTypeCount}, -1, 100})
        EXPECT_EQ(m_Manager->GetOrCreateHandler(type), nullptr) << type;
    EXPECT_EQ(m_Manager->GetHandlerCount(), 0u);

    CloudServiceHandler* analytics = m_Manager->GetOrCreateHandler(kServiceAnalytics);
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(m_Manager->GetOrCreateHandler(kServiceAnalytics), analytics);
    CloudServiceHandler* editor = m_Manager->GetOrCreateHandler(kServiceEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor, analytics);
    EXPECT_EQ(m_Manager->GetHandlerCount(), 2u);
    EXPECT_EQ(analytics->GetTypeName(), "Analytics");
    EXPECT_EQ(editor->GetTypeName(), "Editor");
    EXPECT_EQ(analytics->GetServiceType(), kServiceAnalytics);
    EXPECT_EQ(analytics->GetReferenceCount(), 1);

    // The last release takes the handler out of the map; the next request makes a new one.
    editor->AddRef();
    editor->Release();
    EXPECT_EQ(m_Manager->GetHandlerCount(), 2u);
    editor->Release();
    EXPECT_EQ(m_Manager->GetHandlerCount(), 1u);
    EXPECT_EQ(m_Manager->GetOrCreateHandler(kServiceAnalytics), analytics);
}

TEST_F(CloudServicesManager, AHandlerHeldElsewhereOutlivesItsManager)
{
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kServiceAnalytics);
    ASSERT_NE(handler, nullptr);
    handler->AddRef();
    ASSERT_TRUE(handler->Initialize("abc", 0));
    ClearManagerContext();
    DeleteObjectInternal(m_Manager);
    m_Manager = nullptr;
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_CloudWebServicesUpdate), nullptr);
    EXPECT_EQ(handler->GetReferenceCount(), 1);
    EXPECT_TRUE(handler->IsInitialized());
    // Updates and the last release work without a manager (ASan would see a dangling one).
    EXPECT_FALSE(handler->Update());
    EXPECT_TRUE(handler->Shutdown());
    handler->Release();
}

TEST_F(CloudServicesManager, ServiceFoldersAreMadeUnderThePersistentFolder)
{
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kServiceAnalytics);
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->Initialize("abc", 0));
    const std::string service = m_Persistent + "/Durez/abc/Analytics";
    EXPECT_EQ(handler->GetProjectId(), "abc");
    EXPECT_EQ(handler->GetServiceFolder(), service);
    EXPECT_EQ(handler->GetArchiveFolder(), service + "/ArchivedEvents");
    EXPECT_TRUE(std::filesystem::is_directory(service + "/ArchivedEvents"));
    EXPECT_FALSE(handler->Initialize("abc", 0)); // already initialised
    EXPECT_TRUE(handler->Shutdown());
    EXPECT_FALSE(handler->Shutdown());

    // Flags 1 empties the archive and keeps the other files; 2 empties the whole service folder.
    struct Case
    {
        uint32_t flags;
        bool keepsArchived;
        bool keepsOther;
    };
    const Case cases[] = {{0, true, true}, {1, false, true}, {2, false, false}, {3, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        std::filesystem::create_directories(service + "/ArchivedEvents/1.00000000");
        std::ofstream(service + "/ArchivedEvents/1.00000000/e") << "{}\n";
        std::ofstream(service + "/config.json") << "{\"a\":1}";
        ASSERT_TRUE(handler->Initialize("abc", c.flags));
        EXPECT_EQ(std::filesystem::exists(service + "/ArchivedEvents/1.00000000/e"), c.keepsArchived);
        EXPECT_EQ(std::filesystem::exists(service + "/config.json"), c.keepsOther);
        EXPECT_TRUE(std::filesystem::is_directory(service + "/ArchivedEvents"));
        EXPECT_TRUE(handler->Shutdown());
    }
}

TEST_F(CloudServicesManager, ProjectIdsThatLeaveTheServiceFolderAreRefused)
{
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kServiceAnalytics);
    ASSERT_NE(handler, nullptr);
    for (const char* id : {"", ".", "..", "../up", "a/b"})
    {
        SCOPED_TRACE(id);
        LogCapture log;
        EXPECT_FALSE(handler->Initialize(id, 0));
        EXPECT_FALSE(handler->IsInitialized());
        EXPECT_TRUE(log.Contains("cannot name a cloud service project folder"));
    }
    EXPECT_FALSE(std::filesystem::exists(m_Persistent + "/up"));
    EXPECT_FALSE(std::filesystem::exists(m_Persistent + "/Durez/a"));
}

TEST_F(CloudServicesManager, OperationsFailBeforeInitializeAndTheUpdateListFollowsTheState)
{
    CloudServiceHandler* analytics = m_Manager->GetOrCreateHandler(kServiceAnalytics);
    CloudServiceHandler* editor = m_Manager->GetOrCreateHandler(kServiceEditor);
    ASSERT_NE(analytics, nullptr);
    ASSERT_NE(editor, nullptr);

    std::string text;
    DispatchConfig config;
    EventItem* item = EventItem::Create("{\"a\":1}", 0, kEventItemPlain);
    EXPECT_FALSE(analytics->StartSession("{}", 10, 5));
    EXPECT_FALSE(analytics->PauseSession(true));
    EXPECT_FALSE(analytics->StopSession());
    EXPECT_FALSE(analytics->Configure(config, {}));
    EXPECT_FALSE(analytics->StopDispatch());
    EXPECT_FALSE(analytics->ResetRetry());
    EXPECT_FALSE(analytics->QueueEvent(item));
    EXPECT_FALSE(analytics->Flush());
    EXPECT_FALSE(analytics->DownloadFile("http://127.0.0.1:1/x", "x.json", {}, ""));
    EXPECT_FALSE(analytics->ReadFile("x.json", text));
    EXPECT_FALSE(analytics->ReadFileOnWorker("x.json"));
    EXPECT_FALSE(analytics->WriteFile("x.json", "a", 1));
    EXPECT_TRUE(analytics->Update());
    item->Release();
    EXPECT_FALSE(std::filesystem::exists(m_Persistent + "/Durez"));
    EXPECT_FALSE(m_Manager->IsInUpdateList(analytics));

    ASSERT_TRUE(analytics->Initialize("abc", 0));
    ASSERT_TRUE(editor->Initialize("abc", 0));
    EXPECT_TRUE(m_Manager->IsInUpdateList(analytics));
    EXPECT_TRUE(m_Manager->IsInUpdateList(editor));
    // Two handlers, two workers.
    EXPECT_TRUE(analytics->GetScheduler().IsRunning());
    EXPECT_TRUE(editor->GetScheduler().IsRunning());
    EXPECT_NE(&analytics->GetScheduler(), &editor->GetScheduler());

    // Through the player-loop system: the editor handler leaves at its first update.
    CloudWebServicesUpdate();
    EXPECT_TRUE(m_Manager->IsInUpdateList(analytics));
    EXPECT_FALSE(m_Manager->IsInUpdateList(editor));
    EXPECT_EQ(m_Manager->GetHandlerCount(), 2u);

    EXPECT_TRUE(analytics->Shutdown());
    EXPECT_FALSE(m_Manager->IsInUpdateList(analytics));
    EXPECT_FALSE(analytics->GetScheduler().IsRunning());
    // Initialised again: back in the list.
    ASSERT_TRUE(analytics->Initialize("abc", 0));
    EXPECT_TRUE(m_Manager->IsInUpdateList(analytics));
}

TEST_F(CloudServicesManager, ServiceFilesAreWrittenAndReadWholeOnBothThreads)
{
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kServiceAnalytics);
    ASSERT_NE(handler, nullptr);
    RecordingListener listener;
    handler->SetListener(&listener);
    ASSERT_TRUE(handler->Initialize("abc", 0));

    const std::string content = "{\"config\":\"longer\"}";
    ASSERT_TRUE(handler->WriteFile("config.json", content.data(), content.size()));
    EXPECT_EQ(ReadFileText(handler->GetServiceFolder() + "/config.json"), content);
    ASSERT_TRUE(handler->WriteFile("config.json", "{}", 2)); // a shorter rewrite
    ASSERT_TRUE(handler->WriteFile("empty.json", nullptr, 0));
    EXPECT_FALSE(handler->WriteFile("null.json", nullptr, 4));

    struct Case
    {
        const char* name;
        bool read;
        const char* text;
    };
    const Case cases[] = {{"config.json", true, "{}"}, {"empty.json", true, ""}, {"missing.json", false, ""}};
    for (const Case& c : cases)
    {
        std::string text = "stale";
        EXPECT_EQ(handler->ReadFile(c.name, text), c.read) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }

    // A file above 16 MiB is refused without reading it.
    const std::string big = handler->GetServiceFolder() + "/big.json";
    {
        std::ofstream(big) << "x";
    }
    std::filesystem::resize_file(big, 16u * 1024u * 1024u + 1u);
    {
        LogCapture log;
        std::string text;
        EXPECT_FALSE(handler->ReadFile("big.json", text));
        EXPECT_TRUE(text.empty());
        EXPECT_FALSE(log.entries().empty());
    }

    // On the worker: the shutdown runs the queued reads, so both are reported when it returns.
    ASSERT_TRUE(handler->ReadFileOnWorker("config.json"));
    ASSERT_TRUE(handler->ReadFileOnWorker("missing.json"));
    ASSERT_TRUE(handler->Shutdown());
    std::lock_guard<std::mutex> lock(listener.mutex);
    ASSERT_EQ(listener.reads.size(), 2u);
    EXPECT_EQ(listener.reads[0].fileName, "config.json");
    EXPECT_EQ(listener.reads[0].text, "{}");
    EXPECT_TRUE(listener.reads[0].success);
    EXPECT_NE(listener.reads[0].thread, std::this_thread::get_id());
    EXPECT_EQ(listener.reads[1].fileName, "missing.json");
    EXPECT_FALSE(listener.reads[1].success);
}

// ---- against a loopback server ----

class CloudServicesManagerWeb : public CloudServicesManager
{
protected:
    void SetUp() override
    {
        // The start-up settings are written before any worker runs (workers read them unlocked).
        SetAllowedHosts("127.0.0.1");
        CloudServicesManager::SetUp();
        DurezWebRequestManagerInitialize();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    void TearDown() override
    {
        // Handlers (and their requests) go before the web requests' manager.
        ClearManagerContext();
        if (m_Manager != nullptr)
            DeleteObjectInternal(m_Manager);
        m_Manager = nullptr;
        DurezWebRequestManagerShutdown();
        CloudServicesManager::TearDown();
        SetAllowedHosts(nullptr);
    }
    // One frame's early updates, in the player loop's order, until `done` (at most 30 s).
    static bool RunFramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            CloudWebServicesUpdate();
            DurezWebRequestUpdate();
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    ScopedWebTransport installed{GetWWWConnectionTransport()};
};

TEST_F(CloudServicesManagerWeb, DownloadsRunOneAfterAnotherAndReportTheirResults)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest& request)
        {
            if (request.target == "/first")
                return LoopbackHttpResponse{
                    200, {{"ETag", "\"v1\""}}, "first " + request.method + " " + request.body};
            if (request.target == "/second")
                return LoopbackHttpResponse{200, {{"ETag", "\"v2\""}}, "second " + request.method};
            return LoopbackHttpResponse{404, {}, "missing"};
        });
    ASSERT_TRUE(server.IsListening());
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kServiceAnalytics);
    ASSERT_NE(handler, nullptr);
    RecordingListener listener;
    handler->SetListener(&listener);
    ASSERT_TRUE(handler->Initialize("abc", 0));

    ASSERT_TRUE(
        handler->DownloadFile(server.Url("/first"), "first.json", {{"X-Service", "cloud"}}, "{\"q\":1}"));
    ASSERT_TRUE(
        handler->DownloadFile(server.Url("/second"), "second.json", {{"If-None-Match", "\"v2\""}}, ""));
    ASSERT_TRUE(handler->DownloadFile(server.Url("/gone"), "gone.json", {}, ""));
    EXPECT_EQ(handler->GetQueuedDownloads(), 3u);
    // A file that cannot be prepared is refused at once.
    std::filesystem::create_directories(handler->GetServiceFolder() + "/dir.json");
    {
        LogCapture log;
        EXPECT_FALSE(handler->DownloadFile(server.Url("/first"), "dir.json", {}, ""));
    }
    EXPECT_EQ(handler->GetQueuedDownloads(), 3u);

    // Each starts only after the one before it was reported: while a report runs, the next one has
    // made no request yet.
    ASSERT_NE(handler->GetQueuedDownload(0)->GetClient().GetRequest(), nullptr);
    std::vector<bool> nextIdle;
    listener.onDownloaded = [&]
    {
        ServiceFileDownloader* next = handler->GetQueuedDownload(1);
        nextIdle.push_back(next == nullptr || next->GetClient().GetRequest() == nullptr);
    };
    ASSERT_TRUE(RunFramesUntil([&] { return listener.downloads.size() == 3u; }));
    EXPECT_EQ(handler->GetQueuedDownloads(), 0u);
    EXPECT_EQ(nextIdle, std::vector<bool>(3, true));

    struct Expected
    {
        const char* file;
        const char* tag;
        bool changed;
        int32_t code;
    };
    const Expected expected[] = {{"first.json", "\"v1\"", true, 200},
                                 {"second.json", "\"v2\"", false, 200},
                                 {"gone.json", "", true, 404}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(expected[i].file);
        EXPECT_EQ(listener.downloads[i].fileName, expected[i].file);
        EXPECT_EQ(listener.downloads[i].entityTag, expected[i].tag);
        EXPECT_EQ(listener.downloads[i].changed, expected[i].changed);
        EXPECT_EQ(listener.downloads[i].code, expected[i].code);
    }
    EXPECT_EQ(ReadFileText(handler->GetServiceFolder() + "/first.json"), "first POST {\"q\":1}");
    EXPECT_EQ(ReadFileText(handler->GetServiceFolder() + "/second.json"), "second GET");
    const std::vector<LoopbackHttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/first");
    EXPECT_EQ(seen[0].Header("X-Service"), "cloud");
    EXPECT_EQ(seen[1].target, "/second");
    EXPECT_EQ(seen[1].Header("X-Service"), "");
    EXPECT_EQ(seen[1].Header("If-None-Match"), "\"v2\"");
    EXPECT_EQ(seen[2].target, "/gone");
}

TEST_F(CloudServicesManagerWeb, AFailedDownloadIsReportedWithoutAResponseCode)
{
    std::string closedUrl;
    {
        LoopbackHttpServer closed([](const LoopbackHttpRequest&) { return LoopbackHttpResponse{}; });
        closedUrl = closed.Url("/nothing");
    }
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kServiceAnalytics);
    ASSERT_NE(handler, nullptr);
    RecordingListener listener;
    handler->SetListener(&listener);
    ASSERT_TRUE(handler->Initialize("abc", 0));
    ASSERT_TRUE(handler->DownloadFile(closedUrl, "nothing.json", {}, ""));
    ASSERT_TRUE(RunFramesUntil([&] { return !listener.downloads.empty(); }));
    EXPECT_EQ(listener.downloads[0].fileName, "nothing.json");
    EXPECT_EQ(listener.downloads[0].code, 0);
    EXPECT_EQ(handler->GetQueuedDownloads(), 0u);
}

TEST_F(CloudServicesManagerWeb, ShutdownAbortsQueuedDownloadsWithoutReportingThem)
{
    Gate gate;
    LoopbackHttpServer server(
        [&](const LoopbackHttpRequest&)
        {
            gate.Wait();
            return LoopbackHttpResponse{200, {}, "late"};
        });
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kServiceAnalytics);
    ASSERT_NE(handler, nullptr);
    RecordingListener listener;
    handler->SetListener(&listener);
    ASSERT_TRUE(handler->Initialize("abc", 0));
    ASSERT_TRUE(handler->DownloadFile(server.Url("/a"), "a.json", {}, ""));
    ASSERT_TRUE(handler->DownloadFile(server.Url("/b"), "b.json", {}, ""));
    CloudWebServicesUpdate();
    DurezWebRequestUpdate();
    ASSERT_TRUE(handler->Shutdown());
    EXPECT_EQ(handler->GetQueuedDownloads(), 0u);
    gate.Open();
    for (int frame = 0; frame < 20; ++frame)
    {
        CloudWebServicesUpdate();
        DurezWebRequestUpdate();
    }
    EXPECT_TRUE(listener.downloads.empty());
    EXPECT_FALSE(std::filesystem::exists(handler->GetServiceFolder() + "/a.json") &&
                 ReadFileText(handler->GetServiceFolder() + "/a.json") == "late");
}

TEST_F(CloudServicesManagerWeb, QueuedEventsReachTheServerThroughTheHandler)
{
    std::mutex mutex;
    std::vector<LoopbackHttpRequest> posts;
    LoopbackHttpServer server(
        [&](const LoopbackHttpRequest& request)
        {
            std::lock_guard<std::mutex> lock(mutex);
            posts.push_back(request);
            return LoopbackHttpResponse{200, {}, "{}"};
        });
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kServiceAnalytics);
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->Initialize("abc", 0));
    DispatchConfig config;
    config.endpoint1 = server.Url("/events");
    config.maxItemsPerRequest = 0;
    config.retryIntervals = {1};
    ASSERT_TRUE(handler->Configure(config, {{"X-Project", "abc"}}));
    EXPECT_EQ(handler->GetConfig().endpoint1, config.endpoint1);
    ASSERT_TRUE(handler->StartSession("{\"session\":7}", 10, 3600));
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t flags = i == 2 ? kEventItemCloseBlock : 0u;
        EventItem* item = EventItem::Create("{\"n\":" + std::to_string(i) + "}", flags, kEventItemPlain);
        EXPECT_TRUE(handler->QueueEvent(item));
        item->Release();
    }
    EXPECT_TRUE(handler->Flush());
    ASSERT_TRUE(RunFramesUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(mutex);
            return !posts.empty();
        }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].target, "/events");
    EXPECT_EQ(posts[0].Header("X-Project"), "abc");
    EXPECT_EQ(posts[0].body, "{\"header\":{\"session\":7},\"events\":[{\"n\":0},{\"n\":1},{\"n\":2}]}");
}
} // namespace
