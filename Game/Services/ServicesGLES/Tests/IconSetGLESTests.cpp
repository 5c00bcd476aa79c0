// The icon set rendered on the OpenGL ES device (surfaceless EGL, the software rasteriser): every
// icon is a texture of its catalogue size, and a source drawn at 50% fits inside the middle half of
// the icon, centred, on the background colour.
//
// The source is 8 x 4 texels, its left half red and its right half green (aspect 2), so a fit keeps
// its halves side by side and leaves background bands where the icon is taller than half its width.
// Tolerance: every 8-bit channel read back lies within 2 of the value it should show; pixels are
// read a texel or more away from any edge a draw makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Core/GameAssembly.h"
#include "Game/Services/StickerPack.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESDevice.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace servicesgles
{
namespace
{
namespace RA = RazezAraruz;

[[maybe_unused]] const bool g_GameAssemblyAdded = enginetests::AddTestAssembly(Game::kGameImageName);

constexpr int kSide = 16;
constexpr uint8_t kRed[4] = {255, 0, 0, 255};
constexpr uint8_t kGreen[4] = {0, 255, 0, 255};
constexpr uint8_t kBlue[4] = {0, 0, 255, 255};

class IconSetOnGLES : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_Gles.Install();
        ASSERT_FALSE(HasFatalFailure());
        m_Mapper = NewManagerObject<ScriptMapper>();
        SetManagerInContext(kManagerScriptMapper, m_Mapper);
        ASSERT_TRUE(RegisterGUITextureShader());
    }
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (RA::Object* made = RA::Object::FindObjectFromInstanceID(id))
                RA::Object::DestroyImmediate(made);
        m_Made.clear();
        if (Material* material = GetGUITextureMaterial())
            DestroyObjectImmediately(material, true);
        ClearGUITextureMaterials();
        ResetGUIDrawingState();
        m_Gles.Uninstall();
        SetManagerInContext(kManagerScriptMapper, nullptr);
        ScriptedEngineTest::TearDown();
    }
    // "Hidden/Internal-GUITexture" read back and findable by its name, as the default resources
    // carry it.
    bool RegisterGUITextureShader()
    {
        Shader* shader = m_Gles.ReadBackShader(&BuildInternalGUITextureShader);
        if (shader == nullptr)
            return false;
        enginetests::RegisterTestShader(*m_Mapper, *shader);
        return shader->IsSupported();
    }
    template <typename T>
    T* Keep(T* object)
    {
        if (RA::Object::IsAlive(object))
            m_Made.push_back(object->GetInstanceID());
        return object;
    }
    // 8 x 4, left half red, right half green.
    RA::Texture2D* HalvesTexture()
    {
        auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        texture->ConstructWithFormat(8, 4, 4, false);
        Keep(texture);
        scripting::Array* raw = texture->GetRawTextureData();
        uint8_t* texels = scripting::ArrayData<uint8_t>(raw);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const uint8_t(&colour)[4] = x < 4 ? kRed : kGreen;
                for (int c = 0; c < 4; ++c)
                    texels[(y * 8 + x) * 4 + c] = colour[c];
            }
        EXPECT_TRUE(texture->LoadRawTextureData(raw));
        texture->set_wrapMode(1);
        return texture;
    }
    static std::vector<RA::Color32> Pixels(RA::Texture2D* texture)
    {
        scripting::Array* pixels = texture->GetPixels32(0);
        const RA::Color32* first = scripting::ArrayData<RA::Color32>(pixels);
        return std::vector<RA::Color32>(first, first + scripting::ArrayLength(pixels));
    }
    static std::string Utf8(scripting::String* text)
    {
        std::string out;
        scripting::StringToUtf8(text, out);
        return out;
    }
    static bool Near(const RA::Color32& got, const uint8_t (&expected)[4])
    {
        const uint8_t channels[4] = {got.r, got.g, got.b, got.a};
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(channels[c]) - int(expected[c])) > 2)
                return false;
        return true;
    }

    canvasgles::CanvasGLESDevice m_Gles{kSide};
    ScriptMapper* m_Mapper = nullptr;
    std::vector<int32_t> m_Made;
};

TEST_F(IconSetOnGLES, TwelveIconsAtTheirSizesWithAHalfSizeFitCentredOnTheBackground)
{
    auto* renderer =
        static_cast<Game::IconSetRenderer*>(scripting::ObjectNew(Game::IconSetRenderer::ManagedClass()));
    renderer->Construct();
    renderer->m_Capture->m_Source = HalvesTexture();
    renderer->m_Capture->m_BackgroundColor = RA::Color{0, 0, 1, 1};
    renderer->m_Capture->m_SizePercent = 50;
    renderer->m_Capture->m_FilterMode = 0;

    scripting::Array* sizes = renderer->get_Sizes();
    ASSERT_EQ(scripting::ArrayLength(sizes), size_t(Game::kIconCount));
    for (int32_t n = 1; n <= Game::kIconCount; ++n)
    {
        const RA::Vector2 size = scripting::ArrayData<RA::Vector2>(sizes)[n - 1];
        const int w = int(size.x), h = int(size.y);
        RA::Texture2D* icon = Keep(renderer->GetTexture(n));
        ASSERT_NE(icon, nullptr) << n;
        ASSERT_EQ(icon->get_width(), w) << n;
        ASSERT_EQ(icon->get_height(), h) << n;
        EXPECT_EQ(Utf8(icon->get_name()), std::to_string(w) + "x" + std::to_string(h)) << n;
        const std::vector<RA::Color32> pixels = Pixels(icon);
        ASSERT_EQ(pixels.size(), size_t(w) * size_t(h)) << n;
        auto at = [&](float x, float y) { return pixels[size_t(int(y)) * size_t(w) + size_t(int(x))]; };

        // The middle half of the icon, and in it the source's 2 : 1 fitted and centred.
        const float boxW = w * 0.5f, boxH = h * 0.5f;
        const float fitW = std::min(boxW, boxH * 2.0f), fitH = fitW * 0.5f;
        const float left = (w - fitW) * 0.5f, top = (h - fitH) * 0.5f;
        const float cy = h * 0.5f;
        EXPECT_TRUE(Near(at(left + fitW * 0.25f, cy), kRed)) << n << ": the source's left half";
        EXPECT_TRUE(Near(at(left + fitW * 0.75f, cy), kGreen)) << n << ": the source's right half";
        const struct
        {
            float x, y;
            const char* where;
        } outside[] = {
            {1, 1, "a corner"},
            {float(w) - 2, float(h) - 2, "the other corner"},
            {left - 2, cy, "left of the fit"},
            {left + fitW + 1, cy, "right of the fit"},
            {w * 0.5f, top - 2, "above the fit"},
            {w * 0.5f, top + fitH + 1, "below the fit"},
        };
        for (const auto& o : outside)
            if (o.x >= 0 && o.y >= 0 && o.x < w && o.y < h)
            {
                EXPECT_TRUE(Near(at(o.x, o.y), kBlue)) << n << ": " << o.where;
            }
    }
}
} // namespace
} // namespace servicesgles
