// The generation pass's automatic sizing and overflow (see TextGenerationRun.h): the size search
// (width narrowing, line-spacing reduction, the bisection of the font size on a 0.05 grid), the
// overflow modes in both directions, and the page records of page mode.

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/TextMesh/TextComponents/TextCharacterClasses.h"
#include "Managed/TextMesh/TextComponents/TextGenerationRun.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
// Slack on the vertical limit: text passes the bottom only when it is taller than the margin by
// more than this, so a block that fits exactly is not cut by float rounding.
constexpr float kMarginEpsilon = 0.0001f;
constexpr float kWidthReductionStep = 0.01f;
constexpr float kAutoSizeMinStep = 0.05f;
constexpr float kAutoSizeGrid = 20.0f;
// Just over one grid step of 0.05. A bracket that has closed to a single step, float error
// included, ends the search.
constexpr float kAutoSizeStop = 0.051f;

bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}
} // namespace

// Spends the width reduction first and touches the font size only when none is left. Each step
// asks for a full rerun, because narrower advances move the line breaks too.
RunEnd GenerationRun::ShrinkForWidth()
{
    // Half a step of slack: ten float steps of 0.01 sum to just under 0.1, which must not take an
    // eleventh past the maximum.
    if (t.m_WidthReduction + kWidthReductionStep * 0.5f < t.m_MaxWidthReduction / 100.0f &&
        reruns.widthSteps < kMaxWidthReductionSteps)
    {
        reruns.widthSteps += 1;
        // Width steps do not use up the size search's passes; reruns.widthSteps bounds them
        // instead.
        t.m_GenerationPassCount = 0;
        t.m_WidthReduction += kWidthReductionStep;
        return RunEnd::Rerun;
    }
    return FontSizeStep();
}

// One halving downwards. The size that failed becomes the upper bound and the new size goes
// halfway to the lower one, by at least 0.05. With size 36 and lower bound 18, the upper bound
// becomes 36 and the next size 27. The minimum size is applied before the rounding.
RunEnd GenerationRun::FontSizeStep()
{
    t.m_AutoSizeUpper = t.m_FontSize;
    t.m_FontSize -= std::max((t.m_FontSize - t.m_AutoSizeLower) * 0.5f, kAutoSizeMinStep);
    return RoundAndRerun(std::max(t.m_FontSize, t.m_MinFontSize));
}

RunEnd GenerationRun::RoundAndRerun(float candidate)
{
    t.m_FontSize = std::trunc(0.5f + candidate * kAutoSizeGrid) / kAutoSizeGrid;
    if (t.m_GenerationPassCount > kGenerationPassLimit)
        return RunEnd::Done;
    return RunEnd::Rerun;
}

// The upward half of the search: the current size becomes the lower bound and the next lies
// halfway to the upper one. With size 27 and upper bound 36 the next is 31.5. It stops once words
// were broken by character, the bracket is closed or the maximum size is reached. The negated
// comparisons also send a NaN to Continue.
RunEnd GenerationRun::GrowAfterWalk()
{
    if (t.m_CharacterWrap || !t.m_AutoSize || !(t.m_AutoSizeUpper - t.m_AutoSizeLower > kAutoSizeStop) ||
        !(t.m_FontSize < t.m_MaxFontSize))
        return RunEnd::Continue;
    t.m_AutoSizeLower = t.m_FontSize;
    t.m_FontSize += std::max((t.m_AutoSizeUpper - t.m_FontSize) * 0.5f, kAutoSizeMinStep);
    return RoundAndRerun(std::min(t.m_FontSize, t.m_MaxFontSize));
}

// Turns an existing character record into the ellipsis, so that the record agrees with the code
// its caller has written. Without an ellipsis glyph it only warns, and a slot outside the records
// is ignored.
void GenerationRun::RewriteEllipsisRecord(std::int32_t slot)
{
    if (t.m_EllipsisGlyph == nullptr)
    {
        std::string name = "(no font)";
        if (Alive(t.m_FontAsset))
            scripting::StringToUtf8(t.m_FontAsset->get_name(), name);
        RazezAraruz::Debug::LogWarning(scripting::StringNew(
            ("The font asset \"" + name + "\" has no ellipsis character; the text is cut without one.")
                .c_str()));
        return;
    }
    if (slot < 0 || slot >= characterRecords)
        return;
    TMP_CharacterInfo& record = Characters()[slot];
    record.character = static_cast<char16_t>(kEllipsisCode);
    record.textElement = t.m_EllipsisGlyph;
    // Font and material come from entry 0 to match this index. With no entries the record keeps
    // the ones it had.
    record.materialReferenceIndex = 0;
    if (t.m_MaterialReferences != nullptr && scripting::ArrayLength(t.m_MaterialReferences) > 0)
    {
        const MaterialReference& main = scripting::ArrayData<MaterialReference>(t.m_MaterialReferences)[0];
        record.fontAsset = main.fontAsset;
        record.material = main.material;
    }
}

// Handles a character that passes the right edge. Ellipsis changes the codes and needs a rerun;
// the other modes set masking or visibility and let the walk go on. Modes without a case here
// leave the masking as it is.
RunEnd GenerationRun::HorizontalOverflow()
{
    switch (t.m_OverflowMode)
    {
        case kOverflowOverflow:
            t.SetOverflowMasking(false);
            return RunEnd::Continue;
        case kOverflowEllipsis:
            t.SetOverflowMasking(false);
            t.m_IsTruncated = true;
            // At the first code there is nothing before it to replace, so the character itself is
            // hidden and no rerun is asked for.
            if (t.m_CharacterCount < 1 || i < 1)
            {
                Current().isVisible = false;
                return RunEnd::Continue;
            }
            // The code before the overflowing one becomes the ellipsis and a zero ends the text
            // there. With i at 5, codes[4] holds the ellipsis and codes[5] the end.
            codes[i - 1] = kEllipsisCode;
            codes[i] = 0;
            RewriteEllipsisRecord(ellipsisSlot);
            t.m_TotalCharacterCount = ellipsisSlot + 1;
            return RunEnd::Rerun;
        case kOverflowMasking:
        case kOverflowScrollRect:
            t.SetOverflowMasking(true);
            return RunEnd::Continue;
        case kOverflowTruncate:
            t.SetOverflowMasking(false);
            Current().isVisible = false;
            return RunEnd::Continue;
        default:
            return RunEnd::Continue;
    }
}

// Tests the height from the block's top to the current line's descender. A top of 30 and a
// descender of -75 make 105, which overflows a margin height of 100. Automatic sizing gets its
// chance first, and the overflow mode applies only when that has nothing left to give.
RunEnd GenerationRun::VerticalBoundsTest()
{
    if (!(t.m_MaxAscender - lineRelativeDescender > t.m_MarginHeight + kMarginEpsilon))
        return RunEnd::Continue;
    // 1. The size search first.
    if (t.m_AutoSize)
    {
        // The reduction runs downwards by 1 a step: from 0 with a limit of -3 it takes three
        // steps. It needs a second line, since spacing cannot shorten a single one.
        if (t.m_LineSpacingReduction > t.m_MaxLineSpacingReduction && t.m_LineNumber > 0 &&
            reruns.lineSpacingSteps < kMaxLineSpacingSteps)
        {
            reruns.lineSpacingSteps += 1;
            t.m_GenerationPassCount = 0;
            t.m_LineSpacingReduction -= 1.0f;
            return RunEnd::Rerun;
        }
        if (t.m_FontSize > t.m_MinFontSize)
            return FontSizeStep();
    }
    // -1 means no overflow yet, so only the first overflowing character is kept.
    if (t.m_FirstOverflowCharacter == -1)
        t.m_FirstOverflowCharacter = t.m_CharacterCount;
    switch (t.m_OverflowMode)
    {
        case kOverflowOverflow:
            t.SetOverflowMasking(false);
            return RunEnd::Continue;
        case kOverflowEllipsis:
        case kOverflowTruncate:
        {
            t.SetOverflowMasking(false);
            std::int32_t e = ellipsisSlot;
            // With no line above the overflowing one, or no usable slot, there is nothing to keep
            // and the geometry is cleared.
            if (t.m_LineNumber < 1 || e < 0 || e >= characterRecords)
            {
                t.ClearGeneratedGeometry(false);
                return RunEnd::Done;
            }
            // Slots count characters while codes also hold tags, so the record's index translates
            // one into the other.
            std::int32_t at = Characters()[e].index;
            // A soft wrap may have taken the slot's character back onto the overflowing line (a cut
            // ellipsis too wide for the line it ends): the cut goes before this character instead,
            // so every rerun is shorter and the lines that fit stay.
            if (at >= i && t.m_CharacterCount >= 1 && t.m_CharacterCount - 1 < characterRecords)
            {
                e = t.m_CharacterCount - 1;
                at = Characters()[e].index;
            }
            // The cut must lie inside the codes and before the current one. Otherwise a rerun
            // would not be shorter and could repeat without end.
            if (at < 0 || at + 1 >= codeLength || at >= i)
            {
                t.ClearGeneratedGeometry(false);
                return RunEnd::Done;
            }
            if (t.m_OverflowMode == kOverflowEllipsis)
            {
                codes[at] = kEllipsisCode;
                RewriteEllipsisRecord(e);
            }
            // Both modes end the text after the kept character; with e at 10 and at at 12,
            // codes[13] becomes 0 and the total 11.
            codes[at + 1] = 0;
            t.m_TotalCharacterCount = e + 1;
            t.m_IsTruncated = true;
            return RunEnd::Rerun;
        }
        case kOverflowMasking:
        case kOverflowScrollRect:
            t.SetOverflowMasking(true);
            return RunEnd::Continue;
        case kOverflowPage:
        {
            t.SetOverflowMasking(false);
            // A line break does not open a page by itself; the next character that overflows does.
            if (code == kLineFeed || code == kCarriageReturn)
                return RunEnd::Continue;
            if (i == 0)
            {
                // Cleared with the upload on every component, so no earlier text stays drawn.
                t.ClearGeneratedGeometry(true);
                return RunEnd::Done;
            }
            // The same code has overflowed twice running, so a new page did not help. Ending the
            // text here stops an endless series of page breaks.
            if (i == lastPageOverflowIndex)
            {
                codes[i] = 0;
                t.m_IsTruncated = true;
            }
            // Stored before the restore below overwrites i.
            lastPageOverflowIndex = i;
            // Goes back to the saved line state, so the overflowing line moves to the new page
            // whole. The pen and the vertical measures are set after it, so the page's values
            // stand whatever the restore brings back.
            i = t.RestoreWrapState(t.m_LineState);
            t.m_NewPagePending = true;
            t.m_PenX = t.m_Indent;
            t.m_LineOffset = 0.0f;
            t.m_MaxAscender = 0.0f;
            pageAscender = 0.0f;
            t.m_LineNumber += 1;
            Line();
            t.m_PageNumber += 1;
            return RunEnd::Skip;
        }
        case kOverflowLinked:
        {
            TMP_TextBase* linked = t.m_LinkedText;
            // A component linked to itself would rebuild itself from inside its own run.
            if (Alive(linked) && linked != &t)
            {
                // The linked component gets the whole text and an index to start from: if 120
                // characters fit here, it starts at character 120. Both are set before its
                // rebuild, which lays out with them.
                linked->set_text(t.m_Text);
                linked->m_FirstVisibleCharacter = t.m_CharacterCount;
                linked->ForceRebuild();
            }
            if (t.m_LineNumber < 1)
            {
                t.ClearGeneratedGeometry(true);
                return RunEnd::Done;
            }
            codes[i] = 0;
            t.m_TotalCharacterCount = t.m_CharacterCount;
            t.m_IsTruncated = true;
            return RunEnd::Rerun;
        }
        default:
            return RunEnd::Continue;
    }
}

// Updates the record of the current page from the current character: the top is overwritten, the
// bottom keeps the lowest descender so far, and the index range is filled in as pages change.
void GenerationRun::RecordPage()
{
    TMP_TextInfo* info = t.m_TextInfo;
    const std::int32_t pages =
        info->pageInfo != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(info->pageInfo)) : 0;
    if (t.m_PageNumber < 0)
        return;
    if (t.m_PageNumber + 1 > pages)
        TMP_ArrayGrowth::ResizeTo<TMP_PageInfo>(info->pageInfo, t.m_PageNumber + 1, true);
    // Read only after the growth above, which can replace the array.
    TMP_PageInfo* records = scripting::ArrayData<TMP_PageInfo>(info->pageInfo);
    TMP_PageInfo& page = records[t.m_PageNumber];
    page.ascender = pageAscender;
    page.descender = std::min(elementDescender, page.descender);
    const std::int32_t count = t.m_CharacterCount;
    if (count == 0 && t.m_PageNumber == 0)
        page.firstCharacterIndex = 0;
    else if (count > 0 && count - 1 < characterRecords &&
             Characters()[count - 1].pageNumber != t.m_PageNumber)
    {
        // The previous character lies on another page, so this one opens a page and closes the one
        // before. When character 40 is the first on page 1, page 0 ends at 39 and page 1 starts at
        // 40.
        if (t.m_PageNumber > 0)
            records[t.m_PageNumber - 1].lastCharacterIndex = count - 1;
        page.firstCharacterIndex = count;
    }
    else if (IsLastCharacter())
        page.lastCharacterIndex = count;
}
} // namespace TextMesh
