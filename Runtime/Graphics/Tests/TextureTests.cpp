/*
 * Follows textures from their settings and pixels to the device, by acting on them and then
 * reading what the recording device received. The early tests cover sampler rules and the global
 * anisotropy and size limits, with the device current throughout. Two derived fixtures then change
 * when the device is there: one removes it so that textures have to wait for it, and the next puts
 * it back and installs the reloader used after a reset. The last tests need no device and check
 * how stored settings are converted and clamped.
 */
#include "Runtime/Graphics/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Tests/LogCapture.h"

namespace
{
// ---- Sampler settings as the device receives them ----

struct SettingsCase
{
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique and made of letters, digits and underscores.
    const char* label;
    int filter;
    int aniso;
    int wrap;
    bool mips;
    int width;
    int height;
    // The device's support for sizes that are not powers of two: the rows use 1 for restricted and
    // 2 for full.
    int npot;
    bool mirrorOnce;
    AnisotropicFiltering mode;
    // What the device gets.
    int sentFilter;
    // The level after the rules are applied. It is 1, not 0, whenever anisotropy is not in use.
    int sentAniso;
    int sentWrap;
};

class TextureSettingsCases : public TextureTest, public ::testing::WithParamInterface<SettingsCase>
{
};

TEST_P(TextureSettingsCases, ReachTheDeviceAsTheRulesSay)
{
    const SettingsCase& c = GetParam();
    // The capabilities and the mode are global and are set before the texture exists, so every
    // step below runs under the case's rules.
    GetGraphicsCaps().npot = c.npot;
    GetGraphicsCaps().hasMirrorOnce = c.mirrorOnce;
    SetAnisotropicFilteringMode(c.mode, true);
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(c.width, c.height, kTexFormatRGBA32, c.mips ? kTexCreateMipChain : 0, 1, -1));
    // The fields are set directly because the setter functions send the settings on each change,
    // and this test wants a single send.
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = c.filter;
    settings.m_Aniso = c.aniso;
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = c.wrap;
    // Drops anything sent while the texture was made, so the one entry checked below comes from
    // ApplySettings.
    device.settings.clear();
    LogCapture capture;
    texture->ApplySettings();
    ASSERT_EQ(device.settings.size(), 1u);
    const GfxTextureSamplerParams& sent = device.settings[0].params;
    EXPECT_EQ(device.settings[0].id, texture->GetTextureID());
    EXPECT_EQ(sent.filterMode, c.sentFilter);
    EXPECT_EQ(sent.anisoLevel, c.sentAniso);
    EXPECT_EQ(sent.wrapU, c.sentWrap);
    EXPECT_EQ(sent.wrapV, c.sentWrap);
    EXPECT_EQ(sent.wrapW, c.sentWrap);
    EXPECT_EQ(sent.dimension, kTexDim2D);
    EXPECT_EQ(sent.hasMipMap, c.mips ? 1 : 0);
    // The warning is expected once, although all three axes ask for the unsupported mode.
    EXPECT_EQ(capture.Count("Using mirror once texture wrap mode which is not supported"),
              c.wrap == kTexWrapMirrorOnce && !c.mirrorOnce ? 1u : 0u);
}

constexpr AnisotropicFiltering kPer = AnisotropicFiltering::kPerTexture;
constexpr AnisotropicFiltering kForce = AnisotropicFiltering::kForceEnable;
constexpr AnisotropicFiltering kOff = AnisotropicFiltering::kDisable;

// After the label, a row gives filter, anisotropy, wrap, mips, width, height, npot, mirror once
// and mode, then the three values sent. Under kForce a level of 2 is raised to 9 and 32 is cut to
// 16. With restricted support, 100 x 64 changes wrap 0 to 1 because 100 is not a power of two,
// while 128 x 64 keeps 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureSettingsCases,
    ::testing::Values(
        SettingsCase{"TrilinearWithoutMipsIsBilinear", 2, 1, 0, false, 64, 64, 2, true, kPer, 1, 1, 0},
        SettingsCase{"TrilinearWithMipsStays", 2, 1, 0, true, 64, 64, 2, true, kPer, 2, 1, 0},
        SettingsCase{"PointFilterSendsAnisotropyOne", 0, 8, 0, false, 64, 64, 2, true, kPer, 0, 1, 0},
        SettingsCase{"AnisoZeroIsOne", 1, 0, 0, false, 64, 64, 2, true, kPer, 1, 1, 0},
        SettingsCase{"PerTextureKeepsTheLevel", 1, 8, 0, false, 64, 64, 2, true, kPer, 1, 8, 0},
        SettingsCase{"PerTextureCapsAtSixteen", 1, 32, 0, false, 64, 64, 2, true, kPer, 1, 16, 0},
        SettingsCase{"ForcedRaisesLowLevelsToNine", 1, 2, 0, false, 64, 64, 2, true, kForce, 1, 9, 0},
        SettingsCase{"ForcedCapsAtSixteen", 1, 32, 0, false, 64, 64, 2, true, kForce, 1, 16, 0},
        SettingsCase{"DisabledSendsOne", 1, 8, 0, false, 64, 64, 2, true, kOff, 1, 1, 0},
        SettingsCase{"RestrictedNpotClampsEveryAxis", 1, 1, 0, false, 100, 64, 1, true, kPer, 1, 1, 1},
        SettingsCase{"FullNpotKeepsRepeat", 1, 1, 0, false, 100, 64, 2, true, kPer, 1, 1, 0},
        SettingsCase{"PowerOfTwoKeepsRepeatOnRestricted", 1, 1, 0, false, 128, 64, 1, true, kPer, 1, 1, 0},
        SettingsCase{"MirrorOnceUnsupportedIsMirror", 1, 1, 3, false, 64, 64, 2, false, kPer, 1, 1, 2},
        SettingsCase{"MirrorOnceSupportedStays", 1, 1, 3, false, 64, 64, 2, true, kPer, 1, 1, 3}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.label; });

TEST_F(TextureTest, ASetterSendsTheSettingsOnlyWhenTheValueChanges)
{
    Texture2D* texture = MakeFilled(8, 8, kTexFormatRGBA32, false);
    device.settings.clear();
    TextureSetFilterMode(*texture, kTexFilterPoint);
    TextureSetFilterMode(*texture, kTexFilterPoint);
    EXPECT_EQ(device.settings.size(), 1u);
    // The wrap mode goes out in one send, not one for each axis, so the total rises from 1 to 2.
    TextureSetWrapMode(*texture, kTexWrapClamp);
    TextureSetWrapMode(*texture, kTexWrapClamp);
    EXPECT_EQ(device.settings.size(), 2u);
    TextureSetAnisoLevel(*texture, 4);
    TextureSetAnisoLevel(*texture, 4);
    TextureSetMipMapBias(*texture, 0.5f);
    TextureSetMipMapBias(*texture, 0.5f);
    TextureSetUsageMode(*texture, 2);
    TextureSetUsageMode(*texture, 2);
    // Anisotropy, bias and usage mode add one send each to the two before, and the repeated calls
    // add none.
    EXPECT_EQ(device.settings.size(), 5u);
    // Every send carries the full settings: the last one was caused by the usage mode, yet it
    // still holds the bias and wrap mode set earlier.
    EXPECT_FLOAT_EQ(device.settings.back().params.mipBias, 0.5f);
    EXPECT_EQ(device.settings.back().params.wrapU, kTexWrapClamp);
}

TEST_F(TextureTest, AnisotropyModeChangesReapplyEveryTexture)
{
    Texture2D* a = MakeFilled(8, 8, kTexFormatRGBA32, false, "a");
    Texture2D* b = MakeFilled(8, 8, kTexFormatRGBA32, false, "b");
    // Written directly, so the stored levels differ without going through the setters. One lies
    // below the forced minimum of 9 and the other above it.
    a->GetSettings().m_Aniso = 2;
    b->GetSettings().m_Aniso = 12;
    device.settings.clear();
    SetAnisotropicFilteringMode(AnisotropicFiltering::kPerTexture);
    EXPECT_TRUE(device.settings.empty()) << "an unchanged mode does nothing";
    SetAnisotropicFilteringMode(AnisotropicFiltering::kForceEnable);
    ASSERT_EQ(device.settings.size(), 2u);
    // Looks a texture up by ID from a given entry on, so the test does not depend on the order in
    // which textures are visited. The -1 for a missing entry can't match any expected level.
    const auto levelOf = [&](const Texture2D* texture, size_t from) {
        for (size_t i = from; i < device.settings.size(); ++i)
            if (device.settings[i].id == texture->GetTextureID())
                return device.settings[i].params.anisoLevel;
        return -1;
    };
    // The forced mode works as a range: 2 is raised to the minimum of 9, while 12 already lies
    // inside and stays.
    EXPECT_EQ(levelOf(a, 0), 9);
    EXPECT_EQ(levelOf(b, 0), 12);
    EXPECT_EQ(GetUserMinAniso(), 9);
    SetAnisotropicFilteringMode(AnisotropicFiltering::kDisable);
    EXPECT_EQ(GetUserMinAniso(), 1);
    EXPECT_EQ(GetUserMaxAniso(), 1);
    ASSERT_EQ(device.settings.size(), 4u);
    // The search starts at entry 2 because entries 0 and 1 are from the forced mode and would be
    // found first. Minimum and maximum are both 1 now, so 12 is cut down as well.
    EXPECT_EQ(levelOf(a, 2), 1);
    EXPECT_EQ(levelOf(b, 2), 1);
}

TEST_F(TextureTest, UserAnisoLimitsOutsideTheRangeAssertButAreStored)
{
    LogCapture capture;
    // Both values are one step outside 1 to 16. The assertions are logged and the call carries on,
    // storing the values without clamping them.
    SetUserAnisoLimits(0, 17);
    EXPECT_EQ(capture.Count("gUserMinAniso < 1"), 1u);
    EXPECT_EQ(capture.Count("gUserMaxAniso > 16"), 1u);
    EXPECT_EQ(GetUserMinAniso(), 0);
    EXPECT_EQ(GetUserMaxAniso(), 17);
}

TEST_F(TextureTest, MasterLimitChangeReuploadsOnlyMipMappedReuploadableTextures)
{
    Texture2D* mipped = MakeFilled(64, 64, kTexFormatRGBA32, true, "mipped");
    Texture2D* flat = MakeFilled(64, 64, kTexFormatRGBA32, false, "flat");
    Texture2D* dropped = MakeFilled(64, 64, kTexFormatRGBA32, true, "dropped");
    // Has to come before the upload: an unreadable texture lets go of its pixels once they are
    // sent, and then has nothing to send again.
    dropped->SetIsReadable(false);
    mipped->UploadTexture(0);
    flat->UploadTexture(0);
    dropped->UploadTexture(0);
    // Makes sure the pixels really are gone, since otherwise the single upload expected below
    // would prove nothing about this texture.
    ASSERT_EQ(dropped->GetSharedData(), nullptr);
    ASSERT_EQ(device.uploads.size(), 3u);
    EXPECT_EQ(device.uploads[0].width, 64);
    device.uploads.clear();
    device.deleted.clear();
    SetMasterTextureLimit(1);
    EXPECT_EQ(GetMasterTextureLimit(), 1);
    ASSERT_EQ(device.uploads.size(), 1u) << "only the readable mip-mapped texture is sent again";
    EXPECT_EQ(device.uploads[0].id, mipped->GetTextureID());
    EXPECT_EQ(device.uploads[0].width, 32) << "the top level is left out";
    // A size of 64 has seven levels, from 64 down to 1. A limit of 1 skips the first, leaving six
    // that start at 32.
    EXPECT_EQ(device.uploads[0].mipCount, 6);
    ASSERT_EQ(device.deleted.size(), 1u);
    // The old copy is deleted and the new one sent under the same ID, so whatever refers to the
    // texture by ID stays valid.
    EXPECT_EQ(device.deleted[0], mipped->GetTextureID());
    device.uploads.clear();
    SetMasterTextureLimit(1);
    EXPECT_TRUE(device.uploads.empty()) << "an unchanged limit does nothing";
}

TEST_F(TextureTest, TheIDMapFindsUploadedTexturesUntilTheyGo)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGBA32, false);
    const TextureID id = texture->GetTextureID();
    EXPECT_NE(id, kNoTextureID);
    // The ID exists from the start, but the lookup knows the texture only after an upload.
    EXPECT_EQ(LookUpTextureByID(id), nullptr) << "registered on upload";
    texture->UploadTexture(0);
    EXPECT_EQ(LookUpTextureByID(id), texture);
    // The texture was the last one made, so this takes it off the fixture's list. Without it
    // TearDown would delete it a second time.
    produced.pop_back();
    DeleteObjectInternal(texture);
    EXPECT_EQ(LookUpTextureByID(id), nullptr);
}

TEST_F(TextureTest, BindingInfoOfNullAndOfATexture)
{
    TextureBindingInfo info;
    // A null texture is accepted and gives the empty ID.
    GetTextureBindingInfo(info, nullptr, true);
    EXPECT_EQ(info.textureID, kNoTextureID);
    Texture2D* texture = MakeFilled(16, 8, kTexFormatRGBA32, false);
    GetTextureBindingInfo(info, texture, true);
    EXPECT_EQ(info.textureID, texture->GetTextureID());
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.height, 8);
    // The texel size is the reciprocal of the size in pixels, here 0.0625 by 0.125.
    EXPECT_FLOAT_EQ(info.texelWidth, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(info.texelHeight, 1.0f / 8.0f);
}

// ---- Textures made or loaded before the device exists ----

class TextureAwaitingDeviceTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The capabilities are changed after the base SetUp has saved them, so its TearDown puts
        // them back. The texture array test below relies on them.
        GetGraphicsCaps().has2DArrayTextures = true;
        GetGraphicsCaps().maxTextureArraySlices = 16;
        // The device object still exists in the fixture but is no longer current. A test brings it
        // back with SetGfxDevice(&device).
        SetGfxDevice(nullptr);
    }
    // A texture read from the stored form of an 8 x 4 RGBA32 texture and woken as after loading.
    Texture2D* Load(const char* name, bool readable)
    {
        Texture2D* stored = MakeFilled(8, 4, kTexFormatRGBA32, false, "stored");
        // Set before the write, so that the flag is part of the stored bytes and the loaded
        // texture receives it.
        stored->SetIsReadable(readable);
        Texture2D* loaded = Make(name);
        WriteThenReadChecked(*stored, *loaded);
        loaded->AwakeFromLoad(kAwakeAfterLoading);
        // The stored texture is not the last entry, because loaded was made after it, so it has to
        // be searched for. It must leave the list before it is deleted here.
        produced.erase(std::find(produced.begin(), produced.end(), stored));
        DeleteObjectInternal(stored);
        return loaded;
    }
    size_t UploadsOf(TextureID id) const
    {
        return size_t(std::count_if(device.uploads.begin(), device.uploads.end(),
                                    [id](const RecordedUpload& upload) { return upload.id == id; }));
    }
};

TEST_F(TextureAwaitingDeviceTest, EachTextureWithPixelsReachesTheDeviceOnceItExists)
{
    LogCapture capture;
    Texture2D* readable = Load("readable", true);
    Texture2D* unreadable = Load("unreadable", false);
    Texture2D* empty = Make("empty");
    Texture2DArray* array = static_cast<Texture2DArray*>(ProduceObjectFromType(
        nullptr, Texture2DArray::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    produced.push_back(array);
    ASSERT_TRUE(array->Init(4, 4, 2, kTexFormatRGBA32, false));
    // With no device current the slices can't be sent, so the array is left waiting like the
    // loaded textures.
    array->Apply(false);
    for (const Texture* texture : std::initializer_list<const Texture*>{readable, unreadable, array})
        EXPECT_TRUE(texture->HasDataAwaitingUpload()) << texture->GetName();
    EXPECT_FALSE(empty->HasDataAwaitingUpload());

    // Calling this too early must not lose anything: the texture is still waiting afterwards.
    UploadTexturesAwaitingDevice();
    EXPECT_TRUE(readable->HasDataAwaitingUpload()) << "without a device nothing is sent";

    SetGfxDevice(&device);
    Texture2D* onDevice = MakeFilled(4, 4, kTexFormatRGBA32, false, "onDevice");
    // Sent directly and then cleared from the record, so any further upload of it would come from
    // the calls below.
    onDevice->UploadTexture(0);
    device.uploads.clear();
    UploadTexturesAwaitingDevice();
    // The second call shows that a texture stops waiting once it is sent: the counts below stay at
    // one each.
    UploadTexturesAwaitingDevice();

    EXPECT_EQ(UploadsOf(readable->GetTextureID()), 1u);
    EXPECT_EQ(UploadsOf(unreadable->GetTextureID()), 1u);
    EXPECT_EQ(UploadsOf(array->GetTextureID()), 1u);
    EXPECT_EQ(UploadsOf(onDevice->GetTextureID()), 0u) << "a texture on the device already is left alone";
    EXPECT_EQ(UploadsOf(empty->GetTextureID()), 0u);
    EXPECT_EQ(device.uploads.size(), 3u);
    const auto sent =
        std::find_if(device.uploads.begin(), device.uploads.end(),
                     [&](const RecordedUpload& upload) { return upload.id == readable->GetTextureID(); });
    ASSERT_NE(sent, device.uploads.end());
    EXPECT_EQ(sent->width, 8);
    EXPECT_EQ(sent->height, 4);
    // 8 x 4 pixels of four bytes make 128 bytes.
    ASSERT_EQ(sent->bytes.size(), 8u * 4u * 4u);
    // The fill pattern must survive the write, the checked read and the wait for the device.
    // ASSERT stops at the first wrong byte instead of reporting all that follow.
    for (size_t i = 0; i < sent->bytes.size(); ++i)
        ASSERT_EQ(sent->bytes[i], uint8_t(i * 7)) << "byte " << i;
    EXPECT_TRUE(readable->IsUploaded());
    EXPECT_NE(readable->GetSharedData(), nullptr) << "a readable texture keeps its pixels";
    EXPECT_EQ(unreadable->GetSharedData(), nullptr) << "an unreadable one drops them once sent";
    EXPECT_EQ(LookUpTextureByID(unreadable->GetTextureID()), unreadable);
    EXPECT_FALSE(capture.Contains("No texture data available to upload"));
    EXPECT_EQ(capture.entries().size(), 0u);
}

// ---- Reload after a device reset ----

class TextureDeviceResetTest : public TextureAwaitingDeviceTest
{
protected:
    void SetUp() override
    {
        TextureAwaitingDeviceTest::SetUp();
        ASSERT_TRUE(Sprite::RegisterClass("Core"));
        // Run a second time because Sprite was registered after the base fixture had already
        // initialised the types.
        InitializeAllRuntimeTypes();
        SetGfxDevice(&device);
        InstallTextureReloader();
    }
    void TearDown() override
    {
        // The reloaders are global, so they are removed before the base class deletes the textures
        // and drops the device.
        SetGfxResourceReloaders(nullptr, nullptr);
        TextureAwaitingDeviceTest::TearDown();
    }
    // A sprite over texture whose render data is on the device (no dirty flag set).
    Sprite* PreparedSprite(Texture2D* texture)
    {
        // The rectangle is 8 x 4, so the texture passed in should be at least that large.
        Sprite* sprite = CreateSprite(texture, SpriteRect{0, 0, 8, 4}, Vector2f(0.5f, 0.5f), 100.0f, 0,
                                      SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false);
        EXPECT_NE(sprite, nullptr);
        // EXPECT does not stop the function, so a null sprite is returned here before it can be
        // listed for deletion or used.
        if (sprite == nullptr)
            return nullptr;
        produced.push_back(sprite);
        // Brings the sprite to a clean state, so that any dirty flag seen later comes from the
        // step being tested.
        EXPECT_TRUE(sprite->PrepareRenderData());
        EXPECT_TRUE(sprite->IsRenderDataReady());
        return sprite;
    }
};

TEST_F(TextureDeviceResetTest, TexturesWithPixelsGoBackQuietlyAndSpritesAreRebuilt)
{
    Texture2D* readable = MakeFilled(8, 4, kTexFormatRGBA32, false, "readable");
    readable->UploadTexture(0);
    Texture2D* dropped = MakeFilled(4, 4, kTexFormatRGBA32, false, "dropped");
    dropped->SetIsReadable(false);
    dropped->UploadTexture(0); // sent, then its pixels are let go; it has no file to read them from
    ASSERT_EQ(dropped->GetSharedData(), nullptr);
    Texture2D* empty = Make("empty"); // made from code, never given pixels
    Texture2DArray* array = static_cast<Texture2DArray*>(ProduceObjectFromType(
        nullptr, Texture2DArray::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    produced.push_back(array);
    ASSERT_TRUE(array->Init(4, 4, 2, kTexFormatRGBA32, false));
    array->Apply(false);
    Sprite* sprite = PreparedSprite(readable);
    ASSERT_NE(sprite, nullptr);
    // The first uploads are forgotten, so the counts below describe the reload alone.
    device.uploads.clear();
    device.deleted.clear();

    LogCapture capture;
    ReloadGraphicsResources(4); // the device's texture reload after a reset

    EXPECT_EQ(UploadsOf(readable->GetTextureID()), 1u);
    EXPECT_EQ(UploadsOf(array->GetTextureID()), 1u);
    // This texture has neither pixels in memory nor a file to read again, so it is passed over,
    // without a logged message.
    EXPECT_EQ(UploadsOf(dropped->GetTextureID()), 0u);
    EXPECT_EQ(UploadsOf(empty->GetTextureID()), 0u);
    EXPECT_EQ(device.uploads.size(), 2u);
    EXPECT_NE(std::find(device.deleted.begin(), device.deleted.end(), readable->GetTextureID()),
              device.deleted.end())
        << "the texture was taken off the device first";
    EXPECT_TRUE(readable->IsUploaded());
    EXPECT_FALSE(capture.Contains("No texture data available to upload"));
    EXPECT_EQ(capture.entries().size(), 0u);
    // The reload only marks the sprite. Its data is rebuilt when PrepareRenderData is next called,
    // so drawing code has to prepare a sprite again after a reset.
    EXPECT_TRUE(sprite->GetRenderData().IsUVDirty());
    EXPECT_TRUE(sprite->GetRenderData().IsGpuDirty());
    EXPECT_FALSE(sprite->IsRenderDataReady());
    EXPECT_TRUE(sprite->PrepareRenderData());
    EXPECT_TRUE(sprite->IsRenderDataReady()) << "the sprite rebuilds on its next preparation";
}

TEST_F(TextureDeviceResetTest, ANewMasterTextureLimitRebuildsTheSprites)
{
    // Made with mips because the limit leaves out top levels, and a texture with a single level is
    // not sent again.
    Texture2D* texture = MakeFilled(8, 4, kTexFormatRGBA32, true, "mipped");
    texture->UploadTexture(0);
    Sprite* sprite = PreparedSprite(texture);
    ASSERT_NE(sprite, nullptr);
    SetMasterTextureLimit(1, true);
    EXPECT_TRUE(sprite->GetRenderData().IsUVDirty());
    EXPECT_TRUE(sprite->GetRenderData().IsGpuDirty());
}

// Version 1 of the settings stored one wrap mode for all three axes.
struct SettingsV1
{
    int32_t m_FilterMode = 0;
    int32_t m_Aniso = 3;
    float m_MipBias = 0.25f;
    // The value 1 is clamp, which the test below expects to find on all three axes.
    int32_t m_WrapMode = 1;
    // Carries the name of the current settings type, so the stored tree looks like an older form
    // of that type and not like an unrelated one.
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the type tree and lets the reader tell this layout from the
        // current one. The order of the transfers below is the order of the values in the bytes.
        transfer.SetVersion(1);
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

TEST(GLTextureSettings, VersionOneWrapModeFillsEveryAxis)
{
    SettingsV1 stored;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(stored, bytes));
    TypeTree tree;
    // The tree describes the old layout and the bytes hold old values, while the target below is
    // the current type. The reader has to bridge the two.
    BuildTypeTreeOf(stored, "Base", tree, 0);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    GLTextureSettings settings;
    reader.Transfer(settings, "Base");
    EXPECT_EQ(settings.m_FilterMode, 0);
    EXPECT_EQ(settings.m_Aniso, 3);
    // The fields that did not change between the layouts must come through as stored, alongside
    // the converted wrap mode.
    EXPECT_FLOAT_EQ(settings.m_MipBias, 0.25f);
    EXPECT_EQ(settings.m_WrapU, kTexWrapClamp);
    EXPECT_EQ(settings.m_WrapV, kTexWrapClamp);
    EXPECT_EQ(settings.m_WrapW, kTexWrapClamp);
}

TEST(GLTextureSettings, ConsistencyClampsFilterAndWrapModes)
{
    GLTextureSettings settings;
    // Values outside the range go to the nearest end, not to a default: filter 7 becomes 2, wrap
    // -2 becomes 0 and wrap 9 becomes 3. Wrap 3 is the highest valid mode and stays.
    settings.m_FilterMode = 7;
    settings.m_WrapU = -2;
    settings.m_WrapV = 9;
    settings.m_WrapW = 3;
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_FilterMode, 2);
    EXPECT_EQ(settings.m_WrapU, 0);
    EXPECT_EQ(settings.m_WrapV, 3);
    EXPECT_EQ(settings.m_WrapW, 3);
}
} // namespace
