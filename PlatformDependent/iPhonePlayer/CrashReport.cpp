/*
 * Holds process-wide copies of the texts a crash report needs and prints them to standard error
 * just before aborting. A text slot owns a heap copy that is freed before it is replaced, and its
 * getter returns an empty string while the slot is null. The slots are plain pointers without a
 * lock, while the hooks the platform installs are atomics. Device generation comes from the
 * hardware model hook and is cached, or from the host's device profile when no hook is set.
 */
#include "PlatformDependent/iPhonePlayer/CrashReport.h"

#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool g_Recorded = false;
char* g_Type = nullptr;
char* g_Message = nullptr;
char* g_Stack = nullptr;
char* g_Renderer = nullptr;
char* g_Build = nullptr;
char* g_AnalyticsConfiguration = nullptr;
char* g_DeviceIdentifier = nullptr;
int32_t g_AnalyticsValues[2] = {0, 0};
std::atomic<CrashReportAnalyticsSource> g_AnalyticsSource{nullptr};

char* Duplicate(const char* text)
{
    // A null text becomes an empty heap copy, so unless the allocation fails a recorded slot is
    // not null. EndProcessAfterManagedException relies on this to tell recorded fields from
    // unrecorded ones.
    return strdup(text != nullptr ? text : "");
}

void FreeSlot(char*& slot)
{
    std::free(slot);
    // Nulling the slot lets a second call free nothing and sends the getters back to the empty
    // string.
    slot = nullptr;
}

std::atomic<ReleaseNotificationFunction> g_ReleaseLocal{nullptr};
std::atomic<ReleaseNotificationFunction> g_ReleaseRemote{nullptr};
std::atomic<HardwareModelFunction> g_HardwareModel{nullptr};
std::atomic<int32_t> g_DeviceGeneration{-1};

struct GenerationPrefix
{
    const char* prefix;
    int32_t generation;
};
// Model identifiers by prefix (longest first where one prefixes another).
constexpr GenerationPrefix kGenerations[] = {
    {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPod1,1", 4}, {"iPod2,1", 5},   {"iPod3,1", 9},
    {"iPhone3,", 8},  {"iPad1,1", 7},   {"iPod4,1", 10},  {"iPad2,", 11}, {"iPhone4,", 12},
};
} // namespace

void RecordManagedException(const char* type, const char* message, const char* stack)
{
    // Frees the copies of an earlier record, which would otherwise leak; the flag is set again
    // only after the three slots are filled.
    ClearRecordedManagedException();
    g_Type = Duplicate(type);
    g_Message = Duplicate(message);
    g_Stack = Duplicate(stack);
    g_Recorded = true;
}

bool HasRecordedManagedException()
{
    return g_Recorded;
}

const char* GetRecordedExceptionType()
{
    // The pointer belongs to the slot and stays valid only until the next record or clear.
    return g_Type != nullptr ? g_Type : "";
}
const char* GetRecordedExceptionMessage()
{
    return g_Message != nullptr ? g_Message : "";
}
const char* GetRecordedExceptionStack()
{
    return g_Stack != nullptr ? g_Stack : "";
}

void ClearRecordedManagedException()
{
    FreeSlot(g_Type);
    FreeSlot(g_Message);
    FreeSlot(g_Stack);
    g_Recorded = false;
}

void RecordCrashReportRenderer(const char* renderer)
{
    FreeSlot(g_Renderer);
    g_Renderer = Duplicate(renderer);
}

void RecordCrashReportBuild(const char* buildGuid)
{
    FreeSlot(g_Build);
    g_Build = Duplicate(buildGuid);
}

const char* GetCrashReportRenderer()
{
    return g_Renderer != nullptr ? g_Renderer : "";
}

const char* GetCrashReportBuild()
{
    return g_Build != nullptr ? g_Build : "";
}

void SetCrashReportAnalyticsSource(CrashReportAnalyticsSource source)
{
    g_AnalyticsSource.store(source);
}

void RecordCrashReportAnalytics(int32_t first, int32_t second)
{
    // The defaults are null and false, so a field the source leaves alone reads as empty or as not
    // opted out.
    CrashReportAnalyticsData data;
    const CrashReportAnalyticsSource source = g_AnalyticsSource.load();
    const bool answered = source != nullptr && source(data);
    FreeSlot(g_AnalyticsConfiguration);
    FreeSlot(g_DeviceIdentifier);
    g_AnalyticsConfiguration = Duplicate(answered ? data.configuration : nullptr);
    const bool hidden = data.limitTracking || data.deviceStatsDisabled;
    g_DeviceIdentifier = Duplicate(!answered ? nullptr : hidden ? "unknown" : data.deviceIdentifier);
    g_AnalyticsValues[0] = first;
    g_AnalyticsValues[1] = second;
}

const char* GetCrashReportAnalyticsConfiguration()
{
    return g_AnalyticsConfiguration != nullptr ? g_AnalyticsConfiguration : "";
}

const char* GetCrashReportDeviceIdentifier()
{
    return g_DeviceIdentifier != nullptr ? g_DeviceIdentifier : "";
}

int32_t GetCrashReportAnalyticsValue(int index)
{
    return index == 0 || index == 1 ? g_AnalyticsValues[index] : 0;
}

void ClearCrashReportDeviceData()
{
    FreeSlot(g_Renderer);
    FreeSlot(g_Build);
    FreeSlot(g_AnalyticsConfiguration);
    FreeSlot(g_DeviceIdentifier);
    g_AnalyticsValues[0] = g_AnalyticsValues[1] = 0;
}

void EndProcessAfterManagedException()
{
    std::fprintf(stderr, "Unhandled managed exception: %s: %s\n%s\n", GetRecordedExceptionType(),
                 GetRecordedExceptionMessage(), GetRecordedExceptionStack());
    if (g_Renderer != nullptr)
        std::fprintf(stderr, "Renderer: %s\n", g_Renderer);
    if (g_Build != nullptr)
        std::fprintf(stderr, "Build: %s\n", g_Build);
    // RecordCrashReportAnalytics fills the identifier together with the configuration and both
    // integers, so this one test covers all four.
    if (g_DeviceIdentifier != nullptr)
        std::fprintf(stderr, "Device: %s (%d, %d)\nAnalytics: %s\n", g_DeviceIdentifier, g_AnalyticsValues[0],
                     g_AnalyticsValues[1], GetCrashReportAnalyticsConfiguration());
    // abort need not flush stdio streams, so the text is flushed first.
    std::fflush(stderr);
    std::abort();
}

void SetNotificationPlatform(const NotificationPlatform* platform)
{
    g_ReleaseLocal.store(platform != nullptr ? platform->releaseLocal : nullptr);
    g_ReleaseRemote.store(platform != nullptr ? platform->releaseRemote : nullptr);
}

void ReleaseLocalNotification(void* notification)
{
    // Loaded once into a local, so the pointer tested is the one called even if the platform is
    // replaced in between.
    if (ReleaseNotificationFunction release = g_ReleaseLocal.load();
        release != nullptr && notification != nullptr)
        release(notification);
}

void ReleaseRemoteNotification(void* notification)
{
    if (ReleaseNotificationFunction release = g_ReleaseRemote.load();
        release != nullptr && notification != nullptr)
        release(notification);
}

void SetHardwareModelSource(HardwareModelFunction source)
{
    g_HardwareModel.store(source);
    // Drops the cached generation, so the next call computes it from the new source.
    g_DeviceGeneration.store(-1);
}

int32_t GetDeviceGeneration()
{
    // Without a hardware model from the platform, the host's device profile answers.
    HardwareModelFunction source = g_HardwareModel.load();
    if (source == nullptr)
        return GetHostDeviceProfile().generation;
    // -1 marks a value not yet computed; 0 is a computed result and is cached like the others.
    int32_t cached = g_DeviceGeneration.load();
    if (cached >= 0)
        return cached;
    // Stays 0 for a null model or one without a match. "iPad2,5" starts with "iPad2," and gives
    // 11, while "iPhone10,1" matches nothing because "iPhone1,1" has a comma where it has a 0.
    int32_t generation = 0;
    if (const char* model = source())
        for (const GenerationPrefix& entry : kGenerations)
            if (std::strncmp(model, entry.prefix, std::strlen(entry.prefix)) == 0)
            {
                generation = entry.generation;
                break;
            }
    g_DeviceGeneration.store(generation);
    return generation;
}
