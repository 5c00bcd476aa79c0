#pragma once
// Labelled buttons: the side buttons of the main menu and the services screen, and the base of the
// options rows.
//
// - UIMainMenuSideButtonData: a side button's icon, second image and label key (empty: no label).
// - LabelledButton: a sound button with a localised label, an icon and an extra decoration. SetIcon
//   and SetLabel (virtual, slots of MenuButtonVirtuals in MenuPanel.h) show the part they set;
//   ShowExtra, ShowIcon and ShowLabel switch a part's object.
// - SideButton: a labelled button with a second image; Setup shows a record (the label passed for
//   localisation, or hidden when the key is empty).
//
// Missing parts are skipped.
//
// Threads: main thread only.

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
struct LocalizedTMPText;
struct LabelledButton;

struct UIMainMenuSideButtonData
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/UIMainMenuSideButtonData.members.inc"
};
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::UIMainMenuSideButtonData)

namespace Game
{
struct LabelledButton : SoundButton
{
    SCRIPTING_OBJECT(LabelledButton, SoundButton)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/LabelledButton.members.inc"

    void SetIcon(RazezAraruz::Sprite* sprite)
    {
        scripting::VirtualsOf<MenuButtonVirtuals>(this).SetIcon(this, sprite);
    }
    void SetLabel(scripting::String* text, bool localize)
    {
        scripting::VirtualsOf<MenuButtonVirtuals>(this).SetLabel(this, text, localize);
    }
};

struct SideButton : LabelledButton
{
    SCRIPTING_OBJECT(SideButton, LabelledButton)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/SideButton.members.inc"
};
} // namespace Game
