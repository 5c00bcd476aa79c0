// The gameplay screens over a level scene built in code (game root, level session, level loader):
// the hand mirroring the loader through deals, selections, removals and undos (deal offsets, glides,
// the multi-card button, sounds), card views' counts and backgrounds, the entry comparer, the head-up
// display's undo button, name and developer taps, the swipe screen through the input kit and its
// direction table, and the level complete screen.

#include <gtest/gtest.h>

#include <cmath>

#include "Game/Flow/GameSettings.h"
#include "Game/Screens/EntryComparer.h"
#include "Game/Screens/HandView.h"
#include "Game/Screens/HudScreen.h"
#include "Game/Screens/LevelCompleteScreen.h"
#include "Game/Screens/SwipeScreen.h"
#include "Game/Screens/Tests/ScreenTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace screentests
{
namespace
{
using Game::CardData;
using Game::CardLayout;
using Game::CardView;
using Game::HandView;
using RazezAraruz::Vector3;

// Counts what the gameplay screens raise; records the last direction report.
struct PlayProbe : scripting::Object
{
    SCRIPTING_OBJECT(PlayProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/PlayProbe.members.inc"
};

inline void PlayProbe::Count()
{
    ++m_Calls;
}
inline void PlayProbe::OnCard(CardData* card)
{
    m_Card = card;
    ++m_Cards;
}
inline void PlayProbe::OnDirection(std::int32_t direction, bool committed)
{
    // Only the first report takes this snapshot of the DragStarted count. A 0 in m_Order therefore
    // means that the direction was reported before DragStarted, and a 1 that it came after.
    if (m_Directions == 0)
        m_Order = m_Started;
    m_Direction = direction;
    m_Committed = committed;
    ++m_Directions;
}
inline void PlayProbe::OnStarted()
{
    ++m_Started;
}
inline void PlayProbe::OnEnded()
{
    ++m_Ended;
}
inline void PlayProbe::OnCompleted()
{
    ++m_Completed;
}

PlayProbe* NewProbe()
{
    return static_cast<PlayProbe*>(scripting::ObjectNew(PlayProbe::ManagedClass()));
}

// The transform's index among its parent's children; -1 without a parent.
std::int32_t SiblingIndex(RazezAraruz::Transform* transform)
{
    RazezAraruz::Transform* parent = transform->get_parent();
    for (std::int32_t i = 0; parent != nullptr && i < parent->get_childCount(); ++i)
        if (parent->GetChild(i) == transform)
            return i;
    return -1;
}

// Each call returns a new object with no image behind it. The tests compare sprites by identity
// only, so the twelve sprites of a card template's three background sets can be told apart.
RazezAraruz::Sprite* NewSprite()
{
    return static_cast<RazezAraruz::Sprite*>(scripting::ObjectNew(RazezAraruz::Sprite::ManagedClass()));
}

// Builders for cards, hands and head-up buttons. The swipe fixture derives from this one.
class GameplayScreensTest : public ScreenTest
{
protected:
    // A card view template with its badges, texts and images, under `parent`.
    CardView* NewCardTemplate(const char* name, GameObject* parent)
    {
        auto* view = Panel<CardView>(name, parent);
        GameObject* holder = view->get_gameObject();
        // The button sits on the view's own object, not on a child, while the badges and images
        // are children that can be switched on and off separately.
        AddScriptTo<RazezAraruz::UI::Button>(holder);
        view->m_FirstBadge = Rect("FirstBadge", holder);
        view->m_FirstText = GraphicOf<TextMesh::TMP_UIText>("FirstText", view->m_FirstBadge);
        view->m_SecondBadge = Rect("SecondBadge", holder);
        view->m_SecondText = GraphicOf<TextMesh::TMP_UIText>("SecondText", view->m_SecondBadge);
        view->m_Background = GraphicOf<RazezAraruz::UI::Image>("Background", holder);
        view->m_Frame = GraphicOf<RazezAraruz::UI::Image>("Frame", holder);
        view->m_NormalImage = GraphicOf<RazezAraruz::UI::Image>("Normal", holder);
        view->m_SelectedImage = GraphicOf<RazezAraruz::UI::Image>("Selected", holder);
        for (Game::UICardViewBGSet* set : {&view->m_FirstOnlySet, &view->m_SecondOnlySet, &view->m_BothSet})
            *set = Game::UICardViewBGSet{NewSprite(), NewSprite(), NewSprite(), NewSprite()};
        return view;
    }
    // A hand view "Hand" with its row, slot template, card templates and a multi-card button.
    HandView* NewHand()
    {
        GameObject* holder = Rect("Hand", nullptr, {750.0f, 300.0f});
        // Inactive until the last field is set, so the hand wakes with its row, templates and
        // button already assigned.
        holder->SetActive(false);
        AddGroupTo(holder);
        auto* hand = AddScriptTo<HandView>(holder);
        hand->m_SlotRow = Rect("Row", holder)->get_transform();
        hand->m_SlotTemplate = AddScriptTo<CardLayout>(Rect("Slot", holder));
        // Slots and card views have different parents. The row orders the slots, and each view
        // moves towards its slot's target position, which lets a card glide while its slot is
        // already in its final place.
        hand->m_CardParent = Rect("Cards", holder)->get_transform();
        hand->m_NarrowCardTemplate = NewCardTemplate("Narrow", holder);
        hand->m_WideCardTemplate = NewCardTemplate("Wide", holder);
        hand->m_MultiCardButton = NewHudButton("Multi", holder);
        hand->m_DealCurve = RazezAraruz::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        holder->SetActive(true);
        return hand;
    }
    Game::HudButton* NewHudButton(const char* name, GameObject* parent)
    {
        auto* hud = Panel<Game::HudButton>(name, parent);
        hud->m_Button = ButtonOf<Game::PaletteButton>("Button", hud->get_gameObject());
        // The fader is the canvas group on the panel's own object, so dimming it covers the child
        // button too. Tests read its alpha as 0.5 for disabled and 1 for enabled.
        hud->m_Fader = hud->get_gameObject()->GetComponent<RazezAraruz::CanvasGroup>();
        return hud;
    }
    // `index` is a position in the sorted display list, not a card id and not a position in the
    // loader's hand: in the hand test, position 0 holds the card with id 1.
    static CardView* ViewAt(HandView* hand, std::int32_t index)
    {
        return hand->ViewOf(hand->get_CardList()->GetItem(index));
    }
    // Vertical distance from the view up to its layout's target: positive while the view is still
    // below, 0 once it has arrived.
    static float Below(CardView* view)
    {
        return view->get_Layout()->TargetPosition().y - view->get_transform()->get_position().y;
    }
};

TEST_F(GameplayScreensTest, TheHandMirrorsTheLoaderThroughDealsSelectionsAndRemovals)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    Game::LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    HandView* hand = NewHand();
    ASSERT_NE(hand, nullptr);
    RunFrame(uitests::kFrameStep); // Start: the hand follows the loader
    ASSERT_TRUE(loader->Load(PlayableLevel("Cards", "1,2;3;4,1")));

    // Three cards come from the three parts of "1,2;3;4,1"; the middle part has no second number,
    // which reads as 0. The assertion stops the test here if a view is missing, before the lookups
    // below use the cards.
    ASSERT_EQ(hand->get_ViewCount(), 3);
    // Dealt in hand order (ids 0, 1, 2) with indices 0, 1, 2: 200, 250 and 300 units below.
    for (std::int32_t id = 0; id < 3; ++id)
        EXPECT_NEAR(Below(hand->ViewOf(loader->get_Hand()->GetItem(id))), 200.0f + 50.0f * id, 1e-3f) << id;
    // Display order: the incomplete card (3, 0) first, then (1, 2) and (4, 1).
    EXPECT_EQ(hand->get_CardList()->GetItem(0)->Id, 1);
    // Both remaining cards have two counts, so the first count decides: 1 is before 4. The result
    // is the id order 1, 0, 2, which differs from the deal order.
    EXPECT_EQ(hand->get_CardList()->GetItem(1)->Id, 0);
    EXPECT_EQ(hand->get_CardList()->GetItem(2)->Id, 2);
    // Display order is also the sibling order, both for the views under their parent and for the
    // slots in the row.
    EXPECT_EQ(SiblingIndex(ViewAt(hand, 0)->get_transform()), 0);
    EXPECT_EQ(SiblingIndex(ViewAt(hand, 2)->get_Layout()->get_transform()), 2);
    EXPECT_TRUE(hand->m_MultiCardButton->get_Button()->get_Button()->get_interactable());

    // The views glide up to their slots once the first frames have run.
    RunFrames(90, uitests::kFrameStep);
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(Below(ViewAt(hand, i)), 0.0f, 1e-2f) << i;

    // Selecting raises the card 60 units: at unit scale it glides there in 0.24 s.
    CardData* chosen = hand->get_CardList()->GetItem(1);
    // The view is kept in a local because the checks after the removal still need it, when the
    // hand no longer lists its card. Position 1 holds id 0, the card (1, 2).
    CardView* view = hand->ViewOf(chosen);
    hand->Select(chosen, false);
    EXPECT_EQ(LastSound(), 222);
    EXPECT_EQ(hand->get_SelectedView(), view);
    // 60 units in 0.24 s is 250 units a second. With steps of a sixtieth of a second that is 14.4
    // frames, so the arrival is expected around the fifteenth, with one frame of slack on either
    // side.
    EXPECT_NEAR(view->get_MoveDuration(), 0.24f, 1e-4f);
    // The raise is an offset held by the layout; the slot's own transform does not move. Its y can
    // therefore be read after Select and still give the resting height.
    const float restY = view->get_Layout()->get_transform()->get_position().y;
    const int frames = FramesUntil(
        [&] { return std::fabs(view->get_transform()->get_position().y - restY - 60.0f) < 1e-3f; });
    EXPECT_GE(frames, 14);
    EXPECT_LE(frames, 16);
    const std::int32_t sounds = Sounds();
    hand->Select(chosen, false);
    EXPECT_EQ(Sounds(), sounds + 1) << "selecting the selected card plays 222 again";
    EXPECT_EQ(LastSound(), 222);
    hand->Select(chosen, true);
    EXPECT_EQ(Sounds(), sounds + 1) << "silent";

    // Removing the selected card through the loader clears the selection first: nothing stays up.
    ASSERT_TRUE(loader->RemoveCard(chosen, false));
    // Were the selection kept, the hand would still point at a view that is about to be destroyed.
    EXPECT_EQ(hand->get_SelectedView(), nullptr);
    EXPECT_EQ(hand->get_ViewCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(ViewAt(hand, i)->get_Layout()->get_Offset().y, 0.0f);
    EXPECT_EQ(LastSound(), 223);
    // The view and its layout outlive the removal for the length of the fade, so both can still be
    // read here. The hand has already stopped counting the view.
    EXPECT_EQ(view->get_Layout()->get_Offset().y, -120.0f) << "the removed slot drops";
    EXPECT_EQ(view->get_Layout()->get_transform()->get_parent(), nullptr) << "and leaves the row";
    // A destroyed engine object converts to false even though the managed reference to it still
    // exists, which makes the conversion the way to see that the view has gone.
    EXPECT_GT(FramesUntil([&] { return !RazezAraruz::Object::op_Implicit(view); }, 200), 0)
        << "the view goes once it has faded";

    // Down to one card: the multi-card button is disabled; a card never added changes nothing.
    loader->RemoveCard(hand->get_CardList()->GetItem(0), true);
    EXPECT_EQ(hand->get_ViewCount(), 1);
    // One card leaves nothing to choose between, so the button goes off and its fader drops to 0.5
    // in the same step.
    EXPECT_FALSE(hand->m_MultiCardButton->get_Button()->get_Button()->get_interactable());
    EXPECT_EQ(hand->m_MultiCardButton->m_Fader->get_alpha(), 0.5f);
    hand->RemoveCard(CardData::New(99, 1, 1), true);
    EXPECT_EQ(hand->get_ViewCount(), 1);
    // Null counts as held, so a true result does not mean that there is a card to use. A real card
    // that was not added gives false.
    EXPECT_TRUE(hand->HasCard(nullptr));
    EXPECT_FALSE(hand->HasCard(CardData::New(98, 1, 1)));

    // A card not in the hand lowers every card and keeps the selected view.
    hand->Select(hand->get_CardList()->GetItem(0), true);
    CardView* kept = hand->get_SelectedView();
    hand->Select(CardData::New(97, 2, 2), true);
    // The selected view can thus be set while no card is raised. Code that needs to know whether a
    // card is up has to look at the layout's offset instead.
    EXPECT_EQ(hand->get_SelectedView(), kept);
    EXPECT_EQ(kept->get_Layout()->get_Offset().y, 0.0f);

    // The deal shakes the row and puts it back.
    hand->Deal();
    EXPECT_EQ(LastSound(), 224);
    RunFrames(45, uitests::kFrameStep);
    EXPECT_EQ(hand->m_SlotRow->get_localPosition().x, 0.0f);
    // The routine field is cleared when the shake ends, so a non-null value means that a deal is
    // still running.
    EXPECT_EQ(hand->m_DealRoutine, nullptr);

    // Clicks are forwarded with a selection haptic; a null card is not.
    PlayProbe* probe = NewProbe();
    hand->get_CardClicked()->AddListener(Game::CardEvent::MakeListener<&PlayProbe::OnCard>(probe));
    // The haptic count is global and other tests add to it, so only the difference is checked.
    const std::int32_t haptics = Game::HapticFeedback::SelectionCount();
    // Goes through the button's own click event, which covers the whole path from button to view
    // to hand to CardClicked.
    kept->get_Button()->get_onClick()->Invoke();
    EXPECT_EQ(probe->m_Card, kept->get_Card());
    EXPECT_EQ(Game::HapticFeedback::SelectionCount(), haptics + 1);
    // The count stays at 1, so listeners of CardClicked are not handed a null card by this route.
    hand->OnCardClicked(nullptr);
    EXPECT_EQ(probe->m_Cards, 1);
}

TEST_F(GameplayScreensTest, CardViewsShowTheirCountsAndTheMatchingBackground)
{
    GameObject* holder = Rect("Holder");
    CardView* view = NewCardTemplate("Card", holder);
    auto* slot = AddScriptTo<CardLayout>(Rect("Slot", holder));
    ASSERT_TRUE(view != nullptr && slot != nullptr);
    struct Case
    {
        std::int32_t jumps, steps;
        bool first, second;
        // A pointer to member lets the table name a background set without a view at hand; it is
        // applied to the view inside the loop.
        Game::UICardViewBGSet CardView::*set;
        const char* text; // the first badge's number when shown, else the second's
    };
    // A count of 0 or less hides its badge, and with both badges hidden the first-only set is
    // used. A single view goes through all the rows, so each Setup must also undo the one before:
    // row two shows the second badge and row three has to hide it again.
    const Case cases[] = {
        {2, 0, true, false, &CardView::m_FirstOnlySet, "2"},
        {0, 3, false, true, &CardView::m_SecondOnlySet, "3"},
        {0, 0, false, false, &CardView::m_FirstOnlySet, nullptr},
        {-4, -1, false, false, &CardView::m_FirstOnlySet, nullptr},
        {1, 2147483647, true, true, &CardView::m_BothSet, "1"},
    };
    for (const Case& c : cases)
    {
        view->Setup(CardData::New(1, c.jumps, c.steps), slot, 0);
        EXPECT_EQ(view->m_FirstBadge->get_activeSelf(), c.first) << c.jumps << "," << c.steps;
        EXPECT_EQ(view->m_SecondBadge->get_activeSelf(), c.second) << c.jumps << "," << c.steps;
        EXPECT_EQ(view->m_Background->get_sprite(), (view->*c.set).BGSprite) << c.jumps << "," << c.steps;
        EXPECT_EQ(view->m_SelectedImage->get_sprite(), (view->*c.set).SelectedSprite);
        EXPECT_TRUE(view->m_NormalImage->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(view->m_SelectedImage->get_gameObject()->get_activeSelf());
        if (c.text != nullptr)
        {
            EXPECT_EQ(Game::Utf8Of((c.first ? view->m_FirstText : view->m_SecondText)->get_text()), c.text);
        }
    }
    // Relies on the last row still being set up in the view. The loop compares only the first
    // badge's text when both show, so the second badge's number, the largest 32-bit integer, is
    // checked here.
    EXPECT_EQ(Game::Utf8Of(view->m_SecondText->get_text()), "2147483647") << "a huge count in decimal";

    // A view whose slot is gone stays where it is.
    slot->SetRaised(true);
    // The immediate form removes the slot at once rather than at the end of the frame, so all five
    // frames below run without it.
    RazezAraruz::Object::DestroyImmediate(slot->get_gameObject());
    const Vector3 before = view->get_transform()->get_position();
    RunFrames(5, uitests::kFrameStep);
    EXPECT_TRUE(view->get_transform()->get_position() == before);
}

TEST_F(GameplayScreensTest, TheComparerPutsIncompleteCardsFirstThenCountsThenIds)
{
    Game::EntryComparer* comparer = Game::EntryComparer::New();
    struct Case
    {
        CardData* a;
        CardData* b;
        std::int32_t order;
    };
    // (2, 1) comes after (1, 3): the first count decides, although its sum of 3 is the smaller
    // one. Equal first counts pass to the second (1 before 3), and equal pairs to the id (5 after
    // 2). The first two rows would come out the same by first count alone; the rule that overrides
    // the counts shows in the hand test, where (3, 0) is before (1, 2). Null sorts ahead of a
    // card.
    const Case cases[] = {
        {CardData::New(1, 0, 5), CardData::New(2, 3, 4), -1},
        {CardData::New(1, 3, 4), CardData::New(2, 0, 5), 1},
        {CardData::New(1, 2, 1), CardData::New(2, 1, 3), 1},
        {CardData::New(1, 1, 1), CardData::New(2, 1, 3), -1},
        {CardData::New(5, 1, 1), CardData::New(2, 1, 1), 1},
        {CardData::New(2, 0, 0), CardData::New(2, 0, 0), 0},
        {nullptr, CardData::New(2, 1, 1), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comparer->Compare(c.a, c.b), c.order);
    // The counts-only comparison reports a tie for cards with ids 5 and 2. The id step belongs to
    // Compare, which therefore returns 0 only when the ids match too.
    EXPECT_EQ(Game::EntryComparer::CompareByCounts(CardData::New(5, 1, 1), CardData::New(2, 1, 1), false), 0);
}

TEST_F(GameplayScreensTest, TheHeadUpDisplayFollowsTheUndoStackTheLevelAndTheTitleTaps)
{
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    Game::LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    GameObject* holder = Rect("Hud");
    holder->SetActive(false);
    AddGroupTo(holder);
    auto* hud = AddScriptTo<Game::HudScreen>(holder);
    hud->m_FirstButton = NewHudButton("First", holder);
    hud->m_UndoButton = NewHudButton("Undo", holder);
    hud->m_ThirdButton = NewHudButton("Third", holder);
    hud->m_TitleButton = ButtonOf<Game::MenuButton>("Title", holder);
    hud->m_NameFrame = Rect("NameFrame", holder);
    hud->m_NameText = GraphicOf<TextMesh::TMP_UIText>("Name", hud->m_NameFrame);
    hud->m_CompletedMark = Rect("Completed", holder);
    holder->SetActive(true);
    // The frame before the load gives the screen time to start, so it is already following the
    // loader when the first level arrives.
    RunFrame(uitests::kFrameStep);
    Game::PaletteButton* undo = hud->m_UndoButton->get_Button();

    auto* palette = RazezAraruz::ScriptableObject::CreateInstance<Game::WorldPalette>();
    Track(palette);
    palette->m_UiColor7 = RazezAraruz::Color{0.1f, 0.2f, 0.3f, 1.0f};
    Game::LevelData* level = PlayableLevel("w1", "1,2;3");
    // The palette has to be on the level before the load, because that is when the name takes its
    // colour.
    level->m_WorldPalette = palette;
    ASSERT_TRUE(loader->Load(level));
    EXPECT_FALSE(undo->get_Button()->get_interactable()) << "no record after the load";
    EXPECT_EQ(Game::Utf8Of(hud->m_NameText->get_text()), "w1");
    EXPECT_TRUE(hud->m_NameFrame->get_activeSelf());
    EXPECT_FALSE(hud->m_CompletedMark->get_activeSelf());
    EXPECT_NEAR(hud->m_NameText->get_color().b, 0.3f, 1e-6f) << "the palette's text colour";

    CardData* card = loader->get_Hand()->GetItem(0);
    loader->RemoveCard(card, false);
    // A move is made by hand in two steps: the card leaves the hand, then CommitMove puts a record
    // of the ball's block and the card on the stack. The undo button follows the stack, so the
    // record is what enables it.
    loader->CommitMove(Game::UndoData::New(loader->get_Ball()->get_CurrentBlock(), card));
    EXPECT_TRUE(undo->get_Button()->get_interactable()) << "a record on the stack";
    EXPECT_EQ(hud->m_UndoButton->m_Fader->get_alpha(), 1.0f);
    loader->Undo();
    EXPECT_FALSE(undo->get_Button()->get_interactable()) << "the last record undone";
    EXPECT_EQ(hud->m_UndoButton->m_Fader->get_alpha(), 0.5f);

    // The buttons raise their events in order.
    PlayProbe* probe = NewProbe();
    for (Game::GameEvent* event :
         {hud->get_FirstButtonPressed(), hud->get_UndoPressed(), hud->get_ThirdButtonPressed()})
        event->AddListener(Game::GameEvent::MakeListener<&PlayProbe::Count>(probe));
    // The three events share one counter, so a count of 1 means that the click raised exactly one
    // of them.
    hud->m_ThirdButton->get_Button()->OnClick();
    EXPECT_EQ(probe->m_Calls, 1);

    // Taps on the title count only while the completed mark shows; the eleventh enables developer mode.
    hud->OnTitleTapped();
    // A tap made while the mark is hidden is dropped, not saved up: the ten and the eleventh below
    // start from 0.
    EXPECT_EQ(hud->get_TapCount(), 0);
    Complete(level);
    // Loaded a second time so that the screen takes up the completed state and shows the mark,
    // without which no tap would count.
    loader->Load(level);
    ASSERT_TRUE(hud->m_CompletedMark->get_activeSelf());
    for (int tap = 1; tap <= 10; ++tap)
        hud->m_TitleButton->get_Clicked()->Raise();
    EXPECT_FALSE(root->get_DeveloperMode());
    // Raised through the button's Clicked event rather than by calling OnTitleTapped, which also
    // proves that the screen listens to its title button.
    hud->m_TitleButton->get_Clicked()->Raise();
    EXPECT_TRUE(root->get_DeveloperMode());

    // An empty identifier hides the name frame.
    Game::LevelData* unnamed = PlayableLevel("", "1");
    ASSERT_TRUE(loader->Load(unnamed));
    EXPECT_FALSE(hud->m_NameFrame->get_activeSelf());
}

// Adds a swipe screen with a fully wired indicator, and a probe listening to all four of the
// screen's events.
class SwipeScreenTest : public GameplayScreensTest
{
protected:
    Game::SwipeScreen* NewSwipe()
    {
        GameObject* holder = Rect("Swipe");
        holder->SetActive(false);
        AddGroupTo(holder);
        auto* swipe = AddScriptTo<Game::SwipeScreen>(holder);
        auto* indicator = Panel<Game::SwipeIndicator>("Indicator", holder);
        indicator->m_OriginMarker = Rect("Origin", indicator->get_gameObject())->get_transform();
        indicator->m_Arrow = Rect("Arrow", indicator->get_gameObject())->get_transform();
        indicator->m_EnabledHint = Rect("On", indicator->get_gameObject());
        indicator->m_DisabledHint = Rect("Off", indicator->get_gameObject());
        swipe->m_Indicator = indicator;
        holder->SetActive(true);
        // Start runs in this frame and registers the pointer callbacks. Without it the screen
        // would not be listening and kit input would pass it by.
        RunFrame(uitests::kFrameStep);
        return swipe;
    }
    static PlayProbe* Watch(Game::SwipeScreen* swipe)
    {
        PlayProbe* probe = NewProbe();
        swipe->get_DirectionChanged()->AddListener(
            Game::DirectionEvent::MakeListener<&PlayProbe::OnDirection>(probe));
        swipe->get_DragStarted()->AddListener(Game::GameEvent::MakeListener<&PlayProbe::OnStarted>(probe));
        swipe->get_DragEnded()->AddListener(Game::GameEvent::MakeListener<&PlayProbe::OnEnded>(probe));
        swipe->get_SwipeCompleted()->AddListener(
            Game::GameEvent::MakeListener<&PlayProbe::OnCompleted>(probe));
        // A value the DragStarted count cannot take, so a probe that received no direction report
        // is not mistaken for one that received it first. It has to be set before the first
        // pointer-down.
        probe->m_Order = -1;
        return probe;
    }
};

TEST_F(SwipeScreenTest, DragsReportTheBoardDirectionOfTheirQuadrant)
{
    Game::SwipeScreen* swipe = NewSwipe();
    ASSERT_NE(swipe, nullptr);
    EXPECT_TRUE(swipe->get_IsListening());
    PlayProbe* probe = Watch(swipe);
    // SetSwipeEnabled also switches the indicator's hints, whereas the property setter
    // set_SwipeEnabled only stores the flag.
    swipe->SetSwipeEnabled(true);
    EXPECT_TRUE(swipe->m_Indicator->m_EnabledHint->get_activeSelf());

    swipe->OnPointerDown();
    EXPECT_EQ(probe->m_Directions, 1) << "the zero vector is reported first";
    EXPECT_EQ(probe->m_Direction, 3);
    EXPECT_FALSE(probe->m_Committed);
    EXPECT_EQ(probe->m_Order, 0) << "before DragStarted";
    EXPECT_EQ(probe->m_Started, 1);
    struct Case
    {
        float x, y;
        std::int32_t direction;
        bool committed;
    };
    // A component of exactly 0 counts as not positive: (40, 0) gives 2, (0, 40) gives 0 and (-40,
    // 0) gives 3. The length is that of the whole vector, so (20, 20) at about 28.3 does not
    // count, while 30 does and 29.9 does not.
    const Case cases[] = {
        {0.0f, 40.0f, 0, true},     {40.0f, 0.0f, 2, true},  {20.0f, 20.0f, 1, false},
        {-20.0f, -20.0f, 3, false}, {-1.0f, 50.0f, 0, true}, {30.0f, 0.0f, 2, true},
        {29.9f, 0.0f, 2, false},    {-40.0f, 0.0f, 3, true}, {0.0f, 0.0f, 3, false},
    };
    for (const Case& c : cases)
    {
        // OnDrag takes the vector from the start of the drag, and each call replaces the last. If
        // the calls added up, the third row would stand at (60, 60) and count as long enough.
        swipe->OnDrag(c.x, c.y);
        EXPECT_EQ(probe->m_Direction, c.direction) << c.x << "," << c.y;
        EXPECT_EQ(probe->m_Committed, c.committed) << c.x << "," << c.y;
    }

    // Exactly 30 units is a swipe.
    swipe->OnDrag(18.0f, 24.0f);
    // 18 and 24 give 324 + 576 = 900, the square of 30, with no rounding involved. The last vector
    // before the pointer-up decides: the table's final (0, 0) would not have completed a swipe.
    swipe->OnPointerUp();
    EXPECT_EQ(probe->m_Ended, 1);
    EXPECT_EQ(probe->m_Completed, 1);
    EXPECT_FALSE(swipe->get_IsDragging());

    // Inverted drags report the opposite quadrant.
    Game::GameRoot* root = NewGameRoot();
    // Up to this point the test has run without a game root, and the drags were reported
    // uninverted. The setting needs the root.
    ASSERT_NE(root, nullptr);
    root->get_Settings()->set_InvertDrag(true);
    swipe->OnPointerDown();
    swipe->OnDrag(30.0f, 30.0f);
    // (30, 30) lies in quadrant 1 and turned around becomes (-30, -30), which is 3. The length of
    // about 42.4 is unchanged, so the pointer-up completes a second swipe.
    EXPECT_EQ(probe->m_Direction, 3);
    swipe->OnPointerUp();
    root->get_Settings()->set_InvertDrag(false);

    // Disabled: the indicator still moves, but no direction is reported.
    swipe->SetSwipeEnabled(false);
    const std::int32_t reports = probe->m_Directions;
    swipe->OnPointerDown();
    swipe->OnDrag(50.0f, 50.0f);
    swipe->OnPointerUp();
    EXPECT_EQ(probe->m_Directions, reports);
    // The third completion comes from the drag made while swiping was disabled. The flag holds
    // back the direction reports only, so a listener of SwipeCompleted must check for itself
    // whether swiping is enabled.
    EXPECT_EQ(probe->m_Completed, 3);
    EXPECT_TRUE(swipe->m_Indicator->m_DisabledHint->get_activeSelf());

    // A pointer-up without a pointer-down raises DragEnded only.
    const std::int32_t ended = probe->m_Ended;
    swipe->OnPointerUp();
    // DragEnded can outnumber DragStarted, so listeners cannot rely on pairs. The previous drag of
    // (50, 50) was long enough for a swipe, yet it does not carry over to this pointer-up.
    EXPECT_EQ(probe->m_Ended, ended + 1);
    EXPECT_EQ(probe->m_Completed, 3);
}

// Here the pointer passes through the input kit, frame by frame and in screen positions, so the
// registered callbacks and the conversion to a drag vector are covered as well.
TEST_F(SwipeScreenTest, AKitDragTurnsTheArrowAndHideStopsListening)
{
    Game::SwipeScreen* swipe = NewSwipe();
    ASSERT_NE(swipe, nullptr);
    PlayProbe* probe = Watch(swipe);
    swipe->SetSwipeEnabled(true);
    InputFrame(true, 100.0f, 100.0f);
    EXPECT_EQ(probe->m_Started, 1);
    EXPECT_TRUE(swipe->m_Indicator->m_OriginMarker->get_gameObject()->get_activeSelf());
    // The press alone is a drag of length 0, so the marker shows and the arrow waits for 30 units.
    EXPECT_FALSE(swipe->m_Indicator->m_Arrow->get_gameObject()->get_activeSelf());
    InputFrame(true, 140.0f, 100.0f); // 40 to the right
    // From 100 to 140 at the same height is the vector (40, 0): positive x with y at 0 gives
    // direction 2.
    EXPECT_EQ(probe->m_Direction, 2);
    EXPECT_TRUE(probe->m_Committed);
    EXPECT_TRUE(swipe->m_Indicator->m_Arrow->get_gameObject()->get_activeSelf());
    // The turn is -180 degrees, which reads back as 180 because Euler angles are returned in the
    // range 0 to 360.
    const Vector3 euler = swipe->m_Indicator->m_Arrow->get_transform()->get_localEulerAngles();
    EXPECT_NEAR(euler.z, 180.0f, 1e-3f) << "turned by -90 x 2 degrees";
    InputFrame(false, 140.0f, 100.0f);
    EXPECT_EQ(probe->m_Completed, 1);
    EXPECT_FALSE(swipe->m_Indicator->m_OriginMarker->get_gameObject()->get_activeSelf());

    swipe->Hide();
    EXPECT_FALSE(swipe->get_IsListening());
    // A full press and release, which would have raised DragStarted a second time had the
    // callbacks still been registered.
    InputFrame(true, 100.0f, 100.0f);
    InputFrame(false, 100.0f, 100.0f);
    EXPECT_EQ(probe->m_Started, 1);
}

TEST_F(GameplayScreensTest, TheCompleteScreenColoursItselfAndItsButtonsTakeTurns)
{
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    Game::LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    // SetPrimary moves the selection, and that needs an event system in the scene.
    RazezAraruz::EventSystems::EventSystem* system = NewEventSystem();
    GameObject* holder = Rect("Complete");
    holder->SetActive(false);
    AddGroupTo(holder);
    auto* screen = AddScriptTo<Game::LevelCompleteScreen>(holder);
    screen->m_HeaderGroup = AddGroupTo(Rect("Header", holder));
    screen->m_WideGroup = AddGroupTo(Rect("Wide", holder));
    screen->m_NarrowGroup = AddGroupTo(Rect("Narrow", holder));
    screen->m_Accent = GraphicOf<RazezAraruz::UI::Image>("Accent", holder);
    screen->m_FixedButton = ButtonOf<Game::PaletteButton>("Fixed", holder);
    // Both buttons are children of the narrow group, the same parent that receives the level
    // entries in portrait. This is why their place among the siblings matters further down.
    screen->m_PrimaryButton =
        ButtonOf<Game::PaletteButton>("Primary", screen->m_NarrowGroup->get_gameObject());
    screen->m_AlternativeButton =
        ButtonOf<Game::PaletteButton>("Alternative", screen->m_NarrowGroup->get_gameObject());
    screen->m_PrimaryButton->m_ColorGroup =
        Panel<Game::ColorGroup>("Colours", screen->m_PrimaryButton->get_gameObject());
    Game::ColorGroup* colours = screen->m_PrimaryButton->m_ColorGroup;
    // A single image in the group is enough to read back the colour given to the primary button.
    colours->m_GroupOne->Add(GraphicOf<RazezAraruz::UI::Image>("Tinted", colours->get_gameObject()));
    auto* entry = ButtonOf<Game::LevelEntryButton>("Entry", holder);
    screen->m_EntryTemplate = entry;
    holder->SetActive(true);
    RunFrame(uitests::kFrameStep);
    ASSERT_TRUE(system != nullptr && screen != nullptr);
    EXPECT_FALSE(screen->get_IsVisible());

    // One number goes into two colours on different channels: blue in m_UiColor3, red in
    // m_UiColor7. Reading a channel back tells which palette was used, 0.25 for the first world
    // and 0.75 for the last.
    auto palette = [&](float blue)
    {
        auto* made = RazezAraruz::ScriptableObject::CreateInstance<Game::WorldPalette>();
        Track(made);
        made->m_UiColor3 = RazezAraruz::Color{0.0f, 0.0f, blue, 1.0f};
        made->m_UiColor7 = RazezAraruz::Color{blue, 0.0f, 0.0f, 1.0f};
        return made;
    };
    Game::LevelList* first = NewWorld(1, 2);
    Game::LevelList* last = NewWorld(2, 2);
    first->m_WorldPalette = palette(0.25f);
    last->m_WorldPalette = palette(0.75f);
    // The order of this list decides which world counts as the next one.
    loader->m_Worlds = NewData({first, last});
    // Only the first level of each world gets a layout and a hand, because only those two are
    // loaded. The others serve as entries.
    LevelAt(first, 0)->m_Layout = scripting::StringNew("1;0;0");
    LevelAt(first, 0)->m_Hand = scripting::StringNew("1");
    LevelAt(last, 0)->m_Layout = scripting::StringNew("1;0;0");
    LevelAt(last, 0)->m_Hand = scripting::StringNew("1");
    ASSERT_TRUE(loader->Load(LevelAt(first, 0)));

    PlayProbe* probe = NewProbe();
    for (Game::GameEvent* event :
         {screen->get_ActionAPressed(), screen->get_ActionBPressed(), screen->get_ActionCPressed()})
        event->AddListener(Game::GameEvent::MakeListener<&PlayProbe::Count>(probe));
    screen->Show(true, true);
    EXPECT_EQ(LastSound(), 220);
    EXPECT_EQ(screen->m_HeaderGroup->get_alpha(), 1.0f);
    EXPECT_EQ(screen->m_NarrowGroup->get_alpha(), 1.0f);
    // The accent takes the palette of the loaded level's world, while the primary button previews
    // the world after it.
    EXPECT_NEAR(screen->m_Accent->get_color().r, 0.25f, 1e-6f);
    EXPECT_NEAR(colours->m_GroupOne->GetItem(0)->get_color().b, 0.75f, 1e-6f) << "the next world's palette";

    screen->SetPrimary(true);
    EXPECT_TRUE(screen->m_PrimaryButton->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(screen->m_AlternativeButton->get_gameObject()->get_activeSelf());
    // Showing the primary button also selects it, so the selection does not rest on a hidden
    // control.
    EXPECT_EQ(system->get_currentSelectedGameObject(), screen->m_PrimaryButton->get_gameObject());
    screen->m_PrimaryButton->OnClick();
    EXPECT_EQ(probe->m_Calls, 1);

    screen->ShowLevels(first->GetAllLevels());
    EXPECT_EQ(screen->get_EntryCount(), 2);
    // Two buttons and two entries make four children, so the primary button is expected at index 2
    // and the alternative after it. The buttons were there first and have to be moved behind each
    // new set of entries.
    EXPECT_EQ(SiblingIndex(screen->m_PrimaryButton->get_transform()),
              screen->m_NarrowGroup->get_transform()->get_childCount() - 2)
        << "the buttons after the entries";
    screen->Show(true, true); // twice without Reset: the alphas stay, no entries are rebuilt
    EXPECT_EQ(screen->get_EntryCount(), 2);
    EXPECT_EQ(screen->m_WideGroup->get_alpha(), 1.0f);

    // On the last world the primary button keeps its colours.
    ASSERT_TRUE(loader->Load(LevelAt(last, 0)));
    // There is no world after the last one, so the button's group is left as it was, while the
    // accent goes from 0.25 to 0.75.
    screen->ApplyColours();
    EXPECT_NEAR(colours->m_GroupOne->GetItem(0)->get_color().b, 0.75f, 1e-6f);
    EXPECT_NEAR(screen->m_Accent->get_color().r, 0.75f, 1e-6f);

    // Hide resets; on a landscape device the narrow group stays at 0 when shown.
    screen->Hide();
    EXPECT_EQ(screen->get_EntryCount(), 0);
    EXPECT_EQ(screen->m_HeaderGroup->get_alpha(), 0.0f);
    // SetPrimary(true) had hidden this button. Hide brings it back, so a choice made for one level
    // does not carry over to the next time the screen is shown.
    EXPECT_TRUE(screen->m_AlternativeButton->get_gameObject()->get_activeSelf());
    // The device's shape picks the group twice: for the fade-in at Show and as the parent of the
    // entries in ShowLevels. Both must agree, or the entries would land in a group with alpha 0.
    root->m_IsLandscapeDevice = true;
    screen->Show(true, true);
    EXPECT_EQ(screen->m_NarrowGroup->get_alpha(), 0.0f);
    EXPECT_EQ(screen->m_WideGroup->get_alpha(), 1.0f);
    screen->ShowLevels(last->GetAllLevels());
    EXPECT_EQ(screen->m_WideGroup->get_transform()->get_childCount(), 2) << "entries go to the wide group";
    root->m_IsLandscapeDevice = false;
}
} // namespace
} // namespace screentests

namespace screentests
{
namespace
{
// The definitions have to sit in the same unnamed namespace as the probe itself, so this block
// opens it again.
#define SCRIPTING_MEMBERS_DEFINE PlayProbe
#include "Game/Screens/Tests/PlayProbe.members.inc"
} // namespace
} // namespace screentests

// Registers the probe under a name in the test assembly, which gives ObjectNew a managed class to
// create it from. The registration stands at global scope, hence the using directive for the
// probe's namespace.
SCRIPTING_CLASS(screentests::PlayProbe, "ScreensFixture", "PlayProbe", enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/PlayProbe.members.inc"
}
