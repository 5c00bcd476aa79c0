// The least graphics and the canvas scaler: the reference resolution's near-zero table, redraws only
// for changes of colour, sprite and texture, the rect transform looked up once, and the canvas
// group's wrapper over the engine's values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.h"
#include "Managed/RazezAraruz.UI/Tests/GraphicMeshTest.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"

namespace uitests
{
namespace
{
using RazezAraruz::UI::CanvasScaler;
using RazezAraruz::UI::Graphic;
using RazezAraruz::UI::Image;
using RazezAraruz::UI::RawImage;

using RazezAraruz::UI::ImageType;

using GraphicsTest = GraphicMeshTest;

// Without a set_type call the image draws as a simple one: the sprite's border of 8 cuts nothing,
// and a rect of 100 by 60 centred on its origin gives corners at x = -50 and 50 and y = -30 and
// 30.
TEST_F(GraphicsTest, ASimpleImageIsOneQuadOverTheSpritesUVs)
{
    RazezAraruz::GameObject* gameObject = NewDrawnObject("Panel", 100.0f, 60.0f);
    Image* image = AddScriptTo<Image>(gameObject);
    ASSERT_NE(image, nullptr);
    RazezAraruz::Sprite* sprite = NewSprite(RazezAraruz::Vector4{8, 8, 8, 8});
    ASSERT_NE(sprite, nullptr);
    image->set_sprite(sprite);
    image->set_color(RazezAraruz::Color{1.0f, 0.5f, 0.0f, 1.0f});
    // The setters queue the image; the mesh is built during the canvas update, so the vertices
    // can't be read before this frame has run.
    FrameWithCanvasUpdate();

    const std::vector<RazezAraruz::Vector3> vertices = Vertices(image);
    ASSERT_EQ(vertices.size(), 4u);
    // Each row is x, y, u, v, and the corners go lower left, upper left, upper right, lower right.
    // The index check below relies on that order.
    const float expected[4][4] = {{-50, -30, 0, 0}, {-50, 30, 0, 1}, {50, 30, 1, 1}, {50, -30, 1, 0}};
    const std::vector<RazezAraruz::Vector2> uvs = Uvs(image);
    ASSERT_EQ(uvs.size(), 4u);
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_FLOAT_EQ(vertices[corner].x, expected[corner][0]) << corner;
        EXPECT_FLOAT_EQ(vertices[corner].y, expected[corner][1]) << corner;
        EXPECT_FLOAT_EQ(uvs[corner].x, expected[corner][2]) << corner;
        EXPECT_FLOAT_EQ(uvs[corner].y, expected[corner][3]) << corner;
    }
    const RenderedMesh drawn = ReadRenderedMesh(image);
    ASSERT_EQ(drawn.colors.size(), 4u);
    const RazezAraruz::Color32 color = drawn.colors[2];
    EXPECT_EQ(color.r, 255);
    // 0.5 * 255 is 127.5 and the expected byte is 127: the conversion to bytes cuts the fraction
    // off instead of rounding up.
    EXPECT_EQ(color.g, 127);
    EXPECT_EQ(color.b, 0);
    EXPECT_EQ(color.a, 255);
    ASSERT_EQ(drawn.indices.size(), 6u);
    // Two triangles, 0-1-2 and 2-3-0, share the diagonal from the lower left to the upper right
    // corner, so four vertices do for both.
    const std::uint32_t order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(drawn.indices[i], order[i]);

    RazezAraruz::CanvasRenderer* renderer = image->get_canvasRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->get_materialCount(), 1);
    // The image was given no material, so the renderer holds the canvas's shared default in its
    // single slot.
    EXPECT_EQ(renderer->GetMaterial(0), RazezAraruz::Canvas::GetDefaultCanvasMaterial());
    EXPECT_NE(renderer->GetMaterial(0), nullptr);
    DestroySprite(sprite);
}

// A sliced image is a grid of three columns by three rows with four vertices of its own per quad:
// 9 * 4 = 36, or 8 * 4 = 32 when the centre is left out. Each case checks the vertex count and the
// distinct grid lines on both axes.
TEST_F(GraphicsTest, ASlicedImageIsCutByTheSpritesBorder)
{
    struct Case
    {
        const char* name;
        float width, height;
        RazezAraruz::Vector4 border;
        bool fillCenter;
        std::size_t vertices;
        // The distinct vertex coordinates in ascending order, as the sets below yield them.
        std::vector<float> xs, ys;
    };
    // A border is left, bottom, right, top. In the uneven case {4, 2, 12, 6} the x lines are -50,
    // -50 + 4 = -46, 50 - 12 = 38 and 50, and the y lines -30, -30 + 2 = -28, 30 - 6 = 24 and 30.
    // In the narrow case 8 + 8 = 16 exceeds the width of 10, so each side shrinks by 10 / 16 to 5
    // and both inner lines fall on 0; the quads of no width are still emitted, hence 36 vertices.
    const std::vector<Case> cases = {
        {"full", 100, 60, {8, 8, 8, 8}, true, 36, {-50, -42, 42, 50}, {-30, -22, 22, 30}},
        {"no centre", 100, 60, {8, 8, 8, 8}, false, 32, {-50, -42, 42, 50}, {-30, -22, 22, 30}},
        {"uneven", 100, 60, {4, 2, 12, 6}, true, 36, {-50, -46, 38, 50}, {-30, -28, 24, 30}},
        // Borders wider than the rect meet in the middle.
        {"narrow", 10, 60, {8, 8, 8, 8}, true, 36, {-5, 0, 5}, {-30, -22, 22, 30}},
        // Without a border a sliced image is a simple one.
        {"no border", 100, 60, {0, 0, 0, 0}, true, 4, {-50, 50}, {-30, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Image* image = AddScriptTo<Image>(NewDrawnObject(c.name, c.width, c.height));
        ASSERT_NE(image, nullptr);
        RazezAraruz::Sprite* sprite = NewSprite(c.border);
        ASSERT_NE(sprite, nullptr);
        image->set_sprite(sprite);
        image->set_type(ImageType::Sliced);
        image->set_fillCenter(c.fillCenter);
        FrameWithCanvasUpdate();
        // The sprite can go before the mesh is read, because the frame above has already built it.
        DestroySprite(sprite);
        const std::vector<RazezAraruz::Vector3> vertices = Vertices(image);
        EXPECT_EQ(vertices.size(), c.vertices);
        // Neighbouring quads repeat their shared grid lines, and the sets fold these repeats
        // together. They compare floats exactly, so two quads that disagreed on a shared line by a
        // rounding step would show up as an extra entry.
        std::set<float> xs, ys;
        for (const RazezAraruz::Vector3& v : vertices)
        {
            xs.insert(v.x);
            ys.insert(v.y);
            EXPECT_EQ(v.z, 0.0f);
        }
        EXPECT_EQ(std::vector<float>(xs.begin(), xs.end()), c.xs);
        EXPECT_EQ(std::vector<float>(ys.begin(), ys.end()), c.ys);
        // The centre quad starts at the inner corner (xs[1], ys[1]); without it no vertex of the
        // nine-slice grid's second column and row is a quad's lower-left corner there.
        if (c.xs.size() == 4 && c.ys.size() == 4)
        {
            // Four quads of the grid touch the point (xs[1], ys[1]), and each brings its own
            // vertex there. Leaving out the centre takes one away, which tells a missing centre
            // from some other missing quad. The narrow and borderless cases have fewer than four
            // lines on an axis and are skipped.
            std::size_t atInnerCorner = 0;
            for (const RazezAraruz::Vector3& v : vertices)
                atInnerCorner += v.x == c.xs[1] && v.y == c.ys[1];
            EXPECT_EQ(atInnerCorner, c.fillCenter ? 4u : 3u);
        }
    }
    // The inner UVs of an 8-pixel border on 32 pixels.
    Image* image = AddScriptTo<Image>(NewDrawnObject("UVs", 100, 60));
    ASSERT_NE(image, nullptr);
    RazezAraruz::Sprite* sprite = NewSprite(RazezAraruz::Vector4{8, 8, 8, 8});
    ASSERT_NE(sprite, nullptr);
    image->set_sprite(sprite);
    image->set_type(ImageType::Sliced);
    FrameWithCanvasUpdate();
    DestroySprite(sprite);
    std::set<float> us;
    for (const RazezAraruz::Vector2& uv : Uvs(image))
        us.insert(uv.x);
    // 8 / 32 = 0.25 and (32 - 8) / 32 = 0.75. These fractions are exact in binary, so the vectors
    // can be compared without a tolerance.
    EXPECT_EQ(std::vector<float>(us.begin(), us.end()), (std::vector<float>{0.0f, 0.25f, 0.75f, 1.0f}));
}

// The stored instance fields a class declares itself, in their stored order.
std::vector<std::string> StoredFieldsOf(scripting::ClassRecord* klass)
{
    // Walks the class's field records in the order the runtime lists them, so the result can be
    // compared as a sequence and not just as a set of names.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        // A field whose parent is another class is dropped, so Image's list does not start with
        // Graphic's fields. Static fields and those flagged as not serialized hold no stored data
        // and are dropped too.
        if (scripting::FieldGetParent(field) == klass &&
            (scripting::FieldGetFlags(field) & (scripting::kFieldNotSerialized | scripting::kFieldStatic)) ==
                0)
            names.push_back(scripting::FieldGetName(field));
    }
    return names;
}

// The former names a field reads its stored data under.
std::set<std::string> FormerNamesOf(scripting::ClassRecord* klass, const char* name)
{
    // A missing field returns an empty set, which equals the expectation for a field without
    // former names. The recorded failure is what keeps a misspelt or renamed field from passing as
    // such a case.
    scripting::FieldRecord* field = scripting::ClassGetFieldFromName(klass, name);
    if (field == nullptr)
    {
        ADD_FAILURE() << "no field " << name;
        return {};
    }
    scripting::Array* former = scripting::FieldGetCustomAttributes(
        field, RazezAraruz::FormerlySerializedAsAttribute::ManagedClass());
    // A field may carry several of these attributes; a set makes the comparison independent of the
    // order in which they are returned.
    std::set<std::string> names;
    for (std::size_t i = 0; i < scripting::ArrayLength(former); ++i)
    {
        std::string text;
        scripting::StringToUtf8(
            static_cast<RazezAraruz::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, i))
                ->get_oldName(),
            text);
        names.insert(text);
    }
    return names;
}

// An image's settings are stored in the order the editor shows them, and data stored under the
// sprite's and the material's former names still reaches their fields.
TEST_F(GraphicsTest, StoredSettingsKeepTheirOrderAndReadTheirFormerNames)
{
    const std::vector<std::string> order = {"m_Sprite",        "m_Type",       "m_PreserveAspect",
                                            "m_FillCenter",    "m_FillMethod", "m_FillAmount",
                                            "m_FillClockwise", "m_FillOrigin"};
    const std::vector<std::string> stored = StoredFieldsOf(Image::ManagedClass());
    // This has to be an assertion that ends the test: with fewer fields than expected,
    // stored.begin() + order.size() below would run past the end of the vector.
    ASSERT_GE(stored.size(), order.size());
    // Just the leading eight names are compared, so Image may store further fields after these.
    // Graphic's list below is compared whole, and an added field there fails the test.
    EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.begin() + order.size()), order);
    EXPECT_EQ(StoredFieldsOf(Graphic::ManagedClass()),
              (std::vector<std::string>{"m_Material", "m_Color", "m_RaycastTarget"}));

    struct Case
    {
        scripting::ClassRecord* klass;
        const char* field;
        // An empty set demands that the field has no former name at all.
        std::set<std::string> former;
    };
    const Case cases[] = {
        {Image::ManagedClass(), "m_Sprite", {"m_Frame"}}, {Image::ManagedClass(), "m_Type", {}},
        {Image::ManagedClass(), "m_FillOrigin", {}},      {Graphic::ManagedClass(), "m_Material", {"m_Mat"}},
        {Graphic::ManagedClass(), "m_Color", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormerNamesOf(c.klass, c.field), c.former) << c.field;
}

// The base graphic fills its rect with a single quad, 100 by 40 here and so 50 and 20 to either
// side of the origin, with UVs from 0 to 1.
TEST_F(GraphicsTest, TheDefaultQuadCoversTheRectAndANegativeRectHasNoGeometry)
{
    RazezAraruz::GameObject* gameObject = NewDrawnObject("Quad", 100.0f, 40.0f);
    Graphic* graphic = AddScriptTo<Graphic>(gameObject);
    ASSERT_NE(graphic, nullptr);
    FrameWithCanvasUpdate();
    const std::vector<RazezAraruz::Vector3> vertices = Vertices(graphic);
    const std::vector<RazezAraruz::Vector2> uvs = Uvs(graphic);
    ASSERT_EQ(vertices.size(), 4u);
    ASSERT_EQ(uvs.size(), 4u);
    const float expected[4][4] = {{-50, -20, 0, 0}, {-50, 20, 0, 1}, {50, 20, 1, 1}, {50, -20, 1, 0}};
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_FLOAT_EQ(vertices[corner].x, expected[corner][0]) << corner;
        EXPECT_FLOAT_EQ(vertices[corner].y, expected[corner][1]) << corner;
        EXPECT_FLOAT_EQ(uvs[corner].x, expected[corner][2]) << corner;
        EXPECT_FLOAT_EQ(uvs[corner].y, expected[corner][3]) << corner;
    }

    // One negative side is enough: the height stays 40 while the width becomes -10. The mesh must
    // end up empty and not keep the quad of the earlier frame.
    static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform())
        ->set_sizeDelta(RazezAraruz::Vector2{-10.0f, 40.0f});
    FrameWithCanvasUpdate();
    EXPECT_TRUE(Vertices(graphic).empty());
}

// The scale is the sprite's pixels per unit divided by the canvas's reference. The sprite made
// here has 100, so a reference of 50 gives 100 / 50 = 2 and one of 200 gives 0.5.
TEST_F(GraphicsTest, ThePixelScaleIsTheSpritesOverTheCanvasReference)
{
    RazezAraruz::GameObject* root = NewObject("Canvas");
    auto* canvas = root->AddComponent<RazezAraruz::Canvas>();
    ASSERT_NE(canvas, nullptr);
    RazezAraruz::GameObject* icon = NewObject("Icon", root);
    Image* image = AddScriptTo<Image>(icon);
    ASSERT_NE(image, nullptr);
    RazezAraruz::Sprite* sprite = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    image->set_sprite(sprite);
    const struct
    {
        float reference;
        float expected;
    } cases[] = {{100.0f, 1.0f}, {50.0f, 2.0f}, {200.0f, 0.5f}};
    for (const auto& c : cases)
    {
        // The reference changes between two reads with no frame in between, so the scale must be
        // worked out from the canvas's current value on each call.
        canvas->set_referencePixelsPerUnit(c.reference);
        EXPECT_FLOAT_EQ(image->get_pixelsPerUnit(), c.expected) << c.reference;
    }
    // The canvas keeps its reference above 0 itself; whatever it holds, the scale stays usable.
    for (float reference : {0.0f, -5.0f})
    {
        canvas->set_referencePixelsPerUnit(reference);
        const float scale = image->get_pixelsPerUnit();
        // Dividing by a reference of 0 would give infinity and by -5 a negative scale. The test
        // asks for a finite scale above 0 and leaves the exact value open.
        EXPECT_TRUE(std::isfinite(scale) && scale > 0.0f) << reference;
    }
    image->set_sprite(nullptr);
    canvas->set_referencePixelsPerUnit(25.0f);
    // The fallback of 100 over the reference of 25 gives 4.
    EXPECT_FLOAT_EQ(image->get_pixelsPerUnit(), 4.0f) << "no sprite counts as 100";
    DestroySprite(sprite);
}

// Root holds a canvas and the outer group, Middle is added to as the test goes on, and Leaf
// carries the graphic. Each step changes one thing on the way from Leaf up to Root and asks the
// same point again, so the steps build on each other and their order matters.
TEST_F(GraphicsTest, TheRaycastFilterWalkFollowsGroupsAndStopsAtAnOverrideSortingCanvas)
{
    RazezAraruz::GameObject* root = NewObject("Root");
    ASSERT_NE(root->AddComponent<RazezAraruz::Canvas>(), nullptr);
    RazezAraruz::CanvasGroup* outer = AddGroupTo(root);
    RazezAraruz::GameObject* middle = NewObject("Middle", root);
    RazezAraruz::GameObject* leaf = NewObject("Leaf", middle);
    Graphic* graphic = AddScriptTo<Graphic>(leaf);
    ASSERT_NE(graphic, nullptr);
    const RazezAraruz::Vector2 point{1.0f, 1.0f};
    // A group blocks raycasts until told otherwise, so the outer group lets the graphic be hit
    // here.
    EXPECT_TRUE(graphic->Raycast(point, nullptr));

    outer->set_blocksRaycasts(false);
    EXPECT_FALSE(graphic->Raycast(point, nullptr)) << "a group that lets raycasts through";

    // A nearer group that ignores its parents: the outer group is not asked.
    RazezAraruz::CanvasGroup* inner = AddGroupTo(middle);
    // The flag is written on the engine's object behind the managed wrapper. The outer group still
    // lets raycasts through, so the hit that follows shows that the walk did not reach it.
    static_cast<UI::CanvasGroup*>(NativePtrFromManagedObject(inner))->SetIgnoreParentGroupsForData(true);
    EXPECT_TRUE(graphic->Raycast(point, nullptr));
    inner->set_blocksRaycasts(false);
    EXPECT_FALSE(graphic->Raycast(point, nullptr)) << "the nearer group is still asked";
    // With the inner group gone nothing shields the leaf from the outer one, and the refusal from
    // before comes back.
    RazezAraruz::Object::DestroyImmediate(inner);
    EXPECT_FALSE(graphic->Raycast(point, nullptr));

    // An override-sorting canvas on the way ends the walk there.
    auto* nested = middle->AddComponent<RazezAraruz::Canvas>();
    ASSERT_NE(nested, nullptr);
    // The nested canvas sits on Middle, between the leaf and the outer group. The outer group
    // still has its blocking switched off, so a hit can mean just that the walk ended at this
    // canvas.
    nested->set_overrideSorting(true);
    EXPECT_TRUE(graphic->Raycast(point, nullptr));

    // A disabled graphic is refused although the walk itself would still end in a hit.
    graphic->set_enabled(false);
    EXPECT_FALSE(graphic->Raycast(point, nullptr));
}

// The canvas is searched for from the graphic upwards, and OnCanvasHierarchyChanged makes the
// graphic search again. The test calls it by hand after each change to the canvases.
TEST_F(GraphicsTest, TheCanvasIsTheNearestActiveOneAndIsLookedUpAgainOnHierarchyChanges)
{
    RazezAraruz::GameObject* root = NewObject("Root");
    auto* rootCanvas = root->AddComponent<RazezAraruz::Canvas>();
    RazezAraruz::GameObject* panel = NewObject("Panel", root);
    RazezAraruz::GameObject* leaf = NewObject("Leaf", panel);
    Graphic* graphic = AddScriptTo<Graphic>(leaf);
    ASSERT_TRUE(rootCanvas && graphic);
    EXPECT_EQ(graphic->get_canvas(), rootCanvas);

    auto* nested = panel->AddComponent<RazezAraruz::Canvas>();
    ASSERT_NE(nested, nullptr);
    graphic->OnCanvasHierarchyChanged();
    // Panel is closer to the leaf than Root, so its new canvas takes over from the root's.
    EXPECT_EQ(graphic->get_canvas(), nested);
    nested->set_enabled(false);
    graphic->OnCanvasHierarchyChanged();
    EXPECT_EQ(graphic->get_canvas(), rootCanvas) << "a disabled canvas is passed over";

    // The root's first child is Panel, so the leaf goes down with its parent. The managed graphic
    // object can still be asked afterwards, and it reports that it was destroyed.
    RazezAraruz::Object::DestroyImmediate(root->get_transform()->GetChild(0)->get_gameObject());
    EXPECT_TRUE(graphic->WasDestroyed());
}

// A culled graphic drops out of the queue without being rebuilt and keeps its dirty mark. The mark
// is what lets OnCullingChanged queue it again once it is visible; without that it would go on
// showing its old mesh.
TEST_F(GraphicsTest, AGraphicShownAgainIsQueuedWhenAMarkIsPending)
{
    Graphic* graphic = AddScriptTo<Graphic>(NewDrawnObject("Panel", 40, 20));
    ASSERT_NE(graphic, nullptr);
    FrameWithCanvasUpdate();
    RazezAraruz::CanvasRenderer* renderer = graphic->get_canvasRenderer();
    renderer->set_cull(true);
    graphic->SetVerticesDirty();
    FrameWithCanvasUpdate();
    // The frame has emptied the queue, yet the vertices are still marked. Both facts are needed
    // for the steps that follow.
    EXPECT_FALSE(RazezAraruz::UI::CanvasUpdateRegistry::IsQueuedForGraphic(graphic));
    graphic->OnCullingChanged();
    EXPECT_FALSE(RazezAraruz::UI::CanvasUpdateRegistry::IsQueuedForGraphic(graphic)) << "still culled";
    // Clearing the flag is followed by a direct call of OnCullingChanged, which now finds the
    // graphic visible with a mark pending and queues it.
    renderer->set_cull(false);
    graphic->OnCullingChanged();
    EXPECT_TRUE(RazezAraruz::UI::CanvasUpdateRegistry::IsQueuedForGraphic(graphic));
    // Taken after the culled frame, so the one rebuild counted below is the one that was held
    // back.
    const std::int32_t built = graphic->m_Rebuilds;
    FrameWithCanvasUpdate();
    EXPECT_EQ(graphic->m_Rebuilds, built + 1);
    EXPECT_FALSE(graphic->m_VerticesDirty);
    // The rebuild has cleared the mark, so the same call on the same visible graphic queues
    // nothing.
    graphic->OnCullingChanged();
    EXPECT_FALSE(RazezAraruz::UI::CanvasUpdateRegistry::IsQueuedForGraphic(graphic)) << "nothing pending";
}

// Two marks, one for vertices and one for the material, record what a rebuild has to renew. The
// test follows them through creation, disabling, enabling, a resize and culling, and counts the
// mesh builds against one starting value.
TEST_F(GraphicsTest, MarksQueueOnlyAnActiveGraphicAndEnablingRebuildsEverything)
{
    RazezAraruz::GameObject* gameObject = NewDrawnObject("Panel", 40, 20);
    Graphic* graphic = AddScriptTo<Graphic>(gameObject);
    ASSERT_NE(graphic, nullptr);
    // A new graphic starts with both marks set and gets its mesh and its material in its first
    // canvas update.
    EXPECT_TRUE(graphic->m_VerticesDirty);
    EXPECT_TRUE(graphic->m_MaterialDirty);
    FrameWithCanvasUpdate();
    EXPECT_FALSE(graphic->m_VerticesDirty);
    EXPECT_FALSE(graphic->m_MaterialDirty);
    RazezAraruz::CanvasRenderer* renderer = graphic->get_canvasRenderer();
    EXPECT_EQ(renderer->GetMaterial(0), Graphic::get_defaultGraphicMaterial());

    graphic->set_enabled(false);
    graphic->SetVerticesDirty();
    graphic->SetMaterialDirty();
    // On a disabled graphic both calls leave the marks clear. Nothing is lost by it, because
    // enabling sets both marks whatever happened in between.
    EXPECT_FALSE(graphic->m_VerticesDirty);
    EXPECT_FALSE(graphic->m_MaterialDirty);
    EXPECT_FALSE(RazezAraruz::UI::CanvasUpdateRegistry::IsQueuedForGraphic(graphic));
    const std::int32_t built = graphic->m_Rebuilds;
    graphic->set_enabled(true);
    EXPECT_TRUE(graphic->m_VerticesDirty && graphic->m_MaterialDirty);
    FrameWithCanvasUpdate();
    EXPECT_EQ(graphic->m_Rebuilds, built + 1);

    // A resized rect re-meshes the graphic.
    static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform())
        ->set_sizeDelta(RazezAraruz::Vector2{60, 20});
    EXPECT_TRUE(RazezAraruz::UI::CanvasUpdateRegistry::IsQueuedForGraphic(graphic));
    EXPECT_TRUE(graphic->m_VerticesDirty);
    // This frame is the second build since `built` was taken; the count after the culled frame
    // includes it.
    FrameWithCanvasUpdate();

    // A culled graphic keeps its marks and is not rebuilt.
    renderer->set_cull(true);
    graphic->SetVerticesDirty();
    FrameWithCanvasUpdate();
    // Enabling made one build and the resize another. The culled frame added none, so the total
    // stays at built + 2.
    EXPECT_EQ(graphic->m_Rebuilds, built + 2);
    EXPECT_TRUE(graphic->m_VerticesDirty);
    renderer->set_cull(false);
}

TEST_F(GraphicsTest, AMaterialOfItsOwnIsUsedAndNoneFallsBackToTheDefault)
{
    Graphic* graphic = AddScriptTo<Graphic>(NewDrawnObject("Panel", 40, 20));
    ASSERT_NE(graphic, nullptr);
    FrameWithCanvasUpdate();
    // A copy of the default material looks the same but is another object, so the pointer
    // comparisons below can tell the two apart.
    RazezAraruz::Material* own = RazezAraruz::Material::New(Graphic::get_defaultGraphicMaterial());
    ASSERT_NE(own, nullptr);
    graphic->set_material(own);
    EXPECT_TRUE(graphic->m_MaterialDirty);
    // Just the material mark is set. The rebuild count staying at `built` after the next frame
    // rests on this, as that count follows the meshes.
    EXPECT_FALSE(graphic->m_VerticesDirty);
    EXPECT_EQ(graphic->get_material(), own);
    const std::int32_t built = graphic->m_Rebuilds;
    FrameWithCanvasUpdate();
    EXPECT_EQ(graphic->get_canvasRenderer()->GetMaterial(0), own);
    EXPECT_EQ(graphic->m_Rebuilds, built) << "a material change does not re-mesh";
    // Null is not handed on to the caller: get_material answers with the default, and the next
    // frame gives that to the renderer.
    graphic->set_material(nullptr);
    EXPECT_EQ(graphic->get_material(), Graphic::get_defaultGraphicMaterial());
    FrameWithCanvasUpdate();
    EXPECT_EQ(graphic->get_canvasRenderer()->GetMaterial(0), Graphic::get_defaultGraphicMaterial());
    // The copy is destroyed after the frame in which the renderer went back to the default, so the
    // renderer no longer refers to it.
    RazezAraruz::Object::DestroyImmediate(own);
}

// Two colours are involved: the one in the vertices, read with get_color, and the one on the
// renderer. A fade moves the renderer's colour from frame to frame and leaves the vertices alone,
// so it needs no new mesh.
TEST_F(GraphicsTest, CrossFadesAnimateTheRendererColourAndStopOnAnEqualColour)
{
    Graphic* graphic = AddScriptTo<Graphic>(NewDrawnObject("Panel", 40, 20));
    ASSERT_NE(graphic, nullptr);
    RazezAraruz::CanvasRenderer* renderer = graphic->get_canvasRenderer();
    // Gives every channel a known start of 1, from which the fades below can be seen to move or
    // not to move.
    renderer->SetColor(RazezAraruz::Color{1, 1, 1, 1});

    // Neither channel: nothing happens.
    graphic->CrossFadeColor(RazezAraruz::Color{0, 0, 0, 0}, 0.0f, true, false, false);
    // The target had alpha 0, so an alpha still at 1 shows that the call did nothing. The last two
    // flags of CrossFadeColor choose the alpha and the colour channels, and both were false.
    EXPECT_EQ(renderer->GetColor().a, 1.0f);

    graphic->CrossFadeAlpha(0.0f, 0.1f, true);
    // The fade lasts 0.1 seconds, and how many frames that takes depends on the frame time, so the
    // test waits for the end value instead of running a fixed number.
    ASSERT_GT(FramesUntil([&] { return renderer->GetColor().a == 0.0f; }), 0);
    EXPECT_EQ(renderer->GetColor().r, 1.0f) << "an alpha fade keeps the colour channels";
    EXPECT_EQ(graphic->get_color().a, 1.0f) << "the vertex colour is not faded";

    // A long fade stopped by asking for the colour the renderer has.
    graphic->CrossFadeColor(RazezAraruz::Color{0, 0, 1, 0}, 100.0f, true, false, true);
    // Two frames are a tiny part of 100 seconds: red has left 1 and is still far from its target
    // of 0, so the fade is surely running when the next call comes.
    RunFrames(2);
    const RazezAraruz::Color midway = renderer->GetColor();
    EXPECT_LT(midway.r, 1.0f);
    // The target equals the renderer's present colour, so there is nothing to fade, but the
    // running fade must stop as well. If it went on, red would be lower than midway.r after the
    // three frames.
    graphic->CrossFadeColor(midway, 1.0f, true, true, true);
    RunFrames(3);
    EXPECT_EQ(renderer->GetColor().r, midway.r);
    EXPECT_EQ(renderer->GetColor().b, midway.b);
}

// A setter just queues the image, and the canvas update builds it. Several changes between two
// updates therefore cost one rebuild, and the mesh shows the last of them.
TEST_F(GraphicsTest, AColourChangeRedrawsOnceOnTheNextCanvasUpdate)
{
    Image* image = AddScriptTo<Image>(NewDrawnObject("Button", 40, 20));
    ASSERT_NE(image, nullptr);
    FrameWithCanvasUpdate();
    const std::int32_t built = image->m_Rebuilds;
    // How many builds the first frame makes is left open; the later checks count from this value.
    EXPECT_GE(built, 1);
    EXPECT_FALSE(RazezAraruz::UI::CanvasUpdateRegistry::IsQueuedForGraphic(image));

    image->set_color(RazezAraruz::Color{0.0f, 0.0f, 1.0f, 0.5f});
    image->set_color(RazezAraruz::Color{0.0f, 1.0f, 0.0f, 0.5f});
    EXPECT_TRUE(RazezAraruz::UI::CanvasUpdateRegistry::IsQueuedForGraphic(image));
    EXPECT_EQ(image->m_Rebuilds, built);
    FrameWithCanvasUpdate();
    EXPECT_EQ(image->m_Rebuilds, built + 1);
    const std::vector<RazezAraruz::Color32> colors = ReadRenderedMesh(image).colors;
    ASSERT_FALSE(colors.empty());
    const RazezAraruz::Color32 color = colors[0];
    // Green comes from the second colour and blue, which the first one had at 1, is back at 0.
    // Alpha is 0.5 * 255 = 127.5, cut to 127.
    EXPECT_EQ(color.g, 255);
    EXPECT_EQ(color.b, 0);
    EXPECT_EQ(color.a, 127);
    // No change, no rebuild.
    image->set_color(RazezAraruz::Color{0.0f, 1.0f, 0.0f, 0.5f});
    FrameWithCanvasUpdate();
    EXPECT_EQ(image->m_Rebuilds, built + 1);

    // A disabled graphic is not rebuilt.
    image->set_enabled(false);
    image->set_color(RazezAraruz::Color{1.0f, 1.0f, 1.0f, 1.0f});
    FrameWithCanvasUpdate();
    // The new colour differs from the old one, so it is the disabled state that holds the count at
    // built + 1.
    EXPECT_EQ(image->m_Rebuilds, built + 1);
}

// The quad takes its UVs from the rect {x, y, width, height}: the lower left corner is (0.25, 0.5)
// and the upper right (0.25 + 0.5, 0.5 + 0.25) = (0.75, 0.75). Corners 0 and 2 lie opposite each
// other, so these two fix the whole rectangle.
TEST_F(GraphicsTest, ARawImageIsOneQuadOverItsUVRect)
{
    RawImage* raw = AddScriptTo<RawImage>(NewDrawnObject("Photo", 20, 10));
    ASSERT_NE(raw, nullptr);
    raw->set_uvRect(RazezAraruz::Rect{0.25f, 0.5f, 0.5f, 0.25f});
    FrameWithCanvasUpdate();
    const std::vector<RazezAraruz::Vector3> vertices = Vertices(raw);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_FLOAT_EQ(vertices[0].x, -10.0f);
    EXPECT_FLOAT_EQ(vertices[0].y, -5.0f);
    EXPECT_FLOAT_EQ(vertices[2].x, 10.0f);
    EXPECT_FLOAT_EQ(vertices[2].y, 5.0f);
    const std::vector<RazezAraruz::Vector2> uvs = Uvs(raw);
    ASSERT_EQ(uvs.size(), 4u);
    EXPECT_FLOAT_EQ(uvs[0].x, 0.25f);
    EXPECT_FLOAT_EQ(uvs[0].y, 0.5f);
    EXPECT_FLOAT_EQ(uvs[2].x, 0.75f);
    EXPECT_FLOAT_EQ(uvs[2].y, 0.75f);
    // Without a texture the quad draws white.
    EXPECT_EQ(raw->get_mainTexture(), RazezAraruz::Texture2D::get_whiteTexture());

    // No rect transform or no canvas renderer: nothing is built.
    RawImage* loose = AddScriptTo<RawImage>(NewObject("Loose"));
    ASSERT_NE(loose, nullptr);
    FrameWithCanvasUpdate();
    EXPECT_FALSE(ReadRenderedMesh(loose).present);
    // The counter stays at 0, so the rebuild was left out altogether and did not merely produce an
    // empty mesh.
    EXPECT_EQ(loose->m_Rebuilds, 0);
}

TEST_F(GraphicsTest, ReferenceResolutionKeepsEachComponentAwayFromZero)
{
    CanvasScaler* scaler = AddScriptTo<CanvasScaler>(NewObject("Canvas"));
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->get_referenceResolution().x, 800.0f);
    EXPECT_EQ(scaler->get_referenceResolution().y, 600.0f);
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {
        {0.0f, 0.00001f},       {-0.0f, 0.00001f},      {0.000005f, 0.00001f},  {-0.000005f, -0.00001f},
        {0.00001f, 0.00001f},   {-0.00001f, -0.00001f}, {0.0000099f, 0.00001f}, {-0.0000099f, -0.00001f},
        {0.000011f, 0.000011f}, {1920.0f, 1920.0f},     {-3.0f, -3.0f},         {1e-30f, 0.00001f},
    };
    for (const Case& c : cases)
    {
        // For the tiny inputs 1080 - in rounds back to 1080, because floats of that size lie about
        // 0.0001 apart. Here x is under test; the second call swaps the roles and sends the same
        // input through y.
        scaler->set_referenceResolution(RazezAraruz::Vector2{c.in, 1080.0f - c.in});
        EXPECT_EQ(scaler->get_referenceResolution().x, c.out) << c.in;
        scaler->set_referenceResolution(RazezAraruz::Vector2{1080.0f, c.in});
        EXPECT_EQ(scaler->get_referenceResolution().x, 1080.0f);
        EXPECT_EQ(scaler->get_referenceResolution().y, c.out) << c.in;
        // EXPECT_EQ takes 0 and -0 as equal, so the sign is compared on its own.
        EXPECT_FALSE(std::signbit(scaler->get_referenceResolution().y) != std::signbit(c.out)) << c.in;
    }
}

TEST_F(GraphicsTest, OnlyAChangeAsksForARedraw)
{
    using RazezAraruz::UI::CanvasUpdateRegistry;
    RazezAraruz::GameObject* gameObject = NewObject("Icon");
    Image* image = AddScriptTo<Image>(gameObject);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get_color().r, 1.0f);
    EXPECT_EQ(image->get_color().a, 1.0f);
    // Each step starts with nothing queued; the registry's queue tells whether a redraw was asked.
    auto asks = [&](Graphic* graphic, auto change)
    {
        // Takes the graphic out of the queue first. An entry left by the step before would
        // otherwise make an unchanged value look like a request.
        CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(graphic);
        change();
        return CanvasUpdateRegistry::IsQueuedForGraphic(graphic);
    };
    const RazezAraruz::Color orange{1.0f, 0.5f, 0.25f, 1.0f};
    // Each value is set twice: the first call is a change and must queue the graphic, the second
    // repeats the value and must not.
    EXPECT_TRUE(asks(image, [&] { image->set_color(orange); }));
    EXPECT_FALSE(asks(image, [&] { image->set_color(orange); }));
    EXPECT_EQ(image->get_color().g, 0.5f);

    // Two bare managed sprites on which no constructor was run. Going from one to the other still
    // has to count as a change.
    auto* first =
        static_cast<RazezAraruz::Sprite*>(scripting::ObjectNew(RazezAraruz::Sprite::ManagedClass()));
    auto* second =
        static_cast<RazezAraruz::Sprite*>(scripting::ObjectNew(RazezAraruz::Sprite::ManagedClass()));
    EXPECT_TRUE(asks(image, [&] { image->set_sprite(first); }));
    EXPECT_FALSE(asks(image, [&] { image->set_sprite(first); }));
    EXPECT_TRUE(asks(image, [&] { image->set_sprite(second); }));
    EXPECT_EQ(image->get_sprite(), second);

    RawImage* raw = AddScriptTo<RawImage>(NewObject("Photo"));
    ASSERT_NE(raw, nullptr);
    // A live texture: the setter compares engine objects, under which a texture never made equals none.
    auto* texture =
        static_cast<RazezAraruz::Texture2D*>(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
    // Construct gives the managed object its engine texture of 4 by 4. Without it the step from no
    // texture to this one would not count as a change.
    texture->Construct(4, 4);
    EXPECT_TRUE(asks(raw, [&] { raw->set_texture(texture); }));
    EXPECT_FALSE(asks(raw, [&] { raw->set_texture(texture); }));
    EXPECT_TRUE(asks(raw, [&] { raw->set_texture(nullptr); }));
    EXPECT_EQ(raw->get_texture(), nullptr);
    RazezAraruz::Object::DestroyImmediate(texture);

    // A plain transform is not a rect transform.
    EXPECT_EQ(image->get_rectTransform(), nullptr);
}

// The managed group keeps to the engine's limits: alpha is held between 0 and 1, so 1.5 reads back
// as 1 and -0.2 as 0, while 0.3 comes back unchanged.
TEST_F(GraphicsTest, TheGroupWrapperReadsAndWritesTheEnginesValues)
{
    RazezAraruz::GameObject* panel = NewObject("Panel");
    RazezAraruz::CanvasGroup* group = AddGroupTo(panel);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->get_alpha(), 1.0f);
    EXPECT_TRUE(group->get_interactable());
    EXPECT_TRUE(group->get_blocksRaycasts());
    EXPECT_FALSE(group->get_ignoreParentGroups());
    group->set_alpha(1.5f);
    EXPECT_EQ(group->get_alpha(), 1.0f);
    group->set_alpha(-0.2f);
    EXPECT_EQ(group->get_alpha(), 0.0f);
    group->set_alpha(0.3f);
    EXPECT_EQ(group->get_alpha(), 0.3f);
    group->set_interactable(false);
    group->set_blocksRaycasts(false);
    EXPECT_FALSE(group->get_interactable());
    EXPECT_FALSE(group->get_blocksRaycasts());

    // The managed wrapper outlives the engine's group. Reading through it afterwards must raise a
    // managed exception, which CatchManaged hands back so that its class can be compared.
    RazezAraruz::Object::DestroyImmediate(group);
    scripting::Exception* raised = enginetests::CatchManaged([&] { group->get_alpha(); });
    EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.NullReferenceException");
}
} // namespace
} // namespace uitests
