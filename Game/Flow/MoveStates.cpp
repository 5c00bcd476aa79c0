// The move-phase states of a played level (MoveStates.h).

#include "Game/Flow/MoveStates.h"

#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/SurfaceAnimators.h"
#include "Game/Flow/AchievementReporter.h"
#include "Game/Flow/AudioVolumes.h"
#include "Game/Flow/GameInput.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/GameRunObserver.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Flow/ScreenLayout.h"
#include "Game/Screens/EntryComparer.h"
#include "Game/Screens/EnvironmentColors.h"
#include "Game/Screens/HandView.h"
#include "Game/Screens/HintScreen.h"
#include "Game/Screens/HudScreen.h"
#include "Game/Screens/LevelCompleteScreen.h"
#include "Game/Screens/SwipeScreen.h"
#include "Game/Services/HapticFeedback.h"
#include "Managed/RazezAraruz.Analytics/StandardEventSender.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// The panel of the level scene's layout, as a state requires it (logged once per state when missing).
template <class T>
T* LayoutPanel(T* GameplayLayout::*panel, const char* name, bool& logged)
{
    // The member pointer is applied only to a non-null layout. A missing layout reaches Require as
    // a null panel, so a state handles "no layout" and "no such panel" with one null test.
    GameplayLayout* layout = GameplayPanels::Layout();
    return GameplayPanels::Require(layout != nullptr ? layout->*panel : nullptr, name, logged);
}

// Walks from the root to the session to its colours and gives up at the first missing link. The
// result is null or live, so callers need only a null test, and it is looked up again on each call
// rather than cached.
EnvironmentColors* RunningColours()
{
    GameRoot* root = GameRoot::FindInstance();
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    EnvironmentColors* colours = session != nullptr ? session->get_EnvironmentColors() : nullptr;
    return Live(colours) ? colours : nullptr;
}

// Gates only the polling in the update bodies. The swipe screen's and head-up display's events
// still reach their handlers while this is true.
bool ButtonsIgnored()
{
    return GameInput::get_ActiveControllerCode() == GameInput::kIgnoreButtonsCode;
}

bool UndoPressed()
{
    return GameInput::IsPressed(GameInput::kCancel) || GameInput::IsPressed(GameInput::kUndo);
}

// A null list counts as not holding the level, so callers can pass a world's lists unchecked.
bool ListHolds(scripting::List<LevelData*>* list, LevelData* level)
{
    return list != nullptr && list->Contains(level);
}

// Creation takes two steps: NewObject makes the object, then Construct sets the state id and
// creates its events. The states raise those events without null tests, so a state must not be
// used before Construct has run.
template <class T>
T* NewState()
{
    T* state = NewObject<T>();
    state->Construct();
    return state;
}
} // namespace

// Does nothing when a link on the way to the music is missing or dead, so it can be called without
// a level or audio set up.
void FadeOutRootMusic()
{
    GameRoot* root = GameRoot::FindInstance();
    auto* volumes = root != nullptr ? As<AudioVolumes>(root->get_AudioVolumes()) : nullptr;
    if (Live(volumes) && Live(volumes->m_Music))
        volumes->m_Music->FadeOut();
}

// ---- MoveChoiceState ----

MoveChoiceState* MoveChoiceState::New()
{
    return NewState<MoveChoiceState>();
}

void MoveChoiceState::Construct()
{
    GameState::Construct(kMoveChoiceStateId);
    m_MoveChosen = GameEventOf<CardData*, std::int32_t>::New();
    m_CardRestored = GameEvent::New();
    // Gives the first entry a direction to aim in. Later entries keep the last one, because
    // leaving the state clears only the card.
    m_Direction = 1;
}

// The loader is cached on entry and can die while the state still holds it, so each use goes
// through this test.
bool MoveChoiceState::LoaderLive()
{
    return Live(m_Loader);
}

// Prepares the hand and arrow, subscribes to the panels, then picks a card. The hand view has to
// be fetched before SelectCardAt, which does nothing without it.
void MoveChoiceState::OnEnterBody(State*)
{
    SubscriptionSet* subscriptions = get_Subscriptions();
    m_HandView = LayoutPanel(&GameplayLayout::m_HandView, "hand view", m_MissingLogged);
    if (m_HandView != nullptr)
        m_HandView->ClearSelection();
    // Runs before the loader is fetched below. Until some entry has found a loader this only
    // stores the direction; on a later entry it also turns the arrow of the loader still held and
    // hides it.
    SetDirection(m_Direction, false);

    m_SwipeScreen = LayoutPanel(&GameplayLayout::m_SwipeScreen, "swipe screen", m_MissingLogged);
    if (m_SwipeScreen != nullptr)
    {
        subscriptions->SubscribeMethod<&MoveChoiceState::SetDirection>(m_SwipeScreen->get_DirectionChanged(),
                                                                       this);
        subscriptions->SubscribeMethod<&MoveChoiceState::AutoSelectSingleChoice>(
            m_SwipeScreen->get_DragStarted(), this);
        subscriptions->SubscribeMethod<&MoveChoiceState::Confirm>(m_SwipeScreen->get_SwipeCompleted(), this);
    }
    if (m_HandView != nullptr)
        subscriptions->SubscribeMethod<&MoveChoiceState::OnCardClicked>(m_HandView->get_CardClicked(), this);
    if (HudScreen* hud = LayoutPanel(&GameplayLayout::m_Hud, "head-up display", m_MissingLogged))
        subscriptions->SubscribeMethod<&MoveChoiceState::Undo>(hud->get_UndoPressed(), this);

    m_Loader = LevelSession::RunningLoader();
    if (LoaderLive())
    {
        // Starts with the first card of the hand, silently when no move has been made in the level
        // yet. An empty hand leaves nothing selected.
        SelectCardAt(0, m_Loader->get_MoveCount() == 0);
        subscriptions->SubscribeMethod<&MoveChoiceState::OnUndone>(m_Loader->get_Undone(), this);
    }
    // Also needed when no loader was found: with no card selected it turns the swipe off instead
    // of leaving it as the last state set it.
    UpdateSwipeEnabled();
}

// The direction is read before the confirm action, so pressing both in one frame plays the move in
// the new direction. When the previous and next actions are pressed together, previous wins.
void MoveChoiceState::OnUpdateBody()
{
    if (ButtonsIgnored() || GameInput::Player() == nullptr)
        return;
    // With a gamepad the direction is overwritten every frame by whatever the input reports; in
    // the other branch it changes only on a press.
    if (GameInput::get_ActiveControllerCode() == GameInput::kGamepadCode)
        SetDirection(GameInput::Direction(), true);
    else
    {
        // The first pressed of the four direction actions wins; none leaves the direction.
        static constexpr std::int32_t kDirectionActions[] = {
            GameInput::kMoveDirection0, GameInput::kMoveDirection1, GameInput::kMoveDirection2,
            GameInput::kMoveDirection3};
        for (std::int32_t direction = 0; direction < 4; ++direction)
            if (GameInput::IsPressed(kDirectionActions[direction]))
            {
                SetDirection(direction, true);
                break;
            }
    }
    if (GameInput::IsPressed(GameInput::kPrevious))
        CycleCard(-1);
    else if (GameInput::IsPressed(GameInput::kNext))
        CycleCard(1);
    if (UndoPressed())
        Undo();
    if (GameInput::IsPressed(GameInput::kConfirm))
        Confirm();
}

void MoveChoiceState::OnExitBody(State* next)
{
    // With the selection cleared, the next entry's SelectCard sees a change even for the same
    // card, and so passes it to the hand view, whose own selection is cleared on entry.
    m_SelectedCard = nullptr;
    GameState::OnExitBody(next);
}

// The direction is stored before the checks, so it is kept even when there is no ball to show it
// on. The arrow is visible only for a real direction with show set: (2, true) shows it, while (2,
// false) and (kNoDirection, true) hide it.
void MoveChoiceState::SetDirection(std::int32_t direction, bool show)
{
    m_Direction = direction;
    if (!LoaderLive())
        return;
    Ball* ball = m_Loader->get_Ball();
    AimArrow* arrow = Live(ball) ? ball->get_AimArrow() : nullptr;
    if (!Live(arrow))
        return;
    arrow->SetFacing(direction);
    arrow->SetVisible(direction != kNoDirection && show);
}

// Keeps the rule that a swipe is possible only while a card is selected. Whatever changes
// m_SelectedCard during the state has to end up here.
void MoveChoiceState::UpdateSwipeEnabled()
{
    if (Live(m_SwipeScreen))
        m_SwipeScreen->SetSwipeEnabled(m_SelectedCard != nullptr);
}

// The hand view is told only of a change, but the swipe is refreshed every time. A null card is
// allowed: it deselects and turns the swipe off.
void MoveChoiceState::SelectCard(CardData* card, bool silent)
{
    if (card != m_SelectedCard)
    {
        m_SelectedCard = card;
        if (Live(m_HandView))
            m_HandView->Select(card, silent);
    }
    UpdateSwipeEnabled();
}

// An index outside the list, including 0 on an empty hand, leaves the current selection untouched.
void MoveChoiceState::SelectCardAt(std::int32_t index, bool silent)
{
    if (!Live(m_HandView))
        return;
    scripting::List<CardData*>* cards = m_HandView->get_CardList();
    if (cards != nullptr && index >= 0 && index < cards->GetCount())
        SelectCard(cards->GetItem(index), silent);
}

// With nothing selected either step picks the first card. Otherwise the index wraps at both ends:
// with 5 cards, stepping 1 from index 4 gives 5 and becomes 0, and stepping -1 from index 0 gives
// -1 and becomes 4.
void MoveChoiceState::CycleCard(std::int32_t step)
{
    if (m_SelectedCard == nullptr)
    {
        SelectCardAt(0, true);
        return;
    }
    if (!Live(m_HandView) || m_HandView->get_CardList() == nullptr)
        return;
    scripting::List<CardData*>* cards = m_HandView->get_CardList();
    const std::int32_t count = cards->GetCount();
    std::int32_t index = cards->IndexOf(m_SelectedCard) + step;
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    SelectCardAt(index, false);
}

// Plays the move when both a card and a direction are set; otherwise it asks the hand view to
// deal. It serves both the confirm action and a completed swipe.
void MoveChoiceState::Confirm()
{
    if (m_SelectedCard != nullptr && m_Direction != kNoDirection)
    {
        // Card and direction travel as arguments and no member is read after this call, so a
        // listener may leave the state, which clears the selection, while the event is being
        // raised.
        m_MoveChosen->Raise(m_SelectedCard, m_Direction);
        HapticFeedback::Impact(kConfirmImpact);
        return;
    }
    if (Live(m_HandView))
        m_HandView->Deal();
}

void MoveChoiceState::Undo()
{
    if (LoaderLive())
        m_Loader->Undo();
}

// Runs when a drag starts. If the choice of card makes no difference, it selects the first one,
// which also enables the swipe. The test reads the loader's hand, while the pick is made by index
// in the hand view's list.
void MoveChoiceState::AutoSelectSingleChoice()
{
    if (!LoaderLive())
        return;
    scripting::List<CardData*>* hand = m_Loader->get_Hand();
    if ((hand != nullptr && hand->GetCount() == 1) || HandIsUniform())
        SelectCardAt(0, false);
}

// True when every card compares equal to the first under EntryComparer::CompareByCounts. An empty
// or missing hand is not uniform, so nothing is auto-selected from it.
bool MoveChoiceState::HandIsUniform()
{
    if (!LoaderLive())
        return true;
    scripting::List<CardData*>* hand = m_Loader->get_Hand();
    if (hand == nullptr || hand->GetCount() == 0)
        return false;
    CardData* first = hand->GetItem(0);
    // Starting at 0 compares the first card with itself, so a null first card is caught by the
    // same test as the others and makes the hand non-uniform.
    for (std::int32_t i = 0; i < hand->GetCount(); ++i)
    {
        CardData* card = hand->GetItem(i);
        if (card == nullptr || first == nullptr || EntryComparer::CompareByCounts(card, first, false) != 0)
            return false;
    }
    return true;
}

// Selects the card of the move taken back again, silently, before announcing it. StartMove put
// that card in the record; a null record clears the selection.
void MoveChoiceState::OnUndone(UndoData* record)
{
    SelectCard(record != nullptr ? record->m_Card : nullptr, true);
    m_CardRestored->Raise();
}

// ---- MoveRunState ----

MoveRunState* MoveRunState::New()
{
    return NewState<MoveRunState>();
}

void MoveRunState::Construct()
{
    GameState::Construct(kMoveRunStateId);
    m_Done = GameEvent::New();
}

// Has to be called before the state is entered, since entry starts the move from these values at
// once. A null card makes the move end immediately.
void MoveRunState::SetMove(CardData* card, std::int32_t direction)
{
    m_Card = card;
    m_Direction = direction;
}

void MoveRunState::OnEnterBody(State*)
{
    // A loader that is still live is kept from the previous entry and looked up only otherwise.
    // The ball is read anew each time.
    if (!Live(m_Loader))
        m_Loader = LevelSession::RunningLoader();
    m_Ball = Live(m_Loader) ? m_Loader->get_Ball() : nullptr;
    m_Hud = LayoutPanel(&GameplayLayout::m_Hud, "head-up display", m_MissingLogged);
    if (m_Hud != nullptr)
        get_Subscriptions()->SubscribeMethod<&MoveRunState::UndoDuringMove>(m_Hud->get_UndoPressed(), this);
    // No swipe may start while the ball moves. MoveChoiceState decides about it again when it is
    // next entered.
    if (SwipeScreen* swipe = LayoutPanel(&GameplayLayout::m_SwipeScreen, "swipe screen", m_MissingLogged))
        swipe->SetSwipeEnabled(false);
    // Comes last because it can raise Done before returning, and a listener may then leave the
    // state.
    StartMove();
}

void MoveRunState::StartMove()
{
    if (!Live(m_Loader) || !Live(m_Ball) || m_Card == nullptr)
    {
        // Nothing can run: the move ends at once, so the gameplay state decides what follows.
        RazezAraruz::Debug::LogError(
            scripting::StringNew("MoveRunState: no level, ball or card to play; the move ends at once."));
        m_Done->Raise();
        return;
    }
    if (AimArrow* arrow = m_Ball->get_AimArrow(); Live(arrow))
        arrow->SetVisible(false);
    // The record takes the ball's current block, so it must be made before Play sets the ball
    // moving; it is what Undo later goes back by.
    UndoData* record = UndoData::New(m_Ball->get_CurrentBlock(), m_Card);
    m_Loader->SelectCard(m_Card);
    m_Loader->CommitMove(record);
    // Subscribed before Play, so a move that finishes within that call is still heard.
    get_Subscriptions()->SubscribeMethod<&MoveRunState::OnMoveFinished>(m_Ball->get_MoveFinished(), this);
    m_Ball->Play(m_Card, m_Direction);
}

// Ends a move that ran to its finish. The listener is dropped first so that it answers once per
// move, and Done is raised last because it lets the listeners leave the state.
void MoveRunState::OnMoveFinished()
{
    get_Subscriptions()->Unsubscribe(m_Ball->get_MoveFinished(),
                                     GameEvent::MakeListener<&MoveRunState::OnMoveFinished>(this));
    if (GameRunObserver* observer = GetGameRunObserver())
        observer->OnMoveFinished(m_Ball, m_Direction);
    if (Live(m_Loader))
        m_Loader->RemoveCard(m_Card, false);
    m_Done->Raise();
}

void MoveRunState::OnUpdateBody()
{
    if (!ButtonsIgnored() && UndoPressed())
        UndoDuringMove();
}

// Stop decides whether an undo is possible: when it returns false the press is ignored and the
// move goes on. Otherwise the card is removed, with true here against false for a finished move,
// and the move is undone. Done follows in both endings, so it does not tell them apart.
void MoveRunState::UndoDuringMove()
{
    if (!Live(m_Ball) || !m_Ball->Stop())
        return;
    if (Live(m_Loader))
    {
        m_Loader->RemoveCard(m_Card, true);
        m_Loader->Undo();
    }
    m_Done->Raise();
}

void MoveRunState::OnExitBody(State* next)
{
    if (Live(m_Hud))
        get_Subscriptions()->Unsubscribe(m_Hud->get_UndoPressed(),
                                         GameEvent::MakeListener<&MoveRunState::UndoDuringMove>(this));
    GameState::OnExitBody(next);
}

// ---- MoveFailedState ----

MoveFailedState* MoveFailedState::New()
{
    return NewState<MoveFailedState>();
}

void MoveFailedState::Construct()
{
    GameState::Construct(kMoveFailedStateId);
    m_Done = GameEvent::New();
}

void MoveFailedState::OnEnterBody(State*)
{
    m_Hud = LayoutPanel(&GameplayLayout::m_Hud, "head-up display", m_MissingLogged);
    m_HintScreen = LayoutPanel(&GameplayLayout::m_HintScreen, "hint screen", m_MissingLogged);
    if (m_Hud != nullptr)
        get_Subscriptions()->SubscribeMethod<&MoveFailedState::UndoFromFailure>(m_Hud->get_UndoPressed(),
                                                                                this);
    if (m_HintScreen != nullptr)
        m_HintScreen->ShowTip(true);
}

void MoveFailedState::OnUpdateBody()
{
    if (!ButtonsIgnored() && UndoPressed())
        UndoFromFailure();
}

// Done is raised even without a loader, so the failed state can always be left by an undo. Undoing
// first means listeners find the level already stepped back.
void MoveFailedState::UndoFromFailure()
{
    if (LevelLoader* loader = LevelSession::RunningLoader())
        loader->Undo();
    m_Done->Raise();
}

void MoveFailedState::OnExitBody(State* next)
{
    GameState::OnExitBody(next);
    // Pairs with the ShowTip(true) on entry; the screen is tested again because it can have died
    // in between.
    if (Live(m_HintScreen))
        m_HintScreen->ShowTip(false);
}

// ---- LevelCompleteState ----

LevelCompleteState* LevelCompleteState::New()
{
    return NewState<LevelCompleteState>();
}

void LevelCompleteState::Construct()
{
    GameState::Construct(kLevelCompleteStateId);
    m_NextLevelReady = GameEvent::New();
    m_LevelPicked = GameEventOf<LevelData*>::New();
    m_EndChosen = GameEvent::New();
    m_RetryChosen = GameEvent::New();
    m_NextWorldChosen = GameEvent::New();
    // A set apart from the state's own subscriptions, for the level-complete screen only. It can
    // then be emptied as soon as a choice is made, while the state is still current.
    m_ScreenSubscriptions = SubscriptionSet::New();
}

// Saves and reports the finished level at once; what the player sees follows later from the
// update. The fields are reset here because the same state object is entered again for later
// levels.
void LevelCompleteState::OnEnterBody(State*)
{
    m_PickedLevel = nullptr;
    m_Elapsed = 0.0f;
    m_ResultsShown = false;
    m_Finished = false;
    GameRoot* root = GameRoot::FindInstance();
    if (root == nullptr)
    {
        Report();
        return;
    }
    m_Loader = LevelSession::RunningLoader();
    Board* board = m_Loader != nullptr ? m_Loader->get_Board() : nullptr;
    m_Level = board != nullptr ? board->get_Level() : nullptr;
    if (Live(m_Level))
    {
        // The stored result is the number of records on the undo stack, not the loader's move
        // count.
        if (SaveSystem* save = root->get_SaveSystem())
            save->SetLevelResult(m_Level, m_Loader->get_UndoStack()->GetCount());
        if (AchievementReporter* achievements = root->get_Achievements())
        {
            LevelList* world = m_Level->m_LevelList;
            if (Live(world))
            {
                // The level's own world is reported on each completion, but all worlds only after
                // one of the extra levels. The level's own achievement below does not depend on it
                // having a world.
                achievements->ReportWorld(world);
                if (ListHolds(world->m_ExtraLevels, m_Level))
                    achievements->ReportAllWorlds(m_Loader->get_Worlds());
            }
            if (m_Level->m_HasAchievement)
                achievements->ReportAchievement(m_Level->m_AchievementId);
        }
    }
    m_Screens = GameplayPanels::Layout();
    m_CompleteScreen =
        LayoutPanel(&GameplayLayout::m_CompleteScreen, "level-complete screen", m_MissingLogged);
    if (HintScreen* hints = LayoutPanel(&GameplayLayout::m_HintScreen, "hint screen", m_MissingLogged))
        hints->RemoveHint();
    if (m_Loader != nullptr)
        m_Loader->ClearHand(false);
    Report();
}

// A level without a name is not reported. Without a loader the event is still sent, with null
// data.
void LevelCompleteState::Report()
{
    if (!Live(m_Level) || Utf8Of(m_Level->get_name()).empty())
        return;
    auto* data = m_Loader != nullptr ? static_cast<RazezAraruz::Analytics::EventData*>(m_Loader->ReportData())
                                     : nullptr;
    RazezAraruz::Analytics::StandardEventSender::StandardEvent2(m_Level->get_name(), data);
}

// Two one-shot steps on one clock, each guarded by its flag. Time is added after the tests, so the
// first update tests 0. If one long frame carries the clock past both times, the next update runs
// both steps, results first.
void LevelCompleteState::OnUpdateBody()
{
    if (!m_ResultsShown && m_Elapsed >= kResultsTime)
    {
        m_ResultsShown = true;
        // When another level follows, the head-up display and hand stay up for it.
        if (!HasNextLevel())
            ShowResults();
        if (EnvironmentColors* colours = RunningColours())
            colours->ShowRigC();
    }
    if (!m_Finished && m_Elapsed >= kFinishTime)
    {
        m_Finished = true;
        Finish();
    }
    m_Elapsed += RazezAraruz::Time::get_deltaTime();
}

// Each list has its own idea of "next". The last level of the main list has no NextInMainList, so
// unless it is also an extra level the answer is false and the world counts as finished, even if
// extra levels exist; those are offered on the complete screen instead.
bool LevelCompleteState::HasNextLevel()
{
    LevelList* world = Live(m_Level) ? m_Level->m_LevelList : nullptr;
    if (!Live(world) || !Live(m_Loader))
        return false;
    if (ListHolds(world->m_Levels, m_Level) && m_Loader->NextInMainList() != nullptr)
        return true;
    return ListHolds(world->m_ExtraLevels, m_Level) && m_Loader->NextLevel() != nullptr;
}

void LevelCompleteState::ShowResults()
{
    if (HudScreen* hud = LayoutPanel(&GameplayLayout::m_Hud, "head-up display", m_MissingLogged))
        hud->Hide(false, true);
    if (HandView* hand = LayoutPanel(&GameplayLayout::m_HandView, "hand view", m_MissingLogged))
        hand->Hide(false, true);
    if (EnvironmentColors* colours = RunningColours())
    {
        colours->StopParticles();
        colours->ParticlesOn();
    }
}

// A following level wins over m_SkipCompleteScreen, which matters only at the end of a list.
void LevelCompleteState::Finish()
{
    if (HasNextLevel())
        m_NextLevelReady->Raise();
    else if (Live(m_Level) && m_Level->m_SkipCompleteScreen)
        EndAfterHide();
    else
        ShowCompleteScreen();
}

void LevelCompleteState::ShowCompleteScreen()
{
    if (!Live(m_CompleteScreen))
        return;
    m_CompleteScreen->Reset();
    LevelList* world = Live(m_Level) ? m_Level->m_LevelList : nullptr;
    // After a main level the screen offers the world's extra levels; after an extra level the list
    // is hidden.
    if (Live(world) && ListHolds(world->m_Levels, m_Level))
        m_CompleteScreen->ShowLevels(world->m_ExtraLevels);
    else
        m_CompleteScreen->HideLevels();
    m_ScreenSubscriptions->SubscribeMethod<&LevelCompleteState::OnScreenLevelChosen>(
        m_CompleteScreen->get_LevelPicked(), this);
    m_ScreenSubscriptions->SubscribeMethod<&LevelCompleteState::NextWorldAfterHide>(
        m_CompleteScreen->get_ActionAPressed(), this);
    m_ScreenSubscriptions->SubscribeMethod<&LevelCompleteState::EndAfterHide>(
        m_CompleteScreen->get_ActionBPressed(), this);
    m_ScreenSubscriptions->SubscribeMethod<&LevelCompleteState::RetryAfterHide>(
        m_CompleteScreen->get_ActionCPressed(), this);
    LevelList* next = Live(world) && Live(m_Loader) ? m_Loader->NextWorld(world) : nullptr;
    // The primary choice depends on a next world existing; the screen's action A leads there.
    m_CompleteScreen->SetPrimary(Live(next));
    m_CompleteScreen->Show(false, true);
    FadeOutRootMusic();
}

namespace
{
// Holds the same handler in two forms: as a listener to wait for the Hidden event, and as a member
// function to call directly when there is nothing to wait for.
struct OnwardAction
{
    ListenerMaker<LevelCompleteState> listener; // of the screen's Hidden
    void (LevelCompleteState::*run)(MenuPanel*);
};

const OnwardAction& OnwardOf(LevelCompleteState::Onward onward)
{
    // Indexed by the value of Onward without a range check, so the rows must stay in the order of
    // its enumerators: level picked, end, retry, next world.
    static const OnwardAction actions[] = {
        {&PanelEvent::MakeListener<&LevelCompleteState::RaiseLevelPicked>,
         &LevelCompleteState::RaiseLevelPicked},
        {&PanelEvent::MakeListener<&LevelCompleteState::RaiseEndChosen>, &LevelCompleteState::RaiseEndChosen},
        {&PanelEvent::MakeListener<&LevelCompleteState::RaiseRetryChosen>,
         &LevelCompleteState::RaiseRetryChosen},
        {&PanelEvent::MakeListener<&LevelCompleteState::RaiseNextWorldChosen>,
         &LevelCompleteState::RaiseNextWorldChosen},
    };
    return actions[static_cast<std::size_t>(onward)];
}
} // namespace

// Hides the screen and then runs the chosen handler once. For a retry: RetryAfterHide comes here,
// Hide starts, the screen is still visible, so RaiseRetryChosen waits for Hidden and then raises
// m_RetryChosen.
void LevelCompleteState::HideScreenThen(Onward onward)
{
    // Every button of the screen goes inert before anything else happens.
    m_ScreenSubscriptions->UnsubscribeAll();
    const OnwardAction& action = OnwardOf(onward);
    if (Live(m_CompleteScreen))
    {
        m_CompleteScreen->Hide(false, true);
        if (EnvironmentColors* colours = RunningColours())
            colours->ParticlesOff();
        // Still visible after Hide means the hiding is under way, so the handler waits for its
        // end. A screen that is already gone or was never shown, as when the complete screen is
        // skipped, falls through to the direct call.
        if (m_CompleteScreen->get_IsVisible())
        {
            m_ScreenSubscriptions->SubscribeMethod(m_CompleteScreen->get_Hidden(), this, action.listener);
            return;
        }
    }
    else if (EnvironmentColors* colours = RunningColours())
        colours->ParticlesOff();
    (this->*action.run)(m_CompleteScreen);
}

void LevelCompleteState::OnScreenLevelChosen(LevelData* level)
{
    // Has to be kept in a field: the Hidden event passes on a panel, not the level, and
    // RaiseLevelPicked reads it from here.
    m_PickedLevel = level;
    HideScreenThen(Onward::kLevelPicked);
}

void LevelCompleteState::EndAfterHide()
{
    HideScreenThen(Onward::kEnd);
}

void LevelCompleteState::RetryAfterHide()
{
    HideScreenThen(Onward::kRetry);
}

void LevelCompleteState::NextWorldAfterHide()
{
    HideScreenThen(Onward::kNextWorld);
}

// The panel argument is unused and only fits the signature of Hidden; the direct call may pass
// null. As in the other three handlers, unsubscribing before raising keeps a later Hidden from
// running it again.
void LevelCompleteState::RaiseLevelPicked(MenuPanel*)
{
    m_ScreenSubscriptions->UnsubscribeAll();
    m_LevelPicked->Raise(m_PickedLevel);
}

void LevelCompleteState::RaiseEndChosen(MenuPanel*)
{
    m_ScreenSubscriptions->UnsubscribeAll();
    m_EndChosen->Raise();
}

void LevelCompleteState::RaiseRetryChosen(MenuPanel*)
{
    m_ScreenSubscriptions->UnsubscribeAll();
    m_RetryChosen->Raise();
}

void LevelCompleteState::RaiseNextWorldChosen(MenuPanel*)
{
    m_ScreenSubscriptions->UnsubscribeAll();
    m_NextWorldChosen->Raise();
}

void LevelCompleteState::OnExitBody(State* next)
{
    // Covers leaving the state by another way than a choice, when the screen's buttons or a
    // pending Hidden listener would still call into it.
    m_ScreenSubscriptions->UnsubscribeAll();
    GameState::OnExitBody(next);
}

// ---- LevelResetState ----

LevelResetState* LevelResetState::New()
{
    return NewState<LevelResetState>();
}

void LevelResetState::Construct()
{
    GameState::Construct(kLevelResetStateId);
    m_Done = GameEvent::New();
}

void LevelResetState::OnEnterBody(State*)
{
    GameRoot* root = GameRoot::FindInstance();
    // Only the clean-up needs a session. The timer below starts in any case, so Done still comes
    // without one.
    if (root != nullptr && root->get_LevelSession() != nullptr)
    {
        if (EnvironmentColors* colours = RunningColours())
            colours->ShowRigC();
        if (LevelLoader* loader = LevelSession::RunningLoader())
            loader->ClearHand(false);
        if (HudScreen* hud = LayoutPanel(&GameplayLayout::m_Hud, "head-up display", m_MissingLogged))
            hud->Hide(false, true);
        if (HintScreen* hints = LayoutPanel(&GameplayLayout::m_HintScreen, "hint screen", m_MissingLogged))
            hints->RemoveHint();
    }
    m_Raised = false;
    m_Elapsed = 0.0f;
    FadeOutRootMusic();
}

void LevelResetState::OnUpdateBody()
{
    // The flag makes Done fire once per entry. As time is added after the test, it comes on the
    // first update that finds at least kPause already gathered.
    if (!m_Raised && m_Elapsed >= kPause)
    {
        m_Raised = true;
        m_Done->Raise();
    }
    m_Elapsed += RazezAraruz::Time::get_deltaTime();
}
} // namespace Game

using Game::LevelCompleteState;
using Game::LevelResetState;
using Game::MoveChoiceState;
using Game::MoveFailedState;
using Game::MoveRunState;

namespace Game
{
// The same member list is included twice for each class: here to define its members inside the
// namespace, and again inside SCRIPTING_CLASS to register them. A member added to the list
// therefore reaches both.
#define SCRIPTING_MEMBERS_DEFINE MoveChoiceState
#include "Game/Flow/MoveChoiceState.members.inc"
} // namespace Game

// Stands at global scope, where the using-declarations above let the macro take the class by its
// bare name. The using-directive in the body does the same for the types named in the list.
SCRIPTING_CLASS(MoveChoiceState, Game::kGameNamespace, "MoveChoiceState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/MoveChoiceState.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE MoveRunState
#include "Game/Flow/MoveRunState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LevelCompleteState
#include "Game/Flow/LevelCompleteState.members.inc"
} // namespace Game

SCRIPTING_CLASS(MoveRunState, Game::kGameNamespace, "MoveRunState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/MoveRunState.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE MoveFailedState
#include "Game/Flow/MoveFailedState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LevelResetState
#include "Game/Flow/LevelResetState.members.inc"
} // namespace Game

SCRIPTING_CLASS(MoveFailedState, Game::kGameNamespace, "MoveFailedState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/MoveFailedState.members.inc"
}

SCRIPTING_CLASS(LevelCompleteState, Game::kGameNamespace, "LevelCompleteState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/LevelCompleteState.members.inc"
}

SCRIPTING_CLASS(LevelResetState, Game::kGameNamespace, "LevelResetState", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/LevelResetState.members.inc"
}
