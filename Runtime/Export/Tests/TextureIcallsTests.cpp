// RazezAraruz.Texture and Texture2D through their managed members: construction makes the engine
// texture, the sampler settings and pixels cross unchanged, Apply uploads, and script-given values
// that the data cannot take are refused with the engine's errors.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using ManagedTexture2D = RazezAraruz::Texture2D;

// The fixture puts a null device under the managed texture members, so textures can be made and
// uploaded without a graphics API. The fixtures further down derive from it and add their
// capabilities on top, calling this SetUp first and this TearDown last.
class TextureIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The base TearDown destroys the registered textures, so the device has to stay installed
        // until it returns. The ID map is reset after that, when no registered texture of the test
        // is left to use it.
        EngineTest::TearDown();
        SetGfxDevice(nullptr);
        // The texture-ID map keeps its pages once made; they go with the test.
        ResetTextureGlobalState();
    }
    // Makes a wrapper, runs the constructor with a format, and registers the engine texture for
    // destruction. If the constructor raises, the exception leaves from here before anything is
    // registered, which the test with width -1 relies on.
    ManagedTexture2D* NewTexture(int width, int height, int format, bool mips)
    {
        auto* wrapper =
            static_cast<ManagedTexture2D*>(scripting::ObjectNew(ManagedTexture2D::ManagedClass()));
        wrapper->ConstructWithFormat(width, height, format, mips);
        ::Texture2D* native = Native(wrapper);
        if (native != nullptr)
            DestroyAtTearDown(native->GetInstanceID());
        return wrapper;
    }
    GfxDeviceNull device;
    // Raises for a wrapper with no engine texture and gives null for an engine object of another
    // kind. Tests that expect no engine texture therefore ask NativePtrFromManagedObject instead,
    // which answers null.
    static ::Texture2D* Native(ManagedTexture2D* wrapper)
    {
        Object* object = ManagedRefToNativeOrThrow(ScriptingObjectPtr(wrapper));
        return object != nullptr && object->Is<::Texture2D>() ? static_cast<::Texture2D*>(object) : nullptr;
    }
};

TEST_F(TextureIcalls, ConstructionMakesTheEngineTextureWithItsFormatAndMips)
{
    ManagedTexture2D* texture = NewTexture(16, 8, kTexFormatRGB24, true);
    ::Texture2D* native = Native(texture);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(texture->get_width(), 16);
    EXPECT_EQ(texture->get_height(), 8);
    EXPECT_EQ(texture->get_format(), kTexFormatRGB24);
    // The chain is counted from the larger side: 16x8, 8x4, 4x2, 2x1 and 1x1 make five levels.
    EXPECT_EQ(texture->get_mipmapCount(), 5);
    EXPECT_TRUE(texture->get_isReadable());
    EXPECT_EQ(texture->get_dimension(), 2);
    const RazezAraruz::Vector2 texel = texture->get_texelSize();
    EXPECT_FLOAT_EQ(texel.x, 1.0f / 16.0f);
}

TEST_F(TextureIcalls, SettingsCrossToTheEngineTexture)
{
    ManagedTexture2D* texture = NewTexture(4, 4, kTexFormatRGBA32, false);
    texture->set_filterMode(kTexFilterPoint);
    texture->set_wrapMode(kTexWrapClamp);
    texture->set_anisoLevel(6);
    texture->set_mipMapBias(-0.5f);
    const GLTextureSettings& settings = Native(texture)->GetSettings();
    EXPECT_EQ(settings.m_FilterMode, kTexFilterPoint);
    // The test sets the combined wrap mode but checks the V axis of the engine settings, so the
    // value must have reached the fields kept for the separate axes.
    EXPECT_EQ(settings.m_WrapV, kTexWrapClamp);
    EXPECT_EQ(settings.m_Aniso, 6);
    EXPECT_EQ(texture->get_mipMapBias(), -0.5f);
    EXPECT_EQ(texture->get_wrapMode(), kTexWrapClamp);
    // This setting belongs to the class and not to a texture. It is moved from 2 to 1 before the
    // bad value 7 is tried, so reading 1 afterwards shows that 7 was dropped and the last accepted
    // value kept.
    RazezAraruz::Texture::set_anisotropicFiltering(2);
    EXPECT_EQ(RazezAraruz::Texture::get_anisotropicFiltering(), 2);
    RazezAraruz::Texture::set_anisotropicFiltering(1);
    LogCapture capture;
    RazezAraruz::Texture::set_anisotropicFiltering(7);
    EXPECT_EQ(capture.Count("is not a filtering mode"), 1u);
    EXPECT_EQ(RazezAraruz::Texture::get_anisotropicFiltering(), 1);
}

TEST_F(TextureIcalls, PixelsCrossBothWaysAndApplyCanDropReadability)
{
    ManagedTexture2D* texture = NewTexture(2, 2, kTexFormatRGBA32, false);
    // Pixel (1, 0) is element 1 of the array that GetPixels32 returns, since rows run along x
    // first. Blue 0.5 becomes 0.5 x 255 = 127.5, stored as 128, and reads back as about 0.502,
    // hence the tolerance of one step.
    texture->SetPixel(1, 0, RazezAraruz::Color{1.0f, 0.0f, 0.5f, 1.0f});
    const RazezAraruz::Color read = texture->GetPixel(1, 0);
    EXPECT_EQ(read.r, 1.0f);
    EXPECT_NEAR(read.b, 0.5f, 1.0f / 255.0f);
    scripting::Array* colors = texture->GetPixels32(0);
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(scripting::ArrayLength(colors), 4u);
    const auto* pixels = static_cast<const RazezAraruz::Color32*>(scripting::ArrayElementAddress(colors, 0));
    EXPECT_EQ(pixels[1].r, 255);
    EXPECT_EQ(pixels[1].b, 128);
    texture->SetPixels32(colors, 0);
    // The second argument gives up the readable copy after the upload: the shared data is gone
    // from here on, so the checks of pixel values have to come before this line.
    texture->Apply(false, true);
    EXPECT_FALSE(texture->get_isReadable());
    EXPECT_EQ(Native(texture)->GetSharedData(), nullptr);
    LogCapture capture;
    // The refusal is tried twice to show that it does not depend on being the first. The capture
    // stays empty because the failure travels as an exception alone.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ScriptingExceptionPtr raised = CatchManaged([&] { texture->GetPixels32(0); });
        EXPECT_EQ(ExceptionClassName(raised), "RazezAraruz.DurezException");
        EXPECT_NE(ExceptionMessage(raised).find(
                      "is not readable, the texture memory can not be accessed from scripts"),
                  std::string::npos);
    }
    EXPECT_TRUE(capture.entries().empty()) << "raised, not logged";
}

TEST_F(TextureIcalls, ScriptValuesTheDataCannotTakeAreRefused)
{
    ManagedTexture2D* texture = NewTexture(2, 2, kTexFormatRGBA32, false);
    LogCapture capture;
    scripting::Exception* exception = nullptr;
    scripting::Array* three =
        scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Color32>::Get(), 3, &exception);
    ASSERT_NE(three, nullptr);
    texture->SetPixels32(three, 0);
    EXPECT_EQ(capture.Count("SetPixels32 called with invalid number of pixels in the array"), 1u);
    // The texture has one level, so level 0 is the only one to read. Level 5 and level 1 both give
    // null; the second count uses the shorter text and so takes in both messages, making two.
    EXPECT_EQ(texture->GetPixels32(5), nullptr);
    EXPECT_EQ(capture.Count("GetPixels32 failed: invalid miplevel, must be between 0 and 1"), 1u);
    EXPECT_EQ(texture->GetPixels32(1), nullptr) << "the level equal to the mip count";
    EXPECT_EQ(capture.Count("GetPixels32 failed: invalid miplevel"), 2u);
    // A refused resize answers false and leaves the texture with its old size, which the width of
    // 2 confirms. A refused construction has no return value to use and raises instead.
    EXPECT_FALSE(texture->Resize(16385, 4));
    EXPECT_EQ(capture.Count("Texture has out of range width / height"), 1u);
    EXPECT_EQ(texture->get_width(), 2);
    ScriptingExceptionPtr raised = CatchManaged([&] { NewTexture(-1, 4, kTexFormatRGBA32, false); });
    EXPECT_EQ(ExceptionClassName(raised), "RazezAraruz.DurezException");
}
// Reading back: the raw bytes, a block of a level and a whole level; a texture that is no longer
// readable gives an empty byte array (logged) and raises on GetPixels; sizes past 32 bits, or past
// the level, give null.
TEST_F(TextureIcalls, RawBytesAndBlocksReadBackAndUnreadableTexturesRefuse)
{
    // 8x2 with a mip chain has four levels: 8x2, 4x1, 2x1 and 1x1.
    ManagedTexture2D* texture = NewTexture(8, 2, kTexFormatRGBA32, true);
    texture->SetPixel(0, 0, RazezAraruz::Color{1.0f, 0.0f, 0.0f, 1.0f});
    ::Texture2D* native = Native(texture);
    // This reference points into data that Apply(false, true) drops further down, so it may be
    // used just in the part before that call.
    const SharedTextureData& data = *native->GetSharedData();
    scripting::Array* raw = texture->GetRawTextureData();
    ASSERT_NE(raw, nullptr);
    // The images of the mip chain, without the storage's spare bytes: what LoadRawTextureData takes.
    const size_t imageBytes = size_t(data.completeImageSize) * size_t(data.imageCount);
    // The storage must be larger than the images for this to prove anything: otherwise returning
    // the whole of it would also give the right length.
    ASSERT_LT(imageBytes, data.imageData.size());
    ASSERT_EQ(scripting::ArrayLength(raw), imageBytes);
    EXPECT_EQ(std::memcmp(scripting::ArrayElementAddress(raw, 0), data.imageData.data(), imageBytes), 0);
    EXPECT_TRUE(texture->LoadRawTextureData(raw));

    scripting::Array* top = texture->GetPixelsTop();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(scripting::ArrayLength(top), 16u);
    EXPECT_EQ(static_cast<const RazezAraruz::Color*>(scripting::ArrayElementAddress(top, 0))->r, 1.0f);
    scripting::Array* level3 = texture->GetPixelsOfLevel(3);
    ASSERT_NE(level3, nullptr);
    EXPECT_EQ(scripting::ArrayLength(level3), 1u) << "8 x 2 at level 3 is a block of 1 x 1";
    // The block starts at x = 2 and is 3 wide and 2 high, so it covers columns 2 to 4 of both rows
    // and yields 3 x 2 = 6 colours.
    ASSERT_NE(texture->GetPixelsBlock(2, 0, 3, 2, 0), nullptr);
    EXPECT_EQ(scripting::ArrayLength(texture->GetPixelsBlock(2, 0, 3, 2, 0)), 6u);
    LogCapture capture;
    // 65536 x 65536 is 2 to the power 32, which wraps to 0 in 32 bits. Getting null, and not an
    // empty array, shows that the wrapped product is not taken for the size.
    EXPECT_EQ(texture->GetPixelsBlock(0, 0, 65536, 65536, 0), nullptr) << "the pixel count overflows";
    EXPECT_EQ(texture->GetPixelsBlock(0, 0, 9, 1, 0), nullptr);
    EXPECT_EQ(capture.Count("GetPixels block of 9x1 is larger than mip level 0 (8x2)"), 1u);

    // After the readable copy is dropped the two reads answer differently: GetRawTextureData logs
    // and returns an empty array, while GetPixels raises. Callers of the first therefore have to
    // test the length and not for null.
    texture->Apply(false, true);
    scripting::Array* none = texture->GetRawTextureData();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(scripting::ArrayLength(none), 0u);
    EXPECT_EQ(
        capture.Count("Texture needs to be marked as Read/Write to be able to GetRawTextureData in player"),
        1u);
    ScriptingExceptionPtr raised = CatchManaged([&] { texture->GetPixelsTop(); });
    EXPECT_EQ(ExceptionClassName(raised), "RazezAraruz.DurezException");
    EXPECT_NE(
        ExceptionMessage(raised).find("is not readable, the texture memory can not be accessed from scripts"),
        std::string::npos);
}

// The classic constructors all come to the full one: the graphics format of the classic format in
// the colour space `linear` asks for, the mip chain as asked, and a refused size raising
// DurezException with no engine texture left behind.
TEST_F(TextureIcalls, ClassicTexture2DConstructorsChooseColourSpaceAndMipChain)
{
    // Expected values for each constructor. The mip counts follow from the larger side: 4x4 gives
    // 3, 8x2 gives 4, 16x16 gives 5, and it is 1 where no chain is asked for. A colour space of 1
    // means sRGB and 0 linear.
    const struct
    {
        const char* what;
        std::function<void(ManagedTexture2D*)> construct;
        int format, mips, colorSpace;
    } cases[] = {
        {"(w, h): RGBA32, mips, sRGB", [](ManagedTexture2D* t) { t->Construct(4, 4); }, kTexFormatRGBA32, 3,
         1},
        {"(w, h, format, no mips)",
         [](ManagedTexture2D* t) { t->ConstructWithFormat(4, 4, kTexFormatRGB24, false); }, kTexFormatRGB24,
         1, 1},
        {"(w, h, format, no mips, linear)",
         [](ManagedTexture2D* t) { t->ConstructWithFormatLinear(4, 4, kTexFormatRGBA32, false, true); },
         kTexFormatRGBA32, 1, 0},
        {"(w, h, format, mips, not linear)",
         [](ManagedTexture2D* t) { t->ConstructWithFormatLinear(8, 2, kTexFormatRGBA32, true, false); },
         kTexFormatRGBA32, 4, 1},
        {"full, linear, no native texture",
         [](ManagedTexture2D* t) { t->ConstructFull(16, 16, kTexFormatRGBA32, true, true, nullptr); },
         kTexFormatRGBA32, 5, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // NewTexture is not used here because it runs one fixed constructor; the wrapper is made
        // bare, the row's constructor is run on it, and the result is registered by hand.
        auto* texture =
            static_cast<ManagedTexture2D*>(scripting::ObjectNew(ManagedTexture2D::ManagedClass()));
        c.construct(texture);
        ::Texture2D* native = Native(texture);
        ASSERT_NE(native, nullptr);
        DestroyAtTearDown(native->GetInstanceID());
        EXPECT_EQ(texture->get_format(), c.format);
        EXPECT_EQ(texture->get_mipmapCount(), c.mips);
        EXPECT_EQ(native->GetStoredColorSpace(), c.colorSpace);
        EXPECT_TRUE(texture->get_isReadable());
    }

    // The textures of the loop above are still alive, as they are destroyed at tear-down, so the
    // check compares the number before and after instead of expecting none.
    dynamic_array<Object*> before(kMemTempAlloc);
    FindAllObjectsOfType(::Texture2D::GetClassRuntimeType(), before, ObjectSortMode::kByInstanceID);
    LogCapture capture;
    // Both lambdas are wrapped in std::function by name because a braced list needs elements of
    // one type, and each lambda has a type of its own.
    for (const std::function<void(ManagedTexture2D*)>& refused :
         {std::function<void(ManagedTexture2D*)>([](ManagedTexture2D* t) { t->Construct(-1, 4); }),
          std::function<void(ManagedTexture2D*)>(
              [](ManagedTexture2D* t) { t->ConstructWithFormatLinear(100000, 4, 4, true, true); })})
    {
        auto* texture =
            static_cast<ManagedTexture2D*>(scripting::ObjectNew(ManagedTexture2D::ManagedClass()));
        EXPECT_EQ(ExceptionClassName(CatchManaged([&] { refused(texture); })), "RazezAraruz.DurezException");
        // The wrapper outlives the failed constructor but has no engine texture. The raw lookup is
        // used since Native would raise for it.
        EXPECT_EQ(NativePtrFromManagedObject(ScriptingObjectPtr(texture)), nullptr);
    }
    dynamic_array<Object*> after(kMemTempAlloc);
    FindAllObjectsOfType(::Texture2D::GetClassRuntimeType(), after, ObjectSortMode::kByInstanceID);
    EXPECT_EQ(after.size(), before.size());
}

// The pixel writes, Apply, Resize, ReadPixels and LoadRawTextureData test readability in managed code
// first: the texture's own message (its name in it) rather than the engine's. The reads reach the
// engine, which answers with its own.
TEST_F(TextureIcalls, TheReadabilityRuleRaisesBeforeTheEngineIsReached)
{
    ManagedTexture2D* texture = NewTexture(4, 4, kTexFormatRGBA32, true);
    Native(texture)->SetName("brick");
    scripting::Exception* exception = nullptr;
    // Sixteen colours match the 4x4 top level, and the raw bytes are a full set read while the
    // texture was still readable, so the calls below that use them cannot be refused for their
    // length.
    scripting::Array* colors =
        scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Color>::Get(), 16, &exception);
    scripting::Array* bytes = texture->GetRawTextureData();
    ASSERT_NE(bytes, nullptr);
    texture->Apply(false, true);
    ASSERT_FALSE(texture->get_isReadable());
    const RazezAraruz::Rect source{};
    // GetPixelBilinear stands among the writes because it too has the managed check. The row with
    // null data shows the order: on a readable texture null is merely logged, but here the
    // readability exception comes first.
    const std::pair<const char*, std::function<void()>> guarded[] = {
        {"SetPixel", [&] { texture->SetPixel(0, 0, RazezAraruz::Color{}); }},
        {"GetPixelBilinear", [&] { texture->GetPixelBilinear(0.5f, 0.5f); }},
        {"SetPixels (block)", [&] { texture->SetPixels(0, 0, 4, 4, colors, 0); }},
        {"SetPixels (all)", [&] { texture->SetPixelsAll(colors); }},
        {"Apply (2)", [&] { texture->Apply(true, false); }},
        {"Apply (1)", [&] { texture->ApplyKeepingReadable(true); }},
        {"Apply (0)", [&] { texture->ApplyAll(); }},
        {"Resize", [&] { texture->Resize(8, 8); }},
        {"ReadPixels (4)", [&] { texture->ReadPixels(source, 0, 0, false); }},
        {"ReadPixels (3)", [&] { texture->ReadPixelsRecalculatingMips(source, 0, 0); }},
        {"LoadRawTextureData", [&] { texture->LoadRawTextureData(bytes); }},
        {"LoadRawTextureData (null)", [&] { texture->LoadRawTextureData(nullptr); }},
    };
    LogCapture capture;
    for (const auto& [name, call] : guarded)
    {
        ScriptingExceptionPtr raised = CatchManaged(call);
        EXPECT_EQ(ExceptionClassName(raised), "RazezAraruz.DurezException") << name;
        // A result of 0 means that the message begins with these words; the name "brick" in it is
        // the one given to the engine object above.
        EXPECT_EQ(ExceptionMessage(raised).find("Texture 'brick' is not readable:"), 0u)
            << name << ": " << ExceptionMessage(raised);
    }
    EXPECT_TRUE(capture.entries().empty()) << "raised before the engine logged anything";
    EXPECT_EQ(texture->get_width(), 4) << "Resize did nothing";

    // GetPixels raises the same exception class, so the wording is what tells the two checks
    // apart: this message must not hold the managed sentence.
    ScriptingExceptionPtr read = CatchManaged([&] { texture->GetPixelsTop(); });
    EXPECT_EQ(ExceptionClassName(read), "RazezAraruz.DurezException");
    EXPECT_EQ(ExceptionMessage(read).find("Texture 'brick' is not readable:"), std::string::npos)
        << "GetPixels has no managed check: " << ExceptionMessage(read);
}

TEST_F(TextureIcalls, RawDataMustBeGivenAndFitTheTexture)
{
    // Two by two pixels of four bytes each need 16 bytes, so 15 is the longest array that is too
    // short.
    ManagedTexture2D* texture = NewTexture(2, 2, kTexFormatRGBA32, false);
    scripting::Exception* exception = nullptr;
    scripting::ClassRecord* byteClass = scripting::ManagedClassOf<uint8_t>::Get();
    // Three outcomes are kept apart: missing or empty data is logged and answered with false,
    // short data raises, and a full set is loaded with nothing logged.
    const struct
    {
        const char* what;
        scripting::Array* data;
        const char* raised; // null: nothing raised
        bool loaded;
        const char* logged; // null: nothing logged
    } cases[] = {
        {"null", nullptr, nullptr, false, "No texture data provided to LoadRawTextureData"},
        {"empty", scripting::ArrayNew(byteClass, 0, &exception), nullptr, false,
         "No texture data provided to LoadRawTextureData"},
        {"too short", scripting::ArrayNew(byteClass, 15, &exception), "RazezAraruz.DurezException", false,
         "not enough data provided"},
        {"the texture's size", scripting::ArrayNew(byteClass, 16, &exception), nullptr, true, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        // `loaded` starts as the opposite of the expected answer, so the comparison below can hold
        // just when the call has really returned that answer.
        bool loaded = !c.loaded;
        ScriptingExceptionPtr raised = CatchManaged([&] { loaded = texture->LoadRawTextureData(c.data); });
        if (c.raised == nullptr)
        {
            EXPECT_EQ(raised, nullptr) << ExceptionMessage(raised);
            EXPECT_EQ(loaded, c.loaded);
        }
        else
        {
            EXPECT_EQ(ExceptionClassName(raised), c.raised);
            EXPECT_NE(ExceptionMessage(raised).find("LoadRawTextureData"), std::string::npos);
        }
        if (c.logged == nullptr)
            EXPECT_TRUE(capture.entries().empty());
        else
            EXPECT_TRUE(capture.Contains(c.logged));
    }
}

// Apply() is Apply(true, false): the mip chain is rebuilt from the top level and the texture stays
// readable; Apply(false) keeps the lower level as it was.
TEST_F(TextureIcalls, ApplyOverloadsRebuildTheMipChainUnlessAskedNot)
{
    const struct
    {
        const char* what;
        std::function<void(ManagedTexture2D*)> apply;
        bool rebuilt;
    } cases[] = {
        {"Apply()", [](ManagedTexture2D* t) { t->ApplyAll(); }, true},
        {"Apply(true)", [](ManagedTexture2D* t) { t->ApplyKeepingReadable(true); }, true},
        {"Apply(false)", [](ManagedTexture2D* t) { t->ApplyKeepingReadable(false); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A 2x2 texture has two levels, the lower being a single pixel, so one value tells whether
        // the chain was rebuilt.
        ManagedTexture2D* texture = NewTexture(2, 2, kTexFormatRGBA32, true);
        ASSERT_EQ(texture->get_mipmapCount(), 2);
        scripting::Exception* exception = nullptr;
        scripting::Array* grey =
            scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Color>::Get(), 4, &exception);
        auto* values = static_cast<RazezAraruz::Color*>(scripting::ArrayElementAddress(grey, 0));
        // All four pixels get the same grey, so their average is again 0.4. As 0.4 x 255 = 102 is
        // a whole number, the 8-bit format stores it without a rounding step.
        for (int i = 0; i < 4; ++i)
            values[i] = RazezAraruz::Color{0.4f, 0.4f, 0.4f, 1.0f};
        texture->SetPixels(0, 0, 2, 2, grey, 0);
        const float before = static_cast<const RazezAraruz::Color*>(
                                 scripting::ArrayElementAddress(texture->GetPixelsOfLevel(1), 0))
                                 ->r;
        ASSERT_GT(std::abs(before - 0.4f), 0.1f) << "the lower level does not start as the top was written";
        c.apply(texture);
        EXPECT_TRUE(texture->get_isReadable());
        const float after = static_cast<const RazezAraruz::Color*>(
                                scripting::ArrayElementAddress(texture->GetPixelsOfLevel(1), 0))
                                ->r;
        // A rebuilt level must be the grey of the top; a kept one must still be what was read
        // before the call. One step of 1/255 is allowed in both cases.
        EXPECT_NEAR(after, c.rebuilt ? 0.4f : before, 1.0f / 255.0f);
    }
}

// The volume, array and cube kinds made from a graphics format: the engine texture of that kind and
// colour space, the volume's members, and a creation the engine refuses leaving no object behind.
TEST_F(TextureIcalls, VolumesArraysAndCubesAreMadeFromAGraphicsFormat)
{
    // The capabilities are global, so a copy is kept and written back on the last line of the
    // test.
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.has3DTextures = true;
    // Array textures are turned off on purpose: this is what makes the creation at the end fail.
    caps.has2DArrayTextures = false;
    const int linear = GetGraphicsFormat(kTexFormatRGBA32, false);
    const int srgb = GetGraphicsFormat(kTexFormatRGBA32, true);
    ASSERT_NE(linear, srgb);
    // The linear and the sRGB form of one texture format are separate graphics formats, each with
    // its own capability bits, so both need the sampling bit.
    caps.formatCaps[linear] = caps.formatCaps[srgb] = 1u; // sampled

    auto* volume =
        static_cast<RazezAraruz::Texture3D*>(scripting::ObjectNew(RazezAraruz::Texture3D::ManagedClass()));
    // The last argument holds creation flags; bit 0 asks for mips, and the volume then has levels
    // of 4x4x2, 2x2x1 and 1x1x1.
    volume->Construct(4, 4, 2, linear, 1);
    Object* native = ManagedRefToNativeOrThrow(ScriptingObjectPtr(volume));
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(native->Is<::Texture3D>());
    DestroyAtTearDown(native->GetInstanceID());
    auto& engineVolume = static_cast<::Texture3D&>(*native);
    EXPECT_EQ(volume->get_depth(), 2);
    EXPECT_EQ(engineVolume.GetMipmapCount(), 3) << "flag bit 0 asks for the mip chain";
    EXPECT_TRUE(volume->get_isReadable());
    scripting::Exception* exception = nullptr;
    scripting::Array* colors =
        scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Color>::Get(), 32, &exception);
    ASSERT_NE(colors, nullptr);
    auto* values = static_cast<RazezAraruz::Color*>(scripting::ArrayElementAddress(colors, 0));
    for (int i = 0; i < 32; ++i)
        values[i] = RazezAraruz::Color{0.0f, 1.0f, 0.0f, 1.0f};
    LogCapture capture;
    // The levels are 0 to 2, so 3 is the first number past the end. The array has the right length
    // for level 0, so the level is what gets refused.
    volume->SetPixels(colors, 3);
    EXPECT_EQ(capture.Count("Invalid mip level"), 1u);
    volume->SetPixels(colors, 0);
    // Byte 1 is the green of the first voxel, as the format stores red, green, blue and alpha in
    // that order. The update count is 1 after two calls, so the refused write did not add to it.
    EXPECT_EQ(engineVolume.GetData()[1], 255);
    EXPECT_EQ(engineVolume.GetUpdateCount(), 1u);
    volume->Apply(false, true);
    EXPECT_FALSE(volume->get_isReadable());
    EXPECT_TRUE(engineVolume.IsReleasedByScript());
    EXPECT_EQ(engineVolume.GetData(), nullptr) << "uploaded, then dropped";
    ScriptingExceptionPtr unreadable = CatchManaged([&] { volume->SetPixels(colors, 0); });
    EXPECT_EQ(ExceptionClassName(unreadable), "RazezAraruz.DurezException") << "no longer readable";

    auto* cube =
        static_cast<RazezAraruz::Cubemap*>(scripting::ObjectNew(RazezAraruz::Cubemap::ManagedClass()));
    // The sRGB choice lies in the graphics format itself here; this constructor takes no separate
    // colour-space argument.
    cube->Construct(8, srgb, 0);
    Object* nativeCube = ManagedRefToNativeOrThrow(ScriptingObjectPtr(cube));
    ASSERT_NE(nativeCube, nullptr);
    ASSERT_TRUE(nativeCube->Is<::Cubemap>());
    DestroyAtTearDown(nativeCube->GetInstanceID());
    EXPECT_EQ(static_cast<::Cubemap*>(nativeCube)->GetStoredColorSpace(), 1) << "an sRGB graphics format";

    dynamic_array<Object*> before(kMemTempAlloc);
    FindAllObjectsOfType(::Texture2DArray::GetClassRuntimeType(), before, ObjectSortMode::kByInstanceID);
    auto* array = static_cast<RazezAraruz::Texture2DArray*>(
        scripting::ObjectNew(RazezAraruz::Texture2DArray::ManagedClass()));
    // The engine logs the reason and the constructor raises, so both are checked. The object
    // counts taken before and after this line must agree, or a half-made array would stay alive
    // with no wrapper to reach it.
    ScriptingExceptionPtr refused = CatchManaged([&] { array->Construct(4, 4, 2, linear, 0); });
    EXPECT_EQ(ExceptionClassName(refused), "RazezAraruz.DurezException");
    EXPECT_EQ(capture.Count("Texture2DArray is not supported on this platform/GPU"), 1u);
    dynamic_array<Object*> after(kMemTempAlloc);
    FindAllObjectsOfType(::Texture2DArray::GetClassRuntimeType(), after, ObjectSortMode::kByInstanceID);
    EXPECT_EQ(after.size(), before.size()) << "a refused creation leaves no texture behind";
    caps = saved;
}

// The classic-format constructors and the cube-array kind, on a device that samples every format
// and has every texture kind.
class ClassicFormatTextures : public TextureIcalls
{
protected:
    // The capabilities are saved after the base SetUp and put back in TearDown, which runs even
    // when a test stops at an ASSERT, so tests of this fixture can change single entries without
    // restoring them.
    void SetUp() override
    {
        TextureIcalls::SetUp();
        saved = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
        // With 64 slices and six faces to a cube, a cube array can hold 64 / 6 = 10 cubes, rounded
        // down; the refusal test below counts on this limit.
        caps.maxTextureArraySlices = 64;
        caps.maxTextureSize = 1024;
        caps.npot = 2;
        for (uint32_t& bits : caps.formatCaps)
            bits = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        GetGraphicsCaps() = saved;
        TextureIcalls::TearDown();
    }
    template <class Managed>
    Managed* New()
    {
        // Makes the wrapper without running a constructor, so each test picks the one it is about.
        // Until then there is no engine texture behind it.
        return static_cast<Managed*>(scripting::ObjectNew(Managed::ManagedClass()));
    }
    // The engine texture behind a wrapper (destroyed with the test), or null.
    template <class Native>
    Native* Made(scripting::Object* wrapper)
    {
        // This lookup answers null and does not raise when there is no engine texture, so callers
        // can assert on the result. A texture that is found is registered for destruction on the
        // way out.
        Object* object = NativePtrFromManagedObject(ScriptingObjectPtr(wrapper));
        if (object == nullptr || !object->Is<Native>())
            return nullptr;
        DestroyAtTearDown(object->GetInstanceID());
        return static_cast<Native*>(object);
    }
    GraphicsCaps saved;
};
} // namespace

TEST_F(ClassicFormatTextures, GraphicsFormatUtilityAnswersFromTheFormatTable)
{
    using Utility = RazezAraruz::Experimental::Rendering::GraphicsFormatUtility;
    // Besides ordinary formats the table has one without an sRGB form (RGBAHalf) and two numbers
    // that are no texture format, -3 and 9999.
    const struct
    {
        int textureFormat;
        bool sRGB;
    } cases[] = {{kTexFormatRGBA32, false},
                 {kTexFormatRGBA32, true},
                 {kTexFormatRGB24, true},
                 {kTexFormatRGBAHalf, true},
                 {kTexFormatAlpha8, false},
                 {-3, false},
                 {9999, true}};
    for (const auto& c : cases)
    {
        const int graphics = Utility::GetGraphicsFormat(c.textureFormat, c.sRGB);
        // The linear lookup is asked first because it marks an unknown number by answering 0; just
        // for a known one is the number cast to TextureFormat and looked up with the sRGB choice.
        EXPECT_EQ(graphics, TextureFormatLinearGraphicsFormat(c.textureFormat) == 0
                                ? 0
                                : GetGraphicsFormat(TextureFormat(c.textureFormat), c.sRGB))
            << c.textureFormat;
        EXPECT_EQ(Utility::IsSRGBFormat(graphics), graphics != 0 && GraphicsFormatIsSRGB(graphics))
            << c.textureFormat;
        EXPECT_EQ(Utility::GetRenderTextureFormat(graphics), GraphicsFormatGetRenderTextureFormat(graphics));
        EXPECT_FALSE(Utility::IsCrunchFormat(c.textureFormat));
    }
    EXPECT_TRUE(Utility::IsSRGBFormat(Utility::GetGraphicsFormat(kTexFormatRGBA32, true)));
    EXPECT_FALSE(Utility::IsSRGBFormat(Utility::GetGraphicsFormat(kTexFormatRGBA32, false)));
    EXPECT_EQ(Utility::GetGraphicsFormat(kTexFormatRGBAHalf, true),
              Utility::GetGraphicsFormat(kTexFormatRGBAHalf, false))
        << "a format without an sRGB form keeps its linear one";
}

TEST_F(ClassicFormatTextures, ClassicConstructorsChooseColourSpaceAndMipChain)
{
    auto* linearArray = New<RazezAraruz::Texture2DArray>();
    // For the arrays the arguments are width, height, slices, format and mips, with `linear` last
    // where the overload takes it. The overload without it, used next, comes out as sRGB.
    linearArray->ConstructWithTextureFormat(8, 4, 3, kTexFormatRGBA32, true, true);
    auto* srgbArray = New<RazezAraruz::Texture2DArray>();
    srgbArray->ConstructWithTextureFormatSRGB(8, 4, 3, kTexFormatRGBA32, false);
    auto* volume = New<RazezAraruz::Texture3D>();
    volume->ConstructWithTextureFormat(4, 4, 4, kTexFormatRGBA32, true);
    auto* cube = New<RazezAraruz::Cubemap>();
    cube->ConstructWithTextureFormatOnly(8, kTexFormatRGBA32, true);
    auto* cubes = New<RazezAraruz::CubemapArray>();
    cubes->ConstructWithTextureFormatSRGB(4, 2, kTexFormatRGBA32, false);

    // Building the table also registers the textures, because Made is called in the rows. Mip
    // counts come from the larger side: 8 gives 4 levels and 4 gives 3. The volume and cube
    // overloads used here take no `linear` argument and come out linear.
    const struct
    {
        const char* what;
        Texture* native;
        int colorSpace, mips, dimension;
    } cases[] = {
        {"linear array", Made<::Texture2DArray>(linearArray), 0, 4, kTexDim2DArray},
        {"array, not linear", Made<::Texture2DArray>(srgbArray), 1, 1, kTexDim2DArray},
        {"volume: never sRGB", Made<::Texture3D>(volume), 0, 3, kTexDim3D},
        {"cubemap: never sRGB", Made<::Cubemap>(cube), 0, 4, kTexDimCube},
        {"cube array, not linear", Made<::CubemapArray>(cubes), 1, 1, kTexDimCubeArray},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.native, nullptr) << c.what;
        EXPECT_EQ(c.native->GetStoredColorSpace(), c.colorSpace) << c.what;
        EXPECT_EQ(c.native->GetMipmapCount(), c.mips) << c.what;
        EXPECT_EQ(c.native->GetDimension(), c.dimension) << c.what;
    }
    EXPECT_EQ(static_cast<::Texture2DArray*>(cases[0].native)->GetSliceCount(), 3);
    EXPECT_EQ(cubes->get_cubemapCount(), 2);
    EXPECT_EQ(cubes->get_dimension(), kTexDimCubeArray);
}

TEST_F(ClassicFormatTextures, RefusedCreationRaisesAndAnUnsupportedFormatOnlyLogs)
{
    LogCapture capture;
    // Classic formats: a creation the engine refuses raises DurezException.
    const std::function<void()> refused[] = {
        [&] {
            New<RazezAraruz::Texture2DArray>()->ConstructWithTextureFormat(8, 8, 65, kTexFormatRGBA32, false,
                                                                           true);
        },
        [&] { New<RazezAraruz::Texture3D>()->ConstructWithTextureFormat(8, 8, 4, kTexFormatDXT1, false); },
        [&]
        { New<RazezAraruz::Cubemap>()->ConstructWithTextureFormat(20000, kTexFormatRGBA32, false, nullptr); },
        [&] {
            New<RazezAraruz::CubemapArray>()->ConstructWithTextureFormat(8, 11, kTexFormatRGBA32, false,
                                                                         true);
        },
        [&] {
            New<RazezAraruz::Texture2DArray>()->Construct(8, 8, 0, GetGraphicsFormat(kTexFormatRGBA32, false),
                                                          0);
        },
    };
    for (const auto& create : refused)
    {
        ScriptingExceptionPtr raised = CatchManaged(create);
        EXPECT_EQ(ExceptionClassName(raised), "RazezAraruz.DurezException");
    }
    EXPECT_EQ(capture.Count("Texture2DArray has out of range depth (got 65 max supported 64)"), 1u);
    EXPECT_EQ(capture.Count("Texture3D does not support compressed formats"), 1u);
    EXPECT_EQ(capture.Count("TextureCubeArray has out of range cubemap count (got 11 max supported 10)"), 1u);

    // A graphics format the device cannot sample: logged with the texture, no texture, nothing raised.
    const int format = GetGraphicsFormat(kTexFormatRGBAFloat, false);
    // Taking every usage bit from this one format makes it impossible to sample. The result
    // differs from the refusals above: the constructor returns normally and leaves a wrapper with
    // no engine texture, so the caller has to look for that or read the log.
    GetGraphicsCaps().formatCaps[format] = 0;
    auto* cube = New<RazezAraruz::Cubemap>();
    ScriptingExceptionPtr raised = CatchManaged([&] { cube->Construct(8, format, 0); });
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(NativePtrFromManagedObject(ScriptingObjectPtr(cube)), nullptr);
    const std::string logged =
        "was not created: the device cannot sample graphics format " + std::to_string(format);
    EXPECT_EQ(capture.Count(logged.c_str()), 1u);
}

TEST_F(ClassicFormatTextures, ApplyOfATextureNoLongerReadableRaises)
{
    auto* volume = New<RazezAraruz::Texture3D>();
    volume->ConstructWithTextureFormat(2, 2, 2, kTexFormatRGBA32, false);
    auto* cubes = New<RazezAraruz::CubemapArray>();
    cubes->Construct(4, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 0);
    ::CubemapArray* native = Made<::CubemapArray>(cubes);
    ASSERT_NE(native, nullptr);
    Made<::Texture3D>(volume)->SetName("cloud");
    ASSERT_NE(native->GetData(), nullptr);
    // The last byte is the one checked, so the fill must reach the end of the data and not just
    // its start.
    EXPECT_EQ(native->GetData()[native->GetDataSize() - 1], 0xFF) << "a new cube array reads back 0xFF";
    EXPECT_TRUE(cubes->get_isReadable());
    cubes->Apply(false, true);
    EXPECT_FALSE(cubes->get_isReadable());
    EXPECT_TRUE(native->IsReleasedByScript());
    volume->Apply(false, true);
    // Both textures have given up their readable copy, so the Apply without arguments has nothing
    // left to upload and raises.
    for (const std::function<void()>& apply : {std::function<void()>([&] { volume->ApplyAll(); }),
                                               std::function<void()>([&] { cubes->ApplyAll(); })})
    {
        ScriptingExceptionPtr raised = CatchManaged(apply);
        EXPECT_EQ(ExceptionClassName(raised), "RazezAraruz.DurezException");
    }
    ScriptingExceptionPtr named = CatchManaged([&] { volume->Apply(true, false); });
    EXPECT_EQ(ExceptionMessage(named).find("Texture 'cloud' is not readable"), 0u) << ExceptionMessage(named);
    // Asked about a null texture, the helper does not build a message without a name but raises
    // NullReferenceException.
    ScriptingExceptionPtr none =
        CatchManaged([] { RazezAraruz::Texture::CreateNonReadableException(nullptr); });
    EXPECT_EQ(ExceptionClassName(none), "System.NullReferenceException");
    // A texture's size and kind are fixed: the base's setters raise.
    RazezAraruz::Texture* base = volume;
    for (const std::function<void()>& set : {std::function<void()>([&] { base->set_width(4); }),
                                             std::function<void()>([&] { base->set_height(4); }),
                                             std::function<void()>([&] { base->set_dimension(2); })})
        EXPECT_EQ(ExceptionClassName(CatchManaged(set)), "System.NotImplementedException");
    EXPECT_EQ(volume->get_width(), 2);
}

TEST_F(ClassicFormatTextures, FormatSupportNeedsTheUsageBitAndAFormatForTheUsage)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const int rgba = GetGraphicsFormat(kTexFormatRGBA32, false);
    // A depth format has no texture format; an integer-only format may have no render-texture format.
    int noTexture = 0;
    // The scan starts at 1 because 0 stands for no format, and it stops at the first match. The
    // special formats are searched for and not named, so the test does not depend on how the table
    // is numbered.
    for (int f = 1; f < kGraphicsFormatCount && noTexture == 0; ++f)
        if (GraphicsFormatGetTextureFormat(f) == 0 &&
            GraphicsFormatGetRenderTextureFormat(f) != kRenderTextureFormatNone)
            noTexture = f;
    int noTarget = 0;
    for (int f = 1; f < kGraphicsFormatCount && noTarget == 0; ++f)
        if (GraphicsFormatGetTextureFormat(f) != 0 &&
            GraphicsFormatGetRenderTextureFormat(f) == kRenderTextureFormatNone)
            noTarget = f;
    ASSERT_NE(noTexture, 0);
    ASSERT_NE(noTarget, 0);
    // This one format loses all its bits but number 3, so with it usage 3 is supported and usage 0
    // is not.
    caps.formatCaps[rgba] = 1u << 3;
    // The usage is the number of a capability bit, but a set bit is not enough. Usages 0 and 1
    // also want a texture format, 3 and 8 want a render-texture format, and 13 passes here without
    // either one. Format 0 is refused for each usage tried.
    const struct
    {
        int format, usage;
        bool supported;
    } cases[] = {
        {0, 0, false},         {0, 3, false},         {0, 13, false},        {rgba, 3, true},
        {rgba, 0, false},      {noTexture, 0, false}, {noTexture, 1, false}, {noTexture, 3, true},
        {noTarget, 3, false},  {noTarget, 8, false},  {noTarget, 0, true},   {noTarget, 13, true},
        {noTexture, 13, true}, {noTarget, 2, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RazezAraruz::SystemInfo::IsFormatSupported(c.format, c.usage), c.supported)
            << "format " << c.format << " usage " << c.usage;
}

} // namespace enginetests

namespace enginetests
{
namespace
{
// Render textures through their managed members, against a device that renders every format.
class RenderTextureIcalls : public TextureIcalls
{
protected:
    // The render-texture limits come from a caps object of the fixture and not from the global
    // one. It points to `formats`, also a member, so both must stay alive as long as the override
    // is set.
    void SetUp() override
    {
        TextureIcalls::SetUp();
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 1024;
        caps.npotRT = 2;
        caps.hasRenderTextureMipMaps = caps.hasRenderToCubemap = true;
        caps.formats = &formats;
        RenderTexture::SetCapsOverride(&caps);
        ASSERT_TRUE(InitRenderBufferManager());
    }
    void TearDown() override
    {
        // The pool is emptied while the override still stands and before the base removes the
        // device, since its textures were made under both.
        CleanupRenderBufferManager();
        RenderTexture::SetCapsOverride(nullptr);
        TextureIcalls::TearDown();
    }
    // Registers the engine texture as soon as it exists. The texture is described but not created:
    // its surfaces come with Create, so the tests can still change its size and format.
    RazezAraruz::RenderTexture* NewRenderTexture()
    {
        auto* wrapper = static_cast<RazezAraruz::RenderTexture*>(
            scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
        wrapper->Construct();
        if (::RenderTexture* native = NativeOf(wrapper))
            DestroyAtTearDown(native->GetInstanceID());
        return wrapper;
    }
    // Answers null for a wrapper with no engine texture, which the tests of refused constructors
    // check for.
    static ::RenderTexture* NativeOf(RazezAraruz::RenderTexture* wrapper)
    {
        Object* object = NativePtrFromManagedObject(ScriptingObjectPtr(wrapper));
        return object != nullptr && object->Is<::RenderTexture>() ? static_cast<::RenderTexture*>(object)
                                                                  : nullptr;
    }
    GraphicsCaps formats;
    RenderTextureCaps caps;
};
} // namespace

TEST_F(RenderTextureIcalls, MembersReachTheEngineTextureUntilItIsCreated)
{
    RazezAraruz::RenderTexture* texture = NewRenderTexture();
    ::RenderTexture* native = NativeOf(texture);
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(texture->IsCreated());
    texture->set_width(64);
    texture->set_height(32);
    texture->set_format(2);
    // Depth is given in bits and stored as a format number, so 16 reads back below as
    // kDepthFormat16.
    texture->set_depth(16);
    texture->set_useMipMap(true);
    texture->set_autoGenerateMips(false);
    texture->set_enableRandomWrite(true);
    // This is a copy of the description as it stood before Create. The later descriptors are made
    // from it, and changing them does not touch the texture until set_descriptor is called.
    const RazezAraruz::RenderTextureDescriptor d = texture->get_descriptor();
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.height, 32);
    EXPECT_EQ(d.colorFormat, 2);
    EXPECT_EQ(d.depthBufferBits, kDepthFormat16);
    // The automatic-mips flag is missing from the expected set because it was switched off above.
    // The made-from-script and default flags were not set by this test: they come from
    // construction and survive the setters.
    EXPECT_EQ(uint32_t(d.flags),
              kRTFlagMipMap | kRTFlagRandomWrite | kRTFlagCreatedFromScript | kRTFlagDefault);
    EXPECT_EQ(texture->get_width(), 64);

    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_NE(native->GetColorSurface(), nullptr);
    LogCapture capture;
    // Once the surfaces exist, each of these setters logs its own message and changes nothing; the
    // width of 64 read afterwards covers both set_width and set_descriptor.
    texture->set_width(128);
    texture->set_volumeDepth(4);
    RazezAraruz::RenderTextureDescriptor changed = d;
    changed.width = 16;
    texture->set_descriptor(changed);
    EXPECT_EQ(capture.Count("Setting width of already created render texture is not supported!"), 1u);
    EXPECT_EQ(capture.Count("Setting volume depth of already created render texture is not supported!"), 1u);
    EXPECT_EQ(
        capture.Count("Setting render texture desc of already created render texture is not supported!"), 1u);
    EXPECT_EQ(texture->get_descriptor().width, 64);
    texture->DiscardContents(true, true);
    // Release gives up the surfaces but keeps the description, so the width is still 64 when the
    // bad format is refused.
    texture->Release();
    EXPECT_FALSE(texture->IsCreated());

    // Released, the description takes a new descriptor; one with a format past the table is refused.
    changed.colorFormat = 99;
    texture->set_descriptor(changed);
    EXPECT_EQ(capture.Count("Invalid RenderTextureFormat!"), 1u);
    EXPECT_EQ(texture->get_descriptor().width, 64);
    changed.colorFormat = 0;
    // A cube needs equal sides: `changed` already has width 16 from above, so the height of 32
    // must become 16 for the Create at the end to succeed.
    changed.dimension = kTexDimCube;
    changed.height = 16;
    texture->set_descriptor(changed);
    EXPECT_EQ(native->GetDimension(), kTexDimCube);
    EXPECT_TRUE(texture->Create());
}

// The getters read what the setters stored.
TEST_F(RenderTextureIcalls, VolumeDepthDimensionAndRandomWriteReadBackWhatWasStored)
{
    struct Case
    {
        int dimension;
        int volumeDepth;
        bool randomWrite;
    };
    // The first row repeats the defaults that the loop checks on each new texture; the other rows
    // move at least two of the three values away from them.
    const Case cases[] = {
        {kTexDim2D, 1, false},
        {kTexDim3D, 8, true},
        {kTexDim2DArray, 4, false},
        {kTexDimCube, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dimension);
        RazezAraruz::RenderTexture* texture = NewRenderTexture();
        ASSERT_NE(NativeOf(texture), nullptr);
        EXPECT_EQ(texture->get_dimension(), kTexDim2D);
        EXPECT_EQ(texture->get_volumeDepth(), 1);
        EXPECT_FALSE(texture->get_enableRandomWrite());
        texture->set_dimension(c.dimension);
        texture->set_volumeDepth(c.volumeDepth);
        texture->set_enableRandomWrite(c.randomWrite);
        EXPECT_EQ(texture->get_dimension(), c.dimension);
        EXPECT_EQ(texture->get_volumeDepth(), c.volumeDepth);
        EXPECT_EQ(texture->get_enableRandomWrite(), c.randomWrite);
    }
}

// Once created, the refused setters leave what the getters read as it was.
TEST_F(RenderTextureIcalls, TheGettersKeepTheValuesACreatedTextureRefusesToChange)
{
    RazezAraruz::RenderTexture* texture = NewRenderTexture();
    ASSERT_NE(NativeOf(texture), nullptr);
    texture->set_width(16);
    texture->set_height(16);
    texture->set_dimension(kTexDimCube);
    texture->set_enableRandomWrite(true);
    ASSERT_TRUE(texture->Create());
    LogCapture capture;
    // Each value differs from the one the texture holds (cube, depth 1, random write on), so a
    // setter that logged its message but still stored the value would be caught by the reads
    // below.
    texture->set_dimension(kTexDim2D);
    texture->set_volumeDepth(4);
    texture->set_enableRandomWrite(false);
    EXPECT_EQ(capture.Count("Setting dimension of already created render texture is not supported!"), 1u);
    EXPECT_EQ(capture.Count("Setting volume depth of already created render texture is not supported!"), 1u);
    EXPECT_EQ(capture.Count("Setting random write mode of already created render texture is not supported!"),
              1u);
    EXPECT_EQ(texture->get_dimension(), kTexDimCube);
    EXPECT_EQ(texture->get_volumeDepth(), 1);
    EXPECT_TRUE(texture->get_enableRandomWrite());
    texture->Release();
}

TEST_F(RenderTextureIcalls, TheGettersCheckTheirReceiver)
{
    RazezAraruz::RenderTexture* texture = NewRenderTexture();
    ::RenderTexture* native = NativeOf(texture);
    ASSERT_NE(native, nullptr);
    // The wrapper is still held after its engine texture is destroyed, and each getter has to
    // notice this by itself and raise.
    DestroyObjectImmediately(native, true);
    for (const auto& call : std::vector<std::function<void()>>{[&] { texture->get_volumeDepth(); },
                                                               [&] { texture->get_dimension(); },
                                                               [&] { texture->get_enableRandomWrite(); }})
        EXPECT_EQ(ExceptionClassName(CatchManaged(call)), "System.NullReferenceException");
}

// The pool's own call, past the managed validation: the engine's refusals of what scripts could
// still pass it.
constinit scripting::InternalCall<RazezAraruz::RenderTexture*(RazezAraruz::RenderTextureDescriptor*)>
    g_GetTemporaryInternal{"RazezAraruz.RenderTexture::INTERNAL_CALL_GetTemporary_Internal(RazezAraruz."
                           "RenderTextureDescriptor&)"};

TEST_F(RenderTextureIcalls, TemporariesComeFromThePoolByDescriptor)
{
    // The descriptor starts zeroed and then gets the values a request needs. One sample and a
    // volume depth of one are among them because the managed validation refuses zero for either.
    RazezAraruz::RenderTextureDescriptor d{};
    d.width = 32;
    d.height = 16;
    d.msaaSamples = 1;
    d.volumeDepth = 1;
    d.depthBufferBits = kDepthFormat24;
    d.dimension = kTexDim2D;
    d.shadowSamplingMode = 2;
    d.flags = int32_t(kRTFlagDefault);
    RazezAraruz::RenderTexture* first = RazezAraruz::RenderTexture::GetTemporary(d);
    ASSERT_NE(first, nullptr);
    ::RenderTexture* native = NativeOf(first);
    ASSERT_NE(native, nullptr);
    // Script temporaries carry the created-from-script flag: their surfaces wait for the first use.
    EXPECT_FALSE(native->IsCreated());
    // Making the texture active is its first use, and that creates the surfaces. The target is
    // then reset so that the texture is not active when it goes back to the pool.
    RenderTextureSetActive(native);
    EXPECT_TRUE(native->IsCreated());
    RenderTextureSetActive(nullptr);
    EXPECT_EQ(native->GetDataWidth(), 32);
    // After the release the same descriptor finds the same texture again, and with it the same
    // wrapper. `first` is thus taken out a second time and is released at the end of the test.
    RazezAraruz::RenderTexture::ReleaseTemporary(first);
    EXPECT_EQ(RazezAraruz::RenderTexture::GetTemporary(d), first)
        << "the same wrapper for the pooled texture";

    LogCapture capture;
    const struct
    {
        int32_t colorFormat, depth, dimension;
        const char* message;
    } refused[] = {
        {99, kDepthFormat24, kTexDim2D, "Invalid RenderTextureFormat!"},
        {-1, kDepthFormat24, kTexDim2D, "Invalid RenderTextureFormat!"},
        {0, 3, kTexDim2D, "Invalid DepthBufferFormat!"},
        {0, kDepthFormat24, 9,
         "Setting unsupported RenderTexture dimension 9 (only 2D, Cube, 3D, 2DArray, CubeArray are "
         "supported)"},
    };
    // Each row changes one field of a good descriptor and goes straight to the engine's call,
    // because the managed GetTemporary would stop some of these, such as depth 3, before the
    // engine saw them.
    for (const auto& c : refused)
    {
        RazezAraruz::RenderTextureDescriptor bad = d;
        bad.colorFormat = c.colorFormat;
        bad.depthBufferBits = c.depth;
        bad.dimension = c.dimension;
        EXPECT_EQ(g_GetTemporaryInternal(&bad), nullptr) << c.message;
        EXPECT_TRUE(capture.Contains(c.message)) << c.message;
    }
    // The pool still holds the one texture from before, so no refused request left an entry
    // behind.
    EXPECT_EQ(GetRenderBufferManager().GetPooledTextureCount(), 1u);
    // Releasing null does nothing, so the single message counted below comes from the second call,
    // with a texture that was not taken from the pool.
    RazezAraruz::RenderTexture::ReleaseTemporary(nullptr);
    RazezAraruz::RenderTexture::ReleaseTemporary(NewRenderTexture());
    EXPECT_EQ(capture.Count("Attempting to release a non-temporary RenderTexture as a temporary texture."),
              1u);
    RazezAraruz::RenderTexture::ReleaseTemporary(first);
}

namespace
{
using ManagedDescriptor = RazezAraruz::RenderTextureDescriptor;
using ManagedRenderTexture = RazezAraruz::RenderTexture;
using RazezAraruz::RenderTextureFormat;
using RazezAraruz::RenderTextureReadWrite;

ManagedDescriptor MadeDescriptor(int32_t width, int32_t height, int32_t format, int32_t depthBits)
{
    ManagedDescriptor d{};
    d.ConstructWithFormat(width, height, static_cast<RenderTextureFormat>(format), depthBits);
    return d;
}

std::string ParamNameOf(scripting::Exception* exception)
{
    std::string text;
    scripting::StringToUtf8(scripting::ExceptionGetParamName(exception), text);
    return text;
}
} // namespace

TEST_F(RenderTextureIcalls, DescriptorConstructorsStoreTheDefaultsAndTheDepthIndex)
{
    // The constructor sorts the bits into three steps: above 16 gives index 2, from 1 to 16 gives
    // 1, and 0 or less gives 0. The property turns the index back into bits, so 32 reads back as
    // 24 and 1 as 16.
    const struct
    {
        int32_t bits, index, readBack;
    } depths[] = {{24, 2, 24}, {17, 2, 24}, {32, 2, 24}, {16, 1, 16}, {1, 1, 16}, {0, 0, 0}, {-1, 0, 0}};
    for (const auto& c : depths)
    {
        ManagedDescriptor d = MadeDescriptor(64, 32, 2, c.bits);
        EXPECT_EQ(d.depthBufferBits, c.index) << c.bits;
        EXPECT_EQ(d.get_depthBufferBits(), c.readBack) << c.bits;
        EXPECT_EQ(d.width, 64);
        EXPECT_EQ(d.height, 32);
        EXPECT_EQ(d.msaaSamples, 1);
        EXPECT_EQ(d.volumeDepth, 1);
        EXPECT_EQ(d.colorFormat, 2);
        EXPECT_EQ(d.dimension, kTexDim2D);
        EXPECT_EQ(d.shadowSamplingMode, 2);
        EXPECT_EQ(d.vrUsage, 0);
        // 0x82 is 0x80 together with 0x2, the automatic-mips bit tested further down.
        EXPECT_EQ(d.flags, 0x82);
        EXPECT_EQ(d.memoryless, 0);
    }
    ManagedDescriptor two{};
    two.Construct(8, 4);
    EXPECT_EQ(two.colorFormat, 7) << "Default";
    EXPECT_EQ(two.get_depthBufferBits(), 0);
    EXPECT_EQ(two.flags, 0x82);

    // Each flag property sets and clears its own bit only.
    const struct
    {
        void (ManagedDescriptor::*set)(bool);
        bool (ManagedDescriptor::*get)();
        int32_t bit;
    } flags[] = {
        {&ManagedDescriptor::set_useMipMap, &ManagedDescriptor::get_useMipMap, 0x1},
        {&ManagedDescriptor::set_autoGenerateMips, &ManagedDescriptor::get_autoGenerateMips, 0x2},
        {&ManagedDescriptor::set_sRGB, &ManagedDescriptor::get_sRGB, 0x4},
        {&ManagedDescriptor::set_enableRandomWrite, &ManagedDescriptor::get_enableRandomWrite, 0x10},
        {&ManagedDescriptor::set_createdFromScript, &ManagedDescriptor::get_createdFromScript, 0x20},
    };
    for (const auto& f : flags)
    {
        ManagedDescriptor d = MadeDescriptor(4, 4, 0, 0);
        // Starting with 0x80 alone gives each setter a neighbour it must leave in place: for sRGB
        // the value goes from 0x80 to 0x84 and back to 0x80.
        d.flags = 0x80;
        (d.*f.set)(true);
        EXPECT_EQ(d.flags, 0x80 | f.bit) << f.bit;
        EXPECT_TRUE((d.*f.get)());
        (d.*f.set)(false);
        EXPECT_EQ(d.flags, 0x80) << f.bit;
        EXPECT_FALSE((d.*f.get)());
    }
    ManagedDescriptor outside = MadeDescriptor(4, 4, 0, 0);
    // The valid indices are 0, 1 and 2. The field itself takes any number, so a bad one is found
    // when the property looks it up.
    outside.depthBufferBits = 3;
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { outside.get_depthBufferBits(); })),
              "System.IndexOutOfRangeException");
}

TEST_F(RenderTextureIcalls, DescriptorsAreValidatedInOrderBeforeAnyNativeCall)
{
    // Rows with two bad fields fix the order of the checks: width comes before samples, height
    // before volume depth, and samples before the depth index. Sample counts of 2 and 8 pass, as
    // does the 1 of the base descriptor, while 3, 16, 0 and -1 are refused.
    const struct
    {
        std::function<void(ManagedDescriptor&)> change;
        const char* paramName; // null: valid
    } cases[] = {
        {[](ManagedDescriptor& d) { d.width = 0; }, "desc.width"},
        {[](ManagedDescriptor& d) { d.width = 0, d.msaaSamples = 3; }, "desc.width"},
        {[](ManagedDescriptor& d) { d.height = -4; }, "desc.height"},
        {[](ManagedDescriptor& d) { d.height = 0, d.volumeDepth = 0; }, "desc.height"},
        {[](ManagedDescriptor& d) { d.volumeDepth = 0; }, "desc.volumeDepth"},
        {[](ManagedDescriptor& d) { d.msaaSamples = 3; }, "desc.msaaSamples"},
        {[](ManagedDescriptor& d) { d.msaaSamples = 16; }, "desc.msaaSamples"},
        {[](ManagedDescriptor& d) { d.msaaSamples = 0; }, "desc.msaaSamples"},
        {[](ManagedDescriptor& d) { d.msaaSamples = -1; }, "desc.msaaSamples"},
        {[](ManagedDescriptor& d) { d.msaaSamples = 3, d.depthBufferBits = 5; }, "desc.msaaSamples"},
        {[](ManagedDescriptor& d) { d.depthBufferBits = 3; }, "desc.depthBufferBits"},
        {[](ManagedDescriptor& d) { d.depthBufferBits = -1; }, "desc.depthBufferBits"},
        {[](ManagedDescriptor& d) { d.msaaSamples = 8; }, nullptr},
        {[](ManagedDescriptor& d) { d.msaaSamples = 2; }, nullptr},
    };
    for (const auto& c : cases)
    {
        ManagedDescriptor d = MadeDescriptor(16, 16, 0, 24);
        c.change(d);
        const std::string expected = c.paramName != nullptr ? c.paramName : "(valid)";
        SCOPED_TRACE(expected);
        scripting::Exception* validated =
            CatchManaged([&] { ManagedRenderTexture::ValidateRenderTextureDesc(d); });
        if (c.paramName == nullptr)
        {
            EXPECT_EQ(validated, nullptr);
            continue;
        }
        EXPECT_EQ(ExceptionClassName(validated), "System.ArgumentException");
        EXPECT_EQ(ParamNameOf(validated), c.paramName);
        // The pool and the constructor refuse it the same way, before the engine sees it.
        const size_t pooled = GetRenderBufferManager().GetPooledTextureCount();
        scripting::Exception* pooledRefusal = CatchManaged([&] { ManagedRenderTexture::GetTemporary(d); });
        EXPECT_EQ(ParamNameOf(pooledRefusal), c.paramName);
        EXPECT_EQ(GetRenderBufferManager().GetPooledTextureCount(), pooled);
        auto* wrapper =
            static_cast<ManagedRenderTexture*>(scripting::ObjectNew(ManagedRenderTexture::ManagedClass()));
        scripting::Exception* constructed = CatchManaged([&] { wrapper->ConstructWithDescriptor(d); });
        EXPECT_EQ(ParamNameOf(constructed), c.paramName);
        EXPECT_EQ(NativeOf(wrapper), nullptr) << "no engine texture was made";
    }
}

// Descriptors the managed validation would stop, sent straight to the pool: nulls and clamps, never a
// crash; what the device cannot create is pooled uncreated and stays so.
TEST_F(RenderTextureIcalls, BadTemporaryDescriptorsGiveNullsClampsOrUncreatedTextures)
{
    // kUncreated means that a texture is handed out but its surfaces could not be made, which is
    // different from kNull, where the caller gets nothing.
    enum Outcome
    {
        kNull,
        kCreated,
        kUncreated
    };
    struct Case
    {
        const char* label;
        int32_t width, height, samples, dimension;
        Outcome outcome;
        int32_t storedSamples;
    };
    // Sizes are judged against the limit of 1024 from SetUp. A 2D size past it still gives a
    // texture, but without surfaces, while sizes and sample counts of zero or less give null.
    // `storedSamples` is not read in the null rows, so it is 0 there.
    const Case cases[] = {
        {"zero size without a camera", 0, 0, 1, kTexDim2D, kNull, 0},
        {"negative size without a camera", -2, -4, 1, kTexDim2D, kNull, 0},
        {"most negative size", INT32_MIN, INT32_MIN, 1, kTexDim2D, kNull, 0},
        {"past the device limit", 3000, 3000, 1, kTexDim2D, kUncreated, 1},
        {"huge", INT32_MAX, INT32_MAX, 1, kTexDim2D, kUncreated, 1},
        {"cube not square", 128, 64, 1, kTexDimCube, kNull, 0},
        {"cube not a power of two", 100, 100, 1, kTexDimCube, kNull, 0},
        {"cube of no size", 0, 0, 1, kTexDimCube, kNull, 0},
        {"cube", 128, 128, 1, kTexDimCube, kCreated, 1},
        {"zero samples", 32, 32, 0, kTexDim2D, kNull, 0},
        {"negative samples", 32, 32, -8, kTexDim2D, kNull, 0},
        {"64 samples", 32, 32, 64, kTexDim2D, kCreated, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        RazezAraruz::RenderTextureDescriptor d{};
        d.width = c.width;
        d.height = c.height;
        d.msaaSamples = c.samples;
        d.volumeDepth = 1;
        d.depthBufferBits = kDepthFormat24;
        d.dimension = c.dimension;
        d.shadowSamplingMode = 2;
        // The made-from-script flag is left out, so the surfaces are created with the request and
        // do not wait for the first use.
        d.flags = int32_t(kRTFlagDefault);
        LogCapture capture;
        RazezAraruz::RenderTexture* temporary = g_GetTemporaryInternal(&d);
        if (c.outcome == kNull)
        {
            EXPECT_EQ(temporary, nullptr);
            continue;
        }
        ASSERT_NE(temporary, nullptr);
        ::RenderTexture* native = NativeOf(temporary);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native->GetDescriptor().antiAliasing, c.storedSamples);
        EXPECT_EQ(native->IsCreated(), c.outcome == kCreated);
        // A later attempt fails as well, because the size in the description is still past the
        // limit.
        if (c.outcome == kUncreated)
        {
            EXPECT_TRUE(capture.Contains("RenderTexture.Create failed"));
            EXPECT_FALSE(native->Create());
        }
        // The texture is released, taken again with the same descriptor, and released once more so
        // that the next row starts with nothing taken out. An uncreated texture is found again
        // just like a created one.
        RazezAraruz::RenderTexture::ReleaseTemporary(temporary);
        EXPECT_EQ(g_GetTemporaryInternal(&d), temporary) << "the same descriptor finds it again";
        RazezAraruz::RenderTexture::ReleaseTemporary(temporary);
    }
    // 64 samples were clamped before the lookup: a request for 32 takes the same texture.
    RazezAraruz::RenderTextureDescriptor d{};
    d.width = d.height = 32;
    d.msaaSamples = 64;
    d.volumeDepth = 1;
    d.depthBufferBits = kDepthFormat24;
    d.dimension = kTexDim2D;
    d.shadowSamplingMode = 2;
    d.flags = int32_t(kRTFlagDefault);
    RazezAraruz::RenderTexture* clamped = g_GetTemporaryInternal(&d);
    ASSERT_NE(clamped, nullptr);
    RazezAraruz::RenderTexture::ReleaseTemporary(clamped);
    d.msaaSamples = 32;
    EXPECT_EQ(g_GetTemporaryInternal(&d), clamped);
    RazezAraruz::RenderTexture::ReleaseTemporary(clamped);
}

TEST_F(RenderTextureIcalls, TemporariesAreMarkedMadeFromScriptInTheEnginesCopyOnly)
{
    ManagedDescriptor d = MadeDescriptor(32, 32, 0, 16);
    // The value is set to the default flag alone, so that the comparison after the call would show
    // a made-from-script bit added to it.
    d.flags = int32_t(kRTFlagDefault);
    ManagedRenderTexture* temporary = ManagedRenderTexture::GetTemporary(d);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(d.flags, int32_t(kRTFlagDefault)) << "the caller's value is unchanged";
    ManagedRenderTexture::ReleaseTemporary(temporary);
    // The pool keys its textures by the descriptor it was given: the managed request's key carries
    // the made-from-script bit, so only a request with that bit finds the released texture again.
    ManagedDescriptor withoutMark = d;
    ManagedRenderTexture* other = g_GetTemporaryInternal(&withoutMark);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, temporary);
    ManagedDescriptor marked = d;
    marked.flags |= int32_t(kRTFlagCreatedFromScript);
    EXPECT_EQ(g_GetTemporaryInternal(&marked), temporary);
    ManagedRenderTexture::ReleaseTemporary(other);
    ManagedRenderTexture::ReleaseTemporary(temporary);
}

TEST_F(RenderTextureIcalls, EveryConstructorDescribesTheTextureItNames)
{
    // From a descriptor, and a copy of that texture's description.
    ManagedDescriptor d = MadeDescriptor(48, 24, 2, 16);
    // Random write is not a default, so finding it on the texture shows that the flags are carried
    // over along with the size.
    d.set_enableRandomWrite(true);
    auto* described =
        static_cast<ManagedRenderTexture*>(scripting::ObjectNew(ManagedRenderTexture::ManagedClass()));
    described->ConstructWithDescriptor(d);
    ASSERT_NE(NativeOf(described), nullptr);
    DestroyAtTearDown(NativeOf(described)->GetInstanceID());
    EXPECT_EQ(described->get_width(), 48);
    EXPECT_EQ(described->get_height(), 24);
    EXPECT_EQ(described->get_format(), 2);
    EXPECT_TRUE(described->get_enableRandomWrite());
    auto* copy =
        static_cast<ManagedRenderTexture*>(scripting::ObjectNew(ManagedRenderTexture::ManagedClass()));
    copy->ConstructCopy(described);
    ASSERT_NE(NativeOf(copy), nullptr);
    DestroyAtTearDown(NativeOf(copy)->GetInstanceID());
    const ManagedDescriptor copied = copy->get_descriptor();
    const ManagedDescriptor source = described->get_descriptor();
    // Comparing the bytes covers the whole struct at once, including the fields that have no
    // getter check above.
    EXPECT_EQ(std::memcmp(&copied, &source, sizeof(copied)), 0);

    // `orphan` can be used for both failing calls because neither gives it an engine texture,
    // which the last check confirms.
    auto* orphan =
        static_cast<ManagedRenderTexture*>(scripting::ObjectNew(ManagedRenderTexture::ManagedClass()));
    scripting::Exception* none = CatchManaged([&] { orphan->ConstructCopy(nullptr); });
    EXPECT_EQ(ExceptionClassName(none), "System.ArgumentNullException");
    EXPECT_EQ(ParamNameOf(none), "textureToCopy");
    // A wrapper whose engine texture was destroyed is treated like null: ConstructCopy names the
    // same parameter.
    ManagedRenderTexture* gone = NewRenderTexture();
    DestroyObjectImmediately(NativeOf(gone), true);
    EXPECT_EQ(ParamNameOf(CatchManaged([&] { orphan->ConstructCopy(gone); })), "textureToCopy");
    EXPECT_EQ(NativeOf(orphan), nullptr);

    // The classic forms: the three-argument one is the Default format, and Default read-write follows
    // the project's colour space.
    auto* player = NewManagerObject<PlayerSettings>();
    ASSERT_NE(player, nullptr);
    SetManagerInContext(kManagerPlayerSettings, player);
    // The colour space counts just for Default: space 1 gives sRGB and 0 does not. An explicit
    // choice wins over it, as the row with space 0 and sRGB and the row with space 1 and Linear
    // show.
    const struct
    {
        int32_t colorSpace;
        int32_t format; // -1: the three-argument constructor
        RenderTextureReadWrite readWrite;
        bool sRGB;
    } classic[] = {
        {1, -1, RenderTextureReadWrite::Default, true}, {0, -1, RenderTextureReadWrite::Default, false},
        {1, 0, RenderTextureReadWrite::Default, true},  {0, 0, RenderTextureReadWrite::sRGB, true},
        {1, 0, RenderTextureReadWrite::Linear, false},  {0, 2, RenderTextureReadWrite::Linear, false},
    };
    for (const auto& c : classic)
    {
        SCOPED_TRACE(testing::Message() << c.colorSpace << " " << c.format << " " << int(c.readWrite));
        // Set before the constructor runs, as the choice is made there and stored in the texture's
        // flags.
        player->m_ActiveColorSpace = c.colorSpace;
        auto* texture =
            static_cast<ManagedRenderTexture*>(scripting::ObjectNew(ManagedRenderTexture::ManagedClass()));
        if (c.format < 0)
            texture->ConstructWithDepth(40, 20, 24);
        else
            texture->ConstructWithFormatAndReadWrite(40, 20, 24, static_cast<RenderTextureFormat>(c.format),
                                                     c.readWrite);
        ::RenderTexture* native = NativeOf(texture);
        ASSERT_NE(native, nullptr);
        DestroyAtTearDown(native->GetInstanceID());
        EXPECT_EQ(texture->get_width(), 40);
        EXPECT_EQ(texture->get_height(), 20);
        EXPECT_EQ(texture->get_format(), c.format < 0 ? 7 : c.format);
        EXPECT_EQ(texture->get_descriptor().depthBufferBits, kDepthFormat24);
        EXPECT_EQ((native->GetDescriptor().flags & kRTFlagSRGB) != 0, c.sRGB);
    }
    SetManagerInContext(kManagerPlayerSettings, nullptr);
}

// From a graphics format: the render-texture format and sRGB-ness it stands for, once the device
// says it can render to it; a format it cannot render to is logged and leaves no texture.
TEST_F(RenderTextureIcalls, AGraphicsFormatNamesTheFormatAndColourSpaceItCanRenderTo)
{
    const GraphicsCaps saved = GetGraphicsCaps();
    const int srgb = GetGraphicsFormat(kTexFormatRGBA32, true);
    const int linear = GetGraphicsFormat(kTexFormatRGBA32, false);
    const int half = GetGraphicsFormat(kTexFormatRGBAHalf, false);
    ASSERT_NE(srgb, linear);
    GraphicsCaps& device = GetGraphicsCaps();
    // All formats lose their bits first, so the answers depend just on the bits set here: bit 3
    // for rendering and bit 0 for sampling. RGBAHalf can be sampled and is still refused.
    for (uint32_t& bits : device.formatCaps)
        bits = 0;
    device.formatCaps[srgb] = device.formatCaps[linear] = 1u << 3;
    device.formatCaps[half] = 1u << 0; // sampled only
    const struct
    {
        int format;
        bool made, sRGB;
    } cases[] = {{srgb, true, true}, {linear, true, false}, {half, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        LogCapture capture;
        auto* texture =
            static_cast<ManagedRenderTexture*>(scripting::ObjectNew(ManagedRenderTexture::ManagedClass()));
        EXPECT_EQ(CatchManaged([&] { texture->ConstructWithGraphicsFormat(40, 20, 16, c.format); }), nullptr);
        ::RenderTexture* native = NativeOf(texture);
        if (!c.made)
        {
            EXPECT_EQ(native, nullptr);
            const std::string logged =
                "was not created: the device cannot render to graphics format " + std::to_string(c.format);
            EXPECT_EQ(capture.Count(logged.c_str()), 1u);
            continue;
        }
        ASSERT_NE(native, nullptr);
        DestroyAtTearDown(native->GetInstanceID());
        EXPECT_TRUE(capture.entries().empty());
        EXPECT_EQ(texture->get_width(), 40);
        EXPECT_EQ(texture->get_height(), 20);
        EXPECT_EQ(texture->get_format(), GraphicsFormatGetRenderTextureFormat(c.format));
        EXPECT_EQ(texture->get_descriptor().depthBufferBits, kDepthFormat16);
        EXPECT_EQ((native->GetDescriptor().flags & kRTFlagSRGB) != 0, c.sRGB);
    }
    GetGraphicsCaps() = saved;
}

TEST_F(RenderTextureIcalls, TheParameterlessDiscardDropsColourAndDepth)
{
    // The device notes the surfaces in the order they are discarded and does nothing else with
    // them. It is local to this test, so the fixture's device has to be installed again before it
    // goes out of scope.
    struct DiscardRecordingDevice final : GfxDeviceNull
    {
        void DiscardContents(RenderSurfaceBase*& surface) override { discarded.push_back(surface); }
        std::vector<RenderSurfaceBase*> discarded;
    } recording;
    SetGfxDevice(&recording);
    ManagedRenderTexture* texture = NewRenderTexture();
    // The texture needs a depth format here, or there would be no depth surface for the discard to
    // reach.
    texture->set_depth(24);
    ASSERT_TRUE(texture->Create());
    ::RenderTexture* native = NativeOf(texture);
    ASSERT_NE(native, nullptr);
    ASSERT_NE(native->GetColorSurface(), nullptr);
    ASSERT_NE(native->GetDepthSurface(), nullptr);
    texture->DiscardContentsAll();
    EXPECT_EQ(recording.discarded,
              (std::vector<RenderSurfaceBase*>{native->GetColorSurface(), native->GetDepthSurface()}));
    recording.discarded.clear();
    // The arguments choose colour and depth in that order; clearing the list first keeps the
    // earlier two entries out of this comparison.
    texture->DiscardContents(false, true);
    EXPECT_EQ(recording.discarded, std::vector<RenderSurfaceBase*>{native->GetDepthSurface()});
    texture->Release();
    SetGfxDevice(&device);
}
} // namespace enginetests
