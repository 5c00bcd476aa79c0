#pragma once
// The options screen: a vertical list built at start from three templates (option rows with a name
// and a value, plain buttons, section headings). It edits the game's settings (language, music and
// sound volume, haptics, low frame rate, inverted swipe), opens the achievements view (not on
// landscape devices; disabled until the player is signed in) and raises BackPressed for its back
// button. In developer mode the list ends with a button that unlocks every level.
//
// Its labels and values are localisation keys of the game; volumes show as numbers with a suffix,
// 0 as the word for off. NextLanguage steps through the languages that have tables, in menu order,
// wrapping; with none it keeps the language.
//
// It stands on the game root and its settings, so it lives on the flow's floor.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Screens/SideButton.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Transform;
}

namespace Game
{
struct LocalizedTMPText;

struct OptionRow : LabelledButton
{
    SCRIPTING_OBJECT(OptionRow, LabelledButton)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/OptionRow.members.inc"
};

struct OptionsScreen : MenuScreen
{
    SCRIPTING_OBJECT(OptionsScreen, MenuScreen)

    static constexpr const char* kAchievementsKey = "options_achievements";
    static constexpr const char* kLanguageKey = "options_language";
    static constexpr const char* kAudioKey = "options_audio";
    static constexpr const char* kMusicKey = "options_music";
    static constexpr const char* kSoundKey = "options_sound";
    static constexpr const char* kHapticsKey = "options_haptics";
    static constexpr const char* kFrameRateKey = "options_low_frame_rate";
    static constexpr const char* kInvertKey = "options_swipe";
    static constexpr const char* kInvertOnKey = "options_swipe_inverted";
    static constexpr const char* kInvertOffKey = "options_swipe_natural";
    static constexpr const char* kBackKey = "options_back";
    static constexpr const char* kUnlockKey = "options_unlock_all";
    static constexpr const char* kOnKey = "options_on";
    static constexpr const char* kOffKey = "options_off";
    // The key naming a language: the prefix and the language's identifier.
    static constexpr const char* kLanguageNamePrefix = "language_";
    static constexpr const char* kVolumeSuffix = "%";

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/OptionsScreen.members.inc"
    std::int32_t m_SignInHandle;    // run-time: the sign-in listener, 0 when none
    scripting::GCHandle m_WeakSelf; // run-time: the weak handle the listener holds

    // A row's click handler: &GameEvent::MakeListener<&OptionsScreen::NextLanguage>, say.
    using RowHandler = GameEvent::ListenerMaker<OptionsScreen>;
    LabelledButton* AddButton(scripting::String* label, RowHandler handler);
    OptionRow* AddRow(scripting::String* name, scripting::String* value, RowHandler handler,
                      bool localiseValue);
    LocalizedTMPText* AddHeading(scripting::String* key);
    // The volume's value text and whether it is a localisation key.
    static scripting::String* VolumeText(std::int32_t volume, bool& localise);

private:
    void SubscribeRow(LabelledButton* button, RowHandler handler);
    void SetVolumeRow(OptionRow* row, std::int32_t volume);
    void Select(MenuButton* button);
};

inline GameEvent* OptionsScreen::get_BackPressed()
{
    return m_BackPressed;
}
inline bool OptionsScreen::ShowOnStartBody()
{
    return false;
}
inline void OptionsScreen::RaiseBackPressed()
{
    m_BackPressed->Raise();
}

// The language after `current` among `languages` (wrapping); `current` itself when the list is
// empty, the first when `current` is not in it.
std::string NextLanguageOf(const std::string& current, const std::vector<std::string>& languages);
} // namespace Game
