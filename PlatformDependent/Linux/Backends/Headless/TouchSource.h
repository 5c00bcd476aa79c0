#pragma once
// TouchSource: the touches of the headless host. There is no touch screen: tests and tools script
// the current frame's touches here (through HostInput), and the platform input queries
// (PlatformInput.h) and InputGetTouch answer from them. Until something is scripted there are no
// touches.
//
// Main thread.

#include <cstddef>

#include "PlatformDependent/Linux/HostInput.h"

// Replaces the current frame's touches. More than kMaxScriptedTouches (or a null array with a
// count) is refused with a logged error and leaves the touches as they were; false then.
bool SetScriptedTouches(const Touch* touches, size_t count);
// No touches.
void ClearScriptedTouches();
// The counts PlatformInput.h answers: touches neither ended nor canceled and not indirect; all.
int ScriptedActiveTouchCount();
int ScriptedTouchCount();
// Copies touch index into out: false (out untouched) past the count.
bool InputGetTouch(int index, Touch& out);
