// Film grain on the null device: the settings' defaults and built-in attribute, the support rule
// (strength 0 keeps it out even when enabled), the renderer's lookup (128 x 128, bilinear, repeat,
// named, made once and again after the device lost it), the bake recorded as the program's pass 1 or
// 0 from no source, the composite sheet's keyword and values (tiling 15 and 8.4375 at 1920 x 1080 with
// particle size 1), the Halton offsets of each frame repeating after 1024, and Release.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/Grain.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using Vantorel::Post::Grain;
using Vantorel::Post::GrainEffectRenderer;
using Vantorel::Post::ShaderPropertyIds;

// Exercises the grain settings and their renderer with a 1920 x 1080 context and two stand-alone
// test shaders, one for the bake and one for the composite. A test changes the settings object,
// calls Render, then reads the outcome in two places: the command buffer, decoded into lines of
// text, and the property blocks of the two sheets. Both sheets come from the shared cache, so the
// test and the renderer look at the same objects. The renderer carries state between calls, its
// lookup texture and its sample index, so the order of the Render calls decides which offsets are
// expected.
class GrainTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        // A fatal failure in the base leaves the context unusable, so setup stops here. m_Renderer
        // is then still null, which is why TearDown tests it before calling Release.
        if (HasFatalFailure())
            return;
        m_Resources->shaders->grainBaker = NewShader("Vantorel/Tests/Post Grain");
        m_Context->compositeSheet = m_Cache->GetSheetOf(NewShader("Vantorel/Tests/Post Composite"));
        m_Context->width = 1920;
        m_Context->height = 1080;
        m_Grain = RA::ScriptableObject::CreateInstance<Grain>();
        Track(m_Grain);
        m_Renderer =
            static_cast<GrainEffectRenderer*>(scripting::ObjectNew(GrainEffectRenderer::ManagedClass()));
        // Construct and SetSettings both come before the first Render, which takes strength,
        // particle size and the colour switch from the settings object attached here.
        m_Renderer->Construct();
        m_Renderer->SetSettings(m_Grain);
    }
    void TearDown() override
    {
        // Release runs while the context still exists. The frame that follows lets pending
        // destruction finish before the base takes its own objects down.
        if (m_Renderer != nullptr)
            m_Renderer->Release();
        RunFrames(1);
        PostContextTest::TearDown();
    }
    // The draws and set-targets recorded, the buffer then cleared.
    std::vector<std::string> Recorded()
    {
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        // Walks the recorded stream in order, so the lines returned also prove the sequence of
        // commands. Kinds other than the three handled below are passed over and leave no line.
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            if (static_cast<RenderCommandType>(kind) == RenderCommandType::kSetGlobalTexture)
            {
                const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                lines.push_back("main := builtin " + std::to_string(r.identifierType));
            }
            else if (static_cast<RenderCommandType>(kind) == RenderCommandType::kSetRenderTarget)
            {
                const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                // A negative index means the target is not in the buffer's target list. It is
                // logged as 0 and not used to index the list.
                lines.push_back("target " +
                                std::to_string(r.targetIndex >= 0 ? native.GetTargets()[r.targetIndex] : 0));
            }
            else if (static_cast<RenderCommandType>(kind) == RenderCommandType::kDrawMesh)
            {
                const auto r = RecordOf<RenderCommandDrawMesh>(record);
                lines.push_back("draw " + std::to_string(native.GetMaterials()[r.materialIndex]) + " pass " +
                                std::to_string(r.shaderPass));
            }
        }
        // Clearing here lets the next frame's lines be compared on their own. Without it the
        // second frame would also return the first frame's commands.
        m_Buffer->Clear();
        return lines;
    }
    static std::vector<float> VectorOf(Vantorel::Post::EffectSheet* sheet, std::int32_t id)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(id, ShaderPropertyKind::Vector);
        // A vector that was never set gives an empty result, so a comparison with four numbers
        // fails plainly and no invalid index is read. Callers that index the result check its size
        // first.
        if (index < 0)
            return {};
        float v[4] = {};
        block.GetVector(index, v);
        return {v[0], v[1], v[2], v[3]};
    }

    Grain* m_Grain = nullptr;
    GrainEffectRenderer* m_Renderer = nullptr;
};

TEST_F(GrainTest, TheSettingsStartOffAndNeedStrength)
{
    EXPECT_TRUE(m_Grain->coloredGrain->value);
    EXPECT_EQ(m_Grain->strength->value, 0.0f);
    EXPECT_EQ(m_Grain->particleSize->value, 1.0f);
    EXPECT_EQ(m_Grain->luminanceContribution->value, 0.8f);
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(
        Grain::ManagedClass(), Vantorel::Post::EffectAttribute::ManagedClass(), false);
    ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
    auto* attribute =
        static_cast<Vantorel::Post::EffectAttribute*>(scripting::ArrayGetReference(attributes, 0));
    EXPECT_EQ(Text(attribute->menuItem), Vantorel::Post::kGrainMenuText);
    EXPECT_TRUE(attribute->builtin);
    EXPECT_TRUE(attribute->allowInSceneView);

    // Three states show that both conditions are needed: enabled with strength 0 is refused,
    // enabled with 0.5 is accepted, and 0.5 without enabled is refused again.
    m_Grain->enabled->value = true;
    EXPECT_FALSE(m_Grain->IsEnabledAndSupported(m_Context)) << "strength 0";
    m_Grain->strength->value = 0.5f;
    EXPECT_TRUE(m_Grain->IsEnabledAndSupported(m_Context));
    m_Grain->enabled->value = false;
    EXPECT_FALSE(m_Grain->IsEnabledAndSupported(m_Context));
}

TEST_F(GrainTest, EachFrameBakesTheLookupAndGivesTheCompositeItsTiling)
{
    m_Grain->strength->value = 0.5f;
    Vantorel::Post::EffectSheet* baker = m_Cache->GetSheetOf(m_Resources->shaders->grainBaker);
    auto* ids = ShaderPropertyIds::Ids();
    // Halton points in bases 2 and 3 for indices 0 to 3. Index 3 is 11 in binary, mirrored to
    // 0.75, and 10 in base 3, mirrored to 1/9. The first pair being 0, 0 shows that a frame uses
    // the index before advancing it.
    const double offsets[][2] = {{0, 0}, {0.5, 1.0 / 3}, {0.25, 2.0 / 3}, {0.75, 1.0 / 9}};
    RA::RenderTexture* lookup = nullptr;
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        // Frame 2 alone turns colour off, so its draw must use pass 0 while the frames on either
        // side use pass 1.
        m_Grain->coloredGrain->value = frame != 2;
        m_Renderer->Render(m_Context);
        if (frame == 0)
        {
            lookup = m_Renderer->grainLookup;
            ASSERT_NE(lookup, nullptr);
            EXPECT_EQ(lookup->get_width(), 128);
            EXPECT_EQ(lookup->get_height(), 128);
            EXPECT_EQ(lookup->get_filterMode(), 1);
            // Repeat wrapping matters because the composite tiles the lookup 15 times across the
            // screen, far outside the 0 to 1 range.
            EXPECT_EQ(lookup->get_wrapMode(), 0);
            EXPECT_EQ(lookup->get_anisoLevel(), 0);
            EXPECT_EQ(lookup->get_format(), GrainEffectRenderer::LookupFormat());
            EXPECT_EQ(Text(lookup->get_name()), Vantorel::Post::kGrainLookupName);
            EXPECT_TRUE(lookup->IsCreated());
        }
        // From frame 1 on, this pointer comparison shows that Render reuses the texture from frame
        // 0 and does not allocate another.
        EXPECT_EQ(m_Renderer->grainLookup, lookup) << "made once";
        // The source must be bound and the target set before the draw. Target and material are
        // compared by instance ID, which ties the draw to this lookup and to the baker's own
        // material.
        EXPECT_EQ(Recorded(), (std::vector<std::string>{
                                  "main := builtin 0", "target " + std::to_string(lookup->GetInstanceID()),
                                  "draw " + std::to_string(baker->get_sheetMaterial()->GetInstanceID()) +
                                      " pass " + (frame != 2 ? "1" : "0")}));
        const std::vector<float> noise = VectorOf(baker, ids->grainNoiseParamsId);
        EXPECT_EQ(noise, (std::vector<float>{12.9898f, 78.233f, 43758.546875f, 0.0f}));
        auto& block = *static_cast<ShaderPropertySheet*>(baker->get_propertyBlock()->m_Ptr);
        const float phase = block.GetFloat(block.Find(ids->grainPhaseId, ShaderPropertyKind::Float));
        // The phase is checked only against its half-open range, 0 up to but not including 10, as
        // the test does not fix its value.
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 10.0f);
        const std::vector<float> params1 = VectorOf(m_Context->compositeSheet, ids->grainParams1Id);
        // The luminance contribution passes through at its default of 0.8, while the strength of
        // 0.5 arrives as 10, twenty times larger.
        EXPECT_EQ(params1, (std::vector<float>{0.8f, 10.0f, 0.0f, 0.0f}));
        const std::vector<float> params2 = VectorOf(m_Context->compositeSheet, ids->grainParams2Id);
        ASSERT_EQ(params2.size(), 4u);
        // 1920 / 128 = 15 and 1080 / 128 = 8.4375, each divided by a particle size of 1. Both are
        // exact in binary, so equality holds, whereas the offsets below include thirds and need a
        // tolerance.
        EXPECT_EQ(params2[0], 15.0f);
        EXPECT_EQ(params2[1], 8.4375f);
        EXPECT_NEAR(params2[2], offsets[frame][0], 1e-6);
        EXPECT_NEAR(params2[3], offsets[frame][1], 1e-6);
    }
    EXPECT_EQ(m_Renderer->sampleIndex, 4);
    scripting::Array* keywords = m_Context->compositeSheet->get_sheetMaterial()->get_shaderKeywords();
    // Four frames have enabled the keyword by now, and it must still be listed once.
    ASSERT_EQ(scripting::ArrayLength(keywords), 1u);
    EXPECT_EQ(Text(static_cast<scripting::String*>(scripting::ArrayGetReference(keywords, 0))),
              Vantorel::Post::kGrainKeyword);

    // The 1024th frame wraps to the first offsets; a larger particle tiles less.
    m_Renderer->sampleIndex = 1023;
    m_Grain->particleSize->value = 2.0f;
    // This render uses index 1023 and wraps the counter to 0. The next one uses index 0, so its
    // offsets are 0, 0 again.
    m_Renderer->Render(m_Context);
    EXPECT_EQ(m_Renderer->sampleIndex, 0);
    m_Renderer->Render(m_Context);
    const std::vector<float> wrapped = VectorOf(m_Context->compositeSheet, ids->grainParams2Id);
    // With particle size 2 the tiling halves, from 15 to 7.5 and from 8.4375 to 4.21875.
    EXPECT_EQ(wrapped, (std::vector<float>{7.5f, 4.21875f, 0.0f, 0.0f}));

    // A lookup the device lost is made again; Release destroys it and restarts the offsets.
    RA::Object::DestroyImmediate(lookup);
    m_Renderer->Render(m_Context);
    ASSERT_NE(m_Renderer->grainLookup, nullptr);
    // A destroyed engine object can still be held by a non-null reference, so the pointer check
    // alone proves little. The implicit conversion tells whether the texture is alive.
    EXPECT_TRUE(RA::Object::op_Implicit(m_Renderer->grainLookup));
    RA::RenderTexture* remade = m_Renderer->grainLookup;
    m_Renderer->Release();
    EXPECT_EQ(m_Renderer->grainLookup, nullptr);
    // Three renders since the counter was set to 1023 have brought it to 2, so 0 here can only
    // come from Release.
    EXPECT_EQ(m_Renderer->sampleIndex, 0);
    RunFrames(1);
    // The check waits for one frame, which leaves Release free to destroy the texture at the end
    // of the frame.
    EXPECT_FALSE(RA::Object::op_Implicit(remade));
}
} // namespace
} // namespace posttests
