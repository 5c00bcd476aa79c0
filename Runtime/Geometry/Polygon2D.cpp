/*
 * Builds and edits the path list of a 2D polygon from point arrays, sprites, regular primitives or
 * a default box. Changes to the number of paths go through Polygon2DResizePaths, except that a
 * rebuild from a sprite or a primitive empties the list first. Functions that take a path or
 * points allow for that data lying inside the polygon being changed, by copying it out or by
 * returning early on self-assignment. The bool functions report a failed allocation as false,
 * while the sprite and primitive builders return nothing.
 */
#include "Runtime/Geometry/Polygon2D.h"

#include <cmath>
#include <cstring>

#include "Runtime/Geometry/SpriteShapeSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// Line reported with the out-of-bounds set-path error.
constexpr int kSetPathErrorLine = 27;
constexpr float kTwoPi = 6.2831855f;

// Tests the bit pattern: infinity and NaN are the floats whose eight exponent bits are all ones.
// For example 1.0f is 0x3F800000, which masks to itself and counts as finite. An integer test also
// holds when the compiler is told to assume finite arithmetic.
bool IsNonFinite(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u;
}

void CopyPaths(Polygon2D& polygon, const SpritePathList& source)
{
    if (!Polygon2DSetPathCount(polygon, source.size()))
        return;
    for (size_t i = 0; i < source.size(); ++i)
        DynamicArrayAssign8(polygon.GetPath(i), source[i]);
}
} // namespace

void DynamicArrayClear(Polygon2DPath& path)
{
    path.clear();
}

bool DynamicArrayAssign8(Polygon2DPath& destination, const Polygon2DPath& source)
{
    if (&destination == &source)
        return true;
    return destination.assign(source.begin(), source.end());
}

void NestedDynamicArrayFree(dynamic_array<Polygon2DPath>& paths)
{
    paths.clear();
}

bool DynamicArrayPushBackPoint(Polygon2DPath& path, const Vector2f& point)
{
    return path.push_back(point);
}

// With capacity 4 and exact false, a count of 5 reserves 8 and a count of 9 reserves 9. Shrinking
// returns before the template is read. A failure part way through growing leaves the paths
// appended so far in the list.
bool Polygon2DResizePaths(Polygon2D& polygon, size_t count, const Polygon2DPath& templatePath, bool exact)
{
    dynamic_array<Polygon2DPath>& paths = polygon.GetPaths();
    if (count <= paths.size())
        return paths.resize(count);
    // Growing relocates the paths: a template that is one of them is copied out first.
    if (&templatePath >= paths.begin() && &templatePath < paths.end())
    {
        // The copy lives outside the list, so the nested call skips this branch and the recursion
        // ends after one level.
        const Polygon2DPath copy(templatePath);
        return Polygon2DResizePaths(polygon, count, copy, exact);
    }
    if (count > paths.capacity())
    {
        const size_t doubled = paths.capacity() * 2;
        if (!paths.reserve(exact || count >= doubled ? count : doubled))
            return false;
    }
    while (paths.size() < count)
    {
        Polygon2DPath* path = paths.emplace_back(polygon.GetLabel());
        if (path == nullptr || !DynamicArrayAssign8(*path, templatePath))
            return false;
    }
    return true;
}

bool Polygon2DSetPathCount(Polygon2D& polygon, size_t count)
{
    const Polygon2DPath empty(polygon.GetLabel());
    return Polygon2DResizePaths(polygon, count, empty, true);
}

bool Polygon2DSetPath(Polygon2D& polygon, int index, const Polygon2DPath& source)
{
    if (index == 0 && polygon.GetPathCount() == 0)
    {
        const Polygon2DPath empty(polygon.GetLabel());
        if (!Polygon2DResizePaths(polygon, 1, empty, true))
            return false;
    }
    if (index < 0 || static_cast<size_t>(index) >= polygon.GetPathCount())
    {
        LogEntry entry;
        entry.message = "Failed setting path. Index is out of bounds.";
        entry.line = kSetPathErrorLine;
        entry.mode = kLogModeError;
        DispatchLogEntry(entry);
        return false;
    }
    Polygon2DPath& target = polygon.GetPath(static_cast<size_t>(index));
    if (&target == &source)
        return true;
    // Without the self-assignment return above, clearing the target would also empty the source.
    DynamicArrayClear(target);
    target = Polygon2DPath(polygon.GetLabel());
    return DynamicArrayAssign8(target, source);
}

bool Polygon2DSetPoints(Polygon2D& polygon, const Vector2f* points, size_t count)
{
    if (points == nullptr && count != 0)
    {
        ErrorString("Polygon2D: null points with a non-zero count");
        return false;
    }
    // The points may lie in one of our own paths: copy them out before the paths change.
    Polygon2DPath copy(polygon.GetLabel());
    if (count != 0 && !copy.assign(points, points + count))
        return false;
    // The copy is complete before the list changes, so a failed copy leaves the polygon as it was.
    if (!Polygon2DSetPathCount(polygon, 1))
        return false;
    // Swapping avoids a second copy of the points; the path's old contents go away with the local.
    polygon.GetPath(0).swap(copy);
    return true;
}

void Polygon2DSetFromSprite(Polygon2D& polygon, const SpriteShapeSource& sprite, const Vector2f& offset,
                            const SpriteOutlineParameters& parameters)
{
    NestedDynamicArrayFree(polygon.GetPaths());
    const SpritePathList& shape = sprite.GetPhysicsShape();
    if (!shape.empty())
    {
        CopyPaths(polygon, shape);
    }
    else
    {
        SpritePathList outline(polygon.GetLabel());
        sprite.SpriteGenerateOutline(parameters, outline);
        CopyPaths(polygon, outline);
    }
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Polygon2DPath& path : polygon.GetPaths())
        for (Vector2f& p : path)
            p = p + offset;
}

void Polygon2DCreatePrimitive(Polygon2D& polygon, int sides, const Vector2f& scale, const Vector2f& offset)
{
    NestedDynamicArrayFree(polygon.GetPaths());
    // The path is created before sides is checked, so a refused request still ends with one empty
    // path.
    if (!Polygon2DSetPathCount(polygon, 1) || sides < 1)
        return;
    if (sides > kPolygon2DMaxPrimitiveSides)
    {
        ErrorStringMsg("Polygon2D: a primitive of %d sides exceeds the limit of %d", sides,
                       kPolygon2DMaxPrimitiveSides);
        return;
    }
    Polygon2DPath& path = polygon.GetPath(0);
    if (!path.resize(static_cast<size_t>(sides)))
        return;
    const float step = kTwoPi / static_cast<float>(sides);
    float angle = 0.0f;
    for (int i = 0; i < sides; ++i)
    {
        // For 4 sides, unit scale and no offset the points are (0, 1), (-1, 0), (0, -1) and (1,
        // 0), up to rounding.
        path[static_cast<size_t>(i)] =
            Vector2f(offset.x - scale.x * std::sin(angle), offset.y + scale.y * std::cos(angle));
        angle += step;
    }
}

// A square of side 2 around the origin, listed counter-clockwise from the lower left.
void Polygon2DSetDefaultBox(Polygon2D& polygon)
{
    const Vector2f box[4] = {Vector2f(-1.0f, -1.0f), Vector2f(1.0f, -1.0f), Vector2f(1.0f, 1.0f),
                             Vector2f(-1.0f, 1.0f)};
    Polygon2DSetPoints(polygon, box, 4);
}

void Polygon2DSanitize(Polygon2D& polygon)
{
    for (Polygon2DPath& path : polygon.GetPaths())
        for (Vector2f& p : path)
            if (IsNonFinite(p.x) || IsNonFinite(p.y))
                p = Vector2f(0.0f, 0.0f);
}
