// TMP_TextTools' hit tests over hand-made layout records: the geometry primitives, inclusive edges,
// ties to the lower index, a line's last character only as the default, texts without records, a
// plane the ray runs along, a zero scale, a word split over two lines, links on another page and
// the cursor index past the last character.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/TextComponents/Tests/TextGenerationTestSupport.h"
#include "Managed/TextMesh/TextComponents/TextGenerationRun.h"
#include "Managed/TextMesh/TextComponents/TextHitTesting.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilities.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector3;
using TextMesh::TMP_ArrayGrowth;
using TextMesh::TMP_CaretSide;
using TextMesh::TMP_LineSegment;
using TextMesh::TMP_LinkInfo;
using TextMesh::TMP_TextInfo;
using TextMesh::TMP_WordInfo;
namespace tools = TextMesh::TMP_TextTools;

constexpr float kBoxWidth = 10.0f;
constexpr float kLineHeight = 20.0f;

// A character box of kBoxWidth on a line: line n spans y from -n * kLineHeight.
struct Box
{
    float x;
    std::int32_t line;
    bool visible = true;
    std::int32_t page = 0;
};

class TextHitTestingTest : public TextGenerationTest
{
protected:
    // A UI text (at the world origin, facing -z) whose records are the boxes; one line record per
    // line with its first and last character.
    TMP_UIText* TextOf(const std::vector<Box>& boxes)
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>();
        // The pre-pass makes the text's records.
        if (text == nullptr || Size(text, u"a") != 1 || text->m_TextInfo == nullptr)
            return nullptr;
        TMP_TextInfo* info = text->m_TextInfo;
        const auto count = static_cast<std::int32_t>(boxes.size());
        TMP_ArrayGrowth::GrowTo<TMP_CharacterInfo>(info->characterInfo, count + 1);
        info->characterCount = count;
        std::int32_t lines = 0;
        for (std::int32_t i = 0; i < count; ++i)
        {
            TMP_CharacterInfo& c = info->Characters()[i];
            const Box& b = boxes[static_cast<std::size_t>(i)];
            const float bottom = -kLineHeight * static_cast<float>(b.line);
            c.bottomLeft = Vector3{b.x, bottom, 0.0f};
            c.topRight = Vector3{b.x + kBoxWidth, bottom + kLineHeight, 0.0f};
            c.ascender = bottom + kLineHeight;
            c.descender = bottom;
            c.lineNumber = b.line;
            c.pageNumber = b.page;
            c.isVisible = b.visible;
            lines = std::max(lines, b.line + 1);
        }
        TMP_ArrayGrowth::GrowTo<TextMesh::TMP_LineInfo>(info->lineInfo, lines + 1);
        info->lineCount = lines;
        for (std::int32_t n = 0; n < lines; ++n)
        {
            TextMesh::TMP_LineInfo& line = info->Lines()[n];
            line = TextMesh::TMP_LineInfo{};
            line.firstCharacterIndex = -1;
            for (std::int32_t i = 0; i < count; ++i)
                if (boxes[static_cast<std::size_t>(i)].line == n)
                {
                    if (line.firstCharacterIndex < 0)
                        line.firstCharacterIndex = i;
                    line.lastCharacterIndex = i;
                    ++line.characterCount;
                }
            line.ascender = -kLineHeight * static_cast<float>(n) + kLineHeight;
            line.descender = -kLineHeight * static_cast<float>(n);
        }
        info->wordCount = 0;
        info->linkCount = 0;
        return text;
    }
    // Words (or links) as (first, count) ranges.
    static void SetWords(TMP_UIText* text, const std::vector<std::pair<std::int32_t, std::int32_t>>& words)
    {
        TMP_TextInfo* info = text->m_TextInfo;
        TMP_ArrayGrowth::GrowTo<TMP_WordInfo>(info->wordInfo, static_cast<std::int32_t>(words.size()) + 1);
        info->wordCount = static_cast<std::int32_t>(words.size());
        for (std::size_t k = 0; k < words.size(); ++k)
        {
            TMP_WordInfo& w = scripting::ArrayData<TMP_WordInfo>(info->wordInfo)[k];
            w.firstCharacterIndex = words[k].first;
            w.characterCount = words[k].second;
        }
    }
    static void SetLinks(TMP_UIText* text, const std::vector<std::pair<std::int32_t, std::int32_t>>& links)
    {
        TMP_TextInfo* info = text->m_TextInfo;
        TMP_ArrayGrowth::GrowTo<TMP_LinkInfo>(info->linkInfo, static_cast<std::int32_t>(links.size()) + 1);
        info->linkCount = static_cast<std::int32_t>(links.size());
        for (std::size_t k = 0; k < links.size(); ++k)
        {
            TMP_LinkInfo& l = scripting::ArrayData<TMP_LinkInfo>(info->linkInfo)[k];
            l.linkTextFirstCharacterIndex = links[k].first;
            l.linkTextLength = links[k].second;
        }
    }
    // Four boxes side by side on line 0: x 0..10, 10..20, 20..30, 30..40, y 0..20.
    TMP_UIText* Row() { return TextOf({{0, 0}, {10, 0}, {20, 0}, {30, 0}}); }
};

TEST_F(TextHitTestingTest, GeometryPrimitivesKeepTheirEdgesAndRanges)
{
    const Vector3 a{0, 0, 0}, b{0, 10, 0}, c{10, 10, 0}, d{10, 0, 0};
    struct QuadCase
    {
        Vector3 m;
        bool inside;
    };
    const QuadCase quads[] = {
        {{5, 5, 0}, true},       {{0, 0, 0}, true},       {{10, 10, 0}, true},
        {{0, 5, 0}, true},       {{10, 5, 0}, true},      {{5, 10, 0}, true},
        {{-0.01f, 5, 0}, false}, {{5, 10.01f, 0}, false}, {{11, 11, 0}, false},
    };
    for (const QuadCase& q : quads)
        EXPECT_EQ(tools::PointInQuad(q.m, a, b, c, d), q.inside) << q.m.x << ", " << q.m.y;

    struct SegmentCase
    {
        Vector3 point;
        float squared;
    };
    const SegmentCase segments[] = {
        {{-3, 4, 0}, 25.0f},  // before a: the distance to a
        {{13, -4, 0}, 25.0f}, // past b: the distance to b
        {{5, 3, 0}, 9.0f},    // beside: the perpendicular distance
        {{7, 0, 0}, 0.0f},    // on it
    };
    for (const SegmentCase& s : segments)
        EXPECT_FLOAT_EQ(tools::SquaredDistanceToSegment(Vector3{0, 0, 0}, Vector3{10, 0, 0}, s.point),
                        s.squared)
            << s.point.x << ", " << s.point.y;

    struct PlaneCase
    {
        TMP_LineSegment segment;
        bool hits;
        Vector3 point;
    };
    const Vector3 normal{0, 0, 1};
    const PlaneCase planes[] = {
        {TMP_LineSegment::Of({1, 2, -1}, {1, 2, 3}), true, {1, 2, 0}},
        {TMP_LineSegment::Of({1, 2, 1}, {1, 2, 3}), false, {0, 0, 0}}, // the plane lies before it
        {TMP_LineSegment::Of({0, 0, 0}, {5, 5, 0}), true, {0, 0, 0}},  // in the plane
        {TMP_LineSegment::Of({0, 0, 1}, {5, 5, 1}), false, {0, 0, 0}}, // parallel beside it
    };
    for (const PlaneCase& p : planes)
    {
        Vector3 point{9, 9, 9};
        EXPECT_EQ(tools::SegmentPlaneIntersection(p.segment, Vector3{0, 0, 0}, normal, point), p.hits);
        EXPECT_EQ(point.x, p.point.x);
        EXPECT_EQ(point.y, p.point.y);
        EXPECT_EQ(point.z, p.point.z);
    }
}

TEST_F(TextHitTestingTest, CharacterQueriesCountEdgesAndPreferTheLowerIndex)
{
    TMP_UIText* text = Row();
    ASSERT_NE(text, nullptr);
    struct Case
    {
        Vector3 point;
        std::int32_t intersecting;
        std::int32_t nearest;
    };
    const Case cases[] = {
        {{5, 5, 0}, 0, 0},      {{10, 5, 0}, 0, 0},   // the edge two quads share: the first
        {{40, 20, 0}, 3, 3},                          // the last corner is inside
        {{45, 5, 0}, -1, 3},    {{20, 30, 0}, -1, 1}, // as near the top of 1 as of 2
        {{-50, -50, 0}, -1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(tools::IntersectingCharacter(text, c.point, nullptr, false), c.intersecting)
            << c.point.x << ", " << c.point.y;
        EXPECT_EQ(tools::NearestCharacter(text, c.point, nullptr, false), c.nearest)
            << c.point.x << ", " << c.point.y;
    }
    // Invisible characters are skipped only when asked.
    text->m_TextInfo->Characters()[0].isVisible = false;
    EXPECT_EQ(tools::IntersectingCharacter(text, Vector3{5, 5, 0}, nullptr, true), -1);
    EXPECT_EQ(tools::NearestCharacter(text, Vector3{5, 5, 0}, nullptr, true), 1);
    EXPECT_EQ(tools::IntersectingCharacter(text, Vector3{5, 5, 0}, nullptr, false), 0);
}

TEST_F(TextHitTestingTest, TextsWithoutRecordsAnswerTheDefaults)
{
    TMP_UIText* text = TextOf({});
    ASSERT_NE(text, nullptr);
    const Vector3 p{5, 5, 0};
    EXPECT_EQ(tools::IntersectingCharacter(text, p, nullptr, false), -1);
    EXPECT_EQ(tools::NearestCharacter(text, p, nullptr, false), 0);
    EXPECT_EQ(tools::IntersectingLine(text, p, nullptr), -1);
    EXPECT_EQ(tools::NearestLine(text, p, nullptr), -1);
    EXPECT_EQ(tools::IntersectingWord(text, p, nullptr), -1);
    EXPECT_EQ(tools::NearestWord(text, p, nullptr), 0);
    EXPECT_EQ(tools::IntersectingLink(text, p, nullptr), -1);
    EXPECT_EQ(tools::NearestLink(text, p, nullptr), 0);
    EXPECT_EQ(tools::CursorIndexAt(text, p, nullptr), 0);
    TMP_CaretSide side = TMP_CaretSide::Right;
    EXPECT_EQ(tools::CursorIndexAt(text, p, nullptr, side), 0);
    EXPECT_EQ(side, TMP_CaretSide::Left);
    EXPECT_EQ(tools::NearestCharacterOnLine(text, p, 0, nullptr, false), -1);

    // Counts past their arrays read only the records there are.
    TMP_UIText* row = Row();
    ASSERT_NE(row, nullptr);
    row->m_TextInfo->characterCount =
        static_cast<std::int32_t>(scripting::ArrayLength(row->m_TextInfo->characterInfo));
    const std::int32_t nearest = tools::NearestCharacter(row, Vector3{1000, 5, 0}, nullptr, false);
    row->m_TextInfo->characterCount = 1 << 30;
    row->m_TextInfo->lineCount = 1 << 30;
    SetWords(row, {{2, 1 << 30}, {-5, 2}});
    EXPECT_EQ(tools::NearestCharacter(row, Vector3{1000, 5, 0}, nullptr, false), nearest);
    EXPECT_EQ(tools::IntersectingWord(row, Vector3{25, 5, 0}, nullptr), -1);
    EXPECT_GE(tools::NearestLine(row, Vector3{0, 5, 0}, nullptr), 0);
}

TEST_F(TextHitTestingTest, LinesAreStrictInsideAndTheLastCharacterOnlyTheDefault)
{
    // Line 0: characters 0, 1 (y 0..20); line 1: characters 2, 3 (y -20..0); line 2: character 4.
    TMP_UIText* text = TextOf({{0, 0}, {10, 0}, {0, 1}, {10, 1}, {0, 2}});
    ASSERT_NE(text, nullptr);
    struct Case
    {
        float y;
        std::int32_t intersecting;
        std::int32_t nearest;
    };
    const Case cases[] = {{10, 0, 0}, {0, -1, 0}, {-10, 1, 1}, {-20, -1, 1}, {100, -1, 0}, {-100, -1, 2}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(tools::IntersectingLine(text, Vector3{5, c.y, 0}, nullptr), c.intersecting) << c.y;
        EXPECT_EQ(tools::NearestLine(text, Vector3{5, c.y, 0}, nullptr), c.nearest) << c.y;
    }
    // Inside the line's last character: only the one before it is tested.
    EXPECT_EQ(tools::NearestCharacterOnLine(text, Vector3{15, -10, 0}, 1, nullptr, false), 2);
    // A line of one character answers it untested; an invisible-only scan answers the last.
    EXPECT_EQ(tools::NearestCharacterOnLine(text, Vector3{500, 500, 0}, 2, nullptr, false), 4);
    text->m_TextInfo->Characters()[2].isVisible = false;
    EXPECT_EQ(tools::NearestCharacterOnLine(text, Vector3{5, -10, 0}, 1, nullptr, true), 3);
    EXPECT_EQ(tools::NearestCharacterOnLine(text, Vector3{5, -10, 0}, 7, nullptr, false), -1);
}

TEST_F(TextHitTestingTest, ARayMissingThePlaneTestsTheOrigin)
{
    struct Case
    {
        const char* what;
        float offset; // of every box along x
        std::int32_t intersecting;
        std::int32_t nearest;
    };
    const Case cases[] = {{"origin in the first box", 0.0f, 0, 0}, {"origin outside", 100.0f, -1, 0}};
    for (const Case& c : cases)
    {
        TMP_UIText* text = TextOf({{c.offset, 0}, {c.offset + 10, 0}});
        ASSERT_NE(text, nullptr);
        // Behind where the ray of a point without a camera starts.
        text->get_transform()->set_position(Vector3{0, 0, -300});
        Vector3 world{1, 1, 1};
        EXPECT_FALSE(
            tools::ScreenToPlanePoint(text->get_transform(), RazezAraruz::Vector2{15, 5}, nullptr, world))
            << c.what;
        EXPECT_EQ(world.x, 0.0f);
        EXPECT_EQ(world.y, 0.0f);
        EXPECT_EQ(world.z, 0.0f);
        // The queries test the origin (the quad test is blind to the distance off the plane).
        EXPECT_EQ(tools::IntersectingCharacter(text, Vector3{15, 5, 0}, nullptr, false), c.intersecting)
            << c.what;
        EXPECT_EQ(tools::NearestCharacter(text, Vector3{15, 5, 0}, nullptr, false), c.nearest) << c.what;
        text->get_transform()->set_position(Vector3{0, 0, 0});
        EXPECT_TRUE(
            tools::ScreenToPlanePoint(text->get_transform(), RazezAraruz::Vector2{15, 5}, nullptr, world));
        EXPECT_EQ(world.x, 15.0f);
        EXPECT_EQ(world.y, 5.0f);
        EXPECT_EQ(world.z, 0.0f);
    }
    // A camera looking along the text's plane: a miss, or a hit far along it; either way every
    // answer is an index of the text or a default.
    TMP_UIText* text = TextOf({{100, 0}, {110, 0}});
    ASSERT_NE(text, nullptr);
    RazezAraruz::GameObject* eye = NewObject("Camera");
    auto* camera = eye->AddComponent<RazezAraruz::Camera>();
    ASSERT_NE(camera, nullptr);
    eye->get_transform()->set_rotation(RazezAraruz::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Vector3 world{};
    if (tools::ScreenToPlanePoint(text->get_transform(), RazezAraruz::Vector2{0, 0}, camera, world))
    {
        EXPECT_TRUE(std::isfinite(world.x) && std::isfinite(world.y) && std::isfinite(world.z));
    }
    else
    {
        EXPECT_EQ(world.x, 0.0f);
        EXPECT_EQ(world.z, 0.0f);
    }
    const Vector3 p{0, 0, 0};
    EXPECT_EQ(tools::IntersectingCharacter(text, p, camera, false), -1);
    for (std::int32_t i :
         {tools::NearestCharacter(text, p, camera, false), tools::CursorIndexAt(text, p, camera),
          tools::NearestLine(text, p, camera), tools::NearestWord(text, p, camera)})
    {
        EXPECT_GE(i, -1);
        EXPECT_LE(i, 2);
    }
}

TEST_F(TextHitTestingTest, AZeroScaleGivesIndicesInsideTheText)
{
    TMP_UIText* text = Row();
    ASSERT_NE(text, nullptr);
    text->get_transform()->set_localScale(Vector3{0, 0, 0});
    const Vector3 p{25, 5, 0};
    const std::int32_t count = text->m_TextInfo->characterCount;
    for (std::int32_t i : {tools::IntersectingCharacter(text, p, nullptr, false),
                           tools::NearestCharacter(text, p, nullptr, false),
                           tools::CursorIndexAt(text, p, nullptr), tools::NearestLine(text, p, nullptr)})
    {
        EXPECT_GE(i, -1);
        EXPECT_LE(i, count);
    }
    TMP_CaretSide side{};
    const std::int32_t at = tools::CursorIndexAt(text, p, nullptr, side);
    EXPECT_GE(at, 0);
    EXPECT_LE(at, count);
    EXPECT_TRUE(side == TMP_CaretSide::Left || side == TMP_CaretSide::Right);
}

TEST_F(TextHitTestingTest, AWordSplitOverTwoLinesIsFoundOnEitherPart)
{
    // Word 0: characters 0, 1 on line 0 and 2, 3 on line 1 (x 0..20 on both); word 1: character 4.
    TMP_UIText* text = TextOf({{0, 0}, {10, 0}, {0, 1}, {10, 1}, {40, 1}});
    ASSERT_NE(text, nullptr);
    SetWords(text, {{0, 4}, {4, 1}});
    // The first part is taller; the second part's height comes only from its own characters.
    text->m_TextInfo->Characters()[0].ascender = 60.0f;
    struct Case
    {
        Vector3 point;
        std::int32_t intersecting;
        std::int32_t nearest;
    };
    const Case cases[] = {
        {{5, 10, 0}, 0, 0},   {{15, -10, 0}, 0, 0},  {{5, 50, 0}, 0, 0},
        {{45, -10, 0}, 1, 1}, {{30, -10, 0}, -1, 0}, // as near word 0's right edge as word 1's left
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(tools::IntersectingWord(text, c.point, nullptr), c.intersecting)
            << c.point.x << ", " << c.point.y;
        EXPECT_EQ(tools::NearestWord(text, c.point, nullptr), c.nearest) << c.point.x << ", " << c.point.y;
    }
    // A word of invisible characters is never found.
    text->m_TextInfo->Characters()[4].isVisible = false;
    EXPECT_EQ(tools::IntersectingWord(text, Vector3{45, -10, 0}, nullptr), -1);
    EXPECT_EQ(tools::NearestWord(text, Vector3{45, -10, 0}, nullptr), 0);
}

TEST_F(TextHitTestingTest, LinksOnAnotherPageAreNeverFound)
{
    // Link 0 on page 1 (shown as page 2), link 1 on page 0.
    TMP_UIText* text = TextOf({{0, 0, true, 1}, {10, 0, true, 1}, {100, 0, true, 0}});
    ASSERT_NE(text, nullptr);
    SetLinks(text, {{0, 2}, {2, 1}});
    struct Case
    {
        std::int32_t overflow;
        std::int32_t page;
        std::int32_t intersecting;
        std::int32_t nearest;
    };
    const Case cases[] = {
        {0, 1, 0, 0},                        // no page mode: every link is read
        {TextMesh::kOverflowPage, 1, -1, 1}, // link 0 lies on page 2
        {TextMesh::kOverflowPage, 2, 0, 0},
        {TextMesh::kOverflowPage, 3, -1, 0}, // neither: the default
    };
    for (const Case& c : cases)
    {
        text->m_OverflowMode = c.overflow;
        text->m_Page = c.page;
        EXPECT_EQ(tools::IntersectingLink(text, Vector3{5, 5, 0}, nullptr), c.intersecting) << c.page;
        EXPECT_EQ(tools::NearestLink(text, Vector3{5, 5, 0}, nullptr), c.nearest) << c.page;
    }
}

TEST_F(TextHitTestingTest, TheCursorGoesBeforeOrAfterTheNearestCharacter)
{
    TMP_UIText* text = Row();
    ASSERT_NE(text, nullptr);
    struct Case
    {
        float x;
        std::int32_t index;
    };
    const Case cases[] = {{2, 0}, {6, 1}, {32, 3}, {38, 4}, {90, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(tools::CursorIndexAt(text, Vector3{c.x, 5, 0}, nullptr), c.index) << c.x;

    // With a side: the line's last character is never chosen, so past it the caret goes right of
    // the one before.
    struct SideCase
    {
        float x;
        std::int32_t index;
        TMP_CaretSide side;
    };
    const SideCase sides[] = {
        {2, 0, TMP_CaretSide::Left}, {8, 0, TMP_CaretSide::Right}, {90, 2, TMP_CaretSide::Right}};
    for (const SideCase& c : sides)
    {
        TMP_CaretSide side{};
        EXPECT_EQ(tools::CursorIndexAt(text, Vector3{c.x, 5, 0}, nullptr, side), c.index) << c.x;
        EXPECT_EQ(side, c.side) << c.x;
    }
    // A line of one character: Left.
    TMP_UIText* single = TextOf({{0, 0}});
    ASSERT_NE(single, nullptr);
    TMP_CaretSide side{};
    EXPECT_EQ(tools::CursorIndexAt(single, Vector3{9, 5, 0}, nullptr, side), 0);
    EXPECT_EQ(side, TMP_CaretSide::Left);
}

TEST_F(TextHitTestingTest, APointInARectTransformUsesItsWorldCorners)
{
    TMP_UIText* text = Row();
    ASSERT_NE(text, nullptr);
    auto* rect = static_cast<RazezAraruz::RectTransform*>(text->get_transform());
    rect->set_sizeDelta(RazezAraruz::Vector2{100, 50});
    rect->set_pivot(RazezAraruz::Vector2{0, 0});
    EXPECT_TRUE(tools::IsPointInRectTransform(rect, Vector3{50, 25, 0}, nullptr));
    EXPECT_TRUE(tools::IsPointInRectTransform(rect, Vector3{100, 50, 0}, nullptr));
    EXPECT_FALSE(tools::IsPointInRectTransform(rect, Vector3{101, 25, 0}, nullptr));
    EXPECT_FALSE(tools::IsPointInRectTransform(nullptr, Vector3{50, 25, 0}, nullptr));
}
} // namespace
} // namespace uitests
