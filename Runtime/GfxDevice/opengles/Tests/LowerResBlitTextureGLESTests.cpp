// The lower-resolution blit texture on the OpenGL ES device: bound to a render texture's surface as
// the presentation path binds it, its texture ID names the surface's GL texture; its cleanup takes
// the device's record of that binding away and leaves the surface's texture and pixels alone.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Each test runs with its own object tables, type registry and 16 x 16 device, with a frame
// already open. Objects made through Produce are remembered by instance ID, and TearDown deletes
// the ones still alive while the device they may hold GL resources on is still installed.
class LowerResBlitTextureOnGLES : public ::testing::Test
{
protected:
    // Classes are registered before InitializeAllRuntimeTypes, and the device is installed as the
    // current one before a test makes its first object. An ASSERT that fails here skips the
    // remaining steps but not TearDown, which is why that one checks for a null device.
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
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
        // Goes from the newest object to the oldest. The lookup by ID skips objects the test has
        // already deleted, such as the blit texture, where a stored pointer would dangle.
        for (size_t i = produced.size(); i-- > 0;)
            if (FindObjectInInstanceIDMap(produced[i]) != nullptr)
                DeleteObjectInternal(FindObjectInInstanceIDMap(produced[i]));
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
    // Returns null when the object cannot be made, and records nothing in that case. The caller
    // casts the result to the type it asked for.
    Object* Produce(const RuntimeTypeRecord* type)
    {
        Object* object = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            produced.push_back(object->GetInstanceID());
        return object;
    }
    struct Deleter
    {
        void operator()(GfxDeviceGLES* d) const { delete d; }
    };
    std::unique_ptr<GfxDeviceGLES, Deleter> device;
    std::vector<int32_t> produced;
};

TEST_F(LowerResBlitTextureOnGLES, ItsIDNamesTheSurfaceUntilItsCleanupUnbindsIt)
{
    LogCapture capture;
    auto* surface = static_cast<RenderTexture*>(Produce(RenderTexture::GetClassRuntimeType()));
    ASSERT_NE(surface, nullptr);
    RenderTextureDescriptor d;
    d.width = 32;
    d.height = 16;
    surface->SetDescriptor(d);
    ASSERT_TRUE(surface->Create());
    RenderTextureSetActive(surface);
    // Opaque green gives the surface bytes 0, 255, 0, 255 per pixel, which the read-back at the
    // end looks for.
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    const TextureID surfaceID = surface->GetColorSurface()->textureID;
    void* const surfaceName = device->GetNativeTexturePointer(surfaceID);
    ASSERT_NE(surfaceName, nullptr);

    auto* blit = static_cast<LowerResBlitTexture*>(Produce(LowerResBlitTexture::GetClassRuntimeType()));
    ASSERT_NE(blit, nullptr);
    const TextureID blitID = blit->GetTextureID();
    // Two texture IDs now lead to one GL texture: the surface's own ID and the blit texture's.
    device->RegisterNativeTexture(blitID, surfaceName, kTexDim2D);
    blit->SetSize(32, 16);
    EXPECT_EQ(device->GetNativeTexturePointer(blitID), surfaceName);

    // This runs the cleanup under test. The ID stays in the produced list, and TearDown finds no
    // object for it.
    DeleteObjectInternal(blit);
    EXPECT_EQ(device->GetNativeTexturePointer(blitID), nullptr);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(blitID), nullptr);
    // The surface's texture and pixels are still there.
    EXPECT_EQ(device->GetNativeTexturePointer(surfaceID), surfaceName);
    // The surface is made active again so that the read-back takes its pixels and not the back
    // buffer's.
    RenderTextureSetActive(surface);
    std::vector<uint8_t> pixels(32 * 16 * 4);
    ASSERT_TRUE(device->ReadbackPixels(0, 0, 32, 16, pixels.data(), 32, 16, 0, 0));
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
    // The buffer has 32 * 16 * 4 = 2048 bytes, so index 2045 is the green byte of the last pixel,
    // which starts at 2044.
    EXPECT_EQ(pixels[pixels.size() - 3], 255);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
