// The masks on the OpenGL ES device: a stencil mask and a rect mask keep their children's pixels
// inside their own rects when the canvas is drawn with "UI/Default".

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/CanvasSceneTest.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ShaderBlobWriter.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace uitests
{
namespace
{
using RazezAraruz::UI::Mask;
using RazezAraruz::UI::RawImage;
using RazezAraruz::UI::RectMask2D;

constexpr int kSide = 64;

class SquareScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kSide; }
    int32_t GetHeight() const override { return kSide; }
};

class MaskOnGLES : public CanvasSceneTest
{
protected:
    void SetUp() override
    {
        CanvasSceneTest::SetUp();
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
    }
    void TearDown() override
    {
        if (Alive(m_Root))
            RazezAraruz::Object::DestroyImmediate(m_Root);
        RazezAraruz::UI::StencilMaterialCache::ClearAll();
        RunFrame();
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectImmediately(m_Objects[i], true);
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
        CanvasSceneTest::TearDown();
    }
    static bool Alive(RazezAraruz::Object* object) { return RazezAraruz::Object::op_Implicit(object); }
    template <class T>
    T* Make()
    {
        ::Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object);
        return static_cast<T*>(object);
    }
    template <class Managed>
    static Managed* Wrapper(::Object* native)
    {
        return static_cast<Managed*>(static_cast<scripting::Object*>(ManagedObjectForNative(native)));
    }
    // "UI/Default" written, stored and read back as the player reads the default resources.
    RazezAraruz::Material* DefaultUIMaterial()
    {
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!BuildInternalUIDefaultShader(asset, error) || !BuildShaderBlobTable(asset.programs, table))
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        ::Shader* written = Make<::Shader>();
        *written->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        ::Shader* shader = Make<::Shader>();
        if (!ReadObjectFromMemory(*shader, stored, 0))
        {
            ADD_FAILURE() << "UI/Default does not read back";
            return nullptr;
        }
        shader->AwakeFromLoad(kAwakeFromCode);
        ::Material* material = MaterialCreateWithShader(shader, 0);
        m_Objects.push_back(material);
        return Wrapper<RazezAraruz::Material>(material);
    }
    RazezAraruz::Texture* WhiteTexture()
    {
        ::Texture2D* texture = Make<::Texture2D>();
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
        std::memset(texture->GetSharedData()->imageData.data(), 255, 16);
        texture->UploadTexture(0);
        return Wrapper<RazezAraruz::Texture>(texture);
    }
    // An overlay canvas over the screen, kept for the tear-down.
    RazezAraruz::GameObject* NewOverlayCanvas()
    {
        m_Root = NewCanvas("Canvas");
        m_Root->GetComponent<RazezAraruz::Canvas>()->set_renderMode(
            RazezAraruz::RenderMode::ScreenSpaceOverlay);
        return m_Root;
    }
    // A raw image of the material, white texture and colour, size x size at (x, y) from the centre.
    RawImage* NewPicture(const char* name, RazezAraruz::GameObject* parent, float size,
                         RazezAraruz::Color color, RazezAraruz::Material* material,
                         RazezAraruz::Texture* texture)
    {
        RazezAraruz::GameObject* gameObject = NewRect(name, parent, 0.0f, 0.0f, size);
        EXPECT_NE(gameObject->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
        RawImage* image = AddScriptTo<RawImage>(gameObject);
        if (image == nullptr)
            return nullptr;
        image->set_material(material);
        image->set_texture(texture);
        image->set_color(color);
        return image;
    }
    std::vector<uint8_t> DrawFrame()
    {
        Frame();
        auto* canvas =
            static_cast<UI::Canvas*>(NativePtrFromManagedObject(m_Root->GetComponent<RazezAraruz::Canvas>()));
        UI::WaitForCanvasGeometry(*canvas);
        RenderTextureSetActive(nullptr);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.0f), 1.0f, 0);
        UI::Canvas* canvases[] = {canvas};
        EXPECT_EQ(UI::RenderCanvasOverlays(*m_Device, canvases, 1, 0), 1u);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(m_Device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    static bool Near(const std::vector<uint8_t>& pixels, int x, int y, const uint8_t (&expected)[4])
    {
        const uint8_t* pixel = &pixels[size_t(y * kSide + x) * 4];
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(pixel[c]) - int(expected[c])) > 2)
                return false;
        return true;
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    SquareScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    std::vector<::Object*> m_Objects;
    RazezAraruz::GameObject* m_Root = nullptr;
};

constexpr uint8_t kBackground[4] = {10, 20, 30, 0};
constexpr uint8_t kRed[4] = {255, 0, 0, 255};
constexpr uint8_t kGreen[4] = {0, 255, 0, 255};

// Pixels across the middle row: the 20-pixel mask covers 22 to 41, the 40-pixel child 12 to 51.
TEST_F(MaskOnGLES, AStencilMaskKeepsItsChildInsideItsGraphic)
{
    LogCapture capture;
    RazezAraruz::Material* material = DefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    RazezAraruz::Texture* white = WhiteTexture();
    RazezAraruz::GameObject* canvas = NewOverlayCanvas();
    RawImage* maskGraphic =
        NewPicture("Mask", canvas, 20.0f, RazezAraruz::Color{0, 1, 0, 1}, material, white);
    ASSERT_NE(maskGraphic, nullptr);
    Mask* mask = AddScriptTo<Mask>(maskGraphic->get_gameObject());
    ASSERT_NE(mask, nullptr);
    RawImage* child = NewPicture("Child", maskGraphic->get_gameObject(), 40.0f,
                                 RazezAraruz::Color{1, 0, 0, 1}, material, white);
    ASSERT_NE(child, nullptr);

    std::vector<uint8_t> frame = DrawFrame();
    for (int x : {23, 32, 40})
        EXPECT_TRUE(Near(frame, x, 32, kRed)) << "inside the mask at " << x;
    for (int x : {14, 20, 44, 50})
        EXPECT_TRUE(Near(frame, x, 32, kBackground)) << "outside the mask at " << x;

    // The hidden mask graphic still masks; without the mask the whole child is drawn.
    mask->set_showMaskGraphic(false);
    frame = DrawFrame();
    EXPECT_TRUE(Near(frame, 32, 32, kRed));
    EXPECT_TRUE(Near(frame, 16, 32, kBackground));
    mask->set_enabled(false);
    frame = DrawFrame();
    for (int x : {14, 32, 50})
        EXPECT_TRUE(Near(frame, x, 32, kRed)) << "unmasked at " << x;
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(MaskOnGLES, ARectMaskClipsItsChildToItsRect)
{
    LogCapture capture;
    RazezAraruz::Material* material = DefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    RazezAraruz::Texture* white = WhiteTexture();
    RazezAraruz::GameObject* canvas = NewOverlayCanvas();
    RazezAraruz::GameObject* clipper = NewRect("Clipper", canvas, 0.0f, 0.0f, 20.0f);
    RectMask2D* rectMask = AddScriptTo<RectMask2D>(clipper);
    ASSERT_NE(rectMask, nullptr);
    RawImage* child = NewPicture("Child", clipper, 40.0f, RazezAraruz::Color{0, 1, 0, 1}, material, white);
    ASSERT_NE(child, nullptr);

    std::vector<uint8_t> frame = DrawFrame();
    for (int x : {23, 32, 40})
        EXPECT_TRUE(Near(frame, x, 32, kGreen)) << "inside the rect mask at " << x;
    for (int x : {14, 20, 44, 50})
        EXPECT_TRUE(Near(frame, x, 32, kBackground)) << "outside the rect mask at " << x;

    rectMask->set_enabled(false);
    frame = DrawFrame();
    for (int x : {14, 32, 50})
        EXPECT_TRUE(Near(frame, x, 32, kGreen)) << "unclipped at " << x;
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
} // namespace uitests
