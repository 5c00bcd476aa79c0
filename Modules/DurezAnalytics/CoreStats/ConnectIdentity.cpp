/*
 * Supplies the client's time stamps, its local time offset and its cloud user id. NowMs adds
 * monotonic time to a wall clock read once through Base. The user id is looked for in the caller's
 * cache, the preferences and the legacy store before a new GUID is made, and it is written back so
 * later calls find it.
 */
#include "Modules/DurezAnalytics/CoreStats/ConnectIdentity.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>

#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GUID.h"

namespace RazezAraruz::Analytics
{
namespace
{
constexpr const char* kZeroUserId = "00000000000000000000000000000000";

struct WallBase
{
    double monotonicSeconds = 0.0;
    uint64_t wallMs = 0;
};

const WallBase& Base()
{
    // A function-local static is initialised once, on the first call, even when several threads
    // call.
    static const WallBase base = []
    {
        WallBase b;
        b.monotonicSeconds = GetSecondsSinceFirstCall();
        timeval now{};
        if (gettimeofday(&now, nullptr) == 0 && now.tv_sec >= 0)
            b.wallMs = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_usec) / 1000;
        return b;
    }();
    return base;
}
} // namespace

uint64_t NowMs()
{
    const WallBase& base = Base();
    const double since = (GetSecondsSinceFirstCall() - base.monotonicSeconds) * 1000.0;
    // A negative or non-finite difference counts as 0, so the result is at least the recorded wall
    // clock.
    return base.wallMs + (std::isfinite(since) && since > 0.0 ? uint64_t(since) : 0);
}

int32_t LocalTimeOffsetMs()
{
    const time_t now = std::time(nullptr);
    tm utc{};
    tm local{};
    if (gmtime_r(&now, &utc) == nullptr || localtime_r(&now, &local) == nullptr)
        return 0;
    // Two hours ahead of UTC, without daylight saving, 12:00 UTC is 14:00 local; both taken back
    // as local time differ by -7200 seconds, giving -7200000.
    const time_t utcAsLocal = std::mktime(&utc);
    const time_t localBack = std::mktime(&local);
    if (utcAsLocal == time_t(-1) || localBack == time_t(-1))
        return 0;
    return int32_t(int64_t(utcAsLocal - localBack) * 1000);
}

core::string ResolveCloudUserId(core::string& cache)
{
    if (!cache.empty())
        return cache;
    const core::string key(kCloudUserIdPreference);
    core::string id = PlayerPrefsGetString(key, core::string());
    if (id.empty() || id == core::string(kZeroUserId))
    {
        id = ReadLegacyCloudUserId();
        if (!id.empty())
            PlayerPrefsSetString(key, id);
        else
        {
            GUID guid;
            GenerateGUID(guid);
            id = GUIDToString(guid);
            PlayerPrefsSetString(key, id);
            PlayerPrefsSynchronize();
        }
    }
    cache = id;
    return id;
}
} // namespace RazezAraruz::Analytics
