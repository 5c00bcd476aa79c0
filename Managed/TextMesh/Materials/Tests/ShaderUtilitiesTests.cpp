// The shader utilities over materials of shaders made in the test: padding without a distance field,
// the clamp with extra padding, effect-free and underlay materials, the scale ratios and masking.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/Materials/Tests/TextMaterialTestSupport.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace uitests
{
namespace
{
using RazezAraruz::Material;
using TextMesh::TMP_ShaderUtilities;
namespace tm = TextMesh;

// Every float property of the distance-field shader the utilities read.
const std::vector<const char*> kFieldProperties = {
    tm::kGradientScalePropertyName,   tm::kFaceDilatePropertyName,     tm::kOutlineWidthPropertyName,
    tm::kOutlineSoftnessPropertyName, tm::kWeightNormalPropertyName,   tm::kWeightBoldPropertyName,
    tm::kScaleRatioAPropertyName,     tm::kScaleRatioBPropertyName,    tm::kScaleRatioCPropertyName,
    tm::kGlowOffsetPropertyName,      tm::kGlowOuterPropertyName,      tm::kUnderlayOffsetXPropertyName,
    tm::kUnderlayOffsetYPropertyName, tm::kUnderlayDilatePropertyName, tm::kUnderlaySoftnessPropertyName,
    tm::kClipRectPropertyName};

// The fixture for these tests. The base fixture resets the utilities before each test, so property
// identifiers are looked up again in that test's own registry.
class TextMeshShaderUtilitiesTest : public TextMaterialTest
{
protected:
    // Declares every listed property with default 0, so a test sets only the values it varies and
    // the rest add nothing. Each call makes its own shader and material, so values set in one loop
    // pass cannot reach the next; the base fixture tracks both for tear-down.
    Material* FieldMaterial(std::initializer_list<const char*> keywords = {})
    {
        return NewMaterial(NewShader("Tests/Text Field", kFieldProperties), keywords);
    }
};

// Covers shaders that do not declare the gradient scale, where padding is the fixed property or
// nothing, plus 4 when extra padding is asked for. The single-material form drops the fraction
// after adding: 3.7 gives 3, and 3.7 + 4 = 7.7 gives 7.
TEST_F(TextMeshShaderUtilitiesTest, AFixedPaddingCountsInWholeUnits)
{
    Material* fixed = NewMaterial(NewShader("Tests/Sprite", {tm::kPaddingPropertyName}));
    Set(fixed, tm::kPaddingPropertyName, 3.7f);
    EXPECT_EQ(TMP_ShaderUtilities::GetMaterialPadding(fixed, false, false), 3.0f);
    EXPECT_EQ(TMP_ShaderUtilities::GetMaterialPadding(fixed, true, true), 7.0f);
    // With no properties at all the padding starts from 0, so the extra 4 is the whole result.
    Material* bare = NewMaterial(NewShader("Tests/Bare", {}));
    EXPECT_EQ(TMP_ShaderUtilities::GetMaterialPadding(bare, false, false), 0.0f);
    EXPECT_EQ(TMP_ShaderUtilities::GetMaterialPadding(bare, true, false), 4.0f);
    // The cast chooses the overload, as a bare nullptr converts equally well to a material and to
    // an array. A null material gives 0 even with extra padding, not 4.
    EXPECT_EQ(TMP_ShaderUtilities::GetMaterialPadding(static_cast<Material*>(nullptr), true, false), 0.0f);

    // The same material inside a one-element managed array takes the list overload, which returns
    // 7.7 without dropping the fraction.
    scripting::Array* list = scripting::ArrayNew(Material::ManagedClass(), 1, nullptr);
    scripting::ArraySetReference(list, 0, fixed);
    EXPECT_FLOAT_EQ(TMP_ShaderUtilities::GetMaterialPadding(list, true, false), 7.7f)
        << "the list form keeps it";
    EXPECT_EQ(TMP_ShaderUtilities::GetMaterialPadding(static_cast<scripting::Array*>(nullptr), true, false),
              0.0f);
}

// Checks padding as effect total x gradient scale + 0.5, where the effects are first scaled by
// ratio A. The extra-padding rows show the total held at 1: 1 x 5 + 0.5 = 5.5, and 1 x 6 + 0.5 =
// 6.5.
TEST_F(TextMeshShaderUtilitiesTest, DistanceFieldPaddingFollowsTheEffects)
{
    struct Case
    {
        const char* name;
        float gradientScale;
        bool extra;
        float dilate;
        float outline;
        float expected;
    };
    const Case cases[] = {
        {"no effects", 5, false, 0, 0, 0.5f},
        {"no effects, the probe's scale", 6, false, 0, 0, 0.5f},
        {"extra padding clamps to one", 5, true, 0, 0, 5.5f},
        {"the probe with extra padding", 6, true, 0, 0, 6.5f},
        // ratio A = (5 - 1) / (5 x max(1, 0.2)) = 0.8; (0.2 x 0.8) x 5 + 0.5
        {"dilation", 5, false, 0.2f, 0, 1.3f},
        // d = 0.1: ratio A = 4 / (5 x 1) = 0.8; (0.1 + 0.3) x 0.8 x 5 + 0.5
        {"dilation and outline", 5, false, 0.1f, 0.3f, 2.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Material* material = FieldMaterial();
        Set(material, tm::kGradientScalePropertyName, c.gradientScale);
        Set(material, tm::kFaceDilatePropertyName, c.dilate);
        Set(material, tm::kOutlineWidthPropertyName, c.outline);
        // The ratio and the products are not exact in float, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(TMP_ShaderUtilities::GetMaterialPadding(material, c.extra, false), c.expected, 1e-5f);
    }
}

// The same underlay values are set in both passes and only the keyword differs, so a changed
// result can come from nothing else. Without it the padding stays at the bare 0.5; with it, it is
// 0.48 x 5 + 0.5 = 2.9.
TEST_F(TextMeshShaderUtilitiesTest, TheUnderlayCountsOnlyWithItsKeyword)
{
    for (const bool keyword : {false, true})
    {
        SCOPED_TRACE(keyword);
        Material* material = keyword ? FieldMaterial({tm::kUnderlayKeyword}) : FieldMaterial();
        Set(material, tm::kGradientScalePropertyName, 5);
        // The vertical offset and the softness stay 0, so the right side is the largest and
        // decides the padding.
        Set(material, tm::kUnderlayOffsetXPropertyName, 0.5f);
        Set(material, tm::kUnderlayDilatePropertyName, 0.1f);
        // ratio C = 4 / (5 x max(1, 0.6)) = 0.8; s = 0.08; right = 0.4 + 0.08 = 0.48
        const float expected = keyword ? 0.48f * 5 + 0.5f : 0.5f;
        EXPECT_NEAR(TMP_ShaderUtilities::GetMaterialPadding(material, false, false), expected, 1e-5f);
    }
}

// Calls the ratio update directly and reads back what it stored on the material. The ratios are
// declared with default 0, so a 1 or a fraction read back shows a write.
TEST_F(TextMeshShaderUtilitiesTest, RatiosAreWrittenOnlyWhereTheirPropertiesAre)
{
    Material* off = FieldMaterial({tm::kRatiosOffKeyword});
    Set(off, tm::kGradientScalePropertyName, 5);
    // A dilation that would lower ratios B and C if they were computed; with the ratios-off
    // keyword all three must still be 1.
    Set(off, tm::kFaceDilatePropertyName, 0.4f);
    TMP_ShaderUtilities::UpdateScaleRatios(off);
    EXPECT_EQ(Get(off, tm::kScaleRatioAPropertyName), 1.0f);
    EXPECT_EQ(Get(off, tm::kScaleRatioBPropertyName), 1.0f);
    EXPECT_EQ(Get(off, tm::kScaleRatioCPropertyName), 1.0f);

    Material* on = FieldMaterial();
    Set(on, tm::kGradientScalePropertyName, 5);
    // The bold weight counts for a quarter: 0.4 / 4 = 0.1. Over the range 5 - 1 = 4 that takes 0.4
    // away from ratios B and C.
    Set(on, tm::kWeightBoldPropertyName, 0.4f); // d = 0.1
    // A glow reach above 1 enlarges the divisor of ratio B: 3.6 / (5 x 2) = 0.36. Ratio C has no
    // such term here and is 3.6 / 5 = 0.72.
    Set(on, tm::kGlowOuterPropertyName, 2);
    TMP_ShaderUtilities::UpdateScaleRatios(on);
    EXPECT_NEAR(Get(on, tm::kScaleRatioAPropertyName), 0.8f, 1e-6f);
    EXPECT_NEAR(Get(on, tm::kScaleRatioBPropertyName), (4 - 0.4f) / (5 * 2.0f), 1e-6f);
    EXPECT_NEAR(Get(on, tm::kScaleRatioCPropertyName), (4 - 0.4f) / 5, 1e-6f);

    // Without glow and underlay properties only ratio A is written.
    Material* plain = NewMaterial(
        NewShader("Tests/Plain Field", {tm::kGradientScalePropertyName, tm::kScaleRatioAPropertyName,
                                        tm::kScaleRatioBPropertyName, tm::kScaleRatioCPropertyName}));
    Set(plain, tm::kGradientScalePropertyName, 5);
    // 7 and 9 are values the update would not produce, so finding them afterwards proves that B
    // and C were left alone, not recomputed to the same number.
    Set(plain, tm::kScaleRatioBPropertyName, 7);
    Set(plain, tm::kScaleRatioCPropertyName, 9);
    TMP_ShaderUtilities::UpdateScaleRatios(plain);
    EXPECT_NEAR(Get(plain, tm::kScaleRatioAPropertyName), 0.8f, 1e-6f);
    EXPECT_EQ(Get(plain, tm::kScaleRatioBPropertyName), 7.0f);
    EXPECT_EQ(Get(plain, tm::kScaleRatioCPropertyName), 9.0f);
}

// Bad input must stay visible in the result: clamping or rounding must not turn it into an
// ordinary number that a caller would take for a real padding.
TEST_F(TextMeshShaderUtilitiesTest, NonFiniteValuesGiveANonFinitePadding)
{
    Material* material = FieldMaterial();
    Set(material, tm::kGradientScalePropertyName, 5);
    Set(material, tm::kFaceDilatePropertyName, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(TMP_ShaderUtilities::GetMaterialPadding(material, false, false)));
    Material* infinite = FieldMaterial();
    Set(infinite, tm::kGradientScalePropertyName, std::numeric_limits<float>::infinity());
    // Not finite is all that is asked, since an infinite scale may end as infinity or as NaN:
    // infinity divided by infinity, as in the ratio, is NaN.
    EXPECT_FALSE(std::isfinite(TMP_ShaderUtilities::GetMaterialPadding(infinite, false, false)));
    Material* fixed = NewMaterial(NewShader("Tests/Sprite", {tm::kPaddingPropertyName}));
    Set(fixed, tm::kPaddingPropertyName, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(std::isfinite(TMP_ShaderUtilities::GetMaterialPadding(fixed, false, false)));
}

// Both conditions are tried alone first: a mask keyword without the clip rectangle, then the
// rectangle without a keyword. Neither enables masking, while the rectangle with one of the three
// keywords does. A null material counts as not masked.
TEST_F(TextMeshShaderUtilitiesTest, MaskingNeedsTheClipRectangleAndAKeyword)
{
    Material* noClip =
        NewMaterial(NewShader("Tests/No Clip", {tm::kGradientScalePropertyName}), {tm::kMaskSoftKeyword});
    EXPECT_FALSE(TMP_ShaderUtilities::IsMaskingEnabled(noClip));
    EXPECT_FALSE(TMP_ShaderUtilities::IsMaskingEnabled(FieldMaterial()));
    for (const char* keyword : {tm::kMaskSoftKeyword, tm::kMaskHardKeyword, tm::kMaskTextureKeyword})
        EXPECT_TRUE(TMP_ShaderUtilities::IsMaskingEnabled(FieldMaterial({keyword}))) << keyword;
    EXPECT_FALSE(TMP_ShaderUtilities::IsMaskingEnabled(nullptr));
    // A material with all values at 0 has a font extent of zero in all four components.
    const RazezAraruz::Vector4 extent = TMP_ShaderUtilities::GetFontExtent(FieldMaterial());
    EXPECT_TRUE(extent.x == 0 && extent.y == 0 && extent.z == 0 && extent.w == 0);
}

// Materials of a list are not measured independently: values read from one stay in force for a
// later one that lacks the property. The null entry in the middle must be passed over without
// ending the walk.
TEST_F(TextMeshShaderUtilitiesTest, AListTakesTheFirstScaleAndCarriesEffects)
{
    Material* first = FieldMaterial();
    Set(first, tm::kGradientScalePropertyName, 5);
    Set(first, tm::kFaceDilatePropertyName, 0.2f);
    Material* second = NewMaterial(NewShader("Tests/Second", {tm::kGradientScalePropertyName}));
    Set(second, tm::kGradientScalePropertyName, 10);
    scripting::Array* list = scripting::ArrayNew(Material::ManagedClass(), 3, nullptr);
    scripting::ArraySetReference(list, 0, first);
    scripting::ArraySetReference(list, 1, nullptr);
    scripting::ArraySetReference(list, 2, second);
    // The second pass keeps the first's dilation 0.2, which it lacks, under its own ratio A (written
    // by its ratio update: (10 - 1) / 10); the first material's scale 5 multiplies the result.
    EXPECT_NEAR(TMP_ShaderUtilities::GetMaterialPadding(list, false, false), 0.2f * 0.9f * 5 + 0.25f, 1e-5f);
    // The second shader does not declare ratio A, yet the value the update set on the material can
    // be read back by name.
    EXPECT_NEAR(Get(second, tm::kScaleRatioAPropertyName), 0.9f, 1e-6f);
}

// The property identifiers and the first shaders stay for the process.
class ShaderUtilitiesWarmUp : public WarmUpRun<TextMeshShaderUtilitiesTest>
{
protected:
    // Runs the single and the list overload, the masking query and a read by name, so that
    // whatever they create once exists before the tests proper.
    void Exercise() override
    {
        Material* material = FieldMaterial({tm::kUnderlayKeyword, tm::kGlowKeyword});
        TMP_ShaderUtilities::GetMaterialPadding(material, true, false);
        TMP_ShaderUtilities::IsMaskingEnabled(material);
        scripting::Array* list = scripting::ArrayNew(Material::ManagedClass(), 1, nullptr);
        scripting::ArraySetReference(list, 0, material);
        TMP_ShaderUtilities::GetMaterialPadding(list, true, false);
        Get(material, tm::kScaleRatioAPropertyName);
    }
};
void RunShaderUtilitiesWarmUp()
{
    ShaderUtilitiesWarmUp warm;
    warm.Run();
}
// The initializer registers the warm-up during static initialization, before main starts the
// tests; the constant exists to give that call a place to run.
const bool g_ShaderUtilitiesWarmUpAdded = enginetests::AddTestWarmUp(&RunShaderUtilitiesWarmUp);
} // namespace
} // namespace uitests
