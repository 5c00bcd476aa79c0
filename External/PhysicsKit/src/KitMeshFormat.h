#pragma once

// The cooked-mesh byte format shared by cooking (writer) and the physics object (reader).

#include "PhysicsKit/KitCallbacks.h"
#include "PhysicsKit/KitMesh.h"

#include <cstdint>
#include <vector>

namespace PhysicsKit
{
inline constexpr char kCookedTag[4] = {'P', 'K', 'M', '1'};
inline constexpr std::uint32_t kCookedConvex = 1;
inline constexpr std::uint32_t kCookedTriangles = 2;
inline constexpr std::uint32_t kMaxCookedVertices = 1u << 24;
inline constexpr std::uint32_t kMaxCookedTriangles = 1u << 24;
inline constexpr std::uint32_t kMaxHullVertices = 256;
inline constexpr std::uint32_t kMaxHullPolygons = 1024;

struct CookedTriangles
{
    std::vector<KitVec3> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> remap;
};

struct CookedHull
{
    std::vector<KitVec3> vertices;
    std::vector<KitHullPolygon> polygons;
    std::vector<std::uint8_t> indices;
};

bool WriteCookedTriangles(const CookedTriangles& mesh, KitOutputStream& stream);
bool WriteCookedHull(const CookedHull& hull, KitOutputStream& stream);
// False with one error report for bytes that are not a well-formed mesh of that kind.
bool ReadCookedTriangles(KitInputStream& stream, CookedTriangles& mesh);
bool ReadCookedHull(KitInputStream& stream, CookedHull& hull);

} // namespace PhysicsKit
