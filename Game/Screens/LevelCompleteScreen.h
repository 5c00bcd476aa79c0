#pragma once
// The level complete screen: hidden at start; showing it fades its three groups in (the narrow one
// only on portrait devices), colours it with the finished level's palette, plays the fanfare (220).
// Three palette buttons: the fixed one raises ActionCPressed, the primary one ActionAPressed, the
// alternative ActionBPressed; SetPrimary shows one of the two that take turns and selects it. The
// primary button takes the palette of the world after the current one (none on the last world: it
// keeps its colours). ShowLevels lists level entries (picked ones raise LevelPicked); Hide resets
// the screen (alphas 0, the alternative shown, no entries) before hiding it.
//
// Missing groups, buttons, template or level parts are skipped.
//
// Threads: main thread only.

#include "Game/Screens/HudScreen.h"
#include "Game/Screens/LevelEntryButton.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
using LevelEntryMap = scripting::Dictionary<LevelData*, LevelEntryButton*>;

struct LevelCompleteScreen : MenuScreen
{
    SCRIPTING_OBJECT(LevelCompleteScreen, MenuScreen)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/LevelCompleteScreen.members.inc"

    static constexpr std::int32_t kFanfareSound = 220;

    std::int32_t get_EntryCount()
    {
        return m_Entries->GetCount();
    }

private:
    void SubscribeButton(MenuButton* button, ListenerMaker<LevelCompleteScreen> onClick);
};

inline LevelEvent* LevelCompleteScreen::get_LevelPicked()
{
    return m_LevelPicked;
}
inline GameEvent* LevelCompleteScreen::get_ActionAPressed()
{
    return m_ActionAPressed;
}
inline GameEvent* LevelCompleteScreen::get_ActionBPressed()
{
    return m_ActionBPressed;
}
inline GameEvent* LevelCompleteScreen::get_ActionCPressed()
{
    return m_ActionCPressed;
}
inline bool LevelCompleteScreen::ShowOnStartBody()
{
    return false;
}
inline void LevelCompleteScreen::OnButtonFocus(MenuButton* button)
{
    (void)button, PlayFocusSound();
}
inline void LevelCompleteScreen::OnLevelPicked(LevelData* level)
{
    m_LevelPicked->Raise(level);
}
inline void LevelCompleteScreen::OnFixedClicked()
{
    m_ActionCPressed->Raise();
}
inline void LevelCompleteScreen::OnPrimaryClicked()
{
    m_ActionAPressed->Raise();
}
inline void LevelCompleteScreen::OnAlternativeClicked()
{
    m_ActionBPressed->Raise();
}
} // namespace Game
