/*
 * Exercises texture copies on both sides: the readable pixels held in memory and the call passed
 * on to the graphics device. The fixture installs a device that turns a copy call into a line of
 * text, so tests can compare the exact sequence of calls, and an empty list shows that rejected
 * copies stopped before the device. The tests move from whole textures to elements, single mips
 * and regions, then to depth targets, which need render texture capabilities of their own. Most
 * rejections sit in tables whose rows pair bad arguments with the message that must be logged
 * once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Tests/LogCapture.h"

namespace
{
// Records the device copies as text.
class CopyRecordingDevice : public TextureRecordingDevice
{
public:
    void CopyTexture(TextureID source, TextureID destination) override
    {
        copies.push_back("whole " + std::to_string(source) + ">" + std::to_string(destination));
    }
    // The text gives element/mip of the source, then of the destination, so "element 0/0>1/0" is
    // slice 0 copied to slice 1. Leaving the IDs out keeps the expected strings the same whatever
    // IDs the textures receive.
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                            int destinationElement, int destinationMip) override
    {
        copies.push_back("element " + std::to_string(sourceElement) + "/" + std::to_string(sourceMip) + ">" +
                         std::to_string(destinationElement) + "/" + std::to_string(destinationMip));
        (void)source;
        (void)destination;
    }
    // The text gives element/mip, corner and size of the source, then element/mip and corner of
    // the destination. The size appears once because a region copy does not scale.
    void CopyTextureRegion(TextureID, int sourceElement, int sourceMip, int x, int y, int width, int height,
                           TextureID, int destinationElement, int destinationMip, int destinationX,
                           int destinationY) override
    {
        copies.push_back("region " + std::to_string(sourceElement) + "/" + std::to_string(sourceMip) + " " +
                         std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                         std::to_string(height) + ">" + std::to_string(destinationElement) + "/" +
                         std::to_string(destinationMip) + " " + std::to_string(destinationX) + "," +
                         std::to_string(destinationY));
    }
    std::vector<std::string> copies;
};

class TextureCopyTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // This follows the base set-up so that the recorder is the device in place when the test
        // body starts. The caps below allow arrays of up to 8 slices; the tests use 3.
        SetGfxDevice(&copier);
        GetGraphicsCaps().has2DArrayTextures = true;
        GetGraphicsCaps().maxTextureArraySlices = 8;
    }
    void TearDown() override
    {
        // The recorded text is given up before the base teardown instead of in the member's
        // destructor. clear() alone would keep the vector's capacity.
        copier.copies.clear();
        copier.copies.shrink_to_fit();
        TextureTest::TearDown();
    }
    // T's runtime type must be registered first; for RenderTexture the depth fixture does that.
    // The object comes back named but without size or format, which the caller sets. The unchecked
    // cast holds because the object is produced from T's own type.
    template <class T>
    T* MakeKind(const char* name)
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        object->SetName(name);
        return static_cast<T*>(object);
    }
    // A 2D texture whose bytes are seed + i.
    Texture2D* Filled(int width, int height, TextureFormat format, bool mips, uint8_t seed)
    {
        Texture2D* texture = Make("copy");
        // The -1 leaves the level count to InitTexture. With the mip flag an 8 x 8 texture gets 4
        // levels and a 16 x 16 one gets 5; without it there is one.
        EXPECT_TRUE(texture->InitTexture(width, height, format, mips ? kTexCreateMipChain : 0, 1, -1));
        SharedTextureData* data = texture->GetSharedData();
        // Values wrap at 256: with seed 200, byte 55 is 255 and byte 56 is 0.
        for (size_t i = 0; i < data->imageData.size(); ++i)
            data->imageData[i] = uint8_t(seed + i);
        return texture;
    }
    static const uint8_t* Bytes(Texture2D* texture) { return texture->GetSharedData()->imageData.data(); }

    CopyRecordingDevice copier;
};

TEST_F(TextureCopyTest, WholeCopyChecksAndCopies)
{
    // The 2D partners each differ from a in one respect, so a row reaches the check it is meant
    // for. small still has four mips, noMips has the same size, and narrow matches in both but
    // uses 2 bytes per texel instead of 4, which gives 170 bytes against 340.
    Texture2D* a = Filled(8, 8, kTexFormatRGBA32, true, 1);
    Texture2D* b = Filled(8, 8, kTexFormatRGBA32, true, 100);
    Texture2D* small = Filled(4, 8, kTexFormatRGBA32, true, 0);
    Texture2D* noMips = Filled(8, 8, kTexFormatRGBA32, false, 0);
    Texture2D* narrow = Filled(8, 8, kTexFormatRGBA4444, true, 0);
    Cubemap* cube = MakeKind<Cubemap>("cube");
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, kTexCreateMipChain, 6, -1));
    const struct
    {
        const char* name;
        Texture* src;
        Texture* dst;
        const char* message;
    } failures[] = {
        {"NullSource", nullptr, b, "Graphics.CopyTexture called with null source texture"},
        {"NullDestination", a, nullptr, "Graphics.CopyTexture called with null destination texture"},
        {"Types", a, cube, "Graphics.CopyTexture called with mismatching texture types (src=2 dst=4)"},
        {"Sizes", a, small,
         "Graphics.CopyTexture called with mismatching texture sizes (src 8x8x1 dst 4x8x1)"},
        {"MipCounts", a, noMips, "Graphics.CopyTexture called with mismatching mip counts (src 4 dst 1)"},
        {"Identical", a, a,
         "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture."},
        {"DataSizes", a, narrow,
         "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? "
         "(srcsize=340 dstsize=170)"},
    };
    for (const auto& c : failures)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each row keeps messages from earlier rows out of the count.
        LogCapture log;
        EXPECT_FALSE(CopyTexture(c.src, c.dst));
        EXPECT_EQ(log.Count(c.message), 1u);
    }
    EXPECT_TRUE(copier.copies.empty());
    // A rejected copy must leave the destination's pixels alone as well; 100 is the seed b was
    // filled with.
    EXPECT_EQ(Bytes(b)[0], 100);

    ASSERT_TRUE(CopyTexture(a, b));
    EXPECT_EQ(std::memcmp(Bytes(a), Bytes(b), 340), 0);
    // Equal bytes in separate storage: the copy writes into b's own data and does not make both
    // textures share one block.
    EXPECT_NE(a->GetSharedData(), b->GetSharedData());
    EXPECT_EQ(copier.copies, std::vector<std::string>{"whole " + std::to_string(a->GetTextureID()) + ">" +
                                                      std::to_string(b->GetTextureID())});
}

TEST_F(TextureCopyTest, AWholeCubemapCopyCopiesEveryFace)
{
    Cubemap* from = MakeKind<Cubemap>("from");
    Cubemap* to = MakeKind<Cubemap>("to");
    ASSERT_TRUE(from->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, -1));
    ASSERT_TRUE(to->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, -1));
    // A 4 x 4 RGBA32 face without mips is 64 bytes, and the faces lie one after the other.
    SharedTextureData* data = from->GetSharedData();
    for (size_t i = 0; i < data->imageData.size(); ++i)
        data->imageData[i] = uint8_t(i / 64 + 1); // each face its own value
    ASSERT_TRUE(CopyTexture(from, to));
    // Offset 10 is just a position within the face. For face 5 it is byte 5 * 64 + 10 = 330, which
    // was filled with 330 / 64 + 1 = 6.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(to->GetSharedData()->imageData[size_t(face) * 64 + 10], face + 1) << face;
}

TEST_F(TextureCopyTest, ElementAndMipArgumentChecks)
{
    Texture2DArray* array = MakeKind<Texture2DArray>("array");
    ASSERT_TRUE(array->Init(4, 4, 3, kTexFormatRGBA32, false));
    // A slice is 4 * 4 * 4 = 64 bytes, so the three slices are filled with 10, 11 and 12.
    for (uint32_t i = 0; i < array->GetDataSize(); ++i)
        array->GetData()[i] = uint8_t(i / array->GetImageSize() + 10);
    Texture2D* mipped = Filled(16, 16, kTexFormatRGBA32, true, 0);
    Texture2D* other = Filled(16, 16, kTexFormatRGBA32, true, 0);
    const struct
    {
        const char* name;
        Texture* src;
        int srcElement, srcMip;
        Texture* dst;
        int dstElement, dstMip;
        const char* message;
    } failures[] = {
        {"SourceMipAtTheCount", mipped, 0, 5, other, 0, 0,
         "Graphics.CopyTexture called with invalid source mip level (got 5, have 5 mips)"},
        {"SourceMipNegative", mipped, 0, -1, other, 0, 0,
         "Graphics.CopyTexture called with invalid source mip level (got -1, have 5 mips)"},
        {"DestinationMip", mipped, 0, 0, other, 0, 9,
         "Graphics.CopyTexture called with invalid destination mip level (got 9, have 5 mips)"},
        {"SourceElement", array, 3, 0, other, 0, 0,
         "Graphics.CopyTexture called with invalid source element index (got 3, have 3 elements/layers)"},
        {"DestinationElement", mipped, 0, 0, array, -1, 0,
         "Graphics.CopyTexture called with invalid destination element index (got -1, have 3 "
         "elements/layers)"},
        {"IdenticalElement", array, 1, 0, array, 1, 0,
         "Graphics.CopyTexture called with identical source and destination element (srcElement 1, srcMip 0, "
         "dstElement 1, dstMip 0)."},
        {"MipSizes", mipped, 0, 1, other, 0, 2,
         "Graphics.CopyTexture called with mismatching sizes (src 8x8 dst 4x4)"},
        {"LastMipAgainstAWholeSlice", mipped, 0, 4, array, 0, 0,
         "Graphics.CopyTexture called with mismatching sizes (src 1x1 dst 4x4)"},
    };
    // Valid indices run from 0 to count - 1, so mip 5 of 5 and element 3 of 3 fail just as -1
    // does. Sizes are compared at the chosen mips: two 16 x 16 textures clash when mip 1 (8x8)
    // meets mip 2 (4x4).
    for (const auto& c : failures)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(CopyTextureMip(c.src, c.srcElement, c.srcMip, c.dst, c.dstElement, c.dstMip));
        EXPECT_EQ(log.Count(c.message), 1u);
    }
    EXPECT_TRUE(copier.copies.empty());

    // Element 0 to element 1 of one array is fine, CPU slice included.
    ASSERT_TRUE(CopyTextureElement(array, 0, array, 1));
    // Slice 1 held 11 and now carries the 10 of slice 0, while slice 2 keeps its 12.
    EXPECT_EQ(array->GetData()[array->GetImageSize()], 10);
    EXPECT_EQ(array->GetData()[2 * array->GetImageSize()], 12);
    EXPECT_EQ(copier.copies, std::vector<std::string>{"element 0/0>1/0"});

    LogCapture log;
    // An element copy takes the whole mip chain, so the counts have to agree: five levels cannot
    // go into an array slice that has one.
    EXPECT_FALSE(CopyTextureElement(mipped, 0, array, 0));
    EXPECT_EQ(log.Count("Graphics.CopyTexture called with mismatching mip counts (src 5 dst 1)"), 1u);
}

TEST_F(TextureCopyTest, ElementCopiesEveryMipAndFormatsMustMatch)
{
    Texture2D* a = Filled(8, 8, kTexFormatRGBA32, true, 3);
    Texture2D* b = Filled(8, 8, kTexFormatRGBA32, true, 200);
    // An element copy becomes one device call per mip, from the largest down, not a single
    // whole-texture call.
    ASSERT_TRUE(CopyTextureElement(a, 0, b, 0));
    EXPECT_EQ(std::memcmp(Bytes(a), Bytes(b), 340), 0);
    EXPECT_EQ(copier.copies, (std::vector<std::string>{"element 0/0>0/0", "element 0/1>0/1",
                                                       "element 0/2>0/2", "element 0/3>0/3"}));
    Texture2D* narrow = Filled(8, 8, kTexFormatRGBA4444, true, 0);
    LogCapture log;
    // Mip 1 is 4 x 4 in both textures, so the size check passes and the byte counts decide: 16
    // texels take 64 bytes in one format and 32 in the other.
    EXPECT_FALSE(CopyTextureMip(a, 0, 1, narrow, 0, 1));
    EXPECT_EQ(log.Count("Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are "
                        "incompatible? (srcsize=64 dstsize=32)"),
              1u);
}

TEST_F(TextureCopyTest, RegionsFitTheirMipsAndCopyReadableTexels)
{
    Texture2D* src = Filled(16, 16, kTexFormatRGBA32, true, 0);
    Texture2D* dst = Filled(16, 16, kTexFormatRGBA32, true, 0);
    // The zeros give the neighbour checks at the end a known background. The mip 2 copy in the
    // table does not disturb them, since it writes beyond the 1024 bytes of mip 0.
    std::memset(dst->GetSharedData()->imageData.data(), 0, dst->GetSharedData()->imageData.size());
    const struct
    {
        const char* name;
        int srcMip, srcX, srcY, width, height, dstMip, dstX, dstY;
        const char* message;
    } cases[] = {
        {"FitsMipTwo", 2, 0, 0, 4, 4, 2, 0, 0, nullptr},
        {"OneTexelOver", 2, 1, 0, 4, 4, 2, 0, 0,
         "Graphics.CopyTexture called with region not fitting in source element (srcX 1, srcY 0, srcWidth 4, "
         "srcHeight 4, srcMip 2)"},
        {"NotInTheDestination", 0, 0, 0, 4, 4, 2, 1, 1,
         "Graphics.CopyTexture called with region not fitting in destination element (dstX 1, dstY 1, "
         "srcWidth 4, "
         "srcHeight 4, dstMip 2)"},
        {"Negative", 0, 0, -1, 2, 2, 0, 0, 0,
         "Graphics.CopyTexture called with negative region coordinate or size (srcX 0, srcY -1, srcWidth 2, "
         "srcHeight 2, dstX 0, dstY 0)"},
        {"NearTheIntLimit", 0, 2147483647, 0, 2, 2, 0, 0, 0,
         "Graphics.CopyTexture called with region not fitting in source element (srcX 2147483647, srcY 0, "
         "srcWidth "
         "2, srcHeight 2, srcMip 0)"},
    };
    // A null message marks the row that must succeed. Mip 2 of a 16 x 16 texture is 4 x 4, so a
    // width of 4 fits from x 0 but would end at 5 from x 1. In NearTheIntLimit, srcX + width does
    // not fit in an int, so the bounds check cannot rest on a plain int sum.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const bool copied = CopyTextureRegion(src, 0, c.srcMip, c.srcX, c.srcY, c.width, c.height, dst, 0,
                                              c.dstMip, c.dstX, c.dstY);
        EXPECT_EQ(copied, c.message == nullptr);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u);
        }
    }
    // Only the row that succeeded has left a line; the four rejected ones did not reach the
    // device.
    EXPECT_EQ(copier.copies, std::vector<std::string>{"region 0/2 0,0 4x4>0/2 0,0"});

    // A 2x2 rectangle of mip 0 lands at (5, 6) of the destination's mip 0, nothing around it.
    ASSERT_TRUE(CopyTextureRegion(src, 0, 0, 3, 1, 2, 2, dst, 0, 0, 5, 6));
    const uint8_t* from = Bytes(src);
    const uint8_t* to = Bytes(dst);
    // With rows of 16 texels at 4 bytes, source texel (3, 1) is at byte 76 and destination texel
    // (5, 6) at byte 404.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(std::memcmp(to + ((6 + y) * 16 + 5 + x) * 4, from + ((1 + y) * 16 + 3 + x) * 4, 4), 0);
    // These are the texel just before the rectangle in its first row, (4, 6), and the one in the
    // row after its last, (5, 8).
    EXPECT_EQ(to[(6 * 16 + 4) * 4], 0);
    EXPECT_EQ(to[(8 * 16 + 5) * 4], 0);
}

TEST_F(TextureCopyTest, CompressedRegionsWarnAndStillCopyOnTheDevice)
{
    Texture2D* src = Make("dxt");
    Texture2D* dst = Make("dxt2");
    ASSERT_TRUE(src->InitTexture(8, 8, kTexFormatDXT1, 0, 1, -1));
    ASSERT_TRUE(dst->InitTexture(8, 8, kTexFormatDXT1, 0, 1, -1));
    std::memset(dst->GetSharedData()->imageData.data(), 0x5A, dst->GetSharedData()->imageData.size());
    LogCapture log;
    // The rectangle is exactly one 4 x 4 block in either texture. The call still returns true, so
    // success does not mean that the destination's readable data follows what the device copied.
    ASSERT_TRUE(CopyTextureRegion(src, 0, 0, 0, 0, 4, 4, dst, 0, 0, 4, 4));
    EXPECT_EQ(
        log.Count("Graphics.CopyTexture with a region will not copy readable texture data for compressed "
                  "formats (source texture format 10)"),
        1u);
    EXPECT_EQ(dst->GetSharedData()->imageData[0], 0x5A);
    EXPECT_EQ(copier.copies.size(), 1u);
    EXPECT_TRUE(IsCopyCompressedTextureFormat(kTexFormatDXT1));
    EXPECT_FALSE(IsCopyCompressedTextureFormat(kTexFormatRGBA32));
}

class TextureCopyDepthTest : public TextureCopyTest
{
protected:
    void SetUp() override
    {
        TextureCopyTest::SetUp();
        // The class has to be registered and the runtime types initialised before Depth() can
        // produce a RenderTexture.
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        InitializeAllRuntimeTypes();
        // With all bits set, lack of format support cannot be what stops a depth target from being
        // created.
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 2048;
        caps.npotRT = 2;
        caps.hasDepthRenderTexture = caps.canSampleDepth = true;
        caps.formats = &formats;
        caps.defaultColorFormat = kRTFormatARGB32;
        // The override is a pointer, and caps in turn points to formats. Both are therefore
        // fixture members, which stay alive until TearDown has cleared the override.
        RenderTexture::SetCapsOverride(&caps);
    }
    void TearDown() override
    {
        // The base teardown runs while the override is still in force, so it sees the same
        // capabilities the test ran with. Clearing comes last, but still before the members are
        // destroyed.
        TextureCopyTest::TearDown();
        RenderTexture::SetCapsOverride(nullptr);
    }
    // This only describes the target. It makes no explicit request to create it, so the copy test
    // can show that copying does so when needed.
    RenderTexture* Depth()
    {
        RenderTexture* texture = MakeKind<RenderTexture>("depth");
        texture->SetWidth(16);
        texture->SetHeight(16);
        texture->SetColorFormat(kRTFormatDepth);
        texture->SetDepthFormat(kDepthFormat24);
        return texture;
    }
    GraphicsCaps formats;
    RenderTextureCaps caps;
};

TEST_F(TextureCopyDepthTest, DepthRegionsCopyWholeSubresourcesOnly)
{
    RenderTexture* src = Depth();
    RenderTexture* dst = Depth();
    // A region that covers the full 16 x 16 level is accepted and goes out as an element copy; no
    // region call is recorded.
    ASSERT_TRUE(CopyTextureRegion(src, 0, 0, 0, 0, 16, 16, dst, 0, 0, 0, 0));
    EXPECT_TRUE(src->IsCreated()); // made on demand
    EXPECT_EQ(copier.copies, std::vector<std::string>{"element 0/0>0/0"});
    LogCapture log;
    // The 8 x 8 rectangle lies inside both 16 x 16 levels, ending exactly at 16 in the
    // destination, so bounds are not the reason for the refusal. A depth copy must span the whole
    // subresource.
    EXPECT_FALSE(CopyTextureRegion(src, 0, 0, 0, 0, 8, 8, dst, 0, 0, 8, 8));
    EXPECT_EQ(
        log.Count(
            "Graphics.CopyTexture called with depth resource with region not fitting whole subresource"),
        1u);
    EXPECT_EQ(copier.copies.size(), 1u);
}
} // namespace
