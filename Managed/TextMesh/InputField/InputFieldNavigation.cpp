// The input field's two position systems, their conversions and every caret move.

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "Managed/TextMesh/InputField/InputFieldDetail.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"

namespace TextMesh
{
using namespace inputfielddetail;

std::int32_t TMP_InputField::ClampStringIndex(std::int32_t value)
{
    return ClampTo(value, 0, scripting::StringLength(m_Text));
}

std::int32_t TMP_InputField::ClampCaretIndex(std::int32_t value)
{
    // Without records there is only index 0 (the count - 1 of an empty layout would be -1).
    const std::int32_t last = LaidOutCount() - 1;
    return ClampTo(value, 0, last > 0 ? last : 0);
}

std::int32_t TMP_InputField::LaidOutCount()
{
    return Layout(m_TextComponent).characterCount;
}

void TMP_InputField::set_caretPosition(std::int32_t value)
{
    if (CompositionLength() == 0)
    {
        m_CaretPosition = ClampCaretIndex(value);
        m_CaretSelectPosition = ClampCaretIndex(value);
    }
    m_CaretPositionDirty = true;
}

void TMP_InputField::set_selectionAnchorPosition(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_CaretPosition = ClampCaretIndex(value);
    m_CaretPositionDirty = true;
}

void TMP_InputField::set_selectionFocusPosition(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_CaretSelectPosition = ClampCaretIndex(value);
    m_CaretPositionDirty = true;
}

void TMP_InputField::set_stringPosition(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_StringPosition = ClampStringIndex(value);
    m_StringSelectPosition = ClampStringIndex(value);
}

void TMP_InputField::set_selectionStringAnchorPosition(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_StringPosition = ClampStringIndex(value);
}

void TMP_InputField::set_selectionStringFocusPosition(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_StringSelectPosition = ClampStringIndex(value);
}

std::int32_t TMP_InputField::GetCaretIndexFromStringIndex(std::int32_t stringIndex)
{
    const Layout layout(m_TextComponent);
    for (std::int32_t i = 0; i < layout.characterCount; ++i)
        if (layout.chars[i].index >= stringIndex)
            return i;
    return layout.characterCount;
}

std::int32_t TMP_InputField::GetStringIndexFromCaretIndex(std::int32_t caretIndex)
{
    const Layout layout(m_TextComponent);
    // Without records both indices are 0 (there is no record to read).
    if (layout.characterCount == 0)
        return 0;
    return layout.chars[ClampCaretIndex(caretIndex)].index;
}

scripting::String* TMP_InputField::GetSelectedString()
{
    if (!get_hasSelection())
        return scripting::StringNew("");
    const std::int32_t length = scripting::StringLength(m_Text);
    const std::int32_t a = ClampTo(get_anchorStringIndex(), 0, length);
    const std::int32_t f = ClampTo(get_focusStringIndex(), 0, length);
    const std::int32_t from = a < f ? a : f;
    const std::int32_t to = a < f ? f : a;
    return NewString(
        UnitsOf(m_Text).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

void TMP_InputField::SelectAll()
{
    m_AllSelected = true;
    m_StringPosition = scripting::StringLength(m_Text);
    m_StringSelectPosition = 0;
}

namespace
{
// Moves the focus (with shift) or both ends to the string index; the caret indices follow.
void CommitString(TMP_InputField* field, bool shift, std::int32_t target)
{
    field->set_focusStringIndex(target);
    field->set_focusCaretIndex(field->GetCaretIndexFromStringIndex(field->get_focusStringIndex()));
    if (!shift)
    {
        field->set_anchorStringIndex(target);
        field->set_anchorCaretIndex(field->get_focusCaretIndex());
    }
}
} // namespace

void TMP_InputField::MoveTextEnd(bool shift)
{
    if (m_RichTextEditingAllowed)
    {
        CommitString(this, shift, scripting::StringLength(m_Text));
    }
    else
    {
        const std::int32_t last = LaidOutCount() - 1;
        set_focusCaretIndex(last);
        if (!shift)
            set_anchorCaretIndex(last);
        const std::int32_t target = GetStringIndexFromCaretIndex(last);
        set_focusStringIndex(target);
        if (!shift)
            set_anchorStringIndex(target);
    }
    UpdateLabel();
}

void TMP_InputField::MoveTextStart(bool shift)
{
    if (m_RichTextEditingAllowed)
    {
        CommitString(this, shift, 0);
    }
    else
    {
        set_focusCaretIndex(0);
        if (!shift)
            set_anchorCaretIndex(0);
        const std::int32_t target = GetStringIndexFromCaretIndex(0);
        set_focusStringIndex(target);
        if (!shift)
            set_anchorStringIndex(target);
    }
    UpdateLabel();
}

void TMP_InputField::MoveRight(bool shift, bool ctrl)
{
    if (get_hasSelection() && !shift)
    {
        const std::int32_t larger = std::max(get_anchorStringIndex(), get_focusStringIndex());
        set_anchorStringIndex(larger);
        set_focusStringIndex(larger);
        set_anchorCaretIndex(GetCaretIndexFromStringIndex(get_anchorStringIndex()));
        set_focusCaretIndex(get_anchorCaretIndex());
        return;
    }
    std::int32_t target;
    if (ctrl)
        target = FindNextWordBegin();
    else if (m_RichTextEditingAllowed)
        target = get_focusStringIndex() + 1;
    else
        target = GetStringIndexFromCaretIndex(get_focusCaretIndex() + 1);
    CommitString(this, shift, target);
}

void TMP_InputField::MoveLeft(bool shift, bool ctrl)
{
    if (get_hasSelection() && !shift)
    {
        const std::int32_t smaller = std::min(get_anchorStringIndex(), get_focusStringIndex());
        set_anchorStringIndex(smaller);
        set_focusStringIndex(smaller);
        set_anchorCaretIndex(GetCaretIndexFromStringIndex(get_anchorStringIndex()));
        set_focusCaretIndex(get_anchorCaretIndex());
        return;
    }
    std::int32_t target;
    if (ctrl)
        target = FindPrevWordBegin();
    else if (m_RichTextEditingAllowed)
        target = get_focusStringIndex() - 1;
    else
        target = GetStringIndexFromCaretIndex(get_focusCaretIndex() - 1);
    CommitString(this, shift, target);
}

void TMP_InputField::MoveToEndOfLine(bool shift, bool ctrl)
{
    const Layout layout(m_TextComponent);
    const std::int32_t line = layout.LineOf(ClampCaretIndex(get_anchorCaretIndex()));
    const std::int32_t caret = ctrl ? layout.characterCount - 1 : layout.LastOf(line);
    const std::int32_t target = GetStringIndexFromCaretIndex(caret);
    set_focusCaretIndex(caret);
    set_focusStringIndex(target);
    if (!shift)
    {
        set_anchorCaretIndex(caret);
        set_anchorStringIndex(target);
    }
    UpdateLabel();
}

void TMP_InputField::MoveToStartOfLine(bool shift, bool ctrl)
{
    const Layout layout(m_TextComponent);
    const std::int32_t line = layout.LineOf(ClampCaretIndex(get_anchorCaretIndex()));
    const std::int32_t caret = ctrl ? 0 : layout.FirstOf(line);
    const std::int32_t target = GetStringIndexFromCaretIndex(caret);
    set_focusCaretIndex(caret);
    set_focusStringIndex(target);
    if (!shift)
    {
        set_anchorCaretIndex(caret);
        set_anchorStringIndex(target);
    }
    UpdateLabel();
}

namespace
{
// Commits a vertical move to the caret index (the string indices follow by conversion).
void CommitCaret(TMP_InputField* field, bool shift, std::int32_t target)
{
    field->set_focusCaretIndex(target);
    if (!shift)
        field->set_anchorCaretIndex(target);
    const std::int32_t stringIndex = field->GetStringIndexFromCaretIndex(field->get_focusCaretIndex());
    field->set_focusStringIndex(stringIndex);
    if (!shift)
        field->set_anchorStringIndex(stringIndex);
}

// Scans the line's characters for the one nearest the origin's x: before it when the origin lies in
// its left half, after it otherwise; `end` when no character scores.
std::int32_t ScanLine(const Layout& layout, const TMP_CharacterInfo& o, std::int32_t first, std::int32_t end)
{
    std::int32_t best = -1;
    float bestDistance = 32767.0f;
    float bestRatio = 0.0f;
    for (std::int32_t i = first; i < end && layout.HasChar(i); ++i)
    {
        const TMP_CharacterInfo& c = layout.chars[i];
        const float d = o.origin - c.origin;
        const float width = c.advanceX - c.origin;
        const float r = width != 0.0f ? d / width : (d >= 0.0f ? 2.0f : -2.0f);
        if (r >= 0.0f && r <= 1.0f)
            return r < 0.5f ? i : i + 1;
        const float distance = d < 0.0f ? -d : d;
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
            bestRatio = r;
        }
    }
    if (best == -1)
        return end;
    return bestRatio < 0.5f ? best : best + 1;
}
} // namespace

void TMP_InputField::MoveUp(bool shift, bool goToFirstChar)
{
    if (get_hasSelection() && !shift)
    {
        const std::int32_t smaller = std::min(get_anchorCaretIndex(), get_focusCaretIndex());
        set_anchorCaretIndex(smaller);
        set_focusCaretIndex(smaller);
    }
    const std::int32_t target = get_multiLine() ? LineUpCaretIndex(get_focusCaretIndex(), goToFirstChar) : 0;
    CommitCaret(this, shift, target);
}

void TMP_InputField::MoveDown(bool shift, bool goToLastChar)
{
    if (get_hasSelection() && !shift)
    {
        const std::int32_t larger = std::max(get_anchorCaretIndex(), get_focusCaretIndex());
        set_anchorCaretIndex(larger);
        set_focusCaretIndex(larger);
    }
    const std::int32_t target =
        get_multiLine() ? LineDownCaretIndex(get_focusCaretIndex(), goToLastChar) : LaidOutCount() - 1;
    CommitCaret(this, shift, target);
}

namespace
{
// Scrolls the text of a multi-line field by at most one viewport height (up or down), and never
// past the text's own end: page up moves the text down by the part hidden above the viewport (at
// most its height), page down moves it up by the part hidden below. A text with nothing hidden on
// that side stays where it is (a short text is not pushed to the viewport's far edge, and a page
// up far from the top does not jump to it).
void ScrollPage(TMP_InputField* field, bool up)
{
    if (!field->get_multiLine() || !Alive(field->m_TextViewport) || !Alive(field->m_TextComponent))
        return;
    RazezAraruz::RectTransform* viewport = field->m_TextViewport;
    RazezAraruz::RectTransform* text = field->m_TextComponent->get_rectTransform();
    const RazezAraruz::Rect view = viewport->get_rect();
    const float h = std::max(view.m_Height, 0.0f);
    const RazezAraruz::Bounds bounds = field->m_TextComponent->get_textBounds();
    float offset;
    if (up)
    {
        const float textTop = text->get_position().y + (bounds.m_Center.y + bounds.m_Extents.y);
        const float viewTop = viewport->get_position().y + view.get_yMax();
        offset = -std::clamp(textTop - viewTop, 0.0f, h);
    }
    else
    {
        const float textBottom = text->get_position().y + (bounds.m_Center.y - bounds.m_Extents.y);
        const float viewBottom = viewport->get_position().y + view.get_yMin();
        offset = std::clamp(viewBottom - textBottom, 0.0f, h);
    }
    RazezAraruz::Vector2 anchored = text->get_anchoredPosition();
    anchored.y += offset;
    text->set_anchoredPosition(anchored);
    field->AssignPositioningIfNeeded();
    field->m_ScrollbarUpdatePending = true;
}
} // namespace

void TMP_InputField::MovePageUp(bool shift, bool goToFirstChar)
{
    if (get_hasSelection() && !shift)
    {
        const std::int32_t smaller = std::min(get_anchorCaretIndex(), get_focusCaretIndex());
        set_anchorCaretIndex(smaller);
        set_focusCaretIndex(smaller);
    }
    const std::int32_t target = get_multiLine() ? PageUpCaretIndex(get_focusCaretIndex(), goToFirstChar) : 0;
    CommitCaret(this, shift, target);
    ScrollPage(this, true);
}

void TMP_InputField::MovePageDown(bool shift, bool goToLastChar)
{
    if (get_hasSelection() && !shift)
    {
        const std::int32_t larger = std::max(get_anchorCaretIndex(), get_focusCaretIndex());
        set_anchorCaretIndex(larger);
        set_focusCaretIndex(larger);
    }
    const std::int32_t target =
        get_multiLine() ? PageDownCaretIndex(get_focusCaretIndex(), goToLastChar) : LaidOutCount() - 1;
    CommitCaret(this, shift, target);
    ScrollPage(this, false);
}

std::int32_t TMP_InputField::LineUpCaretIndex(std::int32_t origin, bool goToFirstChar)
{
    const Layout layout(m_TextComponent);
    if (layout.characterCount == 0 || layout.lineCount == 0)
        return 0;
    if (origin >= layout.characterCount)
        origin -= 1;
    origin = ClampTo(origin, 0, layout.characterCount - 1);
    const TMP_CharacterInfo& o = layout.chars[origin];
    const std::int32_t line = layout.LineOf(origin);
    if (line - 1 < 0)
        return goToFirstChar ? 0 : origin;
    const std::int32_t end = layout.FirstOf(line) - 1;
    return ScanLine(layout, o, layout.FirstOf(line - 1), end);
}

std::int32_t TMP_InputField::LineDownCaretIndex(std::int32_t origin, bool goToLastChar)
{
    const Layout layout(m_TextComponent);
    if (origin >= layout.characterCount)
        return layout.characterCount - 1;
    if (layout.lineCount == 0 || origin < 0)
        return origin < 0 ? 0 : origin;
    const TMP_CharacterInfo& o = layout.chars[origin];
    const std::int32_t line = layout.LineOf(origin);
    if (line + 1 >= layout.lineCount)
        return goToLastChar ? layout.characterCount - 1 : origin;
    const std::int32_t end = layout.LastOf(line + 1);
    return ScanLine(layout, o, layout.FirstOf(line + 1), end);
}

std::int32_t TMP_InputField::PageUpCaretIndex(std::int32_t origin, bool goToFirstChar)
{
    const Layout layout(m_TextComponent);
    if (layout.characterCount == 0 || layout.lineCount == 0)
        return 0;
    if (origin >= layout.characterCount)
        origin -= 1;
    origin = ClampTo(origin, 0, layout.characterCount - 1);
    const TMP_CharacterInfo& o = layout.chars[origin];
    const std::int32_t line = layout.LineOf(origin);
    if (line - 1 < 0)
        return goToFirstChar ? 0 : origin;
    const float h = Alive(m_TextViewport) ? m_TextViewport->get_rect().m_Height : 0.0f;
    std::int32_t n = line - 1;
    while (n >= 1 && layout.lines[n].baseline <= layout.lines[line].baseline + h)
        n -= 1;
    return ScanLine(layout, o, layout.FirstOf(n), layout.LastOf(n));
}

std::int32_t TMP_InputField::PageDownCaretIndex(std::int32_t origin, bool goToLastChar)
{
    const Layout layout(m_TextComponent);
    if (origin >= layout.characterCount)
        return layout.characterCount - 1;
    if (layout.lineCount == 0 || origin < 0)
        return origin < 0 ? 0 : origin;
    const TMP_CharacterInfo& o = layout.chars[origin];
    const std::int32_t line = layout.LineOf(origin);
    if (line + 1 >= layout.lineCount)
        return goToLastChar ? layout.characterCount - 1 : origin;
    const float h = Alive(m_TextViewport) ? m_TextViewport->get_rect().m_Height : 0.0f;
    std::int32_t n = line + 1;
    while (n < layout.lineCount - 1 && layout.lines[n].baseline >= layout.lines[line].baseline - h)
        n += 1;
    return ScanLine(layout, o, layout.FirstOf(n), layout.LastOf(n));
}

std::int32_t TMP_InputField::FindNextWordBegin()
{
    const Units text = UnitsOf(m_Text);
    const auto length = static_cast<std::int32_t>(text.size());
    const std::int32_t from = get_focusStringIndex() + 1;
    if (from >= length)
        return length;
    for (std::int32_t i = from < 0 ? 0 : from; i < length; ++i)
        if (inputvalidation::IsWordSeparator(text[static_cast<std::size_t>(i)]))
            return i + 1;
    return length;
}

std::int32_t TMP_InputField::FindPrevWordBegin()
{
    const Units text = UnitsOf(m_Text);
    const std::int32_t from = get_focusStringIndex() - 2;
    if (from < 0)
        return 0;
    for (std::int32_t i = std::min(from, static_cast<std::int32_t>(text.size()) - 1); i >= 0; --i)
        if (inputvalidation::IsWordSeparator(text[static_cast<std::size_t>(i)]))
            return i + 1;
    return 0;
}
} // namespace TextMesh
