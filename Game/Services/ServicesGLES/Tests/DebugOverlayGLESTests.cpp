// The diagnostic overlay drawn on the OpenGL ES device (surfaceless EGL, the software rasteriser):
// its lines reach the screen through its GUIText, the text mesh cache and the GUI layer, in the top
// left corner, and the frame matches Tools/Scenes/ui-overlay-golden.png under the flat frames' rule
// (frame-run --compare, --tolerance 2).
//
// Set-up: a 96 x 96 display cleared to light grey; the overlay shown with two lines, its text in
// DejaVu Sans (a dynamic font over the fonts-dejavu-core face, drawn with the stored text shader).
// UI_OVERLAY_GOLDEN_OUT=PATH writes the frame there as well (to make the golden anew).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/Core/GameAssembly.h"
#include "Game/Services/DebugOverlay.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/Tests/DynamicFontSupport.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESDevice.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/BuildPaths.h"
#include "Tests/ChildProcess.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/TemporaryDirectory.h"

namespace servicesgles
{
namespace
{
[[maybe_unused]] const bool g_GameAssemblyAdded = enginetests::AddTestAssembly(Game::kGameImageName);
[[maybe_unused]] const bool g_TextRenderingAdded =
    enginetests::AddTestAssembly(RazezAraruz::kTextRenderingModuleFileName);

constexpr int kSide = 96;
const char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class DebugOverlayOnGLES : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_Gles.Install();
        ASSERT_FALSE(HasFatalFailure());
        m_Input = NewManagerObject<InputManager>();
        ASSERT_NE(m_Input, nullptr);
        SetManagerInContext(kManagerInputManager, m_Input);
        Shader* shader = m_Gles.ReadBackShader(&BuildInternalTextShader);
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->IsSupported());
        std::ifstream in(kFace, std::ios::binary);
        const std::string face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(face.empty()) << kFace;
        Texture2D* texture = NewGlyphTexture();
        m_Made.push_back(texture);
        m_Font = NewDynamicFont(face, 16, {"DejaVu Sans"}, texture);
        m_Made.push_back(m_Font);
        Material* material = MaterialCreateWithShader(shader, 0);
        m_Made.push_back(material);
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_MainTex"), texture);
        m_Font->SetMaterial(material);
        m_Layer = m_Gles.Make<GUILayer>();
    }
    void TearDown() override
    {
        if (Game::DebugOverlay::get_Visible())
            Game::DebugOverlay::Toggle();
        if (RazezAraruz::Object::IsAlive(Game::DebugOverlay::get_Instance()))
            RazezAraruz::Object::DestroyImmediate(Game::DebugOverlay::get_Instance()->get_gameObject());
        if (MonoScript* script = FindMonoScriptByClass(Game::DebugOverlay::ManagedClass()))
            DestroyObjectImmediately(script, true);
        ClearTextMeshCache();
        for (size_t i = m_Made.size(); i-- > 0;)
            DestroyObjectImmediately(m_Made[i], true);
        m_Made.clear();
        m_Gles.Uninstall();
        SetManagerInContext(kManagerInputManager, nullptr);
        ScriptedEngineTest::TearDown();
    }
    static GUIText* OverlayText()
    {
        RazezAraruz::GUIText* text = Game::DebugOverlay::get_Instance()->GetComponent<RazezAraruz::GUIText>();
        return static_cast<GUIText*>(NativePtrFromManagedObject(text));
    }
    // The frame the GUI layer draws over light grey, rows top first.
    std::vector<uint8_t> DrawFrame()
    {
        GfxDeviceGLES& device = m_Gles.Device();
        RenderTextureSetActive(nullptr);
        device.Clear(kGfxClearAll, ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f), 1.0f, 0);
        m_Layer->Render(Rectf(0.0f, 0.0f, float(kSide), float(kSide)), ~0u, GUIRenderArguments());
        std::vector<uint8_t> bottomFirst(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device.ReadbackPixels(0, 0, kSide, kSide, bottomFirst.data(), kSide, kSide, 0, 0));
        std::vector<uint8_t> topFirst(bottomFirst.size());
        const size_t row = size_t(kSide) * 4;
        for (int y = 0; y < kSide; ++y)
            std::copy_n(&bottomFirst[size_t(kSide - 1 - y) * row], row, &topFirst[size_t(y) * row]);
        return topFirst;
    }
    // Pixels noticeably darker than the background in rows [top, bottom) of columns [left, right).
    static int DarkPixels(const std::vector<uint8_t>& rows, int left, int right, int top, int bottom)
    {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                dark += rows[(size_t(y) * kSide + size_t(x)) * 4] < 150 ? 1 : 0;
        return dark;
    }

    canvasgles::CanvasGLESDevice m_Gles{kSide};
    InputManager* m_Input = nullptr;
    Font* m_Font = nullptr;
    GUILayer* m_Layer = nullptr;
    std::vector<Object*> m_Made;
};

TEST_F(DebugOverlayOnGLES, TheOverlaysLinesMatchTheGoldenFrame)
{
    Game::DebugOverlay::Create();
    ASSERT_NE(Game::DebugOverlay::get_Instance(), nullptr);
    if (!Game::DebugOverlay::get_Visible())
        Game::DebugOverlay::Toggle();
    Game::DebugOverlay::Clear();
    Game::DebugOverlay::AppendLine(scripting::StringNew("Moves 12"));
    Game::DebugOverlay::AppendKeyValueLine(scripting::StringNew("Level"), scripting::StringNew("3"));
    RunFrame();
    GUIText* text = OverlayText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetText().c_str(), "Moves 12\nLevel: 3\n");
    text->SetFont(m_Font);

    std::vector<uint8_t> frame = DrawFrame();
    EXPECT_EQ(GetTextMeshCacheCount(), 1u) << "drawn through the cache";
    // The lines hang from the top left corner; the rest of the screen stays grey.
    EXPECT_GT(DarkPixels(frame, 0, kSide / 2, 0, 30), 40);
    EXPECT_EQ(DarkPixels(frame, 0, kSide, 40, kSide), 0);
    EXPECT_EQ(DarkPixels(frame, 70, kSide, 0, kSide), 0);

    // The golden holds what the display shows, as the frame sink keeps it: the colour channels
    // with alpha 255.
    for (size_t alpha = 3; alpha < frame.size(); alpha += 4)
        frame[alpha] = 255;
    TemporaryDirectory folder("ui-overlay");
    const std::string written = folder.Path() + "/ui-overlay.png";
    ASSERT_TRUE(WriteFramePNG(written.c_str(), frame.data(), kSide, kSide, size_t(kSide) * 4));
    if (const char* out = std::getenv("UI_OVERLAY_GOLDEN_OUT"); out != nullptr && *out != '\0')
    {
        ASSERT_TRUE(WriteFramePNG(out, frame.data(), kSide, kSide, size_t(kSide) * 4));
    }
    const std::string golden = std::string(EngineBuildPath("SCENES")) + "/ui-overlay-golden.png";
    const ChildProcessResult compared = RunChildProcess(
        EngineBuildPath("FRAME_RUN_PATH"), {"--compare", written, golden, "--tolerance", "2"}, 300);
    ASSERT_TRUE(compared.started) << compared.error;
    EXPECT_EQ(compared.exitCode, 0) << compared.out << compared.err;
}
} // namespace
} // namespace servicesgles
