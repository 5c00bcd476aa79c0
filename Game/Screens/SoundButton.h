#pragma once
// Two small building blocks of the screens.
//
// - SoundButton: a menu button that clicks audibly. OnClick gives a selection haptic (through the
//   haptics switch), plays the click (the audio source restarted from the start when it and its clip
//   are there) and then clicks as the base button does. Rebind rebinds the optional animator.
// - ColorGroup: a panel with three lists of graphics that ApplyPalette tints with a palette's three
//   group colours (missing graphics skipped, nothing for a missing palette).
//
// Palette colours, in the palette's field order (WorldPalette): the main colour (m_BaseColor: the
// transitions', the camera background's and the entry frames'), then card face, card detail, card
// flash, the three group colours, the button colour and the text colour (m_UiColor0 to 7).
//
// Threads: main thread only.

#include "Game/Board/LevelAssets.h"
#include "Game/Screens/MenuPanel.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct AudioSource;
struct Animator;
namespace UI
{
struct Graphic;
}
} // namespace RazezAraruz

namespace Game
{
// The palette's colours by role; white without a palette.
enum class PaletteColor
{
    kMain = -1,
    kCardFace = 0,
    kCardDetail = 1,
    kCardFlash = 2,
    kGroupOne = 3,
    kGroupTwo = 4,
    kGroupThree = 5,
    kButton = 6,
    kText = 7,
};
RazezAraruz::Color ColorOf(WorldPalette* palette, PaletteColor role);

// Whether the engine object is there (not null and not destroyed).
inline bool Live(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

// Logs once per owner and what is missing (the flag is the owner's): "<Class> '<name>' has no <what>".
void LogMissingOnce(RazezAraruz::Component* owner, const char* what, bool& logged);

struct SoundButton : MenuButton
{
    SCRIPTING_OBJECT(SoundButton, MenuButton)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/SoundButton.members.inc"
};

struct ColorGroup : MenuPanel
{
    SCRIPTING_OBJECT(ColorGroup, MenuPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/ColorGroup.members.inc"
};

// Sets the graphic's colour when it is there.
void TintGraphic(RazezAraruz::UI::Graphic* graphic, RazezAraruz::Color color);
} // namespace Game
