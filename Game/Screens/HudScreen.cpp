// The head-up display and its buttons (HudScreen.h).

#include "Game/Screens/HudScreen.h"

#include "Game/Board/BoardHooks.h"
#include "Game/Screens/ScreenHooks.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// Connects the display's buttons, title and undo state to the running loader. HudScreen::StartBody
// starts the buttons and records listeners in the screen's subscription set; clicks leave as the
// screen's own events, while the loader's events come in through UpdateUndo and OnBoardLoaded. A
// loaded board turns undo off, then supplies the level's name and its palette. The palette travels
// down from HudScreen to HudButton, to its palette button and to that button's colour group.
void PlayFocusSound()
{
    if (!ClickSoundSuppressed())
        PlayBoardSound(0);
}

// ---- PaletteButton ----

void PaletteButton::ApplyPalette(WorldPalette* palette)
{
    if (Live(m_ColorGroup))
        m_ColorGroup->ApplyPalette(palette);
}

// ---- HudButton ----

void HudButton::Construct()
{
    MenuPanel::Construct();
    m_Tinted = scripting::List<RazezAraruz::UI::Graphic*>::New();
    m_ButtonSubscriptions = SubscriptionSet::New();
}

void HudButton::SetEnabled(bool enabled)
{
    if (Live(m_Button))
        m_Button->SetInteractable(enabled);
    // The alpha is assigned, not multiplied, so disabling twice still leaves 0.5.
    if (Live(m_Fader))
        m_Fader->set_alpha(enabled ? kEnabledAlpha : kDisabledAlpha);
}

void HudButton::ApplyPalette(WorldPalette* palette)
{
    if (Live(m_Button))
        m_Button->ApplyPalette(palette);
    if (!Live(palette) || m_Tinted == nullptr)
        return;
    // Looked up once for the whole list, and only after the check above, as the lookup needs a
    // live palette.
    const RazezAraruz::Color colour = ColorOf(palette, PaletteColor::kButton);
    for (std::int32_t i = 0; i < m_Tinted->GetCount(); ++i)
        TintGraphic(m_Tinted->GetItem(i), colour);
}

// ---- HudScreen ----

void HudScreen::Construct()
{
    MenuScreen::Construct();
    // The click handlers raise these three without a null test, so they must exist before
    // StartBody subscribes the buttons.
    m_FirstButtonPressed = GameEvent::New();
    m_UndoPressed = GameEvent::New();
    m_ThirdButtonPressed = GameEvent::New();
}

void HudScreen::AwakeBody()
{
    MenuPanel::AwakeBody();
    // Loading a board does not reset the count, so title taps add up across levels.
    m_TapCount = 0;
}

void HudScreen::StartBody()
{
    MenuPanel::StartBody();
    // Pairs each button with a function that makes its click listener. The button fields are read
    // here, so one assigned after Start is not connected.
    const std::pair<HudButton*, ListenerMaker<HudScreen>> buttons[] = {
        {m_FirstButton, &GameEvent::MakeListener<&HudScreen::OnFirstClicked>},
        {m_UndoButton, &GameEvent::MakeListener<&HudScreen::OnUndoClicked>},
        {m_ThirdButton, &GameEvent::MakeListener<&HudScreen::OnThirdClicked>},
    };
    for (const auto& [button, handler] : buttons)
    {
        if (!Live(button))
            continue;
        // Started before its inner button is read and its events are subscribed.
        button->Start();
        SubscribeButton(button->get_Button(), handler);
    }
    SubscriptionSet* subscriptions = get_Subscriptions();
    // The title gets a click listener only: it plays no focus sound.
    if (Live(m_TitleButton))
        subscriptions->SubscribeMethod<&HudScreen::OnTitleTapped>(m_TitleButton->get_Clicked(), this);
    // The events come from the loader running at this moment; UpdateUndo asks for the running
    // loader again at each call.
    const RunningLoaderView loader = RunningLoader();
    m_Loader = loader.loader;
    subscriptions->SubscribeMethod<&HudScreen::OnBoardLoaded>(loader.levelLoaded, this);
    subscriptions->SubscribeMethod<&HudScreen::UpdateUndo>(loader.historyChanged, this);
    // Sets the first state, since a history change made before the subscription above raised
    // nothing here.
    UpdateUndo();
    // The shift is relative to the current position, so each run of this body on such a device
    // moves the display another 70 units.
    if (HasScreenInset())
        ShiftDown();
}

void HudScreen::SubscribeButton(MenuButton* button, ListenerMaker<HudScreen> onClick)
{
    SubscribeButtonEvents<&HudScreen::OnButtonFocus>(get_Subscriptions(), this, button, onClick);
}

void HudScreen::UpdateUndo()
{
    const RunningLoaderView loader = RunningLoader();
    // A count of 0 disables the button and 1 is enough to enable it.
    SetUndoEnabled(loader.undoCount > 0);
}

void HudScreen::SetUndoEnabled(bool enabled)
{
    if (Live(m_UndoButton))
        m_UndoButton->SetEnabled(enabled);
}

void HudScreen::ShiftDown()
{
    RazezAraruz::RectTransform* rect = get_RectTransform();
    if (rect == nullptr)
        return;
    RazezAraruz::Vector2 position = rect->get_anchoredPosition();
    // Lower on screen means a smaller y: an anchored y of -20 becomes -90.
    position.y -= kInsetShift;
    rect->set_anchoredPosition(position);
}

void HudScreen::ShowLevelName(Board* board)
{
    LevelData* level = board != nullptr ? board->get_Level() : nullptr;
    // Without a live level the name, frame and mark stay as the previous level left them.
    if (!Live(level))
        return;
    scripting::String* name = level->get_SaveId();
    if (Live(m_NameText))
        m_NameText->set_text(name);
    // The null test must come first, as it keeps a missing name away from the text conversion.
    if (Live(m_NameFrame))
        m_NameFrame->SetActive(name != nullptr && !Utf8Of(name).empty());
    // This mark also gates OnTitleTapped, which counts taps only while it is active.
    if (Live(m_CompletedMark))
        m_CompletedMark->SetActive(IsLevelCompletedInSave(level));
}

void HudScreen::OnBoardLoaded(Board*)
{
    // Done before the level and palette are looked up, so undo goes off even when either is
    // missing.
    SetUndoEnabled(false);
    // The event's argument is ignored; the board is read from the running game, as it is elsewhere
    // on these screens.
    Board* board = RunningBoard();
    ShowLevelName(board);
    LevelData* level = board != nullptr ? board->get_Level() : nullptr;
    WorldPalette* palette = Live(level) ? level->GetWorldPalette() : nullptr;
    // The name is already updated by now, so a missing palette costs only the colours.
    if (!Live(palette))
        return;
    for (HudButton* button : {m_FirstButton, m_UndoButton, m_ThirdButton})
        if (Live(button))
            button->ApplyPalette(palette);
    TintGraphic(m_NameText, ColorOf(palette, PaletteColor::kText));
}

void HudScreen::OnButtonFocus(MenuButton*)
{
    PlayFocusSound();
}

void HudScreen::OnTitleTapped()
{
    // Taps made while the mark is hidden are not counted, but they do not clear earlier ones.
    if (!Live(m_CompletedMark) || !m_CompletedMark->get_activeSelf())
        return;
    // Saturates at the top of the range. A plain increment there would overflow, and a negative
    // count would fail the test below.
    m_TapCount = SaturatingAdd(m_TapCount, 1);
    // The tenth tap gives 10 > 10, which is false; the eleventh is the first to pass.
    if (m_TapCount > kDeveloperTaps)
        EnableDeveloperMode();
}
} // namespace Game

using Game::HudButton;
using Game::HudScreen;
using Game::PaletteButton;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE PaletteButton
#include "Game/Screens/PaletteButton.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HudButton
#include "Game/Screens/HudButton.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HudScreen
#include "Game/Screens/HudScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(PaletteButton, Game::kGameNamespace, "PaletteButton", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/PaletteButton.members.inc"
}

SCRIPTING_CLASS(HudButton, Game::kGameNamespace, "HudButton", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/HudButton.members.inc"
}

SCRIPTING_CLASS(HudScreen, Game::kGameNamespace, "HudScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/HudScreen.members.inc"
}
