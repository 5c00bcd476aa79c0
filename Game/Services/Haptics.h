#pragma once
// The haptic plug-in: the native table the device's haptic engine fills (DurezTapticPlugin), and
// Haptics, the game's calls into it. Without a plug-in every call does nothing and IsSupported
// answers false. This host has no haptic engine: tests (and a host that wants to show them) register
// the recording plug-in, which counts what it was asked for.
//
// Every game feedback goes through HapticFeedback (its Enabled switch); only it and the options call
// Haptics directly.
//
// Threads: main thread only.

#include <cstdint>

namespace Game
{
struct DurezTapticPlugin
{
    bool (*isSupported)() = nullptr;
    void (*notification)(std::int32_t type) = nullptr;
    void (*impact)(std::int32_t style) = nullptr;
    void (*selection)() = nullptr;
};

struct Haptics
{
    // Installs the plug-in (copied); null removes it.
    static void SetPlugin(const DurezTapticPlugin* plugin);
    static bool IsSupported();
    static void Notification(std::int32_t type);
    static void Impact(std::int32_t style);
    static void Selection();
};

// What the recording plug-in was asked for since its counts were last reset.
struct RecordedHaptics
{
    std::int32_t notifications = 0;
    std::int32_t impacts = 0;
    std::int32_t selections = 0;
    std::int32_t lastNotification = -1;
    std::int32_t lastImpact = -1;
};

// The recording plug-in (it reports support); its counts, and their reset.
const DurezTapticPlugin& RecordingTapticPlugin();
const RecordedHaptics& RecordedHapticCalls();
void ResetRecordedHaptics();
} // namespace Game
