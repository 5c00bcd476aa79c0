// CustomEventData, DurezAnalyticsHandler and Analytics (see CustomEvents.h).

#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Decimal.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz::Analytics
{
// Stores the native event in m_Ptr without releasing an earlier one, so it is to be called once on
// a new object.
void CustomEventData::Construct(scripting::String* name)
{
    m_Ptr = s_Internal_Create(this, name);
}

void CustomEventData::Release()
{
    void* event = m_Ptr.m_Value;
    // The pointer is cleared before the destroy call, so a second Dispose, or a finaliser after
    // Dispose, finds null and does not destroy the event twice.
    m_Ptr.m_Value = nullptr;
    if (event != nullptr)
        s_Internal_Destroy(scripting::IntPtr{event});
}

void CustomEventData::Dispose()
{
    Release();
    // The native event is already gone, so the finaliser has nothing left to do.
    scripting::GCSuppressFinalize(this);
}

// Reached when the object was never disposed, as with the data made in SendWithParameters.
void CustomEventData::Finalize()
{
    Release();
}

void DurezAnalyticsHandler::Construct()
{
    // The result may be null; the code below takes a null m_Ptr to mean that no service is
    // running.
    m_Ptr = s_Internal_Create(this);
}

// Follows the same pattern as CustomEventData::Release: take the pointer, clear the field, then
// destroy, so that repeated calls are harmless.
void DurezAnalyticsHandler::Release()
{
    void* service = m_Ptr.m_Value;
    m_Ptr.m_Value = nullptr;
    if (service != nullptr)
        s_Internal_Destroy(scripting::IntPtr{service});
}

void DurezAnalyticsHandler::Dispose()
{
    Release();
    scripting::GCSuppressFinalize(this);
}

void DurezAnalyticsHandler::Finalize()
{
    Release();
}

namespace
{
// A handler for one call, released when the call leaves (by a raise included).
class ScopedHandler
{
public:
    ScopedHandler()
        : m_Handler(static_cast<DurezAnalyticsHandler*>(
              scripting::ObjectNew(DurezAnalyticsHandler::ManagedClass())))
    {
        // Construct runs only on an object that was really allocated; otherwise m_Handler stays
        // null and Running reports no service.
        if (m_Handler != nullptr)
            m_Handler->Construct();
    }
    ~ScopedHandler()
    {
        if (m_Handler != nullptr)
            m_Handler->Dispose();
    }
    // A copy would share the same handler, and the first of the two to leave scope would release
    // it while the other still used it.
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

    // The handler, or null when there is no running service.
    DurezAnalyticsHandler* Running() const
    {
        return m_Handler != nullptr && m_Handler->m_Ptr.m_Value != nullptr ? m_Handler : nullptr;
    }

private:
    DurezAnalyticsHandler* m_Handler;
};
} // namespace

// Gives the double that a float becomes when it passes through a decimal, which keeps seven
// significant digits. A plain cast turns 0.1f into 0.10000000149...; here the text is
// 1.000000e-01, the mantissa 1000000 and the exponent -7, so the result is 0.1. Returns false,
// with out at 0, for NaN, infinities and magnitudes of 2^96 or more.
bool SingleThroughDecimal(float value, double& out)
{
    out = 0.0;
    // A decimal holds magnitudes below 2^96 (about 7.9e28).
    if (!std::isfinite(value) || std::fabs(double(value)) >= 79228162514264337593543950336.0)
        return false;
    // Negative zero compares equal to zero as well and comes out as plain 0.0.
    if (value == 0.0f)
        return true;
    // Seven significant digits: d.dddddde±x.
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", double(value));
    const bool negative = text[0] == '-';
    const char* digits = text + (negative ? 1 : 0);
    long long mantissa = digits[0] - '0';
    // Index 1 is the decimal point, so the loop takes indexes 2 to 7. Index 8 is the letter e, and
    // the signed exponent starts at 9.
    for (int i = 2; i < 8; ++i)
        mantissa = mantissa * 10 + (digits[i] - '0');
    int exponent = std::atoi(digits + 9) - 6; // the value is mantissa × 10^exponent
    // At most 28 decimal places: the digits below 10^-28 are rounded off, half to even.
    if (exponent < -28)
    {
        // For 1.234565e-25 the exponent is -31, so three digits must go: the scale is 1000, kept
        // is 1234 and rest is 565, which rounds up to 1235 at 10^-28.
        const int drop = -28 - exponent;
        // The mantissa is below 10^7, so dropping eight or more digits leaves less than a tenth of
        // a unit, which rounds to the zero already in out. Dropping exactly seven can still round
        // up to 1.
        if (drop > 7)
            return true;
        long long scale = 1;
        for (int i = 0; i < drop; ++i)
            scale *= 10;
        const long long kept = mantissa / scale;
        const long long rest = mantissa % scale;
        // On an exact tie only an odd kept digit goes up: with a scale of 1000, 1234500 stays at
        // 1234 while 1235500 becomes 1236.
        mantissa = kept + ((rest * 2 > scale || (rest * 2 == scale && (kept & 1) != 0)) ? 1 : 0);
        exponent = -28;
    }
    // The decimal's nearest double, by the correctly rounded parse of its digits.
    char exact[48];
    // The mantissa is written as a whole number with an exponent, so strtod rounds once.
    // Multiplying by a power of ten in floating point could round more than once.
    std::snprintf(exact, sizeof exact, "%s%llde%d", negative ? "-" : "", mantissa, exponent);
    out = std::strtod(exact, nullptr);
    return true;
}

namespace
{
// Gives the name as Namespace.Class, or the bare class name without a leading dot when the
// namespace is empty.
std::string ClassText(scripting::ClassRecord* klass)
{
    const char* nameSpace = scripting::ClassGetNamespace(klass);
    std::string text =
        nameSpace != nullptr && *nameSpace != '\0' ? std::string(nameSpace) + "." : std::string();
    const char* name = scripting::ClassGetName(klass);
    return text + (name != nullptr ? name : "");
}

// Reads the box's bytes as T without any check, so the caller must have matched the class first.
template <class T>
T Unboxed(scripting::Object* box)
{
    return *static_cast<const T*>(scripting::ObjectUnbox(box));
}

[[noreturn]] void RaiseUnsupported(scripting::ClassRecord* klass)
{
    std::string message = kUnsupportedParameterFormat;
    // The format must contain {0}: without it find returns npos and replace throws
    // std::out_of_range.
    message.replace(message.find("{0}"), 3, ClassText(klass));
    scripting::Raise(scripting::ExceptionNewArgument(message.c_str(), nullptr));
}
} // namespace

// Adds the entries one at a time, choosing the native call by each value's class. The result is
// always true; an unsupported class or an out-of-range float raises instead, and the entries added
// before it stay in the event.
bool CustomEventData::AddDictionary(CustomEventParameters* parameters)
{
    if (parameters == nullptr)
        return true;
    CustomEventParameters::Enumerator entries = parameters->GetEnumerator();
    while (entries.MoveNext())
    {
        scripting::String* key = entries.m_Key;
        scripting::Object* value = entries.m_Value;
        if (value == nullptr)
        {
            // A null value is sent as a fixed text, so its key still appears in the event.
            AddString(key, scripting::StringNew(kMissingValueText));
            continue;
        }
        // The exact class decides; a class derived from a listed one is not that class.
        scripting::ClassRecord* klass = scripting::ObjectGetClass(value);
        // The listed classes must be tested before ClassIsValueType at the end of the chain:
        // numbers are value types too and would otherwise be sent as text. That last test is what
        // catches enums and other structs.
        if (klass == scripting::StringClass())
            AddString(key, static_cast<scripting::String*>(value));
        else if (klass == scripting::CharClass())
        {
            const char16_t unit = Unboxed<char16_t>(value);
            AddString(key, scripting::StringNewUtf16(&unit, 1));
        }
        else if (klass == scripting::SByteClass())
            AddInt32(key, Unboxed<std::int8_t>(value));
        else if (klass == scripting::ByteClass())
            AddInt32(key, Unboxed<std::uint8_t>(value));
        else if (klass == scripting::Int16Class())
            AddInt32(key, Unboxed<std::int16_t>(value));
        else if (klass == scripting::Int32Class())
            AddInt32(key, Unboxed<std::int32_t>(value));
        else if (klass == scripting::UInt16Class())
            AddUInt32(key, Unboxed<std::uint16_t>(value));
        else if (klass == scripting::UInt32Class())
            AddUInt32(key, Unboxed<std::uint32_t>(value));
        else if (klass == scripting::Int64Class())
            AddInt64(key, Unboxed<std::int64_t>(value));
        else if (klass == scripting::UInt64Class())
            AddUInt64(key, Unboxed<std::uint64_t>(value));
        else if (klass == scripting::BooleanClass())
            AddBool(key, *static_cast<const std::uint8_t*>(scripting::ObjectUnbox(value)) != 0);
        else if (klass == scripting::SingleClass())
        {
            double converted = 0.0;
            // NaN, infinity and floats too large for a decimal end the whole call here. A double
            // has no such limit, as it is passed on without the decimal step.
            if (!SingleThroughDecimal(Unboxed<float>(value), converted))
                scripting::Raise(
                    scripting::ExceptionNew(scripting::OverflowException::ManagedClass(),
                                            "Value was either too large or too small for a Decimal."));
            AddDouble(key, converted);
        }
        else if (klass == scripting::DoubleClass())
            AddDouble(key, Unboxed<double>(value));
        else if (klass == scripting::ManagedClassOf<scripting::Decimal>::Get())
            AddDouble(key, scripting::DecimalToDouble(Unboxed<scripting::Decimal>(value)));
        else if (scripting::ClassIsValueType(klass))
            AddString(key, scripting::ObjectToString(value));
        else
            RaiseUnsupported(klass);
    }
    return true;
}

AnalyticsGatewayStatics* AnalyticsGateway::Statics()
{
    return scripting::StaticsOf<AnalyticsGateway, AnalyticsGatewayStatics>();
}

// Unlike ScopedHandler, which makes a handler for each call, this one is created on first use and
// kept in the static field. The native pointer is tested on each call, so callers get either a
// handler with a service or null.
DurezAnalyticsHandler* AnalyticsGateway::GetSharedHandler()
{
    AnalyticsGatewayStatics* statics = Statics();
    if (statics->sharedHandler == nullptr)
    {
        auto* handler =
            static_cast<DurezAnalyticsHandler*>(scripting::ObjectNew(DurezAnalyticsHandler::ManagedClass()));
        if (handler == nullptr)
            return nullptr;
        handler->Construct();
        // Stored only after Construct has returned, so if Construct raises, the field stays null
        // and the next call tries again.
        statics->sharedHandler = handler;
    }
    return statics->sharedHandler->m_Ptr.m_Value != nullptr ? statics->sharedHandler : nullptr;
}

namespace
{
void RequireEventName(scripting::String* name)
{
    if (name == nullptr || scripting::StringLength(name) == 0)
        scripting::Raise(scripting::ExceptionNewArgument(kEventNameRequiredMessage, nullptr));
}
} // namespace

std::int32_t AnalyticsGateway::SendName(scripting::String* name)
{
    // Checked before the handler is looked up, so an empty name raises even when no service is
    // running.
    RequireEventName(name);
    DurezAnalyticsHandler* handler = GetSharedHandler();
    return handler != nullptr ? handler->SendCustomEventName(name) : kAnalyticsNotInitialized;
}

std::int32_t AnalyticsGateway::SendWithParameters(scripting::String* name, CustomEventParameters* parameters)
{
    RequireEventName(name);
    DurezAnalyticsHandler* handler = GetSharedHandler();
    if (handler == nullptr)
        return kAnalyticsNotInitialized;
    // Only a null dictionary takes this short path; an empty one still builds event data and goes
    // through SendCustomEvent.
    if (parameters == nullptr)
        return handler->SendCustomEventName(name);
    // The event's data is left to the finaliser.
    auto* data = static_cast<CustomEventData*>(scripting::ObjectNew(CustomEventData::ManagedClass()));
    if (data == nullptr)
        return kAnalyticsNotInitialized;
    // Construct comes first because it creates the native event that the entries go into. If
    // AddDictionary raises, SendCustomEvent is never reached and no partial event is sent.
    data->Construct(name);
    data->AddDictionary(parameters);
    return handler->SendCustomEvent(data);
}

std::int32_t Analytics::CustomEventName(scripting::String* name)
{
    if (name == nullptr || scripting::StringLength(name) == 0)
        scripting::Raise(scripting::ExceptionNewArgument("A custom event needs a name that is not empty.",
                                                         "customEventName"));
    // The name is checked before this line, so a bad name costs no handler. The handler lives to
    // the end of the function, and the send has finished by the time it is disposed.
    ScopedHandler handler;
    DurezAnalyticsHandler* running = handler.Running();
    return running != nullptr ? running->SendCustomEventName(name) : kAnalyticsNotInitialized;
}

std::int32_t Analytics::CustomEventWithData(CustomEventData* data)
{
    ScopedHandler handler;
    DurezAnalyticsHandler* running = handler.Running();
    // The result is computed before ScopedHandler's destructor releases the handler. The data is
    // not disposed here and remains the caller's.
    return running != nullptr ? running->SendCustomEvent(data) : kAnalyticsNotInitialized;
}

#define SCRIPTING_MEMBERS_DEFINE CustomEventData
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEventData.members.inc"
#define SCRIPTING_MEMBERS_DEFINE DurezAnalyticsHandler
#include "Managed/RazezAraruz.DurezAnalyticsModule/DurezAnalyticsHandler.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Analytics
#include "Managed/RazezAraruz.DurezAnalyticsModule/Analytics.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AnalyticsGateway
#include "Managed/RazezAraruz.DurezAnalyticsModule/AnalyticsGateway.members.inc"
} // namespace RazezAraruz::Analytics

SCRIPTING_CLASS(RazezAraruz::Analytics::CustomEventData, "RazezAraruz.Analytics", "CustomEventData",
                RazezAraruz::kDurezAnalyticsModuleFileName)
{
    using RazezAraruz::Analytics::CustomEventData;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEventData.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Analytics::DurezAnalyticsHandler, "RazezAraruz.Analytics",
                "DurezAnalyticsHandler", RazezAraruz::kDurezAnalyticsModuleFileName)
{
    using RazezAraruz::Analytics::DurezAnalyticsHandler;
    // Without the public flag, unlike the other classes registered in this file.
    builder.Flags(scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/DurezAnalyticsHandler.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Analytics::Analytics, "RazezAraruz.Analytics", "Analytics",
                RazezAraruz::kDurezAnalyticsModuleFileName)
{
    using RazezAraruz::Analytics::Analytics;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/Analytics.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Analytics::AnalyticsGateway, "RazezAraruz.Analytics", "AnalyticsGateway",
                RazezAraruz::kDurezAnalyticsModuleFileName)
{
    using RazezAraruz::Analytics::AnalyticsGateway;
    using RazezAraruz::Analytics::AnalyticsGatewayStatics;
    // Sealed and abstract, like Analytics above, so scripts use it only through static members.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/AnalyticsGateway.members.inc"
}
