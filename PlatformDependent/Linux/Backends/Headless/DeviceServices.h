#pragma once
// DeviceServices: what the engine asks of the phone's device layer, answered by this host. There is
// no accelerometer, no on-screen keyboard, no mouse and no force touch: those
// queries answer "absent" (a zero vector, keyboard status kKeyboardStatusNone, false). The
// screen density is a fixed value; opening a URL opens nothing and is recorded, so tests can see what
// a script asked for; the orientation request, the auto-rotation switches, the full-screen mode and
// the multi-touch setting are stored and read back, as the device's view would keep them.
//
// Also the touch record scripts receive: the 68-byte record of the touch table, made from the
// scripted touches of TouchSource.h.
//
// Threads: main thread only (the engine asks from scripts and the player loop).

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// ---- Touch records ----

// One touch as scripts see it; the layout is the managed Touch value's.
struct TouchRecord
{
    int32_t fingerId;
    float positionX, positionY;
    float rawPositionX, rawPositionY;
    float positionDeltaX, positionDeltaY;
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
    int32_t type;
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(TouchRecord) == 68, "the touch table's record");

// Copies touch index of the current frame into out: false (out untouched) when index is not below
// InputGetTouchCount. This host keeps no touch history, so the raw position is the position and the
// delta is zero; touches report the pressure 1 of a device without force sensing.
bool InputGetTouchRecord(int index, TouchRecord& out);

// ---- Absent devices ----

void InputGetAcceleration(float& x, float& y, float& z);
bool InputGetTouchPressureSupported();
bool InputIsMousePresent();

inline constexpr int32_t kKeyboardStatusNone = 2;
// The on-screen keyboard's status; kKeyboardStatusNone without a keyboard (always here).
int32_t KeyboardGetStatus();

// ---- Stored view settings ----

bool InputGetMultiTouchEnabled();
void InputSetMultiTouchEnabled(bool enabled);

enum class ScreenOrientation : int32_t
{
    kUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};
// The auto-rotation switches, one bit each.
enum class EnabledOrientation : int32_t
{
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 4,
    kLandscapeRight = 8,
};
enum class FullScreenMode : int32_t
{
    kExclusiveFullScreen = 0,
    kFullScreenWindow = 1,
    kMaximizedWindow = 2,
    kWindowed = 3,
};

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

inline constexpr float kDefaultScreenDpi = 160.0f;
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
