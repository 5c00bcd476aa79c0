#pragma once
// The screen state the managed Screen bindings answer from when the platform runtime has installed
// it (the phone's screen manager): orientation requests and the enabled mask go to it, and the
// current resolution and the safe area come from it while it has them. Without it, or when it has no
// size or safe area yet, the bindings answer from the host screen and device. The seam sits below
// both, so the screen manager installs it without reaching the bindings' floor above it.
//
// Threads: main thread (installed at start-up and shutdown, read by the bindings).

#include <cstdint>

struct ScreenBindingServices
{
    // Orientation codes 0..5; the mask has bit o - 1 for orientation o.
    void (*requestOrientation)(int32_t orientation);
    void (*setOrientationEnabled)(uint32_t bits, bool enabled);
    bool (*isOrientationEnabled)(int32_t orientation);
    // False while the state has no size (or no safe area).
    bool (*currentResolution)(int32_t& width, int32_t& height, int32_t& refreshRate);
    bool (*safeArea)(float& x, float& y, float& width, float& height);
};

// Null uninstalls. The table must outlive its installation.
void InstallScreenBindingServices(const ScreenBindingServices* services);
const ScreenBindingServices* GetScreenBindingServices();
