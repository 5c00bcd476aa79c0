#pragma once
// QueryScript: physics-run's scene queries, read from a text file and run after the fixed steps
// they name. One query a line, "#" starts a comment, blank lines are skipped:
//
//   STEP raycast OX OY OZ DX DY DZ DISTANCE            the closest hit (direction normalised)
//   STEP raycast-all OX OY OZ DX DY DZ DISTANCE        every hit
//   STEP overlap-sphere CX CY CZ RADIUS                every collider in the sphere
//   STEP capsule-cast AX AY AZ BX BY BZ RADIUS DX DY DZ DISTANCE
//   STEP penetration NAME_A NAME_B                     at the colliders' current poses
//   STEP closest-point NAME PX PY PZ                   at the collider's current pose
//   STEP raycast2d OX OY DX DY DISTANCE                every 2D collider along the 2D ray
//   STEP ray-intersection OX OY OZ DX DY DZ DISTANCE   every 2D collider the 3D ray meets at its depth
//   STEP overlap-point PX PY                           every 2D collider holding the point
//
// DISTANCE may be "inf". Each query prints "query STEP KIND: " and then its hits separated by
// "; " ("NAME (px, py, pz) (nx, ny, nz) DISTANCE" for casts, "NAME" for overlaps), sorted by
// distance, then collider name; "none" without a hit. A penetration prints "NAME_A NAME_B
// (dx, dy, dz) DEPTH" or "none"; a closest point "(x, y, z)". The 2D casts print "NAME (px, py)
// (nx, ny) DISTANCE" and the point overlap the names in name order. Numbers have five decimals.
// Every query uses all layers and its manager's trigger setting.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class Collider;

namespace tools
{
enum class QueryKind
{
    kRaycast,
    kRaycastAll,
    kOverlapSphere,
    kCapsuleCast,
    kPenetration,
    kClosestPoint,
    kRaycast2D,
    kRayIntersection,
    kOverlapPoint,
};

struct PhysicsRunQuery
{
    int step = 0;
    QueryKind kind = QueryKind::kRaycast;
    std::vector<float> numbers;
    std::vector<std::string> names;
};

// The queries of the text in step order (stable), or "" with `error` naming the line and problem.
bool ParseQueryScript(const std::string& text, int mostSteps, std::vector<PhysicsRunQuery>& out,
                      std::string& error);

// Runs the query on the physics manager's scene; `colliderNamed` resolves names (null: unknown,
// printed as such). The printed line without its newline.
std::string RunPhysicsQuery(const PhysicsRunQuery& query, Collider* (*colliderNamed)(const std::string&));
} // namespace tools
