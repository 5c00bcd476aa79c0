/*
 * Keeps one pair of callbacks and forwards two calls to it, testing each pointer separately so a
 * feed may supply just one.
 */
#include "PlatformDependent/Linux/HostInputKitFeed.h"

namespace
{
HostInputKitFeed& Registered()
{
    // Built on first use, so a registrar in another unit may run before this unit's statics.
    static HostInputKitFeed feed;
    return feed;
}
} // namespace

void RegisterHostInputKitFeed(const HostInputKitFeed& feed)
{
    Registered() = feed;
}

bool HostAddDevicesToKitFrame(inputkit::FrameInput& frame)
{
    if (Registered().addDevices == nullptr)
        return false;
    Registered().addDevices(frame);
    return true;
}

bool HostFeedInputKitFromDevices()
{
    if (Registered().feedFromDevices == nullptr)
        return false;
    Registered().feedFromDevices();
    return true;
}
