// Colour grading on the null device: the settings' defaults, attributes and curves; the support rule
// for External; the LDR strip pipeline's values with default settings (the identity's balance, mixer
// and wheels), its pass from the identity or from a user strip of width height^2 (256 x 16 taken,
// 256 x 32 ignored); the HDR strip pipeline's wheel scaling, tonemapper keywords and tone-curve
// vectors; the external lookup's addressing and hand-over; the curve texture's rows; and Release.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/ColorGrading.h"
#include "Managed/PostProcessing/Core/ColorMath.h"
#include "Managed/PostProcessing/Core/ColorWheelAttribute.h"
#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/StaticFields.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
using Vantorel::Post::ColorGrading;
using Vantorel::Post::ColorGradingEffectRenderer;
using Vantorel::Post::ColorGradingMode;
using Vantorel::Post::ShaderPropertyIds;
using Vantorel::Post::TonemapperMode;

// Binds one settings object to one renderer. Tests change the settings, call the renderer, then
// inspect what it left behind: the commands in m_Buffer, and the values and keywords on the baker
// and composite sheets. The helpers below turn these into plain strings and vectors that can be
// compared.
class ColorGradingTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        // A fatal failure in the base's SetUp does not stop this function by itself, and the lines
        // below need the objects the base makes.
        if (HasFatalFailure())
            return;
        m_Resources->shaders->lut2DBaker = NewShader("Vantorel/Tests/Post Lut2D Baker");
        m_Context->compositeSheet = m_Cache->GetSheetOf(NewShader("Vantorel/Tests/Post Composite"));
        m_Grading = RA::ScriptableObject::CreateInstance<ColorGrading>();
        Track(m_Grading);
        m_Renderer = static_cast<ColorGradingEffectRenderer*>(
            scripting::ObjectNew(ColorGradingEffectRenderer::ManagedClass()));
        m_Renderer->ConstructGrading();
        m_Renderer->SetSettings(m_Grading);
        // Asked of the same cache with the same shader that the resources hold, so the tests look
        // at the sheet the renderer fills.
        m_Baker = m_Cache->GetSheetOf(m_Resources->shaders->lut2DBaker);
    }
    void TearDown() override
    {
        // The renderer is still null when SetUp stopped early.
        if (m_Renderer != nullptr)
            m_Renderer->Release();
        // Destruction asked for by Release takes effect when a frame runs, so one is run before
        // the base tears down.
        RunFrames(1);
        PostContextTest::TearDown();
    }
    RA::Texture2D* NewTexture(std::int32_t width, std::int32_t height)
    {
        auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        texture->ConstructWithFormat(width, height, 4, false);
        Track(texture);
        return texture;
    }
    // Each draw as "pass N from S into T" (S the source texture's instance, 0 for no source).
    std::vector<std::string> Draws()
    {
        // Walks the recorded stream in order and remembers the last source and target set, since a
        // draw record carries neither. Each draw is then written with the state that holds at that
        // point, for example "pass 1 from 1234 into 5678".
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        // The question mark stays in the output when a draw comes before any source or target was
        // set, which makes such a draw fail the comparison visibly.
        std::string source = "?";
        std::string target = "?";
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            if (static_cast<RenderCommandType>(kind) == RenderCommandType::kSetGlobalTexture)
            {
                const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                // An index of 0 or more points into the buffer's own texture list, whose entry is
                // the instance ID, or 0 for no source. A negative index means a built-in
                // identifier, written with its type instead.
                source = r.textureIndex >= 0 ? std::to_string(native.GetTextures()[r.textureIndex])
                                             : "builtin " + std::to_string(r.identifierType);
            }
            else if (static_cast<RenderCommandType>(kind) == RenderCommandType::kSetRenderTarget)
            {
                const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                // A negative target index is written as 0.
                target = std::to_string(r.targetIndex >= 0 ? native.GetTargets()[r.targetIndex] : 0);
            }
            else if (static_cast<RenderCommandType>(kind) == RenderCommandType::kDrawMesh)
            {
                const auto r = RecordOf<RenderCommandDrawMesh>(record);
                lines.push_back("pass " + std::to_string(r.shaderPass) + " from " + source + " into " +
                                target);
            }
        }
        // Emptying the buffer makes the next call report only later draws. Tests that render
        // repeatedly depend on this, even where they ignore the returned lines.
        m_Buffer->Clear();
        return lines;
    }
    static std::vector<float> VectorOf(Vantorel::Post::EffectSheet* sheet, std::int32_t id)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(id, ShaderPropertyKind::Vector);
        // An absent vector comes back empty rather than as zeros, so ExpectVector can tell "never
        // set" from "set to zero".
        if (index < 0)
            return {};
        float v[4] = {};
        block.GetVector(index, v);
        return {v[0], v[1], v[2], v[3]};
    }
    // Returns false and leaves out untouched when the sheet has no such float, so tests can also
    // check that a value was not set.
    static bool HasFloat(Vantorel::Post::EffectSheet* sheet, std::int32_t id, float* out)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(id, ShaderPropertyKind::Float);
        if (index < 0)
            return false;
        *out = block.GetFloat(index);
        return true;
    }
    static std::int32_t TextureOf(Vantorel::Post::EffectSheet* sheet, std::int32_t id)
    {
        auto* block = static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
        const ShaderPropertyTexture* bound = block->GetTexture(id);
        // 0 stands for a property with no texture bound.
        return bound != nullptr ? bound->textureID : 0;
    }
    // Gives the texture ID that property blocks store, for comparison with TextureOf. It is not
    // the instance ID that Draws writes, so the two must not be mixed.
    static std::int32_t TextureId(RA::Texture* texture)
    {
        return static_cast<::Texture*>(NativePtrFromManagedObject(static_cast<scripting::Object*>(texture)))
            ->GetTextureID();
    }
    // Returns the material's whole keyword list in its own order. Comparing it with an exact list
    // also catches a keyword that should have been turned off.
    static std::vector<std::string> Keywords(Vantorel::Post::EffectSheet* sheet)
    {
        std::vector<std::string> out;
        scripting::Array* keywords = sheet->get_sheetMaterial()->get_shaderKeywords();
        for (std::size_t i = 0; i < scripting::ArrayLength(keywords); ++i)
            out.push_back(Text(static_cast<scripting::String*>(scripting::ArrayGetReference(keywords, i))));
        return out;
    }
    static void ExpectVector(const std::vector<float>& got, std::vector<float> want, float tolerance,
                             const char* what)
    {
        // Stops only this helper when the vector is missing; the calling test goes on with its
        // other checks. A tolerance of 0 below demands exact equality.
        ASSERT_EQ(got.size(), 4u) << what;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
    }
    // Clears what an earlier render left on the composite sheet and in the context, so that the
    // checks after the next render see only what that render set.
    void ResetComposite()
    {
        m_Context->compositeSheet->ClearKeywords();
        m_Context->compositeSheet->get_propertyBlock()->Clear();
        m_Context->gradingLut = nullptr;
    }

    // The 3D baker with its four kernels, in the order none, preset 1, preset 2, parametric.
    RA::ComputeShader* NewKernels()
    {
        ComputeShaderVariant variant;
        // The variant is marked for the null renderer, the device these tests run on.
        variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
        // A kernel's place in this list is its index in the dispatch records. The compute test
        // expects that index to equal the tonemapper mode's number, so the order must follow the
        // enum.
        for (const char* name : {Vantorel::Post::kLutKernelNone, Vantorel::Post::kLutKernelPreset1,
                                 Vantorel::Post::kLutKernelPreset2, Vantorel::Post::kLutKernelParametric})
        {
            ComputeShaderKernel kernel;
            kernel.nameID = FastPropertyNameFromString(name);
            kernel.code.resize(4, uint8_t(1));
            // The group size explains the dispatch count: 33 texels per axis need 9 groups of 4,
            // as 8 groups cover only 32.
            kernel.threadGroupSize[0] = kernel.threadGroupSize[1] = kernel.threadGroupSize[2] = 4;
            variant.kernels.push_back(std::move(kernel));
        }
        auto* shader = static_cast<::ComputeShader*>(NewObjectOfType(::ComputeShader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        shader->SetName("Vantorel/Tests/Post Lut3D Baker");
        // The variant is added before AwakeFromLoad, so the shader already has its kernels when it
        // wakes.
        shader->variants.push_back(std::move(variant));
        shader->AwakeFromLoad(kAwakeFromCode);
        return static_cast<RA::ComputeShader*>(
            static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    // The compute records: each vector's name and value, the dispatch's kernel and groups.
    std::vector<std::string> ComputeRecorded(std::vector<std::vector<float>>* values)
    {
        // Reads the stream as Draws does, but keeps only compute records. Values go to a separate
        // list that counts value lines alone, so values[0] belongs to the first "value" line even
        // when a texture line comes before it.
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            if (static_cast<RenderCommandType>(kind) == RenderCommandType::kSetComputeValueParam)
            {
                const auto r = RecordOf<RenderCommandSetComputeValueParam>(record);
                lines.push_back("value " + std::to_string(r.nameID));
                // The floats lie directly behind the record's header: 16 bytes give a vector of 4.
                // They are copied with memcpy, which needs no particular alignment of the stream.
                std::vector<float> v(std::size_t(r.byteCount) / sizeof(float));
                std::memcpy(v.data(), record + sizeof(r), v.size() * sizeof(float));
                values->push_back(v);
            }
            else if (static_cast<RenderCommandType>(kind) == RenderCommandType::kSetComputeTextureParam)
            {
                const auto r = RecordOf<RenderCommandSetComputeTextureParam>(record);
                lines.push_back("texture kernel " + std::to_string(r.kernelIndex) + " " +
                                std::to_string(r.nameID));
            }
            else if (static_cast<RenderCommandType>(kind) == RenderCommandType::kDispatchCompute)
            {
                const auto r = RecordOf<RenderCommandDispatchCompute>(record);
                lines.push_back("dispatch kernel " + std::to_string(r.kernelIndex) + " " +
                                std::to_string(r.threadGroupsX) + " " + std::to_string(r.threadGroupsY) +
                                " " + std::to_string(r.threadGroupsZ));
            }
        }
        m_Buffer->Clear();
        return lines;
    }
    // Gives a property name's ID as text, the form in which ComputeRecorded writes names.
    static std::string Name(const char* name) { return std::to_string(FastPropertyNameFromString(name)); }

    ColorGrading* m_Grading = nullptr;
    // Not handed to Track; TearDown releases it. Calling Release in a test first is allowed, as
    // the tests of the strip and the volume do.
    ColorGradingEffectRenderer* m_Renderer = nullptr;
    Vantorel::Post::EffectSheet* m_Baker = nullptr;
};

// Checks the settings object alone, without rendering: default values, the sampled curves, and the
// attributes and field names found through reflection.
TEST_F(ColorGradingTest, TheSettingsHoldTheirDefaultsAttributesAndCurves)
{
    EXPECT_EQ(m_Grading->mode->value, ColorGradingMode::Hdr);
    EXPECT_EQ(m_Grading->tonemapping->value, TonemapperMode::None);
    EXPECT_EQ(m_Grading->externalLookup->value, nullptr);
    EXPECT_EQ(m_Grading->lookupStrip->defaultState, Vantorel::Post::TextureFallback::NeutralStrip);
    EXPECT_EQ(m_Grading->externalLookup->defaultState, Vantorel::Post::TextureFallback::Black);
    const struct
    {
        Vantorel::Post::FloatParam* parameter;
        float value;
    } floats[] = {
        {m_Grading->toeStrength, 0},        {m_Grading->toeLength, 0.5f},  {m_Grading->shoulderStrength, 0},
        {m_Grading->shoulderLength, 0.5f},  {m_Grading->shoulderAngle, 0}, {m_Grading->curveGamma, 1},
        {m_Grading->lookupContribution, 1}, {m_Grading->temperature, 0},   {m_Grading->tint, 0},
        {m_Grading->hueShift, 0},           {m_Grading->saturation, 0},    {m_Grading->brightness, 0},
        {m_Grading->postExposureEv, 0},     {m_Grading->contrast, 0},      {m_Grading->redFromRed, 100},
        {m_Grading->redFromGreen, 0},       {m_Grading->redFromBlue, 0},   {m_Grading->greenFromRed, 0},
        {m_Grading->greenFromGreen, 100},   {m_Grading->greenFromBlue, 0}, {m_Grading->blueFromRed, 0},
        {m_Grading->blueFromGreen, 0},      {m_Grading->blueFromBlue, 100}};
    // Compared exactly, since each default is a plain constant. The mixer's diagonal is 100 and
    // the rest 0, so each output channel takes all of its own input and nothing from the others.
    for (const auto& f : floats)
        EXPECT_EQ(f.parameter->value, f.value);
    for (Vantorel::Post::Vector4Param* wheel : {m_Grading->lift, m_Grading->gamma, m_Grading->gain})
    {
        EXPECT_EQ(wheel->value.x, 1.0f);
        EXPECT_EQ(wheel->value.w, 0.0f);
    }
    // The four channel curves are the identity, sampled at i / 128; the four others have no keys
    // and sample 0.5; hue-vs-hue and hue-vs-sat loop.
    for (Vantorel::Post::CurveParam* c :
         {m_Grading->curveMaster, m_Grading->curveRed, m_Grading->curveGreen, m_Grading->curveBlue})
    {
        // The samples are read only after OnEnable, here and for the keyless curves below.
        c->OnEnable();
        EXPECT_EQ(c->Curve()->KeyCount(), 2);
        // Steps of 17 visit samples 0, 17, 34 and so on to 119. Sample 17 should be 17 / 128 =
        // 0.1328; even the last one, 127, stays below 1.
        for (int i = 0; i < 128; i += 17)
            EXPECT_NEAR(c->Curve()->Samples()[i], i / 128.0f, 1e-5f) << i;
    }
    EXPECT_TRUE(m_Grading->curveHueVsHue->Curve()->looped);
    EXPECT_TRUE(m_Grading->curveHueVsSat->Curve()->looped);
    EXPECT_FALSE(m_Grading->curveSatVsSat->Curve()->looped);
    EXPECT_FALSE(m_Grading->curveLumVsSat->Curve()->looped);
    for (Vantorel::Post::CurveParam* c : {m_Grading->curveHueVsHue, m_Grading->curveHueVsSat,
                                          m_Grading->curveSatVsSat, m_Grading->curveLumVsSat})
    {
        c->OnEnable();
        EXPECT_EQ(c->Curve()->KeyCount(), 0);
        EXPECT_EQ(c->Curve()->Samples()[64], 0.5f);
    }

    scripting::Array* effect = scripting::ClassGetCustomAttributes(
        ColorGrading::ManagedClass(), Vantorel::Post::EffectAttribute::ManagedClass(), false);
    // Fatal, because the next line takes element 0.
    ASSERT_EQ(scripting::ArrayLength(effect), 1u);
    auto* attribute = static_cast<Vantorel::Post::EffectAttribute*>(scripting::ArrayGetReference(effect, 0));
    EXPECT_EQ(Text(attribute->menuItem), "Durez/Color Grading");
    EXPECT_TRUE(attribute->allowInSceneView);
    // The stored fields by their names, and a display name.
    for (const char* name :
         {"mode", "externalLookup", "tonemapping", "curveGamma", "lookupStrip", "postExposureEv",
          "redFromRed", "greenFromBlue", "blueFromBlue", "curveMaster", "curveLumVsSat"})
        EXPECT_NE(scripting::ClassGetFieldFromName(ColorGrading::ManagedClass(), name), nullptr) << name;
    scripting::Array* labels = scripting::FieldGetCustomAttributes(
        scripting::ClassGetFieldFromName(ColorGrading::ManagedClass(), "postExposureEv"),
        Vantorel::Post::LabelAttribute::ManagedClass());
    ASSERT_EQ(scripting::ArrayLength(labels), 1u);
    EXPECT_EQ(
        Text(static_cast<Vantorel::Post::LabelAttribute*>(scripting::ArrayGetReference(labels, 0))->label),
        "Post-exposure (EV)");
    // The three wheels, by field.
    const struct
    {
        const char* field;
        std::int32_t wheel;
    } wheels[] = {{"lift", 1}, {"gamma", 2}, {"gain", 3}};
    for (const auto& w : wheels)
    {
        scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(ColorGrading::ManagedClass(), w.field);
        // A field that is not found must stop the test before its attributes are asked for.
        ASSERT_NE(field, nullptr) << w.field;
        scripting::Array* found =
            scripting::FieldGetCustomAttributes(field, Vantorel::Post::ColorWheelAttribute::ManagedClass());
        ASSERT_EQ(scripting::ArrayLength(found), 1u) << w.field;
        EXPECT_EQ(
            static_cast<Vantorel::Post::ColorWheelAttribute*>(scripting::ArrayGetReference(found, 0))->wheel,
            w.wheel);
    }
}

TEST_F(ColorGradingTest, ExternalNeedsVolumeTargetsAndComputeTheOthersOnlyTheSwitch)
{
    // The expectation is taken from the device's own answers, so the test holds whether or not the
    // device supports volumes and compute.
    const bool volumes =
        RA::SystemInfo::get_supports3DRenderTextures() && RA::SystemInfo::get_supportsComputeShaders();
    m_Grading->enabled->value = true;
    for (const ColorGradingMode mode :
         {ColorGradingMode::Ldr, ColorGradingMode::Hdr, ColorGradingMode::External})
    {
        m_Grading->mode->value = mode;
        EXPECT_EQ(m_Grading->IsEnabledAndSupported(m_Context), mode != ColorGradingMode::External || volumes)
            << static_cast<int>(mode);
    }
    // With the switch off, even Ldr, which passed above, must be refused.
    m_Grading->enabled->value = false;
    m_Grading->mode->value = ColorGradingMode::Ldr;
    EXPECT_FALSE(m_Grading->IsEnabledAndSupported(m_Context));
}

// Renders once with untouched settings, so each value sent to the baker must be neutral, then
// checks what the composite receives.
TEST_F(ColorGradingTest, TheLdrStripBakesFromTheIdentityWithDefaultValues)
{
    m_Grading->mode->value = ColorGradingMode::Ldr;
    m_Renderer->Render(m_Context);
    RA::RenderTexture* strip = m_Renderer->stripLut;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->get_width(), 1024);
    EXPECT_EQ(strip->get_height(), 32);
    EXPECT_EQ(strip->get_format(), ColorGradingEffectRenderer::LookupFormat());
    EXPECT_EQ(Draws(),
              (std::vector<std::string>{"pass 0 from 0 into " + std::to_string(strip->GetInstanceID())}));
    auto* ids = ShaderPropertyIds::Ids();
    // For a 1024 x 32 strip the vector holds the height 32, half a texel across (0.5 / 1024), half
    // a texel down (0.5 / 32) and 32 / 31, which stretches texel centres to the full range 0 to 1.
    ExpectVector(VectorOf(m_Baker, ids->lut2DParamsId), {32, 0.00048828125f, 0.015625f, 32.0f / 31}, 1e-7f,
                 "strip");
    ExpectVector(VectorOf(m_Baker, ids->colorBalanceId), {1, 1, 1, 0}, 2e-3f, "balance");
    ExpectVector(VectorOf(m_Baker, ids->colorFilterId), {1, 1, 1, 1}, 0, "filter");
    // A setting of 0 for saturation and contrast arrives as the factor 1, while a hue shift of 0
    // stays 0.
    ExpectVector(VectorOf(m_Baker, ids->hueSatConId), {0, 1, 1, 0}, 0, "hueSatCon");
    // The mixer's percentages arrive as fractions: 100 becomes 1.
    ExpectVector(VectorOf(m_Baker, ids->mixerRedId), {1, 0, 0, 0}, 0, "mixer red");
    ExpectVector(VectorOf(m_Baker, ids->mixerGreenId), {0, 1, 0, 0}, 0, "mixer green");
    ExpectVector(VectorOf(m_Baker, ids->mixerBlueId), {0, 0, 1, 0}, 0, "mixer blue");
    ExpectVector(VectorOf(m_Baker, ids->liftId), {0, 0, 0, 0}, 1e-6f, "lift");
    ExpectVector(VectorOf(m_Baker, ids->invGammaId), {1, 1, 1, 0}, 1e-6f, "inverse gamma");
    ExpectVector(VectorOf(m_Baker, ids->gainId), {1, 1, 1, 0}, 1e-6f, "gain");
    float brightness = 0.0f;
    ASSERT_TRUE(HasFloat(m_Baker, ids->brightnessId, &brightness));
    // The setting 0 arrives as the factor (0 + 100) / 100 = 1.
    EXPECT_EQ(brightness, 1.0f);
    EXPECT_EQ(TextureOf(m_Baker, ids->curvesId), TextureId(m_Renderer->curveTexture));
    EXPECT_TRUE(Keywords(m_Baker).empty());
    // The composite: the LDR keyword, the strip and its addressing, no post-exposure.
    EXPECT_EQ(Keywords(m_Context->compositeSheet), (std::vector<std::string>{"COLOR_GRADING_LDR_2D"}));
    // The same property ID holds a different layout on this sheet: one texel across, one texel
    // down and the height less one, for looking the strip up rather than baking it.
    ExpectVector(VectorOf(m_Context->compositeSheet, ids->lut2DParamsId), {1.0f / 1024, 1.0f / 32, 31, 0}, 0,
                 "composite strip");
    EXPECT_EQ(TextureOf(m_Context->compositeSheet, ids->lut2DId), TextureId(strip));
    float exposure = 0.0f;
    // The float must be absent altogether, not merely neutral.
    EXPECT_FALSE(HasFloat(m_Context->compositeSheet, ids->postExposureId, &exposure));
    // The strip is made once.
    m_Renderer->Render(m_Context);
    // A second render has to reuse the texture rather than replace it.
    EXPECT_EQ(m_Renderer->stripLut, strip);
}

TEST_F(ColorGradingTest, AUserStripIsTakenOnlyWhenItsWidthIsItsHeightSquared)
{
    m_Grading->mode->value = ColorGradingMode::Ldr;
    // A value other than the default of 1 shows that the contribution really reaches the fourth
    // component below.
    m_Grading->lookupContribution->value = 0.6f;
    auto* ids = ShaderPropertyIds::Ids();
    RA::Texture2D* taken = NewTexture(256, 16);
    m_Grading->lookupStrip->value = taken;
    m_Renderer->Render(m_Context);
    // Can be kept for all later rounds, because the renderer holds on to one strip.
    const std::string into = " into " + std::to_string(m_Renderer->stripLut->GetInstanceID());
    EXPECT_EQ(Draws(),
              (std::vector<std::string>{"pass 1 from " + std::to_string(taken->GetInstanceID()) + into}));
    // A strip of 256 x 16 gives 1 / 256, 1 / 16 and 16 - 1 = 15, followed by the contribution.
    ExpectVector(VectorOf(m_Baker, ids->userLut2DParamsId), {1.0f / 256, 1.0f / 16, 15, 0.6f}, 0, "user");
    // Each of these breaks the rule differently: 32 squared is 1024, not 256; 256 squared is far
    // above 16; 4 squared is 16, not 64. All must fall back to pass 0, the bake without a source.
    for (RA::Texture2D* ignored : {NewTexture(256, 32), NewTexture(16, 256), NewTexture(64, 4)})
    {
        m_Grading->lookupStrip->value = ignored;
        m_Renderer->Render(m_Context);
        EXPECT_EQ(Draws(), (std::vector<std::string>{"pass 0 from 0" + into}))
            << ignored->get_width() << " x " << ignored->get_height();
    }
}

// The mode is left at its default, Hdr. The test first renders with neutral wheels, then with
// coloured ones under each tonemapper, then checks the parametric curve and finally Release.
TEST_F(ColorGradingTest, TheHdrStripScalesTheWheelsAndPicksTheTonemapper)
{
    auto* ids = ShaderPropertyIds::Ids();
    // Default wheels: 0.2 x white has no chroma, so lift stays 0.
    m_Grading->postExposureEv->value = 1.5f;
    m_Renderer->Render(m_Context);
    RA::RenderTexture* strip = m_Renderer->stripLut;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Draws(),
              (std::vector<std::string>{"pass 2 from 0 into " + std::to_string(strip->GetInstanceID())}));
    ExpectVector(VectorOf(m_Baker, ids->liftId), {0, 0, 0, 0}, 1e-6f, "lift");
    ExpectVector(VectorOf(m_Baker, ids->invGammaId), {1, 1, 1, 0}, 1e-6f, "inverse gamma");
    ExpectVector(VectorOf(m_Baker, ids->gainId), {1, 1, 1, 0}, 1e-6f, "gain");
    EXPECT_TRUE(Keywords(m_Baker).empty());
    EXPECT_EQ(Keywords(m_Context->compositeSheet), (std::vector<std::string>{"COLOR_GRADING_HDR_2D"}));
    float exposure = 0.0f;
    ASSERT_TRUE(HasFloat(m_Context->compositeSheet, ids->postExposureId, &exposure));
    // Exposure is set in stops and handed over as a factor: 2 to the power 1.5 is about 2.83.
    EXPECT_NEAR(exposure, std::exp2(1.5f), 1e-5f);

    // Coloured wheels: the whole vector is scaled before the conversion (lift 0.2, gamma and gain 0.8).
    const RA::Vector4 wheel{1.0f, 0.5f, 0.25f, 0.3f};
    m_Grading->lift->value = wheel;
    m_Grading->gamma->value = wheel;
    m_Grading->gain->value = wheel;
    // The fourth component is scaled along with the colour. With 0.2 the wheel becomes (0.2, 0.1,
    // 0.05, 0.06), and with 0.8 it becomes (0.8, 0.4, 0.2, 0.24).
    const auto scaled = [&](float s) {
        return RA::Vector4{wheel.x * s, wheel.y * s, wheel.z * s, wheel.w * s};
    };
    const auto asVector = [](RA::Vector3 v) { return std::vector<float>{v.x, v.y, v.z, 0.0f}; };
    const struct
    {
        TonemapperMode mode;
        const char* keyword;
    } modes[] = {{TonemapperMode::None, nullptr},
                 {TonemapperMode::Preset1, "TONEMAPPING_PRESET1"},
                 {TonemapperMode::Preset2, "TONEMAPPING_PRESET2"},
                 {TonemapperMode::Parametric, "TONEMAPPING_PARAMETRIC"}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(static_cast<int>(m.mode));
        m_Grading->tonemapping->value = m.mode;
        // Only the composite is reset. The baker sheet keeps its state between rounds, so the
        // keyword check below also proves that the renderer removes the previous tonemapper's
        // keyword.
        ResetComposite();
        m_Renderer->Render(m_Context);
        // Called only to empty the command buffer.
        Draws();
        ExpectVector(VectorOf(m_Baker, ids->liftId),
                     asVector(Vantorel::Post::ColorMath::ColorToLift(scaled(0.2f))), 1e-6f, "lift");
        ExpectVector(VectorOf(m_Baker, ids->invGammaId),
                     asVector(Vantorel::Post::ColorMath::ColorToInverseGamma(scaled(0.8f))), 1e-6f,
                     "inverse gamma");
        ExpectVector(VectorOf(m_Baker, ids->gainId),
                     asVector(Vantorel::Post::ColorMath::ColorToGain(scaled(0.8f))), 1e-6f, "gain");
        EXPECT_EQ(Keywords(m_Baker),
                  m.keyword != nullptr ? std::vector<std::string>{m.keyword} : std::vector<std::string>{});
    }
    // The parametric curve's seven vectors are the tone curve built from the settings.
    m_Grading->tonemapping->value = TonemapperMode::Parametric;
    m_Grading->toeStrength->value = 0.3f;
    m_Grading->shoulderLength->value = 1.5f;
    m_Grading->shoulderAngle->value = 0.2f;
    m_Renderer->Render(m_Context);
    Vantorel::Post::FilmicToneCurve* curve = Vantorel::Post::FilmicToneCurve::New();
    // The arguments follow the settings: toe strength 0.3, toe length at its default 0.5, shoulder
    // strength at its default 0, shoulder length 1.5, shoulder angle 0.2 and gamma at its default
    // 1.
    curve->Build(0.3f, 0.5f, 0.0f, 1.5f, 0.2f, 1.0f);
    const auto of = [](RA::Vector4 v) { return std::vector<float>{v.x, v.y, v.z, v.w}; };
    // Exact equality is fair here, since both sides come from the same calculation on the same
    // inputs.
    EXPECT_EQ(VectorOf(m_Baker, ids->toneCurveId), of(curve->uniforms->get_curveRange()));
    EXPECT_EQ(VectorOf(m_Baker, ids->toeSegmentBId), of(curve->uniforms->get_toeB()));
    EXPECT_EQ(VectorOf(m_Baker, ids->midSegmentAId), of(curve->uniforms->get_middleA()));
    EXPECT_EQ(VectorOf(m_Baker, ids->shoulderSegmentAId), of(curve->uniforms->get_shoulderA()));
    EXPECT_EQ(VectorOf(m_Baker, ids->shoulderSegmentBId), of(curve->uniforms->get_shoulderB()));
    // Release destroys the strip and the curve texture.
    RA::Texture2D* curves = m_Renderer->curveTexture;
    m_Renderer->Release();
    EXPECT_EQ(m_Renderer->stripLut, nullptr);
    EXPECT_EQ(m_Renderer->curveTexture, nullptr);
    RunFrames(1);
    // A destroyed object converts to false although the pointer to its managed part is still held.
    EXPECT_FALSE(RA::Object::op_Implicit(strip));
    EXPECT_FALSE(RA::Object::op_Implicit(curves));
}

// In this mode nothing is baked, so the checks are on the composite sheet and the context, and the
// list of draws must stay empty throughout.
TEST_F(ColorGradingTest, TheExternalLookupIsPassedOnWithItsAddressing)
{
    auto* ids = ShaderPropertyIds::Ids();
    m_Grading->mode->value = ColorGradingMode::External;
    // Without a lookup nothing is set.
    m_Renderer->Render(m_Context);
    EXPECT_TRUE(Keywords(m_Context->compositeSheet).empty());
    EXPECT_EQ(m_Context->gradingLut, nullptr);
    EXPECT_TRUE(Draws().empty());
    // A lookup of width 32 (as the engine hands any texture on): 1 / 32 and 31.
    RA::Texture2D* lookup = NewTexture(32, 32);
    m_Grading->externalLookup->value = lookup;
    // One stop down halves the light: 2 to the power -1 is 0.5.
    m_Grading->postExposureEv->value = -1.0f;
    m_Renderer->Render(m_Context);
    EXPECT_EQ(Keywords(m_Context->compositeSheet), (std::vector<std::string>{"COLOR_GRADING_HDR_3D"}));
    ExpectVector(VectorOf(m_Context->compositeSheet, ids->lut3DParamsId), {0.03125f, 31, 0, 0}, 0, "lut3D");
    EXPECT_EQ(TextureOf(m_Context->compositeSheet, ids->gradingLut3dId), TextureId(lookup));
    float exposure = 0.0f;
    ASSERT_TRUE(HasFloat(m_Context->compositeSheet, ids->postExposureId, &exposure));
    EXPECT_NEAR(exposure, 0.5f, 1e-6f);
    // The context receives the user's own texture, not a copy.
    EXPECT_EQ(m_Context->gradingLut, lookup);
    EXPECT_TRUE(Draws().empty());
}

// The texture has 128 columns and two rows: the keyless curves fill row 0 and the four channel
// curves row 1. GetCurveTexture takes true for HDR and false for LDR.
TEST_F(ColorGradingTest, TheCurveTextureRefreshesRowOneOnlyForLdr)
{
    for (Vantorel::Post::CurveParam* c :
         {m_Grading->curveMaster, m_Grading->curveRed, m_Grading->curveGreen, m_Grading->curveBlue,
          m_Grading->curveHueVsHue, m_Grading->curveHueVsSat, m_Grading->curveSatVsSat,
          m_Grading->curveLumVsSat})
        c->OnEnable();
    // HDR first: row 1 keeps the zeros it started with.
    RA::Texture2D* texture = m_Renderer->GetCurveTexture(true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->get_width(), 128);
    EXPECT_EQ(texture->get_height(), 2);
    // Points into the renderer's staging array and is kept over all later calls, so the test
    // relies on that array being refilled in place. Pixel i is row 0 and pixel 128 + i is row 1.
    const RA::Color* pixels = scripting::ArrayData<RA::Color>(m_Renderer->curvePixels);
    for (int i = 0; i < 128; i += 9)
    {
        // Curves without keys sample 0.5 everywhere, so row 0 is already filled by the HDR call.
        EXPECT_EQ(pixels[i].r, 0.5f);
        EXPECT_EQ(pixels[i].a, 0.5f);
        EXPECT_EQ(pixels[128 + i].r, 0.0f);
        EXPECT_EQ(pixels[128 + i].a, 0.0f);
    }
    // LDR fills row 1 with the identity ramps.
    EXPECT_EQ(m_Renderer->GetCurveTexture(false), texture);
    for (int i = 0; i < 128; i += 9)
    {
        EXPECT_NEAR(pixels[128 + i].r, i / 128.0f, 1e-5f);
        EXPECT_NEAR(pixels[128 + i].g, i / 128.0f, 1e-5f);
        EXPECT_NEAR(pixels[128 + i].b, i / 128.0f, 1e-5f);
        EXPECT_NEAR(pixels[128 + i].a, i / 128.0f, 1e-5f);
    }
    // A changed channel curve reaches row 1 only through LDR.
    m_Grading->curveRed->Curve()->Samples()[10] = 0.75f;
    m_Renderer->GetCurveTexture(true);
    // The HDR call must leave the old ramp value, 10 / 128 = 0.078, in place.
    EXPECT_NEAR(pixels[138].r, 10 / 128.0f, 1e-5f);
    m_Renderer->GetCurveTexture(false);
    EXPECT_EQ(pixels[138].r, 0.75f);

    // The texture holds the staged pixels (as halves where it is half float, else as bytes),
    // including values between the representable ones, tiny values and values above 1.
    const float odd[] = {0.1f, 1e-6f, 3.0f, 0.3333f};
    for (int k = 0; k < 4; ++k)
        m_Grading->curveGreen->Curve()->Samples()[20 + k] = odd[k];
    m_Renderer->GetCurveTexture(false);
    const bool half = texture->get_format() == 17;
    scripting::Array* stored = texture->GetPixelsTop();
    ASSERT_EQ(scripting::ArrayLength(stored), 256u);
    const RA::Color* read = scripting::ArrayData<RA::Color>(stored);
    for (int i = 0; i < 256; ++i)
    {
        const float want[4] = {pixels[i].r, pixels[i].g, pixels[i].b, pixels[i].a};
        const float got[4] = {read[i].r, read[i].g, read[i].b, read[i].a};
        for (int c = 0; c < 4; ++c)
        {
            // Bytes cannot hold values above 1, so 3.0 is expected back as 1; half floats keep it.
            const float w = half ? want[c] : std::clamp(want[c], 0.0f, 1.0f);
            // A half float has 10 stored fraction bits, so its error stays within 1/1024 of the
            // value, about 0.003 for 3.0. Near zero its steps are a fixed 2 to the power -24,
            // about 6e-8, which is the floor used for 1e-6. A byte may be off by half a step, 0.5
            // / 255.
            EXPECT_NEAR(got[c], w, half ? std::max(std::abs(w) / 1024.0f, 6e-8f) : 0.5f / 255.0f)
                << "pixel " << i << " channel " << c;
        }
    }
}
TEST_F(ColorGradingTest, TheComputePipelineBakesTheVolumeWithTheTonemappersKernel)
{
    // Called directly: OpenGL ES 3 devices never choose it, and without the baker no device does.
    EXPECT_FALSE(ColorGradingEffectRenderer::UsesCompute(m_Context));
    // Assigned only after the check above, which needs the baker to be absent.
    m_Resources->computeShaders = Vantorel::Post::ComputeShaderRefs::New();
    m_Resources->computeShaders->lut3DBaker = NewKernels();
    // The wheel, temperature and exposure are set away from neutral, so that the values checked
    // below cannot pass by being defaults.
    const RA::Vector4 wheel{1.0f, 0.5f, 0.25f, 0.3f};
    m_Grading->gain->value = wheel;
    m_Grading->temperature->value = 20.0f;
    m_Grading->postExposureEv->value = 2.0f;
    auto* ids = ShaderPropertyIds::Ids();
    const std::vector<std::string> grading = {"_ColorBalance", "_ColorFilter", "_HueSatCon",
                                              "_MixerRed",     "_MixerGreen",  "_MixerBlue",
                                              "_Lift",         "_InvGamma",    "_Gain"};
    const std::vector<std::string> tone = {"_ToneCurve",       "_ToeSegmentA", "_ToeSegmentB",
                                           "_MidSegmentA",     "_MidSegmentB", "_ShoulderSegmentA",
                                           "_ShoulderSegmentB"};
    for (const TonemapperMode mode :
         {TonemapperMode::None, TonemapperMode::Preset1, TonemapperMode::Preset2, TonemapperMode::Parametric})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        m_Grading->tonemapping->value = mode;
        ResetComposite();
        // The call skips the choice that UsesCompute makes, so the records can be checked on any
        // device.
        m_Renderer->RenderCompute(m_Context);
        std::vector<std::vector<float>> values;
        const std::vector<std::string> lines = ComputeRecorded(&values);
        // The mode's number is also the kernel's index, by the order in NewKernels.
        const std::string kernel = std::to_string(static_cast<int>(mode));
        // The whole sequence is compared, so order counts: output and size first, then the nine
        // grading vectors, the curve texture, the tone curve's seven vectors for Parametric only,
        // and the dispatch last, once everything it needs is bound.
        std::vector<std::string> want = {"texture kernel " + kernel + " " + Name("_Output"),
                                         "value " + Name("_Size")};
        for (const std::string& n : grading)
            want.push_back("value " + Name(n.c_str()));
        want.push_back("texture kernel " + kernel + " " + Name("_Curves"));
        if (mode == TonemapperMode::Parametric)
            for (const std::string& n : tone)
                want.push_back("value " + Name(n.c_str()));
        want.push_back("dispatch kernel " + kernel + " 9 9 9");
        EXPECT_EQ(lines, want);
        // One size vector and nine grading vectors come with every mode; Parametric adds seven,
        // for 17. The check guards the fixed indices below.
        ASSERT_GE(values.size(), 10u);
        // The baker gets the edge length 33 and 1 / (33 - 1), which maps indices 0 to 32 onto 0 to
        // 1.
        EXPECT_EQ(values[0], (std::vector<float>{33, 1.0f / 32, 0, 0}));
        const RA::Vector3 balance = Vantorel::Post::ColorMath::ComputeColorBalance(20.0f, 0.0f);
        EXPECT_EQ(values[1], (std::vector<float>{balance.x, balance.y, balance.z, 0}));
        const RA::Vector3 gain = Vantorel::Post::ColorMath::ColorToGain(
            RA::Vector4{wheel.x * 0.8f, wheel.y * 0.8f, wheel.z * 0.8f, wheel.w * 0.8f});
        // The size vector takes index 0, so the ninth grading name, _Gain, is at index 9. As in
        // the strip pipeline, gain is scaled by 0.8 before conversion.
        EXPECT_EQ(values[9], (std::vector<float>{gain.x, gain.y, gain.z, 0}));

        RA::RenderTexture* volume = m_Renderer->logLut3D;
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->get_width(), 33);
        EXPECT_EQ(volume->get_height(), 33);
        EXPECT_EQ(volume->get_volumeDepth(), 33);
        EXPECT_EQ(volume->get_dimension(), 3);
        EXPECT_TRUE(volume->get_enableRandomWrite());
        EXPECT_EQ(Keywords(m_Context->compositeSheet), (std::vector<std::string>{"COLOR_GRADING_HDR_3D"}));
        // The composite needs the reverse of the baker's pair: one texel, 1 / 33, and the last
        // index, 32.
        ExpectVector(VectorOf(m_Context->compositeSheet, ids->lut3DParamsId), {1.0f / 33, 32, 0, 0}, 0,
                     "lut3D");
        EXPECT_EQ(TextureOf(m_Context->compositeSheet, ids->gradingLut3dId), TextureId(volume));
        float exposure = 0.0f;
        ASSERT_TRUE(HasFloat(m_Context->compositeSheet, ids->postExposureId, &exposure));
        // Two stops up is 2 squared, a factor of 4.
        EXPECT_NEAR(exposure, 4.0f, 1e-5f);
        EXPECT_EQ(m_Context->gradingLut, volume);
    }
    // Remembered before Release clears the field, so its destruction can be checked after a frame.
    RA::RenderTexture* volume = m_Renderer->logLut3D;
    m_Renderer->Release();
    EXPECT_EQ(m_Renderer->logLut3D, nullptr);
    RunFrames(1);
    EXPECT_FALSE(RA::Object::op_Implicit(volume));
}
TEST_F(ColorGradingTest, LookupsTakeHalfThenTenBitThenEightBit)
{
    // The device's stored answers for formats 2 and 8, changed for the test and put back after it.
    Vantorel::Post::FormatSupportMap* answers =
        scripting::StaticsOf<Vantorel::Post::TextureFormatSupport,
                             Vantorel::Post::TextureFormatSupportStatics>()
            ->renderFormatSupport;
    bool half = false, tenBit = false;
    // Whether an answer existed is kept apart from the answer itself, because a missing entry and
    // a stored false are different states to restore.
    const bool hadHalf = answers->TryGetValue(2, half);
    const bool hadTenBit = answers->TryGetValue(8, tenBit);
    const struct
    {
        bool half, tenBit;
        std::int32_t format;
    } cases[] = {{true, true, 2}, {true, false, 2}, {false, true, 8}, {false, false, 0}};
    for (const auto& c : cases)
    {
        answers->Set(2, c.half);
        answers->Set(8, c.tenBit);
        EXPECT_EQ(ColorGradingEffectRenderer::LookupFormat(), c.format) << c.half << " " << c.tenBit;
    }
    // A format the device never answered for counts as unsupported.
    answers->Remove(2);
    answers->Remove(8);
    EXPECT_EQ(ColorGradingEffectRenderer::LookupFormat(), 0);
    // The entries were just removed, so one that did not exist before the test is simply left out.
    if (hadHalf)
        answers->Set(2, half);
    if (hadTenBit)
        answers->Set(8, tenBit);
}
} // namespace
} // namespace posttests
