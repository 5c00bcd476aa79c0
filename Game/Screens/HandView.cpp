// The hand view (HandView.h).

#include "Game/Screens/HandView.h"

#include <algorithm>
#include <vector>

#include "Game/Board/BoardHooks.h"
#include "Game/Console/DevConsole.h"
#include "Game/Screens/ScreenHooks.h"
#include "Game/Services/HapticFeedback.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::Vector3;

void Deactivate(RazezAraruz::Component* component)
{
    if (Live(component))
        component->get_gameObject()->SetActive(false);
}

// Shakes the slot row sideways along the deal curve, one step a frame. The offset is taken from
// the resting position each time, so the steps do not build up into a drift. Without a curve the
// offset is 0 and the row merely waits out the duration.
scripting::CoroutineBody DealBody(HandView* self)
{
    float elapsed = 0.0f;
    while (elapsed < HandView::kDealDuration)
    {
        const float t = elapsed / HandView::kDealDuration;
        const float b = self->m_DealCurve != nullptr ? self->m_DealCurve->Evaluate(t) : 0.0f;
        const float scale = self->get_transform()->get_lossyScale().x;
        if (Live(self->m_SlotRow))
            self->m_SlotRow->set_localPosition(self->m_RowRest +
                                               Vector3{HandView::kDealShake * b * scale, 0.0f, 0.0f});
        elapsed += RazezAraruz::Time::get_deltaTime();
        co_yield nullptr;
    }
    // The last step runs at a t below 1, where the curve need not be 0, so the row is put back to
    // its exact resting place.
    if (Live(self->m_SlotRow))
        self->m_SlotRow->set_localPosition(self->m_RowRest);
    self->DealEnded();
}
} // namespace

// The other methods use the map, the comparer and the click event without null tests, so they are
// created here, before any card can arrive.
void HandView::Construct()
{
    MenuScreen::Construct();
    m_CardClicked = CardEvent::New();
    m_Comparer = EntryComparer::New();
    m_CardList = scripting::List<CardData*>::New();
    m_Views = scripting::Dictionary<CardData*, CardView*>::New();
}

// Null is answered before the lookup, so it never reaches the dictionary as a key. A card without
// a view also gives null, and callers test the result with Live.
CardView* HandView::ViewOf(CardData* card)
{
    CardView* view = nullptr;
    if (card == nullptr || !m_Views->TryGetValue(card, view))
        return nullptr;
    return view;
}

// Prepares the templates, the console command, the loader subscriptions and the resting position,
// then lays out the current hand. It can run more than once, and m_Views is deliberately kept, so
// cards that already have a view are not given a second one.
void HandView::StartBody()
{
    MenuPanel::StartBody();
    m_CardList = scripting::List<CardData*>::New();
    Deactivate(m_SlotTemplate);
    Deactivate(m_WideCardTemplate);
    Deactivate(m_NarrowCardTemplate);
    ClearSelection();
    // A console that has the command already (a level scene started again) keeps the one it has.
    if (DevConsole* console = Game::RunningConsole(); console != nullptr)
        if (ConsoleCommand* command = NewAddCardCommand(console);
            command != nullptr && console->FindCommand(command->get_Name()) == nullptr)
            console->RegisterCommand(command);
    const RunningLoaderView loader = RunningLoader();
    m_Loader = loader.loader;
    SubscriptionSet* subscriptions = get_Subscriptions();
    subscriptions->SubscribeMethod<&HandView::AddCard>(loader.cardAdded, this);
    subscriptions->SubscribeMethod<&HandView::RemoveCard>(loader.cardRemoved, this);
    subscriptions->SubscribeMethod<&HandView::OnSelectedCardChanged>(loader.selectedCardChanged, this);
    subscriptions->SubscribeMethod<&HandView::OnLevelLoaded>(loader.levelLoaded, this);
    // Deal measures its shake from this position and returns the row to it, so it is read before
    // any deal can move the row.
    if (Live(m_SlotRow))
        m_RowRest = m_SlotRow->get_localPosition();
    // Started ahead of the Relayout below, which sets the button's enabled state.
    if (Live(m_MultiCardButton))
        m_MultiCardButton->Start();
    // Started again (the layout starts its panels, then the engine does): the list follows the
    // loader's hand, whose cards were dealt meanwhile.
    Relayout();
}

// Gives a card two objects: a slot in the row, which reserves its place, and a view under
// m_CardParent, which draws it. The template depends on the device's orientation. A null card is
// ignored silently, while missing scene parts are logged once.
void HandView::AddCard(CardData* card)
{
    CardView* cardTemplate = IsLandscapeDevice() ? m_WideCardTemplate : m_NarrowCardTemplate;
    if (card == nullptr || !Live(m_SlotTemplate) || !Live(m_SlotRow) || !Live(cardTemplate) ||
        !Live(m_CardParent))
    {
        if (card != nullptr)
            LogMissingOnce(this, "card template, slot template, slot row or card parent",
                           m_MissingPartsLogged);
        return;
    }
    // A card has at most one view, so announcing the same card twice has no effect.
    if (m_Views->ContainsKey(card))
        return;
    auto* slot = RazezAraruz::Object::Instantiate<CardLayout>(m_SlotTemplate, m_SlotRow);
    auto* view = RazezAraruz::Object::Instantiate<CardView>(cardTemplate, m_CardParent);
    if (!Live(slot) || !Live(view))
        return;
    slot->get_gameObject()->SetActive(true);
    slot->ResetOffset();
    view->get_gameObject()->SetActive(true);
    // The view is started before Setup hands it its card, its slot and the running deal number.
    view->Start();
    view->Setup(card, slot, m_DealtCount);
    SubscriptionSet* subscriptions = get_Subscriptions();
    subscriptions->SubscribeMethod<&HandView::OnCardFocus>(view->get_FocusA(), this);
    subscriptions->SubscribeMethod<&HandView::OnCardFocus>(view->get_FocusB(), this);
    subscriptions->SubscribeMethod<&HandView::OnCardClicked>(view->get_CardClicked(), this);
    if (Board* board = RunningBoard(); board != nullptr)
    {
        LevelData* level = board->get_Level();
        // Without a live level the view receives a null palette.
        view->ApplyPalette(Live(level) ? level->GetWorldPalette() : nullptr);
    }
    // The number grows with each card dealt and RemoveCard does not lower it, so it is not the
    // size of the hand. Saturating addition holds it at the maximum instead of overflowing.
    m_DealtCount = SaturatingAdd(m_DealtCount, 1);
    // Stored before Relayout, which finds views only through this map; otherwise the new card
    // would be neither placed nor counted for the multi-card button.
    m_Views->Set(card, view);
    Relayout();
}

// Takes the card out of the hand at once and its objects either now or after the hide animation. A
// card without a live view is ignored.
void HandView::RemoveCard(CardData* card, bool immediate)
{
    CardView* view = ViewOf(card);
    if (!Live(view))
        return;
    SubscriptionSet* subscriptions = get_Subscriptions();
    // Unhooked first, so a card on its way out can no longer play focus sounds or report clicks.
    subscriptions->Unsubscribe(view->get_FocusA(), GameEvent::MakeListener<&HandView::OnCardFocus>(this));
    subscriptions->Unsubscribe(view->get_FocusB(), GameEvent::MakeListener<&HandView::OnCardFocus>(this));
    subscriptions->Unsubscribe(view->get_CardClicked(),
                               CardEvent::MakeListener<&HandView::OnCardClicked>(this));
    // Once the card is out of the map, Relayout passes over it even if the loader's hand still
    // lists it, and the same card can be dealt again while the old view is still hiding.
    m_Views->Remove(card);
    if (m_SelectedView == view)
        m_SelectedView = nullptr;
    view->DetachLayout();
    if (CardLayout* slot = view->get_Layout(); Live(slot))
        slot->SetDropped();
    Relayout();
    if (immediate)
    {
        DestroyCardView(view);
        return;
    }
    // Subscribed before Hide is called, so the Hidden event is caught even if the hiding ends at
    // once.
    subscriptions->SubscribeMethod<&HandView::DestroyCardView>(view->get_Hidden(), this);
    view->Hide(false, true);
    PlayBoardSound(223);
}

// Ends the life of a removed card, called directly or through the Hidden event. A panel that is
// not a card view is ignored.
void HandView::DestroyCardView(MenuPanel* panel)
{
    auto* view = As<CardView>(panel);
    if (!Live(view))
        return;
    get_Subscriptions()->Unsubscribe(view->get_Hidden(),
                                     PanelEvent::MakeListener<&HandView::DestroyCardView>(this));
    // Slot and view sit under different parents, so each has to be destroyed on its own.
    if (CardLayout* slot = view->get_Layout(); Live(slot))
        RazezAraruz::Object::Destroy(slot->get_gameObject());
    RazezAraruz::Object::Destroy(view->get_gameObject());
}

// Rebuilds m_CardList from the loader's hand in sorted order and brings views and slots into the
// same order. The sort works on a copy, so the loader's own list keeps its order.
void HandView::Relayout()
{
    const RunningLoaderView loader = RunningLoader();
    std::vector<CardData*> cards;
    for (std::int32_t i = 0; loader.hand != nullptr && i < loader.hand->GetCount(); ++i)
        cards.push_back(loader.hand->GetItem(i));
    // The stable sort keeps cards that compare equal in the loader's order, so they do not swap
    // places from one layout to the next.
    std::stable_sort(cards.begin(), cards.end(),
                     [this](CardData* a, CardData* b) { return m_Comparer->Compare(a, b) < 0; });
    m_CardList = scripting::List<CardData*>::New(static_cast<std::int32_t>(cards.size()));
    std::int32_t index = 0;
    for (CardData* card : cards)
    {
        m_CardList->Add(card);
        CardView* view = ViewOf(card);
        if (!Live(view))
            continue;
        view->get_transform()->SetSiblingIndex(index);
        if (CardLayout* slot = view->get_Layout(); Live(slot))
            slot->get_transform()->SetSiblingIndex(index);
        // Only cards with a live view use up an index: if the second of three cards has none, the
        // others get 0 and 1, leaving no gap.
        ++index;
    }
    // Needs at least two views: with 1 the button is off, with 2 it is on.
    if (Live(m_MultiCardButton))
        m_MultiCardButton->SetEnabled(m_Views->GetCount() > 1);
}

// Goes through the whole hand, so raising one card also lowers the one raised before. A null card
// matches no view and therefore lowers them all.
void HandView::Select(CardData* card, bool silent)
{
    for (std::int32_t i = 0; i < m_CardList->GetCount(); ++i)
    {
        CardData* entry = m_CardList->GetItem(i);
        CardView* view = ViewOf(entry);
        if (!Live(view))
            continue;
        const bool selected = entry == card;
        view->ShowSelected(selected);
        if (CardLayout* slot = view->get_Layout(); Live(slot))
            slot->SetRaised(selected);
        if (!selected)
            continue;
        m_SelectedView = view;
        if (!silent)
            PlayBoardSound(222);
    }
}

// Accepts a missing list, and resets the slots' offset where Select would lower them through
// SetRaised.
void HandView::ClearSelection()
{
    for (std::int32_t i = 0; m_CardList != nullptr && i < m_CardList->GetCount(); ++i)
    {
        CardView* view = ViewOf(m_CardList->GetItem(i));
        if (!Live(view))
            continue;
        view->ShowSelected(false);
        if (CardLayout* slot = view->get_Layout(); Live(slot))
            slot->ResetOffset();
    }
    m_SelectedView = nullptr;
}

// Plays the deal shake and its sound; an empty hand gets neither. A second deal during a running
// one stops it and starts again from t = 0.
void HandView::Deal()
{
    if (m_CardList->GetCount() == 0)
        return;
    if (m_DealRoutine != nullptr)
    {
        RazezAraruz::Coroutine* running = m_DealRoutine;
        // The handle is cleared before the stop, so it does not go on naming a routine that has
        // ended.
        m_DealRoutine = nullptr;
        StopCoroutine(running);
    }
    RazezAraruz::Coroutine* routine = StartCoroutine(DealRoutine());
    m_DealRoutine = routine;
    PlayBoardSound(224);
}

scripting::IEnumerator* HandView::DealRoutine()
{
    return scripting::CoroutineEnumerator::Start(DealBody(this));
}

// Null counts as held, so a caller asking about no card gets true.
bool HandView::HasCard(CardData* card)
{
    return card == nullptr || m_Views->ContainsKey(card);
}

// Colours only the multi-card button, as the card views get their palette when they are added.
// Without a palette the button keeps its present colours.
void HandView::ApplyPalette(Board* board)
{
    LevelData* level = board != nullptr ? board->get_Level() : nullptr;
    WorldPalette* palette = Live(level) ? level->GetWorldPalette() : nullptr;
    if (Live(palette) && Live(m_MultiCardButton))
        m_MultiCardButton->ApplyPalette(palette);
}

void HandView::OnLevelLoaded(Board*)
{
    // Uses the running board rather than the board the event passes.
    ApplyPalette(RunningBoard());
}

void HandView::OnCardFocus()
{
    if (!ClickSoundSuppressed())
        PlayBoardSound(221);
}

// Gives haptic feedback and reports the click, but does not select the card itself; the raised
// look changes only through Select.
void HandView::OnCardClicked(CardData* card)
{
    if (card == nullptr)
        return;
    HapticFeedback::Selection();
    m_CardClicked->Raise(card);
}
} // namespace Game

using Game::HandView;

namespace Game
{
// Defines the members from the list that the registration below includes again, so both stay in
// step.
#define SCRIPTING_MEMBERS_DEFINE HandView
#include "Game/Screens/HandView.members.inc"
} // namespace Game

SCRIPTING_CLASS(HandView, Game::kGameNamespace, "HandView", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/HandView.members.inc"
}
