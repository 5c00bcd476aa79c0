#pragma once
// The tetrahedralisation a scene's light probes are stored with, made by the data builder from the
// probe positions and the tetrahedra a description lists (four probe indices each):
// - one inner cell per tetrahedron, its matrix the inverse of the columns (A - D, B - D, C - D), so
//   that the matrix times (p - D) gives the first three barycentric weights;
// - the hull: the faces no second tetrahedron shares, each wound so that (B - A) x (C - A) points
//   away from its tetrahedron, and one outer cell on each, after the inner cells;
// - one hull ray per probe: the normalised sum of the unit normals of the hull faces at the probe,
//   each weighted by the face's angle there (zero for a probe inside the hull or in no cell);
// - an outer cell's matrix: the coplanarity of p with the triangle (A + t rA, B + t rB, C + t rC),
//   a polynomial in t whose coefficients are affine in p, stored as the 3 x 4 matrix whose product
//   with (p, 1) gives them; a cubic made monic (fourth index -1) or, where the rays make its cubic
//   term vanish, a quadratic (fourth index -2);
// - neighbours: neighbour i lies opposite vertex i; an inner cell's neighbour across a hull face is
//   the outer cell on it; an outer cell's neighbour 3 is its inner cell, the others the outer cells
//   across the hull edges.
//
// Refused, with one error naming the problem: an index outside the probes or repeated in a
// tetrahedron, a flat tetrahedron, a face shared by more than two tetrahedra, a hull edge not shared
// by exactly two hull faces, a probe of the tetrahedra outside a hull face (the hull is not
// convex), tetrahedra whose volumes do not add up to the hull's (they overlap or leave a gap), and
// more than kMaxLightProbeCellTetrahedra tetrahedra. No tetrahedra: no cells and no hull rays.
//
// Threads: any; a plain function of its arguments.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/LightProbeInterpolation.h"
#include "Runtime/Math/Vector3.h"

inline constexpr size_t kMaxLightProbeCellTetrahedra = 100000;

struct LightProbeCells
{
    std::vector<LightProbeTetrahedron> cells; // inner cells in the given order, then the outer cells
    std::vector<Vector3f> hullRays;           // one per probe (none without cells)
    size_t innerCellCount = 0;
};

// False with `error` set (and `out` emptied) when the tetrahedra are refused.
bool BuildLightProbeCells(const std::vector<Vector3f>& positions,
                          const std::vector<std::array<int32_t, 4>>& tetrahedra, LightProbeCells& out,
                          std::string& error);
