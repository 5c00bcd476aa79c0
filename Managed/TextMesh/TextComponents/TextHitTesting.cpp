// TMP_TextTools' hit tests (see TextHitTesting.h).

#include "Managed/TextMesh/TextComponents/TextHitTesting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextGenerationRun.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// Start value of the minimum searches, so the first finite distance is accepted. Negated, it
// starts the running maximum of the ascenders in WalkRuns.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Where a ray without a camera starts, in front of the text.
constexpr float kRayStartWithoutCamera = -100.0f;
// Links outside the page mode are read on every page.
constexpr std::int64_t kAllPages = std::numeric_limits<std::int64_t>::min();

float Dot(Vector3 a, Vector3 b)
{
    return Vector3::Dot(a, b);
}

// The records of one array, bounded by the array itself.
template <class T>
struct Records
{
    T* data = nullptr;
    std::int32_t count = 0;

    // Index test for a single record. A negative index fails, and an empty Records, with count 0,
    // holds nothing, so data is not read when it is null.
    bool Holds(std::int32_t i) const { return i >= 0 && i < count; }
    bool HoldsRange(std::int32_t first, std::int32_t length) const
    {
        // Compares against count - first instead of adding first and length, so large values
        // cannot overflow. The earlier first <= count keeps that difference from going negative.
        // With count 10, first 8 and length 3, the test is 3 <= 2 and the range is refused; length
        // 2 is accepted.
        return length >= 0 && first >= 0 && first <= count && length <= count - first;
    }
};

// Pairs an array's data with a count limited by both the used records and the real length. An
// array of 16 with a used count of 20 gives 16; with a used count of 5 it gives 5, leaving out the
// spare records behind them.
template <class T>
Records<T> RecordsOf(scripting::Array* array, std::int32_t used)
{
    Records<T> r;
    // Must come before the cast to size_t below: a negative used count would turn into a huge
    // unsigned value there and the minimum would become the whole array length.
    if (array == nullptr || used <= 0)
        return r;
    const std::size_t length = scripting::ArrayLength(array);
    r.data = scripting::ArrayData<T>(array);
    r.count = static_cast<std::int32_t>(std::min<std::size_t>(length, static_cast<std::size_t>(used)));
    return r;
}

// What a query reads: the transform, the point on its plane and the records.
struct Query
{
    RazezAraruz::Transform* transform = nullptr;
    // The transform's local-to-world matrix, read once: a query maps four corners per character.
    RazezAraruz::Matrix4x4 localToWorld{};
    // World position where the pointer meets the text's plane. The hit tests compare it with
    // corners mapped through localToWorld, so both sides must stay in world space.
    Vector3 point{};
    // These hold raw pointers into the text's own arrays. Each public call fills a Query of its
    // own on the stack, and none is kept from one call to the next.
    Records<TMP_CharacterInfo> characters;
    Records<TMP_LineInfo> lines;
    Records<TMP_WordInfo> words;
    Records<TMP_LinkInfo> links;

    // Maps a point from the text's local space to world space, translation included, which makes
    // it right for positions but not for directions or lengths.
    Vector3 World(Vector3 local) const { return localToWorld.MultiplyPoint3x4(local); }
};

// Fills q for one query. On false, q may be only partly filled and must not be used; on true, the
// record sets may still be empty, so callers go by their counts or Holds. The dead-object test
// comes first because the lines after it read through text.
bool Prepare(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera, Query& q)
{
    if (!RazezAraruz::Object::IsAlive(text) || text->m_TextInfo == nullptr)
        return false;
    q.transform = text->get_transform();
    if (q.transform == nullptr)
        return false;
    q.localToWorld = q.transform->get_localToWorldMatrix();
    TMP_TextTools::ScreenToPlanePoint(q.transform, Vector2{screenPoint.x, screenPoint.y}, camera, q.point);
    TMP_TextInfo* info = text->m_TextInfo;
    q.characters = RecordsOf<TMP_CharacterInfo>(info->characterInfo, info->characterCount);
    q.lines = RecordsOf<TMP_LineInfo>(info->lineInfo, info->lineCount);
    q.words = RecordsOf<TMP_WordInfo>(info->wordInfo, info->wordCount);
    q.links = RecordsOf<TMP_LinkInfo>(info->linkInfo, info->linkCount);
    return true;
}

// Every character record the array holds (words and links are read through these).
Records<TMP_CharacterInfo> AllCharacters(TMP_TextBase* text)
{
    // Reads m_TextInfo without a test, so it may run only after Prepare has answered true for the
    // same text. Unlike Query::characters, the result is bounded by the array length and not by
    // characterCount.
    TMP_TextInfo* info = text->m_TextInfo;
    if (info->characterInfo == nullptr)
        return {};
    return RecordsOf<TMP_CharacterInfo>(
        info->characterInfo, static_cast<std::int32_t>(scripting::ArrayLength(info->characterInfo)));
}

// Corners in order around the outline, starting at the bottom left. PointInQuad measures along bl
// to tl and tl to tr, and EdgeDistance pairs neighbours, so another order would break both.
struct Quad
{
    Vector3 bl, tl, tr, br;
};

// The four corners of a character's flat quad (z 0) in world space. The corners share their x and y,
// so each product of the matrix's first two columns is taken once and each corner sums two of them
// with the translation, in the order MultiplyPoint3x4 adds them (its z term is 0).
Quad CharacterQuad(const Query& q, const TMP_CharacterInfo& c)
{
    const RazezAraruz::Matrix4x4& m = q.localToWorld;
    // Two opposite corners are enough: the other two take their x from one and their y from the
    // other. The quad is therefore an upright rectangle in local space, whatever rotation the
    // matrix then gives it.
    const float x0 = c.bottomLeft.x;
    const float x1 = c.topRight.x;
    const float y0 = c.bottomLeft.y;
    const float y1 = c.topRight.y;
    const Vector3 left{m.m00 * x0, m.m10 * x0, m.m20 * x0};
    const Vector3 right{m.m00 * x1, m.m10 * x1, m.m20 * x1};
    const Vector3 bottom{m.m01 * y0, m.m11 * y0, m.m21 * y0};
    const Vector3 top{m.m01 * y1, m.m11 * y1, m.m21 * y1};
    auto corner = [&m](const Vector3& x, const Vector3& y) {
        return Vector3{x.x + y.x + m.m03, x.y + y.y + m.m13, x.z + y.z + m.m23};
    };
    return Quad{corner(left, bottom), corner(left, top), corner(right, top), corner(right, bottom)};
}

bool Contains(const Quad& quad, Vector3 point)
{
    return TMP_TextTools::PointInQuad(point, quad.bl, quad.tl, quad.tr, quad.br);
}

// Squared distance from the point to the nearest of the four edges. Squares keep the order of
// distances, so comparing them needs no square root, but the value must not be mixed with plain
// lengths. A point inside also gets a positive distance, which is why callers test Contains first.
float EdgeDistance(const Quad& quad, Vector3 point)
{
    const float d0 = TMP_TextTools::SquaredDistanceToSegment(quad.bl, quad.tl, point);
    const float d1 = TMP_TextTools::SquaredDistanceToSegment(quad.tl, quad.tr, point);
    const float d2 = TMP_TextTools::SquaredDistanceToSegment(quad.tr, quad.br, point);
    const float d3 = TMP_TextTools::SquaredDistanceToSegment(quad.br, quad.bl, point);
    // The argument order matters for a quad without width. Its top and bottom edges have zero
    // length, so d1 and d3 come from 0 / 0 and are NaN; std::min keeps its first argument when the
    // comparison fails, so d0 and d2 still decide.
    return std::min(std::min(d0, d1), std::min(d2, d3));
}

// The nearest-character scan over first .. end - 1; a containing quad answers at once.
std::int32_t ScanCharacters(const Query& q, std::int32_t first, std::int32_t end, bool visibleOnly,
                            std::int32_t fallback)
{
    float best = kInfinity;
    std::int32_t result = fallback;
    // Clamps the range at both ends, so line records that point outside the used characters cannot
    // cause a read beyond them. If the range is empty or visibleOnly filters out every character,
    // the fallback is returned.
    for (std::int32_t i = std::max(first, 0); i < end && i < q.characters.count; ++i)
    {
        const TMP_CharacterInfo& c = q.characters.data[i];
        if (visibleOnly && !c.isVisible)
            continue;
        const Quad quad = CharacterQuad(q, c);
        if (Contains(quad, q.point))
            return i;
        const float d = EdgeDistance(quad, q.point);
        // The strict comparison keeps the earlier character when two are equally near, for example
        // at the shared edge distance between neighbours.
        if (d < best)
        {
            best = d;
            result = i;
        }
    }
    return result;
}

// The world y of the line's top and bottom.
void LineExtent(const Query& q, const TMP_LineInfo& line, float& top, float& bottom)
{
    top = q.World(Vector3{0.0f, line.ascender, 0.0f}).y;
    bottom = q.World(Vector3{0.0f, line.descender, 0.0f}).y;
}

// Chooses the top and bottom of a run's quad. For a run with ascenders 8, 10 and 7,
// RunningExtremes puts both top corners at 10, while EndCharacters puts the left one at 8 and the
// right one at 7, so the top edge may slope.
enum class RunHeights
{
    RunningExtremes, // the maximum ascender and minimum descender since the run's start
    EndCharacters,   // the first character's for the left edge, the last's for the right
};

// Walks the runs of one word or link: characters first .. first + count - 1, one run per line.
// Each closed run goes to test(quad); it answers true to stop.
template <class Test>
bool WalkRuns(const Query& q, const Records<TMP_CharacterInfo>& characters, std::int32_t first,
              std::int32_t count, bool visibleOnly, RunHeights heights, std::int64_t pageShown, Test test)
{
    // Refuses a range that does not fit the records before any is read, so a stale or broken word
    // or link record yields no run instead of an invalid access.
    if (!characters.HoldsRange(first, count) || count <= 0)
        return false;
    bool open = false;
    std::int32_t runFirst = 0;
    float ascender = -kInfinity;
    float descender = kInfinity;
    // Ends the open run at character last, builds its quad in world space and returns the answer
    // of test. The x range goes from the first character's left to the last one's right, so gaps
    // between characters belong to the run.
    auto close = [&](std::int32_t last)
    {
        open = false;
        const TMP_CharacterInfo& f = characters.data[runFirst];
        const TMP_CharacterInfo& l = characters.data[last];
        float leftTop = f.ascender, leftBottom = f.descender, rightTop = l.ascender,
              rightBottom = l.descender;
        if (heights == RunHeights::RunningExtremes)
            leftTop = rightTop = ascender, leftBottom = rightBottom = descender;
        const Quad quad{q.World(Vector3{f.bottomLeft.x, leftBottom, 0.0f}),
                        q.World(Vector3{f.bottomLeft.x, leftTop, 0.0f}),
                        q.World(Vector3{l.topRight.x, rightTop, 0.0f}),
                        q.World(Vector3{l.topRight.x, rightBottom, 0.0f})};
        return test(quad);
    };
    for (std::int32_t j = 0; j < count; ++j)
    {
        const std::int32_t index = first + j;
        const TMP_CharacterInfo& c = characters.data[index];
        // Page numbers in the records count from 0 and pageShown from 1, so page 0 matches a
        // pageShown of 1. The sum is taken in 64 bits and cannot overflow.
        if (pageShown != kAllPages && static_cast<std::int64_t>(c.pageNumber) + 1 != pageShown)
            continue;
        // Comes before the test that opens the run, so characters skipped as invisible before the
        // first visible one also count towards the height.
        if (heights == RunHeights::RunningExtremes)
        {
            ascender = std::max(ascender, c.ascender);
            descender = std::min(descender, c.descender);
        }
        // With visibleOnly, a run waits for its first visible character. Once open it is not
        // closed by an invisible one; only a line change or the end of the range closes it.
        if (!open && (!visibleOnly || c.isVisible))
        {
            open = true;
            runFirst = index;
            if (count == 1)
                return close(index);
        }
        if (open && j == count - 1)
        {
            // Reading index + 1 in the branch below relies on this one taking the last character
            // first. Take characters 5 to 9 with a line change after 7: at index 7 the next line
            // number differs and the run 5 to 7 closes, index 8 opens a new run, and index 9
            // closes it here.
            if (close(index))
                return true;
        }
        else if (open && characters.data[index + 1].lineNumber != c.lineNumber)
        {
            if (close(index))
                return true;
            // The next run lies on another line and must not inherit this line's heights.
            ascender = -kInfinity;
            descender = kInfinity;
        }
    }
    return false;
}

// The page (from 1) whose characters the link queries read.
std::int64_t PageShownForLinks(TMP_TextBase* text)
{
    return text->m_OverflowMode == kOverflowPage ? text->m_Page : kAllPages;
}

// The first word or link whose run contains the point (nearest: or the one nearest to it).
template <class Range>
std::int32_t SearchRuns(const Query& q, const Records<TMP_CharacterInfo>& characters, std::int32_t count,
                        Range range, bool visibleOnly, RunHeights heights, std::int64_t pageShown,
                        bool nearest)
{
    // Shared by all records of the search, so the nearest run wins across words or links. A word
    // wrapped over two lines is measured once for each part, and either part can make it the
    // result.
    float best = kInfinity;
    std::int32_t result = nearest ? 0 : -1;
    for (std::int32_t k = 0; k < count; ++k)
    {
        std::int32_t first = 0;
        std::int32_t length = 0;
        range(k, first, length);
        bool hit = false;
        // The return value is not needed because the lambda reports through hit and result.
        // Returning true ends the walk of this record at once; returning false goes on to its next
        // run.
        WalkRuns(q, characters, first, length, visibleOnly, heights, pageShown,
                 [&](const Quad& quad)
                 {
                     if (Contains(quad, q.point))
                     {
                         hit = true;
                         return true;
                     }
                     if (nearest)
                     {
                         const float d = EdgeDistance(quad, q.point);
                         if (d < best)
                         {
                             best = d;
                             result = k;
                         }
                     }
                     return false;
                 });
        if (hit)
            return k;
    }
    return result;
}

// Words (visible characters, every page) or links (every character, the shown page only).
enum class RunRecords
{
    Words,
    Links,
};

// Joins the four word and link queries: kind selects the records, their index fields, the
// visibility filter and the page filter. Without a usable text the answer is 0 for the nearest
// queries and -1 for the others, the same values SearchRuns starts from.
std::int32_t SearchRecords(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera,
                           RunRecords kind, RunHeights heights, bool nearest)
{
    Query q;
    if (!Prepare(text, screenPoint, camera, q))
        return nearest ? 0 : -1;
    const bool words = kind == RunRecords::Words;
    return SearchRuns(
        q, AllCharacters(text), words ? q.words.count : q.links.count,
        [&](std::int32_t k, std::int32_t& first, std::int32_t& length)
        {
            first = words ? q.words.data[k].firstCharacterIndex : q.links.data[k].linkTextFirstCharacterIndex;
            length = words ? q.words.data[k].characterCount : q.links.data[k].linkTextLength;
        },
        words, heights, words ? kAllPages : PageShownForLinks(text), nearest);
}

// Where the point lies across character i: below 0.5 left of its middle (NaN when the quad has no
// width, read as the right side).
float AcrossCharacter(const Query& q, std::int32_t i)
{
    if (!q.characters.Holds(i))
        return std::numeric_limits<float>::quiet_NaN();
    const TMP_CharacterInfo& c = q.characters.data[i];
    const Vector3 bl = q.World(c.bottomLeft);
    const Vector3 tr = q.World(c.topRight);
    // A fraction of the character's width, measured on world x. With corners at x 10 and 14, a
    // point at 11 gives 0.25 and counts as left; a point at 13 gives 0.75 and counts as right.
    return (q.point.x - bl.x) / (tr.x - bl.x);
}
} // namespace

namespace TMP_TextTools
{
bool ScreenToPlanePoint(RazezAraruz::Transform* transform, Vector2 screenPoint, RazezAraruz::Camera* camera,
                        Vector3& worldPoint)
{
    // Set before any test, so each false return leaves the zero vector and not the caller's old
    // value.
    worldPoint = Vector3{0.0f, 0.0f, 0.0f};
    if (!RazezAraruz::Object::IsAlive(transform))
        return false;
    RazezAraruz::Ray ray{};
    if (RazezAraruz::Object::IsAlive(camera))
        ray = camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0.0f});
    else
        ray.Construct(Vector3{screenPoint.x, screenPoint.y, kRayStartWithoutCamera},
                      Vector3{0.0f, 0.0f, 1.0f});
    // The plane goes through the transform's position and faces along its local negative z.
    // Without a camera the screen coordinates serve directly as world x and y: for an unrotated
    // text at z 0, the ray starting at z -100 hits at distance 100 and the result is (x, y, 0).
    RazezAraruz::Plane plane{};
    plane.Construct(transform->get_rotation() * Vector3{0.0f, 0.0f, -1.0f}, transform->get_position());
    float enter = 0.0f;
    if (!plane.Raycast(ray, enter))
        return false;
    const Vector3 hit = ray.GetPoint(enter);
    // A ray almost parallel to the plane can give a distance that overflows. Such a hit is refused
    // here so that no infinity or NaN gets into the comparisons of the hit tests.
    if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z))
        return false;
    worldPoint = hit;
    return true;
}

// Projects the point on two edges that meet at b and checks that each projection falls within its
// edge, borders included. For a (0,0), b (0,2), c (3,2) and the point (1,1), the products are 2
// within 0 to 4 and 3 within 0 to 9, so it is inside. This is exact for rectangles; the fourth
// corner is taken as implied by the other three.
bool PointInQuad(Vector3 m, Vector3 a, Vector3 b, Vector3 c, Vector3 /*d*/)
{
    const Vector3 ab = b - a;
    const Vector3 am = m - a;
    const Vector3 bc = c - b;
    const Vector3 bm = m - b;
    const float abam = Dot(ab, am);
    const float bcbm = Dot(bc, bm);
    return 0.0f <= abam && abam <= Dot(ab, ab) && 0.0f <= bcbm && bcbm <= Dot(bc, bc);
}

float SquaredDistanceToSegment(Vector3 a, Vector3 b, Vector3 point)
{
    const Vector3 n = b - a;
    const Vector3 pa = a - point;
    const float c = Dot(n, pa);
    // A positive product means the point lies before a, so a is the nearest place on the segment.
    // The test after it does the same for b, and the rest projects on the inside.
    if (c > 0.0f)
        return Dot(pa, pa);
    const Vector3 bp = point - b;
    if (Dot(n, bp) > 0.0f)
        return Dot(bp, bp);
    // Removes from pa its part along the segment, leaving the perpendicular. For a (0,0), b (10,0)
    // and the point (3,4), c is -30 and the squared length 100, so e is (-3,-4) + (3,0) = (0,-4)
    // and the result is 16.
    const Vector3 e = pa - n * (c / Dot(n, n));
    return Dot(e, e);
}

bool SegmentPlaneIntersection(TMP_LineSegment segment, Vector3 planePoint, Vector3 planeNormal,
                              Vector3& point)
{
    point = Vector3{0.0f, 0.0f, 0.0f};
    const Vector3 u = segment.end - segment.start;
    const Vector3 w = segment.start - planePoint;
    const float d = Dot(planeNormal, u);
    const float n = -Dot(planeNormal, w);
    // A segment parallel to the plane would divide by nearly zero. It has no single crossing, so
    // the answer only tells whether its start lies exactly in the plane, and point stays zero.
    if (std::fabs(d) < RazezAraruz::Mathf::Epsilon)
        return n == 0.0f;
    // The crossing as a fraction of the segment, with 0 and 1 as its ends. From z -1 to z 3
    // against the plane z 0 with normal (0,0,1), d is 4 and n is 1, so s is 0.25 and the crossing
    // is at z 0.
    const float s = n / d;
    if (s < 0.0f || s > 1.0f)
        return false;
    point = segment.start + u * s;
    return true;
}

bool IsPointInRectTransform(RazezAraruz::RectTransform* rectTransform, Vector3 screenPoint,
                            RazezAraruz::Camera* camera)
{
    if (!RazezAraruz::Object::IsAlive(rectTransform))
        return false;
    Vector3 point{};
    ScreenToPlanePoint(rectTransform, Vector2{screenPoint.x, screenPoint.y}, camera, point);
    // The corners' scratch is a managed array of the call's own: the collector cannot see a native
    // static holding one.
    scripting::Array* rectWorldCorners =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<Vector3>(), 4);
    rectTransform->GetWorldCorners(rectWorldCorners);
    const Vector3* corners = scripting::ArrayData<Vector3>(rectWorldCorners);
    // Relies on GetWorldCorners filling the four corners in order around the rectangle, so that
    // the first three span its two directions.
    return PointInQuad(point, corners[0], corners[1], corners[2], corners[3]);
}

std::int32_t IntersectingCharacter(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera,
                                   bool visibleOnly)
{
    Query q;
    if (!Prepare(text, screenPoint, camera, q))
        return -1;
    // Takes the first hit in text order, so where quads overlap the lower index wins.
    for (std::int32_t i = 0; i < q.characters.count; ++i)
    {
        const TMP_CharacterInfo& c = q.characters.data[i];
        if (visibleOnly && !c.isVisible)
            continue;
        if (Contains(CharacterQuad(q, c), q.point))
            return i;
    }
    return -1;
}

std::int32_t NearestCharacter(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera,
                              bool visibleOnly)
{
    Query q;
    if (!Prepare(text, screenPoint, camera, q))
        return 0;
    return ScanCharacters(q, 0, q.characters.count, visibleOnly, 0);
}

std::int32_t NearestCharacterOnLine(TMP_TextBase* text, Vector3 screenPoint, std::int32_t line,
                                    RazezAraruz::Camera* camera, bool visibleOnly)
{
    Query q;
    // Holds rejects a negative line and one past the used lines before its record is read.
    if (!Prepare(text, screenPoint, camera, q) || !q.lines.Holds(line))
        return -1;
    const TMP_LineInfo& record = q.lines.data[line];
    return ScanCharacters(q, record.firstCharacterIndex, record.lastCharacterIndex, visibleOnly,
                          record.lastCharacterIndex);
}

std::int32_t IntersectingLine(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera)
{
    Query q;
    if (!Prepare(text, screenPoint, camera, q))
        return -1;
    for (std::int32_t i = 0; i < q.lines.count; ++i)
    {
        float top = 0.0f;
        float bottom = 0.0f;
        LineExtent(q, q.lines.data[i], top, bottom);
        // Both bounds are strict, so a point exactly on a line's top or bottom is not in that
        // line.
        if (bottom < q.point.y && q.point.y < top)
            return i;
    }
    return -1;
}

std::int32_t NearestLine(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera)
{
    Query q;
    if (!Prepare(text, screenPoint, camera, q))
        return -1;
    float best = kInfinity;
    std::int32_t result = -1;
    for (std::int32_t i = 0; i < q.lines.count; ++i)
    {
        float top = 0.0f;
        float bottom = 0.0f;
        LineExtent(q, q.lines.data[i], top, bottom);
        if (bottom < q.point.y && q.point.y < top)
            return i;
        const float d = std::min(std::fabs(top - q.point.y), std::fabs(bottom - q.point.y));
        // The result < 0 part accepts the first line whatever its distance, so a text with lines
        // always gets an answer. After that a tie keeps the upper entry in the records, the one
        // with the lower index.
        if (result < 0 || d < best)
        {
            best = d;
            result = i;
        }
    }
    return result;
}

std::int32_t IntersectingWord(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera)
{
    return SearchRecords(text, screenPoint, camera, RunRecords::Words, RunHeights::RunningExtremes, false);
}

std::int32_t NearestWord(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera)
{
    return SearchRecords(text, screenPoint, camera, RunRecords::Words, RunHeights::EndCharacters, true);
}

std::int32_t IntersectingLink(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera)
{
    return SearchRecords(text, screenPoint, camera, RunRecords::Links, RunHeights::EndCharacters, false);
}

std::int32_t NearestLink(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera)
{
    return SearchRecords(text, screenPoint, camera, RunRecords::Links, RunHeights::EndCharacters, true);
}

std::int32_t CursorIndexAt(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera)
{
    const std::int32_t i = NearestCharacter(text, screenPoint, camera, false);
    Query q;
    // Without characters the cursor can only stand at 0.
    if (!Prepare(text, screenPoint, camera, q) || q.characters.count == 0)
        return 0;
    // A cursor index names a gap between characters: i is the gap before character i and i + 1 the
    // one after it. The right half of the last character thus gives the character count, one past
    // the last record.
    return AcrossCharacter(q, i) < 0.5f ? i : i + 1;
}

// Finds the line first and then searches only there, so the result stays on the line nearest in
// height even if a character of another line is closer. It returns the character itself and
// reports the half through side, instead of adding 1 as the other overload does.
std::int32_t CursorIndexAt(TMP_TextBase* text, Vector3 screenPoint, RazezAraruz::Camera* camera,
                           TMP_CaretSide& side)
{
    side = TMP_CaretSide::Left;
    const std::int32_t line = NearestLine(text, screenPoint, camera);
    Query q;
    if (line < 0 || !Prepare(text, screenPoint, camera, q) || !q.lines.Holds(line))
        return 0;
    const std::int32_t i = NearestCharacterOnLine(text, screenPoint, line, camera, false);
    // On a line with a single character the caret stays on its left side, wherever the point lies
    // across it.
    if (q.lines.data[line].characterCount == 1)
        return i;
    side = AcrossCharacter(q, i) < 0.5f ? TMP_CaretSide::Left : TMP_CaretSide::Right;
    return i;
}
} // namespace TMP_TextTools
} // namespace TextMesh
