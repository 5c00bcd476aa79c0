// Button: left clicks run the listeners once and other buttons nothing; a submit runs them, shows
// the pressed look and fades back to the stored state on its own time (at once with no fade time;
// two quick submits each in turn); a listener that disables the button stops the pressed look; a
// listener that raises is logged and the next still runs; a non-interactable button does nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::EventSystems::EventSystem;
using RazezAraruz::EventSystems::PointerButton;
using RazezAraruz::EventSystems::UIEventRecord;
using RazezAraruz::UI::Button;
using RazezAraruz::UI::SelectionState;
using RazezAraruz::UI::TransitionColors;

// The button and the listeners append to this one list, so a test can compare clicks and
// transitions in the order they happened. It has namespace scope and outlives a fixture, which is
// why SetUp empties it.
std::vector<std::string> g_Steps;

const char* StateName(SelectionState state)
{
    switch (state)
    {
        case SelectionState::Normal:
            return "normal";
        case SelectionState::Highlighted:
            return "highlighted";
        case SelectionState::Pressed:
            return "pressed";
        case SelectionState::Disabled:
            return "disabled";
    }
    // A value outside the four states ends up here and shows as "?" in a failed comparison.
    return "?";
}

// A button that records every transition it applies.
struct RecordingButton : Button
{
    SCRIPTING_OBJECT(RecordingButton, Button)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Tests/RecordingButton.members.inc"
};

inline void RecordingButton::ApplyStateTransitionOfRecording(SelectionState state, bool instant)
{
    // Written before the body runs, so a step recorded inside the body follows it. The suffix
    // reports the instant flag and not the time taken: Pressed with instant false gives "pressed
    // faded" even when the fade time is zero.
    g_Steps.push_back(std::string(StateName(state)) + (instant ? " at once" : " faded"));
    ApplyStateTransitionBody(state, instant);
}

// Click listeners: one that counts, one that raises, one that switches its button off.
struct Listeners : scripting::Object
{
    SCRIPTING_OBJECT(Listeners, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Tests/Listeners.members.inc"
};

inline void Listeners::Count()
{
    g_Steps.push_back("clicked");
}
inline void Listeners::Raise()
{
    // Recorded first, since the raise leaves the method and nothing after it would run.
    g_Steps.push_back("raised");
    scripting::Raise(
        scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "listener"));
}
inline void Listeners::SwitchOff()
{
    g_Steps.push_back("switched off");
    // The change to the disabled look happens inside this call, so "disabled faded" lands right
    // after "switched off" and before the next listener's step. m_Button has to be set beforehand,
    // which Listen does.
    m_Button->set_interactable(false);
}

class ButtonTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        g_Steps.clear();
    }
    void TearDown() override
    {
        // Swapping with an empty temporary gives up the list's storage as well; clear would keep
        // the capacity.
        std::vector<std::string>().swap(g_Steps);
        ControlsTest::TearDown();
    }
    // The button with the fade time, its steps cleared.
    RecordingButton* NewButton(float fadeDuration)
    {
        RecordingButton* button = NewControl<RecordingButton>("Button");
        if (button == nullptr)
            return nullptr;
        // This is a copy of a value type, so changing it does nothing to the button until
        // set_colors writes it back.
        TransitionColors colors = button->get_colors();
        colors.set_fadeDuration(fadeDuration);
        button->set_colors(colors);
        // Building the button and setting its colours can record transitions; dropping them lets a
        // test's list begin with its own actions.
        g_Steps.clear();
        return button;
    }
    // Adds one click listener that calls the named method on a fresh Listeners object, so two
    // calls give two separate targets. The method is looked up at run time among the instance
    // methods without parameters, so the string has to match the name exactly.
    static void Listen(Button* button, const char* method)
    {
        auto* listeners = static_cast<Listeners*>(scripting::ObjectNew(Listeners::ManagedClass()));
        listeners->m_Button = button;
        scripting::MethodRecord* record =
            scripting::ClassFindMethod(listeners->m_Class, method, 0, scripting::kFindInstanceOnly);
        button->get_onClick()->AddListener(
            static_cast<RazezAraruz::Events::EngineDelegate<>*>(scripting::DelegateNew(
                RazezAraruz::Events::EngineDelegate<>::ManagedClass(), listeners, record, nullptr)));
    }
    using Steps = std::vector<std::string>;
};

TEST_F(ButtonTest, OnlyALeftClickRunsTheListenersOnce)
{
    RecordingButton* button = NewButton(0.1f);
    ASSERT_NE(button, nullptr);
    Listen(button, "Count");
    for (PointerButton other : {PointerButton::Right, PointerButton::Middle})
        button->HandlePointerClick(Pointer(nullptr, other));
    EXPECT_TRUE(g_Steps.empty());
    button->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
    EXPECT_EQ(g_Steps, Steps{"clicked"});
    // Two reads must give the same event object. Listen depends on this, because it adds to
    // whatever event its own read returns.
    EXPECT_EQ(button->get_onClick(), button->get_onClick());
}

TEST_F(ButtonTest, WithNoFadeTimeASubmitShowsPressedThenTheStoredStateInTheCall)
{
    RecordingButton* button = NewButton(0.0f);
    ASSERT_NE(button, nullptr);
    Listen(button, "Count");
    button->HandleSubmit(nullptr);
    // No frame runs in this test, so with a zero fade time the whole sequence is over before
    // HandleSubmit returns. The outer parentheses keep the macro from splitting the list at its
    // commas.
    EXPECT_EQ(g_Steps, (Steps{"clicked", "pressed faded", "normal faded"}));
}

TEST_F(ButtonTest, TwoQuickSubmitsEachFadeBackWhenTheirOwnTimeIsUp)
{
    RecordingButton* button = NewButton(0.04f);
    ASSERT_NE(button, nullptr);
    auto returns = [] { return std::count(g_Steps.begin(), g_Steps.end(), std::string("normal faded")); };
    button->HandleSubmit(nullptr);
    EXPECT_EQ(g_Steps, Steps{"pressed faded"});
    // One frame passes between the submits while the first fade is still waiting; the next
    // comparison confirms that by showing no return yet.
    RunFrame(kFrameStep);
    button->HandleSubmit(nullptr);
    EXPECT_EQ(g_Steps, (Steps{"pressed faded", "pressed faded"}));
    // The second submit came one frame after the first: its fade ends one frame after the first's.
    const int first = FramesUntil([&] { return returns() >= 1; }, 30);
    // Rejects a timeout, which is reported as -1, as well as a count of zero.
    ASSERT_GT(first, 0);
    // If the second submit had replaced the first one's wait, or both had ended together, this
    // count or the one-frame gap below would be off.
    EXPECT_EQ(returns(), 1);
    const int second = FramesUntil([&] { return returns() >= 2; }, 30);
    EXPECT_EQ(second, 1) << "the second fade ends the frame after the first";
    // Two pressed looks and two returns; a larger count would mean an extra transition.
    EXPECT_EQ(g_Steps.size(), 4u);
}

TEST_F(ButtonTest, AListenerThatDisablesTheButtonStopsThePressedLook)
{
    RecordingButton* button = NewButton(0.0f);
    ASSERT_NE(button, nullptr);
    Listen(button, "SwitchOff");
    Listen(button, "Count");
    button->HandleSubmit(nullptr);
    EXPECT_EQ(g_Steps, (Steps{"switched off", "disabled faded", "clicked"}))
        << "every listener ran; no pressed look and no fade back";
    g_Steps.clear();
    // The comparison above covers what happened inside the call; these frames would bring out a
    // fade back scheduled for later.
    RunFrames(3, kFrameStep);
    EXPECT_TRUE(g_Steps.empty());
}

TEST_F(ButtonTest, ARaisingListenerIsLoggedAndTheNextStillRuns)
{
    RecordingButton* button = NewButton(0.0f);
    ASSERT_NE(button, nullptr);
    Listen(button, "Raise");
    Listen(button, "Count");
    // Has to exist before the click, so that it is already capturing when the exception is logged.
    LogCapture log;
    button->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
    EXPECT_EQ(g_Steps, (Steps{"raised", "clicked"}));
    EXPECT_TRUE(log.Contains("listener")) << "the listener's exception is logged";
}

TEST_F(ButtonTest, ANonInteractableOrInactiveButtonDoesNothingAtAll)
{
    RecordingButton* button = NewButton(0.0f);
    ASSERT_NE(button, nullptr);
    Listen(button, "Count");
    button->set_interactable(false);
    // Switching the button off records a transition of its own, which must not count against the
    // calls below.
    g_Steps.clear();
    button->HandleSubmit(nullptr);
    button->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
    button->InvokeClick();
    EXPECT_TRUE(g_Steps.empty());
    // Interactable is restored first, so that being not enabled is the one reason left for the
    // submit to do nothing.
    button->set_interactable(true);
    button->set_enabled(false);
    g_Steps.clear();
    button->HandleSubmit(nullptr);
    EXPECT_TRUE(g_Steps.empty());
}

TEST_F(ButtonTest, ASubmitThroughTheEventSystemClicksTheSelection)
{
    EventSystem* system = NewEventSystem();
    RecordingButton* button = NewButton(0.0f);
    ASSERT_TRUE(system != nullptr && button != nullptr);
    Listen(button, "Count");
    system->SetSelectedGameObject(button->get_gameObject());
    // Drops the steps that selecting the button records, leaving those of the input frame.
    g_Steps.clear();
    InputFrame(false, 0.0f, 0.0f, {"Confirm"});
    // The selected button's stored state is highlighted, so the look returns there and not to
    // normal as in the tests that submit without selecting.
    EXPECT_EQ(g_Steps, (Steps{"clicked", "pressed faded", "highlighted faded"}))
        << "back to the selected look";
}
} // namespace
} // namespace uitests

using namespace uitests;

namespace uitests
{
namespace
{
// The member list is included three times: in the struct to declare, here to define and below to
// register. A member is therefore added in the .inc file, not in one of these places.
#define SCRIPTING_MEMBERS_DEFINE RecordingButton
#include "Managed/RazezAraruz.UI/Controls/Tests/RecordingButton.members.inc"
} // namespace
} // namespace uitests

// This block stands at global scope, so the using-directive in its body lets the list name types
// from uitests.
SCRIPTING_CLASS(RecordingButton, "ControlsFixture", "RecordingButton", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Tests/RecordingButton.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE Listeners
#include "Managed/RazezAraruz.UI/Controls/Tests/Listeners.members.inc"
} // namespace
} // namespace uitests

// Listen finds its methods by name, so Count, Raise and SwitchOff have to be in the registered
// list.
SCRIPTING_CLASS(Listeners, "ControlsFixture", "Listeners", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Tests/Listeners.members.inc"
}
