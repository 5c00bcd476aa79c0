// The threaded device's maker, installed into the device set-up when the statics start: the set-up
// sits below this folder and reaches the client only through SetThreadedDeviceFactory.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
GfxDevice* CreateForMode(GfxDeviceRenderer renderer)
{
    return CreateGfxDeviceClientForMode(renderer, kGfxClientRingSize);
}

[[maybe_unused]] const bool g_FactoryInstalled = []
{
    SetThreadedDeviceFactory(&CreateForMode);
    return true;
}();
} // namespace
