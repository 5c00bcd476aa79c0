// Graphics.Blit on the OpenGL ES device (surfaceless EGL, the software rasteriser): a texture drawn
// into the back buffer through the built-in copy material, every slice of a 2D array drawn into the
// same slice of an array render texture through the array-slice material, and the current target
// copied into a render texture when there is no source; a texture into a rectangle of the back
// buffer (a camera's viewport) alone. A render texture without a depth buffer (as
// the blits' temporaries are) is its own target, never the back buffer. The built-in blit shaders every data
// folder carries are stored, read back and registered with the script mapper under their names.
//
// Tolerance: every 8-bit channel read back lies within 2 of the texel or colour it should show
// (point sampling at pixel centres never falls on a texel edge in these sizes).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kBackBufferSize = 16;
constexpr int kTolerance = 2;

// Texel (x, y) of the 8 x 8 source: red x * 32, green y * 32, blue 255 on even cells, so a flipped,
// mirrored or shifted copy shows.
Rgba SourceTexel(int x, int y)
{
    return Rgba{x * 32, y * 32, (x + y) % 2 == 0 ? 255 : 0, 255};
}

::testing::AssertionResult Near(const uint8_t* pixel, const Rgba& expected)
{
    return PixelNear(pixel, expected, kTolerance);
}

class BlitOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kBackBufferSize, kBackBufferSize, true);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RegisterShader(&BuildInternalBlitCopyShader));
        ASSERT_TRUE(RegisterShader(&BuildInternalBlitTexArraySliceShader));
    }
    void TearDown() override
    {
        RenderTextureSetActive(nullptr);
        for (BlitMaterialKind kind : {BlitMaterialKind::kCopy, BlitMaterialKind::kTexArraySlice})
            if (Object* material = InstanceIDMapFind(BlitMaterialInstanceID(kind)))
                DeleteObjectInternal(material);
        ClearBlitMaterials();
        StopDevice(false);
    }
    // The material the cache holds for a kind, found without making one.
    static int32_t BlitMaterialInstanceID(BlitMaterialKind kind)
    {
        LogCapture quiet;
        Material* material = GetBlitMaterial(kind);
        return material != nullptr ? material->GetInstanceID() : 0;
    }
    // A built-in shader stored and read back as the player reads it, registered under its name.
    bool RegisterShader(bool (*build)(DescribedShaderAsset&, std::string&))
    {
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!build(asset, error) || !BuildShaderBlobTable(asset.programs, table))
        {
            ADD_FAILURE() << error;
            return false;
        }
        Shader* written = Make<Shader>();
        *written->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        Shader* shader = Make<Shader>();
        if (!ReadObjectFromMemory(*shader, stored, 0))
            return false;
        shader->AwakeFromLoad(kAwakeFromCode);
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(shader->GetName()));
        NameToObjectMapRebuild(mapper->GetShaders());
        return true;
    }
    Texture2D* MakeSource()
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1));
        uint8_t* texels = texture->GetSharedData()->imageData.data();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const Rgba t = SourceTexel(x, y);
                uint8_t* p = texels + size_t(y * 8 + x) * 4;
                p[0] = uint8_t(t.r), p[1] = uint8_t(t.g), p[2] = uint8_t(t.b), p[3] = uint8_t(t.a);
            }
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        return texture;
    }
    // The active target's pixels, bottom row first.
    std::vector<uint8_t> Read(int size)
    {
        std::vector<uint8_t> pixels(size_t(size) * size * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, size, size, pixels.data(), size, size, 0, 0));
        return pixels;
    }
};

TEST_F(BlitOnGLES, ATextureWithoutDepthIsItsOwnTarget)
{
    LogCapture capture;
    RenderTextureSetActive(nullptr);
    device->Clear(kGLClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    RenderTexture* colorOnly = Make<RenderTexture>();
    RenderTextureDescriptor desc;
    desc.width = desc.height = kBackBufferSize;
    desc.depthFormat = kDepthFormatNone;
    colorOnly->SetDescriptor(desc);
    ASSERT_TRUE(colorOnly->Create());
    RenderTextureSetActive(colorOnly);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    std::vector<uint8_t> pixels = Read(kBackBufferSize);
    EXPECT_TRUE(Near(&pixels[0], Rgba{0, 0, 255, 255}));
    RenderTextureSetActive(nullptr);
    pixels = Read(kBackBufferSize);
    EXPECT_TRUE(Near(&pixels[0], Rgba{255, 0, 0, 255})) << "the back buffer keeps its own colour";
    EXPECT_EQ(capture.Count("cannot be drawn into"), 0u);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(BlitOnGLES, ATextureBlittedIntoTheBackBufferShowsEveryTexelInPlace)
{
    LogCapture capture;
    Texture2D* source = MakeSource();
    RenderTextureSetActive(nullptr);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    ASSERT_TRUE(GraphicsBlit(source, nullptr));
    EXPECT_EQ(GetActiveRenderTexture(), nullptr);
    const std::vector<uint8_t> frame = Read(kBackBufferSize);
    // 8 x 8 texels over 16 x 16 pixels: pixel (x, y) shows texel (x / 2, y / 2).
    for (int y = 0; y < kBackBufferSize; ++y)
        for (int x = 0; x < kBackBufferSize; ++x)
            EXPECT_TRUE(Near(&frame[size_t(y * kBackBufferSize + x) * 4], SourceTexel(x / 2, y / 2)))
                << "pixel " << x << ", " << y;
    EXPECT_EQ(capture.Count("GL error"), 0u);
    EXPECT_EQ(capture.Count("Unable to blit"), 0u);
}

TEST_F(BlitOnGLES, ATextureBlittedIntoARectangleFillsItAndLeavesTheRestOfTheTarget)
{
    LogCapture capture;
    Texture2D* source = MakeSource();
    RenderTextureSetActive(nullptr);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    // The upper half of the back buffer (a camera's viewport row), rows from the bottom.
    const RectInt rect{0, kBackBufferSize / 2, kBackBufferSize, kBackBufferSize / 2};
    ASSERT_TRUE(GraphicsBlitIntoRect(*source, nullptr, rect));
    const std::vector<uint8_t> frame = Read(kBackBufferSize);
    // 8 x 8 texels over 16 x 8 pixels: pixel (x, 8 + y) shows texel (x / 2, y).
    for (int y = 0; y < kBackBufferSize; ++y)
        for (int x = 0; x < kBackBufferSize; ++x)
        {
            const Rgba expected = y < rect.y ? Rgba{0, 255, 0, 255} : SourceTexel(x / 2, y - rect.y);
            EXPECT_TRUE(Near(&frame[size_t(y * kBackBufferSize + x) * 4], expected))
                << "pixel " << x << ", " << y;
        }
    const RectInt empty{0, 0, 0, 4};
    EXPECT_FALSE(GraphicsBlitIntoRect(*source, nullptr, empty)) << "an empty rectangle draws nothing";
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(BlitOnGLES, APartOfATextureBlittedIntoARectangleShowsOnlyThatPart)
{
    LogCapture capture;
    Texture2D* source = MakeSource();
    RenderTextureSetActive(nullptr);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    // The right half of the source (an eye of a texture holding both) over the whole back buffer:
    // 4 x 8 texels over 16 x 16 pixels, pixel (x, y) shows texel (4 + x / 4, y / 2).
    const float rightHalf[4] = {0.5f, 0.0f, 0.5f, 1.0f};
    const RectInt whole{0, 0, kBackBufferSize, kBackBufferSize};
    ASSERT_TRUE(GraphicsBlitPartIntoRect(*source, rightHalf, nullptr, whole));
    std::vector<uint8_t> frame = Read(kBackBufferSize);
    for (int y = 0; y < kBackBufferSize; ++y)
        for (int x = 0; x < kBackBufferSize; ++x)
            EXPECT_TRUE(Near(&frame[size_t(y * kBackBufferSize + x) * 4], SourceTexel(4 + x / 4, y / 2)))
                << "pixel " << x << ", " << y;
    // The lower-left quarter of the source into the left half: the right half keeps the clear.
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    const float lowerLeft[4] = {0.0f, 0.0f, 0.5f, 0.5f};
    const RectInt leftHalf{0, 0, kBackBufferSize / 2, kBackBufferSize};
    ASSERT_TRUE(GraphicsBlitPartIntoRect(*source, lowerLeft, nullptr, leftHalf));
    frame = Read(kBackBufferSize);
    // 4 x 4 texels over 8 x 16 pixels: pixel (x, y) shows texel (x / 2, y / 4).
    for (int y = 0; y < kBackBufferSize; ++y)
        for (int x = 0; x < kBackBufferSize; ++x)
        {
            const Rgba expected = x < leftHalf.width ? SourceTexel(x / 2, y / 4) : Rgba{0, 255, 0, 255};
            EXPECT_TRUE(Near(&frame[size_t(y * kBackBufferSize + x) * 4], expected))
                << "pixel " << x << ", " << y;
        }
    const float empty[4] = {0.25f, 0.25f, 0.0f, 0.5f};
    EXPECT_FALSE(GraphicsBlitPartIntoRect(*source, empty, nullptr, whole))
        << "an empty source part draws nothing";
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

// A slice of a 2D array into a rectangle (the VR mirror drawing each eye of an array eye texture
// into its half of the screen): each half shows its own slice, the plain copy being unable to bind
// an array.
TEST_F(BlitOnGLES, EachSliceOfAnArrayBlittedIntoItsRectangleShowsThatSlice)
{
    if (!GetGraphicsCaps().has2DArrayTextures)
        GTEST_SKIP() << "2D array textures need OpenGL ES 3";
    LogCapture capture;
    constexpr int kSide = 4;
    const Rgba colors[2] = {{255, 0, 0, 255}, {40, 80, 255, 255}};
    Texture2DArray* source = Make<Texture2DArray>();
    ASSERT_TRUE(Texture2DArrayInit(*source, kSide, kSide, 2, kTexFormatRGBA32, false));
    for (int slice = 0; slice < 2; ++slice)
    {
        uint8_t* texels = source->GetData() + size_t(slice) * source->GetImageSize();
        for (int i = 0; i < kSide * kSide; ++i)
        {
            texels[i * 4 + 0] = uint8_t(colors[slice].r);
            texels[i * 4 + 1] = uint8_t(colors[slice].g);
            texels[i * 4 + 2] = uint8_t(colors[slice].b);
            texels[i * 4 + 3] = uint8_t(colors[slice].a);
        }
    }
    source->GetSettings().m_FilterMode = kTexFilterPoint;
    source->Apply(false);

    RenderTextureSetActive(nullptr);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int eye = 0; eye < 2; ++eye)
        ASSERT_TRUE(GraphicsBlitPartIntoRect(
            *source, whole, nullptr,
            RectInt{eye * kBackBufferSize / 2, 0, kBackBufferSize / 2, kBackBufferSize}, eye));
    const std::vector<uint8_t> frame = Read(kBackBufferSize);
    for (int y = 0; y < kBackBufferSize; ++y)
        for (int x = 0; x < kBackBufferSize; ++x)
            EXPECT_TRUE(
                Near(&frame[size_t(y * kBackBufferSize + x) * 4], colors[x < kBackBufferSize / 2 ? 0 : 1]))
                << "pixel " << x << ", " << y;
    EXPECT_EQ(capture.Count("GL error"), 0u);
    EXPECT_EQ(capture.Count("Dimensions must match"), 0u);
}

TEST_F(BlitOnGLES, EverySliceOfAnArrayGoesIntoTheSameSliceOfAnArrayRenderTexture)
{
    if (!GetGraphicsCaps().has2DArrayTextures)
        GTEST_SKIP() << "2D array textures need OpenGL ES 3";
    LogCapture capture;
    constexpr int kSide = 4;
    const Rgba colors[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {40, 80, 255, 255}};
    Texture2DArray* source = Make<Texture2DArray>();
    ASSERT_TRUE(Texture2DArrayInit(*source, kSide, kSide, 3, kTexFormatRGBA32, false));
    for (int slice = 0; slice < 3; ++slice)
    {
        uint8_t* texels = source->GetData() + size_t(slice) * source->GetImageSize();
        for (int i = 0; i < kSide * kSide; ++i)
        {
            texels[i * 4 + 0] = uint8_t(colors[slice].r);
            texels[i * 4 + 1] = uint8_t(colors[slice].g);
            texels[i * 4 + 2] = uint8_t(colors[slice].b);
            texels[i * 4 + 3] = uint8_t(colors[slice].a);
        }
    }
    source->GetSettings().m_FilterMode = kTexFilterPoint;
    source->Apply(false);

    RenderTexture* target = Make<RenderTexture>();
    RenderTextureDescriptor desc;
    desc.width = desc.height = kSide;
    desc.dimension = kTexDim2DArray;
    desc.volumeDepth = 3;
    desc.depthFormat = kDepthFormatNone;
    desc.flags = 0;
    target->SetDescriptor(desc);
    ASSERT_TRUE(target->Create());
    for (int slice = 0; slice < 3; ++slice)
    {
        RenderTextureSetActive(target, 0, -1, slice);
        device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    }

    ASSERT_TRUE(GraphicsBlit(source, target));
    EXPECT_EQ(GetActiveRenderTexture(), target);
    for (int slice = 0; slice < 3; ++slice)
    {
        RenderTextureSetActive(target, 0, -1, slice);
        const std::vector<uint8_t> pixels = Read(kSide);
        for (int i = 0; i < kSide * kSide; ++i)
            EXPECT_TRUE(Near(&pixels[size_t(i) * 4], colors[slice])) << "slice " << slice << ", pixel " << i;
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
    EXPECT_EQ(capture.Count("Unable to blit"), 0u);
}

TEST_F(BlitOnGLES, WithoutASourceTheCurrentTargetIsCopiedIntoTheDestination)
{
    LogCapture capture;
    RenderTexture* target = Make<RenderTexture>();
    RenderTextureDescriptor desc;
    desc.width = desc.height = 8;
    target->SetDescriptor(desc);
    ASSERT_TRUE(target->Create());
    RenderTextureSetActive(target);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    RenderTextureSetActive(nullptr);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    ASSERT_TRUE(GraphicsBlit(nullptr, target));
    RenderTextureSetActive(target);
    const std::vector<uint8_t> pixels = Read(8);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(Near(&pixels[size_t(i) * 4], Rgba{0, 255, 255, 255})) << "pixel " << i;

    // Nothing into nothing, and a texture onto itself, draw nothing.
    EXPECT_FALSE(GraphicsBlit(nullptr, nullptr));
    EXPECT_FALSE(GraphicsBlit(target, target));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace

namespace
{
TEST_F(BlitOnGLES, TheImmediateQuadDrawsTheGivenSourceRectangleOverTheTarget)
{
    LogCapture capture;
    Texture2D* source = MakeSource();
    RenderTexture* target = Make<RenderTexture>();
    RenderTextureDescriptor desc;
    desc.width = desc.height = kBackBufferSize;
    desc.depthFormat = kDepthFormatNone;
    desc.flags = 0;
    target->SetDescriptor(desc);
    ASSERT_TRUE(target->Create());
    RenderTextureSetActive(target);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    // The right half of the bottom half: texels 4..7 by 0..3, each over 4 x 4 pixels.
    const float bottomRight[4] = {0.5f, 0.0f, 0.5f, 0.5f};
    ASSERT_TRUE(BlitQuadBuiltin(BlitMaterialKind::kCopy, source, bottomRight, target, 0));
    EXPECT_EQ(GetActiveRenderTexture(), target);
    const std::vector<uint8_t> frame = Read(kBackBufferSize);
    for (int y = 0; y < kBackBufferSize; ++y)
        for (int x = 0; x < kBackBufferSize; ++x)
            EXPECT_TRUE(Near(&frame[size_t(y * kBackBufferSize + x) * 4], SourceTexel(4 + x / 4, y / 4)))
                << "pixel " << x << ", " << y;
    // The source is unbound after the draw.
    Material* material = GetBlitMaterial(BlitMaterialKind::kCopy);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(MaterialGetTexture(*material, FastPropertyNameFromString("_MainTex")), nullptr);
    EXPECT_EQ(capture.Count("GL error"), 0u);
    EXPECT_EQ(capture.Count("Unable to blit"), 0u);
}

TEST_F(BlitOnGLES, APassOutsideTheMaterialIsNamedAndNothingIsDrawn)
{
    LogCapture capture;
    Texture2D* source = MakeSource();
    Material* material = GetBlitMaterial(BlitMaterialKind::kCopy);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(MaterialGetPassCount(*material), 1);
    RenderTextureSetActive(nullptr);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    struct Case
    {
        int pass;
        bool drawn;
    };
    for (const Case& c : {Case{5, false}, Case{-2, false}, Case{1, false}, Case{0, true}})
    {
        capture.Clear();
        device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        EXPECT_EQ(BlitTextureWithMaterial(*source, nullptr, -1, 0, *material, c.pass), c.drawn) << c.pass;
        const std::string message = "Invalid pass number (" + std::to_string(c.pass) +
                                    ") for Graphics.Blit (Material \"" + material->GetName() +
                                    "\" with 1 passes)";
        EXPECT_EQ(capture.Count(message.c_str()), c.drawn ? 0u : 1u) << c.pass;
        const std::vector<uint8_t> frame = Read(kBackBufferSize);
        EXPECT_TRUE(Near(&frame[0], c.drawn ? SourceTexel(0, 0) : Rgba{0, 255, 0, 255})) << c.pass;
    }
}
} // namespace

// A recorded Blit replayed on the device: the recorded scale and offset reach the copy without a
// material, a material blit whose source is not found still runs the material, and an unnamed
// material is named "(Unknown material)" in the pass error.
namespace
{
class CommandBufferBlitOnGLES : public BlitOnGLES
{
protected:
    void SetUp() override
    {
        BlitOnGLES::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        buffer = RenderingCommandBuffer::Create(kMemRenderer);
        buffer->SetName("Blits");
        context.keywords = &keywords;
        context.properties = &properties;
    }
    void TearDown() override
    {
        buffer->Release();
        BlitOnGLES::TearDown();
    }
    void Run() { ExecuteCommandBuffer(*buffer, context, true, nullptr, kCommandBufferDefaultQueue, nullptr); }
    RenderTexture* MakeTarget(int side)
    {
        RenderTexture* target = Make<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = desc.height = side;
        desc.depthFormat = kDepthFormatNone;
        desc.flags = 0;
        target->SetDescriptor(desc);
        EXPECT_TRUE(target->Create());
        RenderTextureSetActive(target);
        device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        return target;
    }
    static RenderTargetIdentifier Texture(const Object& object)
    {
        RenderTargetIdentifier id;
        id.type = kBuiltinRTBindableTexture;
        id.instanceID = object.GetInstanceID();
        return id;
    }
    RenderingCommandBuffer* buffer = nullptr;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
    CommandBufferPassContext context;
};

TEST_F(CommandBufferBlitOnGLES, WithoutAMaterialTheRecordedScaleAndOffsetPlaceTheSource)
{
    LogCapture capture;
    Texture2D* source = MakeSource();
    struct Case
    {
        float scale[2];
        float offset[2];
        int scaleDivisor; // destination pixel x shows texel x / divisor + offset texels
        int offsetX, offsetY;
    };
    // 8 x 8 pixels from the 8 x 8 source: texel = floor((x + 0.5) / 8 * scale * 8 + offset * 8).
    for (const Case& c : {Case{{1, 1}, {0, 0}, 1, 0, 0}, Case{{0.5f, 0.5f}, {0.25f, 0.5f}, 2, 2, 4},
                          Case{{0.5f, 0.5f}, {0.0f, 0.0f}, 2, 0, 0}})
    {
        RenderTexture* target = MakeTarget(8);
        RenderTextureSetActive(nullptr);
        buffer->Clear();
        buffer->BlitTexture(source->GetInstanceID(), Texture(*target), 0, -1, c.scale, c.offset);
        Run();
        RenderTextureSetActive(target);
        const std::vector<uint8_t> pixels = Read(8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_TRUE(Near(&pixels[size_t(y * 8 + x) * 4],
                                 SourceTexel(x / c.scaleDivisor + c.offsetX, y / c.scaleDivisor + c.offsetY)))
                    << "scale " << c.scale[0] << ", offset " << c.offset[0] << ", " << c.offset[1]
                    << ": pixel " << x << ", " << y;
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
    EXPECT_EQ(capture.Count("Unable to blit"), 0u);
}

TEST_F(CommandBufferBlitOnGLES, AMaterialBlitWhoseSourceIsNotFoundStillRunsTheMaterial)
{
    LogCapture capture;
    Texture2D* source = MakeSource();
    Material* material = GetBlitMaterial(BlitMaterialKind::kCopy);
    ASSERT_NE(material, nullptr);
    // The material holds the source itself; the blit must draw with it, not copy the screen.
    MaterialSetTextureProperty(*material, FastPropertyNameFromString("_MainTex"), source);
    RenderTexture* target = MakeTarget(8);
    RenderTextureSetActive(nullptr);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    RenderTargetIdentifier missing;
    missing.type = kBuiltinRTPropertyName;
    missing.nameID = FastPropertyNameFromString("_NeverRequested");
    // A scale without a material is the material's own business: it stays (1, 1).
    const float half[2] = {0.5f, 0.5f};
    const float offset[2] = {0.5f, 0.5f};
    buffer->Blit(missing, Texture(*target), material->GetInstanceID(), -1, half, offset);
    Run();
    EXPECT_EQ(capture.Count("temporary render texture _NeverRequested not found while executing Blits (Blit "
                            "source)"),
              1u);
    RenderTextureSetActive(target);
    const std::vector<uint8_t> pixels = Read(8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_TRUE(Near(&pixels[size_t(y * 8 + x) * 4], SourceTexel(x, y)))
                << "pixel " << x << ", " << y;
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(CommandBufferBlitOnGLES, AnUnnamedMaterialIsNamedInThePassError)
{
    LogCapture capture;
    Texture2D* source = MakeSource();
    Material* material = GetBlitMaterial(BlitMaterialKind::kCopy);
    ASSERT_NE(material, nullptr);
    const std::string ownName = material->GetName();
    RenderTexture* target = MakeTarget(8);
    const float one[2] = {1, 1};
    const float zero[2] = {0, 0};
    for (const std::string& name : {ownName, std::string()})
    {
        capture.Clear();
        material->SetName(name.c_str());
        buffer->Clear();
        buffer->BlitTexture(source->GetInstanceID(), Texture(*target), material->GetInstanceID(), 3, one,
                            zero);
        Run();
        const std::string shown = name.empty() ? "(Unknown material)" : name;
        const std::string message =
            "Invalid pass number (3) for Graphics.Blit (Material \"" + shown + "\" with 1 passes)";
        EXPECT_EQ(capture.Count(message.c_str()), 1u) << "name \"" << name << "\"";
        RenderTextureSetActive(target);
        const std::vector<uint8_t> pixels = Read(8);
        EXPECT_TRUE(Near(&pixels[0], Rgba{0, 0, 0, 0})) << "nothing is drawn";
    }
}

TEST_F(CommandBufferBlitOnGLES, IntoTheCurrentTargetTheScaledSourceLandsInWhateverIsActive)
{
    LogCapture capture;
    Texture2D* source = MakeSource();
    RenderTexture* target = MakeTarget(8);
    RenderTargetIdentifier current;
    current.type = kBuiltinRTCurrentActive;
    const float half[2] = {0.5f, 0.5f};
    const float offset[2] = {0.5f, 0.0f};
    buffer->BlitTexture(source->GetInstanceID(), current, 0, -1, half, offset);
    Run();
    ASSERT_EQ(GetActiveRenderTexture(), target);
    const std::vector<uint8_t> pixels = Read(8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_TRUE(Near(&pixels[size_t(y * 8 + x) * 4], SourceTexel(4 + x / 2, y / 2)))
                << "pixel " << x << ", " << y;
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

// Two single-pass stereo eyes: a material blit between two array render textures of stereo usage 2
// draws each eye's slice; any other usage draws slice 0 alone.
TEST_F(CommandBufferBlitOnGLES, AStereoArrayBlitDrawsEveryEyeSlice)
{
    if (!GetGraphicsCaps().has2DArrayTextures)
        GTEST_SKIP() << "2D array textures need OpenGL ES 3";
    LogCapture capture;
    constexpr int kSide = 4;
    const Rgba eyes[2] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
    Material* material = GetBlitMaterial(BlitMaterialKind::kTexArraySlice);
    ASSERT_NE(material, nullptr);
    const float one[2] = {1, 1};
    const float zero[2] = {0, 0};
    for (int usage : {0, 2})
    {
        RenderTexture* arrays[2] = {};
        for (RenderTexture*& array : arrays)
        {
            array = Make<RenderTexture>();
            RenderTextureDescriptor desc;
            desc.width = desc.height = kSide;
            desc.dimension = kTexDim2DArray;
            desc.volumeDepth = 2;
            desc.depthFormat = kDepthFormatNone;
            desc.flags = 0;
            desc.vrUsage = usage;
            array->SetDescriptor(desc);
            ASSERT_TRUE(array->Create());
        }
        for (int slice = 0; slice < 2; ++slice)
        {
            RenderTextureSetActive(arrays[0], 0, -1, slice);
            device->Clear(
                kGLClearAll,
                ColorRGBAf(eyes[slice].r / 255.0f, eyes[slice].g / 255.0f, eyes[slice].b / 255.0f, 1.0f),
                1.0f, 0);
            RenderTextureSetActive(arrays[1], 0, -1, slice);
            device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        }
        MaterialSetFloatProperty(*material, FastPropertyNameFromString("_ArraySliceIndex"), 0.0f);
        buffer->Clear();
        buffer->BlitTexture(arrays[0]->GetInstanceID(), Texture(*arrays[1]), material->GetInstanceID(), -1,
                            one, zero);
        Run();
        for (int slice = 0; slice < 2; ++slice)
        {
            RenderTextureSetActive(arrays[1], 0, -1, slice);
            const std::vector<uint8_t> pixels = Read(kSide);
            const Rgba expected = slice == 0 || usage == 2 ? eyes[slice] : Rgba{0, 0, 0, 0};
            for (int i = 0; i < kSide * kSide; ++i)
                EXPECT_TRUE(Near(&pixels[size_t(i) * 4], expected))
                    << "usage " << usage << ", slice " << slice << ", pixel " << i;
        }
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
