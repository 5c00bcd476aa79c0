/*
 * Holds the table of engine calls the layer goes through: a constant one made of the entry points,
 * and a working copy that starts equal to it and is replaced as a whole.
 */
#include "Classes/DurezEngine.h"

#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "Runtime/Misc/Player.h"

namespace
{
// Filled by position, so the order must follow the fields of DurezEngineCalls; many share a
// signature, and a swap of two of those would still compile.
const DurezEngineCalls kEntryPoints = {
    &DurezStartEngineWithoutGraphics,
    &DurezStartGraphics,
    &DurezRequestFirstScene,
    &DurezProcessInput,
    &DurezRunFrame,
    &DurezPause,
    &DurezAnnouncePause,
    &DurezAnnounceResume,
    &DurezQueryPaused,
    &DurezSetFocus,
    &DurezHandleLowMemory,
    &DurezShutdown,
};

DurezEngineCalls g_Calls = kEntryPoints;
} // namespace

const DurezEngineCalls& DurezEntryPointCalls()
{
    return kEntryPoints;
}

void SetDurezEngineCalls(const DurezEngineCalls* calls)
{
    // The table is not merged: a null function in it stays null and is called unchecked.
    g_Calls = calls != nullptr ? *calls : kEntryPoints;
}

const DurezEngineCalls& GetDurezEngineCalls()
{
    return g_Calls;
}
