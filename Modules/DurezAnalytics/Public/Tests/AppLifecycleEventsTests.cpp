// The life-cycle and device-status events' written forms: their names and flags, members left out
// when empty or zero, durations in whole seconds, and the one member a device status carries.

#include "Modules/DurezAnalytics/Public/Events/AppLifecycleEvents.h"

#include <gtest/gtest.h>

#include <string>

using namespace RazezAraruz::Analytics;

namespace
{
// Fills life-cycle and device-status events by hand, writes them through one serializer helper and
// compares the complete JSON text. Because whole strings are compared, member order and left-out
// members are checked along with the values. The helper fixes the service name and version, so the
// expected "type" differs between tests only in the event's name. The flags are read from the
// event objects themselves, since they do not appear in the text.
std::string Text(RazezAraruz::CloudWebService::CloudServiceEvent& event)
{
    core::string out;
    RazezAraruz::CloudWebService::SerializeEvent(event, out, 1, "analytics");
    return out.c_str();
}

TEST(AppLifecycleEventsTest, InstallAndUpdateLeaveEmptyVersionsOut)
{
    AppInstallEvent install;
    EXPECT_EQ(Text(install), "{\"type\":\"analytics.appInstall.v1\",\"msg\":{\"ts\":0}}");
    install.engineVersion = "2018.2.18f1";
    install.appVersion = "1.2";
    // Until now the timestamp was 0 and still written; unlike the versions, "ts" is never left out
    // here.
    install.SetTimestamp(5);
    EXPECT_EQ(Text(install),
              "{\"type\":\"analytics.appInstall.v1\",\"msg\":{\"ts\":5,\"durez_ver\":\"2018.2.18f1\","
              "\"app_ver\":\"1.2\"}}");
    AppUpdateEvent update;
    update.appVersion = "1.3";
    EXPECT_EQ(Text(update), "{\"type\":\"analytics.appUpdate.v1\",\"msg\":{\"ts\":0,\"app_ver\":\"1.3\"}}");
    AppStartEvent start;
    EXPECT_EQ(Text(start), "{\"type\":\"analytics.appStart.v1\",\"msg\":{\"ts\":0}}");
    AppStopEvent stop;
    EXPECT_EQ(Text(stop), "{\"type\":\"analytics.appStop.v1\",\"msg\":{\"ts\":0}}");
    // The casts give the braced list one element type; four different derived pointers would not
    // deduce a list to loop over.
    for (RazezAraruz::CloudWebService::CloudServiceEvent* event :
         {static_cast<RazezAraruz::CloudWebService::CloudServiceEvent*>(&install),
          static_cast<RazezAraruz::CloudWebService::CloudServiceEvent*>(&update),
          static_cast<RazezAraruz::CloudWebService::CloudServiceEvent*>(&start),
          static_cast<RazezAraruz::CloudWebService::CloudServiceEvent*>(&stop)})
        EXPECT_EQ(event->GetFlags(), 1u) << event->GetName().c_str();
}

TEST(AppLifecycleEventsTest, RunningReportsWholeSecondsAndLeavesZeroDurationsOut)
{
    AppRunningEvent zero;
    // Milliseconds are divided down before the zero check: 60999 gives 60, while 999 gives 0 and
    // so drops out like a true zero.
    zero.SetDurationsMs(60999, 999, 0, 0);
    // The offset stays in milliseconds with its sign, and it is written even at 0, as the second
    // event shows.
    zero.localTimeOffsetMs = -3600000;
    EXPECT_EQ(Text(zero), "{\"type\":\"analytics.appRunning.v1\",\"msg\":{\"ts\":0,\"duration\":60,"
                          "\"local_time_offset\":-3600000}}");
    EXPECT_EQ(zero.GetFlags(), 0u);
    AppRunningEvent all;
    // 5000000000000 ms is 5000000000 s, more than 32 unsigned bits hold, so the value stops at
    // 4294967295 instead of wrapping to 705032704.
    all.SetDurationsMs(120000, 61000, 1000, 5000000000000ull);
    EXPECT_EQ(Text(all), "{\"type\":\"analytics.appRunning.v1\",\"msg\":{\"ts\":0,\"duration\":120,"
                         "\"focus_duration\":61,\"play_duration\":1,\"user_duration\":4294967295,"
                         "\"local_time_offset\":0}}");
}

TEST(AppLifecycleEventsTest, ADeviceStatusCarriesTheLastMemberSet)
{
    DeviceStatusEvent none;
    EXPECT_EQ(Text(none), "{\"type\":\"analytics.deviceStatus.v1\",\"msg\":{\"ts\":0}}");
    struct Case
    {
        void (*set)(DeviceStatusEvent&);
        const char* member;
    };
    const Case cases[] = {
        {[](DeviceStatusEvent& e) { e.SetUserPresence(1); }, "\"vr_user_presence\":1"},
        {[](DeviceStatusEvent& e) { e.SetAspectRatio(1.5f); }, "\"vr_aspect_ratio\":1.5"},
        {[](DeviceStatusEvent& e) {
             e.SetActiveControllers({"left", "right"});
         },
         "\"vr_active_controllers\":[\"left\",\"right\"]"},
        {[](DeviceStatusEvent& e) { e.SetActiveControllers({}); }, "\"vr_active_controllers\":[]"},
        {[](DeviceStatusEvent& e)
         {
             // The second setter displaces the first, so the presence value must be gone from the
             // text.
             e.SetUserPresence(1);
             e.SetMirrorMode(2);
         },
         "\"vr_device_mirror_mode\":2"},
    };
    for (const Case& c : cases)
    {
        DeviceStatusEvent event;
        c.set(event);
        // The status member comes before "ts" here, whereas the life-cycle events put "ts" first.
        EXPECT_EQ(Text(event), std::string("{\"type\":\"analytics.deviceStatus.v1\",\"msg\":{") +
                                   c.member + ",\"ts\":0}}");
        EXPECT_EQ(event.GetFlags(), 0u);
    }
}
} // namespace
