// EncodeTo: textures as PNG and JPEG bytes, checked with the libraries' own readers (libpng's
// simplified reader, TurboJPEG's decoder) and against LoadImage reading them back.

#include "Modules/ImageConversion/ImageEncode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/Tests/ImageTestFiles.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Tests/LogCapture.h"

namespace
{
using imagetest::Bytes;

// Patterned makes a texture, EncodeTo turns it into a file, and an independent reader or LoadImage
// decodes that file for comparison with Pixels32 of the texture. Stored rows run from the bottom
// up and file rows from the top down, so comparisons with decoded files mirror the row number.
class ImageEncodeTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so nothing it writes to the caps can replace the values set
        // below.
        TextureTest::SetUp();
        // A device that samples every format, so every uncompressed format can be made.
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
    }
    // A texture of `format` holding a varied pattern set through the pixel layer.
    Texture2D* Patterned(int width, int height, TextureFormat format, const char* name = "tex")
    {
        Texture2D* texture = Make(name);
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns something.
        EXPECT_TRUE(texture->InitTexture(width, height, format, 0, 1, -1));
        std::vector<ColorRGBAf> colors(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                colors[size_t(y) * width + x] =
                    ColorRGBAf(imagetest::Sample(x, y, 0) / 255.0f, imagetest::Sample(x, y, 1) / 255.0f,
                               imagetest::Sample(x, y, 2) / 255.0f, imagetest::Sample(x, y, 3) / 255.0f);
        // Some formats are expected to be refused here. What that logs is caught and not checked.
        LogCapture refusals;
        if (Texture2DSetPixels(*texture, 0, 0, width, height, colors.data(), int64_t(colors.size()), 0, 0))
            return texture;
        // Formats the colour writer does not take get their bytes directly: float channels as
        // sample / 255, other formats the samples as bytes.
        SharedTextureData* data = texture->GetSharedData();
        EXPECT_NE(data, nullptr);
        // Raw pattern bytes read as floats could be NaN, infinite or huge, so these two formats
        // get real numbers from 0 to 1.
        const bool floats = format == kTexFormatARGBFloat || format == kTexFormatRGBFloat;
        if (floats)
        {
            auto* channels = reinterpret_cast<float*>(data->imageData.data());
            const size_t count = size_t(width) * size_t(height) * (format == kTexFormatARGBFloat ? 4 : 3);
            // The running index is folded into sample coordinates: channel 100 takes Sample(3, 1,
            // 0), as 100 % 97 = 3, 100 / 97 = 1 and 100 % 4 = 0.
            for (size_t i = 0; i < count; ++i)
                channels[i] = float(imagetest::Sample(int(i % 97), int(i / 97), int(i % 4))) / 255.0f;
        }
        else
            for (size_t i = 0; i < size_t(GetTextureFormatRowBytes(width, format)) * size_t(height); ++i)
                data->imageData[i] = imagetest::Sample(int(i % 97), int(i / 97), int(i % 4));
        return texture;
    }
    // Gives 8-bit RGBA in stored order, bottom row first, whatever the texture's format. That
    // makes textures of different formats comparable.
    static std::vector<ColorRGBA32> Pixels32(const Texture2D& texture)
    {
        std::vector<ColorRGBA32> out(size_t(texture.GetDataWidth()) * size_t(texture.GetDataHeight()));
        EXPECT_TRUE(Texture2DGetPixels32(texture, 0, out.data(), int64_t(out.size())));
        return out;
    }
    // Copies the result into the vector type that the JPEG helper takes and that tests can compare
    // with ==.
    static Bytes ToBytes(const ImageEncodeResult& result)
    {
        return Bytes(result.bytes.begin(), result.bytes.end());
    }
};

TEST_F(ImageEncodeTest, FormatsGiveTheirColourTypes)
{
    struct Case
    {
        TextureFormat format;
        int colorType;
    };
    // The colour type follows from whether the format has alpha, not from its number of channels:
    // Alpha8 has one channel and is still written as RGBA, while RGB565 becomes RGB.
    const Case cases[] = {
        {kTexFormatRGBA32, PNG_COLOR_TYPE_RGBA}, {kTexFormatRGB24, PNG_COLOR_TYPE_RGB},
        {kTexFormatARGB32, PNG_COLOR_TYPE_RGBA}, {kTexFormatBGRA32, PNG_COLOR_TYPE_RGBA},
        {kTexFormatAlpha8, PNG_COLOR_TYPE_RGBA}, {kTexFormatRGB565, PNG_COLOR_TYPE_RGB},
        {kTexFormatBGR24, PNG_COLOR_TYPE_RGB},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.format));
        Texture2D* texture = Patterned(5, 3, c.format);
        const ImageEncodeResult result = EncodeTo(*texture, kImageEncodePNG, 0);
        ASSERT_FALSE(result.failed);
        EXPECT_EQ(imagetest::PngColorType(result.bytes.data(), result.bytes.size()), c.colorType);
    }
}

TEST_F(ImageEncodeTest, EveryUncompressedFormatRoundTripsThroughLibpng)
{
    const TextureFormat formats[] = {
        kTexFormatAlpha8,    kTexFormatARGB4444,    kTexFormatRGB24,    kTexFormatRGBA32,   kTexFormatARGB32,
        kTexFormatARGBFloat, kTexFormatRGB565,      kTexFormatBGR24,    kTexFormatRGBA4444, kTexFormatBGRA32,
        kTexFormatRHalf,     kTexFormatRGHalf,      kTexFormatRGBAHalf, kTexFormatRFloat,   kTexFormatRGFloat,
        kTexFormatRGBAFloat, kTexFormatRGB9E5Float, kTexFormatRGBFloat,
    };
    // The odd width makes an RGB24 row 21 bytes long, so code that assumes rows aligned to four
    // bytes would give wrong pixels from the second row on.
    const int w = 7, h = 5;
    for (TextureFormat format : formats)
    {
        SCOPED_TRACE(int(format));
        Texture2D* texture = Patterned(w, h, format);
        // The expected values come from the texture's own conversion to 8 bits, so float and 4-bit
        // formats are held to the same rounding as a pixel read.
        const std::vector<ColorRGBA32> expected = Pixels32(*texture);
        const ImageEncodeResult result = EncodeTo(*texture, kImageEncodePNG, 0);
        ASSERT_FALSE(result.failed);
        const imagetest::SimplePng read = imagetest::ReadPngSimple(result.bytes.data(), result.bytes.size());
        ASSERT_TRUE(read.ok);
        ASSERT_EQ(read.width, w);
        ASSERT_EQ(read.height, h);
        EXPECT_EQ(read.hasAlpha, HasAlphaTextureFormat(format));
        // Mismatches are counted, so a broken format reports one failure with a number and not up
        // to 35 separate ones.
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // The file's row y is the texture's stored row h - 1 - y.
                const ColorRGBA32 want = expected[size_t(h - 1 - y) * w + x];
                const uint8_t* got = &read.pixels[(size_t(y) * w + x) * size_t(read.channels)];
                // Alpha is compared only if the file has it; without it the reader gives three
                // channels and got[3] would belong to the next pixel.
                const bool same = got[0] == want.r && got[1] == want.g && got[2] == want.b &&
                                  (!read.hasAlpha || got[3] == want.a);
                mismatches += same ? 0 : 1;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(ImageEncodeTest, TheTopRowAsDisplayedIsTheFilesFirstRow)
{
    // Sixteen rows, the top eight red: whole blocks, so chroma subsampling keeps the red.
    const int w = 16, h = 16;
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(w, h, kTexFormatRGB24, 0, 1, -1));
    std::vector<ColorRGBA32> colors(w * h, ColorRGBA32(0, 0, 255, 255));
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; ++x)
            colors[size_t(y) * w + x] = ColorRGBA32(255, 0, 0, 255); // the stored last rows: the top
    ASSERT_TRUE(Texture2DSetPixels32(*texture, colors.data(), int64_t(colors.size()), 0));

    const ImageEncodeResult png = EncodeTo(*texture, kImageEncodePNG, 0);
    const imagetest::SimplePng read = imagetest::ReadPngSimple(png.bytes.data(), png.bytes.size());
    ASSERT_TRUE(read.ok);
    // The first pixel of the file must be red and the last one blue. A file written in stored
    // order would have them the other way round.
    EXPECT_EQ((Bytes(read.pixels.begin(), read.pixels.begin() + 3)), (Bytes{255, 0, 0}));
    EXPECT_EQ((Bytes(read.pixels.end() - 3, read.pixels.end())), (Bytes{0, 0, 255}));

    const ImageEncodeResult jpg = EncodeTo(*texture, kImageEncodeJPG, 100);
    int jw = 0, jh = 0;
    const Bytes decoded = imagetest::DecodeJpeg(ToBytes(jpg), TJPF_RGB, jw, jh);
    ASSERT_EQ(decoded.size(), size_t(w * h * 3));
    // JPEG does not keep exact values, so the channels are held to wide bounds: clearly red at the
    // start, clearly blue at the end.
    EXPECT_GT(decoded[0], 200);
    EXPECT_LT(decoded[2], 60);
    EXPECT_LT(decoded[decoded.size() - 3], 60);
    EXPECT_GT(decoded[decoded.size() - 1], 200);
}

TEST_F(ImageEncodeTest, PngLoadsBackIntoTheSamePixels)
{
    Texture2D* texture = Patterned(9, 6, kTexFormatRGBA32, "source");
    const ImageEncodeResult png = EncodeTo(*texture, kImageEncodePNG, 0);
    ASSERT_FALSE(png.failed);
    Texture2D* back = Make("back");
    ASSERT_TRUE(LoadImage(*back, png.bytes.data(), png.bytes.size(), false, false));
    EXPECT_EQ(back->GetDataWidth(), 9);
    const std::vector<ColorRGBA32> a = Pixels32(*texture), b = Pixels32(*back);
    // The sizes are checked first because memcmp reads the first vector's length from both.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(ColorRGBA32)), 0);
}

TEST_F(ImageEncodeTest, JpegQualityIsClampedAndAlphaDropped)
{
    Texture2D* texture = Patterned(16, 16, kTexFormatRGBA32);
    const Bytes q0 = ToBytes(EncodeTo(*texture, kImageEncodeJPG, ClampJpegQuality(0)));
    // Passed without clamping, unlike the call above, so equal files show that EncodeTo limits the
    // quality itself.
    const Bytes qMinus = ToBytes(EncodeTo(*texture, kImageEncodeJPG, -5));
    const Bytes q100 = ToBytes(EncodeTo(*texture, kImageEncodeJPG, 100));
    const Bytes q250 = ToBytes(EncodeTo(*texture, kImageEncodeJPG, 250));
    ASSERT_FALSE(q0.empty());
    ASSERT_FALSE(q100.empty());
    EXPECT_EQ(qMinus, q0);
    EXPECT_EQ(q250, q100);
    // Without this, the two equalities above would also hold for an encoder that ignores the
    // quality.
    EXPECT_NE(q0, q100);
    EXPECT_EQ(ClampJpegQuality(-5), 0);
    EXPECT_EQ(ClampJpegQuality(250), 100);
    // No alpha: three components in the frame header, and the file decodes as YCbCr.
    bool sawFrame = false;
    // The component count lies 9 bytes after the start of the marker: 2 for the marker, 2 for the
    // length, 1 for the precision and 2 each for height and width. The loop bound keeps that read
    // inside the file.
    for (size_t i = 0; i + 9 < q100.size(); ++i)
        if (q100[i] == 0xFF && q100[i + 1] == 0xC0)
        {
            EXPECT_EQ(q100[i + 9], 3);
            sawFrame = true;
            break;
        }
    // If no frame header were found, the count above would never have been checked and the test
    // would pass for nothing.
    EXPECT_TRUE(sawFrame);
    tjhandle handle = tjInitDecompress();
    // The colour space starts at -1, which is none of TurboJPEG's values, so a call that left it
    // unset could not pass.
    int w = 0, h = 0, sub = 0, space = -1;
    ASSERT_EQ(tjDecompressHeader3(handle, q100.data(), static_cast<unsigned long>(q100.size()), &w, &h, &sub,
                                  &space),
              0);
    tjDestroy(handle);
    EXPECT_EQ(space, TJCS_YCbCr);
}

TEST_F(ImageEncodeTest, JpegAtQuality100DecodesAsTurboJpegDoesAndSmoothImagesKeepTheirDetail)
{
    const int side = 256;
    const Bytes smooth = imagetest::Smooth(side, side);
    Texture2D* texture = Make("smooth");
    ASSERT_TRUE(texture->InitTexture(side, side, kTexFormatRGB24, 0, 1, -1));
    // Stored bottom-up: file row y is stored row side - 1 - y.
    uint8_t* stored = texture->GetSharedData()->imageData.data();
    for (int y = 0; y < side; ++y)
        std::memcpy(stored + size_t(side - 1 - y) * side * 3, &smooth[size_t(y) * side * 3],
                    size_t(side) * 3);

    const Bytes q100 = ToBytes(EncodeTo(*texture, kImageEncodeJPG, 100));
    int w = 0, h = 0;
    // LoadImage must match TurboJPEG exactly on the same file. The loss against the source image
    // is measured separately below, at quality 75.
    const Bytes reference = imagetest::DecodeJpeg(q100, TJPF_RGB, w, h);
    ASSERT_EQ(reference.size(), smooth.size());
    Texture2D* back = Make("back");
    ASSERT_TRUE(LoadImage(*back, q100.data(), q100.size(), false, false));
    for (int y = 0; y < side; ++y)
        ASSERT_EQ(std::memcmp(back->GetMipData(0, 0) + size_t(side - 1 - y) * side * 3,
                              &reference[size_t(y) * side * 3], size_t(side) * 3),
                  0)
            << "row " << y;

    const Bytes q75 = ToBytes(EncodeTo(*texture, kImageEncodeJPG, 75));
    const Bytes decoded = imagetest::DecodeJpeg(q75, TJPF_RGB, w, h);
    ASSERT_EQ(decoded.size(), smooth.size());
    double squared = 0.0;
    for (size_t i = 0; i < smooth.size(); ++i)
    {
        const double d = double(decoded[i]) - double(smooth[i]);
        squared += d * d;
    }
    const double mse = squared / double(smooth.size());
    // Identical images would divide by zero, so they get a fixed high value. The 35 dB asked for
    // allows a mean squared error of about 65025 / 3162 = 20.6, or roughly 4.5 levels per channel.
    const double psnr = mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    EXPECT_GE(psnr, 35.0);
}

TEST_F(ImageEncodeTest, RefusalsLogAndGiveTheFailedResult)
{
    Texture2D* dxt = Make("blocky");
    ASSERT_TRUE(dxt->InitTexture(8, 8, kTexFormatDXT1, 0, 1, -1));
    // Never initialised, so there are no pixels to encode.
    Texture2D* empty = Make("empty");
    // Not a block-compressed format, so it passes the first check and fails later, in the encoder,
    // with a message that names the file kind.
    Texture2D* yuv = Make("yuv");
    ASSERT_TRUE(yuv->InitTexture(4, 4, kTexFormatYUV16, 0, 1, -1));
    struct Case
    {
        const char* name;
        Texture2D* texture;
        ImageEncodeKind kind;
        const char* logged;
    };
    const Case cases[] = {
        {"dxtPng", dxt, kImageEncodePNG,
         "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture "
         "formats."},
        {"dxtJpg", dxt, kImageEncodeJPG, "Unsupported texture format - Texture2D::EncodeTo functions"},
        {"noData", empty, kImageEncodePNG, "Unable to retrieve image reference"},
        {"noConversionPng", yuv, kImageEncodePNG, "Failed to encode to PNG"},
        {"noConversionJpg", yuv, kImageEncodeJPG, "Failed to encode to JPG"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        const ImageEncodeResult result = EncodeTo(*c.texture, c.kind, 75);
        EXPECT_TRUE(result.failed);
        // A failed result must carry no bytes, so a caller cannot take a partial file for a whole
        // one.
        EXPECT_EQ(result.bytes.size(), 0u);
        EXPECT_TRUE(capture.Contains(c.logged));
    }
    EXPECT_TRUE(FailedImageEncodeResult().failed);
    EXPECT_EQ(FailedImageEncodeResult().bytes.size(), 0u);
}

TEST_F(ImageEncodeTest, ALibraryErrorPartWayThroughGivesNoFile)
{
    Texture2D* texture = Patterned(64, 64, kTexFormatRGBA32);
    ImageReference image;
    ASSERT_TRUE(Texture2DGetWriteImageReference(*texture, image, 0, 0));
    dynamic_array<uint8_t> whole(kMemTempAlloc);
    // The full encode has to succeed first. It shows that the image itself is fine, so the failure
    // below comes from the limit alone.
    ASSERT_TRUE(EncodeImageToPNG(image, whole));
    // The signature and header fit, the image data does not: the library fails after writing.
    dynamic_array<uint8_t> cut(kMemTempAlloc);
    LogCapture capture;
    // The last argument caps the output at 100 bytes. Signature and header take 8 + 25 = 33 of
    // them, so the error comes after bytes have been written, and those must be gone from the
    // output afterwards.
    EXPECT_FALSE(EncodeImageToPNG(image, cut, 100));
    EXPECT_EQ(cut.size(), 0u);
    EXPECT_TRUE(capture.Contains("PNG encode failed: Write Error"));
    // Confirms that the complete file is longer than the limit, without which nothing would have
    // been cut.
    EXPECT_GT(whole.size(), 100u);
}

TEST_F(ImageEncodeTest, EncodingLeavesThePixelsAndGrowsTheOutputByHalf)
{
    // ARGB32 does not have PNG's channel order, so the encoder has to reorder it. Doing that in
    // the texture's own memory would show as changed pixels below.
    Texture2D* texture = Patterned(128, 128, kTexFormatARGB32);
    const std::vector<ColorRGBA32> before = Pixels32(*texture);
    const ImageEncodeResult result = EncodeTo(*texture, kImageEncodePNG, 0);
    ASSERT_FALSE(result.failed);
    const std::vector<ColorRGBA32> after = Pixels32(*texture);
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(ColorRGBA32)), 0);
    // The file must outgrow the initial reserve, or the capacity checks below would say nothing
    // about growth.
    EXPECT_GT(result.bytes.size(), kPngOutputReserve);
    // Capacity runs 4096, 6144, 9216, ... (or the need when a write is larger).
    EXPECT_GE(result.bytes.capacity(), result.bytes.size());
    // Growth by half ends at no more than 1.5 times a capacity that was too small, so it stays
    // below twice the size: 6145 bytes would end at 9216.
    EXPECT_LT(result.bytes.capacity(), result.bytes.size() * 2);
}
} // namespace
