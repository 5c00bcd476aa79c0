// The generation pass's line breaking (see TextGenerationRun.h): the horizontal bounds test, the
// soft wrap back to the last break opportunity with its loosening stages, the closing of a line and
// its record, the re-adjustment of a line that grew taller, the pen advance, and which characters
// save a break opportunity.

#include <algorithm>
#include <cmath>

#include "Managed/TextMesh/TextComponents/TextCharacterClasses.h"
#include "Managed/TextMesh/TextComponents/TextGenerationRun.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace TextMesh
{
namespace
{
constexpr float kMarginEpsilon = 0.0001f;
// A justified or flush line may run 5% past the width before it counts as too long: with a width
// of 200 the limit is 210.
constexpr float kJustifiedTolerance = 1.05f;
constexpr std::int32_t kHyphen = '-';

bool Approximately(float a, float b)
{
    return a - kMarginEpsilon < b && b < a + kMarginEpsilon;
}

// A missing set holds no characters, so absent rules forbid nothing.
bool InSet(TMP_CharacterSet* set, std::int32_t code)
{
    return set != nullptr && set->ContainsKey(code);
}
} // namespace

// Tests whether the current character still fits on its line and, if not, picks the response in a
// fixed order: wrap, then shrink the font, then the overflow handling.
RunEnd GenerationRun::HorizontalBoundsTest()
{
    float width = t.m_MarginWidth + kMarginEpsilon - t.m_MarginLeft - t.m_MarginRight;
    // -1 means that no width tag applies. A tag can narrow the line but not widen it past the
    // margins.
    if (t.m_TagWidth != -1.0f)
        width = std::min(width, t.m_TagWidth);
    widthLimit = width;
    Line().marginLeft = t.m_MarginLeft;
    const float advance = t.m_IsRightToLeft ? 0.0f : t.m_CachedElement->xAdvance;
    // In right-to-left text the pen moves to negative positions, hence the absolute value, and the
    // character's own advance is left out.
    const float textWidth = std::fabs(t.m_PenX) + advance * unmodifiedScale * (1.0f - t.m_WidthReduction);
    const bool justified = (t.m_LineAlignment & (kAlignJustified | kAlignFlush)) != 0;
    if (!(textWidth > width * (justified ? kJustifiedTolerance : 1.0f)))
        return RunEnd::Continue;
    ellipsisSlot = t.m_CharacterCount - 1;
    // The first character of a line is not wrapped, as moving it down would leave an empty line
    // and the same overflow on the next.
    if (t.m_WordWrap && t.m_CharacterCount != t.m_FirstCharOfLine)
        return SoftWrap();
    if (t.m_AutoSize && t.m_FontSize > t.m_MinFontSize)
        return ShrinkForWidth();
    return HorizontalOverflow();
}

RunEnd GenerationRun::SoftWrap()
{
    // 1. No better break on this line: shrink, else loosen the break rules one stage.
    if (lastWrapIndex == t.m_WrapState.previousWordBreak || firstWordOfLine)
    {
        if (t.m_AutoSize && t.m_FontSize > t.m_MinFontSize)
            return ShrinkForWidth();
        // One stage is loosened per call: first no-break spans are ignored, then m_CharacterWrap
        // is set, then breakAfterEach. SaveBreakOpportunity reads these flags, so a narrow line
        // gains break points step by step.
        if (t.m_CharacterWrap)
            breakAfterEach = true;
        else if (ignoreNoBreak)
            t.m_CharacterWrap = true;
        else
            ignoreNoBreak = true;
    }
    // 2, 3. Back to the break; a soft hyphen there becomes a hyphen and the text is laid out again.
    i = t.RestoreWrapState(t.m_WrapState);
    // The code is changed in place, so the rerun meets a visible hyphen here. A hyphen is also a
    // break opportunity, so the line can still end at this point, and the soft hyphen test does
    // not match again.
    if (i >= 0 && i < codeLength && codes[i] == kSoftHyphen)
    {
        t.m_IsTruncated = true;
        codes[i] = kHyphen;
        return RunEnd::Rerun;
    }
    // 4, 5, 6. The line closes at the break.
    ReadjustLine('A');
    t.m_NewPagePending = false;
    // After the restore, m_CharacterCount is the first character of the next line, so the closed
    // line ends one before it.
    CloseLine(std::max(t.m_CharacterCount - 1, 0), true);
    t.m_FirstCharOfLine = t.m_CharacterCount;
    t.m_LineVisibleCount = 0;
    t.SaveWrapState(t.m_LineState, i, t.m_CharacterCount - 1);
    // 7, 8. The next line.
    t.m_LineNumber += 1;
    Line();
    if (t.m_TagLineHeight == TMP_TextBase::s_LargeNegativeFloat)
    {
        // The character that opens the next line may already have a record, which gives its height
        // above the baseline. With an ascender of 30, a descender of -8 on the closed line and 4
        // of scaled spacing, the offset grows by 30 + 8 + 4 = 42.
        float ascender = 0.0f;
        if (t.m_CharacterCount >= 0 && t.m_CharacterCount < characterRecords)
        {
            const TMP_CharacterInfo& next = Characters()[t.m_CharacterCount];
            ascender = next.ascender - next.baseline;
        }
        t.m_LineOffset += ascender - t.m_MaxLineDescender +
                          baseScale * (lineGap + t.m_LineSpacing + t.m_LineSpacingReduction);
        // Kept as the height this line was spaced for; ReadjustLine later compares the real
        // maximum with it.
        t.m_StartOfLineAscender = ascender;
    }
    else
        t.m_LineOffset += t.m_TagLineHeight + baseScale * t.m_LineSpacing;
    // 9.
    lastWrapIndex = i;
    // The extremes start reversed, so the first character measured on the new line replaces both.
    t.m_MaxLineAscender = TMP_TextBase::s_LargeNegativeFloat;
    t.m_MaxLineDescender = TMP_TextBase::s_LargePositiveFloat;
    firstWordOfLine = true;
    lineStartPending = true;
    // A wrapped line starts at the indent alone; m_LineIndent is added only after a line feed, in
    // AdvancePen.
    t.m_PenX = t.m_Indent;
    return RunEnd::Skip;
}

// Fills the record of the current line from the running values, so it must run before m_LineNumber
// and the line's extremes are changed. softWrap tells a line broken for width from one ended by a
// line feed or the end of the text.
void GenerationRun::CloseLine(std::int32_t lastCharacter, bool softWrap)
{
    const float lineAscender = t.m_MaxLineAscender - t.m_LineOffset;
    const float lineDescender = t.m_MaxLineDescender - t.m_LineOffset;
    t.m_MaxDescender = std::min(t.m_MaxDescender, lineDescender);
    // The freeze is set after this update, so the line that reaches the visible limit still counts
    // and the ones after it do not.
    if (!visibleDescenderFrozen)
        visibleDescender = t.m_MaxDescender;
    if (t.m_UseVisibleDescender &&
        (t.m_CharacterCount >= t.m_MaxVisibleCharacters || t.m_LineNumber >= t.m_MaxVisibleLines))
        visibleDescenderFrozen = true;

    const auto clampIndex = [this](std::int32_t k)
    { return std::clamp(k, 0, std::max(characterRecords - 1, 0)); };
    TMP_CharacterInfo* characters = Characters();
    TMP_LineInfo& line = Line();
    line.firstCharacterIndex = t.m_FirstCharOfLine;
    // The stored index can still belong to an earlier line, so it is raised to this line's start.
    // The last visible index is then kept from falling below it when the line shows nothing.
    t.m_FirstVisibleCharOfLine = std::max(t.m_FirstVisibleCharOfLine, t.m_FirstCharOfLine);
    line.firstVisibleCharacterIndex = t.m_FirstVisibleCharOfLine;
    t.m_LastCharOfLine = lastCharacter;
    line.lastCharacterIndex = lastCharacter;
    t.m_LastVisibleCharOfLine = std::max(t.m_LastVisibleCharOfLine, t.m_FirstVisibleCharOfLine);
    line.lastVisibleCharacterIndex = t.m_LastVisibleCharOfLine;
    // Both ends are included: characters 5 to 9 make 5.
    line.characterCount = lastCharacter - t.m_FirstCharOfLine + 1;
    line.visibleCharacterCount = t.m_LineVisibleCount;
    const TMP_CharacterInfo& firstVisible = characters[clampIndex(t.m_FirstVisibleCharOfLine)];
    const TMP_CharacterInfo& lastVisible = characters[clampIndex(t.m_LastVisibleCharOfLine)];
    line.lineExtents = TMP_Extents::Of(RazezAraruz::Vector2{firstVisible.bottomLeft.x, lineDescender},
                                       RazezAraruz::Vector2{lastVisible.topRight.x, lineAscender});
    line.length = softWrap ? line.lineExtents.max.x : line.lineExtents.max.x - padding * s;
    float width = t.m_MarginWidth + kMarginEpsilon - t.m_MarginLeft - t.m_MarginRight;
    if (t.m_TagWidth != -1.0f)
        width = std::min(width, t.m_TagWidth);
    line.width = width;
    if (!softWrap && line.characterCount == 1)
        line.alignment = t.m_LineAlignment;
    std::int32_t advanceFrom = t.m_LastVisibleCharOfLine;
    // A line that was not wrapped is measured to its very last character when the last visible
    // index points at an invisible one.
    if (!softWrap && !lastVisible.isVisible)
        advanceFrom = t.m_LastCharOfLine;
    const float regularSpacing = font != nullptr ? font->regularSpacing : 0.0f;
    // The recorded pen position includes the spacing added after the character, which is taken off
    // so that the line ends at the character itself.
    line.maxAdvance = characters[clampIndex(advanceFrom)].advanceX -
                      (t.m_CharacterSpacing + regularSpacing) * s - t.m_TagCharacterSpacing;
    line.baseline = -t.m_LineOffset;
    line.ascender = lineAscender;
    line.descender = lineDescender;
    line.lineHeight = lineAscender - lineDescender + lineGap * baseScale;
}

// Moves the current line down when a character taller than the one it was spaced for has appeared.
// The first line, a line height set by tag and a pending new page are left alone. SoftWrap passes
// 'A' and AdvancePen 'C'; 'C' changes no saved state.
void GenerationRun::ReadjustLine(char variant)
{
    if (t.m_LineNumber <= 0 || Approximately(t.m_MaxLineAscender, t.m_StartOfLineAscender) ||
        t.m_TagLineHeight != TMP_TextBase::s_LargeNegativeFloat || t.m_NewPagePending)
        return;
    const float delta = t.m_MaxLineAscender - t.m_StartOfLineAscender;
    t.ShiftCharactersDown(t.m_FirstCharOfLine, t.m_CharacterCount, delta);
    t.m_LineOffset += delta;
    if (variant == 'A')
    {
        // The saved wrap state gets the new offset too; otherwise a later return to it would bring
        // back the position from before the shift.
        t.m_WrapState.lineOffset = t.m_LineOffset;
        t.m_WrapState.startOfLineAscender = t.m_MaxLineAscender;
    }
    else if (variant == 'B')
    {
        lineRelativeDescender -= delta;
        t.m_StartOfLineAscender += delta;
        t.m_WrapState.lineOffset = t.m_LineOffset;
        t.m_WrapState.startOfLineAscender = t.m_StartOfLineAscender;
    }
}

// Moves the pen past the current character and, at a line feed or the last character, closes the
// line. After a line feed it also sets up the next line and returns Skip.
RunEnd GenerationRun::AdvancePen()
{
    const float k = 1.0f - t.m_WidthReduction;
    const float regularSpacing = font != nullptr ? font->regularSpacing : 0.0f;
    const bool whiteSpace = IsWhiteSpaceCode(code) || code == kZeroWidthSpace;
    const TMP_TextElement& element = *t.m_CachedElement;
    if (code == kTab)
    {
        const float tabSize = face->tabWidth * s;
        if (tabSize > 0.0f)
        {
            // Rounds up to the next tab stop: with stops every 40, a pen at 50 goes to 80. A pen
            // exactly on 80 would stay there, so it moves one full step to 120.
            const float stops = std::ceil(t.m_PenX / tabSize) * tabSize;
            t.m_PenX = stops > t.m_PenX ? stops : t.m_PenX + tabSize;
        }
    }
    else if (t.m_TagMonoSpacing != 0.0f)
    {
        t.m_PenX += (t.m_TagMonoSpacing - monoAdvance + (t.m_CharacterSpacing + regularSpacing) * s +
                     t.m_TagCharacterSpacing) *
                    k;
        if (whiteSpace)
            t.m_PenX += t.m_WordSpacing * s;
    }
    else if (!t.m_IsRightToLeft)
    {
        const float fx = t.m_CharTransformSet ? t.m_CharTransform.m00 : 1.0f;
        t.m_PenX += ((element.xAdvance * fx * boldAdvanceFactor + t.m_CharacterSpacing + regularSpacing +
                      adjustment.xAdvance) *
                         s +
                     t.m_TagCharacterSpacing) *
                    k;
        if (whiteSpace)
            t.m_PenX += t.m_WordSpacing * s;
    }
    else
        t.m_PenX -= adjustment.xAdvance * s;
    // Stored before a carriage return sends the pen back to the indent, so the record keeps the
    // position the character reached.
    Current().advanceX = t.m_PenX;
    if (code == kCarriageReturn)
        t.m_PenX = t.m_Indent;

    if (code != kLineFeed && !IsLastCharacter())
        return RunEnd::Continue;
    ReadjustLine('C');
    t.m_NewPagePending = false;
    // Here the current character belongs to the line it ends, so its own index is passed, unlike
    // in SoftWrap.
    CloseLine(t.m_CharacterCount, false);
    t.m_FirstCharOfLine = t.m_CharacterCount + 1;
    t.m_LineVisibleCount = 0;
    if (code != kLineFeed)
        return RunEnd::Continue;
    // Both states are renewed, so a wrap on the new line cannot go back to a break before this
    // line feed.
    t.SaveWrapState(t.m_LineState, i, t.m_CharacterCount);
    t.SaveWrapState(t.m_WrapState, i, t.m_CharacterCount);
    t.m_LineNumber += 1;
    Line();
    if (t.m_TagLineHeight == TMP_TextBase::s_LargeNegativeFloat)
        t.m_LineOffset +=
            elementAscender - t.m_MaxLineDescender +
            baseScale * (lineGap + t.m_LineSpacing + t.m_ParagraphSpacing + t.m_LineSpacingReduction);
    else
        t.m_LineOffset += t.m_TagLineHeight + baseScale * (t.m_LineSpacing + t.m_ParagraphSpacing);
    t.m_MaxLineAscender = TMP_TextBase::s_LargeNegativeFloat;
    t.m_MaxLineDescender = TMP_TextBase::s_LargePositiveFloat;
    t.m_StartOfLineAscender = elementAscender;
    t.m_PenX = t.m_LineIndent + t.m_Indent;
    ellipsisSlot = t.m_CharacterCount - 1;
    // The new line has no break of its own yet, so its characters may save one until a regular
    // break appears. Text after the line feed also respects no-break spans again.
    firstWordOfLine = true;
    ignoreNoBreak = false;
    lineStartPending = true;
    t.m_CharacterCount += 1;
    return RunEnd::Skip;
}

// Decides whether the line may later be cut after the current character and saves the state
// SoftWrap returns to. Regular breaks are tried first, then ideographic characters, then the
// loosened rules.
void GenerationRun::SaveBreakOpportunity()
{
    if (!(t.m_WordWrap || t.m_OverflowMode == kOverflowEllipsis || t.m_OverflowMode == kOverflowTruncate))
        return;
    // These codes hold their neighbours together even if they count as white space, and
    // ignoreNoBreak does not override that; it only lifts the no-break span.
    const bool noBreakCode = code == kNoBreakSpace || code == kFigureSpace || code == kNonBreakingHyphen ||
                             code == kNarrowNoBreakSpace || code == kWordJoiner;
    const bool breakable =
        (IsWhiteSpaceCode(code) || code == kHyphen || code == kZeroWidthSpace || code == kSoftHyphen) &&
        (!t.m_InNoBreak || ignoreNoBreak) && !noBreakCode;
    if (breakable)
    {
        t.SaveWrapState(t.m_WrapState, i, t.m_CharacterCount);
        // A regular break was found, so cutting inside words is switched off again.
        t.m_CharacterWrap = false;
        firstWordOfLine = false;
        return;
    }
    if (IsIdeographicBreakCode(code) && !t.m_InNoBreak)
    {
        bool save = firstWordOfLine || breakAfterEach;
        if (!save)
        {
            TMP_BreakRuleSets* rules =
                TMP_Settings::TryGetCurrent() != nullptr ? TMP_Settings::get_breakRules() : nullptr;
            const bool heldAfter = rules != nullptr && InSet(rules->noBreakAfter, code);
            // Starts as held, so the last character, or one without a following record, gives no
            // break here. Without rules neither side is held and a break is allowed between such
            // characters.
            bool heldBefore = true;
            if (!IsLastCharacter() && t.m_CharacterCount + 1 < characterRecords)
            {
                const std::int32_t next = Characters()[t.m_CharacterCount + 1].character;
                heldBefore = rules != nullptr && InSet(rules->noBreakBefore, next);
            }
            save = !heldAfter && !heldBefore;
        }
        if (save)
        {
            t.SaveWrapState(t.m_WrapState, i, t.m_CharacterCount);
            t.m_CharacterWrap = false;
            firstWordOfLine = false;
        }
        return;
    }
    // Other characters save a state only while the line has no regular break yet or the rules have
    // been loosened, so that a single overlong word can still be cut.
    if (firstWordOfLine || t.m_CharacterWrap || breakAfterEach)
        t.SaveWrapState(t.m_WrapState, i, t.m_CharacterCount);
}
} // namespace TextMesh
