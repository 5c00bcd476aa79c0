#pragma once
// Hand-built tetrahedralisations for the light probe tests and benchmarks: inner cells from four
// probes, outer cells from a hull triangle and its rays (the polynomial coefficients expanded here
// independently of the engine's solver), and a grid of cubes each cut into six cells along the
// main diagonal, with the neighbours found by matching faces.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Camera/LightProbeInterpolation.h"

namespace lightprobetest
{
struct Cells
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> hullRays;
    std::vector<LightProbeTetrahedron> tetrahedra;

    LightProbeTetrahedralization View() const
    {
        LightProbeTetrahedralization view;
        view.tetrahedra = tetrahedra.data();
        view.tetrahedronCount = uint32_t(tetrahedra.size());
        view.hullRays = hullRays.empty() ? nullptr : hullRays.data();
        view.positions = positions.data();
        view.probeCount = uint32_t(positions.size());
        return view;
    }
};

// The cell of probes a, b, c, d: the inverse of the columns (A - D, B - D, C - D).
inline LightProbeTetrahedron MakeInnerCell(const std::vector<Vector3f>& positions, int32_t a, int32_t b,
                                           int32_t c, int32_t d)
{
    LightProbeTetrahedron cell;
    cell.indices[0] = a, cell.indices[1] = b, cell.indices[2] = c, cell.indices[3] = d;
    const Vector3f& pd = positions[size_t(d)];
    const Vector3f cols[3] = {positions[size_t(a)] - pd, positions[size_t(b)] - pd,
                              positions[size_t(c)] - pd};
    // m(i, j) = cols[j][i]
    auto m = [&](int i, int j) -> double
    {
        const Vector3f& v = cols[j];
        return i == 0 ? v.x : (i == 1 ? v.y : v.z);
    };
    const double det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                       m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                       m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // inverse(i, j) = cofactor(j, i) / det
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            const double cof = m(r0, c0) * m(r1, c1) - m(r0, c1) * m(r1, c0);
            cell.matrix[3 * j + i] = float(cof / det);
        }
    }
    return cell;
}

// The outer cell on hull triangle a, b, c (normal (B - A) x (C - A) pointing outwards): the
// coplanarity of p with (A + t rA, B + t rB, C + t rC) as a polynomial in t whose coefficients are
// affine in p, made monic for the cubic kind.
inline LightProbeTetrahedron MakeOuterCell(const Cells& cells, int32_t a, int32_t b, int32_t c, int32_t kind)
{
    LightProbeTetrahedron cell;
    cell.indices[0] = a, cell.indices[1] = b, cell.indices[2] = c, cell.indices[3] = kind;
    const Vector3f& pa = cells.positions[size_t(a)];
    const Vector3f& ra = cells.hullRays[size_t(a)];
    const Vector3f e1 = cells.positions[size_t(b)] - pa, e2 = cells.positions[size_t(c)] - pa;
    const Vector3f f1 = cells.hullRays[size_t(b)] - ra, f2 = cells.hullRays[size_t(c)] - ra;
    // det = ((e1 + t f1) x (e2 + t f2)) . (g - t ra) with g = p - A.
    const Vector3f n0 = Cross(e1, e2), n1 = Cross(e1, f2) + Cross(f1, e2), n2 = Cross(f1, f2);
    // Coefficient of t^k = gk . g + sk.
    const Vector3f g[4] = {n0, n1, n2, Vector3f(0, 0, 0)};
    const float s[4] = {0.0f, -Dot(n0, ra), -Dot(n1, ra), -Dot(n2, ra)};
    // Rows (a, b, c): the cubic's t^2, t^1, t^0 over t^3; the quadratic's t^2, t^1, t^0 as they are.
    const float lead = kind == kLightProbeOuterCubic ? s[3] : 1.0f;
    for (int row = 0; row < 3; ++row)
    {
        const int k = 2 - row;
        const Vector3f gk = g[k] * (1.0f / lead);
        const float sk = (s[k] - Dot(g[k], pa)) / lead;
        cell.matrix[row] = gk.x;
        cell.matrix[3 + row] = gk.y;
        cell.matrix[6 + row] = gk.z;
        cell.matrix[9 + row] = sk;
    }
    return cell;
}

// Cubes of the given size over nx x ny x nz, each cut into six cells around its diagonal from the
// lowest to the highest corner, x fastest; only the first maxCells cells are kept (neighbours
// outside them become none).
inline Cells MakeGrid(int nx, int ny, int nz, float size, size_t maxCells)
{
    Cells cells;
    auto probe = [&](int x, int y, int z) { return int32_t((z * (ny + 1) + y) * (nx + 1) + x); };
    for (int z = 0; z <= nz; ++z)
        for (int y = 0; y <= ny; ++y)
            for (int x = 0; x <= nx; ++x)
                cells.positions.push_back(Vector3f(float(x) * size, float(y) * size, float(z) * size));
    static constexpr int kOrders[6][3] = {{1, 2, 4}, {1, 4, 2}, {2, 1, 4}, {2, 4, 1}, {4, 1, 2}, {4, 2, 1}};
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                for (const auto& order : kOrders)
                {
                    if (cells.tetrahedra.size() == maxCells)
                        break;
                    int corner = 0;
                    int32_t v[4];
                    v[0] = probe(x, y, z);
                    for (int k = 0; k < 3; ++k)
                    {
                        corner |= order[k];
                        v[k + 1] = probe(x + (corner & 1), y + ((corner >> 1) & 1), z + ((corner >> 2) & 1));
                    }
                    cells.tetrahedra.push_back(MakeInnerCell(cells.positions, v[0], v[1], v[2], v[3]));
                }
    std::map<std::array<int32_t, 3>, std::pair<size_t, int>> faces;
    for (size_t t = 0; t < cells.tetrahedra.size(); ++t)
    {
        for (int i = 0; i < 4; ++i)
        {
            std::array<int32_t, 3> key;
            int n = 0;
            for (int j = 0; j < 4; ++j)
                if (j != i)
                    key[size_t(n++)] = cells.tetrahedra[t].indices[j];
            std::sort(key.begin(), key.end());
            auto [it, added] = faces.emplace(key, std::make_pair(t, i));
            if (!added)
            {
                cells.tetrahedra[t].neighbors[i] = int32_t(it->second.first);
                cells.tetrahedra[it->second.first].neighbors[it->second.second] = int32_t(t);
            }
        }
    }
    return cells;
}

// Every cell tested in order; the first that holds the position (all weights >= -epsilon), or -1.
inline int32_t BruteForceFind(const LightProbeTetrahedralization& view, const Vector3f& p, Vector4f& weights,
                              float epsilon = 0.0f)
{
    for (uint32_t i = 0; i < view.tetrahedronCount; ++i)
    {
        Vector4f w;
        if (!LightProbeCellWeights(view, view.tetrahedra[i], p, w))
            continue;
        if (w.x >= -epsilon && w.y >= -epsilon && w.z >= -epsilon && w.w >= -epsilon)
        {
            weights = w;
            return int32_t(i);
        }
    }
    return -1;
}
} // namespace lightprobetest
