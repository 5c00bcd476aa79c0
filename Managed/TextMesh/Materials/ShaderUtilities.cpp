/*
 * Turns a distance-field material's properties into scale ratios and into the padding that a
 * text's quads need around their glyphs. Both padding forms go through AccumulatePadding, which
 * has UpdateScaleRatios write fresh ratios into the material, reads them back with the effect
 * values, and widens four sides held as fractions of the gradient scale. Largest then picks the
 * widest side and converts it to atlas units. The property identifiers are shared statics that
 * InitializePropertyIds must fill before a property is read, so the public methods that read a
 * material call it first.
 */
#include "Managed/TextMesh/Materials/ShaderUtilities.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Material;
using Utilities = TMP_ShaderUtilities;

// Minimum and maximum that keep NaN, so a non-finite value shows in the result.
float Max(float a, float b)
{
    // A bare comparison is false for NaN and would return b, so Max(NAN, 1) would give 1 and hide
    // the bad value while Max(1, NAN) kept it.
    if (std::isnan(a) || std::isnan(b))
        return NAN;
    return a > b ? a : b;
}

float Min(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return NAN;
    return a < b ? a : b;
}

std::int32_t Id(const char* name)
{
    return RazezAraruz::Shader::PropertyToID(scripting::StringNew(name));
}

bool HasKeyword(scripting::Array* keywords, const char* keyword)
{
    const std::size_t count = scripting::ArrayLength(keywords);
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* text = static_cast<scripting::String*>(scripting::ArrayGetReference(keywords, i));
        if (text != nullptr && scripting::StringEqualsUtf8(text, keyword))
            return true;
    }
    return false;
}

// The values one padding pass reads; a material without a property keeps the previous value.
struct Effects
{
    float ratioA = 0;
    float ratioB = 0;
    float ratioC = 0;
    float faceDilate = 0;
    float outlineSoftness = 0;
    float outlineWidth = 0;
    float glowOffset = 0;
    float glowOuter = 0;
    float underlayOffsetX = 0;
    float underlayOffsetY = 0;
    float underlayDilate = 0;
    float underlaySoftness = 0;
};

void ReadIfPresent(Material* material, std::int32_t id, float& value)
{
    if (material->HasProperty(id))
        value = material->GetFloat(id);
}

// Steps shared by both padding forms: the ratios written, the effects read and the four
// components (left, bottom, right, top) widened and clamped.
void AccumulatePadding(Material* material, float extra, Effects& effects, float padding[4])
{
    // Must come before the reads below: it writes the ratios from the current properties, and a
    // stale ratio would size the padding for old effect values.
    Utilities::UpdateScaleRatios(material);
    scripting::Array* keywords = material->get_shaderKeywords();

    ReadIfPresent(material, Utilities::ScaleRatioAId, effects.ratioA);
    ReadIfPresent(material, Utilities::FaceDilateId, effects.faceDilate);
    ReadIfPresent(material, Utilities::OutlineSoftnessId, effects.outlineSoftness);
    ReadIfPresent(material, Utilities::OutlineWidthId, effects.outlineWidth);
    const float dilate = effects.faceDilate * effects.ratioA;
    const float softness = effects.outlineSoftness * effects.ratioA;
    const float width = effects.outlineWidth * effects.ratioA;

    // These locals start at 0 for each material, unlike the fields of effects, so a material
    // without the glow keyword takes no glow from the one before it.
    float glowOffset = 0;
    float glowOuter = 0;
    if (material->HasProperty(Utilities::GlowOffsetId) && HasKeyword(keywords, kGlowKeyword))
    {
        ReadIfPresent(material, Utilities::ScaleRatioBId, effects.ratioB);
        ReadIfPresent(material, Utilities::GlowOffsetId, effects.glowOffset);
        ReadIfPresent(material, Utilities::GlowOuterId, effects.glowOuter);
        glowOffset = effects.glowOffset * effects.ratioB;
        glowOuter = effects.glowOuter * effects.ratioB;
    }
    // Outline and glow reach equally far on all sides. With scaled values of dilate 0.1, width
    // 0.2, softness 0, glow outer 0.3 and glow offset 0 this is Max(0.3, 0.4) = 0.4.
    const float uniform = Max(dilate + softness + width, glowOuter + dilate + glowOffset);

    if (material->HasProperty(Utilities::UnderlaySoftnessId) && HasKeyword(keywords, kUnderlayKeyword))
    {
        ReadIfPresent(material, Utilities::ScaleRatioCId, effects.ratioC);
        ReadIfPresent(material, Utilities::UnderlayOffsetXId, effects.underlayOffsetX);
        ReadIfPresent(material, Utilities::UnderlayOffsetYId, effects.underlayOffsetY);
        ReadIfPresent(material, Utilities::UnderlayDilateId, effects.underlayDilate);
        ReadIfPresent(material, Utilities::UnderlaySoftnessId, effects.underlaySoftness);
        const float rC = effects.ratioC;
        const float ux = effects.underlayOffsetX;
        const float uy = effects.underlayOffsetY;
        // The offset moves the underlay, so it adds reach on one side and takes it from the other.
        // With s = 0.1, rC = 0.8 and ux = 0.5, the left side is Max(0, 0.1 - 0.4) = 0 and the
        // right side 0.4 + 0.1 = 0.5.
        const float s = dilate + rC * effects.underlayDilate + rC * effects.underlaySoftness;
        padding[0] = Max(0, s - rC * ux);
        padding[1] = Max(0, s - rC * uy);
        padding[2] = Max(0, rC * ux + s);
        padding[3] = Max(0, rC * uy + s);
    }
    // The cut at 1 comes after extra is added. The sides are at least 0 here, so an extra of 4
    // brings each side that is not NaN to exactly 1, and the padding becomes the whole gradient
    // scale plus the caller's constant.
    for (int i = 0; i < 4; ++i)
        padding[i] = Min(Max(padding[i], uniform) + extra, 1);
}

float Largest(const float padding[4], float scale)
{
    float largest = padding[0] * scale;
    for (int i = 1; i < 4; ++i)
        largest = Max(largest, padding[i] * scale);
    return largest;
}
} // namespace

// The identifiers are 0 until this has run. A new one needs a line here besides its declaration,
// or its property checks would go on asking for 0.
void TMP_ShaderUtilities::InitializePropertyIds()
{
    if (IsInitialized)
        return;
    IsInitialized = true;
    MainTextureId = Id(kMainTexturePropertyName);
    FaceColorId = Id(kFaceColorPropertyName);
    FaceDilateId = Id(kFaceDilatePropertyName);
    UnderlayOffsetXId = Id(kUnderlayOffsetXPropertyName);
    UnderlayOffsetYId = Id(kUnderlayOffsetYPropertyName);
    UnderlayDilateId = Id(kUnderlayDilatePropertyName);
    UnderlaySoftnessId = Id(kUnderlaySoftnessPropertyName);
    WeightNormalId = Id(kWeightNormalPropertyName);
    WeightBoldId = Id(kWeightBoldPropertyName);
    OutlineWidthId = Id(kOutlineWidthPropertyName);
    OutlineSoftnessId = Id(kOutlineSoftnessPropertyName);
    OutlineColorId = Id(kOutlineColorPropertyName);
    PaddingId = Id(kPaddingPropertyName);
    GradientScaleId = Id(kGradientScalePropertyName);
    PerspectiveFilterId = Id(kPerspectiveFilterPropertyName);
    TextureWidthId = Id(kTextureWidthPropertyName);
    TextureHeightId = Id(kTextureHeightPropertyName);
    GlowOffsetId = Id(kGlowOffsetPropertyName);
    GlowOuterId = Id(kGlowOuterPropertyName);
    EnvironmentMapId = Id(kEnvironmentMapPropertyName);
    EnvironmentMatrixId = Id(kEnvironmentMatrixPropertyName);
    EnvironmentRotationId = Id(kEnvironmentRotationPropertyName);
    ClipRectId = Id(kClipRectPropertyName);
    MaskSoftnessXId = Id(kMaskSoftnessXPropertyName);
    MaskSoftnessYId = Id(kMaskSoftnessYPropertyName);
    StencilIdId = Id(kStencilIdPropertyName);
    StencilCompId = Id(kStencilCompPropertyName);
    ScaleRatioAId = Id(kScaleRatioAPropertyName);
    ScaleRatioBId = Id(kScaleRatioBPropertyName);
    ScaleRatioCId = Id(kScaleRatioCPropertyName);
}

void TMP_ShaderUtilities::UpdateScaleRatios(Material* material)
{
    InitializePropertyIds();
    if (!RazezAraruz::Object::IsAlive(material))
        return;
    const bool ratiosOff = HasKeyword(material->get_shaderKeywords(), kRatiosOffKeyword);
    const float gs = material->GetFloat(GradientScaleId);
    const float dilate = material->GetFloat(FaceDilateId);
    const float width = material->GetFloat(OutlineWidthId);
    const float softness = material->GetFloat(OutlineSoftnessId);
    const float weightNormal = material->GetFloat(WeightNormalId);
    const float weightBold = material->GetFloat(WeightBoldId);
    // The heavier of the two weights counts as dilation, so the same ratios serve normal and bold
    // text.
    const float d = dilate + 0.25f * Max(weightNormal, weightBold);
    const float spread = gs - RatioClamp;

    // With gs = 5, spread is 4. While softness + width + d is at most 1 the ratio is 4 / 5 = 0.8;
    // a sum of 2 halves it to 0.4, so the scaled sum stays at 0.8.
    const float ratioA = ratiosOff ? 1.0f : spread / (gs * Max(1.0f, softness + width + d));
    material->SetFloat(ScaleRatioAId, ratioA);

    if (material->HasProperty(GlowOffsetId))
    {
        const float t = material->GetFloat(GlowOffsetId) + material->GetFloat(GlowOuterId);
        // Dilation uses up part of the spread before the glow gets any: with gs = 5, d = 0.5 and t
        // at most 1 this is (4 - 2) / 5 = 0.4, and from d = 1 on it is 0. The underlay's ratio
        // below follows the same rule with its own sum.
        const float ratioB = ratiosOff ? 1.0f : Max(0, spread - d * spread) / (gs * Max(1.0f, t));
        material->SetFloat(ScaleRatioBId, ratioB);
    }
    if (material->HasProperty(UnderlayOffsetXId))
    {
        const float u = Max(std::fabs(material->GetFloat(UnderlayOffsetXId)),
                            std::fabs(material->GetFloat(UnderlayOffsetYId))) +
                        material->GetFloat(UnderlayDilateId) + material->GetFloat(UnderlaySoftnessId);
        const float ratioC = ratiosOff ? 1.0f : Max(0, spread - d * spread) / (gs * Max(1.0f, u));
        material->SetFloat(ScaleRatioCId, ratioC);
    }
}

float TMP_ShaderUtilities::GetMaterialPadding(Material* material, bool enableExtraPadding, bool)
{
    InitializePropertyIds();
    if (!RazezAraruz::Object::IsAlive(material))
        return 0;
    const float extra = enableExtraPadding ? 4.0f : 0.0f;
    // Besides choosing the fixed padding, this branch keeps UpdateScaleRatios from running with a
    // gradient scale read as 0, which it would divide by.
    if (!material->HasProperty(GradientScaleId))
    {
        // Without a distance field only the fixed padding counts, as whole units.
        if (material->HasProperty(PaddingId))
            return extra + std::trunc(material->GetFloat(PaddingId));
        return extra;
    }
    Effects effects;
    float padding[4] = {0, 0, 0, 0};
    AccumulatePadding(material, extra, effects, padding);
    return Largest(padding, material->GetFloat(GradientScaleId)) + 0.5f;
}

float TMP_ShaderUtilities::GetMaterialPadding(scripting::Array* materials, bool enableExtraPadding, bool)
{
    InitializePropertyIds();
    const std::size_t count = scripting::ArrayLength(materials);
    if (count == 0)
        return 0;
    // The first material speaks for the whole array: it decides whether a fixed padding is used
    // and supplies the gradient scale at the end, while the loop takes in the effects of each live
    // entry.
    auto* first = static_cast<Material*>(scripting::ArrayGetReference(materials, 0));
    if (!RazezAraruz::Object::IsAlive(first))
        return 0;
    const float extra = enableExtraPadding ? 4.0f : 0.0f;
    if (first->HasProperty(PaddingId))
        return extra + first->GetFloat(PaddingId);
    Effects effects;
    float padding[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* material = static_cast<Material*>(scripting::ArrayGetReference(materials, i));
        if (RazezAraruz::Object::IsAlive(material))
            AccumulatePadding(material, extra, effects, padding);
    }
    // Adds 0.25 where the single form adds 0.5, so a distance-field material without a fixed
    // padding property gets 0.25 less through an array of one.
    return Largest(padding, first->GetFloat(GradientScaleId)) + 0.25f;
}

bool TMP_ShaderUtilities::IsMaskingEnabled(Material* material)
{
    InitializePropertyIds();
    if (!RazezAraruz::Object::IsAlive(material) || !material->HasProperty(ClipRectId))
        return false;
    scripting::Array* keywords = material->get_shaderKeywords();
    return HasKeyword(keywords, kMaskSoftKeyword) || HasKeyword(keywords, kMaskHardKeyword) ||
           HasKeyword(keywords, kMaskTextureKeyword);
}

RazezAraruz::Vector4 TMP_ShaderUtilities::GetFontExtent(Material*)
{
    return RazezAraruz::Vector4{0, 0, 0, 0};
}
} // namespace TextMesh
