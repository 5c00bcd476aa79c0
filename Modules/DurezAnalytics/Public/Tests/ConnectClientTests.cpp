// The connect client: its header, the enabled-service set and the sending gate, the running
// reports' intervals on a clock the test moves, and whole launches against a loopback server that
// serves the configuration and takes the events: the first launch (appStart, appInstall,
// deviceInfo), a second one (appStart only), a new application version (appStart, appUpdate with
// "app_ver" only, deviceInfo), events queued before running flushed in order, a remote switch that
// is off dropping them and pausing the client, and the device-status senders.

#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/Durez/WWWConnection.h"
#include "Modules/CloudWebServices/Public/CloudWebServicesManager.h"
#include "Modules/CloudWebServices/Public/EventArchive.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "Modules/DurezAnalytics/Public/Events/AppLifecycleEvents.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/JSONWrite.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"

using namespace RazezAraruz::Analytics;

namespace
{
// ---- pieces without a server ----

TEST(CommonHeaderTest, WritesItsMembersInOrderAndOptionalOnesOnlyWhenSet)
{
    CommonHeader header;
    header.appId = "proj";
    header.userId = "u1";
    header.sessionId = 42;
    header.platform = "iPhonePlayer";
    header.platformId = 8;
    header.sdkVersion = ConnectSdkVersion();
    EXPECT_EQ(header.ToText(), "{\"appid\":\"proj\",\"userid\":\"u1\",\"sessionid\":42,\"platform\":"
                               "\"iPhonePlayer\",\"platformid\":8,\"sdk_ver\":\"u2018.2.18f1\"}");
    header.debugDevice = true;
    header.localProjectId = "abc";
    header.buildGuid = "def";
    header.deviceId = "unknown";
    header.serviceDisabled = true;
    EXPECT_EQ(header.ToText(), "{\"appid\":\"proj\",\"userid\":\"u1\",\"sessionid\":42,\"platform\":"
                               "\"iPhonePlayer\",\"platformid\":8,\"sdk_ver\":\"u2018.2.18f1\","
                               "\"debug_device\":true,\"localprojectid\":\"abc\",\"build_guid\":\"def\","
                               "\"deviceid\":\"unknown\",\"service_disabled\":true}");
}

class CountingClient : public DurezConnectClient
{
public:
    void SendAppRunning() override { reports.push_back(now); }
    using BaseDurezConnectClient::ApplyConfig;
    using BaseDurezConnectClient::m_Config;
    std::vector<uint32_t> reports;
    uint32_t now = 0;
};

TEST(ConnectClientTest, ServicesAreCountedOnceAndGateSending)
{
    CountingClient client;
    EXPECT_FALSE(client.IsAnyServiceEnabled());
    AppStartEvent start;
    EXPECT_FALSE(client.SendEvent(start, false)) << "no service enabled";
    EXPECT_EQ(client.GetPendingCount(), 0u);
    struct Step
    {
        const char* name;
        bool enabled;
        bool anyAfter;
    };
    const Step steps[] = {{"deviceStats", true, true},  {"deviceStats", true, true},
                          {"analytics", true, true},    {"deviceStats", false, true},
                          {"deviceStats", false, true}, {"analytics", false, false},
                          {"analytics", false, false}};
    for (const Step& step : steps)
    {
        client.SetServiceEnabled(step.name, step.enabled);
        EXPECT_EQ(client.IsAnyServiceEnabled(), step.anyAfter) << step.name << " " << step.enabled;
        EXPECT_EQ(client.IsServiceEnabled(step.name), step.enabled);
    }
    client.SetServiceEnabled("performance", true);
    // Before running (and without a handler) a sent record waits.
    EXPECT_TRUE(client.SendEvent(start, false));
    EXPECT_EQ(client.GetPendingCount(), 1u);
    client.m_Config.enabled = false;
    EXPECT_FALSE(client.SendEvent(start, false)) << "the remote switch is off";
    EXPECT_EQ(client.GetPendingCount(), 1u);
}

// The texts of the records waiting in a client without a handler.
class PendingClient : public DurezConnectClient
{
public:
    PendingClient() { SetServiceEnabled("deviceStats", true); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const RazezAraruz::CloudWebService::EventItem* item : m_PendingRecords)
            texts.push_back(item->text);
        return texts;
    }
    using BaseDurezConnectClient::m_Config;
};

// Removes the "ts" member's value, which is the wall clock's.
std::string WithoutTime(std::string text)
{
    const size_t at = text.find("\"ts\":");
    if (at == std::string::npos)
        return text;
    size_t end = at + 5;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return text.erase(at + 5, end - at - 5);
}

TEST(ConnectClientTest, ParamEventsAndTheAdvertisingAnswerAreRecordedAsTheyCome)
{
    PendingClient client;
    EXPECT_TRUE(client.SendParamEvent("levelDone", {{"level", "3"}, {"", "skipped"}, {"mode", "hard"}}));
    // An error or an empty identifier sends nothing; an identifier sends the advertising variant.
    client.OnAdsIdentifier("", true, "");
    client.OnAdsIdentifier("abc", true, "not available");
    client.OnAdsIdentifier("abc", false, "");
    // This host answers every request with an error.
    client.RequestAdsIdentifier();
    const std::vector<std::string> texts = client.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(WithoutTime(texts[0]),
              "{\"type\":\"analytics.levelDone.v1\",\"msg\":{\"level\":\"3\",\"mode\":\"hard\",\"ts\":}}");
    EXPECT_EQ(
        WithoutTime(texts[1]),
        "{\"type\":\"analytics.deviceInfo.v1\",\"msg\":{\"ts\":,\"adsid\":\"abc\",\"ads_tracking\":false}}");
}

TEST(ConnectClientTest, LimitedTrackingHidesTheDeviceIdentifier)
{
    PendingClient client;
    EXPECT_EQ(client.GetDeviceIdentifier(), GetDeviceUniqueIdentifier());
    client.m_Config.limitUserTracking = true;
    EXPECT_EQ(client.GetDeviceIdentifier(), "unknown");
}

TEST(ConnectClientTest, AFetchResultKeepsTheStoredTagUnlessItBringsOne)
{
    PendingClient client;
    client.GetValues().configEtag = "\"old\"";
    struct Step
    {
        const char* tag;
        int32_t code;
        const char* stored;
    };
    for (const Step step :
         {Step{"", 304, "\"old\""}, Step{"\"new\"", 200, "\"new\""}, Step{"", 0, "\"new\""}})
    {
        client.OnFileDownloaded("config", step.tag, true, step.code);
        EXPECT_STREQ(client.GetValues().configEtag.c_str(), step.stored) << step.code;
        EXPECT_EQ(client.GetLastFetchCode(), step.code);
    }
    // Nothing is shut down in a client that never started.
    client.ShutdownClient();
    EXPECT_EQ(client.GetState(), kClientNone);
}

TEST(ConnectClientTest, RunningReportsFollowTheIntervalList)
{
    struct Case
    {
        std::vector<int32_t> list;
        std::vector<uint32_t> expected; // report times, the timer started at 1000
    };
    const Case cases[] = {
        {{60, 120, 120, 300, 600, 900}, {1060, 1180, 1300, 1600, 2200, 3100, 4000, 4900}},
        {{60}, {1060, 1120, 1180, 1240, 1300, 1360, 1420, 1480}},
        {{30, 90}, {1030, 1120, 1210, 1300, 1390, 1480, 1570, 1660}},
        {{}, {4600, 8200, 11800, 15400, 19000, 22600, 26200, 29800}},
    };
    for (const Case& c : cases)
    {
        CountingClient client;
        client.m_Config.appRunningTimeoutInSec = c.list;
        EXPECT_EQ(client.GetAppRunningInterval(), 3600u) << "an hour until a configuration is applied";
        // Applied outside the configuring state: the interval list restarts, nothing else happens.
        client.ApplyConfig();
        EXPECT_EQ(client.GetState(), kClientNone);
        EXPECT_EQ(client.GetAppRunningIndex(), 0u);
        client.UpdateAppRunningTimer(1000);
        EXPECT_TRUE(client.reports.empty()) << "the first tick only starts the timer";
        for (uint32_t now = 1001; client.reports.size() < c.expected.size() && now < 40000; ++now)
        {
            client.now = now;
            client.UpdateAppRunningTimer(now);
        }
        EXPECT_EQ(client.reports, c.expected);
    }
}

// ---- whole launches against a loopback server ----

// One event as the server took it: its type and its message's member names in order, with the
// values the checks read.
struct SeenEvent
{
    std::string type;
    std::vector<std::string> members;
    std::string Value(const char* name) const
    {
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i] == name)
                return values[i];
        return "<absent>";
    }
    std::vector<std::string> values;
};

SeenEvent EventOf(const rapidjson::Value& item)
{
    SeenEvent seen;
    if (!item.IsObject())
        return seen;
    if (item.HasMember("type") && item["type"].IsString())
        seen.type = item["type"].GetString();
    if (item.HasMember("msg") && item["msg"].IsObject())
        for (const auto& member : item["msg"].GetObject())
        {
            seen.members.push_back(member.name.GetString());
            seen.values.push_back(member.value.IsString() ? std::string(member.value.GetString())
                                  : member.value.IsBool()
                                      ? std::string(member.value.GetBool() ? "true" : "false")
                                  : member.value.IsUint64() ? std::to_string(member.value.GetUint64())
                                  : member.value.IsInt64()  ? std::to_string(member.value.GetInt64())
                                                            : std::string("<value>"));
        }
    return seen;
}

// A batch of versioned events: the common header's line, then one event a line.
std::vector<SeenEvent> EventsOf(const std::string& body)
{
    std::vector<SeenEvent> events;
    size_t start = 0;
    bool first = true;
    while (start < body.size())
    {
        size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        rapidjson::Document line;
        line.Parse(body.c_str() + start, end - start);
        start = end + 1;
        if (line.HasParseError() || !line.IsObject())
            continue;
        if (first && line.HasMember("common"))
        {
            first = false;
            continue;
        }
        events.push_back(EventOf(line));
    }
    return events;
}

void SetAllowedHosts(const char* hosts)
{
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption,
                       std::strlen(kWebAllowedHostsBootOption), hosts,
                       hosts != nullptr ? std::strlen(hosts) : 0);
}

// The server: "/config" answers the configuration the test sets (with an entity tag), "/events"
// records every event of every batch.
class AnalyticsServer
{
public:
    AnalyticsServer()
        : m_Server(
              [this](const LoopbackHttpRequest& request)
              {
                  std::lock_guard<std::mutex> lock(m_Mutex);
                  if (request.target == "/config")
                  {
                      m_ConfigRequests.push_back(request);
                      return LoopbackHttpResponse{200, {{"ETag", "\"cfg-1\""}}, m_Config};
                  }
                  if (request.target == "/events")
                  {
                      if (m_Refusing)
                          return LoopbackHttpResponse{503, {}, ""};
                      for (SeenEvent& event : EventsOf(request.body))
                          m_Events.push_back(std::move(event));
                      return LoopbackHttpResponse{200, {}, "{}"};
                  }
                  return LoopbackHttpResponse{404, {}, ""};
              },
              256)
    {
    }
    std::string Url(const char* path) const { return m_Server.Url(path); }
    void SetConfig(std::string config)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Config = std::move(config);
    }
    std::vector<SeenEvent> Events() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    std::vector<std::string> Types() const
    {
        std::vector<std::string> types;
        for (const SeenEvent& event : Events())
            types.push_back(event.type);
        return types;
    }
    std::vector<LoopbackHttpRequest> ConfigRequests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ConfigRequests;
    }
    // Batches refused (503) stay archived for the next launch.
    void SetRefusing(bool refusing)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Refusing = refusing;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.clear();
        m_ConfigRequests.clear();
    }

private:
    mutable std::mutex m_Mutex;
    std::string m_Config =
        "{\"connect\":{\"enabled\":true},\"analytics\":{\"enabled\":true},\"prefs\":{\"level\":4}}";
    std::vector<SeenEvent> m_Events;
    std::vector<LoopbackHttpRequest> m_ConfigRequests;
    bool m_Refusing = false;
    LoopbackHttpServer m_Server;
};

class ConnectClientWeb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folders.Path().empty());
        folders.UseAsUserFolders();
        // The start-up settings are written before any worker runs (workers read them unlocked).
        SetAllowedHosts("127.0.0.1");
        WriteBundle("1.0");
        JobSystemCreate();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(PlayerSettings::RegisterPlayerSettingsClass());
        ASSERT_TRUE(CloudWebServicesManager::RegisterCloudWebServicesManagerClass());
        ASSERT_TRUE(DurezConnectSettings::RegisterDurezConnectSettingsClass());
        InitializeAllRuntimeTypes();
        PlayerPrefsDeleteAll();
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_CloudWebServicesUpdate) = nullptr;
        m_Player = static_cast<PlayerSettings*>(ProduceObjectFromType(
            nullptr, PlayerSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Player, nullptr);
        m_Player->cloudProjectId = "proj";
        SetManagerInContext(kManagerPlayerSettings, m_Player);
        m_Settings = static_cast<DurezConnectSettings*>(ProduceObjectFromType(
            nullptr, DurezConnectSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Settings, nullptr);
        m_Settings->m_Enabled = true;
        m_Settings->m_TestMode = true;
        m_Settings->m_TestConfigUrl = server.Url("/config").c_str();
        m_Settings->m_TestEventUrl = server.Url("/events").c_str();
        m_Settings->GetAnalyticsSettings().m_Enabled = true;
        SetManagerInContext(kManagerConnectSettings, m_Settings);
        DurezWebRequestManagerInitialize();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    void TearDown() override
    {
        EndLaunch();
        DurezWebRequestManagerShutdown();
        ClearManagerContext();
        if (m_Settings != nullptr)
            DeleteObjectInternal(m_Settings);
        if (m_Player != nullptr)
            DeleteObjectInternal(m_Player);
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_CloudWebServicesUpdate) = nullptr;
        PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_DurezConnectClientUpdate) = nullptr;
        RunMainThreadCallbacks(GetBackgroundJobQueue());
        DestroyObjectTablesAndTypeRegistry();
        JobSystemStop();
        JobSystemDestroy();
        SetApplicationBundlePath("");
        SetAllowedHosts(nullptr);
    }
    void WriteBundle(const char* version)
    {
        std::filesystem::create_directories(folders.Path() + "/bundle");
        folders.Write("bundle/info.json", std::string("{\"CFBundleIdentifier\":\"com.test.game\","
                                                      "\"CFBundleShortVersionString\":\"") +
                                              version + "\"}");
        SetApplicationBundlePath(folders.Path() + "/bundle");
    }
    // A launch: the cloud services' manager, the session tracker and the client, as the module's
    // start-up makes them.
    void BeginLaunch()
    {
        server.SetRefusing(false);
        Object* object = ProduceObjectFromType(nullptr, CloudWebServicesManager::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        m_Manager = static_cast<CloudWebServicesManager*>(object);
        SetManagerInContext(kManagerCloudWebServicesManager, m_Manager);
        ConnectModuleStartup();
        ASSERT_NE(GetConnectClient(), nullptr);
        ASSERT_NE(GetConnectService(), nullptr);
    }
    void EndLaunch()
    {
        if (GetConnectService() != nullptr)
            GetConnectService()->OnPlayerQuit();
        ConnectModuleShutdown();
        SetManagerInContext(kManagerCloudWebServicesManager, nullptr);
        if (m_Manager != nullptr)
            DeleteObjectInternal(m_Manager);
        m_Manager = nullptr;
    }
    // Frames until `done` (at most 30 s): the cloud services, the web requests, the client.
    static bool RunFramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            CloudWebServicesUpdate();
            DurezWebRequestUpdate();
            DurezConnectClientUpdate();
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool RunUntilState(int32_t state)
    {
        return RunFramesUntil(
            [&] { return GetConnectClient() != nullptr && GetConnectClient()->GetState() == state; });
    }
    bool RunUntilTypes(const std::vector<std::string>& types)
    {
        return RunFramesUntil([&] { return server.Types().size() >= types.size(); }) &&
               server.Types() == types;
    }
    // A launch that plays until running, pauses (which flushes) and returns what arrived.
    void LaunchAndPause(const std::vector<std::string>& expected)
    {
        BeginLaunch();
        GetConnectService()->OnSceneLoaded(2);
        ASSERT_TRUE(RunUntilState(kClientRunning));
        GetConnectService()->OnPlayerPause(true);
        EXPECT_EQ(GetConnectClient()->GetState(), kClientPaused);
        EXPECT_TRUE(RunUntilTypes(expected)) << ::testing::PrintToString(server.Types());
        // The server records a batch before it answers: wait until the dispatcher has taken the
        // answer and let the block go, or the next launch would send it again.
        RazezAraruz::CloudWebService::CloudServiceHandler* handler = GetConnectClient()->GetHandler();
        ASSERT_NE(handler, nullptr);
        EXPECT_TRUE(RunFramesUntil([&] { return handler->GetDispatcher().IsIdle(); }));
        // What the quit sends (appStop) waits for the next launch, however fast the dispatcher is.
        server.SetRefusing(true);
    }

    TemporaryDirectory folders{"connect-client"};
    AnalyticsServer server;
    ScopedWebTransport installed{GetWWWConnectionTransport()};
    PlayerSettings* m_Player = nullptr;
    DurezConnectSettings* m_Settings = nullptr;
    CloudWebServicesManager* m_Manager = nullptr;
};

TEST_F(ConnectClientWeb, FirstSecondAndUpdatedLaunchesReportWhatChanged)
{
    // The renderer text the device reports, as the client answers it and as deviceInfo carries it.
    struct RendererText
    {
        RendererText() : saved(GetGraphicsCaps().rendererString) { GetGraphicsCaps().rendererString = kText; }
        // Moved back, so the test's text leaves with this record.
        ~RendererText() { GetGraphicsCaps().rendererString = std::move(saved); }
        const char* const kText = "Renderer Under Test 7";
        core::string saved;
    } renderer;
    EXPECT_EQ(GetGraphicsDeviceNameText(), renderer.kText);
    // First launch: appStart and appInstall at once, then deviceInfo; the pause reports running.
    LaunchAndPause({"analytics.appStart.v1", "analytics.appInstall.v1", "analytics.deviceInfo.v1",
                    "analytics.appRunning.v1"});
    {
        const std::vector<SeenEvent> events = server.Events();
        ASSERT_EQ(events.size(), 4u);
        EXPECT_EQ(events[1].members, (std::vector<std::string>{"ts", "durez_ver", "app_ver"}));
        EXPECT_EQ(events[1].Value("durez_ver"), "2018.2.18f1");
        EXPECT_EQ(events[1].Value("app_ver"), "1.0");
        EXPECT_EQ(events[2].Value("app_ver"), "1.0");
        EXPECT_EQ(events[2].Value("rooted_jailbroken"), "false");
        EXPECT_EQ(events[2].Value("app_name"), "com.test.game");
        EXPECT_EQ(events[2].Value("gfx_name"), renderer.kText);
        EXPECT_EQ(events[2].members.front(), "ts");
        EXPECT_EQ(events[2].members.back(), "render_target_count");
        EXPECT_EQ(events[3].members, (std::vector<std::string>{"ts", "duration", "local_time_offset"}));
    }
    // The configuration request: a POST of the common header to the test URL.
    {
        const std::vector<LoopbackHttpRequest> requests = server.ConfigRequests();
        ASSERT_GE(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].Header("Accept"), "*/*");
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
        rapidjson::Document body;
        const std::string text = requests[0].body;
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        body.Parse(text.c_str(), text.size() - 1);
        ASSERT_TRUE(body.IsObject()) << text;
        ASSERT_TRUE(body.HasMember("common"));
        EXPECT_STREQ(body["common"]["appid"].GetString(), "proj");
        EXPECT_STREQ(body["common"]["platform"].GetString(), "iPhonePlayer");
        EXPECT_EQ(body["common"]["platformid"].GetUint(), 8u);
        EXPECT_STREQ(body["common"]["sdk_ver"].GetString(), "u2018.2.18f1");
        EXPECT_EQ(std::string(body["common"]["userid"].GetString()).size(), 32u);
    }
    // The "prefs" store holds the configuration's "prefs" object.
    RemoteSettingValue pref;
    ASSERT_NE(GetConnectClient()->GetPrefs(), nullptr);
    EXPECT_TRUE(GetConnectClient()->GetPrefs()->GetValue("level", pref));
    EXPECT_EQ(pref.intValue, 4);
    const PersistentValues& stored = GetConnectClient()->GetValues();
    EXPECT_TRUE(stored.appInstalled);
    EXPECT_STREQ(stored.engineVersion.c_str(), "2018.2.18f1");
    EXPECT_STREQ(stored.appVersion.c_str(), "1.0");
    EXPECT_STREQ(stored.configEtag.c_str(), "\"cfg-1\"");
    EndLaunch();

    // Second launch with the same device: appStart only. The first launch's appStop was archived at
    // its quit and goes out first.
    server.Clear();
    LaunchAndPause({"analytics.appStop.v1", "analytics.appStart.v1", "analytics.appRunning.v1"});
    EndLaunch();

    // A new application version: appStart, appUpdate with "app_ver" only, deviceInfo.
    server.Clear();
    WriteBundle("1.1");
    LaunchAndPause({"analytics.appStop.v1", "analytics.appStart.v1", "analytics.appUpdate.v1",
                    "analytics.deviceInfo.v1", "analytics.appRunning.v1"});
    const std::vector<SeenEvent> events = server.Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2].members, (std::vector<std::string>{"ts", "app_ver"}));
    EXPECT_EQ(events[2].Value("app_ver"), "1.1");
    EXPECT_EQ(events[3].Value("app_ver"), "1.1");
    EXPECT_STREQ(GetConnectClient()->GetValues().appVersion.c_str(), "1.1");
}

TEST_F(ConnectClientWeb, RecordsQueuedBeforeRunningAreFlushedInOrder)
{
    BeginLaunch();
    DurezAnalytics* client = GetConnectClient();
    for (const char* name : {"first", "second", "third"})
    {
        UserCustomEvent event(name);
        EXPECT_EQ(client->SendCustomEvent(&event), kCustomEventSent) << name;
    }
    EXPECT_EQ(client->GetPendingCount(), 3u);
    GetConnectService()->OnSceneLoaded(2);
    ASSERT_TRUE(RunUntilState(kClientRunning));
    EXPECT_EQ(client->GetPendingCount(), 0u);
    EXPECT_TRUE(client->SendVrUserPresence(1));
    EXPECT_TRUE(client->SendVrMirrorMode(2));
    EXPECT_TRUE(client->SendVrAspectRatio(1.5f));
    GetConnectService()->OnPlayerPause(true);
    ASSERT_TRUE(RunUntilTypes({"analytics.appStart.v1", "analytics.appInstall.v1", "analytics.deviceInfo.v1",
                               "analytics.custom.v1", "analytics.custom.v1", "analytics.custom.v1",
                               "analytics.deviceStatus.v1", "analytics.deviceStatus.v1",
                               "analytics.deviceStatus.v1", "analytics.appRunning.v1"}))
        << ::testing::PrintToString(server.Types());
    const std::vector<SeenEvent> events = server.Events();
    EXPECT_EQ(events[3].Value("name"), "first");
    EXPECT_EQ(events[4].Value("name"), "second");
    EXPECT_EQ(events[5].Value("name"), "third");
    EXPECT_EQ(events[6].members, (std::vector<std::string>{"vr_user_presence", "ts"}));
    EXPECT_EQ(events[7].members, (std::vector<std::string>{"vr_device_mirror_mode", "ts"}));
    EXPECT_EQ(events[8].members, (std::vector<std::string>{"vr_aspect_ratio", "ts"}));
}

// Connect settings that are off keep the client from starting even in test mode: a session start
// leaves it in its first state with no service handler (so no folder and no request); the next
// session start after the settings are turned on runs it.
TEST_F(ConnectClientWeb, SettingsThatAreOffStartNothing)
{
    m_Settings->m_Enabled = false;
    BeginLaunch();
    DurezAnalytics* client = GetConnectClient();
    GetConnectService()->OnSceneLoaded(2);
    EXPECT_EQ(client->GetState(), kClientNone);
    EXPECT_EQ(client->GetHandler(), nullptr);
    GetConnectService()->OnPlayerQuit();

    m_Settings->m_Enabled = true;
    GetConnectService()->OnSceneLoaded(2);
    ASSERT_TRUE(RunUntilState(kClientRunning));
    EXPECT_NE(client->GetHandler(), nullptr);
    EXPECT_EQ(server.ConfigRequests().size(), 1u);
}

TEST_F(ConnectClientWeb, ARemoteSwitchThatIsOffDropsTheQueueAndPauses)
{
    server.SetConfig("{\"connect\":{\"enabled\":false}}");
    BeginLaunch();
    DurezAnalytics* client = GetConnectClient();
    UserCustomEvent event("early");
    EXPECT_EQ(client->SendCustomEvent(&event), kCustomEventSent);
    EXPECT_EQ(client->GetPendingCount(), 1u);
    GetConnectService()->OnSceneLoaded(2);
    ASSERT_TRUE(RunUntilState(kClientPaused));
    EXPECT_TRUE(client->IsConfigApplied());
    EXPECT_FALSE(client->IsRemoteEnabled());
    EXPECT_EQ(client->GetPendingCount(), 0u) << "dropped without being sent";
    EXPECT_FALSE(client->SendVrUserPresence(1)) << "the gate refuses";
    EXPECT_EQ(client->GetPendingCount(), 0u);
    EXPECT_EQ(server.ConfigRequests().size(), 1u);
    EXPECT_TRUE(server.Events().empty());
}

// On the tracker's and the client's clock: running reports after 60 s and then 120 s more, a pause of exactly
// 30 minutes that keeps the session (no appStart on resuming), and one of a millisecond more that starts a
// new one (configured again, then appStart).
TEST_F(ConnectClientWeb, ReportsAndSessionsFollowTheClock)
{
    // The tracker's and the client's clock, moved by the test (the time stamps keep the real one).
    double seconds = 1000.0;
    struct
    {
        double* seconds;
        void Advance(double by) { *seconds += by; }
    } clock{&seconds};
    BeginLaunch();
    DurezConnectService* service = GetConnectService();
    service->SetClock([&] { return uint64_t(seconds * 1000.0 + 0.5); });
    GetConnectClient()->SetSecondsClock([&] { return seconds; });
    service->OnSceneLoaded(2);
    ASSERT_TRUE(RunUntilState(kClientRunning));
    const uint64_t firstSession = service->GetSessionId();
    DurezConnectClientUpdate(); // the timer starts
    clock.Advance(59.0);
    DurezConnectClientUpdate();
    clock.Advance(1.0);
    DurezConnectClientUpdate(); // 60 s: the first report
    clock.Advance(120.0);
    DurezConnectClientUpdate(); // 120 s later: the second
    service->OnPlayerPause(true);
    ASSERT_TRUE(
        RunUntilTypes({"analytics.appStart.v1", "analytics.appInstall.v1", "analytics.deviceInfo.v1",
                       "analytics.appRunning.v1", "analytics.appRunning.v1", "analytics.appRunning.v1"}))
        << ::testing::PrintToString(server.Types());
    {
        const std::vector<SeenEvent> events = server.Events();
        EXPECT_EQ(events[3].Value("duration"), "60");
        EXPECT_EQ(events[4].Value("duration"), "180");
        EXPECT_EQ(events[5].Value("duration"), "180") << "paused at once";
    }

    struct Pause
    {
        double seconds;
        bool newSession;
    };
    for (const Pause pause : {Pause{1800.0, false}, Pause{1800.001, true}})
    {
        SCOPED_TRACE(pause.seconds);
        server.Clear();
        const uint64_t before = service->GetSessionId();
        clock.Advance(pause.seconds);
        service->OnPlayerPause(false);
        ASSERT_TRUE(RunUntilState(kClientRunning));
        EXPECT_EQ(service->GetSessionId() != before, pause.newSession);
        service->OnPlayerPause(true);
        const std::vector<std::string> expected =
            pause.newSession ? std::vector<std::string>{"analytics.appStart.v1", "analytics.appRunning.v1"}
                             : std::vector<std::string>{"analytics.appRunning.v1"};
        EXPECT_TRUE(RunUntilTypes(expected)) << ::testing::PrintToString(server.Types());
        EXPECT_TRUE(
            RunFramesUntil([&] { return GetConnectClient()->GetHandler()->GetDispatcher().IsIdle(); }));
    }
    EXPECT_NE(service->GetSessionId(), firstSession);
    EndLaunch();
}
} // namespace
