// The managed custom events: CustomEventData adds typed parameters to its native event (a name
// already there or a null name refuses, the size total grows by the name's length and the value's
// size), a disposed one raises ArgumentNullException for "_durez_self"; DurezAnalyticsHandler holds
// one reference on the analytics service (none when it is not running) and answers the service's
// statuses; Analytics.CustomEvent sends by name or with data through a handler of its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using enginetests::CatchManaged;
using enginetests::ExceptionClassName;
using enginetests::ExceptionParamName;
using RazezAraruz::Analytics::Analytics;
using RazezAraruz::Analytics::CustomEventData;
using RazezAraruz::Analytics::CustomEventValue;
using RazezAraruz::Analytics::DurezAnalytics;
using RazezAraruz::Analytics::DurezAnalyticsHandler;
using RazezAraruz::Analytics::UserCustomEvent;
namespace status = RazezAraruz::Analytics;

scripting::String* Text(const char* text)
{
    return text != nullptr ? scripting::StringNew(text) : nullptr;
}

CustomEventData* NewData(const char* name)
{
    auto* data = static_cast<CustomEventData*>(scripting::ObjectNew(CustomEventData::ManagedClass()));
    data->Construct(Text(name));
    return data;
}

DurezAnalyticsHandler* NewHandler()
{
    auto* handler =
        static_cast<DurezAnalyticsHandler*>(scripting::ObjectNew(DurezAnalyticsHandler::ManagedClass()));
    handler->Construct();
    return handler;
}

const UserCustomEvent& EventOf(CustomEventData* data)
{
    return *static_cast<const UserCustomEvent*>(data->m_Ptr.m_Value);
}

// The classes' first use (their set-up, the exceptions the tests raise) is made once before the tests,
// so it is in every test's memory baseline.
[[maybe_unused]] const bool g_WarmUp = enginetests::AddTestWarmUp(
    []
    {
        CustomEventData* data = NewData("warm");
        data->AddInt32(Text("k"), 1);
        data->Dispose();
        CatchManaged([&] { data->AddInt32(Text("k"), 1); });
        DurezAnalyticsHandler* handler = NewHandler();
        handler->Dispose();
        CatchManaged([] { Analytics::CustomEventName(nullptr); });
        Analytics::CustomEventName(Text("warm"));
    });

class CustomEventsTest : public enginetests::EngineTest
{
protected:
    void TearDown() override
    {
        status::DestroyConnectClient();
        SetManagerInContext(kManagerConnectSettings, nullptr);
        enginetests::EngineTest::TearDown();
    }

    // Connect settings with analytics on, so the service sends custom events.
    void EnableAnalytics()
    {
        auto* settings = NewManagerObject<DurezConnectSettings>();
        ASSERT_NE(settings, nullptr);
        settings->m_Enabled = true;
        settings->GetAnalyticsSettings().m_Enabled = true;
        SetManagerInContext(kManagerConnectSettings, settings);
    }
};

// One add per kind, each with the value size the total counts.
struct AddCase
{
    const char* kind;
    std::function<bool(CustomEventData*, scripting::String*)> add;
    int32_t valueKind;
    uint32_t valueSize;
};

std::vector<AddCase> AddCases()
{
    return {
        {"string", [](CustomEventData* d, scripting::String* k) { return d->AddString(k, Text("hello")); },
         status::kCustomValueString, 5},
        {"int32", [](CustomEventData* d, scripting::String* k) { return d->AddInt32(k, -7); },
         status::kCustomValueInt32, 4},
        {"uint32", [](CustomEventData* d, scripting::String* k) { return d->AddUInt32(k, 4000000000u); },
         status::kCustomValueUInt32, 4},
        {"int64",
         [](CustomEventData* d, scripting::String* k) { return d->AddInt64(k, -(int64_t(1) << 40)); },
         status::kCustomValueInt64, 8},
        {"uint64", [](CustomEventData* d, scripting::String* k) { return d->AddUInt64(k, ~uint64_t(0)); },
         status::kCustomValueUInt64, 8},
        {"bool", [](CustomEventData* d, scripting::String* k) { return d->AddBool(k, true); },
         status::kCustomValueBool, 1},
        {"double", [](CustomEventData* d, scripting::String* k) { return d->AddDouble(k, 2.5); },
         status::kCustomValueDouble, 8},
    };
}

TEST_F(CustomEventsTest, EveryAddKindAddsOnceAndCountsItsSize)
{
    for (const AddCase& c : AddCases())
    {
        CustomEventData* data = NewData("level");
        ASSERT_NE(data->m_Ptr.m_Value, nullptr) << c.kind;
        EXPECT_EQ(EventOf(data).GetEventName(), "level");
        EXPECT_TRUE(c.add(data, Text("score"))) << c.kind;
        EXPECT_EQ(EventOf(data).GetTotalSize(), std::string("score").size() + c.valueSize) << c.kind;
        // The same name again: false, and the first value stays (the other kinds' adds are refused too).
        const CustomEventValue first = EventOf(data).GetValues().at("score");
        for (const AddCase& again : AddCases())
            EXPECT_FALSE(again.add(data, Text("score"))) << c.kind << " then " << again.kind;
        const CustomEventValue& kept = EventOf(data).GetValues().at("score");
        EXPECT_EQ(kept.kind, c.valueKind) << c.kind;
        EXPECT_EQ(kept.signedValue, first.signedValue) << c.kind;
        EXPECT_EQ(kept.unsignedValue, first.unsignedValue) << c.kind;
        EXPECT_EQ(kept.doubleValue, first.doubleValue) << c.kind;
        EXPECT_EQ(kept.text, first.text) << c.kind;
        // A null name adds nothing.
        EXPECT_FALSE(c.add(data, nullptr)) << c.kind;
        EXPECT_EQ(EventOf(data).GetItemCount(), 1u) << c.kind;
        EXPECT_EQ(EventOf(data).GetTotalSize(), std::string("score").size() + c.valueSize) << c.kind;
        data->Dispose();
    }
}

TEST_F(CustomEventsTest, ANullStringValueAddsTheEmptyTextAndANullNameMakesAnUnnamedEvent)
{
    CustomEventData* data = NewData(nullptr);
    ASSERT_NE(data->m_Ptr.m_Value, nullptr);
    EXPECT_EQ(EventOf(data).GetEventName(), "");
    EXPECT_TRUE(data->AddString(Text("who"), nullptr));
    const CustomEventValue& value = EventOf(data).GetValues().at("who");
    EXPECT_EQ(value.kind, status::kCustomValueString);
    EXPECT_EQ(value.text, "");
    EXPECT_EQ(EventOf(data).GetTotalSize(), 3u);
    data->Dispose();
}

TEST_F(CustomEventsTest, ADisposedEventRaisesForItsReceiverAndIsReleasedOnce)
{
    CustomEventData* data = NewData("gone");
    data->Dispose();
    EXPECT_EQ(data->m_Ptr.m_Value, nullptr);
    data->Dispose();  // nothing left to release
    data->Finalize(); // nor for the finaliser
    for (const AddCase& c : AddCases())
    {
        ScriptingExceptionPtr raised = CatchManaged([&] { c.add(data, Text("score")); });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException") << c.kind;
        EXPECT_EQ(ExceptionParamName(raised), "_durez_self") << c.kind;
    }
    // The finaliser alone releases an event never disposed.
    CustomEventData* collected = NewData("collected");
    collected->Finalize();
    EXPECT_EQ(collected->m_Ptr.m_Value, nullptr);
}

TEST_F(CustomEventsTest, WithoutARunningServiceTheHandlerHoldsNothingAndCustomEventAnswersNotInitialised)
{
    ASSERT_EQ(status::GetConnectClient(), nullptr);
    DurezAnalyticsHandler* handler = NewHandler();
    EXPECT_EQ(handler->m_Ptr.m_Value, nullptr);
    CustomEventData* data = NewData("level");
    for (const std::function<void()>& send :
         std::vector<std::function<void()>>{[&] { handler->SendCustomEventName(Text("level")); },
                                            [&] { handler->SendCustomEvent(data); },
                                            [&] { handler->SendCustomEvent(nullptr); }})
    {
        ScriptingExceptionPtr raised = CatchManaged(send);
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
        EXPECT_EQ(ExceptionParamName(raised), "_durez_self");
    }
    handler->Dispose();
    EXPECT_EQ(Analytics::CustomEventName(Text("level")), RazezAraruz::Analytics::kAnalyticsNotInitialized);
    EXPECT_EQ(Analytics::CustomEventWithData(data), RazezAraruz::Analytics::kAnalyticsNotInitialized);
    // A name is checked first, service or not.
    for (const char* name : {static_cast<const char*>(nullptr), ""})
    {
        ScriptingExceptionPtr raised = CatchManaged([&] { Analytics::CustomEventName(Text(name)); });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException");
        EXPECT_EQ(ExceptionParamName(raised), "customEventName");
    }
    data->Dispose();
}

TEST_F(CustomEventsTest, TheHandlersReferenceKeepsTheServiceUntilItIsReleased)
{
    DurezAnalytics* client = status::CreateConnectClient();
    ASSERT_NE(client, nullptr);
    DurezAnalyticsHandler* handler = NewHandler();
    EXPECT_EQ(handler->m_Ptr.m_Value, client);
    // A zero handle releases nothing: were it to drop a reference, the service would be gone below.
    DurezAnalyticsHandler::s_Internal_Destroy(scripting::IntPtr{nullptr});
    DurezAnalyticsHandler::s_Internal_Destroy(scripting::IntPtr{nullptr});
    // The engine drops its own reference; the handler's keeps the service usable (ASan checks).
    status::DestroyConnectClient();
    EXPECT_EQ(status::GetConnectClient(), nullptr);
    EXPECT_EQ(handler->SendCustomEventName(Text("late")), client->GetCustomEventStatus());
    handler->Dispose();
    EXPECT_EQ(handler->m_Ptr.m_Value, nullptr);
    handler->Finalize(); // released once: nothing more
    ScriptingExceptionPtr raised = CatchManaged([&] { handler->SendCustomEventName(Text("after")); });
    EXPECT_EQ(ExceptionParamName(raised), "_durez_self");
}

TEST_F(CustomEventsTest, TheSendsAnswerTheServicesStatuses)
{
    DurezAnalytics* client = status::CreateConnectClient();
    ASSERT_NE(client, nullptr);
    DurezAnalyticsHandler* handler = NewHandler();
    CustomEventData* data = NewData("level");
    ASSERT_TRUE(data->AddInt32(Text("score"), 3));

    // No connect settings: the service refuses custom events, and says why.
    ASSERT_EQ(client->GetCustomEventStatus(), status::kCustomEventSettingsDisabled);
    EXPECT_EQ(handler->SendCustomEventName(Text("level")), status::kCustomEventSettingsDisabled);
    EXPECT_EQ(handler->SendCustomEvent(data), status::kCustomEventSettingsDisabled);
    EXPECT_EQ(handler->SendCustomEvent(nullptr), status::kCustomEventNoEvent);
    EXPECT_EQ(client->GetPendingCount(), 0u);

    EnableAnalytics();
    ASSERT_EQ(client->GetCustomEventStatus(), status::kCustomEventSent);
    const RazezAraruz::Analytics::LimitEventConfig& limits = client->GetAnalyticsConfig().events.customEvent;
    EXPECT_EQ(handler->SendCustomEventName(Text("level")), status::kCustomEventSent);
    EXPECT_EQ(client->GetPendingCount(), 1u);
    EXPECT_EQ(handler->SendCustomEvent(data), status::kCustomEventSent);
    EXPECT_EQ(client->GetPendingCount(), 2u);
    // A disposed object's data is no event.
    CustomEventData* disposed = NewData("disposed");
    disposed->Dispose();
    EXPECT_EQ(handler->SendCustomEvent(disposed), status::kCustomEventNoEvent);

    // The limits see the name and the parameters the managed side gave.
    const std::string longest(limits.limits, 'n');
    EXPECT_EQ(handler->SendCustomEventName(Text(longest.c_str())), status::kCustomEventSent);
    EXPECT_EQ(handler->SendCustomEventName(Text((longest + "n").c_str())), status::kCustomEventTooLarge);
    CustomEventData* crowded = NewData("crowded");
    for (uint32_t i = 0; i <= limits.maxNumOfItems; ++i)
        ASSERT_TRUE(crowded->AddBool(Text(("p" + std::to_string(i)).c_str()), true));
    EXPECT_EQ(handler->SendCustomEvent(crowded), status::kCustomEventTooManyItems);
    EXPECT_EQ(client->GetPendingCount(), 3u);

    // The scripts' entry goes the same way.
    EXPECT_EQ(Analytics::CustomEventName(Text("menu")), status::kCustomEventSent);
    EXPECT_EQ(Analytics::CustomEventWithData(data), status::kCustomEventSent);
    EXPECT_EQ(Analytics::CustomEventWithData(crowded), status::kCustomEventTooManyItems);
    EXPECT_EQ(Analytics::CustomEventWithData(nullptr), status::kCustomEventNoEvent);
    EXPECT_EQ(client->GetPendingCount(), 5u);

    crowded->Dispose();
    data->Dispose();
    handler->Dispose();
}
} // namespace
