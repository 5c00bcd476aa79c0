/*
 * Checks how a Cubemap is created, uploaded, stored and given mip levels, using the recording
 * device and helpers of TextureTest. Cubes come from MakeCube, then InitTexture allocates six
 * equal face chains one after another in the shared data, and the tests reach a face by
 * multiplying its index by the size of one chain. Refusals are observed through LogCapture and the
 * absence of shared data, so a capture has to exist before the call that logs.
 */
#include "Runtime/Graphics/Cubemap.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
class CubemapTest : public TextureTest
{
protected:
    Cubemap* MakeCube(const char* name = "cube")
    {
        Object* object = ProduceObjectFromType(nullptr, Cubemap::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        produced.push_back(object);
        object->SetName(name);
        return static_cast<Cubemap*>(object);
    }
};

struct CubeInitCase
{
    const char* label;
    // The cases treat npot as a level: 0 refuses a 12 x 12 cube, 1 accepts it without mipmaps, and
    // 2 accepts it with them too.
    int width, height, npot;
    bool mips;
    const char* error; // null: accepted
};

class CubemapInitCases : public CubemapTest, public ::testing::WithParamInterface<CubeInitCase>
{
};

TEST_P(CubemapInitCases, FollowTheSquareAndNpotRules)
{
    const CubeInitCase& c = GetParam();
    // Set before InitTexture, because whether a 12 x 12 cube is accepted depends on this
    // capability.
    GetGraphicsCaps().npot = c.npot;
    Cubemap* cube = MakeCube();
    LogCapture capture;
    const bool made = cube->InitTexture(c.width, c.height, kTexFormatRGBA32, c.mips ? kTexCreateMipChain : 0, 1, -1);
    EXPECT_EQ(made, c.error == nullptr);
    if (c.error != nullptr)
    {
        EXPECT_EQ(capture.Count(c.error), 1u);
        EXPECT_EQ(cube->GetSharedData(), nullptr);
        return;
    }
    ASSERT_NE(cube->GetSharedData(), nullptr);
    EXPECT_EQ(cube->GetSharedData()->imageCount, 6);
    EXPECT_EQ(cube->GetSliceCount(), 6);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    // The buffer is six face chains plus 4 bytes. The 12 x 12 RGBA32 case without mipmaps has 576
    // bytes a face, so 576 * 6 + 4 = 3460.
    EXPECT_EQ(cube->GetSharedData()->imageData.size(), cube->GetCompleteImageSize() * 6 + 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CubemapInitCases,
    ::testing::Values(CubeInitCase{"Square", 16, 16, 0, true, nullptr},
                      CubeInitCase{"NotSquare", 64, 32, 2, false, "Cubemap faces must be square"},
                      CubeInitCase{"NpotWithoutSupport", 12, 12, 0, false, "NPOT Cubemaps are not supported"},
                      CubeInitCase{"NpotMipsOnRestricted", 12, 12, 1, true, "NPOT Cubemaps are not supported"},
                      CubeInitCase{"NpotNoMipsOnRestricted", 12, 12, 1, false, nullptr},
                      CubeInitCase{"NpotMipsOnFull", 12, 12, 2, true, nullptr}),
    [](const ::testing::TestParamInfo<CubeInitCase>& info) { return info.param.label; });

TEST_F(CubemapTest, UploadSendsSixFacesClampedAndDropsUnreadableData)
{
    Cubemap* cube = MakeCube();
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, kTexCreateMipChain, 6, -1));
    // Has to precede the upload, since the upload is what releases the pixel data of an unreadable
    // cube.
    cube->SetIsReadable(false);
    cube->UploadTexture(0);
    ASSERT_EQ(device.uploads.size(), 1u);
    const RecordedUpload& upload = device.uploads[0];
    EXPECT_EQ(upload.dimension, kTexDimCube);
    // The recorded size is that of one face, not of six: levels of 8, 4, 2 and 1 texels a side
    // give (64 + 16 + 4 + 1) * 4 = 340 bytes.
    EXPECT_EQ(uint64_t(upload.dataSize), ComputeMipChainSize(8, 8, kTexFormatRGBA32, 4));
    EXPECT_EQ(upload.width, 8);
    EXPECT_EQ(upload.mipCount, 4);
    ASSERT_FALSE(device.settings.empty());
    EXPECT_EQ(device.settings.back().params.dimension, kTexDimCube);
    EXPECT_EQ(device.settings.back().params.wrapU, kTexWrapClamp);
    EXPECT_EQ(cube->GetSharedData(), nullptr);
    // Dropping the pixels must not drop the texture's registration, so its ID still leads back to
    // the cube.
    EXPECT_EQ(LookUpTextureByID(cube->GetTextureID()), cube);
}

TEST_F(CubemapTest, StoredCubesRoundTripAndOtherShapesAreRefused)
{
    Cubemap* source = MakeCube("sky");
    ASSERT_TRUE(source->InitTexture(4, 4, kTexFormatRGB24, 0, 6, 1));
    // A 4 x 4 RGB24 face takes 48 bytes, so byte 240 opens the sixth face. It survives the round
    // trip only if the last face is stored and read at the right offset.
    source->GetSharedData()->imageData[5 * 48] = 77;
    Texture2D* face = Make("face");
    source->GetSourceTextures().push_back(PPtr<Texture2D>(face));
    Cubemap* target = MakeCube("");
    WriteThenReadChecked(*source, *target);
    ASSERT_NE(target->GetSharedData(), nullptr);
    EXPECT_EQ(target->GetSharedData()->imageCount, 6);
    EXPECT_EQ(target->GetSharedData()->imageData[5 * 48], 77) << "the sixth face's first byte";
    ASSERT_EQ(target->GetSourceTextures().size(), 1u);
    EXPECT_EQ(target->GetSourceTextures()[0].GetInstanceID(), face->GetInstanceID());

    // A 2D texture's stored form read as a cubemap: one image is refused.
    Texture2D* flat = Make("flat");
    ASSERT_TRUE(flat->InitTexture(4, 4, kTexFormatRGB24, 0, 1, 1));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*flat, bytes, 0));
    Cubemap* refused = MakeCube("");
    LogCapture capture;
    // The bytes were written by a Texture2D with a single image, while a cube needs six, so the
    // read must end without shared data rather than with a partly filled cube.
    ReadCheckedFromBytes(*flat, *refused, bytes);
    EXPECT_EQ(refused->GetSharedData(), nullptr);
    EXPECT_EQ(capture.Count("the stored m_ImageCount does not match"), 1u);
}

TEST_F(CubemapTest, MipRebuildNeedsAnUncompressedSixFaceChain)
{
    Cubemap* cube = MakeCube();
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatDXT1, kTexCreateMipChain, 6, -1));
    LogCapture capture;
    cube->RebuildMipMaps();
    EXPECT_EQ(capture.Count("Rebuilding mipmaps of compressed textures is not supported"), 1u);
    Cubemap* plain = MakeCube("plain");
    // A 2 x 2 Alpha8 face holds four bytes of level 0 followed by one byte of level 1, which puts
    // the rebuilt texel at offset 4 of its chain.
    ASSERT_TRUE(plain->InitTexture(2, 2, kTexFormatAlpha8, kTexCreateMipChain, 6, -1));
    SharedTextureData* data = plain->GetSharedData();
    // Every face gets its own flat value, 0 to 200 in steps of 40, which fits a byte. Averaging
    // four equal texels returns that value, so a level built from another face's texels would
    // show.
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 4; ++i)
            data->imageData[size_t(face) * data->completeImageSize + size_t(i)] = uint8_t(40 * face);
    plain->RebuildMipMaps();
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(data->imageData[size_t(face) * data->completeImageSize + 4], 40 * face) << face;
}
} // namespace
