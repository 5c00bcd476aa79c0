// The raw image: its native size from the texture and the UV rect (halves rounded to even), the quad
// and its UVs, the white texture in place of a missing one, and the setters' marks.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/RazezAraruz.UI/Tests/GraphicMeshTest.h"

namespace uitests
{
namespace
{
using RazezAraruz::Rect;
using RazezAraruz::Texture2D;
using RazezAraruz::Vector2;
using RazezAraruz::UI::RawImage;

// Checks how a raw image turns its texture, UV rect and colour into a native size, a mesh and
// dirty marks. Most state can be read back straight after a setter, but the mesh exists only once
// a frame with a canvas update has run. The tests create their textures by hand and destroy them
// the same way.
class RawImageTest : public GraphicMeshTest
{
protected:
    static Texture2D* NewTexture(int width, int height)
    {
        // Allocating the managed object and constructing the texture are separate steps; the size
        // arrives only with Construct.
        auto* texture = static_cast<Texture2D*>(scripting::ObjectNew(Texture2D::ManagedClass()));
        texture->Construct(width, height);
        return texture;
    }
    RawImage* NewRawImage(float width, float height)
    {
        return AddScriptTo<RawImage>(NewDrawnObject("Photo", width, height));
    }
    // Both marks cleared, then the change; whether it marked the vertices and the material.
    static std::pair<bool, bool> Marks(RawImage* raw, const std::function<void()>& change)
    {
        // Creating the image or an earlier setter may have left marks, so clearing them first ties
        // the result to this change alone. The pair holds vertices first, then material.
        raw->m_VerticesDirty = false;
        raw->m_MaterialDirty = false;
        change();
        return {raw->m_VerticesDirty, raw->m_MaterialDirty};
    }
};

TEST_F(RawImageTest, TheNativeSizeIsTheTexturesSizeOverTheUVRectRoundedHalfToEven)
{
    struct Case
    {
        int width, height;
        Rect uv;
        float expectedWidth, expectedHeight;
    };
    // Texture size times UV size: 125 * 0.5 = 62.5 becomes 62, while 127 * 0.5 = 63.5 becomes 64
    // and 3 * 0.5 = 1.5 becomes 2. Cutting off would give 63 and 1 for the last two. The UV offset
    // of 0.5 in the third case has no effect on the size.
    const Case cases[] = {
        {256, 128, Rect{0.0f, 0.0f, 0.5f, 0.5f}, 128.0f, 64.0f},
        {125, 8, Rect{0.0f, 0.0f, 0.5f, 1.0f}, 62.0f, 8.0f},
        {127, 3, Rect{0.5f, 0.0f, 0.5f, 0.5f}, 64.0f, 2.0f},
        {40, 20, Rect{0.0f, 0.0f, 1.0f, 1.0f}, 40.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        RawImage* raw = NewRawImage(10.0f, 10.0f);
        ASSERT_NE(raw, nullptr);
        RazezAraruz::RectTransform* rect = raw->get_rectTransform();
        // The anchors start apart, where sizeDelta is only the difference from the anchored span.
        // SetNativeSize has to bring them together before sizeDelta can be the size itself.
        rect->set_anchorMin(Vector2{0.25f, 0.25f});
        rect->set_anchorMax(Vector2{0.75f, 1.0f});
        Texture2D* texture = NewTexture(c.width, c.height);
        raw->set_texture(texture);
        raw->set_uvRect(c.uv);
        raw->SetNativeSize();
        EXPECT_EQ(rect->get_sizeDelta().x, c.expectedWidth) << c.width;
        EXPECT_EQ(rect->get_sizeDelta().y, c.expectedHeight) << c.height;
        // The maximum moves onto the minimum, so both axes end at 0.25.
        EXPECT_EQ(rect->get_anchorMax().x, 0.25f);
        EXPECT_EQ(rect->get_anchorMax().y, 0.25f);
        RazezAraruz::Object::DestroyImmediate(texture);
    }
}

TEST_F(RawImageTest, TheQuadCoversTheRectWithTheUVRectsCoordinates)
{
    RawImage* raw = NewRawImage(20.0f, 10.0f);
    ASSERT_NE(raw, nullptr);
    Texture2D* texture = NewTexture(16, 16);
    raw->set_texture(texture);
    raw->set_uvRect(Rect{0.25f, 0.25f, 0.5f, 0.5f});
    raw->set_color(RazezAraruz::Color{1.0f, 0.0f, 0.0f, 0.5f});
    // The setters only mark the image; the mesh is rebuilt during this update.
    FrameWithCanvasUpdate();
    const RenderedMesh mesh = ReadRenderedMesh(raw);
    ASSERT_EQ(mesh.positions.size(), 4u);
    // Position x, y and then u, v, from the lower left corner clockwise. The 20 x 10 rect lies
    // around its centre, and the UVs run from 0.25 to 0.25 + 0.5 = 0.75.
    const float expected[4][4] = {
        {-10.0f, -5.0f, 0.25f, 0.25f},
        {-10.0f, 5.0f, 0.25f, 0.75f},
        {10.0f, 5.0f, 0.75f, 0.75f},
        {10.0f, -5.0f, 0.75f, 0.25f},
    };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(mesh.positions[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(mesh.positions[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(mesh.uvs[i].x, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(mesh.uvs[i].y, expected[i][3]) << i;
        EXPECT_EQ(mesh.colors[i].r, 255);
        // 0.5 * 255 = 127.5, cut to 127 and not rounded up.
        EXPECT_EQ(mesh.colors[i].a, 127);
    }
    // Two triangles that share the diagonal between corners 0 and 2.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0}));
    RazezAraruz::Object::DestroyImmediate(texture);
}

TEST_F(RawImageTest, WithoutALiveTextureItDrawsWhite)
{
    RawImage* raw = NewRawImage(8.0f, 8.0f);
    ASSERT_NE(raw, nullptr);
    ASSERT_NE(Texture2D::get_whiteTexture(), nullptr);
    EXPECT_EQ(raw->get_mainTexture(), Texture2D::get_whiteTexture());
    FrameWithCanvasUpdate();
    EXPECT_EQ(ReadRenderedMesh(raw).positions.size(), 4u) << "a white quad";
    Texture2D* own = NewTexture(2, 2);
    raw->set_texture(own);
    EXPECT_EQ(raw->get_mainTexture(), own);
    // The image still refers to the destroyed texture, so a plain null check would not notice; the
    // getter has to test whether the object is alive.
    RazezAraruz::Object::DestroyImmediate(own);
    EXPECT_EQ(raw->get_mainTexture(), Texture2D::get_whiteTexture()) << "a destroyed texture is none";
}

TEST_F(RawImageTest, TheSettersMarkOnlyOnAChange)
{
    RawImage* raw = NewRawImage(8.0f, 8.0f);
    ASSERT_NE(raw, nullptr);
    Texture2D* first = NewTexture(2, 2);
    // The same size as the first, so the mark below comes from a different object and not from
    // different dimensions.
    Texture2D* second = NewTexture(2, 2);
    using Marked = std::pair<bool, bool>;
    EXPECT_EQ(Marks(raw, [&] { raw->set_texture(first); }), Marked(true, true));
    EXPECT_EQ(Marks(raw, [&] { raw->set_texture(first); }), Marked(false, false));
    EXPECT_EQ(Marks(raw, [&] { raw->set_texture(second); }), Marked(true, true));
    // No mark on the first call, because a new image already has the full 0 to 1 rect.
    EXPECT_EQ(Marks(raw, [&] { raw->set_uvRect(Rect{0.0f, 0.0f, 1.0f, 1.0f}); }), Marked(false, false));
    // The UV rect is stored in the vertices alone, so the material stays unmarked, unlike after a
    // texture change.
    EXPECT_EQ(Marks(raw, [&] { raw->set_uvRect(Rect{0.0f, 0.0f, 1.0f, 0.5f}); }), Marked(true, false));
    EXPECT_EQ(raw->get_uvRect().m_Height, 0.5f);
    EXPECT_EQ(Marks(raw, [&] { raw->set_uvRect(Rect{0.0f, 0.0f, 1.0f, 0.5f}); }), Marked(false, false));
    RazezAraruz::Object::DestroyImmediate(first);
    RazezAraruz::Object::DestroyImmediate(second);
}
} // namespace
} // namespace uitests
