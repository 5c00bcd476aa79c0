#pragma once
// The platform's small services for the engine: the system clipboard behind the managed copy
// buffer, the received local notifications with the calendar numbers their repeat calendar is sent
// as, and the crash report's graphics and build lines.
//
// The clipboard is the host's: in-process on this host (a window backend with a clipboard of its
// own installs it through SetHostClipboard). Reading a clipboard that holds no text gives "".
//
// Notifications: the application layer hands each local notification that arrives (and the one the
// application was launched from) to DurezRememberLocalNotification, which keeps a copy in arrival
// order until the managed side clears the list. The list is bounded; a notification past the bound
// is refused with a logged error.
//
// Crash-report data: InstallCrashReportCallbacks registers, in the engine's graphics-initialized
// callbacks, a callback that keeps copies of the graphics device's renderer and the build GUID for
// the crash report (CrashReport.h); RemoveCrashReportCallbacks takes it out again.
//
// Threads: main thread, like the application layer's calls; the clipboard may be read from any
// thread (one mutex guards it).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PlatformDependent/Linux/UIKit/UILocalNotification.h"
#include "Runtime/Utilities/CoreString.h"

// ---- Clipboard ----

class HostClipboard
{
public:
    virtual ~HostClipboard() = default;
    // False when the clipboard holds no text.
    virtual bool GetText(std::string& text) = 0;
    virtual void SetText(const std::string& text) = 0;
};
// Installs the host's clipboard (null: the in-process one); the caller keeps ownership.
void SetHostClipboard(HostClipboard* clipboard);

// The clipboard's text; "" when it holds none.
void GetSystemCopyBuffer(core::string& out);
// Sets the clipboard's text; null sets "".
void SetSystemCopyBuffer(const char* text);

// ---- Local notifications ----

// A copy of a local notification as the application layer hands it over.
using LocalNotificationRecord = UILocalNotification;

inline constexpr size_t kMaxReceivedLocalNotifications = 0x3FFFFFFF;

// Keeps a copy; false (logged) when the list is full.
bool DurezRememberLocalNotification(const LocalNotificationRecord& notification);
size_t GetReceivedLocalNotificationCount();
// False for an index past the list.
bool GetReceivedLocalNotification(size_t index, LocalNotificationRecord& out);
void ClearReceivedLocalNotifications();

// The calendar identifiers and the numbers the managed side uses for them ("NSGregorianCalendar" 0
// … "NSISO8601Calendar" 10); none for an unknown identifier or number.
std::optional<uint32_t> CalendarNumberFromIdentifier(std::string_view identifier);
const char* CalendarIdentifierFromNumber(uint32_t number); // null when unknown

// ---- Crash-report data ----

void InstallCrashReportCallbacks();
void RemoveCrashReportCallbacks();
