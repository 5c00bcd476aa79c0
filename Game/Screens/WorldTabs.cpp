// World tabs and world buttons (WorldTabs.h).

#include "Game/Screens/WorldTabs.h"

#include "Game/Board/BoardHooks.h"
#include "Game/Screens/ScreenHooks.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// ---- WorldButton ----

void WorldButton::Construct()
{
    SoundButton::Construct();
    m_WorldClicked = WorldEvent::New();
    m_ButtonSubscriptions = SubscriptionSet::New();
}

void WorldButton::OnClickBody()
{
    // The base click runs first, so its effects come before those of the WorldClicked listeners.
    SoundButton::OnClickBody();
    m_WorldClicked->Raise(m_World);
}

void WorldButton::Setup(LevelList* world)
{
    m_World = world;
    // Drawn once by hand, because the events below may not fire for a long time.
    Refresh();
    // A button with m_StaticProgress set ignores the all-levels-unlocked event but still redraws
    // when a save is loaded.
    if (!m_StaticProgress)
        m_ButtonSubscriptions->SubscribeMethod<&WorldButton::Refresh>(AllLevelsUnlockedEvent(), this);
    m_ButtonSubscriptions->SubscribeMethod<&WorldButton::Refresh>(SaveLoadedEvent(), this);
}

// Redraws the face colour and the completed mark from the world's current state. A missing or
// empty world looks closed and unmarked. Otherwise the first level alone decides the colour: a
// world with level one unlocked and the rest locked looks open. The mark needs both the main and
// the extra levels completed.
void WorldButton::Refresh()
{
    scripting::List<LevelData*>* levels = Live(m_World) ? m_World->GetAllLevels() : nullptr;
    if (levels == nullptr || levels->GetCount() == 0)
    {
        if (Live(m_CompletedMark))
            m_CompletedMark->SetActive(false);
        TintGraphic(m_Face, kClosedColor);
        return;
    }
    LevelData* first = levels->GetItem(0);
    TintGraphic(m_Face, Live(first) && first->IsUnlocked() ? kOpenColor : kClosedColor);
    if (Live(m_CompletedMark))
        m_CompletedMark->SetActive(m_World->AllMainCompleted() && m_World->AllExtraCompleted());
}

void WorldButton::SetSelected(bool value)
{
    // The state is stored even when there is no face to show it on.
    m_Selected = value;
    if (Live(m_Face))
        m_Face->set_sprite(value ? m_SelectedSprite : m_NormalSprite);
}

void WorldButton::OnDestroy()
{
    if (m_ButtonSubscriptions != nullptr)
        m_ButtonSubscriptions->UnsubscribeAll();
    MenuButton::OnDestroy();
}

// ---- WorldTabs ----

void WorldTabs::Construct()
{
    MenuPanel::Construct();
    m_WorldChosen = WorldEvent::New();
    m_PreviousPressed = GameEvent::New();
    m_NextPressed = GameEvent::New();
    m_Buttons = scripting::List<WorldButton*>::New();
    m_TabSubscriptions = SubscriptionSet::New();
}

// Hooks up one arrow; a missing one is skipped, so a row may have one arrow or none. Both focus
// events share a handler, while the click listener is passed in because previous and next lead to
// different methods.
void WorldTabs::ListenToArrow(MenuButton* arrow, ListenerMaker<WorldTabs> onClick)
{
    if (!Live(arrow))
        return;
    m_TabSubscriptions->SubscribeMethod<&WorldTabs::OnArrowFocus>(arrow->get_ButtonEventA(), this);
    m_TabSubscriptions->SubscribeMethod<&WorldTabs::OnArrowFocus>(arrow->get_ButtonEventC(), this);
    m_TabSubscriptions->SubscribeMethod(arrow->get_Clicked(), this, onClick);
}

void WorldTabs::StartBody()
{
    MenuPanel::StartBody();
    if (Live(m_ButtonTemplate))
        m_ButtonTemplate->get_gameObject()->SetActive(false);
    ListenToArrow(m_PreviousArrow, &GameEvent::MakeListener<&WorldTabs::OnPreviousClicked>);
    ListenToArrow(m_NextArrow, &GameEvent::MakeListener<&WorldTabs::OnNextClicked>);
}

void WorldTabs::Build(LevelSelectData* data)
{
    // Runs before the checks, so null data or a missing template leaves an empty row instead of
    // the old buttons.
    Clear();
    if (!Live(data))
        return;
    if (!Live(m_ButtonTemplate) || !Live(m_Row))
    {
        LogMissingOnce(this, Live(m_ButtonTemplate) ? "button row" : "button template",
                       m_MissingTemplateLogged);
        return;
    }
    scripting::List<LevelList*>* worlds = data->get_Worlds();
    for (std::int32_t i = 0; worlds != nullptr && i < worlds->GetCount(); ++i)
    {
        auto* button = RazezAraruz::Object::Instantiate<WorldButton>(m_ButtonTemplate, m_Row);
        if (!Live(button))
            continue;
        // A dead world in the list still gets a button, which Refresh draws as closed.
        button->Setup(worlds->GetItem(i));
        m_TabSubscriptions->SubscribeMethod<&WorldTabs::OnArrowFocus>(button->get_ButtonEventA(), this);
        m_TabSubscriptions->SubscribeMethod<&WorldTabs::OnArrowFocus>(button->get_ButtonEventC(), this);
        m_TabSubscriptions->SubscribeMethod<&WorldTabs::OnWorldClicked>(button->get_WorldClicked(), this);
        button->get_gameObject()->SetActive(true);
        // Puts the normal sprite on the clone, whatever the template was showing; Select marks the
        // chosen button later.
        button->SetSelected(false);
        m_Buttons->Add(button);
    }
}

void WorldTabs::Clear()
{
    for (std::int32_t i = 0; i < m_Buttons->GetCount(); ++i)
        if (WorldButton* button = m_Buttons->GetItem(i); Live(button))
            RazezAraruz::Object::Destroy(button->get_gameObject());
    m_Buttons->Clear();
}

// Makes one world current and updates the buttons to match. Choosing the current world again
// returns early, so neither the sprites nor the event are touched. Passing raise as false moves
// the highlight without telling the WorldChosen listeners, for a caller that already knows of the
// change.
void WorldTabs::Select(LevelList* world, bool raise)
{
    if (world == m_SelectedWorld)
        return;
    m_SelectedWorld = world;
    for (std::int32_t i = 0; i < m_Buttons->GetCount(); ++i)
        if (WorldButton* button = m_Buttons->GetItem(i); Live(button))
            button->SetSelected(button->m_World == world);
    if (raise)
        m_WorldChosen->Raise(world);
}

void WorldTabs::OnWorldClicked(LevelList* world)
{
    // Played before Select, so clicking the world that is already selected still makes a sound
    // although nothing else happens.
    PlayBoardSound(1);
    Select(world, true);
}

// Shared by the arrows and the world buttons; the sender is ignored because the focus sound is the
// same for both.
void WorldTabs::OnArrowFocus(MenuButton*)
{
    if (!ClickSoundSuppressed())
        PlayBoardSound(0);
}

void WorldTabs::OnDestroy()
{
    // The set holds the arrow subscriptions from StartBody as well as those Build made for the
    // buttons, so one call drops both. It is null if Construct has not run.
    if (m_TabSubscriptions != nullptr)
        m_TabSubscriptions->UnsubscribeAll();
}
} // namespace Game

using Game::WorldButton;
using Game::WorldTabs;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE WorldButton
#include "Game/Screens/WorldButton.members.inc"
} // namespace Game

SCRIPTING_CLASS(WorldButton, Game::kGameNamespace, "WorldButton", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/WorldButton.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE WorldTabs
#include "Game/Screens/WorldTabs.members.inc"
} // namespace Game

SCRIPTING_CLASS(WorldTabs, Game::kGameNamespace, "WorldTabs", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/WorldTabs.members.inc"
}
