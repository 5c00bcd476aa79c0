// RazezAraruz.TextEditor's moves and selections: the word and line rules, the keyboard's move and
// select actions, and the mouse's clicks and snapping drags (TextEditor.h). Every index write goes
// through the setters, which keep both indices inside the text and off the second half of a pair.

#include <algorithm>
#include <locale.h>
#include <wctype.h>

#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditorText.h"
#include "ScriptingRuntime/ManagedString.h"

namespace RazezAraruz
{
// By the C library's UTF-8 character classes (the locale made once); none when the system has no
// UTF-8 locale.
bool IsLetterOrDigitBeyondAscii(char16_t c)
{
    // Half of a surrogate pair is no character by itself, so it is not put to the C library and
    // does not count as a letter or digit.
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    // The static is set up on the first call that gets here. A failed attempt is kept too, so
    // later calls return false without trying again.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr))
        return false;
    return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

std::int32_t TextEditor::ClassifyChar(std::int32_t index)
{
    return View().Class(index);
}

// Despite the name, the result is the start of the run before p. In "foo bar" from 4, the space at
// 3 is skipped and the run "foo" is followed back to 0. Only ' ' is skipped: in "ab\ncd" from 3
// the line feed at 2 ends the search at once, so a line break is a stop of its own.
std::int32_t TextEditor::FindEndOfPreviousWord(std::int32_t p)
{
    const EditorText t = View();
    p = t.Clamp(p);
    if (p == 0)
        return 0;
    // Steps back first, because the character to look at is the one before p, not the one at p.
    p = t.Previous(p);
    while (p > 0 && t.units[p] == u' ')
        p = t.Previous(p);
    const std::int32_t type = t.Class(p);
    if (type != kTextCharWhiteSpace)
        while (p > 0 && t.Class(t.Previous(p)) == type)
            p = t.Previous(p);
    return p;
}

// Leaves the run p stands in, then skips white space, but only if that begins with ' '. "foo  bar"
// gives 5 from 0. "foo\nbar" gives 3, stopping before the line feed, while "foo \nbar" gives 5, as
// the line feed is then part of the white space being skipped.
std::int32_t TextEditor::FindStartOfNextWord(std::int32_t p)
{
    const EditorText t = View();
    p = t.Clamp(p);
    if (p == t.length)
        return t.length;
    const std::int32_t type = t.Class(p);
    if (type == kTextCharWhiteSpace)
    {
        // A tab or line feed at p is a step of its own, so a run of them is crossed one at a time.
        if (t.units[p] == u'\t' || t.units[p] == u'\n')
            return t.Next(p);
    }
    else
        while (p < t.length && t.Class(p) == type)
            p = t.Next(p);
    if (p == t.length)
        return t.length;
    if (t.units[p] == u' ')
        while (p < t.length && t.Class(p) == kTextCharWhiteSpace)
            p = t.Next(p);
    return p;
}

std::int32_t TextEditor::FindNextSeparator(std::int32_t p)
{
    const EditorText t = View();
    return t.SkipForward(t.SkipForward(t.Clamp(p), false), true);
}

std::int32_t TextEditor::FindPreviousSeparator(std::int32_t p)
{
    const EditorText t = View();
    // The search begins one code point back, on the character before the cursor. Starting on p
    // itself would look at the character after the cursor.
    p = t.SkipBackward(t.Previous(t.Clamp(p)), false);
    if (p == 0)
        return 0;
    p = t.SkipBackward(p, true);
    // The backward skip can end on a character outside the word; the word then begins one code
    // point later.
    return t.Class(p) == kTextCharLetterLike ? p : t.Next(p);
}

// The edge of the run of equal class around p: its first index for direction 0, the index after
// its last for 1. In "foo bar" from 5 these are 4 and 7. Double clicks and word drags take both
// ends from here.
std::int32_t TextEditor::FindEndOfClassification(std::int32_t p, std::int32_t direction)
{
    const EditorText t = View();
    if (t.length == 0)
        return 0;
    p = t.Clamp(p);
    // Past the last character there is nothing to classify, so the last character's run is used; a
    // double click behind the text selects the last word.
    if (p == t.length)
        p = t.Previous(p);
    const std::int32_t type = t.Class(p);
    do
    {
        if (direction == 0)
        {
            p = t.Previous(p);
            // Index 0 ends the walk back whatever its class is. In " foo" from 2 the space at 0 is
            // not part of the run, so the result is 1; in "foo" it is 0.
            if (p == 0)
                return t.Class(0) == type ? 0 : t.Next(0);
        }
        else
        {
            p = t.Next(p);
            if (p == t.length)
                return t.length;
        }
    } while (t.Class(p) == type);
    return direction == 0 ? t.Next(p) : p;
}

// Begins one unit before index, so an index standing on a line feed belongs to the line that the
// feed ends. In "ab\ncd", 2 gives 0 and 4 gives 3.
std::int32_t TextEditor::GetTextLineStart(std::int32_t index)
{
    const char16_t* units = TextUnits();
    for (std::int32_t at = ClampIndex(index) - 1; at >= 0; --at)
        if (units[at] == u'\n')
            return at + 1;
    return 0;
}

// The search includes p, so an index on a line feed is returned unchanged. Callers that must get
// past a feed, such as MoveParagraphForward, pass the index plus 1.
std::int32_t TextEditor::IndexOfEndOfLine(std::int32_t p)
{
    const std::int32_t length = TextLength();
    const char16_t* units = TextUnits();
    for (std::int32_t at = ClampIndex(p); at < length; ++at)
        if (units[at] == u'\n')
            return at;
    return length;
}

namespace
{
// The index of the last line feed at or before `at` (limited to the text), or -1.
std::int32_t LastLineFeedAtOrBefore(const char16_t* units, std::int32_t length, std::int32_t at)
{
    // For an empty text the limit is -1 and the loop does not run. Callers add 1 to the result, so
    // finding no feed becomes 0, the start of the text.
    for (at = std::min(at, length - 1); at >= 0; --at)
        if (units[at] == u'\n')
            return at;
    return -1;
}
} // namespace

// Skips the unit directly before index, so that from a paragraph's first index the result is the
// paragraph before it. In "ab\ncd\nef", 8 gives 6, and 6 gives 3 because the feed at 5 is passed
// over.
std::int32_t TextEditor::GetParagraphStartBefore(std::int32_t index)
{
    if (index <= 1)
        return 0;
    return LastLineFeedAtOrBefore(TextUnits(), TextLength(), index - 2) + 1;
}

// get_content brings the content's text up to date first, so the measured text is the edited one.
// The pixel counts from the unscrolled text; mouse points need the scroll added before they come
// here.
std::int32_t TextEditor::IndexAtPixel(Vector2 pixel)
{
    return style->GetCursorStringIndex(get_localPosition(), get_content(), pixel);
}

// Keeps the height of p's pixel and asks for the index at the left edge, which finds the start of
// a wrapped line that has no line feed.
std::int32_t TextEditor::GetDisplayLineStart(std::int32_t p)
{
    Vector2 pixel = style->GetCursorPixelPosition(get_localPosition(), get_content(), p);
    pixel.x = 0.0f;
    return IndexAtPixel(pixel);
}

std::int32_t TextEditor::GetDisplayLineEnd(std::int32_t p)
{
    Vector2 pixel = style->GetCursorPixelPosition(get_localPosition(), get_content(), p);
    // Far enough right that the nearest index is the end of the same display line. This counts on
    // the rest of the line being no wider than 5000 pixels.
    pixel.x += 5000.0f;
    return IndexAtPixel(pixel);
}

// Measured anew before a vertical move, since those moves shift cursorPixel themselves. The column
// therefore comes from the current index each time: passing through a short line does not bring
// the earlier column back.
void TextEditor::RefreshPixels()
{
    const Rect local = get_localPosition();
    GUIContent* content = get_content();
    cursorPixel = style->GetCursorPixelPosition(local, content, get_cursorIndex());
    selectPixel = style->GetCursorPixelPosition(local, content, get_selectIndex());
}

// Moves the lower index up to the higher one: cursor 2 and select 6 both become 6. Equal indices
// stay as they are.
void TextEditor::CollapseToMax()
{
    if (get_selectIndex() < get_cursorIndex())
        set_selectIndex(get_cursorIndex());
    else
        set_cursorIndex(get_selectIndex());
}

void TextEditor::CollapseToMin()
{
    if (get_selectIndex() > get_cursorIndex())
        set_selectIndex(get_cursorIndex());
    else
        set_cursorIndex(get_selectIndex());
}

void TextEditor::MoveLeft()
{
    if (get_hasSelection())
    {
        // With a selection, the key only drops it and leaves the cursor at its left edge, with no
        // further step. MoveRight does the same at the right edge.
        CollapseToMin();
        return;
    }
    set_cursorIndex(PreviousCodePoint(get_selectIndex()));
    set_selectIndex(get_cursorIndex());
}

void TextEditor::MoveRight()
{
    if (get_hasSelection())
    {
        CollapseToMax();
        return;
    }
    set_cursorIndex(NextCodePoint(get_selectIndex()));
    SyncFocus();
    set_selectIndex(get_cursorIndex());
}

void TextEditor::MoveUp()
{
    CollapseToMax();
    RefreshPixels();
    // One pixel above the cursor's own position falls on the display line above.
    cursorPixel.y -= 1.0f;
    const std::int32_t index = IndexAtPixel(cursorPixel);
    set_selectIndex(index);
    set_cursorIndex(index);
}

void TextEditor::MoveDown()
{
    CollapseToMin();
    RefreshPixels();
    // A line height plus 5 pixels goes beyond the current display line into the one below.
    cursorPixel.y += style->get_lineHeight() + 5.0f;
    const std::int32_t index = IndexAtPixel(cursorPixel);
    set_selectIndex(index);
    set_cursorIndex(index);
}

void TextEditor::MoveLineStart()
{
    // Measured from the lower index, so with a selection over several lines the cursor goes to the
    // start of the first one; MoveLineEnd uses the higher index and goes to the end of the last.
    const std::int32_t start = GetTextLineStart(std::min(get_cursorIndex(), get_selectIndex()));
    set_cursorIndex(start);
    set_selectIndex(start);
}

void TextEditor::MoveLineEnd()
{
    const std::int32_t end = IndexOfEndOfLine(std::max(get_cursorIndex(), get_selectIndex()));
    set_cursorIndex(end);
    set_selectIndex(end);
}

void TextEditor::MoveTextStart()
{
    set_cursorIndex(0);
    set_selectIndex(0);
}

void TextEditor::MoveTextEnd()
{
    set_cursorIndex(TextLength());
    set_selectIndex(TextLength());
}

void TextEditor::MoveDisplayLineStart()
{
    const std::int32_t start = GetDisplayLineStart(std::min(get_cursorIndex(), get_selectIndex()));
    set_cursorIndex(start);
    set_selectIndex(start);
}

void TextEditor::MoveDisplayLineEnd()
{
    const std::int32_t end = GetDisplayLineEnd(std::max(get_cursorIndex(), get_selectIndex()));
    set_cursorIndex(end);
    set_selectIndex(end);
}

void TextEditor::MoveWordLeft()
{
    // Starts from the selection's left edge and still moves a word, unlike MoveLeft, which stops
    // at that edge. SelectWordLeft depends on this use of the lower index.
    set_cursorIndex(std::min(get_cursorIndex(), get_selectIndex()));
    set_cursorIndex(FindPreviousSeparator(get_cursorIndex()));
    set_selectIndex(get_cursorIndex());
}

void TextEditor::MoveWordRight()
{
    set_cursorIndex(std::max(get_cursorIndex(), get_selectIndex()));
    set_cursorIndex(FindNextSeparator(get_cursorIndex()));
    set_selectIndex(get_cursorIndex());
}

void TextEditor::MoveParagraphForward()
{
    set_cursorIndex(std::max(get_cursorIndex(), get_selectIndex()));
    if (get_cursorIndex() < TextLength())
    {
        // The added 1 gets past a line feed under the cursor. In "ab\ncd" the cursor goes from 0
        // to 2, and from 2 to 5; without it the cursor would stay at 2 for good.
        set_cursorIndex(IndexOfEndOfLine(get_cursorIndex() + 1));
        set_selectIndex(get_cursorIndex());
    }
}

void TextEditor::MoveParagraphBackward()
{
    set_cursorIndex(std::min(get_cursorIndex(), get_selectIndex()));
    set_cursorIndex(GetParagraphStartBefore(get_cursorIndex()));
    set_selectIndex(get_cursorIndex());
}

void TextEditor::MoveToNextWordStart()
{
    // A selection is only collapsed to its right edge by MoveRight; the word move begins with the
    // next press.
    if (get_hasSelection())
    {
        MoveRight();
        return;
    }
    set_cursorIndex(FindStartOfNextWord(get_cursorIndex()));
    set_selectIndex(get_cursorIndex());
}

void TextEditor::MoveToPreviousWordEnd()
{
    if (get_hasSelection())
    {
        MoveLeft();
        return;
    }
    set_cursorIndex(FindEndOfPreviousWord(get_cursorIndex()));
    set_selectIndex(get_cursorIndex());
}

void TextEditor::SelectLeft()
{
    // After a double click the cursor stands at the word's end, and stepping left would shrink the
    // word. Swapping the ends first makes the selection grow instead: cursor 7 and select 4 become
    // 4 and 7, and the cursor then steps to 3. The flag is cleared, so this happens once for each
    // word selected.
    if (wordJustSelected && get_cursorIndex() > get_selectIndex())
    {
        const std::int32_t cursor = get_cursorIndex();
        set_cursorIndex(get_selectIndex());
        set_selectIndex(cursor);
    }
    wordJustSelected = false;
    set_cursorIndex(PreviousCodePoint(get_cursorIndex()));
}

void TextEditor::SelectRight()
{
    // The mirror of SelectLeft: a word selected with the cursor at its start is turned round, so
    // that the step extends it to the right.
    if (wordJustSelected && get_cursorIndex() < get_selectIndex())
    {
        const std::int32_t cursor = get_cursorIndex();
        set_cursorIndex(get_selectIndex());
        set_selectIndex(cursor);
    }
    wordJustSelected = false;
    set_cursorIndex(NextCodePoint(get_cursorIndex()));
}

void TextEditor::SelectUp()
{
    // Only the cursor is written here and in SelectDown, so the select index stays as the fixed
    // end.
    RefreshPixels();
    cursorPixel.y -= 1.0f;
    set_cursorIndex(IndexAtPixel(cursorPixel));
}

void TextEditor::SelectDown()
{
    RefreshPixels();
    cursorPixel.y += style->get_lineHeight() + 5.0f;
    set_cursorIndex(IndexAtPixel(cursorPixel));
}

void TextEditor::SelectTextStart()
{
    set_cursorIndex(0);
}

void TextEditor::SelectTextEnd()
{
    set_cursorIndex(TextLength());
}

// Extends without giving up what is selected. On a line from 0 to 10 with select 4 and cursor 7,
// the cursor becomes 0 and select 7, where SelectDisplayLineStart would leave select at 4 and drop
// the part from 4 to 7.
void TextEditor::ExtendToDisplayLineStart()
{
    if (get_cursorIndex() < get_selectIndex())
    {
        set_cursorIndex(GetDisplayLineStart(get_cursorIndex()));
        return;
    }
    // Saved because the next write replaces the cursor, and its old place is to become the select
    // index.
    const std::int32_t cursor = get_cursorIndex();
    set_cursorIndex(GetDisplayLineStart(get_selectIndex()));
    set_selectIndex(cursor);
}

void TextEditor::ExtendToDisplayLineEnd()
{
    if (get_selectIndex() < get_cursorIndex())
    {
        set_cursorIndex(GetDisplayLineEnd(get_cursorIndex()));
        return;
    }
    const std::int32_t cursor = get_cursorIndex();
    set_cursorIndex(GetDisplayLineEnd(get_selectIndex()));
    set_selectIndex(cursor);
}

void TextEditor::SelectDisplayLineStart()
{
    set_cursorIndex(GetDisplayLineStart(get_cursorIndex()));
}

void TextEditor::SelectDisplayLineEnd()
{
    set_cursorIndex(GetDisplayLineEnd(get_cursorIndex()));
}

// Borrows MoveWordLeft. The select index is put on the cursor first, since that move starts from
// the lower of the two and would otherwise start at the fixed end; afterwards it is restored.
void TextEditor::SelectWordLeft()
{
    const std::int32_t cursor = get_cursorIndex();
    const std::int32_t select = get_selectIndex();
    set_selectIndex(cursor);
    MoveWordLeft();
    set_selectIndex(select);
    // A cursor to the right of the fixed end stops there instead of crossing it. With select 5 and
    // cursor 7, a move that lands on 4 is brought back to 5, and the next press goes beyond.
    if (select < cursor)
        set_cursorIndex(std::max(get_cursorIndex(), get_selectIndex()));
}

void TextEditor::SelectWordRight()
{
    const std::int32_t cursor = get_cursorIndex();
    const std::int32_t select = get_selectIndex();
    set_selectIndex(cursor);
    MoveWordRight();
    set_selectIndex(select);
    // The same stop for the other direction: a cursor that began left of the select index does not
    // pass it in one press.
    if (cursor < select)
        set_cursorIndex(std::min(get_cursorIndex(), get_selectIndex()));
}

void TextEditor::SelectToPreviousWordEnd()
{
    // There is no stop at the select index here or in SelectToNextWordStart, so one press can
    // carry the cursor across it.
    set_cursorIndex(FindEndOfPreviousWord(get_cursorIndex()));
}

void TextEditor::SelectToNextWordStart()
{
    set_cursorIndex(FindStartOfNextWord(get_cursorIndex()));
}

void TextEditor::SelectParagraphBackward()
{
    if (get_cursorIndex() <= 1)
    {
        set_cursorIndex(0);
        set_selectIndex(0);
        return;
    }
    // The side has to be noted before the cursor moves. In "ab\ncd" with select 4 and cursor 5 the
    // paragraph starts at 3, which would cross the select index, so the cursor stops at 4.
    const bool wasAfter = get_cursorIndex() > get_selectIndex();
    set_cursorIndex(GetParagraphStartBefore(get_cursorIndex()));
    if (wasAfter && get_cursorIndex() < get_selectIndex())
        set_cursorIndex(get_selectIndex());
}

void TextEditor::SelectParagraphForward()
{
    const bool wasBefore = get_cursorIndex() < get_selectIndex();
    if (get_cursorIndex() >= TextLength())
        return;
    set_cursorIndex(IndexOfEndOfLine(get_cursorIndex() + 1));
    // The forward form of the same stop: a shrinking selection ends empty at the select index
    // before a further press extends it to the other side.
    if (wasBefore && get_cursorIndex() > get_selectIndex())
        set_cursorIndex(get_selectIndex());
}

void TextEditor::SelectAll()
{
    // The cursor is left at the start and the select index at the end, so a following SelectRight
    // shortens the selection from its beginning.
    set_cursorIndex(0);
    set_selectIndex(TextLength());
}

void TextEditor::SelectNone()
{
    set_selectIndex(get_cursorIndex());
}

void TextEditor::PlaceCursorAt(Vector2 point)
{
    Event* current = Event::get_current();
    const bool extend = current != nullptr &&
                        (std::int32_t(current->get_modifiers()) & std::int32_t(EventModifiers::Shift)) != 0;
    // The click sets the select index, and the cursor follows only without shift. With shift held
    // the cursor keeps its place as the other end. No current event counts as no shift.
    set_selectIndex(IndexAtPixel(point + scroll));
    if (!extend)
        set_cursorIndex(get_selectIndex());
    SyncFocus();
}

void TextEditor::ExtendSelectionTo(Vector2 point)
{
    std::int32_t index = IndexAtPixel(point + scroll);
    if (!dragByWords)
    {
        set_cursorIndex(index);
        return;
    }
    // Both are used directly below without passing through a setter, and the text may have changed
    // since the anchor was stored, so they are made valid here.
    EnsureValidIndex(index);
    EnsureValidIndex(dragAnchor);
    const std::int32_t length = TextLength();
    const char16_t* units = TextUnits();
    if (dragUnit == 0)
    {
        // The anchor's own word stays selected whichever way the drag goes, so the select index
        // changes ends with the direction. In "foo bar baz" with anchor 5, dragging to 1 gives
        // cursor 0 and select 7; dragging to 9 gives cursor 11 and select 4.
        if (index < dragAnchor)
        {
            set_cursorIndex(FindEndOfClassification(index, 0));
            set_selectIndex(FindEndOfClassification(dragAnchor, 1));
        }
        else
        {
            set_cursorIndex(FindEndOfClassification(index, 1));
            set_selectIndex(FindEndOfClassification(dragAnchor, 0));
        }
    }
    else if (dragUnit == 1)
    {
        if (index < dragAnchor)
        {
            set_cursorIndex(index == 0 ? 0
                                       : LastLineFeedAtOrBefore(units, length, std::max(0, index - 2)) + 1);
            set_selectIndex(LastLineFeedAtOrBefore(units, length, dragAnchor));
        }
        else
        {
            set_cursorIndex(index < length ? IndexOfEndOfLine(index) : length);
            // Looking from two units back passes over a line feed directly before the anchor. In
            // "ab\ncd\nef" with anchor 6, the feed at 2 is found and the selection starts at 3,
            // keeping "cd" in it.
            set_selectIndex(LastLineFeedAtOrBefore(units, length, std::max(0, dragAnchor - 2)) + 1);
        }
    }
}

// Keeps the order of the ends: a cursor before the select index goes to the word's start,
// otherwise to its end. In "foo bar" with both at 5 the cursor becomes 7 and select 4. Both edges
// are found from the saved cursor, as the first write moves the real one.
void TextEditor::SelectWordAtCursor()
{
    const std::int32_t cursor = get_cursorIndex();
    if (cursor < get_selectIndex())
    {
        set_cursorIndex(FindEndOfClassification(cursor, 0));
        set_selectIndex(FindEndOfClassification(cursor, 1));
    }
    else
    {
        set_cursorIndex(FindEndOfClassification(cursor, 1));
        set_selectIndex(FindEndOfClassification(cursor, 0));
    }
    // Tells the next SelectLeft or SelectRight that it may swap the ends.
    wordJustSelected = true;
}

void TextEditor::SelectParagraphAtCursor()
{
    // The line feed is taken in as well. On a last line without one this asks for the text length
    // plus 1, which the setter limits to the length.
    if (get_cursorIndex() < TextLength())
        set_cursorIndex(IndexOfEndOfLine(get_cursorIndex()) + 1);
    // Begins before the select index, so a feed under it does not count as the line's start. In
    // "ab\ncd" with both indices at 1, the selection becomes 0 to 3.
    if (get_selectIndex() != 0)
        set_selectIndex(LastLineFeedAtOrBefore(TextUnits(), TextLength(), get_selectIndex() - 1) + 1);
}

// The anchor is the cursor as it stands now, so the cursor has to be in place before the call.
// From here on ExtendSelectionTo snaps to the unit.
void TextEditor::BeginSnappingDrag(std::uint8_t unit)
{
    dragByWords = true;
    dragAnchor = get_cursorIndex();
    dragUnit = unit;
}

void TextEditor::EndSnappingDrag()
{
    // The unit keeps its old value, which does no harm: ExtendSelectionTo reads it only while
    // dragByWords is set, and BeginSnappingDrag writes it anew.
    dragByWords = false;
    dragAnchor = get_cursorIndex();
}
} // namespace RazezAraruz
