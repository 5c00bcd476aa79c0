#include "Modules/DurezAnalytics/RemoteSettings/ConfigValue.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/JSONParser.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/StringUtility.h"

namespace RazezAraruz::Analytics
{
namespace
{
const JSONValue* Member(const JSONValue& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    const auto found = object.FindMember(key);
    return found != object.MemberEnd() ? &found->value : nullptr;
}

// A structured member: only an object under an object.
const JSONValue* Section(const JSONValue& parent, const char* key)
{
    const JSONValue* value = Member(parent, key);
    return value != nullptr && value->IsObject() ? value : nullptr;
}

bool BoolOf(const JSONValue& value)
{
    if (value.IsBool())
        return value.GetBool();
    if (value.IsString())
        return value.GetStringLength() == 4 && std::memcmp(value.GetString(), "true", 4) == 0;
    if (value.IsNumber())
        return value.IsDouble() ? value.GetDouble() != 0.0 : !(value.IsUint64() && value.GetUint64() == 0);
    return false;
}

int32_t Int32Of(const JSONValue& value)
{
    if (value.IsInt())
        return value.GetInt();
    if (value.IsUint())
        return static_cast<int32_t>(value.GetUint());
    if (value.IsInt64())
        return static_cast<int32_t>(static_cast<uint64_t>(value.GetInt64()));
    if (value.IsUint64())
        return static_cast<int32_t>(value.GetUint64());
    if (value.IsNumber())
    {
        // A value past the range would be undefined to convert: it stops at the range's ends.
        const double number = std::trunc(value.GetDouble());
        if (std::isnan(number))
            return 0;
        if (number <= double(std::numeric_limits<int32_t>::min()))
            return std::numeric_limits<int32_t>::min();
        if (number >= double(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(number);
    }
    if (value.IsString())
        return StringToInt(core::string(value.GetString(), value.GetStringLength()));
    return 0;
}

void ReadBool(const JSONValue& object, const char* key, bool& value)
{
    if (const JSONValue* member = Member(object, key))
        value = BoolOf(*member);
}

void ReadInt32(const JSONValue& object, const char* key, int32_t& value)
{
    if (const JSONValue* member = Member(object, key))
        value = Int32Of(*member);
}

// Through the document reader's own conversions, with `object` as the current node.
template <class T>
void ReadWithReader(JSONRead& reader, const JSONValue& object, const char* key, T& value)
{
    const JSONValue* saved = reader.GetCurrentNode();
    reader.SetCurrentNode(&object);
    reader.Transfer(value, key);
    reader.SetCurrentNode(saved);
}

void ReadIntList(JSONRead& reader, const JSONValue& object, const char* key, std::vector<int32_t>& list)
{
    if (Member(object, key) == nullptr)
        return;
    dynamic_array<int32_t> read(kMemTempAlloc);
    const JSONValue* saved = reader.GetCurrentNode();
    reader.SetCurrentNode(&object);
    reader.TransferArray(read, key);
    reader.SetCurrentNode(saved);
    std::vector<int32_t> kept;
    for (size_t i = 0; i < read.size() && i < kConfigListEntryLimit; ++i)
        if (read[i] != 0)
            kept.push_back(read[i]);
    if (!kept.empty())
        list = std::move(kept);
}

void ReadLimitEventConfig(JSONRead& reader, const JSONValue& object, LimitEventConfig& config)
{
    ReadBool(object, "enabled", config.enabled);
    ReadWithReader(reader, object, "limits", config.limits);
    ReadWithReader(reader, object, "max_event_per_hour", config.maxEventPerHour);
    ReadWithReader(reader, object, "max_num_of_items", config.maxNumOfItems);
    ReadWithReader(reader, object, "max_total_items_size", config.maxTotalItemsSize);
}

// A limit entry's own value: its fields over the defaults (none when it is not an object).
LimitEventConfig LimitEntryOf(JSONRead& reader, const JSONValue* value)
{
    LimitEventConfig config;
    if (value != nullptr && value->IsObject())
        ReadLimitEventConfig(reader, *value, config);
    return config;
}

std::string KeyTextOf(const JSONValue* value)
{
    if (value == nullptr)
        return std::string();
    if (value->IsString())
        return std::string(value->GetString(), value->GetStringLength());
    if (value->IsBool())
        return value->GetBool() ? "true" : "false";
    if (value->IsInt64())
        return std::to_string(value->GetInt64());
    if (value->IsUint64())
        return std::to_string(value->GetUint64());
    if (value->IsNumber())
    {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value->GetDouble());
        return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
    }
    return std::string();
}

void ReadNamedLimits(JSONRead& reader, const JSONValue& parent, const char* key, NamedLimitEventConfig& map)
{
    const JSONValue* value = Member(parent, key);
    if (value == nullptr)
        return;
    if (value->IsNull())
    {
        map.clear();
        return;
    }
    if (value->IsObject())
    {
        map.clear();
        for (auto it = value->MemberBegin(); it != value->MemberEnd(); ++it)
            map[std::string(it->name.GetString(), it->name.GetStringLength())] =
                LimitEntryOf(reader, &it->value);
        return;
    }
    if (value->IsArray())
    {
        map.clear();
        for (rapidjson::SizeType i = 0; i < value->Size(); ++i)
        {
            const JSONValue& element = (*value)[i];
            map.emplace(KeyTextOf(Member(element, "first")), LimitEntryOf(reader, Member(element, "second")));
        }
        return;
    }
    ErrorString("Unexpected node type.");
}

void ReadGrouping(JSONRead& reader, const JSONValue& object, GroupingConfig& grouping)
{
    ReadWithReader(reader, object, "max_num_in_queue", grouping.maxNumInQueue);
    ReadWithReader(reader, object, "max_num_in_group", grouping.maxNumInGroup);
    ReadWithReader(reader, object, "min_wait_num_in_group", grouping.minWaitNumInGroup);
    ReadWithReader(reader, object, "max_timeout_in_sec", grouping.maxTimeoutInSec);
    ReadWithReader(reader, object, "archived_session_expiry_time_in_sec",
                   grouping.archivedSessionExpiryTimeInSec);
    ReadWithReader(reader, object, "max_continuous_request", grouping.maxContinuousRequest);
    ReadWithReader(reader, object, "max_continuous_request_timeout_in_sec",
                   grouping.maxContinuousRequestTimeoutInSec);
}

void ReadSession(JSONRead& reader, const JSONValue& object, SessionConfig& session)
{
    int32_t resume = 0;
    ReadInt32(object, "resume_timeout_in_sec", resume);
    if (resume != 0)
        session.resumeTimeoutInSec = resume;
    ReadIntList(reader, object, "dispatch_retry_in_sec", session.dispatchRetryInSec);
    if (const JSONValue* grouping = Section(object, "grouping"))
        ReadGrouping(reader, *grouping, session.grouping);
}

const JSONValue* RootSection(JSONRead& reader, const char* key)
{
    const JSONValue* root = reader.GetCurrentNode();
    return root != nullptr ? Section(*root, key) : nullptr;
}
} // namespace

bool ReadConnectSection(JSONRead& reader, const char* key, ConfigValue& value)
{
    const JSONValue* section = RootSection(reader, key);
    if (section == nullptr)
        return false;
    ReadBool(*section, "enabled", value.enabled);
    ReadBool(*section, "limit_user_tracking", value.limitUserTracking);
    ReadWithReader(reader, *section, "config_end_point", value.configEndPoint);
    ReadWithReader(reader, *section, "events_end_point", value.eventsEndPoint);
    ReadWithReader(reader, *section, "events_new_end_point", value.eventsNewEndPoint);
    ReadInt32(*section, "protocol_version", value.protocolVersion);
    ReadIntList(reader, *section, "app_running_timeout_in_sec", value.appRunningTimeoutInSec);
    if (const JSONValue* session = Section(*section, "session"))
        ReadSession(reader, *session, value.session);
    if (const JSONValue* events = Section(*section, "events"))
        ReadNamedLimits(reader, *events, "limits", value.events.limits);
    return true;
}

bool ReadAnalyticsSection(JSONRead& reader, const char* key, AnalyticsConfigValue& value)
{
    const JSONValue* section = RootSection(reader, key);
    if (section == nullptr)
        return false;
    ReadBool(*section, "enabled", value.enabled);
    if (const JSONValue* events = Section(*section, "events"))
    {
        if (const JSONValue* custom = Section(*events, "custom_event"))
            ReadLimitEventConfig(reader, *custom, value.events.customEvent);
        ReadNamedLimits(reader, *events, "custom_limits", value.events.customLimits);
        ReadNamedLimits(reader, *events, "limits", value.events.limits);
    }
    return true;
}

bool ReadPerformanceSection(JSONRead& reader, const char* key, bool& enabled)
{
    const JSONValue* section = RootSection(reader, key);
    if (section == nullptr)
        return false;
    ReadBool(*section, "enabled", enabled);
    return true;
}

size_t JSONNestingDepth(const char* text, size_t length, size_t limit)
{
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < length && text[i] != '\0'; ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            if (++depth > deepest)
                deepest = depth;
            if (deepest > limit)
                return deepest;
        }
        else if ((c == '}' || c == ']') && depth > 0)
            --depth;
    }
    return deepest;
}

bool ReadConfigDocument(const char* text, size_t length, ConfigValue* connect,
                        AnalyticsConfigValue* analytics)
{
    if (text == nullptr)
        return false;
    if (JSONNestingDepth(text, length, kConfigNestingLimit) > kConfigNestingLimit)
    {
        ErrorString("The remote configuration is nested too deeply; it is ignored.");
        return false;
    }
    JSONRead reader(text, length, 0);
    if (reader.GetParseResult().code != 0 || !reader.IsRootObject())
        return false;
    if (connect != nullptr)
        ReadConnectSection(reader, "connect", *connect);
    if (analytics != nullptr)
        ReadAnalyticsSection(reader, "analytics", *analytics);
    return true;
}
} // namespace RazezAraruz::Analytics
