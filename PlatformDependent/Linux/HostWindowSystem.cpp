/*
 * Holds the program's one window-system registration in a file-local pointer that is set once,
 * never replaced or cleared here, and handed out as it is.
 */
#include "PlatformDependent/Linux/HostWindowSystem.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Constant-initialised, so registrations during static initialisation find it ready.
HostWindowSystem* g_WindowSystem = nullptr;
} // namespace

bool RegisterHostWindowSystem(HostWindowSystem* system)
{
    if (system == nullptr)
    {
        ErrorStringMsg("HostWindowSystem: a null window system cannot be registered");
        return false;
    }
    // Registering the same object twice is refused as well, since the test looks only at whether a
    // pointer is set.
    if (g_WindowSystem != nullptr)
    {
        ErrorStringMsg("HostWindowSystem: '%s' is registered already; '%s' is refused", g_WindowSystem->Name(),
                       system->Name());
        return false;
    }
    g_WindowSystem = system;
    return true;
}

HostWindowSystem* GetHostWindowSystem()
{
    return g_WindowSystem;
}
