// The cube blend and convolution on the OpenGL ES device (surfaceless EGL, the software rasteriser):
// two cube render textures cleared to flat colours per face are blended into a third, and a probe's
// faces are blurred into their mip chain. The three cube shaders of Tools/Shaders are stored, read
// back and registered with the script mapper under their names, as the player finds them.
//
// Tolerance: 8-bit channels within 3 of the expected mix (the blend of flat colours is flat, so
// filtering never moves it further).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/CubemapGPU.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kSide = 16;
constexpr int kTolerance = 3;

::testing::AssertionResult Near(const uint8_t* pixel, const Rgba& expected)
{
    return PixelNear(pixel, expected, kTolerance);
}

// Face f of the first cube is (f * 40, 0, 255, 255), of the second (255, f * 40, 0, 255).
Rgba FaceColorA(int face)
{
    return Rgba{face * 40, 0, 255, 255};
}
Rgba FaceColorB(int face)
{
    return Rgba{255, face * 40, 0, 255};
}

class CubemapGPUOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override { StartDevice(kSide, kSide, true); }
    void TearDown() override
    {
        RenderTextureSetActive(nullptr);
        DestroyCubemapGPUMaterials();
        StopDevice(false);
    }
    // A shader of Tools/Shaders stored and read back as the player reads it, registered by name.
    bool RegisterShader(const char* file, const char* name)
    {
        Shader* shader = LoadSampleShader(file, name);
        if (shader == nullptr)
            return false;
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(shader->GetName()));
        NameToObjectMapRebuild(mapper->GetShaders());
        return true;
    }
    bool RegisterAll()
    {
        return RegisterShader("cube-blend.json", "Hidden/CubeBlend") &&
               RegisterShader("cube-copy.json", "Hidden/CubeCopy") &&
               RegisterShader("cube-blur.json", "Hidden/CubeBlur");
    }
    RenderTexture* MakeCube(bool mipMaps)
    {
        RenderTexture* texture = Make<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = desc.height = kSide;
        desc.depthFormat = kDepthFormatNone;
        desc.dimension = kTexDimCube;
        desc.flags = mipMaps ? kRTFlagMipMap : 0u;
        texture->SetDescriptor(desc);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    void FillFaces(RenderTexture* cube, Rgba (*color)(int), int mip = 0)
    {
        for (int face = 0; face < 6; ++face)
        {
            RenderTextureSetActive(cube, mip, face, 0);
            const Rgba c = color(face);
            device->Clear(kGLClearAll, ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f),
                          1.0f, 0);
        }
    }
    // The centre pixel of a face at a mip level.
    std::vector<uint8_t> ReadFace(RenderTexture* cube, int face, int mip = 0)
    {
        RenderTextureSetActive(cube, mip, face, 0);
        const int size = std::max(kSide >> mip, 1);
        std::vector<uint8_t> pixels(size_t(size) * size * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, size, size, pixels.data(), size, size, 0, 0));
        const size_t centre = size_t((size / 2) * size + size / 2) * 4;
        return std::vector<uint8_t>(pixels.begin() + std::ptrdiff_t(centre),
                                    pixels.begin() + std::ptrdiff_t(centre + 4));
    }
};

TEST_F(CubemapGPUOnGLES, TheBlendWeightIsClampedAndEveryFaceIsMixed)
{
    LogCapture capture;
    ASSERT_TRUE(RegisterAll());
    RenderTexture* a = MakeCube(false);
    RenderTexture* b = MakeCube(false);
    RenderTexture* destination = MakeCube(false);
    FillFaces(a, &FaceColorA);
    FillFaces(b, &FaceColorB);
    struct Case
    {
        float weight;
        float effective;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    for (const Case& c : cases)
    {
        const int32_t drawsBefore = GetCubeFaceDrawCount();
        CubeBlend(a, b, c.weight, destination);
        EXPECT_EQ(GetCubeFaceDrawCount() - drawsBefore, 6) << "a destination without mips: level 0 only";
        for (int face = 0; face < 6; ++face)
        {
            const Rgba ca = FaceColorA(face), cb = FaceColorB(face);
            auto mix = [&](int x, int y) { return int(x + (y - x) * c.effective + 0.5f); };
            const Rgba expected{mix(ca.r, cb.r), mix(ca.g, cb.g), mix(ca.b, cb.b), 255};
            const std::vector<uint8_t> pixel = ReadFace(destination, face);
            EXPECT_TRUE(Near(pixel.data(), expected)) << "weight " << c.weight << ", face " << face;
        }
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(CubemapGPUOnGLES, ASixteenPixelProbeIsConvolvedDownToOnePixel)
{
    if (!GetGraphicsCaps().hasRenderTextureMipMaps || GetGraphicsCaps().isGLES2)
        GTEST_SKIP() << "mip levels of cube render targets need OpenGL ES 3";
    LogCapture capture;
    ASSERT_TRUE(RegisterAll());
    RenderTexture* faces = MakeCube(true);
    RenderTexture* scratch = MakeCube(true);
    ASSERT_EQ(faces->GetMipmapCount(), 5) << "16, 8, 4, 2, 1";
    FillFaces(faces, &FaceColorA);
    const int32_t drawsBefore = GetCubeFaceDrawCount();
    CubeConvolve(faces, scratch, true, kCubeAllFaces, 1, kCubeConvolveAllLevels, false);
    // Levels 1 to 4 blurred (six faces each), then levels 1 and 3 copied back from the scratch cube.
    EXPECT_EQ(GetCubeFaceDrawCount() - drawsBefore, 4 * 6 + 2 * 6);
    // Every level is written (the levels below 0 start out empty): green 0 and blue 255 as on every
    // face. The blur reaches 3 texels of its level, so level 1 keeps face 4's red nearly as it is, and
    // the small levels, whose kernels span several faces, tend to the mean red of the six faces (100).
    for (int mip = 1; mip <= 4; ++mip)
    {
        const std::vector<uint8_t> pixel = ReadFace(faces, 4, mip);
        EXPECT_NEAR(pixel[1], 0, kTolerance) << "level " << mip;
        EXPECT_NEAR(pixel[2], 255, kTolerance) << "level " << mip;
        EXPECT_NEAR(pixel[3], 255, kTolerance) << "level " << mip;
        if (mip == 1)
        {
            EXPECT_NEAR(pixel[0], 160, 10);
        }
        if (mip >= 3)
        {
            EXPECT_NEAR(pixel[0], 100, 20) << "level " << mip;
        }
    }
    EXPECT_TRUE(Near(ReadFace(faces, 4, 0).data(), FaceColorA(4))) << "level 0 is the rendered face";
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(CubemapGPUOnGLES, WithoutTheBlurShaderTheFacesStayAsRendered)
{
    LogCapture capture;
    ASSERT_TRUE(RegisterShader("cube-blend.json", "Hidden/CubeBlend"));
    ASSERT_TRUE(RegisterShader("cube-copy.json", "Hidden/CubeCopy"));
    RenderTexture* faces = MakeCube(false);
    RenderTexture* scratch = MakeCube(false);
    FillFaces(faces, &FaceColorB);
    const int32_t drawsBefore = GetCubeFaceDrawCount();
    CubeConvolve(faces, scratch, true, kCubeAllFaces, 1, kCubeConvolveAllLevels, true);
    EXPECT_EQ(GetCubeFaceDrawCount(), drawsBefore) << "nothing drawn";
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(Near(ReadFace(faces, face).data(), FaceColorB(face))) << face;
    // A missing texture does nothing either.
    CubeConvolve(nullptr, scratch, true, kCubeAllFaces, 1, 1, false);
    CubeBlend(faces, faces, 1.0f, nullptr);
    EXPECT_EQ(GetCubeFaceDrawCount(), drawsBefore);
}
} // namespace
