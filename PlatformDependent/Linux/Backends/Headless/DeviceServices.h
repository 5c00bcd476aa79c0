#pragma once
// DeviceServices: the headless host's device services (its HostDevice), what the engine asks of the
// phone's device layer. There is no accelerometer, no on-screen keyboard, no mouse and no force
// touch: those queries answer "absent" (a zero vector, keyboard status kKeyboardStatusNone, false).
// The screen density is a fixed value; opening a URL opens nothing and is recorded, so tests can see
// what a script asked for; the orientation request, the auto-rotation switches, the full-screen mode
// and the multi-touch setting are stored and read back, as the device's view would keep them.
//
// Also the touch record scripts receive (HostInput's TouchRecord), made from the scripted touches of
// TouchSource.h.
//
// Threads: main thread only (the engine asks from scripts and the player loop).

#include <cstddef>
#include <cstdint>

#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostInput.h"
#include "Runtime/Utilities/CoreString.h"

// ---- Touch records ----

// Copies touch index of the current frame into out: false (out untouched) when index is not below
// InputGetTouchCount. This host keeps no touch history, so the raw position is the position and the
// delta is zero; touches report the pressure 1 of a device without force sensing.
bool InputGetTouchRecord(int index, TouchRecord& out);

// ---- Absent devices ----

void InputGetAcceleration(float& x, float& y, float& z);
bool InputGetTouchPressureSupported();
bool InputIsMousePresent();

// The on-screen keyboard's status: the application layer's keyboard (HostKeyboard.h) when one is
// installed, else kKeyboardStatusNone.
int32_t HeadlessKeyboardStatus();

// ---- Stored view settings ----

bool InputGetMultiTouchEnabled();
void InputSetMultiTouchEnabled(bool enabled);

// Stores the request and whether it asks for auto-rotation. Values outside the enum are stored as
// given (the device ignores them).
void ScreenRequestOrientation(ScreenOrientation orientation);
ScreenOrientation ScreenGetRequestedOrientation();
bool ScreenIsAutoRotationRequested();
// One switch on or off; a value that is not one of the four bits changes nothing.
void ScreenSetOrientationEnabled(EnabledOrientation orientation, bool enabled);
bool ScreenIsOrientationEnabled(EnabledOrientation orientation);
// kFullScreenWindow until set.
FullScreenMode ScreenGetFullScreenMode();
void ScreenSetFullScreenMode(FullScreenMode mode);

// ---- Screen density ----

float DeviceScreenDpi();
void SetDeviceScreenDpi(float dpi);

// ---- URLs ----

// Records the UTF-8 URL (null records ""); nothing is opened and nothing is reported.
void PlatformOpenURL(const char* url);
size_t GetOpenedURLCount();
// The index-th recorded URL, "" past the end.
core::string GetOpenedURL(size_t index);

// Every setting back to its start value, the recorded URLs dropped (tests).
void ResetDeviceServices();
