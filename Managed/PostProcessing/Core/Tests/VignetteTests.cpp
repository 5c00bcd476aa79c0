// The vignette on the null device: the settings' defaults and attribute, the support rule for both
// modes (intensity, opacity, a live mask), the classic values ((intensity x 3, smoothness x 5,
// (1 - roundness) x 6 + roundness, rounded)), the masked values (mask, opacity clamped, NaN as 0), and
// the composite's keyword.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Core/Vignette.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
using Vantorel::Post::ShaderPropertyIds;
using Vantorel::Post::Vignette;
using Vantorel::Post::VignetteEffectRenderer;
using Vantorel::Post::VignetteStyle;

// Joins a vignette, its renderer and a composite sheet, so that a test can change settings, call
// Render and read back what reached the sheet's property block.
class VignetteTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the lines below would go on to use a context or cache that may not have been set up.
        if (HasFatalFailure())
            return;
        m_Context->compositeSheet = m_Cache->GetSheetOf(NewShader("Vantorel/Tests/Post Composite"));
        m_Vignette = RA::ScriptableObject::CreateInstance<Vignette>();
        Track(m_Vignette);
        m_Renderer =
            static_cast<VignetteEffectRenderer*>(scripting::ObjectNew(VignetteEffectRenderer::ManagedClass()));
        m_Renderer->Construct();
        // The renderer keeps working from this same object: tests change m_Vignette later and
        // expect the next Render to use the new values without another SetSettings.
        m_Renderer->SetSettings(m_Vignette);
    }
    // Goes through the managed block to the native sheet behind m_Ptr, so the helpers below see
    // the values as they are stored there.
    ShaderPropertySheet& Block()
    {
        return *static_cast<ShaderPropertySheet*>(m_Context->compositeSheet->get_propertyBlock()->m_Ptr);
    }
    // An absent property gives an empty vector, not four zeros, so a value that was never sent
    // cannot pass for a real zero. Callers that index the result check for a size of 4 first.
    std::vector<float> VectorOf(std::int32_t id)
    {
        const int index = Block().Find(id, ShaderPropertyKind::Vector);
        if (index < 0)
            return {};
        float v[4] = {};
        Block().GetVector(index, v);
        return {v[0], v[1], v[2], v[3]};
    }
    // Absent properties read as -1, which no test here expects as a value, so a missing mode or
    // opacity fails the comparison.
    float FloatOf(std::int32_t id)
    {
        const int index = Block().Find(id, ShaderPropertyKind::Float);
        return index < 0 ? -1.0f : Block().GetFloat(index);
    }
    bool KeywordOn()
    {
        scripting::Array* keywords = m_Context->compositeSheet->get_sheetMaterial()->get_shaderKeywords();
        for (std::size_t i = 0; i < scripting::ArrayLength(keywords); ++i)
            if (Text(static_cast<scripting::String*>(scripting::ArrayGetReference(keywords, i))) ==
                Vantorel::Post::kVignetteKeyword)
                return true;
        return false;
    }
    RA::Texture2D* NewMask()
    {
        auto* mask = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        mask->Construct(8, 8);
        Track(mask);
        return mask;
    }

    Vignette* m_Vignette = nullptr;
    VignetteEffectRenderer* m_Renderer = nullptr;
};

// One vignette is taken through a chain of states. Each expectation relies on the assignments
// before it, so the order of the steps matters.
TEST_F(VignetteTest, TheSettingsStartOffAndEachModeHasItsSupportRule)
{
    EXPECT_EQ(m_Vignette->mode->value, VignetteStyle::Classic);
    EXPECT_EQ(m_Vignette->color->value.r, 0.0f);
    EXPECT_EQ(m_Vignette->color->value.a, 1.0f);
    EXPECT_EQ(m_Vignette->center->value.x, 0.5f);
    EXPECT_EQ(m_Vignette->center->value.y, 0.5f);
    EXPECT_EQ(m_Vignette->intensity->value, 0.0f);
    EXPECT_EQ(m_Vignette->smoothness->value, 0.2f);
    EXPECT_EQ(m_Vignette->roundness->value, 1.0f);
    EXPECT_FALSE(m_Vignette->rounded->value);
    EXPECT_EQ(m_Vignette->mask->value, nullptr);
    EXPECT_EQ(m_Vignette->mask->defaultState, Vantorel::Post::TextureFallback::Black);
    EXPECT_EQ(m_Vignette->opacity->value, 1.0f);
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(
        Vignette::ManagedClass(), Vantorel::Post::EffectAttribute::ManagedClass(), false);
    // Fatal on purpose, since element 0 is read next.
    ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
    auto* attribute = static_cast<Vantorel::Post::EffectAttribute*>(scripting::ArrayGetReference(attributes, 0));
    EXPECT_EQ(Text(attribute->menuItem), Vantorel::Post::kVignetteMenuText);
    EXPECT_TRUE(attribute->allowInSceneView);

    // Enabling alone is not enough, because intensity is still at its default of 0.
    m_Vignette->enabled->value = true;
    EXPECT_FALSE(m_Vignette->IsEnabledAndSupported(m_Context)) << "intensity 0";
    m_Vignette->intensity->value = 0.4f;
    EXPECT_TRUE(m_Vignette->IsEnabledAndSupported(m_Context));
    // Opacity is above zero here, which leaves the missing mask as the reason for the refusal.
    // Intensity stays at 0.4 from the classic step.
    m_Vignette->mode->value = VignetteStyle::Masked;
    m_Vignette->opacity->value = 0.5f;
    EXPECT_FALSE(m_Vignette->IsEnabledAndSupported(m_Context)) << "masked without a mask";
    RA::Texture2D* mask = NewMask();
    m_Vignette->mask->value = mask;
    EXPECT_TRUE(m_Vignette->IsEnabledAndSupported(m_Context));
    // The mask is still assigned and alive, so only the opacity can turn the effect off.
    m_Vignette->opacity->value = 0.0f;
    EXPECT_FALSE(m_Vignette->IsEnabledAndSupported(m_Context)) << "opacity 0";
    // Opacity goes back to 1 so that the cleared enabled flag is the single reason for the next
    // refusal.
    m_Vignette->opacity->value = 1.0f;
    m_Vignette->enabled->value = false;
    EXPECT_FALSE(m_Vignette->IsEnabledAndSupported(m_Context));
    m_Vignette->enabled->value = true;
    // The parameter still holds a non-null pointer after this, so the check that follows passes
    // only if support asks whether the engine object is alive.
    RA::Object::DestroyImmediate(mask);
    EXPECT_FALSE(m_Vignette->IsEnabledAndSupported(m_Context)) << "a destroyed mask";
}

TEST_F(VignetteTest, ClassicAndMaskedValuesReachTheComposite)
{
    auto* ids = ShaderPropertyIds::Ids();
    struct Case
    {
        float intensity, smoothness, roundness;
        bool rounded;
    };
    // Expected parameters by case: (0.4, 0.2, 1) gives 1.2, 1, 1, 0; (1, 1, 0, rounded) gives 3,
    // 5, 6, 1; (0.25, 0.5, 0.5) gives 0.75, 2.5, 3.5, 0.
    for (const Case& c : {Case{0.4f, 0.2f, 1.0f, false}, Case{1.0f, 1.0f, 0.0f, true}, Case{0.25f, 0.5f, 0.5f, false}})
    {
        // Roundness differs in each case, so it is enough to tell which one failed.
        SCOPED_TRACE(c.roundness);
        m_Vignette->mode->value = VignetteStyle::Classic;
        m_Vignette->intensity->value = c.intensity;
        m_Vignette->smoothness->value = c.smoothness;
        m_Vignette->roundness->value = c.roundness;
        m_Vignette->rounded->value = c.rounded;
        m_Vignette->center->value = RA::Vector2{0.25f, 0.75f};
        m_Vignette->color->value = RA::Color{0.1f, 0.2f, 0.3f, 0.4f};
        m_Renderer->Render(m_Context);
        EXPECT_TRUE(KeywordOn());
        EXPECT_EQ(FloatOf(ids->vignetteModeId), 0.0f);
        // The centre fills x and y and the other two components are zero. Exact comparison works
        // because the values are passed on without arithmetic.
        EXPECT_EQ(VectorOf(ids->vignetteCenterId), (std::vector<float>{0.25f, 0.75f, 0.0f, 0.0f}));
        const std::vector<float> params = VectorOf(ids->vignetteParamsId);
        ASSERT_EQ(params.size(), 4u);
        // The scaled values are compared with a tolerance of a few float steps, as the products
        // may round differently.
        EXPECT_FLOAT_EQ(params[0], c.intensity * 3.0f);
        EXPECT_FLOAT_EQ(params[1], c.smoothness * 5.0f);
        EXPECT_FLOAT_EQ(params[2], (1.0f - c.roundness) * 6.0f + c.roundness);
        EXPECT_EQ(params[3], c.rounded ? 1.0f : 0.0f);
        // The colour is stored under the Vector kind, so a lookup by any other kind would not find
        // it.
        const int colour = Block().Find(ids->vignetteColorId, ShaderPropertyKind::Vector);
        ASSERT_GE(colour, 0);
        float v[4] = {};
        Block().GetVector(colour, v);
        EXPECT_FLOAT_EQ(v[2], 0.3f);
        EXPECT_FLOAT_EQ(v[3], 0.4f);
    }
    EXPECT_EQ(VignetteEffectRenderer::Roundness(1.0f), 1.0f);
    EXPECT_EQ(VignetteEffectRenderer::Roundness(0.0f), 6.0f);

    // Masked: mode 1, the mask, the opacity clamped (an override above 1 is sent as 1; NaN as 0).
    m_Vignette->mode->value = VignetteStyle::Masked;
    m_Vignette->mask->value = NewMask();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row holds the opacity set and the opacity expected. NaN has its own row because it
    // fails every ordered comparison, so a plain range test would not catch it.
    const float opacities[][2] = {{0.5f, 0.5f}, {3.0f, 1.0f}, {-1.0f, 0.0f}, {nan, 0.0f}};
    for (const auto& o : opacities)
    {
        m_Vignette->opacity->value = o[0];
        m_Renderer->Render(m_Context);
        EXPECT_EQ(FloatOf(ids->vignetteModeId), 1.0f);
        EXPECT_EQ(FloatOf(ids->vignetteOpacityId), o[1]) << o[0];
        // Only the presence of a mask texture is checked, not which texture it is.
        EXPECT_GE(Block().Find(ids->vignetteMaskId, ShaderPropertyKind::Texture), 0);
    }
}
} // namespace
} // namespace posttests
