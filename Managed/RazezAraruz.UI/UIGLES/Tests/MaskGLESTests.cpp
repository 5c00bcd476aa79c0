// The masks on the OpenGL ES device: a stencil mask and a rect mask keep their children's pixels
// inside their own rects when the canvas is drawn with "UI/Default".

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/CanvasSceneTest.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESDevice.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::UI::Mask;
using RazezAraruz::UI::RawImage;
using RazezAraruz::UI::RectMask2D;

// Side of the square drawing target in pixels. The centre falls at 32, so a centred rect of size s
// covers 32 - s/2 to 31 + s/2; the tests' sample points rely on this.
constexpr int kSide = 64;

class MaskOnGLES : public CanvasSceneTest
{
protected:
    void SetUp() override
    {
        CanvasSceneTest::SetUp();
        // The device goes in after the scene is set up and comes out before the scene is torn
        // down, so TearDown mirrors this order.
        m_Gles.Install();
    }
    void TearDown() override
    {
        // The conversion is false for a null or already destroyed object, so a test that stopped
        // before making its canvas still tears down.
        if (RazezAraruz::Object::op_Implicit(m_Root))
            RazezAraruz::Object::DestroyImmediate(m_Root);
        // The canvas goes first, so its graphics are gone when the stencil materials are cleared.
        // The frame then runs while the device is still installed; uninstalling before it would
        // leave that frame without the test's device.
        RazezAraruz::UI::StencilMaterialCache::ClearAll();
        RunFrame();
        m_Gles.Uninstall();
        CanvasSceneTest::TearDown();
    }
    template <class Managed>
    static Managed* Wrapper(::Object* native)
    {
        // The casts are unchecked: the caller must name the managed class that really wraps the
        // native object.
        return static_cast<Managed*>(static_cast<scripting::Object*>(ManagedObjectForNative(native)));
    }
    // An overlay canvas over the screen, kept for the tear-down.
    RazezAraruz::GameObject* NewOverlayCanvas()
    {
        m_Root = NewCanvas("Canvas");
        // DrawFrame draws through RenderCanvasOverlays and expects one canvas to be drawn, so the
        // canvas must be in overlay mode.
        m_Root->GetComponent<RazezAraruz::Canvas>()->set_renderMode(
            RazezAraruz::RenderMode::ScreenSpaceOverlay);
        return m_Root;
    }
    // A raw image of the material, texture and colour, size x size with its centre x pixels right of
    // the parent's centre.
    RawImage* NewPicture(const char* name, RazezAraruz::GameObject* parent, float size,
                         RazezAraruz::Color color, RazezAraruz::Material* material,
                         RazezAraruz::Texture* texture, float x = 0.0f)
    {
        // The offset is relative to the parent, so offsets add up through nested pictures; the
        // vertical offset is always 0, which keeps every picture across the sampled row 32.
        RazezAraruz::GameObject* gameObject = NewRect(name, parent, x, 0.0f, size);
        EXPECT_NE(gameObject->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
        RawImage* image = AddScriptTo<RawImage>(gameObject);
        // AddScriptTo has already reported the failure; the null lets the calling test stop at its
        // own ASSERT_NE.
        if (image == nullptr)
            return nullptr;
        image->set_material(material);
        image->set_texture(texture);
        image->set_color(color);
        return image;
    }
    // Runs a scene frame so that changes to masks and graphics reach the canvas, then draws that
    // canvas on the device and returns the pixels read back. Needs NewOverlayCanvas first, since
    // it uses m_Root unchecked.
    std::vector<uint8_t> DrawFrame()
    {
        Frame();
        auto* canvas =
            static_cast<UI::Canvas*>(NativePtrFromManagedObject(m_Root->GetComponent<RazezAraruz::Canvas>()));
        // The canvas geometry may still be in preparation after the frame, so it must be complete
        // before the device draws it.
        UI::WaitForCanvasGeometry(*canvas);
        return m_Gles.DrawAndRead(
            [canvas](GfxDevice& device)
            {
                UI::Canvas* canvases[] = {canvas};
                // The count of canvases drawn must be 1; otherwise an empty picture could pass the
                // checks that expect background.
                EXPECT_EQ(UI::RenderCanvasOverlays(device, canvases, 1, 0), 1u);
            });
    }
    // The material and texture the pictures draw with.
    RazezAraruz::Material* DefaultUIMaterial()
    {
        ::Material* material = m_Gles.DefaultUIMaterial();
        // A missing material is passed on as null, so that the test fails at its ASSERT_NE instead
        // of wrapping a null object.
        return material != nullptr ? Wrapper<RazezAraruz::Material>(material) : nullptr;
    }
    RazezAraruz::Texture* WhiteTexture() { return Wrapper<RazezAraruz::Texture>(m_Gles.WhiteTexture()); }
    bool Near(const std::vector<uint8_t>& pixels, int x, int y, const uint8_t (&expected)[4]) const
    {
        return m_Gles.Near(pixels, x, y, expected);
    }

    canvasgles::CanvasGLESDevice m_Gles{kSide};
    RazezAraruz::GameObject* m_Root = nullptr;
};

using canvasgles::kBackground;
constexpr uint8_t kRed[4] = {255, 0, 0, 255};
constexpr uint8_t kGreen[4] = {0, 255, 0, 255};

// Pixels across the middle row: the 20-pixel mask covers 22 to 41, the 40-pixel child 12 to 51.
TEST_F(MaskOnGLES, AStencilMaskKeepsItsChildInsideItsGraphic)
{
    // Created before anything is drawn, so the "GL error" count at the end covers every frame of
    // the test.
    LogCapture capture;
    RazezAraruz::Material* material = DefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    RazezAraruz::Texture* white = WhiteTexture();
    RazezAraruz::GameObject* canvas = NewOverlayCanvas();
    // The mask's graphic is green and the child red, so a pixel tells which was drawn last: red
    // inside the mask means the child covers the graphic, green would mean the child is missing.
    RawImage* maskGraphic =
        NewPicture("Mask", canvas, 20.0f, RazezAraruz::Color{0, 1, 0, 1}, material, white);
    ASSERT_NE(maskGraphic, nullptr);
    // The mask takes its shape from the graphic on the same object, and the child must be parented
    // under that object to be masked.
    Mask* mask = AddScriptTo<Mask>(maskGraphic->get_gameObject());
    ASSERT_NE(mask, nullptr);
    RawImage* child = NewPicture("Child", maskGraphic->get_gameObject(), 40.0f,
                                 RazezAraruz::Color{1, 0, 0, 1}, material, white);
    ASSERT_NE(child, nullptr);

    std::vector<uint8_t> frame = DrawFrame();
    // The samples 23 and 40 lie one pixel inside the mask's edges at 22 and 41, which keeps the
    // check clear of edge rounding.
    for (int x : {23, 32, 40})
        EXPECT_TRUE(Near(frame, x, 32, kRed)) << "inside the mask at " << x;
    // All four points lie within the child's 12 to 51, so background here can only come from
    // masking, not from a child that is too small.
    for (int x : {14, 20, 44, 50})
        EXPECT_TRUE(Near(frame, x, 32, kBackground)) << "outside the mask at " << x;

    // The hidden mask graphic still masks; without the mask the whole child is drawn.
    mask->set_showMaskGraphic(false);
    frame = DrawFrame();
    // Red at the centre shows the child is still drawn; background at 16, which the child covers,
    // shows the stencil still limits it.
    EXPECT_TRUE(Near(frame, 32, 32, kRed));
    EXPECT_TRUE(Near(frame, 16, 32, kBackground));
    mask->set_enabled(false);
    frame = DrawFrame();
    // Points 14 and 50 were background in the first frame; red now shows that disabling the
    // component also restores the child's unmasked drawing.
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
    // The clipper has a rect but no graphic: clipping here depends only on its 20 pixels, 22 to
    // 41, so nothing but the child can colour a pixel.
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

    // The same scene is drawn again without clipping, so 14 and 50, background before, must now
    // show the child's green.
    rectMask->set_enabled(false);
    frame = DrawFrame();
    for (int x : {14, 32, 50})
        EXPECT_TRUE(Near(frame, x, 32, kGreen)) << "unclipped at " << x;
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

// Two hidden masks side by side in depth: the outer covers pixels 11 to 40, the inner one (inside
// it) 23 to 52; the child below both is drawn only where they overlap.
TEST_F(MaskOnGLES, NestedStencilMasksKeepTheirChildInsideBoth)
{
    LogCapture capture;
    RazezAraruz::Material* material = DefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    RazezAraruz::Texture* white = WhiteTexture();
    RazezAraruz::GameObject* canvas = NewOverlayCanvas();
    const RazezAraruz::Color green{0, 1, 0, 1};
    // The offsets add up: the outer centre is 32 - 6 = 26, giving 11 to 40, and the inner centre
    // is 26 + 12 = 38, giving 23 to 52. The child shares the inner centre and spans 8 to 67, cut
    // at 63 by the target, so the overlap is 23 to 40.
    RawImage* outerGraphic = NewPicture("Outer", canvas, 30.0f, green, material, white, -6.0f);
    ASSERT_NE(outerGraphic, nullptr);
    Mask* outer = AddScriptTo<Mask>(outerGraphic->get_gameObject());
    RawImage* innerGraphic =
        NewPicture("Inner", outerGraphic->get_gameObject(), 30.0f, green, material, white, 12.0f);
    ASSERT_NE(innerGraphic, nullptr);
    Mask* inner = AddScriptTo<Mask>(innerGraphic->get_gameObject());
    ASSERT_TRUE(outer && inner);
    // With both graphics hidden only the child can add colour; a visible outer graphic would turn
    // 15 and 21 green and fail the background check.
    outer->set_showMaskGraphic(false);
    inner->set_showMaskGraphic(false);
    RawImage* child = NewPicture("Child", innerGraphic->get_gameObject(), 60.0f,
                                 RazezAraruz::Color{1, 0, 0, 1}, material, white);
    ASSERT_NE(child, nullptr);

    const std::vector<uint8_t> frame = DrawFrame();
    for (int x : {24, 32, 39})
        EXPECT_TRUE(Near(frame, x, 32, kRed)) << "inside both masks at " << x;
    // The points cover each way of being outside: 15 and 21 are in the outer mask only, 43 and 50
    // in the inner only, 8 and 56 in neither. The child reaches all six, so a mask that replaced
    // its parent's instead of combining with it would show red at 43 and 50.
    for (int x : {8, 15, 21, 43, 50, 56})
        EXPECT_TRUE(Near(frame, x, 32, kBackground)) << "outside one of the masks at " << x;
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
} // namespace uitests
