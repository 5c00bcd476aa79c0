// The input modules' test scene (InputModuleTestSupport.h).

#include "Managed/RazezAraruz.UI/Tests/InputModuleTestSupport.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.h"
#include "Managed/RazezAraruz.UI/EventSystem/TouchInputModule.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace uitests
{
using RazezAraruz::EventSystems::MoveEventRecord;
using RazezAraruz::EventSystems::PointerEventRecord;
using RazezAraruz::EventSystems::RaycastResult;

// Holds the shared state and the behaviour of a scripted UI scene. A test writes input into
// g_ScriptedInput and calls Frame(), the module under test reads it through ScriptedInputSource,
// and RectRaycaster turns a pointer position into a hit on its target. The probes that receive the
// resulting events append to g_EventSteps, which Frame() hands back. SetUp() and TearDown() keep
// that process-wide state from passing between tests. A warm-up walks the same path once, and the
// class registrations at the end decide which events each probe takes.
ScriptedFrame g_ScriptedInput;
std::vector<std::string> g_EventSteps;
std::int32_t g_LastClickCount = 0;
std::vector<float> g_MoveTimes;

RazezAraruz::Touch MakeTouch(std::int32_t fingerId, float x, float y, std::int32_t phase, std::int32_t type)
{
    // Fields not assigned below keep their value-initialised defaults.
    RazezAraruz::Touch touch{};
    touch.m_FingerId = fingerId;
    touch.m_Position = RazezAraruz::Vector2{x, y};
    touch.m_RawPosition = touch.m_Position;
    touch.m_Phase = phase;
    touch.m_Type = type;
    touch.m_TapCount = 1;
    return touch;
}

RazezAraruz::Touch ScriptedInputSource::TouchAt(std::int32_t index)
{
    // With two touches, indexes 0 and 1 are valid; -1 or 2 fails the test but lets it run on with
    // a default touch instead of reading outside the vector.
    if (index < 0 || index >= TouchCount())
    {
        ADD_FAILURE() << "touch " << index << " asked with " << TouchCount() << " touches";
        return RazezAraruz::Touch{};
    }
    return g_ScriptedInput.touches[static_cast<std::size_t>(index)];
}

namespace
{
// A null string gives empty text, so the lookups by name below need no null check of their own.
std::string Utf8(scripting::String* string)
{
    std::string text;
    if (string != nullptr)
        scripting::StringToUtf8(string, text);
    return text;
}
} // namespace

float ScriptedInputSource::AxisRaw(scripting::String* name)
{
    // Uses find() rather than operator[], so asking for an unscripted axis reads 0 and does not
    // add it to the map.
    const auto found = g_ScriptedInput.axes.find(Utf8(name));
    return found != g_ScriptedInput.axes.end() ? found->second : 0.0f;
}

bool ScriptedInputSource::ButtonDown(scripting::String* name)
{
    // Names match exactly, including case: "Submit" in the set does not answer for "submit".
    return g_ScriptedInput.buttonsDown.count(Utf8(name)) != 0;
}

void RectRaycaster::CastPointerOfRect(PointerEventRecord* pointer, scripting::List<RaycastResult>* hits)
{
    const RazezAraruz::Vector2 position = pointer->get_position();
    // The far edges are outside: x 0 with width 50 takes 0 and 49.9 but not 50, so two rectangles
    // side by side never both hit. A width or height of zero hits nothing.
    if (position.x < m_X || position.x >= m_X + m_Width || position.y < m_Y || position.y >= m_Y + m_Height)
        return;
    RaycastResult hit{};
    hit.set_gameObject(m_Target);
    hit.raycaster = this;
    hit.depth = m_Depth;
    // The index is the hit's place in the list, taken before the add: 0 in an empty list, 2 after
    // two earlier hits.
    hit.index = static_cast<float>(hits->m_Size);
    hit.screenPosition = position;
    hits->Add(hit);
}

// Probes share one list, so the steps of different objects stay in the order they arrived, as in
// "Button down" followed by "View drag-candidate".
void EventProbe::Record(const char* what)
{
    std::string name;
    scripting::StringToUtf8(get_gameObject()->get_name(), name);
    g_EventSteps.push_back(name + " " + what);
}

void EventProbe::HandlePointerClick(PointerEventRecord* record)
{
    // Overwritten by each click and not cleared by Frame(), so it can still be read after the
    // frame that clicked.
    g_LastClickCount = record->get_clickCount();
    Record("click");
}

void EventProbe::HandleDragCandidate(PointerEventRecord* record)
{
    // The flag is changed on the record itself, so the change outlasts this handler; without
    // m_DragWithoutThreshold the record is left as it came.
    if (m_DragWithoutThreshold)
        record->set_dragThresholdApplies(false);
    Record("drag-candidate");
}

void EventProbe::HandleMove(MoveEventRecord* record)
{
    // Frame() does not clear these times, so they gather over several frames and the gaps between
    // repeated moves can be measured.
    g_MoveTimes.push_back(RazezAraruz::Time::get_unscaledTime());
    // Using the event does not affect the recording: the "move" step is added either way.
    if (m_UsesMoves)
        record->MarkUsed();
    Record("move");
}

void InputModuleTest::SetUp()
{
    UITest::SetUp();
    g_ScriptedInput = ScriptedFrame{};
    g_EventSteps.clear();
    g_MoveTimes.clear();
    // TearDown() does not touch this count, so this reset is what starts each test at zero.
    g_LastClickCount = 0;
}

void InputModuleTest::TearDown()
{
    // Only a screen that LockCursor() made is destroyed; one that was there before the test is
    // left alone.
    if (m_MadeScreen)
        DestroyHostScreen();
    m_MadeScreen = false;
    // The script managed AddComponent made for the default input source.
    if (MonoScript* script = FindMonoScriptByClass(RazezAraruz::EventSystems::InputSource::ManagedClass()))
        DestroyObjectImmediately(script, true);
    g_ScriptedInput = ScriptedFrame{};
    // Swapping with an empty temporary releases the vector's storage, which clear() would keep.
    std::vector<std::string>().swap(g_EventSteps);
    std::vector<float>().swap(g_MoveTimes);
    UITest::TearDown();
}

void InputModuleTest::AddRaycaster(RazezAraruz::GameObject* target, float x, float y, float width,
                                   float height, std::int32_t depth)
{
    // The raycaster sits on an object of its own, so the target's hierarchy holds only receivers.
    auto* raycaster = AddScriptTo<RectRaycaster>(NewObject("Raycaster"));
    // Without a raycaster the target still exists, but no pointer position hits it through this
    // call.
    if (raycaster == nullptr)
        return;
    raycaster->m_Target = target;
    raycaster->m_X = x;
    raycaster->m_Y = y;
    raycaster->m_Width = width;
    raycaster->m_Height = height;
    raycaster->m_Depth = depth;
}

std::vector<std::string> InputModuleTest::Frame(double seconds)
{
    // Cleared before the run, so the answer holds this frame's steps alone, and a step recorded
    // between frames is dropped.
    g_EventSteps.clear();
    RunFrame(seconds);
    // Must follow RunFrame(): the module has to see the press once, and a flag left set would read
    // as a new press in the next frame.
    for (int i = 0; i < 3; ++i)
        g_ScriptedInput.mouseDown[i] = g_ScriptedInput.mouseUp[i] = false;
    g_ScriptedInput.buttonsDown.clear();
    g_ScriptedInput.scrollDelta = RazezAraruz::Vector2{0.0f, 0.0f};
    // Returned as a copy, so a caller can keep one frame's steps while running the next.
    return g_EventSteps;
}

void InputModuleTest::LockCursor(bool locked)
{
    if (GetHostScreenPtr() == nullptr)
    {
        // A failed ASSERT_TRUE returns from this function, so m_MadeScreen is set only when there
        // is a screen for TearDown() to destroy.
        ASSERT_TRUE(CreateHostScreen()) << "no host screen";
        m_MadeScreen = true;
    }
    GetHostScreen().SetRequestedCursorLockMode(locked ? CursorLockMode::Locked : CursorLockMode::None);
}

std::vector<std::string> InputModuleTest::MouseTo(float x, float y)
{
    // Only the position changes, so this after MousePress() is a drag: a press at (10, 10) and a
    // move to (40, 10) travel 30 with the button held.
    g_ScriptedInput.mousePosition = RazezAraruz::Vector2{x, y};
    return Frame();
}

std::vector<std::string> InputModuleTest::MousePress(float x, float y)
{
    g_ScriptedInput.mousePosition = RazezAraruz::Vector2{x, y};
    // Both flags are needed: Frame() drops the down flag after one frame, while the held flag
    // lasts until MouseRelease().
    g_ScriptedInput.mouseDown[0] = true;
    g_ScriptedInput.mouseHeld[0] = true;
    return Frame();
}

std::vector<std::string> InputModuleTest::MouseRelease(float x, float y)
{
    g_ScriptedInput.mousePosition = RazezAraruz::Vector2{x, y};
    // The move to the release position and the release itself fall in the same frame.
    g_ScriptedInput.mouseUp[0] = true;
    g_ScriptedInput.mouseHeld[0] = false;
    return Frame();
}

namespace
{
// One run through what the module tests use, so first-use state exists before the first test.
class InputModuleWarmUp : public WarmUpRun<InputModuleTest>
{
protected:
    // Nothing here checks the recorded steps; the calls matter only for the code they run through.
    void Exercise() override
    {
        using namespace RazezAraruz::EventSystems;
        // Button lies over View, so a pointer at (10, 10) is inside both rectangles and the two
        // hits differ in depth, 1 against 0. The later targets start at x 200 and beyond, clear of
        // both.
        RazezAraruz::GameObject* button =
            NewTarget<ButtonProbe>("Button", nullptr, 0.0f, 0.0f, 50.0f, 50.0f, 1);
        RazezAraruz::GameObject* view = NewTarget<DragProbe>("View", nullptr, 0.0f, 0.0f, 100.0f, 100.0f, 0);
        NewTarget<NavigationProbe>("Selection", nullptr, 200.0f, 0.0f, 10.0f, 10.0f, 0);
        NewTarget<HoverProbe>("Hover", view, 300.0f, 0.0f, 10.0f, 10.0f, 0);
        NewTarget<DraggableButtonProbe>("Handle", view, 400.0f, 0.0f, 10.0f, 10.0f, 0);
        auto* module = NewModule<StandaloneInputModule>();
        if (module == nullptr || button == nullptr)
            return;
        module->get_eventSystem()->SetSelectedGameObject(button);
        g_ScriptedInput.axes["Horizontal"] = 1.0f;
        // "Horizontal" is scripted twice because AxisRaw() reads the axes and ButtonDown() reads
        // this set.
        g_ScriptedInput.buttonsDown = {"Horizontal", "Submit", "Cancel"};
        Frame();
        // Axes outlast a frame, so without this the later frames would still read 1.
        g_ScriptedInput.axes.clear();
        // Each pass takes three frames: two touches with ids such as 0 and 10, then the first
        // alone moved from x 10 to 40, then its last phase. The second touch simply drops out of
        // the list.
        for (std::int32_t finger = 0; finger < 6; ++finger)
        {
            g_ScriptedInput.touches = {MakeTouch(finger, 10.0f, 10.0f, 0),
                                       MakeTouch(finger + 10, 20.0f, 20.0f, 0, 1)};
            Frame();
            g_ScriptedInput.touches = {MakeTouch(finger, 40.0f, 10.0f, 1)};
            Frame();
            // Even fingers finish with phase 3 and odd ones with phase 4, so both endings are run.
            g_ScriptedInput.touches = {MakeTouch(finger, 40.0f, 10.0f, finger % 2 == 0 ? 3 : 4)};
            Frame();
        }
        // Frame() keeps touches, so the last one would otherwise still be reported during the
        // mouse frames.
        g_ScriptedInput.touches.clear();
        MousePress(10.0f, 10.0f);
        MouseTo(40.0f, 10.0f);
        // Set before MouseRelease(), whose frame delivers the scroll and then zeroes it.
        g_ScriptedInput.scrollDelta = RazezAraruz::Vector2{0.0f, 1.0f};
        MouseRelease(70.0f, 10.0f);
        // Setting the lock runs no frame; the MouseTo() that follows is the frame that sees the
        // locked cursor.
        LockCursor(true);
        MouseTo(20.0f, 20.0f);
        LockCursor(false);
        module->Describe();
        module->Deactivate();

        RazezAraruz::GameObject* host = module->get_gameObject();
        AddScriptTo<TouchInputModule>(host)->Describe();
        AddScriptTo<InputKitInputSource>(host);
        scripting::ArrayLength(host->GetComponents<InputSource>());
        // This module gets no source override, so asking for its input source reaches the default
        // one, whose script TearDown() destroys.
        auto* plain = AddScriptTo<StandaloneInputModule>(NewEventSystem()->get_gameObject());
        plain->get_inputSource()->get_touchCount();
        // The last frame runs with the first event system's object inactive.
        module->get_eventSystem()->get_gameObject()->SetActive(false);
        Frame();
    }
};
void WarmUpInputModules()
{
    InputModuleWarmUp warm;
    warm.Run();
}
// The initialiser runs during static initialisation, which registers the warm-up without any test
// having to call it.
[[maybe_unused]] const bool g_InputModuleWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpInputModules);
} // namespace
} // namespace uitests

using namespace RazezAraruz::EventSystems;
using uitests::ButtonProbe;
using uitests::DraggableButtonProbe;
using uitests::DragProbe;
using uitests::EventProbe;
using uitests::HoverProbe;
using uitests::NavigationProbe;
using uitests::RectRaycaster;
using uitests::ScriptedInputSource;

namespace uitests
{
// The same .inc is expanded to declare the members in the class body, to define them here and to
// register them below, so a member is added or changed in that one place.
#define SCRIPTING_MEMBERS_DEFINE ScriptedInputSource
#include "Managed/RazezAraruz.UI/Tests/ScriptedInputSource.members.inc"
} // namespace uitests

SCRIPTING_CLASS(ScriptedInputSource, "UIFixture", "ScriptedInputSource", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/ScriptedInputSource.members.inc"
}

namespace uitests
{
#define SCRIPTING_MEMBERS_DEFINE RectRaycaster
#include "Managed/RazezAraruz.UI/Tests/RectRaycaster.members.inc"
} // namespace uitests

SCRIPTING_CLASS(RectRaycaster, "UIFixture", "RectRaycaster", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/RectRaycaster.members.inc"
}

namespace uitests
{
#define SCRIPTING_MEMBERS_DEFINE EventProbe
#include "Managed/RazezAraruz.UI/Tests/EventProbe.members.inc"
} // namespace uitests

// Registers the handlers but implements no receiver interface; the probes derived from it inherit
// the handlers and pick their events through Implements.
SCRIPTING_CLASS(EventProbe, "UIFixture", "EventProbe", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/EventProbe.members.inc"
}

SCRIPTING_CLASS(HoverProbe, "UIFixture", "HoverProbe", enginetests::kExportTestAssembly)
{
    builder.Implements<IPointerEnterReceiver>();
    builder.Implements<IPointerExitReceiver>();
}

SCRIPTING_CLASS(ButtonProbe, "UIFixture", "ButtonProbe", enginetests::kExportTestAssembly)
{
    builder.Implements<IPointerEnterReceiver>();
    builder.Implements<IPointerExitReceiver>();
    builder.Implements<IPointerDownReceiver>();
    builder.Implements<IPointerUpReceiver>();
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISelectReceiver>();
    builder.Implements<IDeselectReceiver>();
}

SCRIPTING_CLASS(DragProbe, "UIFixture", "DragProbe", enginetests::kExportTestAssembly)
{
    builder.Implements<IDragCandidateReceiver>();
    builder.Implements<IDragStartReceiver>();
    builder.Implements<IDragReceiver>();
    builder.Implements<IDragEndReceiver>();
    builder.Implements<IDropReceiver>();
    builder.Implements<IScrollReceiver>();
}

// Takes no enter, exit, select or deselect, unlike ButtonProbe, and no drop or scroll, unlike
// DragProbe.
SCRIPTING_CLASS(DraggableButtonProbe, "UIFixture", "DraggableButtonProbe", enginetests::kExportTestAssembly)
{
    builder.Implements<IPointerDownReceiver>();
    builder.Implements<IPointerUpReceiver>();
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<IDragCandidateReceiver>();
    builder.Implements<IDragStartReceiver>();
    builder.Implements<IDragReceiver>();
    builder.Implements<IDragEndReceiver>();
}

// Has no pointer interface, so its steps come from selection and navigation, not from the pointer
// events its raycaster can lead to.
SCRIPTING_CLASS(NavigationProbe, "UIFixture", "NavigationProbe", enginetests::kExportTestAssembly)
{
    builder.Implements<ISelectReceiver>();
    builder.Implements<IDeselectReceiver>();
    builder.Implements<ISelectionUpdateReceiver>();
    builder.Implements<IMoveReceiver>();
    builder.Implements<ISubmitReceiver>();
    builder.Implements<ICancelReceiver>();
}
