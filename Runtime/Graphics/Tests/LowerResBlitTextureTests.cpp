// The lower-resolution blit texture and the screen manager's one instance of it: made once and kept,
// made again only when the one it held is gone; what it answers as a texture; its cleanup unbinding
// the surface from its texture ID; its class in the registry with a factory.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
// Records the unbinding calls; the base then clears the table entry as any device does.
class BindingRecordingDevice final : public TextureRecordingDevice
{
public:
    void UnregisterNativeTexture(TextureID id) override
    {
        unregistered.push_back(id);
        TextureRecordingDevice::UnregisterNativeTexture(id);
    }
    std::vector<TextureID> unregistered;
};

class FixedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 360; }
};

class LowerResBlitTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ASSERT_TRUE(RegisterLowerResBlitTextureClass("Core"));
        InitializeAllRuntimeTypes();
        SetGfxDevice(&bindingDevice);
    }
    void TearDown() override
    {
        ScreenManagerReleaseLowerResBlitTexture(screen);
        ClearGlobalTextureMap(); // the chunks the bindings made
        TextureTest::TearDown();
    }

    BindingRecordingDevice bindingDevice;
    FixedScreen screen;
};

TEST_F(LowerResBlitTextureTest, TheScreenManagerMakesItOnceAndKeepsIt)
{
    LowerResBlitTexture* texture = ScreenManagerGetLowerResBlitTexture(screen);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(ScreenManagerGetLowerResBlitTexture(screen), texture);
    EXPECT_EQ(ScreenManagerGetLowerResBlitTexture(screen), texture);
    EXPECT_TRUE(texture->Is<LowerResBlitTexture>());
    EXPECT_NE(texture->GetInstanceID(), kInstanceIDNone);
    EXPECT_EQ(InstanceIDMapFind(texture->GetInstanceID()), texture);
    EXPECT_NE(texture->GetTextureID(), kNoTextureID);
    EXPECT_EQ(texture->GetHideFlags(), kLowerResBlitTextureHideFlags);
    EXPECT_EQ(texture->GetMemoryLabel().identifier, kMemBaseObject.identifier);

    // Another screen manager (a copy made before) keeps its own.
    FixedScreen other;
    LowerResBlitTexture* second = ScreenManagerGetLowerResBlitTexture(other);
    EXPECT_NE(second, texture);
    ScreenManagerReleaseLowerResBlitTexture(other);
    EXPECT_EQ(ScreenManagerGetLowerResBlitTexture(screen), texture);
}

TEST_F(LowerResBlitTextureTest, AfterItsTextureIsGoneTheNextRequestMakesANewOne)
{
    struct Case
    {
        const char* name;
        bool releasedByTheScreenManager; // else destroyed elsewhere (the engine's clean-up)
    };
    for (const Case c : {Case{"released", true}, Case{"destroyed elsewhere", false}})
    {
        SCOPED_TRACE(c.name);
        LowerResBlitTexture* texture = ScreenManagerGetLowerResBlitTexture(screen);
        ASSERT_NE(texture, nullptr);
        const int32_t id = texture->GetInstanceID();
        if (c.releasedByTheScreenManager)
            ScreenManagerReleaseLowerResBlitTexture(screen);
        else
            DeleteObjectInternal(texture);
        EXPECT_EQ(InstanceIDMapFind(id), nullptr);
        LowerResBlitTexture* next = ScreenManagerGetLowerResBlitTexture(screen);
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next->GetInstanceID(), id);
        EXPECT_EQ(ScreenManagerGetLowerResBlitTexture(screen), next);
    }
    // Releasing twice, or with nothing made, does nothing.
    ScreenManagerReleaseLowerResBlitTexture(screen);
    ScreenManagerReleaseLowerResBlitTexture(screen);
}

TEST_F(LowerResBlitTextureTest, ItAnswersItsSizeAsA2DTextureAndLeavesTheDeviceTextureAlone)
{
    LowerResBlitTexture* texture = ScreenManagerGetLowerResBlitTexture(screen);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 0);
    EXPECT_EQ(texture->GetDataHeight(), 0);
    texture->SetSize(320, 180);
    texture->SetStoredTexelSize(1.0f / 320.0f, 1.0f / 180.0f);
    EXPECT_EQ(texture->GetDataWidth(), 320);
    EXPECT_EQ(texture->GetDataHeight(), 180);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);

    // Materials bind it as a 2D texture of the surface's size under its own texture ID.
    TextureBindingInfo binding;
    GetTextureBindingInfo(binding, texture, true);
    EXPECT_EQ(binding.textureID, texture->GetTextureID());
    EXPECT_EQ(binding.dimension, kTexDim2D);
    EXPECT_EQ(binding.width, 320);
    EXPECT_EQ(binding.height, 180);
    EXPECT_FLOAT_EQ(binding.texelWidth, 1.0f / 320.0f);
    EXPECT_FLOAT_EQ(binding.texelHeight, 1.0f / 180.0f);

    // Settings, uploads and unloads never reach the device: the surface's texture is not its own.
    texture->ApplySettings();
    TextureSetFilterMode(*texture, kTexFilterPoint);
    texture->UploadToGfxDevice();
    texture->UnloadFromGfxDevice(true);
    ReloadAllTextures(true, true, true);
    EXPECT_TRUE(bindingDevice.settings.empty());
    EXPECT_TRUE(bindingDevice.uploads.empty());
    EXPECT_TRUE(bindingDevice.deleted.empty());
    EXPECT_TRUE(bindingDevice.unregistered.empty());

    uint8_t pixels[4 * 4] = {};
    ImageReference image;
    image.data = pixels;
    image.width = 2;
    image.height = 2;
    image.rowBytes = 8;
    image.format = kTexFormatRGBA32;
    EXPECT_FALSE(texture->ExtractImage(image, 0, 0));
}

TEST_F(LowerResBlitTextureTest, CleanupUnbindsTheSurfaceFromItsTextureID)
{
    struct Case
    {
        const char* name;
        bool withDevice;
    };
    // A stand-in for the surface's device record; never dereferenced.
    int surfaceRecord = 0;
    for (const Case c : {Case{"with a device", true}, Case{"without a device", false}})
    {
        SCOPED_TRACE(c.name);
        bindingDevice.unregistered.clear();
        SetGfxDevice(c.withDevice ? &bindingDevice : nullptr);
        LowerResBlitTexture* texture = ScreenManagerGetLowerResBlitTexture(screen);
        ASSERT_NE(texture, nullptr);
        const TextureID id = texture->GetTextureID();
        // What the platform's presentation path does: the ID names the surface's texture.
        GetGlobalTextureMap().UpdateResource(id, &surfaceRecord);
        ScreenManagerReleaseLowerResBlitTexture(screen);
        EXPECT_EQ(GetGlobalTextureMap().GetResource(id), nullptr);
        if (c.withDevice)
        {
            EXPECT_EQ(bindingDevice.unregistered, std::vector<TextureID>{id});
        }
        else
        {
            EXPECT_TRUE(bindingDevice.unregistered.empty());
        }
        EXPECT_TRUE(bindingDevice.deleted.empty()) << "the surface's texture is not deleted";
    }
    SetGfxDevice(&bindingDevice);
}

TEST_F(LowerResBlitTextureTest, TheRegistryKnowsItsClassAndItsFactoryMakesOne)
{
    const RuntimeTypeRecord* type = FindRuntimeTypeByID(kLowerResBlitTextureClassID);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, LowerResBlitTexture::GetClassRuntimeType());
    EXPECT_STREQ(type->className, "LowerResBlitTexture");
    EXPECT_EQ(FindRuntimeTypeByName("LowerResBlitTexture"), type);
    EXPECT_TRUE(type->IsDerivedFrom(Texture::GetClassRuntimeType()));
    EXPECT_FALSE(type->isAbstract);
    ASSERT_NE(type->factory, nullptr);

    Object* object =
        ProduceObjectFromType(Texture::GetClassRuntimeType(), type, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    produced.push_back(object);
    EXPECT_EQ(object->GetRuntimeType(), type);
    EXPECT_NE(object->GetInstanceID(), kInstanceIDNone);
    EXPECT_TRUE(object->SkipsDependencyTracking());
    EXPECT_NE(static_cast<Texture*>(object)->GetTextureID(), kNoTextureID);
}

} // namespace
