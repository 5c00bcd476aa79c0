// Preferred and rendered sizes of the text components (see TextBase.h): the measuring pass
// ComputePreferredValues, its callers, and the bounds of the laid-out characters.
//
// The measuring pass restarts itself in three places (a soft hyphen chosen as the break, a step of
// the automatic size search, a step of the width reduction). Each restart is the pass's last action,
// so it is a loop in the entry here rather than a call: no text can deepen the stack. The width
// reduction takes at most kMaxWidthReductionSteps steps whatever the configured maximum, and the
// size search ends after kMaxAutoSizePasses passes, and a pass that rewinds to break opportunities
// far more often than the text has codes stops, so every measurement ends.

#include <cmath>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/TextComponents/TagParser.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextCharacterClasses.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

#include <string>

namespace TextMesh
{
namespace
{
using RazezAraruz::Vector2;

constexpr std::int32_t kAlignJustifiedFlag = 8;
constexpr std::int32_t kAlignFlushFlag = 16;
constexpr std::int32_t kTab = 9;
constexpr std::int32_t kLineFeed = 10;
constexpr std::int32_t kCarriageReturn = 13;
constexpr std::int32_t kHyphen = '-';
constexpr float kSmallCapsScale = 0.8f;
constexpr float kJustifiedOverflow = 1.05f;
// Differences in ascender below this count as equal, so rounding does not move a line.
constexpr float kEqualEpsilon = 0.0001f;
// Slightly more than one grid step of 0.05, so a bracket one step wide counts as closed.
constexpr float kAutoSizeStop = 0.051f;
constexpr float kAutoSizeMinStep = 0.05f;
constexpr float kAutoSizeGrid = 20.0f;
// Stands for no limit where a margin has to be given.
constexpr float kUnboundedMargin = 32767.0f;
// The width reduction moves by 1 % a step and never reaches the whole width.
constexpr float kWidthReductionStep = 0.01f;
constexpr std::int32_t kMaxWidthReductionSteps = 99;
constexpr std::int32_t kMaxAutoSizePasses = 20;
// The codes one pass may look at, rewinds included: kRevisitsPerCode per code and kRevisitSlack.
constexpr std::int64_t kRevisitsPerCode = 64;
// Gives short texts room to rewind: 10 codes may cost 64 x 10 + 4096 = 4736 looks.
constexpr std::int64_t kRevisitSlack = 4096;

// trunc(1 + value x 100) / 100: the preferred sizes' rounding up to the next hundredth.
float RoundPreferred(float value)
{
    // An exact hundredth also moves up by one: 12.5 gives 1251 and so 12.51. A box of the returned
    // size is therefore slightly larger than the measured text.
    return std::trunc(1.0f + value * 100.0f) / 100.0f;
}

float Positive(float value)
{
    // A negative margin counts as zero, so it cannot make the preferred size smaller than the
    // text.
    return value > 0.0f ? value : 0.0f;
}

bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

// Whether the set (of the settings' line-breaking rules) holds the code.
bool InSet(TMP_CharacterSet* set, std::int32_t code)
{
    return set != nullptr && set->ContainsKey(code);
}
} // namespace

// One pass's answer: a result, or the arguments of the pass to run next.
struct TMP_TextBase::PreferredPass
{
    // When set, fontSize and ignoreAutoSize are the next pass's arguments and result means
    // nothing; when clear, result is the final answer.
    bool restart;
    Vector2 result;
    float fontSize;
    bool ignoreAutoSize;
    // The soft hyphen this pass turned into a hyphen before restarting, or -1.
    std::int32_t hyphenatedAt = -1;
};

// Runs passes until one gives a result. Only the font size and ignoreAutoSize change between
// passes; the search's bounds and the width reduction stay in the component's fields, so callers
// reset those first.
RazezAraruz::Vector2 TMP_TextBase::ComputePreferredValuesBody(float fontSize, Vector2 marginSize,
                                                              bool ignoreAutoSize)
{
    // Declared outside the loop so the cap on width steps holds for the whole measurement and not
    // for a single pass.
    std::int32_t widthSteps = 0;
    // The measurement breaks lines at soft hyphens as the layout does, turning each into a hyphen
    // and measuring again; the codes get their soft hyphens back when it ends, so the layout that
    // follows draws a hyphen only where its own lines break (its limits can differ from these).
    std::vector<std::int32_t> hyphenated;
    for (;;)
    {
        const PreferredPass pass = MeasureOnce(fontSize, marginSize, ignoreAutoSize, widthSteps);
        // A measurement can turn several soft hyphens, one per restart, so all the indices are
        // kept until the end.
        if (pass.hyphenatedAt >= 0)
            hyphenated.push_back(pass.hyphenatedAt);
        if (!pass.restart)
        {
            RestoreSoftHyphens(hyphenated.data(), hyphenated.size());
            // Every way out ends the preferred pass: a flag left set would make the next pre-pass of
            // the component's own text skip sizing its mesh buffers and sub-meshes.
            m_InPreferredPass = false;
            return pass.result;
        }
        fontSize = pass.fontSize;
        ignoreAutoSize = pass.ignoreAutoSize;
    }
}

void TMP_TextBase::RestoreSoftHyphens(const std::int32_t* indices, std::size_t count)
{
    if (m_CharCodes == nullptr)
        return;
    const auto codeLength = static_cast<std::int32_t>(scripting::ArrayLength(m_CharCodes));
    std::int32_t* codes = scripting::ArrayData<std::int32_t>(m_CharCodes);
    // Only a code that is still a hyphen is turned back, so an index that no longer fits the codes
    // changes nothing.
    for (std::size_t k = 0; k < count; ++k)
        if (const std::int32_t index = indices[k]; index >= 0 && index < codeLength && codes[index] == kHyphen)
            codes[index] = kSoftHyphen;
}

// The restart through the size search: a width reduction step while one is left, else a smaller size;
// the raw measurement once the search has run out of passes.
TMP_TextBase::PreferredPass TMP_TextBase::SizeSearchStep(float fontSize, bool grow, float width, float height,
                                                         std::int32_t& widthSteps)
{
    float newSize = fontSize;
    if (grow)
    {
        // The size fitted, so it becomes the lower bound. From 20 with an upper bound of 40 the
        // next size is 30; the minimum step keeps the search moving once the bracket is small.
        m_AutoSizeLower = fontSize;
        const float step = (m_AutoSizeUpper - fontSize) * 0.5f;
        newSize = fontSize + (step > kAutoSizeMinStep ? step : kAutoSizeMinStep);
        newSize = newSize < m_MaxFontSize ? newSize : m_MaxFontSize;
    }
    else
    {
        // Narrowing keeps the font size and restarts the count of passes, which would otherwise
        // run out before the size search began. widthSteps bounds these restarts instead.
        if (m_WidthReduction < m_MaxWidthReduction / 100.0f && widthSteps < kMaxWidthReductionSteps)
        {
            widthSteps += 1;
            m_AutoSizePassCount = 0;
            m_WidthReduction += kWidthReductionStep;
            return PreferredPass{true, Vector2{}, fontSize, false};
        }
        // The size was too large and becomes the upper bound; the next lies halfway down to the
        // lower one, but not under the minimum size.
        m_AutoSizeUpper = fontSize;
        const float step = (fontSize - m_AutoSizeLower) * 0.5f;
        newSize = fontSize - (step > kAutoSizeMinStep ? step : kAutoSizeMinStep);
        newSize = newSize > m_MinFontSize ? newSize : m_MinFontSize;
    }
    // This result has neither the margins nor the rounding that a completed measurement adds.
    if (m_AutoSizePassCount > kMaxAutoSizePasses)
        return PreferredPass{false, Vector2{width, height}, fontSize, false};
    // Rounds to the nearest twentieth, like the layout's own search, so both move over the same
    // sizes.
    return PreferredPass{true, Vector2{}, std::trunc(0.5f + newSize * kAutoSizeGrid) / kAutoSizeGrid, false};
}

// Walks the codes once at one font size, as the layout would, but builds no geometry. It reads
// each character's element, font and material from the text info's records, which must be prepared
// beforehand, and writes metrics to m_CharRecords. It ends with a size, or with a restart when a
// soft hyphen or the size search changes the conditions.
TMP_TextBase::PreferredPass TMP_TextBase::MeasureOnce(float fontSize, Vector2 marginSize, bool ignoreAutoSize,
                                                      std::int32_t& widthSteps)
{
    // The answer for text that cannot be measured: a zero size and no restart.
    const PreferredPass none{false, Vector2{0.0f, 0.0f}, fontSize, ignoreAutoSize};
    TMP_FaceInfo* face = Alive(m_FontAsset) ? m_FontAsset->get_faceInfo() : nullptr;
    // The scales below divide by the point size, so a font whose point size is zero, negative or
    // NaN is turned away here.
    if (face == nullptr || m_FontAsset->get_characterLookup() == nullptr || !(face->pointSize > 0.0f))
    {
        RazezAraruz::Debug::LogWarning(scripting::StringNew(
            ("Can't measure the text: it has no font asset with characters. Text instance id " +
             std::to_string(GetInstanceID()))
                .c_str()));
        return none;
    }
    const std::int32_t codeLength = static_cast<std::int32_t>(scripting::ArrayLength(m_CharCodes));
    if (codeLength == 0 || scripting::ArrayData<std::int32_t>(m_CharCodes)[0] == 0 || m_TextInfo == nullptr)
        return none;
    std::int32_t* codes = scripting::ArrayData<std::int32_t>(m_CharCodes);
    const auto records = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->characterInfo));
    // Limits the walk to characters that have a record, whichever of the two counts is smaller.
    const std::int32_t counted = m_TotalCharacterCount < records ? m_TotalCharacterCount : records;

    const float viewScale = m_Orthographic ? 1.0f : 0.1f;
    // Turns font units into text units: size 36 with a 90 point face, face scale 1 and an
    // orthographic view gives 0.4. Without the orthographic view it is a tenth of that.
    const float baseScale = fontSize / face->pointSize * face->scale * viewScale;
    ResetToMainMaterial();
    if (m_CharRecords == nullptr ||
        static_cast<std::int32_t>(scripting::ArrayLength(m_CharRecords)) < counted)
        TMP_ArrayGrowth::ResizeTo<TMP_CharacterInfo>(m_CharRecords, counted, true);
    // Read again after the growth, and checked in the loop before a working record is used.
    const auto workingLength = static_cast<std::int32_t>(scripting::ArrayLength(m_CharRecords));

    // From here the pass resets what tags, wrapping or an earlier pass may have changed. A restart
    // begins again at the first code, so a value left over from the last pass would change its
    // measurement.
    m_FontScale = baseScale;
    m_ScaleMultiplier = 1.0f;
    m_CurrentFontSize = fontSize;
    m_FontSizeStack.ResetTo(fontSize);
    m_ActiveStyle = m_FontStyle;
    m_LineAlignment = m_Alignment;
    m_LineAlignmentStack.ResetTo(m_Alignment);
    m_BaselineOffset = 0.0f;
    m_BaselineOffsetStack.Clear();
    // The large negative value means that no tag fixes the line height; adjustLineOffset and
    // advanceLine test for it.
    m_TagLineHeight = s_LargeNegativeFloat;
    m_LineOffset = 0.0f;
    // The font's extra space between lines, in font units: a line height of 110 with ascender 80
    // and descender -20 leaves 10. It is scaled by baseScale where it is used.
    const float lineGap = face->lineHeight - (face->ascender - face->descender);
    m_TagMonoSpacing = m_TagCharacterSpacing = m_PenX = m_LineIndent = m_Indent = 0.0f;
    m_IndentStack.ResetTo(0.0f);
    m_CharacterCount = 0;
    m_NoParse = false;
    m_FirstCharOfLine = 0;
    // Reversed extremes, so the first element on the line sets both.
    m_MaxLineAscender = s_LargeNegativeFloat;
    m_MaxLineDescender = s_LargePositiveFloat;
    m_LineNumber = 0;
    m_MarginLeft = m_MarginRight = 0.0f;
    // -1 means that no tag limits the width.
    m_TagWidth = -1.0f;
    m_InPreferredPass = true;
    m_MaxAscender = m_MaxDescender = 0.0f;

    WordWrapState lineState{};
    WordWrapState wordState{};
    SaveWrapState(lineState, 0, 0);
    // Counts this pass towards the limit that SizeSearchStep checks.
    m_AutoSizePassCount += 1;

    const float widthLimit = marginSize.x + 0.0001f;
    // The width of the current paragraph's lines that have already wrapped, added together.
    // maxWidth holds the widest paragraph finished so far.
    float paragraphWidth = 0.0f;
    float maxWidth = 0.0f;
    float height = 0.0f;
    // The code index of the last wrap. If the saved break is still this one, the line has found no
    // new place to break.
    std::int32_t lastLineBreak = 0;
    bool isFirstWord = true;
    bool lastBreakIsChar = false;
    const bool breaks = m_WordWrap || m_OverflowMode == 1 || m_OverflowMode == 3;
    TMP_BreakRuleSets* rules = nullptr;

    // Rewinds to a break revisit codes; a pass that has looked at this many codes stops measuring.
    std::int64_t budget = kRevisitsPerCode * static_cast<std::int64_t>(codeLength) + kRevisitSlack;
    for (std::int32_t i = 0; i < codeLength && codes[i] != 0; ++i)
    {
        if (--budget < 0)
        {
            RazezAraruz::Debug::LogWarning(scripting::StringNew(
                ("The text's line breaks keep rewinding; its measurement stops early. Text instance id " +
                 std::to_string(GetInstanceID()))
                    .c_str()));
            break;
        }
        std::int32_t c = codes[i];
        if (c == kTagOpen && m_RichText)
        {
            // Set to glyph before parsing, so a sprite type afterwards can only come from this
            // tag.
            m_ElementType = kTextElementGlyph;
            m_LayoutTagParse = true;
            std::int32_t end = i + 1;
            const bool tag = ParseTag(m_CharCodes, i + 1, end);
            m_LayoutTagParse = false;
            if (tag)
            {
                // Continues behind the tag, which counts as no character. A sprite tag is the
                // exception: it falls through and is measured as an element. Text that only looks
                // like a tag goes on as an ordinary character.
                i = end;
                if (m_ElementType != kTextElementSprite)
                    continue;
            }
        }
        else if (m_CharacterCount < counted)
        {
            const TMP_CharacterInfo& record = m_TextInfo->Characters()[m_CharacterCount];
            m_ElementType = static_cast<std::int32_t>(record.elementType);
            m_CurrentMaterialIndex = record.materialReferenceIndex;
            m_CurrentFontAsset = record.fontAsset;
        }
        // Codes past the prepared records (the codes changed after the pre-pass) are not measured.
        if (m_CharacterCount >= counted || m_CharacterCount >= workingLength)
            break;
        const TMP_CharacterInfo& prepared = m_TextInfo->Characters()[m_CharacterCount];
        TMP_CharacterInfo& working = scripting::ArrayData<TMP_CharacterInfo>(m_CharRecords)[m_CharacterCount];

        bool smallCaps = false;
        if (m_ElementType == kTextElementGlyph)
            c = ApplyCaseStyle(c, m_ActiveStyle, m_FontStyle, &smallCaps);
        const float smallCapsFactor = smallCaps ? kSmallCapsScale : 1.0f;

        // Characters without a live font of their own use the component's font, and a face without
        // a usable point size borrows the main one, so the divisions below hold.
        TMP_FontAsset* font = Alive(m_CurrentFontAsset) ? m_CurrentFontAsset : m_FontAsset;
        TMP_FaceInfo* fontFace = font->get_faceInfo() != nullptr ? font->get_faceInfo() : face;
        const float fontPoint = fontFace->pointSize > 0.0f ? fontFace->pointSize : face->pointSize;
        const TMP_TextElement* element = nullptr;
        float elementScale = 0.0f;
        float spriteScale = 0.0f;
        const bool sprite = m_ElementType == kTextElementSprite;
        if (sprite)
        {
            TMP_SpriteAsset* set = prepared.spriteAsset;
            const std::int32_t index = prepared.spriteIndex;
            // An element that cannot be resolved adds no width. The height test on the record
            // below also guards the division in the sprite's scale.
            if (!Alive(set) || set->records == nullptr || index < 0 || index >= set->records->GetCount())
                continue;
            TMP_SpriteRecord* record = set->records->GetItem(index);
            if (record == nullptr || !(record->height > 0.0f))
                continue;
            element = record;
            // The tag's opening code is replaced by the sprite's own, so the code tests further
            // down do not take the sprite for a bracket.
            if (c == kTagOpen)
                c = kSpriteCodeBase + index;
            m_CurrentFontAsset = font = m_FontAsset;
            fontFace = face;
            spriteScale = m_CurrentFontSize / face->pointSize * face->scale * viewScale;
            working.elementType = TMP_TextElementKind::Sprite;
            working.scale = spriteScale;
            // Scales the sprite to the font's ascender whatever its own height. With spriteScale
            // 0.4, ascender 80, record height 64 and record scale 1 this is 0.5, and 64 x 0.5 = 32
            // = 0.4 x 80.
            elementScale = spriteScale * face->ascender / record->height * record->scale;
        }
        else
        {
            element = prepared.textElement;
            if (element == nullptr)
                continue;
            // Uses the size and face of this character, which tags and fallback fonts can change,
            // while baseScale stays with the main face for the line spacing.
            m_FontScale = smallCapsFactor * m_CurrentFontSize / fontPoint * fontFace->scale * viewScale;
            elementScale = m_FontScale * m_ScaleMultiplier * element->scale;
            working.elementType = TMP_TextElementKind::Glyph;
        }

        float kerningAdvance = 0.0f;
        // A glyph belongs to two pairs: it takes the first adjustment from the pair with the next
        // code and the second from the pair with the previous one. Both change its advance.
        if (m_Kerning && !sprite)
        {
            TMP_KerningLookup* kerning = font->get_kerningLookup();
            TMP_KerningPair* pair = nullptr;
            const std::int32_t next = i + 1 < codeLength ? codes[i + 1] : 0;
            if (kerning != nullptr &&
                kerning->TryGetValue(
                    KerningKeyOf(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(next)), pair) &&
                pair != nullptr)
                kerningAdvance += pair->firstGlyphAdjustments.xAdvance;
            const std::int32_t previous = i > 0 ? codes[i - 1] : 0;
            if (kerning != nullptr && i > 0 &&
                kerning->TryGetValue(
                    KerningKeyOf(static_cast<std::uint32_t>(previous), static_cast<std::uint32_t>(c)),
                    pair) &&
                pair != nullptr)
                kerningAdvance += pair->secondGlyphAdjustments.xAdvance;
        }

        // A soft hyphen has no width until it is chosen as a break and becomes a real hyphen.
        const float v = c == kSoftHyphen ? 0.0f : elementScale;
        float monoOffset = 0.0f;
        if (m_TagMonoSpacing != 0.0f)
        {
            // Centres the glyph in its fixed cell. With a cell of 20, scale 0.5, offset 2 and
            // width 16 the pen moves 10 - 0.5 x (2 + 8) = 5 now and 20 - 5 = 15 at the advance
            // below, 20 in all.
            monoOffset = m_TagMonoSpacing / 2.0f - v * (element->xOffset + element->width / 2.0f);
            m_PenX += monoOffset;
        }
        float boldFactor = 1.0f;
        // Bold widens the advance by a percentage: a boldSpacing of 10 gives a factor of 1.1.
        // Sprites and characters with a bold typeface of their own are left out.
        if (!sprite && !prepared.usesAlternateTypeface &&
            ((m_ActiveStyle | m_FontStyle) & kFontStyleBold) != 0)
            boldFactor = 1.0f + font->boldSpacing * 0.01f;

        // Vertical metrics of the element and of its line.
        working.baseline = m_BaselineOffset - m_LineOffset;
        // Small capitals are divided back to full size here, so a line of them keeps the height of
        // normal text.
        const float scaleA = sprite ? spriteScale : elementScale / smallCapsFactor;
        float elementAscender = m_BaselineOffset + fontFace->ascender * scaleA;
        float elementDescender = m_BaselineOffset + fontFace->descender * scaleA;
        working.ascender = elementAscender - m_LineOffset;
        working.descender = elementDescender - m_LineOffset;
        m_MaxLineAscender = elementAscender > m_MaxLineAscender ? elementAscender : m_MaxLineAscender;
        m_MaxLineDescender = elementDescender < m_MaxLineDescender ? elementDescender : m_MaxLineDescender;
        // Subscripts and superscripts are measured back at full size, so a line holding only small
        // text keeps its normal height: with subSize 0.5 an ascender of 20 counts as 40. The
        // element's own value is replaced by the line's extreme before that widening, so the order
        // of these assignments matters.
        if ((m_ActiveStyle & (kFontStyleSubscript | kFontStyleSuperscript)) != 0 && fontFace->subSize > 0.0f)
        {
            const float baseAscender = (elementAscender - m_BaselineOffset) / fontFace->subSize;
            elementAscender = m_MaxLineAscender;
            m_MaxLineAscender = baseAscender > m_MaxLineAscender ? baseAscender : m_MaxLineAscender;
            const float baseDescender = (elementDescender - m_BaselineOffset) / fontFace->subSize;
            elementDescender = m_MaxLineDescender;
            m_MaxLineDescender = baseDescender < m_MaxLineDescender ? baseDescender : m_MaxLineDescender;
        }
        // Only the first line sets the top of the block; later lines can only lower its bottom.
        if (m_LineNumber == 0)
            m_MaxAscender = elementAscender > m_MaxAscender ? elementAscender : m_MaxAscender;

        // The line advance: the first part when a line's tallest element grew, then the new line.
        auto adjustLineOffset = [&](bool fitting)
        {
            // Moves a later line down when it holds an element taller than the ascender its offset
            // was computed with. Start 32 and a new maximum of 40 add 8. A line height set by a
            // tag switches this off. At a line's normal end the start value moves along, so the
            // same growth is not added twice.
            if (m_LineNumber > 0 && m_TagLineHeight == s_LargeNegativeFloat &&
                std::fabs(m_MaxLineAscender - m_StartOfLineAscender) >= kEqualEpsilon &&
                !(fitting && m_NewPagePending))
            {
                const float delta = m_MaxLineAscender - m_StartOfLineAscender;
                m_LineOffset += delta;
                if (fitting)
                    m_StartOfLineAscender += delta;
            }
        };
        auto advanceLine = [&](float ascender, bool afterLineFeed)
        {
            const float paragraph = afterLineFeed ? m_ParagraphSpacing : 0.0f;
            // A height set by a tag replaces the font's metrics. Otherwise the step is the next
            // line's ascender minus this line's descender plus the scaled gaps: 32 + 8 + 0.4 x 10
            // = 44 with no other spacing.
            if (m_TagLineHeight != s_LargeNegativeFloat)
                m_LineOffset += m_TagLineHeight + baseScale * (m_LineSpacing + paragraph);
            else
            {
                m_LineOffset += ascender - m_MaxLineDescender +
                                baseScale * (lineGap + m_LineSpacing + paragraph + m_LineSpacingReduction);
                m_StartOfLineAscender = ascender;
            }
        };

        const bool whiteSpace = IsWhiteSpaceCode(c) || c == kZeroWidthSpace;
        // Ordinary spaces may hang over the edge without causing a wrap. Tabs and spaces that
        // forbid a break are tested like visible characters.
        const bool tested = sprite || !whiteSpace || c == kTab || c == kNoBreakSpace || c == kFigureSpace;
        if (tested)
        {
            float available = widthLimit - m_MarginLeft - m_MarginRight;
            // A width set by a tag can only narrow the line, not widen it past the margins.
            if (m_TagWidth != -1.0f)
                available = m_TagWidth < available ? m_TagWidth : available;
            const bool justified = (m_LineAlignment & (kAlignJustifiedFlag | kAlignFlushFlag)) != 0;
            // The reduction is applied to the new advance only, as the pen already contains it.
            // Justified and flush lines may run 5 % over: 210 where 200 is available.
            if (m_PenX + elementScale * element->xAdvance * (1.0f - m_WidthReduction) >
                available * (justified ? kJustifiedOverflow : 1.0f))
            {
                // The first character of a line is not wrapped, however wide it is. Moving it down
                // would meet the same overflow on each new line.
                if (m_WordWrap && m_CharacterCount != m_FirstCharOfLine)
                {
                    // No break was found since the last wrap, so a single word is wider than the
                    // line.
                    if (wordState.previousWordBreak == lastLineBreak || isFirstWord)
                    {
                        // A smaller size is preferred to splitting a word. Only at the minimum
                        // size, or without the search, do breaks between characters come into use.
                        if (!ignoreAutoSize && m_CurrentFontSize > m_MinFontSize)
                            return SizeSearchStep(fontSize, false, paragraphWidth, height, widthSteps);
                        if (!m_CharacterWrap)
                            m_CharacterWrap = true;
                        else
                            lastBreakIsChar = true;
                    }
                    // Subtracting the baseline cancels the line offset and leaves the height of
                    // the overflowing element above its own baseline. It serves as the expected
                    // ascender of the next line.
                    const float workingAscender = working.ascender - working.baseline;
                    // Returns to the saved break. The loop's increment then goes on with the code
                    // after it, which becomes the first of the new line.
                    i = RestoreWrapState(wordState);
                    if (i >= 0 && i < codeLength && codes[i] == kSoftHyphen)
                    {
                        // The hyphen now has a width the walk did not count, so the pass starts
                        // again. The restart keeps this font size and turns the size search off.
                        // m_IsTruncated makes the next ConvertForPreferredPass convert the input
                        // again.
                        m_IsTruncated = true;
                        codes[i] = kHyphen;
                        return PreferredPass{true, Vector2{}, fontSize, true, i};
                    }
                    adjustLineOffset(false);
                    const float lineDescender = m_MaxLineDescender - m_LineOffset;
                    m_MaxDescender = lineDescender < m_MaxDescender ? lineDescender : m_MaxDescender;
                    m_FirstCharOfLine = m_CharacterCount;
                    height = m_MaxAscender - m_MaxDescender;
                    SaveWrapState(lineState, i, m_CharacterCount - 1);
                    m_LineNumber += 1;
                    advanceLine(workingAscender, false);
                    // Wrapped lines add up, so the width reported is that of the paragraph on one
                    // line: pieces of 180 and 60 give 240.
                    paragraphWidth += m_PenX;
                    // Remembered so that the next overflow can tell whether a newer break has been
                    // saved.
                    lastLineBreak = i;
                    m_MaxLineAscender = s_LargeNegativeFloat;
                    m_MaxLineDescender = s_LargePositiveFloat;
                    m_PenX = m_Indent;
                    continue;
                }
                // Nothing can wrap here, so only a smaller size helps. Without the search the
                // character simply runs past the edge and is still measured.
                if (!ignoreAutoSize && m_MinFontSize < fontSize)
                    return SizeSearchStep(fontSize, false, paragraphWidth, height, widthSteps);
            }
        }

        // The pen's advance.
        if (c == kTab)
        {
            const float tab = elementScale * fontFace->tabWidth;
            // Moves to the next multiple of the tab width: with 40, a pen at 50 goes to 80. A pen
            // already on a stop would not move, so it gets a whole tab instead, 80 to 120. A zero
            // tab width leaves the pen where it is.
            const float tabStop = tab > 0.0f ? tab * std::ceil(m_PenX / tab) : m_PenX;
            m_PenX = tabStop > m_PenX ? tabStop : m_PenX + tab;
        }
        else
        {
            const float spacing = m_CharacterSpacing + font->regularSpacing;
            // In monospacing the glyph's own advance and kerning are ignored, and the centring
            // shift already made is taken off again.
            const float advance = m_TagMonoSpacing != 0.0f
                                      ? m_TagMonoSpacing - monoOffset + v * spacing
                                      : v * (kerningAdvance + spacing + boldFactor * element->xAdvance);
            // The width reduction narrows the advance and the spacing from tags; the word spacing
            // added below stays whole.
            m_PenX += (1.0f - m_WidthReduction) * (m_TagCharacterSpacing + advance);
            if (whiteSpace)
                m_PenX += v * m_WordSpacing;
        }
        // Returns the pen without starting a line, so the width reached so far is kept as a
        // candidate before it is lost.
        if (c == kCarriageReturn)
        {
            maxWidth = maxWidth > paragraphWidth + m_PenX ? maxWidth : paragraphWidth + m_PenX;
            paragraphWidth = 0.0f;
            m_PenX = m_Indent;
        }
        // Decided by the character count and not by the codes, since tags may still follow the
        // last character.
        const bool last = m_CharacterCount == m_TotalCharacterCount - 1;
        if (c == kLineFeed || last)
        {
            const float lineAscender = working.ascender - working.baseline;
            // Run before the descender is taken, because a taller element shifts the whole line
            // and its bottom with it.
            adjustLineOffset(true);
            const float lineDescender = m_MaxLineDescender - m_LineOffset;
            m_MaxDescender = lineDescender < m_MaxDescender ? lineDescender : m_MaxDescender;
            m_FirstCharOfLine = m_CharacterCount + 1;
            height = m_MaxAscender - m_MaxDescender;
            // A line feed with text after it closes its paragraph into maxWidth. On the last
            // character the larger of the two goes into paragraphWidth, which the result is built
            // from.
            if (c == kLineFeed && !last)
            {
                maxWidth = maxWidth > m_PenX + paragraphWidth ? maxWidth : m_PenX + paragraphWidth;
                paragraphWidth = 0.0f;
            }
            else
                paragraphWidth = maxWidth > m_PenX + paragraphWidth ? maxWidth : m_PenX + paragraphWidth;
            if (c == kLineFeed)
            {
                // Both states move past the line feed, so a later wrap cannot rewind into the
                // paragraph before it.
                SaveWrapState(lineState, i, m_CharacterCount);
                SaveWrapState(wordState, i, m_CharacterCount);
                m_LineNumber += 1;
                advanceLine(lineAscender, true);
                m_MaxLineAscender = s_LargeNegativeFloat;
                m_MaxLineDescender = s_LargePositiveFloat;
                // The line indent applies at the start of a paragraph; a wrapped line starts at
                // m_Indent alone.
                m_PenX = m_LineIndent + m_Indent;
                m_CharacterCount += 1;
                continue;
            }
        }

        // Break opportunities.
        if (breaks)
        {
            const bool noBreakCode =
                c == kNoBreakSpace || c == kNonBreakingHyphen || c == kNarrowNoBreakSpace || c == kWordJoiner;
            // Some of the codes that forbid a break also count as white space, so they are
            // excluded by name. A real opportunity also switches the breaking by character off
            // again.
            if ((whiteSpace || c == kHyphen || c == kSoftHyphen) && !m_InNoBreak && !noBreakCode)
            {
                SaveWrapState(wordState, i, m_CharacterCount);
                isFirstWord = false;
                m_CharacterWrap = false;
            }
            else if (IsIdeographicBreakCode(c) && !m_InNoBreak)
            {
                // The rules are fetched at the first code that needs them, so text without such
                // codes does not look them up. Without settings no rule holds a break back.
                if (rules == nullptr && TMP_Settings::TryGetCurrent() != nullptr)
                    rules = TMP_Settings::get_breakRules();
                const std::int32_t next = i + 1 < codeLength ? codes[i + 1] : 0;
                // The break is held when this code may not end a line or the next may not begin
                // one. The first word is saved regardless, since without it a line could have
                // nowhere to break.
                const bool held =
                    rules != nullptr && (InSet(rules->noBreakAfter, c) || InSet(rules->noBreakBefore, next));
                if (isFirstWord || lastBreakIsChar || !(held || last))
                    SaveWrapState(wordState, i, m_CharacterCount);
                isFirstWord = false;
            }
            else if (isFirstWord || m_CharacterWrap || lastBreakIsChar)
                SaveWrapState(wordState, i, m_CharacterCount);
            else
                isFirstWord = false;
        }
        m_CharacterCount += 1;
    }

    // The whole text was measured without a shrink step, so a larger size is tried while the
    // bracket is open. A word split by character means the size is already too large to grow.
    if (m_AutoSizeUpper - m_AutoSizeLower > kAutoSizeStop && !m_CharacterWrap && !ignoreAutoSize &&
        fontSize < m_MaxFontSize)
        return SizeSearchStep(fontSize, true, paragraphWidth, height, widthSteps);
    m_InPreferredPass = false;
    m_CharacterWrap = false;
    // The text was measured without the component's own margins, so they are added to both
    // dimensions before the rounding.
    const float width = paragraphWidth + Positive(m_Margin.x) + Positive(m_Margin.z);
    const float tall = height + Positive(m_Margin.y) + Positive(m_Margin.w);
    return PreferredPass{false, Vector2{RoundPreferred(width), RoundPreferred(tall)}, fontSize,
                         ignoreAutoSize};
}

// ---- The preferred sizes ----

float TMP_TextBase::get_preferredWidth()
{
    // A clean flag returns the stored value. The computing call clears the flag itself; when it
    // stops early for lack of settings the flag stays set, and the next read tries again.
    if (!m_PreferredWidthDirty)
        return m_PreferredWidth;
    m_PreferredWidth = ComputePreferredWidth();
    return m_PreferredWidth;
}

float TMP_TextBase::get_preferredHeight()
{
    if (!m_PreferredHeightDirty)
        return m_PreferredHeight;
    m_PreferredHeight = ComputePreferredHeight();
    return m_PreferredHeight;
}

// Opens the size bracket to its full range and drops the last width reduction. Returns the size to
// start from: the maximum with automatic sizing, since the search works down from there, otherwise
// the set size.
float TMP_TextBase::ResetForPreferredPass()
{
    m_AutoSizeUpper = m_MaxFontSize;
    m_AutoSizeLower = m_MinFontSize;
    m_WidthReduction = 0.0f;
    return m_AutoSize ? m_MaxFontSize : m_FontSize;
}

void TMP_TextBase::ConvertForPreferredPass()
{
    // Codes that were cut or hyphenated no longer match the input, so they are converted again
    // even when the text itself has not changed.
    if (m_ParseRequired || m_IsTruncated)
    {
        // Set before the conversion, which then leaves the mesh buffers and sub-meshes alone.
        m_InPreferredPass = true;
        ConvertInput();
    }
}

float TMP_TextBase::ComputePreferredWidth()
{
    if (TMP_Settings::TryGetCurrent() == nullptr)
        return 0.0f;
    const float size = ResetForPreferredPass();
    ConvertForPreferredPass();
    m_AutoSizePassCount = 0;
    // No width limit and no size search: the width is that of the lines unwrapped, at the starting
    // size.
    const float width = ComputePreferredValues(size, s_LargePositiveVector, true).x;
    m_PreferredWidthDirty = false;
    return width;
}

float TMP_TextBase::ComputePreferredHeight()
{
    if (TMP_Settings::TryGetCurrent() == nullptr)
        return 0.0f;
    const float size = ResetForPreferredPass();
    // A margin width of zero counts as not set, and the text is then measured without a wrap
    // limit. The height is unlimited either way.
    const Vector2 margin{m_MarginWidth != 0.0f ? m_MarginWidth : kUnboundedMargin, kUnboundedMargin};
    ConvertForPreferredPass();
    m_AutoSizePassCount = 0;
    // Unlike the width, the height lets the search run when automatic sizing is on, since wrapping
    // depends on the size found.
    const float height = ComputePreferredValues(size, margin, !m_AutoSize).y;
    m_PreferredHeightDirty = false;
    return height;
}

// Measures against a given margin without converting the input, so the caller must have done that.
// The stored preferred width and its flag are left as they are.
float TMP_TextBase::ComputePreferredWidth(Vector2 margin)
{
    const float size = ResetForPreferredPass();
    return ComputePreferredValues(size, margin, true).x;
}

float TMP_TextBase::ComputePreferredHeight(Vector2 margin)
{
    const float size = ResetForPreferredPass();
    return ComputePreferredValues(size, margin, true).y;
}

RazezAraruz::Vector2 TMP_TextBase::GetPreferredSize()
{
    // Converts before the first measurement; the two calls below test the flags again and convert
    // only if they are still set.
    ConvertForPreferredPass();
    const float width = ComputePreferredWidth();
    return Vector2{width, ComputePreferredHeight()};
}

RazezAraruz::Vector2 TMP_TextBase::GetPreferredSize(float width, float height)
{
    ConvertForPreferredPass();
    const Vector2 margin{width, height};
    // Both measurements read the same codes. The first gives its soft hyphens back before the
    // second starts, so neither sees the other's breaks.
    const float x = ComputePreferredWidth(margin);
    return Vector2{x, ComputePreferredHeight(margin)};
}

RazezAraruz::Vector2 TMP_TextBase::GetPreferredSize(scripting::String* text)
{
    return GetPreferredSize(text, s_LargePositiveVector.x, s_LargePositiveVector.y);
}

RazezAraruz::Vector2 TMP_TextBase::GetPreferredSize(scripting::String* text, float width, float height)
{
    // The flag comes first so that sizing the arrays counts as part of a preferred pass. The
    // component's codes are then filled from this text, and both measurements read those instead
    // of its own input.
    m_InPreferredPass = true;
    StringToCodes(text);
    SizeTextArrays(m_CharCodes);
    const Vector2 margin{width, height};
    const float x = ComputePreferredWidth(margin);
    return Vector2{x, ComputePreferredHeight(margin)};
}

// ---- Rendered sizes and bounds ----

RazezAraruz::Vector2 TMP_TextBase::GetRenderedSize()
{
    const RazezAraruz::Vector3 size = ComputeTextBounds().get_size();
    return Vector2{size.x, size.y};
}

RazezAraruz::Vector2 TMP_TextBase::GetRenderedSize(bool onlyVisible)
{
    const RazezAraruz::Vector3 size = ComputeTextBounds(onlyVisible).get_size();
    return Vector2{size.x, size.y};
}

namespace
{
// Centre and size from two corners: (10, -5) and (30, 15) give centre (20, 5) and size (20, 20).
// The depth is always zero.
RazezAraruz::Bounds BoundsOf(Vector2 min, Vector2 max)
{
    RazezAraruz::Bounds bounds{};
    bounds.Construct(RazezAraruz::Vector3{(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f, 0.0f},
                     RazezAraruz::Vector3{max.x - min.x, max.y - min.y, 0.0f});
    return bounds;
}

// Widens the corners by one character, using its descender, ascender and advance rather than the
// drawn outline. Spacing inside the advance therefore counts as part of the size.
void Take(const TMP_CharacterInfo& character, float left, Vector2& min, Vector2& max)
{
    min.x = left < min.x ? left : min.x;
    min.y = character.descender < min.y ? character.descender : min.y;
    max.x = character.advanceX > max.x ? character.advanceX : max.x;
    max.y = character.ascender > max.y ? character.ascender : max.y;
}
} // namespace

RazezAraruz::Bounds TMP_TextBase::ComputeTextBounds()
{
    // If the count and the records disagree the bounds are empty; no part of the text is measured.
    if (m_TextInfo == nullptr || m_TextInfo->characterCount < 0 ||
        static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->characterInfo)) <
            m_TextInfo->characterCount)
        return RazezAraruz::Bounds{};
    Vector2 min = s_LargePositiveVector;
    Vector2 max = s_LargeNegativeVector;
    const TMP_CharacterInfo* characters = m_TextInfo->Characters();
    // Hidden characters are left out, and the left edge is that of the drawn quad.
    for (std::int32_t i = 0; i < m_TextInfo->characterCount; ++i)
        if (characters[i].isVisible)
            Take(characters[i], characters[i].bottomLeft.x, min, max);
    return BoundsOf(min, max);
}

// Differs from the other overload in measuring from each character's origin and in clamping the
// count to the stored records instead of giving up. Without onlyVisible, hidden characters and
// those beyond the visible limits are taken too.
RazezAraruz::Bounds TMP_TextBase::ComputeTextBounds(bool onlyVisible)
{
    if (m_TextInfo == nullptr)
        return RazezAraruz::Bounds{};
    const auto stored = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->characterInfo));
    const std::int32_t count = m_TextInfo->characterCount < stored ? m_TextInfo->characterCount : stored;
    Vector2 min = s_LargePositiveVector;
    Vector2 max = s_LargeNegativeVector;
    const TMP_CharacterInfo* characters = m_TextInfo->Characters();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const TMP_CharacterInfo& character = characters[i];
        if (i > m_MaxVisibleCharacters)
        {
            if (onlyVisible)
                break;
        }
        else if (onlyVisible)
        {
            // Ends the scan at the first character past the line limit, while a hidden character
            // before that is only skipped.
            if (character.lineNumber > m_MaxVisibleLines)
                break;
            if (!character.isVisible)
                continue;
        }
        Take(character, character.origin, min, max);
    }
    return BoundsOf(min, max);
}
} // namespace TextMesh
