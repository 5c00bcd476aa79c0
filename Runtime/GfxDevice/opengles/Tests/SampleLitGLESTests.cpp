// The lit sample shader of Tools/Shaders ("Vantorel/Sample Lit") on the OpenGL ES device (surfaceless
// EGL, the software rasteriser), stored and read back as the player reads it: every variant of its
// FORWARDBASE, FORWARDADD and SHADOWCASTER passes compiles and draws at the run's driver level, the
// light values the forward light set-up writes light it as a forward renderer draws, and the
// shadowed variants read hand-made shadow maps (in the format the shadow code picks on the device)
// through the receiver values the shadow code publishes.
//
// Set-up: a 32 x 32 back buffer cleared to black, an orthographic projection over 8 x 8 view units
// with the view at the origin looking down -z, and two squares side by side at depth 10 drawn in
// immediate mode, the left one with its normal towards the camera and the right one with its normal
// away from it. The squares cover pixels 4 to 11 and 20 to 27 across, 12 to 19 up.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/Camera/ShadowProjection.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kSide = 32;
// The packed spherical-harmonics vectors in the built-in vector table (SHAr ... SHC).
constexpr int kBuiltinVectorSHAr = 67;
constexpr int kBuiltinVectorWorldSpaceCameraPos = 36;
constexpr int kBuiltinVectorShadowOffsets0 = 48;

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

    ShaderScript::Pass* PassNamed(const char* name) { return GLESSampleShaderTest::PassNamed(shader, name); }
    int PassIndex(const ShaderScript::Pass* pass) { return GLESSampleShaderTest::PassIndex(shader, pass); }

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
        ObjectLightingSetup object;
        object.pairs = pairs.data();
        object.pairCount = pairs.size();
        object.pixelLightLimit = 0;
        object.boundsExtents = Vector3f(4, 4, 1);
        object.boundsCenter = Vector3f(0, 0, -10);
        object.ambientSH = &sh;
        ForwardLightBlockArray blocks(kMemTempAlloc);
        const ForwardLightsBlock& block =
            ForwardLightsBlockAt(blocks, BuildForwardLightsBlock(culled, object, blocks));
        SetupForwardBaseLights(block, Target(), Defaults());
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
        const bool lightmapped = ShaderKeywordSetIsEnabled(keywords, kShaderKeywordLightmapOn) ||
                                 ShaderKeywordSetIsEnabled(keywords, kShaderKeywordDynamicLightmapOn);
        const int32_t channels = lightmapped ? 0x23 : 0x3;
        EXPECT_EQ(MaterialApplyPass(*device, *material, pass, state, shader, PassIndex(&pass)), channels);
        Square(-3.0f, 1.0f);
        Square(1.0f, -1.0f);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    // The same with both squares facing the camera.
    std::vector<uint8_t> DrawFacingSquares(ShaderScript::Pass& pass)
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ShaderKeywordSet state = keywords;
        EXPECT_EQ(MaterialApplyPass(*device, *material, pass, state, shader, PassIndex(&pass)), 0x3);
        Square(-3.0f, 1.0f);
        Square(1.0f, 1.0f);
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

    // The map a receiver reads as "_ShadowMapTexture", in the format the shadow code chooses for
    // the light on this device: cleared to depth `depth` (2D and cube depth maps) or, for a cube
    // map without comparison sampling, to the distance-over-range `depth` in its colour. Null when
    // the device can make no map for the light.
    RenderTexture* MakeShadowMap(LightType type, float depth)
    {
        ShadowMapJobHeader* made =
            ShadowMapJobHeader::Create(kMemTempJobAlloc, ShadowCullContext(), nullptr, nullptr);
        if (made == nullptr)
            return nullptr;
        made->m_CascadeCount = 1;
        const bool chosen = ChooseShadowMapFormat(*made, type, GetShadowMapDeviceCaps(GetGraphicsCaps()));
        const int32_t colorFormat = made->m_ColorFormat;
        const bool isCube = made->m_IsCube;
        made->Release();
        if (!chosen)
            return nullptr;
        RenderTexture* map = Make<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = desc.height = 16;
        desc.colorFormat = colorFormat;
        desc.depthFormat = kShadowDepthFormat16;
        desc.dimension = isCube ? kTexDimCube : kTexDim2D;
        map->SetDescriptor(desc);
        TextureSetFilterMode(*map, kTexFilterPoint);
        if (!map->Create())
            return nullptr;
        for (int face = 0; face < (isCube ? 6 : 1); ++face)
        {
            RenderTextureSetActive(map, 0, isCube ? face : -1, 0);
            device->Clear(kGLClearAll, ColorRGBAf(depth, depth, depth, depth), depth, 0);
        }
        RenderTextureSetActive(nullptr);
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_ShadowMapTexture"), map);
        return map;
    }
    // A 32 x 32 colour target the legacy deferred passes are read back from (its alpha kept),
    // cleared to `clear`; null when it cannot be made.
    RenderTexture* MakeColorTarget(const ColorRGBAf& clear, int32_t colorFormat = kRTFormatARGB32)
    {
        RenderTexture* target = Make<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = desc.height = kSide;
        desc.colorFormat = colorFormat;
        desc.depthFormat = kShadowDepthFormat16;
        target->SetDescriptor(desc);
        TextureSetFilterMode(*target, kTexFilterPoint);
        if (!target->Create())
            return nullptr;
        RenderTextureSetActive(target);
        device->Clear(kGLClearAll, clear, 1.0f, 0);
        RenderTextureSetActive(nullptr);
        return target;
    }
    // A white "_ShadowMapTexture" (the screen-space mask with every pixel lit), or black.
    void SetScreenMask(bool lit)
    {
        Texture2D* mask = lit ? GetWhiteTexture() : GetBlackTexture();
        ASSERT_NE(mask, nullptr);
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_ShadowMapTexture"), mask);
    }
    // Receiver values: full strength, the map's depth growing with x (0.5 + 0.1 x, so the left
    // square lies in front of a map cleared to 0.5 and the right one behind it), soft taps a
    // texel apart, and a point light's projection over near 0.2 and far 20.2 at range 20.
    void SetReceiverValues()
    {
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        builtins.vectors[kShadowVectorLightShadowData] = ComputeLightShadowData(100.0f, 1.0f, 40.0f, 0.0f);
        Matrix4x4f toShadow;
        Matrix4x4fSetIdentity(toShadow);
        toShadow.Get(0, 0) = 0.125f, toShadow.Get(0, 3) = 0.5f;
        toShadow.Get(1, 1) = 0.125f, toShadow.Get(1, 3) = 0.5f;
        toShadow.Get(2, 0) = 0.1f, toShadow.Get(2, 2) = 0.0f, toShadow.Get(2, 3) = 0.5f;
        builtins.matrices[kShadowMatrixWorldToShadow0] = toShadow;
        const float texel = 1.0f / 16.0f;
        const float taps[4][2] = {{-texel, -texel}, {texel, -texel}, {-texel, texel}, {texel, texel}};
        for (int i = 0; i < 4; ++i)
            builtins.vectors[kBuiltinVectorShadowOffsets0 + i] = Vector4f(taps[i][0], taps[i][1], 0.0f, 0.0f);
        const float nearPlane = 0.2f, farPlane = 20.2f;
        builtins.vectors[kShadowVectorLightPositionRange] =
            Vector4f(kPointLight.x, kPointLight.y, kPointLight.z, 0.05f);
        builtins.vectors[kShadowVectorLightProjectionParams] = Vector4f(
            farPlane / (nearPlane - farPlane), farPlane * nearPlane / (nearPlane - farPlane), 0.0f, 0.97f);
        builtins.dirty = 1;
    }
    // The depth a cube map's face stores at `axis` along its axis, with the projection above.
    static float CubeDepth(float axis)
    {
        const float nearPlane = 0.2f, farPlane = 20.2f;
        return farPlane / (farPlane - nearPlane) - farPlane * nearPlane / ((farPlane - nearPlane) * axis);
    }
    // Sets exactly the keywords named.
    void UseKeywords(const std::vector<const char*>& names)
    {
        keywords = ShaderKeywordSet();
        for (const char* name : names)
            ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate(name));
    }
    // The receivers' light for a case: the directional and spot lights shine down -z from in front
    // of the squares, the point light sits in front of them and to the left.
    SharedLightData* MakeShadowedLight(LightType type)
    {
        if (type == LightType::kPoint)
            return MakeLight(type, kPointLight, 20.0f, false);
        return MakeLight(type, Vector3f(0, 0, -2), 40.0f, true);
    }
    static constexpr Vector3f kPointLight{-6.0f, 0.0f, -4.0f};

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
    EXPECT_EQ(shader->GetCompiledForm()->subShaders[0]->passes.size(), 7u);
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
        {base, {"DIRECTIONAL", "DYNAMICLIGHTMAP_ON"}, LightType::kDirectional, nullptr, true},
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
            SetupForwardAddLight(*light, 1.0f, Target(), c.cookie, Defaults());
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
    SetupForwardAddLight(*point, 1.0f, Target(), nullptr, Defaults());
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

// With the realtime lightmap the indirect light is the lightmap's linear irradiance (scaled by the
// decode vector's x, alpha raised to its y) in place of the ambient harmonics, written in gamma
// space like the ambient.
TEST_F(SampleLitOnGLES, TheRealtimeLightmapReplacesTheAmbientInGammaSpace)
{
    ShaderScript::Pass* base = PassNamed("FORWARDBASE");
    ASSERT_NE(base, nullptr);
    Texture2D* white = GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    const float diffuse[3] = {0.8f, 0.6f, 0.4f};
    for (float gamma : {0.0f, 0.14f, 0.3f, 0.6f})
    {
        SetUpBasePass(0.5f); // an ambient the lightmapped variant must not add
        keywords = ShaderKeywordSet();
        ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate("DIRECTIONAL"));
        ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate("DYNAMICLIGHTMAP_ON"));
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        SetBuiltinTextureSlot(
            builtins.textures[kBuiltinTextureDynamicLightmap], white->GetTextureID(), kTexDim2D, 0, 0,
            int32_t(kFastPropertyNameBuiltinTexture | uint32_t(kBuiltinTextureDynamicLightmap)));
        constexpr int kDynamicLightmapST = 66;
        ASSERT_STREQ(GetBuiltinVectorParamName(kDynamicLightmapST), "durez_DynamicLightmapST");
        builtins.vectors[kDynamicLightmapST] = Vector4f(1, 1, 0, 0);
        builtins.dirty = 1;
        // The white texel holds 1 in every channel: the irradiance is the decode scale itself.
        const float linear = gamma > 0.0f ? std::pow((gamma + 0.055f) / 1.055f, 2.4f) : 0.0f;
        GetGlobalShaderProperties().SetVector(FastPropertyNameFromString("durez_DynamicLightmap_HDR"), linear,
                                              0.5f, 0.0f, 0.0f);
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

// The realtime lightmap's texels hold linear irradiance: shared-exponent texels as they are (alpha 1),
// RGBM ones as x times alpha times the colour. The decode vector's y (1/2.2 in gamma colour space) is
// an approximation for passes that stay in gamma space; this pass converts the linear irradiance
// itself, so the alpha is taken as it is and dim texels are not brightened.
TEST_F(SampleLitOnGLES, TheRealtimeLightmapDecodesLinearRGBMWhateverTheExponent)
{
    ShaderScript::Pass* base = PassNamed("FORWARDBASE");
    ASSERT_NE(base, nullptr);
    const float diffuse[3] = {0.8f, 0.6f, 0.4f};
    const struct
    {
        uint8_t texel[4];
        float x, y;
    } kCases[] = {
        {{128, 128, 128, 51}, 5.0f, 1.0f / 2.2f}, // RGBM range 5 in gamma colour space
        {{128, 128, 128, 51}, 5.0f, 1.0f},        // the same in linear colour space
        {{255, 128, 64, 26}, 5.0f, 1.0f / 2.2f},
        {{60, 60, 60, 255}, 1.0f, 1.0f / 2.2f}, // shared-exponent texels have alpha 1
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "texel " << int(c.texel[0]) << "," << int(c.texel[1]) << ","
                                        << int(c.texel[2]) << "," << int(c.texel[3]) << " y " << c.y);
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1));
        std::memcpy(texture->GetSharedData()->imageData.data(), c.texel, 4);
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->UploadTexture(0);
        SetUpBasePass(0.5f); // an ambient the lightmapped variant must not add
        keywords = ShaderKeywordSet();
        ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate("DIRECTIONAL"));
        ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate("DYNAMICLIGHTMAP_ON"));
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        SetBuiltinTextureSlot(
            builtins.textures[kBuiltinTextureDynamicLightmap], texture->GetTextureID(), kTexDim2D, 0, 0,
            int32_t(kFastPropertyNameBuiltinTexture | uint32_t(kBuiltinTextureDynamicLightmap)));
        builtins.vectors[66] = Vector4f(1, 1, 0, 0); // durez_DynamicLightmapST
        builtins.dirty = 1;
        GetGlobalShaderProperties().SetVector(FastPropertyNameFromString("durez_DynamicLightmap_HDR"), c.x,
                                              c.y, 0.0f, 0.0f);
        const std::vector<uint8_t> pixels = Draw(*base);
        const uint8_t* p = &pixels[size_t(16 * kSide + 8) * 4];
        const float alpha = float(c.texel[3]) / 255.0f;
        for (int ch = 0; ch < 3; ++ch)
        {
            const float linear = c.x * alpha * float(c.texel[ch]) / 255.0f;
            const float gamma = std::max(1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f, 0.0f);
            EXPECT_NEAR(float(p[ch]), std::min(diffuse[ch] * gamma, 1.0f) * 255.0f, 3.0f) << "channel " << ch;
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
// Light set-ups for the shadowed variants: the base pass's directional main light, or the additional
// pass's light of the case's kind.
struct ShadowCase
{
    const char* pass;
    std::vector<const char*> keywords;
    LightType type;
};
const ShadowCase kShadowCases[] = {
    {"FORWARDBASE", {"DIRECTIONAL", "SHADOWS_SCREEN"}, LightType::kDirectional},
    {"FORWARDBASE", {"DIRECTIONAL", "SHADOWS_DEPTH"}, LightType::kDirectional},
    {"FORWARDBASE", {"DIRECTIONAL", "SHADOWS_DEPTH", "SHADOWS_SOFT"}, LightType::kDirectional},
    {"FORWARDADD", {"SPOT", "SHADOWS_DEPTH"}, LightType::kSpot},
    {"FORWARDADD", {"SPOT", "SHADOWS_DEPTH", "SHADOWS_SOFT"}, LightType::kSpot},
    {"FORWARDADD", {"POINT", "SHADOWS_CUBE"}, LightType::kPoint},
    {"FORWARDADD", {"POINT", "SHADOWS_CUBE", "SHADOWS_SOFT"}, LightType::kPoint},
    {"FORWARDADD", {"DIRECTIONAL", "SHADOWS_SCREEN"}, LightType::kDirectional},
    {"FORWARDADD", {"DIRECTIONAL", "SHADOWS_DEPTH"}, LightType::kDirectional},
};

// Each shadowed variant compiles, links and draws on this driver level, and reads its map: both
// squares (facing the camera and the light) are lit where the map leaves them in front of it, and
// the square behind the map's occluder is darker than the one in front. A 2D map holds depth 0.5
// with the squares at 0.2-0.4 (left) and 0.6-0.8 (right). The point light sits 6 units in front of
// the squares and 6 to the left: the left square's centre lies 6 units from it along the cube face's
// axis (7.2 away), the right one's 8 (10 away); its map holds the depth 7 units along the axis, or
// the distance 8.5 over the range. The screen-space mask is white (lit) or black (shadowed).
TEST_F(SampleLitOnGLES, EveryShadowedVariantDrawsAndDarkensWhatIsBehindTheOccluder)
{
    for (const ShadowCase& c : kShadowCases)
    {
        std::string label = std::string(c.pass) + " ";
        for (const char* name : c.keywords)
            label += std::string(name) + " ";
        ShaderScript::Pass* pass = PassNamed(c.pass);
        ASSERT_NE(pass, nullptr) << label;
        ClearLights();
        SharedLightData* light = MakeShadowedLight(c.type);
        LogCapture capture;
        const bool base = std::strcmp(c.pass, "FORWARDBASE") == 0;
        if (base)
            SetUpBasePass(0.0f);
        else
            SetupForwardAddLight(*light, 1.0f, Target(), nullptr, Defaults());
        SetReceiverValues();
        UseKeywords(c.keywords);
        const bool screen = ShaderKeywordSetIsEnabled(keywords, ShaderKeywordGetOrCreate("SHADOWS_SCREEN"));
        const bool cube = c.type == LightType::kPoint;
        // With a mask of lit pixels, or a map whose occluder lies beyond both squares, both are lit.
        if (screen)
            SetScreenMask(true);
        else if (MakeShadowMap(c.type, 1.0f) == nullptr)
        {
            ADD_FAILURE() << label << "no shadow map can be made for the light on this device";
            continue;
        }
        std::vector<uint8_t> pixels = DrawFacingSquares(*pass);
        const int litLeft = Brightness(pixels, 8, 16), litRight = Brightness(pixels, 24, 16);
        EXPECT_GT(litLeft, 25) << label;
        EXPECT_GT(litRight, 25) << label;
        EXPECT_EQ(Brightness(pixels, 16, 16), 0) << label << "(between the squares)";

        // The occluder between them.
        if (screen)
            SetScreenMask(false);
        else if (cube)
            MakeShadowMap(c.type, GetGraphicsCaps().hasNativeCubeShadowMaps ? CubeDepth(7.0f) : 8.5f / 20.0f);
        else
            MakeShadowMap(c.type, 0.5f);
        pixels = DrawFacingSquares(*pass);
        const int left = Brightness(pixels, 8, 16), right = Brightness(pixels, 24, 16);
        EXPECT_EQ(capture.Count(""), 0u) << label << "logged: " << capture.Count("");
        if (screen)
        {
            // The mask shadows the whole screen: only the ambient (none here) remains.
            EXPECT_EQ(left, 0) << label;
            EXPECT_EQ(right, 0) << label;
            continue;
        }
        EXPECT_NEAR(left, litLeft, 3) << label << "in front of the occluder";
        EXPECT_LT(right, litRight / 2)
            << label << "behind the occluder: " << right << " against " << litRight;
    }
}

// The shadow-caster pass draws with each of its variants: the camera's depth pass (no keyword) and
// the depth variant write depth and a zero colour, the cube variant the distance to the light over
// its range (10 units at range 20: a half).
TEST_F(SampleLitOnGLES, TheShadowCasterPassWritesDepthOrTheDistanceOverTheRange)
{
    ShaderScript::Pass* caster = PassNamed("SHADOWCASTER");
    ASSERT_NE(caster, nullptr);
    int32_t index = -1;
    EXPECT_EQ(ShaderFindShadowCasterPass(shader->GetCompiledForm(), index), caster);
    EXPECT_EQ(index, 2);
    BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
    builtins.vectors[kShadowVectorLightPositionRange] = Vector4f(-2.0f, 0.0f, 0.0f, 0.05f);
    builtins.vectors[kShadowVectorLightShadowBias] = Vector4f(0.0f, 1.0f, 0.0f, 0.0f);
    builtins.dirty = 1;
    const struct
    {
        const char* keyword;
        int red;
    } cases[] = {{nullptr, 0}, {"SHADOWS_DEPTH", 0}, {"SHADOWS_CUBE", 128}};
    for (const auto& c : cases)
    {
        LogCapture capture;
        UseKeywords(c.keyword != nullptr ? std::vector<const char*>{c.keyword} : std::vector<const char*>{});
        const char* label = c.keyword != nullptr ? c.keyword : "(no keyword)";
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
        ShaderKeywordSet state = keywords;
        EXPECT_EQ(MaterialApplyPass(*device, *material, *caster, state, shader, PassIndex(caster)), 0x3)
            << label;
        Square(-3.0f, 1.0f);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        ASSERT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        // The square's centre lies 10 units from the light.
        EXPECT_NEAR(int(pixels[size_t(16 * kSide + 8) * 4]), c.red, 3) << label;
        EXPECT_EQ(int(pixels[size_t(16 * kSide + 24) * 4]), 255) << label << " (outside the square)";
        EXPECT_EQ(capture.Count(""), 0u) << label;
    }
}
// The motion-vector pass writes half the object's move in device units (the move in viewport units)
// into red and green, from where the previous matrices put it to where it is now; with
// "_ForceNoMotion" the object writes zero motion (but is drawn: alpha 1).
TEST_F(SampleLitOnGLES, TheMotionVectorPassWritesTheObjectsMoveUnlessForcedStill)
{
    ShaderScript::Pass* motion = PassNamed("MOTIONVECTORS");
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->passType, ShaderPassType::MotionVectors);
    Matrix4x4f viewProjection;
    Matrix4x4SetOrtho(viewProjection, -4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
    // Last frame the square stood 1 unit further left (and 1 unit lower): a quarter of the 8-unit
    // view, so an eighth of the viewport in motion.
    Matrix4x4f previous;
    Matrix4x4SetTranslate(previous, Vector3f(-1.0f, -1.0f, 0.0f));
    MaterialSetMatrix(*material, FastPropertyNameFromString("_NonJitteredVP"), viewProjection.m_Data);
    MaterialSetMatrix(*material, FastPropertyNameFromString("_PreviousVP"), viewProjection.m_Data);
    MaterialSetMatrix(*material, FastPropertyNameFromString("_PreviousM"), previous.m_Data);
    const struct
    {
        float forceNoMotion;
        int motion;
    } cases[] = {{0.0f, 32}, {1.0f, 0}};
    for (const auto& c : cases)
    {
        LogCapture capture;
        MaterialSetFloatProperty(*material, FastPropertyNameFromString("_ForceNoMotion"), c.forceNoMotion);
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ShaderKeywordSet state = keywords;
        EXPECT_EQ(MaterialApplyPass(*device, *material, *motion, state, shader, PassIndex(motion)), 0x1);
        Square(-3.0f, 1.0f);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        ASSERT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        const uint8_t* inside = &pixels[size_t(16 * kSide + 8) * 4];
        EXPECT_NEAR(int(inside[0]), c.motion, 1) << c.forceNoMotion;
        EXPECT_NEAR(int(inside[1]), c.motion, 1) << c.forceNoMotion;
        EXPECT_EQ(int(inside[3]), 255) << c.forceNoMotion;
        const uint8_t* outside = &pixels[size_t(16 * kSide + 24) * 4];
        EXPECT_EQ(int(outside[0]) + int(outside[1]) + int(outside[3]), 0) << c.forceNoMotion;
        EXPECT_EQ(capture.Count(""), 0u) << c.forceNoMotion;
    }
}
// A wall 1.4 units behind a point light, far larger than the light's range, casts into the cube map
// as the shadow code renders it (the faces' view, projection and bias, the inverted winding) together
// with a small occluder seen through the +x face. Received by the additional pass, the wall is lit
// wherever the light reaches it, through every face, but in the occluder's shadow. The bias is a
// distance along the ray from the light, so an occluder close in front of the wall still shadows it.
TEST_F(SampleLitOnGLES, APointLightsWallSeenAtAGrazingAngleDoesNotShadowItself)
{
    ShaderScript::Pass* caster = PassNamed("SHADOWCASTER");
    ShaderScript::Pass* add = PassNamed("FORWARDADD");
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(add, nullptr);
    const Vector3f lightPos(0.0f, 0.0f, -8.6f);
    const float range = 3.5f, shadowNear = 0.2f, bias = 0.05f;
    const float nearPlane = LocalShadowNearPlane(shadowNear, range), farPlane = 1.01f * range;
    ClearLights();
    SharedLightData* light = MakeLight(LightType::kPoint, lightPos, range, false);
    // A quad at depth z over [x0, x1] x [y0, y1] facing +z; `towardsLight` winds it the other way,
    // as the light's inverted winding sees its front.
    auto quad = [&](float x0, float x1, float y0, float y1, float z, bool towardsLight)
    {
        const float cw[6][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
        const float ccw[6][2] = {{x0, y0}, {x1, y1}, {x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}};
        device->ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 1));
        for (const auto& corner : towardsLight ? ccw : cw)
        {
            device->ImmediateNormal(0.0f, 0.0f, 1.0f);
            device->ImmediateVertex(corner[0], corner[1], z);
        }
        device->ImmediateEnd();
    };
    // The occluder's quad: x and half its height, and its depth.
    struct Occluder
    {
        float x0, x1, halfHeight, z;
    };
    auto render = [&](bool casters, const Occluder& occluder) -> std::vector<uint8_t>
    {
        ShadowMapJobHeader* made =
            ShadowMapJobHeader::Create(kMemTempJobAlloc, ShadowCullContext(), nullptr, nullptr);
        if (made == nullptr)
            return {};
        made->m_CascadeCount = 1;
        const bool chosen =
            ChooseShadowMapFormat(*made, LightType::kPoint, GetShadowMapDeviceCaps(GetGraphicsCaps()));
        RenderTextureDescriptor desc;
        desc.width = desc.height = 128;
        desc.colorFormat = made->m_ColorFormat;
        desc.depthFormat = kShadowDepthFormat16;
        desc.dimension = kTexDimCube;
        made->Release();
        if (!chosen || !GetGraphicsCaps().hasNativeCubeShadowMaps)
            return {};
        RenderTexture* map = Make<RenderTexture>();
        map->SetDescriptor(desc);
        TextureSetFilterMode(*map, kTexFilterPoint);
        if (!map->Create())
            return {};
        const Matrix4x4f savedView = device->GetViewMatrix();
        const Matrix4x4f savedProjection = device->GetProjectionMatrix();
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        builtins.vectors[kShadowVectorLightPositionRange] =
            Vector4f(lightPos.x, lightPos.y, lightPos.z, 1.0f / range);
        builtins.vectors[kShadowVectorLightProjectionParams] = Vector4f(
            farPlane / (nearPlane - farPlane), farPlane * nearPlane / (nearPlane - farPlane), bias, 0.97f);
        builtins.vectors[kShadowVectorLightShadowBias] = Vector4f(bias * 2.0f, 0.0f, 0.0f, 0.0f);
        builtins.dirty = 1;
        for (int face = 0; face < 6; ++face)
        {
            RenderTextureSetActive(map, 0, face, 0);
            device->Clear(kGLClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
            if (!casters)
                continue;
            Matrix4x4f view, projection;
            Vector3f direction;
            GetPointShadowFace(face, lightPos, range, shadowNear, view, projection, direction);
            device->SetProjectionMatrix(projection);
            device->SetViewMatrix(view);
            device->SetUserBackfaceMode(true);
            UseKeywords({"SHADOWS_CUBE"});
            ShaderKeywordSet state = keywords;
            MaterialApplyPass(*device, *material, *caster, state, shader, PassIndex(caster));
            quad(-8.0f, 8.0f, -8.0f, 8.0f, -10.0f, true);
            quad(occluder.x0, occluder.x1, -occluder.halfHeight, occluder.halfHeight, occluder.z, true);
            device->SetUserBackfaceMode(false);
        }
        RenderTextureSetActive(nullptr);
        device->SetProjectionMatrix(savedProjection);
        device->SetViewMatrix(savedView);
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_ShadowMapTexture"), map);
        SetupForwardAddLight(*light, 1.0f, Target(), nullptr, Defaults());
        builtins.vectors[kShadowVectorLightShadowData] = ComputeLightShadowData(100.0f, 1.0f, 40.0f, 0.0f);
        builtins.dirty = 1;
        UseKeywords({"POINT", "SHADOWS_CUBE"});
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ShaderKeywordSet state = keywords;
        MaterialApplyPass(*device, *material, *add, state, shader, PassIndex(add));
        quad(-8.0f, 8.0f, -8.0f, 8.0f, -10.0f, false);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    };
    const Occluder wallOccluder{1.0f, 1.4f, 0.3f, -9.4f};
    const std::vector<uint8_t> unshadowed = render(false, wallOccluder);
    if (unshadowed.empty())
        GTEST_SKIP() << "no depth cube map with comparison sampling on this level";
    // 0.6 in front of the wall, and 0.25 in front of it: within the reach a shift of the faces'
    // clip depth by the bias would push the occluder behind the wall.
    const Occluder occluders[] = {wallOccluder, {1.0f, 2.0f, 0.5f, -9.75f}};
    for (const Occluder& occluder : occluders)
    {
        SCOPED_TRACE(testing::Message() << "occluder at z " << occluder.z);
        const std::vector<uint8_t> shadowed = render(true, occluder);
        ASSERT_EQ(shadowed.size(), unshadowed.size());
        // Four pixels a unit; the occluder's shadow is the occluder scaled from the light's axis by
        // the wall's distance over the occluder's (x 1.75 to 2.45, y -0.525 to 0.525 for the first).
        const float scale = (lightPos.z + 10.0f) / (lightPos.z - occluder.z);
        const float shadowX0 = occluder.x0 * scale, shadowX1 = occluder.x1 * scale;
        const float shadowY = occluder.halfHeight * scale;
        int litPixels = 0, darkPixels = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const int reached = Brightness(unshadowed, x, y), got = Brightness(shadowed, x, y);
                if (reached < 12)
                    continue;
                const float wx = (float(x) + 0.5f - 16.0f) / 4.0f, wy = (float(y) + 0.5f - 16.0f) / 4.0f;
                const bool inShadow =
                    wx > shadowX0 + 0.1f && wx < shadowX1 - 0.1f && std::fabs(wy) < shadowY - 0.125f;
                const bool nearShadow =
                    wx > shadowX0 - 0.25f && wx < shadowX1 + 0.25f && std::fabs(wy) < shadowY + 0.275f;
                if (inShadow)
                {
                    EXPECT_LT(got, reached / 2) << "in the occluder's shadow at " << x << ", " << y;
                    ++darkPixels;
                }
                else if (!nearShadow)
                {
                    EXPECT_GE(got + 2, reached) << "lit wall at " << x << ", " << y;
                    ++litPixels;
                }
            }
        EXPECT_GT(litPixels, 200);
        EXPECT_GT(darkPixels, 2);
    }
}
// The legacy deferred base pass writes the world normal (0.5 + 0.5 n) and the shininess, for either
// facing of the squares, into a target whose alpha is kept.
TEST_F(SampleLitOnGLES, TheLegacyBasePassWritesTheNormalAndTheShininess)
{
    ShaderScript::Pass* base = PassNamed("PREPASSBASE");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(PassNamed("PREPASSFINAL"), nullptr);
    // The legacy deferred loop finds the sub-shader through the path its passes belong to.
    EXPECT_EQ(
        shader->GetCompiledForm()->pathSubShader[ShaderRenderingPathOfPassType(ShaderPassType::PrePassBase)],
        0);
    for (float shininess : {0.25f, 0.75f})
    {
        MaterialSetFloatProperty(*material, FastPropertyNameFromString("_Shininess"), shininess);
        RenderTexture* target = MakeColorTarget(ColorRGBAf(0, 0, 0, 0));
        ASSERT_NE(target, nullptr);
        RenderTextureSetActive(target);
        ShaderKeywordSet state = keywords;
        EXPECT_EQ(MaterialApplyPass(*device, *material, *base, state, shader, PassIndex(base)), 0x3);
        Square(-3.0f, 1.0f);
        Square(1.0f, -1.0f);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        ASSERT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        RenderTextureSetActive(nullptr);
        for (int x : {8, 24})
        {
            const float normalZ = x < 16 ? 1.0f : -1.0f;
            const float expected[4] = {0.5f, 0.5f, 0.5f + 0.5f * normalZ, shininess};
            const uint8_t* p = &pixels[size_t(16 * kSide + x) * 4];
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(float(p[c]), expected[c] * 255.0f, 2.0f)
                    << "shininess " << shininess << " x " << x << " channel " << c;
        }
        const uint8_t* outside = &pixels[size_t(16 * kSide + 16) * 4];
        EXPECT_EQ(int(outside[0]) + outside[1] + outside[2] + outside[3], 0) << "between the squares";
    }
}

// The legacy deferred final pass lights the squares from the light buffer at the pixel, with the
// ambient in gamma space as the forward base pass has it: diffuse x (ambient + light) + highlight
// colour x highlight. An LDR buffer holds exp2 of minus the diffuse light in RGB and minus the
// highlight in A; with DUREZ_HDR_ON the buffer is the camera's HDR format holding the light itself
// (where an LDR reading would take full light for none and none for full light).
TEST_F(SampleLitOnGLES, TheLegacyFinalPassLightsFromTheLightBufferInEitherEncoding)
{
    ShaderScript::Pass* final = PassNamed("PREPASSFINAL");
    ASSERT_NE(final, nullptr);
    struct Case
    {
        bool hdr;
        float ambient;
        float light[3];
        float highlight;
        float specular;
    };
    const Case cases[] = {
        {false, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},   {false, 0.0f, {0.5f, 0.5f, 0.5f}, 0.0f, 0.0f},
        {false, 0.3f, {0.25f, 0.5f, 0.75f}, 0.0f, 0.0f}, {false, 0.0f, {0.4f, 0.4f, 0.4f}, 0.3f, 0.5f},
        {false, 0.2f, {0.3f, 0.3f, 0.3f}, 0.5f, 0.2f},   {true, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
        {true, 0.0f, {0.5f, 0.5f, 0.5f}, 0.0f, 0.0f},    {true, 0.3f, {0.25f, 0.5f, 0.75f}, 0.0f, 0.0f},
        {true, 0.2f, {0.3f, 0.3f, 0.3f}, 0.5f, 0.2f},    {true, 0.0f, {1.0f, 0.9f, 0.6f}, 0.0f, 0.0f},
    };
    const float diffuse[3] = {0.8f, 0.6f, 0.4f};
    const ShaderKeywordSet ldr = keywords;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.hdr ? "HDR" : "LDR") << " ambient " << c.ambient << " light " << c.light[0] << " "
                     << c.light[1] << " " << c.light[2] << " highlight " << c.highlight);
        SetUpBasePass(std::pow((c.ambient + 0.055f) / 1.055f, 2.4f));
        MaterialSetColor(*material, FastPropertyNameFromString("_SpecColor"),
                         ColorRGBAf(c.specular, c.specular, c.specular, 1.0f));
        const ColorRGBAf stored = c.hdr ? ColorRGBAf(c.light[0], c.light[1], c.light[2], c.highlight)
                                        : ColorRGBAf(std::exp2(-c.light[0]), std::exp2(-c.light[1]),
                                                     std::exp2(-c.light[2]), std::exp2(-c.highlight));
        RenderTexture* buffer = MakeColorTarget(stored, c.hdr ? kRTFormatDefaultHDR : kRTFormatARGB32);
        if (buffer == nullptr && c.hdr)
            GTEST_SKIP() << "no HDR render texture on this level";
        ASSERT_NE(buffer, nullptr);
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_LightBuffer"), buffer);
        keywords = ldr;
        if (c.hdr)
            ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate("DUREZ_HDR_ON"));
        const std::vector<uint8_t> pixels = Draw(*final);
        for (int x : {8, 24})
        {
            const uint8_t* p = &pixels[size_t(16 * kSide + x) * 4];
            for (int ch = 0; ch < 3; ++ch)
            {
                const float expected =
                    std::min(1.0f, diffuse[ch] * (c.ambient + c.light[ch]) + c.specular * c.highlight);
                EXPECT_NEAR(float(p[ch]), expected * 255.0f, 3.0f) << "x " << x << " channel " << ch;
            }
        }
        EXPECT_EQ(Brightness(pixels, 16, 16), 0) << "between the squares";
    }
}
} // namespace

// The meta pass lays the object out in its lightmap UV space: with the realtime layout the second
// texture coordinates placed by durez_DynamicLightmapST, with the baked one the first placed by
// durez_LightmapST. The albedo control writes the colour (clamped to durez_MaxOutputValue) with
// alpha 1, the emission control the linear emission colour; texels outside stay cleared.
TEST_F(SampleLitOnGLES, TheMetaPassDrawsTheColourIntoTheObjectsLightmapRectangle)
{
    ShaderScript::Pass* meta = PassNamed("META");
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(int32_t(meta->passType), 11);
    MaterialSetColor(*material, FastPropertyNameFromString("_Color"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    MaterialSetColor(*material, FastPropertyNameFromString("_EmissionColor"),
                     ColorRGBAf(0.0f, 0.5f, 1.0f, 1.0f));
    Matrix4x4f projection;
    Matrix4x4SetOrtho(projection, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device->SetProjectionMatrix(projection);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    device->SetViewMatrix(identity);
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    globals.SetFloat(FastPropertyNameFromString("durez_OneOverOutputBoost"), 1.0f);
    globals.SetFloat(FastPropertyNameFromString("durez_MaxOutputValue"), 0.97f);
    globals.SetFloat(FastPropertyNameFromString("durez_UseLinearSpace"), 1.0f);
    const Vector4f realtimeST(0.5f, 0.25f, 0.5f, 0.0f); // x 16..31, y 0..7 of 32
    const Vector4f bakedST(0.25f, 0.5f, 0.0f, 0.5f);    // x 0..7, y 16..31
    device->GetBuiltinParamValues().vectors[65] = bakedST;
    device->GetBuiltinParamValues().vectors[66] = realtimeST;
    struct Case
    {
        Vector4f vertexControl;
        Vector4f fragmentControl;
        int insideX, insideY, outsideX, outsideY;
        Rgba colour;
    };
    const Case cases[] = {
        {{0, 1, 0, 0}, {1, 0, 0, 0}, 24, 4, 4, 24, {247, 128, 0, 255}},
        {{1, 0, 0, 0}, {1, 0, 0, 0}, 4, 24, 24, 4, {247, 128, 0, 255}},
        {{0, 1, 0, 0}, {0, 1, 0, 0}, 24, 4, 4, 24, {0, 128, 255, 255}},
    };
    for (const Case& c : cases)
    {
        globals.SetVector(FastPropertyNameFromString("durez_MetaVertexControl"), c.vertexControl.x,
                          c.vertexControl.y, 0, 0);
        globals.SetVector(FastPropertyNameFromString("durez_MetaFragmentControl"), c.fragmentControl.x,
                          c.fragmentControl.y, 0, 0);
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ShaderKeywordSet state = keywords;
        // Position and both texture coordinates.
        EXPECT_EQ(MaterialApplyPass(*device, *material, *meta, state, shader, PassIndex(meta)), 0x31);
        // A unit quad whose two UV sets both span 0..1.
        const float corners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
        device->ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 4) | (1u << 5));
        for (const auto& corner : corners)
        {
            device->ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
            device->ImmediateTexCoord(1, corner[0], corner[1], 0.0f);
            device->ImmediateVertex(corner[0] * 3.0f, corner[1] * 3.0f, 0.5f);
        }
        device->ImmediateEnd();
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        ASSERT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        EXPECT_TRUE(PixelNear(&pixels[size_t(c.insideY * kSide + c.insideX) * 4], c.colour, 2));
        EXPECT_TRUE(PixelNear(&pixels[size_t(c.outsideY * kSide + c.outsideX) * 4], {0, 0, 0, 0}, 0));
    }
}
