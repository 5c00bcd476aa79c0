// The input system's devices and events as console lines (InputEventLines.h).

#include "Player/InputEventLines.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "Runtime/Logging/LogSystem.h"

namespace playerinput
{
namespace
{
// Turns the input system's device reports and event blocks into console lines, and switches each
// motion sensor on as it is reported. One Printer, registered by InstallInputSystemPrinter,
// receives both callbacks: a device's description goes through IsSensor, and an update's block is
// walked event by event, with UpdateName and StateText supplying the readable parts.
// FlushInputSystemEvents only dispatches one more update, so the printer has to be installed
// before it for the events to be printed.
const char* const kSensorTypes[] = {"\"Accelerometer\"", "\"Gyroscope\"", "\"Gravity\"", "\"Attitude\"",
                                    "\"LinearAcceleration\""};

bool IsSensor(const std::string& description)
{
    // The table's names keep their quotes, so the whole JSON value must match with no space after
    // the colon: "type":"Gravity" is a sensor, "type":"GravityX" is not.
    for (const char* type : kSensorTypes)
        if (description.find(std::string("\"type\":") + type) != std::string::npos)
            return true;
    return false;
}

// The state's fields for the formats the platform backend sends; "" for others.
std::string StateText(const InputEventView& e)
{
    // Starts as an empty string, so a state event that matches no branch below also gives "".
    char text[256] = {};
    const uint8_t* s = e.state;
    if (e.type != kInputEventState)
        return "";
    // The size tests cover the furthest field their branch reads: the touch phase is two bytes at
    // offset 32, within 36, and the last controller axis is four bytes at offset 72, within 76.
    if (e.stateFormat == InputFourCC("TOUC") && e.stateSize >= 36)
        std::snprintf(text, sizeof text, " touch %" PRId32 " phase %u at (%g, %g)",
                      static_cast<int32_t>(InputGetU32(s, 0)), InputGetU16(s, 32), InputGetF32(s, 4),
                      InputGetF32(s, 8));
    else if (e.stateFormat == InputFourCC("PEN ") && e.stateSize >= 36)
        std::snprintf(text, sizeof text, " pen at (%g, %g) buttons %u", InputGetF32(s, 0), InputGetF32(s, 4),
                      InputGetU16(s, 32));
    else if (e.stateFormat == InputFourCC("ATTD") && e.stateSize >= 16)
        std::snprintf(text, sizeof text, " (%g, %g, %g, %g)", InputGetF32(s, 0), InputGetF32(s, 4),
                      InputGetF32(s, 8), InputGetF32(s, 12));
    else if (e.stateFormat == InputFourCC("IGC ") && e.stateSize >= 76)
        std::snprintf(text, sizeof text, " buttons 0x%" PRIx32 " axes (%g, %g, %g, %g)", InputGetU32(s, 0),
                      InputGetF32(s, 60), InputGetF32(s, 64), InputGetF32(s, 68), InputGetF32(s, 72));
    else if (e.stateFormat == InputFourCC("XRS0"))
        std::snprintf(text, sizeof text, " XR state of %zu bytes", e.stateSize);
    else if (e.stateSize == 12)
        std::snprintf(text, sizeof text, " (%g, %g, %g)", InputGetF32(s, 0), InputGetF32(s, 4),
                      InputGetF32(s, 8));
    return text;
}
const char* UpdateName(int32_t type)
{
    switch (type)
    {
        case kInputUpdateDynamic:
            return "dynamic";
        case kInputUpdateFixed:
            return "fixed";
        case kInputUpdateBeforeRender:
            return "before-render";
        default:
            return "other";
    }
}

class Printer : public InputUpdateListener
{
public:
    void DeviceDiscovered(int32_t id, const std::string& description) override
    {
        PrintConsole("vantorel: input device %" PRId32 " %s\n", id, description.c_str());
        if (IsSensor(description))
            InputModuleDeviceCommand(static_cast<uint32_t>(id), static_cast<int32_t>(InputFourCC("ENBL")), nullptr,
                                     0);
    }
    void Update(int32_t type, uint32_t count, const uint8_t* events, size_t byteCount) override
    {
        // An update without events prints nothing, which keeps idle frames out of the console.
        if (count == 0)
            return;
        PrintConsole("vantorel: input update %s %" PRIu32 " events\n", UpdateName(type), count);
        InputEventView e;
        for (size_t offset = 0; ReadInputEvent(events, byteCount, offset, e);
             offset = InputEventBlockNext(offset, e.size))
        {
            // These two event types are printed without a format, and StateText gives "" for them
            // as they are not state events.
            const bool bare = e.type == kInputEventDeviceRemoved || e.type == kInputEventDeviceConfiguration;
            const std::string format = bare ? std::string() : " " + std::string(InputFourCCToText(e.stateFormat).text);
            PrintConsole("vantorel: input event %" PRIu32 " %s%s device %u time %.4f%s\n", e.eventId,
                         InputFourCCToText(e.type).text, format.c_str(), e.deviceId, e.time,
                         StateText(e).c_str());
        }
    }
};
} // namespace

void InstallInputSystemPrinter()
{
    // Static because the input system keeps the pointer after this function returns; a second call
    // registers the same object again.
    static Printer printer;
    SetInputUpdateListener(&printer);
    SetInputDeviceDiscoveryFlag(true);
}

void FlushInputSystemEvents()
{
    // The flush goes out as a dynamic update, so its block line reads "dynamic".
    DispatchInputUpdate(kInputUpdateDynamic);
}
} // namespace playerinput
