// The application layer's Metal textures as surfaces on the Metal device (the kit turned on): the
// texture registered under the surface's ID and held while the surface lives, the resolve and
// stencil companions, the back-buffer hand-over, and refusals without a Metal device.
#include "PlatformDependent/iPhonePlayer/SurfacesMetal/SurfaceEntryPointsMetal.h"

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
class SurfaceEntryPointsMetal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        mtl::KitReset();
        mtl::KitSetEnabled(true);
        m_Previous = RealGfxDevicePtr();
        device = MakeMetalDevice();
        ASSERT_NE(device, nullptr);
        SetRealGfxDevice(device);
    }
    void TearDown() override
    {
        SetRealGfxDevice(m_Previous);
        if (device != nullptr)
            DeleteWithLabel(device, kMemGfxDevice);
        ShutdownMetalRendering();
        mtl::KitReset();
        ResetTextureIDPool();
    }
    mtl::Texture NewTexture(uint32_t format, uint32_t width, uint32_t height)
    {
        return GetAppMetalDevice().newTexture(
            mtl::TextureDescriptor::texture2DDescriptor(format, width, height, false));
    }

    GfxDeviceMetal* device = nullptr;
    GfxDevice* m_Previous = nullptr;
};
} // namespace

TEST_F(SurfaceEntryPointsMetal, TexturesAreRegisteredAndHeldWhileTheSurfaceLives)
{
    mtl::Texture frame = NewTexture(80, 64, 32);
    mtl::Texture resolve = NewTexture(80, 64, 32);
    const int framesBefore = frame.retainCount();
    RenderSurfaceBase* color =
        DurezCreateMetalColorSurface(DurezSurfaceDescription{64, 32, false}, frame.Get(), resolve.Get(), 1);
    ASSERT_NE(color, nullptr);
    RenderSurfaceMetal* metal = MetalSurface(color);
    EXPECT_EQ(metal->texture, frame);
    EXPECT_EQ(metal->resolveTexture, resolve);
    EXPECT_TRUE(metal->pendingDrawable);
    EXPECT_EQ(color->width, 64);
    EXPECT_EQ(color->height, 32);
    EXPECT_EQ(color->flags, kDurezSystemSurfaceFlags);
    ASSERT_NE(color->textureID, kNoTextureID);
    const MetalTextureEntry* entry = MetalTextureLookup(color->textureID);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->texture, frame);
    EXPECT_GT(frame.retainCount(), framesBefore);

    mtl::Texture depthTexture = NewTexture(252, 64, 32);
    mtl::Texture stencilTexture = NewTexture(253, 64, 32);
    RenderSurfaceBase* depth = DurezCreateMetalDepthSurface(DurezSurfaceDescription{64, 32, false},
                                                            depthTexture.Get(), stencilTexture.Get());
    ASSERT_NE(depth, nullptr);
    EXPECT_FALSE(depth->isColor);
    EXPECT_EQ(MetalSurface(depth)->resolveTexture, stencilTexture);

    DurezSetBackBufferTarget(color, depth);
    EXPECT_EQ(device->GetBackBufferColorSurface(), color);
    EXPECT_EQ(device->GetBackBufferDepthSurface(), depth);

    const TextureID id = color->textureID;
    DurezSetBackBufferTarget(nullptr, nullptr);
    DurezDestroySurface(color);
    DurezDestroySurface(depth);
    EXPECT_EQ(MetalTextureLookup(id), nullptr);
    EXPECT_EQ(frame.retainCount(), framesBefore);
}

TEST_F(SurfaceEntryPointsMetal, RequestsWithoutATextureOrAMetalDeviceAreRefused)
{
    LogCapture capture;
    const DurezSurfaceDescription description{4, 4, false};
    EXPECT_EQ(DurezCreateMetalSurface(description, true, nullptr), nullptr);
    mtl::Texture texture = NewTexture(80, 4, 4);
    EXPECT_EQ(DurezCreateMetalSurface(DurezSurfaceDescription{-4, 4, false}, true, texture.Get()), nullptr);
    EXPECT_EQ(capture.Count("DurezCreateMetalSurface: a surface needs a texture"), 2u);

    GfxDeviceNull other;
    SetRealGfxDevice(&other);
    EXPECT_EQ(DurezCreateMetalSurface(description, true, texture.Get()), nullptr);
    EXPECT_EQ(DurezCreateMetalDepthSurface(description, texture.Get(), nullptr), nullptr);
    EXPECT_EQ(capture.Count("there is no Metal device"), 2u);
    SetRealGfxDevice(device);
}
