#include "PlatformDependent/Linux/Backends/Headless/PlatformInput.h"

int ActiveTouchCount()
{
    return 0;
}

int InputGetTouchCount()
{
    return 0;
}
