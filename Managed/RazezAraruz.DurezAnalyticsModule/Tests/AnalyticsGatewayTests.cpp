// The analytics gateway: CustomEventData.AddDictionary's exact type table (a null value as "null",
// 0.1f as the double nearest 0.1, an enumeration by name, a list refused after the entries before
// it), the float's way through its decimal value, and AnalyticsGateway's sends (the name check, 1
// without a usable shared handler, a null dictionary as the name alone, an unsupported value raising
// before anything is sent).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "ScriptingRuntime/Decimal.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/Guid.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/Stream.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using enginetests::CatchManaged;
using enginetests::ExceptionClassName;
using enginetests::ExceptionMessage;
using RazezAraruz::Analytics::AnalyticsGateway;
using RazezAraruz::Analytics::CustomEventData;
using RazezAraruz::Analytics::CustomEventParameters;
using RazezAraruz::Analytics::CustomEventValue;
using RazezAraruz::Analytics::DurezAnalytics;
using RazezAraruz::Analytics::SingleThroughDecimal;
using RazezAraruz::Analytics::UserCustomEvent;
namespace status = RazezAraruz::Analytics;

// Null stays null instead of becoming an empty string, so a test can hand over a null name and an
// empty one as two separate cases.
scripting::String* Text(const char* text)
{
    return text != nullptr ? scripting::StringNew(text) : nullptr;
}

// The template argument decides the managed class of the box, and AddDictionary chooses by that
// exact class. The type is therefore spelled out where a literal would give another one:
// Box<std::int8_t>(-5) is a signed byte, while Box(-5) would be an Int32.
template <class T>
scripting::Object* Box(T value)
{
    return scripting::ValueBox(scripting::ManagedClassOf<T>::Get(), &value);
}

// A managed boolean is boxed from one byte under its own class. Passing the same byte through
// Box<std::uint8_t> would make it a number and send it down the integer path.
scripting::Object* BoxBool(bool value)
{
    const std::uint8_t byte = value ? 1 : 0;
    return scripting::ValueBox(scripting::BooleanClass(), &byte);
}

// Allocation and construction are separate steps: the native event exists only once Construct has
// run, so EventOf must not be used on an object that has merely been allocated. The caller
// disposes the result.
CustomEventData* NewData(const char* name)
{
    auto* data = static_cast<CustomEventData*>(scripting::ObjectNew(CustomEventData::ManagedClass()));
    data->Construct(Text(name));
    return data;
}

// Borrows the native event behind the managed object. The reference ends with Dispose, which frees
// the event, so the tests read everything they need before disposing.
const UserCustomEvent& EventOf(CustomEventData* data)
{
    return *static_cast<const UserCustomEvent*>(data->m_Ptr.m_Value);
}

// The names in adding order.
std::vector<std::string> Order(const UserCustomEvent& event)
{
    std::vector<std::string> names;
    for (const auto& entry : event.GetOrder())
        names.push_back(entry->first);
    return names;
}

// A list is neither a string nor a boxed value, which makes it the reference that AddDictionary
// refuses.
scripting::Object* NewList()
{
    return scripting::List<scripting::Object*>::New();
}

// Goes once through the conversions, the refusal, the name check and a send without a service. The
// list is added last because its exception ends the loop; the float and the enumeration before it
// are still converted.
[[maybe_unused]] const bool g_WarmUp = enginetests::AddTestWarmUp(
    []
    {
        CustomEventData* data = NewData("warm");
        CustomEventParameters* parameters = CustomEventParameters::New();
        parameters->Add(Text("a"), Box<float>(0.5f));
        parameters->Add(Text("b"), Box(scripting::SeekOrigin::End));
        parameters->Add(Text("c"), NewList());
        CatchManaged([&] { data->AddDictionary(parameters); });
        data->Dispose();
        CatchManaged([] { AnalyticsGateway::SendName(nullptr); });
        AnalyticsGateway::SendName(Text("warm"));
        // The send just above stored a shared handler made without a service. Left in place, it
        // would keep answering 1 even after a service exists.
        AnalyticsGateway::Statics()->sharedHandler = nullptr;
    });

class AnalyticsGatewayTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        enginetests::EngineTest::SetUp();
        DropSharedHandler();
    }
    // The order matters: the shared handler holds a reference on the service, so it is disposed
    // before the client is destroyed, and the settings leave the manager context before the base
    // class tears down.
    void TearDown() override
    {
        DropSharedHandler();
        status::DestroyConnectClient();
        SetManagerInContext(kManagerConnectSettings, nullptr);
        enginetests::EngineTest::TearDown();
    }
    // Each test starts without the process's shared handler.
    static void DropSharedHandler()
    {
        // Dispose gives back the reference on the service at once instead of waiting for the
        // finaliser. Clearing the static afterwards makes the next GetSharedHandler build a new
        // handler.
        if (status::DurezAnalyticsHandler* handler = AnalyticsGateway::Statics()->sharedHandler)
            handler->Dispose();
        AnalyticsGateway::Statics()->sharedHandler = nullptr;
    }
    // Sets both the general switch and the analytics one, then publishes the settings object in
    // the context. A failed ASSERT leaves only this helper, not the calling test, so the caller
    // checks the resulting status itself.
    void EnableAnalytics()
    {
        auto* settings = NewManagerObject<DurezConnectSettings>();
        ASSERT_NE(settings, nullptr);
        settings->m_Enabled = true;
        settings->GetAnalyticsSettings().m_Enabled = true;
        SetManagerInContext(kManagerConnectSettings, settings);
    }
};

// Fills one dictionary with a value for each row of the type table, adds it in one call, then
// reads the native event back for order, kind and stored value.
TEST_F(AnalyticsGatewayTest, EachValueIsAddedByItsExactClass)
{
    scripting::Guid guid{};
    CustomEventParameters* parameters = CustomEventParameters::New();
    parameters->Add(Text("none"), nullptr);
    parameters->Add(Text("text"), Text("hi"));
    parameters->Add(Text("char"), Box<char16_t>(u'x'));
    parameters->Add(Text("sbyte"), Box<std::int8_t>(-5));
    parameters->Add(Text("byte"), Box<std::uint8_t>(200));
    parameters->Add(Text("short"), Box<std::int16_t>(-300));
    parameters->Add(Text("int"), Box<std::int32_t>(7));
    // 60000 would fit an Int32, yet unsigned 16-bit values are stored as UInt32, so this row tells
    // the class rule apart from a choice by range.
    parameters->Add(Text("ushort"), Box<std::uint16_t>(60000));
    // Above the Int32 maximum of 2147483647; taken as signed 32-bit it would come out as
    // -294967296.
    parameters->Add(Text("uint"), Box<std::uint32_t>(4000000000u));
    // This is -1099511627776, which needs more than 32 bits, so a narrowing on the way would show.
    parameters->Add(Text("long"), Box<std::int64_t>(-(std::int64_t(1) << 40)));
    parameters->Add(Text("ulong"), Box<std::uint64_t>(~std::uint64_t(0)));
    parameters->Add(Text("bool"), BoxBool(true));
    parameters->Add(Text("float"), Box<float>(0.1f));
    parameters->Add(Text("double"), Box<double>(0.25));
    parameters->Add(Text("decimal"), Box(scripting::DecimalFromInt64(-12)));
    parameters->Add(Text("enum"), Box(scripting::SeekOrigin::End));
    parameters->Add(Text("guid"), Box(guid));

    CustomEventData* data = NewData("table");
    EXPECT_TRUE(data->AddDictionary(parameters));
    const UserCustomEvent& event = EventOf(data);
    EXPECT_EQ(Order(event), (std::vector<std::string>{"none", "text", "char", "sbyte", "byte", "short", "int",
                                                      "ushort", "uint", "long", "ulong", "bool", "float",
                                                      "double", "decimal", "enum", "guid"}))
        << "the dictionary's order";
    const auto& values = event.GetValues();
    // One expected row for each value that is not stored as a double. Fields that the kind does
    // not use are expected to be zero or empty, so a value written to the wrong field fails too. A
    // boolean is held in signedValue as 1.
    struct Expected
    {
        const char* key;
        int32_t kind;
        int64_t signedValue;
        uint64_t unsignedValue;
        const char* text;
    };
    const Expected expected[] = {
        {"none", status::kCustomValueString, 0, 0, "null"},
        {"text", status::kCustomValueString, 0, 0, "hi"},
        {"char", status::kCustomValueString, 0, 0, "x"},
        {"sbyte", status::kCustomValueInt32, -5, 0, ""},
        {"byte", status::kCustomValueInt32, 200, 0, ""},
        {"short", status::kCustomValueInt32, -300, 0, ""},
        {"int", status::kCustomValueInt32, 7, 0, ""},
        {"ushort", status::kCustomValueUInt32, 0, 60000, ""},
        {"uint", status::kCustomValueUInt32, 0, 4000000000u, ""},
        {"long", status::kCustomValueInt64, -(int64_t(1) << 40), 0, ""},
        {"ulong", status::kCustomValueUInt64, 0, ~uint64_t(0), ""},
        {"bool", status::kCustomValueBool, 1, 0, ""},
        {"enum", status::kCustomValueString, 0, 0, "End"},
        {"guid", status::kCustomValueString, 0, 0, "System.Guid"}, // its text form here: the type name
    };
    for (const Expected& e : expected)
    {
        // The fatal check comes first because at() throws for a missing key; this way the failure
        // names the key.
        ASSERT_EQ(values.count(e.key), 1u) << e.key;
        const CustomEventValue& value = values.at(e.key);
        EXPECT_EQ(value.kind, e.kind) << e.key;
        EXPECT_EQ(value.signedValue, e.signedValue) << e.key;
        EXPECT_EQ(value.unsignedValue, e.unsignedValue) << e.key;
        EXPECT_EQ(value.text, e.text) << e.key;
    }
    EXPECT_EQ(values.at("float").kind, status::kCustomValueDouble);
    // Exact equality is intended. Widening 0.1f directly gives about 0.10000000149, which the next
    // check rules out.
    EXPECT_EQ(values.at("float").doubleValue, 0.1) << "through the decimal 0.1, not the widened float";
    EXPECT_NE(values.at("float").doubleValue, double(0.1f));
    EXPECT_EQ(values.at("double").doubleValue, 0.25);
    EXPECT_EQ(values.at("decimal").kind, status::kCustomValueDouble);
    EXPECT_EQ(values.at("decimal").doubleValue, -12.0);
    data->Dispose();
}

// The refusal is not rolled back: the loop stops at the list, so "first" stays in the event and
// "after" is never reached.
TEST_F(AnalyticsGatewayTest, AnUnsupportedReferenceRaisesAndTheEntriesBeforeItStay)
{
    CustomEventParameters* parameters = CustomEventParameters::New();
    parameters->Add(Text("first"), Box<std::int32_t>(1));
    parameters->Add(Text("list"), NewList());
    parameters->Add(Text("after"), Box<std::int32_t>(2));
    CustomEventData* data = NewData("refused");
    ScriptingExceptionPtr raised = CatchManaged([&] { data->AddDictionary(parameters); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException");
    // rfind with position 0 succeeds only at the start of the text, so this is a prefix check;
    // what follows the generic list's name is left open.
    EXPECT_EQ(
        ExceptionMessage(raised).rfind("Unsupported parameter type: System.Collections.Generic.List", 0), 0u)
        << ExceptionMessage(raised);
    EXPECT_EQ(Order(EventOf(data)), (std::vector<std::string>{"first"}));
    // A null dictionary adds nothing.
    EXPECT_TRUE(data->AddDictionary(nullptr));
    // The count is still the single "first" entry from the refused call, which shows that the null
    // dictionary neither added nor cleared anything.
    EXPECT_EQ(EventOf(data).GetItemCount(), 1u);
    data->Dispose();
}

// Checks the two limits separately and together: seven significant digits, then no more than 28
// decimal places, plus the values that no decimal can hold.
TEST(SingleThroughDecimalTest, SevenSignificantDigitsAndAtMost28Places)
{
    struct Case
    {
        float value;
        bool held;
        double expected;
    };
    // With 28 places the smallest step is 1e-28. So 1.2345678e-25 is 1234.5678 steps and rounds to
    // 1235, giving 1.235e-25, while 4.9e-29 is 0.49 of a step and becomes zero, still counted as
    // held. 7.9e28 lies just under 2^96, about 7.92e28; 3.0e38 lies far above it.
    const Case cases[] = {
        {0.1f, true, 0.1},
        {-0.1f, true, -0.1},
        {0.0f, true, 0.0},
        {1.0f, true, 1.0},
        {123456.789f, true, 123456.8},
        {16777217.0f, true, 16777220.0}, // the float is 16777216: seven digits round it up
        {1.2345678e-25f, true, 1.235e-25},
        {2.5e-27f, true, 2.5e-27},
        {4.9e-29f, true, 0.0},
        {1.0e-30f, true, 0.0},
        {7.9e28f, true, 7.9e28},
        {3.0e38f, false, 0.0},
        {std::numeric_limits<float>::infinity(), false, 0.0},
        {std::numeric_limits<float>::quiet_NaN(), false, 0.0},
    };
    for (const Case& c : cases)
    {
        // Starts at a value that no case expects, so a held zero must really have been written by
        // the call.
        double out = -1.0;
        EXPECT_EQ(SingleThroughDecimal(c.value, out), c.held) << c.value;
        // For refused values only the false answer is checked; their expected column is a filler
        // and out is not looked at.
        if (c.held)
        {
            EXPECT_EQ(out, c.expected) << c.value;
        }
    }
}

// Follows one unusable handler through its life: stored by the first request, still used after a
// service appears, and not consulted when the name itself is bad.
TEST_F(AnalyticsGatewayTest, WithoutAServiceTheGatewayAnswersOneAndKeepsItsUnusableHandler)
{
    ASSERT_EQ(status::GetConnectClient(), nullptr);
    // The answer is null although a handler object was made and stored, as the next check shows.
    // Callers see only whether the handler is usable.
    EXPECT_EQ(AnalyticsGateway::GetSharedHandler(), nullptr);
    ASSERT_NE(AnalyticsGateway::Statics()->sharedHandler, nullptr) << "the failed handler stays stored";
    EXPECT_EQ(AnalyticsGateway::SendName(Text("level")), status::kAnalyticsNotInitialized);
    CustomEventParameters* parameters = CustomEventParameters::New();
    parameters->Add(Text("k"), Box<std::int32_t>(1));
    EXPECT_EQ(AnalyticsGateway::SendWithParameters(Text("level"), parameters),
              status::kAnalyticsNotInitialized);
    // A service made later is not reached through the stored handler.
    ASSERT_NE(status::CreateConnectClient(), nullptr);
    // The handler took no reference when it was made and is not made again, so the new service
    // stays out of reach until the static is cleared, as SetUp does for each test.
    EXPECT_EQ(AnalyticsGateway::GetSharedHandler(), nullptr);
    EXPECT_EQ(AnalyticsGateway::SendName(Text("level")), status::kAnalyticsNotInitialized);
    // The name is checked first.
    for (const char* name : {static_cast<const char*>(nullptr), ""})
    {
        // The stored handler would answer 1 here, so getting an exception instead proves that the
        // name is checked before the handler is used.
        ScriptingExceptionPtr raised = CatchManaged([&] { AnalyticsGateway::SendName(Text(name)); });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException");
        EXPECT_EQ(ExceptionMessage(raised), "The event name must not be null or empty.");
        raised = CatchManaged([&] { AnalyticsGateway::SendWithParameters(Text(name), parameters); });
        EXPECT_EQ(ExceptionMessage(raised), "The event name must not be null or empty.");
    }
}

// The client's pending count is the witness throughout: it grows by one for each accepted event
// and must stand still for refused ones.
TEST_F(AnalyticsGatewayTest, SendsReachTheServiceAndAnUnsupportedValueSendsNothing)
{
    DurezAnalytics* client = status::CreateConnectClient();
    ASSERT_NE(client, nullptr);
    EnableAnalytics();
    // Confirms that the service accepts events before anything is sent, so a later refusal comes
    // from the event and not from the setup.
    ASSERT_EQ(client->GetCustomEventStatus(), status::kCustomEventSent);
    ASSERT_NE(AnalyticsGateway::GetSharedHandler(), nullptr);
    EXPECT_EQ(AnalyticsGateway::GetSharedHandler(), AnalyticsGateway::GetSharedHandler())
        << "one shared handler";

    EXPECT_EQ(AnalyticsGateway::SendName(Text("level")), status::kCustomEventSent);
    EXPECT_EQ(client->GetPendingCount(), 1u);
    EXPECT_EQ(AnalyticsGateway::SendWithParameters(Text("level"), nullptr), status::kCustomEventSent)
        << "a null dictionary sends the name alone";
    EXPECT_EQ(client->GetPendingCount(), 2u);
    CustomEventParameters* parameters = CustomEventParameters::New();
    parameters->Add(Text("score"), Box<float>(0.1f));
    parameters->Add(Text("who"), nullptr);
    EXPECT_EQ(AnalyticsGateway::SendWithParameters(Text("level"), parameters), status::kCustomEventSent);
    EXPECT_EQ(client->GetPendingCount(), 3u);

    // Too many parameters: the service's status comes back unchanged.
    const uint32_t most = client->GetAnalyticsConfig().events.customEvent.maxNumOfItems;
    CustomEventParameters* crowded = CustomEventParameters::New();
    // The bound is inclusive, so the dictionary gets one entry more than the limit: with a limit
    // of 10, p0 to p10 make 11.
    for (uint32_t i = 0; i <= most; ++i)
        crowded->Add(Text(("p" + std::to_string(i)).c_str()), BoxBool(true));
    EXPECT_EQ(AnalyticsGateway::SendWithParameters(Text("crowded"), crowded),
              status::kCustomEventTooManyItems);

    // The list joins the dictionary that was sent successfully above, behind two good entries, so
    // the exception comes when the event is already partly filled.
    parameters->Add(Text("list"), NewList());
    ScriptingExceptionPtr raised =
        CatchManaged([&] { AnalyticsGateway::SendWithParameters(Text("level"), parameters); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException");
    // Still 3 from before the crowded send, so this covers both that refusal and the exception.
    EXPECT_EQ(client->GetPendingCount(), 3u) << "nothing sent";
}
} // namespace
