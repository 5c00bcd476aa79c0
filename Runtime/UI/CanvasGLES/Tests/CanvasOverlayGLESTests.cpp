// The overlay pass on the OpenGL ES device: an overlay canvas's quad drawn with "UI/Default" over a
// texture lands on the display's pixels at its canvas position in its vertex colour, and with the
// clip rectangle on only its clipped part is drawn.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESScene.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ShaderBlobWriter.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kSide = 32;

class SquareScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kSide; }
    int32_t GetHeight() const override { return kSide; }
};

class CanvasOverlayOnGLES : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        ExemptMemoryLabelFromThisTest(kMemShader);
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        m_PreviousDevice = GetGfxDevicePtr();
        m_Device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(m_Device->Init(DriverLevel(), kSide, kSide));
        SetGfxDevice(m_Device.get());
        SetRealGfxDevice(m_Device.get());
        m_Device->BeginFrame();
        StartCanvasBatching();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Canvases)
            DestroyObjectImmediately(gameObject);
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectImmediately(m_Objects[i], true);
        StopCanvasBatching();
        RenderTextureSetActive(nullptr);
        if (m_Device)
        {
            m_Device->EndGeometryJobFrame();
            m_Device->EndFrame();
        }
        SetGfxDevice(m_PreviousDevice);
        SetRealGfxDevice(m_PreviousDevice);
        m_Device.reset();
        SetScreenManager(m_PreviousScreen);
        EngineTest::TearDown();
    }
    template <class T>
    T* Make()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object);
        return static_cast<T*>(object);
    }
    // "UI/Default" written, stored and read back as the player reads the default resources.
    Material* DefaultUIMaterial()
    {
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!BuildInternalUIDefaultShader(asset, error) || !BuildShaderBlobTable(asset.programs, table))
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        Shader* written = Make<Shader>();
        *written->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        Shader* shader = Make<Shader>();
        if (!ReadObjectFromMemory(*shader, stored, 0))
        {
            ADD_FAILURE() << "UI/Default does not read back";
            return nullptr;
        }
        shader->AwakeFromLoad(kAwakeFromCode);
        EXPECT_STREQ(shader->GetName(), "UI/Default");
        EXPECT_TRUE(shader->IsSupported());
        Material* material = MaterialCreateWithShader(shader, 0);
        m_Objects.push_back(material);
        return material;
    }
    Texture2D* WhiteTexture()
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
        std::memset(texture->GetSharedData()->imageData.data(), 255, 16);
        texture->UploadTexture(0);
        return texture;
    }
    UI::Canvas* OverlayCanvas(Material& material, Texture2D& texture, SharedMeshData* mesh, bool clip)
    {
        GameObject* gameObject = NewGameObject("Canvas");
        m_Canvases.push_back(gameObject);
        return MakeOverlayCanvasWithQuad(*gameObject, material, int32_t(texture.GetTextureID()), mesh, clip);
    }
    std::vector<uint8_t> DrawOverlay(UI::Canvas& canvas)
    {
        RenderTextureSetActive(nullptr);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.0f), 1.0f, 0);
        UI::Canvas* canvases[] = {&canvas};
        EXPECT_EQ(UI::RenderCanvasOverlays(*m_Device, canvases, 1, 0), 1u);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(m_Device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    static bool Near(const uint8_t* pixel, const uint8_t (&expected)[4])
    {
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(pixel[c]) - int(expected[c])) > 2)
                return false;
        return true;
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kSide + x) * 4];
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    SquareScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    std::vector<GameObject*> m_Canvases;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(CanvasOverlayOnGLES, AQuadLandsAtItsCanvasPositionInItsVertexColour)
{
    LogCapture capture;
    Material* material = DefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    Texture2D* texture = WhiteTexture();
    SharedMeshData* mesh = MakeCanvasQuadMesh();
    UI::Canvas* canvas = OverlayCanvas(*material, *texture, mesh, false);
    ASSERT_NE(canvas, nullptr);
    const std::vector<uint8_t> frame = DrawOverlay(*canvas);
    // The canvas's origin is the display's centre: the quad covers pixels 16 to 25.
    const uint8_t orange[4] = {255, 128, 0, 255};
    const uint8_t background[4] = {10, 20, 30, 0};
    for (int p : {16, 20, 25})
        EXPECT_TRUE(Near(At(frame, p, 20), orange)) << "inside at " << p;
    for (int p : {14, 27})
        EXPECT_TRUE(Near(At(frame, p, 20), background)) << "outside at " << p;
    EXPECT_TRUE(Near(At(frame, 20, 12), background));
    EXPECT_EQ(capture.Count("GL error"), 0u);
    ReleaseCanvasQuadMesh(mesh);
}

TEST_F(CanvasOverlayOnGLES, TheClipRectangleKeepsOnlyTheClippedPart)
{
    LogCapture capture;
    Material* material = DefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    Texture2D* texture = WhiteTexture();
    SharedMeshData* mesh = MakeCanvasQuadMesh();
    UI::Canvas* canvas = OverlayCanvas(*material, *texture, mesh, true);
    ASSERT_NE(canvas, nullptr);
    const std::vector<uint8_t> frame = DrawOverlay(*canvas);
    const uint8_t orange[4] = {255, 128, 0, 255};
    const uint8_t background[4] = {10, 20, 30, 0};
    for (int p : {16, 18, 20})
        EXPECT_TRUE(Near(At(frame, p, 20), orange)) << "clipped in at " << p;
    for (int p : {22, 25})
        EXPECT_TRUE(Near(At(frame, p, 20), background)) << "clipped out at " << p;
    EXPECT_FALSE(MaterialIsKeywordEnabled(*material, UI::kCanvasClipRectKeyword)) << "put back";
    EXPECT_EQ(capture.Count("GL error"), 0u);
    ReleaseCanvasQuadMesh(mesh);
}
