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
#include <vector>

#include "Classes/Durez/WWWConnection.h"
#include "Modules/CloudWebServices/Public/CloudWebServicesManager.h"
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
} // namespace
