// Textures on the OpenGL ES device: the format table and the storage rules without a context,
// then on the driver: uploads sampled back through the blit program with point and bilinear
// filtering, the sRGB blit, region and level uploads, refusals of bad ids and short data, native
// textures, plug-in updates and copies.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/Formats/TextureDecompression.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GLTextureFormats.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Math/Color.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Without a context.

TEST(GLTextureFormatTable, RowsFollowTheContextsCapabilities)
{
    // These capabilities pick the sized forms expected below. The ES 2 half of the test leaves
    // them at their defaults, and there format 5 turns into luminance and format 91 into 16-bit
    // depth.
    GraphicsCapsGLES caps;
    caps.hasTextureStorage = true;
    caps.hasTextureRG = true;
    caps.hasPackedDepthStencil = true;
    caps.has24BitDepth = true;
    GLTextureFormatTable es3;
    BuildGLTextureFormatTable(caps, kGLContextLevelES30, es3);
    struct Case
    {
        // The index into the table. The block-compressed rows expect 0 for the external format and
        // type, because GL's compressed uploads take only an internal format.
        int format;
        GLenum internalFormat, external, type;
    };
    const Case rows[] = {
        {8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {7, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {4, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {5, GL_R8, GL_RED, GL_UNSIGNED_BYTE},
        {16, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
        {45, GL_R16F, GL_RED, GL_HALF_FLOAT},
        {52, GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {74, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
        {76, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
        {91, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
        {92, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
        {95, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE},
        {120, GL_COMPRESSED_RGB8_ETC2, 0, 0},
        {130, GL_COMPRESSED_RGBA_ASTC_4x4, 0, 0},
        {140, GL_COMPRESSED_RGBA_ASTC_12x12, 0, 0},
    };
    for (const Case& c : rows)
    {
        const GLTextureFormatRow& row = es3.Row(c.format);
        EXPECT_EQ(row.internalFormat, c.internalFormat) << c.format;
        EXPECT_EQ(row.externalFormat, c.external) << c.format;
        EXPECT_EQ(row.type, c.type) << c.format;
        // Compares the whole flags field, so a second flag on a row fails just as a missing
        // storage flag does.
        EXPECT_EQ(row.flags, kGLTextureFormatStorage) << c.format;
    }
    // Outside the table, and the rows that name no format: the empty row.
    for (int format : {-1, 0, 77, 141, 146, 147, 100000})
        EXPECT_EQ(es3.Row(format).internalFormat, 0u) << format;

    // ES 2 without storage, RG or 24-bit depth: unsized forms, the OES half float, luminance red.
    GraphicsCapsGLES plain;
    GLTextureFormatTable es2;
    BuildGLTextureFormatTable(plain, kGLContextLevelES20, es2);
    // The extension's half float (0x8D61) is a different enum value from the core GL_HALF_FLOAT
    // (0x140B), so the row has to change with the context level and not only with the
    // capabilities.
    EXPECT_EQ(es2.Row(45).type, GLenum(GL_HALF_FLOAT_OES));
    EXPECT_EQ(es2.Row(5).internalFormat, GLenum(GL_LUMINANCE));
    EXPECT_EQ(es2.Row(3).internalFormat, GLenum(GL_SRGB_EXT));
    EXPECT_EQ(es2.Row(91).internalFormat, GLenum(GL_DEPTH_COMPONENT16));
    // Without packed depth-stencil support format 92 ends up with the same internal format as 91,
    // which has no stencil bits.
    EXPECT_EQ(es2.Row(92).internalFormat, GLenum(GL_DEPTH_COMPONENT16));
    EXPECT_EQ(es2.Row(118).internalFormat, GLenum(GL_ETC1_RGB8_OES));
    EXPECT_EQ(es2.Row(8).flags, 0u);
    // GL ES wants the internal and external format of an unsized upload to match, so both columns
    // have to say BGRA.
    EXPECT_EQ(es2.Row(59).externalFormat, GLenum(GL_BGRA_EXT));
    EXPECT_EQ(es2.Row(59).internalFormat, GLenum(GL_BGRA_EXT));
}

TEST(GLTextureFormatTable, AlphaAndBlueFirstFormatsUseSwizzlesWhereTheContextHasThem)
{
    GraphicsCapsGLES caps;
    caps.hasTextureStorage = true;
    GLTextureFormatTable without;
    BuildGLTextureFormatTable(caps, kGLContextLevelES30, without);
    EXPECT_EQ(without.Row(54).internalFormat, GLenum(GL_ALPHA));
    EXPECT_EQ(without.Row(54).externalFormat, GLenum(GL_ALPHA));
    // Storage is available here, yet the flag is off: GL_ALPHA is an unsized format and
    // glTexStorage takes only sized ones. With swizzles the row becomes GL_R8, which is sized, and
    // the flag returns.
    EXPECT_EQ(without.Row(54).flags, 0u);
    EXPECT_EQ(without.Row(59).externalFormat, GLenum(GL_BGRA_EXT));
    int swizzle[4];
    EXPECT_FALSE(GetGLFormatSwizzle(without, 54, swizzle));

    caps.hasSwizzledFormats = true;
    GLTextureFormatTable with;
    BuildGLTextureFormatTable(caps, kGLContextLevelES30, with);
    EXPECT_EQ(with.Row(54).internalFormat, GLenum(GL_R8));
    EXPECT_EQ(with.Row(54).flags, kGLTextureFormatStorage);
    // The alpha value is kept in the red channel and moved back when sampled: a stored 77 reads as
    // red 0 and alpha 77.
    ASSERT_TRUE(GetGLFormatSwizzle(with, 54, swizzle));
    EXPECT_EQ(TranslateSwizzleChannel(swizzle[0]), GLenum(GL_ZERO));
    EXPECT_EQ(TranslateSwizzleChannel(swizzle[3]), GLenum(GL_RED));
    EXPECT_EQ(with.Row(59).internalFormat, GLenum(GL_RGBA8));
    // Blue-first bytes are stored as if they were RGBA, which puts blue into the red channel;
    // channels 0 and 2 are therefore exchanged on sampling.
    ASSERT_TRUE(GetGLFormatSwizzle(with, 59, swizzle));
    EXPECT_EQ(TranslateSwizzleChannel(swizzle[0]), GLenum(GL_BLUE));
    EXPECT_EQ(TranslateSwizzleChannel(swizzle[2]), GLenum(GL_RED));
    // A format whose channels are already in order reports no swizzle, even where the context
    // supports them.
    EXPECT_FALSE(GetGLFormatSwizzle(with, 8, swizzle));
}

TEST(GLTextureFormatTable, TargetsDimensionsAndTheInverseMapping)
{
    EXPECT_EQ(GetTextureDimension(GL_TEXTURE_2D_MULTISAMPLE_ARRAY), 5);
    EXPECT_EQ(GetTextureDimension(GL_TEXTURE_2D_MULTISAMPLE), 2);
    EXPECT_EQ(GetTextureDimension(GL_TEXTURE_CUBE_MAP), 4);
    // A renderbuffer is not a texture target, and the answer for those is -1. The opposite
    // direction answers 0 for a dimension outside 2 to 7.
    EXPECT_EQ(GetTextureDimension(GL_RENDERBUFFER), -1);
    // Both mappings have to change together: going from a dimension to its target and back must
    // return the same number.
    for (int d = 2; d <= 7; ++d)
        EXPECT_EQ(GetTextureDimension(GetDefaultTextureTarget(d)), d);
    EXPECT_EQ(GetDefaultTextureTarget(1), 0u);
    EXPECT_EQ(GetDefaultTextureTarget(8), 0u);
    // The target of a dimension never looks at the name.
    EXPECT_EQ(TextureObjectsGLES::GetTextureTarget(4, 123456u), GLenum(GL_TEXTURE_CUBE_MAP));

    EXPECT_EQ(GraphicsFormatFromGLInternalFormat(GL_RGBA8), 8);  // not listed
    EXPECT_EQ(GraphicsFormatFromGLInternalFormat(GL_DEPTH24_STENCIL8), 92);
    // The inverse accepts more than the table's own entries: format 4 is GL_SRGB8_ALPHA8 in the ES
    // 3 rows, but the unsized sRGB enum leads back to it as well.
    EXPECT_EQ(GraphicsFormatFromGLInternalFormat(GL_SRGB_ALPHA_EXT), 4);
    EXPECT_EQ(GraphicsFormatFromGLInternalFormat(GL_COMPRESSED_RGBA_ASTC_6x6), 134);
    EXPECT_EQ(GraphicsFormatFromGLInternalFormat(GL_BGRA8_EXT), 59);
}

TEST(GraphicsFormatInfo, SizesBlocksAndMips)
{
    EXPECT_EQ(GraphicsFormatRowBytes(8, 5), 20u);
    // Rows are tightly packed: three RGB pixels take 9 bytes, with no padding to a multiple of 4.
    // The unaligned upload test below depends on the same rule.
    EXPECT_EQ(GraphicsFormatRowBytes(7, 3), 9u);
    EXPECT_EQ(GraphicsFormatImageBytes(52, 2, 2), 64u);
    // Compressed sizes are whole blocks: a 5 x 5 DXT1 image is 2 x 2 blocks of 8 bytes.
    EXPECT_EQ(GraphicsFormatImageBytes(97, 5, 5), 32u);
    // A single pixel still costs one whole 16-byte block.
    EXPECT_EQ(GraphicsFormatImageBytes(101, 1, 1), 16u);
    EXPECT_EQ(GraphicsFormatImageBytes(110, 8, 4), 32u);  // raised to the 16 x 8 smallest level
    // An empty image, format 0 and a format number past the table all give 0 bytes, so a caller
    // can take 0 to mean that there is nothing to upload.
    EXPECT_EQ(GraphicsFormatImageBytes(8, 0, 4), 0u);
    EXPECT_EQ(GraphicsFormatImageBytes(0, 4, 4), 0u);
    EXPECT_EQ(GraphicsFormatImageBytes(200, 4, 4), 0u);
    EXPECT_TRUE(GraphicsFormatHasDepth(92));
    EXPECT_TRUE(GraphicsFormatHasStencil(92));
    EXPECT_TRUE(GraphicsFormatIsFloat(52));
    EXPECT_FALSE(GraphicsFormatIsCompressed(8));
    // The largest side decides: 100, 50, 25, 12, 6, 3, 1 makes seven levels, although the side of
    // 60 reaches 1 earlier.
    EXPECT_EQ(CalculateMipMapCount3D(100, 60, 1), 7);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(MipSize(100, 3), 12);
    // Shifting 60 right by 7 gives 0, which is raised to 1, because a level never has an empty
    // side.
    EXPECT_EQ(MipSize(60, 7), 1);

    // A 4 x 4-block format with 10 mips keeps 8 (no level below one block); with 2 it keeps 1.
    EXPECT_EQ(TextureObjectsGLES::TrimmedMipCount(97, 10), 8);
    // Taking two levels off would leave none, so the count stops at 1 and the base level is always
    // kept.
    EXPECT_EQ(TextureObjectsGLES::TrimmedMipCount(97, 2), 1);
    EXPECT_EQ(TextureObjectsGLES::TrimmedMipCount(8, 10), 10);
    EXPECT_EQ(TextureObjectsGLES::TrimmedMipCount(8, 1), 1);
}

TEST(GraphicsFormatInfo, ConversionsThroughRGBA8)
{
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    uint8_t rgba[8] = {};
    // Format 7 has no alpha, so each pixel gets 255. The result in rgba is also the input of the
    // BGR conversion below, which drops that alpha again and reverses the channel order.
    ASSERT_TRUE(ConvertPixelsToRGBA8(7, rgb, 2, rgba));
    const uint8_t expected[8] = {10, 20, 30, 255, 40, 50, 60, 255};
    EXPECT_EQ(std::memcmp(rgba, expected, 8), 0);
    uint8_t bgr[6] = {};
    ASSERT_TRUE(ConvertPixelsFromRGBA8(58, rgba, 2, bgr));
    const uint8_t swapped[6] = {30, 20, 10, 60, 50, 40};
    EXPECT_EQ(std::memcmp(bgr, swapped, 6), 0);
    uint8_t alpha = 0;
    const uint8_t texel[4] = {1, 2, 3, 77};
    ASSERT_TRUE(ConvertPixelsFromRGBA8(54, texel, 1, &alpha));
    EXPECT_EQ(alpha, 77);
    // Float and block-compressed formats have no conversion here and are refused through the
    // return value, so callers have to check it.
    EXPECT_FALSE(ConvertPixelsToRGBA8(52, rgb, 1, rgba));
    EXPECT_FALSE(ConvertPixelsToRGBA8(97, rgb, 1, rgba));
}

TEST(BlitProgramText, VersionDefinesAndTheSRGBConversion)
{
    const std::string es2 = BlitShaderText(kGLContextLevelES20, 4, false, false);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test for how the text begins.
    EXPECT_EQ(es2.rfind("\n#define ATTRIBUTE_IN attribute", 0), 0u);  // no version line
    EXPECT_NE(es2.find("#define FRAG_COLOR gl_FragColor"), std::string::npos);
    // With both flags off the colour passes through unchanged and alpha is forced to 1; with both
    // on, as in the ES 3 text below, the colour is converted and the sampled alpha kept.
    EXPECT_NE(es2.find("FRAG_COLOR = vec4(c.rgb, 1.0);"), std::string::npos);
    const std::string es3 = BlitShaderText(kGLContextLevelES30, 4, true, true);
    EXPECT_EQ(es3.rfind("#version 300 es\n", 0), 0u);
    EXPECT_NE(es3.find("DECLARE_FRAG_COLOR out vec4 fragColor"), std::string::npos);
    EXPECT_NE(es3.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);"), std::string::npos);
    EXPECT_EQ(BlitShaderText(kGLContextLevelCore45, 0, false, false).rfind("#version 150\n", 0), 0u);

    float uv[4];
    // The result is an offset and a size, not two corners: 50 / 200 and 25 / 100 give the offset,
    // 100 / 200 and 50 / 100 the size. As a corner the third value would be 0.75.
    BlitRectUV(200, 100, 50, 25, 100, 50, uv);
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.25f);
    EXPECT_FLOAT_EQ(uv[2], 0.5f);
    EXPECT_FLOAT_EQ(uv[3], 0.5f);
}

// ---------------------------------------------------------------------------------------------
// On the driver.

struct DeviceDeleter
{
    void operator()(GfxDeviceGLES* d) const { delete d; }
};
using DevicePtr = std::unique_ptr<GfxDeviceGLES, DeviceDeleter>;

// 64 divides evenly by the 4 x 4 and 8 x 8 textures used below, giving blocks of 16 and 8 pixels
// per texel, so integer division finds the texel under a pixel.
constexpr int kSize = 64;

// Channels are held as int so that they compare with computed expectations and can be subtracted
// without wrapping.
struct Rgba
{
    int r, g, b, a;
};

// The id generator's free list is made once per process, on the first id freed: made before the
// tests so it is not taken for a test's leak.
void WarmTextureIDs()
{
    ReleaseTextureID(AllocTextureID());
}

// Each test gets a fresh 64 x 64 device with a frame open and the target cleared to opaque black,
// which several tests use as proof that nothing was drawn. Ids must come from NewID() so that
// TearDown can delete the texture and return the id.
class TexturesOnDriver : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { WarmTextureIDs(); }
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), kSize, kSize));
        device->BeginFrame();
        device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }
    void TearDown() override
    {
        if (!device)
            return;
        device->EndFrame();
        // The texture is deleted before its id goes back to the pool, so the id is not handed out
        // again while it still has a record. Some ids reach this loop already deleted or never
        // uploaded, and DeleteTexture() has to accept those too.
        for (TextureID id : ids)
        {
            device->DeleteTexture(id);
            device->FreeTextureID(id);
        }
        ids.clear();
        device.reset();
        // The texture map keeps its pages once made; they go with the test.
        ClearGlobalTextureMap();
    }

    std::vector<uint8_t> Frame()
    {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSize, kSize, pixels.data(), kSize, kSize, 0, 0));
        return pixels;
    }
    static Rgba At(const std::vector<uint8_t>& frame, int x, int y)
    {
        // Rows are packed with row 0 first, the same order as the texture data: pixel (40, 20)
        // starts at byte (20 * 64 + 40) * 4 = 5280.
        const uint8_t* p = &frame[(size_t(y) * kSize + size_t(x)) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }
    void Blit(TextureID id, bool srgb = false)
    {
        // Offset 0, 0 and size 1, 1 select the whole texture, which the blit stretches over the
        // current viewport.
        const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device->BlitTexture(id, whole, srgb);
    }
    void Sampler(TextureID id, int filter)
    {
        GfxTextureSamplerParams params;
        params.dimension = 2;
        params.filterMode = filter;
        // The wrap mode has to be the clamping one, or the border pixels would mix in texels from
        // the opposite edge and no longer agree with Bilinear().
        params.wrapU = params.wrapV = params.wrapW = 1;
        params.anisoLevel = 0;
        device->SetTextureParams(id, params);
    }
    TextureID NewID()
    {
        // The new id has no GL texture and no record until something is uploaded or registered
        // under it; the refusal tests depend on that.
        const TextureID id = device->CreateTextureID();
        ids.push_back(id);
        return id;
    }

    DevicePtr device;
    std::vector<TextureID> ids;
};

// A 4 x 4 RGBA texture, texel (x, y) at row y from the bottom.
std::vector<uint8_t> Pattern4x4()
{
    std::vector<uint8_t> texels(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* t = &texels[size_t(y * 4 + x) * 4];
            // The largest value is 3 * 80 = 240, so nothing wraps in the byte. Red identifies the
            // column and green the row, which lets one pixel tell which texel was sampled.
            t[0] = uint8_t(x * 80);
            t[1] = uint8_t(y * 80);
            t[2] = uint8_t((x + y) % 2 == 0 ? 255 : 0);
            t[3] = 255;
        }
    return texels;
}

// What bilinear filtering with clamped edges gives at pixel (px, py) of a 64 x 64 target.
double Bilinear(const std::vector<uint8_t>& texels, int channel, int px, int py)
{
    // Maps the pixel's centre into texel space, where whole numbers are texel centres. Pixel 24
    // gives 24.5 / 64 * 4 - 0.5 = 1.03125, so it lies between texels 1 and 2 with a weight of
    // 0.03125 on the second; red there is 82.5.
    const double u = (px + 0.5) / kSize * 4.0 - 0.5;
    const double v = (py + 0.5) / kSize * 4.0 - 0.5;
    // Rounding has to go down and not towards zero: pixel 0 gives u = -0.46875, which must become
    // texel -1 with weight 0.53125. Both neighbours are then clamped to texel 0; a truncated 0
    // would leave a negative weight.
    const int x0 = int(std::floor(u));
    const int y0 = int(std::floor(v));
    const double fx = u - x0;
    const double fy = v - y0;
    auto texel = [&](int x, int y) {
        x = std::clamp(x, 0, 3);
        y = std::clamp(y, 0, 3);
        return double(texels[size_t(y * 4 + x) * 4 + size_t(channel)]);
    };
    return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
           (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
}

TEST_F(TexturesOnDriver, A4x4TextureSampledWithPointAndBilinearFilters)
{
    const std::vector<uint8_t> texels = Pattern4x4();
    const TextureID id = NewID();
    // Starts before the upload, so the two counts at the end cover the upload, both sampler
    // changes and both draws.
    LogCapture capture;
    device->UploadTexture2D(id, 2, texels.data(), int(texels.size()), 4, 4, 8, 1, 0);
    ASSERT_NE(device->GetNativeTexturePointer(id), nullptr);

    Sampler(id, 0);
    Blit(id);
    std::vector<uint8_t> frame = Frame();
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t* t = &texels[size_t((y / 16) * 4 + x / 16) * 4];
            const Rgba p = At(frame, x, y);
            // Mismatches are counted and checked once, which keeps a broken upload from printing
            // thousands of failures.
            wrong += p.r != t[0] || p.g != t[1] || p.b != t[2] || p.a != 255;
        }
    EXPECT_EQ(wrong, 0) << "point-sampled pixels differing from their texel";

    Sampler(id, 1);
    Blit(id);
    frame = Frame();
    int worst = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const Rgba p = At(frame, x, y);
            const int got[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, int(std::lround(std::fabs(got[c] - Bilinear(texels, c, x, y)))));
        }
    // One step of tolerance is needed because GPUs compute filter weights with limited precision,
    // while Bilinear() works in double.
    EXPECT_LE(worst, 1) << "bilinear pixels off by more than one";
    EXPECT_EQ(capture.Count("OPENGL"), 0u);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

// A block format the device cannot sample falls back along the description table's chain (ETC2
// RGB, graphics format 120, to RGBA8) and is decoded on the CPU at upload: every point-sampled pixel
// is the software decoder's texel. Without a decoder for the family (DXT1 here is none of the
// decoder's) nothing is uploaded, with the message.
TEST_F(TexturesOnDriver, ABlockFormatTheDeviceCannotSampleIsDecodedOnUpload)
{
    constexpr int kEtc2Rgb = 120, kDxt1 = 97;
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capability table is global, so the old entries are kept and put back at the end. Zeroing
    // both makes the device treat the formats as unsupported, whatever the driver can really do.
    const uint32_t savedEtc2 = caps.formatCaps[kEtc2Rgb], savedDxt1 = caps.formatCaps[kDxt1];
    caps.formatCaps[kEtc2Rgb] = caps.formatCaps[kDxt1] = 0;
    // The fallback search asks this function for the next format to try. It is global as well and
    // is removed at the end of the test. The assertion below makes sure the chain really ends at
    // format 8 before anything is uploaded.
    SetGraphicsFormatFallback([](int format) { return GetGraphicsFormatDesc(format).fallbackFormat; });
    ASSERT_EQ(GraphicsCapsFindFallbackFormat(caps, kEtc2Rgb, 0), 8);

    // Four 8-byte blocks in individual mode (every such block is valid ETC1 and ETC2) of an 8 x 8 image.
    std::vector<uint8_t> blocks(4 * 8);
    // A generator with a fixed seed gives the same blocks on every run; the first byte is 108. The
    // value is taken from bit 16 upwards because the low bits of such a generator repeat quickly.
    uint32_t seed = 7;
    for (uint8_t& b : blocks)
        b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    // Bit 1 of a block's fourth byte selects differential mode. With random base colours that mode
    // can overflow, which ETC2 reads as one of its additional modes, so the bit is cleared in all
    // four blocks.
    for (int i = 0; i < 4; ++i)
        blocks[size_t(i) * 8 + 3] &= uint8_t(~2u);
    std::vector<uint8_t> decoded(8 * 8 * 4);
    // The expected image comes from the software decoder itself, so what is checked is that the
    // upload decodes the right blocks into the right places, not the decoder's arithmetic.
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC2_RGB, kTexFormatRGBA32, 8, 8, blocks.data(), 8, 8,
                                        decoded.data()));
    const TextureID id = NewID();
    LogCapture capture;
    device->UploadTexture2D(id, 2, blocks.data(), int(blocks.size()), 8, 8, kEtc2Rgb, 1, 0);
    ASSERT_NE(device->GetNativeTexturePointer(id), nullptr);
    Sampler(id, 0);
    Blit(id);
    const std::vector<uint8_t> frame = Frame();
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t* t = &decoded[size_t((y / 8) * 8 + x / 8) * 4];
            const Rgba p = At(frame, x, y);
            wrong += p.r != t[0] || p.g != t[1] || p.b != t[2] || p.a != t[3];
        }
    EXPECT_EQ(wrong, 0) << "pixels differing from the decoded texel";
    EXPECT_EQ(capture.Count("OPENGL"), 0u);

    const TextureID dxt = NewID();
    // The 32 bytes are also the correct size for an 8 x 8 DXT1 image, so the refusal can only come
    // from the missing decoder and not from the length check.
    device->UploadTexture2D(dxt, 2, blocks.data(), int(blocks.size()), 8, 8, kDxt1, 1, 0);
    EXPECT_EQ(capture.Count("is not supported and cannot be decompressed into format 8 here"), 1u);
    SetGraphicsFormatFallback(nullptr);
    caps.formatCaps[kEtc2Rgb] = savedEtc2;
    caps.formatCaps[kDxt1] = savedDxt1;
}

TEST_F(TexturesOnDriver, TheSRGBBlitOfAHalfGrey)
{
    // Texels 128 (0.502) and 1: linear to sRGB gives 1.055 * c^0.41666 - 0.055 and c * 12.92.
    const uint8_t texels[8] = {128, 128, 128, 255, 1, 1, 1, 255};
    const TextureID id = NewID();
    device->UploadTexture2D(id, 2, texels, 8, 2, 1, 8, 1, 0);
    // The texture is 2 x 1 and fills the target, so columns 0 to 31 show the grey texel and 32 to
    // 63 the dark one. Columns 10 and 50 below are well inside each half.
    Sampler(id, 0);
    auto srgb = [](double c) { return c < 0.00313 ? c * 12.92 : 1.055 * std::pow(c, 0.41666) - 0.055; };
    const int half = int(std::lround(srgb(128.0 / 255.0) * 255.0));
    // 1 / 255 is 0.0039, slightly above the 0.00313 threshold, so this texel takes the power
    // branch too: about 0.0498, which rounds to 13.
    const int low = int(std::lround(srgb(1.0 / 255.0) * 255.0));
    // Pins the formula itself to a known value, so a mistake in the lambda cannot pass by agreeing
    // with the shader.
    ASSERT_EQ(half, 188);

    Blit(id, true);
    std::vector<uint8_t> frame = Frame();
    EXPECT_NEAR(At(frame, 10, 30).r, half, 1);
    EXPECT_NEAR(At(frame, 10, 30).b, half, 1);
    EXPECT_NEAR(At(frame, 50, 30).g, low, 1);
    // The same texture without conversion has to return its stored bytes, which shows that the
    // conversion belongs to the blit and not to the texture.
    Blit(id, false);
    frame = Frame();
    EXPECT_EQ(At(frame, 10, 30).r, 128);
    EXPECT_EQ(At(frame, 50, 30).r, 1);
}

TEST_F(TexturesOnDriver, BlitRectCopiesASourceRectangleAndKeepsViewportAndScissor)
{
    const std::vector<uint8_t> texels = Pattern4x4();
    const TextureID id = NewID();
    device->UploadTexture2D(id, 2, texels.data(), int(texels.size()), 4, 4, 8, 1, 0);
    Sampler(id, 0);
    // This scissor ends at column 30 while the blit below writes from column 32, so the pixels
    // arrive only if BlitRect() turns the scissor off while drawing. It then has to restore both
    // the flag and the rectangle.
    const RectInt scissor{1, 2, 30, 40};
    device->SetScissorRect(scissor);
    const RectInt viewport = device->GetViewport();
    BlitProgramGLES blit;
    ASSERT_TRUE(CreateBlitProgram(blit, *device, false, false));
    // Texel (2, 1) alone into the top-right quarter.
    BlitRect(blit, *device, 4, 4, id, 2, 1, 1, 1, 32, 32, 32, 32);
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetScissorRect().x, scissor.x);
    EXPECT_EQ(device->GetScissorRect().height, scissor.height);
    EXPECT_EQ(device->GetViewport().width, viewport.width);
    device->DisableScissor();
    const std::vector<uint8_t> frame = Frame();
    // Texel (2, 1) is 160 red and 80 green. It is seen at the near and the far end of the
    // destination, so the one texel covers the whole quarter.
    EXPECT_EQ(At(frame, 40, 40).r, 160);
    EXPECT_EQ(At(frame, 40, 40).g, 80);
    EXPECT_EQ(At(frame, 63, 63).r, 160);
    EXPECT_EQ(At(frame, 10, 10).r, 0);  // outside the viewport: the clear
    // The program belongs to the device's context, so it is destroyed while the device is alive;
    // its name is reset to 0.
    DestroyBlitProgram(blit, *device);
    EXPECT_EQ(blit.program, 0u);
}

TEST_F(TexturesOnDriver, RGBDataOfUnalignedRowsRegionUploadsAndReuploadsAtAnotherSize)
{
    // 3 x 3 RGB: rows of 9 bytes.
    std::vector<uint8_t> rgb(27);
    // GL's default unpack alignment of 4 would step 12 bytes per row here instead of 9. All nine
    // texels differ in red and green, so a shifted row is noticed.
    for (int i = 0; i < 9; ++i)
    {
        rgb[size_t(i) * 3] = uint8_t(20 * i);
        rgb[size_t(i) * 3 + 1] = uint8_t(255 - 20 * i);
        rgb[size_t(i) * 3 + 2] = 7;
    }
    const TextureID id = NewID();
    device->UploadTexture2D(id, 2, rgb.data(), int(rgb.size()), 3, 3, 7, 1, 0);
    Sampler(id, 0);
    Blit(id);
    std::vector<uint8_t> frame = Frame();
    for (int i = 0; i < 9; ++i)
    {
        // A texel covers about 21.3 pixels, so steps of 21 plus 10 stay near each centre: i = 5 is
        // read at (52, 31) and must be 100 red and 155 green.
        const int x = (i % 3) * 21 + 10;
        const int y = (i / 3) * 21 + 10;
        EXPECT_EQ(At(frame, x, y).r, 20 * i) << i;
        EXPECT_EQ(At(frame, x, y).g, 255 - 20 * i) << i;
    }

    // One texel of the middle row replaced.
    const uint8_t texel[3] = {1, 2, 3};
    // Only the centre texel is replaced. Pixel (31, 31) shows the new value, while (10, 31), over
    // the texel to its left, must still have 20 * 3 = 60.
    device->UploadTextureSubData2D(id, texel, 3, 0, 1, 1, 1, 1, 7);
    Blit(id);
    frame = Frame();
    EXPECT_EQ(At(frame, 31, 31).r, 1);
    EXPECT_EQ(At(frame, 10, 31).r, 60);
    // A region outside the level, or in another format, is refused.
    LogCapture capture;
    // Column 2 plus width 2 is 4, one more than the level's 3. The next call fits but passes
    // format 8 to a format 7 texture; both are reported with the same message, hence the count of
    // 2.
    device->UploadTextureSubData2D(id, texel, 3, 0, 2, 2, 2, 1, 7);
    device->UploadTextureSubData2D(id, texel, 3, 0, 0, 0, 1, 1, 8);
    EXPECT_EQ(capture.Count("does not fit mip"), 2u);

    // The same id uploaded again at 1 x 1.
    const uint8_t one[4] = {90, 91, 92, 255};
    // Size and format both change, so the old 3 x 3 RGB storage cannot be reused. Two opposite
    // corners are checked because the single texel has to fill the whole target.
    device->UploadTexture2D(id, 2, one, 4, 1, 1, 8, 1, 0);
    Blit(id);
    frame = Frame();
    EXPECT_EQ(At(frame, 5, 60).r, 90);
    EXPECT_EQ(At(frame, 60, 5).b, 92);
}

TEST_F(TexturesOnDriver, MipChainsUploadEveryLevel)
{
    // 2 x 2 red level 0, 1 x 1 green level 1; the minified blit into a 1 x 1 viewport reads level 1.
    std::vector<uint8_t> data(4 * 4 + 4);
    // Level 0 takes the first 16 bytes and level 1 follows directly, so the green texel starts at
    // byte 16. Levels are packed one after the other without gaps.
    for (int i = 0; i < 4; ++i)
        data[size_t(i) * 4] = 255, data[size_t(i) * 4 + 3] = 255;
    data[16 + 1] = 255;
    data[16 + 3] = 255;
    const TextureID id = NewID();
    device->UploadTexture2D(id, 2, data.data(), int(data.size()), 2, 2, 8, 2, 0);
    GfxTextureSamplerParams params;
    params.dimension = 2;
    params.filterMode = 2;
    device->SetTextureParams(id, params);
    // Two texels across one pixel is a minification by 2, whose logarithm is exactly 1, so the
    // sampler takes level 1. The full viewport is set again after the blit, before the frame is
    // read.
    device->SetViewport(RectInt{0, 0, 1, 1});
    Blit(id);
    device->SetViewport(RectInt{0, 0, kSize, kSize});
    const std::vector<uint8_t> frame = Frame();
    EXPECT_EQ(At(frame, 0, 0).g, 255);
    EXPECT_EQ(At(frame, 0, 0).r, 0);
}

TEST_F(TexturesOnDriver, BadIdsAndShortDataMakeNothing)
{
    const std::vector<uint8_t> texels = Pattern4x4();
    LogCapture capture;
    // 0x100000 is 1048576, the first id past the highest valid one, 1048575.
    const TextureID outside = 0x100000;
    device->UploadTexture2D(outside, 2, texels.data(), int(texels.size()), 4, 4, 8, 1, 0);
    EXPECT_EQ(capture.Count("Resource ID out of range in GetResource: 1048576 (max is 1048575)"), 1u);
    EXPECT_EQ(device->GetNativeTexturePointer(outside), nullptr);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(outside), nullptr);

    // Data shorter than its mips (one level short), a size beyond the limit, a bad dimension.
    const TextureID id = NewID();
    capture.Clear();
    // Three levels of a 4 x 4 RGBA image need 64 + 16 + 4 = 84 bytes, and only 64 are given.
    device->UploadTexture2D(id, 2, texels.data(), int(texels.size()), 4, 4, 8, 3, 0);
    EXPECT_EQ(capture.Count("is shorter than its"), 1u);
    device->UploadTexture2D(id, 2, texels.data(), int(texels.size()), GetGraphicsCaps().maxTextureSize + 1, 1, 8, 1,
                            0);
    EXPECT_EQ(capture.Count("outside the supported sizes"), 1u);
    device->UploadTexture2D(id, 9, texels.data(), int(texels.size()), 4, 4, 8, 1, 0);
    EXPECT_EQ(capture.Count("no texture upload for dimension 9"), 1u);
    // The length is right for 4 x 4 here but the pointer is null; that is reported as short data
    // too, which brings the count to 2.
    device->UploadTexture2D(id, 2, nullptr, 64, 4, 4, 8, 1, 0);
    EXPECT_EQ(capture.Count("is shorter than its"), 2u);
    // None of the refused uploads may leave a GL texture behind under the id.
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);

    // Binding the out-of-range id binds texture 0 on its unit.
    device->UploadTexture2D(id, 2, texels.data(), int(texels.size()), 4, 4, 8, 1, 0);
    GfxTextureParam binding;
    binding.index = 3;
    binding.textureID = id;
    device->SetTextures(0, 1, &binding);
    GLint bound = 0;
    // The query answers for the active texture unit, so this relies on SetTextures() leaving the
    // unit it bound active.
    device->Api().GL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), GLuint(uintptr_t(device->GetNativeTexturePointer(id))));
    capture.Clear();
    binding.textureID = outside;
    device->SetTextures(0, 1, &binding);
    device->Api().GL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The earlier texture must not stay bound: a bad id clears the unit, and a draw cannot sample
    // stale content.
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(capture.Count("Resource ID out of range"), 1u);

    // A blit of an id without a record draws nothing.
    const TextureID empty = NewID();
    Blit(empty);
    Blit(outside);
    EXPECT_EQ(At(Frame(), 30, 30).r, 0);
    // Sampler state for a dimension outside 2..6 makes no record.
    GfxTextureSamplerParams params;
    // Dimension 7 does map to a GL target, as the format table test shows, but sampler state is
    // not kept for it, so the id stays without a record.
    params.dimension = 7;
    device->SetTextureParams(empty, params);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(empty), nullptr);
}

TEST_F(TexturesOnDriver, DeletingATextureForgetsItsBindings)
{
    const std::vector<uint8_t> texels = Pattern4x4();
    const TextureID a = NewID();
    device->UploadTexture2D(a, 2, texels.data(), int(texels.size()), 4, 4, 8, 1, 0);
    // The native pointer is the GL texture name cast to a pointer, not an address that can be
    // dereferenced.
    const GLuint name = GLuint(uintptr_t(device->GetNativeTexturePointer(a)));
    GfxTextureParam binding;
    binding.index = 0;
    binding.textureID = a;
    device->SetTextures(0, 1, &binding);
    // Deleted while it is still bound, which is the case the checks on every unit below are about.
    device->DeleteTexture(a);
    EXPECT_EQ(device->GetNativeTexturePointer(a), nullptr);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(a), nullptr);

    // GL unbound the deleted texture everywhere; the state cache agrees, so a texture that gets
    // the name again is never skipped as already bound.
    for (int unit = 0; unit < GLApi::kMaxTextureUnits; ++unit)
        EXPECT_NE(device->Api().BoundTexture(unit), name) << unit;
    const TextureID b = NewID();
    const uint8_t white[4] = {255, 255, 255, 255};
    device->UploadTexture2D(b, 2, white, 4, 1, 1, 8, 1, 0);
    binding.textureID = b;
    device->SetTextures(0, 1, &binding);
    GLint bound = 0;
    // Asks the driver and not the cache, so a bind wrongly skipped because b received the name a
    // had would be found here.
    device->Api().GL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), GLuint(uintptr_t(device->GetNativeTexturePointer(b))));
    Blit(b);
    EXPECT_EQ(At(Frame(), 30, 30).r, 255);
}

TEST_F(TexturesOnDriver, NativeTexturesAreBorrowedNotOwned)
{
    const GLEntryPoints& gl = device->Api().GL();
    GLuint native = 0;
    gl.glGenTextures(1, &native);
    gl.glBindTexture(GL_TEXTURE_2D, native);
    const uint8_t blue[4] = {0, 0, 255, 255};
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
    // GL's default minification filter reads mipmaps; nearest keeps sampling to level 0, the only
    // level specified here.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    device->InvalidateState();  // GL was changed behind the device's back

    const TextureID id = NewID();
    device->RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t(native)), 2);
    EXPECT_EQ(GLuint(uintptr_t(device->GetNativeTexturePointer(id))), native);
    Blit(id);
    EXPECT_EQ(At(Frame(), 30, 30).b, 255);
    // Unregistering removes the record and leaves the GL texture alone, so the same name can be
    // registered again below.
    device->UnregisterNativeTexture(id);
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
    // Deleting the id now touches nothing; the native texture still samples.
    device->DeleteTexture(id);
    device->RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t(native)), 2);
    // Here the id is deleted while the native texture is registered. That may drop the record but
    // must not delete the GL texture, which the blit after the next registration confirms.
    device->DeleteTexture(id);
    device->RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t(native)), 2);
    // Clears away the blue of the first blit, so the pixel checked below can only come from the
    // second one.
    device->Clear(kGLClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    Blit(id);
    EXPECT_EQ(At(Frame(), 30, 30).b, 255);
    device->UnregisterNativeTexture(id);
    // The test created this texture and deletes it itself, after unregistering, so no record
    // refers to a deleted name.
    gl.glDeleteTextures(1, &native);
}

// Holds what the callback saw and what it should answer: the events in order, the texture
// description at the first event, and the pixels to offer. Empty pixels mean that it offers none.
struct PluginCalls
{
    std::vector<int> events;
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0, bytesPerPixel = 0;
    int format = 0;
};
// The callback is a plain function whose one data pointer carries the request, so the test's state
// reaches it through this global. It points at a local of the test and is cleared before that goes
// out of scope.
PluginCalls* g_Plugin = nullptr;

void PluginCallback(int event, void* data)
{
    auto* request = static_cast<TextureUpdateParams*>(data);
    g_Plugin->events.push_back(event);
    // Event 7 comes first, with the description already filled in, and is the moment to supply
    // data; event 8 is only recorded. The pointer refers to the test's own vector, which stays
    // unchanged until the update has finished.
    if (event == 7)
    {
        g_Plugin->width = request->width;
        g_Plugin->height = request->height;
        g_Plugin->bytesPerPixel = request->bytesPerPixel;
        g_Plugin->format = request->format;
        if (!g_Plugin->pixels.empty())
            request->data = g_Plugin->pixels.data();
    }
}

TEST_F(TexturesOnDriver, PluginUpdatesFillTheTextureBetweenTheTwoEvents)
{
    const TextureID id = NewID();
    const std::vector<uint8_t> texels = Pattern4x4();
    device->UploadTexture2D(id, 2, texels.data(), int(texels.size()), 4, 4, 8, 1, 0);
    Sampler(id, 0);
    PluginCalls calls;
    g_Plugin = &calls;
    TextureUpdateParams request;
    request.textureID = uint32_t(id);
    {
        // No data: both events, no upload.
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        device->UpdateTextureFromPlugin(&PluginCallback, &request);
        // Both the partial and the full upload entry points are counted, so it does not matter
        // which of them an upload would have used.
        EXPECT_EQ(recorder.Count(GLEntryPointId::glTexSubImage2D) + recorder.Count(GLEntryPointId::glTexImage2D), 0u);
    }
    EXPECT_EQ(calls.events, (std::vector<int>{7, 8}));
    EXPECT_EQ(calls.width, 4u);
    EXPECT_EQ(calls.height, 4u);
    EXPECT_EQ(calls.bytesPerPixel, 4u);
    EXPECT_EQ(calls.format, 8);

    calls.events.clear();
    // 64 bytes are exactly one 4 x 4 image of 4 bytes per pixel, all 200, so any pixel proves the
    // upload.
    calls.pixels.assign(64, 200);
    device->UpdateTextureFromPlugin(&PluginCallback, &request);
    EXPECT_EQ(calls.events, (std::vector<int>{7, 8}));
    Blit(id);
    EXPECT_EQ(At(Frame(), 5, 5).g, 200);

    // An id without a record, or outside the table: no events.
    calls.events.clear();
    LogCapture capture;
    // A valid id without a record is passed over silently, while the id past the table logs the
    // range message, so the count below is 1 and not 2.
    request.textureID = uint32_t(NewID());
    device->UpdateTextureFromPlugin(&PluginCallback, &request);
    request.textureID = 0x100000;
    device->UpdateTextureFromPlugin(&PluginCallback, &request);
    EXPECT_TRUE(calls.events.empty());
    EXPECT_EQ(capture.Count("Resource ID out of range"), 1u);
    g_Plugin = nullptr;
}

TEST_F(TexturesOnDriver, LevelStorageThenLevelUploads)
{
    const TextureID id = NewID();
    // Three levels for a 4 x 4 texture means 4, 2 and 1; the first value returned is the number of
    // levels allocated.
    const IntPair layout = device->AllocateTexture2DStorage(id, 4, 4, 8, 3);
    EXPECT_EQ(layout.first, 3);
    const std::vector<uint8_t> texels = Pattern4x4();
    device->UploadTexture2DLevelData(id, 4, 4, 8, 0, texels.data());
    Sampler(id, 0);
    Blit(id);
    std::vector<uint8_t> frame = Frame();
    // Pixel (40, 20) lies over texel (2, 1), since 40 / 16 = 2 and 20 / 16 = 1.
    EXPECT_EQ(At(frame, 40, 20).r, 160);
    EXPECT_EQ(At(frame, 40, 20).g, 80);
    // A level beyond the storage, or another format, uploads nothing.
    const uint8_t red[64] = {255};
    // Levels 0 to 2 exist, so 3 is the first one beyond. Apart from the first byte the data is
    // zero, so an accepted upload to level 0 would turn the checked 160 into 0.
    device->UploadTexture2DLevelData(id, 4, 4, 8, 3, red);
    device->UploadTexture2DLevelData(id, 4, 4, 7, 0, red);
    Blit(id);
    EXPECT_EQ(At(Frame(), 40, 20).r, 160);
    // Deleting forgets the layout: later level uploads do nothing.
    device->DeleteTexture(id);
    device->UploadTexture2DLevelData(id, 4, 4, 8, 0, texels.data());
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
}

TEST_F(TexturesOnDriver, CopyRefusals)
{
    const TextureID a = NewID();
    const TextureID b = NewID();
    const TextureID f = NewID();
    const std::vector<uint8_t> texels = Pattern4x4();
    device->UploadTexture2D(a, 2, texels.data(), int(texels.size()), 4, 4, 8, 1, 0);
    const std::vector<uint8_t> floats(4 * 4 * 16, 0);
    LogCapture capture;
    // The source is the first argument. Here it is b, which has an id but no texture; the next
    // call has the same id as the destination.
    device->CopyTexture(b, a);
    EXPECT_EQ(capture.Count("could not find source GL texture object"), 1u);
    device->CopyTexture(a, b);
    EXPECT_EQ(capture.Count("could not find destination GL texture object"), 1u);
    device->CopyTexture(0x100000, a);
    EXPECT_EQ(capture.Count("Resource ID out of range"), 1u);
    // An id outside the table logs the range message and is then treated as a missing source as
    // well, so that count goes up to 2.
    EXPECT_EQ(capture.Count("could not find source GL texture object"), 2u);
    // Where format 52 falls back to another one, the texture would get a different internal format
    // and the message below would not match, so the case runs only if the format is kept.
    if (GraphicsCapsFindFallbackFormat(GetGraphicsCaps(), 52, 0) == 52)
    {
        device->UploadTexture2D(f, 2, floats.data(), int(floats.size()), 4, 4, 52, 1, 0);
        device->CopyTexture(a, f);
        // 32856 is GL_RGBA8 and 34836 is GL_RGBA32F. An image copy needs texels of equal size, and
        // 4 bytes against 16 is refused.
        EXPECT_EQ(capture.Count("(OpenGL internal formats: src=32856, blockSize=4 ; dst=34836, blockSize=16)"), 1u);
    }
}

// There is no TearDown, so a test in this suite deletes its own ids, ends the frame that SetUp
// began, destroys the device and clears the texture map.
class TextureCopiesOnES32 : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { WarmTextureIDs(); }
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Skipping in SetUp also keeps the test body from running, so the body may rely on the
        // device being there.
        if (!DriverIsES32())
            GTEST_SKIP() << "image copies need the ES 3.2 driver";
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(kGLContextLevelES31AEP, kSize, kSize));
        ASSERT_NE(device->Api().Caps().copyTextureSupport, 0);
        device->BeginFrame();
    }
    DevicePtr device;
};

TEST_F(TextureCopiesOnES32, CopiesWholeTexturesElementsAndRegions)
{
    const TextureID a = device->CreateTextureID();
    const TextureID b = device->CreateTextureID();
    const TextureID big = device->CreateTextureID();
    const std::vector<uint8_t> texels = Pattern4x4();
    const std::vector<uint8_t> zeros(texels.size(), 0);
    device->UploadTexture2D(a, 2, texels.data(), int(texels.size()), 4, 4, 8, 1, 0);
    device->UploadTexture2D(b, 2, zeros.data(), int(zeros.size()), 4, 4, 8, 1, 0);
    GfxTextureSamplerParams point;
    point.filterMode = 0;
    device->SetTextureParams(b, point);
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<uint8_t> frame(size_t(kSize) * kSize * 4);

    device->CopyTextureRegion(a, 0, 0, 3, 3, 1, 1, b, 0, 0, 0, 0);
    device->BlitTexture(b, whole);
    ASSERT_TRUE(device->ReadbackPixels(0, 0, kSize, kSize, frame.data(), kSize, kSize, 0, 0));
    EXPECT_EQ(frame[0], 240);                        // texel (3, 3) now at (0, 0)
    EXPECT_EQ(frame[(size_t(40) * kSize + 40) * 4], 0);  // the rest still zero

    device->CopyTexture(a, b);
    device->BlitTexture(b, whole);
    ASSERT_TRUE(device->ReadbackPixels(0, 0, kSize, kSize, frame.data(), kSize, kSize, 0, 0));
    // Pixel (40, 40) lies over texel (2, 2), which is 160 in both red and green. It was 0 after
    // the single-texel copy, so only the whole copy can have filled it.
    EXPECT_EQ(frame[(size_t(40) * kSize + 40) * 4], 160);
    EXPECT_EQ(frame[(size_t(40) * kSize + 40) * 4 + 1], 160);

    // From mip 3 of a 100 x 60 texture: a 12 x 7 region; from mip 7 (beyond), 1 x 1.
    std::vector<uint8_t> large(size_t(100) * 60 * 4 * 2, 9);
    // The seven levels of 100 x 60 need 31924 bytes and the buffer has 48000; only data that is
    // too short is refused.
    device->UploadTexture2D(big, 2, large.data(), int(large.size()), 100, 60, 8, 7, 0);
    {
        // A 12 x 7 region does not fit the 4 x 4 destination, so these copies are recorded and
        // only their arguments are checked.
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::Record);
        device->CopyTextureElement(big, 0, 3, b, 0, 0);
        device->CopyTextureElement(big, 0, 7, b, 0, 0);
        ASSERT_EQ(recorder.Count(GLEntryPointId::glCopyImageSubData), 2u);
        const std::string text = recorder.Joined().c_str();
        // The six last arguments are the destination position and the size: 100 >> 3 is 12 and 60
        // >> 3 is 7. For mip 7 both shifts give 0 and are raised to 1.
        EXPECT_NE(text.find(", 0, 0, 0, 12, 7, 1)"), std::string::npos) << text;
        EXPECT_NE(text.find(", 0, 0, 0, 1, 1, 1)"), std::string::npos) << text;
    }
    for (TextureID id : {a, b, big})
    {
        device->DeleteTexture(id);
        device->FreeTextureID(id);
    }
    device->EndFrame();
    device.reset();
    ClearGlobalTextureMap();
}
// Over the recording table: the texture layer's exact GL calls for a few storage and sampler cases.
TEST_F(TexturesOnDriver, StorageSamplerBufferAndSparseCallsAsRecorded)
{
    TextureObjectsGLES& objects = device->TextureObjects();
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::Record);
        // A trilinear description on a texture without mipmaps minifies linearly.
        GLSamplerDesc trilinear;
        trilinear.filter = 2;
        trilinear.hasMipmaps = false;
        objects.ApplySamplerToTexture(GL_TEXTURE_2D, trilinear, 1);
        const std::string calls = recorder.Joined().c_str();
        // The three numbers are GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER and GL_LINEAR. A mipmap
        // filter on a texture that lacks its smaller levels would make it incomplete, and it would
        // sample as black.
        EXPECT_NE(calls.find("glTexParameteri(3553, 10241, 9729)"), std::string::npos) << calls;
        recorder.Clear();
        // Multisample targets take no sampler state.
        objects.ApplySamplerToTexture(GL_TEXTURE_2D_MULTISAMPLE, trilinear, 1);
        // GL reports an error for sampler parameters on a multisample target, so not a single call
        // may go out.
        EXPECT_EQ(recorder.Count(), 0u);
        // A texture buffer binds and takes the buffer in the format's internal format.
        objects.SetTextureBuffer(5, 52, 9);
        // 35882 is GL_TEXTURE_BUFFER and 34836 GL_RGBA32F, the table's internal format for 52; 9
        // is the buffer name passed in.
        EXPECT_NE(std::string(recorder.Joined().c_str()).find("glTexBuffer(35882, 34836, 9)"), std::string::npos)
            << recorder.Joined().c_str();
    }
    // Sparse storage on a format the driver gives no tiles for is refused with the sizes logged.
    LogCapture capture;
    int tileX = -1, tileY = -1, levels = -1;
    GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::Record);
    EXPECT_FALSE(objects.CreateSparseTexture(GL_TEXTURE_2D, 8, 4, 100, 60, tileX, tileY, levels));
    EXPECT_EQ(capture.Count("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                            "0x0; trying to create texture of size 100x60"),
              1u);
    // The size check has to come before any storage is made, as immutable storage cannot be
    // resized afterwards.
    EXPECT_EQ(recorder.Count(GLEntryPointId::glTexStorage2D), 0u);
}

TEST_F(TexturesOnDriver, CopyRegionsLayerAndMipArithmetic)
{
    TextureObjectsGLES& objects = device->TextureObjects();
    // This refers to the device's live capabilities, so the test can switch copying on and off
    // without a matching driver; the saved value is put back at the end.
    GraphicsCapsGLES& caps = device->Api().Caps();
    const int saved = caps.copyTextureSupport;
    caps.copyTextureSupport = 31;
    GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::Record);
    // From layer 3 of an array to a 3D texture at z 5, two layers: z 5 and 6.
    objects.CopyTextureRegions(1, GL_TEXTURE_2D_ARRAY, 3, 0, 0, 0, 0, 2, GL_TEXTURE_3D, 0, 0, 0, 0, 5, 2, 1, 8, 8, 4);
    const std::string calls = recorder.Joined().c_str();
    // 35866 is GL_TEXTURE_2D_ARRAY and 32879 GL_TEXTURE_3D. Each layer gets its own call, with
    // source and destination z advancing together: 3 to 5, then 4 to 6.
    EXPECT_NE(calls.find("glCopyImageSubData(1, 35866, 0, 0, 0, 3, 2, 32879, 0, 0, 0, 5, 8, 8, 4)"), std::string::npos)
        << calls;
    EXPECT_NE(calls.find("glCopyImageSubData(1, 35866, 0, 0, 0, 4, 2, 32879, 0, 0, 0, 6, 8, 8, 4)"), std::string::npos)
        << calls;
    recorder.Clear();
    caps.copyTextureSupport = 0;
    objects.CopyTextureRegions(1, GL_TEXTURE_2D, 0, 0, 0, 0, 0, 2, GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1, 8, 8, 1);
    // Without copy support the function returns before touching GL, even for a plain 2D copy with
    // valid arguments.
    EXPECT_EQ(recorder.Count(), 0u);
    caps.copyTextureSupport = saved;
}
}  // namespace
