// GUI's text fields (IMGUIModule.h): the driver that feeds a field's text into its TextEditor, the
// desktop handling (mouse and hardware keys) and the touch handling (the on-screen keyboard), and the
// password mask.

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIObjects.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"

namespace RazezAraruz
{
namespace
{
// Turns a field's text and the current event into new text, cut to a maximum length. TextField
// takes a control ID and calls DoTextField, which loads the text into the TextEditor held for that
// ID and then takes one of two routes. On the desktop route, mouse and key events change the
// editor and its text is copied back to the content. On the touch route, a press opens an
// on-screen keyboard and later repaints copy its text. Both routes answer through the shared
// content, the changed flag and the used event, so callers read the content afterwards.
constexpr std::uint16_t kLineFeed = 10;
constexpr std::uint16_t kTab = 9;

// While this is null, IsMobilePlatform asks TouchScreenKeyboard instead.
GUI::MobilePlatformReader g_MobilePlatformReader = nullptr;

// The text cut to maxLength units when maxLength is 0 or more and the text is longer; else the text.
scripting::String* CutToMaxLength(scripting::String* text, std::int32_t maxLength)
{
    // A negative limit means no limit, which is why the short TextField overloads pass -1. Lengths
    // count UTF-16 units: with a limit of 3, "abcde" becomes "abc".
    if (maxLength < 0 || text == nullptr || scripting::StringLength(text) <= maxLength)
        return text;
    return scripting::StringNewUtf16(scripting::StringChars(static_cast<const scripting::String*>(text)),
                                     std::size_t(maxLength));
}

// The cast below relies on the state being asked for with TextEditor's own class.
TextEditor* EditorOf(std::int32_t id)
{
    scripting::Object* state =
        GUIUtility::GetControlState(scripting::ClassGetSystemType(TextEditor::ManagedClass()), id);
    return static_cast<TextEditor*>(state);
}

// The left and top edges count as inside, the right and bottom ones do not: a field at x 10 with
// width 100 takes 10 up to, but not including, 110. Two fields that touch therefore never both
// claim a press.
bool ContainsMouse(Rect position, Event* event)
{
    const Vector2 mouse = event->get_mousePosition();
    return mouse.x >= position.m_XMin && mouse.x < position.m_XMin + position.m_Width &&
           mouse.y >= position.m_YMin && mouse.y < position.m_YMin + position.m_Height;
}

// The font a typed character is looked up in: the style's, else the current skin's (null for none).
Font* GlyphFont(GUIStyle* style)
{
    if (Font* font = style->get_font())
        return font;
    GUISkin* skin = GUI::get_skin();
    return skin != nullptr ? skin->get_font() : nullptr;
}

// IsAlive is asked first, so HasCharacter runs only on a font that passes it. With no such font,
// the line feed is the one character that can still be inserted.
bool FontHasGlyph(Font* font, std::uint16_t character)
{
    return RazezAraruz::Object::IsAlive(font) && font->HasCharacter(std::int32_t(character));
}
} // namespace

scripting::String* GUI::TextField(Rect position, scripting::String* text)
{
    GUISkin* skin = get_skin();
    return TextField(position, text, -1, skin != nullptr ? skin->get_textField() : nullptr);
}
scripting::String* GUI::TextField(Rect position, scripting::String* text, GUIStyle* style)
{
    return TextField(position, text, -1, style);
}
scripting::String* GUI::TextField(Rect position, scripting::String* text, std::int32_t maxLength,
                                  GUIStyle* style)
{
    // This content carries the text both ways: DoTextField writes its result into it and the
    // return below reads it back.
    GUIContent* content = GUIContent::Temp(text);
    const std::int32_t id = GUIUtility::GetControlID(0, FocusType::Keyboard, position);
    DoTextField(position, id, content, false, maxLength, style);
    return content->get_text();
}

void GUI::DoTextField(Rect position, std::int32_t id, GUIContent* content, bool multiline,
                      std::int32_t maxLength, GUIStyle* style)
{
    DoTextField(position, id, content, multiline, maxLength, style, nullptr, 0);
}

void GUI::DoTextField(Rect position, std::int32_t id, GUIContent* content, bool multiline,
                      std::int32_t maxLength, GUIStyle* style, scripting::String* secureText,
                      std::uint16_t maskChar)
{
    GUIUtility::CheckInsideGUIPass();
    if (content == nullptr)
        scripting::RaiseNullReference();
    RequireStyle(style);
    // Cutting before the editor is loaded shortens a caller's text that is already too long, even
    // on events that type nothing.
    content->set_text(CutToMaxLength(content->get_text(), maxLength));

    TextEditor* editor = EditorOf(id);
    // The editor is refilled on every call and before any input is handled, because the handlers
    // work on its text, position and style. Whatever an earlier event left in it gives way to the
    // content's text.
    editor->set_text(content->get_text());
    editor->set_position(position);
    editor->controlID = id;
    editor->multiline = multiline;
    editor->style = style;
    editor->SyncFocus();

    if (IsMobilePlatform())
        TextFieldTouchInput(position, id, content, multiline, maxLength, style, secureText, maskChar, editor);
    else
        TextFieldDesktopInput(position, id, content, multiline, maxLength, style, editor);
    // The handlers' early returns come back here, so the scroll is updated even after a key the
    // field ignored.
    editor->UpdateScrollIfNeeded(Event::get_current());
}

void GUI::TextFieldTouchInput(Rect position, std::int32_t id, GUIContent* content, bool multiline,
                              std::int32_t maxLength, GUIStyle* style, scripting::String* secureText,
                              std::uint16_t maskChar, TextEditor* editor)
{
    Event* current = CurrentEventOrRaise();
    const EventType type = current->get_type();
    if (type == EventType::MouseDown)
    {
        if (!ContainsMouse(position, current))
            return;
        GUIUtility::set_hotControl(id);
        const std::int32_t previous = get_hotTextField();
        // The field that opened a keyboard before drops it first, or its next repaint would copy
        // from a keyboard as well. The value -1 stands for no such field.
        if (previous != -1 && previous != id)
            EditorOf(previous)->screenKeyboard = nullptr;
        set_hotTextField(id);
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        // A password field hands over secureText, since its content may hold the mask during this
        // press: PasswordMaskText masks on MouseDown too.
        editor->screenKeyboard = TouchScreenKeyboard::Open(
            secureText != nullptr ? secureText : content->get_text(), TouchScreenKeyboardType::Default, true,
            multiline, secureText != nullptr);
        current->Use();
        return;
    }
    if (type != EventType::Repaint)
        return;
    if (auto* keyboard = static_cast<TouchScreenKeyboard*>(editor->screenKeyboard))
    {
        content->set_text(CutToMaxLength(keyboard->get_text(), maxLength));
        // The text was copied just above, so what the keyboard held when it closed is kept. The
        // changed flag is raised at this point, not for letters typed while the keyboard is
        // visible.
        if (keyboard->get_status() != TouchScreenKeyboardStatus::Visible)
        {
            editor->screenKeyboard = nullptr;
            set_changed(true);
        }
    }
    scripting::String* clearText = content->get_text();
    // The mask stands in the content for the Draw call only. The clear text goes back afterwards
    // because the caller reads the content as the field's value.
    if (secureText != nullptr)
        content->set_text(PasswordMaskText(clearText, maskChar));
    style->Draw(position, content, id, false);
    content->set_text(clearText);
}

// A press makes the field hot and gives it the keyboard. Drags and the release then test the hot
// control, so a drag that leaves the rect still belongs to the field, while keys test the keyboard
// control.
void GUI::TextFieldDesktopInput(Rect position, std::int32_t id, GUIContent* content, bool multiline,
                                std::int32_t maxLength, GUIStyle* style, TextEditor* editor)
{
    Event* current = CurrentEventOrRaise();
    bool changed = false;
    switch (current->get_type())
    {
        case EventType::MouseDown:
        {
            if (!ContainsMouse(position, current))
                break;
            GUIUtility::set_hotControl(id);
            GUIUtility::set_keyboardControl(id);
            editor->hasFocus = true;
            editor->PlaceCursorAt(current->get_mousePosition());
            GUISkin* skin = get_skin();
            GUISettings* settings = skin != nullptr ? skin->get_settings() : nullptr;
            const std::int32_t clicks = current->get_clickCount();
            // The cursor is already placed, so the word or paragraph is selected around the press.
            // The anchor is read after selecting, and dragUnit is 0 for words and 1 for
            // paragraphs.
            if (clicks == 2 && settings != nullptr && settings->get_wordOnDoubleClick())
            {
                editor->SelectWordAtCursor();
                editor->dragByWords = true;
                editor->dragUnit = 0;
                editor->dragAnchor = editor->get_cursorIndex();
            }
            if (clicks == 3 && settings != nullptr && settings->get_lineOnTripleClick())
            {
                editor->SelectParagraphAtCursor();
                editor->dragByWords = true;
                editor->dragUnit = 1;
                editor->dragAnchor = editor->get_cursorIndex();
            }
            current->Use();
            break;
        }
        case EventType::MouseDrag:
            if (GUIUtility::get_hotControl() != id)
                break;
            if (current->get_shift())
                editor->PlaceCursorAt(current->get_mousePosition());
            else
                editor->ExtendSelectionTo(current->get_mousePosition());
            current->Use();
            break;
        case EventType::MouseUp:
            if (GUIUtility::get_hotControl() != id)
                break;
            editor->dragByWords = false;
            editor->dragAnchor = editor->get_cursorIndex();
            // Without this release, later drags would still move this field's selection.
            GUIUtility::set_hotControl(0);
            current->Use();
            break;
        case EventType::KeyDown:
        {
            if (GUIUtility::get_keyboardControl() != id)
                return;
            // Each key HandleKey accepts counts as a change, whether or not the text differs
            // afterwards.
            if (editor->HandleKey(current))
            {
                current->Use();
                content->set_text(editor->get_text());
                changed = true;
                break;
            }
            const std::uint16_t character = current->get_character();
            // Tab, and below it a line feed in a one-line field without alt, return without Use,
            // so the event stays available to later code.
            if (current->get_keyCode() == KeyCode::Tab || character == kTab)
                return;
            if (character == kLineFeed && !multiline && !current->get_alt())
                return;
            if (character == kLineFeed || FontHasGlyph(GlyphFont(style), character))
            {
                const char16_t unit = char16_t(character);
                editor->ReplaceSelection(scripting::StringNewUtf16(&unit, 1));
                changed = true;
            }
            else if (character == 0)
            {
                // A key event without a character, arriving while an input method is composing,
                // removes the selected text. The event is used even when nothing is being
                // composed.
                scripting::String* composition = Input::get_compositionString();
                if (scripting::StringLength(composition) > 0)
                {
                    editor->ReplaceSelection(scripting::StringNew(""));
                    changed = true;
                }
                current->Use();
            }
            break;
        }
        case EventType::Repaint:
            if (GUIUtility::get_keyboardControl() == id)
                editor->DrawWithCursor(content->get_text());
            else
                style->Draw(position, content, id, false);
            break;
        default:
            break;
    }
    if (GUIUtility::get_keyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    // The editor may now hold more than the limit: typing a sixth letter into a field limited to 5
    // leaves 6 in the editor and 5 in the content, and the next DoTextField loads those 5 back.
    if (changed)
    {
        set_changed(true);
        content->set_text(CutToMaxLength(editor->get_text(), maxLength));
        current->Use();
    }
}

scripting::String* GUI::PasswordMaskText(scripting::String* password, std::uint16_t maskChar)
{
    Event* current = Event::get_current();
    const EventType type = current != nullptr ? current->get_type() : EventType::Ignore;
    // Text is masked for drawing and for the press, so "abc" with '*' gives "***". Other events,
    // and a missing current event, get the clear text because key handling edits it.
    if (type != EventType::Repaint && type != EventType::MouseDown)
        return password;
    const std::u16string mask(std::size_t(scripting::StringLength(password)), char16_t(maskChar));
    return scripting::StringNewUtf16(mask.data(), mask.size());
}

void GUI::SetMobilePlatformReader(MobilePlatformReader reader)
{
    g_MobilePlatformReader = reader;
}
bool GUI::IsMobilePlatform()
{
    // An installed reader decides alone, even when it answers false.
    if (g_MobilePlatformReader != nullptr)
        return g_MobilePlatformReader();
    return TouchScreenKeyboard::get_isSupported();
}
} // namespace RazezAraruz
