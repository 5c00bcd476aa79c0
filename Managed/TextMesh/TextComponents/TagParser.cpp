// The rich-text tag parser: the scan into the tag buffer and its records, the finishing steps, and
// the style, colour, gradient, font, material and size tags (see TagParser.h).

#include "Managed/TextMesh/TextComponents/TagParser.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/TextComponents/TagParserDetail.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace tagdetail
{
// False when ParseNumber returns the kTagNoNumber marker; number then holds that marker and must
// not be used.
bool RecordNumber(const ScannedTag& tag, const TMP_TagAttribute& record, float& number)
{
    number = TMP_TextBase::ParseNumber(tag.buffer, record.valueStart, record.valueLength);
    return number != kTagNoNumber;
}

// The number is written even when its unit isn't allowed, so callers must go by the result.
bool TagNumber(const ScannedTag& tag, unsigned allowedUnits, float& number)
{
    return RecordNumber(tag, tag.Tag(), number) && UnitAllowed(tag, allowedUnits);
}

// One em is the tab width divided by the number of spaces in a tab, at the current scale: scale
// 0.5, tab width 80 and tab size 10 give 4. The face is that of m_FontAsset, not of a font chosen
// by a tag. A missing face or a tab size of 0 gives 0, which avoids the division.
float EmWidth(TMP_TextBase& text)
{
    TMP_FontAsset* font = text.m_FontAsset;
    if (!RazezAraruz::Object::IsAlive(font) || font->faceInfo == nullptr || font->tabSize == 0)
        return 0.0f;
    return text.m_FontScale * font->faceInfo->tabWidth / static_cast<float>(font->tabSize);
}

// Converts a tag's number to text units. With percentOf 300, a value of 50% gives 150; pixels pass
// through unchanged.
float InUnit(TMP_TextBase& text, const ScannedTag& tag, float number, float percentOf)
{
    switch (tag.unit)
    {
        case TMP_TagUnit::Em:
            return number * EmWidth(text);
        case TMP_TagUnit::Percent:
            return number * percentOf / 100.0f;
        case TMP_TagUnit::Pixels:
            break;
    }
    return number;
}

// Must run after each change of m_CurrentFontAsset or m_CurrentFontSize, since m_FontScale is
// derived from both. Size 36 with a face of point size 90 and scale 1 gives 0.4 in orthographic
// mode and 0.04 otherwise.
void RecomputeFontScale(TMP_TextBase& text)
{
    TMP_FontAsset* font = text.m_CurrentFontAsset;
    // Written as a negated comparison so that a NaN point size is turned away along with zero and
    // negative ones.
    if (!RazezAraruz::Object::IsAlive(font) || font->faceInfo == nullptr ||
        !(font->faceInfo->pointSize > 0.0f))
        return; // no face to scale by: the scale stays
    const float space = text.m_Orthographic ? 1.0f : 0.1f;
    text.m_FontScale = text.m_CurrentFontSize / font->faceInfo->pointSize * font->faceInfo->scale * space;
}

scripting::String* TagAssetPath(scripting::String* folder, const ScannedTag& tag,
                                const TMP_TagAttribute& record)
{
    // Without settings there is no folder for tag-named assets (never the whole resource tree).
    if (folder == nullptr || TMP_Settings::TryGetCurrent() == nullptr)
        return nullptr;
    // The value is appended without a separator, so the folder must end in its own: "Fonts/" and
    // "Title" make "Fonts/Title".
    std::u16string path(scripting::StringChars(folder),
                        static_cast<std::size_t>(scripting::StringLength(folder)));
    // The bounds test keeps the copy inside the characters scanned for this tag.
    if (record.valueStart > 0 && record.valueLength > 0 &&
        record.valueStart + record.valueLength <= tag.length)
        path.append(tag.units + record.valueStart, static_cast<std::size_t>(record.valueLength));
    return scripting::StringNewUtf16(path.data(), path.size());
}

namespace
{
constexpr float kNoBaseline = 0.0f;

// Styles are counted so that equal tags can nest: after two opening bold tags the first closing
// one leaves a count of 1 and the text stays bold; the second brings it to 0 and clears the bit.
void SetStyle(TMP_TextBase& text, std::int32_t style)
{
    text.m_ActiveStyle |= style;
    text.m_StyleCounters.Add(style);
}

void ReleaseStyle(TMP_TextBase& text, std::int32_t style)
{
    if (text.m_StyleCounters.Remove(style) == 0)
        text.m_ActiveStyle &= ~style;
}

// A colour's alpha is never raised above the vertex colour's.
RazezAraruz::Color32 UnderVertexAlpha(TMP_TextBase& text, RazezAraruz::Color32 color)
{
    // With a vertex alpha of 128, a colour of alpha 255 comes out at 128, while one of alpha 64
    // keeps its 64.
    if (text.m_VertexColor.a < color.a)
        color.a = text.m_VertexColor.a;
    return color;
}

bool IsColorAttribute(std::int32_t nameHash)
{
    return nameHash == TagName::Color || nameHash == TagName::ColorUpper;
}

// The decoration colour of an underline or strikethrough tag: its "color" attribute, else the
// vertex colour.
RazezAraruz::Color32 DecorationColor(TMP_TextBase& text, const ScannedTag& tag)
{
    // Record 0 is the tag itself and record 1 its first attribute, the only one looked at. For "u
    // color=#FF0000" record 1 has the name "color" and a value of 7 characters starting at index
    // 8, the # sign.
    const TMP_TagAttribute& attribute = tag.records[1];
    if (!IsColorAttribute(attribute.nameHash))
        return text.m_VertexColor;
    return UnderVertexAlpha(
        text, TMP_TextBase::ColorFromHex(tag.buffer, attribute.valueStart, attribute.valueLength));
}

// Compares hashes, not text. The colour is written only on a match.
bool NamedColor(std::int32_t valueHash, RazezAraruz::Color32& color)
{
    struct Named
    {
        std::int32_t hash;
        RazezAraruz::Color32 color;
    };
    static constexpr Named kNames[] = {
        {TagValue::Red, {255, 0, 0, 255}},       {TagValue::Blue, {0, 0, 255, 255}},
        {TagValue::Black, {0, 0, 0, 255}},       {TagValue::Green, {0, 255, 0, 255}},
        {TagValue::White, {255, 255, 255, 255}}, {TagValue::Yellow, {255, 235, 4, 255}},
        {TagValue::Orange, {255, 128, 0, 255}},  {TagValue::Purple, {160, 32, 240, 255}},
    };
    for (const Named& named : kNames)
    {
        if (named.hash == valueHash)
        {
            color = named.color;
            return true;
        }
    }
    return false;
}

TagAnswer ColorTag(TMP_TextBase& text, const ScannedTag& tag)
{
    RazezAraruz::Color32 color{};
    const std::int32_t n = tag.length;
    // "color=#" takes 7 characters, so these lengths stand for 3, 4, 6 or 8 hex digits after it.
    // The length test comes first and guarantees that index 6 exists. Other values, such as
    // "color=red" with 9 characters, are tried as names.
    if ((n == 10 || n == 11 || n == 13 || n == 15) && tag.units[6] == u'#')
        color = TMP_TextBase::ColorFromTag(tag.buffer, n);
    else if (!NamedColor(tag.Tag().valueHash, color))
        return TagAnswer::Invalid;
    text.m_VertexColor = color;
    // The new colour is pushed as well as set, so the matching closing tag can drop it and return
    // to the one before.
    text.m_ColorStack.Add(color);
    return TagAnswer::Valid;
}

TagAnswer AlphaTag(TMP_TextBase& text, const ScannedTag& tag)
{
    // The # sign and two digits.
    if (tag.Tag().valueLength != 3)
        return TagAnswer::Invalid;
    // In "alpha=#80" the digits are at index 7 and 8, giving 8 * 16 + 0 = 128. Only the current
    // colour changes, not the stack, so the next closing colour tag brings back a colour with its
    // own alpha.
    text.m_VertexColor.a = static_cast<std::uint8_t>(TMP_TextBase::HexDigitValue(tag.units[7]) * 16 +
                                                     TMP_TextBase::HexDigitValue(tag.units[8]));
    return TagAnswer::Valid;
}

// Asks the registry by the value's hash first and loads only on a miss. An entry whose gradient
// has been destroyed counts as a miss and is registered again with the loaded one.
TagAnswer GradientTag(TMP_TextBase& text, const ScannedTag& tag)
{
    const std::int32_t hash = tag.Tag().valueHash;
    TMP_ColorGradient* gradient = nullptr;
    if (!TMP_MaterialReferenceManager::TryGetColorGradient(hash, &gradient) ||
        !RazezAraruz::Object::IsAlive(gradient))
    {
        gradient = LoadTagAsset<TMP_ColorGradient>(TMP_Settings::get_gradientResourcePath(), tag, tag.Tag());
        if (gradient == nullptr)
            return TagAnswer::Invalid;
        TMP_MaterialReferenceManager::RegisterColorGradient(hash, gradient);
    }
    text.m_CurrentGradient = gradient;
    text.m_GradientStack.Add(gradient);
    return TagAnswer::Valid;
}

// The text's first material reference (its main font and material).
MaterialReference* MainReference(TMP_TextBase& text)
{
    if (scripting::ArrayLength(text.m_MaterialReferences) == 0)
        return nullptr;
    return &scripting::ArrayData<MaterialReference>(text.m_MaterialReferences)[0];
}

bool IsDefaultValue(std::int32_t valueHash)
{
    return valueHash == TagValue::Default || valueHash == TagValue::DefaultUpper;
}

// A material named by a record: registered, else loaded under the font resource path and registered.
RazezAraruz::Material* NamedMaterial(const ScannedTag& tag, const TMP_TagAttribute& record)
{
    RazezAraruz::Material* material = nullptr;
    if (TMP_MaterialReferenceManager::TryGetMaterial(record.valueHash, &material) &&
        RazezAraruz::Object::IsAlive(material))
        return material;
    material = LoadTagAsset<RazezAraruz::Material>(TMP_Settings::get_fontResourcePath(), tag, record);
    // Registering saves later tags with this value the load. A failed load is not remembered, so
    // each further tag with that name tries again.
    if (material != nullptr)
        TMP_MaterialReferenceManager::RegisterFontMaterial(record.valueHash, material);
    return material;
}

TMP_FontAsset* NamedFont(const ScannedTag& tag)
{
    TMP_FontAsset* font = nullptr;
    if (TMP_MaterialReferenceManager::TryGetFontAsset(tag.Tag().valueHash, &font) &&
        RazezAraruz::Object::IsAlive(font))
        return font;
    font = LoadTagAsset<TMP_FontAsset>(TMP_Settings::get_fontResourcePath(), tag, tag.Tag());
    if (font != nullptr)
        TMP_MaterialReferenceManager::RegisterFontAsset(font);
    return font;
}

// Every check that can refuse the tag comes before the first change to the text, so an invalid tag
// leaves font, material and scale as they were. The default value goes back to reference 0, the
// text's main font and material, and pushes it like any other, so a closing tag still has an entry
// to remove.
TagAnswer FontTag(TMP_TextBase& text, const ScannedTag& tag)
{
    if (IsDefaultValue(tag.Tag().valueHash))
    {
        MaterialReference* main = MainReference(text);
        if (main == nullptr)
            return TagAnswer::Invalid;
        text.m_CurrentFontAsset = main->fontAsset;
        text.m_CurrentMaterial = main->material;
        text.m_CurrentMaterialIndex = 0;
        RecomputeFontScale(text);
        text.m_MaterialStack.Add(*main);
        return TagAnswer::Valid;
    }
    TMP_FontAsset* font = NamedFont(tag);
    if (font == nullptr)
        return TagAnswer::Invalid;
    const TMP_TagAttribute& attribute = tag.records[1];
    if (attribute.nameHash == 0 && attribute.valueHash == 0)
        text.m_CurrentMaterial = font->material;
    else
    {
        if (attribute.nameHash != TagName::Material && attribute.nameHash != TagName::MaterialUpper)
            return TagAnswer::Invalid;
        RazezAraruz::Material* material = NamedMaterial(tag, attribute);
        if (material == nullptr)
            return TagAnswer::Invalid;
        text.m_CurrentMaterial = material;
    }
    // Finds the reference for this material and font or adds one; the index tells which sub-mesh
    // will draw the characters that follow.
    text.m_CurrentMaterialIndex = MaterialReference::FindOrAddFontMaterial(
        text.m_CurrentMaterial, font, text.m_MaterialReferences, text.m_MaterialIndexById);
    // The array is read only after the call above, which may have added the entry at this index.
    text.m_MaterialStack.Add(
        scripting::ArrayData<MaterialReference>(text.m_MaterialReferences)[text.m_CurrentMaterialIndex]);
    text.m_CurrentFontAsset = font;
    // Comes after the font is set, because the scale is taken from m_CurrentFontAsset.
    RecomputeFontScale(text);
    return TagAnswer::Valid;
}

// Works like FontTag but leaves the font, and with it the scale, unchanged. It pushes to the same
// stack, so font and material tags must be closed in the reverse order of opening to restore the
// right reference.
TagAnswer MaterialTag(TMP_TextBase& text, const ScannedTag& tag)
{
    if (IsDefaultValue(tag.Tag().valueHash))
    {
        MaterialReference* main = MainReference(text);
        if (main == nullptr)
            return TagAnswer::Invalid;
        text.m_CurrentMaterial = main->material;
        text.m_CurrentMaterialIndex = 0;
        text.m_MaterialStack.Add(*main);
        return TagAnswer::Valid;
    }
    RazezAraruz::Material* material = NamedMaterial(tag, tag.Tag());
    if (material == nullptr)
        return TagAnswer::Invalid;
    text.m_CurrentMaterial = material;
    text.m_CurrentMaterialIndex = MaterialReference::FindOrAddFontMaterial(
        material, text.m_CurrentFontAsset, text.m_MaterialReferences, text.m_MaterialIndexById);
    text.m_MaterialStack.Add(
        scripting::ArrayData<MaterialReference>(text.m_MaterialReferences)[text.m_CurrentMaterialIndex]);
    return TagAnswer::Valid;
}

// Closing "font" (restoreFont) or "material": the previous reference.
TagAnswer RestoreMaterial(TMP_TextBase& text, bool restoreFont)
{
    // Remove drops the entry of the tag being closed and hands back the one now current.
    const MaterialReference previous = text.m_MaterialStack.Remove();
    if (restoreFont)
        text.m_CurrentFontAsset = previous.fontAsset;
    text.m_CurrentMaterial = previous.material;
    text.m_CurrentMaterialIndex = previous.index;
    // A closing material tag skips this: its opening tag changed neither font nor size.
    if (restoreFont)
        RecomputeFontScale(text);
    return TagAnswer::Valid;
}

TagAnswer FontWeightTag(TMP_TextBase& text, const ScannedTag& tag)
{
    float number = 0.0f;
    if (!RecordNumber(tag, tag.Tag(), number))
        return TagAnswer::Invalid;
    // When the whole text is bold the tag is accepted but has no effect.
    if ((text.m_FontStyle & kFontStyleBold) != 0)
        return TagAnswer::Valid;
    // Bold is taken off first, so weight 300 inside a bold run shows as light; only 700 puts it
    // back.
    text.m_ActiveStyle &= ~kFontStyleBold;
    // The fraction is cut off, so 700.9 counts as 700.
    const std::int32_t weight = TruncateToInt32(number);
    switch (weight)
    {
        case 100:
        case 200:
        case 300:
        case 400:
        case 500:
        case 600:
        case 800:
        case 900:
            text.m_CurrentFontWeight = weight;
            break;
        case 700:
            text.m_CurrentFontWeight = 700;
            text.m_ActiveStyle |= kFontStyleBold;
            break;
        // Any other number, such as 450, keeps the current weight. It is still pushed below, so
        // the closing tag has its entry to remove.
        default:
            break;
    }
    text.m_FontWeightStack.Add(text.m_CurrentFontWeight);
    return TagAnswer::Valid;
}

// Sizes are relative to the text's own m_FontSize, not to an enclosing size tag. With 36 as that
// size, 50% gives 18, 1.5em gives 54, +10 gives 46 and a plain 24 gives 24; a +10 inside another
// +10 is 46 again.
TagAnswer SizeTag(TMP_TextBase& text, const ScannedTag& tag)
{
    float number = 0.0f;
    if (!TagNumber(tag, kAnyUnit, number))
        return TagAnswer::Invalid;
    switch (tag.unit)
    {
        case TMP_TagUnit::Percent:
            text.m_CurrentFontSize = text.m_FontSize * number / 100.0f;
            break;
        case TMP_TagUnit::Em:
            text.m_CurrentFontSize = text.m_FontSize * number;
            break;
        case TMP_TagUnit::Pixels:
            // "size=" takes 5 characters, so index 5 holds the first one of the value, where a
            // sign makes the number an offset.
            text.m_CurrentFontSize =
                tag.units[5] == u'+' || tag.units[5] == u'-' ? text.m_FontSize + number : number;
            break;
    }
    text.m_FontSizeStack.Add(text.m_CurrentFontSize);
    RecomputeFontScale(text);
    return TagAnswer::Valid;
}

TMP_FaceInfo* CurrentFace(TMP_TextBase& text)
{
    TMP_FontAsset* font = text.m_CurrentFontAsset;
    return RazezAraruz::Object::IsAlive(font) ? font->faceInfo : nullptr;
}

// The glyph scale of superscript and subscript: the face's sub size, 1 when it has none.
float SubScale(TMP_FaceInfo* face)
{
    const float factor = face != nullptr ? face->subSize : 1.0f;
    // A sub size of 0 or less would make the glyphs vanish and ScriptEndTag divide by zero, so it
    // counts as 1.
    return factor > 0.0f ? factor : 1.0f;
}

// Superscript and subscript: the face's sub size scales the glyphs, the offset moves the baseline.
TagAnswer ScriptTag(TMP_TextBase& text, std::int32_t style)
{
    TMP_FaceInfo* face = CurrentFace(text);
    const float offset = face == nullptr                  ? kNoBaseline
                         : style == kFontStyleSuperscript ? face->superscriptOffset
                                                          : face->subscriptOffset;
    // The multiplier changes before the offset is applied, so the offset is measured at the
    // reduced size. With sub size 0.5, offset 20 and font scale 1, the first superscript moves the
    // baseline from 0 to 10; one nested in it adds 20 * 0.25 and reaches 15.
    text.m_ScaleMultiplier *= SubScale(face);
    // The baseline is saved before it moves, so that the closing tag can put it back exactly.
    text.m_BaselineOffsetStack.Push(text.m_BaselineOffset);
    text.m_BaselineOffset += offset * text.m_FontScale * text.m_ScaleMultiplier;
    SetStyle(text, style);
    return TagAnswer::Valid;
}

// A closing tag without an open one of its style changes nothing, but it is still valid and so
// consumed.
TagAnswer ScriptEndTag(TMP_TextBase& text, std::int32_t style)
{
    if ((text.m_ActiveStyle & style) == 0)
        return TagAnswer::Valid;
    if (text.m_ScaleMultiplier < 1.0f)
    {
        text.m_BaselineOffset = text.m_BaselineOffsetStack.Pop();
        // Undoes the multiplication of ScriptTag: on leaving the inner of two nested superscripts,
        // 0.25 / 0.5 gives 0.5 again.
        text.m_ScaleMultiplier /= SubScale(CurrentFace(text));
    }
    ReleaseStyle(text, style);
    return TagAnswer::Valid;
}

TagAnswer DecorationTag(TMP_TextBase& text, const ScannedTag& tag, std::int32_t style)
{
    // The style counter goes up for each opening tag, matching the ReleaseStyle of the closing one
    // in ApplyStyleTag.
    SetStyle(text, style);
    const RazezAraruz::Color32 color = DecorationColor(text, tag);
    if (style == kFontStyleUnderline)
    {
        text.m_UnderlineColor = color;
        text.m_UnderlineColorStack.Add(color);
    }
    else
    {
        text.m_StrikethroughColor = color;
        text.m_StrikethroughColorStack.Add(color);
    }
    return TagAnswer::Valid;
}
} // namespace

// Finds the tag by the hash of its name, where each name has a lower-case and an upper-case entry.
// Unknown lets FinishTag try the layout tags next, whereas Invalid means the name is known but its
// value can't be used, which ends the attempt.
TagAnswer ApplyStyleTag(TMP_TextBase& text, const ScannedTag& tag)
{
    using namespace TagName;
    switch (tag.NameHash())
    {
        case Bold:
        case BoldUpper:
            SetStyle(text, kFontStyleBold);
            text.m_CurrentFontWeight = 700;
            text.m_FontWeightStack.Add(700);
            return TagAnswer::Valid;
        case BoldEnd:
        case BoldEndUpper:
            // A style set for the whole text in m_FontStyle must outlast the tags: in a bold text,
            // a closing bold tag doesn't turn the rest regular. Underline, strikethrough and
            // highlight are guarded in the same way.
            if ((text.m_FontStyle & kFontStyleBold) == 0)
            {
                text.m_CurrentFontWeight = text.m_FontWeightStack.Remove();
                ReleaseStyle(text, kFontStyleBold);
            }
            return TagAnswer::Valid;
        case Italic:
        case ItalicUpper:
            SetStyle(text, kFontStyleItalic);
            return TagAnswer::Valid;
        case ItalicEnd:
        case ItalicEndUpper:
            ReleaseStyle(text, kFontStyleItalic);
            return TagAnswer::Valid;
        case Underline:
        case UnderlineUpper:
            return DecorationTag(text, tag, kFontStyleUnderline);
        case UnderlineEnd:
        case UnderlineEndUpper:
            if ((text.m_FontStyle & kFontStyleUnderline) == 0)
            {
                text.m_UnderlineColor = text.m_UnderlineColorStack.Remove();
                ReleaseStyle(text, kFontStyleUnderline);
            }
            return TagAnswer::Valid;
        case Strike:
        case StrikeUpper:
            return DecorationTag(text, tag, kFontStyleStrikethrough);
        case StrikeEnd:
        case StrikeEndUpper:
            // The strikethrough colour stays with its stack (an inner colour outlives its tag).
            if ((text.m_FontStyle & kFontStyleStrikethrough) == 0)
                ReleaseStyle(text, kFontStyleStrikethrough);
            return TagAnswer::Valid;
        case Mark:
        case MarkUpper:
        {
            SetStyle(text, kFontStyleHighlight);
            // The highlight colour is the tag's own value in record 0, unlike an underline's,
            // which is an attribute in record 1.
            const TMP_TagAttribute& value = tag.Tag();
            text.m_HighlightColor = UnderVertexAlpha(
                text, TMP_TextBase::ColorFromHex(tag.buffer, value.valueStart, value.valueLength));
            text.m_HighlightColorStack.Add(text.m_HighlightColor);
            return TagAnswer::Valid;
        }
        case MarkEnd:
        case MarkEndUpper:
            if ((text.m_FontStyle & kFontStyleHighlight) == 0)
            {
                text.m_HighlightColor = text.m_HighlightColorStack.Remove();
                ReleaseStyle(text, kFontStyleHighlight);
            }
            return TagAnswer::Valid;
        case Sup:
        case SupUpper:
            return ScriptTag(text, kFontStyleSuperscript);
        case SupEnd:
        case SupEndUpper:
            return ScriptEndTag(text, kFontStyleSuperscript);
        case Sub:
        case SubUpper:
            return ScriptTag(text, kFontStyleSubscript);
        case SubEnd:
        case SubEndUpper:
            return ScriptEndTag(text, kFontStyleSubscript);
        case Lowercase:
        case LowercaseUpper:
            SetStyle(text, kFontStyleLowercase);
            return TagAnswer::Valid;
        case LowercaseEnd:
        case LowercaseEndUpper:
            ReleaseStyle(text, kFontStyleLowercase);
            return TagAnswer::Valid;
        case Uppercase:
        case UppercaseUpper:
        // Both names set the same style bit and counter, so a closing tag of one also closes the
        // other.
        case AllCaps:
        case AllCapsUpper:
            SetStyle(text, kFontStyleUppercase);
            return TagAnswer::Valid;
        case UppercaseEnd:
        case UppercaseEndUpper:
        case AllCapsEnd:
        case AllCapsEndUpper:
            ReleaseStyle(text, kFontStyleUppercase);
            return TagAnswer::Valid;
        case SmallCaps:
        case SmallCapsUpper:
            SetStyle(text, kFontStyleSmallCaps);
            return TagAnswer::Valid;
        case SmallCapsEnd:
        case SmallCapsEndUpper:
            ReleaseStyle(text, kFontStyleSmallCaps);
            return TagAnswer::Valid;
        case Color:
        case ColorUpper:
            return ColorTag(text, tag);
        case ColorEnd:
        case ColorEndUpper:
            text.m_VertexColor = text.m_ColorStack.Remove();
            return TagAnswer::Valid;
        case Alpha:
        case AlphaUpper:
            return AlphaTag(text, tag);
        case Gradient:
        case GradientUpper:
            return GradientTag(text, tag);
        case GradientEnd:
        case GradientEndUpper:
            text.m_CurrentGradient = text.m_GradientStack.Remove();
            return TagAnswer::Valid;
        case Font:
        case FontUpper:
            return FontTag(text, tag);
        case FontEnd:
        case FontEndUpper:
            return RestoreMaterial(text, true);
        case Material:
        case MaterialUpper:
            return MaterialTag(text, tag);
        case MaterialEnd:
        case MaterialEndUpper:
            // False keeps the current font and scale; only the material goes back.
            return RestoreMaterial(text, false);
        case FontWeight:
        case FontWeightUpper:
            return FontWeightTag(text, tag);
        case FontWeightEnd:
        case FontWeightEndUpper:
            text.m_CurrentFontWeight = text.m_FontWeightStack.Remove();
            if (text.m_CurrentFontWeight == 400)
                text.m_ActiveStyle &= ~kFontStyleBold;
            return TagAnswer::Valid;
        case Size:
        case SizeUpper:
            return SizeTag(text, tag);
        case SizeEnd:
        case SizeEndUpper:
            text.m_CurrentFontSize = text.m_FontSizeStack.Remove();
            // The scale depends on the size just restored.
            RecomputeFontScale(text);
            return TagAnswer::Valid;
        case NoParse:
        case NoParseUpper:
            // From here on FinishTag refuses every tag except the closing no-parse tag.
            text.m_NoParse = true;
            return TagAnswer::Valid;
        default:
            return TagAnswer::Unknown;
    }
}
} // namespace tagdetail

namespace
{
using tagdetail::ScannedTag;
using tagdetail::TagAnswer;

// What the scanner does with the next character: hash it into the current record's name, take it
// into the record's value, or skip it until a space starts the next attribute's name.
enum class ScanPhase
{
    Name,
    Value,
    AfterValue,
};

bool IsNumberStart(std::int32_t c)
{
    // Signs and the point are included, so "-3" and ".5em" are scanned as numbers.
    return c == u'+' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
}

// The tag's effect once its closing bracket is met.
bool FinishTag(TMP_TextBase& text, const ScannedTag& tag)
{
    // The order of the tests matters: the no-parse state comes before all else, so nothing but its
    // closing tag can act while it is on. That closing tag is accepted even when no-parse is off.
    const std::int32_t name = tag.NameHash();
    const bool closesNoParse = name == TagName::NoParseEnd || name == TagName::NoParseEndUpper;
    if (text.m_NoParse && !closesNoParse)
        return false;
    if (closesNoParse)
    {
        text.m_NoParse = false;
        return true;
    }
    const std::int32_t n = tag.length;
    // The short colour form, a # sign with 3, 4, 6 or 8 hex digits and no name. The length test
    // comes first, so index 0 is known to hold a scanned character.
    if ((n == 4 || n == 5 || n == 7 || n == 9) && tag.units[0] == u'#')
    {
        text.m_VertexColor = TMP_TextBase::ColorFromTag(tag.buffer, n);
        text.m_ColorStack.Add(text.m_VertexColor);
        return true;
    }
    TagAnswer answer = tagdetail::ApplyStyleTag(text, tag);
    // Only an unknown name goes on to the layout tags; an invalid answer is final.
    if (answer == TagAnswer::Unknown)
        answer = tagdetail::ApplyLayoutTag(text, tag);
    return answer == TagAnswer::Valid;
}
} // namespace

// Scans one tag from start, the index just after its opening bracket, and applies it. On success
// end is the index of the closing bracket: for the codes of "a<b>c" and start 2, end is 3. On
// failure it returns false with end equal to start, so the caller can treat the bracket as plain
// text.
bool TMP_TextBase::ParseTag(scripting::Array* chars, std::int32_t start, std::int32_t& end)
{
    end = start;
    // The tag buffer has to be there at full size already; the record array, by contrast, is made
    // here when it is missing or too short.
    if (scripting::ArrayLength(m_TagBuffer) < static_cast<std::size_t>(kTagBufferLength))
        return false;
    if (scripting::ArrayLength(m_TagAttributes) < static_cast<std::size_t>(kTagAttributeCount))
        m_TagAttributes = scripting::collections::NewStorage(
            scripting::collections::ElementClassOf<TMP_TagAttribute>(), kTagAttributeCount);
    // Count and loop index are 64 bits wide, so the index can't overflow at the end of a very long
    // array.
    const auto codeCount = static_cast<std::int64_t>(scripting::ArrayLength(chars));
    if (start < 0)
        return false;
    // Null for an empty array. It is never read then, because the loop's first test, i >=
    // codeCount, already ends the scan.
    const std::int32_t* codes = codeCount > 0 ? scripting::ArrayData<std::int32_t>(chars) : nullptr;
    char16_t* buffer = scripting::ArrayData<char16_t>(m_TagBuffer);
    TMP_TagAttribute* records = scripting::ArrayData<TMP_TagAttribute>(m_TagAttributes);

    // n counts the characters in the buffer and r is the record being filled: 0 for the tag
    // itself, higher ones for its attributes.
    std::int32_t n = 0;
    std::int32_t r = 0;
    ScanPhase phase = ScanPhase::Name;
    TMP_TagValueKind kind = TMP_TagValueKind::None;
    // One unit serves the whole tag, and it is pixels unless a number ends in e or %.
    TMP_TagUnit unit = TMP_TagUnit::Pixels;
    bool spaceSeen = false;
    // Every record's name is cleared, not only the first few: the attribute walks stop at the first
    // record without a name, and a longer earlier tag must not lend this one its attributes.
    records[0] = TMP_TagAttribute{};
    for (std::int32_t k = 1; k < kTagAttributeCount; ++k)
        records[k].nameHash = 0;
    // Moves to the next record; a tag that would need a ninth one is invalid.
    auto nextRecord = [&]()
    {
        if (r + 1 >= kTagAttributeCount)
            return false;
        r += 1;
        records[r] = TMP_TagAttribute{};
        return true;
    };

    for (std::int64_t i = start;; ++i)
    {
        // The bounds test must come before codes[i] is read. The buffer test also keeps a place
        // for the terminating zero below, so the longest tag has kTagBufferLength - 1 characters.
        // A second opening bracket gives up this tag: in "a < b <i>" the first bracket stays text
        // and the second can still start a tag.
        if (i >= codeCount || codes[i] == 0 || n >= kTagBufferLength || codes[i] == u'<')
            return false;
        const std::int32_t c = codes[i];
        if (c == u'>')
        {
            buffer[n] = 0;
            const ScannedTag tag{m_TagBuffer, buffer, records, n, unit, start};
            if (!FinishTag(*this, tag))
                return false;
            // Written only after FinishTag has accepted the tag, so a refused one leaves end at
            // start.
            end = static_cast<std::int32_t>(i);
            return true;
        }
        buffer[n] = static_cast<char16_t>(c);
        // From here on the current character is at index n - 1.
        n += 1;
        TMP_TagAttribute& record = records[r];
        if (phase == ScanPhase::Value)
        {
            bool valueEnds = false;
            switch (kind)
            {
                case TMP_TagValueKind::None:
                    // The first character after the equals sign decides the kind of the whole
                    // value.
                    if (IsNumberStart(c) || c == u'#')
                    {
                        kind = c == u'#' ? TMP_TagValueKind::Colour : TMP_TagValueKind::Number;
                        record.valueKind = kind;
                        record.valueStart = n - 1;
                        record.valueLength += 1;
                    }
                    else if (c == u'"')
                    {
                        kind = TMP_TagValueKind::Text;
                        record.valueKind = kind;
                        // The quote itself is not part of the value, so it starts one further on
                        // and its length stays 0 for now.
                        record.valueStart = n;
                    }
                    else
                    {
                        kind = TMP_TagValueKind::Text;
                        record.valueKind = kind;
                        record.valueStart = n - 1;
                        // Only text values are hashed; numbers and colours are read later from the
                        // buffer by start and length.
                        record.valueHash = TagHashing::ValueStep(record.valueHash, c);
                        record.valueLength += 1;
                    }
                    break;
                case TMP_TagValueKind::Number:
                    // For "24px" the p ends the value with length 2 and the unit stays pixels; the
                    // x is then skipped. In "1.5em" the e does the same and sets the em unit, and
                    // the m is skipped.
                    if (c == u'p' || c == u'e' || c == u'%' || c == u' ')
                    {
                        if (c == u'e')
                            unit = TMP_TagUnit::Em;
                        else if (c == u'%')
                            unit = TMP_TagUnit::Percent;
                        valueEnds = true;
                    }
                    else
                        record.valueLength += 1;
                    break;
                case TMP_TagValueKind::Colour:
                    if (c == u' ')
                        valueEnds = true;
                    else
                        record.valueLength += 1;
                    break;
                case TMP_TagValueKind::Text:
                    // Only a quote ends a text value. Without quotes it runs to the closing
                    // bracket, spaces included, so a text value followed by an attribute has to be
                    // quoted.
                    if (c == u'"')
                        valueEnds = true;
                    else
                    {
                        record.valueHash = TagHashing::ValueStep(record.valueHash, c);
                        record.valueLength += 1;
                    }
                    break;
            }
            if (valueEnds)
            {
                if (!nextRecord())
                    return false;
                // The next value must choose its own kind from its first character.
                kind = TMP_TagValueKind::None;
                phase = ScanPhase::AfterValue;
            }
        }
        // Comes after the value switch, so the equals sign that follows a name is neither part of
        // the value nor, with the phase changed, hashed into the name below.
        if (c == u'=')
            phase = ScanPhase::Value;
        if (phase == ScanPhase::Name && c == u' ')
        {
            // A tag may have only one space that directly follows a bare name, so "<x y z>" is
            // refused at its second space. Spaces after a value don't count, because the phase is
            // no longer Name when they get here.
            if (spaceSeen)
                return false;
            spaceSeen = true;
            // Passing through AfterValue keeps this space out of the name hash; the last test of
            // the loop then returns the phase to Name for the next character.
            phase = ScanPhase::AfterValue;
            if (!nextRecord())
                return false;
        }
        if (phase == ScanPhase::Name)
            records[r].nameHash = TagHashing::NameStep(records[r].nameHash, c);
        // Also reached by a space that has just ended a number or a colour, so one space both
        // closes the value and starts the next name.
        if (phase == ScanPhase::AfterValue && c == u' ')
            phase = ScanPhase::Name;
    }
}
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TextMesh::TMP_TagValueKind, TextMesh::kTextMeshNamespace, "TMP_TagValueKind",
                     TextMesh::kTextMeshFileName)
{
}

namespace TextMesh
{
// Defines the record's listed members; the same list registers them in the block that follows, so
// the two stay in step.
#define SCRIPTING_MEMBERS_DEFINE TMP_TagAttribute
#include "Managed/TextMesh/TextComponents/TMP_TagAttribute.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TextMesh::TMP_TagAttribute, TextMesh::kTextMeshNamespace, "TMP_TagAttribute",
                     TextMesh::kTextMeshFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_TagAttribute.members.inc"
}
