// The sprite renderer: its defaults and sprite assignment, bounds in the three draw modes with the
// flips, the world-size rescale on a mode change, the tiling message, the stored form, the render
// node and its custom data, geometry readiness, the kind's transform update, the nine-slice registry
// and the sprite animation binding.
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Graphics/Renderers/SpriteRendererAnimationBinding.h"
#include "Runtime/Graphics/SpriteRenderNodes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
constexpr const char* kTwoMaterials = "has more than 1 material attached to its SpriteRenderer";

std::vector<SpriteTilingProperty> g_TilingMessages;
void OnTilingMessage(Object*, int32_t, MessageData& data)
{
    g_TilingMessages.push_back(*reinterpret_cast<const SpriteTilingProperty*>(data.data));
}

class SpriteRendererTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SetGfxDevice(&device);
        g_TilingMessages.clear();
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        SetGfxDevice(nullptr);
    }

    Texture2D* NewTexture(int width, int height)
    {
        auto* texture = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1));
        DestroyAtTearDown(texture->GetInstanceID());
        return texture;
    }

    // A sprite over the whole of a new texture of width x height pixels, 100 pixels a unit.
    Sprite* NewSprite(int width, int height, Vector2f pivot = Vector2f(0.5f, 0.5f),
                      Vector4f border = Vector4f(0, 0, 0, 0))
    {
        Texture2D* texture = NewTexture(width, height);
        Sprite* sprite = CreateSprite(texture, SpriteRect{0, 0, float(width), float(height)}, pivot, 100.0f,
                                      0, SpriteMeshType::kFullRect, border, false);
        EXPECT_NE(sprite, nullptr);
        if (sprite != nullptr)
            DestroyAtTearDown(sprite->GetInstanceID());
        return sprite;
    }

    SpriteRenderer* NewRenderer(const char* name, GameObject** gameObjectOut = nullptr)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* renderer = static_cast<SpriteRenderer*>(
            AddComponent(*gameObject, SpriteRenderer::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error.c_str();
        if (gameObjectOut != nullptr)
            *gameObjectOut = gameObject;
        return renderer;
    }

    int32_t BuildNode(SpriteRenderer& renderer, RenderNodeQueue& queue)
    {
        queue.m_Nodes.push_back(RenderNode());
        pages.m_Allocator = &queue.m_PageAllocator;
        RenderNodeSetup setup;
        setup.nodeIndex = int32_t(queue.m_Nodes.size() - 1);
        setup.pages = &pages;
        return renderer.AddAsRenderNode(queue, setup);
    }

    static Transform& TransformOf(SpriteRenderer& renderer) { return *renderer.GetTransformToDrawWith(); }

    static void ExpectBounds(const AABB& box, const Vector3f& center, const Vector3f& extent)
    {
        EXPECT_NEAR(box.m_Center.x, center.x, 1e-5f);
        EXPECT_NEAR(box.m_Center.y, center.y, 1e-5f);
        EXPECT_NEAR(box.m_Center.z, center.z, 1e-5f);
        EXPECT_NEAR(box.m_Extent.x, extent.x, 1e-5f);
        EXPECT_NEAR(box.m_Extent.y, extent.y, 1e-5f);
        EXPECT_NEAR(box.m_Extent.z, extent.z, 1e-5f);
    }

    GfxDeviceNull device;
    PagedBuffer pages;
};

// Every renderer has an enabled switch, whatever its kind; a plain component such as its transform
// has none.
TEST_F(SpriteRendererTest, RenderersHaveAnEnabledSwitchAndTheirTransformsNone)
{
    GameObject* spriteObject = nullptr;
    SpriteRenderer* sprite = NewRenderer("Switched", &spriteObject);
    ASSERT_NE(sprite, nullptr);
    GameObject* meshObject = NewGameObject("SwitchedMesh");
    core::string error;
    Component* mesh = AddComponent(*meshObject, MeshRenderer::GetClassRuntimeType(), nullptr, &error);
    ASSERT_NE(mesh, nullptr) << error.c_str();

    EXPECT_TRUE(sprite->CanBeEnabled());
    EXPECT_TRUE(mesh->CanBeEnabled());
    for (GameObject* owner : {spriteObject, meshObject})
    {
        auto* transform =
            static_cast<Transform*>(GameObjectQueryComponent(*owner, Transform::GetClassRuntimeType()));
        ASSERT_NE(transform, nullptr);
        EXPECT_FALSE(transform->CanBeEnabled());
    }
}

// A new renderer: type 3 without shadow bits, size (1, 1), threshold 0.5, no node. The first sprite
// sets the size to the sprite's in units; a second sprite keeps it.
TEST_F(SpriteRendererTest, ANewRendererTakesItsSizeFromTheFirstSpriteOnly)
{
    SpriteRenderer* renderer = NewRenderer("Fresh");
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetRendererType(), RendererType::kSpriteRenderer);
    EXPECT_EQ(renderer->m_Flags & 0x1C0u, 0u);
    EXPECT_EQ(renderer->GetSize().x, 1.0f);
    EXPECT_EQ(renderer->GetSize().y, 1.0f);
    EXPECT_EQ(renderer->GetAdaptiveModeThreshold(), 0.5f);
    EXPECT_EQ(renderer->GetDrawMode(), 0);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_EQ(BuildNode(*renderer, queue), -1) << "nothing is drawn before a sprite is set";

    Sprite* first = NewSprite(200, 100);
    renderer->SetSprite(PPtr<Sprite>(first));
    EXPECT_FLOAT_EQ(renderer->GetSize().x, 2.0f);
    EXPECT_FLOAT_EQ(renderer->GetSize().y, 1.0f);
    EXPECT_EQ(renderer->GetRegisteredSprite(), first);
    EXPECT_TRUE(renderer->GetWasSpriteAssigned());

    Sprite* second = NewSprite(50, 400);
    renderer->SetSprite(PPtr<Sprite>(second));
    EXPECT_FLOAT_EQ(renderer->GetSize().x, 2.0f);
    EXPECT_FLOAT_EQ(renderer->GetSize().y, 1.0f);
    EXPECT_EQ(renderer->GetRegisteredSprite(), second);
    // The class installed the sprite services: the game object's sprite is found through it.
    Sprite* found = nullptr;
    EXPECT_EQ(FindSpriteOfGameObject(*renderer->GetGameObjectPtr(), found), SpriteRendererQuery::kSprite);
    EXPECT_EQ(found, second);
    RenderNodeQueueClear(queue, false);
}

// Sliced and tiled bounds span the size about the pivot, mirrored by the flips, with z extent 0.1;
// simple mode takes the sprite's own bounds with the flips. A stored draw mode outside 0..2 is simple.
TEST_F(SpriteRendererTest, BoundsFollowTheModeThePivotAndTheFlips)
{
    SpriteRenderer* renderer = NewRenderer("Bounded");
    Sprite* sprite = NewSprite(100, 100, Vector2f(0.25f, 0.5f));
    renderer->SetSprite(PPtr<Sprite>(sprite));
    renderer->SetSize(Vector2f(4.0f, 2.0f));
    struct Case
    {
        int32_t mode;
        bool flipX, flipY;
        Vector3f center, extent;
    };
    // Sprite: 1 x 1 units, pivot a quarter from the left: x in [-0.25, 0.75], y in [-0.5, 0.5].
    const Case cases[] = {
        {1, false, false, {1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.1f}},
        {1, true, false, {-1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.1f}},
        {2, true, true, {-1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.1f}},
        {0, false, false, {0.25f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.1f}},
        {0, true, false, {-0.25f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.1f}},
        {7, false, false, {0.25f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.1f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flips " << c.flipX << c.flipY);
        renderer->SetFlipX(false);
        renderer->SetFlipY(false);
        renderer->SetDrawMode(c.mode);
        renderer->UpdateRenderData(false);
        renderer->SetFlipX(c.flipX);
        renderer->SetFlipY(c.flipY);
        const AABB bounds = renderer->GetLocalBounds();
        ExpectBounds(bounds, c.center, c.extent);
    }
}

// A mode change with resize rescales the transform so the sprite keeps its world size. An axis whose
// new extent is 0 keeps its scale (instead of an infinite one); non-finite bounds leave the scale.
TEST_F(SpriteRendererTest, KeepWorldSizeRescalesAndNeverDividesByZero)
{
    struct Case
    {
        const char* name;
        Vector2f size;
        bool customBounds;
        AABB custom;
        Vector3f expectedScale;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Simple bounds of the 2 x 1 unit sprite: extents (1, 0.5). Sliced to (4, 4): extents (2, 2).
    const Case cases[] = {
        {"halved x, quartered y", {4.0f, 4.0f}, false, {}, {0.5f, 0.25f, 1.0f}},
        {"zero width keeps x", {0.0f, 2.0f}, false, {}, {1.0f, 0.5f, 1.0f}},
        {"zero size keeps both", {0.0f, 0.0f}, false, {}, {1.0f, 1.0f, 1.0f}},
        {"infinite bounds", {4.0f, 4.0f}, true, AABB(Vector3f(0, 0, 0), Vector3f(inf, 1, 1)), {1, 1, 1}},
        {"NaN bounds", {4.0f, 4.0f}, true, AABB(Vector3f(nan, 0, 0), Vector3f(1, 1, 1)), {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteRenderer* renderer = NewRenderer(c.name);
        Sprite* sprite = NewSprite(200, 100);
        renderer->SetSprite(PPtr<Sprite>(sprite));
        if (c.customBounds)
            renderer->SetCustomLocalBounds(c.custom, true);
        renderer->SetSize(c.size);
        renderer->SetDrawMode(1);
        // What the editor's mode change ends in: the stored bounds are the old mode's.
        renderer->UpdateRenderData(true);
        const Vector3f scale = TransformOf(*renderer).GetLocalScale();
        EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z));
        EXPECT_FLOAT_EQ(scale.x, c.expectedScale.x);
        EXPECT_FLOAT_EQ(scale.y, c.expectedScale.y);
        EXPECT_FLOAT_EQ(scale.z, c.expectedScale.z);
    }
}

// A sprite whose texture is gone: nothing assigned, generated geometry dropped, nothing drawn.
TEST_F(SpriteRendererTest, ASpriteWithoutATextureDropsTheGeneratedGeometry)
{
    SpriteRenderer* renderer = NewRenderer("Textureless");
    Sprite* sprite = NewSprite(100, 100, Vector2f(0.5f, 0.5f), Vector4f(10, 10, 10, 10));
    renderer->SetDrawMode(1);
    renderer->SetSprite(PPtr<Sprite>(sprite));
    SyncFence(renderer->GetNineSliceFence());
    SpriteRenderData* generated = renderer->GetNineSliceRenderData();
    ASSERT_NE(generated, nullptr);
    EXPECT_GT(generated->GetSharedMesh().vertexData.GetVertexCount(), 4u) << "nine slices";
    const size_t registered = GetSpriteNineSliceRegistry().size();

    DestroyObjectImmediately(sprite->GetTexture());
    renderer->UpdateRenderData(false);
    EXPECT_FALSE(renderer->GetWasSpriteAssigned());
    EXPECT_EQ(renderer->GetNineSliceRenderData()->GetSharedMesh().vertexData.GetVertexCount(), 0u);
    EXPECT_EQ(GetSpriteNineSliceRegistry().size(), registered) << "the replacement is registered instead";
}

// The tiling message carries the border, pivot and sizes in units; it is not sent in sliced or tiled
// mode without a sprite.
TEST_F(SpriteRendererTest, TheTilingMessageDescribesTheSpriteAndItsSize)
{
    ASSERT_NE(kSpriteTilingPropertyChangeMessage.messageID, kMessageIDNotNumbered);
    // The handler's table keeps the test's receiver row until the process ends.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    MessageHandler& handler = GetMessageHandler();
    ASSERT_TRUE(RegisterMessageCallback(handler, SpriteRenderer::GetClassRuntimeType(),
                                        kSpriteTilingPropertyChangeMessage, &OnTilingMessage, nullptr));
    ResolveMessageHandlers(handler);

    SpriteRenderer* renderer = NewRenderer("Tiled");
    renderer->SetDrawMode(2);
    renderer->SetSpriteTileMode(1);
    renderer->SetAdaptiveModeThreshold(0.75f);
    g_TilingMessages.clear();
    renderer->UpdateRenderData(false);
    EXPECT_TRUE(g_TilingMessages.empty()) << "no sprite in tiled mode";

    Sprite* sprite = NewSprite(200, 100, Vector2f(0.25f, 0.75f), Vector4f(10, 20, 30, 40));
    renderer->SetSprite(PPtr<Sprite>(sprite));
    ASSERT_FALSE(g_TilingMessages.empty());
    const SpriteTilingProperty& p = g_TilingMessages.back();
    EXPECT_FLOAT_EQ(p.border.x, 0.1f);
    EXPECT_FLOAT_EQ(p.border.w, 0.4f);
    EXPECT_FLOAT_EQ(p.pivot.x, 0.25f);
    EXPECT_FLOAT_EQ(p.pivot.y, 0.75f);
    EXPECT_FLOAT_EQ(p.oldSize.x, 2.0f);
    EXPECT_FLOAT_EQ(p.oldSize.y, 1.0f);
    EXPECT_FLOAT_EQ(p.newSize.x, 2.0f);
    EXPECT_EQ(p.drawMode, 2);
    EXPECT_TRUE(p.adaptiveTiling);
    EXPECT_FLOAT_EQ(p.adaptiveTilingThreshold, 0.75f);
    SyncFence(renderer->GetNineSliceFence());
}

// The stored form lists the fields in order; a write and read keeps every value, and a stored draw
// mode outside 0..2 draws the sprite's own mesh.
TEST_F(SpriteRendererTest, TheStoredFormKeepsEveryFieldAndABadModeDrawsSimple)
{
    SpriteRenderer* source = NewRenderer("Stored");
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    TypeTreeIterator root(&tree, 0);
    std::vector<std::string> fields;
    bool afterRenderer = false;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
    {
        if (std::string(it.Name()) == "m_Sprite")
            afterRenderer = true;
        if (afterRenderer)
            fields.push_back(std::string(it.Name()) + " " + it.Type());
        if (std::string(it.Name()) == "m_Size")
        {
            EXPECT_NE(it.GetNode().m_MetaFlag & 0x200000u, 0u);
        }
    }
    const std::vector<std::string> expected = {"m_Sprite PPtr<Sprite>",
                                               "m_Color ColorRGBA",
                                               "m_FlipX bool",
                                               "m_FlipY bool",
                                               "m_DrawMode int",
                                               "m_Size Vector2f",
                                               "m_AdaptiveModeThreshold float",
                                               "m_SpriteTileMode int",
                                               "m_WasSpriteAssigned bool",
                                               "m_MaskInteraction int",
                                               "m_SpriteSortPoint int"};
    EXPECT_EQ(fields, expected);

    Sprite* sprite = NewSprite(100, 100);
    source->SetSprite(PPtr<Sprite>(sprite));
    source->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetFlipY(true);
    source->SetSize(Vector2f(3.0f, 5.0f));
    source->SetMaskInteraction(2);
    source->SetSpriteSortPoint(1);
    source->SetDrawMode(7);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));

    SpriteRenderer* read = NewRenderer("Read");
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    read->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(read->GetSprite(), PPtr<Sprite>(sprite));
    EXPECT_FLOAT_EQ(read->GetColor().b, 0.3f);
    EXPECT_FALSE(read->GetFlipX());
    EXPECT_TRUE(read->GetFlipY());
    EXPECT_FLOAT_EQ(read->GetSize().y, 5.0f);
    EXPECT_EQ(read->GetMaskInteraction(), 2);
    EXPECT_EQ(read->GetSpriteSortPoint(), 1);
    EXPECT_EQ(read->GetDrawMode(), 7);
    EXPECT_EQ(read->GetPreviousDrawMode(), 7);
    EXPECT_EQ(read->GetEffectiveDrawMode(), SpriteDrawMode::kSimple);
    EXPECT_EQ(read->GetNineSliceRenderData()->GetSharedMesh().vertexData.GetVertexCount(), 0u)
        << "no nine-slice geometry for an unknown mode";
    EXPECT_EQ(read->ChooseRenderData(), &sprite->GetRenderData());
}

// The node: one reference each on the render data's records, the colour, flips and mask, the
// sprite's ID as geometry, the sprite callbacks; the queue's clearing drops the references. The
// colour set on the renderer reaches only the next node.
TEST_F(SpriteRendererTest, TheNodeCarriesItsRecordsAndTheColourOfItsTime)
{
    SpriteRenderer* renderer = NewRenderer("Noded");
    Sprite* sprite = NewSprite(64, 64);
    renderer->SetSprite(PPtr<Sprite>(sprite));
    renderer->SetFlipX(true);
    renderer->SetMaskInteraction(1);
    renderer->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    ASSERT_TRUE(renderer->PrepareGeometry());
    EXPECT_TRUE(renderer->IsGeometryReady());
    SharedMeshData* mesh = renderer->GetSprite()->GetRenderData().AcquireSharedMeshData();
    const int32_t before = mesh->refCount.load();

    RenderNodeQueue queue(kMemRenderer);
    ASSERT_EQ(BuildNode(*renderer, queue), 0);
    renderer->SetColor(ColorRGBAf(0, 0, 0, 0));
    const RenderNode& node = queue.GetNode(0);
    const auto* data = static_cast<const SpriteRenderNodeData*>(node.customData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->mesh, mesh);
    EXPECT_EQ(mesh->refCount.load(), before + 1);
    EXPECT_NE(data->gpu, nullptr);
    EXPECT_FLOAT_EQ(data->color[1], 0.5f) << "the colour when the node was made";
    EXPECT_EQ(data->flipX, 1);
    EXPECT_EQ(data->flipY, 0);
    EXPECT_EQ(data->maskInteraction, 1);
    EXPECT_EQ(node.geometryID, sprite->GetSpriteID());
    EXPECT_EQ(node.flags, 1u);
    EXPECT_EQ(node.draw, &SpriteRenderNodeDraw);
    EXPECT_EQ(node.drawBatched, &SpriteRenderNodeDrawBatched);
    EXPECT_EQ(node.cleanup, &SpriteRenderNodeCleanup);
    EXPECT_NE(node.properties, nullptr);

    ASSERT_EQ(BuildNode(*renderer, queue), 1);
    EXPECT_FLOAT_EQ(static_cast<const SpriteRenderNodeData*>(queue.GetNode(1).customData)->color[1], 0.0f);
    ExpectBounds(queue.GetNode(1).localAABB, Vector3f(0, 0, 0), Vector3f(0.32f, 0.32f, 0.1f));

    // Sorting by pivot centres the node's bounds on the pivot (a pivot at the corner doubles them).
    Sprite* cornered = NewSprite(64, 64, Vector2f(0.0f, 0.0f));
    renderer->SetSprite(PPtr<Sprite>(cornered));
    renderer->SetSpriteSortPoint(1);
    ASSERT_EQ(BuildNode(*renderer, queue), 2);
    ExpectBounds(queue.GetNode(2).localAABB, Vector3f(0, 0, 0), Vector3f(0.64f, 0.64f, 0.1f));
    renderer->SetSpriteSortPoint(0);
    ASSERT_EQ(BuildNode(*renderer, queue), 3);
    ExpectBounds(queue.GetNode(3).localAABB, Vector3f(-0.32f, 0.32f, 0), Vector3f(0.32f, 0.32f, 0.1f));
    RenderNodeQueueClear(queue, false);
    EXPECT_EQ(mesh->refCount.load(), before);
    SharedMeshDataRelease(mesh);
}

// Two materials: the message names the game object every time, and no node is added.
TEST_F(SpriteRendererTest, TwoMaterialsAreReportedEachFrameAndDrawNothing)
{
    SpriteRenderer* renderer = NewRenderer("Doubled");
    renderer->SetSprite(PPtr<Sprite>(NewSprite(32, 32)));
    renderer->SetMaterialCount(2);
    RenderNodeQueue queue(kMemRenderer);
    LogCapture log;
    EXPECT_EQ(BuildNode(*renderer, queue), -1);
    EXPECT_EQ(BuildNode(*renderer, queue), -1);
    EXPECT_EQ(log.Count(kTwoMaterials), 2u);
    EXPECT_EQ(log.Count("Doubled has more than 1 material"), 2u);
    renderer->CheckConsistency();
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(BuildNode(*renderer, queue), 2);
    RenderNodeQueueClear(queue, false);
}

// A sprite mesh of two sub-meshes or without indices is reported and not drawn; one without vertices
// is not drawn either, silently.
TEST_F(SpriteRendererTest, IncompleteSpriteMeshesAreReportedAndSkipped)
{
    constexpr const char* kIncomplete =
        "Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.";
    struct Case
    {
        const char* name;
        size_t subMeshes;
        bool dropIndices, dropVertices;
        size_t messages;
    };
    const Case cases[] = {
        {"two sub-meshes", 2, false, false, 1},
        {"no indices", 1, true, false, 1},
        {"no vertices", 1, false, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteRenderer* renderer = NewRenderer(c.name);
        Sprite* sprite = NewSprite(32, 32);
        SharedMeshData* mesh = sprite->GetRenderData().AcquireMeshForWrite();
        mesh->subMeshes.resize(c.subMeshes);
        if (c.dropIndices)
            mesh->indexBuffer.clear();
        if (c.dropVertices)
            mesh->vertexData.Resize(0, 0, 0);
        SharedMeshDataRelease(mesh);
        renderer->SetSprite(PPtr<Sprite>(sprite));
        RenderNodeQueue queue(kMemRenderer);
        LogCapture log;
        EXPECT_EQ(BuildNode(*renderer, queue), -1);
        EXPECT_EQ(log.Count(kIncomplete), c.messages);
        RenderNodeQueueClear(queue, false);
    }
}

// Sliced geometry is generated into the renderer's own render data and drawn from it; until it is
// uploaded it is not ready, and preparing it uploads it.
TEST_F(SpriteRendererTest, SlicedGeometryIsDrawnFromTheRenderersOwnData)
{
    SpriteRenderer* renderer = NewRenderer("Sliced");
    Sprite* sprite = NewSprite(100, 100, Vector2f(0.5f, 0.5f), Vector4f(20, 20, 20, 20));
    renderer->SetDrawMode(1);
    renderer->SetSprite(PPtr<Sprite>(sprite));
    renderer->SetSize(Vector2f(3.0f, 2.0f));
    EXPECT_FALSE(renderer->IsGeometryReady());
    ASSERT_TRUE(renderer->PrepareGeometry());
    EXPECT_TRUE(renderer->IsGeometryReady());
    EXPECT_EQ(renderer->ChooseRenderData(), renderer->GetNineSliceRenderData());

    RenderNodeQueue queue(kMemRenderer);
    ASSERT_EQ(BuildNode(*renderer, queue), 0);
    const auto* data = static_cast<const SpriteRenderNodeData*>(queue.GetNode(0).customData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->mesh, &renderer->GetNineSliceRenderData()->GetSharedMesh());
    EXPECT_EQ(data->mesh->vertexData.GetVertexCount(), 36u) << "nine quads";
    RenderNodeQueueClear(queue, false);
}

// A destroyed sprite unlinks the renderer (its reference stays); each renderer owns one registered
// nine-slice data until it goes.
TEST_F(SpriteRendererTest, DestroyedSpritesAndRenderersLeaveNoLinks)
{
    const size_t registered = GetSpriteNineSliceRegistry().size();
    GameObject* gameObject = nullptr;
    SpriteRenderer* renderer = NewRenderer("Linked", &gameObject);
    EXPECT_EQ(GetSpriteNineSliceRegistry().size(), registered + 1);
    Sprite* sprite = NewSprite(16, 16);
    const int32_t spriteID = sprite->GetInstanceID();
    renderer->SetSprite(PPtr<Sprite>(sprite));
    DestroyObjectImmediately(sprite);
    EXPECT_EQ(renderer->GetRegisteredSprite(), nullptr);
    EXPECT_EQ(renderer->GetSprite().GetInstanceID(), spriteID);
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_EQ(BuildNode(*renderer, queue), -1);
    EXPECT_FALSE(renderer->IsGeometryReady());
    DestroyObjectImmediately(gameObject);
    EXPECT_EQ(GetSpriteNineSliceRegistry().size(), registered);
    RenderNodeQueueClear(queue, false);
}

// The kind's update: the world matrix, the bounds and the transform type without the odd-negative
// bit; the previous matrix is the new one on the first update.
TEST_F(SpriteRendererTest, TheTransformUpdateDropsTheOddNegativeScaleBit)
{
    SpriteRenderer* renderer = NewRenderer("Mirrored");
    renderer->SetSprite(PPtr<Sprite>(NewSprite(100, 100)));
    Transform& transform = TransformOf(*renderer);
    transform.SetLocalPosition(Vector3f(5, 6, 7));
    transform.SetLocalScale(Vector3f(-2, 1, 1));
    ASSERT_NE(GetRendererUpdateTable(), nullptr);
    ASSERT_TRUE(GetRendererUpdateTable()->IsRegistered(RendererType::kSpriteRenderer));
    RendererRegistryPrepareForCull();
    EXPECT_FLOAT_EQ(renderer->m_TransformInfo.worldMatrix.Get(0, 3), 5.0f);
    EXPECT_FLOAT_EQ(renderer->m_TransformInfo.worldMatrix.Get(0, 0), -2.0f);
    EXPECT_EQ(renderer->m_TransformInfo.transformType & kTransformOddNegativeScale, 0u);
    EXPECT_NE(renderer->m_TransformInfo.transformType, 0u);
    EXPECT_FLOAT_EQ(renderer->m_TransformInfo.previousWorldMatrix.Get(0, 3), 5.0f);
    ExpectBounds(renderer->m_TransformInfo.worldAABB, Vector3f(5, 6, 7), Vector3f(1.0f, 0.5f, 0.1f));
}

// The binding: only "m_Sprite" on an object-reference curve binds; setting swaps the sprite.
TEST_F(SpriteRendererTest, TheAnimationBindingSwapsTheSprite)
{
    SpriteRendererAnimationBinding* binding = GetSpriteRendererAnimationBinding();
    ASSERT_NE(binding, nullptr);
    SpriteRenderer* renderer = NewRenderer("Animated");
    GenericBinding generic;
    generic.attribute = 7;
    EXPECT_FALSE(binding->ResolveAttribute("m_Sprite", false, generic));
    EXPECT_FALSE(binding->ResolveAttribute("m_Color", true, generic));
    ASSERT_TRUE(binding->ResolveAttribute("m_Sprite", true, generic));
    EXPECT_EQ(generic.attribute, 0u);
    BoundCurve bound;
    ASSERT_NE(binding->BindAttribute(*renderer, generic, bound), nullptr);
    Sprite* sprite = NewSprite(40, 20);
    binding->SetObjectValue(bound, sprite->GetInstanceID());
    EXPECT_EQ(renderer->GetRegisteredSprite(), sprite);
    EXPECT_EQ(binding->GetObjectValue(bound), sprite->GetInstanceID());
    EXPECT_EQ(binding->GetValue(bound), 0.0f);
    EXPECT_EQ(binding->GetReferencedType(), Sprite::GetClassRuntimeType());
    EXPECT_TRUE(binding->SerializedPropertyPathToCurveAttribute(*renderer, "m_Sprite").empty());
}

// The queue's preparation: every sprite renderer with a sprite gets its node, its geometry prepared
// on the main thread first (nothing had prepared it); one without a sprite gets none.
TEST_F(SpriteRendererTest, PreparedQueuesHoldANodePerSpriteRendererWithASprite)
{
    SpriteRenderer* simple = NewRenderer("Simple");
    simple->SetSprite(PPtr<Sprite>(NewSprite(32, 32)));
    SpriteRenderer* sliced = NewRenderer("Sliced");
    sliced->SetDrawMode(1);
    sliced->SetSprite(PPtr<Sprite>(NewSprite(64, 64, Vector2f(0.5f, 0.5f), Vector4f(8, 8, 8, 8))));
    SpriteRenderer* empty = NewRenderer("Empty");
    ASSERT_TRUE(simple->IsInScene() && sliced->IsInScene() && empty->IsInScene());
    EXPECT_FALSE(simple->IsGeometryReady());
    EXPECT_FALSE(sliced->IsGeometryReady());
    RendererRegistryPrepareForCull();

    RendererRegistry& registry = GetRendererRegistry();
    std::vector<int32_t> indices;
    for (size_t i = 0; i < registry.GetNodeCount(); ++i)
        indices.push_back(int32_t(i));
    RenderNodeCullingOutput visible;
    visible.scenes[0] =
        RenderNodeSceneInfo{registry.GetBounds(), registry.GetNodes(), registry.GetNodeCount()};
    visible.lists[0] = RenderNodeVisibleList{indices.data(), indices.size(), indices.size()};
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(visible, RenderNodePrepareFlags::kNone, queue);
    std::vector<const BaseRenderer*> drawn;
    for (size_t i = 0; i < queue.GetNodeCount(); ++i)
        drawn.push_back(queue.GetNode(i).renderer);
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), simple), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), sliced), drawn.end());
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), empty), drawn.end());
    EXPECT_TRUE(simple->IsGeometryReady());
    EXPECT_TRUE(sliced->IsGeometryReady());
    RenderNodeQueueClear(queue, false);
}

// The editor's reset of a new component: one material, simple mode, the sprite's size, sort point 0.
TEST_F(SpriteRendererTest, SmartResetGoesBackToOneMaterialAndTheSpritesSize)
{
    SpriteRenderer* renderer = NewRenderer("Reset");
    renderer->SetSprite(PPtr<Sprite>(NewSprite(300, 100)));
    renderer->SetMaterialCount(3);
    renderer->SetDrawMode(2);
    renderer->SetSize(Vector2f(7.0f, 7.0f));
    renderer->SetSpriteSortPoint(1);
    renderer->SmartReset();
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetDrawMode(), 0);
    EXPECT_FLOAT_EQ(renderer->GetSize().x, 3.0f);
    EXPECT_FLOAT_EQ(renderer->GetSize().y, 1.0f);
    EXPECT_EQ(renderer->GetSpriteSortPoint(), 0);
    SyncFence(renderer->GetNineSliceFence());
}

// The material properties: the sprite's texture, its texel size and the mask switch.
TEST_F(SpriteRendererTest, MaterialPropertiesNameTheSpritesTexture)
{
    SpriteRenderer* renderer = NewRenderer("Textured");
    Sprite* sprite = NewSprite(64, 32);
    renderer->SetMaskInteraction(2);
    renderer->SetSprite(PPtr<Sprite>(sprite));
    const ShaderPropertySheet* sheet = renderer->GetCustomProperties();
    ASSERT_NE(sheet, nullptr);
    const ShaderPropertyTexture* texture = sheet->GetTexture(FastPropertyNameFromString("_MainTex"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureID, sprite->GetTexture()->GetTextureID());
    int count = 0, offset = 0;
    const uint32_t* texel = sheet->GetValue(FastPropertyNameFromString("_MainTex_TexelSize"),
                                            ShaderPropertyKind::Vector, &count, &offset);
    ASSERT_NE(texel, nullptr);
    float values[4];
    std::memcpy(values, texel, sizeof(values));
    EXPECT_FLOAT_EQ(values[2], 64.0f);
    EXPECT_FLOAT_EQ(values[3], 32.0f);
    const uint32_t* mask = sheet->GetValue(FastPropertyNameFromString("_MaskInteractionEnabled"),
                                           ShaderPropertyKind::Float, &count, &offset);
    ASSERT_NE(mask, nullptr);
    float enabled = 0;
    std::memcpy(&enabled, mask, sizeof(enabled));
    EXPECT_EQ(enabled, 1.0f);
}
} // namespace
