// The UI text's life cycle and canvas update cycle: the wake (existing sub-mesh children, a missing
// font), the rebuild stages and marks, the distance-field scale rewrite, layout without drawing and
// the combined bounds.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/Tests/TextGenerationTestSupport.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::RenderMode;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::UI::CanvasUpdateStage;
using TextMesh::TMP_SubMeshUI;
using TextMesh::TMP_TextInfo;

class UITextComponentTest : public TextGenerationTest
{
protected:
    // A canvas of the render mode and scale factor with an awake UI text of the Gen font below it,
    // laid out and uploaded from `codes`.
    TMP_UIText* TextOnCanvas(RenderMode mode, float scaleFactor, const char* codes)
    {
        // The canvas gets its mode and scale factor before the text is made, so the first
        // generation already works with them. Null comes back when either component could not be
        // added.
        RazezAraruz::GameObject* root = NewObject("Canvas");
        AddRectTransformTo(root);
        auto* canvas = root->AddComponent<RazezAraruz::Canvas>();
        if (canvas == nullptr)
            return nullptr;
        canvas->set_renderMode(mode);
        canvas->set_scaleFactor(scaleFactor);
        TMP_UIText* text = NewLaidText<TMP_UIText>(1000.0f, 1000.0f, root);
        if (text == nullptr)
            return nullptr;
        // A rebuild of a text that is not awake returns at once, so the flag and the canvas are
        // set by hand before ForceRebuild.
        text->m_IsAwake = true;
        text->m_Canvas = canvas;
        text->m_Text = scripting::StringNew(codes);
        // The string went straight into the field, so the parse has to be asked for here.
        text->m_ParseRequired = true;
        text->ForceRebuild();
        return text;
    }
    // The y of the second UV of the first corner of each visible glyph, and its record's scale.
    static std::vector<std::pair<float, float>> WrittenScales(TMP_UIText* text)
    {
        // Characters that are not visible are left out, so the list can be shorter than
        // characterCount and its positions need not match the character indices.
        std::vector<std::pair<float, float>> out;
        TMP_TextInfo* info = text->m_TextInfo;
        for (std::int32_t i = 0; i < info->characterCount; ++i)
        {
            const TMP_CharacterInfo& c = info->Characters()[i];
            if (!c.isVisible)
                continue;
            // A glyph's vertices lie in the mesh buffer of its material reference, and vertexIndex
            // counts within that buffer.
            const auto* uv2 =
                scripting::ArrayData<Vector2>(info->MeshBuffers()[c.materialReferenceIndex].texCoords1);
            out.emplace_back(uv2[c.vertexIndex].y, c.scale);
        }
        return out;
    }
};

// More existing sub-mesh children than the initial eight slots hold: the slots grow and every child
// is kept, in the order found, from slot 1 on.
TEST_F(UITextComponentTest, AwakeKeepsEveryExistingSubMeshChildInGrownSlots)
{
    // Slot 0 is kept free, so 3 children fit easily into eight slots, 7 fill them exactly and 9
    // make them grow.
    for (const std::int32_t children : {3, 7, 9})
    {
        RazezAraruz::GameObject* object = NewObject("Text");
        // Kept inactive until the children, the font and the material are in place, so that the
        // wake happens at SetActive(true) below and finds all of them.
        object->SetActive(false);
        AddRectTransformTo(object);
        std::vector<TMP_SubMeshUI*> made;
        for (std::int32_t i = 0; i < children; ++i)
        {
            RazezAraruz::GameObject* child = NewObject("Sub", object);
            AddRectTransformTo(child);
            made.push_back(AddScriptTo<TMP_SubMeshUI>(child));
        }
        auto* text = AddScriptTo<TMP_UIText>(object);
        ASSERT_NE(text, nullptr);
        text->m_FontAsset = m_Gen;
        text->m_SharedMaterial = m_Gen->material;
        object->SetActive(true);
        ASSERT_TRUE(text->m_IsAwake) << children;
        const auto slots = static_cast<std::int32_t>(scripting::ArrayLength(text->m_SubMeshes));
        EXPECT_GE(slots, children + 1) << children;
        EXPECT_EQ(text->SubMeshInSlot(0), nullptr) << "slot 0 stays empty";
        for (std::int32_t i = 0; i < children; ++i)
            EXPECT_EQ(text->SubMeshInSlot(i + 1), made[static_cast<std::size_t>(i)]) << children << " " << i;
        // The wake leaves all three marks set, so that properties, parsing and layout input are
        // all still to be worked out.
        EXPECT_TRUE(text->m_PropertiesChanged && text->m_ParseRequired && text->m_LayoutInputDirty);
    }
}

TEST_F(UITextComponentTest, WithoutAFontTheTextWarnsAndNeverWakes)
{
    RazezAraruz::GameObject* object = NewObject("Fontless");
    object->SetActive(false);
    AddRectTransformTo(object);
    auto* text = AddScriptTo<TMP_UIText>(object);
    ASSERT_NE(text, nullptr);
    // Made just before the object is activated, so the count below covers the messages of the wake
    // and not those of the construction.
    LogCapture log;
    object->SetActive(true);
    EXPECT_FALSE(text->m_IsAwake);
    EXPECT_EQ(log.Count(TextMesh::kNoFontAssetMessage), 1u);
    EXPECT_TRUE(log.Contains("Fontless")) << "the warning names the object";
    // Used as a probe: a rebuild that went on to generate would clear this flag.
    text->m_PropertiesChanged = true;
    text->ForceRebuild();
    EXPECT_TRUE(text->m_PropertiesChanged) << "the rebuild returned at its first test";
}

// The distance-field scale written per render mode and lossy scale: f = y (1 for 0), divided by the
// overlay canvas's scale factor; bold glyphs carry it negated.
TEST_F(UITextComponentTest, TheScaleRewriteFollowsTheCanvasAndTheLossyScale)
{
    struct Case
    {
        const char* name;
        RenderMode mode;
        float scaleFactor;
        float lossy;
        const char* codes;
        float factor;
    };
    // The factor is what the record's scale gets multiplied by. A lossy scale of 0 counts as 1,
    // the overlay row gives 1 / 2 = 0.5, and the bold row gives 2 with its sign turned, -2.
    const Case cases[] = {
        {"world space, lossy 0", RenderMode::WorldSpace, 1.0f, 0.0f, "ab", 1.0f},
        {"world space, lossy 3", RenderMode::WorldSpace, 1.0f, 3.0f, "ab", 3.0f},
        {"overlay factor 2, lossy 1", RenderMode::ScreenSpaceOverlay, 2.0f, 1.0f, "ab", 0.5f},
        {"bold", RenderMode::WorldSpace, 1.0f, 2.0f, "<b>ab</b>", -2.0f},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = TextOnCanvas(c.mode, c.scaleFactor, c.codes);
        ASSERT_NE(text, nullptr) << c.name;
        // Tags are not counted as characters, so "<b>ab</b>" has two just like "ab".
        ASSERT_EQ(text->m_TextInfo->characterCount, 2) << c.name;
        // The lossy scale is passed in directly, so the real scale of the transform plays no part
        // in this test.
        text->RewriteDistanceFieldScale(c.lossy);
        const auto written = WrittenScales(text);
        ASSERT_EQ(written.size(), 2u) << c.name;
        for (const auto& [value, scale] : written)
            EXPECT_FLOAT_EQ(value, scale * c.factor) << c.name;
    }
}

TEST_F(UITextComponentTest, LateUpdateRewritesOnlyAnUnchangedNonEmptyText)
{
    struct Case
    {
        const char* name;
        const char* codes;
        bool propertiesChanged;
        bool rewritten;
    };
    const Case cases[] = {
        {"a scale change", "ab", false, true},
        {"properties changed", "ab", true, false},
        {"empty text", "", false, false},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = TextOnCanvas(RenderMode::WorldSpace, 1.0f, c.codes);
        ASSERT_NE(text, nullptr) << c.name;
        const auto before = WrittenScales(text);
        // Setting the scale raises the transform's changed flag, which the assertion below
        // confirms before LateUpdate is tried.
        text->get_transform()->set_localScale(Vector3{2.0f, 2.0f, 2.0f});
        ASSERT_TRUE(text->get_transform()->get_hasChanged()) << c.name;
        // Set only now, because the rebuild inside TextOnCanvas would have cleared it.
        text->m_PropertiesChanged = c.propertiesChanged;
        text->LateUpdate();
        EXPECT_FALSE(text->get_transform()->get_hasChanged()) << c.name << ": the flag is cleared";
        // The remembered scale shows whether the rewrite was reached. It also works for the empty
        // text, which has no glyph to look at.
        EXPECT_EQ(text->m_LastLossyScaleY == 2.0f, c.rewritten) << c.name;
        // After a rewrite each value is the record's scale times the new lossy scale of 2; in the
        // other rows it has to equal the value read before the update.
        const auto after = WrittenScales(text);
        ASSERT_EQ(after.size(), before.size()) << c.name;
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_FLOAT_EQ(after[i].first, c.rewritten ? after[i].second * 2.0f : before[i].first) << c.name;
    }
}

TEST_F(UITextComponentTest, OnlyTheLayoutAndRenderStagesActAndAMarkQueuesOnce)
{
    TMP_UIText* text = TextOnCanvas(RenderMode::WorldSpace, 1.0f, "ab");
    ASSERT_NE(text, nullptr);
    // Turned on by writing the field, so that the stage before layout has a size to set and the
    // other stages can be seen to leave the size alone.
    text->m_AutoSizeContainer = true;
    const Vector2 size = text->get_rectTransform()->get_sizeDelta();
    for (const CanvasUpdateStage stage :
         {CanvasUpdateStage::Layout, CanvasUpdateStage::AfterLayout, CanvasUpdateStage::LateBeforeRender})
    {
        // Both flags are raised again in each round, so that every stage is tested by itself.
        text->m_PropertiesChanged = true;
        text->m_VerticesDirtyQueued = true;
        text->RebuildForStage(stage);
        EXPECT_TRUE(text->m_PropertiesChanged) << static_cast<int>(stage);
        EXPECT_TRUE(text->m_VerticesDirtyQueued) << static_cast<int>(stage);
        EXPECT_EQ(text->get_rectTransform()->get_sizeDelta(), size) << static_cast<int>(stage);
    }
    text->RebuildForStage(CanvasUpdateStage::BeforeRender);
    EXPECT_FALSE(text->m_PropertiesChanged) << "regenerated";
    EXPECT_FALSE(text->m_VerticesDirtyQueued);
    // The container takes the preferred size worked out with no limit in either direction. The
    // call comes after the render stage here, when the text has been generated.
    text->RebuildForStage(CanvasUpdateStage::BeforeLayout);
    EXPECT_EQ(text->get_rectTransform()->get_sizeDelta(), text->GetPreferredSize(INFINITY, INFINITY))
        << "the container fits the text";

    // Lowered by hand, so the mark that follows has to raise it itself.
    text->m_VerticesDirtyQueued = false;
    text->MarkVerticesDirty();
    EXPECT_TRUE(text->m_VerticesDirtyQueued);
    text->m_PropertiesChanged = true;
    // A second mark while the text is already queued. The single pass below still has to leave
    // both flags clear.
    text->MarkVerticesDirty();
    // One rebuild pass regenerates once and leaves the queue flag clear for the next mark.
    RazezAraruz::UI::CanvasUpdateRegistry::PerformUpdate();
    EXPECT_FALSE(text->m_VerticesDirtyQueued);
    EXPECT_FALSE(text->m_PropertiesChanged);
}

TEST_F(UITextComponentTest, ComputeTextInfoLaysOutWithoutDrawing)
{
    TMP_UIText* text = TextOnCanvas(RenderMode::WorldSpace, 1.0f, "ab");
    ASSERT_NE(text, nullptr);
    // The result is the text's own info and not a copy, so the four characters of this string
    // replace the two of the text on show.
    TMP_TextInfo* info = text->ComputeTextInfo(scripting::StringNew("abcd"));
    ASSERT_EQ(info, text->m_TextInfo);
    EXPECT_EQ(info->characterCount, 4);
    EXPECT_EQ(text->m_RenderMode, TextMesh::kRenderModeDraw) << "drawing again afterwards";
}

TEST_F(UITextComponentTest, CombinedBoundsWithoutSubMeshesAreTheTextMeshsFlattened)
{
    TMP_UIText* text = TextOnCanvas(RenderMode::WorldSpace, 1.0f, "ab");
    ASSERT_NE(text, nullptr);
    const RazezAraruz::Bounds own = text->m_Mesh->get_bounds();
    const RazezAraruz::Bounds combined = text->GetCombinedBounds();
    // Without this check the comparisons below would also hold for two empty bounds.
    EXPECT_GT(own.get_size().x, 0.0f);
    EXPECT_FLOAT_EQ(combined.get_size().x, own.get_size().x);
    EXPECT_FLOAT_EQ(combined.get_size().y, own.get_size().y);
    EXPECT_EQ(combined.get_size().z, 0.0f);
    EXPECT_FLOAT_EQ(combined.get_center().x, own.get_center().x);
    text->SetSubMeshesEnabled(false); // no sub-meshes: nothing to change
    EXPECT_EQ(text->SubMeshInSlot(1), nullptr);
}

TEST_F(UITextComponentTest, TheLayoutInputPassesMeasureOnlyWhenDirty)
{
    TMP_UIText* text = TextOnCanvas(RenderMode::WorldSpace, 1.0f, "ab");
    ASSERT_NE(text, nullptr);
    // All other signs of a change are cleared, so that the layout input flag alone decides whether
    // the passes measure.
    text->get_transform()->set_hasChanged(false);
    text->m_LayoutInputDirty = false;
    // A measured size is not negative, so -5 still standing after the passes proves that neither
    // of them measured.
    text->m_PreferredWidth = -5.0f;
    text->m_PreferredHeight = -5.0f;
    text->m_RectChanged = false;
    text->ComputeHorizontalLayoutInput();
    text->ComputeVerticalLayoutInput();
    EXPECT_EQ(text->m_PreferredWidth, -5.0f) << "nothing dirty";
    EXPECT_EQ(text->m_PreferredHeight, -5.0f);
    EXPECT_FALSE(text->m_RectChanged);

    text->m_LayoutInputDirty = true;
    // The width pass has to run first and leave the flag up. If it cleared the flag, the height
    // pass would take the input as clean and keep the -5.
    text->ComputeHorizontalLayoutInput();
    EXPECT_GT(text->m_PreferredWidth, 0.0f);
    EXPECT_TRUE(text->m_LayoutInputDirty) << "the width pass leaves the flag to the height pass";
    text->ComputeVerticalLayoutInput();
    EXPECT_GT(text->m_PreferredHeight, 0.0f);
    EXPECT_FALSE(text->m_LayoutInputDirty);
    EXPECT_TRUE(text->m_RectChanged);
}

TEST_F(UITextComponentTest, FitContainerToTextAsksForALayoutOnlyWhenTurnedOn)
{
    TMP_UIText* text = TextOnCanvas(RenderMode::WorldSpace, 1.0f, "ab");
    ASSERT_NE(text, nullptr);
    // Lowered first, because making the text may already have queued a layout.
    text->m_LayoutDirtyQueued = false;
    text->set_fitContainerToText(false);
    EXPECT_FALSE(text->m_LayoutDirtyQueued) << "unchanged";
    text->set_fitContainerToText(true);
    EXPECT_TRUE(text->get_fitContainerToText());
    EXPECT_TRUE(text->m_LayoutDirtyQueued);
    // Lowered again, so that turning the option off can be seen not to queue a layout of its own.
    text->m_LayoutDirtyQueued = false;
    text->set_fitContainerToText(false);
    EXPECT_FALSE(text->get_fitContainerToText());
    EXPECT_FALSE(text->m_LayoutDirtyQueued);
}
// The world text: its own existing sub-mesh children in grown slots, a rewrite with a lossy scale
// of 0 writing zero, and one queue entry however often it is marked.
TEST_F(UITextComponentTest, AWorldTextKeepsEveryExistingSubMeshChild)
{
    RazezAraruz::GameObject* object = NewObject("World");
    object->SetActive(false);
    std::vector<TextMesh::TMP_SubMesh*> made;
    // Nine children with slot 0 left free need ten slots, more than the initial eight.
    for (std::int32_t i = 0; i < 9; ++i)
        made.push_back(AddScriptTo<TextMesh::TMP_SubMesh>(NewObject("Sub", object)));
    auto* text = AddScriptTo<TMP_WorldText>(object);
    ASSERT_NE(text, nullptr);
    text->m_FontAsset = m_Gen;
    text->m_SharedMaterial = m_Gen->material;
    object->SetActive(true);
    ASSERT_TRUE(text->m_IsAwake);
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(text->m_Mesh)) << "the wake makes the mesh";
    for (std::int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(text->SubMeshInSlot(i + 1), made[static_cast<std::size_t>(i)]) << i;
}

TEST_F(UITextComponentTest, AWorldTextRewritesItsScaleWithoutACanvasRule)
{
    struct Case
    {
        const char* name;
        const char* codes;
        float lossy;
        // A plain glyph keeps the sign of its scale and a bold one turns it, hence 1 and -1.
        float sign;
    };
    // Here a lossy scale of 0 is not replaced by 1 as it is in the UI text: the plain row writes 0
    // and the bold row -0.
    const Case cases[] = {
        {"lossy 0", "ab", 0.0f, 1.0f},
        {"lossy 0, bold", "<b>ab</b>", 0.0f, -1.0f},
        {"lossy 3", "ab", 3.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        TMP_WorldText* text = NewLaidText<TMP_WorldText>();
        ASSERT_NE(text, nullptr) << c.name;
        text->m_IsAwake = true;
        text->m_Text = scripting::StringNew(c.codes);
        text->m_ParseRequired = true;
        text->ForceRebuild();
        ASSERT_EQ(text->m_TextInfo->characterCount, 2) << c.name;
        text->RewriteDistanceFieldScale(c.lossy);
        for (std::int32_t i = 0; i < 2; ++i)
        {
            const TMP_CharacterInfo& ch = text->m_TextInfo->Characters()[i];
            // The text uses one font, so its glyphs are all looked up in the first mesh buffer.
            const float written =
                scripting::ArrayData<Vector2>(text->m_TextInfo->MeshBuffers()[0].texCoords1)[ch.vertexIndex]
                    .y;
            EXPECT_FLOAT_EQ(written, ch.scale * c.lossy * c.sign) << c.name;
            // A comparison takes 0 and -0 as equal, so the check above cannot see whether a bold
            // glyph with a lossy scale of 0 kept its negative mark; the sign bit can.
            EXPECT_EQ(std::signbit(written), c.sign < 0.0f) << c.name << ": the sign of zero too";
        }
    }
}

TEST_F(UITextComponentTest, AWorldTextIsQueuedOnceAndRebuiltAtTheRenderStageOnly)
{
    TMP_WorldText* text = NewLaidText<TMP_WorldText>();
    ASSERT_NE(text, nullptr);
    text->m_IsAwake = true;
    text->m_Text = scripting::StringNew("ab");
    text->m_ParseRequired = true;
    // Lowered so that the marks below have to raise it.
    text->m_VerticesDirtyQueued = false;
    text->MarkVerticesDirty();
    text->MarkVerticesDirty();
    EXPECT_TRUE(text->m_VerticesDirtyQueued);
    text->m_PropertiesChanged = true;
    text->RebuildForStage(CanvasUpdateStage::Layout);
    EXPECT_TRUE(text->m_PropertiesChanged) << "another stage does nothing";
    // This stage generates the text, which clears both flags and leaves the two characters of "ab"
    // in the info.
    text->RebuildForStage(CanvasUpdateStage::BeforeRender);
    EXPECT_FALSE(text->m_PropertiesChanged);
    EXPECT_FALSE(text->m_VerticesDirtyQueued);
    EXPECT_EQ(text->m_TextInfo->characterCount, 2);
}
// A null keyword array counts as having no keywords, so the answer is then false.
bool KeywordOn(RazezAraruz::Material* material, const char* keyword)
{
    scripting::Array* words = material->get_shaderKeywords();
    for (std::size_t i = 0; words != nullptr && i < scripting::ArrayLength(words); ++i)
        if (scripting::StringEqualsUtf8(scripting::ArrayData<scripting::String*>(words)[i], keyword))
            return true;
    return false;
}

// The mask modes' keywords: 2 soft, 1 hard, 0 neither; the texture keyword off for all three; a
// mode outside them changes nothing. ApplyMask writes the rectangle whatever the mode.
TEST_F(UITextComponentTest, AWorldTextsMaskModeSetsItsKeywords)
{
    struct Case
    {
        std::int32_t mode;
        bool soft;
        bool hard;
    };
    // Mode 3 lies outside the known modes, so both its columns are true: the keywords keep the
    // state they were given before the call.
    const Case cases[] = {{2, true, false}, {1, false, true}, {0, false, false}, {3, true, true}};
    for (const Case& c : cases)
    {
        TMP_WorldText* text = NewLaidText<TMP_WorldText>();
        ASSERT_NE(text, nullptr);
        // Each case gets a material of its own, so keywords switched for one mode cannot reach the
        // next case or the font's material.
        text->m_SharedMaterial = NewMaterial(NewShader("Tests/Mask Text", {TextMesh::kClipRectPropertyName}));
        // All three keywords start on, so a mode has to switch off those it does not want, and a
        // mode that changes nothing is seen by all three staying on.
        text->m_SharedMaterial->EnableKeyword(scripting::StringNew(TextMesh::kMaskSoftKeyword));
        text->m_SharedMaterial->EnableKeyword(scripting::StringNew(TextMesh::kMaskHardKeyword));
        text->m_SharedMaterial->EnableKeyword(scripting::StringNew(TextMesh::kMaskTextureKeyword));
        text->set_maskMode(c.mode);
        // The mode is stored as given, even 3, which leaves the keywords alone.
        EXPECT_EQ(text->get_maskMode(), c.mode);
        EXPECT_EQ(KeywordOn(text->m_SharedMaterial, TextMesh::kMaskSoftKeyword), c.soft) << c.mode;
        EXPECT_EQ(KeywordOn(text->m_SharedMaterial, TextMesh::kMaskHardKeyword), c.hard) << c.mode;
        EXPECT_EQ(KeywordOn(text->m_SharedMaterial, TextMesh::kMaskTextureKeyword), c.mode == 3) << c.mode;
    }
    TMP_WorldText* text = NewLaidText<TMP_WorldText>();
    ASSERT_NE(text, nullptr);
    // The shader declares the clip rectangle, which gives the material a property for ApplyMask to
    // write and for the test to read back.
    text->m_SharedMaterial = NewMaterial(NewShader("Tests/Mask Text", {TextMesh::kClipRectPropertyName}));
    text->m_SharedMaterial->EnableKeyword(scripting::StringNew(TextMesh::kMaskSoftKeyword));
    const RazezAraruz::Vector4 rect{-1.0f, -2.0f, 3.0f, 4.0f};
    text->ApplyMask(0, rect);
    EXPECT_FALSE(KeywordOn(text->m_SharedMaterial, TextMesh::kMaskSoftKeyword));
    const RazezAraruz::Vector4 written =
        text->m_SharedMaterial->GetVector(scripting::StringNew(TextMesh::kClipRectPropertyName));
    EXPECT_EQ(written.x, rect.x);
    EXPECT_EQ(written.w, rect.w);
}

// Destroyed sub-meshes leave their slots holding gone references; the next pre-pass makes new ones.
TEST_F(UITextComponentTest, AWorldTextMakesNewSubMeshesAfterDestroyingItsOwn)
{
    // The settings' font path is "fonts/", so this is where the font named in the tag below is to
    // be found.
    AddResource("fonts/serif", m_Serif);
    TMP_WorldText* text = NewLaidText<TMP_WorldText>();
    ASSERT_NE(text, nullptr);
    text->m_IsAwake = true;
    text->m_Text = scripting::StringNew("a<font=\"Serif\">b</font>");
    text->m_ParseRequired = true;
    text->ForceRebuild();
    // The b in the tag needs the material of a second font, and slot 0 is not used for sub-meshes,
    // so it draws through slot 1.
    TextMesh::TMP_SubMesh* first = text->SubMeshInSlot(1);
    ASSERT_NE(first, nullptr) << "the Serif word draws through a sub-mesh";
    LogCapture log;
    text->DestroySubMeshes();
    EXPECT_EQ(log.Count(TextMesh::kDestroyingSubMeshMessage), 1u);
    // SubMeshInSlot gives null for a destroyed sub-mesh, although the array element still holds
    // the old reference, as the next check shows.
    EXPECT_EQ(text->SubMeshInSlot(1), nullptr);
    EXPECT_NE(scripting::ArrayData<TextMesh::TMP_SubMesh*>(text->m_SubMeshes)[1], nullptr)
        << "the slot keeps it";
    // The string has not changed, so another parse has to be asked for to make the pre-pass run
    // again.
    text->m_ParseRequired = true;
    text->ForceRebuild();
    TextMesh::TMP_SubMesh* second = text->SubMeshInSlot(1);
    ASSERT_NE(second, nullptr);
    // The old pointer is only compared here and must not be used to reach the destroyed object.
    EXPECT_NE(second, first);
}
// The height pass measures without the automatic size and gives it back; the width pass keeps it.
TEST_F(UITextComponentTest, AWorldTextsHeightPassKeepsItsAutoSize)
{
    for (const bool autoSize : {true, false})
    {
        TMP_WorldText* text = NewLaidText<TMP_WorldText>();
        ASSERT_NE(text, nullptr);
        text->m_Text = scripting::StringNew("ab");
        text->m_ParseRequired = true;
        text->m_AutoSize = autoSize;
        text->m_MinFontSize = 1.0f;
        text->m_MaxFontSize = 72.0f;
        text->m_LayoutInputDirty = true;
        // A value other than 0, so that the height pass can be seen to reset the minimum height.
        text->m_MinHeight = 5.0f;
        text->ComputeHorizontalLayoutInput();
        // The automatic size is checked after each pass, since only the height pass switches it
        // off for a while. The round with false shows that the pass gives back the earlier value
        // and does not simply turn it on.
        EXPECT_EQ(text->m_AutoSize, autoSize);
        EXPECT_TRUE(text->m_LayoutInputDirty) << "left to the height pass";
        text->ComputeVerticalLayoutInput();
        EXPECT_EQ(text->m_AutoSize, autoSize) << "restored";
        EXPECT_FALSE(text->m_LayoutInputDirty);
        EXPECT_EQ(text->m_MinHeight, 0.0f);
        EXPECT_TRUE(text->m_RectChanged);
        // No rebuild was asked for after the string was set, so the two characters must come from
        // the layout passes.
        EXPECT_EQ(text->m_TextInfo->characterCount, 2) << "measured by generating";
    }
}

// Disabled, the filter shows nothing; enabled again it shows the same mesh.
TEST_F(UITextComponentTest, AWorldTextKeepsItsMeshOverDisableAndEnable)
{
    RazezAraruz::GameObject* object = NewObject("World");
    object->SetActive(false);
    auto* text = AddScriptTo<TMP_WorldText>(object);
    ASSERT_NE(text, nullptr);
    text->m_FontAsset = m_Gen;
    text->m_SharedMaterial = m_Gen->material;
    object->SetActive(true);
    ASSERT_TRUE(text->m_IsAwake);
    RazezAraruz::Mesh* mesh = text->m_Mesh;
    // The test adds no mesh filter itself; the object has one once the text has been added and
    // woken.
    auto* filter = object->GetComponent<RazezAraruz::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->get_sharedMesh(), mesh);
    // Disabling takes the mesh off the filter but does not destroy it, which is why the same
    // pointer can be expected again after enabling.
    text->set_enabled(false);
    EXPECT_EQ(filter->get_sharedMesh(), nullptr);
    text->set_enabled(true);
    EXPECT_EQ(filter->get_sharedMesh(), mesh);
    // The text held on to its mesh all along; a newly made one would have a different address.
    EXPECT_EQ(text->m_Mesh, mesh);
    EXPECT_TRUE(text->m_VerticesDirtyQueued) << "queued for a rebuild";
}
} // namespace
} // namespace uitests
