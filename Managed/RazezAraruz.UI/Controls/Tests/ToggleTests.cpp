// Toggle and ToggleGroup: the only toggle on in a group stays on unless switching off is allowed
// (and still reports), turning one on turns the others off first (each reporting), SetAllMembersOff,
// no event for the same value or without notification, moving between groups, clicks with other
// buttons or on a non-interactable toggle, the check graphic's fade, disabled members leaving the
// group and rejoining at its end, and a non-member refused by the group.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace uitests
{
namespace
{
using RazezAraruz::EventSystems::PointerButton;
using RazezAraruz::UI::CheckTransition;
using RazezAraruz::UI::Toggle;
using RazezAraruz::UI::ToggleGroup;

// One list for all toggles, so tests can check the order of events between toggles as well as
// their number. The name at the start of each entry tells the toggles apart.
std::vector<std::string> g_Heard;

// Records "<name> <value>" for each value event of its toggle.
struct ToggleListener : scripting::Object
{
    SCRIPTING_OBJECT(ToggleListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Tests/ToggleListener.members.inc"
};

// The name must be set before the first event arrives, which NewToggle does before it attaches the
// listener. A toggle A turned on adds "A true".
inline void ToggleListener::Heard(bool value)
{
    g_Heard.push_back(Utf8(m_Name) + (value ? " true" : " false"));
}

// Runs the body and hands back the scripting exception it raised, or null when it finished
// normally. Only the runtime's wrapper type is caught; any other C++ exception passes through and
// fails the test by itself.
template <class Body>
scripting::Exception* Raised(Body body)
{
    try
    {
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return carrier.Get();
    }
    return nullptr;
}

// Builds toggles with their listeners and turns sequences and member lists into plain vectors,
// which the tests can compare in one expectation and which print readably when they differ.
class ToggleTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        g_Heard.clear();
    }
    void TearDown() override
    {
        // The swap frees the strings and the vector's storage before the base class tears down;
        // clear would keep the capacity.
        std::vector<std::string>().swap(g_Heard);
        ControlsTest::TearDown();
    }
    // A listened toggle, on or off, in the group (or none), with nothing heard yet.
    Toggle* NewToggle(const char* name, bool on, ToggleGroup* group = nullptr)
    {
        Toggle* toggle = NewControl<Toggle>(name);
        if (toggle == nullptr)
            return nullptr;
        // The state is set before the toggle joins, because a group reacts to the state a toggle
        // arrives with: one that arrives on turns off the members that are on.
        toggle->SetIsOnWithoutNotify(on);
        if (group != nullptr)
            toggle->set_group(group);
        auto* listener = static_cast<ToggleListener*>(scripting::ObjectNew(ToggleListener::ManagedClass()));
        listener->m_Name = scripting::StringNew(name);
        ListenTo(toggle->get_onValueChanged(), listener, "Heard");
        // The new toggle's listener came too late to hear its setup, but members already in the
        // group are listened to and may have been turned off by the newcomer. This also discards
        // whatever a test heard earlier, so toggles should be created before the action under
        // test.
        g_Heard.clear();
        return toggle;
    }
    ToggleGroup* NewGroup(bool allowSwitchOff)
    {
        ToggleGroup* group = AddScriptTo<ToggleGroup>(NewPlaced("Group", RazezAraruz::Vector2{0, 0}));
        if (group != nullptr)
            group->set_allowSwitchOff(allowSwitchOff);
        return group;
    }
    // Gives the states in the order of the arguments, not in the order of the group's members.
    static std::vector<bool> States(std::initializer_list<Toggle*> toggles)
    {
        std::vector<bool> states;
        for (Toggle* toggle : toggles)
            states.push_back(toggle->get_isOn());
        return states;
    }
    // Each call takes a new enumerator, so the same sequence can be walked again and again. An
    // enumerator stands before the first member until MoveNext has been called.
    static std::vector<Toggle*> Walk(ToggleGroup::ActiveMemberSequence* sequence)
    {
        std::vector<Toggle*> walked;
        ToggleGroup::ActiveMemberEnumerator* walk = sequence->GetEnumerator();
        while (walk->MoveNext())
            walked.push_back(walk->get_Current());
        return walked;
    }
    // Lists every member, on or off, in the group's own order, unlike Walk over ActiveMembers,
    // which gives only those that are on.
    static std::vector<Toggle*> Members(ToggleGroup* group)
    {
        std::vector<Toggle*> members;
        for (std::int32_t i = 0; i < group->Members()->GetCount(); ++i)
            members.push_back(group->Members()->GetItem(i));
        return members;
    }
    using Heard = std::vector<std::string>;
};

// One run through the listened toggles in a group, so the listener's class and the typed event's
// first-use state exist before the first test.
class ToggleWarmUp : public WarmUpRun<ToggleTest>
{
protected:
    void Exercise() override
    {
        ToggleGroup* group = NewGroup(false);
        Toggle* a = NewToggle("A", true, group);
        Toggle* b = NewToggle("B", false, group);
        if (a == nullptr || b == nullptr)
            return;
        // The first click turns B on and A off. The second asks the only member that is on to go
        // off, which the group refuses. The third, once switching off is allowed, does turn it
        // off.
        b->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
        b->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
        group->set_allowSwitchOff(true);
        b->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
        // Also takes the path that raises an exception, so that its first-use state exists too.
        // Raised keeps the exception from leaving the warm-up, and its result is not needed.
        Raised([&] { group->NotifyMemberOn(nullptr); });
    }
};

void RunToggleWarmUp()
{
    ToggleWarmUp warm;
    warm.Run();
}
// The function is handed over by this initialiser while static variables are being set up, so the
// warm-up is known before any test starts. The flag itself is never read.
[[maybe_unused]] const bool g_ToggleWarmUpAdded = enginetests::AddTestWarmUp(&RunToggleWarmUp);

TEST_F(ToggleTest, ClickingTheOnlyToggleOnDependsOnAllowSwitchOff)
{
    struct Case
    {
        bool allowSwitchOff;
        bool expectedOn;
        const char* expectedHeard;
    };
    // A click on A asks for off in both rows. When the group refuses, A stays on and its listener
    // still hears "A true", which is an event without a change; when the group allows it, A goes
    // off and reports "A false".
    const Case cases[] = {{false, true, "A true"}, {true, false, "A false"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.allowSwitchOff ? "switch off allowed" : "switch off refused");
        // Every round has its own group and toggles, so the ones left over from the round before
        // cannot influence it.
        ToggleGroup* group = NewGroup(c.allowSwitchOff);
        ASSERT_NE(group, nullptr);
        Toggle* a = NewToggle("A", true, group);
        Toggle* b = NewToggle("B", false, group);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        a->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
        EXPECT_EQ(a->get_isOn(), c.expectedOn);
        EXPECT_FALSE(b->get_isOn());
        EXPECT_EQ(g_Heard, Heard{c.expectedHeard}) << "the listeners hear even an unchanged value";
        g_Heard.clear();
    }
}

TEST_F(ToggleTest, TurningAMemberOnTurnsTheOthersOffFirst)
{
    ToggleGroup* group = NewGroup(false);
    ASSERT_NE(group, nullptr);
    Toggle* a = NewToggle("A", true, group);
    Toggle* b = NewToggle("B", false, group);
    Toggle* c = NewToggle("C", false, group);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    // Submitting takes the same path as a left click and needs no event record. The order in the
    // heard list matters: A reports off before C reports on, so a listener of C already finds the
    // others off.
    c->HandleSubmit(nullptr);
    EXPECT_EQ(States({a, b, c}), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(g_Heard, (Heard{"A false", "C true"})) << "B was off already and hears nothing";
    EXPECT_TRUE(group->AnyMemberOn());
    EXPECT_EQ(Walk(group->ActiveMembers()), (std::vector<Toggle*>{c}));
}

// The sequence holds no copy of the members. It looks at the group while it is being walked, and
// the steps below change the group before, between and during walks. Switching off is allowed
// here, so that B can be turned off again as the last one on.
TEST_F(ToggleTest, ActiveMembersAreReadWhenWalked)
{
    ToggleGroup* group = NewGroup(true);
    ASSERT_NE(group, nullptr);
    Toggle* a = NewToggle("A", false, group);
    Toggle* b = NewToggle("B", false, group);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    ToggleGroup::ActiveMemberSequence* active = group->ActiveMembers();
    EXPECT_TRUE(Walk(active).empty());
    b->set_isOn(true);
    EXPECT_EQ(Walk(active), (std::vector<Toggle*>{b})) << "the same sequence reads the group anew";
    // A member turned off after the walk began but before it is reached is skipped.
    ToggleGroup::ActiveMemberEnumerator* walk = active->GetEnumerator();
    b->set_isOn(false);
    EXPECT_FALSE(walk->MoveNext());
    // A member leaving the group mid-walk ends it as the list's own enumerator would.
    a->set_isOn(true);
    walk = active->GetEnumerator();
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_EQ(walk->get_Current(), a);
    // A leaves while it is the current member, which changes the list under the open walk. The
    // next MoveNext must raise an exception, since carrying on could skip or repeat members.
    a->set_group(nullptr);
    scripting::Exception* raised = Raised([&] { walk->MoveNext(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_TRUE(
        scripting::ClassHasParent(raised->m_Class, scripting::InvalidOperationException::ManagedClass()));
    // The list now holds only B, which is off, so the new walk ends at once and without an
    // exception.
    walk->Reset();
    EXPECT_FALSE(walk->MoveNext()) << "after a reset the walk starts over the changed list";
}

// The group does not allow switching off, yet this call must still turn off the last member that
// is on, and the setting must read false afterwards. Only B reports, since A had nothing to
// change.
TEST_F(ToggleTest, SetAllMembersOffTurnsEveryoneOffAndKeepsTheSetting)
{
    ToggleGroup* group = NewGroup(false);
    ASSERT_NE(group, nullptr);
    Toggle* a = NewToggle("A", false, group);
    Toggle* b = NewToggle("B", true, group);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    group->SetAllMembersOff();
    EXPECT_EQ(States({a, b}), (std::vector<bool>{false, false}));
    EXPECT_EQ(g_Heard, Heard{"B false"});
    EXPECT_FALSE(group->get_allowSwitchOff());
    EXPECT_FALSE(group->AnyMemberOn());
}

TEST_F(ToggleTest, TheSameValueOrNoNotifyFiresNothing)
{
    Toggle* a = NewToggle("A", true);
    ASSERT_NE(a, nullptr);
    a->set_isOn(true);
    EXPECT_TRUE(g_Heard.empty());
    // This change is silent but real: if the state had stayed on, setting it to on in the last
    // step would be no change and nothing would be heard.
    a->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(a->get_isOn());
    EXPECT_TRUE(g_Heard.empty());
    a->set_isOn(true);
    EXPECT_EQ(g_Heard, Heard{"A true"});
}

// Both toggles are on, each in its own group, which is allowed. Once they share a group only one
// may stay on, and the newcomer wins. The mover reports nothing because its value did not change,
// and the group it left is simply empty.
TEST_F(ToggleTest, AssigningAGroupMovesTheToggleAndTurnsTheNewMembersOff)
{
    ToggleGroup* first = NewGroup(false);
    ToggleGroup* second = NewGroup(false);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    Toggle* mover = NewToggle("Mover", true, first);
    Toggle* resident = NewToggle("Resident", true, second);
    ASSERT_TRUE(mover != nullptr && resident != nullptr);
    mover->set_group(second);
    EXPECT_TRUE(Members(first).empty());
    // The newcomer joins at the end, after the members that were already there.
    EXPECT_EQ(Members(second), (std::vector<Toggle*>{resident, mover}));
    EXPECT_EQ(States({mover, resident}), (std::vector<bool>{true, false}));
    EXPECT_EQ(g_Heard, Heard{"Resident false"});
    EXPECT_EQ(mover->get_group(), second);
}

TEST_F(ToggleTest, OtherButtonsAndNonInteractableTogglesDoNothing)
{
    Toggle* a = NewToggle("A", false);
    ASSERT_NE(a, nullptr);
    for (PointerButton other : {PointerButton::Right, PointerButton::Middle})
        a->HandlePointerClick(Pointer(nullptr, other));
    EXPECT_FALSE(a->get_isOn());
    a->set_interactable(false);
    a->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
    a->HandleSubmit(nullptr);
    EXPECT_FALSE(a->get_isOn());
    EXPECT_TRUE(g_Heard.empty());
    // Checks that the silence above came from the interactable setting: the same left click now
    // works.
    a->set_interactable(true);
    a->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
    EXPECT_EQ(g_Heard, Heard{"A true"});
}

TEST_F(ToggleTest, TheCheckGraphicJumpsOrFades)
{
    for (CheckTransition transition : {CheckTransition::None, CheckTransition::Fade})
    {
        SCOPED_TRACE(transition == CheckTransition::None ? "none" : "fade");
        Toggle* a = NewToggle("A", true);
        ASSERT_NE(a, nullptr);
        RazezAraruz::GameObject* check = NewPlaced("Check", RazezAraruz::Vector2{0, 0});
        a->checkGraphic = AddScriptTo<RazezAraruz::UI::Image>(check);
        ASSERT_NE(a->checkGraphic, nullptr);
        a->checkTransition = transition;
        // The graphic was attached after the toggle got its state, so its look is first brought in
        // line with on, and at once, because of the true. Without this the fade would have no
        // known starting point.
        a->PlayCheckEffect(true);
        // Reads the canvas renderer's colour, which is what the effect changes; the image's own
        // colour is not looked at.
        auto alpha = [&] { return a->checkGraphic->get_canvasRenderer()->GetColor().a; };
        EXPECT_FLOAT_EQ(alpha(), 1.0f);
        a->set_isOn(false);
        if (transition == CheckTransition::None)
            EXPECT_FLOAT_EQ(alpha(), 0.0f) << "jumps at once";
        else
        {
            // Right after the switch the graphic must still be visible, or the fade would have
            // been a jump. The wait below compares with exactly 0, so the fade has to land on 0
            // and not merely come near it.
            EXPECT_GT(alpha(), 0.0f) << "fades over frames";
            EXPECT_GT(FramesUntil([&] { return alpha() == 0.0f; }, 60), 0);
        }
    }
}

TEST_F(ToggleTest, AnAnimatedCheckGraphicIsBroughtBackToTheStoredState)
{
    Toggle* a = NewToggle("A", true);
    ASSERT_NE(a, nullptr);
    a->checkGraphic = AddScriptTo<RazezAraruz::UI::Image>(NewPlaced("Check", RazezAraruz::Vector2{0, 0}));
    ASSERT_NE(a->checkGraphic, nullptr);
    // Without a transition the correction shows at once, so the alpha can be checked directly
    // after the call.
    a->checkTransition = CheckTransition::None;
    RazezAraruz::CanvasRenderer* renderer = a->checkGraphic->get_canvasRenderer();
    // Alpha 0 looks like off while the stored state is on. The mismatch is settled in favour of
    // the stored state, and the listeners hear "A true" although the state never changed.
    renderer->SetColor(RazezAraruz::Color{1, 1, 1, 0});
    a->OnDidApplyAnimationProperties();
    EXPECT_TRUE(a->get_isOn()) << "the stored state wins";
    EXPECT_FLOAT_EQ(renderer->GetColor().a, 1.0f) << "shown on again";
    EXPECT_EQ(g_Heard, Heard{"A true"});
    g_Heard.clear();
    a->OnDidApplyAnimationProperties();
    EXPECT_TRUE(g_Heard.empty()) << "nothing when the graphic agrees";
}

TEST_F(ToggleTest, ADisabledMemberLeavesAndRejoinsAtTheEnd)
{
    ToggleGroup* group = NewGroup(false);
    ASSERT_NE(group, nullptr);
    Toggle* a = NewToggle("A", false, group);
    Toggle* b = NewToggle("B", false, group);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // Disabling takes A out of the member list, but the toggle remembers its group. That is how it
    // can join again by itself when enabled, now behind B.
    a->set_enabled(false);
    EXPECT_EQ(Members(group), std::vector<Toggle*>{b});
    EXPECT_EQ(a->get_group(), group) << "keeps its group while disabled";
    a->set_enabled(true);
    EXPECT_EQ(Members(group), (std::vector<Toggle*>{b, a}));
}

// The member that is on must survive both refused calls. Were the others turned off before the
// argument was checked, it would go off and "Member false" would be heard.
TEST_F(ToggleTest, AGroupRefusesANonMemberBeforeChangingAnything)
{
    ToggleGroup* group = NewGroup(false);
    ASSERT_NE(group, nullptr);
    Toggle* member = NewToggle("Member", true, group);
    Toggle* stranger = NewToggle("Stranger", false);
    ASSERT_TRUE(member != nullptr && stranger != nullptr);
    // The cast gives both entries the same type; a braced list of a pointer and a bare nullptr has
    // no common type to deduce.
    for (Toggle* refused : {stranger, static_cast<Toggle*>(nullptr)})
    {
        scripting::Exception* error = Raised([&] { group->NotifyMemberOn(refused); });
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(scripting::ClassHasParent(error->m_Class, scripting::ArgumentException::ManagedClass()));
    }
    EXPECT_TRUE(member->get_isOn());
    EXPECT_TRUE(g_Heard.empty());
}
} // namespace
} // namespace uitests

using namespace uitests;

namespace uitests
{
namespace
{
// The third use of the same member list besides declaring and registering; here it supplies the
// definitions, inside the namespace the class was declared in.
#define SCRIPTING_MEMBERS_DEFINE ToggleListener
#include "Managed/RazezAraruz.UI/Controls/Tests/ToggleListener.members.inc"
} // namespace
} // namespace uitests

// Stands at global scope and finds the class name through the using directive above.
SCRIPTING_CLASS(ToggleListener, "ControlsFixture", "ToggleListener", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Tests/ToggleListener.members.inc"
}
