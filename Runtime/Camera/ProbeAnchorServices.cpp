/*
 * Forwards counted anchor references and requests to refresh anchor positions to one globally
 * installed function table, dropping the call when the table or the needed entry is null.
 */
#include "Runtime/Camera/ProbeAnchorServices.h"

#include "Runtime/Threads/CurrentThread.h"

namespace
{
const ProbeAnchorServices* g_ProbeAnchorServices = nullptr;
} // namespace

void SetProbeAnchorServices(const ProbeAnchorServices* services)
{
    g_ProbeAnchorServices = services;
}

const ProbeAnchorServices* GetProbeAnchorServices()
{
    return g_ProbeAnchorServices;
}

void ProbeAnchorAddReference(int32_t anchorID)
{
    if (anchorID != 0 && g_ProbeAnchorServices != nullptr && g_ProbeAnchorServices->addAnchor != nullptr)
        g_ProbeAnchorServices->addAnchor(anchorID);
}

void ProbeAnchorRemoveReference(int32_t anchorID)
{
    // Makes the same tests as adding, so an anchor skipped there for ID 0 is skipped here too and
    // the counts stay paired.
    if (anchorID != 0 && g_ProbeAnchorServices != nullptr && g_ProbeAnchorServices->removeAnchor != nullptr)
        g_ProbeAnchorServices->removeAnchor(anchorID);
}

void ProbeAnchorUpdateAll()
{
    // The cache reads transforms: a preparation off the main thread leaves it as it is.
    if (g_ProbeAnchorServices != nullptr && g_ProbeAnchorServices->updateAnchors != nullptr && IsMainThread())
        g_ProbeAnchorServices->updateAnchors();
}
