// The custom event's text written straight through is byte for byte the text the JSON writer's
// tree gives for the same event: no parameters, every kind, escapes and unusual numbers.

#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Serialize/JSONWrite.h"

using namespace RazezAraruz::Analytics;

namespace
{
// The tree's text: what the serializer wrote before the direct path.
std::string TreeText(UserCustomEvent& event, const char* type)
{
    struct Message
    {
        UserCustomEvent& event;
        void Transfer(JSONWrite& writer) { event.Transfer(writer); }
    };
    JSONWrite writer;
    core::string typeText(type);
    writer.Transfer(typeText, "type");
    Message message{event};
    writer.Transfer(message, "msg");
    core::string text;
    writer.OutputToString(text, false);
    return text.c_str();
}

std::string DirectText(UserCustomEvent& event)
{
    core::string text;
    RazezAraruz::CloudWebService::SerializeEvent(event, text, 1, "analytics");
    return text.c_str();
}

TEST(UserCustomEventTextTest, TheDirectTextIsTheTreesText)
{
    struct Case
    {
        const char* name;
        std::function<void(UserCustomEvent&)> fill;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"none", [](UserCustomEvent&) {}},
        {"kinds",
         [](UserCustomEvent& e)
         {
             e.AddString("level_name", "Forest 12");
             e.AddInt32("score", -48210);
             e.AddUInt32("big", 4000000000u);
             e.AddInt64("low", std::numeric_limits<int64_t>::min());
             e.AddUInt64("seed", std::numeric_limits<uint64_t>::max());
             e.AddBool("perfect", true);
             e.AddBool("lost", false);
             e.AddDouble("seconds", 73.25);
         }},
        {"escapes",
         [](UserCustomEvent& e)
         {
             e.AddString("quote\"key", "a \"b\" \\ c / d");
             e.AddString("controls", "\x01\t\n\r\b\f\x1f");
             e.AddString("utf8 \xc3\xa9", "\xe2\x82\xac \xf0\x9f\x8e\xae");
             e.AddString("empty", "");
         }},
        {"numbers",
         [inf](UserCustomEvent& e)
         {
             e.AddDouble("tenth", 0.1);
             e.AddDouble("negzero", -0.0);
             e.AddDouble("huge", 1e300);
             e.AddDouble("tiny", 5e-324);
             e.AddDouble("whole", 3.0);
             e.AddDouble("inf", inf);
             e.AddDouble("ninf", -inf);
             e.AddDouble("nan", std::numeric_limits<double>::quiet_NaN());
             e.AddInt32("min", std::numeric_limits<int32_t>::min());
         }},
    };
    for (const Case& c : cases)
    {
        for (const char* name : {"level_complete", "", "na\"me\\"})
        {
            UserCustomEvent event(name);
            event.SetTimestamp(1700000000123ull);
            c.fill(event);
            const std::string direct = DirectText(event);
            EXPECT_EQ(direct, TreeText(event, "analytics.custom.v1")) << c.name << " / " << name;
            EXPECT_EQ(direct.rfind("{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":1700000000123,", 0), 0u)
                << direct;
        }
    }
}
} // namespace
