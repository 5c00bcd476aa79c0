// The VR mirror's distortion mode on the OpenGL ES device: the simulated headset (whose lenses bend
// nothing, so its grids map each eye's square onto itself) with mirror mode 5 shows the left eye on
// the left half of the screen and the right eye on the right, drawn through "DistortMesh" with
// "Hidden/VR/Internal-VRDistortion" as the player reads it from the default resources; a double-wide
// eye texture shows its halves the same way, and a flipped eye texture is shown upright. Pixels are
// compared within 2 of each channel, away from the edges where filtering blends two colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/VR/SimulatedHeadset/SimulatedHeadset.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESDevice.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kSide = 64;
constexpr uint8_t kRed[4] = {255, 0, 0, 255};
constexpr uint8_t kGreen[4] = {0, 255, 0, 255};
constexpr uint8_t kBlue[4] = {0, 0, 255, 255};
constexpr uint8_t kYellow[4] = {255, 255, 0, 255};

class VRDistortionMirrorOnGLES : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_Gles.Install();
        ResetSimulatedHeadset();
        player = NewManagerObject<PlayerSettings>();
        SetManagerInContext(kManagerPlayerSettings, player);
        mapper = NewManagerObject<ScriptMapper>();
        SetManagerInContext(kManagerScriptMapper, mapper);
        savedCaps = GetGraphicsCaps();
        definition = MakeSimulatedHeadsetDefinition();
    }
    void TearDown() override
    {
        SetCurrentVRDevice(nullptr);
        if (copy != nullptr)
            DeleteObjectInternal(copy);
        ClearBlitMaterials();
        GetGraphicsCaps() = savedCaps;
        m_Gles.Uninstall();
        SetManagerInContext(kManagerScriptMapper, nullptr);
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        ResetSimulatedHeadset();
        EngineTest::TearDown();
    }
    // The shader read back as the player reads it, named in the mapper.
    Shader* Register(bool (*build)(DescribedShaderAsset&, std::string&))
    {
        Shader* shader = m_Gles.ReadBackShader(build);
        if (shader == nullptr)
            return nullptr;
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(shader->GetName()));
        NameToObjectMapRebuild(mapper->GetShaders());
        return shader;
    }
    // A columns x rows texture of two colours: the first for the left (or lower) half, the second for
    // the other, drawn texel for texel.
    Texture2D* Halves(int columns, int rows, const uint8_t (&first)[4], const uint8_t (&second)[4])
    {
        Texture2D* texture = m_Gles.Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(columns, rows, kTexFormatRGBA32, 0, 1, 1));
        uint8_t* data = texture->GetSharedData()->imageData.data();
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
            {
                const bool firstHalf = columns > 1 ? x < columns / 2 : y < rows / 2;
                std::memcpy(data + (size_t(y) * size_t(columns) + size_t(x)) * 4, firstHalf ? first : second, 4);
            }
        TextureSetFilterMode(*texture, 0);
        TextureSetWrapMode(*texture, kTexWrapClamp);
        texture->UploadTexture(0);
        return texture;
    }
    // The whole eye texture drawn from `source` with the copy.
    void Fill(RenderTexture* eye, Texture2D& source)
    {
        ASSERT_NE(eye, nullptr);
        if (copy == nullptr)
        {
            Shader* shader = m_Gles.ReadBackShader(&BuildInternalBlitCopyShader);
            ASSERT_NE(shader, nullptr);
            copy = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        }
        ASSERT_TRUE(BlitTextureWithMaterial(source, eye, -1, 0, *copy, kBlitAllPasses));
    }
    void Clear(RenderTexture* eye, const uint8_t (&colour)[4])
    {
        ASSERT_NE(eye, nullptr);
        RenderTextureSetActive(eye);
        m_Gles.Device().Clear(kGfxClearAll,
                              ColorRGBAf(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f), 1.0f, 0);
        RenderTextureSetActive(nullptr);
    }
    std::vector<uint8_t> Mirror(VRDevice& device)
    {
        return m_Gles.DrawAndRead([&device](GfxDevice&) { EXPECT_TRUE(device.RenderMirror()); });
    }
    std::string At(const std::vector<uint8_t>& pixels, int x, int y) const
    {
        const uint8_t* p = &pixels[(size_t(y) * kSide + size_t(x)) * 4];
        return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
               std::to_string(p[3]) + ") at " + std::to_string(x) + ", " + std::to_string(y);
    }
    // The four pixels a quarter of the way in from each corner: the left pair of each half's column.
    void ExpectHalves(const std::vector<uint8_t>& pixels, const uint8_t (&left)[4], const uint8_t (&right)[4])
    {
        for (int y : {8, kSide - 9})
        {
            EXPECT_TRUE(m_Gles.Near(pixels, 8, y, left)) << At(pixels, 8, y);
            EXPECT_TRUE(m_Gles.Near(pixels, kSide - 9, y, right)) << At(pixels, kSide - 9, y);
        }
    }

    canvasgles::CanvasGLESDevice m_Gles{kSide};
    PlayerSettings* player = nullptr;
    ScriptMapper* mapper = nullptr;
    GraphicsCaps savedCaps;
    VRDeviceDefinition definition{};
    Material* copy = nullptr;
};

TEST_F(VRDistortionMirrorOnGLES, SeparateEyesShowLeftAndRightThroughTheirMeshes)
{
    ASSERT_NE(Register(&BuildInternalVRDistortionShader), nullptr);
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    ASSERT_EQ(device.GetCurrentTargetKind(), kVRLayoutSeparate);
    device.GetBlock().mirrorMode = 5;
    Clear(device.GetEyeTexture(0), kRed);
    Clear(device.GetEyeTexture(1), kGreen);
    LogCapture log;
    const std::vector<uint8_t> pixels = Mirror(device);
    ExpectHalves(pixels, kRed, kGreen);
    EXPECT_EQ(log.Count("distortion"), 0u);
    // Drawn with the distortion shader's material and each eye's mesh.
    Material* material = device.GetDistortionMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(MaterialGetShaderOrError(*material)->GetName(), "Hidden/VR/Internal-VRDistortion");
    ASSERT_NE(device.GetDistortionMeshObject(0), nullptr);
    EXPECT_EQ(device.GetDistortionMeshObject(0)->GetVertexCount(), 40u * 40u);
    device.Shutdown();
}

TEST_F(VRDistortionMirrorOnGLES, ADoubleWideTextureShowsItsHalvesThroughTheCombinedMesh)
{
    ASSERT_NE(Register(&BuildInternalVRDistortionShader), nullptr);
    player->m_StereoRenderingPath = 1;
    GetGraphicsCaps().singlePassStereo = 1;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    ASSERT_EQ(device.GetCurrentTargetKind(), kVRLayoutDoubleWide);
    device.GetBlock().mirrorMode = 5;
    Fill(device.GetEyeTexture(0), *Halves(8, 1, kBlue, kYellow));
    const std::vector<uint8_t> pixels = Mirror(device);
    ExpectHalves(pixels, kBlue, kYellow);
    ASSERT_NE(device.GetDistortionMeshObject(2), nullptr);
    EXPECT_EQ(device.GetDistortionMeshObject(2)->GetVertexCount(), 2u * 40u * 40u);
    device.Shutdown();
}

TEST_F(VRDistortionMirrorOnGLES, AFlippedEyeTextureIsShownUpright)
{
    ASSERT_NE(Register(&BuildInternalVRDistortionShader), nullptr);
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    device.GetBlock().mirrorMode = 5;
    // Lower half blue, upper half yellow in both eyes.
    Texture2D* source = Halves(1, 8, kBlue, kYellow);
    for (int eye = 0; eye < 2; ++eye)
        Fill(device.GetEyeTexture(eye), *source);
    const std::vector<uint8_t> upright = Mirror(device);
    for (int x : {8, kSide - 9})
    {
        EXPECT_TRUE(m_Gles.Near(upright, x, 8, kBlue)) << At(upright, x, 8);
        EXPECT_TRUE(m_Gles.Near(upright, x, kSide - 9, kYellow)) << At(upright, x, kSide - 9);
    }
    // The same texels stored upside down (a negative texel height): the mirror turns them over.
    for (int eye = 0; eye < 2; ++eye)
    {
        RenderTexture* texture = device.GetEyeTexture(eye);
        texture->SetStoredTexelSize(1.0f / float(texture->GetDescriptor().width),
                                    -1.0f / float(texture->GetDescriptor().height));
    }
    const std::vector<uint8_t> flipped = Mirror(device);
    for (int x : {8, kSide - 9})
    {
        EXPECT_TRUE(m_Gles.Near(flipped, x, 8, kYellow)) << At(flipped, x, 8);
        EXPECT_TRUE(m_Gles.Near(flipped, x, kSide - 9, kBlue)) << At(flipped, x, kSide - 9);
    }
    device.Shutdown();
}

TEST_F(VRDistortionMirrorOnGLES, WithoutTheShaderTheCopyMaterialStillShowsTheEyes)
{
    ASSERT_NE(Register(&BuildInternalBlitCopyShader), nullptr);
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    device.GetBlock().mirrorMode = 5;
    Clear(device.GetEyeTexture(0), kGreen);
    Clear(device.GetEyeTexture(1), kRed);
    LogCapture log;
    const std::vector<uint8_t> first = Mirror(device);
    const std::vector<uint8_t> second = Mirror(device);
    EXPECT_EQ(log.Count("The VR distortion shader \"Hidden/VR/Internal-VRDistortion\" is missing"), 1u);
    ExpectHalves(first, kGreen, kRed);
    ExpectHalves(second, kGreen, kRed);
    device.Shutdown();
    if (Material* blit = GetBlitMaterial(BlitMaterialKind::kCopy))
        DeleteObjectInternal(blit);
}
} // namespace
