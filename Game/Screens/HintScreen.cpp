// The hint screen and its hint panels (HintScreen.h).

#include "Game/Screens/HintScreen.h"

#include "Game/Screens/HandView.h"
#include "Game/Screens/ScreenHooks.h"
#include "Game/Screens/SoundButton.h"
#include "Game/Screens/SwipeScreen.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// Takes a single hint from pending template to live panel to shown or hidden. SetPendingHint
// stores the template and rewinds the timers; UpdateBody, while the screen is visible, lets Tick
// count toward CreateHint and then lets UpdateHint step the panel by its kind. m_Created divides
// the two halves: Tick works only while it is false, UpdateHint only once it is true. HintPanel
// keeps its listed parts in step with its own visibility.
void HintPanel::SetPartsVisible(bool visible)
{
    for (std::int32_t i = 0; m_Parts != nullptr && i < m_Parts->GetCount(); ++i)
        if (MenuPanel* part = m_Parts->GetItem(i); Live(part))
            part->SetVisible(visible, false);
}

void HintPanel::StartBody()
{
    if (m_StartDone)
        return;
    // Set before the base body runs, so a Start that arrives during it returns early too.
    m_StartDone = true;
    MenuPanel::StartBody();
}

void HintPanel::OnShowBody()
{
    MenuPanel::OnShowBody();
    SetPartsVisible(true);
}

void HintPanel::OnHideBody()
{
    // Mirrors OnShowBody: the parts go before the panel, as they come after it when showing.
    SetPartsVisible(false);
    MenuPanel::OnHideBody();
}

void HintScreen::Construct()
{
    MenuScreen::Construct();
    m_Dismissed = GameEvent::New();
}

void HintScreen::SetPanels(SwipeScreen* swipe, HandView* hand)
{
    m_Swipe = swipe;
    m_Hand = hand;
}

void HintScreen::StartBody()
{
    MenuPanel::StartBody();
    const RunningLoaderView view = RunningLoader();
    m_Loader = view.loader;
    // Started before ShowTip(false), so the hide has the last word over what the tip panel's own
    // start does.
    if (Live(m_TipPanel))
        m_TipPanel->Start();
    ShowTip(false);
    get_Subscriptions()->SubscribeMethod<&HintScreen::OnBoardLoaded>(view.levelLoaded, this);
}

void HintScreen::UpdateBody()
{
    MenuPanel::UpdateBody();
    // A hidden screen only pauses the timers: time already counted is kept and goes on at the next
    // show.
    if (!get_IsVisible())
        return;
    // Tick goes first, so a panel made in this frame is already stepped by UpdateHint in the same
    // frame.
    Tick();
    UpdateHint();
}

void HintScreen::ShowTip(bool visible)
{
    if (Live(m_TipPanel))
        m_TipPanel->SetVisible(visible, false);
}

void HintScreen::OnBoardLoaded(Board*)
{
    ShowTip(false);
}

void HintScreen::SetPendingHint(HintPanel* hintTemplate)
{
    // Runs before the template check, so passing a null or destroyed template simply clears the
    // current hint.
    RemoveHint();
    if (!Live(hintTemplate))
        return;
    m_IdleTimer = 0.0f;
    m_Pending = hintTemplate;
    m_Countdown = 0.0f;
    // Lets Tick run again. It needs the idle timer rewound with it: a timer left above
    // kCreateDelay would make the panel on the next visible frame.
    m_Created = false;
}

void HintScreen::RemoveHint()
{
    if (Live(m_Hint))
    {
        m_Hint->Hide(false, true);
        RazezAraruz::Object::Destroy(m_Hint->get_gameObject());
        m_Hint = nullptr;
    }
    m_Pending = nullptr;
}

void HintScreen::OnDismiss()
{
    m_Dismissed->Raise();
}

void HintScreen::Tick()
{
    if (m_Created)
        return;
    m_IdleTimer += RazezAraruz::Time::get_deltaTime();
    // With 0.5 s frames the timer reads 0.5, 1.0, 1.5, and the hint is made on the third frame, as
    // 1.5 > 1.3.
    if (m_IdleTimer > kCreateDelay)
        CreateHint();
}

void HintScreen::CreateHint()
{
    if (Live(m_Pending))
    {
        auto* hint = RazezAraruz::Object::Instantiate<HintPanel>(m_Pending, get_transform());
        if (Live(hint))
        {
            m_Hint = hint;
            hint->get_gameObject()->SetActive(true);
            hint->Start();
            // The drag test applies to every kind, so a card hint made during a drag starts hidden
            // as well.
            hint->SetVisible(!IsDragging(), false);
        }
        m_Countdown = kShowCountdown;
    }
    // A dead template ends the hint for this level as a made one would.
    m_Pending = nullptr;
    m_Created = true;
}

void HintScreen::UpdateHint()
{
    if (!m_Created || !Live(m_Hint))
        return;
    switch (m_Hint->m_Kind)
    {
        case HintPanel::kSwipeHint:
            StepIdleHint(IsDragging());
            break;
        case HintPanel::kCardHint:
            StepIdleHint(HasSelectedCard());
            break;
        case HintPanel::kFirstMoveHint:
            // This kind waits for no input, so the countdown runs whenever the hint is hidden; the
            // test below hides it after a move.
            StepIdleHint(false);
            if (m_Hint->get_TargetAlpha() > 0.0f && !NoMoveMade())
                m_Hint->Hide(false, true);
            break;
        default:
            // Kept as it was made.
            break;
    }
}

void HintScreen::StepIdleHint(bool acting)
{
    // The hint counts as shown from the moment it was asked to show (a fade may still run).
    const bool shown = m_Hint->get_TargetAlpha() > 0.0f;
    if (!shown && !acting)
    {
        m_Countdown -= RazezAraruz::Time::get_deltaTime();
        // While moves are on the undo stack the countdown keeps falling below zero, so undoing
        // them all makes the hint due at the next idle step.
        if (m_Countdown <= 0.0f && NoMoveMade())
            m_Hint->Show(false, true);
        return;
    }
    // Reached while shown or acting, so a hint hidden by the player needs a full 1.5 idle seconds
    // to return.
    m_Countdown = kShowCountdown;
    if (shown && acting)
        m_Hint->Hide(false, true);
}

bool HintScreen::IsDragging()
{
    return Live(m_Swipe) && m_Swipe->get_IsDragging();
}

bool HintScreen::HasSelectedCard()
{
    return Live(m_Hand) && Live(m_Hand->get_SelectedView());
}

bool HintScreen::NoMoveMade()
{
    return RunningLoader().undoCount <= 0;
}
} // namespace Game

using Game::HintPanel;
using Game::HintScreen;

namespace Game
{
// The same member table is expanded for declarations in the header, for definitions here and for
// registration below, so a member is edited in one place.
#define SCRIPTING_MEMBERS_DEFINE HintPanel
#include "Game/Screens/HintPanel.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HintScreen
#include "Game/Screens/HintScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(HintPanel, Game::kGameNamespace, "HintPanel", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/HintPanel.members.inc"
}

SCRIPTING_CLASS(HintScreen, Game::kGameNamespace, "HintScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/HintScreen.members.inc"
}
