// The event system headless: scripted kit pointer input through the headless raycaster reaches the
// handler interfaces (enter, down, up, click, exit; drags with their deltas), a release elsewhere does
// not click, canvas groups gate hits and interaction, a submit clicks the selection, interactable
// false clears only its own selection, the current system is the first enabled one, and a cloned
// button keeps its stored click listener.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/AllocationCounter.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::EventSystems::EventSystem;
using RazezAraruz::EventSystems::PointerEventRecord;
using RazezAraruz::EventSystems::UIEventRecord;
using RazezAraruz::UI::Button;

// Log shared by the tests, in delivery order. SetUp empties it, and a test with several phases
// must clear it itself if it wants to compare only the latest phase.
std::vector<std::string> g_Calls;

// Uses the game object's name, not the component's type, so two probes on one object could not be
// told apart in the log.
std::string NameOf(RazezAraruz::Component* component)
{
    std::string name;
    scripting::StringToUtf8(component->get_gameObject()->get_name(), name);
    return name;
}

// The cast cuts toward zero, so 30.0 gives "30" and 0.7 would give "0". The drag test therefore
// moves the pointer by whole numbers.
std::string Number(float value)
{
    return std::to_string(static_cast<int>(value));
}

// Records every callback it gets as "<object> <callback>" (drags with their delta).
struct HandlerProbe : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(HandlerProbe, RazezAraruz::EventSystems::UIComponent)

    void Record(const std::string& what) { g_Calls.push_back(NameOf(this) + " " + what); }
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/HandlerProbe.members.inc"
};

inline void HandlerProbe::HandlePointerEnter(PointerEventRecord*)
{
    Record("enter");
}
inline void HandlerProbe::HandlePointerExit(PointerEventRecord*)
{
    Record("exit");
}
inline void HandlerProbe::HandlePointerDown(PointerEventRecord*)
{
    Record("down");
}
inline void HandlerProbe::HandlePointerUp(PointerEventRecord*)
{
    Record("up");
}
inline void HandlerProbe::HandlePointerClick(PointerEventRecord*)
{
    Record("click");
}
inline void HandlerProbe::HandleDragStart(PointerEventRecord*)
{
    Record("begin");
}
inline void HandlerProbe::HandleDrag(PointerEventRecord* data)
{
    // The delta is the step since the previous frame, not since the press: a move from (10,10) to
    // (40,15) records "drag 30,5".
    Record("drag " + Number(data->get_delta().x) + "," + Number(data->get_delta().y));
}
inline void HandlerProbe::HandleDragEnd(PointerEventRecord*)
{
    Record("end");
}
inline void HandlerProbe::HandleSelect(UIEventRecord*)
{
    Record("select");
}
inline void HandlerProbe::HandleDeselect(UIEventRecord*)
{
    Record("deselect");
}
inline void HandlerProbe::HandleSubmit(UIEventRecord*)
{
    Record("submit");
}

// Raises from its down callback (a handler that fails).
struct ThrowingProbe : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(ThrowingProbe, RazezAraruz::EventSystems::UIComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/ThrowingProbe.members.inc"
};

inline void ThrowingProbe::HandlePointerDown(PointerEventRecord*)
{
    // The text "probe" is what the failing-handler test counts in the captured log, so the two
    // must change together.
    scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "probe"));
}

// Counts the clicks of a button's click event.
struct ClickCounter : scripting::Object
{
    // A plain scripting object rather than a component: it needs no game object and is reached
    // through the delegate that CountClicks builds.
    SCRIPTING_OBJECT(ClickCounter, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/ClickCounter.members.inc"
};

// CountClicks finds this method by the string "Clicked" and a parameter count of zero. Renaming it
// or adding a parameter breaks that lookup at run time, not at compile time.
inline void ClickCounter::Clicked()
{
    ++m_Clicks;
}

// A touch screen with no mouse whose one touch, when down, is g_TapTouch (nothing allocated to
// answer).
struct TapTouch
{
    // Decides whether the source reports one touch or none; the phase is read only through
    // TouchAt.
    bool down = false;
    std::int32_t phase = 0;
};
// Global, so its state outlives a test. The touch test resets it to a lifted finger before its
// first update.
TapTouch g_TapTouch;

// Stands in for the real input of a StandaloneInputModule through set_inputSourceOverride.
// Reporting no mouse and touch support steers the module to the touch data given here.
struct TouchTapSource : RazezAraruz::EventSystems::InputSource
{
    SCRIPTING_OBJECT(TouchTapSource, RazezAraruz::EventSystems::InputSource)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/TouchTapSource.members.inc"
};

inline bool TouchTapSource::MousePresent()
{
    return false;
}
inline bool TouchTapSource::TouchSupported()
{
    return true;
}
inline std::int32_t TouchTapSource::TouchCount()
{
    // A touch in its ended phase must still be counted, so the release is expressed by the phase
    // while down stays true.
    return g_TapTouch.down ? 1 : 0;
}
// The index is ignored because TouchCount is at most one. The touch is built by value from
// constants and g_TapTouch, which keeps the source from adding allocations to the count the touch
// test takes.
inline RazezAraruz::Touch TouchTapSource::TouchAt(std::int32_t)
{
    RazezAraruz::Touch touch{};
    touch.m_Position = RazezAraruz::Vector2{10.0f, 20.0f};
    // Both positions are equal, so the finger does not move between press and release and the
    // gesture stays a tap.
    touch.m_RawPosition = touch.m_Position;
    touch.m_Phase = g_TapTouch.phase;
    touch.m_TapCount = 1;
    return touch;
}

class EventSystemTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_Calls.clear();
    }
    void TearDown() override
    {
        // Swapping with an empty temporary releases the vector's storage, whereas clear() would
        // keep its capacity after the test.
        std::vector<std::string>().swap(g_Calls);
        UITest::TearDown();
    }

    // "Canvas/<name>": a button with a probe on it.
    Button* NewButton(RazezAraruz::GameObject* canvas, const char* name)
    {
        RazezAraruz::GameObject* gameObject = NewObject(name, canvas);
        // The button goes on before the probe, and handlers on one object run in the order they
        // were added. The button's own reaction to a press, selecting itself, is thus logged ahead
        // of the probe's "down".
        Button* button = AddScriptTo<Button>(gameObject);
        AddScriptTo<HandlerProbe>(gameObject);
        return button;
    }
    // Adds a runtime listener bound to a new counter and returns the counter, so a test can read
    // m_Clicks. The button must not be null, since its click event is used directly.
    static ClickCounter* CountClicks(Button* button)
    {
        auto* counter = static_cast<ClickCounter*>(scripting::ObjectNew(ClickCounter::ManagedClass()));
        // The lookup takes instance methods only, as the delegate made next is bound to the
        // counter as its target.
        scripting::MethodRecord* method =
            scripting::ClassFindMethod(counter->m_Class, "Clicked", 0, scripting::kFindInstanceOnly);
        // The cast holds because DelegateNew is given the managed class of the same delegate type,
        // one without arguments to match Clicked().
        auto* listener = static_cast<RazezAraruz::Events::EngineDelegate<>*>(scripting::DelegateNew(
            RazezAraruz::Events::EngineDelegate<>::ManagedClass(), counter, method, nullptr));
        button->get_onClick()->AddListener(listener);
        return counter;
    }
    // A stored click listener: the button's game object switches itself off (SetActive(false)).
    static void AddStoredDeactivation(Button* button)
    {
        using namespace RazezAraruz::Events;
        // Fills in by hand what a stored listener consists of: a target, a method name and an
        // argument mode. Nothing is bound here, so a wrong method name would show only when the
        // event is invoked.
        auto* listener = PersistentListener::New();
        listener->m_Target = button->get_gameObject();
        listener->m_MethodName = scripting::StringNew("SetActive");
        // The mode selects which stored argument is passed. With Bool it is m_BoolArgument, so the
        // call becomes SetActive(false).
        listener->m_Mode = ListenerArgumentMode::Bool;
        listener->m_Arguments->m_BoolArgument = false;
        button->get_onClick()->m_PersistentListeners->m_Listeners->Add(listener);
        // The listener was put straight into the list, behind the event's back, so the event has
        // to be told that its stored calls changed before the next Invoke.
        button->get_onClick()->MarkPersistentCallsDirty();
    }
    // A clone of the button's game object, destroyed at tear-down.
    Button* Clone(Button* button)
    {
        // Instantiating a component clones its whole game object and returns the matching
        // component of the copy. The copy is a new root for clean-up, hence the separate Track
        // call.
        Button* copy = RazezAraruz::Object::Instantiate<Button>(button);
        if (copy != nullptr)
            Track(copy->get_gameObject());
        return copy;
    }
};

// The fixture classes' first use (their scripts, the click listener) before the first test.
class ProbeWarmUp : public WarmUpRun<EventSystemTest>
{
protected:
    // Walks through the steps the tests share: adding scripts, a bound listener, a tap, a stored
    // listener and a clone. It checks no results and simply returns if the set-up fails.
    void Exercise() override
    {
        Button* button = NewButton(NewObject("Canvas"), "Play");
        if (button == nullptr || NewEventSystem() == nullptr)
            return;
        CountClicks(button);
        AimAt(button->get_gameObject());
        Tap(1.0f, 1.0f);
        // Added after the tap, so that the tap's click runs just the counter and does not switch
        // the button off. The clone made next carries the stored listener, and invoking its event
        // runs it.
        AddStoredDeactivation(button);
        if (Button* copy = Clone(button))
            copy->get_onClick()->Invoke();
    }
};
void WarmUpProbes()
{
    ProbeWarmUp warm;
    warm.Run();
}
// The initialiser of this namespace-scope constant does the registration, before the tests run.
// The value itself is not read, hence maybe_unused.
[[maybe_unused]] const bool g_ProbeWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpProbes);

TEST_F(EventSystemTest, ATapEntersPressesReleasesClicksAndExitsOnce)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    Button* play = NewButton(canvas, "Play");
    ASSERT_NE(NewEventSystem(), nullptr);
    ASSERT_NE(play, nullptr);
    ClickCounter* clicks = CountClicks(play);
    AimAt(play->get_gameObject());

    Tap(10.0f, 20.0f);
    // Select precedes down because NewButton adds the button before the probe. The exit arrives
    // with the release although the pointer stays at the same point: once the press is over, the
    // pointer no longer counts as being over the button.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Play enter", "Play select", "Play down", "Play up",
                                                 "Play click", "Play exit"}));
    EXPECT_EQ(clicks->m_Clicks, 1);
    EXPECT_EQ(EventSystem::get_current()->get_currentSelectedGameObject(), play->get_gameObject());

    // Frames without input deliver nothing.
    g_Calls.clear();
    // The position is still inside the button's area, so this also shows that hovering without a
    // press does not bring a new enter.
    InputFrame(false, 10.0f, 20.0f);
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(clicks->m_Clicks, 1);
}

TEST_F(EventSystemTest, AReleaseAwayFromThePressDoesNotClickAndADragFollowsThePointer)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    Button* play = NewButton(canvas, "Play");
    Button* other = NewButton(canvas, "Other");
    ASSERT_NE(NewEventSystem(), nullptr);
    ASSERT_TRUE(play != nullptr && other != nullptr);
    ClickCounter* clicks = CountClicks(play);
    // The arguments are left, bottom, width and height: Play covers x from 0 to 100 and Other x
    // from 100 to 200, side by side.
    AimAt(play->get_gameObject(), 0.0f, 0.0f, 100.0f, 100.0f);
    AimAt(other->get_gameObject(), 100.0f, 0.0f, 100.0f, 100.0f);

    InputFrame(true, 10.0f, 10.0f);
    // The step is 40-10=30 across and 15-10=5 up. It is enough to start the drag, so "begin" and
    // the first "drag 30,5" come in the same frame.
    InputFrame(true, 40.0f, 15.0f);
    // The step is 150-40=110 across and 0 up, and the pointer is now over Other. The drag stays
    // with Play, the object pressed, while enter and exit follow the pointer.
    InputFrame(true, 150.0f, 15.0f);
    // Released over Other: Play, which took the press, gets the up and the drag's end, but there
    // is no click because press and release lie on different objects.
    InputFrame(false, 150.0f, 15.0f);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Play enter", "Play select", "Play down", "Play begin",
                                                 "Play drag 30,5", "Play drag 110,0", "Play exit",
                                                 "Other enter", "Play up", "Play end", "Other exit"}));
    EXPECT_EQ(clicks->m_Clicks, 0);
}

TEST_F(EventSystemTest, CanvasGroupsGateHitsAndInteraction)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    Button* play = NewButton(canvas, "Play");
    ASSERT_NE(NewEventSystem(), nullptr);
    ClickCounter* clicks = CountClicks(play);
    // The group sits on the canvas, the button's parent, so the checks below also show that its
    // settings reach down to children.
    RazezAraruz::CanvasGroup* group = AddGroupTo(canvas);
    ASSERT_NE(group, nullptr);
    AimAt(play->get_gameObject());

    group->set_blocksRaycasts(false);
    Tap(5.0f, 5.0f);
    EXPECT_TRUE(g_Calls.empty()) << "a group that does not block raycasts hides its objects from the pointer";

    group->set_blocksRaycasts(true);
    // Hits work again but interaction is off. The probe, which knows nothing of groups, still gets
    // its pointer callbacks, while the button neither selects itself nor clicks; that is why "Play
    // select" is absent from the list.
    group->set_interactable(false);
    Tap(5.0f, 5.0f);
    EXPECT_EQ(g_Calls,
              (std::vector<std::string>{"Play enter", "Play down", "Play up", "Play click", "Play exit"}));
    EXPECT_EQ(clicks->m_Clicks, 0) << "a button under a non-interactable group does not click";
    EXPECT_FALSE(play->IsInteractable());
    EXPECT_EQ(EventSystem::get_current()->get_currentSelectedGameObject(), nullptr);

    // Restoring the flag is enough for the same button to click again, with no need to add the
    // listener anew. The log is not cleared here because only the counter is checked.
    group->set_interactable(true);
    Tap(5.0f, 5.0f);
    EXPECT_EQ(clicks->m_Clicks, 1);
}

TEST_F(EventSystemTest, ASubmitClicksTheSelection)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    Button* play = NewButton(canvas, "Play");
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    ClickCounter* clicks = CountClicks(play);

    // With no selection there is no receiver for the submit, so the press is lost and is not kept
    // for a later selection.
    InputFrame(false, 0.0f, 0.0f, {"Confirm"});
    EXPECT_EQ(clicks->m_Clicks, 0) << "nothing selected";

    system->SetSelectedGameObject(play->get_gameObject());
    // Lets go of the button held in the first frame. Without this frame the next "Confirm" would
    // be a continued hold, not a new press.
    InputFrame(false, 0.0f, 0.0f, {});
    InputFrame(false, 0.0f, 0.0f, {"Confirm"});
    // The second frame with "Confirm" is the same press still held, so it adds neither a click nor
    // another "Play submit".
    InputFrame(false, 0.0f, 0.0f, {"Confirm"});
    EXPECT_EQ(clicks->m_Clicks, 1) << "one press, one click";
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Play select", "Play submit"}));

    system->SetSelectedGameObject(nullptr);
    // Again a frame without the button, so that the next one is a true new press and the missing
    // click is due to the empty selection alone.
    InputFrame(false, 0.0f, 0.0f, {});
    InputFrame(false, 0.0f, 0.0f, {"Confirm"});
    EXPECT_EQ(clicks->m_Clicks, 1);
    // The deselect being the last record shows that the final press sent no submit to the former
    // selection.
    EXPECT_EQ(g_Calls.back(), "Play deselect");
}

// The click event is part of the button's stored form: a clone keeps its stored listener, aimed at the
// clone's own game object, and leaves the listeners added at run time behind.
TEST_F(EventSystemTest, AClonedButtonKeepsItsStoredClickListenerAndDropsTheRuntimeOnes)
{
    Button* play = NewButton(NewObject("Canvas"), "Play");
    ASSERT_NE(play, nullptr);
    ClickCounter* clicks = CountClicks(play);
    AddStoredDeactivation(play);

    Button* copy = Clone(play);
    ASSERT_NE(copy, nullptr);
    // The clone must own a separate event object; with a shared one, the checks below could not
    // tell the clone's listeners from the original's.
    ASSERT_NE(copy->get_onClick(), play->get_onClick());
    ASSERT_EQ(copy->get_onClick()->m_PersistentListeners->m_Listeners->GetCount(), 1);
    // The stored target was the original's game object. Cloning redirects a reference inside the
    // cloned object to its counterpart in the copy, so invoking the clone leaves the original
    // active.
    EXPECT_EQ(copy->get_onClick()->m_PersistentListeners->m_Listeners->GetItem(0)->m_Target,
              copy->get_gameObject());
    copy->get_onClick()->Invoke();
    EXPECT_FALSE(copy->get_gameObject()->get_activeSelf()) << "the stored listener ran on the clone";
    EXPECT_TRUE(play->get_gameObject()->get_activeSelf());
    EXPECT_EQ(clicks->m_Clicks, 0) << "the runtime listener stays with the original";
    // The original still has both listeners: the counter goes to 1 and the stored call switches
    // its game object off.
    play->get_onClick()->Invoke();
    EXPECT_EQ(clicks->m_Clicks, 1);
    EXPECT_FALSE(play->get_gameObject()->get_activeSelf());
}

TEST_F(EventSystemTest, DisabledHandlersGetNothingAndAFailingHandlerDoesNotStopTheOthers)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    RazezAraruz::GameObject* gameObject = NewObject("Play", canvas);
    // Added first, so its exception is raised before the probe and the button are given the same
    // press. If the failure ended the delivery, "Play down" would be missing.
    AddScriptTo<ThrowingProbe>(gameObject);
    HandlerProbe* probe = AddScriptTo<HandlerProbe>(gameObject);
    // Here the button follows the probe, the reverse of NewButton, so the expected list has "Play
    // down" before "Play select".
    Button* play = AddScriptTo<Button>(gameObject);
    ASSERT_TRUE(probe != nullptr && play != nullptr && NewEventSystem() != nullptr);
    ClickCounter* clicks = CountClicks(play);
    AimAt(gameObject);

    // Must exist before the tap, since the exception is reported to the log during delivery and
    // does not reach the test.
    LogCapture log;
    Tap(5.0f, 5.0f);
    EXPECT_EQ(log.Count("probe"), 1u) << "the failing handler's exception is logged";
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Play enter", "Play down", "Play select", "Play up",
                                                 "Play click", "Play exit"}));
    EXPECT_EQ(clicks->m_Clicks, 1);

    g_Calls.clear();
    // Only the probe is switched off. The button on the same object still takes the tap, which
    // brings the clicks from 1 to 2: disabling works per component, not per object.
    probe->set_enabled(false);
    Tap(5.0f, 5.0f);
    EXPECT_TRUE(g_Calls.empty()) << "a disabled behaviour takes no events";
    EXPECT_EQ(clicks->m_Clicks, 2);
    play->set_enabled(false);
    Tap(5.0f, 5.0f);
    EXPECT_EQ(clicks->m_Clicks, 2) << "nor does a disabled button";
}

TEST_F(EventSystemTest, InteractableFalseClearsOnlyItsOwnSelection)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    Button* first = NewButton(canvas, "First");
    Button* second = NewButton(canvas, "Second");
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);

    system->SetSelectedGameObject(second->get_gameObject());
    // First is not the selection, so making it non-interactable must leave Second selected.
    first->set_interactable(false);
    EXPECT_EQ(system->get_currentSelectedGameObject(), second->get_gameObject());
    EXPECT_FALSE(first->get_interactable());

    first->set_interactable(true);
    // Second is already interactable, so this assignment changes nothing and must not touch the
    // selection.
    second->set_interactable(true);
    EXPECT_EQ(system->get_currentSelectedGameObject(), second->get_gameObject()) << "no change, no clearing";
    second->set_interactable(false);
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
    // The full log of the test: one select and one deselect, both for Second. First gets no
    // callback from its two changes.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Second select", "Second deselect"}));
}

TEST_F(EventSystemTest, TheCurrentSystemIsTheFirstEnabledOne)
{
    EXPECT_EQ(EventSystem::get_current(), nullptr);
    EventSystem* first = NewEventSystem();
    EventSystem* second = NewEventSystem();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(EventSystem::get_current(), first);
    // Disabling the first system takes it out of the running at once, and the next enabled one
    // becomes current.
    first->set_enabled(false);
    EXPECT_EQ(EventSystem::get_current(), second);
    // Enabling it again puts it behind the second system, so "first" means longest enabled, not
    // first created.
    first->set_enabled(true);
    EXPECT_EQ(EventSystem::get_current(), second);
    // The immediate form is needed because the next line already expects the destroyed system to
    // be gone and the remaining one to be current.
    RazezAraruz::Object::DestroyImmediate(second->get_gameObject());
    EXPECT_EQ(EventSystem::get_current(), first);
}

TEST_F(EventSystemTest, ScenePathsNameActiveObjectsOnly)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    RazezAraruz::GameObject* panel = NewObject("Panel", canvas);
    RazezAraruz::GameObject* leaf = NewObject("Leaf", panel);
    using RazezAraruz::EventSystems::ScenePath;
    EXPECT_EQ(ScenePath::Find("Canvas/Panel/Leaf"), leaf);
    EXPECT_EQ(ScenePath::Find("Canvas"), canvas);
    EXPECT_EQ(ScenePath::Find("Canvas/Missing"), nullptr);
    EXPECT_EQ(ScenePath::Find(""), nullptr);
    // The leading slash makes the first step empty. It is not skipped, and Panel is not a root
    // object in any case.
    EXPECT_EQ(ScenePath::Find("/Panel"), nullptr);
    // Leaf itself is not switched off. It becomes unreachable because its parent is inactive, so a
    // path needs every object along it to be active.
    panel->SetActive(false);
    EXPECT_EQ(ScenePath::Find("Canvas/Panel/Leaf"), nullptr);
}

// Clones of one template share a name; a step "Name[N]" picks the one at place N among the children
// of that name in sibling order, and follows the order when the siblings are reordered.
TEST_F(EventSystemTest, AnIndexedStepNamesTheNthChildOfThatName)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    RazezAraruz::GameObject* cards = NewObject("Cards", canvas);
    RazezAraruz::GameObject* first = NewObject("Card(Clone)", cards);
    RazezAraruz::GameObject* other = NewObject("Other", cards);
    RazezAraruz::GameObject* second = NewObject("Card(Clone)", cards);
    RazezAraruz::GameObject* badge = NewObject("Badge", second);
    // A name that ends in brackets without a number between them, to check that such a step is
    // taken as a plain name.
    RazezAraruz::GameObject* odd = NewObject("Odd[x]", cards);
    using RazezAraruz::EventSystems::ScenePath;
    struct Case
    {
        const char* path;
        RazezAraruz::GameObject* expected;
    };
    // Places are counted among children of the same name: under Cards the order is Card(Clone),
    // Other, Card(Clone), Odd[x], so "Card(Clone)[1]" is the third-placed child. A step without an
    // index means place 0. A place past the end, empty brackets and an index without a name find
    // nothing, and a root object can be indexed too.
    const Case cases[] = {
        {"Canvas/Cards/Card(Clone)", first},        {"Canvas/Cards/Card(Clone)[0]", first},
        {"Canvas/Cards/Card(Clone)[1]", second},    {"Canvas/Cards/Card(Clone)[1]/Badge", badge},
        {"Canvas/Cards/Card(Clone)[2]", nullptr},   {"Canvas/Cards/Other[0]", other},
        {"Canvas/Cards/Other[1]", nullptr},         {"Canvas/Cards/Odd[x]", odd},
        {"Canvas[0]/Cards/Card(Clone)[1]", second}, {"Canvas[1]/Cards", nullptr},
        {"Canvas/Cards/Card(Clone)[]", nullptr},    {"Canvas/Cards/[1]", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScenePath::Find(c.path), c.expected) << c.path;
    // The children named Card(Clone) now come as second, first, so the indices 0 and 1 swap their
    // objects.
    second->get_transform()->SetSiblingIndex(0);
    EXPECT_EQ(ScenePath::Find("Canvas/Cards/Card(Clone)[0]"), second) << "sibling order";
    EXPECT_EQ(ScenePath::Find("Canvas/Cards/Card(Clone)[1]"), first);
    // Now just one active Card(Clone) is left, so place 1 no longer exists.
    first->SetActive(false);
    EXPECT_EQ(ScenePath::Find("Canvas/Cards/Card(Clone)[1]"), nullptr) << "inactive objects are not named";
}

TEST_F(EventSystemTest, ATapOnAButtonInTheSteadyStateAllocatesNothing)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    // Uses a bare button instead of NewButton, because the probe builds strings for its log and
    // those would be counted as allocations.
    auto* play = AddScriptTo<Button>(NewObject("Play", canvas));
    EventSystem* system = NewEventSystem();
    ASSERT_TRUE(play != nullptr && system != nullptr);
    // No tint: its fade would run as a coroutine and start one per press.
    play->set_transition(RazezAraruz::UI::TransitionKind::None);
    ClickCounter* clicks = CountClicks(play);
    AimAt(play->get_gameObject());
    // Every kit frame's input, then the event system's update alone.
    const auto update = [system](bool pressed)
    {
        inputkit::FrameInput frame;
        frame.pointerPressed = pressed;
        frame.pointer = inputkit::PointerPosition{10.0f, 20.0f};
        inputkit::GetKit().BeginFrame(frame);
        system->Update();
    };
    // The first taps make the records, pooled lists and scratch storage the later ones reuse.
    Tap(10.0f, 20.0f);
    update(true);
    update(false);
    // One click from Tap and one from the update pair. This confirms that the path to be measured
    // really clicks before the measuring starts.
    ASSERT_EQ(clicks->m_Clicks, 2);
    // Two measures are taken: the scripting heap by its byte count, and native allocations by the
    // counter, which runs from its construction until Stop().
    const std::size_t heapBefore = scripting::HeapAllocatedBytes();
    enginetests::AllocationCounter counter;
    for (int round = 0; round < 256; ++round)
    {
        update(true);
        update(false);
    }
    // Stopped before the other checks, so that their own work is not included in the count.
    EXPECT_EQ(counter.Stop(), 0);
    EXPECT_EQ(scripting::HeapAllocatedBytes(), heapBefore);
    // 2 clicks before the loop plus 256 rounds make 258. Without this check a loop that did
    // nothing would also pass as free of allocations.
    EXPECT_EQ(clicks->m_Clicks, 258) << "every tap clicked";
}

TEST_F(EventSystemTest, ATouchTapOnAButtonAllocatesNothingNativeAndAtMostItsRecords)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    auto* play = AddScriptTo<Button>(NewObject("Play", canvas));
    EventSystem* system = NewEventSystem();
    ASSERT_TRUE(play != nullptr && system != nullptr);
    play->set_transition(RazezAraruz::UI::TransitionKind::None);
    ClickCounter* clicks = CountClicks(play);
    AimAt(play->get_gameObject());
    // The module and its input source share the event system's object. The module is added by hand
    // so that the test holds it and can override its input.
    auto* module = AddScriptTo<RazezAraruz::EventSystems::StandaloneInputModule>(system->get_gameObject());
    auto* source = AddScriptTo<TouchTapSource>(system->get_gameObject());
    ASSERT_TRUE(module != nullptr && source != nullptr);
    module->set_inputSourceOverride(source);
    g_TapTouch = TapTouch{};
    system->Update(); // the module becomes active
    // A press and a release of the finger over the button, one update each.
    const auto tap = [system]()
    {
        g_TapTouch = TapTouch{true, RazezAraruz::EventSystems::kTouchPhaseBegan};
        system->Update();
        // The finger still counts as down during this update, so that the module sees a touch in
        // its ended phase. It is lifted only afterwards, and no update follows until the next tap.
        g_TapTouch.phase = RazezAraruz::EventSystems::kTouchPhaseEnded;
        system->Update();
        g_TapTouch.down = false;
    };
    tap();
    tap();
    ASSERT_EQ(clicks->m_Clicks, 2);
    // A touch's record is forgotten at its release, so each press makes a new one and fills its
    // lists afresh: natively a tap allocates nothing, and on the collected heap (whose count moves
    // a block at a time) no more than two bare records' worth.
    constexpr int kTaps = 64;
    // Measures a yardstick instead of fixing a byte count: 64 records are made and dropped, and
    // the heap's growth is kept as recordsBytes.
    std::size_t heapBefore = scripting::HeapAllocatedBytes();
    for (int i = 0; i < kTaps; ++i)
        PointerEventRecord::New(system);
    const std::size_t recordsBytes = scripting::HeapAllocatedBytes() - heapBefore;
    // Read again so that the yardstick's own records are not charged to the taps.
    heapBefore = scripting::HeapAllocatedBytes();
    enginetests::AllocationCounter counter;
    for (int round = 0; round < kTaps; ++round)
        tap();
    EXPECT_EQ(counter.Stop(), 0);
    const std::size_t tapsBytes = scripting::HeapAllocatedBytes() - heapBefore;
    // The heap count moves in blocks, so too few records could show no growth and turn the limit
    // below into zero. This check makes sure that the yardstick is usable.
    EXPECT_GT(recordsBytes, 0u);
    EXPECT_LE(tapsBytes, 2 * recordsBytes);
    EXPECT_EQ(clicks->m_Clicks, 2 + kTaps) << "every tap clicked";
    // Detaches the source before tear-down, so the module is not left reading from an object about
    // to be destroyed.
    module->set_inputSourceOverride(nullptr);
}

TEST_F(EventSystemTest, AScreenCentreIsTheMiddleOfTheRectOnAnOverlayCanvas)
{
    using RazezAraruz::EventSystems::ScenePath;
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    RazezAraruz::GameObject* leaf = NewObject("Leaf", canvas);
    // A marker no successful call here would produce, used to see that a failed call leaves the
    // output untouched.
    RazezAraruz::Vector2 centre{-1.0f, -1.0f};
    EXPECT_FALSE(ScenePath::ScreenCentre(nullptr, centre));
    EXPECT_FALSE(ScenePath::ScreenCentre(leaf, centre)) << "no rect transform and no canvas";
    EXPECT_EQ(centre.x, -1.0f) << "left as it was";

    AimAt(leaf, 10.0f, 20.0f, 100.0f, 60.0f);
    // AimAt puts the rectangle on a child named RaycastTarget, not on the leaf itself, so the
    // child has to be looked up.
    RazezAraruz::GameObject* area = ScenePath::Find("Canvas/Leaf/RaycastTarget");
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(ScenePath::ScreenCentre(area, centre));
    // Left 10 plus half the width of 100 gives 60; the next line is bottom 20 plus half the height
    // of 60, which gives 50.
    EXPECT_FLOAT_EQ(centre.x, 60.0f);
    EXPECT_FLOAT_EQ(centre.y, 50.0f);
}
} // namespace
} // namespace uitests

using uitests::ClickCounter;
using uitests::HandlerProbe;
using namespace RazezAraruz::EventSystems;

namespace uitests
{
namespace
{
// The member list of each fixture class is included three times under different macros: inside the
// class to declare, here to define, and in SCRIPTING_CLASS to register. A member is therefore
// edited in one place, the .inc file.
#define SCRIPTING_MEMBERS_DEFINE HandlerProbe
#include "Managed/RazezAraruz.UI/Tests/HandlerProbe.members.inc"
} // namespace
} // namespace uitests

// Registered at global scope, which is why the using-declarations above bring the class names out
// of the anonymous namespace.
SCRIPTING_CLASS(HandlerProbe, "UIFixture", "HandlerProbe", enginetests::kExportTestAssembly)
{
    // The events reach the probe through these interfaces. A Handle method without its interface
    // listed here would not be called, and the expected lists would come up short.
    builder.Implements<IPointerEnterReceiver>();
    builder.Implements<IPointerExitReceiver>();
    builder.Implements<IPointerDownReceiver>();
    builder.Implements<IPointerUpReceiver>();
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<IDragStartReceiver>();
    builder.Implements<IDragReceiver>();
    builder.Implements<IDragEndReceiver>();
    builder.Implements<ISelectReceiver>();
    builder.Implements<IDeselectReceiver>();
    builder.Implements<ISubmitReceiver>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/HandlerProbe.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE ThrowingProbe
#include "Managed/RazezAraruz.UI/Tests/ThrowingProbe.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(uitests::ThrowingProbe, "UIFixture", "ThrowingProbe", enginetests::kExportTestAssembly)
{
    // The press is the one event this class takes, so a tap makes it raise once, matching the
    // single log line the test expects.
    builder.Implements<IPointerDownReceiver>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/ThrowingProbe.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE ClickCounter
#include "Managed/RazezAraruz.UI/Tests/ClickCounter.members.inc"
} // namespace
} // namespace uitests

// No interfaces are listed, as the counter is called through its delegate and not by event
// dispatch.
SCRIPTING_CLASS(ClickCounter, "UIFixture", "ClickCounter", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/ClickCounter.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE TouchTapSource
#include "Managed/RazezAraruz.UI/Tests/TouchTapSource.members.inc"
} // namespace
} // namespace uitests

// The using-declaration of InputSourceVirtuals serves the member list included below, where this
// class's overrides of the input source are registered.
SCRIPTING_CLASS(uitests::TouchTapSource, "UIFixture", "TouchTapSource", enginetests::kExportTestAssembly)
{
    using RazezAraruz::EventSystems::InputSourceVirtuals;
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/TouchTapSource.members.inc"
}
