// The managed immediate-mode GUI on the engine: Event over its native record and the input queue,
// styles and their inner records, and the controls inside real OnGUI passes (a button clicked by a
// mouse-down and mouse-up, a toggle flipped, the GUI's colour, the display mask of GUITargetAttribute,
// ExitGUI ending a pass quietly).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Modules/IMGUI/ScriptBindings/GUIBindingSupport.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManagerKeyCodes.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kIMGUIModuleFileName);
} // namespace

// The fixture panel: a button at (10, 10, 100, 20) and a toggle at (10, 40, 100, 20); it counts
// clicks, keeps the toggle's value, and with exitOnRepaint leaves every repaint through ExitGUI.
struct GuiPanelFixture : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(GuiPanelFixture, RazezAraruz::MonoBehaviour)
    std::int32_t clicks;
    bool toggled;
    bool exitOnRepaint;

    void OnGUI()
    {
        using RazezAraruz::GUI;
        using RazezAraruz::Rect;
        if (GUI::Button(Rect{10, 10, 100, 20}, scripting::StringNew("Press")))
            ++clicks;
        toggled = GUI::Toggle(Rect{10, 40, 100, 20}, toggled, scripting::StringNew("Flag"));
        GUI::Label(Rect{10, 70, 100, 20}, scripting::StringNew("Text"));
        GUI::Box(Rect{0, 0, 120, 100}, scripting::StringNew(""));
        RazezAraruz::Event* current = RazezAraruz::Event::get_current();
        if (exitOnRepaint && current != nullptr && current->get_rawType() == RazezAraruz::EventType::Repaint)
            RazezAraruz::GUIUtility::ExitGUI();
    }
};

// A behaviour with a serialized style field.
struct StyledPanel : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(StyledPanel, RazezAraruz::MonoBehaviour)
    RazezAraruz::GUIStyle* style;
};

// A behaviour whose OnGUI targets display 1 only.
struct SecondDisplayGui : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SecondDisplayGui, RazezAraruz::MonoBehaviour)
    void OnGUI() {}
};
} // namespace enginetests

SCRIPTING_CLASS(enginetests::GuiPanelFixture, "ExportFixture", "GuiPanelFixture",
                enginetests::kExportTestAssembly)
{
    SCRIPTING_FIELD(clicks);
    SCRIPTING_FIELD(toggled);
    SCRIPTING_FIELD(exitOnRepaint);
    SCRIPTING_METHOD(OnGUI);
}

SCRIPTING_CLASS(enginetests::StyledPanel, "ExportFixture", "StyledPanel", enginetests::kExportTestAssembly)
{
    SCRIPTING_FIELD(style);
}

SCRIPTING_CLASS(enginetests::SecondDisplayGui, "ExportFixture", "SecondDisplayGui",
                enginetests::kExportTestAssembly)
{
    scripting::AddAttribute<RazezAraruz::GUITargetAttribute>(SCRIPTING_METHOD(OnGUI), std::int32_t(1));
}

namespace enginetests
{
namespace
{
using RazezAraruz::Event;
using RazezAraruz::EventType;
using RazezAraruz::GUIStyle;
using RazezAraruz::GUIStyleState;

TEST_F(IMGUIManagedTest, ANewEventIsIgnoreAndUseMarksItUsedButNotARepaint)
{
    LogCapture capture;
    Event* event = Event::New(0);
    EXPECT_EQ(event->get_rawType(), EventType::Ignore);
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
    event->set_type(EventType::Repaint);
    event->Use();
    EXPECT_EQ(event->get_rawType(), EventType::Used) << "a repaint is marked used too";
    EXPECT_EQ(capture.Count("Event.Use() should not be called for events of type Repaint"), 1u);
    event->Finalize();
}

TEST_F(IMGUIManagedTest, KeyDescriptionsSetTypeModifiersKeyCodeAndCharacter)
{
    using RazezAraruz::KeyCode;
    constexpr std::int32_t kShift = 1, kControl = 2, kAlt = 4, kCommand = 8, kFunction = 64;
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
        LogCapture capture;
        Event* event = Event::FromKeyDescription(scripting::StringNew(c.description));
        EXPECT_EQ(event->get_type(), EventType::KeyDown);
        EXPECT_EQ(std::int32_t(event->get_modifiers()), c.modifiers);
        EXPECT_EQ(std::int32_t(event->get_keyCode()), c.keyCode);
        EXPECT_EQ(std::int32_t(event->get_character()), c.character);
        EXPECT_EQ(capture.Count("Unable to find key name"), 0u);
        event->Finalize();
    }
    // Prefixes alone, or a name of nothing: one error, key code 0, the prefixes' modifiers kept.
    for (const char* unknown : {"#", "^nokey"})
    {
        SCOPED_TRACE(unknown);
        LogCapture capture;
        Event* event = Event::FromKeyDescription(scripting::StringNew(unknown));
        EXPECT_EQ(event->get_keyCode(), KeyCode::None);
        EXPECT_NE(std::int32_t(event->get_modifiers()), 0);
        EXPECT_EQ(capture.Count("Unable to find key name"), 1u);
        event->Finalize();
    }
}

TEST_F(IMGUIManagedTest, EventsAreEqualByKindAndHashAlike)
{
    auto key = [](const char* description, std::int32_t extraModifiers)
    {
        Event* event = Event::FromKeyDescription(scripting::StringNew(description));
        event->set_modifiers(
            RazezAraruz::EventModifiers(std::int32_t(event->get_modifiers()) | extraModifiers));
        return event;
    };
    Event* a = key("#a", 0);
    Event* capsA = key("#a", 32);
    Event* b = key("#b", 0);
    EXPECT_TRUE(a->Equals(capsA)) << "bit 32 is ignored";
    EXPECT_EQ(a->GetHashCode(), (97 * 37) | 1);
    EXPECT_FALSE(a->Equals(b));
    EXPECT_FALSE(a->Equals(nullptr));
    EXPECT_FALSE(a->Equals(scripting::StringNew("a")));
    Event* repaint = Event::New(0);
    Event* repaintToo = Event::New(0);
    repaint->set_type(EventType::Repaint);
    repaintToo->set_type(EventType::Repaint);
    EXPECT_FALSE(repaint->Equals(repaintToo)) << "pass events are never equal";
    EXPECT_TRUE(repaint->Equals(repaint));
    EXPECT_EQ(repaint->GetHashCode(), 37);
    for (Event* event : {a, capsA, b, repaint, repaintToo})
        event->Finalize();
}

TEST_F(IMGUIManagedTest, OneMasterEventFollowsTheDisplays)
{
    Event::Internal_MakeMasterEventCurrent(0);
    Event* master = Event::get_current();
    ASSERT_NE(master, nullptr);
    Event::Internal_MakeMasterEventCurrent(1);
    EXPECT_EQ(Event::get_current(), master);
}

TEST_F(IMGUIManagedTest, TheSharedTemporaryContentIsReusedAndCleared)
{
    using RazezAraruz::GUIContent;
    GUIContent* first = GUIContent::Temp(scripting::StringNew("one"));
    GUIContent* second = GUIContent::Temp(scripting::StringNew("two"));
    ASSERT_EQ(first, second);
    EXPECT_TRUE(scripting::StringEqualsUtf8(first->get_text(), "two"));
    EXPECT_NE(first, GUIContent::get_none());
    GUIContent::ClearSharedContents();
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
    EXPECT_THROW(copy->ConstructCopy(nullptr), scripting::ExceptionCarrier);
}

TEST_F(IMGUIManagedTest, ExitRequestsStateObjectsAndTheHooksWithoutAContainer)
{
    using RazezAraruz::GUIExitSignal;
    using RazezAraruz::GUIUtility;
    auto* signal = static_cast<GUIExitSignal*>(scripting::ObjectNew(GUIExitSignal::ManagedClass()));
    auto* wrapped = static_cast<scripting::Exception*>(
        scripting::ObjectNew(scripting::TargetInvocationException::ManagedClass()));
    wrapped->m_InnerException = signal;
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
    EXPECT_EQ(GUIUtility::GetControlState(
                  scripting::ClassGetSystemType(RazezAraruz::SliderState::ManagedClass()), 7),
              slider);
    scripting::Object* scroll = GUIUtility::GetControlState(
        scripting::ClassGetSystemType(RazezAraruz::ScrollViewState::ManagedClass()), 7);
    EXPECT_EQ(scroll->m_Class, RazezAraruz::ScrollViewState::ManagedClass());
    EXPECT_NE(GUIUtility::GetControlState(
                  scripting::ClassGetSystemType(RazezAraruz::SliderState::ManagedClass()), 7),
              slider);

    // Outside a pass, and with no hooks installed.
    EXPECT_THROW(GUIUtility::CheckInsideGUIPass(), scripting::ExceptionCarrier);
    EXPECT_FALSE(GUIUtility::ProcessEvent(1, nullptr));
    EXPECT_FALSE(GUIUtility::EndContainerGUIFromException(signal));
    GUIUtility::TakeCapture();
    GUIUtility::RemoveCapture();
}

// The managed key codes: one member per code the input manager names, and None.
TEST(KeyCodeMembers, OneMemberPerNamedCode)
{
    ASSERT_TRUE(BuildKeyNameTable());
    for (std::int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        SCOPED_TRACE(code);
        const std::string member = RazezAraruz::KeyCodeMemberName(code);
        const bool named = code == 0 || KeyCodeToName(code)[0] != '\0';
        EXPECT_EQ(!member.empty(), named) << KeyCodeToName(code);
        if (member.empty())
            continue;
        RazezAraruz::KeyCode parsed = RazezAraruz::KeyCode::None;
        ASSERT_TRUE(RazezAraruz::KeyCodeFromMemberName(member, parsed)) << member;
        EXPECT_EQ(std::int32_t(parsed), code) << member << " names one code";
    }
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
    EXPECT_FALSE(Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), EventType::KeyDown);

    QueueMouse(InputEventType::kMouseDown, 12.0f, 34.0f);
    QueueMouse(InputEventType::kMouseUp, 1.0f, 2.0f);
    ASSERT_TRUE(Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), EventType::MouseDown);
    EXPECT_EQ(event->get_mousePosition().x, 12.0f);
    EXPECT_EQ(event->get_mousePosition().y, 34.0f);
    EXPECT_EQ(GetInputEventQueue()->GetEventCount(), 1u);
    EXPECT_FALSE(Event::PopEvent(nullptr));
    EXPECT_EQ(GetInputEventQueue()->GetEventCount(), 1u);
    event->Finalize();
}

TEST_F(IMGUIManagedTest, ADisabledGUIReadsAKeyDownAsIgnoreWhileTheRawTypeStays)
{
    GUIState* state = GetGUIStateForDisplay(0);
    ASSERT_NE(state, nullptr);
    Event* event = Event::New(0);
    event->set_type(EventType::KeyDown);
    EXPECT_EQ(event->get_type(), EventType::KeyDown);
    state->m_Enabled = false;
    EXPECT_EQ(event->get_type(), EventType::Ignore);
    EXPECT_EQ(event->get_rawType(), EventType::KeyDown);
    event->set_type(EventType::Repaint);
    EXPECT_EQ(event->get_type(), EventType::Repaint);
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
    EXPECT_EQ(&state->GetEvent(), event->m_Ptr);
    event->Finalize();
    EXPECT_EQ(event->m_Ptr, nullptr);
    EXPECT_EQ(state->GetEvent().type, int32_t(EventType::KeyUp));
    EXPECT_EQ(state->GetEvent().displayIndex, 2);
}

TEST_F(IMGUIManagedTest, MembersOfARecordlessEventOrStyleRaiseArgumentNull)
{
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
    style->set_name(nullptr);
    scripting::String* name = style->get_name();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(scripting::StringLength(name), 0);

    auto* first = static_cast<unsigned char*>(style->GetStyleStatePtr(0));
    auto* last = static_cast<unsigned char*>(style->GetStyleStatePtr(7));
    EXPECT_EQ(last - first, std::ptrdiff_t(7 * sizeof(GUIStyleStateValues)));
    EXPECT_EQ(sizeof(GUIStyleStateValues), 20u);
    EXPECT_EQ(style->GetStyleStatePtr(8), nullptr);
    EXPECT_EQ(style->GetRectOffsetPtr(-1), nullptr);

    RazezAraruz::Color red{1, 0, 0, 1};
    style->get_hover()->set_textColor(red);
    auto* record = static_cast<GUIStyleRecord*>(style->m_Ptr);
    EXPECT_EQ(record->values.m_States[1].m_TextColor.r, 1.0f);
    EXPECT_EQ(style->get_hover()->m_SourceStyle, style);

    RazezAraruz::RectOffset* padding = style->get_padding();
    padding->set_left(1);
    padding->set_right(2);
    padding->set_top(3);
    padding->set_bottom(4);
    EXPECT_EQ(record->values.m_Padding.m_Top, 3);
    const RazezAraruz::Rect removed = padding->Remove(RazezAraruz::Rect{0, 0, 10, 10});
    EXPECT_EQ(removed.m_XMin, 1.0f);
    EXPECT_EQ(removed.m_YMin, 3.0f);
    EXPECT_EQ(removed.m_Width, 7.0f);
    EXPECT_EQ(removed.m_Height, 3.0f);
    RazezAraruz::RectOffset* margin = style->get_margin();
    margin->set_left(5);
    margin->set_right(7);
    EXPECT_EQ(margin->get_horizontal(), 12);
    EXPECT_EQ(margin->get_vertical(), 0);

    style->set_fontSize(13);
    auto* copy = static_cast<GUIStyle*>(scripting::ObjectNew(GUIStyle::ManagedClass()));
    copy->ConstructCopy(style);
    EXPECT_EQ(copy->get_fontSize(), 13);
    EXPECT_EQ(copy->get_hover()->get_textColor().r, 1.0f);
    EXPECT_NE(copy->m_Ptr, style->m_Ptr);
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
        if (table == nullptr)
            continue;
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
    const ScriptingConverterTableHooks running = GetScriptingConverterTableHooks();
    ASSERT_NE(running.create, nullptr);

    StopIMGUIModule();
    EXPECT_EQ(GetGUIStyleScriptingClass(), nullptr);
    EXPECT_EQ(KindsWithStyleRow(), 0u) << "the tables are made again without the row";
    EXPECT_NE(GetScriptingConverterTableHooks().create, running.create) << "the outer hooks are back";

    // A domain load with the module running gives the class through the create hook.
    ASSERT_TRUE(StartIMGUIModule());
    EXPECT_EQ(KindsWithStyleRow(), 5u);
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
    auto* panel = static_cast<StyledPanel*>(behaviour->GetInstance());
    GUIStyle* style = GUIStyle::New();
    style->set_name(scripting::StringNew("panel"));
    style->set_fontSize(13);
    style->get_padding()->set_top(4);
    panel->style = style;

    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*behaviour, bytes, 0));
    panel->style = nullptr;
    ASSERT_TRUE(ReadObjectFromMemory(*behaviour, bytes, 0));
    GUIStyle* read = panel->style;
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, style);
    EXPECT_EQ(read->get_fontSize(), 13);
    EXPECT_EQ(read->get_padding()->get_top(), 4);
    scripting::String* name = read->get_name();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(scripting::StringLength(name), 5);
}

TEST_F(IMGUIManagedTest, AStandaloneStateStartsBlackAndOpaque)
{
    auto* state = static_cast<GUIStyleState*>(scripting::ObjectNew(GUIStyleState::ManagedClass()));
    state->Construct();
    const RazezAraruz::Color color = state->get_textColor();
    EXPECT_EQ(color.r, 0.0f);
    EXPECT_EQ(color.a, 1.0f);
    EXPECT_EQ(state->get_background(), nullptr);
    state->Finalize();
    EXPECT_EQ(state->m_Ptr, nullptr);
}

TEST_F(IMGUIManagedTest, TheFifthContentConversionReusesTheFirstRecord)
{
    RazezAraruz::GUIContent* content = RazezAraruz::GUIContent::New(scripting::StringNew("ab"));
    GUIContent* converted[5];
    for (GUIContent*& slot : converted)
        slot = &GUIContentFromManagedTemp(content);
    EXPECT_EQ(converted[0], converted[4]);
    EXPECT_NE(converted[0], converted[1]);
    EXPECT_EQ(converted[4]->text, u"ab");
    LogCapture capture;
    EXPECT_TRUE(GUIContentFromManagedTemp(nullptr).text.empty());
    EXPECT_EQ(capture.Count("GUIContent is null. Use GUIContent.none."), 1u);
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
    EXPECT_EQ(GetGUIStateForDisplay(0)->GetClipState().GetClipCount(), 0u);
}

TEST_F(IMGUIManagedTest, TheTargetAttributeGivesTheDisplayMask)
{
    MonoBehaviour* first = AddScript(*NewGameObject("First"), GuiPanelFixture::ManagedClass());
    MonoBehaviour* second = AddScript(*NewGameObject("Second"), SecondDisplayGui::ManagedClass());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetGUITargetMask(), 1);
    EXPECT_EQ(second->GetGUITargetMask(), 2);
}

TEST_F(IMGUIManagedTest, TheGUIsValuesAreTheCurrentStates)
{
    using RazezAraruz::GUI;
    GUIState* state = GetCurrentGUIContextState();
    ASSERT_NE(state, nullptr);
    GUI::set_color(RazezAraruz::Color{0.5f, 0.25f, 1, 1});
    EXPECT_EQ(state->m_Color.g, 0.25f);
    GUI::set_enabled(false);
    EXPECT_FALSE(state->m_Enabled);
    EXPECT_FALSE(GUI::get_enabled());
    GUI::set_enabled(true);
    GUI::set_changed(true);
    EXPECT_TRUE(state->m_Changed);
    EXPECT_TRUE(GUI::get_usePageScrollbars());
    RazezAraruz::GUIUtility::set_keyboardControl(-1);
    EXPECT_EQ(RazezAraruz::GUIUtility::get_keyboardControl(), 0);
    LogCapture capture;
    ASSERT_NE(GUI::get_skin(), nullptr);
    // Without a built-in skin every mode gets the one made in code, and the miss is reported once.
    EXPECT_EQ(RazezAraruz::GUIUtility::GetDefaultSkin(0), RazezAraruz::GUIUtility::GetDefaultSkin(2));
    EXPECT_EQ(capture.Count("Failed to find default skin in editor resources!"), 1u);
    scripting::String* name = GUI::get_skin()->get_button()->get_name();
    std::string text;
    scripting::StringToUtf8(name, text);
    EXPECT_EQ(text, "button");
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
    const RazezAraruz::Vector2 at = style->GetCursorPixelPosition(rect, content, 4);
    EXPECT_EQ(at.x, 13.0f);
    EXPECT_EQ(at.y, 22.0f);
    EXPECT_EQ(style->GetCursorStringIndex(rect, content, RazezAraruz::Vector2{30, 30}), 0);
    Event* previous = Event::get_current();
    Event* mouseDown = Event::New(0);
    mouseDown->set_type(EventType::MouseDown);
    Event::set_current(mouseDown);
    LogCapture capture;
    const RazezAraruz::Color white{1, 1, 1, 1};
    style->Internal_DrawCursor(rect, content, 0, white);
    style->Internal_DrawWithTextSelection(rect, content, false, false, false, true, false, 0, 0, white,
                                          white);
    EXPECT_EQ(capture.Count("Style.Draw may not be called if it is not a repaint event"), 2u);
    Event::set_current(previous);
    mouseDown->Finalize();
}

// Every slot of the module's classes resolves to a binding of its own type in a program with the GUI
// (the copy buffer's binding is the platform's clipboard and comes with the platform runtime).
TEST(IMGUIManagedSlots, ResolveToFunctionsOfTheirTypes)
{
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
        for (const char* prefix : prefixes)
            ours = ours || signature.rfind(prefix, 0) == 0;
        if (!ours || signature.find("systemCopyBuffer") != std::string::npos)
            continue;
        ++checked;
        EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << signature << " called as " << declaration.typeText();
    }
    EXPECT_GT(checked, 100u);
}

// No GUI windows are kept: every window, before and after a move, has the empty rect.
TEST_F(IMGUIManagedTest, WindowRectsAreEmptyAndMovesChangeNothing)
{
    using RazezAraruz::GUILayoutUtility;
    using RazezAraruz::Rect;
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
    StopIMGUIModule();
    EXPECT_EQ(ExceptionClassName(CatchManaged([] { RazezAraruz::GUI::get_changed(); })),
              "System.InvalidOperationException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([] { RazezAraruz::GUIClip::Pop(); })),
              "System.InvalidOperationException");
}
} // namespace
} // namespace enginetests
