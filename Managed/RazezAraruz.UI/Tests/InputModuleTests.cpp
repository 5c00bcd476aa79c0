// The input source and the module bases: move classification, the common ancestor and the first
// live hit, hover from a child to its sibling and onto nothing, the default source and its
// override, the input kit's source, touch records, the drag threshold with and without
// dragThresholdApplies, a locked cursor, and clearing pointers and selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "Managed/RazezAraruz.UI/EventSystem/PointerModuleBase.h"
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.h"
#include "Managed/RazezAraruz.UI/EventSystem/TouchInputModule.h"
#include "Managed/RazezAraruz.UI/Tests/InputModuleTestSupport.h"
#include "PlatformDependent/Linux/HostInput.h"
#include "ScriptingRuntime/ManagedString.h"

namespace uitests
{
namespace
{
using RazezAraruz::GameObject;
using RazezAraruz::EventSystems::EventSystem;
using RazezAraruz::EventSystems::InputKitInputSource;
using RazezAraruz::EventSystems::InputModuleBase;
using RazezAraruz::EventSystems::InputSource;
using RazezAraruz::EventSystems::kTouchPhaseBegan;
using RazezAraruz::EventSystems::kTouchPhaseCanceled;
using RazezAraruz::EventSystems::kTouchPhaseEnded;
using RazezAraruz::EventSystems::kTouchPhaseMoved;
using RazezAraruz::EventSystems::NavigationDirection;
using RazezAraruz::EventSystems::PointerEventRecord;
using RazezAraruz::EventSystems::RaycastResult;
using RazezAraruz::EventSystems::StandaloneInputModule;
using RazezAraruz::EventSystems::TouchInputModule;

scripting::String* Text(const char* text)
{
    return scripting::StringNew(text);
}

class InputModuleBaseTest : public InputModuleTest
{
};

// The dead zone is compared with the length of the input as squares, so no root is taken: x * x +
// y * y against deadZone * deadZone. Input shorter than the zone gives None. Otherwise the axis
// with the larger absolute value picks the direction and its sign picks the side.
TEST_F(InputModuleBaseTest, ClassifyMoveUsesTheDeadZoneThenTheLargerAxis)
{
    struct Case
    {
        float x, y, deadZone;
        NavigationDirection expected;
    };
    // Traced through: (0.7, 0.1) gives 0.50, which is past 0.36, and x is larger, so Right. (0.2,
    // 0) gives 0.04, which is past 0.01 but short of 0.09, so the same input is Right with a zone
    // of 0.1 and None with 0.3. The edge row compares 0.6f squared with itself, so it fails if the
    // comparison stops treating equality as outside.
    const Case cases[] = {
        {0.5f, 0.3f, 0.6f, NavigationDirection::None}, // 0.34 < 0.36
        {1.0f, 1.0f, 0.6f, NavigationDirection::Up},   // a tie goes to the vertical axis
        {-1.0f, 1.0f, 0.6f, NavigationDirection::Up},   {1.0f, -1.0f, 0.6f, NavigationDirection::Down},
        {0.7f, 0.1f, 0.6f, NavigationDirection::Right}, {-0.7f, -0.1f, 0.6f, NavigationDirection::Left},
        {0.0f, -0.6f, 0.6f, NavigationDirection::Down}, // on the dead zone's edge: outside
        {0.2f, 0.0f, 0.1f, NavigationDirection::Right}, {0.2f, 0.0f, 0.3f, NavigationDirection::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputModuleBase::ClassifyMove(c.x, c.y, c.deadZone), c.expected)
            << c.x << ", " << c.y << " dead zone " << c.deadZone;
    // The overload without a dead zone has to agree with the first row of the table. The next call
    // steps just past the default, 0.61 squared being 0.3721.
    EXPECT_EQ(InputModuleBase::ClassifyMove(0.5f, 0.3f), NavigationDirection::None) << "0.6 by default";
    EXPECT_EQ(InputModuleBase::ClassifyMove(0.0f, 0.61f), NavigationDirection::Up);
}

// The module hands out its own records instead of a fresh one for each event. A caller that keeps
// the pointer across a second request sees the earlier contents replaced.
TEST_F(InputModuleBaseTest, TheModulesRecordsAreMadeOnceAndResetAtEachUse)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    auto* module = AddScriptTo<StandaloneInputModule>(system->get_gameObject());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->get_eventSystem(), system);

    // 0.81 + 0.04 = 0.85 is past 0.36 and x is the larger part, so the record is classified as
    // Left while it is being filled.
    RazezAraruz::EventSystems::MoveEventRecord* move = module->GetMoveEventRecord(-0.9f, 0.2f, 0.6f);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->get_direction(), NavigationDirection::Left);
    EXPECT_EQ(move->get_eventSystem(), system);
    // Marked as used first, so that the next request has something to reset. Without the reset a
    // handled move would make the following one look handled too.
    move->MarkUsed();
    EXPECT_EQ(module->GetMoveEventRecord(0.1f, 0.1f, 0.6f), move) << "one record, reused";
    EXPECT_FALSE(move->isUsed());
    EXPECT_EQ(move->get_direction(), NavigationDirection::None);
    // The raw vector is kept even though 0.02 is inside the dead zone and the direction is None.
    EXPECT_EQ(move->get_rawMove().x, 0.1f);

    RazezAraruz::EventSystems::UIEventRecord* record = module->GetUIEventRecord();
    ASSERT_NE(record, nullptr);
    record->MarkUsed();
    EXPECT_EQ(module->GetUIEventRecord(), record);
    EXPECT_FALSE(record->isUsed());
}

// Two lookups the pointer code relies on. The ancestor walk decides where hover events stop, and
// the hit search skips results whose object is empty or no longer alive.
TEST_F(InputModuleBaseTest, CommonAncestorAndFirstValidHit)
{
    GameObject* root = NewObject("Root");
    GameObject* left = NewObject("Left", root);
    GameObject* leaf = NewObject("Leaf", left);
    GameObject* right = NewObject("Right", root);
    GameObject* other = NewObject("Other");
    // Leaf climbs through Left to Root, which is the first object that also lies above Right.
    EXPECT_EQ(InputModuleBase::CommonAncestor(leaf, right), root);
    EXPECT_EQ(InputModuleBase::CommonAncestor(leaf, left), left) << "an object is its own ancestor";
    EXPECT_EQ(InputModuleBase::CommonAncestor(left, leaf), left);
    // Other has no parent in common with the Root tree, so the walk runs out and answers null. A
    // null argument gives the same answer.
    EXPECT_EQ(InputModuleBase::CommonAncestor(leaf, other), nullptr);
    EXPECT_EQ(InputModuleBase::CommonAncestor(nullptr, leaf), nullptr);

    // An empty list is valid input and yields a result without an object, so callers test the
    // object and not the list.
    auto* hits = scripting::List<RaycastResult>::New();
    EXPECT_EQ(InputModuleBase::FirstValidHit(hits).get_gameObject(), nullptr);
    GameObject* gone = NewObject("Gone");
    RaycastResult dead{};
    dead.set_gameObject(gone);
    // The depths differ, 7 against 3, so the check on the returned depth shows which entry was
    // taken and that the whole result was copied, not just its object.
    dead.depth = 7;
    RaycastResult live{};
    live.set_gameObject(right);
    live.depth = 3;
    hits->Add(RaycastResult{});
    hits->Add(dead);
    hits->Add(live);
    // Destroyed after it was put in the list, so the entry still holds a reference to it. The
    // search has to ask whether the object is alive, as a plain pointer comparison with null would
    // accept this entry.
    RazezAraruz::Object::DestroyImmediate(gone);
    const RaycastResult first = InputModuleBase::FirstValidHit(hits);
    EXPECT_EQ(first.get_gameObject(), right) << "empty and destroyed hits are passed over";
    EXPECT_EQ(first.depth, 3);
}

// UpdateHover compares the old target with the new one, sends exits and enters below their common
// ancestor, and keeps the list of hovered objects in the record. Objects above both targets get no
// event.
TEST_F(InputModuleBaseTest, HoverFromAChildToItsSiblingSparesTheirParent)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    GameObject* root = NewObject("Root");
    GameObject* parent = NewObject("Parent", root);
    GameObject* first = NewObject("First", parent);
    GameObject* second = NewObject("Second", parent);
    // All four objects carry a probe, so an unwanted exit or enter on Parent or Root would show up
    // in the step list.
    for (GameObject* gameObject : {root, parent, first, second})
        AddScriptTo<HoverProbe>(gameObject);
    PointerEventRecord* record = PointerEventRecord::New(system);
    // Copies the record's hover chain into a vector for comparison. It reads m_Size entries, as
    // the managed list's storage may be longer than what is in use.
    auto chain = [&]
    {
        std::vector<GameObject*> objects;
        for (std::int32_t i = 0; i < record->get_hoverChain()->m_Size; ++i)
            objects.push_back(record->get_hoverChain()->Data()[i]);
        return objects;
    };

    // With nothing hovered before, the enters start at the target and climb to the root, and the
    // chain is filled in that order: First, Parent, Root.
    InputModuleBase::UpdateHover(record, first);
    EXPECT_EQ(g_EventSteps, (std::vector<std::string>{"First enter", "Parent enter", "Root enter"}));
    EXPECT_EQ(record->get_enteredObject(), first);

    g_EventSteps.clear();
    InputModuleBase::UpdateHover(record, first);
    EXPECT_TRUE(g_EventSteps.empty()) << "the same target again changes nothing";

    // The step list is not cleared here, since the check above has just required it to be empty.
    // The common ancestor of First and Second is Parent, so the exits stop below it and so do the
    // enters.
    InputModuleBase::UpdateHover(record, second);
    EXPECT_EQ(g_EventSteps, (std::vector<std::string>{"First exit", "Second enter"}));
    // First was removed and Second appended, which leaves the parents ahead of the child. The
    // chain is therefore not sorted from child to root after a move, and code reading it must not
    // count on that.
    EXPECT_EQ(chain(), (std::vector<GameObject*>{parent, root, second}));

    g_EventSteps.clear();
    // Null has no ancestor in common with anything, so nothing is spared. The exits follow the
    // chain as the last move left it, which is why Parent comes before Second here.
    InputModuleBase::UpdateHover(record, nullptr);
    EXPECT_EQ(g_EventSteps, (std::vector<std::string>{"Parent exit", "Root exit", "Second exit"}))
        << "onto nothing: every object of the chain, in chain order";
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(record->get_enteredObject(), nullptr);
}

// Covers how a module picks its input source: a living override first, otherwise a component of
// exactly the class InputSource on the module's own object, which is added if there is none.
TEST_F(InputModuleBaseTest, TheDefaultSourceIsThePlainOneAndTheOverrideWins)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    GameObject* gameObject = system->get_gameObject();
    // The query also counts derived components, so it tells whether a lookup has added a source.
    auto sourceCount = [&] { return scripting::ArrayLength(gameObject->GetComponents<InputSource>()); };

    // Only a derived source: a plain one is added and kept.
    auto* derived = AddScriptTo<ScriptedInputSource>(gameObject);
    auto* module = AddScriptTo<StandaloneInputModule>(gameObject);
    ASSERT_TRUE(derived != nullptr && module != nullptr);
    // Adding the module has not made a source yet. That happens at the first call of
    // get_inputSource below.
    ASSERT_EQ(sourceCount(), 1u);
    InputSource* made = module->get_inputSource();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, derived) << "a derived source is never the default";
    // The class is compared exactly, since a derived source would pass any test that accepts
    // subclasses.
    EXPECT_EQ(made->m_Class, InputSource::ManagedClass());
    EXPECT_EQ(sourceCount(), 2u);
    EXPECT_EQ(module->get_inputSource(), made) << "looked up once";
    EXPECT_EQ(sourceCount(), 2u);

    // A second module on the object finds that plain source, after the derived one in order.
    auto* touch = AddScriptTo<TouchInputModule>(gameObject);
    ASSERT_NE(touch, nullptr);
    // The object now holds the derived source and then the plain one. Stopping at the first
    // InputSource found would return the derived one, and adding without looking would raise the
    // count to 3.
    EXPECT_EQ(touch->get_inputSource(), made);
    EXPECT_EQ(sourceCount(), 2u);

    // The override wins while it lives.
    module->set_inputSourceOverride(derived);
    EXPECT_EQ(module->get_inputSource(), derived);
    EXPECT_EQ(module->get_inputSourceOverride(), derived);
    // The module still refers to the destroyed component. The getter must use the engine's notion
    // of null to fall back to the default, and it does so without anyone resetting the override.
    RazezAraruz::Object::DestroyImmediate(derived);
    EXPECT_EQ(module->get_inputSource(), made) << "a destroyed override equals null";
}

// The plain source is compared with RazezAraruz::Input call by call, so the expected values are
// whatever the engine reports under the same conditions.
TEST_F(InputModuleBaseTest, ThePlainSourceForwardsToTheEngine)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    auto* module = AddScriptTo<StandaloneInputModule>(system->get_gameObject());
    ASSERT_NE(module, nullptr);
    InputSource* source = module->get_inputSource();
    ASSERT_NE(source, nullptr);

    ::Touch touches[2];
    touches[0].fingerId = 4;
    touches[0].positionX = 12.0f;
    touches[0].positionY = 30.0f;
    touches[1].fingerId = 5;
    touches[1].positionX = 50.0f;
    touches[1].positionY = 60.0f;
    ASSERT_TRUE(GetHostInput().SetScriptedTouches(touches, 2));
    // The scripted touches are set on the host and a frame is run before they are read back
    // through the engine.
    RunFrame(kFrameStep);
    const std::int32_t count = source->get_touchCount();
    EXPECT_EQ(count, RazezAraruz::Input::get_touchCount());
    EXPECT_EQ(count, 2);
    // The count check above does not stop the test, so this guard keeps GetTouch(1) from being
    // called with an index that is out of range.
    if (count == 2)
    {
        const RazezAraruz::Touch touch = source->GetTouch(1);
        // Compared with the engine's own answer and not with 50 and 60, so the check does not
        // depend on any conversion between host and screen coordinates.
        EXPECT_EQ(touch.get_position().x, RazezAraruz::Input::GetTouch(1).get_position().x);
        EXPECT_EQ(touch.get_position().y, RazezAraruz::Input::GetTouch(1).get_position().y);
    }
    GetHostInput().ClearScriptedTouches();
    EXPECT_EQ(source->get_touchSupported(), RazezAraruz::Input::get_touchSupported());
    EXPECT_EQ(source->get_mousePresent(), RazezAraruz::Input::get_mousePresent());
    EXPECT_FALSE(source->GetButtonDown(Text("Submit")));
    EXPECT_EQ(source->GetAxisRaw(Text("Horizontal")), 0.0f);
}

// The kit source is looked up by action name: names the kit knows are answered by the kit, other
// names by the engine. Being enabled makes it the override of the modules on its object.
TEST_F(InputModuleBaseTest, TheKitSourceAnswersKitActionsAndOverridesTheModulesOnItsObject)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    GameObject* gameObject = system->get_gameObject();
    auto* standalone = AddScriptTo<StandaloneInputModule>(gameObject);
    auto* touch = AddScriptTo<TouchInputModule>(gameObject);
    // Added after both modules, so it has to reach modules that already exist.
    auto* kit = AddScriptTo<InputKitInputSource>(gameObject);
    ASSERT_TRUE(standalone != nullptr && touch != nullptr && kit != nullptr);
    EXPECT_EQ(standalone->get_inputSource(), kit) << "enabled: the override of every module";
    EXPECT_EQ(touch->get_inputSource(), kit);
    EXPECT_NE(kit->m_Class, InputSource::ManagedClass());

    inputkit::FrameInput frame;
    // One button and two axes are fed. Cancel is left out on purpose of the table below, which
    // expects a known button that is up to read as false.
    frame.buttonsDown = {"Confirm"};
    frame.axes = {{"MoveHorizontal", 0.5f}, {"MoveVertical", -1.0f}};
    inputkit::GetKit().BeginFrame(frame);
    struct Case
    {
        const char* name;
        bool button;
        float axis;
    };
    const Case cases[] = {
        {"Confirm", true, 0.0f},                                  // a kit button
        {"Cancel", false, 0.0f},                                  // a kit button not down
        {"MoveHorizontal", false, 0.5f},                          // a kit axis read as a button answers false
        {"MoveVertical", false, -1.0f},  {"Submit", false, 0.0f}, // not a kit action: the engine's answer
    };
    // Each name is asked both as a button and as an axis, so asking for the wrong kind must give
    // false or 0 and not fail.
    for (const Case& c : cases)
    {
        EXPECT_EQ(kit->GetButtonDown(Text(c.name)), c.button) << c.name;
        EXPECT_EQ(kit->GetAxisRaw(Text(c.name)), c.axis) << c.name;
    }

    // No player 0, then no kit: the engine answers throughout.
    inputkit::GetKit().Install("", 0);
    // The same frame with Confirm down is fed again, so the false below comes from the lack of a
    // player and not from a lack of input.
    inputkit::GetKit().BeginFrame(frame);
    EXPECT_FALSE(kit->GetButtonDown(Text("Confirm")));
    // With the kit gone the source must still answer: MoveHorizontal was 0.5 in the frame above
    // and now reads 0.
    inputkit::GetKit().Uninstall();
    EXPECT_FALSE(kit->GetButtonDown(Text("Confirm")));
    EXPECT_EQ(kit->GetAxisRaw(Text("MoveHorizontal")), 0.0f);
}

// PointerForTouch finds or makes the record for a finger, reports press and release through its
// two output flags, and works out the delta from the last position. Dropping the record is left to
// the caller.
TEST_F(InputModuleBaseTest, TouchRecordsPressOnFirstSightAndForgetNothingUntilAsked)
{
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->LastPointer(3), nullptr);
    EXPECT_EQ(module->LastPointer(3), nullptr) << "asking does not make a record";

    struct Step
    {
        std::int32_t phase;
        float x;
        bool pressed, released;
        float delta;
    };
    // A first touch presses whatever its phase, with no delta.
    const Step steps[] = {
        {kTouchPhaseMoved, 10.0f, true, false, 0.0f},
        {kTouchPhaseMoved, 14.0f, false, false, 4.0f},
        {kTouchPhaseBegan, 20.0f, true, false, 0.0f},
        {kTouchPhaseEnded, 23.0f, false, true, 3.0f},
    };
    // The finger and the y of 5 stay the same throughout, so the steps run on one record and x
    // alone can change the delta.
    for (const Step& step : steps)
    {
        bool pressed = false;
        bool released = false;
        PointerEventRecord* record =
            module->PointerForTouch(MakeTouch(3, step.x, 5.0f, step.phase), pressed, released);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(pressed, step.pressed) << "phase " << step.phase << " at " << step.x;
        EXPECT_EQ(released, step.released) << "phase " << step.phase << " at " << step.x;
        EXPECT_EQ(record->get_delta().x, step.delta) << "phase " << step.phase << " at " << step.x;
        EXPECT_EQ(record->get_position().x, step.x);
        EXPECT_EQ(record->get_pointerId(), 3);
        // Holds after the Ended step too: a release by itself does not remove the record, so
        // handlers can still read it until ForgetPointer is called.
        EXPECT_EQ(module->LastPointer(3), record);
    }
    module->ForgetPointer(module->LastPointer(3));
    EXPECT_EQ(module->LastPointer(3), nullptr);

    // A canceled touch gets no hit even over a target.
    GameObject* target = NewTarget<ButtonProbe>("Target", nullptr, 0.0f, 0.0f, 100.0f, 100.0f, 0);
    bool pressed = false;
    bool released = false;
    // The same point is tried with Began first, which proves that the target can be hit there.
    PointerEventRecord* record =
        module->PointerForTouch(MakeTouch(8, 5.0f, 5.0f, kTouchPhaseBegan), pressed, released);
    EXPECT_EQ(record->get_pointerCurrentRaycast().get_gameObject(), target);
    // Cancelling counts as a release, but the earlier hit must be replaced by an empty one. If it
    // stayed, code that handles the release could still find Target under the finger.
    record = module->PointerForTouch(MakeTouch(8, 5.0f, 5.0f, kTouchPhaseCanceled), pressed, released);
    EXPECT_TRUE(released);
    EXPECT_EQ(record->get_pointerCurrentRaycast().get_gameObject(), nullptr);
}

// Runs whole frames through the module: a press names the drag candidate, and a later movement
// begins the drag once the distance from the press reaches the threshold.
TEST_F(InputModuleBaseTest, ADragStartsAtTheThresholdUnlessItDoesNotApply)
{
    struct Case
    {
        bool withoutThreshold;
        float dx, dy;
        bool begins;
    };
    // The distances are 5, then the root of 36 + 49 = 85, about 9.2, then exactly 10. Reaching the
    // threshold is enough, so the comparison includes equality.
    const Case cases[] = {
        {false, 3.0f, 4.0f, false}, // 5 pixels
        {false, 6.0f, 7.0f, false}, // just under 10
        {false, 6.0f, 8.0f, true},  // exactly 10
        {true, 1.0f, 0.0f, true},   // the first movement
    };
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->get_eventSystem()->get_dragThresholdPixels(), 10);
    GameObject* view = NewTarget<DragProbe>("View", nullptr, 0.0f, 0.0f, 200.0f, 200.0f, 0);
    std::int32_t finger = 0;
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(c.dx) + ", " + std::to_string(c.dy) +
                                 (c.withoutThreshold ? " without threshold" : "");
        // The probe's setting takes effect at the press, so it is written before the Began frame.
        view->GetComponent<DragProbe>()->m_DragWithoutThreshold = c.withoutThreshold;
        // A new finger id for each case keeps the press position and drag state of one case out of
        // the next.
        ++finger;
        g_ScriptedInput.touches = {MakeTouch(finger, 50.0f, 50.0f, kTouchPhaseBegan)};
        EXPECT_EQ(Frame(), (std::vector<std::string>{"View drag-candidate"})) << what;
        g_ScriptedInput.touches = {MakeTouch(finger, 50.0f + c.dx, 50.0f + c.dy, kTouchPhaseMoved)};
        // Beginning and the first drag event come in the same frame, in this order.
        const std::vector<std::string> expected =
            c.begins ? std::vector<std::string>{"View begin-drag", "View drag"} : std::vector<std::string>{};
        EXPECT_EQ(Frame(), expected) << what;
        PointerEventRecord* record = module->LastPointer(finger);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->get_isDragging(), c.begins) << what;
        // The touch ends where it last was, so the final frame adds no movement that could start a
        // drag late.
        g_ScriptedInput.touches = {MakeTouch(finger, 50.0f + c.dx, 50.0f + c.dy, kTouchPhaseEnded)};
        Frame();
        EXPECT_EQ(module->LastPointer(finger), nullptr) << "a released touch is forgotten";
        g_ScriptedInput.touches.clear();
    }
    // With the threshold switched off even a distance of zero passes. Yet the last case above
    // expects no begin-drag in its Began frame, so passing this test is not enough by itself to
    // start a drag.
    EXPECT_TRUE(RazezAraruz::EventSystems::PointerModuleBase::PassesDragThreshold(
        RazezAraruz::Vector2{0.0f, 0.0f}, RazezAraruz::Vector2{0.0f, 0.0f}, 10.0f, false));
}

// A locked cursor is treated as being nowhere: the pointer is parked off the screen and hits
// nothing until the lock ends.
TEST_F(InputModuleBaseTest, ALockedCursorTurnsTheMouseOff)
{
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    NewTarget<ButtonProbe>("Button", nullptr, 0.0f, 0.0f, 100.0f, 100.0f, 0);
    // The steps below come from the mouse, so touch is reported as unsupported before the first
    // frame.
    g_ScriptedInput.touchSupported = false;
    EXPECT_EQ(MouseTo(10.0f, 10.0f), (std::vector<std::string>{"Button enter"}));

    LockCursor(true);
    ASSERT_EQ(RazezAraruz::Cursor::get_lockState(), 1);
    EXPECT_EQ(MouseTo(20.0f, 10.0f), (std::vector<std::string>{"Button exit"})) << "hover empties";
    PointerEventRecord* left = module->LastPointer(RazezAraruz::EventSystems::kLeftMousePointer);
    ASSERT_NE(left, nullptr);
    // The pointer sits at (-1, -1), outside the button's area from 0 to 100, whatever position the
    // mouse reports. The delta is 0 and not the jump from 10 to -1, which could otherwise pass for
    // a movement.
    EXPECT_EQ(left->get_position().x, -1.0f);
    EXPECT_EQ(left->get_position().y, -1.0f);
    EXPECT_EQ(left->get_delta().x, 0.0f);
    EXPECT_EQ(MousePress(30.0f, 10.0f), (std::vector<std::string>{})) << "nothing is under a locked cursor";

    // Unlocked before the release, with the button still held since the locked press.
    LockCursor(false);
    EXPECT_EQ(MouseRelease(30.0f, 10.0f), (std::vector<std::string>{"Button enter"}))
        << "unlocked, the release over the button enters it (the press was on nothing: no click)";
}

// Deactivating a module must leave nothing hovered or selected, since it will not be the one to
// send the missing exits later.
TEST_F(InputModuleBaseTest, DeactivationExitsEveryHoverAndClearsTheSelection)
{
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    EventSystem* system = module->get_eventSystem();
    GameObject* button = NewTarget<ButtonProbe>("Button", nullptr, 0.0f, 0.0f, 100.0f, 100.0f, 0);
    g_ScriptedInput.touchSupported = false;
    // Puts the left mouse pointer over the button. The later queries and the exit on deactivation
    // depend on this hover.
    MouseTo(10.0f, 10.0f);
    system->SetSelectedGameObject(button);
    EXPECT_TRUE(module->IsPointerOverObject(RazezAraruz::EventSystems::kLeftMousePointer));
    EXPECT_TRUE(system->IsPointerOverObject());
    // No pointer with this id has been seen, which must read as not over anything.
    EXPECT_FALSE(module->IsPointerOverObject(5));
    const std::string text = module->Describe();
    EXPECT_NE(text.find("StandaloneInputModule"), std::string::npos) << text;
    EXPECT_NE(text.find("-1"), std::string::npos) << text;
    EXPECT_NE(system->Describe().find(text), std::string::npos)
        << "the module's text form is its managed one";

    // Drops the steps from the hover and the selection, so the list below holds just what
    // Deactivate sends.
    g_EventSteps.clear();
    // The hover exits come before the deselection, and the pointer records are dropped as well, so
    // a reactivated module starts without old state.
    module->Deactivate();
    EXPECT_EQ(g_EventSteps, (std::vector<std::string>{"Button exit", "Button deselect"}));
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
    EXPECT_EQ(module->LastPointer(RazezAraruz::EventSystems::kLeftMousePointer), nullptr);
}
} // namespace
} // namespace uitests
