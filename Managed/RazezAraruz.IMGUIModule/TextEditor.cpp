// RazezAraruz.TextEditor's state: the index setters and their helpers, focus, scrolling, drawing with
// the cursor, and the class's registration (TextEditor.h).

#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIManagedNames.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIObjects.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditorText.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz
{
// LoadUnits, SyncFromContent and the drawing code read content without a null check, so an editor
// has to go through Construct before any other method is called on it. New does both steps.
void TextEditor::Construct()
{
    style = GUIStyle::get_plain();
    content = NewIMGUIObject<GUIContent>();
    content->Construct();
}

TextEditor* TextEditor::New()
{
    TextEditor* editor = NewIMGUIObject<TextEditor>();
    editor->Construct();
    return editor;
}

// Copies a string into the editor's own UTF-16 buffer and marks the two as equal. Pending edits in
// the buffer are overwritten, and the indices are left alone, so callers correct them afterwards.
void TextEditor::LoadUnits(scripting::String* text)
{
    const std::int32_t length = scripting::StringLength(text);
    // The buffer grows but does not shrink. A first text of 3 units allocates 16, and a later one
    // of 10 reuses that array. Empty text allocates nothing, so m_Units can still be null with a
    // count of 0.
    if (std::size_t(length) > scripting::ArrayLength(m_Units))
    {
        scripting::Array* units = scripting::ArrayNew(scripting::CharClass(), std::max(length, 16), nullptr);
        if (units == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        // Replaced after the null check, so a failed allocation leaves the previous buffer, count
        // and synced string as they were.
        m_Units = units;
    }
    if (length > 0)
        std::memcpy(scripting::ArrayData<char16_t>(m_Units),
                    scripting::StringChars(static_cast<const scripting::String*>(text)),
                    std::size_t(length) * sizeof(char16_t));
    // The count is kept apart from the array's length because units beyond it are left over from
    // earlier texts or unused. m_SyncedText records which string object the buffer was read from.
    m_UnitCount = length;
    m_SyncedText = text;
    m_TextAhead = false;
}

void TextEditor::SyncFromContent()
{
    // This compares string objects, not characters, which keeps the check cheap enough to run in
    // each accessor. A different object with equal characters is simply loaded again.
    if (content->m_Text == m_SyncedText)
        return;
    // A text put into the content from outside: the indices are made valid for it, as set_text
    // makes them.
    LoadUnits(content->m_Text);
    // EnsureValidIndex comes back into SyncFromContent through View. That nested call returns at
    // once because LoadUnits has already updated m_SyncedText, so the load must stay ahead of
    // these two lines. The fields are corrected directly, without the setters' change hooks or
    // revealCursor.
    EnsureValidIndex(m_CursorIndex);
    EnsureValidIndex(m_SelectIndex);
}

// Turns buffered edits into a new string for the content, and does nothing when the buffer is not
// ahead.
void TextEditor::FlushToContent()
{
    // A text put into the content from outside wins over buffered edits: loading it clears
    // m_TextAhead, and the method then returns below.
    SyncFromContent();
    if (!m_TextAhead)
        return;
    scripting::String* text = scripting::StringNewUtf16(TextUnits(), std::size_t(m_UnitCount));
    if (text == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    content->set_text(text);
    // Remembering the string just handed over lets the next SyncFromContent recognise it as the
    // editor's own and not as an outside change.
    m_SyncedText = text;
    m_TextAhead = false;
}

std::int32_t TextEditor::TextLength()
{
    SyncFromContent();
    return m_UnitCount;
}

// The result may be null when no text has needed a buffer, so read it together with TextLength. A
// later load can replace the array, so don't hold the pointer across calls that sync.
const char16_t* TextEditor::TextUnits()
{
    SyncFromContent();
    return m_Units != nullptr ? scripting::ArrayData<char16_t>(m_Units) : nullptr;
}

EditorText TextEditor::View()
{
    return EditorText{TextUnits(), TextLength()};
}

// The member list is included twice: here with the DEFINE macro and in the class registration at
// the end with the REGISTER macro. A change to the list affects both places.
#define SCRIPTING_MEMBERS_DEFINE TextEditor
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.members.inc"
scripting::String* TextEditor::get_text()
{
    FlushToContent();
    return content->get_text();
}

// Flushes first so the caller sees current text. If the caller then puts another text into the
// content, the next accessor that syncs picks it up.
GUIContent* TextEditor::get_content()
{
    FlushToContent();
    return content;
}

void TextEditor::set_text(scripting::String* value)
{
    content->set_text(value != nullptr ? value : scripting::StringNew(""));
    // Reads back from the content, not from value, so that m_SyncedText is the object the content
    // really holds, including when null was replaced by an empty string.
    LoadUnits(content->m_Text);
    EnsureValidIndex(m_CursorIndex);
    EnsureValidIndex(m_SelectIndex);
}

Rect TextEditor::get_position()
{
    return m_Position;
}

void TextEditor::set_position(Rect value)
{
    // An equal rectangle returns before UpdateScroll, so a pending revealCursor stays pending.
    if (Rect::op_Equality(value, m_Position))
        return;
    m_Position = value;
    UpdateScroll();
}

std::int32_t TextEditor::get_cursorIndex()
{
    SyncFromContent();
    return m_CursorIndex;
}

void TextEditor::set_cursorIndex(std::int32_t value)
{
    // Syncing may itself move the cursor, so it comes before the old value is saved. Otherwise
    // that correction would be taken for a change made by this call.
    SyncFromContent();
    const std::int32_t before = m_CursorIndex;
    m_CursorIndex = value;
    EnsureValidIndex(m_CursorIndex);
    // The corrected value is compared, not the requested one. Asking for 99 with the cursor
    // already at the end of a 5-unit text ends at 5 again, so nothing is revealed and no hook
    // runs.
    if (m_CursorIndex != before)
    {
        revealCursor = true;
        OnCursorIndexChange();
    }
}

std::int32_t TextEditor::get_selectIndex()
{
    SyncFromContent();
    return m_SelectIndex;
}

// Works like set_cursorIndex but leaves revealCursor alone, so moving the selection's other end
// does not by itself cause scrolling.
void TextEditor::set_selectIndex(std::int32_t value)
{
    SyncFromContent();
    const std::int32_t before = m_SelectIndex;
    m_SelectIndex = value;
    EnsureValidIndex(m_SelectIndex);
    if (m_SelectIndex != before)
        OnSelectIndexChange();
}

// The two indices are not ordered: the select index may lie before or after the cursor, and
// equality alone means no selection.
bool TextEditor::get_hasSelection()
{
    return get_cursorIndex() != get_selectIndex();
}

Rect TextEditor::get_localPositionBody()
{
    return get_position();
}

void TextEditor::OnDetectFocusChangeBody()
{
    if (hasFocus && controlID != GUIUtility::get_keyboardControl())
        OnLostFocus();
    if (!hasFocus && controlID == GUIUtility::get_keyboardControl())
        OnFocus();
}

void TextEditor::SyncFocus()
{
    OnDetectFocusChange();
}

void TextEditor::OnFocus()
{
    if (multiline)
    {
        set_selectIndex(0);
        set_cursorIndex(0);
    }
    else
        SelectAll();
    hasFocus = true;
}

// The indices are kept, while the scroll returns to the origin so that the unfocused text shows
// from its start.
void TextEditor::OnLostFocus()
{
    hasFocus = false;
    scroll = Vector2{0.0f, 0.0f};
}

void TextEditor::UpdateScrollIfNeeded(Event* event)
{
    // A null event counts as Ignore, so it does update the scroll. Layout and Repaint leave it
    // unchanged.
    const EventType type = event != nullptr ? event->get_type() : EventType::Ignore;
    if (type != EventType::Repaint && type != EventType::Layout)
        UpdateScroll();
}

void TextEditor::UpdateScroll()
{
    const Rect position = get_position();
    const Rect local{0.0f, 0.0f, position.m_Width, position.m_Height};
    // get_content flushes and syncs, which may correct m_CursorIndex, so it must run before the
    // index is read on the next line.
    GUIContent* content = get_content();
    cursorPixel = style->GetCursorPixelPosition(local, content, m_CursorIndex);
    RectOffset* padding = style->get_padding();
    const Rect inner = padding->Remove(position);
    const float padLeft = float(padding->get_left());
    const float padTop = float(padding->get_top());
    const float padBottom = float(padding->get_bottom());
    const float contentWidth = style->CalcSize(content).x;
    const float contentHeight = style->CalcHeight(content, position.m_Width);

    if (contentWidth < position.m_Width)
        scroll.x = 0.0f;
    else if (revealCursor)
    {
        // With an inner width of 100, scroll.x 0 and the cursor at 150, 151 exceeds 100 and
        // scroll.x becomes 50. Going left, a cursor at 20 with left padding 3 gives 17.
        if (cursorPixel.x + 1.0f > scroll.x + inner.m_Width)
            scroll.x = cursorPixel.x - inner.m_Width;
        if (cursorPixel.x < scroll.x + padLeft)
            scroll.x = cursorPixel.x - padLeft;
    }

    if (contentHeight < inner.m_Height)
        scroll.y = 0.0f;
    else
    {
        if (revealCursor)
        {
            const float lineHeight = style->get_lineHeight();
            // With inner height 100, top padding 4, line height 15 and the cursor at y 200, 215
            // exceeds 104, so scroll.y becomes 111 and the whole cursor line fits.
            if (cursorPixel.y + lineHeight > scroll.y + inner.m_Height + padTop)
                scroll.y = cursorPixel.y - inner.m_Height - padTop + lineHeight;
            if (cursorPixel.y < scroll.y + padTop)
                scroll.y = cursorPixel.y - padTop;
        }
        // Pulls the view back when the text has become shorter. Content height 300, scroll.y 250,
        // inner height 100 and paddings of 4 leave 50, less than 108, so scroll.y becomes 192.
        // With content height 104 the same formula gives -4, which the check below turns into 0.
        if (scroll.y > 0.0f && contentHeight - scroll.y < inner.m_Height + padTop + padBottom)
            scroll.y = contentHeight - inner.m_Height - padTop - padBottom;
    }
    // Not positive (NaN too) becomes 0.
    if (!(scroll.y > 0.0f))
        scroll.y = 0.0f;
    // A reveal request lasts for one update, so later scrolling is not pulled back to the cursor.
    revealCursor = false;
}

// Draws newText by putting it into the content for a while and restoring the editor's own string
// at the end. Until then the code uses content and the index fields directly, because a syncing
// accessor would load the drawn text into the buffer.
void TextEditor::DrawWithCursor(scripting::String* newText)
{
    scripting::String* kept = get_text();
    if (newText == nullptr)
        newText = scripting::StringNew("");
    scripting::String* composition = Input::get_compositionString();
    const std::int32_t compositionLength = scripting::StringLength(composition);
    std::int32_t drawnCursor = m_CursorIndex;
    if (compositionLength > 0)
    {
        content->set_text(ComposeDrawnText(newText, composition));
        // The composition is inserted at the cursor, so the caret is drawn after it: cursor 2 with
        // 3 composed units is drawn at 5.
        drawnCursor = m_CursorIndex + compositionLength;
    }
    else
        content->set_text(newText);

    const Rect position = get_position();
    cursorPixel = style->GetCursorPixelPosition(Rect{0.0f, 0.0f, position.m_Width, position.m_Height},
                                                content, drawnCursor);
    const Vector2 offset = style->get_contentOffset();
    style->set_contentOffset(offset - scroll);
    style->set_Internal_clipOffset(scroll);
    // This is a point one line below the top of the cursor. Cursor pixel (30, 0), position (10,
    // 20), line height 15 and scroll (5, 0) give (35, 35).
    Input::set_compositionCursorPos(
        cursorPixel + Vector2{position.m_XMin, position.m_YMin + style->get_lineHeight()} - scroll);
    // While composing, the highlighted range is the composed text, not the editor's selection.
    if (compositionLength > 0)
        style->DrawWithTextSelection(position, content, controlID, m_CursorIndex,
                                     m_CursorIndex + compositionLength, true);
    else
        style->DrawWithTextSelection(position, content, controlID, m_CursorIndex, m_SelectIndex);
    style->set_contentOffset(offset);
    style->set_Internal_clipOffset(Vector2{0.0f, 0.0f});
    content->set_text(kept);
}

scripting::String* TextEditor::ComposeDrawnText(scripting::String* newText, scripting::String* composition)
{
    // The indices belong to the editor's text, which newText need not be.
    SyncFromContent();
    const std::int32_t length = scripting::StringLength(newText);
    const std::int32_t head = std::clamp(m_CursorIndex, 0, length);
    // With "abcdef", cursor 2, select index 4 and composition "XY", the result is "abXYef". Using
    // head as the lower bound keeps the clamp's bounds in order and stops any unit from being
    // copied twice. If newText has 3 units and the cursor is 5, both ends become 3 and the
    // composition is appended.
    const std::int32_t tail = std::clamp(m_SelectIndex, head, length);
    const char16_t* units = scripting::StringChars(static_cast<const scripting::String*>(newText));
    std::u16string drawn(units, units + head);
    drawn.append(scripting::StringChars(static_cast<const scripting::String*>(composition)),
                 std::size_t(scripting::StringLength(composition)));
    drawn.append(units + tail, units + length);
    return scripting::StringNewUtf16(drawn.data(), drawn.size());
}

std::int32_t TextEditor::ClampIndex(std::int32_t index)
{
    return View().Clamp(index);
}

bool TextEditor::IsValidIndex(std::int32_t index)
{
    const EditorText t = View();
    if (index < 0 || index > t.length)
        return false;
    // Both ends are accepted before any unit is read, since units[length] is outside the text and
    // an empty text may have no buffer.
    if (index == 0 || index == t.length)
        return true;
    // An index may not fall before a low surrogate. For "a" followed by a surrogate pair, 0, 1 and
    // 3 are valid and 2 is not. A lone low surrogate inside the text is refused in the same way.
    return !IsLowSurrogateUnit(t.units[index]);
}

// Clamping comes first, so what can remain invalid is an index in front of a low surrogate, and
// that one is moved forward, not back.
void TextEditor::EnsureValidIndex(std::int32_t& index)
{
    index = ClampIndex(index);
    if (!IsValidIndex(index))
        index = NextCodePoint(index);
}

std::int32_t TextEditor::NextCodePoint(std::int32_t index)
{
    return View().Next(index);
}

std::int32_t TextEditor::PreviousCodePoint(std::int32_t index)
{
    return View().Previous(index);
}
} // namespace RazezAraruz

using RazezAraruz::Event;
using RazezAraruz::GUIContent;
using RazezAraruz::Rect;
using RazezAraruz::TextEditAction;
using RazezAraruz::TextEditor;
using RazezAraruz::TextEditorVirtuals;
using RazezAraruz::Vector2;

SCRIPTING_VALUE_TYPE(RazezAraruz::TextEditAction, "RazezAraruz", "TextEditAction",
                     RazezAraruz::kIMGUIModuleFileName)
{
    // A name's position is its enum value, and nullptr holds the place of a value that gets no
    // name. MoveTextEnd is 7, 8 and 9 are skipped, and MoveDisplayLineStart is 10. Removing a
    // nullptr would shift each later value.
    static constexpr const char* kNames[] = {"MoveLeft",
                                             "MoveRight",
                                             "MoveUp",
                                             "MoveDown",
                                             "MoveLineStart",
                                             "MoveLineEnd",
                                             "MoveTextStart",
                                             "MoveTextEnd",
                                             nullptr,
                                             nullptr,
                                             "MoveDisplayLineStart",
                                             "MoveDisplayLineEnd",
                                             "MoveWordLeft",
                                             "MoveWordRight",
                                             "MoveParagraphForward",
                                             "MoveParagraphBackward",
                                             "MoveToNextWordStart",
                                             "MoveToPreviousWordEnd",
                                             "SelectLeft",
                                             "SelectRight",
                                             "SelectUp",
                                             "SelectDown",
                                             "SelectTextStart",
                                             "SelectTextEnd",
                                             nullptr,
                                             nullptr,
                                             "ExtendToDisplayLineStart",
                                             "ExtendToDisplayLineEnd",
                                             "SelectDisplayLineStart",
                                             "SelectDisplayLineEnd",
                                             "SelectWordLeft",
                                             "SelectWordRight",
                                             "SelectToPreviousWordEnd",
                                             "SelectToNextWordStart",
                                             "SelectParagraphBackward",
                                             "SelectParagraphForward",
                                             "Delete",
                                             "Backspace",
                                             "DeleteWordBack",
                                             "DeleteWordForward",
                                             "DeleteLineBack",
                                             "Cut",
                                             "Copy",
                                             "Paste",
                                             "SelectAll",
                                             "SelectNone"};
    for (std::int64_t i = 0; i < std::int64_t(std::size(kNames)); ++i)
        if (kNames[i] != nullptr)
            builder.Value(kNames[i], i);
}

SCRIPTING_CLASS(RazezAraruz::TextEditor, "RazezAraruz", "TextEditor", RazezAraruz::kIMGUIModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.members.inc"
}
