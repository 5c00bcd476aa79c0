// The lit sample shader of Tools/Shaders ("Vantorel/Sample Lit") on the OpenGL ES device (surfaceless
// EGL, the software rasteriser), stored and read back as the player reads it: every variant of its
// FORWARDBASE and FORWARDADD passes compiles and draws at the run's driver level, and the light
// values the forward light set-up writes light it as a forward renderer draws.
//
// Set-up: a 32 x 32 back buffer cleared to black, an orthographic projection over 8 x 8 view units
// with the view at the origin looking down -z, and two squares side by side at depth 10 drawn in
// immediate mode, the left one with its normal towards the camera and the right one with its normal
// away from it. The squares cover pixels 4 to 11 and 20 to 27 across, 12 to 19 up.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kSide = 32;
// The packed spherical-harmonics vectors in the built-in vector table (SHAr ... SHC).
constexpr int kBuiltinVectorSHAr = 67;
constexpr int kBuiltinVectorWorldSpaceCameraPos = 36;

class SampleLitOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide);
        if (HasFatalFailure())
            return;
        // The white texture and the attenuation texture the light set-up binds.
        InitializeBuiltinTextures();
        ASSERT_NE(GetAttenuationTexture(), nullptr);
        shader = LoadSampleShader("sample-lit.json", "Vantorel/Sample Lit");
        ASSERT_NE(shader, nullptr);
        material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        ASSERT_NE(material, nullptr);
        produced.push_back(material);
        MaterialSetColor(*material, FastPropertyNameFromString("_Color"), ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f));
        MaterialSetColor(*material, FastPropertyNameFromString("_SpecColor"), ColorRGBAf(0, 0, 0, 1));
        Matrix4x4f projection;
        Matrix4x4SetOrtho(projection, -4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device->SetProjectionMatrix(projection);
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        device->GetBuiltinParamValues().vectors[kBuiltinVectorWorldSpaceCameraPos] = Vector4f(0, 0, 0, 1);
    }
    void TearDown() override
    {
        ClearLights();
        DestroyBuiltinTextures();
        StopDevice(true);
    }

    void ClearLights()
    {
        culled.lights.clear();
        for (SharedLightData* light : lights)
            light->Release();
        lights.clear();
    }

    ShaderScript::Pass* PassNamed(const char* name)
    {
        const ShaderScript::IntShader* form = shader->GetCompiledForm();
        if (form == nullptr || form->subShaders.empty())
            return nullptr;
        for (ShaderScript::Pass* pass : form->subShaders[0]->passes)
            if (pass != nullptr && std::strcmp(pass->name.c_str(), name) == 0)
                return pass;
        return nullptr;
    }
    int PassIndex(const ShaderScript::Pass* pass)
    {
        const auto& passes = shader->GetCompiledForm()->subShaders[0]->passes;
        for (size_t i = 0; i < passes.size(); ++i)
            if (passes[i] == pass)
                return int(i);
        return -1;
    }

    // A light of the type at the position, pointing down +z, or down -z (the way the camera looks,
    // towards the squares) with `alongMinusZ`.
    SharedLightData* MakeLight(LightType type, Vector3f position, float range, bool alongMinusZ)
    {
        SharedLightData* light = NewSharedLightData(kMemRenderer);
        light->ResetToDefaults();
        light->m_Type = int32_t(type);
        light->m_Range = range;
        light->m_Color = ColorRGBAf(1, 1, 1, 1);
        Matrix4x4f m = kLightIdentityMatrix;
        if (alongMinusZ)
            m.m_Data[0] = -1.0f, m.m_Data[10] = -1.0f;
        Matrix4x4f inverse = m;
        m.m_Data[12] = position.x, m.m_Data[13] = position.y, m.m_Data[14] = position.z;
        const Vector3f back =
            Vector3f(-position.x * inverse.m_Data[0], -position.y, -position.z * inverse.m_Data[10]);
        inverse.m_Data[12] = back.x, inverse.m_Data[13] = back.y, inverse.m_Data[14] = back.z;
        light->SetTransformMatrices(m, inverse);
        light->RefreshDerivedValues();
        lights.push_back(light);
        CulledLight record;
        record.lightData = RetainedPtr<SharedLightData>(light);
        record.type = light->m_Type;
        record.renderMode = kLightRenderModeAuto;
        record.cullingMask = light->m_CullingMask;
        culled.lights.push_back(record);
        return light;
    }

    ForwardLightPassTarget Target()
    {
        return ForwardLightPassTarget{&device->GetBuiltinParamValues(), &keywords};
    }
    static ForwardLightDefaultTextures Defaults()
    {
        ForwardLightDefaultTextures defaults;
        if (Texture2D* white = GetWhiteTexture())
            defaults.spotCookie = TextureBindingInfo{white->GetTextureID(), kTexDim2D};
        if (Texture2D* attenuation = GetAttenuationTexture())
            defaults.attenuation = TextureBindingInfo{attenuation->GetTextureID(), kTexDim2D};
        return defaults;
    }

    // The base pass's lights from the culled lights (the first directional one the main light), with
    // a flat ambient of `ambient` in every channel.
    void SetUpBasePass(float ambient)
    {
        SphericalHarmonicsL2 sh;
        SphericalHarmonicsL2Clear(sh);
        SphericalHarmonicsL2AddAmbient(sh, ColorRGBAf(ambient, ambient, ambient, 1.0f));
        SetUpBasePass(sh);
    }
    // The same with the ambient spherical harmonics given.
    void SetUpBasePass(const SphericalHarmonicsL2& sh)
    {
        std::vector<ForwardLightPair> pairs;
        for (size_t i = 0; i < culled.lights.size(); ++i)
            pairs.push_back(ForwardLightPair{int32_t(i), 1000.0f - float(i)});
        ForwardLightObject object;
        object.pairs = pairs.data();
        object.pairCount = pairs.size();
        object.pixelLightLimit = 0;
        object.boundsExtents = Vector3f(4, 4, 1);
        object.boundsCenter = Vector3f(0, 0, -10);
        object.ambientSH = &sh;
        ForwardLightBlockArray blocks(kMemTempAlloc);
        const ForwardLightsBlock& block =
            ForwardLightsBlockAt(blocks, BuildForwardLightsBlock(culled, object, blocks));
        SetupForwardBasePass(block, Target(), Defaults());
        for (size_t i = 0; i < kSHPackedVectorCount; ++i)
            device->GetBuiltinParamValues().vectors[kBuiltinVectorSHAr + int(i)] = block.sh[i];
    }

    // Clears to black, applies the pass with the keywords set and draws the two squares.
    std::vector<uint8_t> Draw(ShaderScript::Pass& pass)
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ShaderKeywordSet state = keywords;
        // Position and normal, with the second texture coordinates for the lightmap.
        const int32_t channels = ShaderKeywordSetIsEnabled(keywords, kShaderKeywordLightmapOn) ? 0x23 : 0x3;
        EXPECT_EQ(MaterialApplyPass(*device, *material, pass, state, shader, PassIndex(&pass)), channels);
        Square(-3.0f, 1.0f);
        Square(1.0f, -1.0f);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    // A 2 x 2 square from x = left at depth 10, its normal (0, 0, normalZ).
    void Square(float left, float normalZ)
    {
        const float corners[6][2] = {{left, -1}, {left, 1},     {left + 2, 1},
                                     {left, -1}, {left + 2, 1}, {left + 2, -1}};
        device->ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 1));
        for (const auto& corner : corners)
        {
            device->ImmediateNormal(0.0f, 0.0f, normalZ);
            device->ImmediateVertex(corner[0], corner[1], -10.0f);
        }
        device->ImmediateEnd();
    }
    static int Brightness(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = &pixels[size_t(y * kSide + x) * 4];
        return int(p[0]) + int(p[1]) + int(p[2]);
    }

    Shader* shader = nullptr;
    Material* material = nullptr;
    ShaderKeywordSet keywords;
    CulledLights culled;
    std::vector<SharedLightData*> lights;
};

// Each keyword set the forward passes are drawn with selects a variant that compiles, links and
// draws on this driver level, lit by a light of its kind just in front of the left square: the base
// pass writes the lit colour, the additional pass adds the light (none through a black cookie).
TEST_F(SampleLitOnGLES, EveryVariantOfBothPassesDraws)
{
    ShaderScript::Pass* base = PassNamed("FORWARDBASE");
    ShaderScript::Pass* add = PassNamed("FORWARDADD");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(shader->GetCompiledForm()->subShaders[0]->passes.size(), 2u);
    Cubemap* blackCube = GetBlackCubeTexture();
    Texture2D* white = GetWhiteTexture();
    ASSERT_NE(blackCube, nullptr);
    ASSERT_NE(white, nullptr);
    const TextureBindingInfo blackCookie{blackCube->GetTextureID(), kTexDimCube};
    const TextureBindingInfo whiteCookie{white->GetTextureID(), kTexDim2D};
    const struct
    {
        ShaderScript::Pass* pass;
        std::vector<const char*> keywords;
        LightType type;
        const TextureBindingInfo* cookie;
        bool lit;
    } cases[] = {
        {base, {"DIRECTIONAL"}, LightType::kDirectional, nullptr, true},
        {base, {"DIRECTIONAL", "VERTEXLIGHT_ON"}, LightType::kDirectional, nullptr, true},
        {base, {"DIRECTIONAL", "LIGHTMAP_ON"}, LightType::kDirectional, nullptr, true},
        {add, {"POINT"}, LightType::kPoint, nullptr, true},
        {add, {"SPOT"}, LightType::kSpot, nullptr, true},
        {add, {"DIRECTIONAL"}, LightType::kDirectional, nullptr, true},
        {add, {"POINT_COOKIE"}, LightType::kPoint, &blackCookie, false},
        {add, {"DIRECTIONAL_COOKIE"}, LightType::kDirectional, &whiteCookie, true},
    };
    for (const auto& c : cases)
    {
        ClearLights();
        SharedLightData* light = MakeLight(c.type, Vector3f(-2, 0, -8), 4.0f, true);
        LogCapture capture;
        if (c.pass == base)
            SetUpBasePass(0.1f);
        else
            SetupForwardAdditionalLight(*light, 1.0f, Target(), c.cookie, Defaults());
        // The set-ups choose the light-type keywords; the case's set replaces them.
        std::string label;
        keywords = ShaderKeywordSet();
        for (const char* name : c.keywords)
        {
            ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate(name));
            label += std::string(name) + " ";
        }
        const std::vector<uint8_t> pixels = Draw(*c.pass);
        EXPECT_EQ(capture.Count(""), 0u) << label << "logged: " << capture.Count("");
        if (c.lit)
            EXPECT_GT(Brightness(pixels, 8, 16), 60) << label;
        else
            EXPECT_EQ(Brightness(pixels, 8, 16), 0) << label;
        EXPECT_EQ(Brightness(pixels, 16, 16), 0) << label << "(between the squares)";
    }
}

// The base pass with a directional main light: the face towards the light is at least twice as
// bright as the face away from it, which the ambient alone lights.
TEST_F(SampleLitOnGLES, TheFaceTowardsTheMainLightIsAtLeastTwiceAsBright)
{
    ShaderScript::Pass* base = PassNamed("FORWARDBASE");
    ASSERT_NE(base, nullptr);
    MakeLight(LightType::kDirectional, Vector3f(0, 0, 0), 10.0f, true);
    SetUpBasePass(0.15f);
    const std::vector<uint8_t> pixels = Draw(*base);
    const int lit = Brightness(pixels, 8, 16);
    const int unlit = Brightness(pixels, 24, 16);
    EXPECT_GT(unlit, 0) << "the ambient lights the face away from the light";
    EXPECT_GE(lit, 2 * unlit) << lit << " against " << unlit;
    // Diffuse colour (0.8, 0.6, 0.4) times (1 + 0.15): red saturates, blue stays below green.
    const uint8_t* p = &pixels[size_t(16 * kSide + 8) * 4];
    EXPECT_GT(p[0], p[1]);
    EXPECT_GT(p[1], p[2]);
}

// The additional pass with a point light just in front of the left square: the attenuation texture
// lights the near square and leaves the square past the light's range dark.
TEST_F(SampleLitOnGLES, APointLightOfTheAdditionalPassFallsOffWithItsRange)
{
    ShaderScript::Pass* add = PassNamed("FORWARDADD");
    ASSERT_NE(add, nullptr);
    SharedLightData* point = MakeLight(LightType::kPoint, Vector3f(-2, 0, -9), 2.5f, false);
    SetupForwardAdditionalLight(*point, 1.0f, Target(), nullptr, Defaults());
    const std::vector<uint8_t> pixels = Draw(*add);
    const int near = Brightness(pixels, 8, 16);
    EXPECT_GT(near, 60);
    // The square's corner lies farther from the light than its centre.
    EXPECT_LT(Brightness(pixels, 4, 12), near);
    EXPECT_EQ(Brightness(pixels, 24, 16), 0) << "past the light's range";
}
// Without a main light, a point light past the pixel-light limit lights the base pass per vertex:
// the square facing it is lit with the vertex lights' variant and dark without them.
TEST_F(SampleLitOnGLES, APointLightPastThePixelLimitLightsTheBasePassPerVertex)
{
    ShaderScript::Pass* base = PassNamed("FORWARDBASE");
    ASSERT_NE(base, nullptr);
    MakeLight(LightType::kPoint, Vector3f(-2, 0, -8), 4.0f, false);
    SetUpBasePass(0.0f);
    const int vertexLights = ShaderKeywordGetOrCreate("VERTEXLIGHT_ON");
    ASSERT_TRUE(ShaderKeywordSetIsEnabled(keywords, vertexLights)) << "the set-up turns the vertex lights on";
    const std::vector<uint8_t> lit = Draw(*base);
    EXPECT_GT(Brightness(lit, 8, 16), 20);
    EXPECT_EQ(Brightness(lit, 24, 16), 0) << "the face away from the light";
    ShaderKeywordSetDisable(keywords, vertexLights);
    const std::vector<uint8_t> unlit = Draw(*base);
    EXPECT_EQ(Brightness(unlit, 8, 16), 0) << "no main light, no ambient and no vertex lights";
}

// The spherical harmonics hold linear light (a trilight or flat ambient is converted to linear
// before it is projected) while the pass writes gamma-space colours: an ambient made from the
// gamma colour g lights a face with the diffuse colour times g, not times g's linear value.
TEST_F(SampleLitOnGLES, TheLinearAmbientIsWrittenInGammaSpace)
{
    ShaderScript::Pass* base = PassNamed("FORWARDBASE");
    ASSERT_NE(base, nullptr);
    const float diffuse[3] = {0.8f, 0.6f, 0.4f};
    for (float gamma : {0.14f, 0.3f, 0.6f})
    {
        SetUpBasePass(std::pow((gamma + 0.055f) / 1.055f, 2.4f));
        const std::vector<uint8_t> pixels = Draw(*base);
        for (int x : {8, 24})
        {
            const uint8_t* p = &pixels[size_t(16 * kSide + x) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(float(p[c]), diffuse[c] * gamma * 255.0f, 3.0f)
                    << gamma << " x " << x << " channel " << c;
        }
    }
}

// The ambient is the spherical harmonics' value at the normal: light from the camera's side lights
// the face towards the camera, not the face away from it.
TEST_F(SampleLitOnGLES, TheAmbientFollowsTheSphericalHarmonicsAtTheNormal)
{
    ShaderScript::Pass* base = PassNamed("FORWARDBASE");
    ASSERT_NE(base, nullptr);
    SphericalHarmonicsL2 sh;
    SphericalHarmonicsL2Clear(sh);
    SphericalHarmonicsL2AddDirectionalLight(sh, Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1));
    SetUpBasePass(sh);
    const std::vector<uint8_t> pixels = Draw(*base);
    const int towards = Brightness(pixels, 8, 16);
    const int away = Brightness(pixels, 24, 16);
    EXPECT_GT(towards, 60);
    EXPECT_GT(towards, 2 * away) << towards << " against " << away;
}
} // namespace
