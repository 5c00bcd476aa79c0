// Custom events and their limits: the parameters' order and size rule, the written forms of the
// custom and limit events, the status from the settings and the remote switch, the name, item and
// size limits at their edges, the hourly windows (own and shared) with their limit-reached and
// limit-resumed events, and the sending rule.

#include "Modules/DurezAnalytics/Public/CustomEventLimits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/Public/Events/EventLimitEvents.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

using namespace RazezAraruz::Analytics;
using RazezAraruz::CloudWebService::CloudServiceEvent;
using RazezAraruz::CloudWebService::SerializeEvent;

namespace
{
std::string Text(CloudServiceEvent& event)
{
    core::string out;
    SerializeEvent(event, out, 1, "analytics");
    return out.c_str();
}

// The limits over a configuration, a clock the test moves and the texts of what was sent.
struct Harness
{
    AnalyticsConfigValue config;
    uint64_t now = 1000;
    std::vector<std::string> sent;
    CustomEventLimits limits{config, [this](CloudServiceEvent& event) { sent.push_back(Text(event)); },
                             [this] { return now; }};

    int32_t Send(const char* name)
    {
        UserCustomEvent event(name);
        return limits.SendCustomEvent(&event, kCustomEventSent);
    }
};

TEST(UserCustomEventTest, ParametersKeepTheirOrderAndSizes)
{
    UserCustomEvent event("level_done");
    EXPECT_EQ(Text(event), "{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":0,\"name\":\"level_done\"}}");
    struct Row
    {
        bool added;
        uint32_t size;
    };
    const Row rows[] = {
        {event.AddInt32("b", -5), 1 + 4},
        {event.AddString("a", "hello"), 1 + 5},
        {event.AddBool("c", true), 1 + 1},
        {event.AddUInt32("dd", 4000000000u), 2 + 4},
        {event.AddInt64("e", -9000000000ll), 1 + 8},
        {event.AddUInt64("f", 18000000000000000000ull), 1 + 8},
        {event.AddDouble("g", 0.25), 1 + 8},
    };
    uint32_t total = 0;
    for (const Row& row : rows)
    {
        EXPECT_TRUE(row.added);
        total += row.size;
    }
    EXPECT_EQ(event.GetItemCount(), 7u);
    EXPECT_EQ(event.GetTotalSize(), total);
    // A key added twice keeps its first value.
    EXPECT_FALSE(event.AddString("b", "other"));
    EXPECT_FALSE(event.AddInt32("a", 1));
    EXPECT_FALSE(event.AddString(nullptr, "x")) << "a null key adds nothing";
    EXPECT_FALSE(event.AddBool(nullptr, true));
    EXPECT_FALSE(event.AddString("h", nullptr));
    EXPECT_EQ(event.GetItemCount(), 7u);
    EXPECT_EQ(event.GetTotalSize(), total);
    event.SetTimestamp(42);
    EXPECT_EQ(Text(event), "{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":42,\"name\":\"level_done\","
                           "\"custom_params\":{\"b\":-5,\"a\":\"hello\",\"c\":true,\"dd\":4000000000,"
                           "\"e\":-9000000000,\"f\":18000000000000000000,\"g\":0.25}}}");
    UserCustomEvent* made = CreateCustomEvent("made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetEventName(), "made");
    EXPECT_EQ(made->GetName(), core::string("custom"));
    DestroyCustomEvent(made);
    DestroyCustomEvent(nullptr);
}

TEST(UserCustomEventTest, TheLimitEventsLeaveAnEmptyNameOut)
{
    EventLimitReachedEvent reached(true, 100, 5000, 3595000, "");
    EXPECT_EQ(Text(reached), "{\"type\":\"analytics.customLimitReached.v1\",\"msg\":{\"ts\":0,\"limit\":100,"
                             "\"time_remaining_in_msec\":5000,\"limit_reached_in_msec\":3595000}}");
    EventLimitReachedEvent named(false, 3, 1, 2, "boss");
    EXPECT_EQ(Text(named), "{\"type\":\"analytics.eventLimitReached.v1\",\"msg\":{\"ts\":0,\"limit\":3,"
                           "\"time_remaining_in_msec\":1,\"limit_reached_in_msec\":2,\"name\":\"boss\"}}");
    EventLimitResumedEvent resumed(true, 2, "");
    EXPECT_EQ(Text(resumed),
              "{\"type\":\"analytics.customLimitResumed.v1\",\"msg\":{\"ts\":0,\"dropped_events\":2}}");
    EventLimitResumedEvent resumedNamed(false, 7, "x");
    EXPECT_EQ(Text(resumedNamed), "{\"type\":\"analytics.eventLimitResumed.v1\",\"msg\":{\"ts\":0,"
                                  "\"dropped_events\":7,\"name\":\"x\"}}");
    EXPECT_EQ(reached.GetFlags(), 0u);
    EXPECT_EQ(resumed.GetFlags(), 0u);
}

class CustomEventStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(DurezConnectSettings::RegisterDurezConnectSettingsClass());
        InitializeAllRuntimeTypes();
        settings = static_cast<DurezConnectSettings*>(ProduceObjectFromType(
            nullptr, DurezConnectSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override
    {
        if (settings != nullptr)
            DeleteObjectInternal(settings);
        DestroyObjectTablesAndTypeRegistry();
    }
    DurezConnectSettings* settings = nullptr;
};

TEST_F(CustomEventStatusTest, TheSettingsComeBeforeTheRemoteSwitch)
{
    struct Case
    {
        bool haveSettings, analyticsOn, wanted, remote;
        int32_t status;
    };
    const Case cases[] = {
        {false, true, true, true, 1},  {true, false, true, true, 1}, {true, false, false, false, 1},
        {true, true, true, true, 0},   {true, true, false, true, 2}, {true, true, true, false, 2},
        {true, true, false, false, 2},
    };
    for (const Case& c : cases)
    {
        settings->GetAnalyticsSettings().StoreEnabled(c.analyticsOn);
        AnalyticsConfigValue config;
        config.enabled = c.remote;
        EXPECT_EQ(GetCustomEventStatus(c.haveSettings ? settings : nullptr, c.wanted, config), c.status)
            << &c - cases;
    }
}

TEST(CustomEventLimitsTest, NameItemAndSizeLimitsAtTheirEdges)
{
    Harness h;
    struct Case
    {
        std::string name;
        int items;
        uint32_t stringSize; // one string parameter "s" of this length besides the items
        int32_t status;
    };
    const Case cases[] = {
        {std::string(100, 'n'), 0, 0, 0},
        {std::string(101, 'n'), 0, 0, 4},
        {"ten", 10, 0, 0},
        {"eleven", 11, 0, 3},
        // "s" plus 499 bytes: exactly 500.
        {"size", 0, 499, 0},
        {"size", 0, 500, 4},
    };
    for (const Case& c : cases)
    {
        UserCustomEvent event(c.name.c_str());
        for (int i = 0; i < c.items; ++i)
            ASSERT_TRUE(event.AddBool(("k" + std::to_string(i)).c_str(), true));
        if (c.stringSize > 0)
        {
            ASSERT_TRUE(event.AddString("s", std::string(c.stringSize, 'v').c_str()));
        }
        EXPECT_EQ(h.limits.SendCustomEvent(&event, kCustomEventSent), c.status) << c.name << " " << c.items;
    }
    EXPECT_EQ(h.sent.size(), 3u) << "only the accepted events reach the queue";
    // The name's limit is checked before the items, the items before the size.
    UserCustomEvent both(std::string(101, 'x').c_str());
    for (int i = 0; i < 11; ++i)
        both.AddString(("k" + std::to_string(i)).c_str(), std::string(60, 'v').c_str());
    EXPECT_EQ(h.limits.CheckCustomEventLimits(both), 4);
    UserCustomEvent itemsAndSize("fine");
    for (int i = 0; i < 11; ++i)
        itemsAndSize.AddString(("k" + std::to_string(i)).c_str(), std::string(60, 'v').c_str());
    EXPECT_EQ(h.limits.CheckCustomEventLimits(itemsAndSize), 3);
    // A disabled configuration refuses first.
    h.config.events.customEvent.enabled = false;
    EXPECT_EQ(h.limits.CheckCustomEventLimits(both), 2);
}

TEST(CustomEventLimitsTest, TheHourlyWindowReportsReachingAndResuming)
{
    Harness h;
    h.config.events.customLimits["boss"] = LimitEventConfig{};
    for (const char* name : {"boss", "plain"})
    {
        SCOPED_TRACE(name);
        h.sent.clear();
        h.now = 1000;
        for (int i = 1; i <= 100; ++i)
            ASSERT_EQ(h.Send(name), 0) << "event " << i;
        EXPECT_EQ(h.sent.size(), 100u);
        h.sent.clear();
        h.now = 5000;
        EXPECT_EQ(h.Send(name), 5) << "the 101st";
        const std::string nameMember = std::string(name) == "boss" ? ",\"name\":\"boss\"" : "";
        ASSERT_EQ(h.sent.size(), 1u);
        EXPECT_EQ(h.sent[0], "{\"type\":\"analytics.customLimitReached.v1\",\"msg\":{\"ts\":0,\"limit\":100,"
                             "\"time_remaining_in_msec\":5000,\"limit_reached_in_msec\":3595000" +
                                 nameMember + "}}");
        h.now = 3599999;
        EXPECT_EQ(h.Send(name), 5) << "the 102nd";
        EXPECT_EQ(h.sent.size(), 1u) << "nothing more is sent";
        h.now = 3600000;
        EXPECT_EQ(h.Send(name), 0) << "the first after the hour";
        ASSERT_EQ(h.sent.size(), 3u);
        EXPECT_EQ(h.sent[1],
                  "{\"type\":\"analytics.customLimitResumed.v1\",\"msg\":{\"ts\":0,\"dropped_events\":2" +
                      nameMember + "}}");
        EXPECT_NE(h.sent[2].find("\"name\":\"" + std::string(name) + "\""), std::string::npos) << h.sent[2];
    }
    const LimitState& own = h.limits.GetLimitStates().at("boss");
    EXPECT_EQ(own.count, 1);
    EXPECT_EQ(own.dropped, 0);
    EXPECT_EQ(own.windowStartMs, 3600000u);
    EXPECT_EQ(h.limits.GetDefaultLimitState().windowStartMs, 3600000u);
    EXPECT_EQ(h.limits.GetLimitStates().count("plain"), 0u) << "a shared-window name has no state of its own";

    // The new window runs an hour from its start: 99 more are accepted, the 101st of it refused.
    h.sent.clear();
    h.now = 3600000 + 10;
    for (int i = 2; i <= 100; ++i)
        ASSERT_EQ(h.Send("boss"), 0) << i;
    EXPECT_EQ(h.Send("boss"), 5);
    EXPECT_NE(h.sent.back().find("\"time_remaining_in_msec\":10,\"limit_reached_in_msec\":3599990"),
              std::string::npos)
        << h.sent.back();
}

TEST(CustomEventLimitsTest, NamesWithoutTheirOwnLimitsShareOneWindow)
{
    Harness h;
    h.config.events.customLimits["own"] = LimitEventConfig{true, 100, 2, 10, 500};
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(h.Send("a"), 0);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(h.Send("b"), 0);
    h.sent.clear();
    EXPECT_EQ(h.Send("c"), 5);
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.sent[0].find("\"name\""), std::string::npos) << h.sent[0];
    // Its own window is untouched by the shared one, with its own limit.
    EXPECT_EQ(h.Send("own"), 0);
    EXPECT_EQ(h.Send("own"), 0);
    EXPECT_EQ(h.Send("own"), 5);
    EXPECT_NE(h.sent.back().find("\"limit\":2,"), std::string::npos) << h.sent.back();
    EXPECT_NE(h.sent.back().find("\"name\":\"own\""), std::string::npos) << h.sent.back();
    // A name differing only in case is not the same entry.
    EXPECT_EQ(h.Send("Own"), 5) << "the shared window is still full";
}

TEST(CustomEventLimitsTest, TheSendingRule)
{
    Harness h;
    EXPECT_EQ(h.limits.SendCustomEvent(nullptr, kCustomEventSettingsDisabled), 6) << "no event first";
    EXPECT_EQ(h.limits.SendCustomEvent(nullptr, kCustomEventSent), 6);
    UserCustomEvent event("again");
    event.AddInt32("n", 1);
    for (int32_t status : {1, 2})
        EXPECT_EQ(h.limits.SendCustomEvent(&event, status), status);
    EXPECT_TRUE(h.sent.empty());
    EXPECT_EQ(h.limits.GetDefaultLimitState().count, 0) << "a refused status does not count";
    // Sending does not consume the event: it goes again, passing the limits again.
    EXPECT_EQ(h.limits.SendCustomEvent(&event, kCustomEventSent), 0);
    EXPECT_EQ(h.limits.SendCustomEvent(&event, kCustomEventSent), 0);
    EXPECT_EQ(h.sent.size(), 2u);
    EXPECT_EQ(h.limits.GetDefaultLimitState().count, 2);
    EXPECT_EQ(h.sent[0], h.sent[1]);
}
} // namespace
