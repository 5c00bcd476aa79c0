// StandardEventSender, the standard events: the level name first and custom data after it in its own
// order and unable to replace the name; the shared dictionary cleared for every event; sends through
// the analytics gateway, a failure logged as one line (an error for too many items, a warning for any
// other refusal) and a success logging nothing; a null or empty level name raises before anything is
// sent, and SendWithLogging refuses a null or empty event name.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.Analytics/StandardEventSender.h"
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/Public/CustomEventLimits.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/StringFormat.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
namespace analytics = RazezAraruz::Analytics;
using analytics::AnalyticsGateway;
using analytics::StandardEventSender;
using analytics::AnalyticsResult;
using analytics::EventData;

// The closed dictionary classes, the class statics and the gateway's handler are made on first use
// and stay for the process: one event before the first test puts them in every test's baseline.
[[maybe_unused]] const bool g_WarmUp = AddTestWarmUp(
    []
    {
        EventData* data = EventData::New();
        data->Add(scripting::StringNew("warm"), scripting::StringNew("up"));
        StandardEventSender::StandardEvent1(scripting::StringNew("warm-up"), data);
        AnalyticsGateway::Statics()->sharedHandler = nullptr;
        // The sends' natives and the event data's class, through a handler on a service.
        if (analytics::CreateConnectClient() != nullptr)
        {
            StandardEventSender::StandardEvent1(scripting::StringNew("warm-up"), data);
            StandardEventSender::SendWithLogging(scripting::StringNew("warm-up"), nullptr);
            if (analytics::DurezAnalyticsHandler* handler = AnalyticsGateway::Statics()->sharedHandler)
                handler->Dispose();
            AnalyticsGateway::Statics()->sharedHandler = nullptr;
            analytics::DestroyConnectClient();
        }
    });

struct LoggedLine
{
    std::string text;
    LogType type;
    bool operator==(const LoggedLine& other) const { return text == other.text && type == other.type; }
};
void PrintTo(const LoggedLine& line, std::ostream* out)
{
    *out << "'" << line.text << "' (type " << int(line.type) << ")";
}

class StandardEventSenderTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DropSharedHandler();
    }
    void TearDown() override
    {
        DropSharedHandler();
        analytics::DestroyConnectClient();
        SetManagerInContext(kManagerConnectSettings, nullptr);
        EngineTest::TearDown();
    }
    // Each test starts without the process's shared handler (it keeps the service it first found).
    static void DropSharedHandler()
    {
        if (analytics::DurezAnalyticsHandler* handler = AnalyticsGateway::Statics()->sharedHandler)
            handler->Dispose();
        AnalyticsGateway::Statics()->sharedHandler = nullptr;
    }
    // A running service with analytics on; its client, for the queue's length.
    analytics::DurezAnalytics* StartService()
    {
        analytics::DurezAnalytics* client = analytics::CreateConnectClient();
        auto* settings = NewManagerObject<DurezConnectSettings>();
        if (client == nullptr || settings == nullptr)
            return nullptr;
        settings->m_Enabled = true;
        settings->GetAnalyticsSettings().m_Enabled = true;
        SetManagerInContext(kManagerConnectSettings, settings);
        return client;
    }

    static EventData* Data(std::initializer_list<std::pair<const char*, scripting::Object*>> entries)
    {
        EventData* data = EventData::New();
        for (const auto& [key, value] : entries)
            data->Add(scripting::StringNew(key), value);
        return data;
    }
    static scripting::Object* Text(const char* text) { return scripting::StringNew(text); }

    // The shared event data as "key=value" texts in its order.
    static std::vector<std::string> SharedData()
    {
        std::vector<std::string> texts;
        EventData::Enumerator entries = StandardEventSender::GetEventData()->GetEnumerator();
        while (entries.MoveNext())
        {
            std::string key, value = "(null)";
            scripting::StringToUtf8(entries.m_Key, key);
            if (entries.m_Value != nullptr)
                scripting::StringToUtf8(scripting::ObjectToString(entries.m_Value), value);
            texts.push_back(key + "=" + value);
        }
        return texts;
    }

    // The analytics lines captured, with their types.
    static std::vector<LoggedLine> EventLines(const LogCapture& capture)
    {
        std::vector<LoggedLine> lines;
        for (const CapturedLogEntry& entry : capture.entries())
            if (entry.message.find(analytics::kEventLogPrefix) == 0)
                lines.push_back({entry.message, entry.type});
        return lines;
    }
};

// Without a service every event is refused as not initialised: one warning each, with the event's
// name, and the event's data built all the same.
TEST_F(StandardEventSenderTest, TheSenderIsRegisteredUnderItsNameWithItsStaticsAndMembers)
{
    scripting::ImageRecord* image = scripting::ImageFind(analytics::kAnalyticsFileName);
    ASSERT_NE(image, nullptr);
    scripting::ClassRecord* klass = scripting::ClassFromName(image, analytics::kAnalyticsNamespace, "StandardEventSender");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, StandardEventSender::ManagedClass());
    EXPECT_EQ(scripting::ClassFromName(image, analytics::kAnalyticsNamespace, "AnalyticsLevelEvents"), nullptr)
        << "one name only";
    for (const char* field : {"packageVersion", "eventData", "nameTable"})
        EXPECT_NE(scripting::ClassGetFieldFromName(klass, field), nullptr) << field;
    const std::pair<const char*, int> methods[] = {{"FailValidation", 1},  {"MergeCustomData", 1},
                                                   {"SendWithLogging", 2}, {"StandardEvent1", 2},
                                                   {"StandardEvent2", 2},  {"StandardEvent3", 2}};
    for (const auto& [method, parameters] : methods)
        EXPECT_NE(scripting::ClassGetMethodFromName(klass, method, parameters), nullptr) << method;
    for (const char* gone : {"LevelStart", "LevelComplete", "LevelRestart"})
        EXPECT_EQ(scripting::ClassGetMethodFromName(klass, gone, -1), nullptr) << gone;
}

TEST_F(StandardEventSenderTest, WithoutAServiceEachEventWarnsOnceWithItsName)
{
    ASSERT_EQ(analytics::GetConnectClient(), nullptr);
    LogCapture capture;
    EXPECT_EQ(StandardEventSender::StandardEvent1(scripting::StringNew("1-1"), nullptr),
              AnalyticsResult::NotInitialized);
    EXPECT_EQ(SharedData(), (std::vector<std::string>{"level_name=1-1"}));
    EXPECT_EQ(StandardEventSender::StandardEvent3(scripting::StringNew("1-3"), Data({{"empty", nullptr}})),
              AnalyticsResult::NotInitialized);
    EXPECT_EQ(SharedData(), (std::vector<std::string>{"level_name=1-3", "empty=(null)"}));
    EXPECT_EQ(StandardEventSender::StandardEvent2(scripting::StringNew("1-2"),
                                                  Data({{"moves", Text("12")}, {"hint", Text("no")}})),
              AnalyticsResult::NotInitialized);
    EXPECT_EQ(SharedData(), (std::vector<std::string>{"level_name=1-2", "moves=12", "hint=no"}))
        << "the shared dictionary holds the last event only, the name first, the data in its order";
    EXPECT_EQ(EventLines(capture),
              (std::vector<LoggedLine>{
                  {"Analytics event 'level_start' failed with NotInitialized", kLogTypeWarning},
                  {"Analytics event 'level_restart' failed with NotInitialized", kLogTypeWarning},
                  {"Analytics event 'level_complete' failed with NotInitialized", kLogTypeWarning},
              }));
}

TEST_F(StandardEventSenderTest, CustomDataCannotReplaceTheLevelName)
{
    StandardEventSender::StandardEvent2(scripting::StringNew("2-4"),
                                        Data({{"level_name", Text("forged")}, {"moves", Text("3")}}));
    EXPECT_EQ(SharedData(), (std::vector<std::string>{"level_name=2-4", "moves=3"}));
    // Merging keeps whatever is there already, and a null dictionary adds nothing.
    StandardEventSender::MergeCustomData(Data({{"moves", Text("9")}, {"hint", Text("yes")}}));
    StandardEventSender::MergeCustomData(nullptr);
    EXPECT_EQ(SharedData(), (std::vector<std::string>{"level_name=2-4", "moves=3", "hint=yes"}));
}

// With the service: each event is queued and nothing is logged; the service's refusal of too many
// parameters comes back as TooManyItems with one error line, and nothing is queued for it.
TEST_F(StandardEventSenderTest, SentEventsLogNothingAndARefusalLogsOneLineOfItsKind)
{
    analytics::DurezAnalytics* client = StartService();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->GetCustomEventStatus(), analytics::kCustomEventSent);
    const size_t before = client->GetPendingCount();
    LogCapture capture;
    EXPECT_EQ(StandardEventSender::StandardEvent1(scripting::StringNew("3-1"), nullptr), AnalyticsResult::Ok);
    EXPECT_EQ(StandardEventSender::StandardEvent2(scripting::StringNew("3-1"), Data({{"moves", Text("4")}})),
              AnalyticsResult::Ok);
    EXPECT_EQ(StandardEventSender::SendWithLogging(scripting::StringNew("bare"), nullptr),
              AnalyticsResult::Ok)
        << "no parameters: the name alone";
    EXPECT_EQ(client->GetPendingCount(), before + 3);
    EXPECT_TRUE(EventLines(capture).empty());

    const uint32_t most = client->GetAnalyticsConfig().events.customEvent.maxNumOfItems;
    EventData* crowded = EventData::New();
    for (uint32_t i = 0; i <= most; ++i)
        crowded->Add(scripting::StringNew(("p" + std::to_string(i)).c_str()), Text("v"));
    EXPECT_EQ(StandardEventSender::StandardEvent3(scripting::StringNew("3-1"), crowded),
              AnalyticsResult::TooManyItems);
    EXPECT_EQ(client->GetPendingCount(), before + 3);
    EXPECT_EQ(EventLines(capture),
              (std::vector<LoggedLine>{
                  {"Analytics event 'level_restart' failed with TooManyItems", kLogTypeError},
              }));
}

TEST_F(StandardEventSenderTest, ANullOrEmptyNameRaisesAfterClearingAndSendsNothing)
{
    analytics::DurezAnalytics* client = StartService();
    ASSERT_NE(client, nullptr);
    StandardEventSender::StandardEvent1(scripting::StringNew("3-1"), Data({{"a", Text("b")}}));
    ASSERT_EQ(StandardEventSender::GetEventData()->GetCount(), 2);
    const size_t before = client->GetPendingCount();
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
                StandardEventSender::StandardEvent2(c.name, Data({{"x", Text("y")}}));
            });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException") << c.what;
        if (c.message != nullptr)
            EXPECT_EQ(ExceptionMessage(raised), c.message) << c.what;
        else
            EXPECT_FALSE(ExceptionMessage(raised).empty()) << c.what;
        EXPECT_TRUE(EventLines(capture).empty()) << c.what;
        EXPECT_EQ(StandardEventSender::GetEventData()->GetCount(), 0) << c.what << ": cleared first";

        // The sender itself refuses the name with its own message.
        raised = CatchManaged(
            [&] {
                StandardEventSender::SendWithLogging(c.name, Data({{"x", Text("y")}}));
            });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException") << c.what;
        EXPECT_EQ(ExceptionMessage(raised), "The event name must not be null or empty.") << c.what;
        EXPECT_TRUE(EventLines(capture).empty()) << c.what;
    }
    EXPECT_EQ(client->GetPendingCount(), before) << "nothing sent";
}
} // namespace
} // namespace enginetests
