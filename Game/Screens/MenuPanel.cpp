// Panels, screens and buttons (MenuPanel.h).

#include "Game/Screens/MenuPanel.h"
#include "Game/Core/SubscriptionSet.h"

#include <limits>
#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::CanvasGroup;
using RazezAraruz::Object;

// Names the object's actual class, as in "MenuButton 'Play' has no Button: it does nothing." The
// name stays empty for a destroyed owner, but the pointer must not be null, since its class is
// read either way.
void LogMissing(RazezAraruz::Component* owner, const char* what)
{
    std::string name;
    if (Object::op_Implicit(owner))
        scripting::StringToUtf8(owner->get_gameObject()->get_name(), name);
    const std::string text = std::string(scripting::ClassGetName(owner->m_Class)) + " '" + name +
                             "' has no " + what + ": it does nothing.";
    RazezAraruz::Debug::LogErrorWithContext(scripting::StringNew(text.c_str()), owner);
}
} // namespace

// ---- MenuPanel ----

void MenuPanel::Construct()
{
    // The target starts at 1 to match a shown panel, and the flow target at -1, outside the alpha
    // range, to mean that no Show or Hide has been asked for.
    EnsureEvents();
    m_FadeInDuration = 1.0f;
    m_FadeOutDuration = 1.0f;
    m_TargetAlpha = 1.0f;
    m_FlowTarget = -1.0f;
}

// Creates only what is missing, so an event that already has listeners is kept. It is repeated
// before each raise, which makes a null event impossible there.
void MenuPanel::EnsureEvents()
{
    if (m_Shown == nullptr)
        m_Shown = PanelEvent::New();
    if (m_Hidden == nullptr)
        m_Hidden = PanelEvent::New();
}

CanvasGroup* MenuPanel::Group()
{
    return Object::op_Implicit(m_CanvasGroup) ? m_CanvasGroup : nullptr;
}

RazezAraruz::RectTransform* MenuPanel::get_RectTransform()
{
    return RazezAraruz::UI::CachedRectTransform(this, m_RectTransform);
}

// Goes by the present alpha, not the target: a panel fading out counts as visible until it reaches
// 0, and one about to fade in from 0 does not yet.
bool MenuPanel::get_IsVisible()
{
    CanvasGroup* group = Group();
    return group != nullptr && group->get_alpha() > 0.0f;
}

// Leaves the target as it is, so with fading on the next FadeStep moves the alpha back toward the
// target.
void MenuPanel::SetAlpha(float alpha)
{
    if (CanvasGroup* group = Group())
        group->set_alpha(alpha);
}

void MenuPanel::Show(bool immediate, bool notify)
{
    ChangeVisibility(true, immediate, notify);
}

void MenuPanel::Hide(bool immediate, bool notify)
{
    ChangeVisibility(false, immediate, notify);
}

// Show and Hide are mirrors: touches switch first, then the hook, the target and (unless a fade
// completes it) the alpha and the event.
void MenuPanel::ChangeVisibility(bool show, bool immediate, bool notify)
{
    CanvasGroup* group = Group();
    if (group == nullptr)
        return;
    // Taken before the hooks run, since the entrance animation depends on whether the panel was
    // visible before this call.
    const bool wasVisible = group->get_alpha() > 0.0f;
    EnsureEvents();
    group->set_blocksRaycasts(show);
    group->set_interactable(show);
    // The hook runs before the target is set: a Show or Hide made inside it has its target
    // overwritten below.
    if (show)
        OnShow();
    else
        OnHide();
    if (show && !wasVisible)
        ReplayShowAnimation();
    m_TargetAlpha = show ? 1.0f : 0.0f;
    m_FlowTarget = m_TargetAlpha;
    // From here FadeStep finishes the change and raises the event, whatever notify says. notify
    // only matters on the immediate path. If the alpha already equals the target, FadeStep has
    // nothing to do and no event follows.
    if (m_FadeEnabled && !immediate)
        return;
    // The alpha is in place before the event, so listeners that read IsVisible see the finished
    // state.
    SetAlpha(m_TargetAlpha);
    if (notify)
        (show ? m_Shown : m_Hidden)->Raise(this);
}

// A panel that was hidden plays its animator's default state (its entrance) from the start.
void MenuPanel::ReplayShowAnimation()
{
    auto* animator = GetComponent<RazezAraruz::Animator>();
    if (Object::op_Implicit(animator) && animator->get_isInitialized())
        animator->Rebind();
}

// Always asks for notification; callers that need a silent change use Show or Hide directly.
void MenuPanel::SetVisible(bool visible, bool immediate)
{
    if (visible)
        Show(immediate, true);
    else
        Hide(immediate, true);
}

// With a fade-in of 0.5 s and frames of 0.02 s the alpha gains 0.04 a frame. Once it equals the
// target the early return keeps the event from being raised again each frame.
void MenuPanel::FadeStep()
{
    CanvasGroup* group = Group();
    if (group == nullptr)
        return;
    const float alpha = group->get_alpha();
    if (alpha == m_TargetAlpha)
        return;
    // The direction also picks the duration, so a fade reversed halfway continues from the present
    // alpha at the other direction's speed.
    const float direction = m_TargetAlpha - alpha >= 0.0f ? 1.0f : -1.0f;
    // The smallest positive float keeps a duration of 0 from dividing by zero.
    const float duration =
        (direction > 0.0f ? m_FadeInDuration : m_FadeOutDuration) + std::numeric_limits<float>::denorm_min();
    // With a duration of 0 the quotient overflows to infinity, which the clamp below turns into
    // exactly 0 or 1. In a frame with no elapsed time it is 0 rather than NaN, and the alpha stays
    // put.
    group->set_alpha(alpha + direction * (RazezAraruz::Time::get_deltaTime() / duration));
    float stepped = group->get_alpha();
    // Clamping is what makes the exact comparison below work: a step from 0.98 to 1.02 becomes 1,
    // equal to the target.
    stepped = stepped < 0.0f ? 0.0f : (stepped > 1.0f ? 1.0f : stepped);
    group->set_alpha(stepped);
    const float arrived = group->get_alpha();
    if (arrived != m_TargetAlpha)
        return;
    EnsureEvents();
    if (arrived == 1.0f)
        m_Shown->Raise(this);
    else if (arrived == 0.0f)
        m_Hidden->Raise(this);
}

void MenuPanel::UpdateBody()
{
    if (m_FadeEnabled)
        FadeStep();
}

void MenuPanel::StartBody()
{
    // The start's own steps are not the flow's: the target the flow gave the panel is kept.
    const float flowTarget = m_FlowTarget;
    // Starts a fading panel at alpha 0 without an event, so the Show below has something to fade.
    // It also makes the panel count as hidden, so its entrance animation replays.
    if (m_FadeEnabled && ShowOnStart())
        Hide(true, false);
    // With fading on this only sets the target, and the following updates do the rest; otherwise
    // the change and its event happen here.
    SetVisible(ShowOnStart(), false);
    m_FlowTarget = flowTarget;
}

// Keeps a canvas group that is already set and looks on the object only when there is none. Init
// can run repeatedly, so the flag limits the error to one while the search is still repeated.
void MenuPanel::InitBody()
{
    EnsureEvents();
    if (Object::op_Implicit(m_CanvasGroup))
        return;
    m_CanvasGroup = GetComponent<CanvasGroup>();
    if (!Object::op_Implicit(m_CanvasGroup) && !m_MissingGroupLogged)
    {
        m_MissingGroupLogged = true;
        LogMissing(this, "CanvasGroup");
    }
}

// ---- MenuScreen ----

void MenuScreen::Construct()
{
    MenuPanel::Construct();
    m_Subscriptions = SubscriptionSet::New();
}

// Creates the set on first use if it is missing, so callers never get null.
SubscriptionSet* MenuScreen::get_Subscriptions()
{
    if (m_Subscriptions == nullptr)
        m_Subscriptions = SubscriptionSet::New();
    return m_Subscriptions;
}

void MenuScreen::HideBody()
{
    // Dropped before the hide, so handlers recorded in this set no longer hear what the hide
    // raises. The call below takes the two-argument Hide on purpose: the parameterless one would
    // dispatch back to this body.
    get_Subscriptions()->UnsubscribeAll();
    MenuPanel::Hide(false, true);
}

// ---- MenuButton ----

void MenuButton::Construct()
{
    MenuPanel::Construct();
    EnsureButtonEvents();
}

// The button's counterpart of EnsureEvents: the handlers call it before raising, and existing
// events keep their listeners.
void MenuButton::EnsureButtonEvents()
{
    if (m_Clicked == nullptr)
        m_Clicked = GameEvent::New();
    if (m_ButtonEventA == nullptr)
        m_ButtonEventA = ButtonEvent::New();
    if (m_Pressed == nullptr)
        m_Pressed = GameEvent::New();
    if (m_Released == nullptr)
        m_Released = GameEvent::New();
    if (m_ButtonEventB == nullptr)
        m_ButtonEventB = ButtonEvent::New();
    if (m_ButtonEventC == nullptr)
        m_ButtonEventC = ButtonEvent::New();
}

void MenuButton::InitBody()
{
    // The canvas group comes first; the button lookup then follows the same pattern, with its own
    // flag so that each missing part is reported once.
    MenuPanel::InitBody();
    EnsureButtonEvents();
    if (Object::op_Implicit(m_Button))
        return;
    m_Button = GetComponent<RazezAraruz::UI::Button>();
    if (!Object::op_Implicit(m_Button) && !m_MissingButtonLogged)
    {
        m_MissingButtonLogged = true;
        LogMissing(this, "Button");
    }
}

// Init has to find the button before a listener can be added. A listener that is already stored
// stops a repeated Awake from adding a second one, which would raise Clicked twice per click.
void MenuButton::AwakeBody()
{
    Init();
    if (!Object::op_Implicit(m_Button) || m_ClickListener != nullptr)
        return;
    // The listener calls OnClick through the managed virtual, so an override receives the clicks.
    m_ClickListener =
        eventdetail::MakeDelegate<RazezAraruz::Events::EngineDelegate<>, &MenuButton::OnClickBody>(this);
    // Remembered separately because m_Button may be set to another button later, and OnDestroy
    // must remove the listener from the one that holds it.
    m_ListenedButton = m_Button;
    m_Button->get_onClick()->AddListener(
        static_cast<RazezAraruz::Events::EngineDelegate<>*>(m_ClickListener));
}

// Removal needs the very delegate that was added, hence the stored field. The button may already
// be destroyed, in which case there is nothing to detach. Clearing both fields makes a second call
// harmless and lets Awake listen again.
void MenuButton::OnDestroy()
{
    if (m_ClickListener != nullptr && Object::op_Implicit(m_ListenedButton))
        m_ListenedButton->get_onClick()->RemoveListener(
            static_cast<RazezAraruz::Events::EngineDelegate<>*>(m_ClickListener));
    m_ClickListener = nullptr;
    m_ListenedButton = nullptr;
}

// Affects the Button component only; the canvas group's interactivity, switched by Show and Hide,
// is separate from it.
void MenuButton::SetInteractable(bool value)
{
    if (Object::op_Implicit(m_Button))
        m_Button->set_interactable(value);
}

void MenuButton::HandlePointerEnterBody(RazezAraruz::EventSystems::PointerEventRecord*)
{
    EnsureButtonEvents();
    m_ButtonEventA->Raise(this);
}

void MenuButton::HandlePointerDownBody(RazezAraruz::EventSystems::PointerEventRecord*)
{
    EnsureButtonEvents();
    // Set before the event, so a listener that reads IsPressed already sees the new state; pointer
    // up does the same.
    m_IsPressed = true;
    m_Pressed->Raise();
}

void MenuButton::HandlePointerUpBody(RazezAraruz::EventSystems::PointerEventRecord*)
{
    EnsureButtonEvents();
    m_IsPressed = false;
    m_Released->Raise();
}

// Leaves IsPressed alone: a press dragged off the button ends with the pointer up, not here.
void MenuButton::HandlePointerExitBody(RazezAraruz::EventSystems::PointerEventRecord*)
{
    EnsureButtonEvents();
    m_ButtonEventB->Raise(this);
}

void MenuButton::HandleSelectBody(RazezAraruz::EventSystems::UIEventRecord*)
{
    EnsureButtonEvents();
    m_ButtonEventC->Raise(this);
}

// The button's listener arrives here through the virtual OnClick, so an override that should still
// raise Clicked has to call this body.
void MenuButton::OnClickBody()
{
    EnsureButtonEvents();
    m_Clicked->Raise();
}
} // namespace Game

using Game::MenuButton;
using Game::MenuButtonVirtuals;
using Game::MenuPanel;
using Game::MenuPanelVirtuals;
using Game::MenuScreen;
using namespace RazezAraruz::EventSystems;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE MenuPanel
#include "Game/Screens/MenuPanel.members.inc"
// Reuses the macro with another class and no #undef in between, so it relies on the include above
// having cleared it.
#define SCRIPTING_MEMBERS_DEFINE MenuButton
#include "Game/Screens/MenuButton.members.inc"
} // namespace Game

SCRIPTING_CLASS(MenuPanel, Game::kGameNamespace, "MenuPanel", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/MenuPanel.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE MenuScreen
#include "Game/Screens/MenuScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(MenuScreen, Game::kGameNamespace, "MenuScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/MenuScreen.members.inc"
}

SCRIPTING_CLASS(MenuButton, Game::kGameNamespace, "MenuButton", Game::kGameImageName)
{
    // The event system delivers a callback only to components that implement its interface, so
    // each of the five Handle members needs its entry here.
    builder.Implements<IPointerEnterReceiver>();
    builder.Implements<IPointerDownReceiver>();
    builder.Implements<IPointerUpReceiver>();
    builder.Implements<IPointerExitReceiver>();
    builder.Implements<ISelectReceiver>();
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/MenuButton.members.inc"
}

// The payload types of the screens' panel, button, entry and contact events.
GAME_TYPED_SUBSCRIPTIONS(Game::MenuPanel*);
GAME_TYPED_SUBSCRIPTIONS(Game::MenuButton*);
GAME_TYPED_SUBSCRIPTIONS(RazezAraruz::Component*);
