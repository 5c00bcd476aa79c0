/*
 * Counts rotation attempts process-wide; relaxed ordering suffices for a tally that guards no
 * other data.
 */
#include "PlatformDependent/Linux/UIKit/UIViewController.h"

#include <atomic>

namespace
{
std::atomic<uint64_t> g_RotationAttempts{0};
}

void UIViewController::AttemptRotationToDeviceOrientation()
{
    g_RotationAttempts.fetch_add(1, std::memory_order_relaxed);
}

uint64_t UIViewController::RotationAttemptCount()
{
    return g_RotationAttempts.load(std::memory_order_relaxed);
}
