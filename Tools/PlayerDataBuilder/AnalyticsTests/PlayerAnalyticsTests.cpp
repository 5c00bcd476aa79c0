// The analytics service in the player, on data the data builder writes (run as a process), the
// player started in this process with the analytics module and the XR subsystems' reports linked
// as the player links them, its frames run by the test. The only peer is an HTTP server the test
// starts on 127.0.0.1 (an ephemeral port, a bounded number of requests), the only host on the
// data's web allow-list; the data's test URLs point at it before the first scene.
//
// With the connect settings on, a scan's "xrSubsystemInfo", a subsystem's "xrSubsystemStart" and
// "xrSubsystemStop" reach the server as custom events of those names with the reports' parameters,
// in that order, and the performance reporting's events arrive with the frames the player ran. With the
// data's connect settings off (the builder's default) a run starts no client, sends nothing and makes no
// service folder under the user data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Classes/Durez/WWWConnection.h"
#include "Managed/RazezAraruz.Analytics/StandardEventSender.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Modules/XR/XRSubsystemPluginInterfaces.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Runtime/File/DataFolders.h"
#include "Runtime/Misc/Player.h"
#include "Tests/BuiltDataEnvironment.h"
#include "Tests/ChildProcess.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/Player/InProcessPlayer.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
using namespace RazezAraruz::Analytics;

constexpr int kBuilderDeadlineSeconds = 300;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr const char* kPluginName = "ReportXR";
constexpr const char* kRaycastId = "ReportXR-Raycast";

// The data of both runs: one scene, one plug-in manifest with a raycast descriptor; `connect` is
// the description's connect block ("" for none).
std::string Description(const std::string& connect)
{
    return std::string(R"({
    "bootConfig": { "web-allowed-hosts": "127.0.0.1" },
    "player": { "companyName": "Player Tests", "productName": "Analytics" },
    "info": { "CFBundleIdentifier": "com.durez.tests.analytics", "CFBundleShortVersionString": "1.0" },)") +
           connect + R"(
    "scene": { "path": "Assets/Scenes/Analytics.durez", "objects": [ { "name": "Stage" } ] },
    "xrPlugins": { "ReportXR": { "name": "ReportXR", "version": "3.1.4", "libraryName": "ReportXRLib",
                                 "raycasts": [ { "id": "ReportXR-Raycast" } ] } }
})";
}

const char kConnectOn[] = R"(
    "connect": { "enabled": true, "testMode": true, "testConfigUrl": "http://127.0.0.1:9/config",
                 "testEventUrl": "http://127.0.0.1:9/events", "analytics": true },)";

const char kRemoteConfig[] = R"({"connect":{"enabled":true},"analytics":{"enabled":true}})";

// The data with the connect settings on is the environment's; the data without them is built
// beside it.
class PlayerAnalyticsEnvironment : public playertests::BuiltDataEnvironment<PlayerAnalyticsEnvironment>
{
public:
    void SetUp() override
    {
        MakeFolders("player-analytics");
        const std::string on = s_Folder->Write("on.json", Description(kConnectOn));
        if (!Build({"--archive", "none", on}, kBuilderDeadlineSeconds))
            return;
        s_OffFolder = new TemporaryDirectory("player-analytics-off");
        const std::string off = s_OffFolder->Write("off.json", Description(""));
        const ChildProcessResult result =
            RunChildProcess(PLAYER_DATA_BUILDER_PATH, {"--archive", "none", off, s_OffFolder->Path()},
                            kBuilderDeadlineSeconds);
        if (!result.started || result.timedOut || result.exitCode != 0)
        {
            *s_Error = "the builder failed on the data without connect settings: " + result.out + result.err;
            return;
        }
        // Played once, so the engine's and the runtime's first-use state exists before the tests
        // (each test's memory labels balance).
        playertests::InProcessPlayer player;
        if (player.Start(OffDataFolder()).empty() && player.RunUntilSceneActive(kFrameSeconds))
            player.Frame(kFrameSeconds);
        player.Stop();
    }
    void TearDown() override
    {
        delete s_OffFolder;
        s_OffFolder = nullptr;
        BuiltDataEnvironment::TearDown();
    }
    static std::string OffDataFolder() { return s_OffFolder->Path() + "/Data"; }

private:
    inline static TemporaryDirectory* s_OffFolder = nullptr;
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new PlayerAnalyticsEnvironment);

// What the server was sent: the configuration requests and each event of each batch (type, the
// message's "name" and its custom parameters as text).
struct SeenEvent
{
    std::string type;
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
    // The message's string and integer members as text.
    std::map<std::string, std::string> fields;
};

class AnalyticsPeer
{
public:
    AnalyticsPeer() : m_Server([this](const LoopbackHttpRequest& request) { return Answer(request); }, 256) {}
    bool IsListening() const { return m_Server.IsListening(); }
    std::string Url(const std::string& path) const { return m_Server.Url(path); }
    size_t Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }
    std::vector<SeenEvent> Events() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    // The events of a type, in arrival order.
    std::vector<SeenEvent> OfType(const std::string& type) const
    {
        std::vector<SeenEvent> out;
        for (const SeenEvent& event : Events())
            if (event.type == type)
                out.push_back(event);
        return out;
    }
    // The custom events whose name starts with "xrSubsystem", in arrival order.
    std::vector<SeenEvent> XREvents() const
    {
        std::vector<SeenEvent> out;
        for (const SeenEvent& event : Events())
            if (event.type == "analytics.custom.v1" && event.name.rfind("xrSubsystem", 0) == 0)
                out.push_back(event);
        return out;
    }

private:
    LoopbackHttpResponse Answer(const LoopbackHttpRequest& request)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Requests;
        if (request.target == "/config")
            return LoopbackHttpResponse{200, {}, kRemoteConfig};
        if (request.target == "/events")
        {
            Record(request.body);
            return LoopbackHttpResponse{200, {}, "{}"};
        }
        return LoopbackHttpResponse{404, {}, ""};
    }
    // One event a line; the common header's line has no "type".
    void Record(const std::string& body)
    {
        size_t start = 0;
        while (start < body.size())
        {
            size_t end = body.find('\n', start);
            if (end == std::string::npos)
                end = body.size();
            rapidjson::Document line;
            line.Parse(body.c_str() + start, end - start);
            start = end + 1;
            if (line.HasParseError() || !line.IsObject() || !line.HasMember("type") ||
                !line["type"].IsString())
                continue;
            SeenEvent event;
            event.type = line["type"].GetString();
            if (line.HasMember("msg") && line["msg"].IsObject())
            {
                const rapidjson::Value& message = line["msg"];
                if (message.HasMember("name") && message["name"].IsString())
                    event.name = message["name"].GetString();
                for (const auto& member : message.GetObject())
                {
                    if (member.value.IsString())
                        event.fields[member.name.GetString()] = member.value.GetString();
                    else if (member.value.IsInt64())
                        event.fields[member.name.GetString()] = std::to_string(member.value.GetInt64());
                    else if (member.value.IsUint64())
                        event.fields[member.name.GetString()] = std::to_string(member.value.GetUint64());
                }
                if (message.HasMember("custom_params") && message["custom_params"].IsObject())
                    for (const auto& parameter : message["custom_params"].GetObject())
                        event.parameters.emplace_back(parameter.name.GetString(),
                                                      parameter.value.IsString() ? parameter.value.GetString()
                                                                                 : "<not a string>");
            }
            m_Events.push_back(std::move(event));
        }
    }

    mutable std::mutex m_Mutex;
    size_t m_Requests = 0;
    std::vector<SeenEvent> m_Events;
    LoopbackHttpServer m_Server;
};

std::string Names(const std::vector<SeenEvent>& events)
{
    std::string text;
    for (const SeenEvent& event : events)
        text += (text.empty() ? "" : ", ") + event.type + " " + event.name;
    return text;
}

// A member of the event's message as text ("" when absent).
std::string Field(const SeenEvent& event, const char* name)
{
    const auto found = event.fields.find(name);
    return found != event.fields.end() ? found->second : std::string();
}

// A plug-in's lifecycle that lets every subsystem start.
class StartingLifecycle final : public XRSubsystemLifecycleProvider
{
public:
    int32_t Initialize(IDurezSubsystem*) override { return 0; }
    int32_t Start(IDurezSubsystem*) override { return 0; }
    void Stop(IDurezSubsystem*) override {}
    void Shutdown(IDurezSubsystem*) override {}
};

class PlayerAnalytics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(PlayerAnalyticsEnvironment::Error(), "");
        // The connection's worker queue, the service handler's jobs and first-use state stay for
        // the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Each test has user folders of its own, so what a run leaves there is its own.
        m_UserFolders.UseAsUserFolders();
    }
    void TearDown() override { m_Player.Stop(); }

    // The folder the service handlers make their folders in.
    static std::filesystem::path ServiceRoot()
    {
        return std::filesystem::path(GetPersistentDataPath().c_str()) / "Durez";
    }

    TemporaryDirectory m_UserFolders{"player-analytics-user"};
    ScopedWebTransport m_Installed{GetWWWConnectionTransport()};
    playertests::InProcessPlayer m_Player;
};

TEST_F(PlayerAnalytics, SubsystemReportsReachTheServerAsCustomEvents)
{
    AnalyticsPeer peer;
    ASSERT_TRUE(peer.IsListening());
    ASSERT_EQ(m_Player.Start(PlayerAnalyticsEnvironment::DataFolder()), "");
    // The data's test URLs point at the server before the first scene starts the session.
    DurezConnectSettings* settings = GetConnectSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->GetEnabled());
    settings->m_TestConfigUrl = core::string(peer.Url("/config").c_str());
    settings->m_TestEventUrl = core::string(peer.Url("/events").c_str());
    ASSERT_TRUE(m_Player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";

    // The player's scan read the manifest; a plug-in's lifecycle lets its raycast subsystem start.
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    XRSubsystemDescriptor* descriptor = manager.FindDescriptor(kPluginName, kRaycastId);
    ASSERT_NE(descriptor, nullptr) << "the player did not scan the data's manifest";
    StartingLifecycle lifecycle;
    ASSERT_TRUE(manager.RegisterLifecycleProvider(kPluginName, kRaycastId, &lifecycle));
    XRSubsystem* subsystem = manager.CreateSubsystem(descriptor);
    ASSERT_NE(subsystem, nullptr);
    ASSERT_EQ(subsystem->Initialize(), 0);
    ASSERT_EQ(subsystem->Start(), 0);
    subsystem->Stop();
    manager.DestroyAllInstances();

    DurezAnalytics* client = GetConnectClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(m_Player.RunFramesUntil(kFrameSeconds, [&] { return client->GetState() == kClientRunning; }))
        << "the client did not run (state " << client->GetState() << ")";
    // A pause flushes what waits.
    GetConnectService()->OnPlayerPause(true);
    ASSERT_TRUE(m_Player.RunFramesUntil(kFrameSeconds, [&] { return peer.XREvents().size() >= 3; }))
        << "events received: " << Names(peer.Events());
    GetConnectService()->OnPlayerPause(false);

    const std::vector<SeenEvent> events = peer.XREvents();
    ASSERT_EQ(events.size(), 3u);
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(events[0].name, "xrSubsystemInfo");
    EXPECT_EQ(events[0].parameters, (Parameters{{"id", kRaycastId},
                                                {"plugin_name", kPluginName},
                                                {"version", "3.1.4"},
                                                {"library_name", "ReportXRLib"}}));
    EXPECT_EQ(events[1].name, "xrSubsystemStart");
    EXPECT_EQ(events[1].parameters, (Parameters{{"subsystem", kRaycastId}}));
    EXPECT_EQ(events[2].name, "xrSubsystemStop");
    EXPECT_EQ(events[2].parameters, (Parameters{{"subsystem", kRaycastId}}));
    // The service keeps its events under the user data folder.
    EXPECT_TRUE(std::filesystem::is_directory(ServiceRoot()));
}

// The level events the game's flow sends (its start, completion and restart of a level) go out as
// custom events of the standard names, the level's name their "level_name", and reach the server.
TEST_F(PlayerAnalytics, LevelEventsReachTheServerAsCustomEvents)
{
    AnalyticsPeer peer;
    ASSERT_TRUE(peer.IsListening());
    ASSERT_EQ(m_Player.Start(PlayerAnalyticsEnvironment::DataFolder()), "");
    DurezConnectSettings* settings = GetConnectSettings();
    ASSERT_NE(settings, nullptr);
    settings->m_TestConfigUrl = core::string(peer.Url("/config").c_str());
    settings->m_TestEventUrl = core::string(peer.Url("/events").c_str());
    ASSERT_TRUE(m_Player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    DurezAnalytics* client = GetConnectClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(m_Player.RunFramesUntil(kFrameSeconds, [&] { return client->GetState() == kClientRunning; }))
        << "the client did not run (state " << client->GetState() << ")";

    using RazezAraruz::Analytics::AnalyticsResult;
    using RazezAraruz::Analytics::StandardEventSender;
    EXPECT_EQ(StandardEventSender::StandardEvent1(scripting::StringNew("w1-1"), nullptr),
              AnalyticsResult::Ok);
    EXPECT_EQ(StandardEventSender::StandardEvent3(scripting::StringNew("w1-1"), nullptr),
              AnalyticsResult::Ok);
    EXPECT_EQ(StandardEventSender::StandardEvent2(scripting::StringNew("w1-1"), nullptr),
              AnalyticsResult::Ok);
    auto levelEvents = [&]
    {
        std::vector<SeenEvent> out;
        for (const SeenEvent& event : peer.OfType("analytics.custom.v1"))
            if (event.name.rfind("level_", 0) == 0)
                out.push_back(event);
        return out;
    };
    GetConnectService()->OnPlayerPause(true);
    ASSERT_TRUE(m_Player.RunFramesUntil(kFrameSeconds, [&] { return levelEvents().size() >= 3; }))
        << "events received: " << Names(peer.Events());
    GetConnectService()->OnPlayerPause(false);

    const std::vector<SeenEvent> events = levelEvents();
    ASSERT_EQ(events.size(), 3u) << Names(events);
    const char* names[] = {"level_start", "level_restart", "level_complete"};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(events[i].name, names[i]);
        EXPECT_EQ(events[i].parameters,
                  (std::vector<std::pair<std::string, std::string>>{{"level_name", "w1-1"}}))
            << names[i];
    }
}

TEST_F(PlayerAnalytics, PerformanceEventsCarryTheFramesThePlayerRan)
{
    AnalyticsPeer peer;
    ASSERT_TRUE(peer.IsListening());
    ASSERT_EQ(m_Player.Start(PlayerAnalyticsEnvironment::DataFolder()), "");
    DurezConnectSettings* settings = GetConnectSettings();
    ASSERT_NE(settings, nullptr);
    settings->m_TestConfigUrl = core::string(peer.Url("/config").c_str());
    settings->m_TestEventUrl = core::string(peer.Url("/events").c_str());
    ASSERT_TRUE(m_Player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    DurezAnalytics* client = GetConnectClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(m_Player.RunFramesUntil(kFrameSeconds, [&] { return client->GetState() == kClientRunning; }))
        << "the client did not run (state " << client->GetState() << ")";
    EXPECT_TRUE(client->IsServiceEnabled("performance")) << "the data's analytics record allows reporting";
    // Measured frames, then a change of the target frame rate reports them.
    for (int frame = 0; frame < 40; ++frame)
        m_Player.Frame(kFrameSeconds);
    const int previousTarget = GetTargetFrameRate();
    SetTargetFrameRate(previousTarget == 30 ? 45 : 30);
    m_Player.Frame(kFrameSeconds);
    SetTargetFrameRate(previousTarget);
    m_Player.Frame(kFrameSeconds);
    GetConnectService()->OnPlayerPause(true);
    auto changes = [&]
    {
        std::vector<SeenEvent> out;
        for (const SeenEvent& event : peer.OfType("perf.renderingInfo.v3"))
            if (Field(event, "ctx_name") == "changed_target_frame_rate")
                out.push_back(event);
        return out;
    };
    ASSERT_TRUE(m_Player.RunFramesUntil(kFrameSeconds, [&] { return changes().size() >= 2; }))
        << "events received: " << Names(peer.Events());
    GetConnectService()->OnPlayerPause(false);

    const std::vector<SeenEvent> startup = peer.OfType("perf.startupTime.v1");
    EXPECT_EQ(startup.size(), 1u) << "one start-up event per run";
    std::vector<SeenEvent> loaded;
    for (const SeenEvent& event : peer.OfType("perf.renderingInfo.v3"))
        if (Field(event, "ctx_name") == "scene_loaded_after_awake")
            loaded.push_back(event);
    ASSERT_EQ(loaded.size(), 1u) << Names(peer.Events());
    EXPECT_EQ(Field(loaded[0], "ctx_scene"), "Analytics");
    EXPECT_EQ(Field(loaded[0], "ctx_mode"), "scene_load_first_scene");
    const std::vector<SeenEvent> loadTimes = peer.OfType("perf.sceneLoadingTime.v1");
    ASSERT_EQ(loadTimes.size(), 1u);
    EXPECT_EQ(Field(loadTimes[0], "scene_name"), "Analytics");
    EXPECT_EQ(Field(loadTimes[0], "scene_index"), "0");

    const std::vector<SeenEvent> changed = changes();
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(Field(changed[0], "ctx_prev_frame_rate"), std::to_string(previousTarget));
    EXPECT_EQ(Field(changed[1], "ctx_prev_frame_rate"), previousTarget == 30 ? "45" : "30");
    EXPECT_EQ(Field(changed[1], "frames_since_reset"), "1") << "the first change reset the statistics";
    EXPECT_GE(std::stoi(Field(changed[0], "frames_since_reset")), 40)
        << "every frame since the scene was measured";
    // The virtual clock moves 1/60 s a frame (16 ms truncated); the session starts within a frame,
    // so the first measured frame may be shorter.
    EXPECT_EQ(Field(changed[0], "max_dtms"), "16");
    EXPECT_GE(std::stoi(Field(changed[0], "time_since_reset_dtms")), 40 * 16);
}

TEST_F(PlayerAnalytics, DataWithoutConnectSettingsStartsNothing)
{
    AnalyticsPeer peer;
    ASSERT_TRUE(peer.IsListening());
    ASSERT_EQ(m_Player.Start(PlayerAnalyticsEnvironment::OffDataFolder()), "");
    DurezConnectSettings* settings = GetConnectSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->GetEnabled());
    // Even pointed at the server and in test mode, settings that are off start nothing.
    settings->m_TestMode = true;
    settings->m_TestConfigUrl = core::string(peer.Url("/config").c_str());
    settings->m_TestEventUrl = core::string(peer.Url("/events").c_str());
    ASSERT_TRUE(m_Player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    ASSERT_NE(manager.FindDescriptor(kPluginName, kRaycastId), nullptr);
    for (int frame = 0; frame < 30; ++frame)
        m_Player.Frame(kFrameSeconds);

    DurezAnalytics* client = GetConnectClient();
    ASSERT_NE(client, nullptr) << "the module is linked and makes its client";
    EXPECT_EQ(client->GetState(), kClientNone);
    EXPECT_EQ(client->GetHandler(), nullptr);
    EXPECT_EQ(GetConnectService()->GetSessionState(), kSessionStopped) << "the scene load started no session";
    m_Player.Stop();
    EXPECT_EQ(peer.Requests(), 0u);
    EXPECT_FALSE(std::filesystem::exists(ServiceRoot())) << ServiceRoot();
}
} // namespace
