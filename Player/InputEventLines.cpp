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
uint32_t g_DevicesPrinted = 0;

const char* const kSensorTypes[] = {"\"Accelerometer\"", "\"Gyroscope\"", "\"Gravity\"", "\"Attitude\"",
                                    "\"LinearAcceleration\""};

bool IsSensor(const std::string& description)
{
    for (const char* type : kSensorTypes)
        if (description.find(std::string("\"type\":") + type) != std::string::npos)
            return true;
    return false;
}

void PrintNewDevices()
{
    const uint32_t count = InputModuleRegistrationCount();
    for (uint32_t id = g_DevicesPrinted + 1; id <= count; ++id)
    {
        std::string description;
        if (!InputModuleGetDeviceDescription(id, description))
            continue;
        PrintConsole("vantorel: input device %" PRIu32 " %s\n", id, description.c_str());
        if (IsSensor(description))
            InputModuleDeviceCommand(id, static_cast<int32_t>(InputFourCC("ENBL")), nullptr, 0);
    }
    g_DevicesPrinted = count;
}

// The state's fields for the formats the platform backend sends; "" for others.
std::string StateText(const InputEventView& e)
{
    char text[256] = {};
    const uint8_t* s = e.state;
    if (e.type != kInputEventState)
        return "";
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
    else if (e.stateSize == 12)
        std::snprintf(text, sizeof text, " (%g, %g, %g)", InputGetF32(s, 0), InputGetF32(s, 4),
                      InputGetF32(s, 8));
    return text;
}
} // namespace

void PrintInputSystemEvents()
{
    PrintNewDevices();
    std::vector<uint8_t> bytes;
    InputModuleTakeEvents(bytes);
    InputEventView e;
    for (size_t offset = 0; ReadInputEvent(bytes.data(), bytes.size(), offset, e);
         offset = InputEventBlockNext(offset, e.size))
    {
        const std::string format = e.type == kInputEventDeviceRemoved
                                       ? std::string()
                                       : " " + std::string(InputFourCCToText(e.stateFormat).text);
        PrintConsole("vantorel: input event %" PRIu32 " %s%s device %u time %.4f%s\n", e.eventId,
                     InputFourCCToText(e.type).text, format.c_str(), e.deviceId, e.time,
                     StateText(e).c_str());
    }
}
} // namespace playerinput
