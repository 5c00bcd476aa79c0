// How a graphic's geometry reaches its canvas renderer: through the one shared helper and mesh, with
// the mesh modifiers on its object rewriting it in component order, and refused when it is too big.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/GraphicMeshTest.h"
#include "Managed/RazezAraruz.UI/Tests/RenderedMesh.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "ScriptingRuntime/ManagedString.h"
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
struct MeshShaper : RazezAraruz::EventSystems::UIBehaviour
{
    SCRIPTING_OBJECT(MeshShaper, RazezAraruz::EventSystems::UIBehaviour)

    float m_Scale;
    float m_Shift;
    std::int32_t m_ExtraVertices;
    std::int32_t m_Calls;

    void ModifyMesh(VertexHelper* vh)
    {
        ++m_Calls;
        for (std::int32_t i = 0; i < vh->get_currentVertCount(); ++i)
        {
            RazezAraruz::UIVertex vertex{};
            vh->PopulateUIVertex(vertex, i);
            vertex.position.x = vertex.position.x * m_Scale + m_Shift;
            vh->SetUIVertex(vertex, i);
        }
        for (std::int32_t i = 0; i < m_ExtraVertices; ++i)
            vh->AddVert(RazezAraruz::Vector3{0.0f, 0.0f, 0.0f}, RazezAraruz::Color32{255, 255, 255, 255},
                        RazezAraruz::Vector2{0.0f, 0.0f});
    }
};

class GraphicMeshGenerationTest : public GraphicMeshTest
{
protected:
    MeshShaper* AddShaper(RazezAraruz::GameObject* gameObject, float scale, float shift,
                          std::int32_t extra = 0)
    {
        MeshShaper* shaper = AddScriptTo<MeshShaper>(gameObject);
        EXPECT_NE(shaper, nullptr);
        if (shaper != nullptr)
        {
            shaper->m_Scale = scale;
            shaper->m_Shift = shift;
            shaper->m_ExtraVertices = extra;
        }
        return shaper;
    }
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
        EXPECT_EQ(Xs(image), (std::vector<float>{c.left, c.left, c.right, c.right})) << c.name;
        RazezAraruz::Object::DestroyImmediate(gameObject);
    }
}

// Each renderer gets its own graphic's geometry, though all are built in the same helper and mesh.
TEST_F(GraphicMeshGenerationTest, GraphicsShareTheMeshWithoutSeeingEachOthersVertices)
{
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
    const Expected expected[] = {{wide, 50, 20}, {small, 10, 5}, {raw, 3, 2}};
    for (const Expected& e : expected)
    {
        const RenderedMesh drawn = ReadRenderedMesh(e.graphic);
        ASSERT_EQ(drawn.positions.size(), 4u) << e.halfWidth;
        EXPECT_EQ(drawn.indices.size(), 6u) << e.halfWidth;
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
    const Case cases[] = {{RazezAraruz::UI::kMaxUIMeshVertices - 4, true},
                          {RazezAraruz::UI::kMaxUIMeshVertices - 3, false}};
    for (const Case& c : cases)
    {
        RazezAraruz::GameObject* gameObject = NewDrawnObject("Heavy", 100.0f, 40.0f);
        Image* image = AddScriptTo<Image>(gameObject);
        ASSERT_NE(image, nullptr);
        MeshShaper* shaper = AddShaper(gameObject, 1.0f, 0.0f);
        ASSERT_NE(shaper, nullptr);
        FrameWithCanvasUpdate();
        ASSERT_EQ(ReadRenderedMesh(image).positions.size(), 4u);

        shaper->m_ExtraVertices = c.extra;
        image->SetVerticesDirty();
        LogCapture log;
        FrameWithCanvasUpdate();
        const std::size_t drawn = ReadRenderedMesh(image).positions.size();
        if (c.accepted)
        {
            EXPECT_EQ(drawn, std::size_t(RazezAraruz::UI::kMaxUIMeshVertices));
            EXPECT_EQ(log.Count(RazezAraruz::UI::kTooManyVerticesMessage), 0u);
            EXPECT_FALSE(image->m_VertsDirty);
        }
        else
        {
            EXPECT_EQ(drawn, 4u) << "the renderer keeps its previous mesh";
            EXPECT_EQ(log.Count(RazezAraruz::UI::kTooManyVerticesMessage), 1u);
            EXPECT_TRUE(image->m_VertsDirty);
        }
        RazezAraruz::Object::DestroyImmediate(gameObject);
    }
}
} // namespace
} // namespace uitests

using RazezAraruz::UI::MeshModifierVirtuals;
using uitests::MeshShaper;

SCRIPTING_CLASS(MeshShaper, "UIFixture", "MeshShaper", enginetests::kExportTestAssembly)
{
    builder.Implements<RazezAraruz::UI::IMeshModifier>();
    SCRIPTING_OVERRIDE(MeshModifierVirtuals, ModifyMesh, ModifyMesh);
}
