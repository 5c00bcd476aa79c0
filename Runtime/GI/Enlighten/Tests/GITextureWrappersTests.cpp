// The kit's output-texture wrappers: what the updater reports, its format test, creation, the
// releases through the kit's allocator, and a kit system taking its outputs through them.

#include <gtest/gtest.h>

#include <vector>

#include "GIKit/CpuSystem.h"
#include "Runtime/GI/Enlighten/DurezGPUTexture.h"
#include "Runtime/GI/Enlighten/GIKitHooks.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Tests/LogCapture.h"

// Drives the updater and texture wrappers directly, watching a tracking allocator's counts, and
// then hands them to a kit system. A texture is made around an updater and releases it along with
// itself, unless DetachUpdater has parted the two, in which case each needs its own Release. The
// first four tests declare the allocator before they create a wrapper, so its counts cover the
// whole life of both objects. The last test runs with the kit hooks installed and looks at what
// the system's two output slots hold.
TEST(GITextureWrappers, TheUpdaterReportsItsRectangleAndAcceptsOnlyItsFormat)
{
    TrackingKitAllocator kit;
    std::vector<uint8_t> texels(64 * 16);
    // The texel pointer starts 40 bytes into the buffer, so an updater that handed back the start
    // of the buffer would fail the pointer checks.
    DurezGPUTextureUpdater* updater =
        CreateDurezGPUTextureUpdater(GIKit::kGeoTextureFormatRGB9E5, 256, texels.data() + 40, 12, 7, 1,
                                     GIOutputTextureKind::kDirectionality);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(kit.sizesByText.count("DurezGPUTextureUpdater"), 1u);
    // The kit's questions are asked through its own interface, as the kit would ask them; size,
    // colour space and kind are read from the concrete type.
    GIKit::IGpuTextureUpdater& kitView = *updater;
    EXPECT_EQ(kitView.GetTexelData(), texels.data() + 40);
    EXPECT_EQ(kitView.GetRowPitch(), 256);
    EXPECT_FALSE(kitView.NeedsReadBack());
    EXPECT_TRUE(kitView.AcceptsWorkerWrites());
    EXPECT_EQ(updater->GetWidth(), 12);
    EXPECT_EQ(updater->GetHeight(), 7);
    EXPECT_EQ(updater->GetColorSpace(), 1);
    EXPECT_EQ(updater->GetTextureType(), GIOutputTextureKind::kDirectionality);
    // Two other named formats and three bare numbers are all refused, so a range test in place of
    // an exact match would fail here.
    for (int32_t format :
         {int32_t(GIKit::kGeoTextureFormatRGBA8), int32_t(GIKit::kGeoTextureFormatRGBA16F), -1, 3, 1000})
        EXPECT_FALSE(kitView.SupportsFormat(format)) << format;
    EXPECT_TRUE(kitView.SupportsFormat(GIKit::kGeoTextureFormatRGB9E5));
    // A full update cycle and the detach notice leave the texel pointer as it was and do not free
    // the updater, which still needs its own Release below.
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
    // Counts allocations made, not memory held: held would also be 0 if a texture had been created
    // and freed again.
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
    // One allocation for the updater and one for the texture.
    EXPECT_EQ(kit.allocations, 2u);
    // Nothing here releases the updater separately, so held can reach 0 only if the texture's
    // Release passes on to it.
    static_cast<GIKit::IGpuTexture*>(texture)->Release();
    EXPECT_EQ(kit.held, 0u);
}

TEST(GITextureWrappers, ATextureWhoseUpdaterWasForgottenFreesOnlyItself)
{
    TrackingKitAllocator kit;
    DurezGPUTexture* texture = CreateDurezGPUTexture(CreateDurezGPUTextureUpdater(
        GIKit::kGeoTextureFormatRGBA8, 32, nullptr, 8, 8, 0, GIOutputTextureKind::kIrradiance));
    ASSERT_NE(texture, nullptr);
    // Detaching hands the updater to the caller and clears the texture's pointer, so the texture's
    // later Release cannot free it a second time.
    GIKit::IGpuTextureUpdater* updater = texture->DetachUpdater();
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(texture->GetUpdater(), nullptr);
    updater->Release();
    // What is still held now belongs to the texture; a value of 0 would mean it had gone with the
    // updater.
    const size_t afterUpdater = kit.held;
    EXPECT_GT(afterUpdater, 0u);
    texture->Release();
    EXPECT_EQ(kit.held, 0u);
}

TEST(GITextureWrappers, AKitSystemTakesItsOutputsThroughUpdatersThatAcceptTheirFormat)
{
    struct Case
    {
        const char* name;
        int32_t slot;
        int32_t updaterFormat;
        GIKit::SolverOutputFormat slotFormat;
        bool attached;
    };
    // Lighting attaches when the updater's format matches the slot format passed in. The
    // directional slot goes by RGBM whatever is passed: an RGBM updater attaches although RGB9E5
    // is given, and an RGB9E5 updater is refused although RGB9E5 is given.
    const Case cases[] = {
        {"shared-exponent lighting", GIKit::kOutputSlotLighting, GIKit::kSolverOutputRGB9E5,
         GIKit::kSolverOutputRGB9E5, true},
        {"RGBM lighting", GIKit::kOutputSlotLighting, GIKit::kSolverOutputRGBM, GIKit::kSolverOutputRGBM,
         true},
        {"lighting in another format", GIKit::kOutputSlotLighting, GIKit::kSolverOutputRGBM,
         GIKit::kSolverOutputRGB9E5, false},
        {"directional output in RGBM", GIKit::kOutputSlotDirectional, GIKit::kSolverOutputRGBM,
         GIKit::kSolverOutputRGB9E5, true},
        {"directional output in another format", GIKit::kOutputSlotDirectional, GIKit::kSolverOutputRGB9E5,
         GIKit::kSolverOutputRGB9E5, false},
    };
    InstallGIKitHooks();
    std::vector<uint8_t> texels(256 * 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GIKit::CpuSystem system;
        // An earlier output of the slot is replaced or, when refused, cleared.
        system.SetOutput(texels.data(), 4, c.slotFormat);
        // Both slots start at the buffer's first byte with pitch 4, so each outcome shows: start +
        // 64 and pitch 256 when attached, null and 0 when refused, the unchanged start in the
        // other slot.
        system.SetDirectionalOutput(texels.data(), 4);
        DurezGPUTextureUpdater* updater = CreateDurezGPUTextureUpdater(
            c.updaterFormat, 256, texels.data() + 64, 8, 8, 0, GIOutputTextureKind::kIrradiance);
        DurezGPUTexture* texture = CreateDurezGPUTexture(updater);
        ASSERT_NE(texture, nullptr);
        // Capturing starts after the set-up, so the count covers this case's SetGpuTexture call:
        // one message for a refusal, none for an attachment.
        LogCapture log;
        EXPECT_EQ(system.SetGpuTexture(c.slot, texture, c.slotFormat), c.attached);
        EXPECT_EQ(log.Count("SetGpuTexture: incompatible texture format"), c.attached ? 0u : 1u);
        EXPECT_EQ(system.GetOutputTexels(c.slot), c.attached ? texels.data() + 64 : nullptr);
        EXPECT_EQ(system.GetOutputRowPitch(c.slot), c.attached ? 256 : 0);
        // The other slot keeps what it had.
        EXPECT_EQ(system.GetOutputTexels(1 - c.slot), texels.data());
        // The test releases the texture whether or not it was attached, so a successful
        // SetGpuTexture does not relieve the caller of this.
        static_cast<GIKit::IGpuTexture*>(texture)->Release();
    }

    GIKit::CpuSystem system;
    system.SetOutput(texels.data(), 4, GIKit::kSolverOutputRGBM);
    LogCapture log;
    // A null texture returns false like a refused format and clears the output set above, but logs
    // nothing.
    EXPECT_FALSE(system.SetGpuTexture(GIKit::kOutputSlotLighting, nullptr, GIKit::kSolverOutputRGBM));
    EXPECT_EQ(system.GetOutputTexels(GIKit::kOutputSlotLighting), nullptr);
    // Slot 2 lies past the two outputs: setting it is refused and reading it gives null, again
    // without a message.
    EXPECT_FALSE(system.SetGpuTexture(2, nullptr, GIKit::kSolverOutputRGBM));
    EXPECT_EQ(system.GetOutputTexels(2), nullptr);
    EXPECT_EQ(log.entries().size(), 0u);
    RemoveGIKitHooks();
}
