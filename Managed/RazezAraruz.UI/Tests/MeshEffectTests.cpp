// Mesh effects on a graphic's quad: the shadow's offset copy first with alphas 127 and 49, the
// clamped distance that marks nothing when unchanged, setters that always mark, the outline's four
// copies before the source, disabled effects, position as UV1 (also when disabled), and the hooks
// on an object with and without a graphic.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.UI/Core/MeshEffects.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/VertexHelper.h"
#include "Managed/RazezAraruz.UI/Tests/GraphicMeshTest.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::UI::Graphic;
using RazezAraruz::UI::Outline;
using RazezAraruz::UI::PositionAsUV1;
using RazezAraruz::UI::Shadow;
using RazezAraruz::UI::VertexHelper;

// Effects run when the canvas update rebuilds a graphic's mesh. The tests therefore add or change
// an effect, run a frame, and then read the mesh that the renderer got.
class MeshEffectTest : public GraphicMeshTest
{
protected:
    void SetUp() override
    {
        GraphicMeshTest::SetUp();
        // The effects' class records are made on first use.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    // A 10 x 10 graphic (its quad from -5 to 5) of the colour.
    Graphic* NewQuad(Color color = Color{1.0f, 1.0f, 1.0f, 1.0f})
    {
        Graphic* graphic = AddScriptTo<Graphic>(NewDrawnObject("Quad", 10.0f, 10.0f));
        if (graphic != nullptr)
            graphic->set_color(color);
        return graphic;
    }
    // The 6 corners of the quad's two triangles, in index order.
    static std::vector<Vector3> SourceCorners()
    {
        return {{-5, -5, 0}, {-5, 5, 0}, {5, 5, 0}, {5, 5, 0}, {5, -5, 0}, {-5, -5, 0}};
    }
    // Checks one copy of the quad, six vertices starting at the given index, against the source
    // corners moved by dx and dy. The size assertion comes first so that a short mesh fails with a
    // message and is not read past its end. Of the colour only red and alpha are compared.
    static void ExpectBlock(const RenderedMesh& mesh, std::size_t first, float dx, float dy,
                            std::uint8_t alpha, std::uint8_t shade, const char* what)
    {
        const std::vector<Vector3> corners = SourceCorners();
        ASSERT_GE(mesh.positions.size(), first + corners.size()) << what;
        for (std::size_t i = 0; i < corners.size(); ++i)
        {
            EXPECT_FLOAT_EQ(mesh.positions[first + i].x, corners[i].x + dx) << what << " " << i;
            EXPECT_FLOAT_EQ(mesh.positions[first + i].y, corners[i].y + dy) << what << " " << i;
            EXPECT_EQ(mesh.colors[first + i].r, shade) << what << " " << i;
            EXPECT_EQ(mesh.colors[first + i].a, alpha) << what << " " << i;
        }
    }
};

TEST_F(MeshEffectTest, AShadowIsAnOffsetCopyDrawnFirstWithTheVerticesAlpha)
{
    struct Case
    {
        float graphicAlpha;
        std::uint8_t vertexAlpha, shadowAlpha;
    };
    // The shadow's own alpha is 127, and it is scaled by the vertex alpha in whole numbers. For a
    // vertex alpha of 100 that is 127 * 100 / 255 = 49.8, cut down to 49 and not rounded to 50.
    const Case cases[] = {{1.0f, 255, 127}, {100.0f / 255.0f, 100, 49}, {0.0f, 0, 0}};
    for (const Case& c : cases)
    {
        Graphic* graphic = NewQuad(Color{1.0f, 1.0f, 1.0f, c.graphicAlpha});
        ASSERT_NE(graphic, nullptr);
        Shadow* shadow = AddScriptTo<Shadow>(graphic->get_gameObject());
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->get_graphic(), graphic);
        FrameWithCanvasUpdate();
        const RenderedMesh mesh = ReadRenderedMesh(graphic);
        // The effect works on a triangle list, so the quad's 4 vertices first become 6, and the
        // copy doubles them to 12. The shadow comes first because triangles are drawn in order and
        // the source has to cover it.
        ASSERT_EQ(mesh.positions.size(), 12u);
        ExpectBlock(mesh, 0, 1.0f, -1.0f, c.shadowAlpha, 0, "shadow");
        ExpectBlock(mesh, 6, 0.0f, 0.0f, c.vertexAlpha, 255, "source");
        EXPECT_EQ(mesh.indices.size(), 12u);
    }
    // Without the graphic's alpha the copy takes the colour's own.
    Graphic* graphic = NewQuad(Color{1.0f, 1.0f, 1.0f, 100.0f / 255.0f});
    Shadow* shadow = AddScriptTo<Shadow>(graphic->get_gameObject());
    // The graphic has alpha 100 again, which gave 49 above. With the scaling off the shadow must
    // keep its full 127.
    shadow->set_useGraphicAlpha(false);
    FrameWithCanvasUpdate();
    ExpectBlock(ReadRenderedMesh(graphic), 0, 1.0f, -1.0f, 127, 0, "own alpha");
}

TEST_F(MeshEffectTest, TheDistanceIsClampedAndOnlyAChangeMarksWhileColourAndAlphaAlwaysMark)
{
    Graphic* graphic = NewQuad();
    ASSERT_NE(graphic, nullptr);
    Shadow* shadow = AddScriptTo<Shadow>(graphic->get_gameObject());
    ASSERT_NE(shadow, nullptr);
    // Clears the flag before each change, so that the result tells about that change alone and not
    // an earlier one.
    auto marks = [&](auto change)
    {
        graphic->m_VerticesDirty = false;
        change();
        return graphic->m_VerticesDirty;
    };
    EXPECT_TRUE(marks([&] { shadow->set_effectDistance(Vector2{700.0f, -650.0f}); }));
    EXPECT_EQ(shadow->get_effectDistance().x, 600.0f);
    EXPECT_EQ(shadow->get_effectDistance().y, -600.0f);
    // The new distance is clamped before it is compared. (800, -900) becomes (600, -600), which is
    // what is already stored, so the graphic is not marked.
    EXPECT_FALSE(marks([&] { shadow->set_effectDistance(Vector2{800.0f, -900.0f}); }));
    EXPECT_FALSE(marks([&] { shadow->set_effectDistance(Vector2{600.0f, -600.0000001f}); })) << "tolerant";
    EXPECT_TRUE(marks([&] { shadow->set_effectDistance(Vector2{-3.0f, 2.0f}); }));
    // These two setters do not compare: writing back the value just read still marks the graphic.
    EXPECT_TRUE(marks([&] { shadow->set_effectColor(shadow->get_effectColor()); }));
    EXPECT_TRUE(marks([&] { shadow->set_useGraphicAlpha(shadow->get_useGraphicAlpha()); }));
    FrameWithCanvasUpdate();
    ExpectBlock(ReadRenderedMesh(graphic), 0, -3.0f, 2.0f, 127, 0, "moved shadow");
}

// Each copy is made from the source and not from the copy before it, so all four have alpha 127
// and an offset of exactly one distance. With the source that makes 5 * 6 = 30 vertices.
TEST_F(MeshEffectTest, AnOutlineIsFourDiagonalCopiesBeforeTheSource)
{
    Graphic* graphic = NewQuad();
    ASSERT_NE(graphic, nullptr);
    Outline* outline = AddScriptTo<Outline>(graphic->get_gameObject());
    ASSERT_NE(outline, nullptr);
    outline->set_effectDistance(Vector2{2.0f, 3.0f});
    FrameWithCanvasUpdate();
    const RenderedMesh mesh = ReadRenderedMesh(graphic);
    ASSERT_EQ(mesh.positions.size(), 30u) << "6 triangle-list vertices become 30";
    ExpectBlock(mesh, 0, 2.0f, 3.0f, 127, 0, "+x +y");
    ExpectBlock(mesh, 6, 2.0f, -3.0f, 127, 0, "+x -y");
    ExpectBlock(mesh, 12, -2.0f, 3.0f, 127, 0, "-x +y");
    ExpectBlock(mesh, 18, -2.0f, -3.0f, 127, 0, "-x -y");
    ExpectBlock(mesh, 24, 0.0f, 0.0f, 255, 255, "source");
}

TEST_F(MeshEffectTest, DisabledShadowsLeaveTheMeshAndTheirHooksMarkTheGraphic)
{
    Graphic* graphic = NewQuad();
    ASSERT_NE(graphic, nullptr);
    Shadow* shadow = AddScriptTo<Shadow>(graphic->get_gameObject());
    Outline* outline = AddScriptTo<Outline>(graphic->get_gameObject());
    ASSERT_TRUE(shadow != nullptr && outline != nullptr);
    FrameWithCanvasUpdate();
    // The effects build on each other's output: the shadow doubles the 6 vertices to 12, and the
    // outline makes five of those, 60 in all.
    ASSERT_EQ(ReadRenderedMesh(graphic).positions.size(), 60u) << "a shadow and its outline";
    shadow->set_enabled(false);
    // Has to be read before the next frame, since the rebuild clears the flag.
    EXPECT_TRUE(graphic->m_VerticesDirty) << "disabling marks the graphic";
    outline->set_enabled(false);
    FrameWithCanvasUpdate();
    // With no active effect the mesh is not turned into a triangle list either, so it has the
    // quad's 4 shared vertices and not 6.
    EXPECT_EQ(ReadRenderedMesh(graphic).positions.size(), 4u) << "the plain quad";
    shadow->set_enabled(true);
    EXPECT_TRUE(graphic->m_VerticesDirty) << "enabling marks it";
    FrameWithCanvasUpdate();
    EXPECT_EQ(ReadRenderedMesh(graphic).positions.size(), 12u);

    // Without a graphic on the object the hooks and setters do nothing.
    Shadow* alone = AddScriptTo<Shadow>(NewObject("Alone"));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->get_graphic(), nullptr);
    alone->set_enabled(false);
    alone->set_effectColor(Color{1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(alone->get_effectColor().r, 1.0f);
}

// The helper is passed to the effect directly, with no graphic and no frame in between, so the
// effect's own handling of the disabled state is what is tested. Only x and y are copied and z is
// dropped: (1.5, -2, 3) gives a uv1 of (1.5, -2).
TEST_F(MeshEffectTest, PositionAsUV1WritesEveryPositionEvenWhenDisabled)
{
    PositionAsUV1* effect = AddScriptTo<PositionAsUV1>(NewObject("Effect"));
    ASSERT_NE(effect, nullptr);
    effect->set_enabled(false);
    VertexHelper* vh = VertexHelper::New();
    const Vector3 positions[] = {{1.5f, -2.0f, 3.0f}, {4.0f, 5.0f, 0.0f}, {-7.0f, 8.25f, 1.0f}};
    for (const Vector3& p : positions)
        vh->AddVert(p, RazezAraruz::Color32{255, 255, 255, 255}, Vector2{0.5f, 0.5f});
    effect->ModifyMesh(vh);
    ASSERT_EQ(vh->get_currentVertCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        RazezAraruz::UIVertex vertex{};
        vh->PopulateUIVertex(vertex, i);
        EXPECT_EQ(vertex.uv1.x, positions[i].x) << i;
        EXPECT_EQ(vertex.uv1.y, positions[i].y) << i;
        EXPECT_EQ(vertex.uv0.x, 0.5f) << "uv0 is kept";
    }
    vh->Dispose();
}

TEST_F(MeshEffectTest, TheMeshOverloadRewritesTheMeshThroughAHelper)
{
    Graphic* graphic = NewQuad();
    ASSERT_NE(graphic, nullptr);
    Shadow* shadow = AddScriptTo<Shadow>(graphic->get_gameObject());
    ASSERT_NE(shadow, nullptr);
    VertexHelper* vh = VertexHelper::New();
    // Fills the helper by hand in place of a canvas update, which leaves the plain quad of 4
    // vertices without any effect applied.
    graphic->OnPopulateMesh(vh);
    auto* mesh = static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
    mesh->Construct();
    vh->FillMesh(mesh);
    // The helper is given up before the effect runs, so the overload has to read the vertices back
    // from the mesh itself. The 4 vertices become 6 in a triangle list and 12 with the shadow.
    vh->Dispose();
    shadow->ModifyMeshOfMesh(mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 12);
    // The test made this mesh itself and no renderer holds it, so it has to destroy it too.
    RazezAraruz::Object::DestroyImmediate(mesh);
}
} // namespace
} // namespace uitests
