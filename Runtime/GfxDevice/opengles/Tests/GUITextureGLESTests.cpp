// GUI texture rectangles drawn on the OpenGL ES device (surfaceless EGL, the software rasteriser)
// through the built-in "Hidden/Internal-GUITexture" material, stored, read back and registered with
// the script mapper as every data folder carries it: a plain quad tinted by its colour, a nine-slice
// grid whose borders keep their size, a rectangle snapped to whole pixels, and the pass rules.
//
// Set-up: a 32 x 32 back buffer whose GUI points are its pixels (origin top left, y down); textures
// are point-sampled, so pixel centres never fall on a texel edge. Read-backs are bottom row first.
//
// Tolerance: every 8-bit channel read back lies within 2 of the value it should show.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kSide = 32;
constexpr int kTolerance = 2;
const Rgba kBackground{10, 20, 30, 255};

class GUITextureOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide, true);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RegisterGUITextureShader());
        Matrix4x4f projection, inverse, identity;
        Matrix4x4SetOrtho(projection, 0.0f, float(kSide), float(kSide), 0.0f, -1.0f, 100.0f);
        ASSERT_TRUE(Matrix4x4Invert(projection, inverse));
        Matrix4x4fSetIdentity(identity);
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(identity);
        SetGUIProjection(projection, inverse);
        SetGUITargetSize(Vector2f(float(kSide), float(kSide)));
    }
    void TearDown() override
    {
        RenderTextureSetActive(nullptr);
        if (Material* material = GetGUITextureMaterial())
            DeleteObjectInternal(material);
        ClearGUITextureMaterials();
        ResetGUIDrawingState();
        StopDevice(false);
    }
    bool RegisterGUITextureShader() { return RegisterShader(&BuildInternalGUITextureShader) != nullptr; }
    // A built-in shader stored, read back and registered under its name.
    Shader* RegisterShader(bool (*build)(DescribedShaderAsset&, std::string&))
    {
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!build(asset, error) || !BuildShaderBlobTable(asset.programs, table))
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        Shader* written = Make<Shader>();
        *written->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        Shader* shader = Make<Shader>();
        if (!ReadObjectFromMemory(*shader, stored, 0))
            return nullptr;
        shader->AwakeFromLoad(kAwakeFromCode);
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(shader->GetName()));
        NameToObjectMapRebuild(mapper->GetShaders());
        return shader;
    }
    // The GUI clip texture: alpha 255 inside and, with `border`, 0 on its one-texel border
    // (point-sampled and clamped), its inner 14 texels over the visible rect (8, 4, 16, 20).
    void InstallClipTexture(bool border)
    {
        Texture2D* clip = Make<Texture2D>();
        ASSERT_TRUE(clip->InitTexture(16, 16, kTexFormatAlpha8, 0, 1, 1));
        uint8_t* texels = clip->GetSharedData()->imageData.data();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                texels[y * 16 + x] = (border && (x == 0 || y == 0 || x == 15 || y == 15)) ? 0 : 255;
        clip->GetSettings().m_FilterMode = kTexFilterPoint;
        clip->GetSettings().m_WrapU = clip->GetSettings().m_WrapV = kTexWrapClamp;
        clip->UploadTexture(0);
        GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString("_GUIClipTexture"), clip);
        Matrix4x4f matrix;
        Matrix4x4fSetIdentity(matrix);
        matrix.Get(0, 0) = 0.875f / 16.0f;
        matrix.Get(1, 1) = 0.875f / 20.0f;
        matrix.Get(0, 3) = 0.0625f - 8.0f * matrix.Get(0, 0);
        matrix.Get(1, 3) = 0.0625f - 4.0f * matrix.Get(1, 1);
        matrix.Get(2, 2) = 0.0f;
        matrix.Get(2, 3) = 1.0f;
        int index = -1;
        ASSERT_TRUE(FindBuiltinMatrixParam("durez_GUIClipTextureMatrix", index));
        device->GetBuiltinParamValues().matrices[index] = matrix;
        device->GetBuiltinParamValues().dirty = 1;
    }
    Material* MaterialOf(bool (*build)(DescribedShaderAsset&, std::string&), const char* name)
    {
        Shader* shader = RegisterShader(build);
        if (shader == nullptr)
            return nullptr;
        EXPECT_STREQ(shader->GetName(), name);
        Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        if (material != nullptr)
            produced.push_back(material);
        return material;
    }
    // A side x side point-sampled texture: `border` on the texels within `width` of an edge, `inside`
    // elsewhere.
    Texture2D* MakeTexture(int side, int width, const Rgba& border, const Rgba& inside)
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(side, side, kTexFormatRGBA32, 0, 1, 1));
        uint8_t* texels = texture->GetSharedData()->imageData.data();
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const bool edge = x < width || y < width || x >= side - width || y >= side - width;
                const Rgba& t = edge ? border : inside;
                uint8_t* p = texels + size_t(y * side + x) * 4;
                p[0] = uint8_t(t.r), p[1] = uint8_t(t.g), p[2] = uint8_t(t.b), p[3] = uint8_t(t.a);
            }
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        return texture;
    }
    void Clear()
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f), 1.0f, 0);
    }
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    // The pixel at GUI column x, GUI row y (rows counted from the top).
    static ::testing::AssertionResult At(const std::vector<uint8_t>& pixels, int x, int y,
                                         const Rgba& expected)
    {
        return PixelNear(&pixels[size_t((kSide - 1 - y) * kSide + x) * 4], expected, kTolerance);
    }
};

TEST_F(GUITextureOnGLES, AQuadCoversItsRectTintedByItsColour)
{
    LogCapture capture;
    Clear();
    DrawGUITextureArgs args;
    args.texture = MakeTexture(4, 0, Rgba{}, Rgba{200, 100, 50, 255});
    args.screenRect = Rectf(8, 4, 10, 12);
    args.color = ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(DrawGUITexture(args), 1);
    const std::vector<uint8_t> frame = Read();
    const Rgba tinted{100, 100, 50, 255};
    for (const auto& p :
         {std::pair{8, 4}, std::pair{17, 4}, std::pair{8, 15}, std::pair{17, 15}, std::pair{12, 9}})
        EXPECT_TRUE(At(frame, p.first, p.second, tinted)) << p.first << "," << p.second;
    for (const auto& p : {std::pair{7, 9}, std::pair{18, 9}, std::pair{12, 3}, std::pair{12, 16}})
        EXPECT_TRUE(At(frame, p.first, p.second, kBackground)) << p.first << "," << p.second;
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(GUITextureOnGLES, AfterTheEngineStartsAnewTheDrawUsesTheNewRegistrysNames)
{
    // Each run draws a textured quad; the second runs on a name registry made again with other
    // names registered first, so the texture's property names get other IDs there.
    const Rgba colours[2] = {Rgba{200, 100, 50, 255}, Rgba{40, 180, 220, 255}};
    for (int run = 0; run < 2; ++run)
    {
        if (run == 1)
        {
            TearDown();
            ASSERT_TRUE(CreatePropertyNameRegistry());
            for (const char* name : {"_Shift0", "_Shift1", "_Shift2", "_Shift3", "_Shift4", "_Shift5", "_Shift6"})
                FastPropertyNameFromString(name);
            SetUp();
            ASSERT_FALSE(HasFatalFailure());
        }
        Clear();
        DrawGUITextureArgs args;
        args.texture = MakeTexture(4, 0, Rgba{}, colours[run]);
        args.screenRect = Rectf(8, 4, 10, 12);
        args.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ(DrawGUITexture(args), 1) << "run " << run;
        const std::vector<uint8_t> frame = Read();
        EXPECT_TRUE(At(frame, 12, 9, colours[run])) << "run " << run;
        EXPECT_TRUE(At(frame, 7, 9, kBackground)) << "run " << run;
    }
}

TEST_F(GUITextureOnGLES, HalfAlphaBlendsOverWhatTheTargetHolds)
{
    Clear();
    DrawGUITextureArgs args;
    args.texture = MakeTexture(4, 0, Rgba{}, Rgba{210, 220, 230, 255});
    args.screenRect = Rectf(0, 0, 16, 16);
    args.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(DrawGUITexture(args), 1);
    const std::vector<uint8_t> frame = Read();
    EXPECT_TRUE(PixelNear(&frame[size_t((kSide - 1 - 8) * kSide + 8) * 4], Rgba{110, 120, 130, 191}, 3));
}

TEST_F(GUITextureOnGLES, NineSliceBordersKeepTheirSizeWhileTheMiddleStretches)
{
    Clear();
    DrawGUITextureArgs args;
    // A 16 x 16 texture with a 4-texel green border around blue, drawn into a 28 x 20 rect.
    args.texture = MakeTexture(16, 4, Rgba{0, 255, 0, 255}, Rgba{0, 0, 255, 255});
    args.screenRect = Rectf(2, 6, 28, 20);
    args.borders = GUITextureBorders{4, 4, 4, 4};
    EXPECT_EQ(DrawGUITexture(args), 1);
    const std::vector<uint8_t> frame = Read();
    const Rgba green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // Columns 2-5 and 26-29 are border, rows 6-9 and 22-25 too.
    for (int x : {2, 5, 26, 29})
        EXPECT_TRUE(At(frame, x, 15, green)) << x;
    for (int x : {6, 16, 25})
        EXPECT_TRUE(At(frame, x, 15, blue)) << x;
    for (int y : {6, 9, 22, 25})
        EXPECT_TRUE(At(frame, 16, y, green)) << y;
    for (int y : {10, 21})
        EXPECT_TRUE(At(frame, 16, y, blue)) << y;
    EXPECT_TRUE(At(frame, 1, 15, kBackground));
    EXPECT_TRUE(At(frame, 16, 26, kBackground));
}

TEST_F(GUITextureOnGLES, EdgesSnapToWholePixels)
{
    Clear();
    DrawGUITextureArgs args;
    args.texture = MakeTexture(4, 0, Rgba{}, Rgba{255, 255, 255, 255});
    // Edges at 10.51 and 20.51 snap down to 10 and 20 (0.48, not 0.5): columns 10 to 19 are covered,
    // where the unsnapped rect would cover the pixel centres 11.5 to 20.5.
    args.screenRect = Rectf(10.51f, 4.0f, 10.0f, 8.0f);
    EXPECT_EQ(DrawGUITexture(args), 1);
    const std::vector<uint8_t> frame = Read();
    EXPECT_TRUE(At(frame, 9, 8, kBackground));
    EXPECT_TRUE(At(frame, 10, 8, Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(At(frame, 19, 8, Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(At(frame, 20, 8, kBackground));
}

TEST_F(GUITextureOnGLES, PassMinusOneDrawsEveryPassAndThePassCountNone)
{
    Texture2D* texture = MakeTexture(4, 0, Rgba{}, Rgba{255, 0, 0, 255});
    Material* material = GetGUITextureMaterial();
    ASSERT_NE(material, nullptr);
    const int passes = MaterialGetPassCount(*material);
    ASSERT_EQ(passes, 1);
    const struct
    {
        int32_t pass;
        int drawn;
        size_t errors;
    } cases[] = {{kGUITextureAllPasses, 1, 0}, {0, 1, 0}, {1, 0, 1}, {7, 0, 1}};
    for (const auto& c : cases)
    {
        LogCapture capture;
        Clear();
        DrawGUITextureArgs args;
        args.texture = texture;
        args.screenRect = Rectf(0, 0, 8, 8);
        args.pass = c.pass;
        EXPECT_EQ(DrawGUITexture(args), c.drawn) << c.pass;
        const std::string message = "Invalid pass number (" + std::to_string(c.pass) +
                                    ") for Graphics.DrawTexture. Material=" + material->GetName() +
                                    ", npasses=1";
        EXPECT_EQ(capture.Count(message.c_str()), c.errors) << c.pass;
        const std::vector<uint8_t> frame = Read();
        EXPECT_TRUE(At(frame, 4, 4, c.drawn != 0 ? Rgba{255, 0, 0, 255} : kBackground)) << c.pass;
    }
}
TEST_F(GUITextureOnGLES, TheClipShaderCutsDrawingAtTheClipTexturesInnerTexels)
{
    LogCapture capture;
    Shader* shader = RegisterShader(&BuildInternalGUITextureClipShader);
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->GetName(), "Hidden/Internal-GUITextureClip");
    Material* clipMaterial = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    ASSERT_NE(clipMaterial, nullptr);
    produced.push_back(clipMaterial);
    InstallClipTexture(true);

    Clear();
    DrawGUITextureArgs args;
    args.texture = MakeTexture(4, 0, Rgba{}, Rgba{255, 0, 0, 255});
    args.screenRect = Rectf(0, 0, 32, 32);
    args.material = clipMaterial;
    EXPECT_EQ(DrawGUITexture(args), 1);
    const std::vector<uint8_t> frame = Read();
    const Rgba red{255, 0, 0, 255};
    for (const auto& p :
         {std::pair{8, 4}, std::pair{23, 4}, std::pair{8, 23}, std::pair{23, 23}, std::pair{15, 12}})
        EXPECT_TRUE(At(frame, p.first, p.second, red)) << p.first << "," << p.second;
    for (const auto& p :
         {std::pair{7, 10}, std::pair{24, 10}, std::pair{15, 3}, std::pair{15, 24}, std::pair{0, 0}})
        EXPECT_TRUE(At(frame, p.first, p.second, kBackground)) << p.first << "," << p.second;
    EXPECT_EQ(capture.Count("GL error"), 0u);
    GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString("_GUIClipTexture"), nullptr);
}

// The rounded-rect shader keeps only the border band of its rect and rounds the corners away; the
// clip texture still cuts it.
TEST_F(GUITextureOnGLES, TheRoundedRectShaderKeepsTheBorderAndRoundsTheCorners)
{
    LogCapture capture;
    Material* rounded = MaterialOf(&BuildInternalGUIRoundedRectShader, "Hidden/Internal-GUIRoundedRect");
    ASSERT_NE(rounded, nullptr);
    InstallClipTexture(false);
    // Drawing makes the texture routine's own rounded-rect material over the shader too.
    if (Material* cached = GetGUIRoundedRectMaterial())
        produced.push_back(cached);
    Clear();
    DrawGUITextureArgs args;
    args.texture = MakeTexture(4, 0, Rgba{}, Rgba{255, 0, 0, 255});
    args.screenRect = Rectf(4, 4, 24, 24);
    args.material = rounded;
    args.borderWidths = Vector4f(4, 4, 4, 4);
    args.cornerRadii = Vector4f(8, 8, 8, 8);
    EXPECT_EQ(DrawGUITexture(args), 1);
    const std::vector<uint8_t> frame = Read();
    const Rgba red{255, 0, 0, 255};
    for (const auto& p : {std::pair{16, 5}, std::pair{5, 16}, std::pair{26, 16}, std::pair{16, 26}})
        EXPECT_TRUE(At(frame, p.first, p.second, red)) << p.first << "," << p.second;
    for (const auto& p : {std::pair{16, 16}, std::pair{4, 4}, std::pair{27, 4}, std::pair{4, 27},
                          std::pair{27, 27}, std::pair{2, 16}})
        EXPECT_TRUE(At(frame, p.first, p.second, kBackground)) << p.first << "," << p.second;
    EXPECT_EQ(capture.Count("GL error"), 0u);
    GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString("_GUIClipTexture"), nullptr);
}

// Text takes its colour from the vertices and its coverage from the font texture's alpha; the blit
// draws the texture times the colour. Both are cut at the clip texture's transparent border.
TEST_F(GUITextureOnGLES, TheTextAndBlitShadersColourByVertexAndCutAtTheClip)
{
    LogCapture capture;
    Material* text = MaterialOf(&BuildInternalGUITextureClipTextShader, "Hidden/Internal-GUITextureClipText");
    Material* blit = MaterialOf(&BuildInternalGUITextureBlitShader, "Hidden/Internal-GUITextureBlit");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(blit, nullptr);
    InstallClipTexture(true);
    struct Case
    {
        const char* what;
        Material* material;
        Rgba inside;
    } cases[] = {{"text", text, Rgba{0, 255, 0, 255}}, {"blit", blit, Rgba{0, 100, 0, 255}}};
    for (const Case& c : cases)
    {
        Clear();
        DrawGUITextureArgs args;
        // Texels: transparent on a 4-texel border, (255, 100, 50) opaque inside.
        args.texture = MakeTexture(16, 4, Rgba{255, 255, 255, 0}, Rgba{255, 100, 50, 255});
        args.screenRect = Rectf(0, 0, 32, 32);
        args.material = c.material;
        args.color = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(DrawGUITexture(args), 1) << c.what;
        const std::vector<uint8_t> frame = Read();
        EXPECT_TRUE(At(frame, 16, 16, c.inside)) << c.what;
        EXPECT_TRUE(At(frame, 16, 5, kBackground)) << c.what << ": the texture's transparent border";
        EXPECT_TRUE(At(frame, 16, 2, kBackground)) << c.what << ": outside the clip";
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
    GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString("_GUIClipTexture"), nullptr);
}
} // namespace
