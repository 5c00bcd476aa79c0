#pragma once
// A game's custom event: its name and typed parameters in the order they were added, with the two
// counters the limits look at: itemCount (parameters added) and totalSize (for each parameter the
// name's length in bytes plus the value's size: a string's length in bytes, 4 for 32-bit integers,
// 8 for 64-bit integers and doubles, 1 for booleans; the sum stops at the largest uint32 rather
// than wrapping, so a huge event can never pass the size limit by overflow). Adding refuses a name
// already present, a null name and a null string value (false, nothing changes); nothing here
// refuses large or many parameters, which is the limits' business when the event is sent.
//
// Written as the "custom" event: "ts", "name", then "custom_params" (one member per parameter in
// adding order, each value by its kind) when at least one parameter was added.
//
// Threads: built, sent and destroyed by one thread (the main thread).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"

namespace RazezAraruz::Analytics
{
inline constexpr const char* kUserCustomEventName = "custom";

enum CustomValueKind : int32_t
{
    kCustomValueInt32 = 0,
    kCustomValueUInt32 = 1,
    kCustomValueInt64 = 2,
    kCustomValueUInt64 = 3,
    kCustomValueDouble = 4,
    kCustomValueBool = 5,
    kCustomValueString = 6,
};

struct CustomEventValue
{
    int32_t kind = kCustomValueInt32;
    int64_t signedValue = 0;    // int32, int64, bool
    uint64_t unsignedValue = 0; // uint32, uint64
    double doubleValue = 0.0;
    std::string text;
};

class UserCustomEvent : public CloudWebService::CloudServiceEvent
{
public:
    explicit UserCustomEvent(const char* name);

    bool AddString(const char* key, const char* value);
    bool AddInt32(const char* key, int32_t value);
    bool AddUInt32(const char* key, uint32_t value);
    bool AddInt64(const char* key, int64_t value);
    bool AddUInt64(const char* key, uint64_t value);
    bool AddBool(const char* key, bool value);
    bool AddDouble(const char* key, double value);

    void Transfer(JSONWrite& writer) override;
    // The same message written straight to text.
    bool WriteMessage(CloudWebService::EventTextWriter& writer) override;

    const std::string& GetEventName() const { return m_EventName; }
    uint32_t GetItemCount() const { return m_ItemCount; }
    uint32_t GetTotalSize() const { return m_TotalSize; }
    const std::map<std::string, CustomEventValue>& GetValues() const { return m_Values; }
    using Values = std::map<std::string, CustomEventValue>;
    // The parameters in adding order.
    const std::vector<Values::const_iterator>& GetOrder() const { return m_Order; }

private:
    bool Add(const char* key, CustomEventValue value, uint32_t valueSize);

    std::string m_EventName;
    std::map<std::string, CustomEventValue> m_Values;
    std::vector<Values::const_iterator> m_Order;
    uint32_t m_ItemCount = 0;
    uint32_t m_TotalSize = 0;
};

// The custom-event operations as the internal-call layer reaches them.
UserCustomEvent* CreateCustomEvent(const char* name);
void DestroyCustomEvent(UserCustomEvent* event);
} // namespace RazezAraruz::Analytics
