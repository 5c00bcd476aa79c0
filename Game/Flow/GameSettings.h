#pragma once
// The game's options over the save system: each option is read with the save system's typed read
// under its own key with its default, and written with its typed write (saved at once). The
// constructor applies the stored language and haptics options and the frame rate.
//
// Defaults: haptics on, drag not inverted, the device's language (its supported identifier), the full
// frame rate (60; the reduced one is 30), music and sounds at 70 of 100, option level 1 (of 0..2).
// Volumes are kept within 0 and 100; an option level outside 0..2 reads as the default.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct SaveSystem;

struct GameSettings : scripting::Object
{
    SCRIPTING_OBJECT(GameSettings, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/GameSettings.members.inc"

    static constexpr const char* kHapticsKey = "option_haptics";
    static constexpr const char* kInvertDragKey = "option_invert_drag";
    static constexpr const char* kLanguageKey = "option_language";
    static constexpr const char* kLowFrameRateKey = "option_low_frame_rate";
    static constexpr const char* kMusicVolumeKey = "option_music_volume";
    static constexpr const char* kSoundVolumeKey = "option_sound_volume";
    static constexpr const char* kOptionLevelKey = "option_level";
    static constexpr std::int32_t kDefaultVolume = 70;
    static constexpr std::int32_t kMaxVolume = 100;
    static constexpr std::int32_t kDefaultOptionLevel = 1;
    static constexpr std::int32_t kOptionLevels = 3;
    static constexpr std::int32_t kFullFrameRate = 60;
    static constexpr std::int32_t kLowFrameRate = 30;

    static GameSettings* New(SaveSystem* saveSystem);
};
} // namespace Game
