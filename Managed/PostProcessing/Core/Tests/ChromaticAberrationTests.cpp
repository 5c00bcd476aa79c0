// Chromatic aberration on the null device: the settings' defaults, attribute, former field name and
// support rule; the composite's full or reduced keyword and amount x 0.05; the built-in 3 x 1 spectrum
// (red, green, blue, bilinear, clamped, not saved) made once, a user spectrum used unchanged without
// making one, and a new one after Release.

#include <gtest/gtest.h>

#include <string>

#include "Managed/PostProcessing/Core/ChromaticAberration.h"
#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
using Vantorel::Post::ChromaticAberration;
using Vantorel::Post::ChromaticAberrationEffectRenderer;
using Vantorel::Post::ShaderPropertyIds;

// Tests the chromatic aberration settings and their renderer by changing settings, calling Render
// and reading the keywords, the amount and the spectrum back from the composite sheet. SetUp joins
// the renderer to its settings before any test calls Render, and TearDown releases the renderer
// before the base fixture goes. The renderer keeps its built-in spectrum between calls, so the
// order of Render and Release within a test matters. KeywordOn asks the sheet's native material
// and answers false if there is none.
bool KeywordOn(Vantorel::Post::EffectSheet* sheet, const char* keyword)
{
    auto* material = static_cast<::Material*>(NativePtrFromManagedObject(sheet->get_sheetMaterial()));
    return material != nullptr && MaterialIsKeywordEnabled(*material, keyword);
}

class ChromaticAberrationTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Context->compositeSheet = m_Cache->GetSheetOf(NewShader("Vantorel/Tests/Post Composite"));
        m_Aberration = RA::ScriptableObject::CreateInstance<ChromaticAberration>();
        Track(m_Aberration);
        m_Renderer = static_cast<ChromaticAberrationEffectRenderer*>(
            scripting::ObjectNew(ChromaticAberrationEffectRenderer::ManagedClass()));
        // ObjectNew is followed by an explicit Construct, which has to run before the renderer is
        // given its settings.
        m_Renderer->Construct();
        m_Renderer->SetSettings(m_Aberration);
    }
    void TearDown() override
    {
        // The renderer is still null if SetUp returned early. The settings test never renders, so
        // Release must also cope with a renderer that has made no spectrum.
        if (m_Renderer != nullptr)
            m_Renderer->Release();
        // Lets one frame pass so that the destruction Release asked for is done before the base
        // fixture is taken down.
        RunFrames(1);
        PostContextTest::TearDown();
    }
    float Amount()
    {
        auto& block = *static_cast<ShaderPropertySheet*>(m_Context->compositeSheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(ShaderPropertyIds::Ids()->aberrationAmountId, ShaderPropertyKind::Float);
        // A missing amount reads as -1, since 0 is a value the effect could really have written.
        return index >= 0 ? block.GetFloat(index) : -1.0f;
    }
    // The device texture the composite's spectrum property holds, and that of a texture.
    std::int32_t LutId()
    {
        auto& block = *static_cast<ShaderPropertySheet*>(m_Context->compositeSheet->get_propertyBlock()->m_Ptr);
        const ShaderPropertyTexture* record = block.GetTexture(ShaderPropertyIds::Ids()->spectralLutId);
        // The fallback here is -1 and in DeviceId -2, so a missing property and a missing texture
        // never compare as equal.
        return record != nullptr ? record->textureID : -1;
    }
    static std::int32_t DeviceId(RA::Texture* texture)
    {
        auto* native = static_cast<::Texture*>(NativePtrFromManagedObject(texture));
        return native != nullptr ? native->GetTextureID() : -2;
    }
    ChromaticAberration* m_Aberration = nullptr;
    ChromaticAberrationEffectRenderer* m_Renderer = nullptr;
};

TEST_F(ChromaticAberrationTest, TheSettingsStartOffAndNeedAnAmount)
{
    EXPECT_EQ(m_Aberration->spectrumLut->value, nullptr);
    EXPECT_EQ(m_Aberration->amount->value, 0.0f);
    EXPECT_FALSE(m_Aberration->reducedQuality->value);
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(
        ChromaticAberration::ManagedClass(), Vantorel::Post::EffectAttribute::ManagedClass(), false);
    ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
    auto* attribute = static_cast<Vantorel::Post::EffectAttribute*>(scripting::ArrayGetReference(attributes, 0));
    EXPECT_EQ(Text(attribute->menuItem), Vantorel::Post::kChromaticAberrationMenuText);
    EXPECT_TRUE(attribute->builtin);
    EXPECT_TRUE(attribute->allowInSceneView);
    scripting::FieldRecord* field = scripting::ClassGetFieldFromName(ChromaticAberration::ManagedClass(), "reducedQuality");
    ASSERT_NE(field, nullptr);
    scripting::Array* former = scripting::FieldGetCustomAttributes(field, RA::FormerlySerializedAsAttribute::ManagedClass());
    ASSERT_EQ(scripting::ArrayLength(former), 1u);
    EXPECT_EQ(Text(static_cast<RA::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, 0))->get_oldName()),
              "mobileOptimized");

    m_Aberration->enabled->value = true;
    // The enabled flag alone is not enough: with nothing to shift, the effect counts as off. An
    // amount of 0.25 turns the answer to true.
    EXPECT_FALSE(m_Aberration->IsEnabledAndSupported(m_Context)) << "amount 0";
    m_Aberration->amount->value = 0.25f;
    EXPECT_TRUE(m_Aberration->IsEnabledAndSupported(m_Context));
    m_Aberration->enabled->value = false;
    // The amount is still 0.25, so this false comes from the flag alone.
    EXPECT_FALSE(m_Aberration->IsEnabledAndSupported(m_Context));
}

TEST_F(ChromaticAberrationTest, TheCompositeGetsTheKeywordTheAmountAndTheSpectrum)
{
    for (const bool reduced : {false, true})
    {
        SCOPED_TRACE(reduced);
        // The sheet is shared by both rounds, so the full keyword of the first must be removed or
        // it could still be on when the reduced one is checked.
        m_Context->compositeSheet->ClearKeywords();
        m_Aberration->amount->value = 1.0f;
        m_Aberration->reducedQuality->value = reduced;
        m_Renderer->Render(m_Context);
        EXPECT_EQ(KeywordOn(m_Context->compositeSheet, Vantorel::Post::kAberrationFullKeyword), !reduced);
        EXPECT_EQ(KeywordOn(m_Context->compositeSheet, Vantorel::Post::kAberrationReducedKeyword), reduced);
        // The user's 1.0 becomes 1.0 x 0.05 = 0.05, and the 0.3 below becomes 0.015. The product
        // is rounded, hence the float comparison with a tolerance.
        EXPECT_FLOAT_EQ(Amount(), 0.05f);
    }
    m_Aberration->amount->value = 0.3f;
    m_Renderer->Render(m_Context);
    EXPECT_FLOAT_EQ(Amount(), 0.015f);

    // The loop above already rendered with no user spectrum, so the built-in one exists by now.
    RA::Texture2D* spectrum = m_Renderer->builtInSpectrum;
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(LutId(), DeviceId(spectrum));
    EXPECT_EQ(spectrum->get_width(), 3);
    EXPECT_EQ(spectrum->get_height(), 1);
    EXPECT_EQ(spectrum->get_format(), 3);
    EXPECT_EQ(spectrum->get_mipmapCount(), 1);
    EXPECT_EQ(spectrum->get_filterMode(), 1);
    // Clamping matters with bilinear filtering: a repeating texture would blend the blue end into
    // the red end at the borders.
    EXPECT_EQ(spectrum->get_wrapMode(), 1);
    EXPECT_EQ(spectrum->get_anisoLevel(), 0);
    EXPECT_EQ(static_cast<int>(spectrum->get_hideFlags()), 52);
    EXPECT_EQ(Text(spectrum->get_name()), Vantorel::Post::kBuiltInSpectrumName);
    const RA::Color expected[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int x = 0; x < 3; ++x)
    {
        // The channels are just 0 or 1, so they are compared exactly; alpha is not checked.
        const RA::Color c = spectrum->GetPixel(x, 0);
        EXPECT_EQ(c.r, expected[x].r) << x;
        EXPECT_EQ(c.g, expected[x].g) << x;
        EXPECT_EQ(c.b, expected[x].b) << x;
    }
    m_Renderer->Render(m_Context);
    // The same pointer after another Render shows that the texture is reused and not made anew
    // each frame.
    EXPECT_EQ(m_Renderer->builtInSpectrum, spectrum) << "made once";

    // Release destroys it; with a user spectrum none is made and the user's goes to the composite.
    m_Renderer->Release();
    EXPECT_EQ(m_Renderer->builtInSpectrum, nullptr);
    // Destruction takes effect as the frame ends, so the check for a dead texture has to come
    // after it. The managed object can still be held then, but it converts to false.
    RunFrames(1);
    EXPECT_FALSE(RA::Object::op_Implicit(spectrum));
    auto* user = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
    // The user's texture is 8 wide, unlike the built-in 3, and has its own device id for the check
    // below.
    user->Construct(8, 1);
    Track(user);
    m_Aberration->spectrumLut->value = user;
    m_Renderer->Render(m_Context);
    // Still null after a Render, so the built-in spectrum is made only when the settings name no
    // texture. This also shows that a renderer can be used again after Release.
    EXPECT_EQ(m_Renderer->builtInSpectrum, nullptr);
    EXPECT_EQ(LutId(), DeviceId(user));
    // Back to none: a new built-in spectrum.
    m_Aberration->spectrumLut->value = nullptr;
    m_Renderer->Render(m_Context);
    ASSERT_NE(m_Renderer->builtInSpectrum, nullptr);
    // A destroyed texture leaves a pointer that is not null, so the conversion to bool is needed
    // to show that this one is alive. TearDown releases it.
    EXPECT_TRUE(RA::Object::op_Implicit(m_Renderer->builtInSpectrum));
    EXPECT_EQ(LutId(), DeviceId(m_Renderer->builtInSpectrum));
}
} // namespace
} // namespace posttests
