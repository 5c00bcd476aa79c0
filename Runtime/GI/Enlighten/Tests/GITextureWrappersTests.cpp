// The kit's output-texture wrappers: what the updater reports, its format test, creation and the
// releases through the kit's allocator.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/Enlighten/DurezGPUTexture.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"

TEST(GITextureWrappers, TheUpdaterReportsItsRectangleAndAcceptsOnlyItsFormat)
{
    TrackingKitAllocator kit;
    std::vector<uint8_t> texels(64 * 16);
    DurezGPUTextureUpdater* updater =
        CreateDurezGPUTextureUpdater(GIKit::kGeoTextureFormatRGB9E5, 256, texels.data() + 40, 12, 7, 1,
                                     GIOutputTextureKind::kDirectionality);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(kit.sizesByText.count("DurezGPUTextureUpdater"), 1u);
    GIKit::IGpuTextureUpdater& kitView = *updater;
    EXPECT_EQ(kitView.GetTexelData(), texels.data() + 40);
    EXPECT_EQ(kitView.GetRowPitch(), 256);
    EXPECT_FALSE(kitView.NeedsReadBack());
    EXPECT_TRUE(kitView.AcceptsWorkerWrites());
    EXPECT_EQ(updater->GetWidth(), 12);
    EXPECT_EQ(updater->GetHeight(), 7);
    EXPECT_EQ(updater->GetColorSpace(), 1);
    EXPECT_EQ(updater->GetTextureType(), GIOutputTextureKind::kDirectionality);
    for (int32_t format :
         {int32_t(GIKit::kGeoTextureFormatRGBA8), int32_t(GIKit::kGeoTextureFormatRGBA16F), -1, 3, 1000})
        EXPECT_FALSE(kitView.SupportsFormat(format)) << format;
    EXPECT_TRUE(kitView.SupportsFormat(GIKit::kGeoTextureFormatRGB9E5));
    kitView.OnBeginUpdate();
    kitView.OnRegionChanged(0, 0, 12, 7);
    kitView.OnEndUpdate();
    kitView.OnDetached();
    EXPECT_EQ(kitView.GetTexelData(), texels.data() + 40);
    updater->Release();
    EXPECT_EQ(kit.held, 0u);
}

TEST(GITextureWrappers, ANullUpdaterMakesNoTexture)
{
    TrackingKitAllocator kit;
    EXPECT_EQ(CreateDurezGPUTexture(nullptr), nullptr);
    EXPECT_EQ(kit.allocations, 0u);
}

TEST(GITextureWrappers, ReleasingTheTextureReleasesItsUpdater)
{
    TrackingKitAllocator kit;
    DurezGPUTextureUpdater* updater = CreateDurezGPUTextureUpdater(
        GIKit::kGeoTextureFormatRGBA8, 32, nullptr, 8, 8, -1, GIOutputTextureKind::kIrradiance);
    DurezGPUTexture* texture = CreateDurezGPUTexture(updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetUpdater(), updater);
    EXPECT_EQ(kit.allocations, 2u);
    static_cast<GIKit::IGpuTexture*>(texture)->Release();
    EXPECT_EQ(kit.held, 0u);
}

TEST(GITextureWrappers, ATextureWhoseUpdaterWasForgottenFreesOnlyItself)
{
    TrackingKitAllocator kit;
    DurezGPUTexture* texture = CreateDurezGPUTexture(CreateDurezGPUTextureUpdater(
        GIKit::kGeoTextureFormatRGBA8, 32, nullptr, 8, 8, 0, GIOutputTextureKind::kIrradiance));
    ASSERT_NE(texture, nullptr);
    GIKit::IGpuTextureUpdater* updater = texture->DetachUpdater();
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(texture->GetUpdater(), nullptr);
    updater->Release();
    const size_t afterUpdater = kit.held;
    EXPECT_GT(afterUpdater, 0u);
    texture->Release();
    EXPECT_EQ(kit.held, 0u);
}
