// The rich-text tags of spacing, positions, widths, margins, indents, line height, baseline offset,
// alignment, no-break spans, pages, character transforms, links, actions and sprites, and the table
// markup accepted without a layout effect (see TagParser.h). Effects that must happen once per real
// layout (link records, action lines, the spacing correction, sprite animation) happen only while a
// layout pass has marked the parse with m_LayoutTagParse.

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/TextComponents/TagParserDetail.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh::tagdetail
{
namespace
{
// PageTag compares the text's overflow mode with this value; in every other mode the page tag does
// nothing.
constexpr std::int32_t kOverflowPage = 5;
// Written by the closing line-height tag to mean that no tag height is set. Zero could not mark
// this, because an em or percent height comes out as 0 when the font has no usable face.
constexpr float kUnsetLineHeight = -32767.0f;
// Alignment flags of the middle row by horizontal alignment.
constexpr std::int32_t kAlignLeft = 513;
// Like its neighbours, 512 plus one lower bit for the horizontal choice: 514 is 512 + 2, 516 is
// 512 + 4, 520 is 512 + 8 and 528 is 512 + 16. An align tag therefore replaces the row part of the
// alignment as well.
constexpr std::int32_t kAlignCenter = 514;
constexpr std::int32_t kAlignRight = 516;
constexpr std::int32_t kAlignJustified = 520;
constexpr std::int32_t kAlignFlush = 528;

void LogLine(const std::string& line)
{
    RazezAraruz::Debug::Log(scripting::StringNew(line.c_str()));
}

// Takes back the spacing that follows the last character, so that the closed span does not end in
// a gap. With the pen at 120 and a spacing of 5, the pen and the last character's advance both
// become 115.
TagAnswer CharacterSpacingEnd(TMP_TextBase& text)
{
    if (!text.m_LayoutTagParse)
        return TagAnswer::Valid;
    // With no character laid out yet there is no trailing spacing to take back and no record at
    // index count - 1.
    if (text.m_CharacterCount > 0)
    {
        text.m_PenX -= text.m_TagCharacterSpacing;
        TMP_TextInfo* info = text.m_TextInfo;
        const std::size_t last = static_cast<std::size_t>(text.m_CharacterCount - 1);
        if (info != nullptr && last < scripting::ArrayLength(info->characterInfo))
            scripting::ArrayData<TMP_CharacterInfo>(info->characterInfo)[last].advanceX = text.m_PenX;
    }
    // Cleared only after the correction above, which still needs the old spacing.
    text.m_TagCharacterSpacing = 0.0f;
    return TagAnswer::Valid;
}

// A tag that stores its number (in the allowed units) into one field.
TagAnswer StoreNumber(TMP_TextBase& text, const ScannedTag& tag, unsigned units, float percentOf,
                      float& field)
{
    float number = 0.0f;
    // A missing number or a unit outside the mask leaves the field as it was, so a refused tag
    // does not disturb the layout state. Callers that leave percent out of the mask can pass 0 for
    // percentOf, since it is then never used.
    if (!TagNumber(tag, units, number))
        return TagAnswer::Invalid;
    field = InUnit(text, tag, number, percentOf);
    return TagAnswer::Valid;
}

// The margin tags: percent of the width left beside the tag width; never negative.
TagAnswer MarginTag(TMP_TextBase& text, const ScannedTag& tag, bool left, bool right)
{
    float number = 0.0f;
    if (!TagNumber(tag, kAnyUnit, number))
        return TagAnswer::Invalid;
    // A tag width of -1 means that none is set, so it must count as 0 here; otherwise the base
    // would grow by one. With a margin width of 400 and a tag width of 100, a margin of 10% is 30.
    const float tagWidth = text.m_TagWidth == -1.0f ? 0.0f : text.m_TagWidth;
    float value = InUnit(text, tag, number, text.m_MarginWidth - tagWidth);
    if (value < 0.0f)
        value = 0.0f;
    if (left)
        text.m_MarginLeft = value;
    if (right)
        text.m_MarginRight = value;
    return TagAnswer::Valid;
}

// Here an em is the font's line height, not the width of a space as in InUnit. With a line height
// of 40 and a font scale of 0.5, 1.5em gives 1.5 x 40 x 0.5 = 30, and 150% gives the same 30. A
// number of 0 is refused.
TagAnswer LineHeightTag(TMP_TextBase& text, const ScannedTag& tag)
{
    float number = 0.0f;
    if (!TagNumber(tag, kAnyUnit, number) || number == 0.0f)
        return TagAnswer::Invalid;
    TMP_FontAsset* font = text.m_FontAsset;
    // Without a live font the line height counts as 0: the tag stays valid, pixel values still
    // work, and em or percent values store 0.
    const float lineHeight =
        RazezAraruz::Object::IsAlive(font) && font->faceInfo != nullptr ? font->faceInfo->lineHeight : 0.0f;
    switch (tag.unit)
    {
        case TMP_TagUnit::Pixels:
            text.m_TagLineHeight = number;
            break;
        case TMP_TagUnit::Em:
            text.m_TagLineHeight = number * lineHeight * text.m_FontScale;
            break;
        case TMP_TagUnit::Percent:
            text.m_TagLineHeight = text.m_FontScale * (lineHeight * number / 100.0f);
            break;
    }
    return TagAnswer::Valid;
}

// An em is the font's scaled ascender here, so InUnit is not used: 0.5em with an ascender of 30
// and a scale of 0.5 gives 7.5. Percent is refused, and negative numbers are stored as they are.
TagAnswer VerticalOffsetTag(TMP_TextBase& text, const ScannedTag& tag)
{
    float number = 0.0f;
    if (!TagNumber(tag, kPixels | kEm, number))
        return TagAnswer::Invalid;
    if (tag.unit == TMP_TagUnit::Em)
    {
        TMP_FontAsset* font = text.m_FontAsset;
        const float ascender =
            RazezAraruz::Object::IsAlive(font) && font->faceInfo != nullptr ? font->faceInfo->ascender : 0.0f;
        number = number * text.m_FontScale * ascender;
    }
    text.m_BaselineOffset = number;
    return TagAnswer::Valid;
}

TagAnswer AlignTag(TMP_TextBase& text, const ScannedTag& tag)
{
    std::int32_t alignment = 0;
    // Only the lower-case spellings of the values match, because the value hash keeps case;
    // another value makes the tag invalid before the alignment or its stack is touched.
    switch (tag.Tag().valueHash)
    {
        case TagValue::Left:
            alignment = kAlignLeft;
            break;
        case TagValue::Center:
            alignment = kAlignCenter;
            break;
        case TagValue::Right:
            alignment = kAlignRight;
            break;
        case TagValue::Justified:
            alignment = kAlignJustified;
            break;
        case TagValue::Flush:
            alignment = kAlignFlush;
            break;
        default:
            return TagAnswer::Invalid;
    }
    text.m_LineAlignment = alignment;
    // Pushed together with the current value, so that the closing tag can take the alignment to go
    // back to from the stack.
    text.m_LineAlignmentStack.Add(alignment);
    return TagAnswer::Valid;
}

TagAnswer PageTag(TMP_TextBase& text)
{
    // Still valid in the other overflow modes, so the tag is consumed instead of being drawn as
    // text.
    if (text.m_OverflowMode != kOverflowPage)
        return TagAnswer::Valid;
    // The new page starts like a new line at its top: the pen returns to both indents added
    // together and the line offset restarts at 0.
    text.m_PenX = text.m_LineIndent + text.m_Indent;
    text.m_LineOffset = 0.0f;
    text.m_PageNumber += 1;
    text.m_NewPagePending = true;
    return TagAnswer::Valid;
}

// The character transforms: a rotation about the view axis in degrees, or a horizontal scale, both
// about the character's origin. Built in place (the general translation-rotation-scale builder would
// go through the engine for every tag).
TagAnswer TransformTag(TMP_TextBase& text, const ScannedTag& tag, bool rotate)
{
    float number = 0.0f;
    // The number is read without looking at the unit, so a unit letter after it changes nothing.
    if (!RecordNumber(tag, tag.Tag(), number))
        return TagAnswer::Invalid;
    RazezAraruz::Matrix4x4 m = RazezAraruz::Matrix4x4::get_identity();
    if (rotate)
    {
        // The library's cosine and sine take radians. A rotation of 90 degrees gives c = 0 and s =
        // 1, which takes the point (1, 0) to (0, 1): positive angles turn counter-clockwise with y
        // pointing up.
        const double radians = static_cast<double>(number) * (3.14159265358979323846 / 180.0);
        const auto c = static_cast<float>(std::cos(radians));
        const auto s = static_cast<float>(std::sin(radians));
        m.m00 = c;
        m.m01 = -s;
        m.m10 = s;
        m.m11 = c;
    }
    else
        m.m00 = number;
    // There is one matrix for both tags, so a later transform tag replaces the earlier one and
    // does not combine with it: a scale inside a rotation leaves only the scale.
    text.m_CharTransform = m;
    text.m_CharTransformSet = true;
    return TagAnswer::Valid;
}

// Link records are written only in a marked layout parse outside the preferred pass. When this is
// false the link tags are still valid and are consumed, but leave the text info alone.
bool RecordsLinks(TMP_TextBase& text)
{
    return text.m_LayoutTagParse && !text.m_InPreferredPass && text.m_TextInfo != nullptr;
}

// Fills the slot just past the finished links without raising linkCount; LinkEndTag does that.
// Until then the record is not counted, and a second opening tag overwrites the same slot, so
// links do not nest.
TagAnswer LinkTag(TMP_TextBase& text, const ScannedTag& tag)
{
    if (!RecordsLinks(text))
        return TagAnswer::Valid;
    TMP_TextInfo* info = text.m_TextInfo;
    const std::int32_t k = info->linkCount;
    if (k < 0)
        return TagAnswer::Valid;
    // The array must be grown before the reference to the slot is taken below, as growing can put
    // a different array into linkInfo.
    if (scripting::ArrayLength(info->linkInfo) < static_cast<std::size_t>(k) + 1)
        TMP_ArrayGrowth::GrowTo<TMP_LinkInfo>(info->linkInfo, k + 1);
    const TMP_TagAttribute& id = tag.Tag();
    TMP_LinkInfo& link = scripting::ArrayData<TMP_LinkInfo>(info->linkInfo)[k];
    link.textComponent = &text;
    link.hashCode = id.valueHash;
    link.linkTextFirstCharacterIndex = text.m_CharacterCount;
    // valueStart counts from the start of the tag buffer, while the stored index refers to the
    // character codes, so the tag's own start is added: a tag starting at 11 with its value at
    // unit 5 gives 16.
    link.linkIdFirstCharacterIndex = tag.start + id.valueStart;
    link.linkIdLength = id.valueLength;
    link.CopyLinkId(tag.buffer, id.valueStart, id.valueLength);
    return TagAnswer::Valid;
}

// Completes the slot at linkCount and then raises the count, which makes it a finished link and
// moves the next opening tag on to a new slot.
TagAnswer LinkEndTag(TMP_TextBase& text)
{
    if (!RecordsLinks(text))
        return TagAnswer::Valid;
    TMP_TextInfo* info = text.m_TextInfo;
    const std::int32_t k = info->linkCount;
    // A closing tag can arrive without any opening tag having grown the array, so the slot must be
    // checked before it is used.
    if (k < 0 || static_cast<std::size_t>(k) >= scripting::ArrayLength(info->linkInfo))
        return TagAnswer::Valid;
    TMP_LinkInfo& link = scripting::ArrayData<TMP_LinkInfo>(info->linkInfo)[k];
    // The character count is one past the last character laid out, so the difference is the
    // length: opened at 4 and closed at 9, the link covers characters 4 to 8, which is 5.
    link.linkTextLength = text.m_CharacterCount - link.linkTextFirstCharacterIndex;
    info->linkCount += 1;
    return TagAnswer::Valid;
}

// The action is known only by the hash of its value text; that hash is what goes on the stack and
// into the log line.
TagAnswer ActionTag(TMP_TextBase& text, const ScannedTag& tag)
{
    if (!text.m_LayoutTagParse)
        return TagAnswer::Valid;
    const std::int32_t id = tag.Tag().valueHash;
    text.m_ActionStack.Add(id);
    LogLine("Text action " + std::to_string(id) + " opens at character " +
            std::to_string(text.m_CharacterCount));
    return TagAnswer::Valid;
}

TagAnswer ActionEndTag(TMP_TextBase& text)
{
    // The top of the stack has to be read before Remove below takes it off. The character named is
    // the last one inside the span: with a count of 8, the line says 7.
    if (text.m_LayoutTagParse)
        LogLine("Text action " + std::to_string(text.m_ActionStack.Top()) + " closes at character " +
                std::to_string(text.m_CharacterCount - 1));
    text.m_ActionStack.Remove();
    return TagAnswer::Valid;
}

// The width attribute of table markup, as a diagnostic line.
void LogWidth(const ScannedTag& tag, const TMP_TagAttribute& attribute)
{
    float number = 0.0f;
    if (!RecordNumber(tag, attribute, number))
        return;
    // The unit belongs to the whole tag, not to the single attribute.
    const char* unit = tag.unit == TMP_TagUnit::Pixels ? " px" : tag.unit == TMP_TagUnit::Em ? " em" : " %";
    LogLine("Table markup width " + std::to_string(number) + unit);
}

// The width attribute has the same name hash as the width tag, so the tag's constants serve for
// both.
bool IsWidthAttribute(std::int32_t nameHash)
{
    return nameHash == TagName::Width || nameHash == TagName::WidthUpper;
}

TagAnswer CellTag(const ScannedTag& tag)
{
    // Record 0 is the tag itself, so attributes start at 1. A name hash of 0 marks the first
    // unused record and ends the loop; the bound is tested first so that a tag using all eight
    // records does not read past them.
    for (std::int32_t k = 1; k < kTagAttributeCount && tag.records[k].nameHash != 0; ++k)
    {
        const TMP_TagAttribute& attribute = tag.records[k];
        if (attribute.nameHash == TagName::Align || attribute.nameHash == TagName::AlignUpper)
        {
            switch (attribute.valueHash)
            {
                case TagValue::Right:
                    LogLine("Table cell aligned right");
                    break;
                case TagValue::Left:
                    LogLine("Table cell aligned left");
                    break;
                case TagValue::Justified:
                    LogLine("Table cell justified");
                    break;
                case TagValue::Center:
                    LogLine("Table cell centred");
                    break;
                // Neither an unknown alignment nor an unknown attribute makes a cell tag invalid;
                // both are passed over.
                default:
                    break;
            }
        }
        else if (IsWidthAttribute(attribute.nameHash))
            LogWidth(tag, attribute);
    }
    return TagAnswer::Valid;
}

TagAnswer TableTag(const ScannedTag& tag)
{
    // Only the first attribute is looked at, so a width that follows another attribute is not
    // logged.
    if (IsWidthAttribute(tag.records[1].nameHash))
        LogWidth(tag, tag.records[1]);
    return TagAnswer::Valid;
}

// ---- Sprites ----

// The sprite asset a tag without a named asset uses: the text's, else the default one (the
// settings' default set, else the built-in set, kept once found).
TMP_SpriteAsset* DefaultSpriteAsset(TMP_TextBase& text)
{
    if (RazezAraruz::Object::IsAlive(text.m_SpriteAsset))
        return text.m_SpriteAsset;
    // The kept default is looked up again only once it is no longer alive, so most sprite tags
    // skip both lookups.
    if (!RazezAraruz::Object::IsAlive(text.m_DefaultSpriteAsset))
    {
        text.m_DefaultSpriteAsset = TMP_Settings::get_defaultSpriteSet();
        if (!RazezAraruz::Object::IsAlive(text.m_DefaultSpriteAsset))
            text.m_DefaultSpriteAsset = TMP_SpriteAsset::get_defaultSet();
    }
    // Turns a reference to a destroyed asset into a plain null, so that SpriteTag needs only a
    // null test.
    return RazezAraruz::Object::IsAlive(text.m_DefaultSpriteAsset) ? text.m_DefaultSpriteAsset : nullptr;
}

// Looks in the registry first and loads from the sprite resource folder only when the hash is not
// there or its asset is no longer alive. A failed load is not remembered, so the next tag with
// that name tries again.
TMP_SpriteAsset* NamedSpriteAsset(const ScannedTag& tag)
{
    const std::int32_t hash = tag.Tag().valueHash;
    TMP_SpriteAsset* asset = nullptr;
    if (TMP_MaterialReferenceManager::TryGetSpriteAsset(hash, &asset) && RazezAraruz::Object::IsAlive(asset))
        return asset;
    asset = LoadTagAsset<TMP_SpriteAsset>(TMP_Settings::get_spriteResourcePath(), tag, tag.Tag());
    // Registered under the same hash that the lookup above uses, so later tags with this name find
    // it without a load.
    if (asset != nullptr)
        TMP_MaterialReferenceManager::RegisterSpriteAsset(hash, asset);
    return asset;
}

// A missing asset or record list counts as no sprites, which makes SpriteIndexUsable refuse every
// index.
std::int32_t SpriteCount(TMP_SpriteAsset* asset)
{
    return asset != nullptr && asset->records != nullptr ? asset->records->GetCount() : 0;
}

// A sprite index is usable when it names a sprite of the asset: negative indices are refused as
// well as those past the last sprite.
bool SpriteIndexUsable(TMP_SpriteAsset* asset, std::int32_t index)
{
    return index >= 0 && index < SpriteCount(asset);
}

// One attribute of a sprite tag; false makes the tag invalid.
bool ApplySpriteAttribute(TMP_TextBase& text, const ScannedTag& tag, const TMP_TagAttribute& attribute)
{
    float number = 0.0f;
    switch (attribute.nameHash)
    {
        case TagName::Sprite:
        case TagName::SpriteUpper:
            // SpriteTag passes record 0 here too; its value has already been used as an asset name
            // or an index, so there is nothing left to apply.
            return true;
        case TagName::Color:
        case TagName::ColorUpper:
            text.m_SpriteColor =
                TMP_TextBase::ColorFromHex(tag.buffer, attribute.valueStart, attribute.valueLength);
            return true;
        case TagName::Index:
        case TagName::IndexUpper:
        {
            if (!RecordNumber(tag, attribute, number))
                return false;
            const std::int32_t index = TruncateToInt32(number);
            // Checked against the current sprite asset, which a name attribute earlier in the same
            // tag may have changed, so the order of the attributes matters.
            if (!SpriteIndexUsable(text.m_CurrentSpriteAsset, index))
                return false;
            text.m_SpriteIndex = index;
            return true;
        }
        case TagName::Name:
        case TagName::NameUpper:
        {
            std::int32_t index = -1;
            TMP_SpriteAsset* found =
                TMP_SpriteAsset::FindByNameHash(text.m_CurrentSpriteAsset, attribute.valueHash, true, &index);
            if (found == nullptr || index < 0)
                return false;
            // The search can answer with another asset than the one it started from. Asset and
            // index must change together, as the index means something only within the asset it
            // was found in.
            text.m_CurrentSpriteAsset = found;
            text.m_SpriteIndex = index;
            return true;
        }
        case TagName::Tint:
        case TagName::TintUpper:
            // A number other than 0 turns tinting on: 1 tints the sprite and 0 does not.
            text.m_TintSprite =
                TMP_TextBase::ParseNumber(tag.buffer, attribute.valueStart, attribute.valueLength) != 0.0f;
            return true;
        case TagName::Anim:
        case TagName::AnimUpper:
        {
            // The list reader stores at most the 16 values the array holds.
            const std::int32_t count = TMP_TextBase::ParseNumberList(tag.buffer, attribute.valueStart,
                                                                     attribute.valueLength, text.m_TagValues);
            // Exactly three numbers are needed: a list of 0,7,12 shows sprite 0 and hands 7 and 12
            // to the animator. Shorter and longer lists make the tag invalid.
            if (count != 3)
                return false;
            const float* values = scripting::ArrayData<float>(text.m_TagValues);
            const std::int32_t index = TruncateToInt32(values[0]);
            if (!SpriteIndexUsable(text.m_CurrentSpriteAsset, index))
                return false;
            text.m_SpriteIndex = index;
            // The index above is set in every parse, so each pass works with the same sprite; only
            // the animation itself waits for a marked layout parse. Without a live animator the
            // sprite simply stays still.
            if (text.m_LayoutTagParse)
            {
                TMP_SpriteFrameAnimator* animator = text.get_spriteAnimator();
                if (RazezAraruz::Object::IsAlive(animator))
                    animator->Animate(text.m_CharacterCount, text.m_CurrentSpriteAsset, index,
                                      TruncateToInt32(values[1]), TruncateToInt32(values[2]));
            }
            return true;
        }
        // One unknown attribute makes the whole sprite tag invalid.
        default:
            return false;
    }
}

// Chooses the asset first, then an index from the tag's own value, then applies the attributes,
// which may override both. The material and element type are changed only after every check has
// passed, so a refused tag leaves those two alone.
TagAnswer SpriteTag(TMP_TextBase& text, const ScannedTag& tag)
{
    // Cleared so that the index of an earlier sprite tag cannot pass the final check below.
    text.m_SpriteIndex = -1;
    const TMP_TagAttribute& own = tag.Tag();
    // Text and colour values both count as an asset name. A number is instead an index into the
    // default asset, and a tag with no value uses that asset as well.
    const bool named = own.valueKind != TMP_TagValueKind::None && own.valueKind != TMP_TagValueKind::Number;
    TMP_SpriteAsset* asset = named ? NamedSpriteAsset(tag) : DefaultSpriteAsset(text);
    if (asset == nullptr)
        return TagAnswer::Invalid;
    // Must be set before the attributes are applied, since they check and search against the
    // current sprite asset.
    text.m_CurrentSpriteAsset = asset;
    if (own.valueKind == TMP_TagValueKind::Number)
    {
        float number = 0.0f;
        if (!RecordNumber(tag, own, number))
            return TagAnswer::Invalid;
        const std::int32_t index = TruncateToInt32(number);
        if (!SpriteIndexUsable(asset, index))
            return TagAnswer::Invalid;
        text.m_SpriteIndex = index;
    }
    // Colour and tint go back to white and off before the attributes run, so nothing carries over
    // from the previous sprite and the tag's own attributes win.
    text.m_SpriteColor = RazezAraruz::Color32{255, 255, 255, 255};
    text.m_TintSprite = false;
    for (std::int32_t k = 0; k < kTagAttributeCount && tag.records[k].nameHash != 0; ++k)
    {
        if (!ApplySpriteAttribute(text, tag, tag.records[k]))
            return TagAnswer::Invalid;
    }
    // Catches a tag that named no sprite at all, such as one giving only an asset name, where the
    // index is still -1.
    if (text.m_SpriteIndex == -1 || !RazezAraruz::Object::IsAlive(text.m_CurrentSpriteAsset))
        return TagAnswer::Invalid;
    // The sprite is drawn with its asset's material, so the current material index moves to that
    // material's entry, which is added to the references when it is not there yet.
    text.m_CurrentMaterialIndex = MaterialReference::FindOrAddSpriteMaterial(
        text.m_CurrentSpriteAsset->material, text.m_CurrentSpriteAsset, text.m_MaterialReferences,
        text.m_MaterialIndexById);
    text.m_ElementType = kTextElementSprite;
    return TagAnswer::Valid;
}
} // namespace

// Chooses the effect from the name hash alone, with both spellings of a tag sharing one branch. A
// name outside this table is answered with Unknown, which is kept apart from Invalid, a known tag
// with an unusable value.
TagAnswer ApplyLayoutTag(TMP_TextBase& text, const ScannedTag& tag)
{
    using namespace TagName;
    switch (tag.NameHash())
    {
        case CSpace:
        case CSpaceUpper:
            return StoreNumber(text, tag, kPixels | kEm, 0.0f, text.m_TagCharacterSpacing);
        case CSpaceEnd:
        case CSpaceEndUpper:
            return CharacterSpacingEnd(text);
        case MSpace:
        case MSpaceUpper:
            return StoreNumber(text, tag, kPixels | kEm, 0.0f, text.m_TagMonoSpacing);
        case MSpaceEnd:
        case MSpaceEndUpper:
            text.m_TagMonoSpacing = 0.0f;
            return TagAnswer::Valid;
        case Space:
        case SpaceUpper:
        {
            // Starts at 0 and stays there when the number is refused, so adding it afterwards does
            // not move the pen for an invalid tag.
            float advance = 0.0f;
            const TagAnswer answer = StoreNumber(text, tag, kPixels | kEm, 0.0f, advance);
            text.m_PenX += advance;
            return answer;
        }
        case Pos:
        case PosUpper:
            // Writes the pen itself, so the position is absolute and not a step from where the pen
            // stands: 50% of a margin width of 400 puts it at 200.
            return StoreNumber(text, tag, kAnyUnit, text.m_MarginWidth, text.m_PenX);
        case PosEnd:
        case PosEndUpper:
            // Accepted only so that the closing tag is consumed; the pen stays where it is.
            return TagAnswer::Valid;
        case Width:
        case WidthUpper:
            return StoreNumber(text, tag, kPixels | kPercent, text.m_MarginWidth, text.m_TagWidth);
        case WidthEnd:
        case WidthEndUpper:
            // -1 stands for no tag width; MarginTag tests for exactly this value.
            text.m_TagWidth = -1.0f;
            return TagAnswer::Valid;
        case Indent:
        case IndentUpper:
        {
            const TagAnswer answer = StoreNumber(text, tag, kAnyUnit, text.m_MarginWidth, text.m_Indent);
            // Only a valid tag is pushed, as a refused one has no new indent to keep. The pen then
            // jumps to the indent itself, wherever it was on the line.
            if (answer == TagAnswer::Valid)
            {
                text.m_IndentStack.Add(text.m_Indent);
                text.m_PenX = text.m_Indent;
            }
            return answer;
        }
        case IndentEnd:
        case IndentEndUpper:
            // The indent that becomes current is the one the stack returns; the pen does not move,
            // so text already on the line is unaffected.
            text.m_Indent = text.m_IndentStack.Remove();
            return TagAnswer::Valid;
        case LineIndent:
        case LineIndentUpper:
        {
            const TagAnswer answer = StoreNumber(text, tag, kAnyUnit, text.m_MarginWidth, text.m_LineIndent);
            // Unlike the indent tag, this one adds to the pen: from 10, a line indent of 20 moves
            // it to 30.
            if (answer == TagAnswer::Valid)
                text.m_PenX += text.m_LineIndent;
            return answer;
        }
        case LineIndentEnd:
        case LineIndentEndUpper:
            text.m_LineIndent = 0.0f;
            return TagAnswer::Valid;
        case LineHeight:
        case LineHeightUpper:
            return LineHeightTag(text, tag);
        case LineHeightEnd:
        case LineHeightEndUpper:
            text.m_TagLineHeight = kUnsetLineHeight;
            return TagAnswer::Valid;
        case Margin:
        case MarginUpper:
            return MarginTag(text, tag, true, true);
        case MarginEnd:
        case MarginEndUpper:
            // Clears both sides, whichever of the three margin tags set them.
            text.m_MarginLeft = 0.0f;
            text.m_MarginRight = 0.0f;
            return TagAnswer::Valid;
        case MarginLeft:
        case MarginLeftUpper:
            return MarginTag(text, tag, true, false);
        case MarginRight:
        case MarginRightUpper:
            return MarginTag(text, tag, false, true);
        case VOffset:
        case VOffsetUpper:
            return VerticalOffsetTag(text, tag);
        case VOffsetEnd:
        case VOffsetEndUpper:
            text.m_BaselineOffset = 0.0f;
            return TagAnswer::Valid;
        case Align:
        case AlignUpper:
            return AlignTag(text, tag);
        case AlignEnd:
        case AlignEndUpper:
            text.m_LineAlignment = text.m_LineAlignmentStack.Remove();
            return TagAnswer::Valid;
        case NoBreak:
        case NoBreakUpper:
            // A flag and not a counter, so the first closing tag ends the span however many
            // opening tags came before it.
            text.m_InNoBreak = true;
            return TagAnswer::Valid;
        case NoBreakEnd:
        case NoBreakEndUpper:
            text.m_InNoBreak = false;
            return TagAnswer::Valid;
        case Page:
        case PageUpper:
            return PageTag(text);
        case Rotate:
        case RotateUpper:
            return TransformTag(text, tag, true);
        case Scale:
        case ScaleUpper:
            return TransformTag(text, tag, false);
        case RotateEnd:
        case RotateEndUpper:
        case ScaleEnd:
        case ScaleEndUpper:
            // Either closing tag ends whichever transform is active, as both share the one flag.
            // The matrix keeps its old contents.
            text.m_CharTransformSet = false;
            return TagAnswer::Valid;
        case Link:
        case LinkUpper:
            return LinkTag(text, tag);
        case LinkEnd:
        case LinkEndUpper:
            return LinkEndTag(text);
        case Action:
        case ActionUpper:
            return ActionTag(text, tag);
        case ActionEnd:
        case ActionEndUpper:
            return ActionEndTag(text);
        case Sprite:
        case SpriteUpper:
            return SpriteTag(text, tag);
        case AnchorEnd:
        case HeaderCellUpper:
        case RowUpper:
        case HeaderCell:
        case Row:
        case CellEndUpper:
        case HeaderCellEndUpper:
        case RowEndUpper:
        case CellEnd:
        case HeaderCellEnd:
        case RowEnd:
        case TableEnd:
        case TableEndUpper:
            // These have no effect but are valid, so that the markup is not drawn as text.
            // Attributes on rows and header cells are not looked at; only the opening cell and
            // table tags below read theirs.
            return TagAnswer::Valid;
        case Cell:
        case CellUpper:
            return CellTag(tag);
        case Table:
        case TableUpper:
            return TableTag(tag);
        default:
            return TagAnswer::Unknown;
    }
}
} // namespace TextMesh::tagdetail
