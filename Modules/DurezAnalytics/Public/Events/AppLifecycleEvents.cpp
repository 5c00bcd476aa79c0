/*
 * Turns life-cycle and device-status values into JSON members. Senders fill an event first, and
 * Transfer then reads it without changing it. Durations become whole seconds when they are set,
 * not when they are written. A device-status event works as a tagged value: each setter records a
 * kind beside its value, and the kind alone decides what Transfer writes.
 */
#include "Modules/DurezAnalytics/Public/Events/AppLifecycleEvents.h"

#include <limits>

#include "Runtime/Serialize/JSONWrite.h"

namespace RazezAraruz::Analytics
{
namespace
{
void TransferIfNotEmpty(JSONWrite& writer, const std::string& text, const char* name)
{
    if (text.empty())
        return;
    core::string value(text.data(), text.size());
    writer.Transfer(value, name);
}

void TransferIfNotZero(JSONWrite& writer, uint32_t value, const char* name)
{
    if (value != 0)
        writer.Transfer(value, name);
}

// Drops the fraction and caps the result at the largest uint32_t instead of wrapping: 5999 ms
// gives 5.
uint32_t Seconds(uint64_t ms)
{
    const uint64_t seconds = ms / 1000;
    return seconds > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                          : uint32_t(seconds);
}
} // namespace

void AppInstallEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
    TransferIfNotEmpty(writer, engineVersion, "durez_ver");
    TransferIfNotEmpty(writer, appVersion, "app_ver");
}

// Each duration is cut to seconds on its own, so 900 ms of focus becomes 0 and Transfer then
// leaves that member out.
void AppRunningEvent::SetDurationsMs(uint64_t durationMs, uint64_t focusMs, uint64_t playMs, uint64_t userMs)
{
    duration = Seconds(durationMs);
    focusDuration = Seconds(focusMs);
    playDuration = Seconds(playMs);
    userDuration = Seconds(userMs);
}

void AppRunningEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
    writer.Transfer(duration, "duration");
    TransferIfNotZero(writer, focusDuration, "focus_duration");
    TransferIfNotZero(writer, playDuration, "play_duration");
    TransferIfNotZero(writer, userDuration, "user_duration");
    writer.Transfer(localTimeOffsetMs, "local_time_offset");
}

void DeviceStatusEvent::SetUserPresence(int32_t presence)
{
    m_Kind = kPresence;
    m_Int = presence;
}

void DeviceStatusEvent::SetAspectRatio(float ratio)
{
    m_Kind = kAspectRatio;
    m_Float = ratio;
}

void DeviceStatusEvent::SetActiveControllers(std::vector<std::string> controllers)
{
    m_Kind = kControllers;
    m_Controllers = std::move(controllers);
}

// Shares m_Int with SetUserPresence: after SetUserPresence(1) and SetMirrorMode(2), only the
// mirror mode 2 is written.
void DeviceStatusEvent::SetMirrorMode(int32_t mode)
{
    m_Kind = kMirrorMode;
    m_Int = mode;
}

void DeviceStatusEvent::Transfer(JSONWrite& writer)
{
    // The one parameter member first, the time stamp last.
    switch (m_Kind)
    {
        case kPresence:
            writer.Transfer(m_Int, "vr_user_presence");
            break;
        case kAspectRatio:
            writer.Transfer(m_Float, "vr_aspect_ratio");
            break;
        // An empty controller list still writes its array, because the kind was set.
        case kControllers:
        {
            // The braces are required: without them the jump to the next case would skip this
            // array's initialization, which C++ rejects.
            dynamic_array<core::string> names(kMemTempAlloc);
            for (const std::string& name : m_Controllers)
                names.push_back(core::string(name.data(), name.size()));
            writer.TransferArray(names, "vr_active_controllers");
            break;
        }
        case kMirrorMode:
            writer.Transfer(m_Int, "vr_device_mirror_mode");
            break;
        case kNone:
            break;
    }
    TransferTimestamp(writer);
}
} // namespace RazezAraruz::Analytics
