// The text mesh cache over the box font: equal requests share an entry (frames to keep aside), the
// any-anchor request, collection by rendered frames, the static-font warning, the mesh an entry
// holds, the anchor offsets, the cursor queries and the clearing when a font's records change.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Modules/TextRendering/Public/Tests/DynamicFontSupport.h"
#include "Modules/TextRendering/Public/Tests/TextMeshRequests.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "Modules/TextRendering/TextMeshGenerator.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
// The bytes of the face the fonts-dejavu-core package installs.
std::string ReadFaceFile()
{
    // Binary mode keeps the bytes of the face unchanged. If the file cannot be opened, the result
    // is an empty string and nothing fails here.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test a box font and a time manager of its own. The cache itself is global, so it has
// to be emptied between tests or entries of one would be counted in the next.
class TextMeshCacheTest : public EngineTest
{
protected:
    // The base set-up comes first because the objects are created in the engine it prepares. The
    // time manager is put into the context so that the cache stamps its entries from the same
    // frame count that AdvanceToFrame drives.
    void SetUp() override
    {
        EngineTest::SetUp();
        time = NewManagerObject<TimeManager>();
        ASSERT_NE(time, nullptr);
        SetManagerInContext(kManagerTimeManager, time);
        font = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
        ASSERT_NE(font, nullptr);
        MakeIntoBoxFont(*font);
    }
    // The cache is cleared first, while the engine its meshes belong to is still up. The manager's
    // slot is emptied before the base class tears the rest down.
    void TearDown() override
    {
        ClearTextMeshCache();
        SetManagerInContext(kManagerTimeManager, nullptr);
        EngineTest::TearDown();
    }
    // Runs updates until the rendered frame count reaches the given frame. It cannot go back: with
    // the count already there or beyond, it does nothing.
    void AdvanceToFrame(int32_t frame)
    {
        while (time->GetRenderedFrameCount() < frame)
            time->Update();
    }
    // Copies the text into a member, so the request is built over a string that outlives a
    // temporary argument. Each call replaces that string, so a test should be done with one
    // request before it makes the next. Pixel correction is off to keep positions unrounded.
    TextMeshRequest Request(const std::u16string& text)
    {
        held = text;
        TextMeshRequest request = RequestFor(held, font);
        request.pixelCorrect = false;
        return request;
    }

    TimeManager* time = nullptr;
    Font* font = nullptr;
    // Text behind the latest request; a test can also lay it out directly for comparison.
    std::u16string held;
};

TEST_F(TextMeshCacheTest, EqualRequestsShareAnEntryAndFramesToKeepIsNoPartOfTheKey)
{
    TextMeshRequest request = Request(u"Score 10");
    request.framesToKeep = 5;
    CachedTextMesh* first = GetCachedTextMesh(request);
    ASSERT_NE(first, nullptr);
    // The second lookup asks for 50 frames but finds the entry made with 5. A hit does not change
    // the stored value.
    request.framesToKeep = 50;
    EXPECT_EQ(GetCachedTextMesh(request), first);
    EXPECT_EQ(first->framesToKeep, 5) << "kept from its creation";
    EXPECT_EQ(GetTextMeshCacheCount(), 1u);

    // Each key field on its own makes a new entry.
    struct Change
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*apply)(TextMeshRequest&);
    };
    const Change changes[] = {
        {"colour", [](TextMeshRequest& r) { r.color.a = 254; }},
        {"wrap width", [](TextMeshRequest& r) { r.wrapWidth = 30.0f; }},
        {"line spacing", [](TextMeshRequest& r) { r.lineSpacing = 2.0f; }},
        {"tab size", [](TextMeshRequest& r) { r.tabSize = 8.0f; }},
        {"pixel scale", [](TextMeshRequest& r) { r.pixelScale = 2.0f; }},
        {"rich text", [](TextMeshRequest& r) { r.richText = false; }},
        {"pixel correct", [](TextMeshRequest& r) { r.pixelCorrect = true; }},
        {"anchor", [](TextMeshRequest& r) { r.anchor = 4; }},
        {"alignment", [](TextMeshRequest& r) { r.alignment = 2; }},
        {"shorter text", [](TextMeshRequest& r) { r.length -= 1; }},
    };
    // Starts at 1 for the unchanged request. Every change is applied to a fresh request, so an
    // entry differs from the first in one field only, and the ten changes bring the count to 11.
    size_t expected = 1;
    for (const Change& change : changes)
    {
        TextMeshRequest changed = Request(u"Score 10");
        change.apply(changed);
        CachedTextMesh* entry = GetCachedTextMesh(changed);
        EXPECT_NE(entry, first) << change.name;
        EXPECT_EQ(GetTextMeshCacheCount(), ++expected) << change.name;
    }
    // Both texts have 8 units, so the length alone cannot tell them apart and the units have to be
    // compared.
    TextMeshRequest other = Request(u"Score 11");
    EXPECT_NE(GetCachedTextMesh(other), first) << "same length, other units";
}

TEST_F(TextMeshCacheTest, TheAnyAnchorMatchesAnEntryOfEveryAnchorAndAlignment)
{
    TextMeshRequest request = Request(u"Go");
    request.anchor = 5;
    request.alignment = 2;
    CachedTextMesh* entry = GetCachedTextMesh(request);
    // The alignment is changed along with the anchor: 0 would not match the stored 2 if the
    // any-anchor request still compared it.
    request.anchor = kTextMeshAnyAnchor;
    request.alignment = 0;
    EXPECT_EQ(GetCachedTextMesh(request), entry);

    // With the cache empty the same request must create an entry instead of finding one. The
    // earlier entry pointer is not used after this.
    ClearTextMeshCache();
    CachedTextMesh* created = GetCachedTextMesh(request);
    EXPECT_EQ(created->anchor, 0) << "the any-anchor is stored as upper left";
}

TEST_F(TextMeshCacheTest, TheAnchorColumnResolvesTheAlignment)
{
    // The column is the anchor modulo 3: anchor 5, for example, lies in column 2 and so gets
    // alignment 2.
    const int32_t columns[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    for (int32_t anchor = 0; anchor < 9; ++anchor)
    {
        TextMeshRequest request = Request(u"a");
        request.anchor = anchor;
        request.alignment = kTextMeshAnchorAlignment;
        EXPECT_EQ(GetCachedTextMesh(request)->alignment, columns[anchor]) << anchor;
    }
}

TEST_F(TextMeshCacheTest, AnEntryUnusedForMoreThanItsFramesToKeepIsCollected)
{
    AdvanceToFrame(100);
    TextMeshRequest request = Request(u"fading");
    request.framesToKeep = 5;
    CachedTextMesh* entry = GetCachedTextMesh(request);
    EXPECT_EQ(entry->lastUsedFrame, 100);
    // Read now because the entry is gone after collection; the ID can still be looked up then to
    // see whether the mesh went too.
    const int32_t meshID = entry->mesh.GetInstanceID();
    ASSERT_NE(InstanceIDMapFind(meshID), nullptr);
    // The text is not requested again in this loop, so the stamp stays at 100. At frame 105 the
    // age is 5, which is not more than the 5 frames to keep; at 106 it is 6 and the entry goes.
    for (int32_t frame = 100; frame <= 105; ++frame)
    {
        AdvanceToFrame(frame);
        CollectUnusedTextMeshes();
        EXPECT_EQ(GetTextMeshCacheCount(), 1u) << "frame " << frame;
    }
    AdvanceToFrame(106);
    CollectUnusedTextMeshes();
    EXPECT_EQ(GetTextMeshCacheCount(), 0u);
    EXPECT_EQ(InstanceIDMapFind(meshID), nullptr) << "the mesh goes with its entry";
}

// A reset time manager counts rendered frames from 0 again: an entry stamped before the reset is
// kept for its frames to keep from the first collection after it, not until the count catches up.
TEST_F(TextMeshCacheTest, AfterACountResetEntriesAgeFromTheNextCollection)
{
    AdvanceToFrame(500);
    TextMeshRequest request = Request(u"before the reset");
    request.framesToKeep = 2;
    GetCachedTextMesh(request);
    time->ResetTime(true);
    AdvanceToFrame(3);
    // The entry's stamp of 500 now lies ahead of the count of 3, so this collection stamps it with
    // 3. At frame 5 its age is 2 and it stays; at frame 6 it is 3, more than the 2 frames to keep.
    CollectUnusedTextMeshes();
    EXPECT_EQ(GetTextMeshCacheCount(), 1u);
    AdvanceToFrame(5);
    CollectUnusedTextMeshes();
    EXPECT_EQ(GetTextMeshCacheCount(), 1u) << "two frames since it was restamped";
    AdvanceToFrame(6);
    CollectUnusedTextMeshes();
    EXPECT_EQ(GetTextMeshCacheCount(), 0u);
}

TEST_F(TextMeshCacheTest, CollectionKeepsTheOrderOfTheEntriesLeft)
{
    TextMeshRequest a = Request(u"a");
    a.framesToKeep = 100;
    CachedTextMesh* kept = GetCachedTextMesh(a);
    TextMeshRequest b = Request(u"b");
    // With 0 frames to keep, the entry lasts through the frame of its last use and is collected
    // one frame later, at age 1. The entries around it have 100 frames and stay.
    b.framesToKeep = 0;
    GetCachedTextMesh(b);
    TextMeshRequest c = Request(u"c");
    c.framesToKeep = 100;
    CachedTextMesh* last = GetCachedTextMesh(c);
    AdvanceToFrame(time->GetRenderedFrameCount() + 1);
    CollectUnusedTextMeshes();
    ASSERT_EQ(GetTextMeshCacheCount(), 2u);
    // The pointers are compared, so the remaining entries must still be the same objects after the
    // middle one is removed; the last moves from index 2 to 1.
    EXPECT_EQ(GetTextMeshCacheEntry(0), kept);
    EXPECT_EQ(GetTextMeshCacheEntry(1), last);
}

TEST_F(TextMeshCacheTest, AStaticFontWarnsOnceAboutASizeAndBuildsAtItsOwnSize)
{
    LogCapture logs;
    TextMeshRequest request = Request(u"size");
    request.fontSize = 12;
    CachedTextMesh* entry = GetCachedTextMesh(request);
    EXPECT_EQ(logs.Count("Font size and style overrides are only supported for dynamic fonts."), 1u);
    // The entry stores 0, not the 12 asked for. The repeated request must still find it, or a
    // second entry would be built and the warning logged again.
    EXPECT_EQ(entry->fontSize, 0);
    EXPECT_EQ(GetCachedTextMesh(request), entry);
    EXPECT_EQ(logs.Count("Font size and style overrides are only supported for dynamic fonts."), 1u);
}

// A dynamic font takes the request's size, at most 500; a size below 0 is its own size.
TEST_F(TextMeshCacheTest, ADynamicFontsSizeIsCappedAndNeverNegative)
{
    Font* dynamic = NewDynamicFont(ReadFaceFile(), 16, {"DejaVu Sans"});
    ASSERT_NE(dynamic, nullptr);
    DestroyAtTearDown(dynamic->GetInstanceID());
    ASSERT_TRUE(dynamic->IsDynamic());
    const struct
    {
        // 800 is cut to 500, while -3 is stored as 0, the same value as a request that names no
        // size.
        int32_t asked, kept;
    } cases[] = {{12, 12}, {800, 500}, {-3, 0}, {0, 0}};
    for (const auto& c : cases)
    {
        TextMeshRequest request = Request(u"Ab");
        // Request fills in the box font, which is static and would drop the size, so the font is
        // replaced before the lookup.
        request.font = dynamic;
        request.fontSize = c.asked;
        const CachedTextMesh* entry = GetCachedTextMesh(request);
        ASSERT_NE(entry, nullptr) << c.asked;
        EXPECT_EQ(entry->fontSize, c.kept) << c.asked;
    }
}

TEST_F(TextMeshCacheTest, TheEntrysMeshHoldsTheLayoutsVerticesTrianglesAndBounds)
{
    TextMeshRequest request = Request(u"ab\ncd");
    request.color = ColorRGBA32{10, 20, 30, 40};
    CachedTextMesh* entry = GetCachedTextMesh(request);
    Mesh* mesh = entry->mesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 61u);
    EXPECT_NE(mesh->m_DirtyFlags & kMeshSecondUsage, 0);
    // Five characters, counting the line break, and the line end make six quads of four vertices,
    // 24 in all.
    EXPECT_EQ(mesh->GetVertexCount(), 4u * 6u);
    EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), GetTextMeshChannels());

    // The same layout made directly.
    dynamic_array<UIVertex> vertices(kMemDynamicArray);
    vertices.resize(24);
    TextMeshSettings settings;
    settings.color = request.color;
    // Width 0 means no wrapping, and the height is close to the largest float, so no line is cut.
    // These settings must agree with what the cache uses for this request, or the comparisons
    // below would be between different layouts.
    settings.box = Vector2f(0.0f, 3.0e38f);
    settings.pixelCorrect = false;
    TextMeshGenerator layout(reinterpret_cast<const uint16_t*>(held.data()), int32_t(held.size()), *font,
                             settings, vertices);
    layout.Begin();
    layout.Generate(nullptr);
    const Rectf bounds = layout.GetBounds();
    EXPECT_FLOAT_EQ(entry->bounds.width, bounds.width);
    EXPECT_FLOAT_EQ(entry->bounds.height, bounds.height);
    ASSERT_EQ(entry->cursorPositions.size(), layout.GetPositions().size());
    // Position 3 is "c", the first character after the line break, so its y also checks the step
    // to the second line.
    EXPECT_FLOAT_EQ(entry->cursorPositions[3].y, layout.GetPositions()[3].y);

    dynamic_array<int32_t> triangles(kMemDynamicArray);
    MeshGetTriangles(*mesh, triangles, 0, true);
    ASSERT_EQ(triangles.size(), layout.GetIndices(0).size());
    for (size_t i = 0; i < triangles.size(); ++i)
        EXPECT_EQ(uint32_t(triangles[i]), layout.GetIndices(0)[i]);
    dynamic_array<Vector3f> positions(kMemDynamicArray);
    positions.resize(mesh->GetVertexCount());
    ASSERT_TRUE(MeshExtractVertices(*mesh, positions.data()));
    // Vertex 13 is corner 1 of quad 3, which again belongs to "c" on the second line.
    EXPECT_FLOAT_EQ(positions[13].x, vertices[13].position.x);
    EXPECT_FLOAT_EQ(positions[13].y, vertices[13].position.y);
    dynamic_array<ColorRGBA32> colors(kMemDynamicArray);
    colors.resize(mesh->GetVertexCount());
    ASSERT_TRUE(MeshExtractColors32(*mesh, colors.data()));
    // Blue has a value of its own among the four channels, so swapped channels would show.
    EXPECT_EQ(colors[0].b, 30);
    const AABB& box = mesh->m_LocalAABB;
    // The box stores a centre and half sizes, while the bounds store a corner and full sizes,
    // hence the halves.
    EXPECT_FLOAT_EQ(box.m_Center.x, bounds.x + bounds.width * 0.5f);
    EXPECT_FLOAT_EQ(box.m_Extent.y, bounds.height * 0.5f);
}

TEST_F(TextMeshCacheTest, ATextPastTheLayoutLimitIsCutWithTheGeneratorsError)
{
    LogCapture logs;
    TextMeshRequest request = Request(std::u16string(20000, u'x'));
    CachedTextMesh* entry = GetCachedTextMesh(request);
    EXPECT_EQ(logs.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u);
    Mesh* mesh = entry->mesh;
    ASSERT_NE(mesh, nullptr);
    // The limit of 65532 vertices is 16383 quads: 16382 characters and one for the line end. The
    // cursor positions likewise number one more than the characters.
    EXPECT_EQ(mesh->GetVertexCount(), kMaxTextMeshVertices);
    EXPECT_EQ(entry->cursorPositions.size(), size_t(kMaxTextMeshCharacters) + 1);
    EXPECT_EQ(entry->text.size(), 20000u) << "the key keeps the whole text";
    // Index 19999 lies within the stored text but past the positions laid out, so the query has to
    // clamp to the last position instead of reading beyond the array.
    const Vector2f end = GetCursorPosition(*entry, Rectf(0, 0, 0, 0), 19999);
    EXPECT_FLOAT_EQ(end.x, entry->cursorPositions[kMaxTextMeshCharacters].x);
}

TEST_F(TextMeshCacheTest, TheAnchorOffsetPlacesTheTextInTheRectangle)
{
    // Built by hand, without the cache, so that the bounds are round numbers and only the offset
    // is tested.
    CachedTextMesh entry;
    entry.bounds = Rectf(0.0f, 0.0f, 30.0f, 11.0f);
    const Rectf r(10.0f, 20.0f, 101.0f, 50.0f);
    struct Case
    {
        int32_t anchor;
        float x, y;
    };
    // The x depends on the rectangle alone: 10 + 101 * 0.5 = 60.5 in the middle column, without
    // the text's width, as lines are already aligned about x = 0. The y takes the height off: 20 +
    // (50 - 11) * 0.5 = 39.5 in the middle row and 20 + 50 - 11 = 59 in the bottom one. Anchors
    // outside 0 to 8 give no offset.
    const Case cases[] = {
        {0, 10.0f, 20.0f},  {1, 60.5f, 20.0f},  {2, 111.0f, 20.0f}, {3, 10.0f, 39.5f},
        {4, 60.5f, 39.5f},  {5, 111.0f, 39.5f}, {6, 10.0f, 59.0f},  {7, 60.5f, 59.0f},
        {8, 111.0f, 59.0f}, {9, 0.0f, 0.0f},    {-1, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        entry.anchor = c.anchor;
        entry.pixelCorrect = false;
        Vector2f o = GetTextMeshAnchorOffset(entry, r);
        EXPECT_FLOAT_EQ(o.x, c.x) << c.anchor;
        EXPECT_FLOAT_EQ(o.y, c.y) << c.anchor;
        entry.pixelCorrect = true;
        o = GetTextMeshAnchorOffset(entry, r);
        // The sizes are chosen so that the centred offsets end in a half, which goes upward: 60.5
        // becomes 61 and 39.5 becomes 40.
        EXPECT_FLOAT_EQ(o.x, std::floor(c.x + 0.5f)) << c.anchor;
        EXPECT_FLOAT_EQ(o.y, std::floor(c.y + 0.5f)) << c.anchor;
    }
}

TEST_F(TextMeshCacheTest, CursorIndicesFindTheCharacterOnTheLineUnderThePoint)
{
    TextMeshRequest request = Request(u"abc\ndef");
    CachedTextMesh* entry = GetCachedTextMesh(request);
    const Rectf r(100.0f, 50.0f, 0.0f, 0.0f);
    // The line break is character 3, so "d" is 4 and the end of the text is 7. The rectangle has
    // no size, only a position, which shifts all points by 100 and 50.
    const Vector2f d = GetCursorPosition(*entry, r, 4);
    const Vector2f a = GetCursorPosition(*entry, r, 0);
    EXPECT_FLOAT_EQ(d.x, 100.0f);
    EXPECT_GT(d.y, a.y) << "second line below the first";
    struct Case
    {
        const char* name;
        Vector2f point;
        int32_t index;
    };
    // The line is picked by y first and then the character by x. A point 1.2 advances into the
    // first line lies in its second character, index 1. The point above the text gives 0 although
    // its x is one advance in.
    const Case cases[] = {
        {"left of the second line's first character", Vector2f(d.x - 40.0f, d.y + 1.0f), 4},
        {"right of the last character of the last line", Vector2f(d.x + 500.0f, d.y + 1.0f), 7},
        {"on the first line's second character", Vector2f(a.x + kBoxAdvance * 1.2f, a.y + 1.0f), 1},
        {"above the text", Vector2f(a.x + kBoxAdvance, a.y - 100.0f), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCursorIndex(*entry, r, c.point), c.index) << c.name;

    const Vector2f before = GetCursorPosition(*entry, r, -1);
    EXPECT_FLOAT_EQ(before.x, a.x) << "index -1 is character 0";
    EXPECT_FLOAT_EQ(before.y, a.y);
    const Vector2f past = GetCursorPosition(*entry, r, 99);
    const Vector2f end = GetCursorPosition(*entry, r, 7);
    EXPECT_FLOAT_EQ(past.x, end.x) << "past the end is the end";
}

TEST_F(TextMeshCacheTest, ChangedFontRecordsEmptyTheCache)
{
    struct Case
    {
        const char* name;
        void (*change)(Font&);
    };
    const Case cases[] = {
        {"a glyph texture rebuilt", [](Font&) { RefreshAllTextMeshes(); }},
        {"a font awoken from code", [](Font& f) { f.AwakeFromLoad(kAwakeFromCode); }},
    };
    for (const Case& c : cases)
    {
        TextMeshRequest request = Request(u"hello");
        // Only the mesh's ID is kept, since the change is expected to destroy the entry. The count
        // of 1 also shows that the case before left the cache empty.
        const int32_t meshID = GetCachedTextMesh(request)->mesh.GetInstanceID();
        ASSERT_EQ(GetTextMeshCacheCount(), 1u) << c.name;
        c.change(*font);
        EXPECT_EQ(GetTextMeshCacheCount(), 0u) << c.name;
        EXPECT_EQ(InstanceIDMapFind(meshID), nullptr) << c.name;
    }
    TextMeshRequest request = Request(u"hello");
    GetCachedTextMesh(request);
    // The same call as in the table but with another mode: awaking after loading must not clear
    // the cache, so the entry made just above stays.
    font->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(GetTextMeshCacheCount(), 1u) << "a font read from stored data leaves the cache";
}
} // namespace
} // namespace enginetests
