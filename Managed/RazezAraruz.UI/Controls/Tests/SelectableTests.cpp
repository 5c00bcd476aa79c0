// Selectable: the list of enabled selectables, neighbour scoring (ties, perpendicular and behind,
// skipped candidates, plain transforms), explicit and limited navigation through move events, the
// three transitions (tint with its multiplier and fade, sprite swap, animation triggers on a fake
// animator), the disabled look from canvas groups, interactable false deselecting, clearing the
// state instantly, right and middle presses ignored, selecting, and enabling with a selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystemTexts.h"
#include "Runtime/UI/CanvasGroup.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::GameObject;
using RazezAraruz::Vector2;
using RazezAraruz::EventSystems::EventSystem;
using RazezAraruz::EventSystems::MoveEventRecord;
using RazezAraruz::EventSystems::NavigationDirection;
using RazezAraruz::EventSystems::PointerButton;
using RazezAraruz::EventSystems::UIEventRecord;
using RazezAraruz::UI::Navigation;
using RazezAraruz::UI::NavigationMode;
using RazezAraruz::UI::Selectable;
using RazezAraruz::UI::SelectionState;
using RazezAraruz::UI::SpriteState;
using RazezAraruz::UI::TransitionColors;
using RazezAraruz::UI::TransitionKind;

// The recorders are registered as plain functions and have no object to keep state in, so their
// record is global. Entries read "set X" or "reset X" in the order the calls arrive, and TearDown
// empties it for the next test.
std::vector<std::string> g_AnimatorCalls;
// AnswerBound reads this at each call, so a test can switch it halfway through and see the effect
// on the next transition.
bool g_AnimatorBound = false;

// The fake animator: a script behaviour the selectable is given as its animator (there is no engine
// animator component to add). The animator's members it reaches are internal calls, answered by the
// recorders below; its enabled state is the behaviour's own. Animator adds no fields to the
// behaviour's, so the script's wrapper is read as one.
struct FakeAnimator : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FakeAnimator, RazezAraruz::MonoBehaviour)
};
// FindFakeAnimator reinterprets one wrapper as the other. If either class grew on its own, this
// stops the build before a field could be read past the end of the object.
static_assert(sizeof(FakeAnimator) == sizeof(RazezAraruz::Animator));
// Has the signature SetAnimatorFinder takes. A selectable without the fake script gives null, and
// the cast keeps it null, so that case looks like a missing animator.
RazezAraruz::Animator* FindFakeAnimator(Selectable* selectable)
{
    return reinterpret_cast<RazezAraruz::Animator*>(selectable->GetComponent<FakeAnimator>());
}
// The animator argument is left unnamed because a test here has just one animator, so the order
// and the trigger names are all that need recording.
void RecordSet(RazezAraruz::Animator*, scripting::String* name)
{
    g_AnimatorCalls.push_back("set " + Utf8(name));
}
void RecordReset(RazezAraruz::Animator*, scripting::String* name)
{
    g_AnimatorCalls.push_back("reset " + Utf8(name));
}
bool AnswerBound(RazezAraruz::Animator*)
{
    return g_AnimatorBound;
}

// Selects another selectable while its own selection is being delivered.
struct SelectDuringSelect : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(SelectDuringSelect, RazezAraruz::EventSystems::UIComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Tests/SelectDuringSelect.members.inc"
};

inline void SelectDuringSelect::HandleSelect(UIEventRecord*)
{
    // The call arrives from inside the event system's own selection, which makes this Select a
    // nested one. A probe whose m_Other was never set does nothing.
    if (m_Other != nullptr)
        m_Other->Select();
}

class SelectableTest : public ControlsTest
{
protected:
    // Swapping with an empty temporary also frees the vector's buffer, which clear would keep past
    // the end of the test. The finder is a global setting too, so it is reset before the base
    // class tears down the objects.
    void TearDown() override
    {
        std::vector<std::string>().swap(g_AnimatorCalls);
        g_AnimatorBound = false;
        RazezAraruz::UI::SetAnimatorFinder(nullptr);
        ControlsTest::TearDown();
    }
    // The neighbour a move in the direction selects from `from` (null when the selection stays).
    GameObject* MoveFrom(EventSystem* system, Selectable* from, NavigationDirection direction)
    {
        // The start is selected first, so the answer does not depend on what an earlier call left
        // selected. If the move cleared the selection altogether, the result would be null as
        // well.
        system->SetSelectedGameObject(from->get_gameObject());
        MoveEventRecord* record = MoveEventRecord::New(system);
        record->set_direction(direction);
        from->HandleMove(record);
        GameObject* selected = system->get_currentSelectedGameObject();
        return selected == from->get_gameObject() ? nullptr : selected;
    }
    static std::string NameOf(Selectable* selectable)
    {
        // A missing neighbour becomes a word, so the test tables can write it as an expected name
        // like any other.
        if (selectable == nullptr)
            return "none";
        std::string name;
        scripting::StringToUtf8(selectable->get_gameObject()->get_name(), name);
        return name;
    }
    static Color Scaled(Color c, float k) { return Color{c.r * k, c.g * k, c.b * k, c.a * k}; }
};

// With one-letter names the joined string shows both membership and order. It goes from ABC to AC
// when B is disabled and to ACB when B returns, so enabling appends at the end and does not
// restore the old place. The neighbour search relies on this order to settle ties.
TEST_F(SelectableTest, TheEnabledListHoldsEnabledSelectablesInTheOrderTheyWereEnabled)
{
    Selectable* a = NewControl<Selectable>("A");
    Selectable* b = NewControl<Selectable>("B");
    Selectable* c = NewControl<Selectable>("C");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    auto names = []
    {
        std::string out;
        Selectable::SelectableList* list = Selectable::get_enabledSelectables();
        for (std::int32_t i = 0; i < list->m_Size; ++i)
            out += NameOf(list->GetItem(i));
        return out;
    };
    EXPECT_EQ(names(), "ABC");
    b->set_enabled(false);
    EXPECT_EQ(names(), "AC");
    b->set_enabled(true);
    EXPECT_EQ(names(), "ACB");
    // Both calls must return the same list object, so code that walks it sees entries come and go
    // as selectables are enabled or disabled.
    EXPECT_EQ(Selectable::get_enabledSelectables(), Selectable::get_enabledSelectables()) << "the live list";
}

// Each row builds its own small scene and searches to the right of Self. Self is in the enabled
// list as well, so the rows expecting "none" also show that a control never finds itself.
TEST_F(SelectableTest, AMoveRightPicksTheBestScoringCandidate)
{
    struct Candidate
    {
        const char* name;
        Vector2 position;
        NavigationMode mode = NavigationMode::Automatic;
        bool interactable = true;
    };
    struct Case
    {
        const char* what;
        std::vector<Candidate> candidates; // enabled in this order
        const char* expected;
    };
    // Upper and Lower are mirror images across the line through Self, so they score the same and
    // the enabling order decides. Off is less far to the right than Line, 50 against 60, but 40
    // off the line, and it loses. In the skipping rows the unusable candidate is also the nearer
    // one, so it would win if it were not left out.
    const Case cases[] = {
        {"the nearer of two in line", {{"Far", {100, 0}}, {"Near", {50, 0}}}, "Near"},
        {"in line beats nearer but off the line", {{"Off", {50, 40}}, {"Line", {60, 0}}}, "Line"},
        {"a tie goes to the one enabled first", {{"Upper", {50, 20}}, {"Lower", {50, -20}}}, "Upper"},
        {"the same tie the other way round", {{"Lower", {50, -20}}, {"Upper", {50, 20}}}, "Lower"},
        {"perpendicular to the edge is never chosen", {{"Above", {10, 50}}}, "none"},
        {"behind is never chosen", {{"Behind", {-50, 0}}}, "none"},
        {"navigation None is skipped",
         {{"Skipped", {50, 0}, NavigationMode::None}, {"Taken", {90, 0}}},
         "Taken"},
        {"not interactable is skipped",
         {{"Skipped", {50, 0}, NavigationMode::Automatic, false}, {"Taken", {90, 0}}},
         "Taken"},
    };
    for (const Case& c : cases)
    {
        Selectable* self = NewControl<Selectable>("Self");
        ASSERT_NE(self, nullptr);
        std::vector<Selectable*> made;
        for (const Candidate& candidate : c.candidates)
        {
            Selectable* other = NewControl<Selectable>(candidate.name, candidate.position);
            ASSERT_NE(other, nullptr);
            // The navigation is a value record, so the changed copy has to be written back through
            // the setter to take effect.
            Navigation navigation = other->get_navigation();
            navigation.set_mode(candidate.mode);
            other->set_navigation(navigation);
            other->set_interactable(candidate.interactable);
            made.push_back(other);
        }
        EXPECT_EQ(NameOf(self->FindRightNeighbour()), c.expected) << c.what;
        // Everything made for the row is destroyed at once, because a control left in the enabled
        // list would be a candidate in the next row.
        RazezAraruz::Object::DestroyImmediate(self->get_gameObject());
        for (Selectable* other : made)
            RazezAraruz::Object::DestroyImmediate(other->get_gameObject());
    }
}

// These controls have no rectangle to take an edge or a centre from, so the search has to fall
// back to the transform's position, both for the control that searches and for the one being
// found.
TEST_F(SelectableTest, AControlOnAPlainTransformSearchesFromAndIsFoundAtItsPosition)
{
    auto plain = [&](const char* name, float x)
    {
        GameObject* gameObject = NewObject(name);
        gameObject->get_transform()->set_position(RazezAraruz::Vector3{x, 0.0f, 0.0f});
        return AddScriptTo<Selectable>(gameObject);
    };
    Selectable* self = plain("Self", 0.0f);
    Selectable* target = plain("Target", 30.0f);
    Selectable* behind = NewControl<Selectable>("Behind", Vector2{-20.0f, 0.0f});
    ASSERT_TRUE(self != nullptr && target != nullptr && behind != nullptr);
    EXPECT_EQ(self->FindRightNeighbour(), target);
    EXPECT_EQ(self->FindLeftNeighbour(), behind) << "searched from the transform's position";
    // Seen from Behind at -20, Self at 0 is 20 away and Target at 30 is 50 away. Both lie to the
    // right and in line, so the nearer one wins.
    EXPECT_EQ(behind->FindRightNeighbour(), self) << "the nearer plain transform, at its position";
}

// The control is placed so that an automatic search would succeed both to the right and upwards.
// Where a row expects null, it is therefore the mode or the direction that holds the selection
// back, not a lack of candidates.
TEST_F(SelectableTest, ExplicitAndLimitedModesDecideWhereMovesGo)
{
    EventSystem* system = NewEventSystem();
    Selectable* self = NewControl<Selectable>("Self");
    Selectable* right = NewControl<Selectable>("Right", Vector2{50, 0});
    Selectable* up = NewControl<Selectable>("Up", Vector2{0, 50});
    ASSERT_TRUE(system != nullptr && self != nullptr && right != nullptr && up != nullptr);
    // Starting from the default navigation each time clears the explicit neighbour of the row
    // before. Only the right neighbour is ever filled in.
    auto withMode = [&](NavigationMode mode, Selectable* explicitRight)
    {
        Navigation navigation = Navigation::get_defaultNavigation();
        navigation.set_mode(mode);
        navigation.set_selectOnRight(explicitRight);
        self->set_navigation(navigation);
    };
    struct Case
    {
        const char* what;
        NavigationMode mode;
        Selectable* explicitRight;
        NavigationDirection direction;
        GameObject* expected;
    };
    // Up, placed straight above, serves as the explicit right neighbour. No search to the right
    // would choose it, so arriving there proves that the stored neighbour was used. With a null
    // neighbour the explicit mode must not fall back to searching, although Right is available.
    const Case cases[] = {
        {"automatic right", NavigationMode::Automatic, nullptr, NavigationDirection::Right,
         right->get_gameObject()},
        {"automatic up", NavigationMode::Automatic, nullptr, NavigationDirection::Up, up->get_gameObject()},
        {"horizontal has no up", NavigationMode::Horizontal, nullptr, NavigationDirection::Up, nullptr},
        {"vertical has no right", NavigationMode::Vertical, nullptr, NavigationDirection::Right, nullptr},
        {"explicit with a null neighbour", NavigationMode::Explicit, nullptr, NavigationDirection::Right,
         nullptr},
        {"explicit with the up control as right", NavigationMode::Explicit, up, NavigationDirection::Right,
         up->get_gameObject()},
        {"explicit has no automatic up", NavigationMode::Explicit, up, NavigationDirection::Up, nullptr},
        {"none moves nowhere", NavigationMode::None, nullptr, NavigationDirection::Right, nullptr},
        {"a move of no direction", NavigationMode::Automatic, nullptr, NavigationDirection::None, nullptr},
    };
    for (const Case& c : cases)
    {
        withMode(c.mode, c.explicitRight);
        EXPECT_EQ(MoveFrom(system, self, c.direction), c.expected) << c.what;
    }
    // An explicit neighbour that is not operational leaves the selection where it is.
    withMode(NavigationMode::Explicit, up);
    // The neighbour stays assigned and is merely disabled. The move must neither select it nor
    // look for a replacement.
    up->set_enabled(false);
    EXPECT_EQ(MoveFrom(system, self, NavigationDirection::Right), nullptr);
}

TEST_F(SelectableTest, TheTintFadesToTheStatesColourTimesTheMultiplierAlphaIncluded)
{
    Selectable* selectable = NewControl<Selectable>("Tinted");
    ASSERT_NE(selectable, nullptr);
    ASSERT_NE(selectable->get_targetGraphic(), nullptr) << "awake takes the object's graphic";
    // Enabling shows the state's colour without a fade, so the check needs no frames to pass.
    EXPECT_TRUE(NearColor(Shown(selectable), Color{1, 1, 1, 1})) << "normal at once when enabled";

    TransitionColors colors = selectable->get_colors();
    // The products with a multiplier of 2 stay within 1, so clamping plays no part: 0.25 becomes
    // 0.5 and the alpha of 0.5 becomes 1. The highlighted colour likewise turns into 0.2, 0.4, 0.6
    // and 0.8.
    colors.set_normalColor(Color{0.25f, 0.25f, 0.25f, 0.5f});
    colors.set_highlightedColor(Color{0.1f, 0.2f, 0.3f, 0.4f});
    colors.set_colorMultiplier(2.0f);
    colors.set_fadeDuration(0.05f);
    // Assigning the colours starts the transition by itself, with no pointer event or state change
    // needed. Straight afterwards the new tint must not have been reached yet.
    selectable->set_colors(colors);
    EXPECT_FALSE(NearColor(Shown(selectable), Color{0.5f, 0.5f, 0.5f, 1.0f})) << "it fades";
    EXPECT_GT(FramesUntilShown(selectable, Color{0.5f, 0.5f, 0.5f, 1.0f}), 0)
        << DescribeColor(Shown(selectable));

    selectable->HandlePointerEnter(Pointer(nullptr, PointerButton::Left));
    EXPECT_EQ(selectable->get_selectionState(), SelectionState::Highlighted);
    EXPECT_GT(FramesUntilShown(selectable, Color{0.2f, 0.4f, 0.6f, 0.8f}), 0)
        << DescribeColor(Shown(selectable));
}

TEST_F(SelectableTest, SpriteSwapShowsEachStatesSpriteAndTheImagesOwnForNormal)
{
    Selectable* selectable = NewControl<Selectable>("Swapped");
    ASSERT_NE(selectable, nullptr);
    RazezAraruz::Sprite* own = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    RazezAraruz::Sprite* highlighted = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    RazezAraruz::Sprite* pressed = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    // The selectable hands out its target graphic as an image. The sprite swap works on this one,
    // so its own sprite is set before the transition is switched on.
    RazezAraruz::UI::Image* image = selectable->get_image();
    ASSERT_NE(image, nullptr);
    image->set_sprite(own);
    SpriteState sprites{};
    sprites.set_highlightedSprite(highlighted);
    sprites.set_pressedSprite(pressed);
    selectable->set_spriteState(sprites);
    selectable->set_transition(TransitionKind::SpriteSwap);

    selectable->HandlePointerEnter(Pointer(nullptr, PointerButton::Left));
    EXPECT_EQ(image->get_overrideSprite(), highlighted);
    // The pointer is still inside at this point, so the pressed sprite showing means that pressed
    // takes precedence over highlighted.
    selectable->HandlePointerDown(Pointer(nullptr, PointerButton::Left));
    EXPECT_EQ(image->get_overrideSprite(), pressed);
    selectable->HandlePointerUp(Pointer(nullptr, PointerButton::Left));
    // Releasing alone would leave the control highlighted, since the pointer is still over it. It
    // takes the exit as well to reach the normal state, and with no event system in this test
    // there is no selection that could hold the highlight.
    selectable->HandlePointerExit(Pointer(nullptr, PointerButton::Left));
    EXPECT_EQ(selectable->get_selectionState(), SelectionState::Normal);
    EXPECT_EQ(image->get_overrideSprite(), own) << "normal swaps the override away";

    // A target graphic that is not an image swaps nothing.
    selectable->set_targetGraphic(nullptr);
    // With the target gone there is no image to swap. The enter that follows must run without one,
    // and the image that used to be the target must keep its own sprite.
    EXPECT_EQ(selectable->get_image(), nullptr);
    selectable->HandlePointerEnter(Pointer(nullptr, PointerButton::Left));
    EXPECT_EQ(image->get_overrideSprite(), own);
    for (RazezAraruz::Sprite* sprite : {own, highlighted, pressed})
        DestroySprite(sprite);
}

TEST_F(SelectableTest, TheAnimationTransitionResetsEveryTriggerThenSetsTheStatesOne)
{
    // Registering the fake natives adds to the process-wide table.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // The recorders have to be in place before the selectable first reaches an animator, since its
    // trigger and playable calls go through these names.
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimatorSetTriggerText, &RecordSet);
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimatorResetTriggerText, &RecordReset);
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimatorHasBoundPlayablesText, &AnswerBound);
    Selectable* selectable = NewControl<Selectable>("Animated");
    ASSERT_NE(selectable, nullptr);
    // Asked again below once the finder and the script are there, the getter must then give the
    // animator, so this first null may not be remembered.
    EXPECT_EQ(selectable->get_animator(), nullptr) << "no animator component";
    RazezAraruz::UI::SetAnimatorFinder(&FindFakeAnimator);
    FakeAnimator* animator = AddScriptTo<FakeAnimator>(selectable->get_gameObject());
    ASSERT_NE(animator, nullptr);
    // The two pointer types are unrelated, so the comparison is made on bare addresses.
    ASSERT_EQ(static_cast<void*>(selectable->get_animator()), static_cast<void*>(animator));
    selectable->set_transition(TransitionKind::Animation);
    // A name other than the default shows that triggers are read from the triggers object and not
    // derived from the name of the state.
    selectable->get_animationTriggers()->set_highlightedTrigger(scripting::StringNew("Glow"));

    auto enter = [&]
    {
        g_AnimatorCalls.clear();
        selectable->HandlePointerExit(Pointer(nullptr, PointerButton::Left));
        // Leaving first makes the enter a real change of state. The calls caused by leaving are
        // dropped here, so the returned copy holds those of the enter alone.
        g_AnimatorCalls.clear();
        selectable->HandlePointerEnter(Pointer(nullptr, PointerButton::Left));
        return g_AnimatorCalls;
    };
    EXPECT_TRUE(enter().empty()) << "no bound playables";
    g_AnimatorBound = true;
    // The resets run over the four names as they are stored, normal, pressed, highlighted and
    // disabled, and include the one about to be set. The set must come last, or its own reset
    // would cancel it.
    EXPECT_EQ(enter(), (std::vector<std::string>{"reset Normal", "reset Pressed", "reset Glow",
                                                 "reset Disabled", "set Glow"}));
    // The playables still count as bound here, so the enabled state alone has to stop the calls.
    animator->set_enabled(false);
    EXPECT_TRUE(enter().empty()) << "a disabled animator";
    animator->set_enabled(true);
    // With no name to set, the resets must not happen either, so the name has to be checked before
    // any trigger is touched.
    selectable->get_animationTriggers()->set_highlightedTrigger(scripting::StringNew(""));
    EXPECT_TRUE(enter().empty()) << "an empty trigger name";
    selectable->set_transition(TransitionKind::ColorTint);
    EXPECT_TRUE(enter().empty()) << "another transition";

    // Clearing fires the normal trigger, whatever the state.
    selectable->set_transition(TransitionKind::Animation);
    // Emptied first, so that the last entry read below can come only from the clearing.
    g_AnimatorCalls.clear();
    selectable->ClearStateInstantly();
    // This must be a fatal check, because calling back on an empty vector is undefined.
    ASSERT_FALSE(g_AnimatorCalls.empty());
    EXPECT_EQ(g_AnimatorCalls.back(), "set Normal");

    // Without a triggers object there is no trigger to set.
    selectable->set_animationTriggers(nullptr);
    // Both paths, the state change and the instant clearing, must cope with the missing triggers
    // object and make no animator calls.
    EXPECT_TRUE(enter().empty());
    g_AnimatorCalls.clear();
    selectable->ClearStateInstantly();
    EXPECT_TRUE(g_AnimatorCalls.empty());
}

TEST_F(SelectableTest, ACanvasGroupThatIsNotInteractableGivesTheDisabledLook)
{
    GameObject* panel = NewPlaced("Panel", Vector2{0, 0});
    RazezAraruz::CanvasGroup* group = AddGroupTo(panel);
    // The group is locked before the control exists, so the control has to find this out while it
    // is being enabled, and its disabled colour shows without a fade.
    group->set_interactable(false);
    Selectable* selectable = NewControl<Selectable>("Inside", Vector2{0, 0}, panel);
    ASSERT_NE(selectable, nullptr);
    // The getter reports the control's own flag, while IsInteractable also takes the groups above
    // it into account. Code deciding whether the control may react needs the second one.
    EXPECT_TRUE(selectable->get_interactable());
    EXPECT_FALSE(selectable->IsInteractable());
    const Color disabled = TransitionColors::get_defaultTransitionColors().get_disabledColor();
    EXPECT_TRUE(NearColor(Shown(selectable), disabled)) << DescribeColor(Shown(selectable));
    EXPECT_EQ(selectable->get_selectionState(), SelectionState::Normal) << "the disabled look is not stored";

    // The flags are still recorded, the look kept.
    selectable->HandlePointerEnter(Pointer(nullptr, PointerButton::Left));
    EXPECT_TRUE(selectable->get_isPointerInside());
    // The pointer flag changes but the stored state does not move to highlighted, because the
    // state is not worked out anew while the control is locked.
    EXPECT_EQ(selectable->get_selectionState(), SelectionState::Normal);

    // Nothing is called on the selectable, so it has to notice the change of its group by itself.
    // The pointer is still inside, yet the normal white returns, because the stored state is shown
    // again and not recomputed.
    group->set_interactable(true);
    EXPECT_TRUE(selectable->IsInteractable());
    EXPECT_GT(FramesUntilShown(selectable, Color{1, 1, 1, 1}), 0) << "the stored state again";

    // Moved under a locked panel, it looks again.
    Selectable* moved = NewControl<Selectable>("Moved");
    ASSERT_NE(moved, nullptr);
    group->set_interactable(false);
    EXPECT_TRUE(moved->IsInteractable());
    // Reparenting changes which groups lie above the control. The answer has to follow at once, so
    // a result worked out under the old parent may not be kept.
    moved->get_transform()->SetParent(panel->get_transform(), false);
    EXPECT_FALSE(moved->IsInteractable());
}

// One control sits under two nested groups, and the steps change one setting at a time. The walk
// goes upwards from the control: an enabled group that is locked ends it with no, and an enabled
// group that ignores its parents ends it after its own flag has been counted.
TEST_F(SelectableTest, TheGroupWalkStopsAtAGroupIgnoringItsParentsAndSkipsDisabledGroups)
{
    GameObject* outer = NewPlaced("Outer", Vector2{0, 0});
    AddGroupTo(outer)->set_interactable(false);
    GameObject* inner = NewPlaced("Inner", Vector2{0, 0}, Vector2{20, 20}, outer);
    RazezAraruz::CanvasGroup* innerGroup = AddGroupTo(inner);
    // The flag is set on the engine's own group object behind the managed wrapper.
    static_cast<UI::CanvasGroup*>(NativePtrFromManagedObject(innerGroup))->SetIgnoreParentGroupsForData(true);
    Selectable* selectable = NewControl<Selectable>("Control", Vector2{0, 0}, inner);
    ASSERT_NE(selectable, nullptr);
    EXPECT_TRUE(selectable->IsInteractable()) << "the inner group ignores the outer one";
    innerGroup->set_interactable(false);
    EXPECT_FALSE(selectable->IsInteractable()) << "a level that ignores its parents still counts itself";
    // The inner group still carries its ignore flag, but a disabled group is passed over entirely,
    // that flag included. The walk therefore goes on to the outer group, which is locked.
    innerGroup->set_enabled(false);
    EXPECT_FALSE(selectable->IsInteractable()) << "past the disabled inner group, the outer one";
    // With the ignore flag off as well, the walk is free to reach both groups. Both are locked, so
    // the yes below can be due only to their being disabled.
    static_cast<UI::CanvasGroup*>(NativePtrFromManagedObject(innerGroup))
        ->SetIgnoreParentGroupsForData(false);
    outer->GetComponent<RazezAraruz::CanvasGroup>()->set_enabled(false);
    EXPECT_TRUE(selectable->IsInteractable()) << "disabled groups do not count";
}

// Losing interactability must clear the event system's selection, but only when this control holds
// it. Otherwise disabling one control would take the focus from another.
TEST_F(SelectableTest, InteractableFalseDeselectsOnlyItsOwnSelection)
{
    EventSystem* system = NewEventSystem();
    Selectable* selectable = NewControl<Selectable>("Control");
    Selectable* other = NewControl<Selectable>("Other");
    ASSERT_TRUE(system != nullptr && selectable != nullptr && other != nullptr);
    system->SetSelectedGameObject(other->get_gameObject());
    selectable->set_interactable(false);
    EXPECT_EQ(system->get_currentSelectedGameObject(), other->get_gameObject());

    // Set back to true first, because the setter acts on a change and the next false would
    // otherwise be ignored.
    selectable->set_interactable(true);
    system->SetSelectedGameObject(selectable->get_gameObject());
    EXPECT_TRUE(selectable->get_hasSelection());
    // Both sides must be cleared: the event system's current object and the selectable's own flag.
    // If they disagreed, the control would go on looking selected.
    selectable->set_interactable(false);
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
    EXPECT_FALSE(selectable->get_hasSelection());

    // The same value again does nothing at all.
    system->SetSelectedGameObject(selectable->get_gameObject());
    // The value is already false, so the setter returns without deselecting. The selection made
    // while the control was not interactable therefore stays.
    selectable->set_interactable(false);
    EXPECT_EQ(system->get_currentSelectedGameObject(), selectable->get_gameObject());
}

TEST_F(SelectableTest, ClearingInstantlyTintsWhiteEvenWhenInactiveAndKeepsTheState)
{
    Selectable* selectable = NewControl<Selectable>("Cleared");
    ASSERT_NE(selectable, nullptr);
    selectable->HandlePointerEnter(Pointer(nullptr, PointerButton::Left));
    // The handler accepts a null record. Pointer and selection are now both noted, which gives the
    // highlighted state that the end of the test looks for again.
    selectable->HandleSelect(nullptr);
    ASSERT_EQ(selectable->get_selectionState(), SelectionState::Highlighted);
    selectable->get_gameObject()->SetActive(false);
    // Red is written straight to the renderer, past the transition code, so white can appear
    // afterwards only if the clearing itself applied it.
    selectable->get_targetGraphic()->get_canvasRenderer()->SetColor(Color{1, 0, 0, 1});
    // The flags are set again after the deactivation, so that the clearing certainly has something
    // to reset whatever the deactivation did to them.
    selectable->set_isPointerInside(true);
    selectable->set_hasSelection(true);
    selectable->ClearStateInstantly();
    EXPECT_TRUE(NearColor(Shown(selectable), Color{1, 1, 1, 1})) << DescribeColor(Shown(selectable));
    EXPECT_FALSE(selectable->get_isPointerInside());
    EXPECT_FALSE(selectable->get_hasSelection());
    // The clearing resets the flags and the look but leaves the stored state alone, so right after
    // it the state and the colour on screen need not match.
    EXPECT_EQ(selectable->get_selectionState(), SelectionState::Highlighted);
}

TEST_F(SelectableTest, OnlyTheLeftButtonPressesWhileEnterAndExitTakeAnyPointer)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    for (PointerButton button : {PointerButton::Right, PointerButton::Middle})
    {
        Selectable* selectable = NewControl<Selectable>("Control");
        ASSERT_NE(selectable, nullptr);
        // The press must be ignored as a whole, which means no pressed flag and no selection
        // through the event system.
        selectable->HandlePointerDown(Pointer(system, button));
        EXPECT_FALSE(selectable->get_isPointerDown());
        EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
        selectable->HandlePointerEnter(Pointer(system, button));
        EXPECT_TRUE(selectable->get_isPointerInside());
        EXPECT_EQ(selectable->get_selectionState(), SelectionState::Highlighted);
        // The flag is set by hand because the handler refuses this button. That allows a check
        // that releasing the same button does not end a press it did not begin.
        selectable->set_isPointerDown(true);
        selectable->HandlePointerUp(Pointer(system, button));
        EXPECT_TRUE(selectable->get_isPointerDown()) << "an up of another button";
        selectable->HandlePointerExit(Pointer(system, button));
        EXPECT_FALSE(selectable->get_isPointerInside());
        RazezAraruz::Object::DestroyImmediate(selectable->get_gameObject());
    }
    Selectable* pressed = NewControl<Selectable>("Pressed");
    ASSERT_NE(pressed, nullptr);
    pressed->HandlePointerEnter(Pointer(system, PointerButton::Left));
    pressed->HandlePointerDown(Pointer(system, PointerButton::Left));
    // A left press also selects the control through the event system, so the selection, the hover
    // and the press now all apply, and pressed is the state that wins.
    EXPECT_EQ(system->get_currentSelectedGameObject(), pressed->get_gameObject());
    EXPECT_EQ(pressed->get_selectionState(), SelectionState::Pressed);
    EXPECT_TRUE(pressed->IsPressed());
    // Being pressed depends on the stored flags, so this form has to work without a record.
    EXPECT_TRUE(pressed->IsPressedWithRecord(nullptr));
}

// The flags are set directly, without pointer events, so each row tests IsHighlighted alone.
// Nothing is selected either, which leaves the flags and the press target to decide.
TEST_F(SelectableTest, HighlightFollowsThePressTargetOfThePointerRecord)
{
    EventSystem* system = NewEventSystem();
    Selectable* selectable = NewControl<Selectable>("Control");
    Selectable* other = NewControl<Selectable>("Other");
    ASSERT_TRUE(system != nullptr && selectable != nullptr && other != nullptr);
    struct Case
    {
        const char* what;
        bool down, inside;
        GameObject* press;
        bool highlighted;
    };
    // While the button is held outside the control, the highlight stays only if the press began
    // here. While hovering, it shows if the press target is this control or null. This keeps a
    // drag that began on another control from lighting up what it passes over.
    const Case cases[] = {
        {"held, dragged off, pressed here", true, false, selectable->get_gameObject(), true},
        {"held, dragged off, pressed elsewhere", true, false, other->get_gameObject(), false},
        {"hovering after pressing here", false, true, selectable->get_gameObject(), true},
        {"hovering while another was pressed", false, true, other->get_gameObject(), false},
        {"hovering with nothing pressed", false, true, nullptr, true},
        {"neither", false, false, nullptr, false},
    };
    for (const Case& c : cases)
    {
        auto* record = Pointer(system, PointerButton::Left);
        record->set_pressTarget(c.press);
        selectable->set_isPointerDown(c.down);
        selectable->set_isPointerInside(c.inside);
        EXPECT_EQ(selectable->IsHighlighted(record), c.highlighted) << c.what;
    }
    // Without a pointer record, the pointer inside alone.
    selectable->set_isPointerDown(true);
    selectable->set_isPointerInside(false);
    EXPECT_FALSE(selectable->IsHighlighted(UIEventRecord::New(system)));
}

TEST_F(SelectableTest, SelectAsksTheCurrentSystemUnlessItIsSelecting)
{
    EventSystem* system = NewEventSystem();
    Selectable* selectable = NewControl<Selectable>("Control");
    ASSERT_TRUE(system != nullptr && selectable != nullptr);
    // No system is passed in, so the call has to find the current one itself, which is the one
    // made at the start of the test.
    selectable->Select();
    EXPECT_EQ(system->get_currentSelectedGameObject(), selectable->get_gameObject());
    EXPECT_EQ(selectable->get_selectionState(), SelectionState::Highlighted);

    GameObject* probeObject = NewObject("Probe");
    auto* probe = AddScriptTo<SelectDuringSelect>(probeObject);
    ASSERT_NE(probe, nullptr);
    probe->m_Other = selectable;
    LogCapture log;
    // The selectable is selected at this point. The system deselects it and then notifies the
    // probe, whose handler calls Select on it again in the middle of the change. That nested
    // request has to be dropped without a warning in the log, so the probe stays selected and the
    // selectable's flag stays false.
    system->SetSelectedGameObject(probeObject);
    EXPECT_EQ(system->get_currentSelectedGameObject(), probeObject);
    EXPECT_FALSE(log.Contains(RazezAraruz::EventSystems::kSelectWhileSelectingPrefix));
    EXPECT_FALSE(selectable->get_hasSelection());
}

TEST_F(SelectableTest, EnablingWithASelectionShowsTheHighlightAtOnce)
{
    Selectable* selectable = NewControl<Selectable>("Control");
    ASSERT_NE(selectable, nullptr);
    selectable->set_enabled(false);
    // The flag is set after disabling, so nothing done while disabling can clear it, and before
    // enabling, which is the step that has to take it into account.
    selectable->set_hasSelection(true);
    selectable->set_enabled(true);
    EXPECT_EQ(selectable->get_selectionState(), SelectionState::Highlighted);
    const Color highlighted = TransitionColors::get_defaultTransitionColors().get_highlightedColor();
    // No frame has passed since enabling, so the highlighted colour must be applied directly and
    // not faded in.
    EXPECT_TRUE(NearColor(Shown(selectable), highlighted)) << DescribeColor(Shown(selectable));
}
} // namespace
} // namespace uitests

using namespace uitests;

// The body is empty because the fake has no members of its own to register and implements no
// interface. The registration stands at global scope and reaches the class through the using
// directive above.
SCRIPTING_CLASS(FakeAnimator, "ControlsFixture", "FakeAnimator", enginetests::kExportTestAssembly) {}

namespace uitests
{
namespace
{
// The member list is included three times under different macros: to declare inside the class, to
// define here, and to register below. A member is thus added in one place. The definitions must
// stand in the same unnamed namespace as the class.
#define SCRIPTING_MEMBERS_DEFINE SelectDuringSelect
#include "Managed/RazezAraruz.UI/Controls/Tests/SelectDuringSelect.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(SelectDuringSelect, "ControlsFixture", "SelectDuringSelect", enginetests::kExportTestAssembly)
{
    // Declares the interface through which a selection is delivered to the probe. Without a
    // delivered selection HandleSelect would not run, and the nested Select would go untested.
    builder.Implements<RazezAraruz::EventSystems::ISelectReceiver>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Tests/SelectDuringSelect.members.inc"
}
