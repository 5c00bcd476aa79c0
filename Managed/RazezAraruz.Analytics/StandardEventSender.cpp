// StandardEventSender (see StandardEventSender.h).

#include "Managed/RazezAraruz.Analytics/StandardEventSender.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz::Analytics
{
namespace
{
// The display names of the events and keys this package sends.
constexpr const char* kNameTablePairs[8][2] = {
    {"level_start", "Level Start"},       {"level_complete", "Level Complete"},
    {"level_restart", "Level Restart"},   {"level_name", "Level Name"},
    {"custom_event", "Custom Event"},     {"event_name", "Event Name"},
    {"parameter_name", "Parameter Name"}, {"package_version", "Package Version"},
};

// The shared path of the three level events: empties the shared dictionary, checks the name, adds
// it, lets MergeCustomData fill in the rest and passes the dictionary to SendWithLogging. For
// level "1-2" with custom data {moves: 12} the dictionary sent holds level_name=1-2 and moves=12.
// It keeps that content after the return, until the next event clears it.
AnalyticsResult StandardEvent(const char* eventName, scripting::String* levelName, EventData* customData)
{
    EventData* data = StandardEventSender::GetEventData();
    // Cleared before the name is checked, so a refused name leaves the dictionary empty instead of
    // holding the previous event. customData must therefore be another dictionary than the shared
    // one.
    data->Clear();
    // The message is the name itself: the class's default text for null, the empty text for "".
    if (levelName == nullptr)
        scripting::Raise(scripting::ExceptionNewArgument(nullptr, nullptr));
    if (scripting::StringLength(levelName) == 0)
    {
        // Made without a message and given the empty text afterwards; otherwise it would keep the
        // class's default text, as in the null case.
        scripting::ArgumentException* exception = scripting::ExceptionNewArgument(nullptr, nullptr);
        scripting::ExceptionSetMessage(exception, "");
        scripting::Raise(exception);
    }
    // Must come before the merge, because MergeCustomData skips a key it finds present: a
    // level_name in the custom data then leaves this entry as it is.
    data->Add(scripting::StringNew(kLevelNameKey), levelName);
    StandardEventSender::MergeCustomData(customData);
    return StandardEventSender::SendWithLogging(scripting::StringNew(eventName), data);
}
} // namespace

// Tests each field on its own, so the first call fills all of them and later calls make nothing
// new. There is no lock around the tests, which is why calls must stay on the main thread.
StandardEventSenderStatics* StandardEventSender::Statics()
{
    StandardEventSenderStatics* statics =
        scripting::StaticsOf<StandardEventSender, StandardEventSenderStatics>();
    if (statics->packageVersion == nullptr)
        statics->packageVersion = scripting::StringNew(kStandardEventsVersion);
    if (statics->eventData == nullptr)
        statics->eventData = EventData::New();
    if (statics->nameTable == nullptr)
    {
        // Filled through a local and stored only after the loop: if an Add raises part-way,
        // nameTable is still null and the next call starts again with a new table.
        NameTable* table = NameTable::New();
        for (const auto& pair : kNameTablePairs)
            table->Add(scripting::StringNew(pair[0]), scripting::StringNew(pair[1]));
        statics->nameTable = table;
    }
    return statics;
}

EventData* StandardEventSender::GetEventData()
{
    return Statics()->eventData;
}

// Does not return: it ends in Raise, and SendWithLogging relies on that to stop before the
// gateway. A null message, or one that cannot be converted to UTF-8, leaves the exception its
// default text.
void StandardEventSender::FailValidation(scripting::String* message)
{
    scripting::ArgumentException* exception = scripting::ExceptionNewArgument(nullptr, nullptr);
    std::string text;
    if (message != nullptr && scripting::StringToUtf8(message, text))
        scripting::ExceptionSetMessage(exception, text.c_str());
    scripting::Raise(exception);
}

void StandardEventSender::MergeCustomData(EventData* parameters)
{
    if (parameters == nullptr)
        return;
    EventData* data = GetEventData();
    // Walks the caller's dictionary and adds to the shared one, so the caller's stays unchanged
    // and the enumeration is not disturbed by the additions.
    EventData::Enumerator entries = parameters->GetEnumerator();
    while (entries.MoveNext())
        if (!data->ContainsKey(entries.m_Key))
            data->Add(entries.m_Key, entries.m_Value);
}

AnalyticsResult StandardEventSender::SendWithLogging(scripting::String* eventName, EventData* parameters)
{
    if (eventName == nullptr || scripting::StringLength(eventName) == 0)
        FailValidation(scripting::StringNew(kEventNameRequiredMessage));
    // Only a null dictionary selects the send by name alone; an empty one still goes through
    // SendWithParameters.
    const std::int32_t code = parameters != nullptr
                                  ? AnalyticsGateway::SendWithParameters(eventName, parameters)
                                  : AnalyticsGateway::SendName(eventName);
    const auto result = static_cast<AnalyticsResult>(code);
    if (result == AnalyticsResult::Ok)
        return result;
    // Boxed because the format takes objects as its arguments.
    scripting::Object* boxed =
        scripting::ValueBox(scripting::ManagedClassOf<AnalyticsResult>::Get(), &result);
    scripting::String* line = scripting::StringFormat(scripting::StringNew(kSendFailedFormat),
                                                      {eventName, boxed, scripting::StringNew("")});
    if (result == AnalyticsResult::TooManyItems || result == AnalyticsResult::InvalidData)
        Debug::LogError(line);
    else
        Debug::LogWarning(line);
    // The refusal is logged and also returned, so callers can still react to it.
    return result;
}

AnalyticsResult StandardEventSender::StandardEvent1(scripting::String* levelName, EventData* customData)
{
    return StandardEvent(kLevelStartEventName, levelName, customData);
}
AnalyticsResult StandardEventSender::StandardEvent2(scripting::String* levelName, EventData* customData)
{
    return StandardEvent(kLevelCompleteEventName, levelName, customData);
}
AnalyticsResult StandardEventSender::StandardEvent3(scripting::String* levelName, EventData* customData)
{
    return StandardEvent(kLevelRestartEventName, levelName, customData);
}
// The same member list is included three times: to declare in the header, to define here and to
// register at the end of the file. A new member belongs in the list, so that the three stay in
// step.
#define SCRIPTING_MEMBERS_DEFINE StandardEventSender
#include "Managed/RazezAraruz.Analytics/StandardEventSender.members.inc"
} // namespace RazezAraruz::Analytics

using RazezAraruz::Analytics::StandardEventSender;
using RazezAraruz::Analytics::StandardEventSenderStatics;
using RazezAraruz::Analytics::AnalyticsResult;

SCRIPTING_IMAGE(RazezAraruz::Analytics::kAnalyticsFileName)

SCRIPTING_VALUE_TYPE(AnalyticsResult, RazezAraruz::Analytics::kAnalyticsNamespace, "AnalyticsResult",
                     RazezAraruz::Analytics::kAnalyticsFileName)
{
    // A name's position is its value: index 3 registers TooManyItems as 3. The order must follow
    // the enumeration in the header, and the loop's bound must grow with the list.
    const char* const names[] = {"Ok",           "NotInitialized",     "AnalyticsDisabled",
                                 "TooManyItems", "SizeLimitReached",   "TooManyRequests",
                                 "InvalidData",  "UnsupportedPlatform"};
    for (std::int64_t i = 0; i < 8; ++i)
        builder.Value(names[i], i);
}

SCRIPTING_CLASS(StandardEventSender, RazezAraruz::Analytics::kAnalyticsNamespace, "StandardEventSender",
                RazezAraruz::Analytics::kAnalyticsFileName)
{
    // Abstract and sealed together are how the managed type system marks a static class: it can be
    // neither instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/StandardEventSender.members.inc"
}
