// LoadImage: PNG and JPEG bytes into textures (formats, storage, orientation, mips, readability) and
// the question-mark placeholder with a false answer for data that does not decode.

#include "Modules/ImageConversion/ImageConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "Modules/ImageConversion/PngDecoder.h"
#include "Modules/ImageConversion/Tests/ImageTestFiles.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tests/LogCapture.h"

namespace
{
using imagetest::Bytes;

// Each test makes a texture with the base class's Make or MakeFilled, hands file bytes to
// LoadImage through Load, then reads the stored bytes with Pixel. Textures are stored bottom row
// first while image files run top row first, so file row y is looked up at height - 1 - y
// throughout. ExpectPlaceholder is the check shared by the tests whose data must be refused.
class ImageConversionTest : public TextureTest
{
protected:
    // The stored bytes of pixel (x, y), y from the bottom row as stored.
    static std::vector<uint8_t> Pixel(const Texture2D& texture, int x, int y)
    {
        const int bpp = GetTextureFormatBytesPerPixel(texture.GetTextureFormat());
        const uint8_t* data = texture.GetMipData(0, 0);
        // Rows follow each other without padding, so the offset is whole pixels times bytes per
        // pixel. In a 5 wide ARGB32 texture, pixel (2, 1) starts at (1 * 5 + 2) * 4 = 28. This
        // holds only for formats with whole pixels in whole bytes, not for block-compressed ones.
        const uint8_t* p = data + (size_t(y) * size_t(texture.GetDataWidth()) + size_t(x)) * size_t(bpp);
        return std::vector<uint8_t>(p, p + bpp);
    }
    static bool Load(Texture2D& texture, const Bytes& bytes, bool markNonReadable = false)
    {
        // The fixed false is the compression request. The test that wants compression calls
        // LoadImage directly with true in its place.
        return LoadImage(texture, bytes.data(), bytes.size(), false, markNonReadable);
    }
    static void ExpectPlaceholder(const Texture2D& texture)
    {
        // Size and format are asserted before any pixel is read, because Pixel computes its
        // offsets from them and the loops below assume 8 by 8. A failed assertion leaves this
        // helper only; the calling test carries on.
        ASSERT_EQ(texture.GetDataWidth(), 8);
        ASSERT_EQ(texture.GetDataHeight(), 8);
        ASSERT_EQ(texture.GetTextureFormat(), kTexFormatRGB24);
        EXPECT_FALSE(texture.HasMipMap());
        // The question mark as seen, top row first (stored bottom-up).
        const char* seen[8] = {"WWRRRRWW", "WRRWWRRW", "WRRWWRRW", "WWWWRRWW",
                               "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWRRWWW"};
        for (int row = 0; row < 8; ++row)
            for (int x = 0; x < 8; ++x)
            {
                const bool red = seen[row][x] == 'R';
                const std::vector<uint8_t> expected =
                    red ? std::vector<uint8_t>{255, 0, 0} : std::vector<uint8_t>{255, 255, 255};
                // Seen row 0 is compared with stored row 7 and seen row 7 with stored row 0, so a
                // placeholder stored upside down fails.
                EXPECT_EQ(Pixel(texture, x, 7 - row), expected) << "seen row " << row << " column " << x;
            }
    }
};

// The source has no alpha, so the load has to add an opaque one as well as change the channel
// order and flip the rows.
TEST_F(ImageConversionTest, PngRgbLoadsAsArgbWithOpaqueAlphaAndTopRowOnTop)
{
    const int w = 5, h = 4;
    const Bytes pixels = imagetest::Pattern(w, h, 3);
    // The texture starts with another size and another format than the file gives, so the
    // assertions below cannot pass on what was there before.
    Texture2D* texture = MakeFilled(2, 2, kTexFormatRGBA32, false);
    ASSERT_TRUE(Load(*texture, imagetest::WritePng8(w, h, 3, pixels)));
    ASSERT_EQ(texture->GetTextureFormat(), kPngLoadFormat);
    ASSERT_EQ(texture->GetDataWidth(), w);
    ASSERT_EQ(texture->GetDataHeight(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* p = &pixels[(size_t(y) * w + x) * 3];
            // File row y (top first) is stored row h - 1 - y.
            EXPECT_EQ(Pixel(*texture, x, h - 1 - y), (std::vector<uint8_t>{255, p[0], p[1], p[2]}))
                << x << "," << y;
        }
}

// Each file kind and what its pixel (0, 0) (top left as seen) and (1, 0) become as ARGB32.
struct PngKindCase
{
    const char* name;
    imagetest::PngSpec spec;
    // Bytes in stored order: alpha first, then red, green and blue.
    std::array<uint8_t, 4> topLeft;
    std::array<uint8_t, 4> next;
};

// Each block has its own spec, so no field set for one kind carries over into the next. Fields
// left alone keep the defaults of PngSpec, and a new kind needs only the fields in which it
// differs.
std::vector<PngKindCase> PngKindCases()
{
    std::vector<PngKindCase> cases;
    {
        imagetest::PngSpec spec;
        spec.width = 2;
        spec.height = 1;
        spec.bitDepth = 16;
        // PNG stores 16-bit samples high byte first, and the load keeps that high byte: 0xABCD
        // becomes 0xAB. The last sample, 0x00FF, tells cutting from rounding, since scaling it to
        // 8 bits would round 255 / 257 up to 1 while the expected value is 0.
        spec.rows = {{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x01, 0x02, 0x80, 0x7F, 0x00, 0xFF}};
        cases.push_back({"rgb16", spec, {255, 0x12, 0xAB, 0xFF}, {255, 0x01, 0x80, 0x00}});
    }
    {
        imagetest::PngSpec spec;
        spec.width = 2;
        spec.height = 1;
        spec.colorType = PNG_COLOR_TYPE_PALETTE;
        spec.palette = {{10, 20, 30}, {40, 50, 60}};
        // One alpha per palette entry, by index: entry 0 gets 0 and entry 1 gets 128. The colour
        // of the fully transparent entry must survive, so the first pixel is expected as 0, 10,
        // 20, 30 and not as black.
        spec.transparency = {0, 128};
        spec.rows = {{0, 1}};
        cases.push_back({"paletteWithTransparency", spec, {0, 10, 20, 30}, {128, 40, 50, 60}});
    }
    {
        imagetest::PngSpec spec;
        spec.width = 2;
        spec.height = 1;
        spec.colorType = PNG_COLOR_TYPE_GRAY;
        // Without alpha in the file, a grey sample is repeated in red, green and blue and alpha
        // becomes 255.
        spec.rows = {{77, 200}};
        cases.push_back({"grey8", spec, {255, 77, 77, 77}, {255, 200, 200, 200}});
    }
    {
        imagetest::PngSpec spec;
        spec.width = 2;
        spec.height = 1;
        spec.bitDepth = 2;
        spec.colorType = PNG_COLOR_TYPE_GRAY;
        // Two-bit samples are packed from the high bits down, so two pixels leave the low four
        // bits as padding. Expansion multiplies by 255 / 3 = 85.
        spec.rows = {{0b01110000}}; // samples 1 and 3: 0x55 and 0xFF once expanded
        cases.push_back({"grey2", spec, {255, 0x55, 0x55, 0x55}, {255, 0xFF, 0xFF, 0xFF}});
    }
    {
        imagetest::PngSpec spec;
        spec.width = 2;
        spec.height = 1;
        spec.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        // The samples come in pairs of grey and alpha. Grey 90 with alpha 10 stays 90, so the
        // colour is not multiplied by alpha.
        spec.rows = {{90, 10, 180, 250}};
        cases.push_back({"greyAlpha", spec, {10, 90, 90, 90}, {250, 180, 180, 180}});
    }
    {
        imagetest::PngSpec spec;
        spec.width = 2;
        spec.height = 1;
        spec.colorType = PNG_COLOR_TYPE_RGBA;
        // Every sample value differs, so a swapped channel shows: 1, 2, 3, 4 must turn into 4, 1,
        // 2, 3.
        spec.rows = {{1, 2, 3, 4, 5, 6, 7, 8}};
        cases.push_back({"rgba", spec, {4, 1, 2, 3}, {8, 5, 6, 7}});
    }
    return cases;
}

TEST_F(ImageConversionTest, PngKindsExpandToArgb)
{
    for (const PngKindCase& c : PngKindCases())
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = MakeFilled(4, 4, kTexFormatRGB24, false);
        const Bytes file = imagetest::WritePng(c.spec);
        // An empty file means that the writer failed. Stopping here keeps that apart from a load
        // that fails.
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(Load(*texture, file));
        ASSERT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
        // The specs above have one row, which makes this 0. Deriving it from the height keeps the
        // lookup right for a taller spec.
        const int top = c.spec.height - 1;
        const std::vector<uint8_t> topLeft(c.topLeft.begin(), c.topLeft.end());
        const std::vector<uint8_t> next(c.next.begin(), c.next.end());
        EXPECT_EQ(Pixel(*texture, 0, top), topLeft);
        EXPECT_EQ(Pixel(*texture, 1, top), next);
    }
}

TEST_F(ImageConversionTest, InterlacedPngEqualsTheSameImageWritten)
{
    // Neither side is a multiple of 8, the size of the PNG interlace pattern, so the passes end in
    // partial blocks at the right and bottom edges.
    const int w = 13, h = 11;
    const Bytes pixels = imagetest::Pattern(w, h, 4);
    Texture2D* plain = Make("plain");
    Texture2D* interlaced = Make("interlaced");
    ASSERT_TRUE(Load(*plain, imagetest::WritePng8(w, h, 4, pixels, false)));
    ASSERT_TRUE(Load(*interlaced, imagetest::WritePng8(w, h, 4, pixels, true)));
    ASSERT_EQ(interlaced->GetDataWidth(), w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            // The interlaced result is checked against the source pixels as well as against the
            // plain load. Comparing the two loads alone would miss a mistake that both share.
            EXPECT_EQ(Pixel(*interlaced, x, h - 1 - y), (std::vector<uint8_t>{p[3], p[0], p[1], p[2]}));
            EXPECT_EQ(Pixel(*interlaced, x, y), Pixel(*plain, x, y));
        }
}

TEST_F(ImageConversionTest, GammaChunkIsCorrectedForScreenGammaTwo)
{
    imagetest::PngSpec spec;
    spec.width = 3;
    spec.height = 1;
    spec.colorType = PNG_COLOR_TYPE_GRAY;
    spec.rows = {{0, 64, 255}};
    spec.gamma = 1.0; // linear samples shown on a 2.0 screen: out = 255 * (v / 255)^(1 / 2)
    Texture2D* texture = Make();
    ASSERT_TRUE(Load(*texture, imagetest::WritePng(spec)));
    // Index 1 is red, as alpha is stored first. Black and white are fixed points of the power
    // curve, so they are compared exactly.
    EXPECT_EQ(Pixel(*texture, 0, 0)[1], 0);
    // 255 * sqrt(64 / 255) is about 127.75, which is no whole number, hence the tolerance of one
    // step. Without correction the sample would still be 64.
    EXPECT_NEAR(Pixel(*texture, 1, 0)[1], 255.0 * std::sqrt(64.0 / 255.0), 1.0);
    EXPECT_EQ(Pixel(*texture, 2, 0)[1], 255);
}

TEST_F(ImageConversionTest, JpegLoadsAsRgb24WhateverTheFormatBefore)
{
    const int w = 16, h = 8;
    const Bytes pixels = imagetest::Smooth(w, h);
    const Bytes jpeg = imagetest::WriteJpeg(w, h, pixels, TJPF_RGB, 95);
    int tw = 0, th = 0;
    // JPEG loses detail, so the result cannot be compared with the source pixels. TurboJPEG's own
    // decode of the same file carries the same loss, which allows an exact comparison byte for
    // byte.
    const Bytes reference = imagetest::DecodeJpeg(jpeg, TJPF_RGB, tw, th);
    ASSERT_EQ(reference.size(), size_t(w * h * 3));
    // The list mixes layouts with and without alpha, 16-bit pixels and compressed blocks, because
    // none of them may influence the format after the load.
    const TextureFormat before[] = {kTexFormatRGBA32, kTexFormatAlpha8, kTexFormatARGB32, kTexFormatRGB24,
                                    kTexFormatDXT1,   kTexFormatDXT5,   kTexFormatRGB565};
    for (TextureFormat format : before)
    {
        SCOPED_TRACE(int(format));
        // Made with mips although only the top level is compared, so that the test also shows the
        // mip chain surviving the change of size and format.
        Texture2D* texture = MakeFilled(8, 8, format, true);
        ASSERT_TRUE(Load(*texture, jpeg));
        ASSERT_EQ(texture->GetTextureFormat(), kJpegLoadFormat);
        ASSERT_EQ(texture->GetDataWidth(), w);
        EXPECT_TRUE(texture->HasMipMap());
        for (int y = 0; y < h; ++y)
        {
            const uint8_t* row = texture->GetMipData(0, 0) + size_t(h - 1 - y) * w * 3;
            ASSERT_EQ(std::memcmp(row, &reference[size_t(y) * w * 3], size_t(w) * 3), 0) << "row " << y;
        }
    }
}

TEST_F(ImageConversionTest, CompressionRequestDecodesUncompressedAndUploads)
{
    const Bytes png = imagetest::WritePng8(4, 4, 3, imagetest::Pattern(4, 4, 3));
    Texture2D* texture = MakeFilled(8, 8, kTexFormatDXT5, false);
    // Uploads made while setting up are dropped, so the last entry checked below can only come
    // from the load.
    device.uploads.clear();
    // Compression is requested and the texture was DXT5 before, yet ARGB32 is expected: the
    // request does not change the format that a PNG decodes to.
    ASSERT_TRUE(LoadImage(*texture, png.data(), png.size(), true, false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    ASSERT_FALSE(device.uploads.empty());
    EXPECT_EQ(device.uploads.back().width, 4);
}

TEST_F(ImageConversionTest, SameSizeAndFormatKeepsStorageOtherwiseRecreatesKeepingMips)
{
    const Bytes png4 = imagetest::WritePng8(4, 4, 4, imagetest::Pattern(4, 4, 4));
    // 8 by 2 has the same 16 pixels as 4 by 4, so the top levels take equally many bytes. Only a
    // comparison of width and height, not of byte size, can see that the storage no longer fits.
    const Bytes png8 = imagetest::WritePng8(8, 2, 4, imagetest::Pattern(8, 2, 4));
    struct Case
    {
        const char* name;
        TextureFormat format;
        int side;
        bool mips;
        const Bytes* file;
        // True when the load should write into the existing storage, which the test sees as no
        // delete on the device.
        bool keepsStorage;
    };
    const Case cases[] = {
        {"sameSizeAndFormat", kTexFormatARGB32, 4, true, &png4, true},
        {"sameSizeOtherFormat", kTexFormatRGBA32, 4, true, &png4, false},
        {"otherSizeWithMips", kTexFormatARGB32, 4, true, &png8, false},
        {"otherSizeWithoutMips", kTexFormatARGB32, 4, false, &png8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = MakeFilled(c.side, c.side, c.format, c.mips);
        // Uploaded first: a re-creation releases the texture's data with its device texture (the
        // device sees a delete), while kept storage is only written and uploaded again. (Comparing
        // storage addresses would not tell: a freed block may come back at the same address.)
        Texture2DApply(*texture, false, false);
        ASSERT_FALSE(device.uploads.empty());
        // Cleared for each case, so a delete caused by an earlier case is not counted for this
        // one.
        device.deleted.clear();
        ASSERT_TRUE(Load(*texture, *c.file));
        EXPECT_EQ(device.deleted.empty(), c.keepsStorage);
        // The mip setting comes from the texture and not from the file, whether the storage was
        // kept or made again.
        EXPECT_EQ(texture->HasMipMap(), c.mips);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    }
}

TEST_F(ImageConversionTest, SharedStorageIsCopiedBeforeTheLoadWrites)
{
    const Bytes png = imagetest::WritePng8(4, 4, 4, imagetest::Pattern(4, 4, 4));
    // Size and format equal those of the file, which is the case where a load writes into the
    // existing storage. Sharing is then the one reason left to move to a new block.
    Texture2D* texture = MakeFilled(4, 4, kTexFormatARGB32, false);
    SharedTextureData* shared = texture->GetSharedData();
    // The extra reference stands for a second owner of the data. It also keeps the old block alive
    // after the texture lets go of it, so its bytes can still be read below.
    SharedTextureDataRetain(shared);
    // The bytes are copied out, since comparing the block with itself after the load would prove
    // nothing.
    const std::vector<uint8_t> before(shared->imageData.begin(), shared->imageData.end());
    ASSERT_TRUE(Load(*texture, png));
    EXPECT_NE(texture->GetSharedData(), shared);
    EXPECT_EQ(std::vector<uint8_t>(shared->imageData.begin(), shared->imageData.end()), before);
    // Gives back the reference taken above, and only after the last read of the old block.
    SharedTextureDataRelease(shared);
}

TEST_F(ImageConversionTest, MipsAreRebuiltFromTheNewTopLevelAndUploaded)
{
    // With one colour everywhere, averaging gives that same colour on each level, so the expected
    // value does not depend on the mip filter.
    Bytes solid(4 * 4 * 3);
    for (size_t i = 0; i < solid.size(); i += 3)
    {
        solid[i] = 200;
        solid[i + 1] = 100;
        solid[i + 2] = 50;
    }
    // Size and format already match the file, so the storage is kept and old mip data would stay
    // visible if the levels were not rebuilt.
    Texture2D* texture = MakeFilled(4, 4, kTexFormatARGB32, true);
    device.uploads.clear();
    ASSERT_TRUE(Load(*texture, imagetest::WritePng8(4, 4, 3, solid)));
    const uint8_t* mip2 = texture->GetMipData(0, 2);
    ASSERT_NE(mip2, nullptr);
    // Level 2 of a 4 by 4 texture is a single pixel, which is why four bytes are the whole level.
    EXPECT_EQ((std::vector<uint8_t>(mip2, mip2 + 4)), (std::vector<uint8_t>{255, 200, 100, 50}));
    ASSERT_FALSE(device.uploads.empty());
    // Three levels: 4 by 4, 2 by 2 and 1 by 1.
    EXPECT_EQ(device.uploads.back().mipCount, 3);
}

TEST_F(ImageConversionTest, UndecodableDataGivesThePlaceholderAndFalse)
{
    const Bytes good = imagetest::WritePng8(6, 6, 3, imagetest::Pattern(6, 6, 3));
    Bytes badCrc = good;
    // The offset is 8 signature bytes, 4 of length, 4 of type and 13 of header data: 8 + 4 + 4 +
    // 13 = 29. Flipping all bits of a byte is sure to change it.
    badCrc[29] ^= 0xFF; // the header chunk's CRC
    const Bytes truncatedPng(good.begin(), good.begin() + good.size() / 2);
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255, ';'};
    // A valid JPEG that the decoder cannot turn into RGB, so this case fails on the colour
    // conversion and not on damaged data.
    const Bytes cmyk = imagetest::WriteJpeg(8, 8, Bytes(8 * 8 * 4, 90), TJPF_CMYK, 90);
    ASSERT_FALSE(cmyk.empty());
    struct Case
    {
        const char* name;
        Bytes data;
        const char* logged;
    };
    // The message shows which path a case took. A lone 0x89 is enough to be treated as PNG and
    // 0xFF 0xD8 as JPEG; these then fail in the decoder, while other first bytes are refused
    // before decoding.
    const std::vector<Case> cases = {
        {"empty", {}, "no image data for texture 'tex'"},
        {"garbage", {1, 2, 3, 4, 5, 6, 7, 8}, "neither a PNG nor a JPEG file (first byte 0x01)"},
        {"gif", gif, "neither a PNG nor a JPEG file (first byte 0x47)"},
        {"signatureOnly", {0x89}, "PNG decode failed"},
        {"truncatedPng", truncatedPng, "PNG decode failed"},
        {"badCrc", badCrc, "PNG decode failed"},
        {"jpegMarkerOnly", {0xFF, 0xD8}, "JPEG decode failed"},
        {"cmykIntoRgb", cmyk, "JPEG decode failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The start differs from the placeholder in size, format and mips, so all three must have
        // been replaced.
        Texture2D* texture = MakeFilled(16, 16, kTexFormatRGBA32, true);
        // A new capture for each case keeps a message from an earlier case from satisfying this
        // one.
        LogCapture capture;
        EXPECT_FALSE(Load(*texture, c.data));
        ExpectPlaceholder(*texture);
        EXPECT_TRUE(capture.Contains(c.logged));
        EXPECT_TRUE(texture->IsReadable());
    }
}

TEST_F(ImageConversionTest, MarkNonReadableHoldsForImagesAndThePlaceholder)
{
    const Bytes png = imagetest::WritePng8(4, 4, 3, imagetest::Pattern(4, 4, 3));
    const Bytes garbage = {7, 7, 7};
    // Looping over pointers lets the expected result be told by identity: true for the PNG, false
    // for the garbage.
    for (const Bytes* data : {&png, &garbage})
    {
        Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, false);
        device.uploads.clear();
        EXPECT_EQ(Load(*texture, *data, true), data == &png);
        EXPECT_FALSE(texture->IsReadable());
        // The pixels must reach the device even though the texture is no longer readable, and that
        // applies to the placeholder too.
        EXPECT_FALSE(device.uploads.empty());
    }
}

TEST_F(ImageConversionTest, TruncatedJpegStillDecodesWithTheAppendedEndMarker)
{
    const int w = 64, h = 64;
    const Bytes jpeg = imagetest::WriteJpeg(w, h, imagetest::Pattern(w, h, 3), TJPF_RGB, 90);
    Texture2D* whole = Make("whole");
    ASSERT_TRUE(Load(*whole, jpeg));
    // Dropping the last quarter removes the end marker together with the tail of the image data.
    const Bytes truncated(jpeg.begin(), jpeg.begin() + jpeg.size() * 3 / 4);
    Texture2D* texture = Make("truncated");
    EXPECT_TRUE(Load(*texture, truncated));
    ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    ASSERT_EQ(texture->GetDataWidth(), w);
    // The first rows (top, stored last) came before the cut.
    const uint8_t* top = texture->GetMipData(0, 0) + size_t(h - 1) * w * 3;
    // The complete file's decode is the reference, because the source pixels differ from both by
    // the JPEG loss.
    const uint8_t* wholeTop = whole->GetMipData(0, 0) + size_t(h - 1) * w * 3;
    EXPECT_EQ(std::memcmp(top, wholeTop, size_t(w) * 3), 0);
}

TEST_F(ImageConversionTest, ProgressiveAndGreyJpegsDecodeAsTurboJpegDoes)
{
    const int w = 24, h = 16;
    struct Case
    {
        const char* name;
        Bytes file;
    };
    const std::vector<Case> cases = {
        {"progressive",
         imagetest::WriteJpeg(w, h, imagetest::Smooth(w, h), TJPF_RGB, 85, TJSAMP_420, TJFLAG_PROGRESSIVE)},
        {"grey", imagetest::WriteJpeg(w, h, imagetest::Pattern(w, h, 1), TJPF_GRAY, 85, TJSAMP_GRAY)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int tw = 0, th = 0;
        // The grey file is decoded to RGB here as well, since the load gives three channels for it
        // too.
        const Bytes reference = imagetest::DecodeJpeg(c.file, TJPF_RGB, tw, th);
        ASSERT_EQ(reference.size(), size_t(w * h * 3));
        Texture2D* texture = Make();
        ASSERT_TRUE(Load(*texture, c.file));
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(std::memcmp(texture->GetMipData(0, 0) + size_t(h - 1 - y) * w * 3,
                                  &reference[size_t(y) * w * 3], size_t(w) * 3),
                      0)
                << "row " << y;
    }
}

// A PNG whose header claims the given size (the rest of the file is one empty IDAT).
Bytes PngClaiming(uint32_t width, uint32_t height)
{
    Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Appends a number high byte first, as PNG requires: 20000 is 0x4E20 and becomes 00 00 4E 20.
    auto put32 = [&file](uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(uint8_t(v >> shift));
    };
    // The length counts the body alone, while the CRC covers type and body. The CRC has to be
    // right, or the file would be refused for that, as in the badCrc case, and not for its size.
    auto chunk = [&](const char* type, const Bytes& body)
    {
        put32(uint32_t(body.size()));
        Bytes crcd(type, type + 4);
        crcd.insert(crcd.end(), body.begin(), body.end());
        file.insert(file.end(), crcd.begin(), crcd.end());
        put32(ComputeCrc32(crcd.data(), crcd.size()));
    };
    Bytes header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(v >> shift));
    // The bytes after the two sizes select 8 bits per channel and RGBA, so each claimed pixel
    // stands for four decoded bytes.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    // No rows are stored, so the file is 65 bytes long whatever size it claims.
    chunk("IDAT", {0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return file;
}

// A baseline JPEG header claiming the given size (SOI, one quantisation table, SOF0, then the end).
Bytes JpegClaiming(uint16_t width, uint16_t height)
{
    Bytes file = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    // The table's length field says 0x43 = 67: two bytes for itself, one for the table's number
    // and these 64 entries.
    file.insert(file.end(), 64, 1);
    // The frame header holds the height before the width, each high byte first. A scan header
    // follows because libjpeg goes on reading until it meets one before it reports the size.
    file.insert(file.end(), {0xFF,
                             0xC0,
                             0x00,
                             0x0B,
                             0x08,
                             uint8_t(height >> 8),
                             uint8_t(height),
                             uint8_t(width >> 8),
                             uint8_t(width),
                             0x01,
                             0x01,
                             0x11,
                             0x00,
                             0xFF,
                             0xDA,
                             0x00,
                             0x08,
                             0x01,
                             0x01,
                             0x00,
                             0x00,
                             0x3F,
                             0x00,
                             0xFF,
                             0xD9});
    return file;
}

TEST_F(ImageConversionTest, ImageBombsFailAtTheHeaderLeavingThePlaceholder)
{
    struct Case
    {
        const char* name;
        Bytes data;
        const char* logged;
    };
    // Long sides and large areas are tried apart. 20000 by 1 is only 20000 pixels, so a limit on
    // the pixel count would not catch it, while 16000 by 16000 is 256 million pixels, or about 1
    // GB as RGBA.
    const std::vector<Case> cases = {
        {"pngWide", PngClaiming(20000, 1), "PNG decode failed"},
        {"pngManyPixels", PngClaiming(16000, 16000), "larger than the decoder accepts"},
        {"jpegTall", JpegClaiming(1, 30000), "larger than the decoder accepts"},
        {"jpegManyPixels", JpegClaiming(12000, 12000), "larger than the decoder accepts"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = MakeFilled(4, 4, kTexFormatRGB24, false);
        LogCapture capture;
        EXPECT_FALSE(Load(*texture, c.data));
        ExpectPlaceholder(*texture);
        EXPECT_TRUE(capture.Contains(c.logged));
    }
}

TEST_F(ImageConversionTest, CompressedTextBeyondTheChunkLimitIsDroppedNotInflated)
{
    imagetest::PngSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    // The text passes the limit by 4096 bytes once inflated, but a single repeated letter
    // compresses to very little, so the file itself stays small.
    spec.compressedText.assign(kMaxPngChunkBytes + 4096, 'z');
    const Bytes file = imagetest::WritePng(spec);
    ASSERT_LT(file.size(), size_t(1) << 20); // it inflates more than 100 times
    Texture2D* texture = Make();
    LogCapture capture;
    // An oversized text costs only the text: the load still succeeds and the log gets a warning,
    // not a failure.
    EXPECT_TRUE(Load(*texture, file));
    // The file's first row is stored as row 1 of 2.
    EXPECT_EQ(Pixel(*texture, 0, 1), (std::vector<uint8_t>{255, 1, 2, 3}));
    EXPECT_TRUE(capture.Contains("PNG decode warning"));
}
} // namespace
