// The GI environment: the colour conversions, the face-to-pass table, the face conversion of
// read-back images, the flat and three-colour cubes and the environment hash.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxMeshes.h"
#include "Runtime/GI/Enlighten/Manager/GIEnvironment.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(GIEnvironment, ColourConversionsFollowTheSRGBCurve)
{
    struct Case
    {
        float gamma;
        float linear;
    };
    // Independent values of the sRGB curve (below the knee v / 12.92; 1 stays 1).
    const Case cases[] = {{0.0f, 0.0f}, {0.04f, 0.04f / 12.92f}, {0.5f, 0.21404114f}, {1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gamma);
        EXPECT_NEAR(GammaToLinear(c.gamma), c.linear, 1e-6f);
        // The way back gets the looser bound: near black the inverse curve has a slope of 12.92,
        // so a tiny error in the linear value grows in the gamma value.
        EXPECT_NEAR(LinearToGamma(c.linear), c.gamma, 2e-5f);
    }
    // Above 1 the plain 2.2 power and its inverse.
    EXPECT_NEAR(GammaToLinear(2.0f), 4.5947938f, 1e-5f);
    // 2 to the power 2.2 is 4.5947938, so this is the way back of the check before it.
    EXPECT_NEAR(LinearToGamma(4.5947938f), 2.0f, 1e-5f);
    // Negative input ends at black. Fed to a fractional power it would give NaN instead.
    EXPECT_EQ(LinearToGamma(-1.0f), 0.0f);
    // 1/64 is exact in binary, so the sum has no rounding and the loop really reaches 1.0 on its
    // 65th turn.
    for (float v = 0.0f; v <= 1.0f; v += 1.0f / 64.0f)
        EXPECT_NEAR(LinearToGamma(GammaToLinear(v)), v, 5e-5f) << v;
}

TEST(GIEnvironment, SixPassSkyboxesDrawEachFaceWithItsPass)
{
    // Indexed by face: the first four faces take passes 2 to 5 and the last two take passes 0 and
    // 1.
    const int32_t expected[] = {2, 3, 4, 5, 0, 1};
    for (int32_t face = 0; face < 6; ++face)
        EXPECT_EQ(GetSkyboxFacePass(face), expected[face]) << face;
    // One step outside the range on either side gives -1, so a caller can tell a bad face from
    // pass 0.
    EXPECT_EQ(GetSkyboxFacePass(-1), -1);
    EXPECT_EQ(GetSkyboxFacePass(6), -1);
}

TEST(GIEnvironment, ReadBackImagesBecomeLinearFaces)
{
    constexpr int32_t kResolution = 2;
    // -1 cannot come out of a conversion of these inputs, so it marks texels that were not
    // written.
    std::vector<float> cube(6 * kResolution * kResolution * 4, -1.0f);
    // Bytes A, R, G, B: 255 is 1.0 again, 128 its sRGB value.
    const uint8_t bytes[16] = {7, 255, 128, 0, 7, 255, 128, 0, 7, 255, 128, 0, 7, 255, 128, 0};
    // The true says that the image holds gamma colour, so the 128 is put through the sRGB curve.
    // The float image further down passes false because it is already linear.
    ConvertSkyboxFace(bytes, kGISkyboxImageARGB32, kResolution, 1, 1.0f, true, cube.data());
    // A face has 2 × 2 texels of 4 floats, so face 1 begins at float 16 and face 2 at float 32.
    const float* face1 = cube.data() + 1 * 4 * 4;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(face1[i * 4 + 0], 1.0f);
        EXPECT_NEAR(face1[i * 4 + 1], GammaToLinear(128.0f / 255.0f), 1e-7f);
        EXPECT_FLOAT_EQ(face1[i * 4 + 2], 0.0f);
        // The source alpha byte is 7, so a plain copy would fail here.
        EXPECT_FLOAT_EQ(face1[i * 4 + 3], 1.0f) << "alpha is always 1";
    }
    // The faces on both sides are checked, which catches a wrong face offset as well as a run past
    // the end of face 1.
    EXPECT_EQ(cube[0], -1.0f) << "face 0 untouched";
    EXPECT_EQ(cube[2 * 16], -1.0f) << "face 2 untouched";

    // Floats A, R, G, B of linear colour at intensity 2: the linear value of twice its gamma value.
    const float floats[16] = {0, 0.25f, 0.5f, 1.0f, 0, 0.25f, 0.5f, 1.0f,
                              0, 0.25f, 0.5f, 1.0f, 0, 0.25f, 0.5f, 1.0f};
    ConvertSkyboxFace(floats, kGISkyboxImageARGBFloat, kResolution, 5, 2.0f, false, cube.data());
    const float* face5 = cube.data() + 5 * 16;
    // Intensity scales the gamma value, not the linear one. Linear 0.25 is about 0.537 in gamma,
    // doubled 1.074, and back in linear about 1.17, where plain linear scaling would give 0.5.
    EXPECT_NEAR(face5[0], GammaToLinear(2.0f * LinearToGamma(0.25f)), 1e-6f);
    // Blue comes in as 1.0, doubles to 2.0 and becomes about 4.59, so bright skies are not cut off
    // at 1.
    EXPECT_NEAR(face5[2], GammaToLinear(2.0f), 1e-5f);
    // Other image formats write nothing.
    std::vector<float> untouched(cube);
    // The copy was taken after faces 1 and 5 were filled, so the comparison covers those values as
    // well as the -1 still in face 0.
    ConvertSkyboxFace(bytes, 4, kResolution, 0, 1.0f, true, cube.data());
    EXPECT_EQ(cube, untouched);
}

// Holds a settings object that the tests hand straight to the functions. It is not set as the
// manager in context, so what is checked depends on the argument alone.
class GIEnvironmentSettings : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        settings = NewManagerObject<RenderSettings>();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use the
        // pointer without checking it.
        ASSERT_NE(settings, nullptr);
    }
    RenderSettings* settings = nullptr;
};

TEST_F(GIEnvironmentSettings, TheFlatAmbientFillsEveryTexel)
{
    // Mode 3 is the flat fill: the sky colour alone covers the cube and nothing is drawn.
    settings->m_AmbientMode = 3;
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f);
    settings->m_AmbientIntensity = 4.0f; // not applied to the flat fill
    // Resolution 2 gives 6 × 2 × 2 = 24 texels of four floats.
    std::vector<float> cube(24 * 4, -1.0f);
    ASSERT_TRUE(ProcessSkybox(settings, 2, cube.data()));
    for (size_t texel = 0; texel < 24; ++texel)
    {
        SCOPED_TRACE(texel);
        EXPECT_NEAR(cube[texel * 4 + 0], 0.21404114f, 1e-7f);
        EXPECT_NEAR(cube[texel * 4 + 1], 0.21404114f, 1e-7f);
        EXPECT_NEAR(cube[texel * 4 + 2], 0.21404114f, 1e-7f);
        // Alpha is copied as it is. Put through the curve like the colour, 0.25 would come out
        // near 0.05.
        EXPECT_EQ(cube[texel * 4 + 3], 0.25f);
    }
}

TEST_F(GIEnvironmentSettings, ThreeColoursFillSkyGroundAndEquator)
{
    // Mode 1 is the three-colour fill. The colours use channels of 0 and 1, which the sRGB curve
    // leaves unchanged, so the results can be compared exactly.
    settings->m_AmbientMode = 1;
    settings->m_AmbientSkyColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    settings->m_AmbientGroundColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    // Without the clamp the 2.0 would become about 4.59 after conversion.
    settings->m_AmbientEquatorColor = ColorRGBAf(0.0f, 0.0f, 2.0f, 1.0f); // clamped to 1
    constexpr int32_t kResolution = 3;
    std::vector<float> cube(6 * kResolution * kResolution * 4, -1.0f);
    ASSERT_TRUE(ProcessSkybox(settings, kResolution, cube.data()));
    for (int32_t face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        // Face 2 takes the sky colour (red), face 3 the ground colour (green) and the four others
        // the equator colour (blue). There is no blend between them inside a face.
        const float expected[4] = {face == 2 ? 1.0f : 0.0f, face == 3 ? 1.0f : 0.0f,
                                   face == 2 || face == 3 ? 0.0f : 1.0f, 1.0f};
        // Texels are numbered face by face: with 9 texels to a face, texel 4 of face 2 is texel 22
        // and starts at float 88.
        for (int32_t texel = 0; texel < kResolution * kResolution; ++texel)
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_EQ(cube[size_t((face * kResolution * kResolution + texel) * 4 + channel)],
                          expected[channel]);
    }
}

TEST_F(GIEnvironmentSettings, BadCubesAndResolutionsAreRefused)
{
    LogCapture log;
    settings->m_AmbientMode = 3;
    // Room for resolution 1 only. The calls with other resolutions must be refused before any
    // texel is written, as the largest would run far past the end of this vector.
    std::vector<float> cube(6 * 4, -1.0f);
    EXPECT_FALSE(ProcessSkybox(settings, 1, nullptr));
    EXPECT_FALSE(ProcessSkybox(nullptr, 1, cube.data()));
    EXPECT_FALSE(ProcessSkybox(settings, 0, cube.data()));
    EXPECT_FALSE(ProcessSkybox(settings, kGIEnvironmentMaxResolution + 1, cube.data()));
    // Two of the four calls have a bad resolution, and those two are the ones that log it. The
    // null cube and the null settings return false without this message.
    EXPECT_EQ(log.Count("The GI environment resolution"), 2u);
    EXPECT_EQ(cube, std::vector<float>(6 * 4, -1.0f));
}

TEST_F(GIEnvironmentSettings, TheHashFollowsWhatFeedsTheCube)
{
    // Sets every ambient colour and the mode on each call, so nothing left from an earlier call
    // can leak into a hash and two results differ only through the arguments.
    auto hashOf = [&](int32_t mode, ColorRGBAf sky, ColorRGBAf ground = ColorRGBAf(0, 0, 0, 1))
    {
        settings->m_AmbientMode = mode;
        settings->m_AmbientSkyColor = sky;
        settings->m_AmbientGroundColor = ground;
        settings->m_AmbientEquatorColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f);
        Hash128 hash;
        // EXPECT rather than ASSERT, since gtest's fatal checks return without a value and cannot
        // be used in a lambda that returns one.
        EXPECT_TRUE(ComputeEnvironmentHash(settings, hash));
        return hash;
    };
    const Hash128 flat = hashOf(3, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f));
    EXPECT_NE(flat, Hash128{});
    // Asked again after the same fields were written again: the hash comes from the values and not
    // from the act of setting them.
    EXPECT_EQ(hashOf(3, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f)), flat);
    EXPECT_NE(hashOf(3, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f)), flat) << "the flat fill's alpha counts";
    EXPECT_NE(hashOf(3, ColorRGBAf(0.5f, 0.5f, 0.6f, 0.25f)), flat);
    EXPECT_NE(hashOf(2, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f)), flat) << "the mode counts";
    // Black is a special case: alpha 0.25 and 1.0 hash alike here, although alpha counts for the
    // grey ambient above.
    EXPECT_EQ(hashOf(3, ColorRGBAf(0, 0, 0, 0.25f)), hashOf(3, ColorRGBAf(0, 0, 0, 1.0f)))
        << "a black flat ambient whatever its alpha";
    const Hash128 three = hashOf(1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_NE(hashOf(1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), ColorRGBAf(0.2f, 0, 0, 1)), three)
        << "three colours hash the ground too";
    // The skybox mode without a material takes the flat branch.
    EXPECT_NE(hashOf(0, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f)), Hash128{});
}

// A device that remembers the sky's draws and reads back, for each face, an image that names the
// pass drawn last (red = pass × 40) and the sun direction's x sign (green).
class SkyCaptureDevice : public cameratests::CameraTestDevice
{
public:
    // Deletes the buffers still listed through the base class. The override in this class would
    // erase from the vector while the loop walks it.
    ~SkyCaptureDevice() override
    {
        for (GfxBuffer* buffer : live)
            CameraTestDevice::DeleteBuffer(buffer);
    }
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        GfxBuffer* buffer = CameraTestDevice::CreateBuffer(desc);
        live.push_back(buffer);
        return buffer;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // The entry leaves the list before the buffer is deleted, so the destructor cannot delete
        // it a second time.
        live.erase(std::remove(live.begin(), live.end(), buffer), live.end());
        CameraTestDevice::DeleteBuffer(buffer);
    }
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*) override
    {
        // The pass is worked out from where the draw starts, at six vertices for each box side: a
        // first vertex of 18 gives 3. Draws with several ranges are not recorded.
        if (rangeCount == 1)
            draws.push_back(int32_t(ranges[0].firstVertex / 6));
        // Sticky: a single draw with normal winding turns it false for good. It starts true, so it
        // means something only once a draw has been made.
        backfaceWhileDrawing = backfaceWhileDrawing && GetUserBackfaceMode();
        // Taken at the time of the draw, because the built-in value may be changed again before
        // the test looks.
        lightPos = GetBuiltinParamValues().vectors[kBuiltinVectorWorldSpaceLightPos0];
    }
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int, int) override
    {
        ++readbacks;
        // Accepts nothing but a read of the whole image. The attempt has already been counted, so
        // a refused read shows up in the counter too.
        if (failReadback || left != 0 || bottom != 0 || width != image.width || height != image.height)
            return false;
        formats.push_back(image.format);
        const int32_t pass = draws.empty() ? -1 : draws.back();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                // Rows are stepped by the image's own row size, which need not equal width times
                // texel size.
                uint8_t* texel = image.data + size_t(y) * size_t(image.rowBytes);
                if (image.format == kTexFormatARGB32)
                {
                    // Passes 0 to 5 give 0 to 200, which fits a byte. Blue carries the row number,
                    // which lets a test see whether the rows were flipped.
                    const uint8_t argb[4] = {255, uint8_t(pass * 40), uint8_t(lightPos.x > 0 ? 200 : 0),
                                             uint8_t(y)};
                    std::memcpy(texel + size_t(x) * 4, argb, 4);
                }
                else
                {
                    // The same three facts as floats. Steps of 1/8 and 1/4 are exact in binary, so
                    // the image itself adds no rounding error.
                    const float argb[4] = {1.0f, float(pass) * 0.125f, lightPos.x > 0 ? 0.75f : 0.0f,
                                           float(y) * 0.25f};
                    std::memcpy(texel + size_t(x) * 16, argb, 16);
                }
            }
        return true;
    }
    std::vector<int32_t> draws;
    std::vector<int32_t> formats;
    std::vector<GfxBuffer*> live;
    Vector4f lightPos;
    int readbacks = 0;
    // When set, each read-back is counted and then refused.
    bool failReadback = false;
    bool backfaceWhileDrawing = true;
};

// The colour space that the installed query reports: 0 is gamma, 1 is linear. It outlives a test,
// so the test that changes it sets it back to 0.
int32_t s_ColorSpace = 0;

// Runs ProcessSkybox against the capture device with real materials and shaders. Objects made by a
// test go into the list that TearDown deletes, and the one format capability the tests switch is
// saved and restored.
class GIEnvironmentSkybox : public cameratests::CameraRenderFixture
{
protected:
    static constexpr int32_t kResolution = 4;
    // 6 faces × 16 texels × 4 channels = 384 floats.
    static constexpr size_t kCubeFloats = 6 * kResolution * kResolution * 4;

    void SetUp() override
    {
        CameraRenderFixture::SetUp();
        // Comes after the base set-up, so that the capture device is the one in use during the
        // test. TearDown hands the base fixture its own device back before the base is torn down.
        SetGfxDevice(&sky);
        settings = NewManagerObject<RenderSettings>();
        ASSERT_NE(settings, nullptr);
        settings->Reset();
        settings->m_AmbientMode = 0;
        SetManagerInContext(kManagerRenderSettings, settings);
        // The caps are global, so the value is saved before a test switches the render bit.
        m_SavedHalf = GetGraphicsCaps().formatCaps[48];
    }
    void TearDown() override
    {
        SetShaderColorSpaceQuery(nullptr);
        GetGraphicsCaps().formatCaps[48] = m_SavedHalf;
        // Done while the capture device is still current, because the sky meshes were made through
        // it. Its destructor frees whatever buffers are left after that.
        ReleaseSkyboxMeshes();
        SetManagerInContext(kManagerRenderSettings, nullptr);
        for (Object* object : objects)
            DeleteObjectInternal(object);
        objects.clear();
        SetGfxDevice(&device);
        CameraRenderFixture::TearDown();
    }
    // A sky material of `count` passes, each with vertex input.
    Material* MakeSky(size_t count)
    {
        auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        auto* material = static_cast<Material*>(NewObjectOfType(Material::GetClassRuntimeType()));
        if (shader == nullptr || material == nullptr)
            return nullptr;
        // Both are listed as soon as they exist, so a later early return still gets them deleted.
        // The material stands first and so goes before the shader it uses.
        objects.push_back(material);
        objects.push_back(shader);
        shader->SetName("Tests/GISky");
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Tests/GISky";
        SerializedSubShader sub;
        for (size_t i = 0; i < count; ++i)
        {
            SerializedPass pass;
            // Declares a vertex and a fragment stage, and each gets one sub-program below.
            pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
            SerializedSubProgram vertex;
            vertex.m_Channels.m_SourceMap = 0x19;
            vertex.m_GpuProgramType = 5;
            pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(vertex);
            SerializedSubProgram fragment;
            fragment.m_GpuProgramType = 5;
            pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(fragment);
            sub.m_Passes.push_back(pass);
        }
        parsed.m_SubShaders.push_back(sub);
        // Turns the hand-filled parsed form into the compiled one, so the sub-shader has to be
        // complete by now.
        shader->AwakeFromLoad(kAwakeFromCode);
        IntShader* form = shader->GetCompiledForm();
        // A pass dropped on the way would change which kind of sky the material counts as, so the
        // helper gives up rather than return a different sky.
        if (form == nullptr || form->subShaders.empty() || form->subShaders[0]->passes.size() != count)
            return nullptr;
        for (size_t i = 0; i < count; ++i)
            form->subShaders[0]->passes[i]->passType = ShaderPassType::Always;
        MaterialSetShader(*material, shader);
        return material;
    }
    void SetHalfRenderable(bool renderable)
    {
        // A reference into the global caps: one usage bit is switched and the others stay as they
        // were.
        uint32_t& bits = GetGraphicsCaps().formatCaps[48];
        bits = renderable ? (bits | kFormatUsageRender) : (bits & ~kFormatUsageRender);
    }

    SkyCaptureDevice sky;
    RenderSettings* settings = nullptr;
    std::vector<Object*> objects;
    LogCapture log;

private:
    uint32_t m_SavedHalf = 0;
};

TEST_F(GIEnvironmentSkybox, ASixPassSkyDrawsEachFaceWithItsPassAndReadsItBack)
{
    Material* material = MakeSky(6);
    ASSERT_NE(material, nullptr);
    settings->m_SkyboxMaterial = PPtr<Material>(material);
    // Not 1, so the expected values also prove that the intensity is applied. Pass 2 in bytes is
    // 80/255 = 0.314, halved 0.157, and about 0.021 in linear.
    settings->m_AmbientIntensity = 0.5f;
    GetGraphicsCaps().uvStartsAtBottom = false;
    const struct
    {
        bool half;
        int32_t format;
        int32_t colorSpace;
    } cases[] = {{false, kTexFormatARGB32, 0},
                 {true, kTexFormatARGBFloat, 0},
                 {false, kTexFormatARGB32, 1},
                 {true, kTexFormatARGBFloat, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.half ? "16-bit float target" : "8-bit target")
                                        << ", colour space " << c.colorSpace);
        SetHalfRenderable(c.half);
        s_ColorSpace = c.colorSpace;
        SetShaderColorSpaceQuery([]() { return s_ColorSpace; });
        // Gamma space reads the faces as gamma colour, and so does an sRGB target (the 8-bit one of
        // a linear player); the float target of a linear player holds linear colour.
        const auto linear = [&](float read)
        {
            // For the float target of a linear player, pass 2 reads 0.25, which is 0.537 in gamma,
            // 0.269 when halved and about 0.059 in linear.
            const float gamma = c.colorSpace == 0 || !c.half ? read : LinearToGamma(read);
            return GammaToLinear(0.5f * gamma);
        };
        sky.draws.clear();
        sky.formats.clear();
        std::vector<float> cube(kCubeFloats, -1.0f);
        // A copy and not a reference, so the later byte comparison sets the old matrix against the
        // one the capture left.
        const Matrix4x4f viewBefore = sky.GetViewMatrix();
        ASSERT_TRUE(ProcessSkybox(settings, kResolution, cube.data()));
        // One draw for each face. Drawing all the passes each time would give 36. It is fatal
        // because the loop below indexes this list.
        ASSERT_EQ(sky.draws.size(), 6u);
        EXPECT_EQ(sky.formats, std::vector<int32_t>(6, c.format));
        EXPECT_TRUE(sky.backfaceWhileDrawing) << "the faces draw with reversed winding";
        EXPECT_FALSE(sky.GetUserBackfaceMode()) << "and the device's winding comes back";
        EXPECT_EQ(std::memcmp(&viewBefore, &sky.GetViewMatrix(), sizeof(viewBefore)), 0);
        for (int32_t face = 0; face < 6; ++face)
        {
            const int32_t pass = GetSkyboxFacePass(face);
            EXPECT_EQ(sky.draws[size_t(face)], pass) << "face " << face << " draws its pass alone";
            const float* texel = cube.data() + size_t(face) * kResolution * kResolution * 4;
            const float read = c.half ? float(pass) * 0.125f : float(pass * 40) / 255.0f;
            EXPECT_NEAR(texel[0], linear(read), 1e-6f) << face;
            EXPECT_EQ(texel[3], 1.0f);
            // Row order as read back (no flip on this device).
            const float row3 = c.half ? 0.75f : 3.0f / 255.0f;
            // Float 50 of the face is the blue of the first texel in the last row, where the
            // device wrote row number 3.
            EXPECT_NEAR(texel[(3 * kResolution) * 4 + 2], linear(row3), 1e-6f);
        }
    }
    s_ColorSpace = 0;
    // A device whose read-backs come out bottom-up: the rows are flipped.
    GetGraphicsCaps().uvStartsAtBottom = true;
    SetHalfRenderable(false);
    SetShaderColorSpaceQuery([]() { return int32_t(0); });
    std::vector<float> cube(kCubeFloats, -1.0f);
    ASSERT_TRUE(ProcessSkybox(settings, kResolution, cube.data()));
    // Blue of the first row now holds row 3: 3/255 halved is 0.00588, below the knee, so about
    // 0.00046 in linear. That is small, but well outside the tolerance from the 0 an unflipped
    // image would give.
    EXPECT_NEAR(cube[2], GammaToLinear(0.5f * 3.0f / 255.0f), 1e-6f) << "the last row read comes first";
}

TEST_F(GIEnvironmentSkybox, OtherSkiesDrawAllTheirPassesAndTheSunLightsThem)
{
    // Any count other than six would do to leave the pass-for-each-face path; two also shows that
    // more than the first pass is drawn.
    Material* material = MakeSky(2);
    ASSERT_NE(material, nullptr);
    settings->m_SkyboxMaterial = PPtr<Material>(material);
    SetHalfRenderable(false);
    std::vector<float> cube(kCubeFloats, -1.0f);
    ASSERT_TRUE(ProcessSkybox(settings, kResolution, cube.data()));
    EXPECT_EQ(sky.draws.size(), 12u) << "two passes on the sphere for each face";
    EXPECT_EQ(sky.lightPos.x, 0.0f) << "no sun: (0, 0, -1)";
    EXPECT_EQ(sky.lightPos.z, -1.0f);
    EXPECT_EQ(cube[1], 0.0f) << "a sun pointing nowhere along x";

    GameObject* gameObject = NewGameObject("Sun");
    core::string error;
    auto* sun = static_cast<Light*>(AddComponent(*gameObject, Light::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(sun, nullptr);
    sun->SetType(LightType::kDirectional);
    // Turned -90 degrees about y: its local -z is world +x.
    Quaternionf turn;
    QuaternionFromEuler(turn, Vector3f(0.0f, -0.5f * 3.14159265f, 0.0f), 0);
    sun->GetTransformPtr()->SetRotation(turn);
    // The settings refer to the sun by instance ID, so no pointer to the light is stored here.
    settings->m_Sun.SetInstanceID(sun->GetInstanceID());
    Hash128 before;
    ASSERT_TRUE(ComputeEnvironmentHash(settings, before));
    ASSERT_TRUE(ProcessSkybox(settings, kResolution, cube.data()));
    EXPECT_GT(sky.lightPos.x, 0.99f) << "the sun's world direction of (0, 0, -1)";
    // The device answers with green 200/255 when the light's x is positive, which is about 0.58 in
    // linear at intensity 1.
    EXPECT_GT(cube[1], 0.5f);
    // The opposite turn makes the sun's x negative. Nothing but the rotation changes between the
    // two hashes.
    QuaternionFromEuler(turn, Vector3f(0.0f, 0.5f * 3.14159265f, 0.0f), 0);
    sun->GetTransformPtr()->SetRotation(turn);
    Hash128 turned;
    ASSERT_TRUE(ComputeEnvironmentHash(settings, turned));
    EXPECT_NE(before, turned) << "the sun's direction feeds the hash";
    settings->m_AmbientIntensity = 2.0f;
    Hash128 brighter;
    ASSERT_TRUE(ComputeEnvironmentHash(settings, brighter));
    EXPECT_NE(brighter, turned) << "so does the intensity";
    // A second material and shader, built the same way. The match is with the hash taken at
    // intensity 2, which is still set.
    settings->m_SkyboxMaterial = PPtr<Material>(MakeSky(2));
    Hash128 other;
    ASSERT_TRUE(ComputeEnvironmentHash(settings, other));
    EXPECT_EQ(other, brighter) << "a sky of equal content hashes the same";
    EXPECT_EQ(log.Count("skybox material"), 0u);
}

TEST_F(GIEnvironmentSkybox, AFailedReadBackWritesNoFaceAndPutsTheDeviceBack)
{
    Material* material = MakeSky(6);
    ASSERT_NE(material, nullptr);
    settings->m_SkyboxMaterial = PPtr<Material>(material);
    sky.failReadback = true;
    std::vector<float> cube(kCubeFloats, -1.0f);
    EXPECT_FALSE(ProcessSkybox(settings, kResolution, cube.data()));
    EXPECT_EQ(cube, std::vector<float>(kCubeFloats, -1.0f));
    // The capture stops at the first failed face instead of trying the other five.
    EXPECT_EQ(sky.readbacks, 1);
    EXPECT_EQ(log.Count("could not be read back"), 1u);
    // The early way out has to undo the reversed winding as well, or later draws would be culled
    // the wrong way round.
    EXPECT_FALSE(sky.GetUserBackfaceMode());
    EXPECT_EQ(GetActiveRenderTexture(), nullptr) << "the target before the capture is active again";

    // A sun whose transform hierarchy is not set up (here: a light on no game object) stops the
    // capture before anything is drawn.
    sky.failReadback = false;
    // Forgets the face drawn by the first capture, so the empty list below speaks for the second
    // one alone.
    sky.draws.clear();
    auto* loose = static_cast<Light*>(NewObjectOfType(Light::GetClassRuntimeType()));
    ASSERT_NE(loose, nullptr);
    // No game object owns this light, so it is listed here for TearDown to delete.
    objects.push_back(loose);
    settings->m_Sun.SetInstanceID(loose->GetInstanceID());
    // Makes sure the settings do find this light. Otherwise the capture would run as if there were
    // no sun and prove nothing about the transform.
    ASSERT_EQ(settings->GetSunLight(), loose);
    EXPECT_FALSE(ProcessSkybox(settings, kResolution, cube.data()));
    EXPECT_EQ(
        log.Count("Transform hierarchy isn't initialized yet, ProcessSkybox will not render the skybox."),
        1u);
    EXPECT_TRUE(sky.draws.empty());
    EXPECT_EQ(cube, std::vector<float>(kCubeFloats, -1.0f));
    EXPECT_FALSE(sky.GetUserBackfaceMode());
}
} // namespace
