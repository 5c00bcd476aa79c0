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

namespace Game
{
struct LevelCompleteScreen : MenuScreen
{
    SCRIPTING_OBJECT(LevelCompleteScreen, MenuScreen)

    LevelEvent* m_LevelPicked;
    GameEvent* m_ActionAPressed;
    GameEvent* m_ActionBPressed;
    GameEvent* m_ActionCPressed;
    RazezAraruz::CanvasGroup* m_HeaderGroup;
    RazezAraruz::UI::Graphic* m_Accent;
    LevelEntryButton* m_EntryTemplate;
    RazezAraruz::CanvasGroup* m_WideGroup;
    RazezAraruz::CanvasGroup* m_NarrowGroup;
    PaletteButton* m_FixedButton;
    PaletteButton* m_PrimaryButton;
    PaletteButton* m_AlternativeButton;
    scripting::Dictionary<LevelData*, LevelEntryButton*>* m_Entries;
    SubscriptionSet* m_EntrySubscriptions;

    static constexpr std::int32_t kFanfareSound = 220;

    void Construct();
    LevelEvent* get_LevelPicked() { return m_LevelPicked; }
    GameEvent* get_ActionAPressed() { return m_ActionAPressed; }
    GameEvent* get_ActionBPressed() { return m_ActionBPressed; }
    GameEvent* get_ActionCPressed() { return m_ActionCPressed; }
    std::int32_t get_EntryCount() { return m_Entries->GetCount(); }

    bool ShowOnStartBody() { return false; }
    void StartBody();
    void OnShowBody();
    void HideBody();
    void Reset();
    void SetPrimary(bool primary);
    void ShowLevels(scripting::List<LevelData*>* levels);
    void HideLevels();
    void BuildEntries(scripting::List<LevelData*>* levels);
    void ClearEntries();
    void ApplyColours();
    void OnButtonFocus(MenuButton* button) { (void)button, PlayFocusSound(); }
    void OnLevelPicked(LevelData* level) { m_LevelPicked->Raise(level); }
    void OnFixedClicked() { m_ActionCPressed->Raise(); }
    void OnPrimaryClicked() { m_ActionAPressed->Raise(); }
    void OnAlternativeClicked() { m_ActionBPressed->Raise(); }

private:
    void SubscribeButton(MenuButton* button, ListenerMaker<LevelCompleteScreen> onClick);
};
} // namespace Game
