#pragma once
// HostInput: the touch seam, what the engine asks of the host's touch screen: the current frame's
// touches, as the input event queue and the simulated mouse read them, and the touch record scripts
// receive. A host may take scripted touches in place of a touch screen (tests, tools and input
// scripts set the current frame's touches); one that cannot refuses them.
//
// GetHostInput reaches the installed host (HostPlatform.h); with none installed it logs that once
// and answers a host without touches. Main thread.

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
// Most touches one frame may script.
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

class HostInput
{
public:
    virtual ~HostInput() = default;

    // Touches that are neither ended nor canceled and not of the indirect type.
    virtual int ActiveTouchCount() const = 0;
    // Current touches.
    virtual int TouchCount() const = 0;
    // Copies touch index into out: false (out untouched) past the count.
    virtual bool GetTouch(int index, Touch& out) const = 0;
    // The script record of touch index: false (out untouched) past the count.
    virtual bool GetTouchRecord(int index, TouchRecord& out) const = 0;

    // Replaces the current frame's touches. More than kMaxScriptedTouches (or a null array with a
    // count) is refused with a logged error and leaves the touches as they were; false then.
    virtual bool SetScriptedTouches(const Touch* touches, size_t count) = 0;
    // No touches.
    virtual void ClearScriptedTouches() = 0;
};

HostInput& GetHostInput();
