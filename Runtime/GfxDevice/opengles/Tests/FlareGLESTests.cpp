// Lens flares drawn on the OpenGL ES device (surfaceless EGL, the software rasteriser) with the
// sample flare shader of Tools/Shaders, stored and read back as the player reads it: each element's
// quad through the dynamic vertex buffer's vertex jobs, its colour times the texture's image added
// to what the target holds, and flares of different textures drawn in runs.
//
// Set-up: a 32 x 32 back buffer, an orthographic projection over 8 x 8 view units (4 pixels a unit);
// every element has a half extent of one unit (an 8-pixel square) and the textures are 8 x 8 and
// point-sampled, so pixel centres never fall on a texel or quad edge.
//
// Tolerance: every 8-bit channel read back lies within 2 of the value it should show.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/FlareRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kSide = 32;
constexpr int kTolerance = 2;

struct Rgba
{
    int r, g, b, a;
};

::testing::AssertionResult Near(const uint8_t* pixel, const Rgba& expected)
{
    const int got[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
    const int want[4] = {expected.r, expected.g, expected.b, expected.a};
    for (int c = 0; c < 4; ++c)
        if (std::abs(got[c] - want[c]) > kTolerance)
            return ::testing::AssertionFailure()
                   << "(" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3] << ") instead of ("
                   << want[0] << ", " << want[1] << ", " << want[2] << ", " << want[3] << ")";
    return ::testing::AssertionSuccess();
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FlareOnGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        ExemptMemoryLabelFromThisTest(kMemShader);
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        ASSERT_TRUE(Shader::RegisterShaderClass("Core"));
        ASSERT_TRUE(Material::RegisterMaterialClass("Core"));
        InitializeAllRuntimeTypes();
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
        }
        if (!IsShaderKeywordRegistryCreated())
        {
            ASSERT_TRUE(RegisterBuiltinShaderKeywords());
        }
        CreateShaderTagRegistry();
        BuildBuiltinParamNameMaps();
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), kSide, kSide));
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        device->BeginFrame();
        ASSERT_TRUE(MakeMaterial());
        Matrix4x4f projection;
        Matrix4x4SetOrtho(projection, -4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device->SetProjectionMatrix(projection);
    }
    void TearDown() override
    {
        RenderTextureSetActive(nullptr);
        for (size_t i = produced.size(); i-- > 0;)
            DeleteObjectInternal(produced[i]);
        produced.clear();
        if (device)
        {
            device->EndGeometryJobFrame();
            device->EndFrame();
        }
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        DestroyShaderTagRegistry();
        CleanupShaderKeywords();
        DestroyPropertyNameRegistry();
        ResetTextureGlobalState();
        DestroyObjectTablesAndTypeRegistry();
        ClearGlobalTextureMap();
        ResetTextureIDPool();
    }
    template <class T>
    T* Make()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        return static_cast<T*>(object);
    }
    bool MakeMaterial()
    {
        const std::string path = std::string(SAMPLE_SHADERS) + "/sample-flare.json";
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!ParseShaderDescription(ReadText(path), ShaderFileLoaderBeside(path), asset, error) ||
            !BuildShaderBlobTable(asset.programs, table))
        {
            ADD_FAILURE() << error;
            return false;
        }
        Shader* written = Make<Shader>();
        *written->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        Shader* shader = Make<Shader>();
        if (!ReadObjectFromMemory(*shader, stored, 0))
            return false;
        shader->AwakeFromLoad(kAwakeFromCode);
        EXPECT_STREQ(shader->GetName(), "Vantorel/Sample Flare");
        if (!shader->IsSupported())
            return false;
        material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        if (material != nullptr)
            produced.push_back(material);
        return material != nullptr;
    }
    // An 8 x 8 point-sampled texture: `inside` on the texels of the lower right quarter (columns 4 to
    // 7 of rows 0 to 3, the first row being v = 0), `outside` elsewhere.
    Texture2D* MakeTexture(const uint8_t inside[4], const uint8_t outside[4])
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1));
        uint8_t* texels = texture->GetSharedData()->imageData.data();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                for (int c = 0; c < 4; ++c)
                    texels[(y * 8 + x) * 4 + c] = (x >= 4 && y < 4) ? inside[c] : outside[c];
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        return texture;
    }
    // Clears to the background, draws the records, reads the frame back (bottom row first).
    std::vector<uint8_t> Draw(dynamic_array<FlareDrawRecord>&& records, uint32_t& drawn)
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.0f), 1.0f, 0);
        drawn = DrawFlares(*device, *material, std::move(records));
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kSide + x) * 4];
    }
    std::unique_ptr<GfxDeviceGLES> device;
    std::vector<Object*> produced;
    Material* material = nullptr;
};

FlareDrawRecord RecordAt(float x, Texture2D* texture, int32_t layout, uint32_t image)
{
    FlareDrawRecord record;
    Matrix4x4fSetIdentity(record.viewMatrix);
    Matrix4x4fSetIdentity(record.inverseViewMatrix);
    record.position = Vector3f(x, 0.0f, -10.0f);
    record.brightness = 1.0f;
    record.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    record.textureLayout = layout;
    record.texture = texture;
    record.halfTexelX = record.halfTexelY = 0.5f / 8.0f;
    FlareElement element;
    element.m_ImageIndex = image;
    element.m_Size = 10.0f; // one unit at depth 10
    element.m_Zoom = false;
    element.m_UseLightColor = false;
    element.m_Color = ColorRGBAf(128 / 255.0f, 64 / 255.0f, 1.0f, 1.0f);
    record.elements.push_back(element);
    return record;
}

TEST_F(FlareOnGLES, EachFlareAddsItsImageTimesItsColourInRunsOfTextures)
{
    LogCapture capture;
    const uint8_t white[4] = {255, 255, 255, 255};
    const uint8_t black[4] = {0, 0, 0, 0};
    const uint8_t red[4] = {255, 0, 0, 255};
    // Image 3 of a 2 x 2 layout is the white quarter; the second texture is red all over.
    Texture2D* quarter = MakeTexture(white, black);
    Texture2D* plain = MakeTexture(red, red);
    dynamic_array<FlareDrawRecord> records(kMemTempJobAlloc);
    records.push_back(RecordAt(0.0f, quarter, 3, 3));
    records.push_back(RecordAt(2.5f, plain, 2, 0));
    // A flare of the first texture again: a third run, off the target.
    records.push_back(RecordAt(-40.0f, quarter, 3, 3));
    uint32_t drawn = 0;
    const std::vector<uint8_t> frame = Draw(std::move(records), drawn);
    EXPECT_EQ(drawn, 3u);
    const Rgba background{10, 20, 30, 0};
    // The first quad covers pixels 12 to 19, the second 22 to 29.
    for (int p : {12, 15, 19})
        EXPECT_TRUE(Near(At(frame, p, 16), Rgba{138, 84, 255, 255})) << "first " << p;
    for (int p : {22, 26, 29})
        EXPECT_TRUE(Near(At(frame, p, 16), Rgba{138, 20, 30, 255})) << "second " << p;
    for (int p : {10, 20, 31})
        EXPECT_TRUE(Near(At(frame, p, 16), background)) << "between " << p;
    EXPECT_TRUE(Near(At(frame, 27, 13), Rgba{138, 20, 30, 255})); // the red image is the whole texture
    EXPECT_TRUE(Near(At(frame, 16, 10), background));
    EXPECT_TRUE(Near(At(frame, 16, 21), background));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(FlareOnGLES, AnElementAtPositionTwoLiesMirroredThroughTheCentre)
{
    LogCapture capture;
    const uint8_t white[4] = {255, 255, 255, 255};
    Texture2D* texture = MakeTexture(white, white);
    FlareDrawRecord record = RecordAt(2.0f, texture, 2, 0);
    record.elements[0].m_Position = 2.0f;
    dynamic_array<FlareDrawRecord> records(kMemTempJobAlloc);
    records.push_back(std::move(record));
    uint32_t drawn = 0;
    const std::vector<uint8_t> frame = Draw(std::move(records), drawn);
    EXPECT_EQ(drawn, 1u);
    // Centred at x = -2: pixels 4 to 11.
    EXPECT_TRUE(Near(At(frame, 8, 16), Rgba{138, 84, 255, 255}));
    EXPECT_TRUE(Near(At(frame, 24, 16), Rgba{10, 20, 30, 0}));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
