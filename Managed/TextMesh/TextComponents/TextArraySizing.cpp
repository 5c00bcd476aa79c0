// The array-sizing pre-pass of both text components (SizeTextArrays, see TextBase.h): the walk over
// the character codes both share, then each component's sizing of its mesh buffers and sub-meshes.

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Materials/MaterialManager.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/TagParser.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextCharacterClasses.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
// Walks a text's character codes once and sizes its arrays from what the walk counts.
// WalkCharacterCodes fills a record for each character or sprite and counts the visible ones per
// material reference; SizeCharacterRecords then fits the record array and SizeMeshBuffer each
// vertex buffer. One index ties a material reference, a mesh buffer and a sub-mesh slot together,
// with 0 being the text's own mesh. The walk must finish first, because the number of materials
// and their counts are known only at its end. During a preferred-size pass the work stops after
// the walk.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

// Dead and null objects both give 0, so two of them compare as equal. Callers for which that
// matters test Alive as well.
std::int32_t IdOf(RazezAraruz::Object* object)
{
    return Alive(object) ? object->GetInstanceID() : 0;
}

// Returns a reference into the array's own storage, without a bounds check. It is fetched anew
// after each step that may add a material instead of being kept.
MaterialReference& ReferenceAt(scripting::Array* references, std::int32_t index)
{
    return scripting::ArrayData<MaterialReference>(references)[index];
}

// The glyph of `code` in the font (with its fallbacks), then the settings' fallback list, then the
// settings' default font; null when none has it.
TMP_FontAsset* SearchFontsFor(TMP_FontAsset* font, TMP_Settings* settings, std::int32_t code,
                              TMP_Glyph** glyph)
{
    TMP_FontAsset* found = TMP_FontFallbackSearch::SearchForGlyph(font, code, glyph);
    if (found != nullptr || settings == nullptr)
        return found;
    if (settings->m_GlobalFallbackFonts != nullptr && settings->m_GlobalFallbackFonts->GetCount() > 0)
        found = TMP_FontFallbackSearch::SearchForGlyph(settings->m_GlobalFallbackFonts, code, glyph);
    if (found == nullptr && Alive(settings->m_DefaultFont))
        found = TMP_FontFallbackSearch::SearchForGlyph(settings->m_DefaultFont, code, glyph);
    return found;
}

// Length of the array the next power of two rule (or + 256 above 1024) gives `count` characters.
std::int32_t RoundedCharacters(std::int32_t count)
{
    return TMP_ArrayGrowth::GrownLength(count);
}
// A sub-mesh takes its reference's material unless it already draws it (or, for a default
// material, its texture); a fallback reference also names its fallback and source materials.
template <class SubMesh>
void ShareReferenceMaterial(SubMesh* subMesh, const MaterialReference& reference)
{
    // The Alive test is needed because a missing material has id 0: without it, a sub-mesh with no
    // material would seem to match a reference with none.
    const bool same =
        Alive(subMesh->m_SharedMaterial) && IdOf(subMesh->m_SharedMaterial) == IdOf(reference.material);
    if (!same)
    {
        subMesh->m_IsDefaultMaterial = reference.isDefaultMaterial;
        // For a default material an equal texture is enough, so the sub-mesh keeps the material
        // instance it already has. Both materials must be alive before their textures are asked
        // for.
        const bool sameTexture =
            reference.isDefaultMaterial && Alive(subMesh->m_SharedMaterial) && Alive(reference.material) &&
            IdOf(subMesh->m_SharedMaterial->get_mainTexture()) == IdOf(reference.material->get_mainTexture());
        if (!sameTexture)
        {
            subMesh->set_sharedMaterial(reference.material);
            subMesh->m_Font = reference.fontAsset;
            subMesh->m_SpriteSet = reference.spriteAsset;
        }
    }
    // Done even when the material is unchanged, since the source of a fallback material can differ
    // from the last time.
    if (reference.isFallbackMaterial)
    {
        subMesh->set_fallbackMaterial(reference.material);
        subMesh->m_FallbackSourceMaterial = reference.fallbackMaterial;
    }
}
} // namespace

// Returns the number of sprites and leaves the number of all elements in m_TotalCharacterCount.
// The style, weight and material fields serve as the running state that ParseTag changes on the
// way. The codes can be altered in place, where a character that nothing draws is replaced.
std::int32_t TMP_TextBase::WalkCharacterCodes(scripting::Array* codes)
{
    // Everything a tag can change starts again from the component's own settings, so tags left
    // open by the previous walk have no effect on this one.
    m_ActiveStyle = m_FontStyle;
    m_UsesBold = false;
    m_TotalCharacterCount = 0;
    m_NoParse = false;
    m_InsideTag = false;
    m_CurrentFontWeight = (m_ActiveStyle & kFontStyleBold) != 0 ? kBoldWeight : m_FontWeight;
    m_FontWeightStack.ResetTo(m_CurrentFontWeight);
    ResetToMainMaterial();
    // Cleared before the main material is added, so that the main material is the first entry and
    // matches the index 0 set by ResetToMainMaterial.
    m_MaterialIndexById->Clear();
    MaterialReference::FindOrAddFontMaterial(m_CurrentMaterial, m_CurrentFontAsset, m_MaterialReferences,
                                             m_MaterialIndexById);
    if (m_TextInfo == nullptr)
        m_TextInfo = TMP_TextInfo::New();
    m_ElementType = kTextElementGlyph;
    // The linked text is emptied and rebuilt at once, so it does not go on showing characters from
    // an earlier layout of this one.
    if (Alive(m_LinkedText))
    {
        m_LinkedText->set_text(scripting::StringNew(""));
        m_LinkedText->ForceRebuild();
    }

    TMP_Settings* settings = TMP_Settings::TryGetCurrent();
    const bool hasFont = Alive(m_FontAsset);
    const std::int32_t length = static_cast<std::int32_t>(scripting::ArrayLength(codes));
    std::int32_t* code = length > 0 ? scripting::ArrayData<std::int32_t>(codes) : nullptr;
    std::int32_t spriteCount = 0;
    // Ends at the first zero code or at the end of the array, whichever comes first; an empty
    // array leaves `code` null and is never read.
    for (std::int32_t i = 0; i < length && code[i] != 0; ++i)
    {
        // A reference to the field itself, so that a resize puts the new array into the text info.
        // The record below must be taken after this, or it would point into the old array.
        scripting::Array*& records = m_TextInfo->characterInfo;
        if (records == nullptr ||
            static_cast<std::int32_t>(scripting::ArrayLength(records)) <= m_TotalCharacterCount)
            TMP_ArrayGrowth::ResizeTo<TMP_CharacterInfo>(records, m_TotalCharacterCount + 1, true);
        TMP_CharacterInfo& record = m_TextInfo->Characters()[m_TotalCharacterCount];

        if (code[i] == kTagOpen && m_RichText)
        {
            const std::int32_t savedIndex = m_CurrentMaterialIndex;
            std::int32_t end = i + 1;
            // If the text after the bracket is no valid tag, control falls through and the bracket
            // is treated as an ordinary character.
            if (ParseTag(codes, i + 1, end))
            {
                // Jumps to the last code of the tag; the loop's own increment then moves past it.
                i = end;
                if ((m_ActiveStyle & kFontStyleBold) != 0)
                    m_UsesBold = true;
                // A tag that inserts no sprite only changes the running state: it takes no record
                // and does not raise the character count.
                if (m_ElementType != kTextElementSprite)
                    continue;
                ReferenceAt(m_MaterialReferences, m_CurrentMaterialIndex).referenceCount += 1;
                // Stored as the sprite's index above a fixed base code, since a sprite from a tag
                // has no character of its own.
                record.character = static_cast<char16_t>(kSpriteCodeBase + m_SpriteIndex);
                record.spriteIndex = m_SpriteIndex;
                record.fontAsset = m_CurrentFontAsset;
                record.spriteAsset = m_CurrentSpriteAsset;
                record.materialReferenceIndex = m_CurrentMaterialIndex;
                record.elementType = TMP_TextElementKind::Sprite;
                // The sprite tag switched to the sprite's material. Going back to the index from
                // before the tag lets the following text carry on with its own.
                m_CurrentMaterialIndex = savedIndex;
                m_ElementType = kTextElementGlyph;
                spriteCount += 1;
                m_TotalCharacterCount += 1;
                continue;
            }
        }

        // Taken before the weight or a fallback can change the font, so the end of the loop body
        // can undo a change that was meant for one character.
        TMP_FontAsset* previousFont = m_CurrentFontAsset;
        Material* previousMaterial = m_CurrentMaterial;
        const std::int32_t previousIndex = m_CurrentMaterialIndex;
        std::int32_t c = code[i];
        // Case styles change the local code alone; the array keeps the code as written.
        if (m_ElementType == kTextElementGlyph)
            c = ApplyCaseStyle(c, m_ActiveStyle, m_FontStyle);

        bool alternate = false;
        // A separate typeface for the current weight becomes the font in which the search starts.
        // It also counts as a switch of font, even when it has the glyph itself.
        if (TMP_FontAsset* weighted = FontForWeight(m_CurrentFontWeight); Alive(weighted))
        {
            m_CurrentFontAsset = weighted;
            alternate = true;
        }

        TMP_Glyph* glyph = nullptr;
        TMP_FontAsset* found = TMP_FontFallbackSearch::SearchForGlyph(m_CurrentFontAsset, c, &glyph);
        TMP_SpriteAsset* spriteAsset = nullptr;
        std::int32_t spriteIndex = -1;
        // The order of the search decides what is drawn: the current font with its fallbacks, the
        // text's own sprite set, the global fallback fonts, the default font, and last the default
        // sprite set.
        if (found == nullptr && Alive(m_SpriteAsset))
            spriteAsset = TMP_SpriteAsset::FindByCodePoint(m_SpriteAsset, c, true, &spriteIndex);
        if (found == nullptr && spriteIndex == -1 && settings != nullptr)
        {
            // The settings' fallbacks and default font, then its default sprite set.
            if (settings->m_GlobalFallbackFonts != nullptr && settings->m_GlobalFallbackFonts->GetCount() > 0)
                found = TMP_FontFallbackSearch::SearchForGlyph(settings->m_GlobalFallbackFonts, c, &glyph);
            if (found == nullptr && Alive(settings->m_DefaultFont))
                found = TMP_FontFallbackSearch::SearchForGlyph(settings->m_DefaultFont, c, &glyph);
            if (found == nullptr && Alive(settings->m_DefaultSpriteSet))
                spriteAsset =
                    TMP_SpriteAsset::FindByCodePoint(settings->m_DefaultSpriteSet, c, true, &spriteIndex);
        }
        // A sprite found by its code is recorded with that code, unlike one from a tag. The
        // material index goes back at once, as the next character is not part of the sprite.
        if (found == nullptr && spriteIndex != -1 && Alive(spriteAsset))
        {
            m_ElementType = kTextElementSprite;
            record.elementType = TMP_TextElementKind::Sprite;
            m_CurrentMaterialIndex = MaterialReference::FindOrAddSpriteMaterial(
                spriteAsset->material, spriteAsset, m_MaterialReferences, m_MaterialIndexById);
            ReferenceAt(m_MaterialReferences, m_CurrentMaterialIndex).referenceCount += 1;
            record.character = static_cast<char16_t>(c);
            record.spriteIndex = spriteIndex;
            record.fontAsset = m_CurrentFontAsset;
            record.spriteAsset = spriteAsset;
            record.materialReferenceIndex = m_CurrentMaterialIndex;
            m_CurrentMaterialIndex = previousIndex;
            m_ElementType = kTextElementGlyph;
            spriteCount += 1;
            m_TotalCharacterCount += 1;
            continue;
        }
        if (found == nullptr && hasFont)
        {
            // Nothing draws the code: the configured replacement (9633 by default), else a space.
            // A text without a font keeps its codes: there is nothing to replace them for.
            const std::int32_t configured = settings != nullptr ? settings->m_MissingCharacterReplacement : 0;
            const std::int32_t replacement = configured == 0 ? kDefaultMissingCharacter : configured;
            // Written into the array before the search, so the codes agree with the record for
            // whoever reads them next.
            code[i] = replacement;
            found = SearchFontsFor(m_CurrentFontAsset, settings, replacement, &glyph);
            if (found != nullptr)
                c = replacement;
            else
            {
                code[i] = ' ';
                found = TMP_FontFallbackSearch::SearchForGlyph(m_CurrentFontAsset, ' ', &glyph);
                // The warning has to come before `c` becomes a space, because it reports the code
                // that could not be drawn.
                if (settings == nullptr || !settings->m_SilenceMissingCharacterWarnings)
                    RazezAraruz::Debug::LogWarningWithContext(
                        scripting::StringNew(("The character with code " + std::to_string(c) +
                                              " is in no font, fallback or sprite asset of the text; a space "
                                              "is drawn in its place.")
                                                 .c_str()),
                        this);
                c = ' ';
            }
        }

        // True whenever the font differs from the one the character started with, through its
        // weight or through a fallback. It decides both the choice of material below and the
        // return to the previous state.
        bool switched = alternate;
        if (found != nullptr && IdOf(found) != IdOf(m_CurrentFontAsset))
        {
            m_CurrentFontAsset = found;
            // A glyph from another font is a fallback and no longer the weight's own typeface, so
            // the flag in the record is withdrawn.
            alternate = false;
            switched = true;
        }
        record.elementType = TMP_TextElementKind::Glyph;
        record.textElement = glyph;
        record.usesAlternateTypeface = alternate;
        record.character = static_cast<char16_t>(c);
        record.fontAsset = m_CurrentFontAsset;
        if (switched && Alive(m_CurrentFontAsset))
        {
            Material* fontMaterial = m_CurrentFontAsset->material;
            // Depending on the settings, the material is derived from the current one and the
            // font's, or is simply the font's own. Without settings it is the font's own.
            m_CurrentMaterial =
                settings != nullptr && settings->m_DeriveFallbackMaterial
                    ? TMP_MaterialManager::GetFallbackMaterial(m_CurrentMaterial, fontMaterial)
                    : fontMaterial;
            m_CurrentMaterialIndex = MaterialReference::FindOrAddFontMaterial(
                m_CurrentMaterial, m_CurrentFontAsset, m_MaterialReferences, m_MaterialIndexById);
        }
        // White space and zero-width spaces get a record but need no room in a mesh buffer. For "a
        // b" the walk makes three records and counts two characters for the material.
        if (!IsWhiteSpaceCode(c) && c != kZeroWidthSpace)
        {
            if (ReferenceAt(m_MaterialReferences, m_CurrentMaterialIndex).referenceCount >
                kMaxReferenceCharacters - 1)
            {
                // A mesh buffer holds at most 16,383 characters: the rest goes to a copy.
                m_CurrentMaterial = RazezAraruz::Material::New(m_CurrentMaterial);
                m_CurrentMaterialIndex = MaterialReference::FindOrAddFontMaterial(
                    m_CurrentMaterial, m_CurrentFontAsset, m_MaterialReferences, m_MaterialIndexById);
            }
            ReferenceAt(m_MaterialReferences, m_CurrentMaterialIndex).referenceCount += 1;
        }
        record.material = m_CurrentMaterial;
        record.materialReferenceIndex = m_CurrentMaterialIndex;
        MaterialReference& reference = ReferenceAt(m_MaterialReferences, m_CurrentMaterialIndex);
        // Each character writes this flag anew, so the reference ends up with the state of the
        // last character that used it.
        reference.isFallbackMaterial = switched;
        // The switch holds for this one character. The next starts again from the previous font,
        // material and index, while the reference remembers which material the fallback stood in
        // for.
        if (switched)
        {
            reference.fallbackMaterial = previousMaterial;
            m_CurrentMaterial = previousMaterial;
            m_CurrentFontAsset = previousFont;
            m_CurrentMaterialIndex = previousIndex;
        }
        m_TotalCharacterCount += 1;
    }
    return spriteCount;
}

// Sets font, material and index together, as they must always describe the same reference. The
// stack is reset to that same base entry, so the lowest entry is the main material.
void TMP_TextBase::ResetToMainMaterial()
{
    m_CurrentFontAsset = m_FontAsset;
    m_CurrentMaterial = m_SharedMaterial;
    m_CurrentMaterialIndex = 0;
    MaterialReference base{};
    base.Construct(0, m_FontAsset, nullptr, m_SharedMaterial, m_Padding);
    m_MaterialStack.ResetTo(base);
}

// Needs a finished walk, whose sprite count it is given. False tells the caller to leave the
// meshes alone; `materialCount` is set only when it returns true.
bool TMP_TextBase::SizeCharacterRecords(std::int32_t spriteCount, std::int32_t& materialCount)
{
    // The pass that measures the preferred size needs the records but no mesh buffers. It ends
    // here and asks for a new parse, so that a later pass does the sizing.
    if (m_InPreferredPass)
    {
        m_ParseRequired = true;
        m_InPreferredPass = false;
        return false;
    }
    m_TextInfo->spriteCount = spriteCount;
    materialCount = m_MaterialIndexById->GetCount();
    m_TextInfo->materialCount = materialCount;
    if (materialCount > static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->meshInfo)))
        TMP_ArrayGrowth::ResizeTo<TMP_MeshInfo>(m_TextInfo->meshInfo, materialCount, false);
    const auto records = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->characterInfo));
    // Shrinks only when the unused part is larger than the slack, so a text that changes a little
    // does not reallocate each time. It keeps at least the slack itself, or one record more than
    // the text has.
    if (records - m_TotalCharacterCount > kRecordShrinkSlack)
    {
        const std::int32_t keep =
            m_TotalCharacterCount + 1 > kRecordShrinkSlack ? m_TotalCharacterCount + 1 : kRecordShrinkSlack;
        TMP_ArrayGrowth::ResizeTo<TMP_CharacterInfo>(m_TextInfo->characterInfo, keep, true);
    }
    return true;
}

// Fits buffer `k` to the count of material reference `k`. A buffer without vertices is built new;
// otherwise it is kept unless it is too small or far too large.
void TMP_TextBase::SizeMeshBuffer(std::int32_t k, RazezAraruz::Mesh* mesh, bool volumetric)
{
    TMP_MeshInfo& buffer = m_TextInfo->MeshBuffers()[k];
    const std::int32_t q = ReferenceAt(m_MaterialReferences, k).referenceCount;
    if (buffer.vertices == nullptr)
    {
        // One character more than counted, so even a material with no visible character gets a
        // buffer that is not empty.
        buffer = TMP_MeshInfo::Of(mesh, q + 1, volumetric);
        // Material 0 draws on the text's own mesh: the one made here is the text's from now on.
        if (k == 0 && !Alive(m_Mesh))
            m_Mesh = buffer.mesh;
        return;
    }
    const std::int64_t perCharacter = volumetric ? 8 : 4;
    const auto held = static_cast<std::int64_t>(scripting::ArrayLength(buffer.vertices));
    // For 100 characters at four vertices each, 400 are needed. If fewer are held, the buffer
    // grows to 128 characters by the power-of-two rule; above the limit a fixed step is added
    // instead.
    const std::int32_t grown = q <= kPowerOfTwoLimit ? RoundedCharacters(q) : q + kGrowthStep;
    if (held < perCharacter * q)
        buffer.Resize(grown, volumetric);
    else if (held >= perCharacter * q + kMeshShrinkSlack)
        buffer.Resize(q <= kPowerOfTwoLimit && grown < kRecordShrinkSlack ? kRecordShrinkSlack : grown,
                      volumetric);
}

// The walk runs as an argument, so it is complete before the records are sized. Returns the number
// of characters and sprites, also when the sizing stops early.
std::int32_t TMP_UIText::SizeTextArraysOfText(scripting::Array* codes)
{
    std::int32_t n = 0;
    if (!SizeCharacterRecords(WalkCharacterCodes(codes), n))
        return m_TotalCharacterCount;
    // The rounding leaves spare slots: five materials with four slots ask for six and get eight.
    if (n > static_cast<std::int32_t>(scripting::ArrayLength(m_SubMeshes)))
        TMP_ArrayGrowth::GrowTo<TMP_SubMeshUI*>(m_SubMeshes, RoundedCharacters(n + 1));
    // A component outside any game object (made from code, never added) sizes its records only.
    const bool attached = Alive(this);
    RazezAraruz::RectTransform* rect = attached ? get_rectTransform() : nullptr;
    for (std::int32_t k = 0; k < n; ++k)
    {
        TMP_SubMeshUI* subMesh = nullptr;
        if (k > 0)
        {
            TMP_SubMeshUI*& slot = scripting::ArrayData<TMP_SubMeshUI*>(m_SubMeshes)[k];
            // Slots above 0 need a child object, which a component without a game object cannot
            // have. Only the text's own buffer is sized in that case.
            if (!attached)
                continue;
            if (!Alive(slot))
            {
                slot = TMP_SubMeshUI::Create(this, ReferenceAt(m_MaterialReferences, k));
                // Any old buffer belonged to the mesh of the lost sub-mesh. Clearing its vertices
                // makes SizeMeshBuffer build a new one on the mesh of the sub-mesh just made.
                m_TextInfo->MeshBuffers()[k].vertices = nullptr;
            }
            subMesh = slot;
            if (!Alive(subMesh))
                continue;
            RazezAraruz::RectTransform* own = subMesh->get_rectTransform();
            // The sub-mesh has to share the text's pivot to line up with it; it is set only on a
            // difference, which spares a needless change to the transform.
            if (Alive(rect) && Alive(own) && !(own->get_pivot() == rect->get_pivot()))
                own->set_pivot(rect->get_pivot());
            ShareReferenceMaterial(subMesh, ReferenceAt(m_MaterialReferences, k));
        }
        SizeMeshBuffer(k, k == 0 ? m_Mesh : subMesh->get_mesh(), false);
    }
    const auto slots = static_cast<std::int32_t>(scripting::ArrayLength(m_SubMeshes));
    const auto buffers = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->meshInfo));
    // Sub-meshes of materials no longer used stay alive for later but lose their mesh, so they
    // stop drawing old characters. Slots are filled from 1 upwards, hence the stop at the first
    // one that is not alive.
    for (std::int32_t k = n; k < slots; ++k)
    {
        TMP_SubMeshUI* subMesh = scripting::ArrayData<TMP_SubMeshUI*>(m_SubMeshes)[k];
        if (!Alive(subMesh))
            break;
        if (k < buffers && Alive(subMesh->m_CanvasRenderer))
            subMesh->m_CanvasRenderer->SetMesh(nullptr);
    }
    return m_TotalCharacterCount;
}

// Takes the same steps as the canvas text, with three differences: there is no pivot to match,
// volumetric text gets eight vertices for each character instead of four, and unused sub-meshes
// are emptied through their buffers.
std::int32_t TMP_WorldText::SizeTextArraysOfText(scripting::Array* codes)
{
    std::int32_t n = 0;
    if (!SizeCharacterRecords(WalkCharacterCodes(codes), n))
        return m_TotalCharacterCount;
    if (n > static_cast<std::int32_t>(scripting::ArrayLength(m_SubMeshes)))
        TMP_ArrayGrowth::GrowTo<TMP_SubMesh*>(m_SubMeshes, RoundedCharacters(n + 1));
    const bool attached = Alive(this);
    for (std::int32_t k = 0; k < n; ++k)
    {
        TMP_SubMesh* subMesh = nullptr;
        if (k > 0)
        {
            TMP_SubMesh*& slot = scripting::ArrayData<TMP_SubMesh*>(m_SubMeshes)[k];
            if (!attached)
                continue;
            if (!Alive(slot))
            {
                slot = TMP_SubMesh::Create(this, ReferenceAt(m_MaterialReferences, k));
                // Forces a fresh buffer for the new sub-mesh, as the old one was tied to another
                // mesh.
                m_TextInfo->MeshBuffers()[k].vertices = nullptr;
            }
            subMesh = slot;
            if (!Alive(subMesh))
                continue;
            ShareReferenceMaterial(subMesh, ReferenceAt(m_MaterialReferences, k));
        }
        SizeMeshBuffer(k, k == 0 ? m_Mesh : subMesh->get_mesh(), m_Volumetric);
    }
    const auto slots = static_cast<std::int32_t>(scripting::ArrayLength(m_SubMeshes));
    const auto buffers = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->meshInfo));
    for (std::int32_t k = n; k < slots; ++k)
    {
        if (!Alive(scripting::ArrayData<TMP_SubMesh*>(m_SubMeshes)[k]))
            break;
        // There is no canvas renderer to take the mesh from, so the positions are zeroed from the
        // start of the buffer: its triangles collapse to a point and draw nothing.
        if (k < buffers)
            m_TextInfo->MeshBuffers()[k].ZeroUnusedPositions(0, true);
    }
    return m_TotalCharacterCount;
}
} // namespace TextMesh
