// The image-conversion natives behind RazezAraruz.ImageConversion: encodes of a texture as new byte
// arrays (null for no texture or a failed encode), a load without a texture logged and false, the
// unreadable texture's ArgumentException, the JPEG quality clamp, and loads through the managed byte
// array; the managed encodes read back by libpng's and TurboJPEG's own decoders, the JPEG quality
// seen in the file's quantisation table against the library's published scaling.
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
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

// The first luminance quantisation value of a JPEG file (its DC step): the first table of the first
// DQT segment, 8- or 16-bit by the segment's precision; -1 when there is none.
int FirstLuminanceStep(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = 2; i + 6 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB)
        {
            const uint8_t info = jpeg[i + 4];
            if ((info & 0x0F) != 0)
                return -1;
            return (info >> 4) == 0 ? jpeg[i + 5] : (jpeg[i + 5] << 8) | jpeg[i + 6];
        }
    return -1;
}

// The JPEG library's scaling of its standard luminance table (DC value 16) for a quality, without
// forcing baseline values: qualities below 1 count as 1.
int ExpectedLuminanceStep(int quality)
{
    quality = std::max(quality, 1);
    const long scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    return static_cast<int>(std::clamp((16L * scale + 50L) / 100L, 1L, 32767L));
}

TEST_F(ImageConversionIcalls, TheLibrariesOwnDecodersReadTheEncodesBack)
{
    const int width = 8;
    const int height = 6;
    // A smooth picture, so that the JPEG bounds measure the quality rather than the chroma subsampling.
    ::Texture2D* source = NewTexture("photo", width, height, kTexFormatRGBA32);
    SharedTextureData* data = source->GetSharedData();
    ASSERT_NE(data, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* texel = &data->imageData[(y * width + x) * 4];
            texel[0] = uint8_t(40 + x * 20);
            texel[1] = uint8_t(60 + y * 25);
            texel[2] = uint8_t(120 + x * 5 + y * 5);
            texel[3] = uint8_t(255 - x * 10 - y);
        }
    std::vector<ColorRGBA32> pixels(width * height);
    ASSERT_TRUE(Texture2DGetPixels32(*source, 0, pixels.data(), width * height));
    // Row 0 of the texture is its bottom row; a file's first row is the top one.
    auto sourceAt = [&](int x, int fileRow) -> const ColorRGBA32&
    { return pixels[(height - 1 - fileRow) * width + x]; };

    // PNG through libpng's reader: every channel of every pixel, alpha included.
    const std::vector<uint8_t> png = Bytes(ImageConversion::EncodeToPNG(Managed(source)));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0) << image.message;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(image.width, static_cast<png_uint_32>(width));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(height));
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr), 0) << image.message;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* d = &decoded[(y * width + x) * 4];
            const ColorRGBA32& c = sourceAt(x, y);
            EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3]}), (std::vector<int>{c.r, c.g, c.b, c.a}))
                << x << "," << y;
        }

    // JPEG through TurboJPEG: the short form at 75, a quality below the range and one above it. Each
    // file's quantisation shows the quality used; the decoded size is the texture's, and each colour
    // stays within a bound that loosens as the quality drops.
    struct Case
    {
        const char* what;
        scripting::Array* (*encode)(RazezAraruz::Texture2D*);
        int used;
        int tolerance;
    };
    const Case cases[] = {
        {"the short form", [](RazezAraruz::Texture2D* t) { return ImageConversion::EncodeToJPG(t); }, 75, 32},
        {"quality -5", [](RazezAraruz::Texture2D* t) { return ImageConversion::EncodeToJPG(t, -5); }, 0, 160},
        {"quality 120", [](RazezAraruz::Texture2D* t) { return ImageConversion::EncodeToJPG(t, 120); }, 100,
         16},
    };
    tjhandle handle = tjInitDecompress();
    ASSERT_NE(handle, nullptr);
    std::vector<int> worstOf;
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> jpeg = Bytes(c.encode(Managed(source)));
        ASSERT_FALSE(jpeg.empty()) << c.what;
        EXPECT_EQ(FirstLuminanceStep(jpeg), ExpectedLuminanceStep(c.used)) << c.what;
        int w = 0, h = 0, sub = 0, space = 0;
        ASSERT_EQ(tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &w, &h,
                                      &sub, &space),
                  0)
            << c.what << ": " << tjGetErrorStr2(handle);
        EXPECT_EQ(w, width) << c.what;
        EXPECT_EQ(h, height) << c.what;
        std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3));
        ASSERT_EQ(tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), rgb.data(),
                                width, 0, height, TJPF_RGB, 0),
                  0)
            << c.what;
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* d = &rgb[(y * width + x) * 3];
                const ColorRGBA32& p = sourceAt(x, y);
                worst = std::max({worst, std::abs(d[0] - p.r), std::abs(d[1] - p.g), std::abs(d[2] - p.b)});
            }
        EXPECT_LE(worst, c.tolerance) << c.what;
        worstOf.push_back(worst);
    }
    tjDestroy(handle);
    // The clamped qualities are the ends of the range: the lowest loses most, the highest least.
    ASSERT_EQ(worstOf.size(), 3u);
    EXPECT_GT(worstOf[1], worstOf[0]);
    EXPECT_LE(worstOf[2], worstOf[0]);
    // The quality scaling itself, against the library's documented points.
    EXPECT_EQ(ExpectedLuminanceStep(50), 16);
    EXPECT_EQ(ExpectedLuminanceStep(100), 1);
}
} // namespace
