#pragma once
// PlanarBounds: an axis-aligned box in a plane (UV islands, projected vertex sets, edges drawn on
// screen) with containment and overlap tests. `extents` is always half of `size`. A box built
// from points is the tightest box around them; from no points it is all zero. Containment is
// border inclusive; two boxes that only touch do not intersect.
//
// An index naming no point, or a count past the array, raises IndexOutOfRangeException.
// Text form: "[center: (x, y), size: (x, y)]".
//
// Values are copied; any thread may use them.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/ZuvEvovado/Records/MeshEdge.h"

namespace ZuvEvovado
{
class PlanarBounds
{
public:
    PlanarBounds() = default;
    PlanarBounds(RazezAraruz::Vector2 center, RazezAraruz::Vector2 size);
    explicit PlanarBounds(std::span<const RazezAraruz::Vector2> points);
    PlanarBounds(std::span<const RazezAraruz::Vector2> points, std::span<const std::int32_t> indexes);
    // Around both ends of every edge.
    PlanarBounds(std::span<const RazezAraruz::Vector2> points, std::span<const MeshEdge> edges);
    PlanarBounds(std::span<const RazezAraruz::Vector3> points, std::span<const MeshEdge> edges);
    // Around the first `count` points.
    PlanarBounds(std::span<const RazezAraruz::Vector2> points, std::int32_t count);

    void SetWithPoints(std::span<const RazezAraruz::Vector2> points);
    void SetWithPoints(std::span<const RazezAraruz::Vector2> points, std::span<const std::int32_t> indexes);

    RazezAraruz::Vector2 center() const { return m_Center; }
    RazezAraruz::Vector2 size() const { return m_Size; }
    void set_size(RazezAraruz::Vector2 size);
    RazezAraruz::Vector2 extents() const { return m_Extents; }

    // (left, top), (right, top), (left, bottom), (right, bottom).
    std::array<RazezAraruz::Vector2, 4> GetCorners() const;
    bool ContainsPoint(float x, float y) const;
    bool ContainsPoint(RazezAraruz::Vector2 point) const { return ContainsPoint(point.x, point.y); }
    bool IntersectsSegment(RazezAraruz::Vector2 a, RazezAraruz::Vector2 b) const;
    bool Intersects(const PlanarBounds& other) const;
    bool Intersects(const RazezAraruz::Rect& rect) const;

    // The centre of the box around the first `count` points (all of them when count < 1).
    static RazezAraruz::Vector2 Center(std::span<const RazezAraruz::Vector2> points, std::int32_t count);
    static RazezAraruz::Vector2 Center(std::span<const RazezAraruz::Vector2> points,
                                       std::span<const std::int32_t> indexes);

    std::string ToText() const;

private:
    // Starts the box at the point, then grows it.
    void Include(RazezAraruz::Vector2 point, bool first);
    void Finish();

    RazezAraruz::Vector2 m_Center{0.0f, 0.0f};
    RazezAraruz::Vector2 m_Size{0.0f, 0.0f};
    RazezAraruz::Vector2 m_Extents{0.0f, 0.0f};
    RazezAraruz::Vector2 m_Min{0.0f, 0.0f};
    RazezAraruz::Vector2 m_Max{0.0f, 0.0f};
};
} // namespace ZuvEvovado
