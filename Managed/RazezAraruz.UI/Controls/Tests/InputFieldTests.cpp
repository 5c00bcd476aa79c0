// The input field: every character filter, the content-type table, the character limit, text
// setting and masking; the in-place path's keys (deletion at the ends, single-line characters,
// returns, escape, word jumps, the typing cap); the keyboard path against a host keyboard (returns
// and their stand-ins, cancel restoring, the typing cap).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsTexts.h"
#include "Managed/RazezAraruz.UI/Controls/InputFieldChars.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/FakeHostKeyboard.h"
#include "Managed/RazezAraruz.UI/Controls/UIInputField.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
namespace
{
using RazezAraruz::Event;
using RazezAraruz::EventModifiers;
using RazezAraruz::EventType;
using RazezAraruz::TouchScreenKeyboardType;
using namespace RazezAraruz::UI;

// Stands for the user's typing. The whole text is replaced, not appended to, and a field under
// test sees it when its next LateUpdate reads the keyboard, so each use is followed by that call.
void SetKeyboardText(const std::string& text)
{
    FakeHostKeyboard::SetText(text);
}

// The system copy buffer, standing in for the player's binding (fixed storage, no allocation).
std::array<char16_t, 256> g_CopyBuffer{};
// Kept apart from the array because the stored text has no terminator. Zero reads back as an empty
// string.
std::size_t g_CopyLength = 0;
// Builds a new managed string on each call from the first g_CopyLength units, so what a test reads
// back does not change when the buffer is written again.
scripting::String* GetCopyBuffer()
{
    return scripting::StringNewUtf16(g_CopyBuffer.data(), g_CopyLength);
}
// Copies the UTF-16 units out, so no reference to the managed string is held between calls. A text
// of more than 256 units is cut to the first 256. The tests copy a few characters, far below that.
void SetCopyBuffer(scripting::String* value)
{
    const char16_t* chars = scripting::StringChars(value);
    const auto length = static_cast<std::size_t>(scripting::StringLength(value));
    g_CopyLength = length < g_CopyBuffer.size() ? length : g_CopyBuffer.size();
    for (std::size_t i = 0; i < g_CopyLength; ++i)
        g_CopyBuffer[i] = chars[i];
}

// The field's value-changed events heard.
int g_Heard = 0;
// A managed class, because the field's events and validator call through delegates bound to
// methods found by name. Its member list is one include file read three times: here to declare,
// and near the end of the file to define and to register. A method added to the list therefore
// needs a body here as well.
struct InputListener : scripting::Object
{
    SCRIPTING_OBJECT(InputListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Tests/InputListener.members.inc"
};

inline void InputListener::Heard(scripting::String*)
{
    // The counter is global and not per listener, so events from every field of a test add up.
    // Tests zero it just before the step they measure, since setting up the text raises events
    // too.
    ++g_Heard;
}
// Returns the character to insert, or 0 to drop it. It accepts a character only when the index is
// the end of the text passed with it, which turns a wrong index from the field into missing
// characters. With the text "b" and index 1, 'a' becomes 'A'. With the same text and index 2 it is
// dropped.
inline std::uint16_t InputListener::Validate(scripting::String* text, std::int32_t index, std::uint16_t c)
{
    if (c == u'x' || index != scripting::StringLength(text))
        return 0;
    return c == u'a' ? u'A' : c;
}

class InputFieldTest : public ControlsTest
{
protected:
    // The fake keyboard is process-wide, so text, status or a creation count from an earlier test
    // is wiped before its calls are installed.
    void SetUp() override
    {
        ControlsTest::SetUp();
        FakeHostKeyboard::Reset();
        g_Heard = 0;
        SetHostKeyboardCalls(&FakeHostKeyboard::Calls());
    }
    // The native blocks are given back first, while the fields and their graphics can still be
    // reached through m_Fields. The base class tears down last.
    void TearDown() override
    {
        // The fields' key events give back their native records (otherwise freed by the finalizer).
        // and the generators their native blocks.
        for (InputField* field : m_Fields)
        {
            // Slots are filled from the front, so a test with one field leaves three null ones.
            if (field == nullptr)
                continue;
            if (field->m_KeyEvent != nullptr)
                field->m_KeyEvent->Finalize();
            if (field->m_LabelGenerator != nullptr)
                field->m_LabelGenerator->Dispose();
            if (UIText* text = field->m_TextGraphic; text != nullptr)
                for (RazezAraruz::TextGenerator* generator : {text->m_Generator, text->m_LayoutGenerator})
                    if (generator != nullptr)
                        generator->Dispose();
        }
        // The script the engine's AddComponent made for the caret object's layout element.
        if (MonoScript* script = FindMonoScriptByClass(LayoutElement::ManagedClass()))
            DestroyObjectImmediately(script, true);
        // Takes back the answer a test forced with true or false. KeyboardReturnsCancelAndTheCap
        // forces nothing and checks what the device itself says, so a value left behind by another
        // test would break it.
        SetKeyboardSupportForTests(std::nullopt);
        SetHostKeyboardCalls(nullptr);
        ControlsTest::TearDown();
    }
    // Lists what TearDown must release. The storage is fixed at four, and NewField returns null
    // when it is full, so a test that makes more fields has to release them itself and reset
    // m_FieldCount, as WordJumpsAndLineMoves does.
    std::array<InputField*, 4> m_Fields{};
    std::size_t m_FieldCount = 0;
    // The native font is queued for destruction at teardown by its instance ID, and the caller
    // gets the managed object for it. The box font's fixed advance of 6 units and line height of
    // 12 are what the window, caret and press tests calculate with.
    RazezAraruz::Font* NewFont()
    {
        auto* font = static_cast<::Font*>(NewObjectOfType(::Font::GetClassRuntimeType()));
        DestroyAtTearDown(font->GetInstanceID());
        MakeIntoBoxFont(*font);
        return static_cast<RazezAraruz::Font*>(ManagedObjectForNative(font));
    }
    // A field with a text graphic in a box font, and a current event system.
    InputField* NewField(RazezAraruz::Vector2 labelSize = RazezAraruz::Vector2{200, 20})
    {
        // One event system serves all fields of a test. Another is made only when none is current,
        // as tests may call this more than once.
        if (RazezAraruz::EventSystems::EventSystem::get_current() == nullptr)
            NewEventSystem();
        InputField* field = NewControl<InputField>("Field");
        // Callers check for null with an assertion before they use the field. With all four slots
        // taken the result is null as well.
        if (field == nullptr || m_FieldCount == m_Fields.size())
            return nullptr;
        m_Fields[m_FieldCount++] = field;
        RazezAraruz::GameObject* label =
            NewPlaced("Text", RazezAraruz::Vector2{0, 0}, labelSize, field->get_gameObject());
        UIText* text = AddScriptTo<UIText>(label);
        text->set_font(NewFont());
        field->set_textGraphic(text);
        // Connects the field to g_Heard. Every field made here counts its value changes there from
        // now on, including those raised by a test's own set_text calls.
        auto* listener = static_cast<InputListener*>(scripting::ObjectNew(InputListener::ManagedClass()));
        ListenTo(field->get_onValueChanged(), listener, "Heard");
        return field;
    }
    static scripting::String* S(const char16_t* text)
    {
        // The length stops at the first zero unit, so a text with a zero inside cannot be made
        // this way. TheLimitTextSettingAndTheMask passes an explicit count for that. The pointer
        // must not be null.
        return scripting::StringNewUtf16(text, std::char_traits<char16_t>::length(text));
    }
    static std::u16string U(scripting::String* text)
    {
        const char16_t* chars = scripting::StringChars(text);
        // A null string turns into a visible marker, so a failed comparison tells null from empty.
        return chars != nullptr ? std::u16string(chars, scripting::StringLength(text)) : u"<null>";
    }
    // Begins an edit and runs the frame that starts it.
    static void StartEdit(InputField* field)
    {
        // BeginEditing alone does not start the edit, LateUpdate does. Calling it by hand avoids
        // running a whole engine frame. An in-place edit starts with the whole text selected,
        // anchor at the end and focus at 0, so tests that need a plain caret move it afterwards.
        field->BeginEditing();
        field->LateUpdate();
    }
    // Edits in place with the caret drawn (the field hides the platform's input line).
    static void EditInPlace(InputField* field)
    {
        // Both settings come before the edit starts. The first keeps the field off the host
        // keyboard, and the second makes it draw its own caret. Without the second no caret object
        // appears, as TheCaretObjectAndQuad checks.
        SetKeyboardSupportForTests(false);
        field->set_hideNativeInput(true);
        StartEdit(field);
    }
    // A field of the label size and line mode holding the text, edited in place.
    InputField* NewEditedField(RazezAraruz::Vector2 labelSize, InputLineMode mode, const char16_t* text)
    {
        InputField* field = NewField(labelSize);
        if (field == nullptr)
            return nullptr;
        // The mode goes first because setting text in SingleLine drops line feeds: "one\ntwo"
        // would be stored as "onetwo" and the later mode change could not bring the break back.
        field->set_lineMode(mode);
        field->set_text(S(text));
        EditInPlace(field);
        return field;
    }
    // What is drawn, which can differ from get_text: it may be the mask, or just the part of the
    // text that fits the label.
    static std::u16string Label(InputField* field) { return U(field->get_textGraphic()->get_text()); }
    // The caret mesh's vertex positions (none before the first caret rebuild).
    static std::vector<RazezAraruz::Vector3> CaretVertices(InputField* field)
    {
        // A quad gives four vertices. An empty result means either no mesh yet or a mesh without a
        // caret, so a test that must tell the two apart looks at m_CaretMesh itself.
        std::vector<RazezAraruz::Vector3> out;
        if (field->m_CaretMesh == nullptr)
            return out;
        scripting::Array* vertices = field->m_CaretMesh->get_vertices();
        const auto* data = scripting::ArrayData<RazezAraruz::Vector3>(vertices);
        for (std::size_t i = 0; i < scripting::ArrayLength(vertices); ++i)
            out.push_back(data[i]);
        return out;
    }
    // A left-button pointer record at the screen point.
    static RazezAraruz::EventSystems::PointerEventRecord* PointerAt(float x, float y)
    {
        auto* record = Pointer(RazezAraruz::EventSystems::EventSystem::get_current(),
                               RazezAraruz::EventSystems::PointerButton::Left);
        record->set_position(RazezAraruz::Vector2{x, y});
        return record;
    }
    // Hands one key press straight to the field without the input queue. A keyCode of 0 with a
    // character stands for typed text. A key with character 0 stands for a pure command such as an
    // arrow.
    static void Key(InputField* field, std::int32_t keyCode, std::uint16_t character = 0,
                    EventModifiers modifiers = EventModifiers::None)
    {
        Event* event = Event::New(0);
        event->set_type(EventType::KeyDown);
        event->set_keyCode(RazezAraruz::KeyCode(keyCode));
        event->set_character(character);
        event->set_modifiers(modifiers);
        // ProcessKeyEvent reports through its result that the edit is over, and the ending is done
        // here. The escape and return checks depend on this, since they look at get_isEditing
        // right after the key.
        if (field->ProcessKeyEvent(event) == KeyResult::EndEdit)
            field->EndEditing();
        // Gives back the event's native record at once instead of waiting for the finalizer. The
        // field must not be expected to use the event after this.
        event->Finalize();
    }
};

// One run through what the field's tests use (the listener and validator classes, the field's class
// records and events, both edit paths, the stand-in copy buffer, the event queue), so their first-use
// state exists before the first test.
class InputFieldWarmUp : public enginetests::WarmUpRun<InputFieldTest>
{
protected:
    // Nothing is asserted here. The steps are ordered so that each path starts from a usable
    // state, and a missing field, queue or validator method only skips its part.
    void Exercise() override
    {
        // The bindings are put in place before any key is sent, because the cut, copy and paste
        // shortcuts below go through them.
        scripting::InternalCallRegisterFunction(RazezAraruz::GUIUtility::s_get_systemCopyBuffer.Signature(),
                                                &GetCopyBuffer);
        scripting::InternalCallRegisterFunction(RazezAraruz::GUIUtility::s_set_systemCopyBuffer.Signature(),
                                                &SetCopyBuffer);
        InputField* field = NewField();
        if (field == nullptr)
            return;
        auto* target = static_cast<InputListener*>(scripting::ObjectNew(InputListener::ManagedClass()));
        scripting::MethodRecord* method =
            scripting::ClassFindMethod(target->m_Class, "Validate", 3, scripting::kFindInstanceOnly);
        // Walks the content types by number, 0 to 9, as many as TheContentTypeTable has rows. A
        // type added beyond 9 would not be warmed up until the bound is raised.
        for (int type = 0; type <= 9; ++type)
        {
            field->set_contentType(static_cast<InputContentType>(type));
            field->set_text(S(u"a-1.b' @c"));
            for (std::int32_t filter = 0; filter <= 6; ++filter)
            {
                // Written to the member directly, so the filter changes and the content type set
                // above stays.
                field->m_CharacterFilter = static_cast<CharacterFilter>(filter);
                field->FilterChar(field->m_Text, 1, u'x');
            }
        }
        // The loop ended on the last content type, so the plain one is restored before typing, and
        // its text passes unfiltered.
        field->set_contentType(InputContentType::PlainText);
        StartEdit(field);
        SetKeyboardText("typed\n");
        field->LateUpdate();
        // The field takes status 2 as a cancel, so the next LateUpdate runs the restoring path.
        // Creating a keyboard sets the status back to 0, which is why nothing clears it here.
        FakeHostKeyboard::Get().status = 2;
        field->LateUpdate();
        SetKeyboardSupportForTests(false);
        StartEdit(field);
        // Codes from 97 to 120 are sent with Control, so they act as shortcuts. The others carry
        // no modifier. Escape (27) is last because it ends the edit, and any key after it would
        // reach a field that is not editing.
        for (std::int32_t key : {8, 127, 276, 275, 273, 274, 278, 279, 97, 99, 118, 120, 0, 27})
            Key(field, key, u'x', key >= 97 && key <= 120 ? EventModifiers::Control : EventModifiers::None);
        StartEdit(field);
        field->AppendText(S(u"typed"));
        // With the command queued, the HandleSelectionUpdate call below has something to take from
        // the queue.
        if (GUIEventManager* queue = GetInputEventQueue())
        {
            InputEvent command;
            command.type = static_cast<InputEventType>(EventType::ExecuteCommand);
            command.commandName = kSelectAllCommandName;
            queue->QueueEvent(command);
        }
        field->HandleSelectionUpdate(RazezAraruz::EventSystems::UIEventRecord::New(
            RazezAraruz::EventSystems::EventSystem::get_current()));
        field->EndEditing();
        // The delegate can be built only if the method was found. Without it the text below is
        // still set, just without a validator.
        if (method != nullptr)
            field->set_onValidateChar(static_cast<CharValidator*>(
                scripting::DelegateNew(CharValidator::ManagedClass(), target, method, nullptr)));
        field->set_text(S(u"validated"));
        // Disabling removes the callbacks from the text graphic and enabling adds them again, so
        // both directions have run once.
        field->set_enabled(false);
        field->set_enabled(true);
        // The display: the caret object and mesh, blinking, presses and a drag scrolling outside.
        field->set_onValidateChar(nullptr);
        field->set_lineMode(InputLineMode::MultiLineReturnBreaks);
        field->set_text(S(u"one\ntwo\nthree"));
        EditInPlace(field);
        // The presses below are placed by the layout of the drawn text, so one frame has to draw
        // it first.
        FrameWithCanvasUpdate();
        field->HandlePointerDown(PointerAt(0, 0));
        field->HandleDragStart(PointerAt(0, 0));
        field->HandleDrag(PointerAt(500, 500));
        // Half a second in all. The scroll routine started by the drag waits 0.1 s between steps
        // for multi-line text, so it gets to move several times.
        RunFrames(10, 0.05);
        field->HandleDragEnd(PointerAt(0, 0));
        field->SelectAll();
        field->RequestCaretRebuild();
        FrameWithCanvasUpdate();
        field->EndEditing();
        FrameWithCanvasUpdate();
        // Leaves the field without callbacks and without a caret mesh.
        field->set_enabled(false);
    }
};

void RunInputFieldWarmUp()
{
    InputFieldWarmUp warm;
    warm.Run();
}
// The initializer registers the warm-up during static initialization, before main runs any test.
// The value itself is never read, hence the attribute.
[[maybe_unused]] const bool g_InputFieldWarmUpAdded = enginetests::AddTestWarmUp(&RunInputFieldWarmUp);

// Each row puts one text, selection and filter into the field and asks about one character. The
// answer is 0 for a refused character, otherwise the character to insert, which may differ in case
// from the typed one.
TEST_F(InputFieldTest, EveryFilterCase)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    struct Case
    {
        CharacterFilter filter;
        const char16_t* text;
        std::int32_t index;
        std::int32_t anchor;
        std::int32_t focus;
        char16_t typed;
        char16_t expected;
    };
    // Some rows depend on neighbours or selection. In "-5" a digit at 0 is refused because it
    // would stand before the minus, but it passes when the selection covers the minus, in either
    // direction. In "J x" a space at 1 is refused because one already follows, while "Jx" takes
    // it. In "a." a dot at 1 is refused because the next character is a dot. Filter 7 is none of
    // the named filters and refuses the character.
    const Case cases[] = {
        {CharacterFilter::Integer, u"", 0, 0, 0, u'-', u'-'},
        {CharacterFilter::Integer, u"12", 2, 2, 2, u'-', 0},
        {CharacterFilter::Integer, u"12", 0, 0, 0, u'-', u'-'},
        {CharacterFilter::Integer, u"-5", 0, 0, 0, u'7', 0},
        {CharacterFilter::Integer, u"-5", 0, 0, 1, u'7', u'7'},
        {CharacterFilter::Integer, u"-5", 0, 2, 0, u'7', u'7'},
        {CharacterFilter::Integer, u"12", 1, 1, 1, u'9', u'9'},
        {CharacterFilter::Integer, u"12", 1, 1, 1, u'.', 0},
        {CharacterFilter::Integer, u"12", 1, 1, 1, u'a', 0},
        {CharacterFilter::Decimal, u"1", 1, 1, 1, u'.', u'.'},
        {CharacterFilter::Decimal, u"1.5", 3, 3, 3, u'.', 0},
        {CharacterFilter::Decimal, u"1.5", 3, 3, 3, u'4', u'4'},
        {CharacterFilter::Alphanumeric, u"", 0, 0, 0, u'Z', u'Z'},
        {CharacterFilter::Alphanumeric, u"", 0, 0, 0, u'z', u'z'},
        {CharacterFilter::Alphanumeric, u"", 0, 0, 0, u'0', u'0'},
        {CharacterFilter::Alphanumeric, u"", 0, 0, 0, u'_', 0},
        {CharacterFilter::Alphanumeric, u"", 0, 0, 0, u'\u00e9', 0},
        {CharacterFilter::PersonName, u"", 0, 0, 0, u'j', u'J'},
        {CharacterFilter::PersonName, u"x", 1, 1, 1, u'A', u'a'},
        {CharacterFilter::PersonName, u"Jo ", 3, 3, 3, u'b', u'B'},
        {CharacterFilter::PersonName, u"O'", 2, 2, 2, u'N', u'N'},
        {CharacterFilter::PersonName, u"x", 1, 1, 1, u'\u00e9', u'\u00e9'},
        {CharacterFilter::PersonName, u"", 0, 0, 0, u'\u00e9', u'\u00c9'},
        {CharacterFilter::PersonName, u"Jo ", 3, 3, 3, u' ', 0},
        {CharacterFilter::PersonName, u"O'", 2, 2, 2, u' ', 0},
        {CharacterFilter::PersonName, u"Jo", 2, 2, 2, u' ', u' '},
        {CharacterFilter::PersonName, u"J x", 1, 1, 1, u' ', 0},
        {CharacterFilter::PersonName, u"Jx", 1, 1, 1, u' ', u' '},
        {CharacterFilter::PersonName, u"O'Neil", 6, 6, 6, u'\'', 0},
        {CharacterFilter::PersonName, u"O", 1, 1, 1, u'\'', u'\''},
        {CharacterFilter::PersonName, u"Jo ", 3, 3, 3, u'\'', 0},
        {CharacterFilter::PersonName, u"Jo", 2, 2, 2, u'1', 0},
        {CharacterFilter::Email, u"", 0, 0, 0, u'a', u'a'},
        {CharacterFilter::Email, u"a", 1, 1, 1, u'@', u'@'},
        {CharacterFilter::Email, u"a@b", 3, 3, 3, u'@', 0},
        {CharacterFilter::Email, u"", 0, 0, 0, u'.', u'.'},
        {CharacterFilter::Email, u"ab", 1, 1, 1, u'.', u'.'},
        {CharacterFilter::Email, u"a.", 1, 1, 1, u'.', 0},
        {CharacterFilter::Email, u"a.b", 0, 0, 0, u'.', 0},
        {CharacterFilter::Email, u"ab.", 3, 3, 3, u'.', 0},
        {CharacterFilter::Email, u"", 0, 0, 0, u'`', u'`'},
        {CharacterFilter::Email, u"", 0, 0, 0, u'~', u'~'},
        {CharacterFilter::Email, u"", 0, 0, 0, u'\'', u'\''},
        {CharacterFilter::Email, u"", 0, 0, 0, u'(', 0},
        {static_cast<CharacterFilter>(7), u"", 0, 0, 0, u'a', 0},
        {CharacterFilter::None, u"", 0, 0, 0, u'(', u'('},
    };
    for (const Case& c : cases)
    {
        // The members are written directly, so the row's selection and text stay exactly as given.
        // Setting the text the usual way would clean it and could move the caret.
        field->m_CharacterFilter = c.filter;
        field->m_Text = S(c.text);
        field->m_CaretAnchor = c.anchor;
        field->m_CaretFocus = c.focus;
        EXPECT_EQ(field->FilterChar(field->m_Text, c.index, c.typed), c.expected)
            << "filter " << static_cast<int>(c.filter) << " text '" << Utf8(S(c.text)) << "' index "
            << c.index << " char " << static_cast<int>(c.typed);
    }
    field->m_CharacterFilter = CharacterFilter::Integer;
    field->set_enabled(false);
    EXPECT_EQ(field->FilterChar(S(u""), 0, u'x'), u'x') << "a disabled field filters nothing";
}

// A content type sets a group of other settings. The test checks what each type writes, what it
// leaves alone, and which later changes by hand turn the type into Custom.
TEST_F(InputFieldTest, TheContentTypeTable)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    using KT = TouchScreenKeyboardType;
    struct Row
    {
        InputContentType type;
        InputLineMode line;
        InputTextMode text;
        KT keyboard;
        CharacterFilter filter;
    };
    // The line mode each row starts from. A row that expects it back shows that the type does not
    // touch the line mode, while a row that expects single shows that the type forces it.
    const auto keep = InputLineMode::MultiLineReturnBreaks;
    const auto single = InputLineMode::SingleLine;
    const Row rows[] = {
        {InputContentType::PlainText, keep, InputTextMode::Plain, KT::Default, CharacterFilter::None},
        {InputContentType::AutocorrectedText, keep, InputTextMode::Autocorrect, KT::Default,
         CharacterFilter::None},
        {InputContentType::WholeNumber, single, InputTextMode::Plain, KT::NumberPad,
         CharacterFilter::Integer},
        {InputContentType::DecimalNumber, single, InputTextMode::Plain, KT::NumbersAndPunctuation,
         CharacterFilter::Decimal},
        {InputContentType::LettersAndDigits, single, InputTextMode::Plain, KT::ASCIICapable,
         CharacterFilter::Alphanumeric},
        {InputContentType::PersonName, single, InputTextMode::Plain, KT::NamePhonePad,
         CharacterFilter::PersonName},
        {InputContentType::EmailAddress, single, InputTextMode::Plain, KT::EmailAddress,
         CharacterFilter::Email},
        {InputContentType::Password, single, InputTextMode::Masked, KT::Default, CharacterFilter::None},
        {InputContentType::PinCode, single, InputTextMode::Masked, KT::NumberPad, CharacterFilter::Integer},
        {InputContentType::Custom, keep, InputTextMode::Autocorrect, KT::EmailAddress,
         CharacterFilter::PersonName},
    };
    for (const Row& row : rows)
    {
        // The starting values differ from what the built-in types mostly set, so a setting that a
        // type forgets to write shows up as a leftover. The Custom row expects all of them
        // unchanged.
        field->m_ContentType = InputContentType::Custom;
        field->m_LineMode = keep;
        field->m_TextMode = InputTextMode::Autocorrect;
        field->m_KeyboardType = KT::EmailAddress;
        field->m_CharacterFilter = CharacterFilter::PersonName;
        field->set_contentType(row.type);
        const int type = static_cast<int>(row.type);
        EXPECT_EQ(field->get_lineMode(), row.line) << type;
        EXPECT_EQ(field->get_textMode(), row.text) << type;
        EXPECT_EQ(field->get_keyboardType(), row.keyboard) << type;
        EXPECT_EQ(field->get_characterFilter(), row.filter) << type;
        EXPECT_EQ(field->get_contentType(), row.type) << "set without marking Custom: " << type;
    }
    // The last row left the field in a multi-line mode, and plain text keeps it, so the label must
    // wrap. PinCode then forces a single line, and the label overflows instead.
    field->set_contentType(InputContentType::PlainText);
    EXPECT_EQ(field->get_textGraphic()->get_horizontalOverflow(), RazezAraruz::HorizontalWrapMode::Wrap)
        << "multi-line wraps";

    field->set_contentType(InputContentType::PinCode);
    EXPECT_EQ(field->get_textGraphic()->get_horizontalOverflow(), RazezAraruz::HorizontalWrapMode::Overflow);
    field->set_keyboardType(KT::Default);
    EXPECT_EQ(field->get_contentType(), InputContentType::Custom);
    for (InputContentType kept : {InputContentType::PlainText, InputContentType::AutocorrectedText})
    {
        field->set_contentType(kept);
        // Switches to the mode the field is not in. PinCode left a single line, so the first pass
        // goes to multi-line and the second goes back, which covers both directions.
        field->set_lineMode(field->get_lineMode() == single ? keep : single);
        EXPECT_EQ(field->get_contentType(), kept) << "a line mode keeps plain texts";
    }
    // A whole number forces a single line, so choosing a multi-line mode contradicts the type and
    // makes it Custom. The plain types above have no such rule.
    field->set_contentType(InputContentType::WholeNumber);
    field->set_lineMode(keep);
    EXPECT_EQ(field->get_contentType(), InputContentType::Custom);
}

TEST_F(InputFieldTest, TheLimitTextSettingAndTheMask)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    // A negative limit is stored as 0, and 0 means no limit.
    field->set_characterLimit(-5);
    EXPECT_EQ(field->get_characterLimit(), 0);

    struct Row
    {
        const char16_t* before;
        const char16_t* set;
        std::int32_t limit;
        CharacterFilter filter;
        InputLineMode line;
        const char16_t* expected;
    };
    // The string is made from the first three units: 'a', zero, 'b'. The zero is dropped when the
    // text is set, leaving "ab". The fourth unit is not passed on.
    static constexpr char16_t kWithTerminator[] = {u'a', u'\0', u'b', u'\0'};
    // The limit applies before the filter. "1a2345" with limit 3 is first cut to "1a2", then loses
    // the letter and ends as "12", not "123". The null entry selects the string with the zero
    // inside.
    const Row rows[] = {
        {u"", u"abcdef", 3, CharacterFilter::None, InputLineMode::SingleLine, u"abc"},
        {u"", nullptr, 0, CharacterFilter::None, InputLineMode::MultiLineReturnBreaks, u"ab"},
        {u"", u"a\nb\tc", 0, CharacterFilter::None, InputLineMode::SingleLine, u"abc"},
        {u"", u"a\nb\tc", 0, CharacterFilter::None, InputLineMode::MultiLineReturnBreaks, u"a\nb\tc"},
        {u"", u"12a3", 0, CharacterFilter::Integer, InputLineMode::SingleLine, u"123"},
        {u"", u"1a2345", 3, CharacterFilter::Integer, InputLineMode::SingleLine, u"12"},
    };
    for (const Row& row : rows)
    {
        field->m_CharacterLimit = row.limit;
        field->m_CharacterFilter = row.filter;
        field->m_LineMode = row.line;
        field->m_Text = S(row.before);
        scripting::String* set =
            row.set != nullptr ? S(row.set) : scripting::StringNewUtf16(kWithTerminator, 3);
        field->set_text(set);
        EXPECT_EQ(U(field->get_text()), row.expected) << Utf8(set);
        // Setting a shorter text must not leave the caret behind its end.
        EXPECT_LE(field->get_caretPosition(), scripting::StringLength(field->get_text()));
    }

    // The rows wrote limit, filter and mode directly, so they are put back before the mask is
    // checked on the same field.
    field->m_CharacterFilter = CharacterFilter::None;
    field->m_CharacterLimit = 0;
    field->m_LineMode = InputLineMode::SingleLine;
    field->set_text(S(u"ab"));

    // The label shows the mask.
    field->set_textMode(InputTextMode::Masked);
    field->set_text(S(u"abc"));
    EXPECT_EQ(U(field->get_textGraphic()->get_text()), u"***");
    EXPECT_EQ(U(field->get_text()), u"abc");
    // Changing the mask redraws the label at once, with no new text set. The stored text is still
    // "abc".
    field->set_maskChar(u'#');
    EXPECT_EQ(U(field->get_textGraphic()->get_text()), u"###");
}

// The new text is compared with the held one before it is cleaned. With "ab" held, setting "ab"
// raises nothing, but "a\tb" raises once although it is cleaned to the same "ab".
TEST_F(InputFieldTest, SettingTheHeldTextRaisesNothingAndCleaningStillRaises)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"ab"));
    struct Step
    {
        const char16_t* set;
        bool raises;
    };
    const Step steps[] = {{u"ab", false}, {u"a\tb", true}, {u"ab", false}, {u"abc", true}};
    for (const Step& step : steps)
    {
        g_Heard = 0;
        field->set_text(S(step.set));
        EXPECT_EQ(g_Heard, step.raises ? 1 : 0) << Utf8(S(step.set));
    }
}

TEST_F(InputFieldTest, AValidatorTakesThePlaceOfTheFilter)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    auto* target = static_cast<InputListener*>(scripting::ObjectNew(InputListener::ManagedClass()));
    scripting::MethodRecord* method =
        scripting::ClassFindMethod(target->m_Class, "Validate", 3, scripting::kFindInstanceOnly);
    ASSERT_NE(method, nullptr);
    field->set_onValidateChar(static_cast<CharValidator*>(
        scripting::DelegateNew(CharValidator::ManagedClass(), target, method, nullptr)));
    // The integer filter would refuse every letter, so any letters in the result prove that the
    // validator decided. In "banxana" the 'x' is dropped and each 'a' is raised.
    field->set_characterFilter(CharacterFilter::Integer); // the validator wins over the filter
    field->set_text(S(u"banxana"));
    EXPECT_EQ(U(field->get_text()), u"bAnAnA");

    // The keyboard path sees the text built so far, so every index matches its text.
    StartEdit(field);
    // After "A" the 'x' is dropped, so 'b' must be offered at index 1. Its raw position 2 would
    // not match the length of the text so far, and Validate would refuse it.
    SetKeyboardText("axbxc");
    field->LateUpdate();
    EXPECT_EQ(U(field->get_text()), u"Abc");

    // In place the index is the insertion point in the whole text.
    field->EndEditing();
    // The edit on the keyboard is ended before the support is switched off, as the next StartEdit
    // is the one that must take the other path.
    SetKeyboardSupportForTests(false);
    field->set_text(S(u""));
    StartEdit(field);
    field->AppendText(S(u"axa"));
    EXPECT_EQ(U(field->get_text()), u"AA");
}

TEST_F(InputFieldTest, TheTextGraphicsCallbacksFollowTheGraphic)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    UIText* first = field->get_textGraphic();
    UIText* second =
        AddScriptTo<UIText>(NewPlaced("Other", RazezAraruz::Vector2{0, 0}, RazezAraruz::Vector2{200, 20}));
    ASSERT_NE(second, nullptr);
    // Counts the listeners on the graphic's vertex and material events. The second graphic, which
    // no field uses yet, gives the base count that the first one is compared with.
    auto callbacks = [](UIText* text)
    {
        return std::pair<std::size_t, std::size_t>{
            scripting::DelegateInvocationCount(text->m_VerticesDirtyListeners),
            scripting::DelegateInvocationCount(text->m_MaterialDirtyListeners)};
    };
    const auto held = callbacks(first);
    const auto bare = callbacks(second);
    EXPECT_EQ(held.first, bare.first + 2) << "caret rebuild and label refresh";
    EXPECT_EQ(held.second, bare.second + 1) << "caret material";

    // Setting the same graphic again must not add a second set of callbacks, or each change would
    // refresh the label twice.
    field->set_textGraphic(first);
    EXPECT_EQ(callbacks(first), held) << "the same graphic keeps its three callbacks";
    field->set_textGraphic(second);
    EXPECT_EQ(callbacks(first), bare) << "the old graphic loses all three";
    EXPECT_EQ(callbacks(second), held);
    field->set_enabled(false);
    EXPECT_EQ(callbacks(second), bare) << "disabling takes them away";
    field->set_enabled(true);
    EXPECT_EQ(callbacks(second), held);

    // A change of the label's vertices refreshes it from the field (a graphic with a font).
    second->set_font(NewFont());
    // The second graphic was made without a font. It gets one here because the refresh below needs
    // it. Setting "other" on the graphic marks its vertices dirty, the callback runs, and the
    // field writes its own text back.
    field->set_text(S(u"shown"));
    second->set_text(S(u"other"));
    EXPECT_EQ(U(second->get_text()), u"shown");
}

// Keys go straight to the field through Key. The value-changed count is checked beside the text,
// because a key that changes nothing must stay silent too.
TEST_F(InputFieldTest, InPlaceKeys)
{
    SetKeyboardSupportForTests(false);
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"abc"));
    StartEdit(field);
    ASSERT_TRUE(field->get_isEditing());
    EXPECT_EQ(field->get_selectionAnchor(), 3) << "the whole text is selected";
    EXPECT_EQ(field->get_selectionFocus(), 0);

    // Backspace at 0 and delete at the end change nothing and refresh nothing.
    Key(field, 278); // home
    g_Heard = 0;
    Key(field, 8);
    EXPECT_EQ(U(field->get_text()), u"abc");
    EXPECT_EQ(g_Heard, 0) << "backspace at 0 raises nothing";
    Key(field, 279); // end
    Key(field, 127);
    EXPECT_EQ(U(field->get_text()), u"abc");
    EXPECT_EQ(g_Heard, 0) << "delete at the end raises nothing";
    Key(field, 8);
    EXPECT_EQ(U(field->get_text()), u"ab");
    EXPECT_EQ(g_Heard, 1);

    struct Typed
    {
        InputLineMode line;
        std::uint16_t character;
        const char16_t* expected;
    };
    // These characters come without a key code, so they count as typed text and not as the return
    // key. A single line drops tab, both returns and character 3. Multi-line modes keep the tab
    // and store 3 and 10 as a line feed.
    const Typed typed[] = {
        {InputLineMode::SingleLine, 9, u"abc"},
        {InputLineMode::SingleLine, 10, u"abc"},
        {InputLineMode::SingleLine, 13, u"abc"},
        {InputLineMode::SingleLine, 3, u"abc"},
        {InputLineMode::SingleLine, u'd', u"abcd"},
        {InputLineMode::MultiLineReturnBreaks, 3, u"abc\n"},
        {InputLineMode::MultiLineReturnSubmits, 10, u"abc\n"},
        {InputLineMode::MultiLineReturnBreaks, 9, u"abc\t"},
    };
    for (const Typed& t : typed)
    {
        field->m_LineMode = t.line;
        field->m_Text = S(u"abc");
        // A collapsed caret at the end makes the character an insertion. With the selection left
        // from the start of the edit it would replace the text.
        field->m_CaretAnchor = field->m_CaretFocus = 3;
        g_Heard = 0;
        Key(field, 0, t.character);
        // One event for a changed text and none for a refused character.
        EXPECT_EQ(g_Heard, U(field->get_text()) == u"abc" ? 0 : 1);
        EXPECT_EQ(U(field->get_text()), t.expected) << "char " << t.character;
        EXPECT_TRUE(field->get_isEditing());
    }
    // A return in MultiLineReturnBreaks breaks the line; in the other modes it ends the edit.
    field->m_LineMode = InputLineMode::MultiLineReturnBreaks;
    field->m_Text = S(u"ab");
    field->m_CaretAnchor = field->m_CaretFocus = 2;
    Key(field, 13, 13);
    EXPECT_EQ(U(field->get_text()), u"ab\n");
    EXPECT_TRUE(field->get_isEditing());
    field->m_LineMode = InputLineMode::SingleLine;
    Key(field, 13, 13);
    EXPECT_FALSE(field->get_isEditing());
}

// Escape goes back to the text held when the edit began, however much was typed since. The rest
// covers deletion of a selection and word jumps.
TEST_F(InputFieldTest, InPlaceEscapeRestoresDeletesAndJumps)
{
    SetKeyboardSupportForTests(false);
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"old"));
    StartEdit(field);
    Key(field, 0, u'n'); // replaces the selection
    EXPECT_EQ(U(field->get_text()), u"n");
    Key(field, 27);
    EXPECT_FALSE(field->get_isEditing());
    EXPECT_TRUE(field->get_wasCancelled());
    EXPECT_EQ(U(field->get_text()), u"old");

    // Cut of a selection (the copy buffer's bindings are the player's; its text is not read here).
    field->set_text(S(u"word one"));
    StartEdit(field);
    // The anchor lies after the focus here, so the selected text must not depend on the direction
    // in which the selection was made.
    field->m_CaretAnchor = 4;
    field->m_CaretFocus = 0;
    EXPECT_EQ(U(field->get_SelectedText()), u"word");
    field->m_CaretAnchor = 8;
    field->m_CaretFocus = 5;
    // Removes "one", positions 5 to 8, and leaves the caret at 5, the end of "word ". The jumps
    // below start from there: left to 0, then right past the space to 5 again.
    Key(field, 127);
    EXPECT_EQ(U(field->get_text()), u"word ");
    Key(field, 276, 0, EventModifiers::Control);
    EXPECT_EQ(field->get_caretPosition(), 0) << "a word jump left from 5 reaches the start";
    Key(field, 275, 0, EventModifiers::Control);
    EXPECT_EQ(field->get_caretPosition(), 5);
}

// Copying or cutting masked text must not give away the hidden characters, so the copy buffer
// receives an empty string. Cutting still removes the text from the field.
TEST_F(InputFieldTest, MaskedTextCopiesTheEmptyString)
{
    // Registered again in case the warm-up did not run (the table keeps one entry per name).
    scripting::InternalCallRegisterFunction(RazezAraruz::GUIUtility::s_get_systemCopyBuffer.Signature(),
                                            &GetCopyBuffer);
    scripting::InternalCallRegisterFunction(RazezAraruz::GUIUtility::s_set_systemCopyBuffer.Signature(),
                                            &SetCopyBuffer);
    SetKeyboardSupportForTests(false);
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    struct Row
    {
        InputContentType type;
        std::int32_t shortcut;
        const char16_t* copied;
        const char16_t* left;
    };
    const Row rows[] = {
        {InputContentType::Password, 99, u"", u"abc"},
        {InputContentType::Password, 120, u"", u""},
        {InputContentType::PlainText, 99, u"abc", u"abc"},
        {InputContentType::PlainText, 120, u"abc", u""},
    };
    for (const Row& row : rows)
    {
        field->set_contentType(row.type);
        field->set_text(S(u"abc"));
        StartEdit(field); // selects the whole text
        // A known value goes in first. Without it an empty buffer after the shortcut could also
        // mean that nothing was written.
        RazezAraruz::GUIUtility::set_systemCopyBuffer(S(u"before"));
        Key(field, row.shortcut, 0, EventModifiers::Control);
        EXPECT_EQ(U(RazezAraruz::GUIUtility::get_systemCopyBuffer()), row.copied) << row.shortcut;
        EXPECT_EQ(U(field->get_text()), row.left) << row.shortcut;
        field->EndEditing();
    }
    // Paste goes through the filter like typing.
    field->set_contentType(InputContentType::WholeNumber);
    field->set_text(S(u""));
    StartEdit(field);
    RazezAraruz::GUIUtility::set_systemCopyBuffer(S(u"4x2"));
    // The 'x' in "4x2" is dropped by the integer filter and the digits on both sides are kept.
    Key(field, 118, 0, EventModifiers::Control);
    EXPECT_EQ(U(field->get_text()), u"42");
    // With shift the shortcut is not one: the letter is typed.
    field->set_contentType(InputContentType::PlainText);
    field->set_text(S(u""));
    StartEdit(field);
    Key(field, 99, u'C',
        static_cast<EventModifiers>(static_cast<int>(EventModifiers::Control) |
                                    static_cast<int>(EventModifiers::Shift)));
    EXPECT_EQ(U(field->get_text()), u"C");
}

// Covers the path from the input queue into the field: events are ignored while not editing, and
// while editing the queue is emptied and the select-all command acts on the text.
TEST_F(InputFieldTest, TheSelectionUpdateDrainsTheQueueAndTakesTheSelectAllCommand)
{
    SetKeyboardSupportForTests(false);
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    GUIEventManager* queue = GetInputEventQueue();
    ASSERT_NE(queue, nullptr);
    // The queue is shared with the rest of the engine, so events left by earlier work are removed.
    // The count checked at the end must come from this test alone.
    queue->Clear();
    auto queueEvent = [&](std::int32_t type, const char* command)
    {
        InputEvent event;
        event.type = static_cast<InputEventType>(type);
        event.commandName = command;
        queue->QueueEvent(event);
    };
    auto* record =
        RazezAraruz::EventSystems::UIEventRecord::New(RazezAraruz::EventSystems::EventSystem::get_current());

    field->HandleSelectionUpdate(record);
    EXPECT_FALSE(record->isUsed()) << "not editing: the record is left alone";

    field->set_text(S(u"abc"));
    StartEdit(field);
    // Collapses the selection. The edit began with everything selected, and the command would
    // otherwise have no visible effect.
    field->m_CaretAnchor = field->m_CaretFocus = 1;
    queueEvent(0, "");      // a mouse down: not a key, not a command
    queueEvent(14, "Copy"); // another command
    queueEvent(static_cast<std::int32_t>(EventType::ExecuteCommand), kSelectAllCommandName);
    field->HandleSelectionUpdate(record);
    EXPECT_TRUE(record->isUsed());
    EXPECT_EQ(queue->GetEventCount(), 0u) << "the queue is drained";
    EXPECT_EQ(field->get_selectionAnchor(), 3);
    EXPECT_EQ(field->get_selectionFocus(), 0);
    EXPECT_TRUE(field->get_isEditing());
}

TEST_F(InputFieldTest, TypingNeverGrowsPastTheCap)
{
    SetKeyboardSupportForTests(false);
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    StartEdit(field);
    // More than kMaxTypedLength, so the append has to stop by itself although the character limit
    // is 0.
    const std::u16string many(20000, u'a');
    field->AppendText(scripting::StringNewUtf16(many.data(), many.size()));
    EXPECT_EQ(scripting::StringLength(field->get_text()), kMaxTypedLength);
    field->set_characterLimit(5);
    // Empties the field, so the full limit of 5 is free. Of eight characters the first five stay.
    field->set_text(S(u""));
    field->AppendText(S(u"abcdefgh"));
    EXPECT_EQ(U(field->get_text()), u"abcde");
}

// Here the field reads the whole text of the host keyboard on each LateUpdate, so the returns, the
// filter, the limit and the cap are applied to a complete text and not key by key.
TEST_F(InputFieldTest, KeyboardReturnsCancelAndTheCap)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(InputField::KeyboardSupported()) << "this device takes the keyboard path";

    struct Row
    {
        InputLineMode line;
        std::string typed;
        const char16_t* expected;
        bool stillEditing;
    };
    // The literals are split after \x03 on purpose. A hex escape takes all the hex digits that
    // follow, so in one literal the 'c' and 'd' would become part of it.
    const Row rows[] = {
        {InputLineMode::MultiLineReturnSubmits, "ab\ncd", u"ab", false},
        {InputLineMode::MultiLineReturnSubmits, "ab\rcd", u"ab", false},
        {InputLineMode::MultiLineReturnSubmits,
         "ab\x03"
         "cd",
         u"ab", false},
        {InputLineMode::MultiLineReturnBreaks,
         "a\rb\x03"
         "c",
         u"a\nb\nc", true},
        {InputLineMode::SingleLine, "hello", u"hello", true},
    };
    for (const Row& row : rows)
    {
        field->m_LineMode = row.line;
        field->set_text(S(u""));
        StartEdit(field);
        ASSERT_TRUE(field->get_isEditing());
        ASSERT_NE(field->get_keyboard(), nullptr);
        SetKeyboardText(row.typed);
        // Zeroed after the field is cleared and the edit begun, so the count covers just the
        // update that reads the typed text.
        g_Heard = 0;
        field->LateUpdate();
        EXPECT_EQ(g_Heard, row.stillEditing ? 1 : 0) << "a submitting return raises no change: " << row.typed;
        EXPECT_EQ(U(field->get_text()), row.expected) << row.typed;
        EXPECT_EQ(field->get_isEditing(), row.stillEditing) << row.typed;
        // Ends the rows that are still editing. For a row whose return has already ended the edit
        // the call changes nothing the next row relies on.
        field->EndEditing();
    }

    // Cancel restores the text held when the edit began.
    field->m_LineMode = InputLineMode::SingleLine;
    field->set_text(S(u"old"));
    StartEdit(field);
    SetKeyboardText("new");
    field->LateUpdate();
    EXPECT_EQ(U(field->get_text()), u"new");
    // Status 2 reports a cancel. The field drops the keyboard, marks the edit as cancelled and
    // restores "old", although "new" had already been taken over by the update before.
    FakeHostKeyboard::Get().status = 2;
    field->LateUpdate();
    EXPECT_FALSE(field->get_isEditing());
    EXPECT_TRUE(field->get_wasCancelled());
    EXPECT_EQ(U(field->get_text()), u"old");
    EXPECT_EQ(field->get_keyboard(), nullptr);

    // Keyboard text is filtered, cut to the limit and never grows past the cap.
    struct Cut
    {
        std::int32_t limit;
        InputContentType type;
        std::string typed;
        std::int32_t length;
    };
    // The first text is cut at kMaxTypedLength with no limit set. It fits whole into the fake
    // keyboard's 64 KiB, so the cut measured here is the field's own.
    const Cut cuts[] = {
        {0, InputContentType::PlainText, std::string(20000, 'a'), kMaxTypedLength},
        {4, InputContentType::PlainText, "abcdefgh", 4},
        {0, InputContentType::WholeNumber, "1x2y3", 3},
    };
    for (const Cut& cut : cuts)
    {
        field->set_contentType(cut.type);
        field->set_characterLimit(cut.limit);
        field->set_text(S(u""));
        StartEdit(field);
        SetKeyboardText(cut.typed);
        field->LateUpdate();
        EXPECT_EQ(scripting::StringLength(field->get_text()), cut.length) << cut.typed.substr(0, 10);
        EXPECT_LE(field->get_caretPosition(), scripting::StringLength(field->get_text()));
        field->EndEditing();
    }
    // A submitting return keeps the text before it within the limit.
    field->set_contentType(InputContentType::PlainText);
    // The return stands at position 6, past the limit of 3. It must still be found and end the
    // edit, even though only "abc" fits.
    field->set_characterLimit(3);
    field->m_LineMode = InputLineMode::MultiLineReturnSubmits;
    field->set_text(S(u""));
    StartEdit(field);
    SetKeyboardText("abcdef\nxy");
    field->LateUpdate();
    EXPECT_FALSE(field->get_isEditing());
    EXPECT_EQ(U(field->get_text()), u"abc");

    // Where ending keeps the indices (a field no longer interactable), they stay within the text.
    field->set_characterLimit(0);
    field->set_text(S(u""));
    StartEdit(field);
    SetKeyboardText("abcdef");
    field->LateUpdate();
    // Both the anchor and the focus have to be behind the coming text for the check below to mean
    // something. The next update shortens it to "ab", so indices of 6 must come down to 2.
    ASSERT_EQ(field->m_CaretAnchor, 6);
    // Written directly, so the edit stays open until the return ends it.
    field->m_Interactable = false;
    SetKeyboardText("ab\ncdef");
    field->LateUpdate();
    EXPECT_FALSE(field->get_isEditing());
    EXPECT_EQ(U(field->get_text()), u"ab");
    EXPECT_EQ(field->m_CaretAnchor, 2);
    EXPECT_EQ(field->m_CaretFocus, 2);
    field->m_Interactable = true;
    field->m_LineMode = InputLineMode::SingleLine;

    // A keyboard that reports done with an over-long text leaves the text at the cap.
    field->set_contentType(InputContentType::PlainText);
    field->set_characterLimit(0);
    field->set_text(S(u""));
    StartEdit(field);
    SetKeyboardText(std::string(20000, 'b'));
    // Status 1 reports that the user is done. The text present at that moment still has to pass
    // the cap before the edit closes.
    FakeHostKeyboard::Get().status = 1;
    field->LateUpdate();
    EXPECT_FALSE(field->get_isEditing());
    EXPECT_EQ(scripting::StringLength(field->get_text()), kMaxTypedLength);
}

TEST_F(InputFieldTest, WordJumpsAndLineMoves)
{
    using inputfieldchars::NextWordStart;
    using inputfieldchars::PreviousWordStart;
    // Words start at 0, 4, 8 and 14, and the length is 18. Space, hyphen and dot all separate
    // words. A jump right from inside the last word stops at 18.
    const std::u16string text = u"one two-three.four";
    EXPECT_EQ(PreviousWordStart(text, 1), 0);
    EXPECT_EQ(PreviousWordStart(text, 9), 8) << "the hyphen ends a word";
    EXPECT_EQ(PreviousWordStart(text, 18), 14);
    EXPECT_EQ(NextWordStart(text, 0), 4);
    EXPECT_EQ(NextWordStart(text, 4), 8);
    EXPECT_EQ(NextWordStart(text, 15), 18);

    // Line moves follow the laid-out lines: line feeds, and wrapping in a narrow field (five box
    // characters of 6 units fit in 32).
    struct LineCase
    {
        const char16_t* text;
        float width;
        bool below;
        std::int32_t index;
        bool toEnd;
        std::int32_t expected;
        const char* why;
    };
    // With line feeds the lines start at 0, 5 and 8. From 3 downwards, column 3 does not exist in
    // "xy", so the result is its end, 7. From 6, column 1 leads to 9. In the narrow field the
    // second line starts at 5, so 1 goes down to 6 and 7 goes up to 2. The toEnd flag matters on
    // the first and last line only.
    const LineCase cases[] = {
        {u"abcd\nxy\nlonger", 200, true, 3, true, 7, "column 3 clamped to the short line"},
        {u"abcd\nxy\nlonger", 200, true, 6, true, 9, "column 1 on the next line"},
        {u"abcd\nxy\nlonger", 200, true, 10, true, 14, "last line: to the end"},
        {u"abcd\nxy\nlonger", 200, true, 10, false, 10, "last line: kept"},
        {u"abcd\nxy\nlonger", 200, false, 9, true, 6, "column 1 on the line above"},
        {u"abcd\nxy\nlonger", 200, false, 2, true, 0, "first line: to the start"},
        {u"abcd\nxy\nlonger", 200, false, 2, false, 2, "first line: kept"},
        {u"abcd efgh", 32, true, 1, true, 6, "into the wrapped line"},
        {u"abcd efgh", 32, false, 7, true, 2, "back from the wrapped line"},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(c.why);
        // A new field for each case, because the label width is fixed when the field is made.
        InputField* field = NewField(RazezAraruz::Vector2{c.width, 60});
        ASSERT_NE(field, nullptr);
        field->set_lineMode(InputLineMode::MultiLineReturnBreaks);
        field->set_text(S(c.text));
        EXPECT_EQ(c.below ? field->CharBelow(c.index, c.toEnd) : field->CharAbove(c.index, c.toEnd),
                  c.expected);
        field->set_enabled(false);
        // There are more cases than slots, so the slot is reused. TearDown will then see the last
        // field alone, which is why each one's generators are disposed here.
        m_FieldCount = 0;
        field->m_LabelGenerator->Dispose();
        for (RazezAraruz::TextGenerator* generator :
             {field->m_TextGraphic->m_Generator, field->m_TextGraphic->m_LayoutGenerator})
            if (generator != nullptr)
                generator->Dispose();
    }
}

// A single line shows only the part of the text that fits, and the part shown moves with the
// caret. The index of its first character is kept in m_VisibleStart.
TEST_F(InputFieldTest, TheSingleLineWindowFollowsTheCaret)
{
    // Ten box characters (advance 6) fit in 62 units.
    InputField* field = NewField(RazezAraruz::Vector2{62, 20});
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(Label(field), u"abcdefghij") << "not editing: the window from the start";
    EditInPlace(field);
    field->MoveToEnd(false);
    EXPECT_EQ(Label(field), u"qrstuvwxyz") << "the window ends at the caret, filled leftwards";
    // 26 letters with ten visible put the start at 16, the position of 'q'.
    EXPECT_EQ(field->m_VisibleStart, 16);
    Key(field, 276);
    field->RefreshLabel();
    EXPECT_EQ(Label(field), u"qrstuvwxyz") << "a move inside the window keeps it";
    // The caret stands at 25, before 'z', so the digit goes in there and the caret moves to 26. A
    // window of ten ending at 26 covers 16 to 25, which leaves 'z' out.
    field->AppendChar(u'1');
    field->RefreshLabel();
    EXPECT_EQ(Label(field), u"qrstuvwxy1") << "typing keeps the window ending at the caret";
    field->MoveToStart(false);
    EXPECT_EQ(Label(field), u"abcdefghij") << "the caret at 0 shows the text from its start";

    // Masked text windows the mask characters only.
    field->set_contentType(InputContentType::Password);
    field->MoveToEnd(false);
    EXPECT_EQ(Label(field), u"**********");
}

TEST_F(InputFieldTest, TheMultiLineWindowShowsTheLinesAroundTheFocus)
{
    // One 12-unit box line fits in 20 units of height.
    InputField* field = NewEditedField(RazezAraruz::Vector2{200, 20}, InputLineMode::MultiLineReturnBreaks,
                                       u"one\ntwo\nthree");
    ASSERT_NE(field, nullptr);
    field->MoveToEnd(false);
    EXPECT_EQ(Label(field), u"three");
    // Position 5 lies in "two", which covers 4 to 6. The label is refreshed by hand, since the
    // check follows without a frame.
    field->set_caretPosition(5);
    field->RefreshLabel();
    EXPECT_EQ(Label(field), u"two") << "a line's window ends before its line feed";
    field->MoveToStart(false);
    EXPECT_EQ(Label(field), u"one");
}

// Follows the caret object from its absence through creation, placing and colouring to its
// clearing, and checks that disabling the field removes the mesh but not the object.
TEST_F(InputFieldTest, TheCaretObjectAndQuad)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"hello"));
    SetKeyboardSupportForTests(false);
    StartEdit(field);
    FrameWithCanvasUpdate();
    EXPECT_EQ(field->m_CaretRenderer, nullptr) << "the platform's own input line shows the text";

    field->set_hideNativeInput(true);
    field->set_caretPosition(2);
    field->set_caretWidth(3);
    field->set_useCaretColor(true);
    field->set_caretColor(RazezAraruz::Color{1.0f, 0.0f, 0.0f, 1.0f});
    field->RefreshLabel();
    FrameWithCanvasUpdate();
    ASSERT_NE(field->m_CaretRenderer, nullptr);
    RazezAraruz::GameObject* caret = field->m_CaretRenderer->get_gameObject();
    EXPECT_EQ(Utf8(caret->get_name()), "Field Caret");
    EXPECT_EQ(static_cast<std::int32_t>(caret->get_hideFlags()), 52);
    EXPECT_EQ(caret->get_transform()->get_parent(), field->get_transform()) << "beside the text graphic";
    EXPECT_EQ(field->get_transform()->GetChild(0), caret->get_transform()) << "the first sibling";
    EXPECT_EQ(caret->get_layer(), field->get_gameObject()->get_layer());
    auto* element = caret->GetComponent<LayoutElement>();
    ASSERT_NE(element, nullptr);
    // The caret object is a child of the field, so without this flag a layout on the field could
    // give it space of its own.
    EXPECT_TRUE(element->get_excludeFromLayout());
    RazezAraruz::RectTransform* textRect = field->get_textGraphic()->get_rectTransform();
    EXPECT_TRUE(
        RazezAraruz::Vector2::op_Equality(field->m_CaretRect->get_sizeDelta(), textRect->get_sizeDelta()));

    // The caret quad: at the cursor of character 2, the caret's width wide, the line's height high.
    RazezAraruz::TextGenerator* generator = field->get_textGraphic()->get_textGenerator();
    const RazezAraruz::UICharInfo at = generator->get_characters()->GetItem(2);
    const RazezAraruz::UILineInfo line = generator->get_lines()->GetItem(0);
    const std::vector<RazezAraruz::Vector3> quad = CaretVertices(field);
    ASSERT_EQ(quad.size(), 4u);
    // Checks the generator's own cursor position first, so a wrong layout is not mistaken for a
    // wrong quad.
    EXPECT_FLOAT_EQ(at.cursorPos.x, generator->get_characters()->GetItem(0).cursorPos.x + 2 * kBoxAdvance);
    // Vertex 0 is at the lower left, vertex 1 gives the right edge and vertex 2 the top. The
    // selection quads use the same order.
    EXPECT_FLOAT_EQ(quad[0].x, at.cursorPos.x);
    EXPECT_FLOAT_EQ(quad[1].x, at.cursorPos.x + 3.0f);
    EXPECT_FLOAT_EQ(quad[2].y, line.topY);
    EXPECT_FLOAT_EQ(quad[0].y, line.topY - static_cast<float>(line.height));
    scripting::Array* colors = field->m_CaretMesh->get_colors32();
    ASSERT_EQ(scripting::ArrayLength(colors), 4u);
    const RazezAraruz::Color32 red = scripting::ArrayData<RazezAraruz::Color32>(colors)[0];
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);

    field->EndEditing();
    FrameWithCanvasUpdate();
    EXPECT_TRUE(CaretVertices(field).empty()) << "not editing: an empty mesh";
    field->set_enabled(false);
    EXPECT_EQ(field->m_CaretMesh, nullptr) << "disabling destroys the mesh, the object stays";
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(caret));
}

TEST_F(InputFieldTest, AThreeLineSelectionDrawsThreeQuads)
{
    InputField* field = NewEditedField(RazezAraruz::Vector2{200, 60}, InputLineMode::MultiLineReturnBreaks,
                                       u"abcd\nefgh\nijkl");
    ASSERT_NE(field, nullptr);
    field->set_selectionAnchor(2);
    // Position 12 is column 2 of the third line, as the lines start at 0, 5 and 10. The first line
    // is covered from column 2, the second in full, and the third up to column 2.
    field->set_selectionFocus(12);
    field->RefreshLabel();
    FrameWithCanvasUpdate();
    const std::vector<RazezAraruz::Vector3> vertices = CaretVertices(field);
    ASSERT_EQ(vertices.size(), 12u) << "three quads";
    RazezAraruz::TextGenerator* generator = field->get_textGraphic()->get_textGenerator();
    // The label is 60 units high and a line takes 12, so all three lines are shown and no quad is
    // lost to the window.
    ASSERT_EQ(generator->get_lineCount(), 3);
    const float left = generator->get_characters()->GetItem(0).cursorPos.x;
    // (start column, end column) of each quad, in box advances from the line's left.
    const std::pair<float, float> columns[] = {{2, 4}, {0, 4}, {0, 2}};
    for (int q = 0; q < 3; ++q)
    {
        SCOPED_TRACE(q);
        const RazezAraruz::UILineInfo line = generator->get_lines()->GetItem(q);
        const RazezAraruz::Vector3* v = &vertices[static_cast<std::size_t>(q) * 4];
        EXPECT_FLOAT_EQ(v[0].x, left + columns[q].first * kBoxAdvance);
        EXPECT_FLOAT_EQ(v[1].x, left + columns[q].second * kBoxAdvance);
        EXPECT_FLOAT_EQ(v[2].y, line.topY);
        EXPECT_FLOAT_EQ(v[0].y, line.topY - static_cast<float>(line.height));
    }
}

TEST_F(InputFieldTest, TheCaretBlinks)
{
    struct BlinkCase
    {
        float rate;
        bool blinks;
    };
    // A rate of 0 means a steady caret with no routine. A rate of 0.85 gives a half period of
    // about 0.588 s.
    for (const BlinkCase& c : {BlinkCase{0.0f, false}, BlinkCase{0.85f, true}})
    {
        SCOPED_TRACE(c.rate);
        InputField* field = NewField();
        ASSERT_NE(field, nullptr);
        field->set_text(S(u"blink"));
        field->set_caretBlinkRate(c.rate);
        EditInPlace(field);
        field->set_caretPosition(1);
        field->RefreshLabel();
        EXPECT_EQ(field->m_BlinkRoutine != nullptr, c.blinks);
        // The phase flips each half period from the last caret move; frames of 1/64 s, over three
        // seconds with one caret move after 0.9 s.
        const double step = 1.0 / 64.0;
        const float half = c.blinks ? 0.5f / c.rate : 0.0f;
        std::vector<float> flips;
        bool shown = field->m_CaretShown;
        EXPECT_TRUE(shown);
        bool moved = false;
        for (int frame = 0; frame < 192; ++frame)
        {
            FrameWithCanvasUpdate();
            const float elapsed = RazezAraruz::Time::get_unscaledTime() - field->m_BlinkStart;
            // At 0.9 s one flip has passed (0.588) and the second (1.176) has not, so a blinking
            // caret is hidden. That makes it visible whether the move shows it again.
            if (!moved && elapsed >= 0.9f)
            {
                moved = true;
                EXPECT_EQ(field->m_CaretShown, !c.blinks) << "hidden after 0.9 s when blinking";
                Key(field, 275);
                field->RefreshLabel();
                EXPECT_TRUE(field->m_CaretShown) << "a caret move shows the caret";
                // The move restarts the blink clock, so flips recorded before it would not match
                // the times calculated below.
                flips.clear();
                shown = true;
                continue;
            }
            if (field->m_CaretShown != shown)
            {
                shown = field->m_CaretShown;
                flips.push_back(elapsed);
                EXPECT_EQ(CaretVertices(field).size(), shown ? 4u : 0u) << "the caret mesh follows the phase";
            }
        }
        (void)step;
        if (!c.blinks)
        {
            EXPECT_TRUE(flips.empty());
            EXPECT_TRUE(field->m_CaretShown);
        }
        else
        {
            // About 2.1 s remain after the move, enough for three half periods of 0.588 s.
            ASSERT_GE(flips.size(), 3u);
            for (std::size_t k = 0; k < flips.size(); ++k)
            {
                // A flip can be noticed only on a frame, so it may come up to one frame late but
                // never early. The first one falls between 0.588 and about 0.604 s. The small
                // extra allows for float rounding.
                EXPECT_GE(flips[k], half * float(k + 1)) << k;
                EXPECT_LT(flips[k], half * float(k + 1) + float(step) + 1e-4f) << k;
            }
        }
        field->EndEditing();
        FrameWithCanvasUpdate();
        EXPECT_EQ(field->m_BlinkRoutine, nullptr) << "the routine ends with the edit";
    }
}

// The press that gives the field its edit selects everything and does not place the caret. Later
// presses put it at the nearest gap between characters.
TEST_F(InputFieldTest, ThePressThatStartsEditingKeepsTheSelection)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"hello world"));
    SetKeyboardSupportForTests(false);
    field->set_hideNativeInput(true);
    // The label spans x -100 ... 100 on the screen; box characters are 6 units apart.
    field->HandlePointerDown(PointerAt(-100 + 6 * 3 + 1, 0));
    field->LateUpdate();
    ASSERT_TRUE(field->get_isEditing());
    EXPECT_EQ(field->get_selectionAnchor(), 11) << "focusing selected all";
    EXPECT_EQ(field->get_selectionFocus(), 0);
    // The hit tests read the drawn text's layout.
    FrameWithCanvasUpdate();

    struct PressCase
    {
        float x;
        std::int32_t expected;
    };
    // Distances are measured from the label's left edge at -100. 19 units is 3.2 characters and
    // gives 3, while 22 units is 3.7 and gives 4. Points before the text give 0 and points after
    // it give its length, 11.
    const PressCase presses[] = {{-100 + 6 * 3 + 1, 3}, {-100 + 6 * 3 + 4, 4}, {-150, 0}, {90, 11}};
    for (const PressCase& press : presses)
    {
        SCOPED_TRACE(press.x);
        auto* record = PointerAt(press.x, 0);
        field->HandlePointerDown(record);
        EXPECT_EQ(field->get_selectionAnchor(), press.expected);
        EXPECT_EQ(field->get_selectionFocus(), press.expected);
        EXPECT_TRUE(record->isUsed());
    }
    auto* right = PointerAt(-100 + 6 * 3 + 1, 0);
    right->set_button(RazezAraruz::EventSystems::PointerButton::Right);
    // The focus still has the 11 from the last press. A caret placed by this press would be at 3.
    field->HandlePointerDown(right);
    EXPECT_EQ(field->get_selectionFocus(), 11) << "another button places nothing";
}

// Before a keyboard is open a press only selects the object, and the edit starts in the following
// LateUpdate. Once the keyboard is open the same press places the caret.
TEST_F(InputFieldTest, APressOnTheKeyboardPathOnlySelects)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    field->set_text(S(u"hello"));
    SetKeyboardSupportForTests(true);
    field->set_hideNativeInput(true);
    auto* record = PointerAt(-100 + 6 * 2 + 1, 0);
    field->HandlePointerDown(record);
    EXPECT_FALSE(record->isUsed()) << "without an active keyboard the press only selects the field";
    EXPECT_EQ(RazezAraruz::EventSystems::EventSystem::get_current()->get_currentSelectedGameObject(),
              field->get_gameObject());
    field->LateUpdate();
    ASSERT_TRUE(field->get_isEditing());
    ASSERT_NE(field->get_keyboard(), nullptr);
    // Draws the text, so the second press has a layout to be measured against.
    FrameWithCanvasUpdate();
    auto* again = PointerAt(-100 + 6 * 2 + 1, 0);
    field->HandlePointerDown(again);
    EXPECT_TRUE(again->isUsed()) << "with the keyboard open the press places the caret";
    EXPECT_EQ(field->get_selectionFocus(), 2);
    field->EndEditing();
}

TEST_F(InputFieldTest, ScreenPointsInTheLabelsSpace)
{
    InputField* field = NewField();
    ASSERT_NE(field, nullptr);
    UIText* label = field->get_textGraphic();
    // Moves the label away from the centre, so a result in its own space differs from the screen
    // point: 50 - 30 = 20 and 20 - 5 = 15.
    label->get_rectTransform()->set_anchoredPosition(RazezAraruz::Vector2{30, 5});
    const RazezAraruz::Vector2 point{50, 20};
    RazezAraruz::Vector2 local = field->ScreenPointToLabelSpace(point);
    EXPECT_FLOAT_EQ(local.x, 50) << "no canvas: the point unchanged";
    EXPECT_FLOAT_EQ(local.y, 20);

    auto* canvas = field->get_gameObject()->AddComponent<RazezAraruz::Canvas>();
    ASSERT_NE(canvas, nullptr);
    struct SpaceCase
    {
        RazezAraruz::RenderMode mode;
        RazezAraruz::Vector2 expected;
    };
    const SpaceCase cases[] = {
        {RazezAraruz::RenderMode::ScreenSpaceOverlay, {20, 15}}, // the label's inverse transform
        {RazezAraruz::RenderMode::WorldSpace, {0, 0}},           // no camera to cast from
    };
    for (const SpaceCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        canvas->set_renderMode(c.mode);
        local = field->ScreenPointToLabelSpace(point);
        // A tolerance is used because the point goes through an inverse transform. The case
        // without a canvas returns it untouched and is compared more strictly.
        EXPECT_NEAR(local.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(local.y, c.expected.y, 1e-3f);
    }
    EXPECT_STREQ(kScreenPointToLabelSpaceObsoleteMessage,
                 "This function is no longer used. Please use "
                 "RectTransformUtility.ScreenPointToLocalPointInRectangle() instead.");
}

// While the pointer stays outside the label, a routine moves the focus by one step after each
// wait, even though no further drag event arrives.
TEST_F(InputFieldTest, ADragOutsideScrollsTheSelection)
{
    struct DragCase
    {
        InputLineMode mode;
        const char16_t* text;
        float x, y;            // the pointer, outside the label
        std::int32_t start;    // the caret before the drag
        std::int32_t stepMove; // the focus change of one step
        int framesPerStep;     // the real-time wait over frames of 1/64 s, rounded up
    };
    // Both texts are larger than their label, so there is something to scroll to. The second
    // starts at 39, the end of 20 letters joined by line feeds, and each line up is two positions
    // back.
    const DragCase cases[] = {
        // 0.05 s is 3.2 frames: a step every 4th frame, one character right.
        {InputLineMode::SingleLine, u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", 150, 0, 0, 1, 4},
        // 0.1 s is 6.4 frames: a step every 7th frame, one line (two characters) up.
        {InputLineMode::MultiLineReturnBreaks, u"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\nq\nr\ns\nt",
         0, 80, 39, -2, 7},
    };
    for (const DragCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        InputField* field = NewEditedField(RazezAraruz::Vector2{200, 20}, c.mode, c.text);
        ASSERT_NE(field, nullptr);
        field->set_caretPosition(c.start);
        field->RefreshLabel();
        field->HandleDragStart(PointerAt(c.x, c.y));
        auto* record = PointerAt(c.x, c.y);
        field->HandleDrag(record);
        EXPECT_TRUE(record->isUsed());
        ASSERT_NE(field->m_DragScrollRoutine, nullptr);
        std::int32_t focus = field->get_selectionFocus();
        std::vector<int> changes;
        for (int frame = 1; frame <= 40; ++frame)
        {
            // A time step of a fixed binary fraction keeps the sums exact, so the frame of each
            // step can be checked by number.
            RunFrame(1.0 / 64.0);
            if (field->get_selectionFocus() != focus)
            {
                EXPECT_EQ(field->get_selectionFocus() - focus, c.stepMove) << frame;
                focus = field->get_selectionFocus();
                changes.push_back(frame);
            }
        }
        ASSERT_GE(changes.size(), 3u);
        // The wait starts again after each step, so the rounding adds up: steps fall on frames 4,
        // 8 and 12, not on 4, 7 and 10 as a running clock would give.
        for (std::size_t k = 0; k < changes.size(); ++k)
            EXPECT_EQ(changes[k], static_cast<int>(k + 1) * c.framesPerStep) << k;
        EXPECT_EQ(field->get_selectionAnchor(), c.start) << "the drag moves the focus only";
        field->HandleDragEnd(PointerAt(c.x, c.y));
        // Ten frames are longer than either wait, so a wait still open when the drag ended runs
        // out. The routine must then stop without moving the focus again.
        RunFrames(10, 1.0 / 64.0);
        EXPECT_EQ(field->m_DragScrollRoutine, nullptr) << "the drag's end stops the scrolling";
        EXPECT_EQ(field->get_selectionFocus(), focus);
        field->EndEditing();
        field->set_enabled(false);
    }
}
} // namespace
} // namespace uitests

using namespace uitests;

namespace uitests
{
namespace
{
// The second reading of the member list. It stands in the same namespaces as the class, as the
// definitions belong to the class declared there.
#define SCRIPTING_MEMBERS_DEFINE InputListener
#include "Managed/RazezAraruz.UI/Controls/Tests/InputListener.members.inc"
} // namespace
} // namespace uitests

// The third reading registers the members under their names. ClassFindMethod and ListenTo look up
// "Validate" and "Heard" by these names, so renaming a method means changing those strings as
// well.
SCRIPTING_CLASS(InputListener, "ControlsFixture", "InputListener", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Tests/InputListener.members.inc"
}
