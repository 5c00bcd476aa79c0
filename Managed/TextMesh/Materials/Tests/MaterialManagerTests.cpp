// The material manager: shared stencil materials and their counts, the stencil values, clearing,
// fallback materials with their deferred clean-up (a re-acquired one survives, a record queued twice
// is destroyed once), preset copies that keep the atlas, and the package's float comparison.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Materials/MaterialManager.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/Materials/Tests/TextMaterialTestSupport.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Material;
using TextMesh::TMP_MaterialManager;
namespace tm = TextMesh;

// The tests also pass materials that have already been destroyed, so this has to answer false for
// them rather than touch their contents.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

// The manager's registries are static and outlive a test, so this fixture empties them after each
// one. Its helpers build materials whose shaders declare just the properties a case needs, because
// the manager chooses its path by which properties are present.
class TextMeshMaterialManagerTest : public TextMaterialTest
{
protected:
    void TearDown() override
    {
        // Nothing of one test's registry reaches the next.
        LogCapture quiet;
        // Clearing an empty registry logs a message, which the capture above keeps out of the test
        // output.
        TMP_MaterialManager::ClearMaterials();
        // Destroys only fallbacks whose release queued them. A test that never releases its
        // fallback has to hand it to Track instead.
        TMP_MaterialManager::CleanupFallbackMaterials();
        TextMaterialTest::TearDown();
    }
    // Both stencil properties must be declared, or GetStencilMaterial would log and hand back the
    // base itself instead of a copy.
    Material* StencilBase(std::initializer_list<const char*> keywords = {})
    {
        return NewMaterial(
            NewShader("Tests/Masked Text", {tm::kStencilIdPropertyName, tm::kStencilCompPropertyName}),
            keywords);
    }
    // The width is derived from the gradient scale so that a result shows whose metrics it
    // carries: scale 5 gives width 500 and scale 8 gives 800.
    Material* FieldMaterial(float gradientScale, RazezAraruz::Texture2D* atlas)
    {
        Material* material = NewMaterial(
            NewShader("Tests/Text Field", {tm::kMainTexturePropertyName, tm::kGradientScalePropertyName,
                                           tm::kTextureWidthPropertyName, tm::kTextureHeightPropertyName,
                                           tm::kWeightNormalPropertyName, tm::kWeightBoldPropertyName,
                                           tm::kFaceDilatePropertyName}));
        Set(material, tm::kGradientScalePropertyName, gradientScale);
        Set(material, tm::kTextureWidthPropertyName, gradientScale * 100);
        material->SetTexture(scripting::StringNew(tm::kMainTexturePropertyName), atlas);
        return material;
    }
    // Each call makes a separate texture, so comparing pointers tells which atlas a material ended
    // up with, and fallbacks made for different atlases get different keys.
    RazezAraruz::Texture2D* NewAtlas()
    {
        auto* texture = static_cast<RazezAraruz::Texture2D*>(
            scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
        texture->Construct(4, 4);
        Track(texture);
        return texture;
    }
};

// Follows one shared copy through its whole life: two requests for the same base and reference
// give one material with a count of 2, the first release only lowers the count, and the second
// destroys the copy. The base belongs to the caller and must still be alive at the end.
TEST_F(TextMeshMaterialManagerTest, AStencilMaterialIsSharedAndDestroyedByTheLastRelease)
{
    Material* base = StencilBase({"TEXT_TEST_KEYWORD"});
    Material* first = TMP_MaterialManager::GetStencilMaterial(base, 1);
    Material* second = TMP_MaterialManager::GetStencilMaterial(base, 1);
    ASSERT_TRUE(Alive(first));
    EXPECT_NE(first, base);
    EXPECT_EQ(second, first);
    EXPECT_EQ(TMP_MaterialManager::StencilReferenceCount(first), 2);
    EXPECT_EQ(Get(first, tm::kStencilIdPropertyName), 1.0f);
    EXPECT_EQ(Get(first, tm::kStencilCompPropertyName), 4.0f);
    EXPECT_EQ(static_cast<std::int32_t>(first->get_hideFlags()), 61);
    EXPECT_EQ(scripting::ArrayLength(first->get_shaderKeywords()), 1u) << "the base's keywords";
    EXPECT_EQ(TMP_MaterialManager::GetBaseMaterial(first), base);
    // A different reference on the same base makes a second record. The total counts records and
    // not users, so it is 2 here although three requests were made.
    Material* other = TMP_MaterialManager::GetStencilMaterial(base, 3);
    EXPECT_NE(other, first) << "one per stencil reference";
    EXPECT_EQ(TMP_MaterialManager::MaskingMaterialCount(), 2);

    TMP_MaterialManager::ReleaseStencilMaterial(first);
    EXPECT_TRUE(Alive(first));
    EXPECT_EQ(TMP_MaterialManager::StencilReferenceCount(first), 1);
    TMP_MaterialManager::ReleaseStencilMaterial(first);
    EXPECT_FALSE(Alive(first));
    // The copy for reference 3 keeps its own count, so the releases of the first copy leave it
    // registered.
    EXPECT_EQ(TMP_MaterialManager::MaskingMaterialCount(), 1);
    TMP_MaterialManager::ReleaseStencilMaterial(first); // gone: nothing
    EXPECT_EQ(TMP_MaterialManager::MaskingMaterialCount(), 1);
    EXPECT_TRUE(Alive(base));
}

// Without the stencil properties the manager logs once and returns the material it was given.
// Nothing is registered, so there is no count for a later release to lower.
TEST_F(TextMeshMaterialManagerTest, ABaseWithoutStencilPropertiesIsUsedAsItIs)
{
    Material* plain = NewMaterial(NewShader("Tests/Plain", {tm::kGradientScalePropertyName}));
    LogCapture logs;
    EXPECT_EQ(TMP_MaterialManager::GetStencilMaterial(plain, 2), plain);
    EXPECT_EQ(logs.Count(tm::kStencilPropertyMissingMessage), 1u);
    EXPECT_EQ(TMP_MaterialManager::MaskingMaterialCount(), 0);
}

TEST_F(TextMeshMaterialManagerTest, StencilValuesAndRegistrations)
{
    // Reference 0 must compare as "always" (8), since no mask has written a stencil value to
    // match; the references above 0 compare as "equal" (4).
    const struct
    {
        std::int32_t id;
        float compare;
    } cases[] = {{0, 8.0f}, {1, 4.0f}, {3, 4.0f}, {255, 4.0f}};
    for (const auto& c : cases)
    {
        Material* material = StencilBase();
        EXPECT_EQ(TMP_MaterialManager::SetStencil(material, c.id), material);
        EXPECT_EQ(Get(material, tm::kStencilIdPropertyName), static_cast<float>(c.id));
        EXPECT_EQ(Get(material, tm::kStencilCompPropertyName), c.compare) << c.id;
    }
    EXPECT_EQ(TMP_MaterialManager::MaskingMaterialCount(), 0) << "SetStencil registers nothing";

    // The stencil material here is an ordinary one made by the test, not a copy made by the
    // manager. That lets the registration calls be checked on their own, without
    // GetStencilMaterial.
    Material* base = StencilBase();
    Material* stencil = StencilBase();
    TMP_MaterialManager::AddMaskingMaterial(base, stencil, 1);
    // Registering the same pair again raises the count of the existing record instead of adding a
    // second one.
    TMP_MaterialManager::AddMaskingMaterial(base, stencil, 1);
    EXPECT_EQ(TMP_MaterialManager::StencilReferenceCount(stencil), 2);
    LogCapture logs;
    // Releasing by base finds the record through its base material and lowers the count from 2 to
    // 1, which is also the number in the logged message.
    TMP_MaterialManager::ReleaseBaseMaterial(base);
    EXPECT_EQ(TMP_MaterialManager::StencilReferenceCount(stencil), 1);
    EXPECT_EQ(logs.Count(" now has 1 users."), 1u);
    // Drops the record whatever its count, here still 1. The release by base that follows
    // therefore finds nothing and logs that the base is not registered.
    TMP_MaterialManager::RemoveStencilMaterial(stencil);
    EXPECT_EQ(TMP_MaterialManager::MaskingMaterialCount(), 0);
    EXPECT_TRUE(Alive(stencil)) << "removed, not destroyed";
    TMP_MaterialManager::ReleaseBaseMaterial(base);
    EXPECT_EQ(logs.Count(tm::kBaseMaterialNotRegisteredMessage), 1u);
}

// A component that hands on `m_To` when it is given `m_From` (else what it is given): chained, the
// order of the modifiers shows in the result.
struct SwapModifier : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(SwapModifier, RazezAraruz::EventSystems::UIComponent)

    Material* m_From;
    Material* m_To;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Materials/Tests/SwapModifier.members.inc"
};

// Compares by pointer. With both fields null, as in the warm-up, a material that is not null
// passes through unchanged.
inline Material* SwapModifier::GetModifiedMaterial(Material* material)
{
    return material == m_From ? m_To : material;
}

// Adds real canvas and mask hierarchies to the manager's fixture, for the methods that walk up
// transforms or query a graphic's components.
class TextMeshMaskSideTest : public TextMeshMaterialManagerTest
{
protected:
    void TearDown() override
    {
        // The interface library keeps a stencil cache of its own, apart from the manager's
        // registries, so it needs its own clearing.
        RazezAraruz::UI::StencilMaterialCache::ClearAll();
        TextMeshMaterialManagerTest::TearDown();
    }
    // A level of the hierarchy under the parent (a rect transform); with a mask, its image and mask.
    RazezAraruz::GameObject* NewLevel(RazezAraruz::GameObject* parent, bool mask)
    {
        RazezAraruz::GameObject* level = NewObject(mask ? "Mask" : "Plain", parent);
        AddRectTransformTo(level);
        if (mask)
        {
            // The mask goes on last, when the image whose shape it uses is already on the object.
            // These checks are EXPECT and not ASSERT because a fatal assertion can only stand in a
            // function that returns void.
            EXPECT_NE(level->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
            EXPECT_NE(AddScriptTo<RazezAraruz::UI::Image>(level), nullptr);
            EXPECT_NE(AddScriptTo<RazezAraruz::UI::Mask>(level), nullptr);
        }
        return level;
    }
    RazezAraruz::GameObject* NewCanvas(RazezAraruz::GameObject* parent, bool overrideSorting)
    {
        RazezAraruz::GameObject* holder = NewLevel(parent, false);
        RazezAraruz::Canvas* canvas = holder->AddComponent<RazezAraruz::Canvas>();
        EXPECT_NE(canvas, nullptr);
        // A null parent makes a root canvas, and overrideSorting is not applied there: the flag
        // matters only for a canvas nested under another.
        if (canvas != nullptr && parent != nullptr)
            canvas->set_overrideSorting(overrideSorting);
        return holder;
    }
};

// One bit per active mask above the text up to the stencil root: two masks give 3, eight or more
// 255; masks above a sorting-override canvas do not count, a disabled mask does not either, and the
// object that carries the override canvas itself gets 0.
TEST_F(TextMeshMaskSideTest, TheStencilIdCountsTheMasksUpToTheSortingRoot)
{
    struct Case
    {
        const char* levels; // from the root canvas down: 'm' mask, 'o' override canvas, 'd' disabled mask
        bool leafOverrides;
        std::int32_t id;
    };
    // Each counted mask adds one bit, so n masks give 2^n - 1, held at 255 from eight masks on. In
    // "mdm" the disabled mask is skipped and two remain, giving 3. In "mmom" the walk stops at the
    // override canvas, so only the mask below it counts, giving 1. In the last case the leaf
    // itself carries the override canvas and gets 0 in spite of two masks above.
    const Case cases[] = {
        {"", false, 0},     {"m", false, 1},          {"mm", false, 3},
        {"mdm", false, 3},  {"mmmmmmmm", false, 255}, {"mmmmmmmmmmmm", false, 255},
        {"mmom", false, 1}, {"mm", true, 0},
    };
    for (const Case& c : cases)
    {
        RazezAraruz::GameObject* root = NewCanvas(nullptr, false);
        RazezAraruz::GameObject* parent = root;
        for (const char* level = c.levels; *level != '\0'; ++level)
        {
            // Both 'm' and 'd' levels get a full mask here; 'd' is then switched off below, so the
            // component is present but inactive.
            parent = *level == 'o' ? NewCanvas(parent, true) : NewLevel(parent, true);
            if (*level == 'd')
                parent->GetComponent<RazezAraruz::UI::Mask>()->set_enabled(false);
        }
        RazezAraruz::GameObject* leaf = c.leafOverrides ? NewCanvas(parent, true) : NewLevel(parent, false);
        EXPECT_EQ(TMP_MaterialManager::GetStencilId(leaf), c.id) << c.levels << (c.leafOverrides ? " o" : "");
        // Null here means that the root is not checked, not that none is expected: with an 'o'
        // level the root is an inner canvas whose pointer the loop does not keep. Otherwise it is
        // the leaf when that overrides sorting, else the outermost canvas.
        const RazezAraruz::Transform* expectedRoot =
            c.leafOverrides                                                  ? leaf->get_transform()
            : std::string_view(c.levels).find('o') != std::string_view::npos ? nullptr
                                                                             : root->get_transform();
        if (expectedRoot != nullptr)
        {
            EXPECT_EQ(TMP_MaterialManager::FindRootSortOverrideCanvas(leaf->get_transform()), expectedRoot)
                << c.levels;
        }
        // Takes the whole hierarchy with it, so the next case starts from a new root canvas.
        RazezAraruz::Object::DestroyImmediate(root);
    }
    EXPECT_EQ(TMP_MaterialManager::GetStencilId(nullptr), 0);
    // With no canvas at or above the object, the search ends at the top of the hierarchy and gives
    // null.
    RazezAraruz::GameObject* loose = NewLevel(nullptr, false);
    EXPECT_EQ(TMP_MaterialManager::FindRootSortOverrideCanvas(loose->get_transform()), nullptr);
}

// The base passes through the graphic's material modifiers in component order; no base gives none.
TEST_F(TextMeshMaskSideTest, TheMaterialForRenderingIsTheBaseAfterTheModifiers)
{
    Material* x = StencilBase();
    Material* y = StencilBase();
    Material* z = StencilBase();
    RazezAraruz::GameObject* canvas = NewCanvas(nullptr, false);
    RazezAraruz::GameObject* holder = NewLevel(canvas, false);
    ASSERT_NE(holder->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
    auto* graphic = AddScriptTo<RazezAraruz::UI::Image>(holder);
    // The order of these two calls is the order in which the modifiers run, and the results below
    // depend on it.
    auto* first = AddScriptTo<SwapModifier>(holder);
    auto* second = AddScriptTo<SwapModifier>(holder);
    ASSERT_TRUE(graphic != nullptr && first != nullptr && second != nullptr);
    first->m_From = x;
    first->m_To = y;
    second->m_From = y;
    second->m_To = z;
    // The first modifier turns x into y and the second turns y into z. In the opposite order the
    // second would pass x through and the result would be y.
    EXPECT_EQ(TMP_MaterialManager::GetMaterialForRendering(graphic, x), z);
    // The first modifier does not match y and passes it on, so only the second one acts.
    EXPECT_EQ(TMP_MaterialManager::GetMaterialForRendering(graphic, y), z);
    // Now both modifiers look for x. The first has already replaced it, so the second finds no
    // match; if each were given the base, or the second ran first, the result would be z.
    second->m_From = x;
    EXPECT_EQ(TMP_MaterialManager::GetMaterialForRendering(graphic, x), y) << "the second sees y";
    EXPECT_EQ(TMP_MaterialManager::GetMaterialForRendering(graphic, nullptr), nullptr);
    EXPECT_EQ(TMP_MaterialManager::GetMaterialForRendering(nullptr, x), x);
    RazezAraruz::Object::DestroyImmediate(canvas);
}

// Five references on one base make five records, and clearing destroys each copy although none was
// released. A second clearing finds nothing and logs that instead.
TEST_F(TextMeshMaterialManagerTest, ClearingDestroysEveryStencilMaterial)
{
    std::vector<Material*> stencils;
    Material* base = StencilBase();
    for (std::int32_t id = 1; id <= 5; ++id)
        stencils.push_back(TMP_MaterialManager::GetStencilMaterial(base, id));
    EXPECT_EQ(TMP_MaterialManager::MaskingMaterialCount(), 5);
    TMP_MaterialManager::ClearMaterials();
    EXPECT_EQ(TMP_MaterialManager::MaskingMaterialCount(), 0);
    for (Material* stencil : stencils)
        EXPECT_FALSE(Alive(stencil));
    LogCapture logs;
    TMP_MaterialManager::ClearMaterials();
    EXPECT_EQ(logs.Count(tm::kNoStencilMaterialsMessage), 1u);
}

// Source and target differ in each value that is checked, so every expectation shows where its
// value came from: the atlas, scale 8 and width 800 from the target, and the dilation of 0.25 from
// the source.
TEST_F(TextMeshMaterialManagerTest, AFallbackTakesTheTargetsAtlasAndMetrics)
{
    RazezAraruz::Texture2D* sourceAtlas = NewAtlas();
    RazezAraruz::Texture2D* targetAtlas = NewAtlas();
    Material* source = FieldMaterial(5, sourceAtlas);
    Set(source, tm::kFaceDilatePropertyName, 0.25f);
    Material* target = FieldMaterial(8, targetAtlas);
    Material* fallback = TMP_MaterialManager::GetFallbackMaterial(source, target);
    ASSERT_TRUE(Alive(fallback));
    // The fallback is never released in this test, so no clean-up would destroy it; Track leaves
    // that to the fixture.
    Track(fallback);
    // The same source and atlas find the existing record, so no second material is made.
    EXPECT_EQ(TMP_MaterialManager::GetFallbackMaterial(source, target), fallback);
    EXPECT_EQ(fallback->GetTexture(scripting::StringNew(tm::kMainTexturePropertyName)), targetAtlas);
    EXPECT_EQ(Get(fallback, tm::kGradientScalePropertyName), 8.0f);
    EXPECT_EQ(Get(fallback, tm::kTextureWidthPropertyName), 800.0f);
    EXPECT_EQ(Get(fallback, tm::kFaceDilatePropertyName), 0.25f) << "the source's own look";
    EXPECT_EQ(static_cast<std::int32_t>(fallback->get_hideFlags()), 61);

    // Without a gradient scale on one side: a plain copy of the target.
    Material* sprite = NewMaterial(NewShader("Tests/Sprite", {tm::kFaceDilatePropertyName}));
    Set(sprite, tm::kFaceDilatePropertyName, 0.75f);
    Material* copy = TMP_MaterialManager::GetFallbackMaterial(source, sprite);
    ASSERT_TRUE(Alive(copy));
    Track(copy);
    EXPECT_NE(copy, sprite);
    EXPECT_EQ(Get(copy, tm::kFaceDilatePropertyName), 0.75f);
}

TEST_F(TextMeshMaterialManagerTest, AFallbackReacquiredBeforeTheNextRenderSurvives)
{
    Material* source = FieldMaterial(5, NewAtlas());
    Material* target = FieldMaterial(6, NewAtlas());
    Material* fallback = TMP_MaterialManager::GetFallbackMaterial(source, target);
    // GetFallbackMaterial takes no reference itself. This call brings the count to 1, which is why
    // the single release that follows brings it to 0.
    TMP_MaterialManager::AddFallbackMaterialReference(fallback);
    TMP_MaterialManager::ReleaseFallbackMaterial(fallback); // 0: queued
    EXPECT_EQ(TMP_MaterialManager::GetFallbackMaterial(source, target), fallback);
    TMP_MaterialManager::AddFallbackMaterialReference(fallback); // 1 again
    // The record is still queued from the earlier release, but its count is 1 again, so the
    // clean-up must leave the material alone.
    TMP_MaterialManager::OnCanvasWillRender();
    EXPECT_TRUE(Alive(fallback));

    TMP_MaterialManager::ReleaseFallbackMaterial(fallback);
    // The camera hook runs the same clean-up as the canvas hook. The count is 0 this time, so the
    // material goes and its key is free for a new one.
    TMP_MaterialManager::OnCameraPreRender(nullptr);
    EXPECT_FALSE(Alive(fallback));
    Material* remade = TMP_MaterialManager::GetFallbackMaterial(source, target);
    Track(remade);
    EXPECT_NE(remade, fallback) << "made anew";
}

// Goes through the engine's own events instead of calling the manager's hooks directly, so it also
// shows that the manager subscribed to both of them.
TEST_F(TextMeshMaterialManagerTest, TheCleanUpRunsFromTheCanvasAndCameraHooks)
{
    Material* source = FieldMaterial(5, NewAtlas());
    struct Case
    {
        const char* name;
        void (*render)();
    };
    const Case cases[] = {
        {"canvases about to render", [] { RazezAraruz::Canvas::SendWillRenderCanvases(); }},
        {"a camera about to render", [] { RazezAraruz::Camera::FireOnPreRender(nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new target atlas for each case means a new key, so the second case does not depend on
        // the record of the first.
        Material* fallback = TMP_MaterialManager::GetFallbackMaterial(source, FieldMaterial(6, NewAtlas()));
        ASSERT_TRUE(Alive(fallback));
        // No reference was added before this, and the release still queues the record. The
        // material stays usable until the event is raised.
        TMP_MaterialManager::ReleaseFallbackMaterial(fallback);
        EXPECT_TRUE(Alive(fallback)) << "only before rendering";
        c.render();
        EXPECT_FALSE(Alive(fallback));
    }
}

TEST_F(TextMeshMaterialManagerTest, ARecordQueuedTwiceIsDestroyedOnce)
{
    Material* source = FieldMaterial(5, NewAtlas());
    Material* target = FieldMaterial(6, NewAtlas());
    Material* fallback = TMP_MaterialManager::GetFallbackMaterial(source, target);
    TMP_MaterialManager::AddFallbackMaterialReference(fallback);
    TMP_MaterialManager::ReleaseFallbackMaterial(fallback); // queued
    TMP_MaterialManager::AddFallbackMaterialReference(fallback);
    // The count went 1, 0, 1, 0, and each arrival at 0 queued the record, so the queue now holds
    // it twice. The first visit destroys the material and removes its key; the second finds the
    // key gone and skips the record.
    TMP_MaterialManager::RemoveFallbackMaterialReference(fallback); // queued again
    LogCapture logs;
    TMP_MaterialManager::OnCanvasWillRender();
    EXPECT_FALSE(Alive(fallback));
    EXPECT_EQ(logs.entries().size(), 0u) << "the second visit does nothing";
    TMP_MaterialManager::OnCanvasWillRender(); // no clean-up pending
    // Nothing registered any more: the reference calls do nothing.
    TMP_MaterialManager::AddFallbackMaterialReference(fallback);
    TMP_MaterialManager::RemoveFallbackMaterialReference(nullptr);
    EXPECT_EQ(logs.entries().size(), 0u);
}

// The preset differs from the destination in scale (9 against 5), width (900 against 500), bold
// weight and atlas, and the destination must keep its own values for these. Only the dilation and
// the keyword come across.
TEST_F(TextMeshMaterialManagerTest, PresetCopiesKeepTheAtlasAndItsMetrics)
{
    RazezAraruz::Texture2D* atlas = NewAtlas();
    Material* destination = FieldMaterial(5, atlas);
    Set(destination, tm::kWeightBoldPropertyName, 0.5f);
    Material* preset = FieldMaterial(9, NewAtlas());
    Set(preset, tm::kFaceDilatePropertyName, 0.3f);
    Set(preset, tm::kWeightBoldPropertyName, 0.9f);
    preset->EnableKeyword(scripting::StringNew("TEXT_PRESET"));
    TMP_MaterialManager::CopyMaterialPresetProperties(preset, destination);
    EXPECT_EQ(Get(destination, tm::kFaceDilatePropertyName), 0.3f);
    EXPECT_EQ(Get(destination, tm::kGradientScalePropertyName), 5.0f);
    EXPECT_EQ(Get(destination, tm::kTextureWidthPropertyName), 500.0f);
    EXPECT_EQ(Get(destination, tm::kWeightBoldPropertyName), 0.5f);
    EXPECT_EQ(destination->GetTexture(scripting::StringNew(tm::kMainTexturePropertyName)), atlas);
    EXPECT_EQ(scripting::ArrayLength(destination->get_shaderKeywords()), 1u);

    // The sprite's shader has no gradient scale, so the copy must stop before changing anything.
    // Otherwise the dilation of 0.3 would be replaced by the sprite's own value.
    Material* sprite = NewMaterial(NewShader("Tests/Sprite", {tm::kFaceDilatePropertyName}));
    TMP_MaterialManager::CopyMaterialPresetProperties(sprite, destination);
    EXPECT_EQ(Get(destination, tm::kFaceDilatePropertyName), 0.3f) << "no gradient scale: nothing";
}

TEST(TextMeshMathTest, ApproximatelyIsStrictOnBothSides)
{
    // A difference of 0.00005 passes with either argument the larger, and 0.0002 fails in both
    // directions. NaN is not even close to itself, because each comparison with it is false.
    const struct
    {
        float a;
        float b;
        bool close;
    } cases[] = {{1.0f, 1.0f, true},     {1.00005f, 1.0f, true}, {1.0f, 1.00005f, true},
                 {1.0002f, 1.0f, false}, {0.9998f, 1.0f, false}, {NAN, NAN, false}};
    for (const auto& c : cases)
        EXPECT_EQ(tm::TMP_Math::Approximately(c.a, c.b), c.close) << c.a << " " << c.b;
    EXPECT_EQ(tm::TMP_Math::MAX_16BIT.x, 32767.0f);
    EXPECT_EQ(tm::TMP_Math::MIN_16BIT.y, -32767.0f);
}

// The manager's statics, records and first derived materials stay for the process.
class MaterialManagerWarmUp : public WarmUpRun<TextMeshMaskSideTest>
{
protected:
    // Takes the manager's main paths once each, so that what they allocate for good exists before
    // tests run. The results are not checked, and the capture holds the messages that some calls
    // log.
    void Exercise() override
    {
        LogCapture logs;
        RazezAraruz::GameObject* root = NewCanvas(nullptr, false);
        RazezAraruz::GameObject* mask = NewLevel(root, true);
        // The levels are chosen for the branches of the walk: a disabled mask, an active one below
        // it, and an override canvas between that and the leaf.
        mask->GetComponent<RazezAraruz::UI::Mask>()->set_enabled(false);
        RazezAraruz::GameObject* leaf = NewLevel(NewCanvas(NewLevel(mask, true), true), false);
        TMP_MaterialManager::GetStencilId(leaf);
        TMP_MaterialManager::FindRootSortOverrideCanvas(leaf->get_transform());
        if (auto* graphic = AddScriptTo<RazezAraruz::UI::Image>(leaf); graphic != nullptr)
        {
            // Its two fields stay unset, so the modifier is found and called but returns the base
            // as it is.
            AddScriptTo<SwapModifier>(leaf);
            TMP_MaterialManager::GetMaterialForRendering(graphic, StencilBase());
        }
        RazezAraruz::Object::DestroyImmediate(root);
        // The images made the canvas update registry, which now answers the will-render event.
        RazezAraruz::Canvas::SendWillRenderCanvases();
        Material* base = StencilBase();
        // Made and released at once, so the count reaches 0 and the copy is destroyed. The release
        // by base on the next line then finds no record and takes the logging path.
        TMP_MaterialManager::ReleaseStencilMaterial(TMP_MaterialManager::GetStencilMaterial(base, 1));
        TMP_MaterialManager::ReleaseBaseMaterial(base);
        Material* source = FieldMaterial(5, NewAtlas());
        Material* fallback = TMP_MaterialManager::GetFallbackMaterial(source, FieldMaterial(6, NewAtlas()));
        TMP_MaterialManager::ReleaseFallbackMaterial(fallback);
        TMP_MaterialManager::OnCanvasWillRender();
        // Copying a material onto itself is enough here: both sides have a gradient scale, so the
        // copy runs past its early return.
        TMP_MaterialManager::CopyMaterialPresetProperties(source, source);
    }
};
void RunMaterialManagerWarmUp()
{
    MaterialManagerWarmUp warm;
    warm.Run();
}
// The variable exists for its initializer, which registers the warm-up during static
// initialization, before the tests start.
const bool g_MaterialManagerWarmUpAdded = enginetests::AddTestWarmUp(&RunMaterialManagerWarmUp);
} // namespace
} // namespace uitests

using uitests::SwapModifier;

namespace uitests
{
namespace
{
// The unnamed namespace is reopened because member definitions must stand in a namespace that
// encloses the struct. The same member list is included three times, to declare, define and
// register, so a new member belongs in that list.
#define SCRIPTING_MEMBERS_DEFINE SwapModifier
#include "Managed/TextMesh/Materials/Tests/SwapModifier.members.inc"
} // namespace
} // namespace uitests

// Stands outside the namespaces and reaches the struct through the using declaration above.
SCRIPTING_CLASS(SwapModifier, "UIFixture", "SwapModifier", enginetests::kExportTestAssembly)
{
    // The struct derives only from UIComponent, so the interface is declared here; without it the
    // component would not count as a material modifier.
    builder.Implements<RazezAraruz::UI::IMaterialModifier>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Materials/Tests/SwapModifier.members.inc"
}
