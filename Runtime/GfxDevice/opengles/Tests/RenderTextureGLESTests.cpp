// Render textures on the OpenGL ES device: 2D, Cube and multisampled textures are created with
// storage, made active, cleared and read back (the multisampled one through its resolve).
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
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
} // namespace
