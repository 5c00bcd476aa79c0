// Depth of field on the null device: the settings' defaults and attribute, the shader-level rule (35
// and up), the renderer's camera flag; the lens coefficient and maximum CoC for Moderate and Widest at
// 1080 and 360 lines against the lens formula worked out here in double precision, and the infinite
// coefficient of a focus at the focal length or an f-number of 0; the recorded passes without temporal
// anti-aliasing (no history made); with it, the per-eye history ping-pong 1 -> 0, 0 -> 1, 1 -> 0 with the
// blend 0 on the reset frame, the histories remade on a size change and returned by Release.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/DepthOfField.h"
#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/TemporalAaPass.h"
#include "Managed/PostProcessing/Core/Tests/EffectPassRecording.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using Vantorel::Post::DepthOfField;
using Vantorel::Post::DepthOfFieldEffectRenderer;
using Vantorel::Post::MaxBlurSize;
using Vantorel::Post::ShaderPropertyIds;

// The two identifiers just have to differ. The recorder prints them as "id 901" and "id 902",
// which is how Blur spells the source and the destination.
constexpr std::int32_t kSource = 901;
constexpr std::int32_t kDestination = 902;

// Drives one renderer by hand, without a layer: a test changes the settings or the context, Frame
// renders into a cleared buffer, and the recorded lines are compared with lists put together by
// Coc, Blur and Join. Shader values aren't in those lines, so FloatOf and VectorOf read them from
// the sheet's property block. The renderer keeps its histories, per-eye counters and resetHistory
// between frames, so the frames of a test build on each other. Temporal anti-aliasing is off until
// EnableTemporal is called.
class DepthOfFieldTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedShaderCaps = GetGraphicsCaps().shaderCaps;
        m_SavedTargets = GetGraphicsCaps().maxRenderTargets;
        GetGraphicsCaps().shaderCaps = 0xEEB; // level 35
        m_Resources->shaders->depthOfField = NewShader("Vantorel/Tests/Post Depth of Field");
        m_Sheet = m_Cache->GetSheetOf(m_Resources->shaders->depthOfField);
        m_Recorder.NameMaterial(m_Sheet->get_sheetMaterial()->GetInstanceID(), "dof");
        SetSize(1920, 1080);
        m_Context->source = RR::RenderTargetIdentifier::Of(kSource);
        m_Context->destination = RR::RenderTargetIdentifier::Of(kDestination);
        m_Dof = RA::ScriptableObject::CreateInstance<DepthOfField>();
        Track(m_Dof);
        m_Renderer = static_cast<DepthOfFieldEffectRenderer*>(
            scripting::ActivatorCreateInstance(DepthOfFieldEffectRenderer::ManagedClass()));
        m_Renderer->SetSettings(m_Dof);
    }
    void TearDown() override
    {
        // Release comes first because it gives the history textures back to the render buffer
        // manager; Cleanup can then free them with the rest of the pool.
        if (m_Renderer != nullptr)
            m_Renderer->Release();
        GetRenderBufferManager().Cleanup();
        GetGraphicsCaps().shaderCaps = m_SavedShaderCaps;
        GetGraphicsCaps().maxRenderTargets = m_SavedTargets;
        GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] = m_SavedMotionFormat;
        // The slot was replaced only if EnableTemporal ran. Otherwise the saved pointer is still
        // null, and writing it would drop whatever manager is in the context.
        if (m_GraphicsSettings != nullptr)
            SetManagerInContext(kManagerGraphicsSettings, m_SavedGraphicsSettings);
        PostContextTest::TearDown();
    }
    // Temporal anti-aliasing as the context sees it active: the mode, a supported pass.
    void EnableTemporal()
    {
        // The target count, the motion-vector shader and the render usage of its format are set so
        // that the temporal pass counts as supported. The assertion at the end checks them
        // together with the mode.
        GetGraphicsCaps().maxRenderTargets = 8;
        m_SavedGraphicsSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
        m_GraphicsSettings = NewManagerObject<GraphicsSettings>();
        SetManagerInContext(kManagerGraphicsSettings, m_GraphicsSettings);
        auto* shader = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        enginetests::BuildTestShader(*shader, "Vantorel/Tests/Post Motion Vectors", 1, false);
        BuiltinShaderSettings& setting = m_GraphicsSettings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
        setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(shader->GetInstanceID());
        setting.m_Mode = kBuiltinShaderModeBuiltin;
        GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
        m_Taa = Vantorel::Post::TemporalAaPass::New();
        m_Context->antialiasing = Vantorel::Post::AntialiasingMode::Temporal;
        m_Context->temporalAa = m_Taa;
        ASSERT_TRUE(m_Context->TemporalAaActive());
    }
    // The size is held in four fields and in the source descriptor. They change together so that a
    // frame can't see two different sizes.
    void SetSize(std::int32_t width, std::int32_t height)
    {
        m_Context->width = width;
        m_Context->height = height;
        m_Context->screenWidth = width;
        m_Context->screenHeight = height;
        RA::RenderTextureDescriptor descriptor{};
        descriptor.Construct(width, height);
        m_Context->sourceDescriptor = descriptor;
    }
    // Clearing first limits the lines to this one Render call. The renderer itself is not reset.
    std::vector<std::string> Frame()
    {
        m_Buffer->Clear();
        m_Renderer->Render(m_Context);
        return m_Recorder.Lines(m_Buffer);
    }
    // Reads through the managed block to the native sheet behind it. A property that was not set
    // gives -1, which can't pass for a real value because the values compared here are all
    // positive.
    float FloatOf(std::int32_t id)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(m_Sheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(id, ShaderPropertyKind::Float);
        return index >= 0 ? block.GetFloat(index) : -1.0f;
    }
    std::vector<float> VectorOf(std::int32_t id)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(m_Sheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(id, ShaderPropertyKind::Vector);
        if (index < 0)
            return {};
        float v[4] = {};
        block.GetVector(index, v);
        return {v[0], v[1], v[2], v[3]};
    }
    // The order 16, 15, 7 is the one SelectFormat is checked against in the last test. It is
    // worked out at run time because the answer depends on the formats the device supports.
    static int CocFormat()
    {
        const auto supported = [](int f)
        { return Vantorel::Post::TextureFormatSupport::IsRenderFormatSupported(static_cast<RA::RenderTextureFormat>(f)); };
        return supported(16) ? 16 : supported(15) ? 15 : 7;
    }
    static std::string Texture(RA::RenderTexture* t) { return "texture " + std::to_string(t->GetInstanceID()); }
    // The passes after the CoC: half size, the bokeh of `size`, the post-filter and the combine.
    std::vector<std::string> Blur(int w, int h, int size)
    {
        // The half size uses integer division, so 400x300 becomes 200x150. Whether the texture is
        // sRGB follows the context's own descriptor for format 9, so the expectation holds in
        // either case.
        const std::string half = std::to_string(w / 2) + "x" + std::to_string(h / 2) + " format 9 filter 1" +
                                 (m_Context->MakeDescriptor(0, 9, 0).get_sRGB() ? " srgb" : " linear");
        const std::string src = "id " + std::to_string(kSource);
        // Two half-size textures take turns: pass 2 fills _DofHalfTexture, the bokeh pass reads it
        // into _DofHalfTemp, and pass 7 writes back into _DofHalfTexture. The temp is then done
        // with and released before the combine, while _DofHalfTexture is held until after pass 8.
        // The bokeh pass is 3 plus the size, so Moderate (1) gives 4 and Widest (3) gives 6, just
        // below the post-filter's 7.
        return {"get _DofHalfTexture " + half,
                "global _MainTex " + src,
                "target _DofHalfTexture",
                "draw dof pass 2",
                "get _DofHalfTemp " + half,
                "global _MainTex _DofHalfTexture",
                "target _DofHalfTemp",
                "draw dof pass " + std::to_string(3 + size),
                "global _MainTex _DofHalfTemp",
                "target _DofHalfTexture",
                "draw dof pass 7",
                "release _DofHalfTemp",
                "global _MainTex " + src,
                "target id " + std::to_string(kDestination),
                "draw dof pass 8",
                "release _DofHalfTexture"};
    }
    std::vector<std::string> Coc(int w, int h)
    {
        // The last word is the colour space, not the filter: the CoC texture is expected to be
        // linear whatever the half-size ones are. The pass takes no source image, so _MainTex is
        // none.
        return {"get _DofCocTexture " + std::to_string(w) + "x" + std::to_string(h) + " format " +
                    std::to_string(CocFormat()) + " filter 1 linear",
                "global _MainTex none", "target _DofCocTexture", "draw dof pass 0"};
    }
    static std::vector<std::string> Join(std::vector<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    PassRecorder m_Recorder;
    Vantorel::Post::EffectSheet* m_Sheet = nullptr;
    DepthOfField* m_Dof = nullptr;
    DepthOfFieldEffectRenderer* m_Renderer = nullptr;
    Vantorel::Post::TemporalAaPass* m_Taa = nullptr;
    GraphicsSettings* m_GraphicsSettings = nullptr;
    Object* m_SavedGraphicsSettings = nullptr;
    std::uint32_t m_SavedShaderCaps = 0;
    int m_SavedTargets = 0;
    // Read when the fixture is constructed, before EnableTemporal can add the render bit, so
    // TearDown has the untouched value to write back.
    std::uint32_t m_SavedMotionFormat = GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat];
};

TEST_F(DepthOfFieldTest, TheSettingsNeedShaderLevel35)
{
    EXPECT_EQ(m_Dof->focusPointDistance->value, 10.0f);
    EXPECT_EQ(m_Dof->fNumber->value, 5.6f);
    EXPECT_EQ(m_Dof->lensToFilmDistance->value, 50.0f);
    EXPECT_EQ(m_Dof->maxBlurSize->value, MaxBlurSize::Moderate);
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(
        DepthOfField::ManagedClass(), Vantorel::Post::EffectAttribute::ManagedClass(), false);
    ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
    auto* attribute = static_cast<Vantorel::Post::EffectAttribute*>(scripting::ArrayGetReference(attributes, 0));
    EXPECT_EQ(Text(attribute->menuItem), Vantorel::Post::kDepthOfFieldMenuText);
    EXPECT_TRUE(attribute->builtin);
    EXPECT_FALSE(attribute->allowInSceneView);
    EXPECT_EQ(m_Renderer->GetCameraFlags(), 1) << "depth";
    // The history array exists from the start but its slots are empty; the textures are made
    // during Render, when temporal anti-aliasing is active.
    ASSERT_NE(m_Renderer->cocHistory, nullptr);
    EXPECT_EQ(m_Renderer->History(0, 0), nullptr);
    EXPECT_EQ(m_Renderer->History(1, 1), nullptr);
    EXPECT_EQ(m_Renderer->PingPong(0), 0);

    struct Case
    {
        std::uint32_t caps;
        bool enabled;
        bool on;
    };
    // 0x1EEB is 0xEEB with one more bit on top, so the check must accept more than an exact match.
    // The last case has enough caps but is switched off by the setting.
    for (const Case& c : {Case{0xE3, true, false}, Case{0xEEB, true, true}, Case{0x1EEB, true, true},
                          Case{0xEEB, false, false}})
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.caps << " " << c.enabled);
        GetGraphicsCaps().shaderCaps = c.caps;
        m_Dof->enabled->value = c.enabled;
        EXPECT_EQ(m_Dof->IsEnabledAndSupported(m_Context), c.on);
    }
}

TEST_F(DepthOfFieldTest, TheLensCoefficientAndMaximumCocFollowTheRenderHeight)
{
    m_Renderer->resetHistory = false;
    struct Case
    {
        MaxBlurSize size;
        int width, height;
        float focus, aperture, film;
    };
    // Widest at 300 lines goes over the CoC cap: 18 / 300 is 0.06, so 0.05 is expected. In each
    // case the focus lies beyond the focal length, 0.5 m against 0.3 m at the closest, which keeps
    // s - f above zero in the formula below.
    const Case cases[] = {
        {MaxBlurSize::Moderate, 1920, 1080, 10.0f, 5.6f, 50.0f}, {MaxBlurSize::Widest, 1920, 1080, 10.0f, 5.6f, 50.0f},
        {MaxBlurSize::Moderate, 640, 360, 10.0f, 5.6f, 50.0f},   {MaxBlurSize::Widest, 640, 360, 10.0f, 5.6f, 50.0f},
        {MaxBlurSize::Narrow, 640, 300, 2.0f, 1.4f, 85.0f},      {MaxBlurSize::Widest, 400, 300, 0.5f, 32.0f, 300.0f},
        {MaxBlurSize::Wide, 1280, 720, 3.0f, 0.05f, 1.0f},
    };
    auto* ids = ShaderPropertyIds::Ids();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.size) << " at " << c.height);
        SetSize(c.width, c.height);
        m_Dof->maxBlurSize->value = c.size;
        m_Dof->focusPointDistance->value = c.focus;
        m_Dof->fNumber->value = c.aperture;
        m_Dof->lensToFilmDistance->value = c.film;
        const std::vector<std::string> lines = Frame();
        // The lens: f^2 / (N (s - f) 2 h) with the film's height scaled by the render's lines.
        const double f = double(c.film) / 1000.0;
        const double s = std::max(double(c.focus), f);
        const double film = 0.024 * double(c.height) / 1080.0;
        // In the first case f is 0.05, s is 10 and film is 0.024, so this is 0.0025 / (5.6 * 9.95
        // * 0.024 * 2), about 0.000935. At 360 lines film drops to 0.008 and the result is three
        // times as large, about 0.0028.
        const double coefficient = f * f / (double(c.aperture) * (s - f) * film * 2.0);
        const double maxCoc = std::min(0.05, (int(c.size) * 4.0 + 6.0) / double(c.height));
        // The coefficients run from below 0.001 to about 1 across the cases, so the tolerance is
        // relative.
        EXPECT_NEAR(FloatOf(ids->dofLensCoefficientId), coefficient, 1e-5 * coefficient);
        EXPECT_NEAR(FloatOf(ids->dofMaxCocId), maxCoc, 1e-7);
        EXPECT_NEAR(FloatOf(ids->dofMaxCocReciprocalId), 1.0 / maxCoc, 1e-4 / maxCoc);
        EXPECT_NEAR(FloatOf(ids->dofFocusDistanceId), s, 1e-6);
        EXPECT_NEAR(FloatOf(ids->dofAspectReciprocalId), double(c.height) / c.width, 1e-6);
        // Without the temporal pass the CoC temporary itself serves the whole blur, so its release
        // is the last line.
        EXPECT_EQ(lines, Join({Coc(c.width, c.height), Blur(c.width, c.height, int(c.size)), {"release _DofCocTexture"}}));
    }
    // The worked figures: Moderate at 1080 lines is 10 / 1080; Widest at 360 lines is 0.05 exactly.
    EXPECT_FLOAT_EQ(Vantorel::Post::DofMaxCoc(MaxBlurSize::Moderate, 1080), 10.0f / 1080.0f);
    EXPECT_FLOAT_EQ(Vantorel::Post::DofMaxCoc(MaxBlurSize::Widest, 1080), 18.0f / 1080.0f);
    EXPECT_EQ(Vantorel::Post::DofMaxCoc(MaxBlurSize::Widest, 360), 0.05f);
    // 18 / 200 would be 0.09, which is cut to 0.05.
    EXPECT_EQ(Vantorel::Post::DofMaxCoc(MaxBlurSize::Widest, 200), 0.05f) << "the cap";
    // A focus at or below the focal length, or an f-number of 0: an infinite coefficient, still drawn.
    const float inf = std::numeric_limits<float>::infinity();
    // A focus of 0.05 m equals the 50 mm focal length, and 0.01 m is raised to it, so s - f is 0
    // in both calls; the third has an f-number of 0 instead. In the lens formula each is a
    // positive number over zero, which is positive infinity. Without the raise, 0.01 m would give
    // a negative coefficient.
    EXPECT_EQ(Vantorel::Post::DofLensCoefficient(0.05f, 5.6f, 50.0f, 1080), inf);
    EXPECT_EQ(Vantorel::Post::DofLensCoefficient(0.01f, 5.6f, 50.0f, 1080), inf);
    EXPECT_EQ(Vantorel::Post::DofLensCoefficient(10.0f, 0.0f, 50.0f, 1080), inf);
    SetSize(1920, 1080);
    m_Dof->maxBlurSize->value = MaxBlurSize::Moderate;
    m_Dof->lensToFilmDistance->value = 50.0f;
    m_Dof->fNumber->value = 5.6f;
    m_Dof->focusPointDistance->value = 0.01f;
    EXPECT_EQ(Frame(), Join({Coc(1920, 1080), Blur(1920, 1080, 1), {"release _DofCocTexture"}}));
    EXPECT_EQ(FloatOf(ids->dofLensCoefficientId), inf);
    // The shader gets the raised distance, 0.05, and not the 0.01 of the setting.
    EXPECT_FLOAT_EQ(FloatOf(ids->dofFocusDistanceId), 0.05f);
    // Without temporal anti-aliasing no history is made.
    EXPECT_EQ(m_Renderer->History(0, 0), nullptr);
    EXPECT_EQ(m_Renderer->History(0, 1), nullptr);
    EXPECT_EQ(m_Renderer->PingPong(0), 0);
}

TEST_F(DepthOfFieldTest, WithTemporalAntialiasingTheHistoriesPingPong)
{
    EnableTemporal();
    if (HasFatalFailure())
        return;
    // Sizes the test device can make (up to 1024 texels a side).
    SetSize(1024, 576);
    m_Taa->jitter = RA::Vector2{0.25f, -0.5f};
    auto* ids = ShaderPropertyIds::Ids();
    // Pass 1 reads one history and draws into the other. After it _DofCocTexture no longer names
    // the temporary, which is released at once, but the history just written, so the blur passes
    // get that one. This is why the lists in this test don't end in a release of _DofCocTexture.
    const auto temporal = [&](RA::RenderTexture* read, RA::RenderTexture* write)
    {
        return std::vector<std::string>{"global _MainTex " + Texture(read), "target " + Texture(write),
                                        "draw dof pass 1", "release _DofCocTexture",
                                        "global _DofCocTexture " + Texture(write)};
    };
    // Frame 1 (a new renderer starts reset): reads slot 1, writes slot 0, blend 0.
    std::vector<std::string> lines = Frame();
    // The textures don't exist before the first frame, so the pointers are taken after it. Both
    // slots are made in that frame, since one is bound for reading while the other is drawn to.
    RA::RenderTexture* slot0 = m_Renderer->History(0, 0);
    RA::RenderTexture* slot1 = m_Renderer->History(0, 1);
    ASSERT_NE(slot0, nullptr);
    ASSERT_NE(slot1, nullptr);
    EXPECT_NE(slot0, slot1);
    EXPECT_EQ(lines, Join({Coc(1024, 576), temporal(slot1, slot0), Blur(1024, 576, 1)}));
    // Slot 1 was only just made and holds no earlier frame, hence the blend of 0 in z; x and y
    // carry the jitter.
    EXPECT_EQ(VectorOf(ids->dofTemporalParamsId), (std::vector<float>{0.25f, -0.5f, 0.0f, 0.0f}));
    // The counter picks the slots: at 0 the frame writes slot 0 and reads slot 1, then the counter
    // becomes 1, and the next frame writes slot 1 and reads slot 0.
    EXPECT_EQ(m_Renderer->PingPong(0), 1);
    EXPECT_FALSE(m_Renderer->resetHistory);
    for (RA::RenderTexture* t : {slot0, slot1})
    {
        EXPECT_EQ(t->get_width(), 1024);
        EXPECT_EQ(t->get_height(), 576);
        // The default format (7) is made as the engine's 8-bit RGBA (0).
        EXPECT_EQ(int(t->get_format()), CocFormat() == 7 ? 0 : CocFormat());
        EXPECT_EQ(t->get_filterMode(), 1);
        EXPECT_TRUE(t->IsCreated());
    }
    EXPECT_EQ(Text(slot0->get_name()), std::string(Vantorel::Post::kCocHistoryPrefix) + "0" + Vantorel::Post::kCocHistorySlot + "0");
    EXPECT_EQ(Text(slot1->get_name()), std::string(Vantorel::Post::kCocHistoryPrefix) + "0" + Vantorel::Post::kCocHistorySlot + "1");

    // Frame 2: reads 0, writes 1, the pass's motion blend; the same textures.
    lines = Frame();
    EXPECT_EQ(lines, Join({Coc(1024, 576), temporal(slot0, slot1), Blur(1024, 576, 1)}));
    EXPECT_EQ(VectorOf(ids->dofTemporalParamsId), (std::vector<float>{0.25f, -0.5f, m_Taa->motionBlend, 0.0f}));
    EXPECT_EQ(m_Renderer->PingPong(0), 0);
    // Frame 3: back to reading 1 and writing 0.
    lines = Frame();
    EXPECT_EQ(lines, Join({Coc(1024, 576), temporal(slot1, slot0), Blur(1024, 576, 1)}));
    EXPECT_EQ(m_Renderer->PingPong(0), 1);
    // At an unchanged size the histories must stay the same textures, or a frame would have no
    // earlier result to blend with.
    EXPECT_EQ(m_Renderer->History(0, 0), slot0);
    EXPECT_EQ(m_Renderer->History(0, 1), slot1);

    // The right eye keeps its own pair; the left eye's counter stays.
    m_Context->activeEye = 1;
    // The right eye's counter goes from 0 to 1 on its first frame. With one shared counter, this
    // frame would have flipped the left eye's slots as well.
    Frame();
    ASSERT_NE(m_Renderer->History(1, 0), nullptr);
    EXPECT_NE(m_Renderer->History(1, 0), slot0);
    EXPECT_NE(m_Renderer->History(1, 0), slot1);
    EXPECT_EQ(m_Renderer->PingPong(1), 1);
    EXPECT_EQ(m_Renderer->PingPong(0), 1);
    m_Context->activeEye = 0;

    // A new size makes new histories of that size.
    SetSize(640, 360);
    lines = Frame();
    RA::RenderTexture* small0 = m_Renderer->History(0, 0);
    RA::RenderTexture* small1 = m_Renderer->History(0, 1);
    ASSERT_NE(small0, nullptr);
    ASSERT_NE(small1, nullptr);
    EXPECT_EQ(small0->get_width(), 640);
    EXPECT_EQ(small1->get_height(), 360);
    EXPECT_EQ(lines, Join({Coc(640, 360), temporal(small0, small1), Blur(640, 360, 1)}));

    // Release returns them and starts over.
    m_Renderer->Release();
    EXPECT_EQ(m_Renderer->History(0, 0), nullptr);
    EXPECT_EQ(m_Renderer->History(0, 1), nullptr);
    EXPECT_EQ(m_Renderer->History(1, 0), nullptr);
    EXPECT_EQ(m_Renderer->PingPong(0), 0);
    EXPECT_EQ(m_Renderer->PingPong(1), 0);
    EXPECT_TRUE(m_Renderer->resetHistory);
    // The frame after Release must act like a first one, because the histories that held earlier
    // frames have been given back.
    Frame();
    EXPECT_EQ(VectorOf(ids->dofTemporalParamsId)[2], 0.0f) << "blend 0 after Release";
    EXPECT_EQ(m_Renderer->PingPong(0), 1);
}

TEST_F(DepthOfFieldTest, TheCocFormatFallsBackToTheDefault)
{
    const auto format = [](int f) { return static_cast<RA::RenderTextureFormat>(f); };
    const auto supported = [&](int f) { return Vantorel::Post::TextureFormatSupport::IsRenderFormatSupported(format(f)); };
    // The first argument wins if the device supports it, then the second; 7 is the answer when
    // neither is supported.
    EXPECT_EQ(DepthOfFieldEffectRenderer::SelectFormat(16, 15), supported(16) ? 16 : supported(15) ? 15 : 7);
    // A format no device has (-1 is not a format) falls to the other, and two such to 7.
    EXPECT_EQ(DepthOfFieldEffectRenderer::SelectFormat(-1, 0), supported(0) ? 0 : 7);
    EXPECT_EQ(DepthOfFieldEffectRenderer::SelectFormat(-1, -2), 7);
}
} // namespace
} // namespace posttests
