// Motion blur on the null device: the settings' defaults and attribute, the support rule in its
// order, the renderer's camera flags; its sizes for 1080, 720 and tiny renders (the blur radius and
// every side at least 1) and its loop counts, against the rules worked out here; the recorded frame
// at 1920 x 1080 (temporaries, passes and values) and for a render narrower than a tile; and the
// frame after ResetHistory, a plain copy of the source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/MotionBlur.h"
#include "Managed/PostProcessing/Core/Tests/EffectPassRecording.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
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
using Vantorel::Post::MotionBlur;
using Vantorel::Post::MotionBlurEffectRenderer;
using Vantorel::Post::ShaderPropertyIds;

// Drives the motion blur settings, its size rules and its renderer without a GPU. The fixture
// gives the context a shader, a size and source and destination ids; Frame renders into the
// command buffer and returns the recorded commands as text. Expected builds the same list
// independently from the size and tile counts, while FloatOf and VectorOf read the values the
// renderer left on the shared sheet. The device's capability words and the graphics settings
// manager are global state, so the fixture saves them and puts them back.
constexpr std::int32_t kSource = 901;
// Differs from the source id, so a swap of the two shows in the recorded lines.
constexpr std::int32_t kDestination = 902;

class MotionBlurTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program has to be in the resources before its sheet is fetched. The renderer gets
        // its sheet from the same cache, so m_Sheet is the one it writes to.
        m_Resources->shaders->motionBlur = NewShader("Vantorel/Tests/Post Motion Blur");
        m_Sheet = m_Cache->GetSheetOf(m_Resources->shaders->motionBlur);
        // Gives the two materials short names, so a draw reads as "draw motion pass 0" or "draw
        // copy pass 0" and shows which path was taken.
        m_Recorder.NameMaterial(m_Sheet->get_sheetMaterial()->GetInstanceID(), "motion");
        m_Recorder.NameMaterial(Vantorel::Post::EffectUtils::get_triangleCopyMaterial()->GetInstanceID(), "copy");
        SetSize(1920, 1080);
        // Saved before being overwritten on the next line; TearDown writes it back.
        m_SavedShaderCaps = GetGraphicsCaps().shaderCaps;
        GetGraphicsCaps().shaderCaps = 0xEEB; // level 35, an ES 3.0 device
        m_Context->source = RR::RenderTargetIdentifier::Of(kSource);
        m_Context->destination = RR::RenderTargetIdentifier::Of(kDestination);
        m_Motion = RA::ScriptableObject::CreateInstance<MotionBlur>();
        Track(m_Motion);
        // ObjectNew only allocates, so Construct must run before the renderer is used. SetSettings
        // then ties it to m_Motion, and later edits to that object reach the next frame.
        m_Renderer =
            static_cast<MotionBlurEffectRenderer*>(scripting::ObjectNew(MotionBlurEffectRenderer::ManagedClass()));
        m_Renderer->Construct();
        m_Renderer->SetSettings(m_Motion);
    }
    void TearDown() override
    {
        // Runs for every test; where the format was left alone it writes back the same value.
        GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] = m_SavedMotionFormat;
        GetGraphicsCaps().shaderCaps = m_SavedShaderCaps;
        // A null pointer here means EnableMotionVectors was not called and the manager was never
        // replaced.
        if (m_GraphicsSettings != nullptr)
            SetManagerInContext(kManagerGraphicsSettings, m_SavedGraphicsSettings);
        PostContextTest::TearDown();
    }
    // Motion vectors as a device has them: the motion-vector program and a renderable format.
    void EnableMotionVectors()
    {
        // Call this at most once in a test: a second call would save the test's own manager as the
        // one to restore.
        m_SavedGraphicsSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
        m_GraphicsSettings = NewManagerObject<GraphicsSettings>();
        SetManagerInContext(kManagerGraphicsSettings, m_GraphicsSettings);
        auto* shader = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        enginetests::BuildTestShader(*shader, "Vantorel/Tests/Post Motion Vectors", 1, false);
        BuiltinShaderSettings& setting = m_GraphicsSettings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
        setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(shader->GetInstanceID());
        setting.m_Mode = kBuiltinShaderModeBuiltin;
        // The render bit is added to whatever the format already allows, so its other uses stay.
        GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
    }
    // Sets the context's size and the source descriptor together, so the renderer sees one size
    // whichever of them it reads.
    void SetSize(std::int32_t width, std::int32_t height)
    {
        m_Context->width = width;
        m_Context->height = height;
        RA::RenderTextureDescriptor descriptor{};
        descriptor.Construct(width, height);
        m_Context->sourceDescriptor = descriptor;
    }
    std::vector<std::string> Frame()
    {
        // Drops the commands of an earlier frame, so the lines belong to this one alone. The
        // sheet's values are not cleared and hold the latest ones written.
        m_Buffer->Clear();
        m_Renderer->Render(m_Context);
        return m_Recorder.Lines(m_Buffer);
    }
    float FloatOf(std::int32_t id)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(m_Sheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(id, ShaderPropertyKind::Float);
        // -1 marks a property that was never set; the floats checked in these tests are all
        // positive, so it cannot pass for a real one.
        return index >= 0 ? block.GetFloat(index) : -1.0f;
    }
    std::vector<float> VectorOf(std::int32_t id)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(m_Sheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(id, ShaderPropertyKind::Vector);
        // An empty list marks a missing vector. A negative marker would not do here, as the tile
        // offset can itself be negative.
        if (index < 0)
            return {};
        float v[4] = {};
        block.GetVector(index, v);
        return {v[0], v[1], v[2], v[3]};
    }
    // The list the renderer's rules give for a width x height render with these tile sides.
    static std::vector<std::string> Expected(int w, int h, int tileW, int tileH, int packed)
    {
        // Integer halving can reach 0, as in 4 / 8, and a target needs at least one pixel each
        // way.
        const auto side = [](int v) { return std::to_string(std::max(1, v)); };
        const auto get = [](const std::string& name, const std::string& w, const std::string& h, int format)
        { return "get " + name + " " + w + "x" + h + " format " + std::to_string(format) + " filter 0 linear"; };
        // One blit is three commands: bind the input as _MainTex, set the target, draw with the
        // given pass.
        const auto pass = [](const std::string& from, const std::string& to, int p)
        { return std::vector<std::string>{"global _MainTex " + from, "target " + to, "draw motion pass " + std::to_string(p)}; };
        std::vector<std::string> lines;
        const auto add = [&](std::vector<std::string> more) { lines.insert(lines.end(), more.begin(), more.end()); };
        // Velocity is the only full-size temporary and the only one in the packed format. Its pass
        // has no input texture, hence "none".
        lines.push_back(get("_MotionVelocity", side(w), side(h), packed));
        add(pass("none", "_MotionVelocity", 0));
        lines.push_back(get("_MotionTile2", side(w / 2), side(h / 2), 13));
        add(pass("_MotionVelocity", "_MotionTile2", 1));
        lines.push_back(get("_MotionTile4", side(w / 4), side(h / 4), 13));
        add(pass("_MotionTile2", "_MotionTile4", 2));
        // Each tile target is released right after the pass that read it, so no more than two of
        // the chain are held at once.
        lines.push_back("release _MotionTile2");
        lines.push_back(get("_MotionTile8", side(w / 8), side(h / 8), 13));
        // The step from a quarter to an eighth uses pass 2 again; only the first halving, which
        // reads the velocity, has a pass of its own.
        add(pass("_MotionTile4", "_MotionTile8", 2));
        lines.push_back("release _MotionTile4");
        // The last reduction goes from eighths to whole tiles. For 1920 x 1080 that is 240 x 135
        // down to 34 x 19, each tile taking 7 x 7 texels.
        lines.push_back(get("_MotionTile", side(tileW), side(tileH), 13));
        add(pass("_MotionTile8", "_MotionTile", 3));
        lines.push_back("release _MotionTile8");
        lines.push_back(get("_MotionNeighborMax", side(tileW), side(tileH), 13));
        add(pass("_MotionTile", "_MotionNeighborMax", 4));
        lines.push_back("release _MotionTile");
        // The final pass reads the source and writes the destination. Velocity and neighbour
        // maximum are released only after it, having been kept through the whole chain.
        add(pass("id " + std::to_string(kSource), "id " + std::to_string(kDestination), 5));
        lines.push_back("release _MotionVelocity");
        lines.push_back("release _MotionNeighborMax");
        return lines;
    }

    PassRecorder m_Recorder;
    Vantorel::Post::EffectSheet* m_Sheet = nullptr;
    MotionBlur* m_Motion = nullptr;
    MotionBlurEffectRenderer* m_Renderer = nullptr;
    GraphicsSettings* m_GraphicsSettings = nullptr;
    Object* m_SavedGraphicsSettings = nullptr;
    // Read when the fixture is constructed, before a test can change the format's bits.
    std::uint32_t m_SavedMotionFormat = GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat];
    std::uint32_t m_SavedShaderCaps = 0;
};

TEST_F(MotionBlurTest, TheSettingsNeedAnOpenShutterAndMotionVectors)
{
    EXPECT_EQ(m_Motion->rotaryShutterAngle->value, 270.0f);
    EXPECT_EQ(m_Motion->samplePoints->value, 10);
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(
        MotionBlur::ManagedClass(), Vantorel::Post::EffectAttribute::ManagedClass(), false);
    // Fatal, because element 0 is read next.
    ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
    auto* attribute = static_cast<Vantorel::Post::EffectAttribute*>(scripting::ArrayGetReference(attributes, 0));
    EXPECT_EQ(Text(attribute->menuItem), Vantorel::Post::kMotionBlurMenuText);
    EXPECT_TRUE(attribute->builtin);
    EXPECT_FALSE(attribute->allowInSceneView);
    // 5 is 1 + 4, one bit for each of the two textures.
    EXPECT_EQ(m_Renderer->GetCameraFlags(), 5) << "depth and motion vectors";

    m_Motion->enabled->value = true;
    // Makes sure the refusal on the next line is met in the state it names, before motion vectors
    // are switched on.
    ASSERT_FALSE(RA::SystemInfo::get_supportsMotionVectors());
    EXPECT_FALSE(m_Motion->IsEnabledAndSupported(m_Context)) << "no motion vectors";
    EnableMotionVectors();
    ASSERT_TRUE(RA::SystemInfo::get_supportsMotionVectors());
    // The stored answer for two half floats, set each way and put back.
    auto* formats = scripting::StaticsOf<Vantorel::Post::TextureFormatSupport,
                                         Vantorel::Post::TextureFormatSupportStatics>()->renderFormatSupport;
    // Format answers are kept in a map, so overwriting the entry for 13 decides the outcome
    // without touching the device. The old entry, or its absence, is remembered for the end.
    bool halfPairs = false;
    const bool had = formats->TryGetValue(13, halfPairs);
    formats->Set(13, false);
    EXPECT_FALSE(m_Motion->IsEnabledAndSupported(m_Context)) << "no two-half-float targets";
    formats->Set(13, true);
    EXPECT_TRUE(m_Motion->IsEnabledAndSupported(m_Context));
    m_Motion->rotaryShutterAngle->value = 0.0f;
    EXPECT_FALSE(m_Motion->IsEnabledAndSupported(m_Context)) << "a closed shutter";
    m_Motion->rotaryShutterAngle->value = 360.0f;
    EXPECT_TRUE(m_Motion->IsEnabledAndSupported(m_Context));
    // Without its program on the device (an ES 2.0 device can have motion vectors but not the blur's
    // passes) the blur stays off.
    RA::Shader* program = m_Context->resources->shaders->motionBlur;
    ASSERT_NE(program, nullptr);
    // Taken away and put back around a single check, so the True that follows shows that nothing
    // else had changed.
    m_Context->resources->shaders->motionBlur = nullptr;
    EXPECT_FALSE(m_Motion->IsEnabledAndSupported(m_Context)) << "no program";
    m_Context->resources->shaders->motionBlur = program;
    EXPECT_TRUE(m_Motion->IsEnabledAndSupported(m_Context));
    // An ES 2.0 device loads the program (its first stored platform) but cannot run its passes: the
    // device's shader level keeps the blur off there. Levels as the depth-of-field test gives them.
    for (const auto& [caps, on] :
         {std::pair{0xE3u, false}, std::pair{0xEEBu, true}, std::pair{0x1EEBu, true}})
    {
        // Only this word changes between the rounds, so a different answer can come only from the
        // shader level.
        GetGraphicsCaps().shaderCaps = caps;
        EXPECT_EQ(m_Motion->IsEnabledAndSupported(m_Context), on) << std::hex << caps;
    }
    EXPECT_TRUE(m_Motion->IsEnabledAndSupported(m_Context));
    // Without a frame (no context) only the settings and the device's features are asked.
    GetGraphicsCaps().shaderCaps = 0xE3u;
    // The same word gave False with a context, so the level is checked only when there is a frame.
    EXPECT_TRUE(m_Motion->IsEnabledAndSupported(nullptr));
    // The level is raised again first, which leaves the enabled switch as the one reason for the
    // False below.
    GetGraphicsCaps().shaderCaps = 0xEEBu;
    m_Motion->enabled->value = false;
    EXPECT_FALSE(m_Motion->IsEnabledAndSupported(m_Context));
    // An entry that was absent is removed rather than set to false, since a stored false would
    // count as an answer for later tests.
    if (had)
        formats->Set(13, halfPairs);
    else
        formats->Remove(13);
}

TEST_F(MotionBlurTest, SizesFollowTheRenderHeightAndStayAboveZero)
{
    struct Case
    {
        int width, height;
    };
    // 20 and 19 lines lie on both sides of the clamp: 20 * 5 / 100 is 1, while 19 * 5 / 100
    // truncates to 0 and is raised to 1. The widths 5, 4 and 1 are narrower than a tile of 8.
    const Case cases[] = {{1920, 1080}, {1280, 720}, {640, 360}, {100, 40}, {30, 20}, {30, 19}, {5, 1}, {4, 10}, {1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const Vantorel::Post::MotionBlurSizes sizes = Vantorel::Post::MotionBlurSizesFor(c.width, c.height);
        // The model: 5 % of the height, at least 1; the next multiple of 8; tiles of 8 inside.
        const int radius = std::max(1, c.height * 5 / 100);
        // Finds the smallest multiple of 8 that is not below the radius: 54 gives 56, 36 gives 40,
        // 1 gives 8. A radius already a multiple of 8 would stay as it is.
        int tile = 8;
        while (tile < radius)
            tile += 8;
        EXPECT_EQ(sizes.maxBlurPixels, radius);
        EXPECT_EQ(sizes.tileSize, tile);
        EXPECT_EQ(sizes.tileMaxLoop, tile / 8);
        // Centres the loop on zero: with 7 steps of one, starting at -3 ends at 3. A single step
        // gives an offset of 0.
        EXPECT_FLOAT_EQ(sizes.tileMaxOffset, -0.5f * float(tile / 8 - 1));
        // Whole tiles only, the rest is cut off: 1920 / 56 is 34.28 and gives 34, 1080 / 56 is
        // 19.28 and gives 19.
        EXPECT_EQ(sizes.tileWidth, std::max(1, c.width / tile));
        EXPECT_EQ(sizes.tileHeight, std::max(1, c.height / tile));
    }
    // The worked figures.
    Vantorel::Post::MotionBlurSizes hd = Vantorel::Post::MotionBlurSizesFor(1920, 1080);
    EXPECT_EQ(hd.maxBlurPixels, 54);
    EXPECT_EQ(hd.tileSize, 56);
    EXPECT_EQ(hd.tileMaxOffset, -3.0f);
    EXPECT_EQ(hd.tileMaxLoop, 7);
    EXPECT_EQ(hd.tileWidth, 34);
    EXPECT_EQ(hd.tileHeight, 19);
    Vantorel::Post::MotionBlurSizes hd720 = Vantorel::Post::MotionBlurSizesFor(1280, 720);
    EXPECT_EQ(hd720.maxBlurPixels, 36);
    EXPECT_EQ(hd720.tileSize, 40);
    EXPECT_EQ(hd720.tileMaxOffset, -2.0f);
    EXPECT_EQ(hd720.tileMaxLoop, 5);

    // Half the sample points, held between 1 and 64: 129 / 2 is 64, 1000 / 2 is cut from 500, and
    // 0, 1 and -6 are all raised to 1.
    const int points[][2] = {{10, 5}, {4, 2}, {1, 1}, {0, 1}, {-6, 1}, {32, 16}, {129, 64}, {1000, 64}};
    for (const auto& p : points)
        EXPECT_EQ(Vantorel::Post::MotionBlurLoopCount(p[0]), p[1]) << p[0];
}

TEST_F(MotionBlurTest, TheFrameAfterAResetIsAPlainCopyThenTheTiledPasses)
{
    ASSERT_TRUE(m_Renderer->resetHistory) << "a new renderer starts reset";
    // The reset path takes no temporaries and leaves the motion material alone; three commands are
    // the entire frame.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"global _MainTex id " + std::to_string(kSource),
                                                  "target id " + std::to_string(kDestination), "draw copy pass 0"}));
    // Rendering itself clears the flag, so the copy lasts one frame and the next call takes the
    // tiled path.
    EXPECT_FALSE(m_Renderer->resetHistory);

    // The velocity format depends on what the device reports, so the test asks the same question
    // and expects 8 if it is supported and 0 if not.
    const int packed =
        Vantorel::Post::TextureFormatSupport::IsRenderFormatSupported(static_cast<RA::RenderTextureFormat>(8)) ? 8 : 0;
    EXPECT_EQ(Frame(), Expected(1920, 1080, 34, 19, packed));
    auto* ids = ShaderPropertyIds::Ids();
    // The shutter angle as a share of a full turn: 270 / 360.
    EXPECT_EQ(FloatOf(ids->velocityScaleId), 0.75f);
    EXPECT_EQ(FloatOf(ids->maxBlurRadiusId), 54.0f);
    EXPECT_FLOAT_EQ(FloatOf(ids->maxBlurRadiusReciprocalId), 1.0f / 54.0f);
    // The same offset is used for x and y; the last two components stay 0.
    EXPECT_EQ(VectorOf(ids->tileMaxOffsetId), (std::vector<float>{-3.0f, -3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(FloatOf(ids->tileMaxLoopId), 7.0f);
    EXPECT_EQ(FloatOf(ids->loopCountId), 5.0f);

    // 720 lines, four sample points.
    SetSize(1280, 720);
    // Edited on the live settings object, with no new SetSettings call. Expected from it are 360 /
    // 360 = 1 and 4 / 2 = 2, with tiles of 40 giving 1280 / 40 = 32 by 720 / 40 = 18.
    m_Motion->samplePoints->value = 4;
    m_Motion->rotaryShutterAngle->value = 360.0f;
    EXPECT_EQ(Frame(), Expected(1280, 720, 32, 18, packed));
    EXPECT_EQ(FloatOf(ids->velocityScaleId), 1.0f);
    EXPECT_EQ(FloatOf(ids->maxBlurRadiusId), 36.0f);
    EXPECT_EQ(VectorOf(ids->tileMaxOffsetId), (std::vector<float>{-2.0f, -2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(FloatOf(ids->tileMaxLoopId), 5.0f);
    EXPECT_EQ(FloatOf(ids->loopCountId), 2.0f);

    // Reset again: the copy once more.
    m_Renderer->ResetHistory();
    // The last line is enough to tell the paths apart, since a tiled frame ends with a release and
    // not a draw.
    EXPECT_EQ(Frame().back(), "draw copy pass 0");
}

TEST_F(MotionBlurTest, ATinyOrNarrowRenderKeepsEveryTargetAndAFiniteRadius)
{
    // Skips the copy a new renderer starts with, so the first frame is already the tiled one.
    m_Renderer->resetHistory = false;
    const int packed =
        Vantorel::Post::TextureFormatSupport::IsRenderFormatSupported(static_cast<RA::RenderTextureFormat>(8)) ? 8 : 0;
    auto* ids = ShaderPropertyIds::Ids();
    struct Case
    {
        int width, height;
    };
    // All three heights give a 5 % radius of 0 before the clamp. 6 x 19 has unequal tile counts: 6
    // / 8 is 0 and raised to 1, 19 / 8 is 2.
    for (const Case c : {Case{4, 10}, Case{6, 19}, Case{1, 1}})
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SetSize(c.width, c.height);
        // 1 / 2 is 0 in integers, so this also checks that the loop count is held at 1.
        m_Motion->samplePoints->value = 1;
        EXPECT_EQ(Frame(), Expected(c.width, c.height, c.width / 8, c.height / 8, packed)) << "tiles of 8";
        EXPECT_EQ(FloatOf(ids->maxBlurRadiusId), 1.0f);
        // The reciprocal is finite only because the radius was raised to 1 first; from a radius of
        // 0 it would be a division by zero.
        EXPECT_EQ(FloatOf(ids->maxBlurRadiusReciprocalId), 1.0f);
        EXPECT_EQ(FloatOf(ids->tileMaxLoopId), 1.0f);
        // With one loop step the offset is -0.5 * 0, which may be a negative zero; it still
        // compares equal to 0.
        EXPECT_EQ(VectorOf(ids->tileMaxOffsetId), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(FloatOf(ids->loopCountId), 1.0f);
    }
}
} // namespace
} // namespace posttests
