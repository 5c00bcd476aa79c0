/*
 * Exercises volumes, 2D arrays and cubemap arrays from creation through upload, pixel writes and
 * their stored form. The fixture fixes the device limits, and the tests make their textures
 * through the runtime type system and then follow the data: Init fills it, Apply or a prepared
 * upload hands it to the recording device, and a write and read carries it into a second object.
 * Refusals are checked by their log messages and by what the texture still holds afterwards. The
 * graphics capabilities and the streaming folder are global, so a test that needs other values
 * sets them before the call that reads them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/File/StreamingPath.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureAsyncUpload.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
class SlicedTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first so that the capability values written below are the ones in
        // force when a test starts.
        TextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
        // A cubemap takes six slices, so this limit also allows 16 / 6 = 2 cubemaps in an array.
        caps.maxTextureArraySlices = 16;
        caps.maxTextureSize = 4096;
    }

public:
    // Public because the creation cases call it through a SlicedTextureTest reference; a protected
    // member could not be reached that way from the class that TEST_F derives. The cast is valid
    // because the object is produced from T's own runtime type.
    template <class T>
    T* MakeKind(const char* name = "sliced")
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        object->SetName(name);
        return static_cast<T*>(object);
    }
    static bool AllBytesAre(const SlicedTexture& texture, uint8_t value)
    {
        for (uint32_t i = 0; i < texture.GetDataSize(); ++i)
            if (texture.GetData()[i] != value)
                return false;
        // An empty texture counts as a failure, so a test cannot pass merely because there was no
        // byte to compare.
        return texture.GetDataSize() != 0;
    }
};

// Each creation, with the message it must log (null: it succeeds).
TEST_F(SlicedTextureTest, CreationLimitsAndTheirMessages)
{
    struct Case
    {
        const char* name;
        // Takes the fixture so that a case can change the capabilities first and then make its own
        // texture.
        std::function<bool(SlicedTextureTest&)> create;
        const char* message;
    };
    // The limits are inclusive: a side of 2048 passes and 2049 does not. VolumeTooLarge therefore
    // passes the side check and fails on size alone, since 2048 x 2048 x 2048 texels of 4 bytes
    // are 32 GiB. A case with two faults fixes the order of the checks: the array of 0 x 9999
    // reports its width and not its height.
    const Case cases[] = {
        {"VolumeFits", [](SlicedTextureTest& t) { return t.MakeKind<Texture3D>()->Init(16, 8, 4, kTexFormatRGBA32, true); },
         nullptr},
        {"VolumeTooLarge",
         [](SlicedTextureTest& t) { return t.MakeKind<Texture3D>()->Init(2048, 2048, 2048, kTexFormatRGBA32, false); },
         "Texture3D (2048x2048x2048) is too large, currently up to 2GB is allowed"},
        {"VolumeSideOutOfRange",
         [](SlicedTextureTest& t) { return t.MakeKind<Texture3D>()->Init(8, 2049, 8, kTexFormatRGBA32, false); },
         "Texture3D has out of range width / height / depth (8x2049x8, max allowed 2048)"},
        {"VolumeCompressed",
         [](SlicedTextureTest& t) { return t.MakeKind<Texture3D>()->Init(8, 8, 8, kTexFormatDXT1, false); },
         "Texture3D does not support compressed formats (format 10)"},
        {"VolumeNpotWithoutSupport",
         [](SlicedTextureTest& t) {
             // The format is invalid as well, so the message expected here also shows that the
             // check for power-of-two sides comes before the format check. Of the three sides only
             // 100 is not a power of two.
             GetGraphicsCaps().npot = 0;
             return t.MakeKind<Texture3D>()->Init(100, 64, 64, TextureFormat(999), false);
         },
         "NPOT Texture3D is not supported (100x64x64)"},
        {"VolumeBadFormat",
         [](SlicedTextureTest& t) { return t.MakeKind<Texture3D>()->Init(8, 8, 8, TextureFormat(999), false); },
         "Invalid texture format (999) for Texture3D"},
        {"ArrayFits",
         [](SlicedTextureTest& t) { return t.MakeKind<Texture2DArray>()->Init(32, 16, 16, kTexFormatRGBA32, true); },
         nullptr},
        {"ArrayDepthAboveTheSlices",
         [](SlicedTextureTest& t) { return t.MakeKind<Texture2DArray>()->Init(32, 16, 17, kTexFormatRGBA32, true); },
         "Texture2DArray has out of range depth (got 17 max supported 16)"},
        {"ArrayBothSidesOutOfRangeNamesTheWidth",
         [](SlicedTextureTest& t) { return t.MakeKind<Texture2DArray>()->Init(0, 9999, 1, kTexFormatRGBA32, false); },
         "Texture2DArray has out of range width (got 0 max supported 4096)"},
        {"ArrayHeightOutOfRange",
         [](SlicedTextureTest& t) { return t.MakeKind<Texture2DArray>()->Init(32, 4097, 1, kTexFormatRGBA32, false); },
         "Texture2DArray has out of range height (got 4097 max supported 4096)"},
        {"ArrayBadFormat",
         [](SlicedTextureTest& t) { return t.MakeKind<Texture2DArray>()->Init(4, 4, 1, TextureFormat(999), false); },
         "Invalid texture format (999) for Texture2DArray"},
        {"ArrayWithoutSupport",
         [](SlicedTextureTest& t) {
             GetGraphicsCaps().has2DArrayTextures = false;
             return t.MakeKind<Texture2DArray>()->Init(4, 4, 1, kTexFormatRGBA32, false);
         },
         "Texture2DArray is not supported on this platform/GPU"},
        {"ArrayTooLarge",
         [](SlicedTextureTest& t) {
             // The slice limit is raised so that a depth of 64 gets past it and the size check is
             // reached: 4096 x 4096 x 4 bytes are 64 MiB a slice, and 64 slices make 4 GiB.
             GetGraphicsCaps().maxTextureArraySlices = 4096;
             return t.MakeKind<Texture2DArray>()->Init(4096, 4096, 64, kTexFormatRGBA32, false);
         },
         "Texture2DArray is too large; only support up to 2GB sizes"},
        {"CubeArrayFits",
         [](SlicedTextureTest& t) { return t.MakeKind<CubemapArray>()->Init(8, 8, 2, kTexFormatRGBA32, true); },
         nullptr},
        {"CubeArrayCountAboveTheSlices",
         [](SlicedTextureTest& t) { return t.MakeKind<CubemapArray>()->Init(8, 8, 4, kTexFormatRGBA32, true); },
         "TextureCubeArray has out of range cubemap count (got 4 max supported 2)"},
        {"CubeArrayWidthOutOfRange",
         [](SlicedTextureTest& t) { return t.MakeKind<CubemapArray>()->Init(5000, 8, 1, kTexFormatRGBA32, true); },
         "TextureCubeArray has out of range width (got 5000 max supported 4096)"},
        {"CubeArrayHeightOutOfRange",
         [](SlicedTextureTest& t) { return t.MakeKind<CubemapArray>()->Init(8, 0, 1, kTexFormatRGBA32, true); },
         "TextureCubeArray has out of range height (got 0 max supported 4096)"},
        {"CubeArrayBadFormat",
         [](SlicedTextureTest& t) { return t.MakeKind<CubemapArray>()->Init(8, 8, 1, TextureFormat(-3), true); },
         "Invalid texture format (-3) for TextureCubeArray"},
        {"CubeArrayTooLarge",
         [](SlicedTextureTest& t) {
             // With 4096 slices allowed, six cubemaps pass the count check. They are 36 faces of
             // 64 MiB, which is 2304 MiB and just above the 2048 MiB allowed.
             GetGraphicsCaps().maxTextureArraySlices = 4096;
             return t.MakeKind<CubemapArray>()->Init(4096, 4096, 6, kTexFormatRGBA32, false);
         },
         "TextureCubeArray is too large; only support up to 2GB sizes"},
        {"CubeArrayWithoutSupport",
         [](SlicedTextureTest& t) {
             GetGraphicsCaps().hasCubeArrayTextures = false;
             return t.MakeKind<CubemapArray>()->Init(8, 8, 1, kTexFormatRGBA32, true);
         },
         "TextureCubeArray is not supported on this platform/GPU"},
    };
    // Several cases switch a capability off or raise a limit, so each one starts again from this
    // copy and the order of the table does not matter.
    const GraphicsCaps saved = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps() = saved;
        // A new capture for each case keeps its message count free of what earlier cases logged.
        LogCapture capture;
        EXPECT_EQ(c.create(*this), c.message == nullptr);
        // A refusal logs its message exactly once, and a success must log nothing at all, not even
        // a warning.
        if (c.message != nullptr)
            EXPECT_EQ(capture.Count(c.message), 1u);
        else
            EXPECT_TRUE(capture.entries().empty());
    }
}

// A reset puts every sampler setting back to its default, whatever the kind.
TEST_F(SlicedTextureTest, ResetRestoresTheDefaultSamplerSettings)
{
    const GLTextureSettings defaults;
    // The casts give the elements one common type; a braced list of three different pointer types
    // could not be looped over.
    for (SlicedTexture* texture :
         {static_cast<SlicedTexture*>(MakeKind<Texture3D>()), static_cast<SlicedTexture*>(MakeKind<Texture2DArray>()),
          static_cast<SlicedTexture*>(MakeKind<CubemapArray>())})
    {
        // A reference into the texture, so the checks after Reset read the texture's own settings
        // and not a copy taken before.
        GLTextureSettings& settings = texture->GetSettings();
        // A value equal to the default would make its check below prove nothing, so if a default
        // changes to one of these, another value is needed here.
        settings.m_FilterMode = kTexFilterPoint;
        settings.m_Aniso = 9;
        settings.m_MipBias = -1.5f;
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapMirror;
        texture->Reset();
        EXPECT_EQ(settings.m_FilterMode, defaults.m_FilterMode);
        EXPECT_EQ(settings.m_Aniso, defaults.m_Aniso);
        EXPECT_EQ(settings.m_MipBias, defaults.m_MipBias);
        EXPECT_EQ(settings.m_WrapU, defaults.m_WrapU);
        EXPECT_EQ(settings.m_WrapV, defaults.m_WrapV);
        EXPECT_EQ(settings.m_WrapW, defaults.m_WrapW);
    }
}

TEST_F(SlicedTextureTest, NewDataIsFilledAndSizedByKind)
{
    Texture3D* volume = MakeKind<Texture3D>();
    ASSERT_TRUE(volume->Init(8, 4, 2, kTexFormatRGBA32, true));
    // All three sides halve and stop at 1: 8x4x2, 4x2x1, 2x1x1, 1x1x1. That is 64 + 8 + 2 + 1 = 75
    // texels, or 300 bytes.
    EXPECT_EQ(volume->GetMipmapCount(), 4);
    EXPECT_EQ(volume->GetDataSize(), (8 * 4 * 2 + 4 * 2 * 1 + 2 * 1 * 1 + 1) * 4u);
    // New volumes are filled with 0xCD and both array kinds with 0xFF.
    EXPECT_TRUE(AllBytesAre(*volume, 0xCD));

    Texture2DArray* array = MakeKind<Texture2DArray>();
    ASSERT_TRUE(array->Init(8, 8, 3, kTexFormatRGBA32, true));
    // The image size is one slice with its own chain of four levels, 8, 4, 2 and 1 wide. The slice
    // count does not halve from level to level as a volume's depth does, so the whole is simply
    // three such chains.
    EXPECT_EQ(array->GetImageSize(), ComputeMipChainSize(8, 8, kTexFormatRGBA32, 4));
    EXPECT_EQ(array->GetDataSize(), 3 * array->GetImageSize());
    EXPECT_TRUE(AllBytesAre(*array, 0xFF));

    CubemapArray* cubes = MakeKind<CubemapArray>();
    ASSERT_TRUE(cubes->Init(4, 4, 2, kTexFormatRGBA32, false));
    // The creation argument counts cubemaps and the slice count counts faces: 2 x 6 = 12, each of
    // 4 x 4 x 4 = 64 bytes without mips.
    EXPECT_EQ(cubes->GetSliceCount(), 12);
    EXPECT_EQ(cubes->GetDataSize(), 12u * 4 * 4 * 4);
    EXPECT_TRUE(AllBytesAre(*cubes, 0xFF));

    // Nine cubemaps exceed the two that 16 slices allow. The check has to come before any member
    // is changed for the old count to survive.
    ASSERT_FALSE(cubes->Init(4, 4, 9, kTexFormatRGBA32, false));
    EXPECT_EQ(cubes->GetCubemapCount(), 2) << "a refused creation leaves the texture as it was";
}

TEST_F(SlicedTextureTest, UploadsReachTheDeviceAndUnreadableOnesDropTheirPixels)
{
    Texture2DArray* array = MakeKind<Texture2DArray>("array");
    ASSERT_TRUE(array->Init(4, 4, 2, kTexFormatRGBA32, false));
    CubemapArray* cubes = MakeKind<CubemapArray>("cubes");
    ASSERT_TRUE(cubes->Init(4, 4, 1, kTexFormatRGBA32, false));
    Texture3D* volume = MakeKind<Texture3D>("volume");
    ASSERT_TRUE(volume->Init(4, 4, 4, kTexFormatRGBA32, false));
    for (SlicedTexture* texture : std::initializer_list<SlicedTexture*>{array, cubes, volume})
    {
        // Has to be set before Apply, which is the call that frees the pixels of an unreadable
        // texture once the device has them.
        texture->SetIsReadable(false);
        texture->Apply(false);
        EXPECT_TRUE(texture->IsUploaded());
        EXPECT_EQ(texture->GetData(), nullptr) << texture->GetName();
        EXPECT_EQ(LookUpTextureByID(texture->GetTextureID()), texture);
    }
    ASSERT_EQ(device.uploads.size(), 3u);
    EXPECT_EQ(device.uploads[0].dimension, kTexDim2DArray);
    EXPECT_EQ(device.uploads[0].depth, 2);
    // For the 2D array dataSize is one slice, 4 x 4 x 4 = 64 bytes, and the depth says how many
    // follow.
    EXPECT_EQ(device.uploads[0].dataSize, 64);
    EXPECT_EQ(device.uploads[1].dimension, kTexDimCubeArray);
    // The recorded bytes cover all six faces of the single cubemap.
    EXPECT_EQ(device.uploads[1].bytes.size(), 6u * 64);
    EXPECT_EQ(device.uploads[2].dimension, kTexDim3D);
    // A volume is passed as one block, so here dataSize is the whole 4 x 4 x 4 x 4 = 256 bytes.
    EXPECT_EQ(device.uploads[2].dataSize, 256);
    // The texture's own pixels are gone by now, so the recording device must have kept its own
    // copy; it shows the fill value of a new volume.
    EXPECT_EQ(device.uploads[2].bytes[0], 0xCD);

    // A volume made no longer readable by a script neither uploads nor unloads unless forced.
    volume->ReleaseByScript();
    volume->UploadToGfxDevice();
    EXPECT_EQ(device.uploads.size(), 3u);
    volume->UnloadFromGfxDevice(false);
    EXPECT_TRUE(volume->IsUploaded());
    volume->UnloadFromGfxDevice(true);
    EXPECT_FALSE(volume->IsUploaded());
}

TEST_F(SlicedTextureTest, VolumePixelsAreWrittenIntoTheirLevelOnly)
{
    Texture3D* volume = MakeKind<Texture3D>();
    ASSERT_TRUE(volume->Init(4, 4, 2, kTexFormatRGBA32, true));
    // Exactly the size of level 1 of a 4x4x2 volume, which is 2x2x1.
    const std::vector<ColorRGBAf> colors(2 * 2 * 1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    LogCapture capture;
    // The levels run from 0 to the count less one, so the count itself, 3 here, is the first
    // invalid index.
    EXPECT_FALSE(Texture3DSetPixels(*volume, colors.data(), int64_t(colors.size()), volume->GetMipmapCount()));
    EXPECT_EQ(capture.Count("Invalid mip level"), 1u);
    EXPECT_FALSE(Texture3DSetPixels(*volume, nullptr, 0, 0));
    EXPECT_EQ(capture.entries().size(), 1u) << "no colours: refused without a message";
    EXPECT_TRUE(AllBytesAre(*volume, 0xCD));

    ASSERT_TRUE(Texture3DSetPixels(*volume, colors.data(), int64_t(colors.size()), 1));
    // Level 0 takes 4 x 4 x 2 texels of 4 bytes, so level 1 starts at byte 128.
    const uint64_t level1 = volume->GetLevelOffset(1);
    EXPECT_EQ(level1, 4u * 4 * 2 * 4);
    for (uint32_t i = 0; i < volume->GetDataSize(); ++i)
    {
        // Level 1 is 2 x 2 x 1 texels of 4 bytes, so it covers bytes 128 to 143 and the last level
        // follows it untouched.
        const bool inLevel = i >= level1 && i < level1 + 16;
        // The level starts on a multiple of four, so i % 4 is the channel: red and alpha are 255,
        // green and blue 0. Bytes outside keep the fill.
        const uint8_t expected = inLevel ? (i % 4 == 0 || i % 4 == 3 ? 255 : 0) : 0xCD;
        ASSERT_EQ(volume->GetData()[i], expected) << i;
    }
    // Only the accepted write counts; the two refused ones leave the counter alone.
    EXPECT_EQ(volume->GetUpdateCount(), 1u);
}

TEST_F(SlicedTextureTest, EveryKindSurvivesWriteThenRead)
{
    Texture2DArray* array = MakeKind<Texture2DArray>();
    ASSERT_TRUE(array->Init(8, 4, 3, kTexFormatRGBA32, true));
    Texture3D* volume = MakeKind<Texture3D>();
    // One byte per texel gives 64 + 8 + 1 = 73 bytes, the only data size of the three that is not
    // a multiple of four.
    ASSERT_TRUE(volume->Init(4, 4, 4, kTexFormatAlpha8, true));
    CubemapArray* cubes = MakeKind<CubemapArray>();
    ASSERT_TRUE(cubes->Init(4, 4, 2, kTexFormatRGBA32, true));
    for (SlicedTexture* source : std::initializer_list<SlicedTexture*>{array, volume, cubes})
    {
        SCOPED_TRACE(source->GetRuntimeType()->className);
        // The step of 5 is odd, so the pattern repeats only after 256 bytes and data that is moved
        // by a few bytes no longer compares equal.
        for (uint32_t i = 0; i < source->GetDataSize(); ++i)
            source->GetData()[i] = uint8_t(i * 5 + 1);
        // Produced from the source's own runtime type, so one loop serves all three kinds and the
        // target reads the form its own kind wrote.
        Object* copy = ProduceObjectFromType(nullptr, source->GetRuntimeType(), 0, kMemBaseObject,
                                             kCreateObjectDefault);
        produced.push_back(copy);
        SlicedTexture* target = static_cast<SlicedTexture*>(copy);
        LogCapture capture;
        WriteThenReadChecked(*source, *target);
        EXPECT_TRUE(capture.entries().empty());
        EXPECT_EQ(target->GetDataWidth(), source->GetDataWidth());
        EXPECT_EQ(target->GetDataHeight(), source->GetDataHeight());
        EXPECT_EQ(target->GetSliceCount(), source->GetSliceCount());
        EXPECT_EQ(target->GetMipmapCount(), source->GetMipmapCount());
        EXPECT_EQ(target->GetImageSize(), source->GetImageSize());
        // Stops the test on a difference, because the comparison below reads this many bytes from
        // both textures.
        ASSERT_EQ(target->GetDataSize(), source->GetDataSize());
        EXPECT_EQ(std::memcmp(target->GetData(), source->GetData(), source->GetDataSize()), 0);
    }
}

// A stored 2D array whose fields are changed one at a time: each bad field loads without data and
// is named; a matching streamed range loads without an error.
struct ArrayLayout
{
    int32_t m_ForcedFallbackFormat = 4;
    bool m_DownscaleFallback = false;
    // The defaults agree with one another: 4 x 4 texels of 4 bytes in 2 slices are the 128 bytes
    // given both as m_DataSize and as the length of image. A case that changes one of them breaks
    // that agreement.
    int32_t m_Width = 4, m_Height = 4, m_Depth = 2, m_Format = kTexFormatRGBA32, m_MipCount = 1;
    uint32_t m_DataSize = 128;
    GLTextureSettings m_TextureSettings;
    int32_t m_ColorSpace = 0;
    bool m_IsReadable = true;
    dynamic_array<uint8_t> image{128, kMemTempAlloc};
    StreamingInfo m_StreamData;
    core::string name = "stored";
    static const char* GetTypeString() { return "Texture2DArray"; }

    template <class T>
    void Transfer(T& t)
    {
        // One function serves both the writing of the bytes and the building of the type tree, so
        // the two agree on order, names and padding whatever a case changes.
        t.Transfer(name, "m_Name");
        t.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
        t.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
        // The bool before this takes one byte, so padding is needed to bring the integers that
        // follow back to a four-byte boundary.
        t.Align();
        t.SetVersion(1);
        t.Transfer(m_Width, "m_Width");
        t.Transfer(m_Height, "m_Height");
        t.Transfer(m_Depth, "m_Depth");
        t.Transfer(m_Format, "m_Format");
        t.Transfer(m_MipCount, "m_MipCount");
        t.Transfer(m_DataSize, "m_DataSize");
        t.Transfer(m_TextureSettings, "m_TextureSettings");
        t.Transfer(m_ColorSpace, "m_ColorSpace");
        t.Transfer(m_IsReadable, "m_IsReadable");
        t.Align();
        // The stored count comes from image and not from m_DataSize, so a case can make the two
        // disagree, such as 100 bytes against 128.
        uint32_t count = uint32_t(image.size());
        t.TransferTypeless(&count, "image data");
        t.TransferTypelessData(count, image.data());
        t.Transfer(m_StreamData, "m_StreamData");
    }
};

TEST_F(SlicedTextureTest, ABadStoredHeaderLoadsWithoutDataAndNamesTheField)
{
    struct Case
    {
        const char* field; // null: loads cleanly
        std::function<void(ArrayLayout&)> change;
    };
    // A 4x4 image has three levels, so a mip count of 4 is one too many. In the second m_DataSize
    // case each slice is 16384 x 16384 x 4 bytes = 1 GiB and 1024 slices make 2^40 bytes, which is
    // 0 in 32 bits, so the size has to be computed wider than the field it is compared with. Empty
    // image data is accepted only with a streamed range of the full 128 bytes: 12 bytes is
    // refused, and so is no range at all.
    const Case cases[] = {
        {nullptr, [](ArrayLayout&) {}},
        {"m_Width", [](ArrayLayout& l) { l.m_Width = 1 << 20; }},
        {"m_Depth", [](ArrayLayout& l) { l.m_Depth = -1; }},
        {"m_Format", [](ArrayLayout& l) { l.m_Format = 12345; }},
        {"m_MipCount", [](ArrayLayout& l) { l.m_MipCount = 4; }},
        {"m_DataSize", [](ArrayLayout& l) { l.m_DataSize = 64; }},
        {"m_DataSize", [](ArrayLayout& l) { l.m_Depth = 1 << 10; l.m_Width = l.m_Height = 16384; l.m_DataSize = ~0u; }},
        {"image data", [](ArrayLayout& l) { l.image.resize(100); }},
        {"image data", [](ArrayLayout& l) { l.image.clear(); }},
        {"m_StreamData", [](ArrayLayout& l) { l.image.clear(); l.m_StreamData.path = "a.resS"; l.m_StreamData.size = 12; }},
        {nullptr, [](ArrayLayout& l) { l.image.clear(); l.m_StreamData.path = "a.resS"; l.m_StreamData.size = 128; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field != nullptr ? c.field : "sound");
        ArrayLayout layout;
        for (uint8_t& byte : layout.image)
            byte = 7;
        // Runs after the fill and before the bytes and the tree are made, so both describe the
        // changed layout.
        c.change(layout);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteValueToMemory(layout, bytes));
        TypeTree tree;
        BuildTypeTreeOf(layout, "Base", tree, 0);
        Texture2DArray* target = MakeKind<Texture2DArray>();
        LogCapture capture;
        ReadCheckedWithTree(tree, *target, bytes);
        if (c.field == nullptr)
        {
            EXPECT_TRUE(capture.entries().empty());
            // For the streamed case too, the sizes come from the header, without the range being
            // read.
            EXPECT_EQ(target->GetDataWidth(), 4);
            EXPECT_EQ(target->GetImageSize(), 64u);
            continue;
        }
        EXPECT_EQ(capture.Count((std::string("the stored ") + c.field + " does not match").c_str()), 1u);
        EXPECT_EQ(target->GetData(), nullptr);
        // A refused header leaves no size behind either, so the Apply that follows finds nothing
        // to upload.
        EXPECT_EQ(target->GetDataWidth(), 0);
        target->Apply(false);
        EXPECT_TRUE(device.uploads.empty()) << "never uploaded";
    }
}

TEST_F(SlicedTextureTest, AStreamedVolumeOnADeviceWithoutVolumesFinishesWithoutAnError)
{
    TemporaryDirectory folder("sliced-stream");
    // Stream paths are given relative to this folder, so the bare file name below is enough.
    ASSERT_TRUE(SetStreamingDataFolder(folder.Path().c_str()));
    folder.Write("volume.resS", std::string(4 * 4 * 4 * 4, 'v'));
    // Init does not look at this capability, so the volume is still created and only the upload
    // has to cope without volume support.
    GetGraphicsCaps().has3DTextures = false;
    Texture3D* volume = MakeKind<Texture3D>("volume");
    ASSERT_TRUE(volume->Init(4, 4, 4, kTexFormatRGBA32, false));
    volume->GetStreamData().path = "volume.resS";
    // The range covers the whole volume, 256 bytes, which is exactly the length of the file.
    volume->GetStreamData().size = volume->GetDataSize();
    LogCapture capture;
    // Starting reports success even without volume support, and AwakeFromLoad then has to finish
    // the upload, or the texture would stay pending for good.
    ASSERT_TRUE(StartPreparedUpload(*volume, 0));
    volume->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_FALSE(volume->IsUploadPending());
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_TRUE(capture.entries().empty());

    // The same file and sizes with support switched on do reach the device, which shows that the
    // capability alone made the difference above.
    GetGraphicsCaps().has3DTextures = true;
    Texture3D* second = MakeKind<Texture3D>("second");
    ASSERT_TRUE(second->Init(4, 4, 4, kTexFormatRGBA32, false));
    second->GetStreamData().path = "volume.resS";
    second->GetStreamData().size = second->GetDataSize();
    ASSERT_TRUE(StartPreparedUpload(*second, 0));
    second->AwakeFromLoad(kAwakeAfterLoading);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].depth, 4);
    // The bytes are the file's and not the 0xCD that Init put there, so the upload took its data
    // from the stream.
    EXPECT_EQ(device.uploads[0].bytes, std::vector<uint8_t>(256, 'v'));
    EXPECT_EQ(second->GetData(), nullptr);
    // The folder setting outlives the test while the temporary directory does not, so it is
    // cleared here.
    SetStreamingDataFolder(nullptr);
}
} // namespace
