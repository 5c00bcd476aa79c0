// The installed screen state of ScreenBindingServices.h: one pointer, set at start-up and shutdown.

#include "Runtime/Misc/ScreenBindingServices.h"

namespace
{
const ScreenBindingServices* g_ScreenServices = nullptr;
} // namespace

void InstallScreenBindingServices(const ScreenBindingServices* services)
{
    g_ScreenServices = services;
}

const ScreenBindingServices* GetScreenBindingServices()
{
    return g_ScreenServices;
}
