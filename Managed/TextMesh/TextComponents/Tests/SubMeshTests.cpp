// The texts' sub-meshes: creation (name, parent, placement, layer and sorting copied; the UI one
// filling its owner's rectangle with the owner's pivot), the material set and the private copy made
// once, the fallback swap that releases the previous material exactly once, enabling, disabling and
// destroying; for the UI sub-mesh also its masking answers, culling ignored by the owner's
// m_IgnoreMaskCulling, the material pushed at once and again at the pre-render stage, and the
// package's rebuild queue it leaves when disabled.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Materials/MaterialManager.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/Materials/Tests/TextMaterialTestSupport.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/Tests/TextComponentTestFixture.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/UpdateQueues.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/VirtualDispatch.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::GameObject;
using RazezAraruz::Material;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using TextMesh::MaterialReference;
using TextMesh::TMP_MaterialManager;
using TextMesh::TMP_SubMesh;
using TextMesh::TMP_SubMeshUI;
using TextMesh::TMP_UIText;
using TextMesh::TMP_WorldText;
namespace tm = TextMesh;

// Checks how the sub-meshes of world and UI texts take a material, hand it to their renderer and
// give it up again. The fixture wraps a material in a reference, creates the sub-mesh on a fresh
// owner text and lets the test call its setters. Results are read from the renderer, from the
// dirty flags on the owner and from the material manager's reference counts. Those counts and the
// rebuild queues are shared beyond a single sub-mesh, so the order of taking, releasing and
// cleaning up matters. A warm-up goes through both kinds beforehand to create what stays for the
// process.
class SubMeshTest : public TextComponentTest
{
protected:
    // Fields not set here are zero from the empty braces. The reference is returned by value, so a
    // test can change its copy, as the layer test does with isDefaultMaterial.
    static MaterialReference Reference(Material* material, std::int32_t index = 1)
    {
        MaterialReference reference{};
        reference.index = index;
        reference.material = material;
        reference.isDefaultMaterial = true;
        return reference;
    }
    // A sub-mesh drawing `material` on a new text (its owner in m_OwnerText); null with a failure.
    TMP_SubMesh* NewWorldSubMesh(Material* material)
    {
        TMP_WorldText* owner = NewWorldText();
        TMP_SubMesh* subMesh = owner != nullptr ? TMP_SubMesh::Create(owner, Reference(material)) : nullptr;
        // A fatal assertion cannot be used in a function that returns a value. The failure is only
        // recorded here, and callers stop on null with their own ASSERT_NE.
        EXPECT_NE(subMesh, nullptr);
        return subMesh;
    }
    // The parent is where the owner text goes, not the sub-mesh, which becomes a child of its
    // owner.
    TMP_SubMeshUI* NewUISubMesh(Material* material, GameObject* parent = nullptr)
    {
        TMP_UIText* owner = NewUIText(parent);
        TMP_SubMeshUI* subMesh =
            owner != nullptr ? TMP_SubMeshUI::Create(owner, Reference(material)) : nullptr;
        EXPECT_NE(subMesh, nullptr);
        return subMesh;
    }
    // Creating a sub-mesh or changing its material can raise these flags. Tests clear them right
    // before the call they examine, so that a raised flag can only come from that call.
    static void ClearOwnerFlags(tm::TMP_TextBase* owner)
    {
        owner->m_PropertiesChanged = owner->m_ParseRequired = false;
    }
    // A fallback record of the material manager (a plain copy of `target`), counted from 0.
    Material* NewFallback(const char* name)
    {
        // Fetching the record takes no reference. Until a sub-mesh or the test adds one, a
        // clean-up of the fallback materials may destroy it.
        Material* fallback =
            TMP_MaterialManager::GetFallbackMaterial(TextMaterial("Source"), TextMaterial(name));
        Track(fallback);
        return fallback;
    }
    // The fallback swap of either sub-mesh: the new material is referenced once and the previous one
    // released once (each survives a clean-up exactly as long as the one extra reference here holds).
    template <class SubMesh>
    void ExpectFallbackSwapCountsOnce(SubMesh* subMesh)
    {
        Material* first = NewFallback("First");
        Material* second = NewFallback("Second");
        // The first material's count goes 1 here, 2 when the sub-mesh takes it, still 2 when it is
        // set again, and 1 once the second replaces it. A swap that released twice would reach 0
        // and lose the material in the clean-up that follows.
        TMP_MaterialManager::AddFallbackMaterialReference(first); // the test's own reference
        subMesh->set_fallbackMaterial(first);
        EXPECT_EQ(subMesh->get_fallbackMaterial(), first);
        EXPECT_EQ(subMesh->get_sharedMaterial(), first);
        subMesh->set_fallbackMaterial(first); // the held one: nothing
        subMesh->set_fallbackMaterial(second);
        EXPECT_EQ(subMesh->get_sharedMaterial(), second);
        TMP_MaterialManager::CleanupFallbackMaterials();
        EXPECT_TRUE(Alive(first)) << "released once: the test's reference remains";
        // This takes the count from 1 to 0. Had setting the same material twice added a reference,
        // one would be left and the material would outlive the next clean-up.
        TMP_MaterialManager::ReleaseFallbackMaterial(first);
        TMP_MaterialManager::CleanupFallbackMaterials();
        EXPECT_FALSE(Alive(first)) << "the last reference gone";

        // Disabling releases the held one once: the sub-mesh's was its only reference.
        subMesh->set_enabled(false);
        EXPECT_EQ(subMesh->get_fallbackMaterial(), nullptr);
        // Releasing only lowers the count, and the clean-up is what destroys materials at 0. If
        // the second material had been referenced twice, it would still be alive after this.
        TMP_MaterialManager::CleanupFallbackMaterials();
        EXPECT_FALSE(Alive(second)) << "referenced once, released once";
    }
};

// What both sub-meshes set up on first use (classes, attribute lookups, the material manager's
// registries) stays for the process.
class SubMeshWarmUp : public enginetests::WarmUpRun<SubMeshTest>
{
protected:
    void Exercise() override
    {
        // UpdateGeometry on a UI sub-mesh logs a message, which the capture takes in during the
        // warm-up.
        LogCapture quiet;
        TMP_SubMesh* world = TMP_SubMesh::Create(NewWorldText(), Reference(TextMaterial("Warm")));
        world->set_fallbackMaterial(NewFallback("Warm fallback"));
        Track(world->get_material());
        // One mask above the text gives a stencil value other than 0, so that get_renderMaterial
        // goes through the stencil materials as well.
        TMP_SubMeshUI* ui =
            TMP_SubMeshUI::Create(NewUIText(NewCanvasWithMasks(1)), Reference(TextMaterial("Warm")));
        ui->get_renderMaterial();
        ui->set_fallbackMaterial(NewFallback("Warm fallback"));
        Track(ui->get_material());
        ui->UpdateGeometry();
        scripting::VirtualsOf<RazezAraruz::UI::ClippableVirtuals>(ui).Cull(ui, RazezAraruz::Rect{}, false);
        // Registering creates the entry that disabling then has to remove, so the warm-up covers
        // both and leaves nothing waiting in the queue.
        tm::TMP_UpdateRegistry::RegisterForGraphicRebuild(ui);
        ui->set_enabled(false);
    }
};
void RunSubMeshWarmUp()
{
    SubMeshWarmUp warm;
    warm.Run();
}
// The initializer of this constant is what registers the warm-up while the program starts, before
// the tests run. The value itself is not read.
const bool g_SubMeshWarmUpAdded = enginetests::AddTestWarmUp(&RunSubMeshWarmUp);

// Both texts start with eight empty slots of their own sub-mesh kind.
TEST_F(SubMeshTest, TextsStartWithEightEmptySubMeshSlots)
{
    TMP_WorldText* world = NewWorldText();
    TMP_UIText* ui = NewUIText();
    ASSERT_TRUE(world != nullptr && ui != nullptr);
    struct Case
    {
        scripting::Array* slots;
        scripting::ClassRecord* element;
    };
    // The element class is compared as well as the length, because an array of the other sub-mesh
    // kind would also have eight empty slots.
    const Case cases[] = {{world->m_SubMeshes, TMP_SubMesh::ManagedClass()},
                          {ui->m_SubMeshes, TMP_SubMeshUI::ManagedClass()}};
    for (const Case& c : cases)
    {
        ASSERT_NE(c.slots, nullptr);
        EXPECT_EQ(scripting::ArrayLength(c.slots), 8u);
        EXPECT_EQ(scripting::ClassGetElementClass(scripting::ObjectGetClass(c.slots)), c.element);
        for (std::size_t i = 0; i < scripting::ArrayLength(c.slots); ++i)
            EXPECT_EQ(scripting::ArrayGetReference(c.slots, i), nullptr) << i;
    }
}

// ---- TMP_SubMesh ----

TEST_F(SubMeshTest, AWorldSubMeshIsAChildOnTheOwnersLayerAndSorting)
{
    struct Case
    {
        std::int32_t layer, sortingOrder;
    };
    const Case cases[] = {{0, 0}, {5, 3}, {31, -7}};
    for (const Case& c : cases)
    {
        TMP_WorldText* owner = NewWorldText(c.layer, c.sortingOrder);
        ASSERT_NE(owner, nullptr);
        // Set before creation, since the padding is worked out while the sub-mesh is being
        // created. The expected value below is computed with the same flag as true.
        owner->m_ExtraPadding = true;
        Material* material = TextMaterial("Serif");
        MaterialReference reference = Reference(material);
        // False for layer 5 alone, so that both values are seen to be carried over from the
        // reference.
        reference.isDefaultMaterial = c.layer != 5;
        TMP_SubMesh* subMesh = TMP_SubMesh::Create(owner, reference);
        ASSERT_NE(subMesh, nullptr);
        GameObject* object = subMesh->get_gameObject();
        EXPECT_EQ(Utf8(object->get_name()), "Sub-mesh [Serif]");
        RazezAraruz::Transform* transform = object->get_transform();
        EXPECT_EQ(transform->get_parent(), owner->get_transform());
        const Vector3 position = transform->get_localPosition();
        const Vector3 scale = transform->get_localScale();
        // Comparing all six numbers as one vector makes a failure print the position and the scale
        // together.
        EXPECT_EQ((std::vector<float>{position.x, position.y, position.z, scale.x, scale.y, scale.z}),
                  (std::vector<float>{0, 0, 0, 1, 1, 1}));
        EXPECT_EQ(object->get_layer(), c.layer);
        ASSERT_TRUE(Alive(subMesh->get_renderer()));
        EXPECT_EQ(subMesh->get_renderer()->get_sortingOrder(), c.sortingOrder);
        EXPECT_EQ(subMesh->get_renderer()->get_sharedMaterial(), material) << "pushed at creation";
        EXPECT_TRUE(Alive(subMesh->m_MeshFilter));
        EXPECT_EQ(subMesh->m_OwnerText, owner);
        EXPECT_EQ(subMesh->get_isDefaultMaterial(), c.layer != 5);
        EXPECT_EQ(subMesh->get_padding(), tm::TMP_ShaderUtilities::GetMaterialPadding(material, true, false));
        // No collider until one is asked for: fitting makes none.
        subMesh->FitCollider(4);
        EXPECT_EQ(subMesh->m_Collider, nullptr);
        EXPECT_EQ(object->GetComponent<RazezAraruz::BoxCollider>(), nullptr);
    }
}

TEST_F(SubMeshTest, AWorldSubMeshMaterialSetChangesOnlyForAnotherMaterial)
{
    Material* drawn = TextMaterial("Drawn");
    TMP_SubMesh* subMesh = NewWorldSubMesh(drawn);
    ASSERT_NE(subMesh, nullptr);
    TMP_WorldText* owner = subMesh->m_OwnerText;
    struct Case
    {
        bool same;
    };
    // The unchanged material comes first, while the sub-mesh still draws the one it was created
    // with. The second round then replaces it.
    for (const Case c : {Case{true}, Case{false}})
    {
        Material* value = c.same ? subMesh->get_sharedMaterial() : TextMaterial("Other");
        ClearOwnerFlags(owner);
        // A value to look for afterwards: if -1 is still there, the setter did not recompute the
        // padding.
        subMesh->set_padding(-1.0f);
        subMesh->set_material(value);
        EXPECT_EQ(subMesh->get_sharedMaterial(), value);
        EXPECT_EQ(subMesh->get_padding() == -1.0f, c.same) << "padding recomputed only for a change";
        EXPECT_EQ(owner->m_PropertiesChanged, !c.same);
        EXPECT_EQ(owner->m_ParseRequired, !c.same) << "the owner's setter asks for a conversion";
        EXPECT_EQ(subMesh->get_renderer()->get_sharedMaterial(), value);
        if (!c.same)
        {
            // set_material takes the given material as the sub-mesh's own instance, whereas
            // set_sharedMaterial leaves get_material to make a copy.
            EXPECT_EQ(subMesh->m_MaterialInstance, value);
        }
    }
    // A disabled sub-mesh leaves its owner alone.
    subMesh->set_enabled(false);
    // Cleared after disabling, so that whatever disabling does to the owner is not counted. The
    // material set next is a new one, which on an enabled sub-mesh raises the flag, as the second
    // round above showed.
    ClearOwnerFlags(owner);
    subMesh->set_material(TextMaterial("Third"));
    EXPECT_FALSE(owner->m_PropertiesChanged);
}

TEST_F(SubMeshTest, AWorldSubMeshMakesItsPrivateCopyOncePerMaterial)
{
    Material* shared = TextMaterial("Face");
    // Switched on before the copy exists, to show that the copy takes over the keywords and not
    // only the name and shader.
    shared->EnableKeyword(scripting::StringNew("OUTLINE_ON"));
    TMP_SubMesh* subMesh = NewWorldSubMesh(shared);
    ASSERT_NE(subMesh, nullptr);

    Material* copy = subMesh->get_material();
    ASSERT_TRUE(Alive(copy));
    // The private copy is a new object made by the getter, so the test has to register it itself,
    // as it does for the second copy below.
    Track(copy);
    EXPECT_NE(copy, shared);
    EXPECT_EQ(Utf8(copy->get_name()), "Face (Instance)");
    scripting::Array* keywords = copy->get_shaderKeywords();
    ASSERT_EQ(scripting::ArrayLength(keywords), 1u);
    EXPECT_EQ(Utf8(static_cast<scripting::String*>(scripting::ArrayGetReference(keywords, 0))), "OUTLINE_ON");
    EXPECT_EQ(subMesh->get_sharedMaterial(), copy);
    EXPECT_EQ(subMesh->get_renderer()->get_sharedMaterial(), copy);
    EXPECT_EQ(subMesh->get_material(), copy) << "asked again: the same copy";

    Material* other = TextMaterial("Other");
    // A private copy belongs to the material it was made from. Sharing another one puts it aside,
    // and the next get_material copies the new material, as the name "Other (Instance)" shows.
    subMesh->set_sharedMaterial(other);
    Material* second = subMesh->get_material();
    Track(second);
    EXPECT_NE(second, copy);
    EXPECT_EQ(Utf8(second->get_name()), "Other (Instance)");
    EXPECT_EQ(subMesh->m_MaterialInstance, second);
}

TEST_F(SubMeshTest, AWorldSubMeshFallbackSwapCountsOnce)
{
    TMP_SubMesh* subMesh = NewWorldSubMesh(TextMaterial("Drawn"));
    ASSERT_NE(subMesh, nullptr);
    ExpectFallbackSwapCountsOnce(subMesh);
}

TEST_F(SubMeshTest, AWorldSubMeshShowsItsMeshWhileEnabled)
{
    Material* material = TextMaterial("Drawn");
    TMP_SubMesh* subMesh = NewWorldSubMesh(material);
    ASSERT_NE(subMesh, nullptr);
    // Enabled before its material arrived: enabling again sets the material's clip rectangle.
    subMesh->set_enabled(false);
    // While disabled, the sub-mesh leaves its mesh filter empty. Enabling puts the mesh back, and
    // it is the same one that get_mesh returns.
    EXPECT_EQ(subMesh->get_meshFilter()->get_sharedMesh(), nullptr);
    subMesh->set_enabled(true);
    RazezAraruz::Mesh* mesh = subMesh->get_mesh();
    ASSERT_TRUE(Alive(mesh));
    EXPECT_EQ(static_cast<std::int32_t>(mesh->get_hideFlags()), 61);
    EXPECT_EQ(subMesh->get_meshFilter()->get_sharedMesh(), mesh);
    EXPECT_EQ(subMesh->get_mesh(), mesh) << "made once";
    const Vector4 clip = material->GetVector(scripting::StringNew(tm::kClipRectPropertyName));
    EXPECT_EQ((std::vector<float>{clip.x, clip.y, clip.z, clip.w}),
              (std::vector<float>{-32767, -32767, 32767, 32767}));

    // DestroyImmediate has done its work when it returns, so the kept pointer can be tested on the
    // next line.
    RazezAraruz::Object::DestroyImmediate(subMesh->get_gameObject());
    EXPECT_FALSE(Alive(mesh)) << "destroyed with the sub-mesh";
}

// ---- TMP_SubMeshUI ----

// The UI sub-mesh's tests.
class SubMeshUITest : public SubMeshTest
{
};

TEST_F(SubMeshUITest, AUISubMeshFillsItsOwnerWithTheOwnersPivotAndLayer)
{
    struct Case
    {
        std::int32_t layer;
        Vector2 pivot;
    };
    // Apart from the first, the pivots have different x and y, so swapped axes would be noticed.
    const Case cases[] = {{0, {0.5f, 0.5f}}, {5, {0.0f, 1.0f}}, {12, {0.25f, 0.75f}}};
    for (const Case& c : cases)
    {
        TMP_UIText* owner = NewUIText(nullptr, c.layer);
        ASSERT_NE(owner, nullptr);
        owner->get_rectTransform()->set_pivot(c.pivot);
        Material* material = TextMaterial("Sprites");
        // Index 3 instead of the helper's default 1, so that the material index checked below must
        // have come from the reference.
        TMP_SubMeshUI* subMesh = TMP_SubMeshUI::Create(owner, Reference(material, 3));
        ASSERT_NE(subMesh, nullptr);
        GameObject* object = subMesh->get_gameObject();
        EXPECT_EQ(Utf8(object->get_name()), "UI sub-mesh [Sprites]");
        EXPECT_EQ(object->get_transform()->get_parent(), owner->get_transform());
        EXPECT_EQ(object->get_layer(), c.layer);
        RazezAraruz::RectTransform* rect = subMesh->get_rectTransform();
        ASSERT_NE(rect, nullptr);
        const Vector2 values[] = {rect->get_anchorMin(), rect->get_anchorMax(), rect->get_sizeDelta(),
                                  rect->get_pivot()};
        // Anchors at (0,0) and (1,1) with a size delta of 0 stretch the rectangle over the whole
        // of its parent, whatever size the owner has.
        const Vector2 expected[] = {{0, 0}, {1, 1}, {0, 0}, c.pivot};
        // Exact comparison is fine here, because these values are copied and not calculated.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(values[i].x == expected[i].x && values[i].y == expected[i].y) << "value " << i;
        ASSERT_TRUE(Alive(subMesh->get_canvasRenderer())) << "the graphic brings its canvas renderer";
        EXPECT_EQ(subMesh->m_MaterialIndex, 3);
        EXPECT_EQ(subMesh->m_Material, material);
        EXPECT_EQ(subMesh->get_sharedMaterial(), material);
        EXPECT_EQ(subMesh->get_canvasRenderer()->GetMaterial(0), material) << "pushed at creation";

        // The owner's pivot followed when asked.
        owner->get_rectTransform()->set_pivot(Vector2{0.9f, 0.1f});
        // The pivot was copied at creation. After the owner's pivot changes, this call brings the
        // copy up to date.
        subMesh->SyncPivot();
        EXPECT_EQ(rect->get_pivot().x, 0.9f);
        EXPECT_EQ(rect->get_pivot().y, 0.1f);
    }
}

TEST_F(SubMeshUITest, AUISubMeshAnswersTheMaskingWithTheManagersStencilMaterial)
{
    struct Case
    {
        std::int32_t masks;
        std::int32_t stencilId;
    };
    // The stencil value has one low bit set for each mask above the text: none gives 0, one gives
    // 1, and two give 1 + 2 = 3.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}})
    {
        GameObject* canvas = NewCanvasWithMasks(c.masks);
        GameObject* root = canvas;
        // NewCanvasWithMasks may return an object deep in the hierarchy, so the loop climbs to the
        // topmost parent. Destroying that at the end of the round removes the canvas, its masks
        // and the text together.
        while (root->get_transform()->get_parent() != nullptr)
            root = root->get_transform()->get_parent()->get_gameObject();
        TMP_UIText* owner = NewUIText(canvas);
        ASSERT_NE(owner, nullptr);
        Material* material = TextMaterial("Drawn");
        TMP_SubMeshUI* subMesh = TMP_SubMeshUI::Create(owner, Reference(material));
        ASSERT_NE(subMesh, nullptr);
        // A stencil material held from before (in place of the one its creation took, let go).
        Material* held = TMP_MaterialManager::GetStencilMaterial(TextMaterial("Before"), 7);
        // The reference taken at creation is given back before the field is overwritten. Otherwise
        // nothing would hold the pointer needed to release it, and its count would stay up.
        TMP_MaterialManager::ReleaseStencilMaterial(subMesh->m_MaskMaterial);
        subMesh->m_MaskMaterial = held;

        Material* rendered = subMesh->get_renderMaterial();
        EXPECT_EQ(subMesh->m_StencilValue, c.stencilId) << c.masks << " masks";
        if (c.stencilId == 0)
        {
            EXPECT_EQ(rendered, material) << "no mask: the shared material itself";
            EXPECT_EQ(subMesh->m_MaskMaterial, held) << "kept until a new one replaces it";
            EXPECT_EQ(TMP_MaterialManager::StencilReferenceCount(held), 1);
        }
        else
        {
            EXPECT_EQ(TMP_MaterialManager::GetBaseMaterial(rendered), material);
            EXPECT_EQ(subMesh->m_MaskMaterial, rendered);
            // Its only reference was the one in the field, so replacing it brought the count to 0.
            // No clean-up call is needed here, unlike with the fallback materials.
            EXPECT_FALSE(Alive(held)) << "the one held before was released";
            // Again with the same base and stencil: the same material stays held, never let go.
            EXPECT_EQ(subMesh->get_renderMaterial(), rendered);
            EXPECT_TRUE(Alive(rendered));
            // Each call takes the stencil material and must give back the one held before. A
            // second call that only took would leave 2 here, and one that only gave back would
            // leave 0.
            EXPECT_EQ(TMP_MaterialManager::StencilReferenceCount(rendered), 1);
        }
        // Disabling releases the mask material.
        Material* mask = subMesh->m_MaskMaterial;
        subMesh->set_enabled(false);
        EXPECT_EQ(subMesh->m_MaskMaterial, nullptr);
        EXPECT_EQ(TMP_MaterialManager::StencilReferenceCount(mask), 0);
        RazezAraruz::Object::DestroyImmediate(root);
    }
}

TEST_F(SubMeshUITest, AUISubMeshIsNotCulledWhenItsOwnerIgnoresMaskCulling)
{
    struct Case
    {
        bool ignore, validRect;
        bool culled;
    };
    // Both rectangles cull the graphic normally: the valid one because it is far from the text,
    // the invalid one whatever its position. With the owner's flag set, neither does.
    const Case cases[] = {
        {false, true, true}, {false, false, true}, {true, true, false}, {true, false, false}};
    for (const Case& c : cases)
    {
        TMP_SubMeshUI* subMesh = NewUISubMesh(TextMaterial("Drawn"));
        ASSERT_NE(subMesh, nullptr);
        // The flag is changed after creation, so it has to be read from the owner when Cull runs
        // and not copied beforehand.
        subMesh->m_OwnerText->m_IgnoreMaskCulling = c.ignore;
        RazezAraruz::Rect faraway{5000.0f, 5000.0f, 10.0f, 10.0f};
        // As a rect mask calls it.
        scripting::VirtualsOf<RazezAraruz::UI::ClippableVirtuals>(subMesh).Cull(subMesh, faraway,
                                                                                c.validRect);
        EXPECT_EQ(subMesh->get_canvasRenderer()->get_cull(), c.culled)
            << "ignore " << c.ignore << ", valid " << c.validRect;
    }
}

TEST_F(SubMeshUITest, AUISubMeshPushesItsMaterialAtOnceAndAtThePreRenderStage)
{
    using RazezAraruz::UI::CanvasUpdateStage;
    Material* material = TextMaterial("Drawn");
    TMP_SubMeshUI* subMesh = NewUISubMesh(material);
    ASSERT_NE(subMesh, nullptr);
    RazezAraruz::CanvasRenderer* renderer = subMesh->get_canvasRenderer();
    ASSERT_TRUE(Alive(renderer));
    Material* stranger = TextMaterial("Stranger");
    // Called through the canvas element's virtual table, the way the canvas update reaches it, so
    // the sub-mesh's own override is the one that runs.
    auto rebuild = [&](CanvasUpdateStage stage)
    { scripting::VirtualsOf<RazezAraruz::UI::CanvasElementVirtuals>(subMesh).Rebuild(subMesh, stage); };

    Material* other = TextMaterial("Other");
    subMesh->set_sharedMaterial(other);
    EXPECT_EQ(subMesh->m_Material, other) << "the graphic's material follows";
    EXPECT_EQ(renderer->GetMaterial(0), other) << "at once";
    EXPECT_TRUE(subMesh->m_MaterialUpdatePending);

    struct Step
    {
        CanvasUpdateStage stage;
        Material* expected;
        bool pendingAfter;
    };
    // The first two stages neither push nor clear the pending flag. BeforeRender pushes once and
    // clears it, so the same stage run again leaves the stranger in place.
    const Step steps[] = {
        {CanvasUpdateStage::BeforeLayout, stranger, true},
        {CanvasUpdateStage::LateBeforeRender, stranger, true},
        {CanvasUpdateStage::BeforeRender, other, false},
        {CanvasUpdateStage::BeforeRender, stranger, false},
    };
    for (const Step& step : steps)
    {
        // The renderer already holds the right material from the immediate push. Putting a
        // different one in before each step is what makes a new push visible.
        renderer->SetMaterial(stranger, 0);
        rebuild(step.stage);
        EXPECT_EQ(renderer->GetMaterial(0), step.expected) << "stage " << static_cast<int>(step.stage);
        EXPECT_EQ(subMesh->m_MaterialUpdatePending, step.pendingAfter);
    }
    // The pushes went to slot 0 again and again, and none of them added another slot.
    EXPECT_EQ(renderer->get_materialCount(), 1);
}

TEST_F(SubMeshUITest, AUISubMeshMarksItsOwnerInsteadOfItself)
{
    TMP_SubMeshUI* subMesh = NewUISubMesh(TextMaterial("Drawn"));
    ASSERT_NE(subMesh, nullptr);
    TMP_UIText* owner = subMesh->m_OwnerText;
    ClearOwnerFlags(owner);
    subMesh->MarkVerticesDirty();
    EXPECT_TRUE(owner->m_PropertiesChanged);
    EXPECT_TRUE(owner->m_ParseRequired);
    EXPECT_FALSE(subMesh->m_VerticesDirty) << "never queued for its own geometry";

    // An inactive sub-mesh leaves the owner alone.
    subMesh->set_enabled(false);
    // Cleared once more after disabling, so that only the next call can raise the flag.
    ClearOwnerFlags(owner);
    subMesh->MarkVerticesDirty();
    EXPECT_FALSE(owner->m_PropertiesChanged);

    // Asked for geometry, it says so and builds nothing.
    LogCapture capture;
    // The capture starts just before this call, so the single message counted is its own. The
    // sub-mesh is still disabled at this point.
    subMesh->UpdateGeometry();
    EXPECT_EQ(capture.Count(tm::kSubMeshUIGeometryMessage), 1u);
}

TEST_F(SubMeshUITest, AUISubMeshLeavesThePackagesQueuesWhenDisabled)
{
    TMP_SubMeshUI* subMesh = NewUISubMesh(TextMaterial("Drawn"));
    ASSERT_NE(subMesh, nullptr);
    // Registering returns true only for an element that is not yet waiting. The test uses that
    // answer to look into the queues: true again after disabling means the entry had been removed.
    EXPECT_TRUE(tm::TMP_UpdateRegistry::RegisterForGraphicRebuild(subMesh));
    EXPECT_TRUE(tm::TMP_UpdateRegistry::RegisterForLayoutRebuild(subMesh));
    EXPECT_FALSE(tm::TMP_UpdateRegistry::RegisterForGraphicRebuild(subMesh)) << "already waiting";
    subMesh->set_enabled(false);
    EXPECT_TRUE(tm::TMP_UpdateRegistry::RegisterForGraphicRebuild(subMesh)) << "it had left";
    EXPECT_TRUE(tm::TMP_UpdateRegistry::RegisterForLayoutRebuild(subMesh)) << "it had left";
    // The queues are reached through static functions and outlive the sub-mesh. The two entries
    // just added are taken out so that none is left pointing at it after the test.
    tm::TMP_UpdateRegistry::UnregisterForRebuild(subMesh);
}

TEST_F(SubMeshUITest, AUISubMeshFallbackSwapCountsOnce)
{
    TMP_SubMeshUI* subMesh = NewUISubMesh(TextMaterial("Drawn"));
    ASSERT_NE(subMesh, nullptr);
    ExpectFallbackSwapCountsOnce(subMesh);
    // Only the two pointers are compared. By now the helper has disabled the sub-mesh and let the
    // clean-up destroy both fallback materials.
    EXPECT_EQ(subMesh->m_Material, subMesh->get_sharedMaterial()) << "the graphic's material follows";
}

TEST_F(SubMeshUITest, AUISubMeshMakesItsPrivateCopyOnceAndDestroysItsMesh)
{
    Material* shared = TextMaterial("Face");
    TMP_SubMeshUI* subMesh = NewUISubMesh(shared);
    ASSERT_NE(subMesh, nullptr);
    Material* copy = subMesh->get_material();
    Track(copy);
    EXPECT_NE(copy, shared);
    EXPECT_EQ(subMesh->get_material(), copy);
    EXPECT_EQ(subMesh->get_canvasRenderer()->GetMaterial(0), copy);
    EXPECT_EQ(subMesh->GetSharedMaterial(), copy);
    // The private copy reaches the renderer and the shared material but not the graphic's own
    // field, which set_sharedMaterial and the fallback setter do update.
    EXPECT_EQ(subMesh->m_Material, shared) << "a copy is not set from outside";

    RazezAraruz::Mesh* mesh = subMesh->get_mesh();
    ASSERT_TRUE(Alive(mesh));
    EXPECT_EQ(static_cast<std::int32_t>(mesh->get_hideFlags()), 61);
    // The mesh is fetched before this, because afterwards the sub-mesh can no longer be asked for
    // it.
    RazezAraruz::Object::DestroyImmediate(subMesh->get_gameObject());
    EXPECT_FALSE(Alive(mesh));
}
} // namespace
} // namespace uitests
