// The word records and the decoration runs of the finishing walk (see TextGenerationRun.h). A run of
// underlined, struck-through or highlighted characters stays open from character to character and
// is closed, its quads appended to buffer 0 after the character quads, at the end of a line, at a
// hidden character, at a change of colour (underline, highlight), of size or font (strikethrough),
// or where the style stops.

#include <algorithm>
#include <cmath>

#include "Managed/TextMesh/TextComponents/TextCharacterClasses.h"
#include "Managed/TextMesh/TextComponents/TextGenerationRun.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilities.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Color32;
using RazezAraruz::Vector3;

// These are separate bits of a character's style, so one character can carry all three decorations
// at once.
constexpr std::int32_t kStyleUnderline = 4;
constexpr std::int32_t kStyleStrikethrough = 64;
constexpr std::int32_t kStyleHighlight = 512;
// The two large values are starting points for running minima and maxima; the first real
// coordinate is meant to replace them.
constexpr float kHighlightFar = 2147483648.0f;
constexpr float kNoUnderlineBaseline = 32767.0f;
constexpr float kBaselineTolerance = 0.0001f;

// Alpha counts too, so a change of transparency alone ends an underline or splits a highlight.
bool SameColour(Color32 a, Color32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Hyphens belong to words, so "well-known" is recorded as one word of ten characters.
bool IsWordCode(std::int32_t c)
{
    return IsLetterOrDigitCode(c) || c == '-' || c == kSoftHyphen || c == 0x2010 || c == kNonBreakingHyphen;
}

bool IsBlankCode(std::int32_t c)
{
    return IsWhiteSpaceCode(c) || c == kZeroWidthSpace;
}

// A missing or destroyed font gives 0, so two characters without a live font count as having the
// same one.
std::int32_t FontIdOf(const TMP_CharacterInfo& ci)
{
    return RazezAraruz::Object::IsAlive(ci.fontAsset) ? ci.fontAsset->GetInstanceID() : 0;
}
} // namespace

// Must be called for the characters in ascending order, since the open word is carried in d. A
// word is recorded when the first character after it arrives, or at the text's last character. For
// "Hi you" the space at index 2 records 0 to 1, and index 5 records 3 to 5.
void GenerationRun::RecordWords(std::int32_t i, FinishDecorations& d)
{
    TMP_TextInfo* info = t.m_TextInfo;
    TMP_CharacterInfo* characters = Characters();
    const std::int32_t c = characters[i].character;
    const std::int32_t last = t.m_CharacterCount - 1;
    std::int32_t wordLast = 0;
    if (IsWordCode(c))
    {
        if (!d.inWord)
        {
            d.wordFirst = i;
            d.inWord = true;
        }
        if (i != last)
            return;
        wordLast = i;
    }
    else
    {
        // Outside a word, just the text's first character can still add a record. Punctuation
        // there does so only if it is also the last character.
        const bool leading =
            i == 0 && (!IsPunctuationCode(c) || IsWhiteSpaceCode(c) || c == kZeroWidthSpace || i == last);
        if (!d.inWord && !leading)
            return;
        // An apostrophe between two letters or digits keeps the word open (the next character must be
        // one of this text's, not a stale record past its end).
        const bool apostrophe = c == '\'' || c == 0x2019;
        // In "don't" the apostrophe at index 3 has n and t beside it, so the word stays open. In
        // "dogs' " the blank after it fails the test and the word closes.
        if (apostrophe && i > 0 && i < characterRecords - 1 && i + 1 < t.m_CharacterCount &&
            IsLetterOrDigitCode(characters[i - 1].character) &&
            IsLetterOrDigitCode(characters[i + 1].character))
            return;
        wordLast = i == last && IsLetterOrDigitCode(c) ? i : i - 1;
        d.inWord = false;
    }

    const auto records = static_cast<std::int32_t>(scripting::ArrayLength(info->wordInfo));
    // Growth can replace the array, so the reference to the new record must be taken afterwards.
    if (info->wordCount + 1 > records)
        TMP_ArrayGrowth::GrowByOne<TMP_WordInfo>(info->wordInfo);
    TMP_WordInfo& word = scripting::ArrayData<TMP_WordInfo>(info->wordInfo)[info->wordCount];
    word.textComponent = &t;
    word.firstCharacterIndex = d.wordFirst;
    word.lastCharacterIndex = wordLast;
    word.characterCount = wordLast - d.wordFirst + 1;
    // The count in d is the one Finish compares with the visible word limit while walking; the one
    // in info picks the next free record here.
    d.wordCount += 1;
    info->wordCount += 1;
    // The word is credited to the line of the character that closed it, which may be the line
    // after the word.
    if (TMP_LineInfo* line = LineOrNull(characters[i].lineNumber))
        line->wordCount += 1;
}

// Runs after Finish has moved record i to its final place, while record i + 1 still has its layout
// position. The underline, strikethrough and highlight are handled independently, each with its
// own open run in d, and need the characters in order.
void GenerationRun::BuildDecorations(std::int32_t i, float offsetY, FinishDecorations& d)
{
    TMP_CharacterInfo* characters = Characters();
    const std::int32_t count = std::min(t.m_CharacterCount, characterRecords);
    // Closing at i - 1 or at a line's last visible character can give an index outside the
    // records, so the index is clamped.
    const auto at = [&](std::int32_t k) -> const TMP_CharacterInfo&
    { return characters[std::clamp(k, 0, count - 1)]; };
    const TMP_CharacterInfo& ci = characters[i];
    const TMP_LineInfo* line = LineOrNull(ci.lineNumber);
    if (line == nullptr)
        return;
    const std::int32_t c = ci.character;
    const bool blank = IsBlankCode(c);
    const bool single = t.m_CharacterCount == 1;
    const bool lineEnd = i == line->lastCharacterIndex;
    // Blanks that trail a line lie past its last visible character, so an underline or highlight
    // does not extend under them.
    const bool pastVisible = i >= line->lastVisibleCharacterIndex;
    // Unlike the glyphs' limits, the decorations' are inclusive.
    const bool visible = i <= t.m_MaxVisibleCharacters && ci.lineNumber <= t.m_MaxVisibleLines &&
                         (t.m_OverflowMode != kOverflowPage || ci.pageNumber == pageToDisplay);
    // A run cannot start on trailing blanks, on a line break, or on a separator that is itself the
    // line's last visible character.
    const bool mayOpen = visible && i <= line->lastVisibleCharacterIndex && c != kLineFeed &&
                         c != kCarriageReturn &&
                         !(i == line->lastVisibleCharacterIndex && IsSeparatorCode(c));
    const bool hasNext = i < t.m_CharacterCount - 1 && i + 1 < count;
    // The line's last visible character ends a run closed at a blank at the line's end.
    const std::int32_t lineEndSource = blank ? line->lastVisibleCharacterIndex : i;

    // Underline.
    const auto closeUnderline = [&](std::int32_t k)
    {
        // The end takes its x from character k but its y from the whole run. The maximum scale and
        // the baseline are then reset, or the next run would inherit them.
        const TMP_CharacterInfo& e = at(k);
        t.BuildLineDecoration(d.underlineStart, Vector3{e.topRight.x, d.underlineBaseline, 0.0f},
                              d.lastVertex, d.underlineStartScale, e.scale, d.underlineMaxScale, d.sdfScale,
                              d.underlineColour);
        d.underlineMaxScale = 0.0f;
        d.underlineBaseline = kNoUnderlineBaseline;
        d.underlineOpen = false;
    };
    if ((ci.style & kStyleUnderline) != 0)
    {
        // Blanks are spanned by the line but do not influence its height or thickness.
        if (!blank)
        {
            d.underlineMaxScale = std::max(d.underlineMaxScale, ci.scale);
            if (ci.pageNumber != d.lastUnderlinePage)
                d.underlineBaseline = kNoUnderlineBaseline;
            const float offset = t.m_FontAsset != nullptr && t.m_FontAsset->faceInfo != nullptr
                                     ? t.m_FontAsset->faceInfo->underlineOffset
                                     : 0.0f;
            // The lowest position so far wins, so one larger character pushes the line down. With
            // baseline 0 and offset -2, scales 1 and then 1.5 give -2 and then -3. A change of
            // page starts the minimum afresh.
            d.underlineBaseline = std::min(d.underlineBaseline, ci.baseline + offset * d.underlineMaxScale);
            d.lastUnderlinePage = ci.pageNumber;
        }
        if (!d.underlineOpen && mayOpen)
        {
            d.underlineOpen = true;
            d.underlineStartScale = ci.scale;
            // The maximum is still 0 when the run opens on a blank, so that blank's own scale is
            // used.
            if (d.underlineMaxScale == 0.0f)
                d.underlineMaxScale = ci.scale;
            d.underlineStart = Vector3{ci.bottomLeft.x, d.underlineBaseline, 0.0f};
            d.underlineColour = ci.underlineColor;
        }
        if (d.underlineOpen)
        {
            // The order of the cases matters: the end of the line is tested before visibility. A
            // hidden character closes the run at the one before it. An underline that continues on
            // the next line is opened again there as a new run.
            if (single)
                closeUnderline(i);
            else if (lineEnd || pastVisible)
                closeUnderline(lineEndSource);
            else if (!visible)
                closeUnderline(i - 1);
            else if (hasNext && !SameColour(characters[i + 1].underlineColor, d.underlineColour))
                closeUnderline(i);
        }
    }
    else if (d.underlineOpen)
        closeUnderline(i - 1);

    // Strikethrough.
    const auto closeStrike = [&](std::int32_t k)
    {
        // One scale serves for start, end and maximum, because a change of point size closes the
        // run.
        const TMP_CharacterInfo& e = at(k);
        t.BuildLineDecoration(
            d.strikeStart, Vector3{e.topRight.x, e.baseline + d.strikeOffset * d.strikeScale, 0.0f},
            d.lastVertex, d.strikeScale, d.strikeScale, d.strikeScale, d.sdfScale, d.strikeColour);
        d.strikeOpen = false;
    };
    if ((ci.style & kStyleStrikethrough) != 0)
    {
        const float offset = ci.fontAsset != nullptr && ci.fontAsset->faceInfo != nullptr
                                 ? ci.fontAsset->faceInfo->strikethroughOffset
                                 : 0.0f;
        if (!d.strikeOpen && mayOpen)
        {
            d.strikeOpen = true;
            d.strikePointSize = ci.pointSize;
            d.strikeScale = ci.scale;
            d.strikeOffset = offset;
            d.strikeStart = Vector3{ci.bottomLeft.x, ci.baseline + offset * d.strikeScale, 0.0f};
            d.strikeColour = ci.strikethroughColor;
            d.strikeBaseline = ci.baseline;
        }
        if (d.strikeOpen)
        {
            d.strikeOffset = offset;
            // The next record has not been moved yet, so offsetY is added before its baseline is
            // compared with the run's. With an offset of 50, a run at 40 continues into a raw
            // baseline of -10. The negated comparison also closes the run on NaN.
            if (single)
                closeStrike(i);
            else if (lineEnd)
                closeStrike(lineEndSource);
            else if (hasNext && (characters[i + 1].pointSize != d.strikePointSize ||
                                 !(std::fabs(characters[i + 1].baseline + offsetY - d.strikeBaseline) <=
                                   kBaselineTolerance)))
                closeStrike(line->lastVisibleCharacterIndex < i ? line->lastVisibleCharacterIndex : i);
            else if (hasNext && FontIdOf(characters[i + 1]) != FontIdOf(ci))
                closeStrike(i);
            else if (!visible)
                closeStrike(i - 1);
        }
    }
    else if (d.strikeOpen)
        closeStrike(i - 1);

    // Highlight.
    const auto closeHighlight = [&]
    {
        t.BuildHighlightQuad(d.highlightStart, d.highlightEnd, d.lastVertex, d.highlightColour);
        d.highlightOpen = false;
    };
    if ((ci.style & kStyleHighlight) != 0)
    {
        if (!d.highlightOpen && mayOpen)
        {
            d.highlightOpen = true;
            // The box starts inside out, so the first character's minima and maxima set all its
            // sides.
            d.highlightStart = Vector3{kHighlightFar, kHighlightFar, 0.0f};
            d.highlightEnd = Vector3{-kHighlightFar, -kHighlightFar, 0.0f};
            d.highlightColour = ci.highlightColor;
        }
        if (d.highlightOpen)
        {
            Vector3& s = d.highlightStart;
            Vector3& e = d.highlightEnd;
            // While the colour stays the same, the box grows to the lowest descender and the
            // highest ascender met so far.
            if (SameColour(ci.highlightColor, d.highlightColour))
            {
                s.x = std::min(s.x, ci.bottomLeft.x);
                s.y = std::min(s.y, ci.descender);
                e.x = std::max(e.x, ci.topRight.x);
                e.y = std::max(e.y, ci.ascender);
            }
            else
            {
                // The boxes of two colours meet halfway between their characters.
                e.x = (e.x + ci.bottomLeft.x) / 2.0f;
                s.y = std::min(s.y, ci.descender);
                e.y = std::max(e.y, ci.ascender);
                t.BuildHighlightQuad(s, e, d.lastVertex, d.highlightColour);
                // The new box starts at the x where the old one ended: a right edge of 40 and a
                // next left edge of 44 meet at 42. Its start y is the upper edge and its end y the
                // lower one, until a further character of that colour puts them in order.
                s = e;
                e = Vector3{ci.topRight.x, ci.descender, 0.0f};
                d.highlightColour = ci.highlightColor;
            }
            // Here the current character is already inside the box. When the style stops instead,
            // the box closes without it.
            if (single || lineEnd || pastVisible || !visible)
                closeHighlight();
        }
    }
    else if (d.highlightOpen)
        closeHighlight();
}
} // namespace TextMesh
