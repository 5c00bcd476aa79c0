// The GI debug views drawn on the OpenGL ES device (surfaceless EGL, the software rasteriser) with
// the three debug shaders of Tools/Shaders, read back as the player reads them and registered by
// name as the data builder registers always-included shaders: the framed texture decoded by its
// kind, the renderer layout placed at its lightmap UVs, and the wire box. ctest runs the file at
// each driver level.
//
// Set-up: a 64 x 64 screen cleared to (10, 20, 30); the views draw from the viewport's origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GI/Enlighten/Manager/GIDebugViews.h"
#include "Runtime/GI/Enlighten/Textures/GITextureType.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESDevice.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kSide = 64;
constexpr int kTextureWidth = 16;
constexpr int kTextureHeight = 8;
const char* g_ShaderFile = nullptr;

bool DescribeDebugShader(DescribedShaderAsset& asset, std::string& error)
{
    const std::string path = std::string(SAMPLE_SHADERS) + "/" + g_ShaderFile;
    std::ifstream in(path, std::ios::binary);
    const std::string json{std::istreambuf_iterator<char>(in), {}};
    return ParseShaderDescription(json, ShaderFileLoaderBeside(path), asset, error);
}

// The texel of the test texture at (x, y): a gradient with an alpha that changes along x.
void TexelAt(int x, int y, uint8_t (&texel)[4])
{
    texel[0] = uint8_t(x * 16);
    texel[1] = uint8_t(y * 32);
    texel[2] = 128;
    texel[3] = uint8_t(64 + x * 8);
}

float LinearToGamma(float c)
{
    return std::max(1.055f * std::pow(std::max(c, 0.0f), 1.0f / 2.4f) - 0.055f, 0.0f);
}

class GIDebugViewOnGLES : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_Gles.Install();
        if (HasFatalFailure())
            return;
        m_Mapper = NewManagerObject<ScriptMapper>();
        ASSERT_NE(m_Mapper, nullptr);
        SetManagerInContext(kManagerScriptMapper, m_Mapper);
        m_Player = NewManagerObject<PlayerSettings>();
        ASSERT_NE(m_Player, nullptr);
        SetManagerInContext(kManagerPlayerSettings, m_Player);
        const struct
        {
            const char* file;
            const char* name;
        } kShaders[] = {{"gi-debug-texture-uv.json", kGIDebugTextureUVShader},
                        {"unlit-color.json", kGIDebugUnlitColorShader},
                        {"gi-debug-uv1s-as-positions.json", kGIDebugUV1sAsPositionsShader}};
        for (const auto& s : kShaders)
        {
            g_ShaderFile = s.file;
            Shader* shader = m_Gles.ReadBackShader(&DescribeDebugShader);
            g_ShaderFile = nullptr;
            ASSERT_NE(shader, nullptr) << s.file;
            EXPECT_STREQ(shader->GetName(), s.name);
            ASSERT_TRUE(shader->IsSupported()) << s.file;
            NameToObjectMapInsert(m_Mapper->GetShaders(), PPtr<Shader>(shader), core::string(s.name));
        }
        NameToObjectMapRebuild(m_Mapper->GetShaders());
    }
    void TearDown() override
    {
        for (GIDebugMaterial which :
             {GIDebugMaterial::kTextureUV, GIDebugMaterial::kUnlitColor, GIDebugMaterial::kUV1sAsPositions})
            if (Material* material = GetGIDebugMaterialIfMade(which))
                DestroyObjectImmediately(material, true);
        if (m_Mapper != nullptr)
            NameToObjectMapDestroy(m_Mapper->GetShaders());
        m_Gles.Uninstall();
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        SetManagerInContext(kManagerScriptMapper, nullptr);
        ClearGlobalShaderProperties();
        EngineTest::TearDown();
    }

    Texture2D* GradientTexture()
    {
        Texture2D* texture = m_Gles.Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(kTextureWidth, kTextureHeight, kTexFormatRGBA32, 0, 1, 1));
        uint8_t* texels = texture->GetSharedData()->imageData.data();
        for (int y = 0; y < kTextureHeight; ++y)
            for (int x = 0; x < kTextureWidth; ++x)
            {
                uint8_t texel[4];
                TexelAt(x, y, texel);
                std::copy(texel, texel + 4, texels + size_t(y * kTextureWidth + x) * 4);
            }
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        return texture;
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kSide + x) * 4];
    }
    static ::testing::AssertionResult Near(const uint8_t* pixel, const float (&rgb)[3], int tolerance)
    {
        for (int c = 0; c < 3; ++c)
        {
            const int want = int(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f));
            if (std::abs(int(pixel[c]) - want) > tolerance)
                return ::testing::AssertionFailure()
                       << "channel " << c << ": " << int(pixel[c]) << " instead of " << want << " ("
                       << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]) << ")";
        }
        return ::testing::AssertionSuccess();
    }

    canvasgles::CanvasGLESDevice m_Gles{kSide};
    ScriptMapper* m_Mapper = nullptr;
    PlayerSettings* m_Player = nullptr;
};

// At scale 0 the texture is drawn at its own size at (5, 5) inside the native-size frame at (4, 4),
// each texel shown as its kind decodes it: as it is, RGBM (x times alpha times the colour) where the
// device does not sample shared-exponent texels, and the linear kinds converted for a gamma frame.
TEST_F(GIDebugViewOnGLES, TheNativeSizeViewShowsEachTexelDecodedByItsKindInItsFrame)
{
    Texture2D* texture = GradientTexture();
    ASSERT_NE(texture, nullptr);
    const struct
    {
        int32_t kind;
        int32_t colorSpace;
        bool hdr; // irradiance: RGBM decoded where shared-exponent texels are not sampled
        bool gammaConverted;
    } kCases[] = {
        {GITextureInputWorkspace, 0, false, false}, {GITextureIrradiance, 0, true, true},
        {GITextureIrradiance, 1, true, false},      {GITextureEmissiveFP16, 0, false, true},
        {GITextureEmissiveFP16, 1, false, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " colour space " << c.colorSpace);
        m_Player->m_ActiveColorSpace = c.colorSpace;
        const std::vector<uint8_t> pixels = m_Gles.DrawAndRead(
            [&](GfxDevice&) { DrawGITextureDebugView(texture, nullptr, nullptr, c.kind, 0.0f); });
        const float frame[3] = {kGIDebugNativeSizeFrameColor.r, kGIDebugNativeSizeFrameColor.g,
                                kGIDebugNativeSizeFrameColor.b};
        for (auto [x, y] : {std::pair{4, 4}, std::pair{4 + kTextureWidth + 1, 4 + kTextureHeight + 1},
                            std::pair{4, 4 + kTextureHeight + 1}})
            EXPECT_TRUE(Near(At(pixels, x, y), frame, 2)) << "frame at " << x << ", " << y;
        const float background[3] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f};
        EXPECT_TRUE(Near(At(pixels, 4 + kTextureWidth + 2, 4), background, 0)) << "nothing beyond the frame";
        const bool rgbm = c.hdr && !IsRGB9e5SupportedForGI();
        for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 2}, std::pair{15, 7}, std::pair{9, 4}})
        {
            uint8_t texel[4];
            TexelAt(x, y, texel);
            float want[3];
            for (int ch = 0; ch < 3; ++ch)
            {
                float v = float(texel[ch]) / 255.0f;
                if (rgbm)
                    v *= 5.0f * float(texel[3]) / 255.0f;
                want[ch] = c.gammaConverted ? LinearToGamma(v) : v;
            }
            EXPECT_TRUE(Near(At(pixels, 5 + x, 5 + y), want, 3)) << "texel " << x << ", " << y;
        }
    }
}

// The layout pass places each vertex at its lightmap UV through the scale-offset (the realtime
// layout from the second UVs) and draws in its colour over what is there; the colour pass draws
// in its colour where the geometry is.
TEST_F(GIDebugViewOnGLES, TheLayoutPassDrawsAtTheUVsAndTheColourPassAtThePositions)
{
    GfxDevice& device = m_Gles.Device();
    Matrix4x4f projection;
    Matrix4x4SetOrtho(projection, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    const float background[3] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f};
    const float alpha = kGIDebugOverlayColor.a;
    const float overlay[3] = {
        kGIDebugOverlayColor.r * alpha + background[0] * (1.0f - alpha),
        kGIDebugOverlayColor.g * alpha + background[1] * (1.0f - alpha),
        kGIDebugOverlayColor.b * alpha + background[2] * (1.0f - alpha),
    };
    for (int32_t realtimeLayout : {1, 0})
    {
        SCOPED_TRACE(realtimeLayout != 0 ? "realtime layout" : "baked layout");
        const std::vector<uint8_t> pixels = m_Gles.DrawAndRead(
            [&](GfxDevice&)
            {
                device.SetViewport(RectInt{0, 0, kSide, kSide});
                device.SetProjectionMatrix(projection);
                device.SetViewMatrix(identity);
                device.SetWorldMatrix(identity);
                int32_t pass = -1;
                // The unit square's UVs scaled to its lower-left quarter and moved up by a quarter.
                SetupUV1sAsPositionsPass(pass, kGIDebugOverlayColor, Vector4f(0.5f, 0.5f, 0.0f, 0.25f),
                                         realtimeLayout);
                ASSERT_NE(pass, -1);
                device.ImmediateBegin(GfxPrimitiveType::Quads, (1u << 0) | (1u << 4));
                for (auto [u, v] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 0.0f}, std::pair{1.0f, 1.0f},
                                    std::pair{0.0f, 1.0f}})
                {
                    device.ImmediateTexCoordAll(u, v, 0.0f);
                    // Positions far off the screen: only the UVs place the layout.
                    device.ImmediateVertex(5.0f + u, 5.0f + v, 0.0f);
                }
                device.ImmediateEnd();
            });
        // UV (0..1) → (0..0.5, 0.25..0.75) of the viewport: pixels x 0..31, y 16..47.
        EXPECT_TRUE(Near(At(pixels, 8, 24), overlay, 2)) << "inside the placed layout";
        EXPECT_TRUE(Near(At(pixels, 30, 46), overlay, 2)) << "inside the placed layout";
        EXPECT_TRUE(Near(At(pixels, 40, 24), background, 0)) << "right of the layout";
        EXPECT_TRUE(Near(At(pixels, 8, 8), background, 0)) << "below the layout";
        EXPECT_TRUE(Near(At(pixels, 8, 56), background, 0)) << "above the layout";
    }

    // The wire box draws its edges in the overlay colour through the colour pass.
    device.SetViewport(RectInt{0, 0, kSide, kSide});
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    const std::vector<uint8_t> box = m_Gles.DrawAndRead(
        [&](GfxDevice&) { DrawWireBounds(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.25f, 0.25f, 0.0f)); });
    // Seen along z, a box without depth draws its front and back edges on one line: blended twice.
    const float twice[3] = {
        kGIDebugOverlayColor.r * alpha + overlay[0] * (1.0f - alpha),
        kGIDebugOverlayColor.g * alpha + overlay[1] * (1.0f - alpha),
        kGIDebugOverlayColor.b * alpha + overlay[2] * (1.0f - alpha),
    };
    int drawn = 0;
    for (int x = 0; x < kSide; ++x)
        drawn += Near(At(box, x, 16), twice, 2) || Near(At(box, x, 15), twice, 2) ? 1 : 0;
    EXPECT_GE(drawn, 28) << "the bottom edge spans x 16..48 at y 16";
    EXPECT_LE(drawn, 34) << "and no further";
    EXPECT_TRUE(Near(At(box, 32, 32), background, 0)) << "the box is drawn as edges only";
}
} // namespace
