#pragma once
// What the tests that draw canvases on the OpenGL ES device share: a square screen, the device made
// the current one for a test (and the previous one put back), "UI/Default" read back as the player
// reads the default resources, a white texture, and a pixel comparison with a tolerance of 2.
//
// Header-only, so that the managed interface's GL tests (another program) share it.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ShaderBlobWriter.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace canvasgles
{
class SquareScreen final : public ScreenManager
{
public:
    explicit SquareScreen(int32_t side) : m_Side(side) {}
    int32_t GetWidth() const override { return m_Side; }
    int32_t GetHeight() const override { return m_Side; }

private:
    int32_t m_Side;
};

// The device and screen of one test, and the objects it made (destroyed last made first).
class CanvasGLESDevice
{
public:
    explicit CanvasGLESDevice(int32_t side) : m_Side(side), m_Screen(side) {}

    // Call from the test's SetUp (assertions end it on failure).
    void Install()
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        ExemptMemoryLabelFromThisTest(kMemShader);
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        m_PreviousDevice = GetGfxDevicePtr();
        m_Device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(m_Device->Init(DriverLevel(), m_Side, m_Side));
        SetGfxDevice(m_Device.get());
        SetRealGfxDevice(m_Device.get());
        m_Device->BeginFrame();
    }
    void Uninstall()
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectImmediately(m_Objects[i], true);
        m_Objects.clear();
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
    }

    GfxDeviceGLES& Device() { return *m_Device; }
    int32_t Side() const { return m_Side; }

    template <class T>
    T* Make()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object);
        return static_cast<T*>(object);
    }
    // The shader `build` describes, written, stored and read back as the player reads the default
    // resources; null (with a failure) when it cannot be.
    Shader* ReadBackShader(bool (*build)(DescribedShaderAsset&, std::string&))
    {
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!build(asset, error) || !BuildShaderBlobTable(asset.programs, table))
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
            ADD_FAILURE() << "the written shader does not read back";
            return nullptr;
        }
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }
    // "UI/Default" read back; null (with a failure) when it cannot be.
    Material* DefaultUIMaterial()
    {
        Shader* shader = ReadBackShader(&BuildInternalUIDefaultShader);
        if (shader == nullptr)
            return nullptr;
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
    // The back buffer cleared to (10, 20, 30, 0), drawn by `draw`, then read back (RGBA rows).
    template <class Draw>
    std::vector<uint8_t> DrawAndRead(Draw&& draw)
    {
        RenderTextureSetActive(nullptr);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.0f), 1.0f, 0);
        draw(*m_Device);
        std::vector<uint8_t> pixels(size_t(m_Side) * size_t(m_Side) * 4);
        EXPECT_TRUE(m_Device->ReadbackPixels(0, 0, m_Side, m_Side, pixels.data(), m_Side, m_Side, 0, 0));
        return pixels;
    }
    // Whether the pixel at (x, y) is within 2 of the colour in every channel.
    bool Near(const std::vector<uint8_t>& pixels, int x, int y, const uint8_t (&expected)[4]) const
    {
        const uint8_t* pixel = &pixels[(size_t(y) * size_t(m_Side) + size_t(x)) * 4];
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(pixel[c]) - int(expected[c])) > 2)
                return false;
        return true;
    }

private:
    int32_t m_Side;
    SquareScreen m_Screen;
    std::unique_ptr<GfxDeviceGLES> m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    ScreenManager* m_PreviousScreen = nullptr;
    std::vector<Object*> m_Objects;
};

inline constexpr uint8_t kBackground[4] = {10, 20, 30, 0};
} // namespace canvasgles
