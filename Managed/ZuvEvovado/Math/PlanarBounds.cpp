/*
 * Builds an axis-aligned box by scanning points for their smallest and largest coordinates, then
 * answers containment, overlap and segment queries from the centre, size and half size. A scan
 * starts the box at its first point, grows it with the rest and must end with Finish, which alone
 * turns the running minimum and maximum into the values the queries read. A box made from a centre
 * and a size leaves that minimum and maximum at zero.
 */
#include "Managed/ZuvEvovado/Math/PlanarBounds.h"

#include <cmath>

#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/NumberFormat.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Vector2;

constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";

// The position is signed and 64 bits wide, so a negative index is still recognisable and is
// rejected before the cast to an unsigned size.
template <class T>
const T& At(std::span<const T> values, std::int64_t position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= values.size())
        RaiseIndexError(kIndexMessage);
    return values[static_cast<std::size_t>(position)];
}

Vector2 Flat(RazezAraruz::Vector3 v)
{
    return Vector2{v.x, v.y};
}

std::string PairText(Vector2 v)
{
    std::string x;
    std::string y;
    scripting::FormatSingle(v.x, "", x);
    scripting::FormatSingle(v.y, "", y);
    return "(" + x + ", " + y + ")";
}
} // namespace

PlanarBounds::PlanarBounds(Vector2 center, Vector2 size) : m_Center(center)
{
    set_size(size);
}

PlanarBounds::PlanarBounds(std::span<const Vector2> points)
{
    SetWithPoints(points);
}

PlanarBounds::PlanarBounds(std::span<const Vector2> points, std::span<const std::int32_t> indexes)
{
    SetWithPoints(points, indexes);
}

PlanarBounds::PlanarBounds(std::span<const Vector2> points, std::span<const MeshEdge> edges)
{
    // Without points the edges are not looked at, so their indexes raise nothing and the box stays
    // zero.
    if (points.empty() || edges.empty())
        return;
    bool first = true;
    for (const MeshEdge& edge : edges)
    {
        Include(At(points, edge.first), first);
        // Passes false even for the first edge, whose other end has just started the box.
        Include(At(points, edge.second), false);
        first = false;
    }
    Finish();
}

PlanarBounds::PlanarBounds(std::span<const RazezAraruz::Vector3> points, std::span<const MeshEdge> edges)
{
    if (points.empty() || edges.empty())
        return;
    bool first = true;
    for (const MeshEdge& edge : edges)
    {
        Include(Flat(At(points, edge.first)), first);
        Include(Flat(At(points, edge.second)), false);
        first = false;
    }
    Finish();
}

PlanarBounds::PlanarBounds(std::span<const Vector2> points, std::int32_t count)
{
    // A count below 1 gives the zero box here, whereas Center takes it to mean all points.
    if (points.empty() || count < 1)
        return;
    for (std::int32_t i = 0; i < count; ++i)
        Include(At(points, i), i == 0);
    Finish();
}

void PlanarBounds::SetWithPoints(std::span<const Vector2> points)
{
    *this = PlanarBounds();
    for (std::size_t i = 0; i < points.size(); ++i)
        Include(points[i], i == 0);
    if (!points.empty())
        Finish();
}

void PlanarBounds::SetWithPoints(std::span<const Vector2> points, std::span<const std::int32_t> indexes)
{
    *this = PlanarBounds();
    if (points.empty() || indexes.empty())
        return;
    for (std::size_t i = 0; i < indexes.size(); ++i)
        Include(At(points, indexes[i]), i == 0);
    Finish();
}

void PlanarBounds::set_size(Vector2 size)
{
    // Size and extents change together, about an unchanged centre.
    m_Size = size;
    m_Extents = size * 0.5f;
}

void PlanarBounds::Include(Vector2 point, bool first)
{
    if (first)
    {
        m_Min = point;
        m_Max = point;
        return;
    }
    // A NaN coordinate compares false: after the first point it is ignored, but in the first point
    // it stays.
    m_Min = Vector2{point.x < m_Min.x ? point.x : m_Min.x, point.y < m_Min.y ? point.y : m_Min.y};
    m_Max = Vector2{point.x > m_Max.x ? point.x : m_Max.x, point.y > m_Max.y ? point.y : m_Max.y};
}

void PlanarBounds::Finish()
{
    // Points (1, 2) and (5, 4) give centre (3, 3), size (4, 2) and extents (2, 1).
    m_Center = (m_Min + m_Max) * 0.5f;
    set_size(m_Max - m_Min);
}

std::array<Vector2, 4> PlanarBounds::GetCorners() const
{
    const float cx = m_Center.x, cy = m_Center.y, ex = m_Extents.x, ey = m_Extents.y;
    return {Vector2{cx - ex, cy + ey}, Vector2{cx + ex, cy + ey}, Vector2{cx - ex, cy - ey},
            Vector2{cx + ex, cy - ey}};
}

bool PlanarBounds::ContainsPoint(float x, float y) const
{
    return x >= m_Center.x - m_Extents.x && x <= m_Center.x + m_Extents.x && y >= m_Center.y - m_Extents.y &&
           y <= m_Center.y + m_Extents.y;
}

bool PlanarBounds::IntersectsSegment(Vector2 a, Vector2 b) const
{
    // A segment wholly inside crosses no side, so the side tests below would miss it.
    if (ContainsPoint(a) || ContainsPoint(b))
        return true;
    const std::array<Vector2, 4> c = GetCorners();
    // Corners come row by row, so the outline runs 0, 1, 3, 2; going from 1 to 2 would cut across
    // the box.
    return GeometryMath::LineSegmentsIntersect(c[0], c[1], a, b) ||
           GeometryMath::LineSegmentsIntersect(c[1], c[3], a, b) ||
           GeometryMath::LineSegmentsIntersect(c[3], c[2], a, b) ||
           GeometryMath::LineSegmentsIntersect(c[2], c[0], a, b);
}

bool PlanarBounds::Intersects(const PlanarBounds& other) const
{
    // Twice the centre distance against the summed sizes: two boxes of width 2 with centres 2
    // apart give 4 < 4, so touching is no overlap.
    return std::fabs(m_Center.x - other.m_Center.x) * 2.0f < m_Size.x + other.m_Size.x &&
           std::fabs(m_Center.y - other.m_Center.y) * 2.0f < m_Size.y + other.m_Size.y;
}

bool PlanarBounds::Intersects(const RazezAraruz::Rect& rect) const
{
    const Vector2 center{rect.m_XMin + rect.m_Width * 0.5f, rect.m_YMin + rect.m_Height * 0.5f};
    return Intersects(PlanarBounds(center, Vector2{rect.m_Width, rect.m_Height}));
}

Vector2 PlanarBounds::Center(std::span<const Vector2> points, std::int32_t count)
{
    const std::int32_t n = count < 1 ? static_cast<std::int32_t>(points.size()) : count;
    PlanarBounds box;
    // The "i == 0" term forces one pass on an empty list, so At raises instead of a zero centre
    // being returned.
    for (std::int32_t i = 0; i < n || i == 0; ++i)
        box.Include(At(points, i), i == 0);
    box.Finish();
    return box.m_Center;
}

Vector2 PlanarBounds::Center(std::span<const Vector2> points, std::span<const std::int32_t> indexes)
{
    PlanarBounds box;
    // As above, an empty index list raises on the first pass.
    for (std::size_t i = 0; i < indexes.size() || i == 0; ++i)
        box.Include(At(points, At(indexes, static_cast<std::int64_t>(i))), i == 0);
    box.Finish();
    return box.m_Center;
}

std::string PlanarBounds::ToText() const
{
    return "[center: " + PairText(m_Center) + ", size: " + PairText(m_Size) + "]";
}
} // namespace ZuvEvovado
