/*
 * Answers the engine's device queries from one in-memory state block, a bounded list of opened
 * URLs and the scripted touches. Setters store into the state and getters read it back, with no
 * hardware behind them. Nothing here takes a lock, so the calls have to stay on one thread.
 */
#include "PlatformDependent/Linux/Backends/Headless/DeviceServices.h"

#include <cmath>

#include "PlatformDependent/Linux/Backends/Headless/TouchSource.h"
#include "PlatformDependent/Linux/HostKeyboard.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// Most URLs kept; older ones are dropped first, so a script that opens URLs in a loop cannot grow
// the record without bound.
constexpr size_t kMaxRecordedURLs = 64;

// The member initializers are the start values, both at program start and after
// ResetDeviceServices.
struct DeviceState
{
    bool multiTouchEnabled = false;
    ScreenOrientation requestedOrientation = ScreenOrientation::kPortrait;
    bool autoRotation = false;
    int32_t enabledOrientations = 0xF;
    FullScreenMode fullScreenMode = FullScreenMode::kFullScreenWindow;
    float dpi = kDefaultScreenDpi;
};

DeviceState gState;

// Built on first use, so the list does not depend on the order in which globals of different
// source files are initialized.
dynamic_array<core::string>& RecordedURLs()
{
    static dynamic_array<core::string> urls(kMemString);
    return urls;
}

bool IsOrientationBit(EnabledOrientation orientation)
{
    // An enum variable can hold a value that matches no enumerator, such as two bits combined.
    // Those reach the false below, so one call cannot flip several switches.
    switch (orientation)
    {
        case EnabledOrientation::kPortrait:
        case EnabledOrientation::kPortraitUpsideDown:
        case EnabledOrientation::kLandscapeLeft:
        case EnabledOrientation::kLandscapeRight:
            return true;
    }
    return false;
}
} // namespace

bool InputGetTouchRecord(int index, TouchRecord& out)
{
    Touch touch;
    if (!InputGetTouch(index, touch))
        return false;
    // Value-initialized, so fields not assigned below, the delta among them, do not hold garbage.
    TouchRecord record{};
    record.fingerId = touch.fingerId;
    record.positionX = touch.positionX;
    record.positionY = touch.positionY;
    record.rawPositionX = touch.positionX;
    record.rawPositionY = touch.positionY;
    record.tapCount = touch.tapCount;
    record.phase = static_cast<int32_t>(touch.phase);
    record.type = touch.type;
    record.pressure = 1.0f;
    record.maximumPossiblePressure = 1.0f;
    out = record;
    return true;
}

void InputGetAcceleration(float& x, float& y, float& z)
{
    x = y = z = 0.0f;
}

bool InputGetTouchPressureSupported()
{
    return false;
}

bool InputIsMousePresent()
{
    return false;
}

int32_t HeadlessKeyboardStatus()
{
    const HostKeyboardCalls* keyboard = GetHostKeyboardCalls();
    // Looked up on each call, so the answer follows the keyboard calls installed at that moment.
    return keyboard != nullptr ? keyboard->getStatus() : kKeyboardStatusNone;
}

bool InputGetMultiTouchEnabled()
{
    return gState.multiTouchEnabled;
}

void InputSetMultiTouchEnabled(bool enabled)
{
    gState.multiTouchEnabled = enabled;
}

void ScreenRequestOrientation(ScreenOrientation orientation)
{
    gState.requestedOrientation = orientation;
    // Recomputed on each request: asking for kAutoRotation and then kPortrait leaves the flag
    // false. The per-orientation switches are not touched.
    gState.autoRotation = orientation == ScreenOrientation::kAutoRotation;
}

ScreenOrientation ScreenGetRequestedOrientation()
{
    return gState.requestedOrientation;
}

bool ScreenIsAutoRotationRequested()
{
    return gState.autoRotation;
}

void ScreenSetOrientationEnabled(EnabledOrientation orientation, bool enabled)
{
    if (!IsOrientationBit(orientation))
        return;
    // The enum value serves directly as the mask. With switches 0xF and a bit of 2, disabling
    // gives 0xF & ~2 = 0xD, and enabling again gives 0xF.
    const int32_t bit = static_cast<int32_t>(orientation);
    gState.enabledOrientations =
        enabled ? (gState.enabledOrientations | bit) : (gState.enabledOrientations & ~bit);
}

bool ScreenIsOrientationEnabled(EnabledOrientation orientation)
{
    return IsOrientationBit(orientation) &&
           (gState.enabledOrientations & static_cast<int32_t>(orientation)) != 0;
}

FullScreenMode ScreenGetFullScreenMode()
{
    return gState.fullScreenMode;
}

void ScreenSetFullScreenMode(FullScreenMode mode)
{
    gState.fullScreenMode = mode;
}

float DeviceScreenDpi()
{
    return gState.dpi;
}

// A density that is not a positive finite number is refused: scripts divide by it.
void SetDeviceScreenDpi(float dpi)
{
    // The negated comparison catches zero, negatives and NaN, which fails every comparison;
    // isfinite adds infinity. A refused value leaves the earlier density in place.
    if (!(dpi > 0.0f) || !std::isfinite(dpi))
    {
        ErrorStringMsg("SetDeviceScreenDpi: %g is not a screen density", static_cast<double>(dpi));
        return;
    }
    gState.dpi = dpi;
}

void PlatformOpenURL(const char* url)
{
    dynamic_array<core::string>& urls = RecordedURLs();
    // Making room before the push keeps the size at 64 or less. The 65th URL drops the first, so
    // index 0 then names the second one opened, and the count no longer tells how many calls were
    // made.
    if (urls.size() == kMaxRecordedURLs)
        urls.erase(urls.begin());
    urls.push_back(core::string(url != nullptr ? url : "", kMemString));
}

size_t GetOpenedURLCount()
{
    return RecordedURLs().size();
}

core::string GetOpenedURL(size_t index)
{
    const dynamic_array<core::string>& urls = RecordedURLs();
    return index < urls.size() ? urls[index] : core::string(kMemString);
}

void ResetDeviceServices()
{
    // Assigning a fresh DeviceState also covers fields added later. Scripted touches and the
    // installed keyboard live elsewhere and are not reset here.
    gState = DeviceState{};
    RecordedURLs().clear();
}
