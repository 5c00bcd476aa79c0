/*
 * Serves clipboard text, a list of received notifications, calendar number lookups and
 * crash-report details, which share no state with one another. Clipboard calls take one mutex and
 * then use either the installed clipboard or the in-process one. The notification list has no
 * lock, so its callers must keep to one thread. The crash-report callback, once installed, reads
 * the renderer and build GUID when the graphics-initialized callbacks run and passes them on as
 * text.
 */
#include "PlatformDependent/iPhonePlayer/PlatformServices/PlatformServices.h"

#include <mutex>
#include <vector>

#include "PlatformDependent/iPhonePlayer/CrashReport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// ---- Clipboard ----

class InProcessClipboard final : public HostClipboard
{
public:
    bool GetText(std::string& text) override
    {
        // Text set to "" still counts as text: the result is then true with an empty string, while
        // false means nothing was ever set.
        if (!m_HasText)
            return false;
        text = m_Text;
        return true;
    }
    void SetText(const std::string& text) override
    {
        m_Text = text;
        m_HasText = true;
    }

private:
    std::string m_Text;
    bool m_HasText = false;
};

std::mutex g_ClipboardMutex;
InProcessClipboard g_InProcessClipboard;
// Not owned here: an installed clipboard must stay alive until another one, or null, replaces it.
HostClipboard* g_Clipboard = nullptr;

// Call with g_ClipboardMutex held, and keep it held while using the result, so that
// SetHostClipboard cannot switch the pointer midway.
HostClipboard& Clipboard()
{
    return g_Clipboard != nullptr ? *g_Clipboard : g_InProcessClipboard;
}

// ---- Notifications ----

std::vector<LocalNotificationRecord>& ReceivedLocalNotifications()
{
    // Built on the first call, so the list is ready however early it is used.
    static std::vector<LocalNotificationRecord> received;
    return received;
}

struct CalendarEntry
{
    const char* identifier;
    uint32_t number;
};
// Both lookups search by the stored values, not by position, so rows may be reordered but each
// pair must stay intact and unique.
constexpr CalendarEntry kCalendars[] = {
    {"NSGregorianCalendar", 0},        {"NSBuddhistCalendar", 1}, {"NSChineseCalendar", 2},
    {"NSHebrewCalendar", 3},           {"NSIslamicCalendar", 4},  {"NSIslamicCivilCalendar", 5},
    {"NSJapaneseCalendar", 6},         {"NSRepublicOfChinaCalendar", 7}, {"NSPersianCalendar", 8},
    {"NSIndianCalendar", 9},           {"NSISO8601Calendar", 10},
};

// ---- Crash-report data ----

void KeepCrashReportDeviceData()
{
    RecordCrashReportRenderer(GetGraphicsCaps().rendererString.c_str());
    // Without build settings the build GUID is skipped, while the renderer and analytics are still
    // recorded.
    if (BuildSettings* build = GetBuildSettingsPtr())
        RecordCrashReportBuild(GUIDToString(build->buildGUID).c_str());
    // The graphics-initialised call carries no values of its own on this host.
    RecordCrashReportAnalytics(0, 0);
}
} // namespace

void SetHostClipboard(HostClipboard* clipboard)
{
    std::lock_guard<std::mutex> lock(g_ClipboardMutex);
    g_Clipboard = clipboard;
}

void GetSystemCopyBuffer(core::string& out)
{
    // The text is fetched into a local under the lock, and the caller's string is filled after the
    // lock is released.
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_ClipboardMutex);
        if (!Clipboard().GetText(text))
            text.clear();
    }
    out.assign(text.data(), text.size());
}

void SetSystemCopyBuffer(const char* text)
{
    std::lock_guard<std::mutex> lock(g_ClipboardMutex);
    // Null is tested first because building a std::string from a null pointer is undefined.
    Clipboard().SetText(text != nullptr ? std::string(text) : std::string());
}

bool DurezRememberLocalNotification(const LocalNotificationRecord& notification)
{
    std::vector<LocalNotificationRecord>& received = ReceivedLocalNotifications();
    if (received.size() >= kMaxReceivedLocalNotifications)
    {
        ErrorString("DurezRememberLocalNotification: the list of received local notifications is full");
        return false;
    }
    received.push_back(notification);
    return true;
}

size_t GetReceivedLocalNotificationCount()
{
    return ReceivedLocalNotifications().size();
}

bool GetReceivedLocalNotification(size_t index, LocalNotificationRecord& out)
{
    const std::vector<LocalNotificationRecord>& received = ReceivedLocalNotifications();
    if (index >= received.size())
        return false;
    out = received[index];
    return true;
}

void ClearReceivedLocalNotifications()
{
    // Swapping with an empty temporary also gives back the list's memory, which clear() would
    // normally keep as capacity.
    std::vector<LocalNotificationRecord>().swap(ReceivedLocalNotifications());
}

std::optional<uint32_t> CalendarNumberFromIdentifier(std::string_view identifier)
{
    // The comparison is exact and case-sensitive: "NSHebrewCalendar" gives 3, "nshebrewcalendar"
    // gives no value.
    for (const CalendarEntry& entry : kCalendars)
        if (identifier == entry.identifier)
            return entry.number;
    return std::nullopt;
}

const char* CalendarIdentifierFromNumber(uint32_t number)
{
    for (const CalendarEntry& entry : kCalendars)
        if (entry.number == number)
            return entry.identifier;
    return nullptr;
}

void InstallCrashReportCallbacks()
{
    CallbackArray& initialized = GlobalCallbacksGet()[kGlobalCallbackGraphicsInitialized];
    // Unregistering first keeps a repeated install from leaving the callback registered twice.
    initialized.UnregisterWith(&KeepCrashReportDeviceData);
    initialized.RegisterWith(&KeepCrashReportDeviceData);
}

void RemoveCrashReportCallbacks()
{
    GlobalCallbacksGet()[kGlobalCallbackGraphicsInitialized].UnregisterWith(&KeepCrashReportDeviceData);
}
