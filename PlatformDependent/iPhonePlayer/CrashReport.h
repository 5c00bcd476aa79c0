#pragma once
// What the crash report reads of an unhandled managed exception: a flag and three UTF-8 slots
// (exception type, message, stack trace), and the end of the process that lets the reporter capture
// them. Also the platform's notification releases and the device generation, as seams the platform
// layer fills (absent on a host without them: releasing does nothing, the generation is unknown).
//
// Threads: RecordManagedException and EndProcessAfterManagedException are called on the main thread
// only; the slots are read by the crash report (or by tests) afterwards.

#include <cstdint>

// Sets the recorded-exception flag and stores heap copies of the three texts (null counts as "");
// a second record replaces the first.
void RecordManagedException(const char* type, const char* message, const char* stack);
bool HasRecordedManagedException();
// The recorded texts; "" when nothing was recorded.
const char* GetRecordedExceptionType();
const char* GetRecordedExceptionMessage();
const char* GetRecordedExceptionStack();
// Frees the slots and clears the flag.
void ClearRecordedManagedException();

// The graphics device's renderer and the build's GUID (as text), kept for the crash report's lines
// until the process ends; null counts as "". Filled by the platform runtime once graphics are up.
void RecordCrashReportRenderer(const char* renderer);
void RecordCrashReportBuild(const char* buildGuid);
// "" before anything was recorded.
const char* GetCrashReportRenderer();
const char* GetCrashReportBuild();
void ClearCrashReportDeviceData();

// What the analytics client gives the crash report: its configuration text, the device identifier
// and its two opt-out flags. The client installs the source (none on this host: the fields stay "").
struct CrashReportAnalyticsData
{
    const char* configuration = nullptr;
    const char* deviceIdentifier = nullptr;
    bool limitTracking = false;
    bool deviceStatsDisabled = false;
};
using CrashReportAnalyticsSource = bool (*)(CrashReportAnalyticsData& out);
void SetCrashReportAnalyticsSource(CrashReportAnalyticsSource source);
// Keeps copies of the analytics fields, the identifier reading "unknown" when either flag is set,
// with the two integers of the call (graphics start-up passes its own). A source answering false,
// or none, keeps "" for both texts.
void RecordCrashReportAnalytics(int32_t first, int32_t second);
const char* GetCrashReportAnalyticsConfiguration();
const char* GetCrashReportDeviceIdentifier();
int32_t GetCrashReportAnalyticsValue(int index); // 0 or 1; 0 for any other index

// Writes the recorded exception (and the renderer, build and analytics fields when recorded) to standard error as the crash report's last lines and ends the
// process abnormally (SIGABRT), so a reporter hooked on the signal captures it. Never returns.
[[noreturn]] void EndProcessAfterManagedException();

// Platform notification objects held by the managed notification blocks.
using ReleaseNotificationFunction = void (*)(void* notification);
struct NotificationPlatform
{
    ReleaseNotificationFunction releaseLocal = nullptr;
    ReleaseNotificationFunction releaseRemote = nullptr;
};
// Installs the platform's releases (null: none).
void SetNotificationPlatform(const NotificationPlatform* platform);
// Release the object through the platform; nothing when the platform has none or notification is null.
void ReleaseLocalNotification(void* notification);
void ReleaseRemoteNotification(void* notification);

// The device generation: with a hardware model identifier from the platform, computed from it on the
// first call and cached (0, unknown, for a model the table lacks); without one (this host) the host's
// device profile's generation (DeviceProfile.h).
using HardwareModelFunction = const char* (*)();
void SetHardwareModelSource(HardwareModelFunction source);
int32_t GetDeviceGeneration();
