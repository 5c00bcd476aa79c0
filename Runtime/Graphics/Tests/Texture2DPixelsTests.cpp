/*
 * Checks the pixel functions of Texture2D: reading and writing blocks, reading back from the
 * device, resizing, uploading and loading raw data. A typical test makes a texture through the
 * fixture, calls a function with good and bad arguments, then compares the return value, the
 * captured log and the texture's bytes. Refused calls should report a message and leave the pixels
 * alone. Calls that reach the graphics device are recorded in the fixture's device, where
 * readbacks and uploads can be counted.
 */
#include "Runtime/Graphics/Texture2DPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/ImagePixelAccess.h"
#include "Runtime/Graphics/Tests/CrunchTestKit.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Tests/LogCapture.h"

namespace
{
using Texture2DPixelsTest = TextureTest;

// A block with zero width or height returns true before the texture or the pointer is looked at:
// this texture has no data and the colour pointers are null, yet nothing is logged.
TEST_F(Texture2DPixelsTest, EmptyBlocksSucceedWithoutAnyCheck)
{
    Texture2D* texture = Make();
    LogCapture capture;
    EXPECT_TRUE(Texture2DSetPixels(*texture, 0, 0, 0, 4, nullptr, 0, 0, 0));
    EXPECT_TRUE(Texture2DGetPixels(*texture, 0, 0, 4, 0, 0, nullptr, 0));
    EXPECT_TRUE(Texture2DGetPixels32Block(*texture, 0, 0, 0, 0, 0, nullptr, 0));
    EXPECT_EQ(capture.entries().size(), 0u);
}

TEST_F(Texture2DPixelsTest, AccessErrorsNameTheTexture)
{
    Texture2D* a = Make("locked-a");
    a->SetIsReadable(false);
    Texture2D* b = Make("locked-b");
    b->SetIsReadable(false);
    Texture2D* empty = Make("empty");
    ColorRGBAf colors[4];
    LogCapture capture;
    // Reading the same texture twice and then another one covers both repeated and distinct
    // messages. The counts are lower bounds, so the test holds whether or not repeats are
    // suppressed.
    EXPECT_FALSE(Texture2DGetPixels(*a, 0, 0, 2, 2, 0, colors, 0));
    EXPECT_FALSE(Texture2DGetPixels(*a, 0, 0, 2, 2, 0, colors, 0));
    EXPECT_FALSE(Texture2DGetPixels(*b, 0, 0, 2, 2, 0, colors, 0));
    EXPECT_FALSE(Texture2DGetPixels(*empty, 0, 0, 2, 2, 0, colors, 0));
    // Once per text where the log-once set exists (the engine's tests check that); here each names its
    // texture.
    EXPECT_GE(capture.Count("Texture 'locked-a' is not readable, the texture memory can not be accessed"),
              1u);
    EXPECT_GE(capture.Count("Texture 'locked-b' is not readable"), 1u);
    EXPECT_GE(capture.Count("Texture 'empty' has no data"), 1u);
    // The bilinear read returns a colour, not a success flag, so a texture without data yields
    // opaque white.
    const ColorRGBAf white = Texture2DGetPixelBilinear(*empty, 0, 0.5f, 0.5f);
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
    Texture2D* degenerate = Make("flat");
    // A width of 0 is accepted by InitTexture, but the later write is refused with the dimensions
    // in the message.
    ASSERT_TRUE(degenerate->InitTexture(0, 4, kTexFormatRGBA32, 0, 1, 1));
    EXPECT_FALSE(Texture2DSetPixel(*degenerate, 0, 0, 0, white));
    EXPECT_GE(capture.Count("Texture 'flat' is degenerate (dimensions 0x4)"), 1u);
}

// One bad image or mip index and the text expected in the log. The label becomes part of the test
// name, so it must be unique and made of letters, digits or underscores.
struct IndexCase
{
    const char* label;
    int image;
    int mip;
    const char* message;
};

class Texture2DPixelIndices : public TextureTest, public ::testing::WithParamInterface<IndexCase>
{
};

TEST_P(Texture2DPixelIndices, OutsideTheDataAreRefused)
{
    const IndexCase& c = GetParam();
    // The chain of an 8 x 8 texture is 8, 4, 2, 1, so mips 0 to 3 exist and 4 is the first one
    // past the end.
    Texture2D* texture = MakeFilled(8, 8, kTexFormatRGBA32, true);
    const std::vector<uint8_t> before(texture->GetSharedData()->imageData.begin(),
                                      texture->GetSharedData()->imageData.end());
    ColorRGBAf colors[4];
    ColorRGBA32 colors32[4];
    LogCapture capture;
    // The argument order differs between the calls: the setter takes the colours and their count
    // before mip and image, while the getters take the mip before the colours and the image last.
    EXPECT_FALSE(Texture2DSetPixels(*texture, 0, 0, 2, 2, colors, 4, c.mip, c.image));
    EXPECT_FALSE(Texture2DGetPixels(*texture, 0, 0, 2, 2, c.mip, colors, c.image));
    EXPECT_FALSE(Texture2DGetPixels32Block(*texture, 0, 0, 2, 2, c.mip, colors32, c.image));
    // The message is matched without the accessor's name, so reports from different accessors add
    // up here.
    EXPECT_GE(capture.Count(c.message), 2u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), texture->GetSharedData()->imageData.begin()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Texture2DPixelIndices,
                         ::testing::Values(IndexCase{"ImageOne", 1, 0,
                                                     "called on an undefined image (valid values are 0 - 0"},
                                           IndexCase{"NegativeImage", -1, 0,
                                                     "called on an undefined image (valid values are 0 - 0"},
                                           IndexCase{"MipPastTheChain", 0, 4, "Invalid mip level"},
                                           IndexCase{"NegativeMip", 0, -1, "Invalid mip level"}),
                         [](const ::testing::TestParamInfo<IndexCase>& info) { return info.param.label; });

// Each accessor names itself in the undefined-image error, with the last valid index.
TEST_F(Texture2DPixelsTest, AnUndefinedImageIsReportedByTheAccessorThatWasCalled)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, false);
    ColorRGBAf colors[4];
    // The accessors have different signatures, so the calls are wrapped in functions that take no
    // arguments. The bilinear read has no success flag to check, which leaves the log as its only
    // evidence.
    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"SetPixel called on an undefined image (valid values are 0 - 0",
         [&] { EXPECT_FALSE(Texture2DSetPixel(*texture, 2, 0, 0, ColorRGBAf())); }},
        {"SetPixels called on an undefined image (valid values are 0 - 0",
         [&] { EXPECT_FALSE(Texture2DSetPixels(*texture, 0, 0, 2, 2, colors, 4, 0, 3)); }},
        {"GetPixelBilinear called on an undefined image (valid values are 0 - 0",
         [&] { Texture2DGetPixelBilinear(*texture, -1, 0.5f, 0.5f); }},
        {"GetPixels called on an undefined image (valid values are 0 - 0",
         [&] { EXPECT_FALSE(Texture2DGetPixels(*texture, 0, 0, 2, 2, 0, colors, 1)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new capture for each case, so the exact count of one covers this call alone.
        LogCapture capture;
        c.call();
        EXPECT_EQ(capture.Count(c.message), 1u);
    }
}

TEST_F(Texture2DPixelsTest, ABlockPastTheLevelOrAShortColourArrayWritesNothing)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, false);
    const std::vector<uint8_t> before(texture->GetSharedData()->imageData.begin(),
                                      texture->GetSharedData()->imageData.end());
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(1, 0, 0, 1));
    LogCapture capture;
    // Three separate reasons for refusal: a block from 2 to 6 in a level of 4, 15 colours for 16
    // pixels, and a negative start. The bytes are compared after all three, so a partial write by
    // any of them would show.
    EXPECT_FALSE(Texture2DSetPixels(*texture, 2, 2, 4, 4, colors.data(), 16, 0, 0));
    EXPECT_FALSE(Texture2DSetPixels(*texture, 0, 0, 4, 4, colors.data(), 15, 0, 0));
    EXPECT_FALSE(Texture2DSetPixels(*texture, -1, 0, 2, 2, colors.data(), 4, 0, 0));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), texture->GetSharedData()->imageData.begin()));
    // The same array with the full count succeeds, which shows that the refusals came from the
    // arguments. Red is stored as 255, 0.
    EXPECT_TRUE(Texture2DSetPixels(*texture, 0, 0, 4, 4, colors.data(), 16, 0, 0));
    EXPECT_EQ(texture->GetSharedData()->imageData[0], 255);
    EXPECT_EQ(texture->GetSharedData()->imageData[1], 0);
}

TEST_F(Texture2DPixelsTest, SetPixels32TakesTheFormatsItAcceptsAndExactCounts)
{
    Texture2D* bgra = MakeFilled(2, 2, kTexFormatBGRA32, false);
    std::vector<ColorRGBA32> colors(4);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = ColorRGBA32{uint8_t(10 * i), uint8_t(20 + i), 30, 40};
    LogCapture capture;
    EXPECT_FALSE(Texture2DSetPixels32(*bgra, colors.data(), 4, 0));
    EXPECT_EQ(
        capture.Count("SetPixels32 can only be called on a RGBA32 or BGRA32 texture but is being called on "
                      "TextureFormat(14)"),
        1u);
    Texture2D* rgb = MakeFilled(2, 2, kTexFormatRGB24, false);
    // Three colours for a 2 x 2 level are refused; the four that match it are accepted.
    EXPECT_FALSE(Texture2DSetPixels32(*rgb, colors.data(), 3, 0));
    EXPECT_EQ(capture.Count("SetPixels32 called with invalid number of pixels in the array"), 1u);
    EXPECT_TRUE(Texture2DSetPixels32(*rgb, colors.data(), 4, 0));
    std::vector<ColorRGBA32> back(4);
    EXPECT_TRUE(Texture2DGetPixels32(*rgb, 0, back.data(), 4));
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(back[i].r, colors[i].r);
        EXPECT_EQ(back[i].g, colors[i].g);
        EXPECT_EQ(back[i].a, 255) << "RGB24 has no alpha";
    }
    // The last argument is the room in the buffer, and 3 is one short of the 2 x 2 level.
    EXPECT_FALSE(Texture2DGetPixels32(*rgb, 0, back.data(), 3));
    EXPECT_EQ(capture.Count("GetPixels32 failed: insufficent pixel buffer size (3), must be at least 2 x 2"),
              1u);
}

// Crunched pixels are transcoded into a temporary record first, then decoded like the block format
// (here ETC, which this platform decodes);
// data that does not transcode fails with the decrunch message and writes nothing.
TEST_F(Texture2DPixelsTest, GetPixels32OfCrunchedDataDecodesTheTranscodedLevel)
{
    crunchtest::KitScope scope;
    crunchtest::Container container;
    container.blockFormat = kCrunchBlockETC1;
    // Four 4 x 4 blocks of an 8 x 8 level, each of other bytes.
    std::vector<uint8_t> level;
    // An ETC1 block is 8 bytes for 4 x 4 pixels, so the level is 32 bytes. The first bytes are
    // 0x11, 0x22, 0x33 and 0x44, which makes blocks in the wrong order detectable.
    for (int block = 0; block < 4; ++block)
        for (int i = 0; i < 8; ++i)
            level.push_back(uint8_t(0x11 * (block + 1) + 0x25 * i));
    container.levels = {{level}};
    const std::vector<uint8_t> file = crunchtest::Write(container);

    Texture2D* texture = Make("crunched");
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatETC_RGBCrunched, 0, 1, 1));
    SharedTextureData* data = texture->GetSharedData();
    ASSERT_NE(data, nullptr);
    // InitTexture sets up the size and format; the pixel bytes are then replaced by the crunched
    // file, and completeImageSize has to follow its length.
    data->imageData.assign(file.data(), file.data() + file.size());
    data->completeImageSize = file.size();

    std::vector<ColorRGBA32> pixels(64);
    ASSERT_TRUE(Texture2DGetPixels32(*texture, 0, pixels.data(), 64));
    std::vector<ColorRGBA32> expected(64);
    // The reference is decoded straight from the uncrunched blocks, so it doesn't depend on the
    // transcoding under test.
    ASSERT_TRUE(GetImagePixels32(level.data(), 8, 8, kTexFormatETC_RGB, 0, 0, 8, 8, expected.data()));
    EXPECT_EQ(std::memcmp(pixels.data(), expected.data(), 64 * sizeof(ColorRGBA32)), 0);
    // Pixels 0 and 4 of the first row lie in neighbouring blocks. If they were equal, the
    // comparison above could pass with blocks swapped.
    EXPECT_NE(std::memcmp(&pixels[0], &pixels[4], sizeof(ColorRGBA32)), 0) << "the blocks differ";

    // Decrunching fills a separate record in the plain block format. Four blocks of 8 bytes give
    // the lower bound of 32.
    SharedTextureData plain;
    ASSERT_TRUE(DecrunchTextureData(plain, *data));
    EXPECT_EQ(TextureFormat(plain.format), kTexFormatETC_RGB);
    EXPECT_EQ(plain.completeImageSize, uint64_t(plain.imageData.size())) << "one image";
    EXPECT_GE(plain.completeImageSize, 32u);
    EXPECT_EQ(plain.width, 8);

    // The same texture read successfully above, so this failure also shows that the level is
    // transcoded again on each read and not kept. The switch is global and must go back to -1, or
    // later crunch tests would fail too.
    crunchtest::g_FailLevel = 0;
    LogCapture capture;
    // Recognisable values, so that a write before the failure would be noticed.
    std::vector<ColorRGBA32> untouched(64, ColorRGBA32{1, 2, 3, 4});
    EXPECT_FALSE(Texture2DGetPixels32(*texture, 0, untouched.data(), 64));
    EXPECT_EQ(capture.Count("Decrunching failed."), 1u);
    EXPECT_EQ(untouched[0].r, 1);
    crunchtest::g_FailLevel = -1;
}

TEST_F(Texture2DPixelsTest, GetPixels32OfEtcMipsDecodesWholeBlocks)
{
    Texture2D* texture = MakeFilled(64, 64, kTexFormatETC_RGB, true);
    // 64, 32, 16, 8, 4, 2, 1: seven levels.
    ASSERT_EQ(texture->GetMipmapCount(), 7);
    struct Case
    {
        int mip, side;
    };
    // ETC stores whole 4 x 4 blocks, so mips 5 and 6, which are 2 and 1 pixels wide, still report
    // a side of 4 and need room for 16 pixels.
    for (const Case& c : {Case{0, 64}, Case{3, 8}, Case{5, 4}, Case{6, 4}})
    {
        int width = 0, height = 0;
        ASSERT_TRUE(Texture2DLevelPixelSize(*texture, c.mip, width, height));
        EXPECT_EQ(width, c.side) << c.mip;
        std::vector<ColorRGBA32> pixels(size_t(c.side * c.side));
        LogCapture capture;
        // One pixel less than the level needs is refused: 15 of 16 at mip 6.
        EXPECT_FALSE(Texture2DGetPixels32(*texture, c.mip, pixels.data(), int64_t(pixels.size()) - 1));
        EXPECT_EQ(capture.Count("insufficent pixel buffer size"), 1u);
        ASSERT_TRUE(Texture2DGetPixels32(*texture, c.mip, pixels.data(), int64_t(pixels.size()))) << c.mip;
        // The level's own pixels (below the block size only its top-left part) as the block read gives them.
        const int level = std::max(1, 64 >> c.mip);
        std::vector<ColorRGBA32> block(size_t(level * level));
        ASSERT_TRUE(Texture2DGetPixels32Block(*texture, 0, 0, level, level, c.mip, block.data(), 0));
        // Rows are compared one by one because the two buffers have different widths. At mip 5, a
        // row of the block read is 2 pixels long and a row of the full read is 4.
        for (int y = 0; y < level; ++y)
            EXPECT_EQ(std::memcmp(&block[size_t(y * level)], &pixels[size_t(y * c.side)], size_t(level) * 4),
                      0)
                << c.mip << " row " << y;
        // The format has no alpha, so it reads as opaque even for the last pixel, which at the
        // small mips lies outside the level itself.
        EXPECT_EQ(pixels.back().a, 255);
    }
}

TEST_F(Texture2DPixelsTest, ReadPixelsClipsTheRectangleToTheTexture)
{
    Texture2D* texture = MakeFilled(64, 32, kTexFormatRGBA32, false);
    LogCapture capture;
    // Left is -10, so 10 of the 100 columns fall away and 90 remain from x 0. Only 64 - 4 = 60 fit
    // to the right of destX. The 10 rows from destY 2 end at 12 of 32 and stay whole.
    ASSERT_TRUE(Texture2DReadPixels(*texture, 0, -10, 5, 100, 10, 4, 2, false, false));
    ASSERT_EQ(device.readbacks.size(), 1u);
    const auto& read = device.readbacks[0];
    EXPECT_EQ(read.left, 0);
    EXPECT_EQ(read.width, 60) << "90 columns from x 0, cut to the texture's 60 from destX 4";
    EXPECT_EQ(read.bottom, 5);
    EXPECT_EQ(read.height, 10);
    EXPECT_EQ(read.destX, 4);
    // Row 2, column 4, at 4 bytes a pixel: the first pixel written. Its red and green match the
    // clipped source position, x 0 and y 5.
    const uint8_t* pixel = texture->GetSharedData()->imageData.data() + (2 * 64 + 4) * 4;
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 5);
    EXPECT_EQ(pixel[2], 7);
    // Column 64 is the first one past the texture, so no part of the rectangle is left to read.
    EXPECT_FALSE(Texture2DReadPixels(*texture, 0, 0, 0, 4, 4, 64, 0, false, false));
    EXPECT_EQ(capture.Count("Trying to read pixels out of bounds"), 1u);
    EXPECT_FALSE(Texture2DReadPixels(*texture, 0, 0, 0, -4, 4, 0, 0, false, false));
    EXPECT_EQ(capture.Count("Negative read pixels rectangle width|height"), 1u);
    EXPECT_FALSE(Texture2DReadPixels(*texture, 1, 0, 0, 4, 4, 0, 0, false, false));
    EXPECT_EQ(capture.Count("ReadPixels called on undefined image 1 (valid values are 0 - 0"), 1u);
    Texture2D* dxt = MakeFilled(8, 8, kTexFormatDXT1, false);
    EXPECT_FALSE(Texture2DReadPixels(*dxt, 0, 0, 0, 4, 4, 0, 0, false, false));
    EXPECT_EQ(capture.Count("Unsupported texture format for ReadPixels"), 1u);
    // Still the single readback from the start: none of the refused calls reached the device.
    EXPECT_EQ(device.readbacks.size(), 1u);
}

TEST_F(Texture2DPixelsTest, ReadPixelsFlipsTheRowsItWrote)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, false);
    ASSERT_TRUE(Texture2DReadPixels(*texture, 0, 0, 0, 4, 2, 0, 0, true, false));
    const uint8_t* data = texture->GetSharedData()->imageData.data();
    // Green holds the source row. Only the two rows that were read trade places, so row 0 holds 1
    // and row 1 holds 0; a flip over all four rows would have moved them to the top.
    EXPECT_EQ(data[1], 1) << "row 0 holds what was read into row 1";
    EXPECT_EQ(data[4 * 4 + 1], 0);
}

TEST_F(Texture2DPixelsTest, ResizeRefusesUnreadableTexturesAndCompressedFormats)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, false);
    LogCapture capture;
    EXPECT_FALSE(Texture2DResize(*texture, 8, 8, kTexFormatDXT1, false));
    EXPECT_EQ(capture.Count("Can't resize to a compressed texture format"), 1u);
    EXPECT_TRUE(Texture2DResize(*texture, 8, 2, kTexFormatRGB24, true));
    EXPECT_EQ(texture->GetDataWidth(), 8);
    // The mip count follows the longer side: 8, 4, 2, 1 gives four levels, although the height is
    // only 2.
    EXPECT_EQ(texture->GetMipmapCount(), 4);
    texture->SetIsReadable(false);
    // Size and format are acceptable here, so only the readable flag can cause the refusal.
    EXPECT_FALSE(Texture2DResize(*texture, 8, 8, kTexFormatRGBA32, false));
    EXPECT_EQ(capture.Count("Texture is not readable."), 1u);
}

TEST_F(Texture2DPixelsTest, ApplyMakeNoLongerReadableDropsThePixelsForGood)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, true);
    // The last argument drops the pixels, after the upload that needs them. From then on the
    // device has the only copy.
    Texture2DApply(*texture, true, true);
    EXPECT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(texture->GetSharedData(), nullptr);
    EXPECT_TRUE(texture->IsNoLongerReadable());
    EXPECT_FALSE(texture->CanReupload());
    // Without pixels, a further upload does nothing, and an unforced unload must keep the device
    // copy because it could not be restored.
    texture->UploadToGfxDevice();
    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(device.uploads.size(), 1u);
    EXPECT_TRUE(device.deleted.empty()) << "kept on the device unless forced";
    LogCapture capture;
    Texture2DApply(*texture, false, false);
    EXPECT_EQ(capture.Count("No texture data available to upload"), 1u);
}

TEST_F(Texture2DPixelsTest, RawDataMustMatchTheImageSizeExactly)
{
    Texture2D* texture = MakeFilled(2, 2, kTexFormatRGBA32, false);
    std::vector<uint8_t> raw(16, 0x42);
    LogCapture capture;
    // 2 x 2 pixels of 4 bytes make 16. One byte less and one byte more are both refused, with the
    // same message.
    EXPECT_FALSE(Texture2DLoadRawData(*texture, raw.data(), 15));
    EXPECT_FALSE(Texture2DLoadRawData(*texture, raw.data(), 17));
    EXPECT_EQ(capture.Count("not enough data provided"), 2u);
    EXPECT_TRUE(Texture2DLoadRawData(*texture, raw.data(), 16));
    // The last byte shows that the copy covers the whole image.
    EXPECT_EQ(texture->GetSharedData()->imageData[15], 0x42);
}
} // namespace
