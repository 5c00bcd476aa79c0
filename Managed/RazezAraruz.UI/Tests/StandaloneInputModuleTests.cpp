// The standalone and touch input modules: defaults and activation, click counting, a drag off a
// button, a scroll view's child button losing its click to a drag, held arrows repeating, submit
// and cancel in one frame, a touch hiding the mouse, touches ending without motion, focus loss on
// a desktop family only, and the touch module simulating a touch with the mouse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.h"
#include "Managed/RazezAraruz.UI/EventSystem/TouchInputModule.h"
#include "Managed/RazezAraruz.UI/Tests/InputModuleTestSupport.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"

namespace uitests
{
namespace
{
using RazezAraruz::GameObject;
using RazezAraruz::EventSystems::EventSystem;
using RazezAraruz::EventSystems::kTouchPhaseBegan;
using RazezAraruz::EventSystems::kTouchPhaseEnded;
using RazezAraruz::EventSystems::kTouchPhaseMoved;
using RazezAraruz::EventSystems::kTouchPhaseStationary;
using RazezAraruz::EventSystems::kTouchTypeIndirect;
using RazezAraruz::EventSystems::PointerEventRecord;
using RazezAraruz::EventSystems::StandaloneInputModule;
using RazezAraruz::EventSystems::TouchInputModule;
using Steps = std::vector<std::string>;

// A null managed string gives empty text, so a comparison with a literal fails with a readable
// message and does not crash.
std::string Utf8(scripting::String* string)
{
    std::string text;
    if (string != nullptr)
        scripting::StringToUtf8(string, text);
    return text;
}

// Looks up the field by name and reads its attribute from the reflection data. Failures come back
// as text, so the comparison in the test prints which step went wrong. More than one attribute
// counts as a failure too.
std::string FormerNameOf(scripting::ClassRecord* klass, const char* field)
{
    scripting::FieldRecord* record = scripting::ClassGetFieldFromName(klass, field);
    if (record == nullptr)
        return "no field";
    scripting::Array* former = scripting::FieldGetCustomAttributes(
        record, RazezAraruz::FormerlySerializedAsAttribute::ManagedClass());
    if (scripting::ArrayLength(former) != 1)
        return "no former name";
    return Utf8(
        static_cast<RazezAraruz::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, 0))
            ->get_oldName());
}

// The family reader is installed as a plain function, which can carry no state, so a test sets the
// value it reports through this variable.
std::int32_t g_Family = 0;
std::int32_t Family()
{
    return g_Family;
}

class StandaloneModuleTest : public InputModuleTest
{
protected:
    void TearDown() override
    {
        // The reader outlives the fixture object, so it is taken out here. Otherwise the last
        // family a test had set would decide focus handling in the tests that follow.
        RazezAraruz::EventSystems::SetOperatingSystemFamilyReader(nullptr);
        InputModuleTest::TearDown();
    }
    // Replaces the whole list of touches with this one, runs a frame and returns the steps
    // recorded in it. Tests clear the list themselves before a frame that is meant to have no
    // touch.
    std::vector<std::string> Touch(std::int32_t finger, float x, float y, std::int32_t phase)
    {
        g_ScriptedInput.touches = {MakeTouch(finger, x, y, phase)};
        return Frame();
    }
};

TEST_F(StandaloneModuleTest, DefaultsAndFormerNames)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    auto* module = AddScriptTo<StandaloneInputModule>(system->get_gameObject());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Utf8(module->get_horizontalAxisName()), "Horizontal");
    EXPECT_EQ(Utf8(module->get_verticalAxisName()), "Vertical");
    EXPECT_EQ(Utf8(module->get_submitButtonName()), "Submit");
    EXPECT_EQ(Utf8(module->get_cancelButtonName()), "Cancel");
    EXPECT_EQ(module->get_moveRepeatRate(), 10.0f);
    EXPECT_EQ(module->get_moveRepeatDelay(), 0.5f);
    EXPECT_FALSE(module->get_forceModuleActive());
    // Written through the old name and read through the new one, which shows that both reach the
    // same setting.
    module->set_allowActivationOnMobileDevice(true);
    EXPECT_TRUE(module->get_forceModuleActive()) << "the obsolete alias";
    EXPECT_EQ(module->get_inputMode(), StandaloneInputModule::InputMode::Mouse);
    EXPECT_FALSE(module->ShouldAutoSelect());
    // Both modules use the same field name now, but each had a former name of its own. Mixing up
    // the two would lose the saved setting of one of them.
    EXPECT_EQ(FormerNameOf(StandaloneInputModule::ManagedClass(), "m_ForceModuleActive"),
              "m_AllowActivationOnMobileDevice");
    EXPECT_EQ(FormerNameOf(TouchInputModule::ManagedClass(), "m_ForceModuleActive"),
              "m_AllowActivationOnStandalone");
    EXPECT_FALSE(StandaloneInputModule::IgnoresInputWithoutFocus()) << "this platform is no desktop";
}

TEST_F(StandaloneModuleTest, ActivationWantsAnyInputAndSelectsTheInitialSelection)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    GameObject* first = NewTarget<NavigationProbe>("First", nullptr, 500.0f, 500.0f, 1.0f, 1.0f, 0);
    // The initial selection has to be set before the first frame, since that frame activates the
    // module and sends the select step.
    system->set_initialSelection(first);
    auto* module = AddScriptTo<StandaloneInputModule>(system->get_gameObject());
    auto* source = AddScriptTo<ScriptedInputSource>(system->get_gameObject());
    ASSERT_TRUE(module != nullptr && source != nullptr);
    module->set_inputSourceOverride(source);
    EXPECT_EQ(Frame(), (Steps{"First select"})) << "the only module activates and selects";
    EXPECT_EQ(system->get_activeModule(), module);

    struct Case
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer. They can only write to
        // the global scripted input.
        void (*input)();
        bool wants;
    };
    // The literal 1e-45f rounds to the smallest float above zero, not to zero itself, so that case
    // fails if the axis is compared exactly. The axis cases at 0.25 and -0.25 show that a partial
    // push in either direction is enough.
    const Case cases[] = {
        {"no input", [] {}, false},
        {"submit", [] { g_ScriptedInput.buttonsDown = {"Submit"}; }, true},
        {"cancel", [] { g_ScriptedInput.buttonsDown = {"Cancel"}; }, true},
        {"a button of another name", [] { g_ScriptedInput.buttonsDown = {"Jump"}; }, false},
        {"horizontal axis", [] { g_ScriptedInput.axes["Horizontal"] = 0.25f; }, true},
        {"vertical axis", [] { g_ScriptedInput.axes["Vertical"] = -0.25f; }, true},
        {"an axis approximately zero", [] { g_ScriptedInput.axes["Vertical"] = 1e-45f; }, false},
        {"the mouse moved",
         [] {
             g_ScriptedInput.mousePosition = RazezAraruz::Vector2{3.0f, 0.0f};
         },
         true},
        {"a mouse press", [] { g_ScriptedInput.mouseDown[0] = true; }, true},
        {"a right press", [] { g_ScriptedInput.mouseDown[1] = true; }, false},
        {"a touch", [] { g_ScriptedInput.touches = {MakeTouch(0, 1.0f, 1.0f, kTouchPhaseStationary)}; },
         true},
    };
    for (const Case& c : cases)
    {
        // This tick runs before the case's input is applied, so the next one sees that input as a
        // change. The mouse case depends on it, because movement is the difference between the
        // positions of two ticks.
        module->Tick();
        c.input();
        module->Tick();
        EXPECT_EQ(module->WantsActivation(), c.wants) << c.what;
        // The whole frame is reset, so a button, axis or touch from one case cannot make the next
        // one want activation.
        g_ScriptedInput = ScriptedFrame{};
    }
    // The loop has just reset the input, so only the forced flag can make the module want
    // activation here.
    module->set_forceModuleActive(true);
    EXPECT_TRUE(module->WantsActivation());
    g_ScriptedInput.mousePresent = false;
    g_ScriptedInput.touchSupported = false;
    EXPECT_TRUE(module->IsSupported()) << "forced";
    module->set_forceModuleActive(false);
    EXPECT_FALSE(module->IsSupported()) << "no mouse, no touch";
    module->set_enabled(false);
    EXPECT_FALSE(module->WantsActivation());
}

TEST_F(StandaloneModuleTest, TwoPressesWithinAShortTimeCountTwoClicks)
{
    struct Case
    {
        const char* what;
        double gap;
        bool sameTarget;
        std::int32_t count;
    };
    const Case cases[] = {
        {"quick, same button", 0.2, true, 2},
        {"slow, same button", 0.4, true, 1},
        {"quick, another button", 0.2, false, 1},
    };
    // One module serves all the cases, so the click count carries over from one to the next unless
    // enough time passes between them.
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    g_ScriptedInput.touchSupported = false;
    NewTarget<ButtonProbe>("Left", nullptr, 0.0f, 0.0f, 50.0f, 50.0f, 0);
    NewTarget<ButtonProbe>("Right", nullptr, 100.0f, 0.0f, 50.0f, 50.0f, 0);
    for (const Case& c : cases)
    {
        Frame(1.0); // well apart from the last case
        MousePress(10.0f, 10.0f);
        MouseRelease(10.0f, 10.0f);
        EXPECT_EQ(g_LastClickCount, 1) << c.what;
        // Left covers x from 0 to 50 and Right from 100 to 150, so 10 and 110 fall on different
        // buttons.
        const float x = c.sameTarget ? 10.0f : 110.0f;
        g_ScriptedInput.mousePosition = RazezAraruz::Vector2{x, 10.0f};
        // The release before this frame and the press after it account for two frame steps, so the
        // time from the first press to the second comes to the gap itself. The limit for a double
        // click lies somewhere between the 0.2 and 0.4 seconds of the cases.
        Frame(c.gap - 2 * kFrameStep);
        MousePress(x, 10.0f);
        const Steps released = MouseRelease(x, 10.0f);
        // The click is the last step of a release, after the pointer up. The name in front of it
        // shows which button got it.
        EXPECT_EQ(released.back(), std::string(c.sameTarget ? "Left" : "Right") + " click") << c.what;
        EXPECT_EQ(g_LastClickCount, c.count) << c.what;
    }
}

TEST_F(StandaloneModuleTest, DraggingOffAButtonGivesNoClick)
{
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    g_ScriptedInput.touchSupported = false;
    NewTarget<ButtonProbe>("Button", nullptr, 0.0f, 0.0f, 50.0f, 50.0f, 0);
    NewTarget<DraggableButtonProbe>("Handle", nullptr, 200.0f, 0.0f, 50.0f, 50.0f, 0);

    // With the mouse the press is handled before the hover, so down comes before enter. Touches
    // give the two in the opposite order.
    EXPECT_EQ(MousePress(10.0f, 10.0f), (Steps{"Button down", "Button enter"}));
    EXPECT_EQ(MouseTo(80.0f, 10.0f), (Steps{"Button exit"}));
    // The pointer up still goes to the button that was pressed, although the pointer is 30 units
    // past its right edge at 50.
    EXPECT_EQ(MouseRelease(80.0f, 10.0f), (Steps{"Button up"})) << "released over nothing: no click";

    // A press target that is the drag target too gets its pointer up only at the release.
    EXPECT_EQ(MousePress(210.0f, 10.0f), (Steps{"Handle down", "Handle drag-candidate"}));
    // The pointer is 70 units from the press, so the drag begins and delivers its first drag step
    // in the same frame. No pointer up is sent here, unlike for a button inside a separate drag
    // target.
    EXPECT_EQ(MouseTo(280.0f, 10.0f), (Steps{"Handle begin-drag", "Handle drag"}));
    EXPECT_EQ(MouseRelease(280.0f, 10.0f), (Steps{"Handle up", "Handle end-drag"}));
}

TEST_F(StandaloneModuleTest, TheWheelScrollsTheReceiverAboveTheHitAndOtherButtonsPressToo)
{
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    g_ScriptedInput.touchSupported = false;
    GameObject* view = NewTarget<DragProbe>("View", nullptr, 0.0f, 0.0f, 200.0f, 200.0f, 0);
    NewTarget<ButtonProbe>("Button", view, 50.0f, 50.0f, 50.0f, 50.0f, 1);
    // The button covers 50 to 100 on both axes inside the view, so (60, 60) hits the child first.
    // The view can only be reached by going up the hierarchy.
    EXPECT_EQ(MouseTo(60.0f, 60.0f), (Steps{"Button enter"}));
    g_ScriptedInput.scrollDelta = RazezAraruz::Vector2{0.0f, -2.0f};
    // The hovered button takes no scroll, so the step goes to its parent. The scripted wheel lasts
    // for one frame, which is why the next frame is silent.
    EXPECT_EQ(Frame(), (Steps{"View scroll"}));
    EXPECT_EQ(Frame(), (Steps{})) << "no wheel, no scroll";

    // The right button presses and clicks through its own record; hover stays the left record's.
    g_ScriptedInput.mouseDown[1] = true;
    // The button takes the press while the view becomes the drag candidate, since the two
    // receivers are searched for separately. No enter is sent, because hover is not tracked for
    // this pointer.
    EXPECT_EQ(Frame(), (Steps{"Button down", "View drag-candidate"}));
    PointerEventRecord* right = module->LastPointer(RazezAraruz::EventSystems::kRightMousePointer);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->get_button(), RazezAraruz::EventSystems::PointerButton::Right);
    EXPECT_EQ(right->get_hoverChain()->m_Size, 0);
    g_ScriptedInput.mouseUp[1] = true;
    EXPECT_EQ(Frame(), (Steps{"Button up", "Button click"}));
}

TEST_F(StandaloneModuleTest, AScrollViewsButtonLosesItsClickToADrag)
{
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    GameObject* view = NewTarget<DragProbe>("View", nullptr, 0.0f, 0.0f, 200.0f, 200.0f, 0);
    NewTarget<ButtonProbe>("Button", view, 50.0f, 50.0f, 50.0f, 50.0f, 1);

    // Press and drag receivers differ here, and that is what later costs the button its click.
    EXPECT_EQ(Touch(2, 60.0f, 60.0f, kTouchPhaseBegan),
              (Steps{"Button enter", "Button down", "View drag-candidate"}));
    EXPECT_EQ(Touch(2, 65.0f, 60.0f, kTouchPhaseMoved), (Steps{})) << "under the threshold";
    // The touch is now 12 units from where it began, against 5 in the frame before, so the
    // threshold lies between the two. The button gets its pointer up as soon as the drag begins,
    // because the view and not the button is being dragged.
    EXPECT_EQ(Touch(2, 72.0f, 60.0f, kTouchPhaseMoved), (Steps{"View begin-drag", "Button up", "View drag"}));
    EXPECT_EQ(Touch(2, 80.0f, 60.0f, kTouchPhaseMoved), (Steps{"View drag"}));
    // At x = 80 the touch is still over the button, which ends at 100. The click is therefore lost
    // to the drag and not to leaving the button. The drop goes to the view, which is under the
    // touch as the button's parent.
    EXPECT_EQ(Touch(2, 80.0f, 60.0f, kTouchPhaseEnded), (Steps{"View drop", "View end-drag", "Button exit"}))
        << "no click";
    // The pointer record goes away with its touch, so a later touch with the same finger id starts
    // afresh.
    EXPECT_EQ(module->LastPointer(2), nullptr);
}

TEST_F(StandaloneModuleTest, AHeldArrowRepeatsAfterTheDelayThenAtTheRate)
{
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    GameObject* selection = NewTarget<NavigationProbe>("Selection", nullptr, 500.0f, 500.0f, 1.0f, 1.0f, 0);
    module->get_eventSystem()->SetSelectedGameObject(selection);

    // Fine frames, so that each wait ends within a fraction of the repeat interval.
    const double step = 0.002;
    g_ScriptedInput.axes["Horizontal"] = 1.0f;
    // The button down marks a fresh press for this one frame, while the axis stays set and stands
    // for the key being held.
    g_ScriptedInput.buttonsDown = {"Horizontal"};
    Frame(step);
    ASSERT_EQ(g_MoveTimes.size(), 1u) << "a fresh press moves at once";
    const float start = g_MoveTimes[0];
    // 375 frames of 0.002 seconds make 0.75 seconds. That is long enough for the repeats due at
    // 0.5, 0.6 and 0.7 and too short for the one at 0.8.
    for (int i = 0; i < 375; ++i)
        Frame(step);
    // The first repeat waits for the delay of 0.5 seconds. After that the rate of 10 a second
    // gives one move every 0.1 seconds.
    const std::vector<float> expected = {0.0f, 0.5f, 0.6f, 0.7f};
    ASSERT_EQ(g_MoveTimes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        // Each move comes in the first frame strictly after its wait, so late by under a frame per
        // move so far.
        EXPECT_GE(g_MoveTimes[i] - start, expected[i] - 1e-4f) << "move " << i;
        // Three repeats, each late by less than 0.002 seconds, add up to less than 0.006, which is
        // within the 0.01 allowed. The lower bound gives way only by a rounding error.
        EXPECT_LE(g_MoveTimes[i] - start, expected[i] + 0.01f) << "move " << i;
    }

    // Let go, then press again: at once.
    g_ScriptedInput.axes.clear();
    // A frame with no axis is what the module takes for letting go.
    Frame(step);
    g_ScriptedInput.axes["Horizontal"] = -1.0f;
    g_ScriptedInput.buttonsDown = {"Horizontal"};
    EXPECT_EQ(Frame(step), (Steps{"Selection update", "Selection move"}));
    // The opposite way held: the count restarted, so the delay applies again.
    Frame(0.3);
    // 0.3 seconds is well past the repeat interval of 0.1 but short of the delay of 0.5, so there
    // is no move yet. The next 0.3 seconds bring the hold to 0.6, and the move comes.
    EXPECT_EQ(g_MoveTimes.size(), expected.size() + 1) << "the first repeat waits for the delay";
    EXPECT_EQ(Frame(0.3), (Steps{"Selection update", "Selection move"}));
}

TEST_F(StandaloneModuleTest, SubmitAndCancelInOneFrameUnlessTheMoveWasUsed)
{
    struct Case
    {
        const char* what;
        bool move;
        // Tells the probe whether to mark the move as used. A used move keeps both submit and
        // cancel from being sent in that frame.
        bool usesMoves;
        Steps expected;
    };
    const Case cases[] = {
        {"no move", false, false, {"Selection update", "Selection submit", "Selection cancel"}},
        {"a move not used",
         true,
         false,
         {"Selection update", "Selection move", "Selection submit", "Selection cancel"}},
        {"a used move", true, true, {"Selection update", "Selection move"}},
    };
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    GameObject* selection = NewTarget<NavigationProbe>("Selection", nullptr, 500.0f, 500.0f, 1.0f, 1.0f, 0);
    module->get_eventSystem()->SetSelectedGameObject(selection);
    for (const Case& c : cases)
    {
        selection->GetComponent<NavigationProbe>()->m_UsesMoves = c.usesMoves;
        g_ScriptedInput.axes.clear();
        // A second without any axis ends the hold of the case before, so the next move counts as a
        // fresh press and is not held back by the repeat delay.
        Frame(1.0);
        if (c.move)
            g_ScriptedInput.axes["Vertical"] = 1.0f;
        g_ScriptedInput.buttonsDown = {"Submit", "Cancel"};
        if (c.move)
            g_ScriptedInput.buttonsDown.insert("Vertical");
        EXPECT_EQ(Frame(), c.expected) << c.what;
    }
    // Turning navigation off stops the submit, but the selected object still gets its update each
    // frame.
    module->get_eventSystem()->set_sendsNavigation(false);
    g_ScriptedInput.buttonsDown = {"Submit"};
    EXPECT_EQ(Frame(), (Steps{"Selection update"})) << "without navigation";
}

TEST_F(StandaloneModuleTest, OneTouchHidesTheMouseForItsFrame)
{
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    NewTarget<ButtonProbe>("Button", nullptr, 0.0f, 0.0f, 50.0f, 50.0f, 0);
    // The mouse is pressed right over the button and the touch lands far from it. Any step in this
    // frame would therefore mean that the mouse had been read.
    g_ScriptedInput.mousePosition = RazezAraruz::Vector2{10.0f, 10.0f};
    g_ScriptedInput.mouseDown[0] = true;
    g_ScriptedInput.mouseHeld[0] = true;
    g_ScriptedInput.touches = {MakeTouch(4, 300.0f, 300.0f, kTouchPhaseBegan)};
    EXPECT_EQ(Frame(), (Steps{})) << "the touch presses nothing and the mouse is not read";
    EXPECT_EQ(module->LastPointer(RazezAraruz::EventSystems::kLeftMousePointer), nullptr);
    EXPECT_NE(module->LastPointer(4), nullptr);

    // An indirect touch is skipped, but still counts as a touch of the frame.
    g_ScriptedInput.touches = {MakeTouch(5, 10.0f, 10.0f, kTouchPhaseBegan, kTouchTypeIndirect)};
    EXPECT_EQ(Frame(), (Steps{}));
    EXPECT_EQ(module->LastPointer(5), nullptr);

    g_ScriptedInput.touches.clear();
    // The mouse is where it was in the first frame. Only the touches are gone, and now the press
    // gets through.
    g_ScriptedInput.mouseDown[0] = true;
    EXPECT_EQ(Frame(), (Steps{"Button down", "Button enter"})) << "no touches: the mouse";
    ASSERT_NE(module->get_focusedObject(), nullptr);
    EXPECT_EQ(Utf8(module->get_focusedObject()->get_name()), "Button");
}

// The targets of real graphics: a touch goes to the graphic drawn on top under it (the later sibling
// where two overlap), through the canvas's graphic raycaster, and a touch on no graphic to nothing.
TEST_F(StandaloneModuleTest, ATouchGoesToTheGraphicDrawnOnTopUnderIt)
{
    struct Case
    {
        float x;
        const char* clicked; // null: nothing is hit
    };
    // Back covers x from 0 to 200 and Front from 100 to 300. So 50 lies on Back alone, 150 on
    // both, 250 on Front alone and 350 on neither.
    const Case cases[] = {{50.0f, "Back"}, {150.0f, "Front"}, {250.0f, "Front"}, {350.0f, nullptr}};
    ASSERT_NE(NewModule<StandaloneInputModule>(), nullptr);
    GameObject* canvas = NewObject("Canvas");
    GameObject* back = NewObject("Back", canvas);
    // Front has to be created after Back, because the order of creation makes it the later sibling
    // and so the one drawn on top.
    GameObject* front = NewObject("Front", canvas);
    ASSERT_TRUE(AddScriptTo<ButtonProbe>(back) != nullptr && AddScriptTo<ButtonProbe>(front) != nullptr);
    AimAt(back, 0.0f, 0.0f, 200.0f, 100.0f);
    AimAt(front, 100.0f, 0.0f, 200.0f, 100.0f);
    std::int32_t finger = 0;
    for (const Case& c : cases)
    {
        // The touch begins and ends in two frames, and their steps are joined into one list so
        // that the whole tap is compared at once.
        Steps steps = Touch(finger, c.x, 50.0f, kTouchPhaseBegan);
        for (const std::string& step : Touch(finger, c.x, 50.0f, kTouchPhaseEnded))
            steps.push_back(step);
        if (c.clicked == nullptr)
            EXPECT_TRUE(steps.empty()) << c.x;
        else
        {
            const std::string name = c.clicked;
            EXPECT_EQ(steps,
                      (Steps{name + " enter", name + " down", name + " up", name + " click", name + " exit"}))
                << c.x;
        }
        g_ScriptedInput.touches.clear();
        // A new finger id for each case keeps the pointer records of the cases apart.
        ++finger;
        Frame(1.0);
    }
}

TEST_F(StandaloneModuleTest, ATouchEndingWithoutMotionClicksThenLeaves)
{
    struct Case
    {
        const char* what;
        bool oneFrame;
    };
    const Case cases[] = {{"began, then ended", false}, {"began and ended in one frame", true}};
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    NewTarget<ButtonProbe>("Button", nullptr, 0.0f, 0.0f, 50.0f, 50.0f, 0);
    std::int32_t finger = 10;
    for (const Case& c : cases)
    {
        Steps steps;
        // The one-frame case sends only the ended phase, with no began before it. Press and
        // release must then both come from that single touch, in the same order as over two
        // frames.
        if (!c.oneFrame)
            steps = Touch(finger, 10.0f, 10.0f, kTouchPhaseBegan);
        for (const std::string& step : Touch(finger, 10.0f, 10.0f, kTouchPhaseEnded))
            steps.push_back(step);
        EXPECT_EQ(steps, (Steps{"Button enter", "Button down", "Button up", "Button click", "Button exit"}))
            << c.what;
        EXPECT_EQ(module->LastPointer(finger), nullptr) << c.what;
        g_ScriptedInput.touches.clear();
        ++finger;
        Frame(1.0);
    }
}

TEST_F(StandaloneModuleTest, FocusLossStopsInputOnADesktopFamilyOnly)
{
    struct Case
    {
        std::int32_t family;
        bool ignores;
    };
    // Families 1 to 3 ignore input without focus. The values on either side, 0 and 4, check both
    // ends of that range.
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}};
    RazezAraruz::EventSystems::SetOperatingSystemFamilyReader(&Family);
    auto* module = NewModule<StandaloneInputModule>();
    ASSERT_NE(module, nullptr);
    EventSystem* system = module->get_eventSystem();
    NewTarget<DragProbe>("View", nullptr, 0.0f, 0.0f, 200.0f, 200.0f, 0);
    std::int32_t finger = 0;
    for (const Case& c : cases)
    {
        g_Family = c.family;
        EXPECT_EQ(StandaloneInputModule::IgnoresInputWithoutFocus(), c.ignores) << "family " << c.family;
        ++finger;
        system->OnApplicationFocus(true);
        Touch(finger, 50.0f, 50.0f, kTouchPhaseBegan);
        // The 20 units from 50 to 70 are past the drag threshold, so each case loses focus in the
        // middle of a running drag.
        EXPECT_EQ(Touch(finger, 70.0f, 50.0f, kTouchPhaseMoved), (Steps{"View begin-drag", "View drag"}));
        system->OnApplicationFocus(false);
        const Steps unfocused = Touch(finger, 90.0f, 50.0f, kTouchPhaseMoved);
        if (c.ignores)
        {
            // The drag is closed without a drop, so the view is not left waiting for an end that
            // would never reach it.
            EXPECT_EQ(unfocused, (Steps{"View end-drag"})) << "family " << c.family;
            EXPECT_EQ(Touch(finger, 95.0f, 50.0f, kTouchPhaseMoved), (Steps{}))
                << "family " << c.family << ": the drag ends once and nothing is processed";
            EXPECT_EQ(module->LastPointer(finger), nullptr) << "the record is forgotten";
        }
        else
            EXPECT_EQ(unfocused, (Steps{"View drag"})) << "family " << c.family << ": focus never blocks";
        // Focus comes back and the touch ends before the next case, so neither a running drag nor
        // an unfocused state carries over.
        system->OnApplicationFocus(true);
        Touch(finger, 95.0f, 50.0f, kTouchPhaseEnded);
        g_ScriptedInput.touches.clear();
        Frame();
    }
}

TEST_F(StandaloneModuleTest, TheTouchModuleSimulatesATouchWithTheMouse)
{
    auto* module = NewModule<TouchInputModule>();
    ASSERT_NE(module, nullptr);
    NewTarget<ButtonProbe>("Button", nullptr, 0.0f, 0.0f, 50.0f, 50.0f, 0);
    EXPECT_FALSE(module->SimulatesTouchWithMouse());
    EXPECT_EQ(Touch(3, 10.0f, 10.0f, kTouchPhaseBegan), (Steps{"Button enter", "Button down"}));
    EXPECT_EQ(Touch(3, 10.0f, 10.0f, kTouchPhaseEnded), (Steps{"Button up", "Button click", "Button exit"}));
    // A backward search from position 0 can only match at 0, so this checks that the text starts
    // with the given words.
    EXPECT_EQ(module->Describe().rfind(RazezAraruz::EventSystems::kRealTouchText, 0), 0u);
    g_ScriptedInput.touches.clear();

    g_ScriptedInput.touchSupported = false;
    EXPECT_TRUE(module->SimulatesTouchWithMouse());
    EXPECT_FALSE(module->IsSupported()) << "not forced, no touch";
    // The steps come in the order of a touch, enter before down and an exit after the click. A
    // mouse handled as a mouse gives down before enter, so this tells the simulation from plain
    // mouse input.
    EXPECT_EQ(MousePress(10.0f, 10.0f), (Steps{"Button enter", "Button down"}));
    EXPECT_EQ(MouseRelease(10.0f, 10.0f), (Steps{"Button up", "Button click", "Button exit"}));
    const std::string text = module->Describe();
    EXPECT_EQ(text.rfind(RazezAraruz::EventSystems::kSimulatedTouchText, 0), 0u) << text;
    EXPECT_NE(text.find("<b>Position</b>"), std::string::npos) << "the left mouse record: " << text;
}
} // namespace
} // namespace uitests
