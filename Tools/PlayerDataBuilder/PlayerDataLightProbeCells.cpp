/*
 * Turns probe positions and a list of tetrahedra into linked cells, computing in double precision
 * and narrowing to float as results are stored. One pass checks each tetrahedron, fills its inner
 * cell and files its four faces in a map; a face filed twice links two cells, a face filed once
 * joins the hull. The hull has to pass the closed, convex and volume checks before rays and outer
 * cells are derived, because those steps rely on two faces per edge and on outward winding. Outer
 * cells are appended in hull order, so innerCellCount plus a hull position is a cell index.
 */
#include "Tools/PlayerDataBuilder/PlayerDataLightProbeCells.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace
{
struct Vec
{
    double x = 0, y = 0, z = 0;
};

Vec operator-(const Vec& a, const Vec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(const Vec& a, const Vec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(const Vec& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vec& a)
{
    return std::sqrt(Dot(a, a));
}
Vec ToVec(const Vector3f& v)
{
    return {double(v.x), double(v.y), double(v.z)};
}

// A hull face: its probes wound outwards, and the inner cell it bounds.
struct HullFace
{
    int32_t probes[3];
    size_t innerCell;
    int innerSlot; // the inner cell's neighbour slot facing the hull
};

// Joins indices for an error message: 4, 7, 9 becomes "4, 7 and 9".
std::string ProbeList(const int32_t* probes, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? "" : (i + 1 == count ? " and " : ", ")) + std::to_string(probes[i]);
    return text;
}

// Empties the partly built output so that no cells of a refused list stay behind, and returns
// false so that a check can return the call directly.
bool Refuse(LightProbeCells& out, std::string& error, std::string text)
{
    out = LightProbeCells{};
    error = std::move(text);
    return false;
}

// The inverse of the columns (A - D, B - D, C - D), stored column by column.
void InnerMatrix(const std::vector<Vec>& p, const int32_t* v, float* matrix)
{
    // D is the origin of the weights. With A - D = (2, 0, 0), B - D = (0, 1, 0) and C - D = (0, 0,
    // 1) the first row comes out as (0.5, 0, 0), so p - D = (1, 0, 0) gives A the weight 0.5.
    const Vec cols[3] = {p[size_t(v[0])] - p[size_t(v[3])], p[size_t(v[1])] - p[size_t(v[3])],
                         p[size_t(v[2])] - p[size_t(v[3])]};
    // The rows of the inverse are the cross products of the columns over the determinant.
    const double det = Dot(cols[0], Cross(cols[1], cols[2]));
    // The division needs a determinant other than zero; the builder's flatness check tests this
    // same triple product before it calls here.
    const Vec rows[3] = {Cross(cols[1], cols[2]) * (1.0 / det), Cross(cols[2], cols[0]) * (1.0 / det),
                         Cross(cols[0], cols[1]) * (1.0 / det)};
    for (int i = 0; i < 3; ++i)
    {
        matrix[0 + i] = float(rows[i].x);
        matrix[3 + i] = float(rows[i].y);
        matrix[6 + i] = float(rows[i].z);
    }
}

// The outer cell's polynomial: det((e1 + t f1), (e2 + t f2), (g - t rA)) with g = p - A, whose
// coefficient of t^k is gk . p + sk.
void OuterMatrix(const std::vector<Vec>& p, const std::vector<Vec>& rays, const int32_t* v,
                 LightProbeTetrahedron& cell)
{
    const Vec& a = p[size_t(v[0])];
    const Vec& ra = rays[size_t(v[0])];
    const Vec e1 = p[size_t(v[1])] - a, e2 = p[size_t(v[2])] - a;
    const Vec f1 = rays[size_t(v[1])] - ra, f2 = rays[size_t(v[2])] - ra;
    // n0 + t n1 + t^2 n2 is the normal of the triangle after its corners have moved t along their
    // rays.
    const Vec n0 = Cross(e1, e2), n1 = Cross(e1, f2) + Cross(f1, e2), n2 = Cross(f1, f2);
    const Vec g[4] = {n0, n1, n2, Vec{}};
    // These come from multiplying that normal by (p - A - t rA) and collecting powers of t. The
    // t^3 term does not depend on p, so dividing by the single constant s[3] makes the cubic monic
    // everywhere.
    const double s[4] = {-Dot(n0, a), -Dot(n1, a) - Dot(n0, ra), -Dot(n2, a) - Dot(n1, ra), -Dot(n2, ra)};
    // Parallel rays make f1 and f2 zero, and with them n2 and s[3]. For A = (0, 0, 0), B = (1, 0,
    // 0), C = (0, 1, 0) and three rays (0, 0, 1) the polynomial is p.z - t, whose root is the
    // height above the face.
    const bool cubic = std::fabs(s[3]) > 1e-4;
    cell.indices[3] = cubic ? kLightProbeOuterCubic : kLightProbeOuterQuadratic;
    const double scale = cubic ? 1.0 / s[3] : 1.0;
    for (int row = 0; row < 3; ++row)
    {
        // Powers run downwards: row 0 holds t^2, row 1 holds t, row 2 the constant. The t^3
        // coefficient is not stored: it is 1 in a cubic and dropped in a quadratic.
        const int k = 2 - row;
        cell.matrix[row] = float(g[k].x * scale);
        cell.matrix[3 + row] = float(g[k].y * scale);
        cell.matrix[6 + row] = float(g[k].z * scale);
        cell.matrix[9 + row] = float(s[k] * scale);
    }
}

// The angle at the first point between the directions to the other two, which must both differ
// from it or the division is by zero.
double Angle(const Vec& at, const Vec& b, const Vec& c)
{
    const Vec u = b - at, w = c - at;
    const double cosine = Dot(u, w) / (Length(u) * Length(w));
    // Rounding can push the cosine of nearly parallel directions just past 1, where acos would
    // return NaN.
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}
} // namespace

bool BuildLightProbeCells(const std::vector<Vector3f>& positions,
                          const std::vector<std::array<int32_t, 4>>& tetrahedra, LightProbeCells& out,
                          std::string& error)
{
    out = LightProbeCells{};
    if (tetrahedra.empty())
        return true;
    // A tetrahedron adds one inner and at most four outer cells, so this limit keeps cell indices
    // at 500000 or fewer, well within int32_t.
    if (tetrahedra.size() > kMaxLightProbeCellTetrahedra)
        return Refuse(out, error,
                      "lists " + std::to_string(tetrahedra.size()) + " tetrahedra, more than " +
                          std::to_string(kMaxLightProbeCellTetrahedra));
    const int64_t probeCount = int64_t(positions.size());
    std::vector<Vec> p;
    p.reserve(positions.size());
    for (const Vector3f& position : positions)
        p.push_back(ToVec(position));

    // Indices, flatness and the shared faces.
    std::vector<bool> used(positions.size(), false);
    // Keyed by the sorted probes, so two tetrahedra that list a face in different orders meet
    // under one key. Each value is a cell and the slot opposite the face. The map's ordering also
    // fixes the order of the hull faces.
    std::map<std::array<int32_t, 3>, std::vector<std::pair<size_t, int>>> faces;
    double cellVolume = 0.0;
    out.cells.resize(tetrahedra.size());
    for (size_t t = 0; t < tetrahedra.size(); ++t)
    {
        const std::array<int32_t, 4>& v = tetrahedra[t];
        const std::string which = "tetrahedron " + std::to_string(t);
        for (int i = 0; i < 4; ++i)
        {
            // Has to pass before any position is looked up with the index.
            if (v[size_t(i)] < 0 || v[size_t(i)] >= probeCount)
                return Refuse(out, error,
                              which + " names probe " + std::to_string(v[size_t(i)]) + " among " +
                                  std::to_string(probeCount) + " probes");
            for (int j = 0; j < i; ++j)
                if (v[size_t(i)] == v[size_t(j)])
                    return Refuse(out, error,
                                  which + " names probe " + std::to_string(v[size_t(i)]) + " twice");
        }
        double longest = 0.0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < i; ++j)
                longest = std::max(longest, Length(p[size_t(v[size_t(i)])] - p[size_t(v[size_t(j)])]));
        const Vec d = p[size_t(v[3])];
        const double volume6 = Dot(p[size_t(v[0])] - d, Cross(p[size_t(v[1])] - d, p[size_t(v[2])] - d));
        // Relative to the longest edge cubed, so the scene's scale does not matter: an edge of 10
        // asks for more than 0.001. The negated comparison also refuses a NaN volume.
        if (!(std::fabs(volume6) > 1e-6 * longest * longest * longest))
            return Refuse(out, error, which + " (probes " + ProbeList(v.data(), 4) + ") is flat");
        // The absolute value lets a tetrahedron be listed with either handedness.
        cellVolume += std::fabs(volume6) / 6.0;
        LightProbeTetrahedron& cell = out.cells[t];
        for (int i = 0; i < 4; ++i)
        {
            cell.indices[i] = v[size_t(i)];
            used[size_t(v[size_t(i)])] = true;
        }
        InnerMatrix(p, v.data(), cell.matrix);
        for (int i = 0; i < 4; ++i)
        {
            std::array<int32_t, 3> key;
            int n = 0;
            for (int j = 0; j < 4; ++j)
                if (j != i)
                    key[size_t(n++)] = v[size_t(j)];
            std::sort(key.begin(), key.end());
            std::vector<std::pair<size_t, int>>& sharing = faces[key];
            sharing.emplace_back(t, i);
            if (sharing.size() > 2)
                return Refuse(out, error,
                              "the face of probes " + ProbeList(key.data(), 3) +
                                  " is shared by more than two tetrahedra");
        }
    }
    out.innerCellCount = tetrahedra.size();

    // Inner neighbours and the hull faces, wound away from their cells.
    std::vector<HullFace> hull;
    for (const auto& [key, sharing] : faces)
    {
        if (sharing.size() == 2)
        {
            // Each cell names the other in the slot opposite the shared face.
            out.cells[sharing[0].first].neighbors[sharing[0].second] = int32_t(sharing[1].first);
            out.cells[sharing[1].first].neighbors[sharing[1].second] = int32_t(sharing[0].first);
            continue;
        }
        const auto [cellIndex, opposite] = sharing[0];
        HullFace face{{key[0], key[1], key[2]}, cellIndex, opposite};
        const Vec& a = p[size_t(face.probes[0])];
        const Vec& inside = p[size_t(tetrahedra[cellIndex][size_t(opposite)])];
        // A positive product means the normal points at the fourth vertex, so two probes are
        // swapped. For (0, 0, 0), (1, 0, 0), (0, 1, 0) and a fourth vertex (0, 0, 1) it is 1, and
        // the swap turns the normal to (0, 0, -1).
        if (Dot(Cross(p[size_t(face.probes[1])] - a, p[size_t(face.probes[2])] - a), inside - a) > 0.0)
            std::swap(face.probes[1], face.probes[2]);
        hull.push_back(face);
    }

    // The hull must be closed, convex and exactly filled by the tetrahedra.
    std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<size_t, int>>> edges;
    Vec low = p[size_t(tetrahedra[0][0])], high = low;
    for (size_t i = 0; i < p.size(); ++i)
        if (used[i])
        {
            low = {std::min(low.x, p[i].x), std::min(low.y, p[i].y), std::min(low.z, p[i].z)};
            high = {std::max(high.x, p[i].x), std::max(high.y, p[i].y), std::max(high.z, p[i].z)};
        }
    const double size = Length(high - low);
    double hullVolume = 0.0;
    for (size_t f = 0; f < hull.size(); ++f)
    {
        const int32_t* v = hull[f].probes;
        for (int i = 0; i < 3; ++i)
        {
            const int32_t b = v[(i + 1) % 3], c = v[(i + 2) % 3];
            // Edge i lies opposite probe i. The smaller index goes first because adjoining faces
            // run along their common edge in opposite directions.
            edges[{std::min(b, c), std::max(b, c)}].emplace_back(f, i);
        }
        // Signed volume of the tetrahedron from the origin to the face; with outward winding these
        // add up to the enclosed volume wherever the origin lies.
        hullVolume += Dot(p[size_t(v[0])], Cross(p[size_t(v[1])], p[size_t(v[2])])) / 6.0;
    }
    for (const auto& [edge, sharing] : edges)
        if (sharing.size() != 2)
            return Refuse(out, error,
                          "the hull of the tetrahedra is not closed at the edge of probes " +
                              std::to_string(edge.first) + " and " + std::to_string(edge.second));
    for (const HullFace& face : hull)
    {
        const int32_t* v = face.probes;
        const Vec& a = p[size_t(v[0])];
        const Vec normal = Cross(p[size_t(v[1])] - a, p[size_t(v[2])] - a);
        const double length = Length(normal);
        // The product over the normal's length is the distance above the face, allowed up to 1e-5
        // of the bounding diagonal: 0.001 for a diagonal of 100. Probes in no tetrahedron do not
        // count.
        for (size_t i = 0; i < p.size(); ++i)
            if (used[i] && Dot(normal, p[i] - a) > 1e-5 * size * length)
                return Refuse(out, error,
                              "the tetrahedra do not fill a convex hull: probe " + std::to_string(i) +
                                  " lies outside the hull face of probes " + ProbeList(v, 3));
    }
    // Also catches one tetrahedron listed twice: its faces all pair up, the hull is empty and its
    // volume 0.
    if (std::fabs(hullVolume - cellVolume) > 1e-4 * std::max(hullVolume, cellVolume))
        return Refuse(out, error,
                      "the tetrahedra overlap or leave gaps: their volumes add up to " +
                          std::to_string(cellVolume) + ", the hull holds " + std::to_string(hullVolume));

    // Hull rays: angle-weighted face normals.
    std::vector<Vec> rays(p.size());
    for (const HullFace& face : hull)
    {
        const int32_t* v = face.probes;
        const Vec &a = p[size_t(v[0])], &b = p[size_t(v[1])], &c = p[size_t(v[2])];
        Vec normal = Cross(b - a, c - a);
        // Unit length removes the face's area from the weighting. The angle then makes two 45
        // degree corners of a split flat face count as much as one of 90.
        normal = normal * (1.0 / Length(normal));
        rays[size_t(v[0])] = rays[size_t(v[0])] + normal * Angle(a, b, c);
        rays[size_t(v[1])] = rays[size_t(v[1])] + normal * Angle(b, c, a);
        rays[size_t(v[2])] = rays[size_t(v[2])] + normal * Angle(c, a, b);
    }
    out.hullRays.resize(p.size(), Vector3f(0.0f, 0.0f, 0.0f));
    for (size_t i = 0; i < rays.size(); ++i)
    {
        const double length = Length(rays[i]);
        // Probes off the hull have no direction to normalise and keep the zero ray.
        if (length > 0.0)
        {
            rays[i] = rays[i] * (1.0 / length);
            out.hullRays[i] = Vector3f(float(rays[i].x), float(rays[i].y), float(rays[i].z));
        }
    }

    // Outer cells and their neighbours.
    for (size_t f = 0; f < hull.size(); ++f)
    {
        LightProbeTetrahedron cell;
        for (int i = 0; i < 3; ++i)
            cell.indices[i] = hull[f].probes[i];
        OuterMatrix(p, rays, hull[f].probes, cell);
        cell.neighbors[3] = int32_t(hull[f].innerCell);
        for (int i = 0; i < 3; ++i)
        {
            const int32_t b = hull[f].probes[(i + 1) % 3], c = hull[f].probes[(i + 2) % 3];
            // The closed-hull check left exactly two faces here, so the one that is not f is the
            // neighbour. With 2 tetrahedra, hull face 3 is cell 5.
            for (const std::pair<size_t, int>& sharing : edges[{std::min(b, c), std::max(b, c)}])
                if (sharing.first != f)
                    cell.neighbors[i] = int32_t(out.innerCellCount + sharing.first);
        }
        // The size before the push is the index the outer cell is about to get, so this line has
        // to precede it.
        out.cells[hull[f].innerCell].neighbors[hull[f].innerSlot] = int32_t(out.cells.size());
        out.cells.push_back(cell);
    }
    return true;
}
