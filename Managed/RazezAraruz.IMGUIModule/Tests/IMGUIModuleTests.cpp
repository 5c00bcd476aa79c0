// The managed immediate-mode GUI on the engine: Event over its native record and the input queue,
// styles and their inner records, and the controls inside real OnGUI passes (a button clicked by a
// mouse-down and mouse-up, a toggle flipped, the GUI's colour, the display mask of GUITargetAttribute,
// ExitGUI ending a pass quietly).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Export/IMGUI/GUIBindingSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManagerKeyCodes.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// The initializer runs during static initialization, so the module's file name is handed to
// AddTestAssembly before main starts. The constant exists for that call alone and is not read
// again, hence maybe_unused.
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kIMGUIModuleFileName);
} // namespace

// The fixture panel: a button at (10, 10, 100, 20) and a toggle at (10, 40, 100, 20); it counts
// clicks, keeps the toggle's value, and with exitOnRepaint leaves every repaint through ExitGUI.
struct GuiPanelFixture : RazezAraruz::MonoBehaviour
{
    // The fields and the declaration of OnGUI come from the .members.inc file, which this source
    // includes three times: here to declare, then to define, then to register. A member is
    // therefore added or changed in the .inc file, and the three uses follow it.
    SCRIPTING_OBJECT(GuiPanelFixture, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/GuiPanelFixture.members.inc"
};

// Issues the same four controls in the same order on each pass. The controls are matched between
// events by the IDs they take in order, so a control issued in just some passes would shift the
// IDs of those after it.
inline void GuiPanelFixture::OnGUI()
{
    using RazezAraruz::GUI;
    using RazezAraruz::Rect;
    // Button returns true in the pass of the completed click and false in the others, so clicks
    // counts whole clicks and not passes, although one click sends a press and a release through
    // OnGUI.
    if (GUI::Button(Rect{10, 10, 100, 20}, scripting::StringNew("Press")))
        ++clicks;
    // The value goes in and the result is stored back. Toggle keeps no value of its own here, so
    // without the assignment a flip would be lost by the next pass.
    toggled = GUI::Toggle(Rect{10, 40, 100, 20}, toggled, scripting::StringNew("Flag"));
    GUI::Label(Rect{10, 70, 100, 20}, scripting::StringNew("Text"));
    // The box spans (0, 0) to (120, 100) and so encloses the other three controls. It is issued
    // after them and must not take their clicks.
    GUI::Box(Rect{0, 0, 120, 100}, scripting::StringNew(""));
    // The exit comes after all four controls, because ExitGUI leaves OnGUI by raising an exception
    // and nothing behind it would run. The raw type is tested, since get_type can be changed by
    // the GUI state's filter.
    RazezAraruz::Event* current = RazezAraruz::Event::get_current();
    if (exitOnRepaint && current != nullptr && current->get_rawType() == RazezAraruz::EventType::Repaint)
        RazezAraruz::GUIUtility::ExitGUI();
}

// A behaviour with a serialized style field.
struct StyledPanel : RazezAraruz::MonoBehaviour
{
    // There is no OnGUI here. The class exists for its style field, which the streaming test
    // writes out and reads back through the native behaviour.
    SCRIPTING_OBJECT(StyledPanel, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/StyledPanel.members.inc"
};

// A panel of a box between two plain IDs, a texture without an image, a button and (in repaints) a
// selected text: it records the IDs around the box in mouse-down and repaint events, whether a null
// skin set gave the default skin, the button's clicks and GUI.changed after each mouse-up.
struct ControlsPanel : RazezAraruz::MonoBehaviour
{
    // The recorded fields keep the value of the last pass that wrote them, so the test reads them
    // once the events have been sent. The click count alone adds up over the whole test.
    SCRIPTING_OBJECT(ControlsPanel, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/ControlsPanel.members.inc"
};

// Takes its IDs and issues its controls before looking at what the event was, so that the numbers
// recorded in a mouse-down pass and in a repaint pass can be compared with each other.
inline void ControlsPanel::OnGUI()
{
    using namespace RazezAraruz;
    // The raw type is used because the filtered one may read as Ignore for a press, and the
    // mouse-down branch below would then record nothing.
    const EventType type = Event::get_current()->get_rawType();
    // Setting null inside the pass has to select the default skin. The next statement checks both
    // that some skin is there and that it is that one, so two nulls cannot count as a match.
    GUI::set_skin(nullptr);
    skinIsDefault = GUI::get_skin() != nullptr && GUI::get_skin() == GUIUtility::GetDefaultSkin();
    // The two plain IDs bracket the box. If the first is n and the box takes n + 1, the second is
    // n + 2; a box that took no ID would leave them one apart.
    const std::int32_t before = GUIUtility::GetControlID(FocusType::Passive);
    GUI::Box(Rect{0, 0, 50, 50}, scripting::StringNew("box"));
    const std::int32_t after = GUIUtility::GetControlID(FocusType::Passive);
    // Just the passes of the matching type store their IDs, so the Layout pass that precedes an
    // event leaves the earlier record alone.
    if (type == EventType::MouseDown)
    {
        downBefore = before;
        downAfter = after;
    }
    if (type == EventType::Repaint)
    {
        repaintBefore = before;
        repaintAfter = after;
    }
    // The null texture is passed in each event on purpose: the test expects no warning from the
    // mouse events and at least one from the repaint.
    GUI::DrawTexture(Rect{0, 0, 10, 10}, nullptr);
    if (GUI::Button(Rect{10, 100, 100, 20}, scripting::StringNew("Go")))
        ++clicks;
    // Read after the button, in the release pass, because that is where a click sets the flag.
    // Each further mouse-up overwrites the value, so it tells about the last release.
    if (type == EventType::MouseUp)
        changedAfterUp = GUI::get_changed();
    // A text field's look with a selection, its cursor coloured by the skin's settings.
    if (type == EventType::Repaint)
        GUI::get_skin()->get_label()->DrawWithTextSelection(
            Rect{10, 130, 100, 20}, RazezAraruz::GUIContent::Temp(scripting::StringNew("text")), after, 1, 3);
}

// Draws its image into (10, 20, 200, 100) with the mode, blending and border width it is given.
struct TexturePanel : RazezAraruz::MonoBehaviour
{
    // The test sets image, mode, alphaBlend and borderWidth between passes, and the next OnGUI
    // uses them as they stand at that moment.
    SCRIPTING_OBJECT(TexturePanel, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/TexturePanel.members.inc"
};

// Turns the plain integer mode back into a ScaleMode and draws once per pass; whether anything
// reaches the engine is left to DrawTexture, which the test checks for mouse events and for
// repaints.
inline void TexturePanel::OnGUI()
{
    using namespace RazezAraruz;
    // An aspect of 0 leaves the ratio to the image. The test's 4 x 4 texture counts as 1, which is
    // why a fitted draw in this 200 x 100 rect comes out 100 wide.
    GUI::DrawTexture(Rect{10, 20, 200, 100}, image, ScaleMode(mode), alphaBlend, 0.0f, GUI::get_color(),
                     borderWidth, 0.0f);
}

// Records the order of skin-changed callbacks as decimal digits (12: the first, then the second).
struct SkinChangeRecorder : scripting::Object
{
    // The callbacks run without an object of this class, so their record cannot be a field and is
    // reached through a static function instead.
    SCRIPTING_OBJECT(SkinChangeRecorder, scripting::Object)
    static std::int32_t& Calls()
    {
        // One counter serves the whole process and keeps its value between tests, so a test sets
        // it to 0 before the callbacks run.
        static std::int32_t calls = 0;
        return calls;
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/SkinChangeRecorder.members.inc"
};

inline void SkinChangeRecorder::First()
{
    // Shifting by one decimal digit keeps the order: from 0, First leaves 1 and a following Second
    // makes it 12. The opposite order gives 21, and a callback run twice adds a digit.
    Calls() = Calls() * 10 + 1;
}
inline void SkinChangeRecorder::Second()
{
    // After First has left 1, this gives 1 * 10 + 2 = 12.
    Calls() = Calls() * 10 + 2;
}

// A behaviour whose OnGUI records, in each pass, the pass depth, whether the GUI matrix reads back
// as written, and the matrix a 90 degree turn about (10, 0) of a group at (100, 50) leaves.
struct PassProbe : RazezAraruz::MonoBehaviour
{
    // The fields are written anew in each pass, so after several events the test sees what the
    // last pass recorded.
    SCRIPTING_OBJECT(PassProbe, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/PassProbe.members.inc"
};

// Each change to the matrix and the clip stack is undone before the method returns, so the passes
// of other behaviours and the next pass of this one start from the same state.
inline void PassProbe::OnGUI()
{
    using namespace RazezAraruz;
    // CheckInsideGUIPass returns the depth inside a pass and throws outside one, so this value can
    // be taken only from within OnGUI.
    depth = GUIUtility::CheckInsideGUIPass();
    // Both experiments below end by writing this matrix back.
    const Matrix4x4 saved = GUI::get_matrix();
    // Identity has 1 in m00, so reading back 2 shows that the written matrix arrived. The value is
    // exact in a float, which makes the plain comparison valid.
    Matrix4x4 scaled = Matrix4x4::get_identity();
    scaled.m00 = 2.0f;
    GUI::set_matrix(scaled);
    matrixRoundTrips = GUI::get_matrix().m00 == 2.0f;
    // The scale has to go before the turn: with x still doubled, the recorded origin would not be
    // the unscaled (160, -60) that the test expects.
    GUI::set_matrix(saved);
    // The group moves the local origin to (100, 50) on the screen and stays in force until the Pop
    // at the end, which must match this Push or the clip stack would keep an entry.
    GUIClip::Push(Rect{100, 50, 200, 200}, Vector2{0, 0}, Vector2{0, 0}, false);
    // The pivot is given in the group's coordinates, so (10, 0) is (110, 50) on the screen. The
    // screen origin lies at (-110, -50) from it; a 90 degree turn takes (x, y) to (-y, x), that is
    // (50, -110), and adding the pivot gives (160, -60).
    GUIUtility::RotateAboutPoint(90.0f, Vector2{10.0f, 0.0f});
    turnedOrigin = GUI::get_matrix().MultiplyPoint3x4(Vector3{0.0f, 0.0f, 0.0f});
    // The matrix is restored while the group is still open and the group is closed last, the
    // reverse of the order in which they were set up.
    GUI::set_matrix(saved);
    GUIClip::Pop();
}

// A behaviour whose OnGUI targets display 1 only.
struct SecondDisplayGui : RazezAraruz::MonoBehaviour
{
    // The tests look at the methods' display masks and not at what the methods draw, so the bodies
    // below are empty.
    SCRIPTING_OBJECT(SecondDisplayGui, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/SecondDisplayGui.members.inc"
};

inline void SecondDisplayGui::OnGUI() {}
// The mask test expects -1 for this method although it exists, unlike the name that is missing
// altogether.
inline void SecondDisplayGui::DrawAside() {}
// Expected mask 1 << 4 = 16. The derived class overrides this method, which shows whether the
// attribute is inherited.
inline void SecondDisplayGui::DrawPanel() {}

// Derives from it and overrides DrawPanel without an attribute of its own.
struct SecondDisplayChild : SecondDisplayGui
{
    // OnGUI is not overridden here, so a lookup of that name on this class has to go on to the
    // base and find 1 << 1 = 2 there.
    SCRIPTING_OBJECT(SecondDisplayChild, SecondDisplayGui)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/SecondDisplayChild.members.inc"
};

// The override brings no attribute, so the 16 the test reads for it can come only from the
// overridden method.
inline void SecondDisplayChild::DrawPanel() {}
// The parameter is what this method is for: the lookup goes by name alone and must find it without
// being told a signature. Expected mask 1 << 3 = 8.
inline void SecondDisplayGui::DrawRow(std::int32_t) {}
} // namespace enginetests

namespace enginetests
{
// The second inclusion emits the member definitions for the class given as the macro's value. It
// stands in the class's own namespace, since the name is written without a qualifier.
#define SCRIPTING_MEMBERS_DEFINE GuiPanelFixture
#include "Managed/RazezAraruz.IMGUIModule/Tests/GuiPanelFixture.members.inc"
} // namespace enginetests

// The registration stands at global scope, so the class is named in full in the macro, and the
// using-directive in the body lets the member rows name the types of enginetests without a
// qualifier.
SCRIPTING_CLASS(enginetests::GuiPanelFixture, "ExportFixture", "GuiPanelFixture",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/GuiPanelFixture.members.inc"
}

namespace enginetests
{
#define SCRIPTING_MEMBERS_DEFINE ControlsPanel
#include "Managed/RazezAraruz.IMGUIModule/Tests/ControlsPanel.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::ControlsPanel, "ExportFixture", "ControlsPanel",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/ControlsPanel.members.inc"
}

namespace enginetests
{
#define SCRIPTING_MEMBERS_DEFINE TexturePanel
#include "Managed/RazezAraruz.IMGUIModule/Tests/TexturePanel.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::TexturePanel, "ExportFixture", "TexturePanel", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/TexturePanel.members.inc"
}

namespace enginetests
{
#define SCRIPTING_MEMBERS_DEFINE SkinChangeRecorder
#include "Managed/RazezAraruz.IMGUIModule/Tests/SkinChangeRecorder.members.inc"
} // namespace enginetests

// Registering the two methods gives the skin test the method records it looks up with
// ClassFindMethodOf and builds its delegates from.
SCRIPTING_CLASS(enginetests::SkinChangeRecorder, "ExportFixture", "SkinChangeRecorder",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/SkinChangeRecorder.members.inc"
}

namespace enginetests
{
#define SCRIPTING_MEMBERS_DEFINE StyledPanel
#include "Managed/RazezAraruz.IMGUIModule/Tests/StyledPanel.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::StyledPanel, "ExportFixture", "StyledPanel", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/StyledPanel.members.inc"
}

namespace enginetests
{
#define SCRIPTING_MEMBERS_DEFINE PassProbe
#include "Managed/RazezAraruz.IMGUIModule/Tests/PassProbe.members.inc"
// The macro is defined again with another value and no #undef in between, so the .members.inc file
// included above must have undefined it; otherwise this would be an ill-formed redefinition.
#define SCRIPTING_MEMBERS_DEFINE SecondDisplayGui
#include "Managed/RazezAraruz.IMGUIModule/Tests/SecondDisplayGui.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SecondDisplayChild
#include "Managed/RazezAraruz.IMGUIModule/Tests/SecondDisplayChild.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::PassProbe, "ExportFixture", "PassProbe", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/PassProbe.members.inc"
}

// There is no using-directive in this body, unlike the ones above, so a row added to this class
// has to qualify a type of enginetests itself.
SCRIPTING_CLASS(enginetests::SecondDisplayGui, "ExportFixture", "SecondDisplayGui",
                enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/SecondDisplayGui.members.inc"
}

SCRIPTING_CLASS(enginetests::SecondDisplayChild, "ExportFixture", "SecondDisplayChild",
                enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/SecondDisplayChild.members.inc"
}

namespace enginetests
{
namespace
{
using RazezAraruz::Event;
using RazezAraruz::EventType;
using RazezAraruz::GUIStyle;
using RazezAraruz::GUIStyleState;

// Events made in a frame of their own and dropped without Finalize, so no reference to them is left
// on the test's stack.
__attribute__((noinline)) void DropEvents(int count)
{
    // Each pointer is used for a single call and kept nowhere. The function is not inlined, so
    // what remains of the pointers lies in a frame that is gone when the test collects.
    for (int i = 0; i < count; ++i)
        Event::New(0)->set_type(EventType::KeyDown);
}

// An event's native record goes with its managed owner: once the collector finds the event
// unreachable, the frame's finalizers release the record (an input field's processing event goes so
// with its field). The collector may still see a stale word of a dead frame, so most, not all, must go.
TEST_F(IMGUIManagedTest, ACollectedEventReleasesItsRecord)
{
    // Without collection the count would stay at before + 32, and the last expectation would fail
    // for a reason that has nothing to do with events.
    if (!scripting::CollectionEnabled())
        GTEST_SKIP() << "collection is disabled: nothing is ever collected";
    const MemoryManager& memory = GetMemoryManager();
    // Collecting and finalizing first clears the events that earlier code left unreachable. Their
    // records would otherwise be released during the test and blur the baseline taken next.
    scripting::CollectGarbage();
    scripting::FinalizersRun();
    const std::int64_t before = memory.GetLiveAllocationCount(kMemEditorGui);
    constexpr int kEvents = 32;
    DropEvents(kEvents);
    // Exact, because nothing has been collected since the baseline: 32 events add 32 allocations
    // under this label.
    EXPECT_EQ(memory.GetLiveAllocationCount(kMemEditorGui), before + kEvents) << "one record per event";
    // Both steps are needed: the collection finds the dead events, and the finalizers then free
    // their native records.
    scripting::CollectGarbage();
    scripting::FinalizersRun();
    // 32 / 4 = 8 records may remain, so at least 24 of the 32 must have been released.
    EXPECT_LE(memory.GetLiveAllocationCount(kMemEditorGui), before + kEvents / 4);
}

// The kind properties by the number of the event's type: key events are 4 and 5, mouse events those
// below 4 and 16, 20 and 21, the wheel 6.
TEST_F(IMGUIManagedTest, TheKindPropertiesFollowTheEventTypesNumber)
{
    Event* event = Event::New(0);
    const EventType types[] = {
        EventType::MouseDown,    EventType::MouseUp,         EventType::MouseMove,      EventType::MouseDrag,
        EventType::KeyDown,      EventType::KeyUp,           EventType::ScrollWheel,    EventType::Repaint,
        EventType::Layout,       EventType::DragUpdated,     EventType::DragPerform,    EventType::Ignore,
        EventType::Used,         EventType::ValidateCommand, EventType::ExecuteCommand, EventType::DragExited,
        EventType::ContextClick, EventType::MouseEnterWindow};
    for (EventType type : types)
    {
        // A single event is given each type in turn, so the properties must follow the current
        // type and keep nothing of the one before.
        event->set_type(type);
        EXPECT_EQ(event->get_rawType(), type);
        // The properties read the type as the GUI state filters it (a press outside any window reads
        // as Ignore); outside a pass most types read as set.
        const int n = int(event->get_type());
        // The expectations are worked out from the filtered number and not from the type that was
        // set, so an event that reads as Ignore has to answer as Ignore does: neither key, mouse
        // nor wheel.
        EXPECT_EQ(event->get_isKey(), n == 4 || n == 5) << n;
        EXPECT_EQ(event->get_isMouse(), n < 4 || n == 16 || n == 20 || n == 21) << n;
        EXPECT_EQ(event->get_isScrollWheel(), n == 6) << n;
    }
    // Finalize releases the native record at once, so the test does not depend on a collection for
    // it.
    event->Finalize();
}

TEST_F(IMGUIManagedTest, ANewEventIsIgnoreAndUseMarksItUsedButNotARepaint)
{
    // The capture spans the whole test, so the single message counted at the end also shows that
    // using the three other kinds logged none.
    LogCapture capture;
    Event* event = Event::New(0);
    EXPECT_EQ(event->get_rawType(), EventType::Ignore);
    // A new event gives an empty string and not null, so callers may take its length or compare it
    // without a check.
    scripting::String* name = event->get_commandName();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(scripting::StringLength(name), 0);

    const EventType kinds[] = {EventType::MouseDown, EventType::KeyUp, EventType::ScrollWheel};
    for (EventType kind : kinds)
    {
        event->set_type(kind);
        event->Use();
        EXPECT_EQ(event->get_rawType(), EventType::Used);
    }
    // Repaint is kept out of the loop because it is the one kind here that logs an error, while
    // its type changes all the same.
    event->set_type(EventType::Repaint);
    event->Use();
    EXPECT_EQ(event->get_rawType(), EventType::Used) << "a repaint is marked used too";
    EXPECT_EQ(capture.Count("Event.Use() should not be called for events of type Repaint"), 1u);
    event->Finalize();
}

TEST_F(IMGUIManagedTest, KeyDescriptionsSetTypeModifiersKeyCodeAndCharacter)
{
    using RazezAraruz::KeyCode;
    // Modifier values are bits and are combined by OR: "^home" expects 2 | 64 = 66, and
    // "&%[enter]" expects 4 | 8 = 12.
    constexpr std::int32_t kShift = 1, kControl = 2, kAlt = 4, kCommand = 8, kFunction = 64;
    // The rows fix the rules of a description. The prefixes #, ^, & and % are shift, control, alt
    // and command; "A" means the same as "a" and adds no shift; a shifted letter carries no
    // character, while return and enter carry 10 even with modifiers. Joystick button 5 of stick 3
    // is 330 + 3 * 20 + 5 = 395.
    const struct
    {
        const char* description;
        std::int32_t modifiers;
        std::int32_t keyCode;
        std::int32_t character;
    } cases[] = {
        {"#a", kShift, 97, 0},
        {"a", 0, 97, 'a'},
        {"A", 0, 97, 'a'},
        {"^home", kControl | kFunction, 278, 0},
        {"#return", kShift, 13, 10},
        {"&%[enter]", kAlt | kCommand, 271, 10},
        {"[+]", 0, 270, '+'},
        {"page down", kFunction, 281, 0},
        {"pgup", kFunction, 280, 0},
        {"space", 0, 32, ' '},
        {"tab", 0, 9, 0},
        {"F15", kFunction, 296, 0},
        {"LeftControl", 0, 306, 0},
        {"joystick3button5", 0, 330 + 3 * 20 + 5, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        // A new capture for each row makes a stray error show up under the description that caused
        // it.
        LogCapture capture;
        Event* event = Event::FromKeyDescription(scripting::StringNew(c.description));
        EXPECT_EQ(event->get_type(), EventType::KeyDown);
        EXPECT_EQ(std::int32_t(event->get_modifiers()), c.modifiers);
        EXPECT_EQ(std::int32_t(event->get_keyCode()), c.keyCode);
        EXPECT_EQ(std::int32_t(event->get_character()), c.character);
        // This holds for the empty description too: it gives a key-down with code 0 and no error,
        // unlike a prefix standing alone.
        EXPECT_EQ(capture.Count("Unable to find key name"), 0u);
        event->Finalize();
    }
    // Prefixes alone, or a name of nothing: one error, key code 0, the prefixes' modifiers kept.
    for (const char* unknown : {"#", "^nokey"})
    {
        SCOPED_TRACE(unknown);
        LogCapture capture;
        // The call still returns an event and not null, so it can be read and must be finalized
        // like the others.
        Event* event = Event::FromKeyDescription(scripting::StringNew(unknown));
        EXPECT_EQ(event->get_keyCode(), KeyCode::None);
        // The prefix is read before the name is looked up, so the modifier survives the failure:
        // shift for "#" and control for "^nokey".
        EXPECT_NE(std::int32_t(event->get_modifiers()), 0);
        EXPECT_EQ(capture.Count("Unable to find key name"), 1u);
        event->Finalize();
    }
}

TEST_F(IMGUIManagedTest, EventsAreEqualByKindAndHashAlike)
{
    // Makes a key event from a description and adds modifier bits that a description has no prefix
    // for. The caller owns the event and finalizes it.
    auto key = [](const char* description, std::int32_t extraModifiers)
    {
        Event* event = Event::FromKeyDescription(scripting::StringNew(description));
        // The extra bits are ORed into those the description set, so "#a" with 32 has 1 | 32 = 33
        // and keeps its shift.
        event->set_modifiers(
            RazezAraruz::EventModifiers(std::int32_t(event->get_modifiers()) | extraModifiers));
        return event;
    };
    Event* a = key("#a", 0);
    Event* capsA = key("#a", 32);
    Event* b = key("#b", 0);
    EXPECT_TRUE(a->Equals(capsA)) << "bit 32 is ignored";
    // 97 is the key code of "a" and 1 the shift bit: 97 * 37 = 3589, and as that is odd, the OR
    // with 1 leaves 3589.
    EXPECT_EQ(a->GetHashCode(), (97 * 37) | 1);
    EXPECT_FALSE(a->Equals(b));
    // Equals takes any object, so null and an object of another class must give false and not be
    // read as an event.
    EXPECT_FALSE(a->Equals(nullptr));
    EXPECT_FALSE(a->Equals(scripting::StringNew("a")));
    Event* repaint = Event::New(0);
    Event* repaintToo = Event::New(0);
    repaint->set_type(EventType::Repaint);
    repaintToo->set_type(EventType::Repaint);
    EXPECT_FALSE(repaint->Equals(repaintToo)) << "pass events are never equal";
    // The same object is equal to itself even as a repaint, so identity has to be decided before
    // the kind is looked at.
    EXPECT_TRUE(repaint->Equals(repaint));
    // The same formula as for keys with 1 in place of the key code and no modifiers: 1 * 37 | 0 =
    // 37.
    EXPECT_EQ(repaint->GetHashCode(), 37);
    for (Event* event : {a, capsA, b, repaint, repaintToo})
        event->Finalize();
}

TEST_F(IMGUIManagedTest, OneMasterEventFollowsTheDisplays)
{
    Event::Internal_MakeMasterEventCurrent(0);
    Event* master = Event::get_current();
    ASSERT_NE(master, nullptr);
    // Making the master event current for another display must reuse the managed object, so a
    // reference taken for display 0 still is the current event afterwards.
    Event::Internal_MakeMasterEventCurrent(1);
    EXPECT_EQ(Event::get_current(), master);
}

TEST_F(IMGUIManagedTest, TheSharedTemporaryContentIsReusedAndCleared)
{
    using RazezAraruz::GUIContent;
    // Temp hands out one shared object and rewrites it on each call. The text "one" is gone as
    // soon as the second call returns, so a caller has to use the content before anything else
    // asks for a temporary.
    GUIContent* first = GUIContent::Temp(scripting::StringNew("one"));
    GUIContent* second = GUIContent::Temp(scripting::StringNew("two"));
    ASSERT_EQ(first, second);
    EXPECT_TRUE(scripting::StringEqualsUtf8(first->get_text(), "two"));
    EXPECT_NE(first, GUIContent::get_none());
    GUIContent::ClearSharedContents();
    // A null text stays null and does not become an empty string, unlike the text of the shared
    // none content checked below.
    EXPECT_EQ(GUIContent::Temp(nullptr)->get_text(), nullptr);
    EXPECT_EQ(GUIContent::get_none(), GUIContent::get_none());
    EXPECT_EQ(scripting::StringLength(GUIContent::get_none()->get_text()), 0);

    // The constructors: all three kept as given, a copy, a null source refused.
    auto* content = static_cast<GUIContent*>(scripting::ObjectNew(GUIContent::ManagedClass()));
    content->ConstructWithAll(nullptr, nullptr, scripting::StringNew("tip"));
    EXPECT_EQ(content->get_text(), nullptr);
    auto* copy = static_cast<GUIContent*>(scripting::ObjectNew(GUIContent::ManagedClass()));
    copy->ConstructCopy(content);
    EXPECT_EQ(copy->get_tooltip(), content->get_tooltip());
    // The copy constructor reads its source, so null is refused with a managed exception before
    // any field is read.
    EXPECT_THROW(copy->ConstructCopy(nullptr), scripting::Ra2DizExceptionWrapper);
}

TEST_F(IMGUIManagedTest, ExitRequestsStateObjectsAndTheHooksWithoutAContainer)
{
    using RazezAraruz::GUIExitSignal;
    using RazezAraruz::GUIUtility;
    // An exit request may arrive bare or wrapped by a reflective call, so the check must look
    // through a TargetInvocationException at its inner exception.
    auto* signal = static_cast<GUIExitSignal*>(scripting::ObjectNew(GUIExitSignal::ManagedClass()));
    auto* wrapped = static_cast<scripting::Exception*>(
        scripting::ObjectNew(scripting::TargetInvocationException::ManagedClass()));
    wrapped->m_InnerException = signal;
    // This wrapper has no inner exception. The answer must be false, and the missing inner one
    // must not be followed.
    auto* empty = static_cast<scripting::Exception*>(
        scripting::ObjectNew(scripting::TargetInvocationException::ManagedClass()));
    EXPECT_TRUE(GUIUtility::IsExitRequest(signal));
    EXPECT_TRUE(GUIUtility::IsExitRequest(wrapped));
    EXPECT_FALSE(GUIUtility::IsExitRequest(empty));
    EXPECT_FALSE(GUIUtility::IsExitRequest(nullptr));

    // A slider state asked for again as a scroll view state is replaced; the same class is kept.
    scripting::Object* slider = GUIUtility::GetControlState(
        scripting::ClassGetSystemType(RazezAraruz::SliderState::ManagedClass()), 7);
    ASSERT_NE(slider, nullptr);
    // The same ID with the same class returns the stored object, which is how a control finds its
    // state again in the next event.
    EXPECT_EQ(GUIUtility::GetControlState(
                  scripting::ClassGetSystemType(RazezAraruz::SliderState::ManagedClass()), 7),
              slider);
    scripting::Object* scroll = GUIUtility::GetControlState(
        scripting::ClassGetSystemType(RazezAraruz::ScrollViewState::ManagedClass()), 7);
    // The ID alone does not settle the result. A stored state of another class cannot serve the
    // new caller, so an object of the requested class takes its place.
    EXPECT_EQ(scroll->m_Class, RazezAraruz::ScrollViewState::ManagedClass());
    // The replaced slider state is not kept aside, so asking for it again makes a new one. The
    // local variable still refers to the first object, so the new object cannot have been given
    // its address.
    EXPECT_NE(GUIUtility::GetControlState(
                  scripting::ClassGetSystemType(RazezAraruz::SliderState::ManagedClass()), 7),
              slider);

    // Outside a pass, and with no hooks installed.
    EXPECT_THROW(GUIUtility::CheckInsideGUIPass(), scripting::Ra2DizExceptionWrapper);
    // A null record is passed, so with no hook to take the event the call must return false before
    // it reads the record.
    EXPECT_FALSE(GUIUtility::ProcessEvent(1, nullptr));
    EXPECT_FALSE(GUIUtility::EndContainerGUIFromException(signal));
    // No result is checked for these two. The test is that they return without raising when there
    // is no hook to call.
    GUIUtility::TakeCapture();
    GUIUtility::RemoveCapture();
}

// The managed key codes: one member per code the input manager names, and None.
TEST(KeyCodeMembers, OneMemberPerNamedCode)
{
    // The names compared in the loop come from this table, so it must be built first, and there is
    // no point in going on if that fails.
    ASSERT_TRUE(BuildKeyNameTable());
    for (std::int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        SCOPED_TRACE(code);
        const std::string member = RazezAraruz::KeyCodeMemberName(code);
        // Code 0 is the exception to the rule: it has the member None whatever name the input
        // manager gives it. For the other codes a member exists exactly when the name is not
        // empty.
        const bool named = code == 0 || KeyCodeToName(code)[0] != '\0';
        EXPECT_EQ(!member.empty(), named) << KeyCodeToName(code);
        if (member.empty())
            continue;
        RazezAraruz::KeyCode parsed = RazezAraruz::KeyCode::None;
        ASSERT_TRUE(RazezAraruz::KeyCodeFromMemberName(member, parsed)) << member;
        // The round trip shows that member names are unique: if two codes shared one, parsing it
        // could return only one of them and the check would fail for the other.
        EXPECT_EQ(std::int32_t(parsed), code) << member << " names one code";
    }
    // Spot checks against fixed names, since the loop would accept any consistent naming. The last
    // is the highest joystick button: 330 + 16 * 20 + 19 = 669.
    EXPECT_EQ(RazezAraruz::KeyCodeMemberName('1'), "Alpha1");
    EXPECT_EQ(RazezAraruz::KeyCodeMemberName(256), "Keypad0");
    EXPECT_EQ(RazezAraruz::KeyCodeMemberName(273), "UpArrow");
    EXPECT_EQ(RazezAraruz::KeyCodeMemberName(306), "LeftControl");
    EXPECT_EQ(RazezAraruz::KeyCodeMemberName(669), "Joystick16Button19");
}

TEST_F(IMGUIManagedTest, PopEventTakesTheOldestQueuedEventOrLeavesTheEventAlone)
{
    Event* event = Event::New(0);
    event->set_type(EventType::KeyDown);
    // The queue is empty at this point, cleared by the fixture, so nothing may be taken and the
    // type set above must survive.
    EXPECT_FALSE(Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), EventType::KeyDown);

    // The two events differ in type and position, so the checks below show which one was taken:
    // the press, which was queued first.
    QueueMouse(InputEventType::kMouseDown, 12.0f, 34.0f);
    QueueMouse(InputEventType::kMouseUp, 1.0f, 2.0f);
    ASSERT_TRUE(Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), EventType::MouseDown);
    EXPECT_EQ(event->get_mousePosition().x, 12.0f);
    EXPECT_EQ(event->get_mousePosition().y, 34.0f);
    EXPECT_EQ(GetInputEventQueue()->GetEventCount(), 1u);
    // With no event to fill, the call must fail before it takes anything; the release stays
    // queued, as the unchanged count shows.
    EXPECT_FALSE(Event::PopEvent(nullptr));
    EXPECT_EQ(GetInputEventQueue()->GetEventCount(), 1u);
    event->Finalize();
}

TEST_F(IMGUIManagedTest, ADisabledGUIReadsAKeyDownAsIgnoreWhileTheRawTypeStays)
{
    // The state and the event belong to the same display, 0, so the flag changed below is the one
    // that applies to this event.
    GUIState* state = GetGUIStateForDisplay(0);
    ASSERT_NE(state, nullptr);
    Event* event = Event::New(0);
    event->set_type(EventType::KeyDown);
    EXPECT_EQ(event->get_type(), EventType::KeyDown);
    // The flag is written straight into the state to show that the filter works when the type is
    // read: the event itself is not touched again before it reads as Ignore.
    state->m_Enabled = false;
    EXPECT_EQ(event->get_type(), EventType::Ignore);
    EXPECT_EQ(event->get_rawType(), EventType::KeyDown);
    // A disabled GUI still has to be drawn, so a repaint passes the filter unchanged.
    event->set_type(EventType::Repaint);
    EXPECT_EQ(event->get_type(), EventType::Repaint);
    // The flag belongs to the display's state and would outlast this event, so it is put back
    // before the test ends.
    state->m_Enabled = true;
    event->Finalize();
}

TEST_F(IMGUIManagedTest, ACurrentEventFreedByItsWrapperLeavesTheStateACopy)
{
    GUIState* state = GetGUIStateForDisplay(2);
    ASSERT_NE(state, nullptr);
    Event* event = Event::New(2);
    event->set_type(EventType::KeyUp);
    Event::Internal_SetNativeEvent(event->m_Ptr);
    Event::Internal_SetNativeEvent(event->m_Ptr); // the same record again frees nothing
    // The state refers to the event's own record and not to a copy, which is why freeing that
    // record below needs special care.
    EXPECT_EQ(&state->GetEvent(), event->m_Ptr);
    // The record freed here is the state's current event. The state must switch to a copy of its
    // own first, or the two reads below would go through freed memory.
    event->Finalize();
    EXPECT_EQ(event->m_Ptr, nullptr);
    EXPECT_EQ(state->GetEvent().type, int32_t(EventType::KeyUp));
    EXPECT_EQ(state->GetEvent().displayIndex, 2);
}

TEST_F(IMGUIManagedTest, MembersOfARecordlessEventOrStyleRaiseArgumentNull)
{
    // ObjectNew allocates the object without running a constructor, so neither object has a native
    // record. A member call must then raise a managed exception and not follow the null pointer.
    auto* event = static_cast<Event*>(scripting::ObjectNew(Event::ManagedClass()));
    auto* style = static_cast<GUIStyle*>(scripting::ObjectNew(GUIStyle::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { event->get_rawType(); })),
              "System.ArgumentNullException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { style->get_fontSize(); })),
              "System.ArgumentNullException");
}

TEST_F(IMGUIManagedTest, AStylesStatesAndOffsetsLiveInsideItsRecord)
{
    GUIStyle* style = GUIStyle::New();
    // A null name is stored as empty, so the getter gives a string of length 0 and not null.
    style->set_name(nullptr);
    scripting::String* name = style->get_name();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(scripting::StringLength(name), 0);

    // The eight states lie side by side in the record, so the last starts 7 * 20 = 140 bytes after
    // the first. The pointers refer into the style's memory and are not allocations of their own.
    auto* first = static_cast<unsigned char*>(style->GetStyleStatePtr(0));
    auto* last = static_cast<unsigned char*>(style->GetStyleStatePtr(7));
    EXPECT_EQ(last - first, std::ptrdiff_t(7 * sizeof(GUIStyleStateValues)));
    EXPECT_EQ(sizeof(GUIStyleStateValues), 20u);
    // Indices outside the range, above or below, give null and not an address past the array.
    EXPECT_EQ(style->GetStyleStatePtr(8), nullptr);
    EXPECT_EQ(style->GetRectOffsetPtr(-1), nullptr);

    RazezAraruz::Color red{1, 0, 0, 1};
    // The colour is set through the managed wrapper and read from the native record at index 1,
    // which shows that the wrapper writes in place.
    style->get_hover()->set_textColor(red);
    auto* record = static_cast<GUIStyleRecord*>(style->nativeStyle);
    EXPECT_EQ(record->values.m_States[1].m_TextColor.r, 1.0f);
    // The wrapper refers back to its style. The state's memory is part of that style's record, so
    // the style has to live as long as the wrapper is in use.
    EXPECT_EQ(style->get_hover()->m_SourceStyle, style);

    RazezAraruz::RectOffset* padding = style->get_padding();
    padding->set_left(1);
    padding->set_right(2);
    padding->set_top(3);
    padding->set_bottom(4);
    EXPECT_EQ(record->values.m_Padding.m_Top, 3);
    // Remove shrinks the rect by the offsets: x = 0 + 1, y = 0 + 3, width = 10 - (1 + 2) = 7 and
    // height = 10 - (3 + 4) = 3.
    const RazezAraruz::Rect removed = padding->Remove(RazezAraruz::Rect{0, 0, 10, 10});
    EXPECT_EQ(removed.m_XMin, 1.0f);
    EXPECT_EQ(removed.m_YMin, 3.0f);
    EXPECT_EQ(removed.m_Width, 7.0f);
    EXPECT_EQ(removed.m_Height, 3.0f);
    RazezAraruz::RectOffset* margin = style->get_margin();
    margin->set_left(5);
    margin->set_right(7);
    // The sum of the two sides, 5 + 7. Top and bottom were not set, so the vertical sum is 0.
    EXPECT_EQ(margin->get_horizontal(), 12);
    EXPECT_EQ(margin->get_vertical(), 0);

    style->set_fontSize(13);
    auto* copy = static_cast<GUIStyle*>(scripting::ObjectNew(GUIStyle::ManagedClass()));
    copy->ConstructCopy(style);
    EXPECT_EQ(copy->get_fontSize(), 13);
    EXPECT_EQ(copy->get_hover()->get_textColor().r, 1.0f);
    // The copy has a record of its own, so each of the two Finalize calls below frees a different
    // one.
    EXPECT_NE(copy->nativeStyle, style->nativeStyle);
    copy->Finalize();
    style->Finalize();
}

// Counts the transfer kinds whose converter table has a row for the managed style class.
size_t KindsWithStyleRow()
{
    const ManagedTransferKind kinds[] = {ManagedTransferKind::kStreamedRead,
                                         ManagedTransferKind::kStreamedWrite, ManagedTransferKind::kTypeTree,
                                         ManagedTransferKind::kRemapPPtr, ManagedTransferKind::kSafeRead};
    size_t count = 0;
    for (ManagedTransferKind kind : kinds)
    {
        const TransferConverterTable* table = GetConverterTable(MakeTransferKindKey(kind, false));
        // A missing table counts as having no row, so the function can also be called while the
        // tables are torn down.
        if (table == nullptr)
            continue;
        // A row counts when both its executors are there, as a style may be a single field or the
        // element of an array. The search stops at the first match, so each kind adds at most one
        // and the highest result is 5.
        for (const ConverterEntry& entry : table->entries)
            if (entry.klass == GUIStyle::ManagedClass() && entry.fieldExecutor != nullptr &&
                entry.arrayExecutor != nullptr)
            {
                ++count;
                break;
            }
    }
    return count;
}

TEST_F(IMGUIManagedTest, StyleFieldsAreSerializedOnlyWhileTheModuleRuns)
{
    // The module started after the domain: the tables were made again with the style row.
    EXPECT_EQ(GetGUIStyleScriptingClass(), GUIStyle::ManagedClass());
    EXPECT_EQ(KindsWithStyleRow(), 5u);
    // The hooks are copied while the module runs, to be compared with those in place after it
    // stops.
    const ScriptingConverterTableHooks running = GetScriptingConverterTableHooks();
    ASSERT_NE(running.create, nullptr);

    // The module is stopped in the middle of the test and started again below, so the fixture's
    // teardown finds it running as usual.
    StopIMGUIModule();
    EXPECT_EQ(GetGUIStyleScriptingClass(), nullptr);
    EXPECT_EQ(KindsWithStyleRow(), 0u) << "the tables are made again without the row";
    EXPECT_NE(GetScriptingConverterTableHooks().create, running.create) << "the outer hooks are back";

    // A domain load with the module running gives the class through the create hook.
    ASSERT_TRUE(StartIMGUIModule());
    EXPECT_EQ(KindsWithStyleRow(), 5u);
    // Calling destroy and then create by hand goes through what unloading and loading a domain
    // does, without a real reload. The class must go with the first and come back with the second.
    GetScriptingConverterTableHooks().destroy();
    EXPECT_EQ(GetGUIStyleScriptingClass(), nullptr);
    EXPECT_EQ(KindsWithStyleRow(), 0u);
    GetScriptingConverterTableHooks().create();
    EXPECT_EQ(GetGUIStyleScriptingClass(), GUIStyle::ManagedClass());
    EXPECT_EQ(KindsWithStyleRow(), 5u);
}

TEST_F(IMGUIManagedTest, AScriptsStyleFieldStreamsAndReadsBack)
{
    MonoBehaviour* behaviour = AddScript(*NewGameObject("Styled"), StyledPanel::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    // GetInstance gives the managed object behind the native behaviour. The style is set on the
    // former, and the latter is what gets streamed.
    auto* panel = static_cast<StyledPanel*>(behaviour->GetInstance());
    GUIStyle* style = GUIStyle::New();
    style->set_name(scripting::StringNew("panel"));
    style->set_fontSize(13);
    style->get_padding()->set_top(4);
    panel->style = style;

    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*behaviour, bytes, 0));
    // With the field cleared, whatever style is found after reading must have been made from the
    // bytes.
    panel->style = nullptr;
    ASSERT_TRUE(ReadObjectFromMemory(*behaviour, bytes, 0));
    GUIStyle* read = panel->style;
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, style);
    EXPECT_EQ(read->get_fontSize(), 13);
    EXPECT_EQ(read->get_padding()->get_top(), 4);
    scripting::String* name = read->get_name();
    ASSERT_NE(name, nullptr);
    // The length of "panel".
    EXPECT_EQ(scripting::StringLength(name), 5);
}

TEST_F(IMGUIManagedTest, AStandaloneStateStartsBlackAndOpaque)
{
    auto* state = static_cast<GUIStyleState*>(scripting::ObjectNew(GUIStyleState::ManagedClass()));
    // Construct is the constructor that ObjectNew does not run, and it gives the state a record of
    // its own. The colour it starts with is (0, 0, 0, 1); with an alpha of 0, text drawn in it
    // would be invisible.
    state->Construct();
    const RazezAraruz::Color color = state->get_textColor();
    EXPECT_EQ(color.r, 0.0f);
    EXPECT_EQ(color.a, 1.0f);
    EXPECT_EQ(state->get_background(), nullptr);
    // A state made this way owns its record, so Finalize frees it and clears the pointer. A state
    // obtained from a style does neither.
    state->Finalize();
    EXPECT_EQ(state->nativeState, nullptr);
}

TEST_F(IMGUIManagedTest, TheFifthContentConversionReusesTheFirstRecord)
{
    RazezAraruz::GUIContent* content = RazezAraruz::GUIContent::New(scripting::StringNew("ab"));
    // These are the engine's native contents, while the variable above is the managed one. Four
    // records are used in rotation, so slot 4 wraps to record 0, and a converted reference holds
    // good until the fourth conversion after it.
    GUIContent* converted[5];
    for (GUIContent*& slot : converted)
        slot = &GUIContentFromManagedTemp(content);
    EXPECT_EQ(converted[0], converted[4]);
    EXPECT_NE(converted[0], converted[1]);
    EXPECT_EQ(converted[4]->text, u"ab");
    LogCapture capture;
    // Null is reported and still yields a usable empty record, since the function returns a
    // reference and has no null to give.
    EXPECT_TRUE(GUIContentFromManagedTemp(nullptr).text.empty());
    EXPECT_EQ(capture.Count("GUIContent is null. Use GUIContent.none."), 1u);
}

// Inside a pass the depth is 1 and the matrix reads back as written; a turn of 90 degrees about the
// group's point (10, 0), that is (110, 50) on the screen, takes the screen origin to (160, -60).
TEST_F(IMGUIManagedTest, APassHasDepthOneAndTurnsAboutAClippedPivot)
{
    MonoBehaviour* behaviour = AddScript(*NewGameObject("Probe"), PassProbe::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* probe = static_cast<PassProbe*>(behaviour->GetInstance());
    ASSERT_NE(probe, nullptr);
    // The click's position does not matter, as the probe has no controls. It serves to run OnGUI
    // in real passes.
    Click(5, 5);
    EXPECT_EQ(probe->depth, 1);
    EXPECT_TRUE(probe->matrixRoundTrips);
    // The turn is computed with sines and cosines in floats, so the results are compared with a
    // tolerance.
    EXPECT_NEAR(probe->turnedOrigin.x, 160.0f, 1e-3f);
    EXPECT_NEAR(probe->turnedOrigin.y, -60.0f, 1e-3f);
    EXPECT_EQ(RazezAraruz::GUITargetAttribute::GetGUITargetAttrValue(
                  scripting::ClassGetSystemType(PassProbe::ManagedClass()), scripting::StringNew("OnGUI")),
              -1)
        << "a method without the attribute";
}

// The display mask is read from an instance method found by name alone, whatever its parameters; a
// static method is not a GUI callback, and a name that is not there has no mask.
TEST_F(IMGUIManagedTest, TheTargetMaskIsReadFromAnInstanceMethodOfThatName)
{
    struct Case
    {
        const char* method;
        std::int32_t mask;
    };
    const Case cases[] = {
        {"OnGUI", 1 << 1},
        {"DrawRow", 1 << 3},
        {"DrawAside", -1},
        {"Missing", -1},
    };
    scripting::SystemType* type = scripting::ClassGetSystemType(SecondDisplayGui::ManagedClass());
    for (const Case& c : cases)
        EXPECT_EQ(
            RazezAraruz::GUITargetAttribute::GetGUITargetAttrValue(type, scripting::StringNew(c.method)),
            c.mask)
            << c.method;
    // A null type has no methods to search and gives the same -1 as a name that is not found.
    EXPECT_EQ(RazezAraruz::GUITargetAttribute::GetGUITargetAttrValue(nullptr, scripting::StringNew("OnGUI")),
              -1);

    // A derived class: its override inherits the overridden method's attribute, and a method it does
    // not declare is found on the base.
    const Case derived[] = {
        {"DrawPanel", 1 << 4},
        {"OnGUI", 1 << 1},
    };
    scripting::SystemType* child = scripting::ClassGetSystemType(SecondDisplayChild::ManagedClass());
    for (const Case& c : derived)
        EXPECT_EQ(
            RazezAraruz::GUITargetAttribute::GetGUITargetAttrValue(child, scripting::StringNew(c.method)),
            c.mask)
            << "derived " << c.method;
}

TEST_F(IMGUIManagedTest, AButtonClicksAndAToggleFlipsInRealPasses)
{
    LogCapture capture;
    MonoBehaviour* behaviour = AddScript(*NewGameObject("Panel"), GuiPanelFixture::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* panel = static_cast<GuiPanelFixture*>(behaviour->GetInstance());
    ASSERT_NE(panel, nullptr);

    struct Case
    {
        const char* what;
        float x, y;
        std::int32_t clicks;
        bool toggled;
    };
    // The rows build on each other, because the panel keeps its count and toggle from one to the
    // next; moving a row changes what the later ones expect. In the last, x = 110 is 10 + 100, and
    // a rect does not contain its right edge.
    const Case cases[] = {
        {"the button", 20, 15, 1, false},
        {"the toggle", 20, 45, 1, true},
        {"outside both", 300, 300, 1, true},
        {"the toggle again", 20, 45, 1, false},
        {"the button's right edge is outside", 110, 15, 1, false},
    };
    for (const Case& c : cases)
    {
        Click(c.x, c.y);
        EXPECT_EQ(panel->clicks, c.clicks) << c.what;
        EXPECT_EQ(panel->toggled, c.toggled) << c.what;
    }
    // The repaint comes before the log checks, so that they cover the drawing code too.
    IMGUIRepaintDisplay(0);
    EXPECT_EQ(capture.Count("Exception"), 0u);
    EXPECT_EQ(capture.Count("Style.Draw may not be called"), 0u);
}

TEST_F(IMGUIManagedTest, ExitGUIEndsARepaintQuietly)
{
    LogCapture capture;
    MonoBehaviour* behaviour = AddScript(*NewGameObject("Panel"), GuiPanelFixture::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    static_cast<GuiPanelFixture*>(behaviour->GetInstance())->exitOnRepaint = true;
    IMGUIRepaintDisplay(0);
    EXPECT_EQ(capture.Count("ExitGUIException"), 0u);
    // The exit leaves OnGUI in the middle of the pass, so the code around it must still unwind the
    // clip stack; a leftover clip would shift and cut the next pass.
    EXPECT_EQ(GetGUIStateForDisplay(0)->GetClipState().GetClipCount(), 0u);
}

TEST_F(IMGUIManagedTest, TheTargetAttributeGivesTheDisplayMask)
{
    MonoBehaviour* first = AddScript(*NewGameObject("First"), GuiPanelFixture::ManagedClass());
    MonoBehaviour* second = AddScript(*NewGameObject("Second"), SecondDisplayGui::ManagedClass());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Bit n of the mask stands for display n: 1 << 0 = 1 for the first panel and 1 << 1 = 2 for
    // the second.
    EXPECT_EQ(first->GetGUITargetMask(), 1);
    EXPECT_EQ(second->GetGUITargetMask(), 2);
}

TEST_F(IMGUIManagedTest, TheGUIsValuesAreTheCurrentStates)
{
    using RazezAraruz::GUI;
    GUIState* state = GetCurrentGUIContextState();
    ASSERT_NE(state, nullptr);
    // The setters work outside a pass too, as they write to the current state. Green is given a
    // value different from the other channels, and one that a float holds exactly.
    GUI::set_color(RazezAraruz::Color{0.5f, 0.25f, 1, 1});
    EXPECT_EQ(state->m_Color.g, 0.25f);
    GUI::set_enabled(false);
    EXPECT_FALSE(state->m_Enabled);
    EXPECT_FALSE(GUI::get_enabled());
    GUI::set_enabled(true);
    GUI::set_changed(true);
    EXPECT_TRUE(state->m_Changed);
    EXPECT_TRUE(GUI::get_usePageScrollbars());
    // A negative control ID is stored as 0, which means that no control has the keyboard.
    RazezAraruz::GUIUtility::set_keyboardControl(-1);
    EXPECT_EQ(RazezAraruz::GUIUtility::get_keyboardControl(), 0);
    LogCapture capture;
    EXPECT_EQ(ExceptionClassName(CatchManaged([] { GUI::get_skin(); })), "System.ArgumentException")
        << "the skin is the pass's";
    // Without a built-in skin every mode gets the one made in code, and the miss is reported once.
    RazezAraruz::GUISkin* skin = RazezAraruz::GUIUtility::GetDefaultSkin(0);
    ASSERT_NE(skin, nullptr);
    // Modes 0 and 2 return the same object, so the replacement skin is made once and shared
    // between them.
    EXPECT_EQ(skin, RazezAraruz::GUIUtility::GetDefaultSkin(2));
    EXPECT_EQ(capture.Count("Failed to find default skin in editor resources!"), 1u);
    ASSERT_NE(skin->get_button(), nullptr);
    scripting::String* name = skin->get_button()->get_name();
    std::string text;
    scripting::StringToUtf8(name, text);
    EXPECT_EQ(text, "button");
}

// ---- Styles ----

TEST_F(IMGUIManagedTest, LineHeightsRoundHalvesToTheEvenNeighbour)
{
    // Halves go to the even neighbour, so 14.5 and 2.5 go down while 15.5 and 3.5 go up. The rows
    // with 14.4 and 14.6 show that other fractions round to the nearest.
    const std::pair<float, float> cases[] = {{14.5f, 14.0f}, {15.5f, 16.0f}, {2.5f, 2.0f},   {3.5f, 4.0f},
                                             {-2.5f, -2.0f}, {14.4f, 14.0f}, {14.6f, 15.0f}, {0.0f, 0.0f}};
    for (const auto& [native, rounded] : cases)
        EXPECT_EQ(GUIStyle::RoundLineHeight(native), rounded) << native;
    // A style without a font has no line height.
    GUIStyle* style = GUIStyle::New();
    EXPECT_EQ(style->get_lineHeight(), 0.0f);
    style->Finalize();
}

TEST_F(IMGUIManagedTest, HeightDependsOnWidthOnlyForUnfixedWrappingText)
{
    // The answer is true when the fixed height is 0, wrapping is on and the image position is not
    // 2. Each false row breaks one of these conditions and keeps the other two.
    const struct
    {
        float fixedHeight;
        bool wordWrap;
        std::int32_t imagePosition;
        bool depends;
    } cases[] = {
        {0, true, 0, true},  {20, true, 0, false}, {0, false, 0, false},
        {0, true, 2, false}, {0, true, 3, true},
    };
    GUIStyle* style = GUIStyle::New();
    auto* record = static_cast<GUIStyleRecord*>(style->nativeStyle);
    for (const auto& c : cases)
    {
        // The values go straight into the native record, as the managed side is being tested as a
        // reader of them.
        record->values.m_FixedHeight = c.fixedHeight;
        record->values.m_WordWrap = c.wordWrap;
        record->values.m_ImagePosition = c.imagePosition;
        EXPECT_EQ(style->get_heightDependsOnWidth(), c.depends)
            << c.fixedHeight << " " << c.wordWrap << " " << c.imagePosition;
    }
    style->Finalize();
}

TEST_F(IMGUIManagedTest, ACopyKeepsItsOwnRecordAndTheNormalWrapperIsMadeOnce)
{
    GUIStyle* source = GUIStyle::New();
    source->set_fontSize(11);
    source->set_name(scripting::StringNew("panel"));
    auto* copy = static_cast<GUIStyle*>(scripting::ObjectNew(GUIStyle::ManagedClass()));
    copy->ConstructCopy(source);
    copy->set_fontSize(30);
    EXPECT_EQ(source->get_fontSize(), 11);
    EXPECT_EQ(copy->get_fontSize(), 30);
    // A copied wrapper would point into the source's record, so the copy starts without any and
    // makes its own when asked.
    EXPECT_EQ(copy->m_Normal, nullptr) << "the wrappers are not copied";

    GUIStyleState* normal = source->get_normal();
    EXPECT_EQ(source->get_normal(), normal);
    EXPECT_EQ(normal->m_SourceStyle, source);
    // Finalizing a wrapper obtained from a style must not free the state, which is a part of the
    // style's record and not a separate allocation. The write below shows that the wrapper still
    // works.
    normal->Finalize();
    EXPECT_EQ(normal->nativeState, source->GetStyleStatePtr(0)) << "a style's state is the style's to free";
    normal->set_textColor(RazezAraruz::Color{0, 1, 0, 1});
    EXPECT_EQ(static_cast<GUIStyleRecord*>(source->nativeStyle)->values.m_States[0].m_TextColor.g, 1.0f);

    std::string text;
    scripting::StringToUtf8(source->ToString(), text);
    EXPECT_EQ(text, "GUIStyle 'panel'");
    EXPECT_EQ(GUIStyle::get_plain(), GUIStyle::get_plain());
    EXPECT_TRUE(GUIStyle::get_drawKeyboardFocus());
    copy->Finalize();
    source->Finalize();
}

TEST_F(IMGUIManagedTest, TheCursorShowsInTheFirstHalfOfEachFlashPeriod)
{
    const RazezAraruz::Color white{1, 1, 1, 1};
    // The cursor shows while ((time - offset) mod period) / period is below one half. At 1.5 with
    // period 2 that is 0.75, so it is hidden; with offset 1 it is 0.25, so it is shown. A period
    // of 0 keeps the cursor on and must not be divided by.
    const struct
    {
        float time, offset, period;
        bool shown;
    } cases[] = {
        {0.5f, 0, 2, true}, {1.5f, 0, 2, false}, {2.2f, 0, 2, true},  {1.5f, 1, 2, true},
        {1.5f, 0, 0, true}, {3.0f, 0, 1, true},  {3.7f, 0, 1, false},
    };
    for (const auto& c : cases)
    {
        const RazezAraruz::Color colour = GUIStyle::CursorColorAt(c.time, c.offset, c.period, white);
        // A hidden cursor has 0 in its colour channels as well as its alpha, so red follows alpha
        // in both cases.
        EXPECT_EQ(colour.a, c.shown ? 1.0f : 0.0f) << c.time << " " << c.offset << " " << c.period;
        EXPECT_EQ(colour.r, c.shown ? 1.0f : 0.0f);
    }
}

TEST_F(IMGUIManagedTest, SettingsStartAsDocumentedAndANegativePeriodIsTheEngines)
{
    using RazezAraruz::GUISettings;
    GUISettings* settings = GUISettings::New();
    EXPECT_TRUE(settings->get_wordOnDoubleClick());
    EXPECT_TRUE(settings->get_lineOnTripleClick());
    EXPECT_EQ(settings->get_cursorColor().g, 1.0f);
    EXPECT_EQ(settings->get_selectionColor().r, 0.5f);
    EXPECT_EQ(settings->get_selectionColor().b, 1.0f);
    // Any negative stored value reads as 2, while 0 is kept as it is, since it is a setting of its
    // own: a cursor that does not flash.
    const std::pair<float, float> periods[] = {{-1.0f, 2.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {-7.0f, 2.0f}};
    for (const auto& [stored, read] : periods)
    {
        settings->m_CursorFlashPeriod = stored;
        EXPECT_EQ(settings->get_cursorFlashPeriod(), read) << stored;
    }
}

// ---- Skins ----

class IMGUISkinTest : public IMGUIManagedTest
{
protected:
    // The skin's ID is registered for destruction at teardown, so a test that makes a skin need
    // not destroy it.
    RazezAraruz::GUISkin* NewSkin(const char* name)
    {
        auto* skin = RazezAraruz::ScriptableObject::CreateInstance<RazezAraruz::GUISkin>();
        skin->set_name(scripting::StringNew(name));
        DestroyAtTearDown(skin->GetInstanceID());
        return skin;
    }
    static GUIStyle* Named(const char* name)
    {
        GUIStyle* style = GUIStyle::New();
        style->set_name(scripting::StringNew(name));
        return style;
    }
    static std::string NameOf(GUIStyle* style)
    {
        std::string text;
        scripting::StringToUtf8(style->get_name(), text);
        return text;
    }
    // Replaces the whole custom array. Null entries are allowed, and the order is kept, which
    // matters when two names differ only in case.
    static void SetCustom(RazezAraruz::GUISkin* skin, std::initializer_list<GUIStyle*> styles)
    {
        scripting::Array* array = scripting::collections::NewStorage(GUIStyle::ManagedClass(), styles.size());
        std::size_t i = 0;
        // The array holds references, so the address of an element is the address of a pointer to
        // a style.
        for (GUIStyle* style : styles)
            *static_cast<GUIStyle**>(scripting::ArrayElementAddress(array, i++)) = style;
        skin->set_customStyles(array);
    }
};

TEST_F(IMGUISkinTest, ANewSkinHasOneNullCustomStyleAndDefaultSettings)
{
    RazezAraruz::GUISkin* skin = NewSkin("fresh");
    ASSERT_NE(skin->get_customStyles(), nullptr);
    // The one element is null, so code that walks the custom styles has to skip nulls even on an
    // untouched skin.
    EXPECT_EQ(scripting::ArrayLength(skin->get_customStyles()), 1u);
    EXPECT_EQ(*static_cast<GUIStyle**>(scripting::ArrayElementAddress(skin->get_customStyles(), 0)), nullptr);
    ASSERT_NE(skin->get_settings(), nullptr);
    EXPECT_EQ(skin->get_settings()->get_cursorFlashPeriod(), 2.0f);
    EXPECT_EQ(skin->get_button(), nullptr) << "the styles come with the first lookup";
}

TEST_F(IMGUISkinTest, LookupsIgnoreCaseAndCustomStylesShadowBuiltins)
{
    RazezAraruz::GUISkin* skin = NewSkin("game");
    GUIStyle* box = Named("whatever it was");
    skin->set_box(box);
    GUIStyle* shadow = Named("Button");
    GUIStyle* first = Named("mine");
    GUIStyle* second = Named("MINE");
    // The list covers the difficult cases at once: nulls at both ends, a custom name equal to a
    // built-in one, and two names that differ only in case. It has to be set before the first
    // lookup, which builds the cache.
    SetCustom(skin, {nullptr, shadow, first, second, nullptr});

    const struct
    {
        const char* name;
        GUIStyle* expected;
    } cases[] = {
        {"box", box},       {"BOX", box},     {"button", shadow},
        {"bUtToN", shadow}, {"Mine", second}, {"absent", nullptr},
    };
    // The later of "mine" and "MINE" wins because it overwrites the same key, and "Button"
    // replaces the built-in style in the same way. The first of these lookups builds the cache the
    // others use.
    for (const auto& c : cases)
        EXPECT_EQ(skin->TryFindStyle(scripting::StringNew(c.name)), c.expected) << c.name;

    // Every built-in slot is filled and named after its key, whatever its name was.
    for (std::size_t slot = 0; slot < RazezAraruz::kGUISkinBuiltinStyleCount; ++slot)
    {
        GUIStyle* style = *skin->BuiltinStyle(slot);
        ASSERT_NE(style, nullptr) << slot;
        // The box was given another name above, and the lookup has renamed it to its key.
        EXPECT_EQ(NameOf(style), RazezAraruz::kGUISkinStyleKeys[slot]);
    }
    // The property names and the keys do not match here: the first button is the up button, the
    // second the down button.
    EXPECT_EQ(NameOf(skin->get_verticalScrollbarFirstButton()), "verticalscrollbarupbutton");
    EXPECT_EQ(NameOf(skin->get_verticalScrollbarSecondButton()), "verticalscrollbardownbutton");
    EXPECT_EQ(NameOf(skin->get_scrollView()), "scrollview");

    // The cache is kept: a custom style added later is not seen.
    SetCustom(skin, {Named("later")});
    EXPECT_EQ(skin->TryFindStyle(scripting::StringNew("later")), nullptr);
}

TEST_F(IMGUISkinTest, AMissingNameGivesTheRedStretchingErrorStyleWithAWarning)
{
    RazezAraruz::GUISkin* skin = NewSkin("game");
    LogCapture capture;
    GUIStyle* error = skin->GetStyle(scripting::StringNew("nothing-here"));
    ASSERT_EQ(error, RazezAraruz::GUISkin::get_errorStyle());
    EXPECT_EQ(NameOf(error), RazezAraruz::kGUISkinErrorStyleName);
    EXPECT_TRUE(error->get_stretchHeight());
    EXPECT_EQ(error->get_normal()->get_textColor().r, 1.0f);
    EXPECT_EQ(error->get_normal()->get_textColor().g, 0.0f);
    EXPECT_EQ(capture.Count("nothing-here"), 1u);
    EXPECT_EQ(capture.Count("'game'"), 1u) << "the warning names the skin";
    // The two calls may be evaluated in either order. That does no harm here, since the failed
    // lookup above has already filled the label slot.
    EXPECT_EQ(skin->GetStyle(scripting::StringNew("label")), skin->get_label());

    // A destroyed skin finds nothing and says so.
    RazezAraruz::GUISkin* gone = NewSkin("gone");
    // The managed object remains after its native part is destroyed, so a call on it is still
    // possible and has to report the missing skin.
    RazezAraruz::Object::DestroyImmediate(gone);
    LogCapture destroyed;
    EXPECT_EQ(gone->TryFindStyle(scripting::StringNew("box")), nullptr);
    EXPECT_EQ(destroyed.Count("GUISkin is missing"), 1u);
}

TEST_F(IMGUISkinTest, ActivatingMakesTheSkinCurrentAndRunsTheCallbacksInOrder)
{
    using RazezAraruz::GUISkin;
    RazezAraruz::GUISkin* skin = NewSkin("current");
    // The delegates are made without a target object, since both callbacks work on static data
    // only.
    auto callback = [](scripting::MethodRecord* method)
    { return scripting::DelegateNew(scripting::Action::ManagedClass(), nullptr, method, nullptr); };
    scripting::ClassRecord* recorder = SkinChangeRecorder::ManagedClass();
    // Clears what earlier runs left in the static counter, or the 12 expected below would have
    // digits in front of it.
    SkinChangeRecorder::Calls() = 0;
    GUISkin::set_skinChanged(scripting::DelegateCombine(
        callback(scripting::ClassFindMethodOf<&SkinChangeRecorder::First>(recorder)),
        callback(scripting::ClassFindMethodOf<&SkinChangeRecorder::Second>(recorder)), nullptr));
    skin->Activate();
    EXPECT_EQ(GUISkin::get_current(), skin);
    EXPECT_EQ(SkinChangeRecorder::Calls(), 12);
    EXPECT_EQ(skin->m_StyleCache, nullptr) << "activating builds no cache";

    // The name conversion looks in the current skin (its first lookup fills the skin's empty slots, so
    // it runs before the slot is read).
    GUIStyle* found = GUIStyle::FromName(scripting::StringNew("TOGGLE"));
    EXPECT_EQ(found, skin->get_toggle());
    // The callbacks are held in a static, so they are removed here; otherwise a skin activated
    // later in the process would run them again.
    GUISkin::set_skinChanged(nullptr);
    // Destroying the current skin leaves no current one, and the name conversion below has to
    // notice this and not use the dead object.
    RazezAraruz::Object::DestroyImmediate(skin);
    LogCapture capture;
    EXPECT_EQ(GUIStyle::FromName(scripting::StringNew("toggle")), GUISkin::get_errorStyle());
    EXPECT_EQ(capture.Count("no current GUISkin"), 1u);
}

// ---- Controls ----

TEST_F(IMGUIManagedTest, TheHintsAreTheStringHashesOfTheControlNames)
{
    using RazezAraruz::GUI;
    // The hints are fixed numbers that have to equal the managed hash of the control's name, so
    // the test computes each hash again from its string.
    const std::pair<std::int32_t, const char*> hints[] = {
        {GUI::BoxHint(), "GUI.Box"},
        {GUI::RepeatButtonHint(), "GUI.RepeatButton"},
        {GUI::ToggleHint(), "GUI.Toggle"},
        {GUI::SliderHint(), "GUI.Slider"},
        {GUI::BeginGroupHint(), "GUI.BeginGroup"},
        {GUI::ScrollviewHint(), "GUI.BeginScrollView"},
    };
    for (const auto& [hint, name] : hints)
    {
        EXPECT_EQ(hint, scripting::collections::HashString(scripting::StringNew(name))) << name;
        // Also compares the hints pairwise: two kinds of control with the same hint could be taken
        // for one another when IDs are matched. Comparing the name pointers is enough to leave out
        // the entry itself.
        for (const auto& [other, otherName] : hints)
            if (otherName != name)
            {
                EXPECT_NE(hint, other) << name << " and " << otherName;
            }
    }
}

TEST_F(IMGUIManagedTest, TextureRectsFollowTheScaleMode)
{
    using RazezAraruz::GUI;
    using RazezAraruz::Rect;
    using RazezAraruz::ScaleMode;
    // With aspect 1 in a 200 x 100 rect, fitting gives a width of 100 * 1 = 100, centred at 10 +
    // (200 - 100) / 2 = 60. Cropping keeps the whole rect and takes half of the image's height,
    // 0.5, starting at (1 - 0.5) / 2 = 0.25. The tall rects do the same along the other axis.
    const struct
    {
        ScaleMode mode;
        Rect position;
        float aspect;
        Rect screen, source;
    } cases[] = {
        {ScaleMode::ScaleToFit, {10, 20, 200, 100}, 1, {60, 20, 100, 100}, {0, 0, 1, 1}},
        {ScaleMode::ScaleAndCrop, {10, 20, 200, 100}, 1, {10, 20, 200, 100}, {0, 0.25f, 1, 0.5f}},
        {ScaleMode::StretchToFill, {10, 20, 200, 100}, 1, {10, 20, 200, 100}, {0, 0, 1, 1}},
        {ScaleMode::ScaleToFit, {0, 0, 100, 200}, 1, {0, 50, 100, 100}, {0, 0, 1, 1}},
        {ScaleMode::ScaleAndCrop, {0, 0, 100, 200}, 1, {0, 0, 100, 200}, {0.25f, 0, 0.5f, 1}},
    };
    // Exact comparison is fine here, because the expected values are whole numbers or halves and
    // quarters, which a float holds exactly.
    const auto same = [](Rect a, Rect b)
    {
        return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width &&
               a.m_Height == b.m_Height;
    };
    for (const auto& c : cases)
    {
        Rect screen{}, source{};
        ASSERT_TRUE(GUI::ScaleTextureRects(c.position, c.mode, c.aspect, &screen, &source));
        EXPECT_TRUE(same(screen, c.screen)) << int(c.mode) << ": " << screen.m_XMin << ", " << screen.m_YMin
                                            << ", " << screen.m_Width << ", " << screen.m_Height;
        EXPECT_TRUE(same(source, c.source)) << int(c.mode) << ": " << source.m_XMin << ", " << source.m_YMin
                                            << ", " << source.m_Width << ", " << source.m_Height;
    }
    // An unknown mode must return false without writing to either output. The distinct starting
    // values would reveal a partial write.
    Rect untouched{1, 2, 3, 4}, alsoUntouched{5, 6, 7, 8};
    EXPECT_FALSE(GUI::ScaleTextureRects(Rect{0, 0, 10, 10}, ScaleMode(7), 1, &untouched, &alsoUntouched));
    EXPECT_TRUE(same(untouched, Rect{1, 2, 3, 4}));
    EXPECT_TRUE(same(alsoUntouched, Rect{5, 6, 7, 8}));
}

// The texture draws the GUI hands to the engine, recorded in place of the engine's call.
struct DrawnTextures
{
    RazezAraruz::Internal_DrawTextureArguments draws[8];
    std::size_t count;
};
DrawnTextures& Drawn()
{
    // The record is static because the replacement is registered as a plain function pointer,
    // which can carry no state of its own.
    static DrawnTextures drawn{};
    return drawn;
}
void RecordDrawTexture(RazezAraruz::Internal_DrawTextureArguments* arguments)
{
    DrawnTextures& drawn = Drawn();
    // The arguments are copied, since the caller's struct need not outlive the call. The array
    // takes the first eight draws.
    if (drawn.count < std::size(drawn.draws))
        drawn.draws[drawn.count] = *arguments;
    // Counting goes on past eight although nothing more is stored, so too many draws show up in
    // the count and do not overrun the array.
    ++drawn.count;
}

TEST_F(IMGUIManagedTest, ATextureIsDrawnInRepaintsOnlyWithItsRectsAndMaterial)
{
    using RazezAraruz::GUI;
    using RazezAraruz::Rect;
    using RazezAraruz::ScaleMode;
    scripting::InternalCallRegisterFunction(
        "RazezAraruz.Graphics::Internal_DrawTexture(RazezAraruz.Internal_DrawTextureArguments&)",
        &RecordDrawTexture);
    auto* native = NewManagerObject<::Texture2D>();
    // The square image gives the aspect of 1 on which the expected rects rest.
    ASSERT_TRUE(native->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
    MonoBehaviour* behaviour = AddScript(*NewGameObject("Textured"), TexturePanel::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* panel = static_cast<TexturePanel*>(behaviour->GetInstance());
    panel->image = static_cast<RazezAraruz::Texture*>(ManagedObjectForNative(native));
    ASSERT_NE(panel->image, nullptr);

    // The material is a getter and not a value, so it is asked for after the repaint. A border
    // width above 0 selects the rounded-rect material; without one, alphaBlend decides between
    // blend and blit.
    const struct
    {
        ScaleMode mode;
        bool alphaBlend;
        float borderWidth;
        Rect screen, source;
        RazezAraruz::Material* (*material)();
    } cases[] = {
        {ScaleMode::ScaleToFit, true, 0, {60, 20, 100, 100}, {0, 0, 1, 1}, &GUI::get_blendMaterial},
        {ScaleMode::ScaleAndCrop, true, 0, {10, 20, 200, 100}, {0, 0.25f, 1, 0.5f}, &GUI::get_blendMaterial},
        {ScaleMode::StretchToFill, false, 0, {10, 20, 200, 100}, {0, 0, 1, 1}, &GUI::get_blitMaterial},
        {ScaleMode::StretchToFill, true, 2, {10, 20, 200, 100}, {0, 0, 1, 1}, &GUI::get_roundedRectMaterial},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.mode) * 10 + int(c.borderWidth));
        panel->mode = std::int32_t(c.mode);
        panel->alphaBlend = c.alphaBlend;
        panel->borderWidth = c.borderWidth;
        // The count is cleared for each row, so that the first stored draw is this row's own.
        Drawn().count = 0;
        // The click lands inside the texture's rect and sends events that are not repaints, none
        // of which may draw.
        Click(20, 30);
        EXPECT_EQ(Drawn().count, 0u) << "nothing is drawn outside repaints";
        IMGUIRepaintDisplay(0);
        ASSERT_EQ(Drawn().count, 1u);
        const RazezAraruz::Internal_DrawTextureArguments& drawn = Drawn().draws[0];
        EXPECT_EQ(drawn.screenRect.m_XMin, c.screen.m_XMin);
        EXPECT_EQ(drawn.screenRect.m_YMin, c.screen.m_YMin);
        EXPECT_EQ(drawn.screenRect.m_Width, c.screen.m_Width);
        EXPECT_EQ(drawn.screenRect.m_Height, c.screen.m_Height);
        EXPECT_EQ(drawn.sourceRect.m_YMin, c.source.m_YMin);
        EXPECT_EQ(drawn.sourceRect.m_Height, c.source.m_Height);
        EXPECT_EQ(drawn.texture, panel->image);
        EXPECT_EQ(drawn.mat, c.material());
        // One width is given and all four sides take it; the first and last components are
        // checked.
        EXPECT_EQ(drawn.borderWidths.x, c.borderWidth);
        EXPECT_EQ(drawn.borderWidths.w, c.borderWidth);
        EXPECT_EQ(drawn.leftBorder, 0);
        EXPECT_EQ(drawn.pass, 0);
        EXPECT_EQ(drawn.color.a, 1.0f) << "GUI.color";
    }
}

TEST_F(IMGUIManagedTest, ControlsOutsideAPassRaiseTheArgumentError)
{
    using RazezAraruz::GUI;
    using RazezAraruz::Rect;
    // Each entry uses harmless arguments, so being outside a pass is what makes the call fail. The
    // calls are stored and run later, each under its own name.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"Label",
         [] {
             GUI::Label(Rect{0, 0, 1, 1}, scripting::StringNew("a"));
         }},
        {"Box",
         [] {
             GUI::Box(Rect{0, 0, 1, 1}, scripting::StringNew("a"));
         }},
        {"Button",
         [] {
             GUI::Button(Rect{0, 0, 1, 1}, scripting::StringNew("a"));
         }},
        {"Toggle",
         [] {
             GUI::Toggle(Rect{0, 0, 1, 1}, false, scripting::StringNew("a"));
         }},
        {"DrawTexture",
         [] {
             GUI::DrawTexture(Rect{0, 0, 1, 1}, nullptr);
         }},
        {"set_skin", [] { GUI::set_skin(nullptr); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(ExceptionClassName(CatchManaged(call)), "System.ArgumentException") << name;
}

TEST_F(IMGUIManagedTest, ABoxTakesAnIDInEveryEventAndAClickNeedsItsReleaseInside)
{
    LogCapture capture;
    MonoBehaviour* behaviour = AddScript(*NewGameObject("Controls"), ControlsPanel::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* panel = static_cast<ControlsPanel*>(behaviour->GetInstance());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The clicks add up over the rows, while the changed flag tells of the row's own release. A
    // click needs both the press and the release inside, so each of rows two and three breaks one
    // half. NaN compares false with every bound, so no rect contains it.
    const struct
    {
        const char* what;
        float downX, downY, upX, upY;
        std::int32_t clicks;
        bool changed;
    } cases[] = {
        {"a click", 20, 110, 20, 110, 1, true},
        {"pressed inside, released outside", 20, 110, 300, 300, 1, false},
        {"pressed outside, released inside", 300, 300, 20, 110, 1, false},
        {"not a number", nan, nan, nan, nan, 1, false},
        {"far away", 1e30f, -1e30f, 3.4e38f, -3.4e38f, 1, false},
        {"another click", 50, 105, 60, 115, 2, true},
    };
    for (const auto& c : cases)
    {
        QueueMouse(InputEventType::kMouseDown, c.downX, c.downY);
        QueueMouse(InputEventType::kMouseUp, c.upX, c.upY);
        IMGUISendQueuedEvents();
        EXPECT_EQ(panel->clicks, c.clicks) << c.what;
        EXPECT_EQ(panel->changedAfterUp, c.changed) << c.what;
    }
    // Checked before the repaint, because the repaint is what brings the warning.
    EXPECT_EQ(capture.Count("GUI.DrawTexture"), 0u) << "no texture warning outside repaints";
    IMGUIRepaintDisplay(0);
    EXPECT_GE(capture.Count("null texture passed to GUI.DrawTexture"), 1u);
    EXPECT_TRUE(panel->skinIsDefault);
    EXPECT_EQ(panel->downAfter, panel->downBefore + 2) << "the box took the ID between";
    // The IDs in the repaint equal those in the mouse-down, so an ID remembered at the press still
    // means the same control in later events.
    EXPECT_EQ(panel->repaintBefore, panel->downBefore);
    EXPECT_EQ(panel->repaintAfter, panel->downAfter);
    EXPECT_EQ(capture.Count("Exception"), 0u);
}

// A text field's queries reach the style's own: without text the cursor sits at the padded corner and
// the index is 0; the drawing calls are for repaints only.
TEST_F(IMGUIManagedTest, AStylesCursorQueriesAndTextDrawingGoThroughItsRecord)
{
    GUIStyle* style = GUIStyle::New();
    style->get_padding()->set_left(3);
    style->get_padding()->set_top(2);
    RazezAraruz::GUIContent* content = RazezAraruz::GUIContent::get_none();
    const RazezAraruz::Rect rect{10, 20, 50, 20};
    // The text is empty, so index 4 lies past its end and the cursor stays at the start: x = 10 +
    // 3 = 13 and y = 20 + 2 = 22.
    const RazezAraruz::Vector2 at = style->GetCursorPixelPosition(rect, content, 4);
    EXPECT_EQ(at.x, 13.0f);
    EXPECT_EQ(at.y, 22.0f);
    EXPECT_EQ(style->GetCursorStringIndex(rect, content, RazezAraruz::Vector2{30, 30}), 0);
    Event* previous = Event::get_current();
    Event* mouseDown = Event::New(0);
    mouseDown->set_type(EventType::MouseDown);
    // A mouse-down is made current because the drawing calls check the type of the current event.
    // The earlier one is kept, to be put back at the end.
    Event::set_current(mouseDown);
    LogCapture capture;
    const RazezAraruz::Color white{1, 1, 1, 1};
    style->Internal_DrawCursor(rect, content, 0, white);
    style->Internal_DrawWithTextSelection(rect, content, false, false, false, true, false, 0, 0, white,
                                          white);
    EXPECT_EQ(capture.Count("Style.Draw may not be called if it is not a repaint event"), 2u);
    // Null content is refused before the event is looked at, and only in that form.
    style->Draw(rect, nullptr, 3);
    EXPECT_EQ(capture.Count("GUIContent that is null"), 1u);
    EXPECT_EQ(capture.Count("Style.Draw may not be called if it is not a repaint event"), 2u);
    // This form names no content, so it gets as far as the event check and adds the third message.
    style->Draw(rect, false, false, false, false);
    EXPECT_EQ(capture.Count("Style.Draw may not be called if it is not a repaint event"), 3u);
    // The earlier event is put back before this one is finalized; in the other order the current
    // event would for a moment have no record.
    Event::set_current(previous);
    mouseDown->Finalize();
}

// Every slot of the module's classes resolves to a binding of its own type in a program with the GUI
// (the copy buffer's binding is the platform's clipboard and comes with the platform runtime).
TEST(IMGUIManagedSlots, ResolveToFunctionsOfTheirTypes)
{
    // The colons are part of each prefix, so "RazezAraruz.GUI::" does not also match the classes
    // whose names merely begin with GUI.
    const char* const prefixes[] = {"RazezAraruz.Event::",      "RazezAraruz.GUI::",
                                    "RazezAraruz.GUIClip::",    "RazezAraruz.GUIUtility::",
                                    "RazezAraruz.GUIStyle::",   "RazezAraruz.GUIStyleState::",
                                    "RazezAraruz.RectOffset::", "RazezAraruz.GUILayoutUtility::"};
    size_t checked = 0;
    for (size_t i = 0; i < scripting::InternalCallDeclarationCount(); ++i)
    {
        const scripting::InternalCallDeclaration declaration = scripting::InternalCallDeclarationAt(i);
        const std::string signature = declaration.signature;
        bool ours = false;
        // rfind with position 0 can match only at the start of the signature, so this is a
        // starts-with test and not a search.
        for (const char* prefix : prefixes)
            ours = ours || signature.rfind(prefix, 0) == 0;
        if (!ours || signature.find("systemCopyBuffer") != std::string::npos)
            continue;
        ++checked;
        EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << signature << " called as " << declaration.typeText();
    }
    // Guards against a pass by default: if the prefixes matched nothing, the loop would check
    // nothing and still succeed.
    EXPECT_GT(checked, 100u);
}

// No GUI windows are kept: every window, before and after a move, has the empty rect.
TEST_F(IMGUIManagedTest, WindowRectsAreEmptyAndMovesChangeNothing)
{
    using RazezAraruz::GUILayoutUtility;
    using RazezAraruz::Rect;
    // The IDs include one below zero, as the lookup has to give the empty rect for any number and
    // not use it as an index.
    for (const std::int32_t window : {0, 7, -1})
    {
        GUILayoutUtility::MoveWindow(window, Rect{10, 20, 300, 200});
        const Rect rect = GUILayoutUtility::GetWindowRect(window);
        EXPECT_EQ(rect.m_XMin, 0.0f) << window;
        EXPECT_EQ(rect.m_YMin, 0.0f) << window;
        EXPECT_EQ(rect.m_Width, 0.0f) << window;
        EXPECT_EQ(rect.m_Height, 0.0f) << window;
    }
}

TEST_F(IMGUIManagedTest, GUICallsWithoutTheModuleRaiseInvalidOperation)
{
    // Stops the module while the test still runs. The fixture's teardown stops it once more, so a
    // second stop must do nothing harmful.
    StopIMGUIModule();
    // With no GUI state to work on, the call has to raise a managed exception and not follow a
    // null state.
    EXPECT_EQ(ExceptionClassName(CatchManaged([] { RazezAraruz::GUI::get_changed(); })),
              "System.InvalidOperationException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([] { RazezAraruz::GUIClip::Pop(); })),
              "System.InvalidOperationException");
}
} // namespace
} // namespace enginetests
