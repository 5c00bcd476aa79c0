#pragma once
// Shared by the shape builders' tests: the model's triangles in double precision, the brute-force
// outward test (a ray from each triangle's centre along its normal crosses the shape's own
// triangles an even number of times) and the signed volume of a closed shape.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"

namespace zuvevovadotests
{
struct Vec
{
    double x = 0, y = 0, z = 0;
    Vec operator+(Vec o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(Vec o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(Vec o) const { return x * o.x + y * o.y + z * o.z; }
    Vec Cross(Vec o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Length() const { return std::sqrt(Dot(*this)); }
};

using Triangle = std::array<Vec, 3>;

inline std::vector<Triangle> TrianglesOf(ZuvEvovado::EditableMesh& model)
{
    const auto& data = model.Data();
    std::vector<Triangle> triangles;
    for (const ZuvEvovado::MeshFace& face : data.faces)
    {
        const ZuvEvovado::IndexList& indexes = *face.Indexes();
        for (std::size_t i = 0; i + 2 < indexes.size(); i += 3)
        {
            Triangle t;
            for (std::size_t k = 0; k < 3; ++k)
            {
                const auto p = data.positions.at(static_cast<std::size_t>(indexes[i + k]));
                t[k] = Vec{p.x, p.y, p.z};
            }
            triangles.push_back(t);
        }
    }
    return triangles;
}

inline Vec NormalOf(const Triangle& t)
{
    return (t[1] - t[0]).Cross(t[2] - t[0]);
}

inline double SignedVolume(const std::vector<Triangle>& triangles)
{
    double volume = 0;
    for (const Triangle& t : triangles)
        volume += t[0].Dot(t[1].Cross(t[2])) / 6.0;
    return volume;
}

// Whether the ray origin + s * direction (s > 0) crosses the triangle.
inline bool RayCrosses(Vec origin, Vec direction, const Triangle& t)
{
    const Vec e1 = t[1] - t[0];
    const Vec e2 = t[2] - t[0];
    const Vec p = direction.Cross(e2);
    const double det = e1.Dot(p);
    if (std::fabs(det) < 1e-18)
        return false;
    const Vec s = origin - t[0];
    const double u = s.Dot(p) / det;
    if (u < 0 || u > 1)
        return false;
    const Vec q = s.Cross(e1);
    const double v = direction.Dot(q) / det;
    if (v < 0 || u + v > 1)
        return false;
    return e2.Dot(q) / det > 0;
}

// The triangles (by number) whose outward ray crosses the shape an odd number of times; degenerate
// triangles are skipped. The ray leans a little off the normal so that it misses shared edges.
inline std::vector<std::size_t> InwardTriangles(const std::vector<Triangle>& triangles)
{
    std::vector<std::size_t> inward;
    for (std::size_t i = 0; i < triangles.size(); ++i)
    {
        const Triangle& t = triangles[i];
        const Vec n = NormalOf(t);
        const double length = n.Length();
        if (length < 1e-12)
            continue;
        const Vec unit = n * (1.0 / length);
        const Vec centre = (t[0] + t[1] + t[2]) * (1.0 / 3.0);
        const Vec direction = unit + Vec{1.234e-4, 2.345e-4, 3.456e-4};
        const Vec origin = centre + unit * 1e-6;
        std::size_t crossings = 0;
        for (std::size_t j = 0; j < triangles.size(); ++j)
            if (j != i && RayCrosses(origin, direction, triangles[j]))
                ++crossings;
        if (crossings % 2 != 0)
            inward.push_back(i);
    }
    return inward;
}
} // namespace zuvevovadotests
