#pragma once
// RazezAraruz.TextEditor: the editing state of one text field (its text, the cursor and select
// indices, focus as last seen, the scroll of the text inside the field), the moves and selections
// by character, word, line, display line and paragraph, the mouse's clicks and drags, the edits,
// the clipboard and the key table HandleKey looks key-down events up in.
//
// Indices count UTF-16 code units. Every write through the index setters (and the text setter)
// clamps to [0, text length] and moves an index off the second half of a surrogate pair, so the
// editor never holds an index outside its text or inside a pair, whatever it is fed.
//
// The text being edited lives in the editor's own units; the content's text is brought up to date
// when it is read through get_text or get_content (and before measuring or drawing). A text put
// into the content from outside replaces the units on the next use, the indices made valid for it.
//
// The key table is built on the first HandleKey from the operating-system family the engine
// reports (family 1 takes its own bindings of the modifier keys); tests choose the family through
// SetOperatingSystemFamilyReader and ResetKeyActions. The table is otherwise fixed for the process.
//
// Threads: the main thread (OnGUI passes).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz
{
struct EditorText;

// The editor's action numbers (8, 9, 24 and 25 are unused).
enum class TextEditAction : std::int32_t
{
    MoveLeft = 0,
    MoveRight = 1,
    MoveUp = 2,
    MoveDown = 3,
    MoveLineStart = 4,
    MoveLineEnd = 5,
    MoveTextStart = 6,
    MoveTextEnd = 7,
    MoveDisplayLineStart = 10,
    MoveDisplayLineEnd = 11,
    MoveWordLeft = 12,
    MoveWordRight = 13,
    MoveParagraphForward = 14,
    MoveParagraphBackward = 15,
    MoveToNextWordStart = 16,
    MoveToPreviousWordEnd = 17,
    SelectLeft = 18,
    SelectRight = 19,
    SelectUp = 20,
    SelectDown = 21,
    SelectTextStart = 22,
    SelectTextEnd = 23,
    ExtendToDisplayLineStart = 26,
    ExtendToDisplayLineEnd = 27,
    SelectDisplayLineStart = 28,
    SelectDisplayLineEnd = 29,
    SelectWordLeft = 30,
    SelectWordRight = 31,
    SelectToPreviousWordEnd = 32,
    SelectToNextWordStart = 33,
    SelectParagraphBackward = 34,
    SelectParagraphForward = 35,
    Delete = 36,
    Backspace = 37,
    DeleteWordBack = 38,
    DeleteWordForward = 39,
    DeleteLineBack = 40,
    Cut = 41,
    Copy = 42,
    Paste = 43,
    SelectAll = 44,
    SelectNone = 45,
};

// The character classes of the word rules.
inline constexpr std::int32_t kTextCharLetterLike = 0;
inline constexpr std::int32_t kTextCharSymbol = 1;
inline constexpr std::int32_t kTextCharWhiteSpace = 3;

// The text an action number without a body is logged with, before the number.
inline constexpr char kTextEditorUnimplementedMessage[] = "Unimplemented: ";

struct TextEditor;

// In slot order after the four of the base object.
struct TextEditorVirtuals
{
    Rect (*get_localPosition)(TextEditor*);
    void (*OnDetectFocusChange)(TextEditor*);
    void (*OnCursorIndexChange)(TextEditor*);
    void (*OnSelectIndexChange)(TextEditor*);
};

struct TextEditor : scripting::Object
{
    SCRIPTING_OBJECT(TextEditor, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.members.inc"

    static TextEditor* New();

    Rect get_localPosition()
    {
        return Virtuals().get_localPosition(this);
    }
    void OnDetectFocusChange()
    {
        Virtuals().OnDetectFocusChange(this);
    }
    void OnCursorIndexChange()
    {
        Virtuals().OnCursorIndexChange(this);
    }
    void OnSelectIndexChange()
    {
        Virtuals().OnSelectIndexChange(this);
    }

    std::int32_t ClampIndex(std::int32_t index);
    bool IsValidIndex(std::int32_t index);
    void EnsureValidIndex(std::int32_t& index);
    std::int32_t NextCodePoint(std::int32_t index);
    std::int32_t PreviousCodePoint(std::int32_t index);

    // ---- Moves and selections (TextEditorMoves.cpp) ----
    std::int32_t ClassifyChar(std::int32_t index);
    std::int32_t FindEndOfPreviousWord(std::int32_t p);
    std::int32_t FindStartOfNextWord(std::int32_t p);
    std::int32_t FindNextSeparator(std::int32_t p);
    std::int32_t FindPreviousSeparator(std::int32_t p);
    // direction 0 backward, 1 forward.
    std::int32_t FindEndOfClassification(std::int32_t p, std::int32_t direction);
    std::int32_t GetTextLineStart(std::int32_t index);
    std::int32_t IndexOfEndOfLine(std::int32_t p);
    std::int32_t GetParagraphStartBefore(std::int32_t index);
    std::int32_t GetDisplayLineStart(std::int32_t p);
    std::int32_t GetDisplayLineEnd(std::int32_t p);
    void RefreshPixels();

    void MoveDisplayLineStart();
    void MoveDisplayLineEnd();
    void ExtendToDisplayLineStart();
    void ExtendToDisplayLineEnd();
    void SelectDisplayLineStart();
    void SelectDisplayLineEnd();

    // A double click's (unit 0, words) or triple click's (unit 1, paragraphs) snapping drag, and
    // its end on mouse up.
    void BeginSnappingDrag(std::uint8_t unit);
    void EndSnappingDrag();

    // The family the key table is built for; null reads the engine's.
    using FamilyReader = std::int32_t (*)();
    static void SetOperatingSystemFamilyReader(FamilyReader reader);
    // Drops the key table (the next HandleKey builds it again); for tests choosing the family.
    static void ResetKeyActions();

private:
    const TextEditorVirtuals& Virtuals()
    {
        return scripting::VirtualsOf<TextEditorVirtuals>(this);
    }
    std::int32_t TextLength();
    const char16_t* TextUnits();
    EditorText View();
    // Reads in a text put into the content from outside; writes the edited units into the content.
    void SyncFromContent();
    void LoadUnits(scripting::String* text);
    void FlushToContent();
    // The content's text with [from, to) replaced by the units (no index changes).
    void SpliceText(std::int32_t from, std::int32_t to, const char16_t* units, std::int32_t count);
    // Removes [start, cursor) and puts both indices at start; false (nothing done) when start is not
    // before the cursor.
    bool RemoveBackTo(std::int32_t start);
    void CollapseToMax();
    void CollapseToMin();
    // The index nearest to a pixel of the local position.
    std::int32_t IndexAtPixel(Vector2 pixel);
};

// The change hooks do nothing unless a derived editor fills them.
inline void TextEditor::OnCursorIndexChangeBody() {}
inline void TextEditor::OnSelectIndexChangeBody() {}

// The class's statics: the key table, from a key-down event's modifiers (caps lock aside, high 32
// bits) and key code (low 32 bits) to an action number; null until the first HandleKey or MapKey.
using TextEditorKeyTable = scripting::Dictionary<std::int64_t, std::int32_t>;
struct TextEditorStatics
{
    TextEditorKeyTable* s_KeyActions;
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TextEditAction)
