// The generation pass (see TextGenerationRun.h): its entry, the set-up of a run and the layout
// walk, one step of it per character code.

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/TextComponents/TagParser.h"
#include "Managed/TextMesh/TextComponents/TextCharacterClasses.h"
#include "Managed/TextMesh/TextComponents/TextGenerationRun.h"
#include "Managed/TextMesh/Utilities/TextMeshTextEvents.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Color32;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// Turns a text's character codes into positioned quads with line, page and extent records.
// BuildTextGeometryBody makes a new GenerationRun for each attempt and repeats while a run ends in
// Rerun. Within a run, SetUp resets the state, Walk feeds codes to LayOutCharacter and AfterWalk
// decides whether to finish or try again. Tag state, pen and line measures live on the text
// object, while the run holds the position in the codes, the current face and scales. SetUp must
// succeed before Walk, which relies on its code pointer, record count and main face.
constexpr float kSmallCapsScale = 0.8f;
// The codes one run may look at, rewinds to breaks and line starts included.
constexpr std::int64_t kRevisitsPerCode = 64;
// A fixed allowance on top of the per-code share, so that a text of a few codes still has room for
// many rewinds.
constexpr std::int64_t kRevisitSlack = 4096;

bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

std::uint8_t ChannelByte(float value)
{
    // The comparisons are ordered so that NaN fails the first one and becomes 0. Conversion
    // truncates: 0.5 gives 127.5 and so 127.
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return static_cast<std::uint8_t>(clamped * 255.0f);
}

void LogTextWarning(TMP_TextBase& t, const char* message)
{
    // The instance id is appended directly, so a message has to end with the words and the space
    // that lead into it.
    RazezAraruz::Debug::LogWarning(
        scripting::StringNew((std::string(message) + std::to_string(t.GetInstanceID())).c_str()));
}
} // namespace

void TMP_TextBase::BuildTextGeometryBody()
{
    // Declared outside the loop so that all runs of this call are given the same object, while
    // each GenerationRun starts with new fields.
    GenerationReruns reruns;
    for (;;)
    {
        GenerationRun run(*this, reruns);
        if (run.Run() != RunEnd::Rerun)
            return;
    }
}

void TMP_TextBase::ShiftCharactersDown(std::int32_t first, std::int32_t last, float offset)
{
    if (m_TextInfo == nullptr || m_TextInfo->characterInfo == nullptr)
        return;
    const auto records = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->characterInfo));
    TMP_CharacterInfo* characters = m_TextInfo->Characters();
    // The range includes last and is cut to the existing records, so a negative first or a last
    // beyond the array is accepted; last below first moves nothing.
    for (std::int32_t k = std::max(first, 0); k <= last && k < records; ++k)
    {
        TMP_CharacterInfo& c = characters[k];
        // Corners and vertex positions are separate copies of the quad and must move together. Y
        // grows upwards, so a positive offset is subtracted: a baseline of -10 with offset 5
        // becomes -15.
        for (Vector3* p :
             {&c.topLeft, &c.bottomLeft, &c.topRight, &c.bottomRight, &c.vertexTopLeft.position,
              &c.vertexBottomLeft.position, &c.vertexTopRight.position, &c.vertexBottomRight.position})
            p->y -= offset;
        c.ascender -= offset;
        c.descender -= offset;
        c.baseline -= offset;
    }
}

// Looks up a line without creating it, unlike Line(), so callers must handle null for a negative
// or not yet existing index.
TMP_LineInfo* GenerationRun::LineOrNull(std::int32_t line)
{
    TMP_TextInfo* info = t.m_TextInfo;
    if (line < 0 || info->lineInfo == nullptr ||
        line >= static_cast<std::int32_t>(scripting::ArrayLength(info->lineInfo)))
        return nullptr;
    return &info->Lines()[line];
}

TMP_LineInfo& GenerationRun::Line()
{
    TMP_TextInfo* info = t.m_TextInfo;
    // Records are grown on demand, so walking onto a new line needs no size check by the caller.
    // Growth may replace the array, so a reference taken earlier should not be kept across it.
    if (info->lineInfo == nullptr ||
        t.m_LineNumber >= static_cast<std::int32_t>(scripting::ArrayLength(info->lineInfo)))
        t.GrowLineRecords(t.m_LineNumber);
    return info->Lines()[std::max(t.m_LineNumber, 0)];
}

void GenerationRun::ClearAndFinish(bool upload)
{
    t.ClearGeneratedGeometry(upload);
    // Raised after the clearing, so listeners find the geometry already empty.
    TMP_TextEvents::RaiseTextChanged(&t);
}

RunEnd GenerationRun::Run()
{
    const RunEnd setUp = SetUp();
    // A set-up that ends the run has already dealt with the text, so the walk and its closing
    // steps are skipped.
    if (setUp != RunEnd::Continue)
        return setUp;
    return Walk();
}

RunEnd GenerationRun::SetUp()
{
    // 1. A font with its character table (and a face to scale by).
    TMP_FontAsset* mainFont = t.m_FontAsset;
    // The point size is a divisor in every scale below. Writing the test as not greater than zero
    // also rejects NaN.
    if (!Alive(mainFont) || mainFont->get_characterLookup() == nullptr ||
        mainFont->get_faceInfo() == nullptr || !(mainFont->get_faceInfo()->pointSize > 0.0f) ||
        t.m_TextInfo == nullptr)
    {
        LogTextWarning(t, "Can't generate the text's geometry: it has no font asset with characters. "
                          "Text instance id ");
        return RunEnd::Done;
    }
    mainFace = mainFont->get_faceInfo();
    // 2, 3. The records cleared; an empty text clears the geometry.
    TMP_TextInfo* info = t.m_TextInfo;
    // Cleared before the empty test, so an empty text does not keep the records of its earlier
    // content.
    info->Clear();
    codes = t.m_CharCodes != nullptr ? scripting::ArrayData<std::int32_t>(t.m_CharCodes) : nullptr;
    codeLength =
        t.m_CharCodes != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(t.m_CharCodes)) : 0;
    // A zero code ends the text, so a leading zero counts as empty. The length is tested first
    // because codes is null when there is no array.
    if (codeLength == 0 || codes[0] == 0)
    {
        t.m_PreferredWidth = 0.0f;
        t.m_PreferredHeight = 0.0f;
        ClearAndFinish(true);
        return RunEnd::Done;
    }
    characterRecords = info->characterInfo != nullptr
                           ? static_cast<std::int32_t>(scripting::ArrayLength(info->characterInfo))
                           : 0;
    if (!TMP_ShaderUtilities::IsInitialized)
        TMP_ShaderUtilities::InitializePropertyIds();

    // 4, 5. Font, material and sprites.
    t.ResetToMainMaterial();
    t.m_CurrentSpriteAsset = t.m_SpriteAsset;
    if (Alive(t.m_SpriteAnimator))
        t.m_SpriteAnimator->StopAll();
    // 6. Scale.
    viewScale = t.GenerationViewScale();
    // Size 36 with a face of point size 90 and a view scale of 1 gives 0.4.
    t.m_FontScale = t.m_FontSize / mainFace->pointSize * ViewScaleOf(mainFace);
    baseScale = t.m_FontScale;
    t.m_ScaleMultiplier = 1.0f;
    t.m_CurrentFontSize = t.m_FontSize;
    t.m_FontSizeStack.ResetTo(t.m_CurrentFontSize);
    // 7, 8, 9. Style, weight, alignment, baseline.
    t.m_ActiveStyle = t.m_FontStyle;
    // A bold base style takes precedence over the weight set on the text.
    t.m_CurrentFontWeight = (t.m_ActiveStyle & kFontStyleBold) != 0 ? kBoldWeight : t.m_FontWeight;
    t.m_FontWeightStack.ResetTo(t.m_CurrentFontWeight);
    t.m_StyleCounters.Clear();
    t.m_LineAlignment = t.m_Alignment;
    t.m_LineAlignmentStack.ResetTo(t.m_LineAlignment);
    t.m_BaselineOffset = 0.0f;
    t.m_BaselineOffsetStack.Clear();
    // 10, 11. Colours, gradients and the rest of the tag state.
    t.m_Color32 = Color32{ChannelByte(t.m_Color.r), ChannelByte(t.m_Color.g), ChannelByte(t.m_Color.b),
                          ChannelByte(t.m_Color.a)};
    // Underline, strikethrough and vertex colours all start from the text's colour, converted once
    // to bytes above.
    t.m_VertexColor = t.m_UnderlineColor = t.m_StrikethroughColor = t.m_Color32;
    t.m_ColorStack.ResetTo(t.m_VertexColor);
    t.m_UnderlineColorStack.ResetTo(t.m_VertexColor);
    t.m_StrikethroughColorStack.ResetTo(t.m_VertexColor);
    t.m_HighlightColorStack.ResetTo(t.m_VertexColor);
    t.m_CurrentGradient = nullptr;
    t.m_GradientStack.ResetTo(nullptr);
    t.m_ActionStack.Clear();
    t.m_CharTransformSet = false;
    t.m_LineOffset = 0.0f;
    t.m_TagLineHeight = TMP_TextBase::s_LargeNegativeFloat;
    // 12, 13, 14. Line gap and the cursor.
    lineGap = mainFace->lineHeight - (mainFace->ascender - mainFace->descender);
    t.m_TagCharacterSpacing = t.m_TagMonoSpacing = t.m_PenX = t.m_LineIndent = t.m_Indent = 0.0f;
    t.m_IndentStack.ResetTo(0.0f);
    t.m_NoParse = false;
    t.m_LastVisibleCharOfLine = t.m_CharacterCount = t.m_FirstCharOfLine = t.m_FirstVisibleCharOfLine =
        t.m_LastCharOfLine = 0;
    // The extremes start at the wrong ends, so the first character's ascender and descender
    // replace them in the max and min below.
    t.m_MaxLineAscender = TMP_TextBase::s_LargeNegativeFloat;
    t.m_MaxLineDescender = TMP_TextBase::s_LargePositiveFloat;
    t.m_LineNumber = t.m_LineVisibleCount = t.m_PageNumber = 0;
    t.m_FirstOverflowCharacter = -1;
    // 15. The page shown, margins, extents.
    const std::int32_t pages =
        info->pageInfo != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(info->pageInfo)) : 0;
    // m_Page counts from 1, the result from 0. Page 3 with two page records gives index 1, and a
    // text without page records gives 0.
    pageToDisplay = std::clamp(t.m_Page - 1, 0, std::max(pages - 1, 0));
    t.m_MarginLeft = t.m_MarginRight = 0.0f;
    t.m_TagWidth = -1.0f;
    // The minimum starts large and the maximum small, so the first visible character sets both.
    t.m_MeshExtents =
        TMP_Extents::Of(TMP_TextBase::s_LargePositiveVector, TMP_TextBase::s_LargeNegativeVector);
    // 16, 17, 18, 19.
    info->ResetLineRecords();
    t.m_MaxAscender = t.m_MaxCapHeight = t.m_MaxDescender = 0.0f;
    t.m_NewPagePending = false;
    t.m_InNoBreak = false;
    // Both snapshots are saved after the resets above, so they hold a clean start of text rather
    // than values of an earlier run.
    t.SaveWrapState(t.m_WrapState, -1, -1);
    t.SaveWrapState(t.m_LineState, -1, -1);
    t.m_GenerationPassCount += 1;
    marginLeft = t.m_Margin.x;
    marginTop = t.m_Margin.y;
    marginRight = t.m_Margin.z;
    marginBottom = t.m_Margin.w;
    // Ten codes give 64 * 10 + 4096 = 4736 steps, counted down by Walk, which bounds a layout that
    // keeps going back to the same break.
    budget = kRevisitsPerCode * static_cast<std::int64_t>(codeLength) + kRevisitSlack;
    return RunEnd::Continue;
}

RunEnd GenerationRun::Walk()
{
    // The index is a member because steps move it: tags push it forward and rewinds pull it back.
    // The increment still follows, so a step has to leave it one before the next code wanted.
    for (i = 0; i < codeLength && codes[i] != 0; ++i)
    {
        if (--budget < 0)
        {
            LogTextWarning(
                t, "The text's line breaks keep rewinding; its layout stops early. Text instance id ");
            // Leaves the loop rather than the method, so AfterWalk still completes the characters
            // laid out so far.
            break;
        }
        // The records the pre-pass sized bound the characters laid out.
        if (t.m_CharacterCount < 0 || t.m_CharacterCount >= characterRecords)
            break;
        const RunEnd step = LayOutCharacter();
        // Skip and Continue both go on to the next code; only Done and Rerun end the walk.
        if (step == RunEnd::Done || step == RunEnd::Rerun)
            return step;
        // The increment turns -1 into 0, the first code; anything lower would index before the
        // array.
        if (i < -1)
            i = -1;
    }
    return AfterWalk();
}

// Places the element at code i into the record at m_CharacterCount. The two indexes drift apart,
// as a tag uses up several codes but may yield no record. A Skip leaves before the shared end of
// the step, so the count does not advance unless that branch does it itself.
RunEnd GenerationRun::LayOutCharacter()
{
    code = codes[i];
    // 1. Tags.
    bool fromTag = false;
    if (t.m_RichText && code == kTagOpen)
    {
        // Set to glyph before parsing, so a different value afterwards shows that the tag itself
        // produced an element to lay out.
        t.m_ElementType = kTextElementGlyph;
        t.m_LayoutTagParse = true;
        std::int32_t end = i + 1;
        if (t.ParseTag(t.m_CharCodes, i + 1, end))
        {
            // Jumps to where the parser stopped but never backwards. When parsing fails, i stays
            // put and the opening sign is laid out as an ordinary character.
            i = std::max(end, i);
            if (t.m_ElementType == kTextElementGlyph)
            {
                t.m_LayoutTagParse = false;
                return RunEnd::Skip;
            }
            fromTag = true;
        }
    }
    else
    {
        // Outside tags, the element kind, material and font come from the record prepared for this
        // character instead of being resolved again.
        const TMP_CharacterInfo& prepared = Current();
        t.m_ElementType = static_cast<std::int32_t>(prepared.elementType);
        t.m_CurrentMaterialIndex = prepared.materialReferenceIndex;
        t.m_CurrentFontAsset = prepared.fontAsset;
    }
    TMP_CharacterInfo& ci = Current();
    // 2.
    const std::int32_t previousMaterialIndex = t.m_CurrentMaterialIndex;
    const bool alternateTypeface = ci.usesAlternateTypeface;
    t.m_LayoutTagParse = false;
    // 3. Hidden leading characters.
    if (t.m_CharacterCount < t.m_FirstVisibleCharacter)
    {
        // Hidden characters still use up a record and raise the count, so later indexes stay
        // aligned, but the pen does not move.
        ci.isVisible = false;
        ci.character = static_cast<char16_t>(kZeroWidthSpace);
        ci.lineNumber = t.m_LineNumber;
        ci.pageNumber = t.m_PageNumber;
        t.m_CharacterCount += 1;
        return RunEnd::Skip;
    }
    // 4. Case.
    smallCapsFactor = 1.0f;
    const bool sprite = t.m_ElementType == kTextElementSprite;
    if (!sprite)
    {
        bool smallCaps = false;
        code = ApplyCaseStyle(code, t.m_ActiveStyle, t.m_FontStyle, &smallCaps);
        smallCapsFactor = smallCaps ? kSmallCapsScale : 1.0f;
    }
    // 5. Element.
    font = Alive(t.m_CurrentFontAsset) ? t.m_CurrentFontAsset : t.m_FontAsset;
    // Falls back to the main face, whose point size SetUp has checked, so the divisions below
    // never divide by zero.
    face = font->get_faceInfo() != nullptr && font->get_faceInfo()->pointSize > 0.0f ? font->get_faceInfo()
                                                                                     : mainFace;
    if (sprite)
    {
        TMP_SpriteAsset* set = ci.spriteAsset;
        const std::int32_t index = ci.spriteIndex;
        // The set and index come from the record and are checked against the current list before
        // the sprite is read.
        if (!Alive(set) || set->records == nullptr || index < 0 || index >= set->records->GetCount())
            return RunEnd::Skip;
        TMP_SpriteRecord* record = set->records->GetItem(index);
        if (record == nullptr || !(record->height > 0.0f))
            return RunEnd::Skip;
        t.m_CurrentSpriteAsset = set;
        t.m_SpriteIndex = index;
        // A sprite from a tag gets a code derived from its index in place of the tag's opening
        // sign; one from an ordinary character is set to white.
        if (code == kTagOpen && fromTag)
            code = kSpriteCodeBase + t.m_SpriteIndex;
        else
            t.m_SpriteColor = Color32{255, 255, 255, 255};
        const float spriteScale = t.m_CurrentFontSize / face->pointSize * ViewScaleOf(face);
        // Scales the sprite to the height of the font's ascender. With font scale 0.5, ascender
        // 80, sprite height 160 and record scale 1, s is 0.25, and 160 * 0.25 = 40 equals 80 *
        // 0.5.
        s = spriteScale * face->ascender / record->height * record->scale;
        t.m_CachedElement = record;
        ci.elementType = TMP_TextElementKind::Sprite;
        ci.scale = spriteScale;
        ci.spriteAsset = t.m_CurrentSpriteAsset;
        ci.fontAsset = t.m_CurrentFontAsset;
        ci.materialReferenceIndex = t.m_CurrentMaterialIndex;
        // The record keeps the sprite's material index, while the text goes back to the one in
        // force before it.
        t.m_CurrentMaterialIndex = previousMaterialIndex;
        padding = 0.0f;
    }
    else
    {
        t.m_CachedElement = ci.textElement;
        if (t.m_CachedElement == nullptr)
            return RunEnd::Skip;
        t.m_CurrentFontAsset = ci.fontAsset;
        t.m_CurrentMaterial = ci.material;
        t.m_CurrentMaterialIndex = ci.materialReferenceIndex;
        // At size 36 and point size 90 the scale is 0.4 for a normal letter and 0.8 * 0.4 = 0.32
        // for a small capital.
        t.m_FontScale = smallCapsFactor * t.m_CurrentFontSize / face->pointSize * ViewScaleOf(face);
        s = t.m_FontScale * t.m_ScaleMultiplier * t.m_CachedElement->scale;
        ci.elementType = TMP_TextElementKind::Glyph;
        ci.scale = s;
        // Index 0 is the text's own material with its own padding; other indexes ask the sub-mesh.
        padding = t.m_CurrentMaterialIndex == 0 ? t.m_Padding : t.SubMeshPadding(t.m_CurrentMaterialIndex);
    }
    const TMP_TextElement& element = *t.m_CachedElement;
    // 6. Record.
    ci.character = static_cast<char16_t>(code);
    ci.pointSize = t.m_CurrentFontSize;
    ci.color = t.m_VertexColor;
    ci.underlineColor = t.m_UnderlineColor;
    ci.strikethroughColor = t.m_StrikethroughColor;
    ci.highlightColor = t.m_HighlightColor;
    ci.style = t.m_ActiveStyle;
    ci.index = i;
    // 7. Kerning.
    adjustment = TMP_GlyphValueRecord{};
    if (t.m_Kerning && Alive(t.m_CurrentFontAsset))
    {
        TMP_KerningLookup* kerning = t.m_CurrentFontAsset->get_kerningLookup();
        TMP_KerningPair* pair = nullptr;
        const auto key = [](std::int32_t a, std::int32_t b)
        { return KerningKeyOf(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)); };
        // A character belongs to two pairs. In AVA the V takes the first adjustment of the pair VA
        // here and adds the second adjustment of the pair AV below. The bounds keep the lookahead
        // inside the text and its records.
        if (kerning != nullptr && t.m_CharacterCount < t.m_TotalCharacterCount - 1 &&
            t.m_CharacterCount + 1 < characterRecords &&
            kerning->TryGetValue(key(code, Characters()[t.m_CharacterCount + 1].character), pair) &&
            pair != nullptr)
            adjustment = pair->firstGlyphAdjustments;
        pair = nullptr;
        if (kerning != nullptr && t.m_CharacterCount >= 1 &&
            kerning->TryGetValue(key(Characters()[t.m_CharacterCount - 1].character, code), pair) &&
            pair != nullptr)
            adjustment = TMP_GlyphValueRecord::op_Addition(adjustment, pair->secondGlyphAdjustments);
    }
    // 8. Soft hyphen.
    unmodifiedScale = s;
    // Zero scale gives the soft hyphen a quad without size; its real scale remains in
    // unmodifiedScale.
    if (code == kSoftHyphen)
        s = 0.0f;
    // Applied to horizontal distances only, so a reduction of 0.1 narrows the text to 0.9 of its
    // width and leaves heights alone.
    const float k = 1.0f - t.m_WidthReduction;
    const float regularSpacing = Alive(t.m_CurrentFontAsset) ? t.m_CurrentFontAsset->regularSpacing : 0.0f;
    const bool whiteSpace = IsWhiteSpaceCode(code) || code == kZeroWidthSpace;
    // 9. Right to left.
    if (t.m_IsRightToLeft)
    {
        // Here the pen moves left before the quad is built, so the glyph lies to the left of the
        // previous position.
        t.m_PenX -= ((element.xAdvance * boldAdvanceFactor + t.m_CharacterSpacing + t.m_WordSpacing +
                      regularSpacing) *
                         s +
                     t.m_TagCharacterSpacing) *
                    k;
        if (whiteSpace)
            t.m_PenX -= t.m_WordSpacing * s;
    }
    // 10. Monospace.
    monoAdvance = 0.0f;
    if (t.m_TagMonoSpacing != 0.0f)
    {
        // Centres the glyph in its cell. With cell 20, xOffset 2, width 10 and both scales 1, the
        // shift is 10 - 7 = 3, so the glyph spans 5 to 15 of the 20.
        monoAdvance = (t.m_TagMonoSpacing * 0.5f - (element.xOffset + element.width * 0.5f) * s) * k;
        t.m_PenX += monoAdvance;
    }
    // 11. Style padding and bold.
    const bool bold =
        !sprite && !alternateTypeface && ((t.m_ActiveStyle | t.m_FontStyle) & kFontStyleBold) != 0;
    stylePadding = 0.0f;
    RazezAraruz::Material* material = t.m_CurrentMaterial;
    if (Alive(material) && material->HasProperty(TMP_ShaderUtilities::GradientScaleId))
    {
        const float gradientScale = material->GetFloat(TMP_ShaderUtilities::GradientScaleId);
        const float styleWeight = Alive(t.m_CurrentFontAsset) ? (bold ? t.m_CurrentFontAsset->boldStyle
                                                                      : t.m_CurrentFontAsset->regularStyle)
                                                              : 0.0f;
        stylePadding =
            styleWeight / 4.0f * gradientScale * material->GetFloat(TMP_ShaderUtilities::ScaleRatioAId);
        // Keeps the two paddings together within the gradient scale. With style weight 0.75,
        // gradient scale 10 and ratio 1 the style part is 1.875, so a padding of 9 drops to 8.125.
        if (stylePadding + padding > gradientScale)
            padding = gradientScale - stylePadding;
    }
    // Bold spacing is a percentage: 7 gives a factor of 1.07.
    boldAdvanceFactor =
        bold && Alive(t.m_CurrentFontAsset) ? 1.0f + t.m_CurrentFontAsset->boldSpacing * 0.01f : 1.0f;
    // 12. The quad.
    const float baselineY = face->baseline * t.m_FontScale * t.m_ScaleMultiplier * face->scale;
    // The quad is larger than the glyph by the paddings. With pen 100, s 0.5, k 1, xOffset 2,
    // width 10, padding 4, style padding 1 and no kerning, the left edge is 98.5 and the right
    // 108.5, which is 2.5 beyond the glyph on each side.
    Vector3 topLeft{t.m_PenX + (element.xOffset - padding - stylePadding + adjustment.xPlacement) * s * k,
                    baselineY + (element.yOffset + padding + adjustment.yPlacement) * s - t.m_LineOffset +
                        t.m_BaselineOffset,
                    0.0f};
    Vector3 bottomLeft{topLeft.x, topLeft.y - (element.height + 2.0f * padding) * s, 0.0f};
    Vector3 topRight{topLeft.x + (element.width + 2.0f * padding + 2.0f * stylePadding) * s * k, topLeft.y,
                     0.0f};
    Vector3 bottomRight{topRight.x, bottomLeft.y, 0.0f};
    // 13. Italic.
    if (!sprite && !alternateTypeface && ((t.m_ActiveStyle | t.m_FontStyle) & kFontStyleItalic) != 0 &&
        Alive(t.m_CurrentFontAsset))
    {
        // The shift grows with the height above the baseline. Without padding and at scale 1,
        // italicStyle 35, yOffset 20 and height 25 move the top by 7 and the bottom, 5 below the
        // baseline, by -1.75.
        const float shear = t.m_CurrentFontAsset->italicStyle * 0.01f;
        const float top = shear * (element.yOffset + padding + stylePadding) * s;
        const float bottom = shear * (element.yOffset - element.height - padding - stylePadding) * s;
        topLeft.x += top;
        topRight.x += top;
        bottomLeft.x += bottom;
        bottomRight.x += bottom;
    }
    // 14. Character transform.
    if (t.m_CharTransformSet)
    {
        // Corners are transformed relative to the quad's centre and moved back, so a rotation
        // turns the character in place instead of around the text's origin.
        const Vector3 centre{(topRight.x + bottomLeft.x) * 0.5f, (topRight.y + bottomLeft.y) * 0.5f,
                             (topRight.z + bottomLeft.z) * 0.5f};
        for (Vector3* corner : {&topLeft, &bottomLeft, &topRight, &bottomRight})
        {
            const Vector3 moved = t.m_CharTransform.MultiplyPoint3x4(
                Vector3{corner->x - centre.x, corner->y - centre.y, corner->z - centre.z});
            *corner = Vector3{moved.x + centre.x, moved.y + centre.y, moved.z + centre.z};
        }
    }
    // 15.
    ci.topLeft = topLeft;
    ci.bottomLeft = bottomLeft;
    ci.topRight = topRight;
    ci.bottomRight = bottomRight;
    ci.origin = t.m_PenX;
    ci.baseline = baselineY - t.m_LineOffset + t.m_BaselineOffset;
    ci.aspectRatio = (topRight.x - bottomLeft.x) / (topLeft.y - bottomLeft.y);
    // 16. Metrics.
    const float metricScale = sprite ? ci.scale : s / smallCapsFactor;
    // Measured with the small-capitals factor divided out, so small capitals do not lower the
    // line. The line offset is left out here, which makes values comparable within a line, and is
    // subtracted only for the record.
    elementAscender = face->ascender * metricScale + t.m_BaselineOffset;
    ci.ascender = elementAscender - t.m_LineOffset;
    t.m_MaxLineAscender = std::max(t.m_MaxLineAscender, elementAscender);
    elementDescender = face->descender * metricScale + t.m_BaselineOffset;
    lineRelativeDescender = elementDescender - t.m_LineOffset;
    ci.descender = lineRelativeDescender;
    t.m_MaxLineDescender = std::min(t.m_MaxLineDescender, elementDescender);
    // A raised or lowered character counts towards the line with its full-size metrics. With
    // subSize 0.5, a scaled ascender of 40 counts as 80. The element's own values then become the
    // line's extremes so far.
    if ((t.m_ActiveStyle & (kFontStyleSuperscript | kFontStyleSubscript)) != 0 && face->subSize > 0.0f)
    {
        const float baseAscender = (elementAscender - t.m_BaselineOffset) / face->subSize;
        elementAscender = t.m_MaxLineAscender;
        t.m_MaxLineAscender = std::max(elementAscender, baseAscender);
        const float baseDescender = (elementDescender - t.m_BaselineOffset) / face->subSize;
        elementDescender = t.m_MaxLineDescender;
        t.m_MaxLineDescender = std::min(elementDescender, baseDescender);
    }
    // 17.
    if (t.m_LineNumber == 0 || t.m_NewPagePending)
    {
        t.m_MaxAscender = std::max(t.m_MaxAscender, elementAscender);
        t.m_MaxCapHeight = std::max(t.m_MaxCapHeight, face->capHeight * s / smallCapsFactor);
    }
    // A zero offset means the walk is still on a line that has not been moved down, so only such
    // lines contribute to the page's ascender.
    if (t.m_LineOffset == 0.0f)
        pageAscender = std::max(pageAscender, elementAscender);
    // 18. Visibility.
    ci.isVisible = false;
    // These spaces and sprites pass through the bounds test like drawn characters, since they take
    // up width and can overflow a line.
    const bool visible = code == kTab || code == kNoBreakSpace || code == kFigureSpace || sprite ||
                         !(IsWhiteSpaceCode(code) || code == kZeroWidthSpace);
    if (visible)
    {
        ci.isVisible = true;
        const RunEnd bounds = HorizontalBoundsTest();
        // Any other result means the test has settled this step, so the rest must not run on a
        // character that may no longer be current.
        if (bounds != RunEnd::Continue)
            return bounds;
        // Looked up again instead of reusing ci, so a change of position or storage during the
        // test cannot leave a stale reference.
        TMP_CharacterInfo& laid = Current();
        if (code == kTab || code == kFigureSpace || code == kNoBreakSpace)
        {
            // The character took part in the bounds test but draws nothing; it is counted as a
            // space and still moves the line's last visible index.
            laid.isVisible = false;
            t.m_LastVisibleCharOfLine = t.m_CharacterCount;
            Line().spaceCount += 1;
            t.m_TextInfo->spaceCount += 1;
            if (code == kNoBreakSpace)
                Line().noBreakSpaceCount += 1;
        }
        else if (laid.isVisible)
        {
            // With the override set, the text's own colour replaces the one chosen by tags.
            const Color32 color = t.m_OverrideColorTags ? t.m_Color32 : t.m_VertexColor;
            if (sprite)
                t.RecordSpriteQuad(color);
            else
                t.RecordGlyphQuad(padding, stylePadding, color);
        }
        if (laid.isVisible && code != kSoftHyphen)
        {
            // The first drawn character after a line start marks the line's visible beginning;
            // spaces leave the flag pending.
            if (lineStartPending)
            {
                lineStartPending = false;
                t.m_FirstVisibleCharOfLine = t.m_CharacterCount;
            }
            t.m_LineVisibleCount += 1;
            t.m_LastVisibleCharOfLine = t.m_CharacterCount;
        }
    }
    else if (code == kLineFeed ||
             (IsSeparatorCode(code) && code != kSoftHyphen && code != kZeroWidthSpace && code != kWordJoiner))
    {
        Line().spaceCount += 1;
        t.m_TextInfo->spaceCount += 1;
    }
    // 19. The line grew taller.
    ReadjustLine('B');
    // 20.
    TMP_CharacterInfo& laid = Current();
    // Written after the tests and the readjustment, so the record names the line the character
    // ended up on.
    laid.lineNumber = t.m_LineNumber;
    laid.pageNumber = t.m_PageNumber;
    TMP_LineInfo& line = Line();
    // A line feed, carriage return or ellipsis at the end of a longer line does not overwrite the
    // alignment its other characters set.
    if (!((code == kLineFeed || code == kCarriageReturn || code == kEllipsisCode) &&
          line.characterCount != 1))
        line.alignment = t.m_LineAlignment;
    // 21. Vertical bounds.
    const RunEnd vertical = VerticalBoundsTest();
    if (vertical != RunEnd::Continue)
        return vertical;
    // 22. Pen advance and line end.
    const RunEnd advance = AdvancePen();
    if (advance != RunEnd::Continue)
        return advance;
    // 23. Mesh extents.
    TMP_CharacterInfo& done = Current();
    // Invisible characters are left out, so trailing spaces do not widen the extents.
    if (done.isVisible)
    {
        TMP_Extents& x = t.m_MeshExtents;
        x.min = Vector2{std::min(x.min.x, done.bottomLeft.x), std::min(x.min.y, done.bottomLeft.y)};
        x.max = Vector2{std::max(x.max.x, done.topRight.x), std::max(x.max.y, done.topRight.y)};
    }
    // 24. Page records.
    if (t.m_OverflowMode == kOverflowPage && code != kCarriageReturn)
        RecordPage();
    // 25, 26.
    SaveBreakOpportunity();
    // Raised last, because the extents, page record and break state above still refer to this
    // character's index.
    t.m_CharacterCount += 1;
    return RunEnd::Continue;
}

RunEnd GenerationRun::AfterWalk()
{
    // This check comes before finishing, so a run that is to be repeated returns without
    // completing its geometry.
    const RunEnd grow = GrowAfterWalk();
    if (grow != RunEnd::Continue)
        return grow;
    // Cleared only when this run is final. SetUp does not touch the flag, so a rerun still finds
    // it.
    t.m_CharacterWrap = false;
    // Reached with codes present but no character laid out, for example a text made only of tags;
    // it ends like an empty one.
    if (t.m_CharacterCount == 0)
    {
        ClearAndFinish(true);
        return RunEnd::Done;
    }
    Finish();
    return RunEnd::Done;
}
} // namespace TextMesh
