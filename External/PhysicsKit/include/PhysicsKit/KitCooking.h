#pragma once

// Cooking: turns vertex and index arrays into cooked bytes (written to an output stream, read back
// by `KitPhysics::createConvexMesh` / `createTriangleMesh`) or straight into a triangle mesh.
//
// Cooked bytes, little-endian: "PKM1", a 32-bit kind (1 convex, 2 triangles), then for triangles
// the vertex and triangle counts, the positions (3 floats each), the indices (3 x 32 bits each)
// and the remap table (one 32-bit original triangle index each); for a hull the vertex, polygon
// and index counts, the positions, the polygons (plane as 4 floats, vertex count and index base as
// 16 bits each) and the 8-bit polygon indices.

#include "PhysicsKit/KitCallbacks.h"
#include "PhysicsKit/KitTypes.h"

#include <cstdint>

namespace PhysicsKit
{
class KitFoundation;
class KitPhysics;
class KitTriangleMesh;

enum KitConvexFlag : std::uint32_t
{
    kComputeConvex = 1u << 2,
    kInflateConvex = 1u << 3,
};

enum KitMeshFlag : std::uint32_t
{
    kFlipNormals = 1u << 0,
    k16BitIndices = 1u << 1,
};

enum KitMeshPreprocessFlag : std::uint32_t
{
    kWeldVertices = 1u << 0,
    kDisableCleanMesh = 1u << 3,
};

enum class KitMeshCookingHint : std::uint32_t
{
    kSimulationPerformance = 0,
    kCookingPerformance = 1,
};

struct KitCookingParams
{
    std::uint32_t targetPlatform = 0;
    float skinWidth = 0.025f;
    float areaTestEpsilon = 0.06f;
    bool suppressTriangleMeshRemapTable = false; // the remap table is always kept
    bool buildTriangleAdjacencies = false;
    KitTolerancesScale scale;
    std::uint32_t meshPreprocessParams = 0;
    KitMeshCookingHint meshCookingHint = KitMeshCookingHint::kSimulationPerformance;
    float meshSizePerformanceTradeOff = 0.55f;
};

struct KitBoundedData
{
    const void* data = nullptr;
    std::uint32_t count = 0;
    std::uint32_t stride = 0;
};

struct KitConvexMeshDesc
{
    KitBoundedData points;
    std::uint32_t flags = 0;
    std::uint32_t vertexLimit = 256;
};

struct KitTriangleMeshDesc
{
    KitBoundedData points;
    KitBoundedData triangles;
    std::uint32_t flags = 0;
    float convexEdgeThreshold = 0.001f;
};

class KitCooking
{
public:
    // False (reported) when the points do not give a solid hull within the vertex limit.
    bool cookConvexMesh(const KitConvexMeshDesc& desc, KitOutputStream& stream) const;
    // False (reported) for bad descriptions; cleaning drops degenerate triangles.
    bool cookTriangleMesh(const KitTriangleMeshDesc& desc, KitOutputStream& stream) const;
    KitTriangleMesh* createTriangleMesh(const KitTriangleMeshDesc& desc, KitPhysics& insertion) const;
    const KitCookingParams& getParams() const { return params; }
    void setParams(const KitCookingParams& value) { params = value; }
    void release();

    explicit KitCooking(const KitCookingParams& value) : params(value) {}

private:
    KitCookingParams params;
};

KitCooking* KitCreateCooking(std::uint32_t version, KitFoundation& foundation,
                             const KitCookingParams& params);

} // namespace PhysicsKit
