#pragma once
// The world tabs: one button per world and two arrows above the level select's pages. Exactly one
// world is the selected tab; Select changes it (nothing at all when it is already selected) and, when
// asked, raises WorldChosen. The arrows raise PreviousPressed and NextPressed; focusing any button
// plays sound 0 unless the input kit suppresses it, a tab click plays sound 1.
//
// A world button shows its world open (its first level unlocked) or closed, and a completed mark when
// every main and extra level is completed; a world without levels shows closed and unmarked. It
// refreshes on the game root's AllLevelsUnlocked (unless its progress is static) and on the save
// system's Loaded event; destroying it drops them.
//
// Threads: main thread only.

#include "Game/Board/LevelSelectData.h"
#include "Game/Screens/SoundButton.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Sprite;
namespace UI
{
struct Image;
}
} // namespace RazezAraruz

namespace Game
{
using WorldEvent = GameEventOf<LevelList*>;

struct WorldButton : SoundButton
{
    SCRIPTING_OBJECT(WorldButton, SoundButton)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/WorldButton.members.inc"

    static constexpr RazezAraruz::Color kOpenColor{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr RazezAraruz::Color kClosedColor{0.7f, 0.8f, 0.8f, 1.0f};

    LevelList* get_World()
    {
        return m_World;
    }
    bool get_Selected()
    {
        return m_Selected;
    }
};

inline WorldEvent* WorldButton::get_WorldClicked()
{
    return m_WorldClicked;
}

struct WorldTabs : MenuPanel
{
    SCRIPTING_OBJECT(WorldTabs, MenuPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/WorldTabs.members.inc"

    scripting::List<WorldButton*>* get_Buttons()
    {
        return m_Buttons;
    }

private:
    void ListenToArrow(MenuButton* arrow, ListenerMaker<WorldTabs> onClick);
};

inline WorldEvent* WorldTabs::get_WorldChosen()
{
    return m_WorldChosen;
}
inline GameEvent* WorldTabs::get_PreviousPressed()
{
    return m_PreviousPressed;
}
inline GameEvent* WorldTabs::get_NextPressed()
{
    return m_NextPressed;
}
inline LevelList* WorldTabs::get_SelectedWorld()
{
    return m_SelectedWorld;
}
inline void WorldTabs::OnPreviousClicked()
{
    m_PreviousPressed->Raise();
}
inline void WorldTabs::OnNextClicked()
{
    m_NextPressed->Raise();
}
} // namespace Game
