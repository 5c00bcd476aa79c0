// The GI system texture kinds: every row of the table as BuildSystemTexture makes it, the two
// irradiance rows, kinds outside the table, the baked-kind test, initialisation failures and the
// texels held under a given label.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GI/Enlighten/Textures/GITextureType.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Builds textures through BuildSystemTexture and compares their properties and texels with a
// second, handwritten copy of the kinds' table, so a changed row must be changed here too. The
// fixture adjusts the device's format capabilities before each test, and SetRGB9e5 decides which
// irradiance row the builder picks. Textures made through Build are remembered and deleted in
// TearDown, while a test that calls BuildSystemTexture itself must delete what it gets. The
// baked-kind test at the end makes no textures and runs without the fixture.
class GITextureKinds : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The capabilities are changed after the base set-up so that nothing it writes there can
        // undo them. Half-float sampling is switched on for the emissive kinds, whose format 17 is
        // kTexFormatRGBAHalf.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.formatCaps[GetGraphicsFormat(kTexFormatRGBAHalf, false)] |= kFormatUsageSample;
        SetRGB9e5(true);
    }
    void TearDown() override
    {
        // The textures go before the base fixture is torn down. A test must not delete a texture
        // it got from Build, or it would be deleted twice.
        for (Texture2D* texture : built)
            DeleteObjectInternal(texture);
        built.clear();
        TextureTest::TearDown();
    }
    static void SetRGB9e5(bool supported)
    {
        // This entry is the one IsRGB9e5SupportedForGI reads, so it selects the irradiance row.
        // Other usage bits of the format are kept.
        uint32_t& bits = GetGraphicsCaps().formatCaps[kGIGraphicsFormatRGB9e5];
        bits = supported ? (bits | kFormatUsageSample) : (bits & ~kFormatUsageSample);
        // The entry that the texture format itself maps to is kept in step, so the builder's
        // choice and a lookup by texture format agree even if the two indices differ.
        uint32_t& own = GetGraphicsCaps().formatCaps[GetGraphicsFormat(kTexFormatRGB9E5Float, false)];
        own = supported ? (own | kFormatUsageSample) : (own & ~kFormatUsageSample);
    }
    Texture2D* Build(int32_t width, int32_t height, int32_t kind, const MemLabelId* label = nullptr)
    {
        Texture2D* texture = BuildSystemTexture(width, height, kind, label);
        // A failed build returns null and is not remembered, so the list holds only textures to
        // delete.
        if (texture != nullptr)
            built.push_back(texture);
        return texture;
    }
    static bool AllZero(const Texture2D& texture)
    {
        const SharedTextureData* data = texture.GetSharedData();
        // The empty check matters because all_of is true for an empty range, which would let a
        // texture without texels pass as zero-filled.
        return data != nullptr && !data->imageData.empty() &&
               std::all_of(data->imageData.begin(), data->imageData.end(), [](uint8_t b) { return b == 0; });
    }
    std::vector<Texture2D*> built;
};

// An expected row together with the device support to set before building. The rgb9e5 flag changes
// the result only for kind 3, which is therefore listed twice.
struct KindRow
{
    int32_t kind;
    bool rgb9e5;
    const char* suffix;
    int32_t format, lightmapFormat, colorSpace;
    bool point;
    uint32_t optionBits;
};
} // namespace

TEST_F(GITextureKinds, EveryRowIsMadeAsItsTableSays)
{
    // Kind 8 is left out because it has no row. Kind 3 gives format 22 with RGB9e5 support, and
    // format 4 with lightmap format 9 without it.
    const std::vector<KindRow> rows = {
        {0, true, " Charting", 4, 0, 1, true, 0},
        {1, true, " Albedo", 4, 0, 1, true, 0},
        {2, true, " Emissive fp16", 17, 0, 0, true, 0},
        {3, true, " Irradiance RGB9e5", 22, 0, 0, false, 0},
        {3, false, " Irradiance RGBM", 4, 9, 0, false, 0},
        {4, true, " Realtime Directionality", 4, 0, 0, false, 0},
        {5, true, " Baked", 4, 2, 1, false, 0x20},
        {6, true, " Baked Dir", 4, 0, 1, false, 0x20},
        {7, true, " Input Workspace", 4, 0, 1, true, 0},
        {9, true, " Baked Albedo", 5, 0, 1, true, 0},
        {10, true, " Baked Emissive fp16", 17, 0, 0, true, 0},
        {11, true, " Baked Charting", 4, 0, 1, true, 0},
        {12, true, " Baked Texel Validity", 4, 0, 1, true, 0},
        {13, true, " Baked UV Overlap", 4, 0, 1, true, 0},
    };
    // The builder sets a filter only for point-sampled rows, so the others must keep what freshly
    // constructed settings hold.
    const int32_t defaultFilter = GLTextureSettings().m_FilterMode;
    for (const KindRow& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.kind) + (row.rgb9e5 ? " rgb9e5" : " rgbm"));
        // Support must be set before Build, which picks the irradiance row while it runs.
        SetRGB9e5(row.rgb9e5);
        LogCapture log;
        Texture2D* texture = Build(64, 32, row.kind);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(std::string(texture->GetName()), std::string("Durez GI (64x32)") + row.suffix);
        EXPECT_EQ(int32_t(texture->GetTextureFormat()), row.format);
        EXPECT_EQ(texture->GetUsageMode(), row.lightmapFormat);
        EXPECT_EQ(texture->GetStoredColorSpace(), row.colorSpace);
        EXPECT_EQ(texture->GetSettings().m_FilterMode, row.point ? kTexFilterPoint : defaultFilter);
        EXPECT_EQ(texture->GetSettings().m_WrapU, kTexWrapClamp);
        EXPECT_EQ(texture->GetSettings().m_WrapV, kTexWrapClamp);
        // Only the 0x20 bit is compared; other creation flags may be set without failing the row.
        EXPECT_EQ(texture->GetCreationFlags() & 0x20u, row.optionBits);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_EQ(texture->GetScriptMipmapCount(), 1);
        EXPECT_EQ(texture->GetDataWidth(), 64);
        EXPECT_EQ(texture->GetDataHeight(), 32);
        EXPECT_TRUE(AllZero(*texture));
        // Without a label argument the object falls back to kMemBaseObject.
        EXPECT_EQ(texture->GetMemoryLabel().identifier, kMemBaseObject.identifier);
        EXPECT_TRUE(log.entries().empty());
    }
}

TEST_F(GITextureKinds, KindsOutsideTheTableAreReportedAndMadePlain)
{
    // The values reach the fallback in different ways: 8 is in range but its row has no suffix, 14
    // and 100 are above the last kind, and -1 is below the first.
    for (int32_t kind : {8, 14, 100, -1})
    {
        SCOPED_TRACE(kind);
        LogCapture log;
        Texture2D* texture = Build(16, 8, kind);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(std::string(texture->GetName()), "Durez GI (16x8)");
        EXPECT_EQ(int32_t(texture->GetTextureFormat()), 4);
        EXPECT_EQ(texture->GetStoredColorSpace(), 1);
        EXPECT_EQ(texture->GetUsageMode(), 0);
        EXPECT_EQ(texture->GetSettings().m_FilterMode, GLTextureSettings().m_FilterMode);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].message,
                  "Explicitly handle all the GI texture types in BuildSystemTexture.");
        EXPECT_EQ(log.Count("Explicitly handle"), 1u);
    }
}

TEST_F(GITextureKinds, AGivenLabelHoldsTheTextureAndAFailedInitialisationLeavesNothing)
{
    const MemLabelId label = kMemTexture;
    Texture2D* texture = Build(8, 8, GITextureAlbedo, &label);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetMemoryLabel().identifier, kMemTexture.identifier);

    dynamic_array<Object*> before(kMemTempAlloc), after(kMemTempAlloc);
    // The texture built above is already in this count, so only a change between the two counts
    // matters.
    FindAllObjectsOfType(Texture2D::GetClassRuntimeType(), before, ObjectSortMode::kByInstanceID);
    LogCapture log;
    // The object exists before InitTexture rejects the width of 20000, so the builder has to
    // delete it again; equal counts before and after show that it did.
    EXPECT_EQ(BuildSystemTexture(20000, 8, GITextureAlbedo), nullptr);
    EXPECT_EQ(log.Count("out of range"), 1u);
    FindAllObjectsOfType(Texture2D::GetClassRuntimeType(), after, ObjectSortMode::kByInstanceID);
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(GITextureKinds, AGivenLabelHoldsTheTexelsAndTheyGoWithTheTexture)
{
    struct Case
    {
        const char* name;
        const MemLabelId* label;
        int expectedLabel;
    };
    const MemLabelId gi = kMemGI;
    // With a label, the texels are moved to a record held under it. Without one, they stay under
    // kMemTexture, not under the object's own kMemBaseObject.
    const Case cases[] = {
        {"GI label", &gi, kMemGI.identifier},
        {"no label", nullptr, kMemTexture.identifier},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Taken before the build, because with the GI label both the object and its texels are
        // held under it, and both must be gone after the deletion.
        const int64_t giAtStart = GetMemoryManager().GetLiveAllocationCount(kMemGI);
        Texture2D* texture = BuildSystemTexture(16, 8, GITextureEmissiveFP16, c.label);
        ASSERT_NE(texture, nullptr);
        const SharedTextureData* data = texture->GetSharedData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->imageData.get_memory_label().identifier, c.expectedLabel);
        // The builder drops its own reference to the new record once the texture has taken one; a
        // forgotten release would show as 2 here.
        EXPECT_EQ(data->refCount.load(), 1);
        EXPECT_EQ(data->width, 16);
        EXPECT_EQ(data->height, 8);
        EXPECT_EQ(data->format, int32_t(kTexFormatRGBAHalf));
        // Four 16-bit channels make 8 bytes a texel, so 16 x 8 texels need at least 1024 bytes.
        EXPECT_GE(data->imageData.size(), size_t(16 * 8 * 8));
        EXPECT_TRUE(AllZero(*texture));
        EXPECT_NE(texture->GetMipData(0, 0), nullptr);
        // Deleted here and not left to TearDown, since the live count can only be compared once
        // the texture is gone.
        DeleteObjectInternal(texture);
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGI), giAtStart);
    }
}

TEST(GITextureKindsTable, BakedKindsAreLaidOutInTheBakedUVSet)
{
    // The function tests bits of 123 (binary 1111011) at kind - 5. Kind 7 gives offset 2, the one
    // clear bit, and is not baked; kind 8 gives offset 3 and is, although it has no table row.
    // Kinds below 5 wrap to large unsigned offsets and fail the range check, and 12 and 13 are
    // matched separately.
    const std::vector<int32_t> baked = {5, 6, 8, 9, 10, 11, 12, 13};
    for (int32_t kind = -2; kind <= 15; ++kind)
        EXPECT_EQ(IsBakedGITextureType(kind), std::find(baked.begin(), baked.end(), kind) != baked.end())
            << kind;
}
