#pragma once
// Polygon2D: the engine's 2D polygon value, a list of closed paths (the last point joins the first),
// each a dynamic_array of points. The polygon owns its paths; every path it creates takes the
// polygon's label. A value type: not thread-safe, used by the thread that owns it.

#include <cstddef>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

class SpriteShapeSource;
struct SpriteOutlineParameters;

using Polygon2DPath = dynamic_array<Vector2f>;

// Primitives with more sides are refused (error logged, one empty path).
inline constexpr int kPolygon2DMaxPrimitiveSides = 1 << 20;

class Polygon2D
{
public:
    explicit Polygon2D(MemLabelId label = kMemDefault) : m_Paths(label), m_Label(label) {}

    size_t GetPathCount() const { return m_Paths.size(); }
    const Polygon2DPath& GetPath(size_t index) const { return m_Paths[index]; }
    Polygon2DPath& GetPath(size_t index) { return m_Paths[index]; }
    MemLabelId GetLabel() const { return m_Label; }
    dynamic_array<Polygon2DPath>& GetPaths() { return m_Paths; }
    const dynamic_array<Polygon2DPath>& GetPaths() const { return m_Paths; }

private:
    dynamic_array<Polygon2DPath> m_Paths;
    MemLabelId m_Label;
};

// Resizes the path list; new paths are empty with the polygon's label. Growing sets the capacity to
// exactly count. False (error logged) when the list cannot grow.
bool Polygon2DSetPathCount(Polygon2D& polygon, size_t count);
// Growing copies the template into each new slot; the capacity becomes count when exact or when count
// is at least twice the capacity, else twice the capacity.
bool Polygon2DResizePaths(Polygon2D& polygon, size_t count, const Polygon2DPath& templatePath, bool exact);
// Index 0 on an empty polygon first creates the path. An index out of range logs "Failed setting
// path. Index is out of bounds." and changes nothing (false).
bool Polygon2DSetPath(Polygon2D& polygon, int index, const Polygon2DPath& source);
// Makes the polygon one path holding a copy of the points (null with count 0 gives one empty path).
bool Polygon2DSetPoints(Polygon2D& polygon, const Vector2f* points, size_t count);
void Polygon2DSetFromSprite(Polygon2D& polygon, const SpriteShapeSource& sprite, const Vector2f& offset,
                            const SpriteOutlineParameters& parameters);
// A regular polygon of `sides` points inscribed in the ellipse of radii scale around offset, the first
// point straight above the offset, turning toward -x. sides < 1 leaves one empty path.
void Polygon2DCreatePrimitive(Polygon2D& polygon, int sides, const Vector2f& scale, const Vector2f& offset);
void Polygon2DSetDefaultBox(Polygon2D& polygon);
// Every point with an infinite or NaN coordinate becomes (0, 0).
void Polygon2DSanitize(Polygon2D& polygon);

// Path helpers.
bool DynamicArrayAssign8(Polygon2DPath& destination, const Polygon2DPath& source);
void NestedDynamicArrayFree(dynamic_array<Polygon2DPath>& paths);
void DynamicArrayClear(Polygon2DPath& path);
bool DynamicArrayPushBackPoint(Polygon2DPath& path, const Vector2f& point);
