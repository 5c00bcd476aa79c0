#pragma once
// TouchSource: the touches of this host. There is no touch screen: tests and tools script the
// current frame's touches here, and the platform input queries (PlatformInput.h) and
// InputGetTouch answer from them. Until something is scripted there are no touches.
//
// Main thread.

#include <cstddef>
#include <cstdint>

enum class TouchPhase : int32_t
{
    kBegan = 0,
    kMoved = 1,
    kStationary = 2,
    kEnded = 3,
    kCanceled = 4,
};

// Touch type 1 is the indirect kind (not on the screen); 0 is a direct touch.
inline constexpr int32_t kTouchTypeDirect = 0;
inline constexpr int32_t kTouchTypeIndirect = 1;
inline constexpr size_t kMaxScriptedTouches = 32;

struct Touch
{
    int32_t fingerId = 0;
    float positionX = 0.0f;
    float positionY = 0.0f;
    int32_t tapCount = 1;
    TouchPhase phase = TouchPhase::kBegan;
    int32_t type = kTouchTypeDirect;
};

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
