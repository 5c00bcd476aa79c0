// Screen layouts by device class (ScreenLayout.h).

#include "Game/Flow/ScreenLayout.h"

#include "Game/Board/LevelAssets.h"
#include "Game/Flow/GameInput.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Screens/CreditsScreen.h"
#include "Game/Screens/HandView.h"
#include "Game/Screens/HintScreen.h"
#include "Game/Screens/HudScreen.h"
#include "Game/Screens/LevelCompleteScreen.h"
#include "Game/Screens/LevelSelectScreen.h"
#include "Game/Screens/ServicesScreen.h"
#include "Game/Screens/SmallScreens.h"
#include "Game/Screens/SwipeScreen.h"
#include "Game/Screens/TransitionScreen.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// Without a game root the answer is false, so every layout falls back to its portrait arrangement.
bool IsLandscapeFlag()
{
    GameRoot* root = GameRoot::FindInstance();
    return root != nullptr && root->get_IsLandscape();
}

// Alpha is set along with the active state, so a group left transparent in the scene still becomes
// visible when it is chosen.
void SetGroup(RazezAraruz::CanvasGroup* group, bool on)
{
    if (!Live(group))
        return;
    group->get_gameObject()->SetActive(on);
    group->set_alpha(on ? 1.0f : 0.0f);
}

// The panel's event of a chosen level ("LevelChosen", or the credits' "LevelPicked"), when its
// class declares one.
GameEventOf<LevelData*>* LevelChosenEventOf(MenuPanel* panel)
{
    if (!Live(panel))
        return nullptr;
    // The names are tried in order, so a panel declaring both events answers with LevelChosen. The
    // lookup uses the panel's runtime class because MenuPanel itself is all the layout knows of
    // its main panel.
    for (const char* name : {"LevelChosen", "LevelPicked"})
    {
        const scripting::FieldRecord* field = scripting::ClassGetFieldFromName(panel->m_Class, name);
        // A field that merely shares the name is passed over: its declared type must be the level
        // event or derive from it before its memory is read as an object reference.
        if (field == nullptr || field->m_Type == nullptr || field->m_Type->m_Class == nullptr ||
            !scripting::ClassHasParent(field->m_Type->m_Class, GameEventOf<LevelData*>::ManagedClass()))
            continue;
        // The offset counts bytes from the start of the object, hence the step through char*.
        auto* value =
            *reinterpret_cast<scripting::Object**>(reinterpret_cast<char*>(panel) + field->m_Offset);
        // The checked cast looks at the object actually stored. The search ends at the first
        // suitable field, even when that field holds null.
        return As<GameEventOf<LevelData*>>(value);
    }
    return nullptr;
}
} // namespace

// ---- ScreenLayout ----

void ScreenLayout::Construct()
{
    EventBehaviour::Construct();
    m_WideResolution = Vector2{1920.0f, 1080.0f};
    m_LandscapeDeviceResolution = Vector2{1550.0f, 1200.0f};
    m_PortraitResolution = Vector2{1080.0f, 1920.0f};
    // The list exists from construction, yet get_Children creates it again when it is null, so
    // code here goes through the getter instead of the field.
    m_Children = scripting::List<MenuPanel*>::New();
}

scripting::List<MenuPanel*>* ScreenLayout::get_Children()
{
    if (m_Children == nullptr)
        m_Children = scripting::List<MenuPanel*>::New();
    return m_Children;
}

void ScreenLayout::ApplyLayout()
{
    ApplyLayout(IsLandscapeFlag());
}

// With the values from Construct, portrait gives 1080 x 1920. Landscape gives 1550 x 1200 on a
// device that IsLandscapeDevice recognises and 1920 x 1080 on any other.
Vector2 ScreenLayout::ResolutionFor(bool landscape)
{
    if (!landscape)
        return m_PortraitResolution;
    return GameRoot::IsLandscapeDevice() ? m_LandscapeDeviceResolution : m_WideResolution;
}

void ScreenLayout::ApplyLayout(bool landscape)
{
    if (!Live(m_CanvasScaler))
        return;
    m_CanvasScaler->set_referenceResolution(ResolutionFor(landscape));
    // Switched off and on again so the canvas is rebuilt at the new resolution.
    RazezAraruz::GameObject* holder = m_CanvasScaler->get_gameObject();
    // Each line inverts the current state, so the pair ends where it began: an active holder goes
    // off and on, an inactive one goes on and off. A single toggle would leave the canvas in the
    // wrong state.
    holder->SetActive(!holder->get_activeSelf());
    holder->SetActive(!holder->get_activeSelf());
}

// A null or destroyed panel is skipped, so the scene layouts can pass their optional panels
// without checking them.
void ScreenLayout::AddChild(MenuPanel* panel)
{
    if (!Live(panel))
        return;
    // The old target is dropped before Start, so Update can only restore what the flow asked for
    // after this point.
    panel->ForgetFlowTarget();
    panel->Start();
    get_Children()->Add(panel);
    m_RestorePending = true;
}

// A panel added while its scene loads is started by the layout first; the engine then gives it its
// own Start before the first frame, which shows or hides it by ShowOnStart alone and so undoes what
// the flow did in between (the level select the menu entered, the transition screen of the reveal
// it plays). In its next frame the layout gives each such panel the flow's last target again.
void ScreenLayout::Update()
{
    if (!m_RestorePending)
        return;
    // Cleared before the loop, so a panel added while targets are being restored sets it again and
    // gets its own pass in the next frame.
    m_RestorePending = false;
    scripting::List<MenuPanel*>* children = get_Children();
    for (std::int32_t i = 0; i < children->GetCount(); ++i)
    {
        MenuPanel* panel = children->GetItem(i);
        if (!Live(panel))
            continue;
        // A negative target means the flow has asked for nothing, and the panel keeps what its own
        // Start chose. With a flow target of 1 and a current target of 0 the panel is shown again;
        // with 0 against 1 it is hidden; equal values are left alone so no change is started
        // twice.
        const float flowTarget = panel->get_FlowTarget();
        if (flowTarget >= 0.0f && panel->get_TargetAlpha() != flowTarget)
            panel->SetVisible(flowTarget > 0.0f, false);
    }
}

// With keep set the panel is hidden but stays in the list, which lets RemoveAllChildren walk the
// list without shifting its items.
void ScreenLayout::RemoveChild(MenuPanel* panel, bool keep)
{
    if (!Live(panel))
        return;
    panel->Hide();
    if (!keep)
        get_Children()->Remove(panel);
}

void ScreenLayout::RemoveAllChildren()
{
    scripting::List<MenuPanel*>* children = get_Children();
    // The count is read again for each index because hiding a panel runs that panel's code, which
    // may shorten the list; an index that has fallen off the end is skipped.
    for (std::int32_t i = children->GetCount() - 1; i >= 0; --i)
        if (i < children->GetCount())
            RemoveChild(children->GetItem(i), true);
    children->Clear();
}

void ScreenLayout::OnEndBody()
{
    RemoveAllChildren();
}

// ---- GameplayLayout ----

void GameplayLayout::OnBeginBody()
{
    ApplyLayout();
    // The hint screen follows the level scene's swipe and hand from its start on.
    if (Live(m_HintScreen))
        m_HintScreen->SetPanels(Live(m_SwipeScreen) ? m_SwipeScreen : nullptr,
                                Live(m_HandView) ? m_HandView : nullptr);
    // The hint screen was given its panels above because AddChild starts it. The order here also
    // fixes the closing order: RemoveAllChildren hides the extra panel first and the swipe screen
    // last.
    AddChild(m_SwipeScreen);
    AddChild(m_Hud);
    AddChild(m_HandView);
    AddChild(m_CompleteScreen);
    AddChild(m_HintScreen);
    AddChild(m_ExtraPanel);
}

// The layout is looked up anew on each call, so no pointer to a layout from an unloaded scene is
// kept.
GameplayLayout* GameplayPanels::Layout()
{
    GameRoot* root = GameRoot::FindInstance();
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    GameplayLayout* layout = session != nullptr ? session->get_Screens() : nullptr;
    return Live(layout) ? layout : nullptr;
}

scripting::Object* GameplayPanels::RequireObject(scripting::Object* panel, const char* name, bool& logged)
{
    // A destroyed engine object can still have a non-null pointer, so the engine's own conversion
    // to bool decides as well. The null test comes first.
    if (panel != nullptr && RazezAraruz::Object::op_Implicit(static_cast<RazezAraruz::Object*>(panel)))
        return panel;
    if (!logged)
    {
        logged = true;
        RazezAraruz::Debug::LogError(scripting::StringNew(
            FormatText("The level scene's layout has no %s: the state goes on without it.", name).c_str()));
    }
    return nullptr;
}

// ---- TransitionLayout ----

void TransitionLayout::Construct()
{
    // The base runs first and creates the panel list and the default resolutions. Both events must
    // exist before a scene loader subscribes to them.
    ScreenLayout::Construct();
    m_BackChosen = GameEvent::New();
    m_LevelChosen = GameEventOf<LevelData*>::New();
}

void TransitionLayout::OnBeginBody()
{
    ApplyLayout();
    AddChild(m_MainPanel);
    AddChild(m_TransitionPanel);
    // The buttons and the level event are hooked up before the transition panel is checked, so a
    // scene without that panel can still be left.
    ArrangeForDevice();
    if (!Live(m_TransitionPanel))
        return;
    m_TransitionPanel->Show(false, true);
    // The wipe covers the screen's size in pixels, passed as x and y. The last argument is false
    // for this opening wipe and true for the closing one in PlayTransition.
    m_TransitionPanel->Play(Vector3{static_cast<float>(RazezAraruz::Screen::get_width()),
                                    static_cast<float>(RazezAraruz::Screen::get_height()), 0.0f},
                            DefaultTransitionColour(), false);
}

void TransitionLayout::HookBackButton(MenuButton* button)
{
    SubscribeButtonEvents<&TransitionLayout::OnHighlight>(get_Subscriptions(), this, button,
                                                          &GameEvent::MakeListener<&TransitionLayout::Back>);
}

// Exactly one of the two groups is on afterwards. Both back buttons are hooked up regardless,
// since the one in the inactive group cannot be pressed.
void TransitionLayout::ArrangeForDevice()
{
    const bool landscape = IsLandscapeFlag();
    SetGroup(m_LandscapeGroup, landscape);
    SetGroup(m_PortraitGroup, !landscape);
    HookBackButton(m_LandscapeBackButton);
    HookBackButton(m_PortraitBackButton);
    if (!Live(m_MainPanel))
        return;
    m_MainPanel->get_gameObject()->SetActive(true);
    RazezAraruz::Transform* anchor = landscape ? m_LandscapeAnchor : m_PortraitAnchor;
    // Without a live anchor for this orientation the panel keeps its present parent.
    if (Live(anchor))
        m_MainPanel->get_transform()->SetParent(anchor);
    // The event is found by field name at run time, so a main panel of any class can offer levels
    // as long as it declares one of the two names.
    get_Subscriptions()->SubscribeMethod<&TransitionLayout::ChooseLevel>(LevelChosenEventOf(m_MainPanel),
                                                                         this);
    m_MainPanel->Start();
    m_MainPanel->Hide(true, true);
    m_MainPanel->Show(false, true);
    // Asks Update for one more check, after the engine has run the panel's own Start.
    m_MainPanelPending = true;
    CreditsScreen::ResetRect(m_MainPanel);
}

void TransitionLayout::Update()
{
    // The base restores flow targets first; the check below then sees the target alpha that
    // results.
    ScreenLayout::Update();
    // Begin starts and shows the main panel while the scene loads; the engine then gives the panel
    // its own Start, which hides a panel that does not show on start (the credits). In its first
    // frame the layout shows the panel again when that Start left it hidden.
    if (m_MainPanelPending)
    {
        m_MainPanelPending = false;
        if (Live(m_MainPanel) && m_MainPanel->get_TargetAlpha() == 0.0f)
            m_MainPanel->Show(false, true);
    }
    // These checks come after the pending work above, so ignored input or a running wipe delays
    // only the Back command and never the repair of the main panel.
    if (GameInput::get_ActiveControllerCode() == GameInput::kIgnoreButtonsCode)
        return;
    if (Live(m_TransitionPanel) && m_TransitionPanel->get_IsRunning())
        return;
    if (GameInput::IsPressed(GameInput::kCancel) || GameInput::IsPressed(GameInput::kRestart))
        Back();
}

// Reached from either back button and from the cancel and restart inputs in Update. BackChosen is
// raised only once PlayTransition reports the end of the wipe.
void TransitionLayout::Back()
{
    GameRoot::PlaySoundIndex(kBackSound);
    PlayTransition(&GameEvent::MakeListener<&TransitionLayout::RaiseBackChosen>, DefaultTransitionColour());
}

void TransitionLayout::ChooseLevel(LevelData* level)
{
    if (!Live(level))
        return;
    // Stored before the transition because its finished event carries no level; RaiseLevelChosen
    // reads it from here afterwards.
    m_ChosenLevel = level;
    // The wipe takes the base colour of the chosen level's palette, or the default colour when the
    // level has no live palette.
    WorldPalette* palette = level->GetWorldPalette();
    PlayTransition(&GameEvent::MakeListener<&TransitionLayout::RaiseLevelChosen>,
                   Live(palette) ? palette->m_BaseColor : DefaultTransitionColour());
}

void TransitionLayout::OnHighlight(MenuButton*)
{
    PlayFocusSound();
}

void TransitionLayout::PlayTransition(OnDone onDone, RazezAraruz::Color colour)
{
    // Dropping every subscription makes the first choice final: the back buttons and the main
    // panel's level event no longer reach this layout while the wipe runs. It has to come before
    // the new subscription, which it would otherwise remove too.
    get_Subscriptions()->UnsubscribeAll();
    if (!Live(m_TransitionPanel))
    {
        // Without a transition panel the choice is reported at once.
        eventdetail::CallListener(onDone(this), nullptr, 0);
        return;
    }
    // The listener is in place before Play, so even a transition that ended at once would be
    // reported.
    get_Subscriptions()->SubscribeMethod(m_TransitionPanel->get_Finished(), this, onDone);
    m_TransitionPanel->Play(Vector3{static_cast<float>(RazezAraruz::Screen::get_width()),
                                    static_cast<float>(RazezAraruz::Screen::get_height()), 0.0f},
                            colour, true);
}

// ---- MenuLayout ----

ServicesScreen* MenuLayout::VisibleServices()
{
    // Only the variant for the current orientation is considered: if it is missing the answer is
    // null and the other one does not stand in for it.
    ServicesScreen* screen = IsLandscapeFlag() ? m_LandscapeServices : m_PortraitServices;
    return Live(screen) ? screen : nullptr;
}

void MenuLayout::OnBeginBody()
{
    ApplyLayout();
    AddChild(m_LandscapeServices);
    AddChild(m_PortraitServices);
    AddChild(m_SharedPanel);
    AddChild(m_LevelSelectScreen);
    AddChild(m_OptionsScreen);
    AddChild(m_DialogScreen);
    AddChild(m_TransitionScreen);
    // Comes last because AddChild starts each panel, and a start settles visibility by the panel's
    // own setting; the choice between the variants has to follow it.
    ChooseVariant();
}

void MenuLayout::ChooseVariant()
{
    const bool landscape = IsLandscapeFlag();
    if (Live(m_LandscapeServices))
        m_LandscapeServices->SetVisible(landscape, false);
    if (Live(m_PortraitServices))
        m_PortraitServices->SetVisible(!landscape, false);
    ServicesScreen* visible = VisibleServices();
    // The shared panel moves only when both it and the visible variant's container are live;
    // otherwise it stays under its present parent.
    if (!Live(m_SharedPanel) || visible == nullptr || !Live(visible->m_EntryContainer))
        return;
    RazezAraruz::Transform* shared = m_SharedPanel->get_transform();
    // The move keeps the panel's world position, so its place inside the new container is set
    // afterwards by the reset below.
    shared->SetParent(visible->m_EntryContainer, true);
    shared->SetAsFirstSibling();
    PlainScreen::ResetRectPosition(m_SharedPanel);
}
} // namespace Game

using Game::GameplayLayout;
using Game::MenuLayout;
using Game::ScreenLayout;
using Game::TransitionLayout;

namespace Game
{
// Member definitions come from the same .inc lists the header expands as declarations. Each list
// is included right after the macro that names its class, so the two lines must stay together.
#define SCRIPTING_MEMBERS_DEFINE ScreenLayout
#include "Game/Flow/ScreenLayout.members.inc"
#define SCRIPTING_MEMBERS_DEFINE GameplayLayout
#include "Game/Flow/GameplayLayout.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MenuLayout
#include "Game/Flow/MenuLayout.members.inc"
} // namespace Game

// Registers the base class under the game's namespace and image; the three derived layouts each
// have a block of their own below.
SCRIPTING_CLASS(ScreenLayout, Game::kGameNamespace, "ScreenLayout", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/ScreenLayout.members.inc"
}

SCRIPTING_CLASS(GameplayLayout, Game::kGameNamespace, "GameplayLayout", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/GameplayLayout.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE TransitionLayout
#include "Game/Flow/TransitionLayout.members.inc"
} // namespace Game

SCRIPTING_CLASS(TransitionLayout, Game::kGameNamespace, "TransitionLayout", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/TransitionLayout.members.inc"
}

SCRIPTING_CLASS(MenuLayout, Game::kGameNamespace, "MenuLayout", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/MenuLayout.members.inc"
}
