// The video decode material and the output drawing on the OpenGL ES device (surfaceless EGL, the
// software rasteriser): "Hidden/VideoDecode" of Tools/Shaders stored, read back and registered by
// name as the player finds it; its passes found ignoring case; the YUV pass against the CPU
// conversion; the composite quad with its 3D layouts and opacity; a placed quad in a render
// texture; the six faces of a cube map cut from a horizontal cross.
//
// Tolerance: 8-bit channels within 2 of the expected colour for flat areas (nearest sampling of
// flat cells), 3 for the YUV conversion (the shader's float arithmetic against the integer routine).

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "Modules/Video/Public/VideoOutputRendering.h"
#include "Modules/Video/Public/VideoYuvConversion.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
constexpr int kSide = 16;

class VideoDecodeOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide, true);
        if (HasFatalFailure())
            return;
        ExemptMemoryLabelFromThisTest(kMemVideo);
    }
    void TearDown() override
    {
        RenderTextureSetActive(nullptr);
        ReleaseVideoDecodeMaterial();
        StopDevice(false);
    }
    bool Register()
    {
        Shader* shader = LoadSampleShader("video-decode.json", kVideoDecodeShaderName);
        if (shader == nullptr)
            return false;
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(shader->GetName()));
        NameToObjectMapRebuild(mapper->GetShaders());
        return true;
    }
    // A texture of width x height pixels from the colour function, point-sampled and clamped.
    template <class F>
    Texture2D* MakeTexture(int width, int height, F color)
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1));
        uint8_t* texels = texture->GetSharedData()->imageData.data();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const Rgba c = color(x, y);
                uint8_t* p = texels + size_t(y * width + x) * 4;
                p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
            }
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        return texture;
    }
    RenderTexture* MakeTarget(int width, int height, int dimension = kTexDim2D)
    {
        RenderTexture* texture = Make<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = width;
        desc.height = height;
        desc.depthFormat = kDepthFormatNone;
        desc.dimension = dimension;
        texture->SetDescriptor(desc);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    std::vector<uint8_t> Read(RenderTexture* target, int width, int height, int face = 0)
    {
        RenderTextureSetActive(target, 0, target->GetDimension() == kTexDimCube ? face : -1, 0);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, width, height, pixels.data(), width, height, 0, 0));
        return pixels;
    }
    void Clear(RenderTexture* target, const ColorRGBAf& color)
    {
        RenderTextureSetActive(target);
        device->SetViewport(RectInt{0, 0, target->GetDataWidth(), target->GetDataHeight()});
        device->Clear(kGLClearAll, color, 1.0f, 0);
    }
    // The unit square over the whole active target.
    void UnitSquare()
    {
        Matrix4x4f identity, ortho;
        Matrix4x4fSetIdentity(identity);
        Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device->SetWorldMatrix(identity);
        device->SetProjectionMatrix(ortho);
        device->SetViewMatrix(identity);
    }
};

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 0};

TEST_F(VideoDecodeOnGLES, EveryPassIsFoundIgnoringCaseAndAMissingOneIsLogged)
{
    LogCapture capture;
    ASSERT_TRUE(Register());
    Material* material = GetVideoDecodeMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(IsVideoDecodeMaterialAvailable());
    for (int pass = 0; pass < kVideoDecodePassCount; ++pass)
        EXPECT_EQ(GetVideoDecodePass(VideoDecodePass(pass)).passIndex, pass) << kVideoDecodePassNames[pass];
    EXPECT_EQ(GetVideoCompositePass().passIndex, 7);
    EXPECT_EQ(FindVideoDecodePass(*material, "composite_rgba_to_rgba"), 7);
    EXPECT_EQ(FindVideoDecodePass(*material, "FLIP_RGBA_TO_RGBA"), 3);
    EXPECT_EQ(capture.Count("Could not find video decode shader pass"), 0u);
    EXPECT_EQ(FindVideoDecodePass(*material, "Flip_RGBA_To_RGBX"), -1);
    EXPECT_EQ(capture.Count(
                  "Could not find video decode shader pass Flip_RGBA_To_RGBX in shader Hidden/VideoDecode"),
              1u);
}

TEST_F(VideoDecodeOnGLES, WithoutTheShaderTheMaterialIsMissingAndNothingDraws)
{
    LogCapture capture;
    EXPECT_EQ(GetVideoDecodeMaterial(), nullptr);
    EXPECT_EQ(capture.Count("Could not find material Hidden/VideoDecode"), 1u);
    EXPECT_FALSE(IsVideoDecodeMaterialAvailable());
    EXPECT_EQ(GetVideoCompositePass().passIndex, -1);
    Texture2D* texture = MakeTexture(2, 2, [](int, int) { return kRed; });
    EXPECT_FALSE(VideoCompositeDraw(*texture, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1.0f, 0));
    EXPECT_FALSE(VideoDecodeBlit(kVideoPassYCbCrToRGB1, texture, MakeTarget(4, 4), texture, texture));
}

// A script may set the decode material's shader to null: from then on the material is refused
// (logged at each lookup), nothing draws with it, and the target keeps what it held.
TEST_F(VideoDecodeOnGLES, AMaterialThatLostItsShaderIsRefusedAndDrawsNothing)
{
    LogCapture capture;
    ASSERT_TRUE(Register());
    Material* material = GetVideoDecodeMaterial();
    ASSERT_NE(material, nullptr);
    Texture2D* texture = MakeTexture(2, 2, [](int, int) { return kRed; });
    RenderTexture* target = MakeTarget(4, 4);
    ASSERT_TRUE(VideoDecodeBlit(kVideoPassFlipRGBAToRGBA, texture, target, nullptr, nullptr));
    EXPECT_TRUE(PixelNear(Read(target, 4, 4).data(), kRed, 2));

    MaterialSetShader(*material, nullptr);
    EXPECT_EQ(GetVideoDecodeMaterial(), nullptr);
    EXPECT_EQ(capture.Count("Material Hidden/VideoDecode contains no shader."), 1u);
    EXPECT_EQ(GetVideoDecodeMaterial(), nullptr);
    EXPECT_EQ(capture.Count("Material Hidden/VideoDecode contains no shader."), 2u);
    EXPECT_FALSE(IsVideoDecodeMaterialAvailable());
    EXPECT_EQ(GetVideoDecodePass(kVideoPassFlipRGBAToRGBA).passIndex, -1);
    EXPECT_EQ(GetVideoCompositePass().passIndex, -1);
    Texture2D* green = MakeTexture(2, 2, [](int, int) { return kGreen; });
    EXPECT_FALSE(VideoDecodeBlit(kVideoPassFlipRGBAToRGBA, green, target, nullptr, nullptr));
    EXPECT_FALSE(VideoCompositeDraw(*green, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1.0f, 0));
    EXPECT_TRUE(PixelNear(Read(target, 4, 4).data(), kRed, 2)) << "the refused blit drew";
    EXPECT_EQ(capture.Count("Shader Hidden/VideoDecode in material"), 0u);
}

TEST_F(VideoDecodeOnGLES, TheYuvPassMatchesTheCpuConversion)
{
    ASSERT_TRUE(Register());
    constexpr int kW = 8, kH = 8;
    // Planes of full size (the chroma sampled at the same texel), each value in every channel.
    std::vector<uint8_t> y(kW * kH), u(kW * kH), v(kW * kH);
    for (int i = 0; i < kW * kH; ++i)
    {
        y[size_t(i)] = uint8_t(16 + (i * 29) % 220);
        u[size_t(i)] = uint8_t(40 + (i * 53) % 180);
        v[size_t(i)] = uint8_t(30 + (i * 71) % 190);
    }
    auto plane = [&](const std::vector<uint8_t>& p)
    {
        return MakeTexture(kW, kH,
                           [&](int x, int row)
                           {
                               const int value = p[size_t(row * kW + x)];
                               return Rgba{value, value, value, 255};
                           });
    };
    Texture2D* yTexture = plane(y);
    Texture2D* uTexture = plane(u);
    Texture2D* vTexture = plane(v);
    RenderTexture* target = MakeTarget(kW, kH);
    ASSERT_TRUE(VideoDecodeBlit(kVideoPassYCbCrToRGB1, yTexture, target, uTexture, vTexture));
    const std::vector<uint8_t> pixels = Read(target, kW, kH);
    for (int row = 0; row < kH; ++row)
        for (int x = 0; x < kW; ++x)
        {
            const size_t i = size_t(row * kW + x);
            uint8_t expected[4];
            ConvertYuvRowScalar(&y[i], &u[i], &v[i], nullptr, 0, 1, expected);
            // The scalar routine shares chroma between pixel pairs: feed it one pixel at a time.
            EXPECT_TRUE(PixelNear(&pixels[i * 4], Rgba{expected[0], expected[1], expected[2], 255}, 3))
                << x << "," << row;
        }
}

TEST_F(VideoDecodeOnGLES, TheCompositeQuadDrawsTheLayoutsHalfAndItsOpacity)
{
    ASSERT_TRUE(Register());
    // Left half red, right half green; lower half blue-tinted for the over-under case.
    Texture2D* sideBySide = MakeTexture(2, 1, [](int x, int) { return x == 0 ? kRed : kGreen; });
    Texture2D* overUnder = MakeTexture(1, 2, [](int, int y) { return y == 0 ? kBlue : kGreen; });
    RenderTexture* target = MakeTarget(kSide, kSide);
    struct Case
    {
        Texture2D* texture;
        int layout;
        Rgba left, right, bottom, top;
    } cases[] = {
        {sideBySide, 0, kRed, kGreen, kRed, kRed},
        {sideBySide, 1, kRed, kRed, kRed, kRed},
        {overUnder, 0, kGreen, kGreen, kBlue, kGreen}, // row 8 is in the upper half
        {overUnder, 2, kGreen, kGreen, kGreen, kGreen},
    };
    for (const Case& c : cases)
    {
        Clear(target, ColorRGBAf(0, 0, 0, 0));
        UnitSquare();
        ASSERT_TRUE(VideoCompositeDraw(*c.texture, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1.0f, c.layout));
        const std::vector<uint8_t> pixels = Read(target, kSide, kSide);
        auto at = [&](int x, int y) { return &pixels[size_t(y * kSide + x) * 4]; };
        EXPECT_TRUE(PixelNear(at(2, 8), c.left, 2)) << "layout " << c.layout;
        EXPECT_TRUE(PixelNear(at(13, 8), c.right, 2)) << "layout " << c.layout;
        EXPECT_TRUE(PixelNear(at(2, 2), c.bottom, 2)) << "layout " << c.layout;
        EXPECT_TRUE(PixelNear(at(2, 13), c.top, 2)) << "layout " << c.layout;
    }
    // Half opacity over white blends halfway.
    Clear(target, ColorRGBAf(1, 1, 1, 1));
    UnitSquare();
    ASSERT_TRUE(VideoCompositeDraw(*sideBySide, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0.5f, 0));
    const std::vector<uint8_t> pixels = Read(target, kSide, kSide);
    EXPECT_TRUE(PixelNear(&pixels[size_t(8 * kSide + 2) * 4], Rgba{255, 128, 128, 191}, 2));
}

TEST_F(VideoDecodeOnGLES, AFittedQuadIsCentredInTheClearedTarget)
{
    ASSERT_TRUE(Register());
    Texture2D* texture = MakeTexture(2, 2, [](int, int) { return kRed; });
    RenderTexture* target = MakeTarget(kSide, kSide);
    Clear(target, ColorRGBAf(0, 1, 0, 1));
    // A 2:1 video fitted horizontally into the square target: 16 x 8, from row 4 to row 11.
    const VideoQuadRect quad = PlaceVideoQuad(32, 16, kSide, kSide, 2);
    RenderTextureSetActive(nullptr);
    EXPECT_EQ(quad.width, 16.0f);
    EXPECT_EQ(quad.height, 8.0f);
    EXPECT_EQ(quad.y, 4.0f);
    ASSERT_TRUE(DrawVideoQuad(*texture, target, true, quad, kSide, kSide, 0.0f, 1.0f, 0));
    EXPECT_EQ(GetActiveRenderTexture(), nullptr) << "the previous target is active again";
    const std::vector<uint8_t> pixels = Read(target, kSide, kSide);
    auto at = [&](int x, int y) { return &pixels[size_t(y * kSide + x) * 4]; };
    EXPECT_TRUE(PixelNear(at(8, 2), kBlack, 0)) << "cleared to (0, 0, 0, 0)";
    EXPECT_TRUE(PixelNear(at(8, 5), kRed, 2));
    EXPECT_TRUE(PixelNear(at(8, 10), kRed, 2));
    EXPECT_TRUE(PixelNear(at(8, 13), kBlack, 0));
}

TEST_F(VideoDecodeOnGLES, ACubeMapGetsEachFaceFromItsCellOfTheHorizontalCross)
{
    ASSERT_TRUE(Register());
    // A 4 x 3 cell picture, one texel a cell, each cell its own colour.
    auto cellColor = [](int column, int row) { return Rgba{column * 60 + 20, row * 100 + 20, 200, 255}; };
    Texture2D* texture = MakeTexture(4, 3, cellColor);
    RenderTexture* cube = MakeTarget(8, 8, kTexDimCube);
    ASSERT_TRUE(DrawVideoCube(*texture, *cube, 4, 3));
    const VideoCubeLayout layout = ChooseVideoCubeLayout(4, 3);
    ASSERT_EQ(layout.kind, VideoCubeLayout::kHorizontalCross);
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<uint8_t> pixels = Read(cube, 8, 8, face);
        EXPECT_TRUE(PixelNear(&pixels[size_t(4 * 8 + 4) * 4],
                              cellColor(layout.cells[face][0], layout.cells[face][1]), 2))
            << "face " << face;
    }
}
} // namespace
