/*
 * Checks the 2D texture from creation through device upload to its stored form, against a
 * recording device and captured log messages. Most tests obtain a texture from the fixture, run
 * one path such as init, upload, sharing or mip rebuild, and compare sizes, bytes, reference
 * counts or log counts. The second half writes textures to memory and reads them back through a
 * plain reader and a type-tree-driven checked reader. Two hand-written layouts stand in for the
 * stored versions there, so that single header values can be damaged before reading. The last test
 * calls the device-size set helpers directly, without a texture object.
 */
#include "Runtime/Graphics/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Graphics/TextureSettingsSteps.h"
#include "Runtime/Graphics/SharedTextureDataSteps.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
using Texture2DTest = TextureTest;

// The limit is inclusive: 16384 is accepted silently, 16385 is refused with a message. The
// accepted texture comes first so that the later refusals have existing data to preserve.
TEST_F(Texture2DTest, InitTextureRefusesSidesAboveTheLimitAndBadFormats)
{
    Texture2D* texture = Make();
    {
        // The inner block closes this capture before the next one opens, so the zero count covers
        // the accepted call alone.
        LogCapture capture;
        EXPECT_TRUE(texture->InitTexture(16384, 1, kTexFormatAlpha8, 0, 1, 1));
        EXPECT_EQ(capture.entries().size(), 0u);
    }
    EXPECT_EQ(texture->GetDataWidth(), 16384);
    LogCapture capture;
    EXPECT_FALSE(texture->InitTexture(16385, 1, kTexFormatAlpha8, 0, 1, 1));
    EXPECT_EQ(capture.Count("Texture has out of range width / height"), 1u);
    // The sides are valid here, so the refusal can come from the format number alone; the message
    // repeats that number.
    EXPECT_FALSE(texture->InitTexture(4, 4, TextureFormat(39), 0, 1, 1));
    EXPECT_EQ(capture.Count("Invalid texture format (39) for Texture2D"), 1u);
    EXPECT_EQ(texture->GetDataWidth(), 16384) << "a refusal keeps the old data";
    ASSERT_NE(texture->GetSharedData(), nullptr);
}

// Zero sides are not an init error. The upload call then has to return without sending anything to
// the device.
TEST_F(Texture2DTest, AZeroSizedTextureIsAllowed)
{
    Texture2D* texture = Make();
    EXPECT_TRUE(texture->InitTexture(0, 0, kTexFormatRGBA32, 0, 1, 1));
    texture->UploadTexture(0);
    EXPECT_TRUE(device.uploads.empty());
}

TEST_F(Texture2DTest, FloatFormatsNeedTheDevicesSupport)
{
    Texture2D* texture = Make();
    LogCapture capture;
    // No capability is switched on first, so this relies on the fixture's device lacking
    // half-float support. The message names the format by its number, 17.
    EXPECT_FALSE(texture->InitTexture(4, 4, kTexFormatRGBAHalf, 0, 1, 1));
    EXPECT_EQ(capture.Count("TextureFormat 17 is not supported on this platform"), 1u);
}

// A 64x64 chain has 7 levels (64, 32, 16, 8, 4, 2, 1), so a request for 20 is past its end. The
// reported count then falls to 1 while the byte size still follows the 20 that were asked for, so
// the two values must not be derived from each other.
TEST_F(Texture2DTest, MipCountAboveTheChainGivesOneMipButTheBufferIsSizedForTheRequest)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, kTexCreateMipChain, 1, 20));
    EXPECT_EQ(texture->GetMipmapCount(), 1);
    EXPECT_EQ(texture->GetCompleteImageSize(), ComputeMipChainSize(64, 64, kTexFormatRGBA32, 20));
    ASSERT_NE(texture->GetSharedData(), nullptr);
    // The allocation is larger than the complete image size by 4 bytes, so code that wants the
    // image's length must use GetCompleteImageSize and not the vector's size.
    EXPECT_EQ(texture->GetSharedData()->imageData.size(), texture->GetCompleteImageSize() + 4) << "one spare pixel";
    EXPECT_EQ(texture->GetSharedData()->imageData[0], 0xCD) << "new pixels are filled";
    // A count of -1 asks for the full chain, and initialising again replaces the single-mip state
    // left by the first call.
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, kTexCreateMipChain, 1, -1));
    EXPECT_EQ(texture->GetMipmapCount(), 7);
    EXPECT_EQ(texture->GetScriptMipmapCount(), 7);
}

// One row of the device-size table: the texture asked for, the two capabilities in force, and the
// size the device texture should get.
struct DeviceSizeCase
{
    const char* label;
    int width, height;
    TextureFormat format;
    bool mips;
    // Support for sides that are not powers of two. In the rows below 0 rounds up with or without
    // mips, 1 rounds up when there are mips, and 2 keeps the size.
    int npot;
    // Makes compressed formats round to powers of two, but has no effect when npot is 2, as the
    // last row shows.
    bool compressedNeedsPot;
    int deviceWidth, deviceHeight;
};

class Texture2DDeviceSizes : public TextureTest, public ::testing::WithParamInterface<DeviceSizeCase>
{
};

// The data size must stay as requested whatever the device size becomes; only the GL size follows
// the capabilities.
TEST_P(Texture2DDeviceSizes, FollowSupportBlockEdgeAndMips)
{
    const DeviceSizeCase& c = GetParam();
    // Both capabilities are set before InitTexture because the expected device size depends on
    // them.
    GetGraphicsCaps().npot = c.npot;
    GetGraphicsCaps().compressedTexturesNeedPowerOfTwo = c.compressedNeedsPot;
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, c.mips ? kTexCreateMipChain : 0, 1, -1));
    EXPECT_EQ(texture->GetGLWidth(), c.deviceWidth);
    EXPECT_EQ(texture->GetGLHeight(), c.deviceHeight);
    EXPECT_EQ(texture->GetDataWidth(), c.width);
    float tx = 0, ty = 0;
    texture->GetTexelSize(tx, ty);
    // Nothing has been uploaded yet, so the texel size follows the device width: 100 pixels of
    // data rounded to 128 give 1/128, not 1/100.
    EXPECT_FLOAT_EQ(tx, 1.0f / float(c.deviceWidth));
}

// Rounding to a power of two turns 100x60 into 128x64 and 12x20 into 16x32. Rounding to a block
// edge of 4 turns 6x6 into 8x8 and 5x3 into 8x4, while an edge of 1 leaves 6x6 alone. The label
// becomes the test name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Texture2DDeviceSizes,
    ::testing::Values(
        DeviceSizeCase{"RestrictedWithMipsRoundsUp", 100, 60, kTexFormatRGBA32, true, 1, false, 128, 64},
        DeviceSizeCase{"RestrictedWithoutMipsKeeps", 100, 60, kTexFormatRGBA32, false, 1, false, 100, 60},
        DeviceSizeCase{"NoSupportRoundsUp", 100, 60, kTexFormatRGBA32, false, 0, false, 128, 64},
        DeviceSizeCase{"FullSupportKeeps", 100, 60, kTexFormatRGBA32, true, 2, false, 100, 60},
        DeviceSizeCase{"Dxt1RoundsToTheBlockEdge", 6, 6, kTexFormatDXT1, false, 2, false, 8, 8},
        DeviceSizeCase{"EtcRoundsToTheBlockEdge", 5, 3, kTexFormatETC_RGB, false, 2, false, 8, 4},
        DeviceSizeCase{"PvrtcHasEdgeOne", 6, 6, kTexFormatPVRTC4BPP_RGB, false, 2, false, 6, 6},
        DeviceSizeCase{"CompressedPotDemanded", 12, 20, kTexFormatETC_RGB, false, 1, true, 16, 32},
        DeviceSizeCase{"CompressedPotDemandIgnoredAtFullSupport", 12, 20, kTexFormatETC_RGB, false, 2, true, 12, 20}),
    [](const ::testing::TestParamInfo<DeviceSizeCase>& info) { return info.param.label; });

// Both sides are powers of two, so one upload under the main ID is enough and the unscaled ID
// falls back to the main one.
TEST_F(Texture2DTest, UploadSendsTheFormatFlagsAndNameAndRegistersTheID)
{
    Texture2D* texture = MakeFilled(8, 4, kTexFormatRGBA32, true, "bricks");
    texture->UploadTexture(0);
    // Stops the test here if nothing was recorded, since the next line indexes the first upload.
    ASSERT_EQ(device.uploads.size(), 1u);
    const RecordedUpload& upload = device.uploads[0];
    EXPECT_EQ(upload.id, texture->GetTextureID());
    EXPECT_EQ(upload.dimension, kTexDim2D);
    EXPECT_EQ(upload.width, 8);
    EXPECT_EQ(upload.height, 4);
    // 8x4 halves to 4x2, 2x1 and 1x1, with a side that reached 1 staying there, which makes four
    // levels.
    EXPECT_EQ(upload.mipCount, 4);
    EXPECT_EQ(upload.format, GetGraphicsFormat(kTexFormatRGBA32, false));
    EXPECT_EQ(upload.flags, kUploadTextureDontUseSubImage | kUploadTextureReadable);
    // The device receives the image's size without the spare pixel at the end of the buffer.
    EXPECT_EQ(uint64_t(upload.dataSize), texture->GetCompleteImageSize());
    EXPECT_EQ(std::memcmp(upload.bytes.data(), texture->GetSharedData()->imageData.data(), upload.bytes.size()), 0);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_FALSE(texture->IsUnscaledUploaded());
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetTextureID());
    ASSERT_FALSE(device.names.empty());
    EXPECT_EQ(device.names.back().second, "bricks");
    ASSERT_FALSE(device.settings.empty());
    EXPECT_EQ(device.settings.back().params.hasMipMap, 1);
    // The upload also enters the ID in the lookup, so a texture can be found again from its device
    // ID.
    EXPECT_EQ(LookUpTextureByID(texture->GetTextureID()), texture);
}

// The sRGB format needs both conditions set up here: a device in linear colour space and a stored
// colour space of 1 on the texture.
TEST_F(Texture2DTest, LinearRenderingUploadsSrgbTexturesInTheSrgbFormat)
{
    device.SetUsesLinearColorSpace(true);
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, false);
    // The value is stored before the upload because the upload picks the format from it.
    TextureStoreColorSpace(*texture, 1);
    texture->UploadTexture(0);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].format, GetGraphicsFormat(kTexFormatRGBA32, true));
    // Without this check the previous line would prove nothing if both lookups returned the same
    // format.
    EXPECT_NE(GetGraphicsFormat(kTexFormatRGBA32, true), GetGraphicsFormat(kTexFormatRGBA32, false));
    EXPECT_EQ(device.settings.back().params.colorSpace, 1);
}

// Storing the colour space leaves the device's settings alone; setting it re-sends them only when
// the value changes.
TEST_F(Texture2DTest, StoringTheColorSpaceDoesNotReapplyButSettingDoes)
{
    device.SetUsesLinearColorSpace(true);
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, false);
    texture->UploadTexture(0);
    // The upload has already sent settings, so later counts are compared with this baseline and
    // not with zero.
    const size_t sent = device.settings.size();
    TextureStoreColorSpace(*texture, 1);
    EXPECT_EQ(device.settings.size(), sent);
    EXPECT_EQ(texture->GetStoredColorSpace(), 1);
    // The store above already made the value 1, so this set finds no change and sends nothing.
    TextureSetColorSpace(*texture, 1);
    EXPECT_EQ(device.settings.size(), sent) << "unchanged value";
    TextureSetColorSpace(*texture, 0);
    ASSERT_EQ(device.settings.size(), sent + 1);
    EXPECT_EQ(device.settings.back().params.colorSpace, 0);
}

// Copy-on-write of the shared pixels: a shared record is replaced by a private copy with the same
// bytes (the other holder keeps the original, now held once); an unshared one, or none, stays.
TEST_F(Texture2DTest, MakingSharedDataUniqueCopiesOnlyWhenShared)
{
    // 64 is the byte size of one 4x4 level at 4 bytes a pixel. The new record starts with one
    // reference, which belongs to the caller.
    SharedTextureData* data = CreateSharedTextureData(4, 4, kTexFormatRGBA32, 64, 1, 1, true, true);
    ASSERT_NE(data, nullptr);
    SharedTextureData* const alone = data;
    EXPECT_TRUE(SharedTextureDataMakeUnique(data));
    EXPECT_EQ(data, alone) << "an unshared record is written in place";

    SharedTextureData* other = data;
    // Stands for a second holder and takes the count from 1 to 2, which is the state in which a
    // write has to copy first.
    SharedTextureDataRetain(other);
    ASSERT_EQ(other->refCount.load(), 2);
    // The call swaps the caller's pointer for a new record with a count of 1 and gives up its
    // reference to the old one, whose count drops from 2 to 1. Pointers to the pixels taken before
    // this call therefore belong to the other holder.
    EXPECT_TRUE(SharedTextureDataMakeUnique(data));
    ASSERT_NE(data, other);
    EXPECT_EQ(data->refCount.load(), 1);
    EXPECT_EQ(other->refCount.load(), 1);
    ASSERT_EQ(data->imageData.size(), other->imageData.size());
    EXPECT_TRUE(std::equal(data->imageData.begin(), data->imageData.end(), other->imageData.begin()));
    data->imageData[0] = 0x11;
    EXPECT_EQ(other->imageData[0], 0xCD) << "the other holder's pixels are untouched";
    // After the split the two records are independent with one reference each, so both need their
    // own release.
    SharedTextureDataRelease(other);
    SharedTextureDataRelease(data);

    SharedTextureData* none = nullptr;
    // Null counts as success, so callers may ask for uniqueness before they have any pixels.
    EXPECT_TRUE(SharedTextureDataMakeUnique(none));
    EXPECT_EQ(none, nullptr);
}

// With restricted support and mips, 100x60 becomes 128x64 on the device. The upload then sends two
// textures: the image scaled to that size under the main ID, and the original pixels padded to it
// under the unscaled ID.
TEST_F(Texture2DTest, TheUnscaledTextureKeepsThePaddedImage)
{
    // Must precede MakeFilled, because the device size asserted below is already settled before
    // the upload.
    GetGraphicsCaps().npot = 1;
    Texture2D* texture = MakeFilled(100, 60, kTexFormatRGBA32, true);
    ASSERT_EQ(texture->GetGLWidth(), 128);
    texture->UploadTexture(0);
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[0].id, texture->GetTextureID());
    EXPECT_EQ(device.uploads[0].width, 128);
    EXPECT_EQ(device.uploads[0].height, 64);
    EXPECT_EQ(device.uploads[1].id, texture->GetUnscaledID());
    EXPECT_EQ(device.uploads[1].width, 128);
    EXPECT_TRUE(texture->IsUnscaledUploaded());
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetUnscaledID());
    float tx = 0, ty = 0;
    texture->GetTexelSize(tx, ty);
    // The same query gives 1/device width when there is no unscaled texture, so the result can
    // change with an upload.
    EXPECT_FLOAT_EQ(tx, 1.0f / 100.0f) << "while the unscaled texture exists";
    // The padded image starts with the data's first row; the scaled one does not.
    const uint8_t* first = texture->GetSharedData()->imageData.data();
    // 100 * 4 bytes are one row of the source. Padding copies it as it is, while scaling resamples
    // it and yields other bytes.
    EXPECT_EQ(std::memcmp(device.uploads[1].bytes.data(), first, 100 * 4), 0);
    EXPECT_NE(std::memcmp(device.uploads[0].bytes.data(), first, 100 * 4), 0);
    // The padded image repeats the last column to the right.
    EXPECT_EQ(std::memcmp(device.uploads[1].bytes.data() + 100 * 4, first + 99 * 4, 4), 0);
    // Clears earlier deletions so that the count of 2 covers this unload alone: the main and the
    // unscaled texture go together.
    device.deleted.clear();
    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(device.deleted.size(), 2u);
    EXPECT_FALSE(texture->IsUploaded());
}

// The upload is the last use of the pixels for a non-readable texture. Afterwards the shared data
// is null, and applying again logs an error and sends nothing.
TEST_F(Texture2DTest, NonReadableTexturesDropTheirPixelsAfterUpload)
{
    Texture2D* texture = MakeFilled(8, 8, kTexFormatRGBA32, false);
    // Set before the upload, since the upload decides there whether to keep the pixels and whether
    // to pass the readable flag.
    texture->SetIsReadable(false);
    texture->UploadTexture(0);
    EXPECT_EQ(texture->GetSharedData(), nullptr);
    EXPECT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].flags, kUploadTextureDontUseSubImage);
    LogCapture capture;
    texture->ApplyWithoutMips();
    EXPECT_EQ(capture.Count("No texture data available to upload"), 1u);
    EXPECT_EQ(device.uploads.size(), 1u);
    EXPECT_FALSE(texture->CanReupload()) << "not in a file, no data, not readable";
}

// Two textures can hold one pixel record. Writing through one of them must be preceded by
// MakeUnique, or the other would change as well.
TEST_F(Texture2DTest, SharedDataIsCopiedBeforeAWrite)
{
    Texture2D* a = MakeFilled(4, 4, kTexFormatRGBA32, false, "a");
    Texture2D* b = Make("b");
    // The receiving texture is given the same size, format and mip count first, because a record
    // of another shape is not accepted.
    ASSERT_TRUE(b->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    ASSERT_TRUE(b->SetSharedTextureData(a->GetSharedData()));
    EXPECT_EQ(a->GetSharedData(), b->GetSharedData());
    // Counts one reference for each texture, so taking over the record adds a reference and does
    // not move it.
    EXPECT_EQ(a->GetSharedData()->refCount.load(), 2);
    const uint8_t before = a->GetSharedData()->imageData[0];
    b->MakeUnique();
    ASSERT_NE(a->GetSharedData(), b->GetSharedData());
    // The sum may wrap from 255 to 0, but it still differs from the old value, which is all the
    // next check needs.
    b->GetSharedData()->imageData[0] = uint8_t(before + 1);
    EXPECT_EQ(a->GetSharedData()->imageData[0], before);
    EXPECT_EQ(a->GetSharedData()->refCount.load(), 1);
    Texture2D* other = Make("other");
    ASSERT_TRUE(other->InitTexture(8, 4, kTexFormatRGBA32, 0, 1, 1));
    EXPECT_FALSE(other->SetSharedTextureData(a->GetSharedData())) << "another shape is refused";
}

// Converting RGB24 to RGBA32 fills the absent alpha with 255, so the second pixel starts at output
// byte 4 where the source has it at byte 3.
TEST_F(Texture2DTest, ExtractImageConvertsAndRefusesWithoutData)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGB24, 0, 1, 1));
    uint8_t* pixels = texture->GetSharedData()->imageData.data();
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(pixels, rgb, 6);
    Image out(2, 1, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(out, 0, 0));
    EXPECT_EQ(out.data[0], 10);
    EXPECT_EQ(out.data[2], 30);
    EXPECT_EQ(out.data[3], 255);
    EXPECT_EQ(out.data[4], 40);
    // InitTexture is never called on this one, so it has no pixel data and the extraction fails
    // with a message.
    Texture2D* empty = Make("empty");
    LogCapture capture;
    EXPECT_FALSE(empty->ExtractImage(out, 0, 0));
    EXPECT_EQ(capture.Count("Texture is not accessible."), 1u);
}

// Mips of a block format cannot be rebuilt and are reported once; an uncompressed texture goes
// through the same rebuild normally.
TEST_F(Texture2DTest, RebuildMipMapsRefusesCompressedFormats)
{
    Texture2D* texture = MakeFilled(8, 8, kTexFormatDXT1, true);
    LogCapture capture;
    texture->ApplyWithMips();
    EXPECT_EQ(capture.Count("Rebuilding mipmaps of compressed textures is not supported"), 1u);
    Texture2D* plain = MakeFilled(2, 2, kTexFormatRGBA32, true);
    // The 2x2 top level takes 2 * 2 * 4 = 16 bytes, so byte 16 is the start of the 1x1 level. Four
    // equal pixels of 200 average to 200.
    std::memset(plain->GetSharedData()->imageData.data(), 200, 16);
    plain->RebuildMipMaps();
    EXPECT_EQ(plain->GetSharedData()->imageData[16], 200) << "the 1x1 level averages the top level";
}

// The swap unit follows the format's channel or pixel word: 16-bit formats swap in pairs, 32-bit
// floats reverse all four bytes, and byte-based or block formats are left alone.
TEST(TextureData, SwapBytesByFormat)
{
    struct Case
    {
        TextureFormat format;
        uint8_t expected[4];
    };
    const Case cases[] = {
        {kTexFormatRGB565, {2, 1, 4, 3}},   {kTexFormatARGB4444, {2, 1, 4, 3}}, {kTexFormatRGBA4444, {2, 1, 4, 3}},
        {kTexFormatARGBFloat, {4, 3, 2, 1}}, {kTexFormatRGBA32, {1, 2, 3, 4}},   {kTexFormatDXT1, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case because the swap works in place.
        uint8_t bytes[4] = {1, 2, 3, 4};
        SwapTextureDataBytes(c.format, bytes, 4);
        EXPECT_EQ(std::memcmp(bytes, c.expected, 4), 0) << int(c.format);
    }
}

// ---- Stored form ----

TEST_F(Texture2DTest, EveryFieldSurvivesWriteThenReadThroughBothReaders)
{
    Texture2D* source = MakeFilled(16, 8, kTexFormatRGB565, true, "stored");
    source->GetSettings().m_FilterMode = kTexFilterTrilinear;
    source->GetSettings().m_WrapV = kTexWrapMirror;
    source->StoreUsageMode(2);
    TextureStoreColorSpace(*source, 1);
    source->SetStreamingMipmapsPriority(3);
    // The two passes use different readers on the same source, and both must restore the same
    // values.
    for (bool checked : {false, true})
    {
        // The target starts with an empty name, so the name checked below can only have come from
        // the stored data.
        Texture2D* target = Make("");
        if (checked)
            WriteThenReadChecked(*source, *target);
        else
        {
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
            ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
        }
        EXPECT_STREQ(target->GetName(), "stored");
        EXPECT_EQ(target->GetDataWidth(), 16);
        EXPECT_EQ(target->GetDataHeight(), 8);
        EXPECT_EQ(target->GetTextureFormat(), kTexFormatRGB565);
        // 16x8, 8x4, 4x2, 2x1 and 1x1 make five levels.
        EXPECT_EQ(target->GetMipmapCount(), 5);
        EXPECT_EQ(target->GetSettings().m_FilterMode, kTexFilterTrilinear);
        EXPECT_EQ(target->GetSettings().m_WrapV, kTexWrapMirror);
        EXPECT_EQ(target->GetUsageMode(), 2);
        EXPECT_EQ(target->GetStoredColorSpace(), 1);
        EXPECT_EQ(target->GetStreamingMipmapsPriority(), 3);
        ASSERT_NE(target->GetSharedData(), nullptr) << checked;
        // Compares the complete image size only; the spare pixel behind it is not part of the
        // comparison.
        EXPECT_EQ(std::memcmp(target->GetSharedData()->imageData.data(), source->GetSharedData()->imageData.data(),
                              source->GetCompleteImageSize()),
                  0);
    }
}

// An empty texture differs from a damaged one: zero sides and no pixels load silently through both
// readers and leave the shared data null.
TEST_F(Texture2DTest, ATextureThatNeverHadPixelsReadsBackEmptyWithoutAnError)
{
    Texture2D* source = Make("empty");
    for (bool checked : {false, true})
    {
        Texture2D* target = Make("");
        LogCapture capture;
        if (checked)
            WriteThenReadChecked(*source, *target);
        else
        {
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
            ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
        }
        EXPECT_EQ(capture.entries().size(), 0u) << checked;
        EXPECT_STREQ(target->GetName(), "empty");
        EXPECT_EQ(target->GetDataWidth(), 0);
        EXPECT_EQ(target->GetDataHeight(), 0);
        EXPECT_EQ(target->GetSharedData(), nullptr);
    }
}

// Names, order and flags in the tree are part of the stored format. A renamed or moved field fails
// here even if writing and reading still agree with each other.
TEST_F(Texture2DTest, TheTypeTreeCarriesTheStoredNamesAndFlags)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, false);
    TypeTree tree;
    BuildObjectTypeTree(*texture, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_STREQ(root.Type(), "Texture2D");
    const char* names[] = {"m_Name", "m_ForcedFallbackFormat", "m_DownscaleFallback", "m_Width", "m_Height",
                           "m_CompleteImageSize", "m_TextureFormat", "m_MipCount", "m_IsReadable",
                           "m_StreamingMipmaps", "m_StreamingMipmapsPriority", "m_ImageCount",
                           "m_TextureDimension", "m_TextureSettings", "m_LightmapFormat", "m_ColorSpace",
                           "image data", "m_StreamData"};
    TypeTreeIterator child = root.FirstChild();
    for (const char* name : names)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        child = child.Next();
    }
    // The walk has consumed the whole list, so a further sibling would mean a field was added
    // without being listed here.
    EXPECT_TRUE(child.IsNull());
    // The mask tests one bit, so other flags on the node do not matter.
    EXPECT_EQ(root.FindChild("m_Width").GetNode().m_MetaFlag & 16u, 16u);
    EXPECT_EQ(root.FindChild("m_TextureFormat").GetNode().m_MetaFlag & 1u, 1u);
    EXPECT_STREQ(root.FindChild("m_TextureSettings").Type(), "GLTextureSettings");
    EXPECT_STREQ(root.FindChild("m_StreamData").Type(), "StreamingInfo");
}

// Version 1 stored "m_MipMap" in place of the mip count.
struct Texture2DV1Layout
{
    core::string m_Name;
    int32_t m_ForcedFallbackFormat = 4;
    bool m_DownscaleFallback = false;
    // These defaults describe the 256x128 Alpha8 texture of the version 1 test; the derived
    // layout's helper replaces them with 4x4 RGBA32.
    int32_t m_Width = 256, m_Height = 128, m_CompleteImageSize = 0, m_TextureFormat = kTexFormatAlpha8;
    bool m_MipMap = true;
    bool m_IsReadable = true;
    int32_t m_ImageCount = 1, m_TextureDimension = 2;
    GLTextureSettings m_TextureSettings;
    int32_t m_LightmapFormat = 0, m_ColorSpace = 0;
    dynamic_array<uint8_t> image{kMemTempAlloc};
    StreamingInfo m_StreamData;
    // Gives the tree built from this struct the same root type as a real texture.
    static const char* GetTypeString() { return "Texture2D"; }
    // One body serves both the writer and the type-tree builder, so the order of the calls is the
    // order of the stored bytes. Moving a line changes the layout the reader is tested with.
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(m_Name, "m_Name");
        t.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
        t.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
        // Pads after the single bool so that the integers behind it start aligned; the pair of
        // bools further down is treated the same way.
        t.Align();
        t.Transfer(m_Width, "m_Width");
        t.Transfer(m_Height, "m_Height");
        t.Transfer(m_CompleteImageSize, "m_CompleteImageSize");
        t.Transfer(m_TextureFormat, "m_TextureFormat");
        t.Transfer(m_MipMap, "m_MipMap");
        t.Transfer(m_IsReadable, "m_IsReadable");
        t.Align();
        t.Transfer(m_ImageCount, "m_ImageCount");
        t.Transfer(m_TextureDimension, "m_TextureDimension");
        t.Transfer(m_TextureSettings, "m_TextureSettings");
        t.Transfer(m_LightmapFormat, "m_LightmapFormat");
        t.Transfer(m_ColorSpace, "m_ColorSpace");
        // The byte count goes first and the raw bytes follow it.
        uint32_t count = uint32_t(image.size());
        t.TransferTypeless(&count, "image data");
        t.TransferTypelessData(count, image.data());
        t.Transfer(m_StreamData, "m_StreamData");
    }
};

// The old flag carries no number, so the reader has to derive one. True gives the full chain, 256
// down to 1 in nine levels; false gives one level.
TEST_F(Texture2DTest, VersionOneMipMapFlagGivesTheFullChain)
{
    for (bool mipMap : {true, false})
    {
        Texture2DV1Layout stored;
        stored.m_MipMap = mipMap;
        // The stored size has to agree with the flag: 256 * 128 = 32768 bytes for the top level
        // alone, more with the chain.
        const uint64_t size = mipMap ? ComputeFullMipChainSize(256, 128, kTexFormatAlpha8) : 256 * 128;
        stored.m_CompleteImageSize = int32_t(size);
        stored.image.resize(size_t(size), uint8_t(9));
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteValueToMemory(stored, bytes));
        TypeTree tree;
        // The tree comes from the old layout, which is how the checked reader learns that the data
        // has version 1 and the flag field.
        BuildTypeTreeOf(stored, "Base", tree, 0);
        Texture2D* target = Make();
        LogCapture capture;
        ReadCheckedWithTree(tree, *target, bytes);
        EXPECT_EQ(capture.entries().size(), 0u);
        EXPECT_EQ(target->GetMipmapCount(), mipMap ? 9 : 1);
        ASSERT_NE(target->GetSharedData(), nullptr);
        EXPECT_EQ(target->GetSharedData()->imageData[0], 9);
    }
}

// ---- The checked header: each fault loads the texture without data and names the field ----

// The version 2 layout with every value open to damage (the stored form of a 4x4 RGBA32 texture
// with three mips).
struct Texture2DLayout : Texture2DV1Layout
{
    // Takes the stored place of m_MipMap, which is inherited but not transferred in this version.
    int32_t m_MipCount = 3;
    bool m_StreamingMipmaps = false;
    int32_t m_StreamingMipmapsPriority = 0;
    // Written as the count of the image data when overrideCount is set. The number of bytes that
    // follow still comes from the image itself, so the two can disagree.
    uint32_t storedCount = 0;
    bool overrideCount = false;
    // Hides the base version; it does not override it virtually. Callers must pass the object as
    // Texture2DLayout, or the version 1 fields would be written.
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(m_Name, "m_Name");
        t.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
        t.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
        t.Align();
        t.Transfer(m_Width, "m_Width");
        t.Transfer(m_Height, "m_Height");
        t.Transfer(m_CompleteImageSize, "m_CompleteImageSize");
        t.Transfer(m_TextureFormat, "m_TextureFormat");
        t.Transfer(m_MipCount, "m_MipCount");
        t.Transfer(m_IsReadable, "m_IsReadable");
        t.Transfer(m_StreamingMipmaps, "m_StreamingMipmaps");
        t.Align();
        t.Transfer(m_StreamingMipmapsPriority, "m_StreamingMipmapsPriority");
        t.Align();
        t.Transfer(m_ImageCount, "m_ImageCount");
        t.Transfer(m_TextureDimension, "m_TextureDimension");
        t.Transfer(m_TextureSettings, "m_TextureSettings");
        t.Transfer(m_LightmapFormat, "m_LightmapFormat");
        t.Transfer(m_ColorSpace, "m_ColorSpace");
        uint32_t count = overrideCount ? storedCount : uint32_t(image.size());
        t.TransferTypeless(&count, "image data");
        t.TransferTypelessData(uint32_t(image.size()), image.data());
        t.Transfer(m_StreamData, "m_StreamData");
    }
};

// Levels of 4x4, 2x2 and 1x1 at 4 bytes a pixel take 64 + 16 + 4 = 84 bytes, and the image holds
// exactly that many. Each fault below starts from this state and breaks one relation.
Texture2DLayout SoundLayout()
{
    Texture2DLayout layout;
    layout.m_Name = "t";
    layout.m_Width = 4;
    layout.m_Height = 4;
    layout.m_TextureFormat = kTexFormatRGBA32;
    layout.m_MipCount = 3;
    layout.m_CompleteImageSize = int32_t(ComputeMipChainSize(4, 4, kTexFormatRGBA32, 3));
    layout.image.resize(size_t(layout.m_CompleteImageSize), uint8_t(5));
    return layout;
}

// One row of the fault table: what to change in a sound layout and which field the message must
// name.
struct LayoutFault
{
    const char* label;
    const char* field; // null: the layout is sound
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*damage)(Texture2DLayout&);
};

class Texture2DHeaderFaults : public TextureTest, public ::testing::WithParamInterface<LayoutFault>
{
};

// The damaged layout is written once and read by both readers. A fault must leave the target with
// no pixels and zero width, and log one message with the field's name.
TEST_P(Texture2DHeaderFaults, AreRefusedBeforeAllocatingAndNameTheField)
{
    const LayoutFault& fault = GetParam();
    Texture2DLayout layout = SoundLayout();
    fault.damage(layout);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(layout, bytes));
    // The tree describes field names and types and not their values, so damage to a value reaches
    // the reader through the bytes.
    TypeTree tree;
    BuildTypeTreeOf(layout, "Base", tree, 0);
    for (bool checked : {true, false})
    {
        Texture2D* target = Make();
        LogCapture capture;
        if (checked)
            ReadCheckedWithTree(tree, *target, bytes);
        else
            ReadObjectFromMemory(*target, bytes, 0);
        if (fault.field == nullptr)
        {
            EXPECT_NE(target->GetSharedData(), nullptr) << checked;
            EXPECT_EQ(capture.entries().size(), 0u);
            continue;
        }
        EXPECT_EQ(target->GetSharedData(), nullptr) << checked;
        EXPECT_EQ(target->GetDataWidth(), 0);
        const std::string expected = std::string("the stored ") + fault.field + " does not match";
        EXPECT_EQ(capture.Count(expected.c_str()), 1u) << checked;
        // Runs the step that follows loading, to show that a refused header does not lead to an
        // upload later on.
        target->AwakeFromLoad(kAwakeAfterLoading);
        EXPECT_TRUE(device.uploads.empty()) << "a refused texture is never uploaded";
    }
}

// Each damaged value fails one check. With a chain of three levels a count of 4 is too many, and
// 84 - 4 = 80 bytes are too few for the mips. Rows with a null field mark the accepted edges, such
// as a size larger than the mips need when the bytes match it.
INSTANTIATE_TEST_SUITE_P(
    Faults, Texture2DHeaderFaults,
    ::testing::Values(
        LayoutFault{"Sound", nullptr, [](Texture2DLayout&) {}},
        LayoutFault{"WidthAboveTheLimit", "m_Width", [](Texture2DLayout& l) { l.m_Width = 16385; }},
        LayoutFault{"NegativeHeight", "m_Height", [](Texture2DLayout& l) { l.m_Height = -4; }},
        LayoutFault{"InvalidFormat", "m_TextureFormat", [](Texture2DLayout& l) { l.m_TextureFormat = 39; }},
        LayoutFault{"FormatOutOfTheTable", "m_TextureFormat", [](Texture2DLayout& l) { l.m_TextureFormat = 9999; }},
        LayoutFault{"MipCountZero", "m_MipCount", [](Texture2DLayout& l) { l.m_MipCount = 0; }},
        LayoutFault{"MipCountPastTheChain", "m_MipCount", [](Texture2DLayout& l) { l.m_MipCount = 4; }},
        LayoutFault{"TwoImages", "m_ImageCount", [](Texture2DLayout& l) { l.m_ImageCount = 2; }},
        LayoutFault{"ImageSizeBelowTheMips", "m_CompleteImageSize",
                    [](Texture2DLayout& l) { l.m_CompleteImageSize -= 4; }},
        LayoutFault{"NegativeImageSize", "m_CompleteImageSize",
                    [](Texture2DLayout& l) { l.m_CompleteImageSize = -1; }},
        LayoutFault{"FewerBytesThanTheImage", "image data", [](Texture2DLayout& l) { l.image.resize(16); }},
        LayoutFault{"LargerSizeThanTheMipsButBytesToMatch", nullptr,
                    [](Texture2DLayout& l) {
                        // Size and bytes grow together from 84 to 92; raising only one of them
                        // would be a mismatch.
                        l.m_CompleteImageSize += 8;
                        l.image.resize(size_t(l.m_CompleteImageSize));
                    }},
        LayoutFault{"LargeWidthWithSmallData", "m_CompleteImageSize",
                    [](Texture2DLayout& l) {
                        // Both sides are at the limit and one mip is valid, so these fields pass
                        // on their own. The image would need 16384 * 16384 * 4 = 1073741824 bytes
                        // against a stored size of 84, and the size check must catch this before
                        // that much is allocated.
                        l.m_Width = 16384;
                        l.m_Height = 16384;
                        l.m_MipCount = 1;
                    }},
        LayoutFault{"NoBytesAndNothingStreamed", "image data", [](Texture2DLayout& l) { l.image.clear(); }},
        LayoutFault{"StreamedRangeOfAnotherSize", "m_StreamData",
                    [](Texture2DLayout& l) {
                        // Without inline bytes the streamed range has to supply the image, and 12
                        // bytes do not match the 84 in the header.
                        l.image.clear();
                        l.m_StreamData.path = "resources.assets.resS";
                        l.m_StreamData.size = 12;
                    }},
        LayoutFault{"StreamedRangeOfTheRightSize", nullptr,
                    [](Texture2DLayout& l) {
                        l.m_StreamData.path = "resources.assets.resS";
                        // The size is taken before the image is cleared; in the other order it
                        // would be 0 and no longer match the header.
                        l.m_StreamData.size = uint32_t(l.image.size());
                        l.image.clear();
                    }}),
    [](const ::testing::TestParamInfo<LayoutFault>& info) { return info.param.label; });

// Cuts the stored bytes at each length from 0 to one short of the full form. A cut read may end
// with or without pixels, but a buffer that exists must have its full size.
TEST_F(Texture2DTest, EveryTruncationOfTheStoredFormIsSafe)
{
    Texture2D* source = MakeFilled(4, 4, kTexFormatRGBA32, true);
    dynamic_array<uint8_t> full(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, full, 0));
    for (size_t length = 0; length < full.size(); ++length)
    {
        dynamic_array<uint8_t> prefix(kMemTempAlloc);
        for (size_t i = 0; i < length; ++i)
            prefix.push_back(full[i]);
        Texture2D* partial = Make();
        LogCapture capture;
        ReadCheckedFromBytes(*source, *partial, prefix);
        if (partial->GetSharedData() != nullptr)
        {
            EXPECT_EQ(partial->GetSharedData()->imageData.size(), source->GetSharedData()->imageData.size());
        }
        // The deleted texture's entry must leave the fixture's list as well, or the list would
        // keep a dangling pointer. This relies on the texture made in this pass being the last
        // entry.
        produced.pop_back();
        DeleteObjectInternal(partial);
    }
}
// A file of the other byte order: every number stored swapped, the pixels as they are; the checked
// reader swaps the numbers back and the 16-bit pixel words with them.
TEST_F(Texture2DTest, AByteSwappedReadSwapsTheSixteenBitPixels)
{
    Texture2DLayout layout = SoundLayout();
    layout.m_Name = "";
    layout.m_TextureFormat = kTexFormatRGB565;
    // RGB565 takes 2 bytes a pixel, so the three levels need 32 + 8 + 2 = 42 bytes.
    layout.m_CompleteImageSize = int32_t(ComputeMipChainSize(4, 4, kTexFormatRGB565, 3));
    layout.image.resize(size_t(layout.m_CompleteImageSize));
    // A rising byte pattern makes the two halves of each pixel differ, so a missing swap shows up
    // in the checks.
    for (size_t i = 0; i < layout.image.size(); ++i)
        layout.image[i] = uint8_t(i);
    auto swap = [](int32_t& value) { value = int32_t(__builtin_bswap32(uint32_t(value))); };
    // Integers that hold 0, such as the lightmap format, colour space and streaming priority, read
    // the same in both orders and need no entry. A field given another value in this layout would
    // have to be added here.
    for (int32_t* field : {&layout.m_ForcedFallbackFormat, &layout.m_Width, &layout.m_Height,
                           &layout.m_CompleteImageSize, &layout.m_TextureFormat, &layout.m_MipCount,
                           &layout.m_ImageCount, &layout.m_TextureDimension, &layout.m_TextureSettings.m_FilterMode,
                           &layout.m_TextureSettings.m_Aniso})
        swap(*field);
    layout.overrideCount = true;
    // The count is normally taken from the image in native order, so the override is needed to
    // store it swapped: 42 is 0x2A and becomes 0x2A000000.
    layout.storedCount = __builtin_bswap32(uint32_t(layout.image.size()));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(layout, bytes));
    TypeTree tree;
    BuildTypeTreeOf(layout, "Base", tree, 0);
    Texture2D* target = Make();
    ReadCheckedWithTree(tree, *target, bytes, kTransferSwapBytes);
    EXPECT_EQ(target->GetDataWidth(), 4);
    EXPECT_EQ(target->GetTextureFormat(), kTexFormatRGB565);
    ASSERT_NE(target->GetSharedData(), nullptr);
    // The stored bytes 0, 1, 2, 3 come back as 1, 0, 3, 2, one swap for each 16-bit pixel.
    EXPECT_EQ(target->GetSharedData()->imageData[0], 1);
    EXPECT_EQ(target->GetSharedData()->imageData[1], 0);
    EXPECT_EQ(target->GetSharedData()->imageData[2], 3);
}
} // namespace

// A 6x6 source is fitted to 8x8 either by scaling or by padding. Crunched formats report a size of
// 0 and the fill returns false, so callers can use the zero size to skip the set.
TEST(TextureDeviceSets, CrunchedDataBuildsNoDeviceSizeSet)
{
    struct Case
    {
        TextureFormat format;
        bool padded;
        // Expected size of the set, where 0 means that none is built. Padded DXT1 at 8x8 is 2x2
        // blocks of 8 bytes, hence 32; the same format scaled becomes RGBA32 and takes 256.
        uint64_t bytes;
        TextureFormat setFormat;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, false, 8 * 8 * 4, kTexFormatRGBA32},
        {kTexFormatRGBA32, true, 8 * 8 * 4, kTexFormatRGBA32},
        {kTexFormatDXT1, false, 8 * 8 * 4, kTexFormatRGBA32}, // block formats scale into RGBA32
        {kTexFormatDXT1, true, 32, kTexFormatDXT1},           // and pad by whole blocks
        {kTexFormatDXT1Crunched, false, 0, kTexFormatDXT1Crunched},
        {kTexFormatDXT1Crunched, true, 0, kTexFormatDXT1Crunched},
        {kTexFormatETC2_RGBACrunched, true, 0, kTexFormatETC2_RGBACrunched},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << (c.padded ? " padded" : " scaled"));
        // Has no starting value and is compared only in cases with a nonzero size.
        TextureFormat setFormat;
        int setMips = 0;
        EXPECT_EQ(DeviceSetImageSize(c.format, 1, 8, 8, c.padded, setFormat, setMips), c.bytes);
        if (c.bytes != 0)
        {
            EXPECT_EQ(setFormat, c.setFormat);
        }
        std::vector<uint8_t> source(256, 0x11);
        // The largest set in the table is 256 bytes, so this buffer fits all cases. Its fill
        // differs from the source's, which makes a stray write visible.
        std::vector<uint8_t> destination(256, 0xAB);
        const TextureImageSource view{source.data(), source.size(), 6, 6, 1, 1, c.format, source.size()};
        EXPECT_EQ(FillDeviceSet(view, 1, 8, 8, c.padded, destination.data()), c.bytes != 0);
        if (c.bytes == 0)
        {
            EXPECT_EQ(destination, std::vector<uint8_t>(256, 0xAB)) << "nothing written for crunched data";
        }
    }
}
