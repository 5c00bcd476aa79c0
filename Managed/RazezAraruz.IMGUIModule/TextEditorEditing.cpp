// RazezAraruz.TextEditor's edits, the clipboard, PerformAction and the key table (TextEditor.h).

#include <algorithm>
#include <cstring>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/RuntimeLayout.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
// Applies a key press to the edited text: HandleKey turns the event into a packed number, finds
// the action for it in the shared key table and gives it to PerformAction, which calls the move,
// selection or edit method. Each text change here ends in SpliceText, which rewrites the editor's
// units in place or in a larger array and marks them as newer than the content. The edit methods
// first remove a selection if there is one, and put the indices where they belong afterwards,
// since SpliceText only makes them valid. The key table and the family reader are shared by all
// editors, so a binding changed through MapKey applies to each of them.
TextEditor::FamilyReader g_FamilyReader = nullptr;

// A key-down event's place in the table: its modifiers without caps lock, then its key code.
using KeyActionTable = TextEditorKeyTable;
// Packs both halves into one number, so a lookup needs an exact match of modifiers and key code.
// Modifiers 1 with key code 8 give 0x0000000100000008. Both go through uint32 first, because a
// negative key code would otherwise sign-extend over the modifier half.
std::int64_t KeyOf(std::int32_t modifiers, std::int32_t keyCode)
{
    const std::uint32_t kept = std::uint32_t(modifiers) & ~std::uint32_t(EventModifiers::CapsLock);
    return std::int64_t((std::uint64_t(kept) << 32) | std::uint32_t(keyCode));
}

TextEditorStatics* EditorStaticsOf()
{
    return scripting::StaticsOf<TextEditor, TextEditorStatics>();
}

struct Binding
{
    const char* keyText;
    TextEditAction action;
};

using A = TextEditAction;
// Bindings that hold for each family. BuildKeyActions maps them first, then adds one of the two
// family tables below.
constexpr Binding kEveryPlatform[] = {
    {"left", A::MoveLeft},       {"right", A::MoveRight},      {"up", A::MoveUp},
    {"down", A::MoveDown},       {"#left", A::SelectLeft},     {"#right", A::SelectRight},
    {"#up", A::SelectUp},        {"#down", A::SelectDown},     {"delete", A::Delete},
    {"backspace", A::Backspace}, {"#backspace", A::Backspace},
};
// The same key text can mean different things in the two family tables: "^left" goes to the
// display line's start here and a word left in the other, and "^a" is the line start here but
// select all there. A new shortcut therefore has to be weighed for each table separately.
constexpr Binding kFamilyOne[] = {
    {"%left", A::MoveDisplayLineStart},
    {"%right", A::MoveDisplayLineEnd},
    {"&left", A::MoveWordLeft},
    {"&right", A::MoveWordRight},
    {"&up", A::MoveParagraphBackward},
    {"&down", A::MoveParagraphForward},
    {"^left", A::MoveDisplayLineStart},
    {"^right", A::MoveDisplayLineEnd},
    {"%up", A::MoveTextStart},
    {"%down", A::MoveTextEnd},
    {"#home", A::SelectTextStart},
    {"#end", A::SelectTextEnd},
    {"#^left", A::ExtendToDisplayLineStart},
    {"#^right", A::ExtendToDisplayLineEnd},
    {"#^up", A::SelectParagraphBackward},
    {"#^down", A::SelectParagraphForward},
    {"#&left", A::SelectWordLeft},
    {"#&right", A::SelectWordRight},
    {"#&up", A::SelectParagraphBackward},
    {"#&down", A::SelectParagraphForward},
    {"#%left", A::ExtendToDisplayLineStart},
    {"#%right", A::ExtendToDisplayLineEnd},
    {"#%up", A::SelectTextStart},
    {"#%down", A::SelectTextEnd},
    {"%a", A::SelectAll},
    {"%x", A::Cut},
    {"%c", A::Copy},
    {"%v", A::Paste},
    {"^d", A::Delete},
    {"^h", A::Backspace},
    {"^b", A::MoveLeft},
    {"^f", A::MoveRight},
    {"^a", A::MoveLineStart},
    {"^e", A::MoveLineEnd},
    {"&delete", A::DeleteWordForward},
    {"&backspace", A::DeleteWordBack},
    {"%backspace", A::DeleteLineBack},
};
constexpr Binding kOtherFamilies[] = {
    {"home", A::MoveDisplayLineStart},
    {"end", A::MoveDisplayLineEnd},
    {"^left", A::MoveWordLeft},
    {"^right", A::MoveWordRight},
    {"%up", A::MoveParagraphBackward},
    {"%down", A::MoveParagraphForward},
    {"%left", A::MoveToPreviousWordEnd},
    {"%right", A::MoveToNextWordStart},
    {"^up", A::MoveParagraphBackward},
    {"^down", A::MoveParagraphForward},
    {"#^left", A::SelectToPreviousWordEnd},
    {"#^right", A::SelectToNextWordStart},
    {"#^up", A::SelectParagraphBackward},
    {"#^down", A::SelectParagraphForward},
    {"#home", A::SelectDisplayLineStart},
    {"#end", A::SelectDisplayLineEnd},
    {"^delete", A::DeleteWordForward},
    {"^backspace", A::DeleteWordBack},
    {"%backspace", A::DeleteLineBack},
    {"^a", A::SelectAll},
    {"^x", A::Cut},
    {"^c", A::Copy},
    {"^v", A::Paste},
    {"#delete", A::Cut},
    {"^insert", A::Copy},
    {"#insert", A::Paste},
};

// Goes through MapKey, so the built-in bindings are parsed and packed exactly as a binding added
// by a caller would be.
void MapAll(const Binding* bindings, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        TextEditor::MapKey(scripting::StringNew(bindings[i].keyText), bindings[i].action);
}

void BuildKeyActions()
{
    // The new table is stored before any mapping, as MapKey adds to whatever table the statics
    // hold.
    EditorStaticsOf()->s_KeyActions = KeyActionTable::New();
    MapAll(kEveryPlatform, std::size(kEveryPlatform));
    // The family is read only while the table is built. Setting another reader later changes
    // nothing until ResetKeyActions drops the table.
    const std::int32_t family =
        g_FamilyReader != nullptr ? g_FamilyReader() : SystemInfo::get_operatingSystemFamily();
    if (family == 1)
        MapAll(kFamilyOne, std::size(kFamilyOne));
    else
        MapAll(kOtherFamilies, std::size(kOtherFamilies));
}
} // namespace

void TextEditor::SetOperatingSystemFamilyReader(FamilyReader reader)
{
    g_FamilyReader = reader;
}

void TextEditor::ResetKeyActions()
{
    EditorStaticsOf()->s_KeyActions = nullptr;
}

// The one place that changes the text. The range is clamped first, and a reversed one becomes
// empty at from, so an insertion is simply from equal to to. On a refusal nothing has been written
// yet, which lets callers compare lengths to learn whether the edit took place.
void TextEditor::SpliceText(std::int32_t from, std::int32_t to, const char16_t* units, std::int32_t count)
{
    const std::int32_t length = TextLength();
    from = ClampIndex(from);
    to = std::max(from, ClampIndex(to));
    // Counted in 64 bits, because the length plus a long insertion could overflow 32 bits before
    // the limit is checked.
    const std::int64_t newLength = std::int64_t(length) - (to - from) + count;
    if (newLength > std::int64_t(scripting::kMaxStringLength))
    {
        Debug::LogError(
            scripting::StringNew("TextEditor: the edit would make the text too long; it is left as it was."));
        return;
    }
    const std::int32_t removed = to - from;
    // An edit that removes and inserts nothing returns before the units are marked as newer than
    // the content.
    if (removed == 0 && count == 0)
        return;
    char16_t* text = const_cast<char16_t*>(TextUnits());
    // The array's length is capacity and m_UnitCount is the text's length, so a larger array is
    // needed only when the new text exceeds the capacity. A new length of 5 asks for 16 units and
    // one of 20 for 40; the cap cannot fall below the new length, which was checked against the
    // same limit.
    if (std::size_t(newLength) > scripting::ArrayLength(m_Units))
    {
        // Room for the new text and as much again, so typing does not copy the text every time.
        const std::int64_t capacity =
            std::min<std::int64_t>(std::max<std::int64_t>(newLength * 2, 16), scripting::kMaxStringLength);
        scripting::Array* grown =
            scripting::ArrayNew(scripting::CharClass(), std::intptr_t(capacity), nullptr);
        if (grown == nullptr)
        {
            Debug::LogError(
                scripting::StringNew("TextEditor: no memory for the edit; the text is left as it was."));
            return;
        }
        char16_t* into = scripting::ArrayData<char16_t>(grown);
        // Head, inserted units and tail are copied to their final places, and m_Units is switched
        // only after that, so a failed allocation leaves the old array in use.
        std::copy(text, text + from, into);
        std::copy(units, units + count, into + from);
        std::copy(text + to, text + length, into + from + count);
        m_Units = grown;
    }
    else
    {
        // The tail has to move before the new units are written, or a longer insertion would
        // overwrite its beginning. In "abcdef" with [1, 3) replaced by three units, "def" moves
        // from 3 to 4 and the units then fill 1 to 3. The ranges can overlap, hence memmove.
        if (count != removed && to < length)
            std::memmove(text + from + count, text + to, std::size_t(length - to) * sizeof(char16_t));
        if (count > 0)
            std::memcpy(text + from, units, std::size_t(count) * sizeof(char16_t));
    }
    m_UnitCount = std::int32_t(newLength);
    // Marks the editor's units as ahead of the content's text, which is brought up to date when it
    // is next read.
    m_TextAhead = true;
    // Both indices are made valid for the new text, as a text set from outside makes them.
    EnsureValidIndex(m_CursorIndex);
    EnsureValidIndex(m_SelectIndex);
}

// Returns true only when something was selected. The index at the lower end already stands where
// the text closes up, so only the other one is written. With "hello", cursor 1 and select 4, the
// text becomes "ho", SpliceText limits select to 2, and the last step brings it to 1.
bool TextEditor::DeleteSelection()
{
    const std::int32_t cursor = get_cursorIndex();
    const std::int32_t select = get_selectIndex();
    if (cursor == select)
        return false;
    // The cursor may stand on either side of the select index, so the range is ordered here before
    // it is passed on; SpliceText would treat a reversed range as empty.
    if (cursor < select)
    {
        SpliceText(cursor, select, nullptr, 0);
        set_selectIndex(cursor);
    }
    else
    {
        SpliceText(select, cursor, nullptr, 0);
        set_cursorIndex(select);
    }
    return true;
}

// Typing and pasting both end here. The selection goes first and the cursor is read after that,
// since the deletion may have moved it. An empty replacement therefore just deletes the selection.
void TextEditor::ReplaceSelection(scripting::String* replacement)
{
    DeleteSelection();
    const std::int32_t count = scripting::StringLength(replacement);
    const std::int32_t at = get_cursorIndex();
    const std::int32_t before = TextLength();
    SpliceText(at, at, scripting::StringChars(static_cast<const scripting::String*>(replacement)), count);
    // A refused edit leaves the text and the cursor alone.
    const std::int32_t inserted = TextLength() - before;
    // Both indices end up after the inserted text. Putting "ell" at 1 in "ho" takes the length
    // from 2 to 5, so 3 units were inserted and the indices become 4.
    set_cursorIndex(at + inserted);
    set_selectIndex(at + inserted);
}

// A single UTF-16 unit becomes a one-unit string, so a typed character replaces the selection the
// same way a paste does.
void TextEditor::InsertChar(std::uint16_t character)
{
    const char16_t unit = static_cast<char16_t>(character);
    ReplaceSelection(scripting::StringNewUtf16(&unit, 1));
}

bool TextEditor::Delete()
{
    if (get_hasSelection())
        return DeleteSelection();
    if (get_cursorIndex() >= TextLength())
        return false;
    // Removing up to the next code point takes a surrogate pair as a whole. The text shrinks
    // behind the cursor and nothing was selected, so neither index has to be moved.
    SpliceText(get_cursorIndex(), NextCodePoint(get_cursorIndex()), nullptr, 0);
    return true;
}

bool TextEditor::RemoveBackTo(std::int32_t start)
{
    if (start >= get_cursorIndex())
        return false;
    SpliceText(start, get_cursorIndex(), nullptr, 0);
    // SpliceText only limits the indices to the text. In "abc def" with the cursor at 5 and start
    // at 4, the cursor would still be valid at 5 in "abc ef", one character too far, so both are
    // set to start.
    set_cursorIndex(start);
    set_selectIndex(start);
    return true;
}

bool TextEditor::Backspace()
{
    if (get_hasSelection())
        return DeleteSelection();
    // The check for 0 comes first, so at the start of the text nothing is removed and the result
    // is false.
    return get_cursorIndex() > 0 && RemoveBackTo(PreviousCodePoint(get_cursorIndex()));
}

// Spaces before the cursor go together with the word in front of them: "foo bar " with the cursor
// at 8 becomes "foo ".
bool TextEditor::DeleteWordBack()
{
    if (get_hasSelection())
        return DeleteSelection();
    return RemoveBackTo(FindEndOfPreviousWord(get_cursorIndex()));
}

// Takes the spaces after the word too: "foo  bar" with the cursor at 0 becomes "bar". The cursor
// keeps its place, as only text after it is removed.
bool TextEditor::DeleteWordForward()
{
    if (get_hasSelection())
        return DeleteSelection();
    const std::int32_t end = FindStartOfNextWord(get_cursorIndex());
    if (get_cursorIndex() >= TextLength())
        return false;
    SpliceText(get_cursorIndex(), end, nullptr, 0);
    return true;
}

bool TextEditor::DeleteLineBack()
{
    if (get_hasSelection())
        return DeleteSelection();
    // Goes by line feeds, not by wrapped display lines. At the start of a line the start equals
    // the cursor, so nothing is removed and two lines are never joined by this.
    return RemoveBackTo(GetTextLineStart(get_cursorIndex()));
}

bool TextEditor::Cut()
{
    // A password field refuses before anything is deleted; otherwise the text would vanish without
    // having reached the clipboard.
    if (isPassword)
        return false;
    // The copy has to come first, as it reads the selection that DeleteSelection removes. With no
    // selection the clipboard stays as it was and the result is false.
    Copy();
    return DeleteSelection();
}

void TextEditor::Copy()
{
    if (get_cursorIndex() == get_selectIndex() || isPassword)
        return;
    const std::int32_t from = std::min(get_cursorIndex(), get_selectIndex());
    const std::int32_t to = std::max(get_cursorIndex(), get_selectIndex());
    GUIUtility::set_systemCopyBuffer(scripting::StringNewUtf16(TextUnits() + from, std::size_t(to - from)));
}

bool TextEditor::Paste()
{
    scripting::String* pasted = GUIUtility::get_systemCopyBuffer();
    // An empty clipboard leaves the selection in place, where ReplaceSelection would have deleted
    // it.
    if (scripting::StringLength(pasted) == 0)
        return false;
    if (!multiline)
        pasted = ReplaceLineBreaks(pasted);
    ReplaceSelection(pasted);
    return true;
}

// Turns line breaks into spaces for a field of one line: "a\r\nb\rc" becomes "a b c". In "\r\n"
// the '\r' is dropped and the '\n' supplies the space, so the result is never longer than the
// input.
scripting::String* TextEditor::ReplaceLineBreaks(scripting::String* text)
{
    const std::int32_t length = scripting::StringLength(text);
    const char16_t* units = scripting::StringChars(static_cast<const scripting::String*>(text));
    std::u16string out;
    out.reserve(std::size_t(length));
    for (std::int32_t i = 0; i < length; ++i)
    {
        // "\r\n" is one break.
        if (units[i] == u'\r' && i + 1 < length && units[i + 1] == u'\n')
            continue;
        out.push_back(units[i] == u'\r' || units[i] == u'\n' ? u' ' : units[i]);
    }
    return scripting::StringNewUtf16(out.data(), out.size());
}

// The result tells whether an edit reported a change. Moves, selections, Copy and unknown numbers
// leave the switch and return false, while the deleting actions, Cut and Paste return their own
// result. A new action that edits the text should return its result as well, not break.
bool TextEditor::PerformAction(TextEditAction action)
{
    // Set before the switch, so it applies to each action, including an edit that finds nothing to
    // do.
    revealCursor = true;
    switch (action)
    {
        case A::MoveLeft:
            MoveLeft();
            break;
        case A::MoveRight:
            MoveRight();
            break;
        case A::MoveUp:
            MoveUp();
            break;
        case A::MoveDown:
            MoveDown();
            break;
        case A::MoveLineStart:
            MoveLineStart();
            break;
        case A::MoveLineEnd:
            MoveLineEnd();
            break;
        case A::MoveTextStart:
            MoveTextStart();
            break;
        case A::MoveTextEnd:
            MoveTextEnd();
            break;
        case A::MoveDisplayLineStart:
            MoveDisplayLineStart();
            break;
        case A::MoveDisplayLineEnd:
            MoveDisplayLineEnd();
            break;
        case A::MoveWordLeft:
            MoveWordLeft();
            break;
        case A::MoveWordRight:
            MoveWordRight();
            break;
        case A::MoveParagraphForward:
            MoveParagraphForward();
            break;
        case A::MoveParagraphBackward:
            MoveParagraphBackward();
            break;
        case A::MoveToNextWordStart:
            MoveToNextWordStart();
            break;
        case A::MoveToPreviousWordEnd:
            MoveToPreviousWordEnd();
            break;
        case A::SelectLeft:
            SelectLeft();
            break;
        case A::SelectRight:
            SelectRight();
            break;
        case A::SelectUp:
            SelectUp();
            break;
        case A::SelectDown:
            SelectDown();
            break;
        case A::SelectTextStart:
            SelectTextStart();
            break;
        case A::SelectTextEnd:
            SelectTextEnd();
            break;
        case A::ExtendToDisplayLineStart:
            ExtendToDisplayLineStart();
            break;
        case A::ExtendToDisplayLineEnd:
            ExtendToDisplayLineEnd();
            break;
        case A::SelectDisplayLineStart:
            SelectDisplayLineStart();
            break;
        case A::SelectDisplayLineEnd:
            SelectDisplayLineEnd();
            break;
        case A::SelectWordLeft:
            SelectWordLeft();
            break;
        case A::SelectWordRight:
            SelectWordRight();
            break;
        case A::SelectToPreviousWordEnd:
            SelectToPreviousWordEnd();
            break;
        case A::SelectToNextWordStart:
            SelectToNextWordStart();
            break;
        case A::SelectParagraphBackward:
            SelectParagraphBackward();
            break;
        case A::SelectParagraphForward:
            SelectParagraphForward();
            break;
        case A::Delete:
            return Delete();
        case A::Backspace:
            return Backspace();
        case A::DeleteWordBack:
            return DeleteWordBack();
        case A::DeleteWordForward:
            return DeleteWordForward();
        case A::DeleteLineBack:
            return DeleteLineBack();
        case A::Cut:
            return Cut();
        case A::Copy:
            Copy();
            break;
        case A::Paste:
            return Paste();
        case A::SelectAll:
            SelectAll();
            break;
        case A::SelectNone:
            SelectNone();
            break;
        default:
        {
            // A number without a case is logged and otherwise ignored; 8, for example, gives
            // "Unimplemented: 8".
            const std::string message =
                kTextEditorUnimplementedMessage + std::to_string(std::int32_t(action));
            Debug::Log(scripting::StringNew(message.c_str()));
            break;
        }
    }
    return false;
}

// True means that the key has a binding, not that the text changed: Backspace at index 0 is still
// a handled key. An event that is null, not a key-down or not bound returns false with the editor
// untouched.
bool TextEditor::HandleKey(Event* event)
{
    TextEditorStatics* statics = EditorStaticsOf();
    // The table is built even when the event is then turned away. The statics pointer stays good
    // across the build, and s_KeyActions is read through it again below.
    if (statics->s_KeyActions == nullptr)
        BuildKeyActions();
    if (event == nullptr || event->get_type() != EventType::KeyDown)
        return false;
    std::int32_t action = 0;
    if (!statics->s_KeyActions->TryGetValue(
            KeyOf(std::int32_t(event->get_modifiers()), std::int32_t(event->get_keyCode())), action))
        return false;
    PerformAction(TextEditAction(action));
    return true;
}

// Parses the description into a temporary event just to get its modifiers and key code, then packs
// them with the same KeyOf that HandleKey uses, so a mapping and a later press agree on the
// number, caps lock left out in both.
void TextEditor::MapKey(scripting::String* keyText, TextEditAction action)
{
    TextEditorStatics* statics = EditorStaticsOf();
    if (statics->s_KeyActions == nullptr)
        statics->s_KeyActions = KeyActionTable::New();
    Event* event = Event::FromKeyDescription(keyText);
    const std::int64_t key = KeyOf(std::int32_t(event->get_modifiers()), std::int32_t(event->get_keyCode()));
    // Only the key is kept: the event's native record goes now, not when the collector finds it.
    event->Finalize();
    statics->s_KeyActions->Set(key, std::int32_t(action));
}
} // namespace RazezAraruz
