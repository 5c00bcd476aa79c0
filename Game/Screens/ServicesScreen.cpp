// The services screen and the main menu (ServicesScreen.h).

#include "Game/Screens/ServicesScreen.h"

#include "Game/Board/BoardHooks.h"
#include "Game/Screens/HudScreen.h"
#include "Game/Screens/ScreenHooks.h"
#include "Game/Screens/WeakTarget.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "MobileServices/MobileServices.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// A missing or destroyed component is skipped, so callers can pass optional links without testing
// them.
void SetActive(RazezAraruz::Component* component, bool active)
{
    if (Live(component))
        component->get_gameObject()->SetActive(active);
}
} // namespace

// ---- ServicesScreen ----

void ServicesScreen::Construct()
{
    MenuScreen::Construct();
    m_EntryChosen1 = GameEvent::New();
    m_EntryChosen2 = GameEvent::New();
    m_EntryChosen3 = GameEvent::New();
}

void ServicesScreen::AwakeBody()
{
    MenuPanel::AwakeBody();
    // The template is only a source for copies, so it is hidden before the entries are built;
    // CreateEntry activates each copy itself.
    SetActive(m_EntryTemplate, false);
}

void ServicesScreen::StartBody()
{
    MenuPanel::StartBody();
    if (m_EntriesBuilt)
        return;
    // Set before building, so a further Start cannot create a second set of entries and
    // subscriptions.
    m_EntriesBuilt = true;
    BuildEntries();
}

std::int32_t ServicesScreen::ListenForSignIn(void (*call)(ServicesScreen*))
{
    // One weak handle is made on first use and shared by all sign-in listeners of this screen. The
    // listener captures the handle and not the screen, so it neither keeps the screen alive nor
    // calls into one that is gone.
    if (m_WeakSelf == scripting::kInvalidGCHandle)
        m_WeakSelf = scripting::GCHandleNewWeak(this, false);
    const scripting::GCHandle self = m_WeakSelf;
    return mobileservices::GetServices().AddSignedInListener(
        [self, call]
        {
            if (ServicesScreen* screen = LiveTarget<ServicesScreen>(self))
                call(screen);
        });
}

void ServicesScreen::StopListening(std::int32_t& handle)
{
    // Zero means not listening. Resetting the caller's variable makes a repeated stop do nothing
    // and lets a later registration go ahead.
    if (handle != 0)
        mobileservices::GetServices().RemoveSignedInListener(handle);
    handle = 0;
}

void ServicesScreen::OnDestroy()
{
    // The listener is removed before the weak handle is released, because its callback holds a
    // copy of that handle.
    StopListening(m_RateSignInHandle);
    ReleaseHandle(m_WeakSelf);
}

SideButton* ServicesScreen::CreateEntry(UIMainMenuSideButtonData description, scripting::Delegate* onClick,
                                        const char* name)
{
    if (!Live(m_EntryTemplate) || !Live(m_EntryParent))
    {
        // Only one missing link is named; when both are missing it is the template. The flag is
        // shared by all entries of the screen.
        LogMissingOnce(this, Live(m_EntryTemplate) ? "entry parent" : "entry template",
                       m_MissingTemplateLogged);
        return nullptr;
    }
    auto* entry = RazezAraruz::Object::Instantiate<SideButton>(m_EntryTemplate, m_EntryParent);
    if (!Live(entry))
        return nullptr;
    // The copy is named, filled and subscribed while still inactive if its template was, and is
    // activated last, so it appears complete.
    entry->get_gameObject()->set_name(scripting::StringNew(name));
    entry->Setup(description.Icon, description.SecondaryIcon, description.Label);
    SubscriptionSet* subscriptions = get_Subscriptions();
    subscriptions->SubscribeMethod<&ServicesScreen::OnEntryHighlight>(entry->get_ButtonEventA(), this);
    subscriptions->SubscribeMethod<&ServicesScreen::OnEntryHighlight>(entry->get_ButtonEventC(), this);
    // Highlighting goes to one shared handler, while the click goes to the delegate given for this
    // entry.
    subscriptions->Subscribe(entry->get_Clicked(), onClick);
    entry->get_gameObject()->SetActive(true);
    return entry;
}

void ServicesScreen::BuildEntriesBody()
{
    // Each result may be null when its entry could not be made; the others are still tried, and
    // later users test with Live.
    m_Entry1 = CreateEntry(m_Entry1Data, GameEvent::MakeListener<&ServicesScreen::OnEntry1Clicked>(this),
                           "PlayEntry");
    m_Entry2 = CreateEntry(m_Entry2Data, GameEvent::MakeListener<&ServicesScreen::OnEntry2Clicked>(this),
                           "OptionsEntry");
    m_Entry3 = CreateEntry(m_Entry3Data, GameEvent::MakeListener<&ServicesScreen::OnEntry3Clicked>(this),
                           "EndSceneEntry");
    if (!Live(m_RateButton))
        return;
    // Hidden first, so the button stays out of sight unless the rating conditions hold and the
    // player is signed in, now or later.
    m_RateButton->get_gameObject()->SetActive(false);
    if (!ShouldOfferRating())
        return;
    // If the player is signed in the button shows at once; otherwise a listener waits for it. The
    // handle test prevents a second registration.
    if (mobileservices::GetServices().IsSignedIn())
        ShowRateButton();
    else if (m_RateSignInHandle == 0)
        m_RateSignInHandle = ListenForSignIn([](ServicesScreen* screen) { screen->OnRateSignedIn(); });
}

void ServicesScreen::ShowFirstEntry()
{
    SetActive(m_Entry1, true);
    // The two entries replace each other. The outgoing one is rebound while still active and only
    // then switched off; ShowSecondEntry mirrors this.
    if (Live(m_Entry2))
    {
        m_Entry2->Rebind();
        m_Entry2->get_gameObject()->SetActive(false);
    }
}

void ServicesScreen::ShowSecondEntry()
{
    SetActive(m_Entry2, true);
    if (Live(m_Entry1))
    {
        m_Entry1->Rebind();
        m_Entry1->get_gameObject()->SetActive(false);
    }
}

bool ServicesScreen::ShouldOfferRating()
{
    // The level is read only when it is live. The answer is worked out at each call, since it can
    // change between building the entries and signing in.
    return mobileservices::GetServices().RatingRulesMet() && Live(m_RateAfterLevel) &&
           m_RateAfterLevel->IsCompleted();
}

void ServicesScreen::ShowRateButton()
{
    if (!Live(m_RateButton))
        return;
    m_RateButton->get_gameObject()->SetActive(true);
    m_RateButton->Show(false, true);
    // These three subscriptions are the ones OnRateClicked takes back, so a change to this set has
    // to be made there too.
    SubscriptionSet* subscriptions = get_Subscriptions();
    subscriptions->SubscribeMethod<&ServicesScreen::OnEntryHighlight>(m_RateButton->get_ButtonEventA(), this);
    subscriptions->SubscribeMethod<&ServicesScreen::OnEntryHighlight>(m_RateButton->get_ButtonEventC(), this);
    subscriptions->SubscribeMethod<&ServicesScreen::OnRateClicked>(m_RateButton->get_Clicked(), this);
}

void ServicesScreen::OnEntryHighlight(MenuButton*)
{
    PlayFocusSound();
}

void ServicesScreen::OnEntry1Clicked()
{
    PlayBoardSound(1);
    // The screen does not act on the choice itself; what follows is up to the subscribers of the
    // event.
    m_EntryChosen1->Raise();
}

void ServicesScreen::OnEntry2Clicked()
{
    PlayBoardSound(1);
    m_EntryChosen2->Raise();
}

void ServicesScreen::OnEntry3Clicked()
{
    PlayBoardSound(1);
    m_EntryChosen3->Raise();
}

void ServicesScreen::OnRateSignedIn()
{
    // The listener serves one sign-in: it is dropped first, whether or not the button is then
    // shown. The conditions are checked again because time may have passed since it was
    // registered.
    StopListening(m_RateSignInHandle);
    if (ShouldOfferRating())
        ShowRateButton();
}

void ServicesScreen::OnRateClicked()
{
    mobileservices::Services& services = mobileservices::GetServices();
    // Both service calls come before the Live test, so the click is recorded even when the button
    // is already gone. Further offers are turned off right after the request, without waiting for
    // its outcome.
    services.RequestRating();
    services.SetRatingNeverAgain();
    if (!Live(m_RateButton))
        return;
    m_RateButton->Hide(false, true);
    SubscriptionSet* subscriptions = get_Subscriptions();
    // A newly made listener is passed instead of the one subscribed, so the match cannot depend on
    // object identity; method and target must be the same as in ShowRateButton.
    subscriptions->Unsubscribe(m_RateButton->get_Clicked(),
                               GameEvent::MakeListener<&ServicesScreen::OnRateClicked>(this));
    subscriptions->Unsubscribe(m_RateButton->get_ButtonEventC(),
                               ButtonEvent::MakeListener<&ServicesScreen::OnEntryHighlight>(this));
    subscriptions->Unsubscribe(m_RateButton->get_ButtonEventA(),
                               ButtonEvent::MakeListener<&ServicesScreen::OnEntryHighlight>(this));
}

// ---- MainMenuScreen ----

void MainMenuScreen::Construct()
{
    m_FourthButtonClicked = GameEvent::New();
    m_FifthButtonClicked = GameEvent::New();
    ServicesScreen::Construct();
}

void MainMenuScreen::BuildEntriesBody()
{
    // The base entries are created first, then the menu adds its own under the same parent.
    ServicesScreen::BuildEntriesBody();
    m_FourthButton =
        CreateEntry(m_FourthButtonData, GameEvent::MakeListener<&MainMenuScreen::OnFourthClicked>(this),
                    "AchievementsEntry");
    if (Live(m_FourthButton) && !mobileservices::GetServices().IsSignedIn())
    {
        // The entry is visible but disabled until sign-in; OnSignedIn enables it.
        m_FourthButton->SetInteractable(false);
        if (m_MenuSignInHandle == 0)
            m_MenuSignInHandle = ListenForSignIn(
                [](ServicesScreen* screen)
                {
                    // ListenForSignIn takes a plain function over the base screen type, so the
                    // lambda captures nothing and casts back to the menu.
                    if (auto* menu = As<MainMenuScreen>(screen))
                        menu->OnSignedIn();
                });
    }
    // This entry is made only on devices not reported as landscape, which includes the case of no
    // hook being set. Its pointer is not kept, as nothing here changes it later.
    if (!IsLandscapeDevice())
        CreateEntry(m_FifthButtonData, GameEvent::MakeListener<&MainMenuScreen::OnFifthClicked>(this),
                    "QuitEntry");
}

void MainMenuScreen::OnSignedIn()
{
    StopListening(m_MenuSignInHandle);
    if (Live(m_FourthButton))
        m_FourthButton->SetInteractable(true);
}

void MainMenuScreen::OnDestroy()
{
    // The menu's own listener goes first, since the base call releases the weak handle that its
    // callback uses.
    StopListening(m_MenuSignInHandle);
    ServicesScreen::OnDestroy();
}
} // namespace Game

using Game::MainMenuScreen;
using Game::ServicesScreen;

namespace Game
{
// The same member list is included in three modes: declared in the header, defined here and
// registered below, so a member added to it takes part in all three.
#define SCRIPTING_MEMBERS_DEFINE ServicesScreen
#include "Game/Screens/ServicesScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(ServicesScreen, Game::kGameNamespace, "ServicesScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/ServicesScreen.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE MainMenuScreen
#include "Game/Screens/MainMenuScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(MainMenuScreen, Game::kGameNamespace, "MainMenuScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/MainMenuScreen.members.inc"
}
