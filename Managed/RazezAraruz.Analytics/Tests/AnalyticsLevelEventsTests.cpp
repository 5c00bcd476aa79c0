// AnalyticsLevelEvents: one information line per event with the level name first, custom data after it
// in its own order and unable to replace the name; the shared dictionary is cleared for every event;
// a null or empty level name raises ArgumentException before anything is sent.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.Analytics/AnalyticsLevelEvents.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Analytics::AnalyticsLevelEvents;
using RazezAraruz::Analytics::AnalyticsResult;
using RazezAraruz::Analytics::EventData;

// The closed dictionary class and the class statics are made on first use and stay for the process:
// one event before the first test puts them in every test's memory baseline.
[[maybe_unused]] const bool g_WarmUp = AddTestWarmUp(
    []
    {
        EventData* data = EventData::New();
        data->Add(scripting::StringNew("warm"), scripting::StringNew("up"));
        AnalyticsLevelEvents::LevelStart(scripting::StringNew("warm-up"), data);
    });

class AnalyticsLevelEventsTest : public DomainTest
{
protected:
    static EventData* Data(std::initializer_list<std::pair<const char*, scripting::Object*>> entries)
    {
        EventData* data = EventData::New();
        for (const auto& [key, value] : entries)
            data->Add(scripting::StringNew(key), value);
        return data;
    }
    static scripting::Object* Text(const char* text) { return scripting::StringNew(text); }

    // The analytics lines captured, one per event.
    static std::vector<std::string> EventLines(const LogCapture& capture)
    {
        std::vector<std::string> lines;
        for (const CapturedLogEntry& entry : capture.entries())
            if (entry.message.find(RazezAraruz::Analytics::kEventLogPrefix) == 0)
                lines.push_back(entry.message);
        return lines;
    }
};

TEST_F(AnalyticsLevelEventsTest, EachEventLogsOneLineWithTheNameFirstAndTheDataInItsOrder)
{
    LogCapture capture;
    EXPECT_EQ(AnalyticsLevelEvents::LevelStart(scripting::StringNew("1-1"), nullptr), AnalyticsResult::Ok);
    EXPECT_EQ(AnalyticsLevelEvents::LevelComplete(scripting::StringNew("1-2"),
                                                  Data({{"moves", Text("12")}, {"hint", Text("no")}})),
              AnalyticsResult::Ok);
    EXPECT_EQ(AnalyticsLevelEvents::LevelRestart(scripting::StringNew("1-3"), Data({{"empty", nullptr}})),
              AnalyticsResult::Ok);
    EXPECT_EQ(EventLines(capture), (std::vector<std::string>{
                                       "Analytics event level_start: level_name=1-1",
                                       "Analytics event level_complete: level_name=1-2, moves=12, hint=no",
                                       "Analytics event level_restart: level_name=1-3, empty=null",
                                   }));
    // The shared dictionary holds the last event only.
    EXPECT_EQ(AnalyticsLevelEvents::GetEventData()->GetCount(), 2);
}

TEST_F(AnalyticsLevelEventsTest, CustomDataCannotReplaceTheLevelName)
{
    LogCapture capture;
    AnalyticsLevelEvents::LevelComplete(scripting::StringNew("2-4"),
                                        Data({{"level_name", Text("forged")}, {"moves", Text("3")}}));
    EXPECT_EQ(EventLines(capture),
              (std::vector<std::string>{"Analytics event level_complete: level_name=2-4, moves=3"}));
}

TEST_F(AnalyticsLevelEventsTest, ANullOrEmptyNameRaisesAfterClearingAndSendsNothing)
{
    AnalyticsLevelEvents::LevelStart(scripting::StringNew("3-1"), Data({{"a", Text("b")}}));
    ASSERT_EQ(AnalyticsLevelEvents::GetEventData()->GetCount(), 2);
    struct Case
    {
        const char* what;
        scripting::String* name;
        const char* message; // null: the class's default text
    };
    const Case cases[] = {
        {"null", nullptr, nullptr},
        {"empty", scripting::StringNew(""), ""},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        ScriptingExceptionPtr raised = CatchManaged(
            [&] {
                AnalyticsLevelEvents::LevelComplete(c.name, Data({{"x", Text("y")}}));
            });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException") << c.what;
        if (c.message != nullptr)
            EXPECT_EQ(ExceptionMessage(raised), c.message) << c.what;
        else
            EXPECT_FALSE(ExceptionMessage(raised).empty()) << c.what;
        EXPECT_TRUE(EventLines(capture).empty()) << c.what;
        EXPECT_EQ(AnalyticsLevelEvents::GetEventData()->GetCount(), 0) << c.what << ": cleared first";
    }
}
} // namespace
} // namespace enginetests
