// The text components' fonts, materials, colours, depth, culling, padding, environment matrix and
// masking (see TextBase.h). The two components are twins except where the world text writes through
// its mesh renderer's per-renderer material and the UI text keeps and hands out its own copy; the
// twin steps are written once below, over either component.

#include <algorithm>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Materials/MaterialManager.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Color32;
using RazezAraruz::Material;
using RazezAraruz::Object;
using RazezAraruz::Texture;

// Depth test "less or equal" and "always"; cull "back" and "off".
constexpr float kDepthTestLessEqual = 4.0f;
constexpr float kDepthTestAlways = 0.0f;
constexpr float kCullBack = 2.0f;
constexpr float kCullOff = 0.0f;
// Written by PerspectiveFilterOf for a perspective view; an orthographic one gets 0 instead.
constexpr float kPerspectiveFilterDefault = 0.875f;
// Queue given to the renderer's material while the world text is an overlay; ApplyDepthModeOfText
// goes back to the -1 below when the overlay is turned off.
constexpr std::int32_t kOverlayRenderQueue = 4000;
constexpr std::int32_t kShaderRenderQueue = -1;

// Goes through the engine's own test rather than a plain null check, because an engine object can
// be destroyed while its managed reference is still held.
bool Alive(Object* object)
{
    return Object::IsAlive(object);
}

// A null or destroyed object gives an empty string, so the warning messages can be joined without
// checking the object first.
std::string NameOf(Object* object)
{
    std::string name;
    if (Alive(object))
        scripting::StringToUtf8(object->get_name(), name);
    return name;
}

// Does nothing for a null or destroyed material, so callers can pass the result of a getter
// straight in. The property is looked up by its name here, so InitializePropertyIds is not needed
// first.
void SetFloatNamed(Material* material, const char* property, float value)
{
    if (Alive(material))
        material->SetFloat(scripting::StringNew(property), value);
}

// Has no check of its own: the material must be alive, which the masking methods test before they
// get here.
void SetKeyword(Material* material, const char* keyword, bool on)
{
    if (on)
        material->EnableKeyword(scripting::StringNew(keyword));
    else
        material->DisableKeyword(scripting::StringNew(keyword));
}

// Soft mask on (hard mask and mask texture off), or all three off.
void SetMaskKeywords(Material* material, bool softMask)
{
    // One of the three keywords at most is left on, so the shader variant does not depend on which
    // mask mode was set before.
    SetKeyword(material, kMaskSoftKeyword, softMask);
    SetKeyword(material, kMaskHardKeyword, false);
    SetKeyword(material, kMaskTextureKeyword, false);
}

// Maps each byte to the 0 to 1 range by dividing by 255: 255 becomes 1, 0 stays 0 and 128 becomes
// about 0.502.
Color ToColor(Color32 c)
{
    return Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Null stands for both a missing material and a material without a main texture; callers treat the
// two alike.
Texture* MainTextureOf(Material* material)
{
    return Alive(material) ? material->GetTexture(TMP_ShaderUtilities::MainTextureId) : nullptr;
}

// Whether the material draws the font's atlas.
bool DrawsAtlasOf(Material* material, TMP_FontAsset* font)
{
    // Compares texture identity, not contents. The null check comes first so that a material
    // without a texture does not match a font whose atlas is also null.
    Texture* texture = MainTextureOf(material);
    return texture != nullptr && Alive(font) && texture == static_cast<Texture*>(font->atlas);
}

// A text that has no text info yet, or a negative count, gives 0, so the loops over materials do
// not run and the conversion to an array size cannot wrap.
std::int32_t MaterialCountOf(TMP_TextBase* text)
{
    return text->m_TextInfo != nullptr ? std::max(0, text->m_TextInfo->materialCount) : 0;
}

// `array` kept when it has n entries, else a new Material[n].
scripting::Array* SizedMaterialArray(scripting::Array* array, std::int32_t n)
{
    // The length must match exactly: a longer array is replaced too, since its length tells
    // callers how many materials the text uses. Entries of the old array are not carried over to a
    // new one.
    if (array != nullptr && scripting::ArrayLength(array) == static_cast<std::size_t>(n))
        return array;
    return scripting::collections::NewStorage(Material::ManagedClass(), static_cast<std::size_t>(n));
}

// Sub-mesh slot k of the text, or null (a missing array, a slot past its end or an empty slot).
template <class SubMeshT>
SubMeshT* SubMeshAt(scripting::Array* subMeshes, std::int32_t k)
{
    // k is tested for being negative before the cast; as an unsigned value, -1 would otherwise
    // turn into a huge index.
    if (subMeshes == nullptr || k < 0 || static_cast<std::size_t>(k) >= scripting::ArrayLength(subMeshes))
        return nullptr;
    SubMeshT* subMesh = scripting::ArrayData<SubMeshT*>(subMeshes)[k];
    return Alive(subMesh) ? subMesh : nullptr;
}

// ---- The twin steps, over either component ----

// The settings' default font, else the package's default font from the resources.
TMP_FontAsset* DefaultFontAsset()
{
    // The settings' font may be unset or already destroyed, and both cases fall through to the
    // package's font.
    TMP_FontAsset* font = TMP_Settings::TryGetDefaultFont();
    return Alive(font) ? font : TMP_FontAsset::get_defaultFontAsset();
}

// Font missing: the default one, with the messages; false when there is none at all.
template <class TextT>
bool AdoptDefaultFont(TextT* text)
{
    text->m_FontAsset = DefaultFontAsset();
    if (!Alive(text->m_FontAsset))
    {
        // A destroyed font still leaves a non-null reference, so the field is cleared to a real
        // null before the warning.
        text->m_FontAsset = nullptr;
        RazezAraruz::Debug::LogWarningWithContext(
            scripting::StringNew((kNoFontAssetMessage + NameOf(text->get_gameObject())).c_str()), text);
        return false;
    }
    // A font without a character table is only reported; it is still adopted and the caller goes
    // on with its material.
    if (text->m_FontAsset->characterLookup == nullptr)
        RazezAraruz::Debug::Log(
            scripting::StringNew((kNoCharacterTableMessage + NameOf(text->get_gameObject())).c_str()));
    return true;
}

// Works out the padding for the given material and stores it with two flags. The padding and the
// weight flag follow the material passed in, while the masking flag follows the text's shared
// material, so a caller switching materials should set m_SharedMaterial first, as
// AssignMaterialsOf does.
template <class TextT>
float PaddingFor(TextT* text, Material* material)
{
    // The static property identifiers are filled by this call, so it has to come before the first
    // read of one, such as WeightNormalId below.
    TMP_ShaderUtilities::InitializePropertyIds();
    text->m_Padding =
        TMP_ShaderUtilities::GetMaterialPadding(material, text->m_ExtraPadding, text->m_UsesBold);
    text->m_MaskingEnabled = TMP_ShaderUtilities::IsMaskingEnabled(text->m_SharedMaterial);
    // Records whether the material has the weight property; a dead material counts as not having
    // it, and the test order keeps HasProperty from being called on it.
    text->m_PaddingPropertyPresent =
        Alive(material) && material->HasProperty(TMP_ShaderUtilities::WeightNormalId);
    return text->m_Padding;
}

// Padding for the material in use. Without a live one it returns 0 and leaves the stored padding
// and flags alone; it is the caller that stores the result.
template <class TextT>
float Padding(TextT* text)
{
    TMP_ShaderUtilities::InitializePropertyIds();
    if (!Alive(text->m_SharedMaterial))
        return 0.0f;
    return text->ComputePaddingFor(text->m_SharedMaterial);
}

// Recomputes the padding of the text and then of its sub-meshes, with the same extra-padding and
// bold settings, so glyphs that fall back to another material get matching quads.
template <class SubMeshT, class TextT>
void RefreshPaddingOf(TextT* text)
{
    TMP_ShaderUtilities::InitializePropertyIds();
    text->m_Padding = TMP_ShaderUtilities::GetMaterialPadding(text->m_SharedMaterial, text->m_ExtraPadding,
                                                              text->m_UsesBold);
    text->m_MaskingEnabled = TMP_ShaderUtilities::IsMaskingEnabled(text->m_SharedMaterial);
    // The text is flagged as changed because the padding feeds into its geometry, and the pending
    // check is cleared because this call has just done it.
    text->m_PropertiesChanged = true;
    text->m_PaddingCheckPending = false;
    const std::int32_t n = MaterialCountOf(text);
    // Starts at 1, since material 0 belongs to the text itself. An empty slot is skipped and the
    // later ones are still updated.
    for (std::int32_t k = 1; k < n; ++k)
        if (SubMeshT* subMesh = SubMeshAt<SubMeshT>(text->m_SubMeshes, k))
            subMesh->UpdatePadding(text->m_ExtraPadding, text->m_UsesBold);
}

// Makes the text draw with its own copy of the material. If the given material already is that
// copy, it is kept, so asking repeatedly does not clone a clone; any other material is cloned and
// the copy replaces the one held.
template <class TextT>
Material* MaterialInstanceOf(TextT* text, Material* material)
{
    if (!Alive(text->m_MaterialInstance) || text->m_MaterialInstance != material)
        text->m_MaterialInstance = text->CloneMaterial(material);
    // Must come before the padding, which is computed from m_SharedMaterial.
    text->m_SharedMaterial = text->m_MaterialInstance;
    text->m_Padding = text->ComputePadding();
    return text->m_SharedMaterial;
}

// Builds the array with one own material per material in use: entry 0 from the text, entry k from
// sub-mesh k, null where that slot is empty. Unlike SharedMaterialsOf, reading it goes through
// getters that may create copies.
template <class SubMeshT, class TextT>
scripting::Array* MaterialInstancesOf(TextT* text)
{
    const std::int32_t n = MaterialCountOf(text);
    text->m_MaterialInstances = SizedMaterialArray(text->m_MaterialInstances, n);
    Material** entries = scripting::ArrayData<Material*>(text->m_MaterialInstances);
    for (std::int32_t k = 0; k < n; ++k)
    {
        if (k == 0)
        {
            // The getter is used rather than the m_MaterialInstance field, as the instance may not
            // have been made yet.
            entries[0] = text->get_materialInstance();
            continue;
        }
        SubMeshT* subMesh = SubMeshAt<SubMeshT>(text->m_SubMeshes, k);
        entries[k] = subMesh != nullptr ? subMesh->get_material() : nullptr;
    }
    // Both fields now refer to the same array, so an entry written through one is seen through the
    // other.
    text->m_SharedMaterials = text->m_MaterialInstances;
    return text->m_SharedMaterials;
}

// Collects the shared materials by reading fields, so no copy is created. The array is reused
// while the material count stays the same, which means that a caller holding it sees later
// refreshes.
template <class SubMeshT, class TextT>
scripting::Array* SharedMaterialsOf(TextT* text)
{
    const std::int32_t n = MaterialCountOf(text);
    text->m_SharedMaterials = SizedMaterialArray(text->m_SharedMaterials, n);
    Material** entries = scripting::ArrayData<Material*>(text->m_SharedMaterials);
    for (std::int32_t k = 0; k < n; ++k)
    {
        SubMeshT* subMesh = k == 0 ? nullptr : SubMeshAt<SubMeshT>(text->m_SubMeshes, k);
        entries[k] =
            k == 0 ? text->m_SharedMaterial : (subMesh != nullptr ? subMesh->m_SharedMaterial : nullptr);
    }
    return text->m_SharedMaterials;
}

// Each given material replaces the one in use only where it draws the same texture; a given array
// shorter than the materials in use, and its null entries, are skipped.
template <class SubMeshT, class TextT>
void AssignMaterialsOf(TextT* text, scripting::Array* given)
{
    TMP_ShaderUtilities::InitializePropertyIds();
    const std::int32_t n = MaterialCountOf(text);
    // Sized before the null check, so the stored array fits the current material count even when
    // nothing is given.
    text->m_SharedMaterials = SizedMaterialArray(text->m_SharedMaterials, n);
    if (given == nullptr)
        return;
    // With 3 materials in use and 2 given, only slots 0 and 1 are visited; with 5 given, the last
    // 2 are ignored.
    const std::int32_t count = std::min(n, static_cast<std::int32_t>(scripting::ArrayLength(given)));
    Material** entries = scripting::ArrayData<Material*>(text->m_SharedMaterials);
    Material* const* materials = scripting::ArrayData<Material*>(given);
    for (std::int32_t k = 0; k < count; ++k)
    {
        Texture* texture = MainTextureOf(materials[k]);
        // Covers null entries as well as materials without a main texture, neither of which can be
        // matched to an atlas.
        if (texture == nullptr)
            continue;
        if (k == 0)
        {
            // A material drawing another texture would show the wrong parts of it, because the
            // glyph coordinates were made for the current atlas.
            if (texture != MainTextureOf(text->m_SharedMaterial))
                continue;
            entries[0] = materials[0];
            text->m_SharedMaterial = materials[0];
            // The new material may need a different margin around each glyph, so the padding is
            // taken again, after m_SharedMaterial has been switched.
            text->m_Padding = text->ComputePaddingFor(materials[0]);
            continue;
        }
        SubMeshT* subMesh = SubMeshAt<SubMeshT>(text->m_SubMeshes, k);
        // A sub-mesh takes the material only if it is flagged as using its default material and
        // the texture is the same; otherwise both the sub-mesh and its array entry stay as they
        // were.
        if (subMesh == nullptr || !subMesh->m_IsDefaultMaterial ||
            texture != MainTextureOf(subMesh->m_SharedMaterial))
            continue;
        entries[k] = materials[k];
        // Goes through the setter rather than the field, so the sub-mesh can react to the change
        // itself.
        subMesh->set_sharedMaterial(materials[k]);
    }
}

// Turns the rotation stored in the material into a matrix and writes it back for the shader.
// Nothing is touched unless the material both has the environment map property and has a texture
// set in it.
template <class TextT>
void EnvironmentMatrixOf(TextT* text)
{
    TMP_ShaderUtilities::InitializePropertyIds();
    Material* material = text->m_SharedMaterial;
    if (!Alive(material) || !material->HasProperty(TMP_ShaderUtilities::EnvironmentMapId) ||
        material->GetTexture(TMP_ShaderUtilities::EnvironmentMapId) == nullptr)
        return;
    const RazezAraruz::Vector4 r = material->GetVector(TMP_ShaderUtilities::EnvironmentRotationId);
    // Only x, y and z of the stored vector are used, as Euler angles. Position zero and scale one
    // make the matrix a pure rotation.
    text->m_EnvironmentMatrix = RazezAraruz::Matrix4x4::TRS(RazezAraruz::Vector3{0.0f, 0.0f, 0.0f},
                                                            RazezAraruz::Quaternion::Euler(r.x, r.y, r.z),
                                                            RazezAraruz::Vector3{1.0f, 1.0f, 1.0f});
    material->SetMatrix(TMP_ShaderUtilities::EnvironmentMatrixId, text->m_EnvironmentMatrix);
}

// Writes into the shared material itself, so other texts drawing with the same material get the
// value too.
void PerspectiveFilterOf(TMP_TextBase* text)
{
    TMP_ShaderUtilities::InitializePropertyIds();
    if (Alive(text->m_SharedMaterial))
        text->m_SharedMaterial->SetFloat(TMP_ShaderUtilities::PerspectiveFilterId,
                                         text->m_Orthographic ? 0.0f : kPerspectiveFilterDefault);
}

// Replaces the shared material, then the padding derived from it, then asks for a material update.
// The order matters: padding computed first would describe the old material.
template <class TextT>
void AssignOneMaterial(TextT* text, Material* material)
{
    text->m_SharedMaterial = material;
    text->m_Padding = text->ComputePadding();
    text->MarkMaterialDirty();
}

// Accepts a missing renderer, so the font setup can call it without a check.
void TurnShadowsOff(RazezAraruz::Renderer* renderer)
{
    if (!Alive(renderer))
        return;
    renderer->set_shadowCastingMode(RazezAraruz::Rendering::ShadowCastingMode::Off);
    renderer->set_receiveShadows(false);
}

// The colour written into the renderer's material; the text's instance (taken from the renderer
// when missing) becomes its shared material.
void WriteRendererColor(TMP_WorldText* text, std::int32_t propertyId, Color32 color)
{
    RazezAraruz::Renderer* renderer = text->get_renderer();
    Material* material = renderer != nullptr ? renderer->get_material() : nullptr;
    if (!Alive(material))
        return;
    // The property identifier is passed in by value, so the caller must have initialised the
    // identifiers before reading it.
    material->SetColor(propertyId, ToColor(color));
    if (!Alive(text->m_MaterialInstance))
        text->m_MaterialInstance = material;
    text->m_SharedMaterial = text->m_MaterialInstance;
}

// The colour written into the text's own copy (cloned when missing), which becomes its shared material.
void WriteInstanceColor(TMP_UIText* text, std::int32_t propertyId, Color32 color)
{
    if (!Alive(text->m_MaterialInstance))
        text->m_MaterialInstance = text->CloneMaterial(text->m_SharedMaterial);
    // If there is still no copy, the text keeps its current material and the colour is dropped,
    // rather than being written into a material that others may share.
    if (!Alive(text->m_MaterialInstance))
        return;
    text->m_SharedMaterial = text->m_MaterialInstance;
    text->m_Padding = text->ComputePadding();
    // Written after the switch to the own copy, so the colour does not reach other texts that use
    // the original material.
    text->m_SharedMaterial->SetColor(propertyId, ToColor(color));
}
} // namespace

// ---------------------------------------------------------------- world text

RazezAraruz::Renderer* TMP_WorldText::get_renderer()
{
    // The renderer is looked up on first use, and again if the one held has been destroyed. A dead
    // reference is returned as a real null, which is why callers can use a plain null test.
    if (!Alive(m_Renderer))
        m_Renderer = GetComponent<RazezAraruz::Renderer>();
    return Alive(m_Renderer) ? m_Renderer : nullptr;
}

// Settles which font and material the text draws with, then derives the values that depend on
// them. A missing font is replaced by the default one with its own material; with a font present,
// the renderer's current material is kept if it draws that font's atlas.
void TMP_WorldText::ResolveFontAssetOfText()
{
    TMP_ShaderUtilities::InitializePropertyIds();
    RazezAraruz::Renderer* renderer = get_renderer();
    if (!Alive(m_FontAsset))
    {
        // With no font at all there is no material to take and no glyph to look for, so the
        // material, padding and masking state are left as they are.
        if (!AdoptDefaultFont(this))
            return;
        m_SharedMaterial = m_FontAsset->material;
        if (renderer != nullptr)
            renderer->set_sharedMaterial(m_SharedMaterial);
        SetFloatNamed(m_SharedMaterial, kCullModePropertyName, kCullOff);
        SetFloatNamed(m_SharedMaterial, kZTestPropertyName, kDepthTestLessEqual);
        TurnShadowsOff(renderer);
    }
    else
    {
        if (m_FontAsset->characterLookup == nullptr)
            m_FontAsset->BuildCharacterTable();
        // Reads the shared material rather than get_material, which would give the renderer a
        // private copy just for this comparison.
        Material* rendererMaterial = renderer != nullptr ? renderer->get_sharedMaterial() : nullptr;
        if (DrawsAtlasOf(rendererMaterial, m_FontAsset))
        {
            // Keeps a styled material chosen on the renderer, as long as it was made for this
            // font's atlas.
            m_SharedMaterial = rendererMaterial;
        }
        else
        {
            // A material for another atlas, left over after a font change for example, gives way
            // to the font's own, and the renderer is updated to agree with the text.
            m_SharedMaterial = m_FontAsset->material;
            if (renderer != nullptr)
                renderer->set_sharedMaterial(m_SharedMaterial);
        }
        SetFloatNamed(m_SharedMaterial, kZTestPropertyName, kDepthTestLessEqual);
        // Shadows are turned off only for materials with a single pass; one with more passes keeps
        // the renderer's shadow settings.
        if (Alive(m_SharedMaterial) && m_SharedMaterial->get_passCount() == 1)
            TurnShadowsOff(renderer);
    }
    // Both this and the masking flag are read from m_SharedMaterial, so they come after the
    // branches that choose it.
    m_Padding = ComputePadding();
    m_MaskingEnabled = TMP_ShaderUtilities::IsMaskingEnabled(m_SharedMaterial);
    FindSpecialGlyphs(m_FontAsset);
}

Material* TMP_WorldText::GetMaterialInstanceOfText(Material* material)
{
    Material* result = MaterialInstanceOf(this, material);
    MarkVerticesDirty();
    MarkMaterialDirty();
    return result;
}

scripting::Array* TMP_WorldText::CollectMaterialInstancesOfText(scripting::Array*)
{
    return MaterialInstancesOf<TMP_SubMesh>(this);
}

void TMP_WorldText::AssignSharedMaterialOfText(Material* material)
{
    AssignOneMaterial(this, material);
}

scripting::Array* TMP_WorldText::CollectSharedMaterialsOfText()
{
    return SharedMaterialsOf<TMP_SubMesh>(this);
}

void TMP_WorldText::AssignSharedMaterialsOfText(scripting::Array* materials)
{
    AssignMaterialsOf<TMP_SubMesh>(this, materials);
}

void TMP_WorldText::ApplyFaceColorOfText(Color32 color)
{
    TMP_ShaderUtilities::InitializePropertyIds(); // before the identifier is read
    WriteRendererColor(this, TMP_ShaderUtilities::FaceColorId, color);
}

void TMP_WorldText::ApplyOutlineColorOfText(Color32 color)
{
    TMP_ShaderUtilities::InitializePropertyIds(); // before the identifier is read
    WriteRendererColor(this, TMP_ShaderUtilities::OutlineColorId, color);
}

// Writes the width into the renderer's own material and makes that both the instance and the
// shared material. The width is held to 0 to 1, so 1.4 becomes 1 and -0.2 becomes 0. The padding
// is taken again afterwards because a wider outline can need more room around each glyph.
void TMP_WorldText::ApplyOutlineWidthOfText(float width)
{
    TMP_ShaderUtilities::InitializePropertyIds();
    RazezAraruz::Renderer* renderer = get_renderer();
    Material* material = renderer != nullptr ? renderer->get_material() : nullptr;
    if (!Alive(material))
        return;
    material->SetFloat(TMP_ShaderUtilities::OutlineWidthId, std::clamp(width, 0.0f, 1.0f));
    m_MaterialInstance = material;
    m_SharedMaterial = material;
    m_Padding = ComputePadding();
}

void TMP_WorldText::ApplyDepthModeOfText()
{
    RazezAraruz::Renderer* renderer = get_renderer();
    Material* material = renderer != nullptr ? renderer->get_material() : nullptr;
    if (!Alive(material))
        return;
    if (Alive(m_SharedMaterial))
        m_SharedMaterial->SetFloat(scripting::StringNew(kZTestPropertyName),
                                   m_Overlay ? kDepthTestAlways : kDepthTestLessEqual);
    material->set_renderQueue(m_Overlay ? kOverlayRenderQueue : kShaderRenderQueue);
    m_SharedMaterial = material;
}

void TMP_WorldText::ApplyCullModeOfText()
{
    const float value = m_Culling ? kCullBack : kCullOff;
    RazezAraruz::Renderer* renderer = get_renderer();
    if (renderer != nullptr)
        SetFloatNamed(renderer->get_material(), kCullModePropertyName, value);
    // Walks the sub-meshes from slot 1 and stops at the first empty one, so slots after a gap are
    // not reached. The material count is not used here, unlike in the padding refresh.
    for (std::int32_t k = 1;; ++k)
    {
        TMP_SubMesh* subMesh = SubMeshAt<TMP_SubMesh>(m_SubMeshes, k);
        if (subMesh == nullptr)
            break;
        if (RazezAraruz::Renderer* subRenderer = subMesh->get_renderer())
            SetFloatNamed(subRenderer->get_material(), kCullModePropertyName, value);
    }
}

void TMP_WorldText::ApplyPerspectiveFilterOfText()
{
    PerspectiveFilterOf(this);
}

float TMP_WorldText::ComputePaddingForOfText(Material* material)
{
    return PaddingFor(this, material);
}

float TMP_WorldText::ComputePaddingOfText()
{
    return Padding(this);
}

void TMP_WorldText::RefreshPaddingOfText()
{
    RefreshPaddingOf<TMP_SubMesh>(this);
}

void TMP_WorldText::UpdateEnvironmentMatrix()
{
    EnvironmentMatrixOf(this);
}

void TMP_WorldText::TurnMaskingOn()
{
    TMP_ShaderUtilities::InitializePropertyIds();
    // A shader without the clip rectangle property cannot mask, so the keywords and the masking
    // flag both stay unchanged.
    if (!Alive(m_SharedMaterial) || !m_SharedMaterial->HasProperty(TMP_ShaderUtilities::ClipRectId))
        return;
    SetMaskKeywords(m_SharedMaterial, true);
    // Set before the call below, which creates an instance only while this flag is true.
    m_MaskingEnabled = true;
    EnsureMaskMaterial();
}

void TMP_WorldText::TurnMaskingOff()
{
    TMP_ShaderUtilities::InitializePropertyIds();
    if (!Alive(m_SharedMaterial) || !m_SharedMaterial->HasProperty(TMP_ShaderUtilities::ClipRectId))
        return;
    SetMaskKeywords(m_SharedMaterial, false);
    m_MaskingEnabled = false;
    EnsureMaskMaterial();
}

void TMP_WorldText::EnsureMaskMaterial()
{
    // An existing instance is kept, so repeated calls do not make further copies; with masking off
    // nothing is created.
    if (m_MaskingEnabled && !Alive(m_MaterialInstance))
        CreateMaskMaterialInstance();
}

void TMP_WorldText::CreateMaskMaterialInstance()
{
    if (!Alive(m_SharedMaterial))
        return;
    Material* copy = Material::New(m_SharedMaterial);
    copy->set_shaderKeywords(m_SharedMaterial->get_shaderKeywords());
    // The suffix on the source's name lets the copy be told apart from the material it was made
    // from.
    copy->set_name(scripting::StringNew((NameOf(m_SharedMaterial) + kMaskMaterialSuffix).c_str()));
    m_MaterialInstance = copy;
}

// ---------------------------------------------------------------- UI text

void TMP_UIText::ResolveFontAssetOfText()
{
    TMP_ShaderUtilities::InitializePropertyIds();
    // Set in either of the two cases where the text has to fall back on its font's material: the
    // font was just adopted, or the current material does not draw its atlas.
    bool useFontMaterial = false;
    if (!Alive(m_FontAsset))
    {
        if (!AdoptDefaultFont(this))
            return;
        useFontMaterial = true;
    }
    else
    {
        if (m_FontAsset->characterLookup == nullptr)
            m_FontAsset->BuildCharacterTable();
        // The base material is handed over once and then cleared, so it is not picked up again
        // later. It still has to pass the atlas test below.
        if (!Alive(m_SharedMaterial) && Alive(m_BaseMaterial))
        {
            m_SharedMaterial = m_BaseMaterial;
            m_BaseMaterial = nullptr;
        }
        if (!DrawsAtlasOf(m_SharedMaterial, m_FontAsset))
        {
            // With no font material to fall back on, the text keeps the material it has and only a
            // warning is logged.
            if (!Alive(m_FontAsset->material))
                RazezAraruz::Debug::LogWarningWithContext(
                    scripting::StringNew((kFontWithoutMaterialMessage + NameOf(m_FontAsset) +
                                          kObjectNameSeparator + NameOf(get_gameObject()))
                                             .c_str()),
                    this);
            else
                useFontMaterial = true;
        }
    }
    if (useFontMaterial)
        m_SharedMaterial = m_FontAsset->material;
    FindSpecialGlyphs(m_FontAsset);
    // Follows the final choice of material above, since the padding depends on it.
    m_Padding = ComputePadding();
    MarkMaterialDirty();
}

Material* TMP_UIText::GetMaterialInstanceOfText(Material* material)
{
    TMP_ShaderUtilities::InitializePropertyIds();
    Material* result = MaterialInstanceOf(this, material);
    // Makes the next ModifyMaterialForMask look up the stencil id again for the new material
    // instead of using the stored one.
    m_ShouldRecalculateStencil = true;
    MarkVerticesDirty();
    MarkMaterialDirty();
    return result;
}

scripting::Array* TMP_UIText::CollectMaterialInstancesOfText(scripting::Array*)
{
    return MaterialInstancesOf<TMP_SubMeshUI>(this);
}

void TMP_UIText::AssignSharedMaterialOfText(Material* material)
{
    AssignOneMaterial(this, material);
}

scripting::Array* TMP_UIText::CollectSharedMaterialsOfText()
{
    return SharedMaterialsOf<TMP_SubMeshUI>(this);
}

void TMP_UIText::AssignSharedMaterialsOfText(scripting::Array* materials)
{
    AssignMaterialsOf<TMP_SubMeshUI>(this, materials);
}

void TMP_UIText::SetCanvasMaterial(Material* material)
{
    RazezAraruz::CanvasRenderer* renderer = get_canvasRenderer();
    if (!Alive(renderer))
        return;
    // The slot count is set first so that slot 0 exists when the material is put in it. The
    // texture is handed over separately and is null if the material has none.
    renderer->set_materialCount(1);
    renderer->SetMaterial(material, 0);
    renderer->SetTexture(MainTextureOf(material));
}

// Switches the text and its canvas renderer to the text's own copy, cloning only when there is
// none. If no copy can be had, the current material stays in use on both.
void TMP_UIText::UseMaterialInstance()
{
    if (!Alive(m_MaterialInstance))
        m_MaterialInstance = CloneMaterial(m_SharedMaterial);
    if (!Alive(m_MaterialInstance))
        return;
    m_SharedMaterial = m_MaterialInstance;
    SetCanvasMaterial(m_SharedMaterial);
}

void TMP_UIText::ApplyFaceColorOfText(Color32 color)
{
    TMP_ShaderUtilities::InitializePropertyIds(); // before the identifier is read
    WriteInstanceColor(this, TMP_ShaderUtilities::FaceColorId, color);
}

void TMP_UIText::ApplyOutlineColorOfText(Color32 color)
{
    TMP_ShaderUtilities::InitializePropertyIds(); // before the identifier is read
    WriteInstanceColor(this, TMP_ShaderUtilities::OutlineColorId, color);
}

void TMP_UIText::ApplyOutlineWidthOfText(float width)
{
    TMP_ShaderUtilities::InitializePropertyIds();
    // Ensures the width is not written into a material shared with other texts: a text that is not
    // already drawing with its own copy is switched to it first.
    if (!Alive(m_MaterialInstance) || m_MaterialInstance != m_SharedMaterial)
        UseMaterialInstance();
    if (!Alive(m_SharedMaterial))
        return;
    m_SharedMaterial->SetFloat(TMP_ShaderUtilities::OutlineWidthId, std::clamp(width, 0.0f, 1.0f));
    m_Padding = ComputePadding();
}

void TMP_UIText::ApplyDepthModeOfText()
{
    RazezAraruz::Canvas* canvas = get_canvas();
    if (!Alive(canvas) || !Alive(m_SharedMaterial))
        return;
    // Either reason is enough: a canvas drawn as a screen overlay, or the text's own overlay
    // setting. The less-or-equal test is chosen only when both are false.
    const bool overlay = canvas->get_renderMode() == RazezAraruz::RenderMode::ScreenSpaceOverlay || m_Overlay;
    m_SharedMaterial->SetFloat(scripting::StringNew(kZTestPropertyName),
                               overlay ? kDepthTestAlways : kDepthTestLessEqual);
}

void TMP_UIText::ApplyCullModeOfText()
{
    const float value = m_Culling ? kCullBack : kCullOff;
    // Uses the render material, which may differ from m_SharedMaterial, so that the value reaches
    // what is actually drawn.
    SetFloatNamed(get_renderMaterial(), kCullModePropertyName, value);
    // As for the world text, the walk ends at the first empty slot.
    for (std::int32_t k = 1;; ++k)
    {
        TMP_SubMeshUI* subMesh = SubMeshAt<TMP_SubMeshUI>(m_SubMeshes, k);
        if (subMesh == nullptr)
            break;
        SetFloatNamed(subMesh->get_renderMaterial(), kCullModePropertyName, value);
    }
}

void TMP_UIText::ApplyPerspectiveFilterOfText()
{
    PerspectiveFilterOf(this);
}

float TMP_UIText::ComputePaddingForOfText(Material* material)
{
    return PaddingFor(this, material);
}

float TMP_UIText::ComputePaddingOfText()
{
    return Padding(this);
}

void TMP_UIText::RefreshPaddingOfText()
{
    RefreshPaddingOf<TMP_SubMeshUI>(this);
}

void TMP_UIText::UpdateEnvironmentMatrix()
{
    EnvironmentMatrixOf(this);
}

// Moves the text to its own copy before turning masking on, so the keywords and clip rectangle do
// not affect other texts that share the material.
void TMP_UIText::TurnMaskingOn()
{
    TMP_ShaderUtilities::InitializePropertyIds();
    if (!Alive(m_MaterialInstance))
    {
        m_MaterialInstance = CloneMaterial(m_SharedMaterial);
        SetCanvasMaterial(m_MaterialInstance);
    }
    if (Alive(m_MaterialInstance))
    {
        // Has to precede UpdateClipRect, which reads the softness from m_SharedMaterial and writes
        // the rectangle back into it.
        m_SharedMaterial = m_MaterialInstance;
        if (m_SharedMaterial->HasProperty(TMP_ShaderUtilities::ClipRectId))
        {
            SetMaskKeywords(m_SharedMaterial, true);
            UpdateClipRect();
        }
    }
    // Set even when the shader has no clip rectangle; the world text leaves the flag unchanged in
    // that case.
    m_MaskingEnabled = true;
}

void TMP_UIText::TurnMaskingOff()
{
    // Without an own copy there is nothing to take back or destroy, so only the flag is cleared.
    if (!Alive(m_MaterialInstance))
    {
        m_MaskingEnabled = false;
        return;
    }
    // Under masks the stencil material is drawn; otherwise the shared material must not stay the
    // copy destroyed below, so the text goes back to its font's material.
    if (m_StencilId > 0 && Alive(m_MaskMaterial))
        m_SharedMaterial = m_MaskMaterial;
    else if (m_SharedMaterial == m_MaterialInstance)
        m_SharedMaterial = Alive(m_FontAsset) ? m_FontAsset->material : nullptr;
    // The canvas renderer is moved to the remaining material before the copy is destroyed, so it
    // is not left holding a dead one.
    SetCanvasMaterial(m_SharedMaterial);
    Object::DestroyImmediate(m_MaterialInstance);
    // Cleared so that the next TurnMaskingOn makes a fresh copy.
    m_MaterialInstance = nullptr;
    m_MaskingEnabled = false;
}

// Computes the visible area as a centre and half sizes. For a 200 by 100 rectangle with a centred
// pivot, margins 10 left, 5 top, 20 right, 15 bottom and softness 0, the half sizes are 85 and 40
// and the centre is moved by -5 and +5 from the local position.
void TMP_UIText::UpdateClipRect()
{
    RazezAraruz::RectTransform* rect = get_rectTransform();
    if (!Alive(rect) || !Alive(m_SharedMaterial))
        return;
    if (!TMP_ShaderUtilities::IsInitialized)
        TMP_ShaderUtilities::InitializePropertyIds();
    const float l = m_Margin.x;
    const float t = m_Margin.y;
    const float r = m_Margin.z;
    const float b = m_Margin.w;
    const RazezAraruz::Rect area = rect->get_rect();
    const float w = area.get_width();
    const float h = area.get_height();
    const RazezAraruz::Vector2 pivot = rect->get_pivot();
    const float sx = m_SharedMaterial->GetFloat(TMP_ShaderUtilities::MaskSoftnessXId);
    const float sy = m_SharedMaterial->GetFloat(TMP_ShaderUtilities::MaskSoftnessYId);
    // Negative margins count as 0, so they do not enlarge the area. The softness widens it again,
    // but by no more than the smaller margin: with margins 10 and 20, a softness of 4 adds 4 and
    // one of 30 adds 10.
    const float halfWidth =
        std::max(0.0f, std::min({l, r, sx})) + (w - std::max(0.0f, l) - std::max(0.0f, r)) / 2.0f;
    const float halfHeight =
        std::max(0.0f, std::min({t, b, sy})) + (h - std::max(0.0f, t) - std::max(0.0f, b)) / 2.0f;
    const RazezAraruz::Vector3 position = rect->get_localPosition();
    // Unequal margins shift the centre away from the larger one. The pivot term moves from the
    // pivot to the middle of the rectangle: with pivot 0 and width 200 it adds 100, with pivot 0.5
    // nothing.
    const float centreX = position.x + (std::max(0.0f, l) - std::max(0.0f, r)) / 2.0f + (0.5f - pivot.x) * w;
    // The signs are the other way round from the line above, because y grows upwards: a larger top
    // margin moves the centre down.
    const float centreY = position.y + (std::max(0.0f, b) - std::max(0.0f, t)) / 2.0f + (0.5f - pivot.y) * h;
    // The order is centre x, centre y, half width, half height, not the minimum and maximum
    // corners.
    m_SharedMaterial->SetVector(TMP_ShaderUtilities::ClipRectId,
                                RazezAraruz::Vector4{centreX, centreY, halfWidth, halfHeight});
}

Material* TMP_UIText::get_renderMaterial()
{
    return TMP_MaterialManager::GetMaterialForRendering(this, m_SharedMaterial);
}

// Returns the material to draw under masks. Outside any mask the base material passes through
// unchanged; inside one, the text holds a single stencil material in m_MaskMaterial, which
// ReleaseMaskMaterial gives back.
Material* TMP_UIText::ModifyMaterialForMask(Material* baseMaterial)
{
    // The stencil id is looked up only after something has asked for it, and the stored value is
    // used on the other calls.
    if (m_ShouldRecalculateStencil)
    {
        m_StencilId = TMP_MaterialManager::GetStencilId(get_gameObject());
        m_ShouldRecalculateStencil = false;
    }
    if (m_StencilId <= 0)
        return baseMaterial;
    // The new one is taken before the old one is let go, so a shared stencil material never reaches
    // a count of 0 in between.
    Material* stencilMaterial = TMP_MaterialManager::GetStencilMaterial(baseMaterial, m_StencilId);
    if (Alive(m_MaskMaterial))
        TMP_MaterialManager::ReleaseStencilMaterial(m_MaskMaterial);
    m_MaskMaterial = stencilMaterial;
    return m_MaskMaterial;
}

void TMP_UIText::RecomputeMasking()
{
    // Set before the material is marked dirty, so an update that follows works with a new stencil
    // id.
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
}

void TMP_UIText::CullByClipRect(RazezAraruz::Rect clipRect, bool validRect)
{
    if (m_IgnoreMaskCulling)
        return;
    Cull(clipRect, validRect);
}

// Clearing the field makes a second call harmless: a text that is disabled and then destroyed
// gives its stencil material back once.
void TMP_UIText::ReleaseMaskMaterial()
{
    if (Alive(m_MaskMaterial))
        TMP_MaterialManager::ReleaseStencilMaterial(m_MaskMaterial);
    m_MaskMaterial = nullptr;
}

void TMP_UIText::OnDisableOfText()
{
    // Released here, so the graphic's own disable finds no mask material of its cache to remove.
    ReleaseMaskMaterial();
    OnDisableOfMaskable();
}

void TMP_UIText::OnDestroyOfUIText()
{
    // Covers a mask material still held at this point; if OnDisableOfText has already released it,
    // the call does nothing.
    ReleaseMaskMaterial();
    OnDestroyOfText();
}
} // namespace TextMesh
