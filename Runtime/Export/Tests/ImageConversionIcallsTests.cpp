// The image-conversion natives behind RazezAraruz.ImageConversion: encodes of a texture as new byte
// arrays (null for no texture or a failed encode), a load without a texture logged and false, the
// unreadable texture's ArgumentException, the JPEG quality clamp, and loads through the managed byte
// array.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageEncode.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
using enginetests::EngineTest;
using RazezAraruz::ImageConversion;

class ImageConversionIcalls : public EngineTest
{
protected:
    ::Texture2D* NewTexture(const char* name, int width, int height, TextureFormat format)
    {
        auto* texture = static_cast<::Texture2D*>(NewObjectOfType(::Texture2D::GetClassRuntimeType()));
        EXPECT_NE(texture, nullptr);
        DestroyAtTearDown(texture->GetInstanceID());
        texture->SetName(name);
        EXPECT_TRUE(texture->InitTexture(width, height, format, 0, 1, -1));
        if (SharedTextureData* data = texture->GetSharedData())
            for (size_t i = 0; i < data->imageData.size(); ++i)
                data->imageData[i] = uint8_t(i * 13 + 5);
        return texture;
    }
    static RazezAraruz::Texture2D* Managed(::Texture2D* texture)
    {
        return static_cast<RazezAraruz::Texture2D*>(ManagedObjectForNative(texture));
    }
    static std::vector<uint8_t> Bytes(scripting::Array* array)
    {
        const uint8_t* data = scripting::ArrayData<std::uint8_t>(array);
        return std::vector<uint8_t>(data, data + scripting::ArrayLength(array));
    }
    static scripting::Array* ManagedBytes(const std::vector<uint8_t>& bytes)
    {
        scripting::Array* array = scripting::ArrayNew(scripting::ByteClass(), bytes.size(), nullptr);
        if (!bytes.empty())
            std::memcpy(scripting::ArrayData<std::uint8_t>(array), bytes.data(), bytes.size());
        return array;
    }
};

TEST_F(ImageConversionIcalls, TheCallsAreRegisteredNatives)
{
    for (const char* text :
         {"RazezAraruz.ImageConversion::EncodeToPNG(RazezAraruz.Texture2D)",
          "RazezAraruz.ImageConversion::EncodeToJPG(RazezAraruz.Texture2D,System.Int32)",
          "RazezAraruz.ImageConversion::LoadImage(RazezAraruz.Texture2D,System.Byte[],System.Boolean)"})
        EXPECT_NE(scripting::InternalCallLookup(text), nullptr) << text;
}

TEST_F(ImageConversionIcalls, EncodesAreTheEncodersBytesAndLoadBackThroughTheManagedArray)
{
    ::Texture2D* source = NewTexture("source", 6, 5, kTexFormatRGBA32);
    scripting::Array* png = ImageConversion::EncodeToPNG(Managed(source));
    ASSERT_NE(png, nullptr);
    const ImageEncodeResult direct = EncodeTo(*source, kImageEncodePNG, 0);
    EXPECT_EQ(Bytes(png), std::vector<uint8_t>(direct.bytes.begin(), direct.bytes.end()));

    ::Texture2D* target = NewTexture("target", 2, 2, kTexFormatRGB24);
    EXPECT_TRUE(ImageConversion::LoadImage(Managed(target), png, true));
    EXPECT_EQ(target->GetDataWidth(), 6);
    EXPECT_EQ(target->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_FALSE(target->IsReadable());
    std::vector<ColorRGBA32> a(30), b(30);
    ASSERT_TRUE(Texture2DGetPixels32(*source, 0, a.data(), 30));
    ASSERT_TRUE(Texture2DGetPixels32(*target, 0, b.data(), 30));
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(ColorRGBA32) * 30), 0);

    // The short form: not marked non-readable. Bytes that do not decode: the placeholder, false.
    ::Texture2D* other = NewTexture("other", 2, 2, kTexFormatRGB24);
    LogCapture capture;
    EXPECT_FALSE(ImageConversion::LoadImage(Managed(other), ManagedBytes({'G', 'I', 'F', '8'})));
    EXPECT_EQ(other->GetDataWidth(), kImagePlaceholderSize);
    EXPECT_TRUE(other->IsReadable());
    EXPECT_FALSE(ImageConversion::LoadImage(Managed(other), nullptr));
    EXPECT_EQ(other->GetDataWidth(), kImagePlaceholderSize);
}

TEST_F(ImageConversionIcalls, JpegQualityIsClampedAndTheShortFormUsesSeventyFive)
{
    ::Texture2D* texture = NewTexture("photo", 16, 16, kTexFormatRGB24);
    struct Case
    {
        int32_t asked;
        int used;
    };
    const Case cases[] = {{-5, 0}, {250, 100}, {40, 40}};
    for (const Case& c : cases)
    {
        scripting::Array* jpg = ImageConversion::EncodeToJPG(Managed(texture), c.asked);
        ASSERT_NE(jpg, nullptr) << c.asked;
        const ImageEncodeResult direct = EncodeTo(*texture, kImageEncodeJPG, c.used);
        EXPECT_EQ(Bytes(jpg), std::vector<uint8_t>(direct.bytes.begin(), direct.bytes.end())) << c.asked;
    }
    const ImageEncodeResult at75 = EncodeTo(*texture, kImageEncodeJPG, 75);
    EXPECT_EQ(Bytes(ImageConversion::EncodeToJPG(Managed(texture))),
              std::vector<uint8_t>(at75.bytes.begin(), at75.bytes.end()));
}

TEST_F(ImageConversionIcalls, NoTextureGivesNullAndAnUnreadableOneRaisesNamingIt)
{
    EXPECT_EQ(ImageConversion::EncodeToPNG(nullptr), nullptr);
    EXPECT_EQ(ImageConversion::EncodeToJPG(nullptr, 50), nullptr);
    ::Texture2D* locked = NewTexture("locked-photo", 4, 4, kTexFormatRGBA32);
    locked->SetIsReadable(false);
    for (int kind = 0; kind < 2; ++kind)
    {
        ScriptingExceptionPtr raised = enginetests::CatchManaged(
            [&]
            {
                if (kind == 0)
                    ImageConversion::EncodeToPNG(Managed(locked));
                else
                    ImageConversion::EncodeToJPG(Managed(locked), 50);
            });
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.ArgumentException");
        EXPECT_EQ(
            enginetests::ExceptionMessage(raised),
            "Texture 'locked-photo' is not readable, the texture memory can not be accessed from scripts. "
            "You can make the texture readable in the Texture Import Settings.");
    }
    // No texture to load into (none, or a destroyed one): a logged error and false, nothing raised.
    ::Texture2D* gone = NewTexture("gone", 2, 2, kTexFormatRGB24);
    scripting::Object* goneWrapper = Managed(gone);
    DestroyObjectImmediately(gone, true);
    scripting::Array* png = ImageConversion::EncodeToPNG(Managed(NewTexture("some", 2, 2, kTexFormatRGB24)));
    ASSERT_NE(png, nullptr);
    for (scripting::Object* texture : {static_cast<scripting::Object*>(nullptr), goneWrapper})
    {
        LogCapture capture;
        bool loaded = true;
        ScriptingExceptionPtr raised = enginetests::CatchManaged(
            [&] { loaded = ImageConversion::LoadImage(static_cast<RazezAraruz::Texture2D*>(texture), png, false); });
        EXPECT_EQ(raised, nullptr);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(capture.Count("LoadImage: there is no texture to load the image into"), 1u);
    }
}

TEST_F(ImageConversionIcalls, AFailedEncodeIsNullAndADxtTextureLoadsUncompressed)
{
    ::Texture2D* dxt = NewTexture("blocky", 8, 8, kTexFormatDXT5);
    LogCapture capture;
    EXPECT_EQ(ImageConversion::EncodeToPNG(Managed(dxt)), nullptr);
    EXPECT_EQ(ImageConversion::EncodeToJPG(Managed(dxt), 90), nullptr);
    EXPECT_EQ(
        capture.Count("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed "
                      "texture formats."),
        2u);
    ::Texture2D* source = NewTexture("source", 4, 4, kTexFormatRGB24);
    scripting::Array* jpg = ImageConversion::EncodeToJPG(Managed(source), 90);
    ASSERT_NE(jpg, nullptr);
    EXPECT_TRUE(ImageConversion::LoadImage(Managed(dxt), jpg, false));
    EXPECT_EQ(dxt->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(dxt->GetDataWidth(), 4);
}
} // namespace
