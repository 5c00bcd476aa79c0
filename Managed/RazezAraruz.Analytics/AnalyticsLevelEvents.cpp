// AnalyticsLevelEvents (see AnalyticsLevelEvents.h).

#include "Managed/RazezAraruz.Analytics/AnalyticsLevelEvents.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz::Analytics
{
namespace
{
// Appends to the text already in the line. A null value is written as the word null, because there
// is no object to ask for its text.
void AppendText(std::string& out, scripting::Object* value)
{
    std::string text;
    if (value == nullptr)
        text = "null";
    else
        scripting::StringToUtf8(scripting::ObjectToString(value), text);
    out += text;
}

// The stand-in for the service's send: one information line.
AnalyticsResult Send(const char* eventName, EventData* data)
{
    std::string line = kEventLogPrefix;
    line += eventName;
    line += ":";
    bool first = true;
    EventData::Enumerator entries = data->GetEnumerator();
    while (entries.MoveNext())
    {
        // The first entry follows the colon after a space and later ones after a comma, as in
        // "name: a=1, b=2". With no entries the line would end at the colon.
        line += first ? " " : ", ";
        first = false;
        AppendText(line, entries.m_Key);
        line += "=";
        AppendText(line, entries.m_Value);
    }
    Debug::Log(scripting::StringNew(line.c_str()));
    // The result does not depend on the logging, so the level events return Ok whenever they
    // return at all.
    return AnalyticsResult::Ok;
}

// Common path of the three level events: empty the shared dictionary, check the name, add the name
// and the caller's entries, then send.
AnalyticsResult StandardEvent(const char* eventName, scripting::String* levelName, EventData* customData)
{
    EventData* data = AnalyticsLevelEvents::GetEventData();
    // The dictionary is reused between events, so entries of the previous one have to go first.
    // Clearing before the checks means that a refused name also leaves it empty.
    data->Clear();
    // The message is the name itself: the class's default text for null, the empty text for "".
    if (levelName == nullptr)
        scripting::Raise(scripting::ExceptionNewArgument(nullptr, nullptr));
    if (scripting::StringLength(levelName) == 0)
    {
        scripting::ArgumentException* exception = scripting::ExceptionNewArgument(nullptr, nullptr);
        // Replaces the message that the exception was created with, so an empty name can be told
        // from a null one by its message.
        scripting::ExceptionSetMessage(exception, "");
        scripting::Raise(exception);
    }
    // Added before the caller's entries so that the real level name takes precedence. If
    // customData also holds this key, the check in the loop below skips that entry.
    data->Add(scripting::StringNew(kLevelNameKey), levelName);
    if (customData != nullptr)
    {
        EventData::Enumerator entries = customData->GetEnumerator();
        while (entries.MoveNext())
            if (!data->ContainsKey(entries.m_Key))
                data->Add(entries.m_Key, entries.m_Value);
    }
    return Send(eventName, data);
}
} // namespace

// Creates the dictionary on first use and returns the same one afterwards. Its contents last only
// until the next level event, which clears and refills it.
EventData* AnalyticsLevelEvents::GetEventData()
{
    AnalyticsLevelEventsStatics* statics =
        scripting::StaticsOf<AnalyticsLevelEvents, AnalyticsLevelEventsStatics>();
    if (statics->eventData == nullptr)
        statics->eventData = EventData::New();
    return statics->eventData;
}

// The three level events differ only in the event name they pass on. customData may be null, in
// which case only the level name is sent.
AnalyticsResult AnalyticsLevelEvents::LevelStart(scripting::String* levelName, EventData* customData)
{
    return StandardEvent(kLevelStartEventName, levelName, customData);
}
AnalyticsResult AnalyticsLevelEvents::LevelComplete(scripting::String* levelName, EventData* customData)
{
    return StandardEvent(kLevelCompleteEventName, levelName, customData);
}
AnalyticsResult AnalyticsLevelEvents::LevelRestart(scripting::String* levelName, EventData* customData)
{
    return StandardEvent(kLevelRestartEventName, levelName, customData);
}
#define SCRIPTING_MEMBERS_DEFINE AnalyticsLevelEvents
#include "Managed/RazezAraruz.Analytics/AnalyticsLevelEvents.members.inc"
} // namespace RazezAraruz::Analytics

using RazezAraruz::Analytics::AnalyticsLevelEvents;
using RazezAraruz::Analytics::AnalyticsLevelEventsStatics;
using RazezAraruz::Analytics::AnalyticsResult;

SCRIPTING_IMAGE(RazezAraruz::Analytics::kAnalyticsFileName)

SCRIPTING_VALUE_TYPE(AnalyticsResult, RazezAraruz::Analytics::kAnalyticsNamespace, "AnalyticsResult",
                     RazezAraruz::Analytics::kAnalyticsFileName)
{
    const char* const names[] = {"Ok",           "NotInitialized",     "AnalyticsDisabled",
                                 "TooManyItems", "SizeLimitReached",   "TooManyRequests",
                                 "InvalidData",  "UnsupportedPlatform"};
    // The position in the array is the numeric value, from 0 for Ok to 7 for UnsupportedPlatform.
    // Reordering the names would change the values, and the bound has to match their number.
    for (std::int64_t i = 0; i < 8; ++i)
        builder.Value(names[i], i);
}

SCRIPTING_CLASS(AnalyticsLevelEvents, RazezAraruz::Analytics::kAnalyticsNamespace, "AnalyticsLevelEvents",
                RazezAraruz::Analytics::kAnalyticsFileName)
{
    // These flags describe a static class in .NET metadata, so managed code reaches its members
    // without an instance.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/AnalyticsLevelEvents.members.inc"
}
