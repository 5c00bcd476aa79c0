#pragma once
// Panels, screens and buttons: every piece of the game's interface is a panel, a rectangle of
// interface elements under one canvas group whose alpha, interactivity and hit-testing the panel
// drives.
//
// - MenuPanel: Show and Hide, each immediate or (with fadeEnabled) faded on the frame clock, raising
//   Shown or Hidden with the panel when the change completes. Interactivity and hit-testing switch at
//   the start of a change, the events at its end: a hidden panel stops taking touches at once, also
//   while it still fades out. FadeStep (each Update while fading is on) moves the alpha linearly
//   toward the target by deltaTime / duration, clamps it into 0..1 and raises the event of the
//   direction in the frame the alpha arrives; reversing a fade simply turns it, and the abandoned
//   direction's event is never raised. A duration of 0 completes in one frame.
//   Start shows the panel when ShowOnStart (from alpha 0 when fading, so a fading panel fades in) and
//   hides it with notification otherwise; starting a panel again repeats both steps.
// - MenuScreen: a panel with a subscription set; its parameterless Hide drops every subscription
//   recorded there before hiding. Hide(immediate, notify) called directly leaves them.
// - MenuButton: a panel around the interface Button on its object. Awake adds the virtual OnClick as
//   a listener of the button's click event, OnDestroy removes it. Pointer down and up set IsPressed
//   and raise Pressed and Released; pointer enter raises ButtonEventA, pointer exit ButtonEventB and
//   selection (through navigation or a press) ButtonEventC, each with the button.
//
// A panel without a CanvasGroup (none set and none on its object) or a button without a Button logs
// one error at Init and does nothing: its show, hide and fade calls change nothing and raise nothing.
//
// Virtual members, in slot order: MenuPanelVirtuals (ShowOnStart, Awake, Update, Start, Hide, OnShow,
// OnHide, Init), then MenuButtonVirtuals (the five pointer callbacks, OnClick). The class records have
// room for few families, so the panels and buttons further down keep their own virtual members in
// these two tables: MenuPanelVirtuals ends with ApplyPhase (PulsingPanel) and BuildEntries
// (ServicesScreen), MenuButtonVirtuals with SetIcon and SetLabel (LabelledButton). Those slots stay
// empty for the classes above the one that introduces them, whose dispatchers alone call them.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameBehaviour.h"
#include "Game/Core/GameEvent.h"
#include "Game/Core/SubscriptionSet.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz
{
struct CanvasGroup;
struct RectTransform;
struct Sprite;
namespace UI
{
struct Button;
}
namespace EventSystems
{
struct PointerEventRecord;
struct UIEventRecord;
} // namespace EventSystems
} // namespace RazezAraruz

namespace Game
{
struct MenuPanel;
struct MenuButton;

using PanelEvent = GameEventOf<MenuPanel*>;
using ButtonEvent = GameEventOf<MenuButton*>;

struct MenuPanelVirtuals
{
    bool (*ShowOnStart)(MenuPanel*);
    void (*Awake)(MenuPanel*);
    void (*Update)(MenuPanel*);
    void (*Start)(MenuPanel*);
    void (*Hide)(MenuPanel*);
    void (*OnShow)(MenuPanel*);
    void (*OnHide)(MenuPanel*);
    void (*Init)(MenuPanel*);
    void (*ApplyPhase)(MenuPanel*, float);
    void (*BuildEntries)(MenuPanel*);
};

struct MenuPanel : GameBehaviour
{
    SCRIPTING_OBJECT(MenuPanel, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/MenuPanel.members.inc"

    float get_TargetAlpha()
    {
        return m_TargetAlpha;
    }
    // The target of the last Show or Hide made outside the panel's own Start, -1 for none.
    float get_FlowTarget()
    {
        return m_FlowTarget;
    }
    void ForgetFlowTarget()
    {
        m_FlowTarget = -1.0f;
    }
    bool get_FadeEnabled()
    {
        return m_FadeEnabled;
    }
    void set_FadeEnabled(bool value)
    {
        m_FadeEnabled = value;
    }
    void SetFadeDurations(float fadeIn, float fadeOut)
    {
        m_FadeInDuration = fadeIn;
        m_FadeOutDuration = fadeOut;
    }

    // Dispatchers.
    bool ShowOnStart()
    {
        return scripting::VirtualsOf<MenuPanelVirtuals>(this).ShowOnStart(this);
    }
    void Awake()
    {
        scripting::VirtualsOf<MenuPanelVirtuals>(this).Awake(this);
    }
    void Update()
    {
        scripting::VirtualsOf<MenuPanelVirtuals>(this).Update(this);
    }
    void Start()
    {
        scripting::VirtualsOf<MenuPanelVirtuals>(this).Start(this);
    }
    void Hide()
    {
        scripting::VirtualsOf<MenuPanelVirtuals>(this).Hide(this);
    }
    void OnShow()
    {
        scripting::VirtualsOf<MenuPanelVirtuals>(this).OnShow(this);
    }
    void OnHide()
    {
        scripting::VirtualsOf<MenuPanelVirtuals>(this).OnHide(this);
    }
    void Init()
    {
        scripting::VirtualsOf<MenuPanelVirtuals>(this).Init(this);
    }

protected:
    // The canvas group when it is there (null, with nothing done, otherwise).
    RazezAraruz::CanvasGroup* Group();
    void EnsureEvents();

private:
    void ChangeVisibility(bool show, bool immediate, bool notify);
    void ReplayShowAnimation();
};

inline PanelEvent* MenuPanel::get_Shown()
{
    return m_Shown;
}
inline PanelEvent* MenuPanel::get_Hidden()
{
    return m_Hidden;
}
inline void MenuPanel::Reinit()
{
    Init();
}
inline bool MenuPanel::ShowOnStartBody()
{
    return true;
}
inline void MenuPanel::AwakeBody()
{
    Init();
}
inline void MenuPanel::HideBody()
{
    Hide(false, true);
}
inline void MenuPanel::OnShowBody() {}
inline void MenuPanel::OnHideBody() {}

struct MenuScreen : MenuPanel
{
    SCRIPTING_OBJECT(MenuScreen, MenuPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/MenuScreen.members.inc"
};

struct MenuButtonVirtuals
{
    void (*HandlePointerEnter)(MenuButton*, RazezAraruz::EventSystems::PointerEventRecord*);
    void (*HandlePointerDown)(MenuButton*, RazezAraruz::EventSystems::PointerEventRecord*);
    void (*HandlePointerUp)(MenuButton*, RazezAraruz::EventSystems::PointerEventRecord*);
    void (*HandlePointerExit)(MenuButton*, RazezAraruz::EventSystems::PointerEventRecord*);
    void (*HandleSelect)(MenuButton*, RazezAraruz::EventSystems::UIEventRecord*);
    void (*OnClick)(MenuButton*);
    void (*SetIcon)(MenuButton*, RazezAraruz::Sprite*);
    void (*SetLabel)(MenuButton*, scripting::String*, bool);
};

struct MenuButton : MenuPanel
{
    SCRIPTING_OBJECT(MenuButton, MenuPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/MenuButton.members.inc"

    RazezAraruz::UI::Button* get_Button()
    {
        return m_Button;
    }

    // Dispatchers of the button's own virtual members.
    void HandlePointerEnter(RazezAraruz::EventSystems::PointerEventRecord* data)
    {
        scripting::VirtualsOf<MenuButtonVirtuals>(this).HandlePointerEnter(this, data);
    }
    void HandlePointerDown(RazezAraruz::EventSystems::PointerEventRecord* data)
    {
        scripting::VirtualsOf<MenuButtonVirtuals>(this).HandlePointerDown(this, data);
    }
    void HandlePointerUp(RazezAraruz::EventSystems::PointerEventRecord* data)
    {
        scripting::VirtualsOf<MenuButtonVirtuals>(this).HandlePointerUp(this, data);
    }
    void HandlePointerExit(RazezAraruz::EventSystems::PointerEventRecord* data)
    {
        scripting::VirtualsOf<MenuButtonVirtuals>(this).HandlePointerExit(this, data);
    }
    void HandleSelect(RazezAraruz::EventSystems::UIEventRecord* data)
    {
        scripting::VirtualsOf<MenuButtonVirtuals>(this).HandleSelect(this, data);
    }
    void OnClick()
    {
        scripting::VirtualsOf<MenuButtonVirtuals>(this).OnClick(this);
    }

private:
    void EnsureButtonEvents();
};

inline GameEvent* MenuButton::get_Clicked()
{
    return m_Clicked;
}
inline ButtonEvent* MenuButton::get_ButtonEventA()
{
    return m_ButtonEventA;
}
inline GameEvent* MenuButton::get_Pressed()
{
    return m_Pressed;
}
inline GameEvent* MenuButton::get_Released()
{
    return m_Released;
}
inline ButtonEvent* MenuButton::get_ButtonEventB()
{
    return m_ButtonEventB;
}
inline ButtonEvent* MenuButton::get_ButtonEventC()
{
    return m_ButtonEventC;
}
inline bool MenuButton::get_IsPressed()
{
    return m_IsPressed;
}
inline void MenuButton::set_IsPressed(bool value)
{
    m_IsPressed = value;
}
} // namespace Game
