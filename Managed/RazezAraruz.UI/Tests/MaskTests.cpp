// Stencil masks: the stencil variants the mask, its pop draw and the graphics below it draw with at
// depths 0 and 1, the hidden mask graphic, shared variants with counts, `maskable` off, the
// override-sorting stencil root, the image that carries its mask, and the too-deep nesting.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/CanvasSceneTest.h"
#include "Managed/RazezAraruz.UI/Tests/StencilTestShader.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Material;
using RazezAraruz::UI::Image;
using RazezAraruz::UI::Mask;
using RazezAraruz::UI::StencilMaterialCache;
namespace ui = RazezAraruz::UI;

// A managed object can outlive its native side, so a destroyed material still has a non-null
// pointer. The conversion operator tells the two apart, which a plain null check would not.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

// The stencil parameters a material draws with.
struct Stencil
{
    // The expected values in the tests are written by position in this order: reference value,
    // operation, comparison, colour write mask, read mask and write mask.
    int id, op, comp, colorMask, readMask, writeMask;
};

// The material hands every property out as a float. The values are whole numbers up to 255, so the
// cast to int loses nothing.
Stencil StencilOf(Material* material)
{
    auto value = [material](const char* property)
    { return static_cast<int>(material->GetFloat(scripting::StringNew(property))); };
    return Stencil{value(ui::kStencilRefProperty),      value(ui::kStencilOpProperty),
                   value(ui::kStencilCompareProperty),  value(ui::kColorWriteMaskProperty),
                   value(ui::kStencilReadMaskProperty), value(ui::kStencilWriteMaskProperty)};
}

// The assertion returns from this helper only, so the calling test goes on. It is there to keep
// the properties of a missing or destroyed material from being read.
void ExpectStencil(Material* material, Stencil expected, const char* what)
{
    ASSERT_TRUE(Alive(material)) << what;
    const Stencil got = StencilOf(material);
    EXPECT_EQ(got.id, expected.id) << what;
    EXPECT_EQ(got.op, expected.op) << what;
    EXPECT_EQ(got.comp, expected.comp) << what;
    EXPECT_EQ(got.colorMask, expected.colorMask) << what;
    EXPECT_EQ(got.readMask, expected.readMask) << what;
    EXPECT_EQ(got.writeMask, expected.writeMask) << what;
}

// Each test builds its masks from one shared base material. A graphic that no mask affects is
// therefore drawn with that very object, which the tests check by pointer, while a masked one gets
// a variant from the cache.
class MaskTest : public CanvasSceneTest
{
protected:
    void SetUp() override
    {
        CanvasSceneTest::SetUp();
        shader = NewStencilShader();
        base = Material::New(shader);
        base->set_name(scripting::StringNew("Base"));
    }
    // Order matters here. The cache lets go of the variants first, and the frame gives their
    // destruction a chance to finish. Only then do the material and the shader that they were made
    // from go, and the canvas scene last.
    void TearDown() override
    {
        StencilMaterialCache::ClearAll();
        RunFrame();
        RazezAraruz::Object::DestroyImmediate(base);
        RazezAraruz::Object::DestroyImmediate(shader);
        CanvasSceneTest::TearDown();
    }
    // An image of the base material, 100 x 100, on a new object under the parent.
    Image* NewImage(const char* name, RazezAraruz::GameObject* parent)
    {
        RazezAraruz::GameObject* gameObject = NewRect(name, parent, 0.0f, 0.0f, 100.0f);
        EXPECT_NE(gameObject->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
        Image* image = AddScriptTo<Image>(gameObject);
        // A null image is passed on to the test's own assertion and not dereferenced here.
        if (image != nullptr)
            image->set_material(base);
        return image;
    }
    // An image with a mask on a new object.
    Mask* NewMask(const char* name, RazezAraruz::GameObject* parent)
    {
        // The image must be on the object before the mask is added, because the mask works through
        // the graphic beside it.
        Image* image = NewImage(name, parent);
        return image != nullptr ? AddScriptTo<Mask>(image->get_gameObject()) : nullptr;
    }
    // Reads what the renderer was last given, not what the graphic is set to. After a change it is
    // out of date until Frame() has run.
    static Material* Drawn(ui::Graphic* graphic) { return graphic->get_canvasRenderer()->GetMaterial(0); }
    // The renderer gives only an instance ID for its pop material, so the managed object is found
    // by searching the cache for that ID. A pop material that is not a cached variant gives null,
    // which ExpectStencil reports as a failure.
    static Material* PopDrawn(Mask* mask)
    {
        // Mind the case: UI::CanvasRenderer is the native class behind the managed component,
        // while ui:: is the alias of the managed namespace.
        auto* native = static_cast<UI::CanvasRenderer*>(
            NativePtrFromManagedObject(mask->get_graphic()->get_canvasRenderer()));
        const std::int32_t id = native->GetPopMaterialID(0);
        for (std::int32_t i = 0; i < StencilMaterialCache::Entries()->GetCount(); ++i)
            if (Material* custom = StencilMaterialCache::Entries()->GetItem(i)->customMat;
                custom->GetInstanceID() == id)
                return custom;
        return nullptr;
    }
    static bool HasPop(Mask* mask)
    {
        return static_cast<UI::CanvasRenderer*>(
                   NativePtrFromManagedObject(mask->get_graphic()->get_canvasRenderer()))
            ->GetHasPopInstruction();
    }

    RazezAraruz::Shader* shader = nullptr;
    Material* base = nullptr;
};

// Each depth owns one bit. The outer mask uses reference 1; the inner one uses 1 + 2 = 3, reads
// only the bit below it (read mask 1) and may write both (write mask 3). Graphics compare against
// all the bits of the masks above them and have write mask 0, so they leave the stencil alone.
TEST_F(MaskTest, OneMaskAndNestedMasksGiveTheirStencilVariants)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    Mask* outer = NewMask("Outer", canvas);
    ASSERT_NE(outer, nullptr);
    Image* child = NewImage("Child", outer->get_gameObject());
    ASSERT_NE(child, nullptr);
    Frame();

    ExpectStencil(Drawn(outer->get_graphic()), Stencil{1, 2, 8, 15, 255, 255}, "outer mask");
    ExpectStencil(PopDrawn(outer), Stencil{1, 1, 8, 0, 255, 255}, "outer unmask");
    ExpectStencil(Drawn(child), Stencil{1, 0, 3, 15, 1, 0}, "image below one mask");
    EXPECT_TRUE(HasPop(outer));

    // A mask inside the first one (depth 1) and a graphic inside both.
    Mask* inner = NewMask("Inner", outer->get_gameObject());
    ASSERT_NE(inner, nullptr);
    Image* deep = NewImage("Deep", inner->get_gameObject());
    ASSERT_NE(deep, nullptr);
    Frame();
    ExpectStencil(Drawn(inner->get_graphic()), Stencil{3, 2, 3, 15, 1, 3}, "inner mask");
    // The inner pop has the reference 1, not 3, with the same operation and write mask as its
    // mask. This takes the buffer back to the outer mask's level, so that siblings drawn later
    // still see the outer mask.
    ExpectStencil(PopDrawn(inner), Stencil{1, 2, 3, 0, 1, 3}, "inner unmask");
    ExpectStencil(Drawn(deep), Stencil{3, 0, 3, 15, 3, 0}, "image below both");
    EXPECT_EQ(deep->get_stencilValue(), 2);
    ExpectStencil(Drawn(child), Stencil{1, 0, 3, 15, 1, 0}, "the first image is unchanged");

    // Disabling the outer mask: everything below counts one mask less.
    outer->set_enabled(false);
    Frame();
    EXPECT_EQ(Drawn(outer->get_graphic()), base);
    EXPECT_FALSE(HasPop(outer));
    EXPECT_EQ(Drawn(child), base);
    ExpectStencil(Drawn(inner->get_graphic()), Stencil{1, 2, 8, 15, 255, 255}, "inner mask now outermost");
    ExpectStencil(Drawn(deep), Stencil{1, 0, 3, 15, 1, 0}, "image below the inner mask only");
}

// Hiding changes the colour write mask from 15 to 0 and nothing else. Dropping the draw altogether
// would leave no stencil for the children to test against.
TEST_F(MaskTest, AHiddenMaskGraphicStillWritesTheStencil)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    Mask* mask = NewMask("Mask", canvas);
    ASSERT_NE(mask, nullptr);
    mask->set_showMaskGraphic(false);
    Frame();
    ExpectStencil(Drawn(mask->get_graphic()), Stencil{1, 2, 8, 0, 255, 255}, "hidden mask");
    mask->set_showMaskGraphic(true);
    Frame();
    ExpectStencil(Drawn(mask->get_graphic()), Stencil{1, 2, 8, 15, 255, 255}, "shown again");
}

// Each user of a variant holds one count on its cache entry. Two images with the same material at
// the same depth must end up with one material and a count of 2, not two equal copies.
TEST_F(MaskTest, GraphicsOfOneMaterialUnderOneMaskShareACountedVariant)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    Mask* mask = NewMask("Mask", canvas);
    ASSERT_NE(mask, nullptr);
    Image* first = NewImage("First", mask->get_gameObject());
    Image* second = NewImage("Second", mask->get_gameObject());
    ASSERT_TRUE(first && second);
    Frame();
    Material* shared = Drawn(first);
    ASSERT_TRUE(Alive(shared));
    EXPECT_NE(shared, base);
    EXPECT_EQ(Drawn(second), shared);
    // Looks an entry up by its material, because the mask's own variant and its pop variant sit in
    // the same list and the position says nothing. Only pointers are compared, so it also works
    // for a material that has been released.
    auto entryOf = [](Material* material) -> ui::StencilEntry*
    {
        for (std::int32_t i = 0; i < StencilMaterialCache::Entries()->GetCount(); ++i)
            if (StencilMaterialCache::Entries()->GetItem(i)->customMat == material)
                return StencilMaterialCache::Entries()->GetItem(i);
        return nullptr;
    };
    ASSERT_NE(entryOf(shared), nullptr);
    EXPECT_EQ(entryOf(shared)->count, 2);

    first->set_enabled(false);
    Frame();
    EXPECT_TRUE(Alive(shared));
    ASSERT_NE(entryOf(shared), nullptr);
    EXPECT_EQ(entryOf(shared)->count, 1);
    second->set_enabled(false);
    // Checked before the frame on purpose: the last release removes the entry at once, while the
    // material is only expected to be gone after the next frame.
    EXPECT_EQ(entryOf(shared), nullptr);
    Frame();
    EXPECT_FALSE(Alive(shared)) << "the last release destroys the variant";
}

// Two separate ways to reach depth 0 below an active mask. In both, the graphic must get the base
// material itself, since a variant for no masks would only split batches and fill the cache.
TEST_F(MaskTest, NonMaskableGraphicsAndOverrideSortingRootsAreNotMasked)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    Mask* mask = NewMask("Mask", canvas);
    ASSERT_NE(mask, nullptr);
    Image* plain = NewImage("Plain", mask->get_gameObject());
    ASSERT_NE(plain, nullptr);
    plain->set_maskable(false);
    // An override-sorting canvas below the mask is the stencil root of what lies inside it.
    RazezAraruz::GameObject* sorted = NewCanvas("Sorted", mask->get_gameObject());
    // Without the override the nested canvas would not stop the count of masks, and the image
    // inside would have a stencil value of 1.
    sorted->GetComponent<RazezAraruz::Canvas>()->set_overrideSorting(true);
    Image* inside = NewImage("Inside", sorted);
    ASSERT_NE(inside, nullptr);
    Frame();
    EXPECT_EQ(plain->get_stencilValue(), 0);
    EXPECT_EQ(Drawn(plain), base);
    EXPECT_EQ(inside->get_stencilValue(), 0);
    EXPECT_EQ(Drawn(inside), base);

    plain->set_maskable(true);
    Frame();
    EXPECT_EQ(plain->get_stencilValue(), 1);
    ExpectStencil(Drawn(plain), Stencil{1, 0, 3, 15, 1, 0}, "maskable again");
}

// The stencil value still counts the outer mask, but applying it as well as the mask would change
// the material twice. While the mask is active its values, with reference 3, win; once it is
// disabled the image falls back to the ordinary variant with reference 1.
TEST_F(MaskTest, AGraphicCarryingAnActiveMaskDrawsWithTheMasksMaterial)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    Mask* outer = NewMask("Outer", canvas);
    ASSERT_NE(outer, nullptr);
    Mask* inner = NewMask("Inner", outer->get_gameObject());
    ASSERT_NE(inner, nullptr);
    Frame();
    // Below one mask, yet no stencil-testing variant of its own: the mask's material draws it.
    EXPECT_EQ(static_cast<ui::MaskableGraphic*>(inner->get_graphic())->get_stencilValue(), 1);
    ExpectStencil(Drawn(inner->get_graphic()), Stencil{3, 2, 3, 15, 1, 3}, "the mask's own material");
    inner->set_enabled(false);
    Frame();
    ExpectStencil(Drawn(inner->get_graphic()), Stencil{1, 0, 3, 15, 1, 0}, "a plain masked image again");
}

TEST_F(MaskTest, AMaskNestedEightDeepLogsAndDoesNotMask)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    std::vector<Mask*> masks;
    RazezAraruz::GameObject* parent = canvas;
    for (int depth = 0; depth <= 8; ++depth)
    {
        // The string has to be a named local, as NewMask gets a pointer into it.
        const std::string name = "Mask" + std::to_string(depth);
        Mask* mask = NewMask(name.c_str(), parent);
        ASSERT_NE(mask, nullptr);
        masks.push_back(mask);
        // Each mask becomes the parent of the next, so masks[i] sits at depth i while all of them
        // are enabled.
        parent = mask->get_gameObject();
    }
    Image* leaf = NewImage("Leaf", parent);
    ASSERT_NE(leaf, nullptr);
    auto popCount = [](Mask* mask)
    {
        return static_cast<UI::CanvasRenderer*>(
                   NativePtrFromManagedObject(mask->get_graphic()->get_canvasRenderer()))
            ->GetPopMaterialCount();
    };
    // First with the outermost mask off: the last one is at depth 7 and has its pop draw.
    masks[0]->set_enabled(false);
    Frame();
    EXPECT_EQ(popCount(masks[8]), 1);
    masks[0]->set_enabled(true);
    // Capturing starts only now, so the single message must come from the frame in which the ninth
    // mask reaches depth 8.
    LogCapture log;
    Frame();
    EXPECT_EQ(log.Count(ui::kMaskNestedTooDeepMessage), 1u);
    // Depth 7 owns bit 128. The masks above it fill the bits up to 127, so the read mask is 127
    // and the reference 127 + 128 = 255. A depth of 8 would need 256, which no longer fits in
    // eight bits.
    ExpectStencil(Drawn(masks[7]->get_graphic()), Stencil{255, 2, 3, 15, 127, 255}, "depth 7");
    EXPECT_EQ(Drawn(masks[8]->get_graphic()), base) << "the ninth mask does not mask";
    EXPECT_EQ(popCount(masks[8]), 0) << "nor does it draw its old pop";
    // The graphics below still count it.
    EXPECT_EQ(leaf->get_stencilValue(), 9);
    EXPECT_NE(Drawn(leaf), base);
}

// When the shader lacks the properties, the material comes back unchanged and no cache entry is
// made, so there is nothing to release later.
TEST_F(MaskTest, AMaterialWithoutStencilPropertiesDrawsUnmaskedWithAWarning)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    Mask* mask = NewMask("Mask", canvas);
    ASSERT_NE(mask, nullptr);
    Image* child = NewImage("Child", mask->get_gameObject());
    ASSERT_NE(child, nullptr);
    // The default material of a test has the error shader: no stencil properties.
    mask->get_graphic()->set_material(nullptr);
    child->set_material(nullptr);
    LogCapture log;
    Frame();
    Material* plain = ui::Graphic::get_defaultGraphicMaterial();
    EXPECT_EQ(Drawn(mask->get_graphic()), plain);
    EXPECT_EQ(Drawn(child), plain);
    EXPECT_EQ(log.Count(ui::kStencilMissingPropertyMiddle), 3u) << "the mask, its pop draw and the child";
    EXPECT_EQ(StencilMaterialCache::Entries()->GetCount(), 0);
    auto* native = static_cast<UI::CanvasRenderer*>(
        NativePtrFromManagedObject(mask->get_graphic()->get_canvasRenderer()));
    // A pop draw with the unchanged material would paint the graphic a second time over its
    // children, so the mask must have none at all.
    EXPECT_EQ(native->GetPopMaterialCount(), 0) << "no second draw of the mask's graphic";
}

TEST_F(MaskTest, RaycastsBelowAMaskMissOutsideItsRect)
{
    RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
    Mask* mask = NewMask("Mask", canvas);
    ASSERT_NE(mask, nullptr);
    Image* child = NewImage("Child", mask->get_gameObject());
    ASSERT_NE(child, nullptr);
    // The image is made larger than the mask's 100, so that a point can lie outside the mask and
    // still be on the image.
    static_cast<RazezAraruz::RectTransform*>(child->get_transform())
        ->set_sizeDelta(RazezAraruz::Vector2{300.0f, 300.0f});
    RazezAraruz::Vector2 inside, outside;
    PointsAround(mask->get_gameObject(), inside, outside);
    EXPECT_TRUE(child->Raycast(inside, nullptr));
    EXPECT_FALSE(child->Raycast(outside, nullptr)) << "outside the mask, inside the image";
    // The control for the miss above: the same point hits once the mask is off, so the mask caused
    // the miss and not the image's own rect.
    mask->set_enabled(false);
    EXPECT_TRUE(child->Raycast(outside, nullptr)) << "a disabled mask lets every raycast through";
}

// The mask, its variants and the cull event's first use before the first test's memory baseline.
class MaskWarmUp : public WarmUpRun<CanvasSceneTest>
{
protected:
    // Builds its scene by hand because the helpers of MaskTest belong to another fixture.
    void Exercise() override
    {
        RazezAraruz::Shader* shader = NewStencilShader();
        Material* base = Material::New(shader);
        RazezAraruz::GameObject* canvas = NewCanvas("Canvas");
        RazezAraruz::GameObject* maskObject = NewRect("Mask", canvas, 0.0f, 0.0f, 100.0f);
        RazezAraruz::GameObject* child = NewRect("Child", maskObject, 0.0f, 0.0f, 50.0f);
        maskObject->AddComponent<RazezAraruz::CanvasRenderer>();
        child->AddComponent<RazezAraruz::CanvasRenderer>();
        Image* maskImage = AddScriptTo<Image>(maskObject);
        Image* image = AddScriptTo<Image>(child);
        AddScriptTo<Mask>(maskObject);
        AddScriptTo<ui::RectMask2D>(maskObject);
        if (maskImage == nullptr || image == nullptr)
            return;
        maskImage->set_material(base);
        image->set_material(base);
        Frame();
        Frame();
        // Moves the child, 50 wide, far outside the 100 wide rect mask, so that the next frame
        // culls it and the cull event is used.
        child->get_transform()->set_localPosition(RazezAraruz::Vector3{1000.0f, 0.0f, 0.0f});
        Frame();
        // The canvas goes first so that its graphics give up their variants; the rest follows the
        // same order as the fixture's TearDown.
        RazezAraruz::Object::DestroyImmediate(canvas);
        StencilMaterialCache::ClearAll();
        RunFrame();
        RazezAraruz::Object::DestroyImmediate(base);
        RazezAraruz::Object::DestroyImmediate(shader);
    }
};

void RunMaskWarmUp()
{
    MaskWarmUp warm;
    warm.Run();
}
// The initialiser is what counts: it registers the warm-up during static initialisation, before
// any test runs.
const bool g_MaskWarmUpAdded = enginetests::AddTestWarmUp(&RunMaskWarmUp);
} // namespace
} // namespace uitests
