// Bloom on the null device: the settings' defaults, attribute and support rule; the pyramid's shape
// (first level, iterations, sampleScale) against a double-precision model for 1920 x 1080, 750 x 1334,
// the anamorphic cases, a spread above 10, tiny and empty screens and a NaN spread; the double-wide
// halving rule; the recorded frame (each level's targets at the model's sizes, the passes by quality,
// the upsample walk, the releases of all but the kept target, bloomTargetId); the composite's keyword
// and values; and the dirt tiling for wider, taller and same-aspect dirt.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/Bloom.h"
#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectDebugLayer.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using Vantorel::Post::Bloom;
using Vantorel::Post::BloomEffectRenderer;
using Vantorel::Post::ShaderPropertyIds;

// The pyramid's shape worked out in double precision.
struct ModelLayout
{
    // The first level's size, at least 1 x 1, and the number of levels, 1 to 16.
    int width, height, iterations;
    // Half plus the fraction that rounding the level count down leaves over, so it runs from 0.5
    // up to just under 1.5.
    double sampleScale;
};
// The reference for Layout and for the recorded frame. For 1920 x 1080 with ratio 0 and spread 7,
// the first level is 960 x 540; log2(960) = 9.907, plus 7 minus 10 gives 6.907, so there are 6
// levels and the sample scale is 0.5 + 0.907 = 1.407.
ModelLayout Model(int sw, int sh, double anamorphic, double spread)
{
    const double ratio = std::clamp(anamorphic, -1.0, 1.0);
    // A negative ratio widens the first level and a positive one makes it taller. The divisor
    // falls from 2 to 1, so a ratio of -1 keeps the full width and 0.5 gives a height of 1080 /
    // 1.5 = 720.
    const double rw = ratio < 0 ? -ratio : 0;
    const double rh = ratio > 0 ? ratio : 0;
    const int tw = int(std::floor(sw / (2 - rw)));
    const int th = int(std::floor(sh / (2 - rh)));
    // The inner 1 keeps the logarithm finite when halving a tiny or empty screen gives 0. A spread
    // above 10 counts as 10.
    const double logs = std::log2(double(std::max(std::max(tw, th), 1))) + std::min(spread, 10.0) - 10;
    const double li = std::floor(logs);
    // The level count is clamped but the fraction is taken from the unclamped floor. A 2 x 2
    // screen at spread 7 gives logs = -3, hence one level and a sample scale of exactly 0.5.
    return {std::max(tw, 1), std::max(th, 1), int(std::clamp(li, 1.0, 16.0)), 0.5 + logs - li};
}

// Fixture for a bloom renderer on a context whose source, screen size and composite sheet are set
// by hand. A frame is compared as text: Recorded reads the command buffer, Target turns IDs into D
// and U level names, and Expected writes the same lines from the model's figures. Values sent to
// the shaders are read back from the property blocks with VectorOf.
class BloomTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Resources->shaders->bloom = NewShader("Vantorel/Tests/Post Bloom");
        m_Context->compositeSheet = m_Cache->GetSheetOf(NewShader("Vantorel/Tests/Post Composite"));
        // The source gets a known ID, which Target prints as "src", so the first level's input can
        // be recognised in the recorded lines.
        m_Context->source = RR::RenderTargetIdentifier::Of(kSource);
        m_Context->exposureTexture = Vantorel::Post::EffectUtils::get_solidWhite();
        Screen(1920, 1080);
        m_Bloom = RA::ScriptableObject::CreateInstance<Bloom>();
        Track(m_Bloom);
        m_Renderer =
            static_cast<BloomEffectRenderer*>(scripting::ObjectNew(BloomEffectRenderer::ManagedClass()));
        // Construct follows the bare allocation, the settings are attached next, and Init comes
        // last, before the first Render.
        m_Renderer->Construct();
        m_Renderer->SetSettings(m_Bloom);
        m_Renderer->Init();
    }
    void TearDown() override
    {
        // The renderer is still null when SetUp stopped early, and TearDown runs in that case too.
        if (m_Renderer != nullptr)
            m_Renderer->Release();
        RunFrames(1);
        PostContextTest::TearDown();
    }
    // Changes the screen, the context's own size and the source descriptor together, so the layout
    // and the targets made from the descriptor cannot disagree about the size.
    void Screen(int w, int h)
    {
        m_Context->screenWidth = m_Context->width = w;
        m_Context->screenHeight = m_Context->height = h;
        m_Context->sourceDescriptor.Construct(w, h);
    }
    // Names a target by its place in the renderer's pyramid: D for the way down, U for the way up.
    // Expected lines can then be written without knowing the IDs.
    std::string Target(std::int32_t id) const
    {
        if (id == kSource)
            return "src";
        for (int i = 0; i < Vantorel::Post::kBloomMaxLevels; ++i)
        {
            if (m_Renderer->pyramid[i].downId == id)
                return "D" + std::to_string(i);
            if (m_Renderer->pyramid[i].upId == id)
                return "U" + std::to_string(i);
        }
        // An ID outside the pyramid is printed as a number, so an unexpected target shows up in
        // the failed comparison instead of being passed over.
        return "#" + std::to_string(id);
    }
    // The frame as text: targets got (with sizes), released, set, bound as the bloom texture, and
    // the bloom sheet's draws by pass.
    std::vector<std::string> Recorded()
    {
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        // This ID separates the two kinds of global texture: the bloom texture gets its own word,
        // and a texture set under another name is taken as the pass's main input.
        const std::int32_t bloomTexture = ShaderPropertyIds::Ids()->bloomTextureId;
        std::vector<std::string> lines;
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kGetTemporaryRT:
                {
                    const auto r = RecordOf<RenderCommandGetTemporaryRT>(record);
                    // The size is part of the line, for example "get D0 960x540 filter 1", so a
                    // wrong level size fails the same comparison as a wrong order.
                    lines.push_back("get " + Target(r.nameID) + " " + std::to_string(r.descriptor.width) +
                                    "x" + std::to_string(r.descriptor.height) + " filter " +
                                    std::to_string(r.filterMode));
                    break;
                }
                case RenderCommandType::kReleaseTemporaryRT:
                    lines.push_back("release " + Target(RecordOf<RenderCommandNameID>(record).nameID));
                    break;
                case RenderCommandType::kSetGlobalTexture:
                {
                    const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                    if (r.nameID == bloomTexture)
                        lines.push_back("bloom := " + Target(r.identifierNameID));
                    else
                        lines.push_back("main := " + Target(r.identifierNameID));
                    break;
                }
                case RenderCommandType::kSetRenderTarget:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                    lines.push_back("target " + Target(r.identifierNameID));
                    break;
                }
                case RenderCommandType::kDrawMesh:
                {
                    const auto r = RecordOf<RenderCommandDrawMesh>(record);
                    // Only the pass number is kept. The target and input lines before it tell
                    // where the draw goes and what it reads.
                    lines.push_back("draw pass " + std::to_string(r.shaderPass));
                    break;
                }
                default:
                    break;
            }
        }
        // Clearing makes the next call describe the next frame alone. A frame that has to be
        // examined more than once must be kept by the caller.
        m_Buffer->Clear();
        return lines;
    }
    // The lines the model gives for a frame of `iterations` levels from (w, h), quality q.
    std::vector<std::string> Expected(int w, int h, int iterations, int q) const
    {
        // Must match the renderer line for line, including the order of the releases. q is 0 for
        // full quality and 1 for reduced.
        std::vector<std::string> lines;
        std::string last = "src";
        for (int i = 0; i < iterations; ++i)
        {
            const std::string size = std::to_string(w) + "x" + std::to_string(h) + " filter 1";
            lines.push_back("get D" + std::to_string(i) + " " + size);
            // Both targets of a level are got on the way down, at the same size, although the up
            // target is written later or, at the last level, not at all.
            lines.push_back("get U" + std::to_string(i) + " " + size);
            lines.push_back("main := " + last);
            lines.push_back("target D" + std::to_string(i));
            // Passes come in pairs, full then reduced: 0 and 1 for the first level, 2 and 3 for
            // the further levels down, 4 and 5 for the way up.
            lines.push_back("draw pass " + std::to_string(i == 0 ? q : 2 + q));
            last = "D" + std::to_string(i);
            // Plain halving rounded down, never below 1. This is the mono rule; the double-wide
            // one is modelled in the stereo test.
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
        // The way up starts from the smallest down level. With a single level the loop below does
        // not run, and D0 itself becomes the result.
        std::string lastUp = "D" + std::to_string(iterations - 1);
        // With 6 levels this goes from 4 to 0: U4 combines D4 with D5, U3 combines D3 with U4, and
        // so on until U0 holds the result.
        for (int i = iterations - 2; i >= 0; --i)
        {
            lines.push_back("bloom := D" + std::to_string(i));
            lines.push_back("main := " + lastUp);
            lines.push_back("target U" + std::to_string(i));
            lines.push_back("draw pass " + std::to_string(4 + q));
            lastUp = "U" + std::to_string(i);
        }
        lines.push_back("bloom := " + lastUp);
        // Down then up for each level, leaving out the one target the composite still reads. Six
        // levels mean 12 targets got and 11 released, with U5 among them although nothing was
        // drawn into it.
        for (int i = 0; i < iterations; ++i)
            for (const char* kind : {"D", "U"})
                if (kind + std::to_string(i) != lastUp)
                    lines.push_back(std::string("release ") + kind + std::to_string(i));
        return lines;
    }
    static std::vector<float> VectorOf(Vantorel::Post::EffectSheet* sheet, std::int32_t id)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
        // An ID that was never set gives an empty vector, so a test that checks for 4 components
        // can tell a value that was not sent from one that was sent as zeros.
        const int index = block.Find(id, ShaderPropertyKind::Vector);
        if (index < 0)
            return {};
        float v[4] = {};
        block.GetVector(index, v);
        return {v[0], v[1], v[2], v[3]};
    }
    bool KeywordOn(const char* keyword)
    {
        // Asks the composite sheet's material, not the bloom sheet: the keyword chooses how the
        // composite reads the bloom.
        scripting::Array* keywords = m_Context->compositeSheet->get_sheetMaterial()->get_shaderKeywords();
        for (std::size_t i = 0; i < scripting::ArrayLength(keywords); ++i)
            if (Text(static_cast<scripting::String*>(scripting::ArrayGetReference(keywords, i))) == keyword)
                return true;
        return false;
    }

    static constexpr std::int32_t kSource = 1001;
    Bloom* m_Bloom = nullptr;
    BloomEffectRenderer* m_Renderer = nullptr;
};

TEST_F(BloomTest, TheSettingsStartAsDescribedAndNeedStrength)
{
    EXPECT_EQ(m_Bloom->strength->value, 0.0f);
    EXPECT_EQ(m_Bloom->brightnessThreshold->value, 1.0f);
    EXPECT_EQ(m_Bloom->kneeSoftness->value, 0.5f);
    EXPECT_EQ(m_Bloom->brightnessClamp->value, 65472.0f);
    EXPECT_EQ(m_Bloom->spread->value, 7.0f);
    EXPECT_EQ(m_Bloom->anamorphicDistortion->value, 0.0f);
    EXPECT_EQ(m_Bloom->tint->value.r, 1.0f);
    EXPECT_EQ(m_Bloom->tint->value.a, 1.0f);
    EXPECT_FALSE(m_Bloom->reducedQuality->value);
    EXPECT_EQ(m_Bloom->lensDirt->value, nullptr);
    EXPECT_EQ(m_Bloom->lensDirtIntensity->value, 0.0f);
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(
        Bloom::ManagedClass(), Vantorel::Post::EffectAttribute::ManagedClass(), false);
    ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
    auto* attribute =
        static_cast<Vantorel::Post::EffectAttribute*>(scripting::ArrayGetReference(attributes, 0));
    EXPECT_EQ(Text(attribute->menuItem), Vantorel::Post::kBloomMenuText);
    // Stored data of the older name still reaches reducedQuality.
    scripting::FieldRecord* reduced =
        scripting::ClassGetFieldFromName(Bloom::ManagedClass(), "reducedQuality");
    ASSERT_NE(reduced, nullptr);
    scripting::Array* former =
        scripting::FieldGetCustomAttributes(reduced, RA::FormerlySerializedAsAttribute::ManagedClass());
    ASSERT_EQ(scripting::ArrayLength(former), 1u);
    EXPECT_EQ(Text(static_cast<RA::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, 0))
                       ->get_oldName()),
              "mobileOptimized");
    // Enabling alone is not enough: at strength 0 the effect counts as unsupported. In the last
    // check the strength is still 1, so the refusal there comes from the enabled flag.
    m_Bloom->enabled->value = true;
    EXPECT_FALSE(m_Bloom->IsEnabledAndSupported(m_Context)) << "strength 0";
    m_Bloom->strength->value = 1.0f;
    EXPECT_TRUE(m_Bloom->IsEnabledAndSupported(m_Context));
    m_Bloom->enabled->value = false;
    EXPECT_FALSE(m_Bloom->IsEnabledAndSupported(m_Context));
}

TEST_F(BloomTest, ThePyramidsShapeFollowsTheScreenTheSpreadAndTheDistortion)
{
    struct Case
    {
        int w, h;
        float anamorphic, spread;
    };
    // The rows cover the limits as well as plain screens. Spread 12 must match spread 10, ratio 3
    // acts as 1, and -0.3 gives a width of 750 / 1.7 = 441 rounded down. The 2 x 2 and 1 x 1
    // screens have to end at one level, and 4096 x 4096 at spread 10 reaches 11.
    const Case cases[] = {{1920, 1080, 0, 7},  {750, 1334, 0, 7},     {1920, 1080, -1, 7},
                          {1920, 1080, 1, 7},  {1920, 1080, 0.5f, 7}, {750, 1334, -0.3f, 4.5f},
                          {1920, 1080, 0, 12}, {1920, 1080, 0, 10},   {2, 2, 0, 7},
                          {1, 1, 0, 10},       {4096, 4096, 0, 10},   {1920, 1080, 3, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " ratio " +
                     std::to_string(c.anamorphic) + " spread " + std::to_string(c.spread));
        const ModelLayout model = Model(c.w, c.h, c.anamorphic, c.spread);
        const Vantorel::Post::BloomLayout layout =
            BloomEffectRenderer::Layout(c.w, c.h, c.anamorphic, c.spread, false);
        // Sizes and level counts must agree exactly, while the sample scale gets a tolerance
        // because the model works in double.
        EXPECT_EQ(layout.width, model.width);
        EXPECT_EQ(layout.height, model.height);
        EXPECT_EQ(layout.iterations, model.iterations);
        EXPECT_NEAR(layout.sampleScale, model.sampleScale, 1e-4);
    }
    // The documented figures: 1920 x 1080 gives 960 x 540, 6 levels and a sample scale of about 1.407.
    const Vantorel::Post::BloomLayout hd = BloomEffectRenderer::Layout(1920, 1080, 0, 7, false);
    EXPECT_EQ(hd.width, 960);
    EXPECT_EQ(hd.height, 540);
    EXPECT_EQ(hd.iterations, 6);
    EXPECT_NEAR(hd.sampleScale, 1.4069, 1e-3);
    EXPECT_EQ(BloomEffectRenderer::Layout(1920, 1080, -1, 7, false).width, 1920);
    EXPECT_EQ(BloomEffectRenderer::Layout(1920, 1080, 1, 7, false).height, 1080);
    EXPECT_EQ(BloomEffectRenderer::Layout(1920, 1080, 0.5f, 7, false).height, 720);
    // Double-wide doubles the halved width, so 960 becomes 1920.
    EXPECT_EQ(BloomEffectRenderer::Layout(1920, 1080, 0, 7, true).width, 1920) << "double-wide";
    // Bad inputs: an empty screen and a NaN spread or distortion still give one level, not a NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vantorel::Post::BloomLayout& bad : {BloomEffectRenderer::Layout(0, 0, 0, 7, false),
                                                   BloomEffectRenderer::Layout(1920, 1080, 0, nan, false),
                                                   BloomEffectRenderer::Layout(1920, 1080, nan, 7, false)})
    {
        // No exact figures are asked for here, just a usable level count and a number that can go
        // to a shader.
        EXPECT_GE(bad.iterations, 1);
        EXPECT_LE(bad.iterations, 16);
        EXPECT_FALSE(std::isnan(bad.sampleScale));
    }
    // A NaN distortion counts as none, so the width is the plain half.
    EXPECT_EQ(BloomEffectRenderer::Layout(1920, 1080, nan, 7, false).width, 960);

    // Halving: 150 double-wide gives 76 (the odd half made even), 75 plain gives 37; never below 1.
    struct Step
    {
        int w, h;
        bool wide;
        int nw, nh;
    };
    // In double-wide mode an odd half is rounded up to even, which leaves a width of 2 at 2 (its
    // half is 1, raised to 2). The height follows the plain rule in both modes, as 40 to 20 shows.
    for (const Step& s :
         {Step{150, 40, true, 76, 20}, Step{150, 40, false, 75, 20}, Step{75, 3, false, 37, 1},
          Step{1, 1, false, 1, 1}, Step{2, 1, true, 2, 1}, Step{4, 1, true, 2, 1}})
    {
        int w = s.w, h = s.h;
        // Works in place on both arguments, so the step's own values are copied first and stay
        // available for the failure text.
        BloomEffectRenderer::NextLevel(w, h, s.wide);
        EXPECT_EQ(w, s.nw) << s.w << (s.wide ? " wide" : "");
        EXPECT_EQ(h, s.nh) << s.h;
    }
}

TEST_F(BloomTest, TheFrameWalksDownAndUpThePyramidAndKeepsItsTop)
{
    m_Bloom->enabled->value = true;
    m_Bloom->strength->value = 5.0f;
    struct Case
    {
        int w, h;
        bool reduced;
    };
    // The first two screens give 6 levels and exercise the way up, at full and at reduced quality.
    // The last two give one level: 40 x 30 starts at 20 x 15, where log2(20) + 7 - 10 is about
    // 1.32.
    for (const Case& c :
         {Case{1920, 1080, false}, Case{750, 1334, true}, Case{40, 30, false}, Case{1, 1, false}})
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Screen(c.w, c.h);
        m_Bloom->reducedQuality->value = c.reduced;
        // Ratio 0 and spread 7 are the settings' defaults, which this test leaves alone. If those
        // defaults change, this call has to change with them.
        const ModelLayout model = Model(c.w, c.h, 0, 7);
        m_Renderer->Render(m_Context);
        EXPECT_EQ(Recorded(), Expected(model.width, model.height, model.iterations, c.reduced ? 1 : 0));
        // With one level there is no way up, so the down target is the result and must survive the
        // frame for the composite.
        const std::int32_t kept =
            model.iterations > 1 ? m_Renderer->pyramid[0].upId : m_Renderer->pyramid[0].downId;
        EXPECT_EQ(m_Context->bloomTargetId, kept);
        EXPECT_EQ(KeywordOn(Vantorel::Post::kBloomReducedKeyword), c.reduced);
        EXPECT_EQ(KeywordOn(Vantorel::Post::kBloomFullKeyword), !c.reduced);
        auto* ids = ShaderPropertyIds::Ids();
        const std::vector<float> settings = VectorOf(m_Context->compositeSheet, ids->bloomSettingsId);
        ASSERT_EQ(settings.size(), 4u);
        EXPECT_NEAR(settings[0], model.sampleScale, 1e-4);
        // Strength 5 gives 2^0.5 - 1, about 0.414. Component 2, the dirt intensity, is tested with
        // the lens dirt.
        EXPECT_NEAR(settings[1], std::exp2(0.5) - 1.0, 1e-6) << "boost 2^(strength / 10) - 1";
        EXPECT_EQ(settings[3], float(model.iterations));
        // Without this the keyword of one quality would still be on in the next case, and the
        // check that the other keyword is off would fail.
        m_Context->compositeSheet->ClearKeywords();
    }

    // Threshold and knee in linear space: threshold 1 stays 1, knee 0.5 + 1e-5.
    auto* ids = ShaderPropertyIds::Ids();
    // The cache gives the sheet it holds for this shader, so the values the renderer wrote in its
    // last frame can be read from it.
    Vantorel::Post::EffectSheet* sheet = m_Cache->GetSheetOf(m_Resources->shaders->bloom);
    const std::vector<float> threshold = VectorOf(sheet, ids->bloomThresholdId);
    ASSERT_EQ(threshold.size(), 4u);
    // The four components are the threshold, threshold minus knee, twice the knee and 0.25 / knee:
    // about 1, 0.49999, 1.00002 and 0.49998. The small term added to the knee matters because the
    // last component divides by it.
    const double knee = 0.5 + 0.00001;
    EXPECT_NEAR(threshold[0], 1.0, 1e-6);
    EXPECT_NEAR(threshold[1], 1.0 - knee, 1e-6);
    EXPECT_NEAR(threshold[2], 2 * knee, 1e-6);
    EXPECT_NEAR(threshold[3], 0.25 / knee, 1e-5);
    // NaN threshold and knee fall back to their defaults instead of reaching the programs.
    m_Bloom->brightnessThreshold->value = std::numeric_limits<float>::quiet_NaN();
    m_Bloom->kneeSoftness->value = std::numeric_limits<float>::quiet_NaN();
    m_Renderer->Render(m_Context);
    Recorded();
    const std::vector<float> safe = VectorOf(sheet, ids->bloomThresholdId);
    // Compared with the vector from before the NaN was set: that frame used the defaults of 1 and
    // 0.5, so the fallback must give the same four numbers.
    ASSERT_EQ(safe.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(safe[i], threshold[i], 1e-6) << i;
}

// The bloom's debug views: the thresholded image is the frame's source through pass 6, the bloom
// buffer the pyramid's top up level through pass 7 (8 at reduced quality) with the tint and boost
// in the sheet's colour-intensity vector; with no view asked neither is drawn.
TEST_F(BloomTest, TheDebugViewsShowTheThresholdedImageOrTheBloomBuffer)
{
    m_Bloom->enabled->value = true;
    m_Bloom->strength->value = 5.0f;
    auto* debug = Vantorel::Post::EffectDebugLayer::New();
    debug->OnEnable();
    m_Context->diagnostics = debug;
    // Finds what a given pass read by remembering the last main input seen before its draw. It
    // answers with that input only when the pass was drawn exactly once; otherwise the text holds
    // the draw count, so a skipped or repeated draw fails with its reason.
    auto sourceOfPass = [](const std::vector<std::string>& lines, int pass) -> std::string
    {
        std::string main;
        std::string found;
        int draws = 0;
        for (const std::string& line : lines)
        {
            // rfind with position 0 is a test for the prefix, and 8 is the prefix's length, so
            // what remains is the target's name.
            if (line.rfind("main := ", 0) == 0)
                main = line.substr(8);
            if (line == "draw pass " + std::to_string(pass))
            {
                found = main;
                ++draws;
            }
        }
        return draws == 1 ? found : "(" + std::to_string(draws) + " draws)";
    };
    auto* ids = ShaderPropertyIds::Ids();
    Vantorel::Post::EffectSheet* sheet = m_Cache->GetSheetOf(m_Resources->shaders->bloom);
    const struct
    {
        Vantorel::Post::DebugView view;
        bool reduced;
        int pass;
        // The pyramid itself uses passes 0 to 5, so 6 to 8 can be told apart from its draws by
        // number alone.
        const char* source;
    } cases[] = {{Vantorel::Post::DebugView::BloomThreshold, false, 6, "src"},
                 {Vantorel::Post::DebugView::BloomBuffer, false, 7, "U0"},
                 {Vantorel::Post::DebugView::BloomBuffer, true, 8, "U0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pass);
        m_Bloom->reducedQuality->value = c.reduced;
        debug->debugOverlay = c.view;
        m_Renderer->Render(m_Context);
        EXPECT_EQ(sourceOfPass(Recorded(), c.pass), c.source);
        m_Context->compositeSheet->ClearKeywords();
    }
    // Read after the loop, so it belongs to the last case, the bloom buffer view at reduced
    // quality. The tint is compared in linear space, the form in which it is sent.
    const std::vector<float> intensity = VectorOf(sheet, ids->colorIntensityId);
    ASSERT_EQ(intensity.size(), 4u);
    const RA::Color tint = m_Bloom->tint->value.get_linear();
    EXPECT_NEAR(intensity[0], tint.r, 1e-6);
    EXPECT_NEAR(intensity[1], tint.g, 1e-6);
    EXPECT_NEAR(intensity[2], tint.b, 1e-6);
    EXPECT_NEAR(intensity[3], std::exp2(0.5) - 1.0, 1e-6) << "the boost";
    debug->debugOverlay = Vantorel::Post::DebugView::None;
    m_Bloom->reducedQuality->value = false;
    m_Renderer->Render(m_Context);
    // One recording is kept for the three checks, because Recorded empties the buffer and a second
    // call would find no draws at all.
    const std::vector<std::string> plain = Recorded();
    for (int pass : {6, 7, 8})
        EXPECT_EQ(sourceOfPass(plain, pass), "(0 draws)") << pass;
    // The context lets go of the debug layer before it is disabled, so nothing can draw through a
    // layer that has been switched off.
    m_Context->diagnostics = nullptr;
    debug->OnDisable();
}

TEST_F(BloomTest, LensDirtCoversTheScreenCentredAndCropped)
{
    struct Case
    {
        float dw, dh, sw, sh;
    };
    for (const Case& c :
         {Case{2048, 512, 1920, 1080}, Case{512, 2048, 1920, 1080}, Case{1920, 1080, 1920, 1080},
          Case{1024, 1024, 750, 1334}, Case{1, 1, 1920, 1080}, Case{1, 1, 1, 1}})
    {
        SCOPED_TRACE(std::to_string(c.dw) + "x" + std::to_string(c.dh) + " on " + std::to_string(c.sw) + "x" +
                     std::to_string(c.sh));
        // The model: the visible part of the dirt keeps the screen's aspect, centred in the dirt.
        const double dirt = double(c.dw) / c.dh;
        const double screen = double(c.sw) / c.sh;
        // At most one of the two scales is below 1: the dirt is cropped along the side where it
        // has too much, not stretched.
        const double sx = dirt > screen ? screen / dirt : 1.0;
        const double sy = dirt < screen ? dirt / screen : 1.0;
        const RA::Vector4 t = BloomEffectRenderer::DirtTileOffset(c.dw, c.dh, c.sw, c.sh);
        EXPECT_NEAR(t.x, sx, 1e-6);
        EXPECT_NEAR(t.y, sy, 1e-6);
        EXPECT_NEAR(t.z, (1 - sx) / 2, 1e-6);
        EXPECT_NEAR(t.w, (1 - sy) / 2, 1e-6);
        // The visible window's aspect in texels is the screen's.
        EXPECT_NEAR(t.x * c.dw / (t.y * c.dh), screen, 1e-3 * screen);
    }
    // A dirt of no size has no aspect to divide by, so it gets the whole range, a scale of 1 on
    // both axes.
    const RA::Vector4 empty = BloomEffectRenderer::DirtTileOffset(0, 0, 1920, 1080);
    EXPECT_EQ(empty.x, 1.0f);
    EXPECT_EQ(empty.y, 1.0f);

    // The frame hands the dirt, its intensity and tiling to the composite; no dirt means solid black.
    m_Bloom->strength->value = 1.0f;
    m_Bloom->lensDirtIntensity->value = 3.0f;
    auto* dirt = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
    // 64 x 16 has an aspect of 4, wider than the 1920 x 1080 screen that SetUp left, so the x
    // scale is 1.778 / 4 = 0.444 and y stays 1.
    dirt->Construct(64, 16);
    Track(dirt);
    m_Bloom->lensDirt->value = dirt;
    m_Renderer->Render(m_Context);
    Recorded();
    auto* ids = ShaderPropertyIds::Ids();
    const std::vector<float> tile = VectorOf(m_Context->compositeSheet, ids->dirtTileOffsetId);
    ASSERT_EQ(tile.size(), 4u);
    EXPECT_NEAR(tile[0], (1920.0 / 1080.0) / 4.0, 1e-6);
    EXPECT_EQ(tile[1], 1.0f);
    EXPECT_EQ(VectorOf(m_Context->compositeSheet, ids->bloomSettingsId)[2], 3.0f);
    auto& block = *static_cast<ShaderPropertySheet*>(m_Context->compositeSheet->get_propertyBlock()->m_Ptr);
    // Find returns an index, negative when the property is not there. This proves that a dirt
    // texture was bound, not which one.
    EXPECT_GE(block.Find(ids->dirtTextureId, ShaderPropertyKind::Texture), 0);
    m_Bloom->lensDirt->value = nullptr;
    m_Renderer->Render(m_Context);
    Recorded();
    // Solid black (1 x 1) stands in, tiled as a square dirt would be.
    const std::vector<float> black = VectorOf(m_Context->compositeSheet, ids->dirtTileOffsetId);
    ASSERT_EQ(black.size(), 4u);
    // An aspect of 1 is narrower than the screen, so the crop moves to y: 1080 / 1920 = 0.5625,
    // with an offset of 0.21875.
    EXPECT_EQ(black[0], 1.0f);
    EXPECT_NEAR(black[1], 1080.0 / 1920.0, 1e-6);
    EXPECT_NEAR(black[3], (1 - 1080.0 / 1920.0) / 2, 1e-6);
}
// Single-pass stereo with a camera drawing both eyes: the levels are twice as wide, an odd half
// grows by one; either eye alone, or another stereo mode, keeps the mono sizes.
TEST_F(BloomTest, DoubleWideStereoWidensEveryLevel)
{
    auto* holder = static_cast<RA::GameObject*>(ManagedObjectForNative(NewGameObject("Stereo Camera")));
    RA::Camera* camera = holder->AddComponent<RA::Camera>();
    ASSERT_NE(camera, nullptr);
    // The camera is what tells whether both eyes are drawn, so the context needs a real one here,
    // unlike in the other tests.
    m_Context->m_Camera = camera;
    m_Bloom->strength->value = 1.0f;
    Screen(1200, 600);
    struct Case
    {
        bool stereo;
        std::int32_t mode, eyes;
        bool wide;
    };
    // The first row alone meets all three conditions: stereo on, mode 1 and eyes 3. Each later row
    // changes one of them, and each change must bring back the mono widths.
    for (const Case& c :
         {Case{true, 1, 3, true}, Case{true, 1, 1, false}, Case{true, 2, 3, false}, Case{false, 1, 3, false}})
    {
        SCOPED_TRACE(std::to_string(c.stereo) + " mode " + std::to_string(c.mode) + " eyes " +
                     std::to_string(c.eyes));
        m_Context->stereo = c.stereo;
        m_Context->stereoMode = c.mode;
        camera->set_stereoTargetEye(c.eyes);
        m_Renderer->Render(m_Context);
        // The level count comes from the mono size, 600 x 300, which gives 6 levels in every row.
        // Double-wide changes the widths and not the depth of the pyramid.
        const ModelLayout model = Model(1200, 600, 0, 7);
        std::vector<std::string> sizes;
        for (const std::string& line : Recorded())
            if (line.rfind("get D", 0) == 0)
                sizes.push_back(line.substr(line.find(' ', 4) + 1));
        std::vector<std::string> expected;
        int w = c.wide ? model.width * 2 : model.width;
        int h = model.height;
        for (int i = 0; i < model.iterations; ++i)
        {
            expected.push_back(std::to_string(w) + "x" + std::to_string(h) + " filter 1");
            const int half = w / 2;
            // The wide row gives 1200, 600, 300, 150, 76 and 38: half of 150 is 75, which is odd
            // and grows to 76, and 38 follows from that. The mono rows end 75, 37, 18.
            w = std::max(c.wide && half % 2 == 1 ? half + 1 : half, 1);
            h = std::max(h / 2, 1);
        }
        EXPECT_EQ(sizes, expected);
    }
    // The context is shared with the base class's tear-down, so the stereo flag and the camera are
    // taken back out before the test ends.
    m_Context->stereo = false;
    m_Context->m_Camera = nullptr;
}
} // namespace
} // namespace posttests
