// The canvas renderer: the change bits each setter records, their application into the renderer's
// records by the canvas update (sub-mesh counts, totals with pop and culled draws, materials and
// textures, matrix and bounds), the group alpha product and its notifications, the transform change
// systems, the material index check and the sub-mesh warning.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The size is fixed so that canvas results do not depend on the display of the machine that runs
// the tests.
class FixedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 800; }
    int32_t GetHeight() const override { return 600; }
};

// Each test starts with a root object that has a rect transform and a canvas. Renderers made
// through Renderer hang below that object, and Frame runs the update that turns their recorded
// changes into records.
class CanvasRendererTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The previous screen manager is remembered because m_Screen is a member and dies with the
        // fixture. The global pointer has to be put back before that.
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        // The hooks are in place before the canvas and its renderers are created, so the first
        // frame of a test already runs through them.
        UI::InstallCanvasRendererHooks();
        m_RootObject = Node("Root");
        m_Canvas = AddTo<UI::Canvas>(*m_RootObject);
    }
    void TearDown() override
    {
        // Assets go in reverse order of creation. The index is tested before it is lowered, so the
        // unsigned counter does not wrap inside the body: two assets visit 1, then 0, and an empty
        // list visits nothing.
        for (size_t i = m_Assets.size(); i-- > 0;)
            DestroyObjectImmediately(m_Assets[i]);
        m_Assets.clear();
        SetScreenManager(m_PreviousScreen);
        EngineTest::TearDown();
    }

    // Creates an object with a rect transform and links it to the parent last, when the rect
    // transform is there to carry the link. Without a parent the object stays a root of its own,
    // outside the canvas.
    GameObject* Node(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        EXPECT_NE(AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error),
                  nullptr);
        if (parent != nullptr)
            TransformSetParent(TransformOf(*gameObject), &TransformOf(*parent),
                               TransformSetParentMode::kWorldPositionStays);
        return gameObject;
    }
    // A component that cannot be added is reported as a test failure, but null is still returned.
    // Callers that go on to use the pointer need their own ASSERT if they want to stop there. The
    // cast relies on T being the very class whose runtime type is passed.
    template <class T>
    static T* AddTo(GameObject& gameObject)
    {
        core::string error;
        auto* component =
            static_cast<T*>(AddComponent(gameObject, T::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(component, nullptr) << error.c_str();
        return component;
    }
    static Transform& TransformOf(GameObject& gameObject)
    {
        return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
    }
    // A null parent means the canvas object, so this helper cannot make a renderer outside the
    // canvas; a test that needs one combines Node and AddTo. Renderers made one after the other
    // become siblings in that order, which is also the order of their depths.
    UI::CanvasRenderer* Renderer(const char* name, GameObject* parent = nullptr)
    {
        return AddTo<UI::CanvasRenderer>(*Node(name, parent != nullptr ? parent : m_RootObject));
    }
    // Assets belong to no game object, so destroying the scene would not take them along. Each one
    // is noted in m_Assets, and TearDown destroys it.
    template <class T>
    T* Asset(const char* name)
    {
        auto* object = static_cast<T*>(ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0,
                                                             kMemBaseObject, kCreateObjectDefault));
        object->SetName(name);
        m_Assets.push_back(object);
        return object;
    }
    // A mesh of subMeshes quads side by side, one quad (4 vertices, 6 indices) per sub-mesh.
    Mesh* QuadMesh(uint32_t subMeshes, const char* name = "quads")
    {
        Mesh* mesh = Asset<Mesh>(name);
        std::vector<Vector3f> positions;
        // Quad q is shifted by 20 units in x while it is 10 wide. Three quads therefore cover x
        // from 0 to 10, 20 to 30 and 40 to 50, and the mesh bounds end at 50.
        for (uint32_t q = 0; q < subMeshes; ++q)
            for (Vector3f corner :
                 {Vector3f(0, 0, 0), Vector3f(0, 10, 0), Vector3f(10, 10, 0), Vector3f(10, 0, 0)})
                positions.push_back(Vector3f(corner.x + 20.0f * float(q), corner.y, 0.0f));
        MeshSetVertices(*mesh, positions.data(), uint32_t(positions.size()));
        // The sub-meshes have to exist before the loop below can assign triangles to sub-mesh q.
        MeshSetSubMeshCount(*mesh, subMeshes, false);
        for (uint32_t q = 0; q < subMeshes; ++q)
        {
            // The first vertex of quad q. For q = 1 it is 4, and the two triangles use 4, 5, 6 and
            // 6, 7, 4.
            const uint32_t b = 4 * q;
            const uint32_t indices[] = {b, b + 1, b + 2, b + 2, b + 3, b};
            EXPECT_TRUE(MeshSetTriangles(*mesh, indices, 6, q, MeshTopology::kTriangles, 0, 0));
        }
        // The bounds are computed last, from the finished geometry; the tests compare them with
        // the records' local bounds.
        MeshRecalculateBounds(*mesh);
        return mesh;
    }
    // One frame of the canvas: its update (renderer list, changes, batches).
    void Frame() { UI::UpdateCanvas(*m_Canvas, false); }
    // Looks the record up through the renderer's reference at each call. With pop set it asks for
    // the second record, the one of the pop draw. The result is null for a renderer that is not
    // listed by a canvas, so tests check it before reading through it.
    static UI::CanvasSourceRecord* Record(UI::CanvasRenderer& renderer, bool pop = false)
    {
        return UI::GetCanvasRecord(renderer.GetReference(pop));
    }

    FixedScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    GameObject* m_RootObject = nullptr;
    // The canvas is a component of m_RootObject and is not destroyed by the fixture. A test that
    // destroys it has to clear this pointer and must not call Frame afterwards.
    UI::Canvas* m_Canvas = nullptr;
    std::vector<Object*> m_Assets;
};

// Runs every setter on a renderer of its own and compares the complete change mask, so an extra
// bit fails as surely as a missing one.
TEST_F(CanvasRendererTest, SettersRecordTheirChangesAndUnchangedValuesRecordNothing)
{
    Mesh* mesh = QuadMesh(1);
    Material* material = Asset<Material>("material");
    Texture2D* texture = Asset<Texture2D>("texture");
    // The uneven size of 4 by 2 lets the texel size check at the end tell width from height.
    ASSERT_TRUE(texture->InitTexture(4, 2, kTexFormatRGBA32, 0, 1, -1));
    // The prepare step may be empty. The bits are the whole mask expected after act alone, because
    // the changes of prepare are consumed by a frame in between.
    struct Case
    {
        const char* what;
        std::function<void(UI::CanvasRenderer&)> prepare;
        std::function<void(UI::CanvasRenderer&)> act;
        uint16_t bits;
    };
    const Vector4f clip(1, 2, 3, 4);
    // Every non-zero mask here contains 0x800 next to the bits of the particular change. The mask
    // of Clear, 0xc6d, holds those of a mesh (0x825), a material (0x808) and a colour (0x840),
    // plus 0x400. The colour setter is the exception among the cases named "same": it records
    // 0x840 even so, while the others record nothing.
    const std::vector<Case> cases = {
        {"same colour", nullptr, [](auto& r) { r.SetColor(ColorRGBAf(1, 1, 1, 1)); }, 0x840},
        {"clipping on", nullptr, [&](auto& r) { r.EnableRectClipping(clip); }, 0x810},
        {"same clipping", [&](auto& r) { r.EnableRectClipping(clip); },
         [&](auto& r) { r.EnableRectClipping(clip); }, 0},
        {"clipping off while off", nullptr, [](auto& r) { r.DisableRectClipping(); }, 0},
        {"material count", nullptr, [](auto& r) { r.SetMaterialCount(2); }, 0x808},
        {"same material count", [](auto& r) { r.SetMaterialCount(2); },
         [](auto& r) { r.SetMaterialCount(2); }, 0},
        {"material", [](auto& r) { r.SetMaterialCount(1); }, [&](auto& r) { r.SetMaterial(material, 0); },
         0x808},
        {"texture", nullptr, [&](auto& r) { r.SetTexture(texture); }, 0x808},
        {"cull", nullptr, [](auto& r) { r.SetCull(true); }, 0xa00},
        {"same cull", nullptr, [](auto& r) { r.SetCull(false); }, 0},
        {"mesh", nullptr, [&](auto& r) { r.SetMesh(mesh); }, 0x825},
        {"clear", nullptr, [](auto& r) { r.Clear(); }, 0xc6d},
        {"group message", nullptr, [](auto& r) { r.OnCanvasGroupChanged(); }, 0x880},
        {"clipping off while on", [&](auto& r) { r.EnableRectClipping(clip); },
         [](auto& r) { r.DisableRectClipping(); }, 0x810},
        {"another clip rectangle", [&](auto& r) { r.EnableRectClipping(clip); },
         [](auto& r) { r.EnableRectClipping(Vector4f(1, 2, 3, 5)); }, 0x810},
        {"same material", [&](auto& r) { r.SetMaterialCount(1), r.SetMaterial(material, 0); },
         [&](auto& r) { r.SetMaterial(material, 0); }, 0},
        {"pop material count", nullptr, [](auto& r) { r.SetPopMaterialCount(1); }, 0x808},
        {"pop material", [](auto& r) { r.SetPopMaterialCount(1); },
         [&](auto& r) { r.SetPopMaterial(material, 0); }, 0x808},
        {"same texture", [&](auto& r) { r.SetTexture(texture); }, [&](auto& r) { r.SetTexture(texture); }, 0},
        {"alpha texture", nullptr, [&](auto& r) { r.SetAlphaTexture(texture); }, 0x808},
        {"same alpha texture", [&](auto& r) { r.SetAlphaTexture(texture); },
         [&](auto& r) { r.SetAlphaTexture(texture); }, 0},
        {"cull transparent mesh", nullptr, [](auto& r) { r.SetCullTransparentMesh(true); }, 0xa00},
        {"pop instruction", nullptr, [](auto& r) { r.SetHasPopInstruction(true); },
         0}, // the canvas's list only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UI::CanvasRenderer* renderer = Renderer(c.what);
        ASSERT_NE(renderer, nullptr);
        // Calling an empty std::function throws, so cases without a preparation have to be skipped
        // here.
        if (c.prepare)
            c.prepare(*renderer);
        // This frame consumes the bits from creating and preparing the renderer. Without it they
        // would be mixed into the mask that act is measured by.
        Frame();
        ASSERT_EQ(renderer->GetChangeBits(), 0);
        c.act(*renderer);
        EXPECT_EQ(renderer->GetChangeBits(), c.bits);
        // A recorded change waits for the canvas in the manager; none waits after the next frame.
        EXPECT_EQ(UI::GetCanvasManagerPtr()->HasPendingChange(*m_Canvas, *renderer), c.bits != 0);
        Frame();
        EXPECT_EQ(renderer->GetChangeBits(), 0);
    }
    // A pop instruction changes the canvas's renderer list, not the renderer's record.
    UI::CanvasRenderer* popping = Renderer("popping");
    ASSERT_NE(popping, nullptr);
    Frame();
    // The list flag has to be clear at this point, or the check after the setter would pass
    // without the setter doing anything.
    ASSERT_EQ(m_Canvas->GetDirtyFlags() & UI::kCanvasDirtyRenderers, 0u);
    popping->SetHasPopInstruction(true);
    EXPECT_NE(m_Canvas->GetDirtyFlags() & UI::kCanvasDirtyRenderers, 0u);
    Frame();
    popping->SetHasPopInstruction(true);
    EXPECT_EQ(m_Canvas->GetDirtyFlags() & UI::kCanvasDirtyRenderers, 0u) << "unchanged: nothing to list";

    // The texel size and the alpha-only rule.
    UI::CanvasRenderer* renderer = Renderer("texel");
    // The texel size is available right after the setter, without a frame: 1/4 and 1/2, followed
    // by the size 4 and 2 itself.
    renderer->SetTexture(texture);
    EXPECT_EQ(renderer->GetTexelSize(), Vector4f(0.25f, 0.5f, 4.0f, 2.0f));
    EXPECT_FALSE(renderer->GetAlphaOnlyTexture());
    Texture2D* alpha = Asset<Texture2D>("alpha");
    ASSERT_TRUE(alpha->InitTexture(8, 8, kTexFormatAlpha8, 0, 1, -1));
    renderer->SetTexture(alpha);
    EXPECT_TRUE(renderer->GetAlphaOnlyTexture());
    // Taking the texture away resets both the stored ID and the texel size, so no value of the
    // last texture is left behind.
    renderer->SetTexture(nullptr);
    EXPECT_EQ(renderer->GetMainTextureID(), 0);
    EXPECT_EQ(renderer->GetTexelSize(), Vector4f(0, 0, 0, 0));
}

TEST_F(CanvasRendererTest, SubMeshesDrawnAreLimitedByMaterialsAndEight)
{
    struct Case
    {
        uint32_t subMeshes;
        int32_t materials;
        int32_t drawn;
    };
    // The number drawn is the smallest of sub-meshes, materials and 8: three sub-meshes with two
    // materials draw 2, without materials they draw 0, and nine with nine draw 8.
    const Case cases[] = {{1, 2, 1}, {3, 2, 2}, {3, 0, 0}, {9, 9, 8}};
    Material* material = Asset<Material>("material");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.subMeshes << " sub-meshes, " << c.materials << " materials");
        UI::CanvasRenderer* renderer = Renderer("renderer");
        // The capture has to exist before SetMesh, because the warning is logged by the setter and
        // not by the frame.
        LogCapture capture;
        // Every mesh gets the name "nine", so the same message text can be counted in each case.
        // One sub-mesh over the limit gives one warning, and the smaller meshes give none.
        renderer->SetMesh(QuadMesh(c.subMeshes, "nine"));
        EXPECT_EQ(
            capture.Count("Mesh 'nine' has more than the 8 submeshes. Extra submeshes will be ignored."),
            c.subMeshes > 8 ? 1u : 0u);
        renderer->SetMaterialCount(c.materials);
        for (int32_t i = 0; i < c.materials; ++i)
            renderer->SetMaterial(material, i);
        Frame();
        UI::CanvasSourceRecord* record = Record(*renderer);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->subMeshCount, c.drawn);
        // The material slots follow the material count, not the sub-meshes drawn: with one
        // sub-mesh and two materials, slots 0 and 1 are both filled. Slots past the count hold 0,
        // and a ninth material has no slot.
        for (int32_t i = 0; i < UI::kCanvasMaxSubMeshes; ++i)
            EXPECT_EQ(record->materials[i], i < std::min(c.materials, 8) ? material->GetInstanceID() : 0);
        EXPECT_EQ(record->mesh, renderer->GetMeshData());
        EXPECT_EQ(record->localBounds.min, Vector3f(0, 0, 0));
        // The bounds are those of the whole mesh, including sub-meshes that are not drawn. Nine
        // quads end at 20 * 8 + 10 = 170 even though the ninth is ignored.
        EXPECT_EQ(record->localBounds.max, Vector3f(20.0f * float(c.subMeshes - 1) + 10.0f, 10, 0));
    }
}

TEST_F(CanvasRendererTest, MaterialIndexAtTheCountIsRefusedWithTheMessage)
{
    UI::CanvasRenderer* renderer = Renderer("renderer");
    Material* material = Asset<Material>("material");
    renderer->SetMaterialCount(2);
    // The frame consumes the bits of SetMaterialCount, so the check for 0 below shows that a
    // refused call records nothing.
    Frame();
    LogCapture capture;
    // With a count of 2 the valid indices are 0 and 1. The index 2 tests the upper edge and -1 the
    // lower one.
    for (int32_t index : {2, -1})
        EXPECT_FALSE(renderer->SetMaterial(material, index));
    EXPECT_EQ(capture.Count("Failed setting material. Index is out of bounds."), 2u);
    EXPECT_EQ(renderer->GetChangeBits(), 0);
    // Reading past the count is answered with 0 and does not fail.
    EXPECT_EQ(renderer->GetMaterialID(2), 0);
    EXPECT_TRUE(renderer->SetMaterial(material, 1));
    EXPECT_EQ(renderer->GetMaterialID(1), material->GetInstanceID());
    // A count no renderer could draw is refused before anything is allocated.
    renderer->SetMaterialCount(-3);
    // The value 1 << 30 is still a positive 32-bit number, so it is an upper limit that refuses it
    // and not the sign. The count stays 2 after both calls.
    renderer->SetMaterialCount(1 << 30);
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_EQ(capture.Count("Failed setting material count"), 2u);
}

TEST_F(CanvasRendererTest, CulledDrawsContributeNothingAndPopDrawsTwice)
{
    // Two quads give 8 vertices and 12 indices, the share of one full draw.
    Mesh* mesh = QuadMesh(2);
    UI::CanvasRenderer* plain = Renderer("plain");
    UI::CanvasRenderer* culled = Renderer("culled");
    UI::CanvasRenderer* pop = Renderer("pop");
    for (UI::CanvasRenderer* r : {plain, culled, pop})
    {
        r->SetMesh(mesh);
        // A material count is enough here: no material is set, yet both sub-meshes count. With a
        // count of 0 nothing would be drawn.
        r->SetMaterialCount(2);
    }
    culled->SetCull(true);
    pop->SetHasPopInstruction(true);
    Frame();
    EXPECT_EQ(plain->GetTotals().vertexCount, 8u);
    EXPECT_EQ(culled->GetTotals().vertexCount, 0u);
    // The pop draw repeats the mesh, so the renderer counts twice: 2 * 8 vertices and 2 * 12
    // indices. The canvas adds 8 + 0 + 16 = 24 vertices.
    EXPECT_EQ(pop->GetTotals().vertexCount, 16u);
    EXPECT_EQ(pop->GetTotals().indexCount, 24u);
    EXPECT_EQ(m_Canvas->GetCanvasData().vertexCount, 24u);
    ASSERT_NE(Record(*pop, true), nullptr);
    EXPECT_TRUE(Record(*culled)->culled);

    // Un-culling adds the share back; a cleared renderer takes it away.
    culled->SetCull(false);
    plain->Clear();
    Frame();
    // The sum is 24 again, now made of 0 + 8 + 16. Since an update that did nothing would show the
    // same number, the next line also checks that the cleared renderer's record has lost its mesh.
    EXPECT_EQ(m_Canvas->GetCanvasData().vertexCount, 24u);
    EXPECT_EQ(Record(*plain)->mesh, nullptr);
}

TEST_F(CanvasRendererTest, AbsoluteDepthsNumberTheCanvasAndAreMinusOneOutside)
{
    UI::CanvasRenderer* first = Renderer("first");
    UI::CanvasRenderer* second = Renderer("second");
    // Node is called without a parent on purpose, because Renderer would place the object below
    // the canvas.
    UI::CanvasRenderer* outside = AddTo<UI::CanvasRenderer>(*Node("outside"));
    Frame();
    EXPECT_EQ(first->GetAbsoluteDepth(), 0);
    EXPECT_EQ(second->GetAbsoluteDepth(), 1);
    EXPECT_EQ(outside->GetAbsoluteDepth(), -1);
    EXPECT_EQ(outside->GetCanvas(), nullptr);
    EXPECT_EQ(first->GetCanvas(), m_Canvas);
}

TEST_F(CanvasRendererTest, ASiblingMoveRelistsTheCanvasAndTheDepthsFollow)
{
    UI::CanvasRenderer* first = Renderer("first");
    UI::CanvasRenderer* second = Renderer("second");
    ASSERT_TRUE(first && second);
    Frame();
    ASSERT_EQ(first->GetAbsoluteDepth(), 0);
    ASSERT_EQ(second->GetAbsoluteDepth(), 1);
    // The flag starts out clear, so seeing it set below can be put down to the sibling move.
    ASSERT_EQ(m_Canvas->GetDirtyFlags() & UI::kCanvasDirtyRenderers, 0u);

    // The renderer's sibling change is taken over by the next update (or a moved query), which has
    // the canvas list its renderers again in the new order.
    TransformSetSiblingIndex(TransformOf(second->GetGameObject()), 0, true);
    second->GetHasMoved();
    EXPECT_NE(m_Canvas->GetDirtyFlags() & UI::kCanvasDirtyRenderers, 0u);
    Frame();
    EXPECT_EQ(second->GetAbsoluteDepth(), 0);
    EXPECT_EQ(first->GetAbsoluteDepth(), 1);
}

TEST_F(CanvasRendererTest, TheAlphaMultiplierIsTheProductOfTheGroupsUpToTheCanvas)
{
    // Root canvas (group g0) > A (group g1) > B (group g2) > renderer.
    GameObject* a = Node("A", m_RootObject);
    GameObject* b = Node("B", a);
    UI::CanvasRenderer* renderer = Renderer("renderer", b);
    UI::CanvasGroup* g0 = AddTo<UI::CanvasGroup>(*m_RootObject);
    UI::CanvasGroup* g1 = AddTo<UI::CanvasGroup>(*a);
    UI::CanvasGroup* g2 = AddTo<UI::CanvasGroup>(*b);
    ASSERT_TRUE(renderer && g0 && g1 && g2);
    struct Case
    {
        float a0, a1, a2;
        bool g1Enabled, g2Ignores;
        float expected;
    };
    // The first case multiplies 0.5 by 0.5. In the second, 1.5 counts as 1 and -0.2 as 0, so each
    // group is clamped before the product; clamping only the product 1.5 * 0.8 = 1.2 in the third
    // case would give 1 instead of 0.8.
    const Case cases[] = {
        {1.0f, 0.5f, 0.5f, true, false, 0.25f},
        {1.0f, 1.5f, -0.2f, true, false, 0.0f}, // clamped to 1 and 0
        {1.0f, 1.5f, 0.8f, true, false, 0.8f},
        {1.0f, 0.5f, 0.8f, false, false, 0.8f}, // a disabled group contributes nothing
        {1.0f, 0.5f, 0.8f, true, true, 0.8f},   // ignore-parent-groups stops the walk
        {0.5f, 0.5f, 0.8f, true, true, 0.8f},   // it stops the renderer's walk; the canvas keeps its 0.5
        {0.5f, 1.0f, 1.0f, true, false, 1.0f},  // the canvas's own group is the canvas's, not the renderer's
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a0 << " " << c.a1 << " " << c.a2);
        g0->SetAlpha(c.a0);
        g1->SetAlpha(c.a1);
        g2->SetAlpha(c.a2);
        // Both switches are set in every case, so nothing carries over from the case before.
        g1->SetEnabled(c.g1Enabled);
        g2->SetIgnoreParentGroupsForData(c.g2Ignores);
        // The message is sent by hand so that each case has the alpha computed again, whichever of
        // the setters above send one themselves.
        renderer->OnCanvasGroupChanged();
        Frame();
        ASSERT_NE(Record(*renderer), nullptr);
        EXPECT_FLOAT_EQ(Record(*renderer)->alphaMultiplier, c.expected);
        // The root's own group shows up here, in the alpha of the canvas, and is left out of the
        // renderer's product.
        EXPECT_FLOAT_EQ(m_Canvas->GetCachedInheritedAlpha(), c.a0);
    }

    // A group's change reaches the renderers below it as a message; an unchanged alpha sends none.
    g1->SetEnabled(true);
    g2->SetIgnoreParentGroupsForData(false);
    // The frame takes in the changes just made, so the mask after SetAlpha holds the group message
    // alone: 0x880, the same as a direct OnCanvasGroupChanged.
    Frame();
    g1->SetAlpha(0.25f);
    EXPECT_EQ(renderer->GetChangeBits(), 0x880);
    Frame();
    g1->SetAlpha(0.25f);
    EXPECT_EQ(renderer->GetChangeBits(), 0);
}

TEST_F(CanvasRendererTest, ReparentingUnderAGroupTellsTheRenderers)
{
    GameObject* panel = Node("Panel", m_RootObject);
    AddTo<UI::CanvasGroup>(*panel)->SetAlpha(0.5f);
    UI::CanvasRenderer* renderer = Renderer("renderer");
    Frame();
    ASSERT_EQ(renderer->GetChangeBits(), 0);
    TransformSetParent(TransformOf(renderer->GetGameObject()), &TransformOf(*panel),
                       TransformSetParentMode::kWorldPositionStays);
    // Only the bits of the group message are compared, since a change of parent may record others
    // as well.
    EXPECT_EQ(renderer->GetChangeBits() & 0x880, 0x880);
    Frame();
    EXPECT_FLOAT_EQ(Record(*renderer)->alphaMultiplier, 0.5f);
}

TEST_F(CanvasRendererTest, AMovedRendererReportsItAndItsRecordFollows)
{
    UI::CanvasRenderer* renderer = Renderer("renderer");
    renderer->SetMesh(QuadMesh(1));
    renderer->SetMaterialCount(1);
    Frame();
    TransformSetLocalPosition(TransformOf(renderer->GetGameObject()).GetAccess(), Vector3f(5, 7, 0));
    // Asking whether the renderer moved does not use the move up: the frame after it still carries
    // the new position into the record.
    EXPECT_TRUE(renderer->GetHasMoved());
    Frame();
    const UI::CanvasSourceRecord* record = Record(*renderer);
    EXPECT_FLOAT_EQ(record->matrix.Get(0, 3), 5.0f);
    EXPECT_FLOAT_EQ(record->matrix.Get(1, 3), 7.0f);
    // The quad runs from 0 to 10 in x and y, and the offset (5, 7) shifts it to 5..15 and 7..17.
    EXPECT_EQ(record->canvasBounds.min, Vector3f(5, 7, 0));
    EXPECT_EQ(record->canvasBounds.max, Vector3f(15, 17, 0));

    // Moved out of the canvas: it leaves it; back under it: it is listed again.
    TransformSetParent(TransformOf(renderer->GetGameObject()), nullptr,
                       TransformSetParentMode::kWorldPositionStays);
    Frame();
    EXPECT_EQ(Record(*renderer), nullptr);
    EXPECT_EQ(renderer->GetCanvas(), nullptr);
    EXPECT_EQ(m_Canvas->GetCanvasData().vertexCount, 0u);
    TransformSetParent(TransformOf(renderer->GetGameObject()), &TransformOf(*m_RootObject),
                       TransformSetParentMode::kWorldPositionStays);
    Frame();
    EXPECT_NE(Record(*renderer), nullptr);
    EXPECT_EQ(m_Canvas->GetCanvasData().vertexCount, 4u);
}

TEST_F(CanvasRendererTest, DestroyingARendererReleasesItsRecordAndPendingChange)
{
    UI::CanvasRenderer* kept = Renderer("kept");
    UI::CanvasRenderer* gone = Renderer("gone");
    for (UI::CanvasRenderer* r : {kept, gone})
    {
        r->SetMesh(QuadMesh(1));
        r->SetMaterialCount(1);
    }
    Frame();
    EXPECT_EQ(m_Canvas->GetCanvasData().vertexCount, 8u);
    // Leaves a change waiting in the manager, so the destruction below has something to remove.
    gone->SetColor(ColorRGBAf(1, 0, 0, 1));
    DestroyGameObjectHierarchy(gone->GetGameObject());
    // Checked before the next frame, which shows that the destruction itself dropped the entry and
    // not the update.
    EXPECT_EQ(UI::GetCanvasManagerPtr()->GetPendingChangeCount(*m_Canvas), 0u);
    Frame();
    EXPECT_EQ(m_Canvas->GetCanvasData().vertexCount, 4u);
    EXPECT_EQ(m_Canvas->GetCanvasData().renderers.size(), 1u);
    EXPECT_EQ(kept->GetAbsoluteDepth(), 0);
}
} // namespace

namespace
{
TEST_F(CanvasRendererTest, TheStoredFormIsTheComponentAndTheCullTransparentFlag)
{
    UI::CanvasRenderer* source = Renderer("source");
    source->SetCullTransparentMesh(true);
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, kTransferCopyState);
    std::vector<std::string> fields;
    // Walks the direct children of the root node. The last valid iterator is kept because the loop
    // ends on a null one, and the flag check needs the final field.
    TypeTreeIterator root(&tree, 0);
    TypeTreeIterator last;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
    {
        fields.push_back(std::string(it.Name()) + " " + it.Type());
        last = it;
    }
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.back(), "m_CullTransparentMesh bool");
    EXPECT_EQ(last.GetNode().m_MetaFlag & 0x800000u, 0x800000u);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kTransferCopyState));
    // The setter is not called on this renderer, so a flag read back as true comes from the stored
    // bytes.
    UI::CanvasRenderer* copy = Renderer("copy");
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, kTransferCopyState));
    EXPECT_TRUE(copy->GetCullTransparentMesh());
}

TEST_F(CanvasRendererTest, ANestedCanvasTakesItsRenderersAndGivesThemBackWhenDisabled)
{
    GameObject* nestedObject = Node("Nested", m_RootObject);
    UI::Canvas* nested = AddTo<UI::Canvas>(*nestedObject);
    UI::CanvasRenderer* inner = Renderer("inner", nestedObject);
    UI::CanvasRenderer* outer = Renderer("outer");
    inner->SetMesh(QuadMesh(1));
    inner->SetMaterialCount(1);
    Frame();
    // A renderer belongs to the nearest enabled canvas above it, so its four vertices are counted
    // by the nested canvas and not by the root.
    EXPECT_EQ(inner->GetCanvas(), nested);
    EXPECT_EQ(outer->GetCanvas(), m_Canvas);
    EXPECT_EQ(nested->GetCanvasData().vertexCount, 4u);

    // Disabled: its renderers belong to the root from the next update on.
    nested->SetEnabled(false);
    Frame();
    EXPECT_EQ(inner->GetCanvas(), m_Canvas);
    EXPECT_EQ(m_Canvas->GetCanvasData().vertexCount, 4u);
    nested->SetEnabled(true);
    Frame();
    EXPECT_EQ(inner->GetCanvas(), nested);
    EXPECT_EQ(m_Canvas->GetCanvasData().vertexCount, 0u);

    // A deactivated renderer stops listening; moving it then changes nothing until it is back.
    GameObjectSetActive(outer->GetGameObject(), false);
    EXPECT_FALSE(outer->IsListening());
    GameObjectSetActive(outer->GetGameObject(), true);
    EXPECT_TRUE(outer->IsListening());
}
} // namespace

namespace
{
// A canvas destroyed while its renderer's game object was inactive: the renderer never reaches the
// destroyed canvas again, and its changes go nowhere.
TEST_F(CanvasRendererTest, ACanvasDestroyedBehindAnInactiveRendererIsNotReachedAgain)
{
    GameObject* child = Node("Child", m_RootObject);
    UI::CanvasRenderer* renderer = AddTo<UI::CanvasRenderer>(*child);
    renderer->SetMesh(QuadMesh(1));
    Frame();
    ASSERT_EQ(renderer->GetCanvas(), m_Canvas);
    // The order matters: the object is inactive while the canvas goes away, so the renderer has to
    // find out when it is activated again.
    GameObjectSetActive(*child, false);
    DestroyObjectImmediately(m_Canvas);
    // TearDown does not use the canvas, but Frame would dereference this pointer.
    m_Canvas = nullptr;
    GameObjectSetActive(*child, true);
    EXPECT_EQ(renderer->GetCanvas(), nullptr);
    // These three calls are ones that would otherwise notify a canvas. Without one they have to
    // return quietly, and the depth stays at the -1 of a renderer outside any canvas.
    renderer->SetColor(ColorRGBAf(1, 0, 0, 1));
    renderer->SetHasPopInstruction(true);
    renderer->OnCanvasHierarchyChanged();
    EXPECT_EQ(renderer->GetAbsoluteDepth(), -1);
}
} // namespace
