// The layer's three small passes on the null device: the dither cycles the blue-noise list (1 ... n - 1,
// 0; a list of one stays at 0) and gives the composite sheet the texture and its tiling with the next
// two engine random values; the deferred fog answers its support test in order and draws its program
// from source to destination (pass 1 with the skybox, 0 without) with the fog colour, made linear in a
// linear colour space, and the fog distances; the FXAA options' defaults and former field name.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/BuiltinOptions.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using Vantorel::Post::ShaderPropertyIds;

// Tests the dither, the deferred fog and the FXAA options by setting inputs, running a pass and
// reading back what it left behind. SetUp puts fresh render settings and player settings into the
// engine's manager slots, so a test changes the scene fog or the colour space by writing a field;
// TearDown puts the former managers back. Results are read from two places: the property block of
// a sheet, through Block, VectorOf and TextureOf, and the draws recorded in the command buffer,
// through Draws. Draws also clears the buffer, so each call reports only what was recorded since
// the one before.
class BuiltinOptionsTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // looked for here before m_Context and m_Cache are used.
        if (HasFatalFailure())
            return;
        m_Context->compositeSheet = m_Cache->GetSheetOf(NewShader("Vantorel/Tests/Post Composite"));
        // The dither divides this size by the noise texture's size: a 32 x 16 texture on a 640 x
        // 480 screen gives a tiling of 20 x 30.
        m_Context->screenWidth = 640;
        m_Context->screenHeight = 480;
        // The slot is read before SetManagerInContext overwrites it; this pointer is the one
        // TearDown puts back.
        m_SavedSettings = GetManagerPtrFromContext(kManagerRenderSettings);
        m_Settings = NewManagerObject<::RenderSettings>();
        ASSERT_NE(m_Settings, nullptr);
        m_Settings->Reset();
        SetManagerInContext(kManagerRenderSettings, m_Settings);
        m_Player = NewManagerObject<PlayerSettings>();
        ASSERT_NE(m_Player, nullptr);
        m_SavedPlayer = GetManagerPtrFromContext(kManagerPlayerSettings);
        SetManagerInContext(kManagerPlayerSettings, m_Player);
    }
    void TearDown() override
    {
        // Both slots get their former managers before the base TearDown, so whatever runs there no
        // longer sees this fixture's settings.
        SetManagerInContext(kManagerRenderSettings, m_SavedSettings);
        SetManagerInContext(kManagerPlayerSettings, m_SavedPlayer);
        PostContextTest::TearDown();
    }
    RA::Texture2D* NewTexture(std::int32_t width, std::int32_t height)
    {
        auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        texture->ConstructWithFormat(width, height, 4, false);
        Track(texture);
        return texture;
    }
    void SetNoise(std::initializer_list<RA::Texture2D*> textures)
    {
        // The array has exactly as many entries as the list, so an empty list gives an array of
        // length zero, not a null field. The dither's refusal is tested with that.
        scripting::Array* list = scripting::ArrayNew(RA::Texture2D::ManagedClass(), textures.size(), nullptr);
        std::size_t i = 0;
        for (RA::Texture2D* texture : textures)
            scripting::ArraySetReference(list, i++, texture);
        m_Resources->noiseTextures = list;
    }
    static ShaderPropertySheet& Block(Vantorel::Post::EffectSheet* sheet)
    {
        // This is a reference to the sheet's native block, not a copy, so a test can take it once
        // and read new values through it after each Render.
        return *static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
    }
    static std::vector<float> VectorOf(ShaderPropertySheet& block, std::int32_t id)
    {
        // A missing vector comes back as an empty list, which can't equal four expected floats.
        // Returning zeros would hide a property that was never set.
        const int index = block.Find(id, ShaderPropertyKind::Vector);
        if (index < 0)
            return {};
        float v[4] = {};
        block.GetVector(index, v);
        return {v[0], v[1], v[2], v[3]};
    }
    static TextureID TextureOf(RA::Texture* texture)
    {
        // The sheet stores a device texture id, not the managed object, so the expected texture is
        // taken down to its native object to compare like with like.
        return static_cast<::Texture*>(NativePtrFromManagedObject(static_cast<scripting::Object*>(texture)))
            ->GetTextureID();
    }
    // The buffer's draws as "draw material M pass P", other records by kind; the buffer cleared.
    std::vector<std::string> Draws()
    {
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        // The loop ends when the reader has no more records or hands back a null one. Only mesh
        // draws add a line; records of other kinds are stepped over, so an empty result means no
        // mesh draw, not an empty buffer.
        while (reader.Next(kind, record, payload) && record != nullptr)
            if (static_cast<RenderCommandType>(kind) == RenderCommandType::kDrawMesh)
            {
                RenderCommandDrawMesh r;
                // The record is copied into a local struct, so its fields are read without casting
                // a pointer into the raw byte stream.
                std::memcpy(&r, record, sizeof(r));
                // The record holds an index into the buffer's own material list. The entry found
                // there is written out because it compares with a material's GetInstanceID, which
                // the fog test puts in its expected text.
                lines.push_back("draw material " + std::to_string(native.GetMaterials()[r.materialIndex]) +
                                " pass " + std::to_string(r.shaderPass));
            }
        // Cleared only after the lines are built, since the stream and the material list both
        // belong to the buffer.
        m_Buffer->Clear();
        return lines;
    }

    ::RenderSettings* m_Settings = nullptr;
    // The tests write only its active colour space, which EffectUtils then reports.
    PlayerSettings* m_Player = nullptr;
    Object* m_SavedSettings = nullptr;
    Object* m_SavedPlayer = nullptr;
};

TEST_F(BuiltinOptionsTest, TheDitherCyclesTheBlueNoiseAndTilesItWithTwoRandomValues)
{
    // Three different sizes make the tiling show which texture was used: 64 x 64 gives 10 and 7.5,
    // 32 x 16 gives 20 and 30, and 8 x 8 gives 80 and 60.
    RA::Texture2D* noise[] = {NewTexture(64, 64), NewTexture(32, 16), NewTexture(8, 8)};
    SetNoise({noise[0], noise[1], noise[2]});
    Vantorel::Post::BlueNoiseDither* dither = Vantorel::Post::BlueNoiseDither::New();
    EXPECT_EQ(dither->textureIndex, 0);
    ShaderPropertySheet& block = Block(m_Context->compositeSheet);
    // The index moves on before the texture is picked, so the first frame uses entry 1 and entry 0
    // has its turn on the third. The fourth frame shows the cycle starting again.
    const int expectedIndex[] = {1, 2, 0, 1};
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        // The two values the engine's generator gives next, x then y.
        RandomState next = *GetGlobalRandom();
        // The state in next is a copy, so drawing from it leaves the engine's generator where it
        // was and Render then gets the same two values. The order matters: x is the first value, y
        // the second.
        const float x = RandomFloat01(next);
        const float y = RandomFloat01(next);
        dither->Render(m_Context);
        // Fatal on a mismatch, because the texture and tiling checks below rely on this index and
        // would only report the same error again.
        ASSERT_EQ(dither->textureIndex, expectedIndex[frame]);
        RA::Texture2D* used = noise[expectedIndex[frame]];
        const ShaderPropertyTexture* bound = block.GetTexture(ShaderPropertyIds::Ids()->ditherTextureId);
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->textureID, TextureOf(used));
        // Exact equality works here because the texture sizes are powers of two, so quotients such
        // as 480 / 64 = 7.5 have no rounding, and x and y come from the same generator steps.
        EXPECT_EQ(VectorOf(block, ShaderPropertyIds::Ids()->ditherCoordsId),
                  (std::vector<float>{640.0f / float(used->get_width()), 480.0f / float(used->get_height()),
                                      x, y}));
    }
    EXPECT_TRUE(Draws().empty());

    // One texture: the index stays 0.
    SetNoise({noise[1]});
    // The index is 1 after the four frames above, already past the end of a list of one, so the
    // first call also shows that a leftover index comes back into range when the list gets
    // shorter.
    for (int frame = 0; frame < 3; ++frame)
    {
        dither->Render(m_Context);
        EXPECT_EQ(dither->textureIndex, 0);
    }
    // None: refused, the index left alone.
    SetNoise({});
    scripting::Exception* raised = Raised([&] { dither->Render(m_Context); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::InvalidOperationException::ManagedClass());
    EXPECT_EQ(Text(scripting::ExceptionGetMessage(raised)), Vantorel::Post::kNoBlueNoiseMessage);
    EXPECT_EQ(dither->textureIndex, 0);
}

// The steps are the enabled flag, the scene's fog, the fog program and the camera's actual path.
// The test meets them one by one, then takes single ones away again. Passing a null context shows
// that the first two are decided without it.
TEST_F(BuiltinOptionsTest, TheFogsSupportTestFailsAtEachStepInOrder)
{
    Vantorel::Post::DeferredFog* fog = Vantorel::Post::DeferredFog::New();
    EXPECT_TRUE(fog->enabled);
    EXPECT_TRUE(fog->skyboxFlag);
    EXPECT_EQ(fog->GetCameraFlags(), 1);
    // Each step fails on its own while the ones before it hold; the context is not read before the
    // program is looked for.
    m_Settings->m_Fog = true;
    fog->enabled = false;
    EXPECT_FALSE(fog->IsEnabledAndSupported(nullptr));
    fog->enabled = true;
    m_Settings->m_Fog = false;
    EXPECT_FALSE(fog->IsEnabledAndSupported(nullptr));
    m_Settings->m_Fog = true;
    EXPECT_FALSE(fog->IsEnabledAndSupported(m_Context)); // no fog program
    m_Resources->shaders->deferredFog = NewShader("Vantorel/Tests/Post Fog");
    EXPECT_FALSE(fog->IsEnabledAndSupported(m_Context)); // no camera
    auto* holder = static_cast<RA::GameObject*>(ManagedObjectForNative(NewGameObject("Fog Camera")));
    RA::Camera* camera = holder->AddComponent<RA::Camera>();
    ASSERT_NE(camera, nullptr);
    m_Context->m_Camera = camera;
    // Forward: never, whatever the settings say.
    camera->set_renderingPath(1);
    // Confirms that the camera really resolved to another path, so the false below comes from the
    // path and not from a missing camera or program.
    EXPECT_NE(camera->get_actualRenderingPath(), Vantorel::Post::kRenderingPathDeferredShading);
    EXPECT_FALSE(fog->IsEnabledAndSupported(m_Context));
    // Deferred where the device has the deferred loop: every step holds.
    camera->set_renderingPath(Vantorel::Post::kRenderingPathDeferredShading);
    // The capability flag is shared by the whole process, so it is saved here and restored at the
    // end. The checks in between are EXPECT and not ASSERT, so a failed one can't leave the test
    // early with the flag changed.
    const bool savedDeferred = GetGraphicsCaps().hasDeferredRenderLoop;
    GetGraphicsCaps().hasDeferredRenderLoop = true;
    // The path set on the camera is a request; the actual path also depends on the device flag.
    EXPECT_EQ(camera->get_actualRenderingPath(), Vantorel::Post::kRenderingPathDeferredShading);
    EXPECT_TRUE(fog->IsEnabledAndSupported(m_Context));
    fog->enabled = false;
    EXPECT_FALSE(fog->IsEnabledAndSupported(m_Context));
    fog->enabled = true;
    m_Settings->m_Fog = false;
    EXPECT_FALSE(fog->IsEnabledAndSupported(m_Context));
    GetGraphicsCaps().hasDeferredRenderLoop = false;
    EXPECT_FALSE(fog->IsEnabledAndSupported(nullptr)) << "fog off: the context is not read";
    m_Settings->m_Fog = true;
    // The camera still asks for deferred shading and the other steps hold, so only the device flag
    // can turn this answer to false.
    EXPECT_FALSE(fog->IsEnabledAndSupported(m_Context)) << "the device has no deferred loop";
    GetGraphicsCaps().hasDeferredRenderLoop = savedDeferred;
}

TEST_F(BuiltinOptionsTest, TheFogDrawsItsPassWithTheSceneFog)
{
    m_Resources->shaders->deferredFog = NewShader("Vantorel/Tests/Post Fog");
    // The cache gives the sheet kept for this shader. The fog pass must draw with the same one, or
    // the checks on its material and block below would find nothing.
    Vantorel::Post::EffectSheet* sheet = m_Cache->GetSheetOf(m_Resources->shaders->deferredFog);
    // A keyword from some earlier use of the sheet. The keyword count of zero after Render shows
    // that the pass clears the sheet before drawing.
    sheet->EnableKeyword(scripting::StringNew("LEFT_OVER"));
    m_Settings->m_Fog = true;
    m_Settings->m_LinearFogStart = 5.0f;
    m_Settings->m_LinearFogEnd = 50.0f;
    m_Settings->m_FogDensity = 0.25f;
    m_Settings->m_FogColor = ColorRGBAf(0.5f, 0.2f, 0.8f, 0.4f);
    m_Context->source = RR::RenderTargetIdentifier::Of(1001);
    m_Context->destination = RR::RenderTargetIdentifier::Of(1002);
    Vantorel::Post::DeferredFog* fog = Vantorel::Post::DeferredFog::New();
    const std::string draw = "draw material " + std::to_string(sheet->get_sheetMaterial()->GetInstanceID());
    // The order is density, start, end and an unused zero, which is not the order in which the
    // settings are written above.
    const std::vector<float> params = {0.25f, 5.0f, 50.0f, 0.0f};

    struct Case
    {
        int colorSpace;
        bool skybox;
        std::vector<float> color;
    };
    const float r = RA::Mathf::GammaToLinearSpace(0.5f);
    const float g = RA::Mathf::GammaToLinearSpace(0.2f);
    const float b = RA::Mathf::GammaToLinearSpace(0.8f);
    // Against the first case, the second changes only the skybox and the third only the colour
    // space, so the pass number and the colour are each tied to one input. Alpha stays 0.4 in
    // linear space, as only red, green and blue are converted.
    const Case cases[] = {{0, true, {0.5f, 0.2f, 0.8f, 0.4f}},
                          {0, false, {0.5f, 0.2f, 0.8f, 0.4f}},
                          {1, true, {r, g, b, 0.4f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.colorSpace) + (c.skybox ? " with the skybox" : " without"));
        m_Player->m_ActiveColorSpace = c.colorSpace;
        // Makes sure the swapped player settings reach EffectUtils; otherwise the linear case
        // would quietly test gamma colours.
        ASSERT_EQ(Vantorel::Post::EffectUtils::get_linearColorSpaceActive(), c.colorSpace == 1);
        fog->skyboxFlag = c.skybox;
        fog->Render(m_Context);
        // The whole list is compared, so a second draw would fail as well as a wrong pass.
        EXPECT_EQ(Draws(), (std::vector<std::string>{draw + " pass " + (c.skybox ? "1" : "0")}));
        EXPECT_EQ(VectorOf(Block(sheet), ShaderPropertyIds::Ids()->fogColorId), c.color);
        EXPECT_EQ(VectorOf(Block(sheet), ShaderPropertyIds::Ids()->fogParamsId), params);
        EXPECT_EQ(scripting::ArrayLength(sheet->get_sheetMaterial()->get_shaderKeywords()), 0u);
    }
}

TEST_F(BuiltinOptionsTest, TheFxaaOptionsStartOffAndKeepTheirFormerName)
{
    Vantorel::Post::FxaaOptions* options = Vantorel::Post::FxaaOptions::New();
    EXPECT_FALSE(options->reducedQuality);
    EXPECT_FALSE(options->preserveAlpha);
    scripting::FieldRecord* field =
        scripting::ClassGetFieldFromName(Vantorel::Post::FxaaOptions::ManagedClass(), "reducedQuality");
    ASSERT_NE(field, nullptr);
    // Data saved under the former name finds its way to the renamed field through this attribute,
    // so dropping it would lose the stored value.
    scripting::Array* former =
        scripting::FieldGetCustomAttributes(field, RA::FormerlySerializedAsAttribute::ManagedClass());
    ASSERT_NE(former, nullptr);
    ASSERT_EQ(scripting::ArrayLength(former), 1u);
    auto* attribute =
        static_cast<RA::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, 0));
    EXPECT_EQ(Text(attribute->get_oldName()), "mobileOptimized");
    // Serialized data is matched by field name, so renaming preserveAlpha or skyboxFlag would cut
    // it off from values already saved.
    EXPECT_NE(scripting::ClassGetFieldFromName(Vantorel::Post::FxaaOptions::ManagedClass(), "preserveAlpha"),
              nullptr);
    EXPECT_NE(scripting::ClassGetFieldFromName(Vantorel::Post::DeferredFog::ManagedClass(), "skyboxFlag"),
              nullptr);
}
} // namespace
} // namespace posttests
