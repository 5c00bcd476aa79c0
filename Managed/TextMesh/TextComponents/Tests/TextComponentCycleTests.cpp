// The text components in the engine's frame: a UI text's new text on its canvas renderer after one
// frame's canvas update, a world text rebuilt at the first camera's pre-cull and not again; and the
// component operations both share (the vertical shift, the font reload, the geometry upload, the
// world text's meshes and its clear, both texts as layout size sources).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Tests/RenderedMesh.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/Tests/TextGenerationTestSupport.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/TextComponents/UpdateQueues.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using TextMesh::TMP_MeshInfo;

class TextComponentCycleTest : public TextGenerationTest
{
protected:
    void SetUp() override
    {
        TextGenerationTest::SetUp();
        // The update manager's queues and its camera subscription stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    // One frame, then the engine's canvas update (Canvas.willRenderCanvases).
    void Frame()
    {
        RunFrame();
        UI::CanvasUpdateCanvases();
    }
    // An awake UI text of the Gen font, woken by its object's activation under an overlay canvas.
    TMP_UIText* AwakeTextOnCanvas()
    {
        RazezAraruz::GameObject* root = NewObject("Canvas");
        AddRectTransformTo(root)->set_sizeDelta(Vector2{800.0f, 600.0f});
        auto* canvas = root->AddComponent<RazezAraruz::Canvas>();
        if (canvas == nullptr)
            return nullptr;
        canvas->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
        RazezAraruz::GameObject* object = NewObject("Label", root);
        object->SetActive(false);
        RazezAraruz::RectTransform* rect = AddRectTransformTo(object);
        auto* text = AddScriptTo<TMP_UIText>(object);
        if (text == nullptr)
            return nullptr;
        text->m_FontAsset = m_Gen;
        text->m_SharedMaterial = m_Gen->material;
        object->SetActive(true);
        // A text woken without one takes the package's defaults (its rect size among them).
        text->m_FontSize = kSizingPointSize;
        text->m_Alignment = kTopLeft;
        rect->set_sizeDelta(Vector2{600.0f, 200.0f});
        return text->m_IsAwake ? text : nullptr;
    }
    // An awake world text of the Gen font.
    TMP_WorldText* AwakeWorldText()
    {
        RazezAraruz::GameObject* object = NewObject("World");
        object->SetActive(false);
        RazezAraruz::RectTransform* rect = AddRectTransformTo(object);
        auto* text = AddScriptTo<TMP_WorldText>(object);
        if (text == nullptr)
            return nullptr;
        text->m_FontAsset = m_Gen;
        text->m_SharedMaterial = m_Gen->material;
        object->SetActive(true);
        text->m_FontSize = kSizingPointSize;
        text->m_Orthographic = true;
        text->m_Alignment = kTopLeft;
        rect->set_sizeDelta(Vector2{600.0f, 200.0f});
        return text->m_IsAwake ? text : nullptr;
    }
    // A laid text of either kind (the UI one under a world-space canvas: its pass needs one), of the
    // area given, its rect set after its wake.
    TMP_TextBase* LaidTextOfKind(bool world, float width = 1000.0f, float height = 1000.0f)
    {
        TMP_TextBase* text = nullptr;
        if (world)
            text = NewLaidText<TMP_WorldText>(width, height);
        else
        {
            RazezAraruz::GameObject* root = NewObject("Canvas");
            AddRectTransformTo(root);
            auto* canvas = root->AddComponent<RazezAraruz::Canvas>();
            if (canvas == nullptr)
                return nullptr;
            canvas->set_renderMode(RazezAraruz::RenderMode::WorldSpace);
            auto* ui = NewLaidText<TMP_UIText>(width, height, root);
            if (ui != nullptr)
                ui->m_Canvas = canvas;
            text = ui;
        }
        if (text != nullptr)
            text->get_rectTransform()->set_sizeDelta(Vector2{width, height});
        return text;
    }
    static std::vector<Vector3> BufferPositions(TMP_TextBase* text, std::int32_t buffer, std::size_t count)
    {
        const TMP_MeshInfo& info = text->m_TextInfo->MeshBuffers()[buffer];
        const auto* v = scripting::ArrayData<Vector3>(info.vertices);
        return std::vector<Vector3>(v, v + count);
    }
};

bool SamePositions(const std::vector<Vector3>& a, const std::vector<Vector3>& b, std::size_t count)
{
    if (a.size() < count || b.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
            return false;
    return true;
}

// The text setter marks the text; the next frame's canvas update lays it out and hands the mesh to
// the canvas renderer, with no other call in between.
TEST_F(TextComponentCycleTest, ANewTextReachesTheCanvasRendererWithinOneFrame)
{
    TMP_UIText* text = AwakeTextOnCanvas();
    ASSERT_NE(text, nullptr);
    text->set_text(scripting::StringNew("ab"));
    Frame();
    ASSERT_EQ(text->m_TextInfo->characterCount, 2);
    RenderedMesh drawn = ReadRenderedMesh(text);
    ASSERT_TRUE(drawn.present);
    EXPECT_TRUE(SamePositions(drawn.positions, BufferPositions(text, 0, 8), 8));

    text->set_text(scripting::StringNew("abcd"));
    EXPECT_EQ(text->m_TextInfo->characterCount, 2) << "nothing is laid out before the frame";
    Frame();
    EXPECT_EQ(text->m_TextInfo->characterCount, 4);
    drawn = ReadRenderedMesh(text);
    ASSERT_TRUE(drawn.present);
    const std::vector<Vector3> laid = BufferPositions(text, 0, 16);
    EXPECT_TRUE(SamePositions(drawn.positions, laid, 16));
    EXPECT_NE(laid[12].x, 0.0f) << "the fourth glyph has its own quad";
}

// A changed world text waits for a camera; the first camera's pre-cull rebuilds it, a second
// camera in the same frame finds nothing queued.
TEST_F(TextComponentCycleTest, AWorldTextIsRebuiltAtTheFirstCamerasPreCullOnly)
{
    TMP_WorldText* text = AwakeWorldText();
    ASSERT_NE(text, nullptr);
    TextMesh::TMP_UpdateManager::get_instance(); // subscribed to the cameras
    RazezAraruz::Camera::FireOnPreCull(nullptr);
    text->set_text(scripting::StringNew("abc"));
    EXPECT_TRUE(text->m_VerticesDirtyQueued);
    EXPECT_TRUE(text->m_PropertiesChanged) << "waits for a camera";

    auto* first = NewObject("First")->AddComponent<RazezAraruz::Camera>();
    auto* second = NewObject("Second")->AddComponent<RazezAraruz::Camera>();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    RazezAraruz::Camera::FireOnPreCull(first);
    EXPECT_EQ(text->m_TextInfo->characterCount, 3);
    EXPECT_FALSE(text->m_PropertiesChanged);
    EXPECT_FALSE(text->m_VerticesDirtyQueued);
    // A regeneration would overwrite the count; the second camera must leave it.
    text->m_TextInfo->characterCount = 99;
    RazezAraruz::Camera::FireOnPreCull(second);
    EXPECT_EQ(text->m_TextInfo->characterCount, 99);
    text->m_TextInfo->characterCount = 3;
}

// The rewrite after a lossy-scale change writes the second UVs a full regeneration at the new scale
// writes: a world text under a doubled parent and a UI text on a doubled world-space canvas.
TEST_F(TextComponentCycleTest, AScaleRewriteWritesWhatARegenerationAtThatScaleWould)
{
    for (const bool world : {false, true})
    {
        TMP_TextBase* text = LaidTextOfKind(world);
        ASSERT_NE(text, nullptr);
        RazezAraruz::Transform* holder = text->get_transform()->get_parent();
        if (holder == nullptr)
        {
            holder = NewObject("Holder")->get_transform();
            text->get_transform()->SetParent(holder, false);
        }
        text->m_IsAwake = true;
        text->m_Text = scripting::StringNew("a<b>b</b>c d");
        text->m_ParseRequired = true;
        text->ForceRebuild();
        ASSERT_EQ(text->m_TextInfo->characterCount, 5) << world;
        text->get_transform()->set_hasChanged(false);
        holder->set_localScale(Vector3{2.0f, 2.0f, 2.0f});
        if (world)
            static_cast<TMP_WorldText*>(text)->LateUpdate();
        else
            static_cast<TMP_UIText*>(text)->LateUpdate();
        EXPECT_EQ(text->m_LastLossyScaleY, 2.0f) << world << ": the rewrite ran";
        const TMP_MeshInfo& buffer = text->m_TextInfo->MeshBuffers()[0];
        const auto length = scripting::ArrayLength(buffer.texCoords1);
        const auto* rewritten = scripting::ArrayData<Vector2>(buffer.texCoords1);
        const std::vector<Vector2> afterRewrite(rewritten, rewritten + length);
        text->m_PropertiesChanged = true;
        text->ForceRebuild();
        const auto* regenerated = scripting::ArrayData<Vector2>(text->m_TextInfo->MeshBuffers()[0].texCoords1);
        std::int32_t compared = 0;
        for (std::int32_t i = 0; i < text->m_TextInfo->characterCount; ++i)
        {
            const TMP_CharacterInfo& c = text->m_TextInfo->Characters()[i];
            if (!c.isVisible || c.materialReferenceIndex != 0)
                continue;
            for (std::int32_t corner = 0; corner < 4; ++corner)
                EXPECT_FLOAT_EQ(afterRewrite[c.vertexIndex + corner].y, regenerated[c.vertexIndex + corner].y)
                    << world << " character " << i;
            EXPECT_NE(regenerated[c.vertexIndex].y, 0.0f);
            compared += 1;
        }
        EXPECT_EQ(compared, 4) << world << ": a, b (bold, negated), c and d";
    }
}

// Characters first .. last move down: corners and metrics of every one, the corner vertices of the
// visible ones only; a range past the records stops at their end.
TEST_F(TextComponentCycleTest, TheVerticalShiftMovesVerticesOfVisibleCharactersOnly)
{
    for (const bool world : {false, true})
    {
        TMP_TextBase* text = LaidTextOfKind(world);
        ASSERT_NE(text, nullptr);
        text->m_IsAwake = true;
        text->m_Text = scripting::StringNew("a b");
        text->m_ParseRequired = true;
        text->ForceRebuild();
        ASSERT_EQ(text->m_TextInfo->characterCount, 3);
        TMP_CharacterInfo* c = text->m_TextInfo->Characters();
        ASSERT_TRUE(c[0].isVisible && !c[1].isVisible && c[2].isVisible);
        TMP_CharacterInfo before[3] = {c[0], c[1], c[2]};
        const auto records = static_cast<std::int32_t>(scripting::ArrayLength(text->m_TextInfo->characterInfo));
        text->ShiftCharactersVertically(1, records + 5, 2.5f);
        EXPECT_EQ(c[0].topLeft.y, before[0].topLeft.y) << "before the range";
        EXPECT_EQ(c[0].vertexTopLeft.position.y, before[0].vertexTopLeft.position.y);
        for (const std::int32_t i : {1, 2})
        {
            EXPECT_FLOAT_EQ(c[i].topLeft.y, before[i].topLeft.y - 2.5f) << world << " " << i;
            EXPECT_FLOAT_EQ(c[i].bottomRight.y, before[i].bottomRight.y - 2.5f) << world << " " << i;
            EXPECT_FLOAT_EQ(c[i].ascender, before[i].ascender - 2.5f) << world << " " << i;
            EXPECT_FLOAT_EQ(c[i].baseline, before[i].baseline - 2.5f) << world << " " << i;
            EXPECT_FLOAT_EQ(c[i].descender, before[i].descender - 2.5f) << world << " " << i;
        }
        EXPECT_EQ(c[1].vertexTopLeft.position.y, before[1].vertexTopLeft.position.y)
            << world << ": the space's vertices stay";
        EXPECT_FLOAT_EQ(c[2].vertexTopLeft.position.y, before[2].vertexTopLeft.position.y - 2.5f) << world;
        EXPECT_FLOAT_EQ(c[2].vertexBottomRight.position.y, before[2].vertexBottomRight.position.y - 2.5f)
            << world;
    }
}

// Both components resolve their font again through their own resolver: the font's material
// becomes the shared material of a text that had none.
TEST_F(TextComponentCycleTest, ReloadingTheFontTakesTheFontsMaterial)
{
    for (const bool world : {false, true})
    {
        TMP_TextBase* text = LaidTextOfKind(world);
        ASSERT_NE(text, nullptr);
        text->m_SharedMaterial = nullptr;
        text->ReloadFontAsset();
        EXPECT_EQ(text->m_SharedMaterial, m_Gen->material) << world;
    }
}

// A UI text's geometry upload puts the buffer's mesh on the canvas renderer of that buffer: the
// text's own for 0, the sub-mesh's for 1.
TEST_F(TextComponentCycleTest, AUITextsGeometryUploadSetsTheBuffersCanvasRenderer)
{
    AddResource("fonts/serif", m_Serif);
    TMP_UIText* text = AwakeTextOnCanvas();
    ASSERT_NE(text, nullptr);
    text->set_text(scripting::StringNew("a<font=\"Serif\">b</font>"));
    Frame();
    TextMesh::TMP_SubMeshUI* sub = text->SubMeshInSlot(1);
    ASSERT_NE(sub, nullptr) << "the Serif word draws through a sub-mesh";
    text->ClearMeshes();
    ASSERT_FALSE(ReadRenderedMesh(text).present);
    ASSERT_FALSE(ReadRenderedMesh(sub).present);
    text->UploadGeometry(text->m_Mesh, 0);
    EXPECT_TRUE(ReadRenderedMesh(text).present);
    EXPECT_FALSE(ReadRenderedMesh(sub).present) << "buffer 0 only";
    text->UploadGeometry(sub->get_mesh(), 1);
    EXPECT_TRUE(ReadRenderedMesh(sub).present);
    text->UploadGeometry(nullptr, 0);
    text->UploadGeometry(sub->get_mesh(), 7); // no sub-mesh in that slot: nothing to set
}

// The world text's mesh operations: the mesh made when missing and put into the filter, the mesh
// filter and renderer found, the clear that gives buffer 0 the text's mesh and empties it.
TEST_F(TextComponentCycleTest, AWorldTextsMeshIsMadeWhenMissingAndClearedThroughItsBuffers)
{
    TMP_WorldText* text = AwakeWorldText();
    ASSERT_NE(text, nullptr);
    RazezAraruz::MeshFilter* filter = text->GetMeshFilter();
    ASSERT_NE(filter, nullptr);
    EXPECT_NE(text->GetMeshRenderer(), nullptr);
    EXPECT_EQ(text->GetTransform(), text->get_transform());
    EXPECT_EQ(filter->get_sharedMesh(), text->GetMesh());
    EXPECT_NE(text->get_canvasRenderer(), nullptr) << "the world text keeps a canvas renderer";

    text->m_Text = scripting::StringNew("ab");
    text->m_ParseRequired = true;
    text->ForceRebuild();
    ASSERT_EQ(text->m_TextInfo->characterCount, 2);
    TMP_MeshInfo& first = text->m_TextInfo->MeshBuffers()[0];
    first.mesh = nullptr;
    text->ClearMeshes(true);
    EXPECT_EQ(first.mesh, text->m_Mesh) << "buffer 0 takes the text's mesh";
    const auto* v = scripting::ArrayData<Vector3>(first.vertices);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(v[i].x, 0.0f) << i;
    scripting::Array* uploaded = text->m_Mesh->get_vertices();
    ASSERT_NE(uploaded, nullptr);
    for (std::size_t i = 0; i < std::min<std::size_t>(8, scripting::ArrayLength(uploaded)); ++i)
        EXPECT_EQ(scripting::ArrayData<Vector3>(uploaded)[i].x, 0.0f) << "uploaded " << i;

    RazezAraruz::Mesh* old = text->m_Mesh;
    RazezAraruz::Object::DestroyImmediate(old);
    RazezAraruz::Mesh* made = text->GetMesh();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(made));
    EXPECT_EQ(text->m_Mesh, made);
    EXPECT_EQ(filter->get_sharedMesh(), made) << "the new mesh goes into the filter";
}

// Both texts take their margin area from their rect less the margins (left, top, right, bottom) and
// keep the rect's local corners; the world text too (it left its area as it was).
TEST_F(TextComponentCycleTest, BothTextsTakeTheirMarginAreaFromTheirRect)
{
    for (const bool world : {false, true})
    {
        TMP_TextBase* text = LaidTextOfKind(world, 300.0f, 100.0f);
        ASSERT_NE(text, nullptr);
        text->m_MarginWidth = 1.0f;
        text->m_MarginHeight = 1.0f;
        text->m_Margin = RazezAraruz::Vector4{10.0f, 5.0f, 20.0f, 15.0f};
        text->UpdateMarginSize();
        EXPECT_EQ(text->m_MarginWidth, 270.0f) << world;
        EXPECT_EQ(text->m_MarginHeight, 80.0f) << world;
        scripting::Array* corners = world ? static_cast<TMP_WorldText*>(text)->m_LocalCorners
                                          : static_cast<TMP_UIText*>(text)->m_LocalCorners;
        ASSERT_NE(corners, nullptr);
        const Vector3 topRight = scripting::ArrayData<Vector3>(corners)[2];
        const Vector3 bottomLeft = scripting::ArrayData<Vector3>(corners)[0];
        EXPECT_FLOAT_EQ(topRight.x - bottomLeft.x, 300.0f) << world;
        EXPECT_FLOAT_EQ(topRight.y - bottomLeft.y, 100.0f) << world;
    }
}

// Both texts are size sources of the layout system: it reads their preferred sizes, and its passes
// are theirs (a dirty text measures, then the height pass clears the flag).
TEST_F(TextComponentCycleTest, BothTextsAreLayoutSizeSources)
{
    using RazezAraruz::UI::LayoutProperty;
    for (const bool world : {false, true})
    {
        TMP_TextBase* text = LaidTextOfKind(world);
        ASSERT_NE(text, nullptr);
        text->m_Text = scripting::StringNew("abc");
        text->m_ParseRequired = true;
        text->m_PreferredWidthDirty = true;
        text->m_PreferredHeightDirty = true;
        const float width = RazezAraruz::UI::LayoutPropertyOf(text, LayoutProperty::PreferredWidth);
        EXPECT_GT(width, 0.0f) << world;
        EXPECT_EQ(width, text->get_preferredWidth()) << world;
        EXPECT_GT(RazezAraruz::UI::LayoutPropertyOf(text, LayoutProperty::PreferredHeight), 0.0f) << world;
        text->m_LayoutInputDirty = true;
        text->m_ParseRequired = true;
        const auto& sizes = scripting::VirtualsOf<RazezAraruz::UI::LayoutSizeSourceVirtuals>(text);
        ASSERT_TRUE(sizes.ComputeHorizontalInput != nullptr && sizes.ComputeVerticalInput != nullptr) << world;
        sizes.ComputeHorizontalInput(text);
        sizes.ComputeVerticalInput(text);
        EXPECT_FALSE(text->m_LayoutInputDirty) << world;
        EXPECT_TRUE(text->m_RectChanged) << world;
    }
}
} // namespace
} // namespace uitests
