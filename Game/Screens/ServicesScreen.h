#pragma once
// The services screen: a column of side buttons built from three records when it starts (entry 1,
// 2 and 3 raise EntryChosen1, 2 and 3 with sound 1; focusing any plays sound 0 unless the input kit
// suppresses it), and a rate-the-game button offered once the chosen level is completed, the
// mobile services' rating rules allow a request and the player is signed in (at once, or when the
// sign-in completes if the conditions still hold). One press asks for the rating, says never again
// and hides the button for good.
//
// MainMenuScreen adds two side buttons: the fourth (raising FourthButtonClicked, disabled until the
// player is signed in) and, on portrait devices only, the fifth (FifthButtonClicked).
//
// The sign-in listeners reach the screen through a weak handle and leave on destruction. Missing
// templates or parents log once and build nothing.
//
// Threads: main thread only.

#include "Game/Screens/SideButton.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct ServicesScreen;

struct ServicesScreen : MenuScreen
{
    SCRIPTING_OBJECT(ServicesScreen, MenuScreen)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/ServicesScreen.members.inc"

    void BuildEntries()
    {
        scripting::VirtualsOf<MenuPanelVirtuals>(this).BuildEntries(this);
    }
    // The new entry (null when the template or parent is missing), its click going to `onClick` (a
    // listener of this screen's).
    // It is named `name`, so a path through the menu names one entry (the copies of the template
    // would all share the copy's name).
    SideButton* CreateEntry(UIMainMenuSideButtonData description, scripting::Delegate* onClick,
                            const char* name);

protected:
    // A sign-in listener calling `call` with this screen while it is there; returns the kit's handle.
    std::int32_t ListenForSignIn(void (*call)(ServicesScreen*));
    void StopListening(std::int32_t& handle);
};

inline GameEvent* ServicesScreen::get_EntryChosen1()
{
    return m_EntryChosen1;
}
inline GameEvent* ServicesScreen::get_EntryChosen2()
{
    return m_EntryChosen2;
}
inline GameEvent* ServicesScreen::get_EntryChosen3()
{
    return m_EntryChosen3;
}
inline RazezAraruz::Transform* ServicesScreen::get_EntryContainer()
{
    return m_EntryContainer;
}
inline bool ServicesScreen::ShowOnStartBody()
{
    return false;
}

struct MainMenuScreen : ServicesScreen
{
    SCRIPTING_OBJECT(MainMenuScreen, ServicesScreen)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/MainMenuScreen.members.inc"

    SideButton* get_FourthButton()
    {
        return m_FourthButton;
    }
};

inline GameEvent* MainMenuScreen::get_FourthButtonClicked()
{
    return m_FourthButtonClicked;
}
inline GameEvent* MainMenuScreen::get_FifthButtonClicked()
{
    return m_FifthButtonClicked;
}
inline void MainMenuScreen::OnFourthClicked()
{
    m_FourthButtonClicked->Raise();
}
inline void MainMenuScreen::OnFifthClicked()
{
    m_FifthButtonClicked->Raise();
}
} // namespace Game
