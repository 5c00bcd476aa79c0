// The small screens and panels (SmallScreens.h).

#include "Game/Screens/SmallScreens.h"

#include "Game/Screens/HudScreen.h"
#include "Game/Screens/WeakTarget.h"
#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// ---- DialogScreen ----

void DialogScreen::Construct()
{
    // The base part is built first. Both events exist from construction on, so other code can
    // subscribe before the dialog starts, and the click handlers raise them without a null check.
    MenuScreen::Construct();
    m_OptionAChosen = GameEvent::New();
    m_OptionBChosen = GameEvent::New();
}

// Links each button's click to the handler that raises the matching option event. A dialog with
// only one button present still works: the absent one is skipped and its event is not raised by a
// click.
void DialogScreen::StartBody()
{
    MenuPanel::StartBody();
    if (Live(m_ButtonA))
        get_Subscriptions()->SubscribeMethod<&DialogScreen::OnButtonAClicked>(m_ButtonA->get_Clicked(), this);
    if (Live(m_ButtonB))
        get_Subscriptions()->SubscribeMethod<&DialogScreen::OnButtonBClicked>(m_ButtonB->get_Clicked(), this);
}

void DialogScreen::OnShowBody()
{
    MenuPanel::OnShowBody();
    // A button selected before the dialog opened would otherwise remain the target of submit input
    // from a keyboard or gamepad.
    if (auto* system = RazezAraruz::EventSystems::EventSystem::get_current(); Live(system))
        system->SetSelectedGameObject(nullptr);
}

// ---- BarsScreen ----

void BarsScreen::AwakeBody()
{
    MenuPanel::AwakeBody();
    // The panel starts opaque but with its bars closed, so what is seen depends on the opening
    // alone.
    SetAlpha(1.0f);
    SetOpenNow(false);
}

// Jumps without animation. Current and target get the same value, which also cancels a move in
// progress; the bars are applied here because UpdateBody returns early once the two are equal.
void BarsScreen::SetOpenNow(bool open)
{
    m_Current = m_Target = open ? 1.0f : 0.0f;
    ApplyBars();
}

void BarsScreen::UpdateBody()
{
    MenuPanel::UpdateBody();
    // The exact float comparison works because a finished move copies the target into the current
    // value. While the panel is hidden the move pauses, and it resumes from the same opening.
    if (!get_IsVisible() || m_Current == m_Target)
        return;
    const float sign = m_Target - m_Current >= 0.0f ? 1.0f : -1.0f;
    m_Current += sign * kSpeed * RazezAraruz::Time::get_deltaTime();
    // A changed sign means the step went past the target. From 0.99 toward 1 with a frame of 0.02
    // s, the step is 0.04 and gives 1.03; the remainder is -0.03, so the value lands on 1. A very
    // long frame ends the same way.
    const float left = m_Target - m_Current;
    if ((left >= 0.0f ? 1.0f : -1.0f) != sign || left == 0.0f)
        m_Current = m_Target;
    ApplyBars();
}

// Writes the full scale, so x and z are set to 1 whatever the scene gave them. At opening 0 the
// bars have no height.
void BarsScreen::ApplyBars()
{
    const RazezAraruz::Vector3 scale{1.0f, m_Current, 1.0f};
    if (Live(m_TopBar))
        m_TopBar->set_localScale(scale);
    if (Live(m_BottomBar))
        m_BottomBar->set_localScale(scale);
}

// ---- ControllerHint ----

void ControllerHint::OnEnable()
{
    inputkit::Kit& kit = inputkit::GetKit();
    // A non-zero handle means a listener is already registered; a second one would overwrite the
    // stored handles and the first could no longer be removed. If the kit is not ready, nothing is
    // registered and the next enable tries again.
    if (!kit.IsReady() || m_ListenerHandle != 0)
        return;
    // The listener captures only this weak handle, so it does not keep the hint alive and does
    // nothing once the hint is gone.
    const scripting::GCHandle self = scripting::GCHandleNewWeak(this, false);
    m_ListenerHandle = kit.AddControllerListener(
        [self](const inputkit::ControllerState& state)
        {
            if (ControllerHint* hint = LiveTarget<ControllerHint>(self))
                hint->Apply(static_cast<std::int32_t>(state.type));
        });
    m_WeakSelf = self;
    // The listener reports later events, so the hint is brought in line with the last active
    // controller right away.
    Apply(static_cast<std::int32_t>(kit.LastActiveController().type));
}

void ControllerHint::OnDisable()
{
    inputkit::Kit& kit = inputkit::GetKit();
    if (m_ListenerHandle != 0 && kit.IsReady())
        kit.RemoveControllerListener(m_ListenerHandle);
    // Zero lets the next OnEnable register again.
    m_ListenerHandle = 0;
    // The weak handle goes last, since the listener resolves it whenever it is called.
    ReleaseHandle(m_WeakSelf);
}

// Every type other than the gamepad's counts as a pointer: type 2 shows the gamepad hint, types 0,
// 1 or 3 the pointer hint. The two are never switched on together.
void ControllerHint::Apply(std::int32_t controllerType)
{
    if (Live(m_PointerHint))
        m_PointerHint->SetActive(controllerType != kGamepadType);
    if (Live(m_GamepadHint))
        m_GamepadHint->SetActive(controllerType == kGamepadType);
}

// ---- IconPanel ----

void IconPanel::InitBody()
{
    MenuPanel::InitBody();
    // An image assigned in the scene wins; otherwise the one on this same object is used, if there
    // is one.
    if (!Live(m_Image))
        m_Image = GetComponent<RazezAraruz::UI::Image>();
}

void IconPanel::StartBody()
{
    MenuPanel::StartBody();
    // The panel's own sprite replaces whatever the image held, including when that sprite is null.
    if (Live(m_Image))
        m_Image->set_sprite(m_Sprite);
}

// ---- PlainScreen ----

void PlainScreen::ResetRectPosition(MenuPanel* panel)
{
    RazezAraruz::RectTransform* rect = Live(panel) ? panel->get_RectTransform() : nullptr;
    if (!Live(rect))
        return;
    rect->set_localPosition(RazezAraruz::Vector3{0.0f, 0.0f, 0.0f});
    // The size delta is measured against the anchors: with stretched anchors zero makes the rect
    // fill the anchored area, with anchors at one point it gives an empty rect.
    rect->set_sizeDelta(RazezAraruz::Vector2{0.0f, 0.0f});
}
} // namespace Game

using Game::BarsScreen;
using Game::ControllerHint;
using Game::DialogScreen;
using Game::IconPanel;
using Game::PlainScreen;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE DialogScreen
#include "Game/Screens/DialogScreen.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BarsScreen
#include "Game/Screens/BarsScreen.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ControllerHint
#include "Game/Screens/ControllerHint.members.inc"
} // namespace Game

SCRIPTING_CLASS(DialogScreen, Game::kGameNamespace, "DialogScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/DialogScreen.members.inc"
}

SCRIPTING_CLASS(BarsScreen, Game::kGameNamespace, "BarsScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/BarsScreen.members.inc"
}

SCRIPTING_CLASS(ControllerHint, Game::kGameNamespace, "ControllerHint", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/ControllerHint.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE IconPanel
#include "Game/Screens/IconPanel.members.inc"
} // namespace Game

SCRIPTING_CLASS(IconPanel, Game::kGameNamespace, "IconPanel", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/IconPanel.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE PlainScreen
#include "Game/Screens/PlainScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(PlainScreen, Game::kGameNamespace, "PlainScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/PlainScreen.members.inc"
}
