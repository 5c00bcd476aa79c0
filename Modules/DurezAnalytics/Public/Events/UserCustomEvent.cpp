#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"

#include <cstring>
#include <limits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/JSONWrite.h"

namespace RazezAraruz::Analytics
{
namespace
{
uint32_t SaturatingAdd(uint32_t a, uint64_t b)
{
    const uint64_t sum = uint64_t(a) + b;
    return sum > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(sum);
}

// "custom_params": the parameters in adding order.
struct CustomParams
{
    const UserCustomEvent& event;
    void Transfer(JSONWrite& writer)
    {
        for (const auto& entry : event.GetOrder())
        {
            const std::string& key = entry->first;
            const CustomEventValue& v = entry->second;
            switch (v.kind)
            {
                case kCustomValueInt32:
                {
                    int32_t value = int32_t(v.signedValue);
                    writer.Transfer(value, key.c_str());
                    break;
                }
                case kCustomValueUInt32:
                {
                    uint32_t value = uint32_t(v.unsignedValue);
                    writer.Transfer(value, key.c_str());
                    break;
                }
                case kCustomValueInt64:
                {
                    int64_t value = v.signedValue;
                    writer.Transfer(value, key.c_str());
                    break;
                }
                case kCustomValueUInt64:
                {
                    uint64_t value = v.unsignedValue;
                    writer.Transfer(value, key.c_str());
                    break;
                }
                case kCustomValueDouble:
                {
                    double value = v.doubleValue;
                    writer.Transfer(value, key.c_str());
                    break;
                }
                case kCustomValueBool:
                {
                    bool value = v.signedValue != 0;
                    writer.Transfer(value, key.c_str());
                    break;
                }
                default:
                {
                    core::string value(v.text.data(), v.text.size());
                    writer.Transfer(value, key.c_str());
                    break;
                }
            }
        }
    }
};
} // namespace

UserCustomEvent::UserCustomEvent(const char* name)
    : CloudServiceEvent(kUserCustomEventName, 0), m_EventName(name != nullptr ? name : "")
{
}

bool UserCustomEvent::Add(const char* key, CustomEventValue value, uint32_t valueSize)
{
    if (key == nullptr)
        return false;
    const auto [entry, added] = m_Values.try_emplace(std::string(key), std::move(value));
    if (!added)
        return false;
    m_TotalSize = SaturatingAdd(SaturatingAdd(m_TotalSize, entry->first.size()), valueSize);
    ++m_ItemCount;
    if (m_Order.empty())
        m_Order.reserve(8);
    m_Order.push_back(entry);
    return true;
}

bool UserCustomEvent::AddString(const char* key, const char* value)
{
    if (value == nullptr)
        return false;
    CustomEventValue v;
    v.kind = kCustomValueString;
    v.text = value;
    const size_t length = v.text.size();
    const uint32_t size = length > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                        : uint32_t(length);
    return Add(key, std::move(v), size);
}

bool UserCustomEvent::AddInt32(const char* key, int32_t value)
{
    CustomEventValue v;
    v.kind = kCustomValueInt32;
    v.signedValue = value;
    return Add(key, std::move(v), 4);
}

bool UserCustomEvent::AddUInt32(const char* key, uint32_t value)
{
    CustomEventValue v;
    v.kind = kCustomValueUInt32;
    v.unsignedValue = value;
    return Add(key, std::move(v), 4);
}

bool UserCustomEvent::AddInt64(const char* key, int64_t value)
{
    CustomEventValue v;
    v.kind = kCustomValueInt64;
    v.signedValue = value;
    return Add(key, std::move(v), 8);
}

bool UserCustomEvent::AddUInt64(const char* key, uint64_t value)
{
    CustomEventValue v;
    v.kind = kCustomValueUInt64;
    v.unsignedValue = value;
    return Add(key, std::move(v), 8);
}

bool UserCustomEvent::AddBool(const char* key, bool value)
{
    CustomEventValue v;
    v.kind = kCustomValueBool;
    v.signedValue = value ? 1 : 0;
    return Add(key, std::move(v), 1);
}

bool UserCustomEvent::AddDouble(const char* key, double value)
{
    CustomEventValue v;
    v.kind = kCustomValueDouble;
    v.doubleValue = value;
    return Add(key, std::move(v), 8);
}

void UserCustomEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
    core::string name(m_EventName.data(), m_EventName.size());
    writer.Transfer(name, "name");
    if (m_ItemCount > 0)
    {
        CustomParams params{*this};
        writer.Transfer(params, "custom_params");
    }
}

bool UserCustomEvent::WriteMessage(CloudWebService::EventTextWriter& writer)
{
    writer.StartObject();
    writer.Key("ts");
    writer.Uint64(GetTimestamp());
    writer.Key("name");
    writer.String(m_EventName.data(), m_EventName.size());
    if (m_ItemCount > 0)
    {
        writer.Key("custom_params");
        writer.StartObject();
        for (const auto& entry : m_Order)
        {
            const CustomEventValue& v = entry->second;
            writer.Key(entry->first.c_str());
            switch (v.kind)
            {
                case kCustomValueInt32:
                    writer.Int(int32_t(v.signedValue));
                    break;
                case kCustomValueUInt32:
                    writer.Uint(uint32_t(v.unsignedValue));
                    break;
                case kCustomValueInt64:
                    writer.Int64(v.signedValue);
                    break;
                case kCustomValueUInt64:
                    writer.Uint64(v.unsignedValue);
                    break;
                case kCustomValueDouble:
                    writer.Double(v.doubleValue);
                    break;
                case kCustomValueBool:
                    writer.Bool(v.signedValue != 0);
                    break;
                default:
                    writer.String(v.text.data(), v.text.size());
                    break;
            }
        }
        writer.EndObject();
    }
    writer.EndObject();
    return true;
}

UserCustomEvent* CreateCustomEvent(const char* name)
{
    return NEW_WITH_LABEL(UserCustomEvent, kMemDefault)(name);
}

void DestroyCustomEvent(UserCustomEvent* event)
{
    if (event != nullptr)
        DeleteWithLabel(event, kMemDefault);
}
} // namespace RazezAraruz::Analytics
