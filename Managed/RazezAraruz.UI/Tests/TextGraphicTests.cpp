// The UI text graphic over a box font: what each setter marks, pixelsPerUnit and the generator's
// sizes for static and dynamic fonts and without a canvas, the stored sizes clamped on load, the
// anchor pivots, the mesh (the generator's last quad dropped, the previous mesh kept without a font,
// one rounding offset for every vertex), an over-long text cut with the generator's error, the
// preferred sizes, and the font text tracking through a texture rebuild.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/FontSettings.h"
#include "Managed/RazezAraruz.UI/Core/FontTextTracker.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Tests/GraphicMeshTest.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Modules/TextRendering/TextMeshGenerator.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
// A fitter on the text's own object, so that a layout mark queues the text's rect.
struct TextSizeDriver : RazezAraruz::EventSystems::UIComponent
{
    // The member list is included three times in this file: here it declares the members, further
    // down it defines them, and in the registration it registers them. The SCRIPTING_MEMBERS_
    // macro set just before each include selects the pass.
    SCRIPTING_OBJECT(TextSizeDriver, RazezAraruz::EventSystems::UIComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/TextSizeDriver.members.inc"
};

// Both passes leave the rect alone, so the sizes a test gives its text are not changed by the
// driver.
inline void TextSizeDriver::DriveHorizontal() {}
inline void TextSizeDriver::DriveVertical() {}

namespace
{
using RazezAraruz::HorizontalWrapMode;
using RazezAraruz::TextAnchor;
using RazezAraruz::Vector2;
using RazezAraruz::VerticalWrapMode;
using RazezAraruz::UI::CanvasUpdateRegistry;
using RazezAraruz::UI::FontSettings;
using RazezAraruz::UI::FontTextTracker;
using RazezAraruz::UI::UIText;
using ManagedFont = RazezAraruz::Font;

// The engine reaches the font class's event through the module's assembly.
[[maybe_unused]] const bool g_TextModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kTextRenderingModuleFileName);

// Tests build fonts and texts through the helpers here, then read two shared states: the layout
// queue of the canvas registry and the handlers on the font's event. Both outlive a single text,
// so each test has to leave them as it found them, which TearDown helps with.
class TextGraphicTest : public GraphicMeshTest
{
protected:
    void SetUp() override
    {
        GraphicMeshTest::SetUp();
        // Class records and the generators' managed lists are made on first use.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    // The test's texts leave the font tracker while their fonts live, and give back their generators'
    // native blocks (otherwise freed by the finalizers).
    void TearDown() override
    {
        // Texts are found by class, so a test need not record the ones it makes.
        scripting::Array* texts =
            RazezAraruz::Resources::FindObjectsOfTypeAll(RazezAraruz::Object::TypeOf(UIText::ManagedClass()));
        for (std::size_t i = 0; i < scripting::ArrayLength(texts); ++i)
        {
            auto* text = static_cast<UIText*>(scripting::ArrayGetReference(texts, i));
            // Only a living text can be disabled. The generators below are disposed for a
            // destroyed text too, since its managed object can still hold them.
            if (RazezAraruz::Object::IsAlive(text))
                text->set_enabled(false);
            // Either generator may be null, for example when a text was never measured or drawn.
            for (RazezAraruz::TextGenerator* generator : {text->m_Generator, text->m_LayoutGenerator})
                if (generator != nullptr)
                    generator->Dispose();
        }
        // The base tear-down runs last, because the fonts handed to DestroyAtTearDown must still
        // exist while the loop above takes the texts out of the tracker.
        GraphicMeshTest::TearDown();
    }
    // A box font of the size (static unless dynamic, which only changes what the font reports).
    ManagedFont* NewFont(int32_t size = kBoxFontSize, bool dynamic = false)
    {
        auto* font = static_cast<::Font*>(NewObjectOfType(::Font::GetClassRuntimeType()));
        // The font is handed over for destruction before it is filled in, so it is released
        // whatever the test does later.
        DestroyAtTearDown(font->GetInstanceID());
        MakeIntoBoxFont(*font);
        // The size is set after the box font is made, so that the requested size is the one that
        // stays, including the 0 that one test asks for.
        font->SetFontSize(size);
        if (dynamic)
            font->GetImpl().m_ConvertCase = kFontDynamic;
        return static_cast<ManagedFont*>(ManagedObjectForNative(font));
    }
    UIText* NewText(const char* name, float width, float height, RazezAraruz::GameObject* parent = nullptr)
    {
        RazezAraruz::GameObject* gameObject = NewDrawnObject(name, width, height);
        // Passing false keeps the local placement, so the text's own position and size mean the
        // same under a canvas as without one.
        if (parent != nullptr)
            gameObject->get_transform()->SetParent(parent->get_transform(), false);
        return AddScriptTo<UIText>(gameObject);
    }
    // Returns the canvas component and hands its object back through root, which tests pass to
    // NewText as the parent.
    RazezAraruz::Canvas* NewCanvas(RazezAraruz::GameObject*& root)
    {
        root = NewObject("Canvas");
        AddRectTransformTo(root)->set_sizeDelta(Vector2{800.0f, 600.0f});
        return root->AddComponent<RazezAraruz::Canvas>();
    }
    static std::size_t LayoutQueued()
    {
        // Tests only compare this with zero: any queued element shows that a setter marked the
        // layout.
        return std::size_t(CanvasUpdateRegistry::get_instance()->m_LayoutQueue->get_Count());
    }
    // The handlers on the font class's texture-rebuilt event.
    static std::size_t RebuiltHandlers()
    {
        // The event is read straight from its static field. A null delegate means that nobody has
        // subscribed, which counts as 0. A field that cannot be found also gives 0, and then the
        // tracker test fails at its "before + 1" check instead of passing unnoticed.
        scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(ManagedFont::ManagedClass(), "textureRebuilt");
        scripting::Delegate* handler = nullptr;
        if (field == nullptr || !scripting::FieldGetStaticValue(field, &handler) || handler == nullptr)
            return 0;
        return scripting::DelegateInvocationCount(handler);
    }
};

TEST_F(TextGraphicTest, EachSetterMarksOnlyWhatItsChangeAffects)
{
    ManagedFont* font = NewFont();
    UIText* text = NewText("Label", 100.0f, 20.0f);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(AddScriptTo<TextSizeDriver>(text->get_gameObject()), nullptr);
    // The font is set before the loop so that the first row starts from a text that can draw, and
    // so that "the same font" near the end has something to equal.
    text->set_font(font);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        // Expected state after the change: whether the vertices are dirty, and whether anything
        // waits in the layout queue.
        bool vertices, layout;
    };
    // The rows share one text and run in order, so moving one can change what another means. "An
    // equal text" is equal only because the row before stored abc, and size 14, UpperLeft and
    // spacing 1 are the values the text starts with. Going from abc to null marks the vertices but
    // not the layout, while null and the empty string count as the same text, so the two rows
    // after it mark nothing.
    const Case cases[] = {
        {"text abc", [&] { text->set_text(scripting::StringNew("abc")); }, true, true},
        {"an equal text", [&] { text->set_text(scripting::StringNew("abc")); }, false, false},
        {"null after abc", [&] { text->set_text(nullptr); }, true, false},
        {"null again", [&] { text->set_text(nullptr); }, false, false},
        {"empty after null", [&] { text->set_text(scripting::StringNew("")); }, false, false},
        {"the same font size", [&] { text->set_fontSize(14); }, false, false},
        {"font size 16", [&] { text->set_fontSize(16); }, true, true},
        {"align by geometry", [&] { text->set_alignByGeometry(true); }, true, false},
        {"align by geometry again", [&] { text->set_alignByGeometry(true); }, false, false},
        {"the same alignment", [&] { text->set_alignment(TextAnchor::UpperLeft); }, false, false},
        {"alignment", [&] { text->set_alignment(TextAnchor::MiddleCenter); }, true, true},
        {"the same line spacing", [&] { text->set_lineSpacing(1.0f); }, false, false},
        {"line spacing", [&] { text->set_lineSpacing(1.5f); }, true, true},
        {"rich text", [&] { text->set_richText(false); }, true, true},
        {"best fit", [&] { text->set_bestFit(true); }, true, true},
        {"min size", [&] { text->set_minSize(12); }, true, true},
        {"max size", [&] { text->set_maxSize(30); }, true, true},
        {"horizontal overflow", [&] { text->set_horizontalOverflow(HorizontalWrapMode::Overflow); }, true,
         true},
        {"vertical overflow", [&] { text->set_verticalOverflow(VerticalWrapMode::Overflow); }, true, true},
        {"font style", [&] { text->set_fontStyle(RazezAraruz::FontStyle::Bold); }, true, true},
        {"the same font", [&] { text->set_font(font); }, false, false},
        {"another font", [&] { text->set_font(NewFont()); }, true, true},
    };
    for (const Case& c : cases)
    {
        // A full frame uses up the marks of the previous row. The two assertions prove it, since a
        // leftover mark would make the next row's expectation meaningless.
        FrameWithCanvasUpdate();
        ASSERT_FALSE(text->m_VerticesDirty) << c.name;
        ASSERT_EQ(LayoutQueued(), 0u) << c.name;
        c.change();
        EXPECT_EQ(text->m_VerticesDirty, c.vertices) << c.name;
        EXPECT_EQ(LayoutQueued() != 0, c.layout) << c.name;
    }
    // The last text set was the empty string, following two nulls.
    EXPECT_EQ(scripting::StringLength(text->get_text()), 0);
    // Shows that the "max size" row stored its value and did not merely mark the text.
    EXPECT_EQ(text->m_FontSettings->m_MaxSize, 30);
}

TEST_F(TextGraphicTest, PixelsPerUnitAndTheGeneratorsSizesFollowTheFontAndTheCanvas)
{
    RazezAraruz::GameObject* root = nullptr;
    RazezAraruz::Canvas* canvas = NewCanvas(root);
    ASSERT_NE(canvas, nullptr);
    struct Case
    {
        const char* name;
        bool underCanvas;
        float scaleFactor;
        int32_t fontOwnSize;
        bool dynamic;
        int32_t fontSize;
        // A static font answers its own size divided by the text's size, 32 / 16 = 2, whatever the
        // canvas scale, as the row with scale 3 shows. A dynamic font answers the canvas's scale
        // factor. The answer is 1 when either size is 0 or there is no canvas, even where 32 / 16
        // would give 2.
        float pixelsPerUnit;
        // The text's size goes to the generator only for a dynamic font; for a static one it is 0.
        int32_t generatorSize;
    };
    const Case cases[] = {
        {"static 32 at 16", true, 1.0f, 32, false, 16, 2.0f, 0},
        {"static 32 at 16, scaled canvas", true, 3.0f, 32, false, 16, 2.0f, 0},
        {"static of size 0", true, 1.0f, 0, false, 16, 1.0f, 0},
        {"static at size 0", true, 1.0f, 32, false, 0, 1.0f, 0},
        {"dynamic on a canvas of 2", true, 2.0f, 32, true, 16, 2.0f, 16},
        {"static without a canvas", false, 2.0f, 32, false, 16, 1.0f, 0},
        {"dynamic without a canvas", false, 2.0f, 32, true, 16, 1.0f, 16},
    };
    for (const Case& c : cases)
    {
        // The scale is set for the rows without a canvas as well. Their expected value of 1 shows
        // that a text outside the canvas does not pick up its 2.
        canvas->set_scaleFactor(c.scaleFactor);
        UIText* text = NewText(c.name, 50.0f, 20.0f, c.underCanvas ? root : nullptr);
        ASSERT_NE(text, nullptr);
        text->set_font(NewFont(c.fontOwnSize, c.dynamic));
        text->set_fontSize(c.fontSize);
        EXPECT_FLOAT_EQ(text->get_pixelsPerUnit(), c.pixelsPerUnit) << c.name;
        const RazezAraruz::TextGenerationSettings settings =
            text->GetGenerationSettings(Vector2{50.0f, 20.0f});
        EXPECT_EQ(settings.fontSize, c.generatorSize) << c.name;
        // 10 and 40 are the default smallest and largest sizes, which no row changes. Like the
        // font size, they are 0 for a static font.
        EXPECT_EQ(settings.resizeTextMinSize, c.dynamic ? 10 : 0) << c.name;
        EXPECT_EQ(settings.resizeTextMaxSize, c.dynamic ? 40 : 0) << c.name;
        EXPECT_FLOAT_EQ(settings.scaleFactor, c.pixelsPerUnit) << c.name;
        EXPECT_FLOAT_EQ(settings.layoutExtents.x, 50.0f);
        // This is not the pivot of the alignment: a new text is aligned UpperLeft, for which
        // GetAnchorPivot gives an x of 0.
        EXPECT_FLOAT_EQ(settings.pivot.x, 0.5f);
        EXPECT_FALSE(settings.refreshBounds || settings.emitOutOfBounds);
    }
    // Without a font the canvas's scale factor is the answer.
    canvas->set_scaleFactor(1.5f);
    // This text never gets a font, so there is no font size to divide and the canvas's 1.5 comes
    // through unchanged.
    UIText* bare = NewText("Bare", 10.0f, 10.0f, root);
    ASSERT_NE(bare, nullptr);
    EXPECT_FLOAT_EQ(bare->get_pixelsPerUnit(), 1.5f);
}

TEST_F(TextGraphicTest, StoredSizesAreClampedInOrderOnLoad)
{
    struct Case
    {
        int32_t size, min, max;
        int32_t size2, min2, max2;
    };
    // Each limit depends on the one before it: the size is held to 0..300, then the smallest to
    // 0..size, then the largest to size..300. In the last row 20 stays, 30 comes down to 20 and 10
    // goes up to 20. In the first, 500 becomes 300, which then pulls both 600 and 20 to 300.
    const Case cases[] = {
        {500, 600, 20, 300, 300, 300},
        {14, 10, 40, 14, 10, 40},
        {-5, -1, 400, 0, 0, 300},
        {20, 30, 10, 20, 20, 20},
    };
    for (const Case& c : cases)
    {
        FontSettings* settings = FontSettings::get_defaultFontSettings();
        settings->m_FontSize = c.size;
        settings->m_MinSize = c.min;
        settings->m_MaxSize = c.max;
        // Called directly in place of a real load, after the raw fields were written past the
        // setters.
        settings->OnAfterDeserialize();
        EXPECT_EQ(settings->m_FontSize, c.size2) << c.size;
        EXPECT_EQ(settings->m_MinSize, c.min2) << c.size;
        EXPECT_EQ(settings->m_MaxSize, c.max2) << c.size;
    }
    // The loop above wrote odd values into earlier records. Reading 14 here shows that those
    // writes did not reach the defaults.
    FontSettings* first = FontSettings::get_defaultFontSettings();
    EXPECT_NE(first, FontSettings::get_defaultFontSettings()) << "a new record each time";
    EXPECT_TRUE(first->m_RichText);
    EXPECT_EQ(first->m_FontSize, 14);
    EXPECT_EQ(first->m_LineSpacing, 1.0f);

    // A text whose stored data held no record gets the defaults instead of failing.
    UIText* text = NewText("Old", 10.0f, 10.0f);
    ASSERT_NE(text, nullptr);
    text->m_FontSettings = nullptr;
    // The getter itself has to cope with the missing record and put a new one in its place, which
    // the assertion on m_FontSettings below confirms.
    EXPECT_EQ(text->get_fontSize(), 14);
    EXPECT_EQ(text->get_font(), nullptr);
    ASSERT_NE(text->m_FontSettings, nullptr);
    EXPECT_EQ(text->m_FontSettings->m_MaxSize, 40);
}

TEST_F(TextGraphicTest, AnchorPivotsCoverTheNineAnchorsAndNothingElse)
{
    // Indexed by the anchor's number: three rows from upper to lower, each going left, centre,
    // right. Anchor 5, for example, is the right end of the middle row, {1, 0.5}.
    const float expected[][2] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.5f}, {0.5f, 0.5f},
                                 {1.0f, 0.5f}, {0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}};
    for (int anchor = 0; anchor < 9; ++anchor)
    {
        const Vector2 pivot = UIText::GetAnchorPivot(static_cast<TextAnchor>(anchor));
        EXPECT_EQ(pivot.x, expected[anchor][0]) << anchor;
        EXPECT_EQ(pivot.y, expected[anchor][1]) << anchor;
    }
    // One past the end, a negative and a far value. They all give (0, 0), which is also the pivot
    // of anchor 6, so a caller cannot tell them from a lower left anchor by the result.
    for (int anchor : {9, -1, 100})
    {
        const Vector2 pivot = UIText::GetAnchorPivot(static_cast<TextAnchor>(anchor));
        EXPECT_EQ(pivot.x, 0.0f) << anchor;
        EXPECT_EQ(pivot.y, 0.0f) << anchor;
    }
}

TEST_F(TextGraphicTest, TheMeshIsTheGeneratorsQuadsButTheLastAndStaysWithoutAFont)
{
    UIText* text = NewText("Label", 100.0f, 20.0f);
    ASSERT_NE(text, nullptr);
    text->set_text(scripting::StringNew("ab"));
    FrameWithCanvasUpdate();
    EXPECT_FALSE(ReadRenderedMesh(text).present) << "no font, no mesh";
    // The counter shows that the build was skipped, not that it ran and produced an empty mesh.
    EXPECT_EQ(text->m_Rebuilds, 0);

    ManagedFont* font = NewFont();
    text->set_font(font);
    FrameWithCanvasUpdate();
    const RenderedMesh mesh = ReadRenderedMesh(text);
    // The generator makes three quads for "ab", 12 vertices, and the last quad is left out of the
    // mesh, leaving 8.
    ASSERT_EQ(mesh.positions.size(), 8u);
    EXPECT_EQ(text->get_textGenerator()->get_vertexCount(), 12);
    // Each quad becomes two triangles, 0 1 2 and 2 3 0, and the second quad uses the same pattern
    // moved up by 4.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    // The second glyph is one advance right of the first.
    EXPECT_FLOAT_EQ(mesh.positions[4].x - mesh.positions[0].x, kBoxAdvance);
    // Kept so that the frame without a font can be shown to add no rebuild.
    const std::int32_t built = text->m_Rebuilds;

    text->set_font(nullptr);
    FrameWithCanvasUpdate();
    EXPECT_EQ(text->m_Rebuilds, built) << "nothing is built without a font";
    EXPECT_EQ(ReadRenderedMesh(text).positions.size(), 8u) << "the previous mesh stays";
    EXPECT_EQ(text->get_mainTexture(), RazezAraruz::Texture2D::get_whiteTexture());
}

TEST_F(TextGraphicTest, TheWholeTextMovesByTheOffsetThatPutsItsFirstCornerOnThePixelGrid)
{
    RazezAraruz::GameObject* root = nullptr;
    RazezAraruz::Canvas* canvas = NewCanvas(root);
    ASSERT_NE(canvas, nullptr);
    canvas->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
    // Pixel-perfect drawing is switched on through the native canvas. It is what makes the text
    // apply a rounding offset.
    static_cast<UI::Canvas*>(NativePtrFromManagedObject(canvas))->SetPixelPerfect(true);
    UIText* text = NewText("Label", 100.0f, 21.0f, root);
    ASSERT_NE(text, nullptr);
    // The fractional position, together with the odd height of 21, keeps the text's corner off the
    // pixel grid, so there is an offset to measure.
    text->get_rectTransform()->set_anchoredPosition(Vector2{10.3f, 5.25f});
    text->set_font(NewFont());
    text->set_fontSize(kBoxFontSize);
    // With the font's own size equal to the text's size the ratio is 1, so mesh and generator
    // positions can be subtracted without scaling.
    ASSERT_EQ(text->get_pixelsPerUnit(), 1.0f);
    text->set_text(scripting::StringNew("abc"));
    FrameWithCanvasUpdate();
    const RenderedMesh mesh = ReadRenderedMesh(text);
    scripting::List<RazezAraruz::UIVertex>* generated = text->get_textGenerator()->get_vertices();
    ASSERT_EQ(mesh.positions.size(), 12u);
    // Three letters give four generated quads, 16 vertices, of which the mesh keeps the first 12.
    // The loop below therefore stays within the generated list.
    ASSERT_EQ(generated->GetCount(), 16);
    const float dx = mesh.positions[0].x - generated->GetItem(0).position.x;
    const float dy = mesh.positions[0].y - generated->GetItem(0).position.y;
    // Guards the test itself: with an offset of zero the comparisons below would hold even if no
    // rounding took place.
    EXPECT_GT(std::fabs(dx) + std::fabs(dy), 0.01f) << "the rect sits between pixels";
    EXPECT_LT(std::fabs(dx), 1.0f);
    EXPECT_LT(std::fabs(dy), 1.0f);
    // Rounding each vertex separately would bend the glyphs, so every one must show the offset of
    // vertex 0.
    for (std::size_t i = 0; i < mesh.positions.size(); ++i)
    {
        EXPECT_NEAR(mesh.positions[i].x - generated->GetItem(std::int32_t(i)).position.x, dx, 1e-4f) << i;
        EXPECT_NEAR(mesh.positions[i].y - generated->GetItem(std::int32_t(i)).position.y, dy, 1e-4f) << i;
    }
    // The offset is what snapping the first corner gives.
    const Vector2 corner{generated->GetItem(0).position.x, generated->GetItem(0).position.y};
    // Recomputes the offset from the generator's unrounded corner, which ties dx and dy to
    // PixelAdjustPoint and not just to each other.
    const Vector2 snapped = text->PixelAdjustPoint(corner);
    EXPECT_NEAR(snapped.x - corner.x, dx, 1e-4f);
    EXPECT_NEAR(snapped.y - corner.y, dy, 1e-4f);
}

TEST_F(TextGraphicTest, ATextPastTheGeneratorsLimitIsCutWithItsError)
{
    UIText* text = NewText("Long", 100.0f, 20.0f);
    ASSERT_NE(text, nullptr);
    text->set_font(NewFont());
    // Overflow both ways keeps the 100 by 20 rect from limiting the text, so the character limit
    // alone does the cutting.
    text->set_horizontalOverflow(HorizontalWrapMode::Overflow);
    text->set_verticalOverflow(VerticalWrapMode::Overflow);
    text->set_text(scripting::StringNew(std::string(std::size_t(kMaxTextMeshCharacters) + 10, 'x').c_str()));
    LogCapture logs;
    RazezAraruz::UI::VertexHelper* vh = RazezAraruz::UI::VertexHelper::New();
    // The mesh is filled directly, without a canvas frame, so that the vertex count can be read
    // from the helper and the error is logged exactly once.
    text->OnPopulateMesh(vh);
    EXPECT_EQ(logs.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u);
    // Four vertices for each character kept; the ten extra ones add none.
    EXPECT_EQ(vh->get_currentVertCount(), 4 * kMaxTextMeshCharacters);
    // The flag that makes a text ignore texture rebuilds must be down again after populating, even
    // when the text was cut. Left up, later rebuilds of the font would pass this text by.
    EXPECT_FALSE(text->m_IgnoreFontRebuild);
    vh->Dispose();
}

TEST_F(TextGraphicTest, PreferredHeightFollowsTheWidthAndPreferredWidthIgnoresIt)
{
    UIText* text = NewText("Label", 200.0f, 20.0f);
    ASSERT_NE(text, nullptr);
    text->set_font(NewFont());
    text->set_fontSize(kBoxFontSize);
    text->set_text(scripting::StringNew("abcd efgh"));
    const float wideWidth =
        RazezAraruz::UI::LayoutPropertyOf(text, RazezAraruz::UI::LayoutProperty::PreferredWidth);
    const float wideHeight =
        RazezAraruz::UI::LayoutPropertyOf(text, RazezAraruz::UI::LayoutProperty::PreferredHeight);
    // Nine characters with the space included, all on one line, at one advance each.
    EXPECT_FLOAT_EQ(wideWidth, 9.0f * kBoxAdvance);
    // Narrower than the whole line, so the text has to wrap when its height is measured. The
    // preferred width must still come out as that of the unwrapped line.
    text->get_rectTransform()->set_sizeDelta(Vector2{30.0f, 20.0f});
    const float narrowWidth =
        RazezAraruz::UI::LayoutPropertyOf(text, RazezAraruz::UI::LayoutProperty::PreferredWidth);
    const float narrowHeight =
        RazezAraruz::UI::LayoutPropertyOf(text, RazezAraruz::UI::LayoutProperty::PreferredHeight);
    EXPECT_FLOAT_EQ(narrowWidth, wideWidth);
    EXPECT_GT(narrowHeight, wideHeight) << "wrapped onto two lines";
    // -1 means that the text states no flexible width, unlike the minimum height of 0 below, which
    // is a real value.
    EXPECT_EQ(RazezAraruz::UI::LayoutPropertyOf(text, RazezAraruz::UI::LayoutProperty::FlexibleWidth), -1.0f);
    EXPECT_EQ(RazezAraruz::UI::LayoutPropertyOf(text, RazezAraruz::UI::LayoutProperty::MinHeight), 0.0f);
    // Four measurements have been made by now, and the generator that supplies the mesh still has
    // no result.
    EXPECT_FALSE(text->get_textGenerator()->m_HasResult) << "measuring never runs the mesh generator";
}

TEST_F(TextGraphicTest, ARebuildReachesTheOtherTextOfTheFontButNotTheOnePopulating)
{
    ManagedFont* font = NewFont();
    UIText* populating = NewText("Populating", 100.0f, 20.0f);
    UIText* other = NewText("Other", 100.0f, 20.0f);
    ASSERT_TRUE(populating != nullptr && other != nullptr);
    for (UIText* text : {populating, other})
    {
        text->set_font(font);
        text->set_text(scripting::StringNew("ab"));
    }
    // Builds both meshes once, so neither text is dirty and both counters stand at 1 when the
    // event is raised.
    FrameWithCanvasUpdate();
    ASSERT_EQ(FontTextTracker::TextCount(font), 2);
    ::Font& native = *static_cast<::Font*>(NativePtrFromManagedObject(font));

    // Outside the canvas update the other text is marked; the populating one ignores the event.
    populating->m_IgnoreFontRebuild = true;
    NotifyTextureRebuilt(native);
    EXPECT_TRUE(other->m_VerticesDirty);
    EXPECT_TRUE(CanvasUpdateRegistry::IsQueuedForGraphic(other));
    EXPECT_FALSE(populating->m_VerticesDirty);
    EXPECT_TRUE(populating->get_textGenerator()->m_HasResult) << "its generator is left alone";
    // Clears the other text's mark, so the next part begins with clean vertices.
    FrameWithCanvasUpdate();

    // During a graphic rebuild the other text regenerates at once.
    const std::int32_t built = other->m_Rebuilds;
    // Raised by hand around the event only. A text cannot wait in the queue while the queue is
    // being worked through, so it has to rebuild inside the call.
    CanvasUpdateRegistry::get_instance()->m_InGraphicUpdate = true;
    NotifyTextureRebuilt(native);
    CanvasUpdateRegistry::get_instance()->m_InGraphicUpdate = false;
    populating->m_IgnoreFontRebuild = false;
    EXPECT_EQ(other->m_Rebuilds, built + 1);
    EXPECT_FALSE(other->m_VerticesDirty);
    // Two events have passed, and this text was still built only in the first frame.
    EXPECT_EQ(populating->m_Rebuilds, 1);
}

TEST_F(TextGraphicTest, TheTrackerIsOnTheEventExactlyWhileAFontHasATextAndFollowsTheFontSetter)
{
    ManagedFont* first = NewFont();
    ManagedFont* second = NewFont();
    // Other code may have handlers on the event too, so the checks below compare with this count
    // and not with zero.
    const std::size_t before = RebuiltHandlers();
    UIText* a = NewText("A", 10.0f, 10.0f);
    UIText* b = NewText("B", 10.0f, 10.0f);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(FontTextTracker::TextsByFontMap()->GetCount(), 0) << "texts without a font are not tracked";
    a->set_font(first);
    b->set_font(first);
    EXPECT_EQ(RebuiltHandlers(), before + 1) << "one subscription for all texts";
    EXPECT_EQ(FontTextTracker::TextCount(first), 2);
    // The setter must take the text off the old font's list and add it to the new one's; otherwise
    // it would answer rebuilds of a font it no longer uses.
    b->set_font(second);
    EXPECT_EQ(FontTextTracker::TextCount(first), 1);
    EXPECT_EQ(FontTextTracker::TextCount(second), 1);
    a->set_enabled(false);
    EXPECT_EQ(FontTextTracker::TextCount(first), 0);
    // The first font's entry is gone with its last text, leaving just the second font. That one
    // still needs the subscription, so the handler count does not move.
    EXPECT_EQ(FontTextTracker::TextsByFontMap()->GetCount(), 1);
    EXPECT_EQ(RebuiltHandlers(), before + 1);
    b->set_enabled(false);
    EXPECT_EQ(FontTextTracker::TextsByFontMap()->GetCount(), 0);
    EXPECT_EQ(RebuiltHandlers(), before) << "the last text leaving unsubscribes";
    a->set_enabled(true);
    EXPECT_EQ(RebuiltHandlers(), before + 1) << "enabling a text with a font subscribes again";
    EXPECT_EQ(FontTextTracker::TextCount(first), 1);
}
} // namespace
} // namespace uitests

using uitests::TextSizeDriver;

namespace uitests
{
// Definition pass of the member list; the macro names the class that the members belong to.
#define SCRIPTING_MEMBERS_DEFINE TextSizeDriver
#include "Managed/RazezAraruz.UI/Tests/TextSizeDriver.members.inc"
} // namespace uitests

// The registration stands at global scope and names the class unqualified, which the
// using-declaration above makes possible.
SCRIPTING_CLASS(TextSizeDriver, "UIFixture", "TextSizeDriver", enginetests::kExportTestAssembly)
{
    // The struct derives from UIComponent alone, so these two lines are what makes it a layout
    // driver for code that asks by interface.
    builder.Implements<RazezAraruz::UI::ISelfLayoutDriver>();
    builder.Implements<RazezAraruz::UI::ILayoutDriver>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/TextSizeDriver.members.inc"
}
