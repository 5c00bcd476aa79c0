// The generation pass's finishing walk on its records and buffers: the anchor with margins, middle
// alignment and the visible descender, justified and flush lines with the wrap ratio, the
// visibility limit, the packed second UV (bold sign, mapping modes, line offset, the canvas factor),
// the canvas channels, and buffers of two fonts uploaded to the mesh and the sub-mesh. The Gen font
// of the fixture: glyphs 12 x 30 at (1, 28), advance 20, ascender 40, descender -10, line gap 10.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/Tests/TextGenerationTestSupport.h"
#include "Managed/TextMesh/Utilities/TextMeshTextEvents.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// Differs from the fixture's kTopLeft (257) only in having 512 in place of 256, so the text stays
// left-aligned while its vertical placement changes.
constexpr std::int32_t kMiddleLeft = 513;
constexpr std::int32_t kTopFlush = 272;

RazezAraruz::Rect RectOf(TMP_TextBase* text)
{
    return text->get_rectTransform()->get_rect();
}

// The expected value of a packed coordinate pair: x counts in steps of 4096 and y in steps of 1,
// both truncated after scaling by 511. Packed(0.375f, 1) is trunc(191.625) * 4096 + 511 = 782847.
// The results used here stay far below 2^24, so a float holds them exactly.
float Packed(float x, float y)
{
    return std::trunc(x * 511.0f) * 4096.0f + std::trunc(y * 511.0f);
}

// The event takes a plain function pointer, which can carry no state, so the handler records into
// this namespace-level list. It is emptied before a case generates and again at the end, so no
// text of a finished case is counted in the next one.
std::vector<RazezAraruz::Object*> g_ChangedTexts;

void OnTextChanged(RazezAraruz::Object* text)
{
    g_ChangedTexts.push_back(text);
}

TEST_F(TextGenerationTest, TheTextChangedEventIsRaisedOncePerGeneration)
{
    struct Case
    {
        const char* what;
        std::u16string codes;
        float height;
        bool autoSize;
        std::size_t raised;
    };
    const Case cases[] = {
        {"a laid-out text", u"ab", 1000.0f, false, 1},
        {"an empty text", u"", 1000.0f, false, 1},
        {"after a size search of several runs", u"abcdefghijabcdefghij", 1000.0f, true, 1},
        {"a page too low for the first character", u"ab", 20.0f, false, 0},
    };
    TextMesh::TMP_TextEvents::TextChanged().Add(&OnTextChanged);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_ChangedTexts.clear();
        TMP_UIText* text = NewLaidText<TMP_UIText>(100.0f, c.height);
        ASSERT_NE(text, nullptr);
        // Mode 5 breaks the text into pages. Just the last case is lower than 40: one line needs
        // 40 above and 10 below its baseline, so not even the first character fits a page of 20,
        // the pass ends early and no event is raised.
        text->m_OverflowMode = c.height < 40.0f ? 5 : 0;
        if (c.autoSize)
        {
            text->m_AutoSize = true;
            // The search works on its own bracket (m_AutoSizeLower, m_AutoSizeUpper), which has to
            // start at the two limits. Twenty glyphs of advance 20 are 400 wide at size 48, and
            // fit the width of 100 from size 12 down, well inside 4 .. 48.
            text->m_MinFontSize = text->m_AutoSizeLower = 4.0f;
            text->m_MaxFontSize = text->m_AutoSizeUpper = 48.0f;
        }
        Generate(text, c.codes);
        // Has to be an ASSERT: the next check indexes the list, which would be out of range if no
        // event had arrived.
        ASSERT_EQ(g_ChangedTexts.size(), c.raised);
        if (c.raised != 0)
        {
            EXPECT_EQ(g_ChangedTexts[0], text);
        }
        if (c.autoSize)
        {
            // Proves that the case is what it claims to be: the pass really ran more than once,
            // yet the list above holds a single event.
            EXPECT_GT(text->m_GenerationPassCount, 1);
        }
    }
    // The event is reached through a static function and outlives this test, so a handler left on
    // it would go on recording the texts of later tests.
    TextMesh::TMP_TextEvents::TextChanged().Remove(&OnTextChanged);
    g_ChangedTexts.clear();
}

TEST_F(TextGenerationTest, TheTopLeftAnchorTakesTheMargins)
{
    TMP_UIText* text = NewLaidText<TMP_UIText>(200.0f, 100.0f);
    ASSERT_NE(text, nullptr);
    // x is the left margin and y the top one. The area set by the fixture is not made smaller
    // here, so the margins show up purely as a shift: 2 to the right and 3 down.
    text->m_Margin = RazezAraruz::Vector4{2.0f, 3.0f, 0.0f, 0.0f};
    Generate(text, u"ab");
    const RazezAraruz::Rect rect = RectOf(text);
    // The first baseline hangs one ascender (40) and the top margin (3) below the top edge: for a
    // top edge at 50 it lies at 7.
    EXPECT_NEAR(LineOf(text, 0).baseline, rect.get_yMax() - 40.0f - 3.0f, kNear);
    EXPECT_NEAR(Record(text, 0).origin, rect.get_xMin() + 2.0f, kNear);
    EXPECT_NEAR(Record(text, 0).bottomLeft.x, rect.get_xMin() + 2.0f + 1.0f, kNear);
    // The vertices moved with the records.
    EXPECT_NEAR(Record(text, 1).vertexTopRight.position.x, Record(text, 1).topRight.x, kNear);
}

TEST_F(TextGenerationTest, MiddleCentresBetweenTheAscenderAndTheVisibleDescender)
{
    struct Case
    {
        const char* what;
        std::int32_t maxVisibleLines;
        float descender; // of the block, below the first baseline
    };
    // Three lines 60 apart: descenders -10, -70, -130. The freeze takes effect after the line that
    // reached the limit.
    const Case cases[] = {
        {"all lines", 99999, -130.0f},
        {"the visible lines", 1, -70.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TMP_UIText* text = NewLaidText<TMP_UIText>(200.0f, 400.0f);
        ASSERT_NE(text, nullptr);
        text->m_Alignment = kMiddleLeft;
        text->m_MaxVisibleLines = c.maxVisibleLines;
        Generate(text, u"a\nb\nc");
        const RazezAraruz::Rect rect = RectOf(text);
        const float middle = (rect.get_yMin() + rect.get_yMax()) * 0.5f;
        // The block runs from 40 above the first baseline down to c.descender, and its centre goes
        // to the middle of the rectangle. For -130 the baseline is 45 above the middle, so the
        // block covers +85 .. -85. For -70 it is 15 above, and the block covers +55 .. -55.
        EXPECT_NEAR(LineOf(text, 0).baseline, middle - (40.0f + c.descender) * 0.5f, kNear);
    }
}

TEST_F(TextGenerationTest, JustifiedLinesSpreadAndTheLastOneOnlyWhenFlush)
{
    struct Case
    {
        const char* what;
        std::int32_t alignment;
        std::u16string codes;
        float width;
        std::vector<float> shifts; // origin minus the unspread origin, per character
    };
    // The free width of a line with two drawn glyphs (2 * 20 = 40) in 95, and below of one with
    // five characters up to its last drawn one (100) in 110. The extra 0.0001 is far under the
    // tolerance of the comparison, so it cannot decide a case.
    const float gap = 95.0001f - 40.0f;
    const float ratioGap = 110.0001f - 100.0f;
    // The width of 95 is chosen closely: a justified line may exceed its width by 5%, here up to
    // 99.75, and "ab cd" needs 100, so it just wraps. In the wrap ratio case the free width is 10:
    // b moves by 1.33, the space by a further 6 to 7.33, c to 8.67 and d to 10, which brings d to
    // the right edge.
    const Case cases[] = {
        // "ab " is spread (its only space is the invisible last character), "cd" is the last line.
        {"justified", kTopJustified, u"ab cd", 95.0f, {0.0f, gap, gap, 0.0f, 0.0f}},
        {"flush spreads the last line too", kTopFlush, u"ab cd", 95.0f, {0.0f, gap, gap, 0.0f, gap}},
        // One space takes 60 % of the free width, the three gaps between visibles 40 %.
        {"the wrap ratio",
         kTopJustified,
         u"ab cd efghij",
         110.0f,
         {0.0f, ratioGap * 0.4f / 3.0f, ratioGap * (0.4f / 3.0f + 0.6f), ratioGap * (0.8f / 3.0f + 0.6f),
          ratioGap}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TMP_UIText* text = NewLaidText<TMP_UIText>(c.width);
        ASSERT_NE(text, nullptr);
        text->m_WordWrap = true;
        text->m_Alignment = c.alignment;
        Generate(text, c.codes);
        const float left = RectOf(text).get_xMin();
        // Runs over the expected shifts and not over the records, so the last case checks just the
        // five characters up to d and leaves the trailing space and the second line alone.
        for (std::size_t n = 0; n < c.shifts.size(); ++n)
        {
            const TMP_CharacterInfo& r = Record(text, static_cast<std::int32_t>(n));
            const float unspread =
                left +
                20.0f * static_cast<float>(n - (r.lineNumber == 0 ? 0 : LineOf(text, 1).firstCharacterIndex));
            EXPECT_NEAR(r.origin - unspread, c.shifts[n], 2e-3f) << "character " << n;
        }
    }
}

TEST_F(TextGenerationTest, CharactersPastTheLimitKeepTheirRecordsButNoQuad)
{
    TMP_UIText* text = NewLaidText<TMP_UIText>();
    ASSERT_NE(text, nullptr);
    text->m_MaxVisibleCharacters = 2;
    Generate(text, u"abcd");
    ASSERT_EQ(text->m_TextInfo->characterCount, 4);
    const TextMesh::TMP_MeshInfo& buffer = text->m_TextInfo->MeshBuffers()[0];
    const Vector3* vertices = scripting::ArrayData<Vector3>(buffer.vertices);
    for (std::int32_t n = 0; n < 4; ++n)
    {
        const TMP_CharacterInfo& r = Record(text, n);
        EXPECT_EQ(r.isVisible, n < 2) << n;
        EXPECT_NEAR(r.origin - Record(text, 0).origin, 20.0f * static_cast<float>(n), kNear);
        // A quad takes four consecutive vertices from vertexIndex, and the third of them is the
        // top right corner. For a character past the limit it stays at zero, which collapses the
        // quad, while the record keeps its layout position.
        const Vector3 corner = vertices[r.vertexIndex + 2];
        if (n < 2)
            EXPECT_NEAR(corner.x, r.topRight.x, kNear) << n;
        else
            EXPECT_TRUE(corner.x == 0.0f && corner.y == 0.0f) << n;
    }
    // Four characters of four vertices: the two hidden ones keep their place in the buffer and are
    // counted as used.
    EXPECT_EQ(buffer.usedVertexCount, 16);
}

TEST_F(TextGenerationTest, TheSecondUVPacksTheMappingAndTheSignedScale)
{
    struct Case
    {
        const char* what;
        std::u16string codes;
        std::int32_t horizontal;
        std::int32_t vertical;
        std::int32_t fontStyle;
        float uvLineOffset;
        // An index into the records, where a line feed takes one too: in "a\nb" the b is character
        // 2, and in "ab\nc" the c is character 3.
        std::int32_t character;
        float bottomLeft, topRight; // the packed first coordinates
        float scale;
    };
    // Line mapping over "ab": extents 1 .. 33; a spans 0 .. 0.375, b 0.625 .. 1.
    const Case cases[] = {
        {"character mapping", u"ab", 0, 0, 0, 0.0f, 1, Packed(0, 0), Packed(1, 1), 1.0f},
        {"a bold glyph's scale is negative", u"ab", 0, 0, 1, 0.0f, 0, Packed(0, 0), Packed(1, 1), -1.0f},
        {"line mapping, first glyph", u"ab", 1, 0, 0, 0.0f, 0, Packed(0, 0), Packed(0.375f, 1), 1.0f},
        {"line mapping, last glyph", u"ab", 1, 0, 0, 0.0f, 1, Packed(0.625f, 0), Packed(1, 1), 1.0f},
        // Line 1 shifted by 0.25: u runs 0.25 .. 1.25, packed without its integer part at the start.
        {"the line offset", u"a\nb", 1, 0, 0, 0.25f, 2, Packed(0.25f, 0), Packed(1.25f, 1), 1.0f},
        // Paragraph mapping spans the whole text: c (line 1) covers 0 .. 0.375 of 1 .. 33.
        {"paragraph mapping", u"ab\nc", 2, 0, 0, 0.0f, 3, Packed(0, 0), Packed(0.375f, 1), 1.0f},
        // Matching the aspect (12 / 30) centres 0.4 of u on the glyph: 0.3 .. 0.7.
        {"match aspect", u"a", 3, 0, 0, 0.0f, 0, Packed(0.3f, 0), Packed(0.7f, 1), 1.0f},
        // Vertical line mapping: the glyph's 30 units from -2 to 28 inside the line's -10 .. 40.
        {"vertical line mapping", u"a", 0, 1, 0, 0.0f, 0, Packed(0, 8.0f / 50.0f), Packed(1, 38.0f / 50.0f),
         1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TMP_UIText* text = NewLaidText<TMP_UIText>();
        ASSERT_NE(text, nullptr);
        text->m_HorizontalMapping = c.horizontal;
        text->m_VerticalMapping = c.vertical;
        text->m_FontStyle = c.fontStyle;
        text->m_UvLineOffset = c.uvLineOffset;
        Generate(text, c.codes);
        const TMP_CharacterInfo& r = Record(text, c.character);
        // Packed values are whole numbers and the smallest step, one unit of v, is 1. A tolerance
        // of 0.5 therefore accepts nothing but the exact pair.
        EXPECT_NEAR(r.vertexBottomLeft.uv2.x, c.bottomLeft, 0.5f);
        EXPECT_NEAR(r.vertexTopRight.uv2.x, c.topRight, 0.5f);
        // The second coordinate carries the scale, with its sign marking bold. It is the same at
        // the bottom and top corners, unlike the packed first coordinate.
        EXPECT_NEAR(r.vertexBottomLeft.uv2.y, c.scale, 1e-5f);
        EXPECT_NEAR(r.vertexTopLeft.uv2.y, c.scale, 1e-5f);
    }
}

TEST_F(TextGenerationTest, TheOverlayCanvasDividesTheLossyScaleAndGetsTheTextChannels)
{
    struct Case
    {
        std::int32_t channels;
        std::int32_t expected;
    };
    // The text adds its channels to those the canvas already has: 25 is 16 + 8 + 1, so 0 becomes
    // 25, 2 is kept and gives 27, and a canvas that has them already stays at 25.
    for (const Case& c : {Case{0, 25}, Case{2, 27}, Case{25, 25}})
    {
        RazezAraruz::GameObject* root = NewObject("Canvas");
        AddRectTransformTo(root);
        auto* canvas = root->AddComponent<RazezAraruz::Canvas>();
        ASSERT_NE(canvas, nullptr);
        canvas->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
        canvas->set_scaleFactor(2.0f);
        canvas->set_additionalShaderChannels(
            static_cast<RazezAraruz::AdditionalCanvasShaderChannels>(c.channels));
        TMP_UIText* text = NewLaidText<TMP_UIText>(1000.0f, 1000.0f, root);
        ASSERT_NE(text, nullptr);
        text->get_transform()->set_localScale(Vector3{0.5f, 0.5f, 0.5f});
        Generate(text, u"a");
        const float lossy = text->get_transform()->get_lossyScale().y;
        EXPECT_NEAR(lossy, 0.5f, 1e-6f);
        // The remembered scale is the undivided one, 0.5. The division by the canvas factor of 2
        // reaches just the value written to the vertices, which gives the 0.25 checked next.
        EXPECT_EQ(text->m_LastLossyScaleY, lossy);
        EXPECT_NEAR(Record(text, 0).vertexBottomLeft.uv2.y, 0.25f, 1e-5f);
        EXPECT_EQ(static_cast<std::int32_t>(canvas->get_additionalShaderChannels()), c.expected);
    }
}

TEST_F(TextGenerationTest, TheReversedSortingOrderUploadsTheLastQuadFirst)
{
    struct Case
    {
        std::int32_t sorting;
        std::int32_t firstQuadOf; // the character whose quad the mesh starts with
    };
    // The records keep their order in both modes. What changes is the order of the quads in the
    // uploaded mesh, so the mesh's vertex 2, the top right corner of its first quad, belongs to a
    // in mode 0 and to b in mode 1.
    for (const Case& c : {Case{0, 0}, Case{1, 1}})
    {
        TMP_WorldText* text = NewLaidText<TMP_WorldText>();
        ASSERT_NE(text, nullptr);
        text->m_SortingOrderMode = c.sorting;
        Generate(text, u"ab");
        scripting::Array* vertices = text->m_Mesh->get_vertices();
        ASSERT_GE(scripting::ArrayLength(vertices), 8u);
        EXPECT_NEAR(scripting::ArrayData<Vector3>(vertices)[2].x, Record(text, c.firstQuadOf).topRight.x,
                    kNear)
            << c.sorting;
    }
}

TEST_F(TextGenerationTest, TwoFontsUploadBufferZeroAndSubMeshOne)
{
    // The Gen font has no glyph for U+0436, so the third character has to come from this fallback.
    // That gives the text a second material and with it a second buffer.
    m_Gen->fallbackFontAssets = scripting::List<TextMesh::TMP_FontAsset*>::New();
    m_Gen->fallbackFontAssets->Add(m_Serif);
    TMP_WorldText* text = NewLaidText<TMP_WorldText>();
    ASSERT_NE(text, nullptr);
    Generate(text, u"ab\u0436");
    ASSERT_GE(text->m_TextInfo->materialCount, 2);
    const TextMesh::TMP_MeshInfo* buffers = text->m_TextInfo->MeshBuffers();
    EXPECT_EQ(buffers[0].usedVertexCount, 8);
    EXPECT_EQ(buffers[1].usedVertexCount, 4);
    ASSERT_NE(text->m_SubMeshes, nullptr);
    // Sub-meshes are indexed like the buffers: buffer 0 goes to the text's own mesh, so the first
    // sub-mesh in use is in slot 1.
    auto* sub = scripting::ArrayData<TextMesh::TMP_SubMesh*>(text->m_SubMeshes)[1];
    ASSERT_TRUE(RazezAraruz::Object::IsAlive(sub));
    RazezAraruz::Mesh* subMesh = sub->get_mesh();
    ASSERT_TRUE(RazezAraruz::Object::IsAlive(subMesh));
    // The meshes hold their buffers' positions.
    scripting::Array* mainVertices = text->m_Mesh->get_vertices();
    scripting::Array* subVertices = subMesh->get_vertices();
    ASSERT_GE(scripting::ArrayLength(mainVertices), 8u);
    ASSERT_GE(scripting::ArrayLength(subVertices), 4u);
    // Vertex 6 is 4 * 1 + 2, the top right corner of the second quad (b). The sub-mesh starts its
    // own count, so the third character's corner is vertex 2 there.
    const Vector3 mainCorner = scripting::ArrayData<Vector3>(mainVertices)[6];
    const Vector3 subCorner = scripting::ArrayData<Vector3>(subVertices)[2];
    EXPECT_NEAR(mainCorner.x, Record(text, 1).topRight.x, kNear);
    EXPECT_NEAR(subCorner.x, Record(text, 2).topRight.x, kNear);

    // A null slot: its buffer's unused vertices are still cleared, nothing else happens.
    Size(text, u"ab\u0436");
    // Generate would run the pre-pass and the generation in one go. The slot has to be emptied
    // between the two, so they are called separately here, with the pass count reset by hand as
    // Generate does.
    scripting::ArrayData<TextMesh::TMP_SubMesh*>(text->m_SubMeshes)[1] = nullptr;
    text->m_GenerationPassCount = 0;
    text->BuildTextGeometry();
    EXPECT_EQ(text->m_TextInfo->MeshBuffers()[1].usedVertexCount, 4);
    EXPECT_EQ(text->m_TextInfo->characterCount, 3);
}
} // namespace
} // namespace uitests
