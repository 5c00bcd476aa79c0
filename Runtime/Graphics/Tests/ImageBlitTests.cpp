// Image views and blits: construction and sub-images, the core blit's paths (copy, remap, nearest
// and bilinear integer scaling, the float path), placement, mode 3 through the resampler, flips
// and clears, and the refusals with their messages.
#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/ImageRowConversion.h"
#include "Runtime/Math/Half.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Tests/LogCapture.h"

namespace
{
// Rows are packed without gaps, so a 3 x 3 Alpha8 view has 3 bytes per row. The view points into
// the vector's storage, which must outlive it and must not be resized while it is in use.
ImageReference View(std::vector<uint8_t>& pixels, int w, int h, TextureFormat format)
{
    return ImageReferenceInit(w, h, w * GetTextureFormatBytesPerPixel(format), format, pixels.data());
}

std::vector<uint8_t> RGBA(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}
}  // namespace

TEST(ImageReferenceTest, ValidityAndSubImages)
{
    // 256 bytes hold the 8 x 8 RGBA32 source used further down, at 32 bytes per row.
    uint8_t pixels[256] = {};
    struct Case
    {
        int w, h;
        TextureFormat format;
        void* data;
        bool valid;
    };
    // Each refused row breaks a single condition: a format that a view doesn't take (the luminance
    // format, DXT1), a zero width, a null pointer or a negative height.
    const Case cases[] = {
        {4, 4, kTexFormatRGBA32, pixels, true},         {4, 4, kTexFormatConvertLuminance8, pixels, false},
        {0, 4, kTexFormatRGBA32, pixels, false},        {4, 4, kTexFormatRGBA32, nullptr, false},
        {4, 4, kTexFormatConvertABGR32, pixels, true},  {4, 4, kTexFormatConvertA1RGB5, pixels, true},
        {4, 4, kTexFormatDXT1, pixels, false},          {4, 4, kTexFormatRG16, pixels, true},
        {4, 4, kTexFormatYUV16, pixels, true},          {4, -1, kTexFormatR8, pixels, false},
    };
    for (const Case& c : cases)
    {
        // The row size is four bytes per pixel whatever the format, so two-byte formats such as
        // RG16 get rows with spare bytes and are still accepted.
        const ImageReference ref = ImageReferenceInit(c.w, c.h, c.w * 4, c.format, c.data);
        EXPECT_EQ(ref.data != nullptr, c.valid) << c.format;
        EXPECT_EQ(ImageReferenceIsValid(ref), c.valid) << c.format;
        // A refused view keeps the size it was asked for; what marks it as invalid is the null
        // data pointer.
        EXPECT_EQ(ref.width, c.w);
    }
    const ImageReference src = ImageReferenceInit(8, 8, 32, kTexFormatRGBA32, pixels);
    // The negative x moves to 0 without shortening the width, which stays 4. The height of 10 is
    // cut at the bottom edge: 8 - 3 = 5 rows. The data pointer therefore starts at row 3, column
    // 0.
    const ImageReference sub = ImageReferenceSubImage(src, -2, 3, 4, 10);
    EXPECT_EQ(sub.width, 4);
    EXPECT_EQ(sub.height, 5);
    EXPECT_EQ(sub.data, pixels + 3 * 32);
    EXPECT_EQ(ImageReferenceSubImage(src, 9, 0, 4, 4).data, nullptr);
    // Sizes that would wrap 32 bits clip instead.
    const ImageReference wide = ImageReferenceSubImage(src, 2, 2, 0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_EQ(wide.width, 6);
    EXPECT_EQ(wide.height, 6);
    // Cutting from an empty view gives width 0, not the 4 requested, so the size can't suggest
    // pixels that don't exist.
    const ImageReference none = ImageReferenceSubImage(ImageReference{}, 0, 0, 4, 4);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.width, 0);
}

TEST(ImageTest, OwnsPaddedBuffersAndRefusesSizesItCannotHold)
{
    Image image(3, 2, kTexFormatRGB24);
    ASSERT_NE(image.data, nullptr);
    // Three RGB24 pixels take 9 bytes and the row isn't rounded up; the 16-byte alignment checked
    // next applies to the start of the buffer, not to each row.
    EXPECT_EQ(image.rowBytes, 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.data) % 16, 0u);
    // Two rows of 9 bytes end at byte 18, where the padding begins. It is allocated beyond the
    // pixels and zeroed.
    for (int i = 0; i < kImagePaddingBytes; ++i)
        EXPECT_EQ(image.data[18 + i], 0);
    // About 2^62 pixels of 16 bytes make 2^66 bytes, which overflows even a 64-bit size. The image
    // must come out empty, not with a small buffer from a wrapped product.
    Image huge(0x7FFFFFFF, 0x7FFFFFFF, kTexFormatRGBAFloat);
    EXPECT_EQ(huge.data, nullptr);
    Image invalid(4, 4, kTexFormatDXT5);
    EXPECT_EQ(invalid.data, nullptr);

    std::vector<uint8_t> px = RGBA({1, 2, 3, 4, 5, 6, 7, 8});
    Image copy;
    ImageAssign(copy, View(px, 2, 1, kTexFormatRGBA32), true);
    ASSERT_NE(copy.data, nullptr);
    EXPECT_EQ(std::memcmp(copy.data, px.data(), 8), 0);
    uint8_t* kept = copy.data;
    ImageReformat(copy, 1, 1, kTexFormatRGBA32, false);  // smaller: the buffer stays
    EXPECT_EQ(copy.data, kept);
    ImageReformat(copy, 1, 1, kTexFormatRGBA32, true);   // exact: a buffer of the new size
    // The address isn't compared with the old one, because an allocator may hand the same block
    // out again; a live buffer is all that can be checked.
    EXPECT_NE(copy.data, nullptr);
    // Assigning an image to itself must not release the pixels before they are read, and the 1 x 1
    // size must survive.
    ImageAssign(copy, copy, true);
    EXPECT_EQ(copy.width, 1);
}

TEST(ImageBlitTest, ModesOnIntegerImages)
{
    // 4 x 4 RGBA32: pixel (x, y) holds (x * 16, y * 16, 0, 255)... scaled down and copied.
    std::vector<uint8_t> src(64);
    // Red and green encode the position, and blue is x * y, which isn't linear, so mixing pixels
    // gives a different blue from picking one.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = &src[size_t((y * 4 + x) * 4)];
            p[0] = uint8_t(x * 16), p[1] = uint8_t(y * 16), p[2] = uint8_t(x * y), p[3] = 255;
        }
    std::vector<uint8_t> dst(16, 0);
    // The destination comes first here, while BlitImage takes the source first. Red of the first
    // block is (0 + 16) / 2 = 8, and blue of the last is (4 + 6 + 6 + 9) / 4 = 6.25, stored as 6.
    BlitImageWhole(View(dst, 2, 2, kTexFormatRGBA32), View(src, 4, 4, kTexFormatRGBA32), kImageBlitBilinear);
    // Samples at 0.5 and 2.5: the average of each 2 x 2 block.
    EXPECT_EQ(dst, RGBA({8, 8, 0, 255, 40, 8, 1, 255, 8, 40, 1, 255, 40, 40, 6, 255}));
    // Without scaling, the overlapping top-left 2 x 2 pixels are copied as they are and the rest
    // of the source is ignored. Reusing dst is fine because each blit rewrites all four pixels.
    BlitImageWhole(View(dst, 2, 2, kTexFormatRGBA32), View(src, 4, 4, kTexFormatRGBA32), kImageBlitNoScale);
    EXPECT_EQ(dst, RGBA({0, 0, 0, 255, 16, 0, 0, 255, 0, 16, 0, 255, 16, 16, 1, 255}));
    // Nearest picks one pixel without mixing, so the last blue is exactly 3 * 3 = 9 where bilinear
    // gave 6.
    BlitImageWhole(View(dst, 2, 2, kTexFormatRGBA32), View(src, 4, 4, kTexFormatRGBA32), kImageBlitNearest);
    // Source pixels 1 and 3 on each axis.
    EXPECT_EQ(dst, RGBA({16, 16, 1, 255, 48, 16, 3, 255, 16, 48, 3, 255, 48, 48, 9, 255}));

    // A 2-pixel row enlarged to 4: x = 0, 0x5555, 0xAAAA, 0xFFFF.
    std::vector<uint8_t> row = RGBA({0, 0, 0, 0, 255, 255, 255, 255});
    std::vector<uint8_t> wide(16, 0);
    // The step is 0x10000 / 3 cut to 0x5555, so the last position stops just short of the second
    // pixel. With the top 8 bits as weight, 255 * 85 >> 8 = 84, 255 * 170 >> 8 = 169 and 255 * 255
    // >> 8 = 254.
    BlitImage(View(row, 2, 1, kTexFormatRGBA32), View(wide, 4, 1, kTexFormatRGBA32), kImageBlitBilinear);
    EXPECT_EQ(wide, RGBA({0, 0, 0, 0, 84, 84, 84, 84, 169, 169, 169, 169, 254, 254, 254, 254}));
}

TEST(ImageBlitTest, ScalingThroughAWorkingFormatConvertsEachSourceRowOnce)
{
    // RGB565 into RGBA32, bilinear: scaled in RGBA32, the first of the working list either side has.
    std::vector<uint8_t> src(2 * 3 * 2);
    // The low byte comes first, so the pair reads 0xF800, red at its 5-bit maximum. A uniform
    // source makes the expected result independent of the sample positions in the odd 2 x 3 to 5 x
    // 7 scaling.
    for (size_t i = 0; i < src.size(); i += 2)
        src[i] = 0x00, src[i + 1] = 0xF8;  // pure red
    std::vector<uint8_t> dst(5 * 7 * 4, 0);
    BlitImage(View(src, 2, 3, kTexFormatRGB565), View(dst, 5, 7, kTexFormatRGBA32), kImageBlitBilinear);
    for (size_t i = 0; i < dst.size(); i += 4)
    {
        EXPECT_EQ(dst[i + 0], 255) << i;
        EXPECT_EQ(dst[i + 1], 0) << i;
        EXPECT_EQ(dst[i + 3], 255) << i;
    }
    // RGB565 scaled in its own format: 5-bit weights per field.
    std::vector<uint8_t> pair = {0x00, 0x00, 0xFF, 0xFF};
    std::vector<uint8_t> out(6, 0);
    BlitImage(View(pair, 2, 1, kTexFormatRGB565), View(out, 3, 1, kTexFormatRGB565), kImageBlitBilinear);
    EXPECT_EQ(out[0] | (out[1] << 8), 0x0000);
    // With three pixels the step is exactly 0x8000, so the middle one gets weight 16 of 32. Each
    // field is cut down on its own: red becomes 15, not 15.5.
    const int middle = out[2] | (out[3] << 8);
    EXPECT_EQ(middle >> 11, 15);          // (31 * 16) >> 5
    EXPECT_EQ((middle >> 5) & 63, 31);    // (63 * 16) >> 5
    EXPECT_EQ(out[4] | (out[5] << 8), 0xFFFF);  // exactly on the last source pixel
}

TEST(ImageBlitTest, PlacementFlipAndClear)
{
    std::vector<uint8_t> src(9);
    // Source values start at 1, so a 0 in the destination means that nothing was written there.
    for (int i = 0; i < 9; ++i)
        src[size_t(i)] = uint8_t(i + 1);
    std::vector<uint8_t> dst(9, 0);
    // At (-1, -1) the first row and column of the source fall outside. Its centre pixel, 5, lands
    // at the destination's origin, and 5, 6, 8, 9 are what remains.
    BlitImageAt(View(dst, 3, 3, kTexFormatAlpha8), -1, -1, View(src, 3, 3, kTexFormatAlpha8));
    EXPECT_EQ(dst, std::vector<uint8_t>({5, 6, 0, 8, 9, 0, 0, 0, 0}));
    BlitImageAt(View(dst, 3, 3, kTexFormatAlpha8), 3, 0, View(src, 3, 3, kTexFormatAlpha8));  // nothing overlaps
    EXPECT_EQ(dst[2], 0);

    // The flip works in place by exchanging rows from both ends; with three rows the middle one,
    // 4, 5, 6, stays where it is.
    ImageFlipY(View(src, 3, 3, kTexFormatAlpha8));
    EXPECT_EQ(src, std::vector<uint8_t>({7, 8, 9, 4, 5, 6, 1, 2, 3}));
    // One RGHalf pixel is four bytes, so this is a column of two pixels. Rows move whole, and the
    // bytes inside each half keep their order.
    std::vector<uint8_t> halves = {1, 0, 2, 0, 3, 0, 4, 0};
    ImageFlipY(View(halves, 1, 2, kTexFormatRGHalf));
    EXPECT_EQ(halves, std::vector<uint8_t>({3, 0, 4, 0, 1, 0, 2, 0}));

    std::vector<uint8_t> rgb565(8, 0x55);
    ImageClear(View(rgb565, 2, 2, kTexFormatRGB565), Color32{255, 0, 0, 0}, kImageClearColor);
    for (size_t i = 0; i < 8; i += 2)
        EXPECT_EQ(rgb565[i] | (rgb565[i + 1] << 8), 0xF800);
    // RGB565 has no alpha, so clearing alpha alone must leave the red pixels as they are, even
    // though the colour passed is black.
    ImageClear(View(rgb565, 2, 2, kTexFormatRGB565), Color32{0, 0, 0, 0}, kImageClearAlpha);
    EXPECT_EQ(rgb565[0] | (rgb565[1] << 8), 0xF800);
    std::vector<uint8_t> rgba = RGBA({1, 2, 3, 4});
    ImageClear(View(rgba, 1, 1, kTexFormatRGBA32), Color32{9, 9, 9, 200}, kImageClearAlpha);
    EXPECT_EQ(rgba, RGBA({1, 2, 3, 200}));
    std::vector<uint8_t> argb4 = {0x00, 0x00};
    // Each channel keeps its top four bits: alpha 0xFF gives F, red 0xF0 gives F, green 0x80 gives
    // 8 and blue 0x10 gives 1, packed as 0xFF81.
    ImageClear(View(argb4, 1, 1, kTexFormatARGB4444), Color32{0xF0, 0x80, 0x10, 0xFF}, kImageClearColor | kImageClearAlpha);
    EXPECT_EQ(argb4[0] | (argb4[1] << 8), 0xFF81);

    LogCapture capture;
    std::vector<uint8_t> floats(16, 0);
    ImageClear(View(floats, 1, 1, kTexFormatRGBAFloat), Color32{}, kImageClearColor);
    EXPECT_EQ(capture.Count("Clearing float images not supported in player"), 1u);
}

TEST(ImageBlitTest, FloatPathConvertsOrScalesEqualFormats)
{
    // One capture spans the whole test, so the final count of 1 also proves that the later blits
    // logged no further refusal.
    LogCapture capture;
    std::vector<uint8_t> halves(4 * 8, 0);
    std::vector<uint8_t> floats(2 * 16, 0);
    // Going from 4 pixels to 2 needs scaling, and half to float needs conversion. Two different
    // float formats can't have both in one blit, so it is refused with a message.
    BlitImage(View(halves, 4, 1, kTexFormatRGBAHalf), View(floats, 2, 1, kTexFormatRGBAFloat), kImageBlitBilinear);
    EXPECT_EQ(capture.Count("Bilinear floating-point blitter is not supported for different pixel formats"), 1u);
    // Without scaling the same pair converts.
    const uint16_t one = 0x3C00;
    std::memcpy(&halves[0], &one, 2);
    // The view covers just the first two of the four half pixels, which makes the sizes equal and
    // leaves a plain conversion.
    BlitImage(View(halves, 2, 1, kTexFormatRGBAHalf), View(floats, 2, 1, kTexFormatRGBAFloat), kImageBlitBilinear);
    float r;
    std::memcpy(&r, floats.data(), 4);
    EXPECT_EQ(r, 1.0f);
    // Equal float formats scale bilinearly, mode 1 too.
    std::vector<uint8_t> src(2 * 4), dst(3 * 4);
    const float a = 0.0f, b = 1.0f;
    std::memcpy(&src[0], &a, 4);
    std::memcpy(&src[4], &b, 4);
    BlitImage(View(src, 2, 1, kTexFormatRFloat), View(dst, 3, 1, kTexFormatRFloat), kImageBlitNearest);
    float mid, last;
    std::memcpy(&mid, &dst[4], 4);
    std::memcpy(&last, &dst[8], 4);
    EXPECT_NEAR(mid, 0.5f, 1e-4f);
    EXPECT_NEAR(last, 1.0f, 1e-4f);
    // Integer into float with scaling: converted, then scaled.
    std::vector<uint8_t> bytes = {0, 255};
    BlitImage(View(bytes, 2, 1, kTexFormatR8), View(dst, 3, 1, kTexFormatRFloat), kImageBlitBilinear);
    std::memcpy(&mid, &dst[4], 4);
    // The tolerance shows the order of the steps: scaling the bytes first would give 127 or 128,
    // about 0.002 away from 0.5, and would fail.
    EXPECT_NEAR(mid, 0.5f, 1e-4f);
    // Float into integer with scaling: scaled, then converted.
    std::vector<uint8_t> rgb(3 * 3, 0);
    BlitImage(View(src, 2, 1, kTexFormatRFloat), View(rgb, 3, 1, kTexFormatRGB24), kImageBlitBilinear);
    // Red goes 0, 0.5, 1, and 0.5 * 255 = 127.5 is rounded up to 128. The green and blue that
    // RFloat lacks are filled with 255.
    EXPECT_EQ(rgb, std::vector<uint8_t>({0, 255, 255, 128, 255, 255, 255, 255, 255}));
    EXPECT_EQ(capture.Count("Bilinear floating-point"), 1u);
}

TEST(ImageBlitTest, FormatsWithoutAPathAreRefusedOnEveryPath)
{
    // 64 bytes fit each destination used below: 4 x 4 and 2 x 8 pixels of 4 bytes, and 2 x 2 float
    // pixels of 16 bytes.
    std::vector<uint8_t> yuv(32, 7), rgba(64, 1);
    const std::vector<uint8_t> before = rgba;
    for (ImageBlitMode mode : {kImageBlitNoScale, kImageBlitNearest, kImageBlitBilinear})
    {
        LogCapture capture;
        // The three blits cover equal sizes, changed sizes and a float destination. Each must log
        // its own refusal and leave the destination untouched.
        BlitImage(View(yuv, 4, 4, kTexFormatYUV16), View(rgba, 4, 4, kTexFormatRGBA32), mode);
        BlitImage(View(yuv, 4, 4, kTexFormatYUV16), View(rgba, 2, 8, kTexFormatRGBA32), mode);
        BlitImage(View(yuv, 4, 4, kTexFormatYUV16), View(rgba, 2, 2, kTexFormatRGBAFloat), mode);
        EXPECT_EQ(capture.Count("Remapping between formats 21 -> "), mode == kImageBlitNoScale ? 3u : 3u) << mode;
        EXPECT_EQ(rgba, before) << mode;
    }
    LogCapture capture;
    // Called directly, the remap also reports the refusal through its return value, so a caller
    // needn't read the log.
    EXPECT_FALSE(RemapImage(View(yuv, 4, 4, kTexFormatYUV16), View(rgba, 4, 4, kTexFormatRGBA32)));
    EXPECT_EQ(capture.Count("Remapping between formats 21 -> 4 is not supported"), 1u);
}

TEST(ImageBlitTest, HighQualityModeResamplesInAWorkingFormat)
{
    // R8 has no working format: nothing is written, nothing is logged.
    std::vector<uint8_t> r8(16, 9), small(4, 0);
    LogCapture capture;
    BlitImageWhole(View(small, 2, 2, kTexFormatR8), View(r8, 4, 4, kTexFormatR8), kImageBlitHighQuality);
    EXPECT_EQ(small, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(capture.entries().size(), 0u);
    // RGB565 resamples through RGB24: a uniform image stays uniform.
    std::vector<uint8_t> src(8 * 8 * 2), dst(3 * 5 * 2, 0);
    for (size_t i = 0; i < src.size(); i += 2)
        src[i] = 0xE0, src[i + 1] = 0x07;  // pure green
    // Green 63 widens to 255 in RGB24 and must come back as 63, although the two axes shrink by
    // different ratios, 8 to 3 and 8 to 5.
    BlitImageWhole(View(dst, 3, 5, kTexFormatRGB565), View(src, 8, 8, kTexFormatRGB565), kImageBlitHighQuality);
    for (size_t i = 0; i < dst.size(); i += 2)
        EXPECT_EQ(dst[i] | (dst[i + 1] << 8), 0x07E0) << i;
    // Same size: a copy.
    std::vector<uint8_t> a = RGBA({1, 2, 3, 4}), b(4, 0);
    BlitImageWhole(View(b, 1, 1, kTexFormatRGBA32), View(a, 1, 1, kTexFormatRGBA32), kImageBlitHighQuality);
    EXPECT_EQ(a, b);
}
