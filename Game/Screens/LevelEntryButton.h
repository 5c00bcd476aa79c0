#pragma once
// A level entry: one level on a world page, on the level complete screen or at the end of the
// credits. It shows the level's preview tinted by its lock state, frames in the palette's main
// colour, the level's name (its display name, when the entry has a name text) and three marks
// (completed, extra level, last played). Clicking an unlocked entry raises
// LevelPicked with the level; clicking a locked one plays the error sound (2), raises Clicked, gives
// a haptic impact of style 1 and flashes the red overlay for 0.3 s (a second click restarts the
// flash from alpha 0).
//
// Setup refreshes the entry and keeps it fresh: a locked entry listens to the game root's
// AllLevelsUnlocked event, every entry to the save system's Loaded event (both through the screens'
// hooks); destroying the entry drops them. Missing parts (marks, frames, preview, flash) are
// skipped; a missing level leaves the entry as it is.
//
// SpecialLevelEntry adds a colour group tinted by ApplyPalette.
//
// Threads: main thread only.

#include "Game/Screens/SoundButton.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Coroutine;
namespace UI
{
struct RawImage;
}
} // namespace RazezAraruz

namespace scripting
{
struct IEnumerator;
}

namespace TextMesh
{
struct TMP_TextBase;
}

namespace Game
{
struct LevelEntryButton;
using LevelEvent = GameEventOf<LevelData*>;
using EntryEvent = GameEventOf<LevelEntryButton*>;

struct LevelEntryButton : SoundButton
{
    SCRIPTING_OBJECT(LevelEntryButton, SoundButton)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/LevelEntryButton.members.inc"

    static constexpr float kFlashDuration = 0.3f;
    static constexpr RazezAraruz::Color kUnlockedTint{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr RazezAraruz::Color kLockedTint{0.0f, 0.0f, 0.1f, 0.5f};
    static constexpr RazezAraruz::Color kFlashColor{1.0f, 0.3f, 0.3f, 0.5f};
    static constexpr RazezAraruz::Color kLockedExtraTint{1.0f, 1.0f, 1.0f, 0.5f};

    bool get_Unlocked()
    {
        return m_Unlocked;
    }
    bool get_IsFlashing()
    {
        return m_FlashRoutine != nullptr;
    }

    // Clears the handle when the routine that ends is the stored one.
    void FlashEnded()
    {
        m_FlashRoutine = nullptr;
    }

private:
    SubscriptionSet* Subscriptions();
};

inline LevelEvent* LevelEntryButton::get_LevelPicked()
{
    return m_LevelPicked;
}
inline LevelData* LevelEntryButton::get_Level()
{
    return m_Level;
}
inline void LevelEntryButton::OnProgressChanged()
{
    Refresh();
}

struct SpecialLevelEntry : LevelEntryButton
{
    SCRIPTING_OBJECT(SpecialLevelEntry, LevelEntryButton)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/SpecialLevelEntry.members.inc"
};
} // namespace Game
