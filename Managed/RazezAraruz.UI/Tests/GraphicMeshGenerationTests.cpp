// How a graphic's geometry reaches its canvas renderer: through the one shared helper and mesh, with
// the mesh modifiers on its object rewriting it in component order, and refused when it is too big.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/Tests/GraphicMeshTest.h"
#include "Managed/RazezAraruz.UI/Tests/RenderedMesh.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::UI::Image;
using RazezAraruz::UI::RawImage;
using RazezAraruz::UI::VertexHelper;

// A mesh effect: every vertex x becomes x * m_Scale + m_Shift, then m_ExtraVertices vertices are
// appended (to push the geometry past the limit).
struct MeshShaper : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(MeshShaper, RazezAraruz::EventSystems::UIComponent)

    float m_Scale;
    // Added after the scaling, so scale 2 and shift 10 take x = 50 to 110, not to 120.
    float m_Shift;
    // The added vertices belong to no triangle: they raise the vertex count without changing the
    // indices. Zero, as in the ordering test, leaves the count alone.
    std::int32_t m_ExtraVertices;
    // Goes up once per ModifyMesh call, so a value of 1 after a frame means the geometry was built
    // exactly once in it.
    std::int32_t m_Calls;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/MeshShaper.members.inc"
};

// Works in place on the helper it is handed, so a second shaper on the same object starts from the
// x values the first one left. That makes the component order visible in the drawn mesh.
inline void MeshShaper::ModifyMesh(VertexHelper* vh)
{
    ++m_Calls;
    // This pass ends before the append below, so the extra vertices stay at the origin whatever
    // the scale and shift are.
    for (std::int32_t i = 0; i < vh->get_currentVertCount(); ++i)
    {
        // The vertex is copied out, changed and written back whole. Filling it from the helper
        // first keeps its colour, texture coordinates and other fields; writing back a blank one
        // would wipe them.
        RazezAraruz::UIVertex vertex{};
        vh->PopulateUIVertex(vertex, i);
        vertex.position.x = vertex.position.x * m_Scale + m_Shift;
        vh->SetUIVertex(vertex, i);
    }
    // A count of zero or less adds nothing. The points all coincide at the origin, since only
    // their number matters to the limit test.
    for (std::int32_t i = 0; i < m_ExtraVertices; ++i)
        vh->AddVert(RazezAraruz::Vector3{0.0f, 0.0f, 0.0f}, RazezAraruz::Color32{255, 255, 255, 255},
                    RazezAraruz::Vector2{0.0f, 0.0f});
}

// A modifier of both mesh paths: each overload counts its calls and moves every vertex right by
// its own amount (the helper's by 1, the mesh's by 100), so the drawn mesh shows which one ran.
struct TwoPathModifier : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(TwoPathModifier, RazezAraruz::EventSystems::UIComponent)

    std::int32_t m_HelperCalls;
    // Stays 0 when the graphic takes the helper path, just as m_HelperCalls stays 0 on the mesh
    // path; the tests check both counts to see that one overload ran and the other did not.
    std::int32_t m_MeshCalls;
    // The vertex count of the mesh at the last mesh call (what the population left in it).
    std::int32_t m_MeshVertices;

    // Shared by both overloads, which differ only in the distance: 1 for the helper path and 100
    // for the mesh path. Only x moves, so y values can still be compared with the unmodified
    // geometry.
    static void Shift(VertexHelper* vh, float by)
    {
        for (std::int32_t i = 0; i < vh->get_currentVertCount(); ++i)
        {
            RazezAraruz::UIVertex vertex{};
            vh->PopulateUIVertex(vertex, i);
            vertex.position.x += by;
            vh->SetUIVertex(vertex, i);
        }
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/TwoPathModifier.members.inc"
};

inline void TwoPathModifier::ModifyMesh(VertexHelper* vh)
{
    ++m_HelperCalls;
    Shift(vh, 1.0f);
}
// The mesh overload has no helper of its own to edit, so it loads the mesh into one, shifts the
// vertices there and writes the result back over the same mesh.
inline void TwoPathModifier::ModifyMeshOfMesh(RazezAraruz::Mesh* mesh)
{
    ++m_MeshCalls;
    // Read before the mesh is refilled, so it records what the graphic handed over: 4 for the
    // default quad, 3 for the painted triangle and 0 for a cleared mesh.
    m_MeshVertices = mesh->get_vertexCount();
    VertexHelper* vh = VertexHelper::NewFromMesh(mesh);
    Shift(vh, 100.0f);
    // Until this call the shifted vertices exist only in the helper. It has to come before
    // Dispose, or the mesh would keep its unshifted x values.
    vh->FillMesh(mesh);
    vh->Dispose();
}

// A graphic of the legacy path that writes its mesh itself: one triangle (0, 0), (0, 10), (10, 0).
struct MeshPainter : RazezAraruz::UI::Graphic
{
    SCRIPTING_OBJECT(MeshPainter, RazezAraruz::UI::Graphic)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/MeshPainter.members.inc"
};

// Fills the mesh from a helper of its own and does not read the graphic's rect, so the triangle
// has the same corners at any size. Three vertices, not four, tell this override apart from the
// default quad.
inline void MeshPainter::OnPopulateMeshOfMeshPainter(RazezAraruz::Mesh* mesh)
{
    VertexHelper* vh = VertexHelper::New();
    const RazezAraruz::Color32 white{255, 255, 255, 255};
    vh->AddVert(RazezAraruz::Vector3{0, 0, 0}, white, RazezAraruz::Vector2{0, 0});
    vh->AddVert(RazezAraruz::Vector3{0, 10, 0}, white, RazezAraruz::Vector2{0, 1});
    vh->AddVert(RazezAraruz::Vector3{10, 0, 0}, white, RazezAraruz::Vector2{1, 0});
    // The indices refer to the order of the AddVert calls above, so those calls must come first
    // and keep their order.
    vh->AddTriangle(0, 1, 2);
    vh->FillMesh(mesh);
    vh->Dispose();
}

// A graphic that answers a colour of its own instead of the stored one.
struct TintedGraphic : RazezAraruz::UI::Graphic
{
    SCRIPTING_OBJECT(TintedGraphic, RazezAraruz::UI::Graphic)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/TintedGraphic.members.inc"
};

// Ignores m_Color entirely. The four channels differ from one another, so a swapped channel would
// show, and times 255 they give the bytes 51, 102, 153 and 204.
inline RazezAraruz::Color TintedGraphic::get_colorOfTintedGraphic()
{
    return RazezAraruz::Color{0.2f, 0.4f, 0.6f, 0.8f};
}

class GraphicMeshGenerationTest : public GraphicMeshTest
{
protected:
    // Modifiers run in the order they are added, so the order of calls to this method is part of a
    // test's setup. The fields are set after the component is attached and must be in place before
    // the next frame builds the geometry.
    MeshShaper* AddShaper(RazezAraruz::GameObject* gameObject, float scale, float shift,
                          std::int32_t extra = 0)
    {
        MeshShaper* shaper = AddScriptTo<MeshShaper>(gameObject);
        // A fatal ASSERT needs a function returning void, so this only records the failure. The
        // null check below guards the writes, and callers must test the returned pointer
        // themselves.
        EXPECT_NE(shaper, nullptr);
        if (shaper != nullptr)
        {
            shaper->m_Scale = scale;
            shaper->m_Shift = shift;
            shaper->m_ExtraVertices = extra;
        }
        return shaper;
    }
    // Keeps the mesh's vertex order, which for the quad is left, left, right, right. An image
    // without rendered vertices gives an empty list.
    static std::vector<float> Xs(Image* image)
    {
        std::vector<float> xs;
        for (const RazezAraruz::Vector3& v : ReadRenderedMesh(image).positions)
            xs.push_back(v.x);
        return xs;
    }
};

// The 100 x 40 quad has x -50, -50, 50, 50; the modifiers run in the order they were added.
TEST_F(GraphicMeshGenerationTest, ModifiersRewriteWhatTheRendererGetsInComponentOrder)
{
    struct Case
    {
        const char* name;
        float firstScale, firstShift, secondScale, secondShift;
        float left, right;
    };
    // Scale then shift takes -50 to -100 and then to -90, and 50 to 100 and then to 110. Shift
    // then scale takes -50 to -40 and then to -80, and 50 to 60 and then to 120. Run in the wrong
    // order, either case would give other numbers.
    const Case cases[] = {
        {"no change", 1, 0, 1, 0, -50, 50},
        {"scale then shift", 2, 0, 1, 10, -90, 110},
        {"shift then scale", 1, 10, 2, 0, -80, 120},
    };
    for (const Case& c : cases)
    {
        RazezAraruz::GameObject* gameObject = NewDrawnObject(c.name, 100.0f, 40.0f);
        Image* image = AddScriptTo<Image>(gameObject);
        ASSERT_NE(image, nullptr);
        MeshShaper* first = AddShaper(gameObject, c.firstScale, c.firstShift);
        MeshShaper* second = AddShaper(gameObject, c.secondScale, c.secondShift);
        ASSERT_TRUE(first != nullptr && second != nullptr);
        FrameWithCanvasUpdate();
        EXPECT_EQ(first->m_Calls, 1) << c.name;
        EXPECT_EQ(second->m_Calls, 1) << c.name;
        // Compares floats exactly, which works because every value here is a small whole number.
        // Keep new cases to such values or compare with a tolerance.
        EXPECT_EQ(Xs(image), (std::vector<float>{c.left, c.left, c.right, c.right})) << c.name;
        // Takes the object away at once, so the next case's frame does not include it.
        RazezAraruz::Object::DestroyImmediate(gameObject);
    }
}

// Each renderer gets its own graphic's geometry, though all are built in the same helper and mesh.
TEST_F(GraphicMeshGenerationTest, GraphicsShareTheMeshWithoutSeeingEachOthersVertices)
{
    // The three sizes differ in both directions, so a renderer that got another graphic's vertices
    // would fail the checks below. The third is a RawImage, so the sharing is checked across
    // graphic types too.
    Image* wide = AddScriptTo<Image>(NewDrawnObject("Wide", 100.0f, 40.0f));
    Image* small = AddScriptTo<Image>(NewDrawnObject("Small", 20.0f, 10.0f));
    RawImage* raw = AddScriptTo<RawImage>(NewDrawnObject("Raw", 6.0f, 4.0f));
    ASSERT_TRUE(wide != nullptr && small != nullptr && raw != nullptr);
    FrameWithCanvasUpdate();
    struct Expected
    {
        RazezAraruz::UI::Graphic* graphic;
        float halfWidth, halfHeight;
    };
    // Half of each object's size: the 100 x 40 quad reaches from (-50, -20) to (50, 20).
    const Expected expected[] = {{wide, 50, 20}, {small, 10, 5}, {raw, 3, 2}};
    for (const Expected& e : expected)
    {
        const RenderedMesh drawn = ReadRenderedMesh(e.graphic);
        // Fatal, because the checks below index vertices 0 and 2 directly.
        ASSERT_EQ(drawn.positions.size(), 4u) << e.halfWidth;
        EXPECT_EQ(drawn.indices.size(), 6u) << e.halfWidth;
        // Vertex 0 is the lower left corner and vertex 2 the upper right one, so these two pin
        // down the whole rectangle.
        EXPECT_FLOAT_EQ(drawn.positions[0].x, -e.halfWidth);
        EXPECT_FLOAT_EQ(drawn.positions[0].y, -e.halfHeight);
        EXPECT_FLOAT_EQ(drawn.positions[2].x, e.halfWidth);
        EXPECT_FLOAT_EQ(drawn.positions[2].y, e.halfHeight);
    }
    RazezAraruz::Mesh* shared = RazezAraruz::UI::Graphic::get_workerMesh();
    ASSERT_NE(shared, nullptr);
    std::string name;
    scripting::StringToUtf8(shared->get_name(), name);
    EXPECT_EQ(name, std::string(RazezAraruz::UI::kWorkerMeshName));
    EXPECT_EQ(std::string(RazezAraruz::UI::kWorkerMeshName), "UI Graphic Mesh");

    // A destroyed shared mesh is made again by the next rebuild.
    RazezAraruz::UI::Graphic::DestroyWorkerMesh();
    // The new colour is what makes this graphic rebuild its geometry after the shared mesh is
    // gone. Red has no green in it, so a green byte of 0 below shows that the new geometry
    // arrived.
    small->set_color(RazezAraruz::Color{1.0f, 0.0f, 0.0f, 1.0f});
    FrameWithCanvasUpdate();
    EXPECT_EQ(ReadRenderedMesh(small).colors.at(0).g, 0);
    EXPECT_NE(RazezAraruz::UI::Graphic::get_workerMesh(), nullptr);
}

// 64,999 vertices upload; 65,000 are refused: the error is logged, the renderer keeps its mesh and
// the geometry stays marked.
TEST_F(GraphicMeshGenerationTest, GeometryPastTheVertexLimitIsRefusedAndTheOldMeshKept)
{
    struct Case
    {
        std::int32_t extra;
        bool accepted;
    };
    // The quad's own 4 vertices count towards the limit. Adding the limit minus 4 lands exactly on
    // it, 64,995 + 4 = 64,999, and one more makes 65,000.
    const Case cases[] = {{RazezAraruz::UI::kMaxUIMeshVertices - 4, true},
                          {RazezAraruz::UI::kMaxUIMeshVertices - 3, false}};
    for (const Case& c : cases)
    {
        RazezAraruz::GameObject* gameObject = NewDrawnObject("Heavy", 100.0f, 40.0f);
        Image* image = AddScriptTo<Image>(gameObject);
        ASSERT_NE(image, nullptr);
        MeshShaper* shaper = AddShaper(gameObject, 1.0f, 0.0f);
        ASSERT_NE(shaper, nullptr);
        // This first frame draws the bare quad, as m_ExtraVertices is still 0. It gives the
        // renderer a 4-vertex mesh to hold on to when the heavy one is refused.
        FrameWithCanvasUpdate();
        ASSERT_EQ(ReadRenderedMesh(image).positions.size(), 4u);

        shaper->m_ExtraVertices = c.extra;
        // Writing the shaper's field does not tell the graphic anything, so the geometry has to be
        // marked by hand for the next frame to build it again.
        image->SetVerticesDirty();
        // Created after the setup frame, so the counts below cover only the rebuild with the extra
        // vertices.
        LogCapture log;
        FrameWithCanvasUpdate();
        const std::size_t drawn = ReadRenderedMesh(image).positions.size();
        if (c.accepted)
        {
            EXPECT_EQ(drawn, std::size_t(RazezAraruz::UI::kMaxUIMeshVertices));
            EXPECT_EQ(log.Count(RazezAraruz::UI::kTooManyVerticesMessage), 0u);
            EXPECT_FALSE(image->m_VerticesDirty);
        }
        else
        {
            EXPECT_EQ(drawn, 4u) << "the renderer keeps its previous mesh";
            EXPECT_EQ(log.Count(RazezAraruz::UI::kTooManyVerticesMessage), 1u);
            // The mark is cleared only by an accepted upload; compare the other branch, where it
            // is false after the same steps.
            EXPECT_TRUE(image->m_VerticesDirty);
        }
        RazezAraruz::Object::DestroyImmediate(gameObject);
    }
}
// A plain graphic takes the legacy path and the image, raw image and text the current one; each
// path runs only its own overload of the modifiers, and the legacy default populates through the
// helper, so the plain quad is the same on both.
TEST_F(GraphicMeshGenerationTest, EachMeshPathRunsItsOwnModifierOverload)
{
    struct Case
    {
        const char* name;
        bool legacy;
        std::int32_t helperCalls, meshCalls;
        float shift;
    };
    // The shift column is the amount the expected overload adds, so the drawn x values confirm
    // what the call counts say.
    const Case cases[] = {{"legacy", true, 0, 1, 100.0f}, {"current", false, 1, 0, 1.0f}};
    for (const Case& c : cases)
    {
        RazezAraruz::GameObject* gameObject = NewDrawnObject(c.name, 100.0f, 40.0f);
        auto* graphic = AddScriptTo<RazezAraruz::UI::Graphic>(gameObject);
        auto* modifier = AddScriptTo<TwoPathModifier>(gameObject);
        ASSERT_TRUE(graphic != nullptr && modifier != nullptr);
        EXPECT_TRUE(graphic->get_useLegacyMeshGeneration()) << "a graphic starts on the legacy path";
        // Chosen before the first frame, so the one rebuild that follows already takes the path
        // under test and the other overload's count stays 0.
        graphic->set_useLegacyMeshGeneration(c.legacy);
        FrameWithCanvasUpdate();
        EXPECT_EQ(modifier->m_HelperCalls, c.helperCalls) << c.name;
        EXPECT_EQ(modifier->m_MeshCalls, c.meshCalls) << c.name;
        // Only the mesh overload writes m_MeshVertices, so it says nothing about the current path.
        if (c.legacy)
        {
            EXPECT_EQ(modifier->m_MeshVertices, 4) << "the modifier sees the populated mesh";
        }
        const RenderedMesh drawn = ReadRenderedMesh(graphic);
        ASSERT_EQ(drawn.positions.size(), 4u) << c.name;
        EXPECT_EQ(drawn.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0})) << c.name;
        // Corners from the lower left clockwise, matching the triangles 0, 1, 2 and 2, 3, 0. With
        // the shift, vertex 0 is drawn at x = 50 on the legacy path and at x = -49 on the current
        // one.
        const float xs[4] = {-50, -50, 50, 50}, ys[4] = {-20, 20, 20, -20};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(drawn.positions[i].x, xs[i] + c.shift) << c.name << " " << i;
            EXPECT_FLOAT_EQ(drawn.positions[i].y, ys[i]) << c.name << " " << i;
        }
        RazezAraruz::Object::DestroyImmediate(gameObject);
    }

    // No frame is run for these three: the flag is read straight after the component is added, so
    // it is the starting value of each type that is checked.
    RazezAraruz::GameObject* holder = NewDrawnObject("Holder", 10.0f, 10.0f);
    auto* image = AddScriptTo<Image>(holder);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->get_useLegacyMeshGeneration());
    auto* raw = AddScriptTo<RawImage>(NewDrawnObject("Raw", 10.0f, 10.0f));
    ASSERT_NE(raw, nullptr);
    EXPECT_FALSE(raw->get_useLegacyMeshGeneration());
    auto* text = AddScriptTo<RazezAraruz::UI::UIText>(NewDrawnObject("Label", 10.0f, 10.0f));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->get_useLegacyMeshGeneration());
}

// On the legacy path an override of the mesh overload is what the renderer gets; a negative rect
// uploads the mesh cleared, and the modifiers still see it.
TEST_F(GraphicMeshGenerationTest, TheLegacyPathDrawsTheMeshOverrideAndClearsANegativeRect)
{
    struct Case
    {
        const char* name;
        float width;
        std::size_t vertices;
    };
    // Both cases use the same painter, and only the sign of the width differs. The count is
    // expected both in the mesh the modifier sees and in the one the renderer gets.
    const Case cases[] = {{"painted", 20.0f, 3u}, {"negative", -20.0f, 0u}};
    for (const Case& c : cases)
    {
        RazezAraruz::GameObject* gameObject = NewDrawnObject(c.name, c.width, 20.0f);
        auto* painter = AddScriptTo<MeshPainter>(gameObject);
        auto* modifier = AddScriptTo<TwoPathModifier>(gameObject);
        ASSERT_TRUE(painter != nullptr && modifier != nullptr);
        FrameWithCanvasUpdate();
        EXPECT_EQ(modifier->m_MeshCalls, 1) << c.name;
        EXPECT_EQ(modifier->m_MeshVertices, std::int32_t(c.vertices)) << c.name;
        const RenderedMesh drawn = ReadRenderedMesh(painter);
        // Separates a mesh that was uploaded empty from no mesh at all; the vertex count of 0
        // alone could not tell them apart.
        ASSERT_TRUE(drawn.present) << c.name;
        ASSERT_EQ(drawn.positions.size(), c.vertices) << c.name;
        if (c.vertices == 3u)
        {
            // The painter puts its third vertex at x = 10 and the mesh overload adds 100. This
            // shows that the modifier ran on the painted mesh, after the override had filled it.
            EXPECT_FLOAT_EQ(drawn.positions[2].x, 110.0f);
            EXPECT_FLOAT_EQ(drawn.positions[1].y, 10.0f);
            EXPECT_EQ(drawn.indices, (std::vector<std::uint32_t>{0, 1, 2}));
        }
        RazezAraruz::Object::DestroyImmediate(gameObject);
    }
}
// The default quad is built in the colour the graphic answers, not the one it stores.
TEST_F(GraphicMeshGenerationTest, TheDefaultQuadTakesTheColourTheGraphicAnswers)
{
    RazezAraruz::GameObject* gameObject = NewDrawnObject("tinted", 100.0f, 40.0f);
    auto* tinted = AddScriptTo<TintedGraphic>(gameObject);
    ASSERT_NE(tinted, nullptr);
    // Stored as white, so a quad built from the field would have 255 in every channel and fail the
    // checks below.
    tinted->m_Color = RazezAraruz::Color{1.0f, 1.0f, 1.0f, 1.0f};
    FrameWithCanvasUpdate();
    const RenderedMesh drawn = ReadRenderedMesh(tinted);
    ASSERT_EQ(drawn.colors.size(), 4u);
    for (const RazezAraruz::Color32& got : drawn.colors)
    {
        EXPECT_EQ(int(got.r), 51);
        EXPECT_EQ(int(got.g), 102);
        EXPECT_EQ(int(got.b), 153);
        EXPECT_EQ(int(got.a), 204);
    }
    // Asks through the ordinary getter, which must also give the overriding colour and not the
    // white in m_Color.
    const RazezAraruz::Color answered = tinted->get_color();
    EXPECT_FLOAT_EQ(answered.b, 0.6f);
    RazezAraruz::Object::DestroyImmediate(gameObject);
}

// The graphic's colour reaches every vertex of its quad as bytes: each channel clamped to 0..1, times
// 255 and truncated (never rounded), NaN as 0.
TEST_F(GraphicMeshGenerationTest, TheQuadsVertexColourIsEachChannelClampedScaledAndTruncated)
{
    struct Case
    {
        const char* name;
        RazezAraruz::Color color;
        RazezAraruz::Color32 bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.5 gives 127.5 and so 127, where rounding would give 128. Likewise 0.999 gives 254.7 and so
    // 254, and 0.0039 gives 0.99 and so 0. In the last case the products are the whole numbers
    // themselves, so truncation must not lose a step.
    const Case cases[] = {
        {"halves truncate down", {0.5f, 0.5f, 0.5f, 0.5f}, {127, 127, 127, 127}},
        {"just under one", {0.999f, 0.998f, 0.0039f, 1.0f}, {254, 254, 0, 255}},
        {"above one and below zero", {1.5f, -0.25f, 2.0f, -1.0f}, {255, 0, 255, 0}},
        {"not a number", {nan, 1.0f, nan, 1.0f}, {0, 255, 0, 255}},
        {"exact steps", {0.2f, 0.4f, 0.6f, 0.8f}, {51, 102, 153, 204}},
    };
    for (const Case& c : cases)
    {
        RazezAraruz::GameObject* gameObject = NewDrawnObject(c.name, 100.0f, 40.0f);
        Image* image = AddScriptTo<Image>(gameObject);
        ASSERT_NE(image, nullptr);
        image->set_color(c.color);
        FrameWithCanvasUpdate();
        const RenderedMesh drawn = ReadRenderedMesh(image);
        ASSERT_EQ(drawn.colors.size(), 4u) << c.name;
        for (const RazezAraruz::Color32& got : drawn.colors)
        {
            // The channels are bytes, which gtest may print as characters; as int a failure shows
            // plain numbers.
            EXPECT_EQ(int(got.r), int(c.bytes.r)) << c.name;
            EXPECT_EQ(int(got.g), int(c.bytes.g)) << c.name;
            EXPECT_EQ(int(got.b), int(c.bytes.b)) << c.name;
            EXPECT_EQ(int(got.a), int(c.bytes.a)) << c.name;
        }
        RazezAraruz::Object::DestroyImmediate(gameObject);
    }
}
} // namespace
} // namespace uitests

using RazezAraruz::UI::GraphicVirtuals;
using RazezAraruz::UI::MeshModifierVirtuals;
using uitests::MeshPainter;
using uitests::MeshShaper;
using uitests::TintedGraphic;
using uitests::TwoPathModifier;

namespace uitests
{
namespace
{
// The members file is included three times, each time under another macro: inside the struct to
// declare, here to define, and in the SCRIPTING_CLASS block to register. This pass stands in the
// same namespaces as the struct it belongs to.
#define SCRIPTING_MEMBERS_DEFINE TwoPathModifier
#include "Managed/RazezAraruz.UI/Tests/TwoPathModifier.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(TwoPathModifier, "UIFixture", "TwoPathModifier", enginetests::kExportTestAssembly)
{
    // Declares the type as a mesh modifier, the role in which graphics call its two overloads. The
    // two graphic fixtures in this group have no such line, as they are drawn and do not modify.
    builder.Implements<RazezAraruz::UI::IMeshModifier>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/TwoPathModifier.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE MeshPainter
#include "Managed/RazezAraruz.UI/Tests/MeshPainter.members.inc"
} // namespace
} // namespace uitests

// Stands outside the uitests namespace, so the short type name relies on the using declarations
// above.
SCRIPTING_CLASS(MeshPainter, "UIFixture", "MeshPainter", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/MeshPainter.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE TintedGraphic
#include "Managed/RazezAraruz.UI/Tests/TintedGraphic.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(TintedGraphic, "UIFixture", "TintedGraphic", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/TintedGraphic.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE MeshShaper
#include "Managed/RazezAraruz.UI/Tests/MeshShaper.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(MeshShaper, "UIFixture", "MeshShaper", enginetests::kExportTestAssembly)
{
    // The shaper is declared a modifier just like TwoPathModifier, though it supplies only the
    // helper overload in its own code.
    builder.Implements<RazezAraruz::UI::IMeshModifier>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/MeshShaper.members.inc"
}
