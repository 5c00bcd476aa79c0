// Both text components' materials: the font and its material found, the private copy made once,
// the shared and instance arrays, colours and outline width written as float colours and clamped
// widths, depth test and render queue, culling, the perspective filter, padding from the shader
// utilities, the environment matrix, and masking (the world text's mask copy, the UI text's clip
// rectangle, stencil materials from the material manager and the copy destroyed when masking ends).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/Tests/AssetsTestSupport.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/TextComponents/Tests/TextComponentTestFixture.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Color32;
using RazezAraruz::GameObject;
using RazezAraruz::Material;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using TextMesh::TMP_MaterialManager;
using TextMesh::TMP_ShaderUtilities;
using TextMesh::TMP_TextBase;
using TextMesh::TMP_UIText;
using TextMesh::TMP_WorldText;
namespace tm = TextMesh;

bool HasKeyword(Material* material, const char* keyword)
{
    scripting::Array* keywords = material->get_shaderKeywords();
    for (std::size_t i = 0; i < scripting::ArrayLength(keywords); ++i)
        if (Utf8(scripting::ArrayData<scripting::String*>(keywords)[i]) == keyword)
            return true;
    return false;
}

class TextComponentMaterialsTest : public WithResources<TextComponentTest>
{
protected:
    // A material of a shader with every property the components write, drawing `atlas`.
    Material* FullMaterial(const char* name, RazezAraruz::Texture2D* atlas = nullptr)
    {
        std::vector<TestShaderProperty> declared;
        for (const char* property :
             {tm::kClipRectPropertyName, tm::kMaskSoftnessXPropertyName, tm::kMaskSoftnessYPropertyName,
              tm::kStencilIdPropertyName, tm::kStencilCompPropertyName, tm::kWeightNormalPropertyName,
              tm::kWeightBoldPropertyName, tm::kGradientScalePropertyName, tm::kFaceDilatePropertyName,
              tm::kOutlineWidthPropertyName, tm::kPerspectiveFilterPropertyName, tm::kZTestPropertyName,
              tm::kCullModePropertyName})
            declared.push_back({property, 0.0f, kSerializedPropertyFloat});
        declared.push_back({tm::kEnvironmentRotationPropertyName, 0.0f, kSerializedPropertyVector});
        declared.push_back({tm::kEnvironmentMatrixPropertyName, 0.0f, kSerializedPropertyVector});
        declared.push_back({tm::kMainTexturePropertyName, 0.0f, kSerializedPropertyTexture});
        declared.push_back({tm::kEnvironmentMapPropertyName, 0.0f, kSerializedPropertyTexture});
        RazezAraruz::Shader* shader = NewTestShader("Tests/Component Text", declared);
        Track(shader);
        Material* material = NewMaterial(shader);
        material->set_name(scripting::StringNew(name));
        if (atlas != nullptr)
            material->SetTexture(scripting::StringNew(tm::kMainTexturePropertyName), atlas);
        return material;
    }
    // A world text (with its mesh renderer) or a UI text (with its rect and canvas renderer).
    TMP_TextBase* NewText(bool world)
    {
        return world ? static_cast<TMP_TextBase*>(NewWorldText()) : static_cast<TMP_TextBase*>(NewUIText());
    }
    // A material without the clip rectangle or the weight-normal property.
    Material* PlainMaterial(const char* name)
    {
        Material* material = NewMaterial(NewShader("Tests/Plain Text", {tm::kMainTexturePropertyName}));
        material->set_name(scripting::StringNew(name));
        return material;
    }
    RazezAraruz::Texture2D* NewAtlas()
    {
        auto* texture = static_cast<RazezAraruz::Texture2D*>(
            scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
        texture->Construct(4, 4);
        Track(texture);
        return texture;
    }
    tm::TMP_FontAsset* NewFont(const char* name, RazezAraruz::Texture2D* atlas, Material* material)
    {
        auto* font = RazezAraruz::ScriptableObject::CreateInstance<tm::TMP_FontAsset>();
        Track(font);
        font->set_name(scripting::StringNew(name));
        font->atlas = atlas;
        font->material = material;
        return font;
    }
    // The text info with `count` materials in use.
    static void UseMaterials(TMP_TextBase* text, std::int32_t count)
    {
        if (text->m_TextInfo == nullptr)
            text->m_TextInfo = tm::TMP_TextInfo::New();
        text->m_TextInfo->materialCount = count;
    }
    static Material* const* Entries(scripting::Array* materials)
    {
        return scripting::ArrayData<Material*>(materials);
    }
    // A UI text on a canvas of the render mode (below `masks` mask levels).
    TMP_UIText* NewCanvasText(std::int32_t masks = 0)
    {
        GameObject* parent = NewCanvasWithMasks(masks);
        TMP_UIText* text = NewUIText(parent);
        EXPECT_NE(text, nullptr);
        return text;
    }
    static GameObject* RootOf(GameObject* object)
    {
        while (object->get_transform()->get_parent() != nullptr)
            object = object->get_transform()->get_parent()->get_gameObject();
        return object;
    }
};

// Every text's perspective filter: 0 when orthographic, else exactly 0.875.
TEST_F(TextComponentMaterialsTest, ThePerspectiveFilterFollowsTheOrthographicFlag)
{
    for (const bool world : {true, false})
        for (const bool orthographic : {true, false})
        {
            TMP_TextBase* text = NewText(world);
            ASSERT_NE(text, nullptr);
            text->m_SharedMaterial = FullMaterial("Face");
            Set(text->m_SharedMaterial, tm::kPerspectiveFilterPropertyName, 3.0f);
            text->m_Orthographic = orthographic;
            text->ApplyPerspectiveFilter();
            EXPECT_EQ(Get(text->m_SharedMaterial, tm::kPerspectiveFilterPropertyName),
                      orthographic ? 0.0f : 0.875f)
                << (world ? "world" : "UI") << " orthographic " << orthographic;
        }
}

// A world text in overlay mode tests depth always and draws in queue 4000; out of it, depth 4 and the
// shader's own queue (-1). The shared material becomes the renderer's own copy.
TEST_F(TextComponentMaterialsTest, AWorldTextsDepthModeSetsTheOverlayQueue)
{
    TMP_WorldText* text = NewWorldText();
    ASSERT_NE(text, nullptr);
    Material* shared = FullMaterial("Face");
    text->get_renderer()->set_sharedMaterial(shared);
    text->m_SharedMaterial = shared;
    // The queue the shader gives a material of its own.
    const std::int32_t shaderQueue = NewMaterial(shared->get_shader())->get_renderQueue();
    ASSERT_NE(shaderQueue, 4000);
    struct Case
    {
        bool overlay;
        float depthTest;
        std::int32_t queue;
    };
    for (const Case c : {Case{true, 0.0f, 4000}, Case{false, 4.0f, shaderQueue}})
    {
        Material* depthTarget = text->m_SharedMaterial;
        text->m_Overlay = c.overlay;
        text->ApplyDepthMode();
        Material* drawn = text->get_renderer()->get_material();
        Track(drawn);
        EXPECT_EQ(Get(depthTarget, tm::kZTestPropertyName), c.depthTest) << "overlay " << c.overlay;
        EXPECT_EQ(drawn->get_renderQueue(), c.queue) << "overlay " << c.overlay;
        EXPECT_EQ(text->m_SharedMaterial, drawn);
    }
}

// A UI text tests depth always on a screen-space overlay canvas or with its overlay flag, else 4;
// without a canvas nothing is written.
TEST_F(TextComponentMaterialsTest, AUITextsDepthModeFollowsTheCanvasAndTheOverlayFlag)
{
    struct Case
    {
        bool canvas;
        RazezAraruz::RenderMode mode;
        bool overlay;
        float depthTest;
    };
    const Case cases[] = {
        {true, RazezAraruz::RenderMode::ScreenSpaceOverlay, false, 0.0f},
        // A camera canvas without its camera draws as an overlay.
        {true, RazezAraruz::RenderMode::ScreenSpaceCamera, false, 0.0f},
        {true, RazezAraruz::RenderMode::WorldSpace, false, 4.0f},
        {true, RazezAraruz::RenderMode::WorldSpace, true, 0.0f},
        {false, RazezAraruz::RenderMode::ScreenSpaceOverlay, true, 7.0f},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = c.canvas ? NewCanvasText() : NewUIText();
        ASSERT_NE(text, nullptr);
        if (c.canvas)
            RootOf(text->get_gameObject())->GetComponent<RazezAraruz::Canvas>()->set_renderMode(c.mode);
        text->m_SharedMaterial = FullMaterial("Face");
        Set(text->m_SharedMaterial, tm::kZTestPropertyName, 7.0f);
        text->m_Overlay = c.overlay;
        text->ApplyDepthMode();
        EXPECT_EQ(Get(text->m_SharedMaterial, tm::kZTestPropertyName), c.depthTest)
            << "canvas " << c.canvas << " mode " << static_cast<int>(c.mode) << " overlay " << c.overlay;
    }
}

// The clip rectangle of the rect inside the margins, grown by the mask softness up to the smaller
// margin, centred by the pivot and the margins.
TEST_F(TextComponentMaterialsTest, AUITextsClipRectangleFollowsItsRectMarginsAndSoftness)
{
    struct Case
    {
        Vector4 margin; // left, top, right, bottom
        Vector2 pivot;
        Vector2 softness;
        Vector4 expected; // centre x, centre y, half width, half height
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0.5f, 0.5f}, {0, 0}, {10, 20, 100, 50}},
        {{10, 0, 30, 0}, {0.5f, 0.5f}, {0, 0}, {0, 20, 80, 50}},
        {{10, 0, 30, 0}, {0.5f, 0.5f}, {5, 0}, {0, 20, 85, 50}},
        {{0, 4, 0, 8}, {0.5f, 0.5f}, {0, 6}, {10, 22, 100, 48}},
        {{0, 0, 0, 0}, {0.0f, 1.0f}, {0, 0}, {110, -30, 100, 50}},
        {{-5, 0, -5, 0}, {0.5f, 0.5f}, {3, 0}, {10, 20, 100, 50}},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = NewUIText();
        ASSERT_NE(text, nullptr);
        RazezAraruz::RectTransform* rect = text->get_rectTransform();
        rect->set_sizeDelta(Vector2{200.0f, 100.0f});
        rect->set_pivot(c.pivot);
        rect->set_localPosition(Vector3{10.0f, 20.0f, 0.0f});
        text->m_Margin = c.margin;
        text->m_SharedMaterial = FullMaterial("Face");
        Set(text->m_SharedMaterial, tm::kMaskSoftnessXPropertyName, c.softness.x);
        Set(text->m_SharedMaterial, tm::kMaskSoftnessYPropertyName, c.softness.y);
        text->UpdateClipRect();
        const Vector4 written =
            text->m_SharedMaterial->GetVector(scripting::StringNew(tm::kClipRectPropertyName));
        const std::string label = "margin " + std::to_string(c.margin.x) + "," + std::to_string(c.margin.y) +
                                  "," + std::to_string(c.margin.z) + "," + std::to_string(c.margin.w);
        EXPECT_FLOAT_EQ(written.x, c.expected.x) << label;
        EXPECT_FLOAT_EQ(written.y, c.expected.y) << label;
        EXPECT_FLOAT_EQ(written.z, c.expected.z) << label;
        EXPECT_FLOAT_EQ(written.w, c.expected.w) << label;
    }
}

// The private copy is made once: asked with the current instance, the same one comes back.
TEST_F(TextComponentMaterialsTest, TheMaterialInstanceIsClonedOnlyForAnotherMaterial)
{
    for (const bool world : {true, false})
    {
        TMP_TextBase* text = NewText(world);
        ASSERT_NE(text, nullptr);
        Material* source = FullMaterial("Face");
        text->m_SharedMaterial = source;
        Material* instance = text->get_materialInstance();
        Track(instance);
        ASSERT_TRUE(Alive(instance));
        EXPECT_NE(instance, source);
        EXPECT_EQ(Utf8(instance->get_name()), std::string("Face") + tm::kMaterialInstanceSuffix);
        EXPECT_EQ(text->m_SharedMaterial, instance);
        EXPECT_EQ(text->m_MaterialInstance, instance);

        EXPECT_EQ(text->GetMaterialInstance(instance), instance) << "the current instance: no clone";
        EXPECT_EQ(text->m_SharedMaterial, instance);

        Material* other = FullMaterial("Other");
        Material* second = text->GetMaterialInstance(other);
        Track(second);
        EXPECT_NE(second, instance);
        EXPECT_EQ(Utf8(second->get_name()), std::string("Other") + tm::kMaterialInstanceSuffix);
        EXPECT_EQ(text->m_SharedMaterial, second);
        if (!world)
        {
            EXPECT_TRUE(static_cast<TMP_UIText*>(text)->m_ShouldRecalculateStencil);
        }
    }
}

// The arrays hold one entry per material in use: entry 0 the text's, entry k sub-mesh k's.
TEST_F(TextComponentMaterialsTest, TheSharedAndInstanceArraysHoldOneEntryPerMaterial)
{
    TMP_UIText* text = NewUIText();
    ASSERT_NE(text, nullptr);
    Material* face = FullMaterial("Face", NewAtlas());
    Material* sprites = FullMaterial("Sprites", NewAtlas());
    text->m_SharedMaterial = face;
    tm::MaterialReference reference{};
    reference.index = 1;
    reference.material = sprites;
    reference.isDefaultMaterial = true;
    tm::TMP_SubMeshUI* subMesh = tm::TMP_SubMeshUI::Create(text, reference);
    ASSERT_NE(subMesh, nullptr);
    scripting::ArrayData<tm::TMP_SubMeshUI*>(text->m_SubMeshes)[1] = subMesh;
    UseMaterials(text, 3); // slot 2 is empty

    scripting::Array* shared = text->CollectSharedMaterials();
    ASSERT_EQ(scripting::ArrayLength(shared), 3u);
    EXPECT_EQ(Entries(shared)[0], face);
    EXPECT_EQ(Entries(shared)[1], sprites);
    EXPECT_EQ(Entries(shared)[2], nullptr);
    UseMaterials(text, 2);
    EXPECT_EQ(scripting::ArrayLength(text->CollectSharedMaterials()), 2u) << "resized to the count";

    scripting::Array* instances = text->get_materialInstances();
    ASSERT_EQ(scripting::ArrayLength(instances), 2u);
    Track(Entries(instances)[0]);
    Track(Entries(instances)[1]);
    EXPECT_EQ(Entries(instances)[0], text->m_MaterialInstance);
    EXPECT_EQ(Utf8(Entries(instances)[0]->get_name()), std::string("Face") + tm::kMaterialInstanceSuffix);
    EXPECT_EQ(Entries(instances)[1], subMesh->m_MaterialInstance);
    EXPECT_EQ(text->m_SharedMaterials, instances);
}

// A given material replaces the one in use only when it draws the same texture (for a sub-mesh, only
// one on its default material); another atlas, no texture, a null entry or a short array change
// nothing.
TEST_F(TextComponentMaterialsTest, AssigningSharedMaterialsKeepsEntriesOfAnotherAtlas)
{
    struct Case
    {
        const char* name;
        bool sameAtlas0;
        bool withTexture0;
        bool sameAtlas1;
        bool defaultMaterial1;
        std::int32_t givenCount;
        bool replaced0;
        bool replaced1;
    };
    const Case cases[] = {
        {"both match", true, true, true, true, 2, true, true},
        {"another atlas", false, true, false, true, 2, false, false},
        {"no texture", true, false, true, true, 2, false, true},
        {"not the default material", true, true, true, false, 2, true, false},
        {"short array", true, true, true, true, 1, true, false},
    };
    for (const Case& c : cases)
    {
        TMP_WorldText* text = NewWorldText();
        ASSERT_NE(text, nullptr);
        RazezAraruz::Texture2D* atlas0 = NewAtlas();
        RazezAraruz::Texture2D* atlas1 = NewAtlas();
        Material* face = FullMaterial("Face", atlas0);
        Material* sprites = FullMaterial("Sprites", atlas1);
        text->m_SharedMaterial = face;
        tm::MaterialReference reference{};
        reference.index = 1;
        reference.material = sprites;
        reference.isDefaultMaterial = c.defaultMaterial1;
        tm::TMP_SubMesh* subMesh = tm::TMP_SubMesh::Create(text, reference);
        ASSERT_NE(subMesh, nullptr);
        subMesh->m_IsDefaultMaterial = c.defaultMaterial1;
        scripting::ArrayData<tm::TMP_SubMesh*>(text->m_SubMeshes)[1] = subMesh;
        UseMaterials(text, 2);

        Material* given0 =
            FullMaterial("Given 0", c.withTexture0 ? (c.sameAtlas0 ? atlas0 : NewAtlas()) : nullptr);
        Material* given1 = FullMaterial("Given 1", c.sameAtlas1 ? atlas1 : NewAtlas());
        scripting::Array* given = scripting::collections::NewStorage(Material::ManagedClass(),
                                                                     static_cast<std::size_t>(c.givenCount));
        scripting::ArrayData<Material*>(given)[0] = given0;
        if (c.givenCount > 1)
            scripting::ArrayData<Material*>(given)[1] = given1;
        text->set_sharedMaterials(given);
        EXPECT_EQ(text->m_SharedMaterial, c.replaced0 ? given0 : face) << c.name;
        EXPECT_EQ(subMesh->m_SharedMaterial, c.replaced1 ? given1 : sprites) << c.name;
    }
}

// Colours arrive as bytes and are written as float colours; the UI text writes into its own copy,
// the world text into its renderer's.
TEST_F(TextComponentMaterialsTest, FaceAndOutlineColoursAreWrittenAsFloatColours)
{
    const Color32 colour{255, 51, 0, 102};
    const Color expected{1.0f, 0.2f, 0.0f, 0.4f};
    for (const bool world : {true, false})
        for (const bool outline : {true, false})
        {
            TMP_TextBase* text = NewText(world);
            ASSERT_NE(text, nullptr);
            Material* source = FullMaterial("Face");
            text->m_SharedMaterial = source;
            if (world)
                static_cast<TMP_WorldText*>(text)->get_renderer()->set_sharedMaterial(source);
            if (outline)
                text->ApplyOutlineColor(colour);
            else
                text->ApplyFaceColor(colour);
            Material* written = text->m_SharedMaterial;
            Track(written);
            ASSERT_TRUE(Alive(written));
            EXPECT_NE(written, source) << "a copy is written, never the shared asset";
            EXPECT_EQ(written, text->m_MaterialInstance);
            const Color got = written->GetColor(outline ? TMP_ShaderUtilities::OutlineColorId
                                                        : TMP_ShaderUtilities::FaceColorId);
            const std::string label = std::string(world ? "world" : "UI") + (outline ? " outline" : " face");
            EXPECT_FLOAT_EQ(got.r, expected.r) << label;
            EXPECT_FLOAT_EQ(got.g, expected.g) << label;
            EXPECT_FLOAT_EQ(got.b, expected.b) << label;
            EXPECT_FLOAT_EQ(got.a, expected.a) << label;
        }
}

// The outline width is clamped to [0, 1] and the UI text hands its copy to the canvas renderer.
TEST_F(TextComponentMaterialsTest, TheOutlineWidthIsClampedIntoTheTextsOwnCopy)
{
    struct Case
    {
        float width;
        float written;
    };
    for (const bool world : {true, false})
        for (const Case c : {Case{0.25f, 0.25f}, Case{1.5f, 1.0f}, Case{-0.5f, 0.0f}})
        {
            TMP_TextBase* text = NewText(world);
            ASSERT_NE(text, nullptr);
            Material* source = FullMaterial("Face", NewAtlas());
            text->m_SharedMaterial = source;
            if (world)
                static_cast<TMP_WorldText*>(text)->get_renderer()->set_sharedMaterial(source);
            text->ApplyOutlineWidth(c.width);
            Track(text->m_SharedMaterial);
            EXPECT_NE(text->m_SharedMaterial, source);
            EXPECT_EQ(text->m_SharedMaterial, text->m_MaterialInstance);
            EXPECT_EQ(Get(text->m_SharedMaterial, tm::kOutlineWidthPropertyName), c.written)
                << (world ? "world " : "UI ") << c.width;
            if (!world)
            {
                RazezAraruz::CanvasRenderer* renderer = text->get_canvasRenderer();
                ASSERT_NE(renderer, nullptr);
                EXPECT_EQ(renderer->GetMaterial(0), text->m_SharedMaterial);
            }
        }
}

// Culling writes cull mode 2 (else 0) into the drawn material and into each sub-mesh's up to the
// first empty slot.
TEST_F(TextComponentMaterialsTest, CullingIsWrittenIntoTheTextAndItsSubMeshes)
{
    for (const bool culling : {true, false})
    {
        TMP_WorldText* text = NewWorldText();
        ASSERT_NE(text, nullptr);
        text->get_renderer()->set_sharedMaterial(FullMaterial("Face"));
        tm::MaterialReference reference{};
        reference.index = 1;
        reference.material = FullMaterial("Sprites");
        reference.isDefaultMaterial = true;
        tm::TMP_SubMesh* first = tm::TMP_SubMesh::Create(text, reference);
        tm::TMP_SubMesh* past = tm::TMP_SubMesh::Create(text, reference);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(past, nullptr);
        scripting::ArrayData<tm::TMP_SubMesh*>(text->m_SubMeshes)[1] = first;
        scripting::ArrayData<tm::TMP_SubMesh*>(text->m_SubMeshes)[3] = past; // after the empty slot 2
        Set(past->get_renderer()->get_material(), tm::kCullModePropertyName, 9.0f);
        text->m_Culling = culling;
        text->ApplyCullMode();
        const float value = culling ? 2.0f : 0.0f;
        Material* drawn = text->get_renderer()->get_material();
        Track(drawn);
        Track(first->get_renderer()->get_material());
        Track(past->get_renderer()->get_material());
        EXPECT_EQ(Get(drawn, tm::kCullModePropertyName), value) << "culling " << culling;
        EXPECT_EQ(Get(first->get_renderer()->get_material(), tm::kCullModePropertyName), value);
        EXPECT_EQ(Get(past->get_renderer()->get_material(), tm::kCullModePropertyName), 9.0f)
            << "past the first empty slot: untouched";
    }
    for (const bool culling : {true, false})
    {
        TMP_UIText* text = NewCanvasText();
        ASSERT_NE(text, nullptr);
        text->m_SharedMaterial = FullMaterial("Face");
        text->m_Culling = culling;
        text->ApplyCullMode();
        EXPECT_EQ(Get(text->m_SharedMaterial, tm::kCullModePropertyName), culling ? 2.0f : 0.0f)
            << "UI culling " << culling << ": the material for rendering, unmasked the shared one";
    }
}

// The padding is the shader utilities' for the text's two flags; the weight-normal property and the
// masking keywords are read from the material; without a material the padding is 0.
TEST_F(TextComponentMaterialsTest, ThePaddingComesFromTheShaderUtilities)
{
    struct Case
    {
        bool full;
        bool softMask;
        bool extraPadding;
        bool bold;
    };
    const Case cases[] = {
        {true, false, false, false},
        {true, true, true, false},
        {true, false, false, true},
        {false, false, true, true},
    };
    for (const bool world : {true, false})
        for (const Case& c : cases)
        {
            TMP_TextBase* text = NewText(world);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->ComputePadding(), 0.0f) << "no material";
            Material* material = c.full ? FullMaterial("Face") : PlainMaterial("Plain");
            if (c.full)
            {
                Set(material, tm::kGradientScalePropertyName, 5.0f);
                Set(material, tm::kFaceDilatePropertyName, 0.5f);
                Set(material, tm::kOutlineWidthPropertyName, 0.2f);
            }
            if (c.softMask)
                material->EnableKeyword(scripting::StringNew(tm::kMaskSoftKeyword));
            text->m_SharedMaterial = material;
            text->m_ExtraPadding = c.extraPadding;
            text->m_UsesBold = c.bold;
            const float expected = TMP_ShaderUtilities::GetMaterialPadding(material, c.extraPadding, c.bold);
            EXPECT_EQ(text->ComputePadding(), expected);
            EXPECT_EQ(text->m_Padding, expected);
            EXPECT_EQ(text->m_PaddingPropertyPresent, c.full);
            const bool masking = world ? static_cast<TMP_WorldText*>(text)->m_MaskingEnabled
                                       : static_cast<TMP_UIText*>(text)->m_MaskingEnabled;
            EXPECT_EQ(masking, c.softMask);

            text->m_PropertiesChanged = false;
            text->m_PaddingCheckPending = true;
            text->m_Padding = -1.0f;
            text->RefreshPadding();
            EXPECT_EQ(text->m_Padding, expected);
            EXPECT_TRUE(text->m_PropertiesChanged);
            EXPECT_FALSE(text->m_PaddingCheckPending);
        }
}

// With an environment map the matrix is the rotation by the material's Euler angles, written into
// the material; without the map nothing changes.
TEST_F(TextComponentMaterialsTest, TheEnvironmentMatrixFollowsTheMaterialsRotation)
{
    for (const bool withMap : {true, false})
    {
        TMP_UIText* text = NewUIText();
        ASSERT_NE(text, nullptr);
        Material* material = FullMaterial("Face");
        if (withMap)
            material->SetTexture(TMP_ShaderUtilities::EnvironmentMapId, NewAtlas());
        material->SetVector(scripting::StringNew(tm::kEnvironmentRotationPropertyName),
                            Vector4{0.0f, 90.0f, 30.0f, 0.0f});
        text->m_SharedMaterial = material;
        text->m_EnvironmentMatrix = RazezAraruz::Matrix4x4::get_identity();
        text->UpdateEnvironmentMatrix();
        const RazezAraruz::Matrix4x4 expected =
            withMap ? RazezAraruz::Matrix4x4::TRS(Vector3{0.0f, 0.0f, 0.0f},
                                                  RazezAraruz::Quaternion::Euler(0, 90, 30),
                                                  Vector3{1.0f, 1.0f, 1.0f})
                    : RazezAraruz::Matrix4x4::get_identity();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(text->m_EnvironmentMatrix.get_Item(i), expected.get_Item(i), 1e-6f)
                << "map " << withMap << " element " << i;
    }
}

// A world text masks through the soft-mask keyword and keeps a private mask copy; a material without
// the clip rectangle changes nothing, not even the flag.
TEST_F(TextComponentMaterialsTest, AWorldTextMasksOnlyWithTheClipRectangle)
{
    for (const bool clipRect : {true, false})
    {
        TMP_WorldText* text = NewWorldText();
        ASSERT_NE(text, nullptr);
        Material* shared = clipRect ? FullMaterial("Face") : PlainMaterial("Face");
        shared->EnableKeyword(scripting::StringNew(tm::kMaskHardKeyword));
        text->m_SharedMaterial = shared;
        text->TurnMaskingOn();
        EXPECT_EQ(text->m_MaskingEnabled, clipRect);
        EXPECT_EQ(HasKeyword(shared, tm::kMaskSoftKeyword), clipRect);
        EXPECT_EQ(HasKeyword(shared, tm::kMaskHardKeyword), !clipRect);
        EXPECT_EQ(text->m_SharedMaterial, shared) << "the mask copy never replaces the shared material";
        if (!clipRect)
        {
            EXPECT_EQ(text->m_MaterialInstance, nullptr);
            continue;
        }
        Material* mask = text->m_MaterialInstance;
        Track(mask);
        ASSERT_TRUE(Alive(mask));
        EXPECT_EQ(Utf8(mask->get_name()), std::string("Face") + tm::kMaskMaterialSuffix);
        EXPECT_TRUE(HasKeyword(mask, tm::kMaskSoftKeyword)) << "the same keyword list";

        text->TurnMaskingOff();
        EXPECT_FALSE(text->m_MaskingEnabled);
        EXPECT_FALSE(HasKeyword(shared, tm::kMaskSoftKeyword));
        EXPECT_EQ(text->m_MaterialInstance, mask) << "kept";
    }
}

// A UI text masks through its own copy, handed to the canvas renderer with the clip rectangle;
// turning masking off destroys the copy and goes back to the stencil material under masks, else to
// the font's material.
TEST_F(TextComponentMaterialsTest, AUITextMasksThroughItsOwnCopyAndDestroysItAfter)
{
    for (const std::int32_t stencilId : {0, 1})
    {
        TMP_UIText* text = NewUIText();
        ASSERT_NE(text, nullptr);
        RazezAraruz::Texture2D* atlas = NewAtlas();
        Material* shared = FullMaterial("Face", atlas);
        text->m_FontAsset = NewFont("Font", atlas, shared);
        text->m_SharedMaterial = shared;
        text->get_rectTransform()->set_sizeDelta(Vector2{200.0f, 100.0f});
        text->TurnMaskingOn();
        Material* instance = text->m_MaterialInstance;
        ASSERT_TRUE(Alive(instance));
        EXPECT_TRUE(text->m_MaskingEnabled);
        EXPECT_EQ(text->m_SharedMaterial, instance);
        EXPECT_TRUE(HasKeyword(instance, tm::kMaskSoftKeyword));
        EXPECT_FALSE(HasKeyword(shared, tm::kMaskSoftKeyword)) << "the asset is untouched";
        EXPECT_EQ(instance->GetVector(TMP_ShaderUtilities::ClipRectId).z, 100.0f);
        EXPECT_EQ(text->get_canvasRenderer()->GetMaterial(0), instance);

        Material* stencil = TMP_MaterialManager::GetStencilMaterial(shared, 1);
        text->m_StencilId = stencilId;
        text->m_MaskMaterial = stencil;
        text->TurnMaskingOff();
        EXPECT_FALSE(Alive(instance)) << "destroyed at once";
        EXPECT_EQ(text->m_MaterialInstance, nullptr);
        EXPECT_FALSE(text->m_MaskingEnabled);
        EXPECT_EQ(text->m_SharedMaterial, stencilId > 0 ? stencil : shared) << "stencil " << stencilId;
        EXPECT_EQ(text->get_canvasRenderer()->GetMaterial(0), text->m_SharedMaterial);
        TMP_MaterialManager::ReleaseStencilMaterial(stencil);
        text->m_MaskMaterial = nullptr;
    }
    // Without a copy only the flag goes.
    TMP_UIText* text = NewUIText();
    ASSERT_NE(text, nullptr);
    text->m_MaskingEnabled = true;
    text->TurnMaskingOff();
    EXPECT_FALSE(text->m_MaskingEnabled);
}

// Under masks the UI text draws the manager's stencil material of its base (the stencil id 2^n - 1);
// a replaced one is released, and disabling or destroying the text releases the held one.
TEST_F(TextComponentMaterialsTest, AUITextUnderMasksDrawsTheManagersStencilMaterial)
{
    struct Case
    {
        std::int32_t masks;
        std::int32_t stencilId;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}})
    {
        TMP_UIText* text = NewCanvasText(c.masks);
        ASSERT_NE(text, nullptr);
        GameObject* root = RootOf(text->get_gameObject());
        Material* base = FullMaterial("Face");
        text->m_SharedMaterial = base;
        Material* held = TMP_MaterialManager::GetStencilMaterial(FullMaterial("Before"), 7);
        if (Alive(text->m_MaskMaterial))
            TMP_MaterialManager::ReleaseStencilMaterial(text->m_MaskMaterial);
        text->m_MaskMaterial = held;
        text->RecomputeMasking();

        Material* rendered = text->get_renderMaterial();
        EXPECT_EQ(text->m_StencilId, c.stencilId) << c.masks << " masks";
        EXPECT_FALSE(text->m_ShouldRecalculateStencil);
        if (c.stencilId == 0)
        {
            EXPECT_EQ(rendered, base);
            EXPECT_EQ(text->m_MaskMaterial, held);
        }
        else
        {
            EXPECT_EQ(TMP_MaterialManager::GetBaseMaterial(rendered), base);
            EXPECT_EQ(text->m_MaskMaterial, rendered);
            EXPECT_FALSE(Alive(held)) << "the one held before was released";
        }
        Material* mask = text->m_MaskMaterial;
        text->set_enabled(false);
        EXPECT_EQ(text->m_MaskMaterial, nullptr);
        EXPECT_EQ(TMP_MaterialManager::StencilReferenceCount(mask), 0);
        // Enabled again it takes one anew; destroying the text releases that one too.
        text->set_enabled(true);
        text->RecomputeMasking();
        Material* again = text->get_renderMaterial();
        RazezAraruz::Object::DestroyImmediate(root);
        if (c.stencilId > 0)
        {
            EXPECT_EQ(TMP_MaterialManager::StencilReferenceCount(again), 0) << "released when destroyed";
        }
    }
}

// The font found: the UI text takes its base material or the font's, keeping a shared material that
// draws the font's atlas; the world text keeps its renderer's material of the atlas, else gives the
// renderer the font's, and tests depth 4.
TEST_F(TextComponentMaterialsTest, ResolvingTheFontChoosesTheMaterialOfItsAtlas)
{
    struct Case
    {
        const char* name;
        bool sharedDrawsAtlas;
        bool baseMaterial;
        bool fontMaterial;
        const char* expected; // "shared", "base" or "font"
    };
    const Case uiCases[] = {
        {"shared of the atlas kept", true, false, true, "shared"},
        {"shared of another atlas", false, false, true, "font"},
        {"base material taken", false, true, true, "base"},
        {"font without material", false, false, false, "shared"},
    };
    for (const Case& c : uiCases)
    {
        TMP_UIText* text = NewUIText();
        ASSERT_NE(text, nullptr);
        RazezAraruz::Texture2D* atlas = NewAtlas();
        Material* fontMaterial = FullMaterial("Font material", atlas);
        Material* shared = FullMaterial("Shared", c.sharedDrawsAtlas ? atlas : NewAtlas());
        Material* base = FullMaterial("Base", atlas);
        text->m_FontAsset = NewFont("Font", atlas, c.fontMaterial ? fontMaterial : nullptr);
        text->m_SharedMaterial = c.baseMaterial ? nullptr : shared;
        text->m_BaseMaterial = c.baseMaterial ? base : nullptr;
        LogCapture log;
        text->ResolveFontAsset();
        const std::string expected = c.expected;
        Material* want = expected == "shared" ? shared : expected == "base" ? base : fontMaterial;
        EXPECT_EQ(text->m_SharedMaterial, want) << c.name;
        EXPECT_EQ(text->m_BaseMaterial, nullptr) << c.name;
        EXPECT_EQ(log.Count(tm::kFontWithoutMaterialMessage), c.fontMaterial ? 0u : 1u) << c.name;
    }
    for (const bool rendererDrawsAtlas : {true, false})
    {
        TMP_WorldText* text = NewWorldText();
        ASSERT_NE(text, nullptr);
        RazezAraruz::Texture2D* atlas = NewAtlas();
        Material* fontMaterial = FullMaterial("Font material", atlas);
        Material* rendererMaterial = FullMaterial("Renderer", rendererDrawsAtlas ? atlas : NewAtlas());
        text->m_FontAsset = NewFont("Font", atlas, fontMaterial);
        text->get_renderer()->set_sharedMaterial(rendererMaterial);
        text->ResolveFontAsset();
        Material* want = rendererDrawsAtlas ? rendererMaterial : fontMaterial;
        EXPECT_EQ(text->m_SharedMaterial, want) << "renderer draws the atlas " << rendererDrawsAtlas;
        EXPECT_EQ(text->get_renderer()->get_sharedMaterial(), want);
        EXPECT_EQ(Get(want, tm::kZTestPropertyName), 4.0f);
    }
}

// No font anywhere: one warning naming the object, and the text keeps no material.
TEST_F(TextComponentMaterialsTest, ResolvingWithoutAnyFontWarnsAndKeepsNoMaterial)
{
    for (const bool world : {true, false})
    {
        TMP_TextBase* text = NewText(world);
        ASSERT_NE(text, nullptr);
        // Resolved again from no font (a UI text's wake already adopted it once).
        text->m_FontAsset = nullptr;
        text->m_SharedMaterial = nullptr;
        LogCapture log;
        text->ResolveFontAsset();
        EXPECT_EQ(text->m_FontAsset, nullptr);
        EXPECT_EQ(text->m_SharedMaterial, nullptr);
        EXPECT_EQ(log.Count(tm::kNoFontAssetMessage), 1u) << (world ? "world" : "UI");
        EXPECT_TRUE(log.Contains(world ? "World Text" : "UI Text"));
    }
}
// A material set takes its padding and marks the material; the same material again does nothing.
TEST_F(TextComponentMaterialsTest, SettingTheSharedMaterialTakesItsPadding)
{
    for (const bool world : {true, false})
    {
        TMP_TextBase* text = NewText(world);
        ASSERT_NE(text, nullptr);
        Material* material = FullMaterial("Face");
        Set(material, tm::kGradientScalePropertyName, 4.0f);
        Set(material, tm::kOutlineWidthPropertyName, 0.5f);
        text->m_ExtraPadding = true;
        text->m_MaterialDirty = false;
        text->set_sharedMaterial(material);
        EXPECT_EQ(text->get_sharedMaterial(), material) << (world ? "world" : "UI");
        const float padding = TMP_ShaderUtilities::GetMaterialPadding(material, true, false);
        EXPECT_GT(padding, 0.0f);
        EXPECT_EQ(text->m_Padding, padding);
        EXPECT_TRUE(text->m_PaddingPropertyPresent);
        if (world)
            EXPECT_EQ(static_cast<tm::TMP_WorldText*>(text)->get_renderer()->get_sharedMaterial(), material)
                << "a world text's renderer takes the material at once";
        else
            EXPECT_TRUE(text->m_MaterialDirty) << "a UI text applies it at its pre-render stage";

        text->m_MaterialDirty = false;
        text->m_Padding = -1.0f;
        text->set_sharedMaterial(material);
        EXPECT_EQ(text->m_Padding, -1.0f) << "the same material: nothing";
        EXPECT_FALSE(text->m_MaterialDirty);
    }
}

// A rect mask culls the UI text unless the text ignores mask culling.
TEST_F(TextComponentMaterialsTest, AUITextIsNotCulledWhenItIgnoresMaskCulling)
{
    struct Case
    {
        bool ignore, validRect;
        bool culled;
    };
    const Case cases[] = {
        {false, true, true}, {false, false, true}, {true, true, false}, {true, false, false}};
    for (const Case& c : cases)
    {
        TMP_UIText* text = NewCanvasText();
        ASSERT_NE(text, nullptr);
        text->m_IgnoreMaskCulling = c.ignore;
        const RazezAraruz::Rect faraway{5000.0f, 5000.0f, 10.0f, 10.0f};
        scripting::VirtualsOf<RazezAraruz::UI::ClippableVirtuals>(text).Cull(text, faraway, c.validRect);
        EXPECT_EQ(text->get_canvasRenderer()->get_cull(), c.culled)
            << "ignore " << c.ignore << ", valid " << c.validRect;
        RazezAraruz::Object::DestroyImmediate(RootOf(text->get_gameObject()));
    }
}

// Without a font the package's default one is loaded from the resources; its character table not
// built yet is told once. The UI text takes its material; the world text gives it to its renderer
// with culling off and depth 4, and turns shadows off.
TEST_F(TextComponentMaterialsTest, WithoutAFontTheDefaultFontFromTheResourcesIsUsed)
{
    RazezAraruz::Texture2D* atlas = NewAtlas();
    Material* fontMaterial = FullMaterial("Default material", atlas);
    Set(fontMaterial, tm::kCullModePropertyName, 2.0f);
    tm::TMP_FontAsset* font = NewFont("Default SDF", atlas, fontMaterial);
    AddResource("fonts/default sdf", font); // the resources keep lower-case paths
    for (const bool world : {true, false})
    {
        TMP_TextBase* text = NewText(world);
        ASSERT_NE(text, nullptr);
        // Resolved again from no font (a UI text's wake already adopted it once).
        text->m_FontAsset = nullptr;
        text->m_SharedMaterial = nullptr;
        LogCapture log;
        text->ResolveFontAsset();
        EXPECT_EQ(text->m_FontAsset, font) << (world ? "world" : "UI");
        EXPECT_EQ(text->m_SharedMaterial, fontMaterial);
        EXPECT_EQ(log.Count(tm::kNoCharacterTableMessage), 1u);
        EXPECT_EQ(log.Count(tm::kNoFontAssetMessage), 0u);
        if (!world)
            continue;
        RazezAraruz::Renderer* renderer = static_cast<TMP_WorldText*>(text)->get_renderer();
        EXPECT_EQ(renderer->get_sharedMaterial(), fontMaterial);
        EXPECT_EQ(Get(fontMaterial, tm::kCullModePropertyName), 0.0f);
        EXPECT_EQ(Get(fontMaterial, tm::kZTestPropertyName), 4.0f);
        EXPECT_FALSE(renderer->get_receiveShadows());
        EXPECT_EQ(renderer->get_shadowCastingMode(), RazezAraruz::Rendering::ShadowCastingMode::Off);
    }
}
} // namespace
} // namespace uitests
