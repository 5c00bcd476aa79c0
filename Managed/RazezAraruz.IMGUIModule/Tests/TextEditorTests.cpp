// The managed GUI's text editor on the engine: the index setters (clamping, surrogate halves, the
// reveal flag and the change hooks through a counting subclass), focus per kind, scrolling, drawing
// with a pending composition, the word, line and paragraph moves, the word-selection swap, snapping
// drags, the edits, the clipboard (a test clipboard that keeps any UTF-16), and the key tables of both
// operating-system families.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/Utf16Clipboard.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/Tests/NullTextRendering.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
using RazezAraruz::Event;
using RazezAraruz::EventModifiers;
using RazezAraruz::EventType;
using RazezAraruz::GUIUtility;
using RazezAraruz::Rect;
using RazezAraruz::TextEditAction;
using RazezAraruz::TextEditor;
using RazezAraruz::Vector2;

// A text editor counting its change hooks.
struct CountingTextEditor : TextEditor
{
    // The member list included here is expanded three times in this file, once per switch:
    // declaring inside the struct, defining in the namespace, registering at the bottom. A new
    // member is added to the .inc and takes part in all three steps.
    SCRIPTING_OBJECT(CountingTextEditor, TextEditor)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/CountingTextEditor.members.inc"
};

// The tests compare exact counts, so this must do nothing but add one per call; a second call for
// one index change would show up as a 2.
inline void CountingTextEditor::CountCursor()
{
    ++cursorChanges;
}
inline void CountingTextEditor::CountSelect()
{
    ++selectChanges;
}

// Draws its editor in every repaint.
struct ComposingPanel : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ComposingPanel, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/ComposingPanel.members.inc"
};

// Waits for the test to hand over an editor, then draws it through the repaint event that is
// current at that moment. The counter rises after the draw returns, so a draws value of 1 also
// shows that DrawWithCursor came back.
inline void ComposingPanel::OnGUI()
{
    Event* current = Event::get_current();
    // The null check on the editor lets the panel exist before the test sets one and after the
    // test clears it. Filtering on Repaint keeps a layout or input event in the same display pass
    // out of the draw count.
    if (editor == nullptr || current == nullptr || current->get_rawType() != EventType::Repaint)
        return;
    editor->DrawWithCursor(editor->get_text());
    ++draws;
}

namespace
{
// Stands in for the operating-system family. SetUp puts it back to 0 before it resets the key
// actions; the family-one test writes 1 after SetUp, so the key table must not be settled until
// the first key is handled.
std::int32_t g_Family = 0;
std::int32_t ReadFamily()
{
    return g_Family;
}

// Measures up to the first zero unit, so a literal with a zero inside would be cut there. The
// units are passed with a count and not converted, which lets the tests build strings with lone
// surrogate halves.
scripting::String* Text(const char16_t* units)
{
    return scripting::StringNewUtf16(units, std::char_traits<char16_t>::length(units));
}
// Copies by the string's own length, not up to a terminator, so a zero unit inside an edited text
// would still be compared. The result is an independent copy and stays valid whatever happens to
// the managed string.
std::u16string Units(scripting::String* text)
{
    const char16_t* units = scripting::StringChars(static_cast<const scripting::String*>(text));
    return std::u16string(units, units + scripting::StringLength(text));
}
std::string Shown(const std::u16string& text)
{
    std::string out;
    for (char16_t unit : text)
        out += unit < 0x80 ? std::string(1, char(unit)) : "\\u" + std::to_string(unsigned(unit));
    return out;
}
} // namespace

// Fixture for the editor tests. The clipboard, the family reader, the key table and the keyboard
// control are all state outside the editor objects, so SetUp and TearDown have to reset them or
// one test would change the outcome of the next.
class TextEditorTest : public IMGUIManagedTest
{
protected:
    static constexpr std::int32_t kEditorControl = 12345;
    void SetUp() override
    {
        // The base comes first, because the steps after it rely on its environment. A failed
        // ASSERT in there only returns from the base function, which is why the fatal-failure
        // check has to follow.
        IMGUIManagedTest::SetUp();
        if (HasFatalFailure())
            return;
        imguitest::InstallUtf16Clipboard();
        imguitest::g_Utf16ClipboardText.clear();
        g_Family = 0;
        TextEditor::SetOperatingSystemFamilyReader(&ReadFamily);
        // Drops mappings left by MapKey and any table chosen for another family, so the next key
        // handled starts from the defaults.
        TextEditor::ResetKeyActions();
    }
    // googletest calls this even when SetUp returned early, so none of these steps may depend on
    // the later half of SetUp having run.
    void TearDown() override
    {
        // The reader goes before the reset, so that no table can be rebuilt afterwards through
        // this file's function.
        TextEditor::SetOperatingSystemFamilyReader(nullptr);
        TextEditor::ResetKeyActions();
        imguitest::g_Utf16ClipboardText.clear();
        // clear() alone keeps the buffer of the largest text a test has put on the clipboard; this
        // asks the string to give that memory back too.
        imguitest::g_Utf16ClipboardText.shrink_to_fit();
        GUIUtility::set_keyboardControl(0);
        // The base goes last, the reverse of SetUp, since the lines above still use the GUI it set
        // up.
        IMGUIManagedTest::TearDown();
    }
    // Builds a fresh editor in a given state. The indices pass through the real setters, so they
    // are clamped and moved off surrogate halves like any other, and a cursor other than 0 leaves
    // revealCursor raised. A test that watches the flag has to lower it first.
    static TextEditor* Editor(const char16_t* text, std::int32_t cursor, std::int32_t select,
                              bool multiline = false)
    {
        TextEditor* editor = TextEditor::New();
        // Not the keyboard control: the moves that look at focus find none to gain.
        editor->controlID = kEditorControl;
        editor->multiline = multiline;
        // The text has to be in place before the indices: on a still empty text the setters would
        // clamp both of them to 0.
        editor->set_text(Text(text));
        editor->set_cursorIndex(cursor);
        editor->set_selectIndex(select);
        return editor;
    }
    // TextEditor::New would make a plain editor, so the object is allocated from the subclass's
    // own managed class and constructed by hand. Both indices stay at 0 and both counters start
    // without a change.
    static CountingTextEditor* Counting(const char16_t* text)
    {
        auto* editor =
            static_cast<CountingTextEditor*>(scripting::ObjectNew(CountingTextEditor::ManagedClass()));
        editor->Construct();
        editor->set_text(Text(text));
        return editor;
    }
};

TEST_F(TextEditorTest, IndexSettersClampRevealAndCallTheirHooksOnChangeOnly)
{
    CountingTextEditor* editor = Counting(u"hello");
    // 99 is clamped to the length of hello, 5. The stored value goes from 0 to 5, so the hook runs
    // once and the reveal flag goes up.
    editor->set_cursorIndex(99);
    EXPECT_EQ(editor->get_cursorIndex(), 5);
    EXPECT_TRUE(editor->revealCursor);
    EXPECT_EQ(editor->cursorChanges, 1);
    // Lowered by hand, otherwise the next check could not tell a flag raised again from one left
    // over.
    editor->revealCursor = false;
    editor->set_cursorIndex(5);
    EXPECT_FALSE(editor->revealCursor) << "the same value is no change";
    EXPECT_EQ(editor->cursorChanges, 1);
    // The comparison is made after clamping: -3 becomes 0, which equals the stored value, so no
    // hook runs.
    editor->set_selectIndex(-3);
    EXPECT_EQ(editor->get_selectIndex(), 0);
    EXPECT_EQ(editor->selectChanges, 0) << "0 was the stored value";
    editor->set_selectIndex(4);
    EXPECT_EQ(editor->selectChanges, 1);
    EXPECT_FALSE(editor->revealCursor) << "the select index never reveals";
    EXPECT_TRUE(editor->get_hasSelection());

    // A shorter text clamps both without the hooks or the reveal; null is the empty text.
    editor->set_text(Text(u"hi"));
    // The cursor drops from 5 and the select index from 4 to the new length 2, yet both counters
    // stay at 1. Code that relies on the hooks therefore does not hear of a move caused by a new
    // text.
    EXPECT_EQ(editor->get_cursorIndex(), 2);
    EXPECT_EQ(editor->get_selectIndex(), 2);
    EXPECT_EQ(editor->cursorChanges, 1);
    EXPECT_EQ(editor->selectChanges, 1);
    EXPECT_FALSE(editor->revealCursor);
    editor->set_text(nullptr);
    // After a null text the getter hands out a real empty string, so its callers can take the
    // length without a check.
    ASSERT_NE(editor->get_text(), nullptr);
    EXPECT_EQ(scripting::StringLength(editor->get_text()), 0);
    EXPECT_EQ(editor->get_cursorIndex(), 0);
    EXPECT_EQ(editor->get_selectIndex(), 0);
}

// The units are a at 0, the high half at 1, the low half at 2 and b at 3, with 4 as the end. The
// literals are split before the b because a hex escape swallows every hex digit that follows it,
// and b is one.
TEST_F(TextEditorTest, AnIndexInsideASurrogatePairMovesPastIt)
{
    // a, U+1F600 as two units, b.
    const char16_t* text = u"a\xD83D\xDE00"
                           u"b";
    struct Case
    {
        std::int32_t set, stored;
    };
    // Only 2 lies between the halves and is pushed forward to 3. The last two cases are the
    // clamps: -1 gives 0, and 7 gives the length 4.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 4}, {-1, 0}, {7, 4}};
    for (const Case& c : cases)
    {
        // A new editor per case, so every set starts from 0 and no case depends on where the one
        // before it ended.
        TextEditor* editor = Editor(text, 0, 0);
        editor->set_cursorIndex(c.set);
        editor->set_selectIndex(c.set);
        EXPECT_EQ(editor->get_cursorIndex(), c.stored) << c.set;
        EXPECT_EQ(editor->get_selectIndex(), c.stored) << c.set;
    }
    TextEditor* editor = Editor(text, 0, 0);
    // The steps count code points, not units: from 1 forward over both halves to 3, and from 3
    // back to 1.
    EXPECT_EQ(editor->NextCodePoint(1), 3);
    EXPECT_EQ(editor->PreviousCodePoint(3), 1);
    EXPECT_FALSE(editor->IsValidIndex(2));
    // The end of the text is a valid index, since a cursor can stand behind the last character; 5
    // is one past it.
    EXPECT_TRUE(editor->IsValidIndex(4));
    EXPECT_FALSE(editor->IsValidIndex(5));
    // A lone low half counts as a second half too.
    TextEditor* lone = Editor(u"a\xDE00"
                              u"b",
                              1, 1);
    // Index 1 stands on the low half itself. The unit before it is an a, not a high half, and the
    // index is still moved on to 2.
    EXPECT_EQ(lone->get_cursorIndex(), 2);
    // A new text with a pair where the indices stood moves them past it.
    TextEditor* shorter = Editor(u"abc", 2, 2);
    shorter->set_text(Text(u"x\xD83D\xDE00"));
    // The new text has three units, so index 2 needs no clamping, but it now stands between the
    // halves and goes on to 3, the end.
    EXPECT_EQ(shorter->get_cursorIndex(), 3);
    EXPECT_EQ(shorter->get_selectIndex(), 3);
}

// Walks through unfocused, focused and focus lost for both kinds of editor. SyncFocus compares the
// editor's controlID with the keyboard control, and the selection changes when focus is gained,
// not whenever the editor has it.
TEST_F(TextEditorTest, FocusSelectsAllOfASingleLineAndPutsAMultiLineAtTheStart)
{
    struct Case
    {
        bool multiline;
        std::int32_t cursor, select;
    };
    // abc def has seven units, so the single-line case ends with the cursor at 0 and the select
    // index at 7. The multi-line case ends with both at 0, that is, with nothing selected.
    const Case cases[] = {{false, 0, 7}, {true, 0, 0}};
    for (const Case& c : cases)
    {
        TextEditor* editor = Editor(u"abc def", 3, 5, c.multiline);
        // Replaces the fixture's control number with one that the test gives the keyboard to
        // below.
        editor->controlID = 42;
        editor->scroll = Vector2{5.0f, 6.0f};
        GUIUtility::set_keyboardControl(0);
        editor->SyncFocus();
        EXPECT_FALSE(editor->hasFocus);
        EXPECT_EQ(editor->get_cursorIndex(), 3) << "no focus, nothing happens";
        GUIUtility::set_keyboardControl(42);
        editor->SyncFocus();
        EXPECT_TRUE(editor->hasFocus);
        EXPECT_EQ(editor->get_cursorIndex(), c.cursor) << c.multiline;
        EXPECT_EQ(editor->get_selectIndex(), c.select) << c.multiline;
        // Any control number but the editor's own takes the focus away. Losing it sets the scroll
        // back to the origin, which was 5, 6 until here.
        GUIUtility::set_keyboardControl(7);
        editor->SyncFocus();
        EXPECT_FALSE(editor->hasFocus);
        EXPECT_EQ(editor->scroll.x, 0.0f);
        EXPECT_EQ(editor->scroll.y, 0.0f);
    }
}

// Uses whatever font measuring the test environment provides, so it checks only scroll values that
// do not depend on exact glyph widths.
TEST_F(TextEditorTest, ContentNarrowerThanTheFieldIsNotScrolledAcross)
{
    TextEditor* editor = Editor(u"abc", 3, 3);
    // Precondition of the whole test: if the text were as wide as the field, a scroll of 0 would
    // no longer be the expected answer.
    ASSERT_LT(editor->style->CalcSize(editor->get_content()).x, 200.0f);
    editor->scroll = Vector2{40.0f, 12.0f};
    editor->revealCursor = true;
    // A changed rectangle brings the scroll up to date at once. The text fits, so the offset 40,
    // 12 falls back to 0, 0, and the pending reveal is used up.
    editor->set_position(Rect{0, 0, 200, 400});
    EXPECT_EQ(editor->scroll.x, 0.0f);
    EXPECT_EQ(editor->scroll.y, 0.0f);
    EXPECT_FALSE(editor->revealCursor);
    // The same rectangle again does nothing.
    editor->scroll = Vector2{40.0f, 12.0f};
    // The scroll of 40 survives because the unchanged rectangle skips the update. An editor given
    // its position every frame therefore keeps its scroll.
    editor->set_position(Rect{0, 0, 200, 400});
    EXPECT_EQ(editor->scroll.x, 40.0f);
    // Repaint and layout events leave the scroll alone; others bring it up to date.
    Event* event = Event::New(0);
    // One event object serves both halves. With Repaint the 40 stays; with KeyDown the same call
    // computes the scroll anew and gets 0.
    event->set_type(EventType::Repaint);
    editor->UpdateScrollIfNeeded(event);
    EXPECT_EQ(editor->scroll.x, 40.0f);
    event->set_type(EventType::KeyDown);
    editor->UpdateScrollIfNeeded(event);
    EXPECT_EQ(editor->scroll.x, 0.0f);
}

// The first half checks the string building alone; the second sends a real repaint through a
// script, so that the style and the input manager take part.
TEST_F(TextEditorTest, APendingCompositionIsDrawnInPlaceOfTheSelection)
{
    struct Case
    {
        const char16_t* text;
        std::int32_t cursor, select;
        const char16_t* composition;
        const char16_t* drawn;
    };
    // In the first case units 2 to 4, the llo, give way to XY. With nothing selected the
    // composition is inserted at the cursor, and an empty composition leaves the text as it is.
    const Case cases[] = {
        {u"hello world", 2, 5, u"XY", u"heXY world"},
        {u"hello", 5, 5, u"ka", u"helloka"},
        {u"hello", 0, 0, u"", u"hello"},
    };
    for (const Case& c : cases)
    {
        TextEditor* editor = Editor(c.text, c.cursor, c.select);
        EXPECT_EQ(Units(editor->ComposeDrawnText(editor->get_text(), Text(c.composition))), c.drawn)
            << Shown(c.drawn);
    }

    // Drawn in a repaint: the text, the style's offsets and the composition window's place.
    auto* input = NewManagerObject<InputManager>();
    ASSERT_NE(input, nullptr);
    // The composition string and the window position go through the input manager, so one has to
    // be in the context before the repaint.
    SetManagerInContext(kManagerInputManager, input);
    input->SetCompositionString("XY");
    MonoBehaviour* behaviour = AddScript(*NewGameObject("Composing"), ComposingPanel::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* panel = static_cast<ComposingPanel*>(behaviour->GetInstance());
    TextEditor* editor = Editor(u"hello world", 2, 5);
    // Position, scroll and content offset get different non-zero values, so that a missing,
    // doubled or wrongly signed term changes the expected sums below.
    editor->set_position(Rect{10, 20, 100, 30});
    editor->scroll = Vector2{3.0f, 0.0f};
    editor->style->set_contentOffset(Vector2{1.0f, 2.0f});
    panel->editor = editor;
    LogCapture capture;
    IMGUIRepaintDisplay(0);
    EXPECT_EQ(panel->draws, 1);
    EXPECT_EQ(capture.Count("Exception"), 0u);
    EXPECT_EQ(capture.Count("Style.Draw"), 0u);
    // Drawing must leave no trace in the editor: the composed string is not stored as its text,
    // and the content offset reads 1, 2 again after the draw.
    EXPECT_EQ(Units(editor->get_text()), u"hello world");
    EXPECT_EQ(editor->style->get_contentOffset().x, 1.0f);
    EXPECT_EQ(editor->style->get_contentOffset().y, 2.0f);
    const Vector2 window = RazezAraruz::Input::get_compositionCursorPos();
    // Horizontally the window sits at the cursor's pixel plus the field's x of 10, less the scroll
    // of 3. Vertically it goes one line height lower, so it opens beneath the line being typed.
    EXPECT_EQ(window.x, editor->cursorPixel.x + 10.0f - 3.0f);
    EXPECT_EQ(window.y, editor->cursorPixel.y + 20.0f + editor->style->get_lineHeight());
    editor->style->set_contentOffset(Vector2{0.0f, 0.0f});
    // With the editor cleared, a later repaint of this panel returns at the guard in OnGUI.
    panel->editor = nullptr;
    SetManagerInContext(kManagerInputManager, nullptr);
}

// ---- Moves and selections ----

struct MoveCase
{
    // Printed with a failed check, so it has to identify its row: the loops report nothing else
    // about the case.
    const char* what;
    const char16_t* text;
    std::int32_t cursor, select;
    TextEditAction action;
    // Equal values mean that no selection is left after the action.
    std::int32_t cursorAfter, selectAfter;
};

// These moves depend on the text alone, so no position or layout is set. The moves that need
// laid-out lines have a table of their own further down.
TEST_F(TextEditorTest, MovesAndSelectionsLandWhereTheWordLineAndParagraphRulesSay)
{
    using A = TextEditAction;
    // Two families of word moves differ in where they stop. In abc def, MoveWordRight goes from 0
    // to 3, the end of the word, while MoveToNextWordStart skips the spaces as well. A selecting
    // move that would cross the anchor stops on it: from cursor 0 with the anchor at 2, the word
    // end 3 becomes 2.
    const MoveCase cases[] = {
        {"word right from 0", u"abc def", 0, 0, A::MoveWordRight, 3, 3},
        {"word right from 3", u"abc def", 3, 3, A::MoveWordRight, 7, 7},
        {"word left from 7", u"abc def", 7, 7, A::MoveWordLeft, 4, 4},
        {"word left from 4", u"abc def", 4, 4, A::MoveWordLeft, 0, 0},
        {"an apostrophe is inside a word", u"don't stop", 0, 0, A::MoveWordRight, 5, 5},
        {"an apostrophe, leftwards", u"don't stop", 5, 5, A::MoveWordLeft, 0, 0},
        {"a symbol ends a word", u"ab-cd", 0, 0, A::MoveWordRight, 2, 2},
        {"left collapses to the smaller", u"abcdefg", 2, 5, A::MoveLeft, 2, 2},
        {"left collapses, reversed", u"abcdefg", 5, 2, A::MoveLeft, 2, 2},
        {"right collapses to the larger", u"abcdefg", 2, 5, A::MoveRight, 5, 5},
        {"left over a pair", u"a\xD83D\xDE00", 3, 3, A::MoveLeft, 1, 1},
        {"right over a pair", u"a\xD83D\xDE00", 1, 1, A::MoveRight, 3, 3},
        {"left at 0 stays", u"ab", 0, 0, A::MoveLeft, 0, 0},
        {"next word start over two spaces", u"abc  def", 0, 0, A::MoveToNextWordStart, 5, 5},
        {"previous word end over two spaces", u"abc  def", 8, 8, A::MoveToPreviousWordEnd, 5, 5},
        {"next word start with a selection moves right", u"abc def", 1, 4, A::MoveToNextWordStart, 4, 4},
        {"line start", u"ab\ncd", 4, 4, A::MoveLineStart, 3, 3},
        {"line end", u"ab\ncd", 3, 3, A::MoveLineEnd, 5, 5},
        {"line end of the first line", u"ab\ncd", 0, 0, A::MoveLineEnd, 2, 2},
        {"text start", u"ab\ncd", 4, 2, A::MoveTextStart, 0, 0},
        {"text end", u"ab\ncd", 1, 2, A::MoveTextEnd, 5, 5},
        {"paragraph backward from the third line's end", u"ab\ncd\nef", 8, 8, A::MoveParagraphBackward, 6, 6},
        {"paragraph backward from a line start", u"ab\ncd\nef", 6, 6, A::MoveParagraphBackward, 3, 3},
        {"paragraph forward", u"ab\ncd\nef", 0, 0, A::MoveParagraphForward, 2, 2},
        {"paragraph forward from a line end", u"ab\ncd\nef", 2, 2, A::MoveParagraphForward, 5, 5},
        {"select left", u"abcd", 2, 2, A::SelectLeft, 1, 2},
        {"select right", u"abcd", 2, 2, A::SelectRight, 3, 2},
        {"select text start", u"abcd", 2, 3, A::SelectTextStart, 0, 3},
        {"select text end", u"abcd", 2, 1, A::SelectTextEnd, 4, 1},
        {"select word left", u"abc def", 7, 7, A::SelectWordLeft, 4, 7},
        {"select word right", u"abc def", 0, 0, A::SelectWordRight, 3, 0},
        {"select word right stops at the anchor", u"abc def", 0, 2, A::SelectWordRight, 2, 2},
        {"select to next word start", u"abc  def", 0, 0, A::SelectToNextWordStart, 5, 0},
        {"select to previous word end", u"abc  def", 8, 8, A::SelectToPreviousWordEnd, 5, 8},
        {"paragraph backward at 1 drops the selection", u"ab\ncd", 1, 4, A::SelectParagraphBackward, 0, 0},
        {"select paragraph backward", u"ab\ncd\nef", 8, 8, A::SelectParagraphBackward, 6, 8},
        {"select paragraph forward", u"ab\ncd\nef", 0, 0, A::SelectParagraphForward, 2, 0},
        {"select paragraph forward stops at the anchor", u"ab\ncd\nef", 0, 1, A::SelectParagraphForward, 1,
         1},
        {"select all", u"abcd", 2, 2, A::SelectAll, 0, 4},
        {"select none", u"abcd", 1, 3, A::SelectNone, 1, 1},
    };
    for (const MoveCase& c : cases)
    {
        TextEditor* editor = Editor(c.text, c.cursor, c.select, true);
        // The result tells whether the text changed, not whether the cursor moved, so it is false
        // for every row.
        EXPECT_FALSE(editor->PerformAction(c.action)) << c.what;
        EXPECT_EQ(editor->get_cursorIndex(), c.cursorAfter) << c.what;
        EXPECT_EQ(editor->get_selectIndex(), c.selectAfter) << c.what;
        // The flag is required only where the cursor ends somewhere else. A row such as left at 0
        // may leave it down.
        EXPECT_TRUE(editor->revealCursor || c.cursorAfter == c.cursor) << c.what;
    }
}

TEST_F(TextEditorTest, WordBoundariesOverTwoSpacesMeetFromBothEnds)
{
    // Index 5 is the d. FindEndOfPreviousWord goes back from 8 over def and stops at its first
    // unit, not at 3 where abc ends, and that makes the two searches agree.
    TextEditor* editor = Editor(u"abc  def", 0, 0);
    EXPECT_EQ(editor->FindStartOfNextWord(0), 5);
    EXPECT_EQ(editor->FindEndOfPreviousWord(8), 5);
    struct Case
    {
        const char16_t* text;
        std::int32_t at;
        std::int32_t next, previous;
    };
    // A tab or line feed is a word of its own; a symbol run is one word.
    const Case cases[] = {
        {u"ab\tcd", 2, 3, 0},
        {u"ab\ncd", 2, 3, 0},
        {u"ab--cd", 2, 4, 0},
        {u"", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        TextEditor* e = Editor(c.text, 0, 0);
        // Both searches start from the same index, the border in front of the separator. In ab--cd
        // from 2 the forward one passes both dashes to 4 and the backward one passes ab to 0.
        EXPECT_EQ(e->FindStartOfNextWord(c.at), c.next) << Shown(c.text);
        EXPECT_EQ(e->FindEndOfPreviousWord(c.at), c.previous) << Shown(c.text);
    }
}

// A word selection leaves the cursor at the word's end, so a plain SelectLeft would shrink it. The
// flag wordJustSelected makes the first SelectLeft exchange the ends and so extend the selection
// on its other side.
TEST_F(TextEditorTest, SelectingLeftRightAfterAWordSelectionGrowsAtTheWordsStart)
{
    TextEditor* editor = Editor(u"abc def", 5, 5);
    // The cursor at 5 is inside def, which covers 4 up to 7.
    editor->SelectWordAtCursor();
    EXPECT_EQ(editor->get_cursorIndex(), 7);
    EXPECT_EQ(editor->get_selectIndex(), 4);
    EXPECT_TRUE(editor->wordJustSelected);
    editor->SelectLeft();
    // After the exchange the cursor is at 4 and the anchor at 7; the step to the left then gives
    // 3. The flag is cleared, so the next step will not swap again.
    EXPECT_EQ(editor->get_cursorIndex(), 3) << "the ends swapped first";
    EXPECT_EQ(editor->get_selectIndex(), 7);
    EXPECT_FALSE(editor->wordJustSelected);
    // Without the flag the cursor end moves.
    TextEditor* plain = Editor(u"abc def", 7, 4);
    // The same indices as after the word selection, but set by hand and so without the flag: the
    // cursor goes from 7 to 6 and the selection shrinks.
    plain->SelectLeft();
    EXPECT_EQ(plain->get_cursorIndex(), 6);
    EXPECT_EQ(plain->get_selectIndex(), 4);
}

TEST_F(TextEditorTest, SnappingDragsSelectWholeWordsAndParagraphs)
{
    struct Case
    {
        const char* what;
        const char16_t* text;
        bool snapping;
        // Passed on to BeginSnappingDrag: 0 snaps to words, 1 to paragraphs. It has no effect in
        // the row without snapping.
        std::uint8_t unit;
        std::int32_t anchor;
        std::int32_t cursorAfter, selectAfter;
    };
    // The mouse is over index 0 (the field's corner) in every case.
    const Case cases[] = {
        {"words: from the word under the mouse to the end of the anchor's word", u"abc def ghi", true, 0, 5,
         0, 7},
        {"paragraphs: from the start to the anchor's line feed", u"ab\ncd\nef", true, 1, 7, 0, 5},
        {"no snapping: the cursor follows the mouse", u"abc def", false, 0, 5, 0, 3},
    };
    for (const Case& c : cases)
    {
        TextEditor* editor = Editor(c.text, 3, 3, true);
        editor->set_position(Rect{0, 0, 300, 100});
        // The expected values hold only if the corner hits index 0, so a layout that answers
        // otherwise stops the test here and not in a confusing check below.
        ASSERT_EQ(editor->style->GetCursorStringIndex(editor->get_localPosition(), editor->get_content(),
                                                      Vector2{0, 0}),
                  0);
        // The cursor stands on the anchor when the drag begins, as it would after the click that
        // starts one.
        editor->set_cursorIndex(c.anchor);
        if (c.snapping)
            editor->BeginSnappingDrag(c.unit);
        // Both indices are moved away from the anchor, so the result has to come from dragAnchor
        // and the mouse, not from the old selection. In the row without snapping, this 3 is the
        // select index that stays.
        editor->set_cursorIndex(3);
        editor->set_selectIndex(3);
        if (c.snapping)
            editor->dragAnchor = c.anchor;
        // In the word row the anchor 5 lies in def, which ends at 7, and the mouse is over abc,
        // which starts at 0: the selection becomes 0 to 7. In the paragraph row the anchor 7 is on
        // the third line, and the select end lands on 5, the line feed before it.
        editor->ExtendSelectionTo(Vector2{0, 0});
        EXPECT_EQ(editor->get_cursorIndex(), c.cursorAfter) << c.what;
        EXPECT_EQ(editor->get_selectIndex(), c.selectAfter) << c.what;
        editor->EndSnappingDrag();
        // Ending the drag returns to the unsnapped state and sets the anchor to the cursor. It is
        // called after the plain drag as well, where it must give the same result.
        EXPECT_FALSE(editor->dragByWords);
        EXPECT_EQ(editor->dragAnchor, editor->get_cursorIndex());
    }
}

// A text laid out on a grid: 8 points a character, 4-point lines broken at line feeds only.
class GridTextGenerator final : public TextRendering::ITextGenerator
{
public:
    static constexpr float kAdvance = 8.0f;
    static constexpr float kLine = 4.0f;
    // A line feed starts a new row and adds no width of its own. The text ab, cd, efgh on three
    // lines measures 4 times 8 by 3 times 4, that is 32 by 12; an empty text is 0 wide and still
    // one line high.
    void Measure(const TextRendering::TextGenerationRequest& request, float& width, float& height) override
    {
        int lines = 1, column = 0, widest = 0;
        for (std::size_t i = 0; i < request.length; ++i)
        {
            column = request.text[i] == u'\n' ? 0 : column + 1;
            lines += request.text[i] == u'\n' ? 1 : 0;
            widest = std::max(widest, column);
        }
        width = float(widest) * kAdvance;
        height = float(lines) * kLine;
    }
    // With no metrics to offer, the style is left without a line height, which the vertical moves
    // in the test below count on.
    bool GetFontMetrics(Object&, float&, float&) override { return false; }
    // Counts rows and columns over the units in front of the index. In ab, cd, efgh index 7 has
    // two line feeds and an e before it, so it lies at row 2, column 1, which is 8, 8. An index
    // beyond the text gives the place behind the last unit.
    void GetCursorPosition(const TextRendering::TextGenerationRequest& request, int32_t index, float& x,
                           float& y) override
    {
        int line = 0, column = 0;
        for (int32_t i = 0; i < index && i < int32_t(request.length); ++i)
        {
            if (request.text[i] == u'\n')
            {
                ++line;
                column = 0;
            }
            else
                ++column;
        }
        x = request.rectX + float(column) * kAdvance;
        y = request.rectY + float(line) * kLine;
    }
    // The inverse of GetCursorPosition: finds the row from y, then the nearest gap between
    // characters from x. Points outside the text are brought to the closest row and column, so the
    // result is always an index from 0 to the length.
    int32_t GetCursorIndex(const TextRendering::TextGenerationRequest& request, float x, float y) override
    {
        // Truncation picks the row that contains the point: y 9 gives row 2. Points above the text
        // count as row 0.
        const int wanted = std::max(0, int((y - request.rectY) / kLine));
        int32_t start = 0;
        for (int line = 0; line < wanted; ++line)
        {
            int32_t next = start;
            while (next < int32_t(request.length) && request.text[next] != u'\n')
                ++next;
            // There is no further line feed, so the point is below the last line; start stays at
            // that line's beginning.
            if (next >= int32_t(request.length))
                break;
            start = next + 1;
        }
        int32_t end = start;
        while (end < int32_t(request.length) && request.text[end] != u'\n')
            ++end;
        // Adding a half rounds to the nearer gap: x 11 gives column 1 and x 12 gives column 2.
        const int column = std::max(0, int((x - request.rectX) / kAdvance + 0.5f));
        // The limit is the row's end, in front of its line feed, so a point far to the right of ab
        // yields 2 and not an index on the next row.
        return std::min(start + column, end);
    }
};

// Replaces only the text generator and takes the rest from the null module. The generator is a
// member handed out by address, so this object has to outlive its time as the installed module.
class GridTextRendering final : public NullTextRendering
{
public:
    TextRendering::ITextGenerator* GetTextGenerator() override { return &generator; }
    GridTextGenerator generator;
};

TEST_F(TextEditorTest, LineAndDisplayLineMovesFollowTheLaidOutText)
{
    // The module is shared by the whole process, so the installed one is remembered and put back
    // at the end of the test.
    TextRendering::ITextRendering* previous = GetTextRenderingModule();
    GridTextRendering grid;
    SetTextRenderingModule(&grid);
    using A = TextEditAction;
    // a0 b1 \n2 c3 d4 \n5 e6 f7 g8 h9; the plain style has no line height, so a line down is 5
    // points, past the next 4-point line's top.
    const MoveCase cases[] = {
        {"down keeps the column", u"ab\ncd\nefgh", 1, 1, A::MoveDown, 4, 4},
        {"up keeps the column", u"ab\ncd\nefgh", 4, 4, A::MoveUp, 1, 1},
        {"down from a selection starts at its smaller end", u"ab\ncd\nefgh", 4, 1, A::MoveDown, 4, 4},
        {"select down", u"ab\ncd\nefgh", 1, 1, A::SelectDown, 4, 1},
        {"select up to the end of a shorter line", u"ab\ncd\nefgh", 8, 8, A::SelectUp, 5, 8},
        {"display line end", u"ab\ncd\nefgh", 3, 3, A::MoveDisplayLineEnd, 5, 5},
        {"display line start", u"ab\ncd\nefgh", 8, 8, A::MoveDisplayLineStart, 6, 6},
        {"select display line start", u"ab\ncd\nefgh", 8, 8, A::SelectDisplayLineStart, 6, 8},
        {"extend to the line start of the select end", u"ab\ncd\nefgh", 8, 4, A::ExtendToDisplayLineStart, 3,
         8},
        {"extend to the line end of the cursor", u"ab\ncd\nefgh", 7, 4, A::ExtendToDisplayLineEnd, 10, 4},
    };
    for (const MoveCase& c : cases)
    {
        // For MoveDown, cursor 1 lies at 8, 0; five points lower is row 1, column 1, hence index
        // 4. For SelectUp, cursor 8 is at row 2, column 2, and cd has no more than two columns, so
        // it lands on that row's end, 5.
        TextEditor* editor = Editor(c.text, c.cursor, c.select, true);
        editor->set_position(Rect{0, 0, 300, 100});
        editor->PerformAction(c.action);
        EXPECT_EQ(editor->get_cursorIndex(), c.cursorAfter) << c.what;
        EXPECT_EQ(editor->get_selectIndex(), c.selectAfter) << c.what;
    }

    // A text wider than the field scrolls to show the cursor, at either end.
    TextEditor* wide = Editor(u"abcdefghij", 0, 0);
    wide->set_position(Rect{0, 0, 40, 20});
    // Ten characters of 8 points give exactly 80, so the style adds no padding and the scroll
    // values below can be worked out from the grid.
    ASSERT_EQ(wide->style->CalcSize(wide->get_content()).x, 80.0f);
    wide->set_cursorIndex(10);
    wide->UpdateScroll();
    // The cursor at 10 stands at x 80. To bring it to the right edge of a field 40 wide, the
    // scroll becomes 80 less 40.
    EXPECT_EQ(wide->scroll.x, 40.0f);
    EXPECT_FALSE(wide->revealCursor);
    wide->set_cursorIndex(2);
    wide->UpdateScroll();
    // The cursor at 2 is at x 16, left of the visible range that began at 40, so the scroll goes
    // back just far enough to put it on the left edge.
    EXPECT_EQ(wide->scroll.x, 16.0f);
    wide->set_cursorIndex(5);
    wide->UpdateScroll();
    // The cursor at 5 is at x 40, within the visible range from 16 to 56.
    EXPECT_EQ(wide->scroll.x, 16.0f) << "a cursor in view moves nothing";

    // A click places both ends; with shift only the select end moves.
    TextEditor* editor = Editor(u"ab\ncd\nefgh", 1, 1, true);
    editor->set_position(Rect{0, 0, 300, 100});
    editor->PlaceCursorAt(Vector2{16.0f, 9.0f});
    // The point 16, 9 is row 2, column 2. That row starts at index 6, which gives 8.
    EXPECT_EQ(editor->get_cursorIndex(), 8);
    EXPECT_EQ(editor->get_selectIndex(), 8);
    Event* previousEvent = Event::get_current();
    Event* shifted = Event::New(0);
    shifted->set_modifiers(EventModifiers::Shift);
    // PlaceCursorAt gets no event and reads the shift key from the current one, so the shifted
    // event is made current just for this call.
    Event::set_current(shifted);
    editor->PlaceCursorAt(Vector2{8.0f, 0.0f});
    Event::set_current(previousEvent);
    EXPECT_EQ(editor->get_cursorIndex(), 8);
    // The point 8, 0 is row 0, column 1, so the select index goes to 1 while the cursor keeps the
    // 8 from the click before.
    EXPECT_EQ(editor->get_selectIndex(), 1);
    // The grid goes out of scope at the end of this block and must not stay installed.
    SetTextRenderingModule(previous);
}

// ---- Editing, the clipboard and keys ----

struct EditCase
{
    const char* what;
    const char16_t* text;
    std::int32_t cursor, select;
    TextEditAction action;
    // What PerformAction has to return: true exactly when the text differs afterwards.
    bool result;
    const char16_t* textAfter;
    std::int32_t cursorAfter, selectAfter;
};

TEST_F(TextEditorTest, EditsChangeTheTextAndReportWhetherTheyDid)
{
    using A = TextEditAction;
    // DeleteWordForward removes up to the start of the next word, spaces included: from 0 in abc
    // def it takes four units and leaves def. DeleteLineBack stops behind the line feed, so at the
    // start of a line it finds nothing and reports false.
    const EditCase cases[] = {
        {"backspace before a pair removes both halves", u"a\xD83D\xDE00", 3, 3, A::Backspace, true, u"a", 1,
         1},
        {"delete at a pair removes both halves",
         u"a\xD83D\xDE00"
         u"b",
         1, 1, A::Delete, true, u"ab", 1, 1},
        {"backspace at 0", u"ab", 0, 0, A::Backspace, false, u"ab", 0, 0},
        {"delete at the end", u"ab", 2, 2, A::Delete, false, u"ab", 2, 2},
        {"backspace deletes a selection", u"abcdef", 4, 1, A::Backspace, true, u"aef", 1, 1},
        {"delete word forward at the end", u"abc def", 7, 7, A::DeleteWordForward, false, u"abc def", 7, 7},
        {"delete word forward in the middle keeps the cursor", u"abc def", 0, 0, A::DeleteWordForward, true,
         u"def", 0, 0},
        {"delete word back", u"abc def", 7, 7, A::DeleteWordBack, true, u"abc ", 4, 4},
        {"delete word back at 0", u"abc", 0, 0, A::DeleteWordBack, false, u"abc", 0, 0},
        {"delete line back", u"ab\ncd", 5, 5, A::DeleteLineBack, true, u"ab\n", 3, 3},
        {"delete line back at a line start", u"ab\ncd", 3, 3, A::DeleteLineBack, false, u"ab\ncd", 3, 3},
    };
    for (const EditCase& c : cases)
    {
        TextEditor* editor = Editor(c.text, c.cursor, c.select, true);
        EXPECT_EQ(editor->PerformAction(c.action), c.result) << c.what;
        EXPECT_EQ(Units(editor->get_text()), c.textAfter) << c.what;
        EXPECT_EQ(editor->get_cursorIndex(), c.cursorAfter) << c.what;
        EXPECT_EQ(editor->get_selectIndex(), c.selectAfter) << c.what;
    }
}

// The new index is the smaller end plus the length of the replacement, whichever way the selection
// runs. Replacing 2 to 5 with xy gives 2 plus 2, and an emoji at 7 gives 9 because it counts as
// two units.
TEST_F(TextEditorTest, AReplacementOfASelectionLeavesBothIndicesAfterTheNewText)
{
    struct Case
    {
        std::int32_t cursor, select;
        const char16_t* replacement;
        const char16_t* textAfter;
        std::int32_t indexAfter;
    };
    const Case cases[] = {
        {2, 5, u"xy", u"abxyfg", 4},
        {5, 2, u"xy", u"abxyfg", 4},
        {3, 3, u"", u"abcdefg", 3},
        {7, 7, u"\xD83D\xDE00", u"abcdefg\xD83D\xDE00", 9},
    };
    for (const Case& c : cases)
    {
        TextEditor* editor = Editor(u"abcdefg", c.cursor, c.select);
        editor->ReplaceSelection(Text(c.replacement));
        EXPECT_EQ(Units(editor->get_text()), c.textAfter) << Shown(c.textAfter);
        EXPECT_EQ(editor->get_cursorIndex(), c.indexAfter) << Shown(c.textAfter);
        EXPECT_EQ(editor->get_selectIndex(), c.indexAfter) << Shown(c.textAfter);
    }
    TextEditor* editor = Editor(u"ab", 1, 1);
    // A single typed character takes the same course: it goes in at 1 and the cursor ends behind
    // it at 2.
    editor->InsertChar(u'x');
    EXPECT_EQ(Units(editor->get_text()), u"axb");
    EXPECT_EQ(editor->get_cursorIndex(), 2);
}

TEST_F(TextEditorTest, TheContentShowsEveryEditAndAnOutsideTextIsTheOneEdited)
{
    // A new editor holds no units yet: empty edits change nothing, the first character makes them.
    TextEditor* fresh = TextEditor::New();
    fresh->ReplaceSelection(Text(u""));
    // Deleting from an editor that has never held a text is an ordinary false, not an error.
    EXPECT_FALSE(fresh->PerformAction(TextEditAction::Delete));
    EXPECT_EQ(Units(fresh->get_text()), u"");
    fresh->InsertChar(u'a');
    EXPECT_EQ(Units(fresh->get_content()->get_text()), u"a");

    TextEditor* editor = Editor(u"abc", 3, 3);
    std::u16string expected = u"abc";
    // Past the first capacity, so the units grow more than once.
    for (int i = 0; i < 100; ++i)
    {
        const char16_t typed = char16_t(u'a' + i % 26);
        editor->InsertChar(typed);
        expected.push_back(typed);
    }
    // The content and the text are compared separately, since the edits are kept in a buffer that
    // both getters have to reflect.
    EXPECT_EQ(Units(editor->get_content()->get_text()), expected);
    EXPECT_EQ(Units(editor->get_text()), expected);
    // The cursor started at 3 and moved by one for each of the 100 characters.
    EXPECT_EQ(editor->get_cursorIndex(), 103);

    // A text put into the content from outside is what the next edit works on.
    editor->content->set_text(Text(u"xyz"));
    // The text was replaced past the editor's setter, so the cursor still says 103. The action has
    // to take over the new text and bring the cursor to its end, 3, before it removes the z.
    EXPECT_TRUE(editor->PerformAction(TextEditAction::Backspace));
    EXPECT_EQ(Units(editor->get_text()), u"xy");
    EXPECT_EQ(editor->get_cursorIndex(), 2);
    // Checks the same for an insertion: the units kept from xy must not come back, and the
    // exclamation mark goes behind new.
    editor->content->set_text(Text(u"new"));
    editor->PerformAction(TextEditAction::MoveTextEnd);
    editor->InsertChar(u'!');
    EXPECT_EQ(Units(editor->get_content()->get_text()), u"new!");
}

// A carriage return followed by a line feed is one break and becomes one space, so the single-line
// result has three spaces and not four. The last row shows that a lone surrogate half and a
// control character are pasted unchanged.
TEST_F(TextEditorTest, PasteKeepsLineBreaksOnlyInAMultiLineEditor)
{
    struct Case
    {
        bool multiline;
        const char16_t* clipboard;
        bool result;
        const char16_t* textAfter;
    };
    const Case cases[] = {
        {false, u"one\r\ntwo\nthree\rfour", true, u"[one two three four]"},
        {true, u"one\r\ntwo\nthree\rfour", true, u"[one\r\ntwo\nthree\rfour]"},
        {false, u"", false, u"[]"},
        {true, u"\xDE00\x01", true, u"[\xDE00\x01]"},
    };
    for (const Case& c : cases)
    {
        TextEditor* editor = Editor(u"[]", 1, 1, c.multiline);
        imguitest::g_Utf16ClipboardText = c.clipboard;
        EXPECT_EQ(editor->PerformAction(TextEditAction::Paste), c.result) << Shown(c.clipboard);
        EXPECT_EQ(Units(editor->get_text()), c.textAfter) << Shown(c.clipboard);
        // The paste goes between the brackets, so the cursor has to stand just before the closing
        // one, whatever length was inserted. For the empty clipboard that is index 1, where it
        // began.
        EXPECT_EQ(editor->get_cursorIndex(), scripting::StringLength(editor->get_text()) - 1);
    }
    // Two breaks in a row give two spaces; runs are not merged.
    EXPECT_EQ(Units(TextEditor::ReplaceLineBreaks(Text(u"a\r\n\r\nb"))), u"a  b");
}

TEST_F(TextEditorTest, CopyAndCutRefuseAPasswordEditor)
{
    struct Case
    {
        bool password;
        TextEditAction action;
        bool result;
        const char16_t* textAfter;
        const char16_t* clipboardAfter;
    };
    using A = TextEditAction;
    // The selection 2 to 5 is cre, and cutting it leaves set. Copy returns false even when it has
    // copied, because the result speaks of the text and not of the clipboard.
    const Case cases[] = {
        {true, A::Cut, false, u"secret", u"kept"},
        {true, A::Copy, false, u"secret", u"kept"},
        {false, A::Cut, true, u"set", u"cre"},
        {false, A::Copy, false, u"secret", u"cre"},
    };
    for (const Case& c : cases)
    {
        TextEditor* editor = Editor(u"secret", 5, 2);
        editor->isPassword = c.password;
        // Filled again for every case, so that a refused copy can be told from one that wrote an
        // empty text.
        imguitest::g_Utf16ClipboardText = u"kept";
        EXPECT_EQ(editor->PerformAction(c.action), c.result);
        EXPECT_EQ(Units(editor->get_text()), c.textAfter);
        EXPECT_EQ(imguitest::g_Utf16ClipboardText, c.clipboardAfter);
    }
    // Nothing selected copies nothing.
    TextEditor* editor = Editor(u"secret", 2, 2);
    imguitest::g_Utf16ClipboardText = u"kept";
    editor->Copy();
    // An empty selection must leave the earlier clipboard text in place and not clear it.
    EXPECT_EQ(imguitest::g_Utf16ClipboardText, u"kept");
}

struct KeyCase
{
    // A key description: # is shift, ^ control, % command and & alt, followed by the key's name.
    const char* keyText;
    const char16_t* text;
    std::int32_t cursor, select;
    const char16_t* textAfter;
    std::int32_t cursorAfter, selectAfter;
};

class TextEditorKeyTest : public TextEditorTest
{
protected:
    // Sends each described key to a new multi-line editor. The clipboard is not reset between the
    // cases, so their order in a table matters as soon as one of them cuts or copies.
    static void ExpectKeys(const KeyCase* cases, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const KeyCase& c = cases[i];
            TextEditor* editor = Editor(c.text, c.cursor, c.select, true);
            Event* event = Event::FromKeyDescription(scripting::StringNew(c.keyText));
            // True here means that the key was bound. It differs from PerformAction's result: the
            // left key is handled although it changes no text.
            EXPECT_TRUE(editor->HandleKey(event)) << c.keyText;
            EXPECT_EQ(Units(editor->get_text()), c.textAfter) << c.keyText;
            EXPECT_EQ(editor->get_cursorIndex(), c.cursorAfter) << c.keyText;
            EXPECT_EQ(editor->get_selectIndex(), c.selectAfter) << c.keyText;
        }
    }
};

TEST_F(TextEditorKeyTest, ThePlayersKeyTableBindsTheControlKeys)
{
    // The plain ^right stops at the word's end, 3, while %right and the selecting #^right go on to
    // the start of the next word, 5.
    const KeyCase cases[] = {
        {"left", u"abc", 2, 2, u"abc", 1, 1},
        {"#right", u"abc", 1, 1, u"abc", 2, 1},
        {"backspace", u"abc", 2, 2, u"ac", 1, 1},
        {"#backspace", u"abc", 2, 2, u"ac", 1, 1},
        {"delete", u"abc", 0, 0, u"bc", 0, 0},
        {"^left", u"abc def", 7, 7, u"abc def", 4, 4},
        {"^right", u"abc def", 0, 0, u"abc def", 3, 3},
        {"%left", u"abc  def", 8, 8, u"abc  def", 5, 5},
        {"%right", u"abc  def", 0, 0, u"abc  def", 5, 5},
        {"^up", u"ab\ncd\nef", 8, 8, u"ab\ncd\nef", 6, 6},
        {"#^right", u"abc  def", 0, 0, u"abc  def", 5, 0},
        {"^delete", u"abc def", 0, 0, u"def", 0, 0},
        {"^backspace", u"abc def", 7, 7, u"abc ", 4, 4},
        {"%backspace", u"ab\ncd", 5, 5, u"ab\n", 3, 3},
        {"^a", u"abcd", 2, 2, u"abcd", 0, 4},
        // The pastes before the cuts, which fill the clipboard.
        {"^v", u"abcd", 1, 3, u"a<d", 2, 2},
        {"#insert", u"ab", 1, 1, u"a<b", 2, 2},
        {"^x", u"abcd", 1, 3, u"ad", 1, 1},
        {"#delete", u"abcd", 1, 3, u"ad", 1, 1},
    };
    // A single character, so the pasting rows have a short result: bc in abcd gives way to it, and
    // the cursor ends at 2.
    imguitest::g_Utf16ClipboardText = u"<";
    ExpectKeys(cases, std::size(cases));
    // ^c and ^insert copy.
    TextEditor* editor = Editor(u"abcd", 1, 3);
    EXPECT_TRUE(editor->HandleKey(Event::FromKeyDescription(scripting::StringNew("^insert"))));
    EXPECT_EQ(imguitest::g_Utf16ClipboardText, u"bc");
    // Keys of the other family's table only are not bound here.
    for (const char* unbound : {"&left", "%a", "^d", "a", "#%up"})
        EXPECT_FALSE(editor->HandleKey(Event::FromKeyDescription(scripting::StringNew(unbound)))) << unbound;
}

TEST_F(TextEditorKeyTest, FamilyOnesKeyTableBindsTheCommandAndAltKeys)
{
    // Has to be set before the first HandleKey of the test, for that is when the table is looked
    // up.
    g_Family = 1;
    // Some descriptions mean something else than in the other table: ^a goes to the start of the
    // line here, 4 to 3, and selecting all is on %a. The paste row stands before the cut row,
    // which overwrites the clipboard.
    const KeyCase cases[] = {
        {"left", u"abc", 2, 2, u"abc", 1, 1},
        {"&left", u"abc def", 7, 7, u"abc def", 4, 4},
        {"&right", u"abc def", 0, 0, u"abc def", 3, 3},
        {"&up", u"ab\ncd\nef", 8, 8, u"ab\ncd\nef", 6, 6},
        {"%up", u"ab\ncd", 4, 4, u"ab\ncd", 0, 0},
        {"%down", u"ab\ncd", 1, 1, u"ab\ncd", 5, 5},
        {"#home", u"abcd", 2, 2, u"abcd", 0, 2},
        {"#&left", u"abc def", 7, 7, u"abc def", 4, 7},
        {"%a", u"abcd", 2, 2, u"abcd", 0, 4},
        {"^a", u"ab\ncd", 4, 4, u"ab\ncd", 3, 3},
        {"^e", u"ab\ncd", 3, 3, u"ab\ncd", 5, 5},
        {"^d", u"abc", 0, 0, u"bc", 0, 0},
        {"^h", u"abc", 2, 2, u"ac", 1, 1},
        {"^b", u"abc", 2, 2, u"abc", 1, 1},
        {"^f", u"abc", 1, 1, u"abc", 2, 2},
        {"&delete", u"abc def", 0, 0, u"def", 0, 0},
        {"&backspace", u"abc def", 7, 7, u"abc ", 4, 4},
        {"%backspace", u"ab\ncd", 5, 5, u"ab\n", 3, 3},
        {"%v", u"abcd", 1, 3, u"a<d", 2, 2},
        {"%x", u"abcd", 1, 3, u"ad", 1, 1},
    };
    imguitest::g_Utf16ClipboardText = u"<";
    ExpectKeys(cases, std::size(cases));
    TextEditor* editor = Editor(u"abcd", 1, 3);
    for (const char* unbound : {"home", "^x", "#delete", "^insert"})
        EXPECT_FALSE(editor->HandleKey(Event::FromKeyDescription(scripting::StringNew(unbound)))) << unbound;
}

TEST_F(TextEditorTest, CapsLockIsIgnoredAndLeftOnTheEvent)
{
    TextEditor* editor = Editor(u"abcd", 2, 2);
    Event* event = Event::FromKeyDescription(scripting::StringNew("^a"));
    // Modifiers are bit flags, so caps lock is added to the control key already there.
    const std::int32_t withCapsLock =
        std::int32_t(event->get_modifiers()) | std::int32_t(EventModifiers::CapsLock);
    event->set_modifiers(EventModifiers(withCapsLock));
    EXPECT_TRUE(editor->HandleKey(event));
    EXPECT_EQ(editor->get_cursorIndex(), 0);
    EXPECT_EQ(editor->get_selectIndex(), 4);
    // The flag may be ignored for the lookup, but the caller's event must come back with it, since
    // others may read the same event afterwards.
    EXPECT_EQ(std::int32_t(event->get_modifiers()), withCapsLock);
    // Another modifier is not ignored; a key-up is no key-down.
    Event* alt = Event::FromKeyDescription(scripting::StringNew("^&a"));
    // Only caps lock is left out of the comparison; with alt held, the description no longer
    // matches ^a.
    EXPECT_FALSE(editor->HandleKey(alt));
    Event* up = Event::FromKeyDescription(scripting::StringNew("^a"));
    up->set_type(EventType::KeyUp);
    EXPECT_FALSE(editor->HandleKey(up));
    EXPECT_FALSE(editor->HandleKey(nullptr));
}

// MapKey writes to a table shared by every editor. The changed ^a therefore lasts until
// ResetKeyActions in TearDown.
TEST_F(TextEditorTest, ALaterMappingReplacesAnEarlierOneAndUnknownActionsAreLogged)
{
    TextEditor* editor = Editor(u"abcd", 1, 3);
    Event* key = Event::FromKeyDescription(scripting::StringNew("^a"));
    EXPECT_TRUE(editor->HandleKey(key));
    TextEditor::MapKey(scripting::StringNew("^a"), TextEditAction::SelectNone);
    // Leaves the cursor at 0 from the select-all and the select index at 3, so there is a
    // selection for the new action to drop.
    editor->set_selectIndex(3);
    EXPECT_TRUE(editor->HandleKey(key));
    EXPECT_EQ(editor->get_selectIndex(), editor->get_cursorIndex());

    LogCapture capture;
    // Numbers that PerformAction has no handling for, one of them negative. Each must give false
    // and one log line ending in its number, with the text left alone.
    for (std::int32_t number : {8, 9, 24, 25, 46, -1})
    {
        EXPECT_FALSE(editor->PerformAction(TextEditAction(number)));
        const std::string message =
            std::string(RazezAraruz::kTextEditorUnimplementedMessage) + std::to_string(number);
        EXPECT_EQ(capture.Count(message.c_str()), 1u) << number;
    }
    EXPECT_EQ(Units(editor->get_text()), u"abcd");
}
} // namespace enginetests

namespace enginetests
{
// Second expansion of the member list, now with the class name as the switch's value. Nothing here
// undefines the switch, so the list has to do it itself, or the next definition with another class
// name would clash.
#define SCRIPTING_MEMBERS_DEFINE ComposingPanel
#include "Managed/RazezAraruz.IMGUIModule/Tests/ComposingPanel.members.inc"
} // namespace enginetests

// Registration stands at global scope, so the body opens enginetests to let the member list use
// the same short names as in the two expansions before.
SCRIPTING_CLASS(enginetests::ComposingPanel, "ExportFixture", "ComposingPanel",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/ComposingPanel.members.inc"
}

namespace enginetests
{
// Same order as for ComposingPanel: the definitions inside the namespace first, then the
// registration outside it.
#define SCRIPTING_MEMBERS_DEFINE CountingTextEditor
#include "Managed/RazezAraruz.IMGUIModule/Tests/CountingTextEditor.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::CountingTextEditor, "ExportFixture", "CountingTextEditor",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/CountingTextEditor.members.inc"
}
