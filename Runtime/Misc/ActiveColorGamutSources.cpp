// The active colour gamut's sources on the engine's side: the player settings' "m_ColorGamuts" list
// and the time manager's frame counter, installed when the program starts (the query sits on the
// graphics floor, below both managers). Each is read when the query asks, so managers made or
// replaced later are seen.

#include "Runtime/Graphics/ActiveColorGamut.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
bool PlayerSettingsColorGamuts(const int32_t*& gamuts, size_t& count)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    gamuts = settings->m_ColorGamuts.data();
    count = settings->m_ColorGamuts.size();
    return true;
}

bool TimeManagerFrame(int32_t& frame)
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return false;
    frame = time->GetFrameCount();
    return true;
}

struct InstallColorGamutSources
{
    InstallColorGamutSources()
    {
        SetColorGamutSettingsSources(&PlayerSettingsColorGamuts, &TimeManagerFrame);
    }
} g_InstallColorGamutSources;
} // namespace
