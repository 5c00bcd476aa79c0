#pragma once
// The realtime GI module put back as engine start-up leaves it, for fixtures that stop or change it:
// shut down, its graphics-caps entries removed, started once. Each start adds one caps entry, so a
// fixture that only started the module again would grow that list by one per test until it is full.

#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace gitests
{
inline size_t GIFormatEntries()
{
    const CallbackArray& array = GlobalCallbacksGet()[kGlobalCallbackGraphicsCapsInitialized];
    size_t count = 0;
    for (size_t i = 0; i < array.Count(); ++i)
    {
        const CallbackArrayEntry entry = array.EntryAt(i);
        if (entry.function == &SelectGIOutputFormat && !entry.hasUserData)
            ++count;
    }
    return count;
}

inline void RestartRealtimeGIModule()
{
    CleanupRealtimeGIModule();
    while (GIFormatEntries() > 0)
        GlobalCallbacksGet()[kGlobalCallbackGraphicsCapsInitialized].UnregisterWith(&SelectGIOutputFormat);
    InitializeRealtimeGIModule();
}
} // namespace gitests
