/*
 * Checks that texture pixels kept in a resource file reach the graphics device through the
 * asynchronous upload path. Most tests write a file, point a texture's stream data at it, issue a
 * command with StartPreparedUpload or StartPreparedUploadLimited, and complete it through
 * AwakeFromLoad or WaitForTextureUpload. The device records the uploads it receives, so their
 * bytes and sizes can be checked against the file. The streaming folder and the master texture
 * limit are global settings, which the fixture puts back. The last two tests call the conversion
 * and size helpers directly, with no file or upload.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/File/StreamingPath.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageSizeMath.h"
#include "Runtime/Graphics/Tests/CrunchTestKit.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/TextureAsyncUpload.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
class TextureAsyncUploadTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // A fatal failure here makes googletest skip the test body, so no test streams from a
        // folder that was not set.
        ASSERT_TRUE(SetStreamingDataFolder(folder.Path().c_str()));
    }
    void TearDown() override
    {
        // Both settings outlive the fixture object. Without the reset, a later test could look for
        // files in this test's directory or lose top mips to a limit it did not set.
        SetStreamingDataFolder(nullptr);
        SetMasterTextureLimit(0, false);
        TextureTest::TearDown();
    }
    // A resource file whose byte i is i * 3 + 1 (mod 256), and a texture made in code whose pixels are
    // said to lie in it from offset 16 on; its own pixels are cleared so only the file can supply them.
    std::string WriteResource(uint64_t size)
    {
        // The 16 extra bytes are a lead-in: an upload that ignored the offset would begin with 1,
        // 4, 7 instead of the 49 (16 * 3 + 1) found at byte 16. The returned string includes the
        // lead-in, so callers compare from index 16.
        std::string bytes(size + 16, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 3 + 1) & 0xFF);
        folder.Write("resources.assets.resS", bytes);
        return bytes;
    }
    // The texture must still have its shared data, as the pointer is used unchecked and is null
    // once an upload has finished. A Cubemap can be passed too, with a size that covers all six
    // faces.
    static void StreamFrom(Texture2D& texture, const char* path, uint64_t size)
    {
        for (uint8_t& byte : texture.GetSharedData()->imageData)
            byte = 0;
        texture.GetStreamData().path = path;
        texture.GetStreamData().offset = 16;
        texture.GetStreamData().size = uint32_t(size);
    }
    Cubemap* MakeCube(int side, int mips)
    {
        Object* object = ProduceObjectFromType(nullptr, Cubemap::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        produced.push_back(object);
        object->SetName("cube");
        Cubemap* cube = static_cast<Cubemap*>(object);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a pointer. A failed InitTexture is therefore reported, but the
        // cube is still handed back.
        EXPECT_TRUE(
            cube->InitTexture(side, side, kTexFormatRGBA32, kTexCreateMipChain, kCubemapFaceCount, mips));
        return cube;
    }

    // Members are destroyed after TearDown, so the directory object is still alive when the
    // streaming folder is unset.
    TemporaryDirectory folder{"texture-upload"};
};

TEST_F(TextureAsyncUploadTest, AStreamedTextureIsUploadedFromItsFileAndKeepsNoPixels)
{
    Texture2D* texture = MakeFilled(8, 8, kTexFormatRGBA32, true, "streamed");
    // An 8 x 8 RGBA32 image with its full chain takes 256 + 64 + 16 + 4 = 340 bytes.
    const uint64_t size = texture->GetCompleteImageSize();
    const std::string file = WriteResource(size);
    StreamFrom(*texture, "resources.assets.resS", size);

    ASSERT_TRUE(StartPreparedUpload(*texture, 0));
    EXPECT_TRUE(texture->IsUploadPending());
    EXPECT_TRUE(device.uploads.empty()) << "nothing reaches the device before a processing step";
    // Waking the texture waits for the outstanding command and finishes it, so the checks below
    // need no polling.
    texture->AwakeFromLoad(kAwakeAfterLoading);

    EXPECT_FALSE(texture->IsUploadPending());
    ASSERT_EQ(device.uploads.size(), 1u);
    const RecordedUpload& upload = device.uploads[0];
    EXPECT_EQ(upload.id, texture->GetTextureID());
    EXPECT_EQ(upload.width, 8);
    EXPECT_EQ(upload.mipCount, 4);
    ASSERT_EQ(upload.bytes.size(), size);
    // StreamFrom zeroed the texture's own pixels, so a match here has to come from the file.
    EXPECT_EQ(std::string(upload.bytes.begin(), upload.bytes.end()), file.substr(16, size));
    EXPECT_EQ(texture->GetSharedData(), nullptr) << "the pixels went from the ring to the device";
    EXPECT_EQ(LookUpTextureByID(texture->GetTextureID()), texture);
    ASSERT_FALSE(device.names.empty());
    EXPECT_EQ(device.names.back().second, "streamed");
    EXPECT_EQ(GetAsyncTextureUploadDescsInUse(), 0);
}

// Both failures show up only on completion: StartPreparedUpload still returns true, and the wait
// must then log once, clear the pending state and give the descriptor back.
TEST_F(TextureAsyncUploadTest, AMissingOrShortResourceLogsAndUploadsNothing)
{
    struct Case
    {
        const char* name;
        const char* path;
        uint64_t fileSize;
    };
    const Case cases[] = {{"Missing", "missing.resS", 4096}, {"Short", "resources.assets.resS", 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.uploads.clear();
        // The missing case gets a file as well, but under the other name. In the short case the
        // file is 100 + 16 = 116 bytes long, while the texture asks for 340 bytes from offset 16.
        WriteResource(c.fileSize);
        Texture2D* texture = MakeFilled(8, 8, kTexFormatRGBA32, true, c.name);
        StreamFrom(*texture, c.path, texture->GetCompleteImageSize());
        LogCapture capture;
        ASSERT_TRUE(StartPreparedUpload(*texture, 0));
        texture->AwakeFromLoad(kAwakeAfterLoading);
        EXPECT_FALSE(texture->IsUploadPending()) << "waiting for a failed command returns";
        EXPECT_EQ(
            capture.Count((std::string("async texture load: failed to load ") + c.name + " from ").c_str()),
            1u);
        EXPECT_TRUE(device.uploads.empty());
        EXPECT_EQ(GetAsyncTextureUploadDescsInUse(), 0);
    }
}

TEST_F(TextureAsyncUploadTest, ALimitedUploadLeavesOutTopMipsAndReportsWhenItIsDone)
{
    struct Case
    {
        int skipLevels;
        int width, mipCount;
    };
    // Skipping stops where a side would drop below 8 pixels.
    const Case cases[] = {{-1, 64, 7}, {0, 64, 7}, {2, 16, 5}, {5, 8, 4}};
    // A limit of 2 takes 64 down to 16 and leaves 7 - 2 = 5 mips. A limit of 5 would reach 2, so
    // it stops after three levels at 8, with 4 mips. A limit of -1 acts like 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.skipLevels);
        device.uploads.clear();
        Texture2D* texture = MakeFilled(64, 64, kTexFormatRGBA32, true, "limited");
        const uint64_t size = texture->GetCompleteImageSize();
        const std::string file = WriteResource(size);
        StreamFrom(*texture, "resources.assets.resS", size);
        // The query also reports complete when nothing was started, so a true result alone does
        // not show that an upload took place.
        EXPECT_TRUE(IsPreparedUploadComplete(*texture)) << "no command issued yet";

        ASSERT_TRUE(StartPreparedUploadLimited(*texture, c.skipLevels));
        EXPECT_FALSE(IsPreparedUploadComplete(*texture));
        WaitForTextureUpload(*texture);
        EXPECT_TRUE(IsPreparedUploadComplete(*texture));
        ASSERT_EQ(device.uploads.size(), 1u);
        const RecordedUpload& upload = device.uploads[0];
        EXPECT_EQ(upload.width, c.width);
        EXPECT_EQ(upload.height, c.width);
        EXPECT_EQ(upload.mipCount, c.mipCount);
        // The levels left out are the front of the chain. For a limit of 2 they take 64 * 64 * 4 +
        // 32 * 32 * 4 = 20480 bytes, so the expected data begins at file offset 20496.
        const uint64_t skipped = ComputeMipChainSize(64, 64, kTexFormatRGBA32, 7 - c.mipCount);
        EXPECT_EQ(std::string(upload.bytes.begin(), upload.bytes.end()),
                  file.substr(16 + skipped, size - skipped));
    }
    EXPECT_EQ(GetAsyncTextureUploadDescsInUse(), 0);
}

TEST_F(TextureAsyncUploadTest, ANonPowerOfTwoTextureIsConvertedIntoScaledAndPaddedSets)
{
    // The capability is cleared before the texture exists. The GL width of 8 then confirms that 6
    // was rounded up, which is the condition for the two converted sets.
    GetGraphicsCaps().npot = 0;
    Texture2D* texture = MakeFilled(6, 6, kTexFormatRGBA32, false, "npot");
    ASSERT_EQ(texture->GetGLWidth(), 8);
    const uint64_t size = texture->GetCompleteImageSize();
    const std::string file = WriteResource(size);
    StreamFrom(*texture, "resources.assets.resS", size);

    ASSERT_TRUE(StartPreparedUpload(*texture, 0));
    texture->AwakeFromLoad(kAwakeAfterLoading);
    // One command ends in two uploads, first the scaled set under the normal texture ID, then the
    // padded set under the unscaled ID. The references below depend on that order.
    ASSERT_EQ(device.uploads.size(), 2u);
    const RecordedUpload& scaled = device.uploads[0];
    const RecordedUpload& padded = device.uploads[1];
    EXPECT_EQ(scaled.id, texture->GetTextureID());
    EXPECT_EQ(padded.id, texture->GetUnscaledID());
    for (const RecordedUpload* upload : {&scaled, &padded})
    {
        EXPECT_EQ(upload->width, 8);
        EXPECT_EQ(upload->height, 8);
        ASSERT_EQ(upload->bytes.size(), 8u * 8u * 4u);
    }
    // Rows are 6 texels wide in the file but 8 in an upload. Texel (5, 3) is thus at 16 + 23 * 4 =
    // 108 in the file and at 29 * 4 = 116 in the padded set.
    auto source = [&](int x, int y, int channel)
    { return uint8_t(file[16 + size_t(y * 6 + x) * 4 + channel]); };
    auto at = [](const RecordedUpload& upload, int x, int y, int channel)
    { return upload.bytes[size_t(y * 8 + x) * 4 + channel]; };
    for (int channel = 0; channel < 4; ++channel)
    {
        EXPECT_EQ(at(padded, 0, 0, channel), source(0, 0, channel));
        EXPECT_EQ(at(padded, 5, 3, channel), source(5, 3, channel)) << "the image at the top left, unscaled";
        // (7, 7) lies outside the 6 x 6 image on both axes, so it takes the last texel of each,
        // (5, 5).
        EXPECT_EQ(at(padded, 7, 7, channel), source(5, 5, channel)) << "edges extended";
        EXPECT_EQ(at(scaled, 0, 0, channel), source(0, 0, channel)) << "a bilinear scale keeps the corner";
    }
    EXPECT_EQ(GetAsyncTextureUploadDescsInUse(), 0);
}

TEST_F(TextureAsyncUploadTest, ACubemapLeavesOutTheTopMipsOfTheMasterLimit)
{
    Cubemap* cube = MakeCube(16, 5);
    // This size counts a single face: 1024 + 256 + 64 + 16 + 4 = 1364 bytes. The stream has to
    // cover six of them.
    const uint64_t faceSize = cube->GetCompleteImageSize();
    const std::string file = WriteResource(faceSize * kCubemapFaceCount);
    StreamFrom(*cube, "resources.assets.resS", faceSize * kCubemapFaceCount);
    SetMasterTextureLimit(1, false);

    ASSERT_TRUE(StartPreparedUpload(*cube, 0));
    cube->AwakeFromLoad(kAwakeAfterLoading);
    ASSERT_EQ(device.uploads.size(), 1u);
    const RecordedUpload& upload = device.uploads[0];
    EXPECT_EQ(upload.dimension, kTexDimCube);
    EXPECT_EQ(upload.width, 8);
    EXPECT_EQ(upload.mipCount, 4);
    const uint64_t top = ComputeImageSize(16, 16, kTexFormatRGBA32);
    const uint64_t remaining = faceSize - top;
    // dataSize is also per face, 1364 - 1024 = 340, whereas bytes holds six such runs back to
    // back.
    ASSERT_EQ(uint64_t(upload.dataSize), remaining);
    ASSERT_EQ(upload.bytes.size(), remaining * kCubemapFaceCount);
    // The top mip goes missing inside each face, not once at the front. Face 1 is read from 16 +
    // 1364 + 1024 = 2404 in the file and from 340 in the upload.
    for (int face = 0; face < kCubemapFaceCount; ++face)
        EXPECT_EQ(std::string(upload.bytes.begin() + face * remaining,
                              upload.bytes.begin() + (face + 1) * remaining),
                  file.substr(16 + face * faceSize + top, remaining))
            << "face " << face << " keeps its mips from the second on";
}
// Crunched two-dimensional data is unpacked by the post-read job from the first level the master
// limit keeps: the device receives the block data of that level on, and the upload leaves out nothing
// more.
TEST_F(TextureAsyncUploadTest, CrunchedDataIsUnpackedByTheJobFromTheFirstKeptLevel)
{
    crunchtest::KitScope kit;
    const std::vector<uint8_t> crunched =
        crunchtest::Write(crunchtest::Make(16, 16, 5, 1, kTexFormatDXT1, kCrunchBlockDXT1));
    folder.Write("resources.assets.resS",
                 std::string(16, '\0') + std::string(crunched.begin(), crunched.end()));
    Texture2D* texture = Make("crunched");
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatDXT1Crunched, kTexCreateMipChain, 1, -1));
    // The stream size is the length of the crunched blob, not an image size worked out from width,
    // height and format.
    texture->GetStreamData().path = "resources.assets.resS";
    texture->GetStreamData().offset = 16;
    texture->GetStreamData().size = uint32_t(crunched.size());
    // The limit has to be in place before the upload starts, as it decides the first level to
    // unpack: 16 x 16 with five levels becomes 8 x 8 with four.
    SetMasterTextureLimit(1, false);

    ASSERT_TRUE(StartPreparedUpload(*texture, 0));
    texture->AwakeFromLoad(kAwakeAfterLoading);
    ASSERT_EQ(device.uploads.size(), 1u);
    const RecordedUpload& upload = device.uploads[0];
    EXPECT_EQ(upload.format, GetGraphicsFormat(kTexFormatDXT1, false)) << "block data, not crunched";
    EXPECT_EQ(upload.width, 8);
    EXPECT_EQ(upload.height, 8);
    EXPECT_EQ(upload.mipCount, 4);
    EXPECT_EQ(upload.flags & kUploadTextureCrunched, 0u);
    ASSERT_FALSE(upload.bytes.empty());
    EXPECT_EQ(upload.bytes[0], 1) << "level 1 is the top level";
    ASSERT_FALSE(crunchtest::g_Levels.empty());
    EXPECT_EQ(crunchtest::g_Levels.front(), 1u) << "level 0 is never unpacked";
    // Levels 1 to 4 make four entries; more would mean that a level was unpacked again.
    EXPECT_EQ(crunchtest::g_Levels.size(), 4u) << "unpacked once, by the job";
    EXPECT_EQ(GetAsyncTextureUploadDescsInUse(), 0);
}

// The converted sets take each level from the source level closest in size: a set smaller than the
// data starts further down the source's chain instead of scaling its top level.
TEST_F(TextureAsyncUploadTest, ADeviceSetTakesEachLevelFromTheClosestSourceLevel)
{
    Texture2D* texture = MakeFilled(8, 8, kTexFormatRGBA32, true, "chain");
    const SharedTextureData& data = *texture->GetSharedData();
    // The source only points at the texture's pixels, so they must stay in place until
    // FillDeviceSet returns.
    const TextureImageSource source{data.imageData.data(), data.imageData.size(),          8, 8, 4, 1,
                                    kTexFormatRGBA32,      uint64_t(data.imageData.size())};
    TextureFormat setFormat = kTexFormatRGBA32;
    int setMips = 0;
    // The set has a 2 x 2 and a 1 x 1 level, 16 + 4 = 20 bytes. The buffer must be allocated from
    // this result, because FillDeviceSet is given no length to check against.
    const uint64_t setSize = DeviceSetImageSize(kTexFormatRGBA32, 4, 2, 2, false, setFormat, setMips);
    ASSERT_EQ(setMips, 2);
    std::vector<uint8_t> set(static_cast<size_t>(setSize), uint8_t(0));
    ASSERT_TRUE(FillDeviceSet(source, 4, 2, 2, false, set.data()));
    // The size of the first two levels is the offset of the third: 256 + 64 = 320. Three levels
    // give 336, where the 1 x 1 level starts.
    const uint64_t level2 = ComputeMipChainSize(8, 8, kTexFormatRGBA32, 2);
    const uint64_t level3 = ComputeMipChainSize(8, 8, kTexFormatRGBA32, 3);
    EXPECT_EQ(std::vector<uint8_t>(set.begin(), set.begin() + 16),
              std::vector<uint8_t>(data.imageData.begin() + level2, data.imageData.begin() + level2 + 16))
        << "the 2 x 2 level is the source's 2 x 2 level";
    EXPECT_EQ(std::vector<uint8_t>(set.begin() + 16, set.begin() + 20),
              std::vector<uint8_t>(data.imageData.begin() + level3, data.imageData.begin() + level3 + 4));
}

// The side needing more halvings decides: 256 x 128 to 64 x 64 gives 2 because of the width. A
// side of 100 counts as 128, one step above 64. Growing gives 0, and going from 16 to 0 takes five
// steps: 8, 4, 2, 1, 0.
TEST(MipLevelsBetweenTest, CountsTheLevelsBetweenRoundedSizes)
{
    const struct
    {
        int wa, ha, wb, hb, levels;
    } cases[] = {{256, 128, 64, 64, 2}, {100, 100, 64, 64, 1}, {100, 60, 64, 32, 1}, {64, 64, 256, 256, 0},
                 {8, 8, 8, 8, 0},       {1, 1, 1, 1, 0},       {16, 1, 0, 0, 5},     {0, 0, 4, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MipLevelsBetween(c.wa, c.ha, c.wb, c.hb), c.levels)
            << c.wa << "x" << c.ha << " to " << c.wb << "x" << c.hb;
}
} // namespace
