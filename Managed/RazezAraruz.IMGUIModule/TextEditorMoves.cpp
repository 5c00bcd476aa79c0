// RazezAraruz.TextEditor's moves and selections: the word and line rules, the keyboard's move and
// select actions, and the mouse's clicks and snapping drags (TextEditor.h). Every index write goes
// through the setters, which keep both indices inside the text and off the second half of a pair.

#include <algorithm>
#include <locale.h>
#include <wctype.h>

#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "ScriptingRuntime/ManagedString.h"

namespace RazezAraruz
{
namespace
{
bool IsWhiteSpaceUnit(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Letters and digits of every script, by the C library's UTF-8 character classes (made once); ASCII
// alone when the system has no UTF-8 locale. Surrogate halves are neither.
bool IsLetterOrDigitUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr))
        return false;
    return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}
} // namespace

std::int32_t TextEditor::ClassifyChar(std::int32_t index)
{
    if (index < 0 || index >= TextLength())
        return kTextCharWhiteSpace;
    const char16_t c = TextUnits()[index];
    if (IsWhiteSpaceUnit(c))
        return kTextCharWhiteSpace;
    if (c == u'\'' || IsLetterOrDigitUnit(c))
        return kTextCharLetterLike;
    return kTextCharSymbol;
}

std::int32_t TextEditor::FindEndOfPreviousWord(std::int32_t p)
{
    p = ClampIndex(p);
    if (p == 0)
        return 0;
    const char16_t* units = TextUnits();
    p = PreviousCodePoint(p);
    while (p > 0 && units[p] == u' ')
        p = PreviousCodePoint(p);
    const std::int32_t type = ClassifyChar(p);
    if (type != kTextCharWhiteSpace)
        while (p > 0 && ClassifyChar(PreviousCodePoint(p)) == type)
            p = PreviousCodePoint(p);
    return p;
}

std::int32_t TextEditor::FindStartOfNextWord(std::int32_t p)
{
    const std::int32_t length = TextLength();
    p = ClampIndex(p);
    if (p == length)
        return length;
    const char16_t* units = TextUnits();
    const std::int32_t type = ClassifyChar(p);
    if (type == kTextCharWhiteSpace)
    {
        if (units[p] == u'\t' || units[p] == u'\n')
            return NextCodePoint(p);
    }
    else
        while (p < length && ClassifyChar(p) == type)
            p = NextCodePoint(p);
    if (p == length)
        return length;
    if (units[p] == u' ')
        while (p < length && ClassifyChar(p) == kTextCharWhiteSpace)
            p = NextCodePoint(p);
    return p;
}

std::int32_t TextEditor::FindNextSeparator(std::int32_t p)
{
    const std::int32_t length = TextLength();
    p = ClampIndex(p);
    while (p < length && ClassifyChar(p) != kTextCharLetterLike)
        p = NextCodePoint(p);
    while (p < length && ClassifyChar(p) == kTextCharLetterLike)
        p = NextCodePoint(p);
    return p;
}

std::int32_t TextEditor::FindPreviousSeparator(std::int32_t p)
{
    p = PreviousCodePoint(ClampIndex(p));
    while (p > 0 && ClassifyChar(p) != kTextCharLetterLike)
        p = PreviousCodePoint(p);
    if (p == 0)
        return 0;
    while (p > 0 && ClassifyChar(p) == kTextCharLetterLike)
        p = PreviousCodePoint(p);
    return ClassifyChar(p) == kTextCharLetterLike ? p : NextCodePoint(p);
}

std::int32_t TextEditor::FindEndOfClassification(std::int32_t p, std::int32_t direction)
{
    const std::int32_t length = TextLength();
    if (length == 0)
        return 0;
    p = ClampIndex(p);
    if (p == length)
        p = PreviousCodePoint(p);
    const std::int32_t type = ClassifyChar(p);
    do
    {
        if (direction == 0)
        {
            p = PreviousCodePoint(p);
            if (p == 0)
                return ClassifyChar(0) == type ? 0 : NextCodePoint(0);
        }
        else
        {
            p = NextCodePoint(p);
            if (p == length)
                return length;
        }
    } while (ClassifyChar(p) == type);
    return direction == 0 ? NextCodePoint(p) : p;
}

std::int32_t TextEditor::GetTextLineStart(std::int32_t index)
{
    const char16_t* units = TextUnits();
    for (std::int32_t at = ClampIndex(index) - 1; at >= 0; --at)
        if (units[at] == u'\n')
            return at + 1;
    return 0;
}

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
    for (at = std::min(at, length - 1); at >= 0; --at)
        if (units[at] == u'\n')
            return at;
    return -1;
}
} // namespace

std::int32_t TextEditor::GetParagraphStartBefore(std::int32_t index)
{
    if (index <= 1)
        return 0;
    return LastLineFeedAtOrBefore(TextUnits(), TextLength(), index - 2) + 1;
}

std::int32_t TextEditor::IndexAtPixel(Vector2 pixel)
{
    return style->GetCursorStringIndex(get_localPosition(), content, pixel);
}

std::int32_t TextEditor::GetDisplayLineStart(std::int32_t p)
{
    Vector2 pixel = style->GetCursorPixelPosition(get_localPosition(), content, p);
    pixel.x = 0.0f;
    return IndexAtPixel(pixel);
}

std::int32_t TextEditor::GetDisplayLineEnd(std::int32_t p)
{
    Vector2 pixel = style->GetCursorPixelPosition(get_localPosition(), content, p);
    pixel.x += 5000.0f;
    return IndexAtPixel(pixel);
}

void TextEditor::RefreshPixels()
{
    const Rect local = get_localPosition();
    cursorPixel = style->GetCursorPixelPosition(local, content, m_CursorIndex);
    selectPixel = style->GetCursorPixelPosition(local, content, m_SelectIndex);
}

void TextEditor::CollapseToMax()
{
    if (m_SelectIndex < m_CursorIndex)
        set_selectIndex(m_CursorIndex);
    else
        set_cursorIndex(m_SelectIndex);
}

void TextEditor::CollapseToMin()
{
    if (m_SelectIndex > m_CursorIndex)
        set_selectIndex(m_CursorIndex);
    else
        set_cursorIndex(m_SelectIndex);
}

void TextEditor::MoveLeft()
{
    if (get_hasSelection())
    {
        CollapseToMin();
        return;
    }
    set_cursorIndex(PreviousCodePoint(m_SelectIndex));
    set_selectIndex(m_CursorIndex);
}

void TextEditor::MoveRight()
{
    if (get_hasSelection())
    {
        CollapseToMax();
        return;
    }
    set_cursorIndex(NextCodePoint(m_SelectIndex));
    SyncFocus();
    set_selectIndex(m_CursorIndex);
}

void TextEditor::MoveUp()
{
    CollapseToMax();
    RefreshPixels();
    cursorPixel.y -= 1.0f;
    const std::int32_t index = IndexAtPixel(cursorPixel);
    set_selectIndex(index);
    set_cursorIndex(index);
}

void TextEditor::MoveDown()
{
    CollapseToMin();
    RefreshPixels();
    cursorPixel.y += style->get_lineHeight() + 5.0f;
    const std::int32_t index = IndexAtPixel(cursorPixel);
    set_selectIndex(index);
    set_cursorIndex(index);
}

void TextEditor::MoveLineStart()
{
    const std::int32_t start = GetTextLineStart(std::min(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(start);
    set_selectIndex(start);
}

void TextEditor::MoveLineEnd()
{
    const std::int32_t end = IndexOfEndOfLine(std::max(m_CursorIndex, m_SelectIndex));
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
    const std::int32_t start = GetDisplayLineStart(std::min(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(start);
    set_selectIndex(start);
}

void TextEditor::MoveDisplayLineEnd()
{
    const std::int32_t end = GetDisplayLineEnd(std::max(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(end);
    set_selectIndex(end);
}

void TextEditor::MoveWordLeft()
{
    set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(FindPreviousSeparator(m_CursorIndex));
    set_selectIndex(m_CursorIndex);
}

void TextEditor::MoveWordRight()
{
    set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(FindNextSeparator(m_CursorIndex));
    set_selectIndex(m_CursorIndex);
}

void TextEditor::MoveParagraphForward()
{
    set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
    if (m_CursorIndex < TextLength())
    {
        set_cursorIndex(IndexOfEndOfLine(m_CursorIndex + 1));
        set_selectIndex(m_CursorIndex);
    }
}

void TextEditor::MoveParagraphBackward()
{
    set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(GetParagraphStartBefore(m_CursorIndex));
    set_selectIndex(m_CursorIndex);
}

void TextEditor::MoveToNextWordStart()
{
    if (get_hasSelection())
    {
        MoveRight();
        return;
    }
    set_cursorIndex(FindStartOfNextWord(m_CursorIndex));
    set_selectIndex(m_CursorIndex);
}

void TextEditor::MoveToPreviousWordEnd()
{
    if (get_hasSelection())
    {
        MoveLeft();
        return;
    }
    set_cursorIndex(FindEndOfPreviousWord(m_CursorIndex));
    set_selectIndex(m_CursorIndex);
}

void TextEditor::SelectLeft()
{
    if (wordJustSelected && m_CursorIndex > m_SelectIndex)
    {
        const std::int32_t cursor = m_CursorIndex;
        set_cursorIndex(m_SelectIndex);
        set_selectIndex(cursor);
    }
    wordJustSelected = false;
    set_cursorIndex(PreviousCodePoint(m_CursorIndex));
}

void TextEditor::SelectRight()
{
    if (wordJustSelected && m_CursorIndex < m_SelectIndex)
    {
        const std::int32_t cursor = m_CursorIndex;
        set_cursorIndex(m_SelectIndex);
        set_selectIndex(cursor);
    }
    wordJustSelected = false;
    set_cursorIndex(NextCodePoint(m_CursorIndex));
}

void TextEditor::SelectUp()
{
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

void TextEditor::ExtendToDisplayLineStart()
{
    if (m_CursorIndex < m_SelectIndex)
    {
        set_cursorIndex(GetDisplayLineStart(m_CursorIndex));
        return;
    }
    const std::int32_t cursor = m_CursorIndex;
    set_cursorIndex(GetDisplayLineStart(m_SelectIndex));
    set_selectIndex(cursor);
}

void TextEditor::ExtendToDisplayLineEnd()
{
    if (m_SelectIndex < m_CursorIndex)
    {
        set_cursorIndex(GetDisplayLineEnd(m_CursorIndex));
        return;
    }
    const std::int32_t cursor = m_CursorIndex;
    set_cursorIndex(GetDisplayLineEnd(m_SelectIndex));
    set_selectIndex(cursor);
}

void TextEditor::SelectDisplayLineStart()
{
    set_cursorIndex(GetDisplayLineStart(m_CursorIndex));
}

void TextEditor::SelectDisplayLineEnd()
{
    set_cursorIndex(GetDisplayLineEnd(m_CursorIndex));
}

void TextEditor::SelectWordLeft()
{
    const std::int32_t cursor = m_CursorIndex;
    const std::int32_t select = m_SelectIndex;
    set_selectIndex(cursor);
    MoveWordLeft();
    set_selectIndex(select);
    if (select < cursor)
        set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
}

void TextEditor::SelectWordRight()
{
    const std::int32_t cursor = m_CursorIndex;
    const std::int32_t select = m_SelectIndex;
    set_selectIndex(cursor);
    MoveWordRight();
    set_selectIndex(select);
    if (cursor < select)
        set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
}

void TextEditor::SelectToPreviousWordEnd()
{
    set_cursorIndex(FindEndOfPreviousWord(m_CursorIndex));
}

void TextEditor::SelectToNextWordStart()
{
    set_cursorIndex(FindStartOfNextWord(m_CursorIndex));
}

void TextEditor::SelectParagraphBackward()
{
    if (m_CursorIndex <= 1)
    {
        set_cursorIndex(0);
        set_selectIndex(0);
        return;
    }
    const bool wasAfter = m_CursorIndex > m_SelectIndex;
    set_cursorIndex(GetParagraphStartBefore(m_CursorIndex));
    if (wasAfter && m_CursorIndex < m_SelectIndex)
        set_cursorIndex(m_SelectIndex);
}

void TextEditor::SelectParagraphForward()
{
    const bool wasBefore = m_CursorIndex < m_SelectIndex;
    if (m_CursorIndex >= TextLength())
        return;
    set_cursorIndex(IndexOfEndOfLine(m_CursorIndex + 1));
    if (wasBefore && m_CursorIndex > m_SelectIndex)
        set_cursorIndex(m_SelectIndex);
}

void TextEditor::SelectAll()
{
    set_cursorIndex(0);
    set_selectIndex(TextLength());
}

void TextEditor::SelectNone()
{
    set_selectIndex(m_CursorIndex);
}

void TextEditor::PlaceCursorAt(Vector2 point)
{
    Event* current = Event::get_current();
    const bool extend = current != nullptr &&
                        (std::int32_t(current->get_modifiers()) & std::int32_t(EventModifiers::Shift)) != 0;
    set_selectIndex(IndexAtPixel(point + scroll));
    if (!extend)
        set_cursorIndex(m_SelectIndex);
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
    EnsureValidIndex(index);
    EnsureValidIndex(dragAnchor);
    const std::int32_t length = TextLength();
    const char16_t* units = TextUnits();
    if (dragUnit == 0)
    {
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
            set_selectIndex(LastLineFeedAtOrBefore(units, length, std::max(0, dragAnchor - 2)) + 1);
        }
    }
}

void TextEditor::SelectWordAtCursor()
{
    const std::int32_t cursor = m_CursorIndex;
    if (cursor < m_SelectIndex)
    {
        set_cursorIndex(FindEndOfClassification(cursor, 0));
        set_selectIndex(FindEndOfClassification(cursor, 1));
    }
    else
    {
        set_cursorIndex(FindEndOfClassification(cursor, 1));
        set_selectIndex(FindEndOfClassification(cursor, 0));
    }
    wordJustSelected = true;
}

void TextEditor::SelectParagraphAtCursor()
{
    if (m_CursorIndex < TextLength())
        set_cursorIndex(IndexOfEndOfLine(m_CursorIndex) + 1);
    if (m_SelectIndex != 0)
        set_selectIndex(LastLineFeedAtOrBefore(TextUnits(), TextLength(), m_SelectIndex - 1) + 1);
}

void TextEditor::BeginSnappingDrag(std::uint8_t unit)
{
    dragByWords = true;
    dragAnchor = m_CursorIndex;
    dragUnit = unit;
}

void TextEditor::EndSnappingDrag()
{
    dragByWords = false;
    dragAnchor = m_CursorIndex;
}
} // namespace RazezAraruz
