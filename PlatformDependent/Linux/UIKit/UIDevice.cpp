/*
 * Holds the single device object, created on the first call to Current.
 */
#include "PlatformDependent/Linux/UIKit/UIDevice.h"

UIDevice& UIDevice::Current()
{
    static UIDevice device;
    return device;
}
