/*
 * Holds the program's one audio device pointer, set by the first accepted registration and never
 * cleared here; the device is neither started nor deleted, so it must outlive its users.
 */
#include "PlatformDependent/Linux/HostAudioDevice.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Constant-initialised, so registrations during static initialisation find it ready.
HostAudioDevice* g_AudioDevice = nullptr;
} // namespace

bool RegisterHostAudioDevice(HostAudioDevice* device)
{
    if (device == nullptr)
    {
        ErrorStringMsg("HostAudioDevice: a null audio device cannot be registered");
        return false;
    }
    // Registering the same device twice is refused too.
    if (g_AudioDevice != nullptr)
    {
        ErrorStringMsg("HostAudioDevice: '%s' is registered already; '%s' is refused", g_AudioDevice->Name(),
                       device->Name());
        return false;
    }
    g_AudioDevice = device;
    return true;
}

HostAudioDevice* GetHostAudioDevice()
{
    return g_AudioDevice;
}
