// The GUI's text fields in single events: the maximum length, the keys the desktop handling leaves
// alone or takes (Enter with and without Alt, tab, character 0 with and without a composition), the
// password mask, and the on-screen keyboard passing from one field to another in the touch handling.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Event;
using RazezAraruz::EventModifiers;
using RazezAraruz::EventType;
using RazezAraruz::GUI;
using RazezAraruz::GUIContent;
using RazezAraruz::GUIStyle;
using RazezAraruz::GUIUtility;
using RazezAraruz::KeyCode;
using RazezAraruz::Rect;
using RazezAraruz::TextEditor;

// Lets a test switch between the desktop and the touch handling while it runs. Tests leave it at
// true, so SetUp has to put it back.
bool g_Mobile = false;
bool ReadMobile()
{
    return g_Mobile;
}
// Gives a constant answer, so the editor's key handling does not vary with the machine the tests
// run on.
std::int32_t ReadFamilyZero()
{
    return 0;
}

// Copies the characters by their stored length, so the tests compare contents instead of the
// addresses of managed strings.
std::u16string Units(scripting::String* text)
{
    const char16_t* units = scripting::StringChars(static_cast<const scripting::String*>(text));
    return std::u16string(units, units + scripting::StringLength(text));
}
scripting::String* Text(const std::u16string& units)
{
    return scripting::StringNewUtf16(units.data(), units.size());
}
// The managed event only points to a native record. Writing through this reference changes the
// event in progress, so it has to be done before the field handles the event, and the reference
// must not outlive it.
GUIEvent& RecordOf(Event* event)
{
    return *static_cast<GUIEvent*>(event->m_Ptr);
}
// The editor is kept per type and control ID, so this gives the same object that DoTextField works
// on for that ID. Tests use it to place the cursor and to look at the keyboard.
TextEditor* EditorOf(std::int32_t id)
{
    return static_cast<TextEditor*>(
        GUIUtility::GetControlState(scripting::ClassGetSystemType(TextEditor::ManagedClass()), id));
}

// Covers x 10 to 210 and y 10 to 30; a press at (20, 15) hits it.
constexpr Rect kField{10, 10, 200, 20};
// A fixed ID passed to DoTextField, so a test can give the field the keyboard focus and find its
// editor without asking for the ID the GUI would hand out.
constexpr std::int32_t kFieldId = 4100;
} // namespace

class IMGUITextFieldTest : public IMGUIManagedTest
{
protected:
    void SetUp() override
    {
        IMGUIManagedTest::SetUp();
        if (HasFatalFailure())
            return;
        // The readers, key bindings and focus values set from here on are static state shared by
        // the tests, so each test starts by putting them to known values instead of relying on the
        // one before.
        g_Mobile = false;
        GUI::SetMobilePlatformReader(&ReadMobile);
        TextEditor::SetOperatingSystemFamilyReader(&ReadFamilyZero);
        // The reset follows the installing of the reader, so bindings made earlier under another
        // reader do not carry over into this test.
        TextEditor::ResetKeyActions();
        GUI::set_hotTextField(-1);
        m_Style = GUIStyle::New();
        // The panel serves RunInPass alone. Tests that open a PassScope call the field directly
        // and do not go through the script.
        ASSERT_NE(AddScript(*NewGameObject("Fields"), ScriptedPanel::ManagedClass()), nullptr);
    }
    // Takes back everything SetUp installed, along with the focus and the hot control a press may
    // have left. The base fixture comes last, as the GUI state must still exist while it is being
    // reset.
    void TearDown() override
    {
        ScriptedPanel::body = nullptr;
        GUI::SetMobilePlatformReader(nullptr);
        TextEditor::SetOperatingSystemFamilyReader(nullptr);
        TextEditor::ResetKeyActions();
        GUI::set_hotTextField(-1);
        GUIUtility::set_keyboardControl(0);
        if (GUIState* state = GetCurrentGUIContextState())
            state->SetHotControl(0);
        IMGUIManagedTest::TearDown();
    }
    // A font with a glyph for every character from the space on.
    RazezAraruz::Font* DynamicFont()
    {
        // Returns null when no native font stands behind the managed one, so callers assert on the
        // result. Typing tests need this font: the editor leaves a character alone when the
        // style's font has no glyph for it.
        RazezAraruz::Font* managed = RazezAraruz::Font::New(scripting::StringNew("Fielded"));
        auto* font = static_cast<Font*>(NativePtrFromManagedObject(managed));
        if (font == nullptr)
            return nullptr;
        // Handed over for destruction before it is configured, so the font is cleaned up even if
        // the test fails later on.
        DestroyAtTearDown(font->GetInstanceID());
        font->GetImpl().m_ConvertCase = kFontDynamic;
        font->GetImpl().m_FontNames.push_back(core::string("Sans"));
        return managed;
    }
    // The field focused with the cursor at the end of its text, after one layout event.
    void FocusAtEnd(GUIContent* content, bool multiline)
    {
        // The focus is set first, so the field already owns the keyboard when it handles the
        // layout event below.
        GUIUtility::set_keyboardControl(kFieldId);
        PassScope pass(EventType::Layout);
        GUI::DoTextField(kField, kFieldId, content, multiline, -1, m_Style);
        TextEditor* editor = EditorOf(kFieldId);
        // The cursor can be placed only after DoTextField, because that call gives the editor its
        // text. Setting both indices to the same place leaves nothing selected, so a typed
        // character is added at the end and does not replace anything.
        editor->set_cursorIndex(scripting::StringLength(content->get_text()));
        editor->set_selectIndex(editor->get_cursorIndex());
    }
    struct KeyResult
    {
        std::u16string text;
        bool used;
        bool changed;
    };
    // One key-down event of the key code, character and modifiers to the focused field.
    KeyResult Key(GUIContent* content, bool multiline, std::int32_t maxLength, KeyCode keyCode,
                  std::uint16_t character, EventModifiers modifiers = EventModifiers::None)
    {
        PassScope pass(EventType::KeyDown);
        // The key is written into the record before the field runs, since DoTextField reads the
        // current event.
        GUIEvent& record = RecordOf(pass.GetEvent());
        record.keyCode = std::uint16_t(keyCode);
        record.character = character;
        record.modifiers = std::int32_t(modifiers);
        // Cleared so that the flag read below comes from this event alone and not from an earlier
        // edit.
        GUI::set_changed(false);
        GUI::DoTextField(kField, kFieldId, content, multiline, maxLength, m_Style);
        // An event the field has taken turns into type Used. That is read here, while the pass and
        // its event still exist.
        return KeyResult{Units(content->get_text()), pass.GetEvent()->get_rawType() == EventType::Used,
                         GUI::get_changed()};
    }
    // The body runs in the event of the type (not in the layout event before it) of a real pass.
    void RunInPass(EventType type, float x, float y, const std::function<void()>& body)
    {
        std::function<void()> panel = [&]
        {
            // Send also delivers a Layout event. Without this check the body would run twice, and
            // a result it stores could come from the wrong event.
            if (Event::get_current()->get_rawType() == type)
                body();
        };
        // The pointer refers to a local function object, so it is cleared right after Send.
        // Otherwise a later event would call into a finished stack frame.
        ScriptedPanel::body = &panel;
        Send(type, x, y);
        ScriptedPanel::body = nullptr;
    }
    GUIStyle* m_Style = nullptr;
};

TEST_F(IMGUITextFieldTest, AMaximumLengthCutsTheTextBeforeAndAfterAnEdit)
{
    {
        PassScope pass(EventType::Layout);
        // The limit applies to the returned text even in a Layout event with no edit. A text
        // within the limit is kept, and -1 means no limit.
        EXPECT_EQ(Units(GUI::TextField(kField, Text(u"abcdef"), 3, m_Style)), u"abc");
        EXPECT_EQ(Units(GUI::TextField(kField, Text(u"ab"), 3, m_Style)), u"ab");
        EXPECT_EQ(Units(GUI::TextField(kField, Text(u"abcdef"), -1, m_Style)), u"abcdef");
    }
    RazezAraruz::Font* font = DynamicFont();
    ASSERT_NE(font, nullptr);
    // The style needs the font before any key is sent, or the typed d would be left alone for want
    // of a glyph.
    m_Style->set_font(font);
    GUIContent* content = GUIContent::New(Text(u"abcdef"));
    {
        GUIUtility::set_keyboardControl(kFieldId);
        PassScope pass(EventType::Layout);
        GUI::DoTextField(kField, kFieldId, content, false, 3, m_Style);
        EXPECT_EQ(Units(content->get_text()), u"abc");
        EXPECT_EQ(Units(EditorOf(kFieldId)->get_text()), u"abc") << "the editor gets the cut text";
        // Places the cursor behind the last of the three remaining characters, so the next one
        // typed lands at the end: abc becomes abcd before the cut.
        EditorOf(kFieldId)->set_cursorIndex(3);
        EditorOf(kFieldId)->set_selectIndex(3);
    }
    const KeyResult typed = Key(content, false, 3, KeyCode::None, u'd');
    EXPECT_EQ(typed.text, u"abc") << "a character past the maximum is cut again";
    EXPECT_TRUE(typed.used);
    // The changed flag reports that an edit took place, not that the result differs: abc became
    // abcd and was cut back to abc, and the flag is still set.
    EXPECT_TRUE(typed.changed);
    // With room for four characters, the same key now stays in the text, which shows that the
    // limit alone held it back before.
    const KeyResult shorter = Key(content, false, 4, KeyCode::None, u'd');
    EXPECT_EQ(shorter.text, u"abcd");
}

TEST_F(IMGUITextFieldTest, TheDesktopHandlingTakesOrLeavesEachKey)
{
    RazezAraruz::Font* font = DynamicFont();
    ASSERT_NE(font, nullptr);
    m_Style->set_font(font);
    struct Case
    {
        const char* what;
        bool multiline;
        KeyCode keyCode;
        std::uint16_t character;
        EventModifiers modifiers;
        const char16_t* composition;
        const char16_t* text;
        bool used, changed;
    };
    // A newline has no glyph in the test font, so it gets in by its own rule: in a multi-line
    // field, or with Alt in a single line. Character 7 also lies below the space and has no such
    // rule, so it is left alone. The changed flag does not imply new text either, as the row with
    // a composition shows.
    const Case cases[] = {
        {"Enter in a single line", false, KeyCode::None, 10, EventModifiers::None, u"", u"ab", false, false},
        {"Alt+Enter in a single line", false, KeyCode::None, 10, EventModifiers::Alt, u"", u"ab\n", true,
         true},
        {"Enter in a multi-line field", true, KeyCode::None, 10, EventModifiers::None, u"", u"ab\n", true,
         true},
        {"the tab key", false, KeyCode::Tab, 0, EventModifiers::None, u"", u"ab", false, false},
        {"a tab character", true, KeyCode::None, 9, EventModifiers::None, u"", u"ab", false, false},
        {"character 0 without a composition", false, KeyCode::None, 0, EventModifiers::None, u"", u"ab", true,
         false},
        {"character 0 during a composition", false, KeyCode::None, 0, EventModifiers::None, u"XY", u"ab",
         true, true},
        {"a character without a glyph", false, KeyCode::None, 7, EventModifiers::None, u"", u"ab", false,
         false},
        {"a character with a glyph", false, KeyCode::None, u'z', EventModifiers::None, u"", u"abz", true,
         true},
        {"a bound key", false, KeyCode::Backspace, 0, EventModifiers::FunctionKey, u"", u"a", true, true},
    };
    // The composition is read from the input manager, so the test supplies one of its own and puts
    // it into the manager context for the cases.
    auto* input = NewManagerObject<InputManager>();
    ASSERT_NE(input, nullptr);
    SetManagerInContext(kManagerInputManager, input);
    for (const Case& c : cases)
    {
        std::string composition;
        // Narrows each unit to one byte, which is correct only for ASCII. A case with other
        // characters would need a real conversion to UTF-8.
        for (const char16_t* unit = c.composition; *unit != 0; ++unit)
            composition += char(*unit);
        // Set for each case, so a composition from one row does not reach the next.
        input->SetCompositionString(composition.c_str());
        // A new content per case, because the edits change its text; each row starts from ab with
        // the cursor behind the b.
        GUIContent* content = GUIContent::New(Text(u"ab"));
        FocusAtEnd(content, c.multiline);
        const KeyResult result = Key(content, c.multiline, -1, c.keyCode, c.character, c.modifiers);
        EXPECT_EQ(result.text, std::u16string(c.text)) << c.what;
        EXPECT_EQ(result.used, c.used) << c.what;
        EXPECT_EQ(result.changed, c.changed) << c.what;
    }
    input->SetCompositionString("");
    // Takes the test's manager out of the shared context again, so later tests do not find it
    // there.
    SetManagerInContext(kManagerInputManager, nullptr);

    // A field without keyboard focus leaves every key alone.
    GUIContent* content = GUIContent::New(Text(u"ab"));
    FocusAtEnd(content, false);
    // The focus is taken away only after the editor was prepared, so the missing focus is the sole
    // difference from the row in which z was accepted.
    GUIUtility::set_keyboardControl(0);
    const KeyResult unfocused = Key(content, false, -1, KeyCode::None, u'z');
    EXPECT_EQ(unfocused.text, u"ab");
    EXPECT_FALSE(unfocused.used);
}

TEST_F(IMGUITextFieldTest, ASecureTextIsMaskedInRepaintsAndPressesOnly)
{
    struct Case
    {
        EventType type;
        const char16_t* shown;
    };
    const Case cases[] = {
        {EventType::Repaint, u"****"}, {EventType::MouseDown, u"****"}, {EventType::KeyDown, u"pass"},
        {EventType::Layout, u"pass"},  {EventType::MouseUp, u"pass"},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop, so a body that did not run would leave it empty and fail the
        // comparison.
        std::u16string shown;
        // The mask has one character for each character of the text: pass becomes four asterisks.
        // The event type decides whether it is used, so the helper has to be called within a real
        // event of that type.
        RunInPass(c.type, 20, 15, [&] { shown = Units(GUI::PasswordMaskText(Text(u"pass"), u'*')); });
        EXPECT_EQ(shown, std::u16string(c.shown)) << std::int32_t(c.type);
    }

    // A touch field's repaint shows the mask and leaves the clear text in the content.
    g_Mobile = true;
    GUIContent* content = GUIContent::New(Text(u"pass"));
    PassScope pass(EventType::Repaint);
    GUI::DoTextField(kField, kFieldId, content, false, -1, m_Style, Text(u"pass"), u'*');
    EXPECT_EQ(Units(content->get_text()), u"pass");
}

TEST_F(IMGUITextFieldTest, PressingASecondTouchFieldTakesTheKeyboardFromTheFirst)
{
    g_Mobile = true;
    // Covers y 40 to 60, leaving a gap below the first field. A press at y 15 hits the first
    // field, one at 45 the second, and one at 200 neither.
    constexpr Rect kSecond{10, 40, 200, 20};
    constexpr std::int32_t kSecondId = kFieldId + 1;
    GUIContent* first = GUIContent::New(Text(u"one"));
    GUIContent* second = GUIContent::New(Text(u"two"));
    // Runs both fields in each press, always in the same order, as an OnGUI would, and returns
    // whether one of them took the event. The type is read after both calls, so it covers either
    // field.
    const auto press = [&](float y)
    {
        bool used = false;
        RunInPass(EventType::MouseDown, 20, y,
                  [&]
                  {
                      GUI::DoTextField(kField, kFieldId, first, false, -1, m_Style);
                      GUI::DoTextField(kSecond, kSecondId, second, false, -1, m_Style);
                      used = Event::get_current()->get_rawType() == EventType::Used;
                  });
        return used;
    };
    EXPECT_TRUE(press(15));
    EXPECT_NE(EditorOf(kFieldId)->screenKeyboard, nullptr);
    EXPECT_EQ(GUI::get_hotTextField(), kFieldId);
    EXPECT_EQ(GUIUtility::get_keyboardControl(), kFieldId);
    // The editor holds the keyboard through a more general type, so it is cast before its text can
    // be read.
    auto* keyboard = static_cast<RazezAraruz::TouchScreenKeyboard*>(EditorOf(kFieldId)->screenKeyboard);
    EXPECT_EQ(Units(keyboard->get_text()), u"one") << "the keyboard opens on the field's text";

    EXPECT_TRUE(press(45));
    // The first field does not give up its keyboard merely because a press misses it; the press
    // outside both fields below shows that. It is the second field's press that takes the keyboard
    // away, and the hot text field moves with it.
    EXPECT_EQ(EditorOf(kFieldId)->screenKeyboard, nullptr) << "the first field lost its keyboard";
    EXPECT_NE(EditorOf(kSecondId)->screenKeyboard, nullptr);
    EXPECT_EQ(GUI::get_hotTextField(), kSecondId);
    EXPECT_EQ(GUIUtility::get_keyboardControl(), kSecondId);

    // A press outside both fields keeps the keyboard where it is.
    EXPECT_FALSE(press(200));
    EXPECT_NE(EditorOf(kSecondId)->screenKeyboard, nullptr);

    // The next repaint takes the keyboard's text; a keyboard no longer open is let go with a change.
    auto* open = static_cast<RazezAraruz::TouchScreenKeyboard*>(EditorOf(kSecondId)->screenKeyboard);
    open->set_text(Text(u"typed"));
    // Whether the keyboard counts as visible depends on the platform's implementation, so the test
    // asks instead of assuming. It has to ask before the repaint, which may let the keyboard go.
    const bool closed = open->get_status() != RazezAraruz::TouchScreenKeyboardStatus::Visible;
    PassScope repaint(EventType::Repaint);
    GUI::set_changed(false);
    // The limit of 3 applies to text coming from the keyboard as well: typed is cut to typ.
    GUI::DoTextField(kSecond, kSecondId, second, false, 3, m_Style);
    EXPECT_EQ(Units(second->get_text()), u"typ") << "cut to the maximum length";
    EXPECT_EQ(EditorOf(kSecondId)->screenKeyboard == nullptr, closed);
    // Taking over the keyboard's text does not set the changed flag by itself; the flag follows
    // the keyboard being let go. While the keyboard stays open, both this and the check above
    // expect the opposite.
    EXPECT_EQ(GUI::get_changed(), closed);
}
} // namespace enginetests
