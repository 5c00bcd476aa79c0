/*
 * Answers both touch counts from the scripted touches, keeping no state here.
 */
#include "PlatformDependent/Linux/Backends/Headless/PlatformInput.h"

#include "PlatformDependent/Linux/Backends/Headless/TouchSource.h"

int ActiveTouchCount()
{
    return ScriptedActiveTouchCount();
}

int InputGetTouchCount()
{
    return ScriptedTouchCount();
}
