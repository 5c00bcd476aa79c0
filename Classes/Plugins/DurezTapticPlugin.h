#pragma once
// The haptic-feedback plug-in of the application layer: DurezTapticPlugin owns the prepared feedback
// generators (one notification generator, one selection generator, three impact generators whose
// index is their style) in a process-wide shared instance, and four C entries give the game's
// scripts the device's haptics. The shared instance is made by the first feedback call (not by the
// support test, which only asks whether the generator classes exist); the generators are prepared
// once, when it is made.
//
// An impact style outside 0..2 is ignored (the generators are indexed by style).
//
// Threads: the entries are called on the main thread; making the shared instance is serialised by
// a lock, the feedback calls take none.

#include <array>
#include <cstdint>

#include "PlatformDependent/Linux/UIKit/Feedback/FeedbackGenerator.h"

class DurezTapticPlugin
{
public:
    static constexpr std::int32_t kImpactStyles = 3;

    static DurezTapticPlugin& shared();
    // Whether the generator classes exist on this system (not whether there is haptic hardware).
    static bool isSupport();
    // Whether the shared instance has been made (for tests).
    static bool hasShared();

    DurezTapticPlugin();

    void notification(std::int32_t type);
    void selection();
    void impact(std::int32_t style);

    const uikit::UINotificationFeedbackGenerator& notificationGenerator() const { return m_Notification; }
    const uikit::UISelectionFeedbackGenerator& selectionGenerator() const { return m_Selection; }
    const uikit::UIImpactFeedbackGenerator& impactGenerator(std::int32_t style) const
    {
        return m_ImpactGenerators[style];
    }

private:
    uikit::UINotificationFeedbackGenerator m_Notification;
    uikit::UISelectionFeedbackGenerator m_Selection;
    std::array<uikit::UIImpactFeedbackGenerator, kImpactStyles> m_ImpactGenerators; // index = style
};

// The entries managed code calls directly.
extern "C"
{
    void TapticNotification(std::int32_t type);
    void TapticSelection();
    void TapticImpact(std::int32_t style);
    std::int32_t TapticIsSupported();
}
