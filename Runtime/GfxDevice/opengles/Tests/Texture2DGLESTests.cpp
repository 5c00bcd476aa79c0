// 2D textures on the OpenGL ES device: a texture's upload drawn back through the blit program (also
// after a non-readable texture dropped its pixels), and ReadPixels from a cleared back buffer with
// a rectangle that starts left of the target and from a render texture into rows at an offset.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Math/Color.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// A 4 x 4 texture stretched over 32 x 32 pixels gives each texel a block of 8 x 8, so its centre
// pixel can be compared exactly.
constexpr int kSize = 32;

// Each test runs inside one open frame of a 32 x 32 device that has been installed as the global
// one. Objects the tests produce, the render texture included, are listed in produced and live
// until TearDown deletes them.
class Texture2DOnGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Other suites of this program leave the texture-ID pool's storage made (their warm-up); the
        // release after this test's last texture frees it.
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        // The tables come first, then the class registrations, and the types are initialised once
        // all four classes are in; only then can Make() produce a texture from its runtime type.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        InitializeAllRuntimeTypes();
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), kSize, kSize));
        SetGfxDevice(device.get());
        device->BeginFrame();
        // The clipping test reads this opaque red back, so changing the colour changes what it
        // expects.
        device->Clear(kGLClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }
    void TearDown() override
    {
        // Objects are deleted while the device is still installed and its frame open. The global
        // pointer is cleared before the device is destroyed, so it never points at a dead one. The
        // null check covers an assertion that stopped SetUp early, since gtest runs TearDown even
        // then.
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
    Texture2D* Make(int width, int height)
    {
        Object* object = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        // Recorded before InitTexture, so a texture whose initialisation fails is deleted as well.
        produced.push_back(object);
        Texture2D* texture = static_cast<Texture2D*>(object);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1));
        return texture;
    }
    std::vector<uint8_t> Frame()
    {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSize, kSize, pixels.data(), kSize, kSize, 0, 0));
        return pixels;
    }

    std::unique_ptr<GfxDeviceGLES> device;
    std::vector<Object*> produced;
};

// Texel (x, y): red x * 80, green y * 80, blue 255 on even cells.
void FillPattern(Texture2D& texture)
{
    // The pattern goes into the shared pixel data, which a non-readable texture loses on upload,
    // so it must be written before UploadTexture(). Texel (2, 1) becomes 160, 80, 0, 255.
    uint8_t* texels = texture.GetSharedData()->imageData.data();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* t = texels + size_t(y * 4 + x) * 4;
            t[0] = uint8_t(x * 80);
            t[1] = uint8_t(y * 80);
            t[2] = uint8_t((x + y) % 2 == 0 ? 255 : 0);
            t[3] = 255;
        }
}

TEST_F(Texture2DOnGLES, AnUploadedTextureDrawsItsTexelsAndANonReadableOneKeepsNoPixels)
{
    for (bool readable : {true, false})
    {
        Texture2D* texture = Make(4, 4);
        FillPattern(*texture);
        texture->SetIsReadable(readable);
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        EXPECT_EQ(texture->GetSharedData() != nullptr, readable);
        EXPECT_EQ(LookUpTextureByID(texture->GetTextureID()), texture);
        const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device->BlitTexture(texture->GetTextureID(), whole, false);
        const std::vector<uint8_t> frame = Frame();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Reads the centre of the texel's 8 x 8 block, away from its edges: texel (3, 2)
                // is looked up at pixel (28, 20) and must be 240, 160, 0.
                const uint8_t* p = &frame[(size_t(y * 8 + 4) * kSize + size_t(x * 8 + 4)) * 4];
                EXPECT_EQ(p[0], x * 80) << x << "," << y << " readable " << readable;
                EXPECT_EQ(p[1], y * 80) << x << "," << y;
                EXPECT_EQ(p[2], (x + y) % 2 == 0 ? 255 : 0) << x << "," << y;
            }
    }
}

TEST_F(Texture2DOnGLES, ReadPixelsClipsARectangleThatStartsLeftOfTheTarget)
{
    Texture2D* texture = Make(16, 4);
    std::memset(texture->GetSharedData()->imageData.data(), 0, 16 * 4 * 4);
    // Source columns -10 to 89 are cut to the target, but the destination does not move along with
    // the cut: writing starts at column 4, not 14, and stops at the texture's last column, 15. The
    // two rows land in rows 1 and 2.
    ASSERT_TRUE(Texture2DReadPixels(*texture, 0, -10, 0, 100, 2, 4, 1, false, false));
    const uint8_t* data = texture->GetSharedData()->imageData.data();
    for (int x = 0; x < 16; ++x)
    {
        const uint8_t* row1 = data + size_t(1 * 16 + x) * 4;
        const bool written = x >= 4;
        EXPECT_EQ(row1[0], written ? 255 : 0) << x;
        EXPECT_EQ(row1[3], written ? 255 : 0) << x;
        EXPECT_EQ(data[size_t(x) * 4], 0) << "row 0 is not read into";
        EXPECT_EQ(data[size_t(3 * 16 + x) * 4], 0) << "row 3 is past the rectangle";
    }
}
// From a render texture: whole rows land in place at their row offset, a narrower rectangle at its
// column and row; nothing outside the rectangle is written.
TEST_F(Texture2DOnGLES, ReadPixelsFromARenderTextureLandsAtTheDestinationOffset)
{
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    produced.push_back(object);
    auto* target = static_cast<RenderTexture*>(object);
    RenderTextureDescriptor desc;
    desc.width = 16;
    desc.height = 4;
    target->SetDescriptor(desc);
    ASSERT_TRUE(target->Create());
    RenderTextureSetActive(target);
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    // The first case fills rows 2 to 5 completely; the second fills columns 3 to 11 of rows 1 to
    // 4.
    const struct
    {
        int width, destX, destY;
    } cases[] = {{16, 0, 2}, {9, 3, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.destX);
        Texture2D* texture = Make(16, 8);
        std::memset(texture->GetSharedData()->imageData.data(), 0, 16 * 8 * 4);
        ASSERT_TRUE(Texture2DReadPixels(*texture, 0, 0, 0, c.width, 4, c.destX, c.destY, false, false));
        const uint8_t* data = texture->GetSharedData()->imageData.data();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const bool inside = x >= c.destX && x < c.destX + c.width && y >= c.destY && y < c.destY + 4;
                const uint8_t* p = data + size_t(y * 16 + x) * 4;
                EXPECT_EQ(p[1], inside ? 255 : 0) << x << "," << y;
                // Red has to stay 0 inside the rectangle too: the back buffer is red, so a read
                // from it instead of the green render texture would show here.
                EXPECT_EQ(p[0], 0) << x << "," << y;
            }
    }
    // The target is deselected before TearDown deletes it, so the active render texture does not
    // outlive its object.
    RenderTextureSetActive(nullptr);
}
} // namespace
