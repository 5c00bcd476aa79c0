// The gameplay state and its move-phase sequence (GameplayState.h).

#include "Game/Flow/GameplayState.h"

#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Flow/GameInput.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Flow/MoveStates.h"
#include "Game/Flow/ScreenLayout.h"
#include "Game/Screens/HandView.h"
#include "Game/Screens/HudScreen.h"
#include "Game/Screens/LevelCompleteScreen.h"
#include "Managed/RazezAraruz.Analytics/StandardEventSender.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// Builds the listener again from the same handler and target that SubscribeMethod was given, so no
// listener has to be stored for its removal.
template <auto Handler>
void Unsubscribe(SubscriptionSet* subscriptions, GameEvent* event, eventdetail::HandlerClass<Handler>* target)
{
    subscriptions->Unsubscribe(event, GameEvent::MakeListener<Handler>(target));
}
} // namespace

GameplayState* GameplayState::New()
{
    GameplayState* state = NewObject<GameplayState>();
    state->Construct();
    return state;
}

void GameplayState::Construct()
{
    GameState::Construct(kId);
    m_MenuRequested = GameEvent::New();
    m_NextLevelRequested = GameEvent::New();
    m_LevelRequested = GameEventOf<LevelData*>::New();
    m_RestartRequested = GameEvent::New();
    m_NextWorldRequested = GameEvent::New();
    m_EndRequested = GameEvent::New();
    // The phases are later entered by id through the nested machine, so each one made here is also
    // added to it below.
    m_MoveChoice = MoveChoiceState::New();
    m_MoveRun = MoveRunState::New();
    m_LevelComplete = LevelCompleteState::New();
    m_MoveFailed = MoveFailedState::New();
    m_LevelReset = LevelResetState::New();
    StateMachine* children = get_Children();
    children->AddState(m_MoveChoice);
    children->AddState(m_MoveRun);
    children->AddState(m_LevelComplete);
    children->AddState(m_MoveFailed);
    children->AddState(m_LevelReset);
}

void GameplayState::OnEnterBody(State*)
{
    // Screens come first because HookLoader ends by entering the move choice, and the display
    // should be hooked and shown by then.
    HookScreens();
    HookLoader();
}

void GameplayState::OnUpdateBody()
{
    State::OnUpdateBody();
    // Polled after the base update, so a press acts on whatever phase is current by then.
    PollInput();
}

void GameplayState::HookScreens()
{
    GameplayLayout* layout = GameplayPanels::Layout();
    if (layout == nullptr)
        return;
    m_Hud = layout->get_hud();
    if (Live(m_Hud))
    {
        SubscriptionSet* subscriptions = get_Subscriptions();
        subscriptions->SubscribeMethod<&GameplayState::RequestMenu>(m_Hud->get_FirstButtonPressed(), this);
        subscriptions->SubscribeMethod<&GameplayState::RestartWithReport>(m_Hud->get_ThirdButtonPressed(),
                                                                          this);
        m_Hud->Show(false, true);
    }
    if (HandView* hand = layout->get_handView(); Live(hand))
        hand->Show(false, true);
    if (LevelCompleteScreen* complete = layout->get_completeScreen(); Live(complete))
        complete->Hide(false, true);
}

void GameplayState::HookLoader()
{
    // The cached loader stays in use when the game root is gone.
    if (GameRoot::FindInstance() != nullptr)
        m_Loader = LevelSession::RunningLoader();
    if (Live(m_Loader))
        get_Subscriptions()->SubscribeMethod<&GameplayState::OnUndone>(m_Loader->get_Undone(), this);
    // Entered with or without a live loader. Without one, OnMoveFinished finds no board, ball or
    // hand and ends in the failed phase.
    GoToMoveChoice();
}

void GameplayState::GoToMoveChoice()
{
    // OnMoveChosen drops both subscriptions again, so repeated rounds of choosing and running do
    // not pile them up.
    SubscriptionSet* subscriptions = get_Subscriptions();
    subscriptions->SubscribeMethod<&GameplayState::OnMoveChosen>(m_MoveChoice->get_MoveChosen(), this);
    subscriptions->SubscribeMethod<&GameplayState::ClearPendingCard>(m_MoveChoice->get_CardRestored(), this);
    get_Children()->ChangeState(kMoveChoiceStateId);
    // Follows the phase change, so the card goes to a phase that is already entered. Clearing the
    // field keeps a later round from selecting the same card again.
    if (m_PendingCard != nullptr)
    {
        m_MoveChoice->SelectCard(m_PendingCard, true);
        m_PendingCard = nullptr;
    }
}

void GameplayState::OnMoveChosen(CardData* card, std::int32_t direction)
{
    SubscriptionSet* subscriptions = get_Subscriptions();
    // This event carries two payloads, so its listener is made through the typed event; the helper
    // above takes only a plain GameEvent.
    subscriptions->Unsubscribe(
        m_MoveChoice->get_MoveChosen(),
        GameEventOf<CardData*, std::int32_t>::MakeListener<&GameplayState::OnMoveChosen>(this));
    Unsubscribe<&GameplayState::ClearPendingCard>(subscriptions, m_MoveChoice->get_CardRestored(), this);
    // Subscribed before the phase change below, so a Done raised while the run phase is being
    // entered is still heard.
    subscriptions->SubscribeMethod<&GameplayState::OnMoveFinished>(m_MoveRun->get_Done(), this);
    m_RunningDirection = direction;
    m_RunningCard = card;
    // The move must be set before the phase is entered, or the run would start with the previous
    // card and direction.
    m_MoveRun->SetMove(card, direction);
    get_Children()->ChangeState(kMoveRunStateId);
}

void GameplayState::OnMoveFinished()
{
    // Dropped first, since the next chosen move subscribes again and two subscriptions would judge
    // one result twice.
    Unsubscribe<&GameplayState::OnMoveFinished>(get_Subscriptions(), m_MoveRun->get_Done(), this);
    m_RunningCard = nullptr;
    Board* board = Live(m_Loader) ? m_Loader->get_Board() : nullptr;
    Ball* ball = Live(m_Loader) ? m_Loader->get_Ball() : nullptr;
    scripting::List<CardData*>* hand = Live(m_Loader) ? m_Loader->get_Hand() : nullptr;
    // The order of the tests decides the result. A solved board wins even if the last card was
    // used, and a hidden ball fails the level even with cards left. With the board unsolved and
    // the ball visible, two cards in hand lead to another choice and none to the failed phase.
    if (board != nullptr && board->get_Solved())
        GoToComplete();
    else if (Live(ball) && ball->get_IsHidden())
        GoToFailed();
    else if (hand != nullptr && hand->GetCount() > 0)
        GoToMoveChoice();
    else
        GoToFailed();
}

void GameplayState::GoToFailed()
{
    get_Subscriptions()->SubscribeMethod<&GameplayState::OnFailedDone>(m_MoveFailed->get_Done(), this);
    get_Children()->ChangeState(kMoveFailedStateId);
}

void GameplayState::OnFailedDone()
{
    Unsubscribe<&GameplayState::OnFailedDone>(get_Subscriptions(), m_MoveFailed->get_Done(), this);
    // An undo during the failed phase may have left a pending card, which the move choice then
    // selects.
    GoToMoveChoice();
}

void GameplayState::GoToComplete()
{
    // The outcomes are hooked before the phase is entered. Retry stays inside this state and goes
    // to the reset phase; the other four are passed on through this state's own events.
    SubscriptionSet* subscriptions = get_Subscriptions();
    subscriptions->SubscribeMethod<&GameplayState::ForwardNextLevel>(m_LevelComplete->get_NextLevelReady(),
                                                                     this);
    subscriptions->SubscribeMethod<&GameplayState::OnLevelPicked>(m_LevelComplete->get_LevelPicked(), this);
    subscriptions->SubscribeMethod<&GameplayState::ForwardEnd>(m_LevelComplete->get_EndChosen(), this);
    subscriptions->SubscribeMethod<&GameplayState::GoToReset>(m_LevelComplete->get_RetryChosen(), this);
    subscriptions->SubscribeMethod<&GameplayState::ForwardNextWorld>(m_LevelComplete->get_NextWorldChosen(),
                                                                     this);
    get_Children()->ChangeState(kLevelCompleteStateId);
}

// Shared by the retry choice and by a restart in mid-level. The restart itself is requested only
// in OnResetDone, once the reset phase has finished.
void GameplayState::GoToReset()
{
    GameRoot::PlaySoundIndex(kResetSound);
    get_Subscriptions()->SubscribeMethod<&GameplayState::OnResetDone>(m_LevelReset->get_Done(), this);
    get_Children()->ChangeState(kLevelResetStateId);
}

void GameplayState::OnResetDone()
{
    Unsubscribe<&GameplayState::OnResetDone>(get_Subscriptions(), m_LevelReset->get_Done(), this);
    m_RestartRequested->Raise();
}

void GameplayState::RestartWithReport()
{
    // The report is sent before the reset, while the loader still holds the counts of the current
    // attempt. A board without a live, named level skips the report but not the restart.
    Board* board = Live(m_Loader) ? m_Loader->get_Board() : nullptr;
    LevelData* level = board != nullptr ? board->get_Level() : nullptr;
    // A live level implies a live loader, because the board is read only from a live one; that is
    // why m_Loader is used below without another check.
    if (Live(level) && !Utf8Of(level->get_name()).empty())
        RazezAraruz::Analytics::StandardEventSender::StandardEvent3(
            level->get_name(), static_cast<RazezAraruz::Analytics::EventData*>(m_Loader->ReportData()));
    GoToReset();
}

void GameplayState::RequestMenu()
{
    // Both the display's button and the back and menu inputs arrive here, so this one test blocks
    // them all while the level complete phase is current.
    if (get_Children()->get_CurrentId() == kLevelCompleteStateId)
        return;
    GameRoot::PlaySoundIndex(kMenuSound);
    m_MenuRequested->Raise();
}

void GameplayState::ForwardNextLevel()
{
    m_NextLevelRequested->Raise();
}

void GameplayState::OnLevelPicked(LevelData* level)
{
    GameRoot::PlaySoundIndex(kOnwardSound);
    m_LevelRequested->Raise(level);
}

void GameplayState::ForwardNextWorld()
{
    GameRoot::PlaySoundIndex(kOnwardSound);
    m_NextWorldRequested->Raise();
}

void GameplayState::ForwardEnd()
{
    GameRoot::PlaySoundIndex(kOnwardSound);
    m_EndRequested->Raise();
}

void GameplayState::OnUndone(UndoData* record)
{
    // The loader puts the card back in the hand before it raises this event, so the card kept here
    // can already be selected. A null record, or one without a card, clears the pending card.
    m_PendingCard = record != nullptr ? record->m_Card : nullptr;
}

void GameplayState::PollInput()
{
    if (GameInput::get_ActiveControllerCode() == GameInput::kIgnoreButtonsCode ||
        GameInput::Player() == nullptr)
        return;
    // The two tests are independent: with both inputs in one frame the menu is requested first and
    // the restart follows.
    if (GameInput::IsPressed(GameInput::kBack) || GameInput::IsPressed(GameInput::kMenu))
        RequestMenu();
    if (GameInput::IsPressed(GameInput::kRestart))
        RestartWithReport();
}
} // namespace Game

using Game::GameplayState;

namespace Game
{
// The member list is expanded to declare in the header, to define here and to register below, so a
// member added to the list reaches all three places.
#define SCRIPTING_MEMBERS_DEFINE GameplayState
#include "Game/Flow/GameplayState.members.inc"
} // namespace Game

SCRIPTING_CLASS(GameplayState, Game::kGameNamespace, "GameplayState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/GameplayState.members.inc"
}
