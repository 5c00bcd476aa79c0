#include "Runtime/Camera/ProbeAnchorServices.h"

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
    if (anchorID != 0 && g_ProbeAnchorServices != nullptr && g_ProbeAnchorServices->removeAnchor != nullptr)
        g_ProbeAnchorServices->removeAnchor(anchorID);
}
