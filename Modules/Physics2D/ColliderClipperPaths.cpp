/*
 * Carries float outlines through the clipping library's integer unions and back. ToClipperPaths
 * maps points through a matrix and appends them as integers, one of the two unions merges such
 * paths, and FromClipperPaths scales the result back to floats. The coordinate limit is applied on
 * the way to integers and again on the way into the library, because a union also takes paths that
 * did not come from ToClipperPaths. Both unions empty their output before reading the input, so
 * the output must not be one of the input sets.
 */
#include "Modules/Physics2D/ColliderClipperPaths.h"

#include <cmath>

#include <polyclipping/clipper.hpp>

namespace
{
// Times kColliderIntegerScale this equals kColliderIntegerReach (1e6 * 1e7 = 1e13); change the
// three together, or points accepted here get cut off by WithinReach.
constexpr float kMaximumCoordinate = 1000000.0f;

bool WithinReach(const ColliderIntPoint2D& p)
{
    return p.x >= -kColliderIntegerReach && p.x <= kColliderIntegerReach && p.y >= -kColliderIntegerReach &&
           p.y <= kColliderIntegerReach;
}

// Each path up to its first point beyond the reach.
ClipperLib::Path ToLibrary(const ColliderIntPath2D& path)
{
    ClipperLib::Path out;
    out.reserve(path.size());
    for (const ColliderIntPoint2D& p : path)
    {
        // The cut can leave fewer than three points; the unions then skip the path.
        if (!WithinReach(p))
            break;
        out.emplace_back(p.x, p.y);
    }
    return out;
}

ClipperLib::Paths ToLibrary(const ColliderIntPaths2D& paths)
{
    ClipperLib::Paths out(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        out[i] = ToLibrary(paths[i]);
    return out;
}

ColliderIntPaths2D FromLibrary(const ClipperLib::Paths& paths)
{
    ColliderIntPaths2D out;
    out.reserve(paths.size());
    for (const ClipperLib::Path& path : paths)
    {
        // Cleaning can reduce a path to nothing, so the result may hold fewer paths than the
        // library returned.
        if (path.empty())
            continue;
        ColliderIntPath2D converted;
        converted.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path)
            converted.push_back({p.X, p.Y});
        out.push_back(std::move(converted));
    }
    return out;
}
} // namespace

void ToClipperPaths(const dynamic_array<Polygon2DPath>& paths, ColliderIntPaths2D& out,
                    const ColliderMatrix2D& matrix, const Vector2f& offset)
{
    out.reserve(out.size() + paths.size());
    for (const Polygon2DPath& path : paths)
    {
        ColliderIntPath2D converted;
        converted.reserve(path.size());
        for (const Vector2f& point : path)
        {
            const Solver2D::b2Vector2 q = matrix.Apply(point.x + offset.x, point.y + offset.y);
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || std::fabs(q.x) > kMaximumCoordinate ||
                std::fabs(q.y) > kMaximumCoordinate)
                break;
            // 0.25 becomes 2500000. Near 1e13 a float product would round to steps of about a
            // million; a double still holds single units.
            converted.push_back({static_cast<int64_t>(double(q.x) * kColliderIntegerScale),
                                 static_cast<int64_t>(double(q.y) * kColliderIntegerScale)});
        }
        // Pushed even when empty, so the n-th path appended belongs to the n-th input path.
        out.push_back(std::move(converted));
    }
}

bool ClipperUnion(const ColliderIntPaths2D& in, ColliderIntPaths2D& out)
{
    out.clear();
    ClipperLib::Paths subject = ToLibrary(in);
    ClipperLib::Paths solution;
    try
    {
        ClipperLib::Clipper clipper;
        // Paths of fewer than three points add nothing; the library says so by returning false.
        for (const ClipperLib::Path& path : subject)
            if (path.size() >= 3)
                clipper.AddPath(path, ClipperLib::ptSubject, true);
        // Overlapping paths of the same winding merge, while a path wound the other way inside
        // another sums to 0 and stays a hole.
        if (!clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            return false;
        ClipperLib::CleanPolygons(solution, kColliderUnionCleanDistance);
    }
    catch (const ClipperLib::clipperException&)
    {
        return false;
    }
    out = FromLibrary(solution);
    return true;
}

bool ClipperUnionWithFill(const std::vector<const ColliderIntPaths2D*>& sets, ColliderIntPaths2D& out,
                          ClipperFillRule2D fill)
{
    out.clear();
    const ClipperLib::PolyFillType rule =
        fill == ClipperFillRule2D::kEvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
    ClipperLib::Paths solution;
    try
    {
        ClipperLib::Clipper clipper;
        for (const ColliderIntPaths2D* set : sets)
            if (set != nullptr)
                for (const ColliderIntPath2D& path : *set)
                {
                    ClipperLib::Path converted = ToLibrary(path);
                    if (converted.size() >= 3)
                        clipper.AddPath(converted, ClipperLib::ptSubject, true);
                }
        // Two identical squares give one square under the non-zero rule and nothing under
        // even-odd.
        if (!clipper.Execute(ClipperLib::ctUnion, solution, rule, rule))
            return false;
    }
    catch (const ClipperLib::clipperException&)
    {
        return false;
    }
    out = FromLibrary(solution);
    return true;
}

void FromClipperPaths(const ColliderIntPaths2D& paths, float scale, Polygon2D& out)
{
    // Passing through zero paths drops the old points, which the appending loop below would
    // otherwise add to.
    Polygon2DSetPathCount(out, 0);
    if (!Polygon2DSetPathCount(out, paths.size()))
        return;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        Polygon2DPath& path = out.GetPath(i);
        path.reserve(paths[i].size());
        for (const ColliderIntPoint2D& p : paths[i])
            path.push_back(Vector2f(float(double(p.x) * double(scale)), float(double(p.y) * double(scale))));
    }
}
