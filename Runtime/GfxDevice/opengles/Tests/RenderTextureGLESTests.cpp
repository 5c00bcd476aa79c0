// Render textures on the OpenGL ES device: 2D, Cube and multisampled textures are created with
// storage, made active, cleared and read back (the multisampled one through its resolve); the
// lower-resolution blit texture bound to a render texture's surface and unbound by its cleanup; resolves
// of targets being left and the viewport of a binding.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
class RenderTextureOnGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        ASSERT_TRUE(RegisterLowerResBlitTextureClass("Core"));
        InitializeAllRuntimeTypes();
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), 16, 16));
        SetGfxDevice(device.get());
        device->BeginFrame();
    }
    void TearDown() override
    {
        RenderTextureSetActive(nullptr);
        for (Object* object : produced)
            DeleteObjectInternal(object);
        produced.clear();
        if (device)
            device->EndFrame();
        SetGfxDevice(nullptr);
        device.reset();
        ResetTextureGlobalState();
        DestroyObjectTablesAndTypeRegistry();
        ClearGlobalTextureMap();
        ResetTextureIDPool();
    }
    RenderTexture* Make(int size, int dimension, int antiAliasing)
    {
        Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        auto* texture = static_cast<RenderTexture*>(object);
        RenderTextureDescriptor d;
        d.width = d.height = size;
        d.dimension = dimension;
        d.antiAliasing = antiAliasing;
        texture->SetDescriptor(d);
        return texture;
    }
    std::vector<uint8_t> Read(int size)
    {
        std::vector<uint8_t> pixels(size_t(size) * size * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, size, size, pixels.data(), size, size, 0, 0));
        return pixels;
    }
    struct Deleter
    {
        void operator()(GfxDeviceGLES* d) const { delete d; }
    };
    std::unique_ptr<GfxDeviceGLES, Deleter> device;
    std::vector<Object*> produced;
};

TEST_F(RenderTextureOnGLES, TwoDimensionalCubeAndMultisampledTexturesClearAndReadBack)
{
    LogCapture capture;
    RenderTexture* plain = Make(64, kTexDim2D, 1);
    ASSERT_TRUE(plain->Create());
    RenderTextureSetActive(plain);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    std::vector<uint8_t> pixels = Read(64);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[pixels.size() - 3], 255);
    EXPECT_TRUE(plain->IsDepthBoundAsTexture()); // ES 3 samples depth surfaces

    RenderTexture* cube = Make(32, kTexDimCube, 1);
    EXPECT_TRUE(cube->Create());
    EXPECT_EQ(cube->GetSliceCount(), 6);

    if (GetGraphicsCaps().hasMultiSample)
    {
        RenderTexture* msaa = Make(32, kTexDim2D, 4);
        ASSERT_TRUE(msaa->Create());
        EXPECT_GT(msaa->GetColorSurface()->samples, 1);
        RenderTextureSetActive(msaa);
        device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        RenderSurfaceBase* resolved = msaa->GetResolvedColorSurface();
        if (resolved != nullptr)
        {
            device->ResolveColorSurface(msaa->GetColorSurface(), resolved);
            RenderTargetSetup setup;
            setup.color[0] = resolved;
            setup.colorCount = 1;
            setup.colorLoadAction[0] = kLoadActionLoad;
            device->SetRenderTargets(setup);
        }
        pixels = Read(32);
        EXPECT_EQ(pixels[2], 255);
        EXPECT_EQ(pixels[1], 0);
    }
    EXPECT_EQ(capture.Count("RenderTexture.Create failed"), 0u);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
// Bound to a render texture's GL texture as the presentation path binds it, the blit texture's ID
// names that texture; its cleanup removes the device's record of the binding (a cleanup that only
// cleared the table's entry leaks the record) and leaves the surface's texture and pixels alone.
TEST_F(RenderTextureOnGLES, TheBlitTexturesIDNamesTheSurfaceUntilItsCleanupUnbindsIt)
{
    LogCapture capture;
    RenderTexture* surface = Make(32, kTexDim2D, 1);
    ASSERT_TRUE(surface->Create());
    RenderTextureSetActive(surface);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    const TextureID surfaceID = surface->GetColorSurface()->textureID;
    void* const surfaceName = device->GetNativeTexturePointer(surfaceID);
    ASSERT_NE(surfaceName, nullptr);

    Object* object = ProduceObjectFromType(nullptr, LowerResBlitTexture::GetClassRuntimeType(), 0,
                                           kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    auto* blit = static_cast<LowerResBlitTexture*>(object);
    const TextureID blitID = blit->GetTextureID();
    device->RegisterNativeTexture(blitID, surfaceName, kTexDim2D);
    blit->SetSize(32, 32);
    EXPECT_EQ(device->GetNativeTexturePointer(blitID), surfaceName);

    // The ID pool makes its free list on the first ID given back: made now, so the count below sees
    // the record alone.
    ReleaseTextureID(AllocTextureID());
    const int64_t recordsBefore = GetMemoryManager().GetLiveAllocationCount(kMemGfxDevice);
    DeleteObjectInternal(blit);
    EXPECT_EQ(device->GetNativeTexturePointer(blitID), nullptr);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(blitID), nullptr);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGfxDevice), recordsBefore - 1)
        << "the binding's record";
    EXPECT_EQ(device->GetNativeTexturePointer(surfaceID), surfaceName);
    RenderTextureSetActive(surface);
    const std::vector<uint8_t> pixels = Read(32);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[pixels.size() - 3], 255);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace

// Binding targets on the driver: a multisampled target is resolved when another target replaces it
// (unless request flag bit 5 says not to), the viewport follows the mip level, and the back buffer
// without a camera or screen is bound whole.
TEST_F(RenderTextureOnGLES, LeavingAMultisampledTargetResolvesItAndTheViewportFollowsTheTarget)
{
    LogCapture capture;
    RenderTexture* plain = Make(64, kTexDim2D, 1);
    RenderTexture* mipmapped = Make(256, kTexDim2D, 1);
    mipmapped->SetMipMap(true);
    RenderTextureSetActive(mipmapped, 3, -1, 0);
    EXPECT_EQ(device->GetViewport().width, 32);
    EXPECT_EQ(device->GetViewport().height, 32);
    RenderTextureSetActive(mipmapped, 20, -1, 0);
    EXPECT_EQ(device->GetViewport().width, 1);
    RenderTextureSetActive(nullptr);
    EXPECT_EQ(device->GetViewport().width, 16);
    EXPECT_EQ(device->GetViewport().height, 16);
    EXPECT_EQ(GetActiveRenderTexture(), nullptr);

    RenderTexture* msaa = Make(32, kTexDim2D, 4);
    if (!GetGraphicsCaps().hasMultiSample || !msaa->Create() || msaa->GetResolvedColorSurface() == nullptr)
        GTEST_SKIP() << "no explicitly resolved multisampling on this driver level";
    auto readResolved = [&]
    {
        RenderTargetSetup setup;
        setup.color[0] = msaa->GetResolvedColorSurface();
        setup.colorCount = 1;
        setup.colorLoadAction[0] = kLoadActionLoad;
        device->SetRenderTargets(setup);
        return Read(32);
    };
    RenderTextureSetActive(msaa);
    EXPECT_EQ(GetActiveRenderTexture(), msaa);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    RenderTextureSetActive(plain); // leaves msaa: resolved
    std::vector<uint8_t> pixels = readResolved();
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255);

    RenderTextureSetActive(msaa);
    device->Clear(kGLClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    RenderTextureSetActive(plain, 0, -1, 0, kRTRequestNoResolve);
    pixels = readResolved();
    EXPECT_EQ(pixels[0], 0) << "not resolved: the blue of the last resolve stays";
    EXPECT_EQ(pixels[2], 255);
    RenderTextureSetActive(msaa, 0, -1, 0, kRTRequestNoResolve); // leaves the resolved surface as it is
    RenderTextureSetActive(plain);
    pixels = readResolved();
    EXPECT_EQ(pixels[0], 255) << "left again without the flag: the red arrives";
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
