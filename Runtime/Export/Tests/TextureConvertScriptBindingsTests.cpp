// Graphics.ConvertTexture through the managed member: the refusals with their messages in the
// engine's order, and the draws into a temporary render texture of the destination's format (one
// for a 2D source, every face or one face for a cube) followed by the copies into the destination.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;

// Records the faces made active, the quads drawn, the sRGB-write changes and the element copies.
class ConvertRecordingDevice : public GfxDeviceNull
{
public:
    // The face is noted before the base class applies the setup, so at any later draw the last
    // entry of `faces` is the target being drawn into. A target that is not a cube shows up in
    // these tests as face -1.
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        faces.push_back(setup.cubemapFace);
        GfxDeviceNull::SetRenderTargets(setup);
    }
    void ImmediateEnd() override
    {
        // One quad ends here, so both lists grow together by one entry. A draw with no target set
        // before it is recorded as -2, which can match neither the -1 of a flat target nor a cube
        // face from 0 to 5.
        drawnFaces.push_back(faces.empty() ? -2 : faces.back());
        // The sRGB-write state is read at the moment of the draw because the conversion puts the
        // old state back afterwards; a reading taken after the call would miss the change.
        sRGBAtDraw.push_back(GetSRGBWrite());
        GfxDeviceNull::ImmediateEnd();
    }
    void CopyTextureElement(TextureID, int sourceElement, int sourceMip, TextureID, int destinationElement,
                            int destinationMip) override
    {
        // The copy is kept as text, source element and mip before the arrow and destination
        // element and mip after it, so "3/0>5/0" is element 3, mip 0 copied to element 5, mip 0.
        // The texture IDs are dropped and nothing is passed to the base device.
        copies.push_back(std::to_string(sourceElement) + "/" + std::to_string(sourceMip) + ">" +
                         std::to_string(destinationElement) + "/" + std::to_string(destinationMip));
    }
    std::vector<int> faces;
    std::vector<int> drawnFaces;
    std::vector<bool> sRGBAtDraw;
    std::vector<std::string> copies;
};

class TextureConvertScriptBindings : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        graphics.Install(device);
        graphics.AllowRenderTargets();
        graphics.targets.has2DArray = true;
        GraphicsCaps& caps = GetGraphicsCaps();
        // Bit 0x10 of this mask is what ConvertTexture looks for: with the five low bits set it
        // runs, and the refusal test takes that one bit away (0x0F) to get the "not supported"
        // answer.
        caps.copyTextureSupport = 0x1F;
        caps.npot = 2;
        caps.maxTextureSize = 4096;
        caps.maxCubeMapSize = 4096;
        caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
        caps.maxTextureArraySlices = 16;
        ASSERT_TRUE(InitRenderBufferManager());
        RegisterBlitShaders();
    }
    void TearDown() override
    {
        // The blit materials go while the shader mapper is still registered, then the pool and the
        // mapper entry. The recording device is given up last, so that objects destroyed by the
        // base TearDown still have a device.
        DestroyBlitMaterials();
        CleanupRenderBufferManager();
        SetManagerInContext(kManagerScriptMapper, nullptr);
        EngineTest::TearDown();
        graphics.Restore();
    }
    // A new mapper with the blit and conversion shaders, built with the property names registered now.
    void RegisterBlitShaders()
    {
        // Each call replaces the mapper in the context rather than adding to the old one. The
        // registry test relies on this to call it a second time after the property names have been
        // registered anew.
        mapper = NewManagerObject<ScriptMapper>();
        SetManagerInContext(kManagerScriptMapper, mapper);
        for (const char* name : {"Hidden/BlitCopy", "Hidden/ConvertTexture", "Hidden/VR/BlitTexArraySlice"})
        {
            Shader* shader = Produce<Shader>();
            BuildTestShader(*shader, name, 1, false);
            RegisterTestShader(*mapper, *shader);
        }
    }
    static void DestroyBlitMaterials()
    {
        // The materials are fetched and destroyed before the clear, because the fixture keeps no
        // pointers to them and GetBlitMaterial is its one way to reach them. A kind that gives
        // null is skipped.
        for (BlitMaterialKind kind :
             {BlitMaterialKind::kCopy, BlitMaterialKind::kConvertTexture, BlitMaterialKind::kTexArraySlice})
            if (Material* material = GetBlitMaterial(kind))
                DestroyObjectImmediately(material);
        ClearBlitMaterials();
    }
    template <class T>
    T* Produce()
    {
        Object* object = NewObjectOfType(T::GetClassRuntimeType());
        DestroyAtTearDown(object->GetInstanceID());
        return static_cast<T*>(object);
    }
    ::Texture2D* Make2D(int size, TextureFormat format, bool mips)
    {
        ::Texture2D* texture = Produce<::Texture2D>();
        EXPECT_TRUE(texture->InitTexture(size, size, format, mips ? kTexCreateMipChain : 0, 1, -1));
        return texture;
    }
    ::Cubemap* MakeCube(int size)
    {
        ::Cubemap* texture = Produce<::Cubemap>();
        EXPECT_TRUE(texture->InitTexture(size, size, kTexFormatRGBA32, 0, kCubemapFaceCount, -1, nullptr));
        return texture;
    }
    // Gives the managed wrapper that Graphics.ConvertTexture takes. The refusal cases also pass
    // null here and rely on it coming out as a null texture.
    static RA::Texture* W(Object* native)
    {
        return static_cast<RA::Texture*>(static_cast<scripting::Object*>(ManagedObjectForNative(native)));
    }

    ConvertRecordingDevice device;
    GraphicsTestState graphics;
    ScriptMapper* mapper = nullptr;
};

TEST_F(TextureConvertScriptBindings, RefusalsComeWithTheirMessagesAndDrawNothing)
{
    ::Texture2D* source = Make2D(8, kTexFormatRGBA32, false);
    ::Texture2D* destination = Make2D(8, kTexFormatRGB565, false);
    ::Texture2D* compressed = Make2D(8, kTexFormatDXT1, false);
    ::Cubemap* cube = MakeCube(8);
    ::Texture3D* volume = Produce<::Texture3D>();
    ASSERT_TRUE(Texture3DInit(*volume, 8, 8, 2, kTexFormatRGBA32, false));
    ::Texture2DArray* array = Produce<::Texture2DArray>();
    ASSERT_TRUE(Texture2DArrayInit(*array, 8, 8, 2, kTexFormatRGBA32, false));
    ::RenderTexture* target = Produce<::RenderTexture>();

    // Each row breaks one rule, apart from the second: there both textures are null and the copy
    // support is missing too. The support message wins, which shows that this check comes before
    // the one for null.
    const struct
    {
        Object* src;
        Object* dst;
        int copySupport;
        const char* message;
    } cases[] = {
        {source, destination, 0x0F, "Graphics.ConvertTexture is not supported on the target device."},
        {nullptr, nullptr, 0x0F, "Graphics.ConvertTexture is not supported on the target device."},
        {source, target, 0x1F,
         "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit "
         "instead."},
        {nullptr, destination, 0x1F, "Graphics.CopyTexture called with null source texture"},
        {source, compressed, 0x1F,
         "Unsupported destination format in Graphics.ConvertTexture (10). This is likely because the device "
         "does "
         "not support this format as a rendertarget format."},
        {volume, destination, 0x1F,
         "Graphics.ConvertTexture called with unsupported source and destination texture types (src=3 "
         "dst=2)"},
        {array, destination, 0x1F,
         "Graphics.ConvertTexture called with unsupported source and destination texture types (src=5 "
         "dst=2)"},
        {cube, destination, 0x1F,
         "Graphics.ConvertTexture called with unsupported source and destination texture types (src=4 "
         "dst=2)"},
    };
    for (const auto& c : cases)
    {
        // The capability is set again for each row, as the later rows need the bit that the first
        // two take away. The capture is new in each pass, so a count of one belongs to this row
        // alone.
        GetGraphicsCaps().copyTextureSupport = c.copySupport;
        LogCapture capture;
        EXPECT_FALSE(RA::Graphics::ConvertTexture(W(c.src), W(c.dst))) << c.message;
        EXPECT_EQ(capture.Count(c.message), 1u) << c.message;
    }
    // Checked once after the whole table: a refusal that had drawn, copied or taken a temporary
    // from the pool in an earlier row would still show here.
    EXPECT_TRUE(device.drawnFaces.empty());
    EXPECT_TRUE(device.copies.empty());
    EXPECT_EQ(GetRenderBufferManager().GetPooledTextureCount(), 0u);
}

TEST_F(TextureConvertScriptBindings, ATwoDimensionalSourceIsDrawnOnceAndCopiedPerMip)
{
    ::Texture2D* source = Make2D(8, kTexFormatRGBA32, false);
    ::Texture2D* destination = Make2D(8, kTexFormatRGB565, true);
    ASSERT_EQ(destination->GetMipmapCount(), 4);
    // sRGB writing is switched on first so that both steps are visible: the draw must see it off
    // for this destination, and the call must leave it on again.
    device.SetSRGBWrite(true);
    ASSERT_TRUE(RA::Graphics::ConvertTexture(W(source), W(destination)));
    EXPECT_EQ(device.drawnFaces, (std::vector<int>{-1}));
    EXPECT_EQ(device.sRGBAtDraw, (std::vector<bool>{false})); // the linear destination's choice
    EXPECT_TRUE(device.GetSRGBWrite());                       // given back
    // The source has one level, yet all four levels of the destination (8, 4, 2, 1) are filled:
    // the single draw goes to the temporary, and the copies then run level by level from it.
    EXPECT_EQ(device.copies, (std::vector<std::string>{"0/0>0/0", "0/1>0/1", "0/2>0/2", "0/3>0/3"}));
    // The temporary went back to the pool, free for the next conversion.
    EXPECT_EQ(GetRenderBufferManager().GetPooledTextureCount(), 1u);
    ASSERT_TRUE(RA::Graphics::ConvertTexture(W(source), W(destination)));
    EXPECT_EQ(GetRenderBufferManager().GetPooledTextureCount(), 1u);
    // The blit material samples the source.
    Material* blit = GetBlitMaterial(BlitMaterialKind::kCopy);
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->GetHideFlags(), kMaterialInternalHideFlags);
    EXPECT_EQ(MaterialGetTexture(*blit, FastPropertyNameFromString("_MainTex")), source);
}

// A device that reports exactly sampling and rendering for its formats (no other usage bit) can
// render into the destination's format: the render usage bit is the one looked at.
TEST_F(TextureConvertScriptBindings, ADeviceReportingOnlySamplingAndRenderingConverts)
{
    for (uint32_t& bits : GetGraphicsCaps().formatCaps)
        bits = kFormatUsageSample | kFormatUsageRender;
    ::Texture2D* source = Make2D(8, kTexFormatRGBA32, false);
    ::Texture2D* destination = Make2D(8, kTexFormatRGB565, false);
    LogCapture capture;
    EXPECT_TRUE(RA::Graphics::ConvertTexture(W(source), W(destination)));
    EXPECT_EQ(capture.Count("Unsupported destination format in Graphics.ConvertTexture"), 0u);
    EXPECT_EQ(device.drawnFaces, (std::vector<int>{-1}));
}

TEST_F(TextureConvertScriptBindings, ACubeSourceDrawsEveryFaceIntoACubeAndOneIntoACubeArray)
{
    ::Cubemap* source = MakeCube(8);
    ::Cubemap* destination = MakeCube(8);
    // All six faces are drawn into the temporary even though one element is asked for; just face 3
    // is then copied, to face 5 of the destination.
    ASSERT_TRUE(RA::Graphics::ConvertTexture(W(source), 3, W(destination), 5));
    EXPECT_EQ(device.drawnFaces, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(device.copies, (std::vector<std::string>{"3/0>5/0"}));

    device.drawnFaces.clear();
    device.copies.clear();
    ::CubemapArray* cubes = Produce<::CubemapArray>();
    ASSERT_TRUE(CubemapArrayInit(*cubes, 8, 8, 2, kTexFormatRGBA32, false));
    // Two cubes make twelve elements, so element 7 is face 1 of the second cube. Here just the
    // asked source face 2 is drawn, and its number reaches the shader through `_faceIndex`.
    ASSERT_TRUE(RA::Graphics::ConvertTexture(W(source), 2, W(cubes), 7));
    EXPECT_EQ(device.drawnFaces, (std::vector<int>{2}));
    EXPECT_EQ(device.copies, (std::vector<std::string>{"2/0>7/0"}));
    Material* cubeBlit = GetBlitMaterial(BlitMaterialKind::kConvertTexture);
    ASSERT_NE(cubeBlit, nullptr);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*cubeBlit, FastPropertyNameFromString("_faceIndex")), 2.0f);
}

// The blit and conversion materials' property IDs come from the registry alive at the draw: after it
// is destroyed and made again (handing out IDs in another order) the values land under the new IDs.
TEST_F(TextureConvertScriptBindings, BlitPropertiesFollowARecreatedNameRegistry)
{
    ::Cubemap* source = MakeCube(8);
    ::CubemapArray* destination = Produce<::CubemapArray>();
    ASSERT_TRUE(CubemapArrayInit(*destination, 8, 8, 1, kTexFormatRGBA32, false));
    ::Texture2D* flat = Make2D(8, kTexFormatRGBA32, false);
    ::Texture2D* flatDestination = Make2D(8, kTexFormatRGB565, false);
    ::Texture2DArray* array = Produce<::Texture2DArray>();
    ASSERT_TRUE(Texture2DArrayInit(*array, 8, 8, 3, kTexFormatRGBA32, false));
    ::RenderTexture* arrayTarget = Produce<::RenderTexture>();
    arrayTarget->SetWidth(8);
    arrayTarget->SetHeight(8);
    arrayTarget->SetDimension(kTexDim2DArray);
    arrayTarget->SetVolumeDepth(3);
    ASSERT_TRUE(arrayTarget->Create());
    const auto drawAll = [&](int face)
    {
        ASSERT_TRUE(RA::Graphics::ConvertTexture(W(source), face, W(destination), 0));
        ASSERT_TRUE(RA::Graphics::ConvertTexture(W(flat), W(flatDestination)));
        ASSERT_TRUE(GraphicsBlit(array, arrayTarget));
    };
    // The first round builds the blit materials with IDs from the first registry, so there is
    // something out of date to catch later.
    drawAll(1);
    const char* names[] = {"_MainTex", "_faceIndex", "_ArraySliceIndex"};
    int32_t before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = FastPropertyNameFromString(names[i]);

    // Everything keyed by the old IDs goes with the old registry: the shaders and materials are made again.
    DestroyBlitMaterials();
    DestroyPropertyNameRegistry();
    ASSERT_TRUE(CreatePropertyNameRegistry());
    // Four other names are registered first in the new registry. Without them the blit names could
    // be given their old numbers again, and the test could pass with stale IDs.
    for (const char* name : {"_First", "_Second", "_Third", "_Fourth"})
        FastPropertyNameFromString(name);
    RegisterBlitShaders();
    int32_t after[3];
    for (int i = 0; i < 3; ++i)
    {
        after[i] = FastPropertyNameFromString(names[i]);
        EXPECT_NE(after[i], before[i]) << names[i];
    }
    // Face 4 differs from the 1 of the first round, so a value left over from before cannot
    // satisfy the checks below.
    drawAll(4);

    Material* copy = GetBlitMaterial(BlitMaterialKind::kCopy);
    Material* cube = GetBlitMaterial(BlitMaterialKind::kConvertTexture);
    Material* slices = GetBlitMaterial(BlitMaterialKind::kTexArraySlice);
    ASSERT_TRUE(copy != nullptr && cube != nullptr && slices != nullptr);
    // Reading through the IDs in `after` proves that the draws wrote under the new numbers: index
    // 0 is the texture, 1 the face and 2 the slice.
    EXPECT_EQ(MaterialGetTexture(*copy, after[0]), flat);
    EXPECT_EQ(MaterialGetTexture(*cube, after[0]), source);
    EXPECT_EQ(MaterialGetTexture(*slices, after[0]), array);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*cube, after[1]), 4.0f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*slices, after[2]), 2.0f); // the last of three slices
}
} // namespace
} // namespace enginetests
