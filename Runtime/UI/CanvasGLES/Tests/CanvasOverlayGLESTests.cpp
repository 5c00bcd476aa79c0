// The overlay pass on the OpenGL ES device: an overlay canvas's quad drawn with "UI/Default" over a
// texture lands on the display's pixels at its canvas position in its vertex colour, and with the
// clip rectangle on only its clipped part is drawn.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESDevice.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESScene.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// The display's side in pixels. Its centre is 16, so the 10-pixel quad ends before 26 and
// background is left around it to test.
constexpr int kSide = 32;

// Owns the device and the canvas objects; the meshes belong to the tests, which release them.
class CanvasOverlayOnGLES : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_Gles.Install();
        StartCanvasBatching();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the canvases go while the batching code and the device
        // they were drawn with are still installed.
        for (GameObject* gameObject : m_Canvases)
            DestroyObjectImmediately(gameObject);
        StopCanvasBatching();
        m_Gles.Uninstall();
        EngineTest::TearDown();
    }
    UI::Canvas* OverlayCanvas(Material& material, Texture2D& texture, SharedMeshData* mesh, bool clip)
    {
        GameObject* gameObject = NewGameObject("Canvas");
        // Listed before the canvas is set up, so TearDown destroys the object even when the set-up
        // returns null and the test stops at its assert.
        m_Canvases.push_back(gameObject);
        return MakeOverlayCanvasWithQuad(*gameObject, material, int32_t(texture.GetTextureID()), mesh, clip);
    }
    std::vector<uint8_t> DrawOverlay(UI::Canvas& canvas)
    {
        return m_Gles.DrawAndRead(
            [&canvas](GfxDevice& device)
            {
                UI::Canvas* canvases[] = {&canvas};
                // Runs inside the device's frame, for display 0. A result other than 1 for this
                // one canvas with one quad fails the test even if the pixels match.
                EXPECT_EQ(UI::RenderCanvasOverlays(device, canvases, 1, 0), 1u);
            });
    }
    bool Near(const std::vector<uint8_t>& pixels, int x, int y, const uint8_t (&expected)[4]) const
    {
        return m_Gles.Near(pixels, x, y, expected);
    }

    canvasgles::CanvasGLESDevice m_Gles{kSide};
    std::vector<GameObject*> m_Canvases;
};
} // namespace

TEST_F(CanvasOverlayOnGLES, AQuadLandsAtItsCanvasPositionInItsVertexColour)
{
    LogCapture capture;
    Material* material = m_Gles.DefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    Texture2D* texture = m_Gles.WhiteTexture();
    SharedMeshData* mesh = MakeCanvasQuadMesh();
    UI::Canvas* canvas = OverlayCanvas(*material, *texture, mesh, false);
    ASSERT_NE(canvas, nullptr);
    const std::vector<uint8_t> frame = DrawOverlay(*canvas);
    // The canvas's origin is the display's centre: the quad covers pixels 16 to 25.
    const uint8_t orange[4] = {255, 128, 0, 255};
    const auto& background = canvasgles::kBackground;
    for (int p : {16, 20, 25})
        EXPECT_TRUE(Near(frame, p, 20, orange)) << "inside at " << p;
    for (int p : {14, 27})
        EXPECT_TRUE(Near(frame, p, 20, background)) << "outside at " << p;
    // Row 12 lies outside the quad's rows 16 to 25. A quad flipped about the centre would cover
    // rows 6 to 15 and colour this pixel.
    EXPECT_TRUE(Near(frame, 20, 12, background));
    EXPECT_EQ(capture.Count("GL error"), 0u);
    ReleaseCanvasQuadMesh(mesh);
}

TEST_F(CanvasOverlayOnGLES, TheClipRectangleKeepsOnlyTheClippedPart)
{
    LogCapture capture;
    Material* material = m_Gles.DefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    Texture2D* texture = m_Gles.WhiteTexture();
    SharedMeshData* mesh = MakeCanvasQuadMesh();
    UI::Canvas* canvas = OverlayCanvas(*material, *texture, mesh, true);
    ASSERT_NE(canvas, nullptr);
    const std::vector<uint8_t> frame = DrawOverlay(*canvas);
    const uint8_t orange[4] = {255, 128, 0, 255};
    const auto& background = canvasgles::kBackground;
    // The left half spans 5 of the 10 units, so pixels 16 to 20 stay. Pixels 22 and 25 would be
    // orange without the clip, which makes them the proof of it.
    for (int p : {16, 18, 20})
        EXPECT_TRUE(Near(frame, p, 20, orange)) << "clipped in at " << p;
    for (int p : {22, 25})
        EXPECT_TRUE(Near(frame, p, 20, background)) << "clipped out at " << p;
    // The material outlives the draw, so a keyword left on would also reach later draws that use
    // it without a clip rectangle.
    EXPECT_FALSE(MaterialIsKeywordEnabled(*material, UI::kCanvasClipRectKeyword)) << "put back";
    EXPECT_EQ(capture.Count("GL error"), 0u);
    ReleaseCanvasQuadMesh(mesh);
}
