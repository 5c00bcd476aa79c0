// The developer's level navigator (LevelNavigatorScreen.h).

#include "Game/Flow/LevelNavigatorScreen.h"

#include "Game/Flow/GameController.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Screens/SoundButton.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// Follows root, session and controller, giving null as soon as one is absent. A controller that is
// no longer live also comes back as null, so callers need a single null test. The lookup is
// repeated on each call, so no controller pointer is kept between an exit and the load that
// follows.
GameController* RunningController()
{
    GameRoot* root = GameRoot::FindInstance();
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    GameController* controller = session != nullptr ? session->get_GameController() : nullptr;
    return Live(controller) ? controller : nullptr;
}
} // namespace

void LevelNavigatorScreen::StartBody()
{
    MenuPanel::StartBody();
    // Set before the subscriptions below, because the step handlers and UpdateButtons read
    // m_Loader.
    m_Loader = LevelSession::RunningLoader();
    SubscriptionSet* subscriptions = get_Subscriptions();
    if (GameRoot* root = GameRoot::FindInstance())
    {
        subscriptions->SubscribeMethod<&LevelNavigatorScreen::OnDeveloperMode>(
            root->get_DeveloperModeEnabled(), this);
        // The subscription only hears later raises, so a developer mode that is already on is
        // handled by a direct call.
        if (root->get_DeveloperMode())
            OnDeveloperMode();
    }
    if (Live(m_Loader))
        subscriptions->SubscribeMethod<&LevelNavigatorScreen::OnLevelLoaded>(m_Loader->get_LevelLoaded(),
                                                                             this);
    if (Live(m_PreviousButton))
        subscriptions->SubscribeMethod<&LevelNavigatorScreen::StepBack>(m_PreviousButton->get_Clicked(),
                                                                        this);
    if (Live(m_NextButton))
        subscriptions->SubscribeMethod<&LevelNavigatorScreen::StepForward>(m_NextButton->get_Clicked(), this);
}

// Each button can be pressed only while the loader is live and has a level in that direction. When
// the loader is gone, the && stops before touching it and both buttons are disabled.
void LevelNavigatorScreen::UpdateButtons()
{
    const bool live = Live(m_Loader);
    if (Live(m_PreviousButton))
        m_PreviousButton->SetInteractable(live && m_Loader->PreviousLevel() != nullptr);
    if (Live(m_NextButton))
        m_NextButton->SetInteractable(live && m_Loader->NextLevel() != nullptr);
}

// The neighbour is looked up again at the click, so a null answer makes the click do nothing,
// whatever state the button was left in.
void LevelNavigatorScreen::StepBack()
{
    if (LevelData* level = Live(m_Loader) ? m_Loader->PreviousLevel() : nullptr)
        GoTo(level);
}

void LevelNavigatorScreen::StepForward()
{
    if (LevelData* level = Live(m_Loader) ? m_Loader->NextLevel() : nullptr)
        GoTo(level);
}

// Changing level takes two stages: the target is stored and the running level is asked to exit,
// then OnReadyToLoad starts the target once LevelExited is raised. Without a controller nothing is
// stored or subscribed.
void LevelNavigatorScreen::GoTo(LevelData* level)
{
    GameController* controller = RunningController();
    if (controller == nullptr)
        return;
    m_PendingLevel = level;
    // Subscribing comes before ExitLevel so that an event raised during that call is still heard.
    get_Subscriptions()->SubscribeMethod<&LevelNavigatorScreen::OnReadyToLoad>(controller->get_LevelExited(),
                                                                               this);
    controller->ExitLevel(false);
}

void LevelNavigatorScreen::OnReadyToLoad()
{
    GameController* controller = RunningController();
    if (controller == nullptr)
        return;
    // Makes the handler one-shot: left subscribed, it would play m_PendingLevel again on later
    // exits that did not come from this screen. The listener is built from the same method and
    // object as in GoTo, so that it matches that subscription.
    get_Subscriptions()->Unsubscribe(controller->get_LevelExited(),
                                     GameEvent::MakeListener<&LevelNavigatorScreen::OnReadyToLoad>(this));
    controller->PlayLevel(m_PendingLevel, false, false);
}
} // namespace Game

using Game::LevelNavigatorScreen;

namespace Game
{
// The member list is included twice, here to define and below to register, so an edit to it
// affects both.
#define SCRIPTING_MEMBERS_DEFINE LevelNavigatorScreen
#include "Game/Flow/LevelNavigatorScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(LevelNavigatorScreen, Game::kGameNamespace, "LevelNavigatorScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/LevelNavigatorScreen.members.inc"
}
